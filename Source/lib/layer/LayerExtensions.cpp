/*
 * Applies extension records, rows of LayerData that belong to an extension layer, to a dataset in
 * memory: layer descriptions (mode 0), field descriptions (mode 1) or the data of a system layer
 * (mode -1). CustomizeLayerDescription_Extensions builds one TExtensionRun, whose Run loads the
 * extension's fields and records, works out which columns to copy and which to match on, then
 * edits, appends or deletes target rows record by record. Formulas parsed from the reference row
 * run before the records (filling the records) and after them (regrouping or filling the target).
 * Layer rows, field lists and extension records come from a mutex-guarded cache shared by the
 * module, so edits to extension data show up after the cache is dropped. InstallLayerExtensions
 * hooks modes 0 and 1 into the reading of descriptions.
 */
#include "lib/layer/LayerExtensions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayerFieldsDescription.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SqlDialect.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The first two fields must exist in an extension layer, or loadFields refuses it. The adding and
// deleting fields are optional: without them adding is permitted and nothing is deleted.
constexpr const char* kDisabledField = "Extensions_Отключено";
constexpr const char* kPriorityField = "Extensions_Приоритет";
constexpr const char* kAddingField = "Extensions_ДобавлениеЗаписи";
constexpr const char* kDeletingField = "Extensions_УдалениеЗаписи";
constexpr const char* kModifiedField = kExtensionsModifiedField;
// A NULL in an extension record means "leave the target's value alone", so clearing a value needs
// this marker text of its own.
constexpr const char* kNullText = "<!--NULL-->";

// ---- reference rows of system-data extensions (module-wide) ---------------------

struct TRefRow {
  // Keys and FieldMap hold comma lists of "target=extension" pairs as read by NamePairs. Formulas
  // holds the text for ParseLayerExtensionFormulas. An empty Keys or FieldMap makes Run derive
  // that list from the extension's fields.
  std::string LayerAlias, ExtAlias, Keys, FieldMap, Controller, Formulas;
  bool AllowAdding = false, AllowDeleting = false;
};

// The rows of a select, copied out of its dataset.
struct TRows {
  // Names and each inner vector of Rows run in the same column order, so an index found in Names
  // addresses the value in a row.
  std::vector<std::string> Names;
  std::vector<std::vector<Variant>> Rows;
  int RecordCount() const { return static_cast<int>(Rows.size()); }
  int FieldCount() const { return static_cast<int>(Names.size()); }
  const Variant& Value(int row, int field) const { return Rows.at(row).at(field); }
  const Variant& Value(int row, const std::string& name) const {
    // The name is matched without regard to case. An unknown name raises instead of giving an
    // empty value, so a misspelt column is not mistaken for NULL.
    for (std::size_t k = 0; k < Names.size(); ++k)
      if (SameText(Names[k], name)) return Rows.at(row)[k];
    throw Exception("в выборке нет поля " + name);
  }
};

// mu guards all the other members. It is released while a select runs, so a slow database does not
// hold up threads whose rows are already here.
struct TRefCache {
  std::mutex mu;
  // Kept apart from rows.empty(), because "read, and there are none" is also a result that need
  // not be read again.
  bool loaded = false;
  std::vector<TRefRow> rows;
  // The extension layers as read by the selects below, by database and
  // statement with its values: every description read until the cache is
  // dropped applies the same extensions.
  std::map<std::string, std::shared_ptr<const TRows>> kept;
};

TRefCache& RefCache() {
  // Created on first use and not freed, so the reset handler registered here can keep the raw
  // pointer for the life of the process. The static initializer also makes sure the handler is
  // registered once.
  static TRefCache* c = [] {
    auto* r = new TRefCache;
    RegisterGlobalReset([r] {
      std::lock_guard<std::mutex> g(r->mu);
      r->loaded = false;
      r->rows.clear();
      r->kept.clear();
    });
    return r;
  }();
  return *c;
}

// Source of temporary IDs for appended rows. It counts down from 0, giving -1, -2 and so on, and
// being atomic it gives two threads different numbers.
std::atomic<int>& NewIdCounter() {
  static std::atomic<int> counter{0};
  return counter;
}

std::string Text(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// Reads a flag that may be stored as a number or as text. NULL, blank text and " 0 " are false,
// but text is compared literally, so "00" counts as true.
bool NonZero(const Variant& v) {
  if (v.IsClear()) return false;
  if (v.IsString()) {
    const std::string t = Trim(v.AsString());
    return !t.empty() && t != "0";
  }
  return v.AsDouble() != 0;
}

// A select with positional values, on a query manager of its own over the
// target's database.
Ptr<TStaticSet> Select(TQueryManager& qm, const std::string& sql, const std::vector<Variant>& values) {
  // Parameters left from an earlier statement would mix with the new p0, p1 and so on, so they are
  // cleared before the binding and again after the result is taken.
  qm.ResetParams();
  int i = 0;
  for (const Variant& v : values) {
    const bool text = v.IsString();
    // Values that are not strings are bound as 8-byte integers, so callers should pass just
    // strings and whole numbers. An empty string is declared with size 1 to avoid a zero-length
    // parameter.
    qm.CheckParamData("p" + std::to_string(i++), text ? TDbFieldType::String : TDbFieldType::Integer,
                      text ? static_cast<int>(std::max<std::size_t>(v.AsString().size(), 1)) : 8, v);
  }
  qm.ProcessQuery(true, sql);
  Ptr<TStaticSet> r = qm.GetSource();
  qm.ResetParams();
  return r;
}

// Select, its rows kept in the extension cache until it is dropped.
std::shared_ptr<const TRows> KeptSelect(TQueryManager& qm, const std::string& sql, const std::vector<Variant>& values) {
  // The key joins the database object's address, the database name, the statement and the values.
  // The "s" or "i" before each value keeps the text 5 and the number 5 apart.
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(qm.Database().get())) + '\n' +
                    (qm.Database() ? qm.Database()->Settings().Database : std::string()) + '\n' + sql;
  for (const Variant& v : values) key += '\n' + std::string(v.IsString() ? "s" : "i") + v.AsString();
  auto& c = RefCache();
  {
    std::lock_guard<std::mutex> g(c.mu);
    if (auto it = c.kept.find(key); it != c.kept.end()) return it->second;
  }
  // Runs without the lock, so two threads may read the same rows at once. emplace below keeps the
  // entry that arrived first, and both callers get that one.
  Ptr<TStaticSet> r = Select(qm, sql, values);
  auto rows = std::make_shared<TRows>();
  for (int k = 0; k < r->FieldCount(); ++k) rows->Names.push_back(r->Fields(k)->FieldName());
  for (int i = 0; i < r->RecordCount(); ++i) {
    std::vector<Variant> row;
    for (int k = 0; k < r->FieldCount(); ++k) row.push_back(r->Value(i, k));
    rows->Rows.push_back(std::move(row));
  }
  // Callers hold the rows through a shared pointer to const, so dropping the cache in the meantime
  // does not take them away.
  std::lock_guard<std::mutex> g(c.mu);
  return c.kept.emplace(std::move(key), std::move(rows)).first->second;
}

