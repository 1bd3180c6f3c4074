/*
 * Implements the controllers that tie a state scheme to document layers: start states, field and
 * version checks, rights on jumps, locks that follow the document's state, and the jump history. A
 * controller takes its input from a parameter bag and puts an answer, if any, back into it. The
 * set-up controllers connect one bind per jump and keep the binds in an object cache, so they work
 * only as long as that cache is held. SetUpSchemeForDocuments, installed as a hook, runs this
 * set-up once per scheme object and layer alias and stores the cache in the layer's context.
 * InitModule_uStateControllers needs the rights manager to be registered already, because it adds
 * the two jump right providers to it.
 */
#include "lib/workflow/StateControllers.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "lib/foundation/EntityItf.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/LockDefs.h"
#include "lib/workflow/Locks.h"
#include "lib/workflow/NotadexSupport.h"
#include "lib/workflow/StateDefs.h"
#include "lib/workflow/StateScreens.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kScLayerEntry = "Слой";
constexpr const char* kScSchemeEntry = "СхемаСостояний";
constexpr const char* kScCacheEntry = "Кэш";
constexpr const char* kScAliasEntry = "АлиасСлоя";
constexpr const char* kScResultEntry = "Результат";
constexpr const char* kScShowHandbookModal = "Платформа.ПоказатьСправочникМодально";
constexpr const char* kScConnectControllerByName = "Платформа.ПодключитьКонтроллер";
constexpr const char* kScNoUsersService = kNoUserAndGroupsManagerMessage;

// Reads an entry that must be an object with interface T. A missing object, a plain value and an
// object of another kind all raise the same cast error, so callers can use the result without a
// null test; itf serves only the message.
template <class T>
Ptr<T> ScItfOf(IParamValues* params, const char* name, const char* itf) {
  const Variant v = params->Get_Value(name);
  Ptr<T> p = v.IsInterface() ? v.AsItf<T>() : nullptr;
  if (!p) throw EVariantTypeCast("", "", std::string("Объект не поддерживает интерфейс ") + itf);
  return p;
}

Ptr<IStateWorkflow> ScSchemeOf(IParamValues* params, const char* name = kScSchemeEntry) {
  return ScItfOf<IStateWorkflow>(params, name, "IStateWorkflow");
}
Ptr<ILayer> ScLayerOf(IParamValues* params, const char* name = kScLayerEntry) {
  return ScItfOf<ILayer>(params, name, "ILayer");
}
Ptr<IObjectCache> ScCacheOf(IParamValues* params) { return ScItfOf<IObjectCache>(params, kScCacheEntry, "IObjectCache"); }

// The text of an entry that may be a text or a boxed text.
std::string ScTextOf(const Variant& v) {
  if (v.IsInterface()) return BoxedText(v);
  return v.IsClear() ? std::string() : v.AsString();
}

Ptr<IInterface> ScBoxed(const std::string& text) { return Ptr<IInterface>(Make<TStringValue>(text)); }

std::string ScAliasOfLayer(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetAlias() : std::string();
}

// The bind description of a name in the bind descriptions, nil when none.
Ptr<IObjectsBindDef> ScBindDefNamed(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kObjectsBindDefAlias);
  Ptr<IObjectsBindDef> def;
  if (!list || !list->FindEntityAs<IObjectsBindDef>("Имя", {Variant(name)}, def)) return nullptr;
  return def;
}

// Sets an end of the bind (its kind names the ends; letter case ignored).
void ScSetObj(IObjectsBind& bind, const std::string& name, const Ptr<IInterface>& object) {
  for (const std::string& end : bind.ObjectNames())
    if (SameText(end, name)) {
      bind.Set_Obj(end, object);
      return;
    }
}

// One aspect bind per jump of the scheme: the ends given, "Объект" the
// jump, kept in the cache under prefix + index.
void ScBindEveryJump(IInterface* sender, IStateWorkflow& scheme, IObjectCache& cache, const std::string& defName,
                   const std::string& prefix, const std::vector<std::pair<std::string, Ptr<IInterface>>>& ends,
                   const Ptr<IObjectsBindDef>& knownDef = nullptr) {
  // With the prefix "RightBind" and three jumps the cache receives RightBind0, RightBind1 and
  // RightBind2.
  Ptr<IList> jumps = scheme.GetJumps();
  for (int i = 0; jumps && i < jumps->Count(); ++i) {
    Ptr<IJump> jump = jumps->Get(i).AsItf<IJump>();
    // Without a known description it is looked up for each jump, so a missing one raises an error
    // only if the scheme has jumps.
    Ptr<IObjectsBindDef> def = knownDef ? knownDef : ScBindDefNamed(defName);
    if (!def) throw EBaseException(sender, "Perform", "Не удалось найти связь " + defName);
    Ptr<TStdObjectsBind> bind = TStdObjectsBind::Create(def.get());
    // The object given for "Объект" is ignored and the current jump takes its place, which is why
    // callers pass null there. The ends are set before Connect is called.
    for (const auto& [name, object] : ends) ScSetObj(*bind, name, name == "Объект" ? Ptr<IInterface>(jump) : object);
    bind->Connect();
    cache.Put(prefix + std::to_string(i), Variant(Ptr<IInterface>(static_cast<IObjectsBind*>(bind.get()))), true);
  }
}

Ptr<IUserAndGroupsManager> ScUsersService() {
  return ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
}

// The local clock as a day number with the time of day.
double ScNowAsDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // time_t holds whole seconds, so the milliseconds are taken separately from the same clock
  // reading.
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and small checks.

void TNewRecordController::Perform(IParamValues* params) {
  CheckRequiredParams("TNewRecordController", params, {kScLayerEntry, kWfWorkflowParam});
  Ptr<ILayer> layer = ScLayerOf(params);
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params, kWfWorkflowParam);
  // The document is put into the begin state whatever state it has; TSetStartStateIfNeeded is the
  // variant that spares documents already in one.
  scheme->SetBeginState(GetStatefulDocumentForLayer(layer, scheme.get()));
}

void TSetStartStateIfNeeded::Perform(IParamValues* params) {
  CheckRequiredParams("TSetStartStateIfNeeded", params, {kScLayerEntry, kWfWorkflowParam});
  Ptr<ILayer> layer = ScLayerOf(params);
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params, kWfWorkflowParam);
  Ptr<IList> documents = GetAllStatefulDocumentsForLayer(layer, scheme.get());
  for (int i = 0; documents && i < documents->Count(); ++i) {
    Ptr<IStatefulDocument> d = documents->Get(i).AsItf<IStatefulDocument>();
    // -1 is the state of a document that has none yet, the same value given to the fresh in-memory
    // documents below. Documents with a state keep it.
    if (d && d->GetState() == -1) scheme->SetBeginState(d);
  }
}

void TReturnBoolValueController::Perform(IParamValues* params) {
  CheckRequiredParams("TReturnBoolValueController", params, {"Значение"});
  // The value is read as a Boolean first, so "Результат" holds a true Boolean even if the entry
  // was of another type.
  params->Set_Value(kScResultEntry, Variant(params->Get_Value("Значение").AsBool()));
}

