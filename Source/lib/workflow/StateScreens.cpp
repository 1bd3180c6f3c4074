/*
 * Puts document workflow states on screen: jump buttons on a tool bar, state pictures, and a state
 * name column in a grid. The button controller gives its jump buttons a click controller, which
 * wraps the selected grid rows as stateful documents, passes them through PrepareDocuments and
 * hands them to the scheme's action. A selection above the layer's group size can instead be
 * processed and committed group by group. Two variables in the layer's context steer such a run
 * and are removed when the click ends. The picture and name controllers work separately,
 * translating a record's state code through the scheme. Controllers set up from descriptions take
 * their objects from named parameters and raise when one has the wrong type.
 */
#include "lib/workflow/StateScreens.h"

#include <QObject>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/PropsAccessor.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/SidePictures.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StatefulDocuments.h"
#include "lib/workflow/UserLocks.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt::states {

namespace {

constexpr const char* kClick = "Клик";
constexpr const char* kButtonsArea = "ОбластьКнопок";
// Looked up from the tool bar's container. The element is optional: CreateButton carries on
// without it when the lookup raises or finds nothing.
constexpr const char* kDetailButtonPath = "Элемент[КорневойЭлемент].Элемент[Кнопка_ПоказДетализации]";
constexpr const char* kDetailFieldTypeName = "detail";
constexpr int kDetailFieldType = 14;

// Reads a named parameter as the interface T. A value that is not an interface and an interface
// that does not support T end in the same cast error, which names the parameter and, through itf,
// what was expected, so callers can use the result without a null test.
template <class T>
Ptr<T> ItfEntry(IParamValues* params, const char* name, const char* itf, IObject* sender) {
  const Variant v = params->Get_Value(name);
  Ptr<T> p = v.IsInterface() ? Query<T>(v.AsInterface()) : nullptr;
  if (!p) throw EVariantTypeCast(sender, "Perform", std::string("параметр \"") + name + "\" не содержит " + itf);
  return p;
}

// A layer without a description gives an empty alias rather than an error.
std::string AliasOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetAlias() : std::string();
}

// The grid of a control view, or of an object value.
TCoolGrid* GridOf(const Variant& v, IObject* sender) {
  // An interface value must be a view whose control is a grid, otherwise this raises. A plain
  // object value goes through ObjectOf instead, and the callers test that result for null
  // themselves.
  if (v.IsInterface()) {
    if (Ptr<IViewControl> view = Query<IViewControl>(v.AsInterface()))
      if (auto* grid = dynamic_cast<TCoolGrid*>(view->Get_Control())) return grid;
    throw EVariantTypeCast(sender, "Perform", "параметр \"Грид\" не содержит грида");
  }
  return ObjectOf<TCoolGrid>(v);
}

// A collection that fails to load and one that is not found are reported alike, with the registry
// path in the message. The original exception text is dropped, so the path is the main clue when a
// picture setting is wrong.
TPictureResource* CollectionAt(const std::string& path, IObject* sender) {
  TPictureResource* pictures = nullptr;
  try {
    pictures = PictureCollection(path);
    if (pictures) pictures->CheckLoaded();
  } catch (const std::exception&) {
    pictures = nullptr;
  }
  if (!pictures)
    throw EBaseException(sender, "Perform", std::string("Не удалось получить коллекцию картинок из ветки реестра : ") + path);
  return pictures;
}

// The image list a tool bar owns once state pictures are appended to it:
// the list the bar showed may be a collection's, shared by every screen.
class TOwnedImages : public QObject {
 public:
  // Being a QObject child of the bar's widget, the holder is deleted together with that widget,
  // and the image list goes with it.
  TOwnedImages(QObject* parent, int width, int height) : QObject(parent), images(std::make_unique<TImageList>(width, height)) {}
  std::unique_ptr<TImageList> images;
};

