/*
 * Checks the caller that stands between an event and a controller. It parses a mapping text into
 * items, builds a bag for the callee from the named sources, performs the callee, and then writes
 * the mapped answers back. Conditions are compiled by a controller looked up in the registry and
 * decide whether the callee runs. Subclasses can replace the bag, the sources and the conversion
 * of values. The last tests attach a caller to an event through a connection and copy a
 * connection's definition.
 */
#include <gtest/gtest.h>

#include "ItfTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/ControllerCaller.h"

namespace vt::test {
namespace {

// ---- mapping texts ----

struct MappingCase {
  const char* text;
  const char* param;
  int direction;
  // Text before the first colon, or empty when the item has no colon.
  const char* sourceName;
  // The key or literal within the source: everything after the first colon, or the whole right
  // side when there is none.
  const char* sourceString;
};

// GoogleTest finds this function by argument type and prints the mapping text for a parameter,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.text; }
class MappingText : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingText, ParsesOneItem) {
  const auto& c = GetParam();
  auto list = ParseParamsMapping(c.text);
  ASSERT_EQ(list->Count(), 1) << c.text;
  auto m = list->Get(0).AsItf<ICallerParamMappingDef>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Get_ParamName(), c.param);
  EXPECT_EQ(m->Get_Direction(), c.direction);
  EXPECT_EQ(m->Get_SourceName(), c.sourceName);
  EXPECT_EQ(m->Get_SourceString(), c.sourceString);
  // The converter stays empty for an item parsed from these texts; a later test sets one through
  // the constructor.
  EXPECT_EQ(m->Get_Converter(), "");
}

// "<" and "=" both mean input, ">" output and "<>" both ways. Only the first colon divides, so
// "Константа:Платформа.Разработка.Путь:2" keeps its ":2" in the source string. Blanks around the
// parts are trimmed, and an empty string after the colon is accepted.
INSTANTIATE_TEST_SUITE_P(
    Items, MappingText,
    ::testing::Values(MappingCase{"Справочник<Параметры:СлойСправочника", "Справочник", mdIn, "Параметры", "СлойСправочника"},
                      MappingCase{"ИмяСобытия=Константа:РедактироватьПоКлику", "ИмяСобытия", mdIn, "Константа",
                                  "РедактироватьПоКлику"},
                      MappingCase{"Результат>Параметры:Результат", "Результат", mdOut, "Параметры", "Результат"},
                      MappingCase{"Значение<>Параметры:Значение", "Значение", mdInOut, "Параметры", "Значение"},
                      MappingCase{"Путь<Константа:Платформа.Разработка.Путь:2", "Путь", mdIn, "Константа",
                                  "Платформа.Разработка.Путь:2"},
                      MappingCase{" Мастер < Контейнер:Мастер ", "Мастер", mdIn, "Контейнер", "Мастер"},
                      MappingCase{"Объект<Владелец", "Объект", mdIn, "", "Владелец"},
                      MappingCase{"Пусто<Константа:", "Пусто", mdIn, "Константа", ""}));

TEST(MappingTextList, KeepsItemOrderAndSkipsBlankItems) {
  // Two real items, one blank between commas and a trailing comma: the count must be 2.
  auto list = ParseParamsMapping("Параметр<Параметры:Параметр, ,Значение>Параметры:Значение,");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0).AsItf<ICallerParamMappingDef>()->Get_ParamName(), "Параметр");
  EXPECT_EQ(list->Get(1).AsItf<ICallerParamMappingDef>()->Get_ParamName(), "Значение");
  EXPECT_EQ(ParseParamsMapping("")->Count(), 0);
}

TEST(MappingTextList, ItemWithoutDirectionIsRejected) {
  // The first text has no direction mark at all; the second has one but no parameter name before
  // it.
  EXPECT_THROW(ParseParamsMapping("Параметр:Значение"), EIllegalArgumentException);
  EXPECT_THROW(ParseParamsMapping("<Параметры:Х"), EIllegalArgumentException);
}

// ---- the caller ----

using ControllerCaller = FreshState;