// Compares one field of each document with an expected text. A mismatch is added to that
// document's own context, so the remaining documents are still checked; only a document that is
// not a record stops the run with an exception.
void THardCheckByFieldEquStr::Perform(IParamValues* params) {
  CheckRequiredParams("THardCheckByFieldEquStr", params, {"ИмяПоля", "Значение", "СУчетомРегистра", kWfDocumentsParam});
  const std::string field = ScTextOf(params->Get_Value("ИмяПоля"));
  const std::string expected = ScTextOf(params->Get_Value("Значение"));
  const bool caseSensitive = params->Get_Value("СУчетомРегистра").AsBool();
  Ptr<IList> contexts = ScItfOf<IList>(params, kWfDocumentsParam, "IList");
  for (int i = 0; i < contexts->Count(); ++i) {
    Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>();
    if (!context) continue;
    Ptr<IEntity> record = Query<IEntity>(context->GetDocument());
    if (!record) throw EBaseException(this, "Perform", "Документ не является записью");
    const Variant value = record->Get_AttributeValue(field);
    // Null is read as an empty text, so a null field satisfies an expected value of "".
    const std::string actual = value.IsClear() ? std::string() : value.AsString();
    // Example: "Да" against "да" is equal unless "СУчетомРегистра" is true.
    const bool equal = caseSensitive ? actual == expected : SameText(actual, expected);
    if (!equal)
      context->AddError("Значение поля " + field + " должно быть " + expected + " а есть " + actual, false, 1);
  }
}

void TAddCheckDocStateRefController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddCheckDocStateRefController", params, {kScCacheEntry, kScSchemeEntry, kScAliasEntry});
  Ptr<IObjectCache> cache = ScCacheOf(params);
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  const std::string alias = ScTextOf(params->Get_Value(kScAliasEntry));
  // The scheme and the alias are the same for all these binds; only "Объект" differs from jump to
  // jump.
  ScBindEveryJump(this, *scheme, *cache, states::kCheckJumpBindDef, "CheckJumpBind",
                {{kScSchemeEntry, Ptr<IInterface>(scheme)}, {"Объект", nullptr}, {kScAliasEntry, ScBoxed(alias)}});
}

// Finds a jump or action of the scheme by a "type:name" text and passes it to the general
// connecting controller. Failures are raised with a common head naming the scheme, so the reader
// can tell which scheme's set-up is wrong.
void TConnectControllerToWorkflow::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectControllerToWorkflow", params,
                      {kScSchemeEntry, "ОбъектПодключения", "ИмяТочкиПодключения", "ИмяОбработчика", "МаппингПараметров"});
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  const std::string target = ScTextOf(params->Get_Value("ОбъектПодключения"));
  const std::string point = ScTextOf(params->Get_Value("ИмяТочкиПодключения"));
  const std::string handler = ScTextOf(params->Get_Value("ИмяОбработчика"));
  const std::string mapping = ScTextOf(params->Get_Value("МаппингПараметров"));
  const std::string head = "Не удалось подключить контроллер к схеме состояний \"" + scheme->GetName() + "\": ";
  // The split is at the first colon, so a name may hold colons itself: "Переход:A:B" means the
  // jump "A:B".
  const std::size_t colon = target.find(':');
  if (colon == std::string::npos)
    throw EBaseException(this, "Perform",
                         head + "Неверный формат параметра \"ОбъектПодключения\". Не указан тип объекта для "
                                "подключения (пример: \"Действие:Утверждение\"");
  const std::string type = target.substr(0, colon);
  const std::string name = target.substr(colon + 1);
  Ptr<IList> items;
  // The type words are compared exactly; an unknown one is refused instead of being searched for
  // in both lists.
  if (type == "Переход") items = scheme->GetJumps();
  else if (type == "Действие") items = scheme->GetActions();
  else throw EBaseException(this, "Perform", head + "Неподдерживаемый тип объекта подключения: \"" + type + "\"");
  Ptr<IInterface> found;
  for (int i = 0; items && i < items->Count(); ++i) {
    const Variant v = items->Get(i);
    // Names are compared exactly, letter case included. The loop does not stop at a match, so with
    // equal names the last one is taken.
    if (auto j = v.AsItf<IJump>(); j && j->GetName() == name) found = v.AsInterface();
    else if (auto a = v.AsItf<IAction>(); a && a->GetName() == name) found = v.AsInterface();
  }
  if (!found)
    throw EBaseException(this, "Perform", head + type + " c именем \"" + name + "\" отсутствует в схеме состояний");
  Ptr<IParamValues> bag = NewParams({{"ИмяТочкиПодключения", Variant(point)},
                                     {"МаппингПараметров", Variant(mapping)},
                                     {"Объект", Variant(found)},
                                     {"ТипКонтроллера", Variant(handler)}});
  // Errors of the connecting controller are raised again under the common head. EBaseException is
  // caught first for its bare message; what() stands in when that is empty.
  try {
    Ptr<IController> connect = CreateController(kScConnectControllerByName);
    connect->Perform(bag.get());
  } catch (const EBaseException& e) {
    throw EBaseException(this, "Perform", head + (e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage()));
  } catch (const std::exception& e) {
    throw EBaseException(this, "Perform", head + e.what());
  }
}

// ---------------------------------------------------------------------------
// Stale-data check.

std::vector<std::string> ModifiedIdLists(TStaticSet& data, int perStatement) {
  // Collects the IDs of modified rows into conditions of at most perStatement terms. With
  // perStatement 2 and modified rows 5, 8 and 9 the result is "ID = 5 or ID = 8 " and "ID = 9 ".
  // The walk moves the data set's cursor to the end.
  std::vector<std::string> lists;
  std::string list;
  int inList = 0;
  TField* id = data.FieldByName("ID");
  for (data.First(); !data.Eof(); data.Next()) {
    // Only modified rows are collected; an inserted row, for one, has no stored version to compare
    // with.
    if (data.UpdateStatus() != usModified) continue;
    list += "ID = " + id->AsString() + " or ";
    if (++inList == perStatement) {
      // Cuts the closing "or " of three characters; the blank before it stays and does no harm in
      // the statement.
      lists.push_back(list.substr(0, list.size() - 3));
      list.clear();
      inList = 0;
    }
  }
  // The last, partly filled list; it is empty when the count is an exact multiple of perStatement.
  if (!list.empty()) lists.push_back(list.substr(0, list.size() - 3));
  return lists;
}

// Both arguments go into the text as they are, so the caller has to check the table name first.
// For "Docs" and "ID = 5 " the condition reads where (ID = 5 ).
std::string RVersionStatement(const std::string& table, const std::string& list) {
  return "[PumpData]{select ID, RVersion from " + table + " where (" + list + ")}";
}

