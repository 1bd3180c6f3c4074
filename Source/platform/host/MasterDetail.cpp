/*
 * Builds and runs a form with one caption dataset and a number of detail datasets, each read and
 * saved by its own sectioned SQL script. One number addresses a dataset, its script, grid and
 * navigator alike: 0 is the caption, details start at 1. OpenCaption reads the caption and then
 * the details, and moving the caption's cursor reads the details again. Edits stay cached in the
 * datasets until ApplyUpdates runs the scripts' insert, modify and delete statements inside one
 * update bracket. Scripts and their values must be set before the datasets are opened.
 */
#include "platform/host/MasterDetail.h"

#include <cmath>

#include "platform/automation/ProjectManager.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlText.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/Dialogs.h"
#include "platform/host/DocStates.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/text/SqlScan.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The name by which a detail's script asks for the ID of the caption's current record.
constexpr const char* kMasterID = "MasterID";

std::string DataSetName(int number) {
  // The first detail carries no number: 0 gives "ssCaption", 1 "ssDetail", 2 "ssDetail2".
  // DataSet() finds the sets by these names.
  if (number == 0) return "ssCaption";
  return number == 1 ? "ssDetail" : "ssDetail" + std::to_string(number);
}

std::string GridName(int number) {
  // Grid names are also the keys of the saved user settings; changing them would orphan what users
  // have stored.
  if (number == 0) return "cgCaptions";
  return number == 1 ? "cgDetail" : "cgDetail" + std::to_string(number);
}

// Decides whether an optional part of a script is kept; an empty text counts as no value.
bool IsSetValue(const Variant& v) { return !v.IsNull() && !v.IsEmpty() && !v.AsString().empty(); }

// The grids on a control and within it.
void CollectGrids(TControl* control, std::vector<TCoolGrid*>& grids) {
  if (auto* grid = dynamic_cast<TCoolGrid*>(control)) {
    grids.push_back(grid);
    return;
  }
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < parent->ControlCount(); ++i) CollectGrids(parent->Controls(i), grids);
}

// The rows of one select into a dataset (fields made from the columns when
// it has none).
void LoadRows(IQueryManager& qm, TStaticSet& ds, const TPreparedSql& sql, const std::vector<Variant>& values) {
  TDataSetLoader loader(ds);
  qm.QM_Execute(sql.Text, values, &loader);
  loader.Finish();
}

}  // namespace

TaxMasterDetail::TaxMasterDetail(TComServerObject* server, int detailPages) : TaxTemplateDB(server) {
  // A negative count is taken as none. The loop includes the upper bound because of the caption: 2
  // detail pages make 3 datasets, 0 to 2. All must exist before buildForm, which hands them to the
  // navigators.
  if (detailPages < 0) detailPages = 0;
  for (int i = 0; i <= detailPages; ++i) {
    auto ds = Make<TStaticSet>();
    sets_.push_back(ds);
    scripts_.emplace_back();
  }
  buildForm();
}

TaxMasterDetail::~TaxMasterDetail() {
  // The controls hold plain dataset pointers and the handlers capture this. Both are unhooked
  // first, so that a dataset somebody else still holds cannot call into a destroyed form.
  for (TCoolGrid* g : grids_) g->SetDataSet(nullptr);
  for (TDBNavigatorEx* n : navigators_) n->SetDataSet(nullptr);
  if (!sets_.empty()) sets_[0]->SetOnCursorMove(nullptr);
  for (auto& ds : sets_) ds->SetOnOperation(nullptr);
}

void TaxMasterDetail::SetDocClass(int docClass) {
  // The state control and the closing date both depend on the document class, so a real change
  // drops both caches; setting the same class again keeps them.
  if (docClass == docClass_) return;
  docClass_ = docClass;
  states_ = nullptr;
  statesRead_ = false;
  lockDateRead_ = false;
}

TDocStateControl* TaxMasterDetail::StateControl() {
  if (!statesRead_) {
    IProject* project = HostProject();
    if (!project) return nullptr;
    // Marked as read only once there is a project, so a call made too early is not remembered as
    // "no states". After that a nil states_ is a final answer until the class changes.
    statesRead_ = true;
    if (docClass_ != 0 && PrjNeedStateWork(project, docClass_)) states_ = Make<TDocStateControl>(*project, docClass_);
  }
  return states_.get();
}

