/*
 * Drives two trees of constraint parameters that tie a layer to budget amendments. In the first,
 * choosing a project rebuilds children for its amendments and settings, and TGetParamsController
 * later folds their results into one set of variables. In the second, ticking an amendment lists
 * its requests and ticking a request applies it to the layer, while unticking reopens the layer
 * and reapplies what is still ticked. Data passes between the steps through the parameters'
 * contexts and the bag given to Perform. The table and the init routine at the end register
 * controllers by name; others are connected directly to the parameters they serve.
 */
#include "lib/params/ModificationsConstraintParams.h"

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/modifications/ModificationLoaders.h"
#include "lib/params/ConstraintParamResults.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "lib/params/ConstraintParamsDef.h"
#include "lib/params/ModificationFields.h"
#include "lib/params/ParamsConstraintAdapter.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/controls/ControlViews.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"

namespace vt {

namespace {

constexpr const char* kDescFlag = "Платформа.ПараметрыОграничений.Параметр.Флаг";
constexpr const char* kDescRef = "Платформа.ПараметрыОграничений.Параметр.Ссылка";
constexpr const char* kDescState = "Платформа.ПараметрыОграничений.Параметр.Состояние";
constexpr const char* kDescSourceData = "Платформа.ПараметрыОграничений.Параметр.ИсходныеДанные";
// TGetModifValueParamController cuts this prefix off again to recover an amendment's id. The copy
// table in TGetParamsController spells it out in full, so a change here has to be repeated there.
constexpr const char* kModifListPrefix = "$Modifications.List.";  // 20 characters
constexpr const char* kModifIdVar = "$Modifications.ID";

// Unset and null both become an empty text, which lets callers test for a missing value with
// empty() alone.
std::string TextOfModifParams(const Variant& v) {
  if (v.IsClear() || v.IsNull()) return std::string();
  return v.AsString();
}

// The field pointer is used unchecked, so the name has to exist in the dataset; a null field reads
// as an empty text.
std::string FieldText(TStaticSet* data, const char* name) {
  TField* f = data->FieldByName(name);
  return f->IsNull() ? std::string() : f->AsString();
}

Ptr<IParamDescription> ParamOfModif(IParamValues* params, const char* sender) {
  CheckRequiredParams(sender, params, {"Параметр"});
  return ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
}

// The layer of the alias, opened with no context values and calculated.
Ptr<ILayer> GetLayerByAlias(const std::string& alias) {
  // A missing manager and a layer that was not created both raise, so callers use the result
  // without a null test. Its dataset may still be null, which they do test.
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(kModificationsConstraintParamsUnit, "GetLayerByAlias", "менеджер слоев не создан");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw Exception("Не удалось создать слой " + alias);
  layer->Open(CoVariables::Create(), true);
  return layer;
}

// The child "$Modifications.List." + suffix from its description record.
Ptr<IParamDescription> CreateNamedChild(const char* component, const std::string& name,
                                        const std::string& displayName) {
  Ptr<IParamDescription> p = CreateModifChildParam(component);
  // Null means that the component could not be created; CreateModifChildParam has logged it by
  // then, and the callers leave the child out.
  if (!p) return nullptr;
  p->Set_Name(name);
  p->Set_DisplayName(displayName);
  return p;
}

Ptr<IParamDescription> createChildCheckParam(const std::string& suffix, const std::string& displayName) {
  return CreateNamedChild(kDescFlag, kModifListPrefix + suffix, displayName);
}
Ptr<IParamDescription> createSourceDataParam(const std::string& suffix, const std::string& displayName) {
  return CreateNamedChild(kDescSourceData, kModifListPrefix + suffix, displayName);
}
Ptr<IParamDescription> createStateParam(const std::string& suffix, const std::string& displayName) {
  return CreateNamedChild(kDescState, kModifListPrefix + suffix, displayName);
}

// Makes one tick box per amendment. Id 17 becomes the child "$Modifications.List.17", and the
// result controller connected below turns that name back into 17 when the box is ticked.
void addModifParam(IParamDescription& parent, TStaticSet* amendments) {
  Ptr<IParamDescription> child =
      createChildCheckParam(FieldText(amendments, "ИД"),
                            FieldText(amendments, "НомерПоправки") + " - " + FieldText(amendments, "ИмяПоправки"));
  if (!child) return;
  child->Set_Level(parent.Get_Level() + 1);
  // The box starts ticked for an accept date without a reject date; with both dates, or with no
  // accept date, it starts empty.
  const bool alive = !amendments->FieldByName("AcceptDate")->IsNull() && amendments->FieldByName("RejectDate")->IsNull();
  child->Set_CheckState(alive ? 1 : 0);
  parent.AddChildParam(child);
  Query<IConnectionPoints>(child)->ConnectController("ПолучитьРезультат",
                                                     Ptr<IController>(Make<TGetModifValueParamController>()));
}

// The child's name doubles as the key under which TGetParamsController looks for the request
// restrictions in the child's result, so both places have to use the same constant.
void addLayerParam(IParamDescription& parent) {
  Ptr<IParamDescription> child = CreateNamedChild(kDescRef, kModifRequestContextName, "Ограничения по заявкам");
  if (!child) return;
  child->Set_Level(parent.Get_Level() + 1);
  parent.AddChildParam(child);
  child->Set_ParamInSet("ДобавитьНеКлючи", Variant(true));
  child->Set_ParamInSet("ДобавитьСсылки", Variant(false));
  // Without a layers manager the child stays in the tree but is given no layer as its value.
  if (Ptr<TLayersManager> manager = FindLayersManager())
    child->Set_Value(Variant(manager->GetLayerIDByAlias(kRequestsAlias, false)));
}

// The name of an output variable: the bag's text under the default name,
// when it is not empty, else the default.
std::string getResultParamName(IParamValues* params, const std::string& defaultName) {
  if (params->CheckValue(defaultName)) {
    // An entry "X" under the default name gives "X"; a null or empty entry falls through to the
    // default.
    const std::string given = TextOfModifParams(params->Get_Value(defaultName));
    if (!given.empty()) return given;
  }
  return defaultName;
}

// Takes the children in the order of the map's keys, which decides the order of the ids collected
// by TGetParamsController. The callers that pick a first or last child use ListOfModif, which
// reads the child list instead.
std::vector<Ptr<IParamDescription>> ChildrenOfModif(IParamDescription& param) {
  std::vector<Ptr<IParamDescription>> out;
  if (Ptr<IStringKeyMap> children = param.Get_ChildParams())
    for (const std::string& key : children->Keys())
      if (Ptr<IParamDescription> c = children->Get(key).AsItf<IParamDescription>()) out.push_back(c);
  return out;
}

// The children in the order they were added.
std::vector<Ptr<IParamDescription>> ListOfModif(IParamDescription* param) {
  std::vector<Ptr<IParamDescription>> out;
  // Null is accepted, so a walk down the tree can pass a missing level and simply get no children.
  if (!param) return out;
  if (Ptr<IList> list = param->Get_ChildParamsList())
    for (int i = 0; i < list->Count(); ++i)
      if (Ptr<IParamDescription> c = list->Get(i).AsItf<IParamDescription>()) out.push_back(c);
  return out;
}

// The request-context variables re-prefixed as fields of the layer.
Ptr<IVariables> RequestRestrictions(const Variant& value) {
  // Swaps the prefix and keeps the rest of the name: with a prefix P, "P.Номер" becomes
  // "$Layer.Номер". Variables without the prefix are left out.
  Ptr<IVariables> source = ItfCast<IVariables>(value, "IVariables");
  Ptr<IVariables> out = CoVariables::Create();
  const std::string prefix = kModifRequestContextName;
  for (int i = source->Count() - 1; i >= 0; --i) {
    const std::string name = source->NameAt(i);
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string target = "$Layer" + name.substr(prefix.size());
    const Variant v = source->ValueAt(i);
    // Values that restrict nothing are dropped: a null interface, a variables object with no
    // entries, and a scalar whose text is empty. Other objects pass unchanged.
    if (v.IsInterface()) {
      if (!v.AsInterface()) continue;
      if (Ptr<IVariables> inner = Query<IVariables>(v.AsInterface())) {
        if (inner->Count() > 0) out->SetValue(target, v);
      } else {
        out->SetValue(target, v);
      }
    } else if (!TextOfModifParams(v).empty()) {
      out->SetValue(target, v);
    }
  }
  return out;
}

}  // namespace

// ---- Helpers --------------------------------------------------------------------

std::string GetProjectAsPickListString() {
  // Each bill gives a quoted "text=id" entry followed by a comma: number 5, name N, year 2024 and
  // id 12 give "5 - N(2024)=12". The part after the equals sign is the id that
  // TSetParamsController compares with the amendments' "Проект_ИД".
  Ptr<ILayer> bills = GetLayerByAlias(kBillsLayerAlias);
  std::string list;
  if (TStaticSet* data = bills->GetData())
    for (data->First(); !data->Eof(); data->Next())
      list += "\"" + FieldText(data, "НомерПроекта") + " - " + FieldText(data, "Наименование") + "(" +
              FieldText(data, "Документ_Год") + ")=" + FieldText(data, "ИД") + "\",";
  return list;
}

// A missing description is a logged warning and not an exception, so it costs one child and not
// the whole tree. Init runs after the description has been applied.
Ptr<IParamDescription> CreateModifChildParam(const std::string& componentName) {
  Ptr<IParamDescription> p = CreateAndCustomizeParam(nullptr, componentName);
  if (!p) {
    LogEvent(std::string(kModificationsConstraintParamsUnit) + ": нет описания параметра \"" + componentName +
                 "\", параметр пропущен",
             llWarning);
    return nullptr;
  }
  p->Init(nullptr);
  return p;
}

// ---- The amendment parameter ----------------------------------------------------------

void TInitParamsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TInitParamsController");
  param->Set_Expandable(true);
  param->Set_ReadOnly(true);
  // The projects are read here, at initialisation; later changes to the bills reach the list when
  // the controller runs again.
  param->Set_PickList(GetProjectAsPickListString());
}

void TSetParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TSetParamsController", params, {"Объект", "Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  // The old children go first, or those of the previous project would stay beside the new ones.
  // The name belongs to TCollapsedChildOnClearParentParamsController, which gets the same bag and
  // may collapse the row; the last line of the method opens it again.
  CreateController("Платформа.ПараметрыОграничений.Параметр.ОчиститьПодчиненныеПараметры")->Perform(params);
  // Project ids are compared as text, so the parameter's value and the dataset field need not
  // share a type.
  const std::string project = TextOfModifParams(param->Get_Value());
  Ptr<ILayer> amendments = GetLayerByAlias(kAmendmentsAlias);
  if (TStaticSet* data = amendments->GetData())
    for (data->First(); !data->Eof(); data->Next())
      if (FieldText(data, "Проект_ИД") == project) addModifParam(*param, data);
  addLayerParam(*param);
  const int level = param->Get_Level() + 1;
  if (Ptr<IParamDescription> state = createStateParam("Accepted", "Состояние заявок")) {
    state->Set_Level(level);
    param->AddChildParam(state);
  }
  // Grouping and the source data below start ticked, while the state child above keeps the check
  // state it was created with.
  if (Ptr<IParamDescription> collapse = createChildCheckParam("Collapse", "Сгруппировать данные")) {
    collapse->Set_CheckState(1);
    collapse->Set_Level(level);
    param->AddChildParam(collapse);
  }
  if (Ptr<IParamDescription> source = createSourceDataParam("SourceData", "Исходные данные")) {
    source->Set_CheckState(1);
    source->Set_Level(level);
    param->AddChildParam(source);
  }
  // The row is opened last, when its children are in place.
  if (TProperty* row = ObjectOf<TProperty>(params->Get_Value("Объект"))) row->SetCollapsed(false);
}

