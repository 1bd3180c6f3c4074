/*
 * Builds the modal choice forms of the host and the service through which a project creates them.
 * Forms are registered by class in the class registry; the service finds a class by its identifier
 * or name, gives the new form its project and, when a hook is set, wraps it so that the hook runs
 * before each showing. The handbooks read their rows on the first show or on action 1, and after
 * an OK they keep a copy of the current record as the selection. When identifiers are pushed for
 * pickers and no window is shown, a handbook takes its answer from them. Parameters and project
 * must be set before the rows are read, as the reading depends on them.
 */
#include "platform/host/ModalForms.h"

#include <mutex>

#include "platform/automation/ClassRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/BaseObject.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The Ок and Отмена buttons side by side at the bottom right of a choice
// form (its grids end 45 pixels above its bottom).
void AddOkCancel(TForm* form) {
  // The positions are worked out once from the form's size at this moment, so SetBounds must come
  // first. On the 560 by 380 forms here both buttons have their top at 345, btOK covers 384 to 464
  // and btCancel 472 to 552, which is also the right edge of the grid (8 + 544).
  auto button = [&](const char* name, const char* text, int left, int result) {
    auto* b = new TButton();
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(left, form->Height() - 35, 80, 25);
    b->SetCaption(text);
    b->SetModalResult(result);
    return b;
  };
  button("btOK", "Ок", form->Width() - 176, mrOk)->SetDefault(true);
  button("btCancel", "Отмена", form->Width() - 88, mrCancel)->SetCancel(true);
}

// The parameters a host form is given, by name (letter case ignored).
class TFormParams {
 public:
  void Clear() { items_.clear(); }
  void Set(const std::string& name, const Variant& value) {
    // An existing entry is overwritten in place, so a name occurs once at most and Get may stop at
    // its first match. Setting "HBID" to 2 and then "hbid" to 5 leaves one entry, still spelled
    // "HBID", with the value 5.
    for (auto& p : items_)
      if (SameText(p.first, name)) {
        p.second = value;
        return;
      }
    items_.emplace_back(name, value);
  }
  Variant Get(const std::string& name) const {
    for (const auto& p : items_)
      if (SameText(p.first, name)) return p.second;
    // A parameter that was not given and one set to null give the same answer.
    return Variant::Null();
  }

 private:
  std::vector<std::pair<std::string, Variant>> items_;
};

// The current record of rows as a dataset of its own (the chosen item of a
// handbook); nil on no record.
Ptr<TStaticSet> CopyOfCurrentRecord(TStaticSet& rows) {
  // At the end of the rows there is no current record to copy, so the callers get nil and report a
  // selection count of 0.
  if (rows.IsEmpty() || rows.Eof()) return nullptr;
  auto one = Make<TStaticSet>();
  // Fields are declared in the order of the source, which lets the second loop copy by index.
  for (int i = 0; i < rows.FieldCount(); ++i) {
    TField* f = rows.Fields(i);
    one->AddFieldDef(f->FieldName(), f->DataType(), f->Size());
  }
  one->Open();
  one->Append();
  // Null fields are skipped and stay unset in the new record.
  for (int i = 0; i < rows.FieldCount(); ++i)
    if (!rows.Fields(i)->IsNull()) one->Fields(i)->SetValue(rows.Fields(i)->AsVariant());
  one->Post();
  return one;
}

