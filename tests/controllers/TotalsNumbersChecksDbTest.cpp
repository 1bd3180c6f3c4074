// Totals of a layer, numbering of records, value checks and run-time edits
// of layer descriptions over the demo database, through the names the layer
// controllers' unit registers: the demo layer "Демо.ЗначенияИИтоги" (keys
// Код, Год, Группа; a number per group; money A and B summed, C not;
// opening and closing dates) and the request lines, numbered per request on
// save.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/controllers/DescriptionEditControllers.h"
#include "lib/controllers/LastNumberController.h"
#include "lib/controllers/LayerTotalsControllers.h"
#include "lib/controllers/ValueCheckControllers.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Records of this layer sit in LayerData under LayerRef 8687100, which is how the SQL below
// reaches them without going through the layer.
constexpr const char* kValues = "Демо.ЗначенияИИтоги";
// Its records have LayerRef 1110. By the statements below, IntField00 holds the request and
// IntField05 the line number.
constexpr const char* kLines = "Бюджет.Заявки.Строки";

// Turns an expected exception into text, so a test can compare the message itself. The marker "<no
// error>" stands for a normal return; it differs from an empty string, so an exception with an
// empty message would still be told apart. Only std::exception is caught, and anything else goes
// on to the test framework.
std::string ErrorOfTotalsNumbersChecks(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Controllers take layers as interface values in their parameter bag, so the pointer is cast to
// IInterface before it is wrapped in a Variant.
Variant ItfOf(ILayer* layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer))); }

