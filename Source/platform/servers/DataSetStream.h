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

#include "platform/core/Interface.h"
#include "platform/db/QueryManager.h"

namespace vt {

// A read-only stream of bytes.
struct IDataStream : virtual IInterface {
  virtual std::string ReadAll() = 0;
};
Ptr<IDataStream> NewDataStream(std::string bytes);

std::string DataSetStreamText(const TQueryResult& rows);
// Raises EBaseException for a text that is not of the format.
Ptr<TQueryResult> ReadDataSetStream(const std::string& text);

}  // namespace vt
