/*
 * Supplies the controllers behind the screens that edit layer field descriptions: lock checks,
 * value setters, column tuning, editors and record checks, plus their registration by name. A
 * controller's Perform takes a layer, a grid or a dataset from a parameter bag, works on the
 * current record or the whole set, and may leave a result in the same bag. The column tuners
 * install handlers that run later, on whatever record is current then. Controllers share state
 * through the bag, which carries the dataset of database columns, and through the dataset's
 * InPasteMode parameter, which makes the value setters stand back during a paste.
 */
#include "lib/admin/LayersInterfaceControllers.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "lib/admin/FormulaGetInForm.h"
#include "lib/admin/KelvFileArchive.h"
#include "lib/admin/LayerDataTransfer.h"
#include "lib/admin/LayerLinkEditor.h"
#include "lib/behaviour/FormulaCompiler.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/handbooks/AlertControllers.h"
#include "lib/handbooks/FormulaEditForm.h"
#include "lib/handbooks/GroupFormulaForm.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/handbooks/LayerHandbookForm.h"
#include "lib/handbooks/NaturalKeyForm.h"
#include "lib/layer/LayersManager.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kUnit = "uLayersInterfaceControllers";
// Prefixed to the short names at registration, so a change here renames the controllers for
// whoever looks them up by full name.
constexpr const char* kPrefix = "Платформа.Слои.Интерфейс.";

// The order is significant: CanModifyDescrColumn casts an item's position straight to
// TFieldAttribute, so this list and that enumeration must be changed together.
const std::vector<std::string> kLockable = {"Редактируемость", "Обязательное", "РазмерПоля", "Маска",
                                            "Перечисление",    "АгрегирующаяФункция", "ИмяСубТипа",
                                            "ТипВключения",    "НатуральныйКлюч", "ИмяХранимогоСправочника"};

// The first three items after the clear item stand at the position equal to their stored code (1,
// 2, 3). The virtual ones stand at 4 and 5 but are stored as 5 and 6, so the column's
// OnCloseUpList picks those by text.
const std::vector<std::string> kAggregationItems = {kClearItem, "Объект", "Элемент", "Владелец", "Вирт.объект",
                                                    "Вирт.элемент"};

bool DescrIn(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Gives -1 for a missing field, a null and a value that is no integer alike. Callers compare the
// result with lists of codes, none of which holds -1, so an unset role or type simply matches
// nothing.
int DescrIntOf(TStaticSet& data, const char* name) {
  TField* f = data.FindField(name);
  if (!f || f->IsNull()) return -1;
  try {
    return f->AsInteger();
  } catch (...) {
    return -1;
  }
}

Ptr<ILayer> DescrLayerOf(IParamValues* params, const char* name = "Слой") {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// For callers that cannot go on without data: who names the controller in the error text.
TStaticSet& DescrDataOf(ILayer& layer, const char* who) {
  TStaticSet* d = layer.GetData();
  if (!d) throw Exception(std::string(who) + ": у слоя нет данных");
  return *d;
}

// The alias in the description wins; the layer's own alias serves only when there is no
// description.
std::string DescrAliasOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetAlias() : layer.GetAlias();
}

bool IsFieldsDescr(ILayer& layer) { return SameText(DescrAliasOf(layer), kFieldsDescrAlias); }

std::string DescrTextParam(IParamValues* params, const char* name) {
  return ParamPresent(params, name) ? params->Get_Value(name).AsString() : std::string();
}

// The flag is set and dropped by the grid handler that TTuneGridForLayerFieldsController installs.
// While it is on, the value setters leave the record alone, so pasted values are not replaced by
// derived ones.
bool DescrInPasteMode(TStaticSet& data) { return data.GetParam("InPasteMode") == "1"; }

// A record already being edited or inserted is left in that state; only otherwise is Edit called.
void DescrEdit(TStaticSet& data) {
  if (data.State() != TDataSetState::dsEdit && data.State() != TDataSetState::dsInsert) data.Edit();
}

// Empty text is stored as null, not as an empty string, so IsNull checks on these fields keep
// working. A dataset without the field is passed over silently.
void DescrSetOrClear(TStaticSet& data, const char* name, const std::string& text) {
  if (TField* f = data.FindField(name)) {
    if (text.empty()) f->Clear();
    else f->SetAsString(text);
  }
}

// Whether the record's type was never saved: a record being inserted, or
// one inserted since the last save, has no stored type; otherwise the value
// read from the database decides.
bool TypeNeverSaved(TStaticSet& data, TField& type) {
  if (data.State() == TDataSetState::dsInsert) return true;
  if (data.UpdateStatus() == usInserted) return true;
  // An old value that is clear means the database held no type when the record was read, so the
  // type may still be derived for it.
  return type.OldValue().IsClear();
}

Ptr<TLayersManager> DescrManager(const char* who) {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception(std::string(who) + ": менеджер слоёв не создан");
  return m;
}

Ptr<IInterface> DescrQueryManager(TLayersManager& m) {
  Ptr<TQueryManager> qm = m.GetQueryManager();
  return qm ? Ptr<IInterface>(static_cast<IInterface*>(qm.get())) : nullptr;
}

// A stand-alone dataset on the layers manager's query manager; values are
// bound ("~name"), never pasted into the text.
Ptr<TStaticSet> DescrSelect(TLayersManager& m, const std::string& sql, const std::vector<std::pair<std::string, Variant>>& binds) {
  auto ds = Make<TStaticSet>();
  ds->SetQueryManager(DescrQueryManager(m));
  for (const auto& [name, value] : binds) ds->GetSQLParams()->Set_Value(name, value);
  ds->SetSQL(sql);
  ds->Open();
  return ds;
}

// Falls back to the first column when the named one is missing, and gives an empty list when there
// are no columns at all. The cursor is left at the end of the dataset.
std::vector<std::string> DescrColumnTexts(TStaticSet& ds, const char* field) {
  std::vector<std::string> r;
  TField* f = ds.FindField(field);
  if (!f && ds.FieldCount() > 0) f = ds.Fields(0);
  if (!f) return r;
  for (ds.First(); !ds.Eof(); ds.Next()) r.push_back(f->AsString());
  return r;
}

// Removes one pair of quotes, and only when both ends carry the same mark: "abc" in double quotes
// becomes abc, while text opened with one mark and closed with the other stays whole.
std::string DescrUnquote(const std::string& s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

// Turns any index outside the list into -1, so the close-up handlers can reject a list closed
// without a choice with one test.
int DescrIndexOf(const std::vector<std::string>& list, int index) { return index >= 0 && index < static_cast<int>(list.size()) ? index : -1; }

}  // namespace

// ---------------------------------------------------------------------------
// Routines of the unit.

const std::vector<std::string>& DescrLockableAttributes() { return kLockable; }

int DescrFieldRole(TStaticSet& data) { return DescrIntOf(data, "РольПоля"); }
int DescrFieldType(TStaticSet& data) { return DescrIntOf(data, "ТипПоля"); }

// An attribute outside kLockable can be modified whatever the record holds. For a listed one the
// position becomes the enumeration value: "Маска" stands at 3, so attribute 3 is checked against
// the record's role and type.
bool CanModifyDescrColumn(const std::string& attribute, TStaticSet& data) {
  const auto it = std::find(kLockable.begin(), kLockable.end(), attribute);
  if (it == kLockable.end()) return true;
  return CanModifyFieldAttribute(static_cast<TFieldAttribute>(it - kLockable.begin()), DescrFieldRole(data),
                                 DescrFieldType(data), true);
}

// Returns false, with code untouched, for a data type that has no counterpart. The name refines
// numeric columns: an integer KVR gives 6 where another integer gives 1, and a float starting with
// STR gives 4, with DATE 5, otherwise 2. The name comparison is case-sensitive.
bool MapDataSetFieldTypeAndNameIntoLayerFieldType(TFieldType dataType, const std::string& name, int& code) {
  switch (dataType) {
    case TFieldType::ftUnknown: code = 0; return true;
    case TFieldType::ftString:
    case TFieldType::ftMemo: code = 3; return true;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      static const std::set<std::string> kCls = {"KVSR", "KFSR", "KCSR", "KESR", "KVR", "SUBKESR", "MEANSTYPE",
                                                 "FINSOURCE"};
      code = kCls.count(name) ? 6 : 1;
      return true;
    }
    case TFieldType::ftBoolean: code = 7; return true;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      code = name.rfind("STR", 0) == 0 ? 4 : name.rfind("DATE", 0) == 0 ? 5 : 2;
      return true;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: code = 5; return true;
    default: return false;
  }
}

