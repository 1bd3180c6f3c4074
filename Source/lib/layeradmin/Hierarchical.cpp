/*
 * Runs a master-detail form whose caption level and details are built at run time from interface
 * descriptions read from the registry. InitializeItf makes a view per level, opens the structure
 * table, and lets LoadCaption and LoadDetails create fields, columns, SQL scripts and event
 * handlers. From then on the work arrives through those handlers: table operations, field changes,
 * grid queries and tool bar clicks find their level by its dataset and ask its links, locks and
 * defaults. The flag initialised_ holds back table events and reading until all levels are loaded.
 * Column handlers keep raw pointers into the levels, so the columns have to be cleared before a
 * level is emptied or destroyed.
 */
#include "lib/layeradmin/Hierarchical.h"

#include <cmath>
#include <map>

#include <QString>
#include <QStringList>
#include <cstdio>

#include "lib/foundation/LayerFieldRules.h"
#include "lib/layeradmin/BudgetLinkedFields.h"
#include "lib/layeradmin/LimitUtils.h"
#include "lib/layeradmin/LinkedFieldsModal.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/Grid.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/CalcData.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/DocStates.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/StoredAttrManager.h"
#include "platform/host/WorkPlaceNotif.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"
// The documents' control, the closed periods and the section handler.
#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/SqlListOptimizer.h"
#include "platform/host/Variables.h"

namespace vt::la {

namespace {

constexpr const char* kFormClass = "TaxHierarchical";

// The caption's own system fields with their columns (-1: no column).
struct TSystemField {
  const char* Name;
  int Kind;  // 0 string, 1 integer, 4 date and time
  // Read for kind 0 alone; the integer and date rows carry 0 because their fields are created
  // without a size.
  int Size;
  const char* Label;
  int Width;  // -1 no column
  // These two shape the grid column made by AddSystemColumn; the dataset field itself gets
  // neither.
  bool Hidden, ReadOnly;
};
// The order of the rows counts: details start at index 6 (CreateDate), so a row inserted higher up
// means raising kDetailSystemFrom with it, or a detail would also receive RejectCause.
constexpr TSystemField kCaptionSystemFields[] = {
    {"DocStateRef", 1, 0, "DocStateRef", -1, false, false},
    {"CryptoStatus", 1, 0, "CryptoStatus", -1, false, false},
    {"SenderID", 1, 0, "SenderID", -1, false, false},
    {"SenderRecordID", 1, 0, "SenderRecordID", -1, false, false},
    {"RejectCls", 1, 0, "RejectCls", 80, false, false},
    {"RejectCause", 1, 0, "RejectCause", 100, false, false},
    {"CreateDate", 4, 0, "Дата создания", 100, false, true},
    {"UpdateDate", 4, 0, "Дата изменения", 100, false, true},
    {"CreaterUser", 0, 15, "Автор", 100, false, true},
    {"UpdaterUser", 0, 15, "Изменил", 100, false, true},
};
// A detail gets the last four.
constexpr int kDetailSystemFrom = 6;
// The column option of the rejection columns.
constexpr unsigned kRejectColumnOption = 0x20;

constexpr const char* kAuthorisationColumn = "AUTO_AUTORIZATION";
// Used twice by setSystemFields: as the children of the joint column and, split at the commas, to
// find out whether a description already covers one of these fields.
constexpr const char* kAuthorisationChildren = "CreaterUser,CreateDate,UpdaterUser,UpdateDate";

// A field that the description has already created is returned as it is, with its own type, size
// and label. Any kind other than 0 and 4 makes an integer field.
TField* AddSystemField(TStaticSet& ds, const std::string& name, int size, int kind, const std::string& label) {
  if (TField* f = ds.FindField(name)) return f;
  TField* f = nullptr;
  switch (kind) {
    case 0: f = AddFieldToDataSet<TStringField>(ds, name, size); break;
    case 4: f = AddFieldToDataSet<TDateTimeField>(ds, name); break;
    default: f = AddFieldToDataSet<TIntegerField>(ds, name); break;
  }
  f->SetDisplayLabel(label);
  return f;
}

// Does nothing on a grid that has no columns yet, for a negative width, or when the field already
// has a column. The description's columns must therefore be in place before the system ones are
// added. The title is the field's display label.
void AddSystemColumn(TCoolGrid& grid, TField& field, bool hidden, bool readOnly, int width, const std::string& prefix) {
  if (grid.ColumnCount() == 0 || width < 0 || grid.ColumnByFieldName(field.FieldName())) return;
  TColumn* c = grid.AddColumn(field.FieldName(), field.DisplayLabel(), width);
  (void)prefix;  // columns are found by their field names
  // Starts from the options the new column already has, so the flags below add to them; a
  // read-only column then loses coEditable again.
  unsigned options = c->Options | coEditable;
  if (hidden) options |= coHidden;
  if (readOnly) {
    options &= ~static_cast<unsigned>(coEditable);
    c->ReadOnly = true;
  }
  if (SameText(field.FieldName(), "RejectCls") || SameText(field.FieldName(), "RejectCause"))
    options |= kRejectColumnOption;
  c->Options = options;
}

// Compares names without regard to case and gives -1 when the grid has no such column, which the
// caller must test before exchanging columns.
int ColumnIndexOf(TCoolGrid& grid, const std::string& fieldName) {
  for (int i = 0; i < grid.ColumnCount(); ++i)
    if (SameText(grid.Columns(i)->FieldName, fieldName)) return i;
  return -1;
}

// Lines of a hint broken at spaces so that none is longer than width
// characters (a longer word stays whole).
std::string WrapHint(const std::string& text, int width) {
  // The text is measured as QString, in UTF-16 units, so a Cyrillic letter counts as one and not
  // as its two UTF-8 bytes. With width 10, "aaaa bbbb cccc" becomes "aaaa bbbb" (9) and "cccc",
  // because 9 + 1 + 4 = 14 is too long.
  QStringList out;
  for (const QString& line : QString::fromStdString(text).split('\n')) {
    QString row;
    for (const QString& word : line.split(' ')) {
      // The test for an empty row lets a word longer than the width stand on a line of its own
      // without an empty line before it.
      if (!row.isEmpty() && row.size() + 1 + word.size() > width) {
        out << row;
        row.clear();
      }
      row += (row.isEmpty() ? QString() : QString(" ")) + word;
    }
    out << row;
  }
  return out.join('\n').toStdString();
}

// The accesses of a form as the limits ask them; the form lets it go when
// it closes (the limits hold it, the form holds the limits).
class TFormAccess : public TBaseObject, public virtual IAxAccess {
 public:
  explicit TFormAccess(TaxBaseForm* form) : form_(form) {}
  // Once the form has been forgotten, each name is refused, so limits that outlive the form get an
  // answer instead of calling into a closed form.
  bool HasAccess(const std::string& name) override { return form_ && form_->CanAccess(name); }
  // Called by CloseConnections before it drops its reference, since the limits were handed the
  // same object and may still hold it.
  void Forget() { form_ = nullptr; }

 private:
  TaxBaseForm* form_;
};

}  // namespace

// Looks the name up without regard to case; -1 tells the callers that the name is not a classifier
// known here. The codes are not unique ("DocTypeCls" and "DocTypes" both give 11), so a code
// cannot be turned back into one name.
int NamedClsType(const std::string& name) {
  static const struct {
    const char* Name;
    int Code;
  } kTypes[] = {{"OKDP", 55},         {"FacialAcc_Cls", 41},  {"PaySymbolCls", 45},    {"MeasurementCls", 60},
                {"MeansType", 49},    {"OKATO", 62},          {"FinType", 27},         {"RegionCls", 12},
                {"KD", 9},            {"KESR", 7},            {"DocTypeCls", 11},      {"PlanDocType", 64},
                {"KVR", 4},           {"BuhPaymentCls", 46},  {"Error", 51},           {"KFSR", 2},
                {"PayTypeCls", 43},   {"DirectionCls", 69},   {"KCSR", 5},             {"NotifyTypes", 13},
                {"BuhOperationCls", 71}, {"KVSR", 3},         {"RejectCls", 50},       {"DocTypes", 11},
                {"KESRSubCode", 8},   {"OperationCls", 47},   {"AssignmentKind", 85},  {"Fact", 28},
                {"PayDestinationCls", 48}, {"OKPD", 25},      {"DocBase", 29},         {"OKPCLS", 88},
                {"OKPD2", 67}};
  for (const auto& t : kTypes)
    if (SameText(name, t.Name)) return t.Code;
  return -1;
}

// Two kinds of failure are kept apart: a project without a registry raises an exception, while a
// missing path returns null and leaves the message to the caller.
Ptr<IRegistryEntry> GetRegEntry(const Ptr<IInterface>& project, const std::string& path, const std::string& name) {
  Ptr<IProject> p = Query<IProject>(project);
  Ptr<IRegistry> registry = p ? p->Registry() : nullptr;
  if (!registry) throw Exception("Невозможно получить IRegistry");
  Ptr<IRegistryNode> node = registry->Root()->OpenNode(path, false);
  if (!node) return nullptr;
  return registry->GetEntry(path, name);
}

TaxHierarchical::TaxHierarchical(TComServerObject* server) : TaxMaster8Detail(server) {
  // The slots exist from here on but stay null until InitializeItf fills them, which is why the
  // lookups over details_ test each pointer.
  details_.resize(kHierarchicalDetailCount);
  tabVisible_.assign(kHierarchicalDetailCount, false);
  objects_ = NewLevelTable();
  controlResult_ = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*controlResult_, "ID");
  AddFieldToDataSet<TStringField>(*controlResult_, "Number", 255);
  AddFieldToDataSet<TStringField>(*controlResult_, "ControlMessage", 1024);
  controlResult_->SetCachedUpdates(true);
  controlResult_->Open();
  // Runs after results have been loaded. RunDocumentControl fires this operation by hand once it
  // has appended its rows, so both ways of filling the set get their document numbers here.
  controlResult_->SetOnOperation([this](TStaticSet&, int op, bool after) {
    if (after && op == dsoDataLoaded) FillControlResultNumbers();
  });
  // No level exists yet at this point. The click handlers capture the form alone and look up views
  // and grids when they are clicked.
  buildControls();
  // "@pBudget" is the one text parameter of the descriptions.
  SetScriptNumber("pBudget", 1);
  SetDefaultAccess("Изменение чужих данных", "0");
  // This right is asked twice later: InitializeItf attaches the administrator's menu by it, and
  // RecordLockDate lets its holder past the closed periods.
  SetDefaultAccess(kAdminRightName, "0");
  SetDefaultAccess("Видимость чужих данных", "0");
  SetDefaultAccess("Произвольный ввод организаций", "1");
  SetDefaultAccess("Произвольный ввод БК", "1");
  SetDefaultAccess("НЕ использовать видимость документов по правам", "1");
}

