#pragma once
// The workplace's master/detail form bases: a caption grid over the
// dataset "ssCaption" and detail pages, each a grid over a detail dataset
// ("ssDetail", "ssDetail2", ...) with its navigator; the apply and cancel
// buttons save every dataset's changes in one transaction of the host's
// query manager or drop them. Shown modally the form answers 1 when the
// user confirms and its datasets stay readable afterwards.
//
//   Tax_cgBased        the caption grid alone (no detail page)
//   TaxMasterDetail    one detail page; TaxMaster2Detail, TaxMaster5Detail
//                      and TaxMaster8Detail the same with 2, 5 and 8 pages
//
// Every dataset is read and saved by its script (SetScript), made of the
// sections "[PumpData]", "[InsertData]", "[ModifyData]", "[DeleteData]" and
// "[GroupData]", each statement in braces:
//
//   [PumpData]   {select ID, ENUMREF, NAME from ENUMVALUES where ENUMREF = ~MasterID}
//   [InsertData] {insert into ENUMVALUES (ID, ENUMREF, NAME) values (~ID, ~ENUMREF, ~NAME)}
//   [ModifyData] {update ENUMVALUES set NAME = ~NAME where ID = ~ID}
//   [DeleteData] {delete from ENUMVALUES where ID = ~ID}
//
// "~name" is a bound value: a field of the record being saved, else a value
// the form set (SetScriptValue); "MasterID" is the current caption record's
// "ID" for the details. "@name" is put into the text as it stands and takes
// only what the code builds: integers (SetScriptNumber). "[$p ...]" parts
// of a script are kept only when p is set. The form is also a modal form of
// the host (IModalForm): action 1 reads its data, Refresh its details.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/StaticSet.h"
#include "platform/host/AxForms.h"
#include "platform/automation/Dispatch.h"
#include "platform/host/ModalForms.h"
#include "platform/host/StoredAttrManager.h"

namespace vt {

class TControl;
class TCoolGrid;
class TDBNavigatorEx;
class TPageControl;
class TTabSheet;
class TPanel;
class TButton;
struct IQueryManager;
struct IRegistryNode;
class TDocStateControl;

// The text the workplace shows when a saved record was changed or deleted
// by another user meanwhile (nothing was saved).
inline constexpr const char* kRecordConflictText =
    "Запись была изменена или удалена другим пользователем. Изменения не сохранены: обновите данные и внесите их снова.";

class TaxMasterDetail : public TaxTemplateDB, public virtual IModalForm {
 public:
  // detailPages: 0 for the caption grid alone, else the number of detail
  // pages.
  TaxMasterDetail(TComServerObject* server, int detailPages);
  ~TaxMasterDetail() override;

  int DetailPages() const { return static_cast<int>(sets_.size()) - 1; }
  // Datasets, grids and navigators by number: 0 the caption, 1.. the
  // details (nil out of range).
  TStaticSet* DataSetNo(int number) const;
  TCoolGrid* GridNo(int number) const;
  TDBNavigatorEx* NavigatorNo(int number) const;
  TStaticSet* CaptionSet() const { return DataSetNo(0); }
  // The page of the master/detail grids and the page that shows the data
  // otherwise (the base leaves it empty); the detail pages; the bottom
  // panel with the buttons.
  TTabSheet* EditPage() const { return editPage_; }
  TTabSheet* ViewPage() const { return viewPage_; }
  TPageControl* MainPages() const { return mainPages_; }
  TPageControl* DetailPageControl() const { return detailPages_; }
  TPanel* BottomPanel() const { return bottom_; }
  // The buttons that save and drop the changes.
  TButton* ApplyButton() const { return apply_; }

  // The document class (DocumentTypes.ID) of the documents the form shows;
  // 0 when it shows none of a class.
  int DocClass() const { return docClass_; }
  void SetDocClass(int docClass);
  // The document states of the class: nil without a class, or when its
  // documents work without states (DocumentTypes.StateWork); read from the
  // database on first use.
  TDocStateControl* StateControl();
  // 3 when the form's documents work with states (the state control
  // decides what may be changed in a state), else 0.
  int StateMode();
  // The start state of new documents; -1 without one or without states.
  std::int64_t BeginState();
  // The budget switch: the form's documents belong to budgets (a form
  // gives the records of a grid that hides their "BudgetRef" the
  // workplace's current budget).
  bool BudgetSwitch() const { return budgetSwitch_; }
  void SetBudgetSwitch(bool on) { budgetSwitch_ = on; }
  // The audit mode: the form shows the history of its documents.
  bool AuditMode() const { return auditMode_; }
  void SetAuditMode(bool on) { auditMode_ = on; }
  // The workplace's verdict on a document date: true when documents of
  // the form's class dated so lie in a closed period of the current budget
  // (ClosedPeriods: closed up to and including LockDate; a row without a
  // budget or class closes it for every budget or class). Read once per
  // reading of the caption; false for a null date.
  bool DateLocked(const Variant& date);
  // Whether the current record of a dataset belongs to a document of a
  // closed period: its changes are refused (edit, delete and post of any
  // dataset, insert of a detail). The base names no date: false.
  virtual bool RecordLockDate(TStaticSet* /*dataSet*/) { return false; }