// The reverse of the choice made in the column's OnCloseUpList: stored code to caption. Null, a
// value that is no integer and a code outside 1 to 6 give empty text, so the cell shows blank
// instead of raising an error while the grid paints.
std::string AggregationTypeText(const Variant& value) {
  if (value.IsClear()) return {};
  int v = 0;
  try {
    v = value.AsInt();
  } catch (...) {
    return {};
  }
  switch (v) {
    case 1: return "Объект";
    case 2: return "Элемент";
    case 3: return "Владелец";
    case 4: return "Контекст";
    case 5: return "Вирт.объект";
    case 6: return "Вирт.элемент";
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// Lock checks and clearing.

void TLockFieldController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  // Locked is the starting answer, and it stands for a layer that is not the fields description.
  // Only for that layer do the role and type of the current record decide.
  bool locked = true;
  if (IsFieldsDescr(*layer)) locked = !CanModifyDescrColumn(attribute_, DescrDataOf(*layer, className_));
  params->Set_Value("Результат", Variant(locked));
}

// Runs after a change of role or type, the two values the locks depend on, and empties the
// attributes that the new combination no longer allows.
void TClearLockedFieldsController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой", "ИмяПоля"});
  const std::string name = DescrTextParam(params, "ИмяПоля");
  if (name != "РольПоля" && name != "ТипПоля") return;
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  for (int i = 0; i < data.FieldCount(); ++i) {
    TField* f = data.Fields(i);
    // Role and type are not in kLockable, so they are never cleared here and the lock decisions
    // stay the same throughout the loop. Nulls are skipped, so a record with nothing to clear is
    // not put into edit.
    if (CanModifyDescrColumn(f->FieldName(), data) || f->IsNull()) continue;
    DescrEdit(data);
    f->Clear();
  }
}

// ---------------------------------------------------------------------------
// Value setters.

void TSetFieldTypeByDBFieldNameController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой", "Поле", "ИменаПолейБД"});
  // The dataset of column names is put into the bag by TFillDBFieldNamesListController. If the
  // entry holds no such dataset there is nothing to derive a type from, and the record stays as it
  // is.
  if (!params->Get_Value("ИменаПолейБД").IsInterface()) return;
  auto* names = dynamic_cast<TStaticSet*>(params->Get_Value("ИменаПолейБД").AsInterface().get());
  if (!names) return;
  TField* field = FieldFromBag(params);
  const std::string fieldName = ParamPresent(params, "ИмяПоля") ? DescrTextParam(params, "ИмяПоля")
                                                               : (field ? field->FieldName() : std::string());
  // The changed field's name is taken from the bag first and from the field itself otherwise; a
  // change of any other field is ignored.
  if (!field || fieldName != "ИмяПоляБД") return;
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  if (DescrInPasteMode(data)) return;
  TField* type = data.FindField("ТипПоля");
  // A type that was saved once is kept, even when another database column is chosen later; only a
  // record whose type was never stored gets one derived.
  if (!type || !TypeNeverSaved(data, *type)) return;
  const std::string chosen = field->AsString();
  for (int i = 0; i < names->FieldCount(); ++i) {
    TField* column = names->Fields(i);
    // The choice is matched without regard to case, and the search ends at the first match. The
    // column's own spelling goes into the mapping, which is case-sensitive.
    if (!SameText(column->FieldName(), chosen)) continue;
    int code = 0;
    // A column type without a counterpart leaves the record's type as it was and does not put the
    // record into edit.
    if (MapDataSetFieldTypeAndNameIntoLayerFieldType(column->DataType(), column->FieldName(), code)) {
      DescrEdit(data);
      type->SetAsInteger(code);
    }
    return;
  }
}

void TSetMaskByClsController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Поле", "ИмяПоля", "Слой"});
  if (DescrTextParam(params, "ИмяПоля") != "ИмяСубТипа") return;
  TField* field = FieldFromBag(params);
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  if (DescrInPasteMode(data)) return;
  // Without a field object in the bag, the text of "Значение" stands for the chosen classifier.
  const std::string chosen = field ? field->AsString() : DescrTextParam(params, "Значение");
  DescrEdit(data);
  // The clear item is a caption of the list, not a value, so it must not stay in the field: the
  // subtype is emptied together with the mask that belonged to it.
  if (chosen == kClearItem) {
    DescrSetOrClear(data, "ИмяСубТипа", "");
    DescrSetOrClear(data, "Маска", "");
    return;
  }
  // The mask starts empty, so a name for which the lookup fills in nothing clears the old mask
  // instead of leaving one from the previous classifier.
  std::string mask;
  GetClsMaskByClsName(chosen, mask);
  DescrSetOrClear(data, "Маска", mask);
}

