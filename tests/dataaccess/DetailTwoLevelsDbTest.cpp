// A caption with two levels of stored details over the database: a new
// caption record, its detail row and the detail row's own detail saved in
// one save, then read back by fresh layers.

#include "SaveChecksTestSupport.h"

#include <string>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpen.h"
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

// Checks that one save of the top layer writes three levels of records and that new layers can
// find them again. SetUpTestSuite() describes three layers over the same table, LayerData, linked
// by detail fields; SetUp() empties that table and builds a layers manager over a new project. The
// test fills the levels from the top down, commits the top one, compares the table with fixed text
// through Rows(), then walks down again with fresh layers.
class DetailTwoLevels : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    AddLayer(*qm, 6300, "Тест.Документ");
    AddField(*qm, 63001, 6300, "Номер", "IntField00", 1, 1, "", "", 0);
    // This field has no column of its own. It names the layer that holds the detail rows, and
    // "CapRef=ID" ties CapRef of a detail row to ID of the record above it. Field 63013 repeats
    // this one level down, so a row of 6302 points at a row of 6301, not at the document.
    AddField(*qm, 63002, 6300, "Строки", "", 14, 3, "Тест.Строки", "CapRef=ID", 2);
    AddLayer(*qm, 6301, "Тест.Строки");
    AddField(*qm, 63011, 6301, "CapRef", "IntField01", 1, 2, "", "", 0);
    AddField(*qm, 63012, 6301, "Сумма", "IntField00", 1, 2, "", "", 0);
    AddField(*qm, 63013, 6301, "Подстроки", "", 14, 3, "Тест.Подстроки", "CapRef=ID", 2);
    AddLayer(*qm, 6302, "Тест.Подстроки");
    AddField(*qm, 63021, 6302, "CapRef", "IntField01", 1, 2, "", "", 0);
    AddField(*qm, 63022, 6302, "Текст", "StrField00", 3, 2, "", "", 0);
  }
  // Values go to the question marks in the order they are added, so these calls must follow the
  // column list.
  static void AddLayer(TQueryManager& qm, int id, const std::string& alias) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("Name", TDbFieldType::String, 255, alias);
    qm.CheckParamData("Alias", TDbFieldType::String, 255, alias);
    qm.ProcessQuery(false,
                    "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)");
    qm.ResetParams();
  }
  // RecordIndex holds the identifier of the layer that owns the field, so it must match an ID
  // given to AddLayer().
  static void AddField(TQueryManager& qm, int id, int layer, const std::string& name, const std::string& column,
                       int type, int role, const std::string& cls, const std::string& linked, int aggregation) {
    qm.ResetParams();
    qm.CheckParamData("ID", TDbFieldType::Integer, 4, id);
    qm.CheckParamData("RecordIndex", TDbFieldType::Integer, 4, layer);
    qm.CheckParamData("FieldName", TDbFieldType::String, 255, name);
    qm.CheckParamData("DisplayLabel", TDbFieldType::String, 255, name);
    qm.CheckParamData("DBName", TDbFieldType::String, 255, column);
    qm.CheckParamData("FieldType", TDbFieldType::Integer, 4, type);
    qm.CheckParamData("FieldRole", TDbFieldType::Integer, 4, role);
    qm.CheckParamData("ClsName", TDbFieldType::String, 255, cls);
    qm.CheckParamData("LinkedName", TDbFieldType::String, 255, linked);
    qm.CheckParamData("AggregationType", TDbFieldType::Integer, 4, aggregation);
    qm.ProcessQuery(false,
                    "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                    "FieldRole, ClsName, LinkedName, AggregationType, FieldSize, FieldPosition) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 255, 1)");
    qm.ResetParams();
  }

  void SetUp() override {
    // Copied before the install calls below, so that TearDown() can put the previous hooks back.
    saved_ = LayersManagerHooks();
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    qm_ = NewManager();
    qm_->ProcessQuery(false, "delete from LayerData");
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(qm_);
    p->SetGenerator(NewDatabaseGenerator(qm_));
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    // The fixture's own reference goes first, so that it does not keep the manager alive past
    // DropManager().
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
    DetailServiceHooks() = TDetailServiceHooks();
  }

  // A layer as the manager makes it: restricted to its own rows; each
  // detail made below it (at any level) to its own rows of the caption
  // record, by the context values the detail link puts there.
  Ptr<ILayer> NewLayer(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    return layer;
  }
  // Adds one record under a chosen identifier, so that the saved table can be compared with fixed
  // text. LayerRef must be the layer's own identifier, because the three layers share one table
  // and are told apart by it. CapRef is not set here.
  static void Append(ILayer& layer, int id, const std::string& field, const Variant& value) {
    TStaticSet& ds = *layer.GetData();
    ds.Append();
    SetAny(ds.FieldByName("ID"), Variant(id));
    SetAny(ds.FieldByName("LayerRef"), Variant(layer.GetLayerID()));
    SetAny(ds.FieldByName(field), value);
    ds.Post();
  }
  // Reads the table with a new data set, not through the layers, so the text shows what reached
  // the database. An empty column leaves nothing between its separators: row 900 has neither
  // IntField01 nor StrField00, hence "900:6300:7::;".
  std::string Rows() {
    auto result = Make<TStaticSet>();
    result->SetQueryManager(qm_);
    result->SetSQL("select ID, LayerRef, IntField00, IntField01, StrField00 from LayerData order by ID");
    result->Open();
    std::string text;
    for (result->First(); !result->Eof(); result->Next())
      for (int i = 0; i < 5; ++i) text += result->Fields(i)->AsString() + (i == 4 ? ";" : ":");
    return text;
  }

  TLayersManagerHooks saved_;
  Ptr<TQueryManager> qm_;
  Ptr<TLayersManager> manager_;
};

TEST_F(DetailTwoLevels, CaptionWithTwoDetailLevelsSavesAndReloads) {
  Ptr<ILayer> caption = NewLayer("Тест.Документ");
  caption->OpenEmpty();
  Append(*caption, 900, "Номер", Variant(7));
  Ptr<ILayer> lines = caption->GetDetail("Строки");
  ASSERT_TRUE(lines);
  Append(*lines, 901, "Сумма", Variant(10));
  Ptr<ILayer> sublines = lines->GetDetail("Подстроки");
  ASSERT_TRUE(sublines);
  Append(*sublines, 902, "Текст", Variant("первая"));
  // Only the caption is committed, and the two layers below are saved through it. The fourth
  // column then shows the links, 900 in row 901 and 901 in row 902, though the test set neither.
  caption->Commit(false);
  EXPECT_EQ(Rows(), "900:6300:7::;901:6301:10:900:;902:6302::901:первая;");
  EXPECT_FALSE(caption->GetUpdatesPending());

  // Fresh layers read both levels back.
  Ptr<ILayer> again = NewLayer("Тест.Документ");
  again->Open(nullptr, true);
  // Details belong to one caption record, so the layer must stand on 900 before GetDetail() is
  // called.
  ASSERT_TRUE(again->GetData()->Locate("ID", Variant(900)));
  Ptr<ILayer> lines2 = again->GetDetail("Строки");
  ASSERT_EQ(lines2->GetData()->RecordCount(), 1);
  EXPECT_EQ(lines2->GetData()->FieldByName("Сумма")->AsInteger(), 10);
  Ptr<ILayer> sublines2 = lines2->GetDetail("Подстроки");
  ASSERT_EQ(sublines2->GetData()->RecordCount(), 1);
  EXPECT_EQ(sublines2->GetData()->FieldByName("Текст")->AsString(), "первая");
}

}  // namespace
}  // namespace vt
