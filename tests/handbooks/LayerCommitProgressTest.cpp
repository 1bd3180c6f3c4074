// The commit-progress window of a save: real layers of the embedded
// database saved through the layers manager, the progress thread driven by
// a manual clock (the 5000 ms before the window and its one-second timer),
// and the window itself rendered offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/handbooks/LayerCommitProgress.h"
#include "lib/handbooks/LayerCommitProgressForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

// Runs during static initialization, so the variable is set before any test body creates the
// QApplication. The last argument 0 leaves a platform already chosen in the environment alone, and
// the comma expression only gives the constant something to hold.
const bool kOffscreenLayerCommitProgressTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

using layertest::DropManager;
using layertest::SetAny;
using TWindow = TCommitProgressWindow;
using TThreadState = TCommitProgressThread::TState;

// What the window showed after one progress call.
struct TSeen {
  // The index is the row of the window: 0 for the layer being saved, 1 and 2 for the levels nested
  // in it.
  bool Visible[3];
  std::string Text[3];
  // By index: the error count, the changed, added and deleted totals, and the number of details. A
  // panel with nothing to report is empty.
  std::string Panels[3];
  bool Red;
};

// ---------------------------------------------------------------------------
// The progress object alone: its thread, queue and model. The owner layer is
// an identity only, never called, so any address serves.

class CommitProgressThread : public ::testing::Test {
 protected:
  // The clock has to be in place before a progress object starts its thread. The view hooks are
  // process-wide, so they are put aside and emptied here; a test that needs one installs its own.
  void SetUp() override {
    clock_ = std::make_shared<TManualCommitProgressClock>();
    SetCommitProgressClock(clock_);
    savedViews_ = CommitProgressViewHooks();
    CommitProgressViewHooks() = TCommitProgressViewHooks();
  }
  // The hooks, the clock and the program path are all process-wide. The path is reset here because
  // the animation test points it into a temporary directory.
  void TearDown() override {
    CommitProgressViewHooks() = savedViews_;
    SetCommitProgressClock(nullptr);
    SetProgramFilePath("");
  }
  // The two tags are separate members, so owner and nested layer never compare equal, and both
  // addresses stay valid for the whole test body.
  ILayer* Owner() { return reinterpret_cast<ILayer*>(&ownerTag_); }
  ILayer* Nested() { return reinterpret_cast<ILayer*>(&nestedTag_); }
  // Starts a save whose window is up with its first record shown.
  Ptr<TLayerCommitProgress> StartWithWindow() {
    // Record numbers passed to SaveRecord start at 0, so this call shows as record 1 of 2 with
    // identifier 11. Tests that start here already have one added record in their totals.
    auto p = Make<TLayerCommitProgress>(Owner());
    p->StartProgress(Owner(), "Документы");
    p->SaveRecord(0, 2, cpkAdded, Variant(11));
    clock_->Advance(kCommitProgressShowDelayMs);
    // Advancing the clock only makes the window due; the thread still needs real time to react, so
    // both the state and the visible window are awaited. EXPECT is used because ASSERT returns
    // without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(p->Thread()->WaitFor([](const TWindow& w, TThreadState s) {
      return s == TCommitProgressThread::tsWindow && w.Visible;
    }));
    return p;
  }

  // The same object is handed to the progress code, so advancing it here moves the time its thread
  // sees.
  std::shared_ptr<TManualCommitProgressClock> clock_;
  TCommitProgressViewHooks savedViews_;
  int ownerTag_ = 0, nestedTag_ = 0;
};

// Each round ends the save while its thread may still be starting, which is where an end message
// could be missed. The clock never moves, so no round reaches the window and each thread has to
// end early with code 0.
TEST_F(CommitProgressThread, EndRightAfterStartIsNeverLostAndQueuedObjectsGo) {
  for (int round = 0; round < 200; ++round) {
    auto p = Make<TLayerCommitProgress>(Owner());
    p->StartProgress(Owner(), "Документы");
    EXPECT_TRUE(p->Active());
    if (round % 2) p->SaveRecord(0, 1, cpkModified, Variant(round));  // left in the queue, freed at the end
    // The owner's own release ends the save: Active turns false before the call returns, while the
    // thread finishes in its own time and has to be waited for.
    p->Release(Owner());
    EXPECT_FALSE(p->Active());
    ASSERT_EQ(p->Thread()->WaitEnded(), 0) << "round " << round;
    EXPECT_EQ(p->Thread()->State(), TCommitProgressThread::tsEndedEarly);
  }
}

TEST_F(CommitProgressThread, ElapsedTimeSwitchesToHoursAfterOneHour) {
  // The text itself, by table.
  struct TCase {
    // The input is in milliseconds and fractions of a second are cut off, so 59999 gives 00:59.
    // The hour form starts above 3600000 ms and not at the whole second: 3600000 is still 60:00,
    // while 3600999, also 3600 full seconds, is already 1:00:00.
    std::uint32_t Ms;
    const char* Text;
  } cases[] = {{0, "00:00"},          {999, "00:00"},          {59999, "00:59"},     {61000, "01:01"},
               {3599000, "59:59"},    {3600000, "60:00"},      {3600999, "1:00:00"},   {3601000, "1:00:01"},
               {7322000, "2:02:02"},  {36000000, "10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(TLayerCommitProgressModel::ElapsedText(c.Ms), c.Text) << c.Ms;

  // And the window's timer, driven by the clock.
  auto p = StartWithWindow();
  auto thread = p->Thread();
  // The time shown counts from the appearance of the window. Had the 5000 ms before it been
  // included, the text would be 1:00:05 here and not 60:00.
  clock_->Advance(3600000);
  EXPECT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.TimeText == "60:00"; }))
      << thread->Snapshot().TimeText;
  clock_->Advance(1000);
  EXPECT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.TimeText == "1:00:01"; }))
      << thread->Snapshot().TimeText;
  // The thread object is held separately in a shared pointer, so its last snapshot can still be
  // read after the save has ended.
  p->Saved(Owner());
  EXPECT_EQ(thread->WaitEnded(), 0);
  // The timer stops with the save.
  EXPECT_FALSE(thread->Snapshot().TimerOn);
}

