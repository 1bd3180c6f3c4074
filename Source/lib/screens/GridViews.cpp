/*
 * Lets controllers work with a grid through named properties and named events. Property names
 * resolve to a row of one table, and the row number selects the code that reads or writes the
 * grid; event names resolve through a second table whose kind decides which grid handler slot is
 * taken over. A handler wraps its arguments in a bag of values, runs the controllers and, for some
 * events, copies their answers back to the grid. Replaced handlers are remembered and put back in
 * reverse order when the view is finalized or destroyed. Notifications share one handler, and the
 * data goes through a data source that the view creates on first need.
 */
#include "lib/screens/GridViews.h"

#include <QHeaderView>

#include "lib/screens/TreeViews.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Objects travel as object values.
Variant refOfGridViews(TControl* p) { return ObjectValue(p); }
Variant refOfGridViews(TTrackedObject* p) { return ObjectValue(p); }

// ---- The property table -------------------------------------------------------
// Russian name, English name and the kind code of its property-list row
// (2 integer, 3 text, 4 boolean, 5 interface or any value, 6 object; 0: not
// listed).
struct TGridProp {
  // May be null, as for "Dataset"; gridPropIndex tests it before comparing, and EnumProps then
  // shows the English name.
  const char* ru;
  const char* en;
  int listKind;
};
// Must follow kGridProps row for row, because gridPropIndex returns a row number that is compared
// with these constants: "Слой" is row 13 and gpLayer is 13. A row added in one place alone shifts
// every later property.
enum TGridPropIndex : int {
  gpReadOnly, gpPlaneView, gpIndicatorSize, gpTitleSize, gpMarkerSize, gpRowHeight, gpButtonSize,
  gpRecordImages, gpSelectionCount, gpOptions, gpSelectedColumnName, gpColumns, gpKeyMissions, gpLayer,
  gpBuffer, gpDataset,
};
const TGridProp kGridProps[] = {
    {"ТолькоЧтение", "ReadOnly", 0},
    {"РазвернутыйВид", "PlaneView", 0},
    {"Размеры.ПанельИндикаторов", "Dimensions.IndicatorSize", 0},
    {"Размеры.ВысотаЗаголовков", "Dimensions.TitleSize", 2},
    {"Размеры.ПанельМаркеров", "Dimensions.MarkerSize", 0},
    {"Размеры.ВысотаСтрок", "Dimensions.RowHeight", 0},
    {"Размеры.РазмерКнопок", "Dimensions.ButtonSize", 0},
    {"КартинкиДляЗаписей", "RecordImages", 0},
    {"ЧислоВыделенныхЗаписей", "SelectionCount", 2},
    {"Опции", "Options", 0},
    {"ИмяВыделеннойКолонки", "SelectedColumnName", 3},
    {"Колонки", "Columns", 5},
    {"КнопкиУправления", "KeyMissions", 0},
    {"Слой", "Layer", 5},
    {"Буфер", "Buffer", 5},
    {nullptr, "Dataset", 6},
};
// The order of the view's own rows in the property list.
const TGridPropIndex kListedOrder[] = {gpDataset,   gpSelectionCount, gpSelectedColumnName, gpColumns,
                                       gpTitleSize, gpLayer,          gpBuffer};
// Keeps the grid's own numbers apart in MapPropName: "Layer", row 13, becomes 3013.
constexpr int kGridPropBase = 3000;

int gridPropIndex(const std::string& name) {
  int i = 0;
  for (const TGridProp& p : kGridProps) {
    if ((p.ru && SameText(name, p.ru)) || SameText(name, p.en)) return i;
    ++i;
  }
  return -1;
}

// One row of a property list: name, kind and the current value. Every row
// of the grid's views is made here.
void AddGridPropRow(IList* list, const std::string& name, int kindCode, const Variant& value) {
  // Codes without a case, 0 among them, stay pkVariant.
  PropKind kind = pkVariant;
  switch (kindCode) {
    case 2: kind = pkInteger; break;
    case 3: kind = pkString; break;
    case 4: kind = pkBoolean; break;
    case 5:
    case 6: kind = pkInterface; break;
    default: break;
  }
  list->Add(Variant(NewParams(
      {{accPropParams[0], name}, {accPropParams[1], int(kind)}, {accPropParams[2], false}, {"Value", value}})));
}

