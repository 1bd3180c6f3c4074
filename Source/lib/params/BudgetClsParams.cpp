/*
 * Restricts the records of an input form's header layer to those whose details meet conditions on
 * classification fields. One controller puts an expandable parameter into a collection, the next
 * fills it with child parameters for the listed fields, and a third merges the children's results
 * into a set of variables with a switch, a detail path and a form context. The last controller
 * reads these variables from the context of the opened header layer, opens each record separately,
 * follows the path through its details and removes the records that do not qualify. While a detail
 * is being obtained it is also called back to hand over the conditions held in its state.
 */
#include "lib/params/BudgetClsParams.h"

#include <set>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintFieldParams.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The path and the form context have two names each: a plain one, used in the controller's input
// and in the parameter's own context, and a "$BudgetClsFilter." one, under which they reach the
// header layer's context.
constexpr const char* kCollectionEntry = "КоллекцияПараметров";
constexpr const char* kPathEntry = "ПутьКДетализации";
constexpr const char* kFormContextEntry = "Контекст";
constexpr const char* kPathVariable = "$BudgetClsFilter.ПутьКДетализации";
constexpr const char* kFormContextVariable = "$BudgetClsFilter.КонтекстФормВвода";
constexpr const char* kOperatorSuffix = ".Ограничение";
constexpr const char* kLayerPrefix = "$Layer.";
// As a replacement name in the field map this means that the detail's layer has no such field: its
// condition is dropped for that detail and the field is not required there.
constexpr const char* kNotInLayer = "-";

// An interface variant that holds nil counts as missing too, so callers may treat it like null.
bool Missing(const Variant& v) { return v.IsClear() || v.IsNull() || (v.IsInterface() && !v.InterfaceRaw()); }
std::string TextOf(const Variant& v) { return Missing(v) ? std::string() : v.AsString(); }
std::string ContextText(IVariables* context, const std::string& name) {
  return context && context->Has(name) ? TextOf(context->Value(name)) : std::string();
}

// "$BudgetClsFilter" switches the filtering on with any value but 0.
bool SwitchedOn(const Variant& v) {
  if (Missing(v)) return false;
  // Text is compared after trimming, numbers by value: " 0 " and "" are off and the number 0.0 is
  // off, but the text "0.0" is on.
  if (v.IsString()) {
    const std::string t = Trim(v.AsString());
    return !t.empty() && t != "0";
  }
  return v.AsDouble() != 0.0;
}

// Throws in the name of the calling class when there is no manager, so callers use the result
// without a check.
Ptr<TLayersManager> Manager(const char* sender) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(sender, "Perform", "менеджер слоев не создан");
  return manager;
}

}  // namespace

// ---- TAddBudgetClsParamController ------------------------------------------------

void TAddBudgetClsParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddBudgetClsParamController", params, {kCollectionEntry, kPathEntry});
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value(kCollectionEntry), "IConstraintParams");
  // Removing the earlier parameter first keeps a repeated call on the same collection from adding
  // a second one. It happens before the creation, so the collection is left without the parameter
  // when none can be created.
  collection->DeleteParam(kBudgetClsFilterName);
  Ptr<IParamDescription> param = CreateAndCustomizeParam(nullptr, kBudgetClsParamComponent);
  if (!param) return;
  param->Init(nullptr);
  // The later controllers receive just the parameter, so what they need from this call is stored
  // in its own context. A form context that was not passed is stored as empty text.
  if (Ptr<IVariables> context = param->Get_Context()) {
    context->SetValue(kFormContextEntry,
                      Variant(params->CheckValue(kFormContextEntry) ? TextOf(params->Get_Value(kFormContextEntry))
                                                                    : std::string()));
    context->SetValue(kPathEntry, Variant(TextOf(params->Get_Value(kPathEntry))));
  }
  param->Set_Level(0);
  param->Set_Expandable(true);
  collection->AddParam(param);
}

// ---- TInitBudgetClsParamController -----------------------------------------------

