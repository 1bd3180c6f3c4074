// The sums of a layer's money fields: a layer of the embedded database made
// by the layers manager, its calculator made by the object factory under its
// registered name, the totals and the "Суммы" window with its frame.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "lib/com/LayerAdapters.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/handbooks/LayerCalculator.h"
#include "lib/handbooks/LayerView.h"
#include "lib/handbooks/LayerRemoteReg.h"
#include "lib/screens/ControlState.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/host/Registry.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/LayersManager.h"
#include "platform/controls/Forms.h"
#include "platform/automation/Dispatch.h"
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

// Has to be in place before the QApplication exists, hence a namespace constant and not a line in
// a fixture. A platform already set in the environment is kept, because the last argument forbids
// overwriting.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;
using layertest::SetAny;

// Layer 6600 "Тест.Суммы": the group column "Группа" (title A, position
// 1000) over the money field "Сумма" (title B, position 1230), a hidden money
// field "Скрытая" and an integer "Число". Layer 6601 "Тест.БезСумм" has
// only the integer; layer 6606 "Тест.Версии", the same, uses versions.
class LayerViewDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    // The base suite has to make the database before a query manager can write to it. The layer
    // descriptions added below are then shared by all tests of the suite and are never inserted
    // twice in one run.
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6600, "Тест.Суммы");
    // Position 1230 belongs under position 1000 by the rule of GetGeneralFieldPosition, and this
    // alone makes "Группа" the group of "Сумма". Moving either number would change the title "A/B"
    // and the columns of the sums window.
    AddField(*qm, 66001, 6600, "Группа", "A", "StrField00", 3, 1000, 0);
    AddField(*qm, 66002, 6600, "Сумма", "B", "FloatField00", 4, 1230, 0);
    AddField(*qm, 66003, 6600, "Скрытая", "C", "FloatField01", 4, 2000, 1);
    AddField(*qm, 66004, 6600, "Число", "D", "IntField00", 1, 3000, 0);
    AddLayer(*qm, 6601, "Тест.БезСумм");
    AddField(*qm, 66011, 6601, "Число", "D", "IntField00", 1, 1, 0);
    AddLayer(*qm, 6606, "Тест.Версии", 1);
    AddField(*qm, 66061, 6606, "Число", "D", "IntField00", 1, 1, 0);
    // Titles that name contextual properties.
    AddLayer(*qm, 6602, "Тест.Заголовки");
    AddField(*qm, 66021, 6602, "Сумма", "Сумма за <ТестГод>", "FloatField00", 4, 1000, 0);
    // One title with both things that must stay as written: a name no property has, and a bracket
    // that is never closed.
    AddField(*qm, 66022, 6602, "Число", "<НетТакого> и <ТестГод", "IntField00", 1, 2000, 0);
    AddField(*qm, 66023, 6602, "Итог", "Итог", "IntField01", 1, 3000, 0);
    // An alias that would close its quotes early and name another layer.
    AddLayer(*qm, 6605, "Тест.Кавычки\" ,\"Тест.БезСумм");
    AddField(*qm, 66051, 6605, "Число", "D", "IntField00", 1, 1, 0);
    // The schemes of the export and import menus.
    for (const auto& [id, alias] : {std::pair{6603, kLayerExportConfigAlias}, std::pair{6604, kLayerImportConfigAlias}}) {
      // Field IDs are built from the layer's ID: 6603 gives 66031 to 66034 and 6604 gives 66041 to
      // 66044, the same pattern as for the other layers. A fifth to ninth field would still fit.
      AddLayer(*qm, id, alias);
      AddField(*qm, id * 10 + 1, id, "Код", "Код", "IntField00", 1, 1000, 0);
      AddField(*qm, id * 10 + 2, id, "Наименование", "Наименование", "StrField00", 3, 2000, 0);
      AddField(*qm, id * 10 + 3, id, "СлойДанных", "СлойДанных", "StrField01", 3, 3000, 0);
      AddField(*qm, id * 10 + 4, id, "Разрешить", "Разрешить", "IntField01", 1, 4000, 0);
    }
  }
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias, int useVersions = 0) {
    // The parameters fill the question marks in the order they are added, so the calls below must
    // keep the order of the statement. The reset before and after keeps parameters of another
    // query from being counted in.
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.CheckParamData("UseVersions", TDbFieldType::Integer, 4, useVersions);
    // The alias serves as the name too, and all test layers share the type 1 and the table
    // LayerData; they differ by their fields and by the use of versions.
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, Alias, UseVersions) "
                    "values (?, ?, 1, 'LayerData', ?, ?)");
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
    // Eight parameters for ten columns: the role 2 and the size 40 are written into the statement.
    // The role stands between FieldType and FieldPosition, which is easy to miss when a parameter
    // is added.
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, FieldPosition, Hidden, FieldSize) values (?, ?, ?, ?, ?, ?, 2, ?, ?, 40)");
    qm.ResetParams();
  }

  void SetUp() override {
    // Saved before the data access is installed, so that TearDown returns the hooks to the state
    // before this test.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    // Without this registration the object factory would have no class under the name that
    // Calculator and the layer's component face ask for.
    RegisterLayerCalculator();
    // A query manager for each test over the one database of the suite: connections start fresh,
    // while committed rows stay for the tests that follow.
    qm_ = NewManager();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    // The login becomes part of the registry path of the grid settings, so it must be a known name
    // and not that of whoever runs the tests.
    SetOsLoginName("u1");
    // An empty registry for each test; grid settings saved by one test cannot change the columns
    // another one sees.
    registry_ = NewRegistry();
    p->SetRegistry(registry_);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    // The login is process-wide and some tests change it, so it is cleared here whatever value the
    // test ended with.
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
    // No stored rows are read, so the layer holds the given IDs and nothing that an earlier test
    // may have committed. The rows are posted to the dataset but not saved; a test that needs them
    // in the database commits by itself.
    layer->OpenEmpty();
    TStaticSet& ds = *layer->GetData();
    for (int id : ids) {
      ds.Append();
      SetAny(ds.FieldByName("ID"), Variant(id));
      // FindField, because most of the test layers have no money fields. "Число" is asked for with
      // FieldByName instead: each layer that gets records here must have it.
      if (TField* f = ds.FindField("Сумма")) SetAny(f, Variant(static_cast<double>(id)));
      if (TField* f = ds.FindField("Скрытая")) SetAny(f, Variant(static_cast<double>(id)));
      SetAny(ds.FieldByName("Число"), Variant(id));
      // Each record is posted in turn, so the cursor ends on the last ID of the list. With an
      // empty list the layer is open and has no records.
      ds.Post();
    }
    return layer;
  }
  // The calculator the object factory makes under its registered name.
  static Ptr<TLayerCalculator> Calculator(const Ptr<ILayer>& layer) {
    // Goes through the factory and not a constructor, so the registered name and the parameter
    // that carries the layer are tested along with the sums. Either failure is recorded and gives
    // a null pointer, which the tests catch with ASSERT_TRUE.
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerCalculatorClass);
    EXPECT_TRUE(factory);
    if (!factory) return nullptr;
    Ptr<IParamValues> bag = NewParams({{kLayerCalculatorLayerParam, Variant(Ptr<IInterface>(layer))}});
    auto calc = Query<ILayerSumCalculator>(factory->CreateObject(kLayerCalculatorClass, bag.get()));
    EXPECT_TRUE(calc);
    // The tests need Result and MakeSumsForm of the class itself, so the interface is cast back to
    // it. An object of another class would give null here.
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
  // IDs are compared whole: "5" must not take in 15 or 50, and "1" matches none of them. An empty
  // list stands for all records, 5 + 15 + 50 = 70. A repeated ID counts once, so "5,5" gives 5 and
  // not 10.
  const std::pair<const char*, double> cases[] = {{"5", 5}, {"", 70}, {"5,50", 55}, {"15", 15}, {"1", 0}, {"5,5", 5}};
  for (const auto& [list, sum] : cases) {
    calc->CalcSumLayer(list);
    TStaticSet& r = calc->Result();
    // There is one record of totals even when no ID matched; its sum is then 0.
    ASSERT_EQ(r.RecordCount(), 1) << list;
    EXPECT_DOUBLE_EQ(r.FieldByName("Сумма")->AsFloat(), sum) << list;
  }
  // Only the visible money field is summed, titled with its column group.
  TStaticSet& r = calc->Result();
  // "Скрытая" is a money field with the same values but hidden, and "Число" is an integer, so one
  // field is left.
  EXPECT_EQ(r.FieldCount(), 1);
  EXPECT_EQ(r.FieldByName("Сумма")->DisplayLabel(), "A/B");
  EXPECT_FALSE(r.FindField("Скрытая"));
}