// Compares the version of each modified record with the one stored in the database. On a
// difference it either throws, after all lists are compared, or, with "ПродолжатьПриОшибке", puts
// the loaded version back into the record and goes on.
void TCheckRVersionController::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckRVersionController", params, {kScLayerEntry, "ПродолжатьПриОшибке"});
  Ptr<ILayer> layer = ScLayerOf(params);
  TStaticSet* data = layer->GetData();
  if (!data) throw EBaseException(this, "Perform", "У слоя нет данных");
  const std::string message = params->CheckValue("СообщениеОбОшибке")
                                  ? ScTextOf(params->Get_Value("СообщениеОбОшибке"))
                                  : std::string(states::kStaleDataMessage);
  const bool goOn = params->Get_Value("ПродолжатьПриОшибке").AsBool();
  // The walk and the Locate calls below move the cursor of the user's own data set, so its events
  // and bound controls are held off meanwhile.
  data->DisableEvents();
  data->DisableControls();
  struct TResume {
    TStaticSet* d;
    // The destructor runs on every way out, early return and exceptions included, and undoes the
    // two calls in reverse order. The layer variable is declared earlier and so outlives this
    // object.
    ~TResume() {
      d->EnableControls();
      d->EnableEvents();
    }
  } resume{data};
  const std::vector<std::string> lists = ModifiedIdLists(*data);
  // With nothing modified there is no query, and neither the table name nor the query manager is
  // needed.
  if (lists.empty()) return;
  // The table name goes into the statement text: only a plain identifier.
  const std::string table = layer->GetDescription()->GetTableName();
  if (!IsSqlIdentifier(table))
    throw EBaseException(this, "Perform", "Недопустимое имя таблицы слоя: " + table);
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  if (!qm) throw EBaseException(this, "Perform", "Нет менеджера запросов");
  bool allSame = true;
  for (const std::string& list : lists) {
    Ptr<TStaticSet> rows = Make<TStaticSet>();
    rows->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(qm.get())));
    rows->SetSQL(RVersionStatement(table, list));
    rows->Open();
    rows->SetIndexFieldNames("ID");
    TField* rowId = rows->FieldByName("ID");
    TField* rowVersion = rows->FieldByName("RVersion");
    TField* version = data->FieldByName("RVersion");
    for (rows->First(); !rows->Eof(); rows->Next()) {
      // Locate makes the matching local record current, and the version field read below belongs
      // to that record.
      if (!data->Locate("ID", Variant(rowId->AsString()))) continue;
      const Variant stored = rowVersion->Value();
      const Variant local = version->Value();
      // A null version counts as 0 on both sides, so null against 0 is no difference.
      const long long a = stored.IsClear() ? 0 : stored.AsInt64();
      const long long b = local.IsClear() ? 0 : local.AsInt64();
      if (a == b) continue;
      // Remembered instead of thrown at once; the exception after the loop stands for all
      // differing records together.
      allSame = false;
      // The record version is the engine's: the loaded value goes back
      // into the record as it stands, still to be saved.
      if (goOn) WriteStoredQuietly(*version, version->OldValue());
    }
  }
  // Reached with the flag off; with it on, the differing records were already handled in the loop.
  if (!allSame && !goOn) throw EBaseException(this, "Perform", message);
}

// ---------------------------------------------------------------------------
// Rights on jumps.

namespace {

const std::vector<std::string> kScJumpRightNames = {"Разрешено", "Прикрепление", "Открепление", "Отклонение"};

// For the jump providers the protected object is a parameter bag holding the scheme, the jump and,
// for rights per layer, the alias. TCheckRightByJump passes its own parameters in this role.
Ptr<IParamValues> ScBagOf(const Variant& object) {
  Ptr<IParamValues> bag = object.IsInterface() ? object.AsItf<IParamValues>() : nullptr;
  if (!bag) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс IParamValues");
  return bag;
}

// Goes from the running scheme to its stored definition by name and throws if there is none, so
// callers can use the result untested.
Ptr<IWorkflowDef> ScSchemeMetadata(IInterface* sender, IParamValues& bag) {
  Ptr<IStateWorkflow> scheme = ScSchemeOf(&bag);
  Ptr<IWorkflowDef> def = FindWorkflowDef(scheme->GetName());
  if (!def)
    throw EBaseException(sender, "GetObjectId",
                         "Не удалось найти метаданные для схемы состояний: " + scheme->GetName());
  return def;
}

int ScJumpIdOf(IParamValues& bag) {
  Ptr<IJump> jump = ScItfOf<IJump>(&bag, kWfJumpParam, "IJump");
  Ptr<IObjectWithId> withId = Query<IObjectWithId>(jump);
  if (!withId) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс IObjectWithId");
  return withId->GetId();
}

}  // namespace

TJumpRightSystemInfoProvider::TJumpRightSystemInfoProvider()
    : TCommonRightSystemInfoProvider(states::kJumpRightsUserLayer, states::kJumpRightsGroupLayer, kScJumpRightNames) {}

Ptr<IStringKeyMap> TJumpRightSystemInfoProvider::GetPrimaryKey(const Variant& object) {
  Ptr<IParamValues> bag = ScBagOf(object);
  // Called for its check only: a scheme without a stored definition raises an error before any key
  // is built.
  ScSchemeMetadata(this, *bag);
  Ptr<IStringKeyMap> key(Make<TStringKeyMap>());
  // The key is the jump object's own identifier as text, for example {"ИДПерехода": "12"}.
  key->Put("ИДПерехода", Variant(ScBoxed(std::to_string(ScJumpIdOf(*bag)))));
  return key;
}

Ptr<IList> TJumpRightSystemInfoProvider::GetObjectIds() { return Ptr<IList>(Make<TArrayList>()); }

// Unlike the base, this asks whether the scheme's definition has jumps at all, not whether rights
// rows exist for the jump. A jump without rows is therefore still supported, and checkGroups then
// leaves it open to users who are in a group.
bool TJumpRightSystemInfoProvider::Supports(const Variant& object) {
  Ptr<IParamValues> bag = ScBagOf(object);
  Ptr<IList> jumps = ScSchemeMetadata(this, *bag)->GetJumps();
  return jumps && jumps->Count() > 0;
}

TJumpInLayerRightSystemInfoProvider::TJumpInLayerRightSystemInfoProvider()
    : TCommonRightSystemInfoProvider(states::kJumpInLayerRightsUserLayer, states::kJumpInLayerRightsGroupLayer,
                                     kScJumpRightNames) {}

// Builds a key of three columns: for scheme 3, layer "Docs" and jump definition 12 it is
// {"ИДСхемыСостояний": "3", "АлиасСлоя": "Docs", "ИДПерехода": "12"}. The jump's ID is searched
// among the jump definitions by scheme and name and is not taken from the jump object.
Ptr<IStringKeyMap> TJumpInLayerRightSystemInfoProvider::GetPrimaryKey(const Variant& object) {
  Ptr<IParamValues> bag = ScBagOf(object);
  const std::string alias = ScTextOf(bag->Get_Value(kScAliasEntry));
  Ptr<IWorkflowDef> def = ScSchemeMetadata(this, *bag);
  Ptr<IEntity> record = Query<IEntity>(def);
  const std::int64_t schemeId = record ? record->Get_AttributeValue("ИД").AsInt64() : 0;
  Ptr<IStringKeyMap> key(Make<TStringKeyMap>());
  key->Put("ИДСхемыСостояний", Variant(ScBoxed(std::to_string(schemeId))));
  key->Put(kScAliasEntry, Variant(ScBoxed(alias)));
  Ptr<IJump> jump = ScItfOf<IJump>(bag.get(), kWfJumpParam, "IJump");
  const std::string jumpName = jump->GetName();
  Ptr<ILayerEntityListEx> jumps = SystemEntityList(kJumpDefsAlias);
  std::string jumpId;
  // Ends at the first definition of this scheme with a matching name; letter case is ignored.
  for (int i = 0; jumps && i < jumps->Count() && jumpId.empty(); ++i) {
    Ptr<IEntity> row = jumps->Get(i).AsItf<IEntity>();
    if (!row) continue;
    const Variant sid = row->Get_AttributeValue("ИДСхемы");
    if (sid.IsClear() || sid.AsInt64() != schemeId) continue;
    if (SameText(ScTextOf(row->Get_AttributeValue("Название")), jumpName))
      jumpId = row->Get_AttributeValue("ИД").AsString();
  }
  // Supports of the base class calls this method too, so an undefined jump raises an error there
  // instead of giving false.
  if (jumpId.empty())
    throw EBaseException(this, "GetPrimaryKey", "Не удалось найти метаданные для перехода: " + jumpName);
  key->Put("ИДПерехода", Variant(ScBoxed(jumpId)));
  return key;
}

