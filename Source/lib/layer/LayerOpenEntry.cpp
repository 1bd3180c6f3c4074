#include "lib/layer/LayerOpenEntry.h"

#include <algorithm>
#include <map>
#include <set>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerJoins.h"
#include "lib/foundation/StateItf.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/SystemFields.h"
#include "lib/layer/UserEdits.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {
// An engine error for the host: its own words, without the place it arose.
int CopyBareEntryError(char* error, int errorSize, const EBaseException& e) {
  return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
}
}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A value given as text in the type of the layer's field.
Variant TypedValue(TField& field, const std::string& text) {
  auto fail = [&] {
    return Exception("значение \"" + text + "\" не подходит для поля " + field.FieldName());
  };
  const std::string t = Trim(text);
  switch (field.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      // As shown: blanks between digit groups are allowed.
      std::int64_t v = 0;
      if (!TryShownTextToInt64(t, v)) throw fail();
      return Variant(static_cast<long long>(v));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      // As shown ("1 234,50"); NaN and the infinities are refused.
      double v = 0;
      if (!TryShownTextToFloat(t, v)) throw fail();
      return Variant(v);
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      // As shown: dd.mm.yyyy. The field takes the text itself.
      int day = 0;
      double moment = 0;
      if (field.DataType() == TFieldType::ftDate ? !TryStringToDateEx(t, day) : !TryTextToDate(t, moment))
        throw Exception("значение \"" + text + "\" поля " + field.FieldName() + " не является датой (dd.mm.yyyy)");
      return Variant(text);
    }
    default:
      if (!IsValidUtf8(text)) throw Exception("значение поля " + field.FieldName() + " не является текстом UTF-8");
      return Variant(text);
  }
}

// The caption a user sees for a field: the column head `open` prints.
std::string FieldCaption(ILayer& layer, ILayerFieldsDescription& fields) {
  if (TField* f = layer.GetData()->FindField(fields.GetFieldName())) return f->DisplayLabel();
  return fields.GetDisplayLabel();
}

// Positions the description on the data field (role 0..2, with a dataset
// field) a user names: by its name, else by its caption as `open` heads its
// column. An unknown name is refused with the layer's fields (name and
// caption); a caption that several fields share, with those fields.
void FindUserField(ILayer& layer, ILayerFieldsDescription* fields, const std::string& alias, const std::string& name) {
  auto usable = [&] {
    return fields->GetFieldRole() >= 0 && fields->GetFieldRole() <= 2 &&
           layer.GetData()->FindField(fields->GetFieldName()) != nullptr;
  };
  if (fields && !name.empty() && fields->Find(name) && usable()) return;
  // The list names the layer's own fields; the system fields every layer
  // has are left out of it.
  auto systemField = [](const std::string& field) {
    for (const TSystemFieldSpec& spec : SystemFieldsFor(true, true, true))
      if (SameText(spec.Name, field)) return true;
    return false;
  };
  std::vector<std::string> known, byCaption;
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (!usable()) continue;
      const std::string field = fields->GetFieldName(), caption = FieldCaption(layer, *fields);
      if (!systemField(field)) known.push_back(caption.empty() || caption == field ? field : field + " (" + caption + ")");
      if (!name.empty() && SameText(Trim(caption), name)) byCaption.push_back(field);
    }
  if (byCaption.size() == 1 && fields->Find(byCaption[0])) return;
  if (byCaption.size() > 1)
    throw Exception("в слое " + alias + " подпись \"" + name + "\" у нескольких полей: " + Join(byCaption, ", ") +
                    "; назовите поле по имени");
  throw Exception("в слое " + alias + " нет поля " + name + "; поля слоя: " + Join(known, ", "));
}

struct TColumn {
  TField* Field;
  std::string Label;
};

// What the description says of the field a user named (read while the
// description stands on it).
struct TUserField {
  TField* Field = nullptr;
  std::string Name;
  int Type = 0;
  std::string ClsName;
  int EnumId = 0;
};

TUserField UserFieldOf(ILayerFieldsDescription& fields, TField& field) {
  return {&field, fields.GetFieldName(), fields.GetFieldType(), Trim(fields.GetClsName()), fields.GetEnumId()};
}

// The layer of a document's states, the layer that names each document
// layer's scheme, and their columns.
constexpr const char* kStatesAlias = "Платформа.Состояния.СостоянияДокументов";
constexpr const char* kSchemesOfLayersAlias = "Платформа.Состояния.СхемыДокументооборотаВСлоях";

// Lookups of a referred record may themselves meet a reference (a natural
// key with a reference in it); this bounds the chain.
thread_local int lookupDepth = 0;

Variant UserValue(TLayersManager& manager, const std::string& alias, const TUserField& f, const std::string& text);

// The shown columns: the description's fields that are not hidden and have
// a dataset field, in the description's order.
std::vector<TColumn> ShownColumns(ILayer& layer) {
  std::vector<TColumn> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* data = layer.GetData();
  if (!fields || !data) return out;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetHidden() || fields->GetFieldRole() < 0) continue;
    // A detail is a layer of its own, shown after the caption's rows.
    if (fields->GetFieldType() == 14 || fields->GetFieldType() == 19) continue;
    if (TField* f = data->FindField(fields->GetFieldName())) out.push_back({f, f->DisplayLabel()});
  }
  return out;
}

}  // namespace

namespace {

// OpenWhere on a layer the manager has made.
Ptr<ILayer> OpenMadeWhere(TLayersManager& manager, Ptr<ILayer> layer, const std::string& alias,
                          const std::vector<std::string>& names, const std::vector<std::string>& texts,
                          IVariables* extra, TOpenRows rows) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;