// The component face of a layer makes the calculator by its registered
// name: the listed records are summed and the window answers its result.
TEST_F(LayerViewDb, CalculatorThroughTheLayersComponentFace) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  // The wrapped layers share this link, so it has to be there before the first face is made and
  // serve both of them.
  auto owner = std::make_shared<vz::TOwnerLink>();
  Ptr<IDispatch> face = Query<IDispatch>(vz::WrapLayer(owner, layer));
  ASSERT_TRUE(face);
  Ptr<IDispatch> calc = DispCall(face.get(), "CreateLayerCalculator").AsDispatch();
  ASSERT_TRUE(calc);
  DispCall(calc.get(), "CalcSumLayer", {AutoVariant("5,50")});
  // Starts at a value no sum can have, so a window the answerer failed to find shows up as -1 and
  // not as a plausible total.
  double shown = -1;
  // ShowModal makes the window itself and gives no access to it. The answerer runs while the
  // window is open, and finds the frame with a layer by searching Qt's top-level widgets.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord&) {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<TfLayerView*>(w); v && v->Layer())
          shown = v->Layer()->GetData()->FieldByName("Сумма")->AsFloat();
    return static_cast<int>(mrOk);
  });
  EXPECT_EQ(DispCall(calc.get(), "ShowModal", {AutoVariant("Суммы")}), AutoVariant(static_cast<int>(mrOk)));
  EXPECT_DOUBLE_EQ(shown, 55);
  // A layer without money fields: no window, "Нет данных" and -1.
  ScriptedDialogs()->Reset();
  Ptr<IDispatch> plain = Query<IDispatch>(vz::WrapLayer(owner, NewLayer("Тест.БезСумм", {1})));
  Ptr<IDispatch> none = DispCall(plain.get(), "CreateLayerCalculator").AsDispatch();
  DispCall(none.get(), "CalcSumLayer", {AutoVariant("")});
  // -1 tells the caller that no window was opened; mrOk above came from an answered window.
  EXPECT_EQ(DispCall(none.get(), "ShowModal", {AutoVariant("Суммы")}), AutoVariant(-1));
  ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Нет данных");
  calc = nullptr;
  face = nullptr;
}

TEST_F(LayerViewDb, GeneralPositionsClearOneGroupPerStep) {
  // Each step clears the lowest part that is not zero: the last digit, then the last three, five
  // and seven digits. So 1234 gives 1230, then 1000, then 0, and 123456780 gives 123456000. When
  // nothing is left to clear, as with 120000000 or 0, the answer is -1, which ends the climb to
  // ever more general groups. A negative position is cut towards zero.
  const std::pair<int, int> cases[] = {{1234, 1230},          {1230, 1000},         {1000, 0},
                                       {123456789, 123456780}, {123456780, 123456000}, {123456000, 123400000},
                                       {123400000, 120000000}, {120000000, -1},      {0, -1},
                                       {7, 0},               {-1234, -1230}};
  for (const auto& [p, g] : cases) EXPECT_EQ(TLayerCalculator::GetGeneralFieldPosition(p), g) << p;
}