// The first row of Vozadi of an alias (any case): ID, ReadOnly, TableName.
std::optional<std::vector<Variant>> LayerRow(TQueryManager& qm, const std::string& alias) {
  // The result is addressed by position elsewhere: 0 is ID, 1 is ReadOnly, 2 is TableName. Keep
  // that order when changing the select. When several rows share an alias, the first one returned
  // is used.
  std::shared_ptr<const TRows> r = KeptSelect(
      qm, "select ID, ReadOnly, TableName from Vozadi where Upper(Alias)=Upper(CAST(? AS VARCHAR(255)))", {Variant(alias)});
  if (r->RecordCount() == 0) return std::nullopt;
  return r->Rows.front();
}

void LoadRefRows(TQueryManager& qm) {
  auto& c = RefCache();
  {
    std::lock_guard<std::mutex> g(c.mu);
    if (c.loaded) return;
  }
  std::vector<TRefRow> rows;
  // Without a reference layer the list stays empty but is still marked as loaded below, so the
  // lookup is not repeated until the cache is dropped.
  if (auto ref = LayerRow(qm, kSystemDataExtensionsRefAlias)) {
    Ptr<TStaticSet> r = Select(qm,
                                 "SELECT STRFIELD00 LAYERALIAS, STRFIELD01 EXTALIAS, STRFIELD02 KEYS, STRFIELD03 FIELDMAP, "
                                 "STRFIELD04 CONTROLLER, STRFIELD05 FORMULAS, INTFIELD01 AllowAdding, INTFIELD02 "
                                 "AllowDeleting FROM LayerData WHERE LayerRef=? AND (INTFIELD00=0 OR INTFIELD00 is NULL)",
                                 {(*ref)[0]});
    for (int i = 0; i < r->RecordCount(); ++i) {
      TRefRow row;
      row.LayerAlias = Text(r->Value(i, "LAYERALIAS"));
      row.ExtAlias = Text(r->Value(i, "EXTALIAS"));
      row.Keys = Text(r->Value(i, "KEYS"));
      row.FieldMap = Text(r->Value(i, "FIELDMAP"));
      row.Controller = Text(r->Value(i, "CONTROLLER"));
      row.Formulas = Text(r->Value(i, "FORMULAS"));
      row.AllowAdding = NonZero(r->Value(i, "AllowAdding"));
      row.AllowDeleting = NonZero(r->Value(i, "AllowDeleting"));
      rows.push_back(std::move(row));
    }
  }
  // The finished list is swapped in together with the flag under one lock, so FindRefRow does not
  // see a half-filled list.
  std::lock_guard<std::mutex> g(c.mu);
  c.rows = std::move(rows);
  c.loaded = true;
}

// Returns a copy, since another thread may clear the list as soon as the lock is released. The
// first row with the alias wins.
std::optional<TRefRow> FindRefRow(const std::string& alias) {
  auto& c = RefCache();
  std::lock_guard<std::mutex> g(c.mu);
  for (auto& r : c.rows)
    if (SameText(r.LayerAlias, alias)) return r;
  return std::nullopt;
}

// ---- extension fields and records -----------------------------------------------

struct TExtField {
  std::string ID, Name, DBName;
  int Role = 0;
  int Validate = 0;
};

// Names are folded on both writing and reading, so access ignores case. Get gives an empty Variant
// for a field that is absent as well as for one that is NULL; use field() of the run to tell
// whether the extension layer has the field.
struct TExtRecord {
  Variant ID;
  std::map<std::string, Variant> Values;  // folded field name -> value
  bool Has(const std::string& name) const { return Values.count(FoldCase(name)) > 0; }
  Variant Get(const std::string& name) const {
    auto it = Values.find(FoldCase(name));
    return it == Values.end() ? Variant() : it->second;
  }
  void Set(const std::string& name, const Variant& v) { Values[FoldCase(name)] = v; }
};

// A column of LayerData (or pieces joined) as SQL; raises on a name that
// is not an identifier.
std::string ColumnSql(const TExtField& f) {
  // Column names go into the SQL text itself and cannot be bound as parameters, hence the check on
  // each of them.
  auto check = [&](const std::string& name) {
    if (!IsSqlIdentifier(name))
      throw Exception("поле " + f.Name + " слоя расширений имеет недопустимое имя колонки \"" + name + "\"");
    return name;
  };
  if (f.DBName.find(',') == std::string::npos) return check(Trim(f.DBName));
  std::string out;
  for (const std::string& piece : Split(f.DBName, ',')) {
    if (!out.empty()) out += "||";
    // A field may be spread over several columns: "A, B" becomes COALESCE(A,'')||COALESCE(B,'').
    // Without COALESCE one NULL piece would turn the whole joined text into NULL.
    out += "COALESCE(" + check(Trim(piece)) + ",'')";
  }
  return out;
}

// Splits a comma text at commas outside quotes; quoted items lose their
// quotes.
std::vector<std::string> SplitQuoted(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string cur;
  // Holds the open quote character, or 0 outside quotes. Only the same character closes it, so an
  // apostrophe inside double quotes is plain text. For example, X,"a,b" gives X and a,b.
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        cur += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == separator) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  // The last item is added even when empty, so the result has at least one item and a trailing
  // separator yields an empty one.
  out.push_back(cur);
  return out;
}

