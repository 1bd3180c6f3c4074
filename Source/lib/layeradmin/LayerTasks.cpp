/*
 * Shows tasks as a list and, on one detail page, the rows of the layer the current task refers to,
 * and saves both together. Opening the caption puts the panel's choices into the saved caption
 * script as bound conditions. Opening the layer page creates the layer by its alias, connects two
 * controllers that give new rows the task's values and check account codes, and hands the layer to
 * the view frame. What may be edited or deleted follows from the user, the layer rights, the
 * task's state and the administrator mode. A save posts the open records, writes the task and then
 * the layer inside one bracket of the shared query manager, and clears the pending changes only
 * after the bracket has committed.
 */
#include "lib/layeradmin/LayerTasks.h"

#include <cctype>
#include <functional>

#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerFormServicesItf.h"
#include "lib/layer/AppliedTypes.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layeradmin/ComServer.h"
#include "lib/layeradmin/LayersLinear.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/DocStates.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/host/WorkPlaceNotif.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

constexpr const char* kUsersLayer = "Платформа.Права.Пользователи";
constexpr const char* kTaskVersionParam = "$Version.TaskVersion";
constexpr const char* kLayersParam = "СлоиЗаг";

bool IsNullish(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

// Null, empty and text that is not a number all come back as 0, so a caller that must tell a
// missing value from a real 0 tests IsNullish first, as the validation controller does.
std::int64_t IntOf(const Variant& v) {
  if (IsNullish(v)) return 0;
  std::int64_t n = 0;
  if (v.IsString()) return TryTextToInt64(v.AsString(), n) ? n : 0;
  return v.AsInt64();
}

// Replaces every occurrence of mark (letter case ignored) by text.
std::string ReplaceMark(const std::string& script, const std::string& mark, const std::string& text) {
  // Positions found in the upper-case copy are used to cut the original script, so both strings
  // must have the same length. The mark must not be empty, or the search would not advance.
  // Inserted text is not searched again in the same call. For example, with the mark "@Params" and
  // the text "X", "@ParamsA @params" becomes "@ParamsA X".
  std::string out;
  const std::string upper = UpperCase(script), key = UpperCase(mark);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = upper.find(key, from);
    if (at == std::string::npos) break;
    // "@Params" is not the start of "@ParamsX".
    const std::size_t after = at + key.size();
    // A longer name that merely begins with the mark is copied through unchanged, and the search
    // goes on behind the part that matched.
    if (after < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[after])) || upper[after] == '_')) {
      out += script.substr(from, after - from);
      from = after;
      continue;
    }
    out += script.substr(from, at - from) + text;
    from = after;
  }
  return out + script.substr(from);
}

Ptr<IQueryManager> HostQM(const Ptr<IInterface>& project) {
  Ptr<IProject> p = Query<IProject>(project);
  return p ? p->GetServiceAs<IQueryManager>(kHostQueryManagerService) : nullptr;
}

// Where the users' layer keeps its rows: its store and the columns of the
// login and the name ("" when the database has no such layer).
struct TUsersStore {
  // An empty Table is the sign that the users' layer cannot be used; callers test it before they
  // build a statement. UsersStore fills it last, after it has made sure that the login column
  // exists. Name may stay empty although the store is usable.
  std::string Table, Login, Name;
  std::int64_t Criterion = 0;
};
// Looks the columns up by the layer's own field names, because the physical table and column names
// differ from them and are known to the layer's description. Criterion is the LayerRef value that
// picks the users' rows out of the table.
TUsersStore UsersStore(IQueryManager& qm) {
  TUsersStore s;
  const TLayerStoreColumns users = FindLayerColumns(qm, kUsersLayer, {"ЛогинПользователя", "ИмяПользователя"});
  if (!users.Found || !users.Store.Valid) return s;
  s.Login = users.Column("ЛогинПользователя");
  s.Name = users.Column("ИмяПользователя");
  if (s.Login.empty()) return s;
  s.Table = users.Store.Table;
  s.Criterion = users.Store.Criterion;
  return s;
}

// The alias a layer prototype's description names.
std::string AliasOfPrototype(vz::ILayersMan& man, const Variant& layerRef) {
  Ptr<vz::ILayer> proto;
  // A reference that cannot be resolved gives an empty alias instead of an exception.
  // InitCurrentLayer turns that into its own error, while the filter and the control command
  // simply do without the layer.
  try {
    proto = man.Get_LayerPrototype(ToAutoVariant(layerRef));
  } catch (const std::exception&) {
    return {};
  }
  if (!proto) return {};
  Ptr<vz::ILayerDescription> d = proto->Get_Description();
  return d ? Trim(d->Get_Params("Alias").AsString()) : std::string();
}

// The task's statements of one save on the host's face of the shared
// query manager; a change or deletion that finds no row marks a conflict
// (the record was changed or deleted by another user meanwhile).
class TGroupQueryManager : public TBaseObject, public virtual IQueryManager {
 public:
  explicit TGroupQueryManager(Ptr<IQueryManager> inner) : inner_(std::move(inner)) {}
  bool Conflict() const { return conflict_; }

  std::int64_t QM_Execute(const std::string& text, const std::vector<Variant>& values,
                          TImplQueryManager::TRowSink* sink) override {
    // Statements with a row sink are reads, so finding no rows there is no conflict. For the
    // others the first six characters decide: "UPDATE ..." or "delete ..." with 0 rows sets the
    // flag, an INSERT does not. The flag is not reset, so one object serves one save.
    const std::int64_t rows = inner_->QM_Execute(text, values, sink);
    if (!sink && rows == 0) {
      const std::string word = UpperCase(Trim(text).substr(0, 6));
      if (word == "UPDATE" || word == "DELETE") conflict_ = true;
    }
    return rows;
  }
  // The bracket, the transaction and the error flag stay with the inner manager, so statements
  // sent through this face take part in the same bracket as those sent to the shared manager
  // directly.
  bool QM_BeginUpdates() override { return inner_->QM_BeginUpdates(); }
  bool QM_EndUpdates() override { return inner_->QM_EndUpdates(); }
  int QM_UpdatesLevel() override { return inner_->QM_UpdatesLevel(); }
  bool QM_GetUpdateError() override { return inner_->QM_GetUpdateError(); }
  void QM_SetUpdateError(bool value) override { inner_->QM_SetUpdateError(value); }
  bool QM_InTransaction() override { return inner_->QM_InTransaction(); }
  void QM_Rollback() override { inner_->QM_Rollback(); }
  std::int64_t QM_RowsAffected() override { return inner_->QM_RowsAffected(); }
  TSqlDialect QM_Dialect() override { return inner_->QM_Dialect(); }
  std::string QM_ConnectionName() override { return inner_->QM_ConnectionName(); }

 private:
  Ptr<IQueryManager> inner_;
  bool conflict_ = false;
};

}  // namespace

// Finds the highest code below a classifier node: groups after the last group that is not all
// zeros are filled with nines. With the mask "99.99.99" and the digits "120000" the groups are 12,
// 00, 00, so the result is 129999; "123400" gives 123499. A zero inside the last used group stays,
// so "101000" gives 101099. A code of 0 or less, a mask without positions, or a code that does not
// fit the mask comes back unchanged.
std::int64_t CodeUpperBound(std::int64_t code, const std::string& mask) {
  if (code <= 0 || ClsMaskPositions(mask) == 0) return code;
  std::string digits;
  try {
    digits = UnFormatClsStr(FormatCLS(code, mask), mask);
  } catch (const EClsMaskError&) {
    return code;
  }
  // The positions of each group of the mask.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  // pos counts the digit positions and not the characters of the mask, because digits holds the
  // code without separators. In "99.99" the second group is therefore positions 2 to 4 (end
  // excluded), although it starts at character 3 of the mask.
  std::size_t pos = 0, start = 0;
  bool inGroup = false;
  for (char c : mask) {
    if (c == '9') {
      if (!inGroup) start = pos;
      inGroup = true;
      ++pos;
    } else if (inGroup) {
      groups.emplace_back(start, pos);
      inGroup = false;
    }
  }
  // A mask that ends with a digit position has no separator to close its last group, so it is
  // closed here.
  if (inGroup) groups.emplace_back(start, pos);
  int last = -1;
  for (int g = 0; g < static_cast<int>(groups.size()); ++g)
    for (std::size_t i = groups[g].first; i < groups[g].second && i < digits.size(); ++i)
      if (digits[i] != '0') last = g;
  for (int g = last + 1; g < static_cast<int>(groups.size()); ++g)
    for (std::size_t i = groups[g].first; i < groups[g].second && i < digits.size(); ++i) digits[i] = '9';
  std::int64_t out = code;
  return TryTextToInt64(digits, out) ? out : code;
}

