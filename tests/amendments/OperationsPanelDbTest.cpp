// The operations panel of the balancing table and its view over the demo
// operations layer, made by their registered names through the layers
// manager; the demo screen "Демо.Операции" with its button edit.

#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/com/VizaZover.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/EditViews.h"
#include "lib/screens/InspectorViews.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kPanelView = "РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций";

class TRecorder : public TBaseObject, public virtual IController {
 public:
  struct TCall {
    Ptr<IInterface> opers;
    int id;
  };
  std::vector<TCall> calls;
  TStaticSet* data = nullptr;
  void Perform(IParamValues* p) override {
    calls.push_back({p->Get_Value("СписокОпераций").AsInterface(), data ? data->FieldByName("Ид")->AsInteger() : 0});
  }
};

class OperationsPanelDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    for (auto& [name, r] : recorders_) r->calls.clear();
    if (view_) Query<IObject>(view_)->Finalize();
    view_ = nullptr;
    if (section_) section_->Finalize();
    section_ = nullptr;
    layer_ = nullptr;
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  // The panel view made by its registered name over the opened demo layer.
  void MakePanel(const std::string& visible = "") {
    ObjectFactory().CreateObjectGetItf<IView>(kPanelView, view_);
    ASSERT_TRUE(view_);
    panel_ = dynamic_cast<TTruncTableOperationFormView*>(view_.get());
    ASSERT_TRUE(panel_);
    form_ = panel_->Get_Obj();
    if (!visible.empty()) panel_->Set_PropValue("СписокВидимыхПолей", Variant(visible));
    manager_->CreateLayer(Variant("Демо.СписокОпераций"), 0, layer_);
    ASSERT_TRUE(layer_);
    layer_->Open(nullptr, true);
    panel_->Set_PropValue("СписокОпераций", Variant(Ptr<IInterface>(layer_)));
    data_ = form_->cgOperations->DataSet();
    ASSERT_EQ(data_, layer_->GetData());
    for (const char* e : {"ПоказатьОперации", "СкрытьОперации", "ДвойнойКлик", "УдалитьОперации", "ПересчитатьОперацию"}) {
      auto r = Make<TRecorder>();
      r->data = data_;
      panel_->ConnectController(e, r);
      recorders_[e] = r;
    }
  }
  // "Показать_Скрыть" of the records by "Ид".
  std::map<int, int> Flags() {
    std::map<int, int> out;
    for (data_->First(); !data_->Eof(); data_->Next())
      out[data_->FieldByName("Ид")->AsInteger()] = data_->FieldByName("Показать_Скрыть")->AsInteger();
    data_->First();
    return out;
  }
  std::vector<int> Calls(const char* event) {
    std::vector<int> ids;
    for (auto& c : recorders_[event]->calls) {
      EXPECT_EQ(c.opers.get(), static_cast<IInterface*>(layer_.get())) << event;
      ids.push_back(c.id);
    }
    return ids;
  }
  TBookmark BookmarkOf(int id) {
    for (data_->First(); !data_->Eof(); data_->Next())
      if (data_->FieldByName("Ид")->AsInteger() == id) return data_->GetBookmark();
    return TBookmark();
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<IView> view_;
  TTruncTableOperationFormView* panel_ = nullptr;
  TTruncTableOperationForm* form_ = nullptr;
  Ptr<ILayer> layer_;
  TStaticSet* data_ = nullptr;
  std::map<std::string, Ptr<TRecorder>> recorders_;
  Ptr<TaxVizaZover> section_;
};

TEST_F(OperationsPanelDb, RegisteredNamesMakeTheViewsAndControllers) {
  std::vector<std::string> run = LastModuleInitRun();
  EXPECT_NE(std::find(run.begin(), run.end(), "uTruncBalanceTable"), run.end());
  for (const char* name : {"Платформа.Представления.ПанельПараметров", "Платформа.Представления.ПанельПараметровНовая",
                           "Платформа.Представления.КнопкаРедактор", kPanelView}) {
    Ptr<IView> v;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>(name, v)) << name;
    Query<IObject>(v)->Finalize();
  }
  Ptr<IViewControl> control;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IViewControl>(std::string("_") + kPanelView, control));
  EXPECT_TRUE(dynamic_cast<TTruncTableOperationForm*>(control->Get_Control()));
  for (const char* c : {"Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке",
                        "Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке"})
    EXPECT_TRUE(CreateController(c)) << c;
}

