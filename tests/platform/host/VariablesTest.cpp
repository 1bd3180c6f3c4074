/*
 * Checks the collection of named values made by CoVariables::Create: names match whatever their
 * letter case, entries stay in the order they were first set, and positions close up after a
 * removal. Assign merges into its target instead of replacing the contents. Each test builds its
 * own collections, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

TEST(Variables, NamesIgnoreCaseAndKeepOrder) {
  Ptr<IVariables> v = CoVariables::Create();
  v->SetValue("Сумма", 10);
  v->SetValue("Name", "x");
  v->SetValue("СУММА", 20);  // same name: replaced in place
  EXPECT_EQ(v->Count(), 2);
  EXPECT_EQ(v->NameAt(0), "Сумма");
  EXPECT_EQ(v->ValueAt(0).AsInt(), 20);
  EXPECT_EQ(v->Value("сумма").AsInt(), 20);
  EXPECT_TRUE(v->Has("NAME"));
  EXPECT_EQ(v->IndexOf("name"), 1);
  EXPECT_FALSE(v->Has("Нет"));
  EXPECT_TRUE(v->Value("Нет").IsEmpty());
}

TEST(Variables, RemoveClearAndIndexes) {
  Ptr<IVariables> v = CoVariables::Create();
  for (const char* n : {"А", "Б", "В"}) v->SetValue(n, n);
  EXPECT_TRUE(v->Remove("б"));
  EXPECT_FALSE(v->Remove("б"));
  ASSERT_EQ(v->Count(), 2);
  EXPECT_EQ(v->NameAt(1), "В");
  EXPECT_EQ(v->IndexOf("в"), 1);  // index follows the removal
  EXPECT_THROW(v->NameAt(2), EIndexOutOfBoundsException);
  EXPECT_THROW(v->ValueAt(-1), EIndexOutOfBoundsException);
  v->Clear();
  EXPECT_EQ(v->Count(), 0);
  EXPECT_FALSE(v->Has("А"));
}

TEST(Variables, AssignCopiesAndSharesInterfaces) {
  Ptr<IVariables> a = CoVariables::Create(), b = CoVariables::Create(), inner = CoVariables::Create();
  a->SetValue("X", 1);
  a->SetValue("Inner", Variant(inner));
  b->SetValue("x", 5);
  b->SetValue("Y", 2);
  b->Assign(a.get());
  // "X" lands on the existing "x", "Y" stays and "Inner" is added: three entries, not four.
  EXPECT_EQ(b->Count(), 3);
  EXPECT_EQ(b->Value("X").AsInt(), 1);
  EXPECT_EQ(b->NameAt(0), "x");  // the existing name keeps its spelling
  // The nested collection is the same object in both, not a copy.
  EXPECT_EQ(b->Value("inner").InterfaceRaw(), static_cast<IInterface*>(inner.get()));
  b->Assign(b.get());  // self: unchanged
  EXPECT_EQ(b->Count(), 3);
  EXPECT_EQ(a->Count(), 2);
}

}  // namespace
}  // namespace vt
