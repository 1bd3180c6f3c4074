/*
 * Adds picture columns to grids and connects them to the layer's data. TAddPictureColumnController
 * creates the column and gives it a shared TColumnHandler, which turns the field's text into an
 * image index for drawing and writes a chosen menu caption back into the field. The connecting
 * controller instead attaches a caller to the layer's grid set-up event, and that caller runs the
 * adding controller with the stored settings each time. Both paths therefore build the column in
 * the same code.
 */
#include "lib/screens/PictureColumns.h"

#include <QAction>
#include <QIcon>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/ViewControllers.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt {

namespace {

constexpr const char* kAddColumnName = "Платформа.Слои.Грид.ДобавитьКолонкуСКартинкой";
constexpr const char* kConnectName = "Платформа.Состояния.ПодключитьКонтроллерНаСозданиеДетализации";

// The column's image-index handler holds the column's handler, so the
// handler goes with the column.
struct TImageIndexCall {
  // A named type rather than a lambda, because PictureColumnHandler has to name it to get the
  // handler back out of the column's callback.
  std::shared_ptr<TColumnHandler> handler;
  int operator()(TColumn* column) const { return handler->GetImageIndex(column); }
};

Ptr<ILayer> layerParam(IParamValues* params, const char* name, const char* owner) {
  Ptr<ILayer> layer = params->Get_Value(name).AsItf<ILayer>();
  if (!layer) throw EVariantTypeCast(owner, "Perform", std::string("параметр \"") + name + "\" не содержит слоя");
  return layer;
}

// Makes a fresh column of every grid set-up of the layer it is connected to.
class TPicturesCreationCallerController : public TBaseObject, public virtual IController {
 public:
  // Keeps copies of the settings, since the event's own bag supplies only the layer and the grid.
  TPicturesCreationCallerController(std::string path, int width, std::string field, int index)
      : path_(std::move(path)), field_(std::move(field)), index_(index), width_(width) {}
  void Perform(IParamValues* event) override {
    // Translates the event's names into those the adding controller requires: the layer arrives as
    // "Слой" and is passed on as "Модель".
    Ptr<IParamValues> bag = NewParams({{"Модель", event->Get_Value("Слой")},
                                       {"Грид", event->Get_Value("Грид")},
                                       {"ПолеСНазваниемКартинки", Variant(field_)},
                                       {"ПутьККартинкам", Variant(path_)},
                                       {"Позиция", Variant(index_)},
                                       {"Ширина", Variant(width_)}});
    Make<TAddPictureColumnController>()->Perform(bag.get());
  }

 private:
  std::string path_, field_;
  int index_, width_;
};

}  // namespace

// ---- TColumnHandler -----------------------------------------------------------

TColumnHandler::TColumnHandler(std::string pictureField, Ptr<ILayer> layer, TPictureResource* pictures)
    : pictureField_(std::move(pictureField)), layer_(std::move(layer)), pictures_(pictures) {}

// Gives -1 as well when the column has no grid, the data set is missing or not active, or the
// field is not found, so drawing a column without data does not throw.
int TColumnHandler::GetImageIndex(TColumn* column) {
  TCoolGrid* grid = column ? column->Grid() : nullptr;
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  TField* f = data && data->Active() ? data->FindField(pictureField_) : nullptr;
  if (!f || !pictures_) return -1;
  return pictures_->GetImageIndexByName(f->IsNull() ? std::string() : f->AsString());
}

void TColumnHandler::CreatePicMenu(TPopupMenu& menu, TPictureResource* pictures) {
  if (!pictures) return;
  const auto& names = pictures->ImageNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    TMenuItem* item = menu.Items().Add(names[i]);
    item->ImageIndex = static_cast<int>(i);
    item->Tag = 0;
    // The first menu column holds 38 items (0 to 37), because i = 38 gives 40; the next break
    // comes at i = 78, so later columns hold 40.
    item->Break = (i + 2) % 40 == 0;
    if (item->Action()) item->Action()->setIcon(pictures->Images()->Icon(static_cast<int>(i)));
    // The item captures this handler, so the handler must outlive any menu filled here.
    item->OnItemClick = [this](TMenuItem* chosen) { SelectPicture(chosen); };
  }
}

void TColumnHandler::EditButtonClick(TColumn*) {
  // Kept in a member so that the menu outlasts this call and LastMenu can return it; the next
  // click replaces it.
  menu_ = std::make_unique<TPopupMenu>();
  CreatePicMenu(*menu_, pictures_);
  if (TMenuItem* chosen = TrackPopupMenu(*menu_)) SelectPicture(chosen);
}