// The bar's pictures followed by every picture of the collection.
void AppendCollectionImages(TToolBar& bar, TPictureResource& pictures) {
  TImageList* old = bar.Images();
  TImageList* from = pictures.Images();
  // The bar's own list decides the picture size, so the existing buttons keep their look. The
  // collection's size is used only when the bar has no list, and 16 when neither has one.
  const int width = old ? old->Width() : (from ? from->Width() : 16);
  const int height = old ? old->Height() : (from ? from->Height() : 16);
  auto* holder = new TOwnedImages(bar.Widget(), width, height);
  // The old pictures go first, which keeps the image indexes of buttons already on the bar valid.
  // With 5 old pictures, picture 0 of the collection lands at index 5.
  for (int i = 0; old && i < old->Count(); ++i) holder->images->Add(old->Icon(i));
  for (int i = 0; from && i < from->Count(); ++i) holder->images->Add(from->Icon(i));
  bar.SetImages(holder->images.get());
}

// Where new buttons go: the view that collects them, the optional layout, the control they are
// created on, and the container in which the detail button is searched.
struct TButtonsPlace {
  Ptr<ICompositeView> views;
  Ptr<ILayoutContainer> layout;  // nil: the bar places its buttons itself
  TWinControl* bar = nullptr;
  Variant container;
};

// Creates the tool button and its view, gives both the same name, adds the view to the composite
// view, connects the click handlers and then places the button in the layout. Separators pass
// through here as well, at half the default width and with a null click.
Ptr<IView> CreateButton(TButtonsPlace& place, IObject* sender, TToolButtonStyle style, const std::string& hint,
                        const std::string& name, const Ptr<IController>& click) {
  auto* button = NewControl<TToolButton>(place.bar);
  button->SetName(name);
  button->SetStyle(style);
  if (style == tbsSeparator) button->SetWidth(button->Width() / 2);
  button->SetHint(hint);
  button->SetShowHint(true);
  Ptr<IView> view = Make<TToolButtonView>(button, true);
  view->Set_Name(name);
  place.views->AddView(view);
  Ptr<ILayoutControl> lc = Query<ILayoutControl>(Ptr<IInterface>(view));
  if (!lc)
    throw EBaseException(sender, "TAddStateButtonsController.Perform",
                         "Не удалось получить интерфейс ILayoutControl от toolButtonView");
  // A failed lookup is treated as a screen without a detail button, so the exception must not stop
  // the tool bar from being built.
  Variant detailButton;
  try {
    detailButton = FindValueInObjects(place.container, kDetailButtonPath);
  } catch (const std::exception&) {
    detailButton = Variant();
  }
  if (detailButton.IsInterface() && detailButton.AsInterface())
    view->Get_EventedObject()->ConnectController(kClick, Make<TCloseDetailAction>(detailButton.AsInterface()));
  // Connected after the detail-closing action, so that the action stands ahead of the jump or
  // history controller on the same event.
  if (click) view->Get_EventedObject()->ConnectController(kClick, click);
  if (place.layout) {
    // A manager that works with areas receives the control directly; for other managers, or none,
    // the container adds it. The area name is the same either way.
    Ptr<ILayoutManager> manager = place.layout->Get_LayoutManager();
    if (manager && Query<IAreaLayoutManager>(manager))
      manager->AddLayoutControl(lc, kButtonsArea);
    else
      place.layout->AddControl(lc, kButtonsArea);
  }
  return view;
}

// Does nothing when the layer has no context, so code that sets a flag cannot count on reading it
// back.
void SetContextValue(ILayer& layer, const char* name, const Variant& value) {
  if (Ptr<IVariables> context = layer.GetContextParams()) context->SetValue(name, value);
}
void RemoveContextValue(ILayer& layer, const char* name) {
  if (Ptr<IVariables> context = layer.GetContextParams())
    if (context->Has(name)) context->Remove(name);
}
// A missing context, an unset variable, an empty value and one that cannot be converted to a
// boolean all read as false, so a caller needs no checks of its own.
bool ContextTrue(ILayer& layer, const char* name) {
  Ptr<IVariables> context = layer.GetContextParams();
  if (!context || !context->Has(name)) return false;
  const Variant v = context->Value(name);
  if (v.IsClear() || v.IsNull()) return false;
  try {
    return v.AsBool();
  } catch (const std::exception&) {
    return false;
  }
}

