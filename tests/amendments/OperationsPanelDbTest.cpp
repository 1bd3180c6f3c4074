// The operations panel of the balancing table and its view over the
// operations of the register's demo request 8675100, made by their
// registered names through the layers manager of a demo project with the
// demo configuration: the form's layout, the grid-to-layer link, the
// mapping into the panel's own dataset, the record pictures and the name
// hint, the move, show, hide, delete and recalculate buttons; the demo
// screen "Демо.Операции" with its button edit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "lib/amendments/TruncTableOperationFormView.h"
#include "lib/com/VizaZover.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/EditViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/InspectorViews.h"
#include "platform/automation/Dispatch.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Evaluated during static initialization, before a test body can create a widget. The zero
// overwrite flag keeps a platform already chosen in the environment, and the comma operator makes
// the value true whatever setenv returns.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kPanelView = "РеестрПоправок.ТаблицаБалансировкиПоправок.ПредставлениеРедакторСпискаОпераций";
constexpr const char* kRegisterOperations = "РеестрПоправок.ПоправкиКЗакону.Операции";
constexpr std::int64_t kPanelRequest = 8675100;

// Stands in for a controller of the panel and notes, for each event, the list it was handed and
// the "ИД" of the record under the cursor at that moment. The sequence of ids therefore shows
// which rows a button walked over and in what order.
class TRecorder : public TBaseObject, public virtual IController {
 public:
  struct TCall {
    Ptr<IInterface> opers;
    int id;
  };
  std::vector<TCall> calls;
  // Borrowed from the layer, not owned. While it is null the recorded id is 0.
  TStaticSet* data = nullptr;
  void Perform(IParamValues* p) override {
    calls.push_back({p->Get_Value("СписокОпераций").AsInterface(), data ? data->FieldByName("ИД")->AsInteger() : 0});
  }
};

// One template database is built for the suite and each test starts on its own copy, so edits and
// deletions made by one test do not reach another. MakePanel fills the pointers below; the helpers
// that walk data_ need it to have run first.
class OperationsPanelDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("operations-panel"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // Goes from the users to what they use: the recorded calls drop their references to the layer,
  // the view is finalized while the layer it shows is still held, then the screen section, and the
  // base class comes last.
  void TearDown() override {
    for (auto& [name, r] : recorders_) r->calls.clear();
    if (view_) Query<IObject>(view_)->Finalize();
    view_ = nullptr;
    if (section_) section_->Finalize();
    section_ = nullptr;
    layer_ = nullptr;
    TDemoManagerCase::TearDown();
  }
  // Parameters are reset first so that none left by an earlier query take part in this statement.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  // The operations of a request of the register.
  Ptr<ILayer> Operations(std::int64_t request = kPanelRequest) {
    Ptr<ILayer> layer = Layer(kRegisterOperations);
    EXPECT_TRUE(layer);
    Ptr<IVariables> vars = CoVariables::Create();
    // The request is passed as a layer variable and has to be set before Open, which loads the
    // operations it selects.
    vars->SetValue("$Layer.Заявка_ИД", Variant(request));
    layer->Open(vars, false);
    return layer;
  }
  // The panel view made by its registered name over the demo request's
  // operations.
  void MakePanel(const std::string& visible = "") {
    // The ASSERT macros return from this helper alone, so a failure here is recorded but does not
    // stop the calling test. A repeated call replaces the view, the layer and the recorders.
    ObjectFactory().CreateObjectGetItf<IView>(kPanelView, view_);
    ASSERT_TRUE(view_);
    panel_ = dynamic_cast<TTruncTableOperationFormView*>(view_.get());
    ASSERT_TRUE(panel_);
    form_ = panel_->Get_Obj();
    // Given before the list of operations, because the grid is bound to the layer when the list is
    // first set and a list of visible fields set after that has no effect.
    if (!visible.empty()) panel_->Set_PropValue("СписокВидимыхПолей", Variant(visible));
    layer_ = Operations();
    ASSERT_TRUE(layer_);
    panel_->Set_PropValue("СписокОпераций", Variant(Ptr<IInterface>(layer_)));
    data_ = form_->cgOperations->DataSet();
    // The grid works on the layer's own dataset, not on a copy, so edits through data_ are seen by
    // the panel at once and the buttons' changes can be read back from data_.
    ASSERT_EQ(data_, layer_->GetData());
    // One recorder per event, so a test can tell not just that something fired but through which
    // event.
    for (const char* e : {"ПоказатьОперации", "СкрытьОперации", "ДвойнойКлик", "УдалитьОперации", "ПересчитатьОперацию"}) {
      auto r = Make<TRecorder>();
      r->data = data_;
      panel_->ConnectController(e, r);
      recorders_[e] = r;
    }
  }
  // "Показать_Скрыть" of the records by "ИД".
  std::map<int, int> Flags() {
    // Walks the whole dataset and leaves the cursor on the first record. A test that needs a
    // particular row afterwards has to go to it again.
    std::map<int, int> out;
    for (data_->First(); !data_->Eof(); data_->Next())
      out[Id()] = data_->FieldByName("Показать_Скрыть")->AsInteger();
    data_->First();
    return out;
  }
  int Id() { return data_->FieldByName("ИД")->AsInteger(); }
  // Besides returning the ids, checks that each call was handed the panel's layer. The event must
  // be one connected in MakePanel, since indexing the map with another name would add a null
  // recorder.
  std::vector<int> Calls(const char* event) {
    std::vector<int> ids;
    for (auto& c : recorders_[event]->calls) {
      EXPECT_EQ(c.opers.get(), static_cast<IInterface*>(layer_.get())) << event;
      ids.push_back(c.id);
    }
    return ids;
  }
  // Moves the cursor: it stays on the record found, or at the end with an empty bookmark returned
  // when there is no such id. Callers that care about the current record restore it themselves.
  TBookmark BookmarkOf(int id) {
    for (data_->First(); !data_->Eof(); data_->Next())
      if (Id() == id) return data_->GetBookmark();
    return TBookmark();
  }
  // The operations in the order of the dataset, and their numbers.
  std::vector<int> Order() {
    std::vector<int> ids;
    for (data_->First(); !data_->Eof(); data_->Next()) ids.push_back(Id());
    return ids;
  }
  // Keyed by id, so that two snapshots can be compared even when the rows have changed places
  // between them. Leaves the cursor at the end.
  std::map<int, int> Numbers() {
    std::map<int, int> out;
    for (data_->First(); !data_->Eof(); data_->Next()) out[Id()] = data_->FieldByName("НомерОперации")->AsInteger();
    return out;
  }
  // UpdateStatus speaks of the current record, hence the walk. Snapshots taken before and after an
  // action show whether it marked a row as changed. Leaves the cursor at the end.
  std::map<int, int> Statuses() {
    std::map<int, int> out;
    for (data_->First(); !data_->Eof(); data_->Next()) out[Id()] = data_->UpdateStatus();
    return out;
  }

  Ptr<IView> view_;
  // This pointer and form_ point into objects reached through view_ and must not be used after it
  // is finalized.
  TTruncTableOperationFormView* panel_ = nullptr;
  TTruncTableOperationForm* form_ = nullptr;
  Ptr<ILayer> layer_;
  TStaticSet* data_ = nullptr;
  std::map<std::string, Ptr<TRecorder>> recorders_;
  Ptr<TaxVizaZover> section_;
  static std::string template_;
};
std::string OperationsPanelDb::template_;

