/*
 * Flattens a parameter panel into named variables in a single pass: a parameter contributes its
 * value and then, where one applies, its operator under a suffixed name. The controller only
 * unpacks the model from its bag, runs that pass and puts the new set back into the same bag.
 */
#include "lib/handbooks/ReadParamsFromModel.h"

#include "platform/core/Collections.h"

namespace vt {

Ptr<IVariables> ReadParamsFromModel(IParamsConstraint* model) {
  Ptr<IVariables> result = CoVariables::Create();
  // A null model or a missing list yields an empty set, not null, so callers can use the result
  // directly.
  Ptr<IList> params = model ? model->Get_Params() : nullptr;
  for (int i = 0; params && i < params->Count(); ++i) {
    Ptr<IParamBase> p = params->Get(i).AsItf<IParamBase>();
    if (!p) continue;
    // Every reading fires the parameter's value event: a handler may answer
    // differently each time, and the value written is the third reading.
    if (p->Get_Value().IsNull()) continue;
    if (p->Get_Value().AsString().empty()) continue;
    if (!p->Get_Enabled()) continue;
    const std::string name = p->Get_Name();
    // A layer parameter hands over its tag instead of its value, yet the checks above still
    // require a non-empty value.
    if (p->Get_ValueType() == kPanelLayer)
      result->SetValue(name, Variant(p->Get_Tag()));
    else
      result->SetValue(name, p->Get_Value());
    const std::string op = p->Get_ConditionType();
    if (op.empty()) continue;
    const int type = p->Get_ValueType();
    // The value is already written at this point; for these two classifiers only the "between"
    // operator is left out.
    if ((type == kPanelNumericClassifier || type == kPanelStringClassifier) && op == "between") continue;
    result->SetValue(name + kConstraintSuffix, Variant(op));
  }
  return result;
}

void TReadParamsFromModelVules::Perform(IParamValues* params) {
  CheckRequiredParams("TReadParamsFromModelVules.Perform", params, {"Представление", "Модель"});
  Ptr<IParamsConstraint> model = ItfCast<IParamsConstraint>(params->Get_Value("Модель"), "IParamsConstraint");
  Ptr<IVariables> result = ReadParamsFromModel(model.get());
  params->Set_Value("Параметры", Variant(result));
}

}  // namespace vt