// A parameter without a value still answers, with an empty set of variables, so the caller finds
// "Результат" in the bag either way.
void TGetParamsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TGetParamsController");
  Ptr<IVariables> result = CoVariables::Create();
  const std::string value = TextOfModifParams(param->Get_Value());
  if (!value.empty()) {
    // The bag can give the variable another name, see getResultParamName. The value goes out as a
    // 64-bit number and not as text.
    result->SetValue(getResultParamName(params, kModifDocumentParamName), Variant(param->Get_Value().AsInt64()));
    std::string list;
    for (const Ptr<IParamDescription>& child : ChildrenOfModif(*param)) {
      // A child may return no result at all, so own is tested before it is used.
      Ptr<IVariables> own = child->GetResult();
      if (own) {
        if (own->Has(kModifIdVar)) {
          const std::string id = TextOfModifParams(own->Value(kModifIdVar));
          // An unticked amendment answers with an empty id and drops out here. Ticked ids 3 and 7
          // build up "3,7," and the last comma is cut below, giving "3,7"; with none ticked the
          // list variable is not set.
          if (!id.empty()) list += id + ",";
        }
        static const std::pair<const char*, const char*> kCopies[] = {
            {"$Modifications.List.SourceData", "$Modifications.SourceData"},
            {"$Modifications.List.Collapse", "Поправки.СвернутьПоправки"},
            {"$Modifications.List.Accepted", "Заявки.Сотояние"},
        };
        // A key that the child did not return leaves its target unset, so a fixed child missing
        // from the tree adds no variable.
        for (const auto& [from, to] : kCopies)
          if (own->Has(from)) result->SetValue(to, own->Value(from));
      }
      result->SetValue("Поправки.ОтметитьИзменения", Variant(1));
      if (own && own->Has(kModifRequestContextName)) {
        // The child's variables are renamed to layer fields first; if nothing is left after that,
        // no restriction is passed on.
        Ptr<IVariables> restrictions = RequestRestrictions(own->Value(kModifRequestContextName));
        if (restrictions->Count() > 0) result->SetValue(kRequestRestrictionsParam, Variant(restrictions));
      }
    }
    if (!list.empty()) {
      list.pop_back();
      result->SetValue(getResultParamName(params, kModifListParamName), Variant(list));
    }
  }
  params->Set_Value("Результат", Variant(result));
}

// Answers with the id carried in the parameter's name: a ticked "$Modifications.List.17" gives
// "17". An unticked box, or a name no longer than the prefix, gives an empty text, so the variable
// is present in each case.
void TGetModifValueParamController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TGetModifValueParamController");
  Ptr<IVariables> result = CoVariables::Create();
  const std::string name = param->Get_Name();
  const std::size_t prefix = std::string(kModifListPrefix).size();
  result->SetValue(kModifIdVar,
                   Variant(param->Get_CheckState() > 0 ? (name.size() > prefix ? name.substr(prefix) : std::string())
                                                        : std::string()));
  params->Set_Value("Результат", Variant(result));
}

