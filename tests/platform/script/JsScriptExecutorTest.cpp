#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

constexpr const char* kFolder = "Толвар\\Макросы";

// An executor over an in-memory registry holding the test's macros.
class JsExecutor : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = NewRegistry();
    exec = NewJsScriptExecutor(registry);
  }
  void Macro(const std::string& name, const std::string& text) { registry->WriteMacro(kFolder, name, text); }
  std::string Full(const std::string& name) { return std::string(kFolder) + "\\" + name; }
  // Runs the macro with [0, bag].
  Variant RunWith(const std::string& name, Ptr<IVariables> vars) {
    return exec->Exec(Full(name), Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
  }

  Ptr<IRegistry> registry;
  Ptr<IDravoScriptExecutor2> exec;
};

TEST_F(JsExecutor, BagEntriesAreTheScriptsNamesAndResultGoesBack) {
  Macro("Удвоить", "Результат = Вход * 2;\nСообщение = 'готово: ' + Вход;");
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Вход", 21);
  RunWith("Удвоить", vars);
  EXPECT_EQ(vars->Value("Результат").type(), VarType::Integer);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 42);
  EXPECT_EQ(vars->Value("Сообщение").AsString(), "готово: 21");

  // Local declarations stay the script's own; names are matched ignoring case.
  Macro("Локально", "var а = 5; function f(x) { return x + 1; }\nрезультат = f(а) + вход;");
  RunWith("Локально", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 27);
  EXPECT_FALSE(vars->Has("а"));
  EXPECT_FALSE(vars->Has("f"));

  // A bag (not a variables object) works the same way, and "Параметры" is it.
  Ptr<IParamValues> bag = NewParams({{"Вход", 4}});
  Macro("Бак", "Параметры.Результат = Вход + 1; Результат2 = 'Вход' in Параметры;");
  exec->Exec(Full("Бак"), Variant::ArrayOf({0, Variant(bag)}), dravoRunNormal);
  EXPECT_EQ(bag->AsInteger("Результат"), 5);
  EXPECT_TRUE(bag->AsBoolean("Результат2"));
}

// The executor keeps the macros it ran; every change of the registry, in
// whatever way it comes, is seen by the next run.
TEST_F(JsExecutor, AMacroChangedInTheRegistryRunsItsNewTextNextTime) {
  Ptr<IVariables> vars = CoVariables::Create();
  Macro("Меняется", "Результат = 1;");
  RunWith("Меняется", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 1);
  Macro("Меняется", "Результат = 2;");
  RunWith("Меняется", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 2);
  registry->GetEntry(kFolder, "Меняется")->SetData("Результат = 3;");
  RunWith("Меняется", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 3);
  registry->OpenNode(kFolder)->DeleteEntry("Меняется");
  EXPECT_THROW(RunWith("Меняется", vars), EDravoScriptNotFound);
  Macro("Меняется", "Результат = 4;");
  registry->GetEntry(kFolder, "Меняется")->SetKind(rkText);  // no longer a macro
  EXPECT_THROW(RunWith("Меняется", vars), EDravoScriptNotFound);

  // Another registry given to the executor answers from then on.
  Ptr<IRegistry> other = NewRegistry();
  other->WriteMacro(kFolder, "Меняется", "Результат = 5;");
  Query<IDravoMacroSource>(exec)->SetRegistry(other);
  RunWith("Меняется", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 5);
}

// Entries whose names no identifier could spell are the scope's all the
// same, and so are the entries of many bags with different names.
TEST_F(JsExecutor, EntriesOfAnyNameAndOfManyDifferentBagsReachTheScript) {
  Macro("Имена", "Итог = this['кав\"ычка'] + this['косая\\\\черта'] + this['7'] + this['раз\\u2028рыв'];");
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("кав\"ычка", 1);
  vars->SetValue("косая\\черта", 2);
  vars->SetValue("7", 4);
  vars->SetValue("раз\xE2\x80\xA8рыв", 8);
  RunWith("Имена", vars);
  EXPECT_EQ(vars->Value("Итог").AsInt(), 15);

  Macro("Сумма", "Итог = Один + Два; Один = -Один;");
  for (int i = 0; i < 700; ++i) {
    Ptr<IVariables> v = CoVariables::Create();
    v->SetValue("Лишнее" + std::to_string(i % 350), i);
    v->SetValue("Один", i);
    v->SetValue("Два", 1);
    RunWith("Сумма", v);
    ASSERT_EQ(v->Value("Итог").AsInt(), i + 1);
    ASSERT_EQ(v->Value("Один").AsInt(), -i);
  }
}

// Runs over bags of the same names (a controller called again and again)
// see each run's values, whatever kind they change to between runs; a bag
// of as many names, one of them another, shows only its own.
TEST_F(JsExecutor, RunsOverTheSameNamesSeeEachRunsValues) {
  Macro("Удвоить", "Итог = typeof Число + ':' + (Число * 2) + ':' + Текст;");
  const std::pair<Variant, std::string> cases[] = {
      {Variant(1.5), "number:3:т"},  {Variant(2.0), "number:4:т"}, {Variant(std::string("3")), "string:6:т"},
      {Variant(7), "number:14:т"},   {Variant(1.5), "number:3:т"}, {Variant::Null(), "object:0:т"},
      {Variant(0.25), "number:0.5:т"}};
  for (const auto& [value, expected] : cases) {
    Ptr<IVariables> vars = CoVariables::Create();
    vars->SetValue("Текст", std::string("т"));
    vars->SetValue("Число", value);
    RunWith("Удвоить", vars);
    EXPECT_EQ(vars->Value("Итог").AsString(), expected);
  }
  Ptr<IVariables> other = CoVariables::Create();
  other->SetValue("Текст", std::string("т"));
  other->SetValue("Иное", 5);
  RunWith("Удвоить", other);
  EXPECT_EQ(other->Value("Итог").AsString(), "undefined:NaN:т");
}

TEST_F(JsExecutor, TopLevelReturnAndChosenProcedureGiveTheResult) {
  Macro("Итог", "return Аргументы.length * 10 + arguments[2];");
  EXPECT_EQ(exec->Exec(Full("Итог"), Variant::ArrayOf({0, 1, 2}), dravoRunNormal).AsInt(), 32);

  // The procedure of the chosen name gets the elements 1.. of the arguments.
  Macro("Экспорт", "var вызовов = 0;\nfunction Экспорт(п, к) { return п.Код + к; }");
  exec->Reset(Variant::ArrayOf({0, Variant(NewParams({{"Код", 7}})), 3}));
  exec->SetScript(kFolder, "Экспорт");
  exec->SelectScript("Экспорт");
  EXPECT_EQ(exec->Run(DravoRunModes[1]).AsInt(), 10);
  EXPECT_EQ(exec->Result().AsInt(), 10);

  // Without a function of that name the body alone runs.
  Macro("Тело", "Результат = 1;");
  Ptr<IVariables> vars = CoVariables::Create();
  exec->Reset(Variant::ArrayOf({0, Variant(vars)}));
  exec->SetScript(kFolder, "Тело");
  exec->SelectScript("Тело");
  EXPECT_TRUE(exec->Run(dravoRunNormal).IsEmpty());
  EXPECT_EQ(vars->Value("Результат").AsInt(), 1);
}

