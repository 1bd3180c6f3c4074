/*
 * Checks the command line, opens the database project and has the Vantor library list the pool
 * through a callback, then prints what was collected. Exit code 2 means the arguments or options
 * were refused before the database was opened; 1 means the library lacks the entry point or
 * reported an error.
 */
#include "apps/HostPool.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/layer/LayerInfoEntry.h"
#include "platform/host/DbProject.h"

// dlsym gives an untyped address, so nothing checks this signature against the library's; both
// must change together.
extern "C" typedef int (*VtPoolListFn)(void* project, int edition, const char* openAlias, VtInfoSink sink,
                                       void* context, char* error, int errorSize);

namespace vt::host {

namespace {
struct TPoolOut {
  std::vector<std::string> header, row, notes;
  std::vector<std::vector<std::string>> rows;
  static void Sink(int kind, const char* text, void* ctx) {
    auto* r = static_cast<TPoolOut*>(ctx);
    if (kind == 0) r->header.emplace_back(text);
    else if (kind == 1) r->row.emplace_back(text);
    else if (kind == 2) r->rows.push_back(std::move(r->row)), r->row.clear();
    else r->notes.emplace_back(text);
  }
};
}  // namespace

int RunPool(const HostOptions& o, void* vantorLibrary) {
  if (o.args.size() > 1) {
    std::cerr << "vantor: pool takes at most one layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: pool needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtPoolListFn>(dlsym(vantorLibrary, "VtPoolList"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no pool entry point\n";
    return 1;
  }
  TPoolOut out;
  char error[2048] = {0};
  Ptr<IProject> project = OpenDatabaseProject(config);
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args.empty() ? nullptr : o.args[0].c_str(),
                    &TPoolOut::Sink, &out, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const auto& n : out.notes) std::cout << n << "\n";
  PrintTable(out.header, out.rows, std::cout);
  return 0;
}

}  // namespace vt::host