// Wraps a setter with a change event. Both controllers are named by the bag and get that same bag;
// the old value has to be copied before the setter runs, as the setter changes the parameter in
// place.
void TOnChangeValueController::Perform(IParamValues* params) {
  CheckRequiredParams("TOnChangeValueController", params, {"Параметр", "УстановитьЗначение", "НаИзменениеЗначения"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  const Variant before = param->Get_Value();
  CreateController(params->AsString("УстановитьЗначение"))->Perform(params);
  const Variant after = param->Get_Value();
  // Unset and null are compared on their own because both read as an empty text: going from null
  // to "" is a change, while going from 5 to "5" is not.
  const bool same = before.IsClear() == after.IsClear() && before.IsNull() == after.IsNull() &&
                    TextOfModifParams(before) == TextOfModifParams(after);
  if (!same) CreateController(params->AsString("НаИзменениеЗначения"))->Perform(params);
}

// The children go whatever the value is; the row collapses only for a null or empty value.
// "Объект" is optional, so the controller also works for a parameter without a row.
void TCollapsedChildOnClearParentParamsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TCollapsedChildOnClearParentParamsController");
  param->ClearChildParamsList();
  if (param->Get_Value().IsNull() || TextOfModifParams(param->Get_Value()).empty())
    if (ParamPresent(params, "Объект"))
      if (TProperty* row = ObjectOf<TProperty>(params->Get_Value("Объект"))) row->SetCollapsed(true);
}

// ---- The request-restriction parameter --------------------------------------------------

void TInitParamModifController::Perform(IParamValues* params) {
  ParamOfModif(params, "TInitParamModifController")->Set_Expandable(true);
}

namespace {

// The layer a context value holds (nil when none).
Ptr<ILayer> LayerInContext(IParamDescription& param, const char* name) {
  Ptr<IVariables> context = param.Get_Context();
  if (!context || !context->Has(name)) return nullptr;
  return context->Value(name).AsItf<ILayer>();
}

// Null stands for a missing context or key, so the bag built in ApplyRequest has its entries in
// any case.
Variant ContextValue(IParamDescription& param, const char* name) {
  Ptr<IVariables> context = param.Get_Context();
  return context && context->Has(name) ? context->Value(name) : Variant::Null();
}

// A child without a description record: read-only, of the given level.
Ptr<IParamDescription> PlainChild(const std::string& name, const std::string& caption, int level, int valueType) {
  // Built directly and not through CreateAndCustomizeParam, so no description lookup can fail and
  // the callers need no null test. A valueType of 0 leaves the type as constructed.
  Ptr<IParamDescription> p(Make<TParamDescription>());
  p->Set_Name(name);
  p->Set_DisplayName(caption);
  p->Set_Level(level);
  p->Set_ReadOnly(true);
  if (valueType) p->Set_ValueType(valueType);
  p->Init(nullptr);
  return p;
}

// Applies one request (its context values) to the layer.
void ApplyRequest(IParamDescription& request, const Ptr<ILayer>& layer) {
  // Collects what TGetModifValueController stored in the request's context and leaves the work to
  // the registered controller.
  Ptr<IParamValues> bag = NewParams({{"Заявка.ИД", ContextValue(request, "RequestID")},
                                     {"Поправка.ИД", ContextValue(request, "ModifID")},
                                     {"Документ.ИД", ContextValue(request, "DocID")},
                                     {"Слой", Variant(layer)}});
  CreateController(kApplyRequestsControllerName)->Perform(bag.get());
}

// Controls of the layer's dataset off while the requests are applied; the
// record kept comes back (by bookmark, else by number) also on a failure.
class TKeptRecord {
 public:
  // Null data is allowed and makes the object do nothing. The position is read here, so the object
  // has to be created before the cursor moves or the layer is reopened.
  explicit TKeptRecord(TStaticSet* data) : data_(data) {
    if (!data_) return;
    data_->DisableControls();
    bm_ = data_->GetBookmark();
    recNo_ = data_->RecNo();
  }
  // Runs at scope exit, also while an exception is passing; a second exception leaving the
  // destructor would end the program, so a failed return to the record is swallowed. Controls come
  // back on after the move and show the final record.
  ~TKeptRecord() {
    if (!data_) return;
    try {
      // The bookmark is tried first. If it no longer holds, the number is used, provided the
      // caller asked for it and it still fits: record 8 of a layer that now has 5 rows is not
      // restored.
      if (data_->BookmarkValid(bm_))
        data_->GotoBookmark(bm_);
      else if (byNumber_ && recNo_ > 0 && recNo_ <= data_->RecordCount())
        data_->SetRecNo(recNo_);
    } catch (const std::exception&) {
    }
    data_->EnableControls();
  }
  // Set by the caller that reopens the layer, where the bookmark may be lost and the record number
  // is the next best guide.
  bool byNumber_ = false;

 private:
  TStaticSet* data_;
  TBookmark bm_{};
  int recNo_ = 0;
};

// Walks the dataset to its end and leaves the cursor there, so the caller keeps a TKeptRecord
// around the call.
void ClearLockCache(TStaticSet* data) {
  if (!data) return;
  TField* a = data->FindField("LockCacheField");
  TField* b = data->FindField("LockCacheFieldForControllers");
  // One of the two fields is enough to go on; without both there is nothing to empty and the walk
  // is saved.
  if (!a && !b) return;
  // The caches are the engine's notes on a record: emptied in the store,
  // nothing marked changed.
  for (data->First(); !data->Eof(); data->Next()) {
    if (a) WriteStoredQuietly(*a, Variant());
    if (b) WriteStoredQuietly(*b, Variant());
  }
}

}  // namespace

// Builds the amendment level of the second tree. The target layer comes from the context key
// "Слой" and is handed down under the key "Layer"; TGetRequestValueController uses that difference
// to tell this parameter from a request.
void TAddModifParamsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TAddModifParamsController");
  param->Set_ReadOnly(true);
  Ptr<ILayer> layer = LayerInContext(*param, "Слой");
  Ptr<ILayer> bills = GetLayerByAlias(kBillsLayerAlias);
  Ptr<ILayer> amendments = GetLayerByAlias(kAmendmentsAlias);
  param->ClearChildParamsList();
  // With just the "Очистить=" entry in the pick list there is no project to look up yet; the run
  // deals with the list and returns before a child is made.
  if (param->Get_PickList() == "\"Очистить=\"") {
    if (TStaticSet* data = bills->GetData())
      for (data->First(); !data->Eof(); data->Next())
        param->Set_PickList("\"" + FieldText(data, "НомерПроекта") + " - " + FieldText(data, "Документ_Имя") + " - " +
                            FieldText(data, "Наименование") + "=" + FieldText(data, "ИД") + "\"");
    return;
  }
  std::string chosen;
  try {
    // A null value is simply no choice. A value that cannot be read as text raises the message
    // about the missing project instead of the conversion error.
    const Variant v = param->Get_Value();
    chosen = v.IsNull() ? std::string() : v.AsString();
  } catch (const std::exception&) {
    throw Exception("Не выбран проект закона о бюджете");
  }
  const std::string list = param->Get_PickList();
  std::string bill;
  // Finds the project id behind the chosen text. For a list holding the quoted entry "A=12" and
  // the choice A, the text is found at 1, the id starts at 1 + 1 + 1 = 3, past the equals sign,
  // and ends before the closing quote at 5, giving 12.
  const std::size_t at = chosen.empty() ? std::string::npos : list.find(chosen);
  if (at != std::string::npos) {
    const std::size_t from = at + chosen.size() + 1;
    // A match at the very end of the list puts from one past the size, where substr would throw.
    if (from <= list.size()) {
      const std::size_t end = list.find_first_of(",\"", from);
      bill = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
  }
  // Without a project id the parameter stays without children, as the old ones were cleared above.
  if (bill.empty()) return;
  // A heading groups the amendments. The later walks count on this layout from top to bottom:
  // parameter, heading, amendment, heading, request.
  Ptr<IParamDescription> header = PlainChild("Поправки", "Поправки", param->Get_Level() + 1, 0);
  int n = 0;
  if (TStaticSet* data = amendments->GetData())
    for (data->First(); !data->Eof(); data->Next()) {
      // Rows of other projects are skipped before n is raised, so the names run "Поправка1",
      // "Поправка2" without gaps.
      if (FieldText(data, "Проект_ИД") != bill) continue;
      Ptr<IParamDescription> child =
          PlainChild("Поправка" + std::to_string(++n),
                     "Поправка №" + FieldText(data, "НомерПоправки") + " - Имя: " + FieldText(data, "ИмяПоправки"),
                     header->Get_Level() + 1, 14);
      // The context tells the amendment its project, its own id and the layer when its box is
      // ticked later; TGetModifValueController copies these on to the requests.
      child->Get_Context()->SetValue("DocID", Variant(bill));
      child->Get_Context()->SetValue("ModifID", Variant(FieldText(data, "ИД")));
      child->Get_Context()->SetValue("Layer", Variant(layer));
      Query<IConnectionPoints>(child)->ConnectController("УстановитьСостояниеЧек",
                                                         Ptr<IController>(Make<TGetModifValueController>()));
      header->AddChildParam(child);
    }
  param->AddChildParam(header);
}

// Ticking an amendment builds its list of requests; unticking takes the list away together with
// the effect the requests had on the layer. A missing "Состояние" counts as unticked.
void TGetModifValueController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ParamOfModif(params, "TGetModifValueController");
  const int state = params->CheckValue("Состояние") ? params->AsInteger("Состояние") : 0;
  if (state < 1) {
    try {
      std::vector<Ptr<IParamDescription>> headers = ListOfModif(param.get());
      if (!headers.empty()) {
        std::vector<Ptr<IParamDescription>> requests = ListOfModif(headers.front().get());
        // The boxes are emptied before the rebuild, since TGetRequestValueController reapplies the
        // requests it still finds ticked. One request is enough to start it, as it reopens the
        // layer and walks the whole tree, so the last one stands for the rest.
        for (const Ptr<IParamDescription>& r : requests) r->Set_CheckState(0);
        if (!requests.empty()) {
          // The requests must still hang in the tree at this point, because the controller climbs
          // from the request through its owners. They are removed after it returns.
          Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(requests.back())}, {"Состояние", Variant(0)}});
          TGetRequestValueController().Perform(bag.get());
        }
      }
    } catch (...) {
      // The children go on a failure as well, so an unticked amendment does not keep request boxes
      // under it; the error still reaches the caller.
      param->ClearChildParamsList();
      throw;
    }
    param->ClearChildParamsList();
    return;
  }
  Ptr<ILayer> requests = GetLayerByAlias(kRequestsAlias);
  Ptr<IParamDescription> header = PlainChild("Заявки", "Заявки", param->Get_Level() + 1, 0);
  // The heading joins the tree before the requests are read, so it shows even for an amendment
  // that has none.
  param->AddChildParam(header);
  const Variant modif = ContextValue(*param, "ModifID"), doc = ContextValue(*param, "DocID"),
                layer = ContextValue(*param, "Layer");
  const std::string modifText = TextOfModifParams(modif);
  int n = 0;
  if (TStaticSet* data = requests->GetData())
    for (data->First(); !data->Eof(); data->Next()) {
      if (FieldText(data, "Поправка_ИД") != modifText) continue;
      Ptr<IParamDescription> child =
          PlainChild("Заявка" + std::to_string(++n),
                     "Заявка №" + FieldText(data, "Номер") + " - ЛС: " + FieldText(data, "FacialAccCls"),
                     header->Get_Level() + 1, 14);
      // The request's own id is new at this level; the other three values are passed down from the
      // amendment. ApplyRequest reads the three ids, and TGetRequestValueController reads "Layer".
      child->Get_Context()->SetValue("RequestID", Variant(FieldText(data, "ИД")));
      child->Get_Context()->SetValue("ModifID", modif);
      child->Get_Context()->SetValue("DocID", doc);
      child->Get_Context()->SetValue("Layer", layer);
      Query<IConnectionPoints>(child)->ConnectController("УстановитьСостояниеЧек",
                                                         Ptr<IController>(Make<TGetRequestValueController>()));
      header->AddChildParam(child);
    }
}

