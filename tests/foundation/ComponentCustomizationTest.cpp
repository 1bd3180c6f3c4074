// Customization of components from their descriptions without a database:
// value strings, the context test of aspects, the conditions of block
// replacements and extensions, the object cache and its filler, and
// expressions over named formulas.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <string>
#include <vector>

#include "lib/foundation/BlockDescriptors.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/NamedFormulas.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {
namespace {

// Runs the action and returns the text of a std::exception it throws, or an empty string when it
// returns normally. An exception with an empty text would therefore look like success, and one of
// another type passes through to the test framework.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// System properties are static state that outlives a single test, so SetUp empties them and a
// property set by one test cannot decide the outcome of the next. Tests register controllers and
// factories globally as well, which is why TearDown frees the global variables after each one.
class ComponentCustomizationTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemProperties::Clear(); }
  void TearDown() override { FreeGlobalVars(); }
};

// ---- value strings --------------------------------------------------------------

TEST_F(ComponentCustomizationTest, ValueStrings) {
  // Two properties whose names differ only in the leading blank, with different values. The value
  // read shows which name the parser looked up, so the rows below can tell whether it trimmed the
  // text after the colon.
  SystemProperties::Set(" Отступ", "с пробелом");
  SystemProperties::Set("Отступ", "без пробела");
  auto parser = Make<TPropValueParser>();
  struct Case {
    std::string text, value, error;
  };
  // A row with an empty error must succeed, and only then is its value compared; the value of a
  // failing row is not looked at. The " >Контейнер:" row shows that the leading blank does not
  // hide the ">" mark, yet the message quotes the text untrimmed, hence two blanks after its
  // colon. In "Объект)X(" both brackets are present, but none closes after the opening one, so the
  // same error is expected as for "Представление(X".
  const std::vector<Case> cases = {
      {"  Заголовок  ", "Заголовок", ""},
      {"   ", "", ""},
      {">Настройки:Отступ", "без пробела", ""},
      // Blanks after the colon stay in the name.
      {">Настройки: Отступ", "с пробелом", ""},
      {">Фабрика", "", "Неверный формат строки значения: >Фабрика"},
      {" >Контейнер:", "", "Не указано имя объекта в строке значения:  >Контейнер:"},
      {">Куда:Имя", "", "Неизвестный источник \"Куда\" в строке значения: >Куда:Имя"},
      // One reader for components and views: the factory's casts.
      {">Фабрика:Объект(Нет.Такого)", "",
       "Ошибка разбора строки: \"Объект(Нет.Такого)\" [объект с именем \"Нет.Такого\" не зарегистрирован]"},
      {">Фабрика:Представление(X", "", "Ошибка разбора строки: \"Представление(X\" [отсутствует закрывающая скобка]"},
      {">Фабрика:Объект)X(", "", "Ошибка разбора строки: \"Объект)X(\" [отсутствует закрывающая скобка]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Declared inside the loop so that a value from an earlier row cannot satisfy a later one.
    Variant v;
    const std::string error = ErrorOf([&] { parser->ParseValue(c.text, nullptr, v); });
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(v.AsString(), c.value);
    }
  }
}