bool TaxMasterDetail::DateLocked(const Variant& date) {
  // A document without a date never counts as locked.
  if (date.IsNull() || date.IsEmpty()) return false;
  if (!lockDateRead_) {
    IProject* project = HostProject();
    if (!project) return false;
    lockDate_ = Variant::Null();
    Ptr<IQueryManager> qm = HostQueryManager();
    // A row without budget or class closes the period for all of them. max() over no matching rows
    // still gives one row holding null, which leaves nothing locked.
    Ptr<TStaticSet> rows =
        SelectRows(*qm, "select max(LockDate) as LockDate from ClosedPeriods where (BudgetRef = ? or BudgetRef is null) "
                        "and (DocClass = ? or DocClass is null)",
                   {PrjContextValue(project, kContextCurrentBudget), Variant(docClass_)});
    if (rows->RecordCount() > 0) lockDate_ = rows->Value(0, 0);
    // Set last, so a query that raises is tried again on the next call.
    lockDateRead_ = true;
  }
  // The comparison below drops the time of day: with a closing date of 100.0, a document at 100.75
  // gives 100 <= 100 and is locked, one at 101.0 is open.
  if (lockDate_.IsNull() || lockDate_.IsEmpty()) return false;
  // Whole days: the closing day itself is closed.
  return std::floor(date.AsDate()) <= std::floor(lockDate_.AsDate());
}

int TaxMasterDetail::StateMode() { return StateControl() ? 3 : 0; }

// The StateControl() call must come first, as it is what fills states_.
std::int64_t TaxMasterDetail::BeginState() { return StateControl() ? states_->BeginState() : -1; }

bool TaxMasterDetail::FireFormEvent(const std::string& name, const std::vector<Variant>& args) {
  const std::string folder = EventScriptFolder();
  IProject* project = HostProject();
  if (folder.empty() || !project) return false;
  Ptr<IDravoScriptExecutor> executor = project->ScriptExecutor();
  if (!executor) return false;
  const std::string fullName = JoinRegistryPath(folder, name);
  // A routine known to the executor is enough; otherwise the registry is asked for a macro entry
  // of that name. With neither, the answer is false and nothing runs.
  bool found = executor->HasRoutine(fullName);
  if (!found)
    if (Ptr<IRegistry> registry = project->Registry())
      if (Ptr<IRegistryEntry> e = registry->GetEntry(folder, name)) found = e->Kind() == rkMacro;
  if (!found) return false;
  if (Ptr<IDravoScriptExecutor2> two = Query<IDravoScriptExecutor2>(executor)) {
    two->Exec(fullName, Variant::ArrayOf(args), dravoRunNormal);
  } else {
    // The older interface takes no arguments with the run: they go in with Reset, then the script
    // is selected, then run.
    executor->Reset(Variant::ArrayOf(args));
    executor->SelectScript(fullName);
    executor->Run(dravoRunNormal);
  }
  return true;
}

// ---- the user's settings -----------------------------------------------------

std::string TaxMasterDetail::GetRegStdRootKey() { return "Формы\\" + SectionClassName(); }

Ptr<IRegistryNode> TaxMasterDetail::UserOptionNode(bool create) {
  IProject* project = HostProject();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  const std::string login = project ? Trim(project->CurrentUserLogin()) : std::string();
  // The login becomes a single step of the registry path. A separator or a dot name in it would
  // lead to some other node, so such a login gets no settings at all.
  if (!registry || login.empty() || login.find_first_of("\\/") != std::string::npos || login == "." || login == "..")
    return nullptr;
  const std::string key = GetRegStdRootKey();
  // The form's key may span several steps, so each is checked for dot names by itself.
  for (const std::string& part : SplitRegistryPath(key))
    if (part == "." || part == "..") return nullptr;
  return registry->OpenNode(JoinRegistryPath("Толвар\\Пользователи\\" + login, key), create);
}

