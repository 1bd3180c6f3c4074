// The host program. It loads the two deliverables into one process, as the
// workplace application did, and runs their work from the command line.

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <functional>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "apps/ComCommands.h"
#include "apps/HostDeref.h"
#include "apps/HostImport.h"
#include "apps/HostExport.h"
#include "apps/HostJobs.h"
#include "apps/HostFormulas.h"
#include "apps/HostSolver.h"
#include "apps/HostCalc.h"
#include "apps/HostCheck.h"
#include "apps/HostLinks.h"
#include "apps/HostLocks.h"
#include "apps/HostJump.h"
#include "apps/HostParams.h"
#include "apps/HostOptions.h"
#include "apps/HostPool.h"
#include "apps/HostRegister.h"
#include "apps/HostShow.h"
#include "apps/HostVersions.h"
#include "apps/HostAutomation.h"
#include "apps/ScriptCommand.h"
#include "lib/com/LibraryEntry.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Guid.h"
#include "platform/controls/DrawingApplication.h"
#include "platform/controls/Forms.h"
#include "lib/amendments/TruncTableDataEntry.h"
#include "lib/amendments/TruncBalanceEntry.h"
#include "lib/amendments/TruncTableEditEntry.h"
#include "lib/amendments/TruncTableEntry.h"
#include "lib/layer/LayerInfoEntry.h"
#include "lib/dataaccess/LayerLinksEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/referencedata/RequestEditEntry.h"
#include "lib/layer/PendingNamesEntry.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Log.h"
#include "platform/core/UserErrors.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/core/ObjectFactory.h"
#include "platform/db/Database.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Registry.h"
#include "platform/servers/Servers.h"
#include "platform/text/Text.h"

namespace {

// Runs one vantor command from its arguments to the exit code. main settles help, version and
// command-line mistakes itself, then loads two shared libraries and passes them to a job looked up
// by command name. A typical job finds its entry point with dlsym, opens the project, hands over
// plain pointers with a callback that collects texts, closes the project and prints what was
// collected. Exit codes are 2 for a refused command line, 1 for a failed job and 128 plus the
// number for a signal. The signal watcher has to start before any other thread, and the libraries
// are finalized after the job.
constexpr const char* kVersion = "0.1.0";

// Finds the folder of the running executable through /proc, so the libraries beside it are found
// whatever the current directory is. "/opt/app/vantor" gives "/opt/app"; "/vantor" gives an empty
// text, to which LoadLibrary adds "/" and so still gets a right path. When the link cannot be read
// the result is ".", the current directory.
std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero and returns the number of bytes it stored, so the string
  // is built from the buffer and that count.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// A library opened by LoadLibrary. A null handle means it was not loaded, and FinalizeLibrary then
// does nothing. The struct has no destructor, so copying it or leaving its scope neither closes
// nor finalizes the library.
struct LoadedLibrary {
  void* handle = nullptr;
  std::string serverName;
};

// A job failure with a message for the user: a library or an entry point that is not there, or a
// start-up that failed. It is thrown out of the job to main, which prints it on one line and sets
// exit code 1; refusals of the command line return 2 instead and do not use it.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens dir/file, checks its entry points and initializes it; a failure at any step throws
// HostError. The result reaches the caller only after init has succeeded, so a library that failed
// to start leaves the caller's handle null and is not finalized later.
LoadedLibrary LoadLibrary(const std::string& dir, const std::string& file) {
  std::string path = dir + "/" + file;
  LoadedLibrary lib;
  // RTLD_NOW resolves the undefined symbols here, so an unresolved one fails the load with a
  // message instead of stopping a job halfway. RTLD_GLOBAL offers this library's symbols to
  // libraries loaded after it; main relies on the order libvantor.so, then liblayers.so.
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!lib.handle) throw HostError("cannot load " + path + ": " + dlerror());
  auto name = reinterpret_cast<VtLibraryServerNameFn>(dlsym(lib.handle, "VtLibraryServerName"));
  auto init = reinterpret_cast<VtLibraryInitializeFn>(dlsym(lib.handle, "VtLibraryInitialize"));
  // Both symbols are required, and they are tested before either is called, so a foreign shared
  // object is refused without running any of its entry points.
  if (!name || !init) throw HostError(path + " is not a library of this system (entry points missing)");
  // The name is read before init so that the message of a failed start can carry it.
  lib.serverName = name();
  if (init() != 0) throw HostError("library " + lib.serverName + " failed to start");
  return lib;
}

// Calls the library's finalizer if it has one; the symbol is optional here, unlike the two that
// LoadLibrary asks for. The handle is not closed, so the library's code and data stay mapped until
// the process ends.
void FinalizeLibrary(LoadedLibrary& lib) {
  if (!lib.handle) return;
  if (auto fin = reinterpret_cast<VtLibraryFinalizeFn>(dlsym(lib.handle, "VtLibraryFinalize"))) fin();
}

// Starts the layers manager over the project and lists what its start-up
// registered: factories, named objects and the registration routines run.
void PrintManagerInfo(const vt::host::HostOptions& o, LoadedLibrary& vantor, vt::IProject& project) {
  auto info = reinterpret_cast<VtLayersManagerInfoFn>(dlsym(vantor.handle, "VtLayersManagerInfo"));
  if (!info) throw HostError("the Vantor library has no layers manager info entry point");
  // The index is the kind the callback reports: 0 the edition, 1 to 3 the lists titled below, 4
  // the log level, 5 the user, 6 the user's name, 7 the user's groups, 8 the reason there is no
  // user, 9 the tab-separated registered names. A new kind needs a larger array and a wider range
  // check in the callback.
  std::vector<std::string> items[10];
  char error[1024] = {0};
  int rc = info(
      static_cast<void*>(&project), o.edition,
      [](int kind, const char* text, void* ctx) {
        // The array is passed as a pointer to its first vector, hence the cast to a vector and not
        // to an array. Kinds outside 0 to 9 are dropped, which keeps the index inside the array.
        auto* r = static_cast<std::vector<std::string>*>(ctx);
        if (kind >= 0 && kind < 10) r[kind].emplace_back(text);
      },
      items, error, sizeof error);
  if (rc != 0) throw HostError(error);
  std::cout << "layers manager: started (edition " << (items[0].empty() ? "" : items[0][0]) << ")\n";
  std::cout << "log level: " << (items[4].empty() ? "" : items[4][0]) << "\n";
  // Indexed by kind, so the empty first entry only holds the place of kind 0, which was printed
  // above as the edition.
  const char* titles[] = {"", "factories", "named objects", "registration routines run"};
  for (int kind = 1; kind < 4; ++kind) {
    std::cout << titles[kind] << ": " << items[kind].size() << "\n";
    for (const auto& n : items[kind]) std::cout << "  " << n << "\n";
  }
  // A reason for having no user wins over a user text. When neither kind was reported, nothing is
  // printed about the user.
  if (!items[8].empty()) {
    std::cout << "current user: none (" << items[8][0] << ")\n";
  } else if (!items[5].empty()) {
    const std::string name = items[6].empty() ? std::string() : items[6][0];
    std::cout << "current user: " << items[5][0] << (name.empty() ? "" : " (" + name + ")") << "\n";
    std::cout << "user groups: " << items[7].size() << "\n";
    for (const auto& g : items[7]) std::cout << "  " << g << "\n";
  }
  // The registered names by kind: factory, kind, name and class.
  std::vector<std::vector<std::string>> names;
  for (const auto& line : items[9]) {
    std::vector<std::string> row = vt::Split(line, '\t', false, false);
    // Pads a short line with empty texts and cuts a long one to four cells. The grouping below
    // reads cells 0 and 1 without a check, and the table has four columns.
    row.resize(4);
    names.push_back(std::move(row));
  }
  // Grouped by kind within each factory, each group in registration order.
  std::map<std::string, std::size_t> factoryAt;
  // Numbers the factories in the order they first appear. emplace leaves an existing key alone, so
  // for rows of factories A, B, A, C the map holds A=0, B=1, C=2; the second A is ignored.
  for (const auto& row : names) factoryAt.emplace(row[0], factoryAt.size());
  // Compares by factory number and then by kind. The sort must be stable, because rows equal in
  // both have to keep their registration order. The lookups with [] add nothing to the map, since
  // the loop above has entered the factory of every row.
  std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
    const std::size_t fa = factoryAt[a[0]], fb = factoryAt[b[0]];
    return fa != fb ? fa < fb : a[1] < b[1];
  });
  std::cout << "registered names: " << names.size() << "\n";
  vt::host::PrintTable({"Factory", "Kind", "Name", "Class"}, names, std::cout);
}

// The classes of the layer-administration library's table that it does not
// serve yet: asked of the library itself, so a class it gains leaves the
// list without a change here.
void AddPendingComponentClasses(LoadedLibrary& layers, std::vector<std::vector<std::string>>& rows) {
  auto getClassObject = reinterpret_cast<VtDllGetClassObjectFn>(dlsym(layers.handle, "DllGetClassObject"));
  // The entry point is optional for this listing: without it no class can be asked for, and the
  // rows gathered so far stand as they are.
  if (!getClassObject) return;
  static const struct {
    const char* clsid;
    const char* className;
  } kClasses[] = {{"{0B634D9F-3324-4899-955F-EC92369AE730}", "TaxLayers"},
                  {"{F8CD2CB1-42F9-4FA4-9627-0E0753C536AD}", "TaxLayerHandBook"},
                  {"{61426807-E252-446A-AAEE-9FC961637075}", "TaxEnums"},
                  {"{9470AC61-80BE-4ADF-A98E-F3251D44F957}", "TaxLayerTasks"},
                  {"{DC47848F-48F9-439E-BE91-1A1C0A612630}", "TaxLayersLinear"}};
  // The COM result for a class that the library does not serve. As a signed int it is the negative
  // number -2147221231, the form in which the entry point returns it, so the comparison below is
  // between equal types.
  constexpr int kClassNotAvailable = static_cast<int>(0x80040111u);
  for (const auto& c : kClasses) {
    const vt::TGuid clsid = vt::TGuid::Parse(c.clsid);
    void* out = nullptr;
    const int hr = getClassObject(&clsid, &vt::IidOf<vt::IClassFactory>(), &out);
    // The class object is asked for just to see whether the library has it. When one comes back
    // its reference is released at once, so the question leaves nothing held.
    if (out) static_cast<vt::IInterface*>(out)->Release();
    // Only this result puts a class on the list. Success means the class is served, and a
    // different error is not taken as proof that it is still to come.
    if (hr == kClassNotAvailable)
      rows.push_back({"liblayers", std::string(layers.serverName) + "." + c.className, c.className});
  }
}

