#pragma once
// Constraint parameters made from a layer's fields, and the controllers of
// their classifier, handbook and personal-account rows.
//
//   "…Параметр.ДобавитьПараметрыПоСлою"           {"Параметр"} (TAddLayerParamsController)
//       expands a layer parameter (its value names a layer: an identifier
//       when the whole text is an integer, an alias otherwise) into one
//       child per admissible field, and the date, state and dimension
//       parameters of an accounting register;
//   "…Параметр.ВызватьСправочникДляКлассификатора" {"Параметр", "Объект"} -> "Значение"
//   "…Параметр.ВызватьСправочникДляЛицСчета"       {"Параметр", "Объект"} -> "Значение"
//   "…Параметр.ПоказатьСправочникДляПараметра"     {"Параметр", "Алиас", "ИмяПоля"} -> "Значение"
//   "…Параметр.УстановитьЗначениеДляКлассификатора" {"Параметр", "Текст"} -> "Текст", "Результат"
//   "…Параметр.ПолучитьЗначениеДляКлассификатора"  {"Параметр"} -> "Текст"
//   "…Параметр.ПользовательУстановитьСостояниеЧек" {"Параметр", "Состояние"}
//
// The buttons take the inspector row under "Объект" as an object value
// (a TProperty); without a row only the check state of the row is not set.

#include <string>

#include "lib/foundation/ParamBaseItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerFieldDescription;

// The component name of a parameter description of this family.
inline constexpr const char* kParamDescriptionPrefix = "Платформа.ПараметрыОграничений.Параметр.";

class TAddLayerParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The switches of one expansion.
  struct TSwitches {
    bool refs = false, details = false, nonKeys = false, calculated = false, derefs = false;
  };
  // One field of the layer as a child of the layer parameter (nothing when
  // the field is not admitted or its description is missing).
  static void AddFieldParam(IParamDescription& owner, ILayerFieldDescription& field, const std::string& prefix,
                            bool forceActive, const TSwitches& switches, const Ptr<ILayer>& layer);
  // The date, state and dimension parameters of a register layer.
  static void AddRegisterParams(IParamDescription& owner, ILayer& layer);
};

// The two classifier buttons: the chosen value (also when empty) goes under
// "Значение" and the row's check state is set.
class TEditButtonClickClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // What the user chose: the value and the check state (4 several codes,
  // 0 one); false, both as they were, when nothing was chosen (a cancel).
  virtual bool EditButtonClickProc(IParamDescription& param, std::string& value, int& state);

 protected:
  virtual const char* ClassName() const { return "TEditButtonClickClsParamController"; }
};

class TEditButtonClickFacAccClsParamController : public TEditButtonClickClsParamController {
 public:
  bool EditButtonClickProc(IParamDescription& param, std::string& value, int& state) override;

 protected:
  const char* ClassName() const override { return "TEditButtonClickFacAccClsParamController"; }
};

class TEditButtonClickShowHandbookController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // True when a record was chosen; value: its field's text.
  bool EditButtonClickProc(IParamDescription& param, std::string& value, const std::string& fieldName,
                           const std::string& alias);
};

class TSetValueClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetValueClsParamController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetCheckStateParamUserController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Typed classifier text as it is stored: with Enter down and Shift up the
// unfilled positions ("_" and blanks) become zeros, otherwise blanks become
// "_"; points are dropped.
std::string ClsTextToValue(const std::string& text, bool enterWithoutShift);

}  // namespace vt
