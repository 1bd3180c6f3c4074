// The workflow on screens over the demo database, asked by registered
// names: the state buttons of a grid, the click that moves the selected
// requests (in groups after the question, held by the scheme's checks), the
// state-name column and the side picture of states, and the state-errors
// controllers. Offscreen, with scripted answers. Test rows use the identifiers 8716000-8716999.

#include "WorkflowDbSuite.h"

#include <QBuffer>
#include <QImage>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/PropsAccessor.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/screens/ButtonViews.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/SidePictures.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StateErrors.h"
#include "lib/workflow/StateScreens.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"

namespace vt::wftest {
namespace {

// Drives the workflow's screen controllers by name, handing them a bag of parameters, and then
// looks at what they did to the toolbar, the grid, the layer's rows and the stored rows. A button
// test opens a layer with Requests, puts it on new controls with ShowOn, selects rows and clicks.
// ShowOn has to run before the helpers that build the bag, find buttons or select rows, since they
// use the grid and views it makes. A move can stay unsaved in the layer, so the layer and the
// database are counted by separate helpers.
constexpr const char* kPictures = "%root%\\Ресурсы\\Наборы картинок\\Т.СостоянияЗаявок";
// First of 25 consecutive identifiers, 8716100 to 8716124. The helpers add 0 to 24 to it, while
// SetUp spells the range out in SQL, so the two must be changed together.
constexpr int kFirstRequest = 8716100;

// Gives the bytes of a 16 by 16 BMP in one colour. SetUp stores the same picture under each name,
// so the tests can tell pictures apart by index but not by content.
std::string Bitmap() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(0, 90, 160));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // The length is passed explicitly because BMP data contains zero bytes, and a string built from
  // the pointer alone would end at the first of them.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Variant Itf(IInterface* p) { return Variant(Ptr<IInterface>(p)); }

// Turns a failure into text that can be compared. EBaseException has its own handler, placed
// first, so that its bare message is returned. A run that doesn't throw gives a fixed text, so a
// test that expects a message fails readably.
std::string MessageOfRun(const std::function<void()>& run) {
  try {
    run();
  } catch (const EBaseException& e) {
    return e.BareMessage();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

// A detail-display button as a view element: its "Нажата".
class TDetailButton : public TBaseObject, public virtual IPropsAccessor {
 public:
  explicit TDetailButton(bool down) : down_(down) {}
  // Answers one property and gives an empty value for any other name. The setter below ignores
  // what it is given, so a press or release can't be seen on this object; the test has to watch
  // the controller that is asked to do it.
  Variant Get_PropValue(const std::string& name) override { return name == "Нажата" ? Variant(down_) : Variant(); }
  void Set_PropValue(const std::string&, const Variant&) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>&) override { return false; }
  Ptr<IList> EnumProps() override { return nullptr; }

 private:
  bool down_;
};

// The rows added in SetUpTestSuite stay for the whole suite. Before each test SetUp restores the
// drafts' state and removes the group-size row, but no other column, so a test that changes
// another one has to put it back itself.
class StateScreensDbTest : public WorkflowDbSuite {
 protected:
  static void SetUpTestSuite() {
    WorkflowDbSuite::SetUpTestSuite();
    // An action of the demo scheme without a picture, between the sending
    // and the approval; 25 drafts beside the demo's requests.
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, IntField04, IntField05, "
         "StrField00, StrField01, StrField02) VALUES (8716001, 8890040, 8716001, 15, 0, 0, 0, 8890101, 'Без картинки', "
         "'Действие без картинки', '')");
    // Links the added action to the jump that sends a request. With a jump in place, it is the
    // missing picture that keeps this action from getting a button.
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8716002, 8890050, 8716001, 8890301)");
    for (int i = 0; i < 25; ++i) {
      // The quotes are part of number because it goes into the statement twice, as the request's
      // number and as its natural key. For i = 24 the row is 8716124 with the number Т-124.
      const std::string id = std::to_string(kFirstRequest + i), number = "'Т-" + std::to_string(100 + i) + "'";
      Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00, "
           "NaturalKey, DocStateRef) VALUES (" + id + ", 1100, " + number + ", '2024-03-01', 10102, 1, 100.00, " +
           number + ", 8890201)");
    }
  }

  void SetUp() override {
    // The last argument 0 keeps a platform already set in the environment. The call has to precede
    // EnsureApplication, because Qt reads the variable when the application object is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    SetModuleInitRoutine("uStateControllers", &InitModule_uStateControllers);
    SetModuleInitRoutine("uStateErrorsControllers", &InitModule_uStateErrorsControllers);
    WorkflowDbSuite::SetUp();
    Ptr<IRegistry> registry = NewRegistry();
    // The order of these names decides the picture indexes that the tests expect: "Отправить" is
    // 0, "Отклонить" 2 and "Черновик" 3. A name added in front would shift them. The branch
    // written here is the one kPictures names with %root% as its first part.
    for (const char* name : {"Отправить", "Утвердить", "Отклонить", "Черновик", "НаРассмотрении"})
      registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Т.СостоянияЗаявок", name, Bitmap());
    project_->SetRegistry(registry);
    ScriptedDialogs()->Reset();
    // Drops the group size that an earlier test may have stored, so a test that doesn't call
    // GroupSize starts without that row.
    Exec("DELETE FROM LayerData WHERE LayerRef = 8716010");
    // Every test starts from 25 drafts.
    Exec("UPDATE LayerData SET DocStateRef = 8890201 WHERE ID BETWEEN 8716100 AND 8716124");
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    // Several tests end with edits still pending in their layers; these are rolled back here and
    // not saved.
    for (auto& l : layers_) l->Rollback(false);
    layers_.clear();
    grid_.reset();
    bar_.reset();
    WorkflowDbSuite::TearDown();
  }

  // Deletes the row before inserting it under the same identifier, so a second call replaces the
  // size instead of clashing with the first. The setting belongs to the layer "Бюджет.Заявки".
  static void GroupSize(int size) {
    Exec("DELETE FROM LayerData WHERE ID = 8716011");
    Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00) VALUES (8716011, 8716010, 'Бюджет.Заявки', " +
         std::to_string(size) + ")");
  }

  // The requests with the test drafts (the demo's two first).
  Ptr<ILayer> Requests() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    layer->Open(nullptr, false);
    // Kept so that TearDown can roll the layer back, also when the test has left its own scope or
    // stopped at an assertion.
    layers_.push_back(layer);
    return layer;
  }
  // Makes a new grid, toolbar and views on each call. A test calls it again for the same layer
  // when it needs a grid that the button controller hasn't marked yet.
  void ShowOn(const Ptr<ILayer>& layer) {
    grid_ = std::make_unique<TCoolGrid>();
    grid_->SetDataSet(layer->GetData());
    grid_->SetOptions(grid_->Options() | cgoMultiSelect);
    grid_->CreateDefaultColumns();
    bar_ = std::make_unique<TToolBar>();
    auto* glyphs = new TImageList();
    // Two pictures of the toolbar's own, so that the collection's pictures have to be appended
    // after them and their indexes move up by 2.
    glyphs->AddGlyph(0x101010);
    glyphs->AddGlyph(0x202020);
    // The toolbar is handed a plain pointer, and this member owns the list. On a second ShowOn the
    // old list is deleted here, when the old toolbar has already been replaced.
    ownGlyphs_.reset(glyphs);
    bar_->SetImages(glyphs);
    gridView_ = Make<TCoolGridView>(grid_.get(), false);
    barView_ = Make<TToolBarView>(bar_.get(), false);
  }
  // Builds a new bag on each call from the current views, so ShowOn must have run. A repeated call
  // therefore can't be recognised by its bag.
  Ptr<IParamValues> ButtonsBag(const Ptr<ILayer>& layer, const Ptr<IStateWorkflow>& scheme) {
    return NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                      {"Представление", Itf(static_cast<IView*>(barView_.get()))},
                      {"Грид", Itf(static_cast<IView*>(gridView_.get()))},
                      {"СхемаДокументооборота", Variant(Ptr<IInterface>(scheme))},
                      {"ПутьККартинкам", Variant(std::string(kPictures))}});
  }
  // Gives null both for an unknown name and for a view whose control isn't a tool button, so a
  // test can use it to check that a button is absent.
  TToolButton* Button(const std::string& name) {
    Ptr<IView> v = barView_->FindView(name);
    return v ? dynamic_cast<TToolButton*>(Query<IViewControl>(Ptr<IInterface>(v))->Get_Control()) : nullptr;
  }
  // Replaces the selection with the first count test drafts, at most 25, and leaves the last of
  // them as the current row. The assertion inside returns from this helper alone; the calling test
  // goes on.
  void Select(const Ptr<ILayer>& layer, int count) {
    TStaticSet* d = layer->GetData();
    grid_->ClearSelection();
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(d->Locate("ID", Variant(kFirstRequest + i)));
      // The bookmark belongs to the current row, which is why the row has to be located first.
      grid_->SelectBookmark(d->GetBookmark());
    }
  }
  // Asks the database through a manager of its own, so unsaved changes in a layer don't show here.
  // An empty or null state becomes -1, which keeps it apart from a real identifier.
  static int StoredState(int id) {
    auto qm = NewManager();
    qm->ProcessQuery(true, "SELECT DocStateRef FROM LayerData WHERE ID = " + std::to_string(id));
    const Variant v = qm->GetSource()->Fields(0)->Value();
    return v.IsClear() || v.IsNull() ? -1 : v.AsInt();
  }
  static int StoredInState(int state) {
    int n = 0;
    for (int i = 0; i < 25; ++i) n += StoredState(kFirstRequest + i) == state;
    return n;
  }
  // Counts in the layer's own rows, saved or not. A request that can't be located adds nothing,
  // and the current row moves as a side effect.
  static int InState(const Ptr<ILayer>& layer, int state) {
    int n = 0;
    TStaticSet* d = layer->GetData();
    for (int i = 0; i < 25; ++i)
      if (d->Locate("ID", Variant(kFirstRequest + i))) n += d->FieldByName("DocStateRef")->Value().AsInt() == state;
    return n;
  }
  // Gives each jump of the scheme a handler that answers yes, or no for the refused name.
  static void Availability(const Ptr<IStateWorkflow>& scheme, const std::string& refused) {
    Ptr<IList> jumps = scheme->GetJumps();
    for (int i = 0; i < jumps->Count(); ++i) {
      Ptr<IJump> j = jumps->Get(i).AsItf<IJump>();
      const bool answer = j->GetName() != refused;
      // The answer is captured by value, because the handler runs long after this pass of the loop
      // is over.
      On(j.get(), kJumpAvailableEvent, [answer](IParamValues* p) { p->Set_Value("Результат", Variant(answer)); });
    }
  }
  // Relies on the sending action coming first, which makes it button1. If the click will ask a
  // question, the scripted answer must be pushed before this call.
  void ClickSend(const Ptr<ILayer>& layer, const Ptr<IStateWorkflow>& scheme) {
    Perform(states::kAddStateButtons, ButtonsBag(layer, scheme));
    ASSERT_TRUE(Button("button1"));
    Button("button1")->Click();
  }
  static void Perform(const std::string& name, const Ptr<IParamValues>& bag) {
    CreateController(name)->Perform(bag.get());
  }

  std::vector<Ptr<ILayer>> layers_;
  std::unique_ptr<TCoolGrid> grid_;
  std::unique_ptr<TToolBar> bar_;
  // Members are destroyed in reverse order, so this list would go before bar_, which points to it;
  // TearDown resets bar_ explicitly before that.
  std::unique_ptr<TImageList> ownGlyphs_;
  Ptr<TCoolGridView> gridView_;
  Ptr<TToolBarView> barView_;
};

