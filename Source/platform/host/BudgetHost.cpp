/*
 * Supplies a project with its budget services: organisation records, classifier lookup and
 * selection, the classification tree, limits by right and access checks. OfferBudgetServices
 * creates the objects and registers them; they reach the project through a raw pointer, so it must
 * outlive them. Rows come from the handbook collection as static sets, and the interactive calls
 * pass them to ChooseRow, which leaves the cursor on the chosen row for the caller to read. The
 * free functions after it use the same helpers for a filtered handbook and document types, and
 * join users to their groups.
 */
#include "platform/host/BudgetHost.h"

#include "platform/host/DataBaseConnect.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A nil project and a project without the service end in the same exception, so callers use the
// result without a test.
Ptr<IHandBookCollection> CollectionOf(IProject* project) {
  Ptr<IHandBookCollection> c =
      project ? project->GetServiceAs<IHandBookCollection>(kHandBookCollectionService) : nullptr;
  if (!c) throw Exception("Справочники рабочего места недоступны: нет IHandBookCollection");
  return c;
}

std::string IntText(std::int64_t v) { return std::to_string(v); }

// The records of a table of the collection passing the safe filter (a
// classifier-shaped table of the database, or one of its own handbooks).
Ptr<TStaticSet> TableRecords(IProject* project, const std::string& table, const std::string& filter) {
  Ptr<IHandBookCollection> c = CollectionOf(project);
  // These three names are answered by the collection directly; any other name must be a classifier
  // that offers IHostHandBook, or the call throws.
  for (const char* own : {"Organizations", "Accounts", "Banks"})
    if (SameText(table, own)) return c->SelectFromTable(table, filter);
  Ptr<IHostHandBook> book = Query<IHostHandBook>(c->Classifier(table));
  if (!book) throw Exception("Таблица не входит в справочники: " + table);
  return book->RecordsByFilter(filter);
}

// A choice among the rows: a window with the rows in a grid and the Ок and
// Отмена buttons. Without a window the next identifier pushed for pickers
// chooses the row of that "ID"; none pushed leaves the answer to the
// dialog service (the current row on OK). True with the cursor on the row.
bool ChooseRow(const std::string& caption, TStaticSet& rows,
               const std::vector<std::pair<std::string, std::string>>& columns) {
  // A pushed identifier counts only when the dialog service cannot run windows; with a runner
  // present it stays in the queue.
  if (!Query<IModalRunner>(Dialogs()) && DialogPicks::Pending() > 0) {
    std::int64_t id = 0;
    // The identifier is taken off before the search, so one that matches no row is used up as well
    // and does not reach the next choice.
    DialogPicks::Pop(id);
    if (!rows.Active() || !rows.Locate("ID", Variant(static_cast<long long>(id))))
      throw Exception(caption + ": нет записи с ID=" + IntText(id));
    return true;
  }
  TForm form;
  form.SetName("fHostChoice");
  form.SetCaption(caption);
  form.SetBounds(200, 150, 560, 380);
  auto* grid = new TCoolGrid();
  grid->SetName("cgRecords");
  grid->SetParent(&form);
  grid->SetBounds(8, 8, 544, 327);
  // Columns the rows do not have are left out, so one column list can serve tables of different
  // shapes, as the classifier choice does with "Acc" and "FacialCode".
  for (const auto& [field, title] : columns)
    if (rows.FindField(field)) grid->AddColumn(field, title, 160);
  grid->SetDataSet(&rows);
  auto button = [&](const char* name, const char* text, int left, int result) {
    auto* b = new TButton();
    b->SetName(name);
    b->SetParent(&form);
    b->SetBounds(left, form.Height() - 35, 80, 25);
    b->SetCaption(text);
    b->SetModalResult(result);
    return b;
  };
  button("btOK", "Ок", form.Width() - 176, mrOk)->SetDefault(true);
  button("btCancel", "Отмена", form.Width() - 88, mrCancel)->SetCancel(true);
  const int answer = form.ShowModal();
  // The rows belong to the caller and outlive the window, so the grid lets go of them before the
  // form is destroyed.
  grid->SetDataSet(nullptr);
  // OK on an empty set, or with the cursor past the end, counts as no choice. Callers rely on this
  // and read the current row without a test.
  return answer == mrOk && !rows.IsEmpty() && !rows.Eof();
}

