/*
 * Limits a user to records by their personal account, once when a layer is opened and again when
 * its changes are saved. The provider reads the rights rows into one account list per login;
 * AccountsForLayer copies the current user's list and widens it for the layer at hand. From that
 * copy the condition controller builds a condition for the query, and the check controller builds
 * a filter text that finds offending rows in the dataset. In both, a null list means a user
 * without limits and an own account 0 opens everything. The provider fills its caches on demand
 * and in order, rights rows first, and Refresh drops them together.
 */
#include "lib/workflow/FacialAccRights.h"

#include <cstdint>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/dataset/ViewScope.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLoginColumn = "ЛогинПользователя";
constexpr const char* kAccountColumn = "ЛицевойСчет";
constexpr const char* kLayerAliasColumn = "АлиасСлоя";
constexpr const char* kAccountField = "FacialAccCls";
constexpr const char* kNoUsersService = kNoUserAndGroupsManagerMessage;

// Accounts travel through lists and maps as boxed integers; AccountOf reads them back and answers
// false for a value that holds no account, which the loops below skip.
Variant Boxed(std::int64_t value) { return Variant(Ptr<IInterface>(Make<TIntegerValue>(value))); }

bool AccountOf(const Variant& v, std::int64_t& out) { return FacialAccountOf(v, out); }

// The layer may come back null; the callers then go on as if it had no rows.
Ptr<ILayer> OpenSystemLayer(TLayersManager& manager, const char* alias) {
  Ptr<ILayer> layer;
  manager.CreateSystemLayer(Variant(std::string(alias)), layer);
  if (layer) layer->Open(nullptr, false);
  return layer;
}

// The algorithm text as it goes into the grouping's expression: only the
// two known algorithms are told apart, so a property holding quotes or
// anything else cannot change the expression.
std::string AlgorithmText() {
  // A value other than "1" or "2" becomes empty text, so both comparisons in the Switch of
  // BuildGeneralized fail and its last pair applies, which rounds down just as "1" does.
  const std::string a = Trim(SystemProperties::Get(kFacialAccAlgorithmProperty));
  return a == "1" || a == "2" ? a : std::string();
}

Ptr<IFacialAccsRightInfoProvider> Provider() {
  return ObjectFactory().GetObjectAs<IFacialAccsRightInfoProvider>(kFacialAccsRightInfoProviderName);
}

// Depth of the lookups of the current user's accounts on this thread.
thread_local int tLookupDepth = 0;

// The current user's accounts with the layer's generalized accounts, as a
// new list; nil when the user is not limited. The lookup itself opens the
// layers of users and rights, which get their conditions too: a layer
// opened during the lookup is not limited (those layers carry no accounts).
Ptr<IList> AccountsForLayer(IFacialAccsRightInfoProvider& provider, const std::string& alias) {
  if (tLookupDepth > 0) return nullptr;
  // The depth is lowered by a destructor so that an exception in the lookup lowers it too. Left
  // raised, it would make each later call on this thread return null, and the user would count as
  // unlimited there.
  struct TDepth {
    TDepth() { ++tLookupDepth; }
    ~TDepth() { --tLookupDepth; }
  } depth;
  Ptr<IList> own = provider.GetCurrentUserRightInfo();
  if (!own) return nullptr;
  // The provider hands out the list it keeps, and SetLayerGeneralizeRightInfo appends to the list
  // it is given. Without the copy, accounts added for one layer would stay in the cache and widen
  // the user's rights on other layers.
  Ptr<IList> copy(Make<TArrayList>());
  for (int i = 0; i < own->Count(); ++i) copy->Add(own->Get(i));
  provider.SetLayerGeneralizeRightInfo(copy, alias);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFacialAccsRightInfoProvider

void TFacialAccsRightInfoProvider::BuildCache() {
  // Turns the rights rows into one list per login by cutting the sorted rows wherever the login
  // changes. Without a rights layer the cache is an empty map, not null, so the rows are not asked
  // for again until Refresh.
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(this, "GetUserRightInfo", "Менеджер слоёв не создан");
  Ptr<ILayer> rights = OpenSystemLayer(*manager, kFacialAccRightsAlias);
  TStaticSet* rightsData = rights ? rights->GetData() : nullptr;
  // The loop below starts a new list at each change of login, so equal logins must stand together.
  // Unsorted rows would put a second list under a login already stored.
  if (rightsData) rightsData->SetIndexFieldNames(kLoginColumn);

  Ptr<IStringKeyMap> cache(Make<TStringKeyMap>());
  if (rightsData) {
    TField* login = rightsData->FieldByName(kLoginColumn);
    TField* acc = rightsData->FieldByName(kAccountColumn);
    std::string current;
    Ptr<IList> run;
    for (rightsData->First(); !rightsData->Eof(); rightsData->Next()) {
      // Example: rows (ivan, 5000000), (Ivan, 12000000), (petr, null) give ivan a list of two
      // accounts and petr an empty list. An empty list is not the same as no entry: it still
      // limits what petr sees to records without an account.
      const std::string l = login->IsNull() ? std::string() : Trim(login->AsString());
      if (!run || !SameText(l, current)) {
        if (run) cache->Put(current, Variant(Ptr<IInterface>(run)));
        run = Make<TArrayList>();
        current = l;
      }
      // A row without an account grants nothing.
      if (!acc->IsNull()) run->Add(Boxed(acc->AsLargeInt()));
    }
    // The last login has no following row to close its run, so its list is stored here.
    if (run) cache->Put(current, Variant(Ptr<IInterface>(run)));
  }
  // The layers with generalized accounts and the handbook's generalized
  // accounts are read when a user's accounts are first widened by them.
  generalizedLayers_ = nullptr;
  generalized_ = nullptr;
  // The rows are kept because BuildGeneralized goes over their accounts later.
  rightsRows_ = Ptr<IInterface>(rights);
  // Assigned last: if a step above throws, cache_ stays null and the next question builds it anew.
  cache_ = cache;
}

// Uses the map as a set: the trimmed alias is the key and the value stays empty.
// SetLayerGeneralizeRightInfo trims the alias it looks for in the same way.
void TFacialAccsRightInfoProvider::BuildGeneralizedLayers() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(this, "GetUserRightInfo", "Менеджер слоёв не создан");
  Ptr<ILayer> layers = OpenSystemLayer(*manager, kGeneralizedFacialAccLayersAlias);
  Ptr<IStringKeyMap> aliases(Make<TStringKeyMap>());
  if (TStaticSet* data = layers ? layers->GetData() : nullptr) {
    TField* alias = data->FieldByName(kLayerAliasColumn);
    for (data->First(); !data->Eof(); data->Next())
      if (!alias->IsNull()) aliases->Put(Trim(alias->AsString()), Variant());
  }
  generalizedLayers_ = aliases;
}

