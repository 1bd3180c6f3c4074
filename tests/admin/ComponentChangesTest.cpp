// The audit of system-data saves and the component-change viewer over an
// embedded demo database: saves through the layers manager leave audit rows
// (or none), an audit that fails leaves the save intact, the viewer lists
// components changed in a range with their details rolled up, one
// component's history, and changed registry entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include "lib/admin/ComponentChanges.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/RegistryExchange.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Test layers (8725100-8725299): a settings layer outside "Платформа.", two
// that are not system layers, and a system document with its lines (a
// detail that refers to its document).
const char* const ChangesSetupSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8725100, 'Н', 1, 'LayerData', 0, 0, 'Тест.Настройки.Аудит', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8725101, 8725100, 'Имя', 'Имя', 'StrField00', 3, 1, 50, 10, 1)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8725110, 'О', 1, 'LayerData', 0, 0, 'Тест.Обычный', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8725111, 8725110, 'Имя', 'Имя', 'StrField00', 3, 1, 50, 10, 1)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8725120, 'С', 1, 'LayerData', 0, 0, 'тест.платформа.Строчные', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8725121, 8725120, 'Имя', 'Имя', 'StrField00', 3, 1, 50, 10, 1)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8725130, 'Д', 99000000, 'LayerData', 0, 0, 'Платформа.Тест.Документ', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8725131, 8725130, 'Номер', 'Номер', 'StrField00', 3, 1, 50, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8725132, 8725130, 'Строки', 'Строки', NULL, 14, 3, "
    "'Платформа.Тест.Строки', 'Док', 2, 20, 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8725140, 'Л', 99000000, 'LayerData', 0, 0, 'Платформа.Тест.Строки', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "AggregationType, FieldPosition, Hidden) VALUES (8725141, 8725140, 'Док', 'Док', 'IntField00', 13, 1, "
    "'Платформа.Тест.Документ', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8725142, 8725140, 'Текст', 'Текст', 'StrField00', 3, 1, 50, 20, 1)",
    // Rows, all last changed long ago (the database's own stamps are
    // switched off while they are set).
    "INSERT INTO LayerData (ID, LayerRef, StrField00, NaturalKey) VALUES (8725200, 8725130, 'Д-1', 'Д-1')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, NaturalKey) VALUES (8725201, 8725130, 'Д-2', 'Д-2')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey) "
    "VALUES (8725210, 8725140, 8725200, 'первая', 'первая')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey) "
    "VALUES (8725211, 8725140, 8725201, 'вторая', 'вторая')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, NaturalKey) VALUES (8725220, 8725100, 'н1', 'н1')",
};

