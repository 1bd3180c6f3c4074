#pragma once
// The condition constructor as scripts see it: the third argument of a
// layer's condition macros. A script builds conditions with
//
//   Поле(name)                 a field operand (also FieldOperand)
//   Операция(code, a[, b[, c]]) a condition of an operation code 0-15 over
//                              operands: fields, conditions or plain values
//                              (also Operation)
//   Условие(text)              a condition parsed from its text, literals
//                              bound (also ParseCondition)
//
// and answers one of them (or Null) as its result. The objects it gets are
// dispatchable; each holds the operand or condition it stands for.

#include "platform/automation/Dispatch.h"
#include "platform/conditions/Conditions.h"

namespace vt {

// The scripting face of the process's condition constructor.
Ptr<IInterface> ScriptConditionConstructor();
// The condition a script answered: a condition object itself, or the
// condition a scripting object of the constructor stands for; nil when the
// object is neither.
Ptr<IDocCondition> ConditionOfScriptValue(const Ptr<IInterface>& value);

}  // namespace vt
