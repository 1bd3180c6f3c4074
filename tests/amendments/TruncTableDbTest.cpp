// The amendments table over the demo register and "Демо.Расходы", through
// the layers manager and the registered names: the prepared columns of the
// demo amendment 8669010 (two blocks: request 8669020 with a money change
// and a percentage, request 8669021 with a money change), the running sums
// through the links, the failures that leave the table as it was, the
// lookups from a column back to its request and operation, the operation
// types, the operation information and the iterator.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kTruncTable = "Демо.Расходы";
constexpr const char* kTruncRequests = "РеестрПоправок.ПоправкиКЗакону.Заявки";
constexpr const char* kTruncBindings = "Платформа.Поправки.Операции.ПривязкаКСлоям";
constexpr std::int64_t kTruncAmendment = 8669010;

// Turns an expected failure into text so that a test can compare it. A call that does not throw
// gives "<no error>", which then shows up in the failed comparison. Exceptions not derived from
// std::exception pass through.
std::string ErrorOfTruncTable(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Answers the caption of the requests: the amendment, as the screen that
// shows the requests as its detail does.
class TTruncCaption : public TBaseObject, public virtual IController {
 public:
  explicit TTruncCaption(Ptr<ILayer> amendment) : amendment_(std::move(amendment)) {}
  void Perform(IParamValues* params) override { params->Set_Value("Заголовок", Variant(Ptr<IInterface>(amendment_))); }

 private:
  Ptr<ILayer> amendment_;
};

// Gives each test its own copy of one template database, so the tests may change or delete demo
// rows freely without disturbing one another.
class TruncTableDbTest : public layertest::TDemoManagerCase {
 protected:
  // The demo database is built once for the suite, and SetUp only copies it. Changing the template
  // itself would leak into the tests that follow.
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-table"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  // The registrations run in the callback handed to Start. The tests reach the preparation by its
  // registered name, so they depend on this start-up being complete.
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // Runs one statement. The parameters are reset first because the query manager also serves
  // parameterised queries, and a value left from one of them must not reach this statement.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Opens a layer by its alias with the given context values. The variables are filled before
  // Open, since they decide which rows the layer loads; setting them afterwards would be too late
  // for that load.
  Ptr<ILayer> Open(const std::string& alias, std::initializer_list<std::pair<std::string, Variant>> context = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    for (const auto& [n, v] : context) vars->SetValue(n, v);
    layer->Open(vars, false);
    return layer;
  }
  Ptr<ILayer> Requests(std::int64_t amendment = kTruncAmendment) {
    return Open(kTruncRequests, {{"$Layer.Поправка_ИД", Variant(amendment)}});
  }
  // Calls the preparation as a script would, by name and with a bag of parameters. "shown" lists
  // the sums that get columns, while "all" lists the sums whose old links are cleared. With the
  // defaults "Сумма2" therefore gets no columns but still loses its link.
  void Prepare(const Ptr<ILayer>& requests, const Ptr<ILayer>& table, const std::string& shown = "Сумма,Сумма1",
               const std::string& all = "Сумма,Сумма1,Сумма2") {
    Ptr<IParamValues> bag = NewParams({{"Поправки", Variant(Ptr<IInterface>(requests))},
                                       {"Таблица", Variant(Ptr<IInterface>(table))},
                                       {"ПолеСуммы", Variant(shown)},
                                       {"ПоляСумм", Variant(all)}});
    CreateController(kPrepareTruncTableName)->Perform(bag.get());
  }
  static Ptr<ILayerFieldsDescription> Fields(ILayer& layer) { return layer.GetDescription()->GetFieldsDescription(); }
  // The generated columns in position order: name position id type role
  // read-only width handler linked-field linked-name label.
  static std::vector<std::string> Generated(ILayer& layer) {
    Ptr<ILayerFieldsDescription> f = Fields(layer);
    std::vector<std::pair<int, std::string>> rows;
    for (f->First(); !f->GetEOF(); f->Next()) {
      // The table's own fields lie below the base position. Skipping them leaves just what a
      // preparation has added, and an empty result means that no column was generated.
      if (f->GetFieldPosition() < kTruncBase) continue;
      rows.emplace_back(f->GetFieldPosition(),
                        f->GetFieldName() + " " + std::to_string(f->GetFieldPosition()) + " " +
                            std::to_string(f->GetId()) + " " + std::to_string(f->GetFieldType()) + " " +
                            std::to_string(f->GetFieldRole()) + " " + (f->GetReadOnly() ? "ro" : "rw") + " " +
                            std::to_string(f->GetWidth()) + " " + f->GetHandlerName() + "|" +
                            std::to_string(f->GetLinkedField()) + "|" + f->GetLinkedName() + "|" +
                            f->GetDisplayLabel());
    }
    // Sorting pairs orders the lines by the numeric position first. Sorting the finished text
    // would order them by column name and hide a wrong position.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  }
  // All descriptions (name, position, id, read-only, link) in name order.
  static std::vector<std::string> AllFields(ILayer& layer) {
    Ptr<ILayerFieldsDescription> f = Fields(layer);
    std::vector<std::string> out;
    for (f->First(); !f->GetEOF(); f->Next())
      out.push_back(f->GetFieldName() + " " + std::to_string(f->GetFieldPosition()) + " " +
                    std::to_string(f->GetId()) + " " + (f->GetReadOnly() ? "ro" : "rw") + " " +
                    std::to_string(f->GetLinkedField()) + f->GetLinkedName());
    // The stored order of descriptions may change when they are rewritten; sorting keeps the
    // comparison to the contents.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The table's rows as "Раздел/Статья=Сумма".
  static std::vector<std::string> Rows(ILayer& layer) {
    TStaticSet& d = *layer.GetData();
    std::vector<std::string> out;
    for (d.First(); !d.Eof(); d.Next())
      out.push_back(d.FieldByName("Раздел")->AsString() + "/" + d.FieldByName("Статья")->AsString() + "=" +
                    d.FieldByName("Сумма")->AsString());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Find places the cursor on the field that GetReadOnly then reads, so the order of the two
  // checks matters. A missing field counts as a failure, the same as a writable one.
  static bool OwnFieldsReadOnly(ILayer& layer) {
    Ptr<ILayerFieldsDescription> f = Fields(layer);
    for (const char* name : {"Раздел", "Статья", "Сумма", "Сумма1", "Сумма2"})
      if (!f->Find(name) || !f->GetReadOnly()) return false;
    return true;
  }

  // Path of the template file, shared by the whole suite and removed in TearDownTestSuite.
  static inline std::string template_;
};

TEST_F(TruncTableDbTest, TheUnitRegistersItsWrittenControllersAndListsItsOtherNamesAsPending) {
  const auto names = TruncTableNames();
  // An ASSERT, because the fixed indexes below, up to 41, would read past the end of a shorter
  // list.
  ASSERT_EQ(names.size(), 43u);
  EXPECT_EQ(names.front().first, kPrepareTruncTableName);
  EXPECT_EQ(names[25].first, "Платформа.Интерфейсы.ДанныеЛинейно.ПересчитатьИтоговыеСуммы");
  EXPECT_EQ(names[26].first, "РеестрПоправок.ТаблицаПоправок.ДобавитьГрилПоОстаткам");
  EXPECT_EQ(names[29].first, "РеестрПоправок.ТаблицаПоправок.ПолучитьИДЗаявкиИДОперацииПоИмениТекщегоПоля");
  EXPECT_EQ(names[41].first, "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправкиДо");
  // The step that gives a new indexing operation the selected rows.
  EXPECT_EQ(names.back().first, "РеестрПоправок.ТаблицаПоправок.ДобавитьВыделенныеЗаписиВОперациюИндексации");
  // Every name of the unit is written: the grid, its buttons, the year
  // selector and the limits grid came last.
  std::vector<std::size_t> written;
  // Holds the indexes of the names that have a registered controller. With all 43 in it "expected"
  // stays empty, so the unit may have no pending name. If a name becomes pending, leave its index
  // out here and the loop below will expect it in the pending list.
  for (std::size_t i = 0; i < names.size(); ++i) written.push_back(i);
  std::vector<std::string> pending;
  for (const TPendingName& n : PendingNames())
    if (n.Unit == kTruncTableUnit) pending.push_back(n.Name);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Both directions are checked: a written name must be registered, and a name left out of
    // "written" must not be.
    const bool isWritten = std::find(written.begin(), written.end(), i) != written.end();
    EXPECT_EQ(ControllerRegistered(names[i].first), isWritten) << names[i].first;
    if (!isWritten) expected.push_back(names[i].first);
  }
  // The comparison is ordered, so pending names must appear in the same order as in the unit's own
  // list.
  EXPECT_EQ(pending, expected);
}

TEST_F(TruncTableDbTest, TwoRequestBlocksWithTheirColumnsChainsAndEndColumns) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> amendment = Open("РеестрПоправок.ПоправкиКЗакону.Поправки", {{"$Layer.ИД", Variant(kTruncAmendment)}});
  auto caption = Make<TTruncCaption>(amendment);
  // The controller must be connected before Prepare, as the caption is asked for while the columns
  // are being built.
  requests->ConnectController("ПолучитьСлойЗаголовка", Ptr<IController>(caption));
  Ptr<ILayer> table = Open(kTruncTable);
  const auto rowsBefore = Rows(*table);
  Prepare(requests, table);
  // Positions code the place of a column: block times 100000, shown sum times 1000 and operation
  // times 10 are added to 990000000. Block 1, sum 2, operation 1 gives 990102010 for the data and
  // 990102011 for the running sum. The running sums of a block's last operation stand instead at
  // its offset 70000, one step of 1000 per sum, hence 990170000 and 990171000.
  const std::vector<std::string> expected = {
      "_modifications_title 990000000 -990000000 1 5 ro 100 |0||Таблица поправок",
      "_mod8669020 990100000 -990100000 1 5 rw 100 |0||Заявка №1 (Утверждена); Основание: Письмо министерства",
      "_oper_titleСумма_8669020 990101000 -990102000 4 5 ro 100 |0||Сумма",
      "Сумма_opd_8669031 990101010 -990101011 4 4 ro 100 |-990101010|Value2|Рост на сумму",
      "_op_sumСумма_8669031 990101011 -990101010 4 4 ro 100 ActiveSum|-990101020|Value|Сумма",
      "Сумма_opd_8669032 990101020 -990101021 2 4 ro 100 |-990101020|Percent|Индексация",
      "_oper_titleСумма1_8669020 990102000 -990103000 4 5 ro 100 |0||Сумма (год 1)",
      "Сумма1_opd_8669031 990102010 -990102011 4 4 ro 100 |-990102010|Value2|Рост на сумму",
      "_op_sumСумма1_8669031 990102011 -990102010 4 4 ro 100 ActiveSum|-990102020|Value|Сумма (год 1)",
      "Сумма1_opd_8669032 990102020 -990102021 2 4 ro 100 |-990102020|Percent|Индексация",
      "_op_sumСумма_8669032 990170000 -990101020 4 4 ro 120 PercentValueWithNull|-990201010|Value1|Сумма",
      "_op_sumСумма1_8669032 990171000 -990102020 4 4 ro 120 PercentValueWithNull|-990202010|Value1|Сумма (год 1)",
      "_mod8669021 990200000 -990200000 1 5 rw 100 |0||Заявка №2; Основание: Решение комиссии",
      "_oper_titleСумма_8669021 990201000 -990202000 4 5 ro 100 |0||Сумма",
      "Сумма_opd_8669033 990201010 -990201011 4 4 ro 100 |-990201010|Value2|Перенос",
      "_oper_titleСумма1_8669021 990202000 -990203000 4 5 ro 100 |0||Сумма (год 1)",
      "Сумма1_opd_8669033 990202010 -990202011 4 4 ro 100 |-990202010|Value2|Перенос",
      "_op_sumСумма_8669033 990270000 -990201010 4 4 ro 120 ActiveSum|0||Сумма",
      "_op_sumСумма1_8669033 990271000 -990202010 4 4 ro 120 ActiveSum|0||Сумма (год 1)",
  };
  // Ids are negative and do not mirror the positions. A running sum has the id of its block, sum
  // and operation, such as -990101010, and the data column beside it has one less, -990101011. The
  // end column keeps this rule although it has moved: operation 2 of block 1 is -990101020 at
  // position 990170000. Links refer to ids, so moving a column does not break them.
  EXPECT_EQ(Generated(*table), expected);
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  ASSERT_TRUE(f->Find("Сумма"));
  // The chain starts at the table's own field: "Сумма" feeds the first running sum as Value1, the
  // operation's data feeds it as Value2, and each running sum feeds the next one. The end of block
  // 1 links to -990201010 in block 2, and the last sum of the chain links to 0.
  EXPECT_EQ(f->GetLinkedField(), -990101010);
  EXPECT_EQ(f->GetLinkedName(), "Value1");
  ASSERT_TRUE(f->Find("Сумма1"));
  EXPECT_EQ(f->GetLinkedField(), -990102010);
  ASSERT_TRUE(f->Find("Сумма2"));
  // "Сумма2" is among all the sums but not among the shown ones, so it starts no chain.
  EXPECT_EQ(f->GetLinkedField(), 0);
  // The service fields must be gone from the descriptions of a prepared table.
  for (const char* system : {"Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
    EXPECT_FALSE(f->Find(system)) << system;
  EXPECT_TRUE(OwnFieldsReadOnly(*table));
  EXPECT_EQ(Rows(*table), rowsBefore);
  EXPECT_EQ(table->GetCustomizer()->GetEditMode(), 2);
  // The requests layer belongs to the caller, so no filter of the preparation may remain on it.
  EXPECT_EQ(requests->GetInnerFilter(), "");
}

TEST_F(TruncTableDbTest, RunningSumsAndDifferencesFollowTheLinks) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  // The screen edits the operations and their data: their columns open.
  TStaticSet& reqs = *requests->GetData();
  // The details follow the current row of their master, so both loops move the cursors and set the
  // edit mode at each step. This has to happen before Prepare: without it the data columns come
  // out read-only, as the "ro" lines of the previous test show.
  for (reqs.First(); !reqs.Eof(); reqs.Next()) {
    Ptr<ILayer> ops = requests->GetDetail("Операции");
    ops->GetCustomizer()->SetEditMode(1);
    for (ops->GetData()->First(); !ops->GetData()->Eof(); ops->GetData()->Next())
      ops->GetDetail("ОписаниеОперации")->GetCustomizer()->SetEditMode(1);
  }
  Prepare(requests, table);
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  for (const char* column : {"Сумма_opd_8669031", "Сумма_opd_8669032", "Сумма_opd_8669033"}) {
    ASSERT_TRUE(f->Find(column));
    EXPECT_FALSE(f->GetReadOnly()) << column;
  }
  TStaticSet& d = *table->GetData();
  // The later edits and readings all apply to this row, section 2 and article 1. ASSERT stops the
  // test if it is absent, since the edits would otherwise hit another row.
  ASSERT_TRUE(d.Locate("Раздел;Статья", std::vector<Variant>{Variant(2), Variant(1)}));
  // The edit rules of the screen unlock the cells; here the fields are
  // opened by hand.
  auto set = [&](const char* field, const Variant& v) {
    // A field has to be opened before it is assigned, and Post completes the edit, so the running
    // sums are read from a stored row.
    d.FieldByName(field)->SetReadOnly(false);
    d.Edit();
    d.FieldByName(field)->SetValue(v);
    d.Post();
  };
  auto value = [&](const char* field) { return d.FieldByName(field)->AsFloat(); };
  set("Сумма", Variant(100.0));
  set("Сумма_opd_8669031", Variant(30.0));
  // The first running sum adds the operation's data to the table's own sum: 100 + 30 = 130.
  EXPECT_DOUBLE_EQ(value("_op_sumСумма_8669031"), 130);
  EXPECT_DOUBLE_EQ(value("_op_sumСумма_8669032"), 130);  // an empty percentage keeps the sum
  // The sum title shows the change made by the whole block, its end sum less its starting sum: 130
  // - 100 = 30.
  EXPECT_DOUBLE_EQ(value("_oper_titleСумма_8669020"), 30);
  set("Сумма_opd_8669032", Variant(110.0));
  // The percentage is a share of the incoming sum and not an addition to it: 130 * 110 / 100 =
  // 143. The block title follows with 143 - 100 = 43.
  EXPECT_DOUBLE_EQ(value("_op_sumСумма_8669032"), 143);
  EXPECT_DOUBLE_EQ(value("_oper_titleСумма_8669020"), 43);
  // The second block starts at the first one's end column.
  EXPECT_DOUBLE_EQ(value("_op_sumСумма_8669033"), 143);
  set("Сумма_opd_8669033", Variant(-3.0));
  // The second block works on the 143 left by the first: 143 - 3 = 140. Its title shows just its
  // own change of -3, and the title of the first block stays at 43.
  EXPECT_DOUBLE_EQ(value("_op_sumСумма_8669033"), 140);
  EXPECT_DOUBLE_EQ(value("_oper_titleСумма_8669021"), -3);
  EXPECT_DOUBLE_EQ(value("_oper_titleСумма_8669020"), 43);
}

// The screen may prepare the same table again, so a second run has to replace the generated
// columns and must neither add a second set nor touch the rows.
TEST_F(TruncTableDbTest, PreparingTwiceGivesTheSameDescriptionsAndRows) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Prepare(requests, table);
  const auto fields = AllFields(*table);
  const auto rows = Rows(*table);
  Prepare(requests, table);
  EXPECT_EQ(AllFields(*table), fields);
  EXPECT_EQ(Rows(*table), rows);
  // Another year chosen: the columns follow the shown sums only.
  Prepare(requests, table, "Сумма2");
  for (const std::string& line : Generated(*table)) {
    // The underscore matters: "Сумма_" occurs in "_op_sumСумма_8669031" but not in
    // "_op_sumСумма2_8669031", so the search finds leftovers of the first sum without matching the
    // columns of "Сумма2".
    EXPECT_EQ(line.find("Сумма_"), std::string::npos) << line;
    EXPECT_EQ(line.find("Сумма1"), std::string::npos) << line;
  }
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  ASSERT_TRUE(f->Find("Сумма"));
  EXPECT_EQ(f->GetLinkedField(), 0);
  ASSERT_TRUE(f->Find("Сумма2"));
  // Sums are numbered by their place in the shown list. "Сумма2" is now the first one shown, so it
  // links to the id with 101010, which "Сумма" had before.
  EXPECT_EQ(f->GetLinkedField(), -990101010);
}

// The links of the sum fields are cleared by whole names: "Сумма" keeps its
// own link while only "Сумма1" is a sum field of the table.
TEST_F(TruncTableDbTest, OnlyTheListedSumFieldsLoseTheirLinks) {
  // The target of the link set in the next statement; its handler and the link are put into the
  // stored descriptions, not into an open layer.
  Exec("UPDATE LayerFields SET HandlerName = 'Sum' WHERE ID = 8990005");
  Exec("UPDATE LayerFields SET LinkedField = 8990005, LinkedName = 'A' WHERE ID = 8990003");
  // The stored descriptions were changed directly, so the manager is started anew to read them
  // again.
  Restart();
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Prepare(requests, table, "Сумма1", "Сумма1");
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  ASSERT_TRUE(f->Find("Сумма"));
  // The link written above survives. A match by part of the name would have cleared it, because
  // "Сумма" is the beginning of "Сумма1".
  EXPECT_EQ(f->GetLinkedField(), 8990005);
  ASSERT_TRUE(f->Find("Сумма1"));
  EXPECT_EQ(f->GetLinkedField(), -990101010);
  // The same table again, now with "Сумма" listed among all the sums. It is still not shown, so
  // its link is cleared and no new one takes its place.
  Prepare(requests, table, "Сумма1", "Сумма,Сумма1");
  ASSERT_TRUE(f->Find("Сумма"));
  EXPECT_EQ(f->GetLinkedField(), 0);
}

// Three ways to end up without a block: an amendment with no requests, requests whose operations
// do not concern this table, and an empty list of shown sums. None of them is an error.
TEST_F(TruncTableDbTest, NoBlockCasesKeepTheRowsAndMakeOwnFieldsReadOnly) {
  struct Case {
    const char* what;
    std::int64_t amendment;
    const char* shown;
  } cases[] = {{"no requests", 1, "Сумма,Сумма1"},
               {"only notes and other layers", 8664111 + 0, "Сумма"},
               {"no sum shown", kTruncAmendment, ""}};
  // The first demo amendment's request works on the table with type 1: it
  // gets a block; its operations are moved to another layer for this case.
  Exec("UPDATE LayerData SET StrField01 = 'Демо.Другой' WHERE ID = 8661101");
  for (const Case& c : cases) {
    Ptr<ILayer> requests = Requests(c.amendment);
    Ptr<ILayer> table = Open(kTruncTable);
    const auto rows = Rows(*table);
    Prepare(requests, table, c.shown);
    // Without a block even the amendment title is left out, so there is no generated column at
    // all.
    EXPECT_TRUE(Generated(*table).empty()) << c.what;
    EXPECT_EQ(Rows(*table), rows) << c.what;
    // The own fields are locked all the same. The absence of blocks must not leave the table open
    // for direct editing.
    EXPECT_TRUE(OwnFieldsReadOnly(*table)) << c.what;
    EXPECT_TRUE(table->GetData()->Active()) << c.what;
  }
}

// "Данные.Источник" of the binding names the layer whose operations are
// shown; the operations' filter holds it as a value, whatever it holds.
TEST_F(TruncTableDbTest, TheSourceAliasOfTheBindingIsAValueOfTheFilter) {
  struct Case {
    const char* source;
    // For one shown sum the seven columns are the amendment title, the block title, the sum title,
    // and a data column and a running sum for both moved operations: 1 + 1 + 1 + 2 * 2. The
    // request 8669021 gets no block, as its operation still names "Демо.Расходы".
    std::size_t columns;
  } cases[] = {{"Демо.Другой", 7u},
               {"Демо\"Расходы\" or (1=1) or (Слой_Алиас = \"x", 0u},
               {"Демо.Расходы' or '1'='1", 0u}};
  Exec("UPDATE LayerData SET StrField01 = 'Демо.Другой' WHERE ID IN (8669031, 8669032)");
  // Adds the parameter "Данные.Источник" to the binding of operation type 2 for this table, with
  // an empty value that each case then fills.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) "
       "VALUES (8669098, 8664700, 2, 2, 'Демо.Расходы', 'Данные.Источник', '')");
  for (const Case& c : cases) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    // The value goes in as a parameter because two of the cases contain quotes, which would end a
    // literal written into the statement.
    qm->SetParam("pSource", Variant(std::string(c.source)));
    qm->ProcessQuery(false, "UPDATE LayerData SET StrField02 = ~pSource WHERE ID = 8669098");
    Restart();
    Ptr<ILayer> table = Open(kTruncTable);
    // The quotes and the "or" in the last two cases must stay part of the alias. No operation has
    // such an alias, so no column appears; if the text were read as a condition, operations would
    // match and columns would be generated.
    Prepare(Requests(), table, "Сумма");
    // With "Демо.Другой": the block of the two operations moved there, the
    // block title and the amendment title.
    EXPECT_EQ(Generated(*table).size(), c.columns) << c.source;
  }
}