void TaxHierarchical::buildControls() {
  TForm* form = TaxBaseForm::Form();
  // The tool bar with the sums of the selected documents.
  toolBar_ = new TToolBar();
  toolBar_->SetName("tbMain");
  toolBar_->SetParent(form);
  toolBar_->SetAlign(alTop);
  toolBar_->SetHeight(28);
  calcTotal_ = new TToolButton();
  calcTotal_->SetName("tbCalcTotal");
  calcTotal_->SetParent(toolBar_);
  calcTotal_->SetCaption("Итоги");
  calcTotal_->OnClick = [this](TControl*) {
    try {
      // Grid 0 is the caption, so detail n is shown by grid n + 1.
      TCoolGrid* detail = GridNo(ActiveDetailNumber() + 1);
      // The argument is false, meaning the current detail, when there is a visible detail and its
      // grid has the focus; in all other cases the caption's documents are summed.
      ShowMessage(CalcTotal(!(firstVisibleDetail_ >= 0 && detail && detail->Focused())));
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  };
  // The signature of the current document, where the documents are signed.
  signButton_ = new TToolButton();
  signButton_->SetName("tbEDS");
  signButton_->SetParent(toolBar_);
  signButton_->SetCaption("Подпись");
  signButton_->OnClick = [this](TControl*) {
    ShowMessage("Подпись документов этой формы не подключена к рабочему месту");
  };
  buildControlButton();
  // The results of the document controls under the caption grid, hidden
  // until the host fills them.
  TWinControl* captionPanel = GridNo(0) ? GridNo(0)->Parent() : nullptr;
  controlPanel_ = new TPanel();
  controlPanel_->SetName("pControlResult");
  controlPanel_->SetCaption("");
  controlPanel_->SetParent(captionPanel ? captionPanel : static_cast<TWinControl*>(form));
  controlPanel_->SetAlign(alBottom);
  // Starts without height; FillControlResultNumbers and RunDocumentControl raise it to at least 60
  // when there are results.
  controlPanel_->SetHeight(0);
  controlPanel_->SetVisible(false);
  controlGrid_ = new TCoolGrid();
  controlGrid_->SetName("cgControlResult");
  controlGrid_->SetParent(controlPanel_);
  controlGrid_->SetAlign(alClient);
  controlGrid_->SetReadOnly(true);
  // Its two columns only (the identifier stays hidden).
  controlGrid_->AddColumn("Number", "Номер", 100);
  controlGrid_->AddColumn("ControlMessage", "Результат контроля", 500);
  controlGrid_->SetDataSet(controlResult_.get());
  controlGrid_->OnDblClick = [this](TControl*) { LocateControlResult(); };
  // The administrator's menu of the caption grid.
  captionMenu_ = std::make_unique<TPopupMenu>();
  adminItem_ = captionMenu_->Items().Add("Режим администратора");
  adminItem_->OnClick = [this](TControl*) {
    // The item flips its own check mark first and then passes the new state on, so the mark and
    // adminMode_ stay in step. InitializeItf resets both to off.
    adminItem_->SetChecked(!adminItem_->Checked());
    SetAdminMode(adminItem_->Checked());
  };
}

TaxHierarchical::~TaxHierarchical() {
  // The levels hold the base's datasets and grids: they go first, after
  // the grid columns that call into them.
  for (int i = 0; i <= kHierarchicalDetailCount; ++i)
    if (TCoolGrid* g = GridNo(i)) g->ClearColumns();
  for (auto& d : details_) d.reset();
  caption_.reset();
  struct_.reset();
}

void TaxHierarchical::GetAxInfo(TGuid& clsid) { clsid = TGuid::Parse("{4F1C2B7A-8E3D-4A61-9C55-0B7E2D6A8820}"); }

// The result is kept in factory_, and LoadInterface receives it as a raw pointer. It has to be
// made before the first level is loaded, and CloseConnections releases it after the levels.
std::unique_ptr<TLinkedFieldInfoFactory> TaxHierarchical::CreateLinkedFieldInfoFactory() {
  auto factory = std::make_unique<TLinkedFieldInfoFactory>();
  RegisterBudgetLinkedFields(*factory);
  return factory;
}

// Takes a detail number from 0, not a grid number. An index out of range and a slot not yet filled
// both give null, so callers may pass a value such as number - 1 unchecked.
TDetailViewInfo* TaxHierarchical::GetDetailInfo(int i) const {
  return i >= 0 && i < static_cast<int>(details_.size()) ? details_[static_cast<std::size_t>(i)].get() : nullptr;
}

// Also counts from 0. LoadDetails sets the flag from the structure, and OpenDetail, CalcTotal and
// GetObjProp use it to leave hidden details alone.
bool TaxHierarchical::DetailTabVisible(int i) const {
  return i >= 0 && i < static_cast<int>(tabVisible_.size()) && tabVisible_[static_cast<std::size_t>(i)];
}

// Finds the level by comparing dataset pointers. Null means that the set belongs to no level or
// that the levels are gone; some callers then fall back to GetCurrentView, others refuse.
TSingleViewInfo* TaxHierarchical::ViewByDataset(const TStaticSet* dataSet) const {
  if (!dataSet) return nullptr;
  if (caption_ && dataSet == caption_->DataSet()) return caption_.get();
  for (const auto& d : details_)
    if (d && d->DataSet() == dataSet) return d.get();
  return nullptr;
}

// The active detail counts as current while the detail pages are visible and at least one detail
// was loaded; otherwise it is the caption, which is itself null before InitializeItf and after
// CloseConnections.
TSingleViewInfo* TaxHierarchical::GetCurrentView() {
  const int active = ActiveDetailNumber();
  if (active >= 0 && firstVisibleDetail_ >= 0 && MainPages() && DetailPageControl() &&
      DetailPageControl()->Visible())
    if (TDetailViewInfo* d = GetDetailInfo(active)) return d;
  return caption_.get();
}

// The field's name comes from the caption's description through LoadCaption. Null means that the
// description names none or that the field is absent, and then RecordLockDate locks nothing.
TField* TaxHierarchical::GetLockDateField() const {
  if (lockDateField_.empty() || !caption_) return nullptr;
  return CaptionSet()->FindField(lockDateField_);
}

// ---- initialisation -----------------------------------------------------------

void TaxHierarchical::InitializeItf() {
  // The steps below build on each other: datasets on the grids, then views, services and the
  // structure, then the levels, and at last what needs finished columns, such as the user's
  // layouts. An exception on the way leaves initialised_ false, so nothing is read or saved for a
  // half-built form.
  Ptr<IInterface> project = ProjectRef();
  Ptr<IProject> p = Query<IProject>(project);
  // The grids show their level datasets from the start: the levels' column
  // handlers find their fields through them.
  for (int i = 0; i <= kHierarchicalDetailCount; ++i)
    if (GridNo(i)) GridNo(i)->SetDataSet(DataSetNo(i));
  caption_ = std::make_unique<TCaptionViewInfo>(project, CaptionSet(), GridNo(0), EditPage());
  for (int i = 0; i < kHierarchicalDetailCount; ++i) {
    TCoolGrid* grid = GridNo(i + 1);
    details_[static_cast<std::size_t>(i)] = std::make_unique<TDetailViewInfo>(
        i, project, DataSetNo(i + 1), grid, grid ? grid->Parent() : nullptr);
    // FillDefaultValues reads the last entry for "Caption" and the first for "GeneralCaption".
    // While this is the one entry, both names lead to the caption's dataset.
    details_[static_cast<std::size_t>(i)]->UpperLevels().push_back(CaptionSet());
  }
  queryManager_ = p ? p->QueryManager() : nullptr;
  factory_ = CreateLinkedFieldInfoFactory();
  handBooks_ = ProjectHandBookCollection(project);
  // The handbook collection is a hard requirement: without it the form stops before any
  // description is read.
  if (!handBooks_)
    throw EBaseException(kFormClass, "FormInitializeItf", "Объект не поддерживает интерфейс IHandbookCollection");
  OpenInterfaceStruct();
  const int root = struct_->GetRoot();
  // Becomes part of the key under which the user's settings are kept, so it must be set before
  // OpenRegUserData runs.
  rootGuid_ = struct_->GetGUID(root);
  Form()->SetCaption(struct_->GetName(root));
  // Read before the levels are loaded, because CustomPrepareGrid asks for the switch while each
  // level is being prepared.
  if (p && p->Registry()) SetBudgetSwitch(p->Registry()->ReadBool(GetRemoteRegPath(), kBudgetSwitchEntryName, false));
  LoadCaption(root);
  LoadDetails(root);
  // Without a visible detail the form is the caption grid alone.
  if (firstVisibleDetail_ < 0 && DetailPageControl()) {
    // LoadDetails has left firstVisibleDetail_ at -1, so the page control would show no tabs;
    // hiding it gives the caption's panel the whole area.
    DetailPageControl()->SetVisible(false);
    if (TWinControl* panel = GridNo(0) ? GridNo(0)->Parent() : nullptr) panel->SetAlign(alClient);
  }
  // Set after both loads. From here on OpenCaption and OpenDetail read data and DataSetOperation
  // applies its rules.
  initialised_ = true;
  OpenRegUserData();
  adminMode_ = false;
  // An administrator may switch the form's rules off for the caption grid.
  adminItem_->SetChecked(false);
  if (CanAccess(kAdminRightName)) GridNo(0)->SetPopupMenu(captionMenu_.get());
  controlPanel_->SetHeight(0);
  // "ControlResult" before "DocStateImage" changes places with it.
  TCoolGrid& grid = *GridNo(0);
  // Looked up after the user's layouts were loaded, since those may have moved the columns. With
  // ControlResult at 1 and DocStateImage at 4 the two change places; in the opposite order, or
  // with one of them missing, nothing happens.
  const int control = ColumnIndexOf(grid, "ControlResult"), image = ColumnIndexOf(grid, "DocStateImage");
  if (control >= 0 && image >= 0 && control < image) caption_->ExchangeColums(control, image);
  if (firstVisibleDetail_ >= 0 && DetailPageControl()) DetailPageControl()->SetActivePageIndex(firstVisibleDetail_);
  // The limits of the interface: its restriction parameters under the
  // document class, keyed by the root's interface name.
  if (DocClass() == 0 && p && p->Registry())
    SetDocClass(static_cast<int>(p->Registry()->ReadInteger(GetRemoteRegPath(), kDocClassEntryName, 0)));
  access_ = Ptr<IInterface>(Make<TFormAccess>(this));
  // Takes the document class set just above and the access object, so both have to be ready before
  // it. CloseConnections finalizes the limits and then makes the access object forget the form.
  limits_ = Make<TLimitInfo>(project, DocClass(), struct_->GetInterfaceName(root), access_);
  limits_->SetFirstFlag(0);
}

void TaxHierarchical::OpenInterfaceStruct() {
  // The structure works on a raw pointer to the level table, so it goes before objects_ is
  // replaced.
  struct_.reset();
  objects_ = NewLevelTable();
  const std::string path = GetRemoteRegPath();
  Ptr<IRegistryEntry> entry = GetRegEntry(ProjectRef(), path, GetStructureItfName());
  // An entry that holds nothing but white space is treated like a missing one, so the table is not
  // loaded from blank text.
  if (!entry || Trim(entry->Data()).empty())
    throw Exception("Невозможно получить описание интерфейса из удаленного реестра! " + path);
  LoadLevelTable(*objects_, entry->Data());
  struct_ = std::make_unique<TInterfaceStruct>(ProjectRef(), objects_.get());
}

// The entry is looked up under the form's own path by the level's interface name. A missing or
// blank description raises an exception, which stops the loading of that level.
std::string TaxHierarchical::GetInterfaceXMLDescription(const std::string& name) {
  Ptr<IRegistryEntry> entry = GetRegEntry(ProjectRef(), GetRemoteRegPath(), name);
  if (!entry || Trim(entry->Data()).empty())
    throw Exception("Невозможно получить описание интерфейса из удаленного реестра!");
  return entry->Data();
}

// Script numbers follow the datasets: 0 for the caption, i + 1 for detail i. ScriptParameter
// subtracts the 1 again, and clearDetailLevel blanks the same slot.
void TaxHierarchical::applyLevelScript(TSingleViewInfo& level, int number) {
  SetScript(number, Join(level.DataSet()->GetSQLScript(), "\n"));
}

void TaxHierarchical::setSystemFields(TSingleViewInfo& level, bool caption) {
  TStaticSet& ds = *level.DataSet();
  TCoolGrid& grid = *level.Grid();
  const std::string prefix = grid.Name();
  const bool wasActive = ds.Active();
  // The fields are added while the set is closed; it is opened again at the end only if it was
  // open on entry.
  if (wasActive) ds.Close();
  const int from = caption ? 0 : kDetailSystemFrom;
  // All fields are made before the first column, and each field stays paired with its row of the
  // table, from which its column takes width and flags.
  std::vector<std::pair<TField*, const TSystemField*>> added;
  for (int i = from; i < static_cast<int>(std::size(kCaptionSystemFields)); ++i) {
    const TSystemField& s = kCaptionSystemFields[i];
    added.emplace_back(AddSystemField(ds, s.Name, s.Size, s.Kind, s.Label), &s);
  }
  for (auto& [field, s] : added) AddSystemColumn(grid, *field, s->Hidden, s->ReadOnly, s->Width, prefix);
  // The authorship in one expanded column, unless the description has its
  // own column over these fields already.
  TExpandedColumnsList& expanded = level.ExpandedColumns();
  // One shared child is enough to count as taken. A description column over "UpdateDate" alone,
  // for example, keeps the joint column from being added.
  bool taken = expanded.FindColumn(kAuthorisationColumn) != nullptr;
  for (int i = 0; i < expanded.GetCount() && !taken; ++i)
    for (const std::string& child : expanded.GetColumn(i)->Children())
      for (const std::string& mine : Split(kAuthorisationChildren, ',', true, true))
        if (SameText(child, mine)) taken = true;
  if (!taken) {
    TExpandedColumnDef def;
    def.Name = kAuthorisationColumn;
    def.DisplayLabel = "Авторизация";
    def.Children = kAuthorisationChildren;
    def.ValueFormat = "#CreaterUser, #UpdaterUser";
    def.HintFormat = "#CreaterUser, #UpdaterUser";
    def.Width = 100;
    def.FieldSize = 255;
    expanded.AddExpandedColumn(std::make_unique<TExpandedColumnInfo>(level.Project(), def));
  }
  if (wasActive) ds.Open();
}

// Connects the level's columns and fields to the form's rules. Most handlers are set only where
// none exists yet, so the order of the blocks decides who wins: an expanded column's hint, for
// instance, is kept and the classifier hint further down passes it by. Fields and columns must
// exist beforehand, as they are looked up by name.
void TaxHierarchical::prepareDataSet(TSingleViewInfo& level) {
  TCoolGrid& grid = *level.Grid();
  TStaticSet& ds = *level.DataSet();
  // The calculated field of an expanded column shows the column's value
  // of the row drawn.
  TExpandedColumnsList& expanded = level.ExpandedColumns();
  for (int i = 0; i < expanded.GetCount(); ++i) {
    TExpandedColumnInfo* info = expanded.GetColumn(i);
    TField* f = ds.FindField(info->Name());
    TColumn* c = grid.ColumnByFieldName(info->Name());
    // Without a calculated field the column draws its stored value, so it needs no text handler;
    // one that is already set is left alone.
    if (!f || !f->Calculated() || !c || c->OnGetText) continue;
    TCoolGrid* g = &grid;
    TStaticSet* set = &ds;
    // The handler keeps the raw pointer to the expanded column, which the level owns. The grid's
    // columns therefore have to be cleared before ClearView or the end of the level.
    c->OnGetText = [info, g, set](TColumn*, std::string& text) { text = info->GetColumnValue(g, set); };
  }
  // An expanded column's hint of the current row, wrapped at 100 characters.
  for (int i = 0; i < expanded.GetCount(); ++i) {
    TExpandedColumnInfo* info = expanded.GetColumn(i);
    TColumn* c = grid.ColumnByFieldName(info->Name());
    // A column without a hint format gets no handler here, which leaves room for the classifier
    // hint set further down.
    if (!c || c->OnGetHint || info->HintFormat().empty()) continue;
    TCoolGrid* g = &grid;
    c->OnGetHint = [info, g](TColumn*, std::string& hint) { hint = WrapHint(info->GetColumnHint(g), 100); };
  }
  // The edit button of a column opens the handbook the level offers for it.
  if (!grid.OnEditButtonClick)
    grid.OnEditButtonClick = [this](TCoolGrid* g, TColumn* c) { StdGridHandBookByCol(*g, c); };
  // Every field without handlers of its own reaches the level's rules.
  for (int i = 0; i < ds.FieldCount(); ++i) {
    // Changes go to StdFieldChange, which fills linked fields, and validation goes to StdValidate,
    // which raises an exception to refuse a value.
    TField* f = ds.Fields(i);
    if (!f->OnChange) f->OnChange = [this](TField& field) { StdFieldChange(field); };
    if (!f->OnValidate) f->OnValidate = [this](TField& field) { StdValidate(field); };
  }
  // A field whose link asks for the disagreement colour is drawn blue
  // while it differs from what its linked field gives for the main value.
  for (const auto& [parent, info] : level.LinkedFields()) {
    (void)parent;
    for (std::size_t k = 0; info && k < info->Links().size(); ++k) {
      TFieldLinkInfo* link = info->Links()[k].get();
      // Bit 8 of the link's flags asks for the colour; links without it never reach
      // FieldDisagrees.
      if ((link->Flags & 8) == 0) continue;
      TColumn* c = grid.ColumnByFieldName(link->FieldName);
      if (!c || c->OnGetDrawInfo) continue;
      TLinkedFieldInfo* linked = info.get();
      TStaticSet* set = &ds;
      // Runs for each cell drawn, so the comparison goes through drawCache_ instead of asking the
      // linked field every time. The link pointers belong to the level and end with it.
      c->OnGetDrawInfo = [this, linked, link, set](TColumn* column, TCellDrawInfo& cell) {
        if (FieldDisagrees(*linked, *link, *set, column->FieldName)) cell.TextColor = clBlue;
      };
    }
  }
  // The code of a named classifier is chosen by its ellipsis button; its
  // hint is the name of its record.
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    TColumn* c = grid.Columns(i);
    const std::string cls = level.NamedClsName(c->FieldName);
    if (cls.empty()) continue;
    // Columns with a button style of their own keep it; the ellipsis replaces the automatic style
    // alone.
    if (c->ButtonStyle == cbsAuto) c->ButtonStyle = cbsEllipsis;
    TField* f = ds.FindField(c->FieldName);
    const int type = NamedClsType(cls);
    // A classifier name without a known code still has its button from the line above, but gets no
    // hint, since the hint is asked for by code.
    if (c->OnGetHint || !f || type < 0) continue;
    c->OnGetHint = [this, f, type](TColumn*, std::string& hint) {
      if (f->IsNull()) return;
      // The service is fetched when the hint is wanted, so a workplace without it simply leaves
      // the hint as it was.
      if (Ptr<IClsSelect> select = ProjectService<IClsSelect>(kClsSelectService))
        hint = WrapHint(select->CodeHint(type, f->AsString()), 100);
    };
  }
  // A check box over an integer field is checked by 1 and writes 1 or 0;
  // its cell shows no text.
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    TColumn* c = grid.Columns(i);
    TField* f = ds.FindField(c->FieldName);
    // Check boxes over other field types are left alone, because the handlers below read and write
    // the numbers 1 and 0.
    if (!(c->Options & coCheckBox) || !f || !dynamic_cast<TIntegerField*>(f)) continue;
    // A null field shows as unchecked, and so does any number other than 1.
    if (!c->OnGetCheckState)
      c->OnGetCheckState = [f](TColumn*, int& state) { state = !f->IsNull() && f->AsInteger() == 1 ? 1 : 0; };
    if (!c->OnSetCheckState)
      c->OnSetCheckState = [f](TColumn*, int state) {
        TStaticSet& set = *f->DataSet();
        // The value can be written only into a row being edited or inserted, so a click on a
        // browsed row starts the edit first.
        if (set.State() != TDataSetState::dsEdit && set.State() != TDataSetState::dsInsert) set.Edit();
        f->SetValue(Variant(state == 1 ? 1 : 0));
      };
    if (!c->OnGetText) c->OnGetText = [](TColumn*, std::string& text) { text.clear(); };
  }
  // The grid asks the form what it may change.
  grid.OnModifyQuery = [this](TCoolGrid* g, int kind, bool& allowed) { ModifyQuery(*g, kind, allowed); };
  // A number column shows its cells in the format of its footer.
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    TColumn* c = grid.Columns(i);
    TField* f = ds.FindField(c->FieldName);
    // Copied into the handler, so a later change of the column's footer format does not reach the
    // cells.
    const std::string format = c->Summary.DisplayFormat;
    if (!f || format.empty() || c->OnGetText || !dynamic_cast<TFloatField*>(f)) continue;
    c->OnGetText = [f, format](TColumn*, std::string& text) {
      // A null cell keeps the text it came with, so it is not turned into a formatted zero.
      if (!f->IsNull()) text = FormatGridNumber(f->AsFloat(), format);
    };
  }
  PrepareClassifierMasks(level);
  // Runs last because it looks for a column and field the steps above rely on as well; it may give
  // the hidden BudgetRef column a default text.
  CustomPrepareGrid(level);
}