// Every test runs on its own copy of one database built for the whole suite. Tests may therefore
// delete or commit records freely, and the expected numbers always start from the same demo data.
class TotalsNumbersChecksDbTest : public layertest::TDemoManagerCase {
 protected:
  // Building the database once and copying it for each test keeps the set-up short. The template
  // itself must not be changed by a test, since later copies would carry the change.
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("totals-numbers-checks"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The callback registers what the tests rely on beyond the base case: the condition
    // constructor, the access used for saving layers and the save builders.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void TearDown() override {
    // Each property that a test here sets has to be in this list. A closing-date switch or range
    // limit left behind could change the outcome of the next test.
    for (const char* p : {"Платформа.ОтключитьКонтрольПоДатеЗакрытия", "Демо.ЗначенияИИтоги:НачалоДиапазона",
                          "Демо.ЗначенияИИтоги:ОкончаниеДиапазона", "ОбщееНачалоДиапазона", "ОбщееОкончаниеДиапазона"})
      SystemProperties::Set(p, "");
    // The base class is torn down last, after the properties have been cleared.
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // The manager is shared with the layers, so parameters bound by an earlier query are dropped
    // before this text runs.
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Returns the first field of the first row, or a null Variant when the query gives no rows.
  // Passing true asks for a result set, while Exec passes false for statements without one.
  Variant Scalar(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->IsEmpty() ? Variant() : rows->Fields(0)->Value();
  }
  // Opens the layer with an empty set of variables, so no context narrows the records that are
  // read.
  Ptr<ILayer> Opened(const char* alias) {
    Ptr<ILayer> layer = Layer(alias);
    layer->Open(CoVariables::Create(), false);
    return layer;
  }
  // Creates the controller by its registered name and performs it on a new bag. The same bag is
  // returned because some controllers write their answer into it, such as kResultParam or
  // "МаппингПолей".
  static Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Appends a record of the values layer and posts it.
  static void AddValue(TStaticSet& d, const Variant& group, int code = 9) {
    // The field "Номер" is left unset on purpose: a record that already has a number is skipped by
    // the numbering controller.
    d.Append();
    d.FieldByName("Код")->SetAsInteger(code);
    d.FieldByName("Год")->SetAsInteger(2026);
    d.FieldByName("Группа")->SetValue(group);
    d.Post();
  }
  // Finds the line by its type rather than its position, and moves the current record of the
  // totals while doing so. A missing line is reported as a failure but does not stop the test; -1
  // is there only to give the caller a value.
  static double TotalOf(TStaticSet& totals, int type, const char* field) {
    for (totals.First(); !totals.Eof(); totals.Next())
      if (totals.FieldByName(kTotalTypeField)->AsInteger() == type) return totals.FieldByName(field)->AsFloat();
    ADD_FAILURE() << "no total line of type " << type;
    return -1;
  }

  // Path of the suite's template, set before the first test and removed after the last one. It is
  // static because the suite-level set-up has no test object to keep it in.
  static inline std::string template_;
};

// ---- totals ------------------------------------------------------------------------

TEST_F(TotalsNumbersChecksDbTest, TotalsSumTheMoneyFieldsOfBothTypesAndFollowEveryChange) {
  Ptr<ILayer> source = Opened(kValues);
  TStaticSet& d = *source->GetData();
  // The totals layer takes the source's fields and "_total_type".
  Ptr<ILayer> totalsLayer = Layer("НСИ.ВидыРасходов");
  // Preparing has to come before any calculation, since it gives the totals layer its fields. The
  // layer passed in is of another kind, which shows that its own fields are replaced:
  // "Наименование" is gone afterwards.
  Run(kPrepareTotalsLayerName, {{kLayerParam, ItfOf(source.get())}, {kTotalsLayerParam, ItfOf(totalsLayer.get())}});
  TStaticSet& totals = *totalsLayer->GetData();
  ASSERT_TRUE(totals.Active());
  ASSERT_TRUE(totals.FindField(kTotalTypeField));
  ASSERT_TRUE(totals.FindField("A"));
  EXPECT_FALSE(totals.FindField("Наименование"));

  std::vector<TField*> sums;
  // The mapping is built from a clone, so walking through the fields cannot move the current entry
  // of the layer's own description.
  Ptr<ILayerFieldsDescription> fields = source->GetDescription()->GetFieldsDescription()->CloneDescription();
  // "default=false" stops fields from being copied by name, so only the listed ones are filled. C
  // gets no entry and stays null in the totals.
  EXPECT_EQ(BuildTotalGroupMapping(*fields, totals, sums), "default=false;A=sum(A);B=sum(B)");
  EXPECT_EQ(sums.size(), 2u);

  // The types are bits: 1 asks for the line over all records, 2 for the line over the filtered
  // ones, and 3 for both.
  auto calc = [&](int types) {
    Run(kCalcTotalsByLayerName, {{kLayerParam, ItfOf(source.get())},
                                 {kTotalsLayerParam, ItfOf(totalsLayer.get())},
                                 {kTotalTypesParam, types}});
  };
  // Type 2 asks for a filter: without one, nothing.
  calc(2);
  // The type-2 line is left out altogether here, not added with zeros.
  EXPECT_EQ(totals.RecordCount(), 0);
  d.SetFilter("Группа = 'А'");
  d.SetFiltered(true);
  calc(3);
  ASSERT_EQ(totals.RecordCount(), 2);
  totals.First();
  EXPECT_EQ(totals.FieldByName(kTotalTypeField)->AsInteger(), 1);  // type 1 first
  // The three records hold 10, 20 and 30 in A, so all of them give 60. The filter on group "А"
  // keeps records 1 and 3, which give 10 + 30 = 40.
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "A"), 60);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "B"), 3);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "A"), 40);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "B"), 1);
  EXPECT_TRUE(totals.FieldByName("C")->IsNull());  // not summed
  // The source keeps its filter.
  EXPECT_EQ(d.Filter(), "Группа = 'А'");
  // Records 1 and 3 are still the visible ones, although the type-1 line had to count the hidden
  // record 2 as well.
  EXPECT_EQ(d.RecordCount(), 2);

  // A null sum becomes 0.
  d.SetFilter("Код = 3");
  calc(3);
  totals.First();
  // Record 3 is the only one in the filter and its B is null. The line must hold 0, because later
  // changes are added to this value.
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "B"), 0);
  EXPECT_FALSE(totals.FieldByName("B")->IsNull());

  // 10 -> 15 adds 5 to both lines; the cancel takes it back.
  d.SetFilter("Группа = 'А'");
  // The filter has changed again, so the type-2 line is rebuilt in full; the recalculation below
  // only applies the difference made by one record.
  calc(3);
  // Works on the source's current record, so the caller must stand on the changed record. The
  // cancel entry is put in the bag only when wanted, and reverses the direction of the difference.
  auto recalc = [&](bool cancel) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(source.get())}, {kTotalsLayerParam, ItfOf(totalsLayer.get())}});
    if (cancel) bag->Set_Value(kTotalsCancelParam, true);
    CreateController(kRecalcTotalsOnPostName)->Perform(bag.get());
  };
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  d.Edit();
  d.FieldByName("A")->SetAsFloat(15);
  d.Post();
  // Guards the precondition of the next call: posting must not have moved to another record, or
  // the difference would be taken from the wrong one.
  ASSERT_EQ(d.FieldByName("Код")->AsInteger(), 1);
  recalc(false);
  // The old 10 and the new 15 differ by 5. Record 1 is in both lines, so 60 becomes 65 and 40
  // becomes 45.
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "A"), 65);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "A"), 45);
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  // The cancel is counted before the record is reverted. After RevertRecord the new value 15 would
  // be gone, and there would be no difference left to take back.
  recalc(true);
  d.RevertRecord();
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "A"), 60);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "A"), 40);
  // A record outside the filter moves the type-1 line only.
  d.SetFiltered(false);
  // Filtering is switched off to reach record 2, but the filter text "Группа = 'А'" stays set, and
  // the type-2 line still follows it.
  ASSERT_TRUE(d.Locate("Код", Variant(2)));
  d.Edit();
  d.FieldByName("A")->SetAsFloat(25);
  d.Post();
  recalc(false);
  // Record 2 goes from 20 to 25, so only 60 + 5 = 65 changes. Its group is outside the filter both
  // before and after the edit.
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "A"), 65);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "A"), 40);
  // A record leaving the filter takes its old value out of the type-2 line.
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  d.Edit();
  d.FieldByName("Группа")->SetAsString("Б");
  d.FieldByName("A")->SetAsFloat(12);
  d.Post();
  recalc(false);
  // Record 1 goes from 10 to 12, so the type-1 line gets 65 + 2 = 67. The type-2 line loses the
  // old 10, not the new 12: 40 - 10 = 30.
  EXPECT_DOUBLE_EQ(TotalOf(totals, 1, "A"), 67);
  EXPECT_DOUBLE_EQ(TotalOf(totals, 2, "A"), 30);
}

