#pragma once
// Rows of constraint parameters on the extended parameter inspector
// (TParamsObjectInspectorEx) and the binds that tie each row to its
// parameter.
//
// A row mirrors one parameter: caption (name), parameter name (tab), mask
// (every "0" shown as "9"), level, position, read-only state, value text,
// value kind (the value type; 1 for every type of 5 and more, which shows a
// check box), edit style (check box, pick list, ellipsis, calendar), pick
// list, expandable flag, name style (bold at level 0, bold italic deeper
// for a row with children; blue and underlined for a ".Ограничение" row).
// A row is handed to controllers as a TPropertyAccessAdapter.
//
// A bind made from the connection description
// "Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью" ties
// a row ("Представление") to its parameter ("Модель"); binds are kept in an
// object cache under "DetailBind" + the parameter's name, and each bind's own
// cache ("Кэш") keeps the binds of the parameter's children.
//
//   "…ПостроитьПараметрДляПредставления"   {"МодельПараметра", "Объект" | "Представление", "Уровень", "Позиция"}
//       -> "ПредставлениеПараметра" (the adapter of a new row)
//   "…ПостроитьПараметрыДляПредставления"  {"ПараметрыОграничений", "Представление", "Кэш"}
//       rows (children first, every row moved to the top) and binds of a
//       whole collection;
//   "…СоздатьПараметрПоОписанию"           {"ИмяКомпонента", "ПараметрыОграничений"} -> "Параметр"
//   "…Параметр.ОбновитьПанельПараметров"   {"Представление"}
//   "…ДобавитьПараметрВКоллекцию"          {"Параметр", "Представление", "Кэш", "Инспектор"}
//       the row appended at the end, its bind, then its subtree;
//   "…Параметр.ДобавитьПодчиненныйПараметрВПредставление" {"Параметр", "Владелец", "Представление", "Кэш"}
//       the row just below the owner's, its bind, then its subtree;
//   "…УдалитьПараметрИзКоллекции"          {"Параметр", "Кэш"}: disconnects and
//       finalizes the stored bind (a parameter that has none is refused by
//       name);
//   "…Параметр.РазорватьСвязьДляПодчиненногоПараметра" {"Параметр", "Владелец", "Кэш"}:
//       the same when a bind is stored, nothing otherwise;
//   "…Параметр.УдалитьПодчиненныйПараметрИзПредставления" {"Параметр", "Владелец", "Представление"}:
//       checks its entries;
//   "…Параметр.УстановитьЗначениеДляСлоя"  {"Параметр", "Текст", "Объект"}: the
//       pick-list setter that drops a layer parameter's children when the
//       layer changes and collapses the row when it is cleared.

#include <string>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "platform/core/BaseObject.h"
#include "platform/grid/Inspector.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

inline constexpr const char* kParamViewBindName = "Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью";
inline constexpr const char* kDetailBindPrefix = "DetailBind";
inline constexpr const char* kCustomizeParamByModelControllerName =
    "Платформа.ПараметрыОграничений.Параметр.ПостроитьПараметрДляПредставления";
inline constexpr const char* kNoParamViewBindMessage =
    "Не удалось найти связь Платформа.ПараметрыОграничений.Параметр.СвязьПредставленияСМоделью";

// Clears the parameter's child parameters.
void DeleteLayerParams(IParamDescription* param);
// The name style of a row (see above).
void SetPropStyle(TProperty* row);
// The bind key of a parameter name.
inline std::string DetailBindKey(const std::string& paramName) { return kDetailBindPrefix + paramName; }

class TUpdateInspectorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCustomizeParamByModelController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCustomizeParamsColletcionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 private:
  void BuildParam(IList* list, IParamValues* bag, IObjectCache* bindCache, int level, int position);
};

class TCreateParamOnDescriptionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The two controllers that add the row and bind of one parameter.
class TParamToViewControllerBase : public TBaseObject, public virtual IController {
 public:
  // The adapter of the row made for the parameter; nil when none was made.
  Ptr<IInterface> CreateParamView(IParamDescription* param, const Variant& view, int position, int level,
                                  bool withLevel);
  // A new bind of the parameter and its row, stored in the cache under the
  // parameter's bind key and connected.
  Ptr<IObjectsBind> CreateBind(IObjectCache* cache, IParamDescription* param, const Ptr<IInterface>& rowAdapter);

 protected:
  // The class named as the sender of its errors.
  virtual const char* OwnClass() const = 0;
};

class TAddParamToViewController : public TParamToViewControllerBase {
 public:
  void Perform(IParamValues* params) override;

 protected:
  const char* OwnClass() const override { return "TAddParamToViewController"; }
};

class TAddChildParamToViewController : public TParamToViewControllerBase {
 public:
  void Perform(IParamValues* params) override;

 protected:
  const char* OwnClass() const override { return "TAddChildParamToViewController"; }
};

class TDelParamToViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDisconnectFinalizeBindForChildController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDelChildParamToViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetValueParamLayerPickListController : public TSetValueParamPickListController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