  Ptr<IVariables> context = CoVariables::Create();
  std::vector<std::string> given;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = Trim(names[i]);
    FindUserField(*layer, fields.get(), alias, name);
    const std::string stored = fields->GetFieldName();
    TField* field = layer->GetData()->FindField(stored);
    for (const std::string& g : given)
      if (SameText(g, stored)) throw Exception("поле " + stored + " слоя " + alias + " задано в условии дважды");
    given.push_back(stored);
    const std::string valueName = std::string(kLayerParamPrefix) + stored;
    if (Trim(texts[i]).empty()) {
      // An empty value selects the rows where the field has none; it never
      // drops the restriction (which would select every row of the layer).
      context->SetValue(valueName, Variant("null"));
      context->SetValue(valueName + ".Ограничение", Variant("NULL"));
    } else {
      context->SetValue(valueName, UserValue(manager, alias, UserFieldOf(*fields, *field), texts[i]));
    }
  }
  // Context values the caller gives (data versions and the like).
  if (extra) context->Assign(extra);
  // The layer's own field conditions (connected by the manager) turn the
  // values into the filter, and restrict a layer of a shared table to its
  // own rows through "$Layer.LayerRef". The rows are formed as a screen
  // opening the layer forms them; a calculated layer is computed by its
  // caller, with the sources it has.
  if (rows == TOpenRows::Formed)
    OpenFormed(*layer, context);
  else
    layer->Open(context, false);
  return layer;
}

}  // namespace

Ptr<ILayer> OpenWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                      const std::vector<std::string>& texts, IVariables* extra, TOpenRows rows) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  return OpenMadeWhere(manager, layer, alias, names, texts, extra, rows);
}

void OpenFormed(ILayer& layer, const Ptr<IVariables>& context) {
  // The rows of every version keep their stored form: their recalculation
  // version group by version group needs each group's assembly to hold one
  // version of the layer.
  const bool everyVersion = context && context->Has("$Version.ВыбратьБезОграничений");
  layer.Open(context ? context : CoVariables::Create(), !layer.IsCalculatedLayer() && !everyVersion);
}

namespace {

// ---------------------------------------------------------------------------
// Values a user types for a record: a referred record by its code, an
// enumeration value or a document state by its name.

// The stored rows of the layer whose fields equal the texts (a lookup needs
// no data forming); the values go to the database bound, as every value of
// OpenWhere does.
Ptr<ILayer> LookUp(TLayersManager& manager, Ptr<ILayer> layer, const std::string& alias,
                   const std::vector<std::string>& names, const std::vector<std::string>& texts) {
  if (lookupDepth >= 4) throw Exception("ссылки слоя " + alias + " ведут по кругу");
  ++lookupDepth;
  struct TLeave {
    ~TLeave() { --lookupDepth; }
  } leave;
  return OpenMadeWhere(manager, std::move(layer), alias, names, texts, nullptr, TOpenRows::Stored);
}

Ptr<ILayer> LookUp(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                   const std::vector<std::string>& texts) {
  Ptr<ILayer> layer;
  manager.CreateLayer(Variant(alias), 0, layer);
  return LookUp(manager, std::move(layer), alias, names, texts);
}

// The distinct values of a column of the rows read, in row order.
std::vector<std::int64_t> ColumnValues(ILayer& layer, const std::string& column) {
  std::vector<std::int64_t> out;
  TStaticSet& data = *layer.GetData();
  TField* f = data.FindField(column);
  if (!f) return out;
  for (data.First(); !data.Eof(); data.Next())
    if (!f->IsNull() && std::find(out.begin(), out.end(), f->AsLargeInt()) == out.end())
      out.push_back(f->AsLargeInt());
  return out;
}

// "#10003 (3, Услуги связи), #10007 (3, Связь)": the rows read, by ID and
// the values a user knows them by.
std::string NameRecords(ILayer& layer) {
  std::vector<std::string> named;
  TStaticSet& data = *layer.GetData();
  TField* id = data.FindField("ID");
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string title = RecordTitle(layer);
    std::string one = "#" + (id ? id->AsString() : std::string("?"));
    if (title.rfind("ID ", 0) != 0) one += " (" + title + ")";
    named.push_back(one);
  }
  return Join(named, ", ");
}

