// Backup copies of layers over an embedded demo database: the copy
// controllers by their registered names, the rows read back through the
// backup layers, the fitting of columns, the server-side copy in chunks,
// details, cancel and rollback, and the colours of a comparison grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/admin/LayerBackup.h"
#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/Delegates.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Test layers (8719100-8719299): A and B over the shared table, each with
// the detail "Строки" over one source layer; a layer of a table of its own
// with a data field in BudgetRef and a text over two columns the backup
// table lacks; one that no column fits; an empty one; and one whose rows
// the test adds by the thousand.
const char* const BackupDdl[] = {
    "CREATE TABLE BackupOwn (ID INTEGER NOT NULL PRIMARY KEY, BudgetRef INTEGER, Name VARCHAR(50), "
    "Txt1 VARCHAR(200), Txt2 VARCHAR(200))",
    "CREATE TABLE BackupHuge (ID INTEGER NOT NULL PRIMARY KEY, Memo VARCHAR(4000))",
};

// SetUpTestSuite runs these one by one in this order. The rows carry the edge cases: 8719201 has
// NULL in its name and long text, detail 8719213 points to 8719999, which no row here has, and the
// first half of the long text ends in a blank that must survive the joining of the two columns.
// The alias of 8719180 differs from that of A in one character, "_" for ".".
const char* const BackupSetupSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719100, 'А', 1, 'LayerData', 0, 0, 'Тест.Копии.А', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8719101, 8719100, 'Код', 'Код', 'IntField00', 1, 1, NULL, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719102, 8719100, 'Имя', 'Имя', 'StrField00', 3, 2, 20, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719103, 8719100, 'Сумма', 'Сумма', 'FloatField00', 2, 2, NULL, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719104, 8719100, 'Длинный', 'Длинный', 'StrField01,StrField02', 3, 2, 400, 40)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719105, 8719100, 'Бюджет', 'Бюджет', 'BudgetRef', 1, 2, NULL, 50)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8719106, 8719100, 'Строки', 'Строки', NULL, 14, 3, "
    "'Тест.Копии.Строки', 'Док', 2, 60, 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719110, 'Строки', 3, 'LayerData', 0, 0, 'Тест.Копии.Строки', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "AggregationType, FieldPosition, Hidden) VALUES (8719111, 8719110, 'Док', 'Док', 'IntField00', 13, 1, "
    "'Тест.Копии.А', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719112, 8719110, 'Текст', 'Текст', 'StrField00', 3, 2, 50, 20)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719120, 'Б', 1, 'LayerData', 0, 0, 'Тест.Копии.Б', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719121, 8719120, 'Имя', 'Имя', 'StrField00', 3, 2, 20, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8719122, 8719120, 'Строки', 'Строки', NULL, 14, 3, "
    "'Тест.Копии.Строки', 'Док', 2, 20, 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719130, 'Свой', 1, 'BackupOwn', 0, 0, 'Тест.Копии.Свой', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719131, 8719130, 'Бюджет', 'Бюджет', 'BudgetRef', 1, 2, NULL, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719132, 8719130, 'Имя', 'Имя', 'Name', 3, 2, 50, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719133, 8719130, 'Текст', 'Текст', 'Txt1,Txt2', 3, 2, 400, 30)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719140, 'Огромный', 1, 'BackupHuge', 0, 0, 'Тест.Копии.Огромный', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719141, 8719140, 'Заметка', 'Заметка', 'Memo', 3, 2, 4000, 10)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719150, 'Пусто', 1, 'LayerData', 0, 0, 'Тест.Копии.Пусто', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719151, 8719150, 'Имя', 'Имя', 'StrField00', 3, 2, 20, 10)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719160, 'Много', 1, 'LayerData', 0, 0, 'Тест.Копии.Много', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719161, 8719160, 'Номер', 'Номер', 'IntField00', 1, 2, NULL, 10)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719170, 'Сравнение', 1, 'LayerData', 0, 0, 'Тест.Копии.Сравнение', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719171, 8719170, 'Backup_СтатусИД', 'Статус', 'IntField01', 1, 2, NULL, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719172, 8719170, 'Имя', 'Имя', 'StrField00', 3, 2, 20, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719173, 8719170, 'Сумма', 'Сумма', 'FloatField00', 2, 2, NULL, 30)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8719180, 'Похожий', 1, 'LayerData', 0, 0, 'Тест.Копии_А', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8719181, 8719180, 'Имя', 'Имя', 'StrField00', 3, 2, 20, 10)",
    // Rows.
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, StrField01, StrField02, BudgetRef) "
    "VALUES (8719200, 8719100, 1, 'один', 10.5, 'начало длинной строки ', 'и её конец', 7)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, StrField01, StrField02, BudgetRef) "
    "VALUES (8719201, 8719100, 2, NULL, -3, NULL, NULL, NULL)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8719210, 8719110, 8719200, 'к первому')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8719211, 8719110, 8719200, 'ещё к первому')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8719212, 8719110, 8719201, 'ко второму')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8719213, 8719110, 8719999, 'ничей')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8719220, 8719120, 'бэ')",
    "INSERT INTO BackupOwn (ID, BudgetRef, Name, Txt1, Txt2) VALUES (8719230, 5, 'свой', 'первая половина', "
    "' вторая половина')",
    "INSERT INTO BackupOwn (ID, BudgetRef, Name) VALUES (8719231, 6, 'второй')",
    "INSERT INTO BackupHuge (ID, Memo) VALUES (8719240, 'много текста')",
};

// Comparison and restore (8724100-8724499): a layer with a natural key that
// refers to A (so it is restored after A); and rows whose natural key
// repeats under different owners (the owner is a context field).
const char* const CompareSetupSql[] = {
    // A layer with a blob field and a calculated one (8790900-8790999).
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8790900, 'Поля', 1, 'LayerData', 0, 0, 'Тест.Сверка.Поля', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8790901, 8790900, 'Имя', 'Имя', 'StrField00', 3, 2, 50, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8790902, 8790900, 'Вложение', 'Вложение', 'BLOB1', 16, 2, NULL, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8790903, 8790900, 'Итог', 'Итог', 'IntField01', 1, 3, NULL, 30)",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField01) VALUES (8790910, 8790900, 'первый', 1)",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField01) VALUES (8790911, 8790900, 'второй', 2)",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField01) VALUES (8790912, 8790900, 'третий', 3)",
    "INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) VALUES (8790910, 1, 'вложение')",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8724100, 'Ключи', 1, 'LayerData', 0, 0, 'Тест.Сверка.Ключи', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
    "FieldPosition) VALUES (8724101, 8724100, 'Ссылка', 'Ссылка', 'IntField00', 13, 2, 'Тест.Копии.А', 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8724102, 8724100, 'Код', 'Код', 'StrField00', 3, 1, 20, 20, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8724103, 8724100, 'Сумма', 'Сумма', 'FloatField00', 2, 2, NULL, 30)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8724110, 8724100, 8719200, 'к1', 1, 'к1')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8724111, 8724100, 8719201, 'к2', 2, 'к2')",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8724120, 'Позиции', 1, 'LayerData', 0, 0, 'Тест.Сверка.Позиции', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, AggregationType) VALUES (8724121, 8724120, 'Владелец', 'Владелец', 'IntField00', 1, 2, NULL, 10, 4)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition, NaturalKey) VALUES (8724122, 8724120, 'Код', 'Код', 'StrField00', 3, 1, 20, 20, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8724123, 8724120, 'Сумма', 'Сумма', 'FloatField00', 2, 2, NULL, 30)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8724130, 8724120, 1, 'к', 10, 'к')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
    "VALUES (8724131, 8724120, 2, 'к', 20, 'к')",
};

