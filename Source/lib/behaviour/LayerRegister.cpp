/*
 * Presents an accounting register as one layer built over two: storage_ holds the stored delta
 * records, and data_ holds the grouped totals that callers read and edit. Open turns the
 * register's own parameters into storage parameters, reads the storage grouped by dimension fields
 * and pumps the result into data_ as unmodified rows. ImportData maps documents through their
 * import scheme and adds or subtracts them in data_, and Commit then writes the differences from
 * the read values back as new storage records. The calls share flags_, the cached index layer, the
 * keys of imported documents and the kept read values, so Open comes before an import and an
 * import before Commit. Module setup hooks the register into the layers manager.
 */
#include "lib/behaviour/LayerRegister.h"

#include <algorithm>
#include <cmath>

#include "lib/behaviour/BudgetConditions.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerTexts.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Project.h"
#include "platform/db/SqlDialect.h"
#include "platform/expr/DateUtils.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A value of 1 on a modified record makes internalCommit write its sums whole; with null or 0 only
// the difference from the read values is written.
constexpr const char* kDeltaField = "_Register_Delta";
constexpr const char* kRegDate = "REG_DATE";
constexpr const char* kGroupBy = "$GroupBy.Fields";
constexpr const char* kGroupClause = "$GroupClause";
constexpr const char* kBudgetRef = "$BudgetRef";
constexpr const char* kModWithMain = "$Modification.ВыбратьПоправкиСОсновнымиДанными";
constexpr const char* kVersionNoLimits = "$Version.ВыбратьБезОграничений";
constexpr const char* kBeforeCommit = "ДоСохраненияИзменений";
constexpr const char* kErrorController = "Платформа.ВызватьОшибку";
constexpr const char* kGuardText = "Учётный регистр: сохранять данные напрямую в слой хранения нельзя!";
constexpr const char* kStatesLayer = "Платформа.Состояния.СостоянияДокументов";

// Blank items are dropped and the rest trimmed, so "A, ,B" gives A and B. Duplicates stay in;
// callers that need unique names go through AddUnique.
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& s : CommaTextToStrings(text)) {
    std::string t = Trim(s);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

bool HasText(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

// The first spelling and position win, because the comparison ignores case: adding "budgetref" to
// a list that holds "BudgetRef" changes nothing.
void AddUnique(std::vector<std::string>& list, const std::string& name) {
  if (!HasText(list, name)) list.push_back(name);
}

// The separator is written once the result is no longer empty, so an empty item at the front
// leaves no leading separator. An empty list gives an empty text, which Open uses as "no
// grouping".
std::string Joined(const std::vector<std::string>& list, const char* sep = ",") {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : sep) + s;
  return out;
}

// Present, not empty and not the number 0.
bool NonZero(IVariables& vars, const std::string& name) {
  if (!vars.Has(name)) return false;
  Variant v = vars.Value(name);
  if (v.IsClear()) return false;
  if (v.type() == VarType::Boolean) return v.AsBool();
  const std::string t = Trim(v.AsString());
  if (t.empty()) return false;
  char* end = nullptr;
  // A text counts as a number only when strtod reads it to its end: "0" and "0.00" are zero and
  // answer false, while "0 rub" stops early and answers true like other text.
  const double d = std::strtod(t.c_str(), &end);
  if (end && *end == '\0') return d != 0;
  return true;
}

std::string TextOf(IVariables& vars, const std::string& name) {
  Variant v = vars.Value(name);
  return v.IsClear() ? std::string() : Trim(v.AsString());
}

// A whole number written whole ("" is 0); anything else is refused.
int IntText(const std::string& t) {
  const std::string text = Trim(t);
  if (text.empty()) return 0;
  std::size_t used = 0;
  int value = 0;
  // stoi accepts a number followed by other characters, so the count of characters read is
  // compared with the whole length: "12a" reads 2 of 3 and is refused. A failed or overflowing
  // conversion sets the count to 0, which cannot match a text that is not empty, so it is refused
  // the same way.
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size()) throw Exception("Учётный регистр: \"" + t + "\" не является целым числом");
  return value;
}

// A nil source gives an empty set. The copy lets Open and Collapse add and remove parameters
// without touching the object the caller handed over.
Ptr<IVariables> CopyVars(IVariables* from) {
  Ptr<IVariables> out = CoVariables::Create();
  if (from) out->Assign(from);
  return out;
}

// Every occurrence of from, ignoring case.
std::string ReplaceNoCase(const std::string& text, const std::string& from, const std::string& to) {
  // An empty search text would be found at the same position again and again, and the loop below
  // would not end.
  if (from.empty()) return text;
  // Hits are found in the upper-cased copy but cut out of the original text, so the positions
  // agree only as long as UpperCase keeps the length in bytes.
  const std::string upperText = UpperCase(text), upperFrom = UpperCase(from);
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit = upperText.find(upperFrom); hit != std::string::npos; hit = upperText.find(upperFrom, at)) {
    out += text.substr(at, hit - at) + to;
    at = hit + from.size();
  }
  return out + text.substr(at);
}

// Null counts as 0, so a difference between a value and a null read value is the value itself.
double AsNumber(const Variant& v) { return v.IsClear() ? 0.0 : v.AsDouble(); }

std::string TodayDigits() { return std::to_string(TodayIntDate()); }

// "YYYY.MM.DD" of today.
std::string TodayDotted() {
  // Relies on the date number having eight digits: 20240315 becomes "2024.03.15".
  const std::string d = TodayDigits();
  return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}

// "YYYY.MM.DD" (or any date text) as "YYYYMMDD".
std::string DayDigits(const std::string& date) {
  int value = 0;
  if (TryStringToDateEx(date, value)) return std::to_string(value);
  // Reached when the text cannot be read as a date: its digits are then taken in order, so
  // "2024-03-15x" would still give "20240315".
  std::string digits;
  for (char c : date)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// Every "," but a last one becomes ";"; quoted texts (values moved in
// from fields) are left as they are.
std::string PrepareMappingStr(const std::string& text) {
  std::string out = text;
  char quote = 0;
  // The bound leaves the last character out, which is how a closing comma survives.
  // A=1,B="x,y",C=2 becomes A=1;B="x,y";C=2, because the comma inside the quotes is passed over.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    const char c = out[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      out[i] = ';';
    }
  }
  return out;
}

// A text value inside a mapping: in double quotes, inner quotes doubled.
std::string QuotedValue(const std::string& text) {
  // The doubling is what PrepareMappingStr depends on: a"b is written as "a""b", the quote state
  // closes and opens again at the pair, and commas further on in the value stay untouched.
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Moves the items whose source names a field of data into the fixed
// mapping, from the last item to the first, with the field's current text.
void ReplaceFieldsInMapping(std::string& mapping, TStaticSet& data, std::string& fixedMapping) {
  std::vector<std::string> items = CommaTextToStrings(mapping);
  std::vector<std::string> kept;
  // With "A=Total,B=5,C=Name" and data that has the fields Total and Name, the fixed mapping
  // receives C and then A with the current texts, and "B=5" remains. An item without "=" is left
  // in the mapping.
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const std::string& item = items[static_cast<std::size_t>(i)];
    const auto eq = item.find('=');
    TField* f = eq == std::string::npos ? nullptr : data.FindField(Trim(item.substr(eq + 1)));
    if (f) {
      fixedMapping += (fixedMapping.empty() ? "" : ",") + Trim(item.substr(0, eq)) + "=" + QuotedValue(f->AsString());
    } else {
      // Inserting at the front undoes the backward walk, so the remaining items keep their
      // original order.
      kept.insert(kept.begin(), item);
    }
  }
  mapping = Joined(kept);
}