void TSetFieldTypeForAppliedTypeController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой", "Поле"});
  TField* field = FieldFromBag(params);
  const std::string name = ParamPresent(params, "ИмяПоля") ? DescrTextParam(params, "ИмяПоля")
                                                          : (field ? field->FieldName() : std::string());
  if (name != "ПрикладнойТипНазвание") return;
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  if (DescrInPasteMode(data)) return;
  TField* type = data.FindField("ТипПоля");
  // As with the type derived from a database column, only a record whose type was never saved is
  // changed; an existing type is not turned into 21 by picking an applied type.
  if (!type || !TypeNeverSaved(data, *type)) return;
  DescrEdit(data);
  type->SetAsInteger(21);
}

// ---------------------------------------------------------------------------
// Column tuning.

namespace {

TCoolGrid* DescrGridOf(IParamValues* params) {
  TCoolGrid* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  if (!grid) throw Exception("Грид не задан");
  return grid;
}

[[noreturn]] void DescrMissingColumn(const char* who, const std::string& name) {
  throw EBaseException(who, "Perform", "Поле " + name + " не найдено.");
}

// The table name of the main layer's record as it may be read: "CalcData"
// read from "LayerData", trimmed; empty when it holds a "." or is no table
// the metadata knows (so nothing outside reaches the SQL text).
std::string KnownTableName(TLayersManager& m, const std::string& raw) {
  std::string t = Trim(ReplaceAll(raw, "CalcData", "LayerData"));
  // The result goes into the text of a query, where a table name cannot be bound as a parameter,
  // so it has to pass each of these tests first. A dot would allow a name qualified with another
  // schema.
  if (t.empty() || t.find('.') != std::string::npos) return {};
  // The name must come out of SqlTableName unchanged; one that would be altered there is rejected,
  // not used in its altered form.
  if (SqlTableName(t) != t) return {};
  // The shared metadata cache is used when there is one. Otherwise a cache is made for this call
  // alone, and own keeps it alive until the function returns.
  Ptr<ILayersMetadataCache> cache = GetMetadataCache();
  Ptr<TMetadataCache> own;
  if (!cache) {
    own = Make<TMetadataCache>();
    cache = Ptr<ILayersMetadataCache>(own);
  }
  try {
    // A table whose metadata cannot be loaded counts as unknown: the caller gets an empty name and
    // builds no query.
    cache->LoadTable(t, DescrQueryManager(m));
  } catch (...) {
    return {};
  }
  if (!cache->FieldExists("ID", t)) {
    // A table without an ID column is still a table when the cache lists
    // any column of it.
    auto* mc = dynamic_cast<TMetadataCache*>(cache.get());
    if (!mc) return {};
    TStaticSet& rows = mc->Data();
    bool any = false;
    for (rows.First(); !rows.Eof() && !any; rows.Next())
      any = SameText(rows.FieldByName("Table")->AsString(), t);
    if (!any) return {};
  }
  return t;
}

}  // namespace

void TFillDBFieldNamesListController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид", "Слой", "ГлавныйСлой"});
  TCoolGrid* grid = DescrGridOf(params);
  TColumn* column = grid->ColumnByFieldName("ИмяПоляБД");
  if (!column) DescrMissingColumn(className_, "ИмяПоляБД");
  column->ButtonStyle = cbsDropDown;
  Ptr<ILayer> main = DescrLayerOf(params, "ГлавныйСлой");
  TStaticSet* mainData = main->GetData();
  TField* tableField = mainData ? mainData->FindField("ТаблицаБД") : nullptr;
  // On this and the next early return the column already has its drop-down button, but its pick
  // list and the bag are left untouched.
  if (!tableField) return;
  Ptr<TLayersManager> m = DescrManager(className_);
  const std::string table = KnownTableName(*m, tableField->AsString());
  if (table.empty()) return;
  // This dataset is wanted for its fields, not its rows: their names fill the pick list, and their
  // data types later decide the field type when the user picks a column.
  auto names = Make<TStaticSet>();
  names->SetQueryManager(DescrQueryManager(*m));
  names->SetSQL("[PumpData]{ select * from " + SqlTableName(table) + " where (ID is NULL)}");
  try {
    names->Open();
  } catch (...) {
    // The columns stay as they were.
  }
  // A second set-up lists each column once: the list is made anew.
  column->PickList.clear();
  for (int i = 0; i < names->FieldCount(); ++i) column->PickList.push_back(names->Fields(i)->FieldName());
  // The cast goes through IObject to settle which IInterface base the variant holds.
  // TSetFieldTypeByDBFieldNameController casts that interface back to TStaticSet.
  const Variant value(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IObject*>(names.get()))));
  params->Set_Value("ИменаПолейБД", value);
  // The screen's object cache owns the dataset and frees it with the screen.
  if (ParamPresent(params, "Кэш"))
    if (Ptr<IObjectCache> cache = params->Get_Value("Кэш").AsItf<IObjectCache>())
      cache->Put("ИменаПолейБД", value, false);
}

void TTuneColumnNatutalKeyController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид"});
  TCoolGrid* grid = DescrGridOf(params);
  TColumn* column = grid->ColumnByFieldName("НатуральныйКлюч");
  if (!column) DescrMissingColumn(className_, "НатуральныйКлюч");
  // Adds the check box to the column's other options. The column shows a number as a tick: the two
  // handlers below translate between them.
  column->Options |= coCheckBox;
  // Null and 0 both show as unticked, which agrees with TCheckNaturalKeyController, where neither
  // counts as a key.
  column->OnGetCheckState = [](TColumn* c, int& state) {
    TField* f = c->Field();
    state = f && !f->IsNull() && f->AsInteger() != 0 ? 1 : 0;
  };
  // Ticking stores a generated number, not 1; unticking stores null. A field that is missing or
  // not an integer is left alone.
  column->OnSetCheckState = [](TColumn* c, int state) {
    TField* f = c->Field();
    if (!f || f->DataType() != TFieldType::ftInteger) return;
    TStaticSet& ds = *f->DataSet();
    // The free number is found before the record goes into edit.
    const int key = state == 1 ? GenerateNaturalKey(ds, "НатуральныйКлюч") : 0;
    DescrEdit(ds);
    if (state == 1) f->SetAsInteger(key);
    else f->Clear();
    // Posted at once, so a click on the box leaves no record open in edit.
    ds.Post();
  };
}

