/*
 * Checks how user options are read from the INI section, the registry and call parameters, how
 * budget rights are asked for, and how identifiers are drawn from the database. The option tests
 * share one INI object in memory: a test writes keys into it and reads them back through a
 * TUserOptions made over the same object. Some values are cached for the whole process, so the
 * fixtures reset global state before a test and free it afterwards. The identifier test needs a
 * real database, a project with a generator and that project registered as the current one.
 */
#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/DbFixture.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/UserOptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/IniFile.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"

namespace vt {
namespace {

// Options over an INI object kept in memory (no file), the own edition.
class UserOptionsTest : public ::testing::Test {
 protected:
  // Two option values and the process settings outlive a TUserOptions object, so without these
  // resets the outcome of a test would depend on the ones run before it.
  void SetUp() override {
    FreeGlobalVars();
    ResetProcessSettings();
    SetSystemType(stTolvar);
    ini = NewIniFile("");
  }
  void TearDown() override { FreeGlobalVars(); }

  TUserOptions Options() {
    // The lambda captures the fixture, so the options must not outlive the test. They share the
    // INI object with Set, which is why keys written after this call are still seen.
    return TUserOptions([this] { return ini; });
  }
  void Set(const std::string& key, const std::string& value) { ini->WriteString(kVozadiIniSection, key, value); }

