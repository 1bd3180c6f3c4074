/*
 * Serves one buffer's value as a byte stream. The constructor fills the data, and Read, Seek and
 * ReadAll share one position that stays between 0 and the size, so the remaining length is a plain
 * unsigned subtraction that cannot wrap.
 */
#include "platform/dataset/SectorStream.h"

#include <algorithm>
#include <cstring>

namespace vt {

TLongBufSectorStream::TLongBufSectorStream(const TSector& sector, TRecordBuffer buf) {
  null_ = sector.BufIsNull(buf);
  if (!null_) data_ = sector.GetBufString(buf);
}

std::size_t TLongBufSectorStream::Read(void* dest, std::size_t count) {
  const std::size_t n = std::min(count, data_.size() - pos_);
  if (n > 0) std::memcpy(dest, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::size_t TLongBufSectorStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const auto size = static_cast<std::int64_t>(data_.size());
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<std::int64_t>(pos_) : size;
  std::int64_t to = base + offset;
  // With 10 bytes and position 4, an offset of -6 from soCurrent gives -2 and ends at 0.
  pos_ = static_cast<std::size_t>(std::clamp<std::int64_t>(to, 0, size));
  return pos_;
}

std::string TLongBufSectorStream::ReadAll() {
  std::string out = data_.substr(pos_);
  pos_ = data_.size();
  return out;
}

}  // namespace vt
