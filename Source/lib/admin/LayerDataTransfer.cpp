/*
 * Carries a layer's stored rows along when its description names another database table or other
 * columns. The checking controller walks the pending layer records, compares them with their
 * cached values and gathers "field=column" mappings. It then settles shared and missing columns,
 * asks the user where wanted and calls the internal transfer, which turns old and new descriptions
 * into SQL and runs it in one update bracket. The old state is read from the layers manager's
 * cached description, so the transfer has to run while that cache still holds the description from
 * before the save. Statements that adjust the descriptions are collected on the way and run
 * together with the data statements. The manual and the no-confirmation controllers only prepare
 * parameters and delegate to the checking one.
 */
#include "lib/admin/LayerDataTransfer.h"

#include <algorithm>
#include <set>

#include "lib/admin/DescriptorColumns.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kLfCr = "\n\r";
constexpr const char* kCopyCaption = "Копирование данных";
constexpr unsigned kFiveButtons = mbYes | mbNo | mbCancel | mbNoToAll | mbYesToAll;
constexpr unsigned kFourButtons = mbYes | mbNo | mbNoToAll | mbYesToAll;
constexpr const char* kHintController = "Платформа.Подсказки.ПоказатьПредупреждение";

// A layer field may be spread over several columns, named in one text with commas: "S1,S2" gives
// two entries. Order matters, because the parts of a long value are joined and split in this
// order.
std::vector<std::string> Columns(const std::string& dbName) {
  std::vector<std::string> r;
  for (std::string& c : Split(dbName, ',', true, true)) r.push_back(std::move(c));
  return r;
}

const TTransferField* FindField(const TTransferFields& fields, const std::string& name) {
  for (const auto& f : fields)
    if (SameText(f.FieldName, name)) return &f;
  return nullptr;
}

// One blob slot among the columns takes the whole field out of the transfer, even when its other
// columns are ordinary ones.
bool StoredNonBlob(const TTransferField& f) {
  if (!IsStoredFieldRole(f.FieldRole)) return false;
  for (const std::string& c : Columns(f.DBName))
    if (IsBlobSlotColumn(c)) return false;
  return true;
}

std::string JoinItems(const std::vector<std::string>& items, const std::string& sep) {
  std::string r;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) r += sep;
    r += items[i];
  }
  return r;
}

// A field the dataset does not have reads as a clear value, just like a Null, so callers handle
// both in one branch and cannot tell them apart.
Variant Value(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsVariant() : Variant();
}