void TaxHierarchical::LoadCaption(int id) {
  const std::string name = struct_->GetInterfaceName(id);
  const std::string xml = GetInterfaceXMLDescription(name);
  TStaticSet& ds = *CaptionSet();
  // Paired with an EnableControls on both ways out, in the catch block and at the end, so a failed
  // load does not leave the controls switched off.
  ds.DisableControls();
  try {
    // Creates the level from its description, so it comes before the calls below, which read the
    // level's fields, links and names. Its fourth-last argument is 0 for the caption where
    // LoadDetails passes 1.
    caption_->LoadInterface(id, struct_->GetStateDetNumber(id), name, xml, 0, factory_.get(), queryManager_);
    const std::string master = struct_->GetMasterField(id);
    // The caption refers to itself: its key field and its reference field are the same one,
    // whereas a detail gets a master and a detail field.
    caption_->InitRefFields(master, master);
    lockDateField_ = caption_->LockDateField();
    // Has to come before setSystemFields, which adds no columns to a grid that has none.
    caption_->SetGridColumns();
    setSystemFields(*caption_, true);
    // Follows setSystemFields so that the authorship column added there is set up together with
    // the expanded columns of the description.
    caption_->ExpandedColumns().InitColumnsInColumns(*GridNo(0), &ds, GridNo(0)->Name());
    caption_->ExpandedColumns().SetLevels(*GridNo(0));
    prepareDataSet(*caption_);
    applyLevelScript(*caption_, 0);
    // The last step, because it tells the form's scripts about the level and they should find its
    // fields, columns and script complete.
    PrepareView(*caption_);
  } catch (...) {
    ds.EnableControls();
    // The exception travels on to InitializeItf, which then ends before initialised_ is set.
    throw;
  }
  ds.EnableControls();
}

