#pragma once
// Reading a parameter panel into constraint-result variables: for every
// switched-on parameter with a value, the value under the parameter's name
// and its operator under the name + ".Ограничение" (the names the layer's
// field conditions look for when a parameter is named "$Layer." + field).

#include "lib/foundation/ParamBaseItf.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kReadParamsFromModelName = "Платформа.ПанельПараметров.СчитатьОграничения";
inline constexpr const char* kConstraintSuffix = ".Ограничение";

// Panel value types the reader treats apart.
inline constexpr int kPanelNumericClassifier = 6;
inline constexpr int kPanelStringClassifier = 22;
inline constexpr int kPanelLayer = 15;

// The constraint-result variables of a panel model (a new object).
Ptr<IVariables> ReadParamsFromModel(IParamsConstraint* model);

// {"Представление", "Модель"} in (both required), "Параметры" out.
class TReadParamsFromModelVules : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