std::string Text(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// The default answers a clear value and also one that cannot be converted, so a bad number in a
// description does not stop the walk.
int Int(const Variant& v, int byDefault = 0) {
  if (v.IsClear()) return byDefault;
  try {
    return v.AsInt();
  } catch (const std::exception&) {
    return byDefault;
  }
}

// An entry that is missing, Null or a blank string takes the default. Of the other strings only
// "0", "false" and "нет" mean false, so "no" or "off" count as true.
bool BoolEntry(IParamValues* params, const char* name, bool byDefault) {
  if (!params || !params->CheckValue(name)) return byDefault;
  const Variant v = params->Get_Value(name);
  if (v.IsClear()) return byDefault;
  if (v.IsString()) {
    const std::string s = Trim(v.AsString());
    if (s.empty()) return byDefault;
    return !(s == "0" || SameText(s, "false") || SameText(s, "нет"));
  }
  return v.AsBool();
}

// The text goes to the log first, since showing it is optional: the hint controller may not be
// registered, and an error it raises is swallowed so that a warning cannot break the caller.
void ShowHint(const std::string& text) {
  LogEvent(text, llWarning);
  try {
    if (ControllerRegistered(kHintController))
      CreateController(kHintController)->Perform(NewParams({{"Текст", Variant(text)}}).get());
  } catch (const std::exception&) {
  }
}

Ptr<TLayersManager> Manager() {
  Ptr<TLayersManager> m = FindLayersManager();
  if (!m) throw Exception("Перенос данных: нет менеджера слоёв");
  return m;
}

Ptr<TImplQueryManager> ManagerQueries() {
  Ptr<TQueryManager> qm = Manager()->GetQueryManager();
  if (!qm) throw Exception("Перенос данных: нет соединения с базой данных");
  return qm;
}

// The system field of that name, when it is one (any kind of table).
const TSystemFieldSpec* SystemField(const std::string& name) {
  // The table kinds have different system fields, so the lists of three kinds are joined once and
  // kept. A name may occur more than once; the search answers the first entry.
  static const std::vector<TSystemFieldSpec> all = [] {
    std::vector<TSystemFieldSpec> r = SystemFieldsFor(true, false, true);
    for (auto& s : SystemFieldsFor(false, true, true)) r.push_back(s);
    for (auto& s : SystemFieldsFor(false, false, true)) r.push_back(s);
    return r;
  }();
  for (const auto& s : all)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

// The system fields of the description as the table's kind has them: those
// the table does not store leave, those of the new kind come in.
void RebaseSystemFields(TTransferFields& fields, const std::string& table, bool multiBudget) {
  // All system fields go out, whichever kind of table they came from, and the set of the given
  // table is appended after the ordinary fields. Their column has the same name as the field, and
  // fields that are not saved into the database are left out.
  std::erase_if(fields, [](const TTransferField& f) { return SystemField(f.FieldName) != nullptr; });
  for (const auto& s : SystemFieldsFor(IsTableOfLayerDataClass(table), IsCalcDataTable(table), multiBudget)) {
    if (!s.SaveIntoDB) continue;
    TTransferField f;
    f.FieldName = s.Name;
    f.DBName = s.Name;
    f.FieldType = s.FieldType;
    f.FieldRole = s.FieldRole;
    fields.push_back(std::move(f));
  }
}

// The fields of a layer's cached description (as it stood before the save).
bool CachedDescription(const std::string& alias, TTransferFields& fields, std::string& table, std::int64_t& id,
                       bool* multiBudget = nullptr) {
  Ptr<TLayersManager> manager = Manager();
  // False means there is no old state to compare with: a blank alias, a layer the manager does not
  // know, or a prototype whose description carries another alias. Callers then give the transfer
  // up or work from the saved fields alone.
  if (Trim(alias).empty() || !manager->LayerExistsNow(alias)) return false;
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(alias));
  if (!prototype) return false;
  Ptr<ILayerDescription> d = prototype->GetDescription();
  if (!d || !SameText(d->GetAlias(), alias)) return false;
  table = d->GetTableName();
  id = d->GetId();
  fields.clear();
  Ptr<ILayerFieldsDescription> f = d->GetFieldsDescription();
  for (f->First(); !f->GetEOF(); f->Next()) {
    TTransferField t;
    t.ID = f->GetId();
    t.FieldName = f->GetFieldName();
    t.DBName = f->GetDbName();
    t.FieldRole = f->GetFieldRole();
    t.FieldType = f->GetFieldType();
    t.FieldSize = f->GetFieldSize();
    fields.push_back(std::move(t));
  }
  if (multiBudget) *multiBudget = d->GetMultiBudget();
  // The cached field list is brought to the system fields its own table really stores, so that
  // statements built from it name no system column that is not saved.
  RebaseSystemFields(fields, table, d->GetMultiBudget());
  return true;
}

// The saved field descriptions over the cached ones: types, roles and sizes
// to the new description, names to both (a renamed field is found on both
// sides under its new name).
void OverlaySaved(TStaticSet* saved, TTransferFields& newFields, TTransferFields& oldFields) {
  if (!saved || !saved->Active()) return;
  saved->PushView();
  saved->BeginUpdate();
  try {
    saved->ResetView(vrAll);
    // Deleted field rows are kept out of the walk, so the cached description of such a field stays
    // as it was.
    saved->SetUpdateRecordTypes(rtAllButDeleted);
    for (saved->First(); !saved->Eof(); saved->Next()) {
      const Variant id = Value(*saved, "ID");
      if (id.IsClear()) continue;
      const std::int64_t key = id.AsInt64();
      // Fields are matched by identifier, not by name, which is how a rename is recognised. The
      // columns are deliberately not taken over here: they reach the new description through
      // ApplyFieldMapping.
      for (auto& f : newFields)
        if (f.ID == key) {
          // An empty saved value means nothing was given, so the cached type, role, size or name
          // stays in force.
          if (!Value(*saved, "ТипПоля").IsClear()) f.FieldType = Int(Value(*saved, "ТипПоля"));
          if (!Value(*saved, "РольПоля").IsClear()) f.FieldRole = Int(Value(*saved, "РольПоля"));
          if (!Value(*saved, "РазмерПоля").IsClear()) f.FieldSize = Int(Value(*saved, "РазмерПоля"));
          if (!Value(*saved, "ИмяПоля").IsClear()) f.FieldName = Text(Value(*saved, "ИмяПоля"));
        }
      for (auto& f : oldFields)
        if (f.ID == key && !Value(*saved, "ИмяПоля").IsClear()) f.FieldName = Text(Value(*saved, "ИмяПоля"));
    }
  } catch (...) {
    // The update bracket and the view are closed in the reverse order of their opening, on the
    // error path as on the normal one; otherwise the caller's dataset would stay in this routine's
    // view.
    saved->EndUpdate();
    saved->PopView();
    throw;
  }
  saved->EndUpdate();
  saved->PopView();
}

// Values are bound by position, in the order of the question marks in the text. Numeric ones go as
// integers, the rest as strings of up to 4096, so the statements collected here should carry only
// identifiers and texts.
void Execute(TImplQueryManager& qm, const TBoundSql& sql) {
  LogEvent(sql.Text, llDebug);
  qm.ResetParams();
  for (const Variant& v : sql.Values) {
    TDbFieldType type = TDbFieldType::String;
    if (v.IsNumeric()) type = TDbFieldType::Integer;
    qm.CheckParamData("", type, type == TDbFieldType::String ? 4096 : 0, v);
  }
  qm.ProcessQuery(false, sql.Text);
}

// No result set, no rows and a Null all count as 0. The statement takes no parameters, yet the old
// ones are reset first because the query manager is shared with Execute.
std::int64_t CountOf(TImplQueryManager& qm, const std::string& sql) {
  LogEvent(sql, llDebug);
  qm.ResetParams();
  qm.ProcessQuery(true, sql);
  Ptr<TStaticSet> r = qm.GetSource();
  if (!r || !r->Active() || r->IsEmpty() || r->FieldCount() == 0) return 0;
  r->First();
  const Variant v = r->Fields(0)->AsVariant();
  return v.IsClear() ? 0 : v.AsInt64();
}

// Runs statements inside an update bracket of the connection (the save's
// transaction when one is open).
void RunInBracket(TImplQueryManager& qm, const std::vector<TBoundSql>& statements) {
  // The error mark has to be set before the bracket is closed, since closing is what decides over
  // the changes. The exception goes on to the caller, so an outer bracket can be marked as failed
  // too.
  qm.BeginUpdates();
  try {
    for (const TBoundSql& s : statements) Execute(qm, s);
  } catch (...) {
    qm.SetUpdateError(true);
    qm.EndUpdates();
    throw;
  }
  qm.EndUpdates();
}

// The columns a table has, with their types (the table named through namer).
std::vector<TDbColumn> TableShape(TImplQueryManager& qm, const std::string& sqlTable) {
  // The condition is false for every row, so the query brings back the column list without reading
  // data.
  qm.ResetParams();
  qm.ProcessQuery(true, "SELECT * FROM " + sqlTable + " WHERE 2=1");
  return qm.GetSourceColumns();
}

// Raises the cancel of the whole change.
[[noreturn]] void Cancelled() { throw Exception(kTransferCancelledMessage); }

// Asks a question of the remembered answers: true for yes.
bool Ask(const std::string& text, const std::string& caption, unsigned buttons, unsigned yesBit, unsigned noBit,
         unsigned& answers) {
  // Remembered answers are tested first, so after "yes to all" the same kind of question opens no
  // further dialog. A plain yes or no holds for this one question, and a cancel leaves by
  // exception and ends the whole change.
  if (answers & yesBit) return true;
  if (answers & noBit) return false;
  const int r = TransferMessageDialog(text, caption, buttons);
  if (r == mrCancel) Cancelled();
  if (r == mrYesToAll) {
    answers |= yesBit;
    return true;
  }
  if (r == mrNoToAll) {
    answers |= noBit;
    return false;
  }
  return r == mrYes;
}

// The remembered answers of the system property.
TStaticSet* PropertyRecord(Ptr<ILayer>& layer, bool create) {
  // The returned dataset belongs to the layer handed out through the parameter, so the caller has
  // to keep that layer for as long as it uses the pointer. The dataset is left standing on the
  // property's record.
  Manager()->CreateLayer(Variant("Платформа.Свойства"), 1, layer);
  layer->Open(CoVariables::Create(), false);
  TStaticSet* d = layer->GetData();
  if (d->Locate("Ключ", Variant(kTransferConfirmationsProperty), loCaseInsensitive)) return d;
  if (!create) return nullptr;
  TField* key = d->FieldByName("Ключ");
  const bool readOnly = key->ReadOnly();
  // The key is read-only in the layer's description. The flag is lifted just for this append and
  // put back on both paths; the new record stays pending until WriteAnswers commits the layer.
  key->SetReadOnly(false);
  try {
    d->Append();
    key->SetValue(Variant(kTransferConfirmationsProperty));
    d->Post();
  } catch (...) {
    key->SetReadOnly(readOnly);
    throw;
  }
  key->SetReadOnly(readOnly);
  return d;
}

unsigned ReadAnswers() {
  try {
    Ptr<ILayer> layer;
    TStaticSet* d = PropertyRecord(layer, false);
    if (!d) return 0;
    const std::string text = Trim(Text(Value(*d, "Значение")));
    // The text is a decimal number of which only the low 16 bits count: "65537" gives 1. A text
    // that is no number throws and ends below as 0, which means every question is asked again.
    return text.empty() ? 0u : static_cast<unsigned>(std::stoul(text)) & 0xFFFFu;
  } catch (const std::exception& e) {
    LogEvent(std::string("Перенос данных: не прочитаны запомненные ответы: ") + e.what(), llWarning);
    return 0;
  }
}

void WriteAnswers(unsigned answers) {
  Ptr<ILayer> layer;
  TStaticSet* d = PropertyRecord(layer, true);
  const std::string value = std::to_string(answers & 0xFFFFu);
  // Unchanged answers cause no commit. A record just created has an empty value, which differs
  // even from "0", so it is written in any case.
  if (Text(Value(*d, "Значение")) == value) return;
  // The value is shown read-only to users; the system writes it itself.
  TField* field = d->FieldByName("Значение");
  const bool readOnly = field->ReadOnly();
  field->SetReadOnly(false);
  try {
    d->Edit();
    field->SetValue(Variant(value));
    d->Post();
  } catch (...) {
    field->SetReadOnly(readOnly);
    throw;
  }
  field->SetReadOnly(readOnly);
  layer->Commit(false);
}

}  // namespace

// ---- mapping texts -----------------------------------------------------------

std::vector<std::string> GetNameAndDBNameFromMapping(const std::string& mapping) {
  // The result is a flat list of pairs, name first and columns second: "A=S1+S2,B=S3" becomes "A",
  // "S1,S2", "B", "S3". Within a mapping the plus joins the columns of one field, because the
  // comma already separates the fields.
  std::vector<std::string> r;
  for (const std::string& raw : Split(mapping, ',', true, true)) {
    const auto eq = raw.find('=');
    std::string name = Trim(raw.substr(0, eq));
    std::string cols = eq == std::string::npos ? std::string() : Trim(raw.substr(eq + 1));
    // An item without a name is dropped whole, so that names stay at even positions. An item
    // without "=" stays, with empty columns.
    if (name.empty()) continue;
    r.push_back(std::move(name));
    r.push_back(ReplaceAll(cols, "+", ","));
  }
  return r;
}