Ptr<IList> TJumpInLayerRightSystemInfoProvider::GetObjectIds() { return Ptr<IList>(Make<TArrayList>()); }

// Puts into "Результат" whether the current user may make the jump. Being signed in and known to
// the users layer is settled first, because FindGroupsForUser throws for an unknown login.
void TCheckRightByJump::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckRightByJump", params, {kScSchemeEntry, kWfJumpParam, kScAliasEntry});
  Ptr<IRightSystemInfoManager> rights =
      ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  if (!rights) throw EBaseException(this, "Perform", "Не зарегестирован классRightSystemInfoManager");
  if (!ScUsersService()) throw EBaseException("", "GenerateRestrictionsByRights", kScNoUsersService);
  std::string login;
  // A run for nobody (no user signed in), or bound to a login the users
  // layer does not know (the host refuses an unknown --user), is not
  // refused, as on the other roads that read rights.
  if (!CurrentRightsUser("Perform", login) || !ScUsersService()->UserExists(login)) {
    params->Set_Value(kScResultEntry, Variant(true));
    return;
  }
  const Variant bag(Ptr<IInterface>(static_cast<IInterface*>(params)));
  // Rights set for this layer come first: if any row exists for the scheme, alias and jump, the
  // scheme-wide rows are not read. They are used only when the layer has none, whichever users
  // those rows name.
  const char* type = rights->Supports(states::kJumpInLayerObjectType, bag) ? states::kJumpInLayerObjectType
                                                                            : states::kJumpObjectType;
  params->Set_Value(kScResultEntry, Variant(rights->CheckRights(type, bag, login, states::kAllowedRight)));
}

void TConnectRightControllers::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectRightControllers", params, {kScCacheEntry, kScSchemeEntry, kScAliasEntry});
  Ptr<IObjectCache> cache = ScCacheOf(params);
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  const std::string alias = ScTextOf(params->Get_Value(kScAliasEntry));
  // No login is bound here, unlike in the history binds of TAddIncidentController;
  // TCheckRightByJump asks for the user at each run.
  ScBindEveryJump(this, *scheme, *cache, states::kRightBindDef, "RightBind",
                {{kScSchemeEntry, Ptr<IInterface>(scheme)}, {"Объект", nullptr}, {kScAliasEntry, ScBoxed(alias)}});
}

// ---------------------------------------------------------------------------
// Locks on jumps.

bool JumpLockAdded(int disposition, bool available, bool records) {
  // The disposition says when a lock is added: 0 if the jump is available to the user, 1 if it is
  // not, 2 in either case. Another value follows availability for locks from records and adds the
  // lock otherwise: 5 on an unavailable jump gives false with records and true without.
  switch (disposition) {
    case 0:
      return available;
    case 1:
      return !available;
    case 2:
      return true;
    default:
      return records ? available : true;
  }
}

// Works out in advance the answer for a layer without rows: a blank document is put into the begin
// state, and the answer is whether the jump starts from there. The parameters have been moved into
// the members by now, so the body must use scheme_ and jump_.
TCheckBlocked::TCheckBlocked(Ptr<IStateWorkflow> scheme, const std::string& docClass, Ptr<IJump> jump)
    : scheme_(std::move(scheme)), jump_(std::move(jump)) {
  Ptr<IStatefulDocument> document(Make<TMemoryLayerStatefulDocument>(docClass, -1));
  scheme_->SetBeginState(document);
  Ptr<IState> start = jump_->GetStartState();
  emptyLayerAnswer_ = start && start->Code() == document->GetState();
}

// The condition holds while the current document of the main layer is in the jump's start state.
// It is worked out anew at each call; the first argument is not used and the flag is left as the
// caller set it.
bool TCheckBlocked::IsBlocked(ILayer*, ILayer* mainLayer, bool&) {
  TStaticSet* data = mainLayer ? mainLayer->GetData() : nullptr;
  // With no row there is no document to ask for its state, so the answer prepared in the
  // constructor stands for a document about to be created.
  if (!data || data->IsEmpty()) return emptyLayerAnswer_;
  Ptr<IStatefulDocument> document = GetStatefulDocumentForLayer(Ptr<ILayer>(mainLayer), scheme_.get());
  Ptr<IState> start = jump_->GetStartState();
  return start && document && document->GetState() == start->Code();
}

void TCheckBlocked::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckBlocked", params, {kScLayerEntry});
  Ptr<ILayer> layer = ScLayerOf(params);
  bool noCache = false;
  params->Set_Value(kScResultEntry, Variant(IsBlocked(layer.get(), layer.get(), noCache)));
}

void TCheckBlocked::DoFinalize() {
  scheme_ = nullptr;
  jump_ = nullptr;
  TBaseObject::DoFinalize();
}

namespace {

// A lock always in force with one field or action entry.
Ptr<ILockInfo> ScStandardUnlock(const std::string& name, Ptr<IFieldInfo> field, Ptr<IActionInfo> action) {
  // Field and action may each be null, which leaves that list empty; the two callers below give
  // one of them each.
  Ptr<TArrayList> fields = Make<TArrayList>();
  Ptr<TArrayList> actions = Make<TArrayList>();
  if (field) fields->Add(Variant(Ptr<IInterface>(field)));
  if (action) actions->Add(Variant(Ptr<IInterface>(action)));
  Ptr<TLockCtrls> ctrls = Make<TLockCtrls>();
  ctrls->ConnectController("БлокировкаСработала", Ptr<IController>(Make<TAlwaysYesController>()));
  return Ptr<ILockInfo>(Make<TSimpleLockInfo>(name, states::kStandardUnlockOrder, Ptr<IList>(fields),
                                              Ptr<IList>(actions), Ptr<IInterface>(static_cast<IInterface*>(
                                                                       static_cast<ILockController*>(ctrls.get())))));
}

// Only an unknown class name becomes null, which the callers turn into an error naming the lock;
// other exceptions from the creation pass through.
Ptr<ILockInfo> ScCreateLockNamed(const std::string& name) {
  Ptr<ILockInfo> lock;
  try {
    ObjectFactory().CreateObjectGetItf<ILockInfo>(name, lock);
  } catch (const EClassNotSupported&) {
    lock = nullptr;
  }
  return lock;
}

void ScConnectCondition(ILockInfo& lock, const Ptr<TCheckBlocked>& condition) {
  Ptr<IConnectionPoints> points = Query<IConnectionPoints>(lock.GetCtrls());
  // A lock whose controllers offer no connection points is left as it is and does not get the
  // jump's condition.
  if (points) points->ConnectController("БлокировкаСработала", Ptr<IController>(condition));
}

}  // namespace