// Returns a detail to its empty state: columns, view, fields, index and script. The order matters,
// since the columns refer to the view and the fields are removed from a closed set.
void TaxHierarchical::clearDetailLevel(int i) {
  TDetailViewInfo& level = *details_[static_cast<std::size_t>(i)];
  try {
    // The grid's columns call into the level's expanded columns: they go
    // before the level lets them go.
    if (level.Grid()) level.Grid()->ClearColumns();
    level.ClearView();
    TStaticSet& ds = *level.DataSet();
    if (ds.Active()) ds.Close();
    ds.ClearFields();
    // The index named fields that no longer exist, so it is reset together with them.
    ds.SetIndexFieldNames("");
    SetScript(i + 1, "");
  } catch (const std::exception& e) {
    // Rethrown with the step named in front, so the message tells a failed clean-up from a failed
    // load.
    throw Exception(std::string("TcpHierarchical.LoadDetails: Ошибка подготовки ДатаСета. ") + e.what());
  }
  tabVisible_[static_cast<std::size_t>(i)] = false;
}

void TaxHierarchical::LoadDetails(int id) {
  // All slots are emptied first, so a structure with fewer details than the one before leaves no
  // fields or scripts behind.
  for (int i = 0; i < kHierarchicalDetailCount; ++i) clearDetailLevel(i);
  firstVisibleDetail_ = -1;
  TPageControl* pages = DetailPageControl();
  const std::vector<int> list = struct_->GetDetailList(id);
  // Declared outside the loop because the loop at the end goes on from it: with three details in
  // the structure it starts at index 3 and hides the tabs from there on.
  int i = 0;
  for (; i < static_cast<int>(list.size()) && i < kHierarchicalDetailCount; ++i) {
    const int did = list[static_cast<std::size_t>(i)];
    TDetailViewInfo& level = *details_[static_cast<std::size_t>(i)];
    TStaticSet& ds = *level.DataSet();
    const bool visible = struct_->GetDetailVisible(did);
    tabVisible_[static_cast<std::size_t>(i)] = visible;
    if (pages && pages->Pages(i)) pages->Pages(i)->SetTabVisible(visible);
    // A hidden detail keeps its slot, so later details keep their numbers, but its description is
    // not read and its dataset stays without fields.
    if (!visible) continue;
    ds.DisableControls();
    try {
      const std::string name = struct_->GetInterfaceName(did);
      level.LoadInterface(did, struct_->GetStateDetNumber(did), name, GetInterfaceXMLDescription(name), 1,
                          factory_.get(), queryManager_);
      // Pairs the caption's key with the detail's own field. FillCaptionReference later copies the
      // one into the other, and "_MasterFieldN" parameters are resolved through the same pairs.
      level.InitRefFields(struct_->GetMasterField(did), struct_->GetDetailField(did));
      level.SetGridColumns();
      setSystemFields(level, false);
      level.ExpandedColumns().InitColumnsInColumns(*level.Grid(), &ds, level.Grid()->Name());
      level.ExpandedColumns().SetLevels(*level.Grid());
      prepareDataSet(level);
      applyLevelScript(level, i + 1);
      PrepareView(level);
      // Recorded after the level has loaded completely. The first visible detail need not be
      // number 0: if detail 0 is hidden and detail 1 is not, the value is 1.
      if (firstVisibleDetail_ < 0) firstVisibleDetail_ = i;
      if (pages && pages->Pages(i)) pages->Pages(i)->SetCaption(struct_->GetName(did));
      // Decided by the details below this one in the structure: with no visible ones the button
      // would lead nowhere.
      if (struct_->GetVisibleDetailCount(did) == 0) level.HideDetailButton();
      else level.ShowDetailButton();
    } catch (...) {
      ds.EnableControls();
      throw;
    }
    ds.EnableControls();
  }
  for (; i < kHierarchicalDetailCount; ++i)
    if (pages && pages->Pages(i)) pages->Pages(i)->SetTabVisible(false);
}

void TaxHierarchical::PrepareView(TSingleViewInfo& level) {
  // The form's scripts hear of the level; their errors do not stop it.
  try {
    FireFormEvent("НаИнициализациюПредставления",
                  {Variant(level.DetailNumber()), Variant(level.InterfaceName()), Variant(1)});
  } catch (const std::exception&) {
  }
  // Clearable links: their columns offer "Очистить".
  for (const auto& [parent, info] : level.LinkedFields()) {
    (void)parent;
    for (int k = 0; info && k < static_cast<int>(info->Links().size()); ++k) {
      const TFieldLinkInfo& link = *info->Links()[static_cast<std::size_t>(k)];
      // Bit 0x40 marks a link that may be emptied by the user; the rest keep their columns as they
      // are.
      if ((link.Flags & 0x40) == 0) continue;
      if (TColumn* c = level.Grid()->ColumnByFieldName(link.FieldName)) {
        c->PickList = {"Очистить"};
        c->Options |= coPickList;
        // Captures nothing and finds the dataset through the column itself. The chosen index is
        // ignored because the list has a single entry.
        c->OnCloseUpList = [](TColumn* column, const std::vector<std::string>&, int) {
          if (TStaticSet* ds = column->Grid() ? column->Grid()->DataSet() : nullptr)
            if (TField* f = ds->FindField(column->FieldName)) {
              // As with the check boxes, a browsed row must enter editing before its field can be
              // cleared.
              if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
              f->Clear();
            }
        };
      }
    }
  }
  // Comes after the links and before the title check below, which looks for the ControlResult
  // column.
  level.AddControlFields();
  // The control mark is a picture column: it shows no field name as title.
  if (TColumn* c = level.Grid()->ColumnByFieldName("ControlResult"); c && c->Caption() == "ControlResult")
    c->Title.Caption = " ";
  level.CreateEnums(GridNo(0));
}

// ---- reading the data ---------------------------------------------------------

void TaxHierarchical::OpenCaption() {
  // Cached comparison values belong to the rows about to be replaced. They are dropped even when
  // the form is not yet initialised and the method returns on the next line.
  drawCache_.clear();
  if (!initialised_) return;
  // The results belong to the documents being reread, so their set is restarted together with the
  // caption.
  controlResult_->Close();
  controlResult_->Open();
  TaxMaster8Detail::OpenCaption();
  FireFormEvent("НаОперациюСТаблицей", {Variant(2), Variant(-1), Variant(dsoOpen)});
  // Linked values are brought in line after the rows have been read, and the locks are refreshed
  // last, on the finished rows.
  caption_->SynchronizeValuesLinkedFields(true);
  if (TLocksControl* locks = caption_->Locks()) locks->RefreshCache();
}

void TaxHierarchical::OpenDetail(int index) {
  // The index counts details from 0 while the cache is keyed by dataset, hence the + 1. A hidden
  // detail loses its cached values too, although it is not read.
  drawCache_.erase(DataSetNo(index + 1));
  if (!initialised_ || !DetailTabVisible(index)) return;
  TaxMaster8Detail::OpenDetail(index);
  // The history is shown as it was recorded.
  if (!AuditMode()) details_[static_cast<std::size_t>(index)]->SynchronizeValuesLinkedFields(true);
  if (TLocksControl* locks = details_[static_cast<std::size_t>(index)]->Locks()) locks->RefreshCache();
}

// ---- SQL parameters -----------------------------------------------------------

bool TaxHierarchical::GetParamValueFromCaption(const std::string& name, int detailNumber, std::string& value) {
  // A negative number stands for the caption's own script. A number without a view gives false,
  // which the caller sees as an unresolved parameter.
  TSingleViewInfo* level = detailNumber < 0 ? static_cast<TSingleViewInfo*>(caption_.get()) : GetDetailInfo(detailNumber);
  if (!level || !caption_) return false;
  std::string fieldName;
  static const std::string kMaster = "_MasterField";
  if (StartsWithText(name, kMaster)) {
    const std::string rest = name.substr(kMaster.size());
    // Accepts one to six digits and nothing else, which keeps std::stoi from throwing on text or
    // on a number too large for an int.
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos || rest.size() > 6) return false;
    const int n = std::stoi(rest);
    // The number picks a reference pair, so "_MasterField1" needs a level with at least two of
    // them.
    if (n >= level->GetRefFieldsCount()) return false;
    // The loop below cuts nine characters as long as the name begins with "_Caption": the eight of
    // the prefix and the one after it. "_Caption_ID" thus becomes "ID", the name by which the
    // caption's dataset knows the field.
    fieldName = level->GetKeyCaptionField(n);
    while (StartsWithText(fieldName, "_Caption") && fieldName.size() >= 9) fieldName = fieldName.substr(9);
  } else if (!name.empty() && name[0] == '_') {
    // The plain form: "_Number" asks for the caption field "Number".
    fieldName = name.substr(1);
  } else {
    return false;
  }
  TStaticSet& caption = *CaptionSet();
  TField* f = caption.Active() ? caption.FindField(fieldName) : nullptr;
  if (!f) return false;
  // A caption without rows still counts as an answer, with empty text, so the detail's query can
  // run and not fail on an unresolved parameter.
  value = caption.IsEmpty() ? std::string() : f->AsString();
  // The history of a document is read by the document's identifier.
  if (AuditMode())
    if (TField* id = caption.FindField("ID")) value = caption.IsEmpty() ? std::string() : id->AsString();
  // An empty InnerNumber is reported as not found for detail 3 alone; GetSQLParametr then raises
  // its exception for that detail, while others receive the empty text.
  return !(value.empty() && SameText(fieldName, "InnerNumber") && detailNumber == 3);
}

// Sorts a parameter into one of three outcomes: handled with a value, left unhandled for others,
// or an exception. The exception is kept for details, whose queries must not run with a parameter
// nobody filled.
void TaxHierarchical::GetSQLParametr(TSQLParam& param, int detailNumber) {
  const std::string& name = param.Name;
  if (SameText(name, "pBudget")) {
    param.Value = "1";
    param.Handled = true;
    return;
  }
  // Left unhandled on purpose of this branch: the early return keeps these two names from reaching
  // the exception at the end.
  if (SameText(name, "pKelv") || SameText(name, "pParamList")) return;
  // Has its own branch so that a missing master value does not raise an exception: the parameter
  // is then marked unhandled, with "0" as its value.
  if (SameText(name, "_MasterField0")) {
    param.Value = "1";
    std::string v;
    param.Handled = GetParamValueFromCaption(name, detailNumber, v);
    param.Value = param.Handled ? v : "0";
    return;
  }
  // Parameters of the caption's script (detail number -1), of a kind other than 0, and the audit
  // flag are passed over without a value and without an exception.
  if (param.Kind != 0 || detailNumber < 0 || SameText(name, "IsAudit")) return;
  std::string v;
  if (GetParamValueFromCaption(name, detailNumber, v)) {
    param.Value = v;
    param.Handled = true;
    return;
  }
  throw Exception("В SQL-запросе для детализации " + std::to_string(detailNumber) +
                  " остался необработанный параметр \"" + name + "\"");
}

