/*
 * Checks the script controllers with C++ routines in the place of scripts, so that a test can
 * inspect and change the variables object a script receives. A test registers a routine under the
 * full registry path of a script, performs a controller, then compares the bag or the executor's
 * journal of runs. Data goes from the bag into a variables object, through the routine, and back
 * for the declared outputs. The routine must be registered before the run, and the project
 * installed globally before that, as the controllers take no project argument.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// A project of the own edition (registry root "Толвар") with an in-memory
// registry and a script executor whose scripts are routines.
class ScriptControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    SetProcessCommandLine("/opt/host/tolvar.exe");
    SetOsLoginName("ivanov");
    project = NewProject();
    SetProjectItf(project);
  }
  void TearDown() override { FreeGlobalVars(); }

  Ptr<IDravoScriptExecutor> Executor() { return project->ScriptExecutor(); }
  // The executor's journal has one entry per run with its mode. Tests use its size to prove that a
  // script ran or that none did.
  const std::vector<TScriptRun>& Runs() { return Query<IDravoScriptJournal>(Executor())->Runs(); }
  // A script that hands its variables object to body.
  void Script(const std::string& fullName, std::function<void(IVariables*)> body) {
    // The executor passes two arguments, and the variables object is the second, addressed from
    // the array's lower bound. The routine returns an empty value, so whatever a test sees
    // afterwards has travelled through the variables object.
    Executor()->RegisterRoutine(fullName, [body](Variant& args) {
      EXPECT_EQ(args.ArrayCount(), 2);
      auto vars = args.At(args.ArrayLow() + 1).AsItf<IVariables>();
      EXPECT_TRUE(vars);
      if (vars) body(vars.get());
      return Variant();
    });
  }

  Ptr<IProject> project;
};

TEST_F(ScriptControllersTest, DescribedNameGivesFolderAndNode) {
  // The last dot separates folder from node, and the dots before it become backslashes: "A.B.C"
  // gives folder A\B and node C. A name without a dot lies in the controllers folder itself, and a
  // trailing dot leaves the node empty.
  struct Case {
    const char* name;
    const char* path;
    const char* node;
  } cases[] = {
      {"A.B.C", "%root%\\Объекты\\Контроллеры\\A\\B", "C"},
      {"Отчёт.Печать", "%root%\\Объекты\\Контроллеры\\Отчёт", "Печать"},
      {"Один", "%root%\\Объекты\\Контроллеры", "Один"},
      {"A.B.", "%root%\\Объекты\\Контроллеры\\A\\B", ""},
  };
  for (const auto& c : cases) {
    std::string path, node;
    TDravoController::SplitControllerName(c.name, path, node);
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_EQ(node, c.node) << c.name;
  }
  // A path given directly loses its trailing backslash. Output names are split at commas, trimmed,
  // and dropped when empty, so " А , Б,," yields two names.
  auto direct = Make<TDravoController>("%root%\\Сценарии\\", "X", " А , Б,,");
  EXPECT_EQ(direct->Path(), "%root%\\Сценарии");
  EXPECT_EQ(direct->OutputNames(), (std::vector<std::string>{"А", "Б"}));
  direct->SetOutParams("");
  EXPECT_TRUE(direct->OutputNames().empty());
}

TEST_F(ScriptControllersTest, ScriptRunsWithTheBagAndCopiesBackDeclaredOutputsOnly) {
  IController* seenController = nullptr;
  Script("Толвар\\Объекты\\Контроллеры\\A\\B\\C", [&](IVariables* vars) {
    seenController = vars->Value("$Controller").AsItf<IController>().get();
    EXPECT_EQ(vars->Value("Вход").AsInt(), 5);
    vars->SetValue("Выход", Variant(vars->Value("Вход").AsInt() * 2));
    vars->SetValue("Вход", Variant(100));  // not declared: stays in the script
    // The script stores a variables object, yet the caller reads the entry back as IParamValues,
    // so nested objects are converted on the way out and callers need not know IVariables.
    auto nested = CoVariables::Create();
    nested->SetValue("Поле", Variant("з"));
    vars->SetValue("Вложенный", Variant(nested));
  });

  // "НеЗадан" is declared but not assigned by the script. Its value came in with the bag and must
  // survive the copying back.
  Ptr<IController> first = CreateDravoController("A.B.C", {"Выход", "Вложенный", "НеЗадан"}, false);
  Ptr<IController> second = CreateDravoController("A.B.C", {"Выход"}, false);
  EXPECT_NE(first, second);  // a new controller each time

  auto bag = NewParams({{"Вход", 5}, {"НеЗадан", "как было"}});
  first->Perform(bag.get());
  EXPECT_EQ(seenController, first.get());
  EXPECT_EQ(bag->AsInteger("Выход"), 10);
  EXPECT_EQ(bag->AsInteger("Вход"), 5);
  EXPECT_EQ(bag->AsString("НеЗадан"), "как было");
  auto nested = bag->AsItf<IParamValues>("Вложенный");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->AsString("Поле"), "з");
  // The controller entry is added for the script's variables object and must not leak into the
  // caller's bag.
  EXPECT_FALSE(bag->CheckValue("$Controller"));
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].mode, dravoRunNormal);

  // Without output names nothing comes back.
  auto plain = CreateDravoController("A.B.C", {}, true);
  // The script assigns three entries again, but with an empty output list the bag must still hold
  // its one original name.
  auto untouched = NewParams({{"Вход", 5}});
  plain->Perform(untouched.get());
  EXPECT_EQ(untouched->GetNames(), std::vector<std::string>{"Вход"});
  EXPECT_EQ(Runs().back().mode, dravoRunDebug);
}

// Every call sees exactly its own bag, whatever the calls before did with
// their variables objects: entries removed, added or changed, the object
// kept by the script, the controller called again from its own script.
TEST_F(ScriptControllersTest, EveryCallSeesExactlyItsBag) {
  // The names and values of a variables object ("*" for an object).
  auto entries = [](IVariables* vars) {
    // Entries are joined in their stored order, so one string comparison catches a leftover, a
    // missing entry, a changed value and a changed order alike.
    std::string s;
    for (int i = 0; i < vars->Count(); ++i) {
      const Variant v = vars->ValueAt(i);
      s += vars->NameAt(i) + "=" + (v.IsInterface() ? std::string("*") : v.AsString()) + ";";
    }
    return s;
  };
  std::vector<std::string> seen;
  std::vector<Ptr<IVariables>> kept;
  // Plain addresses, good for comparison alone: an object the script did not keep may be gone
  // after its call and its address used again. Hence the checks at the end compare only with
  // objects that were alive at the same time.
  std::vector<IVariables*> objects;
  // The routine captures this variable by reference, so it can be filled in once the controller
  // exists, but that must happen before the first call.
  IController* self = nullptr;
  Script("Толвар\\Объекты\\Контроллеры\\Каждый", [&](IVariables* vars) {
    seen.push_back(entries(vars));
    objects.push_back(vars);
    EXPECT_EQ(vars->Value("$Controller").AsItf<IController>().get(), self);
    const std::string what = vars->Value("Что").AsString();
    // Removes, adds and changes entries in one go. The next call with the same "Что" must show its
    // own "А" and "Б" and no "Новое".
    if (what == "правка") {
      vars->Remove("А");
      vars->SetValue("Новое", Variant(7));
      vars->SetValue("Б", Variant("изменено"));
      vars->SetValue("Выход", Variant(1));
    } else if (what == "хранить") {
      kept.push_back(vars);
      vars->SetValue("Выход", Variant(2));
    } else if (what == "вглубь" && vars->Value("Глубина").AsInt() > 0) {
      // Depth 2 calls depth 1, which calls depth 0, all through the same controller. Each level
      // returns its own depth as "Выход", so the caller expects its depth minus one, and its own
      // entries must be unchanged by the call.
      const std::string before = entries(vars);
      auto inner = NewParams({{"Что", "вглубь"}, {"Глубина", vars->Value("Глубина").AsInt() - 1}, {"А", 0}});
      vars->Value("$Controller").AsItf<IController>()->Perform(inner.get());
      EXPECT_EQ(inner->AsInteger("Выход"), vars->Value("Глубина").AsInt() - 1);
      EXPECT_EQ(entries(vars), before);  // the nested call had its own object
      vars->SetValue("Выход", vars->Value("Глубина"));
    } else if (what == "вглубь") {
      vars->SetValue("Выход", Variant(0));
    }
  });
  Ptr<IController> c = CreateDravoController("Каждый", {"Выход"}, false);
  self = c.get();
  auto call = [&](Ptr<IParamValues> bag) {
    c->Perform(bag.get());
    return bag;
  };

  auto nested = NewParams({{"Поле", 1}});
  call(NewParams({{"Что", "правка"}, {"А", 1}, {"Б", "б"}}));
  auto same = call(NewParams({{"Что", "правка"}, {"А", 2}, {"Б", Variant(nested)}}));
  EXPECT_EQ(same->AsInteger("Выход"), 1);
  EXPECT_EQ(same->AsInteger("А"), 2);
  // The entries come in another order, and the empty text and the null both print as nothing,
  // which gives "Б=3;Что=;А=;" in the expected list.
  call(NewParams({{"Б", 3}, {"Что", ""}, {"А", Variant::Null()}}));
  call(NewParams({{"Что", "хранить"}, {"А", 4}}));
  EXPECT_EQ(call(NewParams({{"Что", "хранить"}, {"А", 5}}))->AsInteger("Выход"), 2);
  call(NewParams({{"Что", ""}, {"А", 6}}));
  EXPECT_EQ(call(NewParams({{"Что", "вглубь"}, {"Глубина", 2}, {"А", 7}}))->AsInteger("Выход"), 2);
  call(NewParams({{"Что", "вглубь"}, {"Глубина", 0}, {"А", 8}}));
  // With an empty bag the script finds the controller entry alone, and without "Что" no branch
  // applies.
  call(NewParams());

  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Что=правка;А=1;Б=б;$Controller=*;",
                      "Что=правка;А=2;Б=*;$Controller=*;",
                      "Б=3;Что=;А=;$Controller=*;",
                      "Что=хранить;А=4;$Controller=*;",
                      "Что=хранить;А=5;$Controller=*;",
                      "Что=;А=6;$Controller=*;",
                      "Что=вглубь;Глубина=2;А=7;$Controller=*;",
                      "Что=вглубь;Глубина=1;А=0;$Controller=*;",
                      "Что=вглубь;Глубина=0;А=0;$Controller=*;",
                      "Что=вглубь;Глубина=0;А=8;$Controller=*;",
                      "$Controller=*;",
                  }));
  // Objects the script kept stay as it left them, and later calls had others.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[0], kept[1]);
  EXPECT_EQ(entries(kept[0].get()), "Что=хранить;А=4;$Controller=*;Выход=2;");
  EXPECT_EQ(entries(kept[1].get()), "Что=хранить;А=5;$Controller=*;Выход=2;");
  // The first five calls include the two that kept their objects, at indexes 3 and 4. From index 5
  // on, no call may receive either of them again.
  for (std::size_t i = 5; i < objects.size(); ++i) {
    EXPECT_NE(objects[i], kept[0].get()) << i;
    EXPECT_NE(objects[i], kept[1].get()) << i;
  }
  // Nested calls ran with objects of their own.
  EXPECT_NE(objects[6], objects[7]);
  EXPECT_NE(objects[7], objects[8]);
  EXPECT_NE(objects[6], objects[8]);
  for (auto& vars : kept) vars->Clear();  // they hold the controller
}

TEST_F(ScriptControllersTest, ScriptErrorsPassAndNothingIsCopied) {
  Executor()->RegisterRoutine("Толвар\\Объекты\\Контроллеры\\Сбой", [](Variant& args) -> Variant {
    // The output is set before the throw, so its absence from the bag proves that copying is
    // skipped on an error and not merely that there was nothing to copy.
    args.At(1).AsItf<IVariables>()->SetValue("Выход", Variant(1));
    throw Exception("ошибка сценария");
  });
  auto c = CreateDravoController("Сбой", {"Выход"}, false);
  auto bag = NewParams();
  EXPECT_THROW(c->Perform(bag.get()), Exception);
  EXPECT_FALSE(bag->CheckValue("Выход"));
  EXPECT_THROW(CreateDravoController("Нет.Такого", {}, false)->Perform(bag.get()), EDravoScriptNotFound);
}

TEST_F(ScriptControllersTest, ServerEditionRunsNothing) {
  Script("Толвар\\Объекты\\Контроллеры\\Сервер", [](IVariables* vars) { vars->SetValue("Выход", Variant(1)); });
  // The script is registered and would set "Выход". With this system type Perform returns without
  // an error, makes no run and leaves the bag empty.
  SystemProperties::Set(kSystemTypeProperty, "СерверКельв");
  auto bag = NewParams();
  CreateDravoController("Сервер", {"Выход"}, false)->Perform(bag.get());
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(bag->GetCount(), 0);
}

TEST_F(ScriptControllersTest, DelegateRunsEveryScriptOfTheFolderOnACopy) {
  // The delegate finds its scripts by the macro entries of the folder, while the routines
  // registered below supply their behaviour. The text entry is no macro, so three listeners are
  // counted and not four.
  auto folder = project->Registry()->OpenNode("Толвар\\События", true);
  for (const char* name : {"Первый", "Второй", "Третий"}) folder->GetEntry(name, true)->SetKind(rkMacro);
  folder->GetEntry("Текст", true)->SetString("не сценарий");
  std::vector<std::string> order;
  Script("Толвар\\События\\Первый", [&](IVariables* vars) {
    order.push_back("1");
    vars->SetValue("Счёт", Variant(vars->Value("Счёт").AsInt() + 1));
    vars->SetValue("Мусор", Variant(1));
  });
  Script("Толвар\\События\\Второй", [&](IVariables* vars) {
    order.push_back("2");
    EXPECT_FALSE(vars->Has("Мусор"));  // only outputs reach the next script
    vars->SetValue("Счёт", Variant(vars->Value("Счёт").AsInt() + 10));
  });
  Script("Толвар\\События\\Третий", [&](IVariables* vars) {
    order.push_back("3");
    vars->SetValue("Итог", Variant(vars->Value("Счёт").AsInt()));
  });

  // "Счёт" goes 0, then 0 + 1 = 1, then 1 + 10 = 11, and the third script copies 11 into "Итог".
  // This works because each script's declared outputs are handed to the next one.
  auto delegate = Make<TDravoControllerDelegate>("ПриОткрытии", "%root%\\События", "Счёт,Итог");
  EXPECT_EQ(delegate->ListenerCount(), 3);
  EXPECT_EQ(delegate->Get_EventName(), "ПриОткрытии");
  auto bag = NewParams({{"Счёт", 0}});
  delegate->Perform(bag.get());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(bag->AsInteger("Счёт"), 11);
  EXPECT_EQ(bag->AsInteger("Итог"), 11);
  EXPECT_FALSE(bag->CheckValue("Мусор"));

  // A disabled delegate accepts the call but runs nothing, so the order list stays at three.
  delegate->SetDisabled(true);
  delegate->Perform(bag.get());
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(ScriptControllersTest, EventedControllerServesEventsDirectly) {
  auto c = Make<TDravoController>("%root%", "X");
  auto listener = Make<TDravoController>("%root%", "Y");
  c->ConnectController("Событие", listener);
  auto d = c->GetDelegate("Событие");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d.as<TDirectControllerDelegate>());
  EXPECT_EQ(d->Get_Kind(), dkPlain);
}

TEST_F(ScriptControllersTest, ExecDravoRunsAScriptBelowTheRootAndCopiesTheVariablesBack) {
  Script("Толвар\\Сценарии\\Расчёт",
         [](IVariables* vars) { vars->SetValue("Сумма", Variant(vars->Value("А").AsInt() + 1)); });
  TExecDravoController c;
  auto inner = NewParams({{"А", 1}});
  // Three spellings of one folder: with the placeholder, with the placeholder in capitals and a
  // trailing backslash, and relative to the root without it.
  for (const char* path : {"%root%\\Сценарии", "%ROOT%\\Сценарии\\", "Сценарии"}) {
    // The inner bag is reused, so the old sum has to go or a run that copied nothing would still
    // pass.
    inner->Remove("Сумма");
    auto bag = NewParams({{"Путь", path}, {"Узел", "Расчёт"}, {"Параметры", Variant(inner)}});
    c.Perform(bag.get());
    EXPECT_EQ(inner->AsInteger("Сумма"), 2) << path;
    EXPECT_FALSE(bag->CheckValue("Результат"));
  }
  EXPECT_EQ(Runs().size(), 3u);

  for (const char* missing : {"Путь", "Узел", "Параметры"}) {
    auto bag = NewParams({{"Путь", "Сценарии"}, {"Узел", "Расчёт"}, {"Параметры", Variant(inner)}});
    bag->Remove(missing);
    EXPECT_THROW(c.Perform(bag.get()), ERequiredParamMissing) << missing;
  }
  // The entry is present but holds a number, so this is an illegal argument and not a missing
  // parameter.
  auto notABag = NewParams({{"Путь", "Сценарии"}, {"Узел", "Расчёт"}, {"Параметры", 1}});
  EXPECT_THROW(c.Perform(notABag.get()), EIllegalArgumentException);
}

TEST_F(ScriptControllersTest, ExecDravoRefusesScriptsOutsideTheRoot) {
  // Scripts exist at places the refused paths point to, such as "Другое\Расчёт" and "Расчёт". A
  // refusal therefore comes from the path check and not from a failed lookup.
  Script("Толвар\\Сценарии\\Расчёт", [](IVariables*) {});
  Script("Другое\\Расчёт", [](IVariables*) {});
  Script("Расчёт", [](IVariables*) {});
  // Both parts are checked: the path for steps upwards, absolute forms and a placeholder that is
  // not at the start, the node for steps upwards, a leading backslash and emptiness.
  struct Case {
    const char* path;
    const char* node;
  } cases[] = {
      {"..\\Другое", "Расчёт"},
      {"%root%\\..\\Другое", "Расчёт"},
      {"%root%\\Сценарии\\..\\..", "Расчёт"},
      {"\\Другое", "Расчёт"},
      {"\\\\сервер\\Другое", "Расчёт"},
      {"C:\\Другое", "Расчёт"},
      {"/Другое", "Расчёт"},
      {"Другое%root%", "Расчёт"},
      {"%root%\\Сценарии", "..\\Расчёт"},
      {"%root%\\Сценарии", "\\Расчёт"},
      {"%root%\\Сценарии", ""},
  };
  TExecDravoController c;
  for (const auto& k : cases) {
    auto bag = NewParams({{"Путь", k.path}, {"Узел", k.node}, {"Параметры", Variant(NewParams())}});
    EXPECT_THROW(c.Perform(bag.get()), EIllegalArgumentException) << k.path << " " << k.node;
  }
  EXPECT_TRUE(Runs().empty());
}

}  // namespace
}  // namespace vt