void TInitBudgetClsParamController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TInitBudgetClsParamController";
  CheckRequiredParams(kSender, params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  Ptr<IList> built = param->Get_ChildParamsList();
  // Children that exist already are kept; building them again would add each field twice.
  if (built && built->Count() > 0) return;
  Ptr<TLayersManager> manager = Manager(kSender);
  Ptr<ILayer> list;
  manager->CreateLayer(Variant(std::string(kInputFormFilterFieldsLayer)), 1, list);
  if (!list) throw Exception(std::string(kSender) + ": не найден слой " + kInputFormFilterFieldsLayer);
  Ptr<IVariables> own = param->Get_Context();
  Ptr<IVariables> listContext = CoVariables::Create();
  listContext->SetValue("$Layer.Контекст", Variant(ContextText(own.get(), kFormContextEntry)));
  list->Open(listContext, false);
  TStaticSet* rows = list->GetData();
  if (!rows || !rows->Active()) return;
  // The order brings the rows of one layer together, so the loop below creates each layer once per
  // run of equal aliases.
  rows->SetIndexFieldNames("-АлиасСлоя;-ИмяПоля");
  TField* aliasField = rows->FieldByName("АлиасСлоя");
  TField* nameField = rows->FieldByName("ИмяПоля");
  TAddLayerParamsController::TSwitches all;
  all.refs = all.details = all.nonKeys = all.calculated = all.derefs = true;
  std::string previous;
  bool first = true;
  Ptr<ILayer> layer;
  Ptr<ILayerDescription> description;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const std::string alias = TextOf(aliasField->Value());
    const std::string field = TextOf(nameField->Value());
    // The flag is needed because previous starts as empty text: without it an empty alias in the
    // first row would look like the same layer again and the nil description would be used.
    if (first || alias != previous) {
      first = false;
      previous = alias;
      layer = nullptr;
      manager->CreateLayer(Variant(alias), 0, layer);
      if (!layer) throw Exception(std::string(kSender) + ": не найден слой " + alias);
      layer->Customize(0);
      description = layer->GetDescription();
      if (!description) throw Exception(std::string(kSender) + ": у слоя " + alias + " нет описания");
      manager->ChangeAppliedTypesInDescriptor(*description, "-1");
      // These two entries are overwritten for each new layer, so while a field is being added they
      // describe the layer that field belongs to.
      if (Ptr<IVariables> context = param->Get_Context()) {
        context->SetValue("LayerID", Variant(description->GetId()));
        context->SetValue("Layer", Variant(layer));
      }
    }
    // Find moves the description's current field, so the search runs on a clone and leaves the
    // position in the layer's own description alone.
    Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
    Ptr<ILayerFieldDescription> entity = fields->Find(field) ? fields->GetCurrentFieldDescription() : nullptr;
    if (!entity) throw Exception(std::string(kSender) + ": Не найдено поле " + field + " в слое " + alias);
    // The field name is put in front of the original message, since an error from the parameter
    // building need not tell which row of the list caused it.
    try {
      TAddLayerParamsController::AddFieldParam(*param, *entity, kBudgetClsFieldPrefix, true, all, layer);
    } catch (const std::exception& e) {
      throw Exception(std::string(kSender) + ": ошибка при добавлении параметра " + field + "\r\n" + e.what());
    }
  }
}

// ---- TGetBudgetClsParamController ------------------------------------------------

void TGetBudgetClsParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetBudgetClsParamController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  // An unchecked parameter leaves the result unset, and so switches nothing on.
  if (param->Get_CheckState() == 0) return;
  Ptr<IVariables> merged = CoVariables::Create();
  Ptr<IStringKeyMap> children = param->Get_ChildParams();
  for (const std::string& key : children ? children->Keys() : std::vector<std::string>{}) {
    Ptr<IParamDescription> child = children->Get(key).AsItf<IParamDescription>();
    if (!child || child->Get_Name().rfind(kBudgetClsFieldPrefix, 0) != 0) continue;
    if (Ptr<IVariables> r = child->GetResult()) merged->Assign(r.get());
  }
  // This test has to come before the three service variables are added, as they would make the set
  // non-empty even when no child gave a condition.
  if (merged->Count() == 0) return;
  Ptr<IVariables> context = param->Get_Context();
  // run() looks for exactly these three names in the header's context: the switch, the path to the
  // detail and the form context that selects rows of the field map.
  merged->SetValue(kBudgetClsFilterName, Variant(1));
  merged->SetValue(kPathVariable, Variant(ContextText(context.get(), kPathEntry)));
  merged->SetValue(kFormContextVariable, Variant(ContextText(context.get(), kFormContextEntry)));
  params->Set_Value(kResultParam, Variant(merged));
}

// ---- TDoBudgetClsParamController -------------------------------------------------

void TDoBudgetClsParamController::AssignParams(IParamValues* params) {
  // Called back through the owner layer's event while CheckDetail obtains a detail. It adds the
  // current conditions, already renamed if the detail needs that, to the parameters the detail
  // will be opened with.
  CheckRequiredParams("TDoBudgetClsParamController", params, {kAssignParamsEventParam});
  Ptr<IAssignParamsEvent> event =
      ItfCast<IAssignParamsEvent>(params->Get_Value(kAssignParamsEventParam), "IAssignParamsEvent");
  Ptr<IVariables> dest = event->Get_DestParams();
  if (dest && state_.filter) dest->Assign(state_.filter.get());
}

void TDoBudgetClsParamController::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TDoBudgetClsParamController", "Perform", "не задан набор параметров");
  // While a detail is obtained the hand-over reaches here; any other call
  // is a run of its own.
  if (state_.mode == 1 && params->CheckValue(kAssignParamsEventParam)) {
    AssignParams(params);
    return;
  }
  CheckRequiredParams("TDoBudgetClsParamController", params, {kLayerParam});
  Ptr<ILayer> header = ItfCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  // The state of a run that goes on around this one is put aside and comes
  // back when this one ends, also after an error.
  struct TAside {
    TState& state;
    TState outer;
    // Moving does not reset plain values such as mode, so the state is assigned afresh; otherwise
    // a run started inside another would begin in the obtaining mode.
    explicit TAside(TState& s) : state(s), outer(std::move(s)) { state = TState{}; }
    ~TAside() { state = std::move(outer); }
  } aside(state_);
  run(*header);
}

