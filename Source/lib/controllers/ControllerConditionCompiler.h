#pragma once
// Call conditions of controller connections: the language of the texts that
// decide, each time a connection fires, whether its controller runs; their
// compiler and evaluator, registered once as
// "Платформа.Системные.СкомпилироватьУсловиеВызова"
// (TCompileControllerCondition). The controller caller creates it by that
// name, compiles each condition once and evaluates it before every call;
// a layer's constant substitution computes its "<!--%…%-->" nodes with it
// (value mode).
//
// Language (operators are recognised ignoring letter case and without word
// boundaries; characters with codes 0 to 32 between lexemes are skipped):
//  - operands: 'text' or "text" (no escapes), numbers (a run of "-", "."
//    and digits: one point makes a floating-point number, none an integer),
//    null, and references "%name" or "%source:path", which end before the
//    first "<", "=", ">", control character or the end of their level
//    (quoted stretches inside are skipped); "(…)" groups;
//  - operators: "=", "<>", ">", "<", ">=", "<=" (texts compared ignoring
//    case), "<<" (mutual containment of texts: the position of one in the
//    other), "и", "или", "иили" (exclusive or) and "не" before its operand.
// There is no precedence: the operators of one level chain strictly from
// left to right, each taking the result of the one before as its left
// operand («%x = 1 и %y = 2» is ((x = 1) и y) = 2). A level without an
// operator of its own gets the default operator over its first lexeme:
// the value of the operand (in groups and in value mode) or its truth
// (at the top of a condition). Groups are compiled before the operator that
// uses them, so every operation refers only to earlier ones.
//
// A text that begins with "=" (after trimming) is compiled in value mode:
// its value is the result of the last operation.
//
// Compiled form: TControllerCallerCondition, a count and an array of
// operations (ControllerCaller.h); the count is the number of operations
// written, and a count of 0 holds always.
//
// Faults: every compile error is shown through
// "Платформа.Подсказки.ПоказатьПредупреждение" ("Текст" = "Ошибка при
// компиляции условия вызова контроллера: " + the text as compiled, lower
// case + CR LF + the message) and raised again; an evaluation error (a
// reference that fails, a conversion) stops the run, is shown ("Ошибка при
// вычислении условия вызова контроллера " + the caller's object name +
// ": " + CR LF + the message) and is not raised: the condition answers
// false, so its controller does not run.
//
// Perform: "Объект" (required) is a compiled condition; its count becomes
// 0, so that it holds from then on.

#include <cstdint>
#include <string>

#include "lib/layer/LayerTexts.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {

// Operand kinds of an operation.
enum TConditionOperandKind : std::uint8_t {
  okString = 0,
  okInteger = 1,
  okFloat = 2,
  okReference = 3,  // the text after "%"
  okResult = 4,     // the index of an earlier operation
  okNull = 5,
};

// Operation codes.
enum TConditionOperationCode : std::uint8_t {
  ocValue = 0,  // the right operand's value
  ocEqual = 1,
  ocNotEqual = 2,
  ocGreater = 3,
  ocLess = 4,
  ocGreaterEqual = 5,
  ocLessEqual = 6,
  ocContains = 7,  // "<<"
  ocTruth = 8,     // the truth of the right operand
  ocAnd = 9,
  ocNot = 10,
  ocOr = 11,
  ocXor = 12,
};

inline constexpr const char* kConditionObjectParam = "Объект";

class TCompileControllerCondition : public TBaseObject,
                                    public virtual IController,
                                    public virtual IControllerConditionCompiler,
                                    public virtual ICallConditionEvaluator {
 public:
  void Perform(IParamValues* params) override;

  // Compiles the text into the condition (its earlier content replaced);
  // true when at least one operation resulted. Raises on errors, after
  // showing them; the condition is then left empty.
  bool CompileExpression(const std::string& text, TControllerCallerCondition& condition) override;
  // Runs every operation in order; true for an empty condition, else the
  // truth of the last operation's result. A nil caller raises before any
  // operation runs.
  bool ExpressionResult(TAbstractControllerCaller* caller, IParamValues* params,
                        TControllerCallerCondition& condition) override;
  // Value mode for a text ("=" followed by an expression): compiled (a
  // compile error is shown and raised) and run with a standard caller over
  // the owner and the bag; the result of the last operation, or null when
  // the run failed (the failure shown).
  Variant EvaluateCondition(const std::string& conditionText, IInterface* owner, IParamValues* params) override;

 private:
  // Runs the operations; false when one failed (the failure shown).
  bool Run(TAbstractControllerCaller& caller, IParamValues* params, TControllerCallerCondition& condition,
           bool& answer);
};

}  // namespace vt
