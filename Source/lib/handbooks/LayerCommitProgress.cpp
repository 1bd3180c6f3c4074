// The commit-progress window's thread, its queue and model, and the saving
// side's TLayerCommitProgress.

#include "lib/handbooks/LayerCommitProgress.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/host/HostEnvironment.h"

namespace vt {

// ---------------------------------------------------------------------------
// Clocks

namespace {

// Milliseconds of the steady clock cut to 32 bits. The count wraps after about 49 days, so callers
// compare times by unsigned subtraction, not by order.
class TSystemCommitProgressClock : public TCommitProgressClock {
 public:
  std::uint32_t TickCount() override {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint32_t ms) override {
    // May return before the time is up; the queue's loops read the clock again after each wait.
    cv.wait_for(lock, std::chrono::milliseconds(ms));
  }
  // A twentieth of a second: quicker than the eye, and a long save no
  // longer wakes the window's thread for every record it saves.
  std::uint32_t RecordPaceMs() const override { return 50; }
};

// The mutex and the slot are made on first use, so they are ready even when static initialisation
// elsewhere asks for the clock.
std::mutex& clockMutex() {
  static std::mutex mu;
  return mu;
}
std::shared_ptr<TCommitProgressClock>& clockSlot() {
  static std::shared_ptr<TCommitProgressClock> clock;
  return clock;
}

// "%0.2d"-style decimal with at least two digits.
std::string twoDigits(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u", v);
  return buf;
}

// The last argument is a long long to match "%lld" in the format; text beyond 255 bytes is cut.
std::string formatCount(const char* format, int a, int b, long long c) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

}  // namespace

std::shared_ptr<TCommitProgressClock> NewSystemCommitProgressClock() {
  return std::make_shared<TSystemCommitProgressClock>();
}

void TManualCommitProgressClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                         std::uint32_t ms) {
  // The queue's mutex is held, so an Advance cannot slip in between the
  // caller's look at the time and this wait: Wake takes the same mutex.
  (void)ms;
  // No timeout here: manual time moves only through Advance, which wakes each watched queue, and
  // the caller then works out anew how much time has passed.
  cv.wait(lock);
}

// Holds the queues weakly, so the clock does not keep an ended thread's queue alive; expired
// entries go at the next call.
void TManualCommitProgressClock::Watch(const std::shared_ptr<TCommitProgressQueue>& queue) {
  std::lock_guard<std::mutex> g(mu_);
  std::erase_if(queues_, [](const std::weak_ptr<TCommitProgressQueue>& w) { return w.expired(); });
  queues_.push_back(queue);
}

// The time moves before the wake, so a woken waiter already sees it. The queues are woken after
// mu_ is released, so this mutex is not held while a queue's own is taken.
void TManualCommitProgressClock::Advance(std::uint32_t ms) {
  now_.fetch_add(ms);
  std::vector<std::shared_ptr<TCommitProgressQueue>> live;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (const auto& w : queues_)
      if (auto q = w.lock()) live.push_back(std::move(q));
  }
  for (const auto& q : live) q->Wake();
}

// Affects only threads started later, as a running one holds its own clock. After a null clock the
// next CommitProgressClock call makes the system clock.
void SetCommitProgressClock(std::shared_ptr<TCommitProgressClock> clock) {
  std::lock_guard<std::mutex> g(clockMutex());
  clockSlot() = std::move(clock);
}

std::shared_ptr<TCommitProgressClock> CommitProgressClock() {
  std::lock_guard<std::mutex> g(clockMutex());
  if (!clockSlot()) clockSlot() = NewSystemCommitProgressClock();
  return clockSlot();
}

// ---------------------------------------------------------------------------
// Queue

TCommitProgressQueue::~TCommitProgressQueue() = default;

