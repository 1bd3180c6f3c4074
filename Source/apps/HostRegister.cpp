/*
 * Runs one of two register actions through the library's single entry point VtRegisterRun. All
 * option checks come first and return 2, so a refused command never opens the database. The
 * library reports through a callback that fills a local collector, which is printed only after the
 * call succeeds; a failed call prints just its error and returns 1.
 */
#include "apps/HostRegister.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/behaviour/RegisterEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunRegister(const HostOptions& o, void* vantorHandle) {
  const std::string action = o.args.empty() ? std::string() : o.args[0];
  const bool import = action == "import";
  if (!import && action != "recalc-indexes") {
    std::cerr << "vantor: register needs import ALIAS SOURCE --type N or recalc-indexes ALIAS\n"
                 "Try 'vantor --help'.\n";
    return 2;
  }
  // The count includes the action itself: import ALIAS SOURCE is 3, recalc-indexes ALIAS is 2. The
  // later reads of args[1] and args[2] rely on this check.
  if (o.args.size() != (import ? 3u : 2u)) {
    std::cerr << "vantor: register " << action << " needs "
              << (import ? "the register alias and the source layer alias" : "the register alias")
              << "\nTry 'vantor --help'.\n";
    return 2;
  }
  if (import && !o.typeGiven) {
    std::cerr << "vantor: register import needs --type N (0 to 7)\nTry 'vantor --help'.\n";
    return 2;
  }
  if (import && (o.linkType < 0 || o.linkType > 7)) {
    std::cerr << "vantor: register import --type must be 0 to 7, got " << o.linkType << "\nTry 'vantor --help'.\n";
    return 2;
  }
  // Options that only import uses are refused here rather than silently ignored.
  if (!import && (o.typeGiven || o.save || !o.where.empty())) {
    std::cerr << "vantor: register recalc-indexes takes no --type, --save or --where\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: register needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtRegisterRunFn>(dlsym(vantorHandle, "VtRegisterRun"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtRegisterRun\n";
    return 1;
  }
  struct Out {
    std::vector<std::string> header, row, notes;
    std::vector<std::vector<std::string>> rows;
  } out;
  // Must outlive the call below, which gets raw pointers into its field and value arrays.
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  // Zeroed so that a failure without a message still prints a valid, empty string.
  char error[2048] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, action.c_str(), o.args[1].c_str(),
      import ? o.args[2].c_str() : "", w.fields.data(), w.values.data(), w.Count(), o.linkType, o.save ? 1 : 0,
      [](int kind, const char* text, void* ctx) {
        // The lambda captures nothing, so it can convert to a plain function pointer; the
        // collector therefore arrives through ctx.
        auto& r = *static_cast<Out*>(ctx);
        if (kind == 0) r.header.emplace_back(text);
        else if (kind == 1) r.row.emplace_back(text);
        else if (kind == 2) r.rows.push_back(std::move(r.row)), r.row.clear();
        else r.notes.emplace_back(text);
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "register: " << o.args[1] << "\n";
  // Rows reported during recalc-indexes are not printed; its notes are.
  if (import) PrintTable(out.header, out.rows, std::cout);
  for (const std::string& n : out.notes) std::cout << n << "\n";
  return 0;
}

}  // namespace vt::host