void TaxMasterDetail::LoadUserSettings(IRegistryNode& node) {
  for (TCoolGrid* grid : grids_) {
    if (!grid || grid->ColumnCount() == 0) continue;
    Ptr<IRegistryEntry> entry = node.GetEntry(grid->Name());
    if (!entry) continue;
    // Columns hidden before the load are remembered and hidden again after it, so a saved layout
    // can hide more columns but cannot bring back one the form keeps from view.
    std::vector<TColumn*> hidden;
    for (int i = 0; i < grid->ColumnCount(); ++i)
      if (!grid->Columns(i)->Visible()) hidden.push_back(grid->Columns(i));
    grid->LoadState(entry->AsString());
    for (TColumn* c : hidden) c->SetVisible(false);
  }
}

void TaxMasterDetail::SaveUserSettings() {
  Ptr<IRegistryNode> node = UserOptionNode(true);
  if (!node) return;
  // Grids without columns are passed over: saving a form whose data was never opened would
  // otherwise replace the stored layout with an empty one.
  for (TCoolGrid* grid : grids_)
    if (grid && grid->ColumnCount() > 0) node->GetEntry(grid->Name(), true)->SetString(grid->SaveState());
}

void TaxMasterDetail::buildForm() {
  TForm* form = TaxBaseForm::Form();
  form->SetBounds(0, 0, 700, 520);
  bottom_ = new TPanel();
  bottom_->SetName("pnBottom");
  bottom_->SetCaption("");
  bottom_->SetParent(form);
  bottom_->SetAlign(alBottom);
  bottom_->SetHeight(40);
  mainPages_ = new TPageControl();
  mainPages_->SetName("pcMain");
  mainPages_->SetParent(form);
  mainPages_->SetAlign(alClient);
  editPage_ = new TTabSheet();
  editPage_->SetName("tsEdit");
  editPage_->SetParent(mainPages_);
  editPage_->SetCaption("Редактирование");
  viewPage_ = new TTabSheet();
  viewPage_->SetName("tsView");
  viewPage_->SetParent(mainPages_);
  viewPage_->SetCaption("Просмотр");
  // With both tabs hidden the user cannot switch between the two pages; code chooses which one is
  // active.
  editPage_->SetTabVisible(false);
  viewPage_->SetTabVisible(false);
  mainPages_->SetActivePage(editPage_);

  // A grid and its navigator on a parent.
  auto place = [&](int number, TWinControl* parent) {
    auto* nav = new TDBNavigatorEx();
    nav->SetName(number == 0 ? "dnCaption" : "dnDetail" + (number == 1 ? std::string() : std::to_string(number)));
    nav->SetParent(parent);
    nav->SetAlign(alTop);
    nav->SetHeight(26);
    nav->SetDataSet(sets_[number].get());
    // The datasets are read by their scripts: the navigator does not
    // refresh them itself.
    nav->SetVisibleButtons(nav->VisibleButtons() & ~(1u << nbRefresh));
    auto* grid = new TCoolGrid();
    grid->SetName(GridName(number));
    grid->SetParent(parent);
    grid->SetAlign(alClient);
    // The position in these lists is the dataset's number, so place must be called in the order 0,
    // 1, 2 and so on.
    grids_.push_back(grid);
    navigators_.push_back(nav);
    nav->OnClick = [this, number](TDBNavigatorEx*, TNavigateBtn button, bool& handled) {
      // Insert is taken over from the navigator, because a new record needs its ID and the form's
      // initial values; handled keeps the navigator from adding a record of its own.
      if (button == nbInsert) {
        newRecord(number);
        handled = true;
      }
    };
  };
  auto* captionPanel = new TPanel();
  captionPanel->SetName("pnCaption");
  captionPanel->SetCaption("");
  captionPanel->SetParent(editPage_);
  // Without details the caption fills the page; otherwise it takes a strip at the top and the
  // detail pages get the rest.
  captionPanel->SetAlign(DetailPages() == 0 ? alClient : alTop);
  captionPanel->SetHeight(210);
  place(0, captionPanel);
  if (DetailPages() > 0) {
    detailPages_ = new TPageControl();
    detailPages_->SetName("pcDetails");
    detailPages_->SetParent(editPage_);
    detailPages_->SetAlign(alClient);
    detailPages_->OnChanging = [this](TControl* sender, bool& allow) { pcDetailChanging(sender, allow); };
    for (int i = 1; i <= DetailPages(); ++i) {
      auto* page = new TTabSheet();
      page->SetName("tsDetail" + std::to_string(i));
      page->SetParent(detailPages_);
      page->SetCaption(DetailPages() == 1 ? "Детализация" : "Детализация " + std::to_string(i));
      place(i, page);
    }
  }
  // The buttons at the bottom right, whatever the form's width: apply,
  // cancel the changes, confirm, close.
  auto* buttons = new TPanel();
  buttons->SetName("pnButtons");
  buttons->SetCaption("");
  buttons->SetParent(bottom_);
  buttons->SetAlign(alRight);
  buttons->SetWidth(380);
  buttons->SetBevelOuter(bvNone);
  auto button = [&](const char* name, const char* text, int right, int result) {
    auto* b = new TButton();
    b->SetName(name);
    b->SetParent(buttons);
    // right is the distance of the button's left edge from the panel's right edge, the panel being
    // 380 wide: 376 puts the first button at 4, 284 the next at 96, each 86 wide.
    b->SetBounds(380 - right, 8, 86, 25);
    b->SetCaption(text);
    b->SetModalResult(result);
    return b;
  };
  // A modal result of 0 leaves the form open, so applying and cancelling changes do not close it.
  TButton* apply = apply_ = button("btApply", "Сохранить", 376, 0);
  apply->OnClick = [this](TControl*) {
    try {
      ApplyUpdates();
    } catch (const std::exception& e) {
      // The failure is shown instead of leaving the click handler; the changes stay pending and
      // can be corrected.
      ShowMessage(e.what());
    }
  };
  TButton* cancel = cancelUpdates_ = button("btCancelUpdates", "Отменить", 284, 0);
  cancel->OnClick = [this](TControl*) { CancelUpdates(); };
  button("btOK", "Ок", 188, mrOk)->SetDefault(true);
  button("btCancel", "Закрыть", 96, mrCancel)->SetCancel(true);

  for (int i = 0; i <= DetailPages(); ++i) {
    sets_[i]->SetCachedUpdates(true);
    // A read-only form refuses every change of its data.
    sets_[i]->SetOnOperation([this, i](TStaticSet& ds, int op, bool after) {
      // Loading a dataset runs through the same operations as editing, so reading_ keeps the hook
      // and the checks out of it. The hook comes first and may refuse by raising. In a closed
      // period a new caption record is still allowed, a new detail row is not.
      if (!reading_) DataSetOperation(i, ds, op, after);
      // A document of a closed period keeps its data and its rows.
      if (!after && !reading_ && (op == dsoEdit || op == dsoDelete || op == dsoPost || (op == dsoInsert && i > 0)) &&
          RecordLockDate(&ds))
        throw EDataSetError("", "", Form()->Caption() + ": документ относится к закрытому периоду");
      // Only the call before an operation can still prevent it, so nothing is refused afterwards.
      if (after || reading_ || CanModify()) return;
      if (op == dsoInsert || op == dsoEdit || op == dsoDelete)
        throw EDataSetError("TaxMasterDetail", "", Form()->Caption() + ": данные только для чтения");
    });
  }
  // The details follow the caption's current record.
  // A detail with changes not yet saved keeps them: reading it again would
  // lose them (deleting a caption record after its details is saved in one
  // go).
  sets_[0]->SetOnCursorMove([this](TStaticSet&) {
    // Cursor moves made while a dataset is being loaded are ignored; OpenCaption opens the details
    // itself once the caption is complete.
    if (!followMaster_ || reading_) return;
    for (int i = 0; i < DetailPages(); ++i)
      if (!sets_[i + 1]->Active() || !sets_[i + 1]->UpdatesPending()) OpenDetail(i);
  });
}