TEST_F(OperationsPanelDb, RegisteredNamesMakeTheViewsAndControllers) {
  std::vector<std::string> run = LastModuleInitRun();
  EXPECT_NE(std::find(run.begin(), run.end(), "uTruncBalanceTable"), run.end());
  for (const char* name : {"Платформа.Представления.ПанельПараметров", "Платформа.Представления.ПанельПараметровНовая",
                           "Платформа.Представления.КнопкаРедактор", kPanelView}) {
    Ptr<IView> v;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>(name, v)) << name;
    // Each view is finalized explicitly, as in TearDown; dropping the pointer is not relied on for
    // that.
    Query<IObject>(v)->Finalize();
  }
  Ptr<IViewControl> control;
  // The underscore before the view's name gives the registered name of its control, which here is
  // the form itself.
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IViewControl>(std::string("_") + kPanelView, control));
  EXPECT_TRUE(dynamic_cast<TTruncTableOperationForm*>(control->Get_Control()));
  for (const char* c : {"Платформа.Представления.КнопкаРедактор.УстановитьЧекВСписке",
                        "Платформа.Представления.КнопкаРедактор.ПолучитьЧекВСписке"})
    EXPECT_TRUE(CreateController(c)) << c;
}


// The digits follow the record ids, not the positions. By "НомерОперации" the demo rows stand as
// 2, 1, 3, 5, 4, so operation 1 is the second row and operation 4 the last.
constexpr int kOp1 = 8675101, kOp2 = 8675102, kOp3 = 8675103, kOp4 = 8675104, kOp5 = 8675105;

