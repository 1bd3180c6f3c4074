#pragma once
// The host's automation objects: the workplace object (by its class
// identifier; it answers the running project's LayersMan), the variables
// class "Vantor.Variables", and the project's own LayersMan item, which
// the project hands out when asked for ILayersMan. While it runs, the
// project also offers the report path provider ("Pather"), whose kind 4
// is the report engine's default dereference object.

#include <string>

#include "platform/core/Interface.h"

namespace vt {
struct IProject;
struct IProjectItem;
}  // namespace vt

namespace vt::host {

// Registers "Vantor.Workplace" and "Vantor.Variables" (once).
void RegisterHostClasses();

// While it lives, the project answers ILayersMan with its own LayersMan
// item (made, given the project and initialized when the data engine's
// library offers "Vozadi.LayersMan"); the workplace object answers it too.
class THostLayersMan {
 public:
  THostLayersMan(Ptr<IProject> project, std::string database);
  ~THostLayersMan();
  THostLayersMan(const THostLayersMan&) = delete;
  THostLayersMan& operator=(const THostLayersMan&) = delete;

 private:
  Ptr<IProject> project_;
  Ptr<IProjectItem> item_;
};

}  // namespace vt::host
