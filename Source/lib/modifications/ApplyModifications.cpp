// Laying one operation's amendment rows onto an open layer by its keys.

#include "lib/modifications/ModificationHelpers.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A switch of the target's context read as a boolean: the texts "false",
// "нет" and "0" (any case) are false as well as the numbers 0.
bool ApplyModificationsSwitch(const Variant& value) {
  if (value.IsString()) {
    // Trimming and lowering come first, so " FALSE " is off. Blank text is off too, while a text
    // outside the list, such as "no", is on.
    const std::string t = LowerCase(Trim(value.AsString()));
    if (t.empty() || t == "false" || t == "0" || t == "нет") return false;
    return true;
  }
  return VarToBoolean(value);
}

// "$Modifications.SourceData": the target holds base rows unless the value
// equals 0.
bool ApplyModificationsSourcePresent(IVariables* context) {
  // With no context, no variable or a cleared value the target counts as holding base rows. A text
  // switches this off when it parses to 0; "abc" does not parse and leaves it on.
  if (!context || !context->Has(kModSourceDataVar)) return true;
  const Variant value = context->Value(kModSourceDataVar);
  if (value.IsClear()) return true;
  if (value.IsString()) {
    std::int64_t n = 0;
    return !(TryTextToInt64(Trim(value.AsString()), n) && n == 0);
  }
  if (value.IsNumeric()) return value.AsDouble() != 0;
  return true;
}

}  // namespace

// Resolves both layers and leaves the laying itself to the subclass through InnerPerform. The
// restrictions are optional: GetModification gets a null pointer when the parameter is absent.
void TModificationBaseController::Perform(IParamValues* params) {
  CheckRequiredParams(ClassName(), params, {kModLayerParam, kModOperationParam});
  Ptr<ILayer> target = ItfCast<ILayer>(params->Get_Value(kModLayerParam), "ILayer");
  const std::int64_t operation = ModificationOperationOf(params, std::string(ClassName()) + ".Perform");
  Ptr<IVariables> restrictions;
  if (ParamPresent(params, kModRestrictionsParam))
    restrictions = ItfCast<IVariables>(params->Get_Value(kModRestrictionsParam), "IVariables");
  Ptr<ILayer> modification = GetModification(*target, operation, restrictions.get());
  InnerPerform(params, *target, *modification);
}

Ptr<ILayer> TModificationBaseController::GetModification(ILayer& target, std::int64_t operation,
                                                         IVariables* restrictions) {
  Ptr<IInterface> managerItf = target.GetManager();
  Ptr<TLayersManager> manager = Query<TLayersManager>(managerItf);
  if (!manager) manager = FindLayersManager();
  if (!manager) throw EBaseException(ClassName(), "GetModification", "нет менеджера слоёв");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(target.GetLayerID()), 0, layer);
  if (!layer) throw EBaseException(ClassName(), "GetModification", "не удалось создать слой поправок");
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IVariables> source = target.GetContextParams();
  if (!source) source = CoVariables::Create();
  Ptr<IParamValues> bag = NewParams({{kModLayerParam, Variant(Ptr<IInterface>(layer))},
                                     {"ПараметрыИсточника", Variant(Ptr<IInterface>(source))},
                                     {"ПараметрыПриемника", Variant(Ptr<IInterface>(context))}});
  // The event comes before the kind and the operation are set, so the two values below replace
  // anything a handler left under those names.
  layer->FireEvent(kModAssignParamsEvent, bag.get());
  // Bound values: the field conditions turn them into UpdateStatus = kind
  // and UpdateGroupIndex = operation.
  context->SetValue(kModStatusVar, Variant(GetModificationType()));
  context->SetValue(kModGroupIndexVar, Variant(static_cast<long long>(operation)));
  // The restrictions must be in the context before Open, which receives it as the conditions for
  // the amendment rows.
  if (restrictions) context->Assign(restrictions);
  layer->Open(context, true);
  return layer;
}

