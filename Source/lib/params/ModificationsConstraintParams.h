#pragma once
// The amendment parameter of a screen over amendments to a draft law: a
// pick list of the projects ("Закон.Данные.ПроектыЗаконов"); choosing one
// unfolds it into one flag per amendment of the project (ticked when the
// amendment is accepted and not rejected) and four fixed children: the
// request context ("$Modifications.RequestContext"), the request state
// ("…List.Accepted"), the collapse switch ("…List.Collapse") and the source
// data switch ("…List.SourceData"). Its result names the project, the
// ticked amendments and the switches for the amendment controllers.
//
// The unit's registration routine puts its names into "System.Controllers"
// from within the constraint-parameter controllers' own routine; names
// whose class is still to come are listed by `vantor info --pending`.
//
// Also here: the request-restriction parameter's own controllers (a bill
// unfolding into amendments and their requests; a request ticked applies
// it to the shown layer through "РеестрПоправок.ПоправкиКЗакону.ПрименитьЗаявки")
// and the lock answer over it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IParamDescription;
struct IVariables;

inline constexpr const char* kModifDocumentParamName = "$Modifications.DocumentID";
inline constexpr const char* kModifListParamName = "$Modifications.List";
inline constexpr const char* kModifRequestContextName = "$Modifications.RequestContext";
inline constexpr const char* kApplyRequestsControllerName = "РеестрПоправок.ПоправкиКЗакону.ПрименитьЗаявки";
inline constexpr const char* kRequestRestrictionContextName = "ОграничениеПоЗаявкам";

#define VT_MODIF_PARAM_CONTROLLER(Name)                                     \
  class Name : public TBaseObject, public virtual IController {          \
   public:                                                               \
    void Perform(IParamValues* params) override;                         \
  };

// "…Параметр.Поправки.ДобавитьПараметр" {"ПараметрСлой",
// "КоллекцияПараметров", "Представление"; "ПроверятьДанные"}: the project
// parameter "$Modifications.DocumentID" next to a layer parameter.
VT_MODIF_PARAM_CONTROLLER(TAddParamsController)
// "…Параметр.Поправки.СинхронизироватьВерсию" {"Параметр"}: the data-version
// row shows the version of the chosen project's assembly and is locked
// while a project is chosen.
class TSyncVersionWithDocumentParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 private:
  Ptr<IInterface> versions_;  // the versions helper, made on first use
};

// "…Параметр.Поправки.ИнициализироватьПараметр" {"Параметр"}: expandable,
// read-only, the projects' pick list appended.
VT_MODIF_PARAM_CONTROLLER(TInitParamsController)
// "…Параметр.Поправки.УстановитьЗначение" {"Объект", "Параметр"}: the
// children of the chosen project, the row expanded.
VT_MODIF_PARAM_CONTROLLER(TSetParamsController)
// "…Параметр.Поправки.ПолучитьРезультат" {"Параметр"}; the names of the
// project and list variables may be given in the bag under their own
// names.
VT_MODIF_PARAM_CONTROLLER(TGetParamsController)
// Not registered: answers one amendment flag's "ПолучитьРезультат" with
// "$Modifications.ID" (its identifier when ticked, else empty).
VT_MODIF_PARAM_CONTROLLER(TGetModifValueParamController)
// "…Параметр.НаИзменениеЗначения" {"Параметр", "УстановитьЗначение",
// "НаИзменениеЗначения"}: the setter, then the follow-up when the value
// changed.
VT_MODIF_PARAM_CONTROLLER(TOnChangeValueController)
// "…Параметр.ОчиститьПодчиненныеПараметры" {"Параметр"}: the children go;
// the row under "Объект" collapses when the value is empty.
VT_MODIF_PARAM_CONTROLLER(TCollapsedChildOnClearParentParamsController)

// "Платформа.ПараметрыОграничений.ИнициализироватьПараметрПоправка"
// {"Параметр"}: expandable.
VT_MODIF_PARAM_CONTROLLER(TInitParamModifController)
// "…Параметр.ДобавитьПараметрыПоПоправке" {"Параметр"}: a pick list of
// the single item "Очистить=" is filled with the bills; otherwise the
// chosen bill unfolds into "Поправки" with one check per amendment.
VT_MODIF_PARAM_CONTROLLER(TAddModifParamsController)
// Not registered: one amendment's "УстановитьСостояниеЧек" {"Параметр",
// "Состояние"}: ticked, its requests below "Заявки"; unticked, its
// requests go and those still ticked elsewhere are applied again.
VT_MODIF_PARAM_CONTROLLER(TGetModifValueController)
// "…Параметр.ПересчитатьСостояниеЗаявок" {"Параметр", "Состояние"}: a
// request ticked is applied to the layer; otherwise the layer is opened
// again and every request still ticked is applied.
VT_MODIF_PARAM_CONTROLLER(TGetRequestValueController)
// "Платформа.Блокировки.БлокироватьСлойПриПримененииЗаявок" {"Модель"}:
// "Результат" false when a request of the layer's request restriction is
// ticked, true otherwise (errors of the walk count as none ticked).
VT_MODIF_PARAM_CONTROLLER(TBlockLayerWithRequestController)

// "Платформа.ПараметрыОграничений.Параметр.ДобавитьПараметр" {"ТипПараметра",
// "КоллекцияПараметров", "Имя", "Подпись"}: a parameter of the kind added
// to a panel model (through the panel's own adding controller, the kind
// mapped to a panel type) or to a constraint-parameter collection (from the
// kind's description record, with its optional sub-parameters).
VT_MODIF_PARAM_CONTROLLER(TAddParamToConstraintPanelController)

#undef VT_MODIF_PARAM_CONTROLLER

// The pick list of every project: items "number - name(year)=ИД", each in
// double quotes and followed by a comma (the last comma stays).
std::string GetProjectAsPickListString();
// A parameter made from the description record of the component name and
// initialised; nil (and a log line) when no record bears the name.
Ptr<IParamDescription> CreateModifChildParam(const std::string& componentName);

// The assembly code of the project; raises when the project is missing or
// not unique.
int GetAssemblyByProjectId(std::int64_t id);

// The unit's routine: its names, in order, into "System.Controllers".
void InitModule_uModificationsConstraintParamsControllers();

struct TModifControllerRow {
  const char* Name;
  const char* ClassName;
  Ptr<IController> (*Create)();  // nullptr: the class is still to come
};
// The eight names of the unit, in registration order.
const std::vector<TModifControllerRow>& ModificationsConstraintParamsTable();

}  // namespace vt
