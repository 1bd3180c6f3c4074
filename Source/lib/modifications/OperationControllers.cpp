// The operation controllers of the amendment register and their routines.

#include "lib/modifications/OperationControllers.h"

#include <algorithm>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/ModificationEntityAdapters.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/modifications/ModificationLoaders.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Applies the content rows of amendment operations to an open amended layer by composing a text of
// grouping options and passing it to GroupData. A run reads its parameters, loads the content,
// takes the switches from the amended layer's context, may widen both datasets through
// Modif_ProcessExtMapping, and then groups the rows or, with folding off, pumps them in as they
// are. Relative changes are summed, notes do not insert rows, and indexing multiplies values by
// percents on a scratch layer before copying them back. Scoped handler objects sit on a dataset
// during grouping to complete or recalculate records.
constexpr const char* kRecalcName = "Платформа.Слои.ПересчитатьВычислимыеПоля";
constexpr const char* kDereferenceStepName = "Платформа.Слои.ФормированиеДанных.ВыполнитьРазыменовки";
constexpr const char* kVersionBuildVar = "$Version.Сборка";
constexpr const char* kMarkVar = "Поправки.ОтметитьИзменения";
constexpr const char* kExtAliasesVar = "Поправки.ДопАлиасы";
constexpr const char* kExtKeysVar = "Поправки.ДопКлючи";
constexpr const char* kExtMappingVar = "Поправки.ДопМаппинг";
constexpr const char* kLayerFieldCol = "ПолеСлоя";
constexpr const char* kOpFieldCol = "ПолеОперации";
constexpr const char* kRoleCol = "РольПоля";

// Keeps empty items: "a,,b" gives three and an empty text gives one empty item. Callers therefore
// skip blanks themselves.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string JoinItems(const std::vector<std::string>& items, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Mapping items read "layer field=operation field". For "A=B" NameOf gives "A" and ValueOf gives
// "B"; an item without the sign stands for both sides, so "A" maps A to A.
std::string NameOf(const std::string& item) {
  const std::size_t eq = item.find('=');
  return Trim(eq == std::string::npos ? item : item.substr(0, eq));
}

std::string ValueOf(const std::string& item) {
  const std::size_t eq = item.find('=');
  return Trim(eq == std::string::npos ? item : item.substr(eq + 1));
}

// Works byte by byte, which is sound for UTF-8 text as long as the character replaced is ASCII,
// because such a byte never occurs inside a multibyte character.
std::string Replaced(std::string text, char from, const std::string& to) {
  std::string out;
  for (char c : text) {
    if (c == from) out += to;
    else out += c;
  }
  return out;
}

// A switch read as a boolean: the texts "false", "нет", "0" and the number 0
// are false; an absent or empty switch gives the default.
bool SwitchOf(const Variant& v, bool byDefault) {
  if (v.IsClear() || v.IsNull()) return byDefault;
  if (v.IsString()) {
    const std::string t = LowerCase(Trim(v.AsString()));
    if (t.empty()) return byDefault;
    return !(t == "false" || t == "0" || t == "нет");
  }
  return VarToBoolean(v);
}

bool VarSwitch(IVariables* vars, const char* name, bool byDefault) {
  if (!vars || !vars->Has(name)) return byDefault;
  return SwitchOf(vars->Value(name), byDefault);
}

// Absent, cleared and Null values all come back as empty text, so callers need to test only for
// emptiness.
std::string VarText(IVariables* vars, const char* name) {
  if (!vars || !vars->Has(name)) return {};
  const Variant v = vars->Value(name);
  return v.IsClear() || v.IsNull() ? std::string() : v.AsString();
}

// Accepts a list of typed parameter records or of general entities and reduces both to name and
// value pairs. Items of another kind are skipped; repeated names are kept in order, which matters
// to BindingParam.
TBindingParams ParamsOfList(IList* list) {
  TBindingParams out;
  if (!list) return out;
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IInterface> item = list->Get(i).AsItf<IInterface>();
    if (auto rec = Query<TBindParamsMetaRec>(item)) {
      out.emplace_back(rec->GetParamName(), rec->GetParamValue());
    } else if (auto ent = Query<IEntity>(item)) {
      const Variant n = ent->Get_AttributeValue("ИмяПараметра");
      const Variant v = ent->Get_AttributeValue("ЗначениеПараметра");
      out.emplace_back(n.IsClear() || n.IsNull() ? "" : n.AsString(), v.IsClear() || v.IsNull() ? "" : v.AsString());
    }
  }
  return out;
}

// Prefers the manager the layer belongs to and falls back on the global one, so new layers are
// made beside the given layer where possible.
Ptr<TLayersManager> ManagerOf(ILayer& layer) {
  Ptr<TLayersManager> m = Query<TLayersManager>(layer.GetManager());
  if (!m) m = FindLayersManager();
  if (!m) throw EBaseException("uModificationControllers", "", "нет менеджера слоёв");
  return m;
}

// Guards the grouping steps: a missing or closed dataset raises, with the caller's name as the
// place.
TStaticSet& DataOf(ILayer& layer, const char* place) {
  TStaticSet* d = layer.GetData();
  if (!d || !d->Active()) throw EStaticSetExpected(place, "", "в Layer.Data требуется открытый TStaticSet");
  return *d;
}

// The entry name is a parameter because the controllers run through here expect the layer under
// different names, "Слой" for one and "Layer" for the other.
void RunNamed(const char* name, const char* entry, ILayer& layer) {
  Ptr<IController> c = CreateController(name);
  if (!c) throw EBaseException("uModificationControllers", "", std::string("нет контроллера ") + name);
  Ptr<IParamValues> bag = NewParams({{entry, Variant(Ptr<IInterface>(&layer))}});
  c->Perform(bag.get());
}

