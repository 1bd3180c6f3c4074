#pragma once
// A case over a demo database file: a project on it as the demo user (user_,
// ivanov unless the suite names another before Start) with the demo
// configuration, and that project's layers manager in use; both end
// with the case, and the manager hooks the case changed are put back.
// A suite makes its database once (SetUpTestSuite) and calls Start in SetUp.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/LayersManager.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "support/LayerTestSupport.h"

namespace vt::layertest {

class TDemoManagerCase : public ::testing::Test {
 protected:
  // Ends what an earlier case left, installs the manager's data access and
  // whatever `install` adds, then opens the project and its manager.
  template <class Install>
  void Start(const std::string& path, const char* registryFile, Install install) {
    hooks_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    install();
    InstallLayersManagerDataAccess();
    config_.Database = dbtest::SettingsFor(path);
    config_.UserLogin = user_;
    config_.RegistryFile = registryFile;
    Restart();
  }
  void Start(const std::string& path, const char* registryFile) { Start(path, registryFile, [] {}); }
  // A new manager over the database as it is now.
  void Restart() {
    manager_ = nullptr;
    DropManager();
    project_ = OpenDatabaseProject(config_);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
    if (!ownCopy_.empty()) std::filesystem::remove(ownCopy_);
    ownCopy_.clear();
  }
  // A copy of the suite's database for this case alone, removed when the
  // case ends: a case that saves leaves the others their data.
  std::string OwnCopy(const std::string& suiteDatabase) {
    static int copies = 0;
    ownCopy_ = suiteDatabase + "." + std::to_string(++copies) + ".fdb";
    std::filesystem::copy_file(suiteDatabase, ownCopy_, std::filesystem::copy_options::overwrite_existing);
    return ownCopy_;
  }
  Ptr<ILayer> Layer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    return layer;
  }

  // The demo's rights hold for this user: ivanov, an economist, sees only
  // the requests in state 1; sidorova, in no group, sees every request but
  // may change none.
  std::string user_ = "ivanov";
  TProjectConfig config_;
  TLayersManagerHooks hooks_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  std::string ownCopy_;
};

}  // namespace vt::layertest