TEST_F(OperationsPanelDb, FormLayoutAsItsResourceDeclaresIt) {
  MakePanel();
  EXPECT_EQ(form_->Name(), "TruncTableOperationForm");
  EXPECT_EQ(form_->Align(), alClient);
  EXPECT_EQ(form_->Color(), clBtnFace);
  EXPECT_EQ(form_->panelOperations->Align(), alClient);
  TToolBar* bar = form_->tbOperList;
  EXPECT_TRUE(bar->Flat());
  EXPECT_EQ(bar->EdgeBorders(), unsigned(ebLeft | ebTop | ebRight | ebBottom));
  ASSERT_EQ(bar->Images(), form_->OperListImages());
  EXPECT_EQ(bar->Images()->Count(), 6);
  struct TButtonRow {
    TToolButton* button;
    const char* name;
    const char* hint;
    int image;
  };
  // The pictures are numbered in the order of the buttons, 0 to 5, which uses up the six images
  // counted above.
  const TButtonRow buttons[] = {{form_->btnUpOper, "btnUpOper", "Поднять операцию", 0},
                                {form_->btnDownOper, "btnDownOper", "Опустить операцию", 1},
                                {form_->btnDelOper, "btnDelOper", "Удалить операцию", 2},
                                {form_->btnShowOpers, "btnShowOpers", "Показать операции", 3},
                                {form_->btnHideOpers, "btnHideOpers", "Скрыть операции", 4},
                                {form_->btnRecalcOper, "btnRecalcOper", "Пересчитать операцию", 5}};
  for (const TButtonRow& row : buttons) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.button->Name(), row.name);
    EXPECT_EQ(row.button->Hint(), row.hint);
    EXPECT_TRUE(row.button->ShowHint());
    EXPECT_EQ(row.button->ImageIndex(), row.image);
  }
  TCoolGrid* grid = form_->cgOperations;
  EXPECT_EQ(grid->Align(), alClient);
  EXPECT_EQ(grid->Options(), unsigned(cgoRowSelect | cgoMultiSelect));
  // Size 5, but never below one line of the titles' text.
  EXPECT_GE(grid->TitleHeight(), 5);
  EXPECT_GT(grid->TitleHeight(), grid->fontMetrics().height());
  EXPECT_EQ(grid->RowHeight(), 16);
  EXPECT_EQ(grid->RecordImages(), form_->RecImages());
  EXPECT_EQ(form_->Splitter1->Align(), alBottom);
  EXPECT_EQ(form_->Splitter1->Height(), 3);
  TCoolGrid* props = form_->cgOpersProperties;
  EXPECT_EQ(props->Align(), alBottom);
  EXPECT_EQ(props->Height(), 200);
  EXPECT_EQ(props->Options(), unsigned(cgoRowSelect | cgoMultiSelect));
  EXPECT_EQ(props->DataSet(), nullptr);
  // The form's two record pictures, then the collection's eight.
  EXPECT_EQ(form_->CollectionPictures(), 8);
  // With the form's own two pictures in front this comes to 10, and a picture of the collection is
  // found at its own index plus 2.
  EXPECT_EQ(form_->RecImages()->Count(), kOperationFormRecordPictures + 8);
  // The properties link waits for the table's controllers.
  ASSERT_TRUE(form_->PropertiesLink());
  EXPECT_FALSE(form_->PropertiesLink()->Connected());
  // A new form is sized as declared.
  TTruncTableOperationForm fresh;
  EXPECT_EQ(fresh.Width(), 182);
  EXPECT_EQ(fresh.Height(), 562);
}

TEST_F(OperationsPanelDb, WithoutTheLinkDescriptionNoFormIsMade) {
  // Removes the description of the grid-to-layer link from this test's copy of the database. The
  // restart has to follow, so that the form is made against the configuration without it.
  Exec("delete from LayerData where ID = 8675004");
  Restart();
  try {
    TTruncTableOperationForm form;
    FAIL() << "a form was made";
  } catch (const EBaseException& e) {
    // The error must name the place as well as the cause, so sender, method and bare message are
    // compared separately.
    EXPECT_EQ(e.SenderClass(), "TTruncTableOperationForm");
    EXPECT_EQ(e.MethodName(), "FormCreate");
    EXPECT_EQ(e.BareMessage(), "Не удалось найти связь Платформа.Представления.Грид.СвязьСоСлоем");
  }
  Ptr<IView> view;
  // The view makes the same form, so it fails too, and the output pointer has to stay null rather
  // than hold a half-made view.
  EXPECT_ANY_THROW(ObjectFactory().CreateObjectGetItf<IView>(kPanelView, view));
  EXPECT_FALSE(view);
}

