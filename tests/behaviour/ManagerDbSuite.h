#pragma once
// Fixture of the suites that make layers through the layers manager on a
// copy of the template database: the data access and save wiring of the
// library, a project over the suite's database drawing identifiers from its
// generator, and a clean manager before and after every test.

#include <gtest/gtest.h>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/GlobalState.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"

namespace vt {

class ManagerDbSuite : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    saved_ = LayersManagerHooks();
    Drop();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    SetModuleInitRoutine("uLayerDataAccess", &InitModule_uLayerDataAccess);
    project_ = NewProject();
    project_->SetQueryManager(NewManager());
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
  }
  void TearDown() override {
    project_ = nullptr;
    Drop();
    LayersManagerHooks() = saved_;
    ResetModuleInitRoutine("uLayerDataAccess");
  }
  static void Drop() {
    for (int guard = 0; guard < 10; ++guard) {
      Ptr<TLayersManager> m = FindLayersManager();
      if (!m) break;
      m->FreeManager();
    }
    FreeGlobalVars();
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
};

}  // namespace vt
