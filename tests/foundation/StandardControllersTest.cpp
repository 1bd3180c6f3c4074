/*
 * Checks the standard controllers, which are looked up by name and take their input from a
 * parameter bag and leave their answer there. The fixture clears the global state and registers
 * the names anew, and its Run helper creates a controller by name and performs it on a bag. The
 * tests fix which entries each controller requires, where it writes, and what it does with null,
 * missing or unsuitable values. Small test classes record reads, calls, refreshes and
 * finalization, so that effects outside the bag can be checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/StandardControllers.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"

namespace vt {
namespace {

// ---- Test objects -------------------------------------------------------------------------------

// An object of the model that counts its refreshes.
class TRefreshableObject : public TBaseObject, public virtual IRefreshable {
 public:
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

// An interface that is no object of the model.
class TBareRefreshable : public TInterfacedObject, public virtual IRefreshable {
 public:
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

// A bag that remembers which entries were read.
class TRecordingBag : public TParamValues {
 public:
  // The name is noted before the base class answers, so asking for an absent entry counts as a
  // read as well.
  Variant Get_Value(const std::string& name) override {
    reads.push_back(name);
    return TParamValues::Get_Value(name);
  }
  bool Read(const std::string& name) const {
    for (const auto& r : reads)
      if (r == name) return true;
    return false;
  }
  std::vector<std::string> reads;
};

// A handler that records the text of one entry per call and counts its
// calls in the bag ("Счетчик"), so that each call sees the one before.
class TRecordingController : public TBaseObject, public virtual IController {
 public:
  explicit TRecordingController(std::string entry = "Строка") : entry_(std::move(entry)) {}
  void Perform(IParamValues* params) override {
    // The text is taken at call time, because the iterator reuses one bag and overwrites the entry
    // for the next item.
    seen.push_back(params->AsString(entry_));
    // Kept for comparing addresses only. The bag is not held and may be gone once the run is over,
    // so these pointers must not be followed.
    bags.push_back(params);
    // An absent counter reads as 0, so three calls on one bag leave 3, while separate bags would
    // each end at 1.
    params->SetAsInteger("Счетчик", params->AsInteger("Счетчик") + 1);
  }
  std::vector<std::string> seen;
  std::vector<IParamValues*> bags;

 private:
  std::string entry_;
};

// Answers every name with "через:" + name and remembers writes.
class TTestAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  Variant Get_PropValue(const std::string& name) override { return Variant("через:" + name); }
  void Set_PropValue(const std::string& name, const Variant& value) override {
    written = name + "=" + value.AsString();
  }
  // Reports that no other accessor takes over and clears the out parameter, so reads and writes
  // stay with this object.
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& a) override {
    a = nullptr;
    return false;
  }
  Ptr<IList> EnumProps() override { return Make<TArrayList>(); }
  std::string written;
};

// An object the object factory makes with its initialization bag.
class TMadeObject : public TBaseObject {
 public:
  // Holding the bag lets a test compare it with the one it passed in, and an object made without
  // initialization holds null.
  explicit TMadeObject(IParamValues* init) : init(init) {}
  Ptr<IParamValues> init;
};

// True for an entry that holds an interface with nothing behind it, which differs from a null
// value and from an entry that holds no interface.
bool IsNilInterface(const Variant& v) { return v.IsInterface() && !v.InterfaceRaw(); }
// Compares identity, so an equal copy of the object does not pass.
bool Holds(const Variant& v, const Ptr<IInterface>& obj) { return v.IsInterface() && v.AsInterface() == obj; }

class StandardControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    // Registration has to follow the clearing, because the names are kept in the global state that
    // FreeGlobalVars empties.
    InitModule_uControllersStd();
  }
  void TearDown() override { FreeGlobalVars(); }

  static void Run(const std::string& name, const Ptr<IParamValues>& bag) { CreateController(name)->Perform(bag.get()); }
};

// ---- Registration -------------------------------------------------------------------------------

TEST_F(StandardControllersTest, EveryNameIsOneSharedInstance) {
  const char* names[] = {
      kGetObjectControllerName,
      kCreateObjectControllerName,
      kSetObjectControllerName,
      kSelectorControllerName,
      "Платформа.Контроллеры.Конвейеры.ЗагрузчикОписанийКонвейеров",
      kFinalizeObjectControllerName,
      "Платформа.ВыполнитьДраво",
      kConnectControllerName,
      kRefreshObjectControllerName,
      kDestroyInCacheControllerName,
      kCreateVariablesControllerName,
      kCreateParamsControllerName,
      kStringsIteratorControllerName,
      kNegationControllerName,
      kFireEventControllerName,
      kDelayedEventControllerName,
      kConnectStdCallerControllerName,
  };
  // The second creation must return the same pointer as the first. Since callers share the
  // instance, such a controller must not keep data of one call in its fields.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ControllerRegistered(name));
    Ptr<IController> first = CreateController(name);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first == CreateController(name));
  }
}

TEST_F(StandardControllersTest, RegistersIntoTheInstalledControllerFactory) {
  // The start-up order: the controller factory first, then these names.
  FreeGlobalVars();
  InitModule_uControllersDef();
  // The factory is remembered before the standard names are added. Seeing the same pointer
  // afterwards shows that the names join the existing factory and do not replace it, which would
  // lose what was registered there earlier.
  auto installed = ObjectFactory().GetFactory(kControllersFactoryName);
  InitModule_uControllersStd();
  EXPECT_TRUE(ObjectFactory().GetFactory(kControllersFactoryName) == installed);
  // Performing one controller shows that the names can really be reached through that factory: the
  // condition is false, so the second value, 2, is the answer.
  auto bag = NewParams({{"Условие", false}, {"ЗначениеЕслиДа", 1}, {"ЗначениеЕслиНет", 2}});
  Run(kSelectorControllerName, bag);
  EXPECT_EQ(bag->AsInteger("Результат"), 2);
}

TEST_F(StandardControllersTest, ParserAndConverterFacesAreOffered) {
  // One registered instance serves several interfaces: the same name works as a controller, and
  // here also as a parser or as a converter.
  EXPECT_TRUE(Query<IValueParser>(CreateController(kGetObjectControllerName)));
  EXPECT_TRUE(Query<IValueConverter>(CreateController(kNegationControllerName)));
}

TEST_F(StandardControllersTest, DelayedConnectionIsNewOnEveryCreation) {
  Ptr<IController> a = CreateController(kDelayedConnectionClassName);
  Ptr<IController> b = CreateController(kDelayedConnectionClassName);
  ASSERT_TRUE(a && b);
  // Unlike the shared controllers above, a delayed connection carries a name and a connection of
  // its own, so each creation must give a separate object that starts with both unset.
  EXPECT_FALSE(a == b);
  auto delayed = Query<IDelayedConnection>(a);
  ASSERT_TRUE(delayed);
  EXPECT_EQ(delayed->Get_Name(), "");
  EXPECT_FALSE(delayed->Get_Connection());
}

TEST_F(StandardControllersTest, ObjectFactoryMakesBagsAndVariables) {
  Ptr<IParamValues> bag1, bag2;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamValues>(kParamValuesObjectName, bag1));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamValues>(kParamValuesObjectName, bag2));
  EXPECT_FALSE(bag1 == bag2);
  // The entry is written before the third bag is made. If the factory handed out a shared bag or
  // copied a used one, the count below would not be 0.
  bag1->SetAsInteger("А", 1);
  Ptr<IParamValues> bag3;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamValues>(kParamValuesObjectName, bag3));
  EXPECT_EQ(bag3->GetCount(), 0) << "a creation hands out a new empty bag";

  Ptr<IVariables> v1, v2;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IVariables>(kVariablesFactoryName, v1));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IVariables>(kVariablesFactoryName, v2));
  EXPECT_FALSE(v1 == v2);
  EXPECT_EQ(v1->Count(), 0);

  // The variables factory serves its own name only: unknown names stay unknown.
  EXPECT_FALSE(ObjectFactory().CreateObject("Тест.НиктоНеРегистрировал"));
  EXPECT_FALSE(ObjectFactory().ClassSupported("Тест.НиктоНеРегистрировал"));
}

// ---- Required entries ---------------------------------------------------------------------------

struct RequiredCase {
  // The class name and the missing entry are both searched for in the error text, so the spellings
  // in the table must match that text letter for letter.
  const char* controller;
  const char* className;
  std::vector<const char*> required;
};

TEST_F(StandardControllersTest, MissingRequiredEntryRaisesAndWritesNothing) {
  const RequiredCase cases[] = {
      {kGetObjectControllerName, "TObjectSearcher", {"ИсходныйОбъект", "Маршрут"}},
      {kSetObjectControllerName, "TSetValueInObject", {"ИсходныйОбъект", "Маршрут", "Значение"}},
      {kSelectorControllerName, "TSelectorController", {"Условие", "ЗначениеЕслиДа", "ЗначениеЕслиНет"}},
      {kFinalizeObjectControllerName, "TFinalizeObjectController", {"Объект"}},
      {kRefreshObjectControllerName, "TRefreshObjectContoller", {"Объект"}},
      {kDestroyInCacheControllerName, "TDestroyObjectInCacheController", {"Кэш", "ПутьВКэше"}},
      {kStringsIteratorControllerName, "TStringsIteratorController", {"Строки", "Обработчик", "ИмяПараметраСтроки"}},
  };
  for (const auto& c : cases) {
    // Each controller is run once per required entry with just that entry left out, which makes 15
    // rounds over the table.
    for (const char* missing : c.required) {
      SCOPED_TRACE(std::string(c.controller) + " без " + missing);
      // The others are present; a null value counts as present. The handler
      // name is unknown, so the check must come before the handler lookup.
      Ptr<IParamValues> bag = NewParams();
      for (const char* name : c.required)
        if (std::string(name) != missing)
          bag->Set_Value(name, std::string(name) == "Обработчик" ? Variant("Тест.Неизвестный") : Variant::Null());
      // Comparing counts shows that no answer entry was added: with three required entries the bag
      // holds two before the run and must hold two after it.
      const int before = bag->GetCount();
      try {
        Run(c.controller, bag);
        ADD_FAILURE() << "no error";
      } catch (const ERequiredParamMissing& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(c.className), std::string::npos) << text;
        EXPECT_NE(text.find(missing), std::string::npos) << text;
      }
      EXPECT_EQ(bag->GetCount(), before);
    }
  }
}

TEST_F(StandardControllersTest, NoBagIsRefused) {
  // The first controller needs no entries at all and still refuses a null bag, so this check does
  // not depend on required entries.
  EXPECT_THROW(CreateController(kCreateParamsControllerName)->Perform(nullptr), EIllegalArgumentException);
  EXPECT_THROW(CreateController(kGetObjectControllerName)->Perform(nullptr), EIllegalArgumentException);
}

// ---- Object paths -------------------------------------------------------------------------------

class ObjectPathControllersTest : public StandardControllersTest {
 protected:
  void SetUp() override {
    StandardControllersTest::SetUp();
    // Builds root{"А": inner{"Б": 42}}. The root refers to the inner bag and does not copy it, so
    // tests can look at inner directly to see what was written along a path.
    inner->SetAsInteger("Б", 42);
    root->Set_Value("А", Variant(inner));
  }
  Ptr<IParamValues> root = NewParams();
  Ptr<IParamValues> inner = NewParams();
};

TEST_F(ObjectPathControllersTest, GetObjectWritesUnderValue) {
  // The routes cover a hit, a missing last step and a missing first step. Both misses give an
  // empty value and not an error.
  struct Case {
    const char* route;
    Variant expected;
  } cases[] = {{"А.Б", Variant(42)}, {"А.Нет", Variant::Null()}, {"Нет.Б", Variant::Null()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    auto bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", c.route}});
    Run(kGetObjectControllerName, bag);
    // The entry must exist even when nothing was found, so callers can read the answer without
    // first asking whether it is there.
    EXPECT_TRUE(bag->CheckValue("Значение"));
    if (c.expected.IsNull())
      EXPECT_TRUE(bag->Get_Value("Значение").IsClear());
    else
      EXPECT_EQ(bag->Get_Value("Значение"), c.expected);
    EXPECT_FALSE(bag->CheckValue("Результат")) << "the answer goes under \"Значение\" only";
  }
}

TEST_F(ObjectPathControllersTest, GetObjectReadsThroughGivenAccessor) {
  // The root has no "Икс", so the text can come from nowhere but the accessor, which shows that it
  // replaces the usual reading.
  auto accessor = Make<TTestAccessor>();
  auto bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "Икс"}, {"Аксессор", Variant(accessor)}});
  Run(kGetObjectControllerName, bag);
  EXPECT_EQ(bag->AsString("Значение"), "через:Икс");

  // A null accessor means none.
  bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "А.Б"}, {"Аксессор", Variant::Null()}});
  Run(kGetObjectControllerName, bag);
  EXPECT_EQ(bag->AsInteger("Значение"), 42);

  // An accessor entry holding something else is the cast error.
  bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "А.Б"}, {"Аксессор", Variant(Make<TArrayList>())}});
  EXPECT_THROW(Run(kGetObjectControllerName, bag), Exception);
  EXPECT_FALSE(bag->CheckValue("Значение"));
}

TEST_F(ObjectPathControllersTest, GetObjectAsValueParser) {
  auto parser = Query<IValueParser>(CreateController(kGetObjectControllerName));
  Variant value;
  // The parser takes route and source directly and writes into the caller's variable. That
  // variable is reused for the second route, so a miss has to clear the 42 left by the first.
  parser->ParseValue("А.Б", root.get(), value);
  EXPECT_EQ(value, Variant(42));
  parser->ParseValue("А.Нет", root.get(), value);
  EXPECT_TRUE(value.IsClear());
}

TEST_F(ObjectPathControllersTest, SetObjectWritesAtPath) {
  auto bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "А.В"}, {"Значение", "новое"}});
  // Only the last step of the route is written: "А" is read to reach the inner bag, and "В" is
  // then added there.
  Run(kSetObjectControllerName, bag);
  EXPECT_EQ(inner->AsString("В"), "новое");
  EXPECT_FALSE(bag->CheckValue("Результат"));

  // A missing object on the way writes nothing.
  bag = NewParams({{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "Нет.В"}, {"Значение", 1}});
  Run(kSetObjectControllerName, bag);
  // The missing step is not created on the way, so the root stays as it was and no error is
  // raised.
  EXPECT_FALSE(root->CheckValue("Нет"));

  auto accessor = Make<TTestAccessor>();
  bag = NewParams(
      {{"ИсходныйОбъект", Variant(root)}, {"Маршрут", "Игрек"}, {"Значение", 7}, {"Аксессор", Variant(accessor)}});
  Run(kSetObjectControllerName, bag);
  // With an accessor given, the write goes to it alone, and the root gains no entry.
  EXPECT_EQ(accessor->written, "Игрек=7");
  EXPECT_FALSE(root->CheckValue("Игрек"));
}

// ---- Creating objects ---------------------------------------------------------------------------

TEST_F(StandardControllersTest, CreateObjectByFactoryName) {
  // Two factories are needed: one makes an object of the model, the other a bare interface that
  // the controller has to turn down although the factory succeeded.
  ObjectFactory().RegisterFactory("Тест.Объект", Make<TClassFactory>("Тест.Объект", [](IParamValues* p) {
                                    return Ptr<IInterface>(Make<TMadeObject>(p));
                                  }));
  ObjectFactory().RegisterFactory("Тест.НеОбъект", Make<TClassFactory>("Тест.НеОбъект", [](IParamValues*) {
                                    return Ptr<IInterface>(Make<TBareRefreshable>());
                                  }));
  auto init = NewParams({{"Х", 1}});
  auto bag = NewParams({{"ИмяОбъекта", "Тест.Объект"}, {"ПараметрыИнициализации", Variant(init)}});
  Run(kCreateObjectControllerName, bag);
  auto made = bag->AsItf<TMadeObject>("Объект");
  ASSERT_TRUE(made);
  // The very same bag must arrive in the constructor, not a copy, so an object can share its
  // initialization bag with the caller.
  EXPECT_TRUE(made->init == init);

  // Without initialization parameters.
  bag = NewParams({{"ИмяОбъекта", "Тест.Объект"}});
  Run(kCreateObjectControllerName, bag);
  made = bag->AsItf<TMadeObject>("Объект");
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->init);

  // A parameter bag by its registered name.
  bag = NewParams({{"ИмяОбъекта", kParamValuesObjectName}});
  Run(kCreateObjectControllerName, bag);
  EXPECT_TRUE(bag->AsItf<IParamValues>("Объект"));

  // Nothing made, or no object of the model: a null interface, no error.
  for (const char* name : {"Тест.Неизвестный", "Тест.НеОбъект", ""}) {
    SCOPED_TRACE(name);
    bag = NewParams({{"ИмяОбъекта", name}});
    Run(kCreateObjectControllerName, bag);
    // The entry is still written, as an interface with nothing behind it. An absent entry would
    // fail this check, so callers can rely on "Объект" being set after a failed creation.
    EXPECT_TRUE(IsNilInterface(bag->Get_Value("Объект")));
  }
}

// ---- Selector and negation ----------------------------------------------------------------------

TEST_F(StandardControllersTest, SelectorReadsOnlyTheChosenValue) {
  // The condition is converted and need not be a Boolean: 1 and the text "true" choose the first
  // value, while 0 and an empty value choose the second.
  struct Case {
    Variant condition;
    bool yes;
  } cases[] = {{Variant(true), true}, {Variant(false), false}, {Variant(1), true},
               {Variant(0), false},   {Variant("true"), true}, {Variant(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition.AsString());
    // The recording bag is used because the result alone would not show whether the other value
    // was fetched too, and reading an entry may have a cost or an effect of its own.
    auto bag = Make<TRecordingBag>();
    bag->Set_Value("Условие", c.condition);
    bag->Set_Value("ЗначениеЕслиДа", "да");
    bag->Set_Value("ЗначениеЕслиНет", "нет");
    Run(kSelectorControllerName, bag);
    EXPECT_EQ(bag->AsString("Результат"), c.yes ? "да" : "нет");
    EXPECT_EQ(bag->Read("ЗначениеЕслиДа"), c.yes);
    EXPECT_EQ(bag->Read("ЗначениеЕслиНет"), !c.yes);
  }
}

TEST_F(StandardControllersTest, SelectorKeepsTheValueAsItIs) {
  auto obj = Make<TRefreshableObject>();
  auto bag = NewParams({{"Условие", true}, {"ЗначениеЕслиДа", Variant(obj)}, {"ЗначениеЕслиНет", 1}});
  Run(kSelectorControllerName, bag);
  // An object must pass through by identity, not be copied or turned into text.
  EXPECT_TRUE(Holds(bag->Get_Value("Результат"), obj));
}

TEST_F(StandardControllersTest, NegationAsController) {
  struct Case {
    Variant in;
    bool out;
  } cases[] = {{Variant(true), false}, {Variant(false), true}, {Variant(), true}, {Variant(3), false}};
  for (const auto& c : cases) {
    auto bag = NewParams();
    // The empty case leaves the entry out altogether, so an absent value counts as false and its
    // negation, true, is written.
    if (!c.in.IsEmpty()) bag->Set_Value("Значение", c.in);
    Run(kNegationControllerName, bag);
    // As a controller the answer is always Boolean, so 3 becomes false. The converter face treats
    // numbers differently.
    EXPECT_EQ(bag->Get_Value("Значение").type(), VarType::Boolean);
    EXPECT_EQ(bag->AsBoolean("Значение"), c.out);
  }
}

TEST_F(StandardControllersTest, NegationAsConverter) {
  auto converter = Query<IValueConverter>(CreateController(kNegationControllerName));
  ASSERT_TRUE(converter);
  // The converter goes by the type it is given. Booleans are negated logically, integers bit by
  // bit, so 5 gives -6 and 0 gives -1. Text is first read as a Boolean or a number: "True" gives
  // false, "12" gives -13. Null stays null.
  struct Case {
    Variant in, out;
  } cases[] = {{Variant(true), Variant(false)},   {Variant(false), Variant(true)},   {Variant(5), Variant(-6)},
               {Variant(0), Variant(-1)},         {Variant("True"), Variant(false)}, {Variant("12"), Variant(-13)},
               {Variant::Null(), Variant::Null()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.AsString());
    Variant r = converter->Convert(c.in);
    EXPECT_EQ(r.type(), c.out.type());
    EXPECT_EQ(r, c.out);
  }
  // A fraction has no bitwise negation here, and a word is neither a number nor a Boolean, so both
  // raise the cast error.
  EXPECT_THROW(converter->Convert(Variant(1.5)), EVariantTypeCast);
  EXPECT_THROW(converter->Convert(Variant("слово")), EVariantTypeCast);
}

TEST_F(StandardControllersTest, NegationConvertsCallerMappings) {
  auto callee = Make<TRecordingController>("Флаг");
  auto caller = Make<TStdControllerCaller>(nullptr, callee);
  // The mapping fills the callee's "Флаг" from the caller's "Исходный" and names the negation as
  // its converter, so true arrives as false.
  caller->AddParamMapping(
      Make<TCallerParamMappingDefImpl>("Флаг", "Параметры", "Исходный", mdIn, kNegationControllerName));
  auto bag = NewParams({{"Исходный", true}});
  caller->Perform(bag.get());
  ASSERT_EQ(callee->seen.size(), 1u);
  // The recorder keeps text, so the expected value is put through the same conversion to text.
  EXPECT_EQ(callee->seen[0], Variant(false).AsString());
}

// ---- Object lifetime ----------------------------------------------------------------------------

TEST_F(StandardControllersTest, FinalizeObject) {
  // The test holds its own reference, so the object can still be asked for its state after
  // finalization.
  auto obj = Make<TRefreshableObject>();
  Run(kFinalizeObjectControllerName, NewParams({{"Объект", Variant(obj)}}));
  EXPECT_TRUE(obj->Finalized());

  // No object: nothing happens.
  EXPECT_NO_THROW(Run(kFinalizeObjectControllerName, NewParams({{"Объект", Variant::Null()}})));
  EXPECT_NO_THROW(Run(kFinalizeObjectControllerName, NewParams({{"Объект", Variant(Ptr<IObject>())}})));

  // Something that is no object of the model: the cast error.
  EXPECT_THROW(Run(kFinalizeObjectControllerName, NewParams({{"Объект", Variant(Make<TBareRefreshable>())}})),
               Exception);
  EXPECT_THROW(Run(kFinalizeObjectControllerName, NewParams({{"Объект", "текст"}})), Exception);
}

TEST_F(StandardControllersTest, RefreshObject) {
  auto obj = Make<TRefreshableObject>();
  Run(kRefreshObjectControllerName, NewParams({{"Объект", Variant(obj)}}));
  EXPECT_EQ(obj->refreshes, 1);

  // A refresh asks for IRefreshable alone, so an interface outside the model is served here,
  // although finalizing the same kind of object is an error.
  auto bare = Make<TBareRefreshable>();
  Run(kRefreshObjectControllerName, NewParams({{"Объект", Variant(bare)}}));
  EXPECT_EQ(bare->refreshes, 1);

  // Objects without IRefreshable and no object: nothing, no error.
  EXPECT_NO_THROW(Run(kRefreshObjectControllerName, NewParams({{"Объект", Variant(NewParams())}})));
  EXPECT_NO_THROW(Run(kRefreshObjectControllerName, NewParams({{"Объект", Variant::Null()}})));
}

TEST_F(StandardControllersTest, DestroyObjectInCache) {
  auto cached = Make<TRefreshableObject>();
  // One entry holds an object and the other a plain number, since the controller finalizes the
  // first but can only clear the second.
  auto objects = NewParams({{"Ключ", Variant(cached)}, {"Число", 5}});
  auto cache = NewParams({{"Объекты", Variant(objects)}});

  Run(kDestroyInCacheControllerName, NewParams({{"Кэш", Variant(cache)}, {"ПутьВКэше", "Объекты.Ключ"}}));
  EXPECT_TRUE(cached->Finalized());
  // The entry is kept and set to null, not removed, which is also why the count at the end is
  // still 2.
  EXPECT_TRUE(objects->CheckValue("Ключ"));
  EXPECT_TRUE(objects->Get_Value("Ключ").IsNull());

  // A value that is no object is only cleared.
  Run(kDestroyInCacheControllerName, NewParams({{"Кэш", Variant(cache)}, {"ПутьВКэше", "Объекты.Число"}}));
  EXPECT_TRUE(objects->Get_Value("Число").IsNull());

  // Nothing at the path: nothing is written.
  Run(kDestroyInCacheControllerName, NewParams({{"Кэш", Variant(cache)}, {"ПутьВКэше", "Объекты.Нет"}}));
  EXPECT_FALSE(objects->CheckValue("Нет"));
  EXPECT_EQ(objects->GetCount(), 2);

  // No cache: nothing happens.
  EXPECT_NO_THROW(
      Run(kDestroyInCacheControllerName, NewParams({{"Кэш", Variant::Null()}, {"ПутьВКэше", "Объекты.Ключ"}})));
}

// ---- Parameter bags -----------------------------------------------------------------------------

TEST_F(StandardControllersTest, CreateVariables) {
  auto bag = NewParams();
  Run(kCreateVariablesControllerName, bag);
  auto made = bag->AsItf<IVariables>("Результат");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Count(), 0);

  auto source = CoVariables::Create();
  source->SetValue("А", 1);
  source->SetValue("Б", "два");
  bag = NewParams({{"ИсточникЗначений", Variant(source)}});
  Run(kCreateVariablesControllerName, bag);
  made = bag->AsItf<IVariables>("Результат");
  ASSERT_TRUE(made);
  // The result must be a new object: adding "В" to it gives it three entries, while the source
  // keeps its two.
  EXPECT_FALSE(made == source);
  EXPECT_EQ(made->Count(), 2);
  EXPECT_EQ(made->Value("Б").AsString(), "два");
  made->SetValue("В", 3);
  EXPECT_EQ(source->Count(), 2);

  bag = NewParams({{"ИсточникЗначений", Variant::Null()}});
  Run(kCreateVariablesControllerName, bag);
  ASSERT_TRUE(bag->AsItf<IVariables>("Результат"));
  EXPECT_EQ(bag->AsItf<IVariables>("Результат")->Count(), 0);

  // A source that is no variables object: the cast error, nothing written.
  bag = NewParams({{"ИсточникЗначений", Variant(NewParams())}});
  EXPECT_THROW(Run(kCreateVariablesControllerName, bag), Exception);
  EXPECT_FALSE(bag->CheckValue("Результат"));
}

struct CreateParamsCase {
  const char* title;
  int source;         // 0 none, 1 null, 2 bag, 3 variables, 4 a list
  const char* names;  // nullptr: no entry
  std::vector<std::pair<std::string, Variant>> expected;
};

TEST_F(StandardControllersTest, CreateParamsTable) {
  // The name list picks the entries and also sets their order: "В,А" gives "В" first. An absent or
  // empty list copies everything. A listed name the source lacks still appears, with an empty
  // value. A null source or one of another kind gives an empty bag and no error, unlike the
  // variables controller above.
  const CreateParamsCase cases[] = {
      {"без источника", 0, nullptr, {}},
      {"пустой источник", 1, "А", {}},
      {"набор без имён", 2, nullptr, {{"А", Variant(1)}, {"Б", Variant("два")}, {"В", Variant(3.5)}}},
      {"набор, пустые имена", 2, "", {{"А", Variant(1)}, {"Б", Variant("два")}, {"В", Variant(3.5)}}},
      {"набор, два имени", 2, "В,А", {{"В", Variant(3.5)}, {"А", Variant(1)}}},
      {"набор, имя без значения", 2, "Б,Г", {{"Б", Variant("два")}, {"Г", Variant()}}},
      {"переменные без имён", 3, nullptr, {{"Х", Variant(10)}, {"Y", Variant("игрек")}}},
      {"переменные, одно имя", 3, "Y", {{"Y", Variant("игрек")}}},
      {"другой источник", 4, "А", {}},
  };
  auto sourceBag = NewParams({{"А", 1}, {"Б", "два"}, {"В", 3.5}});
  auto sourceVars = CoVariables::Create();
  sourceVars->SetValue("Х", 10);
  sourceVars->SetValue("Y", "игрек");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto bag = NewParams();
    switch (c.source) {
      case 1:
        bag->Set_Value("ИсточникЗначений", Variant::Null());
        break;
      case 2:
        bag->Set_Value("ИсточникЗначений", Variant(sourceBag));
        break;
      case 3:
        bag->Set_Value("ИсточникЗначений", Variant(sourceVars));
        break;
      case 4:
        bag->Set_Value("ИсточникЗначений", Variant(Make<TArrayList>()));
        break;
      default:
        break;
    }
    // A null pointer leaves the entry out, while an empty text is stored, so the table tells the
    // two cases apart.
    if (c.names) bag->SetAsString("ИменаПараметров", c.names);
    Run(kCreateParamsControllerName, bag);
    auto result = bag->AsItf<IParamValues>("Результат");
    ASSERT_TRUE(result);
    // Even when everything is copied, the answer must not be the source bag itself.
    EXPECT_FALSE(result == sourceBag);
    std::vector<std::string> expectedNames;
    for (const auto& [n, v] : c.expected) {
      expectedNames.push_back(n);
      EXPECT_EQ(result->Get_Value(n), v) << n;
    }
    // Compares the names as an ordered list, so an extra entry or a different order fails as well.
    EXPECT_EQ(result->GetNames(), expectedNames);
  }
}

TEST_F(StandardControllersTest, CreateParamsCopyIsSeparate) {
  auto source = NewParams({{"А", 1}});
  auto bag = NewParams({{"ИсточникЗначений", Variant(source)}});
  Run(kCreateParamsControllerName, bag);
  auto copy = bag->AsItf<IParamValues>("Результат");
  ASSERT_TRUE(copy);
  // One existing entry is changed and one is added, because a copy that shared its storage with
  // the source would show up in either way.
  copy->SetAsInteger("А", 2);
  copy->SetAsInteger("Б", 3);
  EXPECT_EQ(source->AsInteger("А"), 1);
  EXPECT_FALSE(source->CheckValue("Б"));
}

// ---- Iterating over a list of texts -------------------------------------------------------------

class StringsIteratorTest : public StandardControllersTest {
 protected:
  void SetUp() override {
    StandardControllersTest::SetUp();
    // The handler can be registered only after the base SetUp, which clears the global state and
    // would drop an earlier registration.
    RegisterController("Тест.Обработчик", handler);
  }
  Ptr<TRecordingController> handler = Make<TRecordingController>();
};

TEST_F(StringsIteratorTest, PerformsHandlerForEveryItemOnOneBag) {
  auto target = NewParams({{"Своё", "остаётся"}});
  auto bag = NewParams({{"Строки", "один,два,три"},
                        {"Обработчик", "Тест.Обработчик"},
                        {"ИмяПараметраСтроки", "Строка"},
                        {"Параметры", Variant(target)}});
  Run(kStringsIteratorControllerName, bag);
  EXPECT_EQ(handler->seen, (std::vector<std::string>{"один", "два", "три"}));
  ASSERT_EQ(handler->bags.size(), 3u);
  // The same bag must be passed for each item, since a handler may gather results in it. The entry
  // with the text is overwritten every time and ends as "три".
  for (auto* b : handler->bags) EXPECT_EQ(b, target.get());
  EXPECT_EQ(target->AsString("Строка"), "три");
  EXPECT_EQ(target->AsInteger("Счетчик"), 3) << "each call sees what the one before wrote";
  EXPECT_EQ(target->AsString("Своё"), "остаётся");
}

TEST_F(StringsIteratorTest, ItemsAndBags) {
  // Quotes keep a comma inside an item, so the last text gives two items and not three. An empty
  // text gives no items and the handler is not called.
  struct Case {
    const char* strings;
    bool withBag;
    std::vector<std::string> seen;
  } cases[] = {
      {"один,два,три", false, {"один", "два", "три"}},
      {"", true, {}},
      {"одно", true, {"одно"}},
      {"\"а, б\",в", true, {"а, б", "в"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strings);
    // The handler is shared by the cases of the table, so the records of the previous one have to
    // be dropped first.
    handler->seen.clear();
    handler->bags.clear();
    auto bag = NewParams({{"Строки", c.strings}, {"Обработчик", "Тест.Обработчик"}, {"ИмяПараметраСтроки", "Строка"}});
    // Despite its name the flag adds a null entry and no bag. A null and an absent "Параметры" are
    // thus both covered, and a new bag is made for either.
    if (c.withBag) bag->Set_Value("Параметры", Variant::Null());
    Run(kStringsIteratorControllerName, bag);
    EXPECT_EQ(handler->seen, c.seen);
    for (auto* b : handler->bags) EXPECT_EQ(b, handler->bags.front());
    EXPECT_FALSE(bag->CheckValue("Строка")) << "a new bag serves when none is given";
  }
}

TEST_F(StringsIteratorTest, UnknownHandlerRaisesBeforeAnyItem) {
  auto target = NewParams();
  auto bag = NewParams({{"Строки", "один,два"},
                        {"Обработчик", "Тест.НетТакого"},
                        {"ИмяПараметраСтроки", "Строка"},
                        {"Параметры", Variant(target)}});
  // The handler is looked up before the first item is written, so the target bag stays empty when
  // the name is unknown.
  EXPECT_THROW(Run(kStringsIteratorControllerName, bag), EControllerNotRegistered);
  EXPECT_EQ(target->GetCount(), 0);
}

TEST_F(StringsIteratorTest, HandlerErrorStopsTheRun) {
  class TFailOnSecond : public TBaseObject, public virtual IController {
   public:
    void Perform(IParamValues* params) override {
      // The second item throws before the counter is raised, so a count of 1 means the first item
      // was handled and the third was not tried.
      if (params->AsString("Строка") == "два") throw Exception("сбой");
      ++calls;
    }
    int calls = 0;
  };
  auto failing = Make<TFailOnSecond>();
  RegisterController("Тест.Сбой", failing);
  auto bag = NewParams({{"Строки", "один,два,три"}, {"Обработчик", "Тест.Сбой"}, {"ИмяПараметраСтроки", "Строка"}});
  EXPECT_THROW(Run(kStringsIteratorControllerName, bag), Exception);
  EXPECT_EQ(failing->calls, 1);
}

// ---- Events by name -----------------------------------------------------------------------------

TEST_F(StandardControllersTest, FireEventByName) {
  auto target = Make<TEventedObject>();
  auto listener = Make<TRecordingController>("Х");
  target->ConnectController("Событие", listener);
  // The event's parameters travel in a bag of their own, nested in the controller's bag. The
  // listener must be handed this inner bag, where it finds "Х"; the outer one has no such entry.
  auto eventBag = NewParams({{"Х", "значение"}});
  Run(kFireEventControllerName, NewParams({{"Объект", Variant(static_cast<IEventedObject*>(target.get()))},
                                           {"ИмяСобытия", "Событие"},
                                           {"Параметры", Variant(eventBag)},
                                           {"Вызвать", 1}}));
  EXPECT_EQ(listener->seen, (std::vector<std::string>{"значение"}));
}

}  // namespace
}  // namespace vt
