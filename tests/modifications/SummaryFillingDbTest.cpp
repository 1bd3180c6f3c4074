// Filling and control of summary forms over the demo data in an embedded
// database, through the registered controllers: full, partial and display
// refills, the copy of rows and record links, a refill that fails, the
// control layer ".$Control" with its rules and the two control runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/behaviour/LayerChecker.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerRecordLinks.h"
#include "platform/itf/Delegates.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace summaryfilling {
namespace {

// Each test starts a manager on its own copy of a demo database built once for the suite, opens
// the form layer, runs a summary controller through a parameter bag and compares the dataset that
// the form still holds. RowsOf shows the values in view, StatusesOf also the pending deletions,
// and reopening the layer shows what reached the database. The expected rows come from two tables,
// the form as computed and the form as stored, which differ in one stale row. Tests that change
// layer descriptions by SQL must call Restart before they open a layer. The control tests also
// read the rules held by the layer checker and the dialogs recorded in the journal.
constexpr const char* kForm = "Демо.Свод";
constexpr const char* kSourceA = "Демо.Свод.ИсточникА";
constexpr const char* kSourceB = "Демо.Свод.ИсточникБ";

using TRows = std::map<std::string, std::string>;

// Returns the exception's text, or a marker when nothing was thrown, so a test can compare the
// exact message or merely require that it is not the marker. Anything not derived from
// std::exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A missing field and a NULL both give "-". An expected "30/-" therefore says that Сумма1 was left
// NULL, not that it is zero.
std::string TextOf(TStaticSet& d, const char* name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string("-");
}

// Rows in view: "КодБК/Год/Ист" -> "Сумма/Сумма1".
TRows RowsOf(TStaticSet& d) {
  // Rows with the same key collapse into the last one read, so tests that must exclude duplicates
  // also check RecordCount. The walk leaves the cursor at the end; locate a row again before
  // editing.
  TRows out;
  for (d.First(); !d.Eof(); d.Next())
    out[TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист")] =
        TextOf(d, "Сумма") + "/" + TextOf(d, "Сумма1");
  return out;
}

// Rows of every status: key -> status.
std::map<std::string, int> StatusesOf(TStaticSet& d) {
  // The record types in view are put back before returning, because callers go on reading and
  // counting rows in the same dataset.
  const int types = d.UpdateRecordTypes();
  d.SetUpdateRecordTypes(rtAll);
  std::multimap<std::string, int> all;
  std::map<std::string, int> out;
  for (d.First(); !d.Eof(); d.Next()) {
    // After a refill the old deleted row and its new inserted row share one key. The later one in
    // dataset order gets a "+", for example "0101/2025/А+", so neither status is lost. Callers
    // search for parts of the key and are not disturbed by the suffix.
    std::string key = TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист");
    while (out.count(key)) key += "+";
    out[key] = d.UpdateStatus();
  }
  d.SetUpdateRecordTypes(types);
  return out;
}

// The computed rows of the demo sources (see the demo data).
const TRows kComputed = {{"0101/2025/А", "100/110"}, {"0101/2026/А", "200/210"}, {"0102/2025/А", "50/55"},
                         {"0101/2025/Б", "30/-"},    {"0103/2025/Б", "70/-"},    {"0101/2025/В", "12/-"},
                         {"0104/2025/В", "8/-"}};

// Fixture that gives each test a running manager over its own copy of the suite's database, so a
// test may commit or run SQL and the next one still begins with the stored demo rows. The helpers
// wrap opening layers, running controllers and reading the dialog journal.
class SummaryFillingDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("summary-filling"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] { RegisterConditionConstructor(); });
    // Tests compare the whole journal, by content or by size, so it has to be empty when a test
    // starts.
    if (Ptr<IScriptedDialogs> d = ScriptedDialogs()) d->Reset();
  }
  void Exec(const std::string& sql) {
    // Parameters left from an earlier query are dropped first, since the SQL given here is
    // complete in itself.
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The two lists run in parallel, field names and the values they must have: {"КодБК"} with
  // {"0103"} opens one row of the form. With both empty the form opens with its seven stored rows.
  Ptr<ILayer> Open(const std::string& alias, const std::vector<std::string>& names = {},
                   const std::vector<std::string>& texts = {}) {
    return OpenWhere(*manager_, alias, names, texts, nullptr, TOpenRows::Stored);
  }
  // Packs layers into the list of interface variants that the controllers take as "Источники".
  static Ptr<IInterface> ListOf(const std::vector<Ptr<ILayer>>& layers) {
    auto list = Make<TArrayList>();
    for (const Ptr<ILayer>& l : layers) list->Add(Variant(Ptr<IInterface>(l)));
    return Ptr<IInterface>(list);
  }
  // The controller writes its results, such as "Вычислитель" and "Результат", into the same bag it
  // was given, which is why the bag is returned. An exception from Perform is not caught here, so
  // failing runs are wrapped in ErrorOf.
  Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  static Variant V(const Ptr<ILayer>& l) { return Variant(Ptr<IInterface>(l)); }
  // Texts in the order the dialogs were shown. Without scripted dialogs the list is empty, just as
  // when nothing was shown.
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    if (Ptr<IScriptedDialogs> d = ScriptedDialogs())
      for (const TDialogRecord& r : d->Journal()) out.push_back(r.text);
    return out;
  }

  // Path of the suite's database file. It is static because the suite-level functions that create
  // and remove the file run without a fixture object.
  static inline std::string template_;
};