TEST_F(LayerViewDb, SumsWindowShowsTheTotalsAndTheirGroupColumn) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  // A context value set on the source layer; the window's copy has to carry it over, which is
  // checked further down.
  layer->GetContextParams()->SetValue("Год", Variant(2026));
  auto calc = Calculator(layer);
  ASSERT_TRUE(calc);
  calc->CalcSumLayer("");
  TfLayerView* frame = nullptr;
  // The form is owned here, and the frame comes back as a plain pointer into it. It is valid until
  // form.reset() and must not be touched later.
  std::unique_ptr<TForm> form = calc->MakeSumsForm("Суммы", frame);
  ASSERT_TRUE(form);
  ASSERT_TRUE(frame);
  EXPECT_EQ(form->Caption(), "Суммы");
  const Ptr<ILayer>& copy = frame->Layer();
  ASSERT_TRUE(copy);
  // The window shows a layer of its own. Writing the totals into the source would replace the
  // records the user is working with.
  EXPECT_NE(copy.get(), layer.get());
  EXPECT_EQ(copy->GetContextParams()->Value("Год").AsInt(), 2026);
  TStaticSet& shown = *copy->GetData();
  ASSERT_EQ(shown.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(shown.FieldByName("Сумма")->AsFloat(), 70);
  // The record of totals must count as unchanged, or the window would offer a made-up row for
  // saving.
  EXPECT_EQ(shown.UpdateStatus(), usUnmodified);
  EXPECT_TRUE(frame->cgLayerView->PlaneView());
  EXPECT_TRUE(frame->gtbRotation->Down());
  // The totals and their group column show; other fields do not.
  std::string shownFields;
  // The names are joined with ";" after each one, so the searches below match whole names: "ID;"
  // has to be present for "ID" to count as shown.
  for (TColumn* c : frame->cgLayerView->ActiveColumns()) shownFields += c->FieldName + ";";
  // rfind with position 0 tests for a beginning: the group column comes first and its total right
  // after it.
  EXPECT_EQ(shownFields.rfind("Группа;Сумма;", 0), 0u) << shownFields;
  for (const char* hidden : {"Скрытая", "Число", "ID"})
    EXPECT_EQ(shownFields.find(std::string(hidden) + ";"), std::string::npos) << hidden;
  // The source layer keeps its records.
  EXPECT_EQ(layer->GetData()->RecordCount(), 3);
  // The frame is unbound from the copy before the window goes, so that no link between the grid
  // and the layer's data is left during destruction.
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
  // Two different reasons for the same answer: records but no visible money field, and a money
  // field but no records.
  const TCase cases[] = {{"Тест.БезСумм", {1, 2}}, {"Тест.Суммы", {}}};
  for (const auto& c : cases) {
    // The journal goes on over the cases of the loop, so without the reset the second one would
    // count two messages.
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
  // The frame takes the registry from the current project, so this makes sure it is the fixture's
  // own before anything is saved to it.
  ASSERT_EQ(GetProjectItf()->Registry(), registry_);
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoAuthor);
  TCoolGrid& grid = *frame->cgLayerView;
  ASSERT_TRUE(grid.ColumnByFieldName("Сумма"));
  ASSERT_TRUE(grid.ColumnByFieldName("Число"));
  // Two columns with different directions and one changed width cover both saved texts, the
  // sorting and the grid state.
  grid.ColumnByFieldName("Сумма")->Title.Sort = sdDescending;
  grid.ColumnByFieldName("Число")->Title.Sort = sdAscending;
  grid.ColumnByFieldName("Число")->Width = 77;
  frame->SaveLayerRegNode();

  TLayerRemoteReg reg;
  reg.SetLayer(layer);
  // The path is made of the login and the layer's alias, and the point in "Тест.Суммы" splits the
  // alias into two nested nodes.
  EXPECT_EQ(reg.GetRemouteRegUserOptPath(), "Толвар\\Пользователи\\u1\\Слои\\Тест\\Суммы");
  Ptr<IRegistryNode> node = registry_->Root()->OpenNode("Толвар\\Пользователи\\u1\\Слои\\Тест\\Суммы");
  ASSERT_TRUE(node);
  Ptr<IRegistryEntry> sort = node->GetEntry("cgLayerView_Sort");
  ASSERT_TRUE(sort);
  EXPECT_EQ(sort->Kind(), rkString);
  const std::string sortText = sort->AsString();
  // Each sorted column is one quoted "name=direction", where 1 stands for ascending and 2 for
  // descending.
  EXPECT_NE(sortText.find("\"Сумма=2\""), std::string::npos) << sortText;
  EXPECT_NE(sortText.find("\"Число=1\""), std::string::npos) << sortText;
  // One comma means two entries: columns without sorting are left out of the text.
  EXPECT_EQ(std::count(sortText.begin(), sortText.end(), ','), 1) << sortText;
  // The state text is the grid-state text: its reader applies it.
  Ptr<IRegistryEntry> state = node->GetEntry("cgLayerView_State");
  ASSERT_TRUE(state);
  // A bare grid with one column of width 10 shows that the saved text needs nothing from the
  // frame: the general grid reader alone brings the width to 77, and entries for columns this grid
  // lacks do no harm.
  TCoolGrid other;
  other.AddColumn("Число", "", 10);
  RestoreCoolGridState(&other, state->AsString());
  EXPECT_EQ(other.ColumnByFieldName("Число")->Width, 77);

  // A new frame over the layer gets the look back.
  auto again = std::make_unique<TfLayerView>();
  // Binding the layer is what loads the settings; no further call is needed.
  again->Init(layer, lvoAuthor);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdDescending);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Title.Sort, sdAscending);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Width, 77);

  // A vanished column is ignored; unknown directions read as none.
  TLayerRemoteReg::SetSortedColumns(again->cgLayerView, "\"Пропавшее=1\",\"Сумма=x\",\"Число=2\"");
  // The entry "Сумма=x" takes away the descending order the column had. The missing column before
  // it does not stop the reading, since "Число" after it gets its new direction.
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  EXPECT_EQ(again->cgLayerView->ColumnByFieldName("Число")->Title.Sort, sdDescending);

  // Another user has settings of his own.
  SetOsLoginName("u2");
  auto third = std::make_unique<TfLayerView>();
  third->Init(layer, lvoAuthor);
  EXPECT_EQ(third->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  // The second user has bound a layer but saved nothing. Loading alone must leave no node behind.
  EXPECT_FALSE(registry_->Root()->NodeExists("Толвар\\Пользователи\\u2"));
  // Logins that are no node name keep nothing.
  for (const char* login : {"..", "a\\b"}) {
    // "..", and a name with a backslash, would lead the path to another place in the tree. The
    // path is empty for them, saving does nothing, and u1 remains the one node under the users.
    SetOsLoginName(login);
    third->SaveLayerRegNode();
    EXPECT_EQ(reg.GetRemouteRegUserOptPath(), "") << login;
  }
  EXPECT_EQ(registry_->Root()->OpenNode("Толвар\\Пользователи")->NodeNames(), std::vector<std::string>{"u1"});

  // Deleting the settings: the next frame has the customizer's look.
  SetOsLoginName("u1");
  // Messages are off unless asked for; the deletion is confirmed to the user because of this
  // switch.
  reg.Messages = true;
  reg.DeleteLayerRegNode(layer);
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Настройки удалены");
  auto fresh = std::make_unique<TfLayerView>();
  fresh->Init(layer, lvoAuthor);
  EXPECT_EQ(fresh->cgLayerView->ColumnByFieldName("Сумма")->Title.Sort, sdNone);
  // All four frames are bound to the same layer, so each is unbound before the pointers go out of
  // scope.
  for (auto* f : {frame.get(), again.get(), third.get(), fresh.get()}) f->Init(nullptr, 0);
}

