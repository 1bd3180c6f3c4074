/*
 * Narrows a layer's data to the records that satisfy conditions on the layer's own fields and on
 * the fields of its details, nested ones included. The filter variables are first turned into
 * levels, one joined condition per layer that has any. Each detail level is then opened or taken
 * from the cache, filtered, and probed for every visited top record through a mapping from the top
 * natural keys to detail fields. The outcome gathers in an integer sign field of the top data,
 * which has to be added before that data is opened; without it the filtering returns silently. A
 * last filter on the sign picks the records that stay.
 */
#include "lib/controllers/FilterByDetail.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kSender = "TSetLayerFilterByDetail";
// Perform cuts this root and the dot after it from a level prefix by a fixed count of 8
// characters, so "$Filter.Lines" becomes the path "Lines". A root of another length needs that
// count changed too.
constexpr const char* kRoot = "$Filter";
constexpr const char* kOperatorSuffix = ".Ограничение";
constexpr const char* kLayersCacheName = "КэшСлоев";
constexpr const char* kMappingCacheName = "КэшМаппинга";

// Being noreturn, it lets functions that return a value end in a call to it, as BuildCondition and
// the default branch of CopyFieldFor do.
[[noreturn]] void Fail(const std::string& message) { throw Exception(std::string(kSender) + ": " + message); }

// ---- names of the variables -------------------------------------------------

// The field of a variable of the level `prefix`, and whether the variable is
// that field's operator; false when the name is not of the level.
bool GetFieldName(const std::string& name, const std::string& prefix, std::string& field, bool& isOperator) {
  // The dot is checked as well as the prefix, so "$FilterX.A" is not taken for the level
  // "$Filter". The size test comes first and keeps the index of the dot within the name.
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
    return false;
  const std::string rest = name.substr(prefix.size() + 1);
  const std::size_t dot = rest.find('.');
  field = rest.substr(0, dot);
  // With the prefix "$Filter", "$Filter.Qty.Ограничение" gives the field "Qty" and an operator,
  // while "$Filter.Qty.Other" also gives "Qty" but no operator. AddLevel drops the second kind by
  // comparing the full name.
  isOperator = dot != std::string::npos && rest.substr(dot) == kOperatorSuffix;
  return !field.empty();
}

// ---- conditions -----------------------------------------------------------

Variant TypedValue(const std::string& field, const std::string& text, bool integerField, bool floatField) {
  const std::string t = Trim(text);
  if (integerField) {
    char* end = nullptr;
    const long long v = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
    // For blank text strtoll is not called and end stays null, so the emptiness test must stand
    // before *end. Any character left after the number, as in "12a", is refused too.
    if (t.empty() || *end) Fail("Ошибка фильтрации по полям детали: значение \"" + text + "\" не подходит полю \"" + field + "\"");
    return Variant(v);
  }
  if (floatField) {
    char* end = nullptr;
    // A decimal comma is accepted: "1,5" is parsed as "1.5".
    const std::string number = ReplaceAll(t, ",", ".");
    const double v = number.empty() ? 0 : std::strtod(number.c_str(), &end);
    if (t.empty() || *end) Fail("Ошибка фильтрации по полям детали: значение \"" + text + "\" не подходит полю \"" + field + "\"");
    return Variant(v);
  }
  // Fields that are neither integer nor float keep the text as given, outer spaces included; only
  // the numeric branches use the trimmed copy.
  return Variant(text);
}