// Hands over the message, or returns false and frees it once the queue is closed. Takers, pacing
// and WaitForNumber share one condition variable, so the wake decision covers all three and the
// notify goes to all waiters.
bool TCommitProgressQueue::Post(int number, std::unique_ptr<TLayerCommitProgressCommMsg> msg) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (closed_) return false;  // msg is freed on return
    items_.push_back({number, std::move(msg)});
    ++posted_;
    // Only a wait this message ends is woken: the wait for the end of a
    // short save would otherwise wake and look through the queue at every
    // record saved. A taker waits only on an empty queue, so the first
    // message wakes it and it takes the others without waiting; a save does
    // not wake the thread for every record it posts while it is behind.
    wake = (takers_ > 0 && items_.size() == 1) ||
           std::find(awaited_.begin(), awaited_.end(), number) != awaited_.end();
    // A pacing window is woken by any other message.
    if (paced_ != 0 && number != paced_ && !paceEnded_) wake = paceEnded_ = true;
  }
  if (wake) cv_.notify_all();
  return true;
}

// Holds the window's thread back after a record so that messages with the number paced pile up. It
// ends when ms have passed since begin, on a message with another number, or on Wake. It does not
// wait when messages are already queued or the queue is closed.
void TCommitProgressQueue::Pace(int paced, std::uint32_t begin, std::uint32_t ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!items_.empty() || closed_) return;
  // Read under the lock, so a Wake that comes later shows as a changed count and is told apart
  // from a chance wakeup.
  const std::size_t wakes = wakes_;
  paced_ = paced;
  paceEnded_ = false;
  try {
    for (;;) {
      const std::uint32_t passed = clock_->TickCount() - begin;
      if (passed >= ms || paceEnded_ || wakes != wakes_) break;
      clock_->WaitFor(lock, cv_, ms - passed);
    }
  } catch (...) {
    // Left set, paced_ would make Post treat a pace that is over as still running.
    paced_ = 0;
    throw;
  }
  paced_ = 0;
}

// Takes the oldest message. The queue is looked at before the clock, so a queued message is
// returned even with ms = 0. False means the time is up or a Wake came without a message, so the
// caller must check its timer and stop flag itself.
bool TCommitProgressQueue::Take(int& number, std::unique_ptr<TLayerCommitProgressCommMsg>& msg, std::uint32_t begin,
                                std::uint32_t ms) {
  std::unique_lock<std::mutex> lock(mu_);
  while (items_.empty()) {
    const std::uint32_t passed = clock_->TickCount() - begin;
    if (passed >= ms) return false;
    const std::size_t wakes = wakes_;
    // Post wakes a taker only while this count is above zero, so it must go up before the wait and
    // down on every way out.
    ++takers_;
    try {
      clock_->WaitFor(lock, cv_, ms - passed);
    } catch (...) {
      --takers_;
      throw;
    }
    --takers_;
    // A Wake without a message ends the wait (a timer may be due).
    if (items_.empty() && wakes != wakes_) return false;
  }
  number = items_.front().Number;
  msg = std::move(items_.front().Msg);
  items_.pop_front();
  return true;
}

// Only looks: a found message stays in its place, and the caller removes it with Remove. The whole
// queue is searched again after each wakeup.
bool TCommitProgressQueue::WaitForNumber(int number, std::uint32_t begin, std::uint32_t ms,
                                         const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    for (const auto& item : items_)
      if (item.Number == number) return true;
    // Stop sets the flag and then takes this mutex in Wake, so its notify cannot fall between this
    // look and the wait below.
    if (stop.load()) return false;
    const std::uint32_t passed = clock_->TickCount() - begin;
    if (passed >= ms) return false;
    awaited_.push_back(number);
    try {
      clock_->WaitFor(lock, cv_, ms - passed);
    } catch (...) {
      // Erases one entry only, as another waiter may await the same number.
      awaited_.erase(std::find(awaited_.begin(), awaited_.end(), number));
      throw;
    }
    awaited_.erase(std::find(awaited_.begin(), awaited_.end(), number));
  }
}

// Drops the oldest message with this number and keeps the order of the rest; false when there is
// none.
bool TCommitProgressQueue::Remove(int number) {
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->Number == number) {
      items_.erase(it);
      return true;
    }
  return false;
}

// From here on Post refuses messages, and those still queued are dropped without being handled.
void TCommitProgressQueue::Close() {
  std::deque<TItem> dropped;
  {
    std::lock_guard<std::mutex> g(mu_);
    closed_ = true;
    dropped.swap(items_);
  }
  // The objects go with `dropped`, outside the lock.
}