// Defaults of the amended dataset's fields from its description, as values
// of the dataset's own field classes.
std::vector<std::pair<TField*, Variant>> GetDefaultValuesFieldsMapping(TStaticSet& data, ILayer& layer) {
  std::vector<std::pair<TField*, Variant>> out;
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (fields) {
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const std::string text = fields->GetDefaultValue();
      if (text.empty()) continue;
      TField* f = data.FindField(fields->GetFieldName());
      if (!f) continue;
      // The default is stored as text. Writing it into a one-record scratch dataset with a clone
      // of the field lets the field class do the conversion, so the value read back has the type
      // that PumpRecord later writes into the buffer.
      TStaticSet scratch;
      std::unique_ptr<TField> copy = f->CloneDef();
      copy->SetFieldName("V");
      scratch.AddField(std::move(copy));
      scratch.Open();
      scratch.Append();
      scratch.FieldByName("V")->SetAsString(text);
      out.emplace_back(f, scratch.FieldByName("V")->Value());
    }
  }
  // Added last: PumpRecord fills a field only while it is null, so a default that the description
  // gives for LayerRef is applied before this one.
  if (TField* ref = data.FindField("LayerRef")) out.emplace_back(ref, Variant(layer.GetLayerID()));
  return out;
}

// A blank mapping would produce grouping options without keys or data, so it is refused with the
// operation type and layer alias that locate the faulty setting.
void CheckMapping(const std::string& value, const char* name, int typeCode, const std::string& alias) {
  if (Trim(value).empty())
    throw Exception(std::string("Не определен параметр ") + name + " в настройках операции " +
                    std::to_string(typeCode) + " для слоя " + alias);
}

// "A=B, C" becomes "A,C": only the layer side of each item is kept, the form the keys= option
// takes.
std::string KeyNames(const std::string& keys) {
  std::vector<std::string> names;
  for (const std::string& item : SplitCommas(keys))
    if (!Trim(item).empty()) names.push_back(NameOf(item));
  return JoinItems(names, ",");
}

// The budget joins the grouping keys only when both datasets carry the field, since a key is
// looked up on both sides.
bool BothHaveBudget(TStaticSet& a, TStaticSet& b) { return a.FindField("BudgetRef") && b.FindField("BudgetRef"); }

Ptr<IVariables> RestrictionsOf(IParamValues* params) {
  if (!ParamPresent(params, kModRestrictionsParam)) return nullptr;
  return ItfCast<IVariables>(params->Get_Value(kModRestrictionsParam), "IVariables");
}

bool NoRightsOf(IParamValues* params) {
  return ParamPresent(params, kOpNoRightsParam) && SwitchOf(params->Get_Value(kOpNoRightsParam), false);
}

}  // namespace

// ---- parameters and switches ------------------------------------------------------

TOperationRun ReadControllerParams(const std::string& className, IParamValues* params) {
  // There are two ways in: a type record, whose bindings are searched for the layer's alias, or
  // the binding parameters and type code passed directly. The operation list and the amended layer
  // are needed in both.
  CheckRequiredParams(className, params, {kOpIdParam, kOpSourceParam});
  TOperationRun run;
  run.Amended = ItfCast<ILayer>(params->Get_Value(kOpSourceParam), "ILayer");
  run.Operations = params->Get_Value(kOpIdParam).AsString();
  if (!ParamPresent(params, kOpTypeRecordParam)) {
    CheckRequiredParams(className, params, {kOpBindParamsParam, kOpTypeCodeParam, kOpIdParam});
    run.Params = ParamsOfList(ItfCast<IList>(params->Get_Value(kOpBindParamsParam), "IList").get());
    run.TypeCode = params->Get_Value(kOpTypeCodeParam).AsInt();
    // The content alias is optional on this path; when it is not passed, run.ContentAlias keeps
    // its initial value.
    if (ParamPresent(params, kOpContentAliasParam))
      run.ContentAlias = params->Get_Value(kOpContentAliasParam).AsString();
    return run;
  }
  auto type = Query<TOperationTypesMetaRec>(params->Get_Value(kOpTypeRecordParam).AsItf<IInterface>());
  if (!type) throw EIllegalArgumentException(className, "ReadControllerParams", "Операция.ТипОперации не тип операции");
  run.TypeCode = type->GetCode();
  const std::string alias = run.Amended->GetAlias();
  Ptr<IList> binds = type->GetBindToLayerDetail();
  for (int i = 0; binds && i < binds->Count(); ++i) {
    auto b = Query<TBindToLayerMetaRec>(binds->Get(i).AsItf<IInterface>());
    // The alias is compared without regard to case and the loop does not stop at a match, so if
    // several bindings fit, the last one supplies both the parameters and the content alias.
    if (!b || !SameText(b->GetLayerAlias(), alias)) continue;
    run.Params = ParamsOfList(b->GetParamsDetail().get());
    run.ContentAlias = b->GetDescLayerAlias();
  }
  return run;
}

// Reads from the context of the amended layer, not from the controller parameters, so whoever
// opened the layer controls these settings. A layer without a context gets the defaults: folding
// on, marking off.
TOperationSwitches ReadOperationSwitches(ILayer& amended) {
  TOperationSwitches s;
  Ptr<IVariables> ctx = amended.GetContextParams();
  IVariables* v = ctx.get();
  if (v && v->Has(kVersionBuildVar)) {
    std::int64_t n = 0;
    // Text that is no integer leaves the default build in place instead of raising.
    if (TryTextToInt64(Trim(VarText(v, kVersionBuildVar)), n)) s.VersionBuild = static_cast<int>(n);
  }
  s.Fold = VarSwitch(v, kModCollapseVar, true);
  s.Mark = VarSwitch(v, kMarkVar, false);
  const std::string extAliases = VarText(v, kExtAliasesVar);
  if (extAliases.empty() || extAliases.find(amended.GetAlias()) == std::string::npos) {
    s.KeyCustom = VarText(v, kExtKeysVar);
    s.DataCustom = VarText(v, kExtMappingVar);
  }
  return s;
}

// ---- mappings ------------------------------------------------------------------

