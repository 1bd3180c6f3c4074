// The menu variant a section hands to the workplace's frame, the status
// variant of its panels and its button list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/controls/AxMenu.h"
#include "platform/controls/ButtonList.h"
#include "platform/controls/SectionFrame.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"

namespace vt {
namespace {

// The third argument 0 keeps a platform already set in the environment, so a developer can still
// watch the tests on a real screen. The comma operator makes the constant true whatever setenv
// answers; what counts is that its initialization runs before the test bodies.
const bool kOffscreenMenuVariantTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The fields up to subItems set up one menu item; those from radioMark on are what its variant
// must hold. pictureKind is no element itself: it tells which handle element 4 is compared with.
struct ItemCase {
  const char* name;
  bool visible, checked, enabled, radio;
  bool bitmap;      // the item's own picture
  int imageIndex;   // into a list of two images
  bool subItems;
  int radioMark, state, pictureKind, index;  // pictureKind: 0 none, 1 bitmap, 2 image list
};

TEST(MenuVariant, OneItemBecomesSevenElements) {
  // The states add up: 8 for checked, 3 for disabled, 11 for both. An invisible item answers -1 in
  // place of any sum, while its radio mark and picture are still filled in. An item's own bitmap
  // wins over its image index, and then element 5 is -1 although ImageIndex is 1.
  const ItemCase cases[] = {
      {"plain", true, false, true, false, false, -1, false, 0, 0, 0, -1},
      {"checked", true, true, true, false, false, -1, false, 0, 8, 0, -1},
      {"disabled", true, false, false, false, false, -1, false, 0, 3, 0, -1},
      {"checked and disabled", true, true, false, false, false, -1, false, 0, 11, 0, -1},
      {"invisible whatever else", false, true, false, true, true, 1, false, 512, -1, 1, -1},
      {"invisible plain", false, false, true, false, false, -1, false, 0, -1, 0, -1},
      {"radio", true, false, true, true, false, -1, false, 512, 0, 0, -1},
      {"bitmap before the image list", true, false, true, false, true, 1, false, 0, 0, 1, -1},
      {"image of the list", true, false, true, false, false, 1, false, 0, 0, 2, 1},
      {"first image", true, false, true, false, false, 0, false, 0, 0, 2, 0},
      {"image index past the list", true, false, true, false, false, 2, false, 0, 0, 0, -1},
      {"with sub-items", true, false, true, false, false, -1, true, 0, 0, 0, -1},
  };
  EnsureApplication();
  // Declared outside the loop because each case's menu is given its address. With two glyphs the
  // indexes 0 and 1 are good and 2 is the first one past the end, which must read like no picture
  // at all.
  TImageList images(16, 16);
  images.AddGlyph(0xFF0000, "A");
  images.AddGlyph(0x00FF00, "B");
  for (const ItemCase& c : cases) {
    TMainMenu menu;
    menu.SetImages(&images);
    TMenuItem* item = menu.Items().Add(c.name);
    item->SetVisible(c.visible);
    item->SetChecked(c.checked);
    item->SetEnabled(c.enabled);
    item->RadioItem = c.radio;
    item->ImageIndex = c.imageIndex;
    if (c.bitmap) item->SetBitmap(images.Icon(0));
    if (c.subItems) {
      item->Add("первый");
      // Checked, so that the nested variant has a state other than the default: 8 at {1}, {2}.
      item->Add("второй")->SetChecked(true);
    }
    const AutoVariant v = ItemInfo(item);
    ASSERT_TRUE(v.IsArray()) << c.name;
    EXPECT_EQ(v.LowBound(), 0) << c.name;
    EXPECT_EQ(v.HighBound(), 6) << c.name;
    EXPECT_EQ(v.At({0}).AsString(), c.name);
    EXPECT_EQ(v.At({1}).AsInt(), c.radioMark) << c.name;
    EXPECT_EQ(v.At({2}).AsInt(), c.state) << c.name;
    // Compared with the item's own number, since the test does not fix which command an item gets.
    EXPECT_EQ(v.At({3}).AsInt(), item->Command()) << c.name;
    // The expected handle is the item's for kind 1, the list's for kind 2 and 0 without a picture.
    // The list's handle goes with an index in element 5; a bitmap needs none.
    const int handle = c.pictureKind == 1 ? item->BitmapHandle() : c.pictureKind == 2 ? images.Handle() : 0;
    EXPECT_EQ(v.At({4}).AsInt(), handle) << c.name;
    EXPECT_EQ(v.At({5}).AsInt(), c.index) << c.name;
    if (c.subItems) {
      const AutoVariant& subs = v.At({6});
      // Stops here if there is no array, because the nested At calls below depend on it.
      ASSERT_TRUE(subs.IsArray()) << c.name;
      EXPECT_EQ(subs.LowBound(), 0);
      ASSERT_EQ(subs.HighBound(), 1);
      EXPECT_EQ(subs.At({0}).At({0}).AsString(), "первый");
      EXPECT_EQ(subs.At({1}).At({0}).AsString(), "второй");
      EXPECT_EQ(subs.At({1}).At({2}).AsInt(), 8);
      EXPECT_EQ(subs.At({1}).At({3}).AsInt(), item->Items(1)->Command());
    } else {
      EXPECT_TRUE(v.At({6}).IsEmpty()) << c.name << ": element 6 stays Empty without sub-items";
    }
  }
}

TEST(MenuVariant, CommandsAreUniqueAndAboveTheSmallNumbers) {
  TMainMenu menu;
  TMenuItem* a = menu.Items().Add("a");
  TMenuItem* b = a->Add("b");
  EXPECT_NE(a->Command(), b->Command());
  // Commands start no lower than 256, which is why 3 can serve below as a command that belongs to
  // no item.
  EXPECT_GE(a->Command(), 256);
  // b hangs under a, so the search from the root has to go down into sub-items.
  EXPECT_EQ(menu.Items().FindCommand(b->Command()), b);
  int clicks = 0;
  b->OnClick = [&](TControl*) { ++clicks; };
  EXPECT_TRUE(menu.DispatchCommand(b->Command()));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(menu.DispatchCommand(3));
  EXPECT_FALSE(menu.DispatchCommand(menu.Items().Command())) << "the root is no item";
}

TEST(MenuVariant, Menu2VarOfTheRootAddsHandlerAndParameter) {
  // Without a menu the answer is Empty, not an array with empty elements.
  EXPECT_TRUE(Menu2Var(nullptr, nullptr, -1).IsEmpty());
  TMainMenu menu;
  menu.Items().Add("Слои")->Add("Сбросить кэш");
  auto handler = Make<TBaseObject>();
  // The root's own seven elements come first, then the handler at 7 and the parameter at 8, hence
  // a high bound of 8.
  const AutoVariant v = Menu2Var(&menu, handler.get(), 17);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.HighBound(), 8);
  // The cast makes both sides the same interface pointer, so the comparison is one of identity.
  EXPECT_EQ(v.At({7}).RawInterface(), static_cast<IInterface*>(handler.get()));
  EXPECT_EQ(v.At({7}).type(), AutoType::Unknown);
  EXPECT_EQ(v.At({8}).type(), AutoType::I4);
  EXPECT_EQ(v.At({8}).AsInt(), 17);
  EXPECT_EQ(v.At({6}).At({0}).At({0}).AsString(), "Слои");
  // Read in pairs: {6} is the root's sub-items and {0} the first of them, the next {6} and {0} go
  // one level deeper, and the last {0} is the caption.
  EXPECT_EQ(v.At({6}).At({0}).At({6}).At({0}).At({0}).AsString(), "Сбросить кэш");
  // A null handler still gives element 7 the interface kind with a null pointer inside; a reader
  // can tell it from an Empty element. The parameter -1 goes through unchanged.
  const AutoVariant none = Menu2Var(&menu, nullptr, -1);
  EXPECT_TRUE(none.At({7}).IsInterface());
  EXPECT_FALSE(none.At({7}).RawInterface());
  EXPECT_EQ(none.At({8}).AsInt(), -1);
}

TEST(MenuVariant, StatusVariantAndButtonList) {
  TStatusBarWrapper status;
  EXPECT_EQ(status.StatusVariant().Count(), 0);
  status.AddPanel("Готово", 120).Alignment = taCenter;
  status.AddPanel("ivanov", 80).Bevel = pbRaised;
  const AutoVariant v = status.StatusVariant();
  ASSERT_EQ(v.Count(), 2);
  // A panel becomes text, width, alignment, bevel and a fifth element that is 0 here. Centred
  // reads 2 and the default alignment 0; the default bevel reads 1 and the raised one 2.
  EXPECT_EQ(v.At({0}).Items(), (std::vector<AutoVariant>{"Готово", 120, 2, 1, 0}));
  EXPECT_EQ(v.At({1}).Items(), (std::vector<AutoVariant>{"ivanov", 80, 0, 2, 0}));

  auto list = Make<TButtonList>();
  int changes = 0, clicks = 0;
  list->SetOnChange([&] { ++changes; });
  // The reference is used only until the next Add, so the test does not depend on it surviving the
  // growth of the list.
  TButtonListItem& a = list->Add("btA");
  a.Caption = "Бюджет";
  a.OnClick = [&](TButtonListItem&) { ++clicks; };
  list->Add("btB").Enabled = false;
  EXPECT_EQ(list->ButtonCount(), 2);
  list->ClickButton(0);
  list->ClickButton(1);
  EXPECT_EQ(clicks, 1) << "a disabled button does nothing";
  // With two buttons, 2 is the first index out of range; it raises, unlike the click on a disabled
  // button.
  EXPECT_THROW(list->ClickButton(2), EIndexOutOfBoundsException);
  EXPECT_TRUE(list->Remove("btB"));
  EXPECT_FALSE(list->Remove("btB"));
  list->SetDown("btA", true);
  EXPECT_TRUE(list->ButtonDown(0));
  // Counted since SetOnChange: two Adds, the writes through the returned references, the clicks,
  // both Removes and SetDown. Just two notifications come out of all that, so a new one in any of
  // these calls fails here.
  EXPECT_EQ(changes, 2);
  list->Finalize();
}

// What the frame reads of a menu or status variant may come from any
// section: elements of the wrong kind are left out, nothing is raised.
TEST(SectionFrame, HostileMenuAndStatusVariantsAreLeftOut) {
  EnsureApplication();
  // Builds a well-formed item of seven elements. The parameters are variants so that a case can
  // put a wrong kind into one place and leave the rest good; subs left Empty means no sub-items.
  auto item = [](AutoVariant caption, AutoVariant state, AutoVariant command, AutoVariant subs = AutoVariant()) {
    return AutoVariant::ArrayOf({caption, 0, state, command, 0, -1, subs});
  };
  // The nine elements that Menu2Var gives for a root, with an Empty handler and the parameter -1.
  auto root = [](AutoVariant subs) { return AutoVariant::ArrayOf({"", 0, 0, 300, 0, -1, subs, AutoVariant(), -1}); };
  AutoVariant deep = AutoVariant::ArrayOf({item("лист", 0, 301)});
  // Wraps the leaf a hundred times, giving 101 levels. The bar shows just the outermost caption;
  // the point is that installing such a depth raises nothing and keeps the top item.
  for (int i = 0; i < 100; ++i) deep = AutoVariant::ArrayOf({item("уровень", 0, 302, deep)});
  struct Case {
    const char* name;
    AutoVariant menu;
    std::vector<std::string> bar;  // the captions after the frame's "Окно"
  };
  // A bad item is dropped alone: beside the one with a text as state, its good neighbour stays. In
  // the last case the item's seven elements lie at 5 to 11 and must still be read, so positions
  // count from the low bound and not from 0.
  const Case cases[] = {
      {"empty", AutoVariant(), {}},
      {"null", AutoVariant::Null(), {}},
      {"a text", AutoVariant("Слои"), {}},
      {"a short array", AutoVariant::ArrayOf({"Слои", 0}), {}},
      {"a matrix", AutoVariant::Array({ArrayBound{0, 9}, ArrayBound{0, 2}}), {}},
      {"items not an array", root(AutoVariant("x")), {}},
      {"a state of text", root(AutoVariant::ArrayOf({item("Плохой", "abc", 301), item("Хороший", 0, 302)})), {"Хороший"}},
      {"a caption of an array", root(AutoVariant::ArrayOf({item(AutoVariant::ArrayOf({1}), 0, 301)})), {}},
      {"an invisible item", root(AutoVariant::ArrayOf({item("Скрытый", -1, 301)})), {}},
      {"deep nesting", root(deep), {"уровень"}},
      {"a low bound of 5", root(AutoVariant::ArrayOf({AutoVariant::ArrayOf({"Сдвинутый", 0, 0, 303, 0, -1, AutoVariant()}, 5)})),
       {"Сдвинутый"}},
  };
  for (const Case& c : cases) {
    auto frame = Make<TSectionFrame>("Тест");
    int handle = 0;
    ASSERT_NO_THROW(handle = frame->InstallMenu(nullptr, c.menu)) << c.name;
    // Even a variant that yields no items gets a handle and counts as an installed menu, so the
    // section can remove it in the usual way.
    EXPECT_NE(handle, 0) << c.name;
    std::vector<std::string> bar;
    // Starts at 1 to skip the frame's own "Окно" at index 0.
    for (int i = 1; i < frame->MenuBar()->Items().Count(); ++i) bar.push_back(frame->MenuBar()->Items().Items(i)->Caption());
    EXPECT_EQ(bar, c.bar) << c.name;
    // None of these is a handle: a text, an array, a number too large for 32 bits and Null. Each
    // must be ignored, which the count of 1 below confirms, before the real handle removes the
    // menu.
    for (const AutoVariant& h : {AutoVariant("abc"), AutoVariant::ArrayOf({1}), AutoVariant(1.5e12), AutoVariant::Null()})
      EXPECT_NO_THROW(frame->RemoveMenu(h)) << c.name;
    EXPECT_EQ(frame->MenuCount(), 1) << c.name;
    frame->RemoveMenu(AutoVariant(handle));
    EXPECT_EQ(frame->MenuCount(), 0) << c.name;
    delete frame->Form();
    frame->Finalize();
  }

  // One frame serves all the status cases, so each call must also replace the panels of the case
  // before. If it added to them, the last case would show "Готово" twice.
  auto frame = Make<TSectionFrame>("Тест");
  struct StatusCase {
    const char* name;
    AutoVariant status;
    std::vector<std::string> panels;
  };
  // A width that is no number drops its panel, while a number that is too large keeps the panel
  // and is cut to at most 4000.
  const StatusCase statuses[] = {
      {"empty", AutoVariant(), {}},
      {"a text", AutoVariant("Готово"), {}},
      {"panels of texts", AutoVariant::ArrayOf({"a", "b"}), {}},
      {"a width of text", AutoVariant::ArrayOf({AutoVariant::ArrayOf({"Готово", "широко", 0, 0, 0})}), {}},
      {"a huge width", AutoVariant::ArrayOf({AutoVariant::ArrayOf({"Готово", 2000000000, 0, 0, 0})}), {"Готово"}},
      {"one good, one short", AutoVariant::ArrayOf({AutoVariant::ArrayOf({"Готово", 80, 0, 1, 0}), AutoVariant::ArrayOf({"x"})}),
       {"Готово"}},
  };
  for (const StatusCase& c : statuses) {
    ASSERT_NO_THROW(frame->SetStatusBar(c.status)) << c.name;
    std::vector<std::string> panels;
    for (const TStatusPanel& p : frame->StatusBar()->Panels()) {
      panels.push_back(p.Text);
      EXPECT_LE(p.Width, 4000) << c.name;
    }
    EXPECT_EQ(panels, c.panels) << c.name;
  }
  // The last case left one panel, so the empty list below shows that Null clears the bar.
  frame->SetStatusBar(AutoVariant::Null());
  EXPECT_TRUE(frame->StatusBar()->Panels().empty());
  delete frame->Form();
  frame->Finalize();
}

}  // namespace
}  // namespace vt
