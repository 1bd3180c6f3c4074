/*
 * Builds small layer descriptions field by field and checks the comma-separated natural key lists
 * computed from them. The lists come from the key number, role, order and links of the fields, and
 * stay in a cache on the description. A test therefore adds its fields before the first list is
 * asked for, and a later change shows only after ResetNaturalKey.
 */
#include <gtest/gtest.h>

#include "DescriptionTestHelpers.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

// The fifth value of a row is the key number and the sixth the field order. B has 1, A and D share
// 2 and follow their order (10, then 40), and C with 0 stays out.
TEST(NaturalKey, KeyFieldsInNaturalKeyOrderEqualNumbersInFieldOrder) {
  auto d = MakeDescription(1, "LayerData");
  AddField(*d, {11, "A", 3, 2, 2, 10});
  AddField(*d, {12, "B", 3, 2, 1, 20});
  AddField(*d, {13, "C", 3, 2, 0, 30});
  AddField(*d, {14, "D", 3, 2, 2, 40});
  EXPECT_TRUE(d->IsDefineNaturalKey());
  EXPECT_EQ(d->GetNaturalKeyList(false), "B,A,D");
  EXPECT_EQ(d->GetNaturalKeyList(true), "B,A,D");
  EXPECT_EQ(d->GetNaturalKeyStoreList(), "B,A,D");
}

// The seventh value links R1 and R2 to R by its ID 21. In the store list R gives way to R1 with
// role 1, while R2 with role 4 is left out.
TEST(NaturalKey, ReferenceFieldIsMarkedAndStoredThroughItsLinkedFields) {
  auto d = MakeDescription(2, "LayerData");
  AddField(*d, {21, "R", 13, 2, 1, 10});
  AddField(*d, {22, "R1", 3, 1, 0, 20, 21});
  AddField(*d, {23, "R2", 3, 4, 0, 30, 21});
  AddField(*d, {24, "N", 3, 3, 2, 40});
  EXPECT_EQ(d->GetNaturalKeyList(false), "R,N");
  EXPECT_EQ(d->GetNaturalKeyList(true), "*R,N");
  // N has role 3: part of the key, not of the stored columns.
  EXPECT_EQ(d->GetNaturalKeyStoreList(), "R1");
  EXPECT_EQ(d->NaturalKeyCache().State, 2);
}

TEST(NaturalKey, NoKeyFields) {
  auto d = MakeDescription(3, "LayerData");
  AddField(*d, {31, "A", 3, 2});
  EXPECT_FALSE(d->IsDefineNaturalKey());
  EXPECT_EQ(d->GetNaturalKeyList(false), "");
  EXPECT_EQ(d->GetNaturalKeyList(true), "");
  EXPECT_EQ(d->GetNaturalKeyStoreList(), "");
  EXPECT_EQ(d->GetNaturalKeyStoreListWithCaptionContext(), "");
  // An empty result is cached as "-" although the getter returns an empty string, so code that
  // reads the cache directly must not take the dash for a field name.
  EXPECT_EQ(d->NaturalKeyCache().StoreWithCaptionContext, "-");
  EXPECT_EQ(d->NaturalKeyCache().State, 1);
}

// The eighth value orders the caption parts: 3 puts Шапка before Год with 4, although their field
// orders are 30 and 5. Шапка is replaced by its linked ШапкаКод, and the key field Код follows.
TEST(NaturalKey, CaptionContextPartsComeFirstAndLeavePlainListsAlone) {
  auto d = MakeDescription(4, "LayerData");
  AddField(*d, {41, "Шапка", 13, 0, 0, 30, 0, 3});
  AddField(*d, {42, "ШапкаКод", 3, 1, 0, 40, 41});
  AddField(*d, {43, "ШапкаИмя", 3, 3, 0, 50, 41});
  AddField(*d, {44, "Год", 1, 2, 0, 5, 0, 4});
  AddField(*d, {45, "Код", 3, 1, 1, 10});
  EXPECT_EQ(d->GetNaturalKeyList(false), "Код");
  EXPECT_EQ(d->GetNaturalKeyStoreList(), "Код");
  EXPECT_EQ(d->GetNaturalKeyStoreListWithCaptionContext(), "ШапкаКод,Год,Код");
  // The plain lists are read again because computing the longer list must not change what is
  // cached for them.
  EXPECT_EQ(d->GetNaturalKeyList(false), "Код");
  EXPECT_EQ(d->GetNaturalKeyList(true), "Код");
  EXPECT_EQ(d->GetNaturalKeyStoreList(), "Код");
}

TEST(NaturalKey, ResetRecomputesOpenKeepsCaptionContextList) {
  auto d = MakeDescription(5, "LayerData");
  AddField(*d, {51, "A", 3, 2, 1, 10});
  AddField(*d, {52, "B", 3, 2, 2, 20});
  EXPECT_EQ(d->GetNaturalKeyList(false), "A,B");
  EXPECT_EQ(d->GetNaturalKeyStoreListWithCaptionContext(), "A,B");
  auto& f = d->Fields();
  ASSERT_TRUE(f.Find("A"));
  // A goes from 1 to 3 and so falls behind B, which has 2. The edit applies to the row Find has
  // just made current.
  f.SetNaturalKey(3);
  f.Post();
  EXPECT_EQ(d->GetNaturalKeyList(false), "A,B");  // cached
  d->ResetNaturalKey();
  EXPECT_EQ(d->GetNaturalKeyList(false), "B,A");
  EXPECT_EQ(d->GetNaturalKeyStoreListWithCaptionContext(), "A,B");  // kept for the object's life
}

TEST(NaturalKey, ComputingLeavesCursorOrderAndFilterAlone) {
  auto d = MakeDescription(6, "LayerData");
  AddField(*d, {61, "A", 3, 2, 2, 10});
  AddField(*d, {62, "B", 3, 2, 1, 20});
  auto& f = d->Fields();
  f.GetData()->SetFilter("FieldName = 'A'");
  f.GetData()->SetFiltered(true);
  f.First();
  // The filter hides B, yet B is in the list: the computation has to look past the filter and then
  // put filter and cursor back.
  EXPECT_EQ(d->GetNaturalKeyList(false), "B,A");
  EXPECT_TRUE(f.GetData()->Filtered());
  EXPECT_EQ(f.GetRecordCount(), 1);
  EXPECT_EQ(f.GetFieldName(), "A");
}

}  // namespace
}  // namespace vt
