#pragma once
// Formulas evaluated outside the regular calculation of a layer.
//
// "Платформа.Слои.ВычислитьФормулу" (TCalcFormulaInLayers, a prototype:
// every request works on a fresh copy) evaluates a formula of the solver's
// language over other layers and answers a number: the formula becomes the
// one field "Result" of a calculated layer kept by the layers manager under
// "ФормулыВычислений.Авто." + field type + aggregate function + formula,
// built once per such alias, calculated through the layer's own pipeline
// with the given parameters (a bag, a variables object or a layer) and read.
// Named properties: "ТипПоля" (4 by default) and "АгрегирующаяФункция"
// ("SUM" by default).
//
// "Платформа.Слои.ВычислитьФормулуВиртуальногоПоля" (TCalcFormulaCalcField)
// evaluates a formula as an extra text field of a layer for that layer's
// current record and answers the field's display text. "ИмяПоляФормулы"
// names the field for that call only; a call without it uses "Result".
//
// TLayerExpressionCalculator evaluates a simple expression over the fields
// of the current record of a layer (the record filter check uses it).

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kCalcFormulaInLayersName = "Платформа.Слои.ВычислитьФормулу";
inline constexpr const char* kCalcFormulaCalcFieldName = "Платформа.Слои.ВычислитьФормулуВиртуальногоПоля";
// Prefix of the aliases of the temporary calculated layers.
inline constexpr const char* kAutoFormulaLayerPrefix = "ФормулыВычислений.Авто.";
inline constexpr const char* kFormulaFieldNameParam = "ИмяПоляФормулы";

class TCalcFormulaInLayers : public TAbstractValueParserController {
 public:
  TCalcFormulaInLayers() = default;

  // Source: nil, a parameter bag, a variables object or a layer.
  void ParseValue(const std::string& formula, IInterface* source, Variant& result) override;

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IObject> Clone() override;

  const std::string& AgrFunc() const noexcept { return agrFunc_; }
  int FieldType() const noexcept { return fieldType_; }
  // The alias of the temporary layer of a formula.
  std::string AliasFor(const std::string& formula) const;

 private:
  std::string agrFunc_ = "SUM";
  int fieldType_ = 4;
};

class TCalcFormulaCalcField : public TBaseObject, public virtual IController, public virtual IValueParser {
 public:
  // Bag: "Значение" (required), optional "ИсходныйОбъект" (the layer) and
  // "ИмяПоляФормулы"; writes "Результат".
  void Perform(IParamValues* params) override;
  // The formula field is named FieldName().
  void ParseValue(const std::string& formula, IInterface* source, Variant& result) override;
  Ptr<IObject> Clone() override;

  const std::string& FieldName() const noexcept { return fieldName_; }

 private:
  void parse(const std::string& formula, IInterface* source, const std::string& fieldName, Variant& result);
  const std::string fieldName_ = "Result";
};

class TLayerExpressionCalculator : public TBaseObject {
 public:
  explicit TLayerExpressionCalculator(Ptr<ILayer> layer);
  // TRUE and FALSE are 1 and 0; any other identifier is a field of the
  // layer's dataset. A number or a condition answers a floating-point
  // value (a condition 1 or 0), a text a text, anything else Null.
  void CalcExpression(const std::string& expression, Variant& value);

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> layer_;
};

}  // namespace vt