TEST_F(LayerViewDb, SavingWithoutRegistryFailsClearly) {
  auto layer = NewLayer("Тест.Суммы", {5});
  // Taken away after the layer is made and before the frame is bound, so that both loading and
  // saving meet a project without a registry.
  GetProjectItf()->SetRegistry(nullptr);
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);  // loading without a registry does nothing
  // Loading may pass in silence because a default look remains. Saving has to raise, or the user
  // would believe the settings were kept.
  try {
    frame->SaveLayerRegNode();
    FAIL() << "saved without a registry";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Ошибка обращения к удаленному реестру, возможно реестр не иницилизирован");
  }
  frame->Init(nullptr, 0);
}

// The flags hide the system columns the layer's grid set-up made; a layer
// that does not use versions gets no version column whatever the flags.
TEST_F(LayerViewDb, InitFlagsKeepOrHideTheSystemColumns) {
  auto layer = NewLayer("Тест.Суммы", {5});
  auto versioned = NewLayer("Тест.Версии", {7});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(nullptr, 0);
  EXPECT_EQ(frame->sbLayerView->PanelText(1), "---");
  // Absent and Hidden are different outcomes: for Absent the grid has no such column at all, for
  // Hidden it has the column but does not show it.
  enum { Absent, Hidden, Shown };
  struct TCase {
    Ptr<ILayer> Layer;
    unsigned Flags;
    int Author, ControlMessage, LayerVersion;
  };
  // The third row asks for the version column of a layer without versions and still expects
  // Absent. The versioned layer has the column even with flags 0, there merely hidden.
  const TCase cases[] = {{layer, 0, Hidden, Hidden, Absent},
                         {layer, lvoAuthor, Shown, Hidden, Absent},
                         {layer, lvoControlMessage | lvoLayerVersion, Hidden, Shown, Absent},
                         {layer, 211, Shown, Hidden, Absent},
                         {versioned, 0, Hidden, Hidden, Hidden},
                         {versioned, lvoLayerVersion, Hidden, Hidden, Shown},
                         {versioned, 243, Shown, Shown, Shown}};
  for (const auto& c : cases) {
    // The same frame is bound again for each case, so a column shown or hidden by the previous
    // flags must not carry over.
    frame->Init(c.Layer, c.Flags);
    const std::pair<const char*, int> columns[] = {
        {"Author", c.Author}, {"ControlMessage", c.ControlMessage}, {"LayerVersion", c.LayerVersion}};
    for (const auto& [field, state] : columns) {
      SCOPED_TRACE(c.Layer->GetAlias() + " " + field + " flags " + std::to_string(c.Flags));
      TColumn* col = frame->cgLayerView->ColumnByFieldName(field);
      // Presence is settled first and fatally; visibility is then compared just for a column that
      // exists.
      ASSERT_EQ(col != nullptr, state != Absent);
      if (col) EXPECT_EQ(col->Visible(), state == Shown);
    }
  }
  frame->Init(layer, 0);
  // The second panel counts the records of the bound layer: "1" here, and "---" when there is
  // none.
  EXPECT_EQ(frame->sbLayerView->PanelText(1), "1");
  frame->Init(nullptr, 0);
}


// Which buttons the frame shows for which flags and layers, and its counters.
TEST_F(LayerViewDb, InitShowsTheButtonsTheFlagsAndTheLayerAllow) {
  auto sums = NewLayer("Тест.Суммы", {5, 15});
  auto plain = NewLayer("Тест.БезСумм", {1});
  auto empty = NewLayer("Тест.Суммы", {});
  auto frame = std::make_unique<TfLayerView>();
  struct TCase {
    Ptr<ILayer> Layer;
    unsigned Flags;
    // The expected state of each button in the order it is checked. Shown and enabled are
    // separate: without a money field the sums button is not shown though still enabled, and with
    // an empty layer it is shown but disabled.
    bool Calc, CalcEnabled, Divider2, Check, Settings;
    const char* Count;
  };
  // The first divider follows the flags and not the buttons: it shows for lvoCalculate and
  // lvoCheck even where the button itself stays away. The settings button also depends on its flag
  // alone, as the row without a layer shows.
  const TCase cases[] = {
      {sums, 0, false, true, false, false, false, "2"},
      {sums, lvoCalculate, true, true, true, false, false, "2"},
      {plain, lvoCalculate, false, true, true, false, false, "1"},      // no money field
      {empty, lvoCalculate, true, false, true, false, false, "0"},     // nothing to sum
      {sums, lvoCheck, false, true, true, false, false, "2"},          // no control rules
      {sums, lvoRemoteRegistration, false, true, false, false, true, "2"},
      {nullptr, 255, false, false, true, false, true, "---"},
  };
  for (const auto& c : cases) {
    // The row without a layer makes the null test necessary, since the text is built before Init
    // is called.
    const std::string what = std::string(c.Layer ? c.Layer->GetAlias() : "nil") + " flags " + std::to_string(c.Flags);
    frame->Init(c.Layer, c.Flags);
    EXPECT_EQ(frame->btnCalc->Visible(), c.Calc) << what;
    EXPECT_EQ(frame->btnCalc->Enabled(), c.CalcEnabled) << what;
    EXPECT_EQ(frame->tbDivider2->Visible(), c.Divider2) << what;
    EXPECT_EQ(frame->btnCheckLayer->Visible(), c.Check) << what;
    EXPECT_EQ(frame->btnLayerRemoteReg->Visible(), c.Settings) << what;
    // No schemes are configured for these layers: no menus.
    EXPECT_FALSE(frame->btnExportData->Visible()) << what;
    EXPECT_FALSE(frame->btnImportData->Visible()) << what;
    EXPECT_FALSE(frame->tbDivider3->Visible()) << what;
    EXPECT_FALSE(frame->tbDivider4->Visible()) << what;
    EXPECT_EQ(frame->sbLayerView->PanelText(0), "Число записей");
    EXPECT_EQ(frame->sbLayerView->PanelText(1), c.Count) << what;
    EXPECT_EQ(frame->sbLayerView->PanelText(3), "---") << what;
    EXPECT_EQ(frame->cgLayerView->DataSet() != nullptr, c.Layer != nullptr) << what;
  }
  // With control rules the check button shows.
  const auto savedCount = LayerSolverHooks().ControlRulesCount;
  // The hook reports two rules for the first layer and none for the others, so the same flag shows
  // the button for one layer and hides it for the next.
  LayerSolverHooks().ControlRulesCount = [&](int layerId) { return layerId == sums->GetLayerID() ? 2 : 0; };
  frame->Init(sums, lvoCheck);
  EXPECT_TRUE(frame->btnCheckLayer->Visible());
  frame->Init(plain, lvoCheck);
  EXPECT_FALSE(frame->btnCheckLayer->Visible());
  // The fixture does not restore the solver's hooks, and this one captures a local by reference.
  // It has to be put back before the test ends.
  LayerSolverHooks().ControlRulesCount = savedCount;
  frame->Init(nullptr, 0);
}