// Absent and null both count as false, so an event without handlers leaves the default course of
// the import in force.
bool ParamTrue(IParamValues& bag, const char* name) {
  if (!bag.CheckValue(name)) return false;
  Variant v = bag.Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

// A value that is absent gives the default, but one a handler set to null gives an empty text. A
// handler can therefore blank a default and not just replace it.
std::string ParamText(IParamValues& bag, const char* name, const std::string& otherwise) {
  if (!bag.CheckValue(name)) return otherwise;
  Variant v = bag.Get_Value(name);
  return v.IsClear() ? std::string() : v.AsString();
}

// As in ParamText, null overrides the default, here with 0. For the import operation 0 means that
// the record or detail is skipped.
int ParamInt(IParamValues& bag, const char* name, int otherwise) {
  if (!bag.CheckValue(name)) return otherwise;
  Variant v = bag.Get_Value(name);
  return v.IsClear() ? 0 : v.AsInt();
}

// The controller of a name, looked up when it runs: the register's guard
// reaches the error controller by name however late it is registered.
class TNamedControllerRef : public TBaseObject, public virtual IController {
 public:
  explicit TNamedControllerRef(std::string name) : name_(std::move(name)) {}
  void Perform(IParamValues* params) override { CreateController(name_)->Perform(params); }

 private:
  std::string name_;
};

// The event delegate of a layer's event: switched off for a save of our own.
class TEventSwitch {
 public:
  // The earlier state is remembered rather than assumed to be enabled, so a switch inside another
  // one leaves the event off until the outer one ends. A layer without a delegate for the event
  // needs no switching.
  TEventSwitch(ILayer& layer, const char* eventName) : delegate_(layer.GetDelegate(eventName)) {
    if (delegate_) {
      was_ = delegate_->Get_Disabled();
      delegate_->SetDisabled(true);
    }
  }
  // Runs on exceptions too, so a failed save does not leave the event switched off.
  ~TEventSwitch() {
    if (delegate_) delegate_->SetDisabled(was_);
  }

 private:
  Ptr<IControllerDelegate> delegate_;
  bool was_ = false;
};

TImplQueryManager* QueryManagerOf(const Ptr<IInterface>& itf) { return dynamic_cast<TImplQueryManager*>(itf.get()); }

// Copies the current values of the record of source into the current
// (editing) record of target, field by field in field order (same names).
void CopyRecord(TStaticSet& source, TStaticSet& target, bool readValues) {
  // The target must already be in append or edit state, and the caller posts it. Fields that the
  // target lacks and calculated fields on either side are passed over.
  for (int i = 0; i < source.FieldCount(); ++i) {
    TField* f = source.Fields(i);
    TField* t = target.FindField(f->FieldName());
    if (!t || f->Calculated() || t->Calculated()) continue;
    // With readValues the record is copied as it was read, before the user's edits; this is how an
    // import gets the old amounts it has to subtract.
    Variant v = readValues ? source.GetCacheValue(f) : f->Value();
    SetStoredValue(*t, v);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

Ptr<TLayer_Register> TLayer_Register::Create(const Ptr<ILayerRegisterDef>& definition, TLayerOptions options) {
  if (!definition) throw EIllegalArgumentException("TLayer_Register", "Create", "Definition = nil");
  // The register is held by a counted pointer before init runs, because init passes pointers to
  // this same object to connected controllers and event handlers.
  Ptr<TLayer_Register> reg(new TLayer_Register());
  reg->init(definition, options);
  return reg;
}

void TLayer_Register::init(const Ptr<ILayerRegisterDef>& definition, TLayerOptions options) {
  const std::string alias = definition->Get_Alias();
  if (SameText(alias, definition->Get_StoreLayerAlias()))
    throw Exception("Регистр " + alias + " имеет такой же алиас, как и его слой хранения данных!");
  definition_ = definition;
  options_ = options;

  // The controllers the definition connects to the register's events. The
  // callers get no owner: they live on the register's own events, and an
  // owner would hold the register for ever; handlers reach the register
  // through the event's bag.
  if (auto* def = dynamic_cast<TLayerRegisterDef*>(definition.get())) {
    // The controllers are connected before the first event below is fired, so they also receive
    // both "НастройкаСлояИсточника" events of the construction.
    Ptr<IList> connections = def->GetListeners();
    if (connections && connections->Count() > 0)
      ConnectControllers(Ptr<IInterface>(static_cast<ILayer*>(this)), nullptr, connections.get());
  }

  Ptr<TLayersManager> manager = GetLayersManager();
  manager->CreateLayer(Variant(definition->Get_StoreLayerAlias()), options, storage_);
  if (!storage_) throw Exception("Учётный регистр: не создан слой хранения " + definition->Get_StoreLayerAlias());
  // Nobody but the register saves the storage layer.
  storage_->ConnectController(kBeforeCommit,
                              Ptr<IController>(Make<TAbstractControllerCaller>(
                                  Ptr<IController>(Make<TNamedControllerRef>(kErrorController)),
                                  std::string("ТекстОшибки=Константа:") + kGuardText)));
  // Checked before the setup event, so a handler is not given a storage layer that is about to be
  // refused.
  checkStorage();
  // "Тип" tells handlers which layer they are setting up: 1 is the storage layer, and the second
  // firing below passes 2 for the data layer. At this first firing data_ is still nil.
  fire("НастройкаСлояИсточника",
       bag({{"Регистр", self()}, {"Источник", Variant(Ptr<IInterface>(storage_))}, {"Тип", Variant(1)}}).get());

  // The data layer: the storage description with the register's alias and
  // identifier, dimension fields read-only, the delta flag, "ID" out of
  // the stored fields.
  description_ = storage_->GetDescription()->CloneDescription();
  TStaticSet* row = description_->GetData();
  row->First();
  row->Edit();
  row->FieldByName("Alias")->SetAsString(alias);
  row->FieldByName("ID")->SetAsInteger(definition->Get_ID());
  row->Post();
  Ptr<ILayerFieldsDescription> fields = description_->GetFieldsDescription();
  const std::vector<std::string> dimFields = Items(definition->Get_DimensionKeyFields("", false));
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    if (HasText(dimFields, name) || SameText(name, "ID")) {
      fields->Edit();
      if (SameText(name, "ID"))
        fields->SetFieldRole(-1);
      else
        fields->SetReadOnly(true);
      fields->Post();
    }
  }
  // A storage description that already has the field keeps its own definition of it. Role 3
  // matters here: the grouping loop in Open passes over roles from 3 up, so the flag cannot become
  // a grouping field there.
  if (!fields->Find(kDeltaField)) {
    fields->Append();
    fields->SetFieldName(kDeltaField);
    fields->SetDisplayLabel("Дельта");
    fields->SetFieldType(7);
    fields->SetFieldRole(3);
    fields->SetHidden(true);
    fields->Post();
  }
  Ptr<TLayer> data = TLayer::Create(description_, options);
  // Both layers work with one entity manager; Set_EntityManager keeps it that way later by setting
  // it on both.
  data->Set_EntityManager(Ptr<IInterface>(storage_->GetEntityManager()));
  data_ = data;
  fire("НастройкаСлояИсточника",
       bag({{"Регистр", self()}, {"Источник", Variant(Ptr<IInterface>(data_))}, {"Тип", Variant(2)}}).get());

  // context_ is created after the setup events, so a handler of those events that asks for
  // "Параметры" gets nil. Open needs both the opened data set and the context.
  data_->OpenEmpty();
  customizers_ = Make<TArrayList>();
  context_ = CoVariables::Create();
  flags_ = 0;
}

TLayer_Register::~TLayer_Register() = default;

// Helpers are released first, then the two layers are finalized, and the base class comes last.
// Afterwards GetAlias answers an empty text and GetData nil, but other forwards use storage_ or
// data_ directly and must not be called any more.
void TLayer_Register::DoFinalize() {
  freeWorkSets();
  indexLayer_ = nullptr;
  if (auto o = Query<IObject>(storage_)) o->Finalize();
  if (auto o = Query<IObject>(data_)) o->Finalize();
  storage_ = nullptr;
  data_ = nullptr;
  definition_ = nullptr;
  description_ = nullptr;
  customizers_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---------------------------------------------------------------------------
// Helpers

Variant TLayer_Register::self() { return Variant(Ptr<IInterface>(static_cast<ILayer*>(this))); }

Ptr<IParamValues> TLayer_Register::bag(std::initializer_list<std::pair<std::string, Variant>> entries) {
  return NewParams(entries);
}

void TLayer_Register::fire(const char* eventName, IParamValues* params) { FireEvent(eventName, params); }

void TLayer_Register::fireWithLayer(const char* eventName) { fire(eventName, bag({{"Слой", self()}}).get()); }

std::vector<Ptr<TLayerRegisterDimensionImpl>> TLayer_Register::dimensions() {
  std::vector<Ptr<TLayerRegisterDimensionImpl>> out;
  // The list is rebuilt from the definition on each call, in the definition's order, and entries
  // of another class are left out. It needs definition_, so it cannot be used after DoFinalize.
  Ptr<IList> list = definition_->Get_Dimensions();
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto d = Query<TLayerRegisterDimensionImpl>(list->Get(i).AsInterface())) out.push_back(d);
  return out;
}

// A register writes its deltas and renumbers its indexes in the storage
// layer: a layer made for it, keeping the accounting date, whose index
// fields are integer fields of their own. Any other layer (a document's
// lines, say) is a description error, before anything is read or written.
void TLayer_Register::checkStorage() {
  const std::string alias = definition_->Get_Alias();
  const std::string storage = definition_->Get_StoreLayerAlias();
  Ptr<ILayerFieldsDescription> fields = storage_->GetDescription()->GetFieldsDescription();
  // Find also positions the description on the field it found, and GetFieldType then reads that
  // row. The two conditions must stay in this order.
  if (!fields->Find(kRegDate) || fields->GetFieldType() != 1)
    throw Exception("Регистр " + alias + ": слой " + storage +
                    " не является слоем хранения регистра (в нём нет целого поля " + kRegDate + ")");
  // Fields a dimension's index may not take over.
  std::vector<std::string> taken = {"ID", "LayerRef", "RVersion", "DocStateRef", "BudgetRef", "NaturalKey", "FUID",
                                    "LayerVersion", "CreaterUser", "UpdaterUser", kRegDate};
  // Sum fields and the fields of the dimensions join the list, so a dimension with the fields A,B
  // cannot have B as its index, nor can another dimension. RecalculateIndexes relies on this when
  // it writes indexes while walking rows sorted by dimension fields.
  for (const std::string& f : sumFields()) taken.push_back(f);
  for (const auto& dim : dimensions())
    for (const std::string& f : Items(dim->Get_FieldNames())) taken.push_back(f);
  for (const auto& dim : dimensions()) {
    const std::string index = Trim(dim->Get_IndexField());
    if (index.empty()) continue;
    // The tests run from missing to wrong type to taken, and the first that applies names the
    // reason. A dimension with an empty index field was passed over above: it simply has no index.
    std::string reason;
    if (!fields->Find(index))
      reason = "его нет в слое хранения";
    else if (fields->GetFieldType() != 1)
      reason = "оно не целое";
    else if (HasText(taken, index))
      reason = "оно занято данными регистра";
    else
      continue;
    throw Exception("Регистр " + alias + ": поле индекса " + index + " измерения " + dim->Get_Name() + " слоя " +
                    storage + " не годится (" + reason + ")");
  }
}

std::vector<std::string> TLayer_Register::sumFields() { return Items(definition_->Get_SumFields()); }

// A field without a column name of its own, or one unknown to the description, answers its field
// name. The result is put into SQL text, where a parameter cannot stand, so a name that is not a
// plain identifier is refused.
std::string TLayer_Register::storageColumn(const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = storage_->GetDescription()->GetFieldsDescription();
  Ptr<ILayerFieldsDescription> found = fields->FindByName(fieldName);
  std::string column = found ? Trim(found->GetDbName()) : std::string();
  if (column.empty()) column = fieldName;
  if (!IsSqlIdentifier(column))
    throw Exception("Учётный регистр: недопустимое имя столбца \"" + column + "\" в слое " + storage_->GetAlias());
  return column;
}

// The table name goes into DELETE statements as text and is held to the same identifier rule as a
// column.
std::string TLayer_Register::storageTable() {
  const std::string table = Trim(storage_->GetDescription()->GetTableName());
  if (!IsSqlIdentifier(table))
    throw Exception("Учётный регистр: недопустимое имя таблицы \"" + table + "\" слоя " + storage_->GetAlias());
  return table;
}

// Saves of the storage layer go through here: the before-commit event, whose guard raises an
// error, is off only while this call runs. Other handlers connected to that event of the storage
// layer are not called either.
void TLayer_Register::commitStorage(ILayer& storage) {
  TEventSwitch guard(storage, kBeforeCommit);
  storage.Commit(false);
}

// ---------------------------------------------------------------------------
// Events and properties

const std::vector<std::string>& TLayer_Register::EventNames() {
  static const std::vector<std::string> names = {
      "НачалоИмпортаДокумента", "ДоИмпортаИсточника", "ПослеИмпортаИсточника", "ОкончаниеИмпортаДокумента",
      "ДоСохраненияИзменений", "ПередЗакрытиемТранзакции", "ОшибкаСохраненияИзменений",
      "ДоПримененияИзмененийВСлое", "ПослеСохраненияИзменений", "ДобавлениеПараметровВКонтектСлоя",
      "ПослеОткрытияДанныхСлоя", "НачалоИмпорта", "ОкончаниеИмпорта", "ДоОперацииИмпорта", "ПослеОперацииИмпорта",
      "ПередачаПараметров", "НастройкаСлояИсточника", "ДетальИзменена", "ДоОтменыИзмененийЗаписи",
      "ПослеОтменыИзмененийЗаписи", "ДоОтменыИзменений", "ПослеОтменыИзменений", "ДоПринятияИзменений",
      "ПослеПринятияИзменений", "ДоУдаленияЗаписи", "ПослеУдаленияЗаписи", "ПолучитьИмяСостояния",
      "ПолучитьТекущиеДанные"};
  return names;
}

// Built from positions in EventNames: 0 to 14, then 4 to 8 again, 10, 15, 9 and the rest from 16.
// The 28 names give 35 rows, since the save events, 9 and 10 appear twice. A name inserted into
// EventNames shifts these positions, so new names belong at its end.
const std::vector<std::string>& TLayer_Register::ConnectionPointTable() {
  static const std::vector<std::string> table = [] {
    const auto& n = EventNames();
    std::vector<std::string> t(n.begin(), n.begin() + 11);
    for (int i = 11; i < 15; ++i) t.push_back(n[static_cast<std::size_t>(i)]);
    for (int i = 4; i < 9; ++i) t.push_back(n[static_cast<std::size_t>(i)]);
    t.push_back(n[10]);
    t.push_back(n[15]);
    t.push_back(n[9]);
    for (std::size_t i = 16; i < n.size(); ++i) t.push_back(n[i]);
    return t;
  }();
  return table;
}

// Names are compared exactly, with case. An event missing from EventNames gets no delegate here
// but an exception, so a new event has to be added to that list first.
Ptr<IControllerDelegate> TLayer_Register::CreateDelegateForEvent(const std::string& eventName) {
  for (const std::string& n : EventNames())
    if (n == eventName) return Ptr<IControllerDelegate>(Make<TDirectControllerDelegate>(eventName, dkPlain));
  throw EIllegalArgumentException(GetClass(), "CreateDelegateForEvent", "Событие не поддерживается: " + eventName);
}

Ptr<IList> TLayer_Register::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const std::string& name : ConnectionPointTable()) AddConnectionPointRow(list.get(), name);
  return list;
}

namespace {
struct TRegProp {
  const char* Russian;
  const char* Internal;
};
constexpr TRegProp kRegProps[] = {
    {"Параметры", "ContextParams"}, {"ИДСлоя", "LayerID"},       {"СлойВычислен", "Calculated"},
    {"ОпцииСлоя", "LayerOptions"},  {"Фильтр", "InnerFilter"},   {"Алиас", "Alias"},
    {"РежимРедактирования", "EditMode"}, {"Детализация", "Detail"}, {"КоличествоДетализаций", "DetailsCount"},
    {"Поле", "Field"},              {"Заголовок", "Caption"},    {"ЕстьИзменения", "UpdatesPendingAll"}};
// The position of a name is its case number in Get_PropValue, and MapPropName adds it to 5000.
// "ЕстьИзменения", for example, maps to "UpdatesPendingAll", position 6, and answers
// GetUpdatesPending. Reordering this list means renumbering the cases.
constexpr const char* kRegInternal[] = {"ContextParams", "Detail",        "Field",          "DetailsCount",
                                        "Caption",       "Alias",         "UpdatesPendingAll", "UpdatesPending",
                                        "RegisterInternal", "RegisterSource"};
constexpr int kRegPropBase = 5000;

std::string MapRegisterProp(const std::string& name) {
  for (const TRegProp& p : kRegProps)
    if (SameText(name, p.Russian)) return p.Internal;
  return name;
}
int RegisterPropIndex(const std::string& internal) {
  for (int i = 0; i < static_cast<int>(std::size(kRegInternal)); ++i)
    if (SameText(internal, kRegInternal[i])) return i;
  return -1;
}
}  // namespace

