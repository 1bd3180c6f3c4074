// The factory "System.WorkplaceDefs" of the screens' registration: a
// workplace's name opens the layer of workplace descriptions for that one
// workplace, as the layers manager's start-up registers it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/handbooks/LayerViews.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Each case gets a layers manager that reads the database as it stands, while the demo script is
// loaded once for the whole suite. A case that inserts layer rows must therefore call Start again
// before it looks for them. The process-wide hooks are saved before the first manager starts and
// put back only after the last one has ended.
class WorkplaceDefsDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    saved_ = LayersManagerHooks();
    Start();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // manager_ is released first, so that the fixture holds no reference to the manager DropManager
  // ends. SetUp calls this once and the case calls it again after its inserts.
  void Start() {
    manager_ = nullptr;
    DropManager();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  static void Exec(const std::string& sql) {
    auto qm = NewManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
};

TEST_F(WorkplaceDefsDb, AWorkplaceNameOpensItsDescriptions) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kWorkplaceDefsFactoryName);
  ASSERT_TRUE(factory);
  // Without the description layer nothing is supported.
  EXPECT_FALSE(factory->ClassSupported("Бухгалтер"));
  EXPECT_TRUE(factory->GetSupportedClassNames().empty());
  auto named = Query<ILayerBackedFactory>(factory);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->GetComponentClassName(), kWorkplaceDefsAlias);
  EXPECT_EQ(named->GetComponentNameAttribute(), "Имя");

  // The three kinds of rows hang together by identifiers: 99000901 is the layer, the field row
  // stores "Имя" in StrField20, and the data rows point to the layer through LayerRef. So
  // "Бухгалтер" in StrField20 is read back as the value of "Имя".
  Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (99000901, 'Рабочие места', 99000000, "
       "'LayerData', 'Платформа.Интерфейсы.РабочиеМеста.ОписаниеРабочихМест')");
  Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
       "FieldPosition) values (99000902, 99000901, 'Имя', 'Имя', 'StrField20', 3, 1, 255, 10)");
  Exec("insert into LayerData (ID, LayerRef, StrField20) values (99000903, 99000901, 'Бухгалтер')");
  Exec("insert into LayerData (ID, LayerRef, StrField20) values (99000904, 99000901, 'Экономист')");
  Start();
  factory = ObjectFactory().GetFactory(kWorkplaceDefsFactoryName);
  ASSERT_TRUE(factory);
  // Any name: only the description layer's existence counts.
  EXPECT_TRUE(factory->ClassSupported("Нет такого"));
  EXPECT_EQ(factory->GetSupportedClassNames(), (std::vector<std::string>{"Бухгалтер", "Экономист"}));
  // A name filters the rows but does not decide whether a layer is made: "Экономист" finds row
  // 99000904 alone, and an unknown name still yields an open layer, with 0 records.
  struct Case {
    const char* name;
    int rows;
  } cases[] = {{"Экономист", 1}, {"Нет такого", 0}, {"'; delete from LayerData; --", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = Query<ILayer>(factory->CreateObject(c.name, nullptr));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetAlias(), kWorkplaceDefsAlias);
    EXPECT_EQ(layer->GetData()->RecordCount(), c.rows);
  }
  // The hostile name reached the database as a value.
  EXPECT_EQ(factory->GetSupportedClassNames().size(), 2u);
}

}  // namespace
}  // namespace vt