TEST_F(JsExecutor, ArgumentsChangedByTheScriptGoBackToTheCaller) {
  Macro("Сложить", "Аргументы[0] = Аргументы[1] + Аргументы[2]; Аргументы[2] = 'изменён';");
  exec->Reset(Variant::ArrayOf({0, 2, 3}));
  exec->SetScript(kFolder, "Сложить");
  exec->Run(dravoRunNormal);
  Variant args = exec->GetParams();
  EXPECT_EQ(args.At(0).AsInt(), 5);
  EXPECT_EQ(args.At(1).AsInt(), 2);
  EXPECT_EQ(args.At(2).AsString(), "изменён");
}

TEST_F(JsExecutor, ValuesCrossInBothDirectionsWithTheirKinds) {
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Пусто", Variant());
  vars->SetValue("Ничто", Variant::Null());
  vars->SetValue("Целое", 7);
  vars->SetValue("Большое", Variant(static_cast<long long>(1) << 40));
  vars->SetValue("Дробное", 2.5);
  vars->SetValue("Деньги", Variant::FromCurrency(12.34));
  vars->SetValue("Истина", true);
  vars->SetValue("Текст", "Строка ёЁ");
  vars->SetValue("Дата", Variant::FromDate(EncodeDateTime(2024, 3, 15, 10, 30, 0)));
  vars->SetValue("Массив", Variant::ArrayOf({1, "два", 3.5}, 1));
  Ptr<IParamValues> inner = NewParams({{"Ключ", "значение"}});
  vars->SetValue("Объект", Variant(inner));
  Macro("Виды",
        "Т = [typeof Пусто, Ничто === null, typeof Целое, typeof Большое, typeof Дробное, typeof Деньги,\n"
        "     typeof Истина, typeof Текст, Дата instanceof Date, Array.isArray(Массив), typeof Объект].join(',');\n"
        "Обратно = { Целое: Целое + 1, Большое: Большое * 2, Дробное: Дробное * 2, Деньги: Деньги, Истина: !Истина,\n"
        "  Текст: Текст + '!', Дата: new Date(Дата.getFullYear(), Дата.getMonth(), Дата.getDate() + 1, Дата.getHours(), Дата.getMinutes()),\n"
        "  Массив: Массив.concat([null]), Ничто: null, Пусто: undefined, Ключ: Объект.Ключ, День: Дата.getDate() };\n"
        "Тот = Объект; Новый = { а: 1, б: [1, 2] };");
  RunWith("Виды", vars);
  EXPECT_EQ(vars->Value("Т").AsString(),
            "undefined,true,number,number,number,number,boolean,string,true,true,object");

  Ptr<IParamValues> back = vars->Value("Обратно").AsItf<IParamValues>();
  ASSERT_TRUE(back);
  struct Case {
    const char* name;
    VarType type;
    Variant value;
  } cases[] = {
      {"Целое", VarType::Integer, 8},
      {"Большое", VarType::Integer, Variant(static_cast<long long>(1) << 41)},
      {"Дробное", VarType::Integer, 5},  // integral numbers come back as integers
      {"Деньги", VarType::Float, 12.34},
      {"Истина", VarType::Boolean, false},
      {"Текст", VarType::String, "Строка ёЁ!"},
      {"Ничто", VarType::Null, Variant::Null()},
      {"Пусто", VarType::Empty, Variant()},
      {"Ключ", VarType::String, "значение"},
      {"День", VarType::Integer, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant v = back->Get_Value(c.name);
    EXPECT_EQ(v.type(), c.type);
    EXPECT_TRUE(v == c.value) << v.AsString();
  }
  Variant date = back->Get_Value("Дата");
  ASSERT_EQ(date.type(), VarType::Date);
  EXPECT_DOUBLE_EQ(date.AsDate(), EncodeDateTime(2024, 3, 16, 10, 30, 0));
  Variant array = back->Get_Value("Массив");
  ASSERT_TRUE(array.IsArray());
  ASSERT_EQ(array.ArrayCount(), 4);
  EXPECT_EQ(array.At(array.ArrayLow() + 1).AsString(), "два");
  EXPECT_TRUE(array.At(array.ArrayLow() + 3).IsNull());

  // The same object comes back as itself; a plain object becomes a bag.
  EXPECT_EQ(vars->Value("Тот").InterfaceRaw(), static_cast<IInterface*>(inner.get()));
  Ptr<IParamValues> fresh = vars->Value("Новый").AsItf<IParamValues>();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->AsInteger("а"), 1);
  EXPECT_EQ(fresh->Get_Value("б").ArrayCount(), 2);
}

// An object of the system with Russian property names.
class TAccount : public TBaseObject {
 public:
  int MapPropName(const std::string& name) override {
    if (SameText(name, "Сумма")) return 100;
    if (SameText(name, "Владелец")) return 101;
    return TBaseObject::MapPropName(name);
  }
  Variant Get_PropValue(const std::string& name) override {
    switch (MapPropName(name)) {
      case 100: return sum;
      case 101: return owner;
      default: return TBaseObject::Get_PropValue(name);
    }
  }
  void Set_PropValue(const std::string& name, const Variant& value) override {
    switch (MapPropName(name)) {
      case 100: sum = value.AsDouble(); return;
      case 101: throw EIllegalArgumentException(this, "Set_PropValue", "Владелец только для чтения");
      default: TBaseObject::Set_PropValue(name, value);
    }
  }
  double sum = 10;
  std::string owner = "Иванов";
};

TEST_F(JsExecutor, PropertiesOfObjectsAreReadAndAssignedByTheirRussianNames) {
  auto account = Make<TAccount>();
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Счёт", Variant(Ptr<IObject>(account)));
  Macro("Счёт", "Счёт.СУММА = Счёт.сумма * 3;\nВладелец = Счёт.Владелец;\nЕсть = 'Сумма' in Счёт && !('Нет' in Счёт);");
  RunWith("Счёт", vars);
  EXPECT_DOUBLE_EQ(account->sum, 30);
  EXPECT_EQ(vars->Value("Владелец").AsString(), "Иванов");
  EXPECT_TRUE(vars->Value("Есть").AsBool());

  Macro("Запрет", "var x = 1;\n\nСчёт.Владелец = 'Петров';");
  try {
    RunWith("Запрет", vars);
    FAIL() << "no error";
  } catch (const EDravoScriptError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_NE(e.ScriptMessage().find("Владелец только для чтения"), std::string::npos) << e.what();
  }
}

// Answers "Результат" = "А" * 10.
class TTimesTen : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* p) override { p->Set_Value("Результат", Variant(p->AsInteger("А") * 10)); }
};