// One button per action with a picture and an available jump, numbered
// without gaps; the history button and separators first; the collection's
// pictures appended once; a second call for the grid adds nothing; a veto
// before a button suppresses it.
TEST_F(StateScreensDbTest, ButtonsForShownActionsOncePerGrid) {
  Ptr<ILayer> layer = Requests();
  ShowOn(layer);
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  // The scheme now has four actions. The approval is refused here and the added action has no
  // picture, so the sending becomes button1 and the rejection button2.
  Availability(scheme, "Утверждение");
  Perform(states::kAddStateButtons, ButtonsBag(layer, scheme));
  // The mark is left on the grid itself. ShowOn makes an unmarked grid, which is why buttons can
  // be added again further down.
  EXPECT_EQ(grid_->Tag(), states::kStateButtonsGridTag);
  ASSERT_TRUE(Button("buttonIncidents"));
  EXPECT_EQ(Button("buttonIncidents")->ImageIndex(), 612);
  EXPECT_EQ(Button("buttonIncidents")->Hint(), "Показать историю изменения состояний документа");
  ASSERT_TRUE(Button("IncidentSeparator1") && Button("IncidentSeparator2"));
  EXPECT_EQ(Button("IncidentSeparator1")->Style(), tbsSeparator);
  ASSERT_TRUE(Button("button1") && Button("button2"));
  EXPECT_FALSE(Button("button3"));
  EXPECT_EQ(Button("button1")->Hint(), "Отправить черновик заявки на рассмотрение");
  EXPECT_EQ(Button("button2")->Hint(), "Отклонить рассмотренную заявку");
  // 2 own pictures + 5 of the collection: "Отправить" is 0 there, "Отклонить" 2.
  ASSERT_TRUE(bar_->Images());
  EXPECT_EQ(bar_->Images()->Count(), 7);
  EXPECT_EQ(Button("button1")->ImageIndex(), 2);
  EXPECT_EQ(Button("button2")->ImageIndex(), 4);
  // Counting the child widgets also catches an extra separator or a button under an unexpected
  // name, which looking up known names would miss.
  const std::size_t children = bar_->Widget()->children().size();
  Perform(states::kAddStateButtons, ButtonsBag(layer, scheme));
  EXPECT_EQ(bar_->Widget()->children().size(), children);
  EXPECT_EQ(bar_->Images()->Count(), 7);

  // Another grid, a veto on the refusal.
  ShowOn(layer);
  // The veto is the value false; for other jumps the handler writes nothing and the button is
  // made. The availability handlers are still on this scheme, so the approval stays out, the
  // sending is button1, and with the rejection vetoed there is no button2.
  On(scheme.get(), states::kBeforeJumpButtonEvent, [](IParamValues* p) {
    if (p->Get_Value("ИмяПерехода").AsString() == "Отклонение") p->Set_Value("СоздаватьКнопку", Variant(false));
  });
  Perform(states::kAddStateButtons, ButtonsBag(layer, scheme));
  EXPECT_TRUE(Button("button1"));
  EXPECT_FALSE(Button("button2"));
}

