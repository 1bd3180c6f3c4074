#pragma once
// Layers made from a description in memory and the conditions of a
// controller rendered as SQL text with their bound values.

#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt::behaviourtest {

struct TFieldSpec {
  const char* Name;
  int Type;
  int Role;
  const char* Mask = "";
};

inline Ptr<ILayer> NewLayer(const std::string& alias, const std::vector<TFieldSpec>& fields, bool multiBudget = false) {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(501);
  ds.FieldByName("Name")->SetAsString("Тест");
  ds.FieldByName("TableName")->SetAsString("LayerData");
  ds.FieldByName("Alias")->SetAsString(alias);
  if (multiBudget) ds.FieldByName("IsMultiBudget")->SetAsInteger(1);
  ds.Post();
  TLayerFieldsDescription& f = d->Fields();
  f.DataSet().Open();
  int id = 1;
  for (const auto& spec : fields) {
    f.Append();
    f.SetID(id++);
    f.SetFieldName(spec.Name);
    f.SetDBName(spec.Name);
    f.SetDisplayLabel(spec.Name);
    f.SetFieldType(spec.Type);
    f.SetFieldRole(spec.Role);
    f.SetMask(spec.Mask);
    f.SetFieldSize(spec.Type == 3 ? 255 : 0);
    f.SetSaveIntoDB(true);
    f.Post();
  }
  return Ptr<ILayer>(TLayer::Create(d));
}

using TValues = std::vector<std::pair<std::string, Variant>>;

inline Ptr<IVariables> Context(const TValues& values) {
  Ptr<IVariables> context = CoVariables::Create();
  for (const auto& [name, value] : values) context->SetValue(name, value);
  return context;
}

// The SQL text of a condition with its bound values after " | " (dates
// marked), "-" for none.
inline std::string Render(const Ptr<IDocCondition>& c) {
  if (!c) return "-";
  TSqlCondition sql = c->GetSQL();
  std::string text = sql.text;
  for (const auto& [name, value] : sql.params)
    text += " | " + value.AsString() + (value.type() == VarType::Date ? " (дата)" : "");
  return text;
}

// The condition the controller answers for the context on the layer.
inline std::string ConditionOf(TConditionController& controller, const Ptr<ILayer>& layer, const TValues& values,
                               int mode = 1) {
  auto event = Make<TConditionEvent>(layer ? Query<IInterface>(layer) : nullptr, Context(values),
                                     static_cast<std::uint8_t>(mode));
  Ptr<IDocCondition> c;
  controller.GetCondition(event.get(), c);
  return Render(c);
}

// The values of the current row's fields (names separated by commas) as
// texts joined by spaces, "null" for a null.
inline std::string Row(TStaticSet& d, const char* fields) {
  std::string line;
  for (const std::string& f : Split(fields, ',')) {
    const Variant v = d.FieldByName(f)->Value();
    line += (line.empty() ? "" : " ") + (v.IsClear() ? std::string("null") : v.AsString());
  }
  return line;
}

// The message of what the call raises, or "" when it raises nothing.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace vt::behaviourtest
