#pragma once
// The script executor of the host's script language. Here scripts are
// native routines registered by name: a routine receives the argument array
// set on the executor (it may change it; callers read it back) and returns
// the script's result. A script is named by its registry folder and macro
// name ("folder\name"); a routine registered under the full name is found
// first, then one registered under the macro name alone. Names are compared
// ignoring case. Running a script that no routine answers raises
// EDravoScriptNotFound; errors of a routine reach the caller unchanged.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

VT_DECLARE_EXCEPTION(EDravoScriptNotFound, EBaseException)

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
  virtual const std::vector<TScriptRun>& Runs() = 0;
  virtual const std::vector<std::string>& EditRequests() = 0;
  virtual void SetEditor(std::function<void(const std::string& folder, const std::string& name, int how)> editor) = 0;
};

Ptr<IDravoScriptExecutor2> NewDravoScriptExecutor();

}  // namespace vt