// One row of named sectors.
class TSectors {
 public:
  TSectors() : set_(Make<TStaticSet>()) {}
  // Only collects. The three vectors run in parallel by index, and nothing reaches the set before
  // Build, because the fields must be defined before it is opened.
  void Add(const std::string& name, const Variant& v, TFieldType type = TFieldType::ftString) {
    names_.push_back(name);
    values_.push_back(v);
    types_.push_back(type);
  }
  // Meant to be called once, after the last Add: it hands out set_ itself, not a copy, with the
  // cursor on its one row.
  Ptr<TStaticSet> Build() {
    for (std::size_t i = 0; i < names_.size(); ++i)
      set_->AddFieldDef(names_[i], types_[i], types_[i] == TFieldType::ftString ? 255 : 0);
    set_->Open();
    set_->Append();
    // A sector without a value still has its field, which is simply left unset; a reader can look
    // it up by name in either case.
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (!values_[i].IsNull() && !values_[i].IsEmpty()) set_->FieldByName(names_[i])->SetValue(values_[i]);
    set_->Post();
    set_->First();
    return set_;
  }

 private:
  Ptr<TStaticSet> set_;
  std::vector<std::string> names_;
  std::vector<Variant> values_;
  std::vector<TFieldType> types_;
};

// Nil rows, an empty set and an absent field all give Null, so Record can read an account that
// does not exist without branching.
Variant ValueOf(TStaticSet* rows, const char* field) {
  if (!rows || rows->IsEmpty() || !rows->FindField(field)) return Variant::Null();
  return rows->FieldByName(field)->AsVariant();
}

// ---- organisations -----------------------------------------------------------

class TOrgData : public TBaseObject, public virtual IOrgData {
 public:
  explicit TOrgData(IProject* project) : project_(project) {}
  Ptr<TStaticSet> OrgByID(std::int64_t orgRef) override {
    Ptr<TStaticSet> org = Orgs("(ID = " + IntText(orgRef) + ")");
    if (org->IsEmpty()) return nullptr;
    // Only open accounts are considered, and the record takes the row the cursor stands on after
    // the read; other accounts of the organisation are not reported. For orgRef 15 the filter is
    // "(Org_Ref = 15) and (Closed = 0)".
    Ptr<TStaticSet> acc = CollectionOf(project_)->Accounts()->RecordsByFilter("(Org_Ref = " + IntText(orgRef) +
                                                                              ") and (Closed = 0)");
    return Record(*org, acc->IsEmpty() ? nullptr : acc.get());
  }
  Ptr<TStaticSet> OrgByAccount(std::int64_t accRef) override {
    // The account is named outright here, so Closed is not tested, unlike in OrgByID: a closed
    // account still leads to its organisation.
    Ptr<TStaticSet> acc = CollectionOf(project_)->Accounts()->RecordsByFilter("(ID = " + IntText(accRef) + ")");
    if (acc->IsEmpty() || acc->FieldByName("Org_Ref")->IsNull()) return nullptr;
    Ptr<TStaticSet> org = Orgs("(ID = " + IntText(acc->FieldByName("Org_Ref")->AsLargeInt()) + ")");
    if (org->IsEmpty()) return nullptr;
    return Record(*org, acc.get());
  }
  Ptr<TStaticSet> OrgByInnKpp(std::int64_t inn, const std::string& kpp) override {
    Ptr<IHostHandBook> orgs = CollectionOf(project_)->Organizations();
    std::vector<std::string> keys{"INN"};
    std::vector<Variant> values{Variant(inn)};
    // An empty kpp means the INN alone decides; otherwise both keys must match the same row.
    if (!kpp.empty()) {
      keys.push_back("INN20");
      values.push_back(Variant(kpp));
    }
    const Variant id = orgs->Lookup(keys, values, "ID");
    if (id.IsNull() || id.IsEmpty()) return nullptr;
    // Goes through OrgByID so that the result has the same sectors, the open account included, as
    // a lookup by identifier.
    return OrgByID(id.AsInt64());
  }

