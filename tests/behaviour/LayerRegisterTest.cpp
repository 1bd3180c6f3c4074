// The accounting register of the demo database, made and used as the engine
// makes and uses it: by its alias through the layers manager and the layer
// factory "System.Vozadi", opened by dimensions, dates and states, saved as
// delta records, collapsed and fed by imports; every answer read back from
// the database.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/behaviour/LayerRegister.h"
#include "lib/com/LayerAdapters.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/expr/DateUtils.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "support/DemoManagerCase.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

constexpr const char* kRegister = "Демо.РегистрРасходов";
constexpr const char* kStorage = "Демо.РегистрРасходов.Хранение";
constexpr int kStorageId = 1200;

// A controller that fails with a fixed text.
class TFail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { throw Exception("сбой сохранения"); }
};

// Counts its runs.
class TCountLayerRegisterTest : public TBaseObject, public virtual IController {
 public:
  explicit TCountLayerRegisterTest(int& n) : n_(n) {}
  void Perform(IParamValues*) override { ++n_; }

 private:
  int& n_;
};

class LayerRegisterTest : public layertest::TDemoManagerCase {
 protected:
  // The demo database is made once; every test works on a copy of it.
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("register"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    user_ = "sidorova";  // the imports read both requests
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  Ptr<ILayer> Create(const std::string& name) { return Layer(name); }
  Ptr<TLayer_Register> Register() {
    auto reg = Query<TLayer_Register>(Create(kRegister));
    EXPECT_TRUE(reg);
    return reg;
  }
  static Ptr<IVariables> Vars(std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (const auto& [name, value] : values) v->SetValue(name, value);
    return v;
  }
  // One number from the database.
  double Scalar(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->IsEmpty() || rows->Fields(0)->IsNull() ? 0.0 : rows->Fields(0)->AsFloat();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  int StoredCount() { return static_cast<int>(Scalar("select count(*) from LayerData where LayerRef = 1200")); }
  double StoredSum() { return Scalar("select sum(FloatField00) from LayerData where LayerRef = 1200"); }
  // Sets the sum of the total of a kind of expense and posts it.
  static void SetSum(TStaticSet& d, int kind, double value) {
    ASSERT_TRUE(d.Locate("ВидРасходов", Variant(kind)));
    d.Edit();
    d.FieldByName("Сумма")->SetAsFloat(value);
    d.Post();
  }
  static void ExpectError(const std::function<void()>& action, const std::string& text) {
    try {
      action();
      ADD_FAILURE() << "no error, expected: " << text;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }

  static inline std::string template_;
};

TEST_F(LayerRegisterTest, TheFactoryMakesARegisterByItsAliasWithTheLayerFace) {
  Ptr<ILayer> layer = Create(kRegister);
  ASSERT_TRUE(layer);
  auto reg = Query<ILayerRegister>(layer);
  ASSERT_TRUE(reg);
  EXPECT_TRUE(Query<ILayerRegisterInternal>(layer));
  EXPECT_EQ(layer->GetAlias(), kRegister);
  EXPECT_EQ(layer->GetLayerID(), 10);
  EXPECT_EQ(reg->GetRegDescription()->Get_StoreLayerAlias(), kStorage);
  // No details, an open empty data layer.
  EXPECT_FALSE(layer->GetDetail("Строки"));
  EXPECT_EQ(layer->GetDetailsCount(), 0);
  ASSERT_TRUE(layer->GetData()->Active());
  EXPECT_TRUE(layer->GetData()->IsEmpty());
  // Dimension fields read-only, the hidden delta flag.
  TStaticSet& d = *layer->GetData();
  EXPECT_TRUE(d.FieldByName("ВидРасходов")->ReadOnly());
  EXPECT_TRUE(d.FieldByName("Организация")->ReadOnly());
  EXPECT_FALSE(d.FieldByName("Сумма")->ReadOnly());
  ASSERT_TRUE(d.FindField("_Register_Delta"));
  Ptr<ILayerFieldsDescription> described = layer->GetDescription()->GetFieldsDescription()->FindByName("_Register_Delta");
  ASSERT_TRUE(described);
  EXPECT_TRUE(described->GetHidden());
  EXPECT_EQ(described->GetFieldType(), 7);
  EXPECT_EQ(layer->GetDescription()->GetFieldsDescription()->FindByName("ID")->GetFieldRole(), -1);
  // Named properties.
  auto obj = Query<IObject>(layer);
  EXPECT_EQ(obj->Get_PropValue("Алиас").AsString(), kRegister);
  EXPECT_EQ(obj->Get_PropValue("КоличествоДетализаций").AsInt(), 0);
  EXPECT_EQ(Query<ILayer>(obj->Get_PropValue("RegisterSource").AsInterface())->GetAlias(), kStorage);
  EXPECT_EQ(Query<ILayer>(obj->Get_PropValue("RegisterInternal").AsInterface())->GetAlias(), kRegister);
  EXPECT_EQ(Query<ILayer>(obj->Get_PropValue("Детализация").AsInterface()).get(), layer.get());
  Ptr<IPropsAccessor> fieldsAccessor;
  ASSERT_TRUE(Query<IPropsAccessor>(layer)->CheckOverridingAccessor("Поле", fieldsAccessor));
  EXPECT_TRUE(fieldsAccessor);
  // Events outside the register's list are refused; the table has 35 points.
  ExpectError([&] { layer->ConnectController("СмещениеКурсора", Ptr<IController>(Make<TFail>())); },
              "TLayer_Register.CreateDelegateForEvent: Событие не поддерживается: СмещениеКурсора");
  EXPECT_EQ(TLayer_Register::EventNames().size(), 28u);
  EXPECT_EQ(TLayer_Register::ConnectionPointTable().size(), 35u);
  // A clone is a new, unopened register of the same definition.
  auto clone = Query<ILayer>(Query<IObject>(layer)->Clone());
  ASSERT_TRUE(clone);
  EXPECT_TRUE(Query<ILayerRegister>(clone));
  EXPECT_TRUE(clone->GetData()->IsEmpty());
}

TEST_F(LayerRegisterTest, FactoryNamesNumbersAndRefusedDefinitions) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayersFactoryName);
  ASSERT_TRUE(factory);
  EXPECT_TRUE(factory->ClassSupported(kRegister));
  EXPECT_FALSE(factory->ClassSupported("Нет.ТакогоСлоя"));
  // A number is the layer's identifier, no alias lookup.
  Ptr<ILayer> byId = Query<ILayer>(factory->CreateObject("1100", nullptr));
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->GetAlias(), "Бюджет.Заявки");
  EXPECT_FALSE(Query<ILayerRegister>(byId));

