/*
 * Adds a copy and a paste command to a grid's context menu and passes them on as layer events.
 * Perform stores the layer and the grid and hooks the items; a click then reads that stored state,
 * so a command does nothing before Perform or after DoFinalize. Paste first asks
 * ClipboardHoldsExchangeDocument and leaves other text to the grid.
 */
#include "lib/handbooks/GridCopyDetails.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>

#include "lib/foundation/LayerUtils.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {

// A context menu the handler made for a grid: it goes with the grid.
class TGridMenuHolder : public QObject {
 public:
  // The grid is the QObject parent, so Qt deletes the holder, and the menu it owns, together with
  // the grid; nothing else has to free it.
  explicit TGridMenuHolder(QObject* grid) : QObject(grid), menu(std::make_unique<TPopupMenu>()) {}
  std::unique_ptr<TPopupMenu> menu;
};

// Looking up by caption first makes a repeated Perform reuse the item and replace its OnClick
// instead of adding a second one.
TMenuItem* ItemOf(TPopupMenu& menu, const char* caption) {
  for (int i = 0; i < menu.Items().Count(); ++i)
    if (menu.Items().Items(i)->Caption() == caption) return menu.Items().Items(i);
  return menu.Items().Add(caption);
}

}  // namespace

void TGridCopyDetailHandler::Perform(IParamValues* params) {
  CheckRequiredParams("TGridCopyDetailHandler", params, {"Слой", "Грид"});
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast("TGridCopyDetailHandler", "Perform", "параметр \"Слой\" не содержит слоя");
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw EVariantTypeCast("TGridCopyDetailHandler", "Perform", "параметр \"Грид\" не содержит грида");
  layer_ = layer;
  grid_ = grid;

  TPopupMenu* menu = ParamPresent(params, "Меню") ? ObjectOf<TPopupMenu>(params->Get_Value("Меню")) : nullptr;
  if (!menu) menu = grid->PopupMenu();
  if (!menu) {
    menu = (new TGridMenuHolder(grid))->menu.get();
    grid->SetPopupMenu(menu);
  }
  // The items keep the handler; they live on the menu.
  Ptr<TGridCopyDetailHandler> self(this);
  ItemOf(*menu, kCopyDetailsItemCaption)->OnClick = [self](TControl*) { self->CopyDetails(); };
  ItemOf(*menu, kPasteDetailsItemCaption)->OnClick = [self](TControl*) { self->PasteDetails(); };
}

void TGridCopyDetailHandler::CopyDetails() {
  if (!layer_) return;
  TStaticSet* data = layer_->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  Ptr<ILayer> top = TopmostHeader(*layer_);
  // grid_ is a QPointer, so it reads as null once the widget is destroyed, and the cast then gives
  // null rather than a dangling pointer.
  auto* grid = dynamic_cast<TCoolGrid*>(grid_.data());
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))},
                                     {"Грид", Variant(Ptr<IInterface>(GetControlAdapter(grid)))}});
  top->FireEvent(kCopyDetailsEvent, bag.get());
}

void TGridCopyDetailHandler::PasteDetails() {
  if (!layer_) return;
  if (!ClipboardHoldsExchangeDocument()) {
    if (auto* grid = dynamic_cast<TCoolGrid*>(grid_.data())) grid->PasteFromClipboard();
    return;
  }
  Ptr<ILayer> top = TopmostHeader(*layer_);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))}});
  top->FireEvent(kPasteDetailsEvent, bag.get());
}

void TGridCopyDetailHandler::DoFinalize() {
  // Dropping the layer here ends the handler's hold on it; a menu item that still keeps the
  // handler then finds no layer and returns.
  layer_ = nullptr;
  grid_ = nullptr;
  TBaseObject::DoFinalize();
}

bool ClipboardHoldsExchangeDocument(int prefixLength, std::initializer_list<const char*> markers) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  const QString text = clipboard->text();
  // The block of the text: its UTF-16 units and the terminator.
  const qsizetype block = (text.size() + 1) * 2;
  // 63 characters make a block of (63 + 1) * 2 = 128 and are refused; 64 make 130 and go on to the
  // marker search.
  if (text.isEmpty() || block <= 128) return false;
  const QString head = text.left(prefixLength);
  for (const char* marker : markers)
    if (head.contains(QString::fromUtf8(marker))) return true;
  return false;
}

}  // namespace vt