// Splits at ";" outside single or double quotes, keeping the quotes.
std::vector<std::string> SplitQuotedKeep(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  // The quotes stay in the pieces because SplitQuoted still needs them later to tell commas inside
  // a parameter from those between parameters. A ";" inside quotes does not end an operation.
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  return out;
}

// Pairs of "name" or "target=extension" items.
std::vector<std::pair<std::string, std::string>> NamePairs(const std::string& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& raw : Split(list, ',')) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    // Splits at the first "=". "A=B, C" gives (A, B) and (C, C): a lone name stands for both
    // sides, and empty items are dropped.
    const auto eq = item.find('=');
    if (eq == std::string::npos)
      out.emplace_back(item, item);
    else
      out.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return out;
}

// First count UTF-8 characters of a text from a character offset.
std::string Utf8Slice(const std::string& s, std::size_t fromChar, std::size_t count) {
  std::size_t ch = 0, i = 0, start = std::string::npos;
  for (; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a cut falls between
    // characters. For "Жук1" with offset 1 and count 2, start becomes byte 2 and the loop stops at
    // byte 6, giving "ук". An offset past the end gives an empty text.
    if ((c & 0xC0) == 0x80) continue;
    if (ch == fromChar) start = i;
    if (ch == fromChar + count) break;
    ++ch;
  }
  if (start == std::string::npos) return std::string();
  return s.substr(start, i - start);
}

// One pass of extensions over one target. Run appends to the member lists without clearing them,
// so an object serves a single Run. The target is held by reference and must outlive the object.
class TExtensionRun {
 public:
  TExtensionRun(int mode, TStaticSet& target, std::string alias, bool mark, int layerId, Ptr<TQueryManager> qm)
      : mode_(mode == 0 || mode == 1 ? mode : -1), target_(target), alias_(std::move(alias)), mark_(mark),
        layerId_(layerId), qm_(std::move(qm)) {}

  bool Run();

 private:
  void show(const std::string& message, bool raiseOnServer);
  bool loadFields();
  bool loadRecords();
  void fillLookups();
  void runOperations(int phase);
  void dereference(const TLayerExtensionOperation& op, bool intoTarget);
  void applyRecord(TExtRecord& rec);
  void naturalKey(TExtRecord& rec, const Variant& position);
  void linkedField(TExtRecord& rec);
  std::string recordKeys(const TExtRecord& rec);
  const TExtField* field(const std::string& name) const {
    for (auto& f : fields_)
      if (SameText(f.Name, name)) return &f;
    return nullptr;
  }

  int mode_;
  TStaticSet& target_;
  std::string alias_;
  bool mark_;
  int layerId_;
  Ptr<TQueryManager> qm_;
  std::string extAlias_;
  Variant extId_;
  TRefRow ref_;
  // The limits come from the reference row in mode -1. Modes 0 and 1 keep these defaults and are
  // ruled by the conditions in applyRecord.
  bool allowAdding_ = true, allowDeleting_ = true;
  std::vector<TExtField> fields_;
  std::vector<TExtRecord> records_;
  std::vector<std::pair<std::string, std::string>> copy_, keys_;  // target column, extension field
  std::string locateKey_;
  std::vector<TLayerExtensionOperation> operations_;
  // Set when values were written or a row was removed. It decides whether the closing operations
  // run and is what Run returns, while touched_ alone still leads to the commit at the end.
  bool changed_ = false;
  bool touched_ = false;  // the target was edited (a mark only, or values)
};

void TExtensionRun::show(const std::string& message, bool raiseOnServer) {
  // With raiseOnServer and system type 3 the message becomes an exception that leaves Run. In
  // other cases it is shown in a dialog and the caller carries on, so code after a call to show
  // must cope with both.
  if (raiseOnServer && GetSystemType() == 3) throw Exception(message);
  MessageDlg(message, TMsgDlgType::Error, mbOK, kExtensionErrorCaption);
}

bool TExtensionRun::loadFields() {
  if (mode_ == 0 || mode_ == 1) {
    extAlias_ = mode_ == 0 ? kLayerExtensionsAlias : kFieldExtensionsAlias;
    auto row = LayerRow(*qm_, extAlias_);
    // ReadOnly equal to 1 switches the layer or field extensions off altogether. The extension
    // layers of mode -1 are not tested for it.
    if (!row || (!(*row)[1].IsClear() && (*row)[1].AsInt64() == 1)) return false;
    extId_ = (*row)[0];
  } else {
    LoadRefRows(*qm_);
    auto ref = FindRefRow(alias_);
    // Most aliases a caller may pass need have no reference row; that is no error, and the target
    // is left as it is.
    if (!ref) return false;
    ref_ = *ref;
    extAlias_ = ref_.ExtAlias;
    allowAdding_ = ref_.AllowAdding;
    allowDeleting_ = ref_.AllowDeleting;
    auto row = LayerRow(*qm_, extAlias_);
    if (!row) return false;
    extId_ = (*row)[0];
  }
  std::shared_ptr<const TRows> r = KeptSelect(*qm_,
                                              "select ID, FieldName, DBName, FieldRole, ValidateValues from "
                                              "LayerFields where RecordIndex=? order by ID",
                                              {extId_});
  for (int i = 0; i < r->RecordCount(); ++i) {
    TExtField f;
    f.ID = Text(r->Value(i, "ID"));
    f.Name = Text(r->Value(i, "FieldName"));
    f.DBName = Text(r->Value(i, "DBName"));
    f.Role = r->Value(i, "FieldRole").IsClear() ? 0 : static_cast<int>(r->Value(i, "FieldRole").AsInt64());
    f.Validate = r->Value(i, "ValidateValues").IsClear() ? 0 : static_cast<int>(r->Value(i, "ValidateValues").AsInt64());
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) return false;
  // Shown as a dialog without raising, and the target then stays unextended. loadRecords filters
  // by the first of these fields and sorts by the second.
  for (const char* required : {kDisabledField, kPriorityField})
    if (!field(required)) {
      MessageDlg("В слое расширений " + extAlias_ + " отсутствует обязательное поле " + required, TMsgDlgType::Error,
                 mbOK, kExtensionErrorCaption);
      return false;
    }
  return true;
}

