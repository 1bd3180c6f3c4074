#pragma once
// A small chained hash table mapping a string key to an owned object. The
// multi-database pool keeps its databases in one (key: the lower-cased
// database name) and, per database, its users in another (key: the local
// user name).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

// An entry of the table: its hash code and its equality with a probe.
class THashTableEntry {
 public:
  virtual ~THashTableEntry() = default;
  virtual std::int32_t GetHashCode() const = 0;
  virtual bool Equals(const THashTableEntry& other) const = 0;
};

// The stored value of a string-keyed entry.
struct THashValue {
  virtual ~THashValue() = default;
};

// A string key and the object it owns (freed with the entry).
class TStrHashTableEntry : public THashTableEntry {
 public:
  TStrHashTableEntry(std::string key, std::unique_ptr<THashValue> object);

  // Rotates the 32-bit code left by one bit and xors each byte of the key
  // in; the empty key gives 0.
  std::int32_t GetHashCode() const override;
  // Keys compare case-sensitively.
  bool Equals(const THashTableEntry& other) const override;

  const std::string& Key() const noexcept { return key_; }
  THashValue* Object() const noexcept { return object_.get(); }

 private:
  std::string key_;
  std::unique_ptr<THashValue> object_;
};

class TSimpleHashTable {
 public:
  using TList = std::vector<std::unique_ptr<THashTableEntry>>;

  explicit TSimpleHashTable(int bucketCount);
  ~TSimpleHashTable();
  TSimpleHashTable(const TSimpleHashTable&) = delete;
  TSimpleHashTable& operator=(const TSimpleHashTable&) = delete;

  int BucketCount() const noexcept { return static_cast<int>(buckets_.size()); }
  // The bucket of a hash code: taken unsigned, so a code with its top bit
  // set still lands in 0 .. count - 1.
  int BucketOf(std::int32_t hashCode) const noexcept;

  // The first stored entry equal to the probe, in insertion order; nil when
  // none. The probe stays the caller's.
  THashTableEntry* Get(const THashTableEntry& probe) const;
  // The scan behind Get over one bucket's list.
  static THashTableEntry* Find(const THashTableEntry& probe, const TList* list);
  // Stores the entry unless an equal one is stored: then nothing changes,
  // the entry is handed back and the table keeps the first. Nil when
  // stored.
  std::unique_ptr<THashTableEntry> Put(std::unique_ptr<THashTableEntry> entry);
  // The list of a bucket, made when missing and create is on (nil else).
  TList* GetList(int bucket, bool create);
  // Frees every entry and list; the bucket count stays.
  void Clear();
  // Every stored entry, bucket by bucket, in insertion order inside one.
  std::vector<THashTableEntry*> Entries() const;

 private:
  std::vector<std::unique_ptr<TList>> buckets_;
};

// Shorthands of string-keyed tables.
THashValue* HashGet(const TSimpleHashTable& table, const std::string& key);
// False when the key was stored already (the object is freed then).
bool HashPut(TSimpleHashTable& table, const std::string& key, std::unique_ptr<THashValue> object);

}  // namespace vt