// ---- The event table ------------------------------------------------------------
enum TGridEventKind : int {
  // The kind selects the branch of CreateDelegateForEvent, and with it the grid slot, the delegate
  // class and the contents of the bag.
  geStd, geImageIndex, geSort, geNotify, geStateChange, geKeyMission, geDirect, gePlain, geDropDown, geCloseUp,
  geFilter, geDraw, geHint,
};
struct TGridEvent {
  const char* name;
  TGridEventKind kind;
  // Read for geStd rows alone; in the other rows the default is just a filler.
  TControlEventKind std = ceClick;
};
const TGridEvent kGridEvents[] = {
    {"ДвойнойКлик", geStd, ceDblClick},
    {"НажатиеКнопкиМыши", geStd, ceMouseDown},
    {"ОтпусканиеКнопкиМыши", geStd, ceMouseUp},
    {"ПеремещениеМыши", geStd, ceMouseMove},
    {"ПолучениеИндексаКартинки", geImageIndex},
    {"СортировкаПоКолонкам", geSort},
    {"ВыделениеЗаписей", geNotify},
    {"ВыборКолонки", geNotify},
    {"ОтменаВыбораКолонки", geNotify},
    {"ИзменениеСостоянияДанных", geStateChange},
    {"ДействиеГрида", geKeyMission},
    {"УточнитьИндексДляСортировки", geDirect},
    {"ИзменениеНастроекКолонок", gePlain},
    {"ПостроениеСпискаФильтрацииНаКолонке", geDropDown},
    {"ЗакрытиеСпискаФильтрацииНаКолонке", geCloseUp},
    {"УстановитьФильтрПоКолонкам", geFilter},
    {"ФильтроватьДанныеПоКолонкам", geNotify},
    {"ДоВставкиЗаписей", geNotify},
    {"ПослеВставкиЗаписей", geNotify},
    {"ОтрисовкаСтроки", geDraw},
    {"ПоказХинта", geHint},
};

// These three repeat names from kGridEvents and must stay spelled the same. A difference would
// raise no error: FireEvent or the lookup in notifyDelegates_ would simply ask for a name that no
// delegate was made under.
constexpr const char* kSortIndexEvent = "УточнитьИндексДляСортировки";
constexpr const char* kColumnsChangedEvent = "ИзменениеНастроекКолонок";
constexpr const char* kFilterDataEvent = "ФильтроватьДанныеПоКолонкам";

// The notification codes that run a delegate of their own.
const char* notifyEventOf(int code) {
  // gnColumnsFilter is left out on purpose of the mapping: GridNotify treats it apart, since its
  // bag also carries the filter text.
  switch (code) {
    case gnColumnDeselected: return "ОтменаВыбораКолонки";
    case gnColumnSelected: return "ВыборКолонки";
    case gnRecordsSelected: return "ВыделениеЗаписей";
    case gnPasteBegin: return "ДоВставкиЗаписей";
    case gnPasteEnd: return "ПослеВставкиЗаписей";
    default: return nullptr;
  }
}

Ptr<IList> stringsToList(const std::vector<std::string>& items) {
  auto list = Make<TArrayList>();
  for (const std::string& s : items) list->Add(Variant(s));
  return list;
}

// A value that is not an interface, or is no list, gives an empty vector rather than an error.
std::vector<std::string> listToStrings(const Variant& value) {
  std::vector<std::string> out;
  auto list = value.IsInterface() ? value.AsItf<IList>() : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->Get(i).AsString());
  return out;
}

// The "результат" (lower-case r) of a filter-list bag.
bool filterAnswer(IParamValues* bag) {
  // A missing, Null or empty answer counts as false, so a controller has to set a true value to
  // have its changes accepted.
  if (!bag->CheckValue("результат")) return false;
  const Variant v = bag->Get_Value("результат");
  return !v.IsNull() && !v.IsEmpty() && v.AsBool();
}

TGridSysKeyActions& sysKeys() {
  // A local static is built on first use, so setting the actions during start-up does not depend
  // on the order in which source files are initialized. One set of actions serves all grids.
  static TGridSysKeyActions actions;
  return actions;
}

}  // namespace

// ---------------------------------------------------------------------------
// The Ctrl keys of layer screens

void SetGridSysKeyActions(TGridSysKeyActions actions) { sysKeys() = std::move(actions); }
const TGridSysKeyActions& GridSysKeyActions() { return sysKeys(); }

// True means the key is used up, even when the action for it has not been set; the caller then
// stops its further handling. On a US keyboard the OEM codes are ; [ ] and the quote, so Ctrl+[
// steps a tab back (-1) and Ctrl+] a tab forward (1), while Ctrl+; goes a level back and
// Ctrl+quote a level on.
bool RunGridSysKey(TCoolGrid* grid, int key, unsigned shift) {
  // Pressing Ctrl itself also arrives as a key with the Ctrl state set, so it is turned away here.
  if (!(shift & ssCtrl) || key == VK_CONTROL) return false;
  const TGridSysKeyActions& a = sysKeys();
  try {
    switch (key) {
      case 'L':
        if (a.ToggleDetailOpen) a.ToggleDetailOpen(grid);
        return true;
      case 'P':
        // Ctrl+P without Alt is reported as unused and so still reaches the grid's former key
        // handler.
        if (!(shift & ssAlt)) return false;
        if (a.ShowProperties) a.ShowProperties(grid);
        return true;
      case VK_OEM_1:
        if (a.SwitchToLevel) a.SwitchToLevel(grid, -1);
        return true;
      case VK_OEM_4:
        if (a.NeedChangeTab) a.NeedChangeTab(grid, -1);
        return true;
      case VK_OEM_6:
        if (a.NeedChangeTab) a.NeedChangeTab(grid, 1);
        return true;
      case VK_OEM_7:
        if (a.SwitchToLevel) a.SwitchToLevel(grid, 1);
        return true;
      default: return false;
    }
  } catch (const std::exception&) {
    // An action that fails counts as an unused key; the error does not leave the key handler.
    return false;
  }
}