TEST_F(ComponentCustomizationTest, ContainerValuesComeFromTheContext) {
  // The context plays the owner of the component: ">Контейнер:" paths are resolved against it,
  // while the results are written to a separate target.
  Ptr<IParamValues> context = NewParams({{"Заголовок", Variant("Заявки")}});
  Ptr<IParamValues> target = NewParams();
  auto values = Make<TArrayList>();
  values->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>("Надпись", ">Контейнер:Заголовок"))));
  values->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>("Ширина", " 120 "))));
  // Each definition's string is parsed and the result is set on the target under the definition's
  // property name. ">Контейнер:Заголовок" becomes "Заявки" from the context, and " 120 " is a
  // plain string that loses its outer blanks.
  SetObjectPropValues(Variant(target), values.get(), Ptr<IInterface>(context));
  EXPECT_EQ(target->AsString("Надпись"), "Заявки");
  EXPECT_EQ(target->AsString("Ширина"), "120");
  // The view word of the same path reads the same value.
  Variant same;
  Make<TPropValueParser>()->ParseValue(">Представление:Заголовок", context.get(), same);
  EXPECT_EQ(same.AsString(), "Заявки");
  // A bare name that no factory creates is a path from the factory: here
  // its named object.
  Ptr<IParamValues> named = NewParams();
  // Registered under the same name that the path uses, so the parser must return this very object;
  // the comparison below is by identity, not by content.
  ObjectFactory().RegisterObject("ТестовыйОбъект", Ptr<IInterface>(named));
  Variant found;
  Make<TPropValueParser>()->ParseValue(">Фабрика:ТестовыйОбъект", nullptr, found);
  EXPECT_EQ(found.AsItf<IInterface>(), Ptr<IInterface>(named));
  // Without an owner nothing is found in a container.
  SetObjectPropValues(Variant(target), values.get(), nullptr);
  // The target held "Заявки" from the first pass, so a clear value here means that an unresolved
  // path overwrites the property with nothing instead of leaving the old value in place.
  EXPECT_TRUE(target->Get_Value("Надпись").IsClear());
}

// The smallest component description: no listeners, no aspects and no external connection points,
// only property values. Listeners and aspects are answered with fresh empty lists, so adding to a
// returned one has no effect on the description.
class TPlainDef : public TBaseObject, public virtual IEventedObjectDef {
 public:
  Ptr<IList> Get_Listeners() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IList> Get_PropValues() override { return values; }
  Ptr<IList> Get_AspectList() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }
  // Public so that a test can fill it directly; Get_PropValues hands out this same list, so
  // additions made before customization are seen.
  Ptr<IList> values = Ptr<IList>(Make<TArrayList>());
};

TEST_F(ComponentCustomizationTest, EmptyAspectListRunsNothing) {
  // The aspects controller is not registered: an empty list must not ask it.
  auto def = Make<TPlainDef>();
  def->values->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>("Надпись", "Итого"))));
  Ptr<IParamValues> component = NewParams();
  // The answer is dereferenced right away: with nothing to connect, an empty list is expected
  // rather than null, and the property values are still applied to the component.
  Ptr<IList> made = CustomizeComponent(nullptr, Ptr<IInterface>(component), def.get());
  EXPECT_EQ(made->Count(), 0);
  EXPECT_EQ(component->AsString("Надпись"), "Итого");
}

// ---- context of aspect connections ----------------------------------------------

TEST_F(ComponentCustomizationTest, ContextOfAspects) {
  SystemProperties::Set("Вид", "1");
  SystemProperties::Set("Режим", "Полный");
  // The name starts with a blank on purpose: a context can reach this property only through a
  // piece whose leading blank is preserved.
  SystemProperties::Set(" Б", "2");
  struct Case {
    std::string context;
    bool allowed;
  };
  // Pieces are joined by ";" and all must hold. "Вид=1; Б=2" splits into "Вид=1" and " Б=2"; the
  // last piece is not trimmed, so it asks for " Б", which is "2". Without the blank it asks for
  // "Б", which is unset and reads empty, so it differs from "2". A trailing ";" leaves an empty
  // last piece, which fails, although a wholly empty context is allowed.
  const std::vector<Case> cases = {
      {"", true},
      {"Вид=1", true},
      {"Вид=2", false},
      {"Режим=полный", false},  // values compared exactly
      {"Режим=Полный", true},
      {"Нет=", true},           // an unset property reads empty
      {"Вид=1; Б=2", true},     // the last piece keeps its blank: " Б"
      {"Вид=1;Б=2", false},     // "Б" is not set
      {"Вид=1;", false},        // a trailing ";" never
      {"Вид", false},
      {" Вид=1 ; Б=2", true},   // pieces before ";" are trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    EXPECT_EQ(IsAllowContext(c.context), c.allowed);
  }
}

