/*
 * Builds the query that tells whether another row already holds a record's natural key, out of
 * small routines that turn metadata names, dataset fields and layer events into conditions.
 * Metadata names are checked as identifiers before they become operands, and record values enter
 * as parameters over the layer's dataset. GetUniqueNaturalKeyQuery joins the pieces: it fills a
 * context through one layer event, asks for the layer's conditions through another, then adds
 * budget, version and group parts where those conditions do not mention them. The per-field key
 * constraints stay apart, in the processor data.
 */
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayerCommit.h"

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A field of this type stands in the key through its linked fields, not through its own name.
constexpr int kReferenceFieldTypeNaturalKeyQueries = 13;
// For a field of this type an empty string counts as missing, so its null constraint also tests
// for ''.
constexpr int kStringFieldTypeNaturalKeyQueries = 3;

// Roles 1 and 2 are the ones that may supply a key column; the test serves a field's own role and
// the roles of its linked fields alike.
bool isKeyRole(int role) { return role == 1 || role == 2; }

// Substring search with both sides upper-cased, so a longer name holding the word is a hit too:
// "OldBudgetRef" answers yes for "BudgetRef".
bool containsNoCase(const std::string& text, const char* what) {
  return UpperCase(text).find(UpperCase(what)) != std::string::npos;
}

// A nil condition reads as empty text: no column name is found in it, and the caller goes on to
// add its own part.
std::string conditionText(const Ptr<IDocCondition>& condition) {
  return condition ? condition->GetSQLText() : std::string();
}

Ptr<IConditionOperand> paramOperand(IAdvancedConditionConstructor& cc, Ptr<IQueryParam> param) {
  return cc.ParamOperand(Variant(param));
}

// The method argument is the caller's name, so the exception points at the routine that was given
// the bad layer.
Ptr<ILayerDescription> descriptionOf(ILayer* layer, const char* method) {
  if (!layer) throw EIllegalArgumentException("", method, "Layer = nil");
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) throw EIllegalArgumentException("", method, "Layer.Description = nil");
  return description;
}

TStaticSet& dataOf(ILayer* layer, const char* method) {
  if (!layer) throw EIllegalArgumentException("", method, "Layer = nil");
  TStaticSet* data = layer->GetData();
  if (!data) throw EIllegalArgumentException("", method, "Layer.Data = nil");
  return *data;
}

}  // namespace

namespace {

// The services of the process's layers manager that the save checks use.
class TLayersManagerDataAccessAdapter : public TBaseObject, public virtual ILayersManagerDataAccess {
 public:
  explicit TLayersManagerDataAccessAdapter(Ptr<TLayersManager> manager) : manager_(std::move(manager)) {}
  int DBType() override { return manager_->DBType(); }
  Ptr<TStaticSet> GetLayersDescription() override { return manager_->GetLayersDescription(); }
  Ptr<TStaticSet> GetLayerFieldsDescription() override { return manager_->GetLayerFieldsDescription(); }
  // The manager answers through an out parameter; if the call leaves it unset, the result is nil.
  Ptr<ILayer> CreateLayer(const Variant& idOrAlias, int options) override {
    Ptr<ILayer> layer;
    manager_->CreateLayer(idOrAlias, options, layer);
    return layer;
  }

 private:
  Ptr<TLayersManager> manager_;
};

}  // namespace

// The order of the search matters: the layer's own manager wins if it offers the interface, then
// the object registered in the factory, and only then is a plain TLayersManager wrapped in the
// adapter. A nil layer is allowed and skips the first step. The result is nil when no manager is
// found, so callers test it.
Ptr<ILayersManagerDataAccess> LayersManagerDataAccess(ILayer* layer) {
  if (layer)
    if (auto manager = Query<ILayersManagerDataAccess>(layer->GetManager())) return manager;
  if (auto manager = ObjectFactory().GetObjectAs<ILayersManagerDataAccess>(kLayersManagerName)) return manager;
  Ptr<TLayersManager> manager = layer ? Query<TLayersManager>(layer->GetManager()) : nullptr;
  if (!manager) manager = FindLayersManager();
  return manager ? Ptr<ILayersManagerDataAccess>(Make<TLayersManagerDataAccessAdapter>(manager)) : nullptr;
}

