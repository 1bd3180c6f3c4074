/*
 * Evaluates formula texts that are stored under a name, handing each text to a calculator object
 * picked by the calculation method the formula refers to. A factory lookup goes through
 * FindNamedFormulaDef to TNamedFormula, which copies the text and gets its calculator from
 * CreateFormulaCalculator, so Calculate does not read the description again. Expressions sit on
 * top of this: each identifier is resolved through ObjectFactory into another INamedFormula, so
 * the text of a formula may itself combine formulas. The InitModule functions publish the lists,
 * factories and controllers under the constants of the header.
 */
#include "lib/foundation/NamedFormulas.h"

#include <cmath>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// Descriptions.

class TNamedFormulaDef : public TRecordAdapter, public virtual INamedFormulaDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "ИмяФормулы"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("ИмяФормулы", Variant(v)); }
  std::string Get_CalcMethodName() override { return RecordText(this, "ИмяМетодаВычисления"); }
  void Set_CalcMethodName(const std::string& v) override { Set_AttributeValue("ИмяМетодаВычисления", Variant(v)); }
  std::string Get_Formula() override { return RecordText(this, "ТекстФормулы"); }
  void Set_Formula(const std::string& v) override { Set_AttributeValue("ТекстФормулы", Variant(v)); }
};

class TFormulaCalcMethodDef : public TRecordAdapter, public virtual IFormulaCalcMethodDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name() override { return RecordText(this, "ИмяМетода"); }
  void Set_Name(const std::string& v) override { Set_AttributeValue("ИмяМетода", Variant(v)); }
  std::string Get_ControllerName() override { return RecordText(this, "ИмяВычислителя"); }
  void Set_ControllerName(const std::string& v) override { Set_AttributeValue("ИмяВычислителя", Variant(v)); }
  Ptr<IList> Get_ControllerProps() override {
    auto out = Make<TArrayList>();
    // An item is split at its first '=', so "A=B=C" gives the name "A" and the value "B=C", and an
    // item "A" without the sign gives "A" with an empty value. Trim serves the blank test alone;
    // the name and the value are passed on as they were cut.
    for (const std::string& item : CommaTextToStrings(RecordText(this, "НастройкиВычислителя"))) {
      if (Trim(item).empty()) continue;
      const auto eq = item.find('=');
      const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
      out->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>(name, value))));
    }
    return Ptr<IList>(out);
  }
};

class TNamedFormulaDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  // FindNamedFormulaDef queries the found entity for INamedFormulaDef, so the adapter made here
  // has to implement it; with another one the formulas would look absent.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override {
    return Ptr<IEntity>(Make<TNamedFormulaDef>(this, buffer));
  }
};

class TFormulaCalcMethodDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  // CreateFormulaCalculator needs IFormulaCalcMethodDef from the found entity and answers nil
  // without it.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override {
    return Ptr<IEntity>(Make<TFormulaCalcMethodDef>(this, buffer));
  }
  void InitSectors(const std::string& alias) override {
    // The base sets the list up first. The index then goes on the field by which
    // CreateFormulaCalculator searches; a list with no data set, or with no such field, stays as
    // the base left it.
    TLayerEntityList::InitSectors(alias);
    if (TStaticSet* ds = DataSet())
      if (ds->FindField("ИмяМетода")) ds->SetIndexFieldNames("ИмяМетода");
  }
};

Ptr<INamedFormulaDef> FindNamedFormulaDef(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kNamedFormulaDefAlias);
  Ptr<IEntity> found;
  // An empty name is refused before the search, so a description whose name was left blank cannot
  // be found by it.
  if (!list || name.empty() || !list->FindEntity("ИмяФормулы", {Variant(name)}, found) || !found) return nullptr;
  return Query<INamedFormulaDef>(found);
}

// ---------------------------------------------------------------------------
// Calculators.

