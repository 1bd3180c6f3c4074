// The multi-database pool over the demo database and its second file, as
// the host uses them: layers of the second database open and save through
// the database server, the data service reads them and refuses writes, the
// script workplace runs a macro of the demo configuration, a web layer
// hands its settings to its handler, and unknown users get no adapter.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/MultiDb.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/servers/AppServer.h"
#include "platform/servers/DemoSecondDatabase.h"
#include "platform/servers/Servers.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Reads one value over a connection of its own, past the pool and the layers, so a check sees what
// the file itself holds. The result is the first column of the first row, or Null when the query
// returns no rows. The connection is closed before the value is returned, so no later step shares
// it.
Variant scalar(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(true, sql);
  Variant v = qm->GetSource()->RecordCount() ? qm->GetSource()->Value(0, 0) : Variant::Null();
  qm->Finalize();
  db->Close();
  return v;
}

// Runs one statement that returns no rows; the false passed to ProcessQuery is the difference from
// scalar. It opens and closes a connection on every call, which suits the few setup rows.
void exec(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(false, sql);
  qm->Finalize();
  db->Close();
}

// The web handler of the tests: keeps the context it was given and fills
// the layer's dataset with one row.
struct TWebHandler : TBaseObject, virtual IController {
  // These fields outlive the call, so a test can check after Open what the handler was given
  // during it.
  Ptr<IVariables> context;
  std::string login, table;
  bool passwordGiven = false;
  // Holds the very parameter object of the call, not a copy, so later reads show what the caller
  // left in it.
  Ptr<IParamValues> bag;
  // Runs while the layer opens. Whatever must be judged as it was during the call, such as the
  // password's presence, is recorded here, because the caller may change the bag afterwards.
  void Perform(IParamValues* params) override {
    context = params->Get_Value("КонтекстСлоя").AsItf<IVariables>();
    login = params->Get_Value("UserLogin").AsString();
    passwordGiven = params->HasValue("UserPassword");
    table = params->Get_Value("ТаблицаИмя").AsString();
    bag = Ptr<IParamValues>(params);
    TStaticSet* data = DataSetOfAdapter(params->Get_Value("Данные").AsInterface().get());
    // ASSERT leaves only Perform, not the test that opened the layer; that test goes on with the
    // failure recorded and no row added.
    ASSERT_NE(data, nullptr);
    data->Append();
    // The read-only marks are lifted before the two values are written into the new row.
    data->FieldByName("Валюта")->SetReadOnly(false);
    data->FieldByName("Курс")->SetReadOnly(false);
    data->FieldByName("Валюта")->SetAsString("RUB");
    data->FieldByName("Курс")->SetValue(Variant(1.0));
    data->Post();
  }
};

