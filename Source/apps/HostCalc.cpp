/*
 * Calculates a layer through entry points looked up by name in the loaded library and prints the
 * rows. The summary form calculation is tried first, and the plain one follows on the same
 * connection only when that attempt answers -1. Results come through a callback that gets its
 * table as a bare context pointer, because the lambda must convert to a plain function pointer and
 * so cannot capture. Printing starts after the connection is closed and the return code is known
 * to be good.
 */
#include "apps/HostCalc.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/behaviour/CalcEntry.h"
#include "lib/modifications/SummaryEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

struct TCalcTable {
  std::vector<std::string> header, row;
  std::vector<std::vector<std::string>> rows;
};

// A summary form computed for display or refilled (--save); -1 when the
// alias is not a summary form.
int RunSummaryCalc(const HostOptions& o, vt::Ptr<vt::IProject>& project, void* vantorHandle) {
  auto fn = reinterpret_cast<VtSummaryCalculateFn>(dlsym(vantorHandle, "VtSummaryCalculate"));
  // A library without this entry point counts as "not a summary form", so the plain calculation
  // still gets its turn.
  if (!fn) return -1;
  // A calcLinks of 0 counts as given; only a negative value passes.
  if (o.save && (!o.need.empty() || o.calcLinks >= 0)) {
    std::cerr << "vantor: calc: --need and --links do not go with --save\n";
    return 2;
  }
  TCalcTable out;
  WhereArgs w(o);
  char error[2048] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), w.fields.data(), w.values.data(), w.Count(),
      o.save ? 1 : 0, o.source.c_str(),
      [](int kind, const char* text, void* ctx) {
        // Kind 0 adds a header cell, 1 a cell of the current row, and 2 ends that row. The kinds
        // 0, 0, 1, 1, 2 give two headers and one row of two cells. The clear after the move makes
        // the row certainly empty for the next cells.
        auto& t = *static_cast<TCalcTable*>(ctx);
        if (kind == 0) t.header.emplace_back(text);
        else if (kind == 1) t.row.emplace_back(text);
        else if (kind == 2) t.rows.push_back(std::move(t.row)), t.row.clear();
      },
      &out, error, sizeof error);
  if (rc == 2) return -1;  // not a summary form: the connection serves the plain calculation
  // The caller's own pointer is reset here, as it was passed by reference. On the -1 answers it
  // stays open, since the caller goes on using it.
  project = nullptr;       // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  if (!o.save)
    std::cout << "summary form: " << o.args[0] << " (computed for display, nothing saved)\n";
  else if (o.source.empty())
    std::cout << "summary form: " << o.args[0] << " (refilled from all sources and saved)\n";
  else
    std::cout << "summary form: " << o.args[0] << " (rows of " << o.source << " refilled and saved)\n";
  PrintTable(out.header, out.rows, std::cout);
  return 0;
}

}  // namespace

int RunCalc(const HostOptions& o, void* vantorHandle) {
  vt::TProjectConfig config;
  if (!NeedAliasAndDatabase(o, "calc", config)) return 2;
  if (!o.source.empty() && !o.save) {
    std::cerr << "vantor: calc: --source goes with --save (the source whose rows are refilled)\n";
    return 2;
  }
  // One connection for the job: the question whether the alias is a
  // summary form and the calculation share it.
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  if (int rc = RunSummaryCalc(o, project, vantorHandle); rc != -1) return rc;
  // Reached only after the answer -1, so nothing has been saved under this option.
  if (o.save) {
    std::cerr << "vantor: calc: --save refills a summary form; " << o.args[0] << " is not one\n";
    return 2;
  }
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
  // One table exists from the start, so back() is valid before any title arrives. Kind 3 opens
  // another: 0, 1, 2, 3, 1, 2 gives the layer's table with one row, then a titled table with one
  // row and no header.
  std::vector<Table> out(1);
  WhereArgs w(o);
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
    // A further table without a header is shown by its title and row count alone.
    if (!out[i].header.empty()) PrintTable(out[i].header, out[i].rows, std::cout);
  }
  return 0;
}

}  // namespace vt::host