// A Russian name that maps to an internal name outside kRegInternal, such as "ИДСлоя", goes on to
// the base class, and it goes there as the caller wrote it.
int TLayer_Register::MapPropName(const std::string& name) {
  const int index = RegisterPropIndex(MapRegisterProp(name));
  return index >= 0 ? kRegPropBase + index : TEventedObject::MapPropName(name);
}

Variant TLayer_Register::Get_PropValue(const std::string& name) {
  switch (RegisterPropIndex(MapRegisterProp(name))) {
    case 0: return Variant(Ptr<IInterface>(context_));
    case 1:
    // Detail and Field answer the register itself; the accessor that takes the index comes from
    // CheckOverridingAccessor, which asks the data layer for the same two names.
    case 2: return self();
    case 3: return Variant(0);
    case 4: return Variant(Ptr<IInterface>(GetCaption()));
    case 5: return Variant(GetAlias());
    case 6:
    case 7: return Variant(GetUpdatesPending());
    case 8: return Variant(Ptr<IInterface>(data_));
    case 9: return Variant(Ptr<IInterface>(storage_));
    default: return TEventedObject::Get_PropValue(name);
  }
}

Ptr<IList> TLayer_Register::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Параметры", pkInterface, Variant(Ptr<IInterface>(context_)));
  Ptr<IPropsAccessor> fields;
  CheckOverridingAccessor("Field", fields);
  AddPropRow(list.get(), "Поле", pkAccessor, Variant(Ptr<IInterface>(fields)));
  AddPropRow(list.get(), "Заголовок", pkInterface, Variant(Ptr<IInterface>(GetCaption())));
  AddPropRow(list.get(), "Алиас", pkString, Variant(GetAlias()));
  AddPropRow(list.get(), "ЕстьИзменения", pkBoolean, Variant(GetUpdatesPending()));
  AddPropRow(list.get(), "RegisterInternal", pkInterface, Variant(Ptr<IInterface>(data_)));
  AddPropRow(list.get(), "RegisterSource", pkInterface, Variant(Ptr<IInterface>(storage_)));
  return list;
}

bool TLayer_Register::CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) {
  const std::string internal = MapRegisterProp(name);
  auto data = Query<IPropsAccessor>(data_);
  if (data && (SameText(internal, "Field") || SameText(internal, "Detail"))) return data->CheckOverridingAccessor(internal, accessor);
  return false;
}

std::string TLayer_Register::ToString() { return TEventedObject::ToString() + ": " + GetAlias(); }

// The clone shares the definition but starts empty: rows, context and flags are not carried over.
// The options are asked of the storage layer because Customize changes them there and leaves
// options_ as it was at creation.
Ptr<IObject> TLayer_Register::Clone() {
  return Ptr<IObject>(Create(definition_, storage_ ? storage_->GetLayerOptions() : options_));
}

// The caption is whatever a handler puts into the bag under "Заголовок"; without a handler, or
// with a value that is not a layer, the register has none.
Ptr<ILayer> TLayer_Register::GetCaption() {
  Ptr<IParamValues> b = bag({{"Детализация", self()}});
  fire("ПолучитьСлойЗаголовка", b.get());
  if (!b->CheckValue("Заголовок")) return nullptr;
  Variant v = b->Get_Value("Заголовок");
  return v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr;
}

Variant TLayer_Register::GetImplementator() {
  Ptr<IDispatch> adapter = NewProjectLayerAdapter(*this);
  if (!adapter) throw Exception("TLayer.GetImplementator: Не могу получить интерфейс ILayersMan");
  return Variant(Ptr<IInterface>(adapter));
}

// ---------------------------------------------------------------------------
// The layer face: forwarded to the storage or the data layer

void TLayer_Register::Customize(TLayerOptions options) { storage_->Customize(options); }
TLayerOptions TLayer_Register::GetLayerOptions() { return storage_->GetLayerOptions(); }
bool TLayer_Register::CheckData() { return storage_->CheckData(); }
bool TLayer_Register::FromLayerData() { return storage_->FromLayerData(); }
bool TLayer_Register::IsCalculatedLayer() { return storage_->IsCalculatedLayer(); }
Ptr<ILayerSolveContext> TLayer_Register::GetSolveContext() { return storage_->GetSolveContext(); }
void TLayer_Register::SetSolveContext(const Ptr<ILayerSolveContext>& c) { storage_->SetSolveContext(c); }
bool TLayer_Register::GetCalculated() { return storage_->GetCalculated(); }
Ptr<IInterface> TLayer_Register::GetManager() { return storage_->GetManager(); }
Ptr<IInterface> TLayer_Register::GetSolveInfo() { return storage_->GetSolveInfo(); }
void TLayer_Register::SetLayerSolveInfo(const Ptr<IInterface>& info) { storage_->SetLayerSolveInfo(info); }
// This answers the description of the storage layer, not the clone in description_ that carries
// the register's alias and the delta field.
Ptr<ILayerDescription> TLayer_Register::GetDescriptionEx() { return storage_->GetDescriptionEx(); }
Ptr<ICommitProgress> TLayer_Register::GetCommitProgress() { return storage_->GetCommitProgress(); }
void TLayer_Register::SetCommitProgress(const Ptr<ICommitProgress>& p) { storage_->SetCommitProgress(p); }
void TLayer_Register::Set_EntityManager(const Ptr<IInterface>& manager) {
  storage_->Set_EntityManager(manager);
  data_->Set_EntityManager(manager);
}

// From here the forwards concern the rows a caller reads and edits, so they go to the data layer;
// the calls above about options, calculation and solving go to the storage layer.
void TLayer_Register::BeginUpdates() { data_->BeginUpdates(); }
void TLayer_Register::EndUpdates() { data_->EndUpdates(); }
// The check matters while the register is being built and after it is finalized, when there is no
// data layer; GetAlias and GetUpdatesPending have theirs for the same reason.
TStaticSet* TLayer_Register::GetData() { return data_ ? data_->GetData() : nullptr; }
Ptr<ILayerCustomizer> TLayer_Register::GetCustomizer() { return data_->GetCustomizer(); }
int TLayer_Register::GetLayerID() { return data_->GetLayerID(); }
std::string TLayer_Register::GetAlias() { return definition_ ? definition_->Get_Alias() : std::string(); }
std::string TLayer_Register::GetInnerFilter() { return data_->GetInnerFilter(); }
void TLayer_Register::SetInnerFilter(const std::string& filter) { data_->SetInnerFilter(filter); }
bool TLayer_Register::GetDummyDelete() { return data_->GetDummyDelete(); }
void TLayer_Register::SetDummyDelete(bool value) { data_->SetDummyDelete(value); }
bool TLayer_Register::GetOnlyControllingRecords() { return data_->GetOnlyControllingRecords(); }
void TLayer_Register::SetOnlyControllingRecords(bool value) { data_->SetOnlyControllingRecords(value); }
bool TLayer_Register::GetUpdatesPending() { return data_ && data_->GetUpdatesPending(); }
TLayerEditMode TLayer_Register::GetEditMode() { return data_->GetEditMode(); }
void TLayer_Register::SetEditMode(TLayerEditMode mode) { data_->SetEditMode(mode); }
bool TLayer_Register::HasPainter() { return data_->HasPainter(); }
Ptr<IInterface> TLayer_Register::GetPainterObj() { return data_->GetPainterObj(); }
Variant TLayer_Register::Get_Attribute(const std::string& name) { return data_->Get_Attribute(name); }
void TLayer_Register::Set_Attribute(const std::string& name, const Variant& v) { data_->Set_Attribute(name, v); }

// A data layer without variables answers null here, reports that no variable exists and drops a
// write silently.
Variant TLayer_Register::Get_VariableValue(const std::string& name) {
  auto v = Query<ILayerVariables>(data_);
  return v ? v->Get_VariableValue(name) : Variant::Null();
}
void TLayer_Register::Set_VariableValue(const std::string& name, const Variant& value) {
  if (auto v = Query<ILayerVariables>(data_)) v->Set_VariableValue(name, value);
}
bool TLayer_Register::CheckVariable(const std::string& name) {
  auto v = Query<ILayerVariables>(data_);
  return v && v->CheckVariable(name);
}
std::string TLayer_Register::GetVariableNames() {
  auto v = Query<ILayerVariables>(data_);
  return v ? v->GetVariableNames() : std::string();
}

void TLayer_Register::Calculate() {
  // The storage layer calculates first, because its rows are what GroupData then brings into the
  // data layer with ID as the key.
  storage_->Calculate();
  TStaticSet& d = *data_->GetData();
  d.GroupData(storage_->GetData(), "keys=ID;insert=true");
}

// ---------------------------------------------------------------------------
// Opening

void TLayer_Register::OpenEmpty() {
  storage_->OpenEmpty();
  TStaticSet& d = *data_->GetData();
  d.EmptyDataSet();
  d.Close();
  d.Open();
  // The kept read values are filed under record buffer numbers. Once the data set is emptied those
  // numbers may belong to other records, so the values must go with the rows.
  unstoredReadValues_.clear();
  flags_ = 0;
}