std::string Modif_CustomizeMap(const std::string& map, const std::string& custom) {
  // The custom items go after the map, so a removal and a replacement can stand together. With map
  // "A=B,C=D" and custom "-A,A=X" the removal takes out the first A, and "C=D,A=X" remains.
  std::vector<std::string> items = SplitCommas(map + "," + custom);
  // "-*" discards the base map altogether: with custom "-*,E=F" the result is "E=F", whatever the
  // map held. Other removals in the custom text still act on the custom items.
  if (std::find_if(items.begin(), items.end(), [](const std::string& i) { return Trim(i) == "-*"; }) != items.end()) {
    items.clear();
    for (const std::string& i : SplitCommas(custom))
      if (Trim(i) != "-*") items.push_back(i);
  }
  // Blank items must go before the loop below, which looks at the first character of each trimmed
  // item.
  items.erase(std::remove_if(items.begin(), items.end(), [](const std::string& i) { return Trim(i).empty(); }),
              items.end());
  std::vector<std::string> out;
  std::vector<bool> dropped(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string t = Trim(items[i]);
    if (t[0] != '-') continue;
    dropped[i] = true;
    const std::string name = Trim(t.substr(1));
    // One removal takes out one item, the first still standing whose name matches exactly, case
    // included. A removal that matches nothing is itself dropped without an error.
    for (std::size_t j = 0; j < items.size(); ++j)
      if (!dropped[j] && Trim(items[j])[0] != '-' && NameOf(items[j]) == name) {
        dropped[j] = true;
        break;
      }
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!dropped[i]) out.push_back(items[i]);
  return JoinItems(out, ",");
}

std::string BindingParam(const TBindingParams& params, const std::string& name) {
  std::string value;
  // The loop runs to the end on purpose or not at all usefully otherwise: for a repeated name the
  // last value counts, and an absent name gives empty text.
  for (const auto& [n, v] : params)
    if (SameText(n, name)) value = v;
  return value;
}

Ptr<TStaticSet> CreateFieldsMapping(const TBindingParams& params, const std::string& keyCustom,
                                    const std::string& dataCustom) {
  auto table = Make<TStaticSet>();
  table->AddFieldDef(kLayerFieldCol, TFieldType::ftString, 255);
  table->AddFieldDef(kOpFieldCol, TFieldType::ftString, 255);
  table->AddFieldDef(kRoleCol, TFieldType::ftInteger);
  table->Open();
  // Turns the mapping texts into rows, role 1 for keys and 2 for data; other parameters are passed
  // over. A customised "A=B,C" in the data parameter gives the rows A, B, 2 and C, C, 2.
  for (const auto& [name, value] : params) {
    int role = 0;
    std::string map = value;
    if (SameText(name, kMapKeysParam)) {
      role = 1;
      if (!keyCustom.empty()) map = Modif_CustomizeMap(map, keyCustom);
    } else if (SameText(name, kMapDataParam)) {
      role = 2;
      if (!dataCustom.empty()) map = Modif_CustomizeMap(map, dataCustom);
    } else {
      continue;
    }
    for (const std::string& item : SplitCommas(map)) {
      if (Trim(item).empty()) continue;
      table->Append();
      table->FieldByName(kLayerFieldCol)->SetAsString(NameOf(item));
      table->FieldByName(kOpFieldCol)->SetAsString(ValueOf(item));
      table->FieldByName(kRoleCol)->SetValue(Variant(role));
      table->Post();
    }
  }
  return table;
}

// Writes into each row which key fields it actually fills. With keys A=X and B=Y, a row whose Y is
// null gets "A" in Ключи, while Параметры receives the same list of data fields in every row.
void GetUsedKeysAndParams(TStaticSet& rows, TStaticSet& mapping) {
  // A filter left on the mapping would hide some of its rows from the scan below.
  mapping.SetFiltered(false);
  std::vector<std::pair<std::string, TField*>> keys, data;
  for (mapping.First(); !mapping.Eof(); mapping.Next()) {
    const int role = mapping.FieldByName(kRoleCol)->AsInteger();
    if (role != 1 && role != 2) continue;
    // Fields are resolved once, before the row loop; the layer name is kept beside the operation
    // field because the name is what gets written and the field is what gets tested.
    TField* f = rows.FieldByName(mapping.FieldByName(kOpFieldCol)->AsString());
    (role == 1 ? keys : data).emplace_back(mapping.FieldByName(kLayerFieldCol)->AsString(), f);
  }
  std::vector<std::string> dataNames;
  for (const auto& p : data) dataNames.push_back(p.first);
  const std::string dataText = JoinItems(dataNames, ",");
  TField* keysField = rows.FieldByName("Ключи");
  TField* paramsField = rows.FieldByName("Параметры");
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::vector<std::string> used;
    for (const auto& p : keys)
      if (!p.second->IsNull()) used.push_back(p.first);
    rows.Edit();
    keysField->SetAsString(JoinItems(used, ","));
    paramsField->SetAsString(dataText);
    rows.Post();
  }
}