TEST_F(CommitProgressThread, PopBelowTheBottomIsSwallowedAndTheWindowGoesOn) {
  auto p = StartWithWindow();
  auto thread = p->Thread();
  p->Release(Nested());  // 1230 without a level pushed
  // Index 1 of 2 reads as record 2 of 2. Its text landing in row 0 shows that the unmatched
  // release left the level at 0 and that later messages are still handled.
  p->SaveRecord(1, 2, cpkAdded, Variant(12));
  // WaitIdle returns once the queued messages are handled. A snapshot taken without it could still
  // show the state before the last call.
  ASSERT_TRUE(thread->WaitIdle());
  TWindow w = thread->Snapshot();
  EXPECT_EQ(w.Depth, 0);
  EXPECT_EQ(w.Rows[0].Text, "Сохранение записи 2 из 2 [12]");
  // A nested level pushes and pops as usual.
  p->StartProgress(Nested(), "Строки");
  p->SaveRecord(0, 1, cpkDeleted, Variant());
  ASSERT_TRUE(thread->WaitIdle());
  w = thread->Snapshot();
  EXPECT_EQ(w.Depth, 1);
  EXPECT_TRUE(w.Rows[1].Visible);
  EXPECT_EQ(w.Rows[1].Text, "Сохранение записи 1 из 1 [0]");  // a null identifier is sent as 0
  p->Release(Nested());
  p->Saved(Owner());
  EXPECT_EQ(thread->WaitEnded(), 0);
  w = thread->Snapshot();
  EXPECT_EQ(w.Depth, 0);
  // The totals run over all levels and survive the pop: records 11 and 12 were added by the owner,
  // and the one deletion came from the nested level.
  EXPECT_EQ(w.Panels[1], "Изменено: 0 Добавлено: 2 Удалено 1");
}

// A clock whose window lets the records saved after a shown one gather for
// 50 ms, as the system's does.
class TPacedManualClock : public TManualCommitProgressClock {
 public:
  // The pace is measured on the manual clock, so it ends when a test advances 50 ms and not
  // through real time passing.
  std::uint32_t RecordPaceMs() const override { return 50; }
};

TEST_F(CommitProgressThread, RecordsSavedWhileTheWindowPacesShowTogetherAndAnyOtherMessageComesAtOnce) {
  // Replaces the clock that SetUp installed. This has to happen before StartWithWindow, whose
  // thread is to run on the paced clock from the start.
  clock_ = std::make_shared<TPacedManualClock>();
  SetCommitProgressClock(clock_);
  auto p = StartWithWindow();
  auto thread = p->Thread();
  // Waits for an exact text in row 0, as the thread needs real time to redraw after the clock has
  // moved.
  auto shows = [&](const std::string& text) {
    return thread->WaitFor([&](const TWindow& w, TThreadState) { return w.Rows[0].Text == text; });
  };
  // The window showed the first record and paces: the records saved now
  // gather until the pace is over (the thread is given real time to get
  // there), and the last of them shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p->SaveRecord(1, 4, cpkAdded, Variant(12));
  p->SaveRecord(2, 4, cpkAdded, Variant(13));
  p->SaveRecord(3, 4, cpkModified, Variant(14));
  // Virtual time stands still, so the three records stay queued and the wait has to run out after
  // its 200 ms. Row 0 meanwhile keeps the first record.
  EXPECT_FALSE(thread->WaitIdle(200));
  EXPECT_EQ(thread->Snapshot().Rows[0].Text, "Сохранение записи 1 из 2 [11]");
  clock_->Advance(50);
  ASSERT_TRUE(shows("Сохранение записи 4 из 4 [14]"));
  ASSERT_TRUE(thread->WaitIdle());
  // Pacing again: a message of another kind ends it, and the records
  // queued before it are shown first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // No clock advance here: the start of a level is not a record, so it alone has to get the thread
  // out of its pace.
  p->StartProgress(Nested(), "Строки");
  ASSERT_TRUE(thread->WaitIdle());
  EXPECT_EQ(thread->Snapshot().Depth, 1);
  p->Release(Nested());
  p->Saved(Owner());
  EXPECT_EQ(thread->WaitEnded(), 0);
  // Records that were never shown one by one still count: 12 and 13 join the first added record 11
  // to make three, and 14 is the one modified.
  EXPECT_EQ(thread->Snapshot().Panels[1], "Изменено: 1 Добавлено: 3 Удалено 0");
}

TEST_F(CommitProgressThread, WindowThatCannotBeMadeEndsTheThreadWithTwoAndTheSaveGoesOn) {
  int attempts = 0;
  // The hook refers to a local counter and stays installed until TearDown, so the thread must have
  // ended before the test body returns. WaitEnded below sees to that.
  CommitProgressViewHooks().CreateWindow = [&](const std::shared_ptr<TCommitProgressThread>&) {
    ++attempts;
    throw Exception("нет окна");
  };
  auto p = Make<TLayerCommitProgress>(Owner());
  p->StartProgress(Owner(), "Документы");
  clock_->Advance(kCommitProgressShowDelayMs);
  EXPECT_EQ(p->Thread()->WaitEnded(), 2);
  // One failure is not final: creation is tried a second time before the thread gives up with code
  // 2.
  EXPECT_EQ(attempts, 2);
  // Later calls reach no thread and raise nothing.
  EXPECT_NO_THROW(p->SaveRecord(0, 1, cpkAdded, Variant(1)));
  EXPECT_NO_THROW(p->Saved(Owner()));
}