// Stands in for the progress window. Each call is appended to one log, so a test can check what
// was reported and in which order, and Cancelled gives the same fixed answer every time it is
// asked.
class TBackupScriptedProgress : public TBaseObject, public virtual IProgress {
 public:
  explicit TBackupScriptedProgress(bool cancel) : cancel_(cancel) {}
  void Start(const std::string& caption) override { log.push_back("start " + caption); }
  void SetCaption(const std::string& caption) override { log.push_back(caption); }
  // The total is dropped; the position is logged as bare digits.
  void SetPosition(std::int64_t current, std::int64_t) override { log.push_back(std::to_string(current)); }
  bool Cancelled() override { return cancel_; }
  void Finish() override { log.push_back("finish"); }
  std::vector<std::string> log;

 private:
  bool cancel_;
};

// Fixture for the copy tests. The suite builds one template database, and each test starts on its
// own copy of that file, so tests may write rows and move generators without disturbing one
// another. Layers opened through the helpers go into kept_ and are finalized before the manager
// goes down.
class LayerBackupDb : public layertest::TDemoManagerCase {
 protected:
  // Googletest calls this once per suite, so BackupCompareDb, which inherits it, builds the
  // template anew for itself. Both setup lists are loaded for both suites, which is why their
  // identifiers must not overlap.
  static void SetUpTestSuite() {
    template_ = dbtest::CreateDemoDatabase("t3_backup");
    auto db = Make<TDatabase>(dbtest::SettingsFor(template_));
    db->Open();
    // The tables come first because BackupSetupSql inserts rows into BackupOwn and BackupHuge.
    for (const char* ddl : BackupDdl) db->ExecuteImmediate(ddl);
    auto qm = Make<TQueryManager>(db);
    for (const char* sql : BackupSetupSql) {
      qm->ResetParams();
      qm->ProcessQuery(false, sql);
    }
    for (const char* sql : CompareSetupSql) {
      qm->ResetParams();
      qm->ProcessQuery(false, sql);
    }
    // The query manager is finished before its connection closes, and the connection closes before
    // the first test copies the database file.
    qm->Finalize();
    db->Close();
    // The colour and choice tests build grids. The Qt platform plugin is picked when the
    // application object is created, so the variable has to be set ahead of that; the 1 replaces a
    // value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  // Start gets a private copy of the template and a callback that installs the save access and the
  // save builders, which the tests that write through layers need. The scripted dialogs are reset
  // on both ends of a test, so an unused answer cannot reach the next one.
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    ScriptedDialogs()->Reset();
  }
  // The order matters: layers are finalized while the manager they came from still runs, then the
  // cache and the progress service are dropped, and the base class shuts down last.
  void TearDown() override {
    for (const Ptr<ILayer>& l : kept_)
      if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(l))) o->Finalize();
    kept_.clear();
    DropAppTypeCache();
    // project_ is tested because TearDown also runs when SetUp failed half way. Taking the service
    // out keeps a test's cancelling progress from outliving that test.
    if (project_) project_->SetService(kProgressService, nullptr);
    ScriptedDialogs()->Reset();
    TDemoManagerCase::TearDown();
  }

  // Runs a query and gives one text per row with the values joined by "|", for example
  // "проба|0|NULL". Values are bound to the question marks by position, so their order must follow
  // the SQL.
  std::vector<std::string> Rows(const std::string& sql, std::vector<Variant> values = {}) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    // The parameters carry no names and are added in order. A numeric value is bound as Integer
    // and anything else as String of size 255, so a fractional number is not a fit argument here.
    for (const Variant& v : values)
      qm->CheckParamData("", v.IsNumeric() ? TDbFieldType::Integer : TDbFieldType::String, 255, v);
    qm->ProcessQuery(true, sql);
    std::vector<std::string> r;
    Ptr<TStaticSet> s = qm->GetSource();
    for (s->First(); !s->Eof(); s->Next()) {
      std::string row;
      for (int i = 0; i < s->FieldCount(); ++i) {
        if (i) row += "|";
        const Variant v = s->Fields(i)->AsVariant();
        // A database NULL is spelled out, which keeps it apart from an empty string in the
        // expected texts.
        row += v.IsClear() ? "NULL" : v.AsString();
      }
      r.push_back(row);
    }
    return r;
  }
  std::string One(const std::string& sql, std::vector<Variant> values = {}) {
    auto r = Rows(sql, std::move(values));
    return r.empty() ? "<none>" : r[0];
  }
  // Changes the tables directly, past the layers. The comparison tests use it to play the edits
  // made after a copy was taken.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }

  // Runs a copy; answers the bag.
  Ptr<IParamValues> Copy(std::initializer_list<std::pair<const std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams();
    for (const auto& [k, v] : entries) bag->Set_Value(k, v);
    // The controller answers through the same bag: after a successful copy it holds "ИДКопии", and
    // after a cancelled prompt it does not.
    CreateController(kBackupLayersController)->Perform(bag.get());
    return bag;
  }
  // Shortcut for copies that must succeed. It always passes a label, because a bag without
  // "НазваниеКопии" makes the controller ask for one. kinds is a bit set of detail kinds, and 0
  // asks for none.
  std::int64_t CopyOf(const std::string& aliases, int kinds = 0, int type = 0) {
    auto bag = Copy({{"АлиасыСлоев", Variant(aliases)},
                     {"НазваниеКопии", Variant(std::string("проба"))},
                     {"ВключаяДетализации", Variant(kinds)},
                     {"ТипКопии", Variant(type)}});
    // EXPECT rather than ASSERT, since ASSERT needs a void function and this one returns the
    // identifier.
    EXPECT_TRUE(ParamPresent(bag.get(), "ИДКопии"));
    return bag->Get_Value("ИДКопии").AsInt64();
  }

  // The backup layer of the copy, opened on its rows; nil when the copy
  // does not hold the layer.
  Ptr<ILayer> Backup(std::int64_t copy, const std::string& alias) {
    auto bag = NewParams({{"ИДКопии", Variant(static_cast<long long>(copy))}, {"Алиас", Variant(alias)}});
    CreateController(kBackupLayerCreateController)->Perform(bag.get());
    // A layer outside the copy is reported by leaving "Слой" out of the bag, not by an exception;
    // callers test the returned pointer.
    if (!bag->CheckValue("Слой")) return nullptr;
    Ptr<ILayer> l = bag->Get_Value("Слой").AsItf<ILayer>();
    kept_.push_back(l);
    Ptr<IVariables> context = CoVariables::Create();
    // Rows of different copies and layers share the table LayerData_Backup, so both values are
    // needed to pick out the right ones: the identifier of the backup layer itself, not of its
    // source, and the number of the copy.
    context->SetValue("$Layer.LayerRef", Variant(static_cast<long long>(l->GetLayerID())));
    context->SetValue("$Layer.Backup_DocumentID", Variant(static_cast<long long>(copy)));
    l->Open(context, false);
    return l;
  }
  Ptr<ILayer> Opened(const std::string& alias) {
    Ptr<ILayer> l = Layer(alias);
    kept_.push_back(l);
    l->Open(nullptr, false);
    return l;
  }
  // Gives "columns/role" of a field, for example "StrField01,StrField02/2" for a text over two
  // columns. Find also moves the description to the field it finds, so GetDbName and GetFieldRole
  // must come after it.
  std::string ColumnsOf(ILayer& backup, const std::string& field) {
    Ptr<ILayerFieldsDescription> f = backup.GetDescription()->GetFieldsDescription();
    return f->Find(field) ? f->GetDbName() + "/" + std::to_string(f->GetFieldRole()) : "<none>";
  }
  // Every row of the source equals its backup row in the named fields.
  void ExpectSameRows(const std::string& alias, ILayer& backup, const std::vector<std::string>& fields) {
    // Equal row counts together with a successful lookup of every source ID mean that the backup
    // has no surplus rows either. The source is opened here, so it shows the table as it is now;
    // call this before changing the rows.
    Ptr<ILayer> source = Opened(alias);
    TStaticSet& s = *source->GetData();
    TStaticSet& b = *backup.GetData();
    EXPECT_EQ(b.RecordCount(), s.RecordCount()) << alias;
    for (s.First(); !s.Eof(); s.Next()) {
      const Variant id = s.FieldByName("ID")->Value();
      // ASSERT leaves only this helper; the calling test goes on. Without it the field comparisons
      // below would read whatever row the backup happened to stand on.
      ASSERT_TRUE(b.Locate("ID", id)) << alias << " " << id.AsString();
      for (const std::string& f : fields)
        EXPECT_EQ(b.FieldByName(f)->AsString(), s.FieldByName(f)->AsString()) << alias << " " << f;
      EXPECT_FALSE(b.FieldByName("Backup_RecordID")->IsNull());
    }
  }

  // Path of the template file, set by SetUpTestSuite and removed by TearDownTestSuite.
  static std::string template_;
  // Layers that TearDown must finalize. A test that creates a layer without Backup or Opened has
  // to add it by hand.
  std::vector<Ptr<ILayer>> kept_;
};
std::string LayerBackupDb::template_;