TEST_F(OperationsPanelDb, OperationsListIsIndexedMappedAndShown) {
  MakePanel("Комментарий,показать_скрыть");
  EXPECT_EQ(panel_->Get_PropValue("СписокОпераций").AsInterface().get(), static_cast<IInterface*>(layer_.get()));
  EXPECT_EQ(panel_->Get_PropValue("OpersList").AsInterface().get(), static_cast<IInterface*>(layer_.get()))
      << "read under the mapped name as well";
  // The layer's dataset in the order of operations.
  std::vector<int> order;
  for (data_->First(); !data_->Eof(); data_->Next()) order.push_back(data_->FieldByName("Ид")->AsInteger());
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 5, 4}));
  // Only the listed fields keep their columns.
  std::vector<std::string> shown;
  for (TColumn* c : form_->cgOperations->ActiveColumns())
    if (c->Visible()) shown.push_back(c->FieldName);
  EXPECT_EQ(shown, (std::vector<std::string>{"Комментарий", "Показать_Скрыть"}));
  // The panel's own dataset through the mapping.
  TStaticSet* ops = form_->Operations();
  ASSERT_EQ(ops->RecordCount(), 5);
  ops->First();
  // Its own order is the operations' numbers.
  EXPECT_EQ(ops->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(ops->FieldByName("Name")->AsString(), "Увеличение расходов на образование");
  EXPECT_EQ(ops->FieldByName("OrderNumber")->AsInteger(), 101);
  EXPECT_EQ(ops->FieldByName("Show")->AsInteger(), 1);
  EXPECT_TRUE(ops->FieldByName("State")->IsNull());
  // A value that is no layer is refused; the panel keeps its layer.
  EXPECT_THROW(panel_->Set_PropValue("OpersList", Variant("Демо.СписокОпераций")), EIntfCastError);
  EXPECT_THROW(panel_->Set_PropValue("СписокОпераций", Variant(Ptr<IInterface>(Make<TRecorder>()))), EIntfCastError);
  EXPECT_EQ(form_->OpersList().get(), layer_.get());
  Ptr<IList> props = panel_->EnumProps();
  bool listed = false;
  for (int i = 0; i < props->Count(); ++i)
    listed = listed || props->Get(i).AsItf<IParamValues>()->AsString(accPropParams[0]) == "СписокОпераций";
  EXPECT_TRUE(listed);
}

TEST_F(OperationsPanelDb, ShowAndHideWalkTheRecordsAndTheSelection) {
  MakePanel();
  TCoolGrid* grid = form_->cgOperations;
  // Show without a selection: every operation shown, one event per change.
  form_->btnShowOpers->Click();
  EXPECT_EQ(Flags(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(Calls("ПоказатьОперации"), (std::vector<int>{3, 5}));
  // Again: all shown already, nothing fires.
  recorders_["ПоказатьОперации"]->calls.clear();
  form_->btnShowOpers->Click();
  EXPECT_TRUE(Calls("ПоказатьОперации").empty());
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());

  // Hide with two of five selected: the first pass shows all (nothing to
  // change), the second hides the two.
  form_->btnHideOpers->Click();
  EXPECT_EQ(Calls("ПоказатьОперации").size(), 5u) << "without a selection hide hides everything";
  form_->btnShowOpers->Click();
  recorders_["ПоказатьОперации"]->calls.clear();
  data_->First();
  const TBookmark current = BookmarkOf(5);
  grid->SelectBookmark(BookmarkOf(1));
  grid->SelectBookmark(BookmarkOf(3));
  data_->GotoBookmark(current);
  // Operation 3 hidden beforehand: the first pass shows it again.
  data_->GotoBookmark(BookmarkOf(3));
  data_->Edit();
  data_->FieldByName("Показать_Скрыть")->SetAsInteger(0);
  data_->Post();
  data_->GotoBookmark(current);
  form_->btnHideOpers->Click();
  EXPECT_EQ(data_->FieldByName("Ид")->AsInteger(), 5) << "the cursor comes back";
  EXPECT_EQ(Flags(), (std::map<int, int>{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}}));
  EXPECT_EQ(Calls("ПоказатьОперации"), (std::vector<int>{3}));
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{1, 3}));
  EXPECT_FALSE(data_->ControlsDisabled());
  EXPECT_TRUE(Calls("СкрытьОперации").empty());

  // Show with the same selection: all hidden, then the two shown.
  recorders_["ДвойнойКлик"]->calls.clear();
  form_->btnShowOpers->Click();
  EXPECT_EQ(Flags(), (std::map<int, int>{{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}}));
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{1, 3}));
}

