/*
 * Checks that a C++ object described as a dispatch interface can be used from script like a native
 * object. A table ties Russian member names to C++ member functions, and the fixture publishes one
 * counter to the script as a variable. Cases store script text as a macro in the registry, execute
 * it, then compare the counter's fields and the script's variables with what should have crossed
 * the boundary. The last case passes the counter itself as the scope instead of the variables.
 */
#include <gtest/gtest.h>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/script/JsScriptExecutor.h"

namespace disptest {

// A dispatch interface with Russian member names.
struct IСчётчик : virtual vt::IDispatch {
  virtual int Добавить(int a, int b) = 0;
  virtual void Удвоить(int& value, std::string& text) = 0;
  virtual vt::AutoVariant Отразить(const vt::AutoVariant& v) = 0;
  virtual void Сбой(const std::string& message) = 0;
  virtual std::string Get_Имя() = 0;
  virtual void Set_Имя(const std::string& v) = 0;
  virtual int Get_Количество() = 0;
  virtual vt::AutoVariant Get_Элемент(int index) = 0;
  virtual void Set_Элемент(int index, const vt::AutoVariant& v) = 0;
};

}  // namespace disptest

VT_INTERFACE_ID(disptest::IСчётчик, "{3A9E21C4-7B10-4C55-9D0E-1F2A3B4C5D6E}")

namespace disptest {

inline const vt::DispInterface& СчётчикItf() {
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid for every counter. The four methods and three properties are the seven members a script
  // sees.
  static const vt::DispInterface d = vt::DescribeInterface<IСчётчик>(
      "IСчётчик", vt::Method("Добавить", 1, &IСчётчик::Добавить, {vt::Arg("А"), vt::Opt("Б", 1)}),
      vt::Method("Удвоить", 2, &IСчётчик::Удвоить, {vt::Arg("Значение"), vt::Opt("Текст", "x")}),
      vt::Method("Отразить", 3, &IСчётчик::Отразить, {vt::Arg("Значение")}),
      vt::Method("Сбой", 4, &IСчётчик::Сбой, {vt::Arg("Сообщение")}),
      vt::Property("Имя", 5, &IСчётчик::Get_Имя, &IСчётчик::Set_Имя),
      vt::PropertyGet("Количество", 6, &IСчётчик::Get_Количество),
      vt::Property("Элемент", 7, &IСчётчик::Get_Элемент, &IСчётчик::Set_Элемент, {vt::Arg("Индекс")}));
  return d;
}

class TСчётчик : public vt::TBaseObject, public vt::TDispatchImpl, public virtual IСчётчик {
 public:
  TСчётчик() : TDispatchImpl(СчётчикItf()) {}
  // Returns the running total, not the sum of the two arguments.
  int Добавить(int a, int b) override { return total += a + b; }
  void Удвоить(int& value, std::string& text) override {
    value *= 2;
    text += text;
  }
  vt::AutoVariant Отразить(const vt::AutoVariant& v) override { return v; }
  void Сбой(const std::string& message) override { throw vt::EBaseException("TСчётчик", "Сбой", message); }
  std::string Get_Имя() override { return name; }
  void Set_Имя(const std::string& v) override { name = v; }
  int Get_Количество() override { return total; }
  // The index must be 0 to 2. A negative one becomes a huge unsigned value in the cast, so at()
  // throws for it just as for 3.
  vt::AutoVariant Get_Элемент(int index) override { return items.at(static_cast<std::size_t>(index)); }
  void Set_Элемент(int index, const vt::AutoVariant& v) override { items.at(static_cast<std::size_t>(index)) = v; }

  int total = 0;
  std::string name = "начальное";
  std::vector<vt::AutoVariant> items = std::vector<vt::AutoVariant>(3);
};

class DispatchObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = vt::NewRegistry();
    exec = vt::NewJsScriptExecutor(registry);
    // The test keeps its own typed pointer to the object given to the script, so it can read the
    // fields directly after a run.
    counter = vt::Make<TСчётчик>();
    vars = vt::CoVariables::Create();
    vars->SetValue("Счётчик", vt::Variant(vt::Ptr<IСчётчик>(counter)));
  }
  void Run(const std::string& text) {
    // Each call writes under the same macro name, so a second Run in one test executes its new
    // text.
    registry->WriteMacro("Толвар\\Объекты", "Скрипт", text);
    exec->Exec("Толвар\\Объекты\\Скрипт", vt::Variant::ArrayOf({0, vt::Variant(vars)}), vt::dravoRunNormal);
  }

  vt::Ptr<vt::IRegistry> registry;
  vt::Ptr<vt::IDravoScriptExecutor2> exec;
  vt::Ptr<TСчётчик> counter;
  vt::Ptr<vt::IVariables> vars;
};

