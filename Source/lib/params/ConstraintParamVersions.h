#pragma once
// Three controllers that complete the parameter kinds of the descriptions:
//
//   TAddVersionParamController {"ПараметрСлой", "КоллекцияПараметров"}
//       the data-version parameter "$Version.ВерсияДанных" of the layer the
//       layer parameter points at (a pick list of the layer's versions, the
//       current one chosen), with the flag "$Version.ВыбратьБезОграничений";
//       a layer without versions leaves none in the collection;
//   TCustomizeParamsStateController {"СхемаСостояний", "ПараметраОграничений",
//       "ИмяКомпонента"} the parameter of the description named, its pick
//       list the states of the workflow scheme (last state first);
//   TSetCollapsedParamController {"Параметр"} passes a row's collapsing or
//       expanding on to its parameter (its event "СвернутьРазвернутьПараметры").
//
// None of them answers in the caller's bag.

#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kVersionParamName = "$Version.ВерсияДанных";
inline constexpr const char* kPickListParamComponent = "Платформа.ПараметрыОграничений.Параметр.ВыпадающийСписок";
inline constexpr const char* kFlagParamComponent = "Платформа.ПараметрыОграничений.Параметр.Флаг";

class TAddVersionParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The version parameter with its result controller; nil without the
  // pick-list description.
  Ptr<IParamDescription> CreateLayerParam();
  // The flag of choosing every version; nil without the flag description.
  Ptr<IParamDescription> CreateSelectAllVerParam();
};

class TCustomizeParamsStateController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetCollapsedParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