// ---- conditions of replacements and extensions ---------------------------------

Ptr<IList> Conditions(std::initializer_list<std::pair<const char*, const char*>> items) {
  // Turns name and value pairs into the list of property definitions that the checks take, in the
  // given order. Without pairs the result is an empty list, not null.
  auto list = Make<TArrayList>();
  for (auto& [n, v] : items) list->Add(Variant(Ptr<IPropertyValueDef>(Make<TPropertyValueDefImpl>(n, v))));
  return Ptr<IList>(list);
}

TEST_F(ComponentCustomizationTest, ConditionsOfBlockComponents) {
  SystemProperties::Set("ТипСистемы", "Кельв");
  SystemProperties::Set("Регион", "Север");
  // An unset property satisfies its condition; a set one must match (any case).
  EXPECT_TRUE(CheckPropValues(Conditions({{"Нигде", "Значение"}}).get(), Variant()));
  // The case is ignored here, unlike in aspect contexts, where "Режим=полный" does not match
  // "Полный".
  EXPECT_TRUE(CheckPropValues(Conditions({{"Регион", "СЕВЕР"}}).get(), Variant()));
  EXPECT_FALSE(CheckPropValues(Conditions({{"Регион", "Юг"}}).get(), Variant()));
  // System type 2 applies only in "Кельв", 1 only in "Толвар", 0 sets nothing.
  EXPECT_TRUE(CheckPropValues(Conditions({}).get(), Variant(2)));
  EXPECT_FALSE(CheckPropValues(Conditions({}).get(), Variant(1)));
  // Type 0 adds no condition, so with an empty list there is nothing left that could refuse.
  EXPECT_TRUE(CheckPropValues(Conditions({}).get(), Variant(0)));
  // Switching the system reverses the answers: type 2, accepted above under "Кельв", is now
  // refused, and type 1 would be accepted.
  SystemProperties::Set("ТипСистемы", "Толвар");
  EXPECT_FALSE(CheckPropValues(Conditions({}).get(), Variant(2)));
  // A condition on "ТипСистемы" of its own: the system type is not consulted.
  EXPECT_TRUE(CheckPropValues(Conditions({{"ТипСистемы", "Толвар"}}).get(), Variant(2)));
  // With the system-type condition in force the property conditions decide
  // nothing (kept as the routine always did).
  EXPECT_FALSE(CheckPropValues(Conditions({{"Регион", "Север"}}).get(), Variant(2)));
  // The region is "Север", so the condition "Юг" does not match, yet the answer is true because
  // type 1 fits "Толвар". The line above is the reverse: the region matches, but type 2 does not
  // fit.
  EXPECT_TRUE(CheckPropValues(Conditions({{"Регион", "Юг"}}).get(), Variant(1)));

  // What remains after filtering: the values the system does not already hold.
  Ptr<IList> values = Conditions({{"Регион", "север"}, {"Заголовок", "Заявки"}});
  // Changes the list in place. "Регион" is removed because "север" equals the stored "Север" when
  // case is ignored; "Заголовок" is not a system property, so it stays as a value still to be
  // applied.
  DeleteFilterProperties(values.get());
  // Asserted rather than expected, because the next line reads element 0.
  ASSERT_EQ(values->Count(), 1);
  EXPECT_EQ(values->Get(0).AsItf<IPropertyValueDef>()->Get_PropertyName(), "Заголовок");
}

// ---- object cache ------------------------------------------------------------------

class TTracked : public TBaseObject {
 public:
  // The name is set on the object itself, since GetInternalObjectsName lists objects by their own
  // names and not by the names they are cached under.
  explicit TTracked(std::string name) { Set_ObjectName(std::move(name)); }
};