TEST_F(CommitProgressThread, MissingOrUnreadableAnimationIsNoError) {
  // A fixed directory name, so what an interrupted run left behind is removed before the test
  // starts.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantor_progress_anim";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "avi");
  // No program file is created at this path. Only its directory matters, because the animation is
  // looked up as avi/01.avi beside it.
  SetProgramFilePath((dir / "vantor").string());
  {
    // The block drops the first progress object before the second one starts. The avi directory
    // exists but is still empty, so no file name is found.
    auto p = StartWithWindow();
    EXPECT_EQ(p->Thread()->Snapshot().AnimationFile, "");
    EXPECT_FALSE(p->Thread()->Snapshot().AnimationActive);
    p->Saved(Owner());
    EXPECT_EQ(p->Thread()->WaitEnded(), 0);
  }
  std::ofstream(dir / "avi" / "01.avi") << "RIFF not really a movie";
  {
    auto p = StartWithWindow();
    // The file is picked because it is there; its name is reported even though its content is no
    // movie, and the save runs on just the same.
    EXPECT_EQ(p->Thread()->Snapshot().AnimationFile, (dir / "avi" / "01.avi").string());
    p->Saved(Owner());
    EXPECT_EQ(p->Thread()->WaitEnded(), 0);
    // Done: the animation stops and its panel goes.
    EXPECT_FALSE(p->Thread()->Snapshot().AnimationActive);
    EXPECT_FALSE(p->Thread()->Snapshot().AnimationPanelVisible);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(CommitProgressThread, WindowDrawsEveryLevelAndTheHours) {
  ASSERT_TRUE(ScreensAllowed());
  EnsureApplication();
  int deeperTag = 0;
  ILayer* deeper = reinterpret_cast<ILayer*>(&deeperTag);
  auto p = StartWithWindow();
  auto thread = p->Thread();
  // Each level keeps the last message sent to it. Row 0 ends with the detail of record 11, row 1
  // first takes record 5 of 8 and then the detail of record 21, and row 2 takes the joined layer.
  p->SaveDetails("Строки", 11, 0, 1);
  p->StartProgress(Nested(), "Строки");
  p->SaveRecord(4, 8, cpkModified, Variant(21));
  p->SaveDetails("Подстроки", 21, 1, 3);
  p->StartProgress(deeper, "Подстроки");
  p->SaveJoinedLayers("Приложения", 0, 2);
  // 3601000 ms is one second past the hour, so the drawn label has to use the form with hours.
  clock_->Advance(3601000);
  ASSERT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.TimeText == "1:00:01"; }));
  ASSERT_TRUE(thread->WaitIdle());

  // The form is built straight on the running thread, without the creation hook. QPointer turns
  // null when Qt deletes the widget, which is how the end of this test sees the window go.
  QPointer<TfrmLayerCommitProgress> form(new TfrmLayerCommitProgress(thread));
  form->Refresh();
  struct TRowCase {
    int Row;
    const char* Text;
    // Position counts the items already finished, so it is one less than the number in the text:
    // detail 2 of 3 stands at 1 of 3.
    int Position, Max;
  } rows[] = {{0, "Сохранение детализации (1 из 1) Строки [11]", 0, 1},
              {1, "Сохранение детализации (2 из 3) Подстроки [21]", 1, 3},
              {2, "Сохранение прикреплённого слоя (1 из 2) Приложения", 0, 2}};
  for (const auto& r : rows) {
    EXPECT_TRUE(form->RowLabel(r.Row)->Visible()) << r.Row;
    EXPECT_EQ(form->RowLabel(r.Row)->Caption(), r.Text);
    EXPECT_EQ(form->RowLabel(r.Row)->Hint(), r.Text);
    EXPECT_EQ(form->RowBar(r.Row)->value(), r.Position);
    EXPECT_EQ(form->RowBar(r.Row)->maximum(), r.Max);
  }
  EXPECT_EQ(form->TimeLabel()->Caption(), "1:00:01");
  // Added is record 11 from StartWithWindow and changed is record 21 of the nested level.
  EXPECT_EQ(form->StatusBar()->PanelText(1), "Изменено: 1 Добавлено: 1 Удалено 0");
  // The two SaveDetails calls are counted; the joined layers announced at the deepest level are
  // not details.
  EXPECT_EQ(form->StatusBar()->PanelText(2), "Детализаций: 2");
  EXPECT_TRUE(form->StopButton()->Enabled());
  std::string png = (std::filesystem::path(::testing::TempDir()) / "commit_progress_levels.png").string();
  // The variable lets a run keep the picture at a chosen path in place of the test's temporary
  // directory.
  if (const char* keep = std::getenv("VANTOR_PROGRESS_LEVELS_PNG")) png = keep;
  EXPECT_TRUE(form->SaveToPng(png));

  // Closing while the save runs is refused.
  EXPECT_FALSE(form->Close());
  // Levels are left innermost first, since each release takes the top level off. Only the owner's
  // Saved then marks the window done.
  p->Release(deeper);
  p->Release(Nested());
  p->Saved(Owner());
  ASSERT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.Done; }));
  // Done: the window closes when the user closes it (or turns away from it).
  EXPECT_TRUE(form->Close());
  EXPECT_EQ(thread->WaitEnded(), 0);
  // Qt holds back deferred deletions when no event loop is running, so processEvents alone would
  // not delete the form; they have to be sent explicitly. The limit of 100 rounds turns a window
  // that stays into a failed check and not a hang.
  for (int i = 0; i < 100 && form; ++i) {
    if (form) form->Refresh();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(form);
}

// ---------------------------------------------------------------------------
// Saves of real layers through the layers manager.