// The suite prepares one database file, and each test starts a manager on its own copy of it, so
// rows and audit entries written by one test do not reach the next. Tests save through Opened and
// AddRow, read the tables back with Rows and Audit, and run the viewer with List and Listed.
// Layers opened on the way stay in kept_ until TearDown.
class ComponentChangesDb : public layertest::TDemoManagerCase {
 protected:
  // Runs once for the suite. The test layers and rows go in through a query manager, then the old
  // dates are set directly on the database with its update trigger switched off. The order
  // matters: dates set while the trigger is active would be stamped over.
  static void SetUpTestSuite() {
    template_ = dbtest::CreateDemoDatabase("t6_changes");
    auto db = Make<TDatabase>(dbtest::SettingsFor(template_));
    db->Open();
    auto qm = Make<TQueryManager>(db);
    for (const char* sql : ChangesSetupSql) {
      qm->ResetParams();
      qm->ProcessQuery(false, sql);
    }
    qm->Finalize();
    db->ExecuteImmediate("ALTER TRIGGER LayerData_BU INACTIVE");
    // There is no WHERE, so the demo's own LayerData rows get the old date along with the test
    // rows. A range that starts after 1 January 2019 therefore finds in this table only what a
    // test has changed itself.
    db->ExecuteImmediate("UPDATE LayerData SET UpdateDate = '2019-01-01 10:00:00', UpdaterUser = 'старый'");
    // The trigger has to be active again before the file is copied, or the copies would not stamp
    // the rows a test updates and the date ranges would miss them.
    db->ExecuteImmediate("ALTER TRIGGER LayerData_BU ACTIVE");
    // Closed here because SetUp copies the database as a file.
    db->Close();
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The two installers are passed as a callback for Start to run, because this suite commits
    // layers. Listen comes after Start, since a new manager resets the log.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    Listen();
  }
  // The audit's failures are logged at level 2. A new manager resets the
  // log: listen again after Restart.
  void Listen() {
    // The forced level and the sink are set outside the fixture object, so they outlast the test
    // unless TearDown puts them back.
    ForceLayerLogLevel(llInfo);
    SetLogSink([this](const std::string& text, int level, int) {
      // Only lines that mention the change history are kept, each as level, colon and text, so a
      // failure logged at level 2 begins with "2:". An empty log_ therefore means no such line,
      // not that nothing at all was logged.
      if (text.find("истории изменений") != std::string::npos) log_.push_back(std::to_string(level) + ":" + text);
    });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it goes first; a line logged during the rest of
    // the teardown must not reach it.
    SetLogSink(nullptr);
    ForceLayerLogLevel(-1);
    // The layers are finalized before the base class tears down what they were created from. An
    // entry that does not answer as IObject is passed over.
    for (const Ptr<ILayer>& l : kept_)
      if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(l))) o->Finalize();
    kept_.clear();
    TDemoManagerCase::TearDown();
  }

  // Returns each row as one string with the fields joined by "|". A cleared value reads "NULL",
  // which keeps it apart from an empty text. An audit row with action 1, record 8725220, no
  // caption and key к comes back from Audit as "1|8725220|0|к".
  std::vector<std::string> Rows(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    // Parameters of an earlier statement must not carry over into this one, here and in Exec.
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    std::vector<std::string> r;
    Ptr<TStaticSet> s = qm->GetSource();
    for (s->First(); !s->Eof(); s->Next()) {
      std::string row;
      for (int i = 0; i < s->FieldCount(); ++i) {
        if (i) row += "|";
        const Variant v = s->Fields(i)->AsVariant();
        row += v.IsClear() ? "NULL" : v.AsString();
      }
      r.push_back(row);
    }
    return r;
  }
  // Runs a statement that returns no rows. It goes straight to the database, past the layers, so a
  // change made this way does not pass through the audit of a layer save.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The audit rows of a layer: action|record|caption|key.
  std::vector<std::string> Audit(int layerId) {
    // Ordered by ID so that a test can address the entries by position in the order they were
    // written. COALESCE makes an entry without a caption read 0 instead of NULL.
    return Rows("SELECT Action, RecordID, COALESCE(CaptionID, 0), RecordKey FROM LayerChangesAudit WHERE "
                "ChangedLayerID = " + std::to_string(layerId) + " ORDER BY ID");
  }
  Ptr<ILayer> Opened(const std::string& alias, Ptr<IVariables> context = nullptr) {
    Ptr<ILayer> l = Layer(alias);
    // Kept before Open, so TearDown finalizes the layer even when opening throws.
    kept_.push_back(l);
    l->Open(context, false);
    return l;
  }
  // Adds a row with the field values and saves the layer.
  void AddRow(ILayer& l, std::initializer_list<std::pair<const char*, Variant>> values) {
    // Post only places the row in the layer's data set. Commit is the step that saves it, and the
    // audit is tied to that step.
    TStaticSet& d = *l.GetData();
    d.Append();
    for (const auto& [k, v] : values) d.FieldByName(k)->SetValue(v);
    d.Post();
    l.Commit(false);
  }

  // The list layer filled by the viewer from the context values.
  Ptr<ILayer> List(std::initializer_list<std::pair<const char*, Variant>> context,
                   std::initializer_list<std::pair<const char*, Variant>> bag = {}) {
    // The filter reaches the viewer by two ways. The mode, the date and the component go into the
    // context of the list layer itself, while the layer kinds and the skipped aliases go into the
    // parameter bag next to the layer. The context must be set before Perform, because the
    // controller reads it from the list it is given.
    Ptr<ILayer> list = Layer("Платформа.Компоненты.ИзмененияВДанных");
    kept_.push_back(list);
    list->OpenEmpty();
    for (const auto& [k, v] : context) list->GetContextParams()->SetValue(k, v);
    Ptr<IParamValues> params = NewParams({{"Слой", Variant(Ptr<IInterface>(list))}});
    for (const auto& [k, v] : bag) params->Set_Value(k, v);
    // The controller fills the layer passed as "Слой", so the same pointer is returned. Its errors
    // come out as exceptions, and by then the list is already in kept_ for the teardown.
    CreateController(kComponentsChangesController)->Perform(params.get());
    return list;
  }
  // Rows of the list: layer|key|own|details|deleted, sorted.
  static std::vector<std::string> Listed(ILayer& list) {
    // A document with only a changed line reads "Платформа.Тест.Документ|Д-1|0|1|0": no own
    // change, details changed, not deleted. Sorting frees the expected lists from the order in
    // which the viewer adds rows.
    std::vector<std::string> r;
    TStaticSet& d = *list.GetData();
    for (d.First(); !d.Eof(); d.Next())
      r.push_back(d.FieldByName("СлойКомпонента")->AsString() + "|" + d.FieldByName("НК")->AsString() + "|" +
                  d.FieldByName("СобственныеИзменения")->AsString() + "|" +
                  d.FieldByName("ИзмененияДеталей")->AsString() + "|" + d.FieldByName("Удалена")->AsString());
    std::sort(r.begin(), r.end());
    return r;
  }
  // Local date in the form the viewer's date filter accepts, with leading zeros: 5 March 2024
  // gives "05.03.2024". The month in tm counts from 0 and the year from 1900, hence the additions.
  static std::string Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
  }

  static std::string template_;
  std::vector<Ptr<ILayer>> kept_;
  std::vector<std::string> log_;
};
std::string ComponentChangesDb::template_;