TEST_F(OperationsPanelDb, OperationsListIsIndexedMappedAndShown) {
  // The second name is in lower case on purpose: it still matches the column "Показать_Скрыть".
  // The columns then appear in the grid's order, not in the order of this list.
  MakePanel("Комментарий,показать_скрыть");
  EXPECT_EQ(panel_->Get_PropValue("СписокОпераций").AsInterface().get(), static_cast<IInterface*>(layer_.get()));
  EXPECT_EQ(panel_->Get_PropValue("OpersList").AsInterface().get(), static_cast<IInterface*>(layer_.get()))
      << "read under the mapped name as well";
  // The layer's dataset in the order of operations.
  EXPECT_EQ(Order(), (std::vector<int>{kOp2, kOp1, kOp3, kOp5, kOp4}));
  // The grid link bound the grid to the layer; only the listed fields keep
  // their columns.
  EXPECT_TRUE(form_->GridLink()->Connected());
  std::vector<std::string> shown;
  for (TColumn* c : form_->cgOperations->ActiveColumns())
    if (c->Visible()) shown.push_back(c->FieldName);
  EXPECT_EQ(shown, (std::vector<std::string>{"Показать_Скрыть", "Комментарий"}));
  // The panel's own dataset through the mapping, in its own order.
  TStaticSet* ops = form_->Operations();
  ASSERT_EQ(ops->RecordCount(), 5);
  ops->First();
  // The first record is operation 1 here, while the layer's dataset above starts with operation 2:
  // the two datasets are ordered independently.
  EXPECT_EQ(ops->FieldByName("ID")->AsInteger(), kOp1);
  // "Name" is mapped from "Комментарий", not from "ИмяОперации", which for this operation is
  // "Образование". The edit of "Комментарий" further down relies on this.
  EXPECT_EQ(ops->FieldByName("Name")->AsString(), "Увеличение расходов на образование");
  EXPECT_EQ(ops->FieldByName("OrderNumber")->AsInteger(), 101);
  EXPECT_EQ(ops->FieldByName("Show")->AsInteger(), 1);
  EXPECT_EQ(ops->FieldByName("Type")->AsInteger(), 2);
  EXPECT_TRUE(ops->FieldByName("State")->IsNull());
  // Filling the panel's dataset must not look like user edits waiting to be saved.
  EXPECT_FALSE(ops->UpdatesPending());

  // Set again, the grid is not bound a second time (a visible list given
  // now changes nothing) and the panel's dataset is reloaded.
  data_->GotoBookmark(BookmarkOf(kOp3));
  data_->Edit();
  data_->FieldByName("Комментарий")->SetAsString("Сокращение резервного фонда");
  data_->Post();
  panel_->Set_PropValue("СписокВидимыхПолей", Variant("ИмяОперации"));
  panel_->Set_PropValue("СписокОпераций", Variant(Ptr<IInterface>(layer_)));
  std::vector<std::string> again;
  for (TColumn* c : form_->cgOperations->ActiveColumns())
    if (c->Visible()) again.push_back(c->FieldName);
  EXPECT_EQ(again, shown);
  // The new comment reaches the panel's dataset because setting the same layer again reloads it.
  ASSERT_TRUE(ops->Locate("ID", Variant(kOp3)));
  EXPECT_EQ(ops->FieldByName("Name")->AsString(), "Сокращение резервного фонда");

  // A value that is no layer is refused; the panel keeps its layer.
  EXPECT_THROW(panel_->Set_PropValue("OpersList", Variant(kRegisterOperations)), EIntfCastError);
  EXPECT_THROW(panel_->Set_PropValue("СписокОпераций", Variant(Ptr<IInterface>(Make<TRecorder>()))), EIntfCastError);
  EXPECT_EQ(form_->OpersList().get(), layer_.get());
  Ptr<IList> props = panel_->EnumProps();
  bool listed = false;
  for (int i = 0; i < props->Count(); ++i)
    listed = listed || props->Get(i).AsItf<IParamValues>()->AsString(accPropParams[0]) == "СписокОпераций";
  EXPECT_TRUE(listed);

  // Disconnecting the link unbinds the grid.
  form_->GridLink()->Disconnect();
  EXPECT_EQ(form_->cgOperations->DataSet(), nullptr);
}

TEST_F(OperationsPanelDb, VisibleListsKeepEveryListedColumn) {
  // Every listed field keeps its column, however many are listed.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"ИмяОперации", {"ИмяОперации"}},
      {"ИмяОперации, Показать_Скрыть", {"ИмяОперации", "Показать_Скрыть"}},
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    MakePanel(list);
    std::vector<std::string> shown;
    for (TColumn* c : form_->cgOperations->ActiveColumns())
      if (c->Visible()) shown.push_back(c->FieldName);
    EXPECT_EQ(shown, expected);
    // Finalized here because the next MakePanel overwrites view_. Setting it to null keeps
    // TearDown from finalizing the last one a second time.
    Query<IObject>(view_)->Finalize();
    view_ = nullptr;
  }
}