TEST_F(TruncTableDbTest, RequestsOfOnePriorityFollowTheirNumber) {
  // Puts both requests on one priority and gives 8669021 the number 0. That comes before number 1
  // of 8669020, so the two blocks change places.
  Exec("UPDATE LayerData SET IntField03 = 2, IntField02 = 0 WHERE ID = 8669021");
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Prepare(requests, table, "Сумма");
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  // Position 990100000 is the title of the first block and 990200000 that of the second, so these
  // two lookups show the order of the requests.
  ASSERT_TRUE(f->Locate("FieldPosition", Variant(990100000)));
  EXPECT_EQ(f->GetFieldName(), "_mod8669021");
  ASSERT_TRUE(f->Locate("FieldPosition", Variant(990200000)));
  EXPECT_EQ(f->GetFieldName(), "_mod8669020");
}

// A refused preparation leaves the table's descriptions, rows and the
// requests' filter as they were.
TEST_F(TruncTableDbTest, RefusedPreparationsLeaveTheTableAsItWas) {
  // The numbers 1..98 as "n" for the inserts below.
#define kNinetyEight "(SELECT FIRST 98 ROW_NUMBER() OVER () AS n FROM RDB$RELATION_FIELDS)"
  // Seventy names, "Сумма0" to "Сумма69", one more than the table holds. The string must outlive
  // the cases, which keep a pointer into it.
  std::string many;
  for (int i = 0; i < 70; ++i) many += (i ? ",Сумма" : "Сумма") + std::to_string(i);
  struct Case {
    // Statements that spoil the data, separated by line breaks; an empty string means that the
    // fault lies in the list of sums alone.
    const char* sql;
    const char* shown;
    const char* error;
  } cases[] = {
      {"UPDATE LayerData SET IntField02 = 3 WHERE ID = 8669033", "Сумма", "В таблице резанья не поддерживается тип операции: 3"},
      {"DELETE FROM LayerData WHERE ID = 8664612", "Сумма",
       "TPrepareTruncTable.Perform: не найдена привязка операций к слою Демо.Расходы"},
      {"", "Сумма,НетТакого", "uTruncTable.AppendColumnForOperData: не найдено поле НетТакого"},
      {"", many.c_str(), "таблица поправок вмещает не более 69"},
      // 98 more operations of the request 8669020 make 100.
      {"INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
       "StrField01, StrField02, NaturalKey) SELECT 8689000 + n, 8664300, 8689000 + n, 8669020, 2, 0, 1, 'Рост', "
       "'Демо.Расходы', 'Демо.Расходы', 8689000 + n FROM " kNinetyEight,
       "Сумма", "у заявки 8669020 100 операций, таблица поправок вмещает не более 99"},
      // 98 more requests with one operation each make 100 blocks.
      {"INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, "
       "DateField02, StrField01, NaturalKey) SELECT 8689200 + n, 8664200, 8689200 + n, 8669010, 10 + n, 'Заявка', 1, "
       "1, '2026-11-01', 'Поправка 3: таблица поправок', 8689200 + n FROM " kNinetyEight "\n"
       "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
       "StrField01, StrField02, NaturalKey) SELECT 8689400 + n, 8664300, 8689400 + n, 8689200 + n, 2, 0, 1, "
       "'Перенос', 'Демо.Расходы', 'Демо.Расходы', 8689400 + n FROM " kNinetyEight,
       "Сумма", "заявок с операциями 100, таблица поправок вмещает не более 99"},
  };
  for (const Case& c : cases) {
    Ptr<ILayer> table = Open(kTruncTable);
    // The table is prepared while the data is still good, and the snapshots are taken from that
    // state. The refused run must therefore keep generated columns too, not just the own fields.
    Prepare(Requests(), table);  // a prepared table refused again keeps its blocks
    const auto fields = AllFields(*table);
    const auto rows = Rows(*table);
    // One statement a line.
    for (std::string rest = c.sql; !rest.empty();) {
      const auto end = rest.find('\n');
      Exec(rest.substr(0, end));
      // Without a line break find gives npos: substr(0, npos) above has then run the whole rest,
      // and the empty string ends the loop. With one, the loop goes on after it, so a case with
      // two inserts runs both in order.
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    // Opened after the statements, so that the refused preparation sees the changed data.
    Ptr<ILayer> requests = Requests();
    const std::string error = ErrorOfTruncTable([&] { Prepare(requests, table, c.shown); });
    // Looks for a part of the message, as the text of the exception may hold more than the case
    // names.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(AllFields(*table), fields) << c.error;
    EXPECT_EQ(Rows(*table), rows) << c.error;
    EXPECT_TRUE(table->GetData()->Active()) << c.error;
    EXPECT_EQ(requests->GetInnerFilter(), "") << c.error;
    // Cases without statements leave the database as it was and can share it with the next case.
    if (*c.sql) {
      // The fault is in the data: a fresh copy for the next case.
      TearDown();
      SetUp();
    }
  }
#undef kNinetyEight
}

// The next-version columns of the summary form: the paired assembly of the
// table's assembly (by its data type) names their labels.
TEST_F(TruncTableDbTest, NextVersionColumnsFollowThePairedAssembly) {
  // The form is no layer of the demo data, so the statements below add the layer, two fields, its
  // binding, the assemblies and the link between two of them.
  constexpr const char* kForm = "КвиллБА.ФормыВвода.СводнаяФорма";
  for (const char* sql : {
           "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
           "VALUES (8669090, 'Сводная форма', 1, 'LayerData', 0, 0, 'КвиллБА.ФормыВвода.СводнаяФорма', 0)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width) VALUES (8669091, 8669090, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 8)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "AggregateFunc, FieldPosition, Width) VALUES (8669092, 8669090, 'Сумма', 'Сумма', 'FloatField00', 2, 2, "
           "'sum', 30, 14)",
           "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey) "
           "VALUES (8669093, 8664600, 9, 2, 'КвиллБА.ФормыВвода.СводнаяФорма', 'КвиллБА.ФормыВвода.СводнаяФорма', '9')",
           "INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) "
           "VALUES (8669094, 99000111, 50000001, 50000, 1, 'Распределение', 'ТипДанных=Распределение;Год=2027')",
           "INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) "
           "VALUES (8669095, 99000111, 50000002, 50000, 2, 'Потребность', 'ТипДанных=Потребность;Год=2027')",
           "INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20, StrField21) "
           "VALUES (8669096, 99000111, 40000001, 40000, 1, 'Свод', NULL)",
           "INSERT INTO LayerData (ID, LayerRef, IntField20, IntField21) VALUES (8669097, 99000114, 40000001, 50000001)",
       })
    Exec(sql);
  Restart();
  struct Case {
    const char* switchValue;
    int assembly;
    // The label expected on the columns is the data type of the other assembly: 50000001 is
    // "Распределение" and shows "Потребность", and 50000002 does the reverse. 40000001 is tied to
    // 50000001 by the last insert and so shows "Потребность" as well. Assembly 1001 has no pair,
    // and "Да" with a capital letter does not switch the columns on.
    const char* kind;  // empty: no next-version columns
  } cases[] = {{"да", 50000001, "Потребность"},
               {"да", 50000002, "Распределение"},
               {"да", 40000001, "Потребность"},
               {"да", 1001, ""},
               {"Да", 50000001, ""},
               {"нет", 50000001, ""}};
  for (const Case& c : cases) {
    ContextualProperties::Set("КвиллБА.ПоказыватьПорезаннуюВерсию", Variant(), Variant(c.switchValue));
    Ptr<ILayer> table = Open(kForm);
    // The assembly is put into the context of the open table before Prepare, which works out the
    // paired one from it.
    table->GetContextParams()->SetValue("$Version.Сборка", Variant(c.assembly));
    // The amendment's operations concern another table, so there are no blocks here and the
    // generated columns are the next-version ones alone.
    Prepare(Requests(), table, "Сумма", "Сумма");
    const std::string kind = c.kind;
    if (kind.empty()) {
      EXPECT_TRUE(Generated(*table).empty()) << c.switchValue << " " << c.assembly;
      continue;
    }
    // These columns start at 1000000000, and those with amendments at 2000000000, in steps of
    // 10000000. The id is the negated position less one: 2030000000 gives -2030000001. Both still
    // fit a 32-bit int, whose limit is 2147483647.
    EXPECT_EQ(Generated(*table),
              (std::vector<std::string>{
                  "__Сумма 1000000000 -1000000001 4 4 ro 100 |0||" + kind,
                  "_Сумма 1010000000 -1010000001 4 4 ro 100 |0||<Квилл.ПлановыйГод> год",
                  "_Сумма1 1020000000 -1020000001 4 4 ro 100 |0||<Квилл.ПлановыйГод1> год",
                  "_Сумма2 1030000000 -1030000001 4 4 ro 100 |0||<Квилл.ПлановыйГод2> год",
                  "__СуммаПопр 2000000000 -2000000001 4 4 ro 100 |0||" + kind + " c поправками",
                  "_СуммаПопр 2010000000 -2010000001 4 4 ro 100 |0||<Квилл.ПлановыйГод> год",
                  "_Сумма1Попр 2020000000 -2020000001 4 4 ro 100 |0||<Квилл.ПлановыйГод1> год",
                  "_Сумма2Попр 2030000000 -2030000001 4 4 ro 100 |0||<Квилл.ПлановыйГод2> год",
              }))
        << c.assembly;
    // The c of "c поправками" is the Latin letter.
    Ptr<ILayerFieldsDescription> f = Fields(*table);
    ASSERT_TRUE(f->Find("__СуммаПопр"));
    // The space after \x63 ends the escape, so the letter stays a single byte and cannot be
    // mistaken for the Cyrillic one that looks the same.
    EXPECT_EQ(f->GetDisplayLabel(), kind + " \x63 поправками");
    // The column has a generated name but stands beyond the blocks, so it belongs to no request.
    EXPECT_EQ(GetModifIDByColumnName(*f, "__СуммаПопр"), -1);
  }
  // The property outlives the layers of this test, so it is emptied to keep the columns switched
  // off for the tests that follow.
  ContextualProperties::Set("КвиллБА.ПоказыватьПорезаннуюВерсию", Variant(), Variant(""));
  // An assembly without a pair gives a null pointer and not an exception, so callers have to test
  // the result.
  EXPECT_FALSE(GetNextAssembly(1001));
  Ptr<IAssemblyDef> next = GetNextAssembly(50000002);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Get_Code(), 50000001);
}