  // The sectors of an organisation's row and of an account row (nil: none).
  Ptr<TStaticSet> Record(TStaticSet& org, TStaticSet* acc) {
    TSectors s;
    s.Add("ORG_REF", ValueOf(&org, "ID"), TFieldType::ftInteger);
    s.Add("INN", ValueOf(&org, "INN"), TFieldType::ftLargeint);
    s.Add("KPP", ValueOf(&org, "INN20"));
    s.Add("ORG_NAME", ValueOf(&org, "NAME"));
    s.Add("Org_ShortName", ValueOf(&org, "ShortName"));
    s.Add("ORG_CLS", ValueOf(&org, "ORGTYPECLS"), TFieldType::ftInteger);
    s.Add("Org_Type", ValueOf(&org, "Org_Type"), TFieldType::ftInteger);
    s.Add("ORG_CITY", ValueOf(&org, "CITY"));
    // Tells the reader whether an account was found: 1 with the account sectors taken from its
    // row, 0 with them left unset.
    s.Add("SetAcc", Variant(acc ? 1 : 0), TFieldType::ftInteger);
    s.Add("ACC_REF", ValueOf(acc, "ID"), TFieldType::ftInteger);
    s.Add("ACC", ValueOf(acc, "Acc"));
    s.Add("BankDepNumber", ValueOf(acc, "BankDepNumber"));
    s.Add("facialcode", ValueOf(acc, "FacialCode"));
    // The bank name on the account row wins, and the Banks handbook fills it only when it is Null.
    // The mfo and cor sectors have no other source than the handbook, so they stay Null without a
    // bank reference.
    Variant bankName = ValueOf(acc, "BankName"), mfo = Variant::Null(), cor = Variant::Null();
    const Variant bank = ValueOf(acc, "Bank_Ref");
    if (!bank.IsNull()) {
      Ptr<TStaticSet> b = CollectionOf(project_)->Banks()->RecordsByFilter("(ID = " + IntText(bank.AsInt64()) + ")");
      if (!b->IsEmpty()) {
        if (bankName.IsNull()) bankName = ValueOf(b.get(), "BankName");
        mfo = ValueOf(b.get(), "MFO");
        cor = ValueOf(b.get(), "Cor");
      }
    }
    s.Add("bank_name", bankName);
    s.Add("mfo", mfo);
    s.Add("cor", cor);
    return s.Build();
  }
  Ptr<TStaticSet> Orgs(const std::string& filter) {
    return CollectionOf(project_)->Organizations()->RecordsByFilter(filter);
  }

 private:
  IProject* project_;
};

const std::vector<std::pair<std::string, std::string>> kOrgColumns = {
    {"NAME", "Организация"}, {"INN", "ИНН"}, {"INN20", "КПП"}, {"CITY", "Город"}};

class TOrgView : public TBaseObject, public virtual IOrgView {
 public:
  TOrgView(IProject* project, Ptr<TOrgData> data) : project_(project), data_(std::move(data)) {}
  Ptr<TStaticSet> ChooseOrganization(const std::string& filter) override {
    return Choose("Выбор организации", filter);
  }
  Ptr<TStaticSet> ChooseOrganizationOfInn(std::int64_t inn, const std::string& filter) override {
    // The caller's filter is put in brackets before it is joined, so an "or" inside it cannot
    // widen the choice beyond this INN. For inn 77 and the filter "A or B" the text is "(INN = 77)
    // and (A or B)".
    const std::string own = "(INN = " + IntText(inn) + ")";
    return Choose("Выбор организации по ИНН", filter.empty() ? own : own + " and (" + filter + ")");
  }
  Ptr<TStaticSet> ChooseAccount(std::int64_t orgRef) override {
    Ptr<IHostHandBook> accounts = CollectionOf(project_)->Accounts();
    Ptr<TStaticSet> rows = accounts->RecordsByFilter("(Org_Ref = " + IntText(orgRef) + ") and (Closed = 0)");
    if (!ChooseRow("Выбор счета", *rows, {{"Acc", "Счет"}, {"BankName", "Банк"}, {"FacialCode", "Лицевой счет"}}))
      return nullptr;
    // Only the two references are returned; the full sectors can then be had from OrgByAccount
    // with the Acc_Ref value.
    TSectors s;
    s.Add("Acc_Ref", ValueOf(rows.get(), "ID"), TFieldType::ftInteger);
    s.Add("Org_Ref", ValueOf(rows.get(), "Org_Ref"), TFieldType::ftInteger);
    return s.Build();
  }

