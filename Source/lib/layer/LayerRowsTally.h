#pragma once
// The tally of a layer's rows read from a layer-data table ("... where
// LayerRef = id"), kept by the connection (TDatabase::NoteReadTally) for the
// layer cache's statistics ("max(UpdateDate), count(*) ... where LayerRef =
// id"), which count the same rows when run in the same transaction.

#include <string>

namespace vt {

// The column whose largest value the statistics ask for.
inline constexpr const char* kLayerRowsTallyColumn = "UPDATEDATE";

// sqlTable: the table as the statement names it (SqlTableName).
inline std::string LayerRowsTallyKey(const std::string& sqlTable, long long layerRef) {
  return "LayerRef rows\x1f" + sqlTable + "\x1f" + std::to_string(layerRef);
}

}  // namespace vt
