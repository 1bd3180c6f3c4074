#include "apps/HostCalc.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/behaviour/CalcEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunCalc(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "calc", config)) return 2;
  auto fn = reinterpret_cast<VtLayerCalculateFn>(dlsym(vantorHandle, "VtLayerCalculate"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerCalculate\n";
    return 1;
  }
  struct Table {
    std::string title;
    std::vector<std::string> header, row;
    std::vector<std::vector<std::string>> rows;
  };
  std::vector<Table> out(1);
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[2048] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(), w.Count(),
      o.need.c_str(), o.calcLinks,
      [](int kind, const char* text, void* ctx) {
        auto& tables = *static_cast<std::vector<Table>*>(ctx);
        Table& t = tables.back();
        if (kind == 0) t.header.emplace_back(text);
        else if (kind == 1) t.row.emplace_back(text);
        else if (kind == 2) t.rows.push_back(std::move(t.row)), t.row.clear();
        else if (kind == 3) tables.push_back(Table{text, {}, {}, {}});
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (calculated)\n";
  PrintTable(out[0].header, out[0].rows, std::cout);
  for (std::size_t i = 1; i < out.size(); ++i) {
    std::cout << out[i].title << ": " << out[i].rows.size() << "\n";
    if (!out[i].header.empty()) PrintTable(out[i].header, out[i].rows, std::cout);
  }
  return 0;
}

}  // namespace vt::host