TEST_F(ControllerCaller, BuildsTheCalleesBagFromTheMappingAndWritesAnswersBack) {
  Ptr<IParamValues> seen;
  auto callee = Func([&seen](IParamValues* p) {
    // The copy is taken before the callee writes, so it shows exactly what the caller passed in.
    seen = p->CloneBag();
    p->Set_Value("Результат", p->AsInteger("Число") * 2);
    p->Set_Value("Лишнее", 1);
  });
  // The value 21 goes from "Вход" to "Число", is doubled by the callee, and returns from
  // "Результат" to "Ответ" as 42. "Имя" receives the literal "Клик". The source of "Нет" is
  // missing, so that entry is not created at all, not even as null.
  auto caller = Make<TAbstractControllerCaller>(
      callee, "Число<Параметры:Вход,Имя=Константа:Клик,Результат>Параметры:Ответ,Нет<Параметры:Отсутствует");
  auto bag = NewParams({{"Вход", 21}, {"Шум", "x"}});
  caller->Perform(bag.get());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->GetNames(), (std::vector<std::string>{"Число", "Имя"}));  // only the mapped entries
  EXPECT_EQ(seen->AsString("Имя"), "Клик");
  EXPECT_EQ(bag->AsInteger("Ответ"), 42);
  EXPECT_FALSE(bag->CheckValue("Лишнее"));
  // An answer is stored under the mapping's source string, not under the callee's own parameter
  // name.
  EXPECT_FALSE(bag->CheckValue("Результат"));
}

TEST_F(ControllerCaller, InOutMappingGoesBothWays) {
  // The single item first carries true from "Флаг" to "Значение" and then brings the inverted
  // value back to "Флаг".
  auto callee = Func([](IParamValues* p) { p->Set_Value("Значение", !p->AsBoolean("Значение")); });
  auto caller = Make<TAbstractControllerCaller>(callee, "Значение<>Параметры:Флаг");
  auto bag = NewParams({{"Флаг", true}});
  caller->Perform(bag.get());
  EXPECT_FALSE(bag->AsBoolean("Флаг"));
}

TEST_F(ControllerCaller, WithoutMappingsTheCalleeWorksOnTheCallersBag) {
  auto caller = Make<TAbstractControllerCaller>(Answer("Результат", 3));
  auto bag = NewParams({{"Слой", "л"}});
  caller->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 3);
  EXPECT_EQ(bag->AsString("Слой"), "л");
}

TEST_F(ControllerCaller, OutputIsNotWrittenWhenTheCalleeFails) {
  auto callee = Func([](IParamValues* p) {
    // The answer is already in the callee's bag when the error is thrown. Outputs are copied only
    // after a normal return, so the caller's bag never receives it.
    p->Set_Value("Результат", 1);
    throw Exception("сбой");
  });
  auto caller = Make<TAbstractControllerCaller>(callee, "Результат>Параметры:Ответ");
  auto bag = NewParams();
  EXPECT_THROW(caller->Perform(bag.get()), Exception);
  EXPECT_FALSE(bag->CheckValue("Ответ"));
}

TEST_F(ControllerCaller, SourcesOfTheBase) {
  SystemProperties::Set("Платформа.Режим", "тест");
  ObjectFactory().RegisterObject("Общий", NewParams(), false);
  RegisterController("Платформа.Семь", Answer("Результат", 7));
  auto caller = Make<TAbstractControllerCaller>(Answer("x", 1));
  auto bag = NewParams({{"А", 1}});
  // An empty source name reads the bag, just as "Параметры" does. A constant needs no lookup,
  // since its string is the value. A missing key and an unknown source name both give false rather
  // than an error.
  struct Case {
    const char* source;
    const char* string;
    bool found;
  } cases[] = {{"", "А", true},           {"Параметры", "А", true},  {"Параметры", "Б", false},
               {"Константа", "к", true},  {"Фабрика", "Общий", true}, {"Фабрика", "Нет", false},
               {"Настройки", "Платформа.Режим", true}, {"Настройки", "Нет", false},
               {"Контроллер", "Платформа.Семь", true}, {"Неизвестный", "А", false}};
  for (const auto& c : cases) {
    Variant v;
    EXPECT_EQ(caller->GetValueFromSource(bag.get(), c.source, v, c.string), c.found) << c.source << ":" << c.string;
  }
  Variant v;
  // For a controller source, the value is what that controller leaves under "Результат".
  caller->GetValueFromSource(bag.get(), "Контроллер", v, "Платформа.Семь");
  EXPECT_EQ(v.AsInt(), 7);
  EXPECT_FALSE(bag->CheckValue("Результат"));  // the controller ran on a copy
  caller->GetValueFromSource(bag.get(), "Настройки", v, "Платформа.Режим");
  EXPECT_EQ(v.AsString(), "тест");
}

TEST_F(ControllerCaller, WritingToASourceThatTakesNoValueIsAnError) {
  // A constant can be read but not written. The mapping is accepted at construction, and the error
  // comes only when Perform has an answer to store.
  auto caller = Make<TAbstractControllerCaller>(Answer("Результат", 1), "Результат>Константа:x");
  auto bag = NewParams();
  EXPECT_THROW(caller->Perform(bag.get()), EIllegalArgumentException);
  auto toSettings = Make<TAbstractControllerCaller>(Answer("Результат", 5), "Результат>Настройки:Платформа.Итог");
  toSettings->Perform(bag.get());
  // Settings hold text, so the integer 5 comes back as "5".
  EXPECT_EQ(SystemProperties::Get("Платформа.Итог"), "5");
}