// Adds to a lock schema the locks that depend on the scheme's jumps. It first gathers the jumps
// and their lock records and then adds the locks, either at once or, through Defer, when the
// schema is first needed. Errors in the scheme's metadata are raised right away in both cases.
void TAddLocksMetaData::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLocksMetaData", params, {kScSchemeEntry, "СхемаБлокировок", "Алиас", kScCacheEntry, kScLayerEntry});
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  Ptr<ILockSchema> schema = ScItfOf<ILockSchema>(params, "СхемаБлокировок", "ILockSchema");
  const std::string alias = ScTextOf(params->Get_Value("Алиас"));
  // Only checks that the entry holds a layer, so a wrong one fails before the mark is put into the
  // cache.
  ScLayerOf(params);
  // A layer customized again fires its set-up again: the schema it shares
  // with its details gets the locks of a class once.
  Ptr<IObjectCache> cache = ScCacheOf(params);
  const std::string mark = std::string(states::kJumpLocksMark) + alias;
  // The same schema object is meant, not an equal one: another schema under the same alias gets
  // its locks.
  if (cache->Contains(mark) && cache->Get(mark).AsInterface().get() == Ptr<IInterface>(schema).get()) return;
  // The mark is set before any lock is added, so a run that throws further down is not repeated
  // for this schema.
  cache->Put(mark, Variant(Ptr<IInterface>(schema)), false);

  // The two standard unlocks come first; a scheme without metadata keeps
  // them.
  auto addStandard = [scheme, alias](ILockSchema& target) {
    // A blank document in the begin state shows what a newly created one could do. The unlock for
    // the empty layer is added only if such a document has an available jump.
    Ptr<IStatefulDocument> fresh(Make<TMemoryLayerStatefulDocument>(alias, -1));
    scheme->SetBeginState(fresh);
    Ptr<IList> available = scheme->GetAvailableJumps(fresh);
    if (available && available->Count() > 0)
      target.AddLockInfo(ScStandardUnlock(states::kUnlockInsertIfLayerEmpty, nullptr,
                                          Ptr<IActionInfo>(Make<TSimpleActionInfo>(1, 2, ""))),
                         Variant::Null());
    // Unlike the unlock above, this one for the state field is added whatever jumps are available.
    target.AddLockInfo(
        ScStandardUnlock(states::kUnlockDocStateRef, Ptr<IFieldInfo>(Make<TSimpleFieldInfo>(kDocStateField, 2)), nullptr),
        Variant::Null());
  };
  Ptr<IWorkflowDef> def = FindWorkflowDef(scheme->GetName());
  if (!def) {
    // The standard unlocks are added at once, not deferred, since the exception below ends the
    // set-up.
    addStandard(*schema);
    throw EBaseException(this, "Perform", "Не удалось найти метаданные для схемы состояний: " + scheme->GetName());
  }
  // Maps a stored jump definition to the jump of the running scheme by the IDs of its two states;
  // a definition lacking either state gives null and is skipped. It captures by reference and is
  // therefore used only inside this call.
  auto runtimeJump = [&](IJumpDef& jd) -> Ptr<IJump> {
    Ptr<IStateDef> first = jd.GetFirstState();
    Ptr<IStateDef> second = jd.GetSecondState();
    return first && second ? scheme->GetJump(first->GetId(), second->GetId()) : nullptr;
  };
  // The jumps whose lock records count, in the order their locks are added:
  // the layer's own jumps, then the scheme's (with the locks a jump's
  // handlers of "НастройкаБлокировок" give).
  struct TJumpLocks {
    // May be null for a jump of the scheme, which then matters only for its handlers.
    Ptr<IJumpLocksDef> locks;
    Ptr<IJump> jump;
    // True for entries from the scheme's own list only. A jump that also has a record for the
    // layer appears twice, and its handlers must run for one of the two entries.
    bool custom = false;
  };
  std::vector<TJumpLocks> jumps;
  bool customHandlers = false;
  Ptr<IList> bindings = def->GetDocClasses();
  Ptr<IWorkflowInDocClassDef> binding;
  // The alias is compared exactly, and the last matching binding is the one used.
  for (int i = 0; bindings && i < bindings->Count(); ++i)
    if (auto b = bindings->Get(i).AsItf<IWorkflowInDocClassDef>(); b && b->GetDocClassName() == alias) binding = b;
  if (binding) {
    Ptr<IList> perLayer = binding->GetJumps();
    for (int i = 0; perLayer && i < perLayer->Count(); ++i) {
      Ptr<IJumpInDocClassDef> rec = perLayer->Get(i).AsItf<IJumpInDocClassDef>();
      Ptr<IJumpDef> jd = rec ? rec->GetJumpDef() : nullptr;
      Ptr<IJump> jump = jd ? runtimeJump(*jd) : nullptr;
      Ptr<IJumpLocksDef> locks = Query<IJumpLocksDef>(rec);
      if (jump && locks) jumps.push_back({locks, jump, false});
    }
  }
  Ptr<IList> jumpDefs = def->GetJumps();
  for (int i = 0; jumpDefs && i < jumpDefs->Count(); ++i) {
    Ptr<IJumpDef> jd = jumpDefs->Get(i).AsItf<IJumpDef>();
    Ptr<IJump> jump = jd ? runtimeJump(*jd) : nullptr;
    if (!jump) continue;
    // Kept even if there are no lock records, because the jump may still have handlers; addLocks
    // tests the records before using them.
    jumps.push_back({Query<IJumpLocksDef>(jd), jump, true});
    // One jump with a connected listener is enough to rule out deferring for the whole schema.
    if (Ptr<IConnectionPoints> points = Query<IConnectionPoints>(jump))
      if (Ptr<IControllerDelegate> d = points->GetDelegate(kJumpLocksSetupEvent); d && d->ListenerCount() > 0)
        customHandlers = true;
  }

  // Which locks are added hangs on the jumps' availability, the user's
  // rights among it: asked when the schema is first asked or changed, so
  // a layer only read does not read the users and their rights for it.
  // A jump's handlers of "НастройкаБлокировок" see the set-up as it goes:
  // with any connected, all of it runs now.
  const std::string layerAlias = ScAliasOfLayer(*ScLayerOf(params));
  // The deferred function calls methods of this controller, so it holds a reference that keeps the
  // controller alive until then.
  Ptr<TAddLocksMetaData> self(this);
  // Everything is captured by value, since the function may run after Perform has returned. The
  // schema comes in as an argument instead: captured, it would be held by a function it stores
  // itself.
  auto addLocks = [self, scheme, addStandard, layerAlias, jumps, customHandlers](ILockSchema& target,
                                                                                IParamValues* bag) {
    addStandard(target);
    for (const TJumpLocks& j : jumps) {
      if (j.locks) self->addLocksForJump(target, scheme, layerAlias, j.locks->GetLocks(true).get(), j.jump);
      // A deferred run passes a null bag, as the parameters of the original call no longer exist;
      // it happens only if no jump has handlers, so none are missed.
      if (j.custom && customHandlers && bag) self->addCustomLocks(bag, j.jump);
    }
  };
  // Only this schema class can defer; any other kind gets its locks immediately.
  auto* own = dynamic_cast<TEntityBasedLockSchema*>(schema.get());
  if (own && !customHandlers)
    own->Defer([addLocks](ILockSchema& target) { addLocks(target, nullptr); });
  else
    addLocks(*schema, params);
}

