/*
 * Checks how connection descriptions become working listeners. ConnectControllers resolves each
 * description's object path from a root bag and puts a caller on the named event point; when the
 * event fires, the caller tests its condition, fills a bag for the controller by the mapping,
 * performs it and copies answers back. Paths to objects that don't exist yet become delayed
 * connections, handed to a container that completes them later. Controllers, converters and the
 * condition compiler are found by registered name, so the fixture registers its doubles after
 * clearing the globals. The closing test reads the same descriptions from dataset records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/foundation/ControllerConnections.h"
#include "lib/layer/LayerItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

// Records every bag it is performed with (as a copy) and answers "Выход".
class TRecorder : public TBaseObject, public virtual IController {
 public:
  std::vector<Ptr<IParamValues>> calls;
  // Tests change this to tell apart what came back through an outgoing mapping.
  Variant answer = Variant("ответ");
  void Perform(IParamValues* params) override {
    // The copy is taken before the answer is written, so a recorded bag shows what went in and not
    // what this call put out.
    calls.push_back(params->CloneBag());
    params->Set_Value("Выход", answer);
  }
};

// Registered as a controller because converters are looked up by the same names, but its work is
// done in Convert. Performing it has no effect.
class TNegation : public TBaseObject, public virtual IController, public virtual IValueConverter {
 public:
  void Perform(IParamValues*) override {}
  Variant Convert(const Variant& value) override { return Variant(!value.AsBool()); }
};

// Call conditions "%Name": the entry Name of the bag must be true.
class TFakeCompiler : public TBaseObject, public virtual IController, public virtual IControllerConditionCompiler {
 public:
  void Perform(IParamValues*) override {}
  // Drops the leading character and keeps the rest as the entry name, so "%Можно" becomes "Можно".
  // The text must not be empty, because substr(1) throws on an empty string.
  bool CompileExpression(const std::string& text, TControllerCallerCondition& condition) override {
    TControllerCallerOperation op;
    op.right = Variant(text.substr(1));
    // Count has to agree with the number of operations put in the list.
    condition.Operations = {op};
    condition.Count = 1;
    return true;
  }
  bool ExpressionResult(TAbstractControllerCaller*, IParamValues* params,
                        TControllerCallerCondition& condition) override {
    // Reads the entry from the bag it is handed, under the name stored at compile time.
    return params->AsBoolean(condition.Operations[0].right.AsString());
  }
};

// A detail container as a layer is one: keeps the delayed connections of
// kinds 2 and 3 it is given.
class TFakeLayer : public TEventedObject, public virtual IDelayedConnectionContainer {
 public:
  std::vector<Ptr<IDelayedConnection>> added;
  // Set to false to make the layer refuse whatever it is offered, which leads to the error for an
  // unsupported kind of connection.
  bool accept = true;
  bool AddDelayedConnectionOnEvent(const Ptr<IDelayedConnection>& c) override {
    // Returning false tells the caller that the connection was refused. Connections to dynamic
    // objects don't belong to a layer and are turned away even when it accepts others.
    if (!accept || c->Get_Kind() == dckDynamicObject) return false;
    added.push_back(c);
    return true;
  }
  bool PerformConnectionOnEvent(IParamValues* params, const Ptr<IDelayedConnection>& c) override {
    // "*" matches any detail path; another name must be equal to the path given. False means that
    // the connection wasn't meant for this detail and nothing was connected.
    if (c->Get_Name() != "*" && c->Get_Name() != params->AsString("ПутьДетализации")) return false;
    // Passed on as the owner of the new caller as well, so that mappings from "Контейнер" read the
    // object that asked for the connection and not the detail.
    Ptr<IInterface> source = c->Get_CallerSource();
    c->Connect(params->AsInterface("Детализация"), source, source);
    return true;
  }
};

class TFakeDynamicContainer : public TBaseObject, public virtual IDynamicObjectsContainer {
 public:
  std::vector<Ptr<IDelayedConnection>> added;
  void AddDelayedConnection(const Ptr<IDelayedConnection>& c) override { added.push_back(c); }
  // Names must be equal here, with no wildcard as in the layer. Each stored connection with this
  // name is made on the object, and stays in the list afterwards.
  void PerformDelayedConnections(const std::string& name, const Ptr<IInterface>& object,
                                 const Ptr<IInterface>& owner) override {
    for (auto& c : added)
      if (c->Get_Name() == name) c->Connect(object, owner, nullptr);
  }
};

// Builds a description in memory. The mapping text is parsed and its items are added to the list
// the description already has; an empty text leaves that list empty, in which case the controller
// later gets the event's own bag.
Ptr<IControllerConnectionDef> DefControllerConnectionsTest(const std::string& path, const std::string& point, const std::string& controller,
                                  const std::string& mapping = "", const std::string& condition = "",
                                  bool disabled = false) {
  auto d = Make<TControllerConnectionDefImpl>();
  d->Set_ObjectPath(path);
  d->Set_PointName(point);
  d->Set_ControllerName(controller);
  d->Set_Condition(condition);
  d->Set_Disabled(disabled);
  if (!mapping.empty()) {
    Ptr<IList> parsed = ParseParamsMapping(mapping);
    for (int i = 0; i < parsed->Count(); ++i) d->Get_ParamsMapping()->Add(parsed->Get(i));
  }
  return d;
}

Ptr<IList> ListOf(std::initializer_list<Ptr<IControllerConnectionDef>> defs) {
  auto l = Make<TArrayList>();
  for (auto& d : defs) l->Add(Variant(d));
  return l;
}

// Gives a marker text when nothing was thrown, so a missing exception fails the comparison with a
// readable message.
std::string ExceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

class ControllerConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    recorder = Make<TRecorder>();
    // Descriptions refer to controllers by these names, so registration has to come before a
    // description is connected and after the globals are cleared.
    RegisterController("Тест.Запись", recorder);
    RegisterController("Тест.Отрицание", Make<TNegation>());
    RegisterController(kConditionCompilerName, Make<TFakeCompiler>());
    form = Make<TEventedObject>();
    button = Make<TEventedObject>();
    // The names are the first steps of the object paths used below. "Число" is a plain number,
    // which gives a path that resolves to something without event points.
    root = NewParams({{"Форма", Variant(form)}, {"Кнопка", Variant(button)}, {"Число", 1}});
  }
  void TearDown() override { FreeGlobalVars(); }

  Ptr<TRecorder> recorder;
  Ptr<TEventedObject> form, button;
  Ptr<IParamValues> root;
};

// Of three descriptions one connects: the second is disabled and the path of the third leads to
// nothing. Both are passed over without an error.
TEST_F(ControllerConnectionsTest, DescriptionsConnectCallersToTheTargetsEvents) {
  auto owner = NewParams({{"Имя", "владелец"}});
  auto defs = ListOf({DefControllerConnectionsTest("Форма", "ПриОткрытии", "Тест.Запись"),
                      DefControllerConnectionsTest("Кнопка", "ПриНажатии", "Тест.Запись", "", "", true),  // disabled
                      DefControllerConnectionsTest("Нет", "ПриНажатии", "Тест.Запись")});                 // path yields null
  Ptr<IList> conns = ConnectControllers(root, owner, defs.get());
  ASSERT_EQ(conns->Count(), 1);
  auto c = conns->Get(0).AsItf<IControllerConnection>();
  EXPECT_EQ(c->Get_ObjectPath(), "Форма");
  EXPECT_EQ(c->Get_PointName(), "ПриОткрытии");
  EXPECT_EQ(c->Get_ConnectionPoints(), Ptr<IConnectionPoints>(form));
  auto caller = c->Get_Controller().as<IStdControllerCaller>();
  ASSERT_TRUE(caller);
  // The listener is a caller wrapped around the registered controller, with the owner kept for
  // mappings. It holds no description, because the target was found at once.
  EXPECT_EQ(caller->GetInternalController(), Ptr<IController>(recorder));
  EXPECT_EQ(caller->GetOwner(), Ptr<IInterface>(owner));
  EXPECT_FALSE(caller->GetConnectionDef());

  form->FireEvent("ПриОткрытии", NewParams({{"А", 1}}).get());
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0]->AsInteger("А"), 1);  // no mapping: the event's own bag
  button->FireEvent("ПриНажатии", nullptr);
  // Still one call, so the disabled description put nothing on the button.
  EXPECT_EQ(recorder->calls.size(), 1u);

  // Kept unresolved, then connected by a later reconnection.
  Ptr<IList> kept = ConnectControllers(root, owner, defs.get(), true);
  // The last argument keeps the unresolved description in the list, but not the disabled one:
  // three given, two kept.
  ASSERT_EQ(kept->Count(), 2);
  auto pending = kept->Get(1).AsItf<IControllerConnection>();
  EXPECT_FALSE(pending->Get_ConnectionPoints());
  auto later = Make<TEventedObject>();
  root->Set_Value("Нет", Variant(later));
  // Paths are resolved again from the root, so the object has to be placed there first. The kept
  // connection then gets its event points and becomes a live listener.
  ReconnectControllers(root, kept.get());
  EXPECT_EQ(pending->Get_ConnectionPoints(), Ptr<IConnectionPoints>(later));
  later->FireEvent("ПриНажатии", nullptr);
  EXPECT_EQ(recorder->calls.size(), 2u);
}

TEST_F(ControllerConnectionsTest, PrefixesDisconnectionAndReconnection) {
  auto defs = ListOf({DefControllerConnectionsTest("Форма", "Е", "Тест.Запись"), DefControllerConnectionsTest("Кнопка", "Е", "Тест.Запись")});
  // A prefix is compared with the start of the path text: "Кно" picks "Кнопка" without being a
  // whole step of the path.
  EXPECT_EQ(ConnectControllers(root, nullptr, defs.get(), false, "Кно")->Count(), 1);
  // A description left out by the prefix doesn't even cause a delegate to be created for its
  // event.
  EXPECT_FALSE(form->GetDelegate("Е"));
  // Clears away the connection just made, so that the listener counts below start from zero.
  button->GetDelegate("Е")->ClearListeners();

  Ptr<IList> conns = ConnectControllers(root, nullptr, defs.get());
  ASSERT_EQ(conns->Count(), 2);
  // With true the entries stay in the list and merely lose their event points, which is what
  // allows them to be reconnected. The prefix limits this to the form.
  DisconnectControllers(conns.get(), true, "Форма");
  EXPECT_EQ(form->GetDelegate("Е")->ListenerCount(), 0);
  EXPECT_EQ(button->GetDelegate("Е")->ListenerCount(), 1);
  EXPECT_EQ(conns->Count(), 2);
  EXPECT_FALSE(conns->Get(0).AsItf<IControllerConnection>()->Get_ConnectionPoints());

  ReconnectControllers(root, conns.get(), "Форма");
  EXPECT_EQ(form->GetDelegate("Е")->ListenerCount(), 1);
  EXPECT_EQ(button->GetDelegate("Е")->ListenerCount(), 1);  // not connected twice
  ReconnectControllers(root, conns.get());
  EXPECT_EQ(button->GetDelegate("Е")->ListenerCount(), 1);

  // With false the entries are dropped from the list as well as disconnected, so nothing is left
  // to reconnect.
  DisconnectControllers(conns.get(), false);
  EXPECT_EQ(conns->Count(), 0);
  EXPECT_EQ(form->GetDelegate("Е")->ListenerCount(), 0);
  EXPECT_EQ(button->GetDelegate("Е")->ListenerCount(), 0);
}

TEST_F(ControllerConnectionsTest, ErrorsOfDescriptions) {
  // Differs from a path that leads to nothing: here the path does resolve, but to a value that has
  // no event points, and that is an error and not a skip.
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, ListOf({DefControllerConnectionsTest("Число", "Е", "Тест.Запись")}).get()); }),
            "Объект \"Число\" не поддерживает интерфейс подключения обработчиков");
  EXPECT_THROW(ConnectControllers(root, nullptr, ListOf({DefControllerConnectionsTest("Форма", "Е", "Тест.Нет")}).get()), EClassNotSupported);
  // An error leaves what was connected before it connected.
  EXPECT_THROW(ConnectControllers(root, nullptr,
                                  ListOf({DefControllerConnectionsTest("Форма", "Е", "Тест.Запись"), DefControllerConnectionsTest("Кнопка", "Е", "Тест.Нет")}).get()),
               EClassNotSupported);
  // The work isn't undone as a whole: the form was connected before the button's unknown
  // controller raised, and its listener stays.
  EXPECT_EQ(form->GetDelegate("Е")->ListenerCount(), 1);
}

TEST_F(ControllerConnectionsTest, MappingDirectionsCopyValuesInAndOut) {
  auto owner = NewParams({{"Поле", 7}});
  auto inner = NewParams();
  // An item reads "callee's name, direction, source:place". "<" copies in before the call, ">"
  // copies out after it and "<>" does both. "Параметры" is the event's bag, "Контейнер" the owner,
  // "Фабрика" the object factory and "Константа" the literal text. One name may occur in several
  // items, as "Выход" does to reach two places.
  auto caller =
      Make<TStdControllerCaller>(owner, recorder,
                                 "Вход<Параметры:А, Выход>Параметры:Б, Оба<>Контейнер:Поле, Путь<Параметры:Объект.Имя, "
                                 "Выход>Параметры:Объект.Ответ, Фаб<Фабрика:ОбщийОбъект, Конст<Константа:к");
  auto shared = Make<TEventedObject>();
  // Registered after the caller was built, so the test also shows that factory sources are looked
  // up when the caller is performed.
  ObjectFactory().RegisterObject("ОбщийОбъект", shared, false);
  auto bag = NewParams({{"А", 1}, {"Объект", Variant(inner)}});
  inner->SetAsString("Имя", "вложенное");
  recorder->answer = Variant(42);
  // The recorder gets a new bag with "Вход" 1, "Оба" 7, the nested name, the shared object and the
  // constant. It adds "Выход" 42, which the caller then copies to "Б" and into the inner bag as
  // "Ответ".
  caller->Perform(bag.get());

  ASSERT_EQ(recorder->calls.size(), 1u);
  auto seen = recorder->calls[0];
  EXPECT_EQ(seen->AsInteger("Вход"), 1);           // in
  EXPECT_FALSE(seen->CheckValue("Выход"));         // out only: nothing goes in
  EXPECT_EQ(seen->AsInteger("Оба"), 7);            // in from the owner
  EXPECT_EQ(seen->AsString("Путь"), "вложенное");  // a path into the bag
  EXPECT_EQ(seen->AsItf<IEventedObject>("Фаб"), Ptr<IEventedObject>(shared));
  EXPECT_EQ(seen->AsString("Конст"), "к");
  EXPECT_FALSE(seen->CheckValue("А"));  // the callee has its own bag

  EXPECT_EQ(bag->AsInteger("Б"), 42);        // out to a plain name
  EXPECT_EQ(inner->AsInteger("Ответ"), 42);  // out through the object held in the bag
  // The dotted text has to be followed as a path; storing it as an entry name would leave the
  // inner bag without the answer.
  EXPECT_FALSE(bag->CheckValue("Объект.Ответ"));
  EXPECT_EQ(owner->AsInteger("Поле"), 7);  // in/out: the callee left it as it was
  EXPECT_FALSE(bag->CheckValue("Вход"));   // in only: nothing comes back

  // Without an owner the container source gives nothing and takes nothing.
  auto orphan = Make<TStdControllerCaller>(nullptr, recorder, "Оба<>Контейнер:Поле");
  auto b2 = NewParams();
  orphan->Perform(b2.get());
  // No entry is made at all, as opposed to an entry with an empty value.
  EXPECT_FALSE(recorder->calls.back()->CheckValue("Оба"));
  EXPECT_EQ(b2->GetCount(), 0);
}

TEST_F(ControllerConnectionsTest, ConvertersAndConditions) {
  auto def = DefControllerConnectionsTest("Форма", "Е", "Тест.Запись", "Флаг<Параметры:Ф", "%Можно");
  // The converter is set on the parsed item by its registered name, as the mapping text used here
  // doesn't carry one.
  def->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>()->Set_Converter("Тест.Отрицание");
  Ptr<IList> conns = ConnectControllers(root, nullptr, ListOf({def}).get());
  ASSERT_EQ(conns->Count(), 1);

  // The condition is judged on the event's own bag: "Можно" isn't part of the mapping and so would
  // not be found in the callee's bag.
  form->FireEvent("Е", NewParams({{"Ф", true}, {"Можно", false}}).get());
  EXPECT_TRUE(recorder->calls.empty());  // the condition does not hold
  form->FireEvent("Е", NewParams({{"Ф", true}, {"Можно", true}}).get());
  ASSERT_EQ(recorder->calls.size(), 1u);
  // True in the event's bag arrives as false, because the converter works on the value on its way
  // in.
  EXPECT_EQ(recorder->calls[0]->Get_Value("Флаг"), Variant(false));

  // A converter name that is no converter.
  auto bad = DefControllerConnectionsTest("Форма", "Ж", "Тест.Запись", "Флаг<Параметры:Ф");
  bad->Get_ParamsMapping()->Get(0).AsItf<ICallerParamMappingDef>()->Set_Converter("Тест.Запись");
  ConnectControllers(root, nullptr, ListOf({bad}).get());
  // Connecting went through; the wrong converter is noticed when the event fires and the value has
  // to be converted.
  EXPECT_THROW(form->FireEvent("Ж", NewParams({{"Ф", true}}).get()), EBaseException);
}

// A path is dynamic when one of the special words is followed by a name in brackets. What stands
// before it leads to the container, what stands after it is the path inside the object to come.
// "А.Б.ДинПредставлениеДетали[Дет].Сетка.Колонка" splits into "А.Б", "Дет" and "Сетка.Колонка".
// Without brackets the word is an ordinary step, and brackets after an ordinary word don't count.
TEST_F(ControllerConnectionsTest, DynamicPathsAreRecognised) {
  struct Case {
    const char* path;
    bool dynamic;
    int kind;
    const char* name;
    const char* rest;
    const char* container;
  } cases[] = {
      {"Слой.ДинДетализация[*].Кнопка", true, dckDetail, "*", "Кнопка", "Слой"},
      {"А.Б.ДинПредставлениеДетали[Дет].Сетка.Колонка", true, dckDetailView, "Дет", "Сетка.Колонка", "А.Б"},
      {"ДинОбъект[Окно].Кнопка", true, dckDynamicObject, "Окно", "Кнопка", ""},
      {"Список[Текущий].ДинДетализация[*]", true, dckDetail, "*", "", "Список[Текущий]"},
      {"Слой.ДинДетализация.Кнопка", false, 0, "", "", ""},
      {"Список[Текущий].Кнопка", false, 0, "", "", ""},
      {"[Х].ДинОбъект[Окно]", false, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    std::string name, rest, container;
    // Starts from a value that none of the rows expects, so a kind left unset would show.
    int kind = -1;
    EXPECT_EQ(IsDynamicConnectionPath(c.path, name, rest, kind, container), c.dynamic) << c.path;
    // The outputs are compared for dynamic paths alone; callers should not read them after a false
    // result.
    if (!c.dynamic) continue;
    EXPECT_EQ(kind, c.kind) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
    EXPECT_EQ(container, c.container) << c.path;
  }
}

// Follows a delayed connection from its description to the fired event: the layer stores it while
// no detail exists, and the button inside the detail is connected once the detail is supplied.
TEST_F(ControllerConnectionsTest, DetailPathMakesADelayedConnection) {
  auto layer = Make<TFakeLayer>();
  root->Set_Value("Слой", Variant(layer));
  auto owner = NewParams({{"Имя", "форма"}});
  Ptr<IList> conns = ConnectControllers(
      root, owner,
      ListOf({DefControllerConnectionsTest("Слой.ДинДетализация[*].Кнопка", "ПриНажатии", "Тест.Запись", "Х<Контейнер:Имя")}).get());
  EXPECT_EQ(conns->Count(), 0);  // no direct connection
  ASSERT_EQ(layer->added.size(), 1u);
  auto delayed = layer->added[0];
  EXPECT_EQ(delayed->Get_Kind(), dckDetail);
  EXPECT_EQ(delayed->Get_Name(), "*");
  EXPECT_EQ(delayed->Get_Path(), "Кнопка");
  // The stored description carries the rest of the path, since it will be resolved from the detail
  // and no longer from the root.
  EXPECT_EQ(delayed->Get_Connection()->Get_ObjectPath(), "Кнопка");
  EXPECT_EQ(delayed->Get_Connection()->Get_ParamsMapping()->Count(), 1);
  EXPECT_EQ(delayed->Get_CallerSource(), Ptr<IInterface>(owner));

  // The layer makes the detail: the connection is made on it.
  auto detailButton = Make<TEventedObject>();
  auto detail = NewParams({{"Кнопка", Variant(detailButton)}});
  // The delayed connection is a controller itself. Performed with the detail's path and object, it
  // gets the button connected; the name "*" lets any path through.
  delayed.as<IController>()->Perform(NewParams({{"ПутьДетализации", "Любая"}, {"Детализация", Variant(detail)}}).get());
  detailButton->FireEvent("ПриНажатии", nullptr);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0]->AsString("Х"), "форма");  // the caller's owner is the caller source
}

TEST_F(ControllerConnectionsTest, DelayedConnectionErrorsAndKeptDescriptions) {
  auto def = DefControllerConnectionsTest("Слой.ДинДетализация[*].Кнопка", "Е", "Тест.Запись");
  auto defs = ListOf({def});
  // A plain path that leads to nothing is skipped, but a dynamic one whose container is missing
  // raises, unless the caller asks to keep it.
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, defs.get()); }),
            "Не определён объект для отложенного подключения к объекту по пути: Слой.ДинДетализация[*].Кнопка");

  // Kept for later: the caller keeps the description; the reconnection
  // hands it to the container.
  Ptr<IList> kept = ConnectControllers(root, nullptr, defs.get(), true);
  ASSERT_EQ(kept->Count(), 1);
  auto caller = kept->Get(0).AsItf<IControllerConnection>()->Get_Controller().as<IStdControllerCaller>();
  ASSERT_TRUE(caller && caller->GetConnectionDef());
  // The full path is kept, because the container still has to be found from the root at the next
  // attempt.
  EXPECT_EQ(caller->GetConnectionDef()->Get_ObjectPath(), "Слой.ДинДетализация[*].Кнопка");
  auto layer = Make<TFakeLayer>();
  root->Set_Value("Слой", Variant(layer));
  // Once the layer is in the root, the reconnection offers it the delayed connection and no error
  // remains.
  ReconnectControllers(root, kept.get());
  EXPECT_EQ(layer->added.size(), 1u);

  // From here on the container's place is filled, but each time with something unfit: a layer that
  // refuses, an object with events that is no container, and a number. Each has a message of its
  // own.
  layer->accept = false;
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, defs.get()); }),
            "Ошибка при отложенном подключении к объекту по пути: Слой.ДинДетализация[*].Кнопка\r\n"
            "Объектом не поддерживается указанный тип подключения");
  root->Set_Value("Слой", Variant(form));  // points, but no container
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, defs.get()); }),
            "Объект по пути Слой не может быть контейнером для отложенных подключений");
  root->Set_Value("Слой", Variant(5));
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, defs.get()); }),
            "Объект \"Слой\" не поддерживает интерфейс подключения обработчиков");
}

TEST_F(ControllerConnectionsTest, DynamicObjectConnectionsGoToTheContainer) {
  auto container = Make<TFakeDynamicContainer>();
  auto defs = ListOf({DefControllerConnectionsTest("ДинОбъект[Окно].Кнопка", "Е", "Тест.Запись")});
  // No container at the path: the first of owner and root that is one.
  ConnectControllers(root, container, defs.get());
  // The container was passed as the owner, which is looked at before the root.
  ASSERT_EQ(container->added.size(), 1u);
  EXPECT_EQ(container->added[0]->Get_Kind(), dckDynamicObject);

  auto objectButton = Make<TEventedObject>();
  auto object = NewParams({{"Кнопка", Variant(objectButton)}});
  // Hands a newly made object to the container's waiting connections: the object, its name and the
  // container all come from the bag. A container entry of another kind raises before anything is
  // connected.
  TDelayedEventController run;
  EXPECT_EQ(ExceptionText([&] {
              run.Perform(NewParams({{"Объект", Variant(object)}, {"ИмяДинОбъекта", "Окно"}, {"Контейнер", 1}}).get());
            }),
            "TDelayedEventController: контейнер не поддерживает отложенных подключений");
  run.Perform(
      NewParams({{"Объект", Variant(object)}, {"ИмяДинОбъекта", "Окно"}, {"Контейнер", Variant(container)}}).get());
  // Fired directly on the button, which proves that the connection was made inside the object by
  // the remaining path "Кнопка".
  objectButton->FireEvent("Е", nullptr);
  EXPECT_EQ(recorder->calls.size(), 1u);

  // With a path in front, the container must be the object at that path. The three steps below
  // have no root at all, a root without the entry, and a root with it; the first two raise
  // different errors.
  auto withPath = ListOf({DefControllerConnectionsTest("Контейнер.ДинОбъект[Окно].Кнопка", "Е", "Тест.Запись")});
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(nullptr, nullptr, withPath.get()); }),
            "Не возможно найти объект по пути Контейнер для отложенного подключения. Исходный объект отсутствует.");
  EXPECT_EQ(ExceptionText([&] { ConnectControllers(root, nullptr, withPath.get()); }),
            "Объект по пути Контейнер не может быть контейнером для отложенных подключений");
  root->Set_Value("Контейнер", Variant(container));
  ConnectControllers(root, nullptr, withPath.get());
  // Two now: the one stored earlier without a path and this one.
  EXPECT_EQ(container->added.size(), 2u);
}

TEST_F(ControllerConnectionsTest, ConnectingControllersAtRunTime) {
  TConnectToConnectionPointContoller connect;
  // The parameters are checked in a fixed order: the object, then the point's name, then the
  // controller's type. Each bag supplies one more of them and so meets the next message.
  EXPECT_EQ(ExceptionText([&] {
              connect.Perform(NewParams({{"Объект", 1}}).get());
            }),
            "TConnectToConnectionPointContoller.Perform: Не указан объект для подключения или он не поддерживает "
            "интерфейс IEventedObject");
  EXPECT_EQ(ExceptionText([&] {
              connect.Perform(NewParams({{"Объект", Variant(form)}}).get());
            }),
            "TConnectToConnectionPointContoller.Perform: не задано имя точки поключения. Параметр "
            "\"ИмяТочкиПодключения\"");
  EXPECT_EQ(ExceptionText([&] {
              connect.Perform(NewParams({{"Объект", Variant(form)}, {"ИмяТочкиПодключения", "Е"}}).get());
            }),
            "TConnectToConnectionPointContoller.Perform: не задан тип контроллера. Параметр \"ТипКонтроллера\"");

  connect.Perform(
      NewParams({{"Объект", Variant(form)}, {"ИмяТочкиПодключения", "Е"}, {"ТипКонтроллера", "Тест.Запись"}}).get());
  EXPECT_EQ(form->GetDelegate("Е")->GetListener(0), Ptr<IController>(recorder));  // the controller itself
  connect.Perform(NewParams({{"Объект", Variant(form)},
                             {"ИмяТочкиПодключения", "Ж"},
                             {"ТипКонтроллера", "Тест.Запись"},
                             {"МаппингПараметров", "В<Параметры:А"},
                             {"УсловиеВызова", "%Можно"}})
                      .get());
  // A mapping or a condition needs a caller around the controller; with neither, as above, the
  // controller is connected bare.
  EXPECT_TRUE(form->GetDelegate("Ж")->GetListener(0).as<TStdControllerCaller>());
  form->FireEvent("Ж", NewParams({{"А", 3}, {"Можно", true}}).get());
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0]->AsInteger("В"), 3);

  // The std caller connection: the given description stays as it was.
  TConnectStdCallerController std;
  // The path and the point are empty here and come from the bag's parameters instead. They are
  // applied without touching this description, which may therefore be used again.
  auto given = DefControllerConnectionsTest("", "", "Тест.Запись");
  std.Perform(NewParams({{"Объект", Variant(root)},
                         {"ТочкаПодключения", "З"},
                         {"Путь", "Кнопка"},
                         {"ОписаниеКонтроллера", Variant(given)},
                         {"МаппингПараметров", "Г<Константа:1"}})
                  .get());
  EXPECT_EQ(given->Get_PointName(), "");
  EXPECT_EQ(given->Get_ParamsMapping()->Count(), 0);
  button->FireEvent("З", nullptr);
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[1]->AsString("Г"), "1");
  // Neither a description nor a controller name is given, so there is nothing to connect.
  EXPECT_THROW(std.Perform(NewParams({{"Объект", Variant(root)}, {"ТочкаПодключения", "З"}}).get()),
               ERequiredParamMissing);
  // Mappings may also come as ready items in a bag. The entry's key plays no part: the recorder
  // sees the name from the item, "Д", and not "м".
  auto mappings = NewParams({{"м", Variant(ParseParamsMapping("Д<Константа:2")->Get(0))}});
  std.Perform(NewParams({{"Объект", Variant(root)},
                         {"ТочкаПодключения", "И"},
                         {"Путь", "Форма"},
                         {"ИмяКонтроллера", "Тест.Запись"},
                         {"Параметры", Variant(mappings)}})
                  .get());
  form->FireEvent("И", nullptr);
  ASSERT_EQ(recorder->calls.size(), 3u);
  EXPECT_EQ(recorder->calls[2]->AsString("Д"), "2");
}

// The event is fired when "Вызвать" is true; a missing entry and a Null both mean no. The required
// parameters are checked even when nothing would be fired, as the last call shows.
TEST_F(ControllerConnectionsTest, FiringEventsAtRunTime) {
  TFireEventController fire;
  form->ConnectController("Е", recorder);
  auto inner = NewParams({{"П", 1}});
  fire.Perform(NewParams({{"Объект", Variant(form)}, {"ИмяСобытия", "Е"}, {"Параметры", Variant(inner)}}).get());
  EXPECT_TRUE(recorder->calls.empty());  // "Вызвать" not given
  fire.Perform(NewParams({{"Объект", Variant(form)}, {"ИмяСобытия", "Е"}, {"Вызвать", Variant::Null()}}).get());
  EXPECT_TRUE(recorder->calls.empty());
  fire.Perform(
      NewParams({{"Объект", Variant(form)}, {"ИмяСобытия", "Е"}, {"Параметры", Variant(inner)}, {"Вызвать", true}})
          .get());
  ASSERT_EQ(recorder->calls.size(), 1u);
  // The bag given as "Параметры" is the one the listeners receive, so their answers are found in
  // it afterwards.
  EXPECT_EQ(inner->AsString("Выход"), "ответ");
  EXPECT_THROW(fire.Perform(NewParams({{"Объект", Variant(form)}}).get()), ERequiredParamMissing);
}

// ---- Description lists ----------------------------------------------------------

// An entity manager that answers lists made over bare datasets.
class TFakeManager : public TInterfacedObject, public virtual ILayersEntityManager {
 public:
  std::map<std::string, Ptr<ILayerEntityListEx>> lists;
  Ptr<ILayerEntityListEx> GetEntities(const std::string& alias) override {
    auto it = lists.find(alias);
    return it == lists.end() ? nullptr : it->second;
  }
  Ptr<IList> SelectEntities(const std::string&, const Variant&) override { return nullptr; }
  void RegisterExternalLayer(ILayerStub*) override {}
  void NotifyUnsavedChanges(ILayerStub*) override {}
  Ptr<ILayer> GetCachedData(const std::string&, const Variant&) override { return nullptr; }
  void RefreshCache(const std::string&) override {}
  Ptr<ILayer> FindCachedData(const std::string&, const Variant&) override { return nullptr; }
  void PutDataToCache(const std::string&, const Variant&, const Ptr<ILayer>&) override {}
  void RefreshIfNeeded() override {}
};

Ptr<TStaticSet> DataSet(const std::vector<std::pair<std::string, TFieldType>>& fields) {
  auto ds = Make<TStaticSet>();
  // Strings get a length of 100; the other types used here need none.
  for (auto& [name, type] : fields) ds->AddFieldDef(name, type, type == TFieldType::ftString ? 100 : 0);
  // Added after the given columns, so the records below can leave its value out. Fields have to be
  // defined before the set is opened.
  ds->AddFieldDef("$EntityIndex", TFieldType::ftLargeint);
  ds->Open();
  return ds;
}

// Four record sets are tied together by number. Connection 20 names controller 7, and mapping 1
// belongs to connection 20 and to parameter 3, which is a parameter of controller 7. The
// descriptions get the controller and parameter names by following these numbers through the
// entity manager.
TEST(ControllerConnectionDefs, ConnectionDescriptionsReadTheirRecords) {
  FreeGlobalVars();
  auto controllers = DataSet({{"ИД", TFieldType::ftInteger},
                              {"Наименование", TFieldType::ftString},
                              {"Вид", TFieldType::ftInteger},
                              {"Отладка", TFieldType::ftInteger}});
  controllers->AppendRecord({Variant(7), Variant("Тест.Запись"), Variant(0), Variant(0)});
  auto params = DataSet({{"ИД", TFieldType::ftInteger},
                         {"ИДКонтроллера", TFieldType::ftInteger},
                         {"Наименование", TFieldType::ftString},
                         {"Тип", TFieldType::ftString},
                         {"Направление", TFieldType::ftInteger},
                         {"ПоУмолчанию", TFieldType::ftString},
                         {"Обязательный", TFieldType::ftInteger}});
  params->AppendRecord({Variant(3), Variant(7), Variant("Вход"), Variant(""), Variant(0), Variant(""), Variant(0)});
  auto mappings = DataSet({{"ИД", TFieldType::ftInteger},
                           {"ИДПодключения", TFieldType::ftInteger},
                           {"ИДПараметра", TFieldType::ftInteger},
                           {"ИмяИсточника", TFieldType::ftString},
                           {"СтрокаИсточника", TFieldType::ftString},
                           {"Направление", TFieldType::ftInteger},
                           {"ИмяКонвертера", TFieldType::ftString}});
  mappings->AppendRecord(
      {Variant(1), Variant(20), Variant(3), Variant("Параметры"), Variant("А"), Variant(5), Variant("Тест.Отрицание")});
  auto conns = DataSet({{"ИД", TFieldType::ftInteger},
                        {"ПутьКОбъекту", TFieldType::ftString},
                        {"ИДЗаголовка", TFieldType::ftInteger},
                        {"ИмяТочкиПодключения", TFieldType::ftString},
                        {"ИДКонтроллера", TFieldType::ftInteger},
                        {"Тип", TFieldType::ftInteger},
                        {"ПриоритетПодключения", TFieldType::ftInteger}});
  conns->AppendRecord({Variant(10), Variant("Форма"), Variant(2), Variant("Е"), Variant(7), Variant(0), Variant(1)});
  conns->AppendRecord({Variant(20), Variant("Кнопка"), Variant(1), Variant("Ж"), Variant(7), Variant(0), Variant(5)});
  // Points to a controller number that has no record, to show that its name then reads as empty
  // and raises nothing.
  conns->AppendRecord({Variant(30), Variant("Сетка"), Variant(1), Variant("З"), Variant(99), Variant(0), Variant(9)});

  auto manager = Make<TFakeManager>();
  manager->lists[kControllerDefsAlias] = TLayerEntityList::New<TControllerDefList>(controllers.get());
  manager->lists[kControllerParamDefsAlias] = TLayerEntityList::New<TControllerParamDefList>(params.get());
  manager->lists[kCallerParamMappingDefAlias] = TLayerEntityList::New<TCallerParamMappingDefList>(mappings.get());
  // The function keeps its own reference to the manager. The source must be set before names are
  // read, as they come from the other lists.
  SetSystemEntitiesSource([manager] { return Ptr<ILayersEntityManager>(manager); });
  auto list = TLayerEntityList::New<TControllerConnectionDefList>(conns.get());

  // Header ascending, then priority descending.
  std::vector<std::string> paths;
  for (int i = 0; i < list->Count(); ++i)
    paths.push_back(list->Get(i).AsItf<IControllerConnectionDef>()->Get_ObjectPath());
  // Headers are 2, 1 and 1, so "Форма" comes last; within header 1 priority 9 goes before 5, which
  // puts "Сетка" ahead of "Кнопка".
  EXPECT_EQ(paths, (std::vector<std::string>{"Сетка", "Кнопка", "Форма"}));

  auto def = list->Get(1).AsItf<IControllerConnectionDef>();
  EXPECT_EQ(def->Get_PointName(), "Ж");
  EXPECT_EQ(def->Get_ControllerName(), "Тест.Запись");
  EXPECT_EQ(def->Get_Priority(), 5);
  EXPECT_FALSE(def->Get_Disabled());  // no such column
  EXPECT_EQ(def->Get_Condition(), "");
  def->Set_Disabled(true);  // nothing to write to
  def->Set_Condition("x");
  EXPECT_FALSE(def->Get_Disabled());
  // The name belongs to the linked controller record and can't be written here. Unlike the absent
  // columns above, this attempt raises.
  EXPECT_THROW(def->Set_ControllerName("Другой"), ENotImplemented);
  EXPECT_EQ(list->Get(0).AsItf<IControllerConnectionDef>()->Get_ControllerName(), "");  // unresolved, optional

  Ptr<IList> m = def->Get_ParamsMapping();
  ASSERT_EQ(m->Count(), 1);
  auto mapping = m->Get(0).AsItf<ICallerParamMappingDef>();
  // Not a column of the mapping record: it is the name of parameter 3, found by number.
  EXPECT_EQ(mapping->Get_ParamName(), "Вход");
  EXPECT_EQ(mapping->Get_SourceName(), "Параметры");
  EXPECT_EQ(mapping->Get_SourceString(), "А");
  EXPECT_EQ(mapping->Get_Direction(), mdInOut);  // 5 reads as in/out
  EXPECT_EQ(mapping->Get_Converter(), "Тест.Отрицание");
  EXPECT_EQ(list->Get(2).AsItf<IControllerConnectionDef>()->Get_ParamsMapping()->Count(), 0);

  // The records connect like any description.
  RegisterController("Тест.Запись", Make<TRecorder>());
  RegisterController("Тест.Отрицание", Make<TNegation>());
  auto button = Make<TEventedObject>();
  auto root = NewParams({{"Кнопка", Variant(button)}});
  // A list of its own with just this description, so that the unresolved controller and the other
  // paths play no part in connecting.
  auto only = Make<TArrayList>();
  only->Add(Variant(def));
  Ptr<IList> made = ConnectControllers(root, nullptr, only.get());
  ASSERT_EQ(made->Count(), 1);
  auto caller = made->Get(0).AsItf<IControllerConnection>()->Get_Controller().as<TStdControllerCaller>();
  ASSERT_TRUE(caller);
  EXPECT_EQ(caller->GetParamsMapping()->Count(), 1);

  // This test has no fixture, so it cleans up itself, letting the entity lists go before the
  // globals.
  list = nullptr;
  manager->lists.clear();
  FreeGlobalVars();
}

}  // namespace
}  // namespace vt