  // Two registers with one alias: none is made.
  Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22) "
       "values (19901001, 99000104, 20, 'Тест.Двойной', 'Демо.РегистрРасходов.Хранение', 'Сумма')");
  Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22) "
       "values (19901002, 99000104, 21, 'Тест.Двойной', 'Демо.РегистрРасходов.Хранение', 'Сумма')");
  // An alias equal to the storage alias but for case.
  Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22) "
       "values (19901003, 99000104, 22, 'ДЕМО.РЕГИСТРРАСХОДОВ.ХРАНЕНИЕ2', 'Демо.РегистрРасходов.Хранение2', 'Сумма')");
  Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22) "
       "values (19901004, 99000104, 23, 'Тест.\"Кавычки', 'Демо.РегистрРасходов.Хранение', 'Сумма')");
  Restart();
  factory = ObjectFactory().GetFactory(kLayersFactoryName);
  ExpectError([&] { Create("Тест.Двойной"); }, "Слой не найден: Тест.Двойной");
  ExpectError([&] { Create("ДЕМО.РЕГИСТРРАСХОДОВ.ХРАНЕНИЕ2"); },
              "Регистр ДЕМО.РЕГИСТРРАСХОДОВ.ХРАНЕНИЕ2 имеет такой же алиас, как и его слой хранения данных!");
  // A name with a quote is compared as a value, not spliced into a condition.
  Ptr<ILayer> quoted = Create("Тест.\"Кавычки");
  EXPECT_TRUE(Query<ILayerRegister>(quoted));
  ExpectError([&] { factory->CreateObject("Тест.\" or 1=1 or \"", nullptr); }, "Слой не найден: Тест.\" or 1=1 or \"");
  EXPECT_FALSE(factory->ClassSupported("Тест.\" or 1=1 or \""));
}

// A register writes only into a storage made for it: one over a document's
// lines, or whose index field is not an integer field of its own, is not
// made; the error names the register, the storage and the field.
TEST_F(LayerRegisterTest, AStorageOrIndexFieldNotARegistersIsADescriptionError) {
  struct Case {
    const char* alias;
    const char* storage;
    const char* index;
    std::string error;
  } cases[] = {
      {"Тест.ПоСтрокам", "Бюджет.Заявки.Строки", "Количество",
       "Регистр Тест.ПоСтрокам: слой Бюджет.Заявки.Строки не является слоем хранения регистра (в нём нет целого поля "
       "REG_DATE)"},
      {"Тест.Дробный", kStorage, "Сумма",
       std::string("Регистр Тест.Дробный: поле индекса Сумма измерения Вид слоя ") + kStorage + " не годится (оно не целое)"},
      {"Тест.ПоИзмерению", kStorage, "ВидРасходов",
       std::string("Регистр Тест.ПоИзмерению: поле индекса ВидРасходов измерения Вид слоя ") + kStorage +
           " не годится (оно занято данными регистра)"},
      {"Тест.ПоДате", kStorage, "REG_DATE",
       std::string("Регистр Тест.ПоДате: поле индекса REG_DATE измерения Вид слоя ") + kStorage +
           " не годится (оно занято данными регистра)"},
      {"Тест.БезПоля", kStorage, "Нет",
       std::string("Регистр Тест.БезПоля: поле индекса Нет измерения Вид слоя ") + kStorage +
           " не годится (его нет в слое хранения)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = std::to_string(30 + n), row = std::to_string(19902001 + 2 * n);
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20, StrField21, StrField22) values (" + row +
         ", 99000104, " + id + ", '" + c.alias + "', '" + c.storage + "', 'Сумма')");
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21, StrField22, IntField22) "
         "values (" + std::to_string(19902002 + 2 * n) + ", 99000105, " + id + ", " + id + ", 'Вид', '" + c.index +
         "', 'ВидРасходов', 1)");
    ++n;
  }
  Restart();
  for (const auto& c : cases) ExpectError([&] { Create(c.alias); }, c.error);
  // The demo's registers keep their journals in storages of their own.
  for (const char* alias : {kRegister, "Демо.Регистр"}) EXPECT_TRUE(Query<ILayerRegister>(Create(alias))) << alias;
}

