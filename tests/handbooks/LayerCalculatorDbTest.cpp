// The sums of a layer's money fields: a layer of the embedded database made
// by the layers manager, its calculator made by the object factory under its
// registered name, the totals and the "Суммы" window with its frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerView.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/Forms.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

// Checks that a layer's visible money fields are added up, over listed records or all of them, and
// shown in a window of their own. The suite stores two layer definitions in the database; each
// test then makes a layers manager, fills a layer in memory and gets its calculator from the
// object factory. CalcSumLayer comes first, as Result, MakeSumsForm and ShowModal all work from
// the totals it leaves. The manager, its hooks and the scripted dialogs are shared by the process,
// so SetUp and TearDown reset them around each test.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;
using layertest::SetAny;

// Layer 6600 "Тест.Суммы": the group column "Группа" (title A, position
// 1000) over the money field "Сумма" (title B, position 1230), a hidden money
// field "Скрытая" and an integer "Число". Layer 6601 "Тест.БезСумм" has
// only the integer.
class LayerCalculatorDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    // This static method hides the one in the base class, so the base has to be called explicitly,
    // and before the database is used.
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6600, "Тест.Суммы");
    AddField(*qm, 66001, 6600, "Группа", "A", "StrField00", 3, 1000, 0);
    // Position 1230 belongs under position 1000, as GetGeneralFieldPosition(1230) gives 1000. That
    // makes "Группа" the group of this field and gives the total its title "A/B".
    AddField(*qm, 66002, 6600, "Сумма", "B", "FloatField00", 4, 1230, 0);
    AddField(*qm, 66003, 6600, "Скрытая", "C", "FloatField01", 4, 2000, 1);
    AddField(*qm, 66004, 6600, "Число", "D", "IntField00", 1, 3000, 0);
    AddLayer(*qm, 6601, "Тест.БезСумм");
    AddField(*qm, 66011, 6601, "Число", "D", "IntField00", 1, 1, 0);
  }
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias) {
    // Parameters fill the question marks in the order they are added: ID, Name, Alias. The reset
    // before and after keeps values of one statement out of the next.
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)");
    qm.ResetParams();
  }
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& label,
                       const std::string& column, int type, int position, int hidden) {
    // Eight parameters match the eight question marks; FieldRole and FieldSize are constants in
    // the statement, so the values after FieldType continue with the position.
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, label);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.CheckParamData("FieldPosition", TDbFieldType::Integer, 4, position);
    qm.CheckParamData("Hidden", TDbFieldType::Integer, 4, hidden);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, FieldPosition, Hidden, FieldSize) values (?, ?, ?, ?, ?, ?, 2, ?, ?, 40)");
    qm.ResetParams();
  }

  void SetUp() override {
    // The hooks are saved before the data access is installed, so TearDown can put back what was
    // there. Dropping any earlier manager makes GetLayersManager start anew with this test's
    // project.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    RegisterLayerCalculator();
    qm_ = NewManager();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    // The fixture's own reference goes first, so that it does not keep the manager alive past
    // DropManager.
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // The layer with records of the given IDs; Сумма and Скрытая take the ID.
  Ptr<ILayer> NewLayer(const std::string& alias, std::initializer_list<int> ids) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    // Opens the layer without records, so the sums depend only on the identifiers passed in.
    layer->OpenEmpty();
    TStaticSet& ds = *layer->GetData();
    for (int id : ids) {
      ds.Append();
      SetAny(ds.FieldByName("ID"), Variant(id));
      // "Тест.БезСумм" has no money fields, so both are looked up with FindField, which gives null
      // for a missing one; "Число" exists in both layers.
      if (TField* f = ds.FindField("Сумма")) SetAny(f, Variant(static_cast<double>(id)));
      if (TField* f = ds.FindField("Скрытая")) SetAny(f, Variant(static_cast<double>(id)));
      SetAny(ds.FieldByName("Число"), Variant(id));
      ds.Post();
    }
    return layer;
  }
  // The calculator the object factory makes under its registered name.
  static Ptr<TLayerCalculator> Calculator(const Ptr<ILayer>& layer) {
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerCalculatorClass);
    EXPECT_TRUE(factory);
    if (!factory) return nullptr;
    // The layer travels to the factory as an interface inside a parameter bag, under the name the
    // calculator expects.
    Ptr<IParamValues> bag = NewParams({{kLayerCalculatorLayerParam, Variant(Ptr<IInterface>(layer))}});
    auto calc = Query<ILayerSumCalculator>(factory->CreateObject(kLayerCalculatorClass, bag.get()));
    EXPECT_TRUE(calc);
    // The factory hands out an interface, while the tests also need members of the class, such as
    // Result and MakeSumsForm. Callers check the pointer, which is null if the cast fails.
    return Ptr<TLayerCalculator>(dynamic_cast<TLayerCalculator*>(calc.get()));
  }

  TLayersManagerHooks saved_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
};