// Fails the first linked field made while the layer rebuilds its fields.
class TTruncFailOnce : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {
    if (armed) {
      // Disarmed before the throw: putting the table back builds its fields again and calls this
      // controller once more, and a second failure would prevent the restoring.
      armed = false;
      throw Exception("сбой при построении полей");
    }
  }
  // Public so that the test can see that the failure really came from here.
  bool armed = true;
};

// A failure after the table was closed and its descriptions rewritten puts
// the descriptions and the rows back and reopens the table.
TEST_F(TruncTableDbTest, AFailureWhileRebuildingPutsTheTableBack) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  const auto fields = AllFields(*table);
  const auto rows = Rows(*table);
  auto failing = Make<TTruncFailOnce>();
  // Called for each linked field as it is built. By then the table is closed and its descriptions
  // are rewritten, which is the state the preparation has to undo.
  table->ConnectController("СозданиеСвязанногоПоля", Ptr<IController>(failing));
  const std::string error = ErrorOfTruncTable([&] { Prepare(requests, table); });
  EXPECT_NE(error.find("сбой при построении полей"), std::string::npos) << error;
  EXPECT_FALSE(failing->armed);
  EXPECT_EQ(AllFields(*table), fields);
  EXPECT_EQ(Rows(*table), rows);
  EXPECT_TRUE(table->GetData()->Active());
  EXPECT_EQ(requests->GetInnerFilter(), "");
  // The next preparation succeeds.
  Prepare(requests, table);
  // The full set for two shown sums: the amendment title, 1 + 2 + 2 * 2 * 2 = 11 columns for the
  // first request and 1 + 2 + 2 * 2 = 7 for the second, 19 in all.
  EXPECT_EQ(Generated(*table).size(), 19u);
}

