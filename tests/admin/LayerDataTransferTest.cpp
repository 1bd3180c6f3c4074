// The data transfer on changes of a layer's table or columns: the statements
// it builds, and its runs inside the save of the layer descriptions over an
// embedded demo database (the controllers by their registered names, the
// dialogs answered by the scripted dialog service).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/admin/DescriptorColumns.h"
#include "lib/admin/LayerDataTransfer.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/ControllerCaller.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Serves as the name formatter the statement builders take. They pass a table alone or a table
// with a column, and this returns the bare name, so the expected texts hold no quoting.
std::string Plain(const std::string& table, const std::string& column) { return column.empty() ? table : column; }

// The column text may list several columns, as in "C1,C2", and the size is then that of the whole
// field, not of each column. Type 3 is the type the fixture below gives its string fields, so most
// statement cases need only a name and columns.
TTransferField Fld(const std::string& name, const std::string& cols, int size = 0, int role = 0, int type = 3) {
  TTransferField f;
  f.FieldName = name;
  f.DBName = cols;
  f.FieldSize = size;
  f.FieldRole = role;
  f.FieldType = type;
  return f;
}

// ---- statements ------------------------------------------------------------------

TEST(LayerDataTransferStatements, ColumnChangeGolden) {
  // The lists hold the same fields after and before the change. deleteOld asks for the columns
  // left free to be set to NULL, and layerData tells that the rows lie in the shared table, where
  // the update must be narrowed to one layer.
  struct Case {
    const char* name;
    TTransferFields now, before;
    bool deleteOld, layerData;
    std::string expected;
  };
  const std::string head = "/*Перенос данных между полями БД*/\r\nUPDATE T SET ";
  // In "still used column" F goes from A to B and G from C to A. The right-hand sides of an UPDATE
  // read the old row, so B=A and A=C do not disturb each other, and only C, which no field uses
  // any more, is cleared. In "one into two" the size 20 is shared by two columns, 10 characters
  // each, hence the starts 1 and 11. An empty expected text means that no statement is built at
  // all.
  const std::vector<Case> cases = {
      {"moved with deletion", {Fld("F", "B")}, {Fld("F", "A")}, true, true, head + "B=A,A=NULL WHERE LayerRef=5"},
      {"moved without deletion", {Fld("F", "B")}, {Fld("F", "A")}, false, true, head + "B=A WHERE LayerRef=5"},
      {"own table: no LayerRef", {Fld("F", "B")}, {Fld("F", "A")}, false, false, head + "B=A"},
      {"still used column is not cleared",
       {Fld("F", "B"), Fld("G", "A")},
       {Fld("F", "A"), Fld("G", "C")},
       true,
       true,
       head + "B=A,A=C,C=NULL WHERE LayerRef=5"},
      {"one into two",
       {Fld("F", "C1,C2", 20)},
       {Fld("F", "C", 20)},
       false,
       true,
       head + "C1=SUBSTR(COALESCE(C,''),1,10),C2=SUBSTR(COALESCE(C,''),11,10) WHERE LayerRef=5"},
      {"two into one",
       {Fld("F", "N")},
       {Fld("F", "A,B")},
       true,
       true,
       head + "N=COALESCE(A,'')||COALESCE(B,''),A=NULL,B=NULL WHERE LayerRef=5"},
      {"blob slots never move", {Fld("F", "BLOB1")}, {Fld("F", "A")}, true, true, ""},
      {"role 3 never moves", {Fld("F", "B", 0, 3)}, {Fld("F", "A", 0, 3)}, true, true, ""},
      {"unchanged", {Fld("F", "A")}, {Fld("F", "A")}, true, true, ""},
  };
  // Layer 5 is passed in every case, so its absence from the "own table" text comes from the
  // layerData flag alone.
  for (const Case& c : cases)
    EXPECT_EQ(ColumnTransferStatement(c.now, c.before, "T", 5, c.deleteOld, c.layerData, Plain), c.expected) << c.name;
}

// A table change copies rows with INSERT ... SELECT, so the two column lists must match position
// by position. The split and join expressions are the same as in the column change, but stand in
// the SELECT list.
TEST(LayerDataTransferStatements, TableChangeGolden) {
  const std::string head = "/*Перенос данных между таблицами БД*/\r\nINSERT INTO N (";
  // G goes from BLOB1 to BLOB2 and is dropped from both lists, which leaves the single pair B and
  // A. The true flag marks the source as the shared table, so only the rows of layer 5 are read.
  EXPECT_EQ(TableTransferStatement({Fld("F", "B"), Fld("G", "BLOB2")}, {Fld("F", "A"), Fld("G", "BLOB1")}, "N",
                                   "LayerData", 5, true, Plain),
            head + "B) \n\r SELECT A FROM LayerData WHERE LayerRef=5");
  // With the flag false the source belongs to the layer alone, so it is read without a WHERE. One
  // source column fills two target columns, each with its own SUBSTR.
  EXPECT_EQ(TableTransferStatement({Fld("F", "C1,C2", 20)}, {Fld("F", "C", 20)}, "N", "O", 5, false, Plain),
            head + "C1,C2) \n\r SELECT SUBSTR(COALESCE(C,''),1,10),SUBSTR(COALESCE(C,''),11,10) FROM O");
  EXPECT_EQ(TableTransferStatement({Fld("F", "X")}, {Fld("F", "A,B")}, "N", "O", 5, false, Plain),
            head + "X) \n\r SELECT COALESCE(A,'')||COALESCE(B,'') FROM O");
  // Rows coming into the shared table from a table of their own get the layer.
  EXPECT_EQ(TableTransferStatement({Fld("F", "B")}, {Fld("F", "A")}, "LayerData", "O", 7, false, Plain),
            "/*Перенос данных между таблицами БД*/\r\nINSERT INTO LayerData (B,LayerRef) \n\r SELECT A,7 FROM O");
  // The index rows are found through the IDs of the layer's rows, so this statement has to run
  // while those rows still exist. After the delete below the subselect would find nothing.
  EXPECT_EQ(DelRecIndexesCleanupStatement("LayerData", 5, Plain),
            "/*Очистка DelRecIndexes*/\r\nDELETE FROM DelRecIndexes\r\n WHERE RECORDID in (SELECT ID FROM LayerData "
            "WHERE LayerRef=5)\r\n  AND TABLEID=174");
  // In the shared table the delete must name the layer, or the rows of other layers would go too.
  // A table of the layer's own is emptied whole.
  EXPECT_EQ(OldRowsDeleteStatement("LayerData", 5, true, Plain), "DELETE FROM LayerData WHERE LayerRef=5");
  EXPECT_EQ(OldRowsDeleteStatement("Own", 5, false, Plain), "DELETE FROM Own");
}

