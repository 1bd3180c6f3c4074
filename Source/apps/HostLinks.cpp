/*
 * Runs three jobs on the rows of one layer by calling entry points that are looked up by name in
 * the already loaded Vantor library. A job checks its options first and returns 2 for a bad
 * command line before it opens a database. It then opens the project and passes the --where pairs
 * as two parallel arrays, together with a fixed error buffer. Lines come back through a callback,
 * or a count through an out parameter; a nonzero result prints the buffer and returns 1.
 */
#include "apps/HostLinks.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {
namespace {

// The cast is not checked against the library, so Fn must match the signature exported under this
// name. A missing name is reported here and answered with null, which the callers turn into exit
// code 1.
template <class Fn>
Fn entry(void* handle, const char* name) {
  auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) std::cerr << "vantor: the Vantor library has no entry point " << name << "\n";
  return fn;
}

void printLine(const char* line, void*) { std::cout << line << "\n"; }

}  // namespace

int RunLinkRecords(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "edit", config)) return 2;
  const auto colon = o.recordLink.find(':');
  // "A:5" passes with the colon at 1. ":5" has it at 0 and "A:" has nothing behind it, so both are
  // refused.
  if (colon == std::string::npos || colon == 0 || colon + 1 == o.recordLink.size()) {
    std::cerr << "vantor: --record-link needs ALIAS2:ID[,ID], got \"" << o.recordLink << "\"\n";
    return 2;
  }
  auto fn = entry<VtLayerLinkRecordsFn>(vantorHandle, "VtLayerLinkRecords");
  if (!fn) return 1;
  const std::string other = o.recordLink.substr(0, colon), ids = o.recordLink.substr(colon + 1);
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int linked = 0;
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
              w.Count(), other.c_str(), ids.c_str(), o.linkType, o.linkFlags, &linked, error, sizeof error);
  // Dropped before the result is looked at, so success and failure both let go of the project; the
  // error text lies in a local buffer and outlives it.
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\nlinked rows: " << linked << "\n";
  return 0;
}

int RunOpenLinksOrText(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "open", config)) return 2;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  int rc = 0;
  std::cout << "layer: " << o.args[0] << "\n";
  if (o.recordLinks) {
    auto fn = entry<VtLayerRecordLinkLinesFn>(vantorHandle, "VtLayerRecordLinkLines");
    if (!fn) return 1;
    std::cout << "record links:\n";
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
            w.Count(), &printLine, nullptr, error, sizeof error);
  }
  // rc is still 0 when no links were asked for, so the text alone works too; after a failed
  // listing it is skipped and that error is reported.
  if (rc == 0 && !o.text.empty()) {
    auto fn = entry<VtLayerExpandTextFn>(vantorHandle, "VtLayerExpandText");
    if (!fn) return 1;
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
            w.Count(), o.text.c_str(), &printLine, nullptr, error, sizeof error);
  }
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  return 0;
}

int RunPaint(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "paint", config)) return 2;
  if (o.paintFields.empty()) {
    std::cerr << "vantor: paint needs --fields F,...|*\nTry 'vantor --help'.\n";
    return 2;
  }
  auto fn = entry<VtLayerPaintFn>(vantorHandle, "VtLayerPaint");
  if (!fn) return 1;
  WhereArgs w(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  std::cout << "layer: " << o.args[0] << "\n";
  // Null means not given. Background and colour count as not given when empty, while font and
  // style have their own flags, so an empty string given for them still reaches the library.
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
              w.Count(), o.paintFields.c_str(), o.paintBg.empty() ? nullptr : o.paintBg.c_str(),
              o.paintColor.empty() ? nullptr : o.paintColor.c_str(), o.paintFontGiven ? o.paintFont.c_str() : nullptr,
              o.paintStyleGiven ? o.paintStyle.c_str() : nullptr, &printLine, nullptr, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vt::host