// Group size 10, 25 selected, Yes: groups of 10, 10 and 5, each saved; the
// context variables are gone afterwards, the filter is back.
TEST_F(StateScreensDbTest, YesMovesTheSelectionInSavedGroups) {
  GroupSize(10);
  Ptr<ILayer> layer = Requests();
  ShowOn(layer);
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  int saves = 0;
  // Counts completed saves. 25 requests in groups of 10 make 10, 10 and 5, so three are expected.
  On(layer.get(), kAfterSaveChangesEvent, [&](IParamValues*) { ++saves; });
  // During the groups the jump handlers see "$System.НеСоздаватьБлокировки";
  // "$Control.DisableOnJump" from the second group on.
  std::vector<std::string> seen;
  // Runs once per moved request and notes two characters: N when the no-locks variable is present,
  // D when the disable variable is, and a dash for one that is missing.
  On(JumpNamed(scheme, "Отправка на рассмотрение").get(), "ДоПерехода", [&](IParamValues*) {
    Ptr<IVariables> c = layer->GetContextParams();
    seen.push_back(std::string(c && c->Has(states::kNoLocksVariable) ? "N" : "-") +
                   (c && c->Has(states::kDisableOnJumpVariable) ? "D" : "-"));
  });
  Select(layer, 25);
  EXPECT_EQ(states::GroupSizeOfLayer("Бюджет.Заявки"), 10);
  EXPECT_EQ(grid_->SelectionCount(), 25);
  // Sets the filter's text without switching the filter on; what is checked later is that this
  // text comes back after the groups.
  layer->GetData()->SetFilter("ID > 0");
  // The question is asked inside the click, so the answer has to be waiting before it.
  ScriptedDialogs()->PushAnswer(mrYes);
  ClickSend(layer, scheme);
  // One question covers the whole selection, not one per group.
  EXPECT_EQ(ScriptedDialogs()->Journal().size(), 1u);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].caption, "Массовая обработка документов");
  // Read from the database, which shows that the moves were saved and not just made in the layer.
  EXPECT_EQ(StoredInState(kReview), 25);
  EXPECT_EQ(saves, 3);
  EXPECT_FALSE(layer->GetUpdatesPending());
  Ptr<IVariables> context = layer->GetContextParams();
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->Has(states::kNoLocksVariable));
  EXPECT_FALSE(context->Has(states::kDisableOnJumpVariable));
  EXPECT_EQ(layer->GetData()->Filter(), "ID > 0");
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(seen[0], "N-");
  // Entries 9 and 10 lie on either side of the border between the first and the second group,
  // where the second variable appears. Entry 24 is the last one of the third group.
  EXPECT_EQ(seen[9], "N-");
  EXPECT_EQ(seen[10], "ND");
  EXPECT_EQ(seen[24], "ND");
}

