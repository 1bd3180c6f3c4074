// The property accessors of layers the manager makes ("Детализация",
// "Поле", "Справочник") on a real embedded database: details by name, the
// fields of the current record, handbooks of reference fields directly and
// through the proxy layer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerAccessors.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Handbook 8210003 "Тест.Справочник" (Код, Название): rows 1 Один, 2 Два.
// Owner 8210004 "Тест.Владелец" (Код, Ссылка: reference to the handbook's
// ID, read-only, Строки: detail "Тест.Владелец.Строки"): rows 1 -> Два,
// 2 -> none.
class LayerAccessorsTest : public ManagerDbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    auto run = [&](const std::string& sql) { qm->ProcessQuery(false, sql); };
    run("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8210003, 'Справочник', 1, 'LayerData', "
        "'Тест.Справочник')");
    run("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8210004, 'Владелец', 1, 'LayerData', "
        "'Тест.Владелец')");
    run("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8210005, 'Строки', 3, 'LayerData', "
        "'Тест.Владелец.Строки')");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values "
        "(8210111, 8210003, 'Код', 'IntField00', 1, 1)");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize) values "
        "(8210112, 8210003, 'Название', 'StrField00', 3, 2, 100)");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values "
        "(8210113, 8210004, 'Код', 'IntField00', 1, 1)");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, ReadOnly) values "
        "(8210114, 8210004, 'Ссылка', 'IntField01', 13, 2, 'Тест.Справочник', 1)");
    run("insert into LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, LinkedName, "
        "AggregationType) values (8210115, 8210004, 'Строки', 14, 3, 'Тест.Владелец.Строки', 'Владелец', 2)");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName) values "
        "(8210116, 8210005, 'Владелец', 'IntField00', 13, 1, 'Тест.Владелец')");
    run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values "
        "(8210117, 8210005, 'Сумма', 'FloatField00', 2, 2)");
    run("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8210301, 8210003, 1, 'Один')");
    run("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (8210302, 8210003, 2, 'Два')");
    run("insert into LayerData (ID, LayerRef, IntField00, IntField01) values (8210401, 8210004, 1, 8210302)");
    run("insert into LayerData (ID, LayerRef, IntField00, IntField01) values (8210402, 8210004, 2, NULL)");
  }
  void SetUp() override {
    ManagerDbSuite::SetUp();
    manager_ = GetLayersManager(project_);
  }
  void TearDown() override {
    manager_ = nullptr;
    ManagerDbSuite::TearDown();
  }
  Ptr<ILayer> OpenOwner(int options = 0) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Тест.Владелец"), options, layer);
    layer->Open(nullptr, false);
    layer->GetData()->SetIndexFieldNames("Код");
    return layer;
  }
  static Ptr<IPropsAccessor> Accessor(const Ptr<ILayer>& layer, const char* listedName) {
    auto* own = dynamic_cast<TLayer*>(layer.get());
    Ptr<IPropsAccessor> accessor;
    if (!own || !own->CheckOverridingAccessor(listedName, accessor)) return nullptr;
    return accessor;
  }
  // The listing rows as "name kind value" with a layer shown by its alias.
  static std::vector<std::string> Rows(const Ptr<IList>& list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) {
      Ptr<IParamValues> row = list->Get(i).AsItf<IParamValues>();
      const Variant v = row->Get_Value("Value");
      std::string shown = v.IsClear() ? "~" : v.IsInterface() ? "<" + v.AsItf<ILayer>()->GetAlias() + ">" : v.AsString();
      out.push_back(row->AsString(accPropParams[0]) + " " + row->Get_Value(accPropParams[1]).AsString() + " " + shown);
    }
    return out;
  }
  static std::int64_t SharedGenerator() { return Scalar("select gen_id(G_Shared, 0) from rdb$database").AsInt64(); }

  Ptr<TLayersManager> manager_;
};

TEST_F(LayerAccessorsTest, DetailsByName) {
  Ptr<ILayer> owner = OpenOwner();
  Ptr<IPropsAccessor> details = Accessor(owner, "Детализация");
  ASSERT_TRUE(details);
  Ptr<ILayer> lines = details->Get_PropValue("Строки").AsItf<ILayer>();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->GetAlias(), "Тест.Владелец.Строки");
  details->Set_PropValue("Строки", Variant(1));  // does nothing
  EXPECT_EQ(Rows(details->EnumProps()), (std::vector<std::string>{"Строки 11 <Тест.Владелец.Строки>"}));
}

// A caption without records has no detail to give: Null, as its fields
// answer, never the caption's error.
TEST_F(LayerAccessorsTest, NoDetailWithoutACurrentRecord) {
  Ptr<ILayer> owner = OpenOwner();
  Ptr<IPropsAccessor> details = Accessor(owner, "Детализация");
  ASSERT_TRUE(details);
  TStaticSet& data = *owner->GetData();
  owner->Rollback(false);
  data.Close();
  data.Open();
  ASSERT_TRUE(data.IsEmpty());
  EXPECT_TRUE(details->Get_PropValue("Строки").IsNull());
}