TEST(LayerDataTransferStatements, MappingTexts) {
  // The result is a flat list in which each name is followed by its columns. "+" between columns
  // becomes a comma and blanks around names are trimmed. The empty item and "=X", which has no
  // name, are dropped, while "Пусто" without "=" stays with empty columns.
  EXPECT_EQ(GetNameAndDBNameFromMapping("Сумма=SUM1+SUM2, Имя = NAME ,,=X,Пусто"),
            (std::vector<std::string>{"Сумма", "SUM1,SUM2", "Имя", "NAME", "Пусто", ""}));
  const auto items = GetNameAndDBNameFromMapping("A=X,b=Y");
  // The index counts in the flat list {A, X, b, Y}, so "B" is found at 2, regardless of case, and
  // its columns are at 3. "X" stands at a column's place and does not count as a field.
  EXPECT_EQ(FindFieldInMapping(items, "B"), 2);
  EXPECT_EQ(FindFieldInMapping(items, "X"), -1);
  TTransferFields fields = {Fld("Имя", "OLD")};
  // With the last argument false a mapping changes only fields that already exist, so "Новое" is
  // passed over. "имя" still finds "Имя", since case does not matter.
  ApplyFieldMapping(fields, "имя=N1+N2,Новое=Z", false);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].DBName, "N1,N2");
  // With true the unknown field is appended, and it gets role 2.
  ApplyFieldMapping(fields, "Новое=Z", true);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1].FieldRole, 2);
  // A blank name, CalcData in either case and a name with a dot are ruled out.
  // NothingToMoveAsksNothing below relies on the last two to save without a question.
  for (const char* t : {"", "CalcData", "calcdata", "A.B", " "}) EXPECT_FALSE(IsTransferableTable(t)) << t;
  EXPECT_TRUE(IsTransferableTable("LayerData1"));
  // Only the prefix followed by a number makes a slot. "BLOB" alone or with a letter after it is
  // an ordinary column and may be moved.
  EXPECT_TRUE(IsBlobSlotColumn("BLOB3"));
  EXPECT_FALSE(IsBlobSlotColumn("BLOBX"));
  EXPECT_FALSE(IsBlobSlotColumn("BLOB"));
}

// The arguments are the column's name, database type and size, then the type and size of the layer
// field. This check decides which free column may replace one the new table lacks.
TEST(LayerDataTransferStatements, FittingColumns) {
  const int I = static_cast<int>(TDbFieldType::Integer), F = static_cast<int>(TDbFieldType::Float),
            S = static_cast<int>(TDbFieldType::String), B = static_cast<int>(TDbFieldType::Blob);
  EXPECT_TRUE(DBFieldFitsForLayerField("X", I, 4, 1, 0));
  // The same type and size fit under the name X, so it is the column's name that rules it out.
  EXPECT_FALSE(DBFieldFitsForLayerField("UpdatedRecordIndex", I, 4, 1, 0));
  EXPECT_FALSE(DBFieldFitsForLayerField("X", S, 255, 1, 0));
  EXPECT_TRUE(DBFieldFitsForLayerField("X", F, 8, 2, 0));
  // A string column must be at least as wide as the field: 20 holds 20, but 10 would cut the
  // values.
  EXPECT_TRUE(DBFieldFitsForLayerField("X", S, 20, 3, 20));
  EXPECT_FALSE(DBFieldFitsForLayerField("X", S, 10, 3, 20));
  EXPECT_TRUE(DBFieldFitsForLayerField("X", B, 8, 99, 20));
}

// ---- over the database ---------------------------------------------------------

constexpr const char* kAlias = "Тест.Перенос";
constexpr std::int64_t kLayerId = 8701200;

// Over the demo's layer descriptions ("Платформа.Слои.ОписанияСлоев" over
// the table of layers with its fields detail "Поля"): a test layer in the
// shared table with three rows; tables of its own to move it into.
const char* const kSetupSql[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8701200, 'Перенос', 1, 'LayerData', 0, 0, 'Тест.Перенос', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8701201, 8701200, 'Код', 'Код', 'IntField00', 1, 1, NULL, 10)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8701202, 8701200, 'Имя', 'Имя', 'StrField00', 3, 0, 20, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8701203, 8701200, 'Сумма', 'Сумма', 'FloatField00', 2, 2, NULL, 30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8701204, 8701200, 'Часть', 'Часть', 'StrField01', 3, 0, 20, 40)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, StrField01) "
    "VALUES (8701211, 8701200, 1, 'один', 10.5, 'x')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, StrField01) "
    "VALUES (8701212, 8701200, 2, NULL, 20, 'y')",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, StrField01) "
    "VALUES (8701213, 8701200, 3, 'три', NULL, NULL)",
    "INSERT INTO DelRecIndexes (ID, TABLEID, RECORDID) VALUES (8701221, 174, 8701211)",
    "INSERT INTO DelRecIndexes (ID, TABLEID, RECORDID) VALUES (8701222, 174, 1)",
    // Block descriptors: a customer's one governing "Тест." and the default "Квилл".
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8709100, 8150100, 8709100, 'Тест', 1)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8709101, 8150100, 8709101, 'Квилл', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8701300, 'Пустой', 1, 'LayerData', 0, 0, 'Тест.Перенос.Пустой', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
    "FieldPosition) VALUES (8701301, 8701300, 'Имя', 'Имя', 'StrField00', 3, 0, 20, 20)",
};
// Each table sets up one outcome. TransferTarget has all the columns the test layer uses,
// TransferNarrow has Amount in place of FloatField00, TransferTiny lacks three of the four, and
// TransferStrict refuses a NULL in StrField00. None has a LayerRef, as they belong to a single
// layer.
const char* const kDdl[] = {
    "CREATE TABLE TransferTarget (ID INTEGER NOT NULL PRIMARY KEY, IntField00 INTEGER, StrField00 VARCHAR(255), "
    "StrField01 VARCHAR(255), FloatField00 DOUBLE PRECISION)",
    "CREATE TABLE TransferNarrow (ID INTEGER NOT NULL PRIMARY KEY, IntField00 INTEGER, StrField00 VARCHAR(255), "
    "StrField01 VARCHAR(255), Amount DOUBLE PRECISION)",
    "CREATE TABLE TransferTiny (ID INTEGER NOT NULL PRIMARY KEY, IntField00 INTEGER)",
    "CREATE TABLE TransferStrict (ID INTEGER NOT NULL PRIMARY KEY, IntField00 INTEGER, StrField00 VARCHAR(255) "
    "NOT NULL, StrField01 VARCHAR(255), FloatField00 DOUBLE PRECISION)",
};

