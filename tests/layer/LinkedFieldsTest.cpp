// Linked fields over the dataset of a live layer: the kinds made by the
// factory, both directions with their guards, the percentage checks, the
// write flags, the mapping string and the kind-description routines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LinkedFields.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::MakeDescription;

// Open prepares the record, Rule adds rules over it, and Set and F write and read fields as text.
// Every write passes through the field-change handler, which is what makes the rules act.
class LinkedFieldsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // gtest destroys the members only after TearDown, so without this line the layer would outlive
    // the global variables.
    layer_ = nullptr;
    FreeGlobalVars();
  }

  // A layer with float fields P, A, B, C, D and text fields T, U, opened
  // empty with one record in insert state; field changes are routed to the
  // rules as the customizer routes them.
  TStaticSet& Open() {
    auto d = MakeDescription(31, "LayerData", false, 0, "Тест.Связанные");
    for (const char* n : {"P", "A", "B", "C", "D"}) AddField(*d, {.Name = n, .Type = 2, .Role = 2});
    for (const char* n : {"T", "U"}) AddField(*d, {.Name = n, .Type = 3, .Role = 2});
    layer_ = TLayer::Create(d);
    layer_->OpenEmpty();
    TStaticSet& data = *layer_->GetData();
    // The layer may already have a handler of its own; it is kept and called first, and the
    // routing is added after it. The handler reads rules_ at the moment of the change, so a rule
    // added after Open takes effect at once, but not on values set before it.
    auto previous = data.OnFieldChange();
    data.SetOnFieldChange([this, previous, &data](TField& f) {
      if (previous) previous(f);
      RouteLinkedFieldChange(rules_, data, f);
    });
    data.Append();
    return data;
  }

  // The flags apply to all links given and replace lfActive rather than add to it. The check comes
  // after the links are in place and before the rule is stored, so a rule it rejects by throwing
  // never reaches rules_.
  Ptr<TLinkedFieldInfo> Rule(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& links,
                             std::uint8_t flags = lfActive, const std::string& parent = "P") {
    Ptr<TLinkedFieldInfo> r = factory_.CreateLinkedFieldInfo(kind);
    EXPECT_TRUE(r) << kind;
    r->SetParentField(parent);
    for (const auto& [link, field] : links) r->AddLinkedField(link, field, flags);
    CheckLinkedFieldRule(*r, kind);
    rules_.push_back(r);
    return r;
  }

  std::string F(const char* name) { return layer_->GetData()->FieldByName(name)->AsString(); }
  void Set(const char* name, const std::string& text) { layer_->GetData()->FieldByName(name)->SetAsString(text); }

  TLinkedFieldInfoFactory factory_;
  std::vector<Ptr<TLinkedFieldInfo>> rules_;
  Ptr<TLayer> layer_;
};

TEST_F(LinkedFieldsTest, FactoryRegistersTheElevenKindsInOrderAndTheFirstNameWins) {
  const std::vector<std::string> expected = {
      "SimpleCopy=TSimpleCopyLinkedInfo",   "SimpleNullCopy=TSimpleNullCopyLinkedInfo",
      "Sum=TSumFieldsLinkedInfo",           "ActiveSum=TActiveSumFieldsLinkedInfo",
      "Sub=TSubFieldsLinkedInfo",           "ActiveSub=TActiveSubFieldsLinkedInfo",
      "Multiply=TMultiplyFieldsLinkedInfo", "PercentValue=TPercentValueLinkedInfo",
      "PercentValueWithNull=TPercentValueWithNullLinkedInfo", "QuarterMonth=TQuarterMonthLinkedInfo",
      "Expression=TExpressionListLinkedInfo"};
  EXPECT_EQ(factory_.Lines(), expected);
  // The name differs from "Sum" only in case, so it counts as taken: the list stays at 11 and
  // "SUM" still yields the sum class.
  factory_.RegisterLinkedFieldInfo("sum", [] { return Ptr<TLinkedFieldInfo>(Make<TSimpleCopyLinkedInfo>()); });
  EXPECT_EQ(factory_.Lines().size(), 11u);
  EXPECT_TRUE(dynamic_cast<TSumFieldsLinkedInfo*>(factory_.CreateLinkedFieldInfo("SUM").get()));
  // The casts are to a base class: the quarter rule is a kind of sum rule, and the one with null
  // is a kind of percentage rule.
  EXPECT_TRUE(dynamic_cast<TSumFieldsLinkedInfo*>(factory_.CreateLinkedFieldInfo("QuarterMonth").get()));
  EXPECT_TRUE(dynamic_cast<TPercentValueLinkedInfo*>(factory_.CreateLinkedFieldInfo("PercentValueWithNull").get()));
  EXPECT_FALSE(factory_.CreateLinkedFieldInfo("Неизвестный"));
}