Ptr<IAdvancedConditionConstructor> RequireConditionConstructor() {
  auto constructor = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  if (!constructor) throw Exception("uLayerHelpers.ConditionConstructor = nil");
  return constructor;
}

// Splits at commas, trims and checks each part, then joins: "NameA, NameB" becomes "NameA||NameB",
// and a single name comes back trimmed. The result is later parsed as an expression, which is why
// no part may skip the identifier check.
std::string ColumnText(const std::string& dbName) {
  std::string text;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = dbName.find(',', start);
    std::string part = Trim(dbName.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!IsValidFieldName(part))
      throw EIllegalArgumentException("", "ColumnText", "недопустимое имя столбца \"" + dbName + "\"");
    if (!text.empty()) text += "||";
    text += part;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return text;
}

// Rewrites "||" back to "," so that ColumnText does the checking for both spellings: "A||B" and
// "A,B" both end as "A||B" and go to ParseOperand, while a lone "A" becomes a plain field operand.
Ptr<IConditionOperand> ColumnOperand(IAdvancedConditionConstructor& cc, const std::string& columnText) {
  // Both spellings of a column list are accepted; every part is checked.
  std::string text;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = columnText.find("||", start);
    std::string part = Trim(columnText.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (!text.empty()) text += ",";
    text += part;
    if (bar == std::string::npos) break;
    // Steps over both characters of the separator.
    start = bar + 2;
  }
  const std::string checked = ColumnText(text);
  if (checked.find("||") == std::string::npos) return cc.FieldOperand(checked);
  return cc.ParseOperand(checked);
}

void CheckFieldForNaturalKey(ILayer* layer, ILayerFieldsDescription* field, std::vector<std::string>& keyFields) {
  if (!field) throw EIllegalArgumentException("", "CheckFieldForNaturalKey", "Field = nil");
  const int aggregation = field->GetAggregateType();
  // Aggregation types 3 and 4 bring a field into the key even when its natural-key mark is 0; a
  // field with neither adds nothing and is not an error.
  if (field->GetNaturalKey() == 0 && aggregation != 3 && aggregation != 4) return;
  // Linked fields of other roles are passed over silently, so a reference without linked fields of
  // role 1 or 2 adds no names and raises nothing, unlike an ordinary field below.
  if (field->GetFieldType() == kReferenceFieldTypeNaturalKeyQueries) {
    Ptr<IList> linked = field->GetLinkedFieldList("");
    for (int i = 0; linked && i < linked->Count(); ++i) {
      auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
      if (entry && isKeyRole(entry->GetFieldRole())) keyFields.push_back(entry->GetFieldName());
    }
    return;
  }
  if (isKeyRole(field->GetFieldRole())) {
    keyFields.push_back(field->GetFieldName());
    return;
  }
  // Reached only by a key field of an unsuitable role. A missing layer or description leaves the
  // name in the message empty instead of hiding the real error.
  std::string layerName;
  if (layer)
    if (auto d = layer->GetDescription()) layerName = d->GetLayerName();
  throw Exception("В слое \"" + layerName + "\" неверно настроен натуральный ключ. Поле \"" + field->GetFieldName() +
                  "\" не может быть частью натурального ключа.");
}

Ptr<IDocCondition> CreateFieldEqualsCondition(TStaticSet& dataSet, const std::string& fieldName,
                                              const std::string& columnText, bool fromOldData) {
  auto cc = RequireConditionConstructor();
  // The parameter is tied to the dataset and field name, not to a value given here; fromOldData
  // picks which side of the record it reads.
  Ptr<IQueryParam> param = Make<TSectorQueryParam>(dataSet, fieldName, fromOldData);
  return cc->Operation(coEqual, {Variant(ColumnOperand(*cc, columnText)), Variant(paramOperand(*cc, param))});
}