// Exactly the group size: no question, all move at once, nothing saved.
// Cancel moves nothing. Pending changes and a larger selection: the limit.
TEST_F(StateScreensDbTest, NoQuestionAtTheLimitCancelAndPendingChanges) {
  GroupSize(10);
  {
    Ptr<ILayer> layer = Requests();
    ShowOn(layer);
    Select(layer, 10);
    ClickSend(layer, Scheme(kDemoScheme));
    EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
    // All ten have moved in the layer while the stored count below is still 0: without groups,
    // saving is left to the user.
    EXPECT_EQ(InState(layer, kReview), 10);
    EXPECT_TRUE(layer->GetUpdatesPending());
    EXPECT_EQ(StoredInState(kReview), 0);
  }
  {
    // A new layer doesn't see the ten unsaved moves of the block above, so the count after Cancel
    // has to be 0.
    Ptr<ILayer> layer = Requests();
    ShowOn(layer);
    Select(layer, 25);
    ScriptedDialogs()->PushAnswer(mrCancel);
    ClickSend(layer, Scheme(kDemoScheme));
    EXPECT_EQ(InState(layer, kReview), 0);
    EXPECT_FALSE(layer->GetUpdatesPending());
  }
  {
    Ptr<ILayer> layer = Requests();
    ShowOn(layer);
    TStaticSet* d = layer->GetData();
    // Edits one of the demo's requests, outside the selection. That is enough to give the layer
    // pending changes, and 25 selected against a group size of 10 then leads to the refusal.
    ASSERT_TRUE(d->Locate("ID", Variant(11002)));
    d->Edit();
    d->FieldByName("Сумма")->SetValue(Variant(43000.0));
    d->Post();
    Select(layer, 25);
    d->SetFilter("ID > 0");
    // Here the filter is also switched on, so both its text and its state have to survive the
    // failed click.
    d->SetFiltered(true);
    Perform(states::kAddStateButtons, ButtonsBag(layer, Scheme(kDemoScheme)));
    // The buttons are added beforehand and the click alone runs inside MessageOfRun, so the
    // message can't come from the making of the buttons.
    EXPECT_EQ(MessageOfRun([&] { Button("button1")->Click(); }),
              "В настройках задан лимит 10 для одновременного перевода документов. Для перевода большего количества "
              "необходимо перед этим сохранить изменения");
    EXPECT_EQ(InState(layer, kReview), 0);
    EXPECT_TRUE(d->Filtered());
    EXPECT_EQ(d->Filter(), "ID > 0");
  }
}

