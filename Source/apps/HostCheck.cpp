#include "apps/HostCheck.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/behaviour/CheckEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunCheck(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "check", config)) return 2;
  auto fn = reinterpret_cast<VtLayerCheckFn>(dlsym(vantorHandle, "VtLayerCheck"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerCheck\n";
    return 1;
  }
  struct Table {
    std::vector<std::string> header, row;
    std::vector<std::vector<std::string>> rows;
  } out;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[2048] = {0};
  int passed = 0;
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(), w.Count(),
      &passed,
      [](int kind, const char* text, void* ctx) {
        auto& t = *static_cast<Table*>(ctx);
        if (kind == 0) t.header.emplace_back(text);
        else if (kind == 1) t.row.emplace_back(text);
        else if (kind == 2) t.rows.push_back(std::move(t.row)), t.row.clear();
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (checked)\n";
  PrintTable(out.header, out.rows, std::cout);
  std::cout << "check: " << (passed ? "passed" : "failed") << "\n";
  if (!passed) {
    std::cerr << "vantor: check of " << o.args[0] << " failed: a row breaks a hard rule\n";
    return 1;
  }
  return 0;
}

}  // namespace vt::host