// Works out the generalized account for the accounts in the rights rows, whoever they belong to,
// so one pass serves later users too. It needs rightsRows_, so BuildCache must have run;
// SetLayerGeneralizeRightInfo sees to that order.
void TFacialAccsRightInfoProvider::BuildGeneralized() {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(this, "GetUserRightInfo", "Менеджер слоёв не создан");
  Ptr<ILayer> handbook = OpenSystemLayer(*manager, kFacialAccHandbookAlias);
  Ptr<ILayer> rights = Query<ILayer>(rightsRows_);
  TStaticSet* rightsData = rights ? rights->GetData() : nullptr;
  Ptr<IStringKeyMap> generalized(Make<TStringKeyMap>());

  // One scratch row per account named in any user's rows; the handbook
  // gives each its generalized account.
  auto scratch = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*scratch, "facialacccls");
  AddFieldToDataSet<TIntegerField>(*scratch, "GENERALORGFACIALACC");
  const std::string a = AlgorithmText();
  scratch->Open();
  if (rightsData) {
    // The first grouping inserts one row per distinct account. The second only updates, so
    // handbook accounts that nobody has rights to are left out. Example: under "1", ID 12345678
    // gives 12 * 1000000 = 12000000; under "2" it gives ЛСРаспорядителя when that is above 0, and
    // 12345678 itself when that is null or 0.
    scratch->GroupData(rightsData, std::string("insert=true;keys=facialacccls;facialacccls=") + kAccountColumn);
    if (TStaticSet* handbookData = handbook ? handbook->GetData() : nullptr)
      scratch->GroupData(handbookData,
                         "insert=false;update=true;keys=facialacccls;facialacccls=ID;GENERALORGFACIALACC=Switch(('" + a +
                             "'='1'),ID div 1000000 * 1000000,('" + a +
                             "'='2' and (ЛСРаспорядителя is null or ЛСРаспорядителя=0)),ID,('" + a +
                             "'='2' and (ЛСРаспорядителя is not null and ЛСРаспорядителя>0)),ЛСРаспорядителя,1,ID div "
                             "1000000 * 1000000)");
  }
  TField* account = scratch->FieldByName("facialacccls");
  TField* general = scratch->FieldByName("GENERALORGFACIALACC");
  for (scratch->First(); !scratch->Eof(); scratch->Next()) {
    if (account->IsNull()) continue;
    // An account the handbook did not update still has a null here and is stored as 0, which the
    // caller drops. The key is the decimal text that the caller also forms with std::to_string.
    generalized->Put(std::to_string(account->AsLargeInt()), Boxed(general->IsNull() ? 0 : general->AsLargeInt()));
  }
  generalized_ = generalized;
}