void TAddLocksMetaData::addLocksForJump(ILockSchema& schema, const Ptr<IStateWorkflow>& scheme,
                                        const std::string& layerAlias, IList* records, const Ptr<IJump>& jump) {
  // Availability is asked once per jump and holds for all its lock records, as does the one
  // condition object made next.
  const bool available = jump->IsAvailable();
  Ptr<TCheckBlocked> condition = Make<TCheckBlocked>(scheme, layerAlias, jump);
  for (int i = 0; records && i < records->Count(); ++i) {
    Ptr<ILocksForJumpDef> rec = records->Get(i).AsItf<ILocksForJumpDef>();
    Ptr<IEntity> row = Query<IEntity>(rec);
    if (!rec || !row) continue;
    const Variant d = row->Get_AttributeValue("Диспозиция");
    // A record without a disposition counts as 0: its lock is added only if the jump is available.
    const int disposition = d.IsClear() ? 0 : d.AsInt();
    if (!JumpLockAdded(disposition, available, true)) continue;
    Ptr<ILockMetaRec> meta = rec->GetLock();
    const std::string name = meta ? meta->GetName() : std::string();
    Ptr<ILockInfo> lock = name.empty() ? nullptr : ScCreateLockNamed(name);
    // A record naming no lock ends here as well, with an empty name in the message.
    if (!lock) throw EBaseException(this, "AddLocksForJump", "Не удалось создать блокировку под именем " + name);
    ScConnectCondition(*lock, condition);
    // Locks from records carry the order stored with them; those given by handlers are added with
    // a null order.
    schema.AddLockInfo(lock, Variant(rec->GetOrder()));
  }
}

void TAddLocksMetaData::addCustomLocks(IParamValues* params, const Ptr<IJump>& jump) {
  // The handlers write their lock list into a copy, so the entries of one jump do not reach the
  // next jump or the caller's bag.
  Ptr<IParamValues> bag = params->CloneBag();
  bag->Set_Value(kWfJumpParam, Variant(Ptr<IInterface>(jump)));
  Ptr<IConnectionPoints> points = Query<IConnectionPoints>(jump);
  if (!points) return;
  points->FireEvent(kJumpLocksSetupEvent, bag.get());
  // Handlers that leave no list add nothing, which is not an error.
  if (!bag->CheckValue(kWfLocksListParam)) return;
  Ptr<IList> locks = bag->Get_Value(kWfLocksListParam).AsItf<IList>();
  if (!locks) return;
  Ptr<ILockSchema> schema = ScItfOf<ILockSchema>(params, "СхемаБлокировок", "ILockSchema");
  Ptr<TCheckBlocked> condition = Make<TCheckBlocked>(ScSchemeOf(params), ScAliasOfLayer(*ScLayerOf(params)), jump);
  for (int i = 0; i < locks->Count(); ++i) {
    Ptr<ILockInfo> lock = locks->Get(i).AsItf<ILockInfo>();
    if (!lock) continue;
    ScConnectCondition(*lock, condition);
    schema->AddLockInfo(lock, Variant::Null());
  }
}

void TAddLockOnJumpController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLockOnJumpController", params,
                      {kScSchemeEntry, "СхемаБлокировок", "ИмяБлокировки", "ИмяПерехода", "Алиас"});
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  Ptr<ILockSchema> schema = ScItfOf<ILockSchema>(params, "СхемаБлокировок", "ILockSchema");
  const std::string lockName = ScTextOf(params->Get_Value("ИмяБлокировки"));
  const std::string jumpName = ScTextOf(params->Get_Value("ИмяПерехода"));
  const std::string alias = ScTextOf(params->Get_Value("Алиас"));
  // Without a disposition the lock is added whether or not the jump is available.
  int disposition = 2;
  if (params->CheckValue("Диспозиция") && !params->Get_Value("Диспозиция").IsClear())
    disposition = params->Get_Value("Диспозиция").AsInt();
  Ptr<IJump> jump;
  Ptr<IList> jumps = scheme->GetJumps();
  for (int i = 0; jumps && i < jumps->Count() && !jump; ++i)
    if (auto j = jumps->Get(i).AsItf<IJump>(); j && j->GetName() == jumpName) jump = j;
  if (!jump)
    throw EBaseException(this, "Perform",
                         "Не найден переход с заданным именем \"" + jumpName + "\" в схеме \"" + scheme->GetName() + "\"");
  // Decided before the lock is created, so an unknown lock name goes unnoticed when the lock is
  // not wanted. The false makes an unlisted disposition add the lock.
  if (!JumpLockAdded(disposition, jump->IsAvailable(), false)) return;
  Ptr<ILockInfo> lock = ScCreateLockNamed(lockName);
  if (!lock) throw EBaseException(this, "Perform", "Не удалось создать блокировку под именем " + lockName);
  // The added lock applies while the document is in the start state of the named jump.
  ScConnectCondition(*lock, Make<TCheckBlocked>(scheme, alias, jump));
  // A missing or empty order is passed on as null, the form the other locks without an order use.
  const Variant order = params->CheckValue("Порядок") ? params->Get_Value("Порядок") : Variant::Null();
  schema->AddLockInfo(lock, order.IsEmpty() ? Variant::Null() : order);
}

// ---------------------------------------------------------------------------
// Jump history.

void TAddIncidentController::Perform(IParamValues* params) {
  // Prepares the jump history for one scheme: opens the history layer without rows and binds it,
  // the scheme and the user's login to every jump. TIncidentController expects the same entries
  // plus the document.
  CheckRequiredParams("TAddIncidentController", params, {kScCacheEntry, kScSchemeEntry});
  Ptr<IObjectCache> cache = ScCacheOf(params);
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  Ptr<ILayer> history;
  try {
    ObjectFactory().CreateObjectGetItf<ILayer>(states::kHistoryLayer, history);
  } catch (const EClassNotSupported&) {
    history = nullptr;
  }
  if (!history)
    throw EBaseException(this, "TAddIncidentController.Perform",
                         std::string("Не удалось создать слой под именем ") + states::kHistoryLayer);
  // New rows are only appended here, so none of the existing history is read; the layer must be
  // open because InsertIncidentRecord needs its data set.
  history->OpenEmpty();
  // Looked up once and handed to ScBindEveryJump, which saves a search per jump and reports a
  // missing bind even for a scheme without jumps.
  Ptr<IObjectsBindDef> def = ScBindDefNamed(states::kIncidentBindDef);
  if (!def)
    throw EBaseException(this, "TAddIncidentController.Perform",
                         std::string("Не удалось найти связь ") + states::kIncidentBindDef);
  Ptr<IUserAndGroupsManager> users = ScUsersService();
  if (!users) throw EBaseException(this, "TAddIncidentController.Perform", kScNoUsersService);
  std::string login;
  // A run for nobody is recorded with an empty login rather than refused.
  if (!CurrentRightsUser("TAddIncidentController.Perform", login)) login.clear();
  // The login becomes a fixed end of the binds, so the history rows name the user of the set-up,
  // not one asked for at each jump.
  ScBindEveryJump(this, *scheme, *cache, states::kIncidentBindDef, "IncidentBind",
                {{"Объект", nullptr},
                 {kScLayerEntry, Ptr<IInterface>(history)},
                 {kScSchemeEntry, Ptr<IInterface>(scheme)},
                 {"ЛогинПользователя", ScBoxed(login)}},
                def);
  // The layer goes into the same cache as the binds that write to it, so they are held together.
  cache->Put(states::kHistoryLayer, Variant(Ptr<IInterface>(history)), true);
}