// The record pictures of the control's outcome, the view switch and the
// navigator over the layer's data.
TEST_F(LayerViewDb, ControlOutcomePicturesRotationAndNavigator) {
  auto layer = NewLayer("Тест.Суммы", {1, 2, 3, 4, 5});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);
  TStaticSet& ds = *layer->GetData();
  // The records below are written to this field, and the layer's description does not list it;
  // without it the test could not go on.
  ASSERT_TRUE(ds.FindField("ControlResult"));
  struct TCase {
    int Id;
    Variant Result;
    std::vector<int> Images;
    const char* Hint;
  };
  // Results 1, 2 and 3 pick the pictures 0, 1 and 2. An unknown result such as 7, and a null one,
  // give no picture and no hint.
  const TCase cases[] = {{1, Variant(1), {0}, "Запись успешно прошла контроль"},
                         {2, Variant(2), {1}, "Запись не прошла предупреждающий контроль"},
                         {3, Variant(3), {2}, "Запись не прошла контроль"},
                         {4, Variant(7), {}, ""},
                         {5, Variant(), {}, ""}};
  // All results are written first and read in a second pass, so every picture is looked up among
  // records with different outcomes, not right after its own change.
  for (const auto& c : cases) {
    ASSERT_TRUE(ds.Locate("ID", Variant(c.Id)));
    ds.Edit();
    SetAny(ds.FieldByName("ControlResult"), c.Result);
    ds.Post();
  }
  for (const auto& c : cases) {
    ASSERT_TRUE(ds.Locate("ID", Variant(c.Id)));
    std::vector<int> images;
    std::string hint;
    // Locate moved the dataset, and the grid's current row follows it; that row is what links the
    // picture to the record.
    frame->cgLayerView->RecordImageIndexes(frame->cgLayerView->CurrentRow(), images, hint);
    EXPECT_EQ(images, c.Images) << c.Id;
    EXPECT_EQ(hint, c.Hint) << c.Id;
  }
  EXPECT_EQ(frame->DBNavigator->DataSet(), &ds);
  // The button switches the view at each click, so two clicks return the grid to where it started.
  frame->gtbRotation->Click();
  EXPECT_TRUE(frame->cgLayerView->PlaneView());
  frame->gtbRotation->Click();
  EXPECT_FALSE(frame->cgLayerView->PlaneView());
  frame->Init(nullptr, 0);
  EXPECT_EQ(frame->DBNavigator->DataSet(), nullptr);
}

// The selection: its counter, its list of IDs and the export filter.
TEST_F(LayerViewDb, SelectedRecordsFeedTheCounterAndTheIdList) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoCalculate);
  TCoolGrid& grid = *frame->cgLayerView;
  TStaticSet& ds = *layer->GetData();
  EXPECT_EQ(frame->GetSelectionIDList(), "");
  // With nothing selected the filter is a condition true for every record, so an export without a
  // selection covers the whole layer.
  EXPECT_EQ(frame->SelectionFilter(), "(1=1)");
  // Selected in the order 50, 5, while the list comes out as "5,50": the order of selection does
  // not matter.
  for (int id : {50, 5}) {
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    grid.SelectBookmark(ds.GetBookmark());
  }
  // SelectBookmark is a call from code, so the notice that updates the frame's counter is sent by
  // hand here.
  grid.Notify(gnRecordsSelected);
  EXPECT_EQ(frame->sbLayerView->PanelText(3), "2");
  EXPECT_EQ(frame->GetSelectionIDList(), "5,50");
  EXPECT_EQ(frame->SelectionFilter(), "ID in [5,50]");
  // The filter keeps exactly the selected records.
  ds.SetFilter(frame->SelectionFilter());
  ds.SetFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 2);
  // The filter is taken off again, since the steps below look for records it would hide.
  ds.SetFiltered(false);
  ds.SetFilter("");
  grid.ClearSelection();
  grid.Notify(gnRecordsSelected);
  EXPECT_EQ(frame->sbLayerView->PanelText(3), "---");

  // The sums button adds up the selected records only, and the cursor
  // comes back to where it was.
  ASSERT_TRUE(ds.Locate("ID", Variant(15)));
  grid.SelectBookmark(ds.GetBookmark());
  // The cursor stands on a record that is not selected. The sum must come from ID 15, and the
  // calculation, which has to walk the records, must return the cursor to 50.
  ASSERT_TRUE(ds.Locate("ID", Variant(50)));
  // The window shows the copy with the one record of totals.
  double shown = -1;
  // Skips the frame of the test, which has a layer with the same field, so the value read is that
  // of the window's copy.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<TfLayerView*>(w); v && v != frame.get() && v->Layer())
          shown = v->Layer()->GetData()->FieldByName("Сумма")->AsFloat();
    return static_cast<int>(mrOk);
  });
  frame->btnCalcClick();
  // The total is 15, the one selected record, and not the 70 of the whole layer.
  EXPECT_DOUBLE_EQ(shown, 15);
  EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 50);
  frame->Init(nullptr, 0);
}

// A "<name>" in a display label shows the contextual property's value, in
// the layer's context; unknown names and an open bracket stay as written.
TEST_F(LayerViewDb, ColumnTitlesFollowTheContextualProperties) {
  // One property has two values: this one without a context, and the next for the context "К2".
  // The layer is opened without a context first and so gets 2025.
  ContextualProperties::Set("ТестГод", Variant(), Variant("2025"));
  ContextualProperties::Set("ТестГод", Variant("К2"), Variant("2027"));
  auto layer = NewLayer("Тест.Заголовки", {1});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);
  // Finds the column again at each call, so the title is right even if the grid has rebuilt its
  // columns in between.
  auto title = [&](const char* field) { return frame->cgLayerView->ColumnByFieldName(field)->Title.Caption; };
  EXPECT_EQ(title("Сумма"), "Сумма за 2025");
  EXPECT_EQ(title("Число"), "<НетТакого> и <ТестГод");
  EXPECT_EQ(title("Итог"), "Итог");
  // Opening the data again in another context renames the column.
  Ptr<IVariables> second = CoVariables::Create();
  second->SetValue("Контекст", Variant("К2"));
  // The frame is not bound again: the title changes because the frame listens to the opening of
  // its layer.
  layer->Open(second, false);
  EXPECT_EQ(title("Сумма"), "Сумма за 2027");
  // The perform needs the layer.
  TRefreshColumnTitlesController titles(frame->cgLayerView);
  // An empty parameter bag names no layer, and without one there is no context to take the values
  // from. The controller raises rather than leaving the titles half done.
  EXPECT_THROW(titles.Perform(NewParams({}).get()), Exception);
  frame->Init(nullptr, 0);
  // Unbound, the frame no longer listens to the layer.
  EXPECT_NO_THROW(layer->Open(CoVariables::Create(), false));
  // The properties are kept outside the fixture, so they are removed here lest another test find
  // them in its titles.
  ContextualProperties::Clear();
}