TStaticSet* TaxMasterDetail::DataSetNo(int number) const {
  return number >= 0 && number < static_cast<int>(sets_.size()) ? sets_[number].get() : nullptr;
}

TCoolGrid* TaxMasterDetail::GridNo(int number) const {
  return number >= 0 && number < static_cast<int>(grids_.size()) ? grids_[number] : nullptr;
}

TDBNavigatorEx* TaxMasterDetail::NavigatorNo(int number) const {
  return number >= 0 && number < static_cast<int>(navigators_.size()) ? navigators_[number] : nullptr;
}

void TaxMasterDetail::SetScript(int number, const std::string& script) {
  // Checked before the script is parsed. The parse that follows keeps all optional parts, so each
  // is covered whatever values are set later, and a script that fails it leaves the previous one
  // in place.
  if (number < 0 || number >= static_cast<int>(scripts_.size()))
    throw EIndexOutOfBoundsException("TaxMasterDetail", "SetScript", "нет набора данных " + std::to_string(number));
  // A script that cannot be cut into its sections is refused at once.
  ExtractScriptSections(KeepSetParts(script, [](const std::string&) { return true; }));
  scripts_[number] = script;
}

const std::string& TaxMasterDetail::Script(int number) const { return scripts_.at(number); }

// These values answer "~name" and travel as bound parameters. Setting a name again replaces its
// value.
void TaxMasterDetail::SetScriptValue(const std::string& name, const Variant& value) {
  for (auto& [n, v] : values_)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  values_.emplace_back(name, value);
}

