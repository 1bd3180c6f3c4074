/*
 * Reads a layer's rows with their dereferenced fields through a library entry point and prints
 * them as one table. The arguments and the entry point are checked before the database is opened.
 * Rows are gathered during the call and printed only after it succeeded, so a failure leaves no
 * partial table.
 */
#include "apps/HostDeref.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/behaviour/DerefEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

int RunOpenDeref(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "open", config)) return 2;
  auto fn = reinterpret_cast<VtLayerOpenDerefRowsFn>(dlsym(vantorHandle, "VtLayerOpenDerefRows"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtLayerOpenDerefRows\n";
    return 1;
  }
  struct Out {
    std::vector<std::string> header, row;
    std::vector<std::vector<std::string>> rows;
  } out;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(), w.Count(),
      [](int kind, const char* text, void* ctx) {
        auto* r = static_cast<Out*>(ctx);
        // The calls 0 "A", 0 "B", 1 "x", 1 "y", 2 give the header A, B and the row x, y. Cells not
        // closed by a kind 2 are not printed.
        if (kind == 0) r->header.emplace_back(text);
        else if (kind == 1) r->row.emplace_back(text);
        else if (kind == 2) r->rows.push_back(std::move(r->row)), r->row.clear();
      },
      &out, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << " (dereferenced)\n";
  PrintTable(out.header, out.rows, std::cout);
  return 0;
}

}  // namespace vt::host