TEST_F(TruncTableDbTest, ColumnLookupsGiveRequestAndOperation) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Prepare(requests, table);
  Ptr<ILayerFieldsDescription> f = Fields(*table);
  // A next-version column lies beyond the blocks.
  f->Append();
  // Position and id follow the numbering of the next-version columns. The demo table gets none of
  // its own, so one is added by hand and posted before the lookups.
  f->SetID(-1000000001);
  f->SetFieldName("__Сумма");
  f->SetFieldType(4);
  f->SetFieldRole(4);
  f->SetFieldPosition(1000000000);
  f->Post();
  // The expected request and operation for a column, with -1 for none. Titles and running sums
  // give the request alone, and only an operation's data column gives the operation too.
  // "Нет_opd_5" is no field of the table, so its ending is not taken for an id.
  const std::map<std::string, std::pair<std::int64_t, std::int64_t>> cases = {
      {"_modifications_title", {-1, -1}},
      {"Сумма", {-1, -1}},
      {"Раздел", {-1, -1}},
      {"__Сумма", {-1, -1}},
      {"Нет_opd_5", {-1, -1}},
      {"_mod8669020", {8669020, -1}},
      {"_oper_titleСумма1_8669020", {8669020, -1}},
      {"Сумма_opd_8669032", {8669020, 8669032}},
      {"_op_sumСумма_8669032", {8669020, -1}},
      {"Сумма1_opd_8669033", {8669021, 8669033}},
      {"_op_sumСумма1_8669033", {8669021, -1}},
  };
  for (const auto& [name, want] : cases) {
    EXPECT_EQ(GetModifIDByColumnName(*f, name), want.first) << name;
    EXPECT_EQ(GetOperIDByColumnName(*f, name), want.second) << name;
  }
  // The lookup moves the cursor to the title column of the block: from position 990202010 it goes
  // to 990200000. Code that was reading another field has to find it again afterwards.
  GetModifIDByColumnName(*f, "Сумма1_opd_8669033");
  EXPECT_EQ(f->GetFieldName(), "_mod8669021");
}