TEST_F(JsExecutor, ControllersReachedFromAScriptArePerformedWithABag) {
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Контроллер", Variant(Ptr<IController>(Make<TTimesTen>())));
  vars->SetValue("Набор", Variant(NewParams({{"А", 4}})));
  Macro("Вызов",
        "Первый = Контроллер.Выполнить({ А: 2 }).Результат;\n"
        "Контроллер.Perform(Набор);\n"
        "Второй = Набор.Результат;");
  RunWith("Вызов", vars);
  EXPECT_EQ(vars->Value("Первый").AsInt(), 20);
  EXPECT_EQ(vars->Value("Второй").AsInt(), 40);
  EXPECT_EQ(vars->Value("Набор").AsItf<IParamValues>()->AsInteger("Результат"), 40);
}

TEST_F(JsExecutor, ErrorsNameTheMacroAndTheLine) {
  struct Case {
    const char* name;
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"Бросает", "var a = 1;\n\nthrow new Error('плохо: ' + a);", 3, "плохо: 1"},
      {"Синтаксис", "var a = 1;\nvar b = ;", 2, "SyntaxError"},
      {"Нуль", "var a = null;\nvar b = 2;\nb = a.поле;", 3, "TypeError"},
      {"Вызов", "Функция();", 1, "\"Функция\" не является функцией"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Macro(c.name, c.text);
    Ptr<IVariables> vars = CoVariables::Create();
    try {
      RunWith(c.name, vars);
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptError& e) {
      EXPECT_EQ(e.ScriptPath(), Full(c.name));
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(e.ScriptMessage().find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(Full(c.name) + "\", строка " + std::to_string(c.line)), std::string::npos)
          << e.what();
    }
  }
  // The arguments are not written back from a failed run.
  Macro("Полсдела", "Аргументы[1] = 'изменён';\nthrow 'стоп';");
  exec->Reset(Variant::ArrayOf({0, "как был"}));
  exec->SetScript(kFolder, "Полсдела");
  EXPECT_THROW(exec->Run(dravoRunNormal), EDravoScriptError);
  EXPECT_EQ(exec->GetParams().At(1).AsString(), "как был");
}

TEST_F(JsExecutor, PathsOutsideTheRootAreRefusedAndNothingRuns) {
  Macro("Метка", "Аргументы[0] = 'запущен';");
  registry->WriteMacro("Чужое", "Метка", "Аргументы[0] = 'запущен';");
  for (const char* path : {"Толвар\\..\\Чужое\\Метка", "..\\Чужое\\Метка", "\\Толвар\\Макросы\\Метка",
                           "C:\\Толвар\\Макросы\\Метка", "Толвар/../Чужое/Метка", "Толвар\\.\\Макросы\\Метка"}) {
    SCOPED_TRACE(path);
    Variant args = Variant::ArrayOf({0});
    exec->Reset(args);
    EXPECT_THROW(exec->Exec(path, args, dravoRunNormal), EIllegalArgumentException);
    EXPECT_FALSE(IsSafeScriptName(path));
  }
  exec->Reset(Variant::ArrayOf({0}));
  exec->SetScript("Толвар\\..\\Чужое", "Метка");
  EXPECT_THROW(exec->Run(dravoRunNormal), EIllegalArgumentException);
  EXPECT_EQ(exec->GetParams().At(0).AsInt(), 0);
  EXPECT_TRUE(IsSafeScriptName(Full("Метка")));

  // A missing macro, and an item that is not a macro, are not found.
  registry->WriteString(kFolder, "Текст", "Аргументы[0] = 1;");
  EXPECT_THROW(exec->Exec(Full("Нет"), Variant(), dravoRunNormal), EDravoScriptNotFound);
  EXPECT_THROW(exec->Exec(Full("Текст"), Variant(), dravoRunNormal), EDravoScriptNotFound);
}

TEST_F(JsExecutor, ARunPastTheTimeLimitIsInterrupted) {
  auto control = exec.as<IDravoRunControl>();
  ASSERT_TRUE(control);
  EXPECT_EQ(control->TimeLimit(), kDefaultScriptTimeLimitMs);
  control->SetTimeLimit(200);
  Macro("Вечно", "Результат = 'начат';\nwhile (true) { try { } catch (e) { } }");
  Ptr<IVariables> vars = CoVariables::Create();
  const auto start = std::chrono::steady_clock::now();
  try {
    RunWith("Вечно", vars);
    FAIL() << "no error";
  } catch (const EDravoScriptInterrupted& e) {
    EXPECT_EQ(e.ScriptPath(), Full("Вечно"));
    EXPECT_NE(e.ScriptMessage().find("предел времени 200 мс"), std::string::npos) << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // The engine serves the next run normally.
  Macro("Быстро", "Результат = 'готово';");
  RunWith("Быстро", vars);
  EXPECT_EQ(vars->Value("Результат").AsString(), "готово");
}

TEST_F(JsExecutor, TheHostsCancelStopsARunOnAnotherThread) {
  Macro("Вечно", "for (;;) {}");
  // A cancel stops the runs going on: the host cancels until the run ends.
  std::atomic<bool> ended{false};
  std::thread canceller([this, &ended] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      exec.as<IDravoRunControl>()->Cancel();
    }
  });
  try {
    RunWith("Вечно", CoVariables::Create());
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptInterrupted& e) {
    EXPECT_NE(e.ScriptMessage().find("отмене"), std::string::npos) << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  ended = true;
  canceller.join();
}

// A text that closes the function it runs in would run at once, outside
// the time limit: it is refused before any of it runs.
TEST_F(JsExecutor, AMacroCannotLeaveItsFunction) {
  exec.as<IDravoRunControl>()->SetTimeLimit(200);
  const char* escapes[] = {
      "}).apply(__vt_scope, Аргументы); } }); this.сбежал = 1; while (true) {}\n"
      "(function (Аргументы, Параметры, __vt_scope, __vt_tail, __vt_tick) { with (__vt_scope) { return (function () {",
      "}}}); this.сбежал = 1; while (true) {} (function () {{{",
      "}); this.сбежал = 1; //",
      "} + (this.сбежал = 1) + function () {",
      "}, this.сбежал = 1, function () {",
      "return 1; }\n}) ; this.сбежал = 1; /*",
  };
  for (const char* text : escapes) {
    SCOPED_TRACE(text);
    Macro("Побег", text);
    try {
      RunWith("Побег", CoVariables::Create());
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptInterrupted& e) {
      ADD_FAILURE() << "ran until stopped: " << e.what();
    } catch (const EDravoScriptError& e) {
      EXPECT_EQ(e.ScriptPath(), Full("Побег"));
      EXPECT_NE(e.ScriptMessage().find("SyntaxError"), std::string::npos) << e.what();
    }
    Macro("Следы", "Т = typeof сбежал;");
    Ptr<IVariables> vars = CoVariables::Create();
    RunWith("Следы", vars);
    EXPECT_EQ(vars->Value("Т").AsString(), "undefined");
  }
  // The text given to the executor directly is held to the same rule.
  exec->Reset(Variant::ArrayOf({0}));
  exec->SetScriptText("}); this.сбежал = 1; (function () {");
  EXPECT_THROW(exec->Run(dravoRunNormal), EDravoScriptError);
}

