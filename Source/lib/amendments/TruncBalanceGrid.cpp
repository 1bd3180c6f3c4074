/*
 * Serves the grid screen of the amendment balancing table: it shows and hides parts of the form,
 * passes edits on to the data, colours cells, fills the note column and marks parent nodes of the
 * grouping. The controllers take their objects from named entries of the parameters, check that
 * the required ones are there and then convert them to the type they need. The function at the end
 * makes most of them by class name. The free functions work directly on datasets; those that walk
 * rows keep a bookmark and return to it.
 */
#include "lib/amendments/TruncBalanceGrid.h"

#include "lib/amendments/TruncTableData.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/handbooks/GroupingManager.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/SplitPanel.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {
namespace truncbalance {

namespace {

// The control of a control view given as an entry (nil when the entry is
// no control view).
TControl* controlOf(IParamValues* params, const char* entry, const char* place) {
  // An entry that yields no control view raises an error naming the place and the entry. The
  // control of a valid view may still be nil, so callers test the result.
  const Variant v = params->Get_Value(entry);
  auto view = Query<IViewControl>(v.IsInterface() ? v.AsInterface() : nullptr);
  if (!view)
    throw EIntfCastError(place, "Perform", std::string("параметр \"") + entry + "\" не является представлением");
  return view->Get_Control();
}

TToolButton* buttonOf(IParamValues* params, const char* place) {
  // A nil control and a control of another kind both fail the cast and raise the same error, so
  // callers use the result without a test.
  auto* button = dynamic_cast<TToolButton*>(controlOf(params, "Кнопка", place));
  if (!button)
    throw EIntfCastError(place, "Perform", "параметр \"Кнопка\" не является кнопкой панели инструментов");
  return button;
}

// The nearest split pane around a control.
TSplitPane* paneAround(TControl* control) {
  // The search starts at the parent, so a control that is itself a pane is not its own answer.
  for (TControl* c = control ? control->Parent() : nullptr; c; c = c->Parent())
    if (auto* pane = dynamic_cast<TSplitPane*>(c)) return pane;
  return nullptr;
}

// Clicks the pane's split button (pressed and released where it stands)
// when it points the given way; the side moves at once.
void clickWhenPointing(TSplitPane* pane, TSplitButtonType vector) {
  // The button's direction tells which way the pane can still move. When it points the other way
  // nothing is clicked, so a pane already in the wanted position is not toggled back.
  TSplitPanel* bar = pane ? pane->SplitPanel() : nullptr;
  TSplitButton* b = bar ? bar->SplitButton() : nullptr;
  if (!b || b->Vector() != vector) return;
  bar->MouseDown(mbLeft, 0, b->Left(), b->Top());
  bar->MouseUp(mbLeft, 0, b->Left(), b->Top());
  if (bar->AnimationRunning()) bar->FinishAnimation();
}

Ptr<ILayer> layerEntry(IParamValues* params, const char* entry) {
  return ItfCast<ILayer>(params->Get_Value(entry), "ILayer");
}

}  // namespace

void TShowOpersListController::Perform(IParamValues* params) {
  constexpr const char* kClass = "TShowOpersListController";
  CheckRequiredParams(kClass, params, {"Кнопка", "СписокОпераций", "ДанныеОпераций"});
  // The button's state is the only input: down shows both parts, up hides them. The data panel's
  // pane is clicked when its button points to the top or bottom respectively, the list's pane when
  // it points left or right.
  const bool down = buttonOf(params, kClass)->Down();
  TControl* form = controlOf(params, "СписокОпераций", kClass);
  TControl* data = controlOf(params, "ДанныеОпераций", kClass);
  if (form) form->SetVisible(down);
  TControl* panel = data ? data->Parent() : nullptr;
  if (panel) panel->SetVisible(down);
  if (TSplitPane* pane = paneAround(panel)) clickWhenPointing(pane, down ? sbtTop : sbtBottom);
  if (TSplitPane* pane = paneAround(form)) clickWhenPointing(pane, down ? sbtLeft : sbtRight);
}

void TShowHiddenBalanceTableController::Perform(IParamValues* params) {
  constexpr const char* kClass = "TShowHiddenBalanceTableController";
  CheckRequiredParams(kClass, params, {"Кнопка", "Представление"});
  const bool down = buttonOf(params, kClass)->Down();
  if (TControl* control = controlOf(params, "Представление", kClass)) control->SetVisible(down);
}

void TConnectGroupHandlersForTruncTable::Perform(IParamValues* params) {
  constexpr const char* kClass = "TConnectGroupHandlersForTruncTable";
  CheckRequiredParams(kClass, params, {"Таблица", "МенеджерГруппировки", "МенеджерТаблицы"});
  Ptr<ILayer> basis = layerEntry(params, "Таблица");
  auto grouping = ItfCast<IGroupingManager>(params->Get_Value("МенеджерГруппировки"), "IGroupingManager");
  auto manager = ItfCast<ITruncBalanceManItf>(params->Get_Value("МенеджерТаблицы"), "ITruncBalanceManItf");
  // For an item "A=B" the handler is set on "AUpd" and works with "AEndBefore". The name left of
  // "=" counts, and blank items are skipped.
  for (const std::string& item : Split(manager->Get_SumMapping(), ',')) {
    const std::string name = Trim(GetStrName(item));
    if (name.empty()) continue;
    grouping->Set_ChangeFictiveValueHandler(name + "Upd", Make<TBalanceSumInTruncTable>(basis, name + "EndBefore"));
  }
}

void TDoPostForBasis::Perform(IParamValues* params) {
  CheckRequiredParams("TDoPostForBasis", params, {"Базис"});
  Ptr<ILayer> basis = layerEntry(params, "Базис");
  // Posting makes sense only while a row is being edited or inserted; in other states, or without
  // data, the call does nothing.
  TStaticSet* data = basis->GetData();
  if (!data) return;
  // Setting a key counts as editing here.
  if (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert) data->Post();
}

void TSetLinkActiveFldSumsController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetLinkActiveFldSumsController", params, {"Базис", "ПоляСумм"});
  layerEntry(params, "Базис");
}