TEST_F(ComponentCustomizationTest, CacheKeepsInternalObjectsOnce) {
  auto cache = Make<TObjectCache>();
  EXPECT_EQ(cache->Get_Count(), 0);
  Ptr<IObject> obj(Make<TTracked>("Слой"));
  // The same object goes in under two names as internal. The cache counts objects, not names, so
  // the count is 1 and "Слой" is listed once.
  cache->Put("А", Variant(obj), true);
  cache->Put("Б", Variant(obj), true);
  EXPECT_EQ(cache->Get_Count(), 1);
  EXPECT_EQ(cache->GetInternalObjectsName(), "Слой");
  // Removing one name finalizes the object although "Б" still refers to it.
  cache->Remove("А");
  EXPECT_TRUE(obj->Finalized());
  // The count drops to 0 with "Б" still in place: the finalized object is no longer among the
  // internal ones, whatever names refer to it.
  EXPECT_EQ(cache->Get_Count(), 0);
  EXPECT_TRUE(cache->Get("А").IsClear());
  EXPECT_FALSE(cache->Contains("А"));
  // Remove clears the value but keeps the name, so the list of names cannot tell whether an entry
  // is present; Contains and Get can.
  const auto names = cache->GetValues()->GetNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "А"), names.end());
  // Names are properties: paths reach into the cache.
  cache->Put("Текст", Variant("значение"), false);
  EXPECT_EQ(FindValueInObjects(Variant(Ptr<IInterface>(static_cast<IObject*>(cache.get()))), "Текст").AsString(),
            "значение");
  // A new object is needed because the first one is already finalized and could not show what
  // Refresh does.
  Ptr<IObject> other(Make<TTracked>("Другой"));
  cache->Put("В", Variant(other), true);
  // Refresh goes further than Remove: it finalizes the internal objects and also drops the names
  // themselves, including the cleared "А".
  cache->Refresh();
  EXPECT_TRUE(other->Finalized());
  EXPECT_TRUE(cache->GetValues()->GetNames().empty());
}

// One inner object of a component, in memory.
class TComposition : public TBaseObject, public virtual IObjectCompositionDef {
 public:
  // The name is the key under which the result is cached. The source says how the text is read: as
  // a constant, as a path in the container or as the name of a parameter. Rows with a higher
  // priority are filled first.
  TComposition(std::string name, std::string source, std::string text, int priority, bool internal = false)
      : name_(std::move(name)), source_(std::move(source)), text_(std::move(text)), priority_(priority),
        internal_(internal) {}
  std::string Get_ChildObjectName() override { return name_; }
  void Set_ChildObjectName(const std::string& v) override { name_ = v; }
  std::string Get_SourceName() override { return source_; }
  void Set_SourceName(const std::string& v) override { source_ = v; }
  std::string Get_SourceString() override { return text_; }
  void Set_SourceString(const std::string& v) override { text_ = v; }
  int Get_InitPriority() override { return priority_; }
  void Set_InitPriority(int v) override { priority_ = v; }
  bool Get_IsInternalObject() override { return internal_; }
  void Set_IsInternalObject(bool v) override { internal_ = v; }

 private:
  std::string name_, source_, text_;
  int priority_;
  bool internal_;
};

// Records the order of the names put in.
class TRecordingCache : public TObjectCache {
 public:
  // Notes the name before passing the call on, so the order shows each Put the filler makes,
  // including one that replaces a value already there.
  void Put(const std::string& name, const Variant& value, bool internal) override {
    order.push_back(name);
    TObjectCache::Put(name, value, internal);
  }
  std::vector<std::string> order;
};

