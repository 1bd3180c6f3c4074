/*
 * Adjusts a layer's restrictions and a detail's link fields while the layer events are handled.
 * The first controller moves plain field values out of the layer's parameters and joins them into
 * one condition that also admits nulls. The second walks the records of an opened detail and
 * writes the link values into them, replacing what the fields held. Both change the objects they
 * are given in place.
 */
#include "lib/controllers/ParamConditionControllers.h"

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerDetails.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerParamName = "Слой";
constexpr const char* kLayerParamsParam = "ПараметрыСлоя";
constexpr const char* kConditionVariable = "Condition";
constexpr const char* kLayerValuePrefix = "$Layer";
constexpr const char* kOperatorSuffix = ".Ограничение";

Ptr<IVariables> VariablesOf(const Variant& v) { return v.IsInterface() ? v.AsItf<IVariables>() : nullptr; }

}  // namespace

void TConvertLayerParamsToConditionWithNull::Perform(IParamValues* params) {
  CheckRequiredParams("TConvertLayerParamsToConditionWithNull", params, {kLayerParamName, kLayerParamsParam});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kLayerParamName), "ILayer");
  Ptr<IVariables> target = ItfCast<IVariables>(params->Get_Value(kLayerParamsParam), "IVariables");
  // The walk goes over a copy: values are taken out of the parameters
  // themselves.
  Ptr<IVariables> copy = CoVariables::Create();
  copy->Assign(target.get());
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  auto cc = ConditionConstructor();
  Ptr<IDocCondition> all;
  for (int i = 0; i < copy->Count(); ++i) {
    const std::string name = copy->NameAt(i);
    if (name.rfind(kLayerValuePrefix, 0) != 0) continue;
    // The field name follows "$Layer.".
    const std::string field = name.size() > 7 ? name.substr(7) : std::string();
    if (field.find(kOperatorSuffix) != std::string::npos) continue;
    // Find also makes the field current in the description list, which the next line relies on. An
    // entry whose field the list does not know stays in the parameters.
    if (!fields || field.empty() || !fields->Find(field)) continue;
    Ptr<ILayerFieldDescription> fd = fields->GetCurrentFieldDescription();
    if (!fd) continue;
    const Variant value = ConvertValueForCondition(copy->ValueAt(i), *fd, false);
    Ptr<IDocCondition> equal = cc->Operation(coEqual, {Variant(cc->FieldOperand(field)), value});
    Ptr<IDocCondition> c = AddNullValuesInCondition(equal, field);
    // With "$Layer.A" = 1 and "$Layer.B" = 2 this grows to (A = 1 or A is null) and (B = 2 or B is
    // null); the first converted field has nothing to be joined with.
    all = all ? cc->Operation(coAnd, {Variant(all), Variant(c)}) : c;
    // The entry leaves the parameters once its condition is part of the result. The indexes of the
    // walk are not disturbed, as they belong to the copy.
    target->Remove(name);
  }
  if (!all) return;
  // A condition that is already stored is narrowed with AND, not replaced. If no entry was
  // converted, the return above leaves it untouched.
  if (target->Has(kConditionVariable)) {
    Ptr<IDocCondition> stored =
        ItfCast<IDocCondition>(target->Value(kConditionVariable), "IDocCondition", true);
    target->SetValue(kConditionVariable, Variant(cc->Operation(coAnd, {Variant(stored), Variant(all)})));
  } else {
    target->SetValue(kConditionVariable, Variant(all));
  }
}

void TFillNullKeysInDetailFromCaption::Perform(IParamValues* params) {
  CheckRequiredParams("TFillNullKeysInDetailFromCaption", params,
                      {kCaptionParam, kDetailParam, kDetailNameParam, "ОписаниеСвязи"});
  if (params->CheckValue("ИменаОбрабатываемыхДетализаций")) {
    const Variant names = params->Get_Value("ИменаОбрабатываемыхДетализаций");
    const std::string list = names.IsClear() ? std::string() : names.AsString();
    if (!list.empty()) {
      const std::string detail = params->Get_Value(kDetailNameParam).AsString();
      // The commas put around both texts make whole names match: "AB" is not found in "ABC,D",
      // because ",AB," does not occur in ",ABC,D,". An absent or empty list lets all details
      // through.
      if (("," + UpperCase(list) + ",").find("," + UpperCase(detail) + ",") == std::string::npos) return;
    }
  }
  const Variant linksValue = params->Get_Value("ОписаниеСвязи");
  Ptr<IList> links = linksValue.IsInterface() ? linksValue.AsItf<IList>() : nullptr;
  if (!links) return;
  Ptr<ILayer> caption = ItfCast<ILayer>(params->Get_Value(kCaptionParam), "ILayer");
  Ptr<ILayer> detail = ItfCast<ILayer>(params->Get_Value(kDetailParam), "ILayer");
  TStaticSet* captionData = caption->GetData();
  TStaticSet* data = detail->GetData();
  if (!data || !data->Active()) return;
  for (data->First(); !data->Eof(); data->Next()) {
    for (int i = 0; i < links->Count(); ++i) {
      Ptr<IDetailRefFieldInfo> link = links->Get(i).AsItf<IDetailRefFieldInfo>();
      if (!link) continue;
      std::string value;
      // Kind 0 reads the named field of the caption's current record, and a null there skips the
      // link, so the detail keeps its own value. Kind 1 uses the source name itself as the
      // constant to write. Other kinds are skipped.
      if (link->GetSourceKind() == 0) {
        if (!captionData) continue;
        TField* source = captionData->FieldByName(link->GetSourceName());
        if (source->IsNull()) continue;
        value = source->AsString();
      } else if (link->GetSourceKind() == 1) {
        value = link->GetSourceName();
      } else {
        continue;
      }
      // Editing begins at the first link that yields a value, so a record whose links were all
      // skipped is not put into edit state here and needs no Post below.
      if (data->State() == TDataSetState::dsBrowse) data->Edit();
      // Link values are the engine's own writes: a read-only key field takes
      // them too.
      SetStoredText(*data->FieldByName(link->GetFieldName()), value);
    }
    if (data->State() != TDataSetState::dsBrowse) data->Post();
  }
}

}  // namespace vt
