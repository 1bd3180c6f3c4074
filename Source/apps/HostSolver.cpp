/*
 * Looks up the library's solver entry by name and runs it on a project opened for this one call.
 * Wrong arguments answer 2 before the library or the database is touched; a missing entry point or
 * a nonzero result answers 1.
 */
#include "apps/HostSolver.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "apps/HostJobs.h"
#include "lib/behaviour/SolverEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunFormulas(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: formulas needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: formulas needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtLayerFormulasFn>(dlsym(vantorHandle, "VtLayerFormulas"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerFormulas\n";
    return 1;
  }
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[2048] = {0};
  // Lines go straight to cout, so those delivered before a failure are already out when the error
  // follows on cerr.
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(),
      [](const char* line, void*) { std::cout << line << "\n"; }, nullptr, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vt::host