// ---------------------------------------------------------------------------
// Delegates

TGetImageIndexEventWrapper::TGetImageIndexEventWrapper(std::string eventName, TCoolGridView* view)
    : TControllerDelegate(std::move(eventName), 1), view_(view) {}

// Every listener gets a bag of its own, so the answers do not overwrite one another, and each
// answer becomes one row of "СписокИндексов", in listener order. A listener that sets nothing
// yields index -1 and an empty hint.
void TGetImageIndexEventWrapper::Perform(IParamValues* params) {
  if (Get_Disabled() || !params) return;
  auto list = params->Get_Value("СписокИндексов").AsItf<IList>();
  const Variant object = params->Get_Value("Объект");
  const bool quiet = LayerLogLevel() < 4;
  for (const Ptr<IController>& c : Listeners()) {
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Объект", object.IsClear() ? Variant::Null() : object);
    bag->SetAsInteger("Индекс", -1);
    bag->SetAsString("Хинт", "");
    if (quiet) bag->SetAsBoolean("$Платформа.DisableLog", true);
    c->Perform(bag.get());
    // Without a list the listeners still run, but their answers are dropped.
    if (list)
      list->Add(Variant(NewParams({{"Хинт", bag->Get_Value("Хинт")}, {"Индекс", bag->Get_Value("Индекс")}})));
  }
}

TStdGridEventWrapper::TStdGridEventWrapper(std::string eventName, TCoolGridView* view)
    : TControllerDelegate(std::move(eventName), 1), view_(view) {}

void TGridKeyMissionEventWrapper::Perform(IParamValues* params) {
  if (!params) return;
  // Written before the check for a disabled delegate, so the grid's handler finds a value in the
  // bag even when no listener runs.
  params->SetAsBoolean("Обработано", false);
  if (Get_Disabled()) return;
  for (const Ptr<IController>& c : Listeners()) {
    // Listeners work on copies, so a value one of them sets is not handed to the next. Their
    // answers are joined by "or": with false, true, false the result is true, because a later
    // false is not copied back.
    Ptr<IParamValues> copy = params->CloneBag();
    c->Perform(copy.get());
    if (copy->CheckValue("Обработано")) {
      const Variant v = copy->Get_Value("Обработано");
      if (!v.IsNull() && !v.IsEmpty() && v.AsBool()) params->SetAsBoolean("Обработано", true);
    }
  }
}

// ---------------------------------------------------------------------------
// Column adapters

int TGridColumnsAccessAdapter::MapPropName(const std::string& name) {
  return SameText(name, "Текущая") ? 1 : TBaseObject::MapPropName(name);
}

Variant TGridColumnsAccessAdapter::Get_PropValue(const std::string& name) {
  if (!SameText(name, "Текущая")) return TBaseObject::Get_PropValue(name);
  // Without a view or a selected column the property is Null. Otherwise a new adapter is made on
  // each read, so two reads give different objects for the same column.
  TColumn* c = view_ ? view_->Get_Obj()->SelectedColumn() : nullptr;
  if (!c) return Variant::Null();
  return Variant(static_cast<IInterface*>(static_cast<IObject*>(Make<TGridColumnAccessAdapter>(c).get())));
}

Ptr<IList> TGridColumnsAccessAdapter::EnumProps() {
  Ptr<IList> list = TBaseObject::EnumProps();
  if (TColumn* c = view_ ? view_->Get_Obj()->SelectedColumn() : nullptr)
    AddGridPropRow(list.get(), "Текущая", 5,
                   Variant(static_cast<IInterface*>(static_cast<IObject*>(Make<TGridColumnAccessAdapter>(c).get()))));
  return list;
}

int TGridColumnAccessAdapter::MapPropName(const std::string& name) {
  return SameText(name, "Зафиксирована") ? 1 : TBaseObject::MapPropName(name);
}

void TGridColumnAccessAdapter::SetColumnStyle() {
  // Bold in the title is the visible sign of a fixed column. Only that bit is changed; the other
  // font styles stay as they were.
  if (column_->Fixed) column_->Title.FontStyle |= fsBold;
  else column_->Title.FontStyle &= ~static_cast<unsigned>(fsBold);
  // The column may belong to no grid, in which case there is nothing to tell.
  if (column_->Grid()) column_->Grid()->ColumnsChanged();
}

Variant TGridColumnAccessAdapter::Get_PropValue(const std::string& name) {
  if (!SameText(name, "Зафиксирована")) return TBaseObject::Get_PropValue(name);
  // Reading has an effect too: it brings the title's bold in line with Fixed and tells the grid
  // that its columns changed. EnumProps reads Fixed directly and does neither.
  SetColumnStyle();
  return Variant(column_->Fixed);
}