Ptr<TStaticSet> GetOpDesc(const std::string& operations, const std::string& contentAlias, TStaticSet& mapping,
                          IVariables* restrictions, int build) {
  std::vector<std::string> ids = ModifIdentifierList(operations, "GetOpDesc");
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw EBaseException("GetOpDesc", "", "нет менеджера слоёв");
  Ptr<ILayer> content;
  m->CreateLayer(Variant(contentAlias), 1, content);
  if (!content) throw EBaseException("GetOpDesc", "", "не удалось создать слой " + contentAlias);
  Ptr<IVariables> context = CoVariables::Create();
  auto rows = Make<TStaticSet>();
  bool made = false;
  while (!ids.empty()) {
    std::vector<std::string> slice;
    // Slices are cut from the end of the list, so shrinking it is a plain resize. A list of
    // exactly kOpDescSlice items goes through the other branch and leaves nothing for another
    // pass.
    if (ids.size() < static_cast<std::size_t>(kOpDescSlice)) {
      slice.swap(ids);
    } else {
      slice.assign(ids.end() - kOpDescSlice, ids.end());
      ids.resize(ids.size() - kOpDescSlice);
    }
    // Assigned afresh for each slice, after which the build and the group list are set, so those
    // two win over variables of the same name in the restrictions.
    if (restrictions) context->Assign(restrictions);
    context->SetValue(kVersionBuildVar, Variant(build));
    context->SetValue(kModGroupIndexVar, Variant(JoinItems(slice, ",")));
    context->SetValue(std::string(kModGroupIndexVar) + ".Ограничение", Variant("in"));
    content->Open(context, true);
    TStaticSet& data = DataOf(*content, "GetOpDesc");
    // The structure is taken from the first opened slice, as the fields are known only once the
    // content is open. Later slices are pumped into the same rows.
    if (!made) {
      // The rows are only read: a content row with an empty key is kept.
      for (int i = 0; i < data.FieldCount(); ++i) {
        std::unique_ptr<TField> f = data.Fields(i)->CloneDef();
        f->SetRequired(false);
        rows->AddField(std::move(f));
      }
      AddDataField("Ключи", *rows, TFieldType::ftString, false, 8192);
      AddDataField("Параметры", *rows, TFieldType::ftString, false, 8192);
      rows->Open();
      made = true;
    }
    rows->PumpData(data, usUnmodified);
  }
  // Without identifiers no slice was opened, but callers still need a dataset with the content
  // fields and the two added columns, so the structure comes from an empty opening.
  if (!made) {
    content->OpenEmpty();
    TStaticSet& data = DataOf(*content, "GetOpDesc");
    for (int i = 0; i < data.FieldCount(); ++i) {
      std::unique_ptr<TField> f = data.Fields(i)->CloneDef();
      f->SetRequired(false);
      rows->AddField(std::move(f));
    }
    AddDataField("Ключи", *rows, TFieldType::ftString, false, 8192);
    AddDataField("Параметры", *rows, TFieldType::ftString, false, 8192);
    rows->Open();
  }
  GetUsedKeysAndParams(*rows, mapping);
  return rows;
}

namespace {

// A field that the extended mapping adds: to the content (AddToSrc 0) or
// to the amended layer (1).
struct TExtMappingField {
  std::string FieldName;
  int FieldType = 3;
  int FieldSize = 0;
  int AddToSrc = 0;
};

using TExtMappingFields = std::vector<TExtMappingField>;

// Returns a pointer into the table, which a later push_back may invalidate; it has to be used
// before the table grows.
const TExtMappingField* FindExtField(const TExtMappingFields& table, const std::string& name) {
  for (const TExtMappingField& f : table)
    if (SameText(f.FieldName, name)) return &f;
  return nullptr;
}

// A register layer passed as a parameter (a layer or Null); open.
Ptr<ILayer> RegisterLayerOf(const Variant& v) {
  if (!v.IsInterface()) return nullptr;
  Ptr<ILayer> layer = Query<ILayer>(v.AsItf<IInterface>());
  if (layer && (!layer->GetData() || !layer->GetData()->Active())) return nullptr;
  return layer;
}

// The type code and size of a field of the layer's description.
bool DescribedField(ILayer& layer, const std::string& name, int& type, int& size) {
  // Leaves type and size untouched when it returns false, so the caller's defaults survive. The
  // search moves the cursor of the field description.
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields || name.empty()) return false;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (!SameText(fields->GetFieldName(), name)) continue;
    type = fields->GetFieldType();
    size = fields->GetFieldSize();
    return true;
  }
  return false;
}

// The item with every occurrence of the prefix and its point taken out
// (without regard to case).
std::string WithoutPrefix(std::string item, const std::string& prefixDot) {
  // Each pass shortens the item, so the loop ends. "UpdateGroupIndex=Операция.ИД" becomes
  // "UpdateGroupIndex=ИД", which GroupData can read against the register layer itself.
  for (std::size_t at = PosText(prefixDot, item); at != std::string::npos; at = PosText(prefixDot, item))
    item.erase(at, prefixDot.size());
  return item;
}

// Adds fields of the field-type table to an open dataset; its records are
// kept across the change.
void AddExtFields(TStaticSet& ds, const TExtMappingFields& table, int addToSrc) {
  std::vector<const TExtMappingField*> rows;
  for (const TExtMappingField& f : table)
    if (f.AddToSrc == addToSrc) rows.push_back(&f);
  if (rows.empty()) return;
  // The fields can change only while the dataset is closed, and closing drops its rows. They are
  // therefore parked in a copy with the old structure and pumped back once the new fields exist;
  // the added fields start empty.
  TStaticSet saved;
  for (int i = 0; i < ds.FieldCount(); ++i) saved.AddField(ds.Fields(i)->CloneDef());
  saved.Open();
  saved.PumpData(ds, usUnmodified);
  ds.Close();
  for (const TExtMappingField* f : rows) {
    TLayerFieldAttrs attrs;
    attrs.FieldName = f->FieldName;
    attrs.DisplayLabel = f->FieldName;
    attrs.FieldType = f->FieldType;
    if (f->FieldSize > 0) attrs.FieldSize = f->FieldSize;
    CreateLayerField(ds, attrs)->SetRequired(false);
  }
  ds.Open();
  ds.PumpData(saved, usUnmodified);
}

}  // namespace

