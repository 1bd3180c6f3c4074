/*
 * Checks the helpers that work on the current project: choice of edition, registry paths and
 * values, options per user, script runs, macro editing, constants in texts and new identifiers.
 * The helpers take the project, the command line and the login name from process-wide state, so
 * SetUp clears that state and binds a fresh project before each test. The system type stays as
 * first decided, whereas registry roots follow the command line as it stands at the call. Results
 * are read back through the helpers, the registry or the script journal. Some tests take a service
 * away to fix the default or the error text that then applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// A project with an in-memory registry and a script executor, bound as the
// process's project; the user "ivanov" runs the own edition.
class ProjectUtilsTest : public ::testing::Test {
 protected:
  // The two clearing calls must come before the rest: after them no project is bound and the
  // system type is undecided, so running them later would undo the setup.
  void SetUp() override {
    FreeGlobalVars();
    ResetProcessSettings();
    // Does not name qwarta.exe, so registry paths start at "Толвар" unless a test sets another
    // command line.
    SetProcessCommandLine("/opt/host/tolvar.exe -budget 1");
    SetOsLoginName("ivanov");
    project = NewProject();
    SetProjectItf(project);
  }
  void TearDown() override { FreeGlobalVars(); }

  // Asked of the project at each call, so it follows a test that replaces or removes the registry.
  Ptr<IRegistry> Reg() { return project->Registry(); }
  Ptr<IDravoScriptExecutor> Executor() { return project->ScriptExecutor(); }

  Ptr<IProject> project;
};

// Returns the message so that tests can compare it exactly. The marker text makes a call that did
// not throw fail with a readable difference.
std::string ExceptionTextProjectUtilsTest(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

// ---- Edition and system type ----------------------------------------------------

TEST_F(ProjectUtilsTest, EditionFollowsTheCommandLineInAnyLetterCase) {
  // The edition depends on the program name with its extension: "QwArTa.ExE" counts in any letter
  // case, but "qwarta" without ".exe" gives type 1, as an empty command line does.
  struct {
    const char* commandLine;
    std::uint8_t type;
    const char* root;
  } cases[] = {
      {"/opt/host/qwarta.exe -project budget", 2, "Кельв"},
      {"C:\\Program Files\\QWARTA.EXE", 2, "Кельв"},
      {"C:\\host\\QwArTa.ExE /x", 2, "Кельв"},
      {"/opt/host/tolvar.exe", 1, "Толвар"},
      {"/opt/host/qwarta", 1, "Толвар"},
      {"", 1, "Толвар"},
  };
  for (const auto& c : cases) {
    // The type is kept once decided, so without this reset each row after the first would see the
    // first row's answer.
    FreeGlobalVars();
    ResetProcessSettings();
    EXPECT_EQ(GetSystemType(), stUndecided);
    SetProcessCommandLine(c.commandLine);
    EXPECT_EQ(DecideSystemType(), c.type) << c.commandLine;
    EXPECT_EQ(GetSystemType(), c.type) << c.commandLine;
    EXPECT_EQ(SystemTypeName(GetSystemType()), c.type == 2 ? "Кельв" : "Толвар") << c.commandLine;
    EXPECT_EQ(GetRemoteReestrRootName(), c.root) << c.commandLine;
  }
}

TEST_F(ProjectUtilsTest, SystemTypeIsDecidedOnceAndCanBeInjected) {
  // A type set by hand wins over the command line: qwarta.exe alone would have given stKelv.
  SetSystemType(stServerKelv);
  SetProcessCommandLine("qwarta.exe");
  EXPECT_EQ(DecideSystemType(), stServerKelv);
  // A number without a name is accepted too; its name is then the empty string.
  SetSystemType(4);
  EXPECT_EQ(DecideSystemType(), 4);
  EXPECT_EQ(SystemTypeName(4), "");
  EXPECT_EQ(SystemTypeName(stServerKelv), "СерверКельв");
  FreeGlobalVars();
  ResetProcessSettings();
  EXPECT_EQ(GetSystemType(), stUndecided);
  SetProcessCommandLine("qwarta.exe");
  EXPECT_EQ(DecideSystemType(), stKelv);
  SetProcessCommandLine("tolvar.exe");
  EXPECT_EQ(DecideSystemType(), stKelv);  // decided once
}

// This check reads a system property and not the decided type. Letter case and a trailing blank
// both count, unlike in the check of the command line.
TEST_F(ProjectUtilsTest, ServerKelvComparesTheSystemPropertyExactly) {
  EXPECT_FALSE(IsServerKelv());
  for (auto [value, expected] : std::vector<std::pair<std::string, bool>>{
           {"СерверКельв", true}, {"серверкельв", false}, {"Кельв", false}, {"СерверКельв ", false}}) {
    SystemProperties::Set(kSystemTypeProperty, value);
    EXPECT_EQ(IsServerKelv(), expected) << value;
  }
}

TEST_F(ProjectUtilsTest, ProjectServices) {
  EXPECT_EQ(GetProjectItf(), project);
  // A null project is allowed and answers false.
  EXPECT_FALSE(IsProjectDatabaseOracle(nullptr));
  EXPECT_FALSE(IsProjectDatabaseOracle(project.get()));
  project->SetDatabaseKind(1);
  EXPECT_TRUE(IsProjectDatabaseOracle(project.get()));

  EXPECT_FALSE(GetProjectProgress());
  auto progress = Make<TParamValues>();
  // The service is only compared by identity here, so any object with an interface will do.
  project->SetService("progress", Ptr<IInterface>(progress.get()));
  EXPECT_EQ(GetProjectProgress().get(), static_cast<IInterface*>(progress.get()));

  EXPECT_FALSE(CtrlDown());
  // The second argument is the one that CtrlDown answers.
  KeyboardState::Set(false, true);
  EXPECT_TRUE(CtrlDown());

  EXPECT_EQ(GetWindowsLoginName(), "ivanov");
  // 63 characters are the longest login accepted. One more gives an empty name, not a shortened
  // one.
  SetOsLoginName(std::string(63, 'a'));
  EXPECT_EQ(GetWindowsLoginName(), std::string(63, 'a'));
  SetOsLoginName(std::string(64, 'a'));
  EXPECT_EQ(GetWindowsLoginName(), "");

  FreeGlobalVars();

  ResetProcessSettings();
  EXPECT_FALSE(GetProjectItf());
}

// ---- Paths ------------------------------------------------------------------------

TEST_F(ProjectUtilsTest, RootMacroIsReplacedOnceIgnoringCase) {
  EXPECT_EQ(ReplaceRegRoot("%root%\\Сценарии"), "Толвар\\Сценарии");
  EXPECT_EQ(ReplaceRegRoot("%ROOT%\\a\\%root%"), "Толвар\\a\\%root%");
  EXPECT_EQ(ReplaceRegRoot("x\\%Root%"), "x\\Толвар");
  EXPECT_EQ(ReplaceRegRoot("Толвар\\Сценарии"), "Толвар\\Сценарии");
  // The same text gave "Толвар" above. No reset is needed, because the root is worked out from the
  // command line at each call.
  SetProcessCommandLine("qwarta.exe");
  EXPECT_EQ(ReplaceRegRoot("%root%\\Сценарии"), "Кельв\\Сценарии");
}

TEST_F(ProjectUtilsTest, PathsThatWouldLeaveTheRootAreRefused) {
  // ".." is refused when it is a whole segment, after either kind of slash and also with blanks
  // around it, while "a..b" is an ordinary name. Drive letters, a leading slash and a double
  // backslash are refused as well. The two checks differ in two rows: a path may be empty or start
  // with a single backslash, a name may not.
  struct {
    const char* text;
    bool path, name;
  } cases[] = {
      {"Толвар\\Сценарии", true, true},
      {"\\Толвар\\Сценарии", true, false},
      {"", true, false},
      {"Макрос", true, true},
      {"..", false, false},
      {"Толвар\\..\\Другой", false, false},
      {"Толвар/../x", false, false},
      {"a\\ .. \\b", false, false},
      {"..\\x", false, false},
      {"a..b", true, true},
      {"C:\\Windows", false, false},
      {"/etc/passwd", false, false},
      {"\\\\server\\share", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeRegistryPath(c.text), c.path) << c.text;
    EXPECT_EQ(IsSafeRegistryName(c.text), c.name) << c.text;
  }
}

// ---- Registry values and path macros ----------------------------------------------

TEST_F(ProjectUtilsTest, ValueFromRegistryReplacesThePathMacros) {
  // The entries lie where the macros lead: %ПРОЕКТ% becomes "Толвар", %ОПЦИИ% becomes
  // "Толвар\Пользователи\ivanov" and %НАСТРОЙКИ% becomes "Толвар\Настройки".
  Reg()->WriteString("Толвар\\Сервер", "Адрес", "host-1");
  Reg()->WriteInteger("Толвар\\Пользователи\\ivanov", "Окно", 3);
  Reg()->WriteBool("Толвар\\Настройки", "Флаг", true);
  Reg()->WriteFloat("Толвар\\Настройки", "Доля", 0.25);
  Reg()->WriteData("Толвар\\Настройки", "Текст", "длинный текст", rkText);
  Reg()->WriteMacro("Толвар\\Настройки", "Макрос", "script");

  // The path with ".." would lead to the existing folder "Толвар\Сервер", and still gives null.
  // Refused and missing entries look the same to the caller.
  struct {
    const char* path;
    const char* name;
    Variant expected;
  } cases[] = {
      {"%ПРОЕКТ%\\Сервер", "Адрес", Variant("host-1")},
      {"%проект%\\сервер", "адрес", Variant("host-1")},
      {"%ОПЦИИ%", "Окно", Variant(3)},
      {"%опции%", "Окно", Variant(3)},
      {"%НАСТРОЙКИ%", "Флаг", Variant(true)},
      {"%НАСТРОЙКИ%", "Доля", Variant(0.25)},
      {"%НАСТРОЙКИ%", "Текст", Variant("длинный текст")},
      {"%НАСТРОЙКИ%", "Макрос", Variant::Null()},  // scripts are not values
      {"%НАСТРОЙКИ%", "Нет", Variant::Null()},
      {"%ПРОЕКТ%\\Нет", "Адрес", Variant::Null()},
      {"Толвар\\Сервер", "Адрес", Variant("host-1")},
      {"%ПРОЕКТ%\\Настройки\\..\\Сервер", "Адрес", Variant::Null()},
      {"%ПРОЕКТ%\\Сервер", "..", Variant::Null()},
  };
  for (const auto& c : cases) {
    Variant got = GetValueFromRegistry(c.path, c.name);
    // The type is compared by itself, so the test does not rest on how Variant compares values of
    // different types.
    EXPECT_EQ(got.type(), c.expected.type()) << c.path << " " << c.name;
    EXPECT_EQ(got, c.expected) << c.path << " " << c.name;
  }

  // Only the first macro found (in the order ПРОЕКТ, ОПЦИИ, НАСТРОЙКИ) is replaced.
  Reg()->WriteString("Толвар\\%НАСТРОЙКИ%", "Странно", "да");
  // %ПРОЕКТ% becomes "Толвар" and the rest stays as written, so the value comes from a folder that
  // is really called "%НАСТРОЙКИ%".
  EXPECT_EQ(GetValueFromRegistry("%ПРОЕКТ%\\%НАСТРОЙКИ%", "Странно"), Variant("да"));

  SetProjectItf(nullptr);
  EXPECT_TRUE(GetValueFromRegistry("%ПРОЕКТ%\\Сервер", "Адрес").IsNull());
}

// ---- User options -----------------------------------------------------------------

TEST_F(ProjectUtilsTest, UserOptionsLiveInTheUsersFolder) {
  EXPECT_EQ(GetRegistryOptionsPath(), "Толвар\\Пользователи\\ivanov");
  // -1 stands for no budget chosen.
  EXPECT_EQ(GetBudgetForCurrentUser(), -1);
  EXPECT_EQ(GetContextForCurrentUser(), "");
  // Starts as true so that the false below proves the call writes its out parameter even when no
  // option is stored.
  bool showParams = true;
  EXPECT_EQ(GetLogLevelForCurrentUser(showParams), 0);
  EXPECT_FALSE(showParams);
  EXPECT_FALSE(IsDBCompatibilityOn());
  EXPECT_FALSE(IsLockHintsOn());
  EXPECT_FALSE(GetRegistryUserOption("Контекст", "", true));  // no folder yet

  std::vector<std::int64_t> told;
  SetBudgetChangedHandler([&](std::int64_t b) { told.push_back(b); });
  // One call has several effects: 17 goes into the registry as an integer, both numbers go into
  // system properties as text, and the handler is told 17 once. The external number 1700 is
  // checked as a property only.
  SetBudgetForCurrentUser(17, 1700);
  EXPECT_EQ(GetBudgetForCurrentUser(), 17);
  EXPECT_EQ(Reg()->GetEntry("Толвар\\Пользователи\\ivanov", "ТекущийБюджет")->Kind(), rkInteger);
  EXPECT_EQ(SystemProperties::Get("Платформа.ТекущийБюджет"), "17");
  EXPECT_EQ(SystemProperties::Get("Платформа.ТекущийБюджетВнешнийИД"), "1700");
  EXPECT_EQ(told, std::vector<std::int64_t>{17});

  SetContextForCurrentUser("Год=2024");
  EXPECT_EQ(GetContextForCurrentUser(), "Год=2024");
  EXPECT_EQ(GetRegistryUserOption("Контекст")->Kind(), rkString);

  SetUserOptionInRegistryBool("РежимСовместимостиБД", true);
  // The third argument names a subfolder. The same option asked for without it is a separate entry
  // and stays false.
  SetUserOptionInRegistryBool("SuppressCommitProgress", true, "Слои");
  EXPECT_TRUE(IsDBCompatibilityOn());
  // True is stored as the text "-1" and false as "0", so code that reads the entry directly must
  // not look for 1.
  EXPECT_EQ(GetRegistryUserOption("РежимСовместимостиБД")->Data(), "-1");
  EXPECT_TRUE(GetUserOptionFromRegistryBool("SuppressCommitProgress", "Слои"));
  EXPECT_FALSE(GetUserOptionFromRegistryBool("SuppressCommitProgress"));
  SetUserOptionInRegistryBool("РежимСовместимостиБД", false);
  EXPECT_FALSE(IsDBCompatibilityOn());
  EXPECT_EQ(GetRegistryUserOption("РежимСовместимостиБД")->Data(), "0");

  // Written straight into the registry, which ties the helper to these two entry names.
  Reg()->WriteInteger(GetRegistryOptionsPath(), "УровеньЛога", 3);
  Reg()->WriteBool(GetRegistryOptionsPath(), "УровеньЛогаПоказатьПараметры", true);
  EXPECT_EQ(GetLogLevelForCurrentUser(showParams), 3);
  EXPECT_TRUE(showParams);

  // The remote workplace keeps its options under its own root.
  SetProcessCommandLine("qwarta.exe");
  EXPECT_EQ(GetRegistryOptionsPath(), "Кельв\\Пользователи\\ivanov");
  // The budget 17 is still stored under "Толвар"; the other root has an entry of its own, not yet
  // set.
  EXPECT_EQ(GetBudgetForCurrentUser(), -1);
}

TEST_F(ProjectUtilsTest, LoginsThatAreNoFolderNameKeepNoOptions) {
  // Logins that cannot be one folder name. The last one fails earlier, as 70 characters exceed the
  // limit on the login itself.
  for (std::string login : {std::string(".."), std::string("."), std::string("dom\\user"),
                            std::string("a/b"), std::string(70, 'x')}) {
    SetOsLoginName(login);
    // An empty path means that the user has no options: the writes below are dropped without an
    // error and reads give defaults.
    EXPECT_EQ(GetRegistryOptionsPath(), "") << login;
    SetContextForCurrentUser("x");
    SetUserOptionInRegistryBool("Флаг", true);
    EXPECT_EQ(GetContextForCurrentUser(), "") << login;
    EXPECT_TRUE(GetValueFromRegistry("%ОПЦИИ%", "Флаг").IsNull()) << login;
  }
  // Not even the root folder was created by the dropped writes.
  EXPECT_EQ(Reg()->Root()->NodeCount(), 0);
  // Nor do subfolders and names that would leave the folder.
  SetOsLoginName("ivanov");
  SetUserOptionInRegistryBool("Флаг", true, "..\\..\\petrov");
  SetUserOptionInRegistryBool("..", true);
  // Two steps up from "Толвар\Пользователи\ivanov" would be "Толвар\petrov". The other two places
  // are checked in case the steps were counted differently.
  EXPECT_FALSE(Reg()->NodeExists("Толвар\\Пользователи\\petrov"));
  EXPECT_FALSE(Reg()->NodeExists("Толвар\\petrov"));
  EXPECT_FALSE(Reg()->NodeExists("petrov"));
}

TEST_F(ProjectUtilsTest, WithoutRegistryOptionsAnswerTheirDefaults) {
  // The project stays bound and only its registry is gone, which is a different case from having
  // no project.
  project->SetRegistry(nullptr);
  EXPECT_EQ(GetBudgetForCurrentUser(), -1);
  SetContextForCurrentUser("x");
  EXPECT_EQ(GetContextForCurrentUser(), "");
  SetBudgetForCurrentUser(5, 6);  // the properties are set all the same
  EXPECT_EQ(SystemProperties::Get("Платформа.ТекущийБюджет"), "5");
  EXPECT_FALSE(GetUserOptionFromRegistryBool("x"));
}

// ---- Scripts and macros -----------------------------------------------------------

TEST_F(ProjectUtilsTest, ScriptIteratorListsTheMacrosOfAFolder) {
  // Texts and macros alternate, so the iterator has to skip entries between hits; the macro in the
  // subfolder must not be listed.
  auto folder = Reg()->OpenNode("Толвар\\Сценарии", true);
  folder->GetEntry("Текст1", true)->SetString("a");
  folder->GetEntry("Первый", true)->SetKind(rkMacro);
  folder->GetEntry("Текст2", true)->SetString("b");
  folder->GetEntry("Второй", true)->SetKind(rkMacro);
  Reg()->OpenNode("Толвар\\Сценарии\\Вложенный", true)->GetEntry("Скрытый", true)->SetKind(rkMacro);

  auto names = [](const std::string& path) {
    std::vector<std::string> r;
    auto it = Make<TDravoScriptIterator>(path);
    while (it->HasNext()) {
      EXPECT_TRUE(it->HasNext());  // asking again moves nothing
      r.push_back(it->Next().AsString());
    }
    // Next throws at the end and does not return an empty value, so callers have to ask HasNext
    // first.
    EXPECT_THROW(it->Next(), EIndexOutOfBoundsException);
    return r;
  };
  // This is the order of creation; by the alphabet "Второй" would come first.
  const std::vector<std::string> both{"Первый", "Второй"};
  EXPECT_EQ(names("Толвар\\Сценарии"), both);
  EXPECT_EQ(names("%ROOT%\\сценарии"), both);
  EXPECT_EQ(names("Толвар\\Нет"), std::vector<std::string>{});
  // The path would lead back to a folder with two macros, yet ".." makes the list empty.
  EXPECT_EQ(names("Толвар\\Сценарии\\Вложенный\\..\\"), std::vector<std::string>{});
  SetProjectItf(nullptr);
  EXPECT_EQ(names("Толвар\\Сценарии"), std::vector<std::string>{});

  auto it = Make<TDravoScriptIterator>("x");
  EXPECT_EQ(ExceptionTextProjectUtilsTest([&] { it->Remove(); }), "TDravoScriptIterator: Remove");
}

TEST_F(ProjectUtilsTest, ExecDravoRunsTheScriptWithItsArguments) {
  // Declared outside the routine so that the arguments of the latest run can be checked after
  // ExecDravo returns.
  Variant seen;
  Executor()->RegisterRoutine("Толвар\\Сценарии\\Расчёт", [&](Variant& args) {
    seen = args;
    return Variant(1);
  });
  auto journal = Query<IDravoScriptJournal>(Executor());
  ASSERT_TRUE(journal);

  // The array starts at index 1 and has two items. The script gets one that starts at 0 and has
  // three: a leading 0, then "a" and 2. Scripts therefore find their first argument at index 1.
  ExecDravo("%root%\\Сценарии", "Расчёт", Variant::ArrayOf({Variant("a"), Variant(2)}, 1), false);
  ASSERT_TRUE(seen.IsArray());
  EXPECT_EQ(seen.ArrayLow(), 0);
  ASSERT_EQ(seen.ArrayCount(), 3);
  EXPECT_EQ(seen.At(0), Variant(0));
  EXPECT_EQ(seen.At(1), Variant("a"));
  EXPECT_EQ(seen.At(2), Variant(2));

  // Without arguments the script still gets an array, holding just the leading item.
  ExecDravo("%root%\\Сценарии", "Расчёт", Variant(), true);
  EXPECT_EQ(seen.ArrayCount(), 1);
  // Holding Ctrl has the same effect as passing true: both runs are recorded with mode 4864, and
  // the plain ones with 4096.
  KeyboardState::Set(true, true);
  ExecDravo("%root%\\Сценарии", "Расчёт", Variant(), false);
  KeyboardState::Set(true, false);
  ExecDravo("%root%\\Сценарии", "Расчёт", Variant(), false);
  ASSERT_EQ(journal->Runs().size(), 4u);
  EXPECT_EQ(journal->Runs()[0].mode, 4096);
  EXPECT_EQ(journal->Runs()[1].mode, 4864);
  EXPECT_EQ(journal->Runs()[2].mode, 4864);
  EXPECT_EQ(journal->Runs()[3].mode, 4096);

  // An unacceptable folder or name raises an error here, unlike in GetValueFromRegistry, which
  // answers null. The unchanged run count shows that the script was not started.
  EXPECT_THROW(ExecDravo("%root%\\Сценарии\\..\\..", "Расчёт", Variant(), false), EIllegalArgumentException);
  EXPECT_THROW(ExecDravo("%root%\\Сценарии", "..\\Расчёт", Variant(), false), EIllegalArgumentException);
  EXPECT_EQ(journal->Runs().size(), 4u);

  project->SetScriptExecutor(nullptr);
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { ExecDravo("a", "b", Variant(), false); }),
            "uProjectUtils.ExecDravo: Не могу получить интерфейс IDravoScriptExecutor");
}

TEST_F(ProjectUtilsTest, MacrosAreMadeSavedAndOpenedForEditing) {
  // Fills in a new macro. The item to fill arrives as a parameter under kDravoItemParam.
  struct TFill : TBaseObject, IController {
    void Perform(IParamValues* params) override {
      auto item = params->AsItf<IRegistryEntry>(kDravoItemParam);
      // ASSERT_TRUE returns from Perform only; the test itself would go on after a failure here.
      ASSERT_TRUE(item);
      item->SetData("' новый макрос");
    }
  };
  auto fill = Make<TFill>();
  auto item = CheckMacrosInReg("Толвар\\Макросы", "Новый", fill.get());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Kind(), rkMacro);
  // Read back from the registry, not from the returned item, to show that the controller's text
  // was really stored.
  EXPECT_EQ(Reg()->GetEntry("Толвар\\Макросы", "Новый")->Data(), "' новый макрос");
  // An existing item is answered as it is.
  Reg()->WriteString("Толвар\\Макросы", "Текст", "t");
  // The kind stays rkString: an entry of that name is not turned into a macro, even though a fill
  // controller is given.
  EXPECT_EQ(CheckMacrosInReg("Толвар\\Макросы", "Текст", fill.get())->Kind(), rkString);
  EXPECT_THROW(CheckMacrosInReg("Толвар\\..\\x", "Новый", nullptr), EIllegalArgumentException);

  SaveMacroToRegistry("Толвар\\Макросы", "Сохранённый", "text of script");
  EXPECT_EQ(Reg()->GetEntry("Толвар\\Макросы", "Сохранённый")->Kind(), rkMacro);
  EXPECT_EQ(Reg()->GetEntry("Толвар\\Макросы", "Сохранённый")->Data(), "text of script");

  auto journal = Query<IDravoScriptJournal>(Executor());
  std::vector<std::string> opened;
  // Takes the place of the editor and records each call. One name makes it throw, to show how the
  // helper reports an editor that fails.
  journal->SetEditor([&](const std::string& folder, const std::string& name, int how) {
    if (name == "Сломанный") throw Exception("редактор недоступен");
    opened.push_back(folder + "|" + name + "|" + std::to_string(how));
  });
  EditDravoMacros("%root%\\Макросы", "Ещё", "ignored", nullptr, true);
  // A blank name opens nothing, which is why the list below has one entry after two calls.
  EditDravoMacros("%root%\\Макросы", "  ", "ignored", nullptr, true);
  EXPECT_EQ(opened, std::vector<std::string>{"Толвар\\Макросы|Ещё|1"});
  EXPECT_TRUE(Reg()->EntryExists("Толвар\\Макросы", "Ещё"));
  // The message holds the full path with the root macro replaced, and the editor's own text in
  // brackets.
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { EditDravoMacros("%root%\\Макросы", "Сломанный", "", nullptr, false); }),
            "Не найден указанный макрос: \"Толвар\\Макросы\\Сломанный\": [редактор недоступен]");
  EXPECT_FALSE(Reg()->EntryExists("Толвар\\Макросы", "Сломанный"));

  project->SetRegistry(nullptr);
  // Both helpers report a missing registry with a text that begins with EditDravoMacros, and the
  // comparison is exact.
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { SaveMacroToRegistry("a", "b", "c"); }),
            "uProjectUtils.EditDravoMacros: Не могу получить интерфейс IRegistry");
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { CheckMacrosInReg("a", "b", nullptr); }),
            "uProjectUtils.EditDravoMacros: Не могу получить интерфейс IRegistry");
}

// ---- Texts ------------------------------------------------------------------------

TEST_F(ProjectUtilsTest, ContextualConstantsAreReplacedInTexts) {
  struct TSource : TBaseObject, IContextualPropertiesSource {
    // False means that the name is unknown here and leaves value untouched; the "<Нет>" row
    // depends on this.
    bool Lookup(const std::string& name, const Variant& context, Variant& value) override {
      if (name == "Год") value = Variant(2024);
      else if (name == "Контекст") value = context;
      else return false;
      return true;
    }
  };
  ContextualProperties::AddSource(Make<TSource>());
  // The flag does not say that something was replaced. "a < b" answers true with its text
  // unchanged, because it contains a "<"; only the rows without that sign answer false.
  struct {
    const char* text;
    const char* expected;
    bool found;
  } cases[] = {
      {"Отчёт за <Год> год", "Отчёт за 2024 год", true},
      {"<Год>-<Год>", "2024-2024", true},
      {"<Контекст>", "ctx", true},
      {"a <Нет> b", "a <Нет> b", true},
      {"a < b", "a < b", true},
      {"<Год> < b", "2024 < b", true},
      {"нет скобок", "нет скобок", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    // The text is changed in place, so each row works on a copy.
    std::string text = c.text;
    EXPECT_EQ(ReplaceConstsInText(text, Variant("ctx")), c.found) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

// ---- Identifiers ------------------------------------------------------------------

TEST_F(ProjectUtilsTest, GenerateIdentifierAsksTheProjectsGenerator) {
  // The generator starts after the given number: 100 makes 101 the first identifier.
  project->SetGenerator(NewMemoryGenerator(100));
  EXPECT_EQ(GenerateIdentifier(), 101);
  EXPECT_EQ(GenerateIdentifier(), 102);

  project->SetGenerator(NewGenerator([](const std::string&, int) { return Variant::ArrayOf({Variant(5), Variant(9)}); }));
  EXPECT_EQ(GenerateIdentifier(), 9);  // the newest value is the last

  // A missing generator and a failing one are both reported under this prefix, followed by the
  // cause.
  const std::string prefix = "uProjectUtils.GenerateIdentifier: ошибка получения значения генератора G_Shared. ";
  project->SetGenerator(nullptr);
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { GenerateIdentifier(); }), prefix + "Не могу получить интерфейс IGEN");
  project->SetGenerator(NewGenerator([](const std::string&, int) -> Variant { throw Exception("нет связи"); }));
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { GenerateIdentifier(); }), prefix + "нет связи");

  // The remote workplace draws from the database; without a query manager it fails the same way.
  SetProcessCommandLine("qwarta.exe");
  // The project has a working generator on purpose: if it were used, nothing would be thrown and
  // the text would not begin with the prefix.
  project->SetGenerator(NewMemoryGenerator());
  // rfind with position 0 tests only whether the text begins with the prefix; the cause after it
  // is left open.
  EXPECT_EQ(ExceptionTextProjectUtilsTest([] { GenerateIdentifier(); }).rfind(prefix, 0), 0u);
}

}  // namespace
}  // namespace vt