  Ptr<IIniFile> ini;
};

TEST_F(UserOptionsTest, BooleanOptionsReadTheirKeysWithDefaultFalse) {
  const std::vector<std::pair<int, const char*>> codes = {
      {1, "ShowDocStateRef"}, {2, "ShowNaturalKey"},   {3, "ShowAcceptDate"},        {4, "ShowRejectDate"},
      {5, "ShowHiddenColumns"}, {6, "ShowFacialAcc"}, {9, "ShowUpdateGroupIndex"}, {10, "ShowBudgetRef"},
      {12, "ShowRVersion"},
  };
  // One options object serves the absent key, "1" and "0" in turn, which shows that these values
  // are read anew at each call and not cached.
  TUserOptions options = Options();
  for (auto [code, key] : codes) {
    EXPECT_EQ(options.GetUserOption(code), Variant(false)) << key;
    Set(key, "1");
    EXPECT_EQ(options.GetUserOption(code), Variant(true)) << key;
    Set(key, "0");
    EXPECT_EQ(options.GetUserOption(code), Variant(false)) << key;
  }
  // Codes that stand for no option answer null and not false, so a caller can tell an unknown
  // option from one switched off.
  for (int code : {0, 16, -1, 100}) EXPECT_TRUE(options.GetUserOption(code).IsNull()) << code;
}

TEST_F(UserOptionsTest, TextOptionsCountAsSetUnlessBlankOrExactlyZero) {
  // A value counts as set unless it is blank after trimming or equals "0" untrimmed, so " 0" and
  // "00" are set and "   " is not. The row with the absent key must stay first, since nothing in
  // the loop deletes a key and a later place would see the value of the row before.
  struct {
    const char* value;  // nullptr: key absent
    const char* senderSaveXML;
    bool set;
  } cases[] = {
      {nullptr, "", false}, {"0", "", false}, {" 0", "1", true}, {"0 ", "1", true}, {"   ", "", false},
      {"", "", false},      {"1", "1", true}, {"yes", "1", true}, {"00", "1", true},
  };
  TUserOptions options = Options();
  for (const auto& c : cases) {
    if (c.value) {
      Set("SenderSaveXML", c.value);
      Set("InterfaceProperties", c.value);
      Set("EDSSaveXML", c.value);
    }
    std::string label = c.value ? c.value : "<absent>";
    // This option answers text, "1" or an empty string, where the other two answer a boolean for
    // the same stored value.
    EXPECT_EQ(options.GetUserOption(uoSenderSaveXML), Variant(c.senderSaveXML)) << label;
    EXPECT_EQ(options.GetUserOption(uoInterfaceProperties), Variant(c.set)) << label;
    EXPECT_EQ(options.GetUserOption(uoEDSSaveXML), Variant(c.set)) << label;
  }
}

TEST_F(UserOptionsTest, GatherAllErrorsAndSolverStackAreReadOncePerProcess) {
  TUserOptions options = Options();
  Set("GatherAllErrors", "1");
  Set("SolverStack", "1");
  EXPECT_EQ(options.GetUserOption(uoGatherAllErrors), Variant(true));
  EXPECT_EQ(options.GetUserOption(uoSolverStack), Variant(true));
  // The first read above has filled the caches, so these changes stay unseen until
  // LoadSystemProperties runs.
  Set("GatherAllErrors", "0");
  Set("SolverStack", "0");
  EXPECT_EQ(options.GetUserOption(uoGatherAllErrors), Variant(true));
  EXPECT_EQ(options.GetUserOption(uoSolverStack), Variant(true));
  TUserOptions other = Options();  // the caches are the process's
  EXPECT_EQ(other.GetUserOption(uoGatherAllErrors), Variant(true));

  Set("SenderSaveXML", "1");
  options.LoadSystemProperties();
  EXPECT_EQ(SystemProperties::Get(kSenderSaveXMLProperty), "1");
  // LoadSystemProperties has dropped both caches, and the zeros written earlier are read at last.
  EXPECT_EQ(options.GetUserOption(uoGatherAllErrors), Variant(false));
  EXPECT_EQ(options.GetUserOption(uoSolverStack), Variant(false));
}

TEST_F(UserOptionsTest, CommitProgressFollowsEditionParameterAndSuppression) {
  TUserOptions options = Options();
  // The edition decides first: 0, 3 and 4 give false even with parameter 1. In editions 1 and 2,
  // parameter 1 turns progress on against both the key "0" and the suppression, and -1 turns it
  // off against the key "1". Without a parameter the key decides, with true as its default, and
  // suppression switches it off.
  struct {
    std::uint8_t type;
    const char* ini;  // nullptr: key absent
    bool suppress;
    Variant param;
    bool expected;
  } cases[] = {
      {1, nullptr, false, Variant(), true},  {2, nullptr, false, Variant(), true},
      {3, nullptr, false, Variant(1), false}, {0, nullptr, false, Variant(1), false},
      {4, "1", false, Variant(), false},     {1, "0", false, Variant(), false},
      {1, "1", false, Variant(), true},      {1, "1", true, Variant(), false},
      {1, "0", true, Variant(1), true},      {1, "1", false, Variant(-1), false},
      {2, "1", false, Variant(0), true},     {2, "0", false, Variant(1.0), true},
  };
  for (const auto& c : cases) {
    SetSystemType(c.type);
    // An absent key has to be deleted, otherwise the value written for the previous row would
    // still be there.
    if (c.ini) Set("LayerCommitProgress", c.ini);
    else ini->DeleteKey(kVozadiIniSection, "LayerCommitProgress");
    options.SetSuppressCommitProgress(c.suppress);
    EXPECT_EQ(options.GetUserOption(uoLayerCommitProgress, c.param), Variant(c.expected))
        << int(c.type) << " " << (c.ini ? c.ini : "-") << " " << c.suppress << " " << c.param.AsString();
  }
}

TEST_F(UserOptionsTest, WithoutIniFileOptionsTakeTheirStatedValues) {
  TUserOptions options([] { return Ptr<IIniFile>(); });
  // Without an INI object these options answer null, while the two cached options below fall back
  // to false and commit progress to true.
  for (int code : {1, 2, 7, 8, 9, 13}) EXPECT_TRUE(options.GetUserOption(code).IsNull()) << code;
  EXPECT_EQ(options.GetUserOption(uoGatherAllErrors), Variant(false));
  EXPECT_EQ(options.GetUserOption(uoSolverStack), Variant(false));
  EXPECT_EQ(options.GetUserOption(uoLayerCommitProgress), Variant(true));
  options.LoadSystemProperties();
  EXPECT_EQ(SystemProperties::Get(kSenderSaveXMLProperty), "");
}

TEST_F(UserOptionsTest, TheIniObjectIsKeptUntilRefresh) {
  // Counts the calls of the opener: none at construction, one for two reads, and a second one for
  // the read that follows Refresh.
  int opened = 0;
  TUserOptions options([&] {
    ++opened;
    return ini;
  });
  EXPECT_EQ(opened, 0);
  options.GetUserOption(1);
  options.GetUserOption(2);
  EXPECT_EQ(opened, 1);
  options.Refresh();
  options.GetUserOption(1);
  EXPECT_EQ(opened, 2);
}

TEST_F(UserOptionsTest, DefaultIniIsTheProgramsIniFile) {
  // The process identifier in the directory name keeps test runs going on at the same time from
  // sharing the file.
  auto dir = std::filesystem::temp_directory_path() / ("vt_useroptions_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The default INI path comes from the program path with the extension replaced, so host.exe
  // leads to host.ini beside it.
  SetProgramFilePath((dir / "host.exe").string());
  WriteFileAtomically((dir / "host.ini").string(), "[Vozadi]\nShowNaturalKey=1\nSenderSaveXML= 0\n");
  TUserOptions options;
  EXPECT_EQ(options.GetUserOption(uoShowNaturalKey), Variant(true));
  EXPECT_EQ(options.GetUserOption(uoShowDocStateRef), Variant(false));
  std::filesystem::remove_all(dir);

  TUserOptions missing;  // no file: every read answers its default
  EXPECT_EQ(missing.GetUserOption(uoShowNaturalKey), Variant(false));
  EXPECT_EQ(missing.GetUserOption(uoSenderSaveXML), Variant(""));
}

TEST_F(UserOptionsTest, SuppressCommitProgressComesFromTheUsersRegistry) {
  SetOsLoginName("ivanov");
  Ptr<IProject> project = NewProject();
  SetProjectItf(project);
  TUserOptions options = Options();
  options.ReadSuppressCommitProgress();
  EXPECT_FALSE(options.SuppressCommitProgress());
  SetUserOptionInRegistryBool(kSuppressCommitProgressOption, true);
  // The stored flag reaches the options object through this explicit read.
  options.ReadSuppressCommitProgress();
  EXPECT_TRUE(options.SuppressCommitProgress());
}

TEST_F(UserOptionsTest, ManagerVariables) {
  TUserOptions options = Options();
  // An empty name asks for the list of variable names, which is null while there are none and
  // otherwise joins them with commas in the order they were set.
  EXPECT_TRUE(options.Get_VariableValue("").IsNull());
  EXPECT_TRUE(options.Get_VariableValue("Период").IsNull());
  EXPECT_FALSE(options.CheckVariable("Период"));
  options.Set_VariableValue("Период", 2024);
  options.Set_VariableValue("Режим", "полный");
  EXPECT_TRUE(options.CheckVariable("период"));
  EXPECT_EQ(options.Get_VariableValue("Период"), Variant(2024));
  EXPECT_EQ(options.Get_VariableValue(""), Variant("Период,Режим"));
  // An unknown name answers an empty variant once other variables exist, but null, as checked
  // above, while there are none. Callers that test for only one of the two would miss the other.
  EXPECT_TRUE(options.Get_VariableValue("Нет").IsEmpty());
  // Refresh drops the manager's variables too, so values that must survive it have to be set
  // again.
  options.Refresh();
  EXPECT_FALSE(options.CheckVariable("Период"));
  EXPECT_TRUE(options.Get_VariableValue("").IsNull());
}

TEST_F(UserOptionsTest, AdministratorLoginsSeeEveryBudgetWithoutRightsQuery) {
  std::vector<std::string> asked;
  auto rights = NewRightInfo("KOVRAT", 1);
  rights->SetRightCheck([&](int right, const Variant& object, std::int64_t objectID, std::int64_t classID, int flags) {
    // Logs a query as right, whether the object is null, object identifier, class and flags.
    // "4,1,0,13000000,0" is right 4 with a null object and identifier 0.
    asked.push_back(std::to_string(right) + "," + std::to_string(object.IsNull()) + "," + std::to_string(objectID) +
                    "," + std::to_string(classID) + "," + std::to_string(flags));
    // Only budget 7 is granted, so the question about all budgets, which passes identifier 0, is
    // refused.
    return objectID == 7;
  });
  EXPECT_EQ(BudgetAdminLogins(), std::vector<std::string>{"KOVRAT"});
  EXPECT_TRUE(AllBudgetsAllowed(rights.get()));
  EXPECT_TRUE(asked.empty());

  rights->SetUser("kovrat", 1);  // compared exactly
  EXPECT_FALSE(AllBudgetsAllowed(rights.get()));
  EXPECT_EQ(asked, std::vector<std::string>{"4,1,0,13000000,0"});
  EXPECT_TRUE(BudgetAllowed(rights.get(), 7));
  EXPECT_FALSE(BudgetAllowed(rights.get(), 8));
  EXPECT_EQ(asked.back(), "4,1,8,13000000,0");

  // The new list replaces the default one, so "KOVRAT" has to go through the rights query again
  // below.
  SetBudgetAdminLogins({"admin", "root"});
  rights->SetUser("root", 2);
  asked.clear();
  EXPECT_TRUE(AllBudgetsAllowed(rights.get()));
  EXPECT_TRUE(asked.empty());
  rights->SetUser("KOVRAT", 1);
  EXPECT_FALSE(AllBudgetsAllowed(rights.get()));
  SetBudgetAdminLogins({""});  // an empty login never counts as an administrator
  rights->SetUser("", 0);
  EXPECT_FALSE(AllBudgetsAllowed(rights.get()));

  FreeGlobalVars();

  ResetProcessSettings();
  // The reset brings the default administrator back after the list was replaced.
  EXPECT_EQ(BudgetAdminLogins(), std::vector<std::string>{"KOVRAT"});
  try {
    AllBudgetsAllowed(nullptr);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "GetBudgetsList.GetRightInfo: не могу получить интерфейс IRightInfo");
  }
}

// ---- Identifiers from the database --------------------------------------------------

class GenerateIdentifierDb : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    ResetProcessSettings();
    // The generator draws through the same query manager the project holds. GenerateIdentifier
    // takes no arguments and finds both through the project registered at the end.
    qm = NewManager();
    project = NewProject();
    project->SetQueryManager(Ptr<IInterface>(qm.get()));
    project->SetGenerator(NewDatabaseGenerator(qm));
    SetProjectItf(project);
  }
  void TearDown() override { FreeGlobalVars(); }

