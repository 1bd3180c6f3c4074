// The change history of reference data shown in place, over the demo
// database through the layers manager and the registered names: the family
// of context values, a handbook opened with "$NSI.History" showing pending
// requests laid on or accepted changes undone, marked in "СтатусИД", its
// save refused; and the stored requests following a recalculation of the
// handbook's natural keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/ParamBaseDefImpl.h"
#include "lib/params/ParamsPanel.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/referencedata/HistoryInPlace.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/expr/DateUtils.h"
#include "platform/grid/Grid.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ObjectsBind.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kHistPrograms = "НСИ.ГосПрограммы";

Ptr<IVariables> HistVars(std::initializer_list<std::pair<const char*, Variant>> values) {
  Ptr<IVariables> v = CoVariables::Create();
  for (const auto& [name, value] : values) v->SetValue(name, value);
  return v;
}

std::string HistDayText(int offset) {
  const double day = IntDateToDayNumber(TodayIntDate()) + offset;
  return DateToStringEx(DayNumberToIntDate(day));
}

// ---- The family and the request lists --------------------------------------------------

TEST(HistoryFamilyTest, DateViewIsActiveOnlyForAReadableDayBeforeToday) {
  const struct {
    const char* name;
    Variant view;
    bool active;
  } cases[] = {
      {"yesterday", Variant(HistDayText(-1)), true},
      {"today", Variant(HistDayText(0)), false},
      {"tomorrow", Variant(HistDayText(1)), false},
      {"no date", Variant("вчера"), false},
      {"blank", Variant("  "), false},
      {"thirtieth of February", Variant("30.02.2020"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<IVariables> v = HistVars({{kNsiHistViewVar, c.view}});
    EXPECT_EQ(NCIHistoryDateViewActive(v.get()), c.active);
    EXPECT_EQ(NCIHistoryViewActive(v.get()), c.active);
  }
  EXPECT_FALSE(NCIHistoryViewActive(HistVars({{kNsiHistRequestsVar, Variant("  ")}}).get()));
  EXPECT_TRUE(NCIHistoryViewActive(HistVars({{kNsiHistPreAppliedVar, Variant("'',2")}}).get()));
}

TEST(HistoryFamilyTest, HandingDownKeepsTheTargetsOwnValuesAndDropsTheContextFields) {
  Ptr<IVariables> source = HistVars({{kNsiHistoryParam, Variant(2)},
                                 {kNsiHistRequestsVar, Variant("2000000,1")},
                                 {kNsiHistShowDeletedVar, Variant(0)}});
  Ptr<IVariables> target = HistVars({{kNsiHistShowNewVar, Variant(1)},
                                 {kNsiHistDateToVar, Variant("01.01.2026")},
                                 {kNciContextFieldsVar, Variant("КодБК,Код")}});
  NCIAssignContext(target.get(), source.get(), 2);
  EXPECT_EQ(target->Value(kNsiHistoryParam).AsInt(), 2);
  EXPECT_EQ(target->Value(kNsiHistRequestsVar).AsString(), "2000000,1");
  EXPECT_EQ(target->Value(kNsiHistShowDeletedVar).AsInt(), 0);
  EXPECT_EQ(target->Value(kNsiHistShowNewVar).AsInt(), 1);
  EXPECT_EQ(target->Value(kNsiHistDateToVar).AsString(), "01.01.2026");
  EXPECT_FALSE(target->Has(kNciContextFieldsVar));
  EXPECT_FALSE(NCIParamChanged(target.get(), target.get()));
  Ptr<IVariables> other = CoVariables::Create();
  other->Assign(target.get());
  EXPECT_FALSE(NCIParamChanged(target.get(), other.get()));
  other->SetValue(kNsiHistRequestsVar, Variant("2000000,2"));
  EXPECT_TRUE(NCIParamChanged(target.get(), other.get()));
  other->Assign(target.get());
  other->Remove(kNsiHistShowDeletedVar);
  EXPECT_TRUE(NCIParamChanged(target.get(), other.get()));
  // The mapping is handed down but steers nothing.
  other->Assign(target.get());
  other->SetValue(kNsiHistMappingVar, Variant("x"));
  EXPECT_FALSE(NCIParamChanged(target.get(), other.get()));
}

TEST(HistoryFamilyTest, ExclusionsOfTheChangedRowsFilter) {
  const struct {
    const char* exclusions;  // nullptr: none
    bool filtered;
  } cases[] = {{nullptr, true}, {"*", false}, {"НСИ.ГосПрограммы", false}, {"НСИ.Другой,НСИ.ГосПрограммы", false},
               {"НСИ.ГосПрограммы.Мероприятия", true}, {"нси.госпрограммы", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exclusions ? c.exclusions : "none");
    Ptr<IVariables> v = CoVariables::Create();
    if (c.exclusions) v->SetValue(kNsiHistExclusionsVar, Variant(c.exclusions));
    EXPECT_EQ(NoFilterExclusion(kHistPrograms, v.get()), c.filtered);
  }
}

TEST(HistoryFamilyTest, RequestListsAreReadAsPairsOfIntegers) {
  using R = TNciListedRequest;
  const struct {
    const char* text;
    std::vector<R> requests;
    const char* condition;
  } good[] = {
      {"", {}, ""},
      {"2000000,1", {{true, 2000000, 1}}, "((FacialAccCls=2000000) AND (НомерЗаявки=1))"},
      {"'',2", {{false, 0, 2}}, "((FacialAccCls is NULL) AND (НомерЗаявки=2))"},
      {",2", {{false, 0, 2}}, "((FacialAccCls is NULL) AND (НомерЗаявки=2))"},
      {" 2000000 , 1 ; '',2;", {{true, 2000000, 1}, {false, 0, 2}},
       "((FacialAccCls=2000000) AND (НомерЗаявки=1)) OR ((FacialAccCls is NULL) AND (НомерЗаявки=2))"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NCIParseRequestList(c.text), c.requests);
    EXPECT_EQ(NCIGetRestrictionForRequestDetail(c.text), c.condition);
  }
  const char* hostile[] = {"2000000",          "1,2,3",           "x,1",   "1,x",   "1) OR (1=1,1",
                           "'1' or '1'='1,2", "99999999999999999999,1", "1,--2", "1;2;3"};
  for (const char* text : hostile) {
    SCOPED_TRACE(text);
    EXPECT_THROW(NCIParseRequestList(text), Exception);
  }
}

TEST(HistoryFamilyTest, CaptionKeysOfAChain) {
  const struct {
    const char* record;
    const char* chain;
    bool fits;
  } cases[] = {{"01", "01", true},     {"01", "05;01", true}, {"5;01", "05;01", true}, {"02", "05;01", false},
               {"05;01", "01", false}, {"", "01", true},      {"1", "01", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " in " + c.chain);
    EXPECT_EQ(CaptionNaturalKeyFits(c.record, c.chain), c.fits);
  }
  EXPECT_EQ(NCIGetSelfNaturalKeyForCaptionFromRC("01;02;03"), "03");
  EXPECT_EQ(NCIGetSelfNaturalKeyForCaptionFromRC("03"), "03");
  EXPECT_EQ(NCIHistoryRowColor(1), 8956660);
  EXPECT_EQ(NCIHistoryRowColor(6), 4210943);
}

// ---- Over the demo database --------------------------------------------------------------

class HistoryInPlaceDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    template_ = dbtest::CreateDemoDatabase("history-in-place");
    // The grid and the handbook form are drawn offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void TearDown() override {
    for (auto& l : opened_)
      if (auto o = l.as<IObject>()) o->Finalize();
    opened_.clear();
    ContextualProperties::Set(kNoNsiKeyRecalcProperty, Variant(), Variant(""));
    layertest::TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  std::string Rows(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    std::string out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      for (int i = 0; i < rows->FieldCount(); ++i) out += rows->Fields(i)->AsString() + "|";
      out += "\n";
    }
    return out;
  }
  // The handbook opened with the history family.
  Ptr<ILayer> OpenHistory(std::initializer_list<std::pair<const char*, Variant>> values, const char* alias = kHistPrograms) {
    Ptr<ILayer> layer = Layer(alias);
    opened_.push_back(layer);
    Ptr<IVariables> context = HistVars(values);
    context->SetValue(kNsiHistoryParam, Variant(1));
    layer->Open(context, true);
    return layer;
  }
  // "Код: Наименование [СтатусИД]" of every shown row, by code.
  static std::map<std::string, std::string> Shown(ILayer* layer, const char* field = "Наименование",
                                                  bool marks = true) {
    std::map<std::string, std::string> out;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      TField* s = marks ? d.FindField(kNsiHistStatusField) : nullptr;
      out[d.FieldByName("Код")->AsString()] =
          d.FieldByName(field)->AsString() + " [" + (s && !s->IsNull() ? s->AsString() : std::string("-")) + "]";
    }
    return out;
  }
  // Accepts the change records by the administrator on a day.
  void Accept(const std::string& ids, const char* day, int decision = 1) {
    Exec("update LayerData set AcceptDate = '" + std::string(day) + "', IntField02 = " + std::to_string(decision) +
         " where ID in (" + ids + ")");
  }

  static inline std::string template_;
  std::vector<Ptr<ILayer>> opened_;
};

