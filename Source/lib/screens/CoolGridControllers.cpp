/*
 * Keeps a further grid in step with a main grid, and stores, sets and clears the filters on grid
 * columns. The layout travels as comma text: GridLayoutText writes it from the main grid,
 * PrepareStateForFurtherGrid alters it, and ApplyGridLayoutText puts it on the further grid, after
 * which the columns are put in the main grid's order. Filters live on the column titles and take
 * effect once they are joined and handed to the dataset. A separate controller colours records by
 * ID and keeps its list between calls, because the grid's draw handler reads it later. The
 * controllers become available by name when the module's init routine runs.
 */
#include "lib/screens/CoolGridControllers.h"

#include <charconv>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The grid of a grid view entry.
TCoolGrid* GridOf(IParamValues* params, const char* entry) {
  Ptr<IViewControl> vc = ItfCast<IViewControl>(params->Get_Value(entry), "IViewControl");
  auto* grid = dynamic_cast<TCoolGrid*>(vc->Get_Control());
  // Throws instead of returning null, so the controllers below use the grid without a test.
  if (!grid) throw EBaseException("TCoolGrid", entry, "Invalid class typecast");
  return grid;
}

std::string NameOfCoolGridControllers(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// found separates a missing line from one with an empty value, as both return empty text. Only the
// first "=" splits the line, so "Columns=a=b" yields "a=b".
std::string ValueOf(const std::vector<std::string>& lines, const std::string& name, bool& found) {
  for (const std::string& l : lines)
    if (SameText(NameOfCoolGridControllers(l), name)) {
      found = true;
      return l.substr(l.find('=') + 1);
    }
  found = false;
  return {};
}

// Overwrites the first line of that name or appends a new one, so it works on a text that lacks
// the setting.
void SetValue(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  for (std::string& l : lines)
    if (SameText(NameOfCoolGridControllers(l), name)) {
      l = name + "=" + value;
      return;
    }
  lines.push_back(name + "=" + value);
}

// The whole text must be one number: "-5" passes, while an empty text, "12a", " 12", "+12" or a
// value too big for long long throws.
long long ToInteger(const std::string& text) {
  long long v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (text.empty() || ec != std::errc() || p != e)
    throw EBaseException("", "StrToInt", "'" + text + "' is not a valid integer value");
  return v;
}

// Orders the further grid's columns as the main grid's active columns.
void OrderLikeMain(TCoolGrid& main, TCoolGrid& further) {
  const std::vector<TColumn*> order = main.ActiveColumns();
  for (int i = 0; i < static_cast<int>(order.size()); ++i)
    if (TColumn* c = further.ColumnByFieldName(order[static_cast<std::size_t>(i)]->FieldName)) further.MoveColumn(c, i);
}

// Applies the grid's column filters to its dataset and tells the grid's
// filter handler.
void ApplyColumnsFilter(TCoolGrid& grid) {
  TStaticSet* ds = grid.DataSet();
  // Without a dataset the filter handler is not called either.
  if (!ds) return;
  const std::string filter = grid.GetColumnsFilter();
  ds->SetFilter(filter);
  // An empty filter switches filtering off instead of leaving it on with a blank condition.
  ds->SetFiltered(!filter.empty());
  if (grid.OnFilterByColumns) grid.OnFilterByColumns(&grid, ds->Filter());
}

}  // namespace

std::string GridLayoutText(TCoolGrid* grid) {
  if (!grid) return {};
  // StringsToCommaText quotes items where needed, so the separators inside the Columns state do
  // not split it when the text is read back.
  return StringsToCommaText({"TitleSize=" + std::to_string(grid->TitleHeight()),
                             "Options=" + std::to_string(grid->Options()), "Columns=" + grid->SaveState()});
}

// A setting missing from the text leaves the grid's own value alone. Lines are applied one after
// another, so a bad number in Options throws after TitleSize has already been set.
void ApplyGridLayoutText(TCoolGrid* grid, const std::string& text) {
  if (!grid) return;
  const std::vector<std::string> lines = CommaTextToStrings(text);
  bool found = false;
  std::string v = ValueOf(lines, "TitleSize", found);
  if (found) grid->SetTitleHeight(static_cast<int>(ToInteger(v)));
  v = ValueOf(lines, "Options", found);
  if (found) grid->SetOptions(static_cast<unsigned>(ToInteger(v)));
  v = ValueOf(lines, "Columns", found);
  if (found) grid->LoadState(v);
}

// Returns a changed copy of a layout text for the further grid. The text must hold a numeric
// Options line: without one, ToInteger gets an empty text and throws.
std::string PrepareStateForFurtherGrid(const std::string& state) {
  std::vector<std::string> lines = CommaTextToStrings(state);
  SetValue(lines, "TitleSize", "5");
  bool found = false;
  long long options = ToInteger(ValueOf(lines, "Options", found));
  // Two option bits are cleared and the others kept: 8388611 loses 8388608 and then 1, which
  // leaves 2.
  options &= ~static_cast<long long>(8388608);
  options &= ~static_cast<long long>(1);
  SetValue(lines, "Options", std::to_string(options));
  return StringsToCommaText(lines);
}

