/*
 * Lets scripts build conditions by wrapping the process's condition constructor in dispatchable
 * objects. Each call from a script is forwarded to that constructor, and the operand it returns
 * goes back inside an item object. When an item comes in again as an operand, it is unwrapped, so
 * the native constructor works with its own objects and not with the scripting shells.
 * ConditionOfScriptValue does the same unwrapping for the script's final answer.
 */
#include "lib/behaviour/ScriptConditions.h"

#include "lib/foundation/ConditionEvents.h"
#include "platform/conditions/Conditions.h"
#include "platform/automation/AutoVariant.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"

namespace vt {

struct IScriptConditionItem : virtual IDispatch {
  // The SQL text of a condition (empty for an operand that is no condition).
  virtual std::string Get_Текст() = 0;
  // The operation code of a condition, or -1 for an operand that is no condition, such as a field.
  virtual int Get_Код() = 0;
};

struct IScriptConditionConstructor : virtual IDispatch {
  virtual AutoVariant Поле(const std::string& name) = 0;
  virtual AutoVariant Операция(int code, const AutoVariant& a, const AutoVariant& b, const AutoVariant& c) = 0;
  virtual AutoVariant Условие(const std::string& text) = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IScriptConditionItem, "{6F0B5E2A-8C41-4D7B-9A3E-2B1C7D4E5F60}")
VT_INTERFACE_ID(vt::IScriptConditionConstructor, "{6F0B5E2B-8C41-4D7B-9A3E-2B1C7D4E5F61}")

namespace vt {

namespace {

// Built on the first call and kept for the life of the process, so the reference handed to
// TDispatchImpl stays valid for every item.
const DispInterface& itemItf() {
  static const DispInterface d = DescribeInterface<IScriptConditionItem>(
      "IScriptConditionItem", PropertyGet("Текст", 1, &IScriptConditionItem::Get_Текст),
      PropertyGet("Код", 2, &IScriptConditionItem::Get_Код));
  return d;
}

// The Russian and English names have dispatch ids of their own but point to the same C++ method,
// so a change in behaviour reaches both. The optional operands default to an empty variant, which
// Операция leaves out.
const DispInterface& constructorItf() {
  static const DispInterface d = DescribeInterface<IScriptConditionConstructor>(
      "IScriptConditionConstructor", Method("Поле", 1, &IScriptConditionConstructor::Поле, {Arg("Имя")}),
      Method("FieldOperand", 2, &IScriptConditionConstructor::Поле, {Arg("Name")}),
      Method("Операция", 3, &IScriptConditionConstructor::Операция,
             {Arg("Код"), Arg("А"), Opt("Б", AutoVariant()), Opt("В", AutoVariant())}),
      Method("Operation", 4, &IScriptConditionConstructor::Операция,
             {Arg("Code"), Arg("A"), Opt("B", AutoVariant()), Opt("C", AutoVariant())}),
      Method("Условие", 5, &IScriptConditionConstructor::Условие, {Arg("Текст")}),
      Method("ParseCondition", 6, &IScriptConditionConstructor::Условие, {Arg("Text")}));
  return d;
}

// One operand or condition handed to a script.
class TScriptConditionItem : public TBaseObject, public TDispatchImpl, public virtual IScriptConditionItem {
 public:
  explicit TScriptConditionItem(Ptr<IConditionOperand> operand) : TDispatchImpl(itemItf()), operand_(std::move(operand)) {}
  std::string Get_Текст() override {
    Ptr<IDocCondition> c = Query<IDocCondition>(operand_);
    return c ? c->GetSQLText() : std::string();
  }
  int Get_Код() override {
    Ptr<IDocCondition> c = Query<IDocCondition>(operand_);
    return c ? c->OperationCode() : -1;
  }
  const Ptr<IConditionOperand>& Operand() const { return operand_; }

 private:
  // Shared ownership keeps the operand alive for as long as a script holds the item.
  Ptr<IConditionOperand> operand_;
};

AutoVariant wrap(const Ptr<IConditionOperand>& operand) {
  return AutoVariant(Ptr<IInterface>(Make<TScriptConditionItem>(operand)));
}

class TScriptConditionConstructor : public TBaseObject, public TDispatchImpl, public virtual IScriptConditionConstructor {
 public:
  TScriptConditionConstructor() : TDispatchImpl(constructorItf()) {}
  AutoVariant Поле(const std::string& name) override { return wrap(ConditionConstructor()->FieldOperand(name)); }
  // Operands left out are skipped, not passed as blanks, so the length of the list tells how many
  // were given: a call with a code and one field passes a list of one.
  AutoVariant Операция(int code, const AutoVariant& a, const AutoVariant& b, const AutoVariant& c) override {
    std::vector<Variant> operands;
    for (const AutoVariant* v : {&a, &b, &c}) {
      if (v->IsEmpty() || v->IsMissing()) continue;
      operands.push_back(operandOf(*v));
    }
    return wrap(ConditionConstructor()->Operation(code, operands));
  }
  AutoVariant Условие(const std::string& text) override { return wrap(ConditionConstructor()->ParseCondition(text)); }

 private:
  static Variant operandOf(const AutoVariant& v) {
    if (Ptr<IInterface> itf = v.IsInterface() ? v.AsInterface() : nullptr) {
      // Our own item is tried first because it only holds an operand. Other objects must be
      // operands themselves, and any other object raises an error. Plain values, and a nil
      // interface, go on to FromAutoVariant.
      if (auto* item = dynamic_cast<TScriptConditionItem*>(itf.get())) return Variant(item->Operand());
      if (Ptr<IConditionOperand> op = Query<IConditionOperand>(itf)) return Variant(op);
      throw Exception("Операция условия: операнд не является полем, условием или значением");
    }
    return FromAutoVariant(v);
  }
};

}  // namespace

Ptr<IInterface> ScriptConditionConstructor() {
  // Called only for its check, so that a missing constructor is reported here and not at the
  // script's first call.
  ConditionConstructor();  // raises when the process has none
  return Make<TScriptConditionConstructor>();
}

// Nil in gives nil out. An item holding a mere field also gives nil, since its operand does not
// answer to IDocCondition.
Ptr<IDocCondition> ConditionOfScriptValue(const Ptr<IInterface>& value) {
  if (!value) return nullptr;
  if (Ptr<IDocCondition> c = Query<IDocCondition>(value)) return c;
  if (auto* item = dynamic_cast<TScriptConditionItem*>(value.get())) return Query<IDocCondition>(item->Operand());
  return nullptr;
}

}  // namespace vt