// Answers the position of the name in the flat pair list; the columns are at the next index. The
// step of two keeps a column that happens to be called like a field from being found.
int FindFieldInMapping(const std::vector<std::string>& items, const std::string& fieldName) {
  for (std::size_t i = 0; i + 1 < items.size(); i += 2)
    if (SameText(items[i], fieldName)) return static_cast<int>(i);
  return -1;
}

// Only the columns of a field are replaced; its type, role and size stay those of the description.
void ApplyFieldMapping(TTransferFields& fields, const std::string& mapping, bool addMissing) {
  const auto items = GetNameAndDBNameFromMapping(mapping);
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    bool found = false;
    for (auto& f : fields)
      if (SameText(f.FieldName, items[i])) {
        f.DBName = items[i + 1];
        found = true;
      }
    // An added field is known by name and columns only. It gets role 2 so that the check for
    // shared columns counts it, which looks at roles 1 and 2.
    if (!found && addMissing) {
      TTransferField f;
      f.FieldName = items[i];
      f.DBName = items[i + 1];
      f.FieldRole = 2;
      f.FieldType = 0;
      fields.push_back(std::move(f));
    }
  }
}

bool IsBlobSlotColumn(const std::string& column) {
  const std::string c = Trim(column);
  // A digit must follow the prefix: "BLOB1" and "blob12" are slots, while "BLOB" alone and
  // "BLOBREF" are not.
  return c.size() > 4 && SameText(c.substr(0, 4), "BLOB") && c[4] >= '0' && c[4] <= '9';
}

// Calculated tables hold nothing to move, and a name with a dot would be refused by
// DatabaseSqlNamer anyway.
bool IsTransferableTable(const std::string& table) {
  const std::string t = Trim(table);
  return !t.empty() && !IsCalcDataTable(t) && t.find('.') == std::string::npos;
}

// ---- statements ----------------------------------------------------------------

std::string TableTransferStatement(const TTransferFields& newFields, const TTransferFields& oldFields,
                                   const std::string& newTable, const std::string& oldTable, std::int64_t layerId,
                                   bool oldIsLayerData, const TSqlNamer& namer) {
  // The two lists run in parallel: the entry at one index of sources fills the column at the same
  // index of targets, so each push into one needs a push into the other.
  std::vector<std::string> targets, sources;
  for (const TTransferField& nf : newFields) {
    if (!StoredNonBlob(nf)) continue;
    // Old and new are paired by field name. A field that is only in the new description is left
    // out of the INSERT, and one only in the old description is not carried over.
    const TTransferField* of = FindField(oldFields, nf.FieldName);
    if (!of || !StoredNonBlob(*of)) continue;
    const auto n = Columns(nf.DBName), o = Columns(of->DBName);
    if (n.empty() || o.empty()) continue;
    // One column to one column is copied as it is, so type and Null survive. The joining below
    // would turn a Null into an empty text.
    if (n.size() == 1 && o.size() == 1) {
      targets.push_back(namer(newTable, n[0]));
      sources.push_back(namer(oldTable, o[0]));
      continue;
    }
    std::vector<std::string> parts;
    // In SQL a Null operand makes the whole concatenation Null, so each part falls back to an
    // empty text.
    for (const std::string& c : o) parts.push_back("COALESCE(" + namer(oldTable, c) + ",'')");
    const std::string joined = JoinItems(parts, "||");
    if (n.size() == 1) {
      targets.push_back(namer(newTable, n[0]));
      sources.push_back(joined);
      continue;
    }
    // The joined text is cut into the new columns. With a new size of 300 over two columns and an
    // old size of 500 over two, p is 150 and total 500: the first column takes SUBSTR(…,1,150) and
    // the last takes the whole rest, SUBSTR(…,151,350). A size of 0 counts as 255 per column.
    int p = nf.FieldSize / static_cast<int>(n.size());
    if (p <= 0) p = 255;
    int l = of->FieldSize / static_cast<int>(o.size());
    if (l <= 0) l = 255;
    const int total = l * static_cast<int>(o.size());
    int consumed = 0;
    // The loop ends early once the old length is used up. Old 200 into three columns of 100 fills
    // two of them, and the third does not appear in the INSERT.
    for (std::size_t k = 0; k < n.size() && consumed < total; ++k) {
      const int len = k + 1 == n.size() ? total - consumed : std::min(p, total - consumed);
      targets.push_back(namer(newTable, n[k]));
      sources.push_back("SUBSTR(" + joined + "," + std::to_string(consumed + 1) + "," + std::to_string(len) + ")");
      consumed += len;
    }
  }
  // Rows that come into a layer-data table from a table of their own take
  // the layer's identifier: without it they belong to no layer.
  if (IsTableOfLayerDataClass(newTable) && !oldIsLayerData && !targets.empty()) {
    bool hasLayerRef = false;
    for (const std::string& t : targets)
      if (SameText(t, "LayerRef")) hasLayerRef = true;
    // Naming a column twice in an INSERT is an error, so the constant is added only when no field
    // has brought the column already.
    if (!hasLayerRef) {
      targets.push_back(namer(newTable, "LayerRef"));
      sources.push_back(std::to_string(layerId));
    }
  }
  if (targets.empty()) return {};
  std::string sql = "/*Перенос данных между таблицами БД*/\r\nINSERT INTO " + namer(newTable, "") + " (" +
                    JoinItems(targets, ",") + ") " + kLfCr + " SELECT " + ReplaceAll(JoinItems(sources, ","), "\"", "") +
                    " FROM " + namer(oldTable, "");
  // A layer-data table is shared by many layers; the condition keeps the rows of the others where
  // they are.
  if (oldIsLayerData) sql += " WHERE LayerRef=" + std::to_string(layerId);
  return sql;
}

std::string ColumnTransferStatement(const TTransferFields& newFields, const TTransferFields& oldFields,
                                    const std::string& table, std::int64_t layerId, bool deleteOld,
                                    bool isLayerData, const TSqlNamer& namer) {
  // Everything goes into a single UPDATE. In standard SQL each right side reads the row as it was
  // before the statement, so two fields that swap columns both get their proper value; separate
  // statements would overwrite one of them.
  std::vector<std::string> items, cleared;
  for (const TTransferField& nf : newFields) {
    if (!StoredNonBlob(nf)) continue;
    const TTransferField* of = FindField(oldFields, nf.FieldName);
    // A field whose column text has not changed needs no assignment.
    if (!of || !StoredNonBlob(*of) || nf.DBName == of->DBName) continue;
    const auto n = Columns(nf.DBName), o = Columns(of->DBName);
    if (n.empty() || o.empty()) continue;
    if (n.size() == 1 && o.size() == 1) {
      items.push_back(namer(table, n[0]) + "=" + namer(table, o[0]));
    } else {
      // The parts of the old value as the INSERT takes them: a Null part
      // does not empty the whole value.
      std::vector<std::string> parts;
      for (const std::string& c : o) parts.push_back("COALESCE(" + namer(table, c) + ",'')");
      const std::string joined = JoinItems(parts, "||");
      if (n.size() == 1) {
        items.push_back(namer(table, n[0]) + "=" + joined);
      } else {
        // The same cutting rule as in TableTransferStatement; the two have to stay in step, or a
        // value would be split differently depending on the kind of move.
        int p = nf.FieldSize / static_cast<int>(n.size());
        if (p <= 0) p = 255;
        int l = of->FieldSize / static_cast<int>(o.size());
        if (l <= 0) l = 255;
        const int total = l * static_cast<int>(o.size());
        int consumed = 0;
        for (std::size_t k = 0; k < n.size() && consumed < total; ++k) {
          const int len = k + 1 == n.size() ? total - consumed : std::min(p, total - consumed);
          items.push_back(namer(table, n[k]) + "=SUBSTR(" + joined + "," + std::to_string(consumed + 1) + "," +
                          std::to_string(len) + ")");
          consumed += len;
        }
      }
    }
    // A column given up is emptied only if no stored field of the new description uses it. When A
    // moves from S1 to S2 and B takes over S1, S1 stays. The search in cleared keeps a column that
    // two fields shared from being assigned twice.
    if (deleteOld)
      for (const std::string& c : o) {
        bool used = false;
        for (const TTransferField& other : newFields)
          if (IsStoredFieldRole(other.FieldRole))
            for (const std::string& oc : Columns(other.DBName))
              if (SameText(oc, c)) used = true;
        const std::string item = namer(table, c) + "=NULL";
        if (!used && std::find(cleared.begin(), cleared.end(), item) == cleared.end()) cleared.push_back(item);
      }
  }
  // With nothing to move there is no statement at all, and the caller takes the empty text as "no
  // transfer".
  if (items.empty()) return {};
  items.insert(items.end(), cleared.begin(), cleared.end());
  std::string sql = "/*Перенос данных между полями БД*/\r\nUPDATE " + namer(table, "") + " SET " +
                    ReplaceAll(JoinItems(items, ","), "\"", "");
  if (isLayerData) sql += " WHERE LayerRef=" + std::to_string(layerId);
  return sql;
}