// Builds one condition "field operator value". The operator is matched without regard to case, and
// an unknown one raises an error. Comparisons and IN convert the value to the field's kind, LIKE,
// STARTING and CONTAINING take it as raw text, and NULL ignores it, so an empty value is no
// obstacle there.
Ptr<IDocCondition> BuildCondition(const std::string& field, const std::string& value, const std::string& givenOp,
                                  const std::string& mask, int fieldType, bool integerField, bool floatField) {
  // The field name is checked before it becomes an operand, because the condition ends up as
  // filter text.
  if (!IsValidFieldName(field)) Fail("Ошибка фильтрации по полям детали: поле \"" + field + "\" в детализации не найдено");
  std::string op = Trim(givenOp);
  const bool classifier = fieldType == 6 || fieldType == 22;
  // Without an explicit operator a field of type 6 or 22 is compared as a range that starts at the
  // given value; other fields are compared for equality.
  if (op.empty()) op = classifier ? "BETWEEN" : "=";
  const std::string upper = UpperCase(op);
  Ptr<IAdvancedConditionConstructor> c = NewConditionConstructor();
  const Variant f(Ptr<IInterface>(c->FieldOperand(field)));
  auto typed = [&](const std::string& text) { return TypedValue(field, text, integerField, floatField); };
  static const std::vector<std::pair<std::string, int>> comparisons = {
      {"<>", coNotEqual}, {"=", coEqual}, {">", coGreater}, {">=", coGreaterOrEqual}, {"<", coLess}, {"<=", coLessOrEqual}};
  for (const auto& [name, code] : comparisons)
    if (upper == name) return c->Operation(code, {f, typed(value)});
  if (upper == "IN") {
    std::vector<Variant> items;
    // Each list item is converted on its own, so one bad number fails the whole condition. An
    // empty list is an error rather than a condition that matches nothing.
    for (const std::string& item : CommaTextToStrings(value)) items.push_back(typed(item));
    if (items.empty()) Fail("Ошибка фильтрации по полям детали: пустой список значений поля \"" + field + "\"");
    return c->Operation(coIn, {f, Variant::ArrayOf(std::move(items))});
  }
  if (upper == "LIKE") return c->Operation(coLike, {f, Variant(value)});
  if (upper == "STARTING") return c->Operation(coStarting, {f, Variant(value)});
  if (upper == "CONTAINING") return c->Operation(coContaining, {f, Variant(value)});
  if (upper == "NULL") return c->Operation(coIsNull, {f});
  if (upper == "BETWEEN") {
    // The upper bound of the classifier range under the field's mask.
    const Variant low = TypedValue(field, value, true, false);
    // Only the low bound comes from the caller, and it is parsed as an integer whatever the
    // field's data type; blank or non-numeric text fails here.
    const long long high = UpLastNullsClsVal(low.AsInt64(), mask);
    return c->Operation(coBetween, {f, low, Variant(high)});
  }
  Fail("Ошибка фильтрации по полям детали: неизвестная операция: \"" + op + "\"");
}

// A null first operand means nothing has been gathered yet, so the first condition becomes the
// result without an enclosing AND.
Ptr<IDocCondition> JoinAnd(const Ptr<IDocCondition>& a, const Ptr<IDocCondition>& b) {
  if (!a) return b;
  return NewConditionConstructor()->Operation(coAnd, {Variant(Ptr<IInterface>(a)), Variant(Ptr<IInterface>(b))});
}

// ---- the state of one filtering --------------------------------------------

struct TLevel {
  // Full variable prefix of the level: "$Filter" for the layer itself, "$Filter.Lines" for its
  // detail field Lines.
  std::string prefix;
  Ptr<IDocCondition> condition;
};

// Layers and mappings use the same path as key, without the root: "Lines", then "Lines.Parts".
// Either may be null until GetDetail creates it. When they come from the cache they are the cached
// objects themselves, so additions reach the cache without another Put.
struct TFiltering {
  Ptr<ILayer> layer;
  Ptr<IParamValues> layers;     // detail path -> detail layer
  Ptr<IVariables> mappings;     // detail path -> "top key=detail field" items
};

// Returns the descriptions positioned on the named field, or null when the layer, its description
// or the field is absent. The search runs on a clone, so the caller can read the current field
// without moving the cursor of the layer's own descriptions.
Ptr<ILayerFieldsDescription> FieldOf(ILayer* layer, const std::string& name) {
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription()->CloneFilter("") : nullptr;
  if (!f || !f->Find(name)) return nullptr;
  return f;
}

// Creates the detail layer behind a field of type 14 but does not open it. A missing field or one
// of another type gives null, which the callers handle, while a dynamic detail, type 19, raises an
// error at once.
Ptr<ILayer> CreateDetail(ILayer* layer, const std::string& field) {
  Ptr<ILayerFieldsDescription> f = FieldOf(layer, field);
  if (!f) return nullptr;
  const int type = f->GetFieldType();
  if (type != 14 && type != 19) return nullptr;
  if (type == 19)
    Fail("Фильтрация по полям динамической детализации не поддерживается: имя детализации " + field + " , слой " +
         layer->GetAlias());
  Ptr<IParamValues> bag = NewParams();
  // The detail is created with the owner's options and entity manager.
  bag->Set_Value(kLayerOptionsParam, Variant(static_cast<int>(layer->GetLayerOptions())));
  Ptr<ILayersEntityManager> em = layer->GetEntityManager();
  bag->Set_Value(kDataManagerParam, em ? Variant(Ptr<IInterface>(em)) : Variant::Null());
  Ptr<ILayer> detail;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(f->GetSubTypeName(), detail, bag.get()) || !detail)
    Fail("Не удалось создать детализацию " + field + " слоя " + layer->GetAlias());
  return detail;
}

