/*
 * Runs jobs of the Vantor library: each checks its options, looks up an entry point by name, opens
 * a project and calls the entry with a callback that fills an Out. Wrong arguments answer 2 before
 * a project is opened, a missing entry or a nonzero result answers 1. Tables are printed only
 * after the entry returned 0, so a failed job shows its error without partial rows. The key
 * recalculation differs: its notes are printed while it runs.
 */
#include "apps/HostVersions.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/dataaccess/VersionsEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {
namespace {

// Fn must be the exact signature of the entry called name, since dlsym returns an untyped pointer
// and nothing checks the cast. Null means the message is already printed, so callers just return
// 1.
template <class Fn>
Fn entryHostVersions(void* handle, const char* name) {
  auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) std::cerr << "vantor: the Vantor library has no entry point " << name << "\n";
  return fn;
}

// Sections of rows and the notes a sink receives.
struct Out {
  struct Section {
    std::string title;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };
  // Starts with one untitled section, so back() is valid for header cells and rows that arrive
  // before a detail section opens.
  std::vector<Section> sections{1};
  std::vector<std::string> row, notes;
  bool notesAsSections = false;  // kind 3: a detail section (open) or a note

  // Builds tables from a stream of calls: kind 0 adds a header cell, 1 a cell of the current row,
  // 3 a note or section, and another kind ends the row, its text ignored. For example 0 "A", 0
  // "B", 1 "x", 1 "y", 2 gives the header A, B and one row x, y. Cells no row end follows are not
  // printed.
  static void Sink(int kind, const char* text, void* ctx) {
    auto* r = static_cast<Out*>(ctx);
    if (kind == 3) {
      if (r->notesAsSections) r->sections.push_back({text, {}, {}});
      else r->notes.emplace_back(text);
    } else if (kind == 0) {
      r->sections.back().header.emplace_back(text);
    } else if (kind == 1) {
      r->row.emplace_back(text);
    } else {
      r->sections.back().rows.push_back(std::move(r->row));
      // A moved-from vector has no guaranteed content, so it is emptied before the next row's
      // cells.
      r->row.clear();
    }
  }
  void Print() const {
    for (const auto& s : sections) {
      if (!s.title.empty()) std::cout << "\ndetail: " << s.title << "\n";
      // A section without header and rows prints its title alone, and the untitled first one then
      // prints nothing.
      if (!s.header.empty() || !s.rows.empty()) PrintTable(s.header, s.rows, std::cout);
    }
    for (const auto& n : notes) std::cout << n << "\n";
  }
};

// Accepts an optional minus followed by digits: "12" and "-3" pass, while "", "-", "+5" and "1.5"
// do not.
bool IsWholeNumber(const std::string& t) {
  if (t.empty()) return false;
  size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

// onlyAssembly counts even without an assembly, so that RunOpenInVersion can refuse the pair with
// its own message.
bool HasVersionOptions(const HostOptions& o) {
  return !o.dataVersion.empty() || !o.assembly.empty() || o.allVersions || o.onlyAssembly;
}

// Turns the version options into name and value pairs for the entry. Version 5 with assembly 12
// and onlyAssembly gives three pairs: the data version 5, the assembly 12 and the flag "1".
int RunOpenInVersion(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "open", config)) return 2;
  std::vector<std::pair<std::string, std::string>> values;
  if (!o.dataVersion.empty()) {
    if (!IsWholeNumber(o.dataVersion)) {
      std::cerr << "vantor: --version needs a version number, got \"" << o.dataVersion << "\"\n";
      return 2;
    }
    values.emplace_back("$Version.ВерсияДанных", o.dataVersion);
  }
  if (!o.assembly.empty()) {
    if (!IsWholeNumber(o.assembly)) {
      std::cerr << "vantor: --assembly needs an assembly code, got \"" << o.assembly << "\"\n";
      return 2;
    }
    values.emplace_back("$Version.Сборка", o.assembly);
    if (o.onlyAssembly) values.emplace_back("$Version.Сборка.ТолькоИзСборки", "1");
    if (o.withChildren) values.emplace_back("$Version.Сборка.ВклПодчиненные", "1");
  } else if (o.onlyAssembly) {
    std::cerr << "vantor: --only-assembly needs --assembly CODE\n";
    return 2;
  }
  if (o.allVersions) values.emplace_back("$Version.ВыбратьБезОграничений", "1");
  // An assembly or a version that does not exist is an error.
  auto fn = entryHostVersions<VtLayerOpenRowsInVersionFn>(vantorHandle, "VtLayerOpenRowsInVersion");
  if (!fn) return 1;
  WhereArgs w(o);
  std::vector<const char*> names, texts;
  for (const auto& [n, v] : values) {
    // These pointers borrow the strings in values, which must stay unchanged until the entry
    // returns.
    names.push_back(n.c_str());
    texts.push_back(v.c_str());
  }
  Out out;
  // Here kind 3 opens a titled detail table; the other jobs keep it as a note printed after the
  // tables.
  out.notesAsSections = true;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[1024] = {0};
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
              w.Count(), names.data(), texts.data(), static_cast<int>(names.size()), &Out::Sink, &out, error,
              sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\n";
  for (const auto& [n, v] : values) std::cout << n << " = " << v << "\n";
  out.Print();
  return 0;
}