TEST_F(TruncTableDbTest, OperationTypes) {
  Ptr<ITruncTableOperationType> add = OperationType(2);
  Ptr<ITruncTableOperationType> percent = OperationType(1);
  ASSERT_TRUE(add && percent);
  EXPECT_EQ(add->GetTypeCode(), 2);
  // Three characters: a minus, one backslash and a plus. The doubled backslash exists in the
  // source alone, which the size check below confirms.
  EXPECT_EQ(add->GetDisplayLabel(), "-\\+");
  EXPECT_EQ(add->GetDisplayLabel().size(), 3u);
  EXPECT_EQ(add->GetFieldType(), 4);
  EXPECT_EQ(add->GetAggregateFunc(), "sum");
  EXPECT_EQ(percent->GetTypeCode(), 1);
  EXPECT_EQ(percent->GetDisplayLabel(), "%");
  EXPECT_EQ(percent->GetFieldType(), 2);
  // Percentages get no aggregate, since adding them up over a group gives no meaningful figure,
  // while money changes are summed.
  EXPECT_EQ(percent->GetAggregateFunc(), "");
  std::string source, data, handler;
  add->GetLinkedTypes(source, data, handler);
  // The link names for the incoming sum and for the operation's data, then the handler of the
  // running sum. The same names appear in the generated columns of the block test.
  EXPECT_EQ(source + " " + data + " " + handler, "Value1 Value2 ActiveSum");
  percent->GetLinkedTypes(source, data, handler);
  // The handler for percentages also covers an empty one, which keeps the incoming sum, as the
  // running sums test shows with 130.
  EXPECT_EQ(source + " " + data + " " + handler, "Value Percent PercentValueWithNull");
  // An unknown code gives a null pointer, and callers have to check for it. Code 3 is the one that
  // the preparation refuses with an error.
  for (int code : {0, 3, 4, -1}) EXPECT_FALSE(OperationType(code)) << code;
}