TEST_F(LayerRegisterTest, TheLayerFactoryNamesItsComponentsAndCarriesAViewsCustomizer) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayersFactoryName);
  auto named = Query<ILayerBackedFactory>(factory);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->GetComponentClassName(), "Платформа.Слои.ОписанияСлоев");
  EXPECT_EQ(named->GetComponentNameAttribute(), "АлиасСлоя");
  const std::vector<std::string> names = factory->GetSupportedClassNames();
  for (const char* name : {"Бюджет.Заявки", kStorage, kRegister, "Демо.Регистр"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // Every layer and register the factory makes carries one views
  // customizer; applied twice it customizes once.
  for (const char* alias : {"Бюджет.Заявки", kRegister}) {
    SCOPED_TRACE(alias);
    Ptr<ILayer> layer = Create(alias);
    Ptr<IList> customizers = dynamic_cast<TLayer*>(layer.get()) ? dynamic_cast<TLayer*>(layer.get())->GetCustomizers()
                                                                 : Query<TLayer_Register>(layer)->GetCustomizers();
    ASSERT_EQ(customizers->Count(), 1);
    auto views = Query<TLayerViewsCustomizer>(customizers->Get(0).AsInterface());
    ASSERT_TRUE(views);
    // A register is customized through its storage layer.
    Ptr<ILayer> customized = Query<TLayer_Register>(layer) ? Query<TLayer_Register>(layer)->StorageLayer() : layer;
    int runs = 0;
    customized->ConnectController("ПослеНастройкиСлоя", Ptr<IController>(Make<TCountLayerRegisterTest>(runs)));
    views->Customize(Ptr<IInterface>(layer));
    views->Customize(Ptr<IInterface>(layer));
    EXPECT_TRUE(views->Applied());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(layer->GetEditMode(), 1);
    EXPECT_EQ(layer->GetData()->UpdateRecordTypes(), rtAll);
  }
  ExpectError([&] { Make<TLayerViewsCustomizer>(0)->Customize(Ptr<IInterface>(Make<TFail>())); },
              "TLayerViewsCustomizer.Customize: Расширяемый объект должен поддерживать интерфейс ILayer");
}

TEST_F(LayerRegisterTest, TheDefinitionConnectsItsControllersToTheRegister) {
  Exec("insert into LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02) "
       "values (19903001, 99000300, 19903001, 'Тест.Регистр.ПослеОткрытия', 0, 0)");
  Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02) "
       "values (19903002, 8150000, 19903002, 10, '', 'ПослеОткрытияДанныхСлоя', 19903001)");
  Restart();
  int runs = 0;
  auto controllers = ObjectFactory().GetFactoryAs<IDynamicObjectFactory>("System.Controllers");
  ASSERT_TRUE(controllers);
  controllers->GetClassRegistrator()->RegisterInstance("Тест.Регистр.ПослеОткрытия", Make<TCountLayerRegisterTest>(runs));
  {
    Ptr<TLayer_Register> reg = Register();
    reg->Open(nullptr, false);
    reg->Open(nullptr, false);
    EXPECT_EQ(runs, 2);
  }
  // The register went with its last reference: the controller runs no more.
  Ptr<TLayer_Register> other = Register();
  EXPECT_EQ(runs, 2);
  controllers->GetClassRegistrator()->Unregister("Тест.Регистр.ПослеОткрытия");
}

