#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/behaviour/LayerRegister.h"

#include "lib/handbooks/HandbookLink.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "lib/behaviour/AssignParamsControllers.h"
#include "lib/behaviour/BudgetConditions.h"
#include "lib/behaviour/EnumDereference.h"
#include "lib/behaviour/LayerDravoSupport.h"
#include "lib/behaviour/LayerAccessors.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/behaviour/StandardConditions.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/expr/ClsMasks.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerPrefix = "$Layer.";
constexpr const char* kFieldsConditionClass = "TLayerFieldsConditionController";
constexpr const char* kFieldsAssignClass = "TLayerFieldsAssignParamsController";

constexpr int kDateType = 5;
constexpr int kClsType = 6;
constexpr int kEnumType = 8;
constexpr int kReferenceType = 13;
constexpr int kDetailType = 14;
constexpr int kClsStrType = 22;
constexpr std::size_t kInChunk = 255;

bool isClsType(int type) { return type == kClsType || type == kClsStrType; }

std::string textOf(const Variant& v) {
  if (v.IsClear() || v.IsInterface() || v.IsArray()) return "";
  return v.AsString();
}

// The characters of a text one by one (UTF-8 sequences kept whole).
std::vector<std::string> utf8Chars(const std::string& text) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    n = std::min(n, text.size() - i);
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

bool isDigitPos(char m) { return m == '0' || m == '9'; }
bool isCodePos(char m) {
  return isDigitPos(m) || m == 'A' || m == 'a' || m == 'L' || m == 'l' || m == 'C' || m == 'c' || m == '#';
}

// The formatted code with its trailing groups that hold only zeros (or
// unfilled positions) filled with the largest character of each position:
// "9" where the mask takes a digit, "Я" where it takes a letter or any
// character. The groups are the runs of code positions between the mask's
// literals.
std::string fillLastNulls(const std::string& formatted, const std::string& mask) {
  std::vector<std::string> chars = utf8Chars(formatted);
  const std::size_t n = std::min(chars.size(), mask.size());
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i < n; ++i) {
    if (isCodePos(mask[i])) {
      if (start == std::string::npos) start = i;
    } else if (start != std::string::npos) {
      groups.emplace_back(start, i);
      start = std::string::npos;
    }
  }
  if (start != std::string::npos) groups.emplace_back(start, n);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    bool zeros = true;
    for (std::size_t i = it->first; i < it->second; ++i)
      if (chars[i] != "0" && chars[i] != "_" && chars[i] != " ") zeros = false;
    if (!zeros) break;
    for (std::size_t i = it->first; i < it->second; ++i) chars[i] = isDigitPos(mask[i]) ? "9" : "Я";
  }
  std::string out;
  for (const std::string& c : chars) out += c;
  return out;
}

std::string cleanMask(std::string mask) {
  // Edit-mask options: a leading "!", ">" or "<" and a trailer after ";".
  if (auto semi = mask.find(';'); semi != std::string::npos) mask.erase(semi);
  while (!mask.empty() && (mask[0] == '!' || mask[0] == '>' || mask[0] == '<')) mask.erase(0, 1);
  return mask;
}

Ptr<IList> fieldEntities(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  return fields ? fields->GetEntityList("") : nullptr;
}

// The prototype of the layer of an alias, nil without a manager or alias.
Ptr<ILayer> prototypeOf(const std::string& alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || Trim(alias).empty()) return nullptr;
  return manager->GetLayerPrototype(Variant(alias));
}

// The layer a reference field takes its values from: the handbook of the
// field's link (the linked-field info the sender's customizer keeps for the
// field; only the handbook's description is needed, so its data are not
// read); without a link, the prototype of the layer the field names.
Ptr<ILayer> handbookLayerOf(IConditionEvent& event, ILayerFieldDescription& field) {
  if (Ptr<ILayer> sender = Query<ILayer>(event.Get_Sender()))
    if (Ptr<ILayerCustomizer> customizer = sender->GetCustomizer()) {
      Ptr<IInterface> info = customizer->GetLinkedFieldInfo(field.GetFieldName());
      if (Ptr<TLayerHandbookObject> link = Query<TLayerHandbookObject>(info))
        if (Ptr<ILayer> prototype = prototypeOf(link->Alias())) return prototype;
      if (Ptr<ILayerHandbookObject> link = Query<ILayerHandbookObject>(info)) return link->GetSourceLayer();
    }
  return prototypeOf(field.GetClsName());
}