void TPrepareFurtherGrid::Perform(IParamValues* params) {
  CheckRequiredParams("TPrepareFurtherGrid", params, {"ГлавныйГрид", "ДобавочныйГрид"});
  TCoolGrid* main = GridOf(params, "ГлавныйГрид");
  TCoolGrid* further = GridOf(params, "ДобавочныйГрид");
  further->BeginLayout();
  try {
    // The columns are rebuilt from scratch, so whatever was set on the further grid's old columns
    // is lost. Only the main grid's active columns are copied.
    further->ClearColumns();
    for (TColumn* src : main->ActiveColumns()) {
      TColumn* c = further->AddColumn(src->FieldName, src->Title.Caption, src->Width);
      c->Title = src->Title;
      c->Options = src->Options;
      c->ButtonStyle = src->ButtonStyle;
      c->PickList = src->PickList;
      c->DefaultText = src->DefaultText;
      c->DefaultCheckState = src->DefaultCheckState;
      c->ReadOnly = src->ReadOnly;
      c->Fixed = src->Fixed;
      c->Tag = src->Tag;
      c->Summary = src->Summary;
      // The main grid's text handler is not carried over to the copy.
      c->OnGetText = nullptr;
      // The cells of a further grid are drawn in the button-face colour.
      c->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = clBtnFace; };
    }
  } catch (...) {
    further->EndLayout();
    throw;
  }
  further->EndLayout();
  // Applied once the columns exist, so the Columns state finds them. Ordering comes last and has
  // the final say over the column places.
  ApplyGridLayoutText(further, PrepareStateForFurtherGrid(GridLayoutText(main)));
  OrderLikeMain(*main, *further);
}

// Lighter than TPrepareFurtherGrid: columns are neither added nor copied here, just the layout
// text, the column options and the order. A column the main grid does not have keeps its options.
void TSynchronizeFurtherGrid::Perform(IParamValues* params) {
  CheckRequiredParams("TSynchronizeFurtherGrid", params, {"ГлавныйГрид", "ДобавочныйГрид"});
  TCoolGrid* main = GridOf(params, "ГлавныйГрид");
  TCoolGrid* further = GridOf(params, "ДобавочныйГрид");
  further->BeginLayout();
  try {
    ApplyGridLayoutText(further, PrepareStateForFurtherGrid(GridLayoutText(main)));
    for (TColumn* c : further->ActiveColumns())
      if (TColumn* m = main->ColumnByFieldName(c->FieldName)) c->Options = m->Options;
    OrderLikeMain(*main, *further);
  } catch (...) {
    further->EndLayout();
    throw;
  }
  further->EndLayout();
}

void TGridStoreFilterState::Perform(IParamValues* params) {
  CheckRequiredParams("TGridStoreFilterState", params, {"Грид"});
  TCoolGrid* grid = GridOf(params, "Грид");
  auto filters = Make<TInterfaceMap>();
  // Only active columns that are marked as filtered and hold a non-blank filter are stored. The
  // filter is kept untrimmed under the field name, and without such columns the result is an empty
  // map, not a cleared value.
  for (TColumn* c : grid->ActiveColumns())
    if ((c->Title.Options & ctoFiltered) && !Trim(c->Title.Filter).empty())
      filters->Put(c->FieldName, PackValue(Variant(c->Title.Filter)));
  params->Set_Value("Фильтры", Variant(static_cast<IInterface*>(static_cast<IObject*>(filters.get()))));
}

void TGridLoadFilterState::Perform(IParamValues* params) {
  CheckRequiredParams("TGridLoadFilterState", params, {"Грид", ""});
  TCoolGrid* grid = GridOf(params, "Грид");
  // Without stored filters the step is skipped, and the filters already on the columns are applied
  // to the dataset again.
  if (params->CheckValue("Фильтры") && !params->Get_Value("Фильтры").IsClear()) {
    Ptr<IInterface> itf = params->Get_Value("Фильтры").AsInterface();
    auto* filters = dynamic_cast<TInterfaceMap*>(itf.get());
    // Checked before any column is touched, so a wrong object leaves the filters unchanged.
    if (!filters) throw EVariantTypeCast("TGridLoadFilterState", "Perform", "Фильтры: ожидается набор фильтров");
    // Names without a column in this grid are passed over, and columns not named in the map keep
    // their present filter.
    for (int i = 0; i < filters->Count(); ++i)
      if (TColumn* c = grid->ColumnByFieldName(filters->NameAt(i))) {
        c->Title.Options |= ctoFiltered;
        Ptr<IObject> value = Query<IObject>(filters->ItemAt(i));
        c->Title.Filter = value ? value->ToString() : std::string();
      }
  }
  ApplyColumnsFilter(*grid);
}