void TGridColumnAccessAdapter::Set_PropValue(const std::string& name, const Variant& value) {
  if (!SameText(name, "Зафиксирована")) return;
  // The value is taken as text: "да" fixes the column, and a text such as "нет" or an empty one
  // releases it.
  column_->Fixed = SameText(value.AsString(), "да");
  SetColumnStyle();
}

Ptr<IList> TGridColumnAccessAdapter::EnumProps() {
  Ptr<IList> list = TBaseObject::EnumProps();
  AddGridPropRow(list.get(), "Зафиксирована", 4, Variant(column_->Fixed));
  return list;
}

// ---------------------------------------------------------------------------
// TCoolGridView

TCoolGridView::TCoolGridView(TControl* control, bool owning) : TControlCompositeView(control, owning) {
  if (auto* grid = dynamic_cast<TCoolGrid*>(control)) {
    // Kept separately from the restore list, because OnKeyDownEvent has to call it for keys it
    // does not use. The key slot is taken over at construction, while the other slots wait until
    // their event is first asked for.
    oldOnKeyDown_ = grid->OnKeyDown;
    // Given the slot's exact type, since replaceHandler deduces one type from both arguments and a
    // bare lambda would not compile. The handlers in CreateDelegateForEvent are declared as
    // std::function for the same reason.
    TKeyEvent mine = [this](TControl* sender, int& key, unsigned shift) { OnKeyDownEvent(sender, key, shift); };
    replaceHandler(grid->OnKeyDown, mine);
  }
}

// Covers a view destroyed without DoFinalize; after DoFinalize the restore list is already empty
// and nothing is put back twice.
TCoolGridView::~TCoolGridView() { releaseGrid(); }

void TCoolGridView::DoFinalize() {
  // Comes first: the handlers capture this view or its delegates and must be out of the grid
  // before those are dropped. It also asks for the control, so it has to run before the base class
  // finalizes.
  releaseGrid();
  notifyDelegates_.clear();
  columnsAdapter_ = nullptr;
  layer_ = nullptr;
  buffer_ = nullptr;
  TControlCompositeView::DoFinalize();
}

template <class F>
void TCoolGridView::replaceHandler(F& slot, F handler) {
  // The slot's address is stored with its old value, so the undo step is valid only as long as the
  // grid exists. The new handler takes the place of the old one and does not call it; keys are the
  // exception, through oldOnKeyDown_.
  F old = slot;
  F* at = &slot;
  restore_.push_back([at, old] { *at = old; });
  slot = std::move(handler);
}

void TCoolGridView::releaseGrid() {
  // Reverse order matters when one slot was replaced twice: the second step saved the first
  // replacement, and the first step saved the original. Undoing second, then first, ends with the
  // original; the other way round would leave a handler of this view in the grid.
  auto undo = std::move(restore_);
  restore_.clear();
  // A grid already gone takes its handlers with it.
  if (dynamic_cast<TCoolGrid*>(Get_Control()))
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
  // The state handler is set straight on the source, not through replaceHandler, so it has to be
  // cleared by hand.
  if (dataSource_) dataSource_->OnStateChange = nullptr;
}

TCoolGrid* TCoolGridView::Get_Obj() { return ViewControlAs<TCoolGrid>(this, "TCoolGridView"); }

TDataSource* TCoolGridView::Get_DataSource() {
  // Creating the source also attaches it to the grid. The view owns it and the grid receives a
  // plain pointer.
  if (!dataSource_) {
    dataSource_ = std::make_unique<TDataSource>();
    Get_Obj()->SetDataSource(dataSource_.get());
  }
  return dataSource_.get();
}

// ---- keys ---------------------------------------------------------------------

void TCoolGridView::OnKeyDownEvent(TControl* sender, int& key, unsigned shift) {
  if (!sender) return;
  bool handled = false;
  try {
    auto* grid = dynamic_cast<TCoolGrid*>(sender);
    // Caught a few lines below, so a sender that is no grid is treated as an unused key and passed
    // on.
    if (!grid) throw EBaseException("TCoolGridView", "OnKeyDownEvent", "Invalid class typecast");
    handled = RunGridSysKey(grid, key, shift);
  } catch (const std::exception&) {
    handled = false;
  }
  if (handled) {
    // Zero tells the caller that the key is used up. Ctrl+L ends here, while Ctrl+C, which
    // RunGridSysKey does not know, goes on to the former handler with its code intact.
    key = 0;
    return;
  }
  if (oldOnKeyDown_) oldOnKeyDown_(sender, key, shift);
}

// ---- properties -------------------------------------------------------------------

int TCoolGridView::MapPropName(const std::string& name) {
  const int i = gridPropIndex(name);
  return i >= 0 ? kGridPropBase + i : TControlCompositeView::MapPropName(name);
}