// ---------------------------------------------------------------------------
// The audit

TEST_F(ComponentChangesDb, SystemLayerSavesAreAuditedByAlias) {
  struct Case {
    const char* alias;
    int id;
    bool audited;
  };
  // All three layers have type 1 and store their rows in LayerData, so only the alias can tell
  // them apart. The last one holds "платформа." in lower case and not at the start, and must not
  // count as a system layer.
  const Case cases[] = {{"Тест.Настройки.Аудит", 8725100, true},
                        {"Тест.Обычный", 8725110, false},
                        {"тест.платформа.Строчные", 8725120, false}};
  for (const Case& c : cases) {
    Ptr<ILayer> l = Opened(c.alias);
    AddRow(*l, {{"Имя", Variant(std::string("новое"))}});
    EXPECT_EQ(Audit(c.id).size(), c.audited ? 1u : 0u) << c.alias;
  }
  // Who saved, from where: the names of the process and the user signed in.
  const auto who = Rows("SELECT OSUser, Computer, UserLogin FROM LayerChangesAudit WHERE ChangedLayerID = 8725100");
  ASSERT_EQ(who.size(), 1u);
  // The expected names are cut to their first 49 bytes, since substr counts bytes and not letters,
  // to match what the audit row keeps.
  EXPECT_EQ(who[0], OsLoginName().substr(0, 49) + "|" + ComputerName().substr(0, 49) + "|ivanov");
  // A change and a deletion of the settings layer's rows.
  Ptr<ILayer> l = Opened("Тест.Настройки.Аудит");
  TStaticSet& d = *l->GetData();
  ASSERT_TRUE(d.Locate("ID", Variant(8725220)));
  d.Edit();
  d.FieldByName("Имя")->SetValue(Variant(std::string("н1 изменено")));
  d.Post();
  l->Commit(false);
  ASSERT_TRUE(d.Locate("ID", Variant(8725220)));
  // Read after the change was committed and before the deletion, so this is the key the change
  // left behind. Both the change entry and the deletion entry are expected to carry it.
  const std::string key = d.FieldByName("NaturalKey")->AsString();
  d.Delete();
  l->Commit(false);
  const auto rows = Audit(8725100);
  // Three entries in the order of the saves: the row added in the loop above (action 2), the
  // change (1) and the deletion (3). The ID of the added row is assigned on saving, so only its
  // action is compared.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 2), "2|");
  // The caption is 0 because this layer has no link field that could name a parent record.
  EXPECT_EQ(rows[1], "1|8725220|0|" + key);
  EXPECT_EQ(rows[2], "3|8725220|0|" + key);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LayerData WHERE ID = 8725220")[0], "0");
  EXPECT_TRUE(log_.empty());
}

