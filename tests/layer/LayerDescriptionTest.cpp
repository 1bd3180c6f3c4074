/*
 * Checks how layer descriptions are loaded, copied, and turned into key lists, mappings and query
 * texts. The suite's rows are inserted once before its tests, which then open descriptions through
 * a loader that strips the [PumpData] wrapper and hands the plain select to a query manager. The
 * loader has to be attached before Open, and the description lets go of it after loading. The
 * tests insert no rows of their own, so the counts they expect rest on the shared set. The tests
 * outside the suite work on descriptions built in memory or on bare query text.
 */
#include <gtest/gtest.h>

#include "DescriptionTestHelpers.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"
#include "platform/db/DbFixture.h"

namespace vt {
namespace {

using desctest::AddField;
using desctest::FieldNames;
using desctest::MakeDescription;

// Loads "[PumpData] {select}" texts through the suite's query manager (the
// query manager itself takes plain selects).
class TPumpDataLoader : public TBaseObject, public virtual IDataLoader {
 public:
  explicit TPumpDataLoader(Ptr<TQueryManager> qm) : qm_(std::move(qm)) {}
  void LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) override {
    std::string text = Trim(sql);
    if (StartsWithText(text, "[PumpData]")) {
      const auto b = text.find('{');
      const auto e = text.rfind('}');
      // For "[PumpData] {select 1}" the braces are at 11 and 20, so eight characters from 12 on
      // remain. The last closing brace is taken, which keeps inner braces. With a brace missing or
      // the two reversed, the text passes on unchanged.
      if (b != std::string::npos && e != std::string::npos && e > b) text = text.substr(b + 1, e - b - 1);
    }
    qm_->LoadInto(target, text, params);
  }

 private:
  Ptr<TQueryManager> qm_;
};

class LayerDescriptionDb : public dbtest::DbSuite {
 protected:
  // Runs one statement with its values bound in order, the first to the first question mark. Each
  // call uses a new manager, so no parameters are left over from the previous one.
  static void Exec(const std::string& sql, const std::vector<Variant>& values) {
    auto qm = NewManager();
    qm->ResetParams();
    for (const auto& v : values) {
      // Whatever is not a string is bound as a four-byte integer, so this helper suits just those
      // two kinds of value; a null has to be written in the SQL text.
      TDbFieldType t = v.IsString() ? TDbFieldType::String : TDbFieldType::Integer;
      qm->CheckParamData("", t, v.IsString() ? 1024 : 4, v);
    }
    qm->ProcessQuery(false, sql);
  }
  // The last two arguments are swapped against the columns: multiBudget comes before version here,
  // while the statement lists Version first.
  static void Layer(int id, const char* name, const char* table, const char* alias, int useVersions = 0,
                    int multiBudget = 0, const char* version = "") {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, MacrosName, FacialAccCls, "
         "Alias, Version, IsMultiBudget) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {id, name, 1, table, 0, useVersions, "", 0, alias, version, multiBudget});
  }
  // The name goes into FieldName, DisplayLabel and DBName alike, which is why the self mappings
  // expected below pair a name with itself.
  static void Field(int id, int layer, const char* name, int type, int role, int position, const char* mask = "",
                    int naturalKey = 0, const char* aggregate = "") {
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition, Mask, NaturalKey, AggregateFunc) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {id, layer, name, name, name, type, role, position, mask, naturalKey, aggregate});
  }

  // The base setup runs first, before Exec uses the suite's database. Tests expect totals of four
  // layers and six fields, so a row added here changes OpenAllLayersAndCopyOne as well.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Layer(1001, "Подразделения", "LayerData", "НСИ.Подразделения", 1);
    Layer(1002, "Заявка", "DB1.123@LayerData", "Документы.Заявка", 0, 0, "Generalized");
    Layer(1003, "Расчет", "CalcData", "Расчеты.Итоги");
    Layer(1004, "Бюджеты", "Budgets", "НСИ.Бюджеты", 0, 1);
    Field(1, 1001, "Код", 6, 1, 10, "999.99.999.9", 1);
    Field(2, 1001, "Наименование", 3, 2, 20, "", 2);
    Field(3, 1001, "Доля", 3, 0, 30, "n3.2");
    Field(4, 1001, "Сумма", 4, 3, 5, "", 0, "max");
    Field(5, 1002, "Номер", 3, 1, 10);
    Field(6, 1003, "Итог", 4, 2, 10);
    Exec("insert into LayerBlobs (RecordID, ValueIndex, ValueData) values (?, ?, ?)",
         {1001, 0, "Справочник подразделений"});
    Exec("insert into LayerNeedControl (ID, LayerRef, ControlRef, TaskRef) values (?, ?, ?, ?)", {1, 1001, 1003, 0});
    Exec("insert into LayerNeedControl (ID, LayerRef, ControlRef) values (?, ?, ?)", {2, 1001, 1004});
    // Exec cannot bind a null, so TaskRef is cleared by literal text. The explicit update also
    // rules out a column default such as 0, which would make this row one that loading skips.
    Exec("update LayerNeedControl set TaskRef = null where ID = ?", {2});
  }

  static Ptr<IInterface> Loader() { return Make<TPumpDataLoader>(NewManager()); }

  static Ptr<TLayerDescription> Opened(int id) {
    auto d = Make<TLayerDescription>();
    d->DataSet().SetQueryManager(Loader());
    d->Open(id);
    return d;
  }
};