 private:
  Ptr<TStaticSet> Choose(const std::string& caption, const std::string& filter) {
    Ptr<IHostHandBook> orgs = CollectionOf(project_)->Organizations();
    const std::string def = orgs->DefaultFilter();
    std::string all = def;
    // The handbook's default filter applies to each choice and the caller's can only be added to
    // it. The text is joined as it stands, so a filter containing "or" has to arrive in brackets.
    if (!filter.empty()) all = all.empty() ? filter : all + " and " + filter;
    Ptr<TStaticSet> rows = orgs->RecordsByFilter(all);
    if (!ChooseRow(caption, *rows, kOrgColumns)) return nullptr;
    // The grid row has handbook columns, not sectors, so the organisation is read again by ID to
    // give the record the other lookups give.
    return data_->OrgByID(rows->FieldByName("ID")->AsLargeInt());
  }
  IProject* project_;
  Ptr<TOrgData> data_;
};

// ---- classifiers ---------------------------------------------------------------

const struct {
  // Maps a classifier number to its table. A number missing here counts as not kept at the
  // workplace, so a new classifier needs its entry in this list first.
  int number;
  const char* table;
} kClsTables[] = {{2, "KFSR"},        {3, "KVSR"},      {4, "KVR"},        {5, "KCSR"},
                  {7, "KESR"},        {8, "KESRSubCode"}, {11, "DocumentTypes"}, {27, "FinType"},
                  {41, "Accounts"},   {49, "MeansType"}, {71, "BuhOperations"}, {78, "Budgets"}};

class TClsLocate : public TBaseObject, public virtual IClsLocate {
 public:
  explicit TClsLocate(IProject* project) : project_(project) {}
  Ptr<TStaticSet> Locate(int clsNumber, std::int64_t id) override {
    const std::string table = ClsTableOfNumber(clsNumber);
    if (table.empty()) return nullptr;
    Ptr<TStaticSet> rows = TableRecords(project_, table, "(ID = " + IntText(id) + ")");
    return rows->IsEmpty() ? nullptr : rows;
  }
  // Sets up the next IDList call and concerns classifier 78 only. Any text other than
  // "-CurrentBudget" switches the wider list off again.
  void Prepare(int clsNumber, const std::string& text) override {
    if (clsNumber == 78) allBudgets_ = SameText(Trim(text), "-CurrentBudget");
  }
  std::string IDList(int clsNumber, const std::string& condition) override {
    const std::string table = ClsTableOfNumber(clsNumber);
    if (table.empty()) return {};
    Ptr<TStaticSet> rows = TableRecords(project_, table, "");
    // This is the one condition recognised; another text adds no restriction.
    const bool byRight = SameText(Trim(condition), "Right=1");
    Ptr<IRightInfo> rights = project_->RightInfo();
    const std::int64_t current = project_->CurrentBudget();
    std::string out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const std::int64_t id = rows->FieldByName("ID")->AsLargeInt();
      // Budgets are narrowed to the current one unless Prepare lifted that or the project reports
      // -1. With budgets 3, 5 and 9 and 5 as current the list is "5"; after Prepare it is "3,5,9".
      if (clsNumber == 78 && !allBudgets_ && current != -1 && id != current) continue;
      // Without rights information a check by right lets nothing through, so the list comes out
      // empty. The class passed is the number times a million: 78 gives 78000000.
      if (byRight && !(rights && rights->CheckRight(1, Variant::Null(), id, std::int64_t(clsNumber) * 1000000, 0)))
        continue;
      out += (out.empty() ? "" : ",") + IntText(id);
    }
    // What Prepare asked for lasts for one list; left set, it would widen a later, unrelated call.
    allBudgets_ = false;
    return out;
  }

 private:
  IProject* project_;
  bool allBudgets_ = false;
};