Ptr<IDocCondition> CreateFieldEqualsConstantCondition(const std::string& columnText, const Variant& value) {
  auto cc = RequireConditionConstructor();
  return cc->Operation(coEqual, {Variant(ColumnOperand(*cc, columnText)), Variant(cc->ValueOperand(value))});
}

Ptr<IDocCondition> CreateNullCondition(IAdvancedConditionConstructor& cc, const std::string& columnText,
                                       bool emptyString) {
  // Each use of the column gets an operand of its own; the null test is built first because it is
  // the whole answer when emptyString is false.
  Ptr<IDocCondition> isNull = cc.Operation(coIsNull, {Variant(ColumnOperand(cc, columnText))});
  if (!emptyString) return isNull;
  Ptr<IDocCondition> isEmpty =
      cc.Operation(coEqual, {Variant(ColumnOperand(cc, columnText)), Variant(cc.ValueOperand(Variant("")))});
  return cc.Operation(coOr, {Variant(isNull), Variant(isEmpty)});
}

Ptr<IDocCondition> NullableEqualsCondition(IAdvancedConditionConstructor& cc, const std::string& column,
                                           const Ptr<IQueryParam>& param) {
  // The name goes into the COALESCE text below, so it is checked first. A joined column is
  // refused: the fallback 0 is meant for a single value, not for a concatenation.
  const std::string checked = ColumnText(column);
  if (checked.find("||") != std::string::npos)
    throw EIllegalArgumentException("", "NullableEqualsCondition", "ожидается один столбец: \"" + column + "\"");
  return cc.Operation(coEqual, {Variant(cc.ParseOperand("COALESCE(" + checked + ", 0)")), Variant(paramOperand(cc, param))});
}

Ptr<IDocCondition> GetNullableSectorCondition(ILayer* layer, const std::string& fieldName) {
  TStaticSet& data = dataOf(layer, "GetNullableSectorCondition");
  auto cc = RequireConditionConstructor();
  // The field name serves as the column name too, so this fits only fields whose column is called
  // the same.
  return NullableEqualsCondition(*cc, fieldName, Make<TNullableSectorQueryParam>(data, fieldName));
}

// Lets callers grow a condition from nil without testing for the first part. The constructor is
// asked for only when there are two parts to join.
Ptr<IDocCondition> AppendCondition(const Ptr<IDocCondition>& first, const Ptr<IDocCondition>& second) {
  if (!first) return second;
  if (!second) return first;
  auto cc = RequireConditionConstructor();
  return cc->Operation(coAnd, {Variant(first), Variant(second)});
}

namespace {

// The handlers get the context inside the event object and fill that same object, so the caller
// reads their values from the context it passed in.
void fireAssignParams(ILayer* layer, const Ptr<IVariables>& context, int variant) {
  auto event = Make<TAssignParamsEvent>(Query<IObject>(layer), layer->GetContextParams(), context, variant);
  auto bag = NewParams({{kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(event))}});
  layer->FireEvent(kAssignParamsEventName, bag.get());
}

}  // namespace

Ptr<IVariables> CreateContextForCheckKey(ILayer* layer) {
  if (!layer) throw EIllegalArgumentException("", "CreateContextForCheckKey", "Layer = nil");
  Ptr<IVariables> context = CoVariables::Create();
  fireAssignParams(layer, context, kAssignForNaturalKeyCheck);
  return context;
}

Ptr<IVariables> CreateContextForCheckConstraint(ILayer* layer, ILayer* referencingLayer) {
  if (!layer) throw EIllegalArgumentException("", "CreateContextForCheckConstraint", "Layer = nil");
  Ptr<IVariables> context = CoVariables::Create();
  // Set before the event so that handlers can see which layer refers to this one; without a
  // referring layer it is an empty string.
  context->SetValue(kControlLayerAliasVar, Variant(referencingLayer ? referencingLayer->GetAlias() : std::string()));
  fireAssignParams(layer, context, kAssignForConstraintCheck);
  // Set after the event, so these two values stand whatever the handlers wrote under the same
  // names.
  context->SetValue(kModificationWithMainDataVar, Variant(1));
  context->SetValue(kVersionNoRestrictionsVar, Variant(1));
  return context;
}