TEST_F(LayerDescriptionDb, OpenOneLayer) {
  auto d = Opened(1001);
  EXPECT_EQ(d->GetRecordCount(), 1);
  EXPECT_EQ(d->GetId(), 1001);
  EXPECT_EQ(d->GetLayerName(), "Подразделения");
  EXPECT_EQ(d->GetAlias(), "НСИ.Подразделения");
  EXPECT_EQ(d->GetTableName(), "LayerData");
  EXPECT_TRUE(d->GetUseVersions());
  EXPECT_FALSE(d->GetMultiBudget());
  EXPECT_FALSE(d->GetIsGeneralized());
  auto& f = d->Fields();
  EXPECT_EQ(f.GetRecordCount(), 4);
  // With one layer opened the column is gone, while opening all layers keeps it, since there it
  // tells which layer a field belongs to.
  EXPECT_EQ(f.GetData()->FindField("RecordIndex"), nullptr);
  EXPECT_EQ(f.GetData()->IndexFieldNames(), "FieldPosition");
  EXPECT_EQ(FieldNames(*d), (std::vector<std::string>{"Сумма", "Код", "Наименование", "Доля"}));
  ASSERT_TRUE(f.Find("Доля"));
  // The stored mask n3.2 is expanded to three zeros, a point and two zeros; the mask of the next
  // field passes through unchanged.
  EXPECT_EQ(f.GetMask(), "000.00");
  ASSERT_TRUE(f.Find("Код"));
  EXPECT_EQ(f.GetMask(), "999.99.999.9");
  ASSERT_TRUE(f.Find("Наименование"));
  EXPECT_EQ(f.GetAggregateFunc(), "sum");  // roles 2 and 3 default to sum
  ASSERT_TRUE(f.Find("Сумма"));
  EXPECT_EQ(f.GetAggregateFunc(), "max");
  EXPECT_TRUE(f.GetSaveIntoDB());
  EXPECT_EQ(f.GetFieldFlags(), 0);
  // Role 1 gives the key field, UseVersions adds LayerVersion, and LayerRef closes the list.
  EXPECT_EQ(d->GetKeyList(), "Код,LayerVersion,LayerRef");
  // Доля has role 0 and is missing here, though it is still among the loaded field names above.
  EXPECT_EQ(d->GetFieldList(), "Сумма,Код,Наименование,LayerVersion,LayerRef");
  EXPECT_EQ(d->GetSelfFieldsMappingWithAgr(),
            "Сумма=max(Сумма);Код=Код;Наименование=sum(Наименование);LayerVersion=LayerVersion;LayerRef=LayerRef;");
  EXPECT_EQ(d->GetSelfMapping(),
            "Сумма=Сумма;Код=Код;Наименование=Наименование;LayerVersion=LayerVersion;LayerRef=LayerRef;");
  EXPECT_EQ(d->GetNaturalKeyList(false), "Код,Наименование");
  EXPECT_EQ(d->GetNote(), "Справочник подразделений");
  EXPECT_EQ(f.GetData()->QueryManager(), nullptr);  // detached after loading
}

TEST_F(LayerDescriptionDb, OpenAllLayersAndCopyOne) {
  auto all = Make<TLayerDescription>(true);
  all->DataSet().SetQueryManager(Loader());
  all->Open(-1);
  EXPECT_EQ(all->GetRecordCount(), 4);
  EXPECT_EQ(all->GetData()->IndexFieldNames(), "ID");
  EXPECT_EQ(all->Fields().GetRecordCount(), 6);
  EXPECT_NE(all->Fields().GetData()->FindField("RecordIndex"), nullptr);
  EXPECT_EQ(all->Fields().GetData()->IndexFieldNames(), "RecordIndex");

  TLayerDescription one(*all, 1002);
  EXPECT_EQ(one.GetRecordCount(), 1);
  EXPECT_EQ(one.GetId(), 1002);
  EXPECT_TRUE(one.GetIsGeneralized());
  EXPECT_EQ(one.GetCriteria(), 123);
  EXPECT_EQ(one.GetDbName(), "DB1");
  EXPECT_EQ(FieldNames(one), (std::vector<std::string>{"Номер"}));
  EXPECT_EQ(all->GetRecordCount(), 4);  // the source's range is cancelled again
  EXPECT_FALSE(all->GetData()->HasRange());
  EXPECT_EQ(all->Fields().GetRecordCount(), 6);
  // New fields of the copy continue below -1.
  one.Fields().Append();
  one.Fields().SetFieldName("Новое");
  one.Fields().Post();
  EXPECT_EQ(one.Fields().GetId(), -2);
}

