#include "apps/HostParams.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/params/ParamsEntry.h"
#include "platform/host/DbProject.h"
#include "platform/text/Text.h"

namespace vt::host {

int RunParams(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 2 || o.args[0] != "collection") {
    std::cerr << "vantor: params needs 'collection NAME'\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args[1].empty()) {
    std::cerr << "vantor: params collection needs a collection name\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: params needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtParamsCollectionFn>(dlsym(vantorHandle, "VtParamsCollection"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtParamsCollection\n";
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, text] : o.set) pairs.emplace_back(vt::Trim(name), text);
  WhereArgs values(pairs);
  std::vector<std::string> lines;
  auto sink = [](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(text); };
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[1].c_str(), values.fields.data(),
                    values.values.data(), values.Count(), o.openAlias.c_str(), sink, &lines, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "collection: " << o.args[1] << "\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  return 0;
}

}  // namespace vt::host