void TTuneColumnSubTypeNameController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид"});
  TColumn* column = DescrGridOf(params)->ColumnByFieldName("ИмяСубТипа");
  if (!column) return;
  column->ButtonStyle = cbsDropDown;
  // The list is made anew at each opening because it depends on the type of the record current at
  // that moment. Types 6 and 22 get the classifier names; any other type gets the clear item
  // alone, so an old value can still be removed.
  column->OnDropDownList = [](TColumn* c, std::vector<std::string>& list) {
    list = {kClearItem};
    TStaticSet* ds = c->Field() ? c->Field()->DataSet() : nullptr;
    const int t = ds ? DescrFieldType(*ds) : -1;
    if (t == 6 || t == 22)
      for (const auto& cls : LayerClsTable()) list.push_back(cls.Name);
  };
}

void TTuneColumnHandlerNameController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид"});
  TColumn* column = DescrGridOf(params)->ColumnByFieldName("ОбработчикРазыменовок");
  if (!column) return;
  const std::vector<THandlerInfo>& handlers = HandbookHandlers();
  column->ButtonStyle = cbsDropDown;
  column->PickList = {kClearItem};
  // The clear item takes position 0, so handler i stands at i + 1 in the pick list. The close-up
  // handler relies on this shift.
  for (const auto& h : handlers) column->PickList.push_back(DescrUnquote(h.DisplayLabel));
  // The field stores the handler's internal name; the cell shows its label without the surrounding
  // quotes, in the same form as the pick list.
  column->OnGetText = [](TColumn* c, std::string& text) {
    TField* f = c->Field();
    text = f ? DescrUnquote(GetHandlersDisplayLabelByName(HandbookHandlers(), f->AsString())) : std::string();
  };
  column->OnCloseUpList = [](TColumn* c, const std::vector<std::string>& list, int index) {
    TField* f = c->Field();
    if (!f || DescrIndexOf(list, index) < 0) return;
    DescrEdit(*f->DataSet());
    // The clear item stores null. Any other item is found by position, less one for the clear
    // item: item 3 of the list is handler 2. The pick list must therefore keep the order of
    // HandbookHandlers.
    if (list[index] == kClearItem) f->Clear();
    else f->SetAsString(GetHandlersNameByIndex(HandbookHandlers(), index - 1));
  };
}

void TTuneColumnLinkedNameController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид"});
  TColumn* column = DescrGridOf(params)->ColumnByFieldName("ТипРазыменовки");
  if (!column) return;
  column->ButtonStyle = cbsDropDown;
  column->OnDropDownList = [](TColumn* c, std::vector<std::string>& list) {
    // Emptied first, so each early return below leaves an empty list and not the names offered for
    // another record.
    list.clear();
    TStaticSet* ds = c->Field() ? c->Field()->DataSet() : nullptr;
    if (!ds) return;
    auto text = [&](const char* n) {
      TField* f = ds->FindField(n);
      return f ? f->AsString() : std::string();
    };
    const int type = DescrFieldType(*ds);
    TField* mainName = ds->FindField("ГлавноеПолеИмя");
    // A record needs something to follow: a main field, type 14, or a subtype. Without any of
    // these no query is run.
    if ((!mainName || mainName->IsNull()) && type != 14 && text("ИмяСубТипа").empty()) return;
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) return;
    // For type 14 the subtype holds the alias of the detail layer. The choices are that layer's
    // fields of type 13 that refer back to this record's layer, so the names offered are the ones
    // that can tie the detail to it.
    if (type == 14) {
      Ptr<TStaticSet> q = DescrSelect(*m,
                                "[PumpData]{select lf.FieldName from LayerFields lf inner join Vozadi l on "
                                "(lf.RecordIndex = l.ID) where (l.Alias = ~pDetailAlias) and (lf.FieldType = "
                                "~pRefType) and (upper(lf.ClsName) = upper(~pCaptionAlias))}",
                                {{"pDetailAlias", Variant(text("ИмяСубТипа"))},
                                 {"pCaptionAlias", Variant(text("СлойАлиас"))},
                                 {"pRefType", Variant(13)}});
      list = DescrColumnTexts(*q, "FieldName");
      return;
    }
    // For other types the way goes through the main field in two steps: its ID gives the alias of
    // the layer it refers to, and the alias gives that layer's field names. With main field 5
    // whose ClsName is X, the list holds the fields of layer X.
    TField* mainId = ds->FindField("ГлавноеПолеИД");
    if (!mainId || mainId->IsNull()) return;
    Ptr<TStaticSet> ref = DescrSelect(*m,
                                "[PumpData]{select ClsName from LayerFields where (ID = ~pID) and (FieldType in "
                                "(13, 14))}",
                                {{"pID", Variant(static_cast<long long>(mainId->AsLargeInt()))}});
    ref->First();
    // The main field is read from the database, so an ID not stored there, or one whose field is
    // of neither type 13 nor 14, leaves the list empty.
    if (ref->Eof()) return;
    const std::string alias = ref->Fields(0)->AsString();
    Ptr<TStaticSet> q = DescrSelect(*m,
                              "[PumpData]{select lf.FieldName from LayerFields lf inner join Vozadi l on "
                              "(lf.RecordIndex = l.ID) where (upper(l.Alias) = upper(~pAlias))}",
                              {{"pAlias", Variant(alias)}});
    list = DescrColumnTexts(*q, "FieldName");
  };
}