// Catch and finally blocks get a mark the engine stops at; texts, patterns,
// comments, keys and members that read like such blocks keep their meaning.
TEST_F(JsExecutor, HandlerBlocksWorkAndLookAlikesStayAsWritten) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"try { throw 'x'; } catch (e) { Т = e; } finally { Т += '!'; }", "x!"},
      {"try { throw { m: 'y' }; } catch ({ m = ')' }) { Т = m; }", "y"},
      {"Т = 'try { } catch (e) { } finally { }';", "try { } catch (e) { } finally { }"},
      {"Т = \"catch(e){\\\" finally{\";", "catch(e){\" finally{"},
      {"Т = `catch (e) {${ 1 + 1 }} finally {`;", "catch (e) {2} finally {"},
      {"Т = `a${ `catch (x) {${ '}' }` }b`;", "acatch (x) {}b"},
      {"Т = /catch \\(e\\) \\{ [(]finally \\{/.source;", "catch \\(e\\) \\{ [(]finally \\{"},
      {"var a = 8, b = 2, c = 2; Т = a / b / c + ' catch (e) {';", "2 catch (e) {"},
      {"// catch (e) {\nТ = 'строка'; /* finally { */", "строка"},
      {"var o = { catch: 'к', finally: function () { return 'ф {'; } }; Т = o.catch + o.finally();", "кф {"},
      {"var o = { catch(e) { return e + '1'; } }; Т = o.catch('0');", "01"},
      {"var p = { finally: function (f) { return f(); } }; Т = p.finally(function () { return 'п'; });", "п"},
      {"var i = 0; i++ / 1; Т = String(i) + /catch(e){/.test('catche{');", "1true"},
      {"if (true) /'/.test(\"'\"); try { throw 'а'; } catch (e) { Т = e; }", "а"},
      {"var o = { return: 4 }; Т = o.return / 2 + ' catch (e) {';", "2 catch (e) {"},
      // Code made at run time works as written, its handlers marked too.
      {"Т = eval('1 + 2') + new Function('a', 'b', 'return a * b')(2, 3);", "9"},
      {"Т = eval(\"try { throw 1; } catch (e) { 'п' + e; } finally { 0; }\");", "п1"},
      {"Т = '' + (function () {}).constructor('return eval(\"2 * 4\")')() + (0, eval)(5);", "85"},
      {"Т = [Function.prototype.constructor === Function, (() => 1) instanceof Function].join();", "true,true"},
      {"var G = Object.getPrototypeOf(function* () {}).constructor; Т = [...G('yield 1; yield 2')()].join();",
       "1,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Macro("Похожее", c.text);
    Ptr<IVariables> vars = CoVariables::Create();
    try {
      RunWith("Похожее", vars);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(vars->Value("Т").AsString(), c.expected);
  }
  // A text that would make the scan take a handler for a regular expression
  // (the engine reads "{} / 1" as a division) is refused, not run unmarked.
  Macro("Прячет",
        "var x = {} / 1; function f(n) { try { return f(n + 1); } catch (e) { return f(n + 1); } } /x/;\n"
        "Т = f(0);");
  try {
    RunWith("Прячет", CoVariables::Create());
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptInterrupted& e) {
    ADD_FAILURE() << "ran: " << e.what();
  } catch (const EDravoScriptError& e) {
    EXPECT_EQ(e.Line(), 1);
    EXPECT_NE(e.ScriptMessage().find("неоднозначен"), std::string::npos) << e.what();
  }
  // Many handlers: all are checked together and the text runs; one hidden
  // among them is refused with its line.
  std::string many = "var n = 0;\n";
  for (int i = 0; i < 1000; ++i) many += "try { n++; throw 1; } catch (e) { n++; } finally { n++; }\n";
  Macro("Много", many + "Т = n;");
  Ptr<IVariables> vars = CoVariables::Create();
  RunWith("Много", vars);
  EXPECT_EQ(vars->Value("Т").AsInt(), 3000);
  Macro("ПрячетСреди", many + "var x = {} / 1; try { } catch (e) { } /x/;\nТ = n;");
  try {
    RunWith("ПрячетСреди", CoVariables::Create());
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptError& e) {
    EXPECT_EQ(e.Line(), 1002);
    EXPECT_NE(e.ScriptMessage().find("неоднозначен"), std::string::npos) << e.what();
  }
}