class MultiDbDbTest : public ::testing::Test {
 protected:
  // Runs once, before the first test, so all tests share the two files and a test that changes
  // rows has to put them back. Each layer row is tied to its field rows by RecordIndex, and
  // TableName starts with the connection's name: 'ДемоВеб.Курсы' reaches the handler as table
  // 'Курсы'. Record 8170955 gives the service type БезОбработчика its settings, so that opening
  // its layer gets as far as the missing handler, while type Нет fails earlier for want of
  // settings.
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("multidb");
    second_ = SecondDemoDatabasePath(path_);
    // A layer of the script workplace and one of the web service, and the
    // connections that fail: an unknown service type, a service without
    // handler.
    for (const char* sql : {
             "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, Alias) values (8170900, 'Скрипт', 1, "
             "'ДемоСкрипт.%root%\\Сценарии\\ВалютыСкрипт', 1, 'Тест.Скрипт')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) values "
             "(8170901, 8170900, 'Код', 'KOD', 1, 1, 10)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, "
             "FieldPosition) values (8170902, 8170900, 'Наименование', 'NAIM', 3, 0, 255, 20)",
             "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, Alias) values (8170910, 'Пусто', 1, "
             "'ДемоСкрипт.%root%\\Сценарии\\Итоги', 1, 'Тест.СкриптБезДанных')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) values "
             "(8170911, 8170910, 'Код', 'KOD', 1, 1, 10)",
             "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, Alias) values (8170920, 'Курсы', 1, "
             "'ДемоВеб.Курсы', 0, 'Тест.Курсы')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, "
             "FieldPosition) values (8170921, 8170920, 'Валюта', 'VALUTA', 3, 1, 10, 10)",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) values "
             "(8170922, 8170920, 'Курс', 'KURS', 2, 0, 20)",
             "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, Alias) values (8170930, 'Нет типа', 1, "
             "'ВебБезТипа.Курсы', 1, 'Тест.ВебБезТипа')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, "
             "FieldPosition) values (8170931, 8170930, 'Валюта', 'VALUTA', 3, 1, 10, 10)",
             "insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, Alias) values (8170940, 'Нет обработчика', "
             "1, 'ВебБезОбработчика.Прочее', 1, 'Тест.ВебБезОбработчика')",
             "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, "
             "FieldPosition) values (8170941, 8170940, 'Валюта', 'VALUTA', 3, 1, 10, 10)",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField04) values "
             "(8170951, 8170000, 5, 'ВебБезТипа', 'HTTP', 'service=x,serviceType=Нет', 'WEBSERVICE')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField04) values "
             "(8170952, 8170000, 6, 'ВебБезОбработчика', 'HTTP', 'service=x,serviceType=БезОбработчика', "
             "'WEBSERVICE')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01) values (8170953, 8170010, 5, "
             "'ivanov', 'demo')",
             "insert into LayerData (ID, LayerRef, IntField00, StrField00, StrField01) values (8170954, 8170010, 6, "
             "'ivanov', 'demo')",
             "insert into LayerData (ID, LayerRef, StrField00) values (8170955, 8170020, 'БезОбработчика')",
         })
      exec(path_, sql);
  }
  static void TearDownTestSuite() {
    std::remove(path_.c_str());
    std::remove(second_.c_str());
  }

  void SetUp() override { Start("ivanov"); }
  // The manager reference goes before DropManager and the project after it, the same order as in
  // Start. The hooks come last, so nothing of this test is still open when the former ones return.
  void TearDown() override {
    UnregisterController("Тест.ВебОбработчик");
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = saved_;
    DetailSaveHooks() = savedDetail_;
  }

  // Opens the project for the given user. It may be called again within a test, as SetUp has
  // already run it for ivanov, so it first releases the previous manager and project.
  void Start(const std::string& user) {
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    RegisterOutsideServers(VANTOR_DEMO_CONFIG);
    TProjectConfig config;
    // The project is given the first file only; layers reach the second one by the connection name
    // in their TableName.
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = user;
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
  }

  // Opens a layer with an empty set of variables. The result is null if the manager creates no
  // layer; exceptions pass through to the caller, which is what errorOf relies on.
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer = manager_->CreateLayer(alias, 0);
    if (layer) layer->Open(CoVariables::Create(), false);
    return layer;
  }
  // Turns a thrown error into its text. When nothing is thrown the result is "(no error)", so a
  // missing exception shows up as a plain mismatch in the comparison.
  static std::string errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
  // Joins the names in dataset order with a semicolon after each one, so an empty dataset gives an
  // empty string. It moves the cursor to the end; a caller that wants a certain row must locate it
  // afterwards.
  static std::string names(TStaticSet& data) {
    std::string out;
    for (data.First(); !data.Eof(); data.Next()) out += data.FieldByName("Наименование")->AsString() + ";";
    return out;
  }
  // The login text the database server of the second database got (its
  // password left out).
  std::string serverLogin() {
    // Looks only at ivanov's adapter. An adapter without a query manager has no connection yet,
    // and the empty string returned then is what the refresh test expects.
    auto* adapter = dynamic_cast<TMDbAdapterImpl*>(GetDataBasePool()->GetAdapter("ДемоВторая", "ivanov"));
    if (!adapter || !adapter->QueryManager()) return {};
    auto midas = Query<TMidasQueryManager>(adapter->QueryManager());
    Ptr<IDispatch> server = Query<IDispatch>(midas ? midas->AppServer() : nullptr);
    return server ? DispGet(server.get(), "LoginParams").AsString() : std::string();
  }

  static std::string path_, second_;
  // Both sets of hooks are captured when the fixture is constructed, before SetUp installs its
  // own, so a second Start in a test cannot overwrite the saved ones.
  TLayersManagerHooks saved_ = LayersManagerHooks();
  TDetailSaveHooks savedDetail_ = DetailSaveHooks();
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
};

std::string MultiDbDbTest::path_, MultiDbDbTest::second_;

