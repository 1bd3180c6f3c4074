/*
 * Holds a layer's metadata in three datasets (its own row, its fields, its control layers) and
 * derives from them the lists, mappings and keys callers ask for. The private open() binds the
 * layer number, reads the row, applies extensions and then loads the fields. Getters read the row
 * under the cursor, so without one they answer 0, false or an empty string. Controls and natural
 * keys are worked out on first request and kept, and open() drops them before new rows come in. A
 * query manager must be attached before a load; the fields and controls datasets are given it for
 * the load and detached again.
 */
#include "lib/layer/LayerDescription.h"
#include "lib/layer/UnsetSlots.h"

#include <charconv>
#include <cstdio>

#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A null value reads as 0 here and as an empty string in toStr, so the getters built on them need
// no null check of their own. The 64-bit value is narrowed to int.
int toInt(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }
std::string toStr(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Reads the whole trimmed text as a decimal integer or throws: " 12 " and "+12" give 12, while "",
// "12a" and a number too large for int raise EVariantTypeCast naming the calling method.
int strictInt(const std::string& text, const char* method) {
  const std::string t = Trim(text);
  int value = 0;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over by hand.
  if (!t.empty() && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, value);
  // from_chars stops at the first character it can't use, so p != e catches trailing text, and ec
  // catches overflow and a lone "+".
  if (t.empty() || ec != std::errc() || p != e)
    throw EVariantTypeCast("TLayerDescription", method, "'" + text + "' is not a valid integer value");
  return value;
}

// Gives the target the source's fields and all its rows (no pending changes).
void pumpInto(TStaticSet& target, TStaticSet& source) {
  // The target is emptied of its query and field definitions first, so that its structure comes
  // from the source and not from its former query.
  target.Close();
  target.SetSQL("");
  target.FieldDefs().clear();
  CopyDataSet(target, source, true);
}

// Codes of the string field types.
bool isStringFieldType(int code) { return code == 3 || code == 10 || code == 12 || code == 20 || code == 22; }

}  // namespace

bool MultiBudgetSystemOn() {
  const std::string v = SystemProperties::Get("Платформа.ВключитьМногобюджетность");
  return !v.empty() && v != "0";
}

TLayerTableName ParseLayerTableName(const std::string& text) {
  TLayerTableName out;
  std::string rest = text;
  // The database part is cut off before "@" is looked for. "db.7@T" gives DbName "db", Criterion
  // "7" and Table "T"; plain "T" fills Table alone.
  if (auto dot = text.find('.'); dot != std::string::npos) {
    out.DbName = text.substr(0, dot);
    rest = text.substr(dot + 1);
  }
  if (auto at = rest.find('@'); at != std::string::npos) {
    // Set even when nothing stands before "@". "@T" therefore has a criterion that is empty, which
    // GetCriteria rejects with an exception instead of falling back to the layer's ID.
    out.HasCriterion = true;
    out.Criterion = rest.substr(0, at);
    rest = rest.substr(at + 1);
  }
  out.Table = std::move(rest);
  return out;
}

// Reads one text blob by record and value index through a temporary dataset. The result is empty
// both without a query manager and when no row matches, so a caller can't tell the two apart.
std::string GetBlobAsText(const Ptr<IInterface>& queryManager, int recordId, int valueIndex) {
  if (!queryManager) return {};
  auto tmp = Make<TStaticSet>();
  LayerFieldTypes().GetFieldType(17).CreateFieldDefault(*tmp, "ValueData");
  tmp->SetSQL("[PumpData] {select ValueData from LayerBlobs where (RecordID=" + std::to_string(recordId) +
              ") and (ValueIndex=" + std::to_string(valueIndex) + ")}");
  // The manager is needed for Open alone; after that the rows are in memory and the temporary set
  // is detached from the database.
  tmp->SetQueryManager(queryManager);
  tmp->Open();
  tmp->SetQueryManager(nullptr);
  if (tmp->IsEmpty()) return {};
  tmp->First();
  return tmp->Fields(0)->AsString();
}

// ---------------------------------------------------------------------------
// TLayerControlDescription

TLayerControlDescription::TLayerControlDescription() : TGroupDataSet(false) {
  DataSet().AddFieldDef("ControlRef", TFieldType::ftInteger);
}

