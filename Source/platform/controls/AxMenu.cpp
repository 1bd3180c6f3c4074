/*
 * Turns a menu tree into nested variant arrays: ItemInfo calls itself for each sub-item, and
 * Menu2Var widens the root item's array with two more slots.
 */
#include "platform/controls/AxMenu.h"

namespace vt {

AutoVariant ItemInfo(TMenuItem* item) {
  AutoVariant v = AutoVariant::Array({ArrayBound{0, 7}});
  v.SetAt({0}, AutoVariant(item->Caption()));
  v.SetAt({1}, AutoVariant(item->RadioItem ? 0x200 : 0));
  int state = -1;
  // A checked, disabled item gives 8 | 3 = 11; an invisible one stays -1 whatever its other flags.
  if (item->Visible()) state = (item->Checked() ? 8 : 0) | (item->Enabled() ? 0 : 3);
  v.SetAt({2}, AutoVariant(state));
  v.SetAt({3}, AutoVariant(item->Command()));
  int handle = 0, index = -1;
  // The item's own bitmap wins over the image list, and index then stays -1.
  if (item->HasBitmap()) {
    handle = item->BitmapHandle();
  } else if (TImageList* images = item->ImageList();
             images && item->ImageIndex >= 0 && item->ImageIndex < images->Count()) {
    handle = images->Handle();
    index = item->ImageIndex;
  }
  v.SetAt({4}, AutoVariant(handle));
  v.SetAt({5}, AutoVariant(index));
  if (item->Count() > 0) {
    AutoVariant subs = AutoVariant::Array({ArrayBound{0, item->Count()}});
    for (int i = 0; i < item->Count(); ++i) subs.SetAt({i}, ItemInfo(item->Items(i)));
    v.SetAt({6}, subs);
  }
  return v;
}

AutoVariant Menu2Var(TMainMenu* menu, IInterface* handler, int param) {
  if (!menu) return AutoVariant();
  AutoVariant root = ItemInfo(&menu->Items());
  AutoVariant v = AutoVariant::Array({ArrayBound{0, 9}});
  // Slot 6 holds the nested sub-items, so this copy carries the whole tree.
  for (int i = 0; i <= 6; ++i) v.SetAt({i}, root.At({i}));
  v.SetAt({7}, AutoVariant::Unknown(handler));
  v.SetAt({8}, AutoVariant(param));
  return v;
}

}  // namespace vt
