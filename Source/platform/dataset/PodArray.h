#pragma once
// TPodArray: the storage of one column of the record store, an array of
// plain values (numbers, flags, text slots) whose new elements are zero.
// A large array lives in pages mapped for it alone, so that growing it moves
// its pages instead of copying every value into a new block (a layer's read
// grows every column many times as its rows come); a small one in the heap.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vt {

namespace podarray {
// Bytes from which an array is mapped.
inline constexpr std::size_t kMapBytes = std::size_t(256) << 10;
// What a moved block holds past the bytes kept.
enum class TMoved { Unknown, KeptAndZeroPastOldEnd, ZeroPastKept };
// Moves the block p of oldBytes (mapped when mapped) to one of newBytes,
// keeping at least its first keepBytes; answers the new block and whether it
// is mapped. Raises std::bad_alloc when no memory is left.
void* Move(void* p, std::size_t oldBytes, bool mapped, std::size_t newBytes, std::size_t keepBytes, bool& newMapped,
           TMoved& moved);
void Free(void* p, std::size_t bytes, bool mapped) noexcept;
}  // namespace podarray

template <class T>
class TPodArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  TPodArray() = default;
  TPodArray(const TPodArray&) = delete;
  TPodArray& operator=(const TPodArray&) = delete;
  ~TPodArray() { podarray::Free(data_, cap_ * sizeof(T), mapped_); }

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return cap_; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }

  // Room for n elements in all (never less than the size).
  void reserve(std::size_t n) {
    if (n > cap_) relocate(n);
  }
  // Elements added are zero.
  void resize(std::size_t n) {
    if (n > cap_) relocate(n);
    if (n > size_) {
      // Past dirty_ the block is zero already (fresh pages).
      const std::size_t to = n < dirty_ ? n : dirty_;
      if (to > size_) std::memset(static_cast<void*>(data_ + size_), 0, (to - size_) * sizeof(T));
      if (n > dirty_) dirty_ = n;
    }
    size_ = n;
  }
  void clear() noexcept { size_ = 0; }
  void shrink_to_fit() {
    if (cap_ == size_) return;
    if (size_ == 0) {
      podarray::Free(data_, cap_ * sizeof(T), mapped_);
      data_ = nullptr;
      cap_ = dirty_ = 0;
      mapped_ = false;
      return;
    }
    relocate(size_);
  }

 private:
  void relocate(std::size_t n) {
    bool mapped = false;
    podarray::TMoved moved = podarray::TMoved::Unknown;
    void* p = podarray::Move(data_, cap_ * sizeof(T), mapped_, n * sizeof(T), size_ * sizeof(T), mapped, moved);
    data_ = static_cast<T*>(p);
    mapped_ = mapped;
    cap_ = n;
    switch (moved) {
      case podarray::TMoved::Unknown: dirty_ = cap_; break;
      case podarray::TMoved::KeptAndZeroPastOldEnd: break;  // what was zero stays so, the rest is new
      case podarray::TMoved::ZeroPastKept: dirty_ = size_; break;
    }
    if (dirty_ > cap_) dirty_ = cap_;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  std::size_t dirty_ = 0;  // elements from here to the capacity are zero
  bool mapped_ = false;
};

}  // namespace vt
