// One order of texts: an index, a filter comparison, GroupData min/max and
// Locate with or without an index agree, in the Russian collation.
#include <gtest/gtest.h>

#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

Ptr<TStaticSet> Words(std::initializer_list<Variant> names) {
  Ptr<TStaticSet> ds = Make<TStaticSet>();
  ds->AddFieldDef("ID", TFieldType::ftInteger);
  ds->AddFieldDef("Name", TFieldType::ftString, 50);
  ds->AddFieldDef("Grp", TFieldType::ftInteger);
  ds->Open();
  int id = 0;
  for (const Variant& n : names) ds->AppendRecord({++id, n, 1});
  ds->First();
  return ds;
}

std::string Names(TStaticSet& ds) {
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) out += (out.empty() ? "" : " ") + ds.FieldByName("Name")->AsString();
  return out;
}

TEST(TextOrder, IndexFilterAndMaxAgreeOnRussianWords) {
  auto ds = Words({"яма", "Жук", "ёж", "Яблоко", "абв", "Ёлка"});
  ds->SetIndexFieldNames("Name");
  EXPECT_EQ(Names(*ds), "абв ёж Ёлка Жук Яблоко яма");
  ds->SetIndexFieldNames("-Name");
  EXPECT_EQ(Names(*ds), "яма Яблоко Жук Ёлка ёж абв");

  // A filter compares the same way as the index orders.
  ds->SetIndexFieldNames("Name");
  ds->SetFilter("Name > 'Ёлка'");
  ds->SetFiltered(true);
  EXPECT_EQ(Names(*ds), "Жук Яблоко яма");
  ds->SetFilter("Name < 'Жук' and ID > 0");
  EXPECT_EQ(Names(*ds), "абв ёж Ёлка");
  ds->SetFiltered(false);

  // GroupData min and max agree with the index's first and last.
  Ptr<TStaticSet> dst = Make<TStaticSet>();
  dst->AddFieldDef("Grp", TFieldType::ftInteger);
  dst->AddFieldDef("Lo", TFieldType::ftString, 50);
  dst->AddFieldDef("Hi", TFieldType::ftString, 50);
  dst->Open();
  dst->GroupData(ds.get(), "keys=Grp;Lo=Min(Name);Hi=Max(Name)");
  dst->First();
  EXPECT_EQ(dst->FieldByName("Lo")->AsString(), "абв");
  EXPECT_EQ(dst->FieldByName("Hi")->AsString(), "яма");
}

// NULL and '' in a text field match each other, with and without an index.
TEST(TextOrder, LocateAndFindKeyTakeNullAndEmptyAlike) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with an index" : "without an index");
    auto ds = Words({"б", Variant::Null(), "а"});
    if (indexed) ds->SetIndexFieldNames("Name");
    ds->Last();
    ASSERT_TRUE(ds->Locate("Name", Variant(std::string())));
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
    ds->Last();
    ASSERT_TRUE(ds->Locate("Name", Variant::Null()));
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
    ASSERT_TRUE(ds->Locate("Name", Variant("а")));
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
    if (indexed) {
      ds->Last();
      EXPECT_TRUE(ds->FindKey({Variant(std::string())}));
      EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
    }
  }
}

}  // namespace
}  // namespace vt