TEST_F(TotalsNumbersChecksDbTest, TotalsLeaveGroupHeaderRowsOutAndNeedNoSummedField) {
  Ptr<ILayer> source = Opened(kValues);
  TStaticSet& d = *source->GetData();
  // The grid's grouping: real records and one header row with the fictive mark.
  d.Close();
  // The mark field is added while the set is closed and becomes part of it on the next open.
  AddFieldToDataSet<TLargeintField>(d, kAutoGroupDataField);
  d.Open();
  // If the reopened set holds no records, the layer reads them again, this time into a set that
  // has the mark field.
  if (d.IsEmpty()) source->Open(CoVariables::Create(), false);
  ASSERT_EQ(d.RecordCount(), 3);
  for (d.First(); !d.Eof(); d.Next()) {
    d.Edit();
    // Real records get a group value without the fictive mark, so the controller has to tell the
    // rows apart by the mark and not by whether the field is filled.
    d.FieldByName(kAutoGroupDataField)->SetAsLargeInt((1 << 20) + 0x40003);
    d.Post();
  }
  d.Append();
  d.FieldByName("Код")->SetAsInteger(99);
  d.FieldByName("A")->SetAsFloat(1000);
  // The header row has the same group value as the records but with the fictive mark set. Its 1000
  // would turn the total into 1060 if it were counted.
  d.FieldByName(kAutoGroupDataField)->SetAsLargeInt(SetGroupNodeInfo((1 << 20) + 0x40003, gniFictive, 1));
  d.Post();
  Ptr<ILayer> totalsLayer = Layer(kValues);
  Run(kPrepareTotalsLayerName, {{kLayerParam, ItfOf(source.get())}, {kTotalsLayerParam, ItfOf(totalsLayer.get())}});
  Run(kCalcTotalsByLayerName,
      {{kLayerParam, ItfOf(source.get())}, {kTotalsLayerParam, ItfOf(totalsLayer.get())}, {kTotalTypesParam, 1}});
  // 10 + 20 + 30 = 60, without the header's 1000.
  EXPECT_DOUBLE_EQ(TotalOf(*totalsLayer->GetData(), 1, "A"), 60);
  EXPECT_EQ(d.RecordCount(), 4);  // the header row is still shown

  // A source without summed money fields gives a line with its type only.
  Ptr<ILayer> kinds = Opened("НСИ.ВидыРасходов");
  Ptr<ILayer> kindTotals = Layer("НСИ.ВидыРасходов");
  Run(kPrepareTotalsLayerName, {{kLayerParam, ItfOf(kinds.get())}, {kTotalsLayerParam, ItfOf(kindTotals.get())}});
  Run(kCalcTotalsByLayerName,
      {{kLayerParam, ItfOf(kinds.get())}, {kTotalsLayerParam, ItfOf(kindTotals.get())}, {kTotalTypesParam, 3}});
  TStaticSet& t = *kindTotals->GetData();
  // Both types were asked for, but this source has no filter, so only the type-1 line appears.
  ASSERT_EQ(t.RecordCount(), 1);
  t.First();
  EXPECT_EQ(t.FieldByName(kTotalTypeField)->AsInteger(), 1);
  EXPECT_TRUE(t.FieldByName("Код")->IsNull());
  EXPECT_TRUE(t.FieldByName("Наименование")->IsNull());
  // Required entries are checked under the class name.
  EXPECT_NE(ErrorOfTotalsNumbersChecks([&] { Run(kCalcTotalsByLayerName, {{kLayerParam, ItfOf(kinds.get())}}); })
                .find("TCalcTotalsByLayer"),
            std::string::npos);
}

// ---- numbers -------------------------------------------------------------------------

TEST_F(TotalsNumbersChecksDbTest, NumbersComeFromTheDatabaseAndTheUnsavedRecordsOfTheGroup) {
  Ptr<ILayer> layer = Opened(kValues);
  TStaticSet& d = *layer->GetData();
  // Numbers the field "Номер" of the values layer; the extra entries add the grouping fields, the
  // all-records mode or the multiplier. An extra entry with the same name replaces the default,
  // which is how "ИмяПоля" is changed further down.
  auto number = [&](std::initializer_list<std::pair<std::string, Variant>> extra) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(layer.get())}, {"ИмяПоля", "Номер"}});
    for (const auto& [k, v] : extra) bag->Set_Value(k, v);
    CreateController(kSetLastNumberControllerName)->Perform(bag.get());
  };
  // Current record: one more than the group's maximum; a numbered record
  // is left alone.
  d.Append();
  d.FieldByName("Код")->SetAsInteger(10);
  d.FieldByName("Год")->SetAsInteger(2026);
  d.FieldByName("Группа")->SetAsString("Б");
  number({{"ПоляОграничений", "Группа"}});
  // The largest number stored in group "Б" is 3, so the new record gets 4.
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 4);
  number({{"ПоляОграничений", "Группа"}});
  // A second call would give a different result if the record were numbered again: its number has
  // to survive repeated calls.
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 4);
  d.Post();
  // A null key does not restrict: the largest of all.
  d.Append();
  d.FieldByName("Код")->SetAsInteger(11);
  number({{"ПоляОграничений", "Группа,Год"}});
  // Both key fields are null, so the maximum is taken over all records: 5 in group "А", which
  // gives 6.
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 6);
  d.Cancel();
  // A key holding a quote is a value, not SQL: a group of its own.
  d.Append();
  d.FieldByName("Код")->SetAsInteger(12);
  d.FieldByName("Группа")->SetAsString("А' or '1'='1");
  number({{"ПоляОграничений", "Группа"}});
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 1);
  d.Cancel();

  // All records: two unsaved records of a group get consecutive numbers,
  // another group starts from its own maximum (4, the unsaved one above);
  // "Множитель" shifts them. The layer's filter stays.
  AddValue(d, Variant("А"), 20);
  AddValue(d, Variant("Б"), 21);
  AddValue(d, Variant("А"), 22);
  d.SetFilter("Год = 2026");
  d.SetFiltered(true);
  // In this mode the controller goes through all the records instead of the current one, and every
  // unnumbered record takes part.
  number({{"ПоляОграничений", "Группа"}, {"ПроверитьВсеЗаписи", true}, {"Множитель", 10}});
  EXPECT_EQ(d.Filter(), "Год = 2026");
  EXPECT_TRUE(d.Filtered());
  // Moves to the record by its code under the filter that is still on. EXPECT is used because
  // ASSERT cannot return from a function that has a result.
  auto numberOf = [&](int code) {
    EXPECT_TRUE(d.Locate("Код", Variant(code)));
    return d.FieldByName("Номер")->AsInteger();
  };
  EXPECT_EQ(numberOf(20), 15);  // 10 + (5 + 1) - 1
  EXPECT_EQ(numberOf(22), 16);
  EXPECT_EQ(numberOf(21), 14);  // 10 + (4 + 1) - 1
  EXPECT_EQ(numberOf(1), 5);    // numbered already
  EXPECT_EQ(numberOf(10), 4);

  // A key field the layer does not have.
  d.Append();
  // The message names both the field and the layer. A misspelt grouping field must stop the
  // numbering, since ignoring it would number the record within a wider group.
  EXPECT_EQ(ErrorOfTotalsNumbersChecks([&] { number({{"ПоляОграничений", "K"}}); }),
            "Поле \"K\" не найдено в слое Демо.ЗначенияИИтоги");
  EXPECT_EQ(ErrorOfTotalsNumbersChecks([&] { number({{"ИмяПоля", "Нет"}}); }),
            "Поле \"Нет\" не найдено в слое Демо.ЗначенияИИтоги");
  d.Cancel();
}