// Ticking applies one request on top of the layer as it stands. Unticking does not take a single
// request back out: it reopens the layer and applies the requests still ticked anew.
void TGetRequestValueController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetRequestValueController", params, {"Параметр", "Состояние"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  if (params->AsInteger("Состояние") == 1) {
    Ptr<ILayer> layer = LayerInContext(*param, "Layer");
    ApplyRequest(*param, layer);
    if (layer && layer->GetData()) {
      // ClearLockCache leaves the cursor at the end of the data; kept brings it back by bookmark
      // when the block closes.
      TKeptRecord kept(layer->GetData());
      ClearLockCache(layer->GetData());
    }
    return;
  }
  Ptr<ILayer> layer;
  Ptr<IParamDescription> start;
  Ptr<IVariables> context = param->Get_Context();
  // No "Layer" in the context means the top parameter, which has its layer under "Слой". The walk
  // then starts at its first child, the "Поправки" heading.
  if (!context || !context->Has("Layer")) {
    layer = LayerInContext(*param, "Слой");
    std::vector<Ptr<IParamDescription>> own = ListOfModif(param.get());
    if (!own.empty()) start = own.front();
  } else {
    layer = LayerInContext(*param, "Layer");
    // Three owners up from a request: the "Заявки" heading, the amendment, the "Поправки" heading.
    // If one is missing, start stays null and the walk below finds nothing to apply.
    Ptr<IParamDescription> owner = param->GetOwnerParam();
    if (owner) owner = owner->GetOwnerParam();
    if (owner) start = owner->GetOwnerParam();
  }
  if (!layer) return;
  // The position is taken before the reopen replaces the rows. kept lives to the end of the
  // method, so the controls stay off until the last request has been applied.
  TKeptRecord kept(layer->GetData());
  kept.byNumber_ = true;
  // The layer is opened with its own context, so its limits stay the same while its data is loaded
  // again before the requests go on.
  layer->Open(layer->GetContextParams(), true);
  for (const Ptr<IParamDescription>& amendment : ListOfModif(start.get())) {
    std::vector<Ptr<IParamDescription>> headers = ListOfModif(amendment.get());
    if (headers.empty()) continue;
    // The request's box alone decides; the amendment's box is not asked, so unticking an amendment
    // has to empty the boxes of its requests.
    for (const Ptr<IParamDescription>& request : ListOfModif(headers.front().get()))
      if (request->Get_CheckState() == 1) ApplyRequest(*request, layer);
  }
}

// Answers true when no request is found ticked under the layer's restriction parameter and false
// when one is. A layer without that context entry has nothing ticked and gets true.
void TBlockLayerWithRequestController::Perform(IParamValues* params) {
  CheckRequiredParams("TBlockLayerWithRequestController", params, {"Модель"});
  // Declared outside the try, so a tick found before a failure still counts and "Результат" is set
  // either way.
  bool found = false;
  try {
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Модель"), "ILayer");
    Ptr<IVariables> context = layer->GetContextParams();
    if (context && context->Has(kRequestRestrictionContextName)) {
      Ptr<IParamDescription> restriction = context->Value(kRequestRestrictionContextName).AsItf<IParamDescription>();
      std::vector<Ptr<IParamDescription>> top = ListOfModif(restriction.get());
      if (!top.empty())
        for (const Ptr<IParamDescription>& amendment : ListOfModif(top.front().get())) {
          std::vector<Ptr<IParamDescription>> headers = ListOfModif(amendment.get());
          if (headers.empty()) continue;
          for (const Ptr<IParamDescription>& request : ListOfModif(headers.front().get()))
            if (request->Get_CheckState() == 1) {
              found = true;
              // Leaves the innermost loop only; the remaining amendments are still visited, which
              // cannot turn found back to false.
              break;
            }
        }
    }
  } catch (const std::exception&) {
    // The walk answers what it found before the failure.
  }
  params->Set_Value("Результат", Variant(!found));
}