// The names of the details that are parts of the document (aggregation 2).
std::vector<std::string> DocumentPartNames(ILayer& layer) {
  // Stays empty when the layer has no description or no field list, and the loop in
  // PrepareDocuments then has nothing to visit.
  std::vector<std::string> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  Ptr<IList> list = fields ? fields->GetEntityList("") : nullptr;
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<ILayerFieldDescription> f = list->Get(i).AsItf<ILayerFieldDescription>())
      if (f->GetFieldType() == kDetailFieldType && f->GetAggregateType() == 2) out.push_back(f->GetFieldName());
  (void)kDetailFieldTypeName;
  return out;
}

// Empties the two result fields of the current row. Fields that are missing or already empty are
// passed over, so a row without results is not put into edit mode and does not become a changed
// row.
void ClearControlResult(TStaticSet& data) {
  for (const char* name : {"ControlResult", "ControlMessage"})
    if (TField* f = data.FindField(name)) {
      if (f->Value().IsNull() || f->Value().IsClear()) continue;
      // A row someone is already editing stays in edit mode and is not posted here; otherwise the
      // edit is opened and posted around this one field.
      const bool editing = data.State() == TDataSetState::dsEdit || data.State() == TDataSetState::dsInsert;
      if (!editing) data.Edit();
      f->Clear();
      if (!editing) data.Post();
    }
}

}  // namespace

// Gives the number of documents to process in one group, where 0 means no limit. A missing
// settings list, a missing row for the alias, an empty value and a negative number such as -5 all
// come out as 0, so callers need to test only for a positive size.
int GroupSizeOfLayer(const std::string& alias) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kGroupSizeLayer);
  Ptr<IEntity> row;
  if (!list || !list->FindEntity("АлиасСлоя", {Variant(alias)}, row) || !row) return 0;
  const Variant v = row->Get_AttributeValue("ЧислоЗаписей");
  if (v.IsClear() || v.IsNull()) return 0;
  const int size = v.AsInt();
  return size > 0 ? size : 0;
}

// ---------------------------------------------------------------------------

