/*
 * Checks how the containers find, order and copy their elements. Lists, sets and the hash map
 * compare boxed values by content, the string-keyed maps fold case unless told otherwise, and the
 * interface list goes by object identity. The maps with names keep the order of insertion, and
 * putting a known name again changes its value in place. The last tests cover boxing plain values
 * and a global table of canonical objects, which outlives a single test and therefore has to be
 * emptied around its use.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// Each call boxes a new object, so two calls with the same text give different objects of equal
// value. A lookup with a fresh one can succeed only by comparing contents.
Variant Str(const char* s) { return Variant(Make<TStringValue>(s)); }
Variant Int(std::int64_t v) { return Variant(Make<TIntegerValue>(v)); }

TEST(ArrayList, IndexOfComparesBoxedValuesByEquals) {
  auto list = Make<TArrayList>();
  list->Add(Str("a"));
  list->Add(Int(5));
  list->Add(Variant(7));
  EXPECT_EQ(list->IndexOf(Str("a")), 0);
  EXPECT_EQ(list->IndexOf(Int(5)), 1);
  // Plain numbers compare by value across kinds, so 7.0 finds the integer 7.
  EXPECT_EQ(list->IndexOf(Variant(7.0)), 2);
  EXPECT_EQ(list->IndexOf(Str("5")), -1);   // another class
  EXPECT_EQ(list->IndexOf(Variant("a")), -1);  // a text is not a boxed text
  EXPECT_TRUE(list->Contains(Int(5)));
  EXPECT_TRUE(list->Remove(Str("a")));
  EXPECT_FALSE(list->Remove(Str("a")));
  EXPECT_EQ(list->Count(), 2);
}

TEST(ArrayList, BoundsAndEditing) {
  auto list = Make<TArrayList>();
  EXPECT_THROW(list->Get(0), EIndexOutOfBoundsException);
  list->Add(1);
  list->Insert(0, 0);
  // An index equal to the count appends: 1, then 0 1, then 0 1 2. With three elements 4 is past
  // that limit and raises.
  list->Insert(2, 2);
  EXPECT_THROW(list->Insert(4, 9), EIndexOutOfBoundsException);
  EXPECT_THROW(list->Set(-1, 9), EIndexOutOfBoundsException);
  // Takes out the middle element, leaving 0 and 2; the list closes the gap.
  list->Delete(1);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0).AsInt(), 0);
  EXPECT_EQ(list->Get(1).AsInt(), 2);

  auto it = list->Iterator();
  std::vector<int> seen;
  while (it->HasNext()) seen.push_back(it->Next().AsInt());
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
  // Reading past the end raises instead of answering Empty, so callers have to ask HasNext first.
  EXPECT_THROW(it->Next(), EIndexOutOfBoundsException);

  auto copy = list->Clone().as<IList>();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(list->Equals(copy.as<IObject>().get()));
  // Equal lists must have equal hash codes, or they could not be found as keys of a hash map.
  EXPECT_EQ(list->HashCode(), copy.as<IObject>()->HashCode());
  // Adding to the clone leaves the source at two elements: the two do not share storage.
  copy->Add(3);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_FALSE(list->Equals(copy.as<IObject>().get()));
}

TEST(ListToSetAdapter, KeepsValuesUnique) {
  auto set = Make<TListToSetAdapter>();
  EXPECT_TRUE(set->Add(Str("x")));
  // Add tells whether the value was new. A different object with equal content counts as a
  // duplicate, and so does 1.0 after 1.
  EXPECT_FALSE(set->Add(Str("x")));
  EXPECT_TRUE(set->Add(Variant(1)));
  EXPECT_FALSE(set->Add(Variant(1.0)));
  EXPECT_EQ(set->Count(), 2);
  EXPECT_TRUE(set->Remove(Str("x")));
  EXPECT_EQ(set->Count(), 1);
}

TEST(StringKeyMap, KeepsInsertionOrderAndIgnoresCase) {
  auto map = Make<TStringKeyMap>();
  map->Put("Ц", 1);
  map->Put("a", 2);
  map->Put("Б", 3);
  EXPECT_EQ(map->Keys(), (std::vector<std::string>{"Ц", "a", "Б"}));
  // Case is folded beyond ASCII. The value is replaced, while the key keeps its place and its
  // first spelling, "Ц".
  map->Put("ц", 10);
  EXPECT_EQ(map->Count(), 3);
  EXPECT_EQ(map->Get("Ц").AsInt(), 10);
  EXPECT_EQ(map->Keys().front(), "Ц");
  EXPECT_TRUE(map->ContainsKey("A"));
  EXPECT_TRUE(map->Remove("A"));
  EXPECT_FALSE(map->Remove("a"));
  EXPECT_EQ(map->Keys(), (std::vector<std::string>{"Ц", "Б"}));
  // A missing key answers Empty and raises nothing; ContainsKey tells it from a key whose value is
  // Empty.
  EXPECT_TRUE(map->Get("нет").IsEmpty());

  // The argument true switches case folding off, so the two spellings become two entries.
  auto exact = Make<TStringKeyMap>(true);
  exact->Put("Ключ", 1);
  exact->Put("КЛЮЧ", 2);
  EXPECT_EQ(exact->Count(), 2);
  EXPECT_FALSE(exact->ContainsKey("ключ"));
}

TEST(HashMap, KeysCompareByEqualsAndHashCode) {
  auto map = Make<THashMap>();
  map->Put(Str("k"), 1);
  map->Put(Int(5), "five");
  map->Put(Variant(7), "seven");
  EXPECT_EQ(map->Count(), 3);
  EXPECT_EQ(map->Get(Str("k")).AsInt(), 1);  // another object, equal value
  EXPECT_EQ(map->Get(Int(5)).AsString(), "five");
  EXPECT_EQ(map->Get(Variant(7.0)).AsString(), "seven");
  EXPECT_TRUE(map->Get(Str("K")).IsEmpty());
  // A plain text does not match a boxed one, even with the same characters.
  EXPECT_TRUE(map->Get(Variant("k")).IsEmpty());
  map->Put(Str("k"), 2);
  EXPECT_EQ(map->Count(), 3);
  EXPECT_EQ(map->Get(Str("k")).AsInt(), 2);
  EXPECT_TRUE(map->ContainsKey(Str("k")));
  EXPECT_TRUE(map->Remove(Str("k")));
  EXPECT_FALSE(map->Remove(Str("k")));
  EXPECT_EQ(map->Count(), 2);
  EXPECT_EQ(map->Keys().size(), 2u);
  map->Clear();
  EXPECT_EQ(map->Count(), 0);
}

TEST(InterfaceMap, InsertionOrderAndReplacementInPlace) {
  TInterfaceMap* raw = new TInterfaceMap;
  // Owns the map; raw is kept beside it to reach the class's own methods and is valid as long as
  // hold lives.
  Ptr<IObject> hold(raw);
  auto b = Make<TStringValue>("b"), a = Make<TStringValue>("a"), c = Make<TStringValue>("c");
  raw->Put("Второй", b);
  raw->Put("Первый", a);
  raw->Put("Третий", c);
  ASSERT_EQ(raw->Count(), 3);
  EXPECT_EQ(raw->NameAt(0), "Второй");
  EXPECT_EQ(raw->NameAt(1), "Первый");
  EXPECT_EQ(raw->NameAt(2), "Третий");
  auto a2 = Make<TStringValue>("a2");
  raw->Put("ПЕРВЫЙ", a2);
  EXPECT_EQ(raw->Count(), 3);
  // The new object sits at the old index 1 under any spelling of the name.
  EXPECT_EQ(raw->IndexOf("первый"), 1);
  EXPECT_EQ(raw->ItemAt(1).get(), static_cast<IInterface*>(a2.get()));
  EXPECT_TRUE(raw->Remove("второй"));
  // Removing the first entry moves the others down by one.
  EXPECT_EQ(raw->NameAt(0), "Первый");
  EXPECT_FALSE(raw->Get("Второй"));
  EXPECT_THROW(raw->NameAt(5), EIndexOutOfBoundsException);
}

// Past a few entries the map finds names through its index: the order, the
// case-folded lookups, removals in the middle and at both ends and a name put
// again after its removal must read as they do in a small map.
TEST(InterfaceMap, ManyEntriesKeepOrderAndLookupsThroughRemovals) {
  TInterfaceMap* raw = new TInterfaceMap;
  Ptr<IObject> hold(raw);
  std::vector<std::string> names;  // the expected order
  // 300 entries, far past the size at which lookups go through the index.
  for (int i = 0; i < 300; ++i) {
    names.push_back("Деталь_" + std::to_string(i));
    raw->Put(names.back(), Make<TStringValue>(std::to_string(i)));
  }
  // Compares the whole map with the model in names, both ways: name by position, and position by
  // the name in upper case, which also exercises the folding.
  auto check = [&] {
    ASSERT_EQ(raw->Count(), int(names.size()));
    for (int i = 0; i < int(names.size()); ++i) {
      ASSERT_EQ(raw->NameAt(i), names[size_t(i)]);
      ASSERT_EQ(raw->IndexOf(UpperCase(names[size_t(i)])), i) << names[size_t(i)];
    }
  };
  check();
  // The first, a middle and the last entry in different spellings, then the one that followed the
  // removed middle entry. A second removal must fail, so no stale index entry may remain.
  for (const char* gone : {"Деталь_0", "деталь_150", "ДЕТАЛЬ_299", "Деталь_151"}) {
    ASSERT_TRUE(raw->Remove(gone)) << gone;
    ASSERT_FALSE(raw->Remove(gone)) << gone;
    // SameText makes the model drop the same entry whatever the spelling in the list.
    names.erase(std::find_if(names.begin(), names.end(),
                             [&](const std::string& n) { return SameText(n, gone); }));
  }
  check();
  EXPECT_FALSE(raw->Contains("Деталь_150"));
  EXPECT_EQ(raw->IndexOf("нет такой"), -1);
  raw->Put("деталь_150", Make<TStringValue>("again"));  // back, at the end
  names.push_back("деталь_150");
  // names is left as it is, because replacing a value must change neither order nor count: 300 - 4
  // + 1 = 297.
  raw->Put("Деталь_7", Make<TStringValue>("seven"));  // replaced in place
  check();
  EXPECT_EQ(Query<TStringValue>(raw->Get("ДЕТАЛЬ_7"))->Value(), "seven");
  EXPECT_EQ(Query<TStringValue>(raw->Get("Деталь_150"))->Value(), "again");
  while (raw->Count() > 3) raw->Remove(raw->NameAt(raw->Count() / 2));
  // Removing at half the count touches neither end while more than three are left: with four
  // entries it takes index 2 of 0 to 3. So the first name and the one put back last survive, at 0
  // and 2.
  EXPECT_EQ(raw->NameAt(0), "Деталь_1");
  EXPECT_TRUE(raw->Contains("Деталь_1"));
  EXPECT_EQ(raw->IndexOf("деталь_150"), 2);
  raw->Clear();
  EXPECT_EQ(raw->Count(), 0);
  EXPECT_FALSE(raw->Contains("Деталь_1"));
  // The index must work again after Clear, not just the list of entries.
  raw->Put("Один", Make<TStringValue>("1"));
  EXPECT_EQ(raw->IndexOf("ОДИН"), 0);
}

TEST(InterfaceListEx, IdentityLookups) {
  TInterfaceListEx* raw = new TInterfaceListEx;
  Ptr<IObject> hold(raw);
  // Both hold "x", so a lookup by value would confuse them.
  auto x = Make<TStringValue>("x"), y = Make<TStringValue>("x");
  raw->Add(x);
  EXPECT_EQ(raw->IndexOf(x.get()), 0);
  EXPECT_EQ(raw->IndexOf(y.get()), -1);  // equal value, another object
  EXPECT_FALSE(raw->Remove(y.get()));
  EXPECT_TRUE(raw->Remove(x.get()));
}

TEST(Boxing, PackValueAndIndexOfString) {
  auto obj = Make<TStringValue>("o");
  // An object goes through as itself, numbers and texts are boxed, and Empty and Null both become
  // a null pointer.
  EXPECT_EQ(PackValue(Variant(obj)).get(), static_cast<IInterface*>(obj.get()));
  EXPECT_EQ(Query<TIntegerValue>(PackValue(Variant(5)))->Value(), 5);
  EXPECT_EQ(Query<TStringValue>(PackValue(Variant("t")))->Value(), "t");
  EXPECT_FALSE(PackValue(Variant()));
  EXPECT_FALSE(PackValue(Variant::Null()));

  EXPECT_EQ(IndexOfString("b", {"a", "b", "c"}), 1);
  EXPECT_EQ(IndexOfString("B", {"a", "b", "c"}), -1);
  EXPECT_EQ(IndexOfString("z", std::vector<std::string>{"a"}), -1);
}

TEST(FixReference, AnswersTheFirstEqualObject) {
  // Objects registered earlier in the run could otherwise be answered in place of a.
  FreeGlobalVars();
  Ptr<IObject> a = Make<TStringValue>("канон");
  Ptr<IObject> b = Make<TStringValue>("канон");
  Ptr<IObject> other = Make<TStringValue>("другой");
  EXPECT_EQ(FixReference(a).get(), a.get());
  EXPECT_EQ(FixReference(b).get(), a.get());
  EXPECT_EQ(FixReference(other).get(), other.get());
  EXPECT_FALSE(FixReference(nullptr));
  FreeGlobalVars();
  // With the table emptied b is now the first of its value and stands for itself. The last call
  // leaves nothing behind for other tests.
  EXPECT_EQ(FixReference(b).get(), b.get());
  FreeGlobalVars();
}

}  // namespace
}  // namespace vt