// Works on two parameter sets: context_ keeps what the caller and the handlers gave, while a copy
// is rewritten from "$Register." names into the "$Layer." and grouping parameters a storage layer
// understands. The storage is opened with the copy.
void TLayer_Register::Open(const Ptr<IVariables>& params, bool calculate) {
  // 1. (The register's own context may come back as the parameters.)
  Ptr<IVariables> given = params && params.get() == context_.get() ? CopyVars(params.get()) : params;
  context_->Clear();
  if (given) context_->Assign(given.get());
  // Fired before the copy is made, so parameters that handlers add to the context take part in
  // this reading.
  fireWithLayer("ДобавлениеПараметровВКонтектСлоя");

  // 2.
  Ptr<IVariables> copy = CopyVars(context_.get());
  copy->SetValue(kModWithMain, Variant(1));
  copy->SetValue(kVersionNoLimits, Variant(1));
  copy->Remove("$Version.ВерсияДанных");
  copy->Remove("$Version.Сборка");

  // 3. The caller's grouping.
  bool extraGrouping = false;
  std::vector<std::string> group;
  // The mere presence of the grouping parameter, even an empty one, marks the register as opened
  // with extra grouping, and Commit then refuses to save.
  if (copy->Has(kGroupBy)) {
    extraGrouping = true;
    group = Items(TextOf(*copy, kGroupBy));
  }
  Ptr<ILayerFieldsDescription> fields = description_->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // Fields with roles from 3 up cannot be grouped this way. For the others a parameter such as
    // "$Layer.A.Группировать" = 1 adds A to the grouping and also blocks a later Commit.
    if (fields->GetFieldRole() >= 3) continue;
    const std::string name = fields->GetFieldName();
    if (NonZero(*copy, "$Layer." + name + ".Группировать")) {
      AddUnique(group, name);
      extraGrouping = true;
    }
  }
  if (!TextOf(*copy, kGroupClause).empty()) extraGrouping = true;

  // 4. The dimensions.
  if (!NonZero(*copy, "$Register.RawData")) {
    // With raw data requested this whole step is left out: no dimension fields are grouped and no
    // sums are aggregated, so the single delta records come through. Collapse uses that to count
    // them.
    std::vector<std::string> names;
    for (const auto& dim : dimensions()) {
      const std::string var = "$Register.Dim." + dim->Get_Name();
      bool takes = false;
      // A parameter for the dimension decides outright. Without one a default dimension is taken
      // unless the caller already groups by one of its key fields: with the fields A and B and a
      // grouping by A, the dimension is left out and B is not added.
      if (copy->Has(var)) {
        takes = NonZero(*copy, var);
      } else if (dim->IsDefault()) {
        takes = true;
        for (const std::string& f : Items(definition_->Get_DimensionKeyFields(dim->Get_Name(), false)))
          if (HasText(group, f)) takes = false;
      }
      if (takes) names.push_back(dim->Get_Name());
    }
    if (!names.empty())
      for (const std::string& f : Items(definition_->Get_DimensionKeyFields(Joined(names), true))) AddUnique(group, f);
    // -1 stands for no limit to one budget, as in internalCommit, so the budget joins the grouping
    // and totals of different budgets stay apart.
    if (copy->Has(kBudgetRef) && TextOf(*copy, kBudgetRef) == "-1") AddUnique(group, "BudgetRef");
    copy->SetValue(kGroupBy, Variant(Joined(group)));
    // Sums are aggregated only when something is grouped, and an aggregate the caller chose for a
    // sum field is kept.
    if (!group.empty())
      for (const std::string& s : sumFields())
        if (!copy->Has("$Layer." + s + ".Агрегат")) copy->SetValue("$Layer." + s + ".Агрегат", Variant("sum"));
  }

  // 5. Dates.
  if (copy->Has("$Register.Date.From") || copy->Has("$Register.Date.To")) {
    auto date = [&](const char* name) {
      const std::string t = TextOf(*copy, name);
      return t.empty() ? 0 : StringToDateEx(t);
    };
    // An empty or missing date becomes 0 and sets no bound. From 2024.01.01 to 2024.03.31 gives
    // the value "20240101,20240331" with "between"; only a start gives ">=", only an end "<=".
    const int from = date("$Register.Date.From"), to = date("$Register.Date.To");
    if (from && to) {
      copy->SetValue("$Layer.REG_DATE", Variant(std::to_string(from) + "," + std::to_string(to)));
      copy->SetValue("$Layer.REG_DATE.Ограничение", Variant("between"));
    } else if (to) {
      copy->SetValue("$Layer.REG_DATE", Variant(to));
      copy->SetValue("$Layer.REG_DATE.Ограничение", Variant("<="));
    } else if (from) {
      copy->SetValue("$Layer.REG_DATE", Variant(from));
      copy->SetValue("$Layer.REG_DATE.Ограничение", Variant(">="));
    }
  }

  // 6. States (0 counts as not given).
  if (copy->Has("$Register.States.Min") || copy->Has("$Register.States.Max")) {
    // The bounds work as for the dates: a minimum of 2 and a maximum of 5 give "2,5" with
    // "between", and a minimum of 2 alone gives ">=". Text that is not a whole number raises an
    // exception before anything is read.
    const int min = IntText(TextOf(*copy, "$Register.States.Min"));
    const int max = IntText(TextOf(*copy, "$Register.States.Max"));
    if (min && max) {
      copy->SetValue("$Layer.DocStateRef", Variant(std::to_string(min) + "," + std::to_string(max)));
      copy->SetValue("$Layer.DocStateRef.Ограничение", Variant("between"));
    } else if (max) {
      copy->SetValue("$Layer.DocStateRef", Variant(max));
      copy->SetValue("$Layer.DocStateRef.Ограничение", Variant("<="));
    } else if (min) {
      copy->SetValue("$Layer.DocStateRef", Variant(min));
      copy->SetValue("$Layer.DocStateRef.Ограничение", Variant(">="));
    }
  }

  // 7.
  for (int i = copy->Count() - 1; i >= 0; --i)
    if (StartsWithText(copy->NameAt(i), "$Register.")) copy->Remove(copy->NameAt(i));

  // 8.
  auto passing = Make<TAssignParamsEvent>(Ptr<IObject>(static_cast<TBaseObject*>(this)), copy,
                                          context_, 8);
  // By now the "$Register." names are gone from the copy, so handlers find just the parameters the
  // storage layer will be opened with, next to the register's own context.
  fire("ПередачаПараметров", bag({{"ОписаниеПередачи", Variant(Ptr<IInterface>(static_cast<IAssignParamsEvent*>(passing.get())))}}).get());


  // 9. Storage layers are read, never calculated.
  storage_->Open(copy, calculate && storage_->IsCalculatedLayer());

  // 10.
  TStaticSet& d = *data_->GetData();
  // A caller that closed the data to read the register again gets it open.
  if (!d.Active()) d.Open();
  // The rows arrive as unmodified, so UpdatesPending is false right after opening and Commit sees
  // only what is changed from here on.
  d.EmptyDataSet();
  d.PumpData(*storage_->GetData(), usUnmodified);
  unstoredReadValues_.clear();

  // 11.
  if (extraGrouping)
    flags_ |= lrfExtraGrouping;
  else
    flags_ &= ~lrfExtraGrouping;
  fireWithLayer("ПослеОткрытияДанныхСлоя");
}

// Opens the register at its finest dimension grouping, split by budget and, for import types 4 and
// 6, by document state too. The grouping is written into the context object passed in. Because it
// is given as a parameter, Open sets the extra-grouping flag, which ImportData clears again for
// type 4.
void TLayer_Register::GetCurrentData(const Ptr<IVariables>& context, int importType) {
  Ptr<IVariables> ctx = context ? context : CoVariables::Create();
  std::string group = definition_->Get_DimensionKeyFields("", false) + ",BudgetRef";
  if (importType == 4 || importType == 6) group += ",DocStateRef";
  ctx->SetValue(kGroupBy, Variant(group));
  Ptr<IParamValues> b =
      bag({{"Регистр", Variant(Ptr<IInterface>(static_cast<ILayerRegister*>(this)))},
           {"Контекст", Variant(Ptr<IInterface>(ctx))}, {"ТипИмпорта", Variant(importType)}});
  fire("ПолучитьТекущиеДанные", b.get());
  // A handler that has filled the register itself sets "НеОткрыватьДанные" to prevent the reading.
  if (!ParamTrue(*b, "НеОткрыватьДанные")) Open(ctx, true);
}

// ---------------------------------------------------------------------------
// Dimension indexes

Ptr<ILayer> TLayer_Register::indexLayer() {
  // The layer lists the dimension combinations with their indexes and is kept between calls.
  // Numbers handed out during a save are appended to it, so a second record with the same new
  // combination finds the same number before anything is stored. internalCommit and
  // RecalculateIndexes drop it afterwards.
  if (!indexLayer_) {
    Ptr<ILayer> layer;
    GetLayersManager()->CreateLayer(Variant(definition_->Get_StoreLayerAlias()), 0, layer);
    Ptr<IVariables> ctx = CoVariables::Create();
    ctx->SetValue(kGroupBy, Variant(definition_->Get_DimensionKeyFields("", false)));
    // Combinations are read across budgets, so one combination has one index whichever budget its
    // records belong to.
    ctx->SetValue(kBudgetRef, Variant(-1));
    ctx->SetValue("$SelectDistinct", Variant(1));
    ctx->SetValue(kModWithMain, Variant(1));
    // The index of a combination: the first one handed out (the smallest
    // stored), so that a stray index never wins over the one in use.
    for (const auto& dim : dimensions())
      if (!Trim(dim->Get_IndexField()).empty())
        ctx->SetValue("$Layer." + Trim(dim->Get_IndexField()) + ".Агрегат", Variant("min"));
    layer->Open(ctx, false);
    // Kept only after the reading succeeded; a failure leaves the field empty and the next call
    // tries again.
    indexLayer_ = layer;
  }
  return indexLayer_;
}

// Looks the record's dimension values up in the index layer and answers the stored number, or
// hands out the next one. With 1, 2 and 5 in use a new combination gets 6; in an empty register it
// gets 1. The new row lives only in the index layer's memory until a record carrying the number is
// saved.
int TLayer_Register::GetDimensionIndex(TStaticSet& data, TLayerRegisterDimensionImpl& dim) {
  TStaticSet& index = *indexLayer()->GetData();
  const std::vector<std::string> fields = Items(dim.Get_FieldNames());
  if (fields.empty()) throw Exception("Для измерения " + dim.Get_Name() + " не задано полей, в регистре " + GetAlias());
  const std::string indexField = Trim(dim.Get_IndexField());
  std::vector<Variant> values;
  for (const std::string& f : fields) values.push_back(data.FieldByName(f)->Value());
  // The filter is lifted so that hidden rows count both in the search and in the largest number;
  // otherwise a number in use could be handed out again. Both ways out put the filter back.
  const bool filtered = index.Filtered();
  index.SetFiltered(false);
  if (index.Locate(Joined(fields, ";"), values)) {
    const int found = index.FieldByName(indexField)->AsInteger();
    index.SetFiltered(filtered);
    return found;
  }
  int largest = 0;
  TField* idx = index.FieldByName(indexField);
  for (index.First(); !index.Eof(); index.Next())
    if (!idx->IsNull()) largest = std::max(largest, idx->AsInteger());
  const int next = largest + 1;
  index.Append();
  for (std::size_t i = 0; i < fields.size(); ++i) SetStoredValue(*index.FieldByName(fields[i]), values[i]);
  SetStoredValue(*idx, Variant(next));
  index.Post();
  index.SetFiltered(filtered);
  return next;
}

// Gives each dimension combination one index of its own across the stored records and answers the
// number of corrections; a record corrected for two dimensions counts twice. The seen set holds
// the combinations already decided in the current dimension, with the index chosen for each.
int TLayer_Register::RecalculateIndexes() {
  Ptr<ILayer> raw;
  GetLayersManager()->CreateLayer(Variant(definition_->Get_StoreLayerAlias()), 0, raw);
  Ptr<IVariables> ctx = CoVariables::Create();
  ctx->SetValue(kBudgetRef, Variant(-1));
  ctx->SetValue(kModWithMain, Variant(1));
  raw->Open(ctx, false);
  TStaticSet& rows = *raw->GetData();
  auto seen = Make<TStaticSet>();
  seen->AssignFields(rows);
  seen->Open();
  int changed = 0;
  try {
    for (const auto& dim : dimensions()) {
      const std::string indexField = Trim(dim->Get_IndexField());
      if (indexField.empty()) continue;
      const std::vector<std::string> fields = Items(dim->Get_FieldNames());
      if (fields.empty())
        throw Exception("Для измерения " + dim->Get_Name() + " не задано полей, в регистре " + GetAlias());
      // Records of one combination come together in this order. Posting an index does not move the
      // record, because checkStorage has refused index fields that are also dimension fields.
      rows.SetIndexFieldNames(Joined(fields, ";"));
      // Emptied for each dimension, since every dimension numbers its combinations separately.
      seen->EmptyDataSet();
      TStaticSet& index = *indexLayer()->GetData();
      for (rows.First(); !rows.Eof(); rows.Next()) {
        std::vector<Variant> values;
        for (const std::string& f : fields) values.push_back(rows.FieldByName(f)->Value());
        int chosen = 0;
        // Combinations that differ only in letter case share one index here, unlike the lookup in
        // GetDimensionIndex, which passes no such option.
        if (seen->Locate(Joined(fields, ";"), values, loCaseInsensitive)) {
          chosen = seen->FieldByName(indexField)->AsInteger();
        } else {
          chosen = GetDimensionIndex(rows, *dim);
          // The number already belongs to another combination of this pass, so a fresh one is
          // made. If A and B are both stored with 1, A comes first and keeps 1; B gets 1 from the
          // lookup, finds it taken and receives 2 when 1 is the largest in use.
          if (seen->Locate(indexField, Variant(chosen))) {
            int largest = 0;
            TField* idx = index.FieldByName(indexField);
            for (index.First(); !index.Eof(); index.Next())
              if (!idx->IsNull()) largest = std::max(largest, idx->AsInteger());
            chosen = largest + 1;
            index.Append();
            for (const std::string& f : fields) SetStoredValue(*index.FieldByName(f), rows.FieldByName(f)->Value());
            SetStoredValue(*idx, Variant(chosen));
            index.Post();
          }
          seen->Append();
          for (const std::string& f : fields) SetStoredValue(*seen->FieldByName(f), rows.FieldByName(f)->Value());
          SetStoredValue(*seen->FieldByName(indexField), Variant(chosen));
          seen->Post();
        }
        TField* own = rows.FieldByName(indexField);
        // Records that already carry the right number are left unedited, so the save writes only
        // real corrections, and without any there is no save at all.
        if (own->IsNull() || own->AsInteger() != chosen) {
          rows.Edit();
          SetStoredValue(*own, Variant(chosen));
          rows.Post();
          ++changed;
        }
      }
      rows.SetIndexFieldNames("");
    }
    if (changed > 0) commitStorage(*raw);
  } catch (...) {
    seen->Finalize();
    // The index layer may hold numbers that were never stored, so it is thrown away here; after a
    // success it is dropped because the stored numbers have changed.
    indexLayer_ = nullptr;
    throw;
  }
  seen->Finalize();
  indexLayer_ = nullptr;
  return changed;
}

