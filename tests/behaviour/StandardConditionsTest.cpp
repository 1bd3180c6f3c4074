// The standard condition controllers: document state and period, task
// states, records open today, soft deletion, the caller's condition and the
// budget restriction, each answering a condition with bound values or none.

#include <gtest/gtest.h>

#include <string>

#include "BehaviourTestHelpers.h"
#include "lib/behaviour/BudgetConditions.h"
#include "lib/behaviour/StandardConditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

using namespace behaviourtest;

// Runs each condition controller directly, without a project or database, and compares what it
// answers as text. ConditionOf hands a controller a layer and context values and gives back the
// condition, then its bound values after " | ", or "-" when the controller sets no restriction.
// ErrorOf gives the message of a raised error, so an empty string means nothing was raised. The
// tests share two layers, rebuilt for each test, and the global system properties, which carry the
// current budget and must be reset between tests.
class StandardConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    RegisterConditionConstructor();
    // The two layers differ in the field "Состояние": this one has it, plain does not. That
    // decides whether "$Layer.Состояние" may be taken as a document state.
    layer = NewLayer("Тест.Документы", {{"Сумма", 2, 2}, {"Состояние", 8, 0}});
    plain = NewLayer("Тест.Прочее", {{"Сумма", 2, 2}});
  }
  void TearDown() override {
    // The layers are released before the globals are freed, and both budget properties are blanked
    // so that a budget chosen in one test cannot restrict layers in the next.
    layer = plain = nullptr;
    SystemProperties::Set(kCurrentBudgetProperty, "");
    SystemProperties::Set(kCurrentBudgetExtProperty, "");
    FreeGlobalVars();
  }
  Ptr<ILayer> layer, plain;
};