void TLayerControlDescription::SetControlRef(int v) {
  TStaticSet& ds = DataSet();
  // A browsing dataset must be put into edit state before a field can be written. If it is already
  // editing or inserting, the value joins that change; posting is left to the caller.
  if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
  ds.FieldByName("ControlRef")->SetAsInteger(v);
}

int TLayerControlDescription::GetControlRef() {
  TField* f = DataSet().FindField("ControlRef");
  return f && DataSet().ActiveBuffer() != NoBuffer ? toInt(f->Value()) : 0;
}

void TLayerControlDescription::BuildQuery() {
  DataSet().SetSQL(
      "[PumpData] {select ControlRef from LayerNeedControl where LayerRef in (@pLayerID) and (TaskRef is null)}");
}

void TLayerControlDescription::Open(int layerId) {
  TStaticSet& ds = DataSet();
  if (!ds.QueryManager())
    throw EBaseException("TLayerControlDescription", "Open", "объект не соединенен с базой данных");
  // The query is built only when no text is set, so a caller may set its own query before opening.
  // The layer number is then put into the @pLayerID place as text.
  if (Trim(ds.GetSQL()).empty()) BuildQuery();
  ds.SetParam("pLayerID", std::to_string(layerId));
  ds.Reopen();
}

// ---------------------------------------------------------------------------
// TLayerDescription

TLayerDescription::TLayerDescription(bool noIndex) : TGroupDataSet(false) {
  setDefs();
  fields_ = Make<TLayerFieldsDescription>(noIndex);
}

TLayerDescription::TLayerDescription(TLayerDescription& source, int layerId) : TGroupDataSet(false) {
  TStaticSet& src = source.DataSet();
  TStaticSet& ds = DataSet();
  // Only the rows whose ID equals layerId are taken, and the fields description below is cut down
  // to the same layer, so both parts must get the same number.
  CopyRowsOfKey(ds, src, "ID", Variant(layerId));
  ds.First();
  // The copy reaches the database the way its source does (controls, notes).
  ds.SetQueryManager(src.QueryManager());
  fields_ = Make<TLayerFieldsDescription>(*source.fields_, layerId);
}

TLayerDescription::~TLayerDescription() {
  // The entities held by the fields description are released here as well as in DoFinalize, so
  // they go even when the object is destroyed without being finalized.
  if (fields_) fields_->ClearEntities();
}

void TLayerDescription::DoFinalize() {
  if (fields_) fields_->ClearEntities();
  TGroupDataSet::DoFinalize();
}

void TLayerDescription::setDefs() {
  TStaticSet& ds = DataSet();
  // Definitions can't be changed under an open dataset, so it is closed first. The five text
  // columns become strings of 255 characters and the others integers; a new text column in
  // kLayerDescriptionColumns has to be named in this test too.
  ds.Close();
  ds.ClearFields();
  auto& defs = ds.FieldDefs();
  defs.clear();
  for (const auto& name : Split(kLayerDescriptionColumns, ',')) {
    const bool text =
        name == "Name" || name == "TableName" || name == "MacrosName" || name == "Alias" || name == "Version";
    defs.push_back(TFieldDef{name, text ? TFieldType::ftString : TFieldType::ftInteger, text ? 255 : 0, false});
  }
}

void TLayerDescription::BuildQuery(TStaticSet& ds, bool allLayers) {
  std::string list = kLayerDescriptionColumns;
  // With a metadata cache set, the column list is first checked against the table in the database,
  // so the query is built from the checked list and not from the constant.
  if (GetMetadataCache()) list = CheckFieldsInDB(ds.QueryManager(), list, "Vozadi");
  ds.SetSQL("");
  if (allLayers)
    ds.SetSQL("[PumpData] {select " + list + " from Vozadi}");
  else
    ds.SetSQL("[PumpData] {select " + list + " from Vozadi where ID in (@pID)}");
}

namespace {

// The description's own read of one layer: the identifier bound, so that
// every layer's read is one prepared statement.
void buildOneLayerQuery(TStaticSet& ds) {
  std::string list = kLayerDescriptionColumns;
  if (GetMetadataCache()) list = CheckFieldsInDB(ds.QueryManager(), list, "Vozadi");
  ds.SetSQL("[PumpData] {select " + list + " from Vozadi where ID = ~pID}");
}

}  // namespace