TEST_F(LinkedFieldsTest, SumRoundsAndIgnoresInactiveChildren) {
  TStaticSet& d = Open();
  Rule("Sum", {{"A", "A"}, {"B", "B"}});
  rules_[0]->AddLinkedField("C", "C", 0);  // inactive
  Set("A", "0.1");
  Set("B", "0.2");
  EXPECT_EQ(F("P"), "0.3");
  // In binary floating point 0.1 + 0.2 gives slightly more than 0.3, so exact equality holds only
  // because the sum is rounded.
  EXPECT_EQ(d.FieldByName("P")->AsFloat(), 0.3);
  Set("C", "5");
  EXPECT_EQ(F("P"), "0.3");
}

TEST_F(LinkedFieldsTest, ActiveSumWritesTheLastChildAndLocksTheWayBack) {
  Open();
  Set("A", "10");
  Set("B", "20");
  Set("C", "5");
  Rule("ActiveSum", {{"A", "A"}, {"B", "B"}, {"C", "C"}});
  // The last child takes the remainder: 50 - 10 - 20 = 20. Changing A to 11 then goes the other
  // way, 11 + 20 + 20 = 51, without another write to C.
  Set("P", "50");
  EXPECT_EQ(F("C"), "20");
  Set("A", "11");
  EXPECT_EQ(F("P"), "51");
  EXPECT_EQ(F("C"), "20");
}

TEST_F(LinkedFieldsTest, ActiveSubWritesTheFirstChild) {
  Open();
  Set("A", "100");
  Set("B", "30");
  Rule("ActiveSub", {{"A", "A"}, {"B", "B"}});
  // The first child is solved from the difference: 80 + 30 = 110. With B at 40 the parent becomes
  // 110 - 40 = 70 and A stays.
  Set("P", "80");
  EXPECT_EQ(F("A"), "110");
  Set("B", "40");
  EXPECT_EQ(F("P"), "70");
  EXPECT_EQ(F("A"), "110");
}

TEST_F(LinkedFieldsTest, SubAndMultiplyComputeTheParent) {
  Open();
  Rule("Sub", {{"A", "A"}, {"B", "B"}});
  // The parent here is the text field T. The product 3 * 1.115 = 3.345 is rounded to two decimals,
  // 3.35.
  Rule("Multiply", {{"C", "C"}, {"D", "D"}}, lfActive, "T");
  Set("A", "10");
  Set("B", "2.5");
  EXPECT_EQ(F("P"), "7.5");
  Set("C", "3");
  Set("D", "1.115");
  EXPECT_EQ(F("T"), "3.35");
}

TEST_F(LinkedFieldsTest, QuarterMonthSpreadsTheQuarterAndSumsTheMonths) {
  Open();
  Rule("QuarterMonth", {{"Month1", "A"}, {"Month2", "B"}, {"Month3", "C"}});
  // The whole quarter goes to the first month and the others get 0. A change of a month only sums
  // again, 300 + 50 + 0 = 350, and does not spread the new total.
  Set("P", "300");
  EXPECT_EQ(F("A"), "300");
  EXPECT_EQ(F("B"), "0");
  EXPECT_EQ(F("C"), "0");
  Set("B", "50");
  EXPECT_EQ(F("P"), "350");
  EXPECT_EQ(F("A"), "300");
}

TEST_F(LinkedFieldsTest, PercentValueFollowsTheAmountTheBaseAndThePercent) {
  TStaticSet& d = Open();
  Rule("PercentValue", {{"Percent", "A"}, {"Value", "B"}});
  Set("P", "500");  // base 0: the base becomes the amount
  EXPECT_EQ(F("B"), "500");
  EXPECT_EQ(F("A"), "100");
  Set("B", "1000");
  // Amount = base * percent / 100, here 1000 * 12.5 / 100 = 125. A change of the amount is solved
  // for the percent instead, 250 / 1000 = 25 %, and leaves a filled base alone.
  Set("A", "12.5");
  EXPECT_EQ(F("P"), "125");
  EXPECT_EQ(F("A"), "12.5");  // the percent does not flow back
  Set("P", "250");
  EXPECT_EQ(F("A"), "25");
  EXPECT_EQ(F("B"), "1000");
  Set("P", "0");  // a zero amount never clears the base
  EXPECT_EQ(F("B"), "1000");
  (void)d;
}