// A failure in the second group: 10 of 25 processed, the first group saved.
TEST_F(StateScreensDbTest, FailureInTheSecondGroupKeepsTheFirst) {
  GroupSize(10);
  Ptr<ILayer> layer = Requests();
  ShowOn(layer);
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  int saves = 0;
  On(layer.get(), layerevents::kBeforeSave, [&](IParamValues*) {
    // The counter goes up before the comparison, so the first group's save passes and the second
    // one's throws. The text given here ends up as the second line of the message expected below.
    if (++saves == 2) throw EBaseException(std::string(), std::string(), "сбой проверки");
  });
  Select(layer, 25);
  ScriptedDialogs()->PushAnswer(mrYes);
  Perform(states::kAddStateButtons, ButtonsBag(layer, scheme));
  EXPECT_EQ(MessageOfRun([&] { Button("button1")->Click(); }),
            "Ошибка при массовом переводе документов. Обработано 10 документов из 25\r\nсбой проверки");
  // The second group had its states changed in the layer, but its save was stopped, so the
  // database holds the first ten alone.
  EXPECT_EQ(StoredInState(kReview), 10);
  ASSERT_TRUE(layer->GetContextParams());
  // The variable set for the groups has to be removed on the failing road as well, or later work
  // on this layer would still find it.
  EXPECT_FALSE(layer->GetContextParams()->Has(states::kNoLocksVariable));
}

// The demo's checks hold on the screen's road too: the rejection button
// rejects only the selected request that has its reason; the other stays
// under review.
TEST_F(StateScreensDbTest, TheRejectionButtonHoldsARequestWithoutItsReason) {
  // Both statements run before the layer is opened, so the layer reads the two requests as already
  // under review and one of them with its reason.
  Exec("UPDATE LayerData SET DocStateRef = 8890202 WHERE ID BETWEEN 8716100 AND 8716101");
  Exec("UPDATE LayerData SET RejectCause = 'Нет средств' WHERE ID = 8716101");
  Ptr<ILayer> layer = Requests();
  ShowOn(layer);
  Select(layer, 2);
  Perform(states::kAddStateButtons, ButtonsBag(layer, Scheme(kDemoScheme)));
  // The button's number depends on which actions are shown, and availability isn't scripted here,
  // so the rejection is found by its hint.
  TToolButton* reject = nullptr;
  for (const char* name : {"button1", "button2", "button3"})
    if (TToolButton* b = Button(name); b && b->Hint() == "Отклонить рассмотренную заявку") reject = b;
  ASSERT_TRUE(reject);
  reject->Click();
  TStaticSet* d = layer->GetData();
  ASSERT_TRUE(d->Locate("ID", Variant(kFirstRequest)));
  // The click itself doesn't throw: the held request keeps its state, and the reason for it is
  // written to the row's ControlMessage.
  EXPECT_EQ(d->FieldByName("DocStateRef")->Value().AsInt(), kReview) << "no reason given";
  EXPECT_EQ(d->FieldByName("ControlMessage")->AsString(),
            "В документе: Номер=Т-100 не проставлено значение в поле: Причина отклонения");
  ASSERT_TRUE(d->Locate("ID", Variant(kFirstRequest + 1)));
  EXPECT_EQ(d->FieldByName("DocStateRef")->Value().AsInt(), kRejected);
  // SetUp resets the state of the drafts but not this column, so the reason is cleared here for
  // the tests that follow.
  Exec("UPDATE LayerData SET RejectCause = NULL WHERE ID = 8716101");
}