// The subclass's key mapping comes first, then the constants. For kind 2 and operation 57 the tail
// sets the status field to 2 and the group field to 57, and ID=ID carries over the amendment row's
// ID.
std::string TApplyModificationBaseController::ModificationOptions(ILayer& target, bool sourceDataPresent,
                                                                  std::int64_t operation) {
  return GetModificationMapping(target, sourceDataPresent) + ";" + kUpdateStatusField + "=" +
         std::to_string(GetModificationType()) + ";" + kUpdateGroupIndexField + "=" + std::to_string(operation) +
         ";ID=ID";
}

void TApplyModificationBaseController::InnerPerform(IParamValues* params, ILayer& target, ILayer& modification) {
  // A missing, closed or empty amendment set ends the work before the target is examined, so an
  // unopened target raises an error just when there are rows to lay.
  TStaticSet* source = modification.GetData();
  if (!source || !source->Active() || source->IsEmpty()) return;
  TStaticSet* data = target.GetData();
  if (!data || !data->Active())
    throw EStaticSetExpected(ClassName(), "InnerPerform", "в Layer.Data требуется TStaticSet");
  Ptr<IVariables> context = target.GetContextParams();
  const bool sourceDataPresent = ApplyModificationsSourcePresent(context.get());
  bool collapse = true;
  if (context && context->Has(kModCollapseVar)) collapse = ApplyModificationsSwitch(context->Value(kModCollapseVar));
  // Without collapsing the amendment rows go in as they are, with no key matching, and are marked
  // unmodified. Collapsing is the default when the context does not carry the switch.
  if (!collapse) {
    data->PumpData(*source, usUnmodified);
    return;
  }
  const std::int64_t operation = ModificationOperationOf(params, std::string(ClassName()) + ".InnerPerform");
  data->GroupData(source, ModificationOptions(target, sourceDataPresent, operation));
}

namespace {

std::string ApplyModificationsKeys(ILayer& target) {
  Ptr<ILayerDescription> d = target.GetDescription();
  if (!d) throw Exception("TApplyModificationBaseController.GetModificationMapping: у слоя нет описания");
  return d->GetKeyList();
}

std::string ApplyModificationsSelfMapping(ILayer& target) {
  Ptr<ILayerDescription> d = target.GetDescription();
  if (!d) throw Exception("TApplyModificationBaseController.GetModificationMapping: у слоя нет описания");
  return d->GetSelfMapping();
}

// With no base rows there is nothing for an amendment to match, so it has to be allowed to insert
// its own row.
const char* ApplyModificationsInsert(bool sourceDataPresent) {
  return sourceDataPresent ? "insert=false;" : "insert=true;";
}

}  // namespace

// For a key list "K", a self mapping "S=S" and base rows present this gives
// "default=false;insert=false;keys=K;S=S".
std::string TApplyModifiedByKeysController::GetModificationMapping(ILayer& target, bool sourceDataPresent) {
  return std::string("default=false;") + ApplyModificationsInsert(sourceDataPresent) + "keys=" +
         ApplyModificationsKeys(target) + ";" + ApplyModificationsSelfMapping(target);
}

// The flag is ignored: update=false stands in both cases and no insert option is given, which
// leaves that to GroupData's default.
std::string TApplyInsertedByKeysController::GetModificationMapping(ILayer& target, bool) {
  return "default=false;update=false;keys=" + ApplyModificationsKeys(target) + ";" +
         ApplyModificationsSelfMapping(target);
}

// No self mapping is added, so beside the keys the mapping names just the status, the group and
// the ID that ModificationOptions appends.
std::string TApplyDeletedByKeysController::GetModificationMapping(ILayer& target, bool sourceDataPresent) {
  return std::string(ApplyModificationsInsert(sourceDataPresent)) + "default=false;keys=" +
         ApplyModificationsKeys(target);
}

}  // namespace vt