TEST_F(SummaryFillingDbTest, TheUnitRegistersItsControllersAndLeavesNothingPending) {
  for (const char* name : {kSummaryUpdateName, kSummaryUpdateFromLayerName, kSummaryCalcDataName,
                           kSummaryControlName, kSummaryControlSourceName})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // Pending names of other units are tolerated; a failure prints the name that this unit left
  // behind.
  for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Unit, kSummaryLayersUnit) << n.Name;
}

// Checks the text of the grouping: first the list of keys, then one assignment per key, the
// source's token as a quoted constant, and each sum field wrapped in sum().
TEST_F(SummaryFillingDbTest, GroupingMappingOfOneSource) {
  Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(kForm);
  Ptr<TSummaryTableSourceDef> a = FindSummarySource(kForm, kSourceA);
  ASSERT_TRUE(info && a);
  // A key written without "=" maps to the field of the same name, so "Год" comes out as "Год=Год".
  a->SetSourceKeyMapping("КодБК=КодБК,Год");
  a->SetSourceToken("A");
  a->SetSourceSumMapping("Сумма=СуммаИсх");
  EXPECT_EQ(GetGroupMappingForSource(*info, *a), ";keys=КодБК,Год,Ист;КодБК=КодБК;Год=Год;Ист='A';Сумма=sum(СуммаИсх)");
  // Two sums; a token with an apostrophe stays one constant.
  a->SetSourceToken("O'B");
  a->SetSourceSumMapping("Сумма=С1,Сумма1=С2");
  EXPECT_EQ(GetGroupMappingForSource(*info, *a),
            ";keys=КодБК,Год,Ист;КодБК=КодБК;Год=Год;Ист='O''B';Сумма=sum(С1);Сумма1=sum(С2)");
  // A form without a designation field adds none.
  info->SetSourceFieldName("");
  // The token is still set to O'B here. With no field to hold it, both the key Ист and its
  // constant disappear from the mapping.
  EXPECT_EQ(GetGroupMappingForSource(*info, *a), ";keys=КодБК,Год;КодБК=КодБК;Год=Год;Сумма=sum(С1);Сумма1=sum(С2)");
}

// The demo form as stored: the refill of 0103/2025/Б is due (75 -> 70).
const TRows kStored = [] {
  // Built from kComputed, which is defined earlier in this file and so is initialised first. The
  // one differing row lets a test tell a refilled form from an untouched one.
  TRows r = kComputed;
  r["0103/2025/Б"] = "75/-";
  return r;
}();

TEST_F(SummaryFillingDbTest, FullRefillReplacesEveryRowInViewAndIsSavedAndReadBack) {
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& d = *form->GetData();
  EXPECT_EQ(RowsOf(d), kStored);
  // A row added and not saved yet.
  d.Append();
  d.FieldByName("КодБК")->SetAsString("0999");
  d.FieldByName("Год")->SetAsInteger(2025);
  d.FieldByName("Ист")->SetAsString("А");
  d.FieldByName("Сумма")->SetAsFloat(1);
  d.Post();
  // The refill works on the dataset of the layer passed in, so d shows the new rows at once,
  // before any commit.
  Ptr<IParamValues> bag = Run(kSummaryUpdateName, {{"Слой", V(form)}});
  Ptr<ILayer> calc = Query<ILayer>(bag->Get_Value("Вычислитель").AsItf<IInterface>());
  ASSERT_TRUE(calc);
  EXPECT_EQ(calc->GetAlias(), "Демо.Свод.$Calc");
  EXPECT_EQ(RowsOf(d), kComputed);
  // The unsaved row is gone at once; every saved row is a pending deletion
  // beside its new computed row.
  int deleted = 0, inserted = 0;
  // Seven stored rows become deletions and seven computed rows insertions, even where the values
  // are equal. The added row 0999 was never saved, so removing it must leave no deletion behind.
  for (const auto& [key, status] : StatusesOf(d)) {
    EXPECT_EQ(key.find("0999"), std::string::npos);
    deleted += status == usDeleted;
    inserted += status == usInserted;
  }
  EXPECT_EQ(deleted, 7);
  EXPECT_EQ(inserted, 7);
  // The form's record links: every computed row's source rows, now on the
  // form's rows (LeftLayer the form, LeftID one of its new rows); the links
  // the calculated source В made for its own rows come along unchanged.
  Ptr<ILayer> links = HeldRecordLinksOf(*form);
  ASSERT_TRUE(links);
  TStaticSet& l = *links->GetData();
  std::set<std::string> ids;
  // Only rows in view are collected, which leaves out the deleted ones. A link that still points
  // to a replaced row or to a row of the calculating layer would therefore not be found in this
  // set.
  for (d.First(); !d.Eof(); d.Next()) ids.insert(d.FieldByName("ID")->AsString());
  int own = 0, other = 0;
  for (l.First(); !l.Eof(); l.Next()) {
    // 8670040 is the layer ID of the form. Links with another LeftLayer belong to the calculated
    // source and are counted apart, because their LeftID is not one of the form's rows.
    if (l.FieldByName("LeftLayer")->AsInteger() != 8670040) {
      EXPECT_EQ(l.FieldByName("LeftLayer")->AsInteger(), 8670058);
      ++other;
      continue;
    }
    ++own;
    EXPECT_TRUE(ids.count(l.FieldByName("LeftID")->AsString())) << l.FieldByName("LeftID")->AsString();
    EXPECT_TRUE(l.FieldByName("LeftVersion")->IsNull());  // the form keeps no versions
  }
  EXPECT_EQ(own, 7);
  EXPECT_EQ(other, 3);
  form->Commit(false);
  EXPECT_EQ(RowsOf(*Open(kForm)->GetData()), kComputed);
  // The map compared above would hide two saved rows with one key, so the number of records is
  // checked as well.
  EXPECT_EQ(Open(kForm)->GetData()->RecordCount(), 7);
}