// Must run after the INSERT that copied the rows. For a table of the layer's own there is no
// condition, and the whole table is emptied.
std::string OldRowsDeleteStatement(const std::string& oldTable, std::int64_t layerId, bool oldIsLayerData,
                                   const TSqlNamer& namer) {
  std::string sql = "DELETE FROM " + namer(oldTable, "");
  if (oldIsLayerData) sql += " WHERE LayerRef=" + std::to_string(layerId);
  return sql;
}

// The subselect looks for the moved records in the new table, so this statement belongs after the
// INSERT; run earlier, it would not find them.
std::string DelRecIndexesCleanupStatement(const std::string& newTable, std::int64_t layerId, const TSqlNamer& namer) {
  // The moved records are found in the new table; a table of the layer's
  // own has no LayerRef to restrict by.
  std::string select = "SELECT ID FROM " + namer(newTable, "");
  if (IsTableOfLayerDataClass(newTable)) select += " WHERE LayerRef=" + std::to_string(layerId);
  return "/*Очистка DelRecIndexes*/\r\nDELETE FROM DelRecIndexes\r\n WHERE RECORDID in (" + select + ")" + kCrLf +
         "  AND TABLEID=174";
}

TSqlNamer DatabaseSqlNamer(const Ptr<TImplQueryManager>& qm) {
  // The returned function owns the metadata cache and the query manager, and its copies share
  // both, so it may outlive this call.
  auto cache = Make<TMetadataCache>();
  return [cache, qm](const std::string& table, const std::string& column) -> std::string {
    // Identifiers cannot be bound as parameters and are pasted into the SQL text. That is why each
    // name is checked against the database's metadata here and an unknown one raises an exception
    // instead of reaching a statement.
    const std::string t = Trim(table);
    if (t.empty() || t.find('.') != std::string::npos || t.find('"') != std::string::npos)
      throw Exception("Недопустимое имя таблицы БД: " + table);
    bool known = false;
    try {
      // A failed load is not reported as such: it ends in the same "table not found" exception as
      // a table without metadata rows.
      cache->LoadTable(t, Ptr<IInterface>(static_cast<IDataLoader*>(qm.get())));
      known = true;
    } catch (const std::exception&) {
    }
    bool hasRows = false;
    TStaticSet& rows = cache->Data();
    for (rows.First(); known && !rows.Eof(); rows.Next())
      if (SameText(rows.FieldByName("Table")->AsString(), t)) {
        hasRows = true;
        break;
      }
    if (!hasRows) throw Exception("Таблица БД " + table + " не найдена");
    // An empty column asks for the table name alone. A column of blanks is not empty in this sense
    // and is refused below.
    if (column.empty()) return SqlTableName(t);
    const std::string c = Trim(column);
    if (c.empty() || c.find('"') != std::string::npos || !cache->FieldExists(c, t))
      throw Exception("Поле БД " + column + " не найдено в таблице " + table);
    return IsPlainSqlIdentifier(c) ? c : SqlTableName(c);
  };
}

// ---- routines ----------------------------------------------------------------------

bool LayerHasData(std::int64_t layerId, const std::string& table, const std::string& alias) {
  // Asked before a transfer, so that a layer without rows raises no questions. A failing query
  // shows a hint and answers false, which makes the checking controller go on to the next layer.
  const std::string t = Trim(table);
  if (t.empty() || IsCalcDataTable(t)) return false;
  try {
    Ptr<TImplQueryManager> qm = ManagerQueries();
    TSqlNamer namer = DatabaseSqlNamer(qm);
    std::string sql = "SELECT count(*) cnt FROM " + namer(t, "");
    if (IsTableOfLayerDataClass(t)) sql += " WHERE LayerRef=" + std::to_string(layerId);
    return CountOf(*qm, sql) > 0;
  } catch (const std::exception& e) {
    ShowHint("LayerHasData: ошибка при обращении к слою " + alias + kCrLf + e.what());
    return false;
  }
}

bool DBFieldFitsForLayerField(const std::string& columnName, int dbType, int dbSize, int fieldType, int minSize) {
  // These two columns are refused whatever their type, so they are never proposed as a
  // replacement.
  if (SameText(columnName, "UPDATEDRECORDINDEX") || SameText(columnName, "PRODUCTREF")) return false;
  const auto t = static_cast<TDbFieldType>(dbType);
  const bool text = t == TDbFieldType::String || t == TDbFieldType::Memo;
  // The size counts only for text columns; a memo has no limit to compare with. In the switch
  // below, the number and time types are judged by column type alone.
  const bool bigEnough = t == TDbFieldType::Memo || dbSize >= minSize;
  switch (fieldType) {
    case 1:
    case 6:
    case 8:
    case 15:
      return t == TDbFieldType::Integer;
    case 2:
    case 4:
    case 5:
      return t == TDbFieldType::Float || t == TDbFieldType::Numeric;
    case 3:
    case 10:
    case 12:
    case 18:
    case 20:
    case 22:
      return text && bigEnough;
    case 7:
      return t == TDbFieldType::Integer || t == TDbFieldType::Boolean;
    case 11:
      return t == TDbFieldType::Integer || t == TDbFieldType::Time || t == TDbFieldType::DateTime;
    default:
      // Field types not listed above accept a text column that is large enough, or a blob.
      return (text && bigEnough) || t == TDbFieldType::Blob;
  }
}

int TransferMessageDialog(const std::string& text, const std::string& caption, unsigned buttons) {
  return MessageDlg(text, TMsgDlgType::Confirmation, buttons, caption);
}

