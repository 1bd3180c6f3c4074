/*
 * Evaluates one named formula through the library and prints its value, with the layer's alias
 * when one was given. Wrong usage is answered with 2 before the entry point is looked up or a
 * connection opened; a missing entry point or a failed evaluation gives 1.
 */
#include "apps/HostFormulas.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

#include "apps/HostJobs.h"
#include "lib/layer/NamedFormulaEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunNamedFormula(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: named-formula needs one argument, the formula name\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: named-formula needs a database (use --db PATH)\n";
    return 2;
  }
  // The conditions pick records of a layer, so without an alias they would have nothing to apply
  // to.
  if (!o.where.empty() && o.layer.empty()) {
    std::cerr << "vantor: named-formula: --where needs --layer ALIAS\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtNamedFormulaFn>(dlsym(vantorHandle, "VtNamedFormula"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtNamedFormula\n";
    return 1;
  }
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  // Zeroed like the error buffer, so it prints as an empty value if the library writes nothing
  // into it.
  char result[4096] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.layer.c_str(), w.fields.data(),
                    w.values.data(), w.Count(), result, sizeof result, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "formula: " << o.args[0] << "\n";
  if (!o.layer.empty()) std::cout << "layer: " << o.layer << "\n";
  std::cout << "value: " << result << "\n";
  return 0;
}

}  // namespace vt::host
