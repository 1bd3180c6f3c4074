// How the solver reads a source layer it opens itself, over the demo
// database: only the fields the operations use, and, where every operation
// over the source is a grouping by keys with sums, grouped by the database
// first. Each case calculates the same layer twice, the second time with
// "$Solver.ОтключитьОптимизацию" (every row read whole and grouped in
// memory), and the two must agree row for row: nulls among keys and sums,
// texts differing only in case or blanks, an empty source. A source given
// by the caller with unsaved changes is used as it stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BehaviourTestHelpers.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using behaviourtest::Row;

constexpr const char* kSourceSolverSourceReadTest = "Тест.Чтение.Источник";
constexpr const char* kByText = "Тест.Чтение.ПоТексту";
constexpr const char* kByCode = "Тест.Чтение.ПоКоду";
constexpr const char* kWithFilter = "Тест.Чтение.СФильтром";

void DropManagers() {
  for (int guard = 0; guard < 10; ++guard) {
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) break;
    m->FreeManager();
  }
  FreeGlobalVars();
}

class SolverSourceReadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("solver-source-read");
    auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
    db->Open();
    const char* sql[] = {
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8390001, 'И', 1, 'LayerData', "
        "'Тест.Чтение.Источник')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize) values "
        "(839000101, 8390001, 'Текст', 'StrField00', 3, 1, 20)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (839000102, "
        "8390001, 'Код', 'IntField00', 1, 1)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (839000103, "
        "8390001, 'Сумма', 'FloatField00', 2, 2)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (839000104, "
        "8390001, 'Кол', 'IntField01', 1, 2)",
        // By the text: two sums.
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8390002, 'Т', 1, 'CalcData', "
        "'Тест.Чтение.ПоТексту')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize) values "
        "(839000201, 8390002, 'Текст', 'StrField00', 3, 1, 20)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(839000202, 8390002, 'Сумма', 'FloatField00', 2, 2, "
        "'ВзятьИз(\"Тест.Чтение.Источник\",\"Сумма\",\"Текст\",да)')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(839000203, 8390002, 'Кол', 'IntField00', 1, 2, 'ВзятьИз(\"Тест.Чтение.Источник\",\"Кол\",\"Текст\",да)')",
        // By the code: a sum and an expression over it.
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8390003, 'К', 1, 'CalcData', "
        "'Тест.Чтение.ПоКоду')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (839000301, "
        "8390003, 'Код', 'IntField00', 1, 1)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(839000302, 8390003, 'Сумма', 'FloatField00', 2, 2, 'ВзятьИз(\"Тест.Чтение.Источник\",\"Сумма\",\"Код\",да)')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(839000303, 8390003, 'Двойная', 'FloatField01', 2, 3, 'Сумма * 2')",
        // A take-from with a filter over the source: read whole, not grouped.
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8390004, 'Ф', 1, 'CalcData', "
        "'Тест.Чтение.СФильтром')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (839000401, "
        "8390004, 'Код', 'IntField00', 1, 1)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(839000402, 8390004, 'Сумма', 'FloatField00', 2, 2, "
        "'ВзятьИзСФильтром(\"Тест.Чтение.Источник\",\"Сумма\",\"Код\",да,\"(Кол > 1)\")')",
        // The source's rows: nulls among keys and sums, texts differing in
        // case and blanks.
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900001, 8390001, 'a', 1, 1.5, 1)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900002, 8390001, 'A', 1, 2, 2)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900003, 8390001, 'a ', 2, 4, null)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900004, 8390001, ' a', 2, 8, 3)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900005, 8390001, 'a', null, null, 4)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900006, 8390001, null, 3, 16, 5)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900007, 8390001, null, 3, null, null)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900008, 8390001, 'б', 4, null, null)",
        "insert into LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, IntField01) values "
        "(83900009, 8390001, 'a  ', 5, 32, 6)",
    };
    for (const char* s : sql) db->ExecuteImmediate(s);
    db->Close();
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void SetUp() override {
    hooks_ = LayersManagerHooks();
    DropManagers();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    config.RegistryFile = VANTOR_DEMO_CONFIG;
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManagers();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
  }

  Ptr<ILayer> Layer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    return layer;
  }

  // The layer calculated with the context's values; whole: every source row
  // read and grouped in memory.
  Ptr<ILayer> Calculate(const std::string& alias, const std::vector<std::pair<std::string, Variant>>& values,
                        bool whole, const Ptr<TInterfaceMap>& sources = Make<TInterfaceMap>()) {
    Ptr<ILayer> layer = Layer(alias);
    layer->OpenEmpty();
    for (const auto& [name, value] : values) layer->GetContextParams()->SetValue(name, value);
    if (whole) layer->GetContextParams()->SetValue("$Solver.ОтключитьОптимизацию", Variant(1));
    layer->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
    bool used = false;
    GetLayerSolver().Calculate(*layer, nullptr, used, sources);
    return layer;
  }

  // The rows of the layer, sorted.
  static std::vector<std::string> Rows(ILayer& layer, const char* fields) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back("[" + Row(d, fields) + "]");
    std::sort(out.begin(), out.end());
    return out;
  }

  // The SELECT the calculation ran for its source.
  static std::string SourceSelect(ILayer& layer) {
    Ptr<ILayer> source = layer.GetSolveContext()->GetSourceLayer(UpperCase(kSourceSolverSourceReadTest));
    return source && source->GetData() ? source->GetData()->GetSQL(0, 0) : std::string("(no source)");
  }

  static std::string path_;
  TLayersManagerHooks hooks_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

