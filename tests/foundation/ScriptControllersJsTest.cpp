/*
 * Runs JavaScript macro texts through the script controllers and checks what reaches the caller's
 * bag. Each test writes macros into the project's registry, performs a controller on a bag and
 * reads the bag again. The controllers get no project argument, so the fixture clears the global
 * state and installs a new project with SetProjectItf before a test uses them. Scripts work on
 * variables of their own, and declared outputs come back after a run that ends without an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Script controllers over the project's own executor: their macros are
// JavaScript texts in the project's registry.
class ScriptControllersJsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    SetProcessCommandLine("/opt/host/tolvar.exe");
    SetOsLoginName("ivanov");
    project = NewProject();
    SetProjectItf(project);
    // A fatal failure in SetUp skips the test body, so an executor without macro support is
    // reported here once and not as a string of odd results.
    ASSERT_TRUE(project->ScriptExecutor().as<IDravoMacroSource>()) << "the project runs registry macros";
  }
  void TearDown() override { FreeGlobalVars(); }
  void Macro(const std::string& folder, const std::string& name, const std::string& text) {
    project->Registry()->WriteMacro(folder, name, text);
  }

  Ptr<IProject> project;
};

TEST_F(ScriptControllersJsTest, AScriptControllerSetsResultAndItsOutputsAreCopiedBack) {
  Macro("Толвар\\Объекты\\Контроллеры\\Демо", "Удвоить",
        "Результат = Число * 2;\n"
        "Вид = typeof $Controller;\n"
        "Число = -1;  // not an output: stays in the script\n");
  // 21 * 2 gives 42. The script also overwrites "Число" and "Вид", but these are not declared as
  // outputs, so the bag keeps 21 and the old text.
  auto bag = NewParams({{"Число", 21}, {"Вид", "как было"}});
  CreateDravoController("Демо.Удвоить", {"Результат"}, false)->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 42);
  EXPECT_EQ(bag->AsInteger("Число"), 21);
  EXPECT_EQ(bag->AsString("Вид"), "как было");

  CreateDravoController("Демо.Удвоить", {"Результат", "Вид"}, false)->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Вид"), "object");
}

TEST_F(ScriptControllersJsTest, AScriptErrorSurfacesWithItsMacroAndLineAndCopiesNothing) {
  // The throw stands on the third line of the text, hence the 3 expected from Line(). "Результат"
  // is set before it, so its absence from the bag shows that a failed run copies nothing.
  Macro("Толвар\\Объекты\\Контроллеры\\Демо", "Сбой",
        "Результат = 1;\n"
        "if (Число > 0)\n"
        "  throw new Error('число должно быть отрицательным');\n");
  auto bag = NewParams({{"Число", 5}});
  try {
    CreateDravoController("Демо.Сбой", {"Результат"}, false)->Perform(bag.get());
    FAIL() << "no error";
  } catch (const EDravoScriptError& e) {
    EXPECT_EQ(e.ScriptPath(), "Толвар\\Объекты\\Контроллеры\\Демо\\Сбой");
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.ScriptMessage(), "число должно быть отрицательным");
  }
  EXPECT_FALSE(bag->CheckValue("Результат"));
}

TEST_F(ScriptControllersJsTest, AnEndlessScriptIsInterruptedAndChangesNothing) {
  // Must precede Perform, since the loop has no exit of its own.
  project->ScriptExecutor().as<IDravoRunControl>()->SetTimeLimit(150);
  Macro("Толвар\\Объекты\\Контроллеры", "Вечно", "Результат = 1;\nwhile (true) {}\n");
  auto bag = NewParams();
  EXPECT_THROW(CreateDravoController("Вечно", {"Результат"}, false)->Perform(bag.get()), EDravoScriptInterrupted);
  EXPECT_FALSE(bag->CheckValue("Результат"));
}

TEST_F(ScriptControllersJsTest, ExecDravoRefusesPathsLeavingTheRootAndRunsNothing) {
  // The same node exists outside and below the root, so "Метка" missing from the inner bag shows
  // that neither ran.
  Macro("Чужое", "Метка", "Метка = 'запущен';");
  Macro("Толвар\\Сценарии", "Метка", "Метка = 'запущен';");
  TExecDravoController c;
  for (const char* path : {"..\\Чужое", "%root%\\..\\Чужое", "\\Чужое", "C:\\Чужое"}) {
    SCOPED_TRACE(path);
    auto inner = NewParams();
    auto bag = NewParams({{"Путь", path}, {"Узел", "Метка"}, {"Параметры", Variant(inner)}});
    EXPECT_THROW(c.Perform(bag.get()), EIllegalArgumentException);
    EXPECT_FALSE(inner->CheckValue("Метка"));
  }
  EXPECT_THROW(ExecDravo("%root%\\..\\..\\Чужое", "Метка", Variant(), false), EIllegalArgumentException);

  auto inner = NewParams();
  auto bag = NewParams({{"Путь", "Сценарии"}, {"Узел", "Метка"}, {"Параметры", Variant(inner)}});
  c.Perform(bag.get());
  EXPECT_EQ(inner->AsString("Метка"), "запущен");
}

TEST_F(ScriptControllersJsTest, ADelegateRunsEachMacroOfItsFolderInOrder) {
  // Outputs pass from macro to macro: (1 + 1) * 10 = 20. The reverse order would give 1 * 10 + 1 =
  // 11.
  Macro("Толвар\\События", "Первый", "Счёт = Счёт + 1;");
  Macro("Толвар\\События", "Второй", "Счёт = Счёт * 10; Итог = 'готово';");
  auto delegate = Make<TDravoControllerDelegate>("ПриОткрытии", "%root%\\События", "Счёт,Итог");
  auto bag = NewParams({{"Счёт", 1}});
  delegate->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Счёт"), 20);
  EXPECT_EQ(bag->AsString("Итог"), "готово");
}

}  // namespace
}  // namespace vt
