#pragma once
// The metadata cache of the database-compatibility mode: per table, the
// columns the database really has, so that queries can select a typed null
// in place of a column an older database lacks. One cache is published
// process-wide while the mode is on; readers skip the checks without one.

#include <string>

#include "lib/layer/LayerDescriptionItf.h"

namespace vt {

class TStaticSet;

class TMetadataCache : public TBaseObject, public virtual ILayersMetadataCache {
 public:
  TMetadataCache();
  ~TMetadataCache() override;

  // True when the loaded table has the column (both ignoring case); does
  // not load the table.
  bool FieldExists(const std::string& fieldName, const std::string& tableName) override;
  // Reads the columns of a table once (a probe select returning no rows
  // through the query manager's IDataLoader). Table names differing only in
  // case share one entry. A failing probe leaves the table unloaded.
  void LoadTable(const std::string& tableName, Ptr<IInterface> queryManager) override;
  // Appends to result every item of the comma list: the item and "," when
  // the table has it, else "cast(null as varchar(32)) " + item + "," (one
  // warning in the log per missing column); then drops the final character
  // of a non-empty result.
  void CheckFieldListInTable(const std::string& tableName, const std::string& fieldList,
                             Ptr<IInterface> queryManager, std::string& result) override;

  // Rows: Table, Field, Type (never filled), ordered by Table;Field.
  TStaticSet& Data() const noexcept { return *data_; }

 protected:
  void DoFinalize() override;

 private:
  bool tableLoaded(const std::string& tableName) const;
  Ptr<TStaticSet> data_;
};

// A table name as it may stand in SQL: a plain identifier (letters, digits,
// "_" and "$", beginning with a letter) as written, anything else quoted as
// a delimited identifier.
std::string SqlTableName(const std::string& name);

// The process-wide metadata cache (nil when the compatibility mode is off).
void SetMetadataCache(Ptr<ILayersMetadataCache> cache);
Ptr<ILayersMetadataCache> GetMetadataCache();

// The column list of a query over table with every column the table lacks
// replaced by a null string column of the same name; the list unchanged
// when no metadata cache is installed.
std::string CheckFieldsInDB(Ptr<IInterface> queryManager, const std::string& fieldList, const std::string& tableName);

}  // namespace vt
