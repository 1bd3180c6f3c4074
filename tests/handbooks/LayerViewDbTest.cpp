// The sums of a layer's money fields: a layer of the embedded database made
// by the layers manager, its calculator made by the object factory under its
// registered name, the totals and the "Суммы" window with its frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerView.h"
#include "lib/handbooks/LayerRemoteReg.h"
#include "lib/screens/ControlState.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/host/Registry.h"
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

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;
using layertest::SetAny;

// Layer 6600 "Тест.Суммы": the group column "Группа" (title A, position
// 1000) over the money field "Сумма" (title B, position 1230), a hidden money
// field "Скрытая" and an integer "Число". Layer 6601 "Тест.БезСумм" has
// only the integer.
class LayerViewDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6600, "Тест.Суммы");
    AddField(*qm, 66001, 6600, "Группа", "A", "StrField00", 3, 1000, 0);
    AddField(*qm, 66002, 6600, "Сумма", "B", "FloatField00", 4, 1230, 0);
    AddField(*qm, 66003, 6600, "Скрытая", "C", "FloatField01", 4, 2000, 1);
    AddField(*qm, 66004, 6600, "Число", "D", "IntField00", 1, 3000, 0);
    AddLayer(*qm, 6601, "Тест.БезСумм");
    AddField(*qm, 66011, 6601, "Число", "D", "IntField00", 1, 1, 0);
  }
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias) {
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
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    RegisterLayerCalculator();
    qm_ = NewManager();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    SetOsLoginName("u1");
    registry_ = NewRegistry();
    p->SetRegistry(registry_);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    SetOsLoginName("");
    registry_ = nullptr;
    ScriptedDialogs()->Reset();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // The layer with records of the given IDs; Сумма and Скрытая take the ID.
  Ptr<ILayer> NewLayer(const std::string& alias, std::initializer_list<int> ids) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->OpenEmpty();
    TStaticSet& ds = *layer->GetData();
    for (int id : ids) {
      ds.Append();
      SetAny(ds.FieldByName("ID"), Variant(id));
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
    Ptr<IParamValues> bag = NewParams({{kLayerCalculatorLayerParam, Variant(Ptr<IInterface>(layer))}});
    auto calc = Query<ILayerSumCalculator>(factory->CreateObject(kLayerCalculatorClass, bag.get()));
    EXPECT_TRUE(calc);
    return Ptr<TLayerCalculator>(dynamic_cast<TLayerCalculator*>(calc.get()));
  }

  TLayersManagerHooks saved_;
  Ptr<IRegistry> registry_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
};

TEST_F(LayerViewDb, ListedRecordsOnlyAndTheWholeIdMatches) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  auto calc = Calculator(layer);
  ASSERT_TRUE(calc);
  const std::pair<const char*, double> cases[] = {{"5", 5}, {"", 70}, {"5,50", 55}, {"15", 15}, {"1", 0}, {"5,5", 5}};
  for (const auto& [list, sum] : cases) {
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

TEST_F(LayerViewDb, GeneralPositionsClearOneGroupPerStep) {
  const std::pair<int, int> cases[] = {{1234, 1230},          {1230, 1000},         {1000, 0},
                                       {123456789, 123456780}, {123456780, 123456000}, {123456000, 123400000},
                                       {123400000, 120000000}, {120000000, -1},      {0, -1},
                                       {7, 0},               {-1234, -1230}};
  for (const auto& [p, g] : cases) EXPECT_EQ(TLayerCalculator::GetGeneralFieldPosition(p), g) << p;
}

TEST_F(LayerViewDb, SumsWindowShowsTheTotalsAndTheirGroupColumn) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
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
  EXPECT_EQ(shownFields.rfind("Группа;Сумма;", 0), 0u) << shownFields;
  for (const char* hidden : {"Скрытая", "Число", "ID"})
    EXPECT_EQ(shownFields.find(std::string(hidden) + ";"), std::string::npos) << hidden;
  // The source layer keeps its records.
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  frame->Init(nullptr, 0);
  form.reset();

  // Shown modally: the answer is the window's result.
  ScriptedDialogs()->PushAnswer(mrOk);
  EXPECT_EQ(calc->ShowModal("Суммы"), mrOk);
}