Variant TCoolGridView::Get_PropValue(const std::string& name) {
  const int i = gridPropIndex(name);
  if (i < 0) return TControlCompositeView::Get_PropValue(name);
  // The layer and the buffer are held by the view itself, so they are answered before Get_Obj and
  // need no grid.
  if (i == gpLayer) return layer_ ? Variant(layer_) : Variant::Null();
  if (i == gpBuffer) return buffer_ ? Variant(buffer_) : Variant::Null();
  TCoolGrid* grid = Get_Obj();
  QTableView* v = grid->View();
  switch (i) {
    case gpReadOnly: return Variant(grid->ReadOnly());
    case gpPlaneView: return Variant(grid->PlaneView());
    case gpIndicatorSize:
    // Indicator and marker size are both the width of the vertical header; setting either one
    // changes what the other reads.
    case gpMarkerSize: return Variant(v->verticalHeader()->width());
    case gpTitleSize: return Variant(grid->TitleHeight());
    case gpRowHeight: return Variant(v->verticalHeader()->defaultSectionSize());
    // Shares the header's default section size with the row height, for writing as well.
    case gpButtonSize: return Variant(v->verticalHeader()->defaultSectionSize());
    case gpRecordImages: return Variant(refOfGridViews(grid->RecordImages()));
    case gpSelectionCount: return Variant(grid->SelectionCount());
    case gpOptions: return Variant(static_cast<long long>(grid->Options()));
    case gpSelectedColumnName: {
      TColumn* c = grid->SelectedColumn();
      return Variant(c ? c->FieldName : std::string());
    }
    case gpColumns:
      // Made once and kept, so repeated reads return the same object until DoFinalize drops it.
      if (!columnsAdapter_) columnsAdapter_ = Make<TGridColumnsAccessAdapter>(this);
      return Variant(static_cast<IInterface*>(static_cast<IObject*>(columnsAdapter_.get())));
    // Reads as a yes or no: whether some handler sits in the grid's key mission slot.
    case gpKeyMissions: return Variant(grid->OnKeyMission != nullptr);
    case gpDataset: {
      // Once the view has a source of its own, that source decides the answer, even if it holds no
      // data set; before that the grid is asked.
      TStaticSet* ds = dataSource_ ? dataSource_->DataSet() : grid->DataSet();
      return ds ? Variant(static_cast<IInterface*>(static_cast<IObject*>(ds))) : Variant::Null();
    }
    default: return TControlCompositeView::Get_PropValue(name);
  }
}

void TCoolGridView::Set_PropValue(const std::string& name, const Variant& value) {
  const int i = gridPropIndex(name);
  if (i < 0) return TControlCompositeView::Set_PropValue(name, value);
  switch (i) {
    case gpLayer:
      // Null is what clears the layer; an empty value is refused here, whereas the buffer below
      // accepts both.
      if (value.IsNull()) layer_ = nullptr;
      else if (value.IsInterface()) layer_ = value.AsInterface();
      else throw EVariantTypeCast("TCoolGridView", "Set_PropValue", "Invalid variant type conversion");
      return;
    case gpBuffer:
      if (value.IsNull() || value.IsEmpty()) buffer_ = nullptr;
      else if (value.IsInterface()) buffer_ = Query<IDispatch>(value.AsInterface());
      else throw EVariantTypeCast("TCoolGridView", "Set_PropValue", "Invalid variant type conversion");
      return;
    case gpDataset: setDataset(value); return;
    default: break;
  }
  TCoolGrid* grid = Get_Obj();
  QTableView* v = grid->View();
  switch (i) {
    case gpReadOnly: grid->SetReadOnly(value.AsBool()); break;
    case gpPlaneView:
      if (value.AsBool()) grid->SetPlaneView();
      else grid->ResetPlaneView();
      break;
    case gpIndicatorSize:
    case gpMarkerSize: v->verticalHeader()->setFixedWidth(value.AsInt()); break;
    case gpTitleSize: grid->SetTitleHeight(value.AsInt()); break;
    case gpRowHeight:
    case gpButtonSize: v->verticalHeader()->setDefaultSectionSize(value.AsInt()); break;
    case gpRecordImages:
      // An image list travels as an object value; a number is refused.
      grid->SetRecordImages(ObjectOf<TImageList>(value));
      break;
    // Read through 64 bits because a set with the top bit, such as 2147483648, does not fit a
    // 32-bit int.
    case gpOptions: grid->SetOptions(static_cast<unsigned>(value.AsInt64())); break;
    // Reached by the selection count, the selected column's name, the columns and the key
    // missions, which can be read but not assigned.
    default: throw EBaseException("TCoolGridView", "Set_PropValue", "свойство " + name + " только для чтения");
  }
}

