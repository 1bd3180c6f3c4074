#pragma once
// Finding entries by their case-folded names in a vector that keeps the
// order they were first put in. A few entries are scanned; from
// kIndexFrom entries on, a folded name maps to its entry's stamp (the
// entry's number in that order), and the stamp to its place by a binary
// search, so a removal anywhere renumbers nothing. A bag or map with an
// entry per document finds each in constant time instead of scanning them.
//
// The entries carry `key` (the folded name) and `stamp` (from NextStamp);
// the owner tells the index of every entry it adds or removes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vt {

class TFoldedNameIndex {
 public:
  static constexpr std::size_t kIndexFrom = 16;

  bool Active() const { return !map_.empty(); }
  std::uint64_t NextStamp() { return next_++; }

  // The place of the entry with this folded key, or -1.
  template <class Items>
  int Find(const Items& items, const std::string& key) const {
    if (map_.empty()) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key) return int(i);
      return -1;
    }
    auto it = map_.find(key);
    if (it == map_.end()) return -1;
    auto pos = std::lower_bound(items.begin(), items.end(), it->second,
                                [](const auto& item, std::uint64_t stamp) { return item.stamp < stamp; });
    return int(pos - items.begin());
  }

  // After the owner appended items.back().
  template <class Items>
  void Added(const Items& items) {
    if (!map_.empty()) {
      map_.emplace(items.back().key, items.back().stamp);
    } else if (items.size() >= kIndexFrom) {
      map_.reserve(items.size() * 2);
      for (const auto& item : items) map_.emplace(item.key, item.stamp);
    }
  }
  // Before or after the owner erased the entry with this key.
  void Removed(const std::string& key) {
    if (!map_.empty()) map_.erase(key);
  }
  void Clear() { map_.clear(); }

 private:
  std::unordered_map<std::string, std::uint64_t> map_;
  std::uint64_t next_ = 0;
};

}  // namespace vt