TEST_F(LayerRegisterTest, OpeningGroupsByDimensionsDatesAndStates) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Variant>> vars;
    int rows;
    double sum;
    bool extra;
  } cases[] = {
      {"default dimensions", {}, 2, 192000, false},
      {"raw deltas", {{"$Register.RawData", Variant(1)}}, 3, 192000, false},
      {"dimension switched off", {{"$Register.Dim.Вид", Variant(0)}}, 2, 192000, false},
      {"grouped by the caller", {{"$GroupBy.Fields", Variant("Организация")}}, 2, 192000, true},
      {"only Date.To", {{"$Register.RawData", Variant(1)}, {"$Register.Date.To", Variant("15.01.2024")}}, 1, 100000,
       false},
      {"blank Date.To", {{"$Register.RawData", Variant(1)}, {"$Register.Date.To", Variant("   ")}}, 3, 192000, false},
      {"date range", {{"$Register.Date.From", Variant("01.02.2024")}, {"$Register.Date.To", Variant("01.02.2024")}}, 2,
       92000, false},
      {"states 0..1", {{"$Register.RawData", Variant(1)}, {"$Register.States.Min", Variant(0)},
                       {"$Register.States.Max", Variant(1)}}, 1, 42000, false},
      {"state from 2", {{"$Register.RawData", Variant(1)}, {"$Register.States.Min", Variant("2")}}, 2, 150000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<TLayer_Register> reg = Register();
    Ptr<IVariables> ctx = CoVariables::Create();
    for (const auto& [n, v] : c.vars) ctx->SetValue(n, v);
    reg->Open(ctx, false);
    TStaticSet& d = *reg->GetData();
    EXPECT_EQ(d.RecordCount(), c.rows);
    double sum = 0;
    for (d.First(); !d.Eof(); d.Next()) sum += d.FieldByName("Сумма")->AsFloat();
    EXPECT_NEAR(sum, c.sum, 1e-6);
    EXPECT_FALSE(reg->GetUpdatesPending());
    EXPECT_EQ((reg->GetFlags() & lrfExtraGrouping) != 0, c.extra);
    if (c.extra) {
      ExpectError([&] { reg->Commit(false); },
                  "Регистр был открыт с дополнительной группировкой данных, сохранение невозможно");
      // A later opening without it clears the flag.
      reg->Open(nullptr, false);
      EXPECT_EQ(reg->GetFlags() & lrfExtraGrouping, 0);
    }
  }
  // The dimension switched off leaves only the organization grouped: the
  // totals then carry no kind of expense grouping; a default dimension the
  // caller groups by already is not added a second time.
  Ptr<TLayer_Register> reg = Register();
  reg->Open(Vars({{"$GroupBy.Fields", Variant("ВидРасходов")}}), false);
  EXPECT_EQ(reg->StorageLayer()->GetContextParams()->Value("$GroupBy.Fields").AsString(),
            "ВидРасходов,ИндексОрганизации");
  reg->Open(Vars({{"$Register.Dim.Вид", Variant(0)}}), false);
  EXPECT_EQ(reg->StorageLayer()->GetContextParams()->Value("$GroupBy.Fields").AsString(), "ИндексОрганизации");
  // Opened again with its own context: the same opening.
  reg->Open(reg->GetContextParams(), false);
  EXPECT_EQ(reg->StorageLayer()->GetContextParams()->Value("$GroupBy.Fields").AsString(), "ИндексОрганизации");
}

TEST_F(LayerRegisterTest, SavingAppendsDeltasAndKeepsSmallChangesForLater) {
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  TStaticSet& d = *reg->GetData();
  struct Step {
    double value;
    int newRecords;
    double storedDelta;
  } steps[] = {
      {150000.004, 0, 0},      // below 0.01: nothing
      {150000.01, 1, 0.01},    // against the read value 150000
      {150000.016, 0, 0},      // 0.006 more: nothing yet
      {150000.022, 1, 0.012},  // 0.012 against 150000.01: stored
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.value);
    const int before = StoredCount();
    const double sumBefore = StoredSum();
    SetSum(d, 10001, s.value);
    reg->Commit(false);
    EXPECT_EQ(StoredCount(), before + s.newRecords);
    EXPECT_NEAR(StoredSum() - sumBefore, s.storedDelta, 1e-6);
  }
  // The storage agrees with the totals shown.
  Ptr<TLayer_Register> again = Register();
  again->Open(nullptr, false);
  ASSERT_TRUE(again->GetData()->Locate("ВидРасходов", Variant(10001)));
  EXPECT_NEAR(again->GetData()->FieldByName("Сумма")->AsFloat(), 150000.022, 1e-6);

  // A record marked "_Register_Delta" = 1 is stored with its full values.
  const int before = StoredCount();
  ASSERT_TRUE(d.Locate("ВидРасходов", Variant(10004)));
  d.Edit();
  d.FieldByName("_Register_Delta")->SetAsInteger(1);
  d.FieldByName("Сумма")->SetAsFloat(5);
  d.Post();
  reg->Commit(false);
  EXPECT_EQ(StoredCount(), before + 1);
  EXPECT_NEAR(Scalar("select FloatField00 from LayerData where LayerRef = 1200 and ID = (select max(ID) from "
                     "LayerData where LayerRef = 1200)"),
              5, 1e-9);
  EXPECT_EQ(reg->GetFlags(), 0);
  EXPECT_FALSE(reg->GetUpdatesPending());
}