// Whether the text can be a value of the field (a number for a number).
bool FitsField(TField& field, const std::string& text) {
  try {
    (void)TypedValue(field, text);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A reference field's value: the identifier of the referred record named
// by its natural key (or, lacking one, by its field "Код"); "#N" names the
// record by its identifier, and so does a number no key matches. A key of
// several fields takes its parts separated by commas. Two records with the
// key are an error naming both; a record that is not there, too.
Variant ReferenceValue(TLayersManager& manager, const std::string& alias, const TUserField& f,
                       const std::string& text) {
  const std::string t = Trim(text);
  const std::string refAlias = f.ClsName;
  const std::string where = "поле " + f.Name + " слоя " + alias + ": ";
  auto byId = [&](std::int64_t id) {
    Ptr<ILayer> found = LookUp(manager, refAlias, {"ID"}, {std::to_string(id)});
    return !found->GetData()->IsEmpty();
  };
  // "#N" is the identifier as it stands: the field's own checks judge it
  // (a record the handbook lacks is refused when the field takes it).
  if (!t.empty() && t[0] == '#') {
    std::int64_t id = 0;
    if (!TryTextToInt64(Trim(t.substr(1)), id))
      throw Exception(where + "после # ожидается ID записи, а не \"" + t.substr(1) + "\"");
    return Variant(static_cast<long long>(id));
  }
  Ptr<ILayer> referred;
  manager.CreateLayer(Variant(refAlias), 0, referred);
  Ptr<ILayerDescription> d = referred->GetDescription();
  std::vector<std::string> keys = d ? CommaTextToStrings(d->GetNaturalKeyList(false)) : std::vector<std::string>{};
  TStaticSet* data = referred->GetData();
  if (keys.empty() && data && data->FindField("Код")) keys = {"Код"};
  std::vector<std::string> parts;
  if (keys.size() == 1) {
    parts = {t};
  } else if (keys.size() > 1) {
    parts = Split(t, ',', true);
  }
  bool fits = !keys.empty() && parts.size() == keys.size();
  for (std::size_t i = 0; fits && i < keys.size(); ++i) {
    TField* key = data ? data->FindField(keys[i]) : nullptr;
    fits = key && !parts[i].empty() && FitsField(*key, parts[i]);
  }
  if (fits) {
    Ptr<ILayer> found = LookUp(manager, referred, refAlias, keys, parts);
    const std::vector<std::int64_t> ids = ColumnValues(*found, "ID");
    if (ids.size() == 1) return Variant(static_cast<long long>(ids[0]));
    if (ids.size() > 1)
      throw Exception(where + Join(keys, ", ") + " \"" + t + "\" у нескольких записей слоя " + refAlias + ": " +
                      NameRecords(*found) + "; назовите запись по ID: #ID");
  }
  std::int64_t id = 0;
  if (TryTextToInt64(t, id) && byId(id)) return Variant(static_cast<long long>(id));
  throw Exception(where + "в слое " + refAlias + " нет записи с " +
                  (keys.empty() ? std::string("ID") : Join(keys, ", ") + (TryTextToInt64(t, id) ? " или ID" : "")) +
                  " \"" + t + "\"");
}

// An enumeration field's value: the value of the name (ignoring case), or
// a value given as its number.
Variant EnumValue(TLayersManager& manager, const std::string& alias, const TUserField& f, const std::string& text) {
  const std::string t = Trim(text);
  TEnumStore& enums = manager.GetEnumStore();
  const int value = enums.GetValue(f.EnumId, t);
  if (value != -1) return Variant(static_cast<long long>(value));
  std::int64_t n = 0;
  if (TryShownTextToInt64(t, n) && !enums.GetName(f.EnumId, static_cast<int>(n)).empty())
    return Variant(static_cast<long long>(n));
  std::vector<std::string> names;
  Ptr<TStaticSet> values = enums.GetEnum(f.EnumId);
  if (values && values->Active())
    if (TField* name = values->FindField("Name"))
      for (values->First(); !values->Eof(); values->Next()) names.push_back(name->AsString());
  if (names.empty()) return TypedValue(*f.Field, text);  // an enumeration without values
  throw Exception("поле " + f.Name + " слоя " + alias + ": нет значения \"" + t + "\"; значения: " +
                  Join(names, ", "));
}

// A document's state: the code ("ИД") of the state of that name in the
// layer's schemes (any scheme's for a layer bound to none), or a code given
// as its number.
Variant StateValue(TLayersManager& manager, const std::string& alias, const TUserField& f, const std::string& text) {
  const std::string t = Trim(text);
  // The schemes the layer follows.
  std::vector<std::int64_t> schemes;
  if (manager.LayerExistsNow(kSchemesOfLayersAlias))
    schemes = ColumnValues(*LookUp(manager, kSchemesOfLayersAlias, {"АлиасСлоя"}, {alias}), "ИДСхемы");
  if (!manager.LayerExistsNow(kStatesAlias)) return TypedValue(*f.Field, text);
  Ptr<ILayer> states = LookUp(manager, kStatesAlias, {}, {});
  TStaticSet& data = *states->GetData();
  TField* code = data.FindField("ИД");
  TField* name = data.FindField("Название");
  TField* scheme = data.FindField("ИДСхемы");
  if (!code || !name) return TypedValue(*f.Field, text);
  std::vector<std::string> known;
  std::vector<std::int64_t> found;
  for (data.First(); !data.Eof(); data.Next()) {
    if (!schemes.empty() && scheme &&
        std::find(schemes.begin(), schemes.end(), scheme->AsLargeInt()) == schemes.end())
      continue;
    known.push_back(name->AsString());
    if (SameText(Trim(name->AsString()), t) &&
        std::find(found.begin(), found.end(), code->AsLargeInt()) == found.end())
      found.push_back(code->AsLargeInt());
  }
  if (found.size() == 1) return Variant(static_cast<long long>(found[0]));
  if (found.size() > 1) {
    std::vector<std::string> codes;
    for (std::int64_t c : found) codes.push_back(std::to_string(c));
    throw Exception("поле " + f.Name + " слоя " + alias + ": состояние \"" + t + "\" у нескольких схем (коды " +
                    Join(codes, ", ") + "); назовите состояние кодом");
  }
  // A code as it stands (the state's "ИД").
  if (std::int64_t number = 0; TryShownTextToInt64(t, number)) return Variant(static_cast<long long>(number));
  throw Exception("поле " + f.Name + " слоя " + alias + ": нет состояния \"" + t + "\"; состояния: " +
                  Join(known, ", "));
}

Variant UserValue(TLayersManager& manager, const std::string& alias, const TUserField& f, const std::string& text) {
  if (SameText(f.Name, kDocStateField)) return StateValue(manager, alias, f, text);
  if (f.Type == 8 && f.EnumId > 0) return EnumValue(manager, alias, f, text);
  if ((f.Type == 9 || f.Type == 13) && !f.ClsName.empty() && manager.LayerExistsNow(f.ClsName))
    return ReferenceValue(manager, alias, f, text);
  return TypedValue(*f.Field, text);
}

// The value a user typed for a field of the layer (--set), as UserValue
// reads it.
Variant SetValueOf(TLayersManager& manager, ILayer& layer, const std::string& alias, TField& field,
                   const std::string& text) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields || !fields->Find(field.FieldName())) return TypedValue(field, text);
  return UserValue(manager, alias, UserFieldOf(*fields, field), text);
}

// The stored field of the layer named name (a data field of role 0..2).
TField& StoredField(ILayer& layer, const std::string& alias, const std::string& name) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  FindUserField(layer, fields.get(), alias, Trim(name));
  return *layer.GetData()->FindField(fields->GetFieldName());
}