// Collects what a history row needs from the document and the jump, and leaves the writing to
// InsertIncidentRecord.
void TIncidentController::Perform(IParamValues* params) {
  CheckRequiredParams("TIncidentController", params,
                      {kScSchemeEntry, kWfJumpParam, kWfDocumentParam, kScLayerEntry, "ЛогинПользователя"});
  Ptr<IStateWorkflow> scheme = ScSchemeOf(params);
  Ptr<IJump> jump = ScItfOf<IJump>(params, kWfJumpParam, "IJump");
  Ptr<IEntity> document = ScItfOf<IEntity>(params, kWfDocumentParam, "IEntity");
  Ptr<ILayer> history = ScLayerOf(params);
  const std::string login = ScTextOf(params->Get_Value("ЛогинПользователя"));
  Ptr<IEntitySource> adapter = Query<IEntitySource>(document);
  // The layer behind the document supplies the alias, the optional fields and the context in which
  // the history layer is registered.
  ILayer* documentLayer = adapter ? adapter->Get_SourceObject() : nullptr;
  if (!documentLayer) throw EBaseException(this, "Perform", "Документ не связан со слоем");
  TStaticSet* data = documentLayer->GetData();
  std::string signature;
  // The signature text moves from the document to the history: it is read and then cleared, so
  // that a later jump does not record it again.
  if (data && data->FindField("_DSCheckInfo")) {
    signature = ScTextOf(document->Get_AttributeValue("_DSCheckInfo"));
    document->Set_AttributeValue("_DSCheckInfo", Variant::Null());
  }
  // Documents without the field, or with a null or unreadable value, are recorded as version 0.
  // TShowIncidentsClickController also reads null as 0 when it looks the rows up.
  int version = 0;
  if (data && data->FindField("LayerVersion")) {
    const Variant v = document->Get_AttributeValue("LayerVersion");
    if (!v.IsClear()) {
      try {
        version = v.AsInt();
      } catch (const std::exception&) {
        version = 0;
      }
    }
  }
  const std::string naturalKey = ScTextOf(document->Get_AttributeValue("NaturalKey"));
  // A jump without a start or final state is recorded with an empty name for that state.
  Ptr<IState> start = jump->GetStartState(), final = jump->GetFinalState();
  InsertIncidentRecord(scheme->GetName(), start ? start->GetName() : "", final ? final->GetName() : "", login,
                       *history, *documentLayer, version, signature, naturalKey);
}

void InsertIncidentRecord(const std::string& schemeName, const std::string& startStateName,
                          const std::string& finalStateName, const std::string& login, ILayer& historyLayer,
                          ILayer& documentLayer, int version, const std::string& signatureText,
                          std::string naturalKey) {
  // An empty key falls back to the key of the document layer's current row, and stays empty if the
  // layer has no such field.
  if (naturalKey.empty())
    if (TStaticSet* d = documentLayer.GetData())
      if (TField* f = d->FindField("NaturalKey")) naturalKey = f->AsString();
  TStaticSet* rows = historyLayer.GetData();
  if (!rows) throw EBaseException("", "InsertIncidentRecord", "Слой истории переходов не открыт");
  const double now = ScNowAsDateTime();
  // The history is the engine's record: its fields are not the user's to
  // change, so the row is written past their read-only flags.
  rows->Append();
  // FieldByName is used without a test, so the history layer has to have each field named here.
  auto text = [&](const char* field, const std::string& value) { SetStoredText(*rows->FieldByName(field), value); };
  text("АлиасСлоя", ScAliasOfLayer(documentLayer));
  text("Документ", naturalKey);
  text("НазваниеСхемы", schemeName);
  text("НазваниеНачальногоСостояния", startStateName);
  text("НазваниеКонечногоСостояния", finalStateName);
  text("ЛогинПользователя", login);
  SetStoredValue(*rows->FieldByName("Дата"), Variant(now));
  SetStoredValue(*rows->FieldByName("ВерсияДокумента"), Variant(version));
  // The field is not touched when there is no signature.
  if (!signatureText.empty()) text("ЭЦПИнфо", signatureText);
  rows->Post();

  // The rest files the history layer among the document layer's joined layers, so that the posted
  // row is saved along with the document. This needs the document layer's context; without one the
  // call throws after the row is posted.
  const std::string historyAlias = ScAliasOfLayer(historyLayer);
  Ptr<IVariables> context = documentLayer.GetContextParams();
  if (!context) throw EBaseException("", "InsertIncidentRecord", "У слоя документа нет контекста");
  Ptr<IVariables> joined;
  if (context->Has("JoinedLayers")) {
    const Variant v = context->Value("JoinedLayers");
    if (v.IsInterface()) joined = v.AsItf<IVariables>();
  }
  // A new collection is put into the context only after the history layer is in it; an existing
  // one is extended in place.
  const bool made = !joined;
  if (made) joined = CoVariables::Create();
  // A history layer already filed under the alias stays, so a second jump adds no second entry.
  if (!joined->Has(historyAlias)) joined->SetValue(historyAlias, Variant(Ptr<IInterface>(&historyLayer)));
  if (made) context->SetValue("JoinedLayers", Variant(joined));
}

// Copies "Дата" of the current row into the display field "ДатаФормат" as a date value; null stays
// null. A layer without rows is left alone, since there is no current row to read.
void TIncidentPumpRecordController::Perform(IParamValues* params) {
  CheckRequiredParams("TIncidentPumpRecordController", params, {kScLayerEntry});
  TStaticSet* rows = ScLayerOf(params)->GetData();
  if (!rows || rows->IsEmpty()) return;
  const Variant date = rows->FieldByName("Дата")->Value();
  TField* copy = rows->FieldByName("ДатаФормат");
  WriteStoredQuietly(*copy, date.IsClear() ? Variant::Null() : Variant::FromDate(date.AsDouble()));
}

// Opens the history of the current document in a new layer and shows it in the modal handbook. The
// parameters are not used: the document is the current row of layer_.
void TShowIncidentsClickController::Perform(IParamValues*) {
  Ptr<ILayer> history;
  try {
    ObjectFactory().CreateObjectGetItf<ILayer>(states::kHistoryLayer, history);
  } catch (const EClassNotSupported&) {
    history = nullptr;
  }
  if (!history)
    throw EBaseException(this, "TShowIncidentsClickController.Perform",
                         std::string("Не удалось создать слой под именем ") + states::kHistoryLayer);
  TStaticSet* data = layer_->GetData();
  Ptr<IVariables> context = CoVariables::Create();
  // These three values tell the history layer which document to read. They have the names of the
  // fields InsertIncidentRecord fills, and must be derived in the same way or the rows will not be
  // found.
  context->SetValue("$Layer.АлиасСлоя", Variant(ScAliasOfLayer(*layer_)));
  context->SetValue("$Layer.Документ", Variant(data->FieldByName("NaturalKey")->AsString()));
  const Variant v = data->FieldByName("LayerVersion")->Value();
  context->SetValue("$Layer.ВерсияДокумента", Variant(v.IsClear() ? 0 : v.AsInt()));
  history->Open(context, true);
  // Kept in a member only after Open has succeeded, so the layer stays referenced beyond this call
  // until DoFinalize or the next click.
  history_ = history;
  Ptr<IParamValues> bag = NewParams({{kScLayerEntry, Variant(Ptr<IInterface>(history))},
                                     {"Заголовок", Variant("История сделанных переходов")}});
  CreateController(kScShowHandbookModal)->Perform(bag.get());
}

