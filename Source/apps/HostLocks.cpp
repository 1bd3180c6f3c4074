/*
 * Lists lock schemas or toggles the user locks of rows through two entry points of the loaded
 * Vantor library. RunLocks sends "toggle" to its own function and handles "schemas" itself. Both
 * check the arguments, the database and the entry point before they open the project, collect the
 * library's lines in a vector through a callback, and print them only after the call has
 * succeeded. Exit code 2 stands for a bad command line, 1 for a failed job.
 */
#include "apps/HostLocks.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/workflow/LocksEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

// locks toggle ALIAS --where F=V [--with-details]
int RunLockToggle(const HostOptions& o, void* vantorHandle) {
  // args[0] is the word "toggle" itself, so two entries mean exactly one alias.
  if (o.args.size() != 2 || o.args[1].empty()) {
    std::cerr << "vantor: locks toggle needs one layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.where.empty()) {
    std::cerr << "vantor: locks toggle needs the rows to toggle (--where F=V)\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: locks needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtLockToggleFn>(dlsym(vantorHandle, "VtLockToggle"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLockToggle\n";
    return 1;
  }
  // Two parallel arrays of pointers into o.where; they stay valid because o is const and outlives
  // the call.
  std::vector<const char*> fields, values;
  for (const auto& [f, v] : o.where) {
    fields.push_back(f.c_str());
    values.push_back(v.c_str());
  }
  std::vector<std::string> lines;
  // Captures nothing, so it can convert to a plain function pointer; the vector travels through
  // ctx instead. Texts of another kind than 3 are dropped, and a null text becomes an empty line.
  auto sink = [](int kind, const char* text, void* ctx) {
    if (kind == 3) static_cast<std::vector<std::string>*>(ctx)->emplace_back(text ? text : "");
  };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[1].c_str(), fields.data(), values.data(),
                    static_cast<int>(fields.size()), o.withDetails ? 1 : 0, sink, &lines, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

}  // namespace

int RunLocks(const HostOptions& o, void* vantorHandle) {
  // Must come before the next test, which refuses every first word except "schemas".
  if (!o.args.empty() && o.args[0] == "toggle") return RunLockToggle(o, vantorHandle);
  if (o.args.empty() || o.args[0] != "schemas" || o.args.size() > 2) {
    std::cerr << "vantor: locks needs \"schemas\" and at most one schema name, or \"toggle\" and a layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: locks needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtLockSchemasFn>(dlsym(vantorHandle, "VtLockSchemas"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLockSchemas\n";
    return 1;
  }
  const std::string schema = o.args.size() == 2 ? o.args[1] : std::string();
  // An absent name also leaves schema empty and goes to the library as "", so a name typed as ""
  // is refused here to keep the two apart.
  if (o.args.size() == 2 && schema.empty()) {
    std::cerr << "vantor: locks schemas: the schema name is empty\n";
    return 2;
  }
  std::vector<std::string> lines;
  auto sink = [](int kind, const char* text, void* ctx) {
    if (kind == 3) static_cast<std::vector<std::string>*>(ctx)->emplace_back(text ? text : "");
  };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, schema.c_str(), sink, &lines, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

}  // namespace vt::host