bool isIntegerType(int type) {
  return type == 1 || type == kClsType || type == kEnumType || type == 9 || type == kReferenceType;
}
bool isFloatType(int type) { return type == 2 || type == 4; }

// One item of an IN list as a value of the field's type: numbers for the
// numeric fields (an item that is no number is refused), dates for dates,
// texts otherwise.
Variant listItemValue(const std::string& item, ILayerFieldDescription& field) {
  const int type = field.GetFieldType();
  const std::string text = Trim(item);
  if (isIntegerType(type) || isFloatType(type)) {
    std::int64_t i = 0;
    double d = 0;
    if (TryTextToInt64(text, i)) return Variant(static_cast<long long>(i));
    if (isFloatType(type) && TryTextToFloat(text, d)) return Variant(d);
    throw Exception("TLayerFieldsConditionController.GetFieldCondition: значение \"" + text + "\" списка поля " +
                    field.GetFieldName() + " не является числом");
  }
  if (type == kDateType && text.find('.') != std::string::npos)
    return Variant::FromDate(IntDateToDayNumber(StringToDateEx(text)));
  return Variant(item);
}

void copyValue(IVariables* source, IVariables* target, const std::string& name) {
  if (source && target && source->Has(name)) target->SetValue(name, source->Value(name));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines

std::int64_t UpLastNullsClsVal(std::int64_t code, const std::string& mask) {
  const std::string m = cleanMask(mask);
  if (m.empty()) return code;
  return UnFormatCLS(fillLastNulls(FormatCLS(code, m), m), m);
}

std::string UpLastNullsClsStr(const std::string& code, const std::string& mask) {
  const std::string m = cleanMask(mask);
  if (m.empty()) return code;
  // The filled code without the mask's literals (characters past the mask
  // are kept).
  const std::vector<std::string> chars = utf8Chars(fillLastNulls(FormatClsStr(code, m, true), m));
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (i >= m.size() || isCodePos(m[i])) out += chars[i];
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

Variant convertItem(const Variant& item, ILayerFieldDescription& field) {
  const int type = field.GetFieldType();
  switch (type) {
    case kDateType:
      // The layers keep dates as dates: a date typed as text is read as one.
      if (item.IsString() && item.AsString().find('.') != std::string::npos)
        return Variant::FromDate(IntDateToDayNumber(StringToDateEx(item.AsString())));
      return item;
    case kClsType: {
      const std::string text = textOf(item);
      if (text.find('_') != std::string::npos || text.find('%') != std::string::npos) return item;
      return Variant(static_cast<long long>(UnFormatCLS(text, cleanMask(field.GetMask()))));
    }
    case kClsStrType:
      return Variant(UnFormatClsStr(textOf(item), cleanMask(field.GetMask())));
    default:
      return item;
  }
}

}  // namespace

Variant ConvertValueForCondition(const Variant& value, ILayerFieldDescription& field, bool isRange) {
  if (!isRange) return convertItem(value, field);
  std::string joined;
  bool first = true;
  for (const std::string& item : CommaTextToStrings(textOf(value))) {
    const Variant converted = convertItem(Variant(item), field);
    joined += (first ? "" : ",") + converted.AsString();
    first = false;
  }
  return Variant(joined);
}

Ptr<IDocCondition> AddNullValuesInCondition(const Ptr<IDocCondition>& condition, const std::string& fieldName) {
  auto cc = ConditionConstructor();
  Ptr<IDocCondition> isNull = cc->Operation(coIsNull, {Variant(cc->FieldOperand(fieldName))});
  return cc->Operation(coOr, {Variant(condition), Variant(isNull)});
}

int StringToOperation(const std::string& text) {
  static const std::pair<const char*, int> kOps[] = {
      {"<>", coNotEqual}, {"=", coEqual},  {">", coGreater},     {">=", coGreaterOrEqual},
      {"<", coLess},      {"<=", coLessOrEqual}, {"IN", coIn},   {"LIKE", coLike},
      {"STARTING", coStarting}, {"CONTAINING", coContaining}, {"NULL", coIsNull}, {"BETWEEN", coBetween}};
  const std::string upper = UpperCase(text);
  for (const auto& [name, code] : kOps)
    if (upper == name) return code;
  throw Exception("TLayerFieldsConditionController.GetFieldCondition: операция \"" + text + "\" не поддерживается");
}

// ---------------------------------------------------------------------------
// TLayerFieldsConditionController

void TLayerFieldsConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  condition = getConditionRecursive(event, "");
}