// The columns a user chose (--fields: names or captions, in his order;
// system fields by name), the identifier first when he asks for it; the details he named go to
// details. Nothing chosen: the shown columns and every detail. An unknown
// name is refused with the layer's fields.
std::vector<TColumn> ChosenColumns(ILayer& layer, const std::string& alias, const std::vector<std::string>& chosen,
                                   bool withId, std::vector<std::string>& details) {
  std::vector<TColumn> out;
  TStaticSet* data = layer.GetData();
  if (withId && data)
    if (TField* id = data->FindField("ID")) out.push_back({id, "ID"});
  if (chosen.empty()) {
    for (TColumn& c : ShownColumns(layer)) out.push_back(c);
    details = layer.GetDetailsNames();
    return out;
  }
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  const std::vector<std::string> detailNames = layer.GetDetailsNames();
  for (const std::string& given : chosen) {
    const std::string name = Trim(given);
    std::string found;
    bool detail = false;
    std::vector<std::string> known;
    if (fields && data)
      for (fields->First(); !fields->GetEOF(); fields->Next()) {
        std::string field = fields->GetFieldName();
        auto detailName = std::find_if(detailNames.begin(), detailNames.end(),
                                       [&](const std::string& n) { return SameText(n, field); });
        const bool isDetail = detailName != detailNames.end();
        if (isDetail) field = *detailName;  // as the layer names its detail
        if (!isDetail && !data->FindField(field)) continue;
        // A field the system keeps apart (AttachedFiles, ControlResult) is
        // printed when it is named.
        if (!isDetail && fields->GetFieldRole() < 0) {
          if (found.empty() && SameText(field, name)) found = field;
          continue;
        }
        std::string caption = Trim(fields->GetDisplayLabel());
        if (TField* f = data->FindField(field); f && !f->DisplayLabel().empty()) caption = Trim(f->DisplayLabel());
        if (!fields->GetHidden() || isDetail)
          known.push_back(caption.empty() || caption == field ? field : field + " (" + caption + ")");
        if (found.empty() && (SameText(field, name) || (!caption.empty() && SameText(caption, name)))) {
          found = field;
          detail = isDetail;
        }
      }
    if (found.empty() && data && SameText(name, "ID") && data->FindField("ID")) found = "ID";
    if (found.empty()) throw Exception("в слое " + alias + " нет поля " + name + "; поля слоя: " + Join(known, ", "));
    if (detail) {
      details.push_back(found);
    } else if (TField* f = data->FindField(found);
               std::none_of(out.begin(), out.end(), [&](const TColumn& c) { return c.Field == f; })) {
      out.push_back({f, found == "ID" ? std::string("ID") : f->DisplayLabel()});
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Amendment rows: an operation's changes are kept as rows of the layer's own
// table; the modifications unit registers the controllers that lay them on
// a layer and write edits as them.

constexpr const char* kEntryApplyModified = "Платформа.Поправки.ПрименитьИзменение";
constexpr const char* kEntryApplyInserted = "Платформа.Поправки.ПрименитьВставку";
constexpr const char* kEntryApplyDeleted = "Платформа.Поправки.ПрименитьУдаление";
constexpr const char* kEntrySaveAmendments = "Платформа.Поправки.СохранитьИзмененияСлояВПоправку";
constexpr const char* kEntryWithMainData = "$Modification.ВыбратьПоправкиСОсновнымиДанными";
constexpr const char* kEntryChangeGroup = "ИДГруппыИзменений";

void CheckAmendable(ILayer& layer, const std::string& alias) {
  if (!layer.FromLayerData())
    throw Exception("слой " + alias + " не хранит поправок: его таблица не из класса LayerData");
  if (!ControllerRegistered(kEntrySaveAmendments))
    throw Exception("поправки не подключены (модуль поправок не зарегистрирован)");
}

// Amendment rows are matched to base rows by the layer's key fields: rows
// found under an operation are found by key fields only (another field
// would select the base rows by one value and the operation's rows by
// another).
void CheckKeyWhere(ILayer& layer, const std::string& alias, const std::vector<std::string>& names) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields) return;
  for (const std::string& name : names) {
    FindUserField(layer, fields.get(), alias, Trim(name));
    if (fields->GetFieldRole() == 1) continue;
    const std::string field = fields->GetFieldName();
    std::vector<std::string> keys;
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetFieldRole() == 1) keys.push_back(fields->GetFieldName());
    throw Exception("под операцией строки слоя " + alias + " ищутся по ключевым полям (" + Join(keys, ", ") +
                    "); поле " + field + " не ключевое");
  }
}

void RunAmendmentController(const char* name, ILayer& layer, std::int64_t operation) {
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))},
                                     {"Операция.ИД", Variant(static_cast<long long>(operation))}});
  CreateController(name)->Perform(bag.get());
}

// Lays the operations' rows onto the open layer, one operation after
// another (modified copies, inserted rows, deletion markers), and takes the
// result as what the layer read: an edit then changes the amendment rows
// themselves.
void LayOperationsOn(ILayer& layer, const std::string& alias, const std::vector<std::int64_t>& operations) {
  if (operations.empty()) return;
  CheckAmendable(layer, alias);
  for (std::int64_t op : operations)
    for (const char* name : {kEntryApplyModified, kEntryApplyInserted, kEntryApplyDeleted})
      RunAmendmentController(name, layer, op);
  if (TStaticSet* data = layer.GetData(); data && data->Active()) data->CommitUpdates();
}

