#include "lib/controllers/LayerRightsControllers.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "lib/controllers/LayerFormulaControllers.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/workflow/Locks.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Log.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/ViewScope.h"
#include "platform/host/Project.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kAliasColumn = "АлиасСлоя";
constexpr const char* kLoginColumn = "ЛогинПользователя";
constexpr const char* kGroupColumn = "ИмяГруппы";
constexpr const char* kGroupsLayer = "Платформа.Права.Группы";
constexpr const char* kUserInterfacesLayer = "Платформа.Интерфейсы.ОписаниеИнтерфейсов";
constexpr const char* kFilterColumn = "Фильтр";
constexpr const char* kConditionEntry = "Condition";
constexpr const char* kResultEntry = "Результат";
constexpr const char* kChangeRight = "Изменение";
constexpr const char* kViewRight = "Просмотр";
constexpr const char* kNoUsersService = kNoUserAndGroupsManagerMessage;
// A field naming the document (the header record) its record belongs to.
constexpr int kDocumentPartFieldType = 13;
// A field of a document naming one of its details.
constexpr int kDetailFieldType = 14;

// Set while the rights of a layer are worked out: the layers read for it
// (users, groups, rights records) answer without rights.
thread_local bool rightsBusy = false;
struct TRightsBusy {
  TRightsBusy() { rightsBusy = true; }
  ~TRightsBusy() { rightsBusy = false; }
  TRightsBusy(const TRightsBusy&) = delete;
  TRightsBusy& operator=(const TRightsBusy&) = delete;
};

// The rights layers themselves are read to answer every other layer.
bool IsRightsLayer(const std::string& alias) {
  return SameText(alias, kLayerRightsUserLayer) || SameText(alias, kLayerRightsGroupLayer);
}

Ptr<IUserAndGroupsManager> UsersService() {
  return ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
}

std::string AliasOf(const Variant& object, const char* method) {
  Ptr<ILayer> layer = object.IsInterface() ? object.AsItf<ILayer>() : nullptr;
  if (!layer) throw EIllegalArgumentException("TLayerRightSystemInfoProvider", method, "объект не является слоем");
  return layer->GetAlias();
}

// The rows of a rights layer whose alias equals the given one (compared,
// never put into a filter text).
Ptr<IList> RowsOfLayer(ILayersEntityManager* entities, const char* rightsAlias, const std::string& alias) {
  Ptr<ILayerEntityListEx> list = entities ? entities->GetEntities(rightsAlias) : nullptr;
  return list ? list->MatchList(kAliasColumn, alias) : nullptr;
}

int CountOf(const Ptr<IList>& list) { return list ? list->Count() : 0; }

// The state of one run of the restriction routine.
struct TRightsCollector {
  std::string operation;
  std::vector<std::string> allowed, denied;
  bool denyAll = false;

  bool known(const std::string& filter) const {
    return std::find(allowed.begin(), allowed.end(), filter) != allowed.end() ||
           std::find(denied.begin(), denied.end(), filter) != denied.end();
  }

  // One record; the first verdict met for a filter text wins.
  void AppendDef(IEntity& row) {
    const Variant f = row.Get_AttributeValue(kFilterColumn);
    const std::string filter = f.IsClear() ? std::string() : f.AsString();
    if (known(filter)) return;
    const Variant v = row.Get_AttributeValue(operation);
    bool allow = false;
    if (!v.IsClear()) {
      std::int64_t n = -1;
      if (v.IsNumeric() ? v.AsDouble() == 2 : (TryTextToInt64(Trim(v.AsString()), n) && n == 2)) return;
      allow = VarToBoolean(v);
    }
    if (allow) {
      // An allowing record without a filter adds no condition, yet its
      // verdict on the whole layer is taken: a later record without a
      // filter (a group's) does not overrule it.
      allowed.push_back(filter);
      return;
    }
    if (filter.empty())
      denyAll = true;
    else
      denied.push_back(filter);
  }
};