// The budget-classification tree: its levels (BudgetTreeLevels) and its
// nodes (BudgetTreeNodes, "Path" the identifiers of the levels' records
// from the first level, comma text).
class TBudgetTree : public TBaseObject, public virtual IBudgetTree {
 public:
  explicit TBudgetTree(IProject* project) : project_(project) {}
  std::vector<int> Levels() override {
    Ptr<TStaticSet> rows = TableRecords(project_, "BudgetTreeLevels", "");
    std::vector<std::pair<int, int>> levels;
    for (rows->First(); !rows->Eof(); rows->Next())
      levels.emplace_back(rows->FieldByName("LevelNo")->AsInteger(), rows->FieldByName("ClsNumber")->AsInteger());
    // Pairs sort by LevelNo first, so the classifier numbers come out in level order: the rows (2,
    // 5) and (1, 3) give 3, 5.
    std::sort(levels.begin(), levels.end());
    std::vector<int> out;
    for (const auto& l : levels) out.push_back(l.second);
    return out;
  }
  int Show(const std::vector<Variant>&, const std::vector<std::int64_t>& values, bool) override {
    Ptr<TStaticSet> rows = TableRecords(project_, "BudgetTreeNodes", "");
    std::string start;
    // Rebuilds the path text of the values passed in, to open the window on that node: 3 and 17
    // give "3,17". A path that is not found is no error, as the search result is not tested.
    for (std::int64_t v : values) start += (start.empty() ? "" : ",") + IntText(v);
    if (!start.empty()) rows->Locate("Path", Variant(start));
    // Cleared before the window opens, so after a cancelled choice Chosen reports nothing, not the
    // previous answer.
    chosen_.clear();
    if (!ChooseRow("Дерево бюджетной классификации", *rows, {{"Name", "Узел"}, {"Path", "Коды"}})) return 0;
    for (const std::string& part : CommaTextToStrings(rows->FieldByName("Path")->AsString())) {
      std::int64_t v = 0;
      // A value's position is its level, so reading stops at the first part that is not a number;
      // skipping it would shift later values onto the wrong levels.
      if (!TryTextToInt64(Trim(part), v)) break;
      chosen_.push_back(Variant(v));
    }
    return 1;
  }
  // Reports the last Show. Both lists are cut to the shorter length and so match index by index: a
  // node with the path "3,17" in a tree of four levels gives the first two levels and two values.
  void Chosen(std::vector<int>& levels, std::vector<Variant>& values) override {
    const std::vector<int> all = Levels();
    levels.assign(all.begin(), all.begin() + std::min(all.size(), chosen_.size()));
    values.assign(chosen_.begin(), chosen_.begin() + levels.size());
  }

 private:
  IProject* project_;
  std::vector<Variant> chosen_;
};

class TClsSelect : public TBaseObject, public virtual IClsSelect {
 public:
  explicit TClsSelect(IProject* project)
      : project_(project), locate_(Make<TClsLocate>(project)), tree_(Make<TBudgetTree>(project)) {}
  int Select(int clsNumber, int, const std::string& filter, std::int64_t& id) override {
    const std::string table = ClsTableOfNumber(clsNumber);
    if (table.empty()) throw Exception("Классификатор " + IntText(clsNumber) + " не ведется на рабочем месте");
    Ptr<TStaticSet> rows = TableRecords(project_, table, "");
    if (!Trim(filter).empty()) {
      // The filter is applied to the rows already read, not put into the table request. First then
      // moves the cursor to a record that passes, which matters when the current row is taken as
      // the answer.
      rows->SetFilter(filter);
      rows->SetFiltered(true);
      rows->First();
    }
    if (!ChooseRow("Выбор из классификатора " + table, *rows,
                   {{"Code", "Код"}, {"Name", "Наименование"}, {"Acc", "Счет"}, {"FacialCode", "Лицевой счет"}}))
      return 0;
    // The caller's id is written only on success; a cancelled choice returns 0 and leaves it
    // alone.
    id = rows->FieldByName("ID")->AsLargeInt();
    return 1;
  }
  // Gives 0 for a code that exists, 1 when the classifier has no such code, and -1 when there is
  // no table or no Code field to look in.
  int CheckCode(int clsNumber, const std::string& code) override {
    Ptr<TStaticSet> rows;
    if (!codeRecord(clsNumber, code, rows)) return rows ? 1 : -1;
    return 0;
  }
  std::string CodeHint(int clsNumber, const std::string& code) override {
    Ptr<TStaticSet> rows;
    if (!codeRecord(clsNumber, code, rows)) return {};
    TField* name = rows->FindField("Name");
    return name ? Trim(name->AsString()) : std::string();
  }
  Ptr<IClsLocate> ClsLocate() override { return locate_; }
  Ptr<IBudgetTree> BudgetTree() override { return tree_; }

