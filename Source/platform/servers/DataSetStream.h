#pragma once
// The data-set stream: rows with their columns as one text, handed between
// the outside servers and the query managers as a stream object.
//   line 1   "VTDATASET 1"
//   line 2   the columns, tab-separated, each "name:type" (I integer,
//            F float, S text, D date, B boolean)
//   then     one row a line, values tab-separated; "\N" is null, and "\\",
//            "\t", "\n", "\r" stand for themselves in texts
// Dates are day numbers, floats in the C locale with full precision.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/db/QueryManager.h"

namespace vt {

// A stream of bytes with a position: read whole or in pieces from the
// position, written at the position (growing the stream), sized and
// positioned.
struct IDataStream : virtual IInterface {
  // Every byte of the stream (the position is not moved).
  virtual std::string ReadAll() = 0;
  // Up to count bytes from the position, which moves past them; fewer at
  // the end, none past it.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes the bytes at the position, which moves past them; answers the
  // count written.
  virtual std::size_t Write(const void* data, std::size_t count) = 0;
  // Origin 0 the start, 1 the position, 2 the end; answers the new
  // position (kept within 0 and the size).
  virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
  virtual std::int64_t Size() = 0;
  // Cuts or extends (with zero bytes) the stream; the position stays within.
  virtual void SetSize(std::int64_t size) = 0;
};
// A stream in memory over the bytes, positioned at its start.
Ptr<IDataStream> NewDataStream(std::string bytes = {});

// The rows of a dataset's view as a stream text: column k is field k of
// rows (a dataset loaded from a select of those columns).
std::string DataSetStreamText(const std::vector<TDbColumn>& columns, const TStaticSet& rows);
// Hands the columns and rows of a stream text to sink (a TDataSetLoader
// for a dataset). Raises EBaseException for a text that is not of the
// format, before anything reaches the sink.
void ReadDataSetStream(const std::string& text, TImplQueryManager::TRowSink& sink);

}  // namespace vt
