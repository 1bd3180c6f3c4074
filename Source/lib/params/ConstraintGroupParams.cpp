/*
 * Builds the tree in which the user groups a layer's rows, and later turns the words chosen there
 * into one mapping text. TAddGroupParamController drops the old group parameter, opens the layer
 * that the layer parameter names and hangs one child per admitted field on a new group parameter.
 * TGetResultGroupParamController then walks those children and joins their words into the text.
 * The two sides share the child's name, from which the field name is cut, and the field type kept
 * in the child's context, so they have to change together.
 */
#include "lib/params/ConstraintGroupParams.h"

#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayerFieldsDescription.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerParamEntry = "ПараметрСлой";
constexpr const char* kCollectionEntryConstraintGroupParams = "КоллекцияПараметров";
constexpr const char* kViewEntry = "Представление";
constexpr const char* kFieldTypeContext = "FieldType";

// A parameter of the component, created and initialised but not yet put
// anywhere; nil when no description bears the name.
Ptr<IParamDescription> NewParamOf(const char* component) {
  Ptr<IParamDescription> param = CreateAndCustomizeParam(nullptr, component);
  if (param) param->Init(nullptr);
  return param;
}

bool MissingConstraintGroupParams(const Variant& v) { return v.IsClear() || v.IsNull() || (v.IsInterface() && !v.InterfaceRaw()); }

// The aggregate item of a function word for the field f; empty for a key or
// for a word that produces nothing. `numericOnly` tells the words that need
// a numeric field.
struct TWord {
  const char* word;
  const char* before;  // f=<before>f<after>, or the whole right side when f is not repeated
  const char* after;
  // When false, before is the whole right side and after is ignored: "Счетчик" on d gives
  // d=COUNT(*).
  bool repeatField;
  // GroupClauseOf raises when such a word is chosen for a field whose stored type is not numeric
  // or is not there at all.
  bool numericOnly;
};
const TWord kWords[] = {
    {"Сумма", "sum(", ")", true, false},        {"Среднее", "avg(", ")", true, true},
    {"Максимум", "max(", ")", true, false},     {"Минимум", "min(", ")", true, false},
    {"Первое", "", "", true, false},            {"Последнее", "", "", true, false},
    {"Счетчик", "COUNT(*)", "", false, false},  {"Произведение", "MUL(", ")", true, true},
    {"ЧерезЗапятую", "LIST(", ")", true, false},
};
constexpr const char* kKeyWord = "Ключ";

}  // namespace

// ---- TAddGroupParamController ------------------------------------------------

void TAddGroupParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TAddGroupParamController", params, {kLayerParamEntry, kCollectionEntryConstraintGroupParams, kViewEntry});
  Ptr<IConstraintParams> collection =
      ItfCast<IConstraintParams>(params->Get_Value(kCollectionEntryConstraintGroupParams), "IConstraintParams");
  Ptr<IParamDescription> layerParam =
      ItfCast<IParamDescription>(params->Get_Value(kLayerParamEntry), "IParamDescription");
  const Variant view = params->Get_Value(kViewEntry);

  // The old group goes first, before the layer is looked at, so a layer parameter that was emptied
  // leaves no group of an earlier layer behind.
  collection->DeleteParam(kGroupParamName);
  const Variant layerId = layerParam->Get_Value();
  if (MissingConstraintGroupParams(layerId) || Trim(layerId.AsString()).empty()) return;
  Ptr<IParamDescription> group = NewParamOf(kGroupParamComponent);
  if (!group) return;
  group->Set_Name(kGroupParamName);
  group->Set_DisplayName("Группировка");
  if (Ptr<IVariables> context = group->Get_Context()) {
    context->SetValue(kCollectionEntryConstraintGroupParams, Variant(collection));
    context->SetValue("ПараметрСлой", Variant(layerParam));
    context->SetValue(kViewEntry, view);
  }
  group->Set_Level(0);
  group->Set_Expandable(true);
  // The group joins the collection before its children exist, so an early return or a throw below
  // leaves it there with the children added so far.
  collection->AddParam(group);

  if (!FindParamDescriptionDef(kGroupFieldParamComponent)) return;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TAddGroupParamController", "Perform", "менеджер слоев не создан");
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(static_cast<long long>(layerId.AsInt64())), 0, layer);
  if (!layer) throw Exception("TAddGroupParamController: не удалось создать слой " + layerId.AsString());
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!description) return;
  // The sort index and the walk below work on a clone, so the field order of the layer's own
  // description is not changed here.
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription()->CloneDescription();
  if (TStaticSet* data = fields->GetData()) data->SetIndexFieldNames("-FieldName");
  // The option is read once: it is the same for every field.
  int showHidden = -1;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    if (role == -1 || role == 5) continue;
    if (fields->GetHidden()) {
      // -1 means not read yet: the option is asked for at the first hidden field, and a null or
      // clear option counts as off.
      if (showHidden < 0) {
        const Variant option = manager->GetUserOption(uoShowHiddenColumns);
        showHidden = !option.IsNull() && !option.IsClear() && option.AsBool() ? 1 : 0;
      }
      if (showHidden == 0) continue;
    }
    Ptr<IParamDescription> child = NewParamOf(kGroupFieldParamComponent);
    if (!child) return;
    const std::string name = fields->GetFieldName();
    const std::string label = fields->GetDisplayLabel();
    // GroupClauseOf cuts the field name back out by length: "$GroupClause." has 13 characters, so
    // "$GroupClause.amount" gives "amount".
    child->Set_Name(std::string(kGroupParamName) + "." + name);
    child->Set_DisplayName(label.empty() ? name : label);
    child->Set_Level(group->Get_Level() + 1);
    // The type travels with the child so that GroupClauseOf can check a function word without
    // opening the layer again.
    if (Ptr<IVariables> context = child->Get_Context())
      context->SetValue(kFieldTypeContext, Variant(fields->GetFieldType()));
    group->AddChildParam(child);
  }
}