TEST_F(TotalsNumbersChecksDbTest, AnEmptyTableStartsAtOneAndAnEmptyLayerIsLeftAlone) {
  // Empties the layer in this test's copy of the database before it is opened, so there is neither
  // a stored maximum nor a record to stand on.
  Exec("delete from LayerData where LayerRef = 8687100");
  Ptr<ILayer> layer = Opened(kValues);
  TStaticSet& d = *layer->GetData();
  // Nothing to number, no error.
  Run(kSetLastNumberControllerName, {{kLayerParam, ItfOf(layer.get())}, {"ИмяПоля", "Номер"}});
  d.Append();
  // Without "ПоляОграничений" the whole layer is one group. No number exists yet, so counting
  // starts at 1.
  Run(kSetLastNumberControllerName, {{kLayerParam, ItfOf(layer.get())}, {"ИмяПоля", "Номер"}});
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 1);
  d.Cancel();
  d.Append();
  Run(kSetLastNumberControllerName, {{kLayerParam, ItfOf(layer.get())}, {"ИмяПоля", "Номер"}, {"Множитель", 10}});
  // The cancelled record left no number behind, so the formula gives 10 + (0 + 1) - 1 = 10.
  EXPECT_EQ(d.FieldByName("Номер")->AsInteger(), 10);
  d.Cancel();
}

// The request lines are numbered per request on save. Another workplace
// saving a line of the same request at the same time holds the request's
// lock row: this save waits for it, fails once it ends (nothing stored, the
// line unnumbered again) and, saved again, takes the next number.
TEST_F(TotalsNumbersChecksDbTest, LinesAreNumberedOnSaveAndTwoWorkplacesNeverShareANumber) {
  Ptr<ILayer> lines = Opened(kLines);
  TStaticSet& d = *lines->GetData();
  ASSERT_TRUE(d.FindField("НомерСтроки"));
  // Adds a line to request 11002 without touching "НомерСтроки", which the save has to fill.
  auto addLine = [&](int kind) {
    d.Append();
    d.FieldByName("Заявка")->SetAsInteger(11002);
    d.FieldByName("ВидРасходов")->SetAsInteger(kind);
    d.FieldByName("Единица")->SetAsInteger(10201);
    d.FieldByName("Количество")->SetAsFloat(1);
    d.FieldByName("Сумма")->SetAsFloat(100);
    d.FieldByName("Примечание")->SetAsString("Строка");
    d.Post();
  };
  addLine(10002);
  // The ID is known before the save, so the same line can be looked up in the database after the
  // failed attempt and after the good one.
  const std::int64_t first = d.FieldByName("ID")->AsLargeInt();

  // The other workplace: its own connection and transaction.
  TDbSettings settings = config_.Database;
  // A separate connection is needed: a transaction on the layer's own connection would not make
  // the save wait.
  auto other = Make<TDatabase>(settings);
  other->Open();
  auto qm = Make<TQueryManager>(other);
  // The updates stay uncommitted until EndUpdates is called in the thread below. That open
  // transaction is what holds the lock row.
  qm->BeginUpdates();
  qm->ResetParams();
  // The values are added in the order of the question marks in the statement. Layer, upper-case
  // field name and key text must be exactly those the save uses, or it would take a different lock
  // row and not wait.
  qm->CheckParamData("LayerRef", TDbFieldType::Integer, 0, Variant(1110));
  qm->CheckParamData("FieldName", TDbFieldType::String, 63, Variant(std::string("НОМЕРСТРОКИ")));
  qm->CheckParamData("GroupKey", TDbFieldType::String, 250, Variant(std::string("Заявка=11002,")));
  // "update or insert" works whether or not the row is already there. In both cases the row
  // belongs to this transaction until it ends.
  qm->ProcessQuery(false, "update or insert into LayerNumberLocks (LayerRef, FieldName, GroupKey, TakenAt)"
                          " values (?, ?, ?, current_timestamp) matching (LayerRef, FieldName, GroupKey)");
  qm->ResetParams();
  // The other workplace takes number 3, the one this save would also have chosen, as the highest
  // number stored so far is 2.
  qm->ProcessQuery(false, "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField05)"
                          " values (8687090, 1110, 11002, 10003, 10201, 3)");
  // The commit comes from a second thread because the main one is blocked inside the save. The
  // delay gives the save time to reach the lock row first. From here until the join, only the
  // thread uses this query manager.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    qm->EndUpdates();
  });
  const std::string error = ErrorOfTotalsNumbersChecks([&] { lines->Commit(false); });
  // The thread is joined before the first check. A failed ASSERT leaves the test at once, and
  // destroying a thread that has not been joined ends the whole program.
  commit.join();
  EXPECT_NE(error, "<no error>");
  ASSERT_TRUE(d.Locate("ID", Variant(first)));
  // The number given during the failed save must be taken back. If it stayed, the line would count
  // as numbered and the next save would store a duplicate 3.
  EXPECT_TRUE(d.FieldByName("НомерСтроки")->IsNull());
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = " + std::to_string(first)).AsInt(), 0);

  lines->Commit(false);
  // The retry sees the committed 3 of the other workplace and takes 3 + 1 = 4.
  EXPECT_EQ(Scalar("select IntField05 from LayerData where ID = " + std::to_string(first)).AsInt(), 4);
  // Exactly one line has number 3, the one from the other workplace.
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 1110 and IntField00 = 11002 and IntField05 = 3")
                .AsInt(),
            1);
  // The next save numbers the next line; lines numbered already keep their numbers.
  addLine(10001);
  lines->Commit(false);
  EXPECT_EQ(Scalar("select max(IntField05) from LayerData where LayerRef = 1110 and IntField00 = 11002").AsInt(), 5);
  EXPECT_EQ(Scalar("select IntField05 from LayerData where ID = 11104").AsInt(), 2);
  // The query manager is released before the connection it works on is closed.
  qm = nullptr;
  other->Close();
}