// Builds the parameters of the filler. The bag works in both directions: rows with the source
// "Параметры" read their values from it, and the filler leaves its list of connections in it, so a
// test that needs either must keep the bag.
Ptr<IParamValues> FillBag(const Ptr<IObjectCache>& cache, std::vector<Ptr<IObjectCompositionDef>> defs, bool replace) {
  auto list = Make<TArrayList>();
  for (auto& d : defs) list->Add(Variant(d));
  return NewParams({{"Кэш", Variant(cache)}, {"Описание", Variant(Ptr<IList>(list))},
                    {"ЗаменятьСуществующие", Variant(replace)}});
}

// Shorthand for a row that is not internal; the flag keeps its default of false.
Ptr<IObjectCompositionDef> Def(const char* name, const char* source, const char* text, int priority) {
  return Ptr<IObjectCompositionDef>(Make<TComposition>(name, source, text, priority));
}

TEST_F(ComponentCustomizationTest, FillerOrderAndSources) {
  auto cache = Make<TRecordingCache>();
  // The rows are listed out of order on purpose. Priorities 7, 5, 5, 3, 1 give the expected
  // sequence, and the two rows with 5 keep their order in the list. "ПятьБ" depends on this: both
  // "Путь" and "ПятьА" must be in the cache before it is resolved.
  Ptr<IParamValues> bag = FillBag(Ptr<IObjectCache>(cache),
                                  {Def("Один", "Константа", "1", 1), Def("ПятьА", "Константа", "%нет%", 5),
                                   Def("ПятьБ", "Контейнер", "%Путь%", 5), Def("Три", "Параметры", "Вход", 3),
                                   Def("Путь", "Константа", "ПятьА", 7)},
                                  false);
  bag->Set_Value("Вход", Variant("из параметров"));
  Make<TObjectCacheFiller>()->Perform(bag.get());
  EXPECT_EQ(cache->order, (std::vector<std::string>{"Путь", "ПятьА", "ПятьБ", "Три", "Один"}));
  // A constant is taken as written; a placeholder is substituted before
  // the path is resolved.
  EXPECT_EQ(cache->Get("ПятьА").AsString(), "%нет%");
  // "%Путь%" is replaced by the cached "ПятьА", and that path leads to the cached constant
  // "%нет%". The value found is not substituted again.
  EXPECT_EQ(cache->Get("ПятьБ").AsString(), "%нет%");
  EXPECT_EQ(cache->Get("Три").AsString(), "из параметров");
  // The list of connections is put into the bag even when no row has listeners, so a caller can
  // read it without a special case.
  EXPECT_TRUE(bag->Get_Value("ПодключенияОбработчиков").AsItf<IList>());

  // Filled again without replacing: what is there stays.
  cache->order.clear();
  Make<TObjectCacheFiller>()->Perform(FillBag(Ptr<IObjectCache>(cache), {Def("Один", "Константа", "2", 1)}, false).get());
  // Without replacing, the filler does not call Put at all for a name that is present, instead of
  // writing the old value back.
  EXPECT_TRUE(cache->order.empty());
  EXPECT_EQ(cache->Get("Один").AsString(), "1");
  Make<TObjectCacheFiller>()->Perform(FillBag(Ptr<IObjectCache>(cache), {Def("Один", "Константа", "2", 1)}, true).get());
  EXPECT_EQ(cache->Get("Один").AsString(), "2");
}

TEST_F(ComponentCustomizationTest, FillerRefusesLoopsAndUnknownSources) {
  auto cache = Make<TObjectCache>();
  // The value refers to its own name, so substituting "%А%" yields "%А%" again and would never
  // end. The filler has to stop with an error that names the placeholder.
  cache->Put("А", Variant("%А%"), false);
  // An integer, to show that a placeholder accepts only a string value and does not convert a
  // number to text.
  cache->Put("Число", Variant(5), false);
  const std::string loop = ErrorOf([&] {
    Make<TObjectCacheFiller>()->Perform(FillBag(Ptr<IObjectCache>(cache), {Def("Б", "Контейнер", "%А%", 1)}, true).get());
  });
  EXPECT_NE(loop.find("\"А\""), std::string::npos) << loop;
  EXPECT_EQ(ErrorOf([&] {
              Make<TObjectCacheFiller>()->Perform(
                  FillBag(Ptr<IObjectCache>(cache), {Def("Б", "Контейнер", "%Число%", 1)}, true).get());
            }),
            "Параметр с именем \"Число\" не содержит строкового значения, и не может быть использован в подстановке");
  EXPECT_EQ(ErrorOf([&] {
              Make<TObjectCacheFiller>()->Perform(
                  FillBag(Ptr<IObjectCache>(cache), {Def("Б", "Куда", "x", 1)}, true).get());
            }),
            "TObjectCacheFiller: источник объектов с именем \"Куда\" не поддерживается");
}

