#pragma once
// The commit-progress window of a long save and its thread.
//
// The saving thread (the layer's commit) holds a TLayerCommitProgress and
// calls its operations; each call posts one message object into the queue
// of the progress thread and then reads the shared cancel flag. The
// progress thread owns the queue and the window's model: it waits up to
// 5000 ms (on the progress clock) for the end of the save; a save that
// ended by then shows nothing. Otherwise it builds the model, asks the
// window module to show it (TCommitProgressViewHooks::CreateWindow) and
// handles the messages in order until the window closes. Widgets are drawn
// by the window module on the GUI thread from snapshots of the model; the
// stop button, the close rules and the activation of the window reach the
// model through TCommitProgressThread.
//
//   auto p = Make<TLayerCommitProgress>(&layer);
//   p->StartProgress(&layer, "Документы");   // queue ready on return
//   p->SaveRecord(0, 10, cpkAdded, Variant(101));
//   p->Saved(&layer);                        // 1225, then 1264
//
// The queue exists before StartProgress returns, so no message of the save
// is lost; the objects of messages still queued when the thread ends, or
// whose handler raised, are freed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/foundation/CommitProgressItf.h"
#include "platform/core/BaseObject.h"

namespace vt {

// Numbers of the progress thread's messages.
enum TCommitProgressMessage : int {
  cpmSaved = 1225,
  cpmSaveRecord = 1226,
  cpmSaveDetails = 1227,
  cpmSaveJoinedLayers = 1228,
  cpmStartProgress = 1229,
  cpmEndProgress = 1230,
  cpmSaveLinks = 1231,
  cpmError = 1234,
  cpmLastHandled = 1263,  // 1225 to 1263 carry an object
  cpmDispose = 1264,      // the save has ended (no object)
  cpmCloseLoop = 1265,    // the window closed: leave the loop (no object)
};

// How long a save runs before its window comes up.
inline constexpr std::uint32_t kCommitProgressShowDelayMs = 5000;
// The period of the elapsed-time display.
inline constexpr std::uint32_t kCommitProgressTimerMs = 1000;

// One message object; the layer is an identity, never called.
struct TLayerCommitProgressCommMsg {
  const void* Layer = nullptr;
  std::int32_t First = 0;
  std::int32_t Second = 0;
  std::int64_t Value = 0;
  std::uint8_t Kind = 0;
  std::string Text;
};

class TCommitProgressQueue;

// ---------------------------------------------------------------------------
// The clock of the progress thread: the tick count and the waits.
class TCommitProgressClock {
 public:
  virtual ~TCommitProgressClock() = default;
  // Milliseconds; only differences count (unsigned 32-bit).
  virtual std::uint32_t TickCount() = 0;
  // Waits on cv (lock held) until woken or, at the latest, ms of this clock
  // passed; may return early.
  virtual void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint32_t ms) = 0;
  // A queue whose waits this clock must end when it moves.
  virtual void Watch(const std::shared_ptr<TCommitProgressQueue>& queue) { (void)queue; }
  // How long the window lets the records saved after the one it showed
  // gather before it shows the next (0: it shows every record at once).
  virtual std::uint32_t RecordPaceMs() const { return 0; }
};

// The system's monotonic clock.
std::shared_ptr<TCommitProgressClock> NewSystemCommitProgressClock();

// A clock that moves only when told (Advance); it starts at 1000 ms. Waits
// on it end when it moves past their time.
class TManualCommitProgressClock : public TCommitProgressClock {
 public:
  std::uint32_t TickCount() override { return now_.load(); }
  void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint32_t ms) override;
  void Watch(const std::shared_ptr<TCommitProgressQueue>& queue) override;
  void Advance(std::uint32_t ms);

 private:
  std::atomic<std::uint32_t> now_{1000};
  std::mutex mu_;
  std::vector<std::weak_ptr<TCommitProgressQueue>> queues_;
};

// The clock new progress threads take; nil goes back to the system clock.
void SetCommitProgressClock(std::shared_ptr<TCommitProgressClock> clock);
std::shared_ptr<TCommitProgressClock> CommitProgressClock();

// ---------------------------------------------------------------------------
// The progress thread's queue: posted messages in order.
class TCommitProgressQueue {
 public:
  explicit TCommitProgressQueue(std::shared_ptr<TCommitProgressClock> clock) : clock_(std::move(clock)) {}
  ~TCommitProgressQueue();
  TCommitProgressQueue(const TCommitProgressQueue&) = delete;
  TCommitProgressQueue& operator=(const TCommitProgressQueue&) = delete;