TEST_F(DispatchObjects, MembersWithRussianNamesAreCalledReadAndAssigned) {
  Run("Счётчик.добавить(2, 3);\n"
      "Счётчик.Добавить(10);\n"  // the optional argument takes its default
      "Было = Счётчик.Имя;\n"
      "Счётчик.ИМЯ = 'новое';\n"
      "Всего = Счётчик.Количество;\n"
      "Счётчик.Элемент(1);\n"
      "Члены = Object.keys(Счётчик).length;\n"
      "Есть = 'Добавить' in Счётчик && !('Нет' in Счётчик);");
  // The first call adds 2 + 3 = 5; the second adds 10 plus the default 1, giving 16.
  EXPECT_EQ(counter->total, 16);
  EXPECT_EQ(counter->name, "новое");
  EXPECT_EQ(vars->Value("Было").AsString(), "начальное");
  EXPECT_EQ(vars->Value("Всего").AsInt(), 16);
  EXPECT_EQ(vars->Value("Члены").AsInt(), 7);
  EXPECT_TRUE(vars->Value("Есть").AsBool());
}

// A cell made by Ссылка carries the changed value back: 21 becomes 42 and "ab" becomes "abab". The
// last call omits the second argument, so the C++ reference is filled from its default.
TEST_F(DispatchObjects, ByReferenceResultsComeBackInTheirCells) {
  Run("var з = Ссылка(21), т = Ссылка('ab');\n"
      "Счётчик.Удвоить(з, т);\n"
      "Число = з.Значение; Текст = т.Значение;\n"
      "var просто = 5; Счётчик.Удвоить(просто); Просто = просто;");
  EXPECT_EQ(vars->Value("Число").AsInt(), 42);
  EXPECT_EQ(vars->Value("Текст").AsString(), "abab");
  EXPECT_EQ(vars->Value("Просто").AsInt(), 5);  // a plain value is passed by value
}

// Strict comparison makes both type and value count. Dates are compared by time, since two Date
// objects are never strictly equal, while the counter must come back as the identical script
// object.
TEST_F(DispatchObjects, VariantKindsCrossTheDispatchBoundaryBothWays) {
  Run("var д = new Date(2024, 1, 29, 8, 15);\n"
      "Виды = [Счётчик.Отразить(undefined) === undefined, Счётчик.Отразить(null) === null,\n"
      "  Счётчик.Отразить(7) === 7, Счётчик.Отразить(2.5) === 2.5, Счётчик.Отразить(true) === true,\n"
      "  Счётчик.Отразить('ё') === 'ё', Счётчик.Отразить(д).getTime() === д.getTime(),\n"
      "  Счётчик.Отразить([1, 'а', [2]])[2][0] === 2, Счётчик.Отразить(Счётчик) === Счётчик].join(',');");
  EXPECT_EQ(vars->Value("Виды").AsString(), "true,true,true,true,true,true,true,true,true");
}

TEST_F(DispatchObjects, ErrorsOfMembersReachTheScriptWithTheirMessage) {
  try {
    Run("var a = 1;\nСчётчик.Сбой('нельзя');");
    FAIL() << "no error";
  } catch (const vt::EDravoScriptError& e) {
    // The failing call stands on the second line of the macro, so the error must report the
    // script's own line number.
    EXPECT_EQ(e.Line(), 2);
    EXPECT_NE(e.ScriptMessage().find("нельзя"), std::string::npos) << e.what();
  }
  // Caught in the script, the error is an ordinary one.
  Run("try { Счётчик.Количество = 3; } catch (e) { Ошибка = String(e.message); }");
  EXPECT_FALSE(vars->Value("Ошибка").AsString().empty());
  EXPECT_EQ(counter->total, 0);
}

// Bare names in the macro resolve to members of the passed object: assigning Имя goes through its
// setter, and returning Количество reads the total of 4.
TEST_F(DispatchObjects, ADispatchObjectAsTheArgumentIsTheScope) {
  registry->WriteMacro("Толвар\\Объекты", "Область", "Имя = Имя + '!'; return Количество;");
  counter->total = 4;
  vt::Variant r = exec->Exec("Толвар\\Объекты\\Область",
                             vt::Variant::ArrayOf({0, vt::Variant(vt::Ptr<IСчётчик>(counter))}), vt::dravoRunNormal);
  EXPECT_EQ(r.AsInt(), 4);
  EXPECT_EQ(counter->name, "начальное!");
}

}  // namespace disptest