// Turns an exception into its text so that a test can compare it. The marker "<no error>" stands
// for a normal return, so a test can also demand merely that something was raised. Exceptions not
// derived from std::exception pass through.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Each test gets its own demo database file with the test layer added, a project opened over it
// and a fresh layers manager. A test edits the layer descriptions in memory through SetTable or
// SetColumn, saves them with SaveConnected or SaveChecked, and then reads the result back by SQL
// through Column. Answers to dialogs have to be queued before the save.
class LayerDataTransferDb : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dbtest::CreateDemoDatabase("t2_transfer");
    {
      // The extra tables and rows are written over a separate connection that is closed before the
      // project opens the file, so the project and its manager see the finished data from the
      // start.
      auto db = Make<TDatabase>(dbtest::SettingsFor(path_));
      db->Open();
      for (const char* ddl : kDdl) db->ExecuteImmediate(ddl);
      auto qm = Make<TQueryManager>(db);
      for (const char* sql : kSetupSql) {
        qm->ResetParams();
        qm->ProcessQuery(false, sql);
      }
      qm->Finalize();
      db->Close();
    }
    // The hooks are process-wide, so they are copied before the data access is installed, and
    // TearDown puts the copy back for the tests that follow.
    hooks_ = LayersManagerHooks();
    // A manager left by an earlier test would still serve that test's database, so it is let go
    // before the new project is opened.
    DropManager();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    // The dialog service is shared by the whole process. Without the reset, answers or questions
    // left by an earlier test would count in this one.
    ScriptedDialogs()->Reset();
  }
  // The order runs from user to used: the descriptions are finalized while their manager still
  // lives, then the manager goes, then the project, and the database file is removed last, when
  // nothing holds it open.
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DropDescriptions();
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = hooks_;
    std::remove(path_.c_str());
  }

  // Gives each row as one string with its values joined by "|", so whole results can be compared
  // at once. The query goes through the manager's own query manager, the one the saves use.
  std::vector<std::string> Column(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    std::vector<std::string> r;
    Ptr<TStaticSet> s = qm->GetSource();
    for (s->First(); !s->Eof(); s->Next()) {
      std::string row;
      for (int i = 0; i < s->FieldCount(); ++i) {
        if (i) row += "|";
        const Variant v = s->Fields(i)->AsVariant();
        // NULL is spelled out to keep it apart from an empty string. OneColumnIntoTwoKeepsNullRows
        // depends on the difference.
        row += v.IsClear() ? "NULL" : v.AsString();
      }
      r.push_back(row);
    }
    return r;
  }

  // Opens the descriptions of the test layer; the fields detail follows.
  // A layer with details is let go by finalizing it (its details refer
  // back to it).
  void DropDescriptions() {
    if (descriptions_)
      if (Ptr<IObject> o = Query<IObject>(descriptions_)) o->Finalize();
    descriptions_ = nullptr;
  }
  // Opens the descriptions anew for one alias and puts the cursor on its row. Edits not yet saved
  // in the previous descriptions are lost, and references got from them are no longer valid. Pass
  // described as false for a layer that does not exist yet, as then the row must not be found.
  TStaticSet& Descriptions(const std::string& alias = kAlias, bool described = true) {
    DropDescriptions();
    manager_->CreateLayer(Variant("Платформа.Слои.ОписанияСлоев"), 1, descriptions_);
    Ptr<IVariables> context = CoVariables::Create();
    // The alias goes in as a variable of the opening context, so the layer is opened for the one
    // description under test.
    context->SetValue("$Layer.АлиасСлоя", Variant(alias));
    descriptions_->Open(context, false);
    TStaticSet* d = descriptions_->GetData();
    EXPECT_EQ(d->Locate("АлиасСлоя", Variant(alias), loCaseInsensitive), described);
    return *d;
  }
  // Needs an earlier call of Descriptions, which opens the layer and selects the row whose fields
  // are shown.
  TStaticSet& Fields() { return *descriptions_->GetDetail("Поля")->GetData(); }
  // Reopens the descriptions, so it has to come before any SetColumn of the same test. Post only
  // puts the new name into the data set, and the database keeps the old one until a save.
  void SetTable(const std::string& table) {
    TStaticSet& d = Descriptions();
    d.Edit();
    d.FieldByName("ТаблицаБД")->SetValue(Variant(table));
    d.Post();
  }
  void SetColumn(const std::string& field, const std::string& columns) {
    TStaticSet& f = Fields();
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with the column unchanged.
    ASSERT_TRUE(f.Locate("ИмяПоля", Variant(field), loCaseInsensitive)) << field;
    f.Edit();
    f.FieldByName("ИмяПоляБД")->SetValue(Variant(columns));
    f.Post();
  }
  // Saves the descriptions with the controller of that name connected to
  // the end of the save's transaction.
  void SaveConnected(const std::string& controller) {
    auto def = Make<TControllerConnectionDefImpl>();
    // At this point the description changes are already written but not yet committed, so an error
    // raised by the controller can still undo the whole save.
    def->Set_PointName("ПередЗакрытиемТранзакции");
    def->Set_ControllerName(controller);
    // Hands the saved layer to the controller: its parameter "Слой" is taken from the "Слой" of
    // the event's parameters.
    Ptr<IList> mapping = ParseParamsMapping("Слой=Параметры:Слой");
    for (int i = 0; i < mapping->Count(); ++i) def->Get_ParamsMapping()->Add(mapping->Get(i));
    auto list = Make<TArrayList>();
    list->Add(Variant(Ptr<IInterface>(static_cast<IControllerConnectionDef*>(def.get()))));
    // The connection is attached to the open descriptions object, so it lasts until they are
    // dropped. A second call on the same object would connect the controller once more.
    ConnectControllers(Ptr<IInterface>(descriptions_.get()), Ptr<IInterface>(descriptions_.get()), list.get());
    descriptions_->Commit(false);
  }
  // Performs the check inside the save's bracket and saves; "Результат".
  int SaveChecked(Ptr<IParamValues> bag = NewParams()) {
    // Here the layer is put into the bag by hand, in place of the parameter mapping that
    // SaveConnected uses.
    bag->Set_Value("Слой", Variant(Ptr<IInterface>(descriptions_.get())));
    Ptr<TImplQueryManager> qm = LayerQueryManager(*descriptions_);
    // The outer bracket joins the check and the save into one unit. The moved rows and the new
    // descriptions either both stay or both go.
    qm->BeginUpdates();
    try {
      // The check comes before Commit, because it compares the edited descriptions with the stored
      // ones, and after the save there would be no difference left to find.
      CreateController(kCheckTableOrFieldChangeController)->Perform(bag.get());
      descriptions_->Commit(false);
    } catch (...) {
      // Marking the error before closing the bracket makes EndUpdates undo the work instead of
      // keeping it. The exception then goes on, so that ErrorOf can read its text.
      qm->SetUpdateError(true);
      qm->EndUpdates();
      throw;
    }
    EXPECT_TRUE(qm->EndUpdates());
    // Over the tests below 2 comes back when data was moved and 0 when there was nothing to move
    // or the layer was skipped. -1 means that the controller set no result at all.
    return bag->CheckValue("Результат") ? bag->Get_Value("Результат").AsInt() : -1;
  }
  // Lists the dialogs in the order they were shown, each as "caption: text", since the last reset
  // of the service.
  std::vector<std::string> Questions() {
    std::vector<std::string> r;
    for (const auto& rec : ScriptedDialogs()->Journal()) r.push_back(rec.caption + ": " + rec.text);
    return r;
  }
  // Reads the table name from the database, not from the open descriptions, so it shows whether a
  // save really went through.
  std::string StoredTable() { return Column("SELECT TableName FROM Vozadi WHERE ID=8701200").at(0); }

  std::string path_;
  TLayersManagerHooks hooks_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  Ptr<ILayer> descriptions_;
};

