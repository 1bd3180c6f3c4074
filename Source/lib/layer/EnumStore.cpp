// The enum store stands on the platform alone: both libraries carry it (the
// factory of the data engine is in EnumsFactory.cpp).
#include "lib/layer/EnumStore.h"

#include <algorithm>

#include "lib/layer/MetadataCache.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataLoader.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The table name is the text placeholder "@pTableName", since a statement cannot bind an
// identifier, while "~pID" below is a bound value. PumpData tells the two apart by the "@".
constexpr const char* kTableQuery = "select ID, Name from @pTableName";
constexpr const char* kValuesQuery = "select EnumRef, Val, Name from EnumValues where EnumRef = ~pID";
constexpr const char* kEnumsQuery = "select ID, Name from Enums";

// Reads null as 0 for sorting and listing. Searches where null must not match 0 test BufIsNull
// themselves.
int IntOf(TSector* s, TRecordBuffer b) { return s->BufIsNull(b) ? 0 : s->GetBufInteger(b); }

}  // namespace

// ---------------------------------------------------------------------------

TTableStore::TTableStore() : data_(Make<TStaticSet>()) {}

TTableStore::~TTableStore() = default;

void TTableStore::InitData() {
  // Closed and emptied first, so that a repeated call does not add the definitions twice.
  data_->Close();
  data_->ClearFields();
  data_->FieldDefs().clear();
  data_->AddFieldDef("ID", TFieldType::ftInteger);
  data_->AddFieldDef("Name", TFieldType::ftString, 255);
  data_->SetSQL(kTableQuery);
  data_->SetIndexFieldNames("ID");
}

void TTableStore::SetQueryManager(Ptr<IInterface> queryManager) { queryManager_ = std::move(queryManager); }

// Adds the statement's rows to target, which the callers have opened. The query manager must also
// answer IDataLoader, otherwise the call raises. A failing statement still counts in reads_, and
// both paths call EndUpdate so that BeginUpdate stays paired.
void TTableStore::load(TStaticSet& target, const std::string& sql, IParamValues* params) {
  Ptr<IDataLoader> loader = Query<IDataLoader>(queryManager_);
  if (!loader) throw Exception("TTableStore: не задан менеджер запросов");
  ++reads_;
  target.BeginUpdate();
  try {
    loader->LoadInto(target, sql, params);
  } catch (...) {
    target.EndUpdate();
    throw;
  }
  target.EndUpdate();
}

void TTableStore::PumpData(const std::string& param, const Variant& value, bool reopen) {
  if (reopen) data_->Close();
  const std::string sql = data_->GetSQL();
  // For "pTableName" the statement contains "@pTableName", so the value goes in as checked text.
  // For "pID" it contains "~pID" but no "@pID", so the value is bound.
  if (sql.find("@" + param) != std::string::npos)
    data_->SetParam(param, SqlTableName(value.AsString()));
  else
    data_->GetSQLParams()->Set_Value(param, value);
  // Without a reopen the rows of earlier reads stay, and the new ones join them.
  if (!data_->Active()) data_->Open();
  load(*data_, data_->ExpandSQL(), data_->GetSQLParams().get());
}

void TTableStore::SelectData(const std::string& name) {
  if (data_->GetSQL().empty()) InitData();
  PumpData("pTableName", Variant(name), true);
}

Variant TTableStore::GetField(int i) { return data_->Fields(i)->Value(); }

std::vector<std::pair<std::string, int>> TTableStore::GetAllNames(const std::string& name) {
  std::vector<std::pair<std::string, int>> out;
  SelectData(name);
  for (data_->First(); !data_->Eof(); data_->Next()) out.emplace_back(GetField(1).AsString(), GetField(0).AsInt());
  return out;
}

// ---------------------------------------------------------------------------

TEnumStore::TEnumStore() : enums_(Make<TStaticSet>()) {
  // A virtual call inside this constructor reaches TEnumStore's own InitData. The base constructor
  // makes no such call, so the value columns are set up here.
  InitData();
  enums_->AddFieldDef("ID", TFieldType::ftInteger);
  enums_->AddFieldDef("Name", TFieldType::ftString, 255);
}

