/*
 * Checks how controllers are registered by name and handed out, either as one shared instance or
 * as a new copy of a prototype. CreateController asks the registry first, then a resolver function
 * if one is set, and raises a "not registered" error when neither knows the name. The registry is
 * itself a named factory inside the global object factory, so it can be replaced there. The
 * remaining tests cover the check for required entries in a parameter bag and the base class that
 * lets a value parser run as a controller.
 */
#include <gtest/gtest.h>

#include "ItfTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt::test {
namespace {

// A controller that counts its own runs; copies start from zero.
class TCountingController : public TBaseObject, public virtual IController {
 public:
  TCountingController() = default;
  // Raises the count before writing it, so the first run stores 1. The stored number tells which
  // instance ran and how often.
  void Perform(IParamValues* params) override { params->Set_Value("Счётчик", ++runs_); }
  Ptr<IObject> Clone() override { return Make<TCountingController>(); }

 private:
  int runs_ = 0;
};

using ControllerRegistry = FreshState;

TEST_F(ControllerRegistry, SharedInstanceIsHandedOutEveryTime) {
  auto c = Make<TCountingController>();
  RegisterController("Платформа.Счётчик", c);
  auto a = CreateController("Платформа.Счётчик");
  auto b = CreateController("платформа.СЧЁТЧИК");  // names ignore case
  EXPECT_TRUE(a == Ptr<IController>(c));
  EXPECT_TRUE(a == b);
  auto bag = NewParams();
  a->Perform(bag.get());
  b->Perform(bag.get());
  // Both runs hit the same instance, so the count goes on from 1 to 2.
  EXPECT_EQ(bag->AsInteger("Счётчик"), 2);
  EXPECT_TRUE(ControllerRegistered("ПЛАТФОРМА.счётчик"));
}

TEST_F(ControllerRegistry, PrototypeGivesAFreshCopyPerRequest) {
  auto proto = Make<TCountingController>();
  RegisterControllerPrototype("Платформа.Копия", proto);
  auto a = CreateController("Платформа.Копия");
  auto b = CreateController("Платформа.Копия");
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == Ptr<IController>(proto));
  auto bag = NewParams();
  a->Perform(bag.get());
  a->Perform(bag.get());
  // The copy a has already written 2; b must overwrite it with 1, where a shared instance would
  // write 3.
  b->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Счётчик"), 1);  // b started from zero
}

TEST_F(ControllerRegistry, PrototypeMustBeAController) {
  // A parameter bag is an object but no controller, and this is found at registration, not at the
  // first request.
  EXPECT_THROW(RegisterControllerPrototype("X", Make<TParamValues>()), EIllegalArgumentException);
  EXPECT_THROW(RegisterController("X", nullptr), EIllegalArgumentException);
}

TEST_F(ControllerRegistry, UnknownNameRaisesNotRegistered) {
  try {
    CreateController("Платформа.Нет");
    FAIL() << "no error";
  } catch (const EControllerNotRegistered& e) {
    // The requested name is kept as a field of its own besides being part of the message.
    EXPECT_EQ(e.ControllerName(), "Платформа.Нет");
    EXPECT_NE(std::string(e.what()).find("Платформа.Нет"), std::string::npos);
  }
  EXPECT_FALSE(ControllerRegistered("Платформа.Нет"));
}

TEST_F(ControllerRegistry, ResolverBuildsNamesTheRegistryLacks) {
  std::vector<std::string> asked;
  // Returning null means the name is unknown here too, and CreateController then raises its usual
  // error.
  SetControllerResolver([&asked](const std::string& name) -> Ptr<IController> {
    asked.push_back(name);
    if (name == "Конвейер.А") return Answer("Результат", 7);
    return nullptr;
  });
  RegisterController("Зарегистрированный", Answer("Результат", 1));

  auto bag = NewParams();
  CreateController("Конвейер.А")->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 7);
  // Registered names win; the resolver is not asked for them.
  CreateController("Зарегистрированный")->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 1);
  EXPECT_THROW(CreateController("Конвейер.Б"), EControllerNotRegistered);
  EXPECT_EQ(asked, (std::vector<std::string>{"Конвейер.А", "Конвейер.Б"}));
  // The resolver does not make a name registered.
  EXPECT_FALSE(ControllerRegistered("Конвейер.А"));
}

TEST_F(ControllerRegistry, StateIsDroppedByFreeGlobalVars) {
  RegisterController("Временный", Answer("Результат", 1));
  SetControllerResolver([](const std::string&) { return Answer("Результат", 2); });
  FreeGlobalVars();
  EXPECT_FALSE(ControllerRegistered("Временный"));
  // The resolver would have answered this name, so the error proves that it was dropped together
  // with the registry.
  EXPECT_THROW(CreateController("Временный"), EControllerNotRegistered);
  // The registry is made again on use.
  RegisterController("Новый", Answer("Результат", 3));
  EXPECT_TRUE(ControllerRegistered("Новый"));
  EXPECT_TRUE(ObjectFactory().GetFactory(kControllersFactoryName));
}