// Joins the condition of the text to the bag's "Condition" (AND).
void AppendCondition(IParamValues* params, const std::string& text) {
  Ptr<IAdvancedConditionConstructor> constructor = ConditionConstructor();
  Ptr<IDocCondition> added = constructor->ParseCondition(text);
  if (!params->CheckValue(kConditionEntry) || params->Get_Value(kConditionEntry).IsClear()) {
    params->Set_Value(kConditionEntry, Variant(Ptr<IInterface>(added)));
    return;
  }
  const Variant old = params->Get_Value(kConditionEntry);
  Ptr<IDocCondition> existing = old.IsInterface() ? old.AsItf<IDocCondition>() : nullptr;
  if (!existing) existing = constructor->ParseCondition(old.AsString());
  Ptr<IDocCondition> joined =
      constructor->Operation(coAnd, {Variant(Ptr<IInterface>(existing)), Variant(Ptr<IInterface>(added))});
  params->Set_Value(kConditionEntry, Variant(Ptr<IInterface>(joined)));
}

}  // namespace

// ---------------------------------------------------------------------------
// TLayerRightSystemInfoProvider

TLayerRightSystemInfoProvider::TLayerRightSystemInfoProvider()
    : TCommonRightSystemInfoProvider(kLayerRightsUserLayer, kLayerRightsGroupLayer,
                                     {"Изменение", "Просмотр", "Прикрепление", "Открепление", "Отклонение"}) {}

Ptr<IStringKeyMap> TLayerRightSystemInfoProvider::GetPrimaryKey(const Variant& object) {
  Ptr<IStringKeyMap> key(Make<TStringKeyMap>());
  key->Put(kAliasColumn, Variant(Ptr<IInterface>(Make<TStringValue>(AliasOf(object, "GetPrimaryKey")))));
  return key;
}

Ptr<IList> TLayerRightSystemInfoProvider::GetUserRightDefsForObj(const Variant& object) {
  const std::string alias = AliasOf(object, "GetUserRightDefsForObj");
  Ptr<IList>& cached = userCache_[alias];
  if (!cached) cached = TCommonRightSystemInfoProvider::GetUserRightDefsForObj(object);
  return FilterByLayer(cached.get(), object.AsItf<ILayer>().get());
}

Ptr<IList> TLayerRightSystemInfoProvider::GetGroupRightDefsForObj(const Variant& object) {
  const std::string alias = AliasOf(object, "GetGroupRightDefsForObj");
  Ptr<IList>& cached = groupCache_[alias];
  if (!cached) cached = TCommonRightSystemInfoProvider::GetGroupRightDefsForObj(object);
  return FilterByLayer(cached.get(), object.AsItf<ILayer>().get());
}

Ptr<IList> TLayerRightSystemInfoProvider::GetObjectIds() {
  throw ENotImplemented(this, "GetObjectIds", "метод не реализован");
}

void TLayerRightSystemInfoProvider::Refresh() {
  userCache_.clear();
  groupCache_.clear();
}

void TLayerRightSystemInfoProvider::DoFinalize() {
  Refresh();
  TCommonRightSystemInfoProvider::DoFinalize();
}

Ptr<IList> TLayerRightSystemInfoProvider::FilterByLayer(IList* records, ILayer* layer) {
  auto out = Make<TArrayList>();
  for (int i = 0; records && i < records->Count(); ++i) {
    const Variant item = records->Get(i);
    Ptr<IEntity> row = item.AsItf<IEntity>();
    if (!row) continue;
    const Variant f = row->Get_AttributeValue(kFilterColumn);
    if (f.IsClear() || IsLayerMatch(layer, f.AsString())) out->Add(item);
  }
  return Ptr<IList>(out);
}

bool TLayerRightSystemInfoProvider::IsLayerMatch(ILayer* layer, const std::string& filter) {
  auto calculator = Make<TLayerExpressionCalculator>(Ptr<ILayer>(layer));
  Variant value;
  calculator->CalcExpression(filter, value);
  return VarToBoolean(value);
}

// ---------------------------------------------------------------------------
// The restriction.