// ---- The project parameter beside a layer parameter ---------------------------------------

namespace {

constexpr const char* kDescProjectDocument = "Платформа.ПараметрыОграничений.Параметр.ПоправкиКЗакону";
constexpr const char* kVersionParamNameModif = "$Version.ВерсияДанных";

// The extended inspector behind the view of a context ("Представление").
TParamsObjectInspectorEx* InspectorOfContext(IVariables& context) {
  // The view is accepted in two forms, as a view control whose control is the inspector or as the
  // inspector object itself. Anything else raises, so callers get a pointer that is not null.
  const Variant view = context.Has("Представление") ? context.Value("Представление") : Variant::Null();
  if (view.IsInterface())
    if (Ptr<IViewControl> vc = Query<IViewControl>(view.AsInterface()))
      if (auto* insp = dynamic_cast<TParamsObjectInspectorEx*>(vc->Get_Control())) return insp;
  if (auto* insp = ObjectOf<TParamsObjectInspectorEx>(view)) return insp;
  throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс TParamsObjectInspectorEx");
}

// Changes the poLocked bit and keeps the row's other options. An inspector without a version row
// is left as it is.
void set_Lock_ParamVersion(IVariables& context, bool lock) {
  TParamsObjectInspectorEx* insp = InspectorOfContext(context);
  if (TProperty* row = insp->Properties().FindByTab(kVersionParamNameModif)) {
    if (lock)
      row->Options |= poLocked;
    else
      row->Options &= ~static_cast<unsigned>(poLocked);
  }
}

void SetVersionValueForVersionParam(IVariables& context, IConstraintParams& collection, IVersionsHelper& versions,
                                    int assembly) {
  const Variant layerParam = collection.Get_PropertyValue("Слой");
  Ptr<IParamDescription> layer = ItfCast<IParamDescription>(layerParam, "IParamDescription");
  TParamsObjectInspectorEx* insp = InspectorOfContext(context);
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TSyncVersionWithDocumentParamsController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> prototype = manager->GetLayerPrototype(layer->Get_Value());
  // A layer value without a prototype has no alias to look a version up by, so the row keeps its
  // present version.
  if (!prototype) return;
  const int version = versions.GetVersionForAssembly(prototype->GetAlias(), assembly);
  // Written as the row is typed into: through the row's setter the version
  // reaches the parameter behind it, and with it the collection's result.
  if (TProperty* row = insp->Properties().FindByTab(kVersionParamNameModif)) row->SetValue(std::to_string(version));
}

}  // namespace

// Reads the assembly code through a bills layer limited to the given id. No row and several rows
// raise alike, so a returned code belongs to exactly one bill.
int GetAssemblyByProjectId(std::int64_t id) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("", "GetAssemblyByProjectId", "менеджер слоев не создан");
  Ptr<ILayer> bills;
  manager->CreateLayer(Variant(std::string(kBillsLayerAlias)), 0, bills);
  if (!bills) throw Exception(std::string("Не удалось создать слой ") + kBillsLayerAlias);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ИД", Variant(static_cast<long long>(id)));
  bills->Open(context, true);
  TStaticSet* data = bills->GetData();
  if (!data || data->RecordCount() != 1)
    throw EBaseException("", "GetAssemblyByProjectId",
                         "Не удалось найти код сборки проекта закона по ИД " + std::to_string(id));
  data->First();
  return data->FieldByName("Сборка_Код")->AsInteger();
}

// Relies on the context that TAddParamsController fills: the collection under
// "КоллекцияПараметров" and the inspector's view under "Представление".
void TSyncVersionWithDocumentParamsController::Perform(IParamValues* params) {
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  Ptr<IVariables> context = param->Get_Context();
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(context->Value("КоллекцияПараметров"), "IConstraintParams");
  const Variant version = collection->Get_PropertyValue(kVersionParamNameModif);
  // A collection without a version parameter has nothing to keep in step, so neither the row's
  // value nor its lock is touched.
  if (version.IsNull() || version.IsClear()) return;
  // The result is dropped: the cast stands here for its type check alone.
  ItfCast<IParamDescription>(version, "IParamDescription");
  const std::string text = TextOfModifParams(param->Get_Value());
  if (!text.empty()) {
    // The helper is made the first time a project is set and kept in the controller for later
    // calls.
    if (!versions_) versions_ = Ptr<IInterface>(static_cast<IVersionsHelper*>(Make<TVersionsHelper>().get()));
    const int assembly = GetAssemblyByProjectId(param->Get_Value().AsInt64());
    SetVersionValueForVersionParam(*context, *collection, *Query<IVersionsHelper>(versions_), assembly);
  }
  // A chosen project dictates the version, so its row is locked against typing. Clearing the
  // project unlocks the row and leaves the last version in it.
  set_Lock_ParamVersion(*context, !text.empty());
}