// The user handbook: the users of the layer "Платформа.Права.Пользователи"
// in "ssCaption" ("ID" the user's record, "FullName" his name, "OrgName"
// his organisation, which that layer does not keep: empty; "Login").
// Identifiers pushed to the pickers choose a user when no window is shown.
//
// The parameters "FilterByRight", "FilterByRightObj" and
// "FilterByRightObjKind" keep only the users who hold that right on that
// object (the rights the database keeps for each user and his groups, as
// the signed-in user's are answered); "KelvDefault" is kept for the form's
// callers and changes nothing here. The chosen user is the selection.
class TUserHandbookHostForm : public TBaseObject,
                              public virtual IModalForm,
                              public virtual IModalFormParams,
                              public virtual IModalFormSelection,
                              public virtual IAxObject {
 public:
  TUserHandbookHostForm() : form_(new TForm()) {
    form_->SetName("fUserHandbook_Tolvar");
    form_->SetCaption("Пользователи");
    form_->SetBounds(200, 150, 560, 380);
    users_ = Make<TStaticSet>();
    grid_ = new TCoolGrid();
    grid_->SetName("cgUsers");
    grid_->SetParent(form_);
    grid_->SetBounds(8, 8, 544, 327);
    grid_->AddColumn("FullName", "Пользователь", 220);
    grid_->AddColumn("OrgName", "Организация", 120);
    grid_->AddColumn("Login", "Логин", 86);
    AddOkCancel(form_);
  }
  ~TUserHandbookHostForm() override {
    // The grid lets go of the dataset while both still exist: the form is deleted in this body,
    // whereas users_ is released only after it.
    grid_->SetDataSet(nullptr);
    delete form_;
  }

  std::string Caption() override { return form_->Caption(); }
  void SetCaption(const std::string& caption) override { form_->SetCaption(caption); }
  TStaticSet* DataSet(const std::string& name) override { return SameText(name, "ssCaption") ? users_.get() : nullptr; }
  void PerformAction(int action, int) override {
    if (action == 1) Refresh();
  }
  // Reads the users anew from the project's database.
  void Refresh() override {
    // project_ is nil until SetProject was called, so a form made without the service raises here
    // instead of reading.
    Ptr<IQueryManager> qm = project_ ? project_->GetServiceAs<IQueryManager>(kHostQueryManagerService) : nullptr;
    if (!qm) throw EModalFormError("", "Refresh", "Выбор пользователя: у проекта нет доступа к базе данных");
    // The grid is detached before the fields are dropped and attached again only after filtering,
    // so it shows neither a half-built dataset nor users about to be removed.
    grid_->SetDataSet(nullptr);
    users_->Close();
    users_->ClearFields();
    users_->AddFieldDef("ID", TFieldType::ftInteger);
    users_->AddFieldDef("FullName", TFieldType::ftString, 255);
    users_->AddFieldDef("OrgName", TFieldType::ftString, 255);
    users_->AddFieldDef("Login", TFieldType::ftString, 64);
    users_->Open();
    const char* labels[][2] = {{"FullName", "Пользователь"}, {"OrgName", "Организация"}, {"Login", "Логин"}};
    for (const auto& [field, label] : labels) users_->FieldByName(field)->SetDisplayLabel(label);
    // The rights filter works on the rows just read, so it must follow ReadUsers; First then puts
    // the cursor back on the top row, which is the choice if the user confirms without moving.
    ReadUsers(*qm);
    FilterByRight();
    users_->First();
    grid_->SetDataSet(users_.get());
  }
  int State() override { return 0; }
  int ShowModal() override {
    // Rows already read are kept, along with the cursor a caller may have placed. Filter
    // parameters changed after that reading take effect only with another Refresh.
    if (!users_->Active()) Refresh();
    // The previous selection is dropped first, so a cancelled show leaves none behind.
    chosen_ = nullptr;
    // A pushed identifier answers as if the user had confirmed, and the window is not opened.
    if (TakePick()) {
      chosen_ = current();
      return mrOk;
    }
    const int answer = form_->ShowModal();
    if (answer == mrOk) chosen_ = current();
    return answer;
  }
  TCustomForm* Form() override { return form_; }
  void SetProject(IProject* project) override { project_ = project; }
  // ---- IModalFormParams ----
  void Clear() override { params_.Clear(); }
  void SetParam(const std::string& name, const Variant& value) override { params_.Set(name, value); }
  Variant Param(const std::string& name) override { return params_.Get(name); }
  // ---- IModalFormSelection ----
  int SelectionCount() override { return chosen_ ? 1 : 0; }
  Ptr<TStaticSet> SelectionItem(int index) override { return index == 0 ? chosen_ : nullptr; }
  // ---- IAxObject ----
  void DoAction(int action) override {
    if (action == 1) Refresh();
  }

 private:
  std::string ParamText(const char* name) {
    const Variant v = Param(name);
    // Missing, null and empty parameters all become an empty text, which does not parse as a
    // number in FilterByRight.
    return v.IsNull() || v.IsEmpty() ? std::string() : Trim(v.AsString());
  }
  // Only the users holding the right of "FilterByRight" on the object.
  void FilterByRight() {
    std::int64_t right = 0, object = 0, kind = 0;
    // Without a positive right there is no filtering and every user stays: a missing parameter,
    // "abc" and "0" all end here. The object and its kind are optional and count as 0 when they do
    // not parse.
    if (!TryTextToInt64(ParamText("FilterByRight"), right) || right <= 0) return;
    if (!TryTextToInt64(ParamText("FilterByRightObj"), object)) object = 0;
    if (!TryTextToInt64(ParamText("FilterByRightObjKind"), kind)) kind = 0;
    Ptr<TQueryManager> qm = ProjectQueryManager(project_);
    if (!qm || !users_->FindField("Login")) {
      users_->Close();
      users_->Open();
      return;
    }
    TField* login = users_->FieldByName("Login");
    users_->First();
    while (!users_->Eof()) {
      // The grants are looked up separately for each login, so the time this takes grows with the
      // number of users.
      const std::vector<TRightGrant> grants = DatabaseRightGrants(*qm, login->AsString());
      if (GrantsHold(grants, static_cast<int>(right), object, kind))
        users_->Next();
      else
        users_->Delete();
    }
  }
  Ptr<TStaticSet> current() { return users_->Active() ? CopyOfCurrentRecord(*users_) : nullptr; }
  // A database without the users' layer (or with a store that is no plain
  // table) has no users to choose from.
  void ReadUsers(IQueryManager& qm) {
    const TLayerStoreColumns users = FindLayerColumns(qm, "Платформа.Права.Пользователи", {"ИмяПользователя", "ЛогинПользователя"});
    const TLayerStore& store = users.Store;
    const std::string name = users.Column("ИмяПользователя"), login = users.Column("ЛогинПользователя");
    // One of the two columns is enough to go on. Otherwise the method returns with the dataset
    // open and empty, and no error is raised.
    if (!users.Found || !store.Valid || (name.empty() && login.empty())) return;
    // A user without a name shows his login.
    const std::string fullName =
        name.empty() ? login : login.empty() ? name : "coalesce(" + name + ", " + login + ")";
    TDataSetLoader loader(*users_);
    // With the columns FIO and LOGIN in table T the text is "select ID, coalesce(FIO, LOGIN) as
    // FullName, LOGIN as Login from T where LayerRef = ? order by 2, 1": sorted by the name shown,
    // then by ID. The aliases match the fields Refresh declares; OrgName is not selected and stays
    // empty.
    qm.QM_Execute("select ID, " + fullName + " as FullName" + (login.empty() ? "" : ", " + login + " as Login") +
                      " from " + store.Table + " where LayerRef = ? order by 2, 1",
                  {Variant(static_cast<long long>(store.Criterion))}, &loader);
    loader.Finish();
  }
  // The next identifier pushed for pickers chooses the user (only when no
  // window is shown).
  bool TakePick() {
    // When the dialogs offer a modal runner, pushed identifiers are left in place for others and
    // the form is shown normally.
    if (Query<IModalRunner>(Dialogs()) || DialogPicks::Pending() == 0) return false;
    std::int64_t id = 0;
    // The identifier is taken off before the search, so it is used up even when no such user is
    // found. The search covers the filtered rows: a user without the required right counts as not
    // found and raises.
    DialogPicks::Pop(id);
    if (!users_->Active() || !users_->Locate("ID", Variant(static_cast<long long>(id))))
      throw EModalFormError("", "ShowModal", Caption() + ": нет пользователя с ID=" + std::to_string(id));
    return true;
  }

  TForm* form_;
  TCoolGrid* grid_;
  Ptr<TStaticSet> users_;
  // A separate copy of the record, so the selection stays readable after the rows are read again
  // or filtered.
  Ptr<TStaticSet> chosen_;
  TFormParams params_;
  IProject* project_ = nullptr;  // the project outlives its forms
};