  // Appends a message; false when the queue is closed (the object is freed).
  bool Post(int number, std::unique_ptr<TLayerCommitProgressCommMsg> msg = nullptr);
  // The next message, waiting until ms passed on the clock since the tick
  // begin (or until Wake); false when none came.
  bool Take(int& number, std::unique_ptr<TLayerCommitProgressCommMsg>& msg, std::uint32_t begin, std::uint32_t ms);
  // Waits until a message of the number is queued, ms passed on the clock
  // since the tick begin, or stop is set; true when the message is there.
  bool WaitForNumber(int number, std::uint32_t begin, std::uint32_t ms, const std::atomic<bool>& stop);
  // Removes the first message of the number; false when there is none.
  bool Remove(int number);
  // Refuses further posts and frees every queued object.
  void Close();
  std::size_t Pending();
  // Messages posted so far (taken or not).
  std::uint64_t Posted();
  // Ends the current wait.
  void Wake();
  // On an empty queue: waits until ms passed on the clock since the tick
  // begin, or until a message of another number than paced comes (or Wake);
  // messages of that number do not end the wait. At once on a queue that
  // holds a message.
  void Pace(int paced, std::uint32_t begin, std::uint32_t ms);

 private:
  struct TItem {
    int Number;
    std::unique_ptr<TLayerCommitProgressCommMsg> Msg;
  };
  std::shared_ptr<TCommitProgressClock> clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<TItem> items_;
  std::size_t wakes_ = 0;
  std::uint64_t posted_ = 0;
  int takers_ = 0;             // Take calls waiting
  std::vector<int> awaited_;   // the numbers WaitForNumber calls wait for
  int paced_ = 0;              // the number a Pace call lets gather (0: none)
  bool paceEnded_ = false;
  bool closed_ = false;
};

// ---------------------------------------------------------------------------
// What the window shows: one row of a label and a bar.
struct TCommitProgressRow {
  bool Visible = false;
  std::string Text;  // the label's caption and hint
  int Position = 0;
  int Max = 100;
};

// The window's model as the window module draws it.
struct TCommitProgressWindow {
  std::string Caption;
  TCommitProgressRow Rows[3];  // lb1/pbOverall, lb2/pbDetail, lb3/pbCurrent
  std::string Panels[3];       // status bar panels 0 to 2
  std::string TimeText;        // labTime
  bool OverallRed = false;     // pbOverall after an error
  bool StopEnabled = true;
  std::string AnimationFile;   // the animation beside the program; empty without one
  bool AnimationActive = false;
  bool AnimationPanelVisible = true;
  bool TimerOn = true;
  bool Visible = false;        // shown (with its first text)
  bool Done = false;           // the save has ended
  bool Closed = false;
  int Added = 0, Details = 0, Modified = 0, Deleted = 0, Errors = 0;
  int Depth = 0;
  const void* RootLayer = nullptr;
  const void* CurrentLayer = nullptr;
  std::uint32_t StartTime = 0;
};

// A saved level of the window while a nested layer saves.
struct TLayerCommitProgressStack {
  const void* Layer = nullptr;
  std::unique_ptr<TLayerCommitProgressStack> Next;
};

// The window's behaviour on its model (the progress thread's side).
class TLayerCommitProgressModel {
 public:
  // Init: caption, root and current layer, start time, the animation.
  TLayerCommitProgressModel(const TLayerCommitProgressCommMsg& start, std::uint32_t now);
  ~TLayerCommitProgressModel();

  void SaveRecord(int position, int count, std::int64_t recordId, int kind);
  void SaveDetails(int position, int count, std::int64_t masterId, const std::string& name);
  void SaveJoinedLayers(int position, int count, const std::string& name);
  void SaveLinks(int count);
  void Saved();
  void Error();
  void PushStack(const void* layer);
  // Raises "TfrmLayerCommitProgress: at the bottom of the stack" on an empty stack.
  void PopStack();
  // The timer: the elapsed time since the start.
  void Tick(std::uint32_t now);
  // The end of the save; true when the window must close at once (it is
  // not the active window).
  bool DisposeOf(bool windowActive);

  const TCommitProgressWindow& State() const { return state_; }
  TCommitProgressWindow& State() { return state_; }

  // "%0.2d:%0.2d" up to one hour, "%d:%0.2d:%0.2d" above it.
  static std::string ElapsedText(std::uint32_t ms);

 private:
  void setTextAndProgress(const std::string& text, int position, int max);
  void updateStatusBar();
  TCommitProgressWindow state_;
  std::unique_ptr<TLayerCommitProgressStack> stack_;
};

// ---------------------------------------------------------------------------
// The progress thread of one save.
class TCommitProgressThread : public std::enable_shared_from_this<TCommitProgressThread> {
 public:
  enum TState : int { tsWaiting = 0, tsEndedEarly = 1, tsWindow = 2, tsEnded = 3 };

