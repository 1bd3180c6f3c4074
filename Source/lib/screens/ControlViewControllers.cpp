/*
 * Carries out screen actions on grids, trees, tabs, buttons and bars whose views arrive as named
 * entries of a parameter object. Perform checks its required entries, then usually takes the
 * platform control out of the view, or sets the view's named properties. The three grid-state
 * actions share StatePlace, which finds the grid, the layer and the registry place. Saving and
 * loading pass the state text through the ControlState.h functions, while resetting deletes it and
 * lays the columns out from the layer's field descriptions. Detaching a grid may park it on
 * FictiveForm through FixParent, and that has to be undone on success and on failure alike.
 */
#include "lib/screens/ControlViewControllers.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/screens/ControlState.h"
#include "lib/screens/PictureCollections.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The control of a view entry, of the class the controller expects.
template <class C>
C* ControlOf(IParamValues* params, const char* entry, const char* className) {
  Ptr<IViewControl> vc = ItfCast<IViewControl>(params->Get_Value(entry), "IViewControl");
  C* c = dynamic_cast<C*>(vc->Get_Control());
  // A view of another kind ends here with an exception naming the expected class and the entry, so
  // callers use the returned pointer without a null test.
  if (!c) throw EBaseException(className, entry, "Invalid class typecast");
  return c;
}

// A view's named properties (the entry taken as IView first).
Ptr<IObject> PropsOf(IParamValues* params, const char* entry) {
  Ptr<IView> view = ItfCast<IView>(params->Get_Value(entry), "IView");
  return ItfCast<IObject>(params->Get_Value(entry), "IObject");
}

// Unlike ControlOf, gives null for a control that is not a grid; StatePlace then leaves Ok false
// instead of throwing.
TCoolGrid* GridOfView(IParamValues* params, const char* entry) {
  Ptr<IViewControl> vc = ItfCast<IViewControl>(params->Get_Value(entry), "IViewControl");
  return dynamic_cast<TCoolGrid*>(vc->Get_Control());
}

// What the three state controllers share: the grid, the layer and the
// registry place.
struct TStatePlace {
  // Grid and Layer can be filled while Ok is false: the reset lays out the columns even when there
  // is no registry place.
  TCoolGrid* Grid = nullptr;
  Ptr<ILayer> Layer;
  Ptr<IRegistry> Registry;
  // Path is the node, Entry the entry inside it, and Line the name of one line in the entry's
  // text, so one entry can hold the states for several master layers.
  std::string Path, Entry, Line;
  bool Ok = false;  // the registry steps may run
};

// Gathers the pieces in order and returns early when one is missing. Ok turns true only at the
// very end, so Path, Entry and Line may be used only after testing it.
TStatePlace StatePlace(const char* className, IParamValues* params) {
  CheckRequiredParams(className, params, {"Грид", "Слой", "ВеткаРеестра"});
  TStatePlace p;
  p.Grid = GridOfView(params, "Грид");
  const Variant layer = params->Get_Value("Слой");
  if (!layer.IsClear()) p.Layer = ItfCast<ILayer>(layer, "ILayer");
  std::string branch = params->Get_Value("ВеткаРеестра").IsClear() ? "" : params->Get_Value("ВеткаРеестра").AsString();
  // The two branches are joined without a separator: "Docs" and "\In" give "Docs\In", but "Docs"
  // and "In" give "DocsIn". The caller has to supply the backslash.
  if (ParamPresent(params, "ДополнительнаяВеткаРеестра")) branch += params->Get_Value("ДополнительнаяВеткаРеестра").AsString();
  Ptr<IProject> project = GetProjectItf();
  p.Registry = project ? project->Registry() : nullptr;
  // The registry pointer is tested before Root() is called on it, since without a project it is
  // null.
  if (!p.Registry || !p.Layer || !p.Grid || !p.Registry->Root()) return p;
  if (!GridStatePlace(p.Layer.get(), branch, p.Path, p.Entry)) return p;
  p.Line = GetEntryName(p.Layer.get());
  p.Ok = true;
  return p;
}

}  // namespace

// Returns the topmost ancestor, not the control passed in: a grid on a loose panel moves together
// with that panel. Null means there is nothing to undo, because there was no control, it already
// stands on a form, or FictiveForm could not be had. For any other result the caller must call
// SetParent(nullptr) on the returned control.
TControl* FixParent(TControl* control) {
  if (!control) return nullptr;
  TControl* top = control;
  while (top->Parent()) top = top->Parent();
  if (dynamic_cast<TCustomForm*>(top)) return nullptr;
  auto holder = ObjectFactory().GetObjectAs<IViewControl>("FictiveForm");
  auto* form = holder ? dynamic_cast<TWinControl*>(holder->Get_Control()) : nullptr;
  if (!form) return nullptr;
  top->SetParent(form);
  return top;
}