TEST_F(SummaryFillingDbTest, RefillFromOneSourceReplacesOnlyItsRows) {
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& d = *form->GetData();
  // Б as the user has it open: 0103 deleted (not saved), 0101 changed.
  Ptr<ILayer> b = Open(kSourceB);
  // The edits to Б stay uncommitted on purpose: the refill must compute from the layer it is
  // handed, not from what the database holds.
  TStaticSet& bd = *b->GetData();
  ASSERT_TRUE(bd.Locate("КБК", Variant("0103")));
  bd.Delete();
  ASSERT_TRUE(bd.Locate("КБК", Variant("0101")));
  bd.Edit();
  bd.FieldByName("Объем")->SetAsFloat(31);
  bd.Post();
  // The controller is started on the source layer and takes the form to refill from the list, so
  // the form must be in it.
  Run(kSummaryUpdateFromLayerName, {{"Слой", V(b)}, {"Источники", Variant(ListOf({form, b}))}});
  // Deleting 0103 in Б removes its row from the form, and changing 0101 from 30 to 31 changes that
  // sum. The rows of А and В stay as stored.
  TRows expected = kStored;
  expected.erase("0103/2025/Б");
  expected["0101/2025/Б"] = "31/-";
  EXPECT_EQ(RowsOf(d), expected);
  // Only the rows of Б were touched; the others keep their status.
  for (const auto& [key, status] : StatusesOf(d))
    if (key.find("/Б") == std::string::npos) EXPECT_EQ(status, usUnmodified) << key;
  // The source's own filter holds: 0102 is not approved.
  EXPECT_EQ(expected.count("0102/2025/Б"), 0u);
}

TEST_F(SummaryFillingDbTest, AFilterNarrowsTheRowsReplacedAndTheRowsComputed) {
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& d = *form->GetData();
  Run(kSummaryUpdateName, {{"Слой", V(form)}, {"Фильтр", Variant("Год=2026")}});
  // The values look untouched although the refill ran: the stale row 0103 belongs to 2025, outside
  // the filter, and keeps 75, while the 2026 row is computed to the same 200/210. Only the
  // statuses below show which row was replaced.
  EXPECT_EQ(RowsOf(d), kStored);
  for (const auto& [key, status] : StatusesOf(d))
    if (key.find("/2026/") == std::string::npos) EXPECT_EQ(status, usUnmodified) << key;
    else EXPECT_NE(status, usUnmodified) << key;
  // The form's view and filter are its own again.
  EXPECT_FALSE(d.Filtered());
  // Six untouched rows plus the new row for 2026; the row it replaced is a pending deletion and
  // out of view.
  EXPECT_EQ(d.RecordCount(), 7);
}