// Refresh runs the grid's modify queries 0, 1 and 2 on one query value;
// the standard key commits; the update button saves and cancels.
TEST_F(LayerViewDb, RefreshKeysAndUpdatesReachTheLayer) {
  auto layer = NewLayer("Тест.Суммы", {5});
  // The record is saved first, so the pending changes tested below are those made by setSum and
  // not the new record itself.
  layer->Commit(false);
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);
  std::vector<int> phases;
  bool* query = nullptr;
  bool same = true;
  // The phases hand on one and the same flag, so a refusal at one phase can be seen by the next.
  // The handler compares addresses to prove it; the stored pointer is never read through, because
  // the flag is gone after Refresh.
  frame->cgLayerView->OnModifyQuery = [&](TCoolGrid*, int phase, bool& allowed) {
    phases.push_back(phase);
    if (query && query != &allowed) same = false;
    query = &allowed;
  };
  frame->Refresh();
  EXPECT_EQ(phases, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(same);
  // Binding again drops the handler (the layer's grid set-up may give its
  // own).
  frame->Init(layer, 0);
  frame->Refresh();
  // The count is still 3: the second Refresh did not reach the handler, as binding had removed it.
  EXPECT_EQ(phases.size(), 3u);

  TStaticSet& ds = *layer->GetData();
  auto setSum = [&](double v) {
    ds.Edit();
    SetAny(ds.FieldByName("Сумма"), Variant(v));
    ds.Post();
  };
  setSum(7);
  EXPECT_TRUE(layer->GetUpdatesPending());
  // With true as second argument key 13 is not taken: the answer is 0 and the change stays
  // pending. With false it is taken, the answer is 1 and the change is saved.
  EXPECT_EQ(frame->StdKeyMission(13, true), 0);
  EXPECT_TRUE(layer->GetUpdatesPending());
  EXPECT_EQ(frame->StdKeyMission(13, false), 1);
  EXPECT_FALSE(layer->GetUpdatesPending());
  setSum(8);
  frame->CancelUpdates();
  EXPECT_FALSE(layer->GetUpdatesPending());
  // Cancelling goes back to the last saved value, the 7 committed by the key, and not to the 5 the
  // record began with.
  EXPECT_DOUBLE_EQ(ds.FieldByName("Сумма")->AsFloat(), 7);
  setSum(9);
  frame->gtbApply->Click();
  EXPECT_FALSE(layer->GetUpdatesPending());
  // What was saved is what a fresh layer reads.
  Ptr<ILayer> again;
  // A second layer object is opened from the database, so the 9 must have been stored and not
  // merely held by the first dataset. The record stays there for the rest of the suite; NewLayer
  // is not disturbed, as it opens its layers empty.
  manager_->CreateLayer(Variant("Тест.Суммы"), 0, again);
  again->Open(CoVariables::Create(), false);
  ASSERT_EQ(again->GetData()->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(again->GetData()->FieldByName("Сумма")->AsFloat(), 9);
  frame->Init(nullptr, 0);
}

// The settings menu saves with "Настройки сохранены" and deletes with
// "Настройки удалены"; the next binding shows the customizer's layout.
TEST_F(LayerViewDb, SettingsMenuSavesAndDeletesWithMessages) {
  auto layer = NewLayer("Тест.Суммы", {5});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoRemoteRegistration);
  // Three entries with the dividing line among them: saving is item 0 and deleting item 2, which
  // is how they are clicked below.
  ASSERT_EQ(frame->pumReg.Items().Count(), 3);
  EXPECT_EQ(frame->pumReg.Items().Items(0)->Caption(), "Сохранить настройки текущей страницы");
  EXPECT_TRUE(frame->pumReg.Items().Items(1)->IsLine());
  EXPECT_EQ(frame->pumReg.Items().Items(2)->Caption(), "Удалить настройки текущей страницы");
  // The width the customizer gave is kept for comparison, so the test does not depend on its
  // actual number.
  const int width = frame->cgLayerView->ColumnByFieldName("Сумма")->Width;
  frame->cgLayerView->ColumnByFieldName("Сумма")->Width = width + 33;
  frame->pumReg.Items().Items(0)->Click();
  // Binding builds the columns anew, so the changed width can come from nowhere but the saved
  // settings.
  frame->Init(layer, lvoRemoteRegistration);
  EXPECT_EQ(frame->cgLayerView->ColumnByFieldName("Сумма")->Width, width + 33);
  // The width is expected to be the old one after the next Init, once the settings are no longer
  // there to be applied.
  frame->pumReg.Items().Items(2)->Click();
  frame->Init(layer, lvoRemoteRegistration);
  EXPECT_EQ(frame->cgLayerView->ColumnByFieldName("Сумма")->Width, width);
  const auto& journal = ScriptedDialogs()->Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].text, "Настройки сохранены");
  EXPECT_EQ(journal[1].text, "Настройки удалены");
  frame->Init(nullptr, 0);
}