// Pending requests laid on the handbook: the renamed programme carries its
// new name, the deleted one is shown marked unless asked not to, the untouched
// one stays 0; an account written as two apostrophes is a request without one.
TEST_F(HistoryInPlaceDbTest, PendingRequestsAreLaidOnAndMarked) {
  const struct {
    const char* name;
    const char* requests;
    Variant showDeleted;  // Null: absent
    std::map<std::string, std::string> shown;
  } cases[] = {
      {"both requests",
       "2000000,1;'',2",
       Variant::Null(),
       {{"01", "Развитие образования [2]"},
        {"02", "Развитие здравоохранения и спорта [2]"},
        {"03", "Охрана окружающей среды [1]"}}},
      {"deleted ones hidden",
       "2000000,1;,2",
       Variant(0),
       {{"01", "Развитие образования [2]"}, {"02", "Развитие здравоохранения и спорта [2]"}}},
      {"the request without account only",
       "'',2",
       Variant::Null(),
       {{"01", "Развитие образования [0]"},
        {"02", "Развитие здравоохранения [0]"},
        {"03", "Охрана окружающей среды [1]"}}},
      {"a request of another account", "2000001,1", Variant::Null(),
       {{"01", "Развитие образования [0]"},
        {"02", "Развитие здравоохранения [0]"},
        {"03", "Охрана окружающей среды [0]"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<ILayer> programs = c.showDeleted.IsClear()
                               ? OpenHistory({{kNsiHistRequestsVar, Variant(c.requests)}})
                               : OpenHistory({{kNsiHistRequestsVar, Variant(c.requests)},
                                              {kNsiHistShowDeletedVar, c.showDeleted}});
    EXPECT_EQ(Shown(programs.get()), c.shown);
    EXPECT_EQ(programs->GetContextParams()->Value(kNsiHistoryParam).AsInt(), 2);
    EXPECT_FALSE(programs->GetUpdatesPending());
  }
  // An unreadable list is refused with its own words.
  try {
    OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1) OR (1=1")}});
    FAIL() << "an unreadable list was taken";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("заявок НСИ"), std::string::npos) << e.what();
  }
}

// A save while the history is shown is taken back and the user warned; the
// database keeps its rows.
TEST_F(HistoryInPlaceDbTest, ASaveInHistoryModeIsRolledBack) {
  const std::string stored = "select StrField01 from LayerData where LayerRef = 8672000 order by ID";
  const std::string before = Rows(stored);
  Ptr<ILayer> programs = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1")}});
  TStaticSet& d = *programs->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  d.Edit();
  d.FieldByName("Наименование")->SetAsString("Чужая правка");
  d.Post();
  programs->Commit(false);
  EXPECT_EQ(Rows(stored), before);
  EXPECT_FALSE(programs->GetUpdatesPending());
  ASSERT_TRUE(d.Locate("Код", Variant("01")));
  EXPECT_EQ(d.FieldByName("Наименование")->AsString(), "Развитие образования");

  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(programs))}});
  CreateController("НСИ.История.БлокировкаИзмененияВИстории")->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  // Without a list the same layer is no longer in the history view.
  programs->GetContextParams()->Remove(kNsiHistRequestsVar);
  CreateController("НСИ.История.БлокировкаИзмененияВИстории")->Perform(bag.get());
  EXPECT_FALSE(bag->Get_Value("Результат").AsBool());
}