// A caller with hooks of its own, as the standard and pipeline callers are.
class TStepCaller : public TAbstractControllerCaller {
 public:
  using TAbstractControllerCaller::TAbstractControllerCaller;
  // Gives the callee the bag stored under "$Шаг" in place of a new one, so mapped inputs and the
  // callee's own entries stay in the step.
  Ptr<IParamValues> GetParamsForCall(IParamValues* params) override {
    return params->AsItf<IParamValues>("$Шаг");
  }
  // Answers one extra source name and leaves the others to the base; without that last call the
  // standard sources would stop working for this caller.
  bool GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                          const std::string& sourceString) override {
    if (sourceName == "Владелец") {
      value = Variant("владелец:" + sourceString);
      return true;
    }
    return TAbstractControllerCaller::GetValueFromSource(params, sourceName, value, sourceString);
  }
  // Sees a mapped value on its way from the source to the callee's bag. A converter it does not
  // know leaves the value as it is.
  Variant PrepareValue(const Variant& value, ICallerParamMappingDef* mapping) override {
    if (mapping->Get_Converter() == "Отрицание") return Variant(!value.AsBool());
    return value;
  }
};

TEST_F(ControllerCaller, HooksDecideTheBagTheSourcesAndTheConversion) {
  auto step = NewParams();
  auto caller = Make<TStepCaller>(Func([](IParamValues* p) { p->Set_Value("Выход", p->AsBoolean("Флаг")); }),
                                  "Кто<Владелец:имя");
  auto neg = Make<TCallerParamMappingDefImpl>("Флаг", "Параметры", "Флаг", mdIn, "Отрицание");
  auto list = Make<TArrayList>();
  list->Add(Variant(Ptr<ICallerParamMappingDef>(neg)));
  caller->AddParamsMapping(list.get());
  // The item parsed from the text stays and the added one joins it, making two.
  EXPECT_EQ(caller->GetParamsMapping()->Count(), 2);
  auto bag = NewParams({{"$Шаг", Variant(step)}, {"Флаг", true}});
  // "Флаг" is true in the outer bag, is negated to false for the step, and the callee copies that
  // false to "Выход". The outer bag gets nothing, as no item is an output.
  caller->Perform(bag.get());
  EXPECT_EQ(step->AsString("Кто"), "владелец:имя");
  EXPECT_FALSE(step->AsBoolean("Выход"));
  EXPECT_FALSE(bag->CheckValue("Выход"));

  // A plain number is not a mapping item, so the list is refused when it is added, before any
  // call.
  auto bad = Make<TArrayList>(std::vector<Variant>{1});
  EXPECT_THROW(caller->AddParamsMapping(bad.get()), EIllegalArgumentException);
}

// A condition compiler understanding "%имя" (the entry's truth) only.
class TFakeCompiler : public TBaseObject, public virtual IController, public virtual IControllerConditionCompiler {
 public:
  // Counts attempts, failed ones too, because it is raised before the text is checked.
  int compiled = 0;
  void Perform(IParamValues*) override {}
  // Turns "%А" into a single operation whose right side is the entry name "А". Count has to be set
  // along with Operations, since ExpressionResult looks at Count first and takes zero as a
  // condition that holds.
  bool CompileExpression(const std::string& text, TControllerCallerCondition& condition) override {
    ++compiled;
    if (text.empty() || text[0] != '%') throw Exception("Ошибка при разборе строки");
    TControllerCallerOperation op;
    op.code = 8;
    op.right = Variant(text.substr(1));
    op.rightKind = 3;
    condition.Operations = {op};
    condition.Count = 1;
    return true;
  }
  // Reads the entry through the caller, so a subclass's own sources would be honoured. A missing
  // or null entry counts as false, and the outcome is also kept in the operation.
  bool ExpressionResult(TAbstractControllerCaller* caller, IParamValues* params,
                        TControllerCallerCondition& condition) override {
    if (condition.Count <= 0) return true;
    auto& op = condition.Operations[0];
    Variant v;
    if (!caller->GetValueFromSource(params, "", v, op.right.AsString())) v = Variant::Null();
    op.result = Variant(!v.IsClear() && v.AsBool());
    return op.result.AsBool();
  }
};