TEST_F(LayerCalculatorDb, ListedRecordsOnlyAndTheWholeIdMatches) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  auto calc = Calculator(layer);
  ASSERT_TRUE(calc);
  // The layer holds 5, 15 and 50. "5" must not match 15 or 50, "1" matches nothing and still gives
  // one record with 0, "5,5" counts the record once, and an empty list takes all three, 70.
  const std::pair<const char*, double> cases[] = {{"5", 5}, {"", 70}, {"5,50", 55}, {"15", 15}, {"1", 0}, {"5,5", 5}};
  for (const auto& [list, sum] : cases) {
    // One calculator serves all the lists, so a result that stays at one record also shows that
    // each call replaces the previous totals.
    calc->CalcSumLayer(list);
    TStaticSet& r = calc->Result();
    ASSERT_EQ(r.RecordCount(), 1) << list;
    EXPECT_DOUBLE_EQ(r.FieldByName("Сумма")->AsFloat(), sum) << list;
  }
  // Only the visible money field is summed, titled with its column group.
  TStaticSet& r = calc->Result();
  EXPECT_EQ(r.FieldCount(), 1);
  EXPECT_EQ(r.FieldByName("Сумма")->DisplayLabel(), "A/B");
  EXPECT_FALSE(r.FindField("Скрытая"));
}

TEST_F(LayerCalculatorDb, GeneralPositionsClearOneGroupPerStep) {
  // Counted from the right, a position consists of one digit and then pairs: 123456789 is 12, 34,
  // 56, 78, 9. Each step clears the lowest group that is not zero, so 1234 becomes 1230, then
  // 1000, then 0. When only the highest pair is left, as in 120000000, or the position is 0, the
  // answer is -1. The sign is kept.
  const std::pair<int, int> cases[] = {{1234, 1230},          {1230, 1000},         {1000, 0},
                                       {123456789, 123456780}, {123456780, 123456000}, {123456000, 123400000},
                                       {123400000, 120000000}, {120000000, -1},      {0, -1},
                                       {7, 0},               {-1234, -1230}};
  for (const auto& [p, g] : cases) EXPECT_EQ(TLayerCalculator::GetGeneralFieldPosition(p), g) << p;
}

TEST_F(LayerCalculatorDb, SumsWindowShowsTheTotalsAndTheirGroupColumn) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  // Set on the source layer so that the check below can show the context reaching the layer behind
  // the window.
  layer->GetContextParams()->SetValue("Год", Variant(2026));
  auto calc = Calculator(layer);
  ASSERT_TRUE(calc);
  calc->CalcSumLayer("");
  TfLayerView* frame = nullptr;
  std::unique_ptr<TForm> form = calc->MakeSumsForm("Суммы", frame);
  ASSERT_TRUE(form);
  ASSERT_TRUE(frame);
  EXPECT_EQ(form->Caption(), "Суммы");
  const Ptr<ILayer>& copy = frame->Layer();
  ASSERT_TRUE(copy);
  // The totals are shown in a layer of their own, which is why the source still has its three
  // records at the end.
  EXPECT_NE(copy.get(), layer.get());
  EXPECT_EQ(copy->GetContextParams()->Value("Год").AsInt(), 2026);
  TStaticSet& shown = *copy->GetData();
  ASSERT_EQ(shown.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(shown.FieldByName("Сумма")->AsFloat(), 70);
  EXPECT_EQ(shown.UpdateStatus(), usUnmodified);
  EXPECT_TRUE(frame->cgLayerView->PlaneView());
  // The totals and their group column show; other fields do not.
  std::string shownFields;
  for (TColumn* c : frame->cgLayerView->ActiveColumns()) shownFields += c->FieldName + ";";
  // Tests for a prefix: the two columns must come first and in this order, and further columns are
  // allowed after them, except the three named below.
  EXPECT_EQ(shownFields.rfind("Группа;Сумма;", 0), 0u) << shownFields;
  for (const char* hidden : {"Скрытая", "Число", "ID"})
    EXPECT_EQ(shownFields.find(std::string(hidden) + ";"), std::string::npos) << hidden;
  // The source layer keeps its records.
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  // The frame lets go of its layer before the window is destroyed; the frame pointer is not used
  // after that.
  frame->Init(nullptr, 0);
  form.reset();

  // Shown modally: the answer is the window's result.
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_EQ(calc->ShowModal("Суммы"), mrOk);
}

TEST_F(LayerCalculatorDb, NothingToSumShowsNoDataAndAnswersMinusOne) {
  struct TCase {
    const char* Alias;
    std::initializer_list<int> Ids;
  };
  // The two ways to have nothing to sum: records without a money field, and a money field without
  // records.
  const TCase cases[] = {{"Тест.БезСумм", {1, 2}}, {"Тест.Суммы", {}}};
  for (const auto& c : cases) {
    // Cleared for each case, so the journal's single entry is the message of this case and shows
    // that no window was opened.
    ScriptedDialogs()->Reset();
    auto layer = NewLayer(c.Alias, c.Ids);
    auto calc = Calculator(layer);
    ASSERT_TRUE(calc);
    calc->CalcSumLayer("");
    EXPECT_EQ(calc->ShowModal("Суммы"), -1) << c.Alias;
    const auto& journal = ScriptedDialogs()->Journal();
    ASSERT_EQ(journal.size(), 1u) << c.Alias;
    EXPECT_EQ(journal[0].text, "Нет данных");
  }
}

}  // namespace
}  // namespace vt