// Removes from the header's open data the records that do not qualify. It returns without touching
// the data when the switch is off, there are no rows, the path is blank or there are no
// conditions.
void TDoBudgetClsParamController::run(ILayer& header) {
  Ptr<IVariables> context = header.GetContextParams();
  if (!context || !context->Has(kBudgetClsFilterName) || !SwitchedOn(context->Value(kBudgetClsFilterName))) return;
  TStaticSet* data = header.GetData();
  if (!data || !data->Active() || data->IsEmpty()) return;
  const std::string path = ContextText(context.get(), kPathVariable);
  if (Trim(path).empty()) return;

  // The conditions of the children and the plain classification fields.
  const std::string prefix = std::string(kBudgetClsFieldPrefix) + ".";
  state_.filter = CoVariables::Create();
  // The prefix and its dot are replaced by "$Layer.": prefix + ".X" becomes "$Layer.X", and prefix
  // + ".X.Ограничение" becomes "$Layer.X.Ограничение". Only the first, having no further dot, also
  // enters the list of plain fields, once per name and with an empty replacement name.
  for (int i = 0; i < context->Count(); ++i) {
    const std::string name = context->NameAt(i);
    if (name.rfind(kBudgetClsFieldPrefix, 0) != 0) continue;
    const std::string r = name.size() > prefix.size() ? name.substr(prefix.size()) : std::string();
    if (r.empty()) continue;
    state_.filter->SetValue(kLayerPrefix + r, context->ValueAt(i));
    if (r.find('.') == std::string::npos) {
      bool known = false;
      for (const auto& p : state_.plain) known = known || p.first == r;
      if (!known) state_.plain.emplace_back(r, std::string());
    }
  }
  if (state_.filter->Count() == 0) return;

  // Every record is opened alone with the header's context; that copy is
  // not filtered again.
  Ptr<IVariables> recordContext = CoVariables::Create();
  recordContext->Assign(context.get());
  recordContext->SetValue(kBudgetClsFilterName, Variant(0));

  Ptr<TLayersManager> manager = Manager("TDoBudgetClsParamController");
  // The field map without the rows of other forms: a row applies when its
  // context is empty, null or this form's (values compared, never put into
  // a filter text).
  const std::string formContext = ContextText(context.get(), kFormContextVariable);
  Ptr<ILayer> fieldMap;
  manager->CreateLayer(Variant(std::string(kInputFormSourceFieldsLayer)), 0, fieldMap);
  if (!fieldMap) throw Exception(std::string("TDoBudgetClsParamController: не найден слой ") + kInputFormSourceFieldsLayer);
  fieldMap->Open(CoVariables::Create(), false);
  if (TStaticSet* map = fieldMap->GetData()) {
    TField* formField = map->FindField("Контекст");
    // The hook accepts the rows to be deleted, not those to keep: Clear works on the filtered
    // view, and switching the filter off shows the rest. For form context "A", rows with null, ""
    // or "A" stay and a row with "B" goes. The previous hook and view are restored on both ways
    // out.
    const TFilterRecordHook hook = map->OnFilterRecord();
    map->PushView();
    try {
      map->ResetView(vrFilter);
      map->SetOnFilterRecord([formField, formContext](TStaticSet&, TRecordBuffer) {
        if (!formField || formField->IsNull()) return false;
        const std::string own = formField->AsString();
        return !own.empty() && own != formContext;
      });
      map->SetFiltered(true);
      map->Clear();
      map->SetFiltered(false);
    } catch (...) {
      map->SetOnFilterRecord(hook);
      map->PopView();
      throw;
    }
    map->SetOnFilterRecord(hook);
    map->PopView();
    // CheckDetail searches by this index and then reads on while the alias stays the same, so rows
    // of one alias must be adjacent. With an empty map state_.fieldMap stays nil and no renaming
    // is attempted.
    map->SetIndexFieldNames("АлиасСлоя");
    if (!map->IsEmpty()) state_.fieldMap = fieldMap;
  }

  Ptr<IProgress> progress = GetProjectProgress().as<IProgress>();
  if (progress) progress->Start(kBudgetClsProgressCaption);
  // The destructor pairs EndUpdate with BeginUpdate and closes the progress on every exit,
  // including an exception from a record's layer.
  struct TFinish {
    TStaticSet* data;
    IProgress* progress;
    ~TFinish() {
      data->EndUpdate();
      if (progress) progress->Finish();
    }
  } finish{data, progress.get()};
  data->BeginUpdate();

  // Failing records are only noted here and deleted after the loop, so the traversal is not
  // disturbed. The buffers can serve as identities because no row is added or removed in between.
  std::set<TRecordBuffer> failing;
  Ptr<ILayersEntityManager> entities = header.GetEntityManager();
  const std::string alias = header.GetAlias();
  const int count = data->RecordCount();
  int position = 0;
  for (data->First(); !data->Eof(); data->Next()) {
    ++position;
    if (progress) {
      progress->SetPosition(position, count);
      // After a cancel the records already found failing are still removed below, while those not
      // yet examined stay unless their "ID" is 0.
      if (progress->Cancelled()) break;
    }
    TField* id = data->FindField("ID");
    const Variant idValue = id ? id->Value() : Variant::Null();
    // The record is read through a separate layer of the same alias that shares the header's
    // entity manager, so obtaining its details does not involve the header layer being walked.
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value(kDataManagerParam, entities ? Variant(Ptr<IInterface>(entities)) : Variant::Null());
    Ptr<ILayer> record;
    if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, record, bag.get()) || !record)
      throw Exception("TDoBudgetClsParamController: не удалось создать слой " + alias);
    recordContext->SetValue("$Layer.ID", idValue);
    record->Open(recordContext, false);
    // A record that cannot be read again (its "ID" is 0 or gone) has no
    // detail to meet the conditions.
    TStaticSet* own = record->GetData();
    const bool readAgain = own && own->Active() && !own->IsEmpty();
    if (!readAgain || !CheckDetail(path, *record)) failing.insert(data->CurrentBuffer());
    record->ClearDetailsList();
  }

  // The failing records go together, with those whose "ID" was 0 already.
  TField* id = data->FindField("ID");
  // As with the field map, the hook selects what Clear deletes. A null "ID" is not taken for 0, so
  // such a record goes only if it was noted as failing. The header's own hook and view come back
  // afterwards, also after an error.
  const TFilterRecordHook hook = data->OnFilterRecord();
  data->PushView();
  try {
    data->ResetView(vrFilter);
    data->SetOnFilterRecord([&failing, id](TStaticSet& ds, TRecordBuffer b) {
      (void)ds;
      if (failing.count(b)) return true;
      return id && !id->IsNull() && id->AsLargeInt() == 0;
    });
    data->SetFiltered(true);
    data->Clear();
    data->SetFiltered(false);
  } catch (...) {
    data->SetOnFilterRecord(hook);
    data->PopView();
    throw;
  }
  data->SetOnFilterRecord(hook);
  data->PopView();
}