TEST_F(OperationsPanelDb, RecordPicturesAndTheNameHint) {
  MakePanel();
  TCoolGrid* grid = form_->cgOperations;
  // The subtype's picture moved past the form's own two (subtypes 1 to 4
  // name the collection's pictures 0 to 3, 9 is no subtype), then the shown
  // flag.
  const std::map<int, std::vector<int>> expected = {
      {kOp1, {2, 1}}, {kOp2, {3, 1}}, {kOp3, {4, 0}}, {kOp4, {5, 1}}, {kOp5, {-1, 0}}};
  std::vector<int> order = Order();
  for (int row = 0; row < static_cast<int>(order.size()); ++row) {
    SCOPED_TRACE(order[row]);
    std::vector<int> indexes;
    std::string hint;
    // The grid asks by row number, not by the current record, so the order read beforehand is what
    // turns a row back into an operation.
    grid->RecordImageIndexes(row, indexes, hint);
    EXPECT_EQ(indexes, expected.at(order[row]));
  }
  // With 10 pictures in the list and 8 from the collection this is 0 + 10 - 8 = 2. An unknown or
  // null subtype gives -1, no picture.
  EXPECT_EQ(form_->GetImageIndexByOperSubType(Variant(1)),
            0 + form_->RecImages()->Count() - form_->CollectionPictures());
  EXPECT_EQ(form_->GetImageIndexByOperSubType(Variant(77)), -1);
  EXPECT_EQ(form_->GetImageIndexByOperSubType(Variant()), -1);

  // The hint of the name: the last change only when there was one.
  auto hintOf = [&](int id) {
    data_->GotoBookmark(BookmarkOf(id));
    return form_->NameHint();
  };
  const std::string made = hintOf(kOp2);
  // Searching backwards from position 0 can match just at the start, which makes this a test that
  // the hint begins with the name.
  EXPECT_EQ(made.rfind("Имя операции: Передвижка\r\n", 0), 0u) << made;
  EXPECT_NE(made.find("\r\nАвтор операции: "), std::string::npos) << made;
  EXPECT_NE(made.find("\r\nДата создания операции: "), std::string::npos) << made;
  // Operation 1 changed later by petrov.
  data_->GotoBookmark(BookmarkOf(kOp1));
  data_->Edit();
  // The layer holds these two fields as read-only, so the mark is lifted for the test to write a
  // last change into them.
  for (const char* f : {"UpdaterUser", "UpdateDate"}) data_->FieldByName(f)->SetReadOnly(false);
  data_->FieldByName("UpdaterUser")->SetAsString("petrov");
  data_->FieldByName("UpdateDate")->SetValue(Variant(std::string("05.12.2027")));
  data_->Post();
  const std::string changed = hintOf(kOp1);
  EXPECT_EQ(changed.rfind("Имя операции: Образование\r\n", 0), 0u) << changed;
  EXPECT_NE(changed.find("Автор последнего изменения: petrov\r\n"), std::string::npos) << changed;
  EXPECT_NE(changed.find("Дата последнего изменения: 05.12.2027"), std::string::npos) << changed;
  for (int never : {kOp2, kOp3}) {
    const std::string hint = hintOf(never);
    // The word occurs in both lines about the last change, so its absence rules out the two of
    // them at once.
    EXPECT_EQ(hint.find("последнего"), std::string::npos) << hint;
  }
  ASSERT_TRUE(grid->ColumnByFieldName("ИмяОперации"));
  EXPECT_TRUE(static_cast<bool>(grid->ColumnByFieldName("ИмяОперации")->OnGetHint));
}