// The export and import menus: the schemes configured for the layer (and
// allowed), ordered by code; the export runs over the selected records
// only, the import needs edit mode 1.
class LayerViewExchange : public LayerViewDb {
 protected:
  void SetUp() override {
    // The base comes first: AddScheme needs the manager and the database it sets up.
    LayerViewDb::SetUp();
    savedMacros_ = LayerServiceHooks().CallMacrosForLayer;
    // Stands in for the macro run and writes down what a macro would see at that moment, above all
    // the filter in force during the call. It captures the fixture, so TearDown has to remove it
    // before the fixture is gone.
    LayerServiceHooks().CallMacrosForLayer = [this](ILayer* layer, const Ptr<IVariables>& values,
                                                    const std::string& folder, const std::string& procedure) {
      TRun run{procedure, folder, values->Value("LayerAlias").AsString(), 0, "", false, 0};
      // Export and import pass the scheme's code under different names, and the procedure tells
      // which one to read.
      run.Code = values->Value(procedure == "Экспорт" ? "ExportCode" : "ImportCode").AsInt();
      run.Filter = layer->GetData()->Filter();
      run.Filtered = layer->GetData()->Filtered();
      run.Records = layer->GetData()->RecordCount();
      // The run is recorded before the failure is raised, so a failing run is counted and can be
      // inspected as well.
      runs_.push_back(run);
      if (fail_) throw Exception("сбой макроса");
    };
    // Given out of order on purpose, with one scheme of another layer, one that is not allowed and
    // one that names no layer. The menu has to sort and sift them by itself.
    AddScheme(kLayerExportConfigAlias, {{3, "Третья", "Тест.Суммы", 1},
                                         {1, "Первая", "Тест.Суммы", 1},
                                         {2, "Чужая", "Тест.БезСумм", 1},
                                         {4, "Запрещённая", "Тест.Суммы", 0},
                                         {5, "Общая", "", 1}});
    AddScheme(kLayerImportConfigAlias, {{7, "Загрузка", "Тест.Суммы", 1}});
  }
  void TearDown() override {
    // Put back before the base tears down the manager, while the object the hook captures is still
    // whole.
    LayerServiceHooks().CallMacrosForLayer = savedMacros_;
    LayerViewDb::TearDown();
  }
  struct TScheme {
    int Code;
    const char* Name;
    const char* Layer;
    int Allowed;
  };
  void AddScheme(const char* alias, std::initializer_list<TScheme> schemes) {
    Ptr<ILayer> config;
    manager_->CreateLayer(Variant(alias), 0, config);
    // The suite's database keeps them from the first test on.
    config->Open(CoVariables::Create(), false);
    // SetUp runs for each test but the rows are committed to the suite's database. Without this
    // return the second test would add the same IDs again.
    if (config->GetData()->RecordCount() > 0) return;
    TStaticSet& ds = *config->GetData();
    // IDs are counted from the layer's own: 6603 starts at 6603000 and 6604 at 6604000, so the two
    // sets cannot meet.
    int id = config->GetLayerID() * 1000;
    for (const auto& s : schemes) {
      ds.Append();
      SetAny(ds.FieldByName("ID"), Variant(id++));
      SetAny(ds.FieldByName("Код"), Variant(s.Code));
      SetAny(ds.FieldByName("Наименование"), Variant(s.Name));
      SetAny(ds.FieldByName("СлойДанных"), Variant(s.Layer));
      SetAny(ds.FieldByName("Разрешить"), Variant(s.Allowed));
      ds.Post();
    }
    // The menus read the configuration through a layer of their own, so the rows have to be in the
    // database and not just in this dataset.
    config->Commit(false);
  }
  // Gives each entry as "caption=tag". The tag holds the scheme's code, so one comparison checks
  // the name, the order and the code passed to the macro.
  static std::vector<std::string> Captions(TPopupMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.Items().Count(); ++i)
      out.push_back(menu.Items().Items(i)->Caption() + "=" + std::to_string(menu.Items().Items(i)->Tag));
    return out;
  }
  // One recorded call of the macro: what was asked for, and the state of the layer's data while it
  // ran.
  struct TRun {
    std::string Procedure, Folder, Alias;
    int Code;
    std::string Filter;
    bool Filtered;
    int Records;
  };
  std::vector<TRun> runs_;
  bool fail_ = false;
  std::function<void(ILayer*, const Ptr<IVariables>&, const std::string&, const std::string&)> savedMacros_;
};

TEST_F(LayerViewExchange, MenusListTheLayersAllowedSchemesByCode) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoExport | lvoImport | lvoRemoteRegistration);
  // The layer's own schemes and those for every layer (no layer named).
  EXPECT_EQ(Captions(frame->pmExportData), (std::vector<std::string>{"Первая=1", "Третья=3", "Общая=5"}));
  EXPECT_EQ(Captions(frame->pmImportData), (std::vector<std::string>{"Загрузка=7"}));
  EXPECT_TRUE(frame->btnExportData->Visible());
  EXPECT_TRUE(frame->btnImportData->Visible());
  EXPECT_TRUE(frame->tbDivider3->Visible());
  EXPECT_TRUE(frame->tbDivider4->Visible());
  // Flags without the menus: empty menus, no buttons.
  frame->Init(layer, lvoExport);
  // Import was offered by the binding before. With the flag gone its menu has to be emptied, not
  // merely its button hidden.
  EXPECT_EQ(Captions(frame->pmImportData).size(), 0u);
  EXPECT_FALSE(frame->btnImportData->Visible());
  EXPECT_FALSE(frame->tbDivider4->Visible());
  EXPECT_EQ(Captions(frame->pmExportData).size(), 3u);
  // Called directly for another layer. The entries of the first layer are replaced and not added
  // to, and the scheme without a layer appears again.
  EXPECT_NO_THROW(frame->FillMenuForExchange(NewLayer("Тест.БезСумм", {}), frame->pmExportData,
                                             kLayerExportConfigAlias));
  EXPECT_EQ(Captions(frame->pmExportData), (std::vector<std::string>{"Чужая=2", "Общая=5"}));
  // An alias with quotes in it matches only itself.
  frame->FillMenuForExchange(NewLayer("Тест.Кавычки\" ,\"Тест.БезСумм", {}), frame->pmExportData,
                             kLayerExportConfigAlias);
  // The alias contains the quoted name of another layer. If its quotes ended the text in the
  // search, that layer's scheme "Чужая" would be listed here too.
  EXPECT_EQ(Captions(frame->pmExportData), (std::vector<std::string>{"Общая=5"}));
  // A configuration that cannot be made leaves the menu empty, silently.
  frame->FillMenuForExchange(layer, frame->pmExportData, "Нет.ТакойКонфигурации");
  EXPECT_EQ(Captions(frame->pmExportData).size(), 0u);
  frame->FillMenuForExchange(nullptr, frame->pmExportData, kLayerExportConfigAlias);
  EXPECT_EQ(Captions(frame->pmExportData).size(), 0u);
  // None of these cases may bother the user: a missing configuration and a missing layer both end
  // in an empty menu without a message.
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  frame->Init(nullptr, 0);
}

