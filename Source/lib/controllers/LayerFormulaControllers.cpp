/*
 * Evaluates formulas against layers in two ways. TCalcFormulaInLayers and TCalcFormulaCalcField
 * put the formula into a field of a layer description, register that as a prototype with the
 * layers manager, calculate a temporary layer made from it and read the field from the first row.
 * The former reuses a prototype already registered for the same formula and settings; the latter
 * registers one on each call, based on the source layer. TLayerExpressionCalculator builds no
 * layer and evaluates an expression over the current record of an existing one.
 */
#include "lib/controllers/LayerFormulaControllers.h"

#include <vector>

#include "lib/controllers/HandbookControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/expr/Expression.h"
#include "platform/host/Variables.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kSourceSetupEvent = "НастройкаСлояИсточника";
constexpr const char* kAssignParamsEvent = "ПередачаПараметров";
constexpr const char* kSourceAspectsVar = "$Source.Aspects";
constexpr const char* kConnectAspectsName = "Платформа.Интерфейсы.ПодключитьАспекты";
constexpr const char* kDescrDataMessage = "TCalcFormulaInLayers.ParseValue: в Descr.Data требуется TStaticSet";

// MapPropName passes other names on to the base class, so these numbers must stay apart from the
// ids the base class returns.
enum : int { kPropFieldType = 1001, kPropAgrFunc = 1002 };

// A missing manager becomes an exception naming the calling class, so callers can dereference the
// answer without a test.
Ptr<TLayersManager> RequireManagerLayerFormulaControllers(const char* sender) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(sender, "ParseValue", "менеджер слоёв не создан");
  return manager;
}

Ptr<IInterface> QueryManagerOf(TLayersManager& manager) {
  Ptr<TQueryManager> qm = manager.GetQueryManager();
  return qm ? Ptr<IInterface>(static_cast<IInterface*>(qm.get())) : nullptr;
}

// The alias of a temporary layer holds a whole formula: the description's
// alias column takes it whole, so two formulas never share a layer.
void WidenAlias(ILayerDescription& description, const std::string& alias) {
  // The length is counted in characters, not bytes. With a column of size 50, an alias of 80
  // characters enlarges it to 80, while one of 30 changes nothing. Call it before the alias is
  // written to the row.
  auto* group = dynamic_cast<TGroupDataSet*>(&description);
  TStaticSet* rows = description.GetData();
  TField* field = rows ? rows->FindField("Alias") : nullptr;
  const int length = static_cast<int>(Utf8Length(alias));
  if (group && field && field->Size() > 0 && field->Size() < length) group->EnlargeStrField(field, length);
}

Variant Of(ILayer* layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer))); }

// A fresh copy of the prototype, customized and opened empty. The layer
// belongs to one evaluation and is finalized by the guard afterwards.
Ptr<ILayer> NewEmptyLayer(const Ptr<ILayer>& prototype) {
  Ptr<ILayer> layer = TLayer::Create(prototype, nullptr);
  layer->Customize(0);
  layer->OpenEmpty();
  return layer;
}

// Must be declared before the steps that can throw, so that its destructor releases the aspects
// and the layer on each way out. Exceptions from an aspect are swallowed: the destructor may run
// while another exception is unwinding, and one failing aspect must not keep the rest attached.
struct TFinalizeGuard {
  Ptr<ILayer> layer;
  std::vector<Ptr<IInterface>> aspects;
  ~TFinalizeGuard() {
    // The connected aspects let go of the layer, then the layer goes.
    for (const Ptr<IInterface>& a : aspects) {
      try {
        if (Ptr<IObjectsBind> bind = Query<IObjectsBind>(a))
          bind->Set_Obj("Объект", nullptr);
        else if (Ptr<IObject> object = Query<IObject>(a))
          object->Set_PropValue("Объект", Variant());
      } catch (...) {
      }
    }
    if (layer)
      if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
  }
};

// The context the source layer hands to the layers computed for it: the
// source hears "НастройкаСлояИсточника" first.
void TakeContextOfSourceLayer(ILayer& source, ILayer& layer) {
  // The event goes out before the source's context is read, so whatever a handler changes in that
  // context still reaches the computed layer.
  Ptr<IParamValues> bag = NewParams({{"Источник", Of(&layer)}});
  source.FireEvent(kSourceSetupEvent, bag.get());
  Ptr<IVariables> context =
      CreateContextForLayer(Ptr<IObject>(Query<IObject>(Ptr<IInterface>(static_cast<IInterface*>(&source)))),
                            source.GetContextParams(), &source);
  layer.GetContextParams()->Assign(context.get());
}