TEST_F(LayerRegisterTest, NewCombinationsGetTheNextIndexAndConsistentIndexesStay) {
  Ptr<TLayer_Register> reg = Register();
  EXPECT_EQ(reg->RecalculateIndexes(), 0);
  const int before = StoredCount();
  reg->Open(nullptr, false);
  TStaticSet& d = *reg->GetData();
  d.Append();
  SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(7));
  SetStoredValue(*d.FieldByName("Организация"), Variant(10102));
  SetStoredValue(*d.FieldByName("REG_DATE"), Variant(20240301));
  d.FieldByName("Сумма")->SetAsFloat(300);
  d.Post();
  reg->Commit(false);
  EXPECT_EQ(StoredCount(), before + 1);
  // Kinds 10001 and 10004 hold indexes 1 and 2; the new kind gets 3; the
  // organization 10102 keeps its index 1.
  EXPECT_EQ(Scalar("select IntField03 from LayerData where LayerRef = 1200 and IntField01 = 7"), 3);
  EXPECT_EQ(Scalar("select IntField04 from LayerData where LayerRef = 1200 and IntField01 = 7"), 1);
  EXPECT_EQ(reg->RecalculateIndexes(), 0);
  // A wrong index is put right.
  Exec("update LayerData set IntField03 = 9 where LayerRef = 1200 and ID = 19212");
  EXPECT_EQ(reg->RecalculateIndexes(), 1);
  EXPECT_EQ(Scalar("select IntField03 from LayerData where ID = 19212"), 1);
}

TEST_F(LayerRegisterTest, TheFirstIndexOfAnEmptyStorageIsOne) {
  Exec("delete from LayerData where LayerRef = 1200");
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  TStaticSet& d = *reg->GetData();
  EXPECT_TRUE(d.IsEmpty());
  for (int kind : {10003, 10005}) {
    d.Append();
    SetStoredValue(*d.FieldByName("ВидРасходов"), Variant(kind));
    SetStoredValue(*d.FieldByName("Организация"), Variant(10102));
    d.FieldByName("Сумма")->SetAsFloat(10);
    d.Post();
  }
  reg->Commit(false);
  EXPECT_EQ(Scalar("select IntField03 from LayerData where LayerRef = 1200 and IntField01 = 10003"), 1);
  EXPECT_EQ(Scalar("select IntField03 from LayerData where LayerRef = 1200 and IntField01 = 10005"), 2);
  EXPECT_EQ(Scalar("select count(distinct IntField04) from LayerData where LayerRef = 1200"), 1);
  EXPECT_EQ(Scalar("select max(IntField04) from LayerData where LayerRef = 1200"), 1);
}

TEST_F(LayerRegisterTest, ACompleteRewriteReplacesTheJournalByTheTotals) {
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  EXPECT_TRUE(reg->ImportData(nullptr, 7));
  // The data layer holds complete totals: each stored as it stands.
  TStaticSet& d = *reg->GetData();
  for (d.First(); !d.Eof(); d.Next()) {
    d.Edit();
    d.FieldByName("_Register_Delta")->SetAsInteger(1);
    d.Post();
  }
  reg->Commit(false);
  EXPECT_EQ(reg->GetFlags(), 0);
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_NEAR(StoredSum(), 192000, 1e-6);
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID in (19211, 19212, 19213)"), 0);
  // Other layers' rows of the shared table are untouched.
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 1100"), 2);
}

TEST_F(LayerRegisterTest, CollapseLeavesOneRecordPerCombinationOnce) {
  // A register never opened collapses the whole range of every budget by
  // one statement; an opened one collapses within its own context.
  for (bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "opened in a context" : "never opened");
    Exec("delete from LayerData where LayerRef = 1200");
    // Ten deltas over three combinations in January, one in February.
    int id = opened ? 19902100 : 19902000;
    const int kinds[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    for (int i = 0; i < 10; ++i)
      Exec("insert into LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, "
           "IntField04, FloatField00) values (" + std::to_string(++id) + ", 1200, 1, " +
           std::to_string(20240101 + i) + ", " + std::to_string(kinds[i]) + ", 10102, " + std::to_string(kinds[i]) +
           ", 1, 10)");
    Exec("insert into LayerData (ID, LayerRef, DocStateRef, IntField00, IntField01, IntField02, IntField03, "
         "IntField04, FloatField00) values (" + std::to_string(++id) + ", 1200, 1, 20240205, 1, 10102, 1, 1, 5)");
    Ptr<TLayer_Register> reg = Register();
    if (opened) reg->Open(Vars({{"$Register.States.Max", Variant(5)}}), false);
    EXPECT_EQ(reg->Collapse(20240101, 20240131), 7);
    EXPECT_EQ(StoredCount(), 4);
    EXPECT_NEAR(StoredSum(), 105, 1e-9);
    EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 1200 and IntField00 = 20240131"), 3);
    EXPECT_NEAR(Scalar("select FloatField00 from LayerData where LayerRef = 1200 and IntField01 = 1 and "
                       "IntField00 = 20240131"),
                40, 1e-9);
    // Once more: nothing to collapse, nothing changed.
    Ptr<TLayer_Register> second = Register();
    EXPECT_EQ(second->Collapse(20240101, 20240131), 0);
    EXPECT_EQ(StoredCount(), 4);
    EXPECT_NEAR(StoredSum(), 105, 1e-9);
  }
}