void GenerateRestrictionsByRights(IParamValues* params, const std::string& layerAlias, const std::string& userLogin,
                                  const std::string& operation) {
  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  if (!entities) throw EBaseException("", "GenerateRestriction", "Не могу получить EntityManager");
  if (IsServerKelv()) return;
  Ptr<IList> userRows = RowsOfLayer(entities.get(), kLayerRightsUserLayer, layerAlias);
  Ptr<IList> groupRows = RowsOfLayer(entities.get(), kLayerRightsGroupLayer, layerAlias);
  if (CountOf(userRows) == 0 && CountOf(groupRows) == 0) return;
  Ptr<IUserAndGroupsManager> users = UsersService();
  if (!users) throw EBaseException("", "GenerateRestrictionsByRights", kNoUsersService);

  TRightsCollector rights;
  rights.operation = operation;
  for (int i = 0; i < CountOf(userRows); ++i)
    if (Ptr<IEntity> row = userRows->Get(i).AsItf<IEntity>()) {
      const Variant who = row->Get_AttributeValue(kLoginColumn);
      if (!who.IsClear() && SameText(who.AsString(), userLogin)) rights.AppendDef(*row);
    }
  if (CountOf(groupRows) > 0 && users->UserExists(userLogin)) {
    Ptr<IList> groups = users->FindGroupsForUser(userLogin);
    std::vector<std::string> names;
    for (int g = 0; g < CountOf(groups); ++g) names.push_back(BoxedText(groups->Get(g)));
    for (int i = 0; i < CountOf(groupRows); ++i)
      if (Ptr<IEntity> row = groupRows->Get(i).AsItf<IEntity>()) {
        const Variant group = row->Get_AttributeValue(kGroupColumn);
        if (group.IsClear()) continue;
        const std::string name = group.AsString();
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); }))
          rights.AppendDef(*row);
      }
  }

  if (rights.denyAll) {
    AppendCondition(params, "1=0");
    return;
  }
  for (const std::string& f : rights.denied) AppendCondition(params, "not(" + f + ")");
  for (const std::string& f : rights.allowed)
    if (!f.empty()) AppendCondition(params, f);
}

// ---------------------------------------------------------------------------
// Controllers.

void TGenerateRightParams::Perform(IParamValues* params) {
  if (!IsServerKelv()) CheckRequiredParams("TGenerateRightParams", params, {"Параметры", "АлиасСлоя"});
  if (!UsersService()) throw EBaseException(this, "Perform", kNoUsersService);
  const Variant target = params->Get_Value("Параметры");
  Ptr<IParamValues> bag;
  if (Ptr<IVariables> vars = target.AsItf<IVariables>())
    bag = Make<TVariablesObject>(vars);
  else
    bag = target.AsItf<IParamValues>();
  if (!bag) return;
  std::string right = kViewRight;
  if (ParamPresent(params, "ТипПрав")) {
    const std::string asked = params->Get_Value("ТипПрав").AsString();
    if (!asked.empty()) right = asked;
  }
  if (right != "Просмотр" && right != "Изменение" && right != "Использование") return;
  GenerateRestrictionsByRights(bag.get(), params->Get_Value("АлиасСлоя").AsString(), CurrentRightsLogin("Perform"),
                               right);
}

void TGetConditionsByRights::Perform(IParamValues* params) {
  if (IsServerKelv()) return;
  TConditionController::Perform(params);
}

namespace {

// Whether the document layer has the layer as one of its details (a field
// of type 14 whose class is the detail's alias).
bool DeclaresDetail(const std::string& document, const std::string& detail) {
  Ptr<TLayersManager> manager = FindLayersManager();
  // Rights records may name a layer the store no longer has.
  if (!manager || manager->GetLayerIDByAlias(document, false) == -1) return false;
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(document));
  Ptr<ILayerDescription> description = prototype ? prototype->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IList> list = fields ? fields->GetEntityList("") : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<ILayerFieldDescription> field = list->Get(i).AsItf<ILayerFieldDescription>();
    if (field && field->GetFieldType() == kDetailFieldType && SameText(Trim(field->GetClsName()), detail)) return true;
  }
  return false;
}