bool TExtensionRun::loadRecords() {
  std::string list;
  std::vector<const TExtField*> loaded;
  for (auto& f : fields_) {
    std::string column;
    // Roles 1 and 2 are read from real columns. Roles 3 and 4 get a NULL placeholder so the record
    // still has the field, which fillLookups or a formula can fill later. Other roles are left
    // out.
    if (f.Role == 1 || f.Role == 2)
      column = ColumnSql(f);
    else if (f.Role == 3 || f.Role == 4)
      column = "CAST(NULL as Integer)";
    else
      continue;
    if (!list.empty()) list += ",\n";
    list += column + " AS F" + std::to_string(loaded.size());
    loaded.push_back(&f);
  }
  const TExtField* disabled = field(kDisabledField);
  // Without a usable column for the disabled flag the condition becomes "NULL=0 OR NULL is NULL",
  // which is true for each row, so no record is filtered out.
  std::string c = "NULL";
  if (disabled && (disabled->Role == 1 || disabled->Role == 2) && IsSqlIdentifier(Trim(disabled->DBName)))
    c = Trim(disabled->DBName);
  // ID and MatchingID take positions 0 and 1, so the k-th loaded field is read from position k + 2
  // below. The aliases F0, F1 and so on avoid trouble with field names that are not SQL
  // identifiers.
  const std::string sql = "/*Загрузка расширений слоев*/\nSELECT ID, cast(NULL as integer) MatchingID" +
                          std::string(list.empty() ? "" : ",") + list + " FROM LayerData WHERE \n LayerRef=? AND (" +
                          c + "=0 OR " + c + " is NULL)";
  std::shared_ptr<const TRows> r = KeptSelect(*qm_, sql, {extId_});
  if (r->RecordCount() == 0) return false;
  for (int i = 0; i < r->RecordCount(); ++i) {
    TExtRecord rec;
    rec.ID = r->Value(i, 0);
    for (std::size_t k = 0; k < loaded.size(); ++k) rec.Set(loaded[k]->Name, r->Value(i, static_cast<int>(k) + 2));
    records_.push_back(std::move(rec));
  }
  // Highest priority first (equal priorities in reading order).
  std::stable_sort(records_.begin(), records_.end(), [](const TExtRecord& a, const TExtRecord& b) {
    const Variant pa = a.Get(kPriorityField), pb = b.Get(kPriorityField);
    // A missing priority counts as 0, so such records come after positive priorities and before
    // negative ones.
    const double x = pa.IsClear() ? 0 : pa.AsDouble(), y = pb.IsClear() ? 0 : pb.AsDouble();
    return x > y;
  });
  fillLookups();
  return true;
}

// Lets extension records name things instead of giving numeric IDs: where a record holds a name,
// the matching ID is put into its reference field. A lookup is skipped when the extension layer
// lacks either field. Mode 1 depends on this for RECORDINDEX when a record names its layer by
// LAYERALIAS.
void TExtensionRun::fillLookups() {
  struct Lookup {
    const char* name;
    const char* ref;
    const char* sql;
  };
  static const Lookup kLookups[] = {
      {"ENUM", "ENUMREF", "SELECT ID, NAME FROM ENUMS"},
      {"LAYERALIAS", "RECORDINDEX", "SELECT ID, ALIAS FROM Vozadi"},
      {"FIELDTYPENAME", "FIELDTYPEREF", "SELECT ID, ALIAS FROM LAYERFIELDTYPES"},
  };
  for (auto& l : kLookups) {
    if (!field(l.name) || !field(l.ref)) continue;
    std::shared_ptr<const TRows> r = KeptSelect(*qm_, l.sql, {});
    std::map<std::string, Variant> ids;
    for (int i = 0; i < r->RecordCount(); ++i) {
      const std::string key = FoldCase(Text(r->Value(i, 1)));
      // When several rows share a name, the first one read supplies the ID.
      if (!ids.count(key)) ids[key] = r->Value(i, 0);
    }
    for (auto& rec : records_) {
      const Variant name = rec.Get(l.name);
      if (name.IsClear()) continue;
      auto it = ids.find(FoldCase(name.AsString()));
      // A name that is not found leaves the reference field with whatever value it had.
      if (it != ids.end()) rec.Set(l.ref, it->second);
    }
  }
}

// Builds the text that identifies a record in error messages, for example "FieldName=Price; " and
// then "ID=17" on its own line.
std::string TExtensionRun::recordKeys(const TExtRecord& rec) {
  std::string out;
  for (auto& [targetName, extName] : keys_) out += extName + "=" + Text(rec.Get(extName)) + "; \n";
  out += "ID=" + Text(rec.ID) + "\n";
  return out;
}