void TEnumStore::InitData() {
  data_->Close();
  data_->ClearFields();
  data_->FieldDefs().clear();
  data_->AddFieldDef("EnumRef", TFieldType::ftInteger);
  data_->AddFieldDef("Val", TFieldType::ftInteger);
  data_->AddFieldDef("Name", TFieldType::ftString, 255);
  data_->SetSQL(kValuesQuery);
  data_->SetIndexFieldNames("EnumRef;Val");
}

void TEnumStore::SetQueryManager(Ptr<IInterface> queryManager) { TTableStore::SetQueryManager(std::move(queryManager)); }

// The first column of the data is EnumRef, hence the shift: i = 0 reads Val.
Variant TEnumStore::GetField(int i) { return data_->Fields(i + 1)->Value(); }

// Reads the list of enumerations at the first question; later calls find enums_ active and return
// at once.
void TEnumStore::openEnums() {
  if (enums_->Active()) return;
  enums_->Open();
  try {
    load(*enums_, kEnumsQuery, nullptr);
  } catch (...) {
    // Left open, an empty or partial list would pass for a loaded one and the next call would not
    // read again.
    enums_->Close();
    throw;
  }
}

int TEnumStore::GetEnumIDByName(const std::string& name) {
  openEnums();
  TRelation& r = enums_->Relation();
  TSector* id = r.FindSector("ID");
  TSector* n = r.FindSector("Name");
  // Walks the records directly instead of moving the cursor of enums_. Of names equal but for
  // case, the first one read wins.
  for (int i = 0; i < r.RecordCount(); ++i)
    if (SameText(n->GetBufString(r.Buffer(i)), name)) return IntOf(id, r.Buffer(i));
  return -1;
}

std::string TEnumStore::GetEnumNameByID(int id) {
  openEnums();
  TRelation& r = enums_->Relation();
  TSector* s = r.FindSector("ID");
  TSector* n = r.FindSector("Name");
  for (int i = 0; i < r.RecordCount(); ++i)
    if (!s->BufIsNull(r.Buffer(i)) && s->GetBufInteger(r.Buffer(i)) == id) return n->GetBufString(r.Buffer(i));
  return "";
}

std::vector<std::pair<int, std::string>> TEnumStore::Enumerations() {
  openEnums();
  std::vector<std::pair<int, std::string>> out;
  TRelation& r = enums_->Relation();
  TSector* s = r.FindSector("ID");
  TSector* n = r.FindSector("Name");
  for (int i = 0; i < r.RecordCount(); ++i) out.emplace_back(IntOf(s, r.Buffer(i)), n->GetBufString(r.Buffer(i)));
  return out;
}

int TEnumStore::GetEnumId(const Variant& key) {
  // A text is looked up as a name even if it holds digits: "3000" is not turned into 3000.
  if (key.IsString()) return GetEnumIDByName(key.StringRef());
  return key.IsClear() ? -1 : key.AsInt();
}

// One row with this EnumRef is enough to count the enumeration as loaded, because the statement
// reads all its values at once.
void TEnumStore::CheckEnum(int id) {
  if (data_->Active()) {
    TRelation& r = data_->Relation();
    TSector* ref = r.FindSector("EnumRef");
    for (int i = 0; i < r.RecordCount(); ++i)
      if (!ref->BufIsNull(r.Buffer(i)) && ref->GetBufInteger(r.Buffer(i)) == id) return;
  }
  // No reopen here, since the rows of other enumerations must stay in data_.
  PumpData("pID", Variant(id), false);
}

void TEnumStore::SelectData(const std::string& name) { CheckEnum(GetEnumIDByName(name)); }

// The buffers belong to records of data_, so callers use them before that dataset is closed.
std::vector<TRecordBuffer> TEnumStore::valuesOf(int id) {
  CheckEnum(id);
  std::vector<TRecordBuffer> out;
  TRelation& r = data_->Relation();
  TSector* ref = r.FindSector("EnumRef");
  TSector* val = r.FindSector("Val");
  for (int i = 0; i < r.RecordCount(); ++i)
    if (!ref->BufIsNull(r.Buffer(i)) && ref->GetBufInteger(r.Buffer(i)) == id) out.push_back(r.Buffer(i));
  // The sort is stable, so equal values keep their reading order. A null Val sorts as 0: 2, null,
  // 1 comes out as null, 1, 2.
  std::stable_sort(out.begin(), out.end(),
                   [&](TRecordBuffer a, TRecordBuffer b) { return IntOf(val, a) < IntOf(val, b); });
  return out;
}