namespace {

// Old and new description of a layer for a transfer; false when the cached
// description is not the layer's.
bool BuildDescriptions(const std::string& alias, TStaticSet* saved, TTransferFields& newFields,
                       TTransferFields& oldFields, std::string& cachedTable, std::int64_t& layerId,
                       const std::string& newTable = "") {
  bool multiBudget = false;
  if (!CachedDescription(alias, oldFields, cachedTable, layerId, &multiBudget)) return false;
  // The new description starts as a copy of the old one. The differences come in afterwards: the
  // system fields of the new table, then the saved edits, and finally the column mapping that the
  // callers apply.
  newFields = oldFields;
  if (!newTable.empty()) RebaseSystemFields(newFields, newTable, multiBudget);
  OverlaySaved(saved, newFields, oldFields);
  return true;
}

// Writes the new columns of a field into its saved description and adds
// the statement; false when the saved descriptions do not hold the field.
bool WriteSavedColumns(TStaticSet* saved, const std::string& fieldName, const std::string& columns,
                       TTransferStatements& statements) {
  if (!saved || !saved->Active()) return false;
  bool found = false;
  saved->PushView();
  try {
    saved->ResetView(vrAll);
    if (saved->Locate("ИмяПоля", Variant(fieldName), loCaseInsensitive)) {
      saved->Edit();
      saved->FieldByName("ИмяПоляБД")->SetValue(Variant(columns));
      saved->Post();
      // The dataset is edited for the code that reads it later in this change, and the stored row
      // gets the same text through a statement that runs with the data transfer.
      statements.Add("UPDATE LayerFields SET DBName=? WHERE ID=?", {Variant(columns), Value(*saved, "ID")});
      found = true;
    }
  } catch (...) {
    saved->PopView();
    throw;
  }
  saved->PopView();
  return found;
}

// Whether the saved descriptions of the layer (owner: its record, 0 when
// not known yet) hold the field with this very column text.
bool SavedHolds(TStaticSet* saved, std::int64_t owner, const std::string& fieldName, const std::string& columns) {
  if (!saved || !saved->Active()) return false;
  bool found = false;
  saved->PushView();
  try {
    saved->ResetView(vrAll);
    saved->SetUpdateRecordTypes(rtAllButDeleted);
    TField* layer = saved->FindField("СлойИД");
    // The layer is compared only when both sides know it: an owner of 0, a missing "СлойИД" field
    // or a Null in it lets the row through. The column texts are compared without spaces and case,
    // so "S1, S2" equals "s1,s2".
    for (saved->First(); !saved->Eof() && !found; saved->Next())
      found = (!owner || !layer || layer->IsNull() || layer->AsVariant().AsInt64() == owner) &&
              SameText(Text(Value(*saved, "ИмяПоля")), fieldName) &&
              SameText(ReplaceAll(Trim(Text(Value(*saved, "ИмяПоляБД"))), " ", ""), ReplaceAll(columns, " ", ""));
  } catch (...) {
    saved->PopView();
    throw;
  }
  saved->PopView();
  return found;
}

// The first column of the table, in column order, that is not used and
// fits the field at its size divided by divisor; "" when none.
std::string FindReplacementColumn(const std::vector<TDbColumn>& shape, const std::vector<std::string>& used,
                                  const TTransferField& f, int divisor) {
  // A field over several columns needs only its share in each: size 300 over 3 columns asks for at
  // least 100. The lower bound of 1 keeps a divisor of 0 from dividing.
  const int minSize = f.FieldSize / std::max(divisor, 1);
  for (const auto& col : shape)
    if (std::find(used.begin(), used.end(), UpperCase(col.Name)) == used.end() &&
        DBFieldFitsForLayerField(col.Name, static_cast<int>(col.FieldType), col.Size, f.FieldType, minSize))
      return col.Name;
  return {};
}

}  // namespace

void FindMissingFields(const std::string& alias, const std::string& newTable, TStaticSet* fieldsDetail,
                       std::string& newMapping, std::string& oldMapping, TTransferStatements& statements,
                       std::string& missing) {
  missing.clear();
  TTransferFields newFields, oldFields;
  std::string cachedTable;
  std::int64_t layerId = 0;
  if (!BuildDescriptions(alias, fieldsDetail, newFields, oldFields, cachedTable, layerId, newTable)) return;
  // The requested columns have to be in place before the comparison with the table, otherwise the
  // old columns would be looked for in the new table.
  ApplyFieldMapping(newFields, newMapping, false);
  Ptr<TImplQueryManager> qm = ManagerQueries();
  TSqlNamer namer = DatabaseSqlNamer(qm);
  const std::vector<TDbColumn> shape = TableShape(*qm, namer(newTable, ""));
  auto has = [&](const std::string& c) {
    for (const auto& col : shape)
      if (SameText(col.Name, c)) return true;
    return false;
  };
  // The columns of all fields are reserved before the first replacement is sought, so a field
  // early in the list cannot be given a column that a later one already has.
  std::vector<std::string> used;
  for (const auto& f : newFields)
    if (StoredNonBlob(f))
      for (const std::string& c : Columns(f.DBName)) used.push_back(UpperCase(c));
  std::vector<std::string> missingList, unresolved, replaced;
  for (auto& f : newFields) {
    // Only fields that both descriptions store carry data; a missing column of any other field is
    // not looked at here.
    if (!StoredNonBlob(f) || !FindField(oldFields, f.FieldName)) continue;
    if (Trim(f.DBName).empty()) throw Exception("Не задано поле БД для поля слоя " + f.FieldName);
    std::vector<std::string> cols = Columns(f.DBName);
    bool changed = false;
    for (std::string& c : cols) {
      if (has(c)) continue;
      missingList.push_back(c);
      const std::string repl = FindReplacementColumn(shape, used, f, static_cast<int>(cols.size()));
      if (repl.empty()) {
        // The search goes on after a failure, so that the exception at the end can name all the
        // missing columns at once.
        unresolved.push_back(f.FieldName);
        continue;
      }
      // Reserved at once, or the next missing column could be given the same replacement.
      used.push_back(UpperCase(repl));
      c = repl;
      changed = true;
    }
    if (changed) {
      const std::string before = f.DBName;
      f.DBName = JoinItems(cols, ",");
      auto items = GetNameAndDBNameFromMapping(newMapping);
      const int at = FindFieldInMapping(items, f.FieldName);
      const std::string item = f.FieldName + "=" + JoinItems(cols, "+");
      // A field already in the mapping gets its item exchanged in place: when S5 replaces X,
      // "A=X,B=Y+Z" becomes "A=S5,B=Y+Z". Any other field is added to both mappings, with its
      // former columns on the old side.
      if (at >= 0) {
        std::vector<std::string> rebuilt;
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
          rebuilt.push_back(static_cast<int>(i) == at ? item : items[i] + "=" + ReplaceAll(items[i + 1], ",", "+"));
        newMapping = JoinItems(rebuilt, ",");
      } else {
        newMapping = newMapping.empty() ? item : newMapping + "," + item;
        const TTransferField* of = FindField(oldFields, f.FieldName);
        const std::string oldItem = f.FieldName + "=" + ReplaceAll(of ? of->DBName : before, ",", "+");
        oldMapping = oldMapping.empty() ? oldItem : oldMapping + "," + oldItem;
      }
      // A field the saved descriptions lack came through a descriptor: the
      // descriptor's parameter rows follow.
      if (!WriteSavedColumns(fieldsDetail, f.FieldName, f.DBName, statements)) {
        std::string names;
        AddDescriptorParamStatements(alias, f.FieldName, f.DBName, names, statements);
      }
      replaced.push_back(f.FieldName);
    }
  }
  // Holds every column the new table lacks, the replaced ones included. For the callers a
  // non-empty text is the sign that newMapping was changed and a column mapping has to go along
  // with the table change.
  missing = JoinItems(missingList, ",");
  if (!unresolved.empty())
    throw Exception(std::string("В новой таблице недостаточно полей, чтобы заменить все отсутствующие!\r\nОтсутствуют поля: ") +
                    missing);
}