void TAddParamsController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddParamsController", params, {"ПараметрСлой", "КоллекцияПараметров", "Представление"});
  Ptr<IParamDescription> layerParam = ItfCast<IParamDescription>(params->Get_Value("ПараметрСлой"), "IParamDescription");
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value("КоллекцияПараметров"), "IConstraintParams");
  const bool check = ParamPresent(params, "ПроверятьДанные") && ItfParamIntStringToBoolean(params, "ПроверятьДанные");
  // Removed before the tests below, so changing to a layer that does not qualify leaves no
  // parameter from the previous one, and a repeated call does not end with two.
  collection->DeleteParam(kModifDocumentParamName);
  Ptr<TLayersManager> manager = FindLayersManager();
  const Variant layerValue = layerParam->Get_Value();
  // The manager is tested first because the next operand calls it. Beyond that the parameter needs
  // an existing amendments layer, a chosen layer value and a description record; without one of
  // them the method ends quietly.
  if (!manager || !manager->LayerExistsNow(kAmendmentsAlias) || layerValue.IsNull() || layerValue.IsClear() ||
      TextOfModifParams(layerValue).empty() || !FindParamDescriptionDef(kDescProjectDocument))
    return;
  // Asked only when the caller sets "ПроверятьДанные"; otherwise the parameter is offered for
  // layers without amendments too.
  if (check && !Modif_LayerHasModifications(layerValue.AsInt())) return;
  Ptr<IParamDescription> document = CreateModifChildParam(kDescProjectDocument);
  if (!document) return;
  document->Set_Name(kModifDocumentParamName);
  document->Set_DisplayName("Поправки к закону");
  Ptr<IVariables> context = document->Get_Context();
  context->SetValue("КоллекцияПараметров", Variant(collection));
  context->SetValue("ПараметрСлой", Variant(layerParam));
  context->SetValue("Представление", params->Get_Value("Представление"));
  // Connected before the parameter joins the collection, so a value set from then on already
  // reaches the version sync.
  Query<IConnectionPoints>(document)->ConnectController(
      "УстановитьЗначение", Ptr<IController>(Make<TSyncVersionWithDocumentParamsController>()));
  collection->AddParam(document);
  layerParam->Get_Context()->SetValue("ПараметрДокумент", Variant(document));
}

// ---- Adding a parameter by kind ------------------------------------------------------

namespace {

constexpr const char* kPanelAddControllerName = "Платформа.ПанельПараметров.ДобавитьПараметр";

// The panel type of a kind; the description record found for it, if any.
int PanelTypeOfKind(const std::string& kind, Ptr<IParamDescriptionDef2>& def) {
  // Known kinds need no description record: def stays null for them, and AddToPanel then adds no
  // handbook flag, pick list or connections.
  static const std::pair<const char*, int> kKnown[] = {{"Целое", 1},        {"Флаг", 7},         {"ПикЛист", 12},
                                                       {"Слой", 15},        {"Перечисление", 8}, {"Дата", 5}};
  const std::string prefix = "Платформа.ПараметрыОграничений.Параметр.";
  for (const auto& [suffix, code] : kKnown)
    if (kind == prefix + suffix) return code;
  def = FindParamDescriptionDef(kind);
  // A kind without a record gets 3, the same answer as a record whose value type is not listed
  // below.
  if (!def) return 3;
  // The record's value types and the panel's types are two different scales: value type 4 gives 5,
  // the code of "Дата" above, and value type 5 gives 7, the code of "Флаг".
  switch (def->Get_ValueType()) {
    case 2: return 2;
    case 4: return 5;
    case 5: return 7;
    default: return 3;
  }
}

void AddToPanel(IParamValues* params) {
  Ptr<IParamDescriptionDef2> def;
  // Read before the bag is rewritten: "ТипПараметра" holds the kind's name on entry and the
  // panel's number afterwards, so the caller gets a changed bag back.
  const int type = PanelTypeOfKind(params->AsString("ТипПараметра"), def);
  if (def && def->Get_IsHandBook()) params->Set_Value("ЭтоСправочник", Variant(1));
  // A pick list given by the caller wins over the one in the description.
  if (def && def->Get_IsPickList() && !params->CheckValue("ПикЛист"))
    params->Set_Value("ПикЛист", Variant(def->Get_PickList()));
  params->Set_Value("ТипПараметра", Variant(type));
  CreateController(kPanelAddControllerName)->Perform(params);
  if (!def) return;
  Ptr<IList> connections = def->Get_ConnectionPoints();
  // The description's controllers need the parameter that the panel's controller returns in
  // "Результат"; without it the method ends here and the panel keeps what was added.
  if (!connections || connections->Count() == 0 || !params->CheckValue("Результат")) return;
  Ptr<IParamBase> panelParam = params->Get_Value("Результат").AsItf<IParamBase>();
  if (!panelParam) return;
  // The panel returns an IParamBase, and the adapter puts a controller interface in front of it.
  // root holds the adapter and is passed for both leading arguments, so the connections are made
  // on the adapter itself.
  auto adapter = Make<TParamBaseAdapter>(panelParam);
  const Ptr<IInterface> root(static_cast<IController*>(adapter.get()));
  ConnectControllers(root, root, connections.get());
}

Ptr<IParamDescription> ParamOfKind(const std::string& kind) {
  Ptr<IParamDescription> p = CreateAndCustomizeParam(nullptr, kind);
  return p;
}

// A name not yet in the collection gets a new parameter, an existing one is kept, and with
// "Перезаписать" set it is deleted and made anew.
void AddToCollection(IParamValues* params, IConstraintParams& collection) {
  const std::string kind = params->AsString("ТипПараметра");
  const std::string name = params->AsString("Имя");
  const std::string caption = params->AsString("Подпись");
  const auto present = [&](const char* n) { return ParamPresent(params, n); };
  Ptr<IParamDescription> existing;
  {
    const Variant v = collection.Get_PropertyValue(name);
    if (v.IsInterface()) existing = v.AsItf<IParamDescription>();
  }
  if (existing && present("Перезаписать") && ItfParamIntStringToBoolean(params, "Перезаписать")) {
    collection.DeleteParam(name);
    existing = nullptr;
  }
  Ptr<IParamDescription> made;
  // A kept parameter leaves made null and skips the block below: caption, level, position and
  // subparameters in the bag then have no effect, and "Результат" is not set here.
  if (!existing) made = ParamOfKind(kind);
  if (made) {
    made->Set_Name(name);
    made->Init(nullptr);
    made->Set_DisplayName(caption);
    if (present("Значение")) made->Set_Value(params->Get_Value("Значение"));
    if (present("Уровень")) made->Set_Level(params->AsInteger("Уровень"));
    if (present("Позиция")) made->Set_Position(params->AsInteger("Позиция"));
    if (present("ПикЛист")) made->Set_PickList(params->AsString("ПикЛист"));
    // With a parent the new parameter hangs under it and is not added to the collection directly.
    Ptr<IParamDescription> parent =
        present("Родитель") ? params->Get_Value("Родитель").AsItf<IParamDescription>() : nullptr;
    if (parent)
      parent->AddChildParam(made);
    else
      collection.AddParam(made);
    params->Set_Value("Результат", Variant(made));
    // Subparameters come as three parallel lists in which item i of each describes one of them, so
    // unequal lengths raise before the first is made.
    if (params->CheckValue("СубТипы")) {
      CheckRequiredParams("TAddParamToConstraintPanelController", params, {"СубИмена", "СубПодпись"});
      const std::vector<std::string> kinds = CommaTextToStrings(params->AsString("СубТипы"));
      const std::vector<std::string> names = CommaTextToStrings(params->AsString("СубИмена"));
      const std::vector<std::string> captions = CommaTextToStrings(params->AsString("СубПодпись"));
      if (kinds.size() != names.size() || kinds.size() != captions.size())
        throw Exception("Неправильное число значений в параметрах СубПодпись,СубТипы");
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        Ptr<IParamDescription> sub = ParamOfKind(kinds[i]);
        // A kind that cannot be made is skipped without closing the gap: if the second of three
        // fails, the positions are 0 and 2.
        if (!sub) continue;
        sub->Init(nullptr);
        sub->Set_Name(names[i]);
        sub->Set_DisplayName(captions[i]);
        sub->Set_Level(made->Get_Level() + 1);
        sub->Set_Position(static_cast<int>(i));
        made->AddChildParam(sub);
      }
    }
  }
  // The value reaches the parameter under the name, whether it was made,
  // kept or replaced.
  if (present("Значение")) {
    const Variant v = collection.Get_PropertyValue(name);
    if (Ptr<IParamDescription> target = v.IsInterface() ? v.AsItf<IParamDescription>() : nullptr)
      target->Set_Value(params->Get_Value("Значение"));
  }
}

}  // namespace

