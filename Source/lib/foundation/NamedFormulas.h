#pragma once
// Named formulas: a text in some calculation language stored under a name
// in "Платформа.ФормулыВычислений.ОписаниеФормул" with the name of its
// calculation method; the methods ("…СправочникМетодовВычислений") name the
// object that evaluates such texts (a value parser, or a controller used
// through a wrapper) and its settings ("Свойство=Значение,...").
//
//   Ptr<INamedFormula> f;
//   ObjectFactory().CreateObjectGetItf<INamedFormula>("СуммаСНДС", f);
//   Variant v; f->Calculate(layer, v);
//
// Formulas are reachable through the factories "System.NamedFormula" (a
// formula per lookup; caption "ИменованныеФормулы") and
// "System.NamedFormula.Tasks" (a task computing the formula with no object;
// caption "ЗадачиВычисленияФормул"), so "ИменованныеФормулы.СуммаСНДС" names
// a formula. Expressions ("Выражение") combine formulas
// by name: "СуммаЗаявки*1.2". Controllers:
//   "Платформа.ФормулыВычислений.ВычислитьФормулу"     ("Формула", "ИмяВычислителя", "ИсходныйОбъект")
//   "Платформа.ФормулыВычислений.ПротестироватьФормулу" (the same, result shown)
//   "Платформа.ФормулыВычислений.ВычислитьВыражение"   (value parser of expressions)

#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

class TExpressionList;

inline constexpr const char* kNamedFormulaDefAlias = "Платформа.ФормулыВычислений.ОписаниеФормул";
inline constexpr const char* kFormulaCalcMethodDefAlias = "Платформа.ФормулыВычислений.СправочникМетодовВычислений";
inline constexpr const char* kNamedFormulaFactoryName = "System.NamedFormula";
inline constexpr const char* kNamedFormulaTasksFactoryName = "System.NamedFormula.Tasks";
inline constexpr const char* kNamedFormulaFactoryCaption = "ИменованныеФормулы";
inline constexpr const char* kNamedFormulaTasksFactoryCaption = "ЗадачиВычисленияФормул";
inline constexpr const char* kCalcFormulaControllerName = "Платформа.ФормулыВычислений.ВычислитьФормулу";
inline constexpr const char* kTestFormulaControllerName = "Платформа.ФормулыВычислений.ПротестироватьФормулу";
inline constexpr const char* kCalcExpressionControllerName = "Платформа.ФормулыВычислений.ВычислитьВыражение";

struct INamedFormulaDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_CalcMethodName() = 0;
  virtual void Set_CalcMethodName(const std::string& v) = 0;
  virtual std::string Get_Formula() = 0;
  virtual void Set_Formula(const std::string& v) = 0;
};

struct IFormulaCalcMethodDef : virtual IInterface {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_ControllerName() = 0;
  virtual void Set_ControllerName(const std::string& v) = 0;
  // A new list of property values (IPropertyValueDef), one per item of
  // the settings.
  virtual Ptr<IList> Get_ControllerProps() = 0;
};

struct INamedFormula : virtual IInterface {
  virtual std::string GetName() = 0;
  virtual void Calculate(const Ptr<IInterface>& object, Variant& value) = 0;
};

struct IFormulaCalculateTask : virtual IInterface {
  virtual void Calculate(Variant& value) = 0;
};

// The calculator of a method (nil when no method has the name); raises
// "Объект "X" не поддерживает интерфейс контроллера" when its object is
// neither a value parser nor a controller.
Ptr<IValueParser> CreateFormulaCalculator(const std::string& methodName);

class TNamedFormula : public TBaseObject, public virtual INamedFormula {
 public:
  explicit TNamedFormula(INamedFormulaDef* def);
  std::string GetName() override { return name_; }
  void Calculate(const Ptr<IInterface>& object, Variant& value) override;
  std::string ToString() override { return name_ + ": " + text_; }

 private:
  std::string name_, text_;
  Ptr<IValueParser> calculator_;
};

class TFormulaCalculateTask : public TBaseObject, public virtual IFormulaCalculateTask {
 public:
  TFormulaCalculateTask(std::string text, Ptr<IValueParser> calculator, Ptr<IInterface> object)
      : text_(std::move(text)), calculator_(std::move(calculator)), object_(std::move(object)) {}
  void Calculate(Variant& value) override;

 private:
  std::string text_;
  Ptr<IValueParser> calculator_;
  Ptr<IInterface> object_;
};

// An arithmetic expression whose identifiers are formula names; an unknown
// name fails when the expression is parsed.
class TFormulaExpressionList : public TBaseObject, public virtual IFormulaCalculateTask {
 public:
  TFormulaExpressionList(const std::string& text, Ptr<IInterface> object);
  ~TFormulaExpressionList() override;
  void Calculate(Variant& value) override;

 private:
  Ptr<IInterface> object_;
  std::vector<Ptr<INamedFormula>> formulas_;
  std::unique_ptr<TExpressionList> list_;
};

class TControllerToValueParserWrapper : public TAbstractValueParserController {
 public:
  explicit TControllerToValueParserWrapper(Ptr<IController> controller) : controller_(std::move(controller)) {}
  void ParseValue(const std::string& text, IInterface* source, Variant& value) override;

 private:
  Ptr<IController> controller_;
};

class TFormulaExpressionCalculator : public TAbstractValueParserController {
 public:
  void ParseValue(const std::string& text, IInterface* source, Variant& value) override;
};

class TCalcFormulaWithCalculator : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TTestFormula : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TNamedFormulaFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  // A new formula of the name; EClassNotSupported when none.
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kNamedFormulaDefAlias; }
  std::string GetComponentNameAttribute() override { return "ИмяФормулы"; }
};

class TNamedFormulaTaskFactory : public TDynamicObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  Ptr<IInterface> GetChild(const std::string& name) override;
};

// The description of a formula name (ignoring case), nil when none.
Ptr<INamedFormulaDef> FindNamedFormulaDef(const std::string& name);

// The two lists and the two factories.
void InitModule_NamedFormulaDefs();
// The three formula controllers.
void InitModule_FormulaControllers();

}  // namespace vt
