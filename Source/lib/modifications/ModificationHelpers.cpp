// Registration of the amendment-row controllers, the per-layer wiring and
// the handlers it connects.

#include "lib/modifications/ModificationHelpers.h"

#include "lib/dataaccess/LayerVersions.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

// Connects amendment handling to layers and lays a chosen change group onto an open one.
// ConnectModificationSystemToLayer attaches four handlers: a row condition, two that pass context
// variables on, and one that extends the pipeline description. That last one reads the group from
// the layer's context and adds a step naming TApplyChangeGroupController, which in turn creates
// the three apply controllers by their registered names. The names must therefore be registered
// through InitModule_uModificationHelpers before such a step runs. ModificationOperationOf guards
// the operation identifier: an integer passes unchanged, the text " 42 " gives 42, and anything
// else throws.
std::int64_t ModificationOperationOf(IParamValues* params, const std::string& place) {
  const Variant value = params ? params->Get_Value(kModOperationParam) : Variant();
  std::int64_t id = 0;
  if (value.type() == VarType::Integer) return value.AsInt64();
  std::string text;
  if (value.IsString()) text = Trim(value.AsString());
  if (!text.empty() && TryTextToInt64(text, id)) return id;
  std::string shown;
  // Turning the value into text may itself throw. The type name is shown then, so the caller still
  // gets the message about the operation identifier and not a conversion error.
  try {
    shown = value.IsClear() ? std::string() : value.AsString();
  } catch (const std::exception&) {
    shown = VarTypeName(value.type());
  }
  throw Exception(place + ": идентификатор операции \"" + shown + "\" не является целым числом");
}

// ---------------------------------------------------------------------------
// The default condition

void TModificationCommonLayerCondition::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  // Cleared first, so every early return below means "no condition from here".
  condition = nullptr;
  if (!event) return;
  Ptr<IVariables> context = event->Get_Params();
  if (event->Get_Mode() == 1) {
    Ptr<ILayer> layer = Query<ILayer>(event->Get_Sender());
    if (!layer || !layer->FromLayerData()) return;
    // Either variable lifts the restriction: the first because the caller picks the operations
    // itself, the second because it wants both kinds of rows.
    if (CheckParam(context.get(), kModGroupIndexVar) || CheckParam(context.get(), kModWithMainDataVar)) return;
    auto cc = ConditionConstructor();
    condition = cc->Operation(coIsNull, {Variant(cc->FieldOperand(kUpdateGroupIndexField))});
    return;
  }
  if (event->Get_Mode() == 0) {
    // Markers stay visible unless the variable holds a non-zero integer: "1" hides them, while a
    // null, blank text, "0" or a word does not.
    if (!context || !context->Has(kModHideDeletedVar)) return;
    const Variant value = context->Value(kModHideDeletedVar);
    const std::string text = value.IsClear() ? std::string() : Trim(value.AsString());
    if (text.empty()) return;
    std::int64_t n = 0;
    // Makes unreadable text count as 0, whatever the failed parse left in n.
    if (!TryTextToInt64(text, n)) n = 0;
    if (n == 0) return;
    auto cc = ConditionConstructor();
    Ptr<IDocCondition> in = cc->Operation(
        coIn, {Variant(cc->FieldOperand(kUpdateStatusField)), Variant::ArrayOf({Variant(3)})});
    // Base rows have no status: under the three-valued filter "not in"
    // alone would hide them with the markers.
    condition = cc->Operation(coOr, {Variant(cc->Operation(coIsNull, {Variant(cc->FieldOperand(kUpdateStatusField))})),
                                     Variant(cc->Operation(coNot, {Variant(in)}))});
  }
}

// ---------------------------------------------------------------------------
// Parameter passing to the layer that reads amendment rows

namespace {

// A variable the source lacks leaves the destination's own value in place; it is not cleared.
void selfAssignParamValue(IVariables& source, IVariables& dest, const std::string& name) {
  if (source.Has(name)) dest.SetValue(name, source.Value(name));
}

}  // namespace

