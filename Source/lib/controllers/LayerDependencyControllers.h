#pragma once
// Layer controllers that answer where a layer's data comes from and put
// layers into dependency order.
//
// "Платформа.Слои.ПолучитьАлиасыСлоевИсточников" (TGetDependenciesForLayer):
// bag "АлиасСлоя" (required); answers "Результат", the aliases the layer
// depends on (reference fields, links to other layers' data, the source
// layers of its calculation) as comma text.
// "Платформа.Слои.ПолучитьДанныеИсточников" (TGetLayerCalcSources): bag
// "Слой"; answers "Источники", the source layers of the layer's current
// calculation, or none outside a calculation.
// "Платформа.Слои.ПолучитьАлгоритмВычисленияСлоя" (TGetLayerCalcSolveInfo):
// bag "Слой"; answers "Алгоритм", a dataset adapter over the layer's
// compiled calculation steps.
// "Платформа.Слои.СортировкаСлоевПоЗависимостям"
// (TLayerSortByDependencyController): bag "Слои" (comma text) or "Датасет"
// with "ИмяПоля"; options "ДобавитьВсе", "Рекурсивно", "Обратить". Answers
// "Слои" sorted (captions and referenced layers first), "Список" (the
// working set) and, with "Датасет", each record's position in the field
// "Layers_DependencyOrder".

#include <set>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

inline constexpr const char* kGetDependenciesControllerName = "Платформа.Слои.ПолучитьАлиасыСлоевИсточников";
inline constexpr const char* kGetCalcSourcesControllerName = "Платформа.Слои.ПолучитьДанныеИсточников";
inline constexpr const char* kGetCalcSolveInfoControllerName = "Платформа.Слои.ПолучитьАлгоритмВычисленияСлоя";

class TGetDependenciesForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The text after the leading "@" up to the first ":" (all of it without).
  static std::string ExtractAliasFromFormula(const std::string& formula);
};

class TGetLayerCalcSources : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetLayerCalcSolveInfo : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerSortByDependencyController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The distinct values (ignoring case) of one field as comma text.
  static std::string GetFieldValueFromDataset(TStaticSet& dataSet, const std::string& fieldName);
  // Writes each record's position of its fieldName value in sorted (from 0,
  // -1 when absent) into "Layers_DependencyOrder", adding the field first
  // when the dataset lacks it.
  static void SetSortOrderInDataset(TStaticSet& dataSet, const std::string& fieldName,
                                    const std::vector<std::string>& sorted);

 private:
  struct TWalk;
  static void AddLayerDependencies(TWalk& walk, const std::string& alias);
};

}  // namespace vt