// ---- grid state ----------------------------------------------------------------

void TCoolGridSaveState::Perform(IParamValues* params) {
  TStatePlace p = StatePlace("TCoolGridSaveState", params);
  if (!p.Ok) return;
  // Stays empty unless the context is an IParamValues holding a column mapping; the columns are
  // then saved under their own field names.
  std::string mapping;
  if (params->CheckValue("Контекст") && params->Get_Value("Контекст").IsInterface())
    if (auto context = params->Get_Value("Контекст").AsItf<IParamValues>())
      if (context->CheckValue("МаппингКолонок") && !context->Get_Value("МаппингКолонок").IsClear())
        mapping = context->Get_Value("МаппингКолонок").AsString();
  Ptr<IRegistryNode> node = p.Registry->OpenNode(p.Path, true);
  Ptr<IRegistryEntry> entry = node ? node->GetEntry(p.Entry, true) : nullptr;
  if (!entry) return;
  entry->SetKind(rkString);
  // Replaces only this master layer's line, so lines that other master layers keep in the same
  // entry survive.
  SetSubEntryByName(entry.get(), p.Line, SerializeCoolGridState(p.Grid, mapping));
}

void TCoolGridLoadState::Perform(IParamValues* params) {
  TStatePlace p = StatePlace("TCoolGridLoadState", params);
  if (!p.Ok) return;
  Ptr<IRegistryNode> node = p.Registry->OpenNode(p.Path);
  // Without a node or an entry there is no saved state, and the grid keeps the layout it has.
  if (!node) return;
  Ptr<IRegistryEntry> entry = node->GetEntry(p.Entry);
  if (!entry) return;
  RestoreCoolGridState(p.Grid, GetSubEntryByName(entry.get(), p.Line));
}

// Works in two halves: deleting the saved line needs Ok, while the column layout needs just the
// grid and the layer. A missing registry therefore does not stop the visible reset.
void TCoolGridResetState::Perform(IParamValues* params) {
  TStatePlace p = StatePlace("TCoolGridResetState", params);
  if (p.Ok)
    if (Ptr<IRegistryNode> node = p.Registry->OpenNode(p.Path, true))
      if (Ptr<IRegistryEntry> entry = node->GetEntry(p.Entry, true)) {
        entry->SetKind(rkString);
        // The empty value makes SetSubEntryByName delete the line rather than store a blank state.
        SetSubEntryByName(entry.get(), p.Line, "");
      }
  if (!p.Grid || !p.Layer) return;
  TCoolGrid& grid = *p.Grid;
  Ptr<ILayerDescription> description = p.Layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  // Moves a column to a place among the active columns.
  auto place = [&](TColumn* c, int position) {
    c->Fixed = false;
    c->SetVisible(true);
    std::vector<TColumn*> active = grid.ActiveColumns();
    // With c taken out, position counts the other active columns alone.
    active.erase(std::remove(active.begin(), active.end(), c), active.end());
    int own = -1, target = -1;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
      if (grid.Columns(i) == c) own = i;
      if (position < static_cast<int>(active.size()) && grid.Columns(i) == active[static_cast<std::size_t>(position)])
        target = i;
    }
    // A position past the last active column means the end of the whole column list, hidden
    // columns included.
    if (target < 0) target = grid.ColumnCount();
    // An index beyond c's own place drops by one, for the gap c leaves. With A B C D all active,
    // placing A at position 2 finds D at index 3; own is 0, so A moves to index 2 and the order
    // becomes B C A D.
    grid.MoveColumn(c, own < target ? target - 1 : target);
  };
  grid.BeginLayout();
  if (rows) {
    const std::string index = rows->IndexFieldNames();
    try {
      // Rows are walked in FieldPosition order so that counter grows from left to right. The
      // earlier sort order is put back on both exits, since the set belongs to the layer's
      // description and not to this method.
      rows->SetIndexFieldNames("FieldPosition");
      int counter = 0;
      for (rows->First(); !rows->Eof(); rows->Next()) {
        // Skipped before counter is raised, so a hidden field uses up no position; its column, if
        // there is one, is left as it was.
        if (fields->GetHidden()) continue;
        if (TColumn* c = grid.ColumnByFieldName(fields->GetFieldName())) {
          place(c, counter);
          const int width = fields->GetWidth();
          // A described width of 0 counts as not given and becomes 65.
          c->Width = width == 0 ? 65 : width;
          c->Title.Sort = sdNone;
        }
        ++counter;
      }
      // Runs after the loop on purpose: placed at 0 last, this column ends up ahead of those the
      // loop has set, and its fixed width of 110 replaces the described one.
      if (TColumn* c = grid.ColumnByFieldName("DocStateRef")) {
        c->Title.Sort = sdNone;
        place(c, 0);
        c->Width = 110;
      }
    } catch (...) {
      // BeginLayout must be matched by EndLayout even when a step throws, so the clean-up is
      // repeated here before the exception goes on.
      rows->SetIndexFieldNames(index);
      grid.EndLayout();
      throw;
    }
    rows->SetIndexFieldNames(index);
  }
  grid.EndLayout();
}

