#pragma once
// Macros of calculated layers: scripts of the configuration registry that
// run around a layer's calculation, named by the layer description's
// macros name as a comma list,
//
//   <root>\Ресурсы\Макросы\Слои\<alias>\<name>
//
// (<root> "Толвар", or "Кельв" in the remote-workplace edition). Names
// without "+" run before the calculation, names with "+" after it (without
// the "+"): "A,+B" runs A before and B after. A macro gets one argument, a
// named-values object with "Layer" (the layer's scripting face),
// "LayerData" (an adapter over its dataset) and, when sources are given,
// "SourceLayers" (per source name an adapter over that source's data).
//
// The layer's export and import run the procedures "Экспорт" and "Импорт"
// of "Ресурсы\Макросы\Слои\ЭкспортИмпортДанных" the same way
// (TLayerSolver::CallMacrosForLayer, installed for every layer).
//
// Macros are read only below the edition's root: a layer alias that cannot
// name one folder is refused, and the script engine has no file, process or
// network access.

#include <string>

namespace vt {

inline constexpr const char* kCalcMacrosFolder = "Ресурсы\\Макросы\\Слои";

// The folder of a layer's calculation macros below the root; raises
// "TLayerSolver.ExecScripts: псевдоним слоя не может быть именем папки
// макросов: <alias>" for an alias that would leave the layers' folder.
std::string CalcMacrosFolder(const std::string& alias);

}  // namespace vt