TEST_F(ControllerRegistry, UnregisterForgetsTheName) {
  RegisterController("Уходящий", Answer("Результат", 1));
  EXPECT_TRUE(UnregisterController("уходящий"));
  // The second call finds nothing to remove and reports false without an error.
  EXPECT_FALSE(UnregisterController("уходящий"));
  EXPECT_THROW(CreateController("Уходящий"), EControllerNotRegistered);
}

TEST_F(ControllerRegistry, RegistryIsTheNamedFactoryOfTheObjectFactory) {
  RegisterController("Платформа.Видимый", Answer("Результат", 1));
  // Controllers can also be reached without CreateController, by asking this factory for an object
  // of that name and querying it for the interface.
  auto f = ObjectFactory().GetFactory(kControllersFactoryName);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->ClassSupported("Платформа.Видимый"));
  EXPECT_TRUE(Query<IController>(f->CreateObject("Платформа.Видимый", nullptr)));
}

// A registry whose names come from elsewhere reaches CreateController
// through GetChild.
class TDescribedControllers : public TDynamicObjectFactory {
 public:
  // Supplies "Описанный" without any registration, and refuses other names with the factory's own
  // error type.
  Ptr<IInterface> GetChild(const std::string& name) override {
    if (name == "Описанный") return Ptr<IInterface>(Answer("Результат", 5));
    throw EClassNotSupported(name);
  }
};

TEST_F(ControllerRegistry, ReplacedRegistryIsAskedThroughGetChild) {
  // Takes the place of the standard registry under the same name. CreateController and
  // RegisterController both work with whatever factory is found there.
  ObjectFactory().RegisterFactory(kControllersFactoryName, Make<TDescribedControllers>());
  auto bag = NewParams();
  CreateController("Описанный")->Perform(bag.get());
  EXPECT_EQ(bag->AsInteger("Результат"), 5);
  // The factory's "class not supported" for the name becomes "not registered".
  EXPECT_THROW(CreateController("Неописанный"), EControllerNotRegistered);
  // Registration goes into the replacing factory.
  RegisterController("Кодом", Answer("Результат", 6));
  EXPECT_TRUE(ControllerRegistered("Кодом"));
}

TEST(CheckRequiredParams, NamesThePlaceAndTheMissingEntry) {
  auto bag = NewParams({{"Путь", "a"}, {"Узел", Variant::Null()}});
  // "Узел" is present with a null value and passes: the check asks whether the entry exists, not
  // what it holds.
  EXPECT_NO_THROW(CheckRequiredParams("TExecDravoController", bag.get(), {"Путь", "Узел"}));
  try {
    // Two names are missing, and the error reports the first in list order, "Параметры", not
    // "Другое".
    CheckRequiredParams("TExecDravoController", bag.get(), {"Путь", "Параметры", "Другое"});
    FAIL() << "no error";
  } catch (const ERequiredParamMissing& e) {
    EXPECT_STREQ(e.what(), "TExecDravoController: не задан обязательный параметр \"Параметры\"");
    EXPECT_EQ(e.SenderClass(), "TExecDravoController");
  }
  // A null bag is treated like one without entries: it fails as soon as one name is required and
  // passes when none is.
  EXPECT_THROW(CheckRequiredParams("X", nullptr, {"А"}), ERequiredParamMissing);
  EXPECT_NO_THROW(CheckRequiredParams("X", nullptr, {}));
  // Empty names in the list are no entries: they are skipped.
  EXPECT_NO_THROW(CheckRequiredParams("X", bag.get(), {"", "Путь", ""}));
  EXPECT_NO_THROW(CheckRequiredParams("X", nullptr, {""}));
}

TEST(CheckRequiredParams, EntryNamesIgnoreCase) {
  auto bag = NewParams({{"ИмяСобытия", 1}});
  EXPECT_NO_THROW(CheckRequiredParams("X", bag.get(), {"имясобытия"}));
}

class TUpperParser : public TAbstractValueParserController {
 public:
  // The suffix depends only on whether an object came along, which lets the test see what Perform
  // handed over.
  void ParseValue(const std::string& text, IInterface* source, Variant& value) override {
    value = Variant(text + (source ? "+объект" : ""));
  }
};

TEST(ValueParserController, PerformFollowsTheBagConvention) {
  auto parser = Make<TUpperParser>();
  auto bag = NewParams({{"Значение", "abc"}});
  // Perform takes the text from "Значение" and the optional object from "ИсходныйОбъект", then
  // stores the parsed value under "Результат". Without the object entry the parser receives null.
  parser->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Результат"), "abc");
  bag->Set_Value("ИсходныйОбъект", Variant(Ptr<IParamValues>(NewParams())));
  parser->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Результат"), "abc+объект");
  Variant v;
  // The same parser also works directly through its interface, with no bag involved.
  Ptr<IValueParser>(parser)->ParseValue("x", nullptr, v);
  EXPECT_EQ(v.AsString(), "x");
}

}  // namespace
}  // namespace vt::test