class CommitProgressSave : public dbtest::DbSuite {
 protected:
  // Builds the layer descriptions once for all tests of the suite: a document (6400) with lines
  // (6401), which have sublines (6402), plus the layer of record links (6499). All keep their rows
  // in the one table LayerData, told apart by LayerRef.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6400, "Тест.Документ");
    AddField(*qm, 64001, 6400, "Номер", "IntField00", 1, 1, "", "", 0);
    // A detail field has no column of its own. It names the child layer and the link CapRef=ID,
    // and the child layer declares a matching CapRef field.
    AddField(*qm, 64002, 6400, "Строки", "", 14, 3, "Тест.Строки", "CapRef=ID", 2);
    AddLayer(*qm, 6401, "Тест.Строки");
    AddField(*qm, 64011, 6401, "CapRef", "IntField01", 1, 2, "", "", 0);
    AddField(*qm, 64012, 6401, "Сумма", "IntField00", 1, 2, "", "", 0);
    AddField(*qm, 64013, 6401, "Подстроки", "", 14, 3, "Тест.Подстроки", "CapRef=ID", 2);
    AddLayer(*qm, 6402, "Тест.Подстроки");
    AddField(*qm, 64021, 6402, "CapRef", "IntField01", 1, 2, "", "", 0);
    AddField(*qm, 64022, 6402, "Текст", "StrField00", 3, 2, "", "", 0);
    AddLayer(*qm, 6499, kRecordLinksAlias);
    // The position gives the column: LeftID goes to IntField00, LeftLayer to IntField01 and so on
    // to LinkType in IntField06, with field identifiers 64990 to 64996.
    const char* links[] = {"LeftID", "LeftLayer", "LeftVersion", "RightID", "RightLayer", "RightVersion", "LinkType"};
    for (int i = 0; i < 7; ++i)
      AddField(*qm, 64990 + i, 6499, links[i], "IntField0" + std::to_string(i), 1, 2, "", "", 0);
  }
  // The placeholders carry no names, so the parameters must be added in the order of the question
  // marks: ID, Name, Alias. The alias also serves as the name. Resetting before and after keeps
  // parameters from leaking between queries.
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)");
    qm.ResetParams();
  }
  // Ten parameters for ten question marks, in column order; the size 255 and the position 1 are
  // fixed in the statement. RecordIndex is where a field keeps the identifier of its layer.
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type, int role, const std::string& cls, const std::string& linked, int aggregation) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.CheckParamData("FieldRole", TDbFieldType::Integer, 4, role);
    qm.CheckParamData("ClsName", TDbFieldType::String, 255, cls);
    qm.CheckParamData("LinkedName", TDbFieldType::String, 255, linked);
    qm.CheckParamData("AggregationType", TDbFieldType::Integer, 4, aggregation);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, ClsName, LinkedName, AggregationType, FieldSize, FieldPosition) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 255, 1)");
    qm.ResetParams();
  }

  // The hooks are saved before the Install calls, which change them, and the manager of an earlier
  // test is dropped so that this one gets its own.
  void SetUp() override {
    saved_ = LayersManagerHooks();
    savedViews_ = CommitProgressViewHooks();
    savedSave_ = LayerSaveHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    InstallLayerCommitProgress();
    // Cleared after InstallLayerCommitProgress so that no view hook is active at the start. The
    // test that wants the real form installs it itself.
    CommitProgressViewHooks() = TCommitProgressViewHooks();
    clock_ = std::make_shared<TManualCommitProgressClock>();
    SetCommitProgressClock(clock_);
    qm_ = NewManager();
    // Only the records go; the layer descriptions made in SetUpTestSuite stay for the next test.
    qm_->ProcessQuery(false, "delete from LayerData");
    Ptr<IProject> p = NewProject();
    // The project needs its query manager and generator before the layers manager is made from it.
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    // The fixture gives up its own reference first, so DropManager does not leave the manager held
    // from here.
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    LayerSaveHooks() = savedSave_;
    DetailServiceHooks() = TDetailServiceHooks();
    CommitProgressViewHooks() = savedViews_;
    SetCommitProgressClock(nullptr);
    TCommitProgressThread::ReapThreads();
  }

  // A layer of the manager that asks for the progress window.
  Ptr<ILayer> NewLayer(const std::string& alias, int enable = 1) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->OpenEmpty();
    // Must be set before Commit, which decides on the window. As the option test shows, 1 asks for
    // progress even when the user suppressed it, -1 refuses it, and 0 gives none while it is
    // suppressed.
    layer->GetContextParams()->SetValue("$System.EnableCommitProgress", Variant(enable));
    return layer;
  }
  static void Append(ILayer& layer, int id, const std::string& field, const Variant& value) {
    TStaticSet& ds = *layer.GetData();
    ds.Append();
    SetAny(ds.FieldByName("ID"), Variant(id));
    // Without LayerRef the stored row could not be assigned to its layer, because all layers share
    // one table and Count selects by this column.
    SetAny(ds.FieldByName("LayerRef"), Variant(layer.GetLayerID()));
    SetAny(ds.FieldByName(field), value);
    ds.Post();
  }
  // Asks the database and not the layer's data set, so it tells what was really stored and is not
  // misled by pending changes.
  int Count(int layerId) {
    return Scalar("select count(*) from LayerData where LayerRef = " + std::to_string(layerId)).AsInt();
  }
  // Null when the layer has no progress object, since a dynamic_cast of null stays null. The
  // shared pointer keeps a finished thread readable after the next save has started a new one.
  static std::shared_ptr<TCommitProgressThread> ThreadOf(ILayer& layer) {
    auto* p = dynamic_cast<TLayerCommitProgress*>(layer.GetCommitProgress().get());
    return p ? p->Thread() : nullptr;
  }
  // After every progress call: the first brings the window up (the clock
  // passes the 5000 ms), each one then waits until the window handled it
  // and notes what it shows; `also` runs last with the call's number.
  void WatchWindow(std::function<void(TCommitProgressThread&, int call)> also = {}) {
    // Puts the save and its window in lockstep: the saving side waits here after each progress
    // call, so seen_ gets one entry per call and no state is skipped. The callback is copied into
    // the hook because the hook outlives this function.
    CommitProgressViewHooks().AfterPost = [this, also](TCommitProgressThread& thread) {
      ++calls_;
      // True only for the first call of a save. Each save has a new thread, so a second save of
      // the same test has its window brought up here as well.
      if (thread.State() == TCommitProgressThread::tsWaiting) {
        clock_->Advance(kCommitProgressShowDelayMs);
        // Waits for the waiting state to end and not for the window itself, so a thread that ended
        // instead does not use up the wait.
        ASSERT_TRUE(thread.WaitFor([](const TWindow&, TThreadState s) { return s != TCommitProgressThread::tsWaiting; }));
      }
      ASSERT_TRUE(thread.WaitIdle());
      const TWindow w = thread.Snapshot();
      TSeen s{};
      for (int i = 0; i < 3; ++i) {
        s.Visible[i] = w.Rows[i].Visible;
        s.Text[i] = w.Rows[i].Text;
        s.Panels[i] = w.Panels[i];
      }
      s.Red = w.OverallRed;
      seen_.push_back(s);
      // The entry is already stored, so whatever the callback does to the window shows up in the
      // next call's entry at the earliest.
      if (also) also(thread, calls_);
    };
  }
  // Entries where the row was not visible are skipped and equal neighbours merged, so calls that
  // left the row alone add nothing. A text that comes back after another one is listed again, as
  // the end message of each detail is.
  std::vector<std::string> RowTexts(int row) const {
    std::vector<std::string> texts;
    for (const auto& s : seen_)
      if (s.Visible[row] && (texts.empty() || texts.back() != s.Text[row])) texts.push_back(s.Text[row]);
    return texts;
  }

  TLayersManagerHooks saved_;
  TCommitProgressViewHooks savedViews_;
  TLayerSaveHooks savedSave_;
  std::shared_ptr<TManualCommitProgressClock> clock_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
  // One entry per progress call, in call order. WatchWindow does not empty it, so a test with
  // several saves clears it between them.
  std::vector<TSeen> seen_;
  // The first call is number 1. The count runs on over later saves unless a test sets it back.
  int calls_ = 0;
};