bool TaxHierarchical::ScriptParameter(int number, const std::string& name, int kind, Variant& value) {
  // The audit mode's sections ("[$IsAudit ...]") and value.
  if (SameText(name, "IsAudit")) {
    // False outside the audit mode means that the parameter has no value, and the sections that
    // depend on it are not switched on.
    if (!AuditMode()) return false;
    value = Variant(1);
    return true;
  }
  TSQLParam p;
  p.Name = name;
  p.Kind = kind;
  // Script 0 is the caption's, so it becomes detail number -1, and script n becomes detail n - 1.
  GetSQLParametr(p, number - 1);
  if (!p.Handled) return false;
  // A caption field is bound as the value it holds, not as its text.
  std::string field;
  // Names that begin with "_MasterField" are excluded because they carry an index and not a field
  // name; they keep the text value found by GetSQLParametr.
  if (!name.empty() && name[0] == '_' && !StartsWithText(name, "_MasterField")) field = name.substr(1);
  TStaticSet& caption = *CaptionSet();
  if (TField* f = !field.empty() && caption.Active() && !caption.IsEmpty() ? caption.FindField(field) : nullptr)
    value = f->AsVariant();
  else
    value = Variant(p.Value);
  return true;
}

// ---- new records and defaults -------------------------------------------------

bool TaxHierarchical::PasteInProgress() const {
  for (int i = 0; i <= kHierarchicalDetailCount; ++i)
    if (TStaticSet* ds = DataSetNo(i); ds && ds->GetParam("InPasteMode") == "1") return true;
  return false;
}

// Copies the caption's key values into a new detail row so that it belongs to the current
// document. The caption has no row above it and is skipped, as is a pair with one of its fields
// missing.
void TaxHierarchical::FillCaptionReference(TSingleViewInfo& level) {
  if (&level == caption_.get()) return;
  TStaticSet& caption = *CaptionSet();
  TStaticSet& ds = *level.DataSet();
  for (int i = 0; i < level.GetRefFieldsCount(); ++i) {
    TField* key = caption.FindField(level.GetKeyCaptionField(i));
    TField* ref = ds.FindField(level.GetRefCaptionField(i));
    if (key && ref) ref->SetValue(key->AsVariant());
  }
}

// Applies those rows of the level's default table that carry the given type: dvtInit for a new
// record, dvtPost before saving. A field that already holds a value is left alone, so repeated
// calls overwrite nothing.
void TaxHierarchical::FillDefaultValues(TSingleViewInfo& level, int type) {
  TStaticSet& defs = level.DefaultValues();
  TStaticSet& ds = *level.DataSet();
  if (!defs.Active()) return;
  TField* defType = defs.FindField("DefType");
  TField* fieldName = defs.FindField("FieldName");
  TField* value = defs.FindField("Value");
  TField* source = defs.FindField("Source");
  if (!defType || !fieldName || !value || !source) return;
  for (defs.First(); !defs.Eof(); defs.Next()) {
    if (defType->AsInteger() != type) continue;
    TField* target = ds.FindField(fieldName->AsString());
    if (!target || !target->IsNull()) continue;
    const std::string from = Trim(source->AsString());
    // An empty Source makes Value a literal; otherwise Value is the name of a field in an upper
    // level. A Value of "1" without a source writes 1, while "Number" with the source "Caption"
    // copies the caption's Number.
    if (!from.empty()) {
      const std::vector<TStaticSet*>& upper = level.UpperLevels();
      TStaticSet* sourceSet = nullptr;
      if (SameText(from, "Caption") && !upper.empty()) sourceSet = upper.back();
      else if (SameText(from, "GeneralCaption") && !upper.empty()) sourceSet = upper.front();
      // Reached for an unknown source name and also for a level without upper levels, where
      // neither name can be resolved.
      if (!sourceSet) throw Exception("TaxHierarchical.FillDefaultValues: недопустимый параметр в описании");
      TField* sourceField = sourceSet->FindField(value->AsString());
      if (!sourceField)
        throw Exception("TaxHierarchical.FillDefaultValues: поле \"" + value->AsString() + "\" в заголовке не найдено");
      target->SetAsString(sourceField->AsString());
    } else {
      // A column that carries a value of its own keeps it; a field without
      // a column takes the default.
      TColumn* column = level.Grid() ? level.Grid()->ColumnByFieldName(target->FieldName()) : nullptr;
      // FillColumnDefaults writes the column's own text, so the literal from the description gives
      // way to it. Defaults copied from an upper level do not pass this check.
      if (column && !column->DefaultText.empty()) continue;
      target->SetAsString(value->AsString());
    }
  }
}

// The order sets the precedence. The caption's keys come first, then the defaults of the columns,
// then those of the description; the last two fill null fields only, so an earlier value stays.
void TaxHierarchical::InitNewRecord(TSingleViewInfo& level) {
  FillCaptionReference(level);
  FillColumnDefaults(level);
  FillDefaultValues(level, dvtInit);
}

// The fields listed by the level must not be taken over from the copied row. They are emptied
// before InitNewRecord so that it finds them null and can give them defaults.
void TaxHierarchical::ClearNonPasteFields(TSingleViewInfo& level) {
  for (const std::string& name : level.NotPasteFields())
    if (TField* f = level.DataSet()->FindField(name)) f->Clear();
}

void TaxHierarchical::FillLinkedDefaultValues(TSingleViewInfo& level) {
  for (const auto& [parent, info] : level.LinkedFields()) {
    (void)parent;
    if (info) info->SetDefaultValues();
  }
}

// A pasted record is not filled here, because the defaults would mix with the values still being
// copied; DataSetOperation makes up for it before the record is posted.
void TaxHierarchical::InitPK(TStaticSet& /*caption*/) {
  if (caption_ && !PasteInProgress()) InitNewRecord(*caption_);
}

// The number counts datasets, so detail n - 1 is meant. A number without a view is ignored.
void TaxHierarchical::InitPKDetail(int number, TStaticSet& /*detail*/) {
  if (TDetailViewInfo* level = GetDetailInfo(number - 1); level && !PasteInProgress()) InitNewRecord(*level);
}

// Called on both sides of a table operation. Before it, exceptions refuse the change and new rows
// receive their missing values; after it, scripts are told and locks are refreshed.
void TaxHierarchical::DataSetOperation(int number, TStaticSet& ds, int operation, bool after) {
  // Scrolling keeps the cached comparisons, since their key includes the record; any other
  // operation may change values, so they are dropped.
  if (operation != dsoScroll) drawCache_.erase(&ds);
  TSingleViewInfo* level = ViewByDataset(&ds);
  if (!level || !initialised_) return;
  const bool caption = number == 0;
  const int detail = caption ? -1 : number - 1;
  auto tableEvent = [&] {
    FireFormEvent("НаОперациюСТаблицейПредставления",
                  {Variant(1), Variant(detail), Variant(operation), Variant(level->InterfaceName()),
                   Variant(Ptr<IInterface>(GetDataSetAdapter(ProjectRef(), Ptr<TStaticSet>(CaptionSet()), false)))});
  };
  if (!after) {
    // The details of a deleted caption record take no changes.
    if (!caption && captionDeleted() &&
        (operation == dsoInsert || operation == dsoEdit || operation == dsoDelete))
      throw Exception("Операция невыполнима в настоящий момент");
    if (operation == dsoInsert && !CanInsertRow(&ds))
      throw Exception("Операция невыполнима в настоящий момент");
    // Sent before the deletion, while scripts can still read the row that is about to go.
    if (operation == dsoDelete) tableEvent();
    if (operation == dsoPost) {
      // A pasted row is first cleared of what must not be copied and then initialised. A new
      // detail row is initialised a second time to fill what is still null. A caption row entered
      // by hand has had its defaults from InitPK.
      if (ds.State() == TDataSetState::dsInsert) {
        if (PasteInProgress()) {
          ClearNonPasteFields(*level);
          InitNewRecord(*level);
        } else if (!caption) {
          InitNewRecord(*level);
        }
      }
      // Applies to edited rows as well as new ones, and comes before the linked defaults and the
      // script event, so scripts see the row as it will be saved.
      FillDefaultValues(*level, dvtPost);
      FillLinkedDefaultValues(*level);
      tableEvent();
    }
    return;
  }
  if (caption && (operation == dsoPost || operation == dsoRefresh))
    FireFormEvent("НаОперациюСТаблицей", {Variant(2), Variant(-1), Variant(operation)});
  if (operation == dsoPost) {
    if (TLocksControl* locks = level->Locks()) locks->RefreshCacheRecord();
    // Saving the caption can change what its details allow, so their locks are reread too.
    if (caption)
      for (const auto& d : details_)
        if (d && d->Locks()) d->Locks()->RefreshCache();
  }
}

// ---- rules --------------------------------------------------------------------

bool TaxHierarchical::StdGridHandBookByCol(TCoolGrid& grid, TColumn* column) {
  // The result tells whether the request was taken, not whether a value was chosen. Three sources
  // are tried in turn: linked fields, the column an expanded one inherits from, and the named
  // classifiers.
  if (!column) return false;
  TStaticSet* ds = grid.DataSet();
  TSingleViewInfo* level = ViewByDataset(ds);
  if (!level) level = GetCurrentView();
  if (!level || !ds) return false;
  const std::string& name = column->FieldName;
  // 1. The first linked field that offers a handbook for the field.
  for (const auto& [parent, info] : level->LinkedFields()) {
    (void)parent;
    if (!info || !info->CanShowHandbook(name)) continue;
    // The modal kind is told which row set, field and grid it works for; the others open on their
    // own.
    if (auto* modal = dynamic_cast<TLinkedFieldInfoModal*>(info.get())) modal->ShowHandbook(*ds, name, &grid);
    else info->ShowHandbook();
    // The form takes the front again, and the workplace hears of it.
    if (info->NeedActivateAfterHandbook()) {
      ActivateInterface();
      if (Ptr<IParamsCollection> params = FrameParamsCollection()) {
        // The notification is wrapped in an update of the collection, and the catch block closes
        // that update before the exception goes on.
        params->BeginUpdate();
        try {
          if (Ptr<IWorkPlaceNotif> notif = Query<IWorkPlaceNotif>(params)) notif->WorkPlaceNotify(0, wpnActivate);
        } catch (...) {
          params->EndUpdate();
          throw;
        }
        params->EndUpdate();
      }
    }
    return true;
  }
  // 2. An expanded column sends the request to the column it stands for.
  if (TExpandedColumnInfo* e = level->ExpandedColumns().FindColumn(name); e && !e->InheritColumn().empty())
    if (TColumn* source = grid.ColumnByFieldName(e->InheritColumn()); source && source != column)
      return StdGridHandBookByCol(grid, source);
  // 3. A named classifier: the workplace's choice of its record writes the
  // chosen code.
  const std::string cls = level->NamedClsName(name);
  const int type = cls.empty() ? -1 : NamedClsType(cls);
  if (type >= 0) {
    Ptr<IClsSelect> select = ProjectService<IClsSelect>(kClsSelectService);
    TField* field = ds->FindField(name);
    if (!select || !field) return false;
    // The keyboard focus comes back to where it was.
    TControl* focused = Form()->ActiveControl();
    std::int64_t id = 0;
    const int chosen = select->Select(type, 256, "", id);
    if (focused) Form()->SetActiveControl(focused);
    // Any answer but 1 means that no record was chosen. The request still counts as handled, so
    // the method returns true and leaves the field untouched.
    if (chosen != 1) return true;
    Ptr<IClsLocate> locate = select->ClsLocate();
    Ptr<TStaticSet> record = locate ? locate->Locate(type, id) : nullptr;
    TField* code = record ? record->FindField("Code") : nullptr;
    // A record that cannot be found or has no Code field leaves the old value in place.
    if (!code) return true;
    if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
    field->SetAsString(Trim(code->AsString()));
    return true;
  }
  return false;
}