TEST_F(ComponentChangesDb, DetailRecordTakesItsCaptionThroughTheLinkField) {
  // Saved on its own, the lines layer names the document through "Док".
  Ptr<ILayer> lines = Opened("Платформа.Тест.Строки");
  // The new line refers to document 8725201, and that ID is expected as the caption of the audit
  // entry, with the line's text as its key. The line's own ID is not known beforehand, so the
  // check looks for the tail "|8725201|третья".
  AddRow(*lines, {{"Док", Variant(8725201)}, {"Текст", Variant(std::string("третья"))}});
  const auto rows = Audit(8725140);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 2), "2|");
  EXPECT_NE(rows[0].find("|8725201|третья"), std::string::npos) << rows[0];
  // Its own audit layer and the record links are never audited.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LayerChangesAudit WHERE ChangedLayerID = 8725000")[0], "0");
}

TEST_F(ComponentChangesDb, FailingAuditLeavesTheSaveAndLogsOneLine) {
  // The audit layer's description lacks a field.
  Exec("DELETE FROM LayerFields WHERE ID = 8725007");
  // A new manager is needed so that the layer descriptions are read without the deleted field.
  // Listen must follow, or the failure would go unseen.
  Restart();
  Listen();
  // No pending change: nothing is tried, nothing logged.
  Ptr<ILayer> l = Opened("Тест.Настройки.Аудит");
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(l))}});
  // The audit controller is called directly on a layer that was only opened. With no change to
  // record it must return before it touches its broken layer, so the log stays empty.
  CreateController(kChangesAuditController)->Perform(bag.get());
  EXPECT_TRUE(log_.empty());
  AddRow(*l, {{"Имя", Variant(std::string("сохранится"))}});
  // The save and its audit are checked apart: the row must be in the table although the audit
  // failed, and the audit must have left no partial entry.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LayerData WHERE LayerRef = 8725100 AND StrField00 = 'сохранится'")[0], "1");
  EXPECT_TRUE(Audit(8725100).empty());
  ASSERT_EQ(log_.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // line begins with level 2 and the audit's prefix. The next check expects the message to name
  // the field that was deleted.
  EXPECT_EQ(log_[0].rfind(std::string("2:") + kChangesAuditErrorPrefix, 0), 0u) << log_[0];
  EXPECT_NE(log_[0].find("Компьютер"), std::string::npos) << log_[0];
}

// ---------------------------------------------------------------------------
// The viewer

TEST(ComponentChangesText, QuotedAliasesAndRanges) {
  // A comma or the other kind of quote inside quotes belongs to the alias, and a doubled quote
  // stands for one. Text outside quotes becomes an item of its own, so a condition written after
  // an alias ends up as a name that matches nothing. An unclosed quote runs to the end of the
  // text.
  const std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
      {"'А.Б','В'", {"А.Б", "В"}},
      {" 'А,Б' , \"В'Г\" ", {"А,Б", "В'Г"}},
      {"'О''Брайен'", {"О'Брайен"}},
      {"'х') or 1=1 --", {"х", ") or 1=1 --"}},
      {"", {}},
      {"'незакрытая", {"незакрытая"}},
  };
  for (const auto& [text, aliases] : lists) EXPECT_EQ(ParseQuotedAliases(text), aliases) << text;

  // Dates count in days, so d + 1 is the start of the following day.
  const double d = EncodeDate(2020, 2, 1);
  // The ranges are half-open: From belongs to the range and To does not. "=" therefore covers d to
  // d + 1, and "between" 1 and 3 February gives d to d + 3, so that the whole of the last day
  // counts. Open ends are 0 and 99999999, and an operator that is not known gives the empty range
  // 0 to 0.
  const std::vector<std::tuple<std::string, std::string, double, double>> ranges = {
      {"=", "01.02.2020", d, d + 1},          {"<=", "01.02.2020", 0, d + 1},
      {"<", "01.02.2020", 0, d},              {">=", "01.02.2020", d, 99999999},
      {">", "01.02.2020", d + 1, 99999999},   {"between", "01.02.2020,03.02.2020", d, d + 3},
      {"like", "01.02.2020", 0, 0},
  };
  for (const auto& [op, text, from, to] : ranges) {
    const TChangeRange r = ChangeRangeOf(op, Variant(text), "T");
    EXPECT_EQ(r.From, from) << op;
    EXPECT_EQ(r.To, to) << op;
  }
  // Day and month without leading zeros, another order of the parts, a day that does not exist,
  // trailing text, nothing at all, and a pair without its second date. The entry with a comma goes
  // through "between" so that it reaches the reading of two dates.
  for (const char* bad : {"1.2.2020", "2020-02-01", "31.02.2020", "01.02.2020'; --", "", "01.02.2020,"})
    EXPECT_THROW(ChangeRangeOf(std::string(bad).find(',') != std::string::npos ? "between" : ">=",
                               Variant(std::string(bad)), "T"),
                 Exception)
        << bad;

  // The three paths show the rules: "%root%" matches the real root name and the remainder is
  // returned, letter case is ignored and an exact match leaves an empty text, and a path outside
  // the base comes back whole.
  EXPECT_EQ(GetRelativePath("%root%\\Объекты\\Контроллеры", "Толвар\\Объекты\\Контроллеры\\А\\Б"), "А\\Б");
  EXPECT_EQ(GetRelativePath("%ROOT%\\объекты", "Толвар\\Объекты"), "");
  EXPECT_EQ(GetRelativePath("Другое", "Толвар\\Объекты"), "Толвар\\Объекты");
}