// Counts accepted messages, not queued ones; WaitIdle compares it with the number handled.
std::uint64_t TCommitProgressQueue::Posted() {
  std::lock_guard<std::mutex> g(mu_);
  return posted_;
}

std::size_t TCommitProgressQueue::Pending() {
  std::lock_guard<std::mutex> g(mu_);
  return items_.size();
}

// The count changes under the mutex, so a waiter either sees the new count before it sleeps or is
// already asleep when the notify comes.
void TCommitProgressQueue::Wake() {
  {
    std::lock_guard<std::mutex> g(mu_);
    ++wakes_;
  }
  cv_.notify_all();
}

// ---------------------------------------------------------------------------
// Model

TLayerCommitProgressModel::TLayerCommitProgressModel(const TLayerCommitProgressCommMsg& start, std::uint32_t now) {
  state_.Caption = "Сохранение слоя " + start.Text;
  // The layers serve only as addresses to compare; the model does not call into them, as they
  // belong to the saving thread.
  state_.RootLayer = state_.CurrentLayer = start.Layer;
  state_.StartTime = now;
  state_.TimeText = ElapsedText(0);
  for (int i = 0; i < 3; ++i) state_.Rows[i].Visible = false;
  // The animation lies beside the program; without it the panel stays still.
  try {
    const std::filesystem::path program(ProgramFilePath());
    const std::filesystem::path file = program.parent_path() / "avi" / "01.avi";
    // With an error code a missing or unreadable file is just "no animation"; the catch below
    // covers path conversions that throw.
    std::error_code ec;
    if (!program.empty() && std::filesystem::is_regular_file(file, ec)) {
      state_.AnimationFile = file.string();
      state_.AnimationActive = true;
    }
  } catch (const std::exception&) {
  }
}

TLayerCommitProgressModel::~TLayerCommitProgressModel() {
  // FormDestroy: every level still on the stack goes.
  while (stack_) stack_ = std::move(stack_->Next);
}

// Picks the row by nesting: the root layer writes to row 0, a layer at depth 1 to row 1, deeper
// ones share row 2. Rows below the chosen one are hidden, so a finished detail's text does not
// linger once its parent reports again.
void TLayerCommitProgressModel::setTextAndProgress(const std::string& text, int position, int max) {
  int row = 0;
  if (state_.CurrentLayer == state_.RootLayer) {
    row = 0;
    state_.Rows[1].Visible = state_.Rows[2].Visible = false;
  } else if (state_.Depth == 1) {
    row = 1;
    state_.Rows[2].Visible = false;
  } else {
    row = 2;
  }
  TCommitProgressRow& r = state_.Rows[row];
  r.Visible = true;
  r.Text = text;
  if (r.Max != max) r.Max = max;
  r.Position = position;
  if (!state_.Visible) state_.Visible = true;  // the first text shows the window
}

// The error and detail panels stay as they are until their count leaves 0; the middle panel is
// written each time.
void TLayerCommitProgressModel::updateStatusBar() {
  if (state_.Errors > 0) state_.Panels[0] = "Ошибки: " + std::to_string(state_.Errors);
  char buf[160];
  std::snprintf(buf, sizeof buf, "Изменено: %d Добавлено: %d Удалено %d", state_.Modified, state_.Added,
                state_.Deleted);
  state_.Panels[1] = buf;
  if (state_.Details > 0) state_.Panels[2] = "Детализаций: " + std::to_string(state_.Details);
}

void TLayerCommitProgressModel::SaveRecord(int position, int count, std::int64_t recordId, int kind) {
  // Positions count from 0: position 0 of 10 reads "1 из 10" while the bar stands at 0.
  setTextAndProgress(formatCount("Сохранение записи %d из %d [%lld]", position + 1, count, recordId), position, count);
  switch (kind) {
    case cpkModified: ++state_.Modified; break;
    case cpkAdded: ++state_.Added; break;
    case cpkDeleted: ++state_.Deleted; break;
    // An unknown kind still moves the row but is not counted.
    default: break;
  }
  updateStatusBar();
}