// Dereference: rows of a layer (or a copy of the records being filled)
// grouped into the records (before applying) or the target (after).
void TExtensionRun::dereference(const TLayerExtensionOperation& op, bool intoTarget) {
  // The source rows, as field name -> value.
  std::vector<std::map<std::string, Variant>> source;
  if (Trim(op.SourceAlias).empty()) {
    // With no source alias the rows are grouped within themselves. They are copied first, so
    // values written below do not become the source for later rows.
    if (intoTarget) {
      for (int i = 0; i < target_.VisibleCount(); ++i) {
        std::map<std::string, Variant> row;
        for (int f = 0; f < target_.FieldCount(); ++f) {
          TField* fld = target_.Fields(f);
          if (fld->Sector()) row[FoldCase(fld->FieldName())] = fld->GetBufValue(target_.VisibleBuffer(i));
        }
        source.push_back(std::move(row));
      }
    } else {
      for (auto& rec : records_) source.push_back(rec.Values);
    }
  } else {
    auto layer = LayerRow(*qm_, op.SourceAlias);
    // These reads go straight to the database and are not kept, so each dereference sees the
    // source layer's current data.
    Ptr<TStaticSet> lf =
        layer ? Select(*qm_, "select ID, FieldName, DBName, FieldRole from LayerFields where RecordIndex=?", {(*layer)[0]})
              : Make<TStaticSet>();
    if (!layer || lf->RecordCount() == 0) throw Exception("Не найден слой " + op.SourceAlias);
    const std::string table = Trim(Text((*layer)[2]));
    if (!IsSqlIdentifier(table)) throw Exception("слой " + op.SourceAlias + " имеет недопустимое имя таблицы");
    std::string list;
    std::vector<std::string> names;
    for (int i = 0; i < lf->RecordCount(); ++i) {
      const Variant role = lf->Value(i, "FieldRole");
      const int rl = role.IsClear() ? 0 : static_cast<int>(role.AsInt64());
      if (rl != 1 && rl != 2) continue;
      TExtField f;
      f.Name = Text(lf->Value(i, "FieldName"));
      f.DBName = Text(lf->Value(i, "DBName"));
      // The select list and names grow together, so column Fk belongs to names[k] and stands at
      // position k + 1, after ID.
      list += ",\n" + ColumnSql(f) + " AS F" + std::to_string(names.size());
      names.push_back(f.Name);
    }
    Ptr<TStaticSet> data = Select(*qm_,
                                    "/*Загрузка данных слоя*/\nSELECT ID" + list + " FROM " + table +
                                        " WHERE \n LayerRef=?",
                                    {(*layer)[0]});
    for (int i = 0; i < data->RecordCount(); ++i) {
      std::map<std::string, Variant> row;
      row["id"] = data->Value(i, 0);
      for (std::size_t k = 0; k < names.size(); ++k) row[FoldCase(names[k])] = data->Value(i, static_cast<int>(k) + 1);
      source.push_back(std::move(row));
    }
  }
  if (source.empty()) return;
  std::vector<std::string> keys;
  // Keys may be separated by ";" or by ",". For "a,b" the list becomes "a,b", "a" and "b"; the
  // joined name is normally unknown on both sides, compares empty with empty, and so does not
  // prevent a match.
  for (auto& k : Split(op.Keys, ';'))
    if (!Trim(k).empty()) keys.push_back(FoldCase(Trim(k)));
  for (auto& k : Split(op.Keys, ','))
    if (op.Keys.find(';') == std::string::npos && !Trim(k).empty() &&
        std::find(keys.begin(), keys.end(), FoldCase(Trim(k))) == keys.end())
      keys.push_back(FoldCase(Trim(k)));
  std::vector<std::pair<std::string, std::string>> mapping;  // dest, source
  for (auto& item : Split(op.Mapping, ';')) {
    const std::string t = Trim(item);
    if (t.empty()) continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos)
      mapping.emplace_back(FoldCase(t), FoldCase(t));
    else
      mapping.emplace_back(FoldCase(Trim(t.substr(0, eq))), FoldCase(Trim(t.substr(eq + 1))));
  }
  auto matches = [&](auto&& destValue, const std::map<std::string, Variant>& row) {
    for (auto& k : keys) {
      auto it = row.find(k);
      const Variant a = destValue(k), b = it == row.end() ? Variant() : it->second;
      // Values are compared as text without regard to case, and NULL equals an empty text. With no
      // keys at all each row matches, so the first source row is used.
      if (!SameText(Text(a), Text(b))) return false;
    }
    return true;
  };
  if (intoTarget) {
    for (int i = 0; i < target_.VisibleCount(); ++i) {
      const TRecordBuffer buf = target_.VisibleBuffer(i);
      auto destValue = [&](const std::string& name) {
        TField* f = target_.FindField(name);
        return f ? f->GetBufValue(buf) : Variant();
      };
      // The first matching source row wins. A mapped source field that the row lacks leaves the
      // destination untouched, while one that is present is copied even when it is NULL.
      for (auto& row : source) {
        if (!matches(destValue, row)) continue;
        target_.SetCurrentBuffer(buf);
        target_.Edit();
        for (auto& [dest, src] : mapping)
          if (TField* f = target_.FindField(dest))
            if (row.count(src)) f->SetValue(row.at(src));
        target_.Post();
        break;
      }
    }
  } else {
    for (auto& rec : records_) {
      auto destValue = [&](const std::string& name) { return rec.Get(name); };
      for (auto& row : source) {
        if (!matches(destValue, row)) continue;
        for (auto& [dest, src] : mapping)
          if (row.count(src)) rec.Set(dest, row.at(src));
        break;
      }
    }
  }
}

void TExtensionRun::runOperations(int phase) {
  // Operations keep their order from the formula text within each phase. Phase 1 runs before the
  // records are applied and phase 2 after, so an operation skipped in one phase is picked up in
  // the other.
  for (auto& op : operations_) {
    if (op.Kind == 0 && phase == 2)
      target_.GroupData(nullptr, op.Mapping);
    else if (op.Kind == 1 && phase == 1)
      dereference(op, false);
    else if (op.Kind == 2 && phase == 2)
      dereference(op, true);
  }
}

