// The commit-progress window over Qt widgets.

#include "lib/handbooks/LayerCommitProgressForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMovie>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace vt {

namespace {

// The byte count is passed explicitly, so the text does not have to end at a zero byte.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The bar belongs to its parent and stays hidden until Refresh finds its row visible in the model.
QProgressBar* newBar(QWidget* parent, int left, int top) {
  auto* bar = new QProgressBar(parent);
  bar->setGeometry(left, top, 403, 17);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->hide();
  return bar;
}

// How often the window looks at its model.
constexpr int kPollMs = 50;
// How often a progress call runs the window's events at most.
constexpr auto kPumpPeriod = std::chrono::milliseconds(30);

}  // namespace

// Builds every widget at a fixed place, then starts the poll timer and draws once. Must run on the
// GUI thread. The form holds a share of the thread object, so the handlers below can use it for as
// long as the form lives.
TfrmLayerCommitProgress::TfrmLayerCommitProgress(std::shared_ptr<TCommitProgressThread> thread)
    : thread_(std::move(thread)) {
  SetName("frmLayerCommitProgress");
  SetBorderStyle(bsSingle);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  SetClientSize(470, 180);
  setFixedSize(470, 180);
  SetPosition(poScreenCenter);
  SetCaption("Сохранение слоя");

  panAnim_ = new TPanel();
  panAnim_->SetName("panAnim");
  panAnim_->SetParent(this);
  panAnim_->SetBevelInner(bvLowered);
  panAnim_->SetBounds(7, 13, 42, 41);
  anim_ = new QLabel(panAnim_);
  anim_->setGeometry(5, 5, 32, 32);

  // Rows are 40 pixels apart and each bar starts 16 below its label: 8 and 24, 48 and 64, 88 and
  // 104.
  const int labelTops[3] = {8, 48, 88};
  const int barTops[3] = {24, 64, 104};
  const char* names[3] = {"lb1", "lb2", "lb3"};
  for (int i = 0; i < 3; ++i) {
    labels_[i] = new TLabel();
    labels_[i]->SetName(names[i]);
    labels_[i]->SetParent(this);
    labels_[i]->SetAutoSize(false);
    labels_[i]->SetBounds(57, labelTops[i], 403, 15);
    labels_[i]->SetShowHint(false);
    labels_[i]->Hide();
    bars_[i] = newBar(this, 56, barTops[i]);
  }
  bars_[0]->setObjectName("pbOverall");
  bars_[1]->setObjectName("pbDetail");
  bars_[2]->setObjectName("pbCurrent");

  labTime_ = new TLabel();
  labTime_->SetName("labTime");
  labTime_->SetParent(this);
  labTime_->SetBounds(8, 136, 33, 16);  // sized to its text
  QFont timeFont(QStringLiteral("Century Gothic"));
  timeFont.setPixelSize(13);
  timeFont.setBold(true);
  labTime_->setFont(timeFont);

  btStop_ = new TButton();
  btStop_->SetName("btStop");
  btStop_->SetParent(this);
  btStop_->SetBounds(373, 128, 91, 25);
  btStop_->SetCaption("Остановить");
  btStop_->SetFontStyle(fsBold);
  // The button does not change itself here; its enabled state comes from the model at the next
  // Refresh.
  btStop_->OnClick = [this](TControl*) { thread_->StopClick(); };

  sb_ = new TStatusBar();
  sb_->SetName("sb");
  sb_->SetParent(this);
  sb_->SetHeight(23);
  sb_->SetAlign(alBottom);
  sb_->AddPanel("", 80);
  sb_->AddPanel("", 250);
  sb_->AddPanel("", 50);

  // The window may close only once the save is done; a done window closes
  // when the user turns to another one.
  OnCloseQuery = [this](TControl*, bool& canClose) { canClose = thread_->CloseQuery(); };
  // Closing only hides the form. It is freed in Refresh once the thread has ended.
  OnClose = [this](TControl*, TCloseAction& action) {
    thread_->Close();
    action = caHide;
  };
  OnActivate = [this](TControl*) { thread_->SetWindowActive(true); };
  OnDeactivate = [this](TControl*) { thread_->SetWindowActive(false); };

  // The window is modal for the save and comes up without taking the focus.
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_ShowWithoutActivating, true);

  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  QObject::connect(poll_, &QTimer::timeout, this, [this] { Refresh(); });
  poll_->start();
  // drawn_ starts with all bits set, so this first call draws even a model whose version is still
  // 0.
  Refresh();
}

TfrmLayerCommitProgress::~TfrmLayerCommitProgress() {
  if (poll_) poll_->stop();
}

bool TfrmLayerCommitProgress::AnimationPlaying() const {
  return movie_ && movie_->state() == QMovie::Running;
}