Ptr<TStaticSet> TEnumStore::GetEnum(int id) {
  // Fetched before the columns are looked at, because this may open data_. A negative id, the
  // answer for an unknown name, runs no values statement here.
  const std::vector<TRecordBuffer> rows = id < 0 ? std::vector<TRecordBuffer>{} : valuesOf(id);
  auto out = Make<TStaticSet>();
  if (data_->FieldCount() > 0) {
    out->AssignFields(*data_);
  } else {
    // While data_ has no fields, the columns come from its definitions, so even an empty result
    // has EnumRef, Val and Name.
    for (const TFieldDef& def : data_->FieldDefs()) out->AddFieldDef(def.Name, def.DataType, def.Size);
  }
  out->Open();
  TRelation& from = data_->Relation();
  TRelation& to = out->Relation();
  for (TRecordBuffer b : rows) {
    TRecordBuffer nb = out->AppendBuffer(usUnmodified);
    // Copies by column position, which works because out took its columns from data_ in the same
    // order.
    for (int c = 0; c < from.SectorCount() && c < to.SectorCount(); ++c) from.Sector(c).CopyTo(b, to.Sector(c), nb);
  }
  out->SetIndexFieldNames("Val");
  out->First();
  return out;
}

Ptr<TStaticSet> TEnumStore::GetEnum(const std::string& name) { return GetEnum(GetEnumIDByName(name)); }

std::vector<std::pair<std::string, int>> TEnumStore::GetAllNames(const std::string& name) {
  std::vector<std::pair<std::string, int>> out;
  const int id = GetEnumIDByName(name);
  if (id < 0) return out;
  const std::vector<TRecordBuffer> rows = valuesOf(id);
  TRelation& r = data_->Relation();
  TSector* val = r.FindSector("Val");
  TSector* n = r.FindSector("Name");
  for (TRecordBuffer b : rows) out.emplace_back(n->GetBufString(b), IntOf(val, b));
  return out;
}

// A value stored as null does not match 0 here, although GetNames lists it as 0.
std::string TEnumStore::GetName(int id, int value) {
  const std::vector<TRecordBuffer> rows = valuesOf(id);
  TSector* val = data_->Relation().FindSector("Val");
  TSector* name = data_->Relation().FindSector("Name");
  for (TRecordBuffer b : rows)
    if (!val->BufIsNull(b) && val->GetBufInteger(b) == value) return name->GetBufString(b);
  return "";
}

std::string TEnumStore::GetName(const std::string& enumName, int value) {
  return GetName(GetEnumIDByName(enumName), value);
}

// Rows come in value order, so of two equal names the one with the lower value is answered.
int TEnumStore::GetValue(int id, const std::string& text) {
  const std::vector<TRecordBuffer> rows = valuesOf(id);
  TSector* val = data_->Relation().FindSector("Val");
  TSector* name = data_->Relation().FindSector("Name");
  for (TRecordBuffer b : rows)
    if (SameText(name->GetBufString(b), text)) return IntOf(val, b);
  return -1;
}

int TEnumStore::GetValue(const std::string& enumName, const std::string& name) {
  return GetValue(GetEnumIDByName(enumName), name);
}

std::string TEnumStore::GetNames(const Variant& key, bool valuesFirst) {
  const int id = GetEnumId(key);
  const std::vector<TRecordBuffer> rows = valuesOf(id);
  TSector* val = data_->Relation().FindSector("Val");
  TSector* name = data_->Relation().FindSector("Name");
  std::vector<std::string> lines;
  for (TRecordBuffer b : rows) {
    const std::string v = std::to_string(IntOf(val, b));
    const std::string n = name->GetBufString(b);
    lines.push_back(valuesFirst ? v + "=" + n : n + "=" + v);
  }
  return StringsToCommaText(lines);
}

// CheckEnum then finds data_ inactive and reads an enumeration anew when it is next asked for.
void TEnumStore::ClearCache() { data_->Close(); }

}  // namespace vt