void TModificationAssignParamsController::Perform(IParamValues* params) {
  // Missing input is no error in this handler: without a bag, either context or the layer it
  // returns quietly and copies nothing.
  if (!params) return;
  Ptr<IVariables> source = params->CheckValue("ПараметрыИсточника") ? params->AsItf<IVariables>("ПараметрыИсточника")
                                                                      : nullptr;
  Ptr<IVariables> dest = params->CheckValue("ПараметрыПриемника") ? params->AsItf<IVariables>("ПараметрыПриемника")
                                                                    : nullptr;
  Ptr<ILayer> layer = params->CheckValue(kModLayerParam) ? params->AsItf<ILayer>(kModLayerParam) : nullptr;
  if (!source || !dest || !layer) return;
  // The version the amended layer shows.
  auto event = Make<TAssignParamsEvent>(Query<IObject>(layer), source, dest, 0);
  // The version listener is called directly on an event built by hand around the same two
  // contexts, so its results land in the same destination as the key filters below.
  Make<TSelfLayerVersionAssignParamsListener>()->AssignParams(event.get());
  // Its filters on key fields.
  Ptr<ILayerDescription> d = layer->GetDescription();
  // Without a field description only the key filters are skipped; the version step has already
  // run.
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields) return;
  std::vector<std::string> keys;
  // Role 1 marks a key field. The names are gathered first, so the walk over the description's
  // cursor is finished before any variable is copied.
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldRole() == 1) keys.push_back(fields->GetFieldName());
  for (const std::string& key : keys) {
    // For a key K this copies "$Layer.K" and then the same name with the restriction suffix. Each
    // is copied on its own, so a filter given in just one form still arrives.
    selfAssignParamValue(*source, *dest, "$Layer." + key);
    selfAssignParamValue(*source, *dest, "$Layer." + key + kFieldRestrictionSuffix);
  }
}

void TModificationAssignParamsCommonController::AssignParams(IAssignParamsEvent* event) {
  // Every other kind of parameter passing is left alone; only variant 6 carries the flag over.
  if (!event || event->Get_AssignVariant() != 6) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> dest = event->Get_DestParams();
  if (!source || !dest || !CheckParam(source.get(), kModWithMainDataVar)) return;
  // Copies the source's value as it stands instead of writing a fixed flag.
  dest->SetValue(kModWithMainDataVar, source->Value(kModWithMainDataVar));
}

void TModificationGroupPipeDescription::Perform(IParamValues* params) {
  constexpr const char* cls = "TModificationGroupPipeDescription";
  CheckRequiredParams(cls, params, {"Описание", kModLayerParam});
  Ptr<IList> steps = params->Get_Value("Описание").AsItf<IList>();
  Ptr<ILayer> layer = params->Get_Value(kModLayerParam).AsItf<ILayer>();
  // CheckRequiredParams looks at the entries by name; this catches entries that yield no list or
  // no layer.
  if (!steps || !layer) throw EBaseException(cls, "Perform", "не заданы описание конвейера и слой");
  Ptr<IVariables> context = layer->GetContextParams();
  // A layer without a change group is the ordinary case: the pipeline description stays as it was.
  if (!context || !CheckParam(context.get(), kModChangeGroupVar)) return;
  const std::string group = Trim(context->Value(kModChangeGroupVar).AsString());
  std::int64_t id = 0;
  // Parsed while the description is still being built, so a bad group stops here, with the layer's
  // alias in the message, and no step is added.
  if (!TryTextToInt64(group, id))
    throw Exception("группа изменений \"" + group + "\" слоя " + layer->GetAlias() + " не является целым числом");
  auto step = Make<TPipelineControllerDefImpl>(kApplyChangeGroupName, "", kApplyChangeGroupStepOrder);
  // The two mappings fill the step's bag: "Слой" is taken from the pipeline parameter "Layer", and
  // the operation is a constant fixed now. It is written from the parsed number, so a group of "
  // 42 " goes in as "42".
  step->Get_ParamsMapping()->Add(
      Variant(Ptr<IInterface>(Make<TCallerParamMappingDefImpl>(kModLayerParam, "Параметры", "Layer", mdIn, ""))));
  step->Get_ParamsMapping()->Add(Variant(Ptr<IInterface>(
      Make<TCallerParamMappingDefImpl>(kModOperationParam, "Константа", std::to_string(id), mdIn, ""))));
  steps->Add(Variant(Ptr<IInterface>(step)));
}