TEST_F(CommitProgressSave, ShortSaveShowsNothingAndItsThreadEndsWithZero) {
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  // How long ten records take does not matter: the manual clock is never advanced, so the delay
  // before the window cannot run out.
  for (int i = 1; i <= 10; ++i) Append(*doc, 1000 + i, "Номер", Variant(i));
  doc->Commit(false);
  EXPECT_EQ(Count(6400), 10);
  auto thread = ThreadOf(*doc);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->WaitEnded(), 0);
  EXPECT_EQ(thread->State(), TCommitProgressThread::tsEndedEarly);
  EXPECT_FALSE(doc->GetCommitProgress()->Active());

  // The same object serves the next save, with a new thread.
  Append(*doc, 1011, "Номер", Variant(11));
  doc->Commit(false);
  auto second = ThreadOf(*doc);
  ASSERT_TRUE(second);
  // The first thread is still held by its pointer, so the second cannot reuse its address and the
  // comparison is meaningful.
  EXPECT_NE(second, thread);
  EXPECT_EQ(second->WaitEnded(), 0);
}

TEST_F(CommitProgressSave, OptionDecidesWhetherTheSaveHasProgress) {
  Ptr<ILayer> off = NewLayer("Тест.Документ", -1);
  Append(*off, 1100, "Номер", Variant(1));
  off->Commit(false);
  EXPECT_FALSE(off->GetCommitProgress());
  // Suppressed by the user: the context value 1 still asks for it.
  manager_->UserOptions().SetSuppressCommitProgress(true);
  Ptr<ILayer> suppressed = NewLayer("Тест.Документ", 0);
  Append(*suppressed, 1101, "Номер", Variant(2));
  suppressed->Commit(false);
  EXPECT_FALSE(suppressed->GetCommitProgress());
  Ptr<ILayer> forced = NewLayer("Тест.Документ", 1);
  Append(*forced, 1102, "Номер", Variant(3));
  forced->Commit(false);
  ASSERT_TRUE(forced->GetCommitProgress());
  EXPECT_EQ(ThreadOf(*forced)->WaitEnded(), 0);
  // All three records are stored: the option affects the window and not the save.
  EXPECT_EQ(Count(6400), 3);
}

TEST_F(CommitProgressSave, TenRecordsShowInRowOneAndEndCompleted) {
  WatchWindow();
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  for (int i = 1; i <= 10; ++i) Append(*doc, 1000 + i, "Номер", Variant(i));
  doc->Commit(false);
  EXPECT_EQ(Count(6400), 10);

  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i)
    expected.push_back("Сохранение записи " + std::to_string(i) + " из 10 [" + std::to_string(1000 + i) + "]");
  expected.push_back("Сохранение завершено");
  EXPECT_EQ(RowTexts(0), expected);
  for (const auto& s : seen_) EXPECT_FALSE(s.Visible[1] || s.Visible[2]);
  ASSERT_FALSE(seen_.empty());
  // Entry 4 belongs to the fifth call, the one for the fifth record, so the totals grow with each
  // record and not only at the end.
  EXPECT_EQ(seen_[4].Panels[1], "Изменено: 0 Добавлено: 5 Удалено 0");

  auto thread = ThreadOf(*doc);
  // The window was not active: it closes at once when the save ends.
  EXPECT_EQ(thread->WaitEnded(), 0);
  const TWindow w = thread->Snapshot();
  EXPECT_EQ(w.Caption, "Сохранение слоя Тест.Документ");
  EXPECT_EQ(w.Rows[0].Text, "Сохранение завершено");
  // The end message sets the bar to 100 of 100, whatever the number of records was.
  EXPECT_EQ(w.Rows[0].Position, 100);
  EXPECT_EQ(w.Rows[0].Max, 100);
  EXPECT_EQ(w.Panels[0], "");
  EXPECT_EQ(w.Panels[1], "Изменено: 0 Добавлено: 10 Удалено 0");
  EXPECT_EQ(w.Panels[2], "");
  EXPECT_TRUE(w.Done);
  EXPECT_FALSE(w.StopEnabled);
  EXPECT_TRUE(w.Closed);

  // Modified and deleted records count apart; deletions go first.
  seen_.clear();
  // The second save covers only what changed since the first: 1003 deleted and 1004 edited, hence
  // 2 in the texts. Its totals start from zero again.
  TStaticSet& ds = *doc->GetData();
  ASSERT_TRUE(ds.Locate("ID", Variant(1003)));
  ds.Delete();
  ASSERT_TRUE(ds.Locate("ID", Variant(1004)));
  ds.Edit();
  SetAny(ds.FieldByName("Номер"), Variant(40));
  ds.Post();
  doc->Commit(false);
  EXPECT_EQ(Count(6400), 9);
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Сохранение записи 1 из 2 [1003]",
                                                    "Сохранение записи 2 из 2 [1004]", "Сохранение завершено"}));
  EXPECT_EQ(ThreadOf(*doc)->WaitEnded(), 0);
  EXPECT_EQ(ThreadOf(*doc)->Snapshot().Panels[1], "Изменено: 1 Добавлено: 0 Удалено 1");
}

