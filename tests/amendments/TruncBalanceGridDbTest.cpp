// The balancing table's panel switches, the group edits of its basis grid,
// the posting of a basis edit, the drawing of the basis columns and the
// notes of the basis, through the unit's registered names over a demo
// project; the basis is a small test layer ("Тест.БазисПанели": sections
// and articles with their sums before the request and the request's
// change) and its notes come from a note operation of request 8675180.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/amendments/TruncBalanceGrid.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/amendments/TruncTableOperationForm.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/handbooks/GroupNodes.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/ButtonViews.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/SplitPanel.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// The setenv call runs while the program's statics are initialised, so it is done before a fixture
// calls EnsureApplication. The last argument 0 keeps a platform already set in the environment,
// and the comma operator makes the constant true whatever setenv returns. Both fixtures assert the
// constant at the start of SetUp.
const bool kOffscreenTruncBalanceGrid = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Run puts this prefix before the short name it is given. The switch tests further down do not use
// it: they create their controllers by class name through MakeTruncBalanceGridController.
constexpr const char* kPrefix = "РеестрПоправок.ТаблицаБалансировкиПоправок.";
constexpr const char* kTestBasis = "Тест.БазисПанели";
// Three sum fields, each mapped to itself. The handler test expects one handler per name, found
// under the name plus "Upd". The test basis has columns for "Сумма" only, so the other two
// handlers are checked without a column behind them.
constexpr const char* kSums = "Сумма=Сумма,Сумма1=Сумма1,Сумма2=Сумма2";

// The test layers and rows (8675150-8675199).
const char* const kGridTestSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8675150, 'Базис панели', 1, 'LayerData', 0, 0, 'Тест.БазисПанели', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675151, 8675150, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675152, 8675150, 'Статья', 'Статья', 'IntField01', 1, 1, 20, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675153, 8675150, 'СуммаEndBefore', 'До заявки', 'FloatField00', 2, 2, 30, 12)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675154, 8675150, 'СуммаUpd', 'Изменение', 'FloatField01', 2, 2, 40, 12)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, Width) VALUES (8675156, 8675150, 'Примечание', 'Примечание', 'StrField00', 3, 2, 255, 50, 30)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, StrField00) "
    "VALUES (8675190, 8675150, 1, 1, 100, 'старое')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, StrField00) "
    "VALUES (8675191, 8675150, 1, 2, 200, 'старое')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, StrField00) "
    "VALUES (8675192, 8675150, 2, 1, 50, 'старое')",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8675155, 'Примечания панели', 1, 'LayerData', 0, 0, 'Тест.ПримечанияПанели', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675157, 8675155, 'Раздел', 'Раздел', 'IntField00', 1, 1, 10, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldPosition, "
    "Width) VALUES (8675158, 8675155, 'Статья', 'Статья', 'IntField01', 1, 1, 20, 6)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, Width) VALUES (8675159, 8675155, 'Примечание', 'Примечание', 'StrField00', 3, 2, 255, 30, 30)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, UpdateGroupIndex) "
    "VALUES (8675193, 8675155, 1, 2, 'Пояснение к статье 2', 8675181)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, NaturalKey) "
    "VALUES (8675160, 8664600, 51, 4, 'Тест.БазисПанели', 'Тест.ПримечанияПанели', '51')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) "
    "VALUES (8675161, 8664700, 51, 4, 'Тест.БазисПанели', 'Маппинг.Ключи', 'Раздел=Раздел,Статья=Статья')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, StrField02) "
    "VALUES (8675162, 8664700, 51, 4, 'Тест.БазисПанели', 'Маппинг.Параметры', 'Примечание=Примечание')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, IntField05, "
    "StrField01, NaturalKey) VALUES (8675180, 8664200, 8675180, 8675099, 2, 'Примечания', 1, 1, 'Примечания', "
    "'8675180')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, StrField00, "
    "StrField01, StrField02, NaturalKey) VALUES (8675181, 8664300, 8675181, 8675180, 4, 0, 1, 'Пояснение', "
    "'Тест.БазисПанели', 'Тест.ПримечанияПанели', '8675181')",
};