TEST_F(SummaryFillingDbTest, RefillOfOneSourceByAliasOpensAndSavesOnlyThatSource) {
  Ptr<ILayer> calc;
  // With no layer passed, the helper opens the form by alias and saves it itself, so there is no
  // Commit here. Refilling Б alone is enough to reach kComputed, because the only stale row is one
  // of Б. The last argument receives the calculating layer.
  Make<TSummaryLayersHelper>()->UpdateSummaryData(kForm, nullptr, kSourceB, calc);
  ASSERT_TRUE(calc);
  EXPECT_EQ(RowsOf(*Open(kForm)->GetData()), kComputed);
  // A form without a designation field refills only whole.
  Exec("UPDATE LayerData SET StrField01 = NULL WHERE ID = 8670072");
  Restart();
  // Without a designation field the form's rows do not say which source they came from, so the
  // rows of one source cannot be picked out for replacement.
  EXPECT_EQ(ErrorOf([&] { Make<TSummaryLayersHelper>()->UpdateSummaryData(kForm, nullptr, kSourceB, calc); }),
            "В сводной форме \"Демо.Свод\" не поддерживается частичное обновление данных из источника: не "
            "определено поле с именем источника");
  EXPECT_EQ(ErrorOf([&] { Make<TSummaryLayersHelper>()->UpdateSummaryData("Демо.Нет", nullptr, "", calc); }),
            "Не найдено описание сводной формы \"Демо.Нет\"");
}

TEST_F(SummaryFillingDbTest, AFailingSourceLeavesTheFormAsItWas) {
  // Б's filter names a field Б does not have: its rows cannot be grouped.
  Exec("UPDATE LayerData SET StrField05 = 'НетТакогоПоля=1' WHERE ID = 8670074");
  Restart();
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& d = *form->GetData();
  // An unsaved row marked as Б is one that both a full refill and a refill of Б would remove, so
  // its survival shows that a failed run did not discard it.
  d.Append();
  d.FieldByName("КодБК")->SetAsString("0999");
  d.FieldByName("Год")->SetAsInteger(2025);
  d.FieldByName("Ист")->SetAsString("Б");
  d.Post();
  const auto before = StatusesOf(d);
  const TRows rows = RowsOf(d);
  for (const char* name : {kSummaryUpdateName, kSummaryUpdateFromLayerName}) {
    Ptr<ILayer> b = Open(kSourceB);
    // The full refill takes the form as its layer, the partial one takes the source. Both work on
    // the same form dataset, so the second run also has to find it exactly as it was before the
    // first.
    Ptr<ILayer> layer = std::string(name) == kSummaryUpdateName ? form : b;
    EXPECT_NE(ErrorOf([&] { Run(name, {{"Слой", V(layer)}, {"Источники", Variant(ListOf({form, b}))}}); }),
              "<no error>")
        << name;
    EXPECT_EQ(StatusesOf(d), before) << name;
    EXPECT_EQ(RowsOf(d), rows) << name;
  }
  form->Commit(false);
  // Seven stored rows plus the added 0999: the row is still marked as inserted after the two
  // failures, so the commit writes it.
  EXPECT_EQ(Open(kForm)->GetData()->RecordCount(), 8);
}

// Here the calculation succeeds and the copy into the form breaks off, unlike the previous test.
// The form holds an inserted and a modified row beforehand, so putting the rows back has to
// restore both statuses as well as the values.
TEST_F(SummaryFillingDbTest, ACopyThatFailsHalfWayPutsTheRowsBack) {
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& d = *form->GetData();
  d.Append();
  d.FieldByName("КодБК")->SetAsString("0999");
  d.FieldByName("Год")->SetAsInteger(2025);
  d.FieldByName("Ист")->SetAsString("А");
  d.FieldByName("Сумма1")->SetAsFloat(1);
  d.Post();
  ASSERT_TRUE(d.Locate("КодБК;Год;Ист", std::vector<Variant>{Variant("0102"), Variant(2025), Variant("А")}));
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(51);
  d.Post();
  const auto before = StatusesOf(d);
  const TRows rows = RowsOf(d);
  // The rows of Б and В have no Сумма1: once the rows of А are copied,
  // the next row cannot be posted.
  d.FieldByName("Сумма1")->SetRequired(true);
  // The error has to name the field, which shows that the run failed at the required Сумма1 and
  // not for some other reason.
  EXPECT_NE(ErrorOf([&] { Run(kSummaryUpdateName, {{"Слой", V(form)}}); }).find("Сумма1"), std::string::npos);
  d.FieldByName("Сумма1")->SetRequired(false);
  EXPECT_EQ(StatusesOf(d), before);
  EXPECT_EQ(RowsOf(d), rows);
  form->Commit(false);
  // The commit must save exactly the user's own edits: 0102 goes from 50 to 51 and keeps its 55,
  // and 0999 is saved with Сумма NULL because only Сумма1 was set.
  TRows saved = kStored;
  saved["0102/2025/А"] = "51/55";
  saved["0999/2025/А"] = "-/1";
  EXPECT_EQ(RowsOf(*Open(kForm)->GetData()), saved);
}