TEST_F(LayerDescriptionDb, OpenZeroIsEmpty) {
  auto d = Opened(0);
  EXPECT_EQ(d->GetRecordCount(), 0);
  EXPECT_EQ(d->Fields().GetRecordCount(), 0);
  EXPECT_TRUE(d->GetData()->Active());
  EXPECT_EQ(d->GetId(), 0);
}

TEST_F(LayerDescriptionDb, NotConnected) {
  auto d = Make<TLayerDescription>();
  try {
    d->Open(1001);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TLayerDescription.Open: объект не соединен с базой данных");
  }
  try {
    d->Fields().Open(1001);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TLayerFieldsDescription.Open: объект не соединён с базой данных");
  }
  auto c = Make<TLayerControlDescription>();
  try {
    c->Open(1001);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TLayerControlDescription.Open: объект не соединенен с базой данных");
  }
}

TEST_F(LayerDescriptionDb, ControlsAreLoadedOnceWithoutTaskRows) {
  auto d = Opened(1001);
  auto c = d->GetControls();
  ASSERT_TRUE(c);
  // Of the two stored rows the one with TaskRef 0 is skipped and the one with a null TaskRef is
  // loaded, which leaves ControlRef 1004.
  EXPECT_EQ(c->GetRecordCount(), 1);
  c->First();
  EXPECT_EQ(c->GetControlRef(), 1004);
  EXPECT_EQ(d->GetControls().get(), c.get());
  EXPECT_EQ(c->Data()->QueryManager(), nullptr);
}

TEST_F(LayerDescriptionDb, PumpReplacesAllRows) {
  auto source = Opened(1003);
  auto target = Opened(1001);
  target->Pump(source.get());
  EXPECT_EQ(target->GetId(), 1003);
  EXPECT_EQ(target->GetTableName(), "CalcData");
  EXPECT_EQ(FieldNames(*target), (std::vector<std::string>{"Итог"}));
  EXPECT_TRUE(target->Fields().FieldExists("Итог"));
  EXPECT_FALSE(target->Fields().FieldExists("Код"));
  // Layer 1003 has no control rows, so an empty list shows that the control of the former layer
  // 1001 is not reported.
  EXPECT_EQ(target->GetControls()->GetRecordCount(), 0);
  // Pumped rows count as loaded and not as edits, so nothing is left pending.
  EXPECT_EQ(target->GetData()->UpdatesPending(), false);
}

TEST_F(LayerDescriptionDb, CloneSharesNothing) {
  auto proto = Opened(1001);
  EXPECT_EQ(proto->GetNaturalKeyList(true), "Код,Наименование");
  auto clone = proto->CloneDescription();
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), static_cast<ILayerDescription*>(proto.get()));
  EXPECT_EQ(clone->GetId(), 1001);
  EXPECT_EQ(clone->GetNote(), "Справочник подразделений");
  EXPECT_NE(clone->GetData(), proto->GetData());
  EXPECT_NE(clone->GetFieldsDescription().get(), proto->GetFieldsDescription().get());
  EXPECT_EQ(clone->GetFieldsDescription()->GetData()->IndexFieldNames(), "FieldPosition");
  EXPECT_EQ(dynamic_cast<TLayerDescription*>(clone.get())->NaturalKeyCache().State, 2);

  // The clone changes; the prototype does not.
  clone->AddSystemFields();
  auto cf = clone->GetFieldsDescription();
  ASSERT_TRUE(cf->Find("Код"));
  cf->SetFieldName("КодКлона");
  cf->Post();
  clone->Edit();
  clone->FieldByName("Name")->SetAsString("Клон");
  clone->Post();
  EXPECT_EQ(proto->GetLayerName(), "Подразделения");
  // AddSystemFields ran on the clone alone, so the prototype still has its four loaded fields.
  EXPECT_EQ(proto->Fields().GetRecordCount(), 4);
  EXPECT_TRUE(proto->Fields().Find("Код"));
  EXPECT_FALSE(proto->Fields().Find("КодКлона"));

  // And the other way round.
  ASSERT_TRUE(proto->Fields().Find("Доля"));
  proto->Fields().SetFieldRole(1);
  proto->Fields().Post();
  EXPECT_EQ(clone->GetLayerName(), "Клон");
  ASSERT_TRUE(cf->Find("Доля"));
  EXPECT_EQ(cf->GetFieldRole(), 0);
  proto.reset();
  EXPECT_TRUE(cf->Find("КодКлона"));  // the clone lives on alone
}

