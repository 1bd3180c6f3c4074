/*
 * Runs scripts chosen by name or given as text, using registered native routines first and then
 * the RunScript and RunText hooks that a derived executor overrides. A caller sets the script and
 * the arguments, calls Run and reads back the result and the changed arguments; Exec does it in
 * one call and leaves that set-up alone. Both named paths meet in runNamed, which checks the name,
 * looks the routine up under lock_ and calls it after releasing the lock. A replaceable maker
 * decides which executor the project gets.
 */
#include "platform/host/ScriptExecutor.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Folds a script name: separators normalised, case folded.
std::string scriptKey(const std::string& name) {
  // Empty parts vanish in the split, so "\Reports\\Daily\" and "reports\daily" give the same key.
  // A name made of separators alone gives an empty key, which RegisterRoutine refuses.
  return FoldCase(Join(SplitRegistryPath(Trim(name)), "\\"));
}

std::atomic<TDravoScriptExecutorMaker> g_maker{nullptr};

}  // namespace

// The base text is built before the members are initialised, so scriptPath and scriptMessage must
// still be whole there; the moves into the members come after.
EDravoScriptError::EDravoScriptError(std::string scriptPath, int line, std::string scriptMessage)
    : EBaseException("", "",
                     "Скрипт \"" + scriptPath + "\"" + (line > 0 ? ", строка " + std::to_string(line) : std::string()) +
                         ": " + scriptMessage),
      path_(std::move(scriptPath)),
      line_(line),
      message_(std::move(scriptMessage)) {}

bool IsSafeScriptName(const std::string& fullName) {
  const std::string_view name = TrimView(fullName);
  if (name.empty() || name.front() == '\\' || name.front() == '/') return false;
  // A colon is refused at any position, not just after a drive letter.
  if (name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last segment, which no separator follows, is
  // checked too: in "a\.." the ".." is seen at i == size.
  for (std::size_t i = 0; i <= name.size(); ++i)
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      const std::string_view part = TrimView(name.substr(start, i - start));
      if (part == "." || part == "..") return false;
      start = i + 1;
    }
  return true;
}

// ---- TDravoScriptExecutor -------------------------------------------------------

void TDravoScriptExecutor::RegisterRoutine(const std::string& name, TScriptRoutine routine) {
  std::string key = scriptKey(name);
  if (key.empty() || !routine)
    throw EIllegalArgumentException("TDravoScriptExecutor", "RegisterRoutine", "пустое имя или процедура");
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& r : routines_)
    if (r.key == key) {
      // The same key replaces the routine in place, so a key occurs once in the list; the journal
      // then shows the newest spelling of the name.
      r.routine = std::move(routine);
      r.name = name;
      return;
    }
  routines_.push_back({name, key, std::move(routine)});
}

bool TDravoScriptExecutor::UnregisterRoutine(const std::string& name) {
  std::string key = scriptKey(name);
  std::lock_guard<std::mutex> lock(lock_);
  for (auto it = routines_.begin(); it != routines_.end(); ++it)
    if (it->key == key) {
      // A run already under way is not affected: runNamed calls its own copy of the routine.
      routines_.erase(it);
      return true;
    }
  return false;
}

bool TDravoScriptExecutor::HasRoutine(const std::string& name) {
  const std::string key = scriptKey(name);
  std::lock_guard<std::mutex> lock(lock_);
  return find(key) != nullptr;
}

void TDravoScriptExecutor::SetScript(const std::string& folder, const std::string& name) {
  folder_ = folder;
  name_ = name;
  procedure_.clear();
  text_.clear();
  hasText_ = false;
}

// folder_ stays as it was: after SetScript("A", "B"), SelectScript("C") makes Run look for "A\C"
// and pass "C" as the procedure.
void TDravoScriptExecutor::SelectScript(const std::string& name) {
  name_ = name;
  procedure_ = name;
  text_.clear();
  hasText_ = false;
}

void TDravoScriptExecutor::SetScriptText(const std::string& text) {
  text_ = text;
  // A flag of its own, because an empty text is still a chosen script. The text takes precedence
  // over the name until SetScript, SelectScript or Reset clears it.
  hasText_ = true;
}

void TDravoScriptExecutor::Reset(const Variant& args) {
  folder_.clear();
  name_.clear();
  procedure_.clear();
  text_.clear();
  hasText_ = false;
  result_ = Variant();
  params_ = args;
}