// An inner object with one listener on its event "Событие".
class TListenedComposition : public TComposition, public virtual IEventedObjectDef {
 public:
  TListenedComposition(std::string name, std::string source, std::string text, int priority)
      : TComposition(std::move(name), std::move(source), std::move(text), priority) {
    // Ties the event to a controller by name only, so a controller must be registered under
    // "Тест.Слушатель" before the event can reach it.
    auto def = Make<TControllerConnectionDefImpl>();
    def->Set_PointName("Событие");
    def->Set_ControllerName("Тест.Слушатель");
    listeners_->Add(Variant(Ptr<IControllerConnectionDef>(def)));
  }
  Ptr<IList> Get_Listeners() override { return listeners_; }
  Ptr<IList> Get_PropValues() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IList> Get_AspectList() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }

 private:
  // Initialized before the constructor body runs, which already adds to it. The same list is
  // returned on each call.
  Ptr<IList> listeners_ = Ptr<IList>(Make<TArrayList>());
};

// A row that fails after a listener was connected: the connection made is
// still answered (its caller holds the cache; the caller of the filler
// must be able to undo it), and it is live.
TEST_F(ComponentCustomizationTest, FillerAnswersItsConnectionsWhenARowFails) {
  struct TListener : TBaseObject, IController {
    void Perform(IParamValues*) override { ++calls; }
    int calls = 0;
  };
  auto listener = Make<TListener>();
  RegisterController("Тест.Слушатель", listener);
  auto object = Make<TEventedObject>();
  auto cache = Make<TObjectCache>();
  // The priorities make the failure come second: the row with 2 caches the object and connects its
  // listener, then the row with 1 stops the filler on an unknown source.
  Ptr<IParamValues> bag =
      FillBag(Ptr<IObjectCache>(cache),
              {Ptr<IObjectCompositionDef>(Make<TListenedComposition>("Объект", "Параметры", "Вход", 2)),
               Def("Б", "Куда", "x", 1)},
              true);
  // The evented object enters through the parameter that the first row names, so the test keeps
  // its own reference and can fire the event itself.
  bag->Set_Value("Вход", Variant(Ptr<IInterface>(static_cast<IObject*>(object.get()))));
  EXPECT_EQ(ErrorOf([&] { Make<TObjectCacheFiller>()->Perform(bag.get()); }),
            "TObjectCacheFiller: источник объектов с именем \"Куда\" не поддерживается");
  // Read from the bag after the exception, since the failed call has no other way to hand its
  // connections back.
  Ptr<IList> made = bag->Get_Value("ПодключенияОбработчиков").AsItf<IList>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Count(), 1);
  object->FireEvent("Событие", nullptr);
  EXPECT_EQ(listener->calls, 1);
  // The count stays at 1 after the second event, which proves that the answered list holds the
  // real connection and is enough to undo it.
  DisconnectControllers(made.get(), false);
  object->FireEvent("Событие", nullptr);
  EXPECT_EQ(listener->calls, 1) << "undone by the answered list";
  cache->Clear();
}

