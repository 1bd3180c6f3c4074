#pragma once
// The field conditions of a layer: the context values "$Layer.<field>" (and
// "$Layer.<field>.Ограничение", the operator) turned into conditions of the
// layer's filter, and the passing of those values to the contexts a layer
// makes for other layers and for its own save checks.
//
// The layers manager connects one TLayerFieldsConditionController to
// "ПолучениеОграниченийДляСлоя" of every layer it makes (prototypes by the
// standard handlers, layers made from a description and system layers
// directly) and one TLayerFieldsAssignParamsController to
// "ПередачаПараметров" of every prototype. So "$Layer.LayerRef", which the
// open of a layer puts into its context, restricts the layer to its own rows
// of a shared table, in its SELECT and in its natural-key checks. Every
// value reaches the condition as a bound value, never as SQL text.

#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/VariablesUtils.h"
#include "platform/core/Variant.h"

namespace vt {

struct IVariables;
struct IDocCondition;
struct ILayerFieldDescription;

// The operand value for a field: dates (type 5) given as text with "." become
// dates, classifier codes (6) lose their mask (integers; texts with "_" or
// "%" stay patterns), classifier strings (22) lose their mask's literals.
// With isRange the value is a comma list whose items are converted one by
// one and joined again with ",".
Variant ConvertValueForCondition(const Variant& value, ILayerFieldDescription& field, bool isRange);
// condition OR (fieldName IS NULL).
Ptr<IDocCondition> AddNullValuesInCondition(const Ptr<IDocCondition>& condition, const std::string& fieldName);
// The operation code of an operator text ("<>" 0, "=" 1, ">" 2, ">=" 3, "<" 4,
// "<=" 5, "IN" 6, "LIKE" 7, "BETWEEN" 8, "STARTING" 9, "CONTAINING" 10,
// "NULL" 11; any letter case). Raises "TLayerFieldsConditionController.
// GetFieldCondition: операция "%s" не поддерживается" for any other.
int StringToOperation(const std::string& text);
// The upper end of a classifier code's subtree: the trailing groups of the
// mask that hold only zeros filled with nines ("99.99.99", 10200 -> 10299).
std::int64_t UpLastNullsClsVal(std::int64_t code, const std::string& mask);
std::string UpLastNullsClsStr(const std::string& code, const std::string& mask);

// Turns the context values "$Layer." + field name of the sender layer's
// fields into conditions joined with AND; nothing when no field has a value.
// In database mode fields of role 3 or more and long fields take no part;
// reference and detail fields restrict through nested variables objects
// ("$Layer.<field>" holding the values of the related layer's fields).
class TLayerFieldsConditionController : public TConditionController {
 public:
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;

 private:
  Ptr<IDocCondition> getConditionRecursive(IConditionEvent* event, const std::string& prefix);
  Ptr<IDocCondition> getFieldCondition(ILayerFieldDescription& field, IConditionEvent* event,
                                       const std::string& prefix);
};

// Copies the "$Layer." values and the other context values a layer hands to
// the contexts it makes, by the assignment variant of the event: a
// natural-key check (6) gets "$Layer.LayerRef" and "$Layer.UpdateGroupIndex",
// a calculation source (1) the renamed "$Layer" values, and so on.
class TLayerFieldsAssignParamsController : public TAssignParamsController {
 public:
  void AssignParams(IAssignParamsEvent* event) override;
};

// Registration routine of the unit: the creators of the two controllers for
// the standard handlers and the condition controller of layers the manager
// makes without a prototype.
void InitModule_uLayerHelpers();

}  // namespace vt