// Calls CopyData directly on datasets built in memory, so that IDs, defaults and versions are
// known numbers. Only the field descriptions come from a real calculating layer.
TEST_F(SummaryFillingDbTest, CopyDataAndItsRecordLinks) {
  Ptr<ILayer> calcLayer = Make<TSummaryLayersHelper>()->CreateSummaryCalcLayer(kForm);
  Ptr<ILayerFieldsDescription> fields = calcLayer->GetDescription()->GetFieldsDescription();
  auto dataset = [](std::vector<std::pair<std::string, TFieldType>> defs) {
    auto d = Make<TStaticSet>();
    for (const auto& [n, t] : defs) d->AddFieldDef(n, t, t == TFieldType::ftString ? 20 : 0);
    d->Open();
    return d;
  };
  const std::vector<std::pair<std::string, TFieldType>> keys = {
      {"ID", TFieldType::ftInteger}, {"КодБК", TFieldType::ftString}, {"Год", TFieldType::ftInteger},
      {"Ист", TFieldType::ftString}, {"Код", TFieldType::ftInteger}, {"Сумма", TFieldType::ftFloat},
      {"Сумма1", TFieldType::ftFloat}};
  auto calc = dataset(keys);
  // The negative IDs are what the record links refer to until the copy. Сумма1 is left NULL in
  // both rows to see what becomes of the target's default.
  calc->AppendRecord({Variant(-1), Variant("0101"), Variant(2025), Variant("А"), Variant(), Variant(5.0), Variant()});
  calc->AppendRecord({Variant(-2), Variant("0102"), Variant(2025), Variant("А"), Variant(), Variant(6.0), Variant()});
  for (bool versioned : {true, false}) {
    auto withVersion = keys;
    if (versioned) withVersion.push_back({"LayerVersion", TFieldType::ftInteger});
    auto summary = dataset(withVersion);
    int nextId = 100;
    // Stands in for a form that fills in its own values after an insert. The rows get the IDs 101
    // and 102 and, when versioned, the versions 141 and 142.
    summary->SetOnOperation([&, versioned](TStaticSet& ds, int operation, bool after) {
      if (operation != dsoInsert || !after) return;
      ds.FieldByName("ID")->SetAsInteger(++nextId);
      ds.FieldByName("Сумма1")->SetAsFloat(7);  // the field's default
      if (versioned) ds.FieldByName("LayerVersion")->SetAsInteger(40 + nextId);
    });
    auto links = dataset({{"LeftID", TFieldType::ftInteger}, {"LeftVersion", TFieldType::ftInteger},
                          {"LeftLayer", TFieldType::ftInteger}});
    // Two links hang on row -1 and one on row -2, so the copy must move each link of a row, not
    // just the first.
    links->AppendRecord({Variant(-1), Variant(), Variant(-8670040)});
    links->AppendRecord({Variant(-1), Variant(), Variant(-8670040)});
    links->AppendRecord({Variant(-2), Variant(), Variant(-8670040)});
    CopyData(*calc, *summary, links.get(), *fields);
    // The 7 set on insert survives because the computed Сумма1 is NULL: a NULL in the computed row
    // does not overwrite a default.
    EXPECT_EQ(RowsOf(*summary), (TRows{{"0101/2025/А", "5/7"}, {"0102/2025/А", "6/7"}}));
    // LeftID is moved from -1 to 101 and from -2 to 102. The link of row 102 gets version 141
    // although that row itself has 142, because one version is used for the whole copy.
    std::vector<std::string> got;
    for (links->First(); !links->Eof(); links->Next())
      got.push_back(TextOf(*links, "LeftID") + ":" + TextOf(*links, "LeftVersion"));
    // The first new row's version for all; NULL without the field.
    EXPECT_EQ(got, versioned ? (std::vector<std::string>{"101:141", "101:141", "102:141"})
                             : (std::vector<std::string>{"101:-", "101:-", "102:-"}));
  }
}

TEST_F(SummaryFillingDbTest, DisplayRowsAreShownAndNeverSaved) {
  // One row is opened so that stored and computed rows are easy to tell apart by number.
  Ptr<ILayer> form = Open(kForm, {"КодБК"}, {"0103"});
  TStaticSet& d = *form->GetData();
  ASSERT_EQ(d.RecordCount(), 1);
  // The computed rows are not narrowed to the row the form was opened with. Key 0103/2025/Б is
  // then present twice, as 75 and as 70, which is why the test counts records and does not compare
  // maps.
  Ptr<IParamValues> bag = Run(kSummaryCalcDataName, {{"Слой", V(form)}});
  EXPECT_TRUE(bag->Get_Value("Вычислитель").AsItf<IInterface>());
  // The stored row stays; the computed rows come as unchanged rows.
  EXPECT_EQ(d.RecordCount(), 1 + 7);
  for (d.First(); !d.Eof(); d.Next()) EXPECT_EQ(d.UpdateStatus(), usUnmodified);
  // With nothing pending the commit below has nothing to write, and the database keeps its seven
  // rows.
  EXPECT_FALSE(d.UpdatesPending());
  form->Commit(false);
  EXPECT_EQ(Open(kForm)->GetData()->RecordCount(), 7);
}

