// The string-keyed hash table of the multi-database pool.

#include <gtest/gtest.h>

#include <string>

#include "lib/dataaccess/HashTable.h"

namespace vt {
namespace {

// Tests the table's hash codes, bucket choice, lookup and ownership of stored values. The counter
// follows the life of each TCounted, so a test can see whether a value was freed or is still held.
// Tests that compare it set it to zero first, since the whole file shares it.
int gAlive = 0;
struct TCounted : THashValue {
  explicit TCounted(int v) : value(v) { ++gAlive; }
  ~TCounted() override { --gAlive; }
  int value;
};

std::unique_ptr<THashValue> counted(int v) { return std::make_unique<TCounted>(v); }
// Gives -1 for a missing key, so no stored number may be -1.
int valueOf(const TSimpleHashTable& t, const std::string& key) {
  auto* v = static_cast<TCounted*>(HashGet(t, key));
  return v ? v->value : -1;
}

TEST(HashTableTest, HashCodeRotatesAndXorsEveryByte) {
  struct Case {
    std::string key;
    std::uint32_t code;
  };
  // For "ab" the code is 0xC2 ^ 0x62 = 0xA0. With a plain shift the last key would give 0x55
  // instead of 0.
  const Case cases[] = {
      {"", 0u},
      {"a", 0x61u},
      {"ab", (0x61u << 1) ^ 0x62u},
      // 32 bytes of 0xFF: the rotation brings the top bit round again.
      {std::string(32, '\xff'), 0u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(TStrHashTableEntry(c.key, nullptr).GetHashCode()), c.code) << c.key.size();
}

TEST(HashTableTest, TopBitHashLandsInRange) {
  TSimpleHashTable table(11);
  // A key whose code has its top bit set (a signed remainder would be
  // negative).
  std::string key = "\xff";
  while (TStrHashTableEntry(key, nullptr).GetHashCode() >= 0) key += "\x80";
  // The first byte puts the leading one at bit 7 and each further byte moves it up by one, so 24
  // bytes of 0x80 bring it to bit 31.
  const std::int32_t code = TStrHashTableEntry(key, nullptr).GetHashCode();
  ASSERT_LT(code, 0);
  const int bucket = table.BucketOf(code);
  EXPECT_GE(bucket, 0);
  EXPECT_LT(bucket, 11);
  EXPECT_EQ(bucket, static_cast<int>(static_cast<std::uint32_t>(code) % 11u));
  ASSERT_TRUE(HashPut(table, key, counted(5)));
  EXPECT_EQ(valueOf(table, key), 5);
  table.Clear();
}

TEST(HashTableTest, SecondPutKeepsTheFirstAndKeysAreCaseSensitive) {
  gAlive = 0;
  {
    TSimpleHashTable table(11);
    EXPECT_TRUE(HashPut(table, "base", counted(1)));
    EXPECT_FALSE(HashPut(table, "base", counted(2)));  // refused, freed
    EXPECT_EQ(gAlive, 1);
    EXPECT_EQ(valueOf(table, "base"), 1);
    EXPECT_TRUE(HashPut(table, "Base", counted(3)));
    EXPECT_EQ(valueOf(table, "Base"), 3);
    EXPECT_EQ(valueOf(table, "BASE"), -1);
    auto back = table.Put(std::make_unique<TStrHashTableEntry>("base", counted(4)));
    ASSERT_TRUE(back);  // stays with the caller
    EXPECT_EQ(static_cast<TStrHashTableEntry*>(back.get())->Key(), "base");
  }
  // Inside the block back still held the value 4, so zero here covers that one too.
  EXPECT_EQ(gAlive, 0);
}

TEST(HashTableTest, ClearFreesEveryObjectAndKeepsTheBuckets) {
  gAlive = 0;
  TSimpleHashTable table(3);
  // Twenty keys in three buckets force collisions: some bucket gets at least seven.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(HashPut(table, "k" + std::to_string(i), counted(i)));
  EXPECT_EQ(gAlive, 20);
  EXPECT_EQ(valueOf(table, "k7"), 7);
  EXPECT_EQ(table.Entries().size(), 20u);
  table.Clear();
  EXPECT_EQ(gAlive, 0);
  EXPECT_EQ(table.BucketCount(), 3);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(valueOf(table, "k" + std::to_string(i)), -1);
  // This call comes first, because the one with true makes the missing list.
  EXPECT_EQ(table.GetList(0, false), nullptr);
  EXPECT_NE(table.GetList(0, true), nullptr);
}

}  // namespace
}  // namespace vt