// The object under "КоллекцияПараметров" picks the way: an IConstraintParams is filled here, and
// anything else is left to the panel's controller with the same bag.
void TAddParamToConstraintPanelController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddParamToConstraintPanelController", params,
                      {"ТипПараметра", "КоллекцияПараметров", "Имя", "Подпись"});
  const Variant target = params->Get_Value("КоллекцияПараметров");
  Ptr<IConstraintParams> collection = target.IsInterface() ? target.AsItf<IConstraintParams>() : nullptr;
  if (collection)
    AddToCollection(params, *collection);
  else
    AddToPanel(params);
}

// ---- Registration --------------------------------------------------------------------

namespace {
// Gives the table rows factories of one signature, so the table can hold plain function pointers.
template <class T>
Ptr<IController> NewModif() {
  return Ptr<IController>(Make<T>());
}
// A macro and not a constant, since only string literals join with the literals beside them at
// compile time; it is undefined again after the table.
#define POPM "Платформа.ПараметрыОграничений.Параметр."
}  // namespace

const std::vector<TModifControllerRow>& ModificationsConstraintParamsTable() {
  // Built on the first call and shared by the registration and the list of pending names.
  // TSetParamsController looks the "ОчиститьПодчиненныеПараметры" row up by its full name, so the
  // two have to be renamed together.
  static const std::vector<TModifControllerRow> rows = {
      {POPM "Поправки.ДобавитьПараметр", "TAddParamsController", &NewModif<TAddParamsController>},
      {POPM "Поправки.ИнициализироватьПараметр", "TInitParamsController", &NewModif<TInitParamsController>},
      {POPM "Поправки.УстановитьЗначение", "TSetParamsController", &NewModif<TSetParamsController>},
      {POPM "Поправки.ПолучитьРезультат", "TGetParamsController", &NewModif<TGetParamsController>},
      {POPM "Поправки.СинхронизироватьВерсию", "TSyncVersionWithDocumentParamsController",
       &NewModif<TSyncVersionWithDocumentParamsController>},
      {POPM "НаИзменениеЗначения", "TOnChangeValueController", &NewModif<TOnChangeValueController>},
      {POPM "ОчиститьПодчиненныеПараметры", "TCollapsedChildOnClearParentParamsController",
       &NewModif<TCollapsedChildOnClearParentParamsController>},
      {kAddModificationFieldsName, "TAddModificationFieldsController", &NewModif<TAddModificationFieldsController>},
  };
  return rows;
}
#undef POPM

// Registers one instance per row, created here, so a controller found by name is a shared object
// and what it holds, such as the sync controller's versions_, outlives a single call. Without a
// controller factory it raises.
void InitModule_uModificationsConstraintParamsControllers() {
  Ptr<TDynamicObjectFactory> factory = ControllerFactory();
  if (!factory)
    throw EIllegalArgumentException(kModificationsConstraintParamsUnit, "InitModule",
                                    std::string("фабрика \"") + kControllersFactoryName +
                                        "\" не поддерживает регистрацию контроллеров");
  Ptr<IClassRegistrator> registrator = factory->GetClassRegistrator();
  // A row without Create is passed over here and listed as pending below instead.
  for (const TModifControllerRow& row : ModificationsConstraintParamsTable())
    if (row.Create) registrator->RegisterInstance(row.Name, Ptr<IInterface>(row.Create()));
}

namespace {
// The constant exists for its initialiser, which runs when the program or library is loaded: the
// comma operator makes both calls for their effect and leaves true as the value.
const bool kModifRoutineSet =
    (SetModificationsConstraintParamsInitRoutine(&InitModule_uModificationsConstraintParamsControllers),
     SetPendingNamesSource(kModificationsConstraintParamsUnit,
                           [] {
                             // Gathers the rows without a factory; in the table above each row has
                             // one, so the list comes out empty.
                             std::vector<TPendingName> r;
                             for (const TModifControllerRow& row : ModificationsConstraintParamsTable())
                               if (!row.Create) r.push_back({kModificationsConstraintParamsUnit, row.Name, row.ClassName});
                             return r;
                           }),
     true);
}  // namespace

}  // namespace vt