Ptr<IDocCondition> TLayerFieldsConditionController::getConditionRecursive(IConditionEvent* event,
                                                                          const std::string& prefix) {
  Ptr<ILayer> layer = event ? Query<ILayer>(event->Get_Sender()) : nullptr;
  if (!layer)
    throw Exception("TLayerFieldsConditionController.GetCondition: не задан вызывающий объект (Sender)");
  Ptr<IVariables> params = event->Get_Params();
  if (!params || params->Count() == 0) return nullptr;
  Ptr<IDocCondition> result;
  Ptr<IList> fields = fieldEntities(*layer);
  for (int i = 0; fields && i < fields->Count(); ++i) {
    auto field = fields->Get(i).AsItf<ILayerFieldDescription>();
    if (!field) continue;
    const std::string name = field->GetFieldName();
    if (!CheckParam(params.get(), kLayerPrefix + prefix + name)) continue;
    // Only the shared layer-data tables tell layers apart by LayerRef; a
    // layer over a table of its own holds nothing but its own rows.
    if (SameText(name, "LayerRef") && !layer->FromLayerData()) continue;
    Ptr<IDocCondition> c = getFieldCondition(*field, event, prefix);
    if (!c) continue;
    // Records without a personal account always pass; in a nested walk the
    // null test names the same (prefixed) field as the condition itself.
    if (SameText(name, "FacialAccCls")) c = AddNullValuesInCondition(c, prefix + name);
    result = result ? ConditionConstructor()->Operation(coAnd, {Variant(result), Variant(c)}) : c;
  }
  return result;
}

