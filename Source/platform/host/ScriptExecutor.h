#pragma once
// The script executor of the host's script language. Scripts are native
// routines registered by name or, in executors that read the configuration
// registry (IDravoMacroSource), macros of that registry. A routine receives
// the argument array set on the executor (it may change it; callers read it
// back) and returns the script's result. A script is named by its registry
// folder and macro name ("folder\name"); a routine registered under the
// full name is found first, then one registered under the macro name alone,
// then the registry's macro of the full name. Names are compared ignoring
// case. A name that would leave the registry's root (a ".." or "." segment,
// a drive, a leading separator) raises EIllegalArgumentException and runs
// nothing. Running a script that nothing answers raises
// EDravoScriptNotFound; errors of a routine reach the caller unchanged.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

VT_DECLARE_EXCEPTION(EDravoScriptNotFound, EBaseException)

struct IRegistry;

// An error raised by a running script: its message, the macro it ran in
// (registry path, "<текст>" for a script given as text) and the line.
// The text is "Скрипт \"path\", строка N: message" (without the line when
// it is not known).
class EDravoScriptError : public EBaseException {
 public:
  EDravoScriptError(std::string scriptPath, int line, std::string scriptMessage);
  const std::string& ScriptPath() const noexcept { return path_; }
  int Line() const noexcept { return line_; }
  const std::string& ScriptMessage() const noexcept { return message_; }

 private:
  std::string path_;
  int line_;
  std::string message_;
};

// A run stopped by the time limit or by the host's cancel.
class EDravoScriptInterrupted : public EDravoScriptError {
 public:
  using EDravoScriptError::EDravoScriptError;
};

// True when a script's full name stays below the registry's root: not
// empty, no leading separator, no drive, no "." or ".." segment ("\" and
// "/" both count as separators here).
bool IsSafeScriptName(const std::string& fullName);

// Run modes of the executor.
inline constexpr int dravoRunNormal = 4096;
inline constexpr int dravoRunDebug = 4864;
// The host's table of run modes: entry 0 runs under the debugger (used while
// Shift is held), entry 1 runs normally.
inline constexpr int DravoRunModes[2] = {dravoRunDebug, dravoRunNormal};

using TScriptRoutine = std::function<Variant(Variant& args)>;
// Runs a script given as text (SetScriptText); receives the text and the
// argument array.
using TScriptTextRoutine = std::function<Variant(const std::string& text, Variant& args)>;

struct IDravoScriptExecutor : virtual IInterface {
  // Routines.
  virtual void RegisterRoutine(const std::string& name, TScriptRoutine routine) = 0;
  virtual bool UnregisterRoutine(const std::string& name) = 0;
  virtual bool HasRoutine(const std::string& name) = 0;
  virtual void SetTextRoutine(TScriptTextRoutine routine) = 0;

  // Set-up of one run: the argument array, the script chosen by registry
  // folder and macro name, by name alone, or given as text.
  virtual void SetParams(const Variant& args) = 0;
  virtual Variant GetParams() = 0;
  virtual void SetScript(const std::string& folder, const std::string& name) = 0;
  virtual void SelectScript(const std::string& name) = 0;
  virtual void SetScriptText(const std::string& text) = 0;
  // Forgets the chosen script and the result; the arguments become args.
  virtual void Reset(const Variant& args) = 0;
  // Runs the chosen script; its result is also kept for Result.
  virtual Variant Run(int mode) = 0;
  virtual Variant Result() = 0;
  // Opens the chosen script for editing (the editor hook of the host; the
  // request is kept when none is set). Raises EDravoScriptNotFound when no
  // script is chosen.
  virtual void EditScript(int how) = 0;
};

// Second version: one call with the script's full name.
struct IDravoScriptExecutor2 : virtual IDravoScriptExecutor {
  virtual Variant Exec(const std::string& fullName, const Variant& args, int mode) = 0;
};

// What the executor recorded (for checks).
struct TScriptRun {
  std::string script;  // the name the routine was found under, or "<text>"
  int mode = 0;
};