// The fields of a layer that name the document a record belongs to (type 13,
// the document's alias as the field's class) when that document's layer has
// rights records: field name and document alias.
std::vector<std::pair<std::string, std::string>> ProtectedDocumentFields(ILayer& layer) {
  std::vector<std::pair<std::string, std::string>> out;
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IList> list = fields ? fields->GetEntityList("") : nullptr;
  Ptr<ILayersEntityManager> entities;
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<ILayerFieldDescription> field = list->Get(i).AsItf<ILayerFieldDescription>();
    if (!field || field->GetFieldType() != kDocumentPartFieldType) continue;
    const std::string alias = Trim(field->GetClsName());
    if (alias.empty() || Trim(field->GetDbName()).empty() || IsRightsLayer(alias) ||
        SameText(alias, layer.GetAlias()))
      continue;
    if (!entities) entities = SystemEntities();
    if (CountOf(RowsOfLayer(entities.get(), kLayerRightsUserLayer, alias)) == 0 &&
        CountOf(RowsOfLayer(entities.get(), kLayerRightsGroupLayer, alias)) == 0)
      continue;
    if (!DeclaresDetail(alias, layer.GetAlias())) continue;
    out.emplace_back(field->GetFieldName(), alias);
  }
  return out;
}

// The condition keeping the records whose document (the field) is one the
// current user sees: the document layer is opened as he may see it.
std::string VisibleDocumentsCondition(const std::string& field, const std::string& alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<ILayer> documents = manager ? OpenWhere(*manager, alias, {}, {}) : nullptr;
  TStaticSet* rows = documents ? documents->GetData() : nullptr;
  TField* id = rows ? rows->FindField("ID") : nullptr;
  std::string text;
  if (id)
    for (rows->First(); !rows->Eof(); rows->Next())
      if (!id->IsNull()) text += (text.empty() ? "(" : " or (") + field + " = " + std::to_string(id->AsLargeInt()) + ")";
  return text.empty() ? "1=0" : text;
}

// Whether the document layer has a record of the ID, whoever may see it.
bool DocumentExists(const std::string& alias, const std::string& id) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) return false;
  TRightsBusy busy;
  Ptr<ILayer> document = OpenWhere(*manager, alias, {"ID"}, {id});
  TStaticSet* rows = document ? document->GetData() : nullptr;
  return rows && rows->RecordCount() > 0;
}

}  // namespace

void TGetConditionsByRights::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  condition = nullptr;
  Ptr<ILayer> layer = event ? Query<ILayer>(event->Get_Sender()) : nullptr;
  // The layers read to answer (users, groups, rights) are not asked again.
  if (!layer || IsRightsLayer(layer->GetAlias()) || rightsBusy) return;
  Ptr<IParamValues> bag = NewParams();
  std::vector<std::pair<std::string, std::string>> documents;
  {
    TRightsBusy busy;
    // A run for nobody sees what no record denies: every record.
    std::string login;
    if (!CurrentRightsUser("Perform", login)) return;
    GenerateRestrictionsByRights(bag.get(), layer->GetAlias(), login, kViewRight);
    // Lines opened on their own: only those of the documents the user sees.
    if (!layer->GetCaption()) documents = ProtectedDocumentFields(*layer);
  }
  for (const auto& [field, alias] : documents) AppendCondition(bag.get(), VisibleDocumentsCondition(field, alias));
  const Variant v = bag->Get_Value(kConditionEntry);
  if (!v.IsClear()) condition = v.AsItf<IDocCondition>();
}


std::string NoChangeRightMessage(const std::string& alias) {
  return "Нет прав на изменение данных слоя " + alias;
}