// ---- checks ---------------------------------------------------------------------------

TEST_F(TotalsNumbersChecksDbTest, UniquenessGroupsByTheListedFieldsAndKeepsTheFilter) {
  // The names become the grouping keys, and each is also copied as a field of its own. With true
  // as the second argument the copies are left out and only the keys remain.
  EXPECT_EQ(TCheckUniqueOnAttributs::UniqueMapping("Код;Год;", false),
            "keys=Код,Год;Код=Код;Год=Год;default=false;insert=true");
  EXPECT_EQ(TCheckUniqueOnAttributs::UniqueMapping("Код;Год;", true), "keys=Код,Год;default=false;insert=true");
  // Each name has to end with a semicolon. "Год" has none after it and is dropped, so the check
  // would group by "Код" alone.
  EXPECT_EQ(TCheckUniqueOnAttributs::UniqueMapping("Код;Год", false), "keys=Код;Код=Код;default=false;insert=true");

  Ptr<ILayer> layer = Opened(kValues);
  TStaticSet& d = *layer->GetData();
  // Only one record is visible under this filter. A check that looked at visible records alone
  // could not find the duplicates expected below.
  d.SetFilter("Код = 1");
  d.SetFiltered(true);
  auto check = [&](const char* names, const char* values) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(layer.get())}, {"ПараметрыУникальности", names}});
    // A null pointer leaves the entry out of the bag, which selects the check without a condition;
    // the end of the message tells the two forms apart.
    if (values) bag->Set_Value("ЗначенияПараметровУникальности", values);
    return ErrorOfTotalsNumbersChecks([&] { CreateController(kCheckUniqueControllerName)->Perform(bag.get()); });
  };
  EXPECT_EQ(check("Код;", nullptr), "<no error>");
  EXPECT_EQ(check("Год;Группа;", nullptr), "<no error>");
  // Two records share a year, though their groups differ, so "Год;Группа;" passed and "Год;" does
  // not.
  EXPECT_EQ(check("Год;", nullptr),
            "Невозможно сохранить описание слоя, т.к. присутствуют одинаковые значения проверяемых параметров: "
            "Год;(Уникальность \"Параметры\")");
  // The second text limits which records are compared. Only one record has the year 2026, and the
  // two with equal years fall outside the condition; "Код > 0" brings them back in.
  EXPECT_EQ(check("Год;", "Год = 2026"), "<no error>");
  EXPECT_EQ(check("Год;", "Код > 0"),
            "Невозможно сохранить описание слоя, т.к. присутствуют одинаковые значения проверяемых параметров: "
            "Год;(Уникальность \"Параметры+Значения\")");
  EXPECT_EQ(d.Filter(), "Код = 1");
  EXPECT_TRUE(d.Filtered());
  EXPECT_EQ(d.RecordCount(), 1);
}

TEST_F(TotalsNumbersChecksDbTest, HandbookValuesMustBeValidTodayUnlessSwitchedOff) {
  Ptr<ILayer> handbook = Opened(kValues);
  TStaticSet& d = *handbook->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  const int today = TodayIntDate();
  // Writes a date, or clears it when given 0. Dates are whole numbers of the form year, month,
  // day: 29991231 is 31.12.2999.
  auto set = [&](const char* field, int date) {
    d.Edit();
    SetStoredText(*d.FieldByName(field), date == 0 ? std::string() : DateToStringEx(date));
    d.Post();
  };
  // The handbook's current record is the one checked, so the test stays on record 1 throughout.
  auto check = [&] {
    return ErrorOfTotalsNumbersChecks(
        [&] { Run(kCheckHandbookValueControllerName, {{"Справочник", ItfOf(handbook.get())}}); });
  };
  set("DateOpen", today);
  EXPECT_EQ(check(), "<no error>");  // valid from today
  set("DateClose", today);
  // The closing date is the first day on which the record no longer holds: closing today already
  // counts as expired, while opening today is valid.
  const std::string expired = check();
  // Only the beginning is compared, because the text goes on with the record's natural key.
  EXPECT_EQ(expired.rfind("Указано значение из справочника \"Значения и итоги\" с оконченным сроком действия!\r\n"
                          "Натуральный ключ записи: ",
                          0),
            0u)
      << expired;
  // The switch is compared with regard to case: "Да" leaves the check on, and only "да" turns it
  // off.
  SystemProperties::Set("Платформа.ОтключитьКонтрольПоДатеЗакрытия", "Да");
  EXPECT_EQ(check(), expired);
  SystemProperties::Set("Платформа.ОтключитьКонтрольПоДатеЗакрытия", "да");
  EXPECT_EQ(check(), "<no error>");
  SystemProperties::Set("Платформа.ОтключитьКонтрольПоДатеЗакрытия", "");
  set("DateClose", 0);
  set("DateOpen", 29991231);
  EXPECT_NE(check().find("\", не вступившее в силу!\r\nНатуральный ключ записи: "), std::string::npos);

  // The check connected to the choice from a handbook, on the layer and on
  // the details it makes later.
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  // Connecting subscribes the check to the layer's event, so an exception thrown by it comes out
  // of FireEvent and stops the choice.
  Run(kConnectCheckHBValueControllerName, {{"Детализация", ItfOf(requests.get())}});
  Ptr<IParamValues> choice = NewParams({{kLayerParam, ItfOf(requests.get())}, {"СлойСправочника", ItfOf(handbook.get())}});
  EXPECT_NE(ErrorOfTotalsNumbersChecks([&] { requests->FireEvent("ВыборЗаписиИзСправочника", choice.get()); })
                .find("не вступившее в силу!"),
            std::string::npos);
  set("DateOpen", 0);
  // The same bag is fired again. It carries the handbook layer and not a copy of the record, so
  // the cleared opening date is seen at once.
  EXPECT_EQ(ErrorOfTotalsNumbersChecks([&] { requests->FireEvent("ВыборЗаписиИзСправочника", choice.get()); }),
            "<no error>");
}