// Picks one of three jobs in a fixed order: copying an assembly, registering an alias, else
// listing a layer's versions. With both copyAssembly and registerAlias set only the copy runs, and
// only the listing needs an argument.
int RunVersions(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: versions needs a database (use --db PATH)\n";
    return 2;
  }
  Out out;
  char error[1024] = {0};
  int rc = 1;
  if (!o.copyAssembly.empty()) {
    if (!IsWholeNumber(o.copyAssembly)) {
      std::cerr << "vantor: --copy-assembly needs an assembly code, got \"" << o.copyAssembly << "\"\n";
      return 2;
    }
    auto fn = entryHostVersions<VtVersionsCopyAssemblyFn>(vantorHandle, "VtVersionsCopyAssembly");
    if (!fn) return 1;
    // Bit 0 stands for withChildren and bit 1 for withVersions, so both together pass 3.
    const int options = (o.withChildren ? 1 : 0) | (o.withVersions ? 2 : 0);
    // Local to the branch, so this reference is dropped before the result is reported, as the
    // other jobs do by assigning nullptr.
    Ptr<IProject> project = OpenDatabaseProject(config);
    rc = fn(static_cast<void*>(project.get()), o.edition, std::stoi(o.copyAssembly), o.note.c_str(), options,
            &Out::Sink, &out, error, sizeof error);
  } else if (!o.registerAlias.empty()) {
    if (o.baseAlias.empty()) {
      std::cerr << "vantor: --register needs --base ALIAS\n";
      return 2;
    }
    auto fn = entryHostVersions<VtVersionsRegisterFn>(vantorHandle, "VtVersionsRegister");
    if (!fn) return 1;
    Ptr<IProject> project = OpenDatabaseProject(config);
    rc = fn(static_cast<void*>(project.get()), o.edition, o.registerAlias.c_str(), o.baseAlias.c_str(), &Out::Sink,
            &out, error, sizeof error);
  } else {
    if (o.args.size() != 1) {
      std::cerr << "vantor: versions needs one argument, the layer alias\nTry 'vantor --help'.\n";
      return 2;
    }
    auto fn = entryHostVersions<VtLayerVersionsFn>(vantorHandle, "VtLayerVersions");
    if (!fn) return 1;
    Ptr<IProject> project = OpenDatabaseProject(config);
    rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), &Out::Sink, &out, error, sizeof error);
    std::cout << "layer: " << o.args[0] << "\n";
  }
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  out.Print();
  return 0;
}

// Notes printed at once, as they come (the log of a long run).
void PrintAtOnce(int kind, const char* text, void* ctx) {
  if (kind == 3) {
    // Flushed so that a note is visible during the run even when the output is a pipe or a file.
    std::cout << text << "\n" << std::flush;
    return;
  }
  Out::Sink(kind, text, ctx);
}

int RunRecalcNaturalKeys(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "recalc-nk", config)) return 2;
  auto fn = entryHostVersions<VtRecalcNaturalKeysFn>(vantorHandle, "VtRecalcNaturalKeys");
  if (!fn) return 1;
  Out out;
  // Printed before the run because the notes follow it at once; it therefore also appears when the
  // job fails.
  std::cout << "layer: " << o.args[0] << "\n" << std::flush;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[1024] = {0};
  // The last flag is inverted: the entry receives 1 when continueOnError is off.
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), o.currentVersion ? 1 : 0,
              o.continueOnError ? 0 : 1, &PrintAtOnce, &out, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  return 0;
}

int RunRecode(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "recode", config)) return 2;
  // All three lists are required; fields and classifiers go to the entry as the text given, not
  // split here.
  if (o.table.empty() || o.fields.empty() || o.classifiers.empty()) {
    std::cerr << "vantor: recode needs --table ALIAS2, --fields F,... and --classifiers C,...\n";
    return 2;
  }
  auto fn = entryHostVersions<VtRecodeClassifiersFn>(vantorHandle, "VtRecodeClassifiers");
  if (!fn) return 1;
  WhereArgs w(o);
  Out out;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[1024] = {0};
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
              w.Count(), o.table.c_str(), o.fields.c_str(), o.classifiers.c_str(), o.save ? 1 : 0, &Out::Sink, &out,
              error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\n";
  out.Print();
  return 0;
}

// Same course as RunRecode without its lists: w owns the condition arrays and must outlive the
// call.
int RunTransition(const HostOptions& o, void* vantorHandle) {
  TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "transition", config)) return 2;
  auto fn = entryHostVersions<VtExecuteTransitionFn>(vantorHandle, "VtExecuteTransition");
  if (!fn) return 1;
  WhereArgs w(o);
  Out out;
  Ptr<IProject> project = OpenDatabaseProject(config);
  char error[1024] = {0};
  int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(),
              w.Count(), &Out::Sink, &out, error, sizeof error);
  project = nullptr;
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  std::cout << "layer: " << o.args[0] << "\n";
  out.Print();
  return 0;
}

}  // namespace vt::host
