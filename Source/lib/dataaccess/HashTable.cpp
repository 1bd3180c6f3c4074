/*
 * Hashes polymorphic entries into a fixed number of buckets, each an owned list made on the first
 * insert into it. Inserts and lookups share one path: hash code, bucket, then a linear scan by
 * Equals, so equal entries must give equal hash codes. Pointers from lookups are borrowed and end
 * with Clear or the destructor.
 */
#include "lib/dataaccess/HashTable.h"

#include "platform/core/Exceptions.h"

namespace vt {

TStrHashTableEntry::TStrHashTableEntry(std::string key, std::unique_ptr<THashValue> object)
    : key_(std::move(key)), object_(std::move(object)) {}

std::int32_t TStrHashTableEntry::GetHashCode() const {
  std::uint32_t code = 0;
  // Byte order counts: "ab" gives 97, then 194 ^ 98 = 160, while "ba" gives 165. The unsigned char
  // keeps bytes above 127 from sign-extending into the high bits.
  for (unsigned char c : key_) code = ((code << 1) | (code >> 31)) ^ c;
  return static_cast<std::int32_t>(code);
}

bool TStrHashTableEntry::Equals(const THashTableEntry& other) const {
  // An entry of another type casts to null and so compares unequal.
  auto* o = dynamic_cast<const TStrHashTableEntry*>(&other);
  return o && o->key_ == key_;
}

TSimpleHashTable::TSimpleHashTable(int bucketCount) {
  // At least one bucket must exist, as BucketOf divides by the count.
  if (bucketCount <= 0) throw EIllegalArgumentException("TSimpleHashTable", "Create", "Size <= 0");
  buckets_.resize(static_cast<std::size_t>(bucketCount));
}

TSimpleHashTable::~TSimpleHashTable() { Clear(); }

int TSimpleHashTable::BucketOf(std::int32_t hashCode) const noexcept {
  // With 10 buckets, code -1 becomes 4294967295 and lands in bucket 5.
  return static_cast<int>(static_cast<std::uint32_t>(hashCode) % static_cast<std::uint32_t>(buckets_.size()));
}

THashTableEntry* TSimpleHashTable::Find(const THashTableEntry& probe, const TList* list) {
  if (!list) return nullptr;
  for (const auto& e : *list)
    if (e->Equals(probe)) return e.get();
  return nullptr;
}

THashTableEntry* TSimpleHashTable::Get(const THashTableEntry& probe) const {
  return Find(probe, buckets_[static_cast<std::size_t>(BucketOf(probe.GetHashCode()))].get());
}

std::unique_ptr<THashTableEntry> TSimpleHashTable::Put(std::unique_ptr<THashTableEntry> entry) {
  if (!entry) return entry;
  if (Get(*entry)) return entry;
  // The hash is read before push_back moves the entry out.
  GetList(BucketOf(entry->GetHashCode()), true)->push_back(std::move(entry));
  return nullptr;
}

TSimpleHashTable::TList* TSimpleHashTable::GetList(int bucket, bool create) {
  if (bucket < 0 || bucket >= BucketCount())
    throw EIllegalArgumentException("TSimpleHashTable", "GetList", "index out of range");
  auto& slot = buckets_[static_cast<std::size_t>(bucket)];
  if (!slot && create) slot = std::make_unique<TList>();
  return slot.get();
}

void TSimpleHashTable::Clear() {
  for (auto& b : buckets_) b.reset();
}

std::vector<THashTableEntry*> TSimpleHashTable::Entries() const {
  std::vector<THashTableEntry*> out;
  for (const auto& b : buckets_)
    if (b)
      for (const auto& e : *b) out.push_back(e.get());
  return out;
}

THashValue* HashGet(const TSimpleHashTable& table, const std::string& key) {
  TStrHashTableEntry probe(key, nullptr);
  // The downcast is unchecked, so the table must hold string-keyed entries. A missing key and a
  // key stored with a null object both give null.
  auto* e = static_cast<TStrHashTableEntry*>(table.Get(probe));
  return e ? e->Object() : nullptr;
}

bool HashPut(TSimpleHashTable& table, const std::string& key, std::unique_ptr<THashValue> object) {
  return !table.Put(std::make_unique<TStrHashTableEntry>(key, std::move(object)));
}

}  // namespace vt