// The three rows of the setup in the order ID, IntField00, StrField00, FloatField00, StrField01. A
// query compared with them must select its columns in that order.
const std::vector<std::string> kOriginalRows = {"8701211|1|один|10.5|x", "8701212|2|NULL|20|y", "8701213|3|три|NULL|NULL"};

TEST_F(LayerDataTransferDb, NamesAreRegisteredFromTheStartUpOrder) {
  // A connection holds no more than the controller's name, so a name missing here could not be
  // resolved by the saves below.
  for (const char* name : {kCheckTableOrFieldChangeController, kCheckTableOrFieldChangeNoConfirmController,
                           kCopyDataManualController})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
}

TEST_F(LayerDataTransferDb, TableChangeMovesEveryValueAndCleansUp) {
  SetTable("TransferTarget");
  // The first answer agrees to move the rows, the second to delete the old ones.
  for (int a : {mrYes, mrYes}) ScriptedDialogs()->PushAnswer(a);
  EXPECT_EQ(SaveChecked(), 2);
  // The IDs are compared too: rows keep their keys in the new table, so references to them stay
  // good.
  EXPECT_EQ(Column("SELECT ID, IntField00, StrField00, FloatField00, StrField01 FROM TransferTarget ORDER BY ID"),
            kOriginalRows);
  EXPECT_TRUE(Column("SELECT ID FROM LayerData WHERE LayerRef=8701200").empty());
  EXPECT_EQ(StoredTable(), "TransferTarget");
  const auto q = Questions();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], "Копирование данных: Переместить данные в слое Тест.Перенос из таблицы LayerData в TransferTarget?");
  EXPECT_EQ(q[1], "Копирование данных: Удалить старые данные?");
}

TEST_F(LayerDataTransferDb, ConnectedSilentControllerMovesWithoutQuestions) {
  SetTable("TransferTarget");
  SaveConnected(kCheckTableOrFieldChangeNoConfirmController);
  EXPECT_EQ(Column("SELECT ID, IntField00, StrField00, FloatField00, StrField01 FROM TransferTarget ORDER BY ID"),
            kOriginalRows);
  // No answer was queued, and the old rows are gone all the same: the silent controller moves and
  // cleans up as if both questions had been answered yes.
  EXPECT_TRUE(Questions().empty());
  EXPECT_TRUE(Column("SELECT ID FROM LayerData WHERE LayerRef=8701200").empty());
}

TEST_F(LayerDataTransferDb, KeepingOldRowsThenLeftoversAsk) {
  SetTable("TransferTarget");
  // Moves the rows but keeps the old ones, so that both tables hold all three afterwards.
  for (int a : {mrYes, mrNo}) ScriptedDialogs()->PushAnswer(a);
  EXPECT_EQ(SaveChecked(), 2);
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE LayerRef=8701200").at(0), "3");
  EXPECT_EQ(Column("SELECT count(*) FROM TransferTarget").at(0), "3");
  // The old description comes back; the rows left in the new table are
  // found: No skips the layer.
  manager_ = nullptr;
  // The descriptions and the manager are let go before the table name is changed behind their
  // back. The new manager then reads "LayerData" from the database instead of working on with what
  // it has loaded.
  DropDescriptions();
  DropManager();
  {
    auto qm = Make<TQueryManager>(Make<TDatabase>(dbtest::SettingsFor(path_)));
    qm->ResetParams();
    qm->ProcessQuery(false, "UPDATE Vozadi SET TableName='LayerData' WHERE ID=8701200");
  }
  manager_ = GetLayersManager(project_);
  manager_->UseManager();
  ScriptedDialogs()->Reset();
  SetTable("TransferTarget");
  // The question about rows already in the new table comes third, after moving and deleting have
  // been agreed to. Its No makes the result 0, and the count of 3 shows that nothing was added or
  // removed.
  for (int a : {mrYes, mrYes, mrNo}) ScriptedDialogs()->PushAnswer(a);
  EXPECT_EQ(SaveChecked(), 0);
  const auto q = Questions();
  ASSERT_EQ(q.size(), 3u);
  // rfind with position 0 tests for a prefix, as the rest of this text is not fixed here.
  EXPECT_EQ(q[2].rfind("Старые данные: В новой таблице обнаружены данные", 0), 0u) << q[2];
  EXPECT_EQ(Column("SELECT count(*) FROM TransferTarget").at(0), "3");
}

TEST_F(LayerDataTransferDb, CancelLeavesTablesAndDescriptionsUnchanged) {
  SetTable("TransferTarget");
  ScriptedDialogs()->PushAnswer(mrCancel);
  // The cancel is raised as an error from inside the save's transaction. That is what takes back
  // the new table name, which had already been written by then.
  EXPECT_EQ(ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeController); }), kTransferCancelledMessage);
  EXPECT_EQ(StoredTable(), "LayerData");
  EXPECT_EQ(Column("SELECT count(*) FROM TransferTarget").at(0), "0");
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE LayerRef=8701200").at(0), "3");
}

TEST_F(LayerDataTransferDb, FailingTransferRollsBackTheWholeSave) {
  // The strict table refuses the row without a name.
  SetTable("TransferStrict");
  // The row 8701212 has NULL in StrField00, which TransferStrict forbids. The text of the error
  // comes from the database, so the test asks only that there is one.
  EXPECT_NE(ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeNoConfirmController); }), "<no error>");
  EXPECT_EQ(StoredTable(), "LayerData");
  EXPECT_EQ(Column("SELECT count(*) FROM TransferStrict").at(0), "0");
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE LayerRef=8701200").at(0), "3");
  // Both index rows of the setup are still there, so the cleanup has been undone, or not done,
  // along with the move.
  EXPECT_EQ(Column("SELECT count(*) FROM DelRecIndexes").at(0), "2");
}