// A missing context, a missing variable and a cleared value all give an empty string, which the
// caller takes as no aspects to connect.
std::string AspectsOf(IVariables* context) {
  if (!context || !context->Has(kSourceAspectsVar)) return {};
  const Variant v = context->Value(kSourceAspectsVar);
  return v.IsClear() ? std::string() : v.AsString();
}

}  // namespace

// ---- TCalcFormulaInLayers ----------------------------------------------------------

std::string TCalcFormulaInLayers::AliasFor(const std::string& formula) const {
  // Field type and aggregate function belong to the key because they are fixed in the registered
  // description. Type 3, function "SUM" and formula "A+B" give the prefix followed by "3SUMA+B";
  // changing any of the three leads to another prototype.
  return std::string(kAutoFormulaLayerPrefix) + std::to_string(fieldType_) + agrFunc_ + formula;
}

int TCalcFormulaInLayers::MapPropName(const std::string& name) {
  if (SameText(name, "ТипПоля")) return kPropFieldType;
  if (SameText(name, "АгрегирующаяФункция")) return kPropAgrFunc;
  return TAbstractValueParserController::MapPropName(name);
}

Variant TCalcFormulaInLayers::Get_PropValue(const std::string& name) {
  switch (MapPropName(name)) {
    case kPropFieldType: return Variant(fieldType_);
    case kPropAgrFunc: return Variant(agrFunc_);
    default: return TAbstractValueParserController::Get_PropValue(name);
  }
}

void TCalcFormulaInLayers::Set_PropValue(const std::string& name, const Variant& value) {
  switch (MapPropName(name)) {
    case kPropFieldType: fieldType_ = value.AsInt(); return;
    case kPropAgrFunc: agrFunc_ = value.AsString(); return;
    default: TAbstractValueParserController::Set_PropValue(name, value);
  }
}

Ptr<IObject> TCalcFormulaInLayers::Clone() {
  auto copy = Make<TCalcFormulaInLayers>();
  copy->agrFunc_ = agrFunc_;
  copy->fieldType_ = fieldType_;
  return Ptr<IObject>(static_cast<IObject*>(copy.get()));
}