 private:
  // The records of the classifier with the cursor on the code's (true);
  // rows stays nil for a classifier the workplace does not keep.
  bool codeRecord(int clsNumber, const std::string& code, Ptr<TStaticSet>& rows) {
    const std::string table = ClsTableOfNumber(clsNumber);
    if (table.empty()) return false;
    Ptr<TStaticSet> all = TableRecords(project_, table, "");
    TField* f = all->FindField("Code");
    if (!f) return false;
    // Assigned only once both the table and its Code field are known, because CheckCode reads a
    // nil rows as "cannot be checked" and a set one as "code not found".
    rows = all;
    const std::string wanted = Trim(code);
    // Codes are compared as trimmed text, not as numbers, so leading zeros count: "01" does not
    // match "1".
    for (all->First(); !all->Eof(); all->Next())
      if (Trim(f->AsString()) == wanted) return true;
    return false;
  }

  IProject* project_;
  Ptr<IClsLocate> locate_;
  Ptr<IBudgetTree> tree_;
};

class TRightLimits : public TBaseObject, public virtual IRightLimits {
 public:
  explicit TRightLimits(IProject* project) : project_(project) {}
  bool HasRestriction(int clsNumber) override {
    Ptr<IRightInfo> r = project_->RightInfo();
    // Only the accounts, number 41, are ever limited. A project without rights information counts
    // as restricted, since nothing shows the user to be an administrator.
    return clsNumber == 41 && !(r && (r->IsAdmin() || IsAdminLogin(r->Login())));
  }
  // The result is a tail to append to an existing condition, hence the leading " and ". With
  // accounts 4 and 9 permitted and the field Acc_Ref it is " and (Acc_Ref in (4,9))"; an
  // unrestricted user gets an empty text.
  std::string Restriction(int clsNumber, const std::string& field) override {
    if (!HasRestriction(clsNumber)) return {};
    Ptr<IRightInfo> r = project_->RightInfo();
    Ptr<TStaticSet> rows = TableRecords(project_, ClsTableOfNumber(clsNumber), "");
    std::string ids;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const std::int64_t id = rows->FieldByName("ID")->AsLargeInt();
      if (r && r->CheckRight(4, Variant::Null(), id, std::int64_t(clsNumber) * 1000000, 0))
        ids += (ids.empty() ? "" : ",") + IntText(id);
    }
    // With no account permitted, -1 stands in, so the brackets are not left empty and the
    // restriction does not drop out of the condition.
    return " and (" + field + " in (" + (ids.empty() ? std::string("-1") : ids) + "))";
  }

 private:
  IProject* project_;
};

class TCurrentInterface : public TBaseObject, public virtual IAxAccess {
 public:
  explicit TCurrentInterface(IProject* project) : project_(project) {}
  // No project or no rights information means refusal. Administrators, by right or by login, pass
  // before the named right is checked at all.
  bool HasAccess(const std::string& name) override {
    Ptr<IRightInfo> r = project_ ? project_->RightInfo() : nullptr;
    if (!r) return false;
    if (r->IsAdmin() || IsAdminLogin(r->Login())) return true;
    return r->CheckRight(1, Variant(name), 0, kAccessRightClass, 0);
  }

 private:
  IProject* project_;
};