TEST_F(LayerDataTransferDb, YesToAllIsRememberedForTheNextSave) {
  Descriptions();
  SetColumn("Часть", "StrField02");
  // The first answer covers moving for all layers, the second refuses clearing for all.
  for (int a : {mrYesToAll, mrNoToAll}) ScriptedDialogs()->PushAnswer(a);
  EXPECT_EQ(SaveChecked(), 2);
  EXPECT_EQ(Questions().size(), 2u);
  // The next save asks nothing: move yes, clear no.
  ScriptedDialogs()->Reset();
  DropDescriptions();
  manager_ = nullptr;
  // The manager is dropped between the two saves while the project stays open, so the remembered
  // answers cannot live in the manager itself.
  DropManager();
  manager_ = GetLayersManager(project_);
  manager_->UseManager();
  Descriptions();
  SetColumn("Имя", "StrField03");
  EXPECT_EQ(SaveChecked(), 2);
  EXPECT_TRUE(Questions().empty());
  // Both the old and the new column hold the value, as in "x|x|один|один". The first save moved
  // StrField01 to StrField02, the second StrField00 to StrField03, and the remembered no left the
  // old columns filled both times.
  EXPECT_EQ(Column("SELECT StrField02, StrField01, StrField03, StrField00 FROM LayerData WHERE LayerRef=8701200 "
                   "ORDER BY ID"),
            (std::vector<std::string>{"x|x|один|один", "y|y|NULL|NULL", "NULL|NULL|три|три"}));
}

TEST_F(LayerDataTransferDb, ColumnChangeUpdatesAndClears) {
  Descriptions();
  SetColumn("Имя", "StrField03");
  for (int a : {mrYes, mrYes}) ScriptedDialogs()->PushAnswer(a);
  EXPECT_EQ(SaveChecked(), 2);
  // The second row had no name, so NULL is copied as NULL and not turned into an empty string.
  // That happens only where a value is split or joined.
  EXPECT_EQ(Column("SELECT StrField03, StrField00 FROM LayerData WHERE LayerRef=8701200 ORDER BY ID"),
            (std::vector<std::string>{"один|NULL", "NULL|NULL", "три|NULL"}));
  const auto q = Questions();
  ASSERT_EQ(q.size(), 2u);
  // A column change is asked about by field, with the field's name and its new column. A table
  // change names the two tables instead.
  EXPECT_EQ(q[0], "Копирование данных: Переместить данные в слое Тест.Перенос\n\rиз полей: \n\rИмя в StrField03?");
  EXPECT_EQ(q[1], "Копирование данных: Очистить неиспользуемые поля?");
  // Other layers' rows in the shared table are untouched.
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE ID=8877201 AND IntField00=1").at(0), "1");
}

TEST_F(LayerDataTransferDb, OneColumnIntoTwoKeepsNullRows) {
  Descriptions();
  SetColumn("Имя", "StrField04,StrField05");
  ScriptedDialogs()->PushAnswer(mrYes);
  ScriptedDialogs()->PushAnswer(mrNo);
  EXPECT_EQ(SaveChecked(), 2);
  // "Имя" has size 20, so each column takes 10 characters: "один" fits the first and leaves an
  // empty string in the second. The row with NULL goes through COALESCE and ends with two empty
  // strings, which is why it reads "|" and not "NULL|NULL".
  EXPECT_EQ(Column("SELECT StrField04, StrField05 FROM LayerData WHERE LayerRef=8701200 ORDER BY ID"),
            (std::vector<std::string>{"один|", "|", "три|"}));
}

TEST_F(LayerDataTransferDb, SilentFailsOnASharedColumn) {
  Descriptions();
  // IntField00 already belongs to "Код", so two fields would now write into one column.
  SetColumn("Сумма", "IntField00");
  EXPECT_EQ(ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeNoConfirmController); }),
            "Поле БД IntField00 используется в нескольких полях слоя:\n\rКод,Сумма");
  EXPECT_TRUE(Questions().empty());
  // The stored description still names the old column: the error stopped the save as a whole.
  EXPECT_EQ(Column("SELECT DBName FROM LayerFields WHERE ID=8701203").at(0), "FloatField00");
  // Asked, anything but yes keeps the save from going through.
  ScriptedDialogs()->PushAnswer(mrNo);
  // The failed save left the edit in the open descriptions, so the same conflict is met again.
  // This time it is asked about first, and No raises the error that the silent run gave at once.
  EXPECT_EQ(ErrorOf([&] { SaveChecked(); }), "Поле БД IntField00 используется в нескольких полях слоя:\n\rКод,Сумма");
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0], "Дублирование полей: Поле БД IntField00 используется в нескольких полях слоя:\n\rКод,Сумма"
                            "\r\nВсе равно сохранить?");
}

TEST_F(LayerDataTransferDb, MissingColumnsAreReplacedByType) {
  SetTable("TransferNarrow");
  SaveConnected(kCheckTableOrFieldChangeNoConfirmController);
  EXPECT_EQ(Column("SELECT ID, IntField00, StrField00, Amount FROM TransferNarrow ORDER BY ID"),
            (std::vector<std::string>{"8701211|1|один|10.5", "8701212|2|NULL|20", "8701213|3|три|NULL"}));
  // TransferNarrow has no FloatField00, so "Сумма" takes Amount, the table's only floating-point
  // column. The replacement is written to the field's description as well, or the layer would look
  // for its data in a column that does not exist. The name is stored in capitals.
  EXPECT_EQ(Column("SELECT DBName FROM LayerFields WHERE ID=8701203").at(0), "AMOUNT");
}

TEST_F(LayerDataTransferDb, NotEnoughColumnsStopsTheSave) {
  SetTable("TransferTiny");
  // TransferTiny has IntField00 but no column that could take the two strings and the sum. The
  // save stops before any data is moved, and only the fixed start of the message is compared.
  const std::string e = ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeNoConfirmController); });
  EXPECT_EQ(e.rfind("В новой таблице недостаточно полей, чтобы заменить все отсутствующие!\r\nОтсутствуют поля: ", 0), 0u)
      << e;
  EXPECT_EQ(StoredTable(), "LayerData");
}

