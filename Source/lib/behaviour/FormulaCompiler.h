#pragma once
// The compiler of field formulas into solver operations. No script runs and
// no formula text reaches any script source: the formula is read here.
//
//   'text' or "text"       a quoted literal: the result is the text
//   ВзятьИз(...), ВзятьИзСФильтром(...)   one type-1 grouping from a source
//   ВзятьИзСингл(...)      one type-3 grouping with its field mapping and
//                          its priority as Position
//   anything else          an expression of the formula language over the
//                          layer's fields; the templates Сложить(a, b),
//                          Умножить, Вычесть, Разделить and Процент inside
//                          it become (a)+(b), (a)*(b), (a)-(b), (a)/(b) and
//                          (a)*(b)/100; Разделить by a field adds a type-2
//                          check that the field holds no zero. The
//                          expression is parsed once and its identifiers
//                          must be fields. The result is the expression.
//   ПозиционныйКод(Ссылка, Классификатор[, Режим])   one type-4 operation:
//                          the positional codes of a classifier tree into
//                          the field; the mode (0 ask, 1 delete, 2 clear the
//                          references) is what deleting a parent does to
//                          the records that name it
// Failures: "Ошибка в выражении для вычисления поля %s: %s".

#include <functional>
#include <string>

namespace vt {

class TLayerSolveOperations;

// Whether a name is a field of the layer (nil: every name is accepted).
using TFieldNameCheck = std::function<bool(const std::string& name)>;

// Compiles one formula of the field. result is the plain expression (empty
// when operations were appended or the formula is empty).
void CompileFormula(std::string& result, TLayerSolveOperations& operations, const std::string& formula,
                    const std::string& fieldName, const TFieldNameCheck& isField);

// True for 'abc' or "abc" (the same quote at both ends and none between).
bool IsQuotedLiteral(const std::string& formula);

}  // namespace vt
