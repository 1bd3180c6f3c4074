#pragma once
// The budget-classification parameter of input forms: the user restricts a
// list of header records to those whose detail (reached by a detail path)
// holds rows of chosen classification codes.
//
//   "Платформа.ПараметрыОграничений.ДобавитьПараметрФормыВвода"
//       {"КоллекцияПараметров", "ПутьКДетализации"; "Контекст"}: puts the
//       parameter of the description "…Параметр.ФормаВводаКБК" (again) into
//       the collection, with the form context and the detail path in its
//       context;
//   "…ФормыВвода.ИнициализироватьПеречень" {"Параметр"}: one child per
//       classification field that "…ФормыВвода.ПоляФильтрации" lists for the
//       form context, named "$BudgetClsField.<field>";
//   "…ФормыВвода.ПолучитьРезультат" {"Параметр"}: the children's results
//       with "$BudgetClsFilter" = 1, "$BudgetClsFilter.ПутьКДетализации" and
//       "$BudgetClsFilter.КонтекстФормВвода"; nothing when the row is off or
//       the children give nothing;
//   "…ФормыВвода.ФильтроватьЗаголовок" {"Слой"}: keeps in an opened header
//       layer only the records whose detail has a row that meets the
//       children's conditions. Each record is opened anew (a layer of the
//       header's alias over the same entity manager, restricted to the
//       record's "ID"), its detail path is walked, and every detail is opened
//       with the conditions handed over by the detail's owner and filtered by
//       them in memory; the classification fields are renamed per detail
//       layer by "…ФормыВвода.ПоляВИсточниках" (rows of another form context
//       are passed over; a field renamed "-" is not in that layer). The
//       project's "Progress" service shows the walk and can cancel it: the
//       records found failing so far go, the others stay.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kBudgetClsFilterName = "$BudgetClsFilter";
inline constexpr const char* kBudgetClsFieldPrefix = "$BudgetClsField";
inline constexpr const char* kBudgetClsParamComponent = "Платформа.ПараметрыОграничений.Параметр.ФормаВводаКБК";
inline constexpr const char* kInputFormFilterFieldsLayer = "Платформа.ПараметрыОграничений.ФормыВвода.ПоляФильтрации";
inline constexpr const char* kInputFormSourceFieldsLayer = "Платформа.ПараметрыОграничений.ФормыВвода.ПоляВИсточниках";
inline constexpr const char* kDoBudgetClsParamControllerName =
    "Платформа.ПараметрыОграничений.ФормыВвода.ФильтроватьЗаголовок";
inline constexpr const char* kBudgetClsProgressCaption = "Фильтрация данных по бюджетной классификации";

class TAddBudgetClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TInitBudgetClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetBudgetClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// One shared instance: the state of a run lives in it while the run goes
// (the detail's parameter hand-over reaches it in mode 1). A run started
// while another goes (by a detail's own handlers) keeps its own state: the
// outer run's is put aside and comes back when the inner one ends.
class TDoBudgetClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // Adds the filter variables to the hand-over's target ("ОписаниеПередачи").
  void AssignParams(IParamValues* params);
  // True when the record of the layer passes the check of the detail path.
  bool CheckDetail(const std::string& path, ILayer& layer);

  // 0 normal, 1 while a detail is obtained.
  int Mode() const { return state_.mode; }

 private:
  struct TState {
    int mode = 0;
    Ptr<IVariables> filter;                                    // "$Layer.<name>" = value
    std::vector<std::pair<std::string, std::string>> plain;    // field -> name in the current detail layer
    bool mapping = false;
    Ptr<ILayer> fieldMap;                                      // the field-map layer; nil: no renaming
  };
  void run(ILayer& header);
  TState state_;
};

}  // namespace vt