// A layer of the wrong kind is reported by a message and the run ends without an exception. A
// missing form or a missing layer parameter, tested at the end, does throw.
TEST_F(SummaryFillingDbTest, WhatTheControllersSayOfLayersThatAreNoForms) {
  Ptr<ILayer> other = Open("Демо.Свод.ПервичнаяА");
  Ptr<ILayer> unlinked = Open("Демо.Расходы.ГРБС");
  Run(kSummaryUpdateName, {{"Слой", V(other)}});
  Run(kSummaryCalcDataName, {{"Слой", V(other)}});
  Run(kSummaryUpdateFromLayerName, {{"Слой", V(unlinked)}});
  Run(kSummaryControlName, {{"Слой", V(other)}});
  Run(kSummaryControlSourceName, {{"Слой", V(unlinked)}});
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Слой \"Демо.Свод.ПервичнаяА\" не является сводной таблицей",
                            "Слой \"Демо.Свод.ПервичнаяА\" не является сводной таблицей",
                            "Cлой \"Демо.Расходы.ГРБС\" не связан ни с одной сводной таблицей",
                            "Проверяемый слой \"Демо.Свод.ПервичнаяА\" не является сводной таблицей",
                            "Проверяемый слой \"Демо.Расходы.ГРБС\" не связан ни с одной сводной таблицей"}));
  // One byte is compared: a Latin C takes one byte in UTF-8, while the Cyrillic letter that looks
  // the same takes two and would not match.
  EXPECT_EQ(std::string(Messages()[2]).substr(0, 1), "C");  // the Latin letter
  // A source layer whose form is not among the sources.
  Ptr<ILayer> b = Open(kSourceB);
  // The list holds Б itself but not its form, so there is nothing the rows could be written to.
  EXPECT_EQ(ErrorOf([&] { Run(kSummaryUpdateFromLayerName, {{"Слой", V(b)}, {"Источники", Variant(ListOf({b}))}}); }),
            "TUpdateSummaryDataFromLayer.Perform: сводный слой \"Демо.Свод\" не передан в параметрах (\"Источники\")");
  EXPECT_NE(ErrorOf([&] { Run(kSummaryControlName, {}); }).find("TControlSummaryLayer"), std::string::npos);
}

// ---- control ------------------------------------------------------------------------

struct TControlField {
  int position = 0, type = 0, role = 0, width = 0;
  std::string label, formula;
  // Lets EXPECT_EQ compare whole maps of fields, member by member.
  bool operator==(const TControlField&) const = default;
};

// Walks a clone of the field description, so that First and Next do not move the position in the
// description the layer itself uses.
std::map<std::string, TControlField> ControlFieldsOf(ILayer& layer) {
  std::map<std::string, TControlField> out;
  Ptr<ILayerFieldsDescription> f = layer.GetDescription()->GetFieldsDescription()->CloneDescription();
  for (f->First(); !f->GetEOF(); f->Next())
    out[f->GetFieldName()] = {f->GetFieldPosition(), f->GetFieldType(), f->GetFieldRole(),
                              f->GetWidth(),         f->GetDisplayLabel(), f->GetFormula()};
  return out;
}

// Rule rows of the checker: "ID|ControlRule|ControlMessage|SoftControl".
std::vector<std::string> RulesOf(int layerId) {
  // The last part is "-" for an ordinary rule, where SoftControl is NULL, and "1" for a soft one.
  std::vector<std::string> out;
  TLayerControlRules* r = GetLayerChecker().GetLayerControlRules(layerId);
  for (r->First(); !r->Eof(); r->Next())
    out.push_back(TextOf(*r, "ID") + "|" + TextOf(*r, "ControlRule") + "|" + TextOf(*r, "ControlMessage") + "|" +
                  TextOf(*r, "SoftControl"));
  return out;
}