// A form the service wraps answers the one it wraps.
struct IWrappedModalForm : virtual IInterface {
  // Gives the form inside the wrapper, through which its other interfaces, such as parameters and
  // selection, can be reached.
  virtual Ptr<IModalForm> Inner() = 0;
};
}  // namespace
}  // namespace vt
// The macro takes the type by its full name at global scope, so both namespaces are closed before
// it and opened again after it.
VT_INTERFACE_ID(vt::IWrappedModalForm, "{1C5B7E96-62D4-4F0B-8A3E-97F4D2C6B815}")
namespace vt {
namespace {

// Declared ahead because the handbook below calls it before its definition.
std::function<void(IModalForm&)>& HostFormsHook();

// The host's handbook of a table (Class_HostHandbookForm).
class THostHandbookForm : public TBaseObject,
                          public virtual IModalForm,
                          public virtual IModalFormParams,
                          public virtual IModalFormSelection,
                          public virtual IAxObject {
 public:
  THostHandbookForm() : form_(new TForm()), rows_(Make<TStaticSet>()) {
    form_->SetName("fHostHandbook");
    form_->SetCaption("Справочник");
    form_->SetBounds(200, 150, 560, 380);
    grid_ = new TCoolGrid();
    grid_->SetName("cgHandbook");
    grid_->SetParent(form_);
    grid_->SetBounds(8, 8, 544, 327);
    AddOkCancel(form_);
  }
  ~THostHandbookForm() override {
    grid_->SetDataSet(nullptr);
    delete form_;
  }
  // ---- IModalForm ----
  std::string Caption() override { return form_->Caption(); }
  void SetCaption(const std::string& caption) override { form_->SetCaption(caption); }
  TStaticSet* DataSet(const std::string& name) override { return SameText(name, "ssCaption") ? rows_.get() : nullptr; }
  void PerformAction(int action, int) override { DoAction(action); }
  void Refresh() override { read(); }
  int State() override { return 0; }
  int ShowModal() override {
    // "HBID" and "HBTable" are looked at only while reading, so changing them once the rows are
    // open needs a Refresh or action 1.
    if (!rows_->Active()) read();
    // The hook runs after the reading, so it finds the rows in place, and before the pick, so it
    // is called even when no window will open.
    if (HostFormsHook()) HostFormsHook()(*this);
    chosen_ = nullptr;
    if (!Query<IModalRunner>(Dialogs()) && DialogPicks::Pending() > 0) {
      std::int64_t id = 0;
      DialogPicks::Pop(id);
      // The ID column is text in the yardstick query and has the table's own type otherwise, so
      // the identifier is sought first as text and then as a number.
      if (!rows_->Locate("ID", Variant(std::to_string(id))) && !rows_->Locate("ID", Variant(static_cast<long long>(id))))
        throw EModalFormError("", "ShowModal", Caption() + ": нет записи с ID=" + std::to_string(id));
      chosen_ = current();
      return mrOk;
    }
    const int answer = form_->ShowModal();
    if (answer == mrOk) chosen_ = current();
    return answer;
  }
  TCustomForm* Form() override { return form_; }
  void SetProject(IProject* project) override { project_ = project; }
  // ---- IModalFormParams ----
  void Clear() override { params_.Clear(); }
  void SetParam(const std::string& name, const Variant& value) override { params_.Set(name, value); }
  Variant Param(const std::string& name) override { return params_.Get(name); }
  // ---- IModalFormSelection ----
  int SelectionCount() override { return chosen_ ? 1 : 0; }
  Ptr<TStaticSet> SelectionItem(int index) override { return index == 0 ? chosen_ : nullptr; }
  // ---- IAxObject ----
  void DoAction(int action) override {
    if (action == 1) read();
  }

 private:
  Ptr<TStaticSet> current() { return CopyOfCurrentRecord(*rows_); }
  void read() {
    Ptr<IQueryManager> qm = project_ ? project_->GetServiceAs<IQueryManager>(kHostQueryManagerService) : nullptr;
    if (!qm) throw EModalFormError("", "DoPrimary", Caption() + ": у проекта нет доступа к базе данных");
    const std::string id = Trim(Param("HBID").IsNull() ? std::string() : Param("HBID").AsString());
    std::string sql;
    // Here the key is built from two identifiers: yardstick 12 with demand 34 gets the ID "1234".
    // For a yardstick without demands the left join gives a null ys2.ID, the concatenation is null
    // too, and coalesce falls back to "12".
    if (id == "2") {
      // A yardstick without demands is chosen by its own identifier.
      sql = "select coalesce(cast(ys.ID || ys2.ID as varchar(20)), cast(ys.ID as varchar(20))) as ID, ys.ID as YSID, "
            "ys.NAME, ys2.ID as DemandID, "
            "ys2.NAME as DemandName from YardSticks ys left join YardSticks ys2 on (ys2.ConditionRef = ys.ID) "
            "where (ys.YardType = 2) order by ys.ID, ys2.ID";
    } else {
      const std::string table = Trim(Param("HBTable").IsNull() ? std::string() : Param("HBTable").AsString());
      // The table goes into the text: only a plain name of one the database has.
      Ptr<TQueryManager> own = ProjectQueryManager(project_);
      // The name is checked for being plain before the database is asked about it, and a missing
      // query manager is ruled out before its Database() is used. The table also needs an ID
      // column, since the query sorts by it.
      if (table.empty() || !IsPlainSqlIdentifier(table) || !own || !own->Database()->TableExists(table))
        throw EModalFormError("", "DoPrimary", "Справочник \"" + id + "\" не описан на рабочем месте");
      sql = "select * from " + table + " order by ID";
    }
    // The grid is detached while the columns are rebuilt. No fields are declared here, unlike in
    // the user handbook, because the columns depend on the table chosen.
    grid_->SetDataSet(nullptr);
    rows_->Close();
    rows_->ClearFields();
    rows_->Open();
    TDataSetLoader loader(*rows_);
    qm->QM_Execute(sql, {}, &loader);
    loader.Finish();
    if (!rows_->Active()) rows_->Open();
    rows_->First();
    grid_->SetDataSet(rows_.get());
  }

  TForm* form_;
  TCoolGrid* grid_;
  Ptr<TStaticSet> rows_;
  Ptr<TStaticSet> chosen_;
  TFormParams params_;
  IProject* project_ = nullptr;
};

std::function<void(IModalForm&)>& HostFormsHook() {
  // As a local static the hook is built on first use, so it can be set even during the start-up of
  // other units. There is one for the whole process, and an empty one means that nothing runs.
  static std::function<void(IModalForm&)> hook;
  return hook;
}

// The choice of classifier records: a grid of the records with their marks.
class TClsChoiceForm : public TBaseObject, public virtual IModalForm {
 public:
  // The records stay the caller's: the form keeps a plain pointer, so they must outlive it.
  TClsChoiceForm(const std::string& table, TStaticSet& records) : form_(new TForm()), records_(&records) {
    form_->SetName("fClsCodesSelect");
    form_->SetCaption("Выбор из классификатора " + table);
    form_->SetBounds(200, 150, 560, 380);
    grid_ = new TCoolGrid();
    grid_->SetName("cgRecords");
    grid_->SetParent(form_);
    grid_->SetBounds(8, 8, 544, 327);
    grid_->SetDataSet(records_);
    AddOkCancel(form_);
  }
  ~TClsChoiceForm() override {
    // The records live on after the form, so the grid must be detached from them before it goes.
    grid_->SetDataSet(nullptr);
    delete form_;
  }
  std::string Caption() override { return form_->Caption(); }
  void SetCaption(const std::string& caption) override { form_->SetCaption(caption); }
  TStaticSet* DataSet(const std::string& name) override { return SameText(name, "ssCaption") ? records_ : nullptr; }
  // Nothing is read here, as the caller supplies the records; actions and Refresh therefore leave
  // them and their marks untouched.
  void PerformAction(int, int) override {}
  void Refresh() override {}
  int State() override { return 0; }
  int ShowModal() override {
    if (HostFormsHook()) HostFormsHook()(*this);
    return form_->ShowModal();
  }
  TCustomForm* Form() override { return form_; }
  void SetProject(IProject*) override {}

