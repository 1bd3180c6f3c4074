#pragma once
// The project's script executor: routines registered by name first (as the
// routine executor), then the macros of the configuration registry, whose
// text is JavaScript run by this thread's engine (see ScriptEngine.h for
// what a script sees). A macro is an item of the script kind (7); its full
// name is its registry path, "folder\name". Script modules registered for
// the process (RegisterDravoModuleClass) or added to the executor declare
// their vocabulary to it before its first run.
//
// Loading the platform installs this executor as the project's
// (NewDravoScriptExecutor).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/ScriptExecutor.h"
#include "platform/script/DravoModules.h"

namespace vt {

// The time limit of a new executor: five minutes.
inline constexpr int kDefaultScriptTimeLimitMs = 5 * 60 * 1000;

// The script modules of an executor.
struct IDravoModuleHost : virtual IInterface {
  // Adds a module under its class name (replacing one of the same name);
  // it declares itself at once. Errors of the declaration pass on.
  virtual void AddModule(const std::string& className, Ptr<IDravoModule> module) = 0;
  // Class names of the executor's modules, the process's classes included.
  virtual std::vector<std::string> ModuleNames() = 0;
  // What the module of the class declared; nil when there is none.
  virtual const TDravoModuleDecl* ModuleDeclaration(const std::string& className) = 0;
};

// What a run of a macro by its full name would be, for a caller that runs
// its text itself (a script controller called from a script in the
// caller's engine): the same macro, the same journal.
struct IDravoMacroRuns : virtual IInterface {
  // The macro Exec would run for the full name: its path as errors name
  // it, its text and the number the engine knows the text by. False when
  // a routine answers the name, the name is not safe or the registry holds
  // no macro there.
  virtual bool FindMacro(const std::string& fullName, std::string& path, std::string& text,
                         std::uint64_t& textId) = 0;
  // A number that changes whenever the routines or the registry set on the
  // executor change (what FindMacro answered holds while it stays and no
  // registry of the process changed).
  virtual std::uint64_t Changes() = 0;
  // Notes count runs of the full name in the journal, as Exec notes each.
  virtual void NoteRuns(const std::string& fullName, int mode, int count) = 0;
  // The owner of the executor's runs (TScriptRunRequest::Owner).
  virtual const void* RunOwner() = 0;
};

// A JavaScript executor reading its macros from the registry (which may be
// set later through IDravoMacroSource).
Ptr<IDravoScriptExecutor2> NewJsScriptExecutor(Ptr<IRegistry> registry = nullptr);

// The macro's text when the registry holds a macro item (kind 7) at the
// full name "folder\name"; false otherwise.
bool ReadRegistryMacro(IRegistry* registry, const std::string& fullName, std::string& text);

}  // namespace vt