TEST_F(TotalsNumbersChecksDbTest, OpeningComesBeforeClosingAndDatesStayInTheirRange) {
  Ptr<ILayer> layer = Opened(kValues);
  TStaticSet& d = *layer->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  // The record stays in edit mode until the Cancel at the end, so the checks read values that have
  // not been posted.
  d.Edit();
  auto openClose = [&](const char* field) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(layer.get())}});
    // The controller is told which field is being changed through a reference to it, while the
    // other date is read from the same record.
    bag->Set_Value(kFieldParam, Variant(Ptr<IInterface>(NewLayerFieldRef(*d.FieldByName(field)))));
    return ErrorOfTotalsNumbersChecks([&] { CreateController(kCheckDateOpenCloseControllerName)->Perform(bag.get()); });
  };
  const std::string order = "Дата вступления в действие не может превышать или совпадать с датой закрытия.";
  SetStoredText(*d.FieldByName("DateOpen"), "01.03.2026");
  EXPECT_EQ(openClose("DateOpen"), "<no error>");  // no closing date
  SetStoredText(*d.FieldByName("DateClose"), "01.03.2026");
  // Equal dates are refused, whichever of the two fields is being changed. One day later,
  // 02.03.2026 against 01.03.2026, is enough to pass.
  EXPECT_EQ(openClose("DateOpen"), order);
  EXPECT_EQ(openClose("DateClose"), order);
  SetStoredText(*d.FieldByName("DateClose"), "02.03.2026");
  EXPECT_EQ(openClose("DateClose"), "<no error>");
  EXPECT_EQ(openClose("ДатаОтчета"), "<no error>");  // not a date of this check

  // "ИменаПолей" lists the fields under control, separated by commas; the field being changed is
  // checked only if it is in that list.
  auto range = [&](const char* field, const char* names) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(layer.get())}, {"ИменаПолей", names}});
    bag->Set_Value(kFieldParam, Variant(Ptr<IInterface>(NewLayerFieldRef(*d.FieldByName(field)))));
    return ErrorOfTotalsNumbersChecks(
        [&] { CreateController(kCheckDateInIntervalControllerName)->Perform(bag.get()); });
  };
  const std::string lead = "TCheckDateInIntervalController.Perform:";
  d.FieldByName("ДатаОтчета")->SetAsString("01.01.2026");
  // Neither limit is set, so both complaints are joined in one message instead of stopping at the
  // first.
  EXPECT_EQ(range("ДатаОтчета", "ДатаОтчета"),
            lead + "В свойсвах системы не указано начало диапазона В свойсвах системы не указано оконачание диапазона");
  EXPECT_EQ(range("ДатаОтчета", ""), lead + " Значение контролируемых полей пусто");
  // The start comes from the common property and the end from the layer's own, so each limit is
  // looked up separately.
  SystemProperties::Set("ОбщееНачалоДиапазона", "01.01.2026");
  SystemProperties::Set("Демо.ЗначенияИИтоги:ОкончаниеДиапазона", "31.12.2026");
  EXPECT_EQ(range("ДатаОтчета", "DateOpen,ДатаОтчета"), "<no error>");  // the start is inside
  d.FieldByName("ДатаОтчета")->SetAsString("31.12.2026");
  EXPECT_EQ(range("ДатаОтчета", "ДатаОтчета"), "<no error>");  // and the end
  d.FieldByName("ДатаОтчета")->SetAsString("01.01.2027");
  EXPECT_EQ(range("ДатаОтчета", "ДатаОтчета"),
            lead + "Введенная дата не соответсвует диапазону 01.01.2026 >> 31.12.2026");
  // The date is outside the range, yet it passes: names are compared with regard to case, so
  // "датаотчета" does not list this field.
  EXPECT_EQ(range("ДатаОтчета", "DateOpen,датаотчета"), "<no error>");  // not listed
  SystemProperties::Set("Демо.ЗначенияИИтоги:НачалоДиапазона", "32.13.2026");
  // The layer's own start is preferred to the common one. The common value is still a valid
  // 01.01.2026, but the bad text of the layer's property is what gets reported.
  EXPECT_EQ(range("ДатаОтчета", "ДатаОтчета"), lead + "В значениии начала диапазона указанна неверная дата 32.13.2026");
  SystemProperties::Set("Демо.ЗначенияИИтоги:НачалоДиапазона", "01.01.2027");
  // The limits are compared with each other before the value is. 01.01.2027 is later than the end
  // 31.12.2026, so the range itself is reported.
  EXPECT_EQ(range("ДатаОтчета", "ДатаОтчета"),
            lead + "Дата начала диапазона ограничения не может превышать дату окончания!");
  d.Cancel();
}