TEST_F(CommitProgressSave, DetailsUseRowTwoAndTheirDetailsRowThree) {
  WatchWindow();
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  Append(*doc, 900, "Номер", Variant(7));
  // The detail belongs to the current record. It has to be fetched while 900 is current, which it
  // is right after its append; the same holds for 910 and its lines below.
  Ptr<ILayer> lines = doc->GetDetail("Строки");
  ASSERT_TRUE(lines);
  Append(*lines, 901, "Сумма", Variant(10));
  Ptr<ILayer> sublines = lines->GetDetail("Подстроки");
  ASSERT_TRUE(sublines);
  Append(*sublines, 902, "Текст", Variant("первая"));
  Append(*doc, 910, "Номер", Variant(8));
  Ptr<ILayer> lines2 = doc->GetDetail("Строки");
  ASSERT_TRUE(lines2);
  Append(*lines2, 911, "Сумма", Variant(20));
  doc->Commit(false);
  EXPECT_EQ(Count(6400), 2);
  EXPECT_EQ(Count(6401), 2);
  EXPECT_EQ(Count(6402), 1);

  // Row 1: the master's records and its two details in turn.
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Сохранение записи 1 из 2 [900]", "Сохранение записи 2 из 2 [910]",
                                                    "Сохранение детализации (1 из 2) Тест.Строки [900]",
                                                    "Сохранение детализации (2 из 2) Тест.Строки [910]",
                                                    "Сохранение завершено"}));
  // Row 2: each detail's record, the detail of the first detail, each end.
  EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"Сохранение записи 1 из 1 [901]",
                                                    "Сохранение детализации (1 из 1) Тест.Подстроки [901]",
                                                    "Сохранение завершено", "Сохранение записи 1 из 1 [911]",
                                                    "Сохранение завершено"}));
  // Row 3: the detail of the detail.
  EXPECT_EQ(RowTexts(2), (std::vector<std::string>{"Сохранение записи 1 из 1 [902]", "Сохранение завершено"}));
  // Row 3 shows only while the detail of the detail saves; after each detail
  // row 1 is in use again (rows 2 and 3 hidden).
  bool deepSeen = false;
  // Whenever row 3 is visible, row 2 has to be visible too, since a level can only be open inside
  // its parent.
  for (const auto& s : seen_)
    if (s.Visible[2]) {
      deepSeen = true;
      EXPECT_TRUE(s.Visible[1]);
    }
  EXPECT_TRUE(deepSeen);
  // The master reporting its second detail uses row 1 alone again.
  for (const auto& s : seen_)
    if (s.Text[0].rfind("Сохранение детализации (2", 0) == 0) {
      EXPECT_FALSE(s.Visible[1]);
      EXPECT_FALSE(s.Visible[2]);
      break;
    }
  const TSeen& last = seen_.back();
  EXPECT_EQ(last.Text[0], "Сохранение завершено");
  EXPECT_FALSE(last.Visible[1]);
  EXPECT_FALSE(last.Visible[2]);

  auto thread = ThreadOf(*doc);
  EXPECT_EQ(thread->WaitEnded(), 0);
  const TWindow w = thread->Snapshot();
  EXPECT_EQ(w.Depth, 0);
  // Two details of lines, one for each master record, and one of sublines.
  EXPECT_EQ(w.Details, 3);
  EXPECT_EQ(w.Panels[2], "Детализаций: 3");
  // The total spans all three layers: 2 documents, 2 lines and 1 subline.
  EXPECT_EQ(w.Panels[1], "Изменено: 0 Добавлено: 5 Удалено 0");
  // The details borrowed the master's object and kept it; it is the master's.
  EXPECT_EQ(lines->GetCommitProgress(), doc->GetCommitProgress());
}

TEST_F(CommitProgressSave, JoinedLayerSavesAsANestedLevel) {
  WatchWindow();
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  Append(*doc, 1400, "Номер", Variant(1));
  Ptr<ILayer> joined = NewLayer("Тест.Подстроки");
  // With no caption set, the window text below shows the alias, which is also the layer's name in
  // the list of joined layers.
  ASSERT_FALSE(joined->GetCaption());
  Append(*joined, 1401, "Текст", Variant("а"));
  Append(*joined, 1402, "Текст", Variant("б"));
  Ptr<IVariables> list = CoVariables::Create();
  list->SetValue("Тест.Подстроки", Variant(static_cast<ILayer*>(joined.get())));
  // The layer is attached through the context and not fetched with GetDetail, yet Commit saves it
  // together with the document and reports it one level down.
  doc->GetContextParams()->SetValue("JoinedLayers", list);
  doc->Commit(false);
  EXPECT_EQ(Count(6400), 1);
  EXPECT_EQ(Count(6402), 2);
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Сохранение записи 1 из 1 [1400]",
                                                    "Сохранение прикреплённого слоя (1 из 1) Тест.Подстроки",
                                                    "Сохранение завершено"}));
  EXPECT_EQ(RowTexts(1), (std::vector<std::string>{"Сохранение записи 1 из 2 [1401]",
                                                    "Сохранение записи 2 из 2 [1402]", "Сохранение завершено"}));
  EXPECT_EQ(joined->GetCommitProgress(), doc->GetCommitProgress());
  auto thread = ThreadOf(*doc);
  EXPECT_EQ(thread->WaitEnded(), 0);
  EXPECT_EQ(thread->Snapshot().Depth, 0);
  // One document and the two records of the joined layer.
  EXPECT_EQ(thread->Snapshot().Panels[1], "Изменено: 0 Добавлено: 3 Удалено 0");
}

TEST_F(CommitProgressSave, RecordLinksSaveAsANestedLevel) {
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  Append(*doc, 1600, "Номер", Variant(1));
  Append(*doc, 1601, "Номер", Variant(2));
  doc->Commit(false);
  EXPECT_EQ(ThreadOf(*doc)->WaitEnded(), 0);
  auto* layer = dynamic_cast<TLayer*>(doc.get());
  ASSERT_TRUE(layer);
  // The left end of a link is the current record, so 1600 has to be current before LinkRecord is
  // called. The right end is given by the variables below.
  ASSERT_TRUE(doc->GetData()->Locate("ID", Variant(1600)));
  Ptr<IVariables> other = CoVariables::Create();
  other->SetValue("RightID", Variant(1601));
  other->SetValue("RightLayer", Variant(6400));
  ASSERT_TRUE(layer->LinkRecord(other, 3, 0, ""));

  WatchWindow();
  // Both documents were stored by the first save, so only the link is left: row 1 goes straight to
  // the links and shows no record text.
  doc->Commit(false);
  EXPECT_EQ(Count(6499), 1);
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Сохранение связей между записями (1)", "Сохранение завершено"}));
  const std::vector<std::string> nested = RowTexts(1);
  ASSERT_EQ(nested.size(), 2u);
  // Only the beginning is compared, because the identifier of the new link record is not chosen by
  // the test.
  EXPECT_EQ(nested[0].rfind("Сохранение записи 1 из 1 [", 0), 0u) << nested[0];
  EXPECT_EQ(nested[1], "Сохранение завершено");
  EXPECT_EQ(ThreadOf(*doc)->WaitEnded(), 0);
  EXPECT_EQ(ThreadOf(*doc)->Snapshot().Depth, 0);
}