Variant TLayerDescription::cur(const char* column) const {
  TStaticSet& ds = DataSet();
  TField* f = ds.FindField(column);
  // Without an active record there is no buffer to read, so Null is returned instead of touching
  // the field. curInt turns that into 0 and curStr into an empty string.
  if (!f || ds.ActiveBuffer() == NoBuffer) return Variant::Null();
  return f->Value();
}
int TLayerDescription::curInt(const char* column) const { return toInt(cur(column)); }
std::string TLayerDescription::curStr(const char* column) const { return toStr(cur(column)); }

int TLayerDescription::GetId() { return curInt("ID"); }
std::string TLayerDescription::GetLayerName() { return curStr("Name"); }
int TLayerDescription::GetLayerType() { return curInt("LayerType"); }
std::string TLayerDescription::GetTableName() { return ParseLayerTableName(curStr("TableName")).Table; }
std::string TLayerDescription::GetDbName() { return ParseLayerTableName(curStr("TableName")).DbName; }
bool TLayerDescription::GetReadOnly() { return curInt("ReadOnly") != 0; }
bool TLayerDescription::GetUseVersions() { return curInt("UseVersions") != 0; }
std::string TLayerDescription::GetMacrosName() { return curStr("MacrosName"); }
int TLayerDescription::GetFacialAccCls() { return curInt("FacialAccCls"); }
std::string TLayerDescription::GetAlias() { return curStr("Alias"); }
bool TLayerDescription::GetIsGeneralized() { return SameText(curStr("Version"), "Generalized"); }
bool TLayerDescription::GetMultiBudget() {
  const Variant v = cur("IsMultiBudget");
  return !v.IsClear() && toInt(v) != 0;
}

int TLayerDescription::GetCriteria() {
  const TLayerTableName t = ParseLayerTableName(curStr("TableName"));
  // A criterion in the table name replaces the layer's own number: for layer 12, "T" gives 12 and
  // "7@T" gives 7. A criterion that isn't an integer throws.
  if (!t.HasCriterion) return GetId();
  return strictInt(t.Criterion, "GetCriteria");
}

std::string TLayerDescription::GetNote() { return GetBlobAsText(fields_->GetQueryManager(), GetId(), 0); }

// Hands out the description's own fields object, not a copy, so a caller that moves its cursor
// moves it for other holders too.
Ptr<ILayerFieldsDescription> TLayerDescription::GetFieldsDescription() {
  return Ptr<ILayerFieldsDescription>(fields_.get());
}

Ptr<ILayerControlDescription> TLayerDescription::GetControls() {
  // Loaded on the first call and kept until open() drops it. The member is set last, so when the
  // load throws nothing is kept and the next call tries again.
  if (!controls_) {
    auto c = Make<TLayerControlDescription>();
    c->DataSet().SetQueryManager(DataSet().QueryManager());
    c->Open(GetId());
    c->DataSet().SetQueryManager(nullptr);
    controls_ = c;
  }
  return Ptr<ILayerControlDescription>(controls_.get());
}

// ---- lists and mappings ------------------------------------------------------

namespace {

// Name, role and aggregate of every field in the description's order.
template <class Fn>
void forEachField(TLayerFieldsDescription& fields, Fn&& fn) {
  TStaticSet& ds = fields.DataSet();
  if (!ds.Active()) return;
  TField* name = fields.Column(lfcFieldName);
  TField* role = fields.Column(lfcFieldRole);
  TField* agg = fields.Column(lfcAggregateFunc);
  if (!name || !role || !name->Sector() || !role->Sector()) return;
  // Rows are read through their buffers, so building a list doesn't move the cursor of the shared
  // fields dataset. A null role counts as 0, which puts the field in none of the lists below.
  for (int i = 0; i < ds.VisibleCount(); ++i) {
    const TRecordBuffer b = ds.VisibleBuffer(i);
    fn(name->Sector()->GetBufString(b), role->Sector()->BufIsNull(b) ? 0 : role->Sector()->GetBufInteger(b),
       agg && agg->Sector() ? agg->Sector()->GetBufString(b) : std::string());
  }
}

}  // namespace