// Tells whether at least one detail at the end of the path meets the conditions. For "A.B" it
// walks the rows of detail A and calls itself with "B" for each, stopping at the first success;
// "B" has no tail, so there the conditions are applied. A missing or inactive detail on the way
// gives false.
bool TDoBudgetClsParamController::CheckDetail(const std::string& path, ILayer& layer) {
  const std::size_t dot = path.find('.');
  const std::string head = path.substr(0, dot);
  const std::string tail = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  if (!tail.empty()) {
    Ptr<ILayer> detail = layer.GetDetail(head);
    TStaticSet* rows = detail ? detail->GetData() : nullptr;
    if (!rows || !rows->Active()) return false;
    for (rows->First(); !rows->Eof(); rows->Next())
      if (CheckDetail(tail, *detail)) return true;
    return false;
  }

  // The names the classification fields have in the detail's layer.
  state_.mapping = false;
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription()->CloneDescription() : nullptr;
  // Finds the alias under which the detail's fields are listed in the map. For field type 14 the
  // subtype name is the alias itself; for type 19 it names a field of this layer whose value in
  // the current row is the alias, so the renaming can differ from row to row.
  if (state_.fieldMap && fields && fields->Find(head) && (fields->GetFieldType() == 14 || fields->GetFieldType() == 19)) {
    std::string key = fields->GetSubTypeName();
    if (fields->GetFieldType() == 19) {
      TField* aliasField = layer.GetData() ? layer.GetData()->FindField(key) : nullptr;
      key = aliasField && !aliasField->IsNull() ? aliasField->AsString() : std::string();
    }
    TStaticSet* map = state_.fieldMap->GetData();
    if (map && map->FindKey({Variant(key)})) {
      TField* aliasField = map->FieldByName("АлиасСлоя");
      TField* nameField = map->FieldByName("ИмяПоля");
      TField* newNameField = map->FieldByName("ИмяПоляЗам");
      // Relies on the map's index to stop at the first row of another alias. A plain field with no
      // row here keeps an empty replacement, which means its name is unchanged.
      for (; !map->Eof() && SameText(aliasField->AsString(), key); map->Next()) {
        const std::string name = nameField->IsNull() ? std::string() : nameField->AsString();
        for (auto& p : state_.plain)
          if (p.first == name) p.second = newNameField->IsNull() ? std::string() : newNameField->AsString();
      }
      state_.mapping = true;
    }
  }

  // With a renaming the conditions are renamed for this detail; the kept
  // ones come back afterwards, also after an error.
  struct TRenamed {
    TState& state;
    Ptr<IVariables> kept;
    // Clearing the replacement names matters as much as restoring the filter: names left from this
    // detail would otherwise be applied to the next one, which may belong to another layer.
    ~TRenamed() {
      if (!state.mapping) return;
      for (auto& p : state.plain) p.second.clear();
      state.filter = kept;
    }
  } renamed{state_, state_.filter};
  if (state_.mapping) {
    Ptr<IVariables> fresh = CoVariables::Create();
    IVariables* kept = renamed.kept.get();
    // If X is replaced by Y, "$Layer.X" and "$Layer.X.Ограничение" are copied as "$Layer.Y" and
    // "$Layer.Y.Ограничение". An operator is copied only along with its value. If every field is
    // marked "-", the set stays empty and any row of the detail is enough.
    for (const auto& [f, m] : state_.plain) {
      const std::string value = kLayerPrefix + f, op = value + kOperatorSuffix;
      if (m == kNotInLayer) continue;
      const std::string target = m.empty() ? value : kLayerPrefix + m;
      if (!kept || !kept->Has(value)) continue;
      fresh->SetValue(target, kept->Value(value));
      if (kept->Has(op)) fresh->SetValue(target + kOperatorSuffix, kept->Value(op));
    }
    state_.filter = fresh;
  }

  // The detail is obtained with the conditions handed over by its owner.
  Ptr<ILayer> detail;
  {
    // Mode 1 and the connection make GetDetail call back into Perform, which then hands over
    // state_.filter. The destructor undoes the mode, the connection and the changed options as
    // soon as the detail is there or an error occurs, so later events of this layer no longer
    // arrive here.
    struct TObtaining {
      TState& state;
      ILayer& layer;
      Ptr<IController> self;
      TLayerOptions options;
      ~TObtaining() {
        layer.SetLayerOptions(options);
        layer.DisconnectController(kAssignParamsEventName, self);
        state.mode = 0;
      }
    } obtaining{state_, layer, Ptr<IController>(this), layer.GetLayerOptions()};
    state_.mode = 1;
    layer.ConnectController(kAssignParamsEventName, obtaining.self);
    layer.SetLayerOptions(static_cast<TLayerOptions>(obtaining.options | 1));
    detail = layer.GetDetail(head);
  }

  bool passed = false;
  TStaticSet* rows = detail ? detail->GetData() : nullptr;
  if (rows && rows->Active() && !rows->IsEmpty()) {
    // The filter controller is given nothing but the layer, so the conditions have to be in the
    // detail's own context before it runs.
    Ptr<IVariables> detailContext = detail->GetContextParams();
    if (detailContext) {
      detailContext->Assign(state_.filter.get());
      detailContext->Remove(kNoPostFilterParam);
    }
    Ptr<IParamValues> bag = NewParams({{"Layer", Variant(detail)}});
    CreateController(kApplyConstraintsFilterController)->Perform(bag.get());
    // One row left after filtering is enough for the detail to pass.
    passed = !rows->IsEmpty();
    Ptr<ILayerDescription> own = detail->GetDescription();
    Ptr<ILayerFieldsDescription> ownFields = own ? own->GetFieldsDescription()->CloneDescription() : nullptr;
    // Surviving rows do not suffice: each plain field, under its replacement name if it has one,
    // must also exist in the detail's layer with a role other than 4 or 5. Fields marked "-" are
    // exempt. The replacement names are still in place here, since they are cleared only when the
    // method returns.
    for (const auto& [f, m] : state_.plain) {
      if (!passed) break;
      if (m == kNotInLayer) continue;
      const std::string name = m.empty() ? f : m;
      if (!ownFields || !ownFields->Find(name) || ownFields->GetFieldRole() == 4 || ownFields->GetFieldRole() == 5)
        passed = false;
    }
  }
  return passed;
}

}  // namespace vt