// A pressed detail button is raised before the action; an unpressed one is
// left alone.
TEST_F(StateScreensDbTest, CloseDetailActionRaisesAPressedButton) {
  std::vector<std::string> seen;
  // Takes the name of the controller that presses buttons and records what it is asked to do.
  // "Нажать" tells whether to act at all, and "Нажата" gives the state wanted afterwards.
  RegisterController(states::kPressButton, test::Func([&](IParamValues* p) {
                       seen.push_back(std::string(p->Get_Value("Нажать").AsBool() ? "нажать" : "оставить") + ":" +
                                      (p->Get_Value("Нажата").AsBool() ? "1" : "0"));
                     }));
  for (bool down : {true, false})
    Make<states::TCloseDetailAction>(Ptr<IInterface>(static_cast<IPropsAccessor*>(Make<TDetailButton>(down).get())))
        ->Perform(nullptr);
  // The pressed button gives a request to act with the state 0; the unpressed one gives a request
  // to leave it. The state is 0 in both.
  EXPECT_EQ(seen, (std::vector<std::string>{"нажать:0", "оставить:0"}));
}

// The state column is added once, its names refilled by a second call and
// updated by a jump, empty for a null or unknown code; an edited row is
// still edited after the field is added.
TEST_F(StateScreensDbTest, StateNameColumn) {
  Ptr<ILayer> layer = Requests();
  ShowOn(layer);
  TStaticSet* d = layer->GetData();
  ASSERT_TRUE(d->Locate("ID", Variant(11002)));
  // Leaves an unsaved edit in this row before the field is added. The checks further down look for
  // both the modified status and the new sum.
  d->Edit();
  d->FieldByName("Сумма")->SetValue(Variant(43000.0));
  d->Post();
  ASSERT_TRUE(d->Locate("ID", Variant(11001)));
  d->Edit();
  // Gives the row a null state, for which the name column has to stay empty.
  SetStoredValue(*d->FieldByName("DocStateRef"), Variant::Null());
  d->Post();
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                     {"Грид", Itf(static_cast<IView*>(gridView_.get()))},
                                     {"СхемаСостояний", Variant(Ptr<IInterface>(scheme))}});
  // A grid without a column of the state field gets one, once.
  for (int i = grid_->ColumnCount() - 1; i >= 0; --i)
    if (grid_->Columns(i)->FieldName == "DocStateRef") grid_->DeleteColumn(i);
  // Counted after the state column has been removed, so two calls of the controller must give
  // exactly one column more.
  const int columns = grid_->ColumnCount();
  Perform(states::kAddDereferenceStateFld, bag);
  Perform(states::kAddDereferenceStateFld, bag);
  EXPECT_EQ(grid_->ColumnCount(), columns + 1);
  ASSERT_TRUE(grid_->ActiveColumns().size() > 0);
  EXPECT_EQ(grid_->ActiveColumns()[0]->FieldName, "DocStateRef");
  EXPECT_EQ(grid_->ActiveColumns()[0]->Title.Caption, "Состояние документа");
  ASSERT_TRUE(d->FindField("DocStateRefName"));
  ASSERT_TRUE(d->Locate("ID", Variant(kFirstRequest)));
  EXPECT_EQ(d->FieldByName("DocStateRefName")->AsString(), "Черновик");
  ASSERT_TRUE(d->Locate("ID", Variant(11001)));
  EXPECT_EQ(d->FieldByName("DocStateRefName")->AsString(), "");
  ASSERT_TRUE(d->Locate("ID", Variant(11002)));
  EXPECT_EQ(d->UpdateStatus(), usModified);
  EXPECT_DOUBLE_EQ(d->FieldByName("Сумма")->AsFloat(), 43000.0);
  EXPECT_TRUE(layer->GetUpdatesPending());
  ASSERT_TRUE(d->Locate("ID", Variant(kFirstRequest)));
  // The document works on the layer's current row, which is why the request is located just
  // before. The name changes with the state, without another call of the controller.
  GetStatefulDocumentForLayer(layer, scheme.get())->SetState(kReview);
  EXPECT_EQ(d->FieldByName("DocStateRefName")->AsString(), "На рассмотрении");
  // 12345 is no state of this scheme, so the earlier name has to give way to an empty one.
  GetStatefulDocumentForLayer(layer, scheme.get())->SetState(12345);
  EXPECT_EQ(d->FieldByName("DocStateRefName")->AsString(), "");
}