// The kinds are bits, and the names follow the bit order: 5 is 1 + 4 and gives "Объект, Владелец",
// 15 gives all four names. Bit 16 has no name, so 8 | 16 yields just "Контекст" with no trailing
// comma.
TEST(LayerBackupNames, DetailKindsText) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""}, {1, "Объект"}, {5, "Объект, Владелец"}, {15, "Объект, Элемент, Владелец, Контекст"}, {8 | 16, "Контекст"}};
  for (const auto& [kinds, text] : cases) EXPECT_EQ(AggregSetToStr(kinds), text) << kinds;
  // The blank before the closing bracket is part of the alias; other tests build the same text by
  // hand.
  EXPECT_EQ(BackupLayerAlias("A.B", 12), "A.B[резервная копия 12 ]");
}

// Asking twice for a listed name must give the same controller object, whereas the cell drawing
// controller is new on each request. Both temporaries live until the end of the check, so an
// address cannot be reused and differing pointers do mean two objects.
TEST_F(LayerBackupDb, RegisteredNamesAndPendingOnes) {
  for (const char* name : {kBackupLayersController, kBackupLayerDataController, kBackupLayerReplaceController,
                           kBackupLayerCreateController, kBackupCompareController, kBackupApplyController,
                           kBackupRestoreController, "Платформа.ПроверитьМаскуВДанных",
                           "Платформа.ПрикладныеТипы.ПроверитьПоляВДанных"})
    EXPECT_EQ(CreateController(name).get(), CreateController(name).get()) << name;
  EXPECT_NE(CreateController(kBackupCellDrawController).get(), CreateController(kBackupCellDrawController).get());
  std::vector<std::string> pending;
  for (const TPendingName& n : PendingNames())
    if (n.Unit == kDeveloperInterfaceUnit) pending.push_back(n.Name);
  EXPECT_EQ(pending, std::vector<std::string>{});
  // A missing required entry.
  auto bag = NewParams();
  EXPECT_THROW(CreateController(kBackupLayersController)->Perform(bag.get()), ERequiredParamMissing);
}

TEST_F(LayerBackupDb, CopyReadsBackEqualRowsAndKeepsTheCatalogue) {
  // The blank after the first comma is deliberate: "Тест.Копии.Свой" must still be found. Three
  // layers are asked for, but the last has no rows.
  const std::int64_t copy = CopyOf("Тест.Копии.А, Тест.Копии.Свой,Тест.Копии.Пусто");
  // Options stays NULL, not empty, when neither extensions nor details were asked for.
  EXPECT_EQ(One("SELECT Name, BackupType, Options FROM LayerBackups WHERE ID=?", {Variant(copy)}), "проба|0|NULL");
  // Shared table: fields keep their columns, the long string included.
  Ptr<ILayer> a = Backup(copy, "Тест.Копии.А");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetAlias(), "Тест.Копии.А[резервная копия " + std::to_string(copy) + " ]");
  EXPECT_EQ(ColumnsOf(*a, "Бюджет"), "BudgetRef/2");
  EXPECT_EQ(ColumnsOf(*a, "Длинный"), "StrField01,StrField02/2");
  // In the backup layer the field ID reads SourceID, the identifier of the copied row. That is
  // what lets ExpectSameRows and the comparison look up a source row by its own ID.
  EXPECT_EQ(ColumnsOf(*a, "ID"), "SourceID/2");
  ExpectSameRows("Тест.Копии.А", *a, {"Код", "Имя", "Сумма", "Длинный", "Бюджет"});
  // The value is stored as two parts, and the first ends in a blank. Losing that blank on the way
  // through either column would glue two words together.
  EXPECT_EQ(a->GetData()->Locate("ID", Variant(8719200)) ? a->GetData()->FieldByName("Длинный")->AsString() : "",
            "начало длинной строки и её конец");
  // A table of its own: BudgetRef is reserved, the two text columns are
  // missing; each gets a free column, the text at half its size.
  Ptr<ILayer> own = Backup(copy, "Тест.Копии.Свой");
  ASSERT_TRUE(own);
  const std::string budget = ColumnsOf(*own, "Бюджет");
  // rfind with position 0 looks only at the start of the text, so 0 means "begins with INTFIELD".
  // The number of the column is left open, as the test does not depend on which free one is taken.
  EXPECT_EQ(budget.rfind("INTFIELD", 0), 0u) << budget;
  const std::string text = ColumnsOf(*own, "Текст");
  EXPECT_EQ(text.rfind("STRFIELD", 0), 0u) << text;
  // The second column name must follow the comma, which shows that the text of size 400 was spread
  // over two columns and not squeezed into one.
  EXPECT_NE(text.find(",STRFIELD"), std::string::npos) << text;
  ExpectSameRows("Тест.Копии.Свой", *own, {"Бюджет", "Имя", "Текст"});
  // The layer without rows is not in the copy.
  EXPECT_FALSE(Backup(copy, "Тест.Копии.Пусто"));
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerBackupFields WHERE DocumentID=? AND LayerAlias=?",
                {Variant(copy), Variant(std::string("Тест.Копии.Пусто"))}),
            "0");
  // One RecordIndex for A and one for the layer with its own table; the layer without rows adds
  // none.
  EXPECT_EQ(One("SELECT COUNT(DISTINCT RecordIndex) FROM LayerBackupFields WHERE DocumentID=?", {Variant(copy)}), "2");
}