void TPrepareBasisGridController::StdCheckDrawInfo(TColumn* column, TCellDrawInfo& info) {
  if (!column) return;
  // Both conditions must hold: a column with the editable option that is also read-only gets the
  // grey background too.
  const bool editable = (column->Options & coEditable) != 0 && !column->ReadOnly;
  if (!editable) info.Color = clBtnFace;
  TField* field = column->Field();
  std::string text = field ? field->DisplayText() : std::string();
  // The column's own text handler runs before the test, so the colour follows what the user sees,
  // not the stored value. A minus sign at any position turns the text red, as in "-5".
  if (column->OnGetText) column->OnGetText(column, text);
  if (text.find('-') != std::string::npos) info.TextColor = clRed;
}

// Rebuilds the notes of the current basis from the detail rows of the operations of type 4. The
// two mapping lookups and the row test below use the same number, so they must change together.
void ApplyNote(ITruncBalanceManItf& manager) {
  Ptr<ILayer> opers = manager.Get_OpersList();
  Ptr<ILayer> basis = manager.Get_BasisCurrent();
  if (!opers || !basis || !basis->GetData()) return;
  std::string keys, values;
  try {
    Ptr<ILayer> descriptions = manager.Get_OpersDescription();
    // The description's alias comes first; the layer's own alias serves when it has no
    // description.
    const std::string alias = basis->GetDescription() ? basis->GetDescription()->GetAlias() : basis->GetAlias();
    keys = TTruncBalanceMan::GetFieldMapping(descriptions.get(), alias, "Маппинг.Ключи", 4);
    values = TTruncBalanceMan::GetFieldMapping(descriptions.get(), alias, "Маппинг.Параметры", 4);
  } catch (const std::exception&) {
    // A failed lookup counts as no mapping. Both are cleared because the keys may already have
    // been read when the second lookup fails; the function then leaves the existing notes alone.
    keys.clear();
    values.clear();
  }
  if (keys.empty() && values.empty()) return;
  TStaticSet& target = *basis->GetData();
  // Old notes are emptied before the operations are read, so they go even when no operation of
  // type 4 is left.
  target.GroupData(nullptr, "Примечание=\"\"");
  // Keys "A=A1,B=B1" and parameters "C=D,E=F" give "insert=false;default=false;keys=A,B;C=D;E=F".
  // The commas between parameters become semicolons, since that is what parts the items of this
  // list, while the key names stay joined by commas.
  std::vector<std::string> names;
  for (const std::string& item : Split(keys, ',')) {
    const std::string name = Trim(GetStrName(item));
    if (!name.empty()) names.push_back(name);
  }
  // The parameters go in as items of the grouping's own list.
  const std::string mapping =
      "insert=false;default=false;keys=" + Join(names, ",") + ";" + ReplaceAll(values, ",", ";");
  TStaticSet* data = opers->GetData();
  if (!data || !data->Active()) return;
  data->DisableControls();
  // Turns the controls on again on every way out, an error in the grouping included.
  struct TEnableAgain {
    TStaticSet* data;
    ~TEnableAgain() { data->EnableControls(); }
  } enableAgain{data};
  const TBookmark here = data->GetBookmark();
  for (data->First(); !data->Eof(); data->Next()) {
    TField* type = data->FindField("ТипОперации");
    // The null test comes first, so an empty type is skipped and not read as a number.
    if (!type || type->IsNull() || type->AsInteger() != 4) continue;
    Ptr<ILayer> detail = opers->GetDetail("ОписаниеОперации");
    if (detail && detail->GetData()) target.GroupData(detail->GetData(), mapping);
  }
  // The row is restored before the controls are enabled again, so they do not show the walk.
  data->GotoBookmark(here);
}