  // The form's scripts: the macro named by the event in the registry
  // folder EventScriptFolder() (or a routine of the project's script
  // executor under that full name) runs with the argument array
  // ("Аргументы"). False when the form has no script of the event; a
  // script's error passes on (raised before an operation it refuses it).
  bool FireFormEvent(const std::string& name, const std::vector<Variant>& args);
  TButton* CancelUpdatesButton() const { return cancelUpdates_; }

  void SetScript(int number, const std::string& script);
  const std::string& Script(int number) const;
  // A bound value of the scripts ("~name").
  void SetScriptValue(const std::string& name, const Variant& value);
  // A text of the scripts ("@name"): integers only.
  void SetScriptNumber(const std::string& name, std::int64_t value);

  // The number of details (the page count).
  virtual int CountDetail();
  // The detail the user works in (0 the first).
  virtual int ActiveDetailNumber();
  // The dataset and grid of detail index (number index + 1).
  virtual void GetDetailGrid(int index, TStaticSet*& dataSet, TCoolGrid*& grid);
  // Reads the caption, then the details.
  virtual void OpenCaption();
  // Reads detail index for the current caption record.
  virtual void OpenDetail(int index);

  // The user leaves the detail page shown (the detail pages ask before
  // the user changes the page): the grids on that page close their
  // in-place editors and post their records' pending edits, so no change
  // is left open out of sight. A post that fails shows its error and keeps
  // the page (allow false).
  virtual void pcDetailChanging(TControl* sender, bool& allow);

  // Whether the user may insert, change and delete records (false: the
  // datasets refuse it).
  virtual bool CanModify() { return true; }
  // Saves the changes of every dataset in one transaction: all or none;
  // a failure raises and leaves the changes pending. Inside an update
  // bracket the caller opened on UpdatesQueryManager() the datasets keep
  // their changes: the caller accepts them (CommitUpdates of each) once its
  // bracket committed.
  void ApplyUpdates();
  void CancelUpdates();
  bool UpdatesPending() const;

  // ---- the user's settings ----
  // The key of the form's settings below the user's option node;
  // "Формы\<class name>" unless a form says otherwise.
  virtual std::string GetRegStdRootKey();
  // The signed-in user's option node of the form,
  // "Толвар\Пользователи\<login>\<key>"; nil without registry or login (or
  // a login that is no plain name) and, unless create, without the node.
  Ptr<IRegistryNode> UserOptionNode(bool create);
  // The layouts of the grids (columns, widths, sorting), an entry per grid
  // by its name: loaded from the node (a column the form hides stays
  // hidden; an unreadable entry is left alone) and stored in the user's
  // node. Without a node nothing is read or written.
  void LoadUserSettings(IRegistryNode& node);
  void SaveUserSettings();

  // Takes the next identifier pushed for pickers now (when no window is
  // shown), so the form shows its choice before it is shown modally;
  // false when none was pending.
  bool TakePendingPick();

  // ---- IModalForm ----
  std::string Caption() override;
  void SetCaption(const std::string& caption) override;
  TStaticSet* DataSet(const std::string& name) override;
  void PerformAction(int action, int param) override;
  void Refresh() override;
  int State() override { return 0; }
  int ShowModal() override;
  TCustomForm* Form() override;
  void SetProject(IProject* project) override { modalProject_ = project; }