// Key fields are those of role 1. With A in role 1, B in role 2 and versions in use the result is
// "A,LayerVersion,LayerRef"; LayerRef is present even without key fields.
std::string TLayerDescription::GetKeyList() {
  std::vector<std::string> items;
  forEachField(*fields_, [&](const std::string& name, int role, const std::string&) {
    if (role == 1) items.push_back(name);
  });
  if (GetUseVersions()) items.push_back("LayerVersion");
  items.push_back("LayerRef");
  return Join(items, ",");
}

std::string TLayerDescription::GetFieldList() {
  std::string out;
  forEachField(*fields_, [&](const std::string& name, int role, const std::string&) {
    if (role >= 1 && role <= 4) out += name + ",";
  });
  if (GetUseVersions()) out += "LayerVersion,";
  out += "LayerRef";
  if (MultiBudgetSystemOn()) out += ",BudgetRef";
  return out;
}

// Builds "target=source;" pairs. Roles 1 and 4 map to themselves; roles 2 and 3 do so too unless
// aggregates are wanted. A role 2 field S with aggregate "sum" gives "S=sum(S);" with them and
// "S=S;" without.
std::string TLayerDescription::GetMapping(bool withAggregates) {
  std::string out;
  forEachField(*fields_, [&](const std::string& name, int role, const std::string& agg) {
    if (role == 1 || role == 4 || ((role == 2 || role == 3) && !withAggregates))
      out += name + "=" + name + ";";
    else if (role == 2 || role == 3)
      out += name + "=" + agg + "(" + name + ");";
  });
  if (GetUseVersions()) out += "LayerVersion=LayerVersion;";
  out += "LayerRef=LayerRef;";
  return out;
}

// ---- open, copies ----------------------------------------------------------------

void TLayerDescription::Open(int layerId) { open(layerId, layerId == -1, true); }

void TLayerDescription::OpenOneOfAll(int layerId, bool dropExtensionCache) {
  open(layerId, true, dropExtensionCache);
}

void TLayerDescription::open(int layerId, bool allColumns, bool dropExtensionCache) {
  TStaticSet& ds = DataSet();
  if (!ds.QueryManager()) throw EBaseException("TLayerDescription", "Open", "объект не соединен с базой данных");
  // Query text that is already set stays, and the layer number is bound anew below, so opening
  // another layer reuses the same text.
  if (Trim(ds.GetSQL()).empty()) {
    if (layerId == -1)
      BuildQuery(ds, true);
    else
      buildOneLayerQuery(ds);
  }
  ds.GetSQLParams()->SetAsInteger("pID", layerId);
  // Keys and controls belong to the former layer and have to go before the new rows arrive, or
  // later getters would answer from them.
  nk_.Clear();
  if (controls_) controls_.reset();
  setDefs();
  // The index is taken off for the load and put back on "ID" at the end for the case that reads
  // with all columns.
  ds.SetIndexFieldNames("");
  ds.Open();
  if (dropExtensionCache && LayerDescriptionHooks().DropExtensionCache) LayerDescriptionHooks().DropExtensionCache();
  // Extensions are applied once the layer's row is present and before its fields are read. Layer 0
  // gets none; with no hook set, a warning is given and loading goes on.
  if (layerId != 0 && LayerDescriptionHooks().ApplyLayerExtensions)
    LayerDescriptionHooks().ApplyLayerExtensions(*this, layerId);
  else if (layerId != 0)
    WarnUnsetSlotOnce("LayerDescriptionHooks.ApplyLayerExtensions",
                      "расширения слоёв и их полей не применяются (нет модуля расширений слоёв)");
  TStaticSet& fds = fields_->DataSet();
  // The fields dataset borrows the manager for its load and is detached on failure as well as on
  // success. The fields description keeps the manager itself, which GetNote uses later.
  fds.SetQueryManager(ds.QueryManager());
  try {
    if (allColumns && layerId != -1)
      fields_->OpenOneOfAll(layerId);
    else
      fields_->Open(layerId);
  } catch (...) {
    fds.SetQueryManager(nullptr);
    throw;
  }
  fields_->SetQueryManager(ds.QueryManager());
  fds.SetQueryManager(nullptr);
  if (allColumns) ds.SetIndexFieldNames("ID");
  ds.First();
}

