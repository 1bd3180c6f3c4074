/*
 * Resolves a relative database path against the folder of the project's main database file, and
 * returns the path unchanged when no local main file is known.
 */
#include "lib/layer/BesideDatabase.h"

#include <filesystem>

#include "lib/layer/LayersManager.h"
#include "platform/db/QueryManager.h"

namespace vt {

std::string DatabaseBesideMain(const std::string& path) {
  // An empty path must return before front() is called; any colon, even after a drive letter,
  // returns the path as it is.
  if (path.empty() || path.front() == '/' || path.find(':') != std::string::npos) return path;
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  const std::string main = qm ? qm->ConnectionName() : std::string();
  if (main.empty() || main.find(':') != std::string::npos) return path;
  std::error_code ec;
  const std::filesystem::path mainPath = std::filesystem::absolute(std::filesystem::path(main), ec);
  if (ec) return path;
  const std::string name = path.front() == '*' ? mainPath.stem().string() + path.substr(1) : path;
  return (mainPath.parent_path() / name).lexically_normal().string();
}

}  // namespace vt