// Collects the conditions of one layer and recurses into nested variable sets. Names inside a
// nested set must carry the full path, such as "$Filter.Lines.Qty". A level is appended only after
// its loop ends, so details come before their owner: conditions on Status and Lines.Qty give
// "$Filter.Lines" first, then "$Filter".
void AddLevel(TFiltering& s, const std::string& prefix, IVariables& vars, ILayer* levelLayer, std::vector<TLevel>& out) {
  Ptr<IDocCondition> condition;
  for (int i = 0; i < vars.Count(); ++i) {
    const std::string name = vars.NameAt(i);
    std::string field;
    bool isOperator = false;
    if (!GetFieldName(name, prefix, field, isOperator)) continue;
    const Variant value = vars.ValueAt(i);
    if (value.IsInterface()) {
      Ptr<IVariables> nested = Query<IVariables>(value.AsInterface());
      if (!nested) continue;
      // This instance serves only to look up field descriptions and data types; GetDetail creates
      // the one that is opened and filtered. If the field is not a detail the pointer is null, and
      // the first condition inside the nested set then fails as a field not found.
      Ptr<ILayer> detail = CreateDetail(levelLayer, field);
      AddLevel(s, prefix + "." + field, *nested, detail.get(), out);
      continue;
    }
    // Operator variables are read together with their value variable below. An operator without a
    // value variable therefore adds no condition, not even NULL.
    if (isOperator || name != prefix + "." + field) continue;
    Ptr<ILayerFieldsDescription> f = FieldOf(levelLayer, field);
    if (!f) Fail("Ошибка фильтрации по полям детали: поле \"" + field + "\" в детализации не найдено");
    const std::string opName = name + kOperatorSuffix;
    const std::string op = vars.Has(opName) ? vars.Value(opName).AsString() : std::string();
    bool integerField = false, floatField = false;
    // The data type is taken from the dataset, not from the description. Without a dataset or a
    // matching field both flags stay false and the value is compared as text.
    if (TStaticSet* data = levelLayer->GetData())
      if (TField* df = data->FindField(field)) {
        const TFieldType t = df->DataType();
        integerField = t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
        floatField = t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
      }
    const std::string text = value.IsClear() ? std::string() : value.AsString();
    condition = JoinAnd(condition,
                        BuildCondition(field, text, op, f->GetMask(), f->GetFieldType(), integerField, floatField));
  }
  if (condition) out.push_back({prefix, condition});
}

// ---- details and their key mappings -------------------------------------------

// "L field=detail field" items of a detail declaration.
std::vector<std::pair<std::string, std::string>> DetailLinks(const std::string& linkText, ILayer* detail) {
  std::vector<std::pair<std::string, std::string>> links;
  // A declaration without "=" names a reference field of the detail, of type 13. The pairs then
  // come from the detail fields whose linked field is that reference. A zero id means the
  // reference was not found.
  if (linkText.find('=') == std::string::npos) {
    const std::string ref = Trim(linkText);
    Ptr<ILayerFieldsDescription> f = detail->GetDescription()->GetFieldsDescription()->CloneFilter("");
    int refId = 0;
    for (f->First(); !f->GetEOF(); f->Next())
      if (SameText(f->GetFieldName(), ref) && f->GetFieldType() == 13) {
        refId = f->GetId();
        break;
      }
    if (!refId)
      Fail("Ошибка получения детализации: в слое детализации \"" + detail->GetAlias() +
           "\" не найдено описание поля-ссылки \"" + ref + "\"");
    for (f->First(); !f->GetEOF(); f->Next())
      if (f->GetLinkedField() == refId) links.emplace_back(f->GetLinkedName(), f->GetFieldName());
    return links;
  }
  for (const std::string& item : CommaTextToStrings(linkText)) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    // The declaration puts the detail field first, the returned pair puts the owner field first:
    // "OwnerID=ID" gives (ID, OwnerID). A right side that begins with a quote is skipped, since it
    // names no owner field.
    const std::string detailField = Trim(item.substr(0, eq)), ownerField = Trim(item.substr(eq + 1));
    if (!ownerField.empty() && ownerField[0] == '"') continue;
    links.emplace_back(ownerField, detailField);
  }
  return links;
}