void TLayerRightsSaveCheck::Perform(IParamValues* params) {
  if (!params || IsServerKelv()) return;
  const Variant value = params->Get_Value("Слой");
  Ptr<ILayer> layer = value.IsInterface() ? Query<ILayer>(value.AsInterface()) : nullptr;
  if (!layer || IsRightsLayer(layer->GetAlias()) || rightsBusy) return;
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || !data->UpdatesPending()) return;
  std::string login;
  if (!CurrentRightsUser("Perform", login)) return;
  // A login the users layer does not know (a run bound to no user: the
  // host refuses an unknown --user) is held by no record, as when reading.
  Ptr<IUserAndGroupsManager> users = UsersService();
  if (!users || !users->UserExists(login)) return;
  Ptr<IRightSystemInfoManager> rights =
      ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  if (!rights) throw EBaseException(this, "Perform", "Не зарегистрирован классRightSystemInfoManager");
  auto asObject = [](ILayer* l) { return Variant(static_cast<IInterface*>(l)); };
  auto mayChange = [&](ILayer* l) { return rights->CheckRights(kLayerObjectType, asObject(l), login, kChangeRight); };

  // A detail is the document's: its header's right at the header's record.
  Ptr<ILayer> header = TopmostHeader(*layer);
  if (header && header.get() != layer.get() && rights->Supports(kLayerObjectType, asObject(header.get())) &&
      !mayChange(header.get()))
    throw Exception(NoChangeRightMessage(header->GetAlias()));
  // Lines opened on their own: each changed line's document.
  std::vector<std::pair<TField*, std::string>> documents;
  if (!header || header.get() == layer.get())
    for (const auto& [name, alias] : ProtectedDocumentFields(*layer))
      if (TField* column = data->FindField(name)) documents.emplace_back(column, alias);
  const bool own = rights->Supports(kLayerObjectType, asObject(layer.get()));
  if (!own && documents.empty()) return;

  // Every changed record, deleted ones included, as the filters see it.
  TViewScope scope(*data);
  data->SetUpdateRecordTypes(rtModified | rtInserted | rtDeleted);
  std::map<std::string, bool> documentVerdicts;
  for (data->First(); !data->Eof(); data->Next()) {
    if (data->UpdateStatus() == usUnmodified) continue;
    if (own && !mayChange(layer.get())) throw Exception(NoChangeRightMessage(layer->GetAlias()));
    for (const auto& [field, alias] : documents) {
      if (field->IsNull()) continue;
      const std::string id = field->AsString();
      auto [it, fresh] = documentVerdicts.emplace(alias + "\n" + id, true);
      if (fresh) {
        // The document as the user sees it: one he may not see he may not
        // change either.
        Ptr<TLayersManager> manager = FindLayersManager();
        Ptr<ILayer> document = manager ? OpenWhere(*manager, alias, {"ID"}, {id}) : nullptr;
        TStaticSet* rows = document ? document->GetData() : nullptr;
        if (rows && rows->RecordCount() > 0) {
          rows->First();
          it->second = mayChange(document.get());
        } else {
          // A document that is not there at all is the reference check's
          // to refuse; one that is there but hidden from him is refused.
          it->second = !DocumentExists(alias, id);
        }
      }
      if (!it->second) throw Exception(NoChangeRightMessage(alias));
    }
  }
}

bool TIsBlockedLayer::IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) {
  noCache = false;
  Ptr<IRightSystemInfoManager> rights =
      ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  if (!rights) throw EBaseException(this, "Perform", "Не зарегистрирован классRightSystemInfoManager");
  const std::string login = CurrentRightsLogin("IsBlocked");
  if (!rights->CheckRights(kLayerObjectType, Variant(static_cast<IInterface*>(layer)), login, kChangeRight))
    return true;
  return !rights->CheckRights(kLayerObjectType, Variant(static_cast<IInterface*>(mainLayer)), login, kChangeRight);
}

void TIsBlockedLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TIsBlockedLayer", params, {"Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  bool noCache = false;
  params->Set_Value(kResultEntry, Variant(IsBlocked(layer.get(), layer.get(), noCache)));
  if (noCache) params->Set_Value(kLockNoCacheParam, Variant(true));
}

void TAddLockRightToLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLockRightToLayer", params, {"СхемаБлокировок", "АлиасСлоя"});
  Ptr<ILockSchema> schema = ItfCast<ILockSchema>(params->Get_Value("СхемаБлокировок"), "ILockSchema");
  const std::string alias = params->Get_Value("АлиасСлоя").AsString();
  Ptr<ILayersEntityManager> entities = SystemEntities();
  if (CountOf(RowsOfLayer(entities.get(), kLayerRightsUserLayer, alias)) == 0 &&
      CountOf(RowsOfLayer(entities.get(), kLayerRightsGroupLayer, alias)) == 0)
    return;
  for (const char* path : {"", "*"}) {
    auto actions = Make<TArrayList>();
    actions->Add(Variant(static_cast<IInterface*>(Make<TSimpleActionInfo>(kLayerActionAll, kLockTypeLock, path).get())));
    auto ctrls = Make<TLockCtrls>();
    Ptr<IController> condition = Make<TIsBlockedLayer>();
    ctrls->ConnectController(kLockFiredEvent, condition);
    Ptr<ILockInfo> lock = Make<TSimpleLockInfo>(kRightsLockName, kRightsLockOrder, Ptr<IList>(Make<TArrayList>()),
                                                Ptr<IList>(actions), Ptr<IInterface>(ctrls));
    schema->AddLockInfo(lock, Variant());
  }
}

