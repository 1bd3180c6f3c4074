#pragma once
// The JavaScript engine behind the script executor: one engine per thread,
// made on the thread's first run and reused by every later run.
//
// What a script sees:
// - its text runs as the body of a function; "return" at its top level ends
//   the run with that value as the script's result. A text that is no
//   function body of its own (one that would close that function) is a
//   syntax error, found before any of it runs;
// - the time limit and a cancel stop a run anywhere, also in a catch or
//   finally block that goes back into the work that failed; runs nested on
//   one thread (scripts performing controllers whose scripts …) go at most
//   32 deep;
// - "Аргументы": the argument array (elements the script changes go back to
//   the caller after a successful run), "Параметры": its element 1; the
//   body's own "arguments" are the array's elements too;
// - every name the script does not declare itself resolves first to the
//   declarations of the script modules (their global functions and
//   constants, and one object per module under its class name), then to the
//   entries of element 1 when that is a parameter bag, a variables object or
//   an object with named properties: "Результат = 5" sets the entry
//   "Результат". Reading a name found nowhere gives undefined. Element 1 of
//   any other kind leaves the run a bag of its own;
// - when a procedure is chosen and the text declares a function of that
//   name, the function is called after the body with the argument array's
//   elements 1.. as its arguments, and its answer is the result;
// - objects cross by late binding: their members are read, assigned and
//   called by name (names ignore case, Cyrillic included); a bag's entries
//   are its members; a module object's members are its type's declarations;
// - "Ссылка(value)" makes a cell for by-reference arguments: a member that
//   writes such an argument back leaves the new value in its "Значение";
// - values: undefined = empty, null = Null, numbers (integral ones come back
//   as integers), booleans, strings, Date = date, arrays, objects; a plain
//   object handed back becomes a parameter bag of its own properties.
// The engine offers no file, process or network access.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"
#include "platform/script/DravoModules.h"

namespace vt {

// The script modules of one executor with what they declared.
struct TScriptModuleSet {
  struct Entry {
    std::string ClassName;
    Ptr<IDravoModule> Module;
    TDravoModuleDecl Decl;
  };
  std::vector<Entry> Modules;
  // Unique to this set as it stands: taken anew whenever Modules change,
  // so that what an engine worked out from the modules can be kept.
  std::uint64_t Generation = NextGeneration();
  void Changed() { Generation = NextGeneration(); }
  static std::uint64_t NextGeneration();
};

struct TScriptRunRequest {
  std::string Path;       // the macro's registry path (errors name it)
  std::string Text;       // the JavaScript text
  // A number naming the text for good (never given to another text), so
  // that the engine finds what it compiled without comparing texts; 0: none.
  std::uint64_t TextId = 0;
  std::string Procedure;  // a function of the text to call after the body, or empty
  int TimeLimitMs = 0;    // 0: no limit
  const void* Owner = nullptr;  // whose Cancel stops the run
  const TScriptModuleSet* Modules = nullptr;
  bool Trace = false;  // log the start and end of the run
};

// Runs the script on this thread's engine. args is the argument array
// (changed elements are written back after a successful run). Raises
// EDravoScriptError for an error of the script (message, path, line),
// EDravoScriptInterrupted when the time limit or a cancel stopped it (also
// when the stop came as the script ended: a stopped run never succeeds).
Variant RunJavaScript(const TScriptRunRequest& request, Variant& args);

// The calls of the modules' functions this thread's engines served
// themselves so far (IDravoInlineCalls), as noted in the journals.
std::uint64_t ScriptCallsServedInEngine();

// Drops this thread's engine (the next run makes a new one).
void ReleaseThreadScriptEngine();

// Makes the process's Qt application object when there is none yet (the
// engine needs one): through the installed maker when there is one (the
// screens need a widget application and install theirs), else, or when
// that maker fails, a plain core application. The C library's locale is
// left as it was.
void EnsureQtApplication();
using TQtApplicationMaker = void (*)();
void SetQtApplicationMaker(TQtApplicationMaker maker);

}  // namespace vt