// Makes the field that carries a top key into a detail which has no link for it. The type follows
// the source field; a null source or a type not listed raises an error, because the key could not
// be copied.
std::unique_ptr<TField> CopyFieldFor(const std::string& detailAlias, const std::string& key, TField* source) {
  std::unique_ptr<TField> f;
  switch (source ? source->DataType() : TFieldType::ftUnknown) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: {
      auto s = std::make_unique<TStringField>();
      s->SetSize(1000);
      f = std::move(s);
      break;
    }
    case TFieldType::ftLargeint:
    case TFieldType::ftInteger: f = std::make_unique<TIntegerField>(); break;
    case TFieldType::ftFloat: f = std::make_unique<TFloatField>(); break;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: f = std::make_unique<TDateTimeField>(); break;
    default:
      Fail("Ошибка получения детализации \"" + detailAlias + "\": невозможно создать поле \"" + key +
           "\" - некорректный тип!");
  }
  f->SetFieldName(key);
  f->SetReadOnly(true);
  f->SetRequired(false);
  return f;
}

// The owner's event receives the new context before the detail is opened with it, so parameters
// that handlers assign are present when Open runs.
void OpenDetail(ILayer* layer, ILayer* detail) {
  Ptr<IVariables> context = CoVariables::Create();
  auto assign = Make<TAssignParamsEvent>(Ptr<IObject>(dynamic_cast<IObject*>(layer)), layer->GetContextParams(), context, 5);
  layer->FireEvent("ПередачаПараметров",
                   NewParams({{kAssignParamsEventParam, Variant(Ptr<IInterface>(Ptr<IAssignParamsEvent>(assign.get())))}}).get());
  detail->Open(context, true);
}

// Walks the path one detail at a time and returns the last layer, open and with its mapping
// recorded. The raw pointer stays valid because s.layers owns the layer. A layer is opened only
// while its mapping is being built, so a cached mapping and its cached layer belong together.
ILayer* GetDetail(TFiltering& s, const std::string& path) {
  ILayer* current = s.layer.get();
  std::vector<std::string> topKeys = CommaTextToStrings(current->GetDescription()->GetNaturalKeyStoreList());
  // Holds the names the top keys have in the current layer, in the order of topKeys. That shared
  // order is what lets the mapping be written by index.
  std::vector<std::string> keys = topKeys;
  std::string prefix;
  for (const std::string& part : Split(path, '.')) {
    prefix = prefix.empty() ? part : prefix + "." + part;
    Ptr<ILayerFieldsDescription> f = FieldOf(current, part);
    if (!f)
      Fail("Ошибка фильтрации по полям детали: в слое \"" + current->GetAlias() + "\" не найдено поле детализации \"" +
           part + "\"");
    if (s.mappings && s.mappings->Has(prefix)) {
      keys.clear();
      for (const std::string& item : CommaTextToStrings(s.mappings->Value(prefix).AsString()))
        keys.push_back(item.substr(item.find('=') + 1));
    }
    Ptr<ILayer> detail;
    if (s.layers && s.layers->CheckValue(prefix)) detail = s.layers->Get_Value(prefix).AsItf<ILayer>();
    if (!detail) {
      detail = CreateDetail(current, part);
      if (!detail)
        Fail("Ошибка фильтрации по полям детали: в слое \"" + current->GetAlias() + "\" не найдено поле детализации \"" +
             part + "\"");
      if (!s.layers) s.layers = NewParams();
      s.layers->Set_Value(prefix, Variant(Ptr<IInterface>(detail)));
    }
    if (!s.mappings || !s.mappings->Has(prefix)) {
      const auto links = DetailLinks(f->GetLinkedName(), detail.get());
      std::vector<std::string> nextKeys, copies, linkItems, linkedDetailFields;
      for (const auto& [owner, det] : links) {
        linkItems.push_back(det + "=" + owner);
        linkedDetailFields.push_back(det);
      }
      TStaticSet* own = current->GetData();
      // A key that the link already covers takes the name of the linked detail field. Any other
      // key is copied under its own name. Say the top key is ID, Lines links OwnerID=ID, and Parts
      // links LineID=LineNo: Lines maps "ID=OwnerID", and Parts, whose link omits OwnerID, gets a
      // field OwnerID and also maps "ID=OwnerID".
      for (const std::string& k : keys) {
        std::string linked;
        for (const auto& [owner, det] : links)
          if (SameText(owner, k)) {
            linked = det;
            break;
          }
        if (!linked.empty()) {
          nextKeys.push_back(linked);
          continue;
        }
        TStaticSet* dd = detail->GetData();
        // The field is added before OpenDetail, while the newly created detail is still closed.
        if (dd && !dd->FindField(k)) dd->AddField(CopyFieldFor(detail->GetAlias(), k, own ? own->FindField(k) : nullptr));
        copies.push_back(k + "=" + k);
        nextKeys.push_back(k);
      }
      OpenDetail(current, detail.get());
      // Fills the copied keys from the owner's data, matching records by the linked fields. In the
      // example above the options end in "keys=LineID;LineID=LineNo;OwnerID=OwnerID".
      if (!copies.empty() && own)
        detail->GetData()->GroupData(own, "default=false;insert=false;keys=" + Join(linkedDetailFields, ",") + ";" +
                                              Join(linkItems, ";") + ";" + Join(copies, ";"));
      std::vector<std::string> items;
      for (std::size_t i = 0; i < topKeys.size() && i < nextKeys.size(); ++i) items.push_back(topKeys[i] + "=" + nextKeys[i]);
      if (!s.mappings) s.mappings = CoVariables::Create();
      s.mappings->SetValue(prefix, Variant(Join(items, ",")));
      keys = nextKeys;
    }
    current = detail.get();
  }
  return current;
}

