// Conditions rendered as record filters and matched record by record: each
// value stays a value (quotes and operators inside it match only
// themselves), records outside the dataset's view are matched too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/handbooks/RecordMatch.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"

namespace vt {
namespace {

// Builds conditions with the constructor, turns them into filter text with GetFilterText and tries
// that text on six records held in memory. SetUp fills the dataset before a test, Eq makes the
// common equality condition, and Matching returns the codes of the records kept, so a check
// compares lists of codes. The tests share no data with each other, as the fixture is made anew
// for each.
class RecordMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = Make<TStaticSet>();
    data->AddFieldDef("Код", TFieldType::ftInteger);
    data->AddFieldDef("Имя", TFieldType::ftString, 100);
    data->Open();
    data->SetCachedUpdates(true);  // the inserts stay in the update log
    const std::vector<std::pair<int, std::string>> rows = {
        {1, "a\"b"}, {2, "O'Brien"}, {3, "x' or '1'='1"}, {4, "Иванов"}, {5, "ab"}, {6, ""}};
    for (auto& [code, name] : rows) {
      data->Append();
      data->FieldByName("Код")->SetAsInteger(code);
      // Record 6 is posted without a name, so the field stays null; the IS NULL case below expects
      // exactly this record.
      if (code != 6) data->FieldByName("Имя")->SetAsString(name);
      data->Post();
    }
  }

  // Codes of the records the condition's filter text keeps.
  std::vector<int> Matching(IDocCondition* condition) {
    TRecordMatchObjectByFilter match(*data, GetFilterText(condition));
    std::vector<int> out;
    // Goes through the relation's buffers instead of First/Next, so the dataset's cursor and
    // filter have no say in which records are tried.
    TRelation& r = data->Relation();
    for (int i = 0; i < r.RecordCount(); ++i)
      if (match.RecordMatch(r.Buffer(i))) out.push_back(r.SectorByName("Код").GetBufInteger(r.Buffer(i)));
    return out;
  }

  Ptr<IDocCondition> Eq(const std::string& field, const Variant& v) {
    return cc->Operation(coEqual, {Variant(cc->FieldOperand(field)), v});
  }

  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
  Ptr<TStaticSet> data;
};

TEST_F(RecordMatchTest, QuotedValuesMatchOnlyThemselves) {
  struct Case {
    std::string value;
    std::vector<int> codes;
  } cases[] = {
      {"a\"b", {1}}, {"O'Brien", {2}}, {"x' or '1'='1", {3}}, {"Иванов", {4}}, {"' or 1=1 --", {}}, {"a", {}},
  };
  // Equality takes the whole value: "a" keeps nothing although records 1 and 5 begin with it, and
  // "' or 1=1 --" keeps nothing rather than everything.
  for (const auto& c : cases) EXPECT_EQ(Matching(Eq("Имя", Variant(c.value)).get()), c.codes) << c.value;
}

TEST_F(RecordMatchTest, OperationsRenderAsTheDatasetLanguage) {
  auto F = [&](const char* n) { return Variant(cc->FieldOperand(n, "ld")); };
  struct Case {
    Ptr<IDocCondition> condition;
    std::string text;
    std::vector<int> codes;
  } cases[] = {
      {cc->Operation(coGreater, {F("Код"), Variant(3)}), "[Код] > 3", {4, 5, 6}},
      {cc->Operation(coIn, {F("Код"), Variant("1, 5")}), "[Код] IN ('1', '5')", {1, 5}},
      {cc->Operation(coBetween, {F("Код"), Variant(2), Variant(3)}), "[Код] BETWEEN 2 AND 3", {2, 3}},
      {cc->Operation(coIsNull, {F("Имя")}), "[Имя] IS NULL", {6}},
      {cc->Operation(coStarting, {F("Имя"), Variant("a")}), "POS('a', [Имя]) = 1", {1, 5}},
      {cc->Operation(coContaining, {F("Имя"), Variant("BRI")}), "POS(UPPER('BRI'), UPPER([Имя])) > 0", {2}},
      {cc->Operation(coOr, {Variant(Eq("Код", Variant(1))), Variant(Eq("Имя", Variant("ab")))}),
       "([Код] = 1) OR ([Имя] = 'ab')",
       {1, 5}},
      {cc->Operation(coNot, {Variant(cc->Operation(coLess, {F("Код"), Variant(5)}))}), "NOT ([Код] < 5)", {5, 6}},
      {Eq("Имя", Variant::Null()), "FALSE", {}},
  };
  // The text and its effect are both checked. For IN, the string "1, 5" is split into two quoted
  // items that still match the integer codes 1 and 5. Equality with null becomes FALSE, so even
  // record 6 is not kept.
  for (const auto& c : cases) {
    EXPECT_EQ(GetFilterText(c.condition.get()), c.text);
    EXPECT_EQ(Matching(c.condition.get()), c.codes) << c.text;
  }
}

TEST_F(RecordMatchTest, QueryParametersAndUnknownColumnsAreRefused) {
  // A parameter operand fails while the text is rendered; an unknown column or a cut-off
  // expression fails in the matcher's constructor, before a record is tried.
  auto withParam = cc->Operation(coEqual, {Variant(cc->FieldOperand("Код")), Variant(cc->ParamOperand(Variant(1)))});
  EXPECT_THROW(GetFilterText(withParam.get()), EConditionError);
  EXPECT_THROW(TRecordMatchObjectByFilter(*data, "[НетПоля] = 1"), EDataSetError);
  EXPECT_THROW(TRecordMatchObjectByFilter(*data, "[Код] = "), EExpressionError);
}

TEST_F(RecordMatchTest, RecordsOutsideTheViewAreMatchedToo) {
  data->SetFilter("[Код] = 1");
  data->SetFiltered(true);
  TRecordMatchObjectByFilter match(*data, "[Код] = 2");
  bool seen = false;
  // The view holds code 1 only, so code 2 is reached through the log's After buffers. The log has
  // it because SetUp turns cached updates on before appending.
  for (const auto& entry : data->UpdateLog())
    if (match.RecordMatch(entry.After)) seen = true;
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace vt
