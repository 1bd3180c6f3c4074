#pragma once
// Command line of the host program.

#include <string>
#include <vector>

namespace vt::host {

struct HostOptions {
  std::string command;      // main job when empty
  std::string database;     // --db: embedded file path or "host:path"
  std::string user;         // --user
  std::string config;       // --config: configuration registry file
  std::string libDir;       // --lib-dir: where the deliverables lie
  int logLevel = -1;        // --log-level
  bool help = false;
  bool version = false;
  std::vector<std::string> args;  // arguments of the command
};

// Parses argv; raises std::invalid_argument with a message for bad input.
HostOptions ParseHostOptions(int argc, const char* const* argv);
const char* HostUsage();

}  // namespace vt::host