// Calculates the formula in a layer of its own and answers a number. The source supplies only
// context and aspects here; its rows are not copied into the layer.
void TCalcFormulaInLayers::ParseValue(const std::string& formula, IInterface* source, Variant& result) {
  Ptr<TLayersManager> manager = RequireManagerLayerFormulaControllers("TCalcFormulaInLayers");
  const std::string alias = AliasFor(formula);
  Ptr<ILayer> prototype = manager->GetPrototypeByID(Variant(alias));
  // Reached only on the first use of this formula with these settings. The description gets one
  // row for the layer and one field, "Result", that holds the formula; later calls find the
  // prototype by its alias and skip all of this.
  if (!prototype) {
    Ptr<ILayerDescription> description = Query<ILayerDescription>(Ptr<IInterface>(Make<TLayerDescription>()));
    TStaticSet* rows = description->GetData();
    if (!rows) throw Exception(kDescrDataMessage);
    rows->SetQueryManager(QueryManagerOf(*manager));
    rows->Open();
    WidenAlias(*description, alias);
    rows->Append();
    rows->FieldByName("ID")->SetAsInteger(TLayersManager::GenPrototypeID());
    rows->FieldByName("Alias")->SetAsString(alias);
    rows->FieldByName("TableName")->SetAsString("CalcData");
    rows->FieldByName("UseVersions")->SetAsInteger(1);
    rows->Post();
    Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
    if (!fields->GetData()->Active()) fields->GetData()->Open();
    fields->Append();
    fields->SetFieldName("Result");
    fields->SetDBName("Result");
    fields->SetFieldType(fieldType_);
    fields->SetFieldRole(3);
    fields->SetFormula(formula);
    fields->SetAggregateFunc(agrFunc_);
    fields->Post();
    // Fills prototype, which is null up to here and is needed below to create the layer.
    manager->RegisterPrototype(description, false, true, prototype);
  }

  TFinalizeGuard guard;
  guard.layer = NewEmptyLayer(prototype);
  ILayer& layer = *guard.layer;
  Ptr<IVariables> context = layer.GetContextParams();
  std::string aspects;
  // The order of the tests decides for an object that supports several of these interfaces: a
  // parameter bag wins over variables, and variables over a layer. With no source, the context
  // stays as the new layer has it.
  if (source) {
    Ptr<IInterface> held(source);
    if (Ptr<IParamValues> bag = Query<IParamValues>(held)) {
      context->Assign(ParamValuesToVariables(bag.get()).get());
    } else if (Ptr<IVariables> vars = Query<IVariables>(held)) {
      context->Assign(vars.get());
    } else if (Ptr<ILayer> sourceLayer = Query<ILayer>(held)) {
      TakeContextOfSourceLayer(*sourceLayer, layer);
      aspects = AspectsOf(sourceLayer->GetContextParams().get());
    }
  }
  // The computed layer's own context has the last word over the source layer's. If the variable is
  // there but empty, it clears the list and no aspects are connected.
  if (context->Has(kSourceAspectsVar)) aspects = AspectsOf(context.get());
  if (!Trim(aspects).empty()) {
    Ptr<IController> connect = CreateController(kConnectAspectsName);
    Ptr<IParamValues> bag = NewParams({{"Интерфейс", Of(&layer)}, {"СписокАспектов", Variant(aspects)}});
    try {
      connect->Perform(bag.get());
    } catch (...) {
      // The controller may fail after connecting some of the aspects. Those it has listed by then
      // go to the guard, so they let go of the layer before it is finalized.
      if (Ptr<IList> list = bag->AsItf<IList>("СписокПодключенныхАспектов"))
        for (int i = 0; i < list->Count(); ++i)
          if (list->Get(i).IsInterface()) guard.aspects.push_back(list->Get(i).AsInterface());
      throw;
    }
    if (bag->CheckValue("СписокПодключенныхАспектов") && bag->Get_Value("СписокПодключенныхАспектов").IsInterface())
      if (Ptr<IList> list = bag->AsItf<IList>("СписокПодключенныхАспектов"))
        for (int i = 0; i < list->Count(); ++i)
          if (list->Get(i).IsInterface()) guard.aspects.push_back(list->Get(i).AsInterface());
  }
  // Connected before Calculate, so that the controller is in place for events raised during the
  // calculation.
  layer.ConnectController(kAssignParamsEvent, Ptr<IController>(Make<TDownUserConditionToSource>()));
  layer.Calculate();

  TStaticSet* data = layer.GetData();
  TField* field = data && data->Active() ? data->FindField("Result") : nullptr;
  // Only the first row counts. No dataset, no "Result" field, no rows and a null value all end as
  // 0.0, so the caller can't tell them from a real zero.
  if (data && field && !data->IsEmpty()) {
    data->First();
    result = Variant(field->IsNull() ? 0.0 : field->AsFloat());
  } else {
    result = Variant(0.0);
  }
}

// ---- TCalcFormulaCalcField ----------------------------------------------------------

Ptr<IObject> TCalcFormulaCalcField::Clone() {
  auto copy = Make<TCalcFormulaCalcField>();
  return Ptr<IObject>(static_cast<IObject*>(copy.get()));
}

void TCalcFormulaCalcField::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TCalcFormulaCalcField", "Perform", "не задан набор параметров");
  CheckRequiredParams("TCalcFormulaCalcField", params, {kParserValueParam});
  Ptr<IInterface> source;
  // A missing source, or one that is not an interface, stays null here and is refused by parse
  // with an exception.
  if (params->CheckValue(kParserSourceParam) && params->Get_Value(kParserSourceParam).IsInterface())
    source = params->Get_Value(kParserSourceParam).AsInterface();
  // The name holds for this call only: the instance is shared by every
  // caller of the name.
  std::string fieldName = fieldName_;
  if (params->CheckValue(kFormulaFieldNameParam) && !params->Get_Value(kFormulaFieldNameParam).IsClear())
    fieldName = params->AsString(kFormulaFieldNameParam);
  Variant result;
  parse(params->AsString(kParserValueParam), source.get(), fieldName, result);
  params->Set_Value(kResultParam, result);
}

