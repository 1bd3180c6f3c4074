#pragma once
// TLongBufSectorStream: the long data (memo, blob or any text) of one record
// buffer of a sector, read as a stream. The stream holds its own copy of the
// data taken when it is created, so later writes into the buffer do not
// change what it reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dataset/StaticSet.h"

namespace vt {

class TLongBufSectorStream {
 public:
  enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

  // Texts are read as stored; other data types as their text; null gives
  // an empty stream.
  TLongBufSectorStream(const TSector& sector, TRecordBuffer buf);

  std::size_t Size() const noexcept { return data_.size(); }
  std::size_t Position() const noexcept { return pos_; }
  bool IsNull() const noexcept { return null_; }
  // Copies up to count bytes from the position on; answers the bytes copied.
  std::size_t Read(void* dest, std::size_t count);
  // Moves the position (kept within 0 .. Size()); answers the new position.
  std::size_t Seek(std::int64_t offset, TSeekOrigin origin);
  // The bytes from the position to the end (the position moves to the end).
  std::string ReadAll();

 private:
  std::string data_;
  std::size_t pos_ = 0;
  bool null_ = true;
};

}  // namespace vt