// Resolves mapping items that take values from the register. The values are first grouped into the
// content under new fields, step by step along the chain, and the items that are left, now
// referring to the content alone, are returned for the main grouping.
std::string Modif_ProcessExtMapping(ILayer& content, ILayer& amended, const Variant& operations,
                                    const std::string& mapping, const Variant& requests) {
  // Each level includes those below it: 1 needs operations, 3 also requests, 7 also amendments.
  // The tests run upward so the highest level mentioned wins; a mapping that mentions only
  // "Поправка." still needs the other two layers to reach it.
  int level = 0;
  if (mapping.find("Операция.") != std::string::npos) level = 1;
  if (mapping.find("Заявка.") != std::string::npos) level = 3;
  if (mapping.find("Поправка.") != std::string::npos) level = 7;
  if (level == 0) return mapping;
  std::vector<std::string> items = SplitCommas(mapping);
  Ptr<ILayer> sources[3];  // operations, requests, amendments
  // The added items carry the linking identifiers. This one joins content rows to operations; the
  // ones below bring the request identifier from the operation and then match it in the requests.
  if ((level & 1) && (sources[0] = RegisterLayerOf(operations))) items.push_back("UpdateGroupIndex=Операция.ИД");
  if ((level & 2) && (sources[1] = RegisterLayerOf(requests))) {
    items.push_back("Modif_ИДЗаявки=Операция.Заявка_ИД");
    items.push_back("Modif_ИДЗаявки=Заявка.ИД");
  }
  try {
    if (level & 4) {
      ManagerOf(content)->CreateLayer(Variant(kAmendmentsAlias), 0, sources[2]);
      if (!sources[2]) throw Exception(std::string("не удалось создать слой ") + kAmendmentsAlias);
      // The amendments layer is not passed in, so it is opened here with an empty context, which
      // puts no restriction of this function on it.
      sources[2]->Open(CoVariables::Create(), true);
      items.push_back("Modif_ИДПоправки=Заявка.Поправка_ИД");
      items.push_back("Modif_ИДПоправки=Поправка.ИД");
    }
    TStaticSet& target = DataOf(content, "Modif_ProcessExtMapping");
    TStaticSet& amendedData = DataOf(amended, "Modif_ProcessExtMapping");
    TExtMappingFields table;
    static const char* const kPrefixes[3] = {"Операция", "Заявка", "Поправка"};
    static const char* const kKeys[3] = {"UpdateGroupIndex", "Modif_ИДЗаявки", "Modif_ИДПоправки"};
    std::string grouping[3];
    for (int s = 0; s < 3; ++s) {
      if (!sources[s]) continue;
      const std::string prefixDot = std::string(kPrefixes[s]) + ".";
      // Runs backwards so that erasing an item does not shift those still to be visited. The link
      // items, appended last, are therefore handled first.
      for (std::size_t k = items.size(); k-- > 0;) {
        const std::string item = items[k];
        const std::size_t at = item.find(prefixDot);
        if (at == std::string::npos) continue;
        const std::string name = NameOf(item);
        // A field the content already has keeps its definition; only a missing one is planned,
        // once per name even when several items use it.
        if (!target.FindField(name) && !FindExtField(table, name)) {
          TExtMappingField f{name, 3, 0, 0};
          // The identifier search counts characters while find gives a byte offset, hence the
          // conversion. In "A=Операция.Сумма" the part up to the point has 11 characters, so the
          // search starts at 12 and reads "Сумма".
          const int start = static_cast<int>(Utf8Length(std::string_view(item).substr(0, at + prefixDot.size()))) + 1;
          int type = 0, size = 0;
          if (DescribedField(*sources[s], GetNextStrIdentifier(item, start), type, size)) {
            f.FieldType = type;
            f.FieldSize = size;
          }
          table.push_back(f);
        }
        grouping[s] += WithoutPrefix(item, prefixDot) + ";";
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    // An item left naming the register has no layer to be taken from.
    for (const std::string& item : items)
      for (const char* prefix : kPrefixes)
        if (item.find(std::string(prefix) + ".") != std::string::npos)
          throw Exception("элемент \"" + Trim(item) + "\": не передан слой реестра поправок для \"" + prefix +
                          ".\"");
    // What remains is folded into the amended layer: fields it lacks are
    // added there, typed after the content field they take.
    for (std::size_t k = items.size(); k-- > 0;) {
      const std::string& item = items[k];
      // Removals ("-NAME", "-*") are for the customisation, not fields.
      if (Trim(item).empty() || StartsWith(Trim(item), "-")) continue;
      const std::string name = NameOf(item);
      if (amendedData.FindField(name)) continue;
      if (const TExtMappingField* f = FindExtField(table, name); f && f->AddToSrc == 1) continue;
      TExtMappingField f{name, 3, 0, 1};
      // When the item takes its value from a field just planned for the content, the new field in
      // the amended layer gets the same type and size. Otherwise the initial type code and size
      // stay.
      if (const TExtMappingField* from = FindExtField(table, GetNextStrIdentifier(ValueOf(item), 1))) {
        f.FieldType = from->FieldType;
        f.FieldSize = from->FieldSize;
      }
      table.push_back(f);
    }
    // Both datasets are extended only after the whole mapping has been checked, so an item that
    // cannot be resolved raises before either structure changes.
    AddExtFields(target, table, 0);
    AddExtFields(amendedData, table, 1);
    // The order matters: grouping the operations fills Modif_ИДЗаявки, the key for the requests;
    // grouping those fills Modif_ИДПоправки, the key for the amendments. insert=false keeps
    // register records without a matching content row out.
    for (int s = 0; s < 3; ++s) {
      if (!sources[s] || grouping[s].empty()) continue;
      target.GroupData(&DataOf(*sources[s], "Modif_ProcessExtMapping"),
                       std::string("keys=") + kKeys[s] + "; insert=false; default=false; " + grouping[s]);
    }
  } catch (const std::exception& e) {
    throw Exception("Ошибка при расширенной группировке данных поправок слоя " + content.GetAlias() + ": \n" +
                    e.what());
  }
  return JoinItems(items, ",");
}

// Skips blanks and control characters from the start position, then reads letters, digits, points,
// backslashes and underscores. For "Сумма+1" it returns "Сумма"; if another character comes first
// or the text has ended, the result is empty.
std::string GetNextStrIdentifier(const std::string& text, int start) {
  // The start counts characters, as the text is read.
  std::size_t i = 0;
  for (int n = 1; n < start && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  std::size_t j = i;
  while (j < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[j]);
    if (c == '.' || c == '\\' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z')) {
      ++j;
      continue;
    }
    // The Cyrillic letters А..я (U+0410..U+044F).
    if (j + 1 < text.size()) {
      const unsigned char d = static_cast<unsigned char>(text[j + 1]);
      if ((c == 0xD0 && d >= 0x90 && d <= 0xBF) || (c == 0xD1 && d >= 0x80 && d <= 0x8F)) {
        // These letters take two bytes in UTF-8, so the scan steps over both and the returned text
        // never ends in the middle of one.
        j += 2;
        continue;
      }
    }
    break;
  }
  return text.substr(i, j - i);
}

TField* AddStringField(const std::string& name, TStaticSet& ds) {
  return AddDataField(name, ds, TFieldType::ftString, false, 0);
}

TField* AddIntField(const std::string& name, TStaticSet& ds) {
  return AddDataField(name, ds, TFieldType::ftInteger, false, 0);
}

TField* AddDataField(const std::string& name, TStaticSet& ds, TFieldType type, bool required, int size) {
  TField* f = AddFieldToDataSet(ds, CreateFieldOfType(type), name, size);
  f->SetRequired(required);
  return f;
}

// For keys "K=KO" and data "A=B,C=D" without values or customisation the result is
// "default=false;keys=K;K=KO;A=sum(B);C=sum(D)". The commas serve as separators until the end
// because the customisation splits on them; only then do they become semicolons.
std::string GetGroupMapping(const TBindingParams& params, const std::string& keyCustom, const std::string& dataCustom,
                            bool budget, bool mark, int typeCode, const std::string& alias) {
  std::string keys = BindingParam(params, kMapKeysParam);
  std::string data = BindingParam(params, kMapDataParam);
  const std::string values = BindingParam(params, kMapValuesParam);
  CheckMapping(keys, kMapKeysParam, typeCode, alias);
  CheckMapping(data, kMapDataParam, typeCode, alias);
  // Wraps each right-hand side in a sum: "A=B,C=D" turns into "A=sum(B),C=sum(D)", the last
  // parenthesis being added by hand. Several content rows that share a key are thus added up.
  data = Replaced(Replaced(data, '=', "=sum("), ',', "),") + ")";
  if (!values.empty()) data += "; " + values;
  // Added before the customisation, so custom text with "-BudgetRef" or "-*" can take the budget
  // out of the keys again.
  if (budget) keys += ",BudgetRef=BudgetRef";
  if (!keyCustom.empty()) keys = Modif_CustomizeMap(keys, keyCustom);
  // Custom data items join after the sums were wrapped around the base items, so they are taken as
  // written and must name their own aggregate if they need one.
  if (!dataCustom.empty()) data = Modif_CustomizeMap(data, dataCustom);
  std::string options = "default=false;keys=" + KeyNames(keys) + ";" + Replaced(keys, ',', ";") + ";" +
                        Replaced(data, ',', ";");
  // Marking carries the group identifier of the operation into the amended row, so the row shows
  // which change touched it.
  if (mark) options += ";UpdateGroupIndex=UpdateGroupIndex";
  return options;
}

// Differs from GetGroupMapping in two ways: data items are taken without a sum, and insert=false
// means a note that matches no amended row adds none.
std::string GetNoteGroupMapping(const TBindingParams& params, const std::string& keyCustom,
                                const std::string& dataCustom, bool budget, int typeCode, const std::string& alias) {
  std::string keys = BindingParam(params, kMapKeysParam);
  std::string data = BindingParam(params, kMapDataParam);
  const std::string values = BindingParam(params, kMapValuesParam);
  CheckMapping(keys, kMapKeysParam, typeCode, alias);
  CheckMapping(data, kMapDataParam, typeCode, alias);
  if (!values.empty()) data += "; " + values;
  if (budget) keys += ",BudgetRef=BudgetRef";
  if (!keyCustom.empty()) keys = Modif_CustomizeMap(keys, keyCustom);
  if (!dataCustom.empty()) data = Modif_CustomizeMap(data, dataCustom);
  // The data items are separated as the key items are: a comma left in
  // would join two items into one.
  return "insert=false;default=false;keys=" + KeyNames(keys) + ";" + Replaced(keys, ',', ";") + ";" +
         Replaced(data, ',', ";");
}

// The keys argument is already a list of field names, so it goes into keys= unchanged, while the
// key mapping has its commas turned into semicolons: "K=KO,L=LO" becomes "K=KO;L=LO". insert=false
// limits the grouping to rows that exist.
std::string GetIndexingGroupMapping(const TBindingParams& params, TStaticSet& mapping, const std::string& keys) {
  const std::string keysMap = Replaced(BindingParam(params, kMapKeysParam), ',', ";");
  const std::string valuesMap = BindingParam(params, kMapValuesParam);
  std::string index;
  // Only data rows count here, and the target names follow the "layer field_operation field"
  // pattern that TCreatePercentFieldsController creates and TIndexingOnPumpRecord looks up. The
  // three places must keep the same pattern.
  for (mapping.First(); !mapping.Eof(); mapping.Next()) {
    if (mapping.FieldByName(kRoleCol)->AsInteger() != 2) continue;
    const std::string lf = mapping.FieldByName(kLayerFieldCol)->AsString();
    const std::string of = mapping.FieldByName(kOpFieldCol)->AsString();
    index += lf + "_" + of + "=" + lf + ";";
  }
  return "insert=false;default=false;keys=" + keys + ";" + index + ";" + keysMap + ";" + valuesMap + ";";
}

// ---- per-record handlers ----------------------------------------------------------

TModificationOnPumpRecord::TModificationOnPumpRecord(TStaticSet& data,
                                                     std::vector<std::pair<TField*, Variant>> defaults)
    : data_(data), defaults_(std::move(defaults)), id_(data.FindField("ID")) {
  // The lambda holds this, so the object must stay where it is and must not outlive the dataset.
  // The handler found here is kept and not called meanwhile; the destructor puts it back.
  previous_ = data_.SetOnPumpRecord([this](TStaticSet& ds, TRecordBuffer buf) { PumpRecord(ds, buf); });
}

TModificationOnPumpRecord::~TModificationOnPumpRecord() { data_.SetOnPumpRecord(std::move(previous_)); }

void TModificationOnPumpRecord::PumpRecord(TStaticSet& ds, TRecordBuffer buf) {
  // A record that already has an ID is left alone entirely. The defaults below are therefore given
  // only to records without one, and only in fields that are still null.
  if (!id_ || !id_->Sector()->BufIsNull(buf)) return;
  // A negative number taken from the record position stands in for the missing ID, for instance -5
  // when RecNo is 5, so it cannot collide with a positive one.
  id_->Sector()->SetBufVariant(buf, Variant(-static_cast<long long>(ds.RecNo())));
  for (const auto& [field, value] : defaults_)
    if (field->Sector()->BufIsNull(buf)) field->Sector()->SetBufVariant(buf, value);
}

TIndexingOnPumpRecord::TIndexingOnPumpRecord(TStaticSet& data, TStaticSet& mapping) : data_(data) {
  for (mapping.First(); !mapping.Eof(); mapping.Next()) {
    if (mapping.FieldByName(kRoleCol)->AsInteger() != 2) continue;
    const std::string lf = mapping.FieldByName(kLayerFieldCol)->AsString();
    const std::string of = mapping.FieldByName(kOpFieldCol)->AsString();
    // Both fields are resolved up front, so the percent fields must have been added to the dataset
    // before this object is built.
    pairs_.emplace_back(data.FieldByName(lf), data.FieldByName(lf + "_" + of));
  }
  previous_ = data_.SetOnPumpRecord([this](TStaticSet& ds, TRecordBuffer buf) { PumpRecord(ds, buf); });
}

TIndexingOnPumpRecord::~TIndexingOnPumpRecord() { data_.SetOnPumpRecord(std::move(previous_)); }

void TIndexingOnPumpRecord::PumpRecord(TStaticSet&, TRecordBuffer buf) {
  for (const auto& [value, percent] : pairs_) {
    // A null percent means the record has no index for this field and the value stays. With a
    // percent of 120 a value of 250 becomes 300, and a null value counts as 0 and becomes 0.
    if (percent->Sector()->BufIsNull(buf)) continue;
    const double p = percent->Sector()->GetBufVariant(buf).AsDouble();
    const Variant v = value->Sector()->GetBufVariant(buf);
    const double x = v.IsNull() || v.IsClear() ? 0.0 : v.AsDouble();
    value->Sector()->SetBufVariant(buf, Variant(x * p / 100.0));
  }
}

// ---- controllers ------------------------------------------------------------------

namespace {

// Relative changes and notes: load the content and fold it in.
void FoldOperation(const char* cls, IParamValues* params, bool note) {
  TOperationRun run = ReadControllerParams(cls, params);
  ILayer& amended = *run.Amended;
  TStaticSet& data = DataOf(amended, cls);
  // Taken before the content is loaded, together with the handler, so that rows added while
  // grouping or pumping can receive an ID and defaults. Notes get no handler.
  auto defaults = GetDefaultValuesFieldsMapping(data, amended);
  std::unique_ptr<TModificationOnPumpRecord> handler;
  if (!note) handler = std::make_unique<TModificationOnPumpRecord>(data, defaults);
  Ptr<IVariables> restrictions = RestrictionsOf(params);
  Ptr<ILayer> content =
      Modif_LoadContentForOperations(run.ContentAlias, run.Operations, restrictions.get(), NoRightsOf(params));
  TOperationSwitches sw = ReadOperationSwitches(amended);
  // Runs before the options are built, because it reduces the custom data mapping to items the
  // content can supply and adds the fields they need to both datasets.
  if (!sw.DataCustom.empty())
    sw.DataCustom = Modif_ProcessExtMapping(*content, amended, params->Get_Value(kOpOperationsParam), sw.DataCustom,
                                            params->Get_Value(kOpRequestsParam));
  TStaticSet& source = DataOf(*content, cls);
  if (sw.Fold) {
    const bool budget = BothHaveBudget(source, data);
    const std::string options =
        note ? GetNoteGroupMapping(run.Params, sw.KeyCustom, sw.DataCustom, budget, run.TypeCode, amended.GetAlias())
             : GetGroupMapping(run.Params, sw.KeyCustom, sw.DataCustom, budget, sw.Mark, run.TypeCode,
                               amended.GetAlias());
    data.GroupData(&source, options);
  } else {
    // With folding off the content rows are added beside the amended ones, and neither the key nor
    // the data mapping is used.
    data.PumpData(source, usUnmodified);
  }
  // Takes the handler off the dataset before the follow-up controllers run, so that records they
  // pump are not given an ID or defaults.
  handler.reset();
  // Notes always recalculate and dereference. For relative changes the caller can switch this off;
  // an absent parameter means yes.
  const bool followUps =
      note || !ParamPresent(params, kOpDereferenceParam) || SwitchOf(params->Get_Value(kOpDereferenceParam), true);
  // Recalculation comes first, so the dereferencing step sees the calculated fields in their new
  // state.
  if (followUps) {
    RunNamed(kRecalcName, "Слой", amended);
    RunNamed(kDereferenceStepName, "Layer", amended);
  }
}

}  // namespace

void TModificationsController::Perform(IParamValues* params) { FoldOperation("TModificationsController", params, false); }

void TNoteController::Perform(IParamValues* params) { FoldOperation("TNoteController", params, true); }

// Collects the data mappings from all bindings of type 1 for this layer and adds one field for
// each pair. A mapping "Сумма=Процент" yields "Сумма_Процент", with the type and size of Сумма.
// Fields already present are skipped, so a repeated call adds nothing.
void TCreatePercentFieldsController::Perform(IParamValues* params) {
  CheckRequiredParams("TCreatePercentFieldsController", params, {kOpSourceParam});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kOpSourceParam), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data) throw EStaticSetExpected("TCreatePercentFieldsController", "Perform", "в Layer.Data требуется TStaticSet");
  const std::string alias = layer->GetAlias();
  Ptr<ILayerEntityListEx> binds = SystemEntityList(kBindToLayerAlias);
  TBindingParams params1;
  for (int i = 0; binds && i < binds->Count(); ++i) {
    auto b = Query<TBindToLayerMetaRec>(binds->Get(i).AsItf<IInterface>());
    // The bindings of type 1 of this layer, compared as values.
    if (!b || b->GetOperationType() != 1 || b->GetLayerAlias() != alias) continue;
    for (const auto& p : ParamsOfList(b->GetParamsDetail().get()))
      if (p.first == kMapDataParam) params1.push_back(p);
  }
  Ptr<TStaticSet> mapping = CreateFieldsMapping(params1, "", "");
  std::vector<std::pair<std::string, TField*>> toAdd;
  for (mapping->First(); !mapping->Eof(); mapping->Next()) {
    if (mapping->FieldByName(kRoleCol)->AsInteger() != 2) continue;
    const std::string lf = mapping->FieldByName(kLayerFieldCol)->AsString();
    const std::string name = lf + "_" + mapping->FieldByName(kOpFieldCol)->AsString();
    if (data->FindField(name)) continue;
    // Several bindings may map the same pair; without this check the field would be added twice.
    if (std::any_of(toAdd.begin(), toAdd.end(), [&](const auto& p) { return p.first == name; })) continue;
    toAdd.emplace_back(name, data->FieldByName(lf));
  }
  if (toAdd.empty()) return;
  // The rows of an open dataset are kept across the change of its fields.
  const bool wasActive = data->Active();
  TStaticSet saved;
  if (wasActive) {
    for (int i = 0; i < data->FieldCount(); ++i) saved.AddField(data->Fields(i)->CloneDef());
    saved.Open();
    saved.PumpData(*data, usUnmodified);
    data->Close();
  }
  for (const auto& [name, base] : toAdd) AddDataField(name, *data, base->DataType(), false, base->Size());
  if (wasActive) {
    data->Open();
    data->PumpData(saved, usUnmodified);
  }
}