Ptr<IDocCondition> TLayerFieldsConditionController::getFieldCondition(ILayerFieldDescription& field,
                                                                      IConditionEvent* event,
                                                                      const std::string& prefix) {
  const bool database = event->Get_Mode() == 1;
  const int type = field.GetFieldType();
  const std::string name = field.GetFieldName();
  const std::string valueName = kLayerPrefix + prefix + name;
  Ptr<IVariables> params = event->Get_Params();
  auto cc = ConditionConstructor();

  if (type == kReferenceType || type == kDetailType) {
    const Variant value = params->Value(valueName);
    Ptr<IVariables> nested = value.IsInterface() ? Query<IVariables>(value.AsInterface()) : nullptr;
    if (nested) {
      if (!database) return nullptr;
      // The related layer: the detail's own layer, or the layer of the
      // reference field's handbook link.
      Ptr<ILayer> related = type == kDetailType ? prototypeOf(field.GetSubTypeName()) : handbookLayerOf(*event, field);
      auto nestedEvent =
          Make<TConditionEvent>(related ? Query<IInterface>(related) : nullptr, nested, event->Get_Mode());
      return getConditionRecursive(nestedEvent.get(), prefix + name + ".");
    }
    // A plain value of a stored reference field (the caption reference of
    // a detail's lines above all) restricts the field's own column.
    if (type == kDetailType || value.IsInterface() || value.IsArray()) return nullptr;
  }

  if (database && (field.GetFieldRole() >= 3 || field.IsLongField())) return nullptr;

  // The operation: by the field's type unless the context names one.
  int operation = coEqual;
  if (type == kEnumType)
    operation = coIn;
  else if (isClsType(type) && field.GetMask().find('.') != std::string::npos)
    operation = coBetween;
  bool negate = false;
  const std::string restrictionName = valueName + kFieldRestrictionSuffix;
  if (CheckParam(params.get(), restrictionName)) {
    std::string text = Trim(textOf(params->Value(restrictionName)));
    if (UpperCase(text).rfind("NOT", 0) == 0) {
      negate = true;
      text = Trim(text.substr(3));
    }
    if (!text.empty()) operation = StringToOperation(text);
  }

  Variant value = params->Value(valueName);
  if (operation != coIn) value = ConvertValueForCondition(value, field, operation == coBetween);
  if (!database) {
    if (operation == coStarting) {
      operation = coLike;
      value = Variant(textOf(value) + "*");
    } else if (operation == coContaining) {
      operation = coLike;
      value = Variant("*" + textOf(value) + "*");
    }
  }

  const std::string operandName = prefix + name;
  auto fieldOperand = [&] { return Variant(cc->FieldOperand(operandName)); };
  Ptr<IDocCondition> condition;
  if (operation == coIn) {
    const std::vector<std::string> items = CommaTextToStrings(textOf(value));
    if (items.size() >= kInChunk) {
      for (std::size_t pos = 0; pos < items.size(); pos += kInChunk) {
        const std::size_t end = std::min(items.size(), pos + kInChunk);
        std::vector<Variant> chunk;
        for (std::size_t i = pos; i < end; ++i) chunk.push_back(listItemValue(items[i], field));
        Ptr<IDocCondition> part = cc->Operation(coIn, {fieldOperand(), Variant::ArrayOf(std::move(chunk))});
        condition = condition ? cc->Operation(coOr, {Variant(part), Variant(condition)}) : part;
      }
    } else {
      std::vector<Variant> list;
      for (const std::string& item : items) list.push_back(listItemValue(item, field));
      if (list.empty()) list.push_back(listItemValue(textOf(value), field));
      condition = cc->Operation(coIn, {fieldOperand(), Variant::ArrayOf(std::move(list))});
    }
  } else if (operation == coBetween && isClsType(type) && textOf(value).find('_') != std::string::npos) {
    condition = cc->Operation(coLike, {fieldOperand(), value});
  } else if (operation == coBetween) {
    const std::string mask = cleanMask(field.GetMask());
    Variant low, high;
    if (type == kClsType) {
      const std::int64_t code = value.IsNumeric() ? value.AsInt64() : UnFormatCLS(textOf(value), mask);
      low = Variant(static_cast<long long>(code));
      high = Variant(static_cast<long long>(UpLastNullsClsVal(code, mask)));
    } else if (type == kClsStrType) {
      low = Variant(textOf(value));
      high = Variant(UpLastNullsClsStr(textOf(value), mask));
    } else {
      const std::string text = textOf(value);
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos)
        throw Exception(
            "TLayerFieldsConditionController.GetFieldCondition: невозможно получить первое значение для ограничения "
            "по диапазону для поля " + name);
      low = convertItem(Variant(Trim(text.substr(0, comma))), field);
      high = convertItem(Variant(Trim(text.substr(comma + 1))), field);
    }
    condition = cc->Operation(coBetween, {fieldOperand(), low, high});
  } else if (operation == coIsNull) {
    condition = cc->Operation(coIsNull, {fieldOperand()});
  } else {
    condition = cc->Operation(operation, {fieldOperand(), Variant(cc->ValueOperand(value))});
  }
  if (negate) condition = cc->Operation(coNot, {Variant(condition)});
  return condition;
}

// ---------------------------------------------------------------------------
// TLayerFieldsAssignParamsController

