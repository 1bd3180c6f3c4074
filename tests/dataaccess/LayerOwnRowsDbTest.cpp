// Layers of the shared table LayerData as the layers manager makes them:
// each reads, checks and writes only its own rows (by alias, by
// description, through the entity manager), a changed identifier never
// moves a write to another row, and a save that failed can be saved again
// once the cause is gone.

#include "SaveChecksTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/EntityItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;
using layertest::SetAny;

class LayerOwnRows : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    // Two handbooks with a natural key each, in the same columns.
    for (int layer : {6400, 6410}) {
      const std::string alias = layer == 6400 ? "Тест.Виды" : "Тест.Единицы";
      qm->ResetParams();
      qm->CheckParamData("ID", TDbFieldType::Integer, 4, layer);
      qm->CheckParamData("Name", TDbFieldType::String, 255, alias);
      qm->CheckParamData("Alias", TDbFieldType::String, 255, alias);
      qm->ProcessQuery(false,
                       "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)");
      AddField(*qm, layer + 1, layer, "Код", "IntField00", 1, 1, 1, 0);
      AddField(*qm, layer + 2, layer, "Наименование", "StrField00", 3, 0, 0, 20);
    }
  }
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type, int role, int naturalKey, int size) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.CheckParamData("FieldRole", TDbFieldType::Integer, 4, role);
    qm.CheckParamData("NaturalKey", TDbFieldType::Integer, 4, naturalKey);
    qm.CheckParamData("FieldSize", TDbFieldType::Integer, 4, size > 0 ? Variant(size) : Variant::Null());
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, NaturalKey, FieldSize, FieldPosition) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    qm.ResetParams();
  }

  void SetUp() override {
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    qm_ = NewManager();
    qm_->ProcessQuery(false, "delete from LayerData");
    for (const char* row : {"(640001, 6400, 1, 'Оплата труда')", "(640002, 6400, 2, 'Связь')",
                            "(641001, 6410, 796, 'Штука')", "(641002, 6410, 383, 'Рубль')"})
      qm_->ProcessQuery(false, std::string("insert into LayerData (ID, LayerRef, IntField00, StrField00) values ") + row);
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }

  Ptr<ILayer> Opened(const std::string& alias, const Ptr<IVariables>& context = nullptr) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->Open(context, false);
    return layer;
  }
  static std::vector<int> Codes(ILayer& layer) {
    std::vector<int> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Код")->AsInteger());
    std::sort(out.begin(), out.end());
    return out;
  }
  static void Set(ILayer& layer, int code, const std::string& field, const Variant& value) {
    TStaticSet& d = *layer.GetData();
    ASSERT_TRUE(d.Locate("Код", Variant(code)));
    d.Edit();
    SetAny(d.FieldByName(field), value);
    d.Post();
  }
  static std::string SaveError(ILayer& layer) {
    try {
      layer.Commit(false);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::string Rows() {
    auto result = Make<TStaticSet>();
    result->SetQueryManager(qm_);
    result->SetSQL("select ID, LayerRef, IntField00, StrField00 from LayerData order by ID");
    result->Open();
    std::string text;
    for (result->First(); !result->Eof(); result->Next())
      for (int i = 0; i < 4; ++i) text += result->Fields(i)->AsString() + (i == 3 ? ";" : ":");
    return text;
  }

  TLayersManagerHooks saved_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
};

TEST_F(LayerOwnRows, EveryWayOfMakingALayerSeesOnlyItsRows) {
  EXPECT_EQ(Codes(*Opened("Тест.Виды")), (std::vector<int>{1, 2}));
  EXPECT_EQ(Codes(*Opened("Тест.Единицы")), (std::vector<int>{383, 796}));

  // The context values of its fields restrict it further, as bound values.
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Код", Variant(796));
  EXPECT_EQ(Codes(*Opened("Тест.Единицы", context)), std::vector<int>{796});
  context->SetValue("$Layer.Код", Variant(1));
  EXPECT_TRUE(Codes(*Opened("Тест.Единицы", context)).empty());
  context->SetValue("$Layer.Код", Variant("1 or 1=1"));
  EXPECT_THROW(Opened("Тест.Виды", context), std::exception) << "a text is no integer code";

  // A layer made from a description copy.
  Ptr<ILayer> byDescription;
  manager_->CreateLayer(manager_->GetLayerPrototype(Variant("Тест.Единицы"))->GetDescription(), byDescription);
  byDescription->Open(nullptr, false);
  EXPECT_EQ(Codes(*byDescription), (std::vector<int>{383, 796}));

  // A system layer by alias, and a layer by its identifier.
  Ptr<ILayer> system = manager_->CreateSystemLayer("Тест.Единицы");
  ASSERT_TRUE(system);
  system->Open(nullptr, false);
  EXPECT_EQ(Codes(*system), (std::vector<int>{383, 796}));
  Ptr<ILayer> byId;
  manager_->CreateLayer(Variant(6400), 0, byId);
  byId->Open(nullptr, false);
  EXPECT_EQ(Codes(*byId), (std::vector<int>{1, 2}));

  // The entity manager's layer of an alias.
  Ptr<ILayer> cached = SystemLayersEntityManager()->GetCachedData("Тест.Виды", Variant());
  ASSERT_TRUE(cached);
  EXPECT_EQ(Codes(*cached), (std::vector<int>{1, 2}));
  Ptr<IList> all = SystemLayersEntityManager()->SelectEntities("Тест.Виды", Variant());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Count(), 2);
  // The layer's field conditions for a context also pick the entities in
  // memory (a pattern there, a prefix in the database).
  Ptr<IVariables> selection = CoVariables::Create();
  selection->SetValue("$Layer.Наименование", Variant("Опл"));
  selection->SetValue("$Layer.Наименование.Ограничение", Variant("starting"));
  Ptr<IList> some = SystemLayersEntityManager()->SelectEntities("Тест.Виды", Variant(selection));
  ASSERT_TRUE(some);
  ASSERT_EQ(some->Count(), 1);
  EXPECT_EQ(some->Get(0).AsItf<IEntity>()->Get_AttributeValue("Код").AsInt(), 1);
}