TEST_F(MultiDbDbTest, LayerOfTheSecondFileOpensThroughThePool) {
  Ptr<ILayer> layer = Open("Демо.Валюты");
  EXPECT_EQ(names(*layer->GetData()), "Российский рубль;Доллар США;Евро;");
  // The rows are not in the first file at all.
  EXPECT_EQ(scalar(path_, "select count(*) from LayerData where LayerRef = 8170100").AsInt(), 0);
  // Database names are compared ignoring case; user names exactly.
  Ptr<TDataBasePool> pool = GetDataBasePool();
  // Compares pointers: both spellings must lead to the same adapter, not to two equal ones.
  EXPECT_EQ(pool->GetAdapter("демовторая", "ivanov"), pool->GetAdapter("ДемоВторая", "ivanov"));
  EXPECT_EQ(pool->GetAdapter("ДемоВторая", "Ivanov"), nullptr);
  EXPECT_EQ(pool->GetAdapter("НетТакой", "ivanov"), nullptr);
  // Without this flag the test would pass even if the loop never met the database.
  bool listed = false;
  for (const TMDbListing& l : pool->List())
    if (l.DbName == "ДемоВторая") {
      listed = true;
      EXPECT_EQ(l.Kind, "TolvarBase");
      // Must stop the test on failure, since the next line reads the first user.
      ASSERT_EQ(l.Users.size(), 1u);
      EXPECT_TRUE(l.Users[0].Connected);
    }
  EXPECT_TRUE(listed);
}

TEST_F(MultiDbDbTest, AliasNumberingGoesOnAfterRefreshAndThePasswordIsNotKept) {
  Open("Демо.Валюты");
  const std::string first = serverLogin();
  // An ASSERT because the number is cut out at a position that exists only if the text was found.
  ASSERT_NE(first.find("DATABASENAME=QvDb"), std::string::npos) << first;
  EXPECT_EQ(first.find("PASSWORD"), std::string::npos) << first;
  // stoi stops at the first character that is not a digit, so "QvDb3" followed by a line break
  // gives 3.
  const int n = std::stoi(first.substr(first.find("QvDb") + 4));
  manager_->RefreshCache();
  EXPECT_EQ(serverLogin(), "");  // no connection until the next use
  Open("Демо.Валюты");
  const std::string second = serverLogin();
  // If the first number was 3, the text must now hold QvDb4. The line break is part of the search
  // so that QvDb40 would not match.
  EXPECT_NE(second.find("DATABASENAME=QvDb" + std::to_string(n + 1) + "\r\n"), std::string::npos) << second;
}

TEST_F(MultiDbDbTest, UserWithoutRecordGetsNoAdapter) {
  // Replaces the project that SetUp opened for ivanov.
  Start("petrov");
  EXPECT_EQ(errorOf([&] { Open("Демо.Валюты"); }), kNoAdapterMessage);
}

TEST_F(MultiDbDbTest, SaveGoesToTheSecondFile) {
  Ptr<ILayer> layer = Open("Демо.Валюты");
  TStaticSet& data = *layer->GetData();
  // Code 978 is the euro row, stored under ID 8170503, which the queries below read directly.
  ASSERT_TRUE(data.Locate("Код", Variant(978)));
  data.Edit();
  // Fields the grid shows read-only are still the layer's stored data.
  data.FieldByName("Наименование")->SetReadOnly(false);
  data.FieldByName("Наименование")->SetAsString("Евро (ЕС)");
  data.Post();
  layer->Commit(false);
  // EXPECT rather than ASSERT here lets the test go on to restore the name even when this check
  // fails.
  EXPECT_EQ(scalar(second_, "select StrField00 from LayerData where ID = 8170503").AsString(), "Евро (ЕС)");
  EXPECT_EQ(scalar(path_, "select count(*) from LayerData where ID = 8170503").AsInt(), 0);
  // Back as it was.
  data.Edit();
  // The files are shared by the suite and other tests expect the name "Евро", so the change is
  // undone through the same layer. The field's read-only mark is already lifted.
  data.FieldByName("Наименование")->SetAsString("Евро");
  data.Post();
  layer->Commit(false);
  EXPECT_EQ(scalar(second_, "select StrField00 from LayerData where ID = 8170503").AsString(), "Евро");
}