// ---- TGetResultGroupParamController ------------------------------------------

std::string TGetResultGroupParamController::GroupClauseOf(IParamDescription& param) {
  if (param.Get_CheckState() == 0) return std::string();
  std::vector<std::string> keys, items;
  const std::size_t prefix = std::string(kGroupParamName).size() + 1;  // "$GroupClause."
  Ptr<IList> children = param.Get_ChildParamsList();
  for (int i = 0; children && i < children->Count(); ++i) {
    Ptr<IParamDescription> child = children->Get(i).AsItf<IParamDescription>();
    if (!child) continue;
    const std::string name = child->Get_Name();
    const std::string field = name.size() > prefix ? name.substr(prefix) : std::string();
    const Variant value = child->Get_Value();
    // A child without a value gives the empty word, which is neither the key word nor in kWords,
    // so its field is left out of the text.
    const std::string word = value.IsNull() || value.IsClear() ? std::string() : value.AsString();
    if (word == kKeyWord) {
      keys.push_back(field);
      continue;
    }
    for (const TWord& w : kWords) {
      if (word != w.word) continue;
      if (w.numericOnly) {
        Ptr<IVariables> context = child->Get_Context();
        const Variant type = context && context->Has(kFieldTypeContext) ? context->Value(kFieldTypeContext) : Variant();
        if (type.IsNull() || type.IsClear() || !IsNumericType(type.AsInt()))
          throw Exception("Ошибка при группировке. Для поля " + child->Get_DisplayName() +
                          " выбрана неподходящая функция");
      }
      items.push_back(field + "=" + (w.repeatField ? w.before + field + w.after : std::string(w.before)));
      break;
    }
  }
  std::string text = keys.empty() ? std::string() : "keys=" + StringsToCommaText(keys) + ";";
  // The items are joined with commas and each comma then becomes ";", so an item may hold no comma
  // of its own; the keys are joined apart because their commas must stay. Keys a and b with items
  // c=sum(c) and d=COUNT(*) give "keys=a,b;c=sum(c);d=COUNT(*)".
  return text + ReplaceAll(StringsToCommaText(items), ",", ";");
}

void TGetResultGroupParamController::Perform(IParamValues* params) {
  CheckRequiredParams("TGetResultGroupParamController", params, {"Параметр"});
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription");
  // The value is emptied before the text is built: when GroupClauseOf raises, the parameter is
  // left with an empty value, not with the mapping of an earlier choice.
  param->Set_Value(Variant(std::string()));
  param->Set_Value(Variant(GroupClauseOf(*param)));
}

}  // namespace vt