TEST_F(OperationsPanelDb, ShowAndHideWalkTheRecordsAndTheSelection) {
  MakePanel();
  TCoolGrid* grid = form_->cgOperations;
  // Show without a selection: every operation shown, one event per change.
  form_->btnShowOpers->Click();
  EXPECT_EQ(Flags(), (std::map<int, int>{{kOp1, 1}, {kOp2, 1}, {kOp3, 1}, {kOp4, 1}, {kOp5, 1}}));
  // Operations 3 and 5 are the ones hidden in the demo data; rows already shown raise no event.
  EXPECT_EQ(Calls("ПоказатьОперации"), (std::vector<int>{kOp3, kOp5}));
  // Again: all shown already, nothing fires.
  recorders_["ПоказатьОперации"]->calls.clear();
  form_->btnShowOpers->Click();
  EXPECT_TRUE(Calls("ПоказатьОперации").empty());
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());

  // Hide with two of five selected: the first pass shows all (nothing to
  // change), the second hides the two.
  form_->btnHideOpers->Click();
  // Hiding without a selection raises the same event as showing, once for each of the five rows.
  EXPECT_EQ(Calls("ПоказатьОперации").size(), 5u) << "without a selection hide hides everything";
  // Puts all five back to shown, which fires five more events; clearing the recorder keeps them
  // out of the next count.
  form_->btnShowOpers->Click();
  recorders_["ПоказатьОперации"]->calls.clear();
  data_->First();
  // Building the bookmarks for the selection moves the cursor, so operation 5 is remembered as the
  // row to come back to.
  const TBookmark current = BookmarkOf(kOp5);
  grid->SelectBookmark(BookmarkOf(kOp1));
  grid->SelectBookmark(BookmarkOf(kOp3));
  data_->GotoBookmark(current);
  // Operation 3 hidden beforehand: the first pass shows it again.
  data_->GotoBookmark(BookmarkOf(kOp3));
  data_->Edit();
  data_->FieldByName("Показать_Скрыть")->SetAsInteger(0);
  data_->Post();
  data_->GotoBookmark(current);
  // The flags before the click are 1, 1, 0, 1, 1 for operations 1 to 5. The first pass brings
  // operation 3 back to 1, raising "ПоказатьОперации"; the second turns 1 and 3 to 0, raising
  // "ДвойнойКлик" for each.
  form_->btnHideOpers->Click();
  EXPECT_EQ(Id(), kOp5) << "the cursor comes back";
  EXPECT_EQ(Flags(), (std::map<int, int>{{kOp1, 0}, {kOp2, 1}, {kOp3, 0}, {kOp4, 1}, {kOp5, 1}}));
  EXPECT_EQ(Calls("ПоказатьОперации"), (std::vector<int>{kOp3}));
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{kOp1, kOp3}));
  EXPECT_FALSE(data_->ControlsDisabled());
  EXPECT_TRUE(Calls("СкрытьОперации").empty());

  // Show with the same selection: all hidden, then the two shown.
  recorders_["ДвойнойКлик"]->calls.clear();
  // The mirror case: the first pass hides operations 2, 4 and 5, which were still shown, and the
  // second turns the selected 1 and 3 back on.
  form_->btnShowOpers->Click();
  EXPECT_EQ(Flags(), (std::map<int, int>{{kOp1, 1}, {kOp2, 0}, {kOp3, 1}, {kOp4, 0}, {kOp5, 0}}));
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{kOp1, kOp3}));
}

TEST_F(OperationsPanelDb, FailingControllerLeavesTheCursorAndEventsRestored) {
  MakePanel();
  class TFailing : public TBaseObject, public virtual IController {
   public:
    void Perform(IParamValues*) override { throw Exception("отказ"); }
  };
  panel_->ConnectController("ПоказатьОперации", Make<TFailing>());
  // Operation 4 is the last row, while the first record to change is operation 3. The exception
  // therefore strikes with the cursor away from its start, and finding it back on 4 proves that it
  // was restored.
  data_->GotoBookmark(BookmarkOf(kOp4));
  EXPECT_THROW(form_->btnShowOpers->Click(), Exception);
  EXPECT_EQ(Id(), kOp4);
  EXPECT_FALSE(data_->ControlsDisabled());
}

TEST_F(OperationsPanelDb, DoubleClickDeleteAndRecalculate) {
  MakePanel();
  data_->GotoBookmark(BookmarkOf(kOp3));
  // The handler is called directly, so no mouse event or cell position is involved; it acts on the
  // current record.
  form_->cgOperations->OnDblClick(form_->cgOperations);
  EXPECT_EQ(Flags()[kOp3], 1);
  // Flags has moved the cursor to the first row, so the operation is found again before the second
  // double click turns it from 1 back to 0.
  data_->GotoBookmark(BookmarkOf(kOp3));
  form_->cgOperations->OnDblClick(form_->cgOperations);
  EXPECT_EQ(Flags()[kOp3], 0);
  EXPECT_EQ(Calls("ДвойнойКлик"), (std::vector<int>{kOp3, kOp3}));

  form_->btnRecalcOper->Click();
  EXPECT_EQ(recorders_["ПересчитатьОперацию"]->calls.size(), 1u);
  // Called for the check inside it, that the event carried the panel's layer; the ids are not
  // needed.
  Calls("ПересчитатьОперацию");

  data_->GotoBookmark(BookmarkOf(kOp2));
  form_->btnDelOper->Click();
  EXPECT_EQ(data_->RecordCount(), 4);
  form_->btnDelOper->Click();
  EXPECT_EQ(data_->RecordCount(), 4) << "the deleted record under the cursor is not deleted twice";
  EXPECT_EQ(Flags().count(kOp2), 0u);
  EXPECT_TRUE(Calls("УдалитьОперации").empty());
  // An empty list: neither the double click nor delete does anything.
  while (!data_->IsEmpty()) {
    // Going to the first record each time is necessary: after a delete the cursor stays on the
    // deleted record, where another click does nothing, and the loop would not end.
    data_->First();
    form_->btnDelOper->Click();
  }
  recorders_["ДвойнойКлик"]->calls.clear();
  form_->cgOperations->OnDblClick(form_->cgOperations);
  form_->btnDelOper->Click();
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());
}