TEST_F(LayerDataTransferDb, NothingToMoveAsksNothing) {
  struct Case {
    std::string alias, table;
  };
  // Three different reasons to move nothing: a layer without rows in the shared table, and two
  // table names that IsTransferableTable rules out. The save itself succeeds each time with the
  // result 0.
  for (const Case& c : std::vector<Case>{{"Тест.Перенос.Пустой", "TransferTarget"},
                                         {kAlias, "CalcData"},
                                         {kAlias, "Схема.Таблица"}}) {
    ScriptedDialogs()->Reset();
    TStaticSet& d = Descriptions(c.alias);
    d.Edit();
    d.FieldByName("ТаблицаБД")->SetValue(Variant(c.table));
    d.Post();
    EXPECT_EQ(SaveChecked(), 0) << c.table;
    EXPECT_TRUE(Questions().empty()) << c.table;
    // The next pass must open its descriptions anew, so that an earlier table name does not take
    // part.
    DropDescriptions();
  }
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE LayerRef=8701200").at(0), "3");
}

TEST_F(LayerDataTransferDb, HostileTableNameNeverReachesSql) {
  // A table name cannot be bound as a parameter and becomes part of the statement's text. Each of
  // these names therefore has to stop the save: one carries a second statement, one names no
  // existing table, one contains a quote.
  for (const char* table : {"TransferTarget; DELETE FROM LayerData", "NoSuchTable", "TransferTarget\" x"}) {
    ScriptedDialogs()->Reset();
    SetTable(table);
    const std::string e = ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeNoConfirmController); });
    EXPECT_NE(e, "<no error>") << table;
    // Discards the refused edit before the next name is tried.
    DropDescriptions();
  }
  EXPECT_EQ(Column("SELECT count(*) FROM LayerData WHERE LayerRef=8701200").at(0), "3");
}

TEST_F(LayerDataTransferDb, ManualTransferByName) {
  // The manual controller works from an alias and a field mapping alone. No descriptions are
  // opened or edited, and since no table is given this is a change of columns within the current
  // one.
  auto bag = NewParams({{"Алиас", Variant(std::string(kAlias))}, {"Поля", Variant(std::string("Часть=StrField06"))}});
  for (int a : {mrYes, mrYes}) ScriptedDialogs()->PushAnswer(a);
  CreateController(kCopyDataManualController)->Perform(bag.get());
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(bag->Get_Value("Результат").AsInt(), 2);
  EXPECT_EQ(Column("SELECT StrField06 FROM LayerData WHERE LayerRef=8701200 ORDER BY ID"),
            (std::vector<std::string>{"x", "y", "NULL"}));
  // The controller also rewrites the field's description, so that the layer reads "Часть" from the
  // column its data now lies in.
  EXPECT_EQ(Column("SELECT DBName FROM LayerFields WHERE ID=8701204").at(0), "StrField06");
  EXPECT_EQ(ErrorOf([&] {
              CreateController(kCopyDataManualController)
                  ->Perform(NewParams({{"Алиас", Variant(std::string("Нет.Такого"))}, {"Таблица", Variant(std::string("X"))}}).get());
            }),
            "Не найдено описание слоя Нет.Такого");
}

TEST_F(LayerDataTransferDb, DescriptorColumnsFollowAndLog) {
  // Changes to descriptions are collected here as texts with bound values and run by the caller
  // later. The log rows, in contrast, are written at once.
  TTransferStatements statements;
  std::string result;
  // An empty mapping looks nothing up (an unknown alias does not raise).
  UpdateDBFieldsInLayerDescription("Нет.Такого", "", false, result, statements);
  EXPECT_TRUE(statements.Items.empty());
  EXPECT_EQ(ErrorOf([&] { UpdateDBFieldsInLayerDescription("Нет.Такого", "A=B", false, result, statements); }),
            "Не найдено описание слоя Нет.Такого");
  // The only extension of Лимит is disabled: the field description gets the statement.
  // The demo block "Демо" passes the column of Лимит to "Платформа.Слои.ЗадатьОписаниеПоля"
  // in a connection of its component extension: that parameter row follows first.
  UpdateDBFieldsInLayerDescription("Демо.ЛимитыПоВидам", "Лимит=FloatField01", false, result, statements);
  // The order matters to the checks below: the descriptor's parameter row comes first, the field's
  // own description second.
  ASSERT_EQ(statements.Items.size(), 2u);
  EXPECT_EQ(statements.Items[0].Text, "UPDATE LayerData SET StrField01=? WHERE ID in(?)");
  EXPECT_EQ(statements.Items[0].Values.at(0).AsString(), "FloatField01");
  EXPECT_EQ(statements.Items[0].Values.at(1).AsInt(), 8709013);
  EXPECT_EQ(statements.Items[1].Text, "UPDATE LAYERFIELDS SET DBNAME=? WHERE ID=?");
  EXPECT_EQ(statements.Items[1].Values.at(0).AsString(), "FloatField01");
  EXPECT_EQ(statements.Items[1].Values.at(1).AsInt(), 8877103);
  EXPECT_EQ(result, "Обновлено описание слоя Демо.ЛимитыПоВидам,  дескрипторы блоков Демо");
  // The log row is already there although the collected statements have not been run yet.
  EXPECT_EQ(Column("SELECT EventText FROM SyncEvents"),
            (std::vector<std::string>{"В дескрипторе Демо заменено полеБД в задании описания поля. Имя поля: \"Лимит\". "
                                      "Слой: Демо.ЛимитыПоВидам Старое значение: \"FloatField00\". Новое значение: "
                                      "FloatField01"}));
  {
    Ptr<TImplQueryManager> qm = manager_->GetQueryManager();
    // Runs the collected statements the way a caller has to: parameters are reset for each one and
    // bound in the order of its values, with the type taken from the value itself.
    for (const TBoundSql& sql : statements.Items) {
      qm->ResetParams();
      for (const Variant& v : sql.Values) qm->CheckParamData("", v.IsString() ? TDbFieldType::String : TDbFieldType::Integer, 255, v);
      qm->ProcessQuery(false, sql.Text);
    }
  }
  // 8709012 keeps "Лимит" and 8709013 takes the new column, so only the row that held the column
  // name is changed.
  EXPECT_EQ(Column("SELECT StrField01 FROM LayerData WHERE ID IN (8709012, 8709013) ORDER BY ID"),
            (std::vector<std::string>{"Лимит", "FloatField01"}));
  EXPECT_EQ(Column("SELECT DBName FROM LayerFields WHERE ID=8877103").at(0), "FloatField01");
  // Another field of the layer, or a name only like it, finds no parameter row.
  for (const char* field : {"КодВида", "Лими_", "Лимит%"}) {
    statements.Clear();
    std::string ids, names;
    GetDescriptorFieldReplacementIDs("Демо.ЛимитыПоВидам", field, "X", ids, names);
    EXPECT_EQ(ids, "") << field;
    EXPECT_EQ(names, "") << field;
  }
  {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    // Empties the log, so that the single row expected below can only come from the next step.
    qm->ProcessQuery(false, "DELETE FROM SyncEvents");
  }
  // An enabled extension that carries the field is changed at once and logged.
  {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    // Puts the old column into the extension row, which makes it one that carries the field.
    qm->ProcessQuery(false, "UPDATE LayerData SET StrField05='FloatField00' WHERE ID=8151030");
  }
  statements.Clear();
  UpdateDBFieldsInLayerDescription("НСИ.ВидыРасходов", "Наименование=StrField09", false, result, statements);
  // Here the extension takes the new column directly, so nothing is left for the caller to run and
  // the field's own description is not touched.
  EXPECT_TRUE(statements.Items.empty());
  EXPECT_EQ(Column("SELECT StrField05 FROM LayerData WHERE ID=8151030").at(0), "StrField09");
  const auto log = Column("SELECT EventText FROM SyncEvents");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "В дескрипторе UNKNOWN заменено поле БД в расширенном описании поля. Имя поля: \"Наименование\". Слой: "
            "НСИ.ВидыРасходов Старое значение: \"FloatField00\". Новое значение: StrField09");
}