void TAddStateButtonsController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddStateButtonsController", params,
                      {"Слой", "Представление", "Грид", "СхемаДокументооборота", "ПутьККартинкам"});
  Ptr<ILayer> layer = ItfEntry<ILayer>(params, "Слой", "слоя", this);
  Ptr<IStateWorkflow> scheme = ItfEntry<IStateWorkflow>(params, "СхемаДокументооборота", "схемы состояний", this);
  TButtonsPlace place;
  place.container = params->Get_Value("Представление");
  place.views = ItfEntry<ICompositeView>(params, "Представление", "представления", this);
  place.layout = Query<ILayoutContainer>(place.container.AsInterface());
  Ptr<IViewControl> barView = ItfEntry<IViewControl>(params, "Представление", "представления", this);
  place.bar = dynamic_cast<TWinControl*>(barView->Get_Control());
  const std::string path = params->Get_Value("ПутьККартинкам").AsString();
  TPictureResource* pictures = CollectionAt(path, this);
  TCoolGrid* grid = GridOf(params->Get_Value("Грид"), this);
  if (!grid) throw EVariantTypeCast(this, "Perform", "параметр \"Грид\" не содержит грида");
  // The grid's tag records that the buttons have been added, so a second call for the same grid
  // leaves without doubling them. The parameters are checked before this point, so a bad one
  // raises without marking the grid.
  if (grid->Tag() == kStateButtonsGridTag) return;
  grid->SetTag(kStateButtonsGridTag);

  auto* bar = dynamic_cast<TToolBar*>(place.bar);
  CreateButton(place, this, tbsSeparator, "", "IncidentSeparator1", nullptr);
  Ptr<IView> history = CreateButton(place, this, tbsButton, "Показать историю изменения состояний документа",
                                    "buttonIncidents", Make<TShowIncidentsClickController>(layer));
  if (auto* b = dynamic_cast<TToolButton*>(Query<IViewControl>(Ptr<IInterface>(history))->Get_Control()))
    b->SetImageIndex(kHistoryImageIndex);
  CreateButton(place, this, tbsSeparator, "", "IncidentSeparator2", nullptr);

  int counter = 0;
  Ptr<IList> actions = scheme->GetActions();
  Ptr<IEventedObject> events = Query<IEventedObject>(Ptr<IInterface>(scheme));
  for (int i = 0; actions && i < actions->Count(); ++i) {
    Ptr<IAction> action = actions->Get(i).AsItf<IAction>();
    // An action gets a button only if it names a picture and has at least one available jump.
    if (!action || action->GetPictureName().empty()) continue;
    Ptr<IList> available = action->GetAvailableJumps();
    if (!available || available->Count() == 0) continue;
    // Handlers of the scheme's event can veto the button by setting "СоздаватьКнопку" to false. An
    // entry that was removed or left empty counts as consent.
    Ptr<IParamValues> bag = NewParams({{"СоздаватьКнопку", Variant(true)},
                                       {"ИмяПерехода", Variant(action->GetName())},
                                       {"СхемаСосотяний", Variant(Ptr<IInterface>(scheme))}});
    if (events) events->FireEvent(kBeforeJumpButtonEvent, bag.get());
    if (bag->CheckValue("СоздаватьКнопку")) {
      const Variant make = bag->Get_Value("СоздаватьКнопку");
      if (!make.IsClear() && !make.IsNull() && !make.AsBool()) continue;
    }
    // Counted after the checks, so skipped actions leave no gaps and the names run button1,
    // button2 and so on. The first counted button also triggers the single append of the
    // collection's pictures.
    ++counter;
    auto click = Make<TJumpButtonClickController>(action->GetName(), scheme, layer, grid);
    Ptr<IView> view =
        CreateButton(place, this, tbsButton, action->GetDescription(), "button" + std::to_string(counter), click);
    if (!bar) continue;
    if (counter == 1) AppendCollectionImages(*bar, *pictures);
    // The collection's pictures sit at the end of the bar's list, so the difference of the two
    // counts is their offset. With 5 old pictures and 12 from the collection the list holds 17,
    // and collection index 3 becomes 3 + 17 - 12 = 8.
    const int listCount = bar->Images() ? bar->Images()->Count() : 0;
    const int collectionCount = pictures->Images() ? pictures->Images()->Count() : 0;
    if (auto* b = dynamic_cast<TToolButton*>(Query<IViewControl>(Ptr<IInterface>(view))->Get_Control()))
      b->SetImageIndex(pictures->GetImageIndexByName(action->GetPictureName()) + listCount - collectionCount);
  }
}

// ---------------------------------------------------------------------------

TJumpButtonClickController::TJumpButtonClickController(std::string action, Ptr<IStateWorkflow> scheme,
                                                       Ptr<ILayer> layer, TCoolGrid* grid)
    : action_(std::move(action)), scheme_(std::move(scheme)), layer_(std::move(layer)), grid_(grid) {}

// Perform tests these references first, so a click that arrives after finalization does nothing.
void TJumpButtonClickController::DoFinalize() {
  scheme_ = nullptr;
  layer_ = nullptr;
}

// Turns the selected grid rows into stateful documents. GetStatefulDocumentForLayer is given the
// layer and not a row, so it has to be called inside ForSelection, while the selected row is the
// current one.
std::vector<Ptr<IStatefulDocument>> TJumpButtonClickController::docs() {
  TStaticSet* data = layer_->GetData();
  // An open edit is posted first, since walking the selection moves the cursor and the jump must
  // see the values just typed.
  if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert) data->Post();
  std::vector<Ptr<IStatefulDocument>> out;
  grid_->ForSelection([&](TStaticSet&) { out.push_back(GetStatefulDocumentForLayer(layer_, scheme_.get())); });
  return out;
}

namespace {
// Builds a list from the half-open range from..to, so neighbouring groups share no document.
Ptr<IList> ListOfDocs(const std::vector<Ptr<IStatefulDocument>>& docs, std::size_t from, std::size_t to) {
  auto list = Make<TArrayList>();
  for (std::size_t i = from; i < to; ++i) list->Add(Variant(Ptr<IInterface>(docs[i])));
  return Ptr<IList>(list);
}
}  // namespace