Ptr<IValueParser> CreateFormulaCalculator(const std::string& methodName) {
  Ptr<ILayerEntityListEx> methods = SystemEntityList(kFormulaCalcMethodDefAlias);
  Ptr<IEntity> found;
  if (!methods || !methods->FindEntity("ИмяМетода", {Variant(methodName)}, found) || !found) return nullptr;
  Ptr<IFormulaCalcMethodDef> method = Query<IFormulaCalcMethodDef>(found);
  if (!method) return nullptr;
  const std::string objectName = method->Get_ControllerName();
  Ptr<IInterface> obj = ObjectFactory().CreateObject(objectName);
  Ptr<IValueParser> parser = Query<IValueParser>(obj);
  // An object that parses values itself is used directly, even if it is a controller too. A plain
  // controller is wrapped, so callers deal with one interface in both cases.
  if (!parser) {
    Ptr<IController> controller = Query<IController>(obj);
    if (!controller) throw Exception("Объект \"" + objectName + "\" не поддерживает интерфейс контроллера");
    parser = Ptr<IValueParser>(Make<TControllerToValueParserWrapper>(controller));
  }
  Ptr<IList> props = method->Get_ControllerProps();
  // The settings go onto the finished calculator before any caller sees it; a method without
  // settings leaves it as it was created.
  if (props && props->Count() > 0) SetObjectPropValues(Variant(parser), props.get(), nullptr);
  return parser;
}

void TControllerToValueParserWrapper::ParseValue(const std::string& text, IInterface* source, Variant& value) {
  // The call is turned into a parameter bag, new for this call: text and source go in, and the
  // answer is read back from kResultParam. A null source is passed as an unset value, not as an
  // empty interface.
  Ptr<IParamValues> bag = NewParams({{kParserValueParam, Variant(text)},
                                     {kParserSourceParam, source ? Variant(Ptr<IInterface>(source)) : Variant()}});
  controller_->Perform(bag.get());
  value = bag->Get_Value(kResultParam);
}

TNamedFormula::TNamedFormula(INamedFormulaDef* def)
    : name_(def->Get_Name()), text_(def->Get_Formula()), calculator_(CreateFormulaCalculator(def->Get_CalcMethodName())) {
  // Raising here means no formula object exists without a calculator, which is why Calculate uses
  // calculator_ without a test.
  if (!calculator_) throw Exception("TNamedFormula: не найдено описание вычислителя: " + def->Get_CalcMethodName());
}

namespace {
// A number no field can hold (infinite or not a number) is an error naming
// the formula, never a result.
void CheckFormulaNumber(const Variant& value, const std::string& formula) {
  // Values that are not numeric, such as text, pass untouched; a floating-point 1.0/0.0 is
  // reported as "бесконечность" and 0.0/0.0 as "не число".
  if (!value.IsNumeric() || std::isfinite(value.AsDouble())) return;
  throw Exception("Значение формулы " + formula + " вычислено как " +
                  (std::isnan(value.AsDouble()) ? "не число" : "бесконечность"));
}
}  // namespace

void TNamedFormula::Calculate(const Ptr<IInterface>& object, Variant& value) {
  // The value is written before it is checked, so a caller that catches the exception must not use
  // what the variable then holds.
  calculator_->ParseValue(text_, object.get(), value);
  CheckFormulaNumber(value, name_);
}

void TFormulaCalculateTask::Calculate(Variant& value) {
  // Unlike TNamedFormula, a task can be constructed with a null calculator, so the test is made at
  // calculation time. Errors about the number quote the text, since a task keeps no name.
  if (!calculator_) throw Exception("TFormulaCalculateTask: вычислитель не задан");
  calculator_->ParseValue(text_, object_.get(), value);
  CheckFormulaNumber(value, text_);
}

TFormulaExpressionList::TFormulaExpressionList(const std::string& text, Ptr<IInterface> object)
    : object_(std::move(object)) {
  // Names are resolved while the text is parsed, and Calculate then works from formulas_ without
  // further lookups. For "A*1.2+B" the formula A is stored at 0 and B at 1.
  list_ = CreateExpressionList(text, [this](TExprIdentifier& ident) {
    Ptr<INamedFormula> formula;
    if (!ObjectFactory().CreateObjectGetItf<INamedFormula>(ident.Name, formula) || !formula)
      throw Exception("TFormulaExpressionCalculator: не могу создать формулу: " + ident.Name);
    formulas_.push_back(formula);
    // The tag holds a position in formulas_, typed std::size_t; Calculate casts it back without a
    // check, so both places must keep the same type, and formulas_ must not be reordered.
    ident.Tag = std::make_shared<std::size_t>(formulas_.size() - 1);
  });
}