void TLayerCommitProgressModel::SaveDetails(int position, int count, std::int64_t masterId, const std::string& name) {
  char buf[512];
  // A name too long for the buffer is cut at its end, and the master ID after it is then lost from
  // the text.
  std::snprintf(buf, sizeof buf, "Сохранение детализации (%d из %d) %s [%lld]", position + 1, count, name.c_str(),
                static_cast<long long>(masterId));
  setTextAndProgress(buf, position, count);
  ++state_.Details;
  updateStatusBar();
}

void TLayerCommitProgressModel::SaveJoinedLayers(int position, int count, const std::string& name) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "Сохранение прикреплённого слоя (%d из %d) %s", position + 1, count, name.c_str());
  setTextAndProgress(buf, position, count);
}

void TLayerCommitProgressModel::SaveLinks(int count) {
  setTextAndProgress("Сохранение связей между записями (" + std::to_string(count) + ")", 0, count);
}

void TLayerCommitProgressModel::Saved() { setTextAndProgress("Сохранение завершено", 100, 100); }

// The red mark stays: no later step of the model takes it back.
void TLayerCommitProgressModel::Error() {
  ++state_.Errors;
  updateStatusBar();
  state_.OverallRed = true;
}

// The level keeps the layer to return to, so Depth equals the number of levels on the stack. Each
// push needs its PopStack, or later texts land in the wrong row.
void TLayerCommitProgressModel::PushStack(const void* layer) {
  auto level = std::make_unique<TLayerCommitProgressStack>();
  level->Layer = state_.CurrentLayer;
  level->Next = std::move(stack_);
  stack_ = std::move(level);
  ++state_.Depth;
  state_.CurrentLayer = layer;
}

void TLayerCommitProgressModel::PopStack() {
  if (!stack_) throw vt::Exception("TfrmLayerCommitProgress: at the bottom of the stack");
  // The layer is read first, because the next line frees the level that holds it.
  state_.CurrentLayer = stack_->Layer;
  stack_ = std::move(stack_->Next);
  --state_.Depth;
}

void TLayerCommitProgressModel::Tick(std::uint32_t now) {
  // After DisposeOf the time stays at its last value; a StartTime of 0 counts as not started.
  if (state_.Done || state_.StartTime == 0) return;
  state_.TimeText = ElapsedText(now - state_.StartTime);
}

// Freezes the window at the end of the save. True means it may close at once; an active window
// stays open until it loses activity or is closed by hand.
bool TLayerCommitProgressModel::DisposeOf(bool windowActive) {
  state_.Done = true;
  state_.StopEnabled = false;
  state_.AnimationActive = false;
  state_.AnimationPanelVisible = false;
  state_.TimerOn = false;
  return !windowActive;
}