// The step passed to GEN_ID is 8719099 minus the present value, so the generator lands on 8719099
// whatever it held before. The next value would be 8719100, the identifier of A in Vozadi, and the
// new backup layer has to pass over it.
TEST_F(LayerBackupDb, BackupLayerIdentityAndStatements) {
  // The next generator value is a description's identifier: it is skipped.
  One("SELECT GEN_ID(G_LD_BACKUP, 8719099 - GEN_ID(G_LD_BACKUP, 0)) FROM RDB$DATABASE");
  Ptr<ILayer> source = Opened("Тест.Копии.А");
  // LayerBackups has no row with this number. CreateBackupLayer is called directly here and needs
  // just the number, which it uses as DocumentID in the catalogue of fields.
  const std::int64_t copy = 8719900;
  // The flag goes both ways. On the first call the layer takes it over as Backup_IsCaption; on a
  // later call for the same copy the stored value overwrites it, so false goes in below and true
  // comes out.
  bool caption = true;
  Ptr<ILayer> first = CreateBackupLayer(*source, copy, false, caption);
  ASSERT_TRUE(first);
  kept_.push_back(first);
  EXPECT_NE(first->GetLayerID(), 8719100);
  EXPECT_EQ(One("SELECT COUNT(*) FROM Vozadi WHERE ID=?", {Variant(first->GetLayerID())}), "0");
  EXPECT_EQ(first->GetLayerOptions(), 97);
  EXPECT_TRUE(first->GetContextParams()->Value("Backup_IsCaption").AsBool());
  // The long string is written by its own query.
  bool longStrings = false;
  // The listeners are searched by their dynamic type, since the position of the long string query
  // among them is not fixed by this test.
  if (Ptr<IControllerDelegate> d = first->GetDelegate(kInsertQueriesEvent))
    for (int i = 0; i < d->ListenerCount(); ++i)
      longStrings = longStrings || dynamic_cast<TModifyQueryForLongStrings*>(d->GetListener(i).get());
  EXPECT_TRUE(longStrings);
  // The number of stored field rows is kept so that the second call can be shown to add none.
  const std::string stored = One("SELECT COUNT(*) FROM LayerBackupFields WHERE DocumentID=?", {Variant(copy)});
  // Again into the same copy: the stored list and identifier, nothing stored anew.
  caption = false;
  Ptr<ILayer> again = CreateBackupLayer(*source, copy, false, caption);
  kept_.push_back(again);
  EXPECT_EQ(again->GetLayerID(), first->GetLayerID());
  EXPECT_TRUE(caption);
  EXPECT_EQ(ColumnsOf(*again, "Длинный"), ColumnsOf(*first, "Длинный"));
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerBackupFields WHERE DocumentID=?", {Variant(copy)}), stored);
  // An alias that is only "like" the stored one ("_" for ".") is not in the copy.
  Ptr<ILayer> alike = Opened("Тест.Копии_А");
  // In an SQL LIKE pattern "_" matches any one character, so "Тест.Копии_А" used as a pattern
  // would also match the stored "Тест.Копии.А". An empty result shows that the alias is compared
  // exactly.
  caption = false;
  EXPECT_FALSE(CreateBackupLayer(*alike, copy, true, caption));

  // 1,200 rows of one layer: three statements.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00) SELECT FIRST 1200 GEN_ID(G_Shared, 1), 8719160, 0 "
       "FROM RDB$FIELDS a CROSS JOIN RDB$FIELDS b");
  Ptr<ILayer> many = Opened("Тест.Копии.Много");
  // FIRST caps the rows at 1,200, but the cross join must supply that many: RDB$FIELDS needs at
  // least 35 rows, as 35 * 35 = 1225. The ASSERT stops the test here if it does not, before the
  // chunk sizes are checked.
  ASSERT_EQ(many->GetData()->RecordCount(), 1200);
  caption = false;
  Ptr<ILayer> backup = CreateBackupLayer(*many, copy, false, caption);
  kept_.push_back(backup);
  // The backup layer starts with no rows and is filled in memory from the source by ID;
  // BackupLayerRecords then writes these rows to the table.
  backup->OpenEmpty();
  backup->GetData()->GroupData(many->GetData(), "keys=ID; insert=true; update=false; default=true; $updatestatus=2;");
  // The answer lists the rows of each statement: 512 + 512 + 176 = 1200. The last one takes the
  // remainder.
  EXPECT_EQ(BackupLayerRecords(*backup->GetData(), *backup, copy, *many), (std::vector<std::size_t>{512, 512, 176}));
  // As many distinct SourceID values as rows means that no row was copied twice at a chunk border
  // and none was left out.
  EXPECT_EQ(One("SELECT COUNT(*), COUNT(DISTINCT SourceID), MIN(DocumentID), MAX(LayerRef) FROM LayerData_Backup "
                "WHERE LayerRef=?",
                {Variant(backup->GetLayerID())}),
            "1200|1200|8719900|" + std::to_string(backup->GetLayerID()));
  EXPECT_NE(One("SELECT MIN(BackupDate) FROM LayerData_Backup WHERE LayerRef=?", {Variant(backup->GetLayerID())}), "NULL");
}

// Type 0 copies the detail source whole: its four rows, with 8719213, whose master does not exist.
// Type 1 takes the rows by master: two of 8719200 and one of 8719201 make 3, while the single row
// of Б has none.
TEST_F(LayerBackupDb, DetailsSharedOnceOrPerMasterRow) {
  struct Case {
    int type;
    int rows;     // backup rows of the detail source
    int caption;  // its caption mark in the catalogue
  };
  for (const Case& c : {Case{0, 4, 0}, Case{1, 3, 1}}) {
    const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Б", 2, c.type);
    // A and Б both have this detail, yet its source must enter the catalogue under one
    // RecordIndex.
    EXPECT_EQ(One("SELECT COUNT(DISTINCT RecordIndex), MIN(IsCaption) FROM LayerBackupFields WHERE DocumentID=? AND "
                  "LayerAlias='Тест.Копии.Строки'",
                  {Variant(copy)}),
              "1|" + std::to_string(c.caption))
        << c.type;
    Ptr<ILayer> lines = Backup(copy, "Тест.Копии.Строки");
    ASSERT_TRUE(lines) << c.type;
    EXPECT_EQ(lines->GetData()->RecordCount(), c.rows) << c.type;
    // The text lists the options of the copy one per line, each ended by a line break, and kind 2
    // is shown by its name.
    EXPECT_EQ(One("SELECT Options FROM LayerBackups WHERE ID=?", {Variant(copy)}),
              "+Включая детализации: Элемент\r\n");
  }
}

TEST_F(LayerBackupDb, FailuresLeaveNothing) {
  // Adds up the rows of the three backup tables, so a single "0" covers the header, the catalogue
  // of fields and the copied rows. It relies on the template holding no copies.
  const auto count = [&] {
    return One("SELECT (SELECT COUNT(*) FROM LayerBackups) + (SELECT COUNT(*) FROM LayerBackupFields) + "
               "(SELECT COUNT(*) FROM LayerData_Backup) FROM RDB$DATABASE");
  };
  // No column fits.
  try {
    // A alone would fit, as the other tests show. Naming it beside the layer that fails checks
    // that the good part of a failed copy does not stay behind.
    CopyOf("Тест.Копии.А,Тест.Копии.Огромный");
    // ADD_FAILURE notes the missing error and lets the test go on, while FAIL would return from
    // it.
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Не удалось подобрать замену полям БД Memo для поля Заметка слоя Тест.Копии.Огромный");
  }
  EXPECT_EQ(count(), "0");
  // Cancel on the progress.
  auto progress = Make<TBackupScriptedProgress>(true);
  project_->SetService(kProgressService, Ptr<IInterface>(static_cast<IProgress*>(progress.get())));
  try {
    // "ПоказатьПрогресс" is what brings the progress service into play. The cancelling service
    // stays registered for the rest of this test, and the last copy still succeeds because it does
    // not ask for progress.
    Copy({{"АлиасыСлоев", Variant(std::string("Тест.Копии.А,Тест.Копии.Б"))},
          {"НазваниеКопии", Variant(std::string("x"))},
          {"ПоказатьПрогресс", Variant(true)}});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), kBackupCancelledMessage);
  }
  EXPECT_EQ(count(), "0");
  // Must come first: front and back on an empty log would be undefined. The two checks below
  // require that "finish" is reported after a cancel too, or the window would stay open.
  ASSERT_GE(progress->log.size(), 2u);
  EXPECT_EQ(progress->log.front(), "start Создание резервной копии данных");
  EXPECT_EQ(progress->log.back(), "finish");
  // A cancelled label prompt.
  auto bag = Copy({{"АлиасыСлоев", Variant(std::string("Тест.Копии.А"))}});
  // No label was passed and no answer was queued, so the prompt counts as cancelled. This ends
  // without an exception, unlike a cancel on the progress; the caller learns of it from the
  // missing "ИДКопии".
  EXPECT_FALSE(bag->CheckValue("ИДКопии"));
  EXPECT_EQ(count(), "0");
  // The label typed, extensions applied, two detail kinds.
  ScriptedDialogs()->PushAnswer(mrOk);
  // The prompt takes two scripted things, the button and the typed text. Both must be queued
  // before the controller runs.
  DialogTexts::Push("метка");
  bag = Copy({{"АлиасыСлоев", Variant(std::string("Тест.Копии.Б"))},
              {"ПрименитьРасширения", Variant(true)},
              {"ВключаяДетализации", Variant(5)},
              {"ТипКопии", Variant(1)}});
  EXPECT_EQ(One("SELECT Name, BackupType, Options FROM LayerBackups WHERE ID=?", {bag->Get_Value("ИДКопии")}),
            "метка|1|+Применены расширения\r\n+Включая детализации: Объект, Владелец\r\n");
}