// Adds the current field to its layer's natural key or takes it out, keeping the numbers without
// gaps. NATURALKEYPOS acts as a switch: NULL leaves things alone, 0 removes, and any other value
// adds at the end whatever its size.
void TExtensionRun::naturalKey(TExtRecord& rec, const Variant& position) {
  TField* nk = target_.FindField("NaturalKey");
  TField* ri = target_.FindField("RecordIndex");
  if (!nk) throw Exception("в описании полей нет колонки NaturalKey");
  const Variant pos = rec.Get("NATURALKEYPOS");
  if (pos.IsClear()) return;
  const bool zero = !NonZero(pos);
  // Nothing to do when the field is already out of the key and should be, or is already in it and
  // should stay; an existing number is kept.
  if (zero == nk->IsNull()) return;
  const TBookmark here = target_.GetBookmark();
  const Variant layer = ri ? ri->Value() : Variant();
  auto sameLayer = [&](TRecordBuffer buf) { return !ri || SameText(Text(ri->GetBufValue(buf)), Text(layer)); };
  try {
    if (zero) {
      const std::int64_t n = nk->AsLargeInt();
      target_.Edit();
      nk->Clear();
      target_.Post();
      // Collected before any of them is edited, because the edits move the current record and
      // change the values being tested. With keys 1, 2, 3 and the field numbered 2 removed, n is 2
      // and the row holding 3 becomes 2.
      std::vector<TRecordBuffer> others;
      for (int i = 0; i < target_.VisibleCount(); ++i) {
        const TRecordBuffer b = target_.VisibleBuffer(i);
        const Variant v = nk->GetBufValue(b);
        if (sameLayer(b) && !v.IsClear() && v.AsInt64() > 0 && v.AsInt64() >= n) others.push_back(b);
      }
      for (TRecordBuffer b : others) {
        target_.SetCurrentBuffer(b);
        const std::int64_t v = nk->AsLargeInt();
        target_.Edit();
        nk->SetAsLargeInt(v - 1);
        target_.Post();
      }
    } else {
      // The new number follows the highest one in the layer: with 1 and 2 present it is 3, and in
      // a layer without a key it is 1.
      std::int64_t top = 0;
      for (int i = 0; i < target_.VisibleCount(); ++i) {
        const TRecordBuffer b = target_.VisibleBuffer(i);
        const Variant v = nk->GetBufValue(b);
        if (sameLayer(b) && !v.IsClear()) top = std::max<std::int64_t>(top, v.AsInt64());
      }
      target_.Edit();
      nk->SetAsLargeInt(top + 1);
      target_.Post();
    }
  } catch (...) {
    // Drops an edit left open and returns to the field's own row before passing the error on,
    // since Run reports it and may continue with the next record.
    if (target_.State() != TDataSetState::dsBrowse) target_.Cancel();
    target_.GotoBookmark(here);
    throw;
  }
  target_.GotoBookmark(here);
  (void)position;
}

// Resolves the main field's name to its ID and stores that in LinkedField. A blank name changes
// nothing, and the NULL marker clears the link.
void TExtensionRun::linkedField(TExtRecord& rec) {
  const std::string name = Text(rec.Get("LINKEDFIELDNAME"));
  if (Trim(name).empty()) return;
  TField* linked = target_.FindField("LinkedField");
  if (!linked) throw Exception("в описании полей нет колонки LinkedField");
  if (name == kNullText) {
    target_.Edit();
    linked->Clear();
    target_.Post();
    return;
  }
  TField* ri = target_.FindField("RecordIndex");
  TField* fn = target_.FindField("FieldName");
  TField* id = target_.FindField("ID");
  const Variant layer = ri ? ri->Value() : Variant();
  Variant found;
  // Searches the target's rows as they stand now, so a main field that is itself added by an
  // extension must come from a record applied earlier. The search stays within the layer of the
  // current row when the target has RecordIndex.
  for (int i = 0; i < target_.VisibleCount(); ++i) {
    const TRecordBuffer b = target_.VisibleBuffer(i);
    if (ri && !SameText(Text(ri->GetBufValue(b)), Text(layer))) continue;
    if (SameText(Text(fn->GetBufValue(b)), name)) {
      found = id->GetBufValue(b);
      break;
    }
  }
  if (found.IsEmpty()) throw Exception("Не найдено главное поле " + name + " в слое " + Text(rec.Get("LAYERALIAS")));
  target_.Edit();
  linked->SetValue(found);
  target_.Post();
}

// Finds or appends the target row for one record, then deletes it or writes the values. Errors may
// leave the row in edit state; Run cancels it. Mode 1 makes the further changes that field
// descriptions need.
void TExtensionRun::applyRecord(TExtRecord& rec) {
  // 1. The target record.
  bool found = false;
  if (mode_ == 0) {
    found = target_.Locate("ALIAS", std::vector<Variant>{rec.Get("LAYERALIAS")}, loCaseInsensitive);
  } else if (mode_ == 1) {
    const Variant ri = rec.Get("RECORDINDEX");
    // The fields of one layer read as all layers hold them take the
    // records of that layer only.
    if (layerId_ != -1 && target_.FindField("RecordIndex") && (ri.IsClear() || ri.AsInt64() != layerId_)) return;
    // A target without RecordIndex holds the fields of a single layer, so the record's layer is
    // compared with layerId_ and the field name alone locates the row.
    if (target_.FindField("RecordIndex"))
      found = target_.Locate("RecordIndex;FieldName", std::vector<Variant>{ri, rec.Get("FIELDNAME")}, loCaseInsensitive);
    else if (!ri.IsClear() && ri.AsInt64() == layerId_)
      found = target_.Locate("FieldName", std::vector<Variant>{rec.Get("FIELDNAME")}, loCaseInsensitive);
  } else {
    std::vector<Variant> values;
    for (auto& k : keys_) values.push_back(rec.Get(k.second));
    found = target_.Locate(locateKey_, values, loCaseInsensitive);
  }
  bool appended = false;
  if (found) {
    touched_ = true;
    if (mode_ == 1)
      if (TField* flags = target_.FindField("FieldFlags")) {
        target_.Edit();
        // The flag is joined with OR so that the flags already on the field survive.
        flags->SetAsInteger((flags->IsNull() ? 0 : flags->AsLargeInt()) | kFieldChangedByExtensionFlag);
        target_.Post();
      }
  } else {
    const Variant addingValue = rec.Get(kAddingField);
    // An absent or NULL adding field permits adding, and an explicit 0 forbids it. Mode 0 does not
    // append layers. Mode 1 needs a known layer, which must be layerId_ when the target has no
    // RecordIndex to store it in.
    const bool adding = allowAdding_ && (!field(kAddingField) || addingValue.IsClear() || NonZero(addingValue)) &&
                        mode_ != 0 &&
                        (mode_ != 1 || (!rec.Get("RECORDINDEX").IsClear() &&
                                        (target_.FindField("RecordIndex") || rec.Get("RECORDINDEX").AsInt64() == layerId_)));
    if (!adding) return;
    touched_ = true;
    target_.Append();
    appended = true;
    if (mode_ == 1)
      if (TField* flags = target_.FindField("FieldFlags")) flags->SetAsInteger(kFieldAddedByExtensionFlag);
    if (mode_ == -1)
      for (auto& k : keys_) target_.FieldByName(k.first)->SetValue(rec.Get(k.second));
  }
  // 3. Deletion.
  if (allowDeleting_ && NonZero(rec.Get(kDeletingField))) {
    // A row appended just above has not been posted, so cancelling is enough to drop it; a row
    // that was found has to be deleted.
    if (appended)
      target_.Cancel();
    else
      target_.Delete();
    changed_ = true;
    return;
  }
  // 4. Values.
  if (!appended) target_.Edit();
  bool written = false;
  for (auto& [targetName, extName] : copy_) {
    const Variant v = rec.Get(extName);
    if (v.IsClear()) continue;
    TField* f = target_.FieldByName(targetName);
    // NULL was skipped above, so only the marker text empties a column.
    if (v.IsString() && v.AsString() == kNullText)
      f->Clear();
    else
      f->SetValue(v);
    written = true;
  }
  if (appended)
    if (TField* id = target_.FindField("ID"))
      if (id->IsNull()) id->SetAsInteger(--NewIdCounter());
  if (written) {
    changed_ = true;
    if (mark_)
      if (TField* m = target_.FindField(kModifiedField)) m->SetAsInteger(1);
  }
  // 5. Field descriptions.
  if (mode_ == 1) {
    for (const char* col : {"RECORDINDEX", "FIELDNAME", "FORMULA", "NATURALKEYPOS", "LINKEDFIELDNAME"})
      if (!field(col)) throw Exception("в слое расширений полей нет поля " + std::string(col));
    TField* role = target_.FindField("FieldRole");
    if (TField* save = target_.FindField("SaveIntoDB"))
      if (role && !role->IsNull() && role->AsInteger() >= 0 && role->AsInteger() <= 2) save->SetAsInteger(1);
    const Variant formula = rec.Get("FORMULA");
    if (!formula.IsClear()) {
      TField* f1 = target_.FieldByName("Formula1");
      TField* f2 = target_.FieldByName("Formula2");
      if (formula.AsString() == kNullText) {
        f1->Clear();
        f2->Clear();
      } else {
        // The formula is stored in two columns of 512 characters each, counted as characters and
        // not bytes. One of 700 characters is split into 512 and 188, and anything past 1024 is
        // cut off. Formula2 is cleared when there is no remainder, so that the tail of an older
        // formula does not stay behind.
        f1->SetValue(Variant(Utf8Slice(formula.AsString(), 0, 512)));
        const std::string rest = Utf8Slice(formula.AsString(), 512, 512);
        if (rest.empty())
          f2->Clear();
        else
          f2->SetValue(Variant(rest));
      }
    }
    if (appended)
      if (TField* hidden = target_.FindField("Hidden"))
        if (hidden->IsNull()) hidden->SetAsInteger(0);
    target_.Post();
    // Called after Post because both methods open edits of their own, and naturalKey also moves to
    // other rows before coming back to this one.
    naturalKey(rec, Variant());
    linkedField(rec);
    return;
  }
  target_.Post();
}