void TColumnHandler::SelectPicture(TMenuItem* item) {
  if (!item || !layer_) return;
  TStaticSet* data = layer_->GetData();
  if (!data) return;
  // The order matters: the record must be in edit state before the field is set, and Post
  // completes the change. Without a layer or its data nothing is written.
  data->Edit();
  data->FieldByName(pictureField_)->SetValue(Variant(item->Caption()));
  data->Post();
}

// Recognizes picture columns by the type stored in the callback. A column with a different
// image-index callback gives null, and the returned pointer is valid only while the column's
// callbacks hold the handler.
TColumnHandler* PictureColumnHandler(TColumn* column) {
  if (!column || !column->OnGetImageIndex) return nullptr;
  const auto* call = column->OnGetImageIndex.target<TImageIndexCall>();
  return call ? call->handler.get() : nullptr;
}

// ---- The controllers ----------------------------------------------------------

void TAddPictureColumnController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddPictureColumnController", params,
                      {"Модель", "Грид", "ПолеСНазваниемКартинки", "ПутьККартинкам", "Позиция", "Ширина"});
  Ptr<ILayer> layer = layerParam(params, "Модель", "TAddPictureColumnController");
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw EVariantTypeCast("TAddPictureColumnController", "Perform", "параметр \"Грид\" не содержит грида");
  const std::string field = params->Get_Value("ПолеСНазваниемКартинки").AsString();
  // Resolved before the grid is touched: a wrong path or an unreadable size throws here and leaves
  // no incomplete column behind.
  TPictureResource* pictures = PictureCollection(params->Get_Value("ПутьККартинкам").AsString());
  const int position = static_cast<int>(params->Get_Value("Позиция").AsInt());
  const int width = static_cast<int>(params->Get_Value("Ширина").AsInt());

  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) throw EBaseException("TAddPictureColumnController", "Perform", "у слоя нет описания полей");
  // Selects the field in the description; GetDisplayLabel and GetFieldName below then refer to it.
  fields->FindByName(field);
  const std::string label = fields->GetDisplayLabel();

  // A field without a display label is headed by the field name given in the parameters.
  TColumn* column = grid->AddColumn(fields->GetFieldName(), label.empty() ? field : label, width);
  column->ButtonStyle = cbsEllipsis;
  column->Pictures = pictures->Images();
  // One handler serves both callbacks and lives as long as either of them. It holds the layer by
  // reference count but the collection only by raw pointer, relying on the factory's cache.
  auto handler = std::make_shared<TColumnHandler>(field, layer, pictures);
  column->OnGetImageIndex = TImageIndexCall{handler};
  column->OnEditButtonClick = [handler](TColumn* c) { handler->EditButtonClick(c); };
  // The count already includes the new column, so the upper bound is never below 0. With 4 columns
  // after adding, position 10 becomes 3 and position -2 becomes 0.
  grid->MoveColumn(column, std::clamp(position, 0, grid->ColumnCount() - 1));
  column->Width = width;
  grid->ColumnsChanged();
}

void TConnectPicturesCreationOnAfterCustomizeGridController::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectPicturesCreationOnAfterCustomizeGridController", params,
                      {"Слой", "ПолеСНазваниемКартинки", "ПутьККартинкам", "Позиция", "Ширина",
                       "ОжидаемыйАлиасДетализации"});
  Ptr<ILayer> layer = layerParam(params, "Слой", "TConnectPicturesCreationOnAfterCustomizeGridController");
  Ptr<ILayerDescription> description = layer->GetDescription();
  const std::string alias = description ? description->GetAlias() : layer->GetAlias();
  // Another alias is no error: the controller returns without connecting anything, so it can be
  // run for layers that do not need the column.
  if (alias != params->Get_Value("ОжидаемыйАлиасДетализации").AsString()) return;
  // The settings are read from the bag now, not when the event fires, so later changes to the bag
  // have no effect on the columns.
  layer->ConnectController("ПослеНастройкиГрида",
                           Make<TPicturesCreationCallerController>(
                               params->Get_Value("ПутьККартинкам").AsString(),
                               static_cast<int>(params->Get_Value("Ширина").AsInt()),
                               params->Get_Value("ПолеСНазваниемКартинки").AsString(),
                               static_cast<int>(params->Get_Value("Позиция").AsInt())));
}

void InitModule_uPictureColumns() {
  RegisterController(kAddColumnName, Make<TAddPictureColumnController>());
  RegisterController(kConnectName, Make<TConnectPicturesCreationOnAfterCustomizeGridController>());
}

namespace {
// Runs during static initialization and only hands over the routine; the controllers are
// registered when InitModule_uPictureColumns is called.
const bool kRoutineSetPictureColumns = (SetModuleInitRoutine("uPictureColumns", &InitModule_uPictureColumns), true);
}

}  // namespace vt