// ---- the controllers ---------------------------------------------------------------

void TLayerNewRecordController::Perform(IParamValues* params) {
  // The form calls Forget on its controllers before it drops them, and a layer may still hold one,
  // so the pointer to the form is tested first on every call.
  if (!form_ || !params) return;
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return;
  TField* task = data->FindField("TaskRef");
  if (task) SetStoredValue(*task, form_->TaskValue("ID"));
  // The account is a default: it is filled in only where the record has none and the task has one.
  // The version, the owner and the executer below are written over whatever the record holds,
  // including with null when the task has no value.
  if (TField* acc = data->FindField("FacialAccCls"); task && acc && acc->IsNull()) {
    const Variant v = form_->TaskValue("FacialAccCls");
    if (!IsNullish(v)) SetStoredValue(*acc, v);
  }
  for (const char* name : {"LayerVersion", "OwnerUser", "ExecuterUser"})
    if (TField* f = data->FindField(name)) SetStoredValue(*f, form_->TaskValue(name));
}

// Keeps the account of a layer row inside the branch of the task's account. With a mask of three
// two-digit groups, a task account of 120000 accepts 120000 to 129999 and raises for 130000. An
// empty field and a task without an account are not checked. A task account of 0 accepts 0 alone,
// since CodeUpperBound returns 0 unchanged.
void TLayerValidateController::Perform(IParamValues* params) {
  if (!form_ || !params) return;
  Ptr<IDataSetFieldRef> ref = params->AsItf<IDataSetFieldRef>("Поле");
  TField* field = ref ? ref->GetField() : nullptr;
  if (!field || !SameText(field->FieldName(), "FacialAccCls") || field->IsNull()) return;
  const Variant task = form_->TaskValue("FacialAccCls");
  if (IsNullish(task)) return;
  const std::int64_t code = IntOf(task), value = field->AsVariant().AsInt64();
  if (value < code || value > CodeUpperBound(code, kFacialAccMask)) throw Exception(kFacialMismatch);
}

// ---- the linked-field kinds ----------------------------------------------------------

TGuid TLayerLinkedInfo::GetObjectGUID() {
  return remote_ ? Class_fLayerHandbook_Kelv : Class_fLayerHandbook_Tolvar;
}

// The statement is not written here: a registered controller receives the data set through an
// adapter and leaves its SQL in it, which is read back afterwards. That is why the query manager
// is set before the call and GetSQL is read after it. Without the controller there is no statement
// to run, so this raises.
std::string TLayerLinkedInfo::GetSQL(TStaticSet& data, const std::string& values) {
  Ptr<IController> build;
  if (!ObjectFactory().CreateObjectGetItf<IController>("Платформа.Слои.ПостроитьЗапросОписанияСлоев", build) || !build)
    throw Exception("TLayerLinkedInfo: нет контроллера \"Платформа.Слои.ПостроитьЗапросОписанияСлоев\"");
  data.SetQueryManager(queryManager_);
  Ptr<IParamValues> params = NewParams();
  params->Set_Value("Данные", Variant(Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(&data), nullptr))));
  build->Perform(params.get());
  // The identifiers are bound, one mark each.
  return ReplaceMark(data.GetSQL(), "@pID", SetBatchParams(data, values));
}

void TLayerLinkedInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  ShowHandbookForReference(data, fieldName, -1, "ID", grid);
}

TGuid TUserLinkedFieldInfo::GetObjectGUID() { return remote_ ? Class_fUserHandbook_Kelv : Class_fUserHandbook_Tolvar; }

// Builds the statement that turns user identifiers into login and name. The table and column names
// come from the users' layer, while the layer's criterion and the identifiers are bound. A user
// without a name is shown by the login, through coalesce, and a layer without a name column uses
// the login for both.
std::string TUserLinkedFieldInfo::GetSQL(TStaticSet& data, const std::string& values) {
  Ptr<TQueryManager> own = Query<TQueryManager>(queryManager_);
  Ptr<IQueryManager> qm = own ? NewHostQueryManager(*own) : nullptr;
  TUsersStore s = qm ? UsersStore(*qm) : TUsersStore{};
  const std::string marks = SetBatchParams(data, values);
  // Without a users' layer the statement must still be valid, so it reads a one-row system table
  // with a condition that is false and returns no rows.
  if (s.Table.empty()) return "[PumpData]{select 0 as ID from rdb$database where 1 = 0}";
  data.GetSQLParams()->Set_Value("pUsersLayer", Variant(static_cast<long long>(s.Criterion)));
  const std::string name = s.Name.empty() ? s.Login : "coalesce(u." + s.Name + ", u." + s.Login + ")";
  return "[PumpData]{select u.ID, u." + s.Login + " as USERNAME, " + name +
         " as FullName, cast('' as varchar(255)) as OrgName from " + s.Table +
         " u where u.LayerRef = ~pUsersLayer and u.ID in (" + marks + ")}";
}

void TUserLinkedFieldInfo::ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) {
  ShowHandbookForReference(data, fieldName, -1, "ID", grid);
}

// Narrows the executer's pick list by a right on the layer of the current record. The layer
// travels as text, like the other parameters. A record without a layer sends none of them, so the
// list then opens without this filter.
void TTaskExecuterUserLinkedFieldInfo::SetHandbookParams(TStaticSet& data, IModalFormParams& params) {
  TField* layer = data.FindField("LayerRef");
  if (!layer || layer->IsNull()) return;
  params.SetParam("FilterByRight", Variant(std::string("7")));
  params.SetParam("FilterByRightObj", Variant(layer->AsString()));
  params.SetParam("FilterByRightObjKind", Variant(std::string("14000000")));
  params.SetParam("KelvDefault", Variant(std::string("1")));
}

// The names given here are the keys under which the form's linked fields find their kinds. Each
// request makes a new object, so the kinds of different fields share no state.
void RegisterLayerTaskLinkedFields(TLinkedFieldInfoFactory& factory) {
  factory.RegisterLinkedFieldInfo("Layer", [] { return Ptr<TLinkedFieldInfo>(Make<TLayerLinkedInfo>()); });
  factory.RegisterLinkedFieldInfo("User", [] { return Ptr<TLinkedFieldInfo>(Make<TUserLinkedFieldInfo>()); });
  factory.RegisterLinkedFieldInfo("ExecuterUser",
                                  [] { return Ptr<TLinkedFieldInfo>(Make<TTaskExecuterUserLinkedFieldInfo>()); });
}

// ---- the script form ----------------------------------------------------------------

HResult TLayerTasksDravoForm::FindObject(const std::string& name, Ptr<IInterface>& object) {
  // Exceptions must not cross this interface, so they become kFail. An unknown name, or a form
  // that is already gone, is no failure: the call returns kOk with an empty object, and the caller
  // has to test the object.
  object = nullptr;
  try {
    if (form_) object = form_->FindObject(name);
    return kOk;
  } catch (...) {
    return kFail;
  }
}

// ---- the form ----------------------------------------------------------------------