void TTuneColumnAggregationTypeController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Грид"});
  TColumn* column = DescrGridOf(params)->ColumnByFieldName("ТипВключения");
  if (!column) return;
  column->ButtonStyle = cbsDropDown;
  // The choices depend on the type and role of the current record. When neither condition below
  // holds, the list is left as it was handed in.
  column->OnDropDownList = [](TColumn* c, std::vector<std::string>& list) {
    TStaticSet* ds = c->Field() ? c->Field()->DataSet() : nullptr;
    if (!ds) return;
    const int t = DescrFieldType(*ds), r = DescrFieldRole(*ds);
    if (DescrIn(t, {6, 13, 14, 19, 22})) list = kAggregationItems;
    else if (DescrIn(r, {1, 2}) && DescrIn(t, {1, 3, 5, 6, 10, 12, 22})) list = {kClearItem, "Контекст"};
  };
  column->OnGetText = [](TColumn* c, std::string& text) {
    TField* f = c->Field();
    text = f ? AggregationTypeText(f->Value()) : std::string();
  };
  // "Контекст" stands at position 1 in the short list but is stored as 4, and "Вирт.объект" at
  // position 4 of the long list is stored as 5, so these are recognised by text. Only the
  // remaining items use their position as the code; an item added to the lists needs its own
  // branch unless the two agree.
  column->OnCloseUpList = [](TColumn* c, const std::vector<std::string>& list, int index) {
    TField* f = c->Field();
    if (!f || DescrIndexOf(list, index) < 0) return;
    DescrEdit(*f->DataSet());
    const std::string& item = list[index];
    if (item == kClearItem) f->Clear();
    else if (item == "Вирт.объект") f->SetAsInteger(5);
    else if (item == "Вирт.элемент") f->SetAsInteger(6);
    else if (item == "Контекст") f->SetAsInteger(4);
    else f->SetAsInteger(index);
  };
}

// ---------------------------------------------------------------------------
// Paste handling.

void RelinkPastedMainFields(TStaticSet& data) {
  TField* name = data.FindField("ГлавноеПолеИмя");
  TField* id = data.FindField("ГлавноеПолеИД");
  TField* own = data.FindField("ИмяПоля");
  TField* key = data.FindField("ID");
  if (!name || !id || !own || !key) return;
  // The filter, its switch and the visible record kinds are changed below, so they are saved first
  // and put back on both ways out.
  const std::string filter = data.Filter();
  const bool filtered = data.Filtered();
  const int kinds = data.UpdateRecordTypes();
  data.CheckBrowseMode();
  data.BeginUpdate();
  try {
    data.SetFiltered(false);
    data.SetUpdateRecordTypes(rtAllButDeleted);
    // Names are gathered with the filter off, over all records except deleted ones, so a main
    // field hidden in the grid is still found. When a name occurs twice, emplace keeps the ID met
    // first.
    std::map<std::string, Variant> ids;
    for (data.First(); !data.Eof(); data.Next())
      if (!own->IsNull()) ids.emplace(own->AsString(), key->Value());
    // Only inserted records are rewritten; those read from the database keep their links. The set
    // includes records inserted before this paste and not yet saved.
    data.SetUpdateRecordTypes(rtInserted);
    for (data.First(); !data.Eof(); data.Next()) {
      if (name->AsString().empty()) continue;
      // A pasted record still carries the ID of the main field it was copied from, so the name
      // decides. With main field "A" and old ID 7, if "A" has ID 12 in this dataset, 12 is
      // written. If no record is named "A", both ID and name are cleared, so no half link remains.
      const auto it = ids.find(name->AsString());
      data.Edit();
      if (it != ids.end()) {
        id->SetValue(it->second);
      } else {
        id->Clear();
        name->Clear();
      }
      data.Post();
    }
  } catch (...) {
    // An edit left open by the failure is cancelled before the record kinds and the filter are put
    // back. EndUpdate must match BeginUpdate here too, and then the error goes on to the caller.
    if (data.State() != TDataSetState::dsBrowse) data.Cancel();
    data.SetUpdateRecordTypes(kinds);
    data.SetFilter(filter);
    data.SetFiltered(filtered);
    data.EndUpdate();
    throw;
  }
  data.SetUpdateRecordTypes(kinds);
  data.SetFilter(filter);
  data.SetFiltered(filtered);
  data.EndUpdate();
}

void TTuneGridForLayerFieldsController::Perform(IParamValues* params) {
  CheckRequiredParams("TTuneGridForLayerFieldsController", params, {"Грид"});
  TCoolGrid* grid = DescrGridOf(params);
  // The handler already on the grid is kept and called first, so this tuning adds to earlier ones
  // instead of replacing them.
  auto previous = grid->OnNotification;
  grid->OnNotification = [previous](TCoolGrid* g, int code) {
    if (previous) previous(g, code);
    TStaticSet* ds = g->DataSet();
    if (!ds) return;
    // The flag is raised at the start of a paste, before the pasted values arrive, so that the
    // value setters skip them.
    if (code == gnPasteBegin) {
      ds->SetParam("InPasteMode", "1");
    } else if (code == gnPasteEnd) {
      // Relinking waits for the end of the paste because a pasted field may refer to a main field
      // pasted after it; only now are the names complete.
      ds->SetParam("InPasteMode", "0");
      RelinkPastedMainFields(*ds);
    }
  };
}

// Called when the registered prototype is copied. A new object is enough: what Perform has to
// remember lives in the handler it leaves on the grid.
Ptr<IObject> TTuneGridForLayerFieldsController::Clone() {
  return Ptr<IObject>(static_cast<IObject*>(Make<TTuneGridForLayerFieldsController>().get()));
}

// ---------------------------------------------------------------------------
// Editors.