// These integers answer "@name" and become part of the statement's text, which is why only whole
// numbers are accepted.
void TaxMasterDetail::SetScriptNumber(const std::string& name, std::int64_t value) {
  for (auto& [n, v] : numbers_)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  numbers_.emplace_back(name, value);
}

void TaxMasterDetail::pcDetailChanging(TControl*, bool& allow) {
  TTabSheet* page = detailPages_ ? detailPages_->ActivePage() : nullptr;
  if (!page) return;
  std::vector<TCoolGrid*> grids;
  CollectGrids(page, grids);
  try {
    for (TCoolGrid* grid : grids) {
      // An edit in progress is finished before the page is left. If a grid refuses the value, the
      // page change is called off and the message shown, so the user can correct it where it was
      // typed.
      grid->CloseEditor(true);
      grid->PostEdit();
    }
  } catch (const std::exception& e) {
    allow = false;
    ShowMessage(e.what());
  }
}

int TaxMasterDetail::CountDetail() { return DetailPages(); }

// The index counts pages from 0, so page 0 shows dataset 1; -1 when the form has no details.
int TaxMasterDetail::ActiveDetailNumber() { return detailPages_ ? detailPages_->ActivePageIndex() : -1; }

void TaxMasterDetail::GetDetailGrid(int index, TStaticSet*& dataSet, TCoolGrid*& grid) {
  // index counts the details from 0, the datasets include the caption, hence the shift by one.
  // Both results are nil when there is no such detail.
  dataSet = DataSetNo(index + 1);
  grid = GridNo(index + 1);
}

IProject* TaxMasterDetail::HostProject() const {
  if (modalProject_) return modalProject_;
  return Query<IProject>(ProjectRef()).get();
}

Ptr<IQueryManager> TaxMasterDetail::HostQueryManager() const {
  Ptr<IQueryManager> qm;
  // The project of a modal call goes before the one the form belongs to. The result is never nil,
  // as a missing service raises, so callers use it unchecked.
  if (modalProject_) qm = modalProject_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
  if (!qm)
    if (Ptr<IProject> project = Query<IProject>(ProjectRef())) qm = project->GetServiceAs<IQueryManager>(kHostQueryManagerService);
  if (!qm) throw EModalFormError("", "", TaxBaseForm::Form()->Caption() + ": у проекта нет доступа к базе данных");
  return qm;
}

Ptr<IQueryManager> TaxMasterDetail::UpdatesQueryManager() const { return HostQueryManager(); }

