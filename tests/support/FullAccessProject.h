#pragma once
// A project for suites that open and save layers of a test database: the
// process's managers ended and the data access of a full start-up installed
// (opening, saving, the save checks), as the host program has it.

#include <string>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "platform/conditions/Conditions.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "support/LayerTestSupport.h"

namespace vt::layertest {

// The project to bind a layers manager to, over the given query manager.
inline Ptr<IProject> NewFullAccessProject(Ptr<IInterface> queries) {
  DropManager();
  SetProcessCommandLine("/opt/vantor/vantor");
  RegisterConditionConstructor();
  InstallLayersManagerDataAccess();
  InstallLayerSaveAccess();
  InstallSaveBuilders();
  Ptr<IProject> p = NewProject();
  p->SetQueryManager(queries);
  return p;
}

}  // namespace vt::layertest