// The details of a history layer get the family: the activities of
// programme 01 show the pending addition only when asked to.
TEST_F(HistoryInPlaceDbTest, DetailsShowPendingAdditionsWhenAsked) {
  for (bool showNew : {false, true}) {
    SCOPED_TRACE(showNew ? "shown" : "not shown");
    Ptr<ILayer> programs = OpenHistory(
        {{kNsiHistRequestsVar, Variant("2000000,1")}, {kNsiHistShowNewVar, Variant(showNew ? 1 : 0)}});
    ASSERT_TRUE(programs->GetData()->Locate("Код", Variant("01")));
    Ptr<ILayer> activities = programs->GetDetail("Мероприятия");
    ASSERT_TRUE(activities);
    std::map<std::string, std::string> expected = {{"01.1", "Общее образование [0]"},
                                                   {"01.2", "Среднее профессиональное образование [0]"}};
    if (showNew) expected["01.3"] = "Дополнительное образование детей [3]";
    EXPECT_EQ(Shown(activities.get()), expected);
    if (showNew) {
      TStaticSet& a = *activities->GetData();
      ASSERT_TRUE(a.Locate("Код", Variant("01.3")));
      EXPECT_EQ(a.FieldByName("Сумма")->AsFloat(), 350000.0);
    }
  }
}

