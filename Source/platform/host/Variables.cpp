/*
 * Holds named values in a vector in insertion order, each with its name as written and a
 * case-folded key for lookup. Up to 16 items are found by scanning the keys; beyond that a hash
 * index maps each key to its position. Name lookups end in find, which chooses the way by whether
 * the index is empty, so code that moves items must bring the index up to date. A process-wide
 * maker can replace the class that CoVariables::Create hands out.
 */
#include "platform/host/Variables.h"

#include <atomic>
#include <unordered_map>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

class TVariables : public TBaseObject, public virtual IVariables {
 public:
  Variant Value(const std::string& name) override {
    int i = IndexOf(name);
    return i < 0 ? Variant() : items_[i].value;
  }

  void SetValue(const std::string& name, const Variant& value) override {
    std::string key = FoldCase(name);
    const int i = find(key);
    if (i >= 0) {
      // Only the value changes, so the first spelling stays: setting "ABC" after "abc" leaves the
      // name "abc".
      items_[static_cast<std::size_t>(i)].value = value;
      return;
    }
    if (items_.empty()) items_.reserve(8);
    // The new item's position is the size before the push, and the key has to be copied here
    // because the next line moves it away.
    if (!index_.empty()) index_.emplace(key, items_.size());
    items_.push_back({name, std::move(key), value});
    // The 17th name builds the index over all items at once; later names are added one by one
    // above.
    if (index_.empty() && items_.size() > kScanned) reindex();
  }

  bool Has(const std::string& name) override { return IndexOf(name) >= 0; }

  bool Remove(const std::string& name) override {
    int i = IndexOf(name);
    if (i < 0) return false;
    items_.erase(items_.begin() + i);
    // Erasing shifts the later items down by one, so their indexed positions are rebuilt, or the
    // index is dropped once 16 or fewer remain.
    reindex();
    return true;
  }

  void Clear() override {
    items_.clear();
    index_.clear();
  }

  int Count() override { return static_cast<int>(items_.size()); }

  int IndexOf(const std::string& name) override { return find(FoldCase(name)); }

  std::string NameAt(int index) override { return at("NameAt", index).name; }
  Variant ValueAt(int index) override { return at("ValueAt", index).value; }
  void SetValueAt(int index, const Variant& value) override {
    at("SetValueAt", index).value = value;
  }
  bool NameIs(int index, std::string_view name) override {
    return index >= 0 && index < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(index)].name == name;
  }

  void Assign(IVariables* source) override {
    // This is a merge: names that the source lacks keep their values here.
    if (!source || source == static_cast<IVariables*>(this)) return;
    int n = source->Count();
    for (int i = 0; i < n; ++i) SetValue(source->NameAt(i), source->ValueAt(i));
  }

  std::string ToString() override {
    std::string s;
    for (auto& it : items_) {
      const Variant& v = it.value;
      // Interfaces and arrays appear by type name instead of being converted to text.
      s += "(" + it.name + "=" + (v.IsInterface() || v.IsArray() ? std::string(VarTypeName(v.type())) : v.AsString()) + ")";
    }
    return s;
  }

 protected:
  void DoFinalize() override { Clear(); }

 private:
  struct Item {
    std::string name, key;
    Variant value;
  };

  // Taken by every access by index: the raising stays out of line.
  Item& at(const char* method, int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) [[unlikely]]
      outOfBounds(method, index);
    return items_[static_cast<std::size_t>(index)];
  }
  [[noreturn, gnu::noinline, gnu::cold]] static void outOfBounds(const char* method, int index) {
    throw EIndexOutOfBoundsException("TVariables", method, "индекс " + std::to_string(index) + " вне границ");
  }

  // A few names are compared one by one; more go through the index.
  static constexpr std::size_t kScanned = 16;

  int find(const std::string& key) const {
    // The index is either empty or covers every item; a partly filled one would make present names
    // look absent.
    if (index_.empty()) {
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].key == key) return static_cast<int>(i);
      return -1;
    }
    auto it = index_.find(key);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
  }

  void reindex() {
    index_.clear();
    if (items_.size() <= kScanned) return;
    for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].key, i);
  }

  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> index_;  // empty while the names are few
};

}  // namespace

namespace {
std::atomic<TVariablesMaker> g_variablesMaker{nullptr};
}

Ptr<IVariables> NewPlainVariables() { return Ptr<IVariables>(Make<TVariables>()); }

void SetVariablesMaker(TVariablesMaker maker) { g_variablesMaker.store(maker); }

Ptr<IVariables> CoVariables::Create() {
  // Loaded once, so the pointer tested is the pointer called even if another thread changes the
  // maker in between.
  TVariablesMaker maker = g_variablesMaker.load();
  return maker ? maker() : NewPlainVariables();
}

}  // namespace vt