// ---------------------------------------------------------------------------
// Rights on the operations of screens.

namespace {

constexpr const char* kCheckOperationRightsMethod = "CheckOperationRights";
constexpr const char* kForbidColumn = "Запретить";
constexpr const char* kControlColumn = "Кнопка";
constexpr const char* kInterfaceIdColumn = "ИДИнтерфейс";

// The records of a system layer whose field holds the value (compared, never
// put into a filter text); nil when the store has no such layer.
Ptr<IList> RecordsWhere(ILayersEntityManager& entities, const char* alias, const char* field, const std::string& value) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (manager && !manager->LayerExistsNow(alias)) return nullptr;
  Ptr<ILayerEntityListEx> list = entities.GetEntities(alias);
  return list ? list->MatchList(field, value) : nullptr;
}

// A field of the first record of the system layer whose field holds the
// value; null when no record does.
Variant SingleRecordField(ILayersEntityManager& entities, const char* alias, const char* field,
                          const std::string& value, const char* resultField) {
  Ptr<IList> found = RecordsWhere(entities, alias, field, value);
  Ptr<IEntity> row = CountOf(found) > 0 ? found->Get(0).AsItf<IEntity>() : nullptr;
  return row ? row->Get_AttributeValue(resultField) : Variant::Null();
}

// Depth first: the view's own child of the name, then the same search in
// each child view in turn.
Ptr<IView> ChildViewHierarchy(IView* view, const std::string& name) {
  auto* composite = dynamic_cast<TControlCompositeView*>(view);
  if (!composite) return nullptr;
  if (Ptr<IView> own = composite->FindView(name)) return own;
  for (int i = 0; i < composite->ViewCount(); ++i)
    if (Ptr<IView> found = ChildViewHierarchy(composite->Views(i).get(), name)) return found;
  return nullptr;
}

// The control a path names: a dotted path from the form, else a name in the
// form's tree of views; nil when the path reaches none.
Ptr<IObject> ControlOfPath(const Ptr<IView>& form, const std::string& path) {
  if (path.find('.') == std::string::npos) return Query<IObject>(ChildViewHierarchy(form.get(), path));
  Variant found;
  try {
    found = FindValueInObjects(Variant(Ptr<IInterface>(form)), path);
  } catch (const std::exception& e) {
    // A path through something that has no such property reaches nothing.
    LogEvent(std::string("TCheckOperationRights: ") + path + ": " + e.what(), llDebug);
    return nullptr;
  }
  return found.IsInterface() ? Query<IObject>(found.AsInterface()) : nullptr;
}

// One control and the votes against it.
struct TControlVotes {
  Ptr<IObject> control;
  int count = 0;
};

TControlVotes& AddButton(std::vector<TControlVotes>& controls, const Ptr<IObject>& control) {
  for (TControlVotes& entry : controls)
    if (entry.control->Equals(control.get())) return entry;
  controls.push_back({control, 0});
  return controls.back();
}

// "Запретить" as a number (null and text that is no number: 0).
double ForbidOf(IEntity& row) {
  const Variant v = row.Get_AttributeValue(kForbidColumn);
  if (v.IsClear()) return 0;
  if (v.IsNumeric()) return v.AsDouble();
  double d = 0;
  return TryTextToFloat(Trim(v.AsString()), d) ? d : 0;
}

}  // namespace

