/*
 * Gathers what restricts a user within one interface: parameter rows read from the registry and
 * lists of IDs and names worked out from his rights. The TLimitInfo constructor does all the work
 * in a fixed order: base rows, the user's changes over them, default values from the rights, then
 * the additional parameters. Each later step relies on members set by the earlier ones. The free
 * functions take the project directly and can be called without a TLimitInfo. Missing host
 * services raise, while a missing registry entry only makes GetLimitsDataSet return false.
 */
#include "lib/layeradmin/LimitUtils.h"

#include <algorithm>
#include <set>

#include "lib/foundation/GeneralUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// Null, empty and values that cannot be converted all count as false, so an odd registry cell does
// not stop the merge.
bool truthy(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    return v.AsBool();
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<TImplQueryManager> queryManagerOf(IProject& project) {
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project.QueryManager());
  if (!qm) throw Exception("Не доступен QueryManager");
  return qm;
}

Ptr<IRightInfo> rightInfoOf(IProject& project) {
  Ptr<IRightInfo> r = project.RightInfo();
  if (!r) RaiseNoInterface(&project, "IRightInfo", typeid(IRightInfo));
  return r;
}

Ptr<IRegistryNode> registryRoot(IProject& project) {
  Ptr<IRegistry> registry = project.Registry();
  if (!registry) throw Exception("Невозможно получить доступ к удаленному реестру");
  Ptr<IRegistryNode> root = registry->Root();
  if (!root) throw Exception("Невозможно получить доступ к \"/\" удаленного реестра");
  return root;
}

// Compares ParamTab as text and returns the position among the visible rows, or -1. The position
// must go through VisibleBuffer before it can serve as the current record.
int findParam(TStaticSet& ds, const Variant& tab) {
  for (int i = 0; i < ds.VisibleCount(); ++i)
    if (ds.Value(i, "ParamTab").AsString() == tab.AsString()) return i;
  return -1;
}

// Ends every name with a line break, the last included: a and b give "a\nb\n", no names give "".
// The set makes the result sorted and free of repeats, so two lists can be compared as plain
// strings.
std::string joinLines(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

}  // namespace

bool GetLimitsDataSet(IProject& project, int docClass, const std::string& name, const std::string& path,
                      TStaticSet& dataset) {
  Ptr<IRegistryNode> node = registryRoot(project)->OpenNode(path);
  if (!node) return false;
  const std::string own = std::to_string(docClass) + "_" + name;
  std::string entry = std::to_string(docClass);
  // The interface's own entry wins over the one for the whole class: for 8770001 and "Заявки" it
  // tries "8770001_Заявки", then "8770001". Callers that must know which one was read have to
  // check for themselves.
  if (!name.empty() && node->EntryExists(own)) entry = own;
  if (!node->EntryExists(entry)) return false;
  Ptr<IRegistryEntry> e = node->GetEntry(entry);
  // Reached only once the entry is known to exist, so a false result leaves the caller's dataset
  // as it was. The old fields are dropped before the stream is loaded.
  dataset.Close();
  dataset.ClearFields();
  dataset.Open();
  TDataSetLoader loader(dataset);
  ReadDataSetStream(e->Data(), loader);
  loader.Finish();
  if (!dataset.Active()) dataset.Open();
  if (dataset.FindField("ParamTab")) dataset.SetIndexFieldNames("ParamTab");
  dataset.First();
  return true;
}

