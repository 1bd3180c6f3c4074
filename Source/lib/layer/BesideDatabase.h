#pragma once
// Database files that lie beside the project's own database file.

#include <string>

namespace vt {

// A database file named by a relative path lies beside the current layers
// manager's database file: it is taken against that file's folder, never
// the current directory, so that a database copied together with its
// neighbours works on its own copies. A leading "*" stands for the main
// file's name without its extension ("*.second.fdb" beside "demo.fdb" is
// "demo.second.fdb"), so that a copy made under another name in the same
// folder works on its own neighbours too. Absolute paths, server addresses
// ("host:path") and any path when the main database is on a server stay as
// they are.
std::string DatabaseBesideMain(const std::string& path);

}  // namespace vt
