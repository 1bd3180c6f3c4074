/*
 * Opens projects on a real test database and checks what the opened project offers: user data,
 * registry, ini file, query manager and number generator. Each test starts from the Config of the
 * fixture, changes the fields it cares about and passes the result to OpenDatabaseProject. The
 * generator tests share G_Shared, whose value lives in the database, so they compare against a
 * value read or drawn first and not against fixed numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../db/DbFixture.h"
#include "TempDir.h"
#include "platform/host/DbProject.h"
#include "platform/host/IniFile.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"

namespace vt::dbtest {
namespace {

class DbProjectTest : public DbSuite {
 protected:
  TProjectConfig Config() const {
    TProjectConfig c;
    c.Database = SettingsFor(DbPath());
    c.UserLogin = "ivanov";
    c.UserID = 12;
    c.ProjectName = "Проект";
    return c;
  }
};

TEST_F(DbProjectTest, BindsDatabaseUserRegistryIniAndGenerator) {
  const std::string dir = std::filesystem::path(DbPath()).parent_path() / "db-project-files";
  std::filesystem::create_directories(dir);
  const std::string regFile = dir + "/config.xml";
  const std::string iniFile = dir + "/vantor.ini";
  {
    // Both files are written and their objects released in this inner block before the project
    // opens, so the values read later come from disk. The registry is saved explicitly.
    Ptr<IRegistry> r = NewRegistry(regFile);
    r->WriteString("Пользователь\\Настройки", "Тема", "Светлая");
    r->Save();
    Ptr<IIniFile> ini = NewIniFile(iniFile);
    ini->WriteString("Vozadi", "LogLevel", "2");
  }
  TProjectConfig c = Config();
  c.RegistryFile = regFile;
  c.IniFile = iniFile;
  Ptr<IProject> p = OpenDatabaseProject(c);
  EXPECT_EQ(p->ProjectName(), "Проект");
  EXPECT_EQ(p->CurrentUserLogin(), "ivanov");
  EXPECT_EQ(p->CurrentUserID(), 12);
  EXPECT_FALSE(p->RightInfo()->IsAdmin());
  EXPECT_EQ(p->DatabaseKind(), 0);
  ASSERT_TRUE(p->Registry());
  EXPECT_EQ(p->Registry()->ReadString("Пользователь\\Настройки", "Тема"), "Светлая");
  ASSERT_TRUE(p->IniFile());
  EXPECT_EQ(p->IniFile()->ReadString("Vozadi", "LogLevel", ""), "2");
  EXPECT_TRUE(p->ScriptExecutor());

  Ptr<TQueryManager> qm = ProjectQueryManager(p.get());
  ASSERT_TRUE(qm);
  EXPECT_EQ(qm->Database()->Settings().Database, DbPath());
  qm->ProcessQuery(true, "select count(*) from Single");
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsInt(), 1);
  std::filesystem::remove_all(dir);
}

TEST_F(DbProjectTest, GeneratorDrawsFromTheSharedGenerator) {
  Ptr<IProject> p = OpenDatabaseProject(Config());
  Ptr<IGEN> gen = p->Generator();
  ASSERT_TRUE(gen);
  // A step of 0 reads the generator without moving it, which gives a base for the sums below.
  const std::int64_t before = Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64();
  Variant one = gen->Gen("G_Shared", 1);
  ASSERT_TRUE(one.IsArray());
  EXPECT_EQ(one.ArrayCount(), 1);
  EXPECT_EQ(one.At(one.ArrayHigh()).AsInt64(), before + 1);

  // A block of values is reserved at once and handed out in ascending order.
  Variant block = gen->Gen("g_shared", 3);
  ASSERT_EQ(block.ArrayCount(), 3);
  // The single draw took before + 1, so this block holds before + 2 to before + 4, lowest first.
  // The lower-case name reached the same generator.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(block.At(block.ArrayHigh() - 2 + i).AsInt64(), before + 2 + i);
  EXPECT_EQ(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), before + 4);

  EXPECT_EQ(NextGeneratorValue(*ProjectQueryManager(p.get()), "G_Shared"), before + 5);
  EXPECT_THROW(gen->Gen("G_Shared", 0), EIllegalArgumentException);
  // A name that is not a plain identifier is refused as an argument, whereas a well-formed but
  // unknown one fails in the database. None of the three failing calls uses up a number, so the
  // generator still stands at before + 5.
  EXPECT_THROW(gen->Gen("G_Shared, 1) Gen from Single --", 1), EIllegalArgumentException);
  EXPECT_THROW(gen->Gen("G_NoSuchGenerator", 1), EDatabaseError);
  EXPECT_EQ(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), before + 5);
}

TEST_F(DbProjectTest, GeneratorInsideAnUpdateBracketStillAdvances) {
  // Generators stand outside transactions: a rolled back bracket does not
  // give its values out again.
  Ptr<IProject> p = OpenDatabaseProject(Config());
  Ptr<TQueryManager> qm = ProjectQueryManager(p.get());
  qm->BeginUpdates();
  const std::int64_t a = p->Generator()->Gen("G_Shared", 1).At(0).AsInt64();
  // Flagging an error makes EndUpdates roll the bracket back and return false.
  qm->SetUpdateError(true);
  EXPECT_FALSE(qm->EndUpdates());
  EXPECT_GT(p->Generator()->Gen("G_Shared", 1).At(0).AsInt64(), a);
}

TEST_F(DbProjectTest, OracleDialectIsKnownButNotRun) {
  TProjectConfig c = Config();
  // Only the dialect changes, so opening still succeeds and the kind becomes 1. The error comes
  // later, when a number is drawn.
  c.Database.Dialect = TSqlDialect::Oracle;
  Ptr<IProject> p = OpenDatabaseProject(c);
  EXPECT_EQ(p->DatabaseKind(), 1);
  EXPECT_EQ(ProjectQueryManager(p.get())->GetDialect(), TSqlDialect::Oracle);
  EXPECT_THROW(p->Generator()->Gen("G_Shared", 1), EDatabaseError);
}

TEST_F(DbProjectTest, MissingDatabaseFailsToOpen) {
  TProjectConfig c = Config();
  c.Database = SettingsFor(DbPath() + ".missing");
  EXPECT_THROW(OpenDatabaseProject(c), EDatabaseError);
  // A failed open must not leave a new, empty database file behind.
  EXPECT_FALSE(std::filesystem::exists(DbPath() + ".missing"));
  EXPECT_EQ(ProjectQueryManager(nullptr), nullptr);
  // A project made without a database has no query manager, so the result is null, just as for a
  // null project.
  EXPECT_EQ(ProjectQueryManager(NewProject().get()), nullptr);
}

}  // namespace
}  // namespace vt::dbtest