TEST_F(OperationsPanelDb, RecalculateOnAFormWithoutItsViewDoesNothing) {
  TTruncTableOperationForm form;
  // The list is given straight to the form, so the button has operations to work with but no view
  // through which to raise its event.
  form.Set_OpersList(Operations());
  const std::map<int, int> before = [&] {
    std::map<int, int> out;
    TStaticSet* d = form.OpersList()->GetData();
    for (d->First(); !d->Eof(); d->Next()) out[d->FieldByName("ИД")->AsInteger()] = d->UpdateStatus();
    return out;
  }();
  form.btnRecalcOper->Click();
  EXPECT_FALSE(form.OpersList()->GetData()->UpdatesPending());
  EXPECT_EQ(before.size(), 5u);
}

TEST_F(OperationsPanelDb, MoveButtonsSwapTheOrderWithTheNeighbourKeepingStatuses) {
  MakePanel();
  // A pending change of operation 1 stays pending through its moves.
  data_->GotoBookmark(BookmarkOf(kOp1));
  data_->Edit();
  data_->FieldByName("Комментарий")->SetAsString("Изменено");
  data_->Post();
  // Taken after the edit, so the snapshot holds one modified row among unmodified ones and both
  // kinds are followed through the moves.
  const std::map<int, int> statuses = Statuses();
  ASSERT_EQ(statuses.at(kOp1), usModified);
  ASSERT_EQ(statuses.at(kOp3), usUnmodified);

  data_->GotoBookmark(BookmarkOf(kOp3));
  // Operation 3 has number 3 and the one above it, operation 1, has number 2. They exchange
  // numbers, and the dataset, ordered by them, becomes 2, 3, 1, 5, 4.
  form_->btnUpOper->Click();
  EXPECT_EQ(Order(), (std::vector<int>{kOp2, kOp3, kOp1, kOp5, kOp4}));
  EXPECT_EQ(Numbers(), (std::map<int, int>{{kOp1, 3}, {kOp2, 1}, {kOp3, 2}, {kOp4, 5}, {kOp5, 4}}));
  // The swap writes to both rows, so keeping the statuses means that a row untouched before does
  // not end up among the modified ones.
  EXPECT_EQ(Statuses(), statuses) << "an unchanged row stays unchanged, a changed one changed";
  data_->GotoBookmark(BookmarkOf(kOp3));
  form_->btnDownOper->Click();
  // No repositioning between the two clicks: the cursor follows the moved operation, so the second
  // click carries it one place further, past operation 5.
  form_->btnDownOper->Click();
  EXPECT_EQ(Order(), (std::vector<int>{kOp2, kOp1, kOp5, kOp3, kOp4}));
  EXPECT_EQ(Statuses(), statuses);
  // At the ends nothing moves.
  data_->GotoBookmark(BookmarkOf(kOp2));
  form_->btnUpOper->Click();
  data_->GotoBookmark(BookmarkOf(kOp4));
  form_->btnDownOper->Click();
  EXPECT_EQ(Order(), (std::vector<int>{kOp2, kOp1, kOp5, kOp3, kOp4}));
  EXPECT_FALSE(data_->ControlsDisabled());
  EXPECT_TRUE(Calls("ДвойнойКлик").empty());
}

TEST_F(OperationsPanelDb, RefusedEditQuestionLeavesTheNumbersAndTheCursorAbove) {
  MakePanel();
  // Answers the layer's question whether a field may be edited with a refusal, and notes the field
  // asked about and whether it was asked for the current record.
  class TRefuse : public TBaseObject, public virtual IController {
   public:
    std::vector<std::string> asked;
    void Perform(IParamValues* p) override {
      asked.push_back(p->AsString("ИмяПоля") + (p->Get_Value("ЭтоТекущаяЗапись").AsBool() ? " current" : ""));
      p->Set_Value("Результат", Variant(false));
    }
  };
  auto refuse = Make<TRefuse>();
  // Connected to the layer, not to the panel, as it is the layer that puts this question.
  layer_->ConnectController("МожноРедактироватьПоле", refuse);
  const std::map<int, int> numbers = Numbers();
  data_->GotoBookmark(BookmarkOf(kOp3));
  form_->btnUpOper->Click();
  EXPECT_EQ(Numbers(), numbers);
  // Clicked a second time because Numbers has moved the cursor; now it is read before anything
  // else walks the dataset.
  data_->GotoBookmark(BookmarkOf(kOp3));
  form_->btnUpOper->Click();
  EXPECT_EQ(Id(), kOp1) << "the cursor stays on the operation above";
  // One question for each click, and it concerns "ИмяОперации", although what the move would
  // change is the number.
  EXPECT_EQ(refuse->asked, (std::vector<std::string>{"ИмяОперации current", "ИмяОперации current"}));
  // Moving down asks nothing.
  data_->GotoBookmark(BookmarkOf(kOp3));
  form_->btnDownOper->Click();
  EXPECT_EQ(refuse->asked.size(), 2u);
  // The move goes through in spite of the refusing controller: operation 3 takes the former number
  // of operation 5, 4 instead of 3.
  EXPECT_EQ(Numbers().at(kOp3), numbers.at(kOp5));
  layer_->DisconnectController("МожноРедактироватьПоле", refuse);
}