// Opens the register layer ALIAS on the records IDS (all versions); LIST
// gets their identifiers joined by commas.
Ptr<ILayer> OpenRegisterRecords(TLayersManager& manager, const char* alias, const std::vector<std::int64_t>& ids,
                                std::string& list) {
  list.clear();
  for (std::int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  Ptr<ILayer> found;
  manager.CreateLayer(Variant(alias), 0, found);
  if (!found) throw Exception("the amendment register is not in this database");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.ИД", Variant(list));
  context->SetValue("$Layer.ИД.Ограничение", Variant("in"));
  context->SetValue("$Version.ВыбратьБезОграничений", Variant(1));
  found->Open(context, true);
  return found;
}

// Lays the live requests of amendments of the register onto the open layer
// through the described controller, the bill taken from the amendments.
void LayAmendmentsOn(TLayersManager& manager, ILayer& layer, const std::string& alias,
                     const std::vector<std::int64_t>& amendments) {
  if (amendments.empty()) return;
  CheckAmendable(layer, alias);
  std::string list;
  Ptr<ILayer> found = OpenRegisterRecords(manager, "РеестрПоправок.ПоправкиКЗакону.Поправки", amendments, list);
  std::set<std::string> bills, seen;
  TStaticSet& rows = *found->GetData();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    seen.insert(rows.FieldByName("ИД")->AsString());
    if (!rows.FieldByName("Проект_ИД")->IsNull()) bills.insert(rows.FieldByName("Проект_ИД")->AsString());
  }
  for (std::int64_t a : amendments)
    if (!seen.count(std::to_string(a))) throw Exception("no amendment " + std::to_string(a) + " in the register");
  if (bills.size() != 1) throw Exception("the amendments " + list + " do not belong to one bill");
  std::int64_t bill = 0;
  TryTextToInt64(*bills.begin(), bill);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))},
                                     {"Документ.ИД", Variant(static_cast<long long>(bill))},
                                     {"Поправки.Список", Variant(list)}});
  CreateController("РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки")->Perform(bag.get());
  if (TStaticSet* data = layer.GetData(); data && data->Active()) data->CommitUpdates();
}

// Folds the content of operations of the register into the open layer, in
// memory: each operation's type names its controller in "Обработчик"; the
// operations of one type go in one run, types in the order first met.
void FoldOperationsOn(TLayersManager& manager, ILayer& layer, const std::string& alias,
                      const std::vector<std::int64_t>& operations) {
  if (operations.empty()) return;
  CheckAmendable(layer, alias);
  std::string list;
  Ptr<ILayer> found = OpenRegisterRecords(manager, "РеестрПоправок.ПоправкиКЗакону.Операции", operations, list);
  std::map<std::string, std::string> typeOf;
  TStaticSet& rows = *found->GetData();
  for (rows.First(); !rows.Eof(); rows.Next())
    typeOf[rows.FieldByName("ИД")->AsString()] = rows.FieldByName("ТипОперации")->AsString();
  std::vector<std::pair<std::string, std::string>> runs;  // type, operations
  for (std::int64_t o : operations) {
    auto it = typeOf.find(std::to_string(o));
    if (it == typeOf.end()) throw Exception("no operation " + std::to_string(o) + " in the register");
    auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == it->second; });
    if (run == runs.end()) runs.emplace_back(it->second, std::to_string(o));
    else run->second += "," + std::to_string(o);
  }
  // A data customisation naming fields of requests or amendments takes
  // them from the requests of these operations.
  Ptr<ILayer> requests;
  const Ptr<IVariables> context = layer.GetContextParams();
  const Variant custom = context && context->Has("Поправки.ДопМаппинг") ? context->Value("Поправки.ДопМаппинг") : Variant();
  if (custom.IsString() && (custom.AsString().find("Заявка.") != std::string::npos ||
                            custom.AsString().find("Поправка.") != std::string::npos)) {
    std::vector<std::int64_t> ids;
    for (rows.First(); !rows.Eof(); rows.Next())
      if (TField* f = rows.FieldByName("Заявка_ИД"); !f->IsNull()) ids.push_back(f->Value().AsInt64());
    std::string requestList;
    if (!ids.empty()) requests = OpenRegisterRecords(manager, "РеестрПоправок.ПоправкиКЗакону.Заявки", ids, requestList);
  }
  Ptr<ILayerEntityListEx> types = SystemEntityList("Платформа.Поправки.Операции.Типы");
  for (const auto& [code, ops] : runs) {
    Ptr<IEntity> type;
    for (int i = 0; types && i < types->Count(); ++i) {
      Ptr<IEntity> t = Query<IEntity>(types->Get(i).AsItf<IInterface>());
      if (t && t->Get_AttributeValue("Код").AsString() == code) type = t;
    }
    if (!type) throw Exception("no operation type " + code + " in the register");
    const Variant handler = type->Get_AttributeValue("Обработчик");
    const std::string name = handler.IsClear() || handler.IsNull() ? std::string() : Trim(handler.AsString());
    if (name.empty()) throw Exception("the operation type " + code + " names no controller");
    Ptr<IController> controller = CreateController(name);
    if (!controller) throw Exception("no controller \"" + name + "\" for the operation type " + code);
    Ptr<IParamValues> bag = NewParams({{"Операция.ИД", Variant(ops)},
                                       {"Операция.ИсходныеДанные", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))},
                                       {"Операция.ТипОперации", Variant(Ptr<IInterface>(type))},
                                       {"Поправки.сОперации", Variant(Ptr<IInterface>(found))}});
    if (requests) bag->Set_Value("Поправки.сЗаявки", Variant(Ptr<IInterface>(requests)));
    controller->Perform(bag.get());
  }
}

// The amendment columns when amendment rows are shown.
void AddAmendmentColumns(ILayer& layer, std::vector<TColumn>& columns) {
  TStaticSet* data = layer.GetData();
  if (!data) return;
  for (const char* name : {"UpdateStatus", "UpdateGroupIndex"})
    if (TField* f = data->FindField(name);
        f && std::none_of(columns.begin(), columns.end(), [&](const TColumn& c) { return c.Field == f; }))
      columns.push_back({f, name});
}

