#pragma once
// The named actions of constraint-parameter collections:
//   "Платформа.ПараметрыОграничений.ИнициализацияПараметров"  {"ПараметрыОграничений"}
//       initialises the collection (its parameters' init events in turn);
//   "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени"    {"ИмяПараметра", "Параметры"}.

#include "platform/itf/Controller.h"

namespace vt {

class TInitConstraintParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

void InitModule_uConstraintParamsControllers();

}  // namespace vt