// ---------------------------------------------------------------------------
// Saving

void TLayer_Register::Commit(bool) {
  // Rows grouped in the caller's own way may lack dimension values, and a difference could not be
  // filed under a definite combination.
  if (flags_ & lrfExtraGrouping)
    throw Exception("Регистр был открыт с дополнительной группировкой данных, сохранение невозможно");
  TStaticSet& d = *data_->GetData();
  // A requested rewrite goes on even without changed rows, because clearing the storage is work of
  // its own.
  if (!d.UpdatesPending() && !(flags_ & lrfRewriteStorage)) return;

  Ptr<IInterface> qmItf = data_->GetCustomizer() ? data_->GetCustomizer()->GetQueryManager() : nullptr;
  if (!qmItf) qmItf = Ptr<IInterface>(GetLayersManager()->GetQueryManager());
  TImplQueryManager* qm = QueryManagerOf(qmItf);
  if (!qm) throw Exception("Учётный регистр " + GetAlias() + ": нет менеджера запросов");
  // Everything up to the matching EndUpdates forms one unit of work. The before-save event lies
  // inside it, so an exception from a handler makes the whole save fail.
  qm->BeginUpdates();
  try {
    fireWithLayer(kBeforeCommit);
    d.DisableControls();
    const std::string filter = d.Filter();
    const bool filtered = d.Filtered();
    // The save walks through the rows, so the cursor hook is taken off and controls are disabled.
    // The filter is lifted below for another reason: changed rows it hides have to be saved as
    // well. The restore function puts these back on success and on failure.
    TCursorMoveHook cursorHook = d.SetOnCursorMove(nullptr);
    auto restore = [&] {
      d.SetOnCursorMove(cursorHook);
      d.SetFilter(filter);
      d.SetFiltered(filtered);
      d.EnableControls();
    };
    d.SetFiltered(false);
    try {
      internalCommit();
      fireWithLayer("ПередЗакрытиемТранзакции");
    } catch (...) {
      restore();
      throw;
    }
    restore();
  } catch (const std::exception& e) {
    // The error mark comes before EndUpdates, so that the unit of work closes as failed. The
    // message is copied first and errors of the error event are swallowed, so the caller gets the
    // original text, though as a plain Exception whatever the first type was.
    qm->SetUpdateError(true);
    const std::string message = e.what();
    try {
      fireWithLayer("ОшибкаСохраненияИзменений");
    } catch (...) {
    }
    qm->EndUpdates();
    throw Exception(message);
  }
  // The changes are accepted in the data sets only after the unit of work has closed. A save that
  // failed earlier leaves the rows pending for another try.
  qm->EndUpdates();
  fireWithLayer("ДоПримененияИзмененийВСлое");
  CommitDataUpdates();
  fireWithLayer("ПослеСохраненияИзменений");
}

void TLayer_Register::internalCommit() {
  // 1. A complete rewrite deletes the layer's storage (of the budget) first.
  if (flags_ & lrfRewriteStorage) {
    // The question marks are filled by position, so LayerRef is set first and BudgetRef second, in
    // the order they stand in the statement.
    Ptr<TQueryManager> qm = GetLayersManager()->GetQueryManager();
    qm->ResetParams();
    std::string sql = "/*Очистка регистра " + SqlCommentText(GetAlias()) + "*/\r\n  DELETE FROM " + storageTable() +
                      "  WHERE LayerRef=?";
    qm->CheckParamData("LayerRef", TDbFieldType::Integer, 4,
                       Variant(storage_->GetDescription()->GetCriteria()));
    // The context's budget decides how much is deleted. With -1 the whole layer goes; with 5 the
    // rows of budget 5 and of budget 0; without a budget, or with 0, the rows with null, 0 or the
    // current budget from the system properties, where -1 stands in for an empty property.
    if (!(context_->Has(kBudgetRef) && TextOf(*context_, kBudgetRef) == "-1")) {
      const int budget = context_->Has(kBudgetRef) ? IntText(TextOf(*context_, kBudgetRef)) : 0;
      if (budget > 0) {
        sql += " AND ((BudgetRef=?) or (BudgetRef=0))";
        qm->CheckParamData("BudgetRef", TDbFieldType::Integer, 4, Variant(budget));
      } else {
        const std::string ext = Trim(SystemProperties::Get(kCurrentBudgetExtProperty));
        sql += " AND ((BudgetRef is NULL) or (BudgetRef in (0,?)))";
        qm->CheckParamData("BudgetRef", TDbFieldType::Integer, 4, Variant(ext.empty() ? -1 : IntText(ext)));
      }
    }
    qm->ProcessQuery(false, sql);
  }

  // 2.
  const std::vector<std::string> sums = sumFields();
  TStaticSet& st = *storage_->GetData();
  if (!st.Active()) st.Open();
  // The rows read by Open are removed, and the storage set then only collects new records. Totals
  // are corrected by adding differences, not by altering earlier records.
  st.EmptyDataSet();

  // 3.-4. The storage dataset keeps its operation handler: through it the
  // storage layer gives each appended record its identifier.
  TStaticSet& d = *data_->GetData();
  TField* delta = d.FindField(kDeltaField);
  const int types = d.UpdateRecordTypes();
  // Deleted rows of the data layer are not visited, so deleting a total there writes no
  // counter-record. The earlier setting returns on both ways out.
  d.SetUpdateRecordTypes(rtAllButDeleted);
  std::set<std::int32_t> stored;
  try {
    for (d.First(); !d.Eof(); d.Next()) {
      const int status = d.UpdateStatus();
      // Decides between whole values and a difference for a modified record: a total read as 100
      // and now 130 is written as 130 with the flag, as 30 without it. Inserted records are
      // written whole in either case.
      const bool fullDelta = delta && !delta->IsNull() && delta->AsInteger() == 1;
      bool storedNow = true;
      if (status == usModified && !fullDelta)
        storedNow = pumpRecordIntoRegister(d, st, true, sums);
      else if (status == usModified || status == usInserted)
        storedNow = pumpRecordIntoRegister(d, st, false, sums);
      else
        continue;
      if (!storedNow && status == usModified) {
        // The read values stay for the next save (see CommitDataUpdates).
        auto& kept = unstoredReadValues_[d.CurrentBuffer()];
        // The first kept values stay through later saves. If 100 was read and 100.004 is too small
        // a change to store, 100 is kept; a later 100.012 is then measured against it and its
        // 0.012 is stored, where a step measured from 100.004 would again be too small.
        if (kept.empty())
          for (const std::string& s : sums) kept[s] = d.GetCacheValue(s);
      } else {
        stored.insert(d.CurrentBuffer());
      }
    }
  } catch (...) {
    d.SetUpdateRecordTypes(types);
    throw;
  }
  d.SetUpdateRecordTypes(types);
  // Stored records need no kept values: after CommitDataUpdates their current values serve as read
  // values.
  for (std::int32_t b : stored) unstoredReadValues_.erase(b);

  // 5.
  storage_->GetContextParams()->Remove(kGroupBy);
  commitStorage(*storage_);
  // 6.
  indexLayer_ = nullptr;
}

// Appends one record of the source to the target and answers false, with the append cancelled,
// when no sum is worth storing. In delta mode a modified record gives its differences and any
// other record gives zeros, so unmodified rows fall out. keepChangesOnly uses it with a working
// set in place of the storage.
bool TLayer_Register::pumpRecordIntoRegister(TStaticSet& source, TStaticSet& target, bool deltaMode,
                                             const std::vector<std::string>& sums) {
  const bool hasOld = deltaMode && source.UpdateStatus() == usModified;
  auto kept = unstoredReadValues_.find(source.CurrentBuffer());
  target.Append();
  bool changes = false;
  for (int i = 0; i < source.FieldCount(); ++i) {
    TField* f = source.Fields(i);
    const std::string& name = f->FieldName();
    // ID and LayerRef belong to the source row, and the delta flag only steers the save, so none
    // of them is carried into the new record.
    if (SameText(name, "ID") || SameText(name, kDeltaField) || SameText(name, "LayerRef") || f->Calculated())
      continue;
    TField* t = target.FindField(name);
    if (!t || t->Calculated()) continue;
    const bool isSum = HasText(sums, name);
    if (deltaMode && isSum) {
      double value = 0;
      if (hasOld) {
        Variant old = source.GetCacheValue(f);
        // Values kept from an earlier save that was too small to store go before the data set's
        // own read value, which by then already includes that small change.
        if (kept != unstoredReadValues_.end() && kept->second.count(name)) old = kept->second.at(name);
        value = AsNumber(f->Value()) - AsNumber(old);
      }
      SetStoredValue(*t, Variant(value));
    } else {
      SetStoredValue(*t, f->Value());
    }
    // A change counts from one hundredth up. The tiny allowance lets a difference such as
    // 0.0099999999999, which binary arithmetic can make of 0.01, still count.
    if (isSum && !t->IsNull() && std::fabs(t->AsFloat()) >= 0.01 - 1e-9) changes = true;
  }
  // A register without sum fields has nothing to measure, so its records are stored in any case.
  if (!sums.empty() && !changes) {
    target.Cancel();
    return false;
  }
  for (const auto& dim : dimensions()) {
    const std::string indexField = Trim(dim->Get_IndexField());
    if (indexField.empty()) continue;
    TField* idx = target.FindField(indexField);
    if (!idx) throw Exception("Не найдено поле индекса " + indexField + " в слое " + storage_->GetAlias());
    // An index the record already carries is kept. Only an empty one is looked up or handed out,
    // from the source record's dimension values, and a number that is not positive stops the save.
    if (idx->IsNull()) {
      const int value = GetDimensionIndex(source, *dim);
      if (value <= 0) throw Exception("Ошибка генерации/получения индекса по измерению регистра " + indexField);
      SetStoredValue(*idx, Variant(value));
    }
  }
  target.Post();
  return true;
}

// Clears the document keys and flags, so the same documents can be imported again and a rewrite is
// not repeated. unstoredReadValues_ stays, because accepting the updates replaces exactly the read
// values it preserves.
void TLayer_Register::CommitDataUpdates() {
  importedDocuments_.clear();
  data_->CommitDataUpdates();
  storage_->CommitDataUpdates();
  flags_ = 0;
}

void TLayer_Register::Rollback(bool) {
  importedDocuments_.clear();
  flags_ = 0;
}

// Cancelling brings the read values back into force, so kept ones would be out of place and are
// dropped along with the flags.
void TLayer_Register::CancelDocumentChange() {
  data_->CancelDocumentChange();
  storage_->CancelDocumentChange();
  unstoredReadValues_.clear();
  flags_ = 0;
}

// ---------------------------------------------------------------------------
// Collapse