// Up to and including one hour the text is minutes and seconds: 3600000 gives "60:00", 3600001
// gives "1:00:00" and 3725000 gives "1:02:05".
std::string TLayerCommitProgressModel::ElapsedText(std::uint32_t ms) {
  const unsigned seconds = ms / 1000;
  if (ms <= 3600000u) return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
  return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

// ---------------------------------------------------------------------------
// Thread

// Every progress thread of the process, joined once it ended and, at the
// end of the process, ended and joined.
struct TCommitProgressThreadList {
  std::mutex mu;
  std::vector<std::shared_ptr<TCommitProgressThread>> threads;

  void Add(std::shared_ptr<TCommitProgressThread> t) {
    std::lock_guard<std::mutex> g(mu);
    threads.push_back(std::move(t));
  }
  // Moves the threads out under the mutex and joins them outside it, so a slow end does not block
  // Add. A thread marked as ended may still be on its way out of run, hence the join. With all
  // set, running ones are told to stop first.
  void Reap(bool all) {
    std::vector<std::shared_ptr<TCommitProgressThread>> done;
    {
      std::lock_guard<std::mutex> g(mu);
      for (auto it = threads.begin(); it != threads.end();) {
        if (all || (*it)->State() == TCommitProgressThread::tsEnded ||
            (*it)->State() == TCommitProgressThread::tsEndedEarly) {
          done.push_back(std::move(*it));
          it = threads.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& t : done) {
      t->Stop();
      // A thread cannot join itself, so one that reaps is left unjoined here.
      if (t->thread_.joinable() && t->thread_.get_id() != std::this_thread::get_id()) t->thread_.join();
    }
  }
  ~TCommitProgressThreadList() { Reap(true); }
};

namespace {
TCommitProgressThreadList& threadList() {
  static TCommitProgressThreadList list;
  return list;
}
}  // namespace

// Hooks shared by the whole process. Each is tested before its call, so with none set the model
// runs without a window.
TCommitProgressViewHooks& CommitProgressViewHooks() {
  static TCommitProgressViewHooks hooks;
  return hooks;
}

TCommitProgressThread::TCommitProgressThread(std::unique_ptr<TLayerCommitProgressCommMsg> start,
                                             std::shared_ptr<TCommitProgressClock> clock)
    : clock_(std::move(clock)),
      queue_(std::make_shared<TCommitProgressQueue>(clock_)),
      start_(std::move(start)),
      startTick_(clock_->TickCount()) {
  // Lets a manual clock wake this queue when its time moves.
  clock_->Watch(queue_);
}

TCommitProgressThread::~TCommitProgressThread() {
  if (thread_.joinable()) {
    Stop();
    // The last reference may be dropped on the thread itself, where a join would never end; it is
    // detached instead.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

std::shared_ptr<TCommitProgressThread> TCommitProgressThread::Start(
    std::unique_ptr<TLayerCommitProgressCommMsg> start, std::shared_ptr<TCommitProgressClock> clock) {
  // Ended threads are joined here, so repeated saves do not pile them up.
  threadList().Reap(false);
  std::shared_ptr<TCommitProgressThread> t(new TCommitProgressThread(std::move(start), std::move(clock)));
  // The thread holds itself only through the list, which joins it.
  TCommitProgressThread* self = t.get();
  // Throws std::system_error when no thread can be made; t is not in the list yet, so nothing is
  // left behind. StartProgress catches it.
  t->thread_ = std::thread([self] { self->run(); });
  threadList().Add(t);
  return t;
}

void TCommitProgressThread::ReapThreads() { threadList().Reap(false); }

// Counts a change for Version and wakes the waiters; handledOne also moves the count that WaitIdle
// compares with the posted messages.
void TCommitProgressThread::changed(bool handledOne) {
  {
    std::lock_guard<std::mutex> g(modelMu_);
    ++version_;
    if (handledOne) ++handled_;
  }
  modelCv_.notify_all();
}

// The queue closes first, so nothing is accepted once the state says ended. The exit code and
// state change under one lock, so WaitEnded cannot read the state with an old code.
void TCommitProgressThread::finish(TState state, int code) {
  queue_->Close();
  {
    std::lock_guard<std::mutex> g(modelMu_);
    exitCode_ = code;
    ++version_;
    state_.store(state);
  }
  modelCv_.notify_all();
}

void TCommitProgressThread::run() {
  // The wait: a save that ends within the delay shows nothing.
  // The delay counts from the start of the save's progress, not from when
  // this thread got to run.
  queue_->WaitForNumber(cpmDispose, startTick_, kCommitProgressShowDelayMs, stop_);
  // Remove, not the result of the wait, decides: a cpmDispose that arrives just as the delay runs
  // out still ends the thread without a window. Other messages stay queued and are handled once
  // the window is there.
  if (queue_->Remove(cpmDispose) || stop_.load()) {
    start_.reset();
    finish(tsEndedEarly, 0);
    return;
  }
  // The window: tried twice.
  bool made = false;
  for (int attempt = 0; attempt < 2 && !made; ++attempt) {
    try {
      auto model = std::make_unique<TLayerCommitProgressModel>(*start_, clock_->TickCount());
      {
        // The model and the state are in place before the hook runs, as a view being made may ask
        // for a Snapshot. The lock is released first, because Snapshot takes it too.
        std::lock_guard<std::mutex> g(modelMu_);
        model_ = std::move(model);
        state_.store(tsWindow);
      }
      if (const auto& create = CommitProgressViewHooks().CreateWindow) create(shared_from_this());
      made = true;
    } catch (...) {
      // A failed attempt takes the model back, so the second starts afresh and waiters do not see
      // a window that was not made.
      std::lock_guard<std::mutex> g(modelMu_);
      model_.reset();
      state_.store(tsWaiting);
    }
  }
  // Freed only now, since both attempts build the model from it.
  start_.reset();
  if (!made) {
    // Exit code 2 means no window. The queue is closed, so further messages are refused and the
    // save goes on unaffected.
    finish(tsEnded, 2);
    return;
  }
  changed();

  std::uint32_t nextTick = clock_->TickCount() + kCommitProgressTimerMs;
  const std::uint32_t pace = clock_->RecordPaceMs();
  while (!stop_.load()) {
    bool timerOn = false;
    {
      std::lock_guard<std::mutex> g(modelMu_);
      timerOn = model_->State().TimerOn;
    }
    const std::uint32_t now = clock_->TickCount();
    // The signed difference stays right when the 32-bit tick count wraps; zero or less means the
    // tick is due.
    const std::int32_t untilTick = static_cast<std::int32_t>(nextTick - now);
    int number = 0;
    std::unique_ptr<TLayerCommitProgressCommMsg> msg;
    // Without a timer the wait is as long as 32 bits allow. With a due tick it is 0, yet Take
    // still returns a queued message first, so messages go before the time display.
    const std::uint32_t wait = !timerOn ? 0xFFFFFFFFu : untilTick > 0 ? static_cast<std::uint32_t>(untilTick) : 0u;
    if (queue_->Take(number, msg, now, wait)) {
      // Ends the loop without being counted as handled; whatever is queued behind it is dropped by
      // finish.
      if (number == cpmCloseLoop) break;
      try {
        handle(number, msg.get());
      } catch (...) {
        // A handler's error never ends the window.
      }
      // The object goes before the count moves, so it is already freed when WaitIdle returns. A
      // message whose handler threw counts as well, or the two counts would never meet again.
      msg.reset();
      changed(true);
      // The records saved after this one gather for a while (any other
      // message comes at once): the window shows the last of them.
      if (number == cpmSaveRecord && pace > 0) queue_->Pace(cpmSaveRecord, clock_->TickCount(), pace);
      continue;
    }
    // The clock is read again because Take also returns false on a Wake that comes before the tick
    // is due.
    if (timerOn && static_cast<std::int32_t>(clock_->TickCount() - nextTick) >= 0) {
      {
        std::lock_guard<std::mutex> g(modelMu_);
        model_->Tick(clock_->TickCount());
      }
      // Counted from now and not from the missed time, so a delay is not followed by a burst of
      // ticks.
      nextTick = clock_->TickCount() + kCommitProgressTimerMs;
      changed();
    }
  }
  {
    std::lock_guard<std::mutex> g(modelMu_);
    model_->State().Closed = true;
  }
  finish(tsEnded, 0);
}

void TCommitProgressThread::handle(int number, TLayerCommitProgressCommMsg* msg) {
  if (number == cpmDispose) {
    bool closeNow = false;
    {
      std::lock_guard<std::mutex> g(modelMu_);
      closeNow = model_->DisposeOf(windowActive_.load());
    }
    // The close goes through the queue, after the lock is released, so messages posted before it
    // are still handled.
    if (closeNow) queue_->Post(cpmCloseLoop);
    return;
  }
  // The handlers below read from msg, so a number outside the range or a message without an object
  // is dropped here.
  if (number < cpmSaved || number > cpmLastHandled || !msg) return;
  std::lock_guard<std::mutex> g(modelMu_);
  TLayerCommitProgressModel& m = *model_;
  switch (number) {
    case cpmSaved: m.Saved(); break;
    case cpmSaveRecord: m.SaveRecord(msg->First, msg->Second, msg->Value, msg->Kind); break;
    case cpmSaveDetails: m.SaveDetails(msg->First, msg->Second, msg->Value, msg->Text); break;
    case cpmSaveJoinedLayers: m.SaveJoinedLayers(msg->First, msg->Second, msg->Text); break;
    case cpmStartProgress: m.PushStack(msg->Layer); break;
    case cpmEndProgress: m.PopStack(); break;
    case cpmSaveLinks: m.SaveLinks(msg->Second); break;
    case cpmError: m.Error(); break;
    default: break;  // no handler; the object goes all the same
  }
}

// Only sets a flag. The saving side looks at it after each message in post and breaks off the save
// there.
void TCommitProgressThread::StopClick() { cancel_.store(true, std::memory_order_release); }

bool TCommitProgressThread::CloseQuery() {
  std::lock_guard<std::mutex> g(modelMu_);
  return !model_ || model_->State().Done;
}

// Refuses while the save runs. Before a model exists it is allowed, and a second call after
// closing returns true without posting again.
bool TCommitProgressThread::Close() {
  {
    std::lock_guard<std::mutex> g(modelMu_);
    if (model_ && !model_->State().Done) return false;
    if (model_ && model_->State().Closed) return true;
    if (model_) model_->State().Closed = true;
    ++version_;
  }
  modelCv_.notify_all();
  queue_->Post(cpmCloseLoop);
  return true;
}

void TCommitProgressThread::SetWindowActive(bool active) {
  // Stored before Done is read, while handle reads it under the mutex that guards Done. So either
  // handle sees an inactive window or this call sees Done, and the window is closed in both cases.
  windowActive_.store(active);
  if (active) return;
  bool done = false;
  {
    std::lock_guard<std::mutex> g(modelMu_);
    done = model_ && model_->State().Done;
  }
  if (done) Close();
}

// Returns a copy, so the caller can draw without the lock; before the window exists it is a
// default one.
TCommitProgressWindow TCommitProgressThread::Snapshot() {
  std::lock_guard<std::mutex> g(modelMu_);
  return model_ ? model_->State() : TCommitProgressWindow();
}

std::uint64_t TCommitProgressThread::Version() {
  std::lock_guard<std::mutex> g(modelMu_);
  return version_;
}

// The condition runs with modelMu_ held, so it must not call Snapshot, Version or others that lock
// it. The time is real milliseconds, whatever clock the thread uses.
bool TCommitProgressThread::WaitFor(const std::function<bool(const TCommitProgressWindow&, TState)>& fits,
                                    int realMs) {
  std::unique_lock<std::mutex> lock(modelMu_);
  return modelCv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    return fits(model_ ? model_->State() : TCommitProgressWindow(), state_.load());
  });
}

int TCommitProgressThread::WaitEnded(int realMs) {
  std::unique_lock<std::mutex> lock(modelMu_);
  const bool ended = modelCv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    const TState s = state_.load();
    return s == tsEnded || s == tsEndedEarly;
  });
  // -1 means the time ran out, not an exit code of the thread.
  return ended ? exitCode_ : -1;
}

// Idle means that each accepted message was handled, or that the thread has ended. Posted takes
// the queue's mutex inside modelMu_, so code must not take the two in the opposite order.
bool TCommitProgressThread::WaitIdle(int realMs) {
  std::unique_lock<std::mutex> lock(modelMu_);
  return modelCv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    const TState s = state_.load();
    return s == tsEnded || s == tsEndedEarly || (s == tsWindow && handled_ == queue_->Posted());
  });
}