// Attaches a data set, or detaches the present one. Null, an empty value, an empty text, 0 and an
// empty reference all detach; a number such as 7 or a text that is not empty raises the type
// error, and an object that is not a TStaticSet raises an error of its own. The checks come before
// any change, so a refused value leaves the grid as it was.
void TCoolGridView::setDataset(const Variant& value) {
  TStaticSet* ds = nullptr;
  // Holds a reference for the length of the call, since ds is a plain pointer into the same
  // object.
  Ptr<IInterface> holder;
  if (value.IsInterface()) {
    holder = value.AsInterface();
    ds = dynamic_cast<TStaticSet*>(holder.get());
    if (holder && !ds) throw EBaseException("TCoolGridView", "Set_PropValue", "Dataset: объект не является набором данных");
  } else if (!value.IsNull() && !value.IsEmpty() && !(value.IsString() ? value.AsString().empty() : value.AsInt64() == 0)) {
    // References given as numbers are not followed.
    throw EVariantTypeCast("TCoolGridView", "Set_PropValue", "Dataset: ожидается набор данных");
  }
  TDataSource* source = Get_DataSource();
  TCoolGrid* grid = Get_Obj();
  // A set that is open and merely being browsed is moved to its first record before the grid sees
  // it, inside an update block. In another state, such as editing, it is attached below without
  // moving the current record.
  if (ds && ds->Active() && ds->State() == TDataSetState::dsBrowse) {
    ds->BeginUpdate();
    try {
      ds->First();
      source->SetDataSet(ds);
      grid->SetDataSource(source);
    } catch (...) {
      // EndUpdate must match BeginUpdate on the failing path too, or the set would stay in its
      // update block.
      ds->EndUpdate();
      throw;
    }
    ds->EndUpdate();
    return;
  }
  // Also the way to detach: ds is null here when the value was empty.
  source->SetDataSet(ds);
  grid->SetDataSource(source);
}

Ptr<IList> TCoolGridView::EnumProps() {
  Ptr<IList> list = TControlCompositeView::EnumProps();
  for (TGridPropIndex i : kListedOrder) {
    const TGridProp& p = kGridProps[i];
    const std::string name = p.ru ? p.ru : p.en;
    if (i == gpLayer) {
      // The row carries Null whether or not a layer is set; the layer itself is obtained by
      // reading the property.
      AddGridPropRow(list.get(), name, p.listKind, Variant::Null());
      continue;
    }
    // Unlike the layer, the buffer gets no row at all while it is unset.
    if (i == gpBuffer && !buffer_) continue;
    // Goes through the ordinary property read, which finds the name in either language, so the
    // list and a direct read agree.
    AddGridPropRow(list.get(), name, p.listKind, Get_PropValue(name));
  }
  return list;
}

// ---- events ---------------------------------------------------------------------------

std::vector<std::string> TCoolGridView::EventNames() {
  std::vector<std::string> names;
  for (const TGridEvent& e : kGridEvents) names.push_back(e.name);
  return names;
}

void TCoolGridView::installNotify() {
  // One handler serves all notification events, so asking for a second such event must not take
  // the slot again.
  if (notifyCreated_) return;
  notifyCreated_ = true;
  TCoolGrid* grid = Get_Obj();
  std::function<void(TCoolGrid*, int)> h = [this](TCoolGrid* g, int code) { GridNotify(g, code); };
  replaceHandler(grid->OnNotification, h);
}

// Passes one grid notification on to the delegates concerned. A single code can run two of them:
// gnColumnSelected first runs the "ВыборКолонки" delegate, if one was made, and then fires
// "ИзменениеНастроекКолонок". Here "Объект" is the view, while the handlers made in
// CreateDelegateForEvent put the grid control under that name.
void TCoolGridView::GridNotify(TCoolGrid* grid, int code) {
  Ptr<IInterface> self(static_cast<IView*>(this));
  if (notifyCreated_) {
    if (const char* name = notifyEventOf(code)) {
      // Delegates exist only for events that someone asked for, so a missing entry is the normal
      // case.
      auto it = notifyDelegates_.find(name);
      if (it != notifyDelegates_.end()) {
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(self)}});
        it->second->Perform(bag.get());
      }
    }
    if (code == gnColumnsFilter) {
      auto it = notifyDelegates_.find(kFilterDataEvent);
      if (it != notifyDelegates_.end()) {
        Ptr<IParamValues> bag =
            NewParams({{"Объект", Variant(self)}, {"Фильтр", Variant(grid ? grid->GetColumnsFilter() : std::string())}});
        it->second->Perform(bag.get());
      }
    }
  }
  if (code == gnColumnSelected || code == gnColumnMoved || code == gnColumnResized || code == gnColumnShown) {
    // "ВидИзменения" holds the grid's own code, which lets one controller tell selecting, moving,
    // resizing and showing apart.
    Ptr<IParamValues> bag = NewParams({{"Объект", Variant(self)}, {"ВидИзменения", Variant(code)}});
    FireEvent(kColumnsChangedEvent, bag.get());
  }
  // Code 18 (the current record or the rows shown changed): the delete
  // permission is asked again (the answer refreshes the navigator).
  if (code == gnRecordsChanged && grid && grid->OnModifyQuery) grid->ModifyQuery(1);
}