int TLayer_Register::Collapse(int dateFrom, int dateTo) {
  Ptr<TQueryManager> qm = GetLayersManager()->GetQueryManager();
  qm->BeginUpdates();
  // Closes the unit of work exactly once. Leaving the function by an exception marks it as failed
  // first; only the Close call at the end completes it normally. The closed mark is set before
  // EndUpdates, so an exception from there does not lead to a second closing.
  struct TBracket {
    TQueryManager& qm;
    bool closed = false;
    void Close() {
      if (!closed) {
        closed = true;
        qm.EndUpdates();
      }
    }
    ~TBracket() {
      if (!closed) {
        qm.SetUpdateError(true);
        qm.EndUpdates();
      }
    }
  } bracket{*qm};

  const std::string grouping = definition_->Get_DimensionKeyFields("", false) + ",BudgetRef";
  Ptr<IVariables> ctx = CoVariables::Create();
  int answer = 0;
  // Opens a second register on the same definition with the same selection but ungrouped, and
  // counts the single records. The register is handed back because its storage rows are needed for
  // the deletion below; the caller finalizes it.
  auto rawCount = [&](const Ptr<IVariables>& c, Ptr<TLayer_Register>& second) {
    second = Create(definition_, 0);
    Ptr<IVariables> rc = CopyVars(c.get());
    rc->Remove(kGroupBy);
    rc->SetValue("$Register.RawData", Variant(1));
    second->Open(rc, true);
    return second->GetData()->RecordCount();
  };
  // Decided before the Open below replaces the context. A register that is open with parameters
  // collapses just its own selection; otherwise all budgets of the layer are taken within the
  // dates.
  const bool ownContext = storage_->GetData()->Active() && context_->Count() > 0;
  if (ownContext) {
    ctx->Assign(context_.get());
    if (dateFrom < 1)
      ctx->Remove("$Register.Date.From");
    else
      ctx->SetValue("$Register.Date.From", Variant(DateToStringEx(dateFrom)));
  } else if (dateFrom > 0) {
    ctx->SetValue("$Register.Date.From", Variant(DateToStringEx(dateFrom)));
  }
  ctx->SetValue("$Register.Date.To", Variant(DateToStringEx(dateTo)));
  ctx->SetValue(kGroupBy, Variant(grouping));
  if (!ownContext) ctx->SetValue(kBudgetRef, Variant(-1));
  // This reopens the register itself: its rows, context and unsaved changes are replaced. Since a
  // grouping is passed, Commit is refused afterwards until the register is opened again without
  // one.
  Open(ctx, true);
  const int grouped = storage_->GetData()->RecordCount();
  if (grouped > 0) {
    Ptr<TLayer_Register> second;
    const int raw = rawCount(ctx, second);
    // More single records than groups means that some combination has several deltas. Ten records
    // in four groups give the answer 6; equal counts leave the storage untouched.
    if (raw > grouped) {
      answer = raw - grouped;
      if (ownContext) {
        TStaticSet& rs = *second->StorageLayer()->GetData();
        // The rows are removed one by one through the layer, because the selection may hold
        // conditions that a statement on dates alone would not respect.
        while (!rs.IsEmpty()) {
          rs.First();
          rs.Delete();
        }
        commitStorage(*second->StorageLayer());
      } else {
        // Without an own selection one statement clears the whole period. The three parameters are
        // set in the order of the question marks, and a start of 0 leaves the period open towards
        // the past.
        qm->ResetParams();
        qm->CheckParamData("LayerRef", TDbFieldType::Integer, 4, Variant(storage_->GetDescription()->GetCriteria()));
        qm->CheckParamData("DateFrom", TDbFieldType::Integer, 4, Variant(dateFrom));
        qm->CheckParamData("DateTo", TDbFieldType::Integer, 4, Variant(dateTo));
        qm->ProcessQuery(false, "DELETE FROM " + storageTable() + " WHERE LayerRef=? AND " + storageColumn(kRegDate) +
                                    " between ? AND ?");
      }
    }
    second->Finalize();
  }

  // 5. Only when deltas were collapsed: the grouped totals go back, one
  // record per combination, dated DateTo.
  if (answer > 0) {
    TStaticSet& st = *storage_->GetData();
    // The grouped rows are still in the storage set that has to be emptied before new records go
    // in, so they are put aside first.
    auto totals = Make<TStaticSet>();
    totals->AssignFields(st);
    totals->Open();
    totals->PumpData(st, usUnmodified);
    st.EmptyDataSet();
    for (totals->First(); !totals->Eof(); totals->Next()) {
      st.Append();
      for (int i = 0; i < totals->FieldCount(); ++i) {
        TField* f = totals->Fields(i);
        if (SameText(f->FieldName(), "ID") || SameText(f->FieldName(), "LayerRef") || f->Calculated()) continue;
        if (TField* t = st.FindField(f->FieldName())) SetStoredValue(*t, f->Value());
      }
      // With the end date on each total, sums up to that date or a later one stay as they were,
      // while the division by days inside the period is given up.
      SetStoredValue(*st.FieldByName(kRegDate), Variant(dateTo));
      st.Post();
    }
    totals->Finalize();
    storage_->GetContextParams()->Remove(kGroupBy);
    commitStorage(*storage_);
  }
  bracket.Close();
  return answer;
}

// ---------------------------------------------------------------------------
// Import

std::string TLayer_Register::GetStateName(int code) {
  if (code == 0) return "";
  auto it = stateNames_.find(code);
  if (it != stateNames_.end()) return it->second;
  Ptr<ILayer> layer;
  GetLayersManager()->CreateLayer(Variant(kStatesLayer), 0, layer);
  Ptr<IVariables> ctx = CoVariables::Create();
  ctx->SetValue("$Layer.ИД", Variant(code));
  layer->Open(ctx, false);
  TStaticSet& rows = *layer->GetData();
  std::string name;
  if (!rows.IsEmpty()) {
    rows.First();
    name = rows.FieldByName("Название")->AsString();
  }
  if (auto o = Query<IObject>(layer)) o->Finalize();
  // An unknown code is remembered with an empty name, so it does not cause another query for the
  // next document.
  stateNames_[code] = name;
  return name;
}

// For the sum fields A and B the result is "A=sum(A),B=sum(B)", and negated "A=sum(-A),B=sum(-B)".
// The negated form turns rows that are already in the register's structure into their
// counter-amounts.
std::string TLayer_Register::sumSelfMapping(bool negated) {
  std::vector<std::string> items;
  for (const std::string& s : sumFields()) items.push_back(s + "=sum(" + (negated ? "-" : "") + s + ")");
  return Joined(items);
}

std::string TLayer_Register::replaceDimensionNamesInText(const std::string& text) {
  // The star is expanded first into the single names, which the later step replaces by their
  // fields. With a dimension X over A,B and Y over C, "$Register.Dim.*" becomes
  // "$Register.Dim.X,$Register.Dim.Y" and then "A,B,C".
  std::string out = text;
  std::vector<std::string> all;
  for (const auto& dim : dimensions()) all.push_back("$Register.Dim." + dim->Get_Name());
  out = ReplaceNoCase(out, "$Register.Dim.*", Joined(all));
  // Longer names first, so that one name that starts another is not
  // replaced inside it.
  auto dims = dimensions();
  std::sort(dims.begin(), dims.end(),
            [](const auto& a, const auto& b) { return a->Get_Name().size() > b->Get_Name().size(); });
  for (const auto& dim : dims) out = ReplaceNoCase(out, "$Register.Dim." + dim->Get_Name(), dim->Get_FieldNames());
  return out;
}

// The structure is taken only when the set is first made, while the rows are emptied on every
// request. A name must therefore stand for one structure until freeWorkSets, and two sets used at
// the same time need different names.
TStaticSet& TLayer_Register::workSet(const std::string& name, TStaticSet& structure) {
  Ptr<TStaticSet>& set = workSets_[name];
  if (!set) {
    set = Make<TStaticSet>();
    set->AssignFields(structure);
    set->Open();
  }
  set->EmptyDataSet();
  return *set;
}

void TLayer_Register::freeWorkSets() {
  for (auto& [name, set] : workSets_)
    if (set) set->Finalize();
  workSets_.clear();
}

// Types as the code treats them: 1 takes over the pending changes of the source, 2 adds, 5
// subtracts, 3 subtracts the old and adds the new values. 4 brings the stored totals to the state
// of the source, 6 first cancels the current content and then adds, 7 only asks for a rewrite.
// Answers whether data_ has pending changes.
bool TLayer_Register::ImportData(const Ptr<ILayer>& source, int importType) {
  // 1.
  if (importType == 7) {
    // Nothing is deleted yet: the flag makes the next Commit clear the storage before it writes.
    // This type needs no source layer.
    flags_ |= lrfRewriteStorage;
    return true;
  }
  if (!source) throw EIllegalArgumentException(GetClass(), "ImportData", "Layer = nil");

  // 2. A caption that has been (or will be) imported already.
  bool processed = false;
  // A detail must not be counted twice, so a source is held back when a layer above it was
  // imported already, by its key of alias and ID such as "A,15", or has an import scheme of its
  // own.
  for (Ptr<ILayer> caption = source->GetCaption(); caption && !processed; caption = caption->GetCaption()) {
    const Variant id = caption->GetData() && caption->GetData()->FindField("ID")
                           ? caption->GetData()->FieldByName("ID")->Value()
                           : Variant();
    const std::string key = caption->GetAlias() + "," + (id.IsClear() ? std::string() : id.AsString());
    if (importedDocuments_.count(key) || definition_->Get_ImportConditions(caption->GetAlias())->Count() > 0)
      processed = true;
  }

  // 3.
  Ptr<IParamValues> start = bag({{"Слой", Variant(Ptr<IInterface>(source))},
                                 {"Регистр", self()},
                                 {"ТипИмпорта", Variant(importType)},
                                 {"ЗаголовокОбработан", Variant(processed)},
                                 {"АлиасСхемы", Variant(source->GetAlias())}});
  // Handlers can declare the import done, choose another scheme through "АлиасСхемы", or set
  // "ЗаголовокОбработан" to false to let a held-back detail in after all.
  fire("НачалоИмпорта", start.get());
  if (ParamTrue(*start, "ИмпортВыполнен") || ParamTrue(*start, "ЗаголовокОбработан")) return false;
  const std::string schemeAlias = ParamText(*start, "АлиасСхемы", source->GetAlias());

  TStaticSet& d = *data_->GetData();
  int type = importType;
  // 4.
  if (type == 6) {
    if (!(flags_ & lrfVoided)) {
      voidCurrentContent();
      flags_ |= lrfVoided;
    }
    type = 2;
  }

  if (type == 4) {
    // 5.
    d.EmptyDataSet();
    // The stored totals are read, their sums set to zero and the source added on top, while the
    // read values still hold the stored amounts. With 100 stored and 130 in the source the
    // difference is 30; a combination the source no longer has ends at 0 and gives -100.
    Ptr<IVariables> ctx = CoVariables::Create();
    if (context_->Has(kBudgetRef)) ctx->SetValue(kBudgetRef, context_->Value(kBudgetRef));
    ctx->Assign(context_.get());
    GetCurrentData(ctx, 4);
    // GetCurrentData groups by the register's own dimension fields, so the flag it leaves behind
    // must not block the Commit of this import.
    flags_ &= ~lrfExtraGrouping;
    const std::vector<std::string> sums = sumFields();
    for (d.First(); !d.Eof(); d.Next()) {
      d.Edit();
      for (const std::string& s : sums)
        if (TField* f = d.FindField(s)) SetStoredValue(*f, Variant(0.0));
      d.Post();
    }
    // A source with the register's own alias already has the register's fields and needs no
    // scheme; its rows are added directly, dated today. Any other source goes through its scheme
    // as an ordinary addition.
    if (SameText(source->GetAlias(), GetAlias())) {
      const std::string day = "REG_DATE=" + TodayDigits() + ";";
      performImportInternal(*source, false, 2, day, day,
                            definition_->Get_DimensionKeyFields("", false) + ",DocStateRef,BudgetRef");
    } else {
      ImportData(source, 2);
    }
    // Only the changes stay.
    const int types = d.UpdateRecordTypes();
    // With only unmodified rows in view, deleting until the set looks empty removes those and
    // leaves the changed ones.
    d.SetUpdateRecordTypes(rtUnmodified);
    while (!d.IsEmpty()) {
      d.First();
      d.Delete();
    }
    d.SetUpdateRecordTypes(types);
    keepChangesOnly();
  } else {
    // 6.
    if (type == 1 && !source->GetUpdatesPending()) return false;
    Ptr<IList> schemes = definition_->Get_ImportConditions(schemeAlias);
    if (!schemes || schemes->Count() == 0)
      throw Exception("Учётный регистр: нет схемы импорта, соответствующей данному слою");
    // Exactly one scheme must fit, because with two it would be undecided which mapping applies.
    if (schemes->Count() > 1)
      throw Exception("Учётный регистр: Более одной схемы импорта соответствует данному слою");
    auto scheme = Query<TLayerRegisterImportDef>(schemes->Get(0).AsInterface());
    if (!scheme) throw Exception("Учётный регистр: схема импорта не прочитана");
    const auto& details = scheme->GetDetails();

    TStaticSet& src = *source->GetData();
    // Deleted and filtered-out records have to be visited as well, so the view of the source is
    // widened for the loop. The settings are put back both after an exception and after a normal
    // end.
    src.BeginUpdate();
    const int types = src.UpdateRecordTypes();
    const bool filtered = src.Filtered();
    src.SetFiltered(false);
    src.SetUpdateRecordTypes(rtAll);
    try {
      for (src.First(); !src.Eof(); src.Next()) {
        const int status = src.UpdateStatus();
        // A changed record, or any record when the source has changed details, takes part whatever
        // the type. Beyond that type 2 takes every record that is not deleted, type 5 every one
        // that is not inserted, and type 3 all. getDefaultOptionsForRecord can still set the
        // operation to 0.
        const bool takesPart = status != usUnmodified || source->HasChangedDetails() ||
                               (type == 5 && status != usInserted) || (type == 2 && status != usDeleted) ||
                               type == 3;
        if (!takesPart) continue;
        std::string mapping = scheme->GetCommonMapping();
        int operation = 0;
        std::string date, newName, oldName;
        getDefaultOptionsForRecord(*source, src, type, *scheme, operation, date, newName, oldName);
        Ptr<IParamValues> b = bag({{"Слой", Variant(Ptr<IInterface>(source))},
                                   {"Регистр", self()},
                                   {"ТребуетсяИмпорт", Variant(operation)},
                                   {"ИмяСостояния", Variant(newName)},
                                   {"ИмяСостоянияПредыдущее", Variant(oldName)},
                                   {"УчетнаяДата", Variant(date)},
                                   {"Маппинг", Variant(mapping)}});
        // Handlers may replace the operation, both states, the date and the mapping. A record
        // skipped here is not entered among the imported documents, so it does not hold back its
        // details later on that account.
        fire("НачалоИмпортаДокумента", b.get());
        operation = ParamInt(*b, "ТребуетсяИмпорт", operation);
        if (ParamTrue(*b, "ИмпортВыполнен") || operation == 0) continue;
        newName = ParamText(*b, "ИмяСостояния", newName);
        oldName = ParamText(*b, "ИмяСостоянияПредыдущее", oldName);
        date = ParamText(*b, "УчетнаяДата", date);
        mapping = ParamText(*b, "Маппинг", mapping);
        if (auto* l = dynamic_cast<TLayer*>(source.get())) mapping = l->ReplaceConstsInText(mapping);
        // Not constant, because the details receive it by reference: a state set by a handler in
        // one detail entry holds for the entries after it.
        int newCode = newName.empty() ? 0 : definition_->Get_StateCodeByName(newName);
        const int oldCode = oldName.empty() ? 0 : definition_->Get_StateCodeByName(oldName);
        if (details.empty())
          throw Exception("Учётный регистр: Не задано операций для импорта данных по слою " + source->GetAlias());
        for (const auto& entry : details)
          iterateDetailsImportData(*source, entry->GetDetailPath(), oldCode, newCode, "", mapping, date, operation,
                                   entry->GetDetailPath(), entry.get());
        const Variant id = src.FindField("ID") ? src.FieldByName("ID")->Value() : Variant();
        // The key has the same form as the one the caption check builds, which is how later detail
        // sources recognize this document.
        importedDocuments_.insert(source->GetAlias() + "," + (id.IsClear() ? std::string() : id.AsString()));
        fire("ОкончаниеИмпортаДокумента", bag({{"Слой", Variant(Ptr<IInterface>(source))},
                                               {"Регистр", self()},
                                               {"ТипИмпорта", Variant(operation)},
                                               {"ИмяСостояния", Variant(newName)}})
                                              .get());
      }
    } catch (...) {
      src.SetUpdateRecordTypes(types);
      src.SetFiltered(filtered);
      src.EndUpdate();
      throw;
    }
    src.SetUpdateRecordTypes(types);
    src.SetFiltered(filtered);
    src.EndUpdate();
  }

  // 8.
  const bool pending = d.UpdatesPending();
  fire("ОкончаниеИмпорта",
       bag({{"Слой", Variant(Ptr<IInterface>(source))}, {"Регистр", self()}, {"ТипИмпорта", Variant(importType)}})
           .get());
  // The working sets keep the structure of this source, and a later source with the same alias may
  // have other fields.
  freeWorkSets();
  return pending;
}