void TCommitProgressThread::Stop() {
  // The flag is set before the Wake, so the woken loop finds it and leaves.
  stop_.store(true);
  queue_->Wake();
}

// ---------------------------------------------------------------------------
// Saving side

TLayerCommitProgress::~TLayerCommitProgress() {
  // An exception must not leave a destructor.
  try {
    Release(owner_);
  } catch (...) {
  }
}

// The owner's call opens a save and starts the thread. Any other layer is a nested level,
// announced by a message and closed by its own Release.
void TLayerCommitProgress::StartProgress(ILayer* layer, const std::string& name) {
  if (!owner_ || layer != owner_) {
    auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
    msg->Layer = layer;
    msg->Text = name;
    post(cpmStartProgress, std::move(msg));
    return;
  }
  if (thread_) Release(owner_);  // an earlier save's thread ends first
  // Set even if no thread can be made; post then drops the messages for want of a thread.
  active_ = true;
  auto start = std::make_unique<TLayerCommitProgressCommMsg>();
  start->Layer = owner_;
  start->Text = name;
  try {
    thread_ = TCommitProgressThread::Start(std::move(start), CommitProgressClock());
    last_ = thread_;
  } catch (const std::system_error&) {
    // No thread: the save goes on without progress.
    thread_.reset();
  }
}