// info --pending: the registered names whose class is still to come.
int RunPendingNames(LoadedLibrary& vantor, LoadedLibrary& layers) {
  auto pending = reinterpret_cast<VtPendingNamesFn>(dlsym(vantor.handle, "VtPendingNames"));
  if (!pending) throw HostError("the Vantor library has no pending names entry point");
  // Filled from three places in turn: the Vantor library's names, the classes the layers library
  // refuses, and the layers library's own names. The callbacks copy the texts into strings, so
  // nothing here depends on the libraries' buffers after a call has returned.
  std::vector<std::vector<std::string>> rows;
  const int n = pending(
      [](const char* unit, const char* name, const char* className, void* ctx) {
        static_cast<std::vector<std::vector<std::string>>*>(ctx)->push_back({unit, name, className});
      },
      &rows);
  // A negative result is the failure; zero and above is accepted, and the number itself is not
  // used, since the rows were counted by the callback.
  if (n < 0) throw HostError("the pending names could not be listed");
  AddPendingComponentClasses(layers, rows);
  // The layer-administration library's own names still to come.
  if (auto own = reinterpret_cast<VtPendingNamesFn>(dlsym(layers.handle, "VtPendingNames")); own && own != pending) {
    // Reached only when the lookup in the layers library gave a function other than the one
    // already called. dlsym on a handle also searches that library's dependencies, so it can find
    // the same function again, and calling it twice would list each of its names twice.
    if (own(
            [](const char* unit, const char* name, const char* className, void* ctx) {
              static_cast<std::vector<std::vector<std::string>>*>(ctx)->push_back({unit, name, className});
            },
            &rows) < 0)
      throw HostError("the pending names of the layer-administration library could not be listed");
  }
  std::cout << "pending names: " << rows.size() << "\n";
  vt::host::PrintTable({"Unit", "Name", "Class"}, rows, std::cout);
  return 0;
}

// Prints the host's own facts and, when a database is given, a summary of the project and what the
// layers manager registered. With --pending it lists the outstanding names instead, and that path
// opens no database.
int RunInfo(const vt::host::HostOptions& o, LoadedLibrary& vantor, LoadedLibrary& layers) {
  if (o.pending) return RunPendingNames(vantor, layers);
  // The project is bound first: a database that cannot be opened fails the
  // job before anything is printed.
  vt::Ptr<vt::IProject> project;
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  // Without a database the project stays null. That is no error here, unlike in the other jobs:
  // the libraries and factories are still printed, followed by a hint to use --db.
  if (!config.Database.Database.empty()) project = vt::OpenDatabaseProject(config);
  std::cout << "Vantor host " << kVersion << "\n";
  std::cout << "libraries: " << vantor.serverName << ", " << layers.serverName << "\n";
  // Taken after both libraries have been initialized, since main loads them before it calls a job.
  auto names = vt::ObjectFactory().GetFactoryNames();
  std::cout << "factories registered: " << names.size() << "\n";
  for (auto& n : names) std::cout << "  " << n << "\n";
  if (project) {
    vt::host::PrintProjectSummary(*project, std::cout);
    PrintManagerInfo(o, vantor, *project);
    project = nullptr;  // closes the connection
  } else {
    std::cout << "no database (use --db PATH)\n";
  }
  return 0;
}

// Starts the layers manager of the Vantor library over the database and
// lists the aliases of the layers, then those of the accounting registers.
int RunLayers(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: layers needs a database (use --db PATH)\n";
    return 2;
  }
  auto aliases = reinterpret_cast<VtLayersManagerAliasesFn>(dlsym(vantor.handle, "VtLayersManagerAliases"));
  if (!aliases) throw HostError("the Vantor library has no layers manager entry point");
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  struct Out {
    std::string edition;
    std::vector<std::string> aliases, registers;
  } out;
  // Zeroed so that it reads as an empty text when the library writes nothing. Its size goes along
  // with it in the call, which tells the library how much room there is.
  char error[1024] = {0};
  // The lambda captures nothing, so it converts to the plain function pointer the entry point
  // takes; its state travels through the context pointer instead. Kind 0 sets the edition, kind 1
  // adds an alias, and every other kind adds a register.
  int rc = aliases(
      static_cast<void*>(project.get()), o.edition,
      [](int kind, const char* text, void* ctx) {
        auto* r = static_cast<Out*>(ctx);
        if (kind == 0) r->edition = text;
        else if (kind == 1) r->aliases.emplace_back(text);
        else r->registers.emplace_back(text);
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  // Looked at after the project has been released, so the connection is closed on the failing path
  // too. Nothing has gone to standard output at this point, so a failure leaves no half-printed
  // list.
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "edition: " << out.edition << "\n";
  std::cout << "aliases: " << out.aliases.size() << "\n";
  for (const auto& a : out.aliases) std::cout << "  " << a << "\n";
  // Accounting registers are layers of their own kind, opened by alias too.
  std::cout << "registers: " << out.registers.size() << "\n";
  for (const auto& a : out.registers) std::cout << "  " << a << "\n";
  return 0;
}

// Declared ahead because RunEditAmendmentTable uses it before its definition further down.
std::string WhereText(const vt::host::HostOptions& o);

// open ALIAS --amendment-table A [--sums S,...]: the layer as the
// amendments table of A with its operations' data laid in, in memory.
int RunOpenAmendmentTable(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: open --amendment-table takes one layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  // The entry point called below takes the alias, the amendments table number, the sums and the
  // edition. The options tested here have no place in that call, so they are refused instead of
  // being silently lost.
  if (!o.where.empty() || !o.ctx.empty() || o.raw || !o.fields.empty() || o.showId || !o.operations.empty() ||
      !o.amendments.empty() || o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o)) {
    std::cerr << "vantor: open --amendment-table goes with --sums only\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config;
  // Fills config as well as checking, so it has to run before the project is opened; false means
  // the command line was refused.
  if (!vt::host::NeedAliasAndDatabase(o, "open", config)) return 2;
  auto fn = reinterpret_cast<VtAmendmentTableOpenFn>(dlsym(vantor.handle, "VtAmendmentTableOpen"));
  if (!fn) throw HostError("the Vantor library has no amendments table entry point");
  struct Out {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
  } out;
  // The library reports a table cell by cell: kind 0 is a header cell, kind 1 a cell of the
  // current row, kind 2 ends the row. The calls 1 "a", 1 "b", 2 make one row of two cells. Other
  // kinds are ignored. The clear after the move matters because a moved-from vector may hold
  // anything.
  VtLayerRowSink sink = [](int kind, const char* text, void* ctx) {
    auto* r = static_cast<Out*>(ctx);
    if (kind == 0) r->header.emplace_back(text);
    else if (kind == 1) r->row.emplace_back(text);
    else if (kind == 2) r->rows.push_back(std::move(r->row)), r->row.clear();
  };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  // A null pointer for the sums says that --sums was not given, which the library can tell apart
  // from --sums with an empty text.
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.amendmentTable,
                    o.hasSums ? o.sums.c_str() : nullptr, sink, &out, error, sizeof error);
  // Released before the result is looked at, so success and failure both let go of the project.
  // The rows are copies held in out and can be printed afterwards.
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (amendments table of " << o.amendmentTable << ")\n";
  vt::host::PrintTable(out.header, out.rows, std::cout);
  return 0;
}