void TApplyChangeGroupController::Perform(IParamValues* params) {
  constexpr const char* cls = "TApplyChangeGroupController";
  CheckRequiredParams(cls, params, {kModLayerParam, kModOperationParam});
  Ptr<ILayer> layer = params->Get_Value(kModLayerParam).AsItf<ILayer>();
  if (!layer) throw EBaseException(cls, "Perform", "не задан слой");
  // Resolved before the loop, so an unusable identifier is refused while the layer's rows are
  // still untouched.
  const std::int64_t operation = ModificationOperationOf(params, cls);
  // The kinds go on in the order modified, inserted, deleted. Each call gets a new bag, so
  // whatever one controller leaves in its bag cannot reach the next.
  for (const char* name : {kApplyModifiedName, kApplyInsertedName, kApplyDeletedName}) {
    Ptr<IParamValues> bag =
        NewParams({{kModLayerParam, Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))},
                   {kModOperationParam, Variant(static_cast<long long>(operation))}});
    CreateController(name)->Perform(bag.get());
  }
  // Runs once, after all three kinds, so their rows are accepted together as read data. An
  // exception in the loop skips it, and a layer without an active dataset has nothing to accept.
  if (TStaticSet* data = layer->GetData(); data && data->Active()) data->CommitUpdates();
}

void ConnectModificationSystemToLayer(ILayer& layer) {
  // The same test appears in GetCondition for mode 1; here it keeps all four handlers off other
  // layers.
  if (!layer.FromLayerData()) return;
  layer.ConnectController(layerevents::kConditions, Make<TModificationCommonLayerCondition>());
  layer.ConnectController(kModAssignParamsEvent, Make<TModificationAssignParamsController>());
  layer.ConnectController(layerevents::kAssignParams, Make<TModificationAssignParamsCommonController>());
  layer.ConnectController(kCalcPipelineEvent, Make<TModificationGroupPipeDescription>());
}

// ---------------------------------------------------------------------------
// Registration

void InitModule_uModificationHelpers() {
  // The first three names are the ones TApplyChangeGroupController creates controllers by, so they
  // have to stay the same constants in both places.
  RegisterController(kApplyInsertedName, Make<TApplyInsertedByKeysController>());
  RegisterController(kApplyModifiedName, Make<TApplyModifiedByKeysController>());
  RegisterController(kApplyDeletedName, Make<TApplyDeletedByKeysController>());
  RegisterController(kSaveModificationName, Make<TSaveModificationController>());
  RegisterController(kCanModifyKeyFieldsName, Make<TModificationCanModifyField>());
  RegisterController(kCheckUniqueKeysName, Make<TModificationCheckUniqueKeys>());
  RegisterController(kModificationImageIndexName, Make<TGetImageIndexForModification>());
  RegisterController(kShowModificationEditorName, Make<TModificationShowEditor>());
  RegisterController(kShowModificationResultName, Make<TModificationShowResult>());
  RegisterController(kCreateResultAsDetailName, Make<TModificationCreateItfAsDetail>());
  // This is the name the added pipeline step carries; registering the controller under another one
  // would leave the step without its target.
  RegisterController(kApplyChangeGroupName, Make<TApplyChangeGroupController>());
  // The wiring is published under a text name, so layer code can reach it without calling the
  // function directly.
  SetLayerHandlerRoutine("ConnectModificationSystemToLayer",
                         [](ILayer& layer) { ConnectModificationSystemToLayer(layer); });
}

namespace {
// Evaluated at load time only to hand over the routine; the controllers themselves are registered
// when that routine is called.
const bool kRoutineSetModificationHelpers =
    (SetModuleInitRoutine(kModificationHelpersUnit, &InitModule_uModificationHelpers), true);
}  // namespace

}  // namespace vt