TEST_F(TotalsNumbersChecksDbTest, ControlRelationsAnswerThroughTheLayerOrGivenRules) {
  Ptr<ILayer> lines = Layer(kLines);
  // Every line counts, not only the changed ones.
  Ptr<IVariables> context = CoVariables::Create();
  // The lines are only opened and not changed, so without this variable the relations would have
  // no records to work on.
  context->SetValue("$Control.ВычислятьРезультатПоВсемЗаписям", Variant(true));
  lines->Open(context, false);
  Ptr<IParamValues> bag = Run(kRunCheckDataControllerName, {{kLayerParam, ItfOf(lines.get())}});
  ASSERT_TRUE(bag->CheckValue(kResultParam));
  // The controller has to give the same answer as the layer's own check; the demo rules themselves
  // are not fixed here.
  EXPECT_EQ(bag->Get_Value(kResultParam).AsBool(), lines->CheckData());
  // Given rules: one that every line keeps, one that a line breaks.
  auto rules = Make<TStaticSet>();
  rules->AddFieldDef("ID", TFieldType::ftInteger);
  rules->AddFieldDef("ControlRule", TFieldType::ftString, 255);
  rules->AddFieldDef("ControlMessage", TFieldType::ftString, 255);
  rules->AddFieldDef("SoftControl", TFieldType::ftInteger);
  rules->Open();
  rules->AppendRecord({Variant(1), Variant("Сумма >= 0"), Variant("Отрицательная сумма"), Variant(0)});
  // The rule set is passed by reference, so a rule appended later takes part in the next call
  // without building a new set.
  auto given = [&] {
    return Run(kRunCheckDataControllerName,
               {{kLayerParam, ItfOf(lines.get())}, {"КонтрольныеСоотношения", Variant(Ptr<IInterface>(rules))}})
        ->Get_Value(kResultParam)
        .AsBool();
  };
  EXPECT_TRUE(given());
  rules->AppendRecord({Variant(2), Variant("Сумма < 1000"), Variant("Большая сумма"), Variant(0)});
  // One broken rule is enough to make the whole answer false, even though the first rule still
  // holds. SoftControl is 0 for both.
  EXPECT_FALSE(given());
}

// ---- description edits ------------------------------------------------------------------

TEST_F(TotalsNumbersChecksDbTest, FieldDescriptionsChangeInTheLayersOwnCopy) {
  Ptr<ILayer> layer = Layer(kValues);
  // The getters read the entry that Find has made current. Controllers move through the same
  // description, so Find is repeated after each call before anything is read.
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  auto set = [&](std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, ItfOf(layer.get())}});
    for (const auto& [k, v] : values) bag->Set_Value(k, v);
    return ErrorOfTotalsNumbersChecks([&] { CreateController(kSetFieldDescrControllerName)->Perform(bag.get()); });
  };
  // Without "Показать" a hidden field is shown; two changes set the flag once.
  ASSERT_TRUE(fields->Find("Заметка"));
  ASSERT_TRUE(fields->GetHidden());
  // The flags are kept from before the changes, so the later comparison shows that exactly one bit
  // was added and the others stayed.
  const int flags = fields->GetFieldFlags();
  EXPECT_EQ(set({{"Имя", "Заметка"}, {"Заголовок", "Пометка"}}), "<no error>");
  EXPECT_EQ(set({{"Имя", "Заметка"}, {"Ширина", 30}}), "<no error>");
  ASSERT_TRUE(fields->Find("Заметка"));
  EXPECT_FALSE(fields->GetHidden());
  EXPECT_EQ(fields->GetDisplayLabel(), "Пометка");
  EXPECT_EQ(fields->GetWidth(), 30);
  EXPECT_EQ(fields->GetFieldFlags(), flags | kFieldChangedAtRunTime);
  EXPECT_EQ(set({{"Имя", "Заметка"}, {"Показать", false}}), "<no error>");
  ASSERT_TRUE(fields->Find("Заметка"));
  EXPECT_TRUE(fields->GetHidden());
  // The stored description is untouched.
  EXPECT_TRUE(Layer(kValues)->GetDescription()->GetFieldsDescription()->Find("Заметка"));
  // The change lives in the layer's description in memory. The stored row for "Заметка" keeps its
  // label, and so does any layer created afterwards.
  EXPECT_EQ(Scalar("select DisplayLabel from LayerFields where ID = 8687109").AsString(), "Заметка");

  // Inserted fields: only stored roles are saved.
  EXPECT_EQ(set({{"Имя", "Вычисляемое"}, {"Вставить", true}, {"РольПоля", 3}, {"ТипПоля", 3}}), "<no error>");
  ASSERT_TRUE(fields->Find("Вычисляемое"));
  // Role 3 is not stored, so the field must stay out of saving; role 2 below is stored and takes
  // part in it.
  EXPECT_FALSE(fields->GetSaveIntoDB());
  EXPECT_EQ(fields->GetFieldFlags(), kFieldInsertedAtRunTime);
  EXPECT_EQ(set({{"Имя", "Хранимое"}, {"Вставить", true}, {"РольПоля", 2}, {"ТипПоля", 1}}), "<no error>");
  ASSERT_TRUE(fields->Find("Хранимое"));
  EXPECT_TRUE(fields->GetSaveIntoDB());

  // Applied types and errors.
  EXPECT_EQ(set({{"Имя", "Код"}, {"ТипПоля", 21}}), "Не задано имя прикладного типа при задании описания поля!");
  EXPECT_EQ(set({{"Имя", "Код"}, {"ТипПоля", 21}, {"ИмяПрикладногоТипа", "НетТакого"}}),
            "Не найден прикладной тип с именем НетТакого");
  EXPECT_NE(set({{"Имя", "Нет"}}).find("Не удалость найти поле Нет"), std::string::npos);
  EXPECT_NE(set({{"Имя", "Код"}, {"ГлавноеПоле", "Нет"}}).find("Не удалость найти главное поле с именем Нет"),
            std::string::npos);
  const std::string noEnum = set({{"Имя", "Код"}, {"ИмяПеречисления", "НетТакого"}});
  EXPECT_NE(noEnum.find("Не найдено перечисление с именем НетТакого"), std::string::npos) << noEnum;

  // The master field: set by name, cleared by an empty text.
  EXPECT_EQ(set({{"Имя", "Номер"}, {"ГлавноеПоле", "Код"}}), "<no error>");
  ASSERT_TRUE(fields->Find("Номер"));
  // The name is resolved to the ID of the field: 8687101 belongs to "Код". An empty text clears
  // the link to 0, which is not the same as leaving the entry out.
  EXPECT_EQ(fields->GetLinkedField(), 8687101);
  EXPECT_EQ(set({{"Имя", "Номер"}, {"ГлавноеПоле", ""}}), "<no error>");
  ASSERT_TRUE(fields->Find("Номер"));
  EXPECT_EQ(fields->GetLinkedField(), 0);

  // A natural-key field takes the next free key position.
  EXPECT_EQ(set({{"Имя", "Год"}, {"НатуральныйКлюч", true}}), "<no error>");
  EXPECT_EQ(set({{"Имя", "Группа"}, {"НатуральныйКлюч", true}}), "<no error>");
  ASSERT_TRUE(fields->Find("Год"));
  // The position is worked out from those already taken: "Год" gets 1, and "Группа", marked after
  // it, gets 2. The order of the calls therefore decides the order of the key.
  EXPECT_EQ(fields->GetNaturalKey(), 1);
  ASSERT_TRUE(fields->Find("Группа"));
  EXPECT_EQ(fields->GetNaturalKey(), 2);

  // The layer's own record.
  Run(kSetLayerDescrControllerName, {{kLayerParam, ItfOf(layer.get())}, {"Наименование", "Другое имя"}, {"ТолькоЧтение", 1}});
  EXPECT_EQ(layer->GetDescription()->GetLayerName(), "Другое имя");
  EXPECT_TRUE(layer->GetDescription()->GetReadOnly());
}