TEST_F(LayerRegisterTest, TheStorageIsSavedOnlyThroughTheRegister) {
  ASSERT_TRUE(ControllerRegistered("Платформа.ВызватьОшибку"));
  Ptr<TLayer_Register> reg = Register();
  reg->Open(Vars({{"$Register.RawData", Variant(1)}}), false);
  Ptr<ILayer> storage = reg->StorageLayer();
  TStaticSet& s = *storage->GetData();
  s.First();
  s.Edit();
  s.FieldByName("Сумма")->SetAsFloat(1);
  s.Post();
  ExpectError([&] { storage->Commit(false); }, "Учётный регистр: сохранять данные напрямую в слой хранения нельзя!");
  EXPECT_NEAR(StoredSum(), 192000, 1e-6);
}

TEST_F(LayerRegisterTest, AFailingSaveLeavesTheStorageAsItWas) {
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  // A complete rewrite deletes the storage first; the save then fails.
  EXPECT_TRUE(reg->ImportData(nullptr, 7));
  EXPECT_EQ(reg->GetFlags() & lrfRewriteStorage, lrfRewriteStorage);
  SetSum(*reg->GetData(), 10001, 1);
  reg->ConnectController("ПередЗакрытиемТранзакции", Ptr<IController>(Make<TFail>()));
  ExpectError([&] { reg->Commit(false); }, "сбой сохранения");
  EXPECT_EQ(StoredCount(), 3);
  EXPECT_NEAR(StoredSum(), 192000, 1e-6);
}

// Sums of the data layer per register state.
std::map<int, double> SumsByState(TStaticSet& d) {
  std::map<int, double> out;
  for (d.First(); !d.Eof(); d.Next()) {
    const double v = d.FieldByName("Сумма")->AsFloat();
    if (std::fabs(v) >= 0.005) out[d.FieldByName("DocStateRef")->AsInteger()] += v;
  }
  return out;
}

// Document states of the demo and the register states the import scheme
// translates them into: a draft counts in 1, an approved request in 2, a
// request under review does not count.
constexpr int kDraft = 8890201, kReview = 8890202, kApproved = 8890203;