TaxLayerTasks::TaxLayerTasks(TComServerObject* server) : TaxHierarchical(server) {
  Form()->SetName("axLayerTasks");
  SetDefaultAccess(kRejectRightName, "0");
  // Creation: no layer on the panel yet.
  panelLayerID_ = Variant::Null();
  // The control and approval of the task's layer, on the tool bar of the
  // first detail page.
  if (TPageControl* pages = DetailPageControl(); pages && pages->Pages(0)) {
    // The bar and its button are created only when a first detail page exists, so both pointers
    // may stay unset. The click handler shows an error as a message, because no caller further up
    // would report it to the user.
    controlBar_ = new TToolBar();
    controlBar_->SetName("tbControl");
    controlBar_->SetParent(pages->Pages(0));
    controlBar_->SetAlign(alTop);
    controlBar_->SetHeight(26);
    control_ = new TToolButton();
    control_->SetName("btnControl");
    control_->SetParent(controlBar_);
    control_->SetCaption("Контроль");
    control_->SetHint("Выполнить контроль и согласование");
    control_->OnClick = [this](TControl*) {
      try {
        btnControlClick();
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    };
  }
  // The apply and cancel buttons save and drop the task with its layer.
  if (ApplyButton())
    ApplyButton()->OnClick = [this](TControl*) {
      try {
        ApplyTaskAndLayer();
      } catch (const std::exception& e) {
        ShowMessage(e.what());
      }
    };
  if (CancelUpdatesButton()) CancelUpdatesButton()->OnClick = [this](TControl*) { CancelTaskAndLayer(); };
}

// The controllers and the script object are reference counted and may outlive the form in the
// hands of a layer or a script. Forget cuts their way back to the form, and the page signal is
// disconnected because its handler captures this.
TaxLayerTasks::~TaxLayerTasks() {
  QObject::disconnect(pageChanged_);
  if (newRecord_) newRecord_->Forget();
  if (validate_) validate_->Forget();
  if (dravo_) dravo_->Forget();
}

void TaxLayerTasks::Register(TComServerObject& server) {
  TClassInfo info;
  info.className = "TaxLayerTasks";
  info.clsid = kClsidLayerTasks;
  info.description = "Задачи по слоям";
  TaxBaseForm::Register(std::move(info), server, ThreadingModel::Single, [](TComServerObject* s) {
    return Ptr<IInterface>(static_cast<IProjectSection*>(new TaxLayerTasks(s)));
  });
}

std::string TaxLayerTasks::GetRemoteRegPath() const {
  return TaxHierarchical::GetRemoteRegPath() + "\\" + kLayerTasksRegNode;
}

// The base's kinds are kept and the layer kinds are added to the same factory, so fields of both
// sorts can be used in this form's views.
std::unique_ptr<TLinkedFieldInfoFactory> TaxLayerTasks::CreateLinkedFieldInfoFactory() {
  std::unique_ptr<TLinkedFieldInfoFactory> factory = TaxHierarchical::CreateLinkedFieldInfoFactory();
  RegisterLayerTaskLinkedFields(*factory);
  return factory;
}

// Raises when the project offers no rights object. Callers use the result without a test, and no
// right is taken as granted when the rights cannot be read.
Ptr<IRightInfo> TaxLayerTasks::rights() {
  Ptr<IRightInfo> r = ProjectRightInfo();
  if (!r) throw Exception("TaxLayerTasks: Не могу получить интерфейс IRightInfo");
  return r;
}

std::int64_t TaxLayerTasks::CurrentUserID() { return rights()->UserID(); }

// Returns a list of identifiers that goes into the caption script as text. It starts with -1 so
// that it is not empty, as "in ()" is not valid SQL. Groups "5", "abc" and "12" give "-1,5,12".
std::string TaxLayerTasks::GetCurrentUserGroups() {
  std::string out = "-1";
  std::vector<std::string> groups = rights()->Groups();
  // A rights object that names no groups: the memberships of the users'
  // groups layer.
  if (groups.empty())
    if (Ptr<IQueryManager> qm = HostQM(ProjectRef())) {
      const TLayerStoreColumns members =
          FindLayerColumns(*qm, "Платформа.Права.ГруппыПользователей", {"СсылкаНаПользователя", "СсылкаНаГруппу"});
      const std::string user = members.Column("СсылкаНаПользователя"), group = members.Column("СсылкаНаГруппу");
      if (members.Found && members.Store.Valid && !user.empty() && !group.empty()) {
        Ptr<TStaticSet> rows = SelectRows(*qm,
                                          "select " + group + " from " + members.Store.Table +
                                              " where LayerRef = ? and " + user + " = ? order by ID",
                                          {Variant(static_cast<long long>(members.Store.Criterion)),
                                           Variant(static_cast<long long>(CurrentUserID()))});
        for (int i = 0; i < rows->RecordCount(); ++i) groups.push_back(rows->Value(i, 0).AsString());
      }
    }
  for (const std::string& g : groups) {
    std::int64_t id = 0;
    // Only identifiers go into the list.
    if (TryTextToInt64(g, id)) out += "," + std::to_string(id);
  }
  return out;
}

// The answer is -1 for an unknown name and also when several users share the login, so an
// ambiguous name is not resolved to one of them. The filter on the panel binds this -1 like any
// other identifier.
std::int64_t TaxLayerTasks::GetUserIDByName(const std::string& name) {
  Ptr<IQueryManager> qm = HostQM(ProjectRef());
  if (!qm) return -1;
  TUsersStore s = UsersStore(*qm);
  if (s.Table.empty()) return -1;
  // The name is a bound value, compared in capitals.
  Ptr<TStaticSet> rows = SelectRows(*qm,
                                "select ID from " + s.Table + " where LayerRef = ? and upper(" + s.Login + ") = ?",
                                {Variant(static_cast<long long>(s.Criterion)), Variant(UpperCase(name))});
  return rows->RecordCount() == 1 ? rows->Value(0, "ID").AsInt64() : -1;
}

// A missing layer counts as no right, so that a task without a layer does not reach the rights
// object with the identifier 0.
bool TaxLayerTasks::HasLayerRight(int right, const Variant& layerRef) {
  if (IsNullish(layerRef)) return false;
  return rights()->CheckRight(right, Variant::Null(), IntOf(layerRef), kLayerObjectKind, 0);
}

bool TaxLayerTasks::StateAllows(const std::string& name, int detNumber) {
  TDocStateControl* states = StateControl();
  const Variant state = TaskValue("DocStateRef");
  // A task without a state, or a form without states, allows no name.
  if (!states || IsNullish(state)) return false;
  return states->CanModify(IntOf(state), detNumber, name);
}

// Reads from the caption's current record. A closed or empty caption and an unknown field both
// give null, which lets the handlers and right checks call it at any time and treat "no task" like
// "no value".
Variant TaxLayerTasks::TaskValue(const std::string& field) const {
  TStaticSet* caption = CaptionSet();
  if (!caption || !caption->Active() || caption->IsEmpty()) return Variant::Null();
  TField* f = caption->FindField(field);
  return f ? f->AsVariant() : Variant::Null();
}

// ---- initialisation -------------------------------------------------------------

void TaxLayerTasks::InitializeItf() {
  // A missing layers service is reported, but the initialisation goes on. man_ is therefore tested
  // before each use, and without it no layer of a task is opened.
  man_ = ProjectService<vz::ILayersMan>("ILayersMan");
  if (!man_) ShowMessage("TaxLayersLinear.axTemplateDBInitializeItf: Не могу получить интерфейс ILayersMan");
  // The shared query manager, else the project's.
  queryManager_ = ObjectFactory().GetObject("TQueryManager");
  if (!queryManager_)
    if (Ptr<IProject> p = Query<IProject>(ProjectRef())) queryManager_ = p->QueryManager();
  try {
    TaxHierarchical::InitializeItf();
    // The script is kept as it was read, with its "@" marks. resolveCaptionScript starts from this
    // copy at every opening; starting from the replaced script would leave no marks for the next
    // choice of parameters.
    captionScript_ = Script(0);
    // The page of the layer: its own tab, its tool bar hidden.
    TPageControl* pages = DetailPageControl();
    TTabSheet* page = pages ? pages->Pages(kLayerDetailPage) : nullptr;
    if (page) {
      page->SetTabVisible(true);
      page->SetCaption("Наполнение");
      for (int i = 0; i < page->ControlCount(); ++i)
        if (TControl* c = page->Controls(i); c && c->ClassName() == std::string("TToolBar")) c->SetVisible(false);
      if (pages->Visible() == false) {
        pages->SetVisible(true);
        if (TWinControl* panel = GridNo(0) ? GridNo(0)->Parent() : nullptr) panel->SetAlign(alTop);
      }
      // The page's own grid gives way to the frame.
      if (TCoolGrid* g = GridNo(kLayerDetailPage + 1)) g->SetVisible(false);
      // Without the frame the page stays without layer data, so later code tests view_ before it
      // uses the frame or its grid.
      if (ObjectFactory().CreateObjectGetItf<ILayerViewFrame>(kLayerViewFrameClass, view_) && view_) {
        view_->SetParentControl(page);
        if (TCoolGrid* grid = view_->Grid()) {
          // The handler reads layer_ when it is called and not now, because the layer is created
          // later and changes with the task.
          grid->OnKeyMission = [this](TCoolGrid*, int) {
            if (layer_) layer_->Commit(false);
            return true;
          };
        }
        if (view_->Frame()) view_->Frame()->SetVisible(true);
      }
    }
    // The versions layer, when the data engine knows it.
    versions_ = nullptr;
    // The alias is looked up first, so that a database without the versions layer leaves versions_
    // empty and the version list is simply empty.
    if (man_ && man_->GetLayerIDByAlias(kVersionsLayerAlias) != -1) {
      Ptr<ILayer> v;
      if (ObjectFactory().CreateObjectGetItf<ILayer>(kVersionsLayerAlias, v)) versions_ = v;
    }
    // The layer's page is the one the form is for; its grid takes the
    // focus whenever the page is shown.
    if (page && view_) {
      // The page is chosen before the signal is connected, so this first switch does not run the
      // handler. The old connection is dropped beforehand, otherwise a second initialisation would
      // make the handler run twice for each change.
      pages->SetActivePageIndex(kLayerDetailPage);
      QObject::disconnect(pageChanged_);
      pageChanged_ = QObject::connect(pages, &QTabWidget::currentChanged, pages, [this](int index) {
        if (index != kLayerDetailPage || !view_) return;
        if (TCoolGrid* grid = view_->Grid(); grid && grid->CanFocus()) grid->SetFocus();
      });
    }
    // The page's navigator gives way to the frame's own.
    if (TDBNavigatorEx* nav = NavigatorNo(kLayerDetailPage + 1)) static_cast<TControl*>(nav)->SetVisible(false);
    // The column menu of the layer grid.
    if (TCoolGrid* grid = view_ ? view_->Grid() : nullptr) {
      // The items are added to the grid's own menu if it has one. Otherwise the form creates and
      // owns a menu, and CloseConnections must take it off the grid before destroying it.
      TPopupMenu* menu = grid->PopupMenu();
      if (!menu) {
        layerMenu_ = std::make_unique<TPopupMenu>();
        menu = layerMenu_.get();
        grid->SetPopupMenu(menu);
      }
      fixItem_ = menu->Items().Add("Блокировать колонку");
      fixItem_->OnClick = [this](TControl*) { miFixedColumnClick(); };
      unfixItem_ = menu->Items().Add("Разблокировать колонку");
      unfixItem_->OnClick = [this](TControl*) { miUnFixedColumnClick(); };
      // The user's settings of the layer grid in the host's registry (the
      // form's own saving of settings, on the page of the layer).
      saveItem_ = menu->Items().Add("Сохранить настройки");
      saveItem_->OnClick = [this](TControl*) {
        try {
          SaveLayerSettings();
        } catch (const std::exception& e) {
          ShowMessage(e.what());
        }
      };
      deleteItem_ = menu->Items().Add("Удалить настройки");
      deleteItem_->OnClick = [this](TControl*) {
        try {
          DeleteLayerSettings();
        } catch (const std::exception& e) {
          ShowMessage(e.what());
        }
      };
    }
  } catch (const std::exception& e) {
    // A form that failed half way keeps neither the layers service nor the versions layer, so
    // later calls take their paths for "no service". The error is then raised again with the same
    // text.
    versions_ = nullptr;
    man_ = nullptr;
    throw Exception(e.what());
  }
}

// Parameters are named by their numbers as text, which is how panelText finds them again. One that
// exists already is left alone, so repeated activation neither adds duplicates nor loses the
// user's choices. Visibility is set on each call, since it depends on the rights and on the state
// mode.
void TaxLayerTasks::ensurePanelParams() {
  Ptr<IParamsCollection> coll = ParamsCollection();
  if (!coll) return;
  const std::pair<int, const char*> kParams[] = {
      {ltpUserName, "Пользователь"},  {ltpFacialAcc, "Лицевой счет"},     {ltpLayerType, "Тип слоя"},
      {ltpLayerVersion, "Версия слоя"}, {ltpDocStates, "Состояния задач"}, {ltpRejectCls, "Причина отклонения"},
      {ltpRejected, "Отклоненные"}};
  coll->BeginUpdate();
  for (const auto& [number, caption] : kParams) {
    const std::string name = std::to_string(number);
    if (coll->Exists(name)) continue;
    Ptr<IParam> p = coll->InsertParam(coll->Count());
    p->Set_Name(name);
    p->Set_Caption(caption);
    p->Set_EditorKind(number == ltpRejected ? 1 : 4);
  }
  // Without the rejection right the rejection parameters are not offered.
  const bool reject = CanAccess(kRejectRightName);
  for (int number : {ltpRejectCls, ltpRejected})
    if (Ptr<IParam> p = coll->ParamByName(std::to_string(number))) p->Set_Visible(reject);
  // The task states are offered only where the tasks have states.
  if (Ptr<IParam> p = coll->ParamByName(std::to_string(ltpDocStates))) p->Set_Visible(StateMode() == 3);
  coll->EndUpdate();
}

void TaxLayerTasks::ActivateInterface() {
  TaxHierarchical::ActivateInterface();
  ensurePanelParams();
  // The rejection columns follow the rejection right.
  if (TCoolGrid* grid = GridNo(0))
    for (const char* name : {"RejectCls", "RejectCause"})
      if (grid->ColumnByFieldName(name)) HiddenColumnByField(*grid, name, CanAccess(kRejectRightName));
  panel_ = ProjectService<vz::IspLayer>("IspLayer");
  panelLayerID_ = Variant::Null();
  // Without a panel the form works as if it had no layer chosen.
  if (!panel_) return;
  // The panel's current layer is read before ClearParams is called, so that the choice made
  // earlier is still available. An empty answer is stored as null, which gives "no layer" one
  // form.
  panelLayerID_ = FromAutoVariant(panel_->Get_LayerId());
  if (panelLayerID_.IsEmpty()) panelLayerID_ = Variant::Null();
  panel_->ClearParams();
  Ptr<IVariables> handlers = NewDispatchVariables();
  handlers->SetValue("Параметры", Variant(std::string("$Version.TaskVersion")));
  Ptr<IVariables> params = NewDispatchVariables();
  // The position of the layers parameter in the collection is passed on as "FirstIndex"; without
  // that parameter it stays 0.
  int first = 0;
  if (Ptr<IParamsCollection> coll = ParamsCollection())
    for (int i = 0; i < coll->Count(); ++i)
      if (Ptr<IParam> p = coll->ParamAt(i); p && SameText(p->Get_Name(), kLayersParam)) first = i;
  params->SetValue("FirstIndex", Variant(first));
  params->SetValue("LayerID", GetCurrentLayerIdent());
  params->SetValue("ReadOnly", Variant(false));
  params->SetValue("HandlersParams", Variant(Ptr<IInterface>(handlers)));
  panel_->AddLayerParamEx(Query<IDispatch>(params));
}

// ---- the caption's statement ------------------------------------------------------

Variant TaxLayerTasks::PanelLayerID() {
  if (!panel_) return Variant::Null();
  Variant id;
  try {
    id = FromAutoVariant(panel_->Get_LayerId());
  } catch (const std::exception&) {
    return Variant::Null();
  }
  if (!(IsNullish(id) || (id.IsString() && Trim(id.AsString()).empty()))) return id;
  // The panel's layer parameter shows the layer's name; its identifier is
  // the parameter's tag.
  Ptr<IParamsCollection> coll = ParamsCollection();
  Ptr<IParam> layer = coll ? coll->ParamByName("$Layer") : nullptr;
  const std::string value = layer ? Trim(layer->Get_Value()) : std::string();
  if (value.empty()) return Variant::Null();
  std::int64_t n = 0;
  if (!TryTextToInt64(value, n)) n = layer->Get_Tag();
  return n > 0 ? Variant(static_cast<long long>(n)) : Variant::Null();
}

// exact reports the parameter's check mark, which codeRange takes as "this code alone" rather than
// "this code and those below it". It is set to false first, so it is defined even when the
// parameter does not exist.
std::string TaxLayerTasks::panelText(int number, bool* exact) {
  if (exact) *exact = false;
  Ptr<IParamsCollection> coll = ParamsCollection();
  Ptr<IParam> p = coll ? coll->ParamByName(std::to_string(number)) : nullptr;
  if (!p) return {};
  if (exact) *exact = p->Get_Checked();
  return Trim(p->Get_Value());
}

// Collects the caption's conditions, each starting with " and (", so the script needs an existing
// where clause in front of the mark. User input becomes bound values under the marks "~tp_N". The
// counter runs on between calls, so marks made here do not collide with those of the layer filter
// in GetSQLParametr.
std::string TaxLayerTasks::buildParams() {
  std::string filter;
  auto mark = [this](const Variant& v) {
    const std::string name = "tp_" + std::to_string(++paramCounter_);
    SetScriptValue(name, v);
    return "~" + name;
  };
  // Each piece adds to filter in one statement after its values are complete, so an exception
  // inside a piece leaves no half-written condition behind.
  auto piece = [&](const std::function<void()>& f) {
    // A piece that cannot be read is left out.
    try {
      f();
    } catch (const std::exception&) {
    }
  };
  // Turns a code from the panel into a condition. With the mask "99.99.99", a text read as 120000
  // gives "column = ~tp_1" when exact, otherwise "column between ~tp_1 and ~tp_2" with 120000 and
  // 129999. Empty text adds nothing.
  auto codeRange = [&](int number, const char* mask, const char* column) {
    bool exact = false;
    const std::string text = panelText(number, &exact);
    if (text.empty()) return;
    const std::int64_t code = UnFormatCLS(text, mask);
    if (exact)
      filter += std::string(" and (") + column + " = " + mark(Variant(static_cast<long long>(code))) + ")";
    else
      filter += std::string(" and (") + column + " between " + mark(Variant(static_cast<long long>(code))) + " and " +
                mark(Variant(static_cast<long long>(CodeUpperBound(code, mask)))) + ")";
  };
  piece([&] {
    const std::string name = panelText(ltpUserName);
    if (name.empty()) return;
    // The typed name is compared with the creator as text and with the executer and owner as an
    // identifier. One mark serves both identifier comparisons, since they need the same value.
    const std::string id = mark(Variant(static_cast<long long>(GetUserIDByName(name))));
    filter += " and ((lt.CreaterUser = " + mark(Variant(name)) + ") or (lt.ExecuterUser = " + id +
              ") or (lt.OwnerUser = " + id + "))";
  });
  piece([&] { codeRange(ltpFacialAcc, kFacialAccMask, "lt.FacialAccCls"); });
  piece([&] { codeRange(ltpLayerType, kLayerTypeMask, "l.LayerType"); });
  piece([&] {
    std::string version;
    // The version set through the task version parameter has priority; the panel's own field is
    // read only when that one is missing or blank. Text that is not a number adds no condition.
    if (Ptr<IParamsCollection> coll = ParamsCollection(); coll && coll->Exists(kTaskVersionParam)) {
      const Variant v = coll->ValueByName(kTaskVersionParam);
      if (!IsNullish(v)) version = Trim(v.AsString());
    }
    if (version.empty()) version = panelText(ltpLayerVersion);
    if (version.empty()) return;
    std::int64_t n = 0;
    if (!TryTextToInt64(version, n)) return;
    filter += " and (lt.LayerVersion = " + mark(Variant(static_cast<long long>(n))) + ")";
  });
  piece([&] {
    if (StateMode() != 3) return;
    const std::string states = panelText(ltpDocStates);
    if (states.empty()) return;
    std::string marks;
    // "3, 5" becomes two marks, as in "in (~tp_1,~tp_2)", so the list has one bound value per
    // state.
    for (const std::string& s : Split(states, ',', true, true)) {
      std::int64_t n = 0;
      if (!TryTextToInt64(s, n)) return;  // the piece is left out
      marks += (marks.empty() ? "" : ",") + mark(Variant(static_cast<long long>(n)));
    }
    if (!marks.empty()) filter += " and (lt.DocStateRef in (" + marks + "))";
  });
  piece([&] {
    const Variant layer = PanelLayerID();
    if (IsNullish(layer)) return;
    filter += " and (lt.LayerRef = " + mark(Variant(static_cast<long long>(IntOf(layer)))) + ")";
  });
  const bool admin = rights()->IsAdmin();
  // Users with the rejection right and administrators may see rejected tasks and can narrow them
  // by cause. With the field empty no condition is added and both kinds are shown. All others get
  // accepted and open tasks alone, through "RejectCls is null".
  if (CanAccess(kRejectRightName) || admin) {
    bool exact = false;
    try {
      // This call is not wrapped in piece, because a text that cannot be read as a code has a
      // meaning here: together with the check mark it asks for tasks without a cause. codeRange
      // keeps its own exact flag to itself, so the mark is read again in the handler.
      codeRange(ltpRejectCls, "", "lt.RejectCls");
    } catch (const std::exception&) {
      panelText(ltpRejectCls, &exact);
      if (exact) filter += " and (lt.RejectCls is null)";
    }
  } else {
    filter += " and (lt.RejectCls is null)";
  }
  return filter;
}

// The base answers first and its answer stands. This form adds the names of the caption script,
// recognised by a negative detail number. Leaving without setting Handled means "no value", which
// resolveCaptionScript turns into empty text.
void TaxLayerTasks::GetSQLParametr(TSQLParam& param, int detailNumber) {
  TaxHierarchical::GetSQLParametr(param, detailNumber);
  if (param.Handled) return;
  if (detailNumber < 0 && param.Kind == 0) {
    const std::string& name = param.Name;
    if (SameText(name, "Params")) {
      param.Handled = true;
      param.Value = buildParams();
    } else if (SameText(name, "DetailParams")) {
      const Variant panelLayer = PanelLayerID();
      if (IsNullish(panelLayer) || !man_) return;
      Ptr<IVariables> conditions;
      try {
        // The conditions chosen for the layer may be missing or unreadable. An empty set is used
        // then, so that the builder still receives a valid object.
        conditions = Query<IVariables>(panel_->Get_Condition());
      } catch (const std::exception&) {
        conditions = nullptr;
      }
      if (!conditions) conditions = CoVariables::Create();
      conditions->SetValue("$Version.ВыбратьБезОграничений", Variant(1));
      const std::string alias = AliasOfPrototype(*man_, panelLayer);
      Ptr<ILayer> layer;
      if (alias.empty() || !ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer) return;
      auto builder = ObjectFactory().GetObjectAs<ILayerQueryFilterBuilder>(kLayerQueryFilterBuilderName);
      if (!builder) return;
      std::vector<std::pair<std::string, Variant>> values;
      const std::string filter = Trim(builder->BuildQueryFilter(layer, conditions, values));
      if (filter.empty()) return;
      // The layer's values stay bound: each ":name" becomes a mark of the form.
      std::string text;
      // Rewrites the builder's named values into the form's own marks. If the filter is "a.Sum =
      // :p1" and p1 is 5, the text becomes "a.Sum = ~tp_7" with 5 bound to tp_7, for a counter
      // that stood at 6. A colon that is not followed by a letter, digit or underscore is copied
      // as it is.
      for (std::size_t i = 0; i < filter.size(); ++i) {
        if (filter[i] == ':' && i + 1 < filter.size() &&
            (std::isalnum(static_cast<unsigned char>(filter[i + 1])) || filter[i + 1] == '_')) {
          std::size_t j = i + 1;
          while (j < filter.size() && (std::isalnum(static_cast<unsigned char>(filter[j])) || filter[j] == '_')) ++j;
          const std::string name = filter.substr(i + 1, j - i - 1);
          Variant value = Variant::Null();
          bool known = false;
          for (const auto& [n, v] : values)
            if (n == name) {
              value = v;
              known = true;
            }
          if (!known) return;  // a mark without its value: no filter
          const std::string own = "tp_" + std::to_string(++paramCounter_);
          SetScriptValue(own, value);
          text += "~" + own;
          // The loop's own increment moves on to the first character behind the name.
          i = j - 1;
          continue;
        }
        text += filter[i];
      }
      param.Handled = true;
      param.Value = " and (" + text + ")";
    } else if (SameText(name, "CurrentUserID")) {
      param.Handled = true;
      param.Value = std::to_string(CurrentUserID());
    } else if (SameText(name, "CurrentUserGroups")) {
      param.Handled = true;
      param.Value = GetCurrentUserGroups();
    }
  }
}

void TaxLayerTasks::resolveCaptionScript() {
  if (captionScript_.empty()) return;
  std::string script = captionScript_;
  // These three values are pieces of SQL and not single values, so they are put into the script as
  // text before it is set. User input inside them has already become marks, and the group list
  // consists of numbers.
  for (const char* name : {"Params", "DetailParams", "CurrentUserGroups"}) {
    TSQLParam p;
    p.Name = name;
    GetSQLParametr(p, -1);
    // Unresolved: the mark leaves nothing (groups: none but -1).
    std::string text = p.Handled ? p.Value : std::string();
    if (SameText(name, "CurrentUserGroups") && text.empty()) text = "-1";
    script = ReplaceMark(script, std::string("@") + name, text);
  }
  SetScript(0, script);
}

void TaxLayerTasks::OpenCaption() {
  if (!Initialised()) return;
  // The marks must be replaced before the base opens the data set, as the base runs whatever
  // script is set at that moment.
  resolveCaptionScript();
  TaxHierarchical::OpenCaption();
  // The users of the tasks by name: every user kind of the caption fills
  // its fields in all records (what was read stays unchanged).
  if (TStaticSet* caption = CaptionSet(); caption && caption->Active() && CaptionLevel()) {
    // Remembers whether the user had unsaved changes before the form fills in names and numbers.
    // If there were none, CommitUpdates below clears the changes made by this filling, so the form
    // does not look modified. If there were some, nothing is cleared, since that would drop the
    // user's changes from the next save.
    const bool pending = caption->UpdatesPending();
    for (const auto& [parent, info] : CaptionLevel()->LinkedFields()) {
      (void)parent;
      if (dynamic_cast<TUserLinkedFieldInfo*>(info.get())) info->FullSynchronizeValues(*caption);
    }
    // Each record read shows its task number in the mask ("StrTaskNumber").
    TField* number = caption->FindField("TaskNumber");
    TField* text = caption->FindField("StrTaskNumber");
    if (number && text && !caption->IsEmpty()) {
      // The form's own rewriting of what it read: no rules, no details.
      const bool wasReading = reading_;
      reading_ = true;
      caption->DisableControls();
      const TBookmark bm = caption->GetBookmark();
      // Restores the flag and the controls on every way out of the block, including an exception
      // from Edit or Post, so the grids do not stay frozen.
      struct TRestore {
        TaxLayerTasks* form;
        TStaticSet* caption;
        bool reading;
        ~TRestore() {
          caption->EnableControls();
          form->reading_ = reading;
        }
      } restore{this, caption, wasReading};
      for (caption->First(); !caption->Eof(); caption->Next()) {
        if (number->IsNull()) continue;
        std::string masked;
        try {
          masked = FormatCLS(number->AsVariant().AsInt64(), kTaskNumberMask);
        } catch (const EClsMaskError&) {
          continue;
        }
        // A record that already shows the right text is not edited, which avoids a needless
        // pending change.
        if (text->AsString() == masked) continue;
        caption->Edit();
        text->SetAsString(masked);
        caption->Post();
      }
      if (caption->BookmarkValid(bm)) caption->GotoBookmark(bm);
    }
    if (!pending && caption->UpdatesPending()) caption->CommitUpdates();
  }
  if (versions_) {
    try {
      versions_->Open(nullptr, false);
      // The index orders the versions by layer alias and version number, so the drop-down list of
      // one layer comes in the order of its version numbers.
      if (TStaticSet* data = versions_->GetData()) data->SetIndexFieldNames("АлиасСлоя;НомерВерсии");
    } catch (const std::exception&) {
      // A versions layer that cannot be read offers no versions.
    }
  }
}

// ---- the grids ---------------------------------------------------------------------

void TaxLayerTasks::PrepareView(TSingleViewInfo& level) {
  TaxHierarchical::PrepareView(level);
  // The handlers below belong to the task list; the views of the details stay as the base prepared
  // them.
  if (&level != CaptionLevel()) return;
  TCoolGrid& grid = *level.Grid();
  if (TColumn* c = grid.ColumnByFieldName("LayerVersion")) {
    // The cell takes no typed text. A version is picked from the list, and the close-up handler
    // writes its number into the record. CanModifyColumn must allow the column for the list to be
    // of use.
    c->ReadOnly = true;
    c->ButtonStyle = cbsDropDown;
    c->OnDropDownList = [this](TColumn*, std::vector<std::string>& list) { list = LayerVersionDropDownList(); };
    c->OnCloseUpList = [this](TColumn*, const std::vector<std::string>& list, int index) {
      if (index >= 0 && index < static_cast<int>(list.size())) LayerVersionCloseUpList(list[static_cast<std::size_t>(index)]);
    };
    c->OnGetText = [this](TColumn*, std::string& text) {
      // A layer without versions may still have a number stored in its task; the cell is left
      // blank so that the number is not taken for a version in use.
      if (IntOf(TaskValue("UseVersions")) != 1) text.clear();
    };
  }
  if (TColumn* c = grid.ColumnByFieldName("LayerVersionName"))
    c->OnGetText = [this](TColumn*, std::string& text) { text = LayerVersionNameText(); };
  if (TColumn* c = grid.ColumnByFieldName("TaskNumber"))
    c->OnGetText = [this](TColumn*, std::string& text) {
      const Variant v = TaskValue("TaskNumber");
      if (IsNullish(v)) return;
      // When the number does not fit the mask, text keeps what the grid passed in, so the plain
      // value is shown. The account and type columns below work the same way.
      try {
        text = FormatCLS(IntOf(v), kTaskNumberMask);
      } catch (const EClsMaskError&) {
      }
    };
  if (TColumn* c = grid.ColumnByFieldName("FacialAccCls"))
    c->OnGetText = [this](TColumn*, std::string& text) {
      const Variant v = TaskValue("FacialAccCls");
      if (IsNullish(v)) return;
      try {
        text = FormatCLS(IntOf(v), kFacialAccMask);
      } catch (const EClsMaskError&) {
      }
    };
  if (TColumn* c = grid.ColumnByFieldName("LayerType"))
    c->OnGetText = [this](TColumn*, std::string& text) {
      const Variant v = TaskValue("LayerType");
      if (IsNullish(v)) return;
      try {
        text = FormatCLS(IntOf(v), kLayerTypeMask);
      } catch (const EClsMaskError&) {
      }
    };
}

// Lists the versions of the current task's layer as "number - title", for example "3 - Основная".
// LayerVersionCloseUpList takes the number back out of this text, so the separator must be the
// same in both. Without the versions layer the list is empty.
std::vector<std::string> TaxLayerTasks::LayerVersionDropDownList() {
  std::vector<std::string> list;
  TStaticSet* data = versions_ ? versions_->GetData() : nullptr;
  if (!data || !data->Active()) return list;
  const std::string alias = TaskValue("LayerAlias").IsString() ? TaskValue("LayerAlias").AsString() : std::string();
  TField* a = data->FindField("АлиасСлоя");
  TField* n = data->FindField("НомерВерсии");
  TField* t = data->FindField("Название");
  if (!a || !n || !t) return list;
  for (int i = 0; i < data->RecordCount(); ++i)
    if (SameText(data->Value(i, a->Index()).AsString(), alias))
      list.push_back(std::to_string(data->Value(i, n->Index()).AsInt64()) + " - " + data->Value(i, t->Index()).AsString());
  return list;
}

void TaxLayerTasks::LayerVersionCloseUpList(const std::string& item) {
  std::int64_t number = 0;
  // The first separator ends the number, so a title may contain " - " itself: "3 - A - B" gives 3.
  // Text without a leading number changes nothing.
  const auto dash = item.find(" - ");
  if (!TryTextToInt64(item.substr(0, dash), number)) return;
  TStaticSet& caption = *CaptionSet();
  // A record already being edited or inserted is left in its state; otherwise editing is started
  // here. The new version stays in the open record until it is posted, by ApplyTaskAndLayer at the
  // latest.
  if (caption.State() != TDataSetState::dsEdit && caption.State() != TDataSetState::dsInsert) caption.Edit();
  caption.FieldByName("LayerVersion")->SetValue(Variant(static_cast<long long>(number)));
}

// Finds the title by alias and number together, because version numbers repeat between layers. The
// result is empty when the layer has no versions, when the task has none chosen or when the number
// is not listed.
std::string TaxLayerTasks::LayerVersionNameText() {
  if (IntOf(TaskValue("UseVersions")) != 1) return {};
  TStaticSet* data = versions_ ? versions_->GetData() : nullptr;
  const Variant version = TaskValue("LayerVersion");
  if (!data || !data->Active() || IsNullish(version)) return {};
  const std::string alias = TaskValue("LayerAlias").AsString();
  TField* a = data->FindField("АлиасСлоя");
  TField* n = data->FindField("НомерВерсии");
  TField* t = data->FindField("Название");
  if (!a || !n || !t) return {};
  for (int i = 0; i < data->RecordCount(); ++i)
    if (SameText(data->Value(i, a->Index()).AsString(), alias) && data->Value(i, n->Index()).AsInt64() == IntOf(version))
      return data->Value(i, t->Index()).AsString();
  return {};
}

// ---- the task's layer --------------------------------------------------------------

std::string TaxLayerTasks::layerAliasOf(const Variant& layerRef) {
  return man_ ? AliasOfPrototype(*man_, layerRef) : std::string();
}

// Releases the layer in order: the frame gives it up first, then the controllers are disconnected
// while layer_ is still there to be asked, and the references go last. It may be called without a
// layer or twice in a row.
void TaxLayerTasks::detachLayer() {
  if (view_) view_->Init(nullptr, 63);
  if (layer_) {
    if (newRecord_) layer_->DisconnectController("НоваяЗапись", Ptr<IController>(newRecord_));
    if (validate_) layer_->DisconnectController("ПроверкаЗначенияВПоле", Ptr<IController>(validate_));
  }
  if (newRecord_) newRecord_->Forget();
  if (validate_) validate_->Forget();
  newRecord_ = nullptr;
  validate_ = nullptr;
  layer_ = nullptr;
}

void TaxLayerTasks::InitCurrentLayer() {
  const Variant layerRef = TaskValue("LayerRef");
  // Moving between tasks of the same layer keeps the layer object, its controllers and the frame's
  // setup. openTaskLayer then just opens it again for the new task.
  if (layer_ && !IsNullish(layerRef) && layer_->GetLayerID() == IntOf(layerRef)) return;
  detachLayer();
  if (IsNullish(layerRef) || !man_) return;
  const std::string alias = layerAliasOf(layerRef);
  Ptr<ILayer> layer;
  // The old layer is already detached here and layer_ is set only after success, so after this
  // exception the form has no layer rather than the one of the previous task. The message names
  // the alias, or the reference when no alias was found.
  if (alias.empty() || !ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer) || !layer)
    throw Exception("Не удалось создать слой " + (alias.empty() ? layerRef.AsString() : alias));
  layer_ = layer;
  newRecord_ = Make<TLayerNewRecordController>(this);
  validate_ = Make<TLayerValidateController>(this);
  layer_->ConnectController("НоваяЗапись", Ptr<IController>(newRecord_));
  layer_->ConnectController("ПроверкаЗначенияВПоле", Ptr<IController>(validate_));
  if (view_) {
    // The grid stays while its layers change, so sort marks left from the previous layer are taken
    // off before the new one is shown.
    if (TCoolGrid* grid = view_->Grid())
      for (int i = 0; i < grid->ColumnCount(); ++i) grid->Columns(i)->Title.Sort = sdNone;
    view_->Init(layer_, 63);
  }
}

