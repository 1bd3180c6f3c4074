// Parameter passing between layers by assignment variant, the two
// controllers descriptions attach by name, and the script hooks: macros of
// a layer's registry folders answering conditions and passing values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BehaviourTestHelpers.h"
#include "lib/behaviour/AssignParamsControllers.h"
#include "lib/behaviour/LayerDravoSupport.h"
#include "lib/behaviour/LayerFieldsConditions.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/itf/Controller.h"
#include "platform/script/JsScriptExecutor.h"

namespace vt {
namespace {

using namespace behaviourtest;

// Renders each variable as "name=value" in index order, so comparing the result with a literal
// list also checks the order and that nothing extra arrived.
std::vector<std::string> Names(IVariables& vars) {
  std::vector<std::string> names;
  for (int i = 0; i < vars.Count(); ++i) names.push_back(vars.NameAt(i) + "=" + vars.ValueAt(i).AsString());
  return names;
}

// Runs the standard parameter-passing controllers in the manager's order.
std::vector<std::string> Passed(const TValues& source, int variant, const char* mapping = "") {
  // The target starts empty and is the one store all the controllers below write to, so whatever
  // it holds at the end was put there by them.
  Ptr<IVariables> target = CoVariables::Create();
  auto event = Make<TAssignParamsEvent>(nullptr, Context(source), target, variant);
  // An empty mapping is never set, so those runs go without renaming. The text is a
  // comma-separated list of target=source pairs: with "$Layer.Шифр=$Layer.Код" a source value 5
  // under "$Layer.Код" arrives as "$Layer.Шифр=5".
  if (*mapping) event->SetRenameMapping(mapping);
  auto bag = Make<TParamValues>();
  bag->Set_Value(kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(event.get())));
  // Every controller gets the same bag and finds the source, target and variant through the event
  // in it. The order of these calls shows in the expected lists: for variant 1 the date values
  // come before "$Layer.FacialAccCls", then the user, then the state codes. Reordering the calls
  // can therefore fail the tests even when the same values cross.
  Make<TLayerFieldsAssignParamsController>()->Perform(bag.get());
  Make<TDateAssignParamsController>()->Perform(bag.get());
  Make<TStateAssignParamsController>()->Perform(bag.get());
  Make<TRejectDocAssignParamsController>()->Perform(bag.get());
  Make<TTaskFacialAccClsAssignParamsController>()->Perform(bag.get());
  Make<TUserAssignParamsController>()->Perform(bag.get());
  Make<TStatesAssignParamsController>()->Perform(bag.get());
  return Names(*target);
}

using L = std::vector<std::string>;

TEST(AssignParamsTest, ValuesCrossByVariant) {
  // One source serves all the cases, so the differences between the expected lists come from the
  // variant alone. "ЛицевойСчетЗадачи" never crosses under its own name: where it crosses, its 77
  // arrives as "$Layer.FacialAccCls".
  const TValues source = {{"$BudgetRef", Variant(3)},
                          {"$Version.Контекст", Variant("в1")},
                          {"$FacialAccRights.Disable", Variant(1)},
                          {"ТипДатыУнивер", Variant(4)},
                          {"НачальнаяДата", Variant("01.01.2024")},
                          {"Задачи.ВыбиратьОтклоненные", Variant(0)},
                          {"ЛицевойСчетЗадачи", Variant(77)},
                          {"$Layer.OwnerUser", Variant(5)},
                          {"КодыСостояний", Variant("1,2")}};
  // "$Layer.Сотояние=1" under variants 2 and 4 has no counterpart in the source; a controller adds
  // it. Variant 1 lacks it here because the source holds a date kind, "ТипДатыУнивер=4".
  struct Case {
    int variant;
    L passed;
  } cases[] = {
      {5, {"$FacialAccRights.Disable=1", "$Version.Контекст=в1"}},
      {3, {"$BudgetRef=3", "$FacialAccRights.Disable=1", "$Version.Контекст=в1", "$Layer.FacialAccCls=77"}},
      {1, {"$BudgetRef=3", "ТипДатыУнивер=4", "НачальнаяДата=01.01.2024", "Задачи.ВыбиратьОтклоненные=0",
           "$Layer.FacialAccCls=77", "$Layer.OwnerUser=5", "КодыСостояний=1,2"}},
      {2, {"$BudgetRef=3", "$Layer.Сотояние=1", "$Layer.FacialAccCls=77"}},
      {4, {"$BudgetRef=3", "$Layer.Сотояние=1", "$Layer.FacialAccCls=77", "КодыСостояний=1,2"}},
      {7, {"$BudgetRef=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    EXPECT_EQ(Passed(source, c.variant), c.passed);
  }
  // A calculation source without a date kind sees accepted documents only,
  // or not rejected ones where unaccepted documents are allowed.
  EXPECT_EQ(Passed({}, 1), (L{"$Layer.Сотояние=1"}));
  // The flag has two effects: the state becomes 2 instead of 1, and the flag itself crosses,
  // listed after the state.
  EXPECT_EQ(Passed({{"ПоказыватьНеутвержденныеДокументыВСправочнике", Variant(1)}}, 1),
            (L{"$Layer.Сотояние=2", "ПоказыватьНеутвержденныеДокументыВСправочнике=1"}));
  // Renamed "$Layer" values carry their operator; other lines carry nothing.
  EXPECT_EQ(Passed({{"$Layer.Код", Variant(5)}, {"$Layer.Код.Ограничение", Variant(">")}, {"Прочее", Variant(1)}}, 1,
                   "$Layer.Шифр=$Layer.Код,Иное=Прочее"),
            (L{"$Layer.Шифр=5", "$Layer.Шифр.Ограничение=>", "$Layer.Сотояние=1"}));
  // "$NSI.History" arrives as 1; a handbook's state filter is switched off
  // only by "*".
  EXPECT_EQ(Passed({{"$NSI.History", Variant("да")}}, 3), (L{"$NSI.History=1"}));
  // Text "1" is not enough even though the value passed on for "*" is 1. With "*" two names are
  // written, the source's own and a second one with "Справочника" in the singular.
  EXPECT_EQ(Passed({{"$Filter.ОтключитьФильтрациюСправочниковПоСостоянию", Variant("1")}}, 3), L{});
  EXPECT_EQ(Passed({{"$Filter.ОтключитьФильтрациюСправочниковПоСостоянию", Variant("*")}}, 3),
            (L{"$Filter.ОтключитьФильтрациюСправочниковПоСостоянию=1", "$Filter.ОтключитьФильтрациюСправочникаПоСостоянию=1"}));
}

TEST(AssignParamsTest, ControllersRegisteredByName) {
  // Controller registration is global state, so the test starts from a cleared one and clears it
  // again at the end. The names are asserted, not just expected, because the code below calls
  // through what CreateController returns for them.
  FreeGlobalVars();
  InitModule_uLayerHelpers();
  ASSERT_TRUE(ControllerRegistered(kAllowNotAcceptedForHandbookName));
  ASSERT_TRUE(ControllerRegistered(kAllowNotAcceptedForCalculateName));

  // A handbook of a listed field (names compared whole, any case).
  auto handbook = [](const std::string& field, int variant) {
    // Two bags are nested here: the inner one carries the assignment event and the field name, the
    // outer one the list of permitted fields and the inner bag. The controller reaches the target
    // only through the event.
    Ptr<IVariables> target = CoVariables::Create();
    auto event = Make<TAssignParamsEvent>(nullptr, CoVariables::Create(), target, variant);
    auto eventBag = Make<TParamValues>();
    eventBag->Set_Value(kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(event.get())));
    eventBag->Set_Value("ИмяПоля", Variant(field));
    auto params = Make<TParamValues>();
    params->Set_Value("ДоступныеПоля", Variant("Сумма,Код"));
    params->Set_Value("ПараметрыСобытия", Variant(Ptr<IParamValues>(eventBag)));
    CreateController(kAllowNotAcceptedForHandbookName)->Perform(params.get());
    return Names(*target);
  };
  // "код" matches "Код" in the list, while "Ко" is only the start of it and gives nothing. A
  // listed field still gives nothing under variant 1.
  EXPECT_EQ(handbook("код", 3), (L{"ПоказыватьНеутвержденныеДокументыВСправочнике=1"}));
  EXPECT_EQ(handbook("Ко", 3), L{});
  EXPECT_EQ(handbook("Код", 1), L{});

  auto calculate = [](const TValues& target, int variant) {
    // This controller takes the variant and the target directly, without an event, and changes the
    // target in place, so the same object is read afterwards.
    Ptr<IVariables> t = Context(target);
    auto params = Make<TParamValues>();
    params->Set_Value("ВариантПрисвоения", Variant(variant));
    params->Set_Value("ПараметрыПриемника", Variant(t));
    CreateController(kAllowNotAcceptedForCalculateName)->Perform(params.get());
    return Names(*t);
  };
  // Under variant 1 a target with no date kind loses its state value and gets date kind 0. If it
  // already has a date kind, or the variant is 3, it stays as it was.
  EXPECT_EQ(calculate({{"$Layer.Сотояние", Variant(1)}}, 1), (L{"ТипДатыУнивер=0"}));
  EXPECT_EQ(calculate({{"$Layer.Сотояние", Variant(1)}, {"ТипДатыУнивер", Variant(4)}}, 1),
            (L{"$Layer.Сотояние=1", "ТипДатыУнивер=4"}));
  EXPECT_EQ(calculate({{"$Layer.Сотояние", Variant(1)}}, 3), (L{"$Layer.Сотояние=1"}));
  // The parameters are required: an empty bag must raise an error, not pass silently.
  EXPECT_NE(ErrorOf([] { CreateController(kAllowNotAcceptedForCalculateName)->Perform(Make<TParamValues>().get()); }), "");
  FreeGlobalVars();
}

// ---------------------------------------------------------------------------

class ScriptHooksTest : public ::testing::Test {
 protected:
  // The project and the script executor share one registry, so a macro written through the fixture
  // is visible to both. Globals are cleared first, so the condition constructor is registered into
  // a fresh state.
  void SetUp() override {
    FreeGlobalVars();
    RegisterConditionConstructor();
    registry = NewRegistry();
    project = NewProject();
    project->SetRegistry(registry);
    project->SetScriptExecutor(NewJsScriptExecutor(registry));
    layer = NewLayer("Тест.Слой", {{"Сумма", 2, 2}, {"Имя", 3, 0}});
  }
  // The layer and project references are dropped before the globals are cleared, so the fixture
  // does not hold them past that point.
  void TearDown() override {
    layer = nullptr;
    project = nullptr;
    FreeGlobalVars();
  }
  // Writes under the full registry path, including the "Толвар" root that LayerMacrosFolder leaves
  // out of its result.
  void Macro(const std::string& alias, const std::string& folder, const std::string& name, const std::string& text) {
    registry->WriteMacro("Толвар\\Ресурсы\\Макросы\\Слои\\" + alias + "\\" + folder, name, text);
  }
  // Fires the condition event with a fresh bag and renders what the handlers left under
  // "Результат", or "-" if they left nothing. Scripts see "Порог" as 10 and the mode as
  // Аргументы[3].
  std::string LayerCondition(int mode = 1) {
    Ptr<IDocCondition> c;
    auto event = Make<TConditionEvent>(Query<IInterface>(layer), Context({{"Порог", Variant(10)}}), mode);
    auto bag = Make<TParamValues>();
    bag->Set_Value(kConditionEventParam, Variant(Ptr<IConditionEvent>(event.get())));
    layer->FireEvent(layerevents::kConditions, bag.get());
    return bag->CheckValue("Результат") ? Render(bag->Get_Value("Результат").AsItf<IDocCondition>()) : "-";
  }

  Ptr<IRegistry> registry;
  Ptr<IProject> project;
  Ptr<ILayer> layer;
};

TEST_F(ScriptHooksTest, ConditionMacrosOfTheLayersFolder) {
  // A macro returning null adds no condition and does not stop the others from adding theirs.
  Macro("Тест.Слой", "ОбработкаОграничений", "Пустой", "return null;");
  Macro("Тест.Слой", "ОбработкаОграничений", "Порог",
        "var к = Аргументы[2];\n"
        "if (Аргументы[3] != 1) return null;\n"
        "return к.Операция(2, к.Поле('Сумма'), Параметры.Порог);");
  // An item of another kind in the folder is never run.
  registry->WriteString("Толвар\\Ресурсы\\Макросы\\Слои\\Тест.Слой\\ОбработкаОграничений", "Заметка", "throw 1;");
  ConnectDravoControllers(project.get(), *layer);
  // Operation 2 renders as ">", and the threshold becomes parameter :p1 with its value after the
  // bar. In mode 0 the macro returns null, so no result is set at all.
  EXPECT_EQ(LayerCondition(), "Сумма > :p1 | 10");
  EXPECT_EQ(LayerCondition(0), "-");
  // A macro added later runs from then on; two conditions join with AND.
  Macro("Тест.Слой", "ОбработкаОграничений", "Имя", "return Аргументы[2].Условие(\"Имя = 'а'\");");
  // Parameter numbering runs on across macros: 10 is :p1 and the literal 'а' becomes :p2. The
  // conditions stand in the order the macros were written, not by name.
  EXPECT_EQ(LayerCondition(), "Сумма > :p1 AND Имя = :p2 | 10 | а");
  // Null is accepted as "no condition", but any other value that is not a condition, such as 5,
  // fails the whole event.
  Macro("Тест.Слой", "ОбработкаОграничений", "Неверный", "return 5;");
  EXPECT_EQ(ErrorOf([&] { LayerCondition(); }),
            "TDravoConditionListener.GetCondition: скрипт вернул результат не того типа. Ожидается IDocCondition");
}

TEST_F(ScriptHooksTest, ParameterPassingMacrosAndFolders) {
  // Here Аргументы[1] is the source, [2] the target and [3] the variant. Assigning a property on
  // the target creates a variable in it, so variant 5 arrives as "Вариант=5".
  Macro("Тест.Слой", "ПередачаОграничений", "Передать",
        "var приемник = Аргументы[2];\nприемник.Вариант = Аргументы[3];\nприемник.Имя = Аргументы[1].Имя;");
  ConnectDravoControllers(project.get(), *layer);
  Ptr<IVariables> target = CoVariables::Create();
  auto event = Make<TAssignParamsEvent>(nullptr, Context({{"Имя", Variant("из")}}), target, 5);
  auto bag = Make<TParamValues>();
  bag->Set_Value(kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(event.get())));
  layer->FireEvent(layerevents::kAssignParams, bag.get());
  EXPECT_EQ(Names(*target), (L{"Вариант=5", "Имя=из"}));

  // Folders exist or not; an alias that would leave the layers' folder has
  // none, whatever the registry holds above it.
  std::string folder;
  EXPECT_TRUE(LayerMacrosFolder("Платформа.Слои", folder));
  EXPECT_EQ(folder, "Ресурсы\\Макросы\\Слои\\Платформа.Слои\\");
  // A dot inside a name is fine, as "Платформа.Слои" shows; refused are the bare "." and "..",
  // names with either slash, and the empty name.
  for (const char* alias : {"..", ".", "..\\..\\Объекты", "\\Объекты", "a/b", ""}) {
    SCOPED_TRACE(alias);
    EXPECT_FALSE(LayerMacrosFolder(alias, folder));
  }
  // This is where alias ".." would lead if the path were resolved upwards from "Слои". The macro
  // throws, so running it by mistake would make the event below fail.
  registry->WriteMacro("Толвар\\Ресурсы\\Макросы\\ОбработкаОграничений", "Чужой", "throw 'запущен';");
  Ptr<ILayer> escaping = NewLayer("..", {{"Сумма", 2, 2}});
  ConnectDravoControllers(project.get(), *escaping);
  EXPECT_FALSE(NodeExist(project.get(), "Ресурсы\\Макросы\\Слои\\..\\ОбработкаОграничений"));
  auto event2 = Make<TConditionEvent>(Query<IInterface>(escaping), CoVariables::Create(), 1);
  auto bag2 = Make<TParamValues>();
  bag2->Set_Value(kConditionEventParam, Variant(Ptr<IConditionEvent>(event2.get())));
  // Both checks are needed: no exception shows that the foreign macro did not run, and the missing
  // result shows that no condition was added.
  EXPECT_NO_THROW(escaping->FireEvent(layerevents::kConditions, bag2.get()));
  EXPECT_FALSE(bag2->CheckValue("Результат"));
}

}  // namespace
}  // namespace vt