 private:
  TForm* form_;
  TCoolGrid* grid_;
  TStaticSet* records_;
};

// Creates forms for one project, whose pointer it keeps without owning it. The hook is copied into
// each form as it is made, so SetBeforeShow affects only forms created afterwards.
class TModalFormService : public TBaseObject, public virtual IModalFormX {
 public:
  explicit TModalFormService(IProject* project) : project_(project) {}
  Ptr<IModalForm> CreateForm(const TGuid& classId) override {
    Ptr<IClassFactory> f = ClassRegistry().FindByClsid(classId);
    // A component server's form serves when it is a modal form too.
    const bool form = f && (f->ClassInfo().serverName == kModalFormServer ||
                            (f->ClassInfo().kind == FactoryKind::ActiveXForm && !classId.IsNull()));
    Ptr<IInterface> obj = form ? f->CreateInstance() : nullptr;
    // An ActiveX form need not be a modal form, so the created object is tested as well, and
    // failing that test gives the same error as an unknown class.
    if (!obj || !Query<IModalForm>(obj))
      throw EModalFormError("", "CreateForm", "Форма класса " + classId.ToString() + " не зарегистрирована");
    return Made(obj);
  }
  Ptr<IModalForm> CreateFormByName(const std::string& className) override {
    // The search is always under the modal form server's name, so forms of component servers can
    // be had only by their identifier.
    Ptr<IClassFactory> f = ClassRegistry().Find(std::string(kModalFormServer) + "." + className);
    if (!f) throw EModalFormError("", "CreateForm", "Форма класса " + className + " не зарегистрирована");
    return Made(f->CreateInstance());
  }
  void SetBeforeShow(std::function<void(IModalForm&)> hook) override { hook_ = std::move(hook); }