// Runs the action group by group and commits after each one. With 25 documents and a size of 10
// the ranges are 0-10, 10-20 and 20-25. groupSize must be positive, or the loop would not advance;
// Perform ensures this by offering the split only for a positive limit. The context variables set
// here are removed by Perform's restore step, on failure too.
void TJumpButtonClickController::massJump(int groupSize) {
  // The documents are collected once, before the first commit, so later groups do not depend on
  // the selection surviving the saves.
  const std::vector<Ptr<IStatefulDocument>> documents = docs();
  SetContextValue(*layer_, kNoLocksVariable, Variant(1));
  std::size_t processed = 0;
  try {
    for (std::size_t start = 0; start < documents.size(); start += groupSize) {
      const std::size_t end = std::min(documents.size(), start + static_cast<std::size_t>(groupSize));
      Ptr<IList> prepared = PrepareDocuments(ListOfDocs(documents, start, end));
      scheme_->MakeActionForDocuments(prepared.get(), action_);
      // Set after the first group's action, so PrepareDocuments runs the layer's data check for
      // the first group and skips it for the following ones.
      SetContextValue(*layer_, kDisableOnJumpVariable, Variant(1));
      layer_->Commit(false);
      layer_->ClearDetailsList();
      // Raised after the commit, so the error text counts saved documents only: a failure in the
      // third group of 25 documents by 10 reports 20 of 25.
      processed += end - start;
    }
  } catch (const EBaseException& e) {
    // Rethrown under the original sender and method, with the progress count placed before the
    // original message.
    throw EBaseException(e.SenderClass(), e.MethodName(),
                         "Ошибка при массовом переводе документов. Обработано " + std::to_string(processed) +
                             " документов из " + std::to_string(documents.size()) + "\r\n" + e.BareMessage());
  } catch (const std::exception& e) {
    throw EBaseException(this, "Perform",
                         "Ошибка при массовом переводе документов. Обработано " + std::to_string(processed) +
                             " документов из " + std::to_string(documents.size()) + "\r\n" + e.what());
  }
}