TEST_F(StandardConditionsTest, DocumentStateAndPeriod) {
  TStateConditionController state;
  // A state and a period are independent parts joined by AND, and documents without a state
  // reference stay visible in every non-empty answer. Two dates give BETWEEN, a lone start >= and
  // a lone end <=. The period applies to AcceptDate unless "ТипДатыУнивер" is -4, which moves it
  // to RejectDate, or 0, which drops it.
  struct Case {
    const char* what;
    TValues values;
    std::string condition;
  } cases[] = {
      {"nothing set", {}, "-"},
      {"accepted in a period",
       {{"$Layer.Сотояние", Variant(1)}, {"НачальнаяДата", Variant("01.01.2024")}, {"КонечнаяДата", Variant("31.03.2024")}},
       "DocStateRef IS NULL OR (AcceptDate BETWEEN :p1 AND :p2 AND AcceptDate IS NOT NULL) | 01.01.2024 (дата) | "
       "31.03.2024 (дата)"},
      {"accepted, no dates", {{"$Layer.Сотояние", Variant("1")}}, "DocStateRef IS NULL OR AcceptDate IS NOT NULL"},
      {"not rejected", {{"$Layer.Сотояние", Variant(2)}}, "DocStateRef IS NULL OR RejectDate IS NULL"},
      {"neither accepted nor rejected", {{"$Layer.Сотояние", Variant(3)}},
       "DocStateRef IS NULL OR (RejectDate IS NULL AND AcceptDate IS NULL)"},
      {"rejected", {{"$Layer.Сотояние", Variant(4)}}, "DocStateRef IS NULL OR RejectDate IS NOT NULL"},
      {"date kind 0 gives no period",
       {{"ТипДатыУнивер", Variant(0)}, {"НачальнаяДата", Variant("01.01.2024")}, {"КонечнаяДата", Variant("31.03.2024")}},
       "-"},
      {"only the end date", {{"КонечнаяДата", Variant("31.03.2024")}},
       "DocStateRef IS NULL OR AcceptDate <= :p1 | 31.03.2024 (дата)"},
      {"rejection period", {{"ТипДатыУнивер", Variant(-4)}, {"НачальнаяДата", Variant("01.02.2024")}},
       "DocStateRef IS NULL OR RejectDate >= :p1 | 01.02.2024 (дата)"},
      {"rejected hidden when no state is given",
       {{"$Layer.Сотояние", Variant(5)}, {"Задачи.ВыбиратьОтклоненные", Variant(0)}},
       "DocStateRef IS NULL OR RejectDate IS NULL"},
      {"a state part wins over the rejected switch",
       {{"$Layer.Сотояние", Variant(1)}, {"Задачи.ВыбиратьОтклоненные", Variant(0)}},
       "DocStateRef IS NULL OR AcceptDate IS NOT NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConditionOf(state, layer, c.values), c.condition);
  }
  // "$Layer.Состояние" is read only when the first spelling is absent and
  // the layer has no field of that name.
  EXPECT_EQ(ConditionOf(state, plain, {{"$Layer.Состояние", Variant(4)}}), "DocStateRef IS NULL OR RejectDate IS NOT NULL");
  // Here the layer owns a field of that name, so "1,2" is not read as a state and this controller
  // adds nothing.
  EXPECT_EQ(ConditionOf(state, layer, {{"$Layer.Состояние", Variant("1,2")}}), "-");
  // With both spellings present the first one decides: 2 gives RejectDate IS NULL, where 4 would
  // have given IS NOT NULL.
  EXPECT_EQ(ConditionOf(state, plain, {{"$Layer.Сотояние", Variant(2)}, {"$Layer.Состояние", Variant(4)}}),
            "DocStateRef IS NULL OR RejectDate IS NULL");
  // A state that is not a number and an impossible date raise instead of silently dropping the
  // restriction.
  EXPECT_NE(ErrorOf([&] { ConditionOf(state, layer, {{"$Layer.Сотояние", Variant("x")}}); }), "");
  EXPECT_NE(ErrorOf([&] { ConditionOf(state, layer, {{"НачальнаяДата", Variant("32.13.2024")}}); }), "");
}

TEST_F(StandardConditionsTest, TaskStatesOpenTodayAndSoftDeletion) {
  TStatesGetTaskCondition states;
  // The unreadable "x" is skipped and the parameters are numbered without a gap, so 3 is bound as
  // :p2. When no code survives, the answer is no condition rather than an empty one.
  EXPECT_EQ(ConditionOf(states, layer, {{"КодыСостояний", Variant("1,x,3")}}),
            "DOCSTATEREF = :p1 OR DOCSTATEREF = :p2 | 1 | 3");
  EXPECT_EQ(ConditionOf(states, layer, {{"КодыСостояний", Variant("x, y")}}), "-");
  EXPECT_EQ(ConditionOf(states, layer, {}), "-");

  TDateOpenConditionController open;
  const std::string today = ConditionOf(open, layer, {{"$Layer.ВыбратьНезакрытые", Variant(1)}});
  // The bound values depend on the day of the run, so only the text before the first " |" is
  // compared. The closing bound is strict: a record whose DateClose equals the bound value no
  // longer counts as open.
  EXPECT_EQ(today.substr(0, today.find(" |")),
            "(DateOpen <= :p1 OR DateOpen IS NULL) AND (DateClose > :p2 OR DateClose IS NULL)");
  EXPECT_EQ(ConditionOf(open, layer, {{"$Layer.ВыбратьНезакрытые", Variant(1)}}, 0), "-");
  EXPECT_EQ(ConditionOf(open, layer, {{"$Layer.ВыбратьНезакрытые", Variant(0)}}), "-");

  TDummyDeleteConditionController deleted;
  EXPECT_EQ(ConditionOf(deleted, layer, {}), "-");
  // The same controller and layer answered "-" just above; only this flag turns the restriction
  // on.
  layer->SetDummyDelete(true);
  EXPECT_EQ(ConditionOf(deleted, layer, {}), "IsDeleted <> :p1 | 1");
  EXPECT_EQ(ErrorOf([&] { ConditionOf(deleted, nullptr, {}); }),
            "TDummyDeleteConditionController.GetCondition: не задан вызывающий объект (Sender)");
}

TEST_F(StandardConditionsTest, CallersConditionIsParsedNeverSpliced) {
  TUserConditionController user;
  EXPECT_EQ(ConditionOf(user, layer, {}), "-");
  EXPECT_EQ(ConditionOf(user, layer, {{"Condition", Variant("   ")}}), "-");
  // The doubled quote becomes a single one inside the literal, and "; --" stays part of the bound
  // value, so the SQL text holds nothing but field names, operators and parameters.
  EXPECT_EQ(ConditionOf(user, layer, {{"Condition", Variant("Сумма > 10 AND Наименование = 'О''Брайен; --'")}}),
            "Сумма > :p1 AND Наименование = :p2 | 10 | О'Брайен; --");
  // Text the constructor cannot parse is refused, never handed to SQL.
  const std::string refused = ErrorOf([&] { ConditionOf(user, layer, {{"Condition", Variant("1=1; DROP TABLE LayerData")}}); });
  EXPECT_NE(refused.find("TBaseConditionController.GetCondition: неверный синтаксис ограничения"), std::string::npos)
      << refused;
  // Neither a number nor an object of another interface is accepted; the two cases raise different
  // messages.
  EXPECT_EQ(ErrorOf([&] { ConditionOf(user, layer, {{"Condition", Variant(5)}}); }),
            "TBaseConditionController.GetCondition: pnCondition - неизвестный тип");
  EXPECT_EQ(ErrorOf([&] { ConditionOf(user, layer, {{"Condition", Variant(Ptr<IInterface>(Make<TParamValues>()))}}); }),
            "TBaseConditionController.GetCondition: pnCondition <> IDocCondition");
  // A condition object is copied: the layer never shares the caller's.
  auto cc = NewConditionConstructor();
  Ptr<IDocCondition> given = cc->Operation(coEqual, {Variant(cc->FieldOperand("Сумма")), Variant(3)});
  // The event is built by hand because the check needs the condition object itself, to compare its
  // address with the given one, and not just its rendered text.
  auto event = Make<TConditionEvent>(Query<IInterface>(layer), Context({{"Condition", Variant(given)}}), 1);
  Ptr<IDocCondition> answer;
  user.GetCondition(event.get(), answer);
  ASSERT_TRUE(answer);
  EXPECT_NE(answer.get(), given.get());
  EXPECT_EQ(Render(answer), "Сумма = :p1 | 3");
}

TEST_F(StandardConditionsTest, BudgetRestriction) {
  Ptr<ILayer> budgeted = NewLayer("Тест.Лимиты", {{"Сумма", 2, 2}}, true);
  TBudgetConditionController budget;
  // A positive budget shows its own rows and those of budget 0, which is why 0 is bound as the
  // second value.
  SystemProperties::Set(kCurrentBudgetProperty, "5");
  EXPECT_EQ(ConditionOf(budget, budgeted, {}), "BUDGETREF = :p1 OR BUDGETREF = :p2 | 5 | 0");
  EXPECT_EQ(ConditionOf(budget, plain, {}), "-");  // not a multi-budget layer
  // The layer's own "$BudgetRef" takes precedence over the system property, so 7 replaces 5; the
  // -2 set next is not taken as a budget and the property's 5 returns.
  budgeted->GetContextParams()->SetValue("$BudgetRef", Variant(7));
  EXPECT_EQ(ConditionOf(budget, budgeted, {}), "BUDGETREF = :p1 OR BUDGETREF = :p2 | 7 | 0");
  budgeted->GetContextParams()->SetValue("$BudgetRef", Variant(-2));
  EXPECT_EQ(GetCurrentBudgetIDForLayer(*budgeted), 5);
  // With budget 0 the external identifier decides: without one there is no restriction, with 12
  // the rows of 0, of 12 and without a budget are shown.
  SystemProperties::Set(kCurrentBudgetProperty, "0");
  EXPECT_EQ(ConditionOf(budget, budgeted, {}), "-");  // no external identifier
  SystemProperties::Set(kCurrentBudgetExtProperty, "12");
  EXPECT_EQ(ConditionOf(budget, budgeted, {}), "BUDGETREF IS NULL OR BUDGETREF IN (:p1, :p2) | 0 | 12");

  // Budget -1 yields an empty text. Null counts as 0, and a blank external identifier appears as
  // -1 in the list. A budget equal to the external identifier is treated like 0, so 12 with "12"
  // gives (0,12), while 9 gives 9 or 0.
  struct Case {
    Variant budget;
    const char* ext;
    std::string text;
  } cases[] = {
      {Variant(-1), "12", ""},
      {Variant::Null(), "", "(BudgetRef is NULL) or (BudgetRef in (0,-1))"},
      {Variant(0), "12", "(BudgetRef is NULL) or (BudgetRef in (0,12))"},
      {Variant(12), "12", "(BudgetRef is NULL) or (BudgetRef in (0,12))"},
      {Variant(9), "12", "(BudgetRef=9) or (BudgetRef=0)"},
  };
  for (const Case& c : cases) {
    SystemProperties::Set(kCurrentBudgetExtProperty, c.ext);
    EXPECT_EQ(GetBudgetSQLCondition(c.budget), c.text);
  }
  // Only integers reach the text.
  EXPECT_NE(ErrorOf([] { GetBudgetSQLCondition(Variant("1) or (1=1")); }), "");
  SystemProperties::Set(kCurrentBudgetExtProperty, "0 or 1=1");
  // The external identifier is written into the same text as the budget, so it too must be an
  // integer.
  EXPECT_NE(ErrorOf([] { GetBudgetSQLCondition(Variant(0)); }), "");

  // A new record of a multi-budget layer gets the budget; none chosen raises.
  SystemProperties::Set(kCurrentBudgetExtProperty, "");
  // The -2 left from above is removed so that the property alone decides which budget the new
  // record gets.
  budgeted->GetContextParams()->Remove("$BudgetRef");
  SystemProperties::Set(kCurrentBudgetProperty, std::to_string(kNoBudgetChosen));
  auto params = Make<TParamValues>();
  // The init controller finds its layer through the "Слой" parameter, passed as a plain interface.
  params->Set_Value("Слой", Variant(Query<IInterface>(budgeted)));
  EXPECT_EQ(ErrorOf([&] { TBudgetInitController().Perform(params.get()); }), "Не выбран текущий бюджет!");
}

}  // namespace
}  // namespace vt