// Spreads a change through the level's links in one of two directions: a new parent value refills
// the linked fields, and a new value in an active link looks the parent up.
void TaxHierarchical::StdFieldChange(TField& field) {
  drawCache_.erase(field.DataSet());
  if (field.Calculated() || !field.DataSet()) return;
  TSingleViewInfo* level = ViewByDataset(field.DataSet());
  if (!level) level = GetCurrentView();
  if (!level) return;
  TStaticSet& ds = *field.DataSet();
  for (const auto& [parent, info] : level->LinkedFields()) {
    (void)parent;
    // Filling the linked fields changes fields again and so leads back here. Skipping a link that
    // is already synchronising ends that circle.
    if (!info || info->Synchronizing()) continue;
    if (SameText(info->ParentField(), field.FieldName())) info->SynchronizeValues(ds);
    else if (info->IsActiveLink(field.FieldName())) info->LookupByActiveField(ds, field.FieldName());
  }
}

// Refuses a value by raising an exception that carries the link's message. Links are asked first,
// then the classifier. Values being pasted or written by a synchronising link are not questioned.
void TaxHierarchical::StdValidate(TField& field) {
  if (field.Calculated() || PasteInProgress() || !field.DataSet()) return;
  TSingleViewInfo* level = ViewByDataset(field.DataSet());
  if (!level) return;
  for (const auto& [parent, info] : level->LinkedFields()) {
    (void)parent;
    std::string message;
    if (info && !info->Synchronizing() && !info->ValidateValueChange(*field.DataSet(), field.FieldName(), message))
      throw Exception(message);
  }
  const std::string cls = level->NamedClsName(field.FieldName());
  if (!cls.empty() && !CheckNamedClsCode(cls, field.AsVariant())) throw Exception("Неверное значение классификатора.");
}

// Says whether the cell holds something other than the value its link derives from the parent
// field. A null on either side, or an empty derived value, does not count as a disagreement.
bool TaxHierarchical::FieldDisagrees(TLinkedFieldInfo& linked, TFieldLinkInfo& link, TStaticSet& ds,
                                     const std::string& fieldName) {
  TField* field = ds.FindField(fieldName);
  TField* main = ds.FindField(linked.ParentField());
  if (!field || field->IsNull() || !main || main->IsNull()) return false;
  std::string value;
  try {
    if (!cachedLinkedValue(linked, link, ds, *main, value)) return false;
  } catch (const std::exception&) {
    // This runs while cells are painted, so a failed lookup leaves the cell in its normal colour
    // instead of breaking the drawing.
    return false;
  }
  // Blanks at the ends and the case of letters are ignored, so " abc" agrees with "ABC".
  return !value.empty() && !SameText(Trim(value), Trim(field->AsString()));
}

// Refuses a dataset that belongs to no level and the details of a deleted document. The locks are
// asked about the current row, so without a row, or without locks, the answer is true.
bool TaxHierarchical::CanDeleteRow(TStaticSet* dataSet) {
  TSingleViewInfo* level = ViewByDataset(dataSet);
  if (!dataSet || !level) return false;
  if (level != caption_.get() && captionDeleted()) return false;
  if (TLocksControl* locks = level->Locks(); locks && dataSet->Active() && !dataSet->IsEmpty())
    return !locks->DeleteLock() && (level == caption_.get() || !locks->DetailsLock(4));
  return true;
}

void TaxHierarchical::ModifyQuery(TCoolGrid& grid, int kind, bool& allowed) {
  TStaticSet* ds = grid.DataSet();
  TSingleViewInfo* level = ViewByDataset(ds);
  // A detail of a deleted caption record takes nothing, and its editor closes.
  if (level && level != caption_.get() && captionDeleted()) {
    allowed = false;
    // An editor opened before the document was deleted is closed without keeping its text.
    grid.CancelEdit();
    return;
  }
  // A document of a closed period offers no changes (a new document is
  // not the current one's).
  if (ds && level && (kind == 1 || kind == 2 || (kind == 0 && level != caption_.get())) && RecordLockDate(ds)) {
    // Deleting, editing and adding detail rows end here for a closed period; a new caption record
    // is let through because the date tested belongs to the current document.
    allowed = false;
    return;
  }
  // Kind 0 is an insert, 1 a delete and 2 an edit of the selected column. Each case combines its
  // rule with the incoming value, so a refusal made earlier is not turned back into permission.
  switch (kind) {
    case 0: allowed = allowed && !grid.ReadOnly() && CanInsertRow(ds); break;
    case 1: allowed = allowed && !grid.ReadOnly() && CanDeleteRow(ds); break;
    // The administrator mode skips the column rules, and a grid without a selected column has none
    // to ask. The closed period above has already been tested by then.
    case 2: allowed = allowed && (adminMode_ || !grid.SelectedColumn() || CanModifyColumn(grid.SelectedColumn())); break;
    default: break;
  }
}

// True while the current caption row is marked as deleted but still present in the dataset; with
// no rows at all there is nothing to lock.
bool TaxHierarchical::captionDeleted() const {
  TStaticSet& caption = *CaptionSet();
  return caption.Active() && !caption.IsEmpty() && caption.UpdateStatus() == usDeleted;
}

// The caption grid alone is told to refresh, yet the flag is not bound to it: ModifyQuery and
// CanModifyColumn honour it for detail grids too.
void TaxHierarchical::SetAdminMode(bool on) {
  adminMode_ = on;
  if (GridNo(0)) GridNo(0)->ColumnsChanged();
}

// The order of the tests is the rule. A read-only grid, a hidden column and a read-only field
// refuse even an administrator; after those the administrator mode permits, and only then come
// deletion, locks and document states.
bool TaxHierarchical::CanModifyColumn(TColumn* column) {
  // The fields of stored attributes are decided by their containers.
  Ptr<IStoredAttrManager> attrs = ProjectService<IStoredAttrManager>(kStoredAttrManagerService);
  // The attribute manager is demanded up front, so its absence shows at the first question and not
  // just for columns with stored attributes.
  if (!attrs) throw Exception("TaxHierarchical.CanModifyColumn: не возможно получуть IStoredAttrManager");
  if (!column || !column->Grid() || column->Grid()->ReadOnly()) return false;
  // The editing switch of a level's column is its field's: a column of a
  // pick list is read-only as text and still edited through its list.
  if (!column->Visible()) return false;
  if (TField* f = column->Field(); f && f->ReadOnly()) return false;
  if (adminMode_) return true;
  TStaticSet* ds = column->Grid()->DataSet();
  TSingleViewInfo* level = ViewByDataset(ds);
  if (!level) level = GetCurrentView();
  // A column outside the form's levels has no locks or states to ask, so it may be changed.
  if (!level) return true;
  if (level != caption_.get() && captionDeleted()) return false;
  if (TLocksControl* locks = level->Locks(); locks && ds && ds->Active() && !ds->IsEmpty())
    if (locks->FieldLock(column->FieldName)) return false;
  // In the documents' states the state decides what may still change: a
  // field of a stored attribute by the container it belongs to.
  if (StateMode() == 3) {
    // Such a field is judged by the name of its container, which the state control is asked about
    // in place of the field. If no container is named, the check falls through to the field's own
    // name.
    if (SameText(level->FieldAttributeSet(column->FieldName), kThisAttrSet)) {
      const std::string container = Trim(attrs->ObjectAttribute(level->FieldTag(column->FieldName), kAttrContainerName));
      if (!container.empty()) return !lockedByState(column, container);
    }
    return !ColumnLockByState(column);
  }
  return true;
}

bool TaxHierarchical::ColumnLockByState(TColumn* column) {
  return column && lockedByState(column, column->FieldName);
}

// Asks the state control whether the document's state forbids changing the given name on the
// column's level. Without a state field, a state control or a level nothing is locked.
bool TaxHierarchical::lockedByState(TColumn* column, const std::string& name) {
  TStaticSet& caption = *CaptionSet();
  TField* stateField = caption.FindField("DocStateRef");
  TDocStateControl* states = StateControl();
  if (!column || !stateField || !states) return false;
  TStaticSet* ds = column->Grid() ? column->Grid()->DataSet() : nullptr;
  TSingleViewInfo* level = ViewByDataset(ds);
  if (!level) level = GetCurrentView();
  if (!level) return false;
  std::int64_t state = 0;
  if (!caption.Active() || caption.IsEmpty() || stateField->IsNull()) {
    // A record without a state is free; an empty level is in the start state.
    if (ds && ds->Active() && !ds->IsEmpty()) return false;
    // An empty level has no document to take a state from, so it is judged as a new document would
    // be.
    state = BeginState();
  } else {
    state = stateField->AsVariant().AsInt64();
  }
  // The caption's state decides for details as well; the level's own number tells the state
  // control which part of the document is meant.
  return !states->CanModify(state, level->StateDetNumber(), name);
}

// The caption and the details follow different rules: a new document needs a start state, while a
// detail row needs a document that is still open to changes.
bool TaxHierarchical::CanInsertRow(TStaticSet* dataSet) {
  if (!dataSet) return false;
  TSingleViewInfo* level = ViewByDataset(dataSet);
  // A level without a lock control is not restricted here at all: neither states nor a deleted
  // caption are looked at. DataSetOperation tests the deleted caption separately.
  if (!level || !level->Locks()) return true;
  const bool states = StateMode() == 3;
  // A new document starts in the start state: none, no new documents.
  if (level == caption_.get()) return !states || BeginState() != -1;
  if (captionDeleted()) return false;
  TStaticSet& caption = *CaptionSet();
  if (!caption.Active() || caption.IsEmpty()) return true;
  if (states)
    if (TField* f = caption.FindField("DocStateRef"); f && !f->IsNull()) {
      const int kind = StateControl()->StateKind(f->AsVariant().AsInt64());
      // Detail rows can be added only while the document is in work or has been returned; other
      // kinds of state refuse before the locks are asked.
      if (kind != kStateKindInWork && kind != kStateKindReturned) return false;
    }
  return !level->Locks()->InsertLock() && !level->Locks()->DetailsLock(2);
}

