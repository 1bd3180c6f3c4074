/*
 * Tests how native modules reach scripts, using a small module that declares a constant, global
 * functions and two account types. The fixture adds the module to a fresh executor, then runs
 * macro texts through an in-memory registry. A script's call arrives in the module as a type id, a
 * member id and a call context, and the module answers by setting a value and returning true.
 * Accounts it creates travel to the script and come back as the self object of later member calls.
 * The last test registers a module class for the process instead of adding an instance.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/script/DravoModules.h"
#include "platform/script/JsScriptExecutor.h"

namespace vt {
namespace {

// The object the test module hands to scripts.
struct ITestAccount : virtual IInterface {
  std::string owner;
  double sum = 0;
  double percent = 0;
  bool withPercent = false;
};
class TTestAccount : public TInterfacedObject, public ITestAccount {};

// These ids tie the declarations to the dispatch: the same numbers come back in the type argument
// of GetResult and SetResult.
constexpr int kAccount = 1010;
constexpr int kPercentAccount = 1020;

// A module of the protocol: a constant, three global functions and two
// types, the second inheriting the first.
class TTestModule : public TInterfacedObject, public IDravoModule {
 public:
  std::uint16_t ModuleID() override { return 20100; }
  void MapConstant(IDravoRegistrar* r) override { r->AddConst("МаксимумСтрок", Variant("100"), 1); }
  // Order matters here: members belong to the type mapped last, and parameters to the member
  // mapped last.
  void MapIdentifiers(IDravoRegistrar* r) override {
    r->MapType("", dravoGlobalType, -1, -1);
    // The two counts are packed as minimum * 256 + maximum, so (2, 2) is 514 and (1, 2) is 258.
    r->MapIdent2("Сложить", 1, dtInteger, dravoReadOnly, DravoArgCounts(2, 2));
    r->AddParam("А", dtInteger);
    r->AddParam("Б", dtInteger);
    // The declared result type is what lets a script use the returned object's members by name;
    // brackets in a parameter name go with the optional argument.
    r->MapIdent2("НовыйСчёт", 2, kPercentAccount, dravoReadOnly, DravoArgCounts(1, 2));
    r->AddParam("Владелец", dtString);
    r->AddParam("[Процент]", dtFloat);
    r->MapIdent2("НетСчёта", 3, kAccount, dravoReadOnly, 0);
    r->MapIdent2("Отказ", 4, dtVariant, dravoReadOnly, 0);
    r->MapType("Счёт", kAccount, -1, -1);
    r->MapIdent("Владелец", 1, dtString, dravoReadOnly);
    r->MapIdent("Сумма", 2, dtFloat, dravoAssignable);
    r->MapIdent2("Пополнить", 3, dtFloat, dravoReadOnly, DravoArgCounts(1, 2));
    r->AddParam("Сумма", dtFloat);
    r->AddParam("[Комментарий]", dtString);
    // The parent id gives this type the account's members. Its own member starts at 101, clear of
    // the inherited ids 1 to 3.
    r->MapType("СчётСПроцентом", kPercentAccount, kAccount, -1);
    r->MapIdent("Процент", 101, dtFloat, dravoAssignable);
  }
  // Returning false means the member was not performed, which the executor turns into a script
  // error naming the module and the member.
  bool GetResult(IDravoCallContext& c, int id, int type, int argc) override {
    ++calls;
    if (type == dravoGlobalType) {
      switch (id) {
        case 1: c.SetValueInteger(c.ParamAsInteger(0) + c.ParamAsInteger(1)); return true;
        case 2: {
          auto a = Make<TTestAccount>();
          a->owner = c.ParamAsString(0);
          a->withPercent = true;
          // The percent is optional: one argument gives 5, while ('Иванов', 7) gives 7.
          a->percent = argc > 1 ? c.Param(1).AsDouble() : 5;
          c.SetValue(Variant(Ptr<ITestAccount>(a)));
          return true;
        }
        case 3: c.SetValue(Variant::Null()); return true;
        // Id 4 is declared but has no case, so calling it exercises the refusal path.
        default: return false;
      }
    }
    // The cast gives null both for a missing self object and for one that is no account, so one
    // check covers both.
    auto* a = dynamic_cast<ITestAccount*>(c.SelfObject());
    if (!a) throw Exception("Драво: попытка вызвать метод у несуществующего объекта");
    if (type == kPercentAccount && id == 101) {
      c.SetValue(a->percent);
      return true;
    }
    // Inherited members are accepted under either type id, so they work on both kinds of account.
    if (type != kAccount && type != kPercentAccount) return false;
    switch (id) {
      case 1: c.SetValueString(a->owner); return true;
      case 2: c.SetValue(a->sum); return true;
      case 3: a->sum += c.Param(0).AsDouble(); c.SetValue(a->sum); return true;
      default: return false;
    }
  }
  // Only the sum and the percent can be assigned; the owner, global names and calls without an
  // account are refused.
  bool SetResult(IDravoCallContext& c, int id, int type, int) override {
    auto* a = dynamic_cast<ITestAccount*>(c.SelfObject());
    if (type == dravoGlobalType || !a) return false;
    if (id == 2) a->sum = c.Value().AsDouble();
    else if (id == 101 && type == kPercentAccount) a->percent = c.Value().AsDouble();
    else return false;
    return true;
  }
  void OnInitProcess() override { ++inits; }
  void OnDoneProcess() override {}
  // Records only that an executor was given and keeps no reference to it.
  void SetExecutor(IInterface* executor) override { executorSet = executor != nullptr; }

  int calls = 0, inits = 0;
  bool executorSet = false;
};

class DravoModules : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = NewRegistry();
    exec = NewJsScriptExecutor(registry);
    // The concrete pointer stays in the fixture so that tests can read the module's counters after
    // the executor has used it.
    module = Make<TTestModule>();
    exec.as<IDravoModuleHost>()->AddModule("Тест", Ptr<IDravoModule>(module));
  }
  // Rewrites the same macro before running it, so successive calls differ only in text and bag.
  // Element 1 of the arguments is the bag whose entries the script sees as names.
  Variant Run(const std::string& text, Ptr<IVariables> vars) {
    registry->WriteMacro("Толвар\\Модули", "Скрипт", text);
    return exec->Exec("Толвар\\Модули\\Скрипт", Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
  }
  // Only script errors are caught; another exception escapes and fails the test. The returned
  // marker contains none of the expected messages, so a run that succeeds also fails the check.
  std::string ErrorOf(const std::string& text) {
    try {
      Run(text, CoVariables::Create());
    } catch (const EDravoScriptError& e) {
      return e.ScriptMessage();
    }
    return "<no error>";
  }

  Ptr<IRegistry> registry;
  Ptr<IDravoScriptExecutor2> exec;
  Ptr<TTestModule> module;
};

TEST_F(DravoModules, TheDeclarationsAreKeptAsTheModuleMadeThem) {
  EXPECT_TRUE(module->executorSet);
  EXPECT_EQ(module->inits, 1);
  // The module was added as "Тест", so this lookup also checks that case is ignored.
  const TDravoModuleDecl* d = exec.as<IDravoModuleHost>()->ModuleDeclaration("тест");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ModuleID, 20100);
  ASSERT_EQ(d->Constants.size(), 1u);
  EXPECT_EQ(d->Constants[0].Name, "МаксимумСтрок");
  ASSERT_EQ(d->Types.size(), 3u);

  // Type 0 is the global one. In assignable, -1 stands for read-only and 0 for assignable; method
  // separates a function without parameters from a property, as both have counts of 0.
  struct Row {
    int type;
    const char* name;
    int id, result, assignable, counts;
    bool method;
    std::vector<std::string> params;
  } rows[] = {
      {0, "Сложить", 1, dtInteger, -1, 514, true, {"А", "Б"}},
      {0, "НовыйСчёт", 2, kPercentAccount, -1, 258, true, {"Владелец", "[Процент]"}},
      {0, "НетСчёта", 3, kAccount, -1, 0, true, {}},
      {0, "Отказ", 4, dtVariant, -1, 0, true, {}},
      {kAccount, "Владелец", 1, dtString, -1, 0, false, {}},
      {kAccount, "Сумма", 2, dtFloat, 0, 0, false, {}},
      {kAccount, "Пополнить", 3, dtFloat, -1, 258, true, {"Сумма", "[Комментарий]"}},
      {kPercentAccount, "Процент", 101, dtFloat, 0, 0, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const TDravoTypeDecl* t = d->FindType(r.type);
    ASSERT_TRUE(t);
    const TDravoMemberDecl* m = t->FindMember(r.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Id, r.id);
    EXPECT_EQ(m->Type, r.result);
    EXPECT_EQ(m->Assignable, r.assignable);
    EXPECT_EQ(m->ArgCounts, r.counts);
    EXPECT_EQ(m->Method, r.method);
    std::vector<std::string> params;
    for (const auto& p : m->Params) params.push_back(p.Name);
    EXPECT_EQ(params, r.params);
  }
  EXPECT_EQ(d->FindType(kPercentAccount)->Parent, kAccount);
  EXPECT_EQ(d->FindType(kPercentAccount)->Name, "СчётСПроцентом");
}

TEST_F(DravoModules, ScriptsCallFunctionsAndMembersByTheirNames) {
  Ptr<IVariables> vars = CoVariables::Create();
  // The sum is 5 + 2 = 7. The account goes from 100 to 150 by the deposit, and its percent from 7
  // to 8 through a name in another case.
  Run("Сумма2 = Сложить(2, 3) + Тест.Сложить(1, 1);\n"
      "Предел = МаксимумСтрок;\n"
      "var с = НовыйСчёт('Иванов', 7);\n"
      "с.Сумма = 100;\n"
      "с.Пополнить(50);\n"
      "с.процент = с.Процент + 1;\n"
      "Итог = [с.Владелец, с.Сумма, с.Процент].join('|');\n"
      "Нет = НетСчёта();\n"
      "Члены = Object.keys(с).join(',');",
      vars);
  EXPECT_EQ(vars->Value("Сумма2").AsInt(), 7);
  EXPECT_EQ(vars->Value("Предел").AsString(), "100");
  EXPECT_EQ(vars->Value("Итог").AsString(), "Иванов|150|8");
  EXPECT_TRUE(vars->Value("Нет").IsNull());
  // Only the type's own property is listed; the inherited ones work but are not among the object's
  // keys.
  EXPECT_EQ(vars->Value("Члены").AsString(), "Процент");

  // A function of the modules called in a loop, under another case of its
  // name, assigned a value (the bag's entry; the name still calls the
  // module) and then a function of the script (its own from then on, also
  // when it assigns the name a value again).
  Ptr<IVariables> again = CoVariables::Create();
  // The loop adds (1 + 2) + (2 + 2) + (3 + 2) = 12. Listing the scope at the end adds nothing, so
  // the result stops at the 4 that the module still gives under the lowercase name.
  Run("var с = 0; for (var i = 0; i < 3; ++i) с += Сложить(i, 1) + сложить(1, 1);\n"
      "Сложить = 5; var т = [Сложить(1, 2), typeof Сложить, typeof сложить];\n"
      "Сложить = function () { return 'своя'; }; т.push(Сложить(1, 2), с);\n"
      "Сложить = 7; т.push(typeof Сложить, Сложить, сложить(2, 2));\n"
      "for (var к in this) т.push(к); Итог = т.join(',');",
      again);
  EXPECT_EQ(again->Value("Итог").AsString(), "3,function,function,своя,12,number,7,4");
  // The bag keeps the 5 assigned first; the function and the 7 assigned after it stay with the
  // script.
  EXPECT_EQ(again->Value("Сложить").AsInt(), 5);
}

TEST_F(DravoModules, BadCallsBecomeScriptErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Сложить(1);", "не меньше 2"},
      {"Сложить(1, 2, 3);", "не больше 2"},
      {"var с = НовыйСчёт('А');\nс.Владелец = 'Б';", "Счёт.Владелец\" только для чтения"},
      {"Отказ();", "модуль Тест не выполнил \"Отказ\""},
      {"Тест.Нет();", "\"Тест.Нет\" не является функцией"},
      {"НовыйСчёт('А').Нет();", "\"СчётСПроцентом.Нет\" не является функцией"},
      {"Нет();", "\"Нет\" не является функцией"},
      {"Тест.Сложить = 1;", "нельзя присвоить"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Matches a fragment, leaving the rest of the wording free. The streamed call runs the text
    // again, but only when the check fails.
    EXPECT_NE(ErrorOf(c.text).find(c.message), std::string::npos) << ErrorOf(c.text);
  }
}

TEST(DravoModuleClasses, EveryExecutorDeclaresTheProcesssModuleClasses) {
  int made = 0;
  // The factory holds a reference to the local counter, so the class must be unregistered before
  // this test returns.
  RegisterDravoModuleClass("ТестКласс", [&made] {
    ++made;
    return Ptr<IDravoModule>(Make<TTestModule>());
  });
  auto exec = NewJsScriptExecutor(NewRegistry());
  auto host = exec.as<IDravoModuleHost>();
  auto names = host->ModuleNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "ТестКласс"), names.end());
  ASSERT_TRUE(host->ModuleDeclaration("ТестКласс"));
  // Asking for the names again must reuse the module already made, leaving the counter at 1.
  host->ModuleNames();
  EXPECT_EQ(made, 1);  // once per executor
  EXPECT_TRUE(UnregisterDravoModuleClass("ТестКласс"));
}

}  // namespace
}  // namespace vt