void TLayerFieldsAssignParamsController::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  Ptr<IVariables> target = event->Get_DestParams();
  if (!source || !target) return;
  const int v = event->Get_AssignVariant();
  IVariables* s = source.get();
  IVariables* t = target.get();

  if (v == 1 && event->HasRenameMapping()) {
    for (const std::string& line : event->Get_RenameMapping()) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string to = Trim(line.substr(0, eq));
      const std::string from = Trim(line.substr(eq + 1));
      if (!StartsWithText(from, "$Layer") || !CheckParam(s, from)) continue;
      t->SetValue(to, s->Value(from));
      if (CheckParam(s, from + kFieldRestrictionSuffix))
        t->SetValue(to + kFieldRestrictionSuffix, s->Value(from + kFieldRestrictionSuffix));
    }
  }
  if (v == 1 || v == 4) copyValue(s, t, "$Solver.УстановитьСвязи");
  if (v == 1 || v == 2 || v == 3 || v == 4 || v == 8) {
    copyValue(s, t, "$Layer.FacialAccCls");
    if (CheckParam(s, "$NSI.History")) {
      t->SetValue("$NSI.History", Variant(1));
      for (const char* name : {"$NSI.History.view", "$NSI.History.shownewrecords", "$NSI.History.showaddedrecords",
                               "$NSI.History.showdelrecords", "$NSI.History.dateTo", "$NSI.History.Requests"})
        copyValue(s, t, name);
      if (v == 1 || v == 8) copyValue(s, t, "$NSI.History.showupdates");
      for (const char* name : {"$NSI.History.showupdates.Exclusions", "$NSI.History.Mapping",
                               "$NSI.History.PreprocessRequests", "$NSI.History.PreprocessAppliedRequests",
                               "$NSI.History.MarkChangesFrom", "$NSIParam.FullRequestHistory"})
        copyValue(s, t, name);
    }
  }
  if (v == 6) {
    copyValue(s, t, "$Layer.LayerRef");
    copyValue(s, t, "$Layer.UpdateGroupIndex");
  }
  if (v == 5) {
    copyValue(s, t, "$System.ВсегдаОбновлятьДеталь");
    copyValue(s, t, "$System.НеСбрасыватьСсылки");
  }
  if (v != 5 || GetSystemType() == 3) copyValue(s, t, "$BudgetRef");
  if (v == 3 || v == 5) {
    copyValue(s, t, "$FacialAccRights.Disable");
    copyValue(s, t, "$Version.Контекст");
  }
  copyValue(s, t, "$System.ЗаменаВнешнейБД");
  copyValue(s, t, "ОбщийКонтекст");
}

// ---------------------------------------------------------------------------
// Registration

void InitModule_uLayerHelpers() {
  // Registered controllers first: the enumeration names of a layer's data.
  RegisterEnumDereferenceController();
  RegisterStandardConditionControllers();
  RegisterBudgetControllers();
  RegisterAssignParamsControllers();
  RegisterDravoControllers();
  // Accounting registers: the layer factory makes them by their aliases.
  InitModule_uLayerRegister();
  SetLayerHandlerCreator(kFieldsConditionClass,
                         [](ILayer&) -> Ptr<IController> { return Make<TLayerFieldsConditionController>(); });
  SetLayerHandlerCreator(kFieldsAssignClass,
                         [](ILayer&) -> Ptr<IController> { return Make<TLayerFieldsAssignParamsController>(); });
  // Layers made from a description and system layers get the field
  // conditions (and system layers the budget restriction, when its module
  // is there) without the other standard handlers.
  LayersManagerHooks().ConnectConditionControllers = [](ILayer& layer, bool systemLayer) {
    layer.ConnectController(layerevents::kConditions, Make<TLayerFieldsConditionController>());
    if (systemLayer)
      if (TLayerHandlerCreator budget = GetLayerHandlerCreator("TBudgetConditionController"))
        if (Ptr<IController> c = budget(layer)) layer.ConnectController(layerevents::kConditions, c);
  };
  // Every layer's accessors of its details, fields and handbooks.
  LayerServiceHooks().NewAccessor = &NewLayerPropsAccessor;
}

namespace {
// The unit's row of the start-up table gets its routine when the library is
// loaded; the routine itself runs at start-up.
const bool kRoutineSet = (SetModuleInitRoutine("uLayerHelpers", &InitModule_uLayerHelpers), true);
}  // namespace

}  // namespace vt