void TCalcFormulaCalcField::ParseValue(const std::string& formula, IInterface* source, Variant& result) {
  parse(formula, source, fieldName_, result);
}

// Adds the formula as a field to a copy of the source layer's description, loads the source's
// current record into a temporary layer of that shape, calculates it and answers the field's
// display text. Unlike TCalcFormulaInLayers::ParseValue, it needs a layer as source and connects
// no aspects.
void TCalcFormulaCalcField::parse(const std::string& formula, IInterface* source, const std::string& fieldName,
                                  Variant& result) {
  if (!source)
    throw Exception("TCalcFormulaCalcField.ParseValue: ИсходныйОбъект(SourceObject) должен иметь значение");
  Ptr<ILayer> sourceLayer = Query<ILayer>(Ptr<IInterface>(source));
  if (!sourceLayer) throw Exception("TCalcFormulaCalcField.ParseValue: В параметрах должен быть задан слой");
  if (Trim(fieldName).empty())
    throw EIllegalArgumentException("TCalcFormulaCalcField", "ParseValue", "не задано имя поля формулы");
  Ptr<TLayersManager> manager = RequireManagerLayerFormulaControllers("TCalcFormulaCalcField");
  // The alias depends on the source layer alone, not on the formula, so all formulas for one
  // source share it. That is why the prototype is registered again on each call instead of being
  // reused.
  const std::string alias = kAutoFormulaLayerPrefix + sourceLayer->GetAlias();

  // An earlier call's description is preferred as the base, so fields added for other formulas
  // carry over: after a call for F1, a call for F2 starts from a description that already has F1.
  Ptr<ILayer> previous = manager->GetPrototypeByID(Variant(alias));
  Ptr<ILayerDescription> from = previous ? previous->GetDescription() : sourceLayer->GetDescription();
  if (!from) throw Exception(kDescrDataMessage);
  // The edits below go to a clone, which keeps the description of the source layer or of the
  // earlier prototype as it was.
  Ptr<ILayerDescription> description = from->CloneDescription();
  TStaticSet* rows = description ? description->GetData() : nullptr;
  if (!rows) throw Exception(kDescrDataMessage);
  rows->SetQueryManager(QueryManagerOf(*manager));
  WidenAlias(*description, alias);
  rows->First();
  rows->Edit();
  rows->FieldByName("ID")->SetAsInteger(TLayersManager::GenPrototypeID());
  rows->FieldByName("Alias")->SetAsString(alias);
  rows->FieldByName("TableName")->SetAsString("CalcData");
  rows->FieldByName("UseVersions")->SetAsInteger(1);
  rows->Post();

  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  // A field that already exists keeps its database name and size and only gets the new formula,
  // type and role. A new one takes the field name as its database name and a size of 255.
  if (fields->Find(fieldName)) {
    fields->Edit();
  } else {
    fields->Append();
    fields->SetDBName(fieldName);
    fields->SetFieldSize(255);
  }
  fields->SetFieldName(fieldName);
  fields->SetFieldType(3);
  fields->SetFieldRole(3);
  fields->SetFormula(formula);
  fields->Post();

  Ptr<ILayer> prototype;
  manager->RegisterPrototype(description, true, true, prototype);
  TFinalizeGuard guard;
  guard.layer = NewEmptyLayer(prototype);
  ILayer& layer = *guard.layer;

  // The source's current record (every row of its natural key) as read rows.
  TStaticSet* sourceData = sourceLayer->GetData();
  TStaticSet* data = layer.GetData();
  if (sourceData && sourceData->Active() && !sourceData->IsEmpty() && data) {
    // The selection is made on a separate set, so the source's own index and scope are not
    // disturbed.
    auto copy = Make<TStaticSet>();
    copy->AssignFields(*sourceData);
    copy->Open();
    if (TField* key = sourceData->FindField("NaturalKey")) {
      // Read before the pump, so the key doesn't depend on where copying leaves the source's
      // current record.
      const Variant current = Variant(key->AsString());
      copy->PumpData(*sourceData, usUnmodified);
      // The scope value applies to the indexed field, so the index comes first. With keys A, A, B
      // and the current record on A, the two A rows go on to the layer.
      copy->SetIndexFieldNames("NaturalKey");
      copy->SetScope({current});
    } else {
      // Without a natural key there is nothing to group by, so just the current record is copied,
      // field by field.
      copy->Append();
      for (int i = 0; i < sourceData->FieldCount(); ++i) {
        TField* f = sourceData->Fields(i);
        if (TField* to = copy->FindField(f->FieldName())) to->SetValue(f->Value());
      }
      copy->Post();
    }
    data->PumpData(*copy, usUnmodified);
    copy->Close();
  }
  TakeContextOfSourceLayer(*sourceLayer, layer);
  layer.ConnectController(kAssignParamsEvent, Ptr<IController>(Make<TDownUserConditionToSource>()));
  layer.Calculate();

  TField* field = data ? data->FindField(fieldName) : nullptr;
  // The answer is text as the field displays it, not a number; a missing field or an empty result
  // gives an empty string.
  if (data && field && !data->IsEmpty()) {
    data->First();
    result = Variant(field->DisplayText());
  } else {
    result = Variant(std::string());
  }
}