// The table manager as far as these pieces read it.
class TFakeTruncBalanceMan : public TBaseObject, public virtual ITruncBalanceManItf {
 public:
  // The layers are public and mutable so that one fake can serve several cases: the notes test
  // swaps them between calls of ApplyNote, which reads them through the getters below.
  Ptr<ILayer> opers, basis, descriptions;
  // Filled by default, so the handler test gets its sum mapping without further setup.
  std::string sums = kSums;
  Ptr<ILayer> Get_Correction() override { return nullptr; }
  Ptr<ILayer> Get_OpersList() override { return opers; }
  Ptr<ILayer> Get_BasisCurrent() override { return basis; }
  std::string Get_KeysMapping() override { return {}; }
  std::string Get_SumMapping() override { return sums; }
  std::string Get_HiddenKeyFields() override { return {}; }
  Ptr<ILayer> Get_OpersDescription() override { return descriptions; }
  std::string Get_KeysMappingForGroup() override { return {}; }
  std::string Get_SumsMappingForGroup() override { return {}; }
  bool Get_IsUseFacialAccClsCondition() override { return false; }
  bool Get_IsCombineAfterBeforeAction() override { return false; }
};

// Returns the message of a std::exception thrown by fn, or a fixed text when nothing was thrown.
// The tests search the result for a controller's class name, so a call that wrongly succeeds fails
// the search as well. An exception not derived from std::exception passes through.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The demo database is built once for the suite and removed at its end, while each test starts on
// a copy of its own. What a test posts or inserts therefore does not reach the next one, and the
// fixed row IDs can be inserted again in each SetUp.
class TruncBalanceGridDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("trunc-balance-grid"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenTruncBalanceGrid);
    EnsureApplication();
    // The copy is started here, not template_, because the statements below write into the
    // database.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    // The order of the array counts: a layer's own row comes first, then its fields, then its
    // data. The parameters are reset before each statement so that nothing bound for an earlier
    // query is carried into it.
    for (const char* sql : kGridTestSql) {
      auto qm = manager_->GetQueryManager();
      qm->ResetParams();
      qm->ProcessQuery(false, sql);
    }
    // The rows above define new layers behind the back of the manager that is already running. It
    // is restarted so that the tests open those layers from a manager that started with the
    // definitions in place.
    Restart();
  }
  void TearDown() override {
    // Only tests that called GroupedBasis have a grouping manager. It is taken off the grid first,
    // while the grid still lives, then its reference is dropped, then the form goes with the grid
    // in it, and the base class shuts down last. Destroying the form earlier would leave grid_
    // dangling in the bag.
    if (grouping_) {
      Ptr<IParamValues> bag = NewParams(
          {{"Грид", ObjectValue(grid_)}, {"МенеджерГруппировки", Variant(Ptr<IInterface>(grouping_))}});
      CreateController("Платформа.Представления.Грид.Группировка.УдалитьМенеджерГруппировок")->Perform(bag.get());
      grouping_ = nullptr;
    }
    form_.reset();
    TDemoManagerCase::TearDown();
  }
  // Opens a layer by alias, optionally with one variable set for its query; the notes test uses
  // this to pick the operations of one request. With an empty name the layer is opened with an
  // empty set of variables and value is ignored.
  Ptr<ILayer> Open(const std::string& alias, const std::string& name = {}, const Variant& value = {}) {
    Ptr<ILayer> layer = Layer(alias);
    Ptr<IVariables> vars = CoVariables::Create();
    if (!name.empty()) vars->SetValue(name, value);
    layer->Open(vars, false);
    return layer;
  }
  // The bag lives only for the call, so whatever a controller writes into it is lost here.
  // GroupedBasis needs such a result and therefore builds and keeps its own bag.
  void Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    CreateController(std::string(kPrefix) + name)->Perform(bag.get());
  }
  static Variant Itf(const Ptr<IInterface>& i) { return Variant(i); }
  // The basis in a grid grouped by section.
  void GroupedBasis() {
    basis_ = Open(kTestBasis);
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 600, 300);
    grid_ = NewControl<TCoolGrid>(form_.get(), "Grid");
    grid_->SetAlign(alClient);
    grid_->SetDataSet(basis_->GetData());
    // The group tests read a group row's "СуммаUpd" as the total of its members, so the sum
    // columns are given a summing summary.
    for (const char* sum : {"СуммаEndBefore", "СуммаUpd"}) grid_->ColumnByFieldName(sum)->Summary.Kind = skSum;
    // The flag is added to the options the column already has. Typing into a group row through
    // SetCellText goes through this column.
    grid_->ColumnByFieldName("СуммаUpd")->Options |= coEditable;
    Ptr<IParamValues> bag = NewParams({{"Грид", ObjectValue(grid_)}});
    CreateController("Платформа.Представления.Грид.Группировка.СоздатьМенеджерГруппировок")->Perform(bag.get());
    // The creating controller hands its result back through the same bag it was given, under the
    // key "МенеджерГруппировки".
    grouping_ = bag->Get_Value("МенеджерГруппировки").AsItf<IGroupingManager>();
    ASSERT_TRUE(grouping_);
    Query<IObject>(grouping_)->Set_PropValue("ПоляГруппировки", Variant("Раздел"));
  }
  TStaticSet& Data() { return *basis_->GetData(); }
  // Gives the zero-based visible row of a section's group row, or -1 when there is none. Record
  // numbers start at 1, so callers of SetRecNo add 1 for the group row and 2 for its first member:
  // with the group at row 0, record 1 is the group and record 2 the member.
  int GroupRow(int section) {
    for (int r = 0; r < Data().VisibleCount(); ++r)
      if (IsGroupRow(Data().Value(r, kAutoGroupDataField)) && Data().Value(r, "Раздел").AsInt() == section) return r;
    return -1;
  }
  // Collects a field's texts from the member rows of one section, in visible order. Group rows
  // carry the section value too, so they must be filtered out by their node data. A cell without a
  // value comes out as an empty string.
  std::vector<std::string> Members(int section, const char* field) {
    std::vector<std::string> out;
    for (int r = 0; r < Data().VisibleCount(); ++r)
      if (!IsGroupRow(Data().Value(r, kAutoGroupDataField)) && Data().Value(r, "Раздел").AsInt() == section)
        out.push_back(Data().Value(r, field).AsString());
    return out;
  }
  // "Раздел.Статья=Примечание" of every row.
  std::vector<std::string> Notes(const Ptr<ILayer>& basis) {
    // Walks the layer with its own cursor and leaves it at the end, so the caller must not count
    // on the current row afterwards. The result follows the order of the rows in the dataset,
    // which the expected lists rely on.
    std::vector<std::string> out;
    TStaticSet* d = basis->GetData();
    for (d->First(); !d->Eof(); d->Next())
      out.push_back(d->FieldByName("Раздел")->AsString() + "." + d->FieldByName("Статья")->AsString() + "=" +
                    d->FieldByName("Примечание")->AsString());
    return out;
  }

  Ptr<ILayer> basis_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  Ptr<IGroupingManager> grouping_;
  static std::string template_;
};
std::string TruncBalanceGridDb::template_;