// Accepted changes undone as at a date: the rename is undone, the deleted
// programme is back with its old values (or left out when asked), a change
// the administrator rejected inside the accepted request is not undone, and
// a date not before today shows the data as it is.
TEST_F(HistoryInPlaceDbTest, AcceptedChangesAreUndoneAsAtADate) {
  // Request 1's rename and request 2's deletion were accepted on 01.06.2026
  // and carried into the handbook; a change of the executive of programme
  // 01 in request 1 was rejected.
  Accept("8672140", "2026-06-01");
  Accept("8672143", "2026-06-01");
  Exec("update LayerData set StrField01 = 'Развитие здравоохранения и спорта' where ID = 8672101");
  Exec("delete from LayerData where ID = 8672102");
  Accept("8672141", "2026-06-01", 0);
  Exec("insert into LayerData (ID, LayerRef, FacialAccCls, IntField00, StrField00, StrField01, StrField02, IntField01, "
       "StrField03, StrField04, StrField05, StrField06, IntField02) values (8723101, 8672050, 2000000, 8672141, "
       "'Наименование', 'Новое имя', 'Прежнее имя', 2, 'НСИ.ГосПрограммы', '01', '', '', 1)");
  const struct {
    const char* name;
    std::string view;
    Variant showDeleted;
    std::map<std::string, std::string> shown;
  } cases[] = {
      {"before the acceptance", "15.05.2026", Variant::Null(),
       {{"01", "Развитие образования [0]"},
        {"02", "Развитие здравоохранения [2]"},
        {"03", "Охрана окружающей среды [1]"}}},
      {"deleted ones left out", "15.05.2026", Variant(0),
       {{"01", "Развитие образования [0]"}, {"02", "Развитие здравоохранения [2]"}}},
      {"after the acceptance", "02.06.2026", Variant::Null(),
       {{"01", "Развитие образования [-]"}, {"02", "Развитие здравоохранения и спорта [-]"}}},
      {"today", HistDayText(0), Variant::Null(),
       {{"01", "Развитие образования [-]"}, {"02", "Развитие здравоохранения и спорта [-]"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<ILayer> programs =
        c.showDeleted.IsClear()
            ? OpenHistory({{kNsiHistViewVar, Variant(c.view)}})
            : OpenHistory({{kNsiHistViewVar, Variant(c.view)}, {kNsiHistShowDeletedVar, c.showDeleted}});
    // Not in the history view: the data as it is, unmarked.
    EXPECT_EQ(Shown(programs.get(), "Наименование", c.shown.begin()->second.find("[-]") == std::string::npos), c.shown);
    EXPECT_FALSE(programs->GetUpdatesPending());
  }
  // An upper bound before the acceptance: the deletion is still undone but
  // not marked, the rename keeps the current name.
  Ptr<ILayer> bounded = OpenHistory({{kNsiHistViewVar, Variant("15.05.2026")}, {kNsiHistDateToVar, Variant("20.05.2026")}});
  EXPECT_EQ(Shown(bounded.get()), (std::map<std::string, std::string>{{"01", "Развитие образования [0]"},
                                                                        {"02", "Развитие здравоохранения и спорта [0]"},
                                                                        {"03", "Охрана окружающей среды [0]"}}));
}

// Accepted requests only marked: values stay, the records are marked.
TEST_F(HistoryInPlaceDbTest, MarksOfAcceptedRequests) {
  Accept("8672140,8672141", "2026-06-01");
  Accept("8672143", "2026-06-01");
  Ptr<ILayer> programs =
      OpenHistory({{kNsiHistMarkFromVar, Variant("2000000,1;'',2")}, {kNsiHistRequestsVar, Variant("1,999")}});
  EXPECT_EQ(Shown(programs.get()), (std::map<std::string, std::string>{{"01", "Развитие образования [2]"},
                                                                         {"02", "Развитие здравоохранения [2]"},
                                                                         {"03", "Охрана окружающей среды [1]"}}));
  // Changed rows only, unless every layer is exempt.
  Ptr<ILayer> changed = OpenHistory({{kNsiHistRequestsVar, Variant("'',2")}, {kNsiHistShowUpdatesVar, Variant(1)}});
  EXPECT_EQ(Shown(changed.get()).size(), 0u + 0);  // request 2 is accepted: nothing pending
  Ptr<ILayer> pending = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1")}, {kNsiHistShowUpdatesVar, Variant(1)}});
  EXPECT_EQ(Shown(pending.get()).size(), 0u);
  Exec("update LayerData set AcceptDate = NULL where ID in (8672140, 8672141)");
  Ptr<ILayer> again = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1")}, {kNsiHistShowUpdatesVar, Variant(1)}});
  EXPECT_EQ(Shown(again.get()).size(), 2u);
  Ptr<ILayer> exempt = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1")},
                                    {kNsiHistShowUpdatesVar, Variant(1)},
                                    {kNsiHistExclusionsVar, Variant("*")}});
  EXPECT_EQ(Shown(exempt.get()).size(), 3u);
}

// The family handed down by name: errors in the user's words, the target's
// own values kept.
TEST_F(HistoryInPlaceDbTest, FamilyHandedDownByName) {
  Ptr<IController> assign = CreateController("НСИ.История.ПередатьПараметры");
  Ptr<IVariables> source = HistVars({{kNsiHistRequestsVar, Variant("'',2")}});
  Ptr<IVariables> target = HistVars({{kNsiHistShowNewVar, Variant(1)}});
  try {
    assign->Perform(NewParams({{"КонтекстЦель", Variant(Ptr<IInterface>(target))}}).get());
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("Не задан параметр заголовка или контекста-источника"), std::string::npos);
  }
  try {
    assign->Perform(NewParams({{"КонтекстИсточник", Variant(Ptr<IInterface>(source))}}).get());
    FAIL();
  } catch (const EBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("Не задан параметр слоя или контекста"), std::string::npos);
  }
  assign->Perform(NewParams({{"КонтекстИсточник", Variant(Ptr<IInterface>(source))},
                             {"КонтекстЦель", Variant(Ptr<IInterface>(target))},
                             {"ВключитьИсторию", Variant(2)}})
                      .get());
  EXPECT_EQ(target->Value(kNsiHistoryParam).AsInt(), 2);
  EXPECT_EQ(target->Value(kNsiHistRequestsVar).AsString(), "'',2");
  EXPECT_EQ(target->Value(kNsiHistShowNewVar).AsInt(), 1);
  // A source without the family hands nothing.
  Ptr<IVariables> plain = HistVars({{kNsiHistShowNewVar, Variant(0)}});
  Ptr<IVariables> untouched = CoVariables::Create();
  assign->Perform(NewParams({{"КонтекстИсточник", Variant(Ptr<IInterface>(plain))},
                             {"КонтекстЦель", Variant(Ptr<IInterface>(untouched))}})
                      .get());
  EXPECT_EQ(untouched->Count(), 0);
}