void TfrmLayerCommitProgress::Refresh() {
  // The version is read before the snapshot. A change falling between the two is drawn now and
  // once more at the next poll; read the other way round, it would be marked as drawn without
  // being shown. The early return also skips the closing steps at the end, so a new thread state
  // is acted on only together with a new version.
  const std::uint64_t version = thread_->Version();
  const TCommitProgressThread::TState state = thread_->State();
  if (version == drawn_) return;
  drawn_ = version;
  const TCommitProgressWindow w = thread_->Snapshot();

  SetCaption(w.Caption.empty() ? std::string("Сохранение слоя") : w.Caption);
  for (int i = 0; i < 3; ++i) {
    const TCommitProgressRow& r = w.Rows[i];
    labels_[i]->SetVisible(r.Visible);
    bars_[i]->setVisible(r.Visible);
    labels_[i]->SetCaption(r.Text);
    labels_[i]->SetHint(r.Text);
    // The maximum goes first because QProgressBar ignores a value outside its range: with the old
    // maximum 100, position 150 of 200 would be dropped.
    if (bars_[i]->maximum() != r.Max) bars_[i]->setMaximum(r.Max);
    bars_[i]->setValue(r.Position);
  }
  // Goes one way: once red, the bar keeps the colour for the life of the form.
  if (w.OverallRed && !red_) {
    QPalette p = bars_[0]->palette();
    p.setColor(QPalette::Highlight, QColor(255, 0, 0));
    bars_[0]->setPalette(p);
    bars_[0]->repaint();
    red_ = true;
  }
  for (int i = 0; i < 3; ++i) sb_->SetPanelText(i, w.Panels[i]);
  labTime_->SetCaption(w.TimeText);
  btStop_->SetEnabled(w.StopEnabled);

  // The animation plays when Qt's movie reader can read the file; a file
  // it cannot read leaves the panel still.
  if (!w.AnimationFile.empty() && !movie_) {
    // Created at most once. An unreadable file leaves an invalid movie behind, which keeps later
    // refreshes from trying again.
    movie_ = new QMovie(qs(w.AnimationFile), QByteArray(), this);
    if (movie_->isValid()) {
      movie_->setScaledSize(QSize(32, 32));
      anim_->setMovie(movie_);
    }
  }
  if (movie_ && movie_->isValid()) {
    if (w.AnimationActive && movie_->state() != QMovie::Running) movie_->start();
    if (!w.AnimationActive && movie_->state() == QMovie::Running) movie_->stop();
  }
  panAnim_->SetVisible(w.AnimationPanelVisible);

  // Shown a single time, so a refresh after the window was hidden does not bring it back.
  if (w.Visible && !shownOnce_ && !w.Closed) {
    shownOnce_ = true;
    ShowForm();
  }
  // A closed model hides the window, but polling goes on until the thread has ended. Deletion is
  // deferred because this method may be running inside the form's own timer signal or constructor.
  if (w.Closed || state == TCommitProgressThread::tsEnded) {
    if (isVisible()) HideForm();
    if (state == TCommitProgressThread::tsEnded) {
      poll_->stop();
      deleteLater();
    }
  }
}

void InstallLayerCommitProgressForm() {
  auto& hooks = CommitProgressViewHooks();
  hooks.CreateWindow = [](const std::shared_ptr<TCommitProgressThread>& thread) {
    QCoreApplication* app = QCoreApplication::instance();
    // Returning without a raise does not count as a failed creation, so the thread carries on
    // without a window.
    if (!app || !ApplicationCreated()) return;
    // The widgets are made on the GUI thread, when it runs its events next.
    std::weak_ptr<TCommitProgressThread> weak = thread;
    // This hook runs on the progress thread, where widgets must not be made, so the work is queued
    // to the application's thread. The weak pointer keeps a waiting call from prolonging the
    // thread object's life.
    QMetaObject::invokeMethod(
        app,
        [weak] {
          // The save may be over by the time this runs, hence the second look at the state. Nobody
          // keeps the pointer: the form deletes itself in Refresh.
          if (auto t = weak.lock())
            if (t->State() == TCommitProgressThread::tsWindow) new TfrmLayerCommitProgress(t);
        },
        Qt::QueuedConnection);
  };
  hooks.AfterPost = [](TCommitProgressThread& thread) {
    if (thread.State() != TCommitProgressThread::tsWindow || !ApplicationCreated()) return;
    // A save on another thread leaves the window's events to the GUI thread's own loop.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    // Shared by all saves and used without a lock, since only the GUI thread gets this far. With a
    // pump at 0 ms, posts at 10 and 29 ms return early and one at 30 ms pumps again.
    static auto last = std::chrono::steady_clock::time_point();
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kPumpPeriod) return;
    // Set before the events run, so the period counts from the start of a pump and a post made
    // from within one is held back too.
    last = now;
    // The window is modal: input reaches it alone.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  };
}

namespace {
// Installed when the library is loaded.
const bool kInstalledLayerCommitProgressForm = (InstallLayerCommitProgressForm(), true);
}  // namespace

}  // namespace vt