// The order matters: fields decide which columns are loaded, pairs must be settled before formulas
// are parsed with the locate key, and the operations of phase 1 complete the records before they
// are applied.
bool TExtensionRun::Run() {
  if (!loadFields()) return false;
  if (!loadRecords()) return false;
  // 3. Copy and key fields.
  try {
    // True in modes 0 and 1, and in mode -1 when the reference row leaves either list empty. Both
    // lists are then derived by equal field names, and one that the reference row does give
    // replaces its derived list below.
    const bool derive = ref_.Keys.empty() || ref_.FieldMap.empty() || mode_ != -1;
    if (derive) {
      for (auto& f : fields_) {
        if (f.Role < 1 || f.Role > 3 || !target_.FindField(f.Name)) continue;
        copy_.emplace_back(target_.FindField(f.Name)->FieldName(), f.Name);
        // A field serves as a key when its values are validated or its role is 1.
        if (f.Validate != 0 || f.Role == 1) keys_.emplace_back(target_.FindField(f.Name)->FieldName(), f.Name);
      }
    }
    if (mode_ == -1 && !ref_.FieldMap.empty()) copy_ = NamePairs(ref_.FieldMap);
    if (mode_ == -1 && !ref_.Keys.empty()) keys_ = NamePairs(ref_.Keys);
    if (copy_.empty()) return false;
    for (auto* list : {&copy_, &keys_})
      for (auto& [t, e] : *list) {
        if (!target_.FindField(t)) throw Exception("Не найдено поле " + t + " в слое " + alias_);
        if (!field(e)) throw Exception("Не найдено поле " + e + " в слое расширений " + extAlias_);
      }
    if (mode_ == -1 && keys_.empty()) throw Exception("Не задано ключей для расширения слоя " + alias_);
    // Joins the target's key columns, for example "A;B". applyRecord passes the values in the
    // order of keys_, so the two must stay aligned.
    for (auto& k : keys_) locateKey_ += (locateKey_.empty() ? "" : ";") + k.first;
  } catch (const std::exception& e) {
    show("Ошибка в маппинге полей расширения для слоя: " + alias_ + ": \n" + e.what() + "\n", true);
    return false;
  }
  // 4. Operations.
  if (!Trim(ref_.Formulas).empty()) {
    try {
      operations_ = ParseLayerExtensionFormulas(ref_.Formulas, mode_ == -1 ? locateKey_ : std::string());
    } catch (const std::exception& e) {
      show("Ошибка в формулах полей расширения для слоя: " + alias_ + ": \n" + e.what() + "\n", true);
      return false;
    }
  }
  try {
    runOperations(1);
  } catch (const std::exception& e) {
    show("Ошибка при вычислении формул в слое расширения: " + alias_ + ": \n" + e.what(), true);
  }
  // 5. Records, highest priority first. Fields shown read-only to users
  // take the extension's values all the same.
  std::vector<TField*> readOnly;
  for (int i = 0; i < target_.FieldCount(); ++i)
    if (target_.Fields(i)->ReadOnly()) {
      readOnly.push_back(target_.Fields(i));
      target_.Fields(i)->SetReadOnly(false);
    }
  struct Restore {
    std::vector<TField*>& fields;
    // Puts the read-only flags back on each way out, including the exception that show may throw
    // from the loop below. It is declared after the list it refers to and is therefore destroyed
    // before it.
    ~Restore() {
      for (TField* f : fields) f->SetReadOnly(true);
    }
  } restore{readOnly};
  for (auto& rec : records_) {
    try {
      applyRecord(rec);
    } catch (const std::exception& e) {
      // A failed record is undone so that the next one starts from browse state. When show raises,
      // the remaining records and the commit below are not reached.
      if (target_.State() != TDataSetState::dsBrowse) target_.Cancel();
      show("Ошибка при применении расширений из записи: " + recordKeys(rec) + ": \n" + e.what(), true);
    }
  }
  // 6. Finish: accepted as the target's unchanged state.
  if (changed_) {
    try {
      runOperations(2);
    } catch (const std::exception& e) {
      show("Ошибка при вычислении формул в слое расширения: " + alias_ + ": \n" + e.what(), true);
    }
  }
  if (changed_ || touched_) {
    Ptr<IInterface> qm = target_.QueryManager();
    // The query manager is detached while the updates are committed and put back afterwards; qm
    // keeps it alive in between.
    target_.SetQueryManager(nullptr);
    if (target_.CachedUpdates()) target_.CommitUpdates();
    target_.SetQueryManager(qm);
  }
  return changed_;
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<TLayerExtensionOperation> ParseLayerExtensionFormulas(const std::string& text,
                                                                  const std::string& locateKey) {
  // Turns a text such as РазыменоватьДо(Layer,"K1,K2","A=B;C") into operations. Kind 1 fills
  // records before they are applied, kind 2 fills the target afterwards, and any other text
  // becomes a grouping of kind 0 taken whole.
  std::vector<TLayerExtensionOperation> out;
  for (const std::string& raw : SplitQuotedKeep(text)) {
    const std::string op = Trim(raw);
    if (op.empty()) continue;
    // The operand: letters, ".", "\" and "_".
    std::size_t i = 0;
    std::string operand;
    while (i < op.size()) {
      const unsigned char c = static_cast<unsigned char>(op[i]);
      // Bytes from 0x80 up belong to UTF-8 characters outside ASCII, which lets Cyrillic names
      // through.
      if (std::isalpha(c) || c == '.' || c == '\\' || c == '_' || c >= 0x80) {
        operand += op[i++];
        continue;
      }
      break;
    }
    std::size_t j = i;
    while (j < op.size() && op[j] == ' ') ++j;
    int kind = 0;
    if (j < op.size() && op[j] == '(') {
      if (SameText(operand, "РазыменоватьДо")) kind = 1;
      if (SameText(operand, "РазыменоватьПосле")) kind = 2;
    }
    TLayerExtensionOperation item;
    if (kind == 0) {
      item.Kind = 0;
      item.Mapping = op;
    } else {
      std::string rest = op.substr(j + 1);
      if (!rest.empty() && rest.back() == ')') rest.pop_back();
      if (Trim(rest).empty()) throw Exception("Ошибка при разборе формулы: " + op);
      // A list with commas inside a parameter must be quoted, or it falls apart into several
      // parameters. The first three are used and any further ones are ignored.
      std::vector<std::string> items = SplitQuoted(rest, ',');
      for (auto& s : items) s = Trim(s);
      if (items.size() < 3) throw Exception("Недостаточно параметров в формуле: " + op);
      item.Kind = kind;
      item.SourceAlias = items[0];
      item.Keys = items[1];
      item.Mapping = items[2];
      if (!locateKey.empty()) {
        // With a locate key the key pairs are also copied as values, and Keys is cut down to the
        // names left of "=". Keys "A=B" with mapping "C=D" give Mapping "A=B;C=D" and Keys "A".
        item.Mapping = item.Keys + ";" + item.Mapping;
        std::string names;
        for (auto& k : Split(item.Keys, ',')) {
          const std::string t = Trim(k);
          const auto eq = t.find('=');
          names += (names.empty() ? "" : ",") + (eq == std::string::npos ? t : Trim(t.substr(0, eq)));
        }
        item.Keys = names;
      }
    }
    // Readers of Mapping split it at ";", so commas are accepted as another way to write the list.
    // Keys is left as it is, since dereference handles both separators.
    std::replace(item.Mapping.begin(), item.Mapping.end(), ',', ';');
    out.push_back(std::move(item));
  }
  return out;
}

// Returns true when values were written or rows removed, and false when nothing applied or the
// target has no database. Any mode other than 0 or 1 is treated as -1, where alias selects the
// reference row.
bool CustomizeLayerDescription_Extensions(int mode, TStaticSet& target, const std::string& alias, bool markChanges,
                                          int layerId) {
  Ptr<TQueryManager> own = Query<TQueryManager>(target.QueryManager());
  if (!own || !own->Database()) return false;
  // A query manager of its own keeps the selects here from disturbing the parameters and result
  // held by the target's manager; it shares the same database and dialect.
  auto qm = Make<TQueryManager>(own->Database());
  qm->SetDialect(own->GetDialect());
  TExtensionRun run(mode, target, alias, markChanges, layerId, qm);
  return run.Run();
}

// Call this before applying extensions with markChanges set. Calling it again has no effect, as an
// existing field is kept.
void AddExtensionsModifiedField(TStaticSet& target) {
  if (target.FindField(kModifiedField)) return;
  AddFieldToDataSet<TIntegerField>(target, kModifiedField);
}

// To be called after extension data changes, because nothing here notices such a change. Runs
// already holding rows finish with the old ones.
void DropSystemDataExtensionCache() {
  auto& c = RefCache();
  std::lock_guard<std::mutex> g(c.mu);
  c.loaded = false;
  c.rows.clear();
  c.kept.clear();
}

void InstallLayerExtensions() {
  auto& hooks = LayerDescriptionHooks();
  hooks.DropExtensionCache = &DropSystemDataExtensionCache;
  hooks.ApplyLayerExtensions = [](TLayerDescription& description, int layerId) {
    // The alias is empty because in modes 0 and 1 the extension layer follows from the mode, and
    // alias_ appears just in messages. The result is not needed here.
    CustomizeLayerDescription_Extensions(0, *description.GetData(), "", false, layerId);
  };
  hooks.ApplyFieldExtensions = [](TLayerFieldsDescription& fields, int layerId) {
    CustomizeLayerDescription_Extensions(1, *fields.GetData(), "", false, layerId);
  };
}

}  // namespace vt