void TaxLayerTasks::openTaskLayer() {
  InitCurrentLayer();
  if (!layer_) {
    if (view_) view_->Refresh();
    return;
  }
  // The context limits the layer to the rows of this task. The account is passed only when the
  // task has one, and the version only for a layer whose description uses versions.
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.TaskRef", TaskValue("ID"));
  if (const Variant acc = TaskValue("FacialAccCls"); !IsNullish(acc)) context->SetValue("ЛицевойСчетЗадачи", acc);
  if (Ptr<ILayerDescription> d = layer_->GetDescription(); d && d->GetUseVersions())
    context->SetValue("$Version.ВерсияДанных", TaskValue("LayerVersion"));
  layer_->Open(context, true);
  // The record saved last is looked up again only if the layer is the same as at the previous
  // opening; its identifier means nothing in another layer. With another alias the new one is just
  // remembered.
  const std::string alias = layer_->GetAlias();
  if (!SameText(alias, currentAlias_)) {
    currentAlias_ = alias;
  } else if (haveSavedRecord_) {
    if (TStaticSet* data = layer_->GetData(); data && data->FindField("ID"))
      data->Locate("ID", Variant(static_cast<long long>(savedRecordID_)));
  }
  UpdateLayerEditMode();
}

void TaxLayerTasks::OpenDetail(int index) {
  // The layer page is not read like an ordinary detail: the base runs for it only while its tab is
  // visible, and the layer is opened in either case. A layer that fails to open is reported as a
  // message, so the task list stays usable.
  if (index != kLayerDetailPage) {
    TaxHierarchical::OpenDetail(index);
    return;
  }
  if (DetailTabVisible(index)) TaxHierarchical::OpenDetail(index);
  if (!Initialised()) return;
  try {
    openTaskLayer();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

// Two conditions must hold: the user has the edit right on the layer, and the state allows the
// change for everybody or for the user's role. An owner may edit when "LayerDataForOwner" is
// allowed, an executer when "LayerDataForExecuter" is. The administrator mode replaces the role
// and the state, but not the layer right.
bool TaxLayerTasks::LayerEditable() {
  const Variant owner = TaskValue("OwnerUser"), executer = TaskValue("ExecuterUser");
  const std::int64_t me = CurrentUserID();
  const bool isOwner = !IsNullish(owner) && IntOf(owner) == me;
  const bool isExecuter = !IsNullish(executer) && IntOf(executer) == me;
  const bool allData = StateAllows("LayerData", kLayerStateDetail);
  const bool involved = isOwner || isExecuter || allData || AdminMode();
  if (!involved || !HasLayerRight(kLayerEditRight, TaskValue("LayerRef"))) return false;
  return allData || (isOwner && StateAllows("LayerDataForOwner", kLayerStateDetail)) ||
         (isExecuter && StateAllows("LayerDataForExecuter", kLayerStateDetail)) || AdminMode();
}

void TaxLayerTasks::UpdateLayerEditMode() {
  if (layer_) {
    const bool editable = LayerEditable();
    // The layer and the grid get the same answer, so the grid does not offer an edit that the
    // layer would not take.
    layer_->SetEditMode(editable ? 1 : 0);
    // The locked fields of an editable layer as the state says.
    if (auto ex = Query<ILayerCustomizerEx>(layer_->GetCustomizer()))
      ex->SetLockFieldsEditable(editable && (StateAllows("Lock", kLayerStateDetail) || AdminMode()));
    if (TCoolGrid* grid = view_ ? view_->Grid() : nullptr) grid->SetReadOnly(!editable);
  }
  if (view_) view_->Refresh();
}

// ---- saving ------------------------------------------------------------------------

void TaxLayerTasks::ApplyTaskAndLayer() {
  // Set 0 is the caption and detail page p has the number p + 1, hence the "<=". Open records are
  // posted before UpdatesPending is asked, so that a record still being edited counts as a change.
  for (int i = 0; i <= DetailPages(); ++i)
    if (TStaticSet* ds = DataSetNo(i);
        ds && ds->Active() && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
      ds->Post();
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (data && data->Active() && (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert))
    data->Post();
  if (!layer_ && !UpdatesPending()) return;
  Ptr<TQueryManager> shared = Query<TQueryManager>(queryManager_);
  if (!shared) throw Exception("TaxLayerTasks: нет общего менеджера запросов \"TQueryManager\"");
  conflict_ = false;
  notifyWorkPlace(wpnBeforeApply);
  Ptr<ILayer> captionLayer = layer_ ? layer_->GetCaption() : nullptr;
  auto group = Make<TGroupQueryManager>(HostQueryManagerOf(shared));
  bool haveRecord = false;
  std::int64_t record = 0;
  shared->BeginUpdates();
  try {
    // The task first, then its layer; each writes inside the bracket and
    // keeps its changes until the bracket committed. The layer's save puts
    // the record versions it wrote back into its records only when it
    // fails itself, so it runs last: a failure anywhere leaves its records
    // as they were.
    groupQM_ = Ptr<IQueryManager>(group);
    ApplyUpdates();
    groupQM_ = nullptr;
    if (group->Conflict()) {
      conflict_ = true;
      // Marks the bracket as failed, so that EndUpdates does not commit it. The layer is not
      // written at all after a conflict in the task.
      shared->SetUpdateError(true);
    } else if (layer_) {
      if (captionLayer) captionLayer->Commit(true);
      layer_->Commit(true);
      // The identifier is read after the layer's commit but is kept as the saved record only once
      // the bracket has committed. openTaskLayer uses it to return to this row.
      if (data && data->Active() && !data->IsEmpty())
        if (TField* id = data->FindField("ID"); id && !id->IsNull()) {
          record = id->AsVariant().AsInt64();
          haveRecord = true;
        }
    }
  } catch (...) {
    groupQM_ = nullptr;
    shared->SetUpdateError(true);
    // The bracket was opened above and must be closed on this way too, or the shared manager would
    // stay one level deep for everyone who uses it.
    try {
      shared->EndUpdates();
    } catch (...) {
      // The failure of the save is the error to report.
    }
    throw;
  }
  // A failing commit rolls back and raises: everything stays pending.
  if (shared->EndUpdates()) {
    // The pending changes of the layers and of the data sets are cleared only here. After a
    // conflict or a failure they remain, so the user can try again or cancel.
    if (captionLayer) captionLayer->CommitDataUpdates();
    if (layer_) layer_->CommitDataUpdates();
    for (int i = 0; i <= DetailPages(); ++i)
      if (TStaticSet* ds = DataSetNo(i); ds && ds->Active()) ds->CommitUpdates();
    if (haveRecord) {
      savedRecordID_ = record;
      haveSavedRecord_ = true;
    }
  } else if (conflict_) {
    Ptr<IProject> project = Query<IProject>(ProjectRef());
    if (Ptr<IAlertService> alerts = project ? project->Alerts() : nullptr)
      alerts->ShowAlert(kRecordConflictText, 0x101, 0);
    else
      ShowMessage(kRecordConflictText);
  } else {
    throw Exception(Form()->Caption() + ": изменения не сохранены");
  }
  notifyWorkPlace(wpnAfterApply);
  if (view_) view_->Refresh();
}

// During the task's save this is the conflict-noticing face on the shared manager; at other times
// it is the base's manager.
Ptr<IQueryManager> TaxLayerTasks::UpdatesQueryManager() const {
  return groupQM_ ? groupQM_ : TaxHierarchical::UpdatesQueryManager();
}

void TaxLayerTasks::notifyWorkPlace(int value) {
  Ptr<IParamsCollection> params = ParamsCollection();
  Ptr<IWorkPlaceNotif> notif = Query<IWorkPlaceNotif>(params);
  if (!notif) return;
  // The update bracket of the parameters is closed when the notice raises as well, otherwise the
  // panel would stay locked.
  params->BeginUpdate();
  try {
    notif->WorkPlaceNotify(0, value);
  } catch (...) {
    params->EndUpdate();
    throw;
  }
  params->EndUpdate();
}

// Drops the changes of the task and of the layer alike, since the two are saved as one.
void TaxLayerTasks::CancelTaskAndLayer() {
  CancelUpdates();
  if (layer_) layer_->Rollback(false);
  if (view_) view_->Refresh();
}

// ---- rights of rows and columns ----------------------------------------------------

bool TaxLayerTasks::CanDeleteRow(TStaticSet* dataSet) {
  TSingleViewInfo* level = ViewByDataset(dataSet);
  // An administrator is bound by the record's delete lock alone. A view without locks gives no
  // such answer, so the ordinary rules below apply to administrators too.
  if (AdminMode() && level && level->Locks()) return !level->Locks()->DeleteLock();
  bool allowed = TaxHierarchical::CanDeleteRow(dataSet);
  if (level && level == GetDetailInfo(0) && level->Locks())
    allowed = allowed && StateAllows("ControlName", kControlsStateDetail) && !level->Locks()->DeleteLock();
  if (level == CaptionLevel()) {
    if (!dataSet->Active() || dataSet->IsEmpty()) return false;
    // A task may be deleted by its owner, and only with the task right on its layer. For example,
    // user 7 may delete a task with OwnerUser 7, while its executer 9 may not.
    const Variant owner = TaskValue("OwnerUser");
    allowed = allowed && !IsNullish(owner) && IntOf(owner) == CurrentUserID() &&
              HasLayerRight(kLayerTaskRight, TaskValue("LayerRef"));
    // An accepted task goes only once it was rejected.
    if (!IsNullish(TaskValue("AcceptDate")) && IsNullish(TaskValue("RejectDate"))) allowed = false;
  }
  return allowed;
}

bool TaxLayerTasks::CanInsertRow(TStaticSet* dataSet) {
  TSingleViewInfo* level = ViewByDataset(dataSet);
  // For the controls the state of the task decides and the base is not asked; the administrator
  // mode overrides the state.
  if (level && level == GetDetailInfo(0)) return StateAllows("ControlName", kControlsStateDetail) || AdminMode();
  return TaxHierarchical::CanInsertRow(dataSet);
}

// The version column is decided before all other rules, whatever the base says: it can be changed
// when the task has a layer and that layer uses versions. Administrators are held back by field
// locks in the first detail, except in a new record. For the rest an existing task needs the task
// right on its layer.
bool TaxLayerTasks::CanModifyColumn(TColumn* column) {
  bool allowed = TaxHierarchical::CanModifyColumn(column);
  if (!column || !column->Grid()) return allowed;
  TStaticSet* ds = column->Grid()->DataSet();
  TSingleViewInfo* level = ViewByDataset(ds);
  if (SameText(column->FieldName, "LayerVersion") && level == CaptionLevel())
    // The column is read-only as text and chosen from its list.
    return !IsNullish(TaskValue("LayerRef")) && IntOf(TaskValue("UseVersions")) == 1;
  if (AdminMode()) {
    if (level && level == GetDetailInfo(0) && level->Locks())
      return !(level->Locks()->FieldLock(column->FieldName) && ds->State() != TDataSetState::dsInsert);
    return allowed;
  }
  // A new task is let through, since its layer may not be chosen yet; the right is checked when
  // the record is posted, in DataSetOperation.
  if (level == CaptionLevel() && !(ds->State() == TDataSetState::dsInsert)) {
    const Variant layerRef = TaskValue("LayerRef");
    if (!IsNullish(layerRef)) allowed = allowed && HasLayerRight(kLayerTaskRight, layerRef);
  }
  return allowed;
}

// The creator becomes the owner of a new task. DataSetOperation later takes the owner as executer
// if none was chosen.
void TaxLayerTasks::InitPK(TStaticSet& caption) {
  TaxHierarchical::InitPK(caption);
  if (TField* f = caption.FindField("OwnerUser")) f->SetValue(Variant(static_cast<long long>(CurrentUserID())));
}

void TaxLayerTasks::pcDetailChanging(TControl* sender, bool& allow) {
  // While the layer's page is the active one, the base's check is skipped and allow keeps the
  // value it came with.
  if (TPageControl* pages = DetailPageControl(); pages && pages->ActivePageIndex() == kLayerDetailPage) return;
  TaxHierarchical::pcDetailChanging(sender, allow);
}

void TaxLayerTasks::DataSetOperation(int number, TStaticSet& ds, int operation, bool after) {
  TaxHierarchical::DataSetOperation(number, ds, operation, after);
  // The rules apply to the caption (number 0) just before a post. The right is checked first, so
  // that a refused record is not changed by the defaults that follow.
  if (number != 0 || after || operation != dsoPost || !Initialised()) return;
  TField* layerRef = ds.FindField("LayerRef");
  if (layerRef && !layerRef->IsNull() && !AdminMode() && !HasLayerRight(kLayerTaskRight, layerRef->AsVariant()))
    throw Exception(kNoTaskRight);
  TField* executer = ds.FindField("ExecuterUser");
  TField* owner = ds.FindField("OwnerUser");
  if (executer && owner && executer->IsNull()) executer->SetValue(owner->AsVariant());
  // Keeps the masked number in step with the task number; OpenCaption fills the same field when
  // the records are read. A number that does not fit the mask leaves the text as it was.
  if (TField* text = ds.FindField("StrTaskNumber"))
    if (TField* n = ds.FindField("TaskNumber"); n && !n->IsNull()) {
      try {
        text->SetAsString(FormatCLS(n->AsVariant().AsInt64(), kTaskNumberMask));
      } catch (const EClsMaskError&) {
      }
    }
}

// ---- commands ----------------------------------------------------------------------

bool TaxLayerTasks::btnControlClick() {
  TDetailViewInfo* controls = GetDetailInfo(0);
  TStaticSet* ds = controls ? controls->DataSet() : nullptr;
  if (!ds || !ds->Active() || ds->IsEmpty() || !layer_ || !man_) return false;
  TField* ref = ds->FindField("ControlRef");
  if (!ref || ref->IsNull()) return false;
  const std::string alias = layerAliasOf(ref->AsVariant());
  if (alias.empty()) return false;
  Ptr<vz::ILayer> adapter = Query<vz::ILayer>(man_->CreateNewAdapter(Ptr<IInterface>(layer_)));
  if (!adapter) return false;
  return adapter->ControlLayerData(alias, 1);
}

void TaxLayerTasks::miFixedColumnClick() {
  if (TCoolGrid* grid = view_ ? view_->Grid() : nullptr)
    if (TColumn* c = grid->SelectedColumn()) {
      c->Fixed = true;
      grid->ColumnsChanged();
    }
}

void TaxLayerTasks::miUnFixedColumnClick() {
  if (TCoolGrid* grid = view_ ? view_->Grid() : nullptr)
    if (TColumn* c = grid->SelectedColumn()) {
      c->Fixed = false;
      grid->ColumnsChanged();
    }
}

void TaxLayerTasks::SaveLayerSettings() {
  if (view_) view_->SaveLayerRegNode();
}

void TaxLayerTasks::DeleteLayerSettings() {
  if (view_) view_->DeleteLayerRegNode();
}

// ---- scripts -----------------------------------------------------------------------

Ptr<IInterface> TaxLayerTasks::FindObject(const std::string& name) {
  if (TControl* c = Form()->FindControl(name)) return Ptr<IInterface>(GetControlAdapter(c));
  if (SameText(name, "LayerData")) {
    TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
    return data ? Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(data), Ptr<IInterface>(layer_))) : nullptr;
  }
  if (SameText(name, "LayerGrid")) {
    TCoolGrid* grid = view_ ? view_->Grid() : nullptr;
    return grid ? Ptr<IInterface>(GetControlAdapter(grid)) : nullptr;
  }
  return nullptr;
}

// Created at the first request and then shared by the callers. The form keeps the reference, so
// the returned pointer stays valid until CloseConnections drops it, unless the caller holds a
// reference of its own.
TLayerTasksDravoForm* TaxLayerTasks::GetDravoForm() {
  if (!dravo_) dravo_ = Make<TLayerTasksDravoForm>(this);
  return dravo_.get();
}

// ---- closing -----------------------------------------------------------------------

void TaxLayerTasks::CloseConnections() {
  QObject::disconnect(pageChanged_);
  if (TCoolGrid* grid = view_ ? view_->Grid() : nullptr)
    if (layerMenu_ && grid->PopupMenu() == layerMenu_.get()) grid->SetPopupMenu(nullptr);
  fixItem_ = unfixItem_ = saveItem_ = deleteItem_ = nullptr;
  layerMenu_.reset();
  panel_ = nullptr;
  detachLayer();
  view_ = nullptr;
  versions_ = nullptr;
  man_ = nullptr;
  if (dravo_) dravo_->Forget();
  dravo_ = nullptr;
  TaxHierarchical::CloseConnections();
}

}  // namespace vt::la