  // Starts the thread; the queue exists on return.
  static std::shared_ptr<TCommitProgressThread> Start(std::unique_ptr<TLayerCommitProgressCommMsg> start,
                                                      std::shared_ptr<TCommitProgressClock> clock);
  ~TCommitProgressThread();

  TCommitProgressQueue& Queue() { return *queue_; }
  // The cancel flag: set by the stop button, read by the saving thread.
  bool Cancelled() const { return cancel_.load(std::memory_order_acquire); }

  // The window's actions, from any thread.
  void StopClick();
  // FormCloseQuery: closing is refused while the save is not done.
  bool CloseQuery();
  // Closes the window when allowed (the loop then ends); true when closed.
  bool Close();
  // FormActivate / FormDeactivate; a done window closes when deactivated.
  void SetWindowActive(bool active);
  bool WindowActive() const { return windowActive_.load(); }

  TState State() const { return state_.load(); }
  TCommitProgressWindow Snapshot();
  // Counts every change of the model.
  std::uint64_t Version();
  // Waits (at most realMs of real time, a guard against a stuck thread)
  // until the model fits; true when it does.
  bool WaitFor(const std::function<bool(const TCommitProgressWindow&, TState)>& fits, int realMs = 20000);
  // Waits until the thread ended; its exit code (0, or 2 when the window
  // could not be made), -1 when it did not end within realMs.
  int WaitEnded(int realMs = 20000);
  // Waits until the window has handled every message posted so far (or the
  // thread ended); false after realMs.
  bool WaitIdle(int realMs = 20000);
  // Ends the thread (process end).
  void Stop();

  // Joins ended threads and, at process end, ends and joins every one.
  static void ReapThreads();

 private:
  TCommitProgressThread(std::unique_ptr<TLayerCommitProgressCommMsg> start,
                        std::shared_ptr<TCommitProgressClock> clock);
  void run();
  void handle(int number, TLayerCommitProgressCommMsg* msg);
  void changed(bool handledOne = false);
  void finish(TState state, int code);

  std::shared_ptr<TCommitProgressClock> clock_;
  std::shared_ptr<TCommitProgressQueue> queue_;
  std::unique_ptr<TLayerCommitProgressCommMsg> start_;
  std::uint32_t startTick_ = 0;  // when the save started its progress
  std::atomic<bool> cancel_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> windowActive_{false};
  std::atomic<TState> state_{tsWaiting};
  std::thread thread_;

  std::mutex modelMu_;
  std::condition_variable modelCv_;
  std::unique_ptr<TLayerCommitProgressModel> model_;
  std::uint64_t version_ = 0;
  std::uint64_t handled_ = 0;  // messages the loop took
  int exitCode_ = -1;
  friend struct TCommitProgressThreadList;
};

// What the window module plugs in.
struct TCommitProgressViewHooks {
  // On the progress thread once its window comes to life; a raise counts as
  // a failed creation (tried twice, then the thread ends with exit code 2).
  std::function<void(const std::shared_ptr<TCommitProgressThread>&)> CreateWindow;
  // On the saving thread after every post: the window's events run here
  // while the saving thread is the GUI thread.
  std::function<void(TCommitProgressThread&)> AfterPost;
};
TCommitProgressViewHooks& CommitProgressViewHooks();

// ---------------------------------------------------------------------------
// The saving side's handle on the progress of one top-level save.
class TLayerCommitProgress : public TBaseObject, public virtual ICommitProgress {
 public:
  explicit TLayerCommitProgress(ILayer* owner) : owner_(owner) {}
  ~TLayerCommitProgress() override;
  using TBaseObject::Release;

  bool Active() override { return active_; }
  void StartProgress(ILayer* layer, const std::string& name) override;
  void SaveRecord(int position, int count, int kind, const Variant& recordId) override;
  void SaveDetails(const std::string& detailName, int masterId, int position, int count) override;
  void SaveJoinedLayers(const std::string& name, int position, int count) override;
  void SaveRecordLinks(int count) override;
  void Saved(ILayer* layer) override;
  void Error(ILayer* layer, const std::string& message, bool always) override;
  void Release(ILayer* layer) override;
  void ReleaseAndFree(ILayer* layer) override;

  // The thread of the running save, else of the last one; nil before any.
  std::shared_ptr<TCommitProgressThread> Thread() const { return last_; }

 private:
  void post(int number, std::unique_ptr<TLayerCommitProgressCommMsg> msg);
  ILayer* owner_;
  bool active_ = false;
  std::shared_ptr<TCommitProgressThread> thread_;
  std::shared_ptr<TCommitProgressThread> last_;
};

// Makes the layers' saves use TLayerCommitProgress.
void InstallLayerCommitProgress();

}  // namespace vt