TEST_F(ComponentCustomizationTest, InitCacheControllerPutsACache) {
  // Has to come before CreateController, which looks the controller up by name.
  InitModule_uObjectCache();
  Ptr<IParamValues> owner = NewParams();
  // The owner and the path are given separately: the controller creates the cache and stores it in
  // the owner under "Кэш", which was not there before.
  Ptr<IParamValues> bag = NewParams({{"Владелец", Variant(owner)}, {"ПутьККэшу", Variant("Кэш")}});
  CreateController(kInitCacheControllerName)->Perform(bag.get());
  EXPECT_TRUE(owner->Get_Value("Кэш").AsItf<IObjectCache>());
}

// ---- expressions over named formulas ----------------------------------------------

class TConstFormula : public TBaseObject, public virtual INamedFormula {
 public:
  // The formula does not own the vector, which must outlive each call of Calculate.
  TConstFormula(std::string name, Variant value, std::vector<Ptr<IInterface>>* seen)
      : name_(std::move(name)), value_(std::move(value)), seen_(seen) {}
  std::string GetName() override { return name_; }
  // Records the object first and then answers the fixed value, so the vector shows both how many
  // formulas were computed and for which object.
  void Calculate(const Ptr<IInterface>& object, Variant& value) override {
    seen_->push_back(object);
    value = value_;
  }

 private:
  std::string name_;
  Variant value_;
  std::vector<Ptr<IInterface>>* seen_;
};

TEST_F(ComponentCustomizationTest, ExpressionsOverFormulas) {
  std::vector<Ptr<IInterface>> seen;
  auto factory = Make<TDynamicObjectFactory>();
  factory->RegisterInstance("Сумма", Ptr<IInterface>(static_cast<IObject*>(Make<TConstFormula>("Сумма", Variant(100.0), &seen).get())));
  factory->RegisterInstance("Доля", Ptr<IInterface>(static_cast<IObject*>(Make<TConstFormula>("Доля", Variant(0.2), &seen).get())));
  // The calculator is given only the expression text, so the formulas must be reachable through
  // the global object factory before parsing starts.
  ObjectFactory().RegisterFactory("Тест.Формулы", factory);
  Ptr<IInterface> object(static_cast<IObject*>(Make<TTracked>("Запись").get()));
  Variant v;
  // With 100 for "Сумма" and 0.2 for "Доля" the result is 100 * 0.2 + 1 = 21.
  Make<TFormulaExpressionCalculator>()->ParseValue("Сумма*Доля+1", object.get(), v);
  EXPECT_DOUBLE_EQ(v.AsDouble(), 21.0);
  ASSERT_EQ(seen.size(), 2u);  // both computed for the same object
  EXPECT_EQ(seen[0].get(), object.get());
  EXPECT_EQ(seen[1].get(), object.get());
  // An unknown identifier fails when the expression is parsed.
  seen.clear();
  EXPECT_EQ(ErrorOf([&] { Make<TFormulaExpressionCalculator>()->ParseValue("Сумма+Нет", nullptr, v); }),
            "TFormulaExpressionCalculator: не могу создать формулу: Нет");
  // "Сумма" is a known formula standing before the unknown one, yet it was not computed: all
  // identifiers are resolved before any calculation begins.
  EXPECT_TRUE(seen.empty());
}

class TAnswering : public TBaseObject, public virtual IController {
 public:
  // Echoes the text it was given and adds whether a source object came with it, so one string
  // shows that both arguments of ParseValue reached the controller's parameters.
  void Perform(IParamValues* params) override {
    params->Set_Value(kResultParam, Variant(params->AsString(kParserValueParam) + "/" +
                                            (params->Get_Value(kParserSourceParam).IsInterface() ? "объект" : "нет")));
  }
};