TEST_F(LayerOwnRows, NaturalKeysAreUniqueWithinTheLayerOnly) {
  Ptr<ILayer> kinds = Opened("Тест.Виды");
  Set(*kinds, 2, "Код", Variant(796));  // 796 is a row of the other layer
  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Codes(*Opened("Тест.Виды")), (std::vector<int>{1, 796}));

  Set(*kinds, 796, "Код", Variant(1));  // but 1 is a row of this one
  EXPECT_NE(SaveError(*kinds).find("Нарушена уникальность натурального ключа"), std::string::npos);
  kinds->Rollback(false);

  // A new row with another layer's key is accepted too.
  TStaticSet& d = *kinds->GetData();
  d.Append();
  SetAny(d.FieldByName("ID"), Variant(640003));
  SetAny(d.FieldByName("Код"), Variant(383));
  d.Post();
  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Codes(*Opened("Тест.Виды")), (std::vector<int>{1, 383, 796}));
  EXPECT_EQ(Codes(*Opened("Тест.Единицы")), (std::vector<int>{383, 796}));
}

TEST_F(LayerOwnRows, WritesFindTheRowByItsOriginalIdentifierInTheOwnLayer) {
  const std::string before = Rows();
  // An identifier changed to that of another layer's row: the write looks
  // for the original row and the other row stays as it is.
  Ptr<ILayer> kinds = Opened("Тест.Виды");
  Set(*kinds, 1, "ID", Variant(641001));
  EXPECT_NE(SaveError(*kinds), "");
  EXPECT_EQ(Rows(), before);
  kinds->Rollback(false);

  // A record whose LayerRef was changed is still written as a row of its
  // own layer.
  Set(*kinds, 1, "LayerRef", Variant(6410));
  Set(*kinds, 1, "Наименование", Variant("Труд"));
  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Scalar("select LayerRef from LayerData where ID = 640001").AsInt(), 6400);
  EXPECT_EQ(Codes(*Opened("Тест.Единицы")), (std::vector<int>{383, 796}));

  // Deleting a record deletes the own row only.
  Ptr<ILayer> again = Opened("Тест.Виды");
  TStaticSet& d = *again->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant(2)));
  d.Delete();
  EXPECT_EQ(SaveError(*again), "");
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 6410").AsInt(), 2);
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = 640002").AsInt(), 0);
}

TEST_F(LayerOwnRows, ATextLongerThanItsFieldIsRefusedNotCut) {
  Ptr<ILayer> kinds = Opened("Тест.Виды");
  TStaticSet& d = *kinds->GetData();
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  d.Edit();
  try {
    SetAny(d.FieldByName("Наименование"), Variant(std::string(21, 'x')));
    ADD_FAILURE() << "a value of 21 characters went into a field of 20";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Наименование"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("20"), std::string::npos) << e.what();
  }
  SetAny(d.FieldByName("Наименование"), Variant(std::string(20, 'x')));
  d.Post();
  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 640001").AsString(), std::string(20, 'x'));
}

TEST_F(LayerOwnRows, AFailedSaveCanBeSavedAgainOnceTheCauseIsGone) {
  Ptr<ILayer> kinds = Opened("Тест.Виды");
  Set(*kinds, 1, "Наименование", Variant("Первая"));
  Set(*kinds, 2, "Наименование", Variant("Вторая"));
  // The second row's write fails after the first row was written and its
  // version read back.
  Db()->ExecuteImmediate(
      "create trigger Test_Fail for LayerData active before update position 10 as "
      "begin if (new.ID = 640002) then new.IntField09 = 1 / 0; end");
  EXPECT_NE(SaveError(*kinds), "");
  EXPECT_TRUE(kinds->GetUpdatesPending()) << "the changes stay to be saved again";
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 640001").AsString(), "Оплата труда");
  Db()->ExecuteImmediate("drop trigger Test_Fail");

  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_FALSE(kinds->GetUpdatesPending());
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 640001").AsString(), "Первая");
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 640002").AsString(), "Вторая");
  // The versions read back are those of the saved rows: the next save of
  // the same layer passes its version checks.
  Set(*kinds, 1, "Наименование", Variant("Третья"));
  EXPECT_EQ(SaveError(*kinds), "");
  EXPECT_EQ(Scalar("select StrField00 from LayerData where ID = 640001").AsString(), "Третья");
}

}  // namespace
}  // namespace vt