TEST_F(LayerRegisterTest, ImportDecidesByStatusAndStates) {
  struct Case {
    const char* name;
    int readState;  // state of request З-001 in the database
    int newState;   // its state in the layer; 0: the request is deleted
    int type;
    std::map<int, double> sums;
  } cases[] = {
      {"unchanged draft added", kDraft, kDraft, 2, {{1, 150000}}},
      {"approval moves the sums", kDraft, kApproved, 3, {{1, -150000}, {2, 150000}}},
      {"starts counting", kReview, kApproved, 1, {{2, 150000}}},
      {"stops counting", kApproved, kReview, 1, {{2, -150000}}},
      {"a move between counted states is a move", kApproved, kDraft, 5, {{1, 150000}, {2, -150000}}},
      {"type 5 subtracts the read values", kApproved, kApproved, 5, {{2, -150000}}},
      {"type 2 takes no leaving state", kApproved, kReview, 2, {}},
      {"deleted with type 2 is not imported", kApproved, 0, 2, {}},
      {"deleted with changes subtracts", kApproved, 0, 1, {{2, -150000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("update LayerData set DocStateRef = " + std::to_string(c.readState) + " where ID = 11001");
    Exec("update LayerData set DocStateRef = " + std::to_string(kReview) + " where ID = 11002");
    Ptr<TLayer_Register> reg = Register();
    Ptr<ILayer> requests = Create("Бюджет.Заявки");
    requests->Open(CoVariables::Create(), false);
    TStaticSet& r = *requests->GetData();
    ASSERT_TRUE(r.Locate("ID", Variant(11001)));
    if (c.newState == 0) {
      r.Delete();
    } else if (c.newState != c.readState) {
      r.Edit();
      SetStoredValue(*r.FieldByName("DocStateRef"), Variant(c.newState));
      r.Post();
    }
    reg->ImportData(requests, c.type);
    EXPECT_EQ(SumsByState(*reg->GetData()), c.sums);
    // Nothing reaches the storage before the save.
    EXPECT_EQ(StoredCount(), 3);
  }
}

TEST_F(LayerRegisterTest, AReplacingImportLeavesOnlyTheDifferences) {
  Exec("update LayerData set DocStateRef = " + std::to_string(kApproved) + " where ID = 11001");
  Exec("update LayerData set DocStateRef = " + std::to_string(kReview) + " where ID = 11002");
  Ptr<TLayer_Register> reg = Register();
  Ptr<ILayer> requests = Create("Бюджет.Заявки");
  requests->Open(CoVariables::Create(), false);
  EXPECT_TRUE(reg->ImportData(requests, 4));
  TStaticSet& d = *reg->GetData();
  // The totals become those of the requests: state 2 keeps 150000 in other
  // kinds, state 1 loses its 42000.
  double total = 0;
  for (d.First(); !d.Eof(); d.Next()) {
    EXPECT_EQ(d.UpdateStatus(), usInserted);
    total += d.FieldByName("Сумма")->AsFloat();
  }
  EXPECT_NEAR(total, -42000, 1e-6);
  std::map<int, double> sums = SumsByState(d);
  EXPECT_NEAR(sums[1], -42000, 1e-6);
  EXPECT_NEAR(sums[2], 0, 1e-6);  // moved between kinds of expense
  reg->Commit(false);
  Ptr<TLayer_Register> after = Register();
  after->Open(Vars({{"$Register.Dim.Организация", Variant(0)}}), false);
  std::map<int, double> byKind;
  for (after->GetData()->First(); !after->GetData()->Eof(); after->GetData()->Next())
    byKind[after->GetData()->FieldByName("ВидРасходов")->AsInteger()] += after->GetData()->FieldByName("Сумма")->AsFloat();
  EXPECT_NEAR(byKind[10001], 120000, 1e-6);
  EXPECT_NEAR(byKind[10003], 30000, 1e-6);
  EXPECT_NEAR(byKind[10004], 0, 1e-6);
  EXPECT_NEAR(StoredSum(), 150000, 1e-6);
}

TEST_F(LayerRegisterTest, ImportedTotalsAreSavedByCombination) {
  Exec("update LayerData set DocStateRef = " + std::to_string(kApproved) + " where ID = 11001");
  Exec("update LayerData set DocStateRef = " + std::to_string(kDraft) + " where ID = 11002");
  Ptr<TLayer_Register> reg = Register();
  Ptr<ILayer> requests = Create("Бюджет.Заявки");
  requests->Open(CoVariables::Create(), false);
  EXPECT_TRUE(reg->ImportData(requests, 2));
  TStaticSet& d = *reg->GetData();
  EXPECT_EQ(d.RecordCount(), 4);  // four lines, four kinds of expense
  // The register was not opened: every imported total is new to its data
  // layer and is stored with its full values.
  int inserted = 0;
  for (d.First(); !d.Eof(); d.Next()) inserted += d.UpdateStatus() == usInserted ? 1 : 0;
  EXPECT_EQ(inserted, 4);
  EXPECT_EQ(SumsByState(d), (std::map<int, double>{{1, 42000}, {2, 150000}}));
  // The organization of the caption reaches its lines.
  ASSERT_TRUE(d.Locate("ВидРасходов", Variant(10001)));
  EXPECT_EQ(d.FieldByName("Организация")->AsInteger(), 10102);
  EXPECT_EQ(d.FieldByName("REG_DATE")->AsInteger(), TodayIntDate());
  reg->Commit(false);
  EXPECT_EQ(StoredCount(), 7);
  EXPECT_NEAR(StoredSum(), 192000 * 2, 1e-6);
  // Known combinations keep their index; a new one gets the next.
  EXPECT_EQ(Scalar("select count(distinct IntField03) from LayerData where LayerRef = 1200"), 4);
  EXPECT_EQ(Scalar("select max(IntField03) from LayerData where LayerRef = 1200 and IntField01 = 10001"), 1);
  EXPECT_EQ(Scalar("select max(IntField03) from LayerData where LayerRef = 1200 and IntField01 = 10004"), 2);
  EXPECT_EQ(Scalar("select min(IntField03) from LayerData where LayerRef = 1200 and IntField01 in (10003, 10005)"), 3);
}

// Records the names of the events it is connected to.
class TLogEvents : public TBaseObject, public virtual IController {
 public:
  TLogEvents(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void Perform(IParamValues*) override { log_.push_back(name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST_F(LayerRegisterTest, PendingChangesAreSavedDroppedOrKept) {
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  std::vector<std::string> events;
  for (const char* e : {"ДоСохраненияИзменений", "ПередЗакрытиемТранзакции", "ДоПримененияИзмененийВСлое",
                        "ПослеСохраненияИзменений", "ОшибкаСохраненияИзменений"})
    reg->ConnectController(e, Ptr<IController>(Make<TLogEvents>(events, e)));
  TStaticSet& d = *reg->GetData();

  // Rollback forgets the import bookkeeping only: the changes stay pending.
  SetSum(d, 10001, 150100);
  reg->Rollback(false);
  EXPECT_TRUE(reg->GetUpdatesPending());
  // CancelDocumentChange drops them; nothing is stored.
  reg->CancelDocumentChange();
  EXPECT_FALSE(reg->GetUpdatesPending());
  ASSERT_TRUE(d.Locate("ВидРасходов", Variant(10001)));
  EXPECT_NEAR(d.FieldByName("Сумма")->AsFloat(), 150000, 1e-9);
  reg->Commit(false);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(StoredCount(), 3);

  // A deleted total stores nothing.
  ASSERT_TRUE(d.Locate("ВидРасходов", Variant(10004)));
  d.Delete();
  reg->Commit(false);
  EXPECT_EQ(StoredCount(), 3);
  EXPECT_EQ(events, (std::vector<std::string>{"ДоСохраненияИзменений", "ПередЗакрытиемТранзакции",
                                              "ДоПримененияИзмененийВСлое", "ПослеСохраненияИзменений"}));
  EXPECT_FALSE(reg->GetUpdatesPending());
}

TEST_F(LayerRegisterTest, HostileContextValuesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    const char* value;
    const char* error;
  } cases[] = {
      {"$Register.Date.From", "31.02.2024", "StringToDateEx: \"31.02.2024\" не является датой"},
      {"$Register.Date.To", "'; delete from LayerData; --", "не является датой"},
      {"$Register.States.Max", "один", "Учётный регистр: \"один\" не является целым числом"},
      {"$Register.States.Min", "1 or 1=1", "не является целым числом"},
      {"$Layer.Сумма.Агрегат", "sum(1)); delete from LayerData; --", "недопустимая агрегатная функция"},
  };
  Ptr<TLayer_Register> reg = Register();
  reg->Open(nullptr, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      reg->Open(Vars({{c.name, Variant(c.value)}}), false);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(reg->GetData()->RecordCount(), 2);
    EXPECT_EQ(reg->GetFlags(), 0);
  }
  EXPECT_EQ(StoredCount(), 3);
}

TEST_F(LayerRegisterTest, TheAutomationFaceServesTheRegister) {
  Ptr<ILayer> layer = Create(kRegister);
  Ptr<IInterface> internal;
  EXPECT_TRUE(Succeeded(QueryInterface(layer.get(), vz::kInternalLayerRegisterIid, internal)));
  ASSERT_TRUE(internal);
  Ptr<vz::ILayer> face = vz::WrapLayer(std::make_shared<vz::TOwnerLink>(), layer, true);
  auto reg = Query<vz::ILayerRegister>(face);
  ASSERT_TRUE(reg);
  // The current data for an import: totals by every dimension field, the
  // budget and the state; a handler may keep the register from opening.
  bool skip = false;
  class TKeepClosed : public TBaseObject, public virtual IController {
   public:
    explicit TKeepClosed(bool& skip) : skip_(skip) {}
    void Perform(IParamValues* p) override { p->Set_Value("НеОткрыватьДанные", Variant(skip_)); }

   private:
    bool& skip_;
  };
  layer->ConnectController("ПолучитьТекущиеДанные", Ptr<IController>(Make<TKeepClosed>(skip)));
  reg->GetCurrentData(nullptr);
  EXPECT_EQ(layer->GetData()->RecordCount(), 2);
  EXPECT_EQ(Query<TLayer_Register>(layer)->StorageLayer()->GetContextParams()->Value("$GroupBy.Fields").AsString(),
            "ВидРасходов,Организация,BudgetRef");
  skip = true;
  layer->OpenEmpty();
  Query<ILayerRegister>(layer)->GetCurrentData(CoVariables::Create(), 4);
  EXPECT_TRUE(layer->GetData()->IsEmpty());
}

TEST_F(LayerRegisterTest, ImportNeedsASchemeAndVoidsOnce) {
  Exec("update LayerData set DocStateRef = " + std::to_string(kApproved) + " where ID = 11001");
  Ptr<TLayer_Register> reg = Register();
  Ptr<ILayer> other = Create("НСИ.Организации");
  other->Open(CoVariables::Create(), false);
  ExpectError([&] { reg->ImportData(other, 2); }, "Учётный регистр: нет схемы импорта, соответствующей данному слою");
  // Type 1 with nothing changed: nothing to do.
  Ptr<ILayer> requests = Create("Бюджет.Заявки");
  requests->Open(CoVariables::Create(), false);
  EXPECT_FALSE(reg->ImportData(requests, 1));
  EXPECT_FALSE(reg->GetUpdatesPending());
  // Two type-6 imports before a save void the current content once: the
  // data layer then holds the negated totals and what the requests add.
  reg->ImportData(requests, 6);
  EXPECT_EQ(reg->GetFlags() & lrfVoided, lrfVoided);
  const int rows = reg->GetData()->RecordCount();
  double negated = 0;
  for (reg->GetData()->First(); !reg->GetData()->Eof(); reg->GetData()->Next())
    negated += reg->GetData()->FieldByName("Сумма")->AsFloat();
  reg->ImportData(requests, 6);
  double twice = 0;
  for (reg->GetData()->First(); !reg->GetData()->Eof(); reg->GetData()->Next())
    twice += reg->GetData()->FieldByName("Сумма")->AsFloat();
  EXPECT_GE(reg->GetData()->RecordCount(), rows);
  // The second import adds the requests again but voids nothing more.
  EXPECT_NEAR(twice - negated, negated + 192000, 1e-6);
}

}  // namespace
}  // namespace vt