// Looks for database columns used by more than one field of roles 1 and 2. A field that came
// through a descriptor may be moved to a free column; what remains is reported. Answers true when
// a field was moved, and then changed, oldMapping and statements have been extended.
bool PerformCheckFieldDuplicateUsage(const std::string& alias, const std::string& newMapping,
                                     TStaticSet* fieldsDetail, bool silent, TTransferStatements& statements,
                                     unsigned& answers, std::string& changed, std::string& oldMapping) {
  TTransferFields newFields, oldFields;
  std::string cachedTable;
  std::int64_t layerId = 0;
  const bool described = BuildDescriptions(alias, fieldsDetail, newFields, oldFields, cachedTable, layerId);
  if (!described) {
    // A layer not described yet: its saved fields are all there is.
    newFields.clear();
    if (fieldsDetail && fieldsDetail->Active()) {
      fieldsDetail->PushView();
      try {
        fieldsDetail->ResetView(vrAll);
        for (fieldsDetail->First(); !fieldsDetail->Eof(); fieldsDetail->Next()) {
          TTransferField f;
          f.FieldName = Text(Value(*fieldsDetail, "ИмяПоля"));
          f.DBName = Text(Value(*fieldsDetail, "ИмяПоляБД"));
          f.FieldRole = Int(Value(*fieldsDetail, "РольПоля"));
          newFields.push_back(std::move(f));
        }
      } catch (...) {
        fieldsDetail->PopView();
        throw;
      }
      fieldsDetail->PopView();
    }
  }
  // Here unknown names are added too: a field that is just being created is not in the cached
  // description but can still take a column that is in use.
  ApplyFieldMapping(newFields, newMapping, true);
  std::vector<std::string> used;
  for (const auto& f : newFields)
    if (f.FieldRole >= 0 && f.FieldRole <= 2)
      for (const std::string& c : Columns(f.DBName)) used.push_back(UpperCase(c));
  // The shape of the layer's table, read once when a descriptor's field
  // needs a replacement (errors swallowed: no replacement then).
  std::vector<TDbColumn> shape;
  bool shapeRead = false;
  auto tableShape = [&]() -> const std::vector<TDbColumn>& {
    if (!shapeRead && described && IsTransferableTable(cachedTable)) {
      // Set before the attempt, so a table that cannot be read is not queried again for every
      // further field.
      shapeRead = true;
      try {
        Ptr<TImplQueryManager> qm = ManagerQueries();
        shape = TableShape(*qm, DatabaseSqlNamer(qm)(cachedTable, ""));
      } catch (const std::exception&) {
        shape.clear();
      }
    }
    return shape;
  };
  std::vector<std::string> replacedItems;
  std::set<std::string> reported;
  for (auto& f : newFields) {
    if (f.FieldRole != 1 && f.FieldRole != 2) continue;
    std::vector<std::string> cols = Columns(f.DBName);
    bool fieldReplaced = false;
    for (std::string& x : cols) {
      // Collects the different fields that use this column. A field that lists the column twice
      // counts once and so does not conflict with itself.
      std::vector<std::string> names;
      for (const auto& g : newFields) {
        if (g.FieldRole != 1 && g.FieldRole != 2) continue;
        for (const std::string& c : Columns(g.DBName))
          if (SameText(c, x) && std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                                  return SameText(n, g.FieldName);
                                }) == names.end())
            names.push_back(g.FieldName);
      }
      if (names.size() < 2) continue;
      if (SavedHolds(fieldsDetail, layerId, f.FieldName, f.DBName)) {
        // A saved field keeps its column when every other field on it came
        // through a descriptor: those are moved when their turn comes.
        bool otherSaved = false;
        for (const auto& g : newFields)
          if (!SameText(g.FieldName, f.FieldName) && (g.FieldRole == 1 || g.FieldRole == 2) &&
              std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, g.FieldName); }) !=
                  names.end() &&
              SavedHolds(fieldsDetail, layerId, g.FieldName, g.DBName))
            otherSaved = true;
        // Nothing to do in this turn: with saved F and descriptor field G both on S1, F is passed
        // over and G moves when the loop reaches it. If G came first, F finds S1 unshared, because
        // G's columns are already updated.
        if (!otherSaved) continue;
      } else {
        // A field added through a descriptor gets a free column of its own.
        const std::string r = FindReplacementColumn(tableShape(), used, f, 1);
        // Without a fitting free column, or after a "no", control falls through to the duplicate
        // report below.
        if (!r.empty()) {
          const bool yes = silent || Ask("Поле " + x + " занято полем слоя, добавленным через дескриптор. Заменить поле бд в "
                                         "дескрипторе на " + r + " и перенести данные?",
                                         kCopyCaption, kFiveButtons, tabDescriptorYes, tabDescriptorNo, answers);
          if (yes) {
            used.push_back(UpperCase(r));
            // Changes only the working list. The field itself keeps its former columns until the
            // old mapping item has been built from them.
            x = r;
            fieldReplaced = true;
            continue;
          }
        }
      }
      // Each column is reported once, not once for every field that uses it.
      if (!reported.insert(UpperCase(x)).second) continue;
      const std::string message = "Поле БД " + x + " используется в нескольких полях слоя:" + kLfCr + JoinItems(names, ",");
      // Without a user to ask, a shared column ends the change. In the dialog only "yes" lets it
      // pass; any other answer raises the same exception.
      if (silent) throw Exception(message);
      if (MessageDlg(message + kCrLf + "Все равно сохранить?", TMsgDlgType::Confirmation, mbYesNo,
                     "Дублирование полей") != mrYes)
        throw Exception(message);
    }
    if (fieldReplaced) {
      const std::string item = f.FieldName + "=" + JoinItems(cols, "+");
      changed = changed.empty() ? item : changed + "," + item;
      // Has to be built before DBName is overwritten two statements below, since this is the last
      // place that knows the former columns.
      const std::string oldItem = f.FieldName + "=" + ReplaceAll(f.DBName, ",", "+");
      oldMapping = oldMapping.empty() ? oldItem : oldMapping + "," + oldItem;
      f.DBName = JoinItems(cols, ",");
      replacedItems.push_back(item);
    }
  }
  // The descriptors follow the new columns.
  for (const std::string& item : replacedItems) {
    std::string text;
    UpdateDBFieldsInLayerDescription(alias, item, false, text, statements);
  }
  return !replacedItems.empty();
}

// Builds the list of statements first and runs it at the end, so each early false leaves the
// database untouched. Answers true only when the statements were run.
bool PerformInternalLayerDataTransfer(const std::string& alias, const std::string& newTableIn,
                                      const std::string& oldTable, const std::string& newMapping,
                                      const std::string& oldMapping, bool deleteOld, bool silent,
                                      TStaticSet* fieldsDetail, TTransferStatements& statements) {
  TTransferFields newFields, oldFields;
  std::string cachedTable;
  std::int64_t layerId = 0;
  std::string newTable = Trim(newTableIn);
  // A new table that differs from the old one only in case is the same table; the call then
  // becomes a move between columns.
  if (!newTable.empty() && SameText(newTable, oldTable)) newTable.clear();
  if (!BuildDescriptions(alias, fieldsDetail, newFields, oldFields, cachedTable, layerId, newTable)) return false;
  if (newTable.empty() && newMapping.empty()) return false;
  if (!newMapping.empty()) {
    // The old mapping restores the columns in which the data still lies, and the new one gives
    // those it has to reach.
    ApplyFieldMapping(newFields, newMapping, false);
    ApplyFieldMapping(oldFields, oldMapping, false);
  }
  Ptr<TImplQueryManager> qm = ManagerQueries();
  TSqlNamer namer = DatabaseSqlNamer(qm);
  std::vector<TBoundSql> run;
  if (!newTable.empty()) {
    const bool oldLayerData = IsTableOfLayerDataClass(oldTable);
    const std::string source = "SELECT ID FROM " + namer(oldTable, "") +
                               (oldLayerData ? " WHERE LayerRef=" + std::to_string(layerId) : std::string());
    // Rows of the new table with identifiers the old table still has point to an earlier copy made
    // without deleting the source. Inserting the same rows again would duplicate their
    // identifiers.
    const std::int64_t left = CountOf(*qm, "/*Проверка очистки данных при прошлом переносе*/\r\nSELECT count(*) AS cnt FROM " +
                                               namer(newTable, "") + kCrLf + "WHERE ID in (" + source + ")");
    if (left >= 1) {
      if (!silent) {
        const int r = MessageDlg(
            "В новой таблице обнаружены данные, которые возможно остались от прошлого переноса (без удаления исходных "
            "данных).\r\nТеперь выполнить перенос можно только удалив их. Удалить эти данные?",
            TMsgDlgType::Confirmation, mbYesNoCancel, "Старые данные");
        if (r == mrCancel) Cancelled();
        if (r != mrYes) return false;
      }
      // Queued ahead of the INSERT. The full order is: remove leftovers, insert, delete the old
      // rows, clean DelRecIndexes, then the collected description statements. In silent mode the
      // leftovers go without a question.
      run.push_back({"DELETE FROM " + namer(newTable, "") + " WHERE ID in (" + source + ")", {}});
    }
    const std::string insert =
        TableTransferStatement(newFields, oldFields, newTable, oldTable, layerId, oldLayerData, namer);
    if (insert.empty()) return false;
    run.push_back({insert, {}});
    if (deleteOld) {
      run.push_back({OldRowsDeleteStatement(oldTable, layerId, oldLayerData, namer), {}});
      if (oldLayerData && !GetUserOptionFromRegistryBool(kNoDelRecIndexesCleanupOption))
        run.push_back({DelRecIndexesCleanupStatement(newTable, layerId, namer), {}});
    }
  } else {
    // There is no new table in this branch, so the old one is both source and target.
    const std::string update = ColumnTransferStatement(newFields, oldFields, oldTable, layerId, deleteOld,
                                                       IsTableOfLayerDataClass(oldTable), namer);
    if (update.empty()) return false;
    run.push_back({update, {}});
  }
  // The description statements share the bracket with the data, so a failure in either marks both
  // as failed.
  run.insert(run.end(), statements.Items.begin(), statements.Items.end());
  RunInBracket(*qm, run);
  return true;
}

