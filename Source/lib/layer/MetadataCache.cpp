/*
 * Keeps a lazily filled list of table columns in an in-memory dataset and uses it to rewrite
 * column lists for SQL. CheckFieldsInDB fetches the published cache, whose CheckFieldListInTable
 * first loads the table with a probe query and then tests each listed item against the stored
 * rows. The rows have to be there before FieldExists can give a meaningful answer, since an
 * unloaded table looks the same as one lacking the column.
 */
#include "lib/layer/MetadataCache.h"

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Only ASCII letters count, so a name in Cyrillic is not plain and gets quoted. The limit of 63 is
// in bytes.
bool IsPlainIdentifier(const std::string& s) {
  if (s.empty() || s.size() > 63) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
  return true;
}

// Inner quotes are doubled so that they cannot end the identifier early: a"b becomes "a""b", while
// Doc_1 passes unchanged.
std::string SqlIdentifier(const std::string& name) {
  if (IsPlainIdentifier(name)) return name;
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

}  // namespace

std::string SqlTableName(const std::string& name) { return SqlIdentifier(name); }

TMetadataCache::TMetadataCache() : data_(Make<TStaticSet>()) {
  data_->AddFieldDef("Table", TFieldType::ftString, 1024);
  data_->AddFieldDef("Field", TFieldType::ftString, 1024);
  data_->AddFieldDef("Type", TFieldType::ftInteger);
  data_->SetIndexFieldNames("Table;Field");
  data_->Open();
}

TMetadataCache::~TMetadataCache() = default;

// The methods use data_ without a null check, so none of them may be called after this.
void TMetadataCache::DoFinalize() {
  if (data_) data_->Finalize();
  data_.reset();
  TBaseObject::DoFinalize();
}

// Loaded means that at least one column row is stored under the table name.
bool TMetadataCache::tableLoaded(const std::string& tableName) const {
  return data_->Locate("Table", Variant(tableName), loCaseInsensitive);
}

bool TMetadataCache::FieldExists(const std::string& fieldName, const std::string& tableName) {
  return data_->Locate("Table;Field", std::vector<Variant>{Variant(tableName), Variant(fieldName)},
                       loCaseInsensitive);
}

void TMetadataCache::LoadTable(const std::string& tableName, Ptr<IInterface> queryManager) {
  if (tableLoaded(tableName)) return;
  if (!queryManager.as<IDataLoader>())
    throw EIllegalArgumentException("TMetadataCache", "LoadTable", "объект не соединён с базой данных");
  Ptr<TStaticSet> probe = Make<TStaticSet>();
  try {
    probe->SetQueryManager(queryManager);
    probe->SetSQL("/*Checking fields in DB*/ SELECT * FROM " + SqlIdentifier(tableName) + " WHERE 2=1");
    probe->Open();
    // The names are copied out before Finalize closes the probe, and rows are added only after
    // that, so a failing select stores nothing.
    std::vector<std::string> columns = probe->FieldNames();
    probe->Finalize();
    for (const auto& column : columns) data_->AppendRecord({Variant(tableName), Variant(column), Variant::Null()});
  } catch (...) {
    probe->Finalize();
    throw;
  }
}

// With only ID in the table, the list "ID, Name" gives "ID,cast(null as varchar(32)) Name". Blank
// items are skipped, so "ID,,Name" gives the same.
void TMetadataCache::CheckFieldListInTable(const std::string& tableName, const std::string& fieldList,
                                           Ptr<IInterface> queryManager, std::string& result) {
  LoadTable(tableName, queryManager);
  for (const auto& raw : Split(fieldList, ',')) {
    std::string item = Trim(raw);
    if (item.empty()) continue;
    if (FieldExists(item, tableName)) {
      result += item + ",";
    } else {
      LogEvent("TMetadataCache.CheckFieldListInTable: в таблице " + tableName + " нет поля " + item +
                   ", вместо него выбирается null",
               llWarning);
      result += "cast(null as varchar(32)) " + SqlIdentifier(item) + ",";
    }
  }
  if (!result.empty()) result.pop_back();
}

namespace {
// The registered reset clears the pointer together with the other global state; the static flag
// makes the registration happen once, on first use.
Ptr<ILayersMetadataCache>& PublishedCache() {
  static Ptr<ILayersMetadataCache> cache;
  static bool registered = [] {
    RegisterGlobalReset([] { PublishedCache() = nullptr; });
    return true;
  }();
  (void)registered;
  return cache;
}
}  // namespace

void SetMetadataCache(Ptr<ILayersMetadataCache> cache) { PublishedCache() = std::move(cache); }

Ptr<ILayersMetadataCache> GetMetadataCache() { return PublishedCache(); }

std::string CheckFieldsInDB(Ptr<IInterface> queryManager, const std::string& fieldList, const std::string& tableName) {
  Ptr<ILayersMetadataCache> cache = GetMetadataCache();
  if (!cache) return fieldList;
  std::string result;
  cache->CheckFieldListInTable(tableName, fieldList, std::move(queryManager), result);
  return result;
}

}  // namespace vt