Ptr<IObject> TLayerDescription::Clone() {
  auto c = Make<TLayerDescription>(false);
  TStaticSet& ds = DataSet();
  TStaticSet& cds = c->DataSet();
  // Rows are copied before the index is set on the copy, for the layer row and for the fields
  // alike. Controls aren't copied; the clone loads its own on request through the manager it
  // receives here.
  CopyDataSet(cds, ds, true);
  cds.SetIndexFieldNames(ds.IndexFieldNames());
  cds.SetQueryManager(ds.QueryManager());
  cds.First();
  TStaticSet& fds = fields_->DataSet();
  TStaticSet& cfds = c->fields_->DataSet();
  CopyDataSet(cfds, fds, true);
  cfds.SetIndexFieldNames(fds.IndexFieldNames());
  cfds.SetQueryManager(fds.QueryManager());
  cfds.First();
  c->fields_->SetQueryManager(fields_->GetQueryManager());
  // The counter and the name index aren't part of the rows, so they are carried over and rebuilt
  // separately.
  c->fields_->GenData().SetCounter(fields_->GenData().Counter());
  c->fields_->RebuildNameIndex();
  c->nk_.State = nk_.State;
  c->nk_.Key = nk_.Key;
  c->nk_.Marked = nk_.Marked;
  c->nk_.Store = nk_.Store;
  return c;
}

void TLayerDescription::Pump(ILayerDescription* source) {
  // The three source datasets are checked before anything is changed, so a bad source leaves this
  // description as it was.
  if (!source) throw EIllegalArgumentException("TLayerDescription", "Pump", "Source = nil");
  TStaticSet* sd = source->GetData();
  if (!sd) throw EBaseException("TLayerDescription", "Pump", "в Source.Data требуется TStaticSet");
  Ptr<ILayerFieldsDescription> sf = source->GetFieldsDescription();
  TStaticSet* sfd = sf ? sf->GetData() : nullptr;
  if (!sfd) throw EBaseException("TLayerDescription", "Pump", "в Source.Fields.Data требуется TStaticSet");
  Ptr<ILayerControlDescription> sc = source->GetControls();
  TStaticSet* scd = sc ? sc->Data() : nullptr;
  if (!scd) throw EBaseException("TLayerDescription", "Pump", "в Source.Controls.Data требуется TStaticSet");
  // Asked for before the rows are replaced, since a first call loads controls by this
  // description's current ID. If none are loaded yet, that call needs a query manager.
  Ptr<ILayerControlDescription> own = GetControls();
  pumpInto(DataSet(), *sd);
  pumpInto(fields_->DataSet(), *sfd);
  pumpInto(*own->Data(), *scd);
  DataSet().First();
  fields_->RebuildNameIndex();
  fields_->DataSet().First();
  // Other fields: the natural key is computed again on request.
  nk_.State = 0;
}

// ---- natural key -------------------------------------------------------------------

void TLayerDescription::ensureNaturalKey() {
  // State 0 means not computed, 1 computed without finding a key, 2 key found. Keeping 1 apart
  // from 0 avoids repeating a search that found nothing.
  if (nk_.State != 0) return;
  if (!fields_) {
    nk_.State = 1;
    return;
  }
  TNaturalKeyLists lists = ComputeNaturalKey(*fields_, false);
  nk_.Marked = std::move(lists.Marked);
  nk_.Store = std::move(lists.Store);
  nk_.Key = std::move(lists.Key);
  nk_.State = nk_.Key.empty() ? 1 : 2;
}

bool TLayerDescription::IsDefineNaturalKey() {
  ensureNaturalKey();
  return nk_.State == 2;
}

std::string TLayerDescription::GetNaturalKeyList(bool withMarks) {
  ensureNaturalKey();
  return withMarks ? nk_.Marked : nk_.Key;
}

std::string TLayerDescription::GetNaturalKeyStoreList() {
  ensureNaturalKey();
  return nk_.Store;
}

std::string TLayerDescription::GetNaturalKeyStoreListWithCaptionContext() {
  if (nk_.StoreWithCaptionContext.empty()) {
    if (fields_) nk_.StoreWithCaptionContext = ComputeNaturalKey(*fields_, true).Store;
    // "-" stands for "computed, but empty", so that an empty result isn't computed again at each
    // call. It is turned back into an empty string on return.
    if (nk_.StoreWithCaptionContext.empty()) nk_.StoreWithCaptionContext = "-";
  }
  return nk_.StoreWithCaptionContext == "-" ? std::string() : nk_.StoreWithCaptionContext;
}