// The keys of stored requests follow a recalculation of the handbook's
// natural keys: a renamed key, two keys exchanged (field rows committed
// twice, names restored) and a key holding an apostrophe.
TEST_F(HistoryInPlaceDbTest, RecalculatedKeysAreCarriedIntoStoredRequests) {
  const std::string changes =
      "select ID, StrField01, StrField02 from LayerData where ID in (8672140, 8672141, 8672142) order by ID";
  const std::string rows =
      "select ID, StrField00, StrField04, StrField05 from LayerData where ID in (8672150, 8672151) order by ID";
  const struct {
    const char* name;
    std::vector<std::string> sql;
    const char* changes;
    const char* rows;
  } cases[] = {
      {"renamed",
       {"update LayerData set StrField00 = '22' where ID = 8672101"},
       "8672140|22||\n8672141|01||\n8672142|01.3|01|\n",
       "8672150|Наименование|22||\n8672151|Код|01.3|01|\n"},
      {"exchanged",
       {"update LayerData set StrField00 = '02' where ID = 8672100",
        "update LayerData set StrField00 = '01' where ID = 8672101"},
       "8672140|01||\n8672141|02||\n8672142|01.3|02|\n",
       "8672150|Наименование|01||\n8672151|Код|01.3|02|\n"},
      {"with an apostrophe",
       {"update LayerData set StrField00 = 'O''Neil' where ID = 8672101"},
       "8672140|O'Neil||\n8672141|01||\n8672142|01.3|01|\n",
       "8672150|Наименование|O'Neil||\n8672151|Код|01.3|01|\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const char* id : {"8672100|01", "8672101|02", "8672102|03"})
      Exec(std::string("update LayerData set StrField00 = '") + (id + 8) + "', NaturalKey = '" + (id + 8) +
           "' where ID = " + std::string(id, 7));
    Exec("update LayerData set StrField01 = '02', StrField02 = '' where ID = 8672140");
    Exec("update LayerData set StrField01 = '01', StrField02 = '' where ID = 8672141");
    Exec("update LayerData set StrField01 = '01.3', StrField02 = '01' where ID = 8672142");
    Exec("update LayerData set StrField04 = '02', StrField05 = '' where ID = 8672150");
    Exec("update LayerData set StrField04 = '01.3', StrField05 = '01' where ID = 8672151");
    for (const std::string& sql : c.sql) Exec(sql);
    Ptr<ILayer> programs = Layer(kHistPrograms);
    opened_.push_back(programs);
    programs->Open(CoVariables::Create(), true);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(programs))}});
    CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("ЛогОшибок").AsString(), "");
    EXPECT_EQ(Rows(changes), c.changes);
    EXPECT_EQ(Rows(rows), c.rows);
    EXPECT_EQ(Rows("select count(*) from LayerData where StrField00 starting with '<!--DUMMYFIELD-->'"), "0|\n");
    // Once more: nothing left to rewrite.
    CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
    EXPECT_EQ(Rows(changes), c.changes);
    bag->Clear();
  }
}

// No change records of the handbook, or no key column: nothing changes.
TEST_F(HistoryInPlaceDbTest, KeysWithoutStoredRequestsChangeNothing) {
  Exec("delete from LayerData where LayerRef in (8672030, 8672050)");
  Exec("update LayerData set StrField00 = '22' where ID = 8672101");
  Ptr<ILayer> programs = Layer(kHistPrograms);
  opened_.push_back(programs);
  programs->Open(CoVariables::Create(), true);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(programs))}});
  CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
  EXPECT_EQ(Rows("select NaturalKey from LayerData where ID = 8672101"), "22|\n");
  EXPECT_NO_THROW(CreateController(kNsiUpdateKeysController)->Perform(bag.get()));
  bag->Clear();
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The caption restriction of a change record: none without a caption, the
// caption's own change record found in the same request, or a restriction
// no record passes when it is missing.
TEST_F(HistoryInPlaceDbTest, CaptionRestrictionOfAChangeRecord) {
  Ptr<ILayer> activities = Layer("НСИ.ГосПрограммы.Мероприятия");
  opened_.push_back(activities);
  activities->OpenEmpty();
  const struct {
    const char* name;
    long long change;
    bool ownRecordGone;
    bool applies, never;
  } cases[] = {
      {"no caption", 8672140, false, false, false},
      {"caption record found", 8672142, false, true, false},
      {"caption record missing", 8672142, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ownRecordGone) Exec("delete from LayerData where ID = 8672141");
    Ptr<ILayer> changes = Layer(kNciChangesLayer);
    opened_.push_back(changes);
    changes->Open(CoVariables::Create(), true);
    TStaticSet& cd = *changes->GetData();
    ASSERT_TRUE(cd.Locate("ID", Variant(c.change)));
    const TNciCaptionRestriction r = GetRestrictionsByCaption(cd, activities.get());
    EXPECT_EQ(r.Applies, c.applies);
    EXPECT_EQ(r.Never, c.never);
    EXPECT_TRUE(r.Values.empty());
  }
  EXPECT_EQ(GetActualNaturalKeyStoreList(activities.get()), (std::vector<std::string>{"Код"}));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

Variant HistItf(const Ptr<IInterface>& i) { return Variant(i); }

// The colour controller by itself over a grid of the handbook with both
// requests laid on: one instance per creation; row colours by mark, the
// renamed cell marked with the value as read in its hint after the grid's
// own hint; nothing for a layer out of the history view or without a grid.
TEST_F(HistoryInPlaceDbTest, TheColourControllerColoursMarksAndHintsTheValueAsRead) {
  Ptr<IController> first = CreateController("НСИ.История.ОпределитьЦветаЗаписей");
  EXPECT_NE(first.get(), CreateController("НСИ.История.ОпределитьЦветаЗаписей").get());
  Ptr<ILayer> programs = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1;'',2")}});
  TStaticSet& d = *programs->GetData();
  TCoolGrid grid;
  grid.SetDataSet(&d);
  grid.CreateDefaultColumns();
  TColumn* name = grid.ColumnByFieldName("Наименование");
  ASSERT_TRUE(name);
  // The hint handler the grid had on its first column is kept and asked
  // first for every column.
  for (TColumn* column : grid.ActiveColumns())
    if (column->Visible()) {
      column->OnGetHint = [](TColumn*, std::string& hint) { hint = "свой"; };
      break;
    }
  // Without a grid nothing is hooked.
  first->Perform(NewParams({{"Слой", HistItf(programs)}, {"Грид", Variant::Null()}}).get());
  EXPECT_FALSE(grid.OnDrawRecord);
  first->Perform(NewParams({{"Слой", HistItf(programs)}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}}).get());
  ASSERT_TRUE(grid.OnDrawRecord);
  const struct {
    const char* code;
    int row;
    int cell;  // of "Наименование"
    const char* hint;
  } cases[] = {
      {"01", 10415855, clDefault, "свой"},
      {"02", 10415855, 15265694, "свой\r\n\r\nТекущее значение: \r\nРазвитие здравоохранения"},
      {"03", 8956660, clDefault, "свой"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d.Locate("Код", Variant(c.code)));
    TRecordDrawInfo row;
    grid.OnDrawRecord(&grid, row);
    EXPECT_EQ(row.Color, c.row);
    TCellDrawInfo cell;
    ASSERT_TRUE(name->OnGetDrawInfo);
    name->OnGetDrawInfo(name, cell);
    EXPECT_EQ(cell.Color, c.cell);
    std::string hint;
    name->OnGetHint(name, hint);
    EXPECT_EQ(hint, c.hint);
  }
  // Out of the history view the grid draws as it would.
  programs->GetContextParams()->Remove(kNsiHistRequestsVar);
  ASSERT_TRUE(d.Locate("Код", Variant("02")));
  TRecordDrawInfo row;
  grid.OnDrawRecord(&grid, row);
  EXPECT_EQ(row.Color, clDefault);
  TCoolGrid other;
  other.SetDataSet(&d);
  other.CreateDefaultColumns();
  CreateController("НСИ.История.ОпределитьЦветаЗаписей")
      ->Perform(NewParams({{"Слой", HistItf(programs)}, {"Грид", ObjectValue(static_cast<TControl*>(&other))}}).get());
  EXPECT_FALSE(other.OnDrawRecord);
  other.SetDataSet(nullptr);
  grid.SetDataSet(nullptr);
}