// "КодБК/Год/Ист" -> ControlResult of the rows in view.
std::map<std::string, std::string> ResultsOf(TStaticSet& d) {
  // "1" marks a row that passed, "2" one that broke a soft rule and "3" one that broke an ordinary
  // rule.
  std::map<std::string, std::string> out;
  for (d.First(); !d.Eof(); d.Next())
    out[TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист")] = TextOf(d, "ControlResult");
  return out;
}

TEST_F(SummaryFillingDbTest, ControlLayerOfTwoKeysAndTwoSums) {
  // The form without a designation, one source with keys КодБК, Год and
  // the sums Сумма, Сумма1.
  Exec("UPDATE LayerData SET StrField01 = NULL WHERE ID = 8670072");
  Exec("DELETE FROM LayerData WHERE ID IN (8670074, 8670075)");
  Exec("UPDATE LayerData SET StrField07 = NULL WHERE ID = 8670073");
  Restart();
  Ptr<ILayer> control = Make<TSummaryLayersHelper>()->CreateSummaryControlLayer(kForm);
  EXPECT_EQ(control->GetAlias(), "Демо.Свод.$Control");
  // The control layer's ID is derived from the form's, so other tests can look up its prototype
  // and rules by -2 * 8670040.
  EXPECT_EQ(control->GetLayerID(), -2 * 8670040);
  const std::string take = "ВзятьИз(\"Демо.Свод\",\"%s\",\"КодБК=КодБК,Год=Год\",1)";
  const std::string takeCalc = "ВзятьИз(\"Демо.Свод.$Calc\",\"%s\",\"КодБК=КодБК,Год=Год\",1)";
  auto f = [](std::string text, const std::string& x) { return ReplaceAll(text, "%s", x); };
  // Each sum yields a caption field and two columns below it. The positions step by 10000000 from
  // sum to sum and by 100000 within the group: 510000000, 510100000, 510200000, then 520000000 for
  // Сумма1.
  const std::map<std::string, TControlField> expected = {
      {"КодБК", {10000000, 3, 1, 20, "Код БК", ""}},
      {"Год", {20000000, 1, 1, 6, "Год", ""}},
      {"Сумма$Caption", {510000000, 1, 5, 0, "Сумма", ""}},
      {"Сумма", {510100000, 2, 2, 14, "Свод", f(take, "Сумма")}},
      {"Сумма_Calc", {510200000, 2, 2, 14, "Источники", f(takeCalc, "Сумма")}},
      {"Сумма1$Caption", {520000000, 1, 5, 0, "Сумма (год 1)", ""}},
      {"Сумма1", {520100000, 2, 2, 14, "Свод", f(take, "Сумма1")}},
      {"Сумма1_Calc", {520200000, 2, 2, 14, "Источники", f(takeCalc, "Сумма1")}},
  };
  std::map<std::string, TControlField> got;
  // Only the listed names are compared, so further fields in the layer do not matter, but a listed
  // one that is absent fails the test.
  for (const auto& [name, field] : ControlFieldsOf(*control))
    if (expected.count(name)) got[name] = field;
  // Caption fields have role 5. Their width is not under test, so it is set to the 0 used in the
  // expected table.
  for (auto& [name, field] : got)
    if (field.role == 5) field.width = 0;
  EXPECT_EQ(got, expected);
  for (const auto& [name, field] : ControlFieldsOf(*control)) EXPECT_NE(field.role, 3) << name;
  // One rule per sum, numbered from 1. Without a designation field the rules have no "or (Ист is
  // null)" part, unlike those of the unchanged demo form.
  EXPECT_EQ(RulesOf(control->GetLayerID()),
            (std::vector<std::string>{
                "1|(((round(Сумма - Сумма_Calc, 6)) <= 0.005) and ((round(Сумма - Сумма_Calc, 6)) >= -0.005))|"
                "Сумма в сводном слое отличается от суммы в детальных слоях|-",
                "2|(((round(Сумма1 - Сумма1_Calc, 6)) <= 0.005) and ((round(Сумма1 - Сумма1_Calc, 6)) >= -0.005))|"
                "Сумма в сводном слое отличается от суммы в детальных слоях|-"}));
}

TEST_F(SummaryFillingDbTest, ControlOfTheDemoFormFindsTheStaleRow) {
  Ptr<ILayer> form = Open(kForm);
  Ptr<IParamValues> bag = Run(kSummaryControlName, {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}});
  EXPECT_FALSE(bag->Get_Value("Результат").AsBool());
  Ptr<ILayer> computed = Query<ILayer>(bag->Get_Value("Вычислитель").AsItf<IInterface>());
  ASSERT_TRUE(computed);
  EXPECT_EQ(computed->GetAlias(), "Демо.Свод.$Control");
  TStaticSet& d = *form->GetData();
  std::map<std::string, std::string> results = ResultsOf(d);
  // The form holds 75 for 0103/2025/Б and the sources give 70; a difference of 5 is far beyond
  // 0.005, so this row alone gets "3" and the whole result is false.
  for (const auto& [key, result] : results) EXPECT_EQ(result, key == "0103/2025/Б" ? "3" : "1") << key;
  ASSERT_TRUE(d.Locate("КодБК", Variant("0103")));
  EXPECT_EQ(d.FieldByName("ControlMessage")->AsString(), kSummaryControlMessage);
  // The rule of the form with a designation.
  EXPECT_EQ(RulesOf(computed->GetLayerID())[0],
            "1|(((round(Сумма - Сумма_Calc, 6)) <= 0.005) and ((round(Сумма - Сумма_Calc, 6)) >= -0.005)) or (Ист is "
            "null)|Сумма в сводном слое отличается от суммы в детальных слоях|-");
  // No form was asked for: nothing was shown.
  EXPECT_TRUE(Messages().empty());
  // Shown: the control form comes up because the control failed.
  Run(kSummaryControlName, {{"Слой", V(form)}});
  // The earlier run with "ПоказыватьФорму" set to false added nothing, so the single entry comes
  // from the run just made.
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].type, TMsgDlgType::Custom);
  // A source layer checked against its form.
  Ptr<ILayer> b = Open(kSourceB);
  Ptr<IParamValues> source =
      Run(kSummaryControlSourceName, {{"Слой", V(b)}, {"ПоказыватьФорму", Variant(false)}});
  // Only the presence of a result is checked here, not its value. The next line requires that no
  // calculating layer is handed back, or an empty value at most.
  EXPECT_TRUE(source->CheckValue("Результат"));
  EXPECT_FALSE(source->CheckValue("Вычислитель") && !source->Get_Value("Вычислитель").IsClear());
}