// Hands out the cached list itself, so a caller that wants to change it must copy it first. Null
// means that no list is stored for the login.
Ptr<IList> TFacialAccsRightInfoProvider::GetUserRightInfo(const std::string& login) {
  if (!cache_) BuildCache();
  const Variant v = cache_->Get(Trim(login));
  return v.IsInterface() ? Query<IList>(v.AsInterface()) : nullptr;
}

Ptr<IList> TFacialAccsRightInfoProvider::GetCurrentUserRightInfo() {
  // A null result is not remembered: for a user without limits the login is found and looked up
  // again on each call.
  if (currentUser_ && cache_) return currentUser_;
  Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
  // Without the users service the user cannot be told, and a null answer would mean no limits, so
  // this raises instead.
  if (!users) throw EBaseException(this, "GetCurrentUserRightInfo", kNoUsersService);
  // A project without rights information runs for no user: nobody's rows
  // limit it.
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<IProject> project = manager ? manager->Project() : GetProjectItf();
  Ptr<IRightInfo> info = project ? project->RightInfo() : nullptr;
  if (!info) return nullptr;
  // A user missing from the users layer is known by the project's login.
  std::string login;
  try {
    login = users->GetCurrentUserLogin();
  } catch (const EBaseException&) {
    login = info->Login();
  }
  currentUser_ = GetUserRightInfo(login);
  return currentUser_;
}

// Appends the generalized accounts to the caller's own list. Example: on a listed layer under "1",
// a list of 12345678 becomes 12345678, 12000000; on a layer that is not listed it stays as it was.
void TFacialAccsRightInfoProvider::SetLayerGeneralizeRightInfo(const Ptr<IList>& list, const std::string& layerAlias) {
  if (!list) return;
  if (!cache_) BuildCache();
  if (!generalizedLayers_) BuildGeneralizedLayers();
  if (!generalizedLayers_->ContainsKey(Trim(layerAlias))) return;
  // Gathered apart because the loop reads list->Count() on each turn: accounts appended at once
  // would be visited as if they were the user's own.
  std::vector<Variant> collected;
  for (int i = 0; i < list->Count(); ++i) {
    std::int64_t code = 0;
    if (!AccountOf(list->Get(i), code)) continue;
    // An own account 0 already grants every account.
    if (code == 0) break;
    // The handbook is read only when a listed layer meets an account other than 0, so the other
    // layers do not pay for it.
    if (!generalized_) BuildGeneralized();
    std::int64_t general = 0;
    if (!AccountOf(generalized_->Get(std::to_string(code)), general)) continue;
    // A generalized 0 (no handbook row, or below 1000000 under "1") would
    // grant every account: it adds nothing.
    if (general == 0) continue;
    collected.push_back(Boxed(general));
  }
  // Duplicates are left in: 12345678 and 12999999 both add 12000000 under "1", which merely
  // repeats a range in the condition.
  for (const Variant& v : collected) list->Add(v);
}

// The caches go together because the later ones derive from the rights rows; keeping one would mix
// old and new rights.
void TFacialAccsRightInfoProvider::Refresh() {
  cache_ = nullptr;
  currentUser_ = nullptr;
  generalizedLayers_ = nullptr;
  generalized_ = nullptr;
  rightsRows_ = nullptr;
}

void TFacialAccsRightInfoProvider::DoFinalize() {
  Refresh();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// The condition

void TGetFacialAccRightsConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  // Each early return leaves the condition as it came in, which is how this handler says that the
  // layer is not limited.
  Ptr<ILayer> layer = event ? Query<ILayer>(event->Get_Sender()) : nullptr;
  if (!layer) return;
  const std::string alias = layer->GetAlias();
  // The account lists are themselves read from this layer, so it is left unlimited.
  if (SameText(alias, kFacialAccRightsAlias)) return;
  Ptr<IVariables> context = layer->GetContextParams();
  if (context && context->Has(kFacialAccRightsDisableParam)) return;
  if (Ptr<IVariables> params = event->Get_Params())
    if (params->Has(kFacialAccRightsDisableParam)) return;
  Ptr<IFacialAccsRightInfoProvider> provider = Provider();
  if (!provider) return;
  Ptr<IList> accounts = AccountsForLayer(*provider, alias);
  if (!accounts) return;

  auto cc = ConditionConstructor();
  auto field = [&] { return Variant(cc->FieldOperand(kAccountField)); };
  // Starting from "is null" keeps records without an account visible to a limited user, and with
  // an empty list it is the whole condition. Each account then adds one range by OR.
  Ptr<IDocCondition> result = cc->Operation(coIsNull, {field()});
  for (int i = 0; i < accounts->Count(); ++i) {
    std::int64_t code = 0;
    if (!AccountOf(accounts->Get(i), code)) continue;
    // The part built so far is dropped, since the output is assigned only after the loop.
    if (code == 0) return;  // every account
    Ptr<IDocCondition> range = cc->Operation(
        coBetween, {field(), Variant(cc->ValueOperand(Variant(static_cast<long long>(code)))),
                    Variant(cc->ValueOperand(Variant(static_cast<long long>(GetFacialUpperValue(code)))))});
    result = cc->Operation(coOr, {Variant(result), Variant(range)});
  }
  condition = result;
}