// A detail prepared for the history: marked prepared, "СтатусИД" added,
// its own details prepared alike; the colour controller only for a named
// detail that is not the root.
TEST_F(HistoryInPlaceDbTest, APreparedDetailGetsColoursOnlyWhenNamedAndNotTheRoot) {
  const struct {
    const char* name;  // nullptr: not given
    int colours;
  } cases[] = {{nullptr, 0}, {"Root", 0}, {"Мероприятия", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "no name");
    Ptr<ILayer> programs = Layer(kHistPrograms);
    opened_.push_back(programs);
    programs->Open(CoVariables::Create(), true);
    Ptr<ILayer> activities = Layer("НСИ.ГосПрограммы.Мероприятия");
    opened_.push_back(activities);
    activities->Open(CoVariables::Create(), true);
    Ptr<IParamValues> bag = NewParams({{"Детализация", HistItf(activities)}, {"Слой", HistItf(programs)}});
    if (c.name) bag->Set_Value("ИмяДетализации", Variant(c.name));
    for (int i = 0; i < 2; ++i) CreateController(kNsiHistoryController)->Perform(bag.get());
    EXPECT_EQ(activities->GetContextParams()->Value(kNsiHistoryParam).AsInt(), 2);
    EXPECT_TRUE(activities->GetData()->FindField(kNsiHistStatusField));
    auto listeners = [&](const char* event) {
      Ptr<IControllerDelegate> d = activities->GetDelegate(event);
      return d ? d->ListenerCount() : 0;
    };
    EXPECT_EQ(listeners("СозданиеДетализации"), 1) << "connected once";
    EXPECT_EQ(listeners("ДоСохраненияИзменений") >= 1, true);
    int colours = 0;
    if (Ptr<IControllerDelegate> d = activities->GetDelegate("ПослеНастройкиГрида"))
      for (int i = 0; i < d->ListenerCount(); ++i)
        if (dynamic_cast<TUpdateStyleInPlaceController*>(d->GetListener(i).get())) ++colours;
    EXPECT_EQ(colours, c.colours);
  }
  EXPECT_THROW(CreateController(kNsiHistoryController)->Perform(NewParams().get()), std::exception);
}

// The history lock is added to a lock schema once; anything else than a
// schema is left alone.
TEST_F(HistoryInPlaceDbTest, TheHistoryLockIsAddedOnceToASchema) {
  Ptr<ILockSchema> schema =
      Query<ILockSchema>(ObjectFactory().CreateObject("Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок"));
  ASSERT_TRUE(schema);
  ASSERT_EQ(schema->GetLockCount(), 0);
  Ptr<IController> add = CreateController("НСИ.История.ДобавитьБлокировкуИстории");
  for (const Variant& v : {Variant::Null(), Variant("схема"), HistItf(CoVariables::Create())})
    EXPECT_NO_THROW(add->Perform(NewParams({{"СхемаБлокировок", v}}).get()));
  EXPECT_NO_THROW(add->Perform(NewParams().get()));
  for (int i = 0; i < 2; ++i) add->Perform(NewParams({{"СхемаБлокировок", HistItf(schema)}}).get());
  ASSERT_EQ(schema->GetLockCount(), 1);
  Ptr<ILockInfo> lock = schema->GetLock(0);
  EXPECT_EQ(lock->GetName(), kNsiHistLockName);
  EXPECT_GT(lock->GetFieldCount() + lock->GetActionCount(), 0);
}

Ptr<IParamBaseDef> HistParamRecord(const std::string& name, int position, const Variant& value) {
  auto r = Make<TParamBaseDefImpl>();
  r->Set_Name(name);
  r->Set_Position(position);
  r->Set_ValueType(3);
  r->Set_Value(value);
  r->Set_Enabled(true);
  return Ptr<IParamBaseDef>(r);
}

// An old parameter panel with history values and one of its own.
Ptr<IParamsConstraint> HistOldPanel(std::initializer_list<std::pair<const char*, Variant>> values) {
  auto panel = Make<TParamsConstraint>(nullptr);
  int position = 0;
  for (const auto& [name, value] : values) {
    Ptr<IParamBase> p;
    panel->AddParam(HistParamRecord(name, ++position, value), p);
  }
  return Ptr<IParamsConstraint>(panel);
}