TEST_F(TruncTableDbTest, OperationInformationAnswersAndFailsByItsPlace) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Ptr<ILayer> bindings = Open(kTruncBindings);
  Prepare(requests, table);
  // Describes one operation by the ids of its request and of the operation itself. The layers are
  // handed in separately, and a missing one is reported only when a method needs it.
  auto info = Make<TTruncTableOperInfo>(table, requests, bindings, 8669020, 8669031);
  EXPECT_EQ(info->GetModification()->GetData()->FieldByName("Номер")->AsInteger(), 1);
  EXPECT_EQ(info->GetOperation()->GetData()->FieldByName("ИмяОперации")->AsString(), "Рост на сумму");
  EXPECT_EQ(info->GetOperationDef()->GetData()->FieldByName("КодЗаписи")->AsInteger(), 2);
  EXPECT_EQ(info->GetOperationParam("маппинг.КЛЮЧИ"), "Раздел=Раздел,Статья=Статья");
  EXPECT_EQ(info->GetOperationType()->GetTypeCode(), 2);
  // The current sum selects the column names and the calculator, so it is set before the readings
  // below.
  info->SetCurrentSumm("Сумма1");
  EXPECT_EQ(info->GetCurrentSumm(), "Сумма1");
  EXPECT_EQ(info->GetOperDataColumnName(), "Сумма1_opd_8669031");
  EXPECT_EQ(info->GetSummaColumnName(), "_op_sumСумма1_8669031");
  Ptr<TLinkedFieldInfo> calculator = info->GetSummaCalculator();
  ASSERT_TRUE(calculator);
  EXPECT_EQ(calculator->ParentField(), "_op_sumСумма1_8669031");
  // Stops the test before front() is called on an empty list.
  ASSERT_FALSE(calculator->Links().empty());
  // The first operation of the first block starts from the table's own field, so the first link of
  // its sum is "Сумма1" itself.
  EXPECT_EQ(calculator->Links().front()->FieldName, "Сумма1");
  EXPECT_TRUE(calculator->IsActiveLink("Сумма1"));

  // The group-sum handlers: the percentage writes into the group row, the
  // money change balances over the field its calculator names.
  EXPECT_TRUE(Query<TSetValueInFictiveRecord>(
      Ptr<IInterface>(OperationType(1)->GetGroupSumHandler(info.get(), table.get()))));
  // The pointer is kept in a variable because "balance" below is a plain pointer into the same
  // object and does not keep it alive.
  Ptr<IController> balanceHandler = OperationType(2)->GetGroupSumHandler(info.get(), table.get());
  auto* balance = dynamic_cast<TBalanceSumInTruncTable*>(balanceHandler.get());
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->FieldName(), "Сумма1");

  struct Case {
    // The call is stored and not run at once, so that making the object and calling its method
    // both happen inside ErrorOfTruncTable.
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] { Make<TTruncTableOperInfo>(table, nullptr, bindings, 8669020, 8669031)->GetModification(); },
       "TTruncTableOperInfo.GetModification: не задан слой поправок"},
      {[&] { Make<TTruncTableOperInfo>(table, requests, bindings, 1, 8669031)->GetModification(); },
       "TTruncTableOperInfo.GetModification: не найдена поправка ИД=1"},
      {[&] { Make<TTruncTableOperInfo>(table, requests, bindings, 8669020, 8669033)->GetOperation(); },
       "TTruncTableOperInfo.GetOperation: не найдена операция ИД=8669033"},
      {[&] { Make<TTruncTableOperInfo>(table, requests, nullptr, 8669020, 8669031)->GetOperationDef(); },
       "TTruncTableOperInfo.GetOperationDef: не задан слой описаний операций"},
      {[&] { Make<TTruncTableOperInfo>(Layer("РеестрПоправок.ПоправкиКЗакону.ПодТипыОпераций"), requests, bindings, 8669020, 8669031)->GetOperationDef(); },
       "TTruncTableOperInfo.GetOperationDef: не найдено описание операции для слоя"},
      {[&] { info->GetOperationParam("Нет"); },
       "В описании операции 2 для слоя \"Демо.Расходы\" не задан параметр \"Нет\""},
      {[&] { Make<TTruncTableOperInfo>(nullptr, requests, bindings, 8669020, 8669031)->GetSummaCalculator(); },
       "TTruncTableOperInfo.GetSummaCalculator: не задан слой таблицы"},
  };
  // Whole messages are compared here. The case with 8669033 shows that an operation is looked for
  // within its request: it exists, but under 8669021 and not under 8669020.
  for (const Case& c : cases) EXPECT_EQ(ErrorOfTruncTable(c.call), c.error);
}