void TShowFormEditController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"ИмяПоля", "ДатаСет"});
  const std::string name = DescrTextParam(params, "ИмяПоля");
  static const std::set<std::string> kHandled = {"ИмяСубТипа", "НатуральныйКлюч", "ОбработчикРазыменовок",
                                                 "ТипРазыменовки", "Формула", "ИмяХранимогоСправочника"};
  // The name alone decides this mark, and it is set before any dialog opens. It is therefore also
  // set when the user cancels, when the type allows no choice of layer, and for the two
  // dereference columns, which no branch below edits.
  if (kHandled.count(name)) params->Set_Value("ОбработчикСработал", Variant(true));
  TStaticSet* data = DataSetFromBag(params, "ДатаСет");
  if (!data) throw Exception(std::string(className_) + ": параметр \"ДатаСет\" не содержит набора данных");
  if (name == "ИмяСубТипа" || name == "ИмяХранимогоСправочника") {
    const int t = DescrFieldType(*data);
    // Only types 13 and 14 take a layer's alias as their subtype; for others no dialog opens.
    if (t != 13 && t != 14) return;
    Ptr<TLayersManager> m = DescrManager(className_);
    Ptr<ILayer> layers;
    if (!ObjectFactory().CreateObjectGetItf(kLayersDescrAlias, layers) || !layers)
      throw Exception(std::string(className_) + ": не удалось создать слой " + kLayersDescrAlias);
    layers->Open(nullptr, true);
    TStaticSet* rows = layers->GetData();
    TField* cell = data->FindField(name);
    // Puts the handbook on the layer the cell already names, so the user starts from the current
    // choice.
    if (rows && cell) rows->LocateText("АлиасСлоя", cell->AsString());
    TfLayerHandbookForm form;
    form.SetMultiSelect(false);
    if (form.btnMultiCheck) form.btnMultiCheck->SetVisible(false);
    // The chosen alias is whatever record the handbook stands on when closed with OK, so an empty
    // handbook must be ruled out first. The record is left in edit, not posted.
    if (form.ShowHandbookEx(layers, "Выбор слоя", nullptr) == mrOk && rows && rows->RecordCount() > 0 && cell) {
      DescrEdit(*data);
      cell->SetAsString(rows->FieldByName("АлиасСлоя")->AsString());
    }
    return;
  }
  if (name == "НатуральныйКлюч") {
    TfrmNaturalKey form;
    form.InitData(data, "НатуральныйКлюч", "ИмяПоля", "НатуральныйКлюч");
    // The form works on its own data; the keys reach the field descriptions only through
    // UpdateDetailSS, after OK.
    if (form.ShowModal() == mrOk) form.UpdateDetailSS();
    return;
  }
  if (name == "Формула") {
    std::string names;
    {
      // The names of the fields are joined with commas for the formula editor, which takes a walk
      // through the whole dataset. The bookmark brings the user's record back, and the controls
      // are off meanwhile so that the grid does not follow the walk.
      const TBookmark at = data->GetBookmark();
      data->DisableControls();
      try {
        TField* n = data->FindField("ИмяПоля");
        for (data->First(); n && !data->Eof(); data->Next()) names += (names.empty() ? "" : ",") + n->AsString();
      } catch (...) {
        // DisableControls must be matched on the failure path as well, or the grid would stay
        // frozen.
        data->EnableControls();
        throw;
      }
      if (data->BookmarkValid(at)) data->GotoBookmark(at);
      data->EnableControls();
    }
    TField* formula = data->FindField("Формула");
    if (!formula) return;
    const std::string current = formula->AsString();
    std::string result;
    EditFormula(current, names, result);
    // Unchanged text leaves the record out of edit; emptied text is stored as null.
    if (result != current) {
      DescrEdit(*data);
      DescrSetOrClear(*data, "Формула", result);
    }
  }
}

void TShowFormGetInController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  TField* alias = data.FindField("СлойАлиас");
  Ptr<TLayersManager> m = FindLayersManager();
  // The project is passed as null when there is no layers manager, and the alias as empty text
  // when the dataset has no such field.
  FillFormulaGetIn(m ? m->Project().get() : nullptr, data, "РольПоля", "Формула", "ИмяПоля",
                   alias ? alias->AsString() : std::string());
}

// Edits the grouping formula of the current record. Cancelling or leaving the text unchanged
// touches nothing; a change is posted at once, while the formula branch of TShowFormEditController
// leaves the record in edit.
void TShowFormConventionalGroupController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  TField* formula = data.FindField("Формула");
  if (!formula) return;
  const std::string current = formula->AsString();
  TfGroupFormula form;
  form.SetFormula(current);
  if (form.ShowModal() != mrOk) return;
  const std::string edited = form.GetCurrentFormula();
  if (edited == current) return;
  DescrEdit(data);
  DescrSetOrClear(data, "Формула", edited);
  data.Post();
}

// Runs the link editor on one of two sources: a fields layer handed over in the bag, or one opened
// here by layer alias. The source decides who saves: a layer opened here is committed after OK, a
// layer handed over is left uncommitted for its owner.
void TLayersLinkEditor::Perform(IParamValues* params) {
  Ptr<ILayer> fields;
  bool opened = false;
  Ptr<ILayer> owner;
  // The layer records opened here go with their details, whatever happens.
  struct TOwnerGuard {
    Ptr<ILayer>& owner;
    Ptr<ILayer>& fields;
    // The reference to the detail is dropped before its owner is finalized. For a layer handed
    // over in the bag owner is null, so that layer is not finalized. The form is created after the
    // guard and so is destroyed before this runs.
    ~TOwnerGuard() {
      fields = nullptr;
      if (owner)
        if (Ptr<IObject> o = Query<IObject>(owner)) o->Finalize();
    }
  } guard{owner, fields};
  if (ParamPresent(params, "ОписаниеПолей")) {
    fields = DescrLayerOf(params, "ОписаниеПолей");
  } else {
    CheckRequiredParams(className_, params, {"АлиасСлоя"});
    const std::string alias = DescrTextParam(params, "АлиасСлоя");
    if (!ObjectFactory().CreateObjectGetItf(kLayersDescrAlias, owner) || !owner)
      throw Exception(std::string(className_) + ": Не удалось найти слой с алиасом " + alias);
    Ptr<IVariables> context = CoVariables::Create();
    // The alias travels as a context variable of the layer of layers, which must narrow the result
    // to one record. Any other count is reported as a layer not found.
    context->SetValue("$Layer.АлиасСлоя", Variant(alias));
    owner->Open(context, true);
    TStaticSet* rows = owner->GetData();
    if (!rows || rows->RecordCount() != 1)
      throw Exception(std::string(className_) + ": Не удалось найти слой с алиасом " + alias);
    rows->First();
    fields = owner->GetDetail("Поля");
    if (!fields) throw Exception(std::string(className_) + ": Не удалось найти слой с алиасом " + alias);
    opened = true;
  }
  TfrmLayersLinkEditor form;
  form.SetCaption("Редактор ссылок");
  const int result = form.ShowEditor(fields);
  // The result is set before the commit, so the bag holds the dialog's answer even if Commit
  // throws.
  params->Set_Value("Результат", Variant(result));
  if (result == mrOk && opened) fields->Commit(true);
}

// ---------------------------------------------------------------------------
// Checks.

