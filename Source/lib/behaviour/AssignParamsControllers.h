#pragma once
// The parameter-passing controllers of "ПередачаПараметров": which values
// of a layer's context cross into the context it makes for another layer,
// by the assignment variant (1 calculation source, 2 control layer,
// 3 handbook, 4 copy of a checked layer, 5 detail, 6 key check, 7 constraint
// check, 8 register). The layers manager connects them in the order
// TLayerFieldsAssignParamsController, TDateAssignParamsController,
// TStateAssignParamsController, TRejectDocAssignParamsController,
// TTaskFacialAccClsAssignParamsController, TUserAssignParamsController,
// TStatesAssignParamsController. Two more are registered by name for
// descriptions to attach.

#include "lib/foundation/ConditionEvents.h"
#include "platform/itf/Controller.h"

namespace vt {

// Registered names.
inline constexpr const char* kAllowNotAcceptedForHandbookName =
    "Платформа.Слои.РазрешитьВыборНепринятыхДокументовИзСправочника";
inline constexpr const char* kAllowNotAcceptedForCalculateName =
    "Платформа.Слои.РазрешитьВыборНепринятыхДокументовПриВычисленияхДелфи";
inline constexpr const char* kShowNotAcceptedParam = "ПоказыватьНеутвержденныеДокументыВСправочнике";

// v = 1: "ТипДатыУнивер", "НачальнаяДата", "КонечнаяДата".
class TDateAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// Accepted documents only for calculation sources without a date kind
// (v = 1), control layers and checked copies (v = 2, 4); the handbook
// switches of state filtering (v = 3).
class TStateAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// v = 1: "Задачи.ВыбиратьОтклоненные".
class TRejectDocAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// v = 1 to 4: the task's personal account "ЛицевойСчетЗадачи" becomes
// "$Layer.FacialAccCls".
class TTaskFacialAccClsAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// v = 1: "$Layer.OwnerUser", "$Layer.ExecuterUser".
class TUserAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// v = 1 or 4: "КодыСостояний". Requires "ОписаниеПередачи".
class TStatesAssignParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Attached by descriptions with the parameter "ДоступныеПоля" (field names,
// comma-separated): the handbook (v = 3) of a listed field ("ИмяПоля" of the
// calling event) also offers documents not yet accepted.
class TAllowNotAcceptedStateForHandbook : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Requires "ВариантПрисвоения" and "ПараметрыПриемника": a calculation
// source (v = 1) without a date kind gets neither a state nor a date
// restriction.
class TAllowNotAcceptedStateForCalulate : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The creators of the standard ones and the two registered names.
void RegisterAssignParamsControllers();

}  // namespace vt