// ---- controllers -------------------------------------------------------------------

void TCopyDataOnTableOrFieldChangeController::Perform(IParamValues* params) {
  CheckRequiredParams("TCopyDataOnTableOrFieldChangeController", params, {"Слой"});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  const bool silent = BoolEntry(params, "ВсегдаКопировать", false);
  const bool checkFields = BoolEntry(params, "ПроверятьПоля", true);
  const bool checkTable = BoolEntry(params, "ПроверятьТаблицу", true);
  const bool deleteData = BoolEntry(params, "УдалятьДанные", true);
  const std::string forced =
      params->CheckValue("ОбязательныйПереносПолей") ? Text(params->Get_Value("ОбязательныйПереносПолей")) : "";
  const bool checkDescriptor = BoolEntry(params, "ПроверятьДескриптор", false);
  if (!checkTable && !checkFields) return;

  // Silent mode neither reads nor writes the remembered answers, so an unattended run does not
  // depend on a user's earlier choices.
  unsigned answers = silent ? 0u : ReadAnswers();
  TStaticSet* data = layer->GetData();
  if (!data || !data->FindField("ТаблицаБД"))
    throw Exception("TCopyDataOnTableOrFieldChangeController: Не найдено поле ТаблицаБД");
  TTransferStatements statements;
  int result = 0;
  Ptr<ILayer> detail = layer->GetDetail("Поля");
  TStaticSet* fields = detail ? detail->GetData() : nullptr;

  // The walk changes view and position of the caller's dataset; the saved view is restored on both
  // ways out.
  data->PushView();
  data->BeginUpdate();
  try {
    data->ResetView(vrAll);
    for (data->First(); !data->Eof(); data->Next()) {
      const std::string alias = Text(Value(*data, "АлиасСлоя"));
      // Statements belong to one layer. Those of a layer that was passed over must not run with
      // the next one.
      statements.Clear();
      const int status = data->UpdateStatus();
      const std::string table = Trim(Text(Value(*data, "ТаблицаБД")));
      // The cache value is what the record held before the pending edit, so comparing it with the
      // current value shows the change.
      const std::string previousTable = Trim(Text(data->GetCacheValue("ТаблицаБД")));
      const std::int64_t recordId = Value(*data, "ID").IsClear() ? 0 : Value(*data, "ID").AsInt64();

      bool tableChanged = false, columnsChanged = false, columnInfo = false;
      // Only a modified record can have data in a former table; an inserted one has none. Both
      // tables have to be transferable, so a change to or from a calculated table moves nothing.
      if (checkTable && status == usModified)
        tableChanged = table != previousTable && IsTransferableTable(table) && IsTransferableTable(previousTable);

      // newMapping lists the columns of every edited or added field and feeds the duplicate check.
      // changed and oldMapping list only real column moves: a field A going from "S1,S2" to "S3"
      // gives "A=S3" and "A=S1+S2".
      std::string newMapping, changed, oldMapping;
      auto append = [](std::string& list, const std::string& item) { list = list.empty() ? item : list + "," + item; };
      if (checkFields && IsTransferableTable(table) && fields && fields->Active()) {
        fields->PushView();
        try {
          fields->ResetView(vrAll);
          fields->SetUpdateRecordTypes(rtAll);
          TField* owner = fields->FindField("СлойИД");
          for (fields->First(); !fields->Eof(); fields->Next()) {
            // The detail holds the fields of all the layers in the dataset, so those of other
            // records are skipped; a row without an owner is kept.
            if (owner && !owner->IsNull() && owner->AsVariant().AsInt64() != recordId) continue;
            const int fs = fields->UpdateStatus();
            if (fs != usModified && fs != usInserted) continue;
            // Both the present and the former role have to be below 3; a field that crosses this
            // bound in either direction is not treated as a column move.
            if (Int(Value(*fields, "РольПоля")) >= 3 || Int(fields->GetCacheValue("РольПоля")) >= 3) continue;
            const std::string name = Text(Value(*fields, "ИмяПоля"));
            const std::string now = ReplaceAll(Trim(Text(Value(*fields, "ИмяПоляБД"))), ",", "+");
            const std::string before = ReplaceAll(Trim(Text(fields->GetCacheValue("ИмяПоляБД"))), ",", "+");
            append(newMapping, name + "=" + now);
            columnInfo = true;
            // A move needs a filled, different column on both sides. Blob slots are left out, as
            // the statements do not carry them, and an inserted field has no former column to read
            // from.
            if (!IsBlobSlotColumn(now) && !IsBlobSlotColumn(before) && !now.empty() && !before.empty() &&
                now != before && fs == usModified) {
              columnsChanged = true;
              append(changed, name + "=" + now);
              append(oldMapping, name + "=" + before);
            }
          }
        } catch (...) {
          fields->PopView();
          throw;
        }
        fields->PopView();
      }
      if (!forced.empty()) {
        // Forced items get no entry in oldMapping: their former columns are taken from the cached
        // description.
        append(changed, forced);
        columnsChanged = true;
        columnInfo = true;
        if (checkDescriptor) {
          std::string text;
          UpdateDBFieldsInLayerDescription(alias, forced, false, text, statements);
        }
      }
      // A descriptor's field moved off a shared column is a column change.
      if (columnInfo &&
          PerformCheckFieldDuplicateUsage(alias, newMapping, fields, silent, statements, answers, changed, oldMapping))
        columnsChanged = true;

      if (!tableChanged && !columnsChanged) continue;
      // The rows still lie in the previous table at this point, so that is the table to count and
      // to read from.
      const std::string sourceTable = tableChanged ? previousTable : table;
      if (!LayerHasData(recordId, sourceTable, alias)) continue;

      bool deleteOld = deleteData;
      if (silent) {
        if (tableChanged) {
          std::string missing;
          // In silent mode missing columns are replaced without a question, and an exception for
          // lack of fitting columns ends the whole run.
          FindMissingFields(alias, table, fields, changed, oldMapping, statements, missing);
          if (!missing.empty()) columnsChanged = true;
        }
      } else {
        std::string question = "Переместить данные в слое " + alias;
        if (tableChanged) question += " из таблицы " + previousTable + " в " + table;
        if (columnsChanged)
          question += std::string(kLfCr) + "из полей: " + kLfCr +
                      ReplaceAll(ReplaceAll(changed, ",", kLfCr), "=", " в ");
        question += "?";
        // "No" leaves this layer's data where it is and goes on to the next record, while a cancel
        // inside Ask ends the whole change by exception.
        if (!Ask(question, kCopyCaption, kFiveButtons, tabMoveYes, tabMoveNo, answers)) continue;
        if (tableChanged) {
          std::string missing;
          try {
            FindMissingFields(alias, table, fields, changed, oldMapping, statements, missing);
          } catch (const std::exception& e) {
            const int r = MessageDlg("Ошибка обращения к таблице " + table + ":" + kCrLf + e.what() + kCrLf +
                                         "Продолжить сохранение со следующего изменённого слоя?",
                                     TMsgDlgType::Error, mbYesNo, "Ошибка");
            // The user decides whether the error costs only this layer's transfer or the whole
            // save: "yes" goes on with the next record, anything else passes the exception on.
            if (r == mrYes) continue;
            throw;
          }
          if (!missing.empty()) {
            columnsChanged = true;
            const std::string text = "Поля " + missing + " не найдены в таблице " + table + "." + kCrLf +
                                     "Подобрать подходящие поля БД и перенести данные?" + kCrLf +
                                     "\"Нет\" - отменить перемещение данных в слое" + kCrLf +
                                     "\"Отмена\" - прервать изменение описания слоёв";
            if (!Ask(text, "Отсутствующие поля таблицы", kFiveButtons, tabMissingYes, tabMissingNo, answers)) continue;
          }
        }
        // Asked only when the caller allows deleting. A table change asks about the old rows, a
        // column change about the columns given up, and each has its own remembered answer.
        if (deleteOld) {
          deleteOld = tableChanged
                          ? Ask("Удалить старые данные?", kCopyCaption, kFourButtons, tabDeleteYes, tabDeleteNo, answers)
                          : Ask("Очистить неиспользуемые поля?", kCopyCaption, kFourButtons, tabClearYes, tabClearNo,
                                answers);
        }
      }
      // An empty table name asks for a move between columns, and an empty mapping for a move
      // between tables with the columns unchanged.
      if (PerformInternalLayerDataTransfer(alias, tableChanged ? table : std::string(), sourceTable,
                                           columnsChanged ? changed : std::string(), oldMapping, deleteOld, silent,
                                           fields, statements))
        result = 2;
    }
  } catch (...) {
    data->EndUpdate();
    data->PopView();
    throw;
  }
  data->EndUpdate();
  data->PopView();
  // Reached only when the walk has ended without an exception, so a cancelled change does not
  // store its answers.
  if (!silent) WriteAnswers(answers);
  params->Set_Value("Результат", Variant(result));
}