void SendRows(ILayer& layer, VtLayerRowSink sink, void* sinkContext, std::vector<TColumn> columns) {
  for (const TColumn& c : columns) sink(0, c.Label.c_str(), sinkContext);
  // Enumeration values are shown by name.
  auto shown = Make<TStaticSet>();
  if (auto* live = dynamic_cast<TLayer*>(&layer)) {
    live->CalcEnums(shown.get());
    for (TColumn& c : columns)
      if (TField* f = shown->FindField(c.Field->FieldName())) c.Field = f;
  }
  TStaticSet& data = shown->Active() ? *shown : *layer.GetData();
  // A register keeps its accounting date as the integer yyyymmdd; it is
  // read as the date it is.
  const TField* registerDate = nullptr;
  if (const auto& isRegister = LayersManagerHooks().RegisterLayerSupported; isRegister && isRegister(layer.GetAlias()))
    for (const TColumn& c : columns)
      if (SameText(c.Field->FieldName(), "REG_DATE") && c.Field->DataType() == TFieldType::ftInteger)
        registerDate = c.Field;
  for (data.First(); !data.Eof(); data.Next()) {
    for (const TColumn& c : columns) {
      std::string text = c.Field->IsNull() ? std::string() : c.Field->DisplayText();
      if (c.Field == registerDate && !text.empty()) {
        int date = 0;
        if (TryStringToDateEx(text, date)) text = DateToStringEx(date);
      }
      sink(1, text.c_str(), sinkContext);
    }
    sink(2, "", sinkContext);
  }
}

void SendRows(ILayer& layer, VtLayerRowSink sink, void* sinkContext, bool withId) {
  std::vector<std::string> details;
  SendRows(layer, sink, sinkContext, ChosenColumns(layer, std::string(), {}, withId, details));
}

// chosen: the columns to print (names or captions; empty: the shown ones
// and every detail); withId: the identifier column first.
void OpenRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
              const std::vector<std::string>& texts, VtLayerRowSink sink, void* sinkContext,
              IVariables* extra = nullptr, TOpenRows rows = TOpenRows::Formed,
              const std::vector<std::string>& chosen = {}, bool withId = false,
              const std::vector<std::int64_t>& operations = {},
              const std::vector<std::int64_t>& amendments = {}, const std::vector<std::int64_t>& folds = {}) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts, extra, rows);
  if (!operations.empty() || !amendments.empty()) CheckKeyWhere(*layer, alias, names);
  LayOperationsOn(*layer, alias, operations);
  LayAmendmentsOn(manager, *layer, alias, amendments);
  FoldOperationsOn(manager, *layer, alias, folds);
  if (!sink) return;
  std::vector<std::string> details;
  std::vector<TColumn> columns = ChosenColumns(*layer, alias, chosen, withId, details);
  Ptr<IVariables> context = layer->GetContextParams();
  // Amendment rows are shown with their kind and operation: laid on (the
  // operations, the amendments, a change group in the context) or read
  // beside the base rows.
  if (!operations.empty() || !amendments.empty() ||
      (context && (CheckParam(context.get(), kEntryWithMainData) || CheckParam(context.get(), kEntryChangeGroup))))
    AddAmendmentColumns(*layer, columns);
  SendRows(*layer, sink, sinkContext, std::move(columns));
  // Then the details of every row, each as a section of its own.
  if (details.empty()) return;
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet& data = *layer->GetData();
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string row = RecordTitle(*layer);
    for (const std::string& name : details) {
      std::string label = name;
      if (fields && fields->Find(name) && !Trim(fields->GetDisplayLabel()).empty()) label = fields->GetDisplayLabel();
      Ptr<ILayer> detail = layer->GetDetail(name);
      if (!detail) continue;
      const std::string title = label + " [" + row + "]";
      sink(3, title.c_str(), sinkContext);
      SendRows(*detail, sink, sinkContext, withId);
    }
  }
}

// Sets the fields of every opened row and saves the layer; the number of
// rows changed.
int EditRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
             const std::vector<std::string>& texts, const std::vector<std::string>& setNames,
             const std::vector<std::string>& setTexts, const std::int64_t* operation = nullptr) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts);
  if (operation) CheckKeyWhere(*layer, alias, names);
  if (operation) LayOperationsOn(*layer, alias, {*operation});
  // The lines of a fixed-line layer come from its formulas, saved or not.
  if (IsFixedLineLayer(*layer) && !layer->GetCalculated()) layer->Calculate();
  TStaticSet& data = *layer->GetData();
  std::vector<std::pair<TField*, Variant>> changes;
  for (std::size_t i = 0; i < setNames.size(); ++i) {
    TField& field = StoredField(*layer, alias, setNames[i]);  // by name or caption
    CheckSettableField(*layer, alias, field.FieldName());
    changes.emplace_back(&field, setTexts[i].empty() ? Variant::Null() : SetValueOf(manager, *layer, alias, field, setTexts[i]));
  }
  int count = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    // Checked and written as every road writes for a user: a refusal
    // changes nothing (the fields the user may set were checked above).
    WriteUserRecord(*layer, alias, changes, true);
    ++count;
  }
  if (count > 0 && operation) RunAmendmentController(kEntrySaveAmendments, *layer, *operation);
  if (count > 0) layer->Commit(false);
  return count;
}