// Fills a layer by hand with one row per status, so the drawing can be checked without running a
// comparison. The source holds 'один' and 10.5 for 8719200, therefore in that row the name differs
// and the sum does not.
TEST_F(LayerBackupDb, ComparisonColours) {
  // Comparison rows in memory against the current rows of A.
  Ptr<ILayer> source = Opened("Тест.Копии.А");
  Ptr<ILayer> shown = Layer("Тест.Копии.Сравнение");
  kept_.push_back(shown);
  shown->OpenEmpty();
  TStaticSet& d = *shown->GetData();
  struct Row {
    int id, status;
    const char* name;
    double sum;
    int colour;
  };
  // Status 1 means changed, 2 present only now, 3 present only in the copy, 16 changed in the
  // details alone, and 0 equal. The colours are those expected for the whole row.
  const std::vector<Row> rows = {{8719200, 1, "было", 10.5, kBackupChangedColor},
                                 {8719201, 2, "", -3, kBackupOnlyCurrentColor},
                                 {8719202, 3, "старое", 1, kBackupOnlyCopyColor},
                                 {8719203, 16, "", 0, kBackupDetailsChangedColor},
                                 {8719204, 0, "", 0, clDefault}};
  for (const Row& r : rows) {
    d.Append();
    TField* id = d.FieldByName("ID");
    // The ID field refuses values while it is read-only. The lock is lifted for one assignment and
    // its former state put back, so the layer keeps its usual behaviour for the rest of the test.
    const bool locked = id->ReadOnly();
    id->SetReadOnly(false);
    id->SetAsInteger(r.id);
    id->SetReadOnly(locked);
    d.FieldByName("Backup_СтатусИД")->SetAsInteger(r.status);
    if (*r.name) d.FieldByName("Имя")->SetAsString(r.name);
    d.FieldByName("Сумма")->SetAsFloat(r.sum);
    d.Post();
  }
  struct View {
    TCoolGrid grid;
    TColumn *name = nullptr, *sum = nullptr;
  };
  // The columns are created before the controller runs, because the controller hooks into columns
  // that exist by then. The lambda returns nothing, which allows ASSERT inside it; a failure
  // leaves the lambda, not the test.
  auto attach = [&](View& v) {
    v.grid.SetDataSet(&d);
    v.grid.CreateDefaultColumns();
    v.name = v.grid.ColumnByFieldName("Имя");
    v.sum = v.grid.ColumnByFieldName("Сумма");
    ASSERT_TRUE(v.name && v.sum);
    CreateController(kBackupCellDrawController)
        ->Perform(NewParams({{"Грид", ObjectValue(&v.grid)}, {"Слой", Variant(Ptr<IInterface>(shown))}}).get());
  };
  // The column handlers receive just the column, so the row they judge is the current one of the
  // data set; Locate has to come first. The hint is asked for only when the caller passes a
  // string.
  const auto cell = [&](TColumn* column, int id, std::string* hint = nullptr) {
    EXPECT_TRUE(d.Locate("ID", Variant(id)));
    TCellDrawInfo info;
    column->OnGetDrawInfo(column, info);
    if (hint) column->OnGetHint(column, *hint);
    return info.Color;
  };
  // No source layer in the context: row colours only.
  View plain;
  attach(plain);
  std::string hint;
  // Row 8719200 has status 1, yet the cell keeps the default colour: with no source layer in the
  // context there is no current value to compare with.
  EXPECT_EQ(cell(plain.name, 8719200, &hint), clDefault);
  EXPECT_EQ(hint, "");
  shown->GetContextParams()->SetValue("Backup_SourceLayer", Variant(Ptr<IInterface>(source)));
  View compared;
  attach(compared);
  for (const Row& r : rows) {
    ASSERT_TRUE(d.Locate("ID", Variant(r.id)));
    // RecNo counts from 1 and the rows of the grid from 0, hence the minus 1.
    EXPECT_EQ(compared.grid.RecordDrawInfo(d.RecNo() - 1).Color, r.colour) << r.status;
    EXPECT_EQ(plain.grid.RecordDrawInfo(d.RecNo() - 1).Color, r.colour) << r.status;
  }
  hint = "Подсказка";
  // A hint that is already there is kept and the two values are added after a blank line, the one
  // of the shown row first, then the current one. With an equal value, as for the sum below, the
  // hint stays untouched.
  EXPECT_EQ(cell(compared.name, 8719200, &hint), kBackupChangedCellColor);
  EXPECT_EQ(hint, "Подсказка\r\n\r\nбыло\r\nТекущее значение: \r\nодин");
  hint.clear();
  EXPECT_EQ(cell(compared.sum, 8719200, &hint), clDefault) << "same value";
  EXPECT_EQ(hint, "");
  EXPECT_EQ(cell(compared.name, 8719201), clDefault) << "only status 1 rows";
  // A null grid does nothing.
  CreateController(kBackupCellDrawController)
      ->Perform(NewParams({{"Грид", Variant::Null()}, {"Слой", Variant(Ptr<IInterface>(shown))}}).get());
}


// ---- comparison and restore ------------------------------------------------------