  Ptr<TQueryManager> qm;
  Ptr<IProject> project;
};

TEST_F(GenerateIdentifierDb, AdvancesThroughTheGeneratorAndTheRemoteSelect) {
  // Identifiers come from a block the connection reserved at once: the
  // generator stands past the whole block after the first one.
  SetProcessCommandLine("/opt/host/tolvar.exe");
  std::int64_t a = GenerateIdentifier();
  std::int64_t b = GenerateIdentifier();
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
  // Gen_Id with step 0 reads the generator without moving it. A block starting at a ends at a +
  // kFirstBlock - 1, although only two identifiers have been handed out.
  EXPECT_EQ(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), a + TIdBlocks::kFirstBlock - 1);

  SetProcessCommandLine("C:\\host\\Qwarta.exe");
  std::int64_t c = GenerateIdentifier();
  // The program name has changed but the connection has not, so the count goes on inside the same
  // block: c is a + 2.
  EXPECT_EQ(c, b + 1);
  // The select runs aside: the query manager's result is left as it was.
  ASSERT_TRUE(qm->ProcessQuery(true, "select 5 X from Single"));
  EXPECT_EQ(GenerateIdentifier(), c + 1);
  EXPECT_EQ(qm->GetSource()->Value(0, "X"), Variant(5));

  // A query manager set for the layers manager is used before the project's;
  // its own block lies past the first connection's.
  auto other = NewManager();
  SetProjectQueryManager(other);
  EXPECT_EQ(GetProjectQueryManager(), other);
  const std::int64_t d = GenerateIdentifier();
  // The generator stood at a + kFirstBlock - 1, so the new connection's block begins one above
  // that, and the unused rest of the first block is skipped.
  EXPECT_EQ(d, a + TIdBlocks::kFirstBlock);
  EXPECT_EQ(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), d + TIdBlocks::kFirstBlock - 1);

  // Thousands of identifiers cost a handful of draws, all distinct.
  std::set<std::int64_t> seen{a, b, c, c + 1, d};
  for (int i = 0; i < 3000; ++i) EXPECT_TRUE(seen.insert(GenerateIdentifier()).second);
  // The 3000 identifiers may move the generator by that number plus at most one largest block, the
  // reserve drawn ahead and not yet used up.
  EXPECT_LT(Scalar("select Gen_Id(G_Shared, 0) from Single").AsInt64(), d + 3000 + TIdBlocks::kLargestBlock + 1);
}

}  // namespace
}  // namespace vt