// ---- grids and navigators ------------------------------------------------------

void TDisconnectGridFromData::Perform(IParamValues* params) {
  CheckRequiredParams("TDisconnectGridFromData", params, {"Грид"});
  Ptr<IView> view = ItfCast<IView>(params->Get_Value("Грид"), "IView");
  Ptr<IViewControl> vc = Query<IViewControl>(view);
  TCoolGrid* grid = vc ? dynamic_cast<TCoolGrid*>(vc->Get_Control()) : nullptr;
  if (!grid) return;
  // Gives a grid without a form one for the steps below; null when it already has one, and then
  // nothing is taken off at the end.
  TControl* fixed = FixParent(grid);
  try {
    // The plane view is switched off while the columns are torn down, so its state is noted here
    // and set again once they are gone.
    const bool plane = grid->PlaneView();
    grid->ResetPlaneView();
    // Any edit is cancelled while the dataset is still attached.
    grid->CancelEdit();
    ItfCast<IObject>(params->Get_Value("Грид"), "IObject")->Set_PropValue("Dataset", Variant(0));
    for (int i = 0; i < grid->ColumnCount(); ++i) grid->Columns(i)->Title.Sort = sdNone;
    grid->ClearGrouping();
    grid->ClearColumns();
    if (plane) grid->SetPlaneView();
  } catch (...) {
    // Takes the borrowed parent away before the exception goes on, or the control would stay on
    // FictiveForm.
    if (fixed) fixed->SetParent(nullptr);
    throw;
  }
  if (fixed) fixed->SetParent(nullptr);
}

void TGetGridRecordCount::Perform(IParamValues* params) {
  CheckRequiredParams("TGetGridRecordCount", params, {"Грид"});
  const Variant ds = PropsOf(params, "Грид")->Get_PropValue("Dataset");
  TStaticSet* set = ds.IsInterface() ? dynamic_cast<TStaticSet*>(ds.AsInterface().get()) : nullptr;
  // -1 tells "no dataset" apart from 0, an attached but empty one.
  params->Set_Value("ЧислоЗаписей", Variant(set ? set->RecordCount() : -1));
}

void TGridCheckModifyStatus::Perform(IParamValues* params) {
  CheckRequiredParams("TGridCheckModifyStatus", params, {"Грид"});
  TCoolGrid* grid = ControlOf<TCoolGrid>(params, "Грид", "TCoolGrid");
  if (!grid->OnModifyQuery) return;
  grid->ModifyQuery(0);
  // The handler is tested again because the first query may have removed it.
  if (grid->OnModifyQuery) grid->ModifyQuery(1);
}

void TCrystalTurnOn::Perform(IParamValues* params) {
  CheckRequiredParams("TCrystalTurnOn", params, {"Кнопка"});
  ItfCast<IObject>(params->Get_Value("Кнопка"), "IObject")->Set_PropValue("ЕстьИзменения", Variant(true));
}

void TCrystalTurnOff::Perform(IParamValues* params) {
  CheckRequiredParams("TCrystalTurnOff", params, {"Кнопка"});
  ItfCast<IObject>(params->Get_Value("Кнопка"), "IObject")->Set_PropValue("ЕстьИзменения", Variant(false));
}

void TDisconnectNavigatorFromData::Perform(IParamValues* params) {
  CheckRequiredParams("TDisconnectNavigatorFromData", params, {"Навигатор"});
  PropsOf(params, "Навигатор")->Set_PropValue("Dataset", Variant(0));
}

