#include "apps/ScriptCommand.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/HostAutomation.h"
#include "apps/HostJobs.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/ScriptRunEntry.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Launcher.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/text/Text.h"

namespace vt::host {

namespace {

// A shown message on one line: its line breaks become blanks.
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// run-script --list [FILTER]: the configuration's macros and the
// controllers, each name once with its kind; a filter keeps the names that
// hold it (letter case ignored).
int ListScriptTargets(const HostOptions& o, void* vantorLibrary) {
  if (o.args.size() > 1) {
    std::cerr << "vantor: run-script --list takes one filter (part of a name) at most\nTry 'vantor --help'.\n";
    return 2;
  }
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: run-script needs a database (use --db PATH)\n";
    return 2;
  }
  auto targets = reinterpret_cast<VtScriptTargetsFn>(dlsym(vantorLibrary, "VtScriptTargets"));
  if (!targets) {
    std::cerr << "vantor: the Vantor library has no script list entry point\n";
    return 1;
  }
  struct Listed {
    std::string filter;
    std::set<std::string> names;
    std::vector<std::vector<std::string>> rows;
  } listed{o.args.empty() ? std::string() : UpperCase(o.args[0]), {}, {}};
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[2048] = {0};
  const int rc = targets(
      static_cast<void*>(project.get()), o.edition,
      [](int kind, const char* name, const char* detail, void* ctx) {
        auto& l = *static_cast<Listed*>(ctx);
        const std::string key = UpperCase(name);
        if (!l.filter.empty() && key.find(l.filter) == std::string::npos) return;
        // A described controller is registered too: its description says more.
        if (!l.names.insert(key).second) return;
        l.rows.push_back(
            {name, kind == 0 ? "macro" : kind == 1 ? std::string(detail) + " controller" : "registered controller"});
      },
      &listed, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  PrintTable({"Name", "Kind"}, listed.rows, std::cout);
  if (o.config.empty()) std::cout << "no configuration (macros come from the file given with --config)\n";
  return 0;
}

}  // namespace

int RunScriptCommand(const HostOptions& o, void* vantorLibrary) {
  if (o.list) return ListScriptTargets(o, vantorLibrary);
  if (o.args.empty()) {
    std::cerr << "vantor: run-script needs the macro path or the controller name\nTry 'vantor --help'.\n";
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t i = 1; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    const auto eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "vantor: run-script expects NAME=VALUE, got \"" << a << "\"\nTry 'vantor --help'.\n";
      return 2;
    }
    entries.emplace_back(a.substr(0, eq), a.substr(eq + 1));
  }
  // The limit is a whole number of milliseconds above zero; anything else
  // (0, a negative, a text) would leave the script without the limit the
  // user meant, so it is refused.
  int limit = 0;
  if (const char* env = std::getenv("VANTOR_SCRIPT_TIME_LIMIT")) {
    const std::string text = env;
    std::size_t used = 0;
    long long ms = 0;
    try {
      ms = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size() || ms <= 0 || ms > INT_MAX) {
      std::cerr << "vantor: VANTOR_SCRIPT_TIME_LIMIT must be a whole number of milliseconds above 0, got \"" << text
                << "\"\n";
      return 2;
    }
    limit = static_cast<int>(ms);
  }
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: run-script needs a database (use --db PATH)\n";
    return 2;
  }
  if (!o.where.empty() && o.layer.empty()) {
    std::cerr << "vantor: run-script takes --where only with --layer ALIAS\nTry 'vantor --help'.\n";
    return 2;
  }
  if (!o.gridEntry.empty() && o.layer.empty()) {
    std::cerr << "vantor: run-script --grid needs --layer ALIAS\nTry 'vantor --help'.\n";
    return 2;
  }
  for (const auto& [e, a] : o.withLayers)
    if (!o.gridEntry.empty() && SameText(e, o.gridEntry)) {
      std::cerr << "vantor: run-script --grid and --with name the entry \"" << e << "\" both\n";
      return 2;
    }
  if (o.save && o.layer.empty() && o.withLayers.empty()) {
    std::cerr << "vantor: run-script --save needs --layer or --with\nTry 'vantor --help'.\n";
    return 2;
  }
  auto run = reinterpret_cast<VtRunScriptWithGridFn>(dlsym(vantorLibrary, "VtRunScriptWithGrid"));
  if (!run) {
    std::cerr << "vantor: the Vantor library has no script entry point\n";
    return 1;
  }
  std::vector<const char*> names, values;
  for (const auto& [n, v] : entries) {
    names.push_back(n.c_str());
    values.push_back(v.c_str());
  }
  std::vector<const char*> whereFields, whereValues, withEntries, withAliases;
  for (const auto& [f, v] : o.where) {
    whereFields.push_back(f.c_str());
    whereValues.push_back(v.c_str());
  }
  for (const auto& [e, a] : o.withLayers) {
    withEntries.push_back(e.c_str());
    withAliases.push_back(a.c_str());
  }
  std::vector<std::pair<std::string, std::string>> out;
  // A grid is a control: it lives offscreen in a batch run.
  if (!o.gridEntry.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Ptr<IProject> project = OpenDatabaseProject(config);
  // The workplace's folder and its installer (for the import of packages).
  {
    const char* dir = std::getenv("VANTOR_KELV_DIR");
    const char* installer = std::getenv("VANTOR_INSTALLER");
    project->SetService(kHostLauncherService, NewHostLauncher(dir ? dir : "", installer ? installer : ""));
  }
  // Error messages the job shows are printed (a batch run answers them).
  Ptr<IScriptedDialogs> dialogs = ScriptedDialogs();
  const std::size_t shown = dialogs ? dialogs->Journal().size() : 0;
  const auto printShown = [&] {
    if (!dialogs) return;
    const auto& journal = dialogs->Journal();
    for (std::size_t i = shown; i < journal.size(); ++i)
      if (journal[i].type == TMsgDlgType::Error)
        std::cerr << "vantor: " << (journal[i].caption.empty() ? "" : journal[i].caption + ": ")
                  << OneLine(journal[i].text) << "\n";
  };
  char error[2048] = {0};
  int rc = 0;
  {
    // The edition is fixed by the first start of the layers manager, before
    // the project's LayersMan starts it.
    if (o.edition > 0)
      if (auto start = reinterpret_cast<VtLayersManagerAliasesFn>(dlsym(vantorLibrary, "VtLayersManagerAliases")))
        rc = start(static_cast<void*>(project.get()), o.edition, nullptr, nullptr, error, sizeof error);
    // The project answers ILayersMan with its own LayersMan item, so layers
    // a script is handed arrive with their component face.
    THostLayersMan projectLayersMan(project, config.Database.Database);
    if (rc == 0)
      rc = run(
          static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), names.data(), values.data(),
          static_cast<int>(names.size()), limit, o.layer.c_str(), whereFields.data(), whereValues.data(),
          static_cast<int>(whereFields.size()), withEntries.data(), withAliases.data(),
          static_cast<int>(withEntries.size()), o.gridEntry.empty() ? nullptr : o.gridEntry.c_str(), o.save ? 1 : 0,
          [](const char* name, const char* value, void* ctx) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(ctx)->emplace_back(name, value);
          },
          &out, error, sizeof error);
  }
  project = nullptr;  // closes the connection
  printShown();
  if (rc != 0) {
    std::cerr << "vantor: " << error;
    // Macros are read from the configuration registry file: a macro not
    // found without one says where they come from.
    const std::string text(error);
    const bool macro = o.args[0].find_first_of("\\/") != std::string::npos;
    if (o.config.empty() && macro && text.find("скрипт \"") != std::string::npos &&
        text.find("\" не найден") != std::string::npos)
      std::cerr << " (no configuration given: macros are read from the file named with --config)";
    std::cerr << "\n";
    return 1;
  }
  std::cout << "script: " << o.args[0] << "\n";
  for (const auto& [n, v] : out) std::cout << n << " = " << v << "\n";
  // The messages the run showed (a batch run keeps them unseen), one a line.
  if (dialogs) {
    const auto& journal = dialogs->Journal();
    for (std::size_t i = shown; i < journal.size(); ++i)
      if (journal[i].type != TMsgDlgType::Error && journal[i].buttons == mbOK)
        std::cout << "message: " << OneLine(journal[i].text) << "\n";
  }
  return 0;
}

}  // namespace vt::host