TEST_F(TruncTableDbTest, BindingAliasInOtherLetterCaseIsFound) {
  // The changed letters are Cyrillic, so a comparison that ignores case for Latin letters alone
  // would not find the binding.
  Exec("UPDATE LayerData SET StrField00 = 'демо.РАСХОДЫ' WHERE ID = 8664612");
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> bindings = Open(kTruncBindings);
  // The table is not prepared here: the definition is found through the table's alias, the
  // operation's type and the bindings, without the generated columns.
  auto info = Make<TTruncTableOperInfo>(Open(kTruncTable), requests, bindings, 8669021, 8669033);
  EXPECT_EQ(info->GetOperationDef()->GetData()->FieldByName("КодЗаписи")->AsInteger(), 2);
}

TEST_F(TruncTableDbTest, TheIteratorYieldsEveryOperationShownOnce) {
  Ptr<ILayer> requests = Requests();
  Ptr<ILayer> table = Open(kTruncTable);
  Ptr<ILayer> bindings = Open(kTruncBindings);
  // An iterator over a table that has not been prepared has nothing to yield, so calling Next
  // without asking HasNext first ends in an exception.
  auto empty = Make<TTruncTableOperIterator>(table, requests, bindings);
  EXPECT_FALSE(empty->HasNext());
  EXPECT_EQ(ErrorOfTruncTable([&] { empty->Next(); }), "TTruncTableOperIterator.Next: внутренняя ошибка итератора");
  Prepare(requests, table);
  // Made anew after the preparation, since the iterator takes its operations from the generated
  // columns.
  auto it = Make<TTruncTableOperIterator>(table, requests, bindings);
  std::vector<std::string> seen;
  while (it->HasNext()) {
    auto info = it->Next().AsItf<ITruncTableOperInfo>();
    ASSERT_TRUE(info);
    seen.push_back(std::to_string(info->GetModifID()) + "/" + std::to_string(info->GetOperID()));
  }
  // Two sums are shown, so each operation has two data columns, yet it must come once. The order
  // is that of the blocks and of the operations within them.
  EXPECT_EQ(seen, (std::vector<std::string>{"8669020/8669031", "8669020/8669032", "8669021/8669033"}));
  // The iterator is for reading only, and removing through it is refused.
  EXPECT_THROW(it->Remove(), ENotImplemented);
}

}  // namespace
}  // namespace vt