// Appends one record with the fields set and saves the layer; the new
// record's identifier. The customizer gives it its identifier, layer
// reference, lock marks, owner and defaults.
std::int64_t AppendRow(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& setNames,
                       const std::vector<std::string>& setTexts, const std::int64_t* operation = nullptr) {
  // Opened over no rows (no record has an empty identifier).
  Ptr<ILayer> layer = OpenWhere(manager, alias, {"ID"}, {""});
  if (operation) CheckAmendable(*layer, alias);
  // The layer's own question, as a grid asks it before an insert.
  if (Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(layer->GetCustomizer()))
    if (!services->CanInsertRecords()) throw Exception("в слой " + alias + " добавлять записи нельзя");
  TStaticSet& data = *layer->GetData();
  std::vector<std::pair<TField*, Variant>> changes;
  for (std::size_t i = 0; i < setNames.size(); ++i) {
    TField& field = StoredField(*layer, alias, setNames[i]);  // by name or caption
    CheckSettableField(*layer, alias, field.FieldName());
    changes.emplace_back(&field, setTexts[i].empty() ? Variant::Null() : SetValueOf(manager, *layer, alias, field, setTexts[i]));
  }
  data.Append();
  try {
    for (auto& [field, value] : changes) SetStoredValue(*field, value);
    // Under an operation the record is posted as the operation's added row,
    // so that the layer's checks of amendment rows see it as one.
    if (operation)
      if (TField* status = data.FindField("UpdateStatus"), *group = data.FindField("UpdateGroupIndex");
          status && group) {
        SetStoredValue(*status, Variant(2));
        SetStoredValue(*group, Variant(static_cast<long long>(*operation)));
      }
    data.Post();
  } catch (...) {
    if (data.State() == TDataSetState::dsInsert) data.Cancel();
    throw;
  }
  TField* id = data.FindField("ID");
  const std::int64_t newId = id && !id->IsNull() ? id->AsLargeInt() : 0;
  if (operation) RunAmendmentController(kEntrySaveAmendments, *layer, *operation);
  layer->Commit(false);
  return newId;
}

// Deletes every row found when the layer allows it for each of them, then
// saves the layer; the number of rows deleted.
int DeleteRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
               const std::vector<std::string>& texts, const std::int64_t* operation = nullptr) {
  Ptr<ILayer> layer = OpenWhere(manager, alias, names, texts);
  if (operation) CheckKeyWhere(*layer, alias, names);
  if (operation) LayOperationsOn(*layer, alias, {*operation});
  // Records of a layer that refer to each other (a cascade delete declared
  // in its formulas) are deleted with every record of the layer at hand, so
  // that the cascade sees the records that refer to the ones found.
  std::vector<Variant> found;
  bool whole = false;
  if (!operation && !names.empty() && ScanFixedLineFormulas(*layer).CascadeFound) {
    TStaticSet& where = *layer->GetData();
    for (where.First(); !where.Eof(); where.Next()) found.push_back(where.FieldByName("ID")->Value());
    layer = OpenWhere(manager, alias, {}, {});
    whole = true;
  }
  const bool fixedLine = IsFixedLineLayer(*layer);
  if (fixedLine && !layer->GetCalculated()) layer->Calculate();
  TStaticSet& data = *layer->GetData();
  int count = 0;
  if (whole) {
    for (const Variant& id : found)
      if (data.Locate("ID", id)) CheckUserRecordDelete(*layer, alias);
    for (const Variant& id : found) {
      if (!data.Locate("ID", id) || data.UpdateStatus() == usDeleted) continue;
      data.Delete();
      ++count;
    }
    if (count > 0) layer->Commit(false);
    return count;
  }
  // Every row is asked before any goes: a refusal deletes nothing.
  for (data.First(); !data.Eof(); data.Next()) CheckUserRecordDelete(*layer, alias);
  data.First();
  while (!data.IsEmpty() && !data.Eof()) {
    // A line the calculation made and nobody saved is only dropped.
    if (fixedLine && IsUnsavedLine(data)) data.SetUpdateStatus(usInserted);
    data.Delete();
    ++count;
  }
  if (count > 0 && operation) RunAmendmentController(kEntrySaveAmendments, *layer, *operation);
  if (count > 0) layer->Commit(false);
  return count;
}

}  // namespace

TField& UserFieldValue(TLayersManager& manager, ILayer& layer, const std::string& alias, const std::string& name,
                       const std::string& text, Variant& value) {
  TField& field = StoredField(layer, alias, name);
  value = text.empty() ? Variant::Null() : SetValueOf(manager, layer, alias, field, text);
  return field;
}

Ptr<ILayer> OpenLayerWhere(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                           const std::vector<std::string>& texts) {
  return OpenWhere(manager, alias, names, texts);
}

Ptr<ILayer> OpenLayerWhere(TLayersManager& manager, Ptr<ILayer> made, const std::string& alias,
                           const std::vector<std::string>& names, const std::vector<std::string>& texts,
                           IVariables* extra) {
  return OpenMadeWhere(manager, std::move(made), alias, names, texts, extra, TOpenRows::Formed);
}

void AddFieldColumn(TStaticSet& data, std::vector<TField*>& columns, const std::string& name) {
  TField* f = data.FindField(name);
  if (f && std::find(columns.begin(), columns.end(), f) == columns.end()) columns.push_back(f);
}

void SendFieldRows(TStaticSet& data, const std::vector<TField*>& columns, VtLayerRowSink sink, void* context) {
  for (TField* f : columns) {
    const std::string label = f->DisplayLabel().empty() ? f->FieldName() : f->DisplayLabel();
    sink(0, label.c_str(), context);
  }
  for (data.First(); !data.Eof(); data.Next()) {
    for (TField* f : columns) {
      const std::string text = f->IsNull() ? std::string() : f->DisplayText();
      sink(1, text.c_str(), context);
    }
    sink(2, "", context);
  }
}

}  // namespace vt

VT_EXPORT int VtLayerEditRecords(void* project, int edition, const char* alias, const char* const* fields,
                                 const char* const* values, int whereCount, const char* const* setFields,
                                 const char* const* setValues, int setCount, int* changed, char* error,
                                 int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = EditRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount),
                       EntryTexts(setFields, setCount), EntryTexts(setValues, setCount));
    });
    if (changed) *changed = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerDeleteRecords(void* project, int edition, const char* alias, const char* const* fields,
                                   const char* const* values, int whereCount, int* deleted, char* error,
                                   int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    int count = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = DeleteRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
    });
    if (deleted) *deleted = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerAppendRecord(void* project, int edition, const char* alias, const char* const* setFields,
                                  const char* const* setValues, int setCount, long long* newId, char* error,
                                  int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    std::int64_t id = 0;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      id = AppendRow(m, alias, EntryTexts(setFields, setCount), EntryTexts(setValues, setCount));
    });
    if (newId) *newId = id;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerOpenRows(void* project, int edition, const char* alias, const char* const* fields,
                              const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                              char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      OpenRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), sink, context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