// The side picture of states and the index of the current row; the
// collection's error.
TEST_F(StateScreensDbTest, SidePictureOfStates) {
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> scheme = Scheme(kDemoScheme);
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  Ptr<TSidePictures> own = Make<TSidePictures>();
  Ptr<ISidePicturesSchema> schema(static_cast<ISidePicturesSchema*>(own.get()));
  Ptr<IParamValues> bag = NewParams({{"СхемаБоковыхКартинок", Variant(Ptr<IInterface>(schema))},
                                     {"СхемаСостояний", Variant(Ptr<IInterface>(scheme))},
                                     {"ПутьВРеестре", Variant(std::string(kPictures))},
                                     {"Кэш", Variant(Ptr<IInterface>(cache))},
                                     {"Слой", Variant(Ptr<IInterface>(layer))}});
  Perform(states::kAddSidePictures, bag);
  EXPECT_EQ(schema->GetCount(), 1);
  EXPECT_TRUE(schema->GetPictureByName("SidePicturesForStates"));
  EXPECT_TRUE(cache->Contains("SidePicturesBind"));
  // Emptied so that the second call doesn't find the bind which the first one left in the cache.
  cache->Clear();
  bag->Set_Value("ПутьВРеестре", Variant(std::string("%root%\\Нет\\Такой")));
  // The message carries the path as it was given, with %root% still in it.
  EXPECT_EQ(MessageOfRun([&] { Perform(states::kAddSidePictures, bag); }),
            "Не удалось получить коллекцию картинок из ветки реестра : %root%\\Нет\\Такой");

  // The collection is taken from the object factory under a name made of a fixed prefix and the
  // registry path.
  Ptr<IInterface> pictures = ObjectFactory().GetObject(std::string("КоллекцииКартинок.") + kPictures);
  TStaticSet* d = layer->GetData();
  struct Case {
    int id;
    int index;  // -1: nothing written
    const char* hint;
  };
  ASSERT_TRUE(d->Locate("ID", Variant(11001)));
  d->Edit();
  SetStoredValue(*d->FieldByName("DocStateRef"), Variant::Null());
  d->Post();
  // A draft gets index 3, the place of "Черновик" in the collection. No toolbar pictures come
  // before it here, so nothing is added to the index. The request with the null state must leave
  // the bag without an index.
  for (const Case& c : {Case{kFirstRequest, 3, "Черновик"}, Case{11001, -1, ""}}) {
    ASSERT_TRUE(d->Locate("ID", Variant(c.id)));
    Ptr<IParamValues> p = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))},
                                     {"КоллекцияКартинок", Variant(pictures)},
                                     {"СхемаДокументооборота", Variant(Ptr<IInterface>(scheme))}});
    Perform(states::kGetImageIndex, p);
    EXPECT_EQ(p->CheckValue("Индекс"), c.index >= 0) << c.id;
    if (c.index >= 0) {
      EXPECT_EQ(p->Get_Value("Индекс").AsInt(), c.index);
      EXPECT_EQ(p->Get_Value("Хинт").AsString(), c.hint);
    }
  }
}