bool TaxHierarchical::CheckNamedClsCode(const std::string& clsName, const Variant& value) {
  // Emptying a field is permitted here; whether a value is required is not this check's concern.
  if (value.IsNull() || value.IsEmpty()) return true;
  // These two accept any value. "TenderObjects" has no code in NamedClsType, so without this line
  // each of its values would be refused just below.
  if (SameText(clsName, "OKDP") || SameText(clsName, "TenderObjects")) return true;
  const int type = NamedClsType(clsName);
  Ptr<IClsSelect> select = ProjectService<IClsSelect>(kClsSelectService);
  if (type < 0 || !select) return false;
  // A classifier the workplace does not keep cannot be checked here.
  const int answer = select->CheckCode(type, value.AsString());
  // An answer of -1 passes just as 0 does; any other makes StdValidate reject the value.
  return answer == 0 || answer == -1;
}

// The dataset is tested for null and nothing more: the date comes from the caption's current row,
// so detail rows share their document's answer.
bool TaxHierarchical::RecordLockDate(TStaticSet* dataSet) {
  if (!dataSet) throw Exception("RecordLockDate. DataSet=nil");
  TField* f = GetLockDateField();
  // It is the right that lifts the lock, not the switched-on administrator mode. A document
  // without a date is not locked.
  if (!f || CanAccess(kAdminRightName) || f->IsNull()) return false;
  // The workplace's closed periods decide.
  return DateLocked(f->AsVariant());
}

// Answers the question whether lock errors may be ignored with yes for details whose tab is
// hidden, since they have no description loaded. Unknown names give null.
Variant TaxHierarchical::GetObjProp(TStaticSet* dataSet, const std::string& name) {
  if (SameText(name, "$LocksIgnoreErrors")) {
    for (int i = 0; i < kHierarchicalDetailCount; ++i)
      if (dataSet && DataSetNo(i + 1) == dataSet) return Variant(!DetailTabVisible(i));
    return Variant(false);
  }
  return Variant::Null();
}

// Despite the method's name, true for visible shows the column and false hides it.
void TaxHierarchical::HiddenColumnByField(TCoolGrid& grid, const std::string& fieldName, bool visible) {
  TColumn* c = grid.ColumnByFieldName(fieldName);
  if (!c)
    throw Exception("Ошибка в модуле: TaxTender.HiddenColumnByField: столбец с именем поля \"" + fieldName +
                    "\" не найден");
  if (visible) c->Options &= ~static_cast<unsigned>(coHidden);
  else c->Options |= coHidden;
  grid.ColumnsChanged();
}

// Sums the level's total fields over the selected rows, or over the current one without a
// selection, and returns the text to show. For the caption, one detail's rows are summed along
// with each document.
std::string TaxHierarchical::CalcTotal(bool onCaption) {
  TSingleViewInfo* level = onCaption ? static_cast<TSingleViewInfo*>(caption_.get()) : GetCurrentView();
  if (!level) throw Exception("Операция невыполнима в настоящий момент");
  // GetCurrentView can fall back to the caption, so the flag is taken again from the level
  // actually found.
  onCaption = level == caption_.get();
  TCoolGrid* grid = level->Grid();
  TStaticSet* ds = grid ? grid->DataSet() : nullptr;
  if (!ds || !ds->Active() || ds->State() != TDataSetState::dsBrowse)
    throw Exception("Операция невыполнима в настоящий момент");
  TCalcData sums(*ds, level->CalcTotalFieldNames());
  // On the caption page the documents' rows are summed too: the purchase
  // requests' accepted sums of detail 0, elsewhere the sums of detail 1.
  const bool purchase = GetRemoteRegPath().find("ЗаявкиНаЗакупку") != std::string::npos;
  const int detailIndex = purchase ? 0 : 1;
  TDetailViewInfo* detail = onCaption ? GetDetailInfo(detailIndex) : nullptr;
  TStaticSet* rows = detail && DetailTabVisible(detailIndex) ? detail->DataSet() : nullptr;
  std::unique_ptr<TCalcData> detailSums;
  if (rows)
    detailSums = std::make_unique<TCalcData>(
        *rows, purchase ? std::vector<std::string>{"AcceptSumma", "SummaYear2", "SummaYear3", "SummaOtherYears"}
                        : std::vector<std::string>{"SUMMA", "SummaYear2", "SummaYear3", "SummaYear4", "SummaOtherYears"});
  // Rows not yet saved are summed as loaded, for their own document only.
  const bool rowsPending = rows && rows->Active() && rows->UpdatesPending();
  // With unsaved rows a selection is accepted only if it is the current document alone, because
  // the rows of other documents could not be loaded without giving up the pending ones.
  if (rowsPending && grid->HasSelection() &&
      (grid->SelectionCount() > 1 || !grid->IsBookmarkSelected(ds->GetBookmark())))
    throw Exception("Операция невыполнима в настоящий момент");
  auto addDetail = [&] {
    if (!detailSums) return;
    // Reads the detail for the caption row now current, so that AddAll sums that document's rows.
    // Pending rows are used as they stand, since rereading would replace them.
    if (!rowsPending) OpenDetail(detailIndex);
    detailSums->AddAll();
  };
  if (!grid->HasSelection()) {
    sums.Add();
    addDetail();
  } else {
    // The caption's dataset stands on each selected row in turn, which is what both sums rely on.
    grid->ForSelection([&](TStaticSet&) {
      sums.Add();
      addDetail();
    });
    // The detail was last read for a document of the selection; this brings it back in line with
    // the caption's current row.
    if (detailSums && !rowsPending) OpenDetail(detailIndex);
  }
  std::string message = sums.SumText() + (detailSums ? detailSums->SumText() : std::string());
  std::string out;
  // Puts " p." before each line break: "A: 5\r\nB: 7" becomes "A: 5 p.\r\nB: 7". The search goes
  // on at end + 2, past the two characters of the break, and text after the last break is added
  // unchanged.
  for (std::size_t at = 0;;) {
    const std::size_t end = message.find("\r\n", at);
    if (end == std::string::npos) {
      out += message.substr(at);
      break;
    }
    out += message.substr(at, end - at) + " p.\r\n";
    at = end + 2;
  }
  return "Сумма по выделенным документам:\n\r\n\r" + out;
}

void TaxHierarchical::FillControlResultNumbers() {
  // The number's field comes from the caption's description; if it names none, the results keep
  // empty numbers and the panel is not opened here.
  const std::string numberField = caption_ ? caption_->NumberField() : std::string();
  TStaticSet& caption = *CaptionSet();
  TStaticSet& results = *controlResult_;
  if (numberField.empty() || !caption.Active() || !results.Active() || results.IsEmpty()) return;
  TField* source = caption.FindField(numberField);
  if (!source) return;
  TField* id = results.FieldByName("ID");
  TField* number = results.FieldByName("Number");
  caption.DisableControls();
  // Locate moves the caption's current row, so its identifier is remembered and the row is found
  // again afterwards. The controls are switched off meanwhile so that the grid does not follow the
  // search.
  const Variant keep = caption.FindField("ID") && !caption.IsEmpty() ? caption.FieldByName("ID")->AsVariant() : Variant::Null();
  for (results.First(); !results.Eof(); results.Next())
    if (caption.Locate("ID", id->AsVariant())) {
      // The source field reads the row just located, so each result takes the number of its own
      // document; results whose document is not in the caption are passed over.
      results.Edit();
      number->SetAsString(source->AsString());
      results.Post();
    }
  if (!keep.IsNull()) caption.Locate("ID", keep);
  caption.EnableControls();
  // The panel grows to show the results.
  controlPanel_->SetVisible(true);
  // Raises a low panel but leaves a higher one as the user set it.
  if (controlPanel_->Height() < 60) controlPanel_->SetHeight(60);
}

// Moves the caption to the document of the current result; false means that there is no result or
// that the document is not among the loaded ones.
bool TaxHierarchical::LocateControlResult() {
  TStaticSet& results = *controlResult_;
  if (!results.Active() || results.IsEmpty()) return false;
  return CaptionSet()->Locate("ID", results.FieldByName("ID")->AsVariant());
}

void TaxHierarchical::ActivateInterface() {
  TaxMaster8Detail::ActivateInterface();
  // The button's present state is tested first, so a hidden one stays hidden and the database is
  // not asked about it.
  if (signButton_) signButton_->SetVisible(signButton_->Visible() && NeedShowEDSButton());
}

// Asks the database whether the form's document class is signed. Each missing condition and any
// exception gives false, so trouble here hides the button without disturbing the activation of the
// form.
bool TaxHierarchical::NeedShowEDSButton() {
  try {
    IProject* project = HostProject();
    if (!project || DocClass() == 0) return false;
    if (Trim(PrjContextValue(project, kContextSignAlias).AsString()).empty()) return false;
    Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project->QueryManager());
    if (!qm) return false;
    auto answer = Make<TStaticSet>();
    answer->Open();
    Ptr<IParamValues> params = NewParams({{"DocClass", Variant(DocClass())}});
    qm->LoadInto(*answer, "select NeedEDS from DocumentTypes where ID = ~DocClass", params.get());
    // Needs a row, a value in it, and that value to be 1; an unknown class or an empty NeedEDS
    // means no signature.
    const bool need = answer->VisibleCount() > 0 && !answer->Value(0, 0).IsClear() && answer->Value(0, 0).AsInt() == 1;
    answer->Finalize();
    return need;
  } catch (const std::exception&) {
    return false;
  }
}

// The menu command is reported as possible although ExecAction then answers it with false; other
// actions are left to the base class.
bool TaxHierarchical::CanAction(int action, const AutoVariant& params) {
  if (action == kActionMenuCommand) return true;
  return TaxMaster8Detail::CanAction(action, params);
}

AutoVariant TaxHierarchical::ExecAction(int action, const AutoVariant& params) {
  // The form has no menu of its own: no command is taken.
  if (action == kActionMenuCommand) return AutoVariant(false);
  return TaxMaster8Detail::ExecAction(action, params);
}

void TaxHierarchical::CloseConnections() {
  // The user's layouts of the grids stay for the next time.
  if (initialised_) {
    try {
      // Must run while the caption level is alive, because its number is part of the settings key.
      // A failure to save is ignored so that the form can still close.
      SaveRegUserData();
    } catch (const std::exception&) {
    }
  }
  TaxMaster8Detail::CloseConnections();
  // Turned off before the levels go, so late table events return at once and a second call does
  // not save again.
  initialised_ = false;
  // The grids' column handlers call into the levels: they go first.
  for (int i = 0; i <= kHierarchicalDetailCount; ++i)
    if (TCoolGrid* g = GridNo(i)) {
      g->ClearColumns();
      // These two handlers belong to the grid and not to its columns, so ClearColumns does not
      // remove them.
      g->OnModifyQuery = nullptr;
      g->OnEditButtonClick = nullptr;
    }
  for (auto& d : details_) d.reset();
  caption_.reset();
  struct_.reset();
  // Goes after the levels, which were loaded with its raw pointer.
  factory_.reset();
  queryManager_ = nullptr;
  handBooks_ = nullptr;
  if (limits_) limits_->Finalize();
  limits_ = nullptr;
  // The limits may not be the last holder of this object, so it is cut off from the form before
  // the reference is dropped.
  if (auto* a = dynamic_cast<TFormAccess*>(access_.get())) a->Forget();
  access_ = nullptr;
}