TEST_F(TotalsNumbersChecksDbTest, DetailsAreRemovedOrRedirectedAndLinkFieldsAnswered) {
  Ptr<ILayer> requests = Layer("Бюджет.Заявки");
  Ptr<ILayerFieldsDescription> fields = requests->GetDescription()->GetFieldsDescription();
  // Link fields of the detail "Строки".
  Ptr<IParamValues> bag = Run(kLinkedFieldsByDetailControllerName, {{kLayerParam, ItfOf(requests.get())}, {kFieldNameParam, "Строки"}});
  EXPECT_EQ(bag->AsString("АлиасСлоя"), "Бюджет.Заявки.Строки");
  Ptr<IVariables> mapping = bag->AsItf<IVariables>("МаппингПолей");
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->Value("НомерЗаявки").AsString(), "Номер");
  // Redirected: a detail only.
  Run(kReplaceDetailControllerName, {{kLayerParam, ItfOf(requests.get())},
                                     {"ИмяДетализации", "Строки"},
                                     {"НовыйАлиасСлоя", "Демо.ЗначенияИИтоги"},
                                     {"НовыйТипВключения", 1}});
  ASSERT_TRUE(fields->Find("Строки"));
  EXPECT_EQ(fields->GetSubTypeName(), "Демо.ЗначенияИИтоги");
  EXPECT_EQ(fields->GetAggregateType(), 1);
  // "Сумма" is not a detail, so the call changes nothing and raises no error; its field type is
  // still 2.
  Run(kReplaceDetailControllerName,
      {{kLayerParam, ItfOf(requests.get())}, {"ИмяДетализации", "Сумма"}, {"НовыйАлиасСлоя", "Демо.ЗначенияИИтоги"}});
  ASSERT_TRUE(fields->Find("Сумма"));
  EXPECT_EQ(fields->GetFieldType(), 2);
  // Removed: non-detail and unknown names are ignored.
  Run(kDeleteDetailsControllerName, {{kLayerParam, ItfOf(requests.get())}, {"ИменаДетализаций", "Сумма,Строки,Нет"}});
  EXPECT_FALSE(fields->Find("Строки"));
  EXPECT_TRUE(fields->Find("Сумма"));

  // An aspect goes to the named detail only.
  EXPECT_EQ(ErrorOfTotalsNumbersChecks([&] {
              Run(kConnectAspectToDetailControllerName, {{"ИмяДетализации", "Строки"}, {"ИмяТекущейДетализации", "Другая"}});
            }),
            "<no error>");
  // Here the names are matched without regard to case, so "строки" is the detail "Строки". The
  // error proves that the aspect was really run, while the differing name above returned quietly.
  EXPECT_NE(ErrorOfTotalsNumbersChecks([&] {
              Run(kConnectAspectToDetailControllerName, {{"ИмяДетализации", "Строки"}, {"ИмяТекущейДетализации", "строки"}});
            }),
            "<no error>");  // "Платформа.ПодключитьАспект" ran and wants its entries
}

TEST_F(TotalsNumbersChecksDbTest, RecalculationKeepsTheCalculatedFieldsUnlessAskedToRebuild) {
  Ptr<ILayer> layer = Opened(kValues);
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(layer->GetCustomizer());
  ASSERT_TRUE(customizer);
  // Addresses are compared, not contents: equal pointers show that the very same objects were kept
  // and not rebuilt with equal values.
  std::vector<TLinkedFieldInfo*> before;
  for (const auto& [name, info] : customizer->GetCalcFieldsList()) before.push_back(info.get());
  Run(kRecalcFieldsControllerName, {{kLayerParam, ItfOf(layer.get())}});
  std::vector<TLinkedFieldInfo*> after;
  for (const auto& [name, info] : customizer->GetCalcFieldsList()) after.push_back(info.get());
  EXPECT_EQ(before, after);
  // A rebuild may free the old objects, so the pointers collected above must not be used after
  // this call. Only the record count is checked: the three records are still there.
  Run(kRecalcFieldsControllerName, {{kLayerParam, ItfOf(layer.get())}, {"ПересоздатьВычПоля", true}});
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
}

}  // namespace
}  // namespace vt