void TCheckNaturalKeyController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  TField* key = data.FindField("НатуральныйКлюч");
  if (!key) return;
  // The check walks the dataset, so the user's place is marked here and restored before the error
  // is thrown, not after.
  const TBookmark at = data.GetBookmark();
  std::set<long long> seen;
  bool duplicate = false;
  for (data.First(); !data.Eof() && !duplicate; data.Next()) {
    if (key->IsNull()) continue;
    const long long v = key->AsLargeInt();
    // Null and 0 mean no key and may repeat: keys 1, 0, 2, 0 pass, while 1, 2, 1 stops at the
    // third record.
    if (v != 0 && !seen.insert(v).second) duplicate = true;
  }
  if (data.BookmarkValid(at)) data.GotoBookmark(at);
  if (duplicate) throw Exception(kDuplicateNaturalKeys);
}

// Tries out the current record's formula by compiling it and reports the outcome both in a message
// and in "Результат". The record itself is not changed.
void TCheckFormulaController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  TStaticSet& data = DescrDataOf(*layer, className_);
  TField* formula = data.FindField("Формула");
  const std::string text = formula ? Trim(formula->AsString()) : std::string();
  if (text.empty()) {
    ShowMessage(kNoFormula);
    params->Set_Value("Результат", Variant(std::string(kNoFormula)));
    return;
  }
  TField* name = data.FindField("ИмяПоля");
  // The compiled operations are thrown away: only whether the compilation goes through matters. An
  // exception from CompileFormula leaves Perform before the success message and before a result is
  // set.
  auto operations = Make<TLayerSolveOperations>();
  std::string result;
  CompileFormula(result, *operations, text, name ? name->AsString() : std::string(), nullptr);
  ShowMessage(kFormulaCorrect);
  params->Set_Value("Результат", Variant(std::string(kFormulaCorrect)));
}

// Finds the counterpart of a field in another layer by name: oldId gives the name, and the name
// gives the field in layerId. If field 5 is named "A" and layer 20 holds its own "A" with ID 31,
// the result is 31. Returns 0 when either step finds nothing. The cursor and record kinds are put
// back for the caller.
std::int64_t FindNewLinkedID(ILayer& layer, std::int64_t layerId, std::int64_t oldId) {
  TStaticSet& data = DescrDataOf(layer, "FindNewLinkedID");
  const int kinds = data.UpdateRecordTypes();
  const TBookmark at = data.GetBookmark();
  std::string name;
  data.SetUpdateRecordTypes(rtAllButDeleted);
  if (data.LocateInt("ID", oldId)) name = data.FieldByName("ИмяПоля")->AsString();
  data.SetUpdateRecordTypes(kinds);
  if (data.BookmarkValid(at)) data.GotoBookmark(at);
  // The old field may belong to a layer whose descriptions are not in this dataset, so its name is
  // then looked up in the database. A failed query is swallowed and ends as "no name", that is 0.
  if (name.empty())
    if (Ptr<TLayersManager> m = FindLayersManager()) {
      try {
        Ptr<TStaticSet> q = DescrSelect(*m, "[PumpData]{SELECT FieldName FROM LayerFields WHERE ID = ~pID}",
                                  {{"pID", Variant(static_cast<long long>(oldId))}});
        q->First();
        if (!q->Eof()) name = q->Fields(0)->AsString();
      } catch (...) {
      }
    }
  if (name.empty()) return 0;
  std::int64_t found = 0;
  data.SetUpdateRecordTypes(rtAllButDeleted);
  // Both the layer and the name must match, because the dataset may hold fields of several layers
  // and names repeat between them.
  if (data.Locate("СлойИД;ИмяПоля", std::vector<Variant>{Variant(static_cast<long long>(layerId)), Variant(name)}))
    found = data.FieldByName("ID")->AsLargeInt();
  data.SetUpdateRecordTypes(kinds);
  if (data.BookmarkValid(at)) data.GotoBookmark(at);
  return found;
}

void TCheckLinkedFieldInDescr::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  if (!IsFieldsDescr(*layer)) return;
  TStaticSet& data = DescrDataOf(*layer, className_);
  TField* main = data.FindField("ГлавноеПолеИД");
  TField* id = data.FindField("ID");
  TField* owner = data.FindField("СлойИД");
  if (!main || !id || !owner) return;
  // An open edit has to be finished before the record kinds change and the walk begins.
  data.CheckBrowseMode();
  const int kinds = data.UpdateRecordTypes();
  data.SetUpdateRecordTypes(rtAllButDeleted);
  // The records to check are collected first: the search for each main field and the posts below
  // move the cursor, which would upset a single running loop.
  std::vector<TBookmark> marks;
  for (data.First(); !data.Eof(); data.Next())
    if (!main->IsNull()) marks.push_back(data.GetBookmark());
  for (TBookmark bm : marks) {
    if (!data.GotoBookmark(bm)) continue;
    const std::int64_t oldId = main->AsLargeInt();
    const std::int64_t layerId = owner->AsLargeInt();
    // A main field is valid only within the same layer. An ID that exists but belongs to another
    // layer counts as missing, which is the usual state after fields were copied between layers.
    bool present = false;
    {
      for (data.First(); !data.Eof() && !present; data.Next())
        present = owner->AsLargeInt() == layerId && id->AsLargeInt() == oldId;
      data.GotoBookmark(bm);
    }
    if (present) continue;
    const std::int64_t replacement = FindNewLinkedID(*layer, layerId, oldId);
    // The edit must fall on the record being checked, so the position is set again after the
    // lookup has moved through the dataset.
    data.GotoBookmark(bm);
    data.Edit();
    if (replacement != 0) {
      main->SetAsInteger(replacement);
    } else {
      TField* fieldName = data.FindField("ИмяПоля");
      // With no counterpart in this layer the link is dropped. The alert names the field and the
      // layer before the values go, and the ID and name of the main field are cleared together.
      Ptr<IParamValues> alert = NewParams(
          {{"Текст", Variant("Не найдено главное поле для поля " + (fieldName ? fieldName->AsString() : std::string()) +
                             ", слой " + std::to_string(layerId) + "\r\nЗначение сброшено")},
           {"Время", Variant(10000)}});
      CreateController(kShowAlertControllerName)->Perform(alert.get());
      main->Clear();
      if (TField* mainName = data.FindField("ГлавноеПолеИмя")) mainName->Clear();
    }
    data.Post();
  }
  data.SetUpdateRecordTypes(kinds);
}

