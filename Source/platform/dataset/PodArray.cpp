/*
 * Allocates, resizes and frees the raw blocks behind the arrays, choosing by size between the heap
 * and private anonymous mappings. Move carries a block from either kind to the other and reports
 * what lies past the kept bytes, which tells the caller how much it must still zero itself.
 * Neither the byte size nor the mapped flag is stored with a block, so the caller has to hand back
 * the values it got last.
 */
#include "platform/dataset/PodArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace vt::podarray {

namespace {

std::size_t PageBytes() {
  static const std::size_t page = [] {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t(4096);
  }();
  return page;
}

std::size_t RoundUp(std::size_t bytes) {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

void* Map(std::size_t bytes) {
  void* p = mmap(nullptr, RoundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

void Free(void* p, std::size_t bytes, bool mapped) noexcept {
  if (!p) return;
  if (mapped)
    munmap(p, RoundUp(bytes));
  else
    std::free(p);
}

void* Move(void* p, std::size_t oldBytes, bool mapped, std::size_t newBytes, std::size_t keepBytes, bool& newMapped,
           TMoved& moved) {
  if (keepBytes > newBytes) keepBytes = newBytes;
  if (newBytes == 0) {
    Free(p, oldBytes, mapped);
    newMapped = false;
    moved = TMoved::ZeroPastKept;
    return nullptr;
  }
  if (newBytes >= kMapBytes) {
    newMapped = true;
    if (p && mapped) {
      // The pages move; pages added are zero. A shrunk block's last page
      // keeps no bytes past the new end (a later growth finds them zero).
      const std::size_t from = RoundUp(oldBytes), to = RoundUp(newBytes);
      void* q = p;
      if (from != to) {
        q = mremap(p, from, to, MREMAP_MAYMOVE);
        if (q == MAP_FAILED) throw std::bad_alloc();
      }
      // With 4096-byte pages, shrinking from 300000 to 270000 bytes keeps 66 pages (270336 bytes)
      // and clears the last 336 of them.
      if (newBytes < oldBytes) std::memset(static_cast<char*>(q) + newBytes, 0, to - newBytes);
      moved = TMoved::KeptAndZeroPastOldEnd;
      return q;
    }
    void* q = Map(newBytes);
    if (keepBytes) std::memcpy(q, p, keepBytes);
    Free(p, oldBytes, mapped);
    moved = TMoved::ZeroPastKept;
    return q;
  }
  newMapped = false;
  // Bytes added by malloc or realloc are unspecified, so the caller must count the whole block as
  // dirty.
  moved = TMoved::Unknown;
  if (p && !mapped) {
    void* q = std::realloc(p, newBytes);
    if (!q) throw std::bad_alloc();
    return q;
  }
  void* q = std::malloc(newBytes);
  if (!q) throw std::bad_alloc();
  if (keepBytes) std::memcpy(q, p, keepBytes);
  Free(p, oldBytes, mapped);
  return q;
}

}  // namespace vt::podarray