// A handler that goes straight back into the recursion that failed: the
// time limit, the executor's cancel and the host's cancel all stop it.
TEST_F(JsExecutor, RetryingHandlersAreStoppedLikeAnyRun) {
  Macro("Повтор",
        "function f(n) { try { return f(n + 1) + 1; } catch (e) { return f(n + 1); } }\n"
        "Результат = f(0);");
  Macro("ПовторЧерезFinally",
        "function g(n) { try { return g(n + 1); } finally { g(n + 1); } }\n"
        "Результат = g(0);");
  // The same made as the script runs.
  const std::string retry = "(function f(n) { try { return f(n + 1) + 1; } catch (e) { return f(n + 1); } })";
  Macro("ПовторЧерезEval", "Результат = eval('" + retry + "')(0);");
  Macro("ПовторЧерезFunction", "Результат = new Function('return " + retry + "(0)')();");
  Macro("ПовторЧерезКонструктор", "Результат = (() => 0).constructor('n', 'return " + retry + "(n)')(0);");
  Macro("ПовторЧерезВложенныйEval", "Результат = (0, eval)(\"eval('" + retry + "')\")(0);");
  auto control = exec.as<IDravoRunControl>();
  for (const char* name : {"Повтор", "ПовторЧерезFinally", "ПовторЧерезEval", "ПовторЧерезFunction",
                           "ПовторЧерезКонструктор", "ПовторЧерезВложенныйEval"}) {
    SCOPED_TRACE(name);
    control->SetTimeLimit(200);
    try {
      RunWith(name, CoVariables::Create());
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptInterrupted& e) {
      EXPECT_NE(e.ScriptMessage().find("предел времени 200 мс"), std::string::npos) << e.what();
    }

    control->SetTimeLimit(0);
    for (bool host : {false, true}) {
      std::atomic<bool> ended{false};
      std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (host) RequestScriptCancel();
        while (!ended) {
          if (!host) control->Cancel();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
      Ptr<IVariables> vars = CoVariables::Create();
      try {
        RunWith(name, vars);
        ADD_FAILURE() << "no error";
      } catch (const EDravoScriptInterrupted& e) {
        EXPECT_NE(e.ScriptMessage().find("отмене"), std::string::npos) << e.what();
      }
      ended = true;
      canceller.join();
      EXPECT_FALSE(vars->Has("Результат"));
      ResetScriptCancel();
    }
  }
}

// Code made at run time passes the checks of a script's text: brackets
// nested too deep (the engine's parsers would overflow the native stack)
// and handlers in a constructor's parameters are refused in one error.
TEST_F(JsExecutor, CodeMadeAtRunTimeIsCheckedAsTheText) {
  const std::string deep = "'(' .repeat(100000) + ')'.repeat(100000)";
  const struct {
    std::string text, expected;
  } cases[] = {
      {"eval(" + deep + ");", "вложены глубже"},
      {"eval('/' + " + deep + " + '/');", "вложены глубже"},
      {"new Function('return ' + " + deep + ");", "вложены глубже"},
      {"new Function('a = function () { try { } catch (e) { } }', 'return a');", "catch и finally"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Macro("Порождает", c.text);
    try {
      RunWith("Порождает", CoVariables::Create());
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptInterrupted& e) {
      ADD_FAILURE() << e.what();
    } catch (const EDravoScriptError& e) {
      EXPECT_NE(e.ScriptMessage().find("SyntaxError"), std::string::npos) << e.what();
      EXPECT_NE(e.ScriptMessage().find(c.expected), std::string::npos) << e.what();
    }
  }
}

// A run that builds data past the memory limit is stopped with one error;
// the next run has the whole limit again.
TEST_F(JsExecutor, ARunPastTheMemoryLimitIsStopped) {
  SetScriptMemoryLimitMb(64);
  Macro("Копит", "var a = []; for (;;) a.push(new Array(1 << 16).fill(a.length));");
  Macro("Мало", "Результат = new Array(1000).fill(1).length;");
  try {
    RunWith("Копит", CoVariables::Create());
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptInterrupted& e) {
    EXPECT_NE(e.ScriptMessage().find("превышен предел памяти 64 МБ"), std::string::npos) << e.what();
  }
  Ptr<IVariables> vars = CoVariables::Create();
  RunWith("Мало", vars);
  EXPECT_EQ(vars->Value("Результат").AsInt(), 1000);
  SetScriptMemoryLimitMb(0);
  EXPECT_EQ(ScriptMemoryLimitMb(), kDefaultScriptMemoryLimitMb);
}

// The host's cancel holds until the process ends: a run it finds going on,
// or one that starts later, never ends as a success and writes nothing back.
TEST_F(JsExecutor, AfterTheHostsCancelNoRunSucceeds) {
  Macro("Коротко", "Аргументы[0] = 'изменён';\nРезультат = 1;");
  RequestScriptCancel();
  Variant args = Variant::ArrayOf({"как был", Variant(Ptr<IVariables>(CoVariables::Create()))});
  exec->Reset(args);
  exec->SetScript(kFolder, "Коротко");
  EXPECT_THROW(exec->Run(dravoRunNormal), EDravoScriptInterrupted);
  EXPECT_EQ(exec->GetParams().At(0).AsString(), "как был");
  ResetScriptCancel();
  exec->Run(dravoRunNormal);
  EXPECT_EQ(exec->GetParams().At(0).AsString(), "изменён");
}

// Performs the macro "Сам" again with the same variables.
class TRunAgain : public TBaseObject, public virtual IController {
 public:
  TRunAgain(Ptr<IDravoScriptExecutor2> exec, std::string full) : exec_(std::move(exec)), full_(std::move(full)) {}
  void Perform(IParamValues* p) override {
    exec_->Exec(full_, Variant::ArrayOf({0, p->Get_Value("Переменные")}), dravoRunNormal);
  }

 private:
  Ptr<IDravoScriptExecutor2> exec_;
  std::string full_;
};

TEST_F(JsExecutor, RunsNestedTooDeeplyEndInAnError) {
  Macro("Сам", "Глубина = (Глубина || 0) + 1;\nКонтроллер.Выполнить({ Переменные: Параметры });");
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Контроллер", Variant(Ptr<IController>(Make<TRunAgain>(exec, Full("Сам")))));
  vars->SetValue("Переменные", Variant(vars));
  try {
    RunWith("Сам", vars);
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptError& e) {
    // Told once, as where it arose, not once for every run above it.
    EXPECT_EQ(e.ScriptPath(), Full("Сам"));
    EXPECT_EQ(e.ScriptMessage(), "скрипты вложены глубже 32 уровней (скрипт или контроллер вызывает сам себя?)");
  }
  EXPECT_EQ(vars->Value("Глубина").AsInt(), 32);
  vars->SetValue("Переменные", Variant());  // the variables held themselves

  // The engine serves the next run normally.
  Macro("Быстро", "Результат = 'готово';");
  Ptr<IVariables> next = CoVariables::Create();
  RunWith("Быстро", next);
  EXPECT_EQ(next->Value("Результат").AsString(), "готово");
}

// One-line macros whose built-ins would recurse in native code past the
// native stack (a self-delegating generator, an array nested a hundred
// thousand deep, a hundred thousand nested groups) fail with the engine's own error
// in one line; what stays within bounds works as before.
TEST_F(JsExecutor, NativelyRecursiveBuiltInsEndInAnErrorNotACrash) {
  const std::string groups = "var s = '('.repeat(100000) + ')'.repeat(100000); ";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"function* g(){ yield* g(); } g().next();", "RangeError"},
      {"function* g(){ for (const x of g()) yield x; } for (const y of g()) {}", "RangeError"},
      {"(function () { var a = []; for (var i = 0; i < 100000; ++i) a = [a]; String(a); })();", "RangeError"},
      {groups + "new RegExp(s);", "SyntaxError"},
      {groups + "RegExp(s);", "SyntaxError"},
      {groups + "'x'.match(s);", "SyntaxError"},
      {"var r = /" + std::string(100000, '(') + std::string(100000, ')') + "/;", "SyntaxError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Macro("Глубоко", c.text);
    try {
      RunWith("Глубоко", CoVariables::Create());
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptError& e) {
      EXPECT_NE(e.ScriptMessage().find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
  }
  Macro("Можно",
        "function* g(n) { if (n) yield* g(n - 1); yield n; }\n"
        "var a = [1]; for (var i = 0; i < 50; ++i) a = [a, 2];\n"
        "class R extends RegExp {}\n"
        "Результат = [[...g(100)].length, String(a).length, new RegExp('(a)').exec('a')[1], /x/ instanceof RegExp,\n"
        "  RegExp('y', 'g').flags, new R('q').test('q'), 'aXb'.split(/x/i).join('-')].join(' ');");
  Ptr<IVariables> vars = CoVariables::Create();
  RunWith("Можно", vars);
  EXPECT_EQ(vars->Value("Результат").AsString(), "101 101 a true g true a-b");
}

// Reads "А" of the variables it holds, sets "Б" to ten times it, removes
// "В" and adds "Г"; or, given "Раз" in its bag, fails after changing them.
class TTouchVariables : public TBaseObject, public virtual IController {
 public:
  explicit TTouchVariables(IVariables* vars) : vars_(vars) {}
  void Perform(IParamValues* p) override {
    seen.push_back(vars_->Value("А").AsInt());
    vars_->SetValue("Б", Variant(vars_->Value("А").AsInt() * 10));
    vars_->Remove("В");
    vars_->SetValue("Г", "новое");
    if (p && p->CheckValue("Раз")) throw Exception("контроллер не справился");
  }
  std::vector<int> seen;

 private:
  IVariables* vars_;  // the test keeps them
};

// The script and the host see each other's changes of the bag at every
// call of the host in between, whatever the case of the names.
TEST_F(JsExecutor, TheScriptAndTheHostSeeEachOthersChangesOfTheBag) {
  Ptr<IVariables> vars = CoVariables::Create();
  auto touch = Make<TTouchVariables>(vars.get());
  vars->SetValue("Контроллер", Variant(Ptr<IController>(touch)));
  Macro("Обмен",
        "А = 4;\n"
        "Контроллер.Выполнить();\n"
        "var т = [Б, typeof В, Г, 'В' in Параметры].join(',');\n"
        "а = 6; Б = 'скрипт';\n"
        "Контроллер.Выполнить();\n"
        "т += ';' + [А, Б, typeof В].join(',');\n"
        "б = 1; т += ';' + Б;\n"
        "В = 'снова'; Параметры.Г = 'через объект'; т += ';' + Г;\n"
        "Итог = т;");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    touch->seen.clear();
    vars->SetValue("А", 1);
    vars->SetValue("Б", 2);
    vars->SetValue("В", 3);
    vars->Remove("Г");
    RunWith("Обмен", vars);
    EXPECT_EQ(touch->seen, (std::vector<int>{4, 6}));
    EXPECT_EQ(vars->Value("Итог").AsString(), "40,undefined,новое,false;6,60,undefined;1;через объект");
    EXPECT_EQ(vars->Value("А").AsInt(), 6);
    EXPECT_EQ(vars->Value("Б").AsInt(), 1);
    EXPECT_EQ(vars->Value("В").AsString(), "снова");
    EXPECT_EQ(vars->Value("Г").AsString(), "через объект");
  }

  // A bag as the scope, changed by the script and through "Параметры".
  Ptr<IParamValues> bag = NewParams({{"Х", 1}, {"Дробь", 2.5}, {"Текст", "а"}});
  Macro("Бак", "Х = Х + 1; Параметры.Х = Х * 10; Дробь = Х + Дробь; Текст += Параметры.Текст + Х;");
  exec->Exec(Full("Бак"), Variant::ArrayOf({0, Variant(bag)}), dravoRunNormal);
  EXPECT_EQ(bag->AsInteger("Х"), 20);
  EXPECT_DOUBLE_EQ(bag->AsFloat("Дробь"), 22.5);
  EXPECT_EQ(bag->AsString("Текст"), "аа20");

  // Functions and objects assigned to entries, and entries deleted.
  Ptr<IVariables> other = CoVariables::Create();
  other->SetValue("Ф", 1);
  other->SetValue("О", 2);
  other->SetValue("У", 3);
  Macro("Виды", "Ф = function () { return 'ф'; }; О = { к: 5 }; delete У;\n"
                "Итог = [Ф(), О.к, У, Параметры.Ф, typeof Параметры.О].join(',');");
  RunWith("Виды", other);
  EXPECT_EQ(other->Value("Итог").AsString(), "ф,5,3,1,object");

  // The scope's own bag read through "Параметры" gives what the script
  // assigned, under any case of the name and for every kind of value; the
  // run's own names are no entries of the scope.
  Ptr<IVariables> kinds = CoVariables::Create();
  kinds->SetValue("Ч", 1);
  kinds->SetValue("Н", 2);
  kinds->SetValue("С", "с");
  Macro("Через", "Ч = Ч + 1; Н = null; С = undefined; var т = [Параметры.Ч, Параметры.ч, Параметры.Н, typeof Параметры.С];\n"
                 "for (var к in this) т.push(к); Итог = т.join(',');");
  RunWith("Через", kinds);
  EXPECT_EQ(kinds->Value("Итог").AsString(), "2,2,,undefined,Ч,Н,С");
  EXPECT_EQ(kinds->Value("Ч").AsInt(), 2);
  EXPECT_EQ(other->Value("Ф").AsInt(), 1);
  EXPECT_EQ(other->Value("О").AsItf<IParamValues>()->AsInteger("к"), 5);
  EXPECT_EQ(other->Value("У").AsInt(), 3);
}

// A text naming nothing but entries of its bag (besides its own
// declarations and the engine's globals) reads and assigns them as any
// other: functions stay its own, objects become the bag's, what it assigned
// before an error or a stop reaches the bag, over lists of names in any
// order.
TEST_F(JsExecutor, ATextNamingOnlyItsEntriesWorksOnThemAsOnAnyScope) {
  Macro("Формула", "var к = 0; for (var i = 0; i < Круги; ++i) к += Б * i;\nИтог = А + к; Текст = 'н' + Итог; Б = 0.5;");
  for (int round = 0; round < 2; ++round) {
    Ptr<IVariables> vars = CoVariables::Create();
    if (round == 1) vars->SetValue("Текст", "");
    vars->SetValue("Б", 2.5);
    vars->SetValue("А", 1);
    vars->SetValue("Круги", 3);
    vars->SetValue("Итог", 0);
    if (round == 0) vars->SetValue("Текст", "");
    RunWith("Формула", vars);
    RunWith("Формула", vars);
    EXPECT_EQ(vars->Value("Итог").type(), VarType::Float);
    EXPECT_DOUBLE_EQ(vars->Value("Итог").AsDouble(), 2.5);
    EXPECT_EQ(vars->Value("Текст").AsString(), "н2.5");
    EXPECT_DOUBLE_EQ(vars->Value("Б").AsDouble(), 0.5);
    EXPECT_FALSE(vars->Has("к"));
    EXPECT_FALSE(vars->Has("i"));
  }

  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Ф", 1);
  vars->SetValue("О", 2);
  vars->SetValue("Итог", "");
  Macro("Виды", "Ф = function () { return 'ф'; }; О = { 'к': 5 };\nИтог = Ф() + О.к;");
  RunWith("Виды", vars);
  EXPECT_EQ(vars->Value("Итог").AsString(), "ф5");
  EXPECT_EQ(vars->Value("Ф").AsInt(), 1);
  EXPECT_EQ(vars->Value("О").AsItf<IParamValues>()->AsInteger("к"), 5);

  vars->SetValue("А", 1);
  Macro("Ошибка", "Итог = 'до';\nА = undefined.поле;");
  try {
    RunWith("Ошибка", vars);
    ADD_FAILURE() << "no error";
  } catch (const EDravoScriptError& e) {
    EXPECT_EQ(e.Line(), 2) << e.what();
  }
  EXPECT_EQ(vars->Value("Итог").AsString(), "до");
  EXPECT_EQ(vars->Value("А").AsInt(), 1);

  // A directive opening the text holds for it; a function it declares is
  // there before its declaration.
  Macro("Строго", "/* строгий */ 'use strict';\nИтог = 'до'; А = вперёд(); var о = Object.freeze({});\n"
                  "о.к = 2;\nИтог = 'после';\nfunction вперёд() { return 3; }");
  Macro("Нестрого", "Итог = 'до'; А = вперёд(); var о = Object.freeze({});\n"
                    "о.к = 2;\nИтог = 'после';\nfunction вперёд() { return 4; }");
  for (int round = 0; round < 2; ++round) {
    try {
      RunWith("Строго", vars);
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptError& e) {
      EXPECT_EQ(e.Line(), 3) << e.what();
    }
    EXPECT_EQ(vars->Value("Итог").AsString(), "до");
    EXPECT_EQ(vars->Value("А").AsInt(), 3);
    RunWith("Нестрого", vars);
    EXPECT_EQ(vars->Value("Итог").AsString(), "после");
    EXPECT_EQ(vars->Value("А").AsInt(), 4);
  }

  exec.as<IDravoRunControl>()->SetTimeLimit(200);
  Macro("Вечно", "Итог = 'начат'; А = 8;\nwhile (true) { А = А + 1; }");
  EXPECT_THROW(RunWith("Вечно", vars), EDravoScriptInterrupted);
  EXPECT_EQ(vars->Value("Итог").AsString(), "начат");
  EXPECT_GT(vars->Value("А").AsInt(), 8);
}

// A text that reads and assigns the bag's entries through "Параметры" as
// well as by their names gives what the same text gives when it reaches
// them through its scope ("this" named keeps the text on its scope):
// values assigned either way, objects and functions assigned through the
// bag's object, entries of another case and entries the bag lacks, a call
// of the host in between that changes the bag.
TEST_F(JsExecutor, MembersOfParametersReadTheSameWithAndWithoutTheScope) {
  const std::vector<std::string> texts = {
      "for (var i = 0; i < Круги; ++i) Итог = Параметры.А + Б + i;",
      "Параметры.А = Параметры.А * 2; Итог = Параметры.А + Б; Б = 'б' + Параметры.А;",
      "Параметры.А = { к: 5 }; Итог = typeof Параметры.А + Параметры.А.к; Параметры.А.к = 7; Б = Параметры.А.к;",
      "Параметры.А = function () { return 1; }; Итог = typeof Параметры.А; Б = Параметры.Нет;",
      "Итог = [Параметры.а, Параметры.Нет, Б].join(',');",
      "Б = { м: 1 }; Параметры.А = { к: 2 }; Б.м = 3; Итог = Б.м + Параметры.А.к; Б = 4; Параметры.А = 'т';",
      "Параметры.Контроллер.Выполнить(); Итог = [Параметры.А, Параметры.Б, Параметры.В, Параметры.Г].join(',');",
      "Параметры.А = null; Итог = [Параметры.А === null, Б].join(','); Параметры.Б = undefined;",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> seen;
    for (const std::string& form : {text, text + "\nvoid this;"}) {
      Ptr<IVariables> vars = CoVariables::Create();
      auto touch = Make<TTouchVariables>(vars.get());
      vars->SetValue("Контроллер", Variant(Ptr<IController>(touch)));
      vars->SetValue("А", 3);
      vars->SetValue("Б", 2.5);
      vars->SetValue("В", 1);
      vars->SetValue("Круги", 4);
      vars->SetValue("Итог", "");
      Macro("Члены", form);
      for (int round = 0; round < 2; ++round) RunWith("Члены", vars);
      std::string shown;
      for (const char* name : {"А", "Б", "В", "Г", "Итог"}) {
        const Variant v = vars->Value(name);
        shown += std::string(name) + "=" + (v.IsInterface() ? "объект" : v.AsString()) + ";";
        if (auto bag = v.IsInterface() ? v.AsItf<IParamValues>() : nullptr)
          for (const std::string& n : bag->GetNames()) shown += n + ":" + bag->Get_Value(n).AsString() + ";";
      }
      seen.push_back(shown);
    }
    EXPECT_EQ(seen[0], seen[1]);
  }
}

// Entries named like the engine's globals or the run's own names do not
// hide them, and names differing only in case are one entry.
TEST_F(JsExecutor, EntriesNamedLikeGlobalsOrTheRunsOwnNamesHideNothing) {
  Ptr<IVariables> vars = CoVariables::Create();
  for (const char* name : {"Math", "toString", "__proto__", "Аргументы", "Параметры", "__vt_scope", "undefined"})
    vars->SetValue(name, 5);
  vars->SetValue("Сумма", 1);
  Macro("Имена",
        "Т = [Math.max(1, 2), typeof toString, Аргументы.length, Параметры === Аргументы[1], typeof undefined,\n"
        "     СУММА, Параметры.Math].join(',');\n"
        "сумма = сумма + 1; Т += ',' + Сумма;");
  RunWith("Имена", vars);
  EXPECT_EQ(vars->Value("Т").AsString(), "2,function,2,true,undefined,1,5,2");
  EXPECT_EQ(vars->Value("Сумма").AsInt(), 2);
  EXPECT_EQ(vars->Value("Math").AsInt(), 5);
}

// A run that fails or is stopped leaves the bag with what the script
// assigned before, also where the host failed after changing the bag.
TEST_F(JsExecutor, AFailedOrStoppedRunLeavesTheEntriesItAssigned) {
  Ptr<IVariables> vars = CoVariables::Create();
  auto touch = Make<TTouchVariables>(vars.get());
  vars->SetValue("Контроллер", Variant(Ptr<IController>(touch)));
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"Бросает", "А = 7; Б = 'до';\nthrow new Error('стоп');", "стоп"},
      {"ХостПадает", "А = 7;\nКонтроллер.Выполнить({ Раз: 1 });", "контроллер не справился"},
      {"ПослеХоста",
       "А = 7;\ntry { Контроллер.Выполнить({ Раз: 1 }); } catch (e) { Б = Б + 1; Г += '!'; }\nthrow 'стоп';", "стоп"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vars->SetValue("А", 1);
    vars->SetValue("Б", 2);
    vars->SetValue("В", 3);
    vars->Remove("Г");
    Macro(c.name, c.text);
    try {
      RunWith(c.name, vars);
      ADD_FAILURE() << "no error";
    } catch (const EDravoScriptError& e) {
      EXPECT_NE(e.ScriptMessage().find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(vars->Value("А").AsInt(), 7);
  }
  EXPECT_EQ(vars->Value("Б").AsInt(), 71);
  EXPECT_EQ(vars->Value("Г").AsString(), "новое!");
  EXPECT_FALSE(vars->Has("В"));

  exec.as<IDravoRunControl>()->SetTimeLimit(200);
  Macro("Вечно", "Результат = 'начат'; А = 8;\nwhile (true) { А = А + 1; }");
  EXPECT_THROW(RunWith("Вечно", vars), EDravoScriptInterrupted);
  EXPECT_EQ(vars->Value("Результат").AsString(), "начат");
  EXPECT_GT(vars->Value("А").AsInt(), 8);
}

// A run nested in a host call of another over the same variables sees what
// the outer one assigned, and the outer one sees its changes afterwards.
TEST_F(JsExecutor, NestedRunsOverOneBagSeeEachOthersEntries) {
  Macro("Внешний", "Шаг = 1; Слой = 'внешний';\nКонтроллер.Выполнить({ Переменные: Параметры });\nИтог = Шаг + ',' + Слой + ',' + Внутри;");
  Macro("Внутренний", "Внутри = Шаг + ':' + Слой; Шаг = Шаг + 1; Слой = 'внутренний';");
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Контроллер", Variant(Ptr<IController>(Make<TRunAgain>(exec, Full("Внутренний")))));
  vars->SetValue("Шаг", 0);
  vars->SetValue("Слой", "");
  vars->SetValue("Внутри", "");
  RunWith("Внешний", vars);
  EXPECT_EQ(vars->Value("Итог").AsString(), "2,внутренний,1:внешний");
  EXPECT_EQ(vars->Value("Шаг").AsInt(), 2);
}

TEST_F(JsExecutor, ScriptsGetNoFileProcessOrNetworkAccessAndLeaveNoGlobals) {
  Macro("Окружение",
        "Т = [typeof require, typeof XMLHttpRequest, typeof Qt, typeof print, typeof console, typeof process,\n"
        "     typeof fetch, typeof WebSocket, typeof importScripts, typeof load].join(',');\n"
        "утечка = 1; this.тоже = 2;");
  Ptr<IVariables> vars = CoVariables::Create();
  RunWith("Окружение", vars);
  EXPECT_EQ(vars->Value("Т").AsString(),
            "undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined");
  EXPECT_EQ(vars->Value("утечка").AsInt(), 1);  // undeclared names land in the bag

  Macro("Следом", "Т = typeof утечка + ',' + typeof тоже;");
  Ptr<IVariables> other = CoVariables::Create();
  RunWith("Следом", other);
  EXPECT_EQ(other->Value("Т").AsString(), "undefined,undefined");

  // A module import is no statement of a script.
  Macro("Импорт", "import('/etc/passwd');");
  EXPECT_THROW(RunWith("Импорт", CoVariables::Create()), EDravoScriptError);
}

TEST_F(JsExecutor, RoutinesStayFirstAndTextsRun) {
  Macro("Двойник", "Аргументы[0] = 'макрос';");
  exec->RegisterRoutine(Full("Двойник"), [](Variant& args) {
    args.SetAt(0, Variant("процедура"));
    return Variant();
  });
  exec->Reset(Variant::ArrayOf({0}));
  exec->SetScript(kFolder, "Двойник");
  exec->Run(dravoRunNormal);
  EXPECT_EQ(exec->GetParams().At(0).AsString(), "процедура");

  exec->Reset(Variant::ArrayOf({0, 20}));
  exec->SetScriptText("Аргументы[0] = Аргументы[1] + 1;\nreturn 'ok';");
  EXPECT_EQ(exec->Run(dravoRunNormal).AsString(), "ok");
  EXPECT_EQ(exec->GetParams().At(0).AsInt(), 21);
}

TEST_F(JsExecutor, EachThreadRunsOnItsOwnEngine) {
  Macro("Счёт", "var s = 0; for (var i = 0; i < 1000; ++i) s += i; Результат = s + Сдвиг;");
  std::vector<std::thread> threads;
  std::vector<long long> results(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      auto own = NewJsScriptExecutor(registry);
      for (int k = 0; k < 20; ++k) {
        Ptr<IVariables> vars = CoVariables::Create();
        vars->SetValue("Сдвиг", t);
        own->Exec(Full("Счёт"), Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
        results[static_cast<std::size_t>(t)] = vars->Value("Результат").AsInt64();
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(results[static_cast<std::size_t>(t)], 499500 + t);
}

TEST_F(JsExecutor, OneExecutorServesSeveralThreadsAtOnce) {
  Macro("Поток", "var s = 0; for (var i = 0; i < 2000; ++i) s += i; Результат = s + Сдвиг;");
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 50; ++k) {
        Ptr<IVariables> vars = CoVariables::Create();
        vars->SetValue("Сдвиг", t);
        exec->Exec(Full("Поток"), Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
        if (vars->Value("Результат").AsInt64() != 1999000 + t) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(exec.as<IDravoScriptJournal>()->Runs().size(), 200u);
}

// How the listeners of layer events call the executor: the arguments set
// first, the macro chosen by folder and name, its procedure by name, the
// result read afterwards.
TEST_F(JsExecutor, ListenersReadTheObjectTheProcedureAnswers) {
  Macro("ОбработкаОграничений",
        "function ОбработкаОграничений(параметры, конструктор, режим) {\n"
        "  if (режим !== 2) return null;\n"
        "  return { Поле: параметры.Поле, Операция: '=', Значение: конструктор.Значение };\n"
        "}");
  Ptr<IParamValues> params = NewParams({{"Поле", "Код"}});
  Ptr<IParamValues> constructor = NewParams({{"Значение", 7}});
  exec->Reset(Variant());
  exec->SetParams(Variant::ArrayOf({0, Variant(params), Variant(constructor), 2}));
  exec->SetScript(kFolder, "ОбработкаОграничений");
  exec->SelectScript("ОбработкаОграничений");
  exec->Run(DravoRunModes[1]);
  Ptr<IParamValues> condition = exec->Result().AsItf<IParamValues>();
  ASSERT_TRUE(condition);
  EXPECT_EQ(condition->AsString("Поле"), "Код");
  EXPECT_EQ(condition->AsInteger("Значение"), 7);

  exec->SetParams(Variant::ArrayOf({0, Variant(params), Variant(constructor), 1}));
  EXPECT_TRUE(exec->Run(DravoRunModes[1]).IsNull());
  ASSERT_FALSE(exec.as<IDravoScriptJournal>()->Runs().empty());
  EXPECT_EQ(exec.as<IDravoScriptJournal>()->Runs().back().script, Full("ОбработкаОграничений"));
}

TEST(ProjectScriptExecutor, TheProjectsExecutorRunsTheProjectsRegistryMacros) {
  Ptr<IDravoScriptExecutor2> made = NewDravoScriptExecutor();
  ASSERT_TRUE(made.as<IDravoMacroSource>()) << "the platform's executor is the JavaScript one";
  Ptr<IRegistry> registry = NewRegistry();
  registry->WriteMacro("Толвар\\Сценарии", "Привет", "return 'Привет, ' + Аргументы[1];");
  made.as<IDravoMacroSource>()->SetRegistry(registry);
  EXPECT_EQ(made->Exec("Толвар\\Сценарии\\Привет", Variant::ArrayOf({0, "мир"}), dravoRunNormal).AsString(),
            "Привет, мир");
}

}  // namespace
}  // namespace vt