// ---- the user's settings ------------------------------------------------------

std::string TaxHierarchical::GetRegStdRootKey() {
  std::string key = TaxMaster8Detail::GetRegStdRootKey();
  // Every description keeps its own: its root GUID, then the caption level.
  if (!rootGuid_.empty()) key += "\\" + rootGuid_;
  // With the base key K, the root G and caption level 12 the result is K\G\12; without a caption
  // the last part is 0.
  return key + "\\" + std::to_string(caption_ ? caption_->LevelId() : 0);
}

void TaxHierarchical::OpenRegUserData() {
  // The node is looked for and not demanded: a user without saved settings keeps the layout of the
  // description.
  if (Ptr<IRegistryNode> node = UserOptionNode(false)) LoadUserSettings(*node);
}

void TaxHierarchical::SaveRegUserData() { SaveUserSettings(); }

// ---- grids and fields of a level ------------------------------------------------

void TaxHierarchical::CustomPrepareGrid(TSingleViewInfo& level) {
  if (!BudgetSwitch() || !level.Grid() || !level.DataSet()) return;
  TColumn* column = level.Grid()->ColumnByFieldName("BudgetRef");
  // A visible BudgetRef column is filled by the user; the default below is for one that is hidden.
  if (!level.DataSet()->FindField("BudgetRef") || !column || column->Visible()) return;
  // A workplace without a current budget gives none.
  const Variant budget = PrjContextValue(HostProject(), kContextCurrentBudget);
  if (budget.IsNull() || budget.IsEmpty() || budget.AsInt64() < 0) return;
  // FillColumnDefaults writes this text into new rows, and because the column now has a default,
  // FillDefaultValues leaves out its own literal for the field.
  column->DefaultText = std::to_string(budget.AsInt64());
}

// Gives classifier fields the mask of their kind as display format. A field of another type, an
// unknown classifier or an empty mask changes nothing.
void TaxHierarchical::PrepareClassifierMasks(TSingleViewInfo& level) {
  TStaticSet& ds = *level.DataSet();
  for (int i = 0; i < ds.FieldCount(); ++i) {
    auto* field = dynamic_cast<TNamedClsField*>(ds.Fields(i));
    if (!field) continue;
    const int type = NamedClsType(level.NamedClsName(field->FieldName()));
    if (type < 0) continue;
    if (const std::string mask = ClsMaskOfKind(type); !mask.empty()) field->SetDisplayFormat(mask);
  }
}

// Fills null fields from the default texts of their columns. Calculated fields are skipped, since
// their value is not stored.
void TaxHierarchical::FillColumnDefaults(TSingleViewInfo& level) {
  TCoolGrid* grid = level.Grid();
  TStaticSet& ds = *level.DataSet();
  if (!grid) return;
  for (int i = 0; i < grid->ColumnCount(); ++i) {
    TColumn* c = grid->Columns(i);
    if (c->DefaultText.empty()) continue;
    if (TField* f = ds.FindField(c->FieldName); f && !f->Calculated() && f->IsNull()) f->SetAsString(c->DefaultText);
  }
}

// ---- the workplace's services: frame, section handler, control, drawing --------

Ptr<IParamsCollection> TaxHierarchical::FrameParamsCollection() const {
  // Two ways lead to the collection: the project itself is asked first, then its parameter
  // service. Null is a valid result, and StdGridHandBookByCol then skips its notification.
  Ptr<IInterface> frame;
  if (Ptr<IInterface> project = ProjectRef();
      project && Succeeded(QueryInterface(project.get(), kFrameParamsCollectionIid, frame)) && frame)
    return Query<IParamsCollection>(frame);
  Ptr<IProject> p = Query<IProject>(ProjectRef());
  Ptr<IInterface> panel = p ? p->GetService(kParamsCollectionService) : nullptr;
  if (!panel || !Succeeded(QueryInterface(panel.get(), kFrameParamsCollectionIid, frame))) return nullptr;
  return Query<IParamsCollection>(frame);
}

std::string TaxHierarchical::ProcessSection(int number, TScriptSection section, const std::string& text) {
  // The reading sections of the caption; what saves is left as written.
  if (number != 0 || (section != TScriptSection::PumpData && section != TScriptSection::GroupData)) return text;
  // Applied to the reading sections of script 0 alone; the details' scripts have already been
  // returned unchanged above.
  return OptimizeSqlLists(text, '~');
}

bool TaxHierarchical::cachedLinkedValue(TLinkedFieldInfo& linked, TFieldLinkInfo& link, TStaticSet& ds, TField& main,
                                        std::string& value) {
  // One read per record and main value: a handbook link reads the
  // database.
  char record[64];
  // The key joins the linked field's address, the record's buffer index, the name of the link and
  // the main value. The \x1f between the last two keeps name "AB" with value "C" apart from name
  // "A" with value "BC".
  std::snprintf(record, sizeof record, "%p|%d|", static_cast<void*>(&linked), static_cast<int>(ds.ActiveBuffer()));
  const std::string key = record + link.LinkedName + '\x1f' + main.AsString();
  auto& cache = drawCache_[&ds];
  // The stored flag is returned with the value, so a lookup that found nothing is remembered as
  // well and not repeated at each repaint.
  if (auto it = cache.find(key); it != cache.end()) {
    value = it->second.second;
    return it->second.first;
  }
  // A cache that grew with many records is dropped whole.
  if (cache.size() > 10000) cache.clear();
  ++drawReads_;
  std::string found;
  // If this throws, nothing is stored, so the next drawing of the cell asks again; FieldDisagrees
  // catches the exception.
  const bool ok = linked.GetLinkedValue(link.LinkedName, main.AsString(), ds, found);
  cache.emplace(key, std::make_pair(ok, found));
  value = found;
  return ok;
}

void TaxHierarchical::buildControlButton() {
  controlButton_ = new TToolButton();
  controlButton_->SetName("tbControl");
  controlButton_->SetParent(toolBar_);
  controlButton_->SetCaption("Контроль");
  controlButton_->OnClick = [this](TControl*) {
    try {
      if (RunDocumentControl()) ShowMessage("Контроль документов пройден");
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  };
}

// Runs the layer's controls over the chosen documents, lists the faulty ones in the panel and
// returns true if no control failed. It needs a caption in browse state, so a row still being
// edited is refused.
bool TaxHierarchical::RunDocumentControl() {
  TStaticSet& caption = *CaptionSet();
  TField* idField = caption.Active() ? caption.FindField("ID") : nullptr;
  if (!initialised_ || !idField || caption.IsEmpty() || caption.State() != TDataSetState::dsBrowse)
    throw Exception("Операция невыполнима в настоящий момент");
  // The documents: the selected ones, else the current one, by the version
  // of the data they belong to; only whole identifiers reach the layer's
  // context.
  TField* versionField = caption.FindField("LayerVersion");
  // One layer is opened per version. Documents 5 and 9 of version 2 and document 7 without a
  // version give two runs: "7" under -1, then "5,9" under 2.
  std::map<std::int64_t, std::vector<std::string>> byVersion;  // -1: no version
  auto take = [&](TStaticSet&) {
    if (idField->IsNull()) return;
    const std::int64_t version =
        versionField && !versionField->IsNull() ? versionField->AsVariant().AsInt64() : std::int64_t{-1};
    byVersion[version].push_back(std::to_string(idField->AsVariant().AsInt64()));
  };
  TCoolGrid* grid = GridNo(0);
  if (grid && grid->HasSelection()) grid->ForSelection(take);
  else take(caption);
  // Still empty if the chosen rows have no identifiers; opening a layer without a restriction
  // would make no sense, so it stops here.
  if (byVersion.empty()) throw Exception("Операция невыполнима в настоящий момент");
  Ptr<IProject> project = Query<IProject>(ProjectRef());
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  const std::string alias = registry ? Trim(registry->ReadString(GetRemoteRegPath(), kDocumentLayerEntryName)) : "";
  if (alias.empty())
    throw Exception("Для документов формы не задан слой (запись \"" + std::string(kDocumentLayerEntryName) + "\" в " +
                    GetRemoteRegPath() + ")");
  Ptr<vz::ILayersMan> man = ProjectService<vz::ILayersMan>("ILayersMan");
  if (!man) throw Exception("Контроль документов: нет менеджера слоёв (ILayersMan)");
  TStaticSet& results = *controlResult_;
  // Restarted before the first layer, so that the rows of all versions gather in one list without
  // those of an earlier run.
  results.Close();
  results.Open();
  bool passed = true;
  for (const auto& [version, ids] : byVersion) {
    Ptr<ILayer> layer;
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer)
      throw Exception("Контроль документов: не удалось создать слой " + alias);
    Ptr<IVariables> context = CoVariables::Create();
    // The joined identifiers and the "in" below work together: the layer is restricted to this
    // list of documents.
    context->SetValue("$Layer.ID", Variant(Join(ids, ",")));
    context->SetValue("$Layer.ID.Ограничение", Variant(std::string("in")));
    // The version is passed on only if the layer works with versions and the documents have one;
    // -1 stands for none.
    if (Ptr<ILayerDescription> d = layer->GetDescription(); d && d->GetUseVersions() && version >= 0)
      context->SetValue("$Version.ВерсияДанных", Variant(static_cast<long long>(version)));
    layer->Open(context, true);
    Ptr<vz::ILayer> adapter = Query<vz::ILayer>(man->CreateNewAdapter(Ptr<IInterface>(layer)));
    if (!adapter) throw Exception("Контроль документов: слой " + alias + " не отдаёт ILayer");
    // The layer's controls; a failed one shows the workplace's control form.
    if (!adapter->ControlLayerData("*", 0)) passed = false;
    // The documents it finds fault with, by their identifiers.
    TStaticSet* data = layer->GetData();
    // The three fields are looked up together, and a layer without one of them adds no rows to the
    // list, though its failed control still counts in the result.
    TField* id = data ? data->FindField("ID") : nullptr;
    TField* result = data ? data->FindField("ControlResult") : nullptr;
    TField* message = data ? data->FindField("ControlMessage") : nullptr;
    if (id && result && message)
      for (data->First(); !data->Eof(); data->Next()) {
        // Results below 2, and records without a result, are not listed.
        if (result->IsNull() || result->AsInteger() < 2) continue;
        results.Append();
        results.FieldByName("ID")->SetValue(id->AsVariant());
        // The engine joins a record's messages, each ended by ",".
        std::string text = Trim(message->AsString());
        while (!text.empty() && text.back() == ',') text = Trim(text.substr(0, text.size() - 1));
        // The trailing commas are gone by now: "a, b,, " is stored as "a, b", with the comma
        // between the messages kept.
        results.FieldByName("ControlMessage")->SetAsString(text);
        results.Post();
      }
  }
  results.SetIndexFieldNames("ID");
  results.First();
  // The results are loaded: their numbers come from the caption.
  results.FireOperation(dsoDataLoaded, true);
  // FillControlResultNumbers returns early when the caption names no number field, so the panel is
  // opened here as well.
  if (!results.IsEmpty()) {
    controlPanel_->SetVisible(true);
    if (controlPanel_->Height() < 60) controlPanel_->SetHeight(60);
  }
  return passed;
}

}  // namespace vt::la