// Defined here because the header has only a forward declaration of TExpressionList, and
// unique_ptr needs the complete type to delete it.
TFormulaExpressionList::~TFormulaExpressionList() = default;

void TFormulaExpressionList::Calculate(Variant& value) {
  const Variant r = CalcExpressionList(*list_, [this](const TExprIdentifier& ident) -> Variant {
    const auto index = *std::static_pointer_cast<std::size_t>(ident.Tag);
    Variant v;
    formulas_.at(index)->Calculate(object_, v);
    // The kind says how the expression uses the operand. Unset values go through as they are for
    // numbers and text, so an absent value does not turn into 0 or an empty string. A null test
    // gives 1 for an unset value and 0 for any other, and an operand of undecided kind becomes a
    // double if it is numeric.
    switch (ident.Kind) {
      case TExprOperandKind::Number:
        return v.IsClear() ? v : Variant(v.AsDouble());
      case TExprOperandKind::Text:
        return v.IsClear() ? v : Variant(v.AsString());
      case TExprOperandKind::NullTest:
        return Variant(v.IsClear() ? 1 : 0);
      case TExprOperandKind::Unset:
        return v.IsNumeric() ? Variant(v.AsDouble()) : v;
      default:
        return Variant();
    }
  });
  // The result is narrowed to three forms: a double (an integer 3 comes out as 3.0), a string, or
  // Null for everything else.
  if (r.IsNumeric())
    value = Variant(r.AsDouble());
  else if (r.IsString())
    value = r;
  else
    value = Variant::Null();
}

void TFormulaExpressionCalculator::ParseValue(const std::string& text, IInterface* source, Variant& value) {
  // The expression is parsed anew on each call, and the temporary list lives until Calculate has
  // returned, so nothing is kept in the calculator between calls.
  Make<TFormulaExpressionList>(text, Ptr<IInterface>(source))->Calculate(value);
}

// ---------------------------------------------------------------------------
// Controllers.

void TCalcFormulaWithCalculator::Perform(IParamValues* params) {
  CheckRequiredParams("TCalcFormulaWithCalculator", params, {"Формула", "ИмяВычислителя"});
  const std::string method = params->Get_Value("ИмяВычислителя").AsString();
  Ptr<IValueParser> calculator = CreateFormulaCalculator(method);
  if (!calculator) throw Exception("TCalcFormulaWithCalculator: не найдено описание вычислителя формул: " + method);
  Ptr<IInterface> object;
  // The source object is optional: when it is missing or is not an interface, the formula is
  // calculated with a null object and no error is raised for that.
  if (params->CheckValue(kParserSourceParam)) {
    const Variant v = params->Get_Value(kParserSourceParam);
    if (v.IsInterface()) object = Ptr<IInterface>(Query<IObject>(v.AsInterface()));
  }
  Variant result;
  calculator->ParseValue(params->Get_Value("Формула").AsString(), object.get(), result);
  params->Set_Value(kResultParam, result);
}

void TTestFormula::Perform(IParamValues* params) {
  CheckRequiredParams("TTestFormula", params, {"Формула", "ИмяВычислителя"});
  const Variant formula = params->Get_Value("Формула");
  const Variant method = params->Get_Value("ИмяВычислителя");
  // Blank input ends the test quietly, before the calculation could raise about an unknown method;
  // no result is set then.
  if (formula.IsClear() || method.IsClear() || formula.AsString().empty() || method.AsString().empty()) return;
  // The same bag is used for the calculation, so the result stays in params for the caller as well
  // as being shown. An unset result shows no message.
  Make<TCalcFormulaWithCalculator>()->Perform(params);
  const Variant r = params->Get_Value(kResultParam);
  if (!r.IsClear()) ShowMessage(r.AsString());
}