TEST_F(ComponentChangesDb, ViewerNeedsADateOrOneComponent) {
  try {
    List({{"$Layer.Тип", Variant(std::string("Компоненты"))}});
    // FAIL records the failure and returns from the test; by default it throws nothing that the
    // catch below could take for the expected error.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TOpenComponentsChanges: не задано ограничение по дате");
  }
  try {
    // An alias together with a key replaces the date, but both have to be found. An unknown alias
    // and, in the next case, an unknown key each have their own message.
    List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
          {"$Layer.СлойКомпонента", Variant(std::string("Платформа.Тест.Нет"))},
          {"$Layer.НК", Variant(std::string("Д-1"))}});
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "Не найден слой с алиасом Платформа.Тест.Нет Если вы хотите вывести историю изменений конкретного "
                 "компонента, алиас должен быть задан точно. Если нет - задайте ограничение по дате");
  }
  try {
    List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
          {"$Layer.СлойКомпонента", Variant(std::string("Платформа.Тест.Документ"))},
          {"$Layer.НК", Variant(std::string("K"))}});
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Не найден компонент с натуральным ключом K");
  }
  // One component: its own row, its lines kept for drill-down.
  Ptr<ILayer> one = List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
                          {"$Layer.СлойКомпонента", Variant(std::string("Платформа.Тест.Документ"))},
                          {"$Layer.НК", Variant(std::string("Д-1"))}});
  // Д-1 was last changed in 2019 and is still listed, because no date limits the history of one
  // component.
  EXPECT_EQ(Listed(*one), (std::vector<std::string>{"Платформа.Тест.Документ|Д-1|1|0|0"}));
  // The viewer leaves a second layer in the list's context that also holds the rows kept out of
  // the list itself. Record 8725210 is the line of Д-1.
  Ptr<ILayer> all = one->GetContextParams()->Value("$Changes_All").AsItf<ILayer>();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->GetData()->Locate("ID", Variant(8725210)));
  // An unreadable date is an error, not an empty list.
  EXPECT_THROW(List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
                     {"$Layer.Дата", Variant(std::string("2020-02-01"))},
                     {"$Layer.Дата.Ограничение", Variant(std::string(">="))}}),
               Exception);
}