// The script's statement with its parts and texts resolved: "~name" from
// the record (buf, when given), then the form's values and "MasterID".
void TaxMasterDetail::runStatement(IQueryManager& qm, TScriptSection section, const std::string& text, TStaticSet& ds,
                                   TRecordBuffer buf) {
  // The call has two modes: with NoBuffer it is a select whose rows go into ds, with a record it
  // is a statement that saves this record.
  const bool detail = &ds != sets_[0].get();
  TStaticSet& caption = *sets_[0];
  int number = 0;
  for (int i = 0; i < static_cast<int>(sets_.size()); ++i)
    if (sets_[i].get() == &ds) number = i;
  auto valueOf = [&](const std::string& name, Variant& out, int kind) {
    // The order of the sources matters: the record's own fields win over "MasterID", that over the
    // form's values, and ScriptParameter is asked last.
    if (buf != NoBuffer) {
      // The values of a record: its fields by name (a deleted record's as
      // they were read).
      if (TField* f = ds.FindField(name)) {
        out = f->GetBufValue(buf);
        return true;
      }
    }
    if (detail && SameText(name, kMasterID)) {
      TField* id = caption.Active() ? caption.FindField("ID") : nullptr;
      // With no current caption record the name is still known and gives null, which drops an
      // optional part depending on it instead of raising.
      out = id && !caption.IsEmpty() ? id->AsVariant() : Variant::Null();
      return true;
    }
    for (const auto& [n, v] : values_)
      if (SameText(n, name)) {
        out = v;
        return true;
      }
    return ScriptParameter(number, name, kind, out);
  };
  // Optional parts are cut out before parameters are prepared, so a part that is dropped does not
  // demand its values. An integer set by SetScriptNumber always counts as present; an unknown name
  // removes the part.
  const std::string kept = ProcessSection(number, section, KeepSetParts(text, [&](const std::string& name) {
    Variant v;
    if (valueOf(name, v, 3)) return IsSetValue(v);
    for (const auto& [n, x] : numbers_)
      if (SameText(n, name)) return true;
    return false;
  }));
  // "@name": the integers the code set, nothing else.
  TPreparedSql sql = PrepareSqlText(kept, [&](const std::string& name) -> std::optional<std::string> {
    // With "Kind" set to 5, "@Kind" becomes the text "5". Other names are refused, so no record
    // value can get into the text this way.
    for (const auto& [n, v] : numbers_)
      if (SameText(n, name)) return std::to_string(v);
    throw EDataSetError("TaxMasterDetail", "",
                        "параметр @" + name + " не задан (значения записей передаются только через ~" + name + ")");
  });
  std::vector<Variant> values;
  for (const std::string& name : sql.ParamNames) {
    Variant v;
    // Values are collected in the order of the parameters, as the marks take them by position. A
    // null value is passed on; only a name that no source knows is an error.
    if (name.empty() || !valueOf(name, v, 0))
      throw EDataSetError("TaxMasterDetail", "", "нет значения параметра ~" + (name.empty() ? std::string("?") : name));
    values.push_back(v);
  }
  if (buf == NoBuffer) {
    LoadRows(qm, ds, sql, values);
  } else {
    qm.QM_Execute(sql.Text, values, nullptr);
  }
}

void TaxMasterDetail::ReadDataSet(int number) {
  TStaticSet& ds = *sets_[number];
  TCoolGrid* grid = grids_[number];
  reading_ = true;
  // Resets the flag on every way out; if it stayed set after an error, the checks on the user's
  // edits would remain off.
  struct TLeave {
    bool& flag;
    ~TLeave() { flag = false; }
  } leave{reading_};
  const bool kept = ds.Active() && ds.FieldCount() > 0;
  // Grid and navigator are detached while the set is closed and filled, and attached again when it
  // is complete.
  grid->SetDataSet(nullptr);
  navigators_[number]->SetDataSet(nullptr);
  ds.Close();
  ds.Open();
  ds.SetCachedUpdates(true);
  const std::string& script = scripts_[number];
  // A dataset without a script is simply left open and empty.
  if (!Trim(script).empty()) {
    Ptr<IQueryManager> qm = HostQueryManager();
    // A detail of no caption record has no rows.
    const bool orphan = number > 0 && (!sets_[0]->Active() || sets_[0]->IsEmpty());
    // Paired with EndUpdate on the normal and on the failing way.
    ds.BeginUpdate();
    try {
      // A script may have several reading statements; they run in their order into the same
      // dataset. Other sections are left for saving.
      for (const TScriptStatement& s : ExtractScriptSections(script))
        if (s.Section == TScriptSection::PumpData && !orphan) runStatement(*qm, s.Section, s.Text, ds, NoBuffer);
    } catch (...) {
      ds.EndUpdate();
      throw;
    }
    ds.EndUpdate();
    // The rows just read become the unchanged state; otherwise ApplyUpdates could take them for
    // changes to save.
    ds.CommitUpdates();
  }
  (void)kept;
  // reading_ is still set, so this move on the caption does not open the details.
  ds.First();
  grid->SetDataSet(&ds);
  navigators_[number]->SetDataSet(&ds);
}