// The old panel's reader: the history values the panel has, into the
// layer's context or into new variables; no panel, the required check.
TEST_F(HistoryInPlaceDbTest, TheOldPanelReaderTakesTheHistoryValuesOnly) {
  Ptr<IParamsConstraint> panel = HistOldPanel({{kNsiHistViewVar, Variant("01.06.2026")},
                                               {kNsiHistRequestsVar, Variant("2000000,1")},
                                               {kNsiHistShowNewVar, Variant(1)},
                                               {kNsiHistMarkFromVar, Variant("'',2")},
                                               {"Период", Variant("2026")}});
  Ptr<IController> reader = CreateController("НСИ.История.ПолучитьПараметрыСоСтаройПанелиОграничений");
  Ptr<IParamValues> bag = NewParams({{"ПараметрыОграничений", HistItf(panel)}});
  reader->Perform(bag.get());
  Ptr<IVariables> result = bag->Get_Value("Результат").AsItf<IVariables>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Count(), 3);
  EXPECT_EQ(result->Value(kNsiHistViewVar).AsString(), "01.06.2026");
  EXPECT_EQ(result->Value(kNsiHistRequestsVar).AsString(), "2000000,1");
  EXPECT_FALSE(result->Has(kNsiHistMarkFromVar));
  EXPECT_FALSE(result->Has("Период"));
  Ptr<ILayer> programs = Layer(kHistPrograms);
  opened_.push_back(programs);
  programs->Open(CoVariables::Create(), true);
  Ptr<IParamValues> into = NewParams({{"ПараметрыОграничений", HistItf(panel)}, {"Слой", HistItf(programs)}});
  reader->Perform(into.get());
  EXPECT_EQ(into->Get_Value("Результат").AsItf<IVariables>().get(), programs->GetContextParams().get());
  EXPECT_EQ(programs->GetContextParams()->Value(kNsiHistShowNewVar).AsString(), "1");
  EXPECT_THROW(reader->Perform(NewParams().get()), std::exception);
  EXPECT_THROW(reader->Perform(NewParams({{"ПараметрыОграничений", HistItf(CoVariables::Create())}}).get()),
               std::exception);
}

// A view bind of the document editor as the refresh sees it.
class THistBind : public TAbstractObjectsBind {
 public:
  THistBind(std::vector<std::string>& journal, std::string name)
      : TAbstractObjectsBind({"Модель", "Элемент", "Кэш"}), journal_(journal), name_(std::move(name)) {
    elements_ = CoVariables::Create();
    cache_ = CoVariables::Create();
    Set_Obj("Элемент", elements_);
    Set_Obj("Кэш", cache_);
  }
  Ptr<IVariables> elements_, cache_;