 private:
  Ptr<IModalForm> Made(const Ptr<IInterface>& obj) {
    Ptr<IModalForm> form = Query<IModalForm>(obj);
    if (!form) throw EModalFormError("", "CreateForm", "Объект класса формы не является модальной формой");
    // The project is set before any wrapping, so the form already has it when the hook runs.
    form->SetProject(project_);
    if (hook_) return Make<THookedForm>(form, hook_);
    return form;
  }
  // A form whose showing is preceded by the service's hook.
  class THookedForm : public TBaseObject, public virtual IModalForm, public virtual IWrappedModalForm {
   public:
    Ptr<IModalForm> Inner() override { return inner_; }
    THookedForm(Ptr<IModalForm> inner, std::function<void(IModalForm&)> hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}
    std::string Caption() override { return inner_->Caption(); }
    void SetCaption(const std::string& c) override { inner_->SetCaption(c); }
    TStaticSet* DataSet(const std::string& n) override { return inner_->DataSet(n); }
    void PerformAction(int a, int p) override { inner_->PerformAction(a, p); }
    void Refresh() override { inner_->Refresh(); }
    int State() override { return inner_->State(); }
    int ShowModal() override {
      // The hook gets the inner form, so a ShowModal called from within it would not run the hook
      // again. It is never empty here, because Made wraps only when one is set.
      hook_(*inner_);
      return inner_->ShowModal();
    }
    TCustomForm* Form() override { return inner_->Form(); }
    void SetProject(IProject* project) override { inner_->SetProject(project); }