void TaxMasterDetail::OpenCaption() {
  // The closed period is read again with the documents.
  lockDateRead_ = false;
  ReadDataSet(0);
  // Needed because cursor moves are ignored during the caption's load.
  for (int i = 0; i < DetailPages(); ++i) OpenDetail(i);
}

void TaxMasterDetail::OpenDetail(int index) {
  if (index < 0 || index >= DetailPages()) return;
  ReadDataSet(index + 1);
}

std::int64_t TaxMasterDetail::newID() {
  Ptr<IQueryManager> qm = HostQueryManager();
  // The generator steps outside transaction control, so a number taken for a record that is later
  // cancelled is not given out again and leaves a gap. rdb$database has exactly one row, so one ID
  // comes back.
  Ptr<TStaticSet> one = SelectRows(*qm, "select gen_id(G_Shared, 1) as ID from rdb$database", {});
  if (one->RecordCount() == 0)
    throw EDataSetError("", "", "не удалось получить новый идентификатор записи");
  return one->Value(0, 0).AsInt64();
}

void TaxMasterDetail::newRecord(int number) {
  TStaticSet& ds = *sets_[number];
  // A detail row needs a caption record to belong to, so this is refused before anything is
  // appended.
  if (number > 0 && (!sets_[0]->Active() || sets_[0]->IsEmpty()))
    throw EDataSetError("TaxMasterDetail", "", "нет записи заголовка для новой записи детализации");
  ds.Append();
  if (TField* id = ds.FindField("ID")) {
    // The key is the form's to give, even where the description keeps the
    // field from the user.
    const bool readOnly = id->ReadOnly();
    id->SetReadOnly(false);
    try {
      id->SetValue(Variant(static_cast<long long>(newID())));
    } catch (...) {
      id->SetReadOnly(readOnly);
      throw;
    }
    id->SetReadOnly(readOnly);
  }
  // Runs after the ID is set, so the initial values may refer to it.
  if (number == 0) InitPK(ds);
  else InitPKDetail(number, ds);
}

bool TaxMasterDetail::UpdatesPending() const {
  // An edit still open in a record counts as pending even before it is posted.
  for (const auto& ds : sets_)
    if (ds->Active() && (ds->UpdatesPending() || ds->State() == TDataSetState::dsEdit ||
                         ds->State() == TDataSetState::dsInsert))
      return true;
  return false;
}

void TaxMasterDetail::saveDataSet(IQueryManager& qm, int number, bool deletes) {
  TStaticSet& ds = *sets_[number];
  if (!ds.Active() || !ds.UpdatesPending()) return;
  const int types = ds.UpdateRecordTypes();
  // Widened so that deleted records are among the visible ones too; otherwise their delete
  // statements would never run. The caller's setting is put back on both ways out.
  ds.SetUpdateRecordTypes(15);
  try {
    std::vector<TScriptStatement> statements = ExtractScriptSections(scripts_[number]);
    std::vector<TRecordBuffer> rows;
    // The buffers are gathered before any statement runs, so the walk does not depend on the
    // visible list staying the same.
    for (int i = 0; i < ds.VisibleCount(); ++i) rows.push_back(ds.VisibleBuffer(i));
    for (TRecordBuffer b : rows) {
      const int status = ds.UpdateStatusOf(b);
      // With deletes false this passes inserted and modified records and skips deleted ones; with
      // deletes true only deleted ones pass.
      if (status == usUnmodified || (status == usDeleted) != deletes) continue;
      const TScriptSection section = status == usInserted  ? TScriptSection::InsertData
                                     : status == usModified ? TScriptSection::ModifyData
                                                            : TScriptSection::DeleteData;
      bool any = false;
      int index = 0;
      for (const TScriptStatement& s : statements)
        if (s.Section == section) {
          // index counts the statements of the section from 0 for each record, also those
          // RunsStatement turns down. A declined statement still counts as found; only a script
          // without the section raises.
          if (RunsStatement(number, section, index++, ds, b)) runStatement(qm, section, s.Text, ds, b);
          any = true;
        }
      if (!any)
        throw EDataSetError("TaxMasterDetail", "ApplyUpdates", "в сценарии набора нет раздела для сохранения изменений");
    }
  } catch (...) {
    ds.SetUpdateRecordTypes(types);
    throw;
  }
  ds.SetUpdateRecordTypes(types);
}