// ---- added fields -------------------------------------------------------------------

void TLayerDescription::AddSystemFields() {
  const std::string table = GetTableName();
  AddSystemFieldsTo(*fields_, IsLayerDataTable(table), IsCalcDataTable(table), GetMultiBudget());
}

void TLayerDescription::AddClsLevelFields() {
  TStaticSet& fds = fields_->DataSet();
  if (!fds.Active()) return;
  fds.CheckBrowseMode();
  // New rows are gathered in a temporary set, so the filter of the next level sees the original
  // fields and not the ones just made.
  auto tmp = Make<TStaticSet>();
  tmp->AssignFields(fds);
  tmp->Open();
  std::string pattern = "*.*";
  const std::string savedFilter = fds.Filter();
  const bool savedFiltered = fds.Filtered();
  try {
    // Pass n matches masks with at least n dots. "99.99.99" is taken at levels 1 and 2 and yields
    // two fields, ending in ".Уровень01" and ".Уровень02"; the loop ends when no mask has enough
    // dots.
    for (int level = 1;; ++level) {
      fds.SetFilter("(Mask like \"" + pattern + "\") and (FieldType in [6,3,1])");
      fds.SetFiltered(true);
      if (fds.RecordCount() == 0) break;
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%.2d", level);
      // Formula1 holds the original field name for now. The second pass below reads it as the base
      // of the expression and then overwrites it.
      tmp->GroupData(&fds, "keys=*;Formula1=FieldName;HandlerName=null;LinkedName=null;Hidden=1;LinkedField=null;"
                           "FieldName=FieldName+\".Уровень" +
                               std::string(suffix) + "\";FieldRole=3;");
      pattern += ".*";
    }
  } catch (...) {
    fds.SetFiltered(false);
    fds.SetFilter(savedFilter);
    fds.SetFiltered(savedFiltered);
    throw;
  }
  TField* name = tmp->FindField("FieldName");
  TField* mask = tmp->FindField("Mask");
  TField* type = tmp->FindField("FieldType");
  TField* formula = tmp->FindField("Formula1");
  if (name && mask && type && formula) {
    for (tmp->First(); !tmp->Eof(); tmp->Next()) {
      const std::string fieldName = name->AsString();
      if (fieldName.size() < 2) continue;
      // The level is read back from the last two characters of the generated name, so the suffix
      // format above and this line must change together.
      const int level = strictInt(fieldName.substr(fieldName.size() - 2), "AddClsLevelFields");
      const std::string m = mask->AsString();
      std::size_t dot = std::string::npos;
      // Finds the dot that closes the given level. In "99.99.99" that is position 2 for level 1
      // and position 5 for level 2.
      for (int k = 0, from = 0; k < level; ++k) {
        dot = m.find('.', static_cast<std::size_t>(from));
        if (dot == std::string::npos) break;
        from = static_cast<int>(dot) + 1;
      }
      if (dot == std::string::npos) continue;
      std::string zeros;
      // What follows the dot becomes the part to blank out: nines turn to zeros and dots are
      // dropped, so level 1 of "99.99.99" gives "0000" and level 2 gives "00".
      for (char c : m.substr(dot))
        if (c != '.') zeros += c == '9' ? '0' : c;
      const std::string base = formula->AsString();
      std::string text;
      // For a numeric field F with zeros "0000" the formula is F div 10000 * 10000, which takes
      // 123456 to 120000. A string field gets F div 4 + '0000', with the count of zeros in place
      // of the power of ten.
      if (isStringFieldType(type->AsInteger()))
        text = "\"" + base + " div " + std::to_string(Utf8Length(zeros)) + " + '" + zeros + "'\"";
      else
        text = "\"" + base + " div 1" + zeros + " * 1" + zeros + "\"";
      tmp->Edit();
      formula->SetAsString(text);
      tmp->Post();
    }
  }
  fds.SetFiltered(false);
  fds.SetFilter("");
  // The rows go in as unmodified, so the generated fields don't count as pending changes. The name
  // index must be rebuilt afterwards or lookups by name would miss them.
  fds.PumpData(*tmp, usUnmodified);
  fields_->RebuildNameIndex();
}

}  // namespace vt