void TLayerCommitProgress::post(int number, std::unique_ptr<TLayerCommitProgressCommMsg> msg) {
  if (!active_ || !thread_) return;
  // Keeps the thread object alive through the hook and through Release, which lets go of thread_.
  std::shared_ptr<TCommitProgressThread> thread = thread_;
  thread->Queue().Post(number, std::move(msg));
  if (const auto& after = CommitProgressViewHooks().AfterPost) after(*thread);
  if (thread->Cancelled()) {
    // Release comes first, so the window is told to end and the calls made while the exception
    // unwinds the save post nothing more.
    Release(owner_);
    throw ELayerCommitCancelled(kLayerCommitCancelledMessage);
  }
}

void TLayerCommitProgress::SaveRecord(int position, int count, int kind, const Variant& recordId) {
  if (!active_) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->First = position;
  msg->Second = count;
  msg->Kind = static_cast<std::uint8_t>(kind);
  try {
    // An empty ID or one that is no number is shown as 0; a value meant only for display must not
    // stop the save.
    msg->Value = recordId.IsClear() ? 0 : recordId.AsInt64();
  } catch (const std::exception&) {
    msg->Value = 0;
  }
  post(cpmSaveRecord, std::move(msg));
}

void TLayerCommitProgress::SaveDetails(const std::string& detailName, int masterId, int position, int count) {
  if (!active_) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->First = position;
  msg->Second = count;
  msg->Value = masterId;
  msg->Text = detailName;
  post(cpmSaveDetails, std::move(msg));
}