void TaxMasterDetail::ApplyUpdates() {
  // Open edits are posted first, or the values last typed would be missing from the save. A post
  // that raises stops here, before the database is touched.
  for (auto& ds : sets_)
    if (ds->Active() && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)) ds->Post();
  if (!UpdatesPending()) return;
  BeforeApplyUpdates();
  Ptr<IQueryManager> qm = UpdatesQueryManager();
  // Must be asked before the bracket is opened, as afterwards the level is never 0.
  const bool outermost = qm->QM_UpdatesLevel() == 0;
  qm->QM_BeginUpdates();
  try {
    // Inserts and changes from the caption down, deletions from the
    // details up: a detail's record never outlives its master's.
    for (int i = 0; i <= DetailPages(); ++i) saveDataSet(*qm, i, false);
    // With two details the saves run 0, 1, 2 and the deletions 2, 1, 0.
    for (int i = DetailPages(); i >= 0; --i) saveDataSet(*qm, i, true);
  } catch (...) {
    // The mark makes the bracket roll back, also an outer one when this is nested; the bracket is
    // closed in any case, then the error goes on.
    qm->QM_SetUpdateError(true);
    qm->QM_EndUpdates();
    throw;
  }
  if (!qm->QM_EndUpdates()) throw EDataSetError("", "ApplyUpdates", Form()->Caption() + ": изменения не сохранены");
  // Within the caller's bracket nothing is committed yet.
  if (!outermost) return;
  // Only after the commit do the datasets give up their pending state; after a failure they still
  // hold all changes for another try.
  for (auto& ds : sets_)
    if (ds->Active()) ds->CommitUpdates();
}

void TaxMasterDetail::CancelUpdates() {
  for (auto& ds : sets_) {
    if (!ds->Active()) continue;
    // The open edit is dropped first, then the changes already posted to the cache.
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) ds->Cancel();
    ds->CancelUpdates();
  }
}

std::string TaxMasterDetail::Caption() { return Form()->Caption(); }

void TaxMasterDetail::SetCaption(const std::string& caption) { Form()->SetCaption(caption); }

TStaticSet* TaxMasterDetail::DataSet(const std::string& name) {
  for (int i = 0; i <= DetailPages(); ++i)
    if (SameText(name, DataSetName(i))) return sets_[i].get();
  return nullptr;
}

void TaxMasterDetail::PerformAction(int action, int) {
  // Action 1 reads everything again; other actions are ignored.
  if (action == 1) OpenCaption();
}

void TaxMasterDetail::Refresh() {
  // Reads the details only and leaves the caption alone. Unlike a cursor move, this also reads a
  // detail with unsaved changes, which are lost.
  for (int i = 0; i < DetailPages(); ++i) OpenDetail(i);
}

void TaxMasterDetail::TakePick(std::int64_t id) {
  TStaticSet& caption = *sets_[0];
  // Finding the record moves the caption's cursor to it, and the details follow through the cursor
  // handler.
  if (!caption.Active() || !caption.Locate("ID", Variant(static_cast<long long>(id))))
    throw EModalFormError("", "ShowModal", Caption() + ": нет записи с ID=" + std::to_string(id));
}

bool TaxMasterDetail::TakePendingPick() {
  if (Query<IModalRunner>(Dialogs()) || DialogPicks::Pending() == 0) return false;
  std::int64_t id = 0;
  // The identifier is taken off the queue before it is looked up, so one that matches no record is
  // used up all the same.
  DialogPicks::Pop(id);
  TakePick(id);
  return true;
}

int TaxMasterDetail::ShowModal() {
  // The next identifier pushed for pickers chooses the record (only when
  // no window is shown).
  TakePendingPick();
  TForm* form = TaxBaseForm::Form();
  TWinControl* parent = form->Parent();
  // The form may be embedded in another control; it is taken out to run as a window of its own and
  // put back afterwards.
  form->SetParent(nullptr);
  const int result = form->ShowModal();
  if (parent) form->SetParent(parent);
  return result;
}

TCustomForm* TaxMasterDetail::Form() { return TaxBaseForm::Form(); }

void TaxMasterDetail::TemplatePrimary(AutoVariant& result) {
  OpenCaption();
  // Reached only when reading succeeded, since a failure leaves as an exception.
  result = AutoVariant(true);
}

}  // namespace vt