// Proposes operation, date and states for one record. The document's state names are translated
// into register codes, where 0 means that a document in this state does not belong in the
// register. The operation follows from the change between the old and the new code.
void TLayer_Register::getDefaultOptionsForRecord(ILayer& source, TStaticSet& data, int importType,
                                                 TLayerRegisterImportDef& scheme, int& operation, std::string& date,
                                                 std::string& newName, std::string& oldName) {
  // 1.
  operation = importType;
  date = TodayDotted();
  // 2.
  const int status = data.UpdateStatus();
  TField* state = data.FindField("DocStateRef");
  const int newState = state && !state->IsNull() ? state->AsInteger() : 0;
  int oldState = newState;
  // Only modified and deleted records have a separate read state; for others the old state equals
  // the new one.
  if (state && (status == usModified || status == usDeleted)) {
    Variant old = data.GetCacheValue(state);
    oldState = old.IsClear() ? 0 : old.AsInt();
  }
  newName = GetStateName(newState);
  oldName = GetStateName(oldState);
  // 3.
  Ptr<IParamValues> b = bag({{"Регистр", self()},
                             {"Слой", Variant(Ptr<IInterface>(static_cast<ILayer*>(&source)))},
                             {"СхемаИмпорта", Variant(scheme.Get_Alias())},
                             {"ИмяСтарое", Variant(oldName)},
                             {"Имя", Variant(newName)}});
  fire("ПолучитьИмяСостояния", b.get());
  oldName = ParamText(*b, "ИмяСтарое", oldName);
  newName = ParamText(*b, "Имя", newName);
  // When the state did not change and a handler supplied only the new name, the old name follows
  // it, so the document is not taken for one that just entered the register.
  if (newState == oldState && oldName.empty()) oldName = newName;
  // 4.
  const auto& translation = scheme.GetStatesTranslation();
  auto translate = [&](const std::string& name) {
    for (const auto& [from, to] : translation)
      if (SameText(from, name)) return IntText(to);
    return 0;
  };
  // A scheme without a translation treats every state as belonging to the register, with code 1 on
  // both sides. With one, a name missing from it gives 0.
  int newCode = 1, oldCode = 1;
  if (!translation.empty()) {
    newCode = translate(newName);
    oldCode = translate(oldName);
  }
  // 5.
  if (newCode == 0 && oldCode == 0) operation = 0;
  // 6.
  if (status == usDeleted) {
    // A deleted document is subtracted under the state it had, if that state counted. An import
    // that only adds leaves it alone.
    newCode = oldCode;
    operation = oldCode != 0 ? 5 : 0;
    if (importType == 2) operation = 0;
  } else if (status == usInserted) {
    oldCode = newCode;
    operation = newCode != 0 ? 2 : 0;
    if (importType == 5) operation = 0;
  } else if (newCode != oldCode) {
    // From 0 to 2 the document enters and is added (2); from 2 to 0 it leaves and is subtracted
    // (5); from 1 to 3 it is subtracted under the old state and added under the new (3). Equal
    // codes other than 0 keep the requested type. The next line drops results that a pure addition
    // or subtraction must not produce.
    operation = newCode == 0 ? 5 : oldCode == 0 ? 2 : 3;
    if (operation != 0 && ((importType == 2 && newCode == 0) || (importType == 5 && oldCode == 0))) operation = 0;
  }
  // 7.
  newName = definition_->Get_StateNameByCode(newCode);
  oldName = definition_->Get_StateNameByCode(oldCode);
}

// Follows a dotted detail path down from the current record, calling itself for each step, and
// runs the operations of the entry at its end. The texts and the operation are passed by value, so
// a change made for one branch does not reach its neighbours; newCode is shared. The entry pointer
// must be a TLayerRegisterImportDetailImpl.
void TLayer_Register::iterateDetailsImportData(ILayer& layer, const std::string& path, int oldCode, int& newCode,
                                               std::string fixedMapping, std::string mapping, std::string date,
                                               int operation, const std::string& entryPath, const void* entry) {
  auto* detailEntry = static_cast<const TLayerRegisterImportDetailImpl*>(entry);
  TStaticSet& data = *layer.GetData();
  if (!path.empty()) {
    // 1.
    const auto dot = path.find('.');
    // For the path "A.B" the first step takes detail A and goes through its rows, and for each of
    // them detail B is imported. The source events are fired only for the last step.
    const std::string head = dot == std::string::npos ? path : path.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    Ptr<ILayer> detail = layer.GetDetail(head);
    // A source without this detail contributes nothing for the entry, and the import goes on.
    if (!detail) return;
    const TBookmark mark = data.GetBookmark();
    if (rest.empty()) {
      Ptr<IParamValues> b = bag({{"Слой", Variant(Ptr<IInterface>(detail))},
                                 {"Регистр", self()},
                                 {"Детализация", Variant(entryPath)},
                                 {"ТребуетсяИмпорт", Variant(operation)},
                                 {"УчетнаяДата", Variant(date)},
                                 {"Маппинг", Variant(mapping)}});
      fire("ДоИмпортаИсточника", b.get());
      operation = ParamInt(*b, "ТребуетсяИмпорт", operation);
      if (ParamTrue(*b, "ИмпортВыполнен") || operation == 0) {
        data.GotoBookmark(mark);
        return;
      }
      date = ParamText(*b, "УчетнаяДата", date);
      mapping = ParamText(*b, "Маппинг", mapping);
      if (b->CheckValue("ИмяСостояния")) newCode = definition_->Get_StateCodeByName(ParamText(*b, "ИмяСостояния", ""));
    }
    // Fields of this level are turned into fixed texts before going down, since further down the
    // same names would be looked up in the detail's rows. Values gathered on higher levels are
    // carried along in the fixed mapping.
    if (!mapping.empty()) ReplaceFieldsInMapping(mapping, data, fixedMapping);
    if (!rest.empty()) {
      TStaticSet& rows = *detail->GetData();
      for (rows.First(); !rows.Eof(); rows.Next())
        iterateDetailsImportData(*detail, rest, oldCode, newCode, fixedMapping, mapping, date, operation, entryPath,
                                 entry);
    } else {
      iterateDetailsImportData(*detail, "", oldCode, newCode, fixedMapping, mapping, date, operation, entryPath,
                               entry);
      fire("ПослеИмпортаИсточника", bag({{"Слой", Variant(Ptr<IInterface>(detail))},
                                         {"Регистр", self()},
                                         {"Детализация", Variant(entryPath)}})
                                        .get());
    }
    data.GotoBookmark(mark);
    return;
  }

  // 2. The rows of the layer itself.
  const bool single = entryPath.empty();
  // An empty entry path means the document record itself, so only the current record may be
  // imported. Its place and ID are noted here to check it again under a filter.
  const TBookmark mark = data.GetBookmark();
  const Variant markId = data.FindField("ID") ? data.FieldByName("ID")->Value() : Variant();
  auto* tl = dynamic_cast<TLayer*>(&layer);
  auto consts = [&](const std::string& t) { return tl ? tl->ReplaceConstsInText(t) : t; };
  for (const auto& op : detailEntry->GetOperations()) {
    std::string opMapping = op->GetFieldMapping(), keys = op->GetKeys(), filter = op->GetFilter();
    std::string opDate = date;
    Ptr<IParamValues> b = bag({{"Слой", Variant(Ptr<IInterface>(static_cast<ILayer*>(&layer)))},
                               {"Регистр", self()},
                               {"ТипИмпорта", Variant(operation)},
                               {"Детализация", Variant(entryPath)},
                               {"Операция", Variant(op->GetNumber())},
                               {"Фильтр", Variant(filter)},
                               {"УчетнаяДата", Variant(opDate)},
                               {"Маппинг", Variant(opMapping)},
                               {"Ключи", Variant(keys)}});
    fire("ДоОперацииИмпорта", b.get());
    // Handlers may have moved or filtered the source, so each operation starts from the same
    // record without a filter.
    data.SetFiltered(false);
    data.GotoBookmark(mark);
    opDate = ParamText(*b, "УчетнаяДата", opDate);
    opMapping = ParamText(*b, "Маппинг", opMapping);
    keys = ParamText(*b, "Ключи", keys);
    filter = ParamText(*b, "Фильтр", filter);
    if (b->CheckValue("ИмяСостояния")) newCode = definition_->Get_StateCodeByName(ParamText(*b, "ИмяСостояния", ""));
    if (!filter.empty()) {
      data.SetFilter(consts(filter));
      data.SetFiltered(true);
    }
    bool go = false;
    if (single) {
      const Variant id = data.FindField("ID") ? data.FieldByName("ID")->Value() : Variant();
      // A filter that excludes the current record moves the cursor elsewhere; a different ID then
      // shows that the operation does not apply to this document. Without an ID field both values
      // are empty and the operation runs.
      go = id.IsClear() == markId.IsClear() && (id.IsClear() || id.AsString() == markId.AsString());
    } else {
      // Deleted rows count too: they are what a deleted document subtracts.
      const int types = data.UpdateRecordTypes();
      data.SetUpdateRecordTypes(rtAll);
      go = !data.IsEmpty();
      data.SetUpdateRecordTypes(types);
    }
    if (go) {
      // Given keys are extended by state, budget, delta flag and date, so amounts of different
      // states or days are not merged. Empty keys become "*", and the rows are then appended
      // without a search for an existing total.
      std::string k = replaceDimensionNamesInText(keys);
      k = Trim(k).empty() ? "*" : k + ",DocStateRef,BudgetRef," + kDeltaField + "," + kRegDate;
      const std::string day = DayDigits(opDate);
      // The parts are put in front one after another, so the order is fixed values, common
      // mapping, operation mapping, then state and date. From A="x", B=1 and S=T comes
      // A="x";B=1;S=T;DocStateRef=2;REG_DATE=20240315; for state code 2 on that day.
      std::string base = PrepareMappingStr(consts(opMapping)) + ";";
      if (!mapping.empty()) base = PrepareMappingStr(mapping) + ";" + base;
      if (!fixedMapping.empty()) base = PrepareMappingStr(fixedMapping) + ";" + base;
      // The subtracting side carries the old state but the same accounting date as the adding
      // side, so a correction is booked on the day of the import.
      const std::string oldMapping =
          base + "DocStateRef=" + std::to_string(oldCode) + ";" + kRegDate + "=" + day + ";";
      const std::string newMapping = base + "DocStateRef=" + std::to_string(newCode) + ";REG_DATE=" + day + ";";
      performImportInternal(layer, single, operation, oldMapping, newMapping, k);
    }
    fire("ПослеОперацииИмпорта", bag({{"Слой", Variant(Ptr<IInterface>(static_cast<ILayer*>(&layer)))},
                                      {"Регистр", self()},
                                      {"Детализация", Variant(entryPath)},
                                      {"Операция", Variant(op->GetNumber())}})
                                     .get());
    data.SetFiltered(false);
    data.GotoBookmark(mark);
  }
}