Ptr<IControllerDelegate> TCoolGridView::CreateDelegateForEvent(const std::string& eventName) {
  const TGridEvent* e = nullptr;
  for (const TGridEvent& x : kGridEvents)
    if (SameText(eventName, x.name)) e = &x;
  if (!e) return TControlCompositeView::CreateDelegateForEvent(eventName);
  // The table's spelling replaces the caller's, so that the keys of notifyDelegates_ match the
  // names GridNotify looks up.
  const std::string name = e->name;
  if (e->kind == geStd) return HookStdEvent(name, e->std);
  // Takes no grid slot: this event is fired from the sorting handler below.
  if (e->kind == geDirect) return Make<TDirectControllerDelegate>(name, 1);
  if (e->kind == gePlain) {
    // The change of the columns is told by the grid's notifications: they
    // must reach the view, or the event never fires.
    if (name == kColumnsChangedEvent) installNotify();
    return Make<TControllerDelegate>(name, 1);
  }
  if (e->kind == geNotify) {
    auto d = Make<TControllerDelegate>(name, 1);
    // GridNotify finds the delegate through this map; without the entry the notification would
    // arrive and run nobody.
    notifyDelegates_[name] = d;
    installNotify();
    return d;
  }
  TCoolGrid* grid = Get_Obj();
  switch (e->kind) {
    case geImageIndex: {
      auto d = Make<TGetImageIndexEventWrapper>(name, this);
      // The handler captures a Ptr to the delegate, so the delegate lives as long as the handler
      // stays in the slot. The branches below do the same.
      Ptr<IControllerDelegate> keep(d);
      std::function<void(TCoolGrid*, const TCoolGrid::TImageIndexGiveBack&)> h =
          [keep](TCoolGrid* sender, const TCoolGrid::TImageIndexGiveBack& giveBack) {
            // With no listeners giveBack is not called, so the grid receives no answer rather than
            // an empty one.
            if (keep->ListenerCount() == 0) return;
            auto list = Make<TArrayList>();
            Ptr<IParamValues> bag =
                NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))}, {"СписокИндексов", Variant(Ptr<IList>(list))}});
            keep->Perform(bag.get());
            std::vector<int> indexes;
            std::vector<std::string> hints;
            for (int i = 0; i < list->Count(); ++i) {
              auto row = list->Get(i).AsItf<IParamValues>();
              const Variant index = row->Get_Value("Индекс");
              // A listener that clears its index counts as -1, which keeps indexes and hints the
              // same length.
              indexes.push_back(index.IsNull() || index.IsEmpty() ? -1 : index.AsInt());
              hints.push_back(row->Get_Value("Хинт").AsString());
            }
            std::string hint;
            for (const std::string& s : hints) hint += s + ";";
            // Drops the last separator: "a" and "b" are first joined to "a;b;" and end as "a;b". A
            // single empty hint becomes ";" and then an empty text.
            if (!hint.empty()) hint.pop_back();
            giveBack(indexes, hint);
          };
      replaceHandler(grid->OnGetImageIndex, h);
      return d;
    }
    case geSort: {
      auto d = Make<TStdGridEventWrapper>(name, this);
      Ptr<IControllerDelegate> keep(d);
      std::function<void(TCoolGrid*, const std::string&)> h = [this, keep](TCoolGrid* sender, const std::string& index) {
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))}, {"Индекс", Variant(index)}});
        // The refining event comes before the sorting one and is given the same bag, so it has its
        // turn at "Индекс" before the sorting listeners run.
        FireEvent(kSortIndexEvent, bag.get());
        keep->Perform(bag.get());
      };
      replaceHandler(grid->OnSortByColumnsIndex, h);
      return d;
    }
    case geStateChange: {
      auto d = Make<TDelegateStdEventWrapper>(name, 1);
      Ptr<IControllerDelegate> keep(d);
      // Asking for the source creates it if needed, so hooking this event also attaches the view's
      // source to the grid.
      TDataSource* source = Get_DataSource();
      std::function<void(TDataSource*)> h = [this, keep, name](TDataSource*) {
        Ptr<IParamValues> bag = NewParams({{"Sender", Variant(refOfGridViews(Get_Control()))},
                                           {"View", Variant(Ptr<IInterface>(static_cast<IView*>(this)))},
                                           {"Event", Variant(name)}});
        keep->Perform(bag.get());
      };
      // A plain assignment, outside the restore list; releaseGrid clears it, which matters because
      // the handler captures this view.
      source->OnStateChange = h;
      return d;
    }
    case geKeyMission: {
      auto d = Make<TGridKeyMissionEventWrapper>(name, 1);
      Ptr<IControllerDelegate> keep(d);
      std::function<bool(TCoolGrid*, int)> h = [keep](TCoolGrid* sender, int action) {
        // Only the low byte of the action is handed on: 0x0102 arrives as 2.
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))}, {"Действие", Variant(action & 0xFF)}});
        keep->Perform(bag.get());
        // The delegate has written "Обработано" by now, starting from false, so the grid is told
        // "handled" only when a listener said so.
        const Variant v = bag->Get_Value("Обработано");
        return !v.IsNull() && !v.IsEmpty() && v.AsBool();
      };
      replaceHandler(grid->OnKeyMission, h);
      return d;
    }
    case geDropDown: {
      auto d = Make<TStdGridEventWrapper>(name, this);
      Ptr<IControllerDelegate> keep(d);
      std::function<bool(TCoolGrid*, TColumn*, std::vector<std::string>&)> h =
          [keep](TCoolGrid* sender, TColumn* column, std::vector<std::string>& items) {
            Ptr<IList> list = stringsToList(items);
            Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))},
                                               {"Колонка", Variant(refOfGridViews(column))},
                                               {"Поле", Variant(column ? column->FieldName : std::string())},
                                               {"Список", Variant(list)}});
            keep->Perform(bag.get());
            // The strings are read back from the list made above, so a controller has to edit that
            // list in place; another list put under "Список" is not noticed. The copy happens
            // whatever the answer, and the returned flag is separate from it.
            items = listToStrings(Variant(list));
            return filterAnswer(bag.get());
          };
      replaceHandler(grid->OnDropDownFilter, h);
      return d;
    }
    case geCloseUp: {
      auto d = Make<TStdGridEventWrapper>(name, this);
      Ptr<IControllerDelegate> keep(d);
      std::function<bool(TCoolGrid*, TColumn*, std::vector<std::string>&, int)> h =
          [keep](TCoolGrid* sender, TColumn* column, std::vector<std::string>& items, int index) {
            Ptr<IList> list = stringsToList(items);
            Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))},
                                               {"Колонка", Variant(refOfGridViews(column))},
                                               {"Поле", Variant(column ? column->FieldName : std::string())},
                                               {"Список", Variant(list)},
                                               {"Индекс", Variant(index)}});
            // Works like the drop-down event, with the chosen index added. "Индекс" is passed in
            // only; a change to it is not read back.
            keep->Perform(bag.get());
            items = listToStrings(Variant(list));
            return filterAnswer(bag.get());
          };
      replaceHandler(grid->OnCloseUpFilter, h);
      return d;
    }
    case geFilter: {
      auto d = Make<TStdGridEventWrapper>(name, this);
      Ptr<IControllerDelegate> keep(d);
      std::function<void(TCoolGrid*, const std::string&)> h = [keep](TCoolGrid* sender, const std::string& filter) {
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))}, {"Фильтр", Variant(filter)}});
        keep->Perform(bag.get());
      };
      replaceHandler(grid->OnFilterByColumns, h);
      return d;
    }
    case geDraw: {
      auto d = Make<TGridEventWrapper>(name, 1);
      Ptr<IControllerDelegate> keep(d);
      std::function<void(TCoolGrid*, TRecordDrawInfo&)> h = [keep](TCoolGrid* sender, TRecordDrawInfo& info) {
        Ptr<IParamValues> bag = NewParams({{"Объект", Variant(refOfGridViews(static_cast<TControl*>(sender)))},
                                           {"Состояние", Variant(info.State)},
                                           {"Шрифт", Variant(static_cast<long long>(info.FontStyle))},
                                           {"Цвет", Variant(info.Color)},
                                           {"ЦветПанели", Variant(info.PanelColor)}});
        keep->Perform(bag.get());
        // All four values are copied back, changed or not, so a controller alters the drawing of
        // the row by writing to the bag. The object and its name are not read again.
        info.State = bag->Get_Value("Состояние").AsInt();
        info.FontStyle = static_cast<unsigned>(bag->Get_Value("Шрифт").AsInt64());
        info.Color = bag->Get_Value("Цвет").AsInt();
        info.PanelColor = bag->Get_Value("ЦветПанели").AsInt();
      };
      replaceHandler(grid->OnDrawRecord, h);
      return d;
    }
    case geHint: {
      auto d = Make<TDelegateStdEventWrapper>(name, 1);
      Ptr<IControllerDelegate> keep(d);
      std::function<void(TCoolGrid*, int, int, std::string&)> h = [this, keep, name](TCoolGrid* sender, int x, int y,
                                                                                     std::string& hint) {
        Ptr<IParamValues> bag = NewParams({{"Sender", Variant(refOfGridViews(static_cast<TControl*>(sender)))},
                                           {"View", Variant(Ptr<IInterface>(static_cast<IView*>(this)))},
                                           {"Event", Variant(name)},
                                           {"X", Variant(x)},
                                           {"Y", Variant(y)},
                                           {"Hint", Variant(hint)}});
        keep->Perform(bag.get());
        // The controllers' text replaces the hint the grid offered; if none of them touches
        // "Hint", the original text comes back.
        hint = bag->Get_Value("Hint").AsString();
      };
      replaceHandler(grid->OnHintShow, h);
      return d;
    }
    default: return TControlCompositeView::CreateDelegateForEvent(eventName);
  }
}

}  // namespace vt
