/*
 * Runs member calls on registered component objects and prints class descriptions. Both call
 * commands turn their input into a list of steps first and hand it to one shared runner, so input
 * that cannot be parsed ends the command before a project or an object is made. The runner opens
 * the project, puts the LayersMan scope around it and runs the steps in order in one session.
 */
#include "apps/ComCommands.h"

#include <fstream>
#include <iostream>

#include "apps/HostAutomation.h"
#include "apps/HostJobs.h"
#include "platform/automation/CallScript.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"

namespace vt::host {

namespace {

// The project handed to project items: over the database when one is named,
// else an in-memory project.
Ptr<IProject> ProjectFor(const HostOptions& o) {
  TProjectConfig config = ProjectConfigOf(o);
  if (!config.Database.Database.empty()) return OpenDatabaseProject(config);
  return NewProject();
}

int RunSteps(const std::string& progId, const std::vector<TCallStep>& steps, const HostOptions& o) {
  Ptr<IProject> project = ProjectFor(o);
  int rc = 0;
  // The session lives in the inner block, so it is gone before this object's destructor takes the
  // services off the project.
  THostLayersMan projectLayersMan(project, ProjectConfigOf(o).Database.Database);
  {
    TObjectSession session(progId, project);
    try {
      // The first step that throws ends the run. Output of the earlier steps stays, and the flush
      // below puts it ahead of the error message.
      for (const auto& s : steps) session.Run(s, std::cout);
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << "vantor: " << OneLineMessage(e.what()) << "\n";
      rc = 1;
    }
    session.Close();
  }
  return rc;
}

}  // namespace

int RunComCall(const HostOptions& o) {
  if (o.args.size() < 2) {
    std::cerr << "vantor: call needs a ProgID and a member\nTry 'vantor --help'.\n";
    return 2;
  }
  std::vector<TCallStep> steps;
  try {
    // The first argument is the ProgID, so the step starts at the second: "call A.B Open 5" gives
    // the words "Open" and "5".
    std::vector<std::string> words(o.args.begin() + 1, o.args.end());
    // Each command-line argument is one word; quotes the shell kept force a text.
    steps.push_back(ParseCallStep(words));
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << e.what() << "\n";
    return 2;
  }
  return RunSteps(o.args[0], steps, o);
}

int RunComCallScript(const HostOptions& o) {
  if (o.args.empty() || o.args.size() > 2) {
    std::cerr << "vantor: call-script needs a ProgID and at most one file\nTry 'vantor --help'.\n";
    return 2;
  }
  std::vector<TCallStep> steps;
  try {
    if (o.args.size() == 2 && o.args[1] != "-") {
      std::ifstream in(o.args[1]);
      if (!in) {
        std::cerr << "vantor: cannot read " << o.args[1] << "\n";
        return 1;
      }
      steps = ParseCallScript(in);
    } else {
      steps = ParseCallScript(std::cin);
    }
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << e.what() << "\n";
    return 1;
  }
  return RunSteps(o.args[0], steps, o);
}

int RunComDescribe(const HostOptions& o) {
  if (o.args.size() > 1) {
    std::cerr << "vantor: describe takes at most one ProgID\nTry 'vantor --help'.\n";
    return 2;
  }
  if (o.args.empty()) ListClasses(std::cout);
  else DescribeClass(o.args[0], std::cout);
  return 0;
}

}  // namespace vt::host