class TProjectInfo : public TBaseObject, public virtual IProjectInfo {
 public:
  explicit TProjectInfo(IProject* project) : current_(NewCurrentInterface(project)) {}
  Ptr<IInterface> CurrentInterface() override { return current_; }
  // Replaces the default access object made in the constructor; later CurrentInterface calls
  // return whatever was set, nil included.
  void SetCurrentInterface(Ptr<IInterface> itf) override { current_ = std::move(itf); }

 private:
  Ptr<IInterface> current_;
};

}  // namespace

// An empty text means the number is not kept. Callers differ in what they make of it: Locate
// returns nil, IDList an empty list, and Select throws.
std::string ClsTableOfNumber(int clsNumber) {
  for (const auto& t : kClsTables)
    if (t.number == clsNumber) return t.table;
  return {};
}

Ptr<IInterface> NewCurrentInterface(IProject* project) { return Make<TCurrentInterface>(project); }

void OfferBudgetServices(IProject& project) {
  // One TOrgData serves both services, so a chosen organisation and one looked up by identifier
  // are built by the same code. The locator and the tree are not registered here; they are reached
  // through the classifier selection.
  auto data = Make<TOrgData>(&project);
  project.SetService(kOrgDataService, Ptr<IInterface>(data));
  project.SetService(kOrgViewService, Ptr<IInterface>(Make<TOrgView>(&project, data)));
  project.SetService(kClsSelectService, Ptr<IInterface>(Make<TClsSelect>(&project)));
  project.SetService(kRightLimitsService, Ptr<IInterface>(Make<TRightLimits>(&project)));
  project.SetService(kProjectInfoService, Ptr<IInterface>(Make<TProjectInfo>(&project)));
}

// Returns 1 with the code of the chosen operation in value, or 0 on cancel with value untouched. A
// handbook other than 71 or a malformed filter throws before any window opens.
int PrjFilteredHandbook(IProject* project, int number, const std::string& filter, Variant& value) {
  if (number != 71) throw Exception("Справочник " + IntText(number) + " не ведется на рабочем месте");
  Ptr<TStaticSet> rows = TableRecords(project, "BuhOperations", "");
  // "FIELD in [1,2,...]": the records whose field is one of the integers.
  std::vector<std::int64_t> allowed;
  bool any = false;
  if (!Trim(filter).empty()) {
    const std::string f = Trim(filter);
    // For "BuhOperationCls in [1,2]" the part before the bracket is "BuhOperationCls in", split at
    // the space at index 15 into the field and the word "in". Requiring the closing bracket to be
    // the last character also places it after the opening one, so the length taken for the list
    // below cannot underflow.
    const auto open = f.find('['), close = f.rfind(']');
    const std::string field = Trim(open == std::string::npos ? "" : f.substr(0, open));
    const auto sp = field.find(' ');
    const bool control = std::any_of(f.begin(), f.end(), [](unsigned char c) { return c < 0x20; });
    if (control || open == std::string::npos || close != f.size() - 1 || sp == std::string::npos ||
        !SameText(Trim(field.substr(sp)), "in") || !SameText(field.substr(0, sp), "BuhOperationCls"))
      throw Exception("Недопустимый фильтр справочника: " + filter);
    for (const std::string& part : CommaTextToStrings(f.substr(open + 1, close - open - 1))) {
      std::int64_t v = 0;
      if (!TryTextToInt64(Trim(part), v)) throw Exception("Недопустимый фильтр справочника: " + filter);
      allowed.push_back(v);
    }
    any = true;
  }
  // Tested instead of the list being non-empty, so a filter that names no integers lets no record
  // through, where a blank filter shows them all.
  if (any) {
    rows->SetOnFilterRecord([allowed](TStaticSet& ds, TRecordBuffer buf) {
      // The value is read from the buffer handed to the filter, as that is the record under test.
      // Records with a Null code are dropped.
      const Variant v = ds.FieldByName("BuhOperationCls")->GetBufValue(buf);
      return !v.IsNull() && std::find(allowed.begin(), allowed.end(), v.AsInt64()) != allowed.end();
    });
    rows->SetFiltered(true);
    rows->First();
  }
  if (!ChooseRow("Бухгалтерские операции", *rows, {{"BuhOperationCls", "Код"}, {"Name", "Наименование"}})) return 0;
  value = rows->FieldByName("BuhOperationCls")->AsVariant();
  return 1;
}