TEST_F(ComponentCustomizationTest, ControllerUsedAsCalculator) {
  auto wrapper = Make<TControllerToValueParserWrapper>(Make<TAnswering>());
  Variant v;
  // A null object must arrive as a parameter that is not an interface, which gives "нет"; the
  // second call passes a real object and gives "объект".
  wrapper->ParseValue("текст", nullptr, v);
  EXPECT_EQ(v.AsString(), "текст/нет");
  Ptr<IObject> obj(Make<TTracked>("x"));
  wrapper->ParseValue("текст", obj.get(), v);
  EXPECT_EQ(v.AsString(), "текст/объект");
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Counts its calls and ignores the parameters, so a test can tell whether an event still reaches
// it.
class TCounting : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { ++calls; }
  int calls = 0;
};

// An aspect connection whose bind description cannot be found.
class TMissingAspect : public TBaseObject, public virtual IAspectConnectDef {
 public:
  int Get_IDCaption() override { return 1; }
  void Set_IDCaption(int) override {}
  // The failure comes only when the bind description is asked for; the connection itself can be
  // listed and its other properties read without error.
  Ptr<IObjectsBindDef> Get_Aspect() override { throw EBaseException(this, "Get_Aspect", "Не удалось найти аспект 77"); }
  void Set_Aspect(const Ptr<IObjectsBindDef>&) override {}
  bool Get_Disconnect() override { return false; }
  void Set_Disconnect(bool) override {}
  int Get_Priority() override { return 0; }
  void Set_Priority(int) override {}
  Ptr<IList> Get_PropValues() override { return Ptr<IList>(Make<TArrayList>()); }
  // An empty context is allowed under any system properties, so the context test cannot skip this
  // aspect before it fails.
  std::string Get_Context() override { return ""; }
  Ptr<IList> Get_ConnectionPoints() override { return Ptr<IList>(Make<TArrayList>()); }
};

// Pairs a valid listener with an aspect that cannot be resolved, so customization has a handler to
// deal with when it fails. Each getter builds its list anew.
class TFailingAspectDef : public TBaseObject, public virtual IEventedObjectDef {
 public:
  Ptr<IList> Get_Listeners() override {
    auto c = Make<TControllerConnectionDefImpl>();
    c->Set_PointName("Изменение");
    c->Set_ControllerName("Тест.Счётчик");
    auto l = Make<TArrayList>();
    l->Add(Variant(Ptr<IControllerConnectionDef>(c)));
    return Ptr<IList>(l);
  }
  Ptr<IList> Get_PropValues() override { return Ptr<IList>(Make<TArrayList>()); }
  Ptr<IList> Get_AspectList() override {
    auto l = Make<TArrayList>();
    l->Add(Variant(Ptr<IAspectConnectDef>(Make<TMissingAspect>())));
    return Ptr<IList>(l);
  }
  Ptr<IList> Get_ExtConnectionPoints() override { return nullptr; }
};

// Does not use the fixture, so it has to free the global variables itself at the end.
TEST(ComponentCustomizationAspectsTest, FailingAspectDetachesTheHandlers) {
  auto counter = Make<TCounting>();
  RegisterController("Тест.Счётчик", Ptr<IController>(counter));
  // The aspect list is not empty here, so the aspects controller is needed, unlike in the test
  // with an empty list.
  InitModule_uObjectsBindStd();
  Ptr<TEventedObject> component = Make<TEventedObject>();
  auto def = Make<TFailingAspectDef>();
  std::string error;
  try {
    CustomizeComponent(nullptr, Ptr<IInterface>(static_cast<IObject*>(component.get())), def.get());
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Looks for a fragment only, so text added around the original message on its way up does not
  // matter.
  EXPECT_NE(error.find("Не удалось найти аспект 77"), std::string::npos) << error;
  // The component outlives the failed customization, so firing its event shows whether a handler
  // was left behind. A count of 0 means that a failure leaves no listener attached.
  component->FireEvent("Изменение", NewParams().get());
  EXPECT_EQ(counter->calls, 0);
  FreeGlobalVars();
}

}  // namespace
}  // namespace vt