TEST_F(ComponentChangesDb, DateRangeRollsDetailsUpAndFindsDeletedComponents) {
  // A line of Д-1 changes; Д-2 is deleted (the audit keeps it).
  Ptr<ILayer> lines = Opened("Платформа.Тест.Строки");
  // Only the line is edited and the document row stays as it was. That is why Д-1 is expected with
  // no own change and with changed details.
  ASSERT_TRUE(lines->GetData()->Locate("ID", Variant(8725210)));
  lines->GetData()->Edit();
  lines->GetData()->FieldByName("Текст")->SetValue(Variant(std::string("первая*")));
  lines->GetData()->Post();
  lines->Commit(false);
  // Deleted past the layers and before its document, so no line refers to Д-2 any more and this
  // removal is not counted as a change of its details.
  Exec("DELETE FROM LayerData WHERE ID = 8725211");
  Ptr<ILayer> docs = Opened("Платформа.Тест.Документ");
  ASSERT_TRUE(docs->GetData()->Locate("ID", Variant(8725201)));
  docs->GetData()->Delete();
  docs->Commit(false);

  // Runs the viewer for a range and a layer kind and keeps only rows of the test layers, so that
  // whatever the demo data adds does not disturb the comparison.
  const auto components = [&](const std::string& op, const std::string& date, long long types) {
    Ptr<ILayer> l = List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
                          {"$Layer.Дата", Variant(date)},
                          {"$Layer.Дата.Ограничение", Variant(op)}},
                         {{"ТипСлоев", Variant(types)}});
    std::vector<std::string> r;
    for (const std::string& row : Listed(*l))
      if (row.find("Тест.") != std::string::npos) r.push_back(row);
    return r;
  };
  const std::vector<std::string> expected = {"Платформа.Тест.Документ|Д-1|0|1|0", "Платформа.Тест.Документ|Д-2|1|0|1"};
  EXPECT_EQ(components(">=", Today(), 99000000), expected);
  EXPECT_EQ(components("=", Today(), 99000000), expected);
  // The range begins on 3 January 2019, after the date the setup gave to the untouched rows. Kind
  // 0 instead of 99000000 does not narrow the layers to one type, and the result must be the same.
  EXPECT_EQ(components(">", "02.01.2019", 0), expected);
}

TEST_F(ComponentChangesDb, SkippedLayersAreLeftOutByExactAlias) {
  Ptr<ILayer> docs = Opened("Платформа.Тест.Документ");
  AddRow(*docs, {{"Номер", Variant(std::string("Д-3"))}});
  Ptr<ILayer> settings = Opened("Тест.Настройки.Аудит");
  AddRow(*settings, {{"Имя", Variant(std::string("н2"))}});
  // Returns the set of layer aliases in the list, which is the text before the first "|" of each
  // row. Kind 0 lets in the settings layer too, whose type is 1, so that its absence can only come
  // from the skip list.
  const auto listed = [&](const std::string& skip) {
    Ptr<ILayer> l = List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
                          {"$Layer.Дата", Variant(Today())},
                          {"$Layer.Дата.Ограничение", Variant(std::string("="))}},
                         {{"ТипСлоев", Variant(0LL)}, {"НеПроверятьСлои", Variant(skip)}});
    std::set<std::string> layers;
    for (const std::string& row : Listed(*l)) layers.insert(row.substr(0, row.find('|')));
    return layers;
  };
  EXPECT_EQ(listed("'Тест.Настройки.Аудит'").count("Тест.Настройки.Аудит"), 0u);
  EXPECT_EQ(listed("'Тест.Настройки.Аудит'").count("Платформа.Тест.Документ"), 1u);
  // A text that would widen a filter names no alias of its own.
  EXPECT_EQ(listed("'x'] or АлиасСлоя like '%', 'Платформа.Тест.Документ'").count("Платформа.Тест.Документ"), 0u);
  // The percent sign is read as an alias spelled that way and not as a pattern, so the settings
  // layer stays in the list. The check after it shows that letter case counts as well.
  EXPECT_EQ(listed("'x'] or АлиасСлоя like '%'").count("Тест.Настройки.Аудит"), 1u);
  EXPECT_EQ(listed("'тест.настройки.аудит'").count("Тест.Настройки.Аудит"), 1u);
  // Without "ТипСлоев" only the system layers are looked at.
  Ptr<ILayer> l = List({{"$Layer.Тип", Variant(std::string("Компоненты"))},
                        {"$Layer.Дата", Variant(Today())},
                        {"$Layer.Дата.Ограничение", Variant(std::string("="))}});
  const auto rows = Listed(*l);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Тест.", 0) == 0; }), 0);
  // The closing "|" in the prefix makes the key match in full, so a key that merely starts with
  // Д-3 would not do.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& r) { return r.rfind("Платформа.Тест.Документ|Д-3|", 0) == 0; }),
            1);
}

// ---------------------------------------------------------------------------
// Registry entries and the registry mode