// The error rows' pictures by level; whether the interface is shown.
TEST_F(StateScreensDbTest, StateErrorsControllers) {
  // The demo's error layer: one row per level 0..3.
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("Платформа.Состояния.Ошибки.СписокОшибок"), layer);
  ASSERT_TRUE(layer);
  layer->Open(nullptr, false);
  layers_.push_back(layer);
  struct Case {
    int level, index;
    const char* hint;
  };
  TStaticSet* d = layer->GetData();
  // Levels 0 and 1 share picture 1 and differ in their hint, level 2 has picture 0, and level 3
  // gets no picture. The -1 marks that case in the table; it is not a value which the controller
  // writes.
  for (const Case& c : {Case{0, 1, "Системная ошибка"}, Case{1, 1, "Ошибка"}, Case{2, 0, "Предупреждение"},
                        Case{3, -1, ""}}) {
    ASSERT_TRUE(d->Locate("УровеньОшибки", Variant(c.level))) << c.level;
    Ptr<IParamValues> p = NewParams({{"Слой", Variant(Ptr<IInterface>(layer))}, {"БоковыеКартинки", Variant(1)}});
    Perform(stateerrors::kGetImageIndex, p);
    EXPECT_EQ(p->CheckValue("Индекс"), c.index >= 0) << c.level;
    if (c.index < 0) continue;
    EXPECT_EQ(p->Get_Value("Индекс").AsInt(), c.index);
    EXPECT_EQ(p->Get_Value("Хинт").AsString(), c.hint);
  }
  {
    Ptr<ILayer> empty;
    manager_->CreateLayer(Variant("Платформа.Состояния.Ошибки.СписокОшибок"), empty);
    // Opened without rows, so there is no current row to take a level from, and the controller has
    // to leave the bag as it is.
    empty->OpenEmpty();
    Ptr<IParamValues> p = NewParams({{"Слой", Variant(Ptr<IInterface>(empty))}, {"БоковыеКартинки", Variant(1)}});
    Perform(stateerrors::kGetImageIndex, p);
    EXPECT_FALSE(p->CheckValue("Индекс"));
  }

  // The interface: not asked without errors; an answer 2 is false, 1 true.
  int shown = 0;
  // The handler below holds this variable by reference, so setting it to 1 later changes the
  // answer without registering the controller again.
  int answer = 2;
  RegisterController(stateerrors::kCreateAndShow, test::Func([&](IParamValues* p) {
                       ++shown;
                       p->Set_Value("Результат", Variant(answer));
                     }));
  Ptr<IDocContext> clean(Make<TStdDocContext>(Doc("Бюджет.Заявки", kDraft)));
  Ptr<IDocContext> faulty(Make<TStdDocContext>(Doc("Бюджет.Заявки", kDraft)));
  faulty->AddError("ошибка", false, 1);
  // Puts the given contexts into a list and the list into a new bag, so a result left by one call
  // can't be taken for that of the next.
  auto bagOf = [&](std::initializer_list<Ptr<IDocContext>> contexts) {
    auto list = Make<TArrayList>();
    for (const auto& c : contexts) list->Add(Variant(Ptr<IInterface>(c)));
    return NewParams({{"ИмяИнтерфейса", Variant("Ошибки")},
                      {"Документы", Variant(Ptr<IInterface>(static_cast<IList*>(list.get())))},
                      {"ИмяФормы", Variant("Форма")}});
  };
  Ptr<IParamValues> none = bagOf({clean});
  Perform(stateerrors::kCheckCreateAndShow, none);
  // Without errors the result isn't written at all, which is different from an answer of false.
  EXPECT_FALSE(none->CheckValue("Результат"));
  EXPECT_EQ(shown, 0);
  Ptr<IParamValues> two = bagOf({clean, faulty});
  Perform(stateerrors::kCheckCreateAndShow, two);
  // One faulty document among two is enough to ask for the interface, and it is asked for once for
  // the whole list.
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(two->Get_Value("Результат").AsBool());
  answer = 1;
  Ptr<IParamValues> one = bagOf({faulty});
  Perform(stateerrors::kCheckCreateAndShow, one);
  EXPECT_TRUE(one->Get_Value("Результат").AsBool());

  // The side-picture bind of the error layer, kept in the cache.
  Ptr<IObjectCache> cache(Make<TObjectCache>());
  Ptr<TSidePictures> schema = Make<TSidePictures>();
  // Unlike the schema of the state pictures, which starts empty, this one already holds a picture
  // when the controller is called.
  schema->AddSidePicture(Ptr<ISidePicture>(Make<TSidePicture>("Контроль", true, new TImageList())));
  Ptr<IParamValues> side = NewParams({{"СхемаБоковыхКартинок", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(schema.get())))},
                                      {"Кэш", Variant(Ptr<IInterface>(cache))},
                                      {"Слой", Variant(Ptr<IInterface>(layer))}});
  Perform(stateerrors::kGetSidePicture, side);
  EXPECT_TRUE(cache->Contains("SidePicturesBind"));
  cache->Clear();
}

}  // namespace
}  // namespace vt::wftest