Ptr<IDocCondition> GetConditionByContext(ILayer* layer, const Ptr<IVariables>& context) {
  if (!layer) throw EIllegalArgumentException("", "GetConditionByContext", "Layer = nil");
  auto event = Make<TConditionEvent>(Query<IInterface>(layer), context, 1);
  auto bag = NewParams({{kConditionEventParam, Variant(Ptr<IConditionEvent>(event))},
                        {kConditionContextParam, Variant(context)}});
  layer->FireEvent(kLayerConditionsEventName, bag.get());
  // No answer from the handlers means no restriction, which callers receive as nil.
  if (!bag->CheckValue(kResultParam)) return nullptr;
  Ptr<IDocCondition> condition = bag->Get_Value(kResultParam).AsItf<IDocCondition>();
  // The handlers name the layer's fields; the checks query its table, so a
  // field stored in one column of its own is named by that column.
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IConditionOperandFieldList> operands = condition && fields ? condition->FieldOperands() : nullptr;
  for (int i = 0; operands && i < operands->Count(); ++i) {
    Ptr<IConditionFieldOperand> operand = operands->Item(i);
    // Find also moves the fields cursor to the field, and GetDbName below reads from that
    // position. An operand that names no field of the layer keeps its name.
    if (!operand || !fields->Find(operand->Get_FieldName())) continue;
    const std::string column = Trim(fields->GetDbName());
    // A field stored in several columns keeps its field name, since one operand cannot be renamed
    // to two columns.
    if (!column.empty() && column.find(',') == std::string::npos && IsValidFieldName(column))
      operand->Set_FieldName(column);
  }
  return condition;
}