TEST_F(OperationsPanelDb, FailingControllerLeavesTheCursorAndEventsRestored) {
  MakePanel();
  class TFailing : public TBaseObject, public virtual IController {
   public:
    void Perform(IParamValues*) override { throw Exception("отказ"); }
  };
  panel_->ConnectController("ПоказатьОперации", Make<TFailing>());
  data_->GotoBookmark(BookmarkOf(4));
  EXPECT_THROW(form_->btnShowOpers->Click(), Exception);
  EXPECT_EQ(data_->FieldByName("Ид")->AsInteger(), 4);
  EXPECT_FALSE(data_->ControlsDisabled());
}

TEST_F(OperationsPanelDb, DoubleClickDeleteAndRecalculate) {
  MakePanel();
  data_->GotoBookmark(BookmarkOf(3));
  form_->cgOperations->OnDblClick(form_->cgOperations);
  EXPECT_EQ(Flags()[3], 1);
  data_->GotoBookmark(BookmarkOf(3));
  form_->cgOperations->OnDblClick(form_->cgOperations);
  EXPECT_EQ(Flags()[3], 0);
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{3, 3}));

  form_->btnRecalcOper->Click();
  EXPECT_EQ(recorders_["ПересчитатьОперацию"]->calls.size(), 1u);
  Calls("ПересчитатьОперацию");

  data_->GotoBookmark(BookmarkOf(2));
  form_->btnDelOper->Click();
  EXPECT_EQ(data_->RecordCount(), 4);
  form_->btnDelOper->Click();
  EXPECT_EQ(data_->RecordCount(), 4) << "the deleted record under the cursor is not deleted twice";
  EXPECT_EQ(Flags().count(2), 0u);
  EXPECT_TRUE(Calls("УдалитьОперации").empty());
  // An empty list: neither the double click nor delete does anything.
  while (!data_->IsEmpty()) {
    data_->First();
    form_->btnDelOper->Click();
  }
  recorders_["ДвойнойКлик"]->calls.clear();
  form_->cgOperations->OnDblClick(form_->cgOperations);
  form_->btnDelOper->Click();
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());
}

TEST_F(OperationsPanelDb, MoveButtonsSwapTheOrderWithTheNeighbour) {
  MakePanel();
  auto order = [&] {
    std::vector<int> ids;
    for (data_->First(); !data_->Eof(); data_->Next()) ids.push_back(data_->FieldByName("Ид")->AsInteger());
    return ids;
  };
  data_->GotoBookmark(BookmarkOf(3));
  form_->btnUpOper->Click();
  EXPECT_EQ(order(), (std::vector<int>{2, 3, 1, 5, 4}));
  data_->GotoBookmark(BookmarkOf(3));
  form_->btnDownOper->Click();
  form_->btnDownOper->Click();
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 5, 3, 4}));
  // At the ends nothing moves.
  data_->GotoBookmark(BookmarkOf(2));
  form_->btnUpOper->Click();
  data_->GotoBookmark(BookmarkOf(4));
  form_->btnDownOper->Click();
  EXPECT_EQ(order(), (std::vector<int>{2, 1, 5, 3, 4}));
  EXPECT_FALSE(data_->ControlsDisabled());
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());
}

TEST_F(OperationsPanelDb, DemoScreenShowsThePanelAndKeepsTheCheckedTypes) {
  section_ = Make<TaxVizaZover>();
  section_->SwitchTo("Демо.Операции", nullptr);
  Ptr<IUserInterface> ui = section_->Current();
  ASSERT_TRUE(ui);
  Ptr<IInterface> view = ui->Get_View();
  auto panel = Query<IViewControl>(FindValueInObjects(Variant(view), "Операции").AsInterface());
  ASSERT_TRUE(panel);
  auto* form = dynamic_cast<TTruncTableOperationForm*>(panel->Get_Control());
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->OpersList()) << "the init pipeline hands the screen's layer to the panel";
  EXPECT_EQ(form->cgOperations->DataSet()->RecordCount(), 5);

  auto types = Query<IViewControl>(FindValueInObjects(Variant(view), "Типы").AsInterface());
  ASSERT_TRUE(types);
  auto* edit = dynamic_cast<TButtonEdit*>(types->Get_Control());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->EditStyle(), unsigned(ebsEllipsis | ebsPickList | ebsCheckList));
  EXPECT_EQ(edit->Caption(), "Передвижка,Увеличение");
  edit->DropDown();
  EXPECT_TRUE(edit->CheckList()->Checked(0));
  EXPECT_TRUE(edit->CheckList()->Checked(1));
  EXPECT_FALSE(edit->CheckList()->Checked(2));
  edit->SetItemChecked(2, true);
  edit->SetItemChecked(0, false);
  EXPECT_EQ(edit->Caption(), "Увеличение,Уменьшение");
  edit->CloseUp(-1);
}

}  // namespace
}  // namespace vt