void TShowIncidentsClickController::DoFinalize() {
  layer_ = nullptr;
  history_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------

void SetUpSchemeForLayer(const Ptr<IStateWorkflow>& scheme, const std::string& alias, const Ptr<IInterface>& cache) {
  // Marked, so that the actions of this scheme object do not set it up again.
  if (auto* own = dynamic_cast<TStateWorkflow*>(scheme.get())) {
    // The results are ignored: this function does the set-up even if the marks were there, and
    // sets them so that SetUpSchemeForDocuments will not do it again.
    own->MarkSetUp(alias);
    // The empty alias marks the history, which is set up once per scheme object and not per layer.
    own->MarkSetUp("");
  }
  Ptr<IParamValues> bag = NewParams({{kScCacheEntry, Variant(cache)},
                                     {kScSchemeEntry, Variant(Ptr<IInterface>(scheme))},
                                     {kScAliasEntry, Variant(alias)}});
  CreateController(states::kConnectRightControllers)->Perform(bag.get());
  CreateController(states::kAddIncident)->Perform(bag.get());
}

namespace {

// The context variable of a document layer that keeps the set-ups made
// for its documents alive as long as the layer (the history layer must
// outlive the action: its rows are saved with the document's save).
constexpr const char* kScSetUpsVariable = "WorkflowSetUps";

// Every road that moves documents by an action (the host's jump, scripts,
// screens' state buttons) gets the rights on the scheme's jumps for the
// documents' layers and the jump history, once per scheme object and
// layer alias.
void SetUpSchemeForDocuments(TStateWorkflow& scheme, const std::vector<Ptr<IStatefulDocument>>& documents) {
  // Example with documents of aliases A, A and B on a new scheme: the first gets rights and
  // history, the second is skipped, and the third gets rights only, because the history mark is
  // already set.
  const Ptr<IStateWorkflow> self(static_cast<IStateWorkflow*>(&scheme));
  for (const Ptr<IStatefulDocument>& document : documents) {
    const std::string alias = document->GetDocClassName();
    // MarkSetUp tells by its result whether the mark is new. It is set before the work, so an
    // error further down does not lead to a second attempt for this alias.
    if (!scheme.MarkSetUp(alias)) continue;
    // Each alias gets a cache of its own: the bind names are numbered from 0 each time and would
    // otherwise collide.
    Ptr<TObjectCache> cache = Make<TObjectCache>();
    const Ptr<IInterface> cacheItf(static_cast<IObjectCache*>(cache.get()));
    if (scheme.MarkSetUp("")) {
      SetUpSchemeForLayer(self, alias, cacheItf);
    } else {
      // The history binds belong to the scheme's jumps and serve every layer; binding them again
      // would record a jump twice, so only the rights are connected.
      Ptr<IParamValues> bag = NewParams({{kScCacheEntry, Variant(cacheItf)},
                                         {kScSchemeEntry, Variant(Ptr<IInterface>(self))},
                                         {kScAliasEntry, Variant(alias)}});
      CreateController(states::kConnectRightControllers)->Perform(bag.get());
    }
    // Signatures connected to this scheme for the layer elsewhere in the
    // process hold on this scheme object too.
    eds::ConnectKnownSigning(self, alias);
    Ptr<IEntitySource> source = Query<IEntitySource>(document);
    ILayer* layer = source ? source->Get_SourceObject() : nullptr;
    Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr;
    if (!context) continue;
    Ptr<IList> kept;
    if (context->Has(kScSetUpsVariable)) {
      const Variant v = context->Value(kScSetUpsVariable);
      if (v.IsInterface()) kept = v.AsItf<IList>();
    }
    // The list is made at the first set-up for the layer and shared by later schemes, so several
    // caches can live in one context.
    if (!kept) {
      kept = Ptr<IList>(Make<TArrayList>());
      context->SetValue(kScSetUpsVariable, Variant(Ptr<IInterface>(kept)));
    }
    // From here on the layer's context holds the cache, and with it the binds connected above,
    // after this function's own references are gone.
    kept->Add(Variant(cacheItf));
  }
}

}  // namespace

void InitModule_uStateControllers() {
  // Lets the scheme code call the set-up above through a function pointer.
  SetSchemeSetUpHook(&SetUpSchemeForDocuments);
  // Each of these controllers is one instance used for all calls under its name, so Perform has to
  // keep its working data in locals and not in members.
  RegisterController(states::kNewRecord, Make<TNewRecordController>());
  RegisterController(states::kAddStateButtons, Make<states::TAddStateButtonsController>());
  RegisterController(states::kAddCheckDocStateRef, Make<TAddCheckDocStateRefController>());
  RegisterController(states::kReturnBoolValue, Make<TReturnBoolValueController>());
  RegisterController(states::kHardCheckByField, Make<THardCheckByFieldEquStr>());
  RegisterController(states::kCheckRVersion, Make<TCheckRVersionController>());
  RegisterController(states::kSetStartStateIfNeeded, Make<TSetStartStateIfNeeded>());
  RegisterController(states::kGetImageIndex, Make<states::TGetImageIndexController>());
  RegisterController(states::kAddSidePictures, Make<states::TAddSidePicturesMetaData>());
  RegisterController(states::kAddLocksMetaData, Make<TAddLocksMetaData>());
  RegisterController(states::kConnectRightControllers, Make<TConnectRightControllers>());
  RegisterController(states::kCheckRightByJump, Make<TCheckRightByJump>());
  RegisterController(states::kAddLockOnJump, Make<TAddLockOnJumpController>());
  // One instance per request: it keeps the state names of one grid.
  ControllerFactory()->RegisterClass(states::kAddDereferenceStateFld, [](IParamValues*) -> Ptr<IInterface> {
    return Ptr<IInterface>(static_cast<IController*>(Make<states::TAddDereferenceStateFldControllers>().get()));
  });
  RegisterController(states::kAddIncident, Make<TAddIncidentController>());
  RegisterController(states::kIncident, Make<TIncidentController>());
  RegisterController(states::kIncidentPumpRecord, Make<TIncidentPumpRecordController>());
  RegisterController(states::kConnectControllerToWorkflow, Make<TConnectControllerToWorkflow>());
  Ptr<IRightSystemInfoManager> rights =
      ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  // The rights manager is created by InitModule_uRightSystemInfo, so that routine must have run
  // before this one; otherwise the set-up stops here.
  if (!rights) throw EClassNotSupported(kRightSystemInfoManagerName);
  // Both providers are filed under their own object types, and TCheckRightByJump chooses between
  // them at each check.
  rights->Append(Ptr<IRightSystemInfoProvider>(Make<TJumpRightSystemInfoProvider>()));
  rights->Append(Ptr<IRightSystemInfoProvider>(Make<TJumpInLayerRightSystemInfoProvider>()));
}

namespace {
// Evaluated during static initialization for its side effect: it files the init routine under the
// module name, and the constant itself is just true.
const bool kRoutineSetStateControllers =
    (SetModuleInitRoutine("uStateControllers", &InitModule_uStateControllers), true);
}  // namespace

}  // namespace vt
