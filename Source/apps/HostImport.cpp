/*
 * Prints an import scheme as readable lines and, when asked, the macro generated from it. The
 * library sends records tagged with a kind number to a collector, which formats the scheme's lines
 * at once and keeps the generated parts aside until the call has succeeded. The parity count is
 * taken from the finished lines by their prefix, so the area format and the count must change
 * together.
 */
#include "apps/HostImport.h"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/exchange/ImportEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

struct TImportOutput {
  std::string scheme;
  std::vector<std::string> lines;
  std::string controller, key, procedure, text;
  bool generated = false;
};

// Empty fields are kept, so n tabs always give n + 1 fields: "a", tab, tab, "b" gives "a", "" and
// "b".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

void Collect(int kind, const char* text, void* context) {
  auto& out = *static_cast<TImportOutput*>(context);
  // Building a string from a null pointer is undefined, so null is turned into an empty text.
  const std::string t = text ? text : "";
  switch (kind) {
    case 0: out.scheme = t; break;
    case 1: {
      const std::vector<std::string> f = Fields(t);
      // Records with too few fields are dropped, and extra fields are ignored. The fields 1, A, B,
      // C, x, y become "  1. A: B -> C (update x, insert y)".
      if (f.size() < 6) break;
      out.lines.push_back("  " + f[0] + ". " + f[1] + ": " + f[2] + " -> " + f[3] + " (update " + f[4] + ", insert " +
                          f[5] + ")");
      break;
    }
    case 2: {
      const std::vector<std::string> f = Fields(t);
      if (f.size() < 2) break;
      // The second field is printed first: "p", tab, "q" gives "area: q -> p".
      out.lines.push_back("     area: " + f[1] + " -> " + f[0]);
      break;
    }
    // Only this kind sets the flag; without it the key, procedure and text are not printed.
    case 3: out.controller = t; out.generated = true; break;
    case 4: out.key = t; break;
    case 5: out.procedure = t; break;
    case 6: out.text = t; break;
    default: break;
  }
}

}  // namespace

int RunImportSchemes(const HostOptions& o, void* vantorHandle) {
  if (o.args.size() != 1) {
    std::cerr << "vantor: import-schemes needs one argument, the scheme's name\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: import-schemes needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtImportSchemesFn>(dlsym(vantorHandle, "VtImportSchemes"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtImportSchemes\n";
    return 1;
  }
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  TImportOutput out;
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.generate ? 1 : 0, &Collect, &out,
                    error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "scheme: " << out.scheme << "\n";
  // Searching back from position 0 tests only the start of a line. Two parities with three areas
  // make five lines and a count of 2.
  std::cout << "parities: " << std::count_if(out.lines.begin(), out.lines.end(),
                                             [](const std::string& l) { return l.rfind("     area:", 0) != 0; })
            << "\n";
  for (const std::string& line : out.lines) std::cout << line << "\n";
  if (out.generated) {
    std::cout << "controller: " << out.controller << "\n";
    std::cout << "key: " << out.key << "\n";
    std::cout << "procedure: " << out.procedure << "\n";
    std::cout << "text:\n";
    // The macro's lines are separated by a carriage return.
    std::string line;
    for (char c : out.text) {
      if (c == '\r') {
        std::cout << "  " << line << "\n";
        line.clear();
      } else {
        line += c;
      }
    }
    // The last piece has no carriage return after it, so it is printed here; a text ending in one
    // gives a closing blank line.
    std::cout << "  " << line << "\n";
  }
  return 0;
}

}  // namespace vt::host