// A name has to satisfy both halves: a controller can be created for it, and it is absent from the
// list of pending names. Registering a controller while leaving its name in that list fails here.
TEST_F(TruncBalanceGridDb, TheUnitsNamesAreRegisteredAndNoLongerPending) {
  for (const char* name : {"ПоказатьСкрытьОперации", "ПоказатьСкрытьОстатки", "ПодключитьОбработчикиГруппировки",
                           "ПринятьИзмененияБазиса", "АктивизироватьЛинкедПоляСумм"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CreateController(std::string(kPrefix) + name));
    for (const TPendingName& p : PendingNames()) EXPECT_NE(p.Name, std::string(kPrefix) + name);
  }
}

TEST_F(TruncBalanceGridDb, GroupHandlersSpreadATypedChangeByTheSumsBeforeTheRequest) {
  GroupedBasis();
  auto man = Make<TFakeTruncBalanceMan>();
  Run("ПодключитьОбработчикиГруппировки", {{"Таблица", Itf(basis_)},
                                          {"МенеджерГруппировки", Itf(grouping_)},
                                          {"МенеджерТаблицы", Itf(Ptr<ITruncBalanceManItf>(man))}});
  for (const char* sum : {"Сумма", "Сумма1", "Сумма2"}) {
    SCOPED_TRACE(sum);
    // The cast yields null both when no handler is registered for the field and when it is of
    // another type, so the one assertion covers both.
    auto* handler =
        dynamic_cast<TBalanceSumInTruncTable*>(grouping_->Get_ChangeFictiveValueHandler(std::string(sum) + "Upd").get());
    ASSERT_TRUE(handler);
    // The handler is registered on the changed field but holds the name of the field whose values
    // serve as weights: for "Сумма1Upd" that is "Сумма1EndBefore".
    EXPECT_EQ(handler->FieldName(), std::string(sum) + "EndBefore");
  }
  // 300 typed into section 1 (100 and 200 before the request).
  ASSERT_GE(GroupRow(1), 0);
  // The typed total is shared out in proportion to the sums before the request: 300 * 100 / (100 +
  // 200) = 100 for article 1 and 300 * 200 / 300 = 200 for article 2.
  const bool typed = grid_->SetCellText(GroupRow(1), grid_->ColumnByFieldName("СуммаUpd"), "300");
  // A dialog raised during the edit is reported with its text before the assertion on typed ends
  // the test, so the reason for a refusal is seen.
  for (const auto& j : ScriptedDialogs()->Journal()) ADD_FAILURE() << j.text;
  ASSERT_TRUE(typed);
  EXPECT_EQ(Members(1, "СуммаUpd"), (std::vector<std::string>{"100", "200"}));
  // The member of section 2 keeps its empty change, which shows that the spread stays inside the
  // edited group.
  EXPECT_EQ(Members(2, "СуммаUpd"), (std::vector<std::string>{""}));
  // The group row is looked up again rather than remembered, because the edit regroups the data
  // and its position may change.
  EXPECT_DOUBLE_EQ(Data().Value(GroupRow(1), "СуммаUpd").AsDouble(), 300) << "regrouped";
  // Cleared: the members are cleared and the group row follows.
  ASSERT_TRUE(grid_->SetCellText(GroupRow(1), grid_->ColumnByFieldName("СуммаUpd"), ""));
  // Clearing the total leaves the members empty instead of writing zeros into them; the group row
  // then reads as 0.
  EXPECT_EQ(Members(1, "СуммаUpd"), (std::vector<std::string>{"", ""}));
  EXPECT_DOUBLE_EQ(Data().Value(GroupRow(1), "СуммаUpd").AsDouble(), 0);
  // Its entries are checked first; a manager that is none is refused.
  EXPECT_NE(ErrorOf([&] { Run("ПодключитьОбработчикиГруппировки", {{"Таблица", Itf(basis_)}}); }).find(
                "TConnectGroupHandlersForTruncTable"),
            std::string::npos);
  // The entries are complete this time, but the third one is a layer, so the refusal comes from
  // the wrong kind of object and not from an absent key.
  EXPECT_ANY_THROW(Run("ПодключитьОбработчикиГруппировки", {{"Таблица", Itf(basis_)},
                                                            {"МенеджерГруппировки", Itf(grouping_)},
                                                            {"МенеджерТаблицы", Itf(basis_)}}));
}