TEST_F(OperationsPanelDb, FailedSwapPutsBackItsTwoRowsRaisesAndKeepsOtherEdits) {
  MakePanel();
  // An unrelated pending edit.
  data_->GotoBookmark(BookmarkOf(kOp4));
  data_->Edit();
  data_->FieldByName("Комментарий")->SetAsString("Ещё не сохранено");
  data_->Post();
  const std::map<int, int> numbers = Numbers();
  const std::map<int, int> statuses = Statuses();
  // The second write of the swap fails: operation 1 may not take number 1.
  TField* number = data_->FieldByName("НомерОперации");
  // Moving operation 1 up exchanges its 2 with the 1 of operation 2. Operation 2 has already been
  // given its new number when this throws, so there is a real change to undo. The check on the id
  // lets operation 2 take 1 back.
  number->OnValidate = [&](TField& f) {
    if (f.AsInteger() == 1 && data_->FieldByName("ИД")->AsInteger() == kOp1) throw Exception("номер занят");
  };
  data_->GotoBookmark(BookmarkOf(kOp1));
  EXPECT_THROW(form_->btnUpOper->Click(), Exception);
  number->OnValidate = nullptr;
  EXPECT_EQ(Numbers(), numbers);
  // Operation 4 must still be modified and the two swapped rows unmodified, so undoing the swap
  // may neither drop the other edit nor leave marks of its own.
  EXPECT_EQ(Statuses(), statuses);
  ASSERT_TRUE(data_->LocateInt("ИД", kOp4));
  EXPECT_EQ(data_->FieldByName("Комментарий")->AsString(), "Ещё не сохранено");
  EXPECT_FALSE(data_->ControlsDisabled());
  // No row may be left in edit mode after the exception.
  EXPECT_EQ(data_->State(), TDataSetState::dsBrowse);
}

TEST_F(OperationsPanelDb, DemoScreenShowsThePanelOverTheRegisterAndKeepsTheCheckedTypes) {
  section_ = Make<TaxVizaZover>();
  section_->SwitchTo("Демо.Операции", nullptr);
  Ptr<IUserInterface> ui = section_->Current();
  ASSERT_TRUE(ui);
  Ptr<IInterface> view = ui->Get_View();
  // The parts of the screen are looked up by the names they have in it, then asked for the control
  // behind the view.
  auto panel = Query<IViewControl>(FindValueInObjects(Variant(view), "Операции").AsInterface());
  ASSERT_TRUE(panel);
  auto* form = dynamic_cast<TTruncTableOperationForm*>(panel->Get_Control());
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->OpersList()) << "the init pipeline hands the screen's layer to the panel";
  EXPECT_EQ(form->OpersList()->GetAlias(), kRegisterOperations);
  TStaticSet* data = form->cgOperations->DataSet();
  ASSERT_TRUE(data);
  // Checks that the five known operations are present, without fixing the order or the total
  // number of rows on the screen.
  for (int id : {kOp1, kOp2, kOp3, kOp4, kOp5}) EXPECT_TRUE(data->LocateInt("ИД", id)) << id;

  auto types = Query<IViewControl>(FindValueInObjects(Variant(view), "Типы").AsInterface());
  ASSERT_TRUE(types);
  auto* edit = dynamic_cast<TButtonEdit*>(types->Get_Control());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->EditStyle(), unsigned(ebsEllipsis | ebsPickList | ebsCheckList));
  // The caption joins the checked items with commas and no spaces, in the order of the list: items
  // 0 and 1 at the start.
  EXPECT_EQ(edit->Caption(), "Передвижка,Увеличение");
  edit->DropDown();
  EXPECT_TRUE(edit->CheckList()->Checked(0));
  EXPECT_TRUE(edit->CheckList()->Checked(1));
  EXPECT_FALSE(edit->CheckList()->Checked(2));
  edit->SetItemChecked(2, true);
  edit->SetItemChecked(0, false);
  // With item 2 checked and item 0 cleared, items 1 and 2 remain. The caption follows while the
  // list is still open, before CloseUp.
  EXPECT_EQ(edit->Caption(), "Увеличение,Уменьшение");
  edit->CloseUp(-1);
}

}  // namespace
}  // namespace vt