void TCopyDataOnTableOrFieldChangeNoConfirmController::Perform(IParamValues* params) {
  CheckRequiredParams("TCopyDataOnTableOrFieldChangeNoConfirmController", params, {"Слой"});
  // A fresh set of parameters is used, so other entries of the caller have no effect: fields and
  // table are both checked, as their defaults say. Only the result is copied back.
  auto bag = NewParams({{"Слой", params->Get_Value("Слой")}, {"ВсегдаКопировать", Variant(1)}, {"УдалятьДанные", Variant(true)}});
  CreateController(kCheckTableOrFieldChangeController)->Perform(bag.get());
  if (bag->CheckValue("Результат")) params->Set_Value("Результат", bag->Get_Value("Результат"));
}

void TCopyDataManualController::Perform(IParamValues* params) {
  CheckRequiredParams("TCopyDataManualController", params, {"Алиас"});
  const std::string alias = Trim(Text(params->Get_Value("Алиас")));
  const std::string table = params->CheckValue("Таблица") ? Trim(Text(params->Get_Value("Таблица"))) : "";
  const std::string mapping = params->CheckValue("Поля") ? Trim(Text(params->Get_Value("Поля"))) : "";
  // With neither a table nor fields there is nothing to do, and "Результат" is left unset.
  if (table.empty() && mapping.empty()) return;
  Ptr<TLayersManager> manager = Manager();
  Ptr<ILayer> descriptions;
  manager->CreateLayer(Variant("Платформа.Слои.ОписанияСлоев"), 1, descriptions);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.АлиасСлоя", Variant(alias));
  descriptions->Open(context, false);
  TStaticSet* data = descriptions->GetData();
  if (!data->FindField("ТаблицаБД")) throw Exception("TCopyDataOnTableOrFieldChangeController: Не найдено поле ТаблицаБД");
  if (!data->Locate("АлиасСлоя", Variant(alias), loCaseInsensitive)) throw Exception("Не найдено описание слоя " + alias);
  // The request is entered as an ordinary pending edit of the description, because the checking
  // controller recognises a change by update status and cache value.
  if (!table.empty()) {
    data->Edit();
    data->FieldByName("ТаблицаБД")->SetValue(Variant(table));
    data->Post();
  }
  std::string forced;
  if (!mapping.empty()) {
    Ptr<ILayer> detail = descriptions->GetDetail("Поля");
    TStaticSet* fields = detail ? detail->GetData() : nullptr;
    TTransferFields cached;
    std::string cachedTable;
    std::int64_t id = 0;
    // The answer is not tested: if the layer has no cached description the list stays empty, and a
    // field that is not among the saved ones is then reported as not found.
    CachedDescription(alias, cached, cachedTable, id);
    const auto items = GetNameAndDBNameFromMapping(mapping);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      // A saved field is simply edited. One that exists only in the cached description has no row
      // to edit and goes through the forced mapping instead.
      if (fields && fields->Locate("ИмяПоля", Variant(items[i]), loCaseInsensitive)) {
        fields->Edit();
        fields->FieldByName("ИмяПоляБД")->SetValue(Variant(items[i + 1]));
        fields->Post();
        continue;
      }
      if (!FindField(cached, items[i])) throw Exception("Не найдено поле " + items[i] + " в слое " + alias);
      const std::string item = items[i] + "=" + ReplaceAll(items[i + 1], ",", "+");
      forced = forced.empty() ? item : forced + "," + item;
    }
  }
  // The bracket has to be on the connection the descriptions are committed through, so the layer's
  // own query manager comes first and the general one is the fallback.
  Ptr<TImplQueryManager> qm = LayerQueryManager(*descriptions);
  if (!qm) qm = ManagerQueries();
  auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(descriptions.get()))},
                        {"ПроверятьПоля", Variant(!mapping.empty())},
                        {"ПроверятьТаблицу", Variant(!table.empty())}});
  if (!forced.empty()) bag->Set_Value("ОбязательныйПереносПолей", Variant(forced));
  // Transfer and commit share one bracket, so data and description change together. The transfer
  // opens its own bracket inside this one.
  qm->BeginUpdates();
  try {
    // Runs before the commit, because it needs the records' pending changes to see what has moved.
    Make<TCopyDataOnTableOrFieldChangeController>()->Perform(bag.get());
    descriptions->Commit(false);
  } catch (...) {
    qm->SetUpdateError(true);
    qm->EndUpdates();
    throw;
  }
  // Closing can fail without an exception; the false answer is turned into one, so the result is
  // not set for changes that were not saved.
  if (!qm->EndUpdates()) throw Exception("Перенос данных в слое " + alias + " не сохранён");
  params->Set_Value("Результат", bag->CheckValue("Результат") ? bag->Get_Value("Результат") : Variant(0));
}

// The no-confirmation controller creates the first one by its registered name, so that
// registration is needed for both to work. The manual controller makes its own instance and does
// not depend on it.
void InitModule_LayerDataTransfer() {
  RegisterController(kCheckTableOrFieldChangeController, Make<TCopyDataOnTableOrFieldChangeController>());
  RegisterController(kCheckTableOrFieldChangeNoConfirmController, Make<TCopyDataOnTableOrFieldChangeNoConfirmController>());
  RegisterController(kCopyDataManualController, Make<TCopyDataManualController>());
}

}  // namespace vt