TEST_F(LayerViewDb, NothingToSumShowsNoDataAndAnswersMinusOne) {
  struct TCase {
    const char* Alias;
    std::initializer_list<int> Ids;
  };
  const TCase cases[] = {{"Тест.БезСумм", {1, 2}}, {"Тест.Суммы", {}}};
  for (const auto& c : cases) {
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


// The frame's grid look per user: the node under the user's login, the
// state text the grid-state reader reads, the sorted columns.
TEST_F(LayerViewDb, GridSettingsRoundTripPerUser) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  ASSERT_EQ(GetProjectItf()->Registry(), registry_);
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoAuthor);
  TCoolGrid& grid = *frame->cgLayerView;
  ASSERT_TRUE(grid.ColumnByFieldName("Сумма"));
  ASSERT_TRUE(grid.ColumnByFieldName("Число"));
  grid.ColumnByFieldName("Сумма")->Title.Sort = sdDescending;
  grid.ColumnByFieldName("Число")->Title.Sort = sdAscending;
  grid.ColumnByFieldName("Число")->Width = 77;
  frame->SaveLayerRegNode();

  TLayerRemoteReg reg;
  reg.SetLayer(layer);
  EXPECT_EQ(reg.GetRemouteRegUserOptPath(), "Толвар\\Пользователи\\u1\\Слои\\Тест\\Суммы");
  Ptr<IRegistryNode> node = registry_->Root()->OpenNode("Толвар\\Пользователи\\u1\\Слои\\Тест\\Суммы");
  ASSERT_TRUE(node);
  Ptr<IRegistryEntry> sort = node->GetEntry("cgLayerView_Sort");
  ASSERT_TRUE(sort);
  EXPECT_EQ(sort->Kind(), rkString);
  const std::string sortText = sort->AsString();
  EXPECT_NE(sortText.find("\"Сумма=2\""), std::string::npos) << sortText;
  EXPECT_NE(sortText.find("\"Число=1\""), std::string::npos) << sortText;
  EXPECT_EQ(std::count(sortText.begin(), sortText.end(), ','), 1) << sortText;
  // The state text is the grid-state text: its reader applies it.
  Ptr<IRegistryEntry> state = node->GetEntry("cgLayerView_State");
  ASSERT_TRUE(state);
  TCoolGrid other;
  other.AddColumn("Число", "", 10);
  RestoreCoolGridState(&other, state->AsString());
  EXPECT_EQ(other.ColumnByFieldName("Число")->Width, 77);

  // A new frame over the layer gets the look back.
  auto again = std::make_unique<TfLayerView>();
  again->Init(layer, lvoAuthor);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdDescending);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Title.Sort, sdAscending);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Width, 77);

  // A vanished column is ignored; unknown directions read as none.
  TLayerRemoteReg::SetSortedColumns(again->cgLayerView, "\"Пропавшее=1\",\"Сумма=x\",\"Число=2\"");
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Title.Sort, sdDescending);

  // Another user has settings of his own.
  SetOsLoginName("u2");
  auto third = std::make_unique<TfLayerView>();
  third->Init(layer, lvoAuthor);
  EXPECT_EQ(third->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  EXPECT_FALSE(registry_->Root()->NodeExists("Толвар\\Пользователи\\u2"));
  // Logins that are no node name keep nothing.
  for (const char* login : {"..", "a\\b"}) {
    SetOsLoginName(login);
    third->SaveLayerRegNode();
    EXPECT_EQ(reg.GetRemouteRegUserOptPath(), "") << login;
  }
  EXPECT_EQ(registry_->Root()->OpenNode("Толвар\\Пользователи")->NodeNames(), std::vector<std::string>{"u1"});

  // Deleting the settings: the next frame has the customizer's look.
  SetOsLoginName("u1");
  reg.Messages = true;
  reg.DeleteLayerRegNode(layer);
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Настройки удалены");
  auto fresh = std::make_unique<TfLayerView>();
  fresh->Init(layer, lvoAuthor);
  EXPECT_EQ(fresh->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  for (auto* f : {frame.get(), again.get(), third.get(), fresh.get()}) f->Init(nullptr, 0);
}

TEST_F(LayerViewDb, SavingWithoutRegistryFailsClearly) {
  auto layer = NewLayer("Тест.Суммы", {5});
  GetProjectItf()->SetRegistry(nullptr);
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);  // loading without a registry does nothing
  try {
    frame->SaveLayerRegNode();
    FAIL() << "saved without a registry";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Ошибка обращения к удаленному реестру, возможно реестр не иницилизирован");
  }
  frame->Init(nullptr, 0);
}

TEST_F(LayerViewDb, InitFlagsKeepOrHideTheSystemColumns) {
  auto layer = NewLayer("Тест.Суммы", {5});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(nullptr, 0);
  EXPECT_EQ(frame->sbLayerView->PanelText(0), "---");
  struct TCase {
    unsigned Flags;
    bool Author, ControlMessage, LayerVersion;
  };
  const TCase cases[] = {{0, false, false, false},
                         {lvoAuthor, true, false, false},
                         {lvoControlMessage | lvoLayerVersion, false, true, true}};
  for (const auto& c : cases) {
    frame->Init(layer, c.Flags);
    const std::pair<const char*, bool> columns[] = {
        {"Author", c.Author}, {"ControlMessage", c.ControlMessage}, {"LayerVersion", c.LayerVersion}};
    for (const auto& [field, shown] : columns) {
      TColumn* col = frame->cgLayerView->ColumnByFieldName(field);
      ASSERT_TRUE(col) << field;
      EXPECT_EQ(col->Visible(), shown) << field << " flags " << c.Flags;
    }
  }
  EXPECT_EQ(frame->sbLayerView->PanelText(0), "Записей: 1");
  frame->Init(nullptr, 0);
}

}  // namespace
}  // namespace vt