TEST_F(ComponentChangesDb, RegistryEntriesKeepWhoAndWhenAndTheViewerListsThem) {
  Ptr<IRegistry> reg = project_->Registry();
  ASSERT_TRUE(reg);
  // The registry records whoever is set at the moment of writing. The same value is written twice
  // under two users, so the creator must stay the first and the writer become the second.
  SetRegistryUser("petrov");
  reg->WriteString(ReplaceRegRoot("%root%\\Объекты\\Настройки\\Ветка"), "Параметр", "1");
  SetRegistryUser("sidorova");
  reg->WriteString(ReplaceRegRoot("%root%\\Объекты\\Настройки\\Ветка"), "Параметр", "2");
  Ptr<IRegistryEntry> e = reg->GetEntry(ReplaceRegRoot("%root%\\Объекты\\Настройки\\Ветка"), "Параметр");
  ASSERT_TRUE(e);
  EXPECT_GT(e->ID(), 0);
  EXPECT_EQ(e->Creator(), "petrov");
  EXPECT_EQ(e->Writer(), "sidorova");
  EXPECT_GT(e->ChangeTime(), 0);
  // Equal times are allowed, because both writes can fall within the resolution of the clock.
  EXPECT_LE(e->CreateTime(), e->ChangeTime());

  // Kept in the file and carried by export and import.
  const std::string file = ownCopy_ + ".reg.xml", out = ownCopy_ + ".exp.xml";
  Ptr<IRegistry> saved = NewRegistry(file);
  // The user is still "sidorova" here, so she is both creator and writer of this entry. The checks
  // after loading and after the import rely on that.
  saved->WriteString("А\\Б", "В", "г");
  Ptr<IRegistryEntry> first = saved->GetEntry("А\\Б", "В");
  saved->Save();
  Ptr<IRegistry> back = NewRegistry(file);
  Ptr<IRegistryEntry> again = back->GetEntry("А\\Б", "В");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ID(), first->ID());
  EXPECT_EQ(again->Writer(), "sidorova");
  // Times count in days, so 1.0 / 86400000 is one millisecond and the file may shift the time by
  // two of them.
  EXPECT_NEAR(again->ChangeTime(), first->ChangeTime(), 1.0 / 86400000 * 2);
  NewRegistryDataExchange(back)->ExportToFile(out, "А\\Б", "В", remEntry);
  Ptr<IRegistry> other = NewRegistry("");
  NewRegistryDataExchange(other)->ImportFromFile(out);
  ASSERT_TRUE(other->GetEntry("А\\Б", "В"));
  EXPECT_EQ(other->GetEntry("А\\Б", "В")->Creator(), "sidorova");
  std::filesystem::remove(file);
  std::filesystem::remove(out);
  SetRegistryUser("");

  // The viewer over the default branches lists the entry changed today.
  Ptr<ILayer> l = List({{"$Layer.Тип", Variant(std::string("Реестр"))},
                        {"$Layer.Дата", Variant(Today())},
                        {"$Layer.Дата.Ограничение", Variant(std::string(">="))}});
  TStaticSet& d = *l->GetData();
  bool found = false;
  // Other entries may have changed in the same range, so the loop picks out the one written above
  // and the flag proves that it was met.
  for (d.First(); !d.Eof(); d.Next())
    if (d.FieldByName("НК")->AsString() == "Ветка\\Параметр") {
      found = true;
      // The full path is split in two: the branch the viewer searched stands in place of a layer
      // alias, and the rest, "Ветка" with the parameter name, is the key.
      EXPECT_EQ(d.FieldByName("СлойКомпонента")->AsString(), "%root%\\Объекты\\Настройки");
      EXPECT_EQ(d.FieldByName("Тип")->AsString(), "Реестр");
      EXPECT_EQ(d.FieldByName("CreaterUser")->AsString(), "petrov");
      EXPECT_EQ(d.FieldByName("UpdaterUser")->AsString(), "sidorova");
      EXPECT_EQ(d.FieldByName("ID")->AsInteger(), e->ID());
    }
  EXPECT_TRUE(found);
  // Nothing before today.
  Ptr<ILayer> none = List({{"$Layer.Тип", Variant(std::string("Реестр"))},
                           {"$Layer.Дата", Variant(Today())},
                           {"$Layer.Дата.Ограничение", Variant(std::string("<"))}});
  TStaticSet& n = *none->GetData();
  // "<" ends where today begins. Older entries may be listed, but the one written during this test
  // must not be.
  for (n.First(); !n.Eof(); n.Next()) EXPECT_NE(n.FieldByName("НК")->AsString(), "Ветка\\Параметр");
}

}  // namespace
}  // namespace vt