TEST_F(LayerAccessorsTest, FieldsOfTheCurrentRecord) {
  Ptr<ILayer> owner = OpenOwner();
  TStaticSet& data = *owner->GetData();
  Ptr<IPropsAccessor> fields = Accessor(owner, "Поле");
  ASSERT_TRUE(fields);
  ASSERT_TRUE(data.Locate("Код", Variant(2)));
  EXPECT_EQ(fields->Get_PropValue("Код").AsInt(), 2);
  EXPECT_TRUE(fields->Get_PropValue("НетТакого").IsNull());
  fields->Set_PropValue("НетТакого", Variant(1));
  EXPECT_EQ(data.State(), TDataSetState::dsBrowse);
  // A browsing record goes into edit mode and takes the value.
  fields->Set_PropValue("Код", Variant(7));
  EXPECT_EQ(data.State(), TDataSetState::dsEdit);
  EXPECT_EQ(data.FieldByName("Код")->AsInteger(), 7);
  data.Cancel();

  // An empty dataset: nothing is read, nothing changes, no edit mode.
  owner->Rollback(false);
  data.Close();
  data.Open();
  ASSERT_TRUE(data.IsEmpty());
  fields->Set_PropValue("Код", Variant(5));
  EXPECT_EQ(data.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_FALSE(data.UpdatesPending());
  EXPECT_TRUE(fields->Get_PropValue("Код").IsNull());
  for (const std::string& row : Rows(fields->EnumProps())) EXPECT_EQ(row.substr(row.size() - 5), " 10 ~") << row;
  // A closed dataset: the same.
  data.Close();
  fields->Set_PropValue("Код", Variant(5));
  EXPECT_TRUE(fields->Get_PropValue("Код").IsNull());
  EXPECT_FALSE(data.Active());
}

TEST_F(LayerAccessorsTest, HandbooksOfReferenceFields) {
  Ptr<ILayer> owner = OpenOwner();
  TStaticSet& data = *owner->GetData();
  Ptr<IPropsAccessor> handbooks = Accessor(owner, "Справочник");
  ASSERT_TRUE(handbooks);
  ASSERT_TRUE(data.Locate("Код", Variant(1)));
  Ptr<ILayer> handbook = handbooks->Get_PropValue("Ссылка").AsItf<ILayer>();
  ASSERT_TRUE(handbook);
  EXPECT_EQ(handbook->GetAlias(), "Тест.Справочник");
  EXPECT_EQ(handbook->GetData()->FieldByName("Название")->AsString(), "Два");
  EXPECT_EQ(Rows(handbooks->EnumProps()), (std::vector<std::string>{"Ссылка 5 <Тест.Справочник>"}));

  // An empty link: no record, unless "@" asks for the handbook anyway.
  ASSERT_TRUE(data.Locate("Код", Variant(2)));
  EXPECT_TRUE(handbooks->Get_PropValue("Ссылка").IsNull());
  Ptr<ILayer> anyway = handbooks->Get_PropValue("@Ссылка").AsItf<ILayer>();
  ASSERT_TRUE(anyway);
  EXPECT_EQ(anyway->GetAlias(), "Тест.Справочник");
  EXPECT_EQ(Rows(handbooks->EnumProps()), (std::vector<std::string>{"Ссылка 5 ~"}));
  EXPECT_TRUE(handbooks->Get_PropValue("").IsNull());
  try {
    handbooks->Get_PropValue("@Код");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Не удалось получить справочник Код для слоя Тест.Владелец");
  }
}

// A layer made without linked fields looks its handbooks up through a
// proxy layer of its alias that carries the current record's values; the
// proxy's new record runs none of its dataset's handlers (no identifier is
// drawn) and is cancelled.
TEST_F(LayerAccessorsTest, HandbookThroughTheProxyLayer) {
  Ptr<ILayer> owner = OpenOwner(lobNoLinkedFields);
  TStaticSet& data = *owner->GetData();
  Ptr<IPropsAccessor> handbooks = Accessor(owner, "Справочник");
  ASSERT_TRUE(handbooks);
  ASSERT_TRUE(data.Locate("Код", Variant(1)));
  const std::int64_t generator = SharedGenerator();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Ptr<ILayer> handbook = handbooks->Get_PropValue("*Ссылка").AsItf<ILayer>();
    ASSERT_TRUE(handbook);
    EXPECT_EQ(handbook->GetData()->FieldByName("Название")->AsString(), "Два");
  }
  EXPECT_EQ(SharedGenerator(), generator);
  Ptr<IVariables> context = owner->GetContextParams();
  ASSERT_TRUE(context && context->Has("$System.HandbookProxyLayer"));
  Ptr<ILayer> proxy = context->Value("$System.HandbookProxyLayer").AsItf<ILayer>();
  ASSERT_TRUE(proxy);
  EXPECT_NE(proxy.get(), owner.get());
  EXPECT_EQ(proxy->GetAlias(), "Тест.Владелец");
  EXPECT_TRUE(proxy->GetData()->IsEmpty());
  EXPECT_EQ(proxy->GetData()->State(), TDataSetState::dsBrowse);
  // The owner's record is untouched; its empty link gives no record.
  EXPECT_EQ(data.State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(data.Locate("Код", Variant(2)));
  EXPECT_TRUE(handbooks->Get_PropValue("*Ссылка").IsNull());
}

}  // namespace
}  // namespace vt
