/*
 * Serves identifiers from one block per generator; the mutex stays held during draw, so draw must
 * not call back into the same object.
 */
#include "platform/db/IdBlocks.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace vt {

std::int64_t TIdBlocks::Next(const std::string& generator, const TDraw& draw) {
  std::lock_guard<std::mutex> lock(mu_);
  TBlock& b = blocks_[UpperCase(generator)];
  if (b.next > b.last) {
    const int size = b.size;
    const std::int64_t last = draw(size);
    // A draw of 8 answering 108 gives 101 to 108.
    b.next = last - size + 1;
    b.last = last;
    b.size = std::min(size * 2, kLargestBlock);
  }
  return b.next++;
}

void TIdBlocks::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  blocks_.clear();
}

}  // namespace vt