TEST_F(LayerViewExchange, ExportRunsOverTheSelectionAndRestoresTheFilter) {
  auto layer = NewLayer("Тест.Суммы", {5, 15, 50});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoExport);
  TStaticSet& ds = *layer->GetData();
  // A filter that is set but switched off: both the text and the switch have to come back after
  // each export, so either one alone would not be enough to test.
  ds.SetFilter("ID > 1");
  ds.SetFiltered(false);
  // The menu is ordered by code, so item 1 is "Третья" with code 3.
  TMenuItem* third = frame->pmExportData.Items().Items(1);
  // Nothing selected: every record.
  third->Click();
  for (int id : {5, 50, 15}) {
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    frame->cgLayerView->SelectBookmark(ds.GetBookmark());
  }
  third->Click();
  // A failing export leaves the dataset as it was too.
  fail_ = true;
  // The error has to reach the caller. The checks of the filter come after this failing run, and
  // so show that the dataset is restored on the way out.
  EXPECT_THROW(third->Click(), Exception);
  ASSERT_EQ(runs_.size(), 3u);
  EXPECT_EQ(runs_[0].Procedure, "Экспорт");
  EXPECT_EQ(runs_[0].Folder, "Ресурсы\\Макросы\\Слои\\ЭкспортИмпортДанных");
  EXPECT_EQ(runs_[0].Alias, "Тест.Суммы");
  EXPECT_EQ(runs_[0].Code, 3);
  EXPECT_EQ(runs_[0].Filter, "(1=1)");
  // Without a selection the export replaces the user's filter by the condition that is always
  // true, and sees all three records.
  EXPECT_EQ(runs_[0].Records, 3);
  // Selected as 5, 50, 15 and listed in rising order.
  EXPECT_EQ(runs_[1].Filter, "ID in [5,15,50]");
  EXPECT_TRUE(runs_[1].Filtered);
  EXPECT_EQ(runs_[1].Records, 3);
  EXPECT_EQ(ds.Filter(), "ID > 1");
  EXPECT_FALSE(ds.Filtered());
  // All three records were selected before, so their count could not tell a filtered run from an
  // unfiltered one. With one record selected the macro has to see exactly 1.
  frame->cgLayerView->ClearSelection();
  ASSERT_TRUE(ds.Locate("ID", Variant(15)));
  frame->cgLayerView->SelectBookmark(ds.GetBookmark());
  fail_ = false;
  third->Click();
  ASSERT_EQ(runs_.size(), 4u);
  EXPECT_EQ(runs_[3].Filter, "ID in [15]");
  EXPECT_EQ(runs_[3].Records, 1);
  // After the export all three records are visible again.
  EXPECT_EQ(ds.RecordCount(), 3);
  frame->Init(nullptr, 0);
}

TEST_F(LayerViewExchange, ImportNeedsEditModeOne) {
  auto layer = NewLayer("Тест.Суммы", {5});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, lvoImport);
  ASSERT_EQ(frame->pmImportData.Items().Count(), 1);
  TMenuItem* item = frame->pmImportData.Items().Items(0);
  // Every mode but 1 is tried, and each must refuse with the same message.
  for (TLayerEditMode mode : {0, 2, 3}) {
    layer->GetCustomizer()->SetEditMode(mode);
    try {
      item->Click();
      ADD_FAILURE() << "imported in edit mode " << int(mode);
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Вставка запрещена");
    }
  }
  // The refusal comes before the macro is called, not after it has done its work.
  EXPECT_TRUE(runs_.empty());
  // The same menu item works once the mode is 1: the mode is looked at on each click and not when
  // the menu is filled.
  layer->GetCustomizer()->SetEditMode(1);
  item->Click();
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].Procedure, "Импорт");
  EXPECT_EQ(runs_[0].Code, 7);
  frame->Init(nullptr, 0);
}

// The bookmarks, columns and editing buttons of the tool bar act on the
// frame's grid: marking records, offering the columns the user sees (never
// the system columns the frame hid) and switching editing off and on.
TEST_F(LayerViewDb, GridButtonsMarkRecordsOfferColumnsAndSwitchEditing) {
  auto layer = NewLayer("Тест.Суммы", {5, 15});
  auto frame = std::make_unique<TfLayerView>();
  frame->Init(layer, 0);
  TCoolGrid& grid = *frame->cgLayerView;
  TStaticSet& ds = *layer->GetData();

  ASSERT_TRUE(ds.Locate("ID", Variant(15)));
  // The button marks the current record, and a second click on the same record takes the mark
  // away.
  frame->gtbBookMarks->Click();
  EXPECT_EQ(frame->GetSelectionIDList(), "15");
  frame->gtbBookMarks->Click();
  EXPECT_EQ(frame->GetSelectionIDList(), "");

  frame->gtbColumns->Click();
  // A reference to the menu's root, so it shows the entries as they are after each refill.
  TMenuItem& items = frame->gtbColumns->ColumnsMenu.Items();
  std::vector<std::string> offered;
  for (int i = 0; i < items.Count(); ++i) offered.push_back(items.Items(i)->Caption());
  ASSERT_FALSE(offered.empty());
  // Compares by caption in the other direction: a column that is not visible may not be on the
  // menu, which covers the system columns hidden by flags 0.
  for (int i = 0; i < grid.ColumnCount(); ++i)
    if (!grid.Columns(i)->Visible())
      EXPECT_EQ(std::count(offered.begin(), offered.end(), grid.Columns(i)->Title.Caption), 0)
          << "hidden column offered: " << grid.Columns(i)->FieldName;
  // Hiding a column through the menu keeps it on the menu, unchecked, so it
  // can be shown again.
  TColumn* first = grid.ActiveColumns().front();
  // The name is kept instead of relying on the column's place: once hidden, it is no longer among
  // the active columns.
  const std::string field = first->FieldName;
  items.Items(0)->Click();
  EXPECT_FALSE(grid.ColumnByFieldName(field)->Visible());
  // The menu is filled again to prove that a column hidden by the user stays on offer, unlike one
  // the frame has hidden. Item 0 is still the same column, now unchecked.
  frame->gtbColumns->FillColumnsMenu();
  ASSERT_GT(items.Count(), 0);
  EXPECT_FALSE(items.Items(0)->Checked());
  items.Items(0)->Click();
  EXPECT_TRUE(grid.ColumnByFieldName(field)->Visible());

  EXPECT_FALSE(grid.ReadOnly());
  // The button is down while editing is allowed, so its state is the opposite of the grid's
  // ReadOnly throughout the clicks below.
  EXPECT_TRUE(frame->gtbEditing->Down());
  frame->gtbEditing->Click();
  EXPECT_TRUE(grid.ReadOnly());
  EXPECT_FALSE(frame->gtbEditing->Down());
  frame->gtbEditing->Click();
  EXPECT_FALSE(grid.ReadOnly());
  EXPECT_TRUE(frame->gtbEditing->Down());
}

}  // namespace
}  // namespace vt