// Marks the ancestors of the current row, which relies on parents standing above their children.
// With levels 0, 1, 2, 2 and the cursor on row 4, row 3 is passed over, then row 2 and row 1 are
// marked. A row of level 0 has no ancestors, so nothing changes.
void ExpandParents(TStaticSet& data) {
  TField* node = data.FindField(kAutoGroupDataField);
  if (!node || !node->Sector() || !data.Active() || data.IsEmpty()) return;
  TSector& nodes = *node->Sector();
  const TBookmark start = data.GetBookmark();
  auto levelAt = [&] { return GetGroupNodeInfo(nodes.GetBufInt64(data.CurrentBuffer()), gniLevel); };
  const std::int64_t level = levelAt();
  int row = data.RecNo();
  // The row counter is kept between levels, so the search only ever moves up and each level
  // continues from the parent just found.
  for (std::int64_t wanted = level - 1; wanted >= 0; --wanted) {
    // Back to the nearest row of that level, stopping at the first row.
    while (row > 1) {
      data.SetRecNo(--row);
      if (levelAt() == wanted) break;
    }
    // The first row was reached without finding this level, so the search for higher ancestors
    // ends too.
    if (levelAt() != wanted) break;
    const TRecordBuffer buf = data.CurrentBuffer();
    // Level and node state share one packed value, so the old value is read and only then changed.
    // It is written straight into the row's buffer, without an edit and post of the dataset.
    nodes.SetBufInteger(buf, SetGroupNodeInfo(nodes.GetBufInt64(buf), gniNodeState, 2));
  }
  data.GotoBookmark(start);
}

// An empty value and a string of blanks both count as 0; other values go through the variant's own
// conversion.
double VarToFloat(const Variant& value) {
  if (value.IsClear()) return 0;
  if (value.IsString() && Trim(value.AsString()).empty()) return 0;
  return value.AsDouble();
}

}  // namespace truncbalance

// Names are compared exactly, letter case included, and an unknown name gives nil. The controller
// that colours the cells is not made here.
Ptr<IController> MakeTruncBalanceGridController(const std::string& className) {
  using namespace truncbalance;
  if (className == "TShowOpersListController") return Make<TShowOpersListController>();
  if (className == "TShowHiddenBalanceTableController") return Make<TShowHiddenBalanceTableController>();
  if (className == "TConnectGroupHandlersForTruncTable") return Make<truncbalance::TConnectGroupHandlersForTruncTable>();
  if (className == "TDoPostForBasis") return Make<TDoPostForBasis>();
  if (className == "TSetLinkActiveFldSumsController") return Make<TSetLinkActiveFldSumsController>();
  return nullptr;
}

}  // namespace vt