void TJumpButtonClickController::Perform(IParamValues*) {
  if (!layer_ || !scheme_ || !grid_) return;
  TStaticSet* data = layer_->GetData();
  // The filter is remembered and switched off for the run, because a jump changes the documents'
  // state and a filter on it could hide rows still being processed.
  const std::string filter = data->Filter();
  const bool filtered = data->Filtered();
  QWidget* painted = grid_->Widget();
  painted->setUpdatesEnabled(false);
  data->BeginUpdate();
  // Undoes the setup on both the normal and the failing path. An error while putting the filter
  // back is swallowed, because EndUpdate and the repainting after it must still run or the grid
  // would stay frozen.
  const auto restore = [&] {
    RemoveContextValue(*layer_, kNoLocksVariable);
    RemoveContextValue(*layer_, kDisableOnJumpVariable);
    try {
      data->SetFilter(filter);
      data->SetFiltered(filtered);
    } catch (const std::exception&) {
    }
    data->EndUpdate();
    painted->setUpdatesEnabled(true);
    painted->update();
  };
  try {
    data->SetFiltered(false);
    const int groupSize = GroupSizeOfLayer(AliasOf(*layer_));
    // Starts as "No", so without a question the ordinary jump of the whole selection is made.
    int answer = mrNo;
    // The question appears only when the selection exceeds the limit: with a limit of 10, ten
    // documents go straight through and eleven ask.
    if (groupSize > 0 && groupSize < grid_->SelectionCount()) {
      const std::string size = std::to_string(groupSize);
      // Group commits save the layer at once and cannot be undone, so earlier unsaved edits would
      // be saved along with them. The user has to save those first.
      if (layer_->GetUpdatesPending())
        throw EBaseException(std::string(), std::string(), "В настройках задан лимит " + size +
                             " для одновременного перевода документов. Для перевода большего количества необходимо "
                             "перед этим сохранить изменения");
      answer = MessageDlg("Документы будут разбиты на группы по " + size +
                              " элементов и поочерёдно будет произведён переход в каждой из групп. \r\n"
                              "Изменения будут применены немедленно, отмена изменений по уже обработанным группам при "
                              "возникновении ошибок невозможна. Продолжить?\r\n"
                              "Нет - произвести переход обычным образом для всех документов сразу.\r\n"
                              "Отмена - прервать операцию",
                          TMsgDlgType::Warning, mbYesNoCancel, "Массовая обработка документов");
    }
    if (answer == mrYes) {
      massJump(groupSize);
    } else if (answer != mrCancel) {
      const std::vector<Ptr<IStatefulDocument>> documents = docs();
      Ptr<IList> prepared = PrepareDocuments(ListOfDocs(documents, 0, documents.size()));
      scheme_->MakeActionForDocuments(prepared.get(), action_);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Clears old check results from the documents and from their part rows before a jump, so that
// marks left by an earlier attempt are not taken for new ones. The same list is returned, with no
// entries added or removed. A list that is empty, or whose first entry is not an object, comes
// back untouched.
Ptr<IList> PrepareDocuments(const Ptr<IList>& documents) {
  if (!documents || documents->Count() == 0 || !documents->Get(0).IsInterface() || !documents->Get(0).AsInterface())
    return documents;
  // Gives the layer behind a list entry, or null when the entry is not backed by one; both loops
  // skip such entries.
  auto sourceOf = [](const Variant& v) -> ILayer* {
    Ptr<IEntitySource> source = v.IsInterface() ? Query<IEntitySource>(v.AsInterface()) : nullptr;
    return source ? source->Get_SourceObject() : nullptr;
  };
  for (int i = 0; i < documents->Count(); ++i) {
    if (!sourceOf(documents->Get(i))) continue;
    Ptr<IEntity> entity = documents->Get(i).AsItf<IEntity>();
    if (!entity) continue;
    for (const char* name : {"ControlResult", "ControlMessage"})
      if (entity->HasAttribute(name)) entity->Set_AttributeValue(name, Variant::Null());
  }
  // The layer of the first document that has one serves for the whole list, so the documents are
  // expected to share a layer.
  ILayer* layer = nullptr;
  ILayer* lastChecked = nullptr;
  for (int i = 0; i < documents->Count(); ++i) {
    ILayer* own = sourceOf(documents->Get(i));
    if (!own) continue;
    if (!layer) layer = own;
    const bool disabled = ContextTrue(*layer, kDisableOnJumpVariable);
    // A successful data check is remembered and not repeated for the next documents of the layer.
    // After a failed check the part rows of this document keep their results, and the check is
    // tried again at the next document.
    if (!disabled && layer != lastChecked && !layer->CheckData()) continue;
    lastChecked = layer;
    Ptr<IEntity> entity = documents->Get(i).AsItf<IEntity>();
    const Variant id = entity && entity->HasAttribute("ID") ? entity->Get_AttributeValue("ID") : Variant();
    TStaticSet* data = layer->GetData();
    // Moves the layer to this document, so that the detail rows visited below are those of the
    // right record. A document without an ID leaves the cursor where it is.
    if (!id.IsClear() && !id.IsNull()) data->Locate("ID", id, loCaseInsensitive);
    for (const std::string& name : DocumentPartNames(*layer)) {
      Ptr<ILayer> detail = layer->GetDetail(name);
      TStaticSet* rows = detail ? detail->GetData() : nullptr;
      if (!rows || !rows->Active()) continue;
      for (rows->First(); !rows->Eof(); rows->Next()) ClearControlResult(*rows);
    }
  }
  return documents;
}

// Passes the detail button to the press controller together with its present state. A button that
// is down gives "Нажать" true; one that is up, or whose state is empty or unreadable, gives false.
// "Нажата" is false in both cases.
void TCloseDetailAction::Perform(IParamValues*) {
  if (!element_) return;
  Variant pressed;
  if (Ptr<IPropsAccessor> props = Query<IPropsAccessor>(element_)) pressed = props->Get_PropValue("Нажата");
  bool down = false;
  try {
    down = !pressed.IsClear() && !pressed.IsNull() && pressed.AsBool();
  } catch (const std::exception&) {
    down = false;
  }
  Ptr<IParamValues> bag = NewParams({{"Кнопка", Variant(element_)}, {"Нажата", Variant(false)}, {"Нажать", Variant(down)}});
  CreateController(kPressButton)->Perform(bag.get());
}

// ---------------------------------------------------------------------------

void TAddSidePicturesMetaData::Perform(IParamValues* params) {
  CheckRequiredParams("TAddSidePicturesMetaData", params,
                      {"СхемаБоковыхКартинок", "СхемаСостояний", "ПутьВРеестре", "Кэш", "Слой"});
  Ptr<ISidePicturesSchema> schema = ItfEntry<ISidePicturesSchema>(params, "СхемаБоковыхКартинок", "схемы боковых картинок", this);
  Ptr<IStateWorkflow> scheme = ItfEntry<IStateWorkflow>(params, "СхемаСостояний", "схемы состояний", this);
  Ptr<IObjectCache> cache = ItfEntry<IObjectCache>(params, "Кэш", "кэша объектов", this);
  Ptr<ILayer> layer = ItfEntry<ILayer>(params, "Слой", "слоя", this);
  const std::string path = params->Get_Value("ПутьВРеестре").AsString();
  // The scheme is handed over as an extra named object, next to the standard bindings for the side
  // picture.
  AddCollectionSidePicture(this, *schema, *cache, layer, path, kSidePicturesBindDef,
                           {{"СхемаСостояний", Ptr<IInterface>(scheme)}});
}

// Answers a request for a record's state picture by writing "Индекс" and "Хинт" back into the
// parameters. When there is no data, no state code or no such state in the scheme, it returns
// without touching them, so the caller's values stand.
void TGetImageIndexController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetImageIndexController", params, {"Слой", "КоллекцияКартинок", "СхемаДокументооборота"});
  Ptr<IStateWorkflow> scheme = ItfEntry<IStateWorkflow>(params, "СхемаДокументооборота", "схемы состояний", this);
  Ptr<ILayer> layer = ItfEntry<ILayer>(params, "Слой", "слоя", this);
  const Variant c = params->Get_Value("КоллекцияКартинок");
  auto* pictures = c.IsInterface() ? dynamic_cast<TPictureResource*>(c.AsInterface().get()) : nullptr;
  if (!pictures) throw EVariantTypeCast(this, "Perform", "параметр \"КоллекцияКартинок\" не содержит коллекции картинок");
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  // The state of the record being read: a grid asks row by row while its
  // fields read the row drawn, the cursor staying where it is.
  TField* field = data->FindField(GetStateNameForLayer(AliasOf(*layer), scheme.get()));
  const Variant code = field ? field->Value() : Variant();
  if (code.IsClear() || code.IsNull()) return;
  Ptr<IState> state = scheme->GetStateByCode(code.AsInt());
  if (!state) return;
  params->Set_Value("Индекс", Variant(pictures->GetImageIndexByName(state->GetPictureName())));
  params->Set_Value("Хинт", Variant(state->GetName()));
}

// ---------------------------------------------------------------------------

std::string TAddDereferenceStateFldControllers::NameOfCode(const Variant& code) const {
  // An empty code, one that is not a number and one the scheme does not know all give an empty
  // name, so a bad value leaves a blank cell instead of raising while the grid draws.
  if (code.IsClear() || code.IsNull()) return {};
  int value = 0;
  try {
    value = code.AsInt();
  } catch (const std::exception&) {
    return {};
  }
  for (const auto& [c, name] : states_)
    if (c == value) return name;
  return {};
}

// Handlers on the column and the field may still hold this controller afterwards. With the list
// empty NameOfCode returns blanks, and with gridData_ null the change handler leaves early.
void TAddDereferenceStateFldControllers::DoFinalize() {
  states_.clear();
  gridData_ = nullptr;
}

// Shows state names in place of codes in two ways: the state column computes its text from the
// code as it draws, and a stored name field is filled now and kept up to date by a change handler
// on the code field.
void TAddDereferenceStateFldControllers::Perform(IParamValues* params) {
  CheckRequiredParams("TAddDereferenceStateFldControllers", params, {"Слой", "Грид", "СхемаСостояний"});
  Ptr<ILayer> layer = ItfEntry<ILayer>(params, "Слой", "слоя", this);
  Ptr<IStateWorkflow> scheme = ItfEntry<IStateWorkflow>(params, "СхемаСостояний", "схемы состояний", this);
  TCoolGrid* grid = GridOf(params->Get_Value("Грид"), this);
  if (!grid) throw EVariantTypeCast(this, "Perform", "параметр \"Грид\" не содержит грида");
  // Rebuilt from the scheme on each call, so codes from an earlier scheme do not linger.
  states_.clear();
  Ptr<IList> states = scheme->GetStates();
  for (int i = 0; states && i < states->Count(); ++i)
    if (Ptr<IState> s = states->Get(i).AsItf<IState>()) states_.emplace_back(s->Code(), s->GetName());

  // The handlers hold this controller: it lives as long as the column and
  // the field keep them.
  const Ptr<TAddDereferenceStateFldControllers> self(this);
  TColumn* column = nullptr;
  // An existing column for the field is reused with its caption, width and position; the settings
  // below apply only to a column created here.
  for (TColumn* c : grid->ActiveColumns())
    if (SameText(c->FieldName, "DocStateRef")) column = c;
  if (!column) {
    column = grid->AddColumn("DocStateRef", kStateColumnCaption, 110);
    column->Title.Caption = kStateColumnCaption;
    column->Title.Options |= 0x2C;
    column->ReadOnly = true;
    column->Options = (column->Options & ~0x1u) | 0x200u;
    column->Width = 110;
    column->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = clBtnFace; };
    grid->MoveColumn(column, 0);
  }
  // The field itself keeps the numeric code, and only the displayed text is replaced. The text is
  // cleared first so that a column without an active data set shows blank.
  column->OnGetText = [self](TColumn* c, std::string& text) {
    text.clear();
    TField* f = c->Field();
    if (f && f->DataSet() && f->DataSet()->Active()) text = self->NameOfCode(f->Value());
  };
  grid->ColumnsChanged();

  gridData_ = grid->DataSet();
  TStaticSet* data = gridData_;
  // Without a data set the column is still ready, and only the name field and its handler are left
  // out.
  if (!data) return;
  // The field is added to the store in place: every row keeps its update
  // status and the values read from the database, so pending edits stay.
  if (!data->FindField(kStateNameField)) {
    TField* f = AddFieldToDataSet<TStringField>(*data, kStateNameField, 64);
    f->SetDisplayLabel(kStateNameField);
  }
  TField* name = data->FindField(kStateNameField);
  TField* code = data->FindField("DocStateRef");
  if (name && code) {
    // The field's other handler (the layer's own) still runs first.
    TFieldChangeHook previous = code->OnChange;
    // Keeps the name in step with the code after later edits. The data set is read through self,
    // not captured, so that clearing gridData_ in DoFinalize switches the update off.
    code->OnChange = [self, previous](TField& field) {
      if (previous) previous(field);
      TStaticSet* ds = self->gridData_;
      if (!ds || !ds->Active()) return;
      if (TField* n = ds->FindField(kStateNameField)) WriteStoredQuietly(*n, Variant(self->NameOfCode(field.Value())));
    };
  }
  // The change handler is already attached at this point, so a data set that is not open yet skips
  // only the initial fill.
  if (!data->Active() || !name || !code) return;
  const TBookmark keep = data->GetBookmark();
  // Rows already loaded raise no change event, so their names are written here. Controls are
  // disabled to avoid redrawing on every move, and the failing path enables them again before
  // passing the error on.
  data->DisableControls();
  try {
    for (data->First(); !data->Eof(); data->Next()) WriteStoredQuietly(*name, Variant(NameOfCode(code->Value())));
  } catch (...) {
    data->First();
    data->EnableControls();
    throw;
  }
  data->First();
  (void)keep;
  data->EnableControls();
}

}  // namespace vt::states