TEST_F(LinkedFieldsTest, PercentChecks) {
  TStaticSet& d = Open();
  auto r = Rule("PercentValue", {{"Percent", "A"}, {"Value", "B"}});
  struct Case {
    const char* percent;
    // The limit applies after rounding to two decimals: 100.004 counts as 100.00 and passes, while
    // 100.005 counts as 100.01 and fails. Both 0 and 100 are allowed.
    bool ok;
  } cases[] = {{"100.004", true}, {"100.005", false}, {"0", true}, {"-0.01", false}};
  for (const auto& c : cases) {
    d.FieldByName("A")->SetAsString(c.percent);
    std::string message;
    EXPECT_EQ(r->ValidateValueChange(d, "A", message), c.ok) << c.percent;
    EXPECT_EQ(message, c.ok ? "" : "Значение процента должно находиться в диапазоне [0 .. 100]");
  }
  // With the list empty, writing P and B no longer triggers the rule, which would recompute the
  // other fields; r still holds the rule for the direct calls.
  rules_.clear();
  d.FieldByName("B")->SetAsString("100");
  d.FieldByName("P")->SetAsString("100.004");
  std::string message;
  EXPECT_TRUE(r->ValidateValueChange(d, "P", message));
  d.FieldByName("P")->SetAsString("100.01");
  EXPECT_FALSE(r->ValidateValueChange(d, "P", message));
  EXPECT_EQ(message, "Процентная сумма не может превышать базовую сумму.");
  // Without a base there is nothing to compare with, so any amount passes.
  d.FieldByName("B")->Clear();
  EXPECT_TRUE(r->ValidateValueChange(d, "P", message));
}

TEST_F(LinkedFieldsTest, PercentRuleWithoutBothLinksIsAConfigurationError) {
  Open();
  try {
    Rule("PercentValueWithNull", {{"Percent", "A"}});
    FAIL();
  } catch (const Exception& e) {
    // The message has to name the parent field, the kind and the missing link, so that the faulty
    // rule can be found in the configuration.
    EXPECT_NE(std::string(e.what()).find("\"P\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("PercentValueWithNull"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Value"), std::string::npos) << e.what();
  }
}

TEST_F(LinkedFieldsTest, PercentValueWithNullTakesTheBaseWhileThePercentIsNull) {
  Open();
  Rule("PercentValueWithNull", {{"Percent", "A"}, {"Value", "B"}});
  // The percent was never set, so the amount is the base itself, rounded to two decimals. The half
  // in 70.125 is exact in binary and goes up.
  Set("B", "70.125");
  EXPECT_EQ(F("P"), "70.13");
}

TEST_F(LinkedFieldsTest, WriteFlagsGuardFilledChildren) {
  Open();
  Set("A", "7");
  // Neither rule has lfActive among its flags, since those passed replace the default; the copy
  // from parent to child works all the same.
  Rule("SimpleCopy", {{"A", "A"}}, lfNoOverwrite);
  Rule("SimpleCopy", {{"T", "T"}, {"U", "U"}}, lfNoEmpty, "B");
  Set("P", "9");
  EXPECT_EQ(F("A"), "7");  // bit 1: a filled child stays
  Set("B", "4");
  EXPECT_EQ(F("T"), "4");
  Set("B", "0");
  EXPECT_EQ(F("T"), "0");  // a text child takes "0"
  auto r = rules_[1];
  r->SynchronizeValues(*layer_->GetData());
  // After the clear the parent is null, not zero; a zero is still copied, as the check above
  // shows.
  layer_->GetData()->FieldByName("B")->Clear();
  r->SynchronizeValues(*layer_->GetData());
  EXPECT_EQ(F("T"), "0");  // bit 2: an empty parent does not clear it
}

TEST_F(LinkedFieldsTest, SimpleNullCopyFillsOnlyEmptyChildren) {
  Open();
  Set("A", "3");
  // Guards filled children by its kind, with the default flags, where SimpleCopy needs
  // lfNoOverwrite for the same effect.
  Rule("SimpleNullCopy", {{"A", "A"}, {"B", "B"}, {"T", "T"}});
  Set("P", "8");
  EXPECT_EQ(F("A"), "3");
  EXPECT_EQ(F("B"), "8");
  EXPECT_EQ(F("T"), "8");
}

