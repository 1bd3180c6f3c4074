/*
 * Runs the workflow jobs of the command line: RunJump moves the chosen rows of a layer by one
 * action, or hands over to ListWorkflows when a list is asked for. Both check the arguments first,
 * then find their entry point in the loaded library by name, open the project and pass it over as
 * a plain pointer. Text comes back through a callback and is printed only after the project is
 * released. Exit code 2 stands for wrong use, 1 for a failed job.
 */
#include "apps/HostJump.h"

#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "apps/HostJobs.h"
#include "lib/workflow/JumpEntry.h"
#include "platform/host/DbProject.h"

namespace vt::host {

namespace {

// jump --list [ALIAS]: the workflow schemes (of the layers whose alias
// holds the text), each with its layers, states and actions.
int ListWorkflows(const HostOptions& o, void* vantorHandle) {
  // Options that belong to a move are refused here, so a mistyped move is not taken for a listing.
  if (o.args.size() > 1 || !o.scheme.empty() || !o.action.empty() || !o.where.empty() || o.all) {
    std::cerr << "vantor: jump --list takes a layer alias (or part of one) at most\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: jump needs a database (use --db PATH)\n";
    return 2;
  }
  auto fn = reinterpret_cast<VtWorkflowListFn>(dlsym(vantorHandle, "VtWorkflowList"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtWorkflowList\n";
    return 1;
  }
  std::vector<std::string> lines;
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(
      static_cast<void*>(project.get()), o.edition, o.args.empty() ? "" : o.args[0].c_str(),
      [](int kind, const char* text, void* ctx) {
        // The lambda captures nothing, so it can be passed as a plain function pointer; the list
        // it fills travels through ctx. Texts of other kinds than 3 are dropped.
        if (kind == 3) static_cast<std::vector<std::string>*>(ctx)->emplace_back(text ? text : "");
      },
      &lines, error, sizeof error);
  project = nullptr;  // closes the connection
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const std::string& line : lines) std::cout << line << "\n";
  if (lines.empty()) std::cout << "no workflow scheme" << (o.args.empty() ? "" : " for " + o.args[0]) << "\n";
  return 0;
}

}  // namespace

int RunJump(const HostOptions& o, void* vantorHandle) {
  if (o.list) return ListWorkflows(o, vantorHandle);
  if (o.args.size() != 1) {
    std::cerr << "vantor: jump needs one argument, the layer alias\nTry 'vantor --help'.\n";
    return 2;
  }
  // Checked before the project is opened, so wrong use costs no connection.
  if (o.scheme.empty() || o.action.empty()) {
    std::cerr << "vantor: jump needs --scheme NAME and --action NAME\nTry 'vantor --help'.\n";
    return 2;
  }
  vt::TProjectConfig config = ProjectConfigOf(o);
  if (config.Database.Database.empty()) {
    std::cerr << "vantor: jump needs a database (use --db PATH)\n";
    return 2;
  }
  // Every row of the layer moves only when the user says so, as with edit.
  if (int rc = vt::host::CheckRowSelection(o, "jump", "move")) return rc;
  auto fn = reinterpret_cast<VtWorkflowJumpFn>(dlsym(vantorHandle, "VtWorkflowJump"));
  if (!fn) {
    std::cerr << "vantor: the Vantor library has no entry point VtWorkflowJump\n";
    return 1;
  }
  std::vector<std::string> lines;
  auto sink = [](int kind, const char* text, void* ctx) {
    if (kind == 3) static_cast<std::vector<std::string>*>(ctx)->emplace_back(text ? text : "");
  };
  // Holds pointers into o.where, which stays alive for the whole call.
  WhereArgs where(o);
  vt::Ptr<vt::IProject> project = vt::OpenDatabaseProject(config);
  char error[1024] = {0};
  const int rc = fn(static_cast<void*>(project.get()), o.edition, o.args[0].c_str(), where.fields.data(),
                    where.values.data(), where.Count(), o.scheme.c_str(), o.action.c_str(), sink, &lines, error,
                    sizeof error);
  // The lines and the error text lie in local variables, so they can still be read after the
  // project is gone.
  project = nullptr;  // closes the connection
  // Code 1 prints the error alone. Any other code that is not 0 first prints the lines gathered,
  // then the error, and still ends with exit code 1.
  if (rc == 1) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  for (const std::string& line : lines) std::cout << line << "\n";
  // The moves made are saved; a document left where it was fails the job.
  if (rc != 0) {
    std::cerr << "vantor: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vt::host