TEST(LayerDescription, TableNameParts) {
  // A dot ends an optional database name and an at sign ends an optional number: DB.12@LayerData
  // gives DB, 12 and LayerData. Without a number the layer's own ID, 500 here, serves as the
  // criteria.
  struct Case {
    const char* stored;
    const char* db;
    const char* table;
    int criteria;
  } cases[] = {{"DB.12@LayerData", "DB", "LayerData", 12},
               {"LayerData", "", "LayerData", 500},
               {"x.LayerData", "x", "LayerData", 500},
               {"7@CalcData", "", "CalcData", 7},
               {"DB1.123@LayerData", "DB1", "LayerData", 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto d = MakeDescription(500, c.stored);
    EXPECT_EQ(d->GetDbName(), c.db);
    EXPECT_EQ(d->GetTableName(), c.table);
    EXPECT_EQ(d->GetCriteria(), c.criteria);
  }
  auto bad = MakeDescription(501, "DB.abc@LayerData");
  EXPECT_EQ(bad->GetTableName(), "LayerData");
  // A prefix that is no number fails only when the criteria are asked for; the table name is still
  // readable before that.
  EXPECT_THROW(bad->GetCriteria(), EVariantTypeCast);
}

TEST(LayerDescription, FieldListsAndMappings) {
  auto d = MakeDescription(1, "LayerData", true);
  AddField(*d, {1, "A", 3, 1});
  AddField(*d, {2, "B", 3, 2});
  AddField(*d, {3, "C", 3, 0});
  AddField(*d, {4, "D", 3, 4});
  ASSERT_TRUE(d->Fields().Find("B"));
  d->Fields().SetAggregateFunc("sum");  // what loading writes for roles 2 and 3
  d->Fields().Post();
  SystemProperties::Set("Платформа.ВключитьМногобюджетность", "0");
  EXPECT_EQ(d->GetFieldList(), "A,B,D,LayerVersion,LayerRef");
  SystemProperties::Set("Платформа.ВключитьМногобюджетность", "1");
  EXPECT_EQ(d->GetFieldList(), "A,B,D,LayerVersion,LayerRef,BudgetRef");
  // The property outlives this test, so it is not left at 1, where later field lists would gain
  // BudgetRef.
  SystemProperties::Set("Платформа.ВключитьМногобюджетность", "");
  // Roles decide the place: A with role 1 is in the key and the field list, B and D with roles 2
  // and 4 just in the field list, and C with role 0 in neither.
  EXPECT_EQ(d->GetKeyList(), "A,LayerVersion,LayerRef");
  EXPECT_EQ(d->GetMapping(true), "A=A;B=sum(B);D=D;LayerVersion=LayerVersion;LayerRef=LayerRef;");
  EXPECT_EQ(d->GetMapping(false), "A=A;B=B;D=D;LayerVersion=LayerVersion;LayerRef=LayerRef;");
  auto plain = MakeDescription(2, "Budgets");
  EXPECT_EQ(plain->GetKeyList(), "LayerRef");
  EXPECT_EQ(plain->GetFieldList(), "LayerRef");
  EXPECT_EQ(plain->GetSelfMapping(), "LayerRef=LayerRef;");
}

TEST(LayerDescription, BuildQueryTexts) {
  auto ds = Make<TStaticSet>();
  TLayerDescription::BuildQuery(*ds, true);
  EXPECT_EQ(ds->GetSQL(),
            "[PumpData] {select ID,Name,LayerType,TableName,ReadOnly,UseVersions,MacrosName,FacialAccCls,Alias,Version,"
            "IsMultiBudget from Vozadi}");
  TLayerDescription::BuildQuery(*ds, false);
  EXPECT_EQ(ds->GetSQL(),
            "[PumpData] {select ID,Name,LayerType,TableName,ReadOnly,UseVersions,MacrosName,FacialAccCls,Alias,Version,"
            "IsMultiBudget from Vozadi where ID in (@pID)}");
  TLayerFieldsDescription::BuildQuery(*ds, false);
  EXPECT_NE(ds->GetSQL().find("ValidateValues,AGGREGATIONTYPE,NaturalKey,ClsStoredName, FIELDTYPEREF, Cast(Mask as "
                              "VarChar(255)) Mask, Cast(1 as Integer) SaveIntoDB, Cast(0 as Integer) EntityRef"),
            std::string::npos);
  // Mask is selected through the cast alone; the plain column beside it would bring the same name
  // into the result twice.
  EXPECT_EQ(ds->GetSQL().find(",Mask,"), std::string::npos);
  // The layer is a bound parameter: one prepared statement serves every layer.
  EXPECT_NE(ds->GetSQL().find("where RecordIndex=~pLayerID}"), std::string::npos);
}

}  // namespace
}  // namespace vt
