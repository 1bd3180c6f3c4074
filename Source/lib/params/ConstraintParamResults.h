#pragma once
// Results of constraint parameters: the controllers that answer a
// parameter's event "ПолучитьРезультат" with its filter variables, and the
// few value and initialisation controllers of the same family.
//
// Every result controller checks "Параметр", reads it as a parameter,
// fills a new variables object and stores it under "Результат" (the date
// result stores nothing for an empty value, so the parameter's own default
// result follows). The value variable is named after the parameter, the
// operator variable after it with ".Ограничение".
//
//   string         the value as text; with the operator child: "in" for a
//                  list (a comma in the text), else the child's operator;
//   enumeration    the ticked children's values as comma text with "in";
//   flag           1 for a check state of 1 or more, else 0;
//   classifier     several codes (state above 2): unformatted, with "in";
//                  one code: "=" for state 1, "LIKE" for a code with
//                  unfilled positions ("_"; numeric codes lose leading
//                  zeros, leading "_" become "%");
//   layer          the layer's identifier and the children's variables;
//   reference      the children's variables as one nested object;
//   children       the children's variables (and the own value);
//   personal acct. the condition text "Condition" (ranges, code lists);
//   date           the value and its operator; "between" joins the second
//                  date (the child ".dateTo");
//   date kind      the kind with its start and end dates;
//   version        the data version (and "$Version.ВыбратьБезОграничений"
//                  when that child holds 1);
//   states         the ticked states' values joined by commas.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IParamDescription;

#define VT_PARAM_CONTROLLER(Name)                                 \
  class Name : public TBaseObject, public virtual IController {   \
   public:                                                        \
    void Perform(IParamValues* params) override;                  \
  };

VT_PARAM_CONTROLLER(TGetResultParamStringController)
VT_PARAM_CONTROLLER(TGetResultParamEnumController)
VT_PARAM_CONTROLLER(TGetResultParamCheckController)
// Answers "ПолучитьЗначение" of a flag: the empty "Текст".
VT_PARAM_CONTROLLER(TGetValueFlagParamController)
// {"ПараметрыОграничений"}: the collection's merged result.
VT_PARAM_CONTROLLER(TGetResultCPController)
// {"Представление"}: the editor text of the inspector's first row is
// asked again from the row.
VT_PARAM_CONTROLLER(TGetValuePropController)
// {"Параметр", "Алиас", "Представление"}: the layer of the alias becomes
// the parameter's pick item and the view's "Значение".
VT_PARAM_CONTROLLER(TSetValueParamLayerByAliasController)
VT_PARAM_CONTROLLER(TGetResultParamClsController)
// Optional "НеВозрСобствЗначение": only the children's variables.
VT_PARAM_CONTROLLER(TGetResultParamLayerController)
VT_PARAM_CONTROLLER(TGetResultParamRefController)
// Optional "ВключаяСвоеЗначение": the own value first.
VT_PARAM_CONTROLLER(TGetResultFromChildsController)
VT_PARAM_CONTROLLER(TGetResultParamFacAccClsController)
VT_PARAM_CONTROLLER(TGetResultParamDateRangeController)
VT_PARAM_CONTROLLER(TGetResultParamDateTypeUnivController)
VT_PARAM_CONTROLLER(TGetResultParamStateController)
// Not registered: connected by the data-version parameter's builder.
VT_PARAM_CONTROLLER(TGetResultParamVersionController)
// The pick list of the bills ("Закон.Данные.ПроектыЗаконов") with "Не
// выбран" first; the value -1.
VT_PARAM_CONTROLLER(TInitParamModificationsDocumentController)

#undef VT_PARAM_CONTROLLER

inline constexpr const char* kBillsLayerAlias = "Закон.Данные.ПроектыЗаконов";
inline constexpr const char* kSelectAllVersionsParamName = "$Version.ВыбратьБезОграничений";

}  // namespace vt