TEST_F(SummaryFillingDbTest, ToleranceOfTheRuleOnBothSides) {
  // The computed sum is 100, so 100.005 and 99.995 lie exactly on the limits and pass, while
  // 100.0051 and 99.9949 differ by 0.0051 and fail. Rounding to six digits in the rule keeps
  // floating-point noise from failing the values on the limit.
  const std::vector<std::pair<double, std::string>> cases = {
      {100.005, "1"}, {99.995, "1"}, {100.0051, "3"}, {99.9949, "3"}, {100, "1"}};
  for (const auto& [value, result] : cases) {
    // The form is opened anew for each value and never committed, so the cases do not affect one
    // another.
    Ptr<ILayer> form = Open(kForm);
    TStaticSet& d = *form->GetData();
    // The stale row is corrected to 70 first. Otherwise it would fail the control every time and
    // "Результат" would not depend on the value under test.
    ASSERT_TRUE(d.Locate("КодБК;Ист", std::vector<Variant>{Variant("0103"), Variant("Б")}));
    d.Edit();
    d.FieldByName("Сумма")->SetAsFloat(70);
    d.Post();
    ASSERT_TRUE(d.Locate("КодБК;Год", std::vector<Variant>{Variant("0101"), Variant(2025)}));
    // КодБК and Год alone match the rows of А, Б and В, so Ист is needed to land on the row whose
    // sum is 100.
    ASSERT_TRUE(d.Locate("КодБК;Год;Ист", std::vector<Variant>{Variant("0101"), Variant(2025), Variant("А")}));
    d.Edit();
    d.FieldByName("Сумма")->SetAsFloat(value);
    d.Post();
    Ptr<IParamValues> bag = Run(kSummaryControlName, {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}});
    EXPECT_EQ(ResultsOf(d)["0101/2025/А"], result) << value;
    EXPECT_EQ(bag->Get_Value("Результат").AsBool(), result == "1") << value;
  }
}

TEST_F(SummaryFillingDbTest, SoftControlAndASecondControlReusesDescriptionAndRules) {
  Exec("UPDATE LayerData SET IntField00 = 1 WHERE ID = 8670072");
  Restart();
  Ptr<ILayer> form = Open(kForm);
  Ptr<IParamValues> bag = Run(kSummaryControlName, {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}});
  // A soft rule broken: the form passes, the row says so.
  EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  EXPECT_EQ(ResultsOf(*form->GetData())["0103/2025/Б"], "2");
  const int id = -2 * 8670040;
  for (const std::string& rule : RulesOf(id)) EXPECT_EQ(rule.substr(rule.size() - 2), "|1") << rule;
  // Prototype and rules are remembered after the first control. The second control must find the
  // same objects again, and the rule count of two shows that the rules were not added a second
  // time.
  Ptr<ILayer> prototype = manager_->GetPrototypeByID(Variant(id));
  TLayerControlRules* rules = GetLayerChecker().GetLayerControlRules(id);
  Run(kSummaryControlName, {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}});
  EXPECT_EQ(manager_->GetPrototypeByID(Variant(id)).get(), prototype.get());
  EXPECT_EQ(GetLayerChecker().GetLayerControlRules(id), rules);
  EXPECT_EQ(RulesOf(id).size(), 2u);
}

TEST_F(SummaryFillingDbTest, TheContextHandlerLivesForOneRunOnly) {
  Ptr<ILayer> form = Open(kForm);
  // Creates the control layer first, so that its prototype already exists and listeners can be
  // counted before the first control run.
  Make<TSummaryLayersHelper>()->CreateSummaryControlLayer(kForm);
  Ptr<ILayer> prototype = manager_->GetPrototypeByID(Variant(-2 * 8670040));
  ASSERT_TRUE(prototype);
  // Asks for the delegate on each call, since it may not exist yet; no delegate counts as no
  // listeners.
  auto listeners = [&] {
    Ptr<IControllerDelegate> d = prototype->GetDelegate(kPassParamsEvent);
    return d ? d->ListenerCount() : 0;
  };
  const int before = listeners();
  Run(kSummaryControlName, {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}});
  EXPECT_EQ(listeners(), before);
  // A run that fails (an edit mode that is no number) disconnects it too.
  EXPECT_NE(ErrorOf([&] {
              Run(kSummaryControlName,
                  {{"Слой", V(form)}, {"ПоказыватьФорму", Variant(false)}, {"РежимРедактирования", Variant("x")}});
            }),
            "<no error>");
  EXPECT_EQ(listeners(), before);
}

}  // namespace
}  // namespace summaryfilling
}  // namespace vt