// ---- TLayerExpressionCalculator ------------------------------------------------------

TLayerExpressionCalculator::TLayerExpressionCalculator(Ptr<ILayer> layer) : layer_(std::move(layer)) {
  if (!layer_) throw EIllegalArgumentException("TLayerExpressionCalculator", "Create", "не задан слой");
}

// Drops the reference to the layer. CalcExpression called after this finds no data and throws,
// which is why it tests layer_ although the constructor refuses null.
void TLayerExpressionCalculator::DoFinalize() {
  layer_ = nullptr;
  TBaseObject::DoFinalize();
}

namespace {

// Large integers count as text because the number branch reads through a double, which is exact
// for whole numbers only up to 2^53: 9007199254740993 would come out as 9007199254740992, while as
// text it keeps its digits.
bool IsTextField(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Works in two passes: the first callback settles what each identifier is while the expression is
// parsed, the second fetches values from the current record. The caller positions the dataset
// beforehand, as nothing here moves it.
void TLayerExpressionCalculator::CalcExpression(const std::string& expression, Variant& value) {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!data) throw Exception("TLayerExpressionCalculator: у слоя нет данных");
  std::unique_ptr<TExpressionList> list = CreateExpressionList(expression, [data](TExprIdentifier& ident) {
    // Tested before the field lookup, so a field named TRUE or FALSE can't be reached from an
    // expression.
    if (SameText(ident.Name, "TRUE") || SameText(ident.Name, "FALSE")) {
      ident.IsConstant = true;
      ident.Value = Variant(SameText(ident.Name, "TRUE") ? 1.0 : 0.0);
      return;
    }
    TField* field = data->FindField(ident.Name);
    // An unknown name stops the parse here, so a misspelt field raises an error instead of
    // counting as null in the second pass.
    if (!field)
      throw Exception("TLayerExpressionCalculator: Ошибка вычисления выражения: поле с именем " + ident.Name +
                      " не найдено в слое");
    // A kind the parser has already set is kept; the field's type decides only when it is unset.
    if (ident.Kind == TExprOperandKind::Unset)
      ident.Kind = IsTextField(*field) ? TExprOperandKind::Text : TExprOperandKind::Number;
  });
  const Variant r = CalcExpressionList(*list, [data](const TExprIdentifier& ident) -> Variant {
    TField* field = data->FindField(ident.Name);
    if (!field) return Variant::Null();
    switch (ident.Kind) {
      // The parser tests the value itself for null.
      case TExprOperandKind::NullTest: return field->IsNull() ? Variant::Null() : Variant(1);
      case TExprOperandKind::Text: return field->IsNull() ? Variant::Null() : Variant(field->AsString());
      default: return field->IsNull() ? Variant::Null() : Variant(field->AsFloat());
    }
  });
  // Narrows the result to three forms: numbers and booleans become a double (true gives 1.0, false
  // 0.0), strings pass unchanged, and anything else, null included, becomes null.
  if (r.IsNumeric())
    value = Variant(r.AsDouble());
  else if (r.type() == VarType::Boolean)
    value = Variant(r.AsBool() ? 1.0 : 0.0);
  else if (r.IsString())
    value = r;
  else
    value = Variant::Null();
}

}  // namespace vt