TEST_F(CommitProgressSave, StopEndsTheWholeSaveAndTheDatabaseStaysUnchanged) {
  // The stop lands in the master's own record or in its detail's start;
  // gathering the errors of records never gathers it.
  struct TCase {
    const char* Name;
    // Call 1 reports the master's only record. By call 3 that record and the announcement of the
    // detail have gone by.
    int StopAt;  // progress call that follows the click
    bool Gather;
  } cases[] = {{"master record", 1, false}, {"detail start", 3, false}, {"master record, gathering", 1, true},
               {"detail start, gathering", 3, true}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    seen_.clear();
    calls_ = 0;
    // The flag is copied into the hook, which stays installed beyond this pass of the loop.
    LayerSaveHooks().GatherAllErrors = [gather = c.Gather] { return gather; };
    bool refusedWhileSaving = false;
    WatchWindow([&](TCommitProgressThread& thread, int call) {
      if (call == 1) {
        thread.SetWindowActive(true);  // the user turns to the window
        refusedWhileSaving = !thread.CloseQuery() && !thread.Close();
      }
      if (call == c.StopAt) thread.StopClick();  // "Остановить"
    });
    // Each case gets its own range: 2000, 2100, 2200 and 2300 for the document, and the ten
    // numbers after it for its lines.
    const int base = 2000 + 100 * round++;
    Ptr<ILayer> doc = NewLayer("Тест.Документ");
    Append(*doc, base, "Номер", Variant(7));
    Ptr<ILayer> lines = doc->GetDetail("Строки");
    for (int i = 1; i <= 10; ++i) Append(*lines, base + i, "Сумма", Variant(i));
    try {
      doc->Commit(false);
      ADD_FAILURE() << "the save went on after the stop";
    } catch (const ELayerCommitCancelled& e) {
      EXPECT_STREQ(e.what(), "Сохранение данных отменено");
    }
    EXPECT_TRUE(refusedWhileSaving);
    EXPECT_EQ(calls_, c.StopAt);  // no progress call after the stop
    // Nothing reached the database; the changes stay for another try.
    EXPECT_EQ(Count(6400), 0);
    EXPECT_EQ(Count(6401), 0);
    // Because the changes are kept, the same layer can be committed again further down without
    // entering anything anew.
    EXPECT_TRUE(doc->GetUpdatesPending());

    // The window stays, done, its button disabled, until the user leaves it.
    auto thread = ThreadOf(*doc);
    ASSERT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.Done; }));
    TWindow w = thread->Snapshot();
    EXPECT_FALSE(w.StopEnabled);
    EXPECT_FALSE(w.Closed);
    EXPECT_EQ(w.Panels[0], "");  // a stop is no error
    EXPECT_EQ(thread->State(), TCommitProgressThread::tsWindow);
    // An active window stays open after the save so that its result can be read; losing the
    // activity is what closes it here and lets the thread end.
    thread->SetWindowActive(false);
    EXPECT_EQ(thread->WaitEnded(), 0);

    // The next save, without a stop, goes through.
    CommitProgressViewHooks().AfterPost = nullptr;
    // Without the watcher nothing advances the clock, so this save runs to its end with no window
    // and no click.
    doc->Commit(false);
    EXPECT_EQ(Count(6400), 1);
    EXPECT_EQ(Count(6401), 10);
    EXPECT_EQ(ThreadOf(*doc)->WaitEnded(), 0);
    // The next case expects an empty table after its own stop, so the rows stored here have to go.
    qm_->ProcessQuery(false, "delete from LayerData");
  }
}

TEST_F(CommitProgressSave, InterruptedSaveFailsWholeAndItsWindowCloses) {
  // Ctrl-C or SIGTERM of the host during a long save.
  WatchWindow([&](TCommitProgressThread&, int call) {
    // The interrupt arrives after the second of ten records was reported. The count of 0 below
    // shows that the records before it are not kept either.
    if (call == 2) InterruptDatabaseWork();
  });
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  for (int i = 1; i <= 10; ++i) Append(*doc, 1500 + i, "Номер", Variant(i));
  EXPECT_THROW(doc->Commit(false), EDatabaseInterrupted);
  // Cleared before Count, which sends its own query to the same database.
  ResetDatabaseInterrupt();
  EXPECT_EQ(Count(6400), 0);
  EXPECT_TRUE(doc->GetUpdatesPending());
  // The failure is shown and ends the window's save; not active, it closes.
  auto thread = ThreadOf(*doc);
  EXPECT_EQ(thread->WaitEnded(), 0);
  const TWindow w = thread->Snapshot();
  EXPECT_TRUE(w.Done);
  EXPECT_TRUE(w.Closed);
  EXPECT_EQ(w.Panels[0], "Ошибки: 1");
  EXPECT_TRUE(w.OverallRed);
  EXPECT_FALSE(doc->GetCommitProgress()->Active());
}