class BackupCompareDb : public LayerBackupDb {
 protected:
  // The base goes first, since it creates the project that the alert journal is attached to. The
  // journal collects messages that a comparison reports without stopping.
  void SetUp() override {
    LayerBackupDb::SetUp();
    alerts_ = NewAlertJournal();
    project_->SetAlerts(alerts_);
  }
  // Result layers are finalized and the journal is detached while the project still exists; the
  // base class then tears both project and manager down.
  void TearDown() override {
    for (const Ptr<ILayer>& l : results_)
      if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(l))) o->Finalize();
    results_.clear();
    project_->SetAlerts(nullptr);
    LayerBackupDb::TearDown();
  }
  // The stored rows of the test layers, one text a row.
  std::vector<std::string> Stored() {
    // A text over two columns is compared whole: a save may split it anew.
    return Rows("SELECT ID, LayerRef, IntField00, StrField00, FloatField00, "
                "COALESCE(StrField01, '') || COALESCE(StrField02, ''), BudgetRef "
                "FROM LayerData WHERE LayerRef IN (8719100, 8719110, 8724100, 8724120) ORDER BY ID");
  }
  // Changes after the copy: A's row 1 renamed, row 2 deleted, a row added;
  // a detail row changed, one deleted, one added; a key row changed.
  void Change() {
    Exec("UPDATE LayerData SET StrField00='изменено' WHERE ID=8719200");
    Exec("DELETE FROM LayerData WHERE ID=8719201");
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8724200, 8719100, 3, 'новый')");
    Exec("UPDATE LayerData SET StrField00='правка' WHERE ID=8719210");
    Exec("DELETE FROM LayerData WHERE ID=8719211");
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8724210, 8719110, 8719200, 'добавка')");
    Exec("UPDATE LayerData SET FloatField00=5 WHERE ID=8724110");
  }
  Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<const std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams();
    for (const auto& [k, v] : entries) bag->Set_Value(k, v);
    CreateController(name)->Perform(bag.get());
    // A cancelled or refused run may leave "результат" out, so it is checked before use. A layer
    // found there is remembered in results_ for TearDown.
    if (bag->CheckValue("результат"))
      if (Ptr<ILayer> l = bag->Get_Value("результат").AsItf<ILayer>()) results_.push_back(l);
    return bag;
  }
  // Comparison that is expected to succeed: the result is used without a check. Further entries
  // are laid over the copy number, so a test names just the options it is about.
  Ptr<ILayer> Compare(std::int64_t copy, std::initializer_list<std::pair<const std::string, Variant>> more = {}) {
    Ptr<IParamValues> bag = NewParams({{"ИДКопии", Variant(static_cast<long long>(copy))}});
    for (const auto& [k, v] : more) bag->Set_Value(k, v);
    CreateController(kBackupCompareController)->Perform(bag.get());
    Ptr<ILayer> c = bag->Get_Value("результат").AsItf<ILayer>();
    results_.push_back(c);
    return c;
  }
  // "LayerAlias: Изменено/Добавлено/Удалено/ИзмененоДеталей/статус".
  std::vector<std::string> Counts(ILayer& comparison) {
    std::vector<std::string> r;
    TStaticSet& c = *comparison.GetData();
    for (c.First(); !c.Eof(); c.Next()) {
      std::string row = c.FieldByName("LayerAlias")->AsString() + ":";
      const char* sep = "";
      // The order of these names is the order of the numbers in the expected texts. A NULL counter
      // gives an empty place, as in "0/2/0//1".
      for (const char* f : {"Изменено", "Добавлено", "Удалено", "ИзмененоДеталей", "Backup_СтатусИД"}) {
        row += sep + c.FieldByName(f)->AsString();
        sep = "/";
      }
      r.push_back(row);
    }
    return r;
  }
  // "ID=status" of the rows of a layer of the comparison.
  std::vector<std::string> Statuses(ILayer& comparison, const std::string& alias) {
    std::vector<std::string> r;
    // The comparison layer has one row per compared layer, and its context holds the compared rows
    // themselves, each layer under its alias.
    Ptr<ILayer> data = comparison.GetContextParams()->Value(alias).AsItf<ILayer>();
    TStaticSet& d = *data->GetData();
    for (d.First(); !d.Eof(); d.Next())
      r.push_back(d.FieldByName("ID")->AsString() + "=" + d.FieldByName("Backup_СтатусИД")->AsString());
    // Sorting makes the expected lists independent of the order in which rows were added during
    // the merge.
    std::sort(r.begin(), r.end());
    return r;
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> r;
    for (const TAlertRecord& a : alerts_->Alerts()) r.push_back(a.message);
    return r;
  }
  Ptr<IAlertJournal> alerts_;
  // Separate from kept_ so that TearDown can release the results before the layers of the base
  // fixture.
  std::vector<Ptr<ILayer>> results_;
};

TEST_F(BackupCompareDb, StatusesCountsAndDetailMarks) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки,Тест.Сверка.Ключи");
  Change();
  // Taken after the edits and compared again at the end, so it shows the effect of the comparison
  // alone.
  const auto before = Stored();
  Ptr<ILayer> c = Compare(copy, {{"ПросматриватьИзменения", Variant(true)}});
  // 8719200 was renamed, 8719201 exists only in the copy and 8724200 only in the table. The result
  // holds the union of both sides.
  EXPECT_EQ(Statuses(*c, "Тест.Копии.А"),
            (std::vector<std::string>{"8719200=1", "8719201=3", "8724200=2"}));
  EXPECT_EQ(Statuses(*c, "Тест.Копии.Строки"),
            (std::vector<std::string>{"8719210=1", "8719211=3", "8719212=0", "8719213=0", "8724210=2"}));
  // Only 8724110 was edited, from 1 to 5. In the counts below, the fourth number equals the rows
  // with a status other than 0: 3, 3 and 1.
  EXPECT_EQ(Statuses(*c, "Тест.Сверка.Ключи"), (std::vector<std::string>{"8724110=1", "8724111=0"}));
  EXPECT_EQ(Counts(*c), (std::vector<std::string>{"Тест.Копии.А:1/1/1/3/1", "Тест.Копии.Строки:1/1/1/3/1",
                                                  "Тест.Сверка.Ключи:1/0/0/1/1"}));
  // The copy's values are laid over the current rows; the snapshot keeps them.
  Ptr<ILayer> a = c->GetContextParams()->Value("Тест.Копии.А").AsItf<ILayer>();
  ASSERT_TRUE(a->GetData()->Locate("ID", Variant(8719200)));
  EXPECT_EQ(a->GetData()->FieldByName("Имя")->AsString(), "один");
  // Laying the copy over the rows must not leave them as unsaved edits, or a later save of this
  // layer would write the old values back.
  EXPECT_FALSE(a->GetUpdatesPending());
  // The snapshot holds the current values, from which the cell drawing takes the "current value"
  // of its hint. Here the shown row says 'один' and the snapshot 'изменено'.
  Ptr<ILayer> snapshot = a->GetContextParams()->Value("Backup_SourceLayer").AsItf<ILayer>();
  ASSERT_TRUE(snapshot->GetData()->Locate("ID", Variant(8719200)));
  EXPECT_EQ(snapshot->GetData()->FieldByName("Имя")->AsString(), "изменено");
  // Nothing is written by a comparison.
  EXPECT_EQ(Stored(), before);
}

TEST_F(BackupCompareDb, DetailChangeMarksTheMaster) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки");
  Exec("UPDATE LayerData SET StrField00='правка' WHERE ID=8719212");
  Ptr<ILayer> c = Compare(copy, {{"ПросматриватьИзменения", Variant(true)}});
  EXPECT_EQ(Statuses(*c, "Тест.Копии.А"), (std::vector<std::string>{"8719200=0", "8719201=16"}));
  EXPECT_EQ(Counts(*c)[0], "Тест.Копии.А:0/0/0/1/1");
  // Without watching the details the master stays equal.
  Ptr<ILayer> plain = Compare(copy);
  EXPECT_EQ(Statuses(*plain, "Тест.Копии.А"), (std::vector<std::string>{"8719200=0", "8719201=0"}));
}