// The key comparison itself is not part of the condition set here: it lies in the maps, because
// whether a field needs "= value" or "IS NULL" depends on the record being checked. The condition
// holds only what limits the rows to compare with.
Ptr<IModifyRecordQuery> GetUniqueNaturalKeyQuery(ILayer* layer, const std::vector<std::string>& keyFields,
                                                 bool excludeOwnRecord) {
  constexpr const char* kMethod = "GetUniqueNaturalKeyQuery";
  Ptr<ILayerDescription> description = descriptionOf(layer, kMethod);
  TStaticSet& data = dataOf(layer, kMethod);
  auto cc = RequireConditionConstructor();

  auto query = Make<TModifyRecordQuery>(description->GetTableName());
  query->Set_Note(kUniqueNaturalKeyNote + layer->GetAlias());
  // Zero expected rows makes one matching row a failure: a match is a duplicate key.
  query->Set_RowsExpected(0);
  query->Set_AskCanProcess(false);
  query->Set_Processor(Make<TExistSQLQueryProcessor>(LayerQueryManager(*layer)));

  auto fieldNames = Make<TStringKeyMap>();
  auto equalConstraints = Make<TStringKeyMap>();
  auto nullConstraints = Make<TStringKeyMap>();
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  if (!fields) throw EIllegalArgumentException("", kMethod, "FieldsDescription = nil");
  for (const std::string& name : keyFields) {
    Ptr<ILayerFieldsDescription> field = fields->FindByName(name);
    // A long string field becomes one joined operand here, so it is compared as a whole and not
    // column by column.
    const std::string column = ColumnText(field->GetDbName());
    const bool isString = field->GetFieldType() == kStringFieldTypeNaturalKeyQueries;
    equalConstraints->Put(name, Variant(CreateFieldEqualsCondition(data, name, column, false)));
    nullConstraints->Put(name, Variant(CreateNullCondition(*cc, column, isString)));
    fieldNames->Put(name, Variant(Ptr<IQueryParam>(Make<TSectorQueryParam>(data, name, false))));
  }
  auto processorData = NewParams();
  processorData->Set_Value(kCheckFieldNames, Variant(Ptr<IStringKeyMap>(fieldNames)));
  processorData->Set_Value(kCheckNullConstraints, Variant(Ptr<IStringKeyMap>(nullConstraints)));
  processorData->Set_Value(kCheckEqualConstraints, Variant(Ptr<IStringKeyMap>(equalConstraints)));
  query->Set_ProcessorData(processorData);

  Ptr<IVariables> context = CreateContextForCheckKey(layer);
  Ptr<IDocCondition> condition = GetConditionByContext(layer, context);
  // Must come before the parts added below, since those bind the record's values. A context
  // condition with parameters leaves both entries unset; having no condition at all still counts
  // as shareable and is stored as null.
  if (!condition || GetConditionParams(condition.get())->Count() == 0) {
    processorData->Set_Value(kCheckSharedCondition, condition ? Variant(condition) : Variant::Null());
    processorData->Set_Value(kCheckExcludeOwnRecord, Variant(excludeOwnRecord));
  }

  // Budget: a record of budget 0 is common to all budgets and clashes too.
  if (!containsNoCase(conditionText(condition), "BudgetRef") && description->GetMultiBudget()) {
    Ptr<IDocCondition> budget;
    // Added in both branches, so a record of budget 5 clashes with rows of budget 5 and with rows
    // of budget 0.
    Ptr<IDocCondition> zeroBudget =
        cc->Operation(coEqual, {Variant(cc->FieldOperand("BudgetRef")), Variant(cc->ValueOperand(Variant(0)))});
    auto manager = LayersManagerDataAccess(layer);
    if (manager && manager->DBType() == 1) {
      Ptr<IQueryParam> p1 = Make<TSectorQueryParam>(data, "BudgetRef");
      Ptr<IQueryParam> p2 = Make<TSectorQueryParam>(data, "BudgetRef");
      Ptr<IDocCondition> equal =
          cc->Operation(coEqual, {Variant(cc->FieldOperand("BudgetRef")), Variant(paramOperand(*cc, p1))});
      // Equality with NULL is never true in SQL, so a record without a budget needs this separate
      // test to meet rows without one.
      Ptr<IDocCondition> bothNull =
          cc->Operation(coAnd, {Variant(cc->Operation(coIsNull, {Variant(cc->FieldOperand("BudgetRef"))})),
                                Variant(cc->Operation(coIsNull, {Variant(paramOperand(*cc, p2))}))});
      budget = cc->Operation(coOr, {Variant(zeroBudget),
                                    Variant(cc->Operation(coOr, {Variant(equal), Variant(bothNull)}))});
    } else {
      // Here one parameter is enough: NULL is sent as 0 and the column is coalesced to 0, so a
      // record without a budget meets rows holding NULL or 0.
      budget = cc->Operation(coOr, {Variant(GetNullableSectorCondition(layer, "BudgetRef")), Variant(zeroBudget)});
    }
    condition = AppendCondition(condition, budget);
  }

  // The text is taken again from the grown condition, so a version limit already given by the
  // layer is not doubled.
  if (!containsNoCase(conditionText(condition), "LayerVersion") && description->GetUseVersions())
    condition = AppendCondition(condition, CreateFieldEqualsCondition(data, "LayerVersion", "LayerVersion", false));

  if (!containsNoCase(conditionText(condition), "UpdateGroupIndex") && layer->FromLayerData()) {
    Ptr<IVariables> layerContext = layer->GetContextParams();
    // Only the presence of the variable counts, not its value. The nullable form lets records
    // outside any group be compared with one another.
    if (layerContext && layerContext->Has(kModificationWithMainDataVar))
      condition = AppendCondition(condition, GetNullableSectorCondition(layer, "UpdateGroupIndex"));
  }

  // A modified record is already in the table and would otherwise match its own key.
  if (excludeOwnRecord) {
    Ptr<IQueryParam> id = Make<TSectorQueryParam>(data, "ID", false);
    condition = AppendCondition(
        condition, cc->Operation(coNotEqual, {Variant(cc->FieldOperand("ID")), Variant(paramOperand(*cc, id))}));
  }
  query->Set_Condition(condition);
  return query;
}

}  // namespace vt