namespace {

int OpenRowsInContext(void* project, int edition, const char* alias, const char* const* fields,
                      const char* const* values, int whereCount, const char* const* contextNames,
                      const char* const* contextValues, int contextCount, VtLayerRowSink sink, void* context,
                      char* error, int errorSize, vt::TOpenRows rows, const char* columns = nullptr,
                      bool withId = false, const std::vector<std::int64_t>& operations = {},
                      const std::vector<std::int64_t>& amendments = {},
                      const std::vector<std::int64_t>& folds = {}) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (contextCount < 0 || (contextCount > 0 && (!contextNames || !contextValues)))
      return CopyEntryError(error, errorSize, "bad context values");
    Ptr<IVariables> extra = CoVariables::Create();
    for (int i = 0; i < contextCount; ++i) {
      const std::string text = contextValues[i] ? contextValues[i] : "";
      std::int64_t n = 0;
      extra->SetValue(contextNames[i] ? contextNames[i] : "",
                      TryTextToInt64(Trim(text), n) ? Variant(static_cast<long long>(n)) : Variant(text));
    }
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      OpenRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), sink, context, extra.get(),
               rows, columns && *columns ? Split(columns, ',', true, true) : std::vector<std::string>{}, withId,
               operations, amendments, folds);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

}  // namespace

VT_EXPORT int VtLayerOpenRowsInContext(void* project, int edition, const char* alias, const char* const* fields,
                                       const char* const* values, int whereCount, const char* const* contextNames,
                                       const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                       void* context, char* error, int errorSize) {
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Formed);
}

VT_EXPORT int VtLayerOpenStoredRows(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* const* contextNames,
                                    const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                    void* context, char* error, int errorSize) {
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Stored);
}

VT_EXPORT int VtLayerOpenChosenRows(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* const* contextNames,
                                    const char* const* contextValues, int contextCount, const char* columns,
                                    int withId, int stored, VtLayerRowSink sink, void* context, char* error,
                                    int errorSize) {
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize,
                           stored ? vt::TOpenRows::Stored : vt::TOpenRows::Formed, columns, withId != 0);
}

// ---- Amendment rows of an operation ---------------------------------------

VT_EXPORT int VtLayerOpenAmendedRows(void* project, int edition, const char* alias, const char* const* fields,
                                     const char* const* values, int whereCount, const char* const* contextNames,
                                     const char* const* contextValues, int contextCount, const char* columns,
                                     int withId, const long long* operations, int operationCount,
                                     VtLayerRowSink sink, void* context, char* error, int errorSize) {
  if (operationCount <= 0 || !operations) return vt::CopyEntryError(error, errorSize, "no operations given");
  std::vector<std::int64_t> ops(operations, operations + operationCount);
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Formed, columns,
                           withId != 0, ops);
}

VT_EXPORT int VtLayerOpenWithAmendments(void* project, int edition, const char* alias, const char* const* fields,
                                        const char* const* values, int whereCount, const char* const* contextNames,
                                        const char* const* contextValues, int contextCount, const char* columns,
                                        int withId, const long long* amendments, int amendmentCount,
                                        VtLayerRowSink sink, void* context, char* error, int errorSize) {
  if (amendmentCount <= 0 || !amendments) return vt::CopyEntryError(error, errorSize, "no amendments given");
  std::vector<std::int64_t> list(amendments, amendments + amendmentCount);
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Formed, columns,
                           withId != 0, {}, list);
}

VT_EXPORT int VtLayerOpenFolded(void* project, int edition, const char* alias, const char* const* fields,
                                const char* const* values, int whereCount, const char* const* contextNames,
                                const char* const* contextValues, int contextCount, const char* columns, int withId,
                                const long long* operations, int operationCount, VtLayerRowSink sink, void* context,
                                char* error, int errorSize) {
  if (operationCount <= 0 || !operations) return vt::CopyEntryError(error, errorSize, "no operations given");
  std::vector<std::int64_t> list(operations, operations + operationCount);
  return OpenRowsInContext(project, edition, alias, fields, values, whereCount, contextNames, contextValues,
                           contextCount, sink, context, error, errorSize, vt::TOpenRows::Formed, columns,
                           withId != 0, {}, {}, list);
}

VT_EXPORT int VtLayerEditAmendments(void* project, int edition, const char* alias, const char* const* fields,
                                    const char* const* values, int whereCount, const char* const* setFields,
                                    const char* const* setValues, int setCount, long long operation, int* changed,
                                    char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    int count = 0;
    const std::int64_t op = operation;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = EditRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount),
                       EntryTexts(setFields, setCount), EntryTexts(setValues, setCount), &op);
    });
    if (changed) *changed = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerDeleteAmendments(void* project, int edition, const char* alias, const char* const* fields,
                                      const char* const* values, int whereCount, long long operation, int* deleted,
                                      char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    int count = 0;
    const std::int64_t op = operation;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      count = DeleteRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), &op);
    });
    if (deleted) *deleted = count;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtLayerAppendAmendment(void* project, int edition, const char* alias, const char* const* setFields,
                                     const char* const* setValues, int setCount, long long operation,
                                     long long* newId, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (setCount <= 0 || !setFields || !setValues) return CopyEntryError(error, errorSize, "no field values to set");
    std::int64_t id = 0;
    const std::int64_t op = operation;
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      id = AppendRow(m, alias, EntryTexts(setFields, setCount), EntryTexts(setValues, setCount), &op);
    });
    if (newId) *newId = id;
    return 0;
  } catch (const EBaseException& e) {
    return CopyBareEntryError(error, errorSize, e);
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