 protected:
  void InternalConnect(const std::string& name) override {
    if (name.empty()) journal_.push_back("connect " + name_);
  }
  void InternalDisconnect(const std::string& name) override {
    if (name.empty()) journal_.push_back("disconnect " + name_);
  }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

// The refresh of the current detail: the old panel answers when the
// standard result fails; nothing when the walk ends where it began or no
// history value changed; otherwise the editor's layer is read again in the
// history mode with the panel's values, keeping the rest of its context.
TEST_F(HistoryInPlaceDbTest, TheRefreshReadsTheEditorAgainWhenTheHistoryValuesChange) {
  Ptr<ILayer> programs = OpenHistory({{kNsiHistRequestsVar, Variant("1,999")}, {"НСИ.Тест.Своё", Variant(8775001)}});
  ASSERT_TRUE(programs->GetData()->Locate("Код", Variant("01")));
  Ptr<ILayer> activities = programs->GetDetail("Мероприятия");
  ASSERT_TRUE(activities);
  std::vector<std::string> journal;
  auto top = Make<THistBind>(journal, "top");
  auto level = Make<THistBind>(journal, "level");
  auto detail = Make<THistBind>(journal, "detail");
  top->Set_Obj("Модель", programs);
  level->Set_Obj("Модель", programs);
  detail->Set_Obj("Модель", activities);
  top->elements_->SetValue("Платформа.Интерфейсы.РедакторДокументов.СвязьУровняСоСлоем", HistItf(level));
  Ptr<IParamsConstraint> panel = HistOldPanel({{kNsiHistRequestsVar, Variant("2000000,1;'',2")}});
  Ptr<IController> refresh = CreateController("НСИ.История.ОбновитьТекущуюДеталь");
  auto run = [&] { refresh->Perform(NewParams({{"Связь", HistItf(top)}, {"Параметры", HistItf(panel)}}).get()); };
  EXPECT_THROW(refresh->Perform(NewParams({{"Связь", HistItf(top)}}).get()), std::exception);
  EXPECT_NO_THROW(refresh->Perform(NewParams({{"Связь", HistItf(top)}, {"Параметры", Variant::Null()}}).get()));
  // The level is not connected: the walk ends where it began.
  top->Connect();
  journal.clear();
  run();
  EXPECT_TRUE(journal.empty());
  // A connected level whose detail bind is the current one.
  level->Connect();
  level->cache_->SetValue("СвязьДетали", HistItf(detail));
  journal.clear();
  run();
  EXPECT_EQ(journal, (std::vector<std::string>{"disconnect top", "connect top"}));
  Ptr<IVariables> context = programs->GetContextParams();
  EXPECT_EQ(context->Value(kNsiHistoryParam).AsInt(), 2);
  EXPECT_EQ(context->Value("НСИ.Тест.Своё").AsInt(), 8775001);
  EXPECT_EQ(Shown(programs.get()), (std::map<std::string, std::string>{{"01", "Развитие образования [2]"},
                                                                         {"02", "Развитие здравоохранения и спорта [2]"},
                                                                         {"03", "Охрана окружающей среды [1]"}}));
  // The detail shows the panel's values already: nothing changed, nothing
  // read.
  Ptr<IVariables> shown = activities->GetContextParams();
  for (const char* name : {kNsiHistViewVar, kNsiHistShowUpdatesVar, kNsiHistShowNewVar, kNsiHistShowAddedVar,
                           kNsiHistShowDeletedVar, kNsiHistDateToVar, kNsiHistPreRequestsVar, kNsiHistPreAppliedVar,
                           kNsiHistMarkFromVar})
    shown->Remove(name);
  shown->SetValue(kNsiHistRequestsVar, Variant("2000000,1;'',2"));
  journal.clear();
  run();
  EXPECT_TRUE(journal.empty());
  // A broken editor.
  top->elements_->SetValue("Платформа.Интерфейсы.РедакторДокументов.СвязьУровняСоСлоем", Variant("не связь"));
  try {
    run();
    FAIL() << "a broken editor was taken";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Не могу получить объект связи для детализации"), std::string::npos);
  }
  top->Clear();
  level->Clear();
  detail->Clear();
}

// The request picker: the pending requests only; two ticked give their
// keys joined by ";" and the check state 4, one gives 1, Cancel nothing.
TEST_F(HistoryInPlaceDbTest, ThePickerWritesTheTickedRequestsAsAList) {
  const struct {
    const char* name;
    std::vector<std::int64_t> picks;
    int answer;
    const char* value;
    int state;
  } cases[] = {
      {"two ticked", {8672130, 8672131}, mrOk, "2000000,1;'',2", 4},
      {"one ticked", {8678120}, mrOk, "'',4", 1},
      {"cancelled", {8672130}, mrCancel, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogPicks::Clear();
    for (std::int64_t id : c.picks) DialogPicks::Push(id);
    ScriptedDialogs()->PushAnswer(c.answer);
    TProperty row(nullptr);
    Ptr<IParamValues> bag = NewParams({{"Объект", ObjectValue(&row)}});
    CreateController("НСИ.История.ПоказатьСправочник")->Perform(bag.get());
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    EXPECT_EQ(bag->AsString("Значение"), c.value);
    EXPECT_EQ(row.CheckState(), c.state);
    EXPECT_EQ(row.Value(), c.value);
    // What the picker writes is a list the history reads.
    EXPECT_NO_THROW(NCIParseRequestList(bag->AsString("Значение")));
  }
  // An accepted request is not offered.
  DialogPicks::Push(8703010);
  ScriptedDialogs()->PushAnswer(mrOk);
  TProperty row(nullptr);
  try {
    CreateController("НСИ.История.ПоказатьСправочник")->Perform(NewParams({{"Объект", ObjectValue(&row)}}).get());
    ADD_FAILURE() << "an accepted request was offered";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("нет записи с ID=8703010"), std::string::npos) << e.what();
  }
  ScriptedDialogs()->Reset();
  DialogPicks::Clear();
  EXPECT_THROW(CreateController("НСИ.История.ПоказатьСправочник")->Perform(NewParams().get()), std::exception);
}

// A detail read again for its caption record as stored: a "$Layer." value
// of the detail whose caption field differs from the caption as read takes
// the value as read for the reading; the detail's context comes back.
TEST_F(HistoryInPlaceDbTest, ADetailIsReadAgainForItsCaptionRecordAsRead) {
  Ptr<ILayer> programs = OpenHistory({{kNsiHistRequestsVar, Variant("2000000,1")}});
  TStaticSet& pd = *programs->GetData();
  ASSERT_TRUE(pd.Locate("Код", Variant("01")));
  Ptr<ILayer> activities = programs->GetDetail("Мероприятия");
  ASSERT_TRUE(activities);
  Ptr<ILayer> changes = Layer(kNciChangesLayer);
  opened_.push_back(changes);
  changes->OpenEmpty();
  // Nothing differs from the records as read: nothing is read.
  Ptr<IVariables> context = activities->GetContextParams();
  context->SetValue("$Layer.Код", Variant("01.9"));
  EXPECT_FALSE(NCIPumpUnchangedDetailForInPlace(activities.get(), changes.get()));
  EXPECT_FALSE(NCIPumpUnchangedDetailForInPlace(activities.get(), nullptr));
  EXPECT_FALSE(NCIPumpUnchangedDetailForInPlace(programs.get(), changes.get()));
  // The caption as read held another code than its record now shows.
  Ptr<ILayer> copy = programs->GetContextParams()->Value(kNsiHistCopyVar).AsItf<ILayer>();
  ASSERT_TRUE(copy);
  TStaticSet& cd = *copy->GetData();
  ASSERT_TRUE(cd.Locate("Код", Variant("01")));
  cd.Edit();
  cd.FieldByName("Код")->SetAsString("01.2");
  cd.Post();
  ASSERT_TRUE(NCIPumpUnchangedDetailForInPlace(activities.get(), changes.get()));
  EXPECT_EQ(Shown(activities.get(), "Наименование", false),
            (std::map<std::string, std::string>{{"01.2", "Среднее профессиональное образование [-]"}}));
  EXPECT_EQ(activities->GetContextParams()->Value("$Layer.Код").AsString(), "01.9");
}

}  // namespace
}  // namespace vt