TEST_F(BackupCompareDb, TypesEmptyCopiesAndNaturalKeys) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Сверка.Позиции");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8724200, 8719100, 3, 'новый')");
  // Type 1: rows of a caption layer present only now stay equal.
  Ptr<ILayer> one = Compare(copy, {{"ТипСопоставления", Variant(1)}, {"АлиасыСлоев", Variant(std::string("тест.копии.а"))}});
  // The added row 8724200 is listed with 0 instead of 2. Status 2 for such a row is what the
  // default type gives in the other tests.
  EXPECT_EQ(Statuses(*one, "Тест.Копии.А"), (std::vector<std::string>{"8719200=0", "8719201=0", "8724200=0"}));
  EXPECT_EQ(one->GetData()->RecordCount(), 1) << "the aliases are compared as values";
  // Natural keys: equal keys under different owners stay apart.
  Exec("UPDATE LayerData SET FloatField00=21 WHERE ID=8724131");
  // Both rows have the key 'к' and differ in the owner, 1 and 2. Matched by key alone they could
  // be paired crosswise and both look changed; with the owner taken into account just 8724131,
  // changed from 20 to 21, differs.
  Ptr<ILayer> byKey = Compare(copy, {{"ИспользоватьНК", Variant(true)}, {"АлиасыСлоев", Variant(std::string("Тест.Сверка.Позиции"))}});
  EXPECT_EQ(Statuses(*byKey, "Тест.Сверка.Позиции"), (std::vector<std::string>{"8724130=0", "8724131=1"}));
  // A copy that holds no rows of a layer: every row was added since.
  Exec("DELETE FROM LayerData_Backup WHERE DocumentID=" + std::to_string(copy) + " AND SourceID=8724130");
  // Only the copied rows go. The field catalogue still names the layer, so the comparison takes it
  // in and finds nothing on the copy's side.
  Exec("DELETE FROM LayerData_Backup WHERE DocumentID=" + std::to_string(copy) + " AND SourceID=8724131");
  Ptr<ILayer> empty = Compare(copy, {{"АлиасыСлоев", Variant(std::string("Тест.Сверка.Позиции"))}});
  EXPECT_EQ(Statuses(*empty, "Тест.Сверка.Позиции"), (std::vector<std::string>{"8724130=2", "8724131=2"}));
  // The place of changed details is empty because this comparison did not ask to watch them.
  EXPECT_EQ(Counts(*empty), (std::vector<std::string>{"Тест.Сверка.Позиции:0/2/0//1"}));
}

TEST_F(BackupCompareDb, BlobAndCalculatedFieldsAreNotCompared) {
  const std::int64_t copy = CopyOf("Тест.Сверка.Поля");
  // Two edits after the copy: one in a blob, which must not count, and one in an ordinary text,
  // which must. Without the second, a comparison that found nothing at all would pass too.
  Exec("UPDATE LayerBlobs SET ValueData='другое вложение' WHERE RecordID=8790910 AND ValueIndex=1");
  Exec("UPDATE LayerData SET StrField00='третий!' WHERE ID=8790912");
  Ptr<ILayer> c = Compare(copy);
  EXPECT_EQ(Statuses(*c, "Тест.Сверка.Поля"), (std::vector<std::string>{"8790910=0", "8790911=0", "8790912=1"}));
  EXPECT_EQ(Counts(*c), (std::vector<std::string>{"Тест.Сверка.Поля:1/0/0//1"}));
  // The blob was read: the row shows its current value.
  Ptr<ILayer> data = c->GetContextParams()->Value("Тест.Сверка.Поля").AsItf<ILayer>();
  ASSERT_TRUE(data->GetData()->Locate("ID", Variant(8790910)));
  EXPECT_EQ(data->GetData()->FieldByName("Вложение")->AsString(), "другое вложение");
  // A calculated value that differs in the copy's rows leaves the row equal.
  Ptr<ILayer> target = Opened("Тест.Сверка.Поля");
  Ptr<ILayer> backup = Backup(copy, "Тест.Сверка.Поля");
  TStaticSet& b = *backup->GetData();
  ASSERT_TRUE(b.Locate("ID", Variant(8790911)));
  // The edit stays in the memory of the backup layer. The function is then called directly on the
  // two open layers, so the altered value of 20 against the current 2 does reach the comparison.
  b.Edit();
  b.FieldByName("Итог")->SetAsInteger(20);
  b.Post();
  EXPECT_TRUE(Backups_ApplyBackupToLayer(*target, *backup, 0, true, false, false));
  TStaticSet& t = *target->GetData();
  std::vector<std::string> statuses;
  for (t.First(); !t.Eof(); t.Next())
    statuses.push_back(t.FieldByName("ID")->AsString() + "=" + t.FieldByName("Backup_СтатусИД")->AsString());
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<std::string>{"8790910=0", "8790911=0", "8790912=1"}));
}

TEST_F(BackupCompareDb, UnknownCopyAndVanishedLayer) {
  try {
    Compare(99);
    // FAIL returns from the test at once; it does not throw, so the handler below sees only errors
    // of the controller.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Не найдена резервная копия с ИД 99");
  }
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Сверка.Позиции");
  Exec("UPDATE Vozadi SET Alias='Тест.Сверка.Другой' WHERE ID=8724120");
  // The alias was changed behind the manager's back. Without the refresh it could still answer for
  // the old alias from its cache, and the missing description would go unnoticed.
  manager_->RefreshCache();
  Ptr<ILayer> c = Compare(copy);
  // A layer that no longer exists is reported as an alert and skipped; the remaining layer is
  // compared as usual.
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"Не найдено описание слоя Тест.Сверка.Позиции"}));
  EXPECT_EQ(Statuses(*c, "Тест.Копии.А"), (std::vector<std::string>{"8719200=0", "8719201=0"}));
}

TEST_F(BackupCompareDb, RestoreRoundTripInOneTransaction) {
  // Three states are used: original before the copy, changed after the edits, and the table as
  // each restore leaves it. Since the last restore brings back original, a second Change must give
  // exactly changed again.
  const auto original = Stored();
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки,Тест.Сверка.Ключи");
  Change();
  const auto changed = Stored();
  const Variant id(static_cast<long long>(copy));
  // Only row 8719200.
  Run(kBackupRestoreController, {{"ИДКопии", id}, {"ПоказатьДиалог", Variant(false)}, {"ИДЗаписей", Variant(std::string(" 8719200"))}});
  // The identifier was passed with a blank in front and is still accepted. The filter also holds
  // back the detail row 8719210 and the deleted row 8719201, which stay as the edits left them.
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719200"), "один");
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719210"), "правка");
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerData WHERE ID=8719201"), "0");
  // With the defaults rows added since the copy stay.
  Run(kBackupRestoreController, {{"ИДКопии", id}, {"ПоказатьДиалог", Variant(false)}});
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerData WHERE ID IN (8724200, 8724210)"), "2");
  // A row deleted since the copy is inserted again under its old identifier. Rows added since are
  // removed only when "Удалять" is set, as the next run does.
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719211"), "ещё к первому");
  // With deletion every table equals the copy again.
  Run(kBackupRestoreController, {{"ИДКопии", id}, {"ПоказатьДиалог", Variant(false)}, {"Удалять", Variant(true)}});
  EXPECT_EQ(Stored(), original);
  // Hostile identifiers: one line, nothing written.
  Change();
  // None of these is a list of whole numbers parted by commas. "17,x" starts with a good entry and
  // "1 2" has its blank inside, so the text must be refused as a whole and not used up to the
  // first bad place.
  for (const char* bad : {"1;DROP TABLE LayerData", "17,x", "1 2"}) {
    EXPECT_THROW(Run(kBackupRestoreController, {{"ИДКопии", id}, {"ПоказатьДиалог", Variant(false)}, {"ИДЗаписей", Variant(std::string(bad))}}),
                 std::exception)
        << bad;
    EXPECT_EQ(Stored(), changed) << bad;
  }
}