// Sorts the source rows into those to add, to subtract and to compare, converts them through the
// mappings into one working set with the register's structure, removes what cancels out and merges
// the rest into data_. Old rows use the old mapping and new rows the new one.
void TLayer_Register::performImportInternal(ILayer& source, bool single, int type, const std::string& oldMapping,
                                            const std::string& newMapping, const std::string& keys) {
  TStaticSet& src = *source.GetData();
  TStaticSet& d = *data_->GetData();
  const std::string alias = source.GetAlias();
  TStaticSet& cur = workSet(alias, src);
  TStaticSet& neg = workSet(alias + "(Neg)", src);
  TStaticSet* diff = type == 1 ? &workSet(alias + "(Diff)", src) : nullptr;
  TStaticSet& self = workSet(GetAlias() + "(Self)", d);
  TStaticSet& diff0 = workSet(GetAlias() + "(Diff0)", d);
  TStaticSet& diff1 = workSet(GetAlias() + "(Diff1)", d);
  const std::string sums = sumSelfMapping(false), negSums = sumSelfMapping(true);

  // 1.
  const int types = src.UpdateRecordTypes();
  src.SetUpdateRecordTypes(rtAll);
  // The record is recognized by its buffer, not its ID, so the loop can pick out a single one even
  // when no ID has been assigned yet.
  const TRecordBuffer only = src.CurrentBuffer();
  auto take = [&](TStaticSet& into, bool readValues) {
    into.Append();
    CopyRecord(src, into, readValues);
    into.Post();
  };
  for (src.First(); !src.Eof(); src.Next()) {
    if (single && src.CurrentBuffer() != only) continue;
    const int status = src.UpdateStatus();
    // Modified and deleted records are subtracted with the values that were read, since those are
    // what the register received earlier; an unmodified one is subtracted with its current values.
    const bool hasRead = status == usModified || status == usDeleted;
    if (status != usInserted &&
        ((type == 5) || (type == 1 && status == usDeleted) || (type == 3)))
      take(neg, hasRead);
    // A modified record under type 3 goes to neg with its old values and to cur with the new ones;
    // under type 1 the old values go to diff instead. Inserted records are only added, and for
    // type 5 nothing reaches cur.
    if (((type == 2 || type == 3) && status != usDeleted) || (type == 1 && status == usInserted)) {
      take(cur, false);
    } else if (type == 1 && status == usModified) {
      take(*diff, true);
      take(cur, false);
    }
  }
  src.SetUpdateRecordTypes(types);
  if (single) src.SetCurrentBuffer(only);

  // The flag is set to 0 so that Commit writes a changed total as a difference.
  const std::string zero = std::string(kDeltaField) + "=0";
  // 2.
  if (!cur.IsEmpty())
    self.GroupData(&cur, "keys=" + keys + ";insert=true;default=true;" + newMapping + ";" + zero + ";" + sums);
  // 3.
  auto negate = [&](TStaticSet& from, const std::string& selfKeys) {
    // Takes two steps because the mapping reads fields of the source while the sign belongs to the
    // register's sum fields: the rows are first converted into the register's structure, then
    // their sums are negated, and only then do they join self.
    diff0.EmptyDataSet();
    diff1.EmptyDataSet();
    diff0.GroupData(&from, "keys=*;insert=true;default=true;" + oldMapping);
    diff1.GroupData(&diff0, "keys=*;insert=true;" + negSums);
    self.GroupData(&diff1, "keys=" + selfKeys + ";insert=true;default=true;" + sums + ";" + zero);
  };
  if (!neg.IsEmpty()) negate(neg, keys);
  // 4.
  if (diff && !diff->IsEmpty())
    negate(*diff, "ID,DocStateRef,REG_DATE," + definition_->Get_DimensionKeyFields("", false));
  // 5. Rows whose sums cancel out leave no trace.
  const std::vector<std::string> sumList = sumFields();
  if (!sumList.empty()) {
    // Delete already leaves the cursor on the following row, so Next is called only for rows that
    // stay. A document imported unchanged gives 100 and -100, the sum 0 falls under one hundredth,
    // and the row disappears. A row stays if even one of its sums is large enough.
    for (self.First(); !self.Eof();) {
      bool small = true;
      for (const std::string& s : sumList)
        if (TField* f = self.FindField(s))
          if (std::fabs(AsNumber(f->Value())) >= 0.01) small = false;
      if (small)
        self.Delete();
      else
        self.Next();
    }
  }
  // 6. Existing totals receive the changes; new combinations are added.
  if (!self.IsEmpty()) {
    // With "*" the list stays empty and every row is appended as new. Otherwise only keys that
    // both sets have take part in the search, since a field missing on one side could not be
    // compared.
    const std::vector<std::string> keyList = keys == "*" ? std::vector<std::string>{} : Items(keys);
    std::vector<std::string> present;
    for (const std::string& k : keyList)
      if (d.FindField(k) && self.FindField(k)) present.push_back(k);
    const int dtypes = d.UpdateRecordTypes();
    d.SetUpdateRecordTypes(rtAllButDeleted);
    for (self.First(); !self.Eof(); self.Next()) {
      bool found = false;
      if (!present.empty()) {
        std::vector<Variant> values;
        for (const std::string& k : present) values.push_back(self.FieldByName(k)->Value());
        found = d.Locate(Joined(present, ";"), values);
      }
      // An existing total of 100 that meets a row of -30 becomes 70, and only the sums change. A
      // row without a match is appended with its fields except ID.
      if (found) {
        d.Edit();
        for (const std::string& s : sumList)
          if (TField* f = d.FindField(s)) SetStoredValue(*f, Variant(AsNumber(f->Value()) + AsNumber(self.FieldByName(s)->Value())));
        d.Post();
      } else {
        d.Append();
        for (int i = 0; i < self.FieldCount(); ++i) {
          TField* f = self.Fields(i);
          if (SameText(f->FieldName(), "ID") || f->Calculated()) continue;
          if (TField* t = d.FindField(f->FieldName())) SetStoredValue(*t, f->Value());
        }
        d.Post();
      }
    }
    d.SetUpdateRecordTypes(dtypes);
  }
}

// Reads the current totals through a second register, so this one's rows stay as they are, and
// imports them as a subtraction. With the keys "*" a total of 100 leaves a new row of -100 dated
// today beside whatever data_ already holds, so that after saving both cancel out.
void TLayer_Register::voidCurrentContent() {
  Ptr<TLayer_Register> second = Create(definition_, 0);
  Ptr<IVariables> ctx = CoVariables::Create();
  if (context_->Has(kBudgetRef)) ctx->SetValue(kBudgetRef, context_->Value(kBudgetRef));
  ctx->Assign(context_.get());
  second->GetCurrentData(ctx, 5);
  if (!second->GetData()->IsEmpty()) {
    const std::string day = "REG_DATE=" + TodayDigits();
    performImportInternal(*second, false, 5, day, day, "*");
  }
  second->Finalize();
}

// Replaces totals by their changes: a row read as 100 and now 130 becomes an inserted row of 30,
// and rows without a change worth storing are dropped. As inserted rows they are written whole by
// Commit, so the difference is not taken a second time.
void TLayer_Register::keepChangesOnly() {
  TStaticSet& d = *data_->GetData();
  auto work = Make<TStaticSet>();
  work->AssignFields(d);
  work->Open();
  const std::vector<std::string> sums = sumFields();
  // A total the import added (no read values) is a change as a whole.
  for (d.First(); !d.Eof(); d.Next()) pumpRecordIntoRegister(d, *work, d.UpdateStatus() != usInserted, sums);
  d.EmptyDataSet();
  d.PumpData(*work, usInserted);
  work->Finalize();
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// The register definitions whose "Алиас" equals the name (values compared,
// never a condition text).
Ptr<IList> RegistersNamed(const std::string& name) {
  Ptr<ILayersEntityManager> em = SystemLayersEntityManager();
  Ptr<ILayerEntityListEx> list = em ? em->GetEntities(kLayerRegistersAlias) : nullptr;
  return list ? list->MatchList("Алиас", name) : nullptr;
}

}  // namespace

// Connects registers to the layers manager through three hooks: creating one by alias, telling
// whether an alias names one, and listing the aliases. It has to run before the manager is asked
// for a register.
void InitModule_uLayerRegister() {
  LayersManagerHooks().CreateRegisterLayer = [](TLayersManager&, const std::string& alias,
                                                int options) -> Ptr<ILayer> {
    Ptr<IList> found = RegistersNamed(alias);
    // An alias has to name exactly one definition; with none or several no register is created and
    // the manager gets nil.
    if (!found || found->Count() != 1) return nullptr;
    auto def = Query<ILayerRegisterDef>(found->Get(0).AsInterface());
    if (!def) return nullptr;
    Ptr<TLayer_Register> reg = TLayer_Register::Create(def, static_cast<TLayerOptions>(options));
    reg->GetCustomizers()->Add(
        Variant(Ptr<IInterface>(static_cast<IObjectCustomizer*>(Make<TLayerViewsCustomizer>(options).get()))));
    return Ptr<ILayer>(static_cast<ILayer*>(reg.get()));
  };
  LayersManagerHooks().RegisterLayerSupported = [](const std::string& alias) {
    // Asked for every name the object factory looks for: a store without
    // the register definitions has no register.
    try {
      Ptr<IList> found = RegistersNamed(alias);
      return found && found->Count() > 0;
    } catch (const std::exception&) {
      return false;
    }
  };
  LayersManagerHooks().RegisterLayerAliases = [] {
    std::vector<std::string> aliases;
    Ptr<ILayersEntityManager> em = SystemLayersEntityManager();
    Ptr<ILayerEntityListEx> list = em ? em->GetEntities(kLayerRegistersAlias) : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto def = Query<ILayerRegisterDef>(list->Get(i).AsInterface())) aliases.push_back(def->Get_Alias());
    return aliases;
  };
}

}  // namespace vt