// Tells whether the detail has a record for the current top record. The caller must have set the
// level's filter on the detail and GetDetail must have stored the mapping. The empty path is the
// top layer itself, whose filter already limits the records being visited.
bool TrueFilter(TFiltering& s, TStaticSet& top, TStaticSet& detail, const std::string& path) {
  if (path.empty()) return true;
  std::vector<std::string> fields;
  std::vector<Variant> values;
  for (const std::string& item : CommaTextToStrings(s.mappings->Value(path).AsString())) {
    const std::size_t eq = item.find('=');
    TField* key = top.FindField(item.substr(0, eq));
    values.push_back(!key || key->IsNull() ? Variant::Null() : key->Value());
    fields.push_back(item.substr(eq + 1));
  }
  // With no key fields there is nothing to tie a detail record to the top one, so no top record
  // passes.
  if (fields.empty()) return false;
  return detail.Locate(Join(fields, ";"), values);
}

}  // namespace

// Gives the text of the very condition the filtering would build for these arguments, with the
// same errors for a bad field, value or operator.
std::string DetailFilterConditionText(const std::string& field, const std::string& value, const std::string& op,
                                      const std::string& mask, int fieldType, bool integerField, bool floatField) {
  return GetFilterText(BuildCondition(field, value, op, mask, fieldType, integerField, floatField).get());
}