void TIndexingController::Perform(IParamValues* params) {
  static const char* const kCls = "TIndexingController";
  TOperationRun run = ReadControllerParams(kCls, params);
  ILayer& amended = *run.Amended;
  TStaticSet& data = DataOf(amended, kCls);
  Ptr<IVariables> restrictions = RestrictionsOf(params);
  Ptr<ILayer> content =
      Modif_LoadContentForOperations(run.ContentAlias, run.Operations, restrictions.get(), NoRightsOf(params));
  TOperationSwitches sw = ReadOperationSwitches(amended);
  if (!sw.DataCustom.empty())
    sw.DataCustom = Modif_ProcessExtMapping(*content, amended, params->Get_Value(kOpOperationsParam), sw.DataCustom,
                                            params->Get_Value(kOpRequestsParam));
  TStaticSet& source = DataOf(*content, kCls);
  // Without folding nothing is indexed: the content rows are added as they are and the scratch
  // layer is never made.
  if (!sw.Fold) {
    data.PumpData(source, usUnmodified);
    return;
  }
  // The work is done on a scratch copy; the amended rows change only when
  // everything went through.
  Ptr<ILayer> scratch;
  ManagerOf(amended)->CreateLayer(Variant(amended.GetLayerID()), 0, scratch);
  if (!scratch) throw EBaseException(kCls, "Perform", "не удалось создать слой");
  scratch->OpenEmpty();
  {
    TCreatePercentFieldsController percent;
    // The percent fields are given to the scratch layer only; this call adds none of them to the
    // amended dataset.
    Ptr<IParamValues> bag = NewParams({{kOpSourceParam, Variant(Ptr<IInterface>(scratch))}});
    percent.Perform(bag.get());
  }
  TStaticSet& work = DataOf(*scratch, kCls);
  work.Close();
  work.Open();
  // The amended rows go in before the indexing handler is attached, so this copy passes without
  // being recalculated.
  work.PumpData(data, usUnmodified);
  Ptr<TStaticSet> mapping = CreateFieldsMapping(run.Params, sw.KeyCustom, sw.DataCustom);
  const bool budget = BothHaveBudget(source, data);
  {
    // Lives for this block only. It recalculates values while the rows are grouped in and is
    // removed before the results are copied back.
    TIndexingOnPumpRecord handler(work, *mapping);
    Ptr<TStaticSet> second = CreateFieldsMapping(run.Params, sw.KeyCustom, sw.DataCustom);
    Ptr<TStaticSet> rows = GetOpDesc(run.Operations, run.ContentAlias, *second, restrictions.get(), sw.VersionBuild);
    std::string keys, dataNames;
    if (!rows->IsEmpty()) {
      rows->Last();
      keys = rows->FieldByName("Ключи")->AsString();
    }
    // Both halves are needed: the name joins the key list here, and its mapping is appended to the
    // options below.
    if (budget) keys += ",BudgetRef";
    std::string options = GetIndexingGroupMapping(run.Params, *second, keys);
    if (budget) options += ";BudgetRef=BudgetRef";
    if (sw.Mark) options += ";UpdateGroupIndex=UpdateGroupIndex";
    // Without operation rows there are no keys to group by, so the step is skipped and the amended
    // rows come back unchanged.
    if (!rows->IsEmpty()) work.GroupData(rows.get(), options);
  }
  // Closing and reopening empties the amended dataset, and the pump then refills it from the
  // scratch copy. An error before this point leaves its rows without indexed values.
  data.Close();
  data.Open();
  data.PumpData(work, usUnmodified);
}

// Called from InitModule_uModificationControllers, so these four are registered together with the
// three loading controllers.
void RegisterOperationControllers() {
  RegisterController(kIndexingControllerName, Make<TIndexingController>());
  RegisterController(kRelativeChangesControllerName, Make<TModificationsController>());
  RegisterController(kCreatePercentFieldsControllerName, Make<TCreatePercentFieldsController>());
  RegisterController(kNoteControllerName, Make<TNoteController>());
}

}  // namespace vt
