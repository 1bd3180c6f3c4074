#pragma once
// The controllers of the parameter panel's view: the rows that show the
// parameters of a panel model in the parameter inspector (one row per
// parameter, by value type, and the operator row of a numeric or string
// parameter), the model-side making of a parameter from the templates
// assembly, the flag rows of an enumeration, the relays between a row and
// its parameter in both directions, the child binds of the rows kept in
// the main bind's cache, removal, search and folding of the panel.
// They are registered by the layer-views routine under the names
// "Платформа.ПанельПараметров...." of its table.

#include <string>

#include "platform/itf/Controller.h"

namespace vt {

struct IParamBase;

// A new controller of the panel class named (nil for a class not built
// here).
Ptr<IController> NewParamsPanelController(const char* className);

// The bind definition of a row: by the row's key (an operator row), then by
// the value type of its parameter.
std::string ParamBindDefName(const std::string& rowKey, int valueType);

// The operator of a caption of the operator row ("Равно" "=", ...; letter
// case ignored); false for any other text.
bool ConditionTypeOfCaption(const std::string& caption, std::string& op);

}  // namespace vt