TEST_F(CommitProgressSave, RecordErrorCountsAndTurnsTheOverallBarRed) {
  // Two stored records; one vanishes behind the layer's back, so its change
  // finds nothing to change.
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  Append(*doc, 1201, "Номер", Variant(1));
  Append(*doc, 1202, "Номер", Variant(2));
  doc->Commit(false);
  // The first save's thread has to be over before the second save is prepared and watched.
  ThreadOf(*doc)->WaitEnded();
  qm_->ProcessQuery(false, "delete from LayerData where ID = 1201");
  TStaticSet& ds = *doc->GetData();
  for (int id : {1201, 1202}) {
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    ds.Edit();
    // The new value equals the identifier, so a change that did get through would be easy to tell
    // from the stored 1 and 2.
    SetAny(ds.FieldByName("Номер"), Variant(id));
    ds.Post();
  }
  // With gathering on, the error of record 1201 is counted by itself; the failure of the whole
  // save then adds another, giving 2 at the end.
  LayerSaveHooks().GatherAllErrors = [] { return true; };
  WatchWindow();
  EXPECT_THROW(doc->Commit(false), Exception);
  // Right after the record's error: one error, the bar red.
  bool oneErrorSeen = false;
  for (const auto& s : seen_)
    if (s.Panels[0] == "Ошибки: 1") {
      oneErrorSeen = true;
      EXPECT_TRUE(s.Red);
    }
  EXPECT_TRUE(oneErrorSeen);
  auto thread = ThreadOf(*doc);
  EXPECT_EQ(thread->WaitEnded(), 0);
  // The failed save counts as one more error of the window.
  EXPECT_EQ(thread->Snapshot().Panels[0], "Ошибки: 2");
  EXPECT_TRUE(thread->Snapshot().OverallRed);
  // Record 1202 still existed and could have been changed, but it keeps its old value 2 and not
  // 1202, so the failed save left no part of its work behind.
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 1202").AsInt(), 2);

  // Drawn: the overall bar red, the errors in panel 0.
  ASSERT_TRUE(ScreensAllowed());
  EnsureApplication();
  QPointer<TfrmLayerCommitProgress> form(new TfrmLayerCommitProgress(thread));
  form->Refresh();
  // The filled part of the bar takes its colour from the palette's Highlight role, so that is
  // where the red is looked for.
  EXPECT_EQ(form->RowBar(0)->palette().color(QPalette::Highlight), QColor(255, 0, 0));
  EXPECT_EQ(form->StatusBar()->PanelText(0), "Ошибки: 2");
  std::string png = (std::filesystem::path(::testing::TempDir()) / "commit_progress_error.png").string();
  if (const char* keep = std::getenv("VANTOR_PROGRESS_ERROR_PNG")) png = keep;
  EXPECT_TRUE(form->SaveToPng(png));
  // Its thread has ended: the window goes by itself.
  for (int i = 0; i < 100 && form; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(form);
}

// ---------------------------------------------------------------------------
// The window on the screen (offscreen here).

TEST_F(CommitProgressSave, WindowDrawsTheSaveAndItsStopButtonStopsIt) {
  ASSERT_TRUE(ScreensAllowed());
  EnsureApplication();
  InstallLayerCommitProgressForm();
  // WatchWindow below takes over the AfterPost hook, so the form's own one is kept here and called
  // from the callback. Without it the form would not be served while the save blocks this thread.
  auto pump = CommitProgressViewHooks().AfterPost;
  // The animation beside the program cannot be read: the panel stays still.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantor_progress_form";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "avi");
  std::ofstream(dir / "avi" / "01.avi") << "RIFF not really a movie";
  SetProgramFilePath((dir / "vantor").string());

  TfrmLayerCommitProgress* form = nullptr;
  std::string png = (std::filesystem::path(::testing::TempDir()) / "commit_progress.png").string();
  if (const char* keep = std::getenv("VANTOR_PROGRESS_PNG")) png = keep;
  WatchWindow([&](TCommitProgressThread& thread, int call) {
    // The window's own events: the queued creation, its timer, its paint.
    if (call == 1) thread.SetWindowActive(true);
    pump(thread);
    // The form is created by a queued event, so events are processed until it appears among the
    // top-level widgets. Later calls skip the loop because the pointer is already set.
    for (int i = 0; i < 100 && !form; ++i) {
      QApplication::processEvents();
      for (QWidget* wdg : QApplication::topLevelWidgets())
        if (wdg->objectName() == "frmLayerCommitProgress") form = dynamic_cast<TfrmLayerCommitProgress*>(wdg);
    }
    // A failed ASSERT leaves only this callback and not the test, which is why the form is checked
    // again after the save.
    ASSERT_TRUE(form);
    form->Refresh();
    if (call == 4) {
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(form->RowLabel(0)->Caption(), "Сохранение записи 4 из 10 [1304]");
      // Record 4 is being saved, so three of ten are finished.
      EXPECT_EQ(form->RowBar(0)->value(), 3);
      EXPECT_EQ(form->RowBar(0)->maximum(), 10);
      EXPECT_FALSE(form->RowLabel(1)->Visible());
      EXPECT_EQ(form->StatusBar()->PanelText(1), "Изменено: 0 Добавлено: 4 Удалено 0");
      EXPECT_EQ(form->Caption(), "Сохранение слоя Тест.Документ");
      // The clock was moved only once, to bring the window up, so no time has passed since.
      EXPECT_EQ(form->TimeLabel()->Caption(), "00:00");
      EXPECT_FALSE(form->AnimationPlaying());
      EXPECT_TRUE(form->SaveToPng(png));
      // Pressed after the picture is taken, during the fourth call, so Commit has to end with the
      // cancel exception although six records are left.
      form->StopButton()->Click();
    }
  });
  Ptr<ILayer> doc = NewLayer("Тест.Документ");
  for (int i = 1; i <= 10; ++i) Append(*doc, 1300 + i, "Номер", Variant(i));
  EXPECT_THROW(doc->Commit(false), ELayerCommitCancelled);
  EXPECT_EQ(Count(6400), 0);
  EXPECT_TRUE(std::filesystem::file_size(png) > 0);

  auto thread = ThreadOf(*doc);
  ASSERT_TRUE(thread->WaitFor([](const TWindow& w, TThreadState) { return w.Done; }));
  ASSERT_TRUE(form);
  // The plain pointer would dangle once Qt deletes the form; this one turns null and can be tested
  // in the loop below.
  QPointer<QWidget> alive(form);
  form->Refresh();
  EXPECT_FALSE(form->StopButton()->Enabled());
  EXPECT_FALSE(form->AnimationPanel()->Visible());
  // Closed by the user now that the save is done; the window goes.
  form->Close();
  EXPECT_EQ(thread->WaitEnded(), 0);
  form->Refresh();  // what its timer does next: the thread ended, the window goes
  for (int i = 0; i < 100 && alive; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(alive);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