void TCheckOperationRights::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckOperationRights", params, {"Интерфейс", "Форма"});
  const Variant uiValue = params->Get_Value("Интерфейс");
  Ptr<IObject> ui = uiValue.IsInterface() ? Query<IObject>(uiValue.AsInterface()) : nullptr;
  const std::string kind = ui ? ui->GetClass() : uiValue.AsString();
  if (!ui || !Query<IUserInterface>(ui) || (kind != "TDeclaredUserInterface" && kind != "TStdUserInterface"))
    throw EBaseException(this, kCheckOperationRightsMethod,
                         "Нельзя вызывать этот обработчик для данного вида объектов: " + kind);
  Ptr<IView> form = ItfCast<IView>(params->Get_Value("Форма"), "IView");
  const std::string name = ui->Get_ObjectName();

  // The user of this moment and his groups, read on every call.
  Ptr<IUserAndGroupsManager> users = UsersService();
  if (!users) throw EBaseException(this, kCheckOperationRightsMethod, kNoUsersService);
  std::string login;
  if (!CurrentRightsUser(kCheckOperationRightsMethod, login)) return;
  std::vector<std::string> groups;
  if (users->UserExists(login)) {
    Ptr<IList> list = users->FindGroupsForUser(login);
    for (int g = 0; g < CountOf(list); ++g) groups.push_back(BoxedText(list->Get(g)));
  }
  auto inGroups = [&](const std::string& group) {
    return std::any_of(groups.begin(), groups.end(), [&](const std::string& g) { return SameText(g, group); });
  };

  Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  if (!entities) throw EBaseException(this, kCheckOperationRightsMethod, "Не могу получить EntityManager");
  const Variant id = SingleRecordField(*entities, kUserInterfacesLayer, "Наименование", name, "ИД");
  if (id.IsClear())
    throw EBaseException(this, kCheckOperationRightsMethod, "Не найден предоставленный интерфейс " + name);
  const std::string interfaceId = std::to_string(id.AsInt64());

  std::vector<TControlVotes> controls;
  // The groups' votes.
  Ptr<IList> groupRows = RecordsWhere(*entities, kGroupOperationRightsLayer, kInterfaceIdColumn, interfaceId);
  for (int i = 0; i < CountOf(groupRows); ++i) {
    Ptr<IEntity> row = groupRows->Get(i).AsItf<IEntity>();
    if (!row || ForbidOf(*row) <= 0) continue;
    const Variant groupId = row->Get_AttributeValue("ИДГруппы");
    const Variant group = groupId.IsClear() ? Variant::Null()
                                            : SingleRecordField(*entities, kGroupsLayer, "ID",
                                                                std::to_string(groupId.AsInt64()), kGroupColumn);
    if (group.IsClear() || !inGroups(group.AsString())) continue;
    if (Ptr<IObject> control = ControlOfPath(form, row->Get_AttributeValue(kControlColumn).AsString()))
      ++AddButton(controls, control).count;
  }
  // The user's own records decide alone.
  Ptr<IList> userRows = RecordsWhere(*entities, kUserOperationRightsLayer, kInterfaceIdColumn, interfaceId);
  for (int i = 0; i < CountOf(userRows); ++i) {
    Ptr<IEntity> row = userRows->Get(i).AsItf<IEntity>();
    if (!row) continue;
    const Variant who = row->Get_AttributeValue(kLoginColumn);
    if (who.IsClear() || !SameText(who.AsString(), login)) continue;
    if (Ptr<IObject> control = ControlOfPath(form, row->Get_AttributeValue(kControlColumn).AsString()))
      AddButton(controls, control).count = ForbidOf(*row) > 0 ? 1 : 0;
  }

  for (const TControlVotes& entry : controls) {
    if (entry.count <= 0) continue;
    entry.control->Set_PropValue("Visible", Variant(false));
    entry.control->Set_PropValue("Enabled", Variant(false));
  }
}

void RegisterLayerRightsProvider() {
  Ptr<IRightSystemInfoManager> rights =
      ObjectFactory().GetObjectAs<IRightSystemInfoManager>(kRightSystemInfoManagerName);
  if (!rights) throw EClassNotSupported(kRightSystemInfoManagerName);
  rights->Append(Make<TLayerRightSystemInfoProvider>());
}

}  // namespace vt