TEST_F(ControllerCaller, ConditionsAreCompiledOnceAndMustAllHold) {
  auto compiler = Make<TFakeCompiler>();
  RegisterController(kConditionCompilerName, compiler);
  std::vector<std::string> log;
  auto caller = Make<TAbstractControllerCaller>(Logger(log, "вызван"));
  caller->AddCondition("%А");
  caller->AddCondition("   ");  // blank: ignored
  caller->AddCondition("%Б");
  // Only the two non-blank texts are stored.
  EXPECT_EQ(caller->Conditions().size(), 2u);

  struct Case {
    bool a, b, runs;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    log.clear();
    auto bag = NewParams({{"А", c.a}, {"Б", c.b}});
    caller->Perform(bag.get());
    EXPECT_EQ(!log.empty(), c.runs) << c.a << c.b;
  }
  // Two conditions over three Perform calls: compiling again on each call would give more than 2.
  EXPECT_EQ(compiler->compiled, 2);
}

TEST_F(ControllerCaller, ConditionErrorsReachTheCaller) {
  auto caller = Make<TAbstractControllerCaller>(Answer("x", 1));
  // Adding a condition needs no compiler yet; it is looked up when Perform first has to evaluate
  // the text.
  caller->AddCondition("%А");
  EXPECT_THROW(caller->Perform(NewParams().get()), EControllerNotRegistered);  // no compiler
  RegisterController(kConditionCompilerName, Make<TFakeCompiler>());
  auto broken = Make<TAbstractControllerCaller>(Answer("x", 1));
  broken->AddCondition("без процента");
  auto bag = NewParams();
  EXPECT_THROW(broken->Perform(bag.get()), Exception);
  // The text fails to compile before the callee is reached, so its entry never appears.
  EXPECT_FALSE(bag->CheckValue("x"));
  RegisterController(kConditionCompilerName, Answer("x", 1));  // not a compiler
  // The first failure left "%А" uncompiled, so this call looks for the compiler again and meets a
  // controller without the compiler interface.
  EXPECT_THROW(caller->Perform(bag.get()), EBaseException);
}

// ---- connections ----

TEST_F(ControllerCaller, ConnectionConnectsAndDisconnectsItsController) {
  auto target = Make<TEventedObject>();
  std::vector<std::string> log;
  auto caller = Make<TAbstractControllerCaller>(Logger(log, "вызван"));
  auto conn = Make<TControllerConnection>(nullptr, caller, "Грид", "Клик");
  EXPECT_FALSE(conn->Get_ConnectionPoints());
  // The connection points are handed in directly; the object path is only stored and read back
  // here. Until this call the connection holds no points, and Disconnect returns it to that state.
  conn->Connect(target->Get_ConnectionPoints());
  target->FireEvent("Клик", nullptr);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(conn->Get_ConnectionPoints() == target->Get_ConnectionPoints());
  EXPECT_EQ(conn->Get_ObjectPath(), "Грид");
  EXPECT_EQ(conn->Get_PointName(), "Клик");
  EXPECT_TRUE(conn->Get_Controller() == Ptr<IController>(caller));
  conn->Disconnect();
  EXPECT_FALSE(conn->Get_ConnectionPoints());
  target->FireEvent("Клик", nullptr);
  EXPECT_EQ(log.size(), 1u);
  conn->Disconnect();  // twice: nothing
}

TEST_F(ControllerCaller, ConnectionDefinitionCopiesItsMappings) {
  auto def = Make<TControllerConnectionDefImpl>();
  def->Set_ObjectPath("Кэш[Слой]");
  def->Set_PointName("ПослеОткрытия");
  def->Set_ControllerName("Платформа.Х");
  def->Set_Condition("%А");
  def->Set_Priority(5);
  def->Set_Disabled(true);
  def->Get_ParamsMapping()->Add(Variant(Ptr<ICallerParamMappingDef>(Make<TCallerParamMappingDefImpl>("А", "", "Б"))));
  // The copy must reach into the mapping list: sharing the items would let a change in the copy
  // alter the original definition.
  auto copy = Query<IControllerConnectionDef>(def->Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Get_ObjectPath(), "Кэш[Слой]");
  EXPECT_EQ(copy->Get_PointName(), "ПослеОткрытия");
  EXPECT_EQ(copy->Get_ControllerName(), "Платформа.Х");
  EXPECT_EQ(copy->Get_Condition(), "%А");
  EXPECT_EQ(copy->Get_Priority(), 5);
  EXPECT_TRUE(copy->Get_Disabled());
  ASSERT_EQ(copy->Get_ParamsMapping()->Count(), 1);
  auto m = copy->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>();
  EXPECT_EQ(m->Get_SourceString(), "Б");
  m->Set_SourceString("В");  // a copy: the original keeps its value
  EXPECT_EQ(def->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>()->Get_SourceString(), "Б");
}

}  // namespace
}  // namespace vt::test