void TSetTextToStatusPanel::Perform(IParamValues* params) {
  CheckRequiredParams("TSetTextToStatusPanel", params, {"ПанельСтатуса", "Текст"});
  Ptr<IObject> props = PropsOf(params, "ПанельСтатуса");
  const std::string text = params->Get_Value("Текст").IsClear() ? std::string() : params->Get_Value("Текст").AsString();
  // Without an index the text goes to panel 0. A cleared text is written as an empty one, which
  // blanks the panel.
  const int index = params->CheckValue("ИндексПанели") ? params->Get_Value("ИндексПанели").AsInt() : 0;
  props->Set_PropValue("ТекстПанелей", Variant(StringsToCommaText({std::to_string(index) + "=" + text})));
}

// ---- trees and tabs ------------------------------------------------------------

void TClearBlockTree::Perform(IParamValues* params) {
  CheckRequiredParams("TClearBlockTree", params, {"Блоки"});
  ControlOf<TBlockTree>(params, "Блоки", "TBlockTree")->ClearNodes();
}

void TClearTreeView::Perform(IParamValues* params) {
  CheckRequiredParams("TClearTreeView", params, {"Дерево"});
  ControlOf<TTreeView>(params, "Дерево", "TTreeView")->ClearNodes();
}

void TAddTabInTabControl::Perform(IParamValues* params) {
  CheckRequiredParams("TAddTabInTabControl", params, {"ПанельЗакладок", "ИмяЗакладки"});
  TTabControl* tabs = ControlOf<TTabControl>(params, "ПанельЗакладок", "TTabControl");
  if (!tabs->Parent()) return;
  const std::string name = params->Get_Value("ИмяЗакладки").AsString();
  // A name already present, as SameText compares them, adds nothing, so repeated calls leave a
  // single tab.
  for (const std::string& t : tabs->Tabs())
    if (SameText(t, name)) return;
  Variant object;
  if (ParamPresent(params, "Объект")) object = Variant(params->Get_Value("Объект").AsInterface());
  tabs->AddTab(name, object);
}

void THighLightItemTabControl::Perform(IParamValues* params) {
  CheckRequiredParams("THighLightItemTabControl", params, {"ПанельЗакладок", "Подсветка"});
  TTabControl* tabs = ControlOf<TTabControl>(params, "ПанельЗакладок", "TTabControl");
  const int count = static_cast<int>(tabs->Tabs().size());
  int tab = tabs->TabIndex();
  if (params->CheckValue("ИндексЗакладки")) {
    const int i = params->Get_Value("ИндексЗакладки").AsInt();
    // An index outside the tabs, or above 255, is ignored and the current tab is used: with three
    // tabs, 2 is taken but 3 is not.
    if (i >= 0 && i <= count - 1 && i <= 255) tab = i;
  }
  tabs->HighlightItem(tab, params->Get_Value("Подсветка").AsBool());
}

// ---- tool buttons and bars -----------------------------------------------------

void TToolButtonClick::Perform(IParamValues* params) {
  CheckRequiredParams("TToolButtonClick", params, {"Кнопка"});
  TToolButton* button = ControlOf<TToolButton>(params, "Кнопка", "TToolButton");
  // An explicit false ends the call before the down state is touched, so "Нажата" has no effect
  // either.
  if (ParamPresent(params, "Нажать") && !params->Get_Value("Нажать").AsBool()) return;
  // Only check-style buttons take a down state; for other styles "Нажата" is ignored and the
  // button is just clicked.
  const bool setDown = ParamPresent(params, "Нажата") && button->Style() == tbsCheck;
  const bool down = setDown && params->Get_Value("Нажата").AsBool();
  // Set before the click as well, so the click starts from the requested state.
  if (setDown) button->SetDown(down);
  button->Click();
  // A click toggles a check button; it keeps the state asked for.
  if (setDown) button->SetDown(down);
}

void TLoadToolBarImagesController::Perform(IParamValues* params) {
  CheckRequiredParams("TLoadToolBarImagesController", params, {"ПутьВРеестре", "ПанельИнструментов"});
  TToolBar* bar = ControlOf<TToolBar>(params, "ПанельИнструментов", "TToolBar");
  const std::string path = params->Get_Value("ПутьВРеестре").AsString();
  Ptr<IInterface> object = ObjectFactory().GetObject(std::string(kPictureListsCaption) + "." + path);
  auto* pictures = dynamic_cast<TPictureResource*>(object.get());
  // Also catches a name the factory has no object for, since a dynamic_cast of null gives null.
  if (!pictures) throw EBaseException("TLoadToolBarImagesController", "Perform", "Invalid class typecast");
  bar->SetImages(pictures->Images());
}

}  // namespace vt
