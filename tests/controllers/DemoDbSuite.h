#pragma once
// A suite over a copy of the schema with the demo data of db/demo.sql and
// a running layers manager over it (the data access installed). The
// manager's hooks are restored after every test.

#include <fstream>
#include <sstream>
#include <string>

#include "lib/controllers/LayerControllers.h"
#include "lib/controllers/LayerFilterController.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/GlobalState.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"

namespace vt::demotest {

inline void DropManager() {
  for (int guard = 0; guard < 10; ++guard) {
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m) break;
    m->FreeManager();
  }
  FreeGlobalVars();
}

class DemoDbSuite : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    std::ifstream in(VANTOR_DEMO_SQL);
    std::stringstream text;
    text << in.rdbuf();
    Db()->ExecuteScript(text.str());
  }

  void SetUp() override {
    // The layer controllers' unit is part of the process: its routine runs
    // at the manager's start-up.
    SetModuleInitRoutine("uLayerControllers", &InitModule_uLayerControllers);
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    project_ = NewProject();
    project_->SetQueryManager(NewManager());
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    project_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  static void Exec(const std::string& sql) {
    auto qm = NewManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

}  // namespace vt::demotest