void TSetLayerFilterByDetail::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException(kSender, "Perform", "не задан набор параметров");
  CheckRequiredParams(kSender, params, {"Слой", "ПараметрыФильтрации"});
  TFiltering s;
  Variant lv = params->Get_Value("Слой");
  s.layer = lv.IsInterface() ? Query<ILayer>(lv.AsInterface()) : nullptr;
  if (!s.layer) throw EBaseException(kSender, "Perform", "Неверный формат параметра \"Слой\"");
  Variant pv = params->Get_Value("ПараметрыФильтрации");
  Ptr<IVariables> filterParams = pv.IsInterface() ? Query<IVariables>(pv.AsInterface()) : nullptr;
  if (!filterParams) throw EBaseException(kSender, "Perform", "Неверный формат параметра \"ПараметрыФильтрации\"");
  TStaticSet* data = s.layer->GetData();
  if (!data) return;
  // The sign is written straight into record buffers through its sector, so both the field and its
  // sector are needed; if either is absent the call ends without filtering or error.
  TField* sign = data->FindField(kFilterSignField);
  if (!sign) return;
  TSector* signSector = sign->Sector();
  if (!signSector) return;

  Ptr<IObjectCache> cache;
  if (ParamPresent(params, "Кэш")) {
    Variant cv = params->Get_Value("Кэш");
    cache = cv.IsInterface() ? Query<IObjectCache>(cv.AsInterface()) : nullptr;
    if (!cache) throw EBaseException(kSender, "Perform", "Неверный формат параметра \"Кэш\"");
    if (cache->Contains(kLayersCacheName)) s.layers = cache->Get(kLayersCacheName).AsItf<IParamValues>();
    if (cache->Contains(kMappingCacheName)) s.mappings = cache->Get(kMappingCacheName).AsItf<IVariables>();
  }

  // Every record starts as passing.
  {
    TRelation& rel = signSector->Relation();
    // Goes over the relation's records by index, independent of the dataset's cursor and filter,
    // and so also clears signs left by an earlier call.
    for (int i = 0; i < rel.RecordCount(); ++i) signSector->SetBufInteger(rel.Buffer(i), 1);
  }

  std::vector<TLevel> levels;
  AddLevel(s, kRoot, *filterParams, s.layer.get(), levels);

  // Levels are tested independently against the top record. Conditions of one level must hold in
  // the same detail record, but Lines.Qty and Lines.Parts.Code may be met through different lines.
  for (const TLevel& level : levels) {
    const std::string path = level.prefix.size() > 8 ? level.prefix.substr(8) : std::string();
    ILayer* detail = path.empty() ? s.layer.get() : GetDetail(s, path);
    TStaticSet& dd = *detail->GetData();
    dd.SetFilter(GetFilterText(level.condition.get()));
    dd.SetFiltered(true);
    data->BeginUpdate();
    try {
      for (data->First(); !data->Eof(); data->Next()) {
        const TRecordBuffer buf = data->CurrentBuffer();
        // The earlier sign is part of the test, so a record rejected by one level cannot be
        // readmitted by a later one.
        const bool pass = TrueFilter(s, *data, dd, path) && signSector->GetBufInteger(buf) != 0;
        signSector->SetBufInteger(buf, pass ? 1 : 0);
      }
    } catch (...) {
      // Keeps BeginUpdate and EndUpdate paired when a lookup throws.
      data->EndUpdate();
      throw;
    }
    data->EndUpdate();
  }

  if (!levels.empty()) {
    // If the top layer had conditions, its filter is still set here and joins the sign test, which
    // is how they take effect: records they exclude were not visited and still carry the sign 1.
    // The name in the text must match kFilterSignField.
    const std::string current = data->Filter();
    data->SetFilter(Trim(current).empty() ? std::string("FilterSign=1") : "(" + current + ") and (FilterSign=1)");
    data->SetFiltered(true);
    // Has to run while the combined filter is on. The filter is reset right after, so the dataset
    // is left with no filter text, including any it had before the call.
    data->ClearHide();
    data->SetFilter("");
    data->SetFiltered(false);
    if (cache) {
      // Only absent entries are stored; existing ones were extended in place.
      if (!cache->Contains(kLayersCacheName) && s.layers)
        cache->Put(kLayersCacheName, Variant(Ptr<IInterface>(s.layers)), false);
      if (!cache->Contains(kMappingCacheName) && s.mappings)
        cache->Put(kMappingCacheName, Variant(Ptr<IInterface>(s.mappings)), false);
    }
  }
}

void TAddFieldFilterSign::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TAddFieldFilterSign", "Perform", "не задан набор параметров");
  CheckRequiredParams("TAddFieldFilterSign", params, {"Слой"});
  Variant lv = params->Get_Value("Слой");
  Ptr<ILayer> layer = lv.IsInterface() ? Query<ILayer>(lv.AsInterface()) : nullptr;
  if (!layer) throw EBaseException("TAddFieldFilterSign", "Perform", "Неверный формат параметра \"Слой\"");
  TStaticSet* data = layer->GetData();
  // The field can be added only before the dataset is opened. An existing sign field is kept, so a
  // repeated call changes nothing.
  if (!data || data->FindField(kFilterSignField) || data->Active()) return;
  auto f = std::make_unique<TIntegerField>();
  f->SetFieldName(kFilterSignField);
  f->SetRequired(false);
  f->SetReadOnly(true);
  data->AddField(std::move(f));
}

void InitModule_uFilterByDetail() {
  RegisterController(kFilterByDetailController, Make<TSetLayerFilterByDetail>());
  RegisterController(kAddFilterSignController, Make<TAddFieldFilterSign>());
}

namespace {
// The comma expression exists to run the registration during static initialization; the constant's
// value is not used. The controllers themselves are registered when the stored routine is called.
const bool kRoutineSetFilterByDetail = (SetModuleInitRoutine(kFilterByDetailUnit, &InitModule_uFilterByDetail), true);
}  // namespace

}  // namespace vt