TEST_F(MultiDbDbTest, DataServiceReadsAndRefusesWrites) {
  Ptr<ILayer> layer = Open("Демо.ВалютыСервис");
  TStaticSet& data = *layer->GetData();
  EXPECT_EQ(names(data), "Российский рубль;Доллар США;Евро;");
  // Counts are taken in both files before the edit, since a refused write could also show up as an
  // added or lost row that the check of a single record would miss.
  const int before = scalar(second_, "select count(*) from LayerData").AsInt();
  const int beforeMain = scalar(path_, "select count(*) from LayerData").AsInt();
  ASSERT_TRUE(data.Locate("Код", Variant(840)));
  data.Edit();
  data.FieldByName("Код")->SetReadOnly(false);
  data.FieldByName("Код")->SetValue(Variant(841));
  data.Post();
  // The edit itself is accepted by the dataset; the refusal comes at Commit and has to name the
  // connection.
  const std::string error = errorOf([&] { layer->Commit(false); });
  EXPECT_NE(error.find("ДемоСервис"), std::string::npos) << error;
  EXPECT_EQ(scalar(second_, "select IntField00 from LayerData where ID = 8170502").AsInt(), 840);
  EXPECT_EQ(scalar(second_, "select count(*) from LayerData").AsInt(), before);
  EXPECT_EQ(scalar(path_, "select count(*) from LayerData").AsInt(), beforeMain);
}

TEST_F(MultiDbDbTest, ScriptWorkplaceRunsTheMacro) {
  Ptr<ILayer> layer = Open("Тест.Скрипт");
  EXPECT_EQ(names(*layer->GetData()), "Российский рубль;Доллар США;Евро;");
  // This layer's macro leaves no data source, so the error comes from the query manager instead of
  // an empty layer being shown.
  EXPECT_EQ(errorOf([&] { Open("Тест.СкриптБезДанных"); }),
            "TDravoQManager.ProcessQueryResult: получить источник данных не удалось!");
}

TEST_F(MultiDbDbTest, WebLayerHandsItsSettingsToTheHandler) {
  auto handler = Make<TWebHandler>();
  // The handler has to be registered before the layer opens, because it is called during Open.
  RegisterController("Демо.ВебКурсы", handler);
  Ptr<ILayer> layer = Open("Тест.Курсы");
  // Unregistered before the checks, so a failing ASSERT cannot leave it behind for the next test.
  // The local pointer keeps the handler alive.
  UnregisterController("Демо.ВебКурсы");
  EXPECT_EQ(layer->GetData()->RecordCount(), 1);
  // Stops here if the handler was never called, as the lines below read through the context.
  ASSERT_TRUE(handler->context);
  // The URL record's address wins over the connection's "service".
  EXPECT_EQ(handler->context->Value("$Web.service").AsString(), "https://kursy.example/v2");
  EXPECT_EQ(handler->context->Value("$Web.serviceType").AsString(), "КурсыВалют");
  EXPECT_EQ(handler->context->Value("Глубина").AsString(), "7");
  EXPECT_EQ(handler->context->Value("Валюта").AsString(), "RUB");
  EXPECT_EQ(handler->context->Value("Дата").AsString(), "2026-12-14");
  EXPECT_EQ(handler->login, "demo");
  EXPECT_EQ(handler->table, "Курсы");
  EXPECT_TRUE(handler->passwordGiven);
  // The password does not stay in the bag after the call.
  EXPECT_FALSE(handler->bag->HasValue("UserPassword"));
  // The type Нет comes from the serviceType part of the connection record added in the suite
  // setup.
  EXPECT_EQ(errorOf([&] { Open("Тест.ВебБезТипа"); }), "Не найдено настроек подключения к веб-сервису типа Нет");
  EXPECT_EQ(errorOf([&] { Open("Тест.ВебБезОбработчика"); }),
            "Не определён обработчик для сервиса данных БезОбработчика");
}

TEST_F(MultiDbDbTest, WebLayerHandsItsFilterWithValuesAsLiterals) {
  auto handler = Make<TWebHandler>();
  RegisterController("Демо.ВебКурсы", handler);
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Валюта", Variant("O'X"));
  // Created directly because Open of the fixture passes empty variables, and the filter needs a
  // value.
  Ptr<ILayer> layer = manager_->CreateLayer("Тест.Курсы", 0);
  ASSERT_TRUE(layer);
  layer->Open(context, false);
  UnregisterController("Демо.ВебКурсы");
  ASSERT_TRUE(handler->bag);
  // The service parses the text again: the value is a quoted literal, no
  // parameter mark is left.
  const std::string filter = handler->bag->Get_Value("Фильтр").AsString();
  EXPECT_NE(filter.find("'O''X'"), std::string::npos) << filter;
  // The whole text is compared too: the field Валюта appears under its DBName VALUTA, and the
  // value O'X has its inner quote doubled.
  EXPECT_EQ(filter, "ld.VALUTA = 'O''X'");
}

}  // namespace
}  // namespace vt