struct IDravoScriptJournal : virtual IInterface {
  // The latest runs (at most a thousand), oldest first.
  virtual const std::vector<TScriptRun>& Runs() = 0;
  virtual const std::vector<std::string>& EditRequests() = 0;
  virtual void SetEditor(std::function<void(const std::string& folder, const std::string& name, int how)> editor) = 0;
};

// Executors that run the macros of the configuration registry.
struct IDravoMacroSource : virtual IInterface {
  virtual void SetRegistry(Ptr<IRegistry> registry) = 0;
  virtual Ptr<IRegistry> Registry() = 0;
};

// Limits of a run.
struct IDravoRunControl : virtual IInterface {
  // Longest run in milliseconds (0: no limit); a longer run is interrupted
  // and raises EDravoScriptInterrupted.
  virtual void SetTimeLimit(int milliseconds) = 0;
  virtual int TimeLimit() = 0;
  // Interrupts the runs of this executor now going on (on any thread).
  virtual void Cancel() = 0;
};

// The routine executor. Executors of real script languages derive from it:
// routines stay first, then the two hooks answer.
class TDravoScriptExecutor : public TBaseObject,
                             public virtual IDravoScriptExecutor2,
                             public virtual IDravoScriptJournal {
 public:
  void RegisterRoutine(const std::string& name, TScriptRoutine routine) override;
  bool UnregisterRoutine(const std::string& name) override;
  bool HasRoutine(const std::string& name) override;
  void SetTextRoutine(TScriptTextRoutine routine) override { textRoutine_ = std::move(routine); }

  void SetParams(const Variant& args) override { params_ = args; }
  Variant GetParams() override { return params_; }
  void SetScript(const std::string& folder, const std::string& name) override;
  void SelectScript(const std::string& name) override;
  void SetScriptText(const std::string& text) override;
  void Reset(const Variant& args) override;
  Variant Run(int mode) override;
  Variant Result() override { return result_; }
  void EditScript(int how) override;
  Variant Exec(const std::string& fullName, const Variant& args, int mode) override;

  const std::vector<TScriptRun>& Runs() override { return runs_; }
  const std::vector<std::string>& EditRequests() override { return edits_; }
  void SetEditor(std::function<void(const std::string&, const std::string&, int)> editor) override {
    editor_ = std::move(editor);
  }

 protected:
  // Runs the script of the full name (a procedure of it when procedure is
  // not empty) with args; false when the executor has no such script. A
  // script that is found is noted in the journal (NoteRun) before it runs.
  virtual bool RunScript(const std::string& fullName, const std::string& procedure, Variant& args, int mode,
                         Variant& result) {
    return false;
  }
  // Runs a script given as text (noting it as "<text>"); false when the
  // executor cannot.
  virtual bool RunText(const std::string& text, Variant& args, int mode, Variant& result) { return false; }
  // Adds a run to the journal (count runs of the same script in a row:
  // the journal ends as after as many single runs).
  void NoteRun(const std::string& script, int mode, int count = 1);

 private:
  struct Routine {
    std::string name, key;
    TScriptRoutine routine;
  };
  const Routine* find(const std::string& key) const;
  // The routine of folder\name, else of the name's last part; nil when none.
  const Routine* resolve(const std::string& full) const;
  Variant runNamed(const std::string& full, const std::string& procedure, Variant& args, int mode);
  static constexpr std::size_t kJournalSize = 1000;

  std::mutex lock_;  // routines and journal: Exec may run on several threads
  std::vector<Routine> routines_;
  TScriptTextRoutine textRoutine_;
  std::string folder_, name_, procedure_, text_;
  bool hasText_ = false;
  Variant params_, result_;
  std::vector<TScriptRun> runs_;
  std::vector<std::string> edits_;
  std::function<void(const std::string&, const std::string&, int)> editor_;
};

// The project's executor: the one the installed maker makes (the script
// engine installs its own when it is loaded), else a routine executor.
Ptr<IDravoScriptExecutor2> NewDravoScriptExecutor();
// A routine executor whatever maker is installed.
Ptr<IDravoScriptExecutor2> NewRoutineScriptExecutor();
using TDravoScriptExecutorMaker = Ptr<IDravoScriptExecutor2> (*)();
void SetDravoScriptExecutorMaker(TDravoScriptExecutorMaker maker);

}  // namespace vt