// Adding a field extension when none carries the field: under the
// customer's descriptor of the governing block (made once), under "Квилл"
// without a governing block, never under a customer's block.
TEST_F(LayerDataTransferDb, FieldExtensionIsAddedUnderTheGoverningDescriptor) {
  // One layer and field without an extension, with the descriptor that the new extension is
  // expected to go under.
  struct Case {
    const char* alias;
    const char* field;
    const char* descriptor;  // "" when nothing is added
  };
  // Two fields of the same layer stand first, to show that the customer's descriptor is made for
  // the first and used again for the second. The last layer falls under the block "Тест", which
  // the setup marks as a customer's own, so the call returns false and leaves the name empty.
  const std::vector<Case> cases = {
      {"Демо.ЛимитыПоВидам", "КодВида", "Клиентский.Демо"},
      {"Демо.ЛимитыПоВидам", "Лимит", "Клиентский.Демо"},
      {"Одиночный", "Поле", "Квилл"},
      {"Нет.Такого.Слоя", "Поле", "Квилл"},
      {"Тест.Перенос", "Имя", ""},
  };
  for (const Case& c : cases) {
    std::string names;
    EXPECT_EQ(GetDescriptorFieldReplacementFromDataEx(c.alias, c.field, "IntField09", names, true), *c.descriptor != 0)
        << c.alias << " " << c.field;
    EXPECT_EQ(names, c.descriptor) << c.alias << " " << c.field;
  }
  // Without adding, nothing is made.
  std::string names;
  EXPECT_FALSE(GetDescriptorFieldReplacementFromDataEx("Тест.Перенос", "Код", "IntField09", names, false));
  // A customer's descriptor, version "1.0." + today as YYYYMMDD.
  const auto made = Column("SELECT IntField00, IntField01, substring(StrField01 from 1 for 4), char_length(StrField01) "
                           "FROM LayerData WHERE LayerRef=8150100 AND StrField00='Клиентский.Демо'");
  ASSERT_EQ(made.size(), 1u);
  // The new descriptor's ID is not known beforehand, so it is cut from the row up to the first "|"
  // and used to check the rows that refer to it.
  const std::string id = made[0].substr(0, made[0].find('|'));
  EXPECT_EQ(made[0].substr(made[0].find('|')), "|1|1.0.|12");
  // The first two rows carry the same ID, so both fields hang on one descriptor. The other two
  // refer to 8709101, the "Квилл" row of the setup.
  EXPECT_EQ(Column("SELECT StrField00, StrField01, StrField05, IntField06 FROM LayerData WHERE LayerRef=8150240 AND "
                   "IntField06 IS NOT NULL ORDER BY ID"),
            (std::vector<std::string>{"Демо.ЛимитыПоВидам|КодВида|IntField09|" + id,
                                      "Демо.ЛимитыПоВидам|Лимит|IntField09|" + id, "Одиночный|Поле|IntField09|8709101",
                                      "Нет.Такого.Слоя|Поле|IntField09|8709101"}));
  // There is one row for each layer here, not for each field: "Демо.ЛимитыПоВидам" appears once
  // although two of its fields were extended.
  EXPECT_EQ(Column("SELECT StrField00, IntField06 FROM LayerData WHERE LayerRef=8150220 AND IntField06 IS NOT NULL "
                   "ORDER BY ID"),
            (std::vector<std::string>{"Демо.ЛимитыПоВидам|" + id, "Одиночный|8709101", "Нет.Такого.Слоя|8709101"}));
  // The old value is empty because no extension carried the field before.
  EXPECT_EQ(Column("SELECT EventText FROM SyncEvents ORDER BY ID").at(0),
            "В дескрипторе Клиентский.Демо заменено поле БД в расширенном описании поля. Имя поля: \"КодВида\". Слой: "
            "Демо.ЛимитыПоВидам Старое значение: \"\". Новое значение: IntField09");
  // The extension now carries the field: the description is left alone.
  TTransferStatements statements;
  std::string result;
  UpdateDBFieldsInLayerDescription("Демо.ЛимитыПоВидам", "КодВида=IntField08", true, result, statements);
  EXPECT_TRUE(statements.Items.empty());
  // The text names only the descriptor. The part about an updated layer description, seen in the
  // previous test, is missing because that description was not changed.
  EXPECT_EQ(result, " дескрипторы блоков Клиентский.Демо");
}