// edit ALIAS --amendment-table A --table-action ACTION [--column COLUMN]:
// the requests and operations of the table edited, each change saved.
int RunAmendmentTableAction(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // RunEditAmendmentTable has already made sure there is exactly one argument, which is why
  // o.args[0] is used below without a check. The options refused here select rows, set values or
  // name another target, and a table action takes none of these.
  if (!o.where.empty() || o.all || !o.set.empty() || o.newRecord || o.deleteRows || !o.operations.empty() ||
      !o.recordLink.empty()) {
    std::cerr << "vantor: edit --table-action goes with --column, --sums and --answer only\nTry 'vantor --help'.\n";
    return 2;
  }
  // append-request is the one action that can do without a column. The action's name is not
  // checked against a list here; it goes to the library as typed.
  if (o.tableAction != "append-request" && !o.hasColumn) {
    std::cerr << "vantor: edit --table-action " << o.tableAction << " needs --column COLUMN\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtAmendmentTableActionFn>(dlsym(vantor.handle, "VtAmendmentTableAction"));
  if (!fn) throw HostError("the Vantor library has no amendments table entry point");
  std::vector<std::string> lines;
  // The kind is ignored: each text becomes one output line, in the order reported.
  VtInfoSink sink = [](int, const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.amendmentTable,
                    o.hasSums ? o.sums.c_str() : nullptr, o.tableAction.c_str(), o.column.c_str(), sink, &lines,
                    error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    // The library's message may run over several lines; it is brought to one so that a failure is
    // a single line after the program's name.
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (amendments table of " << o.amendmentTable << ")\ndone: " << o.tableAction
            << "\n";
  for (const std::string& l : lines) std::cout << l << "\n";
  return 0;
}

// edit ALIAS --amendment-table A --new --set F=V ... --set COLUMN=V ...:
// a record inserted in the table's insertion mode, moved into the data of
// the operations it changes and saved there.
int RunInsertAmendmentTable(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // Selecting rows makes no sense for a record that does not exist yet, so --where and --all are
  // refused together with the other edit targets. The number of arguments was checked by the
  // caller.
  if (!o.where.empty() || o.all || o.deleteRows || !o.operations.empty() || !o.recordLink.empty()) {
    std::cerr << "vantor: edit --amendment-table --new goes with --set and --sums only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.set.empty()) {
    std::cerr << "vantor: edit needs at least one --set FIELD=VALUE\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtAmendmentTableInsertFn>(dlsym(vantor.handle, "VtAmendmentTableInsert"));
  if (!fn) throw HostError("the Vantor library has no amendments table entry point");
  // Turns the list of pairs into two parallel arrays, where fields[i] goes with values[i] and
  // Count() gives their length. The entry point gets bare pointers into them, so the object has to
  // live until the call returns.
  vt::host::WhereArgs set(o.set);
  std::vector<std::string> lines;
  VtInfoSink sink = [](int, const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.amendmentTable,
                    o.hasSums ? o.sums.c_str() : nullptr, set.fields.data(), set.values.data(), set.Count(), sink,
                    &lines, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  // The number of operations is the number of lines the library reported, so the sink has to
  // receive one line for each operation that took the record.
  std::cout << "layer: " << o.args[0] << " (amendments table of " << o.amendmentTable << ")\ninserted into: "
            << lines.size() << " operation(s)\n";
  for (const std::string& l : lines) std::cout << l << "\n";
  return 0;
}

// edit ALIAS --amendment-table A (--where F=V ... | --all) --set COLUMN=V:
// operation data columns written and saved into the operations' data.
int RunEditAmendmentTable(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // Has to come before the two hand-overs below: RunAmendmentTableAction and
  // RunInsertAmendmentTable both read o.args[0] without testing it.
  if (o.args.size() != 1) {
    std::cerr << "vantor: edit needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.hasTableAction) return RunAmendmentTableAction(o, vantor);
  // Reached only without --table-action, so a column given here has nothing to act on.
  if (o.hasColumn) {
    std::cerr << "vantor: edit --column goes with --table-action only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.newRecord) return RunInsertAmendmentTable(o, vantor);
  if (o.deleteRows || !o.operations.empty() || !o.recordLink.empty()) {
    std::cerr << "vantor: edit --amendment-table goes with --where, --all, --new, --set and --sums only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.set.empty()) {
    std::cerr << "vantor: edit needs at least one --set FIELD=VALUE\nTry 'vantor --help'.\n";
    return 2;
  }
  // Returns 0 to go on or an exit code to return as it is. It stands before the database is
  // opened, so a missing row selection costs no connection.
  if (int rc = vt::host::CheckRowSelection(o, "edit", "change")) return rc;
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtAmendmentTableEditFn>(dlsym(vantor.handle, "VtAmendmentTableEdit"));
  if (!fn) throw HostError("the Vantor library has no amendments table entry point");
  // Two uses of one type: where is built from the options' conditions, set from the list of new
  // values. Both must stay alive until the entry point returns.
  vt::host::WhereArgs where(o), set(o.set);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int changed = 0;
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.amendmentTable,
                    o.hasSums ? o.sums.c_str() : nullptr, where.fields.data(), where.values.data(), where.Count(),
                    set.fields.data(), set.values.data(), set.Count(), &changed, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  // Changing nothing is a failure only when conditions were given, since they then matched no row.
  // With --all on an empty layer the job succeeds and prints "saved rows: 0".
  if (changed == 0 && !o.where.empty()) {
    std::cerr << "vantor: " << vt::OneLineMessage("edit: no row of " + o.args[0] + " matches " + WhereText(o)) << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (amendments table of " << o.amendmentTable << ")\nsaved rows: " << changed
            << "\n";
  return 0;
}

// open BASIS --balancing-request R: the basis as the amendment balancing
// table's manager reaches it for request R, with its chain; nothing written.
int RunOpenBalancingTable(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: open --balancing-request takes one basis alias\nTry 'vantor --help'.\n";
    return 2;
  }
  // The call below passes just the edition, the alias and the request number, so an option that
  // picks rows, columns or another way of opening is refused. --amendment-table has to be among
  // them: RunOpen tests --balancing-request first, and without this refusal the table would be
  // dropped unnoticed.
  if (!o.where.empty() || !o.ctx.empty() || o.raw || !o.fields.empty() || o.showId || !o.operations.empty() ||
      !o.amendments.empty() || o.hasAmendmentTable || o.hasSums || o.recordLinks || !o.text.empty() || o.deref ||
      vt::host::HasVersionOptions(o)) {
    std::cerr << "vantor: open --balancing-request goes with no other option\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config;
  if (!vt::host::NeedAliasAndDatabase(o, "open", config)) return 2;
  auto fn = reinterpret_cast<VtBalancingTableOpenFn>(dlsym(vantor.handle, "VtBalancingTableOpen"));
  if (!fn) throw HostError("the Vantor library has no balancing table entry point");
  struct Out {
    std::vector<std::string> chain, mappings, header;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
  } out;
  // The same cell-by-cell protocol as in RunOpenAmendmentTable, with two kinds added: 3 is a line
  // of the chain and 4 a text of the basis mappings. These may come between the cells, as they go
  // to lists of their own.
  VtLayerRowSink sink = [](int kind, const char* text, void* ctx) {
    auto* r = static_cast<Out*>(ctx);
    if (kind == 0) r->header.emplace_back(text);
    else if (kind == 1) r->row.emplace_back(text);
    else if (kind == 2) r->rows.push_back(std::move(r->row)), r->row.clear();
    else if (kind == 3) r->chain.emplace_back(text);
    else if (kind == 4) r->mappings.emplace_back(text);
  };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.balancingRequest, sink, &out,
                    error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  std::cout << "basis: " << o.args[0] << " (balancing table of request " << o.balancingRequest << ")\nchain:\n";
  for (const std::string& line : out.chain) std::cout << "  " << line << "\n";
  // The mappings come as a pair, first the keys and then the sums. With any other number of texts
  // the line is left out, which also keeps both indexes valid.
  if (out.mappings.size() == 2)
    std::cout << "basis mappings: keys " << out.mappings[0] << "  sums " << out.mappings[1] << "\n";
  vt::host::PrintTable(out.header, out.rows, std::cout);
  return 0;
}

// Opens layers through the layers manager of the Vantor library and prints
// their rows, one after another on one connection; --where values reach the
// database as parameters. A layer that cannot be opened is reported and the
// others are still printed (exit 1).
int RunOpen(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // Tested before the hand-overs below, so --sums without a table is refused whichever way the
  // layer would have been opened.
  if (o.hasSums && !o.hasAmendmentTable) {
    std::cerr << "vantor: open --sums goes with --amendment-table only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.hasBalancingRequest) return RunOpenBalancingTable(o, vantor);
  if (o.hasAmendmentTable) return RunOpenAmendmentTable(o, vantor);
  // From here on come pairs of options that no single entry point can serve together. They are
  // refused before a library function is looked up, so a bad combination gives exit code 2 and
  // touches no database.
  if (!o.ctx.empty() && (o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open --ctx goes with --where only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.raw && (o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open --raw goes with --where and --ctx only\nTry 'vantor --help'.\n";
    return 2;
  }
  // --fold, --operation and --amendments each have an entry point of their own and exclude one
  // another: this test and the one on --amendments with --operation cover all three pairs. The
  // choice of the call in the loop below depends on that.
  if (!o.folds.empty() && (!o.operations.empty() || !o.amendments.empty())) {
    std::cerr << "vantor: open --fold does not go with --operation or --amendments\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.folds.empty() && (o.raw || o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open --fold goes with --where, --ctx, --fields and --id only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.operations.empty() && !o.amendments.empty()) {
    std::cerr << "vantor: open --amendments does not go with --operation\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.amendments.empty() && (o.raw || o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open --amendments goes with --where, --ctx, --fields and --id only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.operations.empty() && (o.raw || o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open --operation goes with --where, --ctx, --fields and --id only\nTry 'vantor --help'.\n";
    return 2;
  }
  // True when the output columns are chosen, by name or by adding the identifier. It selects an
  // entry point only when no fold, amendments or operation is given, since those calls take the
  // fields and the identifier flag themselves.
  const bool chosen = !o.fields.empty() || o.showId;
  if (chosen && (o.recordLinks || !o.text.empty() || o.deref || vt::host::HasVersionOptions(o))) {
    std::cerr << "vantor: open " << (o.showId ? "--id" : "--fields") << " goes with --where, --ctx and --raw only\n"
              << "Try 'vantor --help'.\n";
    return 2;
  }
  // These three hand-overs stand after the checks above, so the functions called can count on not
  // getting --raw, --ctx, --fields or --id alongside.
  if (o.recordLinks || !o.text.empty()) return vt::host::RunOpenLinksOrText(o, vantor.handle);
  if (o.deref) return vt::host::RunOpenDeref(o, vantor.handle);
  if (vt::host::HasVersionOptions(o)) return vt::host::RunOpenInVersion(o, vantor.handle);
  vt::TProjectConfig config;
  // Has to come before the resize(1) below, which would otherwise turn an empty list into one
  // empty alias.
  if (o.args.empty()) {
    std::cerr << "vantor: open needs the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  {
    // The shared check is run on a copy that holds just the first alias, while the loop further
    // down opens all of them. What is kept from it is config.
    vt::host::HostOptions one = o;
    one.args.resize(1);
    if (!vt::host::NeedAliasAndDatabase(one, "open", config)) return 2;
  }
  auto open = reinterpret_cast<VtLayerOpenRowsFn>(dlsym(vantor.handle, "VtLayerOpenRows"));
  if (!open) throw HostError("the Vantor library has no layer open entry point");
  // Parallel arrays for the C interface. The pointers refer to the strings inside o.where, which
  // is const and outlives the loop, so one pair of arrays serves every layer.
  std::vector<const char*> fields, values;
  for (const auto& [f, v] : o.where) {
    fields.push_back(f.c_str());
    values.push_back(v.c_str());
  }
  // One table of the output. The untitled section is the layer itself; a titled one is printed
  // under a "detail:" line.
  struct Section {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };
  struct Out {
    // Starts with one untitled section, so header cells and rows that come before any title have a
    // place to go and back() is valid from the first call.
    std::vector<Section> sections{1};
    std::vector<std::string> row;
  };
  // Kind 3 opens a new section, and the cells after it belong to that section. The calls 0 "A", 1
  // "x", 2, 3 "D", 0 "B" give an untitled table with one row, then a section "D" with the header B
  // and no rows. Unlike in the other sinks, any kind but 0, 1 and 3 ends the row.
  VtLayerRowSink sink = [](int kind, const char* text, void* ctx) {
    auto* r = static_cast<Out*>(ctx);
    if (kind == 3) r->sections.push_back({text, {}, {}});
    else if (kind == 0) r->sections.back().header.emplace_back(text);
    else if (kind == 1) r->row.emplace_back(text);
    else r->sections.back().rows.push_back(std::move(r->row)), r->row.clear();
  };
  // Context values by their whole names (--ctx) go in through the entry
  // point that takes them.
  vt::host::WhereArgs ctx(o.ctx);
  // The stored rows only (--raw) come through the entry point that skips
  // the data forming; it takes context values too.
  auto openInContext =
      o.raw ? reinterpret_cast<VtLayerOpenRowsInContextFn>(dlsym(vantor.handle, "VtLayerOpenStoredRows"))
      : o.ctx.empty()
          ? nullptr
          : reinterpret_cast<VtLayerOpenRowsInContextFn>(dlsym(vantor.handle, "VtLayerOpenRowsInContext"));
  // A null pointer is normal when neither --raw nor --ctx is given and the simpler call will do.
  // With one of them given it means that the library lacks the symbol, and going on would open the
  // layer without what the user asked for.
  if ((o.raw || !o.ctx.empty()) && !openInContext)
    throw HostError("the Vantor library has no layer open entry point");
  // Chosen columns (--fields) and the identifiers (--id) come through the
  // entry point that takes them.
  auto openChosen =
      chosen ? reinterpret_cast<VtLayerOpenChosenRowsFn>(dlsym(vantor.handle, "VtLayerOpenChosenRows")) : nullptr;
  if (chosen && !openChosen) throw HostError("the Vantor library has no layer open entry point");
  // The amendment rows of operations laid on the base rows.
  auto openAmended = o.operations.empty()
                         ? nullptr
                         : reinterpret_cast<VtLayerOpenAmendedRowsFn>(dlsym(vantor.handle, "VtLayerOpenAmendedRows"));
  if (!o.operations.empty() && !openAmended) throw HostError("the Vantor library has no amendment entry point");
  // The amendments of the register laid on through the described controller.
  auto openWithAmendments =
      o.amendments.empty()
          ? nullptr
          : reinterpret_cast<VtLayerOpenAmendedRowsFn>(dlsym(vantor.handle, "VtLayerOpenWithAmendments"));
  if (!o.amendments.empty() && !openWithAmendments)
    throw HostError("the Vantor library has no amendment entry point");
  // The operations' content folded in by their types' controllers.
  auto openFolded = o.folds.empty()
                        ? nullptr
                        : reinterpret_cast<VtLayerOpenAmendedRowsFn>(dlsym(vantor.handle, "VtLayerOpenFolded"));
  if (!o.folds.empty() && !openFolded) throw HostError("the Vantor library has no amendment entry point");
  // One project for all the aliases: each layer is opened over the same connection, which is
  // closed after the loop.
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  // The script of the amendments' controller, and the scripts of the
  // configuration a layer's open runs (an aspect its context asks for),
  // meet layers with their component face, as run-script's scripts do.
  std::unique_ptr<vt::host::THostLayersMan> projectLayersMan;
  // Made before the loop and kept outside it, so one object is there while each of the layers is
  // opened.
  if (openWithAmendments || !o.config.empty())
    projectLayersMan = std::make_unique<vt::host::THostLayersMan>(project, config.Database.Database);
  // Becomes 1 once a layer has failed and is not set back, so the exit code tells of a failure
  // even when later layers were printed.
  int result = 0;
  for (std::size_t i = 0; i < o.args.size(); ++i) {
    const std::string& alias = o.args[i];
    // Fresh for each alias, so rows already received from a layer that then failed, and its error
    // text, cannot appear under the next one.
    Out out;
    char error[1024] = {0};
    // The order of these tests matters, as several pointers can be set at once. --fold with --id
    // sets both openFolded and openChosen; the folded call must win, and it gets the identifier
    // flag as a parameter. In the same way --raw with --fields sets openChosen and openInContext,
    // and the chosen call takes the raw flag. The plain open is left for a command with none of
    // these options.
    int rc = openFolded
                 ? openFolded(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(),
                              values.data(), static_cast<int>(fields.size()), ctx.fields.data(), ctx.values.data(),
                              ctx.Count(), o.fields.c_str(), o.showId ? 1 : 0, o.folds.data(),
                              static_cast<int>(o.folds.size()), sink, &out, error, sizeof error)
             : openWithAmendments
                 ? openWithAmendments(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(),
                                      values.data(), static_cast<int>(fields.size()), ctx.fields.data(),
                                      ctx.values.data(), ctx.Count(), o.fields.c_str(), o.showId ? 1 : 0,
                                      o.amendments.data(), static_cast<int>(o.amendments.size()), sink, &out, error,
                                      sizeof error)
             : openAmended
                 ? openAmended(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(),
                               values.data(), static_cast<int>(fields.size()), ctx.fields.data(), ctx.values.data(),
                               ctx.Count(), o.fields.c_str(), o.showId ? 1 : 0, o.operations.data(),
                               static_cast<int>(o.operations.size()), sink, &out, error, sizeof error)
             : openChosen
                 ? openChosen(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(), values.data(),
                              static_cast<int>(fields.size()), ctx.fields.data(), ctx.values.data(), ctx.Count(),
                              o.fields.c_str(), o.showId ? 1 : 0, o.raw ? 1 : 0, sink, &out, error, sizeof error)
             : openInContext
                 ? openInContext(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(),
                                 values.data(), static_cast<int>(fields.size()), ctx.fields.data(), ctx.values.data(),
                                 ctx.Count(), sink, &out, error, sizeof error)
                 : open(static_cast<void*>(project.get()), o.edition, alias.c_str(), fields.data(), values.data(),
                        static_cast<int>(fields.size()), sink, &out, error, sizeof error);
    if (rc != 0) {
      // Standard output is buffered while standard error is not. Flushing first keeps the message
      // after the layers printed before it when both go to one terminal.
      std::cout.flush();
      // The alias is put in front only when several were asked for, since with one there is no
      // doubt which layer failed.
      std::cerr << "vantor: " << (o.args.size() > 1 ? alias + ": " : std::string()) << error << "\n";
      result = 1;
      continue;
    }
    if (i > 0) std::cout << "\n";
    std::cout << "layer: " << alias << (o.raw ? " (stored rows)" : "") << "\n";
    for (const auto& section : out.sections) {
      if (!section.title.empty()) std::cout << "\ndetail: " << section.title << "\n";
      vt::host::PrintTable(section.header, section.rows, std::cout);
    }
  }
  project = nullptr;  // closes the connection
  return result;
}

// Output of the information entry points: a table and note lines.
struct InfoOut {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::vector<std::string> notes;
  // A static function without captured state, so its address fits the plain callback type of the
  // entry points. Kinds 0 to 2 build the table as in the other sinks; every other kind is a note,
  // printed under the table. The caller passes the InfoOut as the context pointer.
  static void Sink(int kind, const char* text, void* ctx) {
    auto* r = static_cast<InfoOut*>(ctx);
    if (kind == 0) r->header.emplace_back(text);
    else if (kind == 1) r->row.emplace_back(text);
    else if (kind == 2) r->rows.push_back(std::move(r->row)), r->row.clear();
    else r->notes.emplace_back(text);
  }
};

// enums [NAME], fields ALIAS [--context C], entities ALIAS [--where F=V].
int RunInfoCommand(const std::string& command, const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // Of the three commands served here only enums works without a layer; its argument is an
  // optional name. This one flag decides the check of the arguments and whether the layer line is
  // printed at the end.
  const bool needsAlias = command != "enums";
  if ((needsAlias && o.args.size() != 1) || (!needsAlias && o.args.size() > 1)) {
    std::cerr << "vantor: " << command << (needsAlias ? " needs one argument, the layer alias" : " takes at most one name")
              << "\nTry 'vantor --help'.\n";
    return 2;
  }
  // The message can name fields outright: UnusedOption has already refused --sums for enums and
  // entities before the job was started.
  if (o.hasSums && !o.hasAmendmentTable) {
    std::cerr << "vantor: fields --sums goes with --amendment-table only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.hasAmendmentTable && o.hasContext) {
    std::cerr << "vantor: fields --amendment-table does not go with --context\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: " << command << " needs a database (use --db PATH)\n";
    return 2;
  }
  InfoOut out;
  char error[1024] = {0};
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  // Overwritten by whichever branch runs; starting from 1 makes a path that called nothing count
  // as a failure.
  int rc = 1;
  if (command == "enums") {
    auto fn = reinterpret_cast<VtLayerEnumsFn>(dlsym(vantor.handle, "VtLayerEnums"));
    if (!fn) throw HostError("the Vantor library has no enumerations entry point");
    // Without a name a null pointer goes in, which the library can tell from a name that is empty.
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args.empty() ? nullptr : o.args[0].c_str(), &InfoOut::Sink,
            &out, error, sizeof error);
  } else if (command == "fields" && o.hasAmendmentTable) {
    auto fn = reinterpret_cast<VtAmendmentTableFieldsFn>(dlsym(vantor.handle, "VtAmendmentTableFields"));
    if (!fn) throw HostError("the Vantor library has no amendments table entry point");
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.amendmentTable,
            o.hasSums ? o.sums.c_str() : nullptr, &InfoOut::Sink, &out, error, sizeof error);
  } else if (command == "fields") {
    auto fn = reinterpret_cast<VtLayerFieldsFn>(dlsym(vantor.handle, "VtLayerFields"));
    if (!fn) throw HostError("the Vantor library has no fields entry point");
    // As with the sums above, a null context means that --context was not given, not that it was
    // empty.
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.hasContext ? o.context.c_str() : nullptr,
            &InfoOut::Sink, &out, error, sizeof error);
  } else {
    // This branch is entities: main calls the function for enums, fields and entities alone, and
    // the first two are handled above.
    auto fn = reinterpret_cast<VtLayerEntitiesFn>(dlsym(vantor.handle, "VtLayerEntities"));
    if (!fn) throw HostError("the Vantor library has no entities entry point");
    std::vector<const char*> fields, values;
    for (const auto& [f, v] : o.where) {
      fields.push_back(f.c_str());
      values.push_back(v.c_str());
    }
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), fields.data(), values.data(),
            static_cast<int>(fields.size()), &InfoOut::Sink, &out, error, sizeof error);
  }
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  if (needsAlias) std::cout << "layer: " << o.args[0] << "\n";
  vt::host::PrintTable(out.header, out.rows, std::cout);
  for (const auto& n : out.notes) std::cout << n << "\n";
  return 0;
}

// A display the user looks at (not the offscreen or minimal platform).
bool HasRealDisplay() {
  // A variable that is set but empty counts as not set, so DISPLAY="" means no display.
  auto set = [](const char* n) {
    const char* v = std::getenv(n);
    return v && *v;
  };
  // The platform variable can only rule a display out. With another platform named in it the
  // answer still depends on DISPLAY or WAYLAND_DISPLAY, so QT_QPA_PLATFORM=xcb without either of
  // them gives false.
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
    const std::string p(platform);
    if (p == "offscreen" || p == "minimal" || p == "vnc") return false;
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The --where conditions as typed: "--where F=V --where G=W".
std::string WhereText(const vt::host::HostOptions& o) {
  std::string text;
  for (const auto& [f, v] : o.where) text += (text.empty() ? "--where " : " --where ") + f + "=" + v;
  return text;
}

// edit ALIAS --delete (--where F=V | --all): deletes the rows found when the
// layer allows it, and saves the layer.
int RunDeleteRows(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // RunEdit has checked the number of arguments and that there is at most one operation, so the
  // code below uses args[0] freely and operations[0] whenever the list is not empty.
  if (!o.set.empty() || o.newRecord) {
    std::cerr << "vantor: edit --delete takes no " << (o.newRecord ? "--new" : "--set") << "\n";
    return 2;
  }
  if (int rc = vt::host::CheckRowSelection(o, "edit --delete", "delete")) return rc;
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto remove = reinterpret_cast<VtLayerDeleteRecordsFn>(dlsym(vantor.handle, "VtLayerDeleteRecords"));
  if (!remove) throw HostError("the Vantor library has no record delete entry point");
  // With --operation the deletion goes through the amendments of that operation instead of the
  // layer's own rows, and that needs another entry point. The null pointer is also what selects
  // the call further down.
  auto removeUnder = o.operations.empty() ? nullptr
                                          : reinterpret_cast<VtLayerDeleteAmendmentsFn>(
                                                dlsym(vantor.handle, "VtLayerDeleteAmendments"));
  if (!o.operations.empty() && !removeUnder) throw HostError("the Vantor library has no amendment entry point");
  vt::host::WhereArgs where(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int deleted = 0;
  int rc = removeUnder ? removeUnder(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(),
                                     where.fields.data(), where.values.data(), where.Count(), o.operations[0],
                                     &deleted, error, sizeof error)
                       : remove(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), where.fields.data(),
                                where.values.data(), where.Count(), &deleted, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  // Conditions that matched nothing are reported as a failure with exit code 1, so a mistyped
  // value does not pass for a deletion. With --all on an empty layer the result is "deleted rows:
  // 0" and success.
  if (deleted == 0 && !o.where.empty()) {
    std::cerr << "vantor: " << vt::OneLineMessage("edit --delete: no row of " + o.args[0] + " matches " + WhereText(o))
              << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\ndeleted rows: " << deleted << "\n";
  return 0;
}

// edit ALIAS --request ACC,NUM ...: the handbook edited inside a request,
// its header saved with the change records.
int RunEditInRequest(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  if (o.hasAmendmentTable || !o.operations.empty() || !o.recordLink.empty()) {
    std::cerr << "vantor: edit --request takes no "
              << (o.hasAmendmentTable ? "--amendment-table" : !o.operations.empty() ? "--operation" : "--record-link")
              << "\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.size() != 1) {
    std::cerr << "vantor: edit needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  // Counts how many of the three actions were asked for. 0 is allowed and means setting values in
  // rows that are already there; --new with --undo gives 2 and is refused.
  const int actions = (o.newRecord ? 1 : 0) + (o.deleteRows ? 1 : 0) + (o.undo ? 1 : 0);
  if (actions > 1) {
    std::cerr << "vantor: edit --request takes one of --new, --delete and --undo\nTry 'vantor --help'.\n";
    return 2;
  }
  if ((o.deleteRows || o.undo) && !o.set.empty()) {
    std::cerr << "vantor: edit " << (o.undo ? "--undo" : "--delete") << " takes no --set\n";
    return 2;
  }
  // Values are needed for a new record and for the plain change. Deleting and undoing work without
  // them, and the test before has refused --set for both.
  if ((o.newRecord || actions == 0) && o.set.empty()) {
    std::cerr << "vantor: edit needs at least one --set FIELD=VALUE\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.newRecord && (!o.where.empty() || o.all)) {
    std::cerr << "vantor: edit --new takes no " << (o.all ? "--all" : "--where") << "\n";
    return 2;
  }
  // A new record selects no rows. Changing, deleting and undoing all have to say which rows are
  // meant, and a nonzero result is the exit code to return.
  if (!o.newRecord)
    if (int rc = vt::host::CheckRowSelection(o, "edit", "change")) return rc;
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtRequestEditRecordsFn>(dlsym(vantor.handle, "VtRequestEditRecords"));
  if (!fn) throw HostError("the Vantor library has no request edit entry point");
  // At most one of the flags is set by now, so the order of the tests changes nothing; with none
  // set the action is the plain change.
  const int action = o.newRecord ? vtRequestNew : o.deleteRows ? vtRequestDelete : o.undo ? vtRequestUndo : vtRequestSet;
  vt::host::WhereArgs where(o), set(o.set);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int changed = 0;
  // An empty account goes in as a null pointer. Conditions and values are both passed for each
  // action: for a new record the conditions are empty, for a deletion or an undo the values are.
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(),
                    o.requestAccount.empty() ? nullptr : o.requestAccount.c_str(), o.requestNumber,
                    where.fields.data(), where.values.data(), where.Count(), set.fields.data(), set.values.data(),
                    set.Count(), action, &changed, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  // As in the other edits, no change with conditions given is a failure. The message adds the
  // request's number, because a row may well be in the handbook and yet not be found inside this
  // request.
  if (changed == 0 && !o.where.empty()) {
    std::cerr << "vantor: "
              << vt::OneLineMessage("edit: no row of " + o.args[0] + " in request " + std::to_string(o.requestNumber) +
                                    " matches " + WhereText(o))
              << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\nrequest: " << o.requestAccount << "," << o.requestNumber << "\n"
            << (o.newRecord ? "new records: " : o.deleteRows ? "deleted rows: " : o.undo ? "undone rows: " : "saved rows: ")
            << changed << "\n";
  return 0;
}

// edit ALIAS --request ACC,NUM ... --accept: the requests accepted into
// the handbook.
int RunAcceptRequests(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  // Acceptance works on requests as a whole, so options that pick rows, set values or choose
  // another action are refused. RunEdit has checked that --request was given.
  if (o.newRecord || o.deleteRows || o.undo || !o.set.empty() || !o.where.empty() || o.all || o.hasAmendmentTable ||
      !o.operations.empty() || !o.recordLink.empty()) {
    std::cerr << "vantor: edit --accept takes --request only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.size() != 1) {
    std::cerr << "vantor: edit needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtRequestAcceptFn>(dlsym(vantor.handle, "VtRequestAccept"));
  if (!fn) throw HostError("the Vantor library has no request acceptance entry point");
  // Parallel arrays: accounts[i] and numbers[i] describe one request, in the order given on the
  // command line. The account pointers refer into o.requests and stay valid for the call.
  std::vector<const char*> accounts;
  std::vector<long long> numbers;
  for (const auto& [acc, num] : o.requests) {
    accounts.push_back(acc.c_str());
    numbers.push_back(num);
  }
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int applied = 0;
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), accounts.data(), numbers.data(),
                    static_cast<int>(numbers.size()), &applied, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << vt::OneLineMessage(error) << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\nrequests: " << numbers.size() << "\naccepted rows: " << applied << "\n";
  return 0;
}

// Sorts out the kinds of edit and does the plain ones itself. The order is part of the logic:
// acceptance, editing inside a request, the amendments table, record links, deletion, a new
// record, and last the change of selected rows. The functions handed the work rely on checks made
// here, such as the single argument and the single operation that RunDeleteRows takes for granted.
int RunEdit(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  if (o.accept && !o.hasRequest) {
    std::cerr << "vantor: edit --accept goes with --request\nTry 'vantor --help'.\n";
    return 2;
  }
  // Comes before the test for several requests, because acceptance is the one edit that may take
  // more than one.
  if (o.accept) return RunAcceptRequests(o, vantor);
  if (o.requests.size() > 1) {
    std::cerr << "vantor: --request is given twice (several requests go with --accept only)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.hasRequest) return RunEditInRequest(o, vantor);
  // Reached only without --request, whose function handles --undo itself.
  if (o.undo) {
    std::cerr << "vantor: edit --undo goes with --request only\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.hasSums && !o.hasAmendmentTable) {
    std::cerr << "vantor: edit --sums goes with --amendment-table only\nTry 'vantor --help'.\n";
    return 2;
  }
  // Both options act on the amendments table, so without one there is nothing for them to work on.
  // When both are given the message names --table-action.
  if ((o.hasTableAction || o.hasColumn) && !o.hasAmendmentTable) {
    std::cerr << "vantor: edit " << (o.hasTableAction ? "--table-action" : "--column")
              << " goes with --amendment-table only\nTry 'vantor --help'.\n";
    return 2;
  }
  // Leaves before the checks of --operation and the argument count below; RunEditAmendmentTable
  // makes its own.
  if (o.hasAmendmentTable) return RunEditAmendmentTable(o, vantor);
  if (!o.recordLink.empty() && !o.operations.empty()) {
    std::cerr << "vantor: edit --record-link takes no --operation\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.recordLink.empty()) return vt::host::RunLinkRecords(o, vantor.handle);
  // From here on the code, including RunDeleteRows, reads o.args[0] without another test.
  if (o.args.size() != 1) {
    std::cerr << "vantor: edit needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  // The entry points for amendments take a single operation, so a second one would be lost: only
  // operations[0] is passed on.
  if (o.operations.size() > 1) {
    std::cerr << "vantor: edit --operation takes one operation\nTry 'vantor --help'.\n";
    return 2;
  }
  // Has to come before the demand for --set, since a deletion takes no values.
  if (o.deleteRows) return RunDeleteRows(o, vantor);
  if (o.set.empty()) {
    std::cerr << "vantor: edit needs at least one --set FIELD=VALUE\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = vt::host::ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: edit needs a database (use --db PATH)\n";
    return 2;
  }
  if (o.newRecord) {
    if (!o.where.empty() || o.all) {
      std::cerr << "vantor: edit --new takes no " << (o.all ? "--all" : "--where") << "\n";
      return 2;
    }
    // The plain entry point is required even when --operation leads to the other one.
    auto append = reinterpret_cast<VtLayerAppendRecordFn>(dlsym(vantor.handle, "VtLayerAppendRecord"));
    if (!append) throw HostError("the Vantor library has no record append entry point");
    auto appendUnder = o.operations.empty() ? nullptr
                                            : reinterpret_cast<VtLayerAppendAmendmentFn>(
                                                  dlsym(vantor.handle, "VtLayerAppendAmendment"));
    if (!o.operations.empty() && !appendUnder) throw HostError("the Vantor library has no amendment entry point");
    vt::host::WhereArgs set(o.set);
    vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
    char error[1024] = {0};
    // Receives the identifier of the new record, which is printed so that the user can address it
    // afterwards.
    long long id = 0;
    int rc = appendUnder ? appendUnder(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(),
                                       set.fields.data(), set.values.data(), set.Count(), o.operations[0], &id, error,
                                       sizeof error)
                         : append(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), set.fields.data(),
                                  set.values.data(), set.Count(), &id, error, sizeof error);
    project = nullptr;
    if (rc != 0) {
      std::cerr << "vantor: " << error << "\n";
      return 1;
    }
    std::cout << "layer: " << o.args[0] << "\nnew record: " << id << "\n";
    return 0;
  }
  // Every row of the layer changes only when the user says so.
  if (int rc = vt::host::CheckRowSelection(o, "edit", "change")) return rc;
  // The plain entry point is looked up and required in both cases; the amendment one only with
  // --operation, where its pointer decides which of the two calls is made.
  auto edit = reinterpret_cast<VtLayerEditRecordsFn>(dlsym(vantor.handle, "VtLayerEditRecords"));
  if (!edit) throw HostError("the Vantor library has no layer edit entry point");
  auto editUnder = o.operations.empty() ? nullptr
                                        : reinterpret_cast<VtLayerEditAmendmentsFn>(
                                              dlsym(vantor.handle, "VtLayerEditAmendments"));
  if (!o.operations.empty() && !editUnder) throw HostError("the Vantor library has no amendment entry point");
  // On a real display a save that runs longer than five seconds shows its
  // progress window; it needs the application object.
  if (HasRealDisplay() && o.edition != 3) {
    // Done before the project is opened and the save begins, so the application object is there by
    // the time a long save wants its window. A failure here must not stop the edit, hence the
    // local handler.
    try {
      vt::EnsureApplication();
    } catch (const std::exception&) {
      // No window then; the save goes on all the same.
    }
  }
  vt::host::WhereArgs where(o), set(o.set);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int changed = 0;
  int rc = editUnder ? editUnder(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), where.fields.data(),
                                 where.values.data(), where.Count(), set.fields.data(), set.values.data(), set.Count(),
                                 o.operations[0], &changed, error, sizeof error)
                     : edit(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), where.fields.data(),
                            where.values.data(), where.Count(), set.fields.data(), set.values.data(), set.Count(),
                            &changed, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  // Conditions without a matching row give exit code 1, while --all on an empty layer is a success
  // with "saved rows: 0".
  if (changed == 0 && !o.where.empty()) {
    std::cerr << "vantor: " << vt::OneLineMessage("edit: no row of " + o.args[0] + " matches " + WhereText(o)) << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\nsaved rows: " << changed << "\n";
  return 0;
}

// Lists the links to a layer, or with --records the records of other layers
// that refer to the rows found.
int RunLinks(const vt::host::HostOptions& o, LoadedLibrary& vantor) {
  vt::TProjectConfig config;
  if (!vt::host::NeedAliasAndDatabase(o, "links", config)) return 2;
  auto links = reinterpret_cast<VtLayerLinksFn>(dlsym(vantor.handle, "VtLayerLinks"));
  if (!links) throw HostError("the Vantor library has no layer links entry point");
  std::vector<const char*> fields, values;
  for (const auto& [f, v] : o.where) {
    fields.push_back(f.c_str());
    values.push_back(v.c_str());
  }
  struct Out {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
  } out;
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  // The flags --records and --current go in as 1 or 0, since the interface is plain C. Here any
  // kind but 0 and 1 ends the row. The conditions are passed even without --records; with none
  // given their count is 0.
  int rc = links(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.fields.c_str(), o.records ? 1 : 0,
      o.current ? 1 : 0, fields.data(), values.data(), static_cast<int>(fields.size()),
      [](int kind, const char* text, void* ctx) {
        auto* r = static_cast<Out*>(ctx);
        if (kind == 0) r->header.emplace_back(text);
        else if (kind == 1) r->row.emplace_back(text);
        else r->rows.push_back(std::move(r->row)), r->row.clear();
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\n";
  vt::host::PrintTable(out.header, out.rows, std::cout);
  return 0;
}

// Creates the demonstration database at the path given as the argument. main calls it before the
// check of the database's binding and before the libraries are loaded, so it uses nothing from
// them.
int RunCreateDemoDb(const vt::host::HostOptions& o) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: create-demo-db needs one argument, the database path\nTry 'vantor --help'.\n";
    return 2;
  }
  // The options are const, so the path is put into a copy. It replaces a --db given on the same
  // command line: the argument decides where the database goes.
  vt::host::HostOptions withPath = o;
  withPath.database = o.args[0];
  // This job runs outside the try block of main, so an exception has to be turned into a message
  // and exit code 1 here.
  try {
    vt::host::CreateDemoDatabase(vt::host::DbSettingsOf(withPath), o.edition, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << vt::OneLineMessage(e.what()) << "\n";
    return 1;
  }
  return 0;
}

// Ctrl-C and SIGTERM. They are blocked in every thread and a thread of our
// own waits for them: the first interrupts the database work (the running
// save fails and rolls back like any failed save) and the program then ends
// with 128 + the signal's number; a second one ends it at once. A job still
// running a second after the first (busy in memory, or undoing its changes
// in memory) is ended then, unless a commit that began before the signal
// is still under way: none can start after it, so nothing is kept. The
// interruption runs on a short-lived thread of its own, so that the waiting
// thread, alive until the end, never holds thread-local data of the loaded
// libraries (the leak checker of the sanitizer builds cannot walk that
// data in a thread that is still alive at exit).
std::atomic<int> g_signal{0};
// Set by main when the job has returned or thrown. It stops the thread that counts down after a
// signal, which would otherwise end the program while the libraries are being finalized.
std::atomic<bool> g_jobDone{false};

// Prints the interruption and ends the program with 128 + sig.
[[noreturn]] void EndInterrupted(int sig) {
  // _exit does not flush the C++ streams, so output already written to std::cout would be lost
  // without this.
  std::cout.flush();
  std::cerr << "vantor: interrupted by signal " << sig << ", changes not saved were rolled back" << std::endl;
  // Leaves at once, without static destructors or exit handlers. Running those here would tear
  // down objects that the job's thread is still using.
  _exit(128 + sig);
}

// Sets up the signal handling described above. It must be called before any other thread exists: a
// thread inherits the signal mask of the thread that creates it, and one started earlier could
// still be ended by a signal instead of leaving it to sigwait.
void StartSignalWatcher() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // A program started in the background by a shell inherits Ctrl-C ignored,
  // and an ignored signal never reaches sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any other thread starts
  // The set is captured by value because this function returns while the detached thread goes on
  // using it.
  std::thread([set] {
    for (;;) {
      int sig = 0;
      // sigwait returns an error number instead of setting errno; anything but 0 means no signal
      // was received, and the wait starts again.
      if (sigwait(&set, &sig) != 0) continue;
      // exchange stores the new number and returns the old one in one step. The first signal gets
      // 0 back and goes on; a later one gets the earlier number and ends the program, with 130 for
      // SIGINT (2) and 143 for SIGTERM (15).
      if (g_signal.exchange(sig) != 0) _exit(128 + sig);
      // Joined at once, so the three requests have been made before the countdown starts and
      // before the next signal is taken. A second signal that arrives meanwhile stays pending
      // until then.
      std::thread([] {
        vt::InterruptDatabaseWork();
        vt::RequestScriptCancel();  // a running script stops too
        vt::host::EndShownWindows();  // and a window of show closes
      }).join();
      // Detached, so the watcher returns to sigwait straight away and a second signal can still
      // end the program during the countdown.
      std::thread([sig] {
        // The steady clock is not moved by changes of the system time, so the wait cannot grow or
        // shrink. Checking every 20 milliseconds over 900 makes at most about 45 rounds, and a job
        // that finishes sooner ends the wait early.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
        while (!g_jobDone.load() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The time is up and the job still runs. A false answer means the program may not end yet,
        // so the question is put again after 20 milliseconds, until the answer is true or the job
        // finishes by itself and main ends the program.
        while (!g_jobDone.load()) {
          if (vt::PrepareDatabaseExit()) EndInterrupted(sig);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }).detach();
    }
  }).detach();
}

// The exit code after the job: 128 + the signal's number when interrupted.
int ExitCodeAfterSignal(int rc) {
  // 0 is no signal's number, so it can stand for "none received". After a signal the job's own
  // result is dropped, even a 0: SIGINT gives 130 whatever rc was.
  if (int sig = g_signal.load()) {
    std::cerr << "vantor: interrupted by signal " << sig << ", changes not saved were rolled back\n";
    return 128 + sig;
  }
  return rc;
}

// Each option a command may take with the commands that read it; the
// options of the program itself (--db, --user, --config, --lib-dir,
// --log-level, --edition, --answer) go with every command. The first option
// given that the command does not read, or nullptr.
const char* UnusedOption(const vt::host::HostOptions& o, const std::string& command) {
  // One row of the table: the option as the user types it, whether it was given, and the commands
  // that read it. The texts are literals, so the pointer returned to main stays valid after the
  // local table is gone.
  struct Use {
    const char* option;
    bool given;
    const char* commands;  // blank-separated
  };
  // Built anew on each call because the given column is worked out from o. An option without a row
  // here is let through for every command, so a new option needs its row, and a command that
  // starts to read an option needs its name added to that row.
  const Use uses[] = {
      {"--where", !o.where.empty(),
       "open edit entities links paint named-formula jump locks register show run-script calc check export recode "
       "transition"},
      {"--set", !o.set.empty(), "edit params"},
      {"--all", o.all, "edit jump show"},
      {"--new", o.newRecord, "edit"},
      {"--delete", o.deleteRows, "edit"},
      {"--request", o.hasRequest, "edit"},
      {"--undo", o.undo, "edit"},
      {"--accept", o.accept, "edit"},
      {"--operation", !o.operations.empty(), "open edit"},
      {"--amendments", !o.amendments.empty(), "open"},
      {"--fold", !o.folds.empty(), "open"},
      {"--record-link", !o.recordLink.empty(), "edit"},
      {"--type", o.typeGiven, "edit register"},
      {"--flags", o.linkFlags != 0, "edit show"},
      {"--ctx", !o.ctx.empty(), "open show"},
      {"--raw", o.raw, "open"},
      {"--record-links", o.recordLinks, "open"},
      {"--deref", o.deref, "open"},
      {"--text", !o.text.empty(), "open"},
      {"--version", !o.dataVersion.empty(), "open"},
      {"--assembly", !o.assembly.empty(), "open"},
      {"--only-assembly", o.onlyAssembly, "open"},
      {"--all-versions", o.allVersions, "open"},
      {"--children", o.withChildren, "open versions"},
      {"--fields", !o.fields.empty(), "open links paint show recode"},
      {"--records", o.records, "links"},
      {"--current", o.current, "links"},
      {"--bg", !o.paintBg.empty(), "paint"},
      {"--color", !o.paintColor.empty(), "paint"},
      {"--font", o.paintFontGiven, "paint"},
      {"--style", o.paintStyleGiven, "paint"},
      {"--copy-assembly", !o.copyAssembly.empty(), "versions"},
      {"--note", o.noteGiven, "versions"},
      {"--with-versions", o.withVersions, "versions"},
      {"--register", !o.registerAlias.empty(), "versions"},
      {"--base", !o.baseAlias.empty(), "versions"},
      {"--current-version", o.currentVersion, "recalc-nk"},
      {"--continue", o.continueOnError, "recalc-nk"},
      {"--table", !o.table.empty(), "recode"},
      {"--classifiers", !o.classifiers.empty(), "recode"},
      {"--save", o.save, "run-script recode register calc import"},
      {"--source", !o.source.empty(), "calc"},
      {"--summary", o.summary, "check"},
      {"--context", o.hasContext, "fields"},
      {"--amendment-table", o.hasAmendmentTable, "fields open edit"},
      {"--sums", o.hasSums, "fields open edit"},
      {"--balancing-request", o.hasBalancingRequest, "open"},
      {"--pending", o.pending, "info"},
      {"--layer", !o.layer.empty(), "named-formula run-script show"},
      {"--with", !o.withLayers.empty(), "run-script"},
      {"--grid", !o.gridEntry.empty(), "run-script"},
      {"--list", o.list, "show run-script jump params"},
      {"--id", o.showId, "open"},
      {"--png", !o.png.empty(), "show params check"},
      {"--tree", o.tree, "show params"},
      {"--multi", o.multi, "show"},
      {"--interface", !o.interfacePath.empty(), "show"},
      {"--tasks", o.tasks, "show"},
      {"--control", o.control, "show"},
      {"--structure", o.structure, "show"},
      {"--properties", o.properties, "show"},
      {"--need", !o.need.empty(), "calc"},
      {"--links", o.calcLinks >= 0, "calc"},
      {"--with-details", o.withDetails, "locks"},
      {"--generate", o.generate, "import-schemes"},
      {"--out", !o.out.empty(), "export"},
      {"--scheme", !o.scheme.empty(), "jump"},
      {"--action", !o.action.empty(), "jump"},
      {"--open", !o.openAlias.empty(), "params"},
      {"--op", !o.ops.empty(), "params"},
      {"--handler", !o.handlers.empty(), "params"},
  };
  // Blanks on both sides make the search match whole words. Without them "import" would be found
  // inside "import-schemes", and import would accept --generate.
  const std::string word = " " + command + " ";
  // Goes through the rows in order and stops at the first mismatch, so with several unused options
  // the user is told of the one that stands first in the table.
  for (const Use& use : uses)
    if (use.given && (" " + std::string(use.commands) + " ").find(word) == std::string::npos) return use.option;
  return nullptr;
}

}  // namespace

// Works in a fixed order: the signal watcher, the options, help and version, the checks of the
// command line, the log sinks, the lookup of the job, the preparations for dialogs and drawing,
// and then the libraries and the job. Refusals return 2 before the libraries are loaded; from
// there on there is one way out, through the finalizers at the end.
int main(int argc, char** argv) {
  // First of all, even before the options are parsed, so that no thread can exist that was created
  // without the blocked signals.
  StartSignalWatcher();
  vt::host::HostOptions o;
  try {
    o = vt::host::ParseHostOptions(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << e.what() << "\n" << "Try 'vantor --help'.\n";
    return 2;
  }
  // "vantor --help" lists the commands; "vantor COMMAND --help" and
  // "vantor help COMMAND" print that command's part.
  if (o.help || o.command == "help") {
    // For "vantor help open" the topic is the argument, for "vantor open --help" the command
    // itself. With plain "vantor help", or --help without a command, the topic is empty or "help"
    // and the whole list is printed.
    std::string topic = o.command == "help" ? (o.args.empty() ? std::string() : o.args.front()) : o.command;
    if (o.command == "help" && o.args.size() > 1) {
      std::cerr << "vantor: help takes at most one command\nTry 'vantor --help'.\n";
      return 2;
    }
    if (topic.empty() || topic == "help") {
      std::cout << vt::host::HostUsage();
      return 0;
    }
    // A null pointer means that the topic is no known command, which ends in the message and exit
    // code 2 below.
    if (const char* text = vt::host::HostCommandUsage(topic)) {
      std::cout << text;
      return 0;
    }
    std::cerr << "vantor: unknown command \"" << topic << "\"\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.version) {
    std::cout << "vantor " << kVersion << "\n";
    return 0;
  }
  // The memory limit of scripts holds for every command that may run one.
  if (const char* env = std::getenv("VANTOR_SCRIPT_MEMORY_LIMIT"); env && !vt::ParseScriptMemoryLimit(env)) {
    std::cerr << "vantor: VANTOR_SCRIPT_MEMORY_LIMIT must be a whole number of megabytes above 0, got \"" << env
              << "\"\n";
    return 2;
  }
  if (!o.config.empty() && access(o.config.c_str(), R_OK) != 0) {
    std::cerr << "vantor: the configuration file \"" << o.config << "\" cannot be read\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.config.empty()) {
    // A folder, or a file that is no registry in XML, is a mistake of the
    // command line: refused before anything runs.
    struct stat st {};
    // The readability test above lets a readable folder through, so folders have to be caught
    // separately. If stat itself fails, the loading below is left to report the problem.
    if (stat(o.config.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::cerr << "vantor: --config names the folder \"" << o.config
                << "\", not a configuration file\nTry 'vantor --help'.\n";
      return 2;
    }
    try {
      // A trial run: the registry is loaded only to see whether it can be, and the object is
      // dropped again at the end of the statement.
      vt::NewRegistry(o.config)->Load();
    } catch (const vt::EBaseException& e) {
      std::cerr << "vantor: --config: " << e.BareMessage() << "\nTry 'vantor --help'.\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "vantor: --config: " << e.what() << "\nTry 'vantor --help'.\n";
      return 2;
    }
  }
  // Errors and warnings always; with --log-level N also the events up to N
  // (at 3 the statements behind a database error, with their values).
  vt::SetLogSink([level = o.logLevel](const std::string& text, int eventLevel, int) {
    // Without --log-level the level is negative, as the test before ForceLayerLogLevel shows, so
    // the first half of the condition alone lets events through. The level is captured by value,
    // because the sink stays installed for the rest of the program.
    if (eventLevel <= vt::llWarning || eventLevel <= level) std::cerr << text << "\n";
  });
  // What the database work has to tell while it runs (a save waiting for
  // rows another program holds) reaches the user whatever the log level.
  vt::SetDatabaseNoticeSink([](const std::string& text) { std::cerr << "vantor: " << text << std::endl; });
  // The command line wins over the user's stored option.
  if (o.logLevel >= 0) vt::ForceLayerLogLevel(o.logLevel);

  // "vantor --db PATH" without a command therefore shows the information. From here on the code
  // uses this variable and not o.command, which may be empty.
  std::string command = o.command.empty() ? "info" : o.command;
  // An option the command does not use is a mistake, never ignored.
  if (const char* unused = UnusedOption(o, command)) {
    std::cerr << "vantor: " << command << " takes no " << unused << "\nTry 'vantor --help'.\n";
    return 2;
  }
  // Stands apart from the map of jobs because it needs neither the libraries nor a database that
  // already exists, and the binding check below is about an existing one. Options it does not use
  // were refused just before.
  if (command == "create-demo-db") return ExitCodeAfterSignal(RunCreateDemoDb(o));
  // The user and the edition are the database's before any job runs.
  if (const std::string refusal = vt::host::CheckBinding(o); !refusal.empty()) {
    // An empty text means no objection; anything else is the reason, shown to the user as it is.
    std::cerr << "vantor: " << refusal << "\n";
    return 2;
  }
  // Every command the host knows, with the job it runs once both libraries
  // are loaded.
  using Job = std::function<int(LoadedLibrary&, LoadedLibrary&)>;
  // All jobs share one signature so that a single call can start any of them; a parameter left
  // unnamed is a library the job does not use. The lambdas refer to o and command, both locals of
  // main that outlive the map. A new command needs an entry here, and its name in the rows of
  // UnusedOption for the options it reads.
  const std::map<std::string, Job> jobs = {
      {"info", [&](LoadedLibrary& v, LoadedLibrary& l) { return RunInfo(o, v, l); }},
      {"layers", [&](LoadedLibrary& v, LoadedLibrary&) { return RunLayers(o, v); }},
      {"open", [&](LoadedLibrary& v, LoadedLibrary&) { return RunOpen(o, v); }},
      {"edit", [&](LoadedLibrary& v, LoadedLibrary&) { return RunEdit(o, v); }},
      {"enums", [&](LoadedLibrary& v, LoadedLibrary&) { return RunInfoCommand(command, o, v); }},
      {"fields", [&](LoadedLibrary& v, LoadedLibrary&) { return RunInfoCommand(command, o, v); }},
      {"entities", [&](LoadedLibrary& v, LoadedLibrary&) { return RunInfoCommand(command, o, v); }},
      {"call", [&](LoadedLibrary&, LoadedLibrary&) { return vt::host::RunComCall(o); }},
      {"call-script", [&](LoadedLibrary&, LoadedLibrary&) { return vt::host::RunComCallScript(o); }},
      {"describe", [&](LoadedLibrary&, LoadedLibrary&) { return vt::host::RunComDescribe(o); }},
      {"run-script", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunScriptCommand(o, v.handle); }},
      {"show", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunShow(o, v.handle); }},
      {"links", [&](LoadedLibrary& v, LoadedLibrary&) { return RunLinks(o, v); }},
      {"paint", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunPaint(o, v.handle); }},
      {"versions", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunVersions(o, v.handle); }},
      {"recalc-nk", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunRecalcNaturalKeys(o, v.handle); }},
      {"recode", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunRecode(o, v.handle); }},
      {"transition", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunTransition(o, v.handle); }},
      {"named-formula", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunNamedFormula(o, v.handle); }},
      {"pool", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunPool(o, v.handle); }},
      {"formulas", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunFormulas(o, v.handle); }},
      {"calc", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunCalc(o, v.handle); }},
      {"check", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunCheck(o, v.handle); }},
      {"locks", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunLocks(o, v.handle); }},
      {"import-schemes", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunImportSchemes(o, v.handle); }},
      {"export", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunExport(o, v.handle); }},
      {"import", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunImport(o, v.handle); }},
      {"jump", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunJump(o, v.handle); }},
      {"register", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunRegister(o, v.handle); }},
      {"params", [&](LoadedLibrary& v, LoadedLibrary&) { return vt::host::RunParams(o, v.handle); }},
  };
  // Looked up before the libraries are loaded, so a mistyped command is refused with exit code 2
  // at once.
  auto job = jobs.find(command);
  if (job == jobs.end()) {
    std::cerr << "vantor: unknown command \"" << command << "\"\nTry 'vantor --help'.\n";
    return 2;
  }
  // The answers of the questions the job asks; without them a question
  // gets the safe answer (Cancel).
  if (!o.answers.empty())
    if (vt::Ptr<vt::IScriptedDialogs> dialogs = vt::ScriptedDialogs())
      for (int answer : o.answers) dialogs->PushAnswer(answer);
  // Pushed in the order given on the command line and before the job starts, so they are in place
  // when the job puts its first question.
  for (const std::string& text : o.answerTexts) vt::DialogTexts::Push(text);
  for (std::int64_t id : o.answerPicks) vt::DialogPicks::Push(id);
  // The outside servers the multi-database pool reaches (database server,
  // data service, script workplace with this configuration's macros).
  vt::RegisterOutsideServers(o.config);
  // Jobs that run scripts and controllers may reach pictures: the
  // application object that draws them is made first, on this thread
  // (offscreen without a display; none in the server edition).
  static const char* const kDrawingJobs[] = {"run-script", "call", "call-script", "jump", "pool"};
  // std::find compares each literal with the std::string command, so the contents are compared and
  // not the addresses. A command left out of the list starts without the application object made
  // here.
  if (o.edition != 3 && std::find(std::begin(kDrawingJobs), std::end(kDrawingJobs), command) != std::end(kDrawingJobs))
    vt::EnsureDrawingApplication();
  // Declared outside the try block, so the finalizers below can reach them after an exception. A
  // library that was not reached or did not start keeps a null handle and is passed over.
  LoadedLibrary vantor, layers;
  int rc = 1;
  try {
    // --lib-dir replaces the program's own folder for both libraries; the two are not searched for
    // separately.
    std::string dir = o.libDir.empty() ? ProgramDir() : o.libDir;
    // The order matters: LoadLibrary makes the symbols of this library available to those loaded
    // later, so liblayers.so can use them. If the second load fails, the first library is still
    // finalized below.
    vantor = LoadLibrary(dir, "libvantor.so");
    layers = LoadLibrary(dir, "liblayers.so");
    rc = job->second(vantor, layers);
  } catch (const std::exception& e) {
    // In the user's words; the message as the code gave it at --log-level 3.
    std::string text = vt::UserErrorMessage(e.what());
    // The original message is logged only when the user's wording differs from it; otherwise the
    // same line would appear twice.
    if (text != vt::OneLineMessage(e.what())) vt::LogEvent(vt::OneLineMessage(e.what()), vt::llDebug);
    // The program's own database is the one --db names.
    if (!o.database.empty() && std::string(e.what()).find("TDatabase.Open: " + o.database) != std::string::npos)
      text += " (given with --db)";
    std::cerr << "vantor: " << vt::OneLineMessage(text) << "\n";
    rc = 1;
  }
  // Set first, before the exit code is worked out and the libraries are finalized: from here on
  // the countdown after a signal no longer ends the program in the middle of the clean-up.
  g_jobDone.store(true);
  rc = ExitCodeAfterSignal(rc);
  // The reverse of the load order, so the library loaded second shuts down while the one loaded
  // before it is still initialized. It also runs after a failed job, where a null handle makes the
  // call do nothing.
  FinalizeLibrary(layers);
  FinalizeLibrary(vantor);
  return rc;
}