 protected:
  // A new caption record (after its ID was given from the generator).
  virtual void InitPK(TStaticSet& /*caption*/) {}
  // A new record of detail number (after its ID was given).
  virtual void InitPKDetail(int /*number*/, TStaticSet& /*detail*/) {}
  // Before a modal show: an identifier pushed for pickers (DialogPicks)
  // chooses the record when no window is shown. The base chooses a caption
  // record by "ID".
  virtual void TakePick(std::int64_t id);
  // Whether statement index (0 the first) of a section of dataset number's
  // script runs for the record being saved (buf); every one does unless a
  // form says otherwise.
  virtual bool RunsStatement(int /*number*/, TScriptSection /*section*/, int /*index*/, TStaticSet& /*ds*/,
                             TRecordBuffer /*buf*/) {
    return true;
  }
  // Before the changes are saved: raising keeps them pending.
  virtual void BeforeApplyUpdates() {}
  // An operation of dataset number (after: once done); raising before it
  // refuses it.
  virtual void DataSetOperation(int /*number*/, TStaticSet& /*ds*/, int /*operation*/, bool /*after*/) {}
  // A script parameter of dataset number that is neither a field of the
  // record being saved, nor "MasterID", nor a value the form set: kind 0
  // a bound value ("~name"), 3 a "[$name ...]" part (kept when the answer
  // is true and the value is set). False leaves it unknown.
  virtual bool ScriptParameter(int /*number*/, const std::string& /*name*/, int /*kind*/, Variant& /*value*/) {
    return false;
  }
  // A statement of a section of dataset number's script as it runs, its
  // optional parts resolved and its placeholders not yet: the form may
  // rewrite the text (never with outside values). Unchanged by default.
  virtual std::string ProcessSection(int /*number*/, TScriptSection /*section*/, const std::string& text) {
    return text;
  }
  void TemplatePrimary(AutoVariant& result) override;
  // The registry folder of the form's event scripts; none by default.
  virtual std::string EventScriptFolder() const { return {}; }
  // The project the form works in (given as a modal form, else as a
  // section); nil without one.
  IProject* HostProject() const;
  // The host's query manager of the project; raises without one.
  Ptr<IQueryManager> HostQueryManager() const;
  // The query manager ApplyUpdates saves through: the host's.
  virtual Ptr<IQueryManager> UpdatesQueryManager() const;
  // Reads dataset number by its script's "[PumpData]" statements (the
  // cursor on its first record, no changes pending).
  void ReadDataSet(int number);
  // Whether the caption's cursor moving reads the details again.
  bool followMaster_ = true;
  // Set while the form itself reads or rebuilds its data (the read-only
  // check lets it through).
  bool reading_ = false;

 private:
  void buildForm();
  void runStatement(IQueryManager& qm, TScriptSection section, const std::string& text, TStaticSet& ds,
                    TRecordBuffer buf);
  void saveDataSet(IQueryManager& qm, int number, bool deletes);
  std::int64_t newID();
  void newRecord(int number);

  std::vector<Ptr<TStaticSet>> sets_;
  std::vector<TCoolGrid*> grids_;
  std::vector<TDBNavigatorEx*> navigators_;
  std::vector<std::string> scripts_;
  std::vector<std::pair<std::string, Variant>> values_;
  std::vector<std::pair<std::string, std::int64_t>> numbers_;
  TPageControl* mainPages_ = nullptr;
  TTabSheet* editPage_ = nullptr;
  TTabSheet* viewPage_ = nullptr;
  TPageControl* detailPages_ = nullptr;
  TPanel* bottom_ = nullptr;
  TButton* apply_ = nullptr;
  TButton* cancelUpdates_ = nullptr;
  IProject* modalProject_ = nullptr;  // the project outlives its forms
  int docClass_ = 0;
  Ptr<TDocStateControl> states_;
  bool statesRead_ = false;
  bool auditMode_ = false;
  bool budgetSwitch_ = false;
  // The closed period of the form's documents (null: none), read once.
  Variant lockDate_;
  bool lockDateRead_ = false;
};

// The bases by their host names.
class Tax_cgBased : public TaxMasterDetail {
 public:
  explicit Tax_cgBased(TComServerObject* server) : TaxMasterDetail(server, 0) {}
};
class TaxMaster2Detail : public TaxMasterDetail {
 public:
  explicit TaxMaster2Detail(TComServerObject* server) : TaxMasterDetail(server, 2) {}
};
class TaxMaster5Detail : public TaxMasterDetail {
 public:
  explicit TaxMaster5Detail(TComServerObject* server) : TaxMasterDetail(server, 5) {}
};
class TaxMaster8Detail : public TaxMasterDetail {
 public:
  explicit TaxMaster8Detail(TComServerObject* server) : TaxMasterDetail(server, 8) {}
};

}  // namespace vt

// The workplace's stored attributes as the forms ask the project for them.
VT_INTERFACE_ID(vt::IStoredAttrManager, "{97991293-47BD-4912-BF72-9888C6CBD54C}")