// A field that came through a descriptor (the saved descriptions do not
// hold it) and shares a column is offered a free column of the table; the
// answers are remembered in bits 256 (yes) and 512 (no).
TEST_F(LayerDataTransferDb, DescriptorFieldOnASharedColumnIsOfferedAFreeOne) {
  // CONTROLRESULT is the free column of the shared table that is found for "Код", whose column
  // IntField00 is wanted by another field.
  const std::string question =
      "Копирование данных: Поле IntField00 занято полем слоя, добавленным через дескриптор. Заменить поле бд в "
      "дескрипторе на CONTROLRESULT и перенести данные?";
  // answersBefore and answersAfter are the remembered answers going in and coming out, dialog the
  // replies to queue, and questions the number of dialogs that must have been shown.
  struct Case {
    const char* name;
    unsigned answersBefore;
    std::vector<int> dialog;
    bool silent;
    bool replaced;
    unsigned answersAfter;
    std::size_t questions;
    std::string error;
  };
  // A plain yes leaves the answers at 0, while "to all" sets its bit and saves the question next
  // time. Refusing the free column leads on to the question whether to keep the shared column: yes
  // lets the save go on without a replacement, no raises the error. Cancel raises its own error
  // and remembers nothing.
  const std::vector<Case> cases = {
      {"yes", 0, {mrYes}, false, true, 0, 1, ""},
      {"yes to all", 0, {mrYesToAll}, false, true, tabDescriptorYes, 1, ""},
      {"remembered yes", tabDescriptorYes, {}, false, true, tabDescriptorYes, 0, ""},
      {"silent", 0, {}, true, true, 0, 0, ""},
      {"no to all, then kept anyway", 0, {mrNoToAll, mrYes}, false, false, tabDescriptorNo, 2, ""},
      {"remembered no, then refused", tabDescriptorNo, {mrNo}, false, false, tabDescriptorNo, 1,
       "Поле БД IntField00 используется в нескольких полях слоя:\n\rКод,Сумма"},
      {"cancel", 0, {mrCancel}, false, false, 0, 1, "Изменение описания слоёв отменено"},
  };
  for (const Case& c : cases) {
    ScriptedDialogs()->Reset();
    for (int a : c.dialog) ScriptedDialogs()->PushAnswer(a);
    TTransferStatements statements;
    unsigned answers = c.answersBefore;
    std::string changed, oldMapping;
    bool replaced = false;
    const std::string e = ErrorOf([&] {
      // The mapping puts "Сумма" on IntField00, which "Код" holds already. It is "Код" that is
      // moved away, as the results below show.
      replaced = PerformCheckFieldDuplicateUsage(kAlias, "Сумма=IntField00", nullptr, c.silent, statements, answers,
                                                 changed, oldMapping);
    });
    EXPECT_EQ(e, c.error.empty() ? "<no error>" : c.error) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
    EXPECT_EQ(answers, c.answersAfter) << c.name;
    ASSERT_EQ(Questions().size(), c.questions) << c.name;
    // The left-out case has its first question answered by the remembered bit, so the only dialog
    // it shows is the one about the shared column.
    if (c.questions && c.name != std::string("remembered no, then refused")) EXPECT_EQ(Questions()[0], question) << c.name;
    if (c.replaced) {
      // The two mappings describe the move of the data: where the field goes and where its values
      // lie now.
      EXPECT_EQ(changed, "Код=CONTROLRESULT") << c.name;
      EXPECT_EQ(oldMapping, "Код=IntField00") << c.name;
      // The field's description follows (the test layer's own field list).
      ASSERT_EQ(statements.Items.size(), 1u) << c.name;
      EXPECT_EQ(statements.Items[0].Text, "UPDATE LAYERFIELDS SET DBNAME=? WHERE ID=?") << c.name;
      EXPECT_EQ(statements.Items[0].Values.at(0).AsString(), "CONTROLRESULT") << c.name;
    } else {
      EXPECT_TRUE(changed.empty()) << c.name;
      EXPECT_TRUE(statements.Items.empty()) << c.name;
    }
  }
}

// The description of a layer that does not exist yet is saved with the
// silent check connected: its saved fields are checked for shared columns,
// nothing is moved.
TEST_F(LayerDataTransferDb, NewLayerDescriptionIsSavedAndChecked) {
  const std::string alias = "Тест.Перенос.Новый";
  // Data fields of the descriptions are read-only to users: written past the flag.
  auto write = [](TStaticSet& ds, const char* name, const Variant& v) {
    // Lifts the read-only flag only for the one assignment and then restores what was there, so
    // the data set behaves as usual for the code under test.
    TField* field = ds.FieldByName(name);
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    field->SetValue(v);
    field->SetReadOnly(readOnly);
  };
  // The false makes the helper expect that no description with this alias is found.
  TStaticSet& d = Descriptions(alias, false);
  d.Append();
  write(d, "Наименование", Variant(std::string("Новый")));
  write(d, "АлиасСлоя", Variant(alias));
  write(d, "ТаблицаБД", Variant(std::string("LayerData")));
  // The layer's row has to be posted before its fields are added, since the fields belong to the
  // current row of the descriptions.
  d.Post();
  TStaticSet& f = Fields();
  for (const char* name : {"Первое", "Второе"}) {
    f.Append();
    write(f, "ИмяПоля", Variant(std::string(name)));
    // Both fields get the same column on purpose, so that the first save fails on it.
    write(f, "ИмяПоляБД", Variant(std::string("IntField07")));
    write(f, "ТипПоля", Variant(1));
    write(f, "РольПоля", Variant(2));
    f.Post();
  }
  EXPECT_EQ(ErrorOf([&] { SaveConnected(kCheckTableOrFieldChangeNoConfirmController); }),
            "Поле БД IntField07 используется в нескольких полях слоя:\n\rПервое,Второе");
  // The new layer's row was undone together with the failed save.
  EXPECT_TRUE(Column("SELECT ID FROM Vozadi WHERE Alias='Тест.Перенос.Новый'").empty());
  ASSERT_TRUE(f.Locate("ИмяПоля", Variant(std::string("Второе")), loCaseInsensitive));
  f.Edit();
  write(f, "ИмяПоляБД", Variant(std::string("IntField08")));
  f.Post();
  // A plain Commit is enough, as the check is still connected from the first attempt. The row and
  // its fields are also still in the open descriptions, and only the second column had to be
  // corrected.
  descriptions_->Commit(false);
  EXPECT_TRUE(Questions().empty());
  const auto id = Column("SELECT ID FROM Vozadi WHERE Alias='Тест.Перенос.Новый'");
  ASSERT_EQ(id.size(), 1u);
  // The new ID is given by the save, so it is read back first. The fields point to it through
  // RecordIndex.
  EXPECT_EQ(Column("SELECT FieldName, DBName FROM LayerFields WHERE RecordIndex=" + id[0] + " ORDER BY DBName"),
            (std::vector<std::string>{"Первое|IntField07", "Второе|IntField08"}));
}

// The log row is written inside a bracket that is then marked as failed. It must outlast the
// undoing, or the log would lose the trace of what a cancelled save had tried.
TEST_F(LayerDataTransferDb, LogRowStaysAfterACancelledSave) {
  Ptr<TImplQueryManager> qm = manager_->GetQueryManager();
  qm->BeginUpdates();
  LogSyncEvent("сообщение");
  qm->SetUpdateError(true);
  // False reports that the bracket was not committed, so the row found below did not get there
  // through it.
  EXPECT_FALSE(qm->EndUpdates());
  const auto rows = Column("SELECT EventText, char_length(EventTime) FROM SyncEvents");
  ASSERT_EQ(rows.size(), 1u);
  // The time is stored as text of 8 characters. Only its length is compared, as its value depends
  // on when the test runs.
  EXPECT_EQ(rows[0], "сообщение|8");
}

}  // namespace
}  // namespace vt
