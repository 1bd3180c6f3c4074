/*
 * Exercises a bag of named Variant values, through the concrete class and through the interface
 * pointer that NewParams returns. Names match without regard to letter case, Cyrillic included,
 * while listings show the first spelling in insertion order. The same entries are also read as
 * properties and as typed values, and the tests pin how an absent name, a stored empty value and a
 * nil object differ. Each test builds its own bags, so they share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

TEST(ParamValues, EqualityAndHashIgnoreEntryOrder) {
  auto a = Make<TParamValues>(std::initializer_list<std::pair<std::string, Variant>>{
      {"Слой", "Бюджет"}, {"Год", 2024}, {"Сумма", 1.5}});
  // The same three entries in another order and in other letter case. Equal bags must hash alike,
  // so the hash has to fold the names and combine the entries independently of their order.
  auto b = Make<TParamValues>(std::initializer_list<std::pair<std::string, Variant>>{
      {"сумма", 1.5}, {"СЛОЙ", "Бюджет"}, {"год", 2024}});
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_TRUE(b->Equals(a.get()));
  EXPECT_EQ(a->HashCode(), b->HashCode());

  b->Set_Value("Год", 2025);
  EXPECT_FALSE(a->Equals(b.get()));
  b->Set_Value("Год", 2024);
  // An entry that holds an empty value still counts: b now has four entries against three. The
  // check runs both ways because a walk over a's entries alone would find them all matched in b.
  b->Set_Value("Лишнее", Variant());
  EXPECT_FALSE(a->Equals(b.get()));
  EXPECT_FALSE(b->Equals(a.get()));
  EXPECT_FALSE(a->Equals(nullptr));
}

TEST(ParamValues, NestedBagsCompareByValue) {
  auto a = NewParams({{"Вложенный", NewParams({{"X", 1}})}});
  // The inner bags are separate objects, and 1 and 1.0 are equal as numbers, so the outer
  // comparison must descend into them instead of comparing pointers.
  auto b = NewParams({{"Вложенный", NewParams({{"x", 1.0}})}});
  EXPECT_TRUE(a.as<IObject>()->Equals(b.as<IObject>().get()));
  EXPECT_EQ(a.as<IObject>()->HashCode(), b.as<IObject>()->HashCode());
}

TEST(ParamValues, CyrillicNamesIgnoreCase) {
  auto p = NewParams();
  p->Set_Value("Слой", 5);
  EXPECT_TRUE(p->CheckValue("СЛОЙ"));
  EXPECT_TRUE(p->HasValue("слой"));
  EXPECT_EQ(p->AsInteger("СЛОЙ"), 5);
  p->Set_Value("СЛОЙ", 6);
  EXPECT_EQ(p->GetCount(), 1);
  EXPECT_EQ(p->GetNamesText(), "Слой");  // the first spelling stays
  EXPECT_EQ(p->AsInteger("Слой"), 6);
  EXPECT_TRUE(p->Remove("сЛоЙ"));
  EXPECT_FALSE(p->Remove("Слой"));
  EXPECT_EQ(p->GetCount(), 0);
}

TEST(ParamValues, AbsentEntryIsEmpty) {
  auto p = NewParams();
  // A missing name reads as an empty value and converts to "", 0 or nil without an exception, so a
  // read alone cannot tell an absent entry from a stored nil; CheckValue can.
  EXPECT_TRUE(p->Get_Value("Нет").IsEmpty());
  EXPECT_EQ(p->AsString("Нет"), "");
  EXPECT_EQ(p->AsInteger("Нет"), 0);
  EXPECT_FALSE(p->AsInterface("Нет"));
}

TEST(ParamValues, NamesCommaTextInInsertionOrder) {
  auto p = NewParams({{"Б", 1}, {"A", 2}, {"В", 3}});
  EXPECT_EQ(p->GetNamesText(), "Б,A,В");
  p->Remove("A");
  p->Set_Value("Г", 4);
  EXPECT_EQ(p->GetNamesText(), "Б,В,Г");
}

TEST(ParamValues, CloneIsIndependent) {
  auto shared = Make<TStringValue>("s");
  auto p = NewParams({{"A", 1}, {"Obj", shared}, {"Arr", Variant::ArrayOf({Variant(1)})}});
  auto c = p->CloneBag();
  EXPECT_TRUE(p.as<IObject>()->Equals(c.as<IObject>().get()));
  EXPECT_NE(static_cast<void*>(c.get()), static_cast<void*>(p.get()));

  c->Set_Value("A", 2);
  c->Set_Value("New", "x");
  // arr is a local copy, so the changed element reaches the clone only when it is stored back.
  auto arr = c->Get_Value("Arr");
  arr.SetAt(0, 99);
  c->Set_Value("Arr", arr);
  EXPECT_EQ(p->AsInteger("A"), 1);
  EXPECT_FALSE(p->CheckValue("New"));
  EXPECT_EQ(p->Get_Value("Arr").At(0).AsInt(), 1);
  // Object values are shared references.
  EXPECT_EQ(c->AsInterface("Obj").get(), static_cast<IInterface*>(shared.get()));

  auto viaObject = p.as<IObject>()->Clone().as<IParamValues>();
  ASSERT_TRUE(viaObject);
  EXPECT_EQ(viaObject->GetNamesText(), "A,Obj,Arr");
}

// A bag with an entry per document (an object cache's binds) finds its names
// through an index: case-folded lookups, order, removals and a clone must
// read as in a small bag.
TEST(ParamValues, ManyEntriesKeepOrderAndLookupsThroughRemovalsAndClones) {
  auto p = NewParams();
  for (int i = 0; i < 200; ++i) p->Set_Value("Связь" + std::to_string(i), i);
  ASSERT_EQ(p->GetCount(), 200);
  EXPECT_EQ(p->AsInteger("СВЯЗЬ150"), 150);
  p->Set_Value("связь7", 700);  // replaced in place, the spelling kept
  EXPECT_EQ(p->GetNames()[7], "Связь7");
  // Taking out the first, the last and a middle entry moves the positions behind them, and the
  // lookups have to follow.
  EXPECT_TRUE(p->Remove("связь0"));
  EXPECT_FALSE(p->Remove("Связь0"));
  EXPECT_TRUE(p->Remove("СВЯЗЬ199"));
  EXPECT_TRUE(p->Remove("Связь100"));
  EXPECT_FALSE(p->CheckValue("Связь100"));
  // 197 entries are left. A removed name that is set again counts as new and goes to the end,
  // which makes 198.
  p->Set_Value("Связь100", "снова");
  const std::vector<std::string> names = p->GetNames();
  ASSERT_EQ(names.size(), 198u);
  EXPECT_EQ(names.front(), "Связь1");
  // With number 0 gone, position k holds number k+1 up to 99; number 100 has left its place too,
  // so position 99 holds 101.
  EXPECT_EQ(names[98], "Связь99");
  EXPECT_EQ(names[99], "Связь101");
  EXPECT_EQ(names.back(), "Связь100");
  auto c = p->CloneBag();
  // Replacing and removing in the clone must leave the source's values and lookups as they were.
  c->Set_Value("СВЯЗЬ7", 7);
  c->Remove("Связь1");
  EXPECT_EQ(p->AsInteger("Связь7"), 700);
  EXPECT_EQ(c->AsInteger("связь7"), 7);
  EXPECT_TRUE(p->CheckValue("Связь1"));
  EXPECT_EQ(c->Get_Value("связь100").AsString(), "снова");
  for (const std::string& n : names) ASSERT_TRUE(p->CheckValue(n)) << n;
  // Clear has to reset the lookups along with the entries, or an old name would still be found.
  p->Clear();
  EXPECT_EQ(p->GetCount(), 0);
  EXPECT_FALSE(p->CheckValue("Связь7"));
  p->Set_Value("А", 1);
  EXPECT_EQ(p->AsInteger("а"), 1);
}

TEST(ParamValues, BuiltFromNamesAndValues) {
  Ptr<IParamValues> p(new TParamValues({"A", "B"}, {Variant(1), Variant("b")}));
  EXPECT_EQ(p->GetNamesText(), "A,B");
  EXPECT_EQ(p->AsString("b"), "b");
  // Names and values pair up by position, so one name without a value is refused.
  EXPECT_THROW(TParamValues({"A"}, {}), EIllegalArgumentException);
}

TEST(ParamValues, TypedAccess) {
  auto p = NewParams();
  auto obj = Make<TIntegerValue>(7);
  p->SetAsString("S", "текст");
  p->SetAsInteger("I", 42);
  p->SetAsFloat("F", 2.5);
  p->SetAsBoolean("B", true);
  p->SetAsObject("O", obj.get());
  // A nil interface is stored as an entry: it reads as nil, yet CheckValue reports it.
  p->SetAsInterface("N", nullptr);
  EXPECT_EQ(p->AsString("s"), "текст");
  EXPECT_EQ(p->AsInteger("i"), 42);
  EXPECT_EQ(p->AsInt64("i"), 42);
  EXPECT_EQ(p->AsFloat("f"), 2.5);
  EXPECT_TRUE(p->AsBoolean("b"));
  EXPECT_EQ(p->AsObject("o").get(), static_cast<IObject*>(obj.get()));
  EXPECT_EQ(p->AsItf<IObject>("o").get(), static_cast<IObject*>(obj.get()));
  EXPECT_FALSE(p->AsObject("n"));
  EXPECT_TRUE(p->CheckValue("N"));
  // Text that is no number raises, unlike an absent name, which reads as 0.
  EXPECT_THROW(p->AsInteger("S"), EVariantTypeCast);
}

TEST(ParamValues, AssignReplacesAndAdds) {
  auto a = NewParams({{"A", 1}, {"B", 2}});
  auto b = NewParams({{"b", 20}, {"C", 30}});
  // The entry b replaces B in place under the old spelling, and C is appended. A null source
  // changes nothing.
  a->Assign(b.get());
  EXPECT_EQ(a->GetNamesText(), "A,B,C");
  EXPECT_EQ(a->AsInteger("B"), 20);
  a->Assign(nullptr);
  EXPECT_EQ(a->GetCount(), 3);
}

TEST(ParamValues, EntriesAreProperties) {
  auto p = Make<TParamValues>();
  p->Set_Value("Сумма", 10);
  EXPECT_EQ(p->Get_PropValue("сумма").AsInt(), 10);
  p->Set_PropValue("Новое", "x");
  EXPECT_EQ(p->AsString("НОВОЕ"), "x");
  EXPECT_GE(p->MapPropName("Сумма"), 0);
  EXPECT_EQ(p->MapPropName("Нет"), -1);
  EXPECT_EQ(p->EnumProps()->Count(), 4);  // ObjectName, ClassName and two entries
  // Unlike Get_Value, property access raises for an unknown name.
  EXPECT_THROW(p->Get_PropValue("Нет"), EIllegalArgumentException);
}

// A property-list row holds the name, the kind code and the current value,
// and nothing else.
TEST(ParamValues, PropertyRowsHoldNameKindAndValue) {
  auto p = Make<TParamValues>();
  p->Set_ObjectName("Сумки");
  p->Set_Value("Сумма", 10);
  Ptr<IList> rows = p->EnumProps();
  ASSERT_EQ(rows->Count(), 3);
  struct TRow {
    const char* name;
    int kind;
    Variant value;
  };
  const TRow expected[] = {{"ObjectName", 3, Variant("Сумки")}, {"ClassName", 3, Variant(p->GetClass())},
                           {"Сумма", 5, Variant(10)}};
  for (int i = 0; i < 3; ++i) {
    Ptr<IParamValues> row = rows->Get(i).AsItf<IParamValues>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetNamesText(), "Name,Type,Value");
    // accPropParams supplies the entry names in the order name, kind, value.
    EXPECT_EQ(row->AsString(accPropParams[0]), expected[i].name);
    EXPECT_EQ(row->AsInteger(accPropParams[1]), expected[i].kind);
    EXPECT_EQ(row->Get_Value(accPropParams[2]), expected[i].value);
  }
}

TEST(ParamValues, FinalizedBagAnswersNothing) {
  auto p = Make<TParamValues>();
  p->Set_Value("A", 1);
  // Finalizing drops the entries; later reads answer as for absent names instead of raising.
  p->Finalize();
  EXPECT_TRUE(p->Finalized());
  EXPECT_EQ(p->GetCount(), 0);
  EXPECT_TRUE(p->Get_Value("A").IsEmpty());
  p->Finalize();  // a second call does nothing
}

}  // namespace
}  // namespace vt