// Runs the posting controller from each dataset state. The dataset must end in browse state each
// time, and changes may be pending only if there was an edit to post.
TEST_F(TruncBalanceGridDb, PostingOnlyAPendingEdit) {
  basis_ = Open(kTestBasis);
  TStaticSet& d = Data();
  struct TCase {
    const char* what;
    std::function<void()> prepare;
    bool posted;
  };
  // The browsing case must stay first. The cases share one dataset and its posted changes are not
  // saved in between, so after the editing case UpdatesPending stays true and a later case
  // expecting false would fail.
  const std::vector<TCase> cases = {
      {"browsing", [] {}, false},
      {"editing", [&] { d.Edit(); d.FieldByName("СуммаUpd")->SetAsFloat(7); }, true},
      {"inserting", [&] { d.Append(); d.FieldByName("Раздел")->SetAsInteger(9); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the cursor on a definite row, so that the editing case changes the first record
    // wherever the previous case left off.
    d.First();
    // Counted before prepare, since Append itself may already alter the count.
    const int before = d.RecordCount();
    c.prepare();
    Run("ПринятьИзмененияБазиса", {{"Базис", Itf(basis_)}});
    EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(d.UpdatesPending(), c.posted);
    if (std::string(c.what) == "inserting") {
      // One more record than before proves that the inserted row was posted; cancelling it would
      // also have returned the dataset to browse state.
      EXPECT_EQ(d.RecordCount(), before + 1);
    }
  }
  // An empty bag fails the entry check, whose message carries the controller's class name.
  EXPECT_NE(ErrorOf([&] { Run("ПринятьИзмененияБазиса", {}); }).find("TDoPostForBasis"), std::string::npos);
  // The sum fields' controller checks its entries and takes a layer.
  Run("АктивизироватьЛинкедПоляСумм", {{"Базис", Itf(basis_)}, {"ПоляСумм", Variant("Сумма")}});
  EXPECT_NE(ErrorOf([&] { Run("АктивизироватьЛинкедПоляСумм", {{"Базис", Itf(basis_)}}); })
                .find("TSetLinkActiveFldSumsController"),
            std::string::npos);
  // Both entries are present, but the basis is a table manager instead of a layer and is refused
  // for that.
  EXPECT_ANY_THROW(Run("АктивизироватьЛинкедПоляСумм",
                       {{"Базис", Itf(Ptr<ITruncBalanceManItf>(Make<TFakeTruncBalanceMan>()))},
                        {"ПоляСумм", Variant("Сумма")}}));
}

TEST_F(TruncBalanceGridDb, SumAndTitleColumnsAreDrawnRedWhenNegativeAndGreyWhenReadOnly) {
  // Drawing depends only on the column and its text, so a dataset in memory with a single string
  // field is enough and the fixture's layers are not opened.
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Текст", TFieldType::ftString, 40);
  ds->Open();
  TCoolGrid grid;
  grid.SetDataSet(ds.get());
  TColumn* column = grid.ColumnByFieldName("Текст");
  ASSERT_TRUE(column);
  struct TCase {
    const char* text;
    bool editable;
    int color, textColor;
  };
  // The two colours are independent: the background depends on whether the column is editable, the
  // text colour on the text. A minus inside the text is enough for red, as "1-2" shows, while
  // "Раздел 1" has none and keeps the default.
  const TCase cases[] = {{"-150,00", true, clDefault, clRed},
                         {"150,00", true, clDefault, clDefault},
                         {"Раздел 1", false, clBtnFace, clDefault},
                         {"1-2", false, clBtnFace, clRed}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The posted row stays current, so the column reads the text of this case when the drawing is
    // checked.
    ds->Append();
    ds->FieldByName("Текст")->SetAsString(c.text);
    ds->Post();
    // The options are assigned whole, so 0 also removes the editable flag left by a previous case.
    column->Options = c.editable ? coEditable : 0u;
    // A new draw info for each case keeps a colour set by the previous one from showing up where
    // the default is expected.
    TCellDrawInfo info;
    truncbalance::TPrepareBasisGridController::StdCheckDrawInfo(column, info);
    EXPECT_EQ(info.Color, c.color);
    EXPECT_EQ(info.TextColor, c.textColor);
  }
  // The grid is a local too; it lets go of the dataset before either of them is destroyed.
  grid.SetDataSet(nullptr);
}

// Calls ApplyNote in three situations that differ in the descriptions and the operations the fake
// hands out, and compares the notes of the basis after each call.
TEST_F(TruncBalanceGridDb, NotesComeFromNoteOperationsOnlyWhenTheBasisHasANoteDescription) {
  Ptr<ILayer> bindings = Open("Платформа.Поправки.Операции.ПривязкаКСлоям");
  auto man = Make<TFakeTruncBalanceMan>();
  man->descriptions = bindings;
  // The notes as they are seeded, in the form Notes returns them: "1.2=старое" is section 1,
  // article 2.
  const std::vector<std::string> old = {"1.1=старое", "1.2=старое", "2.1=старое"};
  // Without a note description for the basis's alias: the notes stay.
  man->basis = Open("Демо.Расходы");
  man->opers = Open("РеестрПоправок.ПоправкиКЗакону.Операции", "$Layer.Заявка_ИД", Variant(std::int64_t{8675180}));
  // Makes sure the request really has its note operation, so that the unchanged notes below are
  // due to the descriptions and not to an empty list of operations.
  ASSERT_EQ(man->opers->GetData()->RecordCount(), 1);
  Ptr<ILayer> untouched = Open(kTestBasis);
  man->basis = untouched;
  man->descriptions = Open("Демо.Расходы");  // no description layer at all
  truncbalance::ApplyNote(*man);
  EXPECT_EQ(Notes(untouched), old);
  // With the description but no note operation: every note cleared.
  man->descriptions = bindings;
  man->basis = Open(kTestBasis);
  man->opers = Open("РеестрПоправок.ПоправкиКЗакону.Операции", "$Layer.Заявка_ИД", Variant(std::int64_t{8675100}));
  truncbalance::ApplyNote(*man);
  // Nothing after the equals sign means a cleared note. The description alone is enough for
  // clearing, even though no operation supplies a new text.
  EXPECT_EQ(Notes(man->basis), (std::vector<std::string>{"1.1=", "1.2=", "2.1="}));
  // With a note operation: its note lands on its row, the others cleared.
  man->basis = Open(kTestBasis);
  man->opers = Open("РеестрПоправок.ПоправкиКЗакону.Операции", "$Layer.Заявка_ИД", Variant(std::int64_t{8675180}));
  truncbalance::ApplyNote(*man);
  // The note row has section 1, article 2 and the operation's ID 8675181 as its group index. The
  // key mapping takes section and article over unchanged, so its text lands on row 1.2 and the
  // seeded notes of 1.1 and 2.1 are emptied.
  EXPECT_EQ(Notes(man->basis), (std::vector<std::string>{"1.1=", "1.2=Пояснение к статье 2", "2.1="}));
  // The operations dataset must be handed back with its controls enabled, or whatever displays it
  // would stop following it.
  EXPECT_FALSE(man->opers->GetData()->ControlsDisabled());
}

// Checks both sides of ExpandParents: the cursor has to come back to the row it started from, and
// only a group above that row may change its state.
TEST_F(TruncBalanceGridDb, ExpandParentsOpensTheGroupsAboveAndStaysOnTheRow) {
  GroupedBasis();
  TStaticSet& d = Data();
  TField* node = d.FieldByName(kAutoGroupDataField);
  // A top-level row: nothing moves, nothing changes.
  d.SetRecNo(GroupRow(2) + 1);
  // Bookmark and packed node value are both remembered, so a moved cursor and a changed state are
  // caught separately.
  const TBookmark top = d.GetBookmark();
  const std::int64_t data = node->AsLargeInt();
  truncbalance::ExpandParents(d);
  EXPECT_EQ(d.GetBookmark(), top);
  EXPECT_EQ(node->AsLargeInt(), data);
  // A member row: its group row, collapsed, is expanded.
  d.SetRecNo(GroupRow(1) + 1);
  TSector& nodes = *node->Sector();
  // The group's record buffer is taken while the cursor is on it. It is used again after the
  // cursor has moved to the member, which allows the group's state to be read without leaving the
  // member row.
  const TRecordBuffer group = d.CurrentBuffer();
  // Writes the collapsed state, 1, straight into the stored node value, leaving its other parts as
  // they were. No dataset edit takes place, so the member row below can still be reached by its
  // record number.
  nodes.SetBufInteger(group, SetGroupNodeInfo(nodes.GetBufInt64(group), gniNodeState, 1));
  d.SetRecNo(GroupRow(1) + 2);
  // Guards the +2 above: if the record were another group row, the rest would test the wrong case.
  ASSERT_FALSE(IsGroupRow(node->AsVariant()));
  const TBookmark member = d.GetBookmark();
  truncbalance::ExpandParents(d);
  EXPECT_EQ(d.GetBookmark(), member);
  // State 2 is expanded, so the collapsed 1 written above was changed by the call.
  EXPECT_EQ(GetGroupNodeInfo(nodes.GetBufInt64(group), gniNodeState), 2);
}

// An unassigned variant, a null and an empty string are three different inputs, and each must
// count as 0 so that an empty sum cell can enter a calculation. Numbers pass unchanged, whether
// floating point or integer.
TEST(TruncBalanceVarToFloat, EmptyAndNullAreZero) {
  EXPECT_EQ(truncbalance::VarToFloat(Variant()), 0);
  EXPECT_EQ(truncbalance::VarToFloat(Variant::Null()), 0);
  EXPECT_EQ(truncbalance::VarToFloat(Variant(std::string())), 0);
  EXPECT_EQ(truncbalance::VarToFloat(Variant(12.5)), 12.5);
  EXPECT_EQ(truncbalance::VarToFloat(Variant(3)), 3);
}

// ---- The panel switches ---------------------------------------------------------------

class TruncBalanceSwitchesTest : public ::testing::Test {
 protected:
  // Builds two nested split panes: outer_ holds inner_ and the operations panel, inner_ holds the
  // basis and the operation data. The panels made with plain new are not deleted by the fixture;
  // they join the form's tree when they are set as components of a pane.
  void SetUp() override {
    ASSERT_TRUE(kOffscreenTruncBalanceGrid);
    EnsureApplication();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 800, 600);
    bar_ = NewControl<TToolBar>(form_.get(), "Bar");
    bar_->SetAlign(alTop);
    button_ = NewControl<TToolButton>(bar_, "Operations");
    // The check style gives the button a lasting down state, which the controllers read.
    button_->SetStyle(tbsCheck);
    // The operations beside the bases, the operation data under the basis.
    outer_ = NewControl<TSplitPane>(form_.get(), "Outer");
    outer_->SetAlign(alClient);
    inner_ = new TSplitPane();
    inner_->SetName("Inner");
    basis_ = new TPanel();
    basis_->SetName("Basis");
    dataPanel_ = new TPanel();
    dataPanel_->SetName("DataPanel");
    // This height, like the width of the operations panel below, is set before the panel enters
    // its pane. The restoring test compares the sizes after showing again with those measured
    // before hiding.
    dataPanel_->SetHeight(150);
    data_ = NewControl<TPanel>(dataPanel_, "Data");
    data_->SetAlign(alClient);
    inner_->SetOrientation(TSplitPane::HORIZONTAL_SPLIT);
    inner_->setClientComponent(0);
    inner_->SetShowButton(true);
    inner_->setLeftComponent(basis_);
    // In the horizontal split the "right" component is the lower one, so its split button points
    // to sbtBottom, while that of the outer pane points to sbtRight.
    inner_->setRightComponent(dataPanel_);
    panel_ = new TPanel();
    panel_->SetName("Operations");
    panel_->SetWidth(180);
    outer_->SetOrientation(TSplitPane::VERTICAL_SPLIT);
    outer_->setClientComponent(0);
    outer_->SetShowButton(true);
    outer_->setLeftComponent(inner_);
    outer_->setRightComponent(panel_);
    for (TSplitPane* p : {inner_, outer_}) {
      p->UpdateUI();
      // Slow resizing is off because the tests check visibility and sizes directly after a press.
      p->SplitPanel()->SetSlowResize(false);
      p->SplitPanel()->SplitButton()->SetVisible(true);
    }
    form_->Show();
    buttonView_ = Make<TToolButtonView>(button_, false);
    panelView_ = Make<TControlView>(panel_, false);
    // The view wraps the inner data_ panel, not dataPanel_ around it. The switch test still
    // expects dataPanel_ to be hidden, so the controller has to get from the view's control to the
    // side of the split pane that holds it.
    dataView_ = Make<TControlView>(data_, false);
  }
  void TearDown() override {
    // The views are finalised before the form destroys the controls they wrap. The null check
    // covers a SetUp that stopped before creating them.
    for (Ptr<TControlView>* v : {&buttonView_, &panelView_, &dataView_})
      if (*v) (*v)->Finalize();
    form_.reset();
  }
  // Sets the button's state directly and then runs the controller, which takes the direction from
  // that state: down shows the operations, up hides them. The cast names the base through which a
  // view is passed on as IInterface.
  void Press(bool down) {
    button_->SetDown(down);
    Ptr<IParamValues> bag = NewParams({{"Кнопка", Variant(Ptr<IInterface>(static_cast<IObject*>(buttonView_.get())))},
                                       {"СписокОпераций", Variant(Ptr<IInterface>(static_cast<IObject*>(panelView_.get())))},
                                       {"ДанныеОпераций", Variant(Ptr<IInterface>(static_cast<IObject*>(dataView_.get())))}});
    MakeTruncBalanceGridController("TShowOpersListController")->Perform(bag.get());
  }
  std::unique_ptr<TForm> form_;
  TToolBar* bar_ = nullptr;
  TToolButton* button_ = nullptr;
  TSplitPane *outer_ = nullptr, *inner_ = nullptr;
  TPanel *basis_ = nullptr, *dataPanel_ = nullptr, *data_ = nullptr, *panel_ = nullptr;
  Ptr<TControlView> buttonView_, panelView_, dataView_;
  Ptr<TControlView> keep_;
};

TEST_F(TruncBalanceSwitchesTest, PressingTheOperationsButtonTwiceRestoresBothSplitPanels) {
  // Measured before the first press and required to be positive, since a size of 0 would make the
  // comparison at the end meaningless.
  const int dataHeight = dataPanel_->Height();
  const int panelWidth = panel_->Width();
  ASSERT_GT(dataHeight, 0);
  ASSERT_GT(panelWidth, 0);
  Press(false);
  EXPECT_FALSE(panel_->Visible());
  EXPECT_FALSE(dataPanel_->Visible());
  // Hiding must also turn the split button away from the hidden side, and showing turns it back; a
  // panel hidden without its splitter would pass the visibility checks but fail here.
  EXPECT_NE(inner_->SplitPanel()->SplitButton()->Vector(), sbtBottom);
  EXPECT_NE(outer_->SplitPanel()->SplitButton()->Vector(), sbtRight);
  Press(true);
  EXPECT_TRUE(panel_->Visible());
  EXPECT_TRUE(dataPanel_->Visible());
  EXPECT_EQ(inner_->SplitPanel()->SplitButton()->Vector(), sbtBottom);
  EXPECT_EQ(outer_->SplitPanel()->SplitButton()->Vector(), sbtRight);
  EXPECT_EQ(dataPanel_->Height(), dataHeight);
  EXPECT_EQ(panel_->Width(), panelWidth);
  // The entries are checked first.
  Ptr<IParamValues> bag = NewParams({{"Кнопка", Variant(Ptr<IInterface>(static_cast<IObject*>(buttonView_.get())))}});
  // Only the button is in the bag, so the entry check has to refuse it, naming the controller.
  EXPECT_NE(ErrorOf([&] { MakeTruncBalanceGridController("TShowOpersListController")->Perform(bag.get()); })
                .find("TShowOpersListController"),
            std::string::npos);
}

TEST_F(TruncBalanceSwitchesTest, TheBalancesViewIsVisibleExactlyWhileTheButtonIsDown) {
  // The sequence covers showing, hiding and showing again, so a controller that can only hide does
  // not pass.
  for (bool down : {true, false, true}) {
    button_->SetDown(down);
    Ptr<IParamValues> bag = NewParams({{"Кнопка", Variant(Ptr<IInterface>(static_cast<IObject*>(buttonView_.get())))},
                                       {"Представление", Variant(Ptr<IInterface>(static_cast<IObject*>(dataView_.get())))}});
    MakeTruncBalanceGridController("TShowHiddenBalanceTableController")->Perform(bag.get());
    EXPECT_EQ(data_->Visible(), down);
  }
  // A button that is no tool button is refused.
  Ptr<IParamValues> bag = NewParams({{"Кнопка", Variant(Ptr<IInterface>(static_cast<IObject*>(dataView_.get())))},
                                     {"Представление", Variant(Ptr<IInterface>(static_cast<IObject*>(dataView_.get())))}});
  // The bag is complete, but the button entry is the view of a plain panel. The failure must be
  // the interface cast error itself, which tells it apart from an entry check.
  EXPECT_THROW(MakeTruncBalanceGridController("TShowHiddenBalanceTableController")->Perform(bag.get()), EIntfCastError);
}

}  // namespace
}  // namespace vt