// ---------------------------------------------------------------------------
// Factories.

bool TNamedFormulaFactory::ClassSupported(const std::string& className) {
  // Classes registered in the base take precedence over a formula of the same name, and
  // CreateObject checks in the same order; keep the two alike.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  try {
    return static_cast<bool>(FindNamedFormulaDef(className));
  } catch (const std::exception&) {
    // A failed lookup counts as "not supported", so the search for a class can go on elsewhere.
    return false;
  }
}

Ptr<IInterface> TNamedFormulaFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<INamedFormulaDef> def = FindNamedFormulaDef(className);
  // An unknown name gives nil here, while GetChild raises for it. The params are of use to
  // registered classes alone; a formula ignores them.
  return def ? Ptr<IInterface>(static_cast<IObject*>(Make<TNamedFormula>(def.get()).get())) : nullptr;
}

std::vector<std::string> TNamedFormulaFactory::GetSupportedClassNames() {
  // Registered classes come first, then the formulas in list order, without removing duplicates.
  std::vector<std::string> r = TDynamicObjectFactory::GetSupportedClassNames();
  if (Ptr<ILayerEntityListEx> list = SystemEntityList(kNamedFormulaDefAlias))
    for (int i = 0; i < list->Count(); ++i)
      if (auto d = list->Get(i).AsItf<INamedFormulaDef>()) r.push_back(d->Get_Name());
  return r;
}

Ptr<IInterface> TNamedFormulaFactory::GetChild(const std::string& name) {
  // Registered classes are not consulted here: a child is looked up among the formula descriptions
  // alone.
  Ptr<INamedFormulaDef> def = FindNamedFormulaDef(name);
  if (!def) throw EClassNotSupported(name);
  return Ptr<IInterface>(static_cast<IObject*>(Make<TNamedFormula>(def.get()).get()));
}

bool TNamedFormulaTaskFactory::ClassSupported(const std::string& className) {
  // Formula names are not claimed, so a plain lookup by class name does not get a task from this
  // factory; GetChild is the way to one.
  return TDynamicObjectFactory::ClassSupported(className);
}

Ptr<IInterface> TNamedFormulaTaskFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return nullptr;
}

Ptr<IInterface> TNamedFormulaTaskFactory::GetChild(const std::string& name) {
  Ptr<INamedFormulaDef> def = FindNamedFormulaDef(name);
  if (!def) throw EClassNotSupported(name);
  Ptr<IValueParser> calculator;
  // The outcome is not tested here: a task left without a calculator raises when it is calculated,
  // not when it is made. The null object passed below means the text is evaluated without a
  // source.
  ObjectFactory().CreateObjectGetItf<IValueParser>(def->Get_CalcMethodName(), calculator);
  return Ptr<IInterface>(static_cast<IObject*>(Make<TFormulaCalculateTask>(def->Get_Formula(), calculator, nullptr).get()));
}

void InitModule_NamedFormulaDefs() {
  // Both factories look up descriptions through these aliases, so the lists are registered ahead
  // of them.
  RegisterEntityListClass<TNamedFormulaDefList>(kNamedFormulaDefAlias);
  RegisterEntityListClass<TFormulaCalcMethodDefList>(kFormulaCalcMethodDefAlias);
  ObjectFactory().RegisterFactory(kNamedFormulaFactoryName, Make<TNamedFormulaFactory>(), kNamedFormulaFactoryCaption);
  ObjectFactory().RegisterFactory(kNamedFormulaTasksFactoryName, Make<TNamedFormulaTaskFactory>(),
                                  kNamedFormulaTasksFactoryCaption);
}

void InitModule_FormulaControllers() {
  // One instance is registered under each name. The three classes declare no fields of their own
  // and work in locals and the passed parameters.
  RegisterController(kCalcFormulaControllerName, Make<TCalcFormulaWithCalculator>());
  RegisterController(kTestFormulaControllerName, Make<TTestFormula>());
  RegisterController(kCalcExpressionControllerName, Make<TFormulaExpressionCalculator>());
}

}  // namespace vt