// A nil project and an unknown entry both give Null. The sign alias differs: without database
// tools it is an empty text, so callers see a string for that entry whenever there is a project.
Variant PrjContextValue(IProject* project, int entry) {
  if (!project) return Variant::Null();
  if (entry == kContextCurrentBudget) return Variant(static_cast<long long>(project->CurrentBudget()));
  if (entry == kContextSignAlias) {
    Ptr<IDBTools> tools = ProjectDBTools(project);
    return Variant(tools ? tools->Setting(-1, kContextSignAlias) : std::string());
  }
  return Variant::Null();
}

bool PrjNeedStateWork(IProject* project, std::int64_t docClass) {
  Ptr<TStaticSet> rows = TableRecords(project, "DocumentTypes", "(ID = " + IntText(docClass) + ")");
  // A missing document type and a Null flag both mean no; only the value 1 means yes.
  return !rows->IsEmpty() && !rows->FieldByName("StateWork")->IsNull() && rows->FieldByName("StateWork")->AsInteger() == 1;
}

std::string FormatINN(const std::string& inn) {
  const std::string t = Trim(inn);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) return t;
  // Restores leading zeros that an INN loses when kept as a number. Lengths below 10 are filled up
  // to 10, so "12345678" becomes "0012345678", and 11 digits become 12. Text with anything but
  // digits was already returned as it is, only trimmed.
  if (t.size() < 10) return std::string(10 - t.size(), '0') + t;
  if (t.size() == 11) return "0" + t;
  return t;
}

Ptr<TStaticSet> HostUsersInGroups(IProject* project) {
  auto out = Make<TStaticSet>();
  out->AddFieldDef("GroupRef", TFieldType::ftInteger);
  out->AddFieldDef("UserRef", TFieldType::ftInteger);
  out->AddFieldDef("UserName", TFieldType::ftString, 255);
  out->Open();
  Ptr<TQueryManager> qm = ProjectQueryManager(project);
  if (!qm) throw Exception("Не доступен QueryManager");
  Ptr<TStaticSet> users = LayerColumns(*qm, kUsersLayerAlias, {"ЛогинПользователя"});
  Ptr<TStaticSet> groups = LayerColumns(*qm, kUserGroupsLayerAlias, {"СсылкаНаПользователя", "СсылкаНаГруппу"});
  // The result is already open with its fields defined, so a missing layer gives callers an
  // ordinary empty set, whereas a missing query manager is an error.
  if (!users || !groups) return out;
  struct TRow {
    std::string name;
    std::int64_t group, user;
  };
  std::vector<TRow> rows;
  // Joins the two layers in memory. The columns are named by the order they were requested in: in
  // groups C0 is the user and C1 the group, in users C0 is the login. A user in two groups gives
  // two rows; a link to an unknown user or to one without a login gives none.
  for (int i = 0; i < groups->RecordCount(); ++i) {
    if (groups->Value(i, "C0").IsNull() || groups->Value(i, "C1").IsNull()) continue;
    const std::int64_t user = groups->Value(i, "C0").AsInt64();
    for (int j = 0; j < users->RecordCount(); ++j)
      if (users->Value(j, "ID").AsInt64() == user && !users->Value(j, "C0").IsNull())
        rows.push_back({Trim(users->Value(j, "C0").AsString()), groups->Value(i, "C1").AsInt64(), user});
  }
  std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
    // Ordered by name, then group, then user, so the output does not depend on the order in which
    // the layers return their records.
    return std::tie(a.name, a.group, a.user) < std::tie(b.name, b.group, b.user);
  });
  for (const TRow& r : rows) {
    out->Append();
    out->FieldByName("GroupRef")->SetValue(Variant(r.group));
    out->FieldByName("UserRef")->SetValue(Variant(r.user));
    out->FieldByName("UserName")->SetValue(Variant(r.name));
    out->Post();
  }
  out->First();
  return out;
}

}  // namespace vt