   private:
    Ptr<IModalForm> inner_;
    std::function<void(IModalForm&)> hook_;
  };

  IProject* project_;
  std::function<void(IModalForm&)> hook_;
};

}  // namespace

// Makes a class available to both ways of creation: by its identifier, and by its name under the
// modal form server. Each creation calls the given function anew.
void RegisterModalForm(const std::string& className, const TGuid& classId, TModalFormCreator create) {
  TClassInfo info;
  info.serverName = kModalFormServer;
  info.className = className;
  info.clsid = classId;
  info.description = "modal form " + className;
  info.kind = FactoryKind::ActiveXForm;
  info.threading = ThreadingModel::Apartment;
  info.create = [create = std::move(create)]() -> Ptr<IInterface> { return create(); };
  ClassRegistry().Register(std::move(info));
}

void RegisterHostModalForms() {
  static std::once_flag once;
  // Every project that offers modal forms comes through here, but the classes are registered once
  // per process, even with several threads; if a registration raises, the next call tries again.
  std::call_once(once, [] {
    RegisterModalForm("fUserHandbook_Tolvar", Class_fUserHandbook_Tolvar,
                      [] { return Ptr<IModalForm>(Make<TUserHandbookHostForm>()); });
    // The same form class under a second name and identifier, so a change to it affects both.
    RegisterModalForm("fUserHandbook_Kelv", Class_fUserHandbook_Kelv,
                      [] { return Ptr<IModalForm>(Make<TUserHandbookHostForm>()); });
    RegisterModalForm("fHostHandbook", Class_HostHandbookForm,
                      [] { return Ptr<IModalForm>(Make<THostHandbookForm>()); });
  });
}

void SetHostFormsBeforeShow(std::function<void(IModalForm&)> hook) { HostFormsHook() = std::move(hook); }

void InstallClassifierChooser() {
  SetHandBookChooser([](const std::string& table, TStaticSet& records) {
    auto form = Make<TClsChoiceForm>(table, records);
    // Any answer but OK ends here, before the records are touched; marks the user set in the grid
    // meanwhile are not taken back.
    if (form->ShowModal() != mrOk) return false;
    // Without a mark the current record is the choice.
    TField* mark = records.FieldByName("Выбран");
    bool any = false;
    // The search for a mark moves the cursor, so the user's record is remembered first. With only
    // the second of three records marked, the loop stops with the cursor on the third, and the
    // bookmark brings it back.
    const TBookmark at = records.GetBookmark();
    for (records.First(); !records.Eof() && !any; records.Next()) any = !mark->IsNull() && mark->AsVariant().AsBool();
    if (records.BookmarkValid(at)) records.GotoBookmark(at);
    // Only a choice without marks gets one added, so callers can rely on the marks alone; with no
    // records nothing is marked, yet the answer is still true.
    if (!any && !records.IsEmpty() && !records.Eof()) {
      records.Edit();
      mark->SetValue(Variant(true));
      records.Post();
    }
    return true;
  });
}

// Returns true only when a layer was chosen; id and name are written just before that and stay as
// they were on cancel or when no detail record is current. Without the form service it raises.
bool ChooseLayerInHandbook(IProject* project, bool kelv, int& id, std::string& name) {
  Ptr<IModalFormX> forms = project ? project->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
  if (!forms) throw Exception("Не удается получить интерфейс модальной формы IModalFormX");
  Ptr<IModalForm> form = forms->CreateForm(kelv ? Class_fLayerHandbook_Kelv : Class_fLayerHandbook_Tolvar);
  form->SetCaption("Справочник слоев");
  TStaticSet* caption = form->DataSet("ssCaption");
  // Action 1 reads the data, and is skipped when the form already opened its caption dataset while
  // being created.
  if (!caption || !caption->Active()) form->PerformAction(1, 0);
  if (form->ShowModal() != mrOk || form->State() != 0) return false;
  // The chosen layer is the current record of the detail dataset, not of the caption. It is read
  // while form still holds the dataset.
  TStaticSet* detail = form->DataSet("ssDetail");
  if (!detail || !detail->Active() || detail->IsEmpty() || detail->Eof()) return false;
  id = detail->FieldByName("ID")->AsInteger();
  name = detail->FieldByName("NAME")->AsString();
  return true;
}

// Answers nil for a form that is not wrapped, not the form itself, so callers have to go on with
// the form they passed.
Ptr<IModalForm> InnerModalForm(const Ptr<IModalForm>& form) {
  Ptr<IWrappedModalForm> w = Query<IWrappedModalForm>(form);
  return w ? w->Inner() : nullptr;
}

Ptr<IModalFormX> NewModalFormService(IProject* project) { return Make<TModalFormService>(project); }

// The classes are registered before the service is offered, so a form can be created as soon as
// the project answers for it. Registration is shared by all projects, while each project gets a
// service of its own that hands that project to its forms.
void OfferModalForms(IProject& project) {
  RegisterHostModalForms();
  InstallClassifierChooser();
  project.SetService(kModalFormService, NewModalFormService(&project));
  // The budget services the libraries' dialogs stand on.
  OfferBudgetServices(project);
}

}  // namespace vt