TLimitInfo::TLimitInfo(Ptr<IInterface> project, int docClass, const std::string& interfaceName,
                       Ptr<IInterface> formObject)
    : limits_(Make<TStaticSet>()), docClass_(docClass), project_(std::move(project)) {
  Ptr<IProject> p = Query<IProject>(project_);
  if (!p) RaiseNoInterface(project_.get(), "IProject", typeid(IProject));
  formObject_ = std::move(formObject);
  // Without a form object the project's current interface stands in; GetDefaultLimitValues later
  // asks this object for its access rights.
  if (!formObject_) {
    Ptr<IProjectInfo> info = p->GetServiceAs<IProjectInfo>(kProjectInfoService);
    if (!info) RaiseNoInterface(project_.get(), "IProjectInfo", typeid(IProjectInfo));
    formObject_ = info->CurrentInterface();
    if (!formObject_) throw Exception("Невозможно получить текущий интерфейс");
  }
  registryRoot(*p);
  if (!GetLimitsDataSet(*p, docClass_, interfaceName, kLimitSettingsPath, *limits_))
    throw Exception("TLimitInfo: В реестре нет информации о параметрах ограничения интерфейса (" +
                    std::to_string(docClass_) + ")");
  // The user's changes.
  auto user = Make<TStaticSet>();
  // User settings are optional: with no entry, or one lacking ParamTab, the base rows stay as
  // read.
  if (GetLimitsDataSet(*p, docClass_, interfaceName, kUserLimitSettingsPath, *user) && user->FindField("ParamTab")) {
    for (int r = 0; r < user->VisibleCount(); ++r) {
      const Variant tab = user->Value(r, "ParamTab");
      const int at = findParam(*limits_, tab);
      const Variant modify = user->FindField("ModifyType") ? user->Value(r, "ModifyType") : Variant(0);
      // A user row only changes an existing parameter when ModifyType is "0" or the field is
      // absent from the set. A null cell or another value marks a row that brings a parameter of
      // its own.
      const bool changesOnly = !modify.IsNull() && !modify.IsEmpty() && modify.AsString() == "0";
      if (!changesOnly) {
        // A parameter already present is not replaced by a user row of the same ParamTab.
        if (at >= 0) continue;
        limits_->Append();
        // Copies by field name, so the two sets may differ in order and number of fields; user
        // fields unknown to limits_ are dropped.
        for (int i = 0; i < user->FieldCount(); ++i)
          if (TField* f = limits_->FindField(user->Fields(i)->FieldName()))
            f->SetValue(user->Value(r, i));
        limits_->Post();
      } else if (at >= 0 && !truthy(limits_->Value(at, "Required")) && user->FindField("Visible")) {
        limits_->SetCurrentBuffer(limits_->VisibleBuffer(at));
        limits_->Edit();
        limits_->FieldByName("Visible")->SetValue(user->Value(r, "Visible"));
        limits_->Post();
      }
    }
  }
  user->Finalize();
  firstFlag_ = 1;
  itf1_ = nullptr;
  itf2_ = nullptr;
  mode_ = 3;
  SetValue("_LimitInfo_ОбязательныеОграничения", Variant("@Пользователь,МультиБюджет"));
  // Needs project_, formObject_ and docClass_, which are all set by this point.
  GetDefaultLimitValues();
  stateLimit_ = NeedDocStateLimit(*p, docClass_);
  flag2_ = 1;
  flag3_ = 1;
  EnableAdditionalUserParams();
  // The merges above move the current record, so the set is handed over at its first row.
  limits_->First();
}

// Finalizes the rows and drops the references to the host's objects before the base class
// finishes.
void TLimitInfo::DoFinalize() {
  if (limits_) limits_->Finalize();
  params_ = nullptr;
  formObject_ = nullptr;
  project_ = nullptr;
  TBaseObject::DoFinalize();
}

Ptr<IVariables> TLimitInfo::GetParams() {
  if (!params_) params_ = CoVariables::Create();
  return params_;
}

void TLimitInfo::SetValue(const std::string& name, const Variant& value) { GetParams()->SetValue(name, value); }

void TLimitInfo::GetDefaultLimitValues() {
  IProject& p = *Query<IProject>(project_);
  Ptr<IAxAccess> access = QueryItf<IAxAccess>(formObject_, "IAxAccess");
  // An empty visibleUsers_ means no restriction. It results from the access right, or from a
  // visible list equal to the full one.
  if (access->HasAccess(kAccessOthersData)) {
    visibleUsers_.clear();
  } else {
    std::string all;
    GetLimitVisibleUsers(p, docClass_, all, visibleUsers_);
    if (visibleUsers_ == all) visibleUsers_.clear();
  }
  budgetIDs_ = GetLimitBudgetIDs(p);
  clsTypes_ = GetLimitClsTypes(p);
  deniedDocStates_ = GetLimitDeniedDocStates(p, docClass_);
}

void TLimitInfo::EnableAdditionalUserParams() {
  IProject& p = *Query<IProject>(project_);
  auto extra = Make<TStaticSet>();
  if (GetLimitsDataSet(p, docClass_, kAdditionalLimitParams, kUserLimitSettingsPath, *extra) &&
      extra->FindField("ParamTab")) {
    // GetLimitsDataSet falls back to the entry of the whole class, so its true result does not
    // prove that the additional entry was read. Without this check the general user rows would be
    // taken for additional parameters.
    const bool own = registryRoot(p)->OpenNode(kUserLimitSettingsPath)->EntryExists(
        std::to_string(docClass_) + "_" + kAdditionalLimitParams);
    if (own) {
      limits_->GroupData(extra.get(),
                         "keys=ParamTab;ParamTab=ParamTab;FieldName=FieldName;Required=Required;Visible=Visible;"
                         "DefaultVisible=DefaultVisible;default=0;insert=1;update=0");
      // Built from the extra rows, not from the merged ones: A and C with Visible 1 and B with 0
      // give "A,C".
      std::vector<std::string> tabs;
      for (int r = 0; r < extra->VisibleCount(); ++r)
        if (extra->FindField("Visible") && extra->Value(r, "Visible").AsString() == std::to_string(1))
          tabs.push_back(extra->Value(r, "ParamTab").AsString());
      additionalParams_ = Join(tabs, ",");
    }
  }
  extra->Finalize();
}