void TSetFilterOnGridColumn::Perform(IParamValues* params) {
  CheckRequiredParams("TSetFilterOnGridColumn", params, {"Грид", "ИмяПоля", "Фильтр"});
  TCoolGrid* grid = GridOf(params, "Грид");
  TColumn* c = grid->ColumnByFieldName(params->Get_Value("ИмяПоля").AsString());
  // An unknown field ends the call without touching the dataset's filter.
  if (!c) return;
  // A cleared value empties this column's filter; the filters of the other columns still count
  // when the joined one is built.
  c->Title.Filter = params->Get_Value("Фильтр").IsClear() ? std::string() : params->Get_Value("Фильтр").AsString();
  ApplyColumnsFilter(*grid);
}

void TResetFilterOnGridColumn::Perform(IParamValues* params) {
  CheckRequiredParams("TResetFilterOnGridColumn", params, {"Грид", "Кнопка"});
  TCoolGrid* grid = GridOf(params, "Грид");
  Ptr<IViewControl> vc = ItfCast<IViewControl>(params->Get_Value("Кнопка"), "IViewControl");
  auto* button = dynamic_cast<TGridToolButton*>(vc->Get_Control());
  // The button is checked before the filters are cleared, so a wrong control leaves the grid as it
  // was.
  if (!button) throw EBaseException("TResetFilterOnGridColumn", "Кнопка", "Invalid class typecast");
  for (TColumn* c : grid->ActiveColumns()) c->Title.Filter.clear();
  grid->UpdateColumnFilter();
  // Hidden because no active column has a filter left to reset.
  button->SetVisible(false);
}

void TPaintRecordByIDController::Perform(IParamValues* params) {
  CheckRequiredParams("TPaintRecordByIDController", params, {"Грид", "СписокID", "Цвет"});
  if (params->Get_Value("Грид").IsClear()) return;
  const Variant list = params->Get_Value("СписокID");
  // The new list replaces the old one instead of adding to it; a cleared list leaves no record
  // coloured.
  ids_.clear();
  for (const std::string& id : CommaTextToStrings(list.IsClear() ? std::string() : list.AsString())) ids_.insert(id);
  color_ = StringToColor(params->Get_Value("Цвет").AsString());
  Ptr<IView> view = ItfCast<IView>(params->Get_Value("Грид"), "IView");
  TCoolGrid* grid = GridOf(params, "Грид");
  // The handler holds a counted reference, which keeps the controller alive for as long as the
  // grid keeps the handler. It reads ids_ and color_ while drawing, so a later call on this
  // instance also changes what grids set up earlier show.
  Ptr<TPaintRecordByIDController> self(this);
  grid->OnDrawRecord = [self](TCoolGrid* sender, TRecordDrawInfo& info) { self->DrawCellInfo(sender, info); };
}

void TPaintRecordByIDController::DrawCellInfo(TCoolGrid* sender, TRecordDrawInfo& info) {
  TStaticSet* ds = sender ? sender->DataSet() : nullptr;
  TField* id = ds ? ds->FindField("ID") : nullptr;
  // Records without an ID field or with a null ID keep their normal font colour.
  if (!id || id->IsNull()) return;
  // IDs are compared as text: the list "5,17" matches the field values 5 and 17, but an item
  // written "05" matches nothing.
  if (ids_.count(std::to_string(id->AsInteger()))) info.FontColor = color_;
}

// Each name gets one instance, shared by everyone who asks for it, so a controller with fields
// keeps them from call to call.
void InitModule_uCoolGridControllers() {
  RegisterController("Платформа.Представления.Грид.СинхронизацияГридов.ПодготовитьДобавочныйГрид", Make<TPrepareFurtherGrid>());
  RegisterController("Платформа.Представления.Грид.СинхронизацияГридов.СинхронизироватьГрид", Make<TSynchronizeFurtherGrid>());
  RegisterController("Платформа.Представления.Грид.СохранитьФильтрНаКолонках", Make<TGridStoreFilterState>());
  RegisterController("Платформа.Представления.Грид.УстановитьФильтрНаКолонках", Make<TGridLoadFilterState>());
  RegisterController("Платформа.Представления.Грид.ПодсветитьЗаписиПоID", Make<TPaintRecordByIDController>());
  RegisterController("Платформа.Представления.Грид.УстановитьФильтрНаКолонку", Make<TSetFilterOnGridColumn>());
  RegisterController("Платформа.Представления.Грид.СброситьФильтр", Make<TResetFilterOnGridColumn>());
}

namespace {
// Initialising this constant hands the routine to the module registry. The comma expression exists
// to run that call and still yield a bool; the controllers themselves are made only when the
// routine is run.
const bool kRoutineSetCoolGridControllers = (SetModuleInitRoutine("uCoolGridControllers", &InitModule_uCoolGridControllers), true);
}

}  // namespace vt