std::string SolverSourceReadTest::path_;

TEST_F(SolverSourceReadTest, GroupedByTheDatabaseTheRowsAreThoseOfTheWholeRead) {
  struct TCase {
    const char* alias;
    const char* fields;
    std::vector<std::pair<std::string, Variant>> context;
    bool grouped;  // the database groups the source
    std::vector<std::string> rows;
  };
  const std::vector<TCase> cases = {
      // Texts differing in case or in blanks are keys apart; a null text is
      // one key; a group of null sums sums to null.
      {kByText, "Текст,Сумма,Кол", {}, true,
       {"[ a 8 3]", "[A 2 2]", "[a   32 6]", "[a  4 null]", "[a 1.5 5]", "[null 16 5]", "[б null null]"}},
      // A null code is one key too; the expression follows the sums (a null
      // sum counts as 0 in it).
      {kByCode, "Код,Сумма,Двойная", {}, true,
       {"[1 3.5 7]", "[2 12 24]", "[3 16 32]", "[4 null 0]", "[5 32 64]", "[null null 0]"}},
      // A source with no rows for the context: no groups at all.
      {kByCode, "Код,Сумма", {{"$Layer.Код", Variant(99)}}, true, {}},
      // The context's value selects the source's rows before the grouping.
      {kByCode, "Код,Сумма", {{"$Layer.Код", Variant(2)}}, true, {"[2 12]"}},
      // A filter over the source: read with its fields only, grouped in memory.
      {kWithFilter, "Код,Сумма", {}, false, {"[1 2]", "[2 8]", "[3 16]", "[5 32]", "[null null]"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.alias) + " " + c.fields);
    Ptr<ILayer> whole = Calculate(c.alias, c.context, true);
    Ptr<ILayer> read = Calculate(c.alias, c.context, false);
    EXPECT_EQ(Rows(*read, c.fields), Rows(*whole, c.fields));
    EXPECT_EQ(Rows(*read, c.fields), c.rows);
    // The whole read takes every stored field; the narrowed one only the
    // fields the calculation uses.
    EXPECT_NE(SourceSelect(*whole).find("UpdateDate"), std::string::npos) << SourceSelect(*whole);
    EXPECT_EQ(SourceSelect(*read).find("UpdateDate"), std::string::npos) << SourceSelect(*read);
    EXPECT_EQ(SourceSelect(*whole).find("GROUP BY"), std::string::npos) << SourceSelect(*whole);
    EXPECT_EQ(SourceSelect(*read).find("GROUP BY") != std::string::npos, c.grouped) << SourceSelect(*read);
  }
}

TEST_F(SolverSourceReadTest, UnsavedRowsOfASourceTheCallerGivesAreCalculated) {
  Ptr<ILayer> source = Layer(kSourceSolverSourceReadTest);
  source->Open(nullptr, false);
  TStaticSet& d = *source->GetData();
  ASSERT_TRUE(d.Locate("Текст", Variant("A")));
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(100);
  d.Post();
  d.Append();
  d.FieldByName("Текст")->SetAsString("в");
  d.FieldByName("Сумма")->SetAsFloat(7);
  d.Post();
  ASSERT_TRUE(source->GetUpdatesPending());
  auto sources = Make<TInterfaceMap>();
  sources->Put(kSourceSolverSourceReadTest, Ptr<IInterface>(source));
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "narrowed");
    Ptr<ILayer> layer = Calculate(kByText, {}, whole, sources);
    EXPECT_EQ(Rows(*layer, "Текст,Сумма"), (std::vector<std::string>{"[ a 8]", "[A 100]", "[a   32]", "[a  4]",
                                                                      "[a 1.5]", "[null 16]", "[б null]", "[в 7]"}));
    EXPECT_EQ(SourceSelect(*layer).find("GROUP BY"), std::string::npos) << SourceSelect(*layer);
  }
  // Nothing was saved: a calculation of its own reads the stored rows.
  Ptr<ILayer> stored = Calculate(kByText, {}, false);
  EXPECT_EQ(Rows(*stored, "Текст,Сумма"), (std::vector<std::string>{"[ a 8]", "[A 2]", "[a   32]", "[a  4]",
                                                                    "[a 1.5]", "[null 16]", "[б null]"}));
  EXPECT_TRUE(source->GetUpdatesPending());
}

}  // namespace
}  // namespace vt