TEST_F(BackupCompareDb, RestoreIntoAGivenLayerAndFailedRestore) {
  const auto original = Stored();
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки");
  Change();
  const Variant id(static_cast<long long>(copy));
  // "Слой" without saving: A's rows in memory, the details written.
  Ptr<ILayer> a = Opened("Тест.Копии.А");
  auto bag = Run(kBackupRestoreController, {{"ИДКопии", id}, {"ПоказатьДиалог", Variant(false)},
                                            {"Слой", Variant(Ptr<IInterface>(a))}});
  // The result is the caller's own layer object, not a second one. A is changed in memory and
  // waits for the caller's save, while the detail layer was not handed over and is already
  // written, as the two table checks show.
  EXPECT_EQ(bag->Get_Value("результат").AsItf<ILayer>().get(), a.get());
  EXPECT_TRUE(a->GetUpdatesPending());
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719200"), "изменено");
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719210"), "к первому");
  // Saving it writes it.
  a->Commit(true);
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719200"), "один");
  // The row deleted since the copy had been put back into the layer in memory, and the save
  // inserts it.
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerData WHERE ID=8719201"), "1");
  (void)original;
}

TEST_F(BackupCompareDb, FailedRestoreWritesNothing) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Сверка.Ключи");
  // A changed (restored first), and in the key layer a new row takes the
  // key of a deleted one: re-inserting the deleted row clashes.
  Exec("UPDATE LayerData SET StrField00='изменено' WHERE ID=8719200");
  Exec("DELETE FROM LayerData WHERE ID=8724111");
  // The copy holds 8724111 with the key 'к2'. The new row 8724112 now has the same key in the same
  // layer, so putting the old one back breaks the uniqueness of natural keys.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, NaturalKey) "
       "VALUES (8724112, 8724100, 8719201, 'к2', 7, 'к2')");
  const auto before = Stored();
  try {
    Run(kBackupRestoreController, {{"ИДКопии", Variant(static_cast<long long>(copy))}, {"ПоказатьДиалог", Variant(false)}});
    FAIL() << "no error";
  } catch (const std::exception& e) {
    // Only a part of the message is checked, enough to tell the key clash from some other failure
    // that would also leave the tables unchanged.
    EXPECT_NE(std::string(e.what()).find("натурального ключа"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Stored(), before);
  // The key layer refers to A, so A was restored before the clash. Its old value being gone again
  // shows that one transaction spans all layers of the restore.
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719200"), "изменено") << "the first layer rolled back";
}

TEST_F(BackupCompareDb, ChosenRowsAndTheirGrid) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки");
  Change();
  Ptr<ILayer> c = Compare(copy, {{"Выбор", Variant(true)}});
  // The rows a restore takes by default are chosen: changed and deleted since.
  Ptr<ILayer> a = c->GetContextParams()->Value("Тест.Копии.А").AsItf<ILayer>();
  TStaticSet& d = *a->GetData();
  std::vector<std::string> chosen;
  for (d.First(); !d.Eof(); d.Next())
    chosen.push_back(d.FieldByName("ID")->AsString() + "=" + d.FieldByName("Backup_Selected")->AsString());
  std::sort(chosen.begin(), chosen.end());
  // 8724200 was added after the copy, and a restore leaves such rows alone unless deletion is
  // asked for, so it starts unchosen.
  EXPECT_EQ(chosen, (std::vector<std::string>{"8719200=1", "8719201=1", "8724200=0"}));
  // Setting the marks must not count as an edit of the data.
  EXPECT_FALSE(a->GetUpdatesPending());
  // A grid the layer sets up: the choice column first, its check box the
  // field, no authorship columns, the rows coloured.
  TCoolGrid grid;
  grid.SetDataSet(&d);
  Query<ILayerCustomizerServices>(a->GetCustomizer())->CustomizeGrid(grid);
  // ASSERT guards the call of front below, which is undefined for an empty list of columns.
  ASSERT_GT(grid.ColumnCount(), 0);
  TColumn* choice = grid.ActiveColumns().front();
  EXPECT_EQ(choice->FieldName, "Backup_Selected");
  EXPECT_TRUE(choice->Options & coCheckBox);
  // A system column may be missing from the grid altogether or be present but hidden; both are
  // accepted.
  for (const char* system : {"ControlMessage", "Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
    if (TColumn* col = grid.ColumnByFieldName(system)) {
      EXPECT_FALSE(col->Visible()) << system;
    }
  ASSERT_TRUE(d.Locate("ID", Variant(8724200)));
  EXPECT_EQ(grid.RecordDrawInfo(d.RecNo() - 1).Color, kBackupOnlyCurrentColor);
  // The check box state comes from the field Backup_Selected, 0 for this row.
  EXPECT_EQ(grid.CellCheckState(d.RecNo() - 1, choice), 0);
  // Set up again: one choice column.
  Query<ILayerCustomizerServices>(a->GetCustomizer())->CustomizeGrid(grid);
  // Customizing must be repeatable: the second call has to find the choice column already there
  // and not add another.
  int columns = 0;
  for (int i = 0; i < grid.ColumnCount(); ++i) columns += grid.Columns(i)->FieldName == "Backup_Selected";
  EXPECT_EQ(columns, 1);
  // Without the choice the rows carry no mark.
  Ptr<ILayer> plain = Compare(copy);
  // FindField is used because the field is expected to be absent, and its empty answer is the
  // thing checked.
  EXPECT_FALSE(plain->GetContextParams()->Value("Тест.Копии.А").AsItf<ILayer>()->GetData()->FindField("Backup_Selected"));
}

TEST_F(BackupCompareDb, RestoreWithTheDialogAsksBeforeSaving) {
  const std::int64_t copy = CopyOf("Тест.Копии.А,Тест.Копии.Строки");
  Change();
  const auto changed = Stored();
  const Variant id(static_cast<long long>(copy));
  Ptr<IScriptedDialogs> dialogs = ScriptedDialogs();
  // Picks the save questions out of the dialog journal by their caption, so that other recorded
  // windows do not disturb the comparison.
  auto questions = [&] {
    std::vector<std::string> r;
    for (const TDialogRecord& q : dialogs->Journal())
      if (q.caption == "Подтвердите сохранение") r.push_back(q.text);
    return r;
  };
  // The window cancelled (the batch run's answer): nothing asked, nothing written.
  Run(kBackupRestoreController, {{"ИДКопии", id}});
  // With no answer queued the window counts as cancelled, and the question must not appear at all.
  EXPECT_EQ(questions(), std::vector<std::string>{});
  EXPECT_EQ(Stored(), changed);
  // Accepted, then No to the question: the transaction is rolled back.
  dialogs->PushAnswer(mrOk);
  // Answers are used up in the order they were queued: the first for the comparison window, the
  // second for the question whether to save.
  dialogs->PushAnswer(mrNo);
  Run(kBackupRestoreController, {{"ИДКопии", id}});
  const std::string text = "Будет обновлено 2 записей\r\nдобавлено 2 записей\r\nСохранить?";
  EXPECT_EQ(questions(), std::vector<std::string>{text});
  EXPECT_EQ(Stored(), changed);
  // Both answers were used, so exactly the window and the question asked for one.
  EXPECT_EQ(dialogs->PendingAnswers(), 0);
  // Yes: the chosen rows are written, the rows added since (not chosen) stay.
  dialogs->ClearJournal();
  // The journal was cleared first, so the list below holds only the question of this run. The text
  // is the same as before because the refused run changed nothing.
  dialogs->PushAnswer(mrOk);
  dialogs->PushAnswer(mrYes);
  Run(kBackupRestoreController, {{"ИДКопии", id}});
  EXPECT_EQ(questions(), std::vector<std::string>{text});
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719200"), "один");
  EXPECT_EQ(One("SELECT StrField00 FROM LayerData WHERE ID=8719211"), "ещё к первому");
  EXPECT_EQ(One("SELECT COUNT(*) FROM LayerData WHERE ID IN (8724200, 8724210)"), "2");
}

}  // namespace
}  // namespace vt