// ---------------------------------------------------------------------------
// The check before saving

std::string FacialAccRangesFilter(IList* accounts) {
  // For one account the text reads "(FACIALACCCLS is NULL) or (FACIALACCCLS between 12000000 and
  // N)", N being GetFacialUpperValue(12000000). The answer "0" is a mark for the caller, not a
  // filter to apply; a null list gives the NULL part alone.
  std::string text = "(FACIALACCCLS is NULL)";
  for (int i = 0; accounts && i < accounts->Count(); ++i) {
    std::int64_t code = 0;
    if (!AccountOf(accounts->Get(i), code)) continue;
    if (code == 0) return "0";
    text += " or (FACIALACCCLS between " + std::to_string(code) + " and " + std::to_string(GetFacialUpperValue(code)) +
            ")";
  }
  return text;
}

void TFacialAccRightsCheckController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException(this, "Perform", "не задан набор параметров");
  const Variant value = params->Get_Value(kLayerParam);
  Ptr<ILayer> layer = value.IsInterface() ? Query<ILayer>(value.AsInterface()) : nullptr;
  if (!layer) return;
  TStaticSet* data = layer->GetData();
  // Without pending updates there is nothing to refuse, so the rights are not even looked up.
  if (!data || !data->Active() || !data->UpdatesPending()) return;
  const std::string alias = layer->GetAlias();
  if (SameText(alias, kFacialAccRightsAlias)) return;
  Ptr<IFacialAccsRightInfoProvider> provider = Provider();
  if (!provider) return;
  // Built from the provider's list as it is now, so a Refresh or the
  // user's new rows count at the next save.
  Ptr<IList> accounts = AccountsForLayer(*provider, alias);
  if (!accounts || accounts->Count() == 0) return;
  const std::string text = FacialAccRangesFilter(accounts.get());
  // Both tests must come before the filter is set: "0" stands for every account, and a layer
  // without the account column has nothing to compare.
  if (text == "0" || !data->FindField(kAccountField)) return;

  // Must stand before the filter changes, so that the dataset's former view comes back both on a
  // normal end and when the loop throws.
  TViewScope scope(*data);
  // The negation leaves only the rows outside the ranges in view, so the loop has to look at
  // nothing but their status. The brackets matter: without them "not" would bind to the NULL part
  // alone.
  data->SetFilter("not (" + text + ")");
  data->SetFiltered(true);
  TField* account = data->FieldByName(kAccountField);
  for (data->First(); !data->Eof(); data->Next()) {
    // Rows outside the ranges may be present untouched, and that is no error. The first changed or
    // inserted one ends the check with its account in the message.
    const int status = data->UpdateStatus();
    if (status == usModified || status == usInserted)
      throw Exception("Вам не разрешена запись по лицевому счёту " + account->AsString() + "!");
  }
}

// ---------------------------------------------------------------------------

void InitModule_uFacialAccRights() {
  // The provider and the check controller are single objects shared by their users, while the
  // condition controller is made anew by the creator. Provider() finds nothing before this has
  // run, and both controllers then impose no limit.
  Ptr<IFacialAccsRightInfoProvider> provider = Make<TFacialAccsRightInfoProvider>();
  ObjectFactory().RegisterObject(kFacialAccsRightInfoProviderName, Ptr<IInterface>(provider));
  RegisterController(kFacialAccRightsCheckController, Make<TFacialAccRightsCheckController>());
  SetLayerHandlerCreator(kFacialAccRightsConditionClass,
                         [](ILayer&) -> Ptr<IController> { return Make<TGetFacialAccRightsConditionController>(); });
}

namespace {
// The initializer exists for its side effect: it hands the routine to the module registry during
// static initialization, and the comma expression supplies the value.
const bool kRoutineSet = (SetModuleInitRoutine("uFacialAccRights", &InitModule_uFacialAccRights), true);
}  // namespace

}  // namespace vt