// Ties a fields-description layer to the main layer through a named binding and returns the key
// under which that binding lives in the screen's cache. Other layers are passed over without an
// error.
void TConnectAspectToDetailController::Perform(IParamValues* params) {
  CheckRequiredParams(className_, params, {"Слой", "Кэш", "ГлавныйСлой"});
  Ptr<ILayer> layer = DescrLayerOf(params);
  if (!IsFieldsDescr(*layer)) return;
  static constexpr const char* kAspect = "Платформа.Слои.Интерфейс.АспектКСлою";
  const std::string failure = std::string("Не удалось найти связь ") + kAspect;
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(kAspect);
  if (!def) throw EBaseException(className_, "Perform", failure);
  Ptr<IObjectsBind> bind;
  // The object is created under the definition's own name, so the definition has to be found
  // first. Either failure gives the same message.
  if (!ObjectFactory().CreateObjectGetItf<IObjectsBind>(def->Get_Name(), bind) || !bind) throw EBaseException(className_, "Perform", failure);
  Ptr<IObjectCache> cache = params->Get_Value("Кэш").AsItf<IObjectCache>();
  if (!cache) throw EBaseException(className_, "Perform", "параметр \"Кэш\" не содержит кэша объектов");
  // Static, so the generator is seeded once per run and later calls continue the same sequence.
  static std::mt19937 random{std::random_device{}()};
  std::string key;
  // Random keys let several details of one screen each keep a binding in the same cache; a key
  // already taken is drawn again.
  do {
    key = "DetailBind" + std::to_string(std::uniform_int_distribution<int>(0, 199999999)(random));
  } while (cache->Contains(key));
  // The cache holds the binding after this method returns; the local reference alone would let it
  // go.
  cache->Put(key, Variant(Ptr<IInterface>(bind)), false);
  // Both ends must be set before Connect is called.
  bind->Set_Obj("Объект", Ptr<IInterface>(layer));
  bind->Set_Obj("ГлавныйСлой", params->Get_Value("ГлавныйСлой").AsInterface());
  if (!bind->Connect()) throw EBaseException(className_, "Perform", failure);
  // The caller gets the key, not the binding, and can fetch the object from the cache with it.
  params->Set_Value("КлючСвязи", Variant(key));
}

// ---------------------------------------------------------------------------
// Registration.

void InitModule_uLayersInterfaceControllers() {
  // Registers one instance for all users of the name, so a controller registered this way should
  // keep nothing about a call in its fields.
  auto shared = [](const char* name, Ptr<IController> c) { RegisterController(std::string(kPrefix) + name, c); };
  // The lock controllers share one class and differ only in the class name used for messages and
  // in the attribute checked. The attribute must be spelled as in kLockable: an unlisted one
  // counts as modifiable, so its column would never lock.
  auto lock = [&](const char* suffix, const char* cls, const char* attribute) {
    shared((std::string("КонтроллерБлокировкиПоля") + suffix).c_str(), Make<TLockFieldController>(cls, attribute));
  };
  shared("НастроитьСписокИменПолейБД", Make<TFillDBFieldNamesListController>());
  shared("УстановитьТипПоляПоИмениПоляБД", Make<TSetFieldTypeByDBFieldNameController>());
  shared("НастроитьПолеНатуральныйКлюч", Make<TTuneColumnNatutalKeyController>());
  shared("НастроитьПолеИмениСубТипа", Make<TTuneColumnSubTypeNameController>());
  shared("УстановитьМаскуПоКлассификатору", Make<TSetMaskByClsController>());
  shared("ПоказатьФормуРедактирования", Make<TShowFormEditController>());
  shared("НастроитьПолеОбработчикаРазыменовок", Make<TTuneColumnHandlerNameController>());
  shared("НастроитьПолеТипРазыменовок", Make<TTuneColumnLinkedNameController>());
  shared("НастроитьПолеТипВключения", Make<TTuneColumnAggregationTypeController>());
  shared("ОчиститьНередактируемыеПоля", Make<TClearLockedFieldsController>());
  shared("ПроверитьУникатьностьНатуральныхКлючей", Make<TCheckNaturalKeyController>());
  // Registered as a prototype, not as a shared instance, which is why this class has a Clone.
  RegisterControllerPrototype(std::string(kPrefix) + "НастроитьГридДляПолейСлоя",
                              Ptr<IObject>(static_cast<IObject*>(Make<TTuneGridForLayerFieldsController>().get())));
  lock("Редактируемость", "TLockFieldReadOnlyController", "Редактируемость");
  lock("Обязательное", "TLockFieldRequiredController", "Обязательное");
  lock("РазмерПоля", "TLockFieldFieldSizeController", "РазмерПоля");
  lock("Маска", "TLockFieldMaskController", "Маска");
  lock("Перечисление", "TLockFieldEnumController", "Перечисление");
  lock("АгрегирующаяФункция", "TLockFieldAggregateFuncController", "АгрегирующаяФункция");
  lock("ИмяСубТипа", "TLockFieldSubTypeNameController", "ИмяСубТипа");
  // Here the suffix of the registered name differs from the attribute: the name ends in
  // "ИмяХранимогоСубТипа", the field checked is "ИмяХранимогоСправочника".
  lock("ИмяХранимогоСубТипа", "TLockFieldSubTypeStoredNameController", "ИмяХранимогоСправочника");
  lock("ТипВключения", "TLockFieldAggregationTypeController", "ТипВключения");
  lock("НатуральныйКлюч", "TLockFieldNaturalKeyController", "НатуральныйКлюч");
  shared("ПоказатьРедакторУсловныхГруппировок", Make<TShowFormConventionalGroupController>());
  shared("ПроверитьФормулу", Make<TCheckFormulaController>());
  shared("ПоказатьРедакторВзятьИз", Make<TShowFormGetInController>());
  shared("ПодключитьАспектКДетализации", Make<TConnectAspectToDetailController>());
  shared("УстановитьЗначениеПользовательскогоТипа", Make<TSetFieldTypeForAppliedTypeController>());
  InitModule_LayerDataTransfer();
  shared("ПроверитьГлавноеПоле", Make<TCheckLinkedFieldInDescr>());
  shared("РедакторСсылок", Make<TLayersLinkEditor>());
  // Rows 33 and 34: the macro archives.
  InitModule_KelvFileArchive();
}

namespace {
// Runs during static initialization and only records the routine under the unit's name; the
// controllers are registered when that routine is called. The comma expression exists to give the
// constant a value.
const bool kRoutineSetLayersInterfaceControllers =
    (SetModuleInitRoutine(kUnit, &InitModule_uLayersInterfaceControllers), true);
}  // namespace

}  // namespace vt