void TLayerCommitProgress::SaveJoinedLayers(const std::string& name, int position, int count) {
  if (!active_) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->First = position;
  msg->Second = count;
  msg->Text = name;
  post(cpmSaveJoinedLayers, std::move(msg));
}

void TLayerCommitProgress::SaveRecordLinks(int count) {
  if (!active_) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->Second = count;
  post(cpmSaveLinks, std::move(msg));
}

// For a nested layer this posts cpmSaved and then cpmEndProgress; for the owner Release ends the
// progress. If the save was cancelled, post throws before Release is reached, having already
// released the owner.
void TLayerCommitProgress::Saved(ILayer* layer) {
  if (active_) {
    auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
    msg->Layer = layer;
    post(cpmSaved, std::move(msg));
  }
  Release(layer);
}

void TLayerCommitProgress::Error(ILayer* layer, const std::string& message, bool always) {
  // Errors of a nested layer count only when always is set; those of the owner count in either
  // case.
  if (!active_ || !(always || (owner_ && layer == owner_))) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->Layer = layer;
  msg->First = always ? 1 : 0;
  msg->Text = message;
  post(cpmError, std::move(msg));
}

void TLayerCommitProgress::Release(ILayer* layer) {
  if (owner_ && layer == owner_) {
    active_ = false;
    // Goes straight to the queue and not through post, so ending the progress cannot throw the
    // cancellation. The thread is not waited for; the thread list joins it later.
    if (thread_) thread_->Queue().Post(cpmDispose);
    thread_.reset();
    return;
  }
  if (!active_) return;
  auto msg = std::make_unique<TLayerCommitProgressCommMsg>();
  msg->Layer = layer;
  // Returns the window to the layer above. As it goes through post, it may throw the cancellation.
  post(cpmEndProgress, std::move(msg));
}

void TLayerCommitProgress::ReleaseAndFree(ILayer* layer) {
  if (!owner_ || layer != owner_) return;
  Release(owner_);
  // A later StartProgress is then taken for a nested level, and post drops it because active_ is
  // false.
  owner_ = nullptr;  // inert from now on: its owner let it go
}

// Makes a new progress object for each owner. Calling it again just sets the same factory.
void InstallLayerCommitProgress() {
  CommitProgressHooks().NewCommitProgress = [](ILayer& owner) -> Ptr<ICommitProgress> {
    return Make<TLayerCommitProgress>(&owner);
  };
}

namespace {
// Installed when the library is loaded.
const bool kInstalled = (InstallLayerCommitProgress(), true);
}  // namespace

}  // namespace vt