std::string GetLimitBudgetIDs(IProject& project) {
  Ptr<IClsSelect> select = project.GetServiceAs<IClsSelect>(kClsSelectService);
  Ptr<IClsLocate> locate = select ? select->ClsLocate() : nullptr;
  if (!locate) RaiseNoInterface(&project, "IClsLocate", typeid(IClsLocate));
  locate->Prepare(78, "-CurrentBudget");
  const std::string ids = locate->IDList(78, "Right=1");
  // "-1" stands for no budgets, so the result is not an empty list.
  return ids.empty() ? std::string("-1") : ids;
}

// Tests types 0, 1 and 2 in turn: rights on 0 and 2 give "0,2", none gives "-1".
std::string GetLimitClsTypes(IProject& project) {
  Ptr<IRightInfo> rights = rightInfoOf(project);
  std::string out;
  for (int type = 0; type <= 2; ++type)
    if (rights->CheckRight(4, Variant(type), type, 19000000, 0)) out += (out.empty() ? "" : ",") + std::to_string(type);
  return out.empty() ? std::string("-1") : out;
}

// Collects the states that fail the right check, so an empty result means nothing is denied;
// unlike the budget and type lists it has no "-1". With states 0, 5 and 7 and a right on 5 only,
// the result is "7". Document class 0 takes the states of all classes.
std::string GetLimitDeniedDocStates(IProject& project, int docClass) {
  Ptr<TImplQueryManager> qm = queryManagerOf(project);
  Ptr<IRightInfo> rights = rightInfoOf(project);
  auto states = Make<TStaticSet>();
  states->Open();
  Ptr<IParamValues> params = NewParams();
  if (docClass == 0) {
    qm->LoadInto(*states, "select ID from State_DocStates order by ID asc", params.get());
  } else {
    params->Set_Value("DocType", Variant(docClass));
    qm->LoadInto(*states, "select ID from State_DocStates where (DocTypeRef = ~DocType) order by ID asc", params.get());
  }
  std::string out;
  for (int i = 0; i < states->VisibleCount(); ++i) {
    const std::int64_t id = states->Value(i, 0).AsInt64();
    if (id == 0) continue;
    if (!rights->CheckRight(4, Variant(static_cast<long long>(id)), id, 6000000, 0))
      out += (out.empty() ? "" : ",") + std::to_string(id);
  }
  states->Finalize();
  return out;
}

// Sends the object together with the document class as the checked value, so the answer applies to
// that class of documents.
bool CheckLimitRight(IProject& project, std::int64_t object, std::int64_t objectClass, int docClass) {
  return rightInfoOf(project)->CheckRight(
      2, Variant::ArrayOf({Variant(static_cast<long long>(object)), Variant(docClass)}), object, objectClass, 0);
}

void GetLimitVisibleUsers(IProject& project, int docClass, std::string& allUsers, std::string& visibleUsers) {
  // Called for its check alone: it raises before any right is tested when the project has no query
  // manager.
  queryManagerOf(project);
  Ptr<IRightInfo> rights = rightInfoOf(project);
  Ptr<TStaticSet> rows = HostUsersInGroups(&project);
  std::set<std::string> all, visible;
  std::string lastVisible;
  bool anyVisible = false;
  for (int i = 0; i < rows->VisibleCount(); ++i) {
    const std::string name = rows->Value(i, "UserName").AsString();
    // A user can have several rows, one for each group. Once he is found visible, directly
    // following rows of the same name need no further right checks; repeats elsewhere are absorbed
    // by the sets. anyVisible keeps the initial empty lastVisible from matching an empty name.
    if (anyVisible && name == lastVisible) continue;
    all.insert(name);
    // A right on the group or on the user himself is enough; the second is asked only when the
    // first fails.
    if (CheckLimitRight(project, rows->Value(i, "GroupRef").AsInt64(), 30000000, docClass) ||
        CheckLimitRight(project, rows->Value(i, "UserRef").AsInt64(), 29000000, docClass)) {
      visible.insert(name);
      lastVisible = name;
      anyVisible = true;
    }
  }
  const std::string me = rights->Login();
  // The current user goes into both lists, even without a row or a right of his own. With rows a
  // and b, only a visible, and login c, the lists are a, b, c and a, c.
  if (!me.empty()) {
    all.insert(me);
    visible.insert(me);
  }
  allUsers = joinLines(all);
  visibleUsers = joinLines(visible);
}

bool NeedDocStateLimit(IProject& project, int docClass) { return PrjNeedStateWork(&project, docClass); }

}  // namespace vt::la