TEST_F(LinkedFieldsTest, ExpressionComputesTheParentFromItsIdentifiers) {
  TStaticSet& d = Open();
  auto r = Rule("Expression", {});
  // The rule starts without links; setting the formula creates one for each identifier, A and B.
  // Link names match whatever their case.
  r->SetCustomAttribute("formula", "A * 2 + B");
  ASSERT_EQ(r->Links().size(), 2u);
  EXPECT_TRUE(r->IsActiveLink("a"));
  Set("A", "4");
  EXPECT_EQ(F("P"), "8");  // B null reads as 0
  Set("B", "0.5");
  EXPECT_EQ(F("P"), "8.5");
  d.Post();
  auto* expr = dynamic_cast<TExpressionListLinkedInfo*>(r.get());
  ASSERT_TRUE(expr);
  const TRecordBuffer buf = d.CurrentBuffer();
  // Clears P straight in the record buffer, past the change handler, so only CalcBufField can
  // bring back 4 * 2 + 0.5 = 8.5.
  d.FieldByName("P")->Sector()->BufClear(buf);
  expr->CalcBufField(d, buf);
  EXPECT_EQ(d.FieldByName("P")->AsFloat(), 8.5);
}

TEST_F(LinkedFieldsTest, FullSynchronizeWalksEveryRecordAndKeepsThePosition) {
  TStaticSet& d = Open();
  d.FieldByName("P")->SetAsString("1");
  d.Post();
  d.AppendRecord({});
  d.Append();
  d.FieldByName("P")->SetAsString("3");
  d.Post();
  // Added after the records were entered, so T is still empty in all three until
  // FullSynchronizeValues runs.
  auto r = Rule("SimpleCopy", {{"T", "T"}});
  d.First();
  // Stands on the second of three records, neither first nor last, so a position lost during the
  // walk would show.
  d.Next();
  r->FullSynchronizeValues(d);
  EXPECT_EQ(d.RecNo(), 2);
  std::vector<std::string> t;
  for (d.First(); !d.Eof(); d.Next()) t.push_back(F("T"));
  EXPECT_EQ(t, (std::vector<std::string>{"1", "", "3"}));
}

TEST_F(LinkedFieldsTest, MappingAndRoutines) {
  auto r = factory_.CreateLinkedFieldInfo("SimpleCopy");
  r->SetParentField("Ref");
  r->AddLinkedField("Name", "Name", 0);
  r->AddLinkedField("Code", "Code", lfHandbook);
  // The parent comes first as key, paired with the given key field, and then the link pairs in the
  // order they were added.
  EXPECT_EQ(r->CreateMapping("ID"), "keys=Ref;Ref=ID;Name=Name;Code=Code");
  // Needs the lfHandbook flag on the link, whose name is matched without regard to case. The
  // parent is not a link, so it gets false.
  EXPECT_TRUE(r->CanShowHandbook("code"));
  EXPECT_FALSE(r->CanShowHandbook("Name"));
  EXPECT_FALSE(r->CanShowHandbook("Ref"));
  EXPECT_EQ(r->GetVisibleExpandedColumnLinkedFieldList(""), "Name\nCode\n");

  const std::vector<THandlerInfo> handlers = {{"Cls", "\"Классификатор\"", nullptr},
                                              {"KD", "\"Код дохода\"", nullptr}};
  EXPECT_EQ(GetHandlersNamesList(handlers, false), "Cls,KD");
  EXPECT_EQ(GetHandlersNamesList(handlers, true), "\"Классификатор\",\"Код дохода\"");
  // The single lookup strips the quotes that the joined list keeps. It is exact about case, and an
  // unknown name gives an empty string rather than an error.
  EXPECT_EQ(GetHandlersDisplayLabelByName(handlers, "KD"), "Код дохода");
  EXPECT_EQ(GetHandlersDisplayLabelByName(handlers, "kd"), "");
  EXPECT_EQ(GetHandlersNameByIndex(handlers, 1), "KD");
  EXPECT_THROW(GetHandlersNameByIndex(handlers, 2), EIndexOutOfBoundsException);

  EXPECT_EQ(MapFieldName("a=F1,b=F2", "b"), "F2");
  // A name without a mapping is returned unchanged, and so is any name when the mapping is empty.
  EXPECT_EQ(MapFieldName("a=F1,b=F2", "c"), "c");
  EXPECT_EQ(MapFieldName("", "c"), "c");
}

}  // namespace
}  // namespace vt