Variant TDravoScriptExecutor::Run(int mode) {
  // Cleared first, so a run that throws does not leave the previous result behind.
  result_ = Variant();
  if (hasText_) {
    if (textRoutine_) {
      NoteRun("<text>", mode);
      // params_ goes by reference, so what the routine changes in it is seen by GetParams.
      result_ = textRoutine_(text_, params_);
      return result_;
    }
    Variant result;
    if (!RunText(text_, params_, mode, result))
      throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "нет исполнителя текста скрипта");
    result_ = result;
    return result_;
  }
  result_ = runNamed(JoinRegistryPath(folder_, name_), procedure_, params_, mode);
  return result_;
}

void TDravoScriptExecutor::EditScript(int how) {
  if (Trim(name_).empty()) throw EDravoScriptNotFound("TDravoScriptExecutor", "EditScript", "скрипт не выбран");
  if (editor_) editor_(folder_, name_, how);
  // Recorded with or without an editor, but after the editor has returned: one that throws leaves
  // no request.
  edits_.push_back(JoinRegistryPath(folder_, name_));
}

Variant TDravoScriptExecutor::Exec(const std::string& fullName, const Variant& args, int mode) {
  // The script works on this copy, so its changes to the arguments reach neither the caller nor
  // params_.
  Variant a = args;
  return runNamed(fullName, "", a, mode);
}

// The caller must hold lock_ and use the pointer only while holding it, since adding or erasing a
// routine can move the elements.
const TDravoScriptExecutor::Routine* TDravoScriptExecutor::find(const std::string& key) const {
  for (auto& r : routines_)
    if (r.key == key) return &r;
  return nullptr;
}

const TDravoScriptExecutor::Routine* TDravoScriptExecutor::resolve(const std::string& full) const {
  if (routines_.empty()) return nullptr;  // the usual case: no names to fold
  if (const Routine* r = find(scriptKey(full))) return r;
  // For "Reports\Daily" with no routine of that full name, one registered as "Daily" answers.
  std::vector<std::string> parts = SplitRegistryPath(full);
  if (!parts.empty())
    if (const Routine* r = find(scriptKey(parts.back()))) return r;
  return nullptr;
}

Variant TDravoScriptExecutor::runNamed(const std::string& full, const std::string& procedure, Variant& args,
                                       int mode) {
  if (TrimView(full).empty()) throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "скрипт не выбран");
  thread_local std::string lastSafe;  // the name last found safe: scripts run by the same name over and over
  if (full != lastSafe) {
    if (!IsSafeScriptName(full))
      throw EIllegalArgumentException("TDravoScriptExecutor", "Run", "недопустимый путь сценария \"" + full + "\"");
    // Stored only after the check has passed, so a refused name is checked and refused again each
    // time.
    lastSafe = full;
  }
  std::string name;
  TScriptRoutine routine;  // a copy: the routine may re-register names
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (const Routine* r = resolve(full)) {
      name = r->name;
      routine = r->routine;
    }
  }
  if (routine) {
    // Must stay outside the locked block above: NoteRun takes the same non-recursive mutex.
    NoteRun(name, mode);
    return routine(args);
  }
  Variant result;
  if (RunScript(full, procedure, args, mode, result)) return result;
  throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "скрипт \"" + full + "\" не найден");
}

void TDravoScriptExecutor::NoteRun(const std::string& script, int mode, int count) {
  // The journal keeps the latest runs only: a long-lived project runs
  // scripts without end (each run finding it full drops its older half).
  if (count <= 0) return;
  const TScriptRun run{script, mode};
  std::lock_guard<std::mutex> lock(lock_);
  // Adds in blocks what single runs would add one by one. With 2300 runs on an empty journal: 1000
  // fill it, then twice 500 are dropped and 500 added, then 500 are dropped and the last 300
  // added, leaving 800.
  for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
    if (runs_.size() >= kJournalSize) runs_.erase(runs_.begin(), runs_.begin() + kJournalSize / 2);
    const std::size_t n = std::min(left, kJournalSize - runs_.size());
    runs_.insert(runs_.end(), n, run);
    left -= n;
  }
}

Ptr<IDravoScriptExecutor2> NewRoutineScriptExecutor() {
  return Ptr<IDravoScriptExecutor2>(Make<TDravoScriptExecutor>());
}

Ptr<IDravoScriptExecutor2> NewDravoScriptExecutor() {
  // The pointer is loaded once, so a maker removed between the test and the call cannot turn it
  // into a null call. Setting a null maker brings the routine executor back.
  if (TDravoScriptExecutorMaker maker = g_maker.load()) return maker();
  return NewRoutineScriptExecutor();
}

void SetDravoScriptExecutorMaker(TDravoScriptExecutorMaker maker) { g_maker.store(maker); }

}  // namespace vt
