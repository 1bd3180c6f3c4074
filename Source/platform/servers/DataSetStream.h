#pragma once
// The data-set stream: rows with their columns as one text, handed between
// the outside servers and the query managers as a stream object.
//   line 1   "VTDATASET 1"
//   line 2   the columns, tab-separated, each "name:type" (I integer,
//            F float, S text, D date, B boolean)
//   then     one row a line, values tab-separated; "\N" is null, and "\\",
//            "\t", "\n", "\r" stand for themselves in texts
// Dates are day numbers, floats in the C locale with full precision.

#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/db/QueryManager.h"

namespace vt {

// A read-only stream of bytes.
struct IDataStream : virtual IInterface {
  virtual std::string ReadAll() = 0;
};
Ptr<IDataStream> NewDataStream(std::string bytes);

// The rows of a dataset's view as a stream text: column k is field k of
// rows (a dataset loaded from a select of those columns).
std::string DataSetStreamText(const std::vector<TDbColumn>& columns, const TStaticSet& rows);
// Hands the columns and rows of a stream text to sink (a TDataSetLoader
// for a dataset). Raises EBaseException for a text that is not of the
// format, before anything reaches the sink.
void ReadDataSetStream(const std::string& text, TImplQueryManager::TRowSink& sink);

}  // namespace vt
