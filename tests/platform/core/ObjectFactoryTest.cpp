/*
 * Exercises the global object factory: lookup by name or caption path, creation through registered
 * factories and prototypes, customization, refresh, ownership and reset, along with the system and
 * contextual properties. Small helper classes write what happens to them into one shared journal,
 * and tests compare it with the expected sequence. The factory, the properties and the journal
 * outlive a single test, so the fixture resets the globals around each one and empties the journal
 * before it. Names registered with the factory are matched without regard to case, Cyrillic
 * letters included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

// Everything the tests record, in order.
std::vector<std::string>& Journal() {
  // Built on first use and shared by the helper classes, which have no access to the fixture.
  static std::vector<std::string> j;
  return j;
}

// A copyable object with a name; refresh and finalization go to the journal.
class TThing : public TBaseObject, public virtual IRefreshable {
 public:
  explicit TThing(std::string tag) : tag_(std::move(tag)) {}
  // The interfaces are virtual bases, which the most derived class initializes itself; only
  // TBaseObject and the tag are copied from o.
  TThing(const TThing& o) : IInterface(), IObject(), ICloneable(), IRefreshable(), TBaseObject(o), tag_(o.tag_) {}
  const std::string& Tag() const { return tag_; }
  // Compares tags, not addresses, so a clone equals its prototype. The cast gives null for a null
  // argument or another type, and the answer is then false.
  bool Equals(IObject* other) override {
    auto* o = dynamic_cast<TThing*>(other);
    return o && o->tag_ == tag_;
  }
  Ptr<IObject> Clone() override { return Ptr<IObject>(new TThing(*this)); }
  void Refresh() override { Journal().push_back("refresh " + tag_); }

 protected:
  void DoFinalize() override { Journal().push_back("finalize " + tag_); }

 private:
  std::string tag_;
};

// Null and an object that is not a TThing both give "<nil>", so a failed lookup shows as a text
// mismatch instead of a null dereference.
std::string TagOf(const Ptr<IInterface>& p) {
  auto* t = dynamic_cast<TThing*>(p.get());
  return t ? t->Tag() : std::string("<nil>");
}

// Children by name: "Знает" answers, "Сбой" raises, everything else nil.
class TChildFactory : public TDynamicObjectFactory, public virtual IRefreshable {
 public:
  explicit TChildFactory(std::string tag) : tag_(std::move(tag)) {}
  Ptr<IInterface> GetChild(const std::string& name) override {
    // Written before the outcome is known, so the journal also shows calls that end in nil or an
    // exception.
    Journal().push_back(tag_ + ".GetChild " + name);
    if (name == "Сбой") throw EBaseException("TChildFactory", "GetChild", "сбой");
    // Tests for a prefix, so "Знает2" and "Знает.Глубже" are answered too. The tag joins the
    // factory and the name it received: "Дети" asked for "Знает" gives "Дети:Знает".
    if (name.rfind("Знает", 0) == 0) return Make<TThing>(tag_ + ":" + name);
    return nullptr;
  }
  void Refresh() override { Journal().push_back("refresh " + tag_); }

 private:
  std::string tag_;
};

class TRenaming : public TBaseObject, public virtual IComponentCustomization {
 public:
  // Redirects one exact spelling and returns other names unchanged, so classes that need no
  // replacement are still created under their own name.
  std::string ReplaceClassName(const std::string& className) override {
    return className == "Старый" ? "Новый" : className;
  }
  void Customize(const std::string& className, IInterface* obj, IParamValues* params) override {
    // Records the name passed in next to the tag of the object made, which shows whether the
    // requested or the replaced name arrives here.
    Journal().push_back("customize " + className + " " + TagOf(Ptr<IInterface>(obj)));
    if (auto* t = dynamic_cast<TThing*>(obj)) t->Set_ObjectName("настроен");
  }
};

class ObjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Finalizing objects writes to the journal, so the journal is emptied after the reset, not
    // before it.
    FreeGlobalVars();
    Journal().clear();
  }
  void TearDown() override { FreeGlobalVars(); }
  TObjectFactory& F() { return ObjectFactory(); }
};

TEST_F(ObjectFactoryTest, LookupsThatFindNothingAnswerNilAndNeverRaise) {
  auto child = Make<TChildFactory>("Дети");
  F().RegisterFactory("System.Children", child, "Дети");
  Ptr<IObject> out;
  // With "Дети" registered, the block covers names that match no caption as well as a matching
  // caption whose child is nil or raises.
  EXPECT_NO_THROW({
    EXPECT_FALSE(F().GetObject("Нет"));
    EXPECT_FALSE(F().GetObject(""));
    EXPECT_FALSE(F().GetObject("Дети.Неизвестный"));
    EXPECT_FALSE(F().GetObject("Дети.Сбой"));  // the child's error stays in the log
    EXPECT_FALSE(F().GetObject("Дети."));
    EXPECT_FALSE(F().GetObject(".Знает"));
    EXPECT_FALSE(F().GetObjectAs<IObject>("Нет"));
    EXPECT_FALSE(F().GetFactory("Нет"));
    EXPECT_FALSE(F().GetFactoryAs<IDynamicObjectFactory>("Нет"));
    EXPECT_FALSE(F().CreateObject("Нет"));
    EXPECT_FALSE(F().CreateObject(""));
    EXPECT_FALSE(F().CreateObjectGetItf<IObject>("Нет", out));
    EXPECT_FALSE(F().ClassSupported("Нет"));
    EXPECT_FALSE(F().UnregisterObject("Нет"));
    EXPECT_FALSE(F().UnregisterFactory("Нет"));
    EXPECT_FALSE(F().UnregisterPrototype("Нет"));
  });
  // The failed CreateObjectGetItf above must leave the output pointer null.
  EXPECT_FALSE(out);
  // A registered object that lacks the interface asked for.
  F().RegisterObject("Текст", Make<TStringValue>("t"));
  EXPECT_FALSE(F().GetObjectAs<IRefreshable>("Текст"));
}

TEST_F(ObjectFactoryTest, CaptionDotRestReachesGetChild) {
  auto child = Make<TChildFactory>("Дети");
  F().RegisterFactory("System.Children", child, "Дети");
  // Adds a caption beside "Дети" instead of replacing it: both are used below.
  F().SetFactoryCaption("System.Children", "Children");

  EXPECT_EQ(TagOf(F().GetObject("Дети.Знает")), "Дети:Знает");
  EXPECT_EQ(TagOf(F().GetObject("ДЕТИ.Знает")), "Дети:Знает");
  // Only the caption is cut off; the rest goes to GetChild whole, with its dot and its letter
  // case: "children" is removed and "Знает.Глубже" is passed on.
  EXPECT_EQ(TagOf(F().GetObject("children.Знает.Глубже")), "Дети:Знает.Глубже");
  // Creation falls back to caption paths as lookup does, so a child can be obtained without
  // registering its class.
  EXPECT_EQ(TagOf(F().CreateObject("Дети.Знает2")), "Дети:Знает2");
  EXPECT_TRUE(F().ClassSupported("Дети.Знает"));
  // For a path the answer depends on the child: the caption "Дети" matches, but GetChild returns
  // nil for "Нет".
  EXPECT_FALSE(F().ClassSupported("Дети.Нет"));
  Ptr<IObject> out;
  EXPECT_TRUE(F().CreateObjectGetItf<IObject>("Дети.Знает", out));
  EXPECT_TRUE(out);
  // A factory's name is not a caption.
  EXPECT_FALSE(F().GetObject("System.Children.Знает"));
}

TEST_F(ObjectFactoryTest, LongestCaptionFirstThenShorter) {
  auto views = Make<TChildFactory>("Виды");
  auto platform = Make<TChildFactory>("Платформа");
  // The shorter caption is registered first, so the results below can only come from ordering by
  // length, not by registration.
  F().RegisterFactory("System.Platform", platform, "Платформа");
  F().RegisterFactory("System.Views", views, "Платформа.Виды");

  EXPECT_EQ(TagOf(F().GetObject("Платформа.Виды.Знает")), "Виды:Знает");
  Journal().clear();
  // The longer caption answers nothing: the shorter one is asked with the longer rest.
  EXPECT_FALSE(F().GetObject("Платформа.Виды.Иное"));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Виды.GetChild Иное", "Платформа.GetChild Виды.Иное"}));
  // "Платформа.Виды" does not match this path, so the shorter caption gets the rest "Знает.X".
  EXPECT_EQ(TagOf(F().GetObject("Платформа.Знает.X")), "Платформа:Знает.X");
}

TEST_F(ObjectFactoryTest, NamedObjectsComeBeforeCaptions) {
  F().RegisterFactory("System.Children", Make<TChildFactory>("Дети"), "Дети");
  auto own = Make<TThing>("своё");
  // The factory could answer this path as well, with a new object; getting this very object back
  // proves that registered names are consulted first.
  F().RegisterObject("Дети.Знает", own);
  // Pointers to different bases of one object may differ in address, so both sides are compared as
  // IInterface.
  EXPECT_EQ(F().GetObject("дети.знает").get(), static_cast<IInterface*>(own.get()));
  EXPECT_EQ(F().GetObjectAs<TThing>("Дети.Знает").get(), own.get());
}

TEST_F(ObjectFactoryTest, PrototypesAreCloned) {
  auto proto = Make<TThing>("прототип");
  F().RegisterPrototype("Платформа.Раскладка", proto);
  auto a = F().CreateObject("платформа.раскладка");
  auto b = F().CreateObject("Платформа.Раскладка");
  // Asserted rather than expected, because the lines below dereference the results.
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a.get(), static_cast<IInterface*>(proto.get()));
  EXPECT_EQ(TagOf(a), "прототип");
  // Equal by tag though the addresses differ: the clone is a separate object with the prototype's
  // content.
  EXPECT_TRUE(proto->Equals(Query<IObject>(a).get()));
  EXPECT_TRUE(F().ClassSupported("Платформа.Раскладка"));
  EXPECT_TRUE(F().UnregisterPrototype("Платформа.Раскладка"));
  EXPECT_FALSE(F().CreateObject("Платформа.Раскладка"));

  // The same through a dynamic factory's registrator.
  auto dyn = Make<TDynamicObjectFactory>();
  dyn->GetClassRegistrator()->RegisterPrototype("Копия", proto);
  // No caption is given: "Копия" is found as a class name the factory supports, not through a
  // path.
  F().RegisterFactory("System.Controllers", dyn);
  auto c = F().CreateObject("Копия"), d = F().CreateObject("Копия");
  EXPECT_NE(c.get(), d.get());
  EXPECT_EQ(TagOf(c), "прототип");
}

TEST_F(ObjectFactoryTest, SharedInstanceAndNewObjectPerCreation) {
  auto dyn = Make<TDynamicObjectFactory>();
  auto shared = Make<TThing>("общий");
  // The creator registered below captures this local by reference, so it may run only while this
  // test is active.
  int made = 0;
  Ptr<IClassRegistrator> reg = dyn->GetClassRegistrator();
  reg->RegisterInstance("Общий", shared);
  reg->RegisterClass("Новый", [&made](IParamValues* p) -> Ptr<IInterface> {
    ++made;
    // The bag is null when CreateObject is called without one, so the creator has to check it
    // before reading "Метка".
    return Make<TThing>(p ? p->AsString("Метка") : std::string("без метки"));
  });
  F().RegisterFactory("System.Controllers", dyn, "Контроллеры");

  auto s1 = F().CreateObject("Общий"), s2 = F().CreateObject("ОБЩИЙ");
  // An instance is handed out as it is, so each request, in either spelling, yields the same
  // address.
  EXPECT_EQ(s1.get(), static_cast<IInterface*>(shared.get()));
  EXPECT_EQ(s1.get(), s2.get());

  auto bag = NewParams({{"Метка", "м1"}});
  auto n1 = F().CreateObject("Новый", bag.get()), n2 = F().CreateObject("Новый");
  EXPECT_NE(n1.get(), n2.get());
  EXPECT_EQ(TagOf(n1), "м1");
  EXPECT_EQ(TagOf(n2), "без метки");
  // Only "Новый" runs the creator, once for each of n1 and n2; the requests for the shared
  // instance do not count.
  EXPECT_EQ(made, 2);

  // The factory's own name does work here, in any case; it is only in caption paths that it is not
  // accepted.
  auto asDynamic = F().GetFactoryAs<IDynamicObjectFactory>("system.controllers");
  ASSERT_TRUE(asDynamic);
  EXPECT_EQ(asDynamic->FindChild("Общий").get(), s1.get());
  EXPECT_FALSE(asDynamic->FindChild("Нет"));
  EXPECT_EQ(asDynamic->GetSupportedClassNames(), (std::vector<std::string>{"Общий", "Новый"}));
  EXPECT_TRUE(asDynamic->ClassSupported("новый"));

  // Registering a name again replaces it in place.
  reg->RegisterInstance("Новый", shared);
  // The name now leads to the shared instance instead of the creator, and the count of names stays
  // at two.
  EXPECT_EQ(F().CreateObject("Новый").get(), s1.get());
  EXPECT_EQ(asDynamic->GetSupportedClassNames().size(), 2u);
  EXPECT_TRUE(reg->Unregister("новый"));
  EXPECT_FALSE(F().CreateObject("Новый"));
  EXPECT_THROW(reg->RegisterInstance("", shared), EIllegalArgumentException);
}

// Names equal but for case are one name, found in any case; unregistering
// a name leaves every other one found and the list in registration order.
TEST_F(ObjectFactoryTest, NamesAreOneWhateverTheirCaseAndSurviveTheRemovalOfOthers) {
  auto dyn = Make<TDynamicObjectFactory>();
  std::vector<Ptr<TThing>> things;
  const std::vector<std::string> names = {"Первый", "Second", "Третий.Вид", "ЧЕТВЁРТЫЙ", "пятый"};
  for (const std::string& name : names) {
    things.push_back(Make<TThing>(name));
    dyn->RegisterInstance(name, things.back());
  }
  // Another spelling of a registered name replaces it in its place.
  auto again = Make<TThing>("второй");
  dyn->RegisterInstance("SECOND", again);
  // The list shows the latest spelling, "SECOND", at the position that "Second" took when it was
  // first registered.
  EXPECT_EQ(dyn->GetSupportedClassNames(),
            (std::vector<std::string>{"Первый", "SECOND", "Третий.Вид", "ЧЕТВЁРТЫЙ", "пятый"}));

  // Removes a name from the middle and then the first one, so the remaining names move up. The
  // lookups below would fail if a name still led to its old position.
  EXPECT_TRUE(dyn->Unregister("третий.вид"));
  EXPECT_TRUE(dyn->Unregister("ПЕРВЫЙ"));
  // The name went with the line above, whatever its spelling, so a second removal reports false.
  EXPECT_FALSE(dyn->Unregister("Первый"));
  struct Case {
    const char* asked;
    const char* tag;  // "" when the name is gone
  } cases[] = {
      {"second", "второй"}, {"Second", "второй"},       {"четвёртый", "ЧЕТВЁРТЫЙ"}, {"Четвёртый", "ЧЕТВЁРТЫЙ"},
      {"ПЯТЫЙ", "пятый"},   {"Пятый", "пятый"},         {"Первый", ""},             {"Третий.Вид", ""},
      {"", ""},             {"пятый ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Ptr<IInterface> found = dyn->CreateObject(c.asked, nullptr);
    // The first character of the tag is zero only when the tag is empty, so this expects support
    // exactly for the rows that name an object. The row with a trailing blank shows that names are
    // not trimmed.
    EXPECT_EQ(dyn->ClassSupported(c.asked), *c.tag != 0);
    if (*c.tag)
      EXPECT_EQ(TagOf(found), c.tag);
    else
      EXPECT_FALSE(found);
  }
  EXPECT_EQ(dyn->GetSupportedClassNames(), (std::vector<std::string>{"SECOND", "ЧЕТВЁРТЫЙ", "пятый"}));
  // A name registered anew comes last.
  dyn->RegisterInstance("Первый", things[0]);
  EXPECT_EQ(dyn->GetSupportedClassNames(), (std::vector<std::string>{"SECOND", "ЧЕТВЁРТЫЙ", "пятый", "Первый"}));
  EXPECT_EQ(TagOf(dyn->CreateObject("первый", nullptr)), "Первый");
  EXPECT_EQ(TagOf(dyn->CreateObject("ПЯТЫЙ", nullptr)), "пятый");
}

TEST_F(ObjectFactoryTest, FactoriesAreAskedInRegistrationOrderUnlessAClassNameIsMapped) {
  auto first = Make<TDynamicObjectFactory>(), second = Make<TDynamicObjectFactory>();
  first->RegisterInstance("Общий", Make<TThing>("первая"));
  second->RegisterInstance("Общий", Make<TThing>("вторая"));
  F().RegisterFactory("First", first);
  F().RegisterFactory("Second", second);
  EXPECT_EQ(TagOf(F().CreateObject("Общий")), "первая");
  // Maps the class to a factory by name, both in a different case than registered, and thereby
  // overrides the registration order for this class alone.
  F().RegisterClassName("общий", "second");
  EXPECT_EQ(TagOf(F().CreateObject("Общий")), "вторая");
  F().UnregisterClassName("Общий");
  EXPECT_EQ(TagOf(F().CreateObject("Общий")), "первая");
  // Mapping and unmapping a class leaves the order of the factories as it was.
  EXPECT_EQ(F().GetFactoryNames(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ObjectFactoryTest, SingletonFactoryAnswersOnlyUnderItsOwnName) {
  auto manager = Make<TThing>("менеджер");
  // The factory is given an object but no class name; the name it is registered under serves as
  // the only class it answers to.
  F().RegisterFactory("TLayersManager", Make<TSingletoneBasedFactory>(manager));
  EXPECT_EQ(F().CreateObject("TLayersManager").get(), static_cast<IInterface*>(manager.get()));
  EXPECT_EQ(F().CreateObject("tlayersmanager").get(), static_cast<IInterface*>(manager.get()));
  EXPECT_FALSE(F().CreateObject("Другой"));
  EXPECT_FALSE(F().ClassSupported("Другой"));
  EXPECT_TRUE(F().ClassSupported("TLayersManager"));
}

TEST_F(ObjectFactoryTest, ClassFactoryCreatesWithTheBag) {
  auto cf = Make<TClassFactory>("Вещь", [](IParamValues* p) -> Ptr<IInterface> {
    return Make<TThing>(p ? p->AsString("Имя") : "");
  });
  EXPECT_TRUE(cf->ClassSupported("ВЕЩЬ"));
  EXPECT_FALSE(cf->ClassSupported("Другая"));
  // Asked directly, the factory answers a foreign name with nil and does not raise.
  EXPECT_FALSE(cf->CreateObject("Другая", nullptr));
  F().RegisterFactory("Things", cf);
  auto bag = NewParams({{"Имя", "шкаф"}});
  Ptr<IObject> out;
  // The bag travels through the global factory to the creator, which takes the tag "шкаф" from it.
  ASSERT_TRUE(F().CreateObjectGetItf<IObject>("вещь", out, bag.get()));
  EXPECT_EQ(TagOf(Ptr<IInterface>(out)), "шкаф");
  // The factory itself offers the same helper.
  Ptr<IRefreshable> r;
  EXPECT_TRUE(cf->CreateObjectGetItf<IRefreshable>("Вещь", r));
  // The call above filled r. This one fails and must set it back to null, so a caller cannot take
  // the earlier object for the result.
  EXPECT_FALSE(cf->CreateObjectGetItf<IRefreshable>("Другая", r));
  EXPECT_FALSE(r);
}

// A class factory standing for a kind of things: a copy bound to one tag
// per registered name.
class TThingsOfKind : public TClassFactory {
 public:
  // Without a tag this is the unbound factory that stands for the kind. The base gets no creator
  // function because CreateObject is overridden below.
  explicit TThingsOfKind(std::string tag = "") : TClassFactory(std::move(tag), nullptr) {}
  std::string RootClass() const override { return "Вещи"; }
  // Nil means that the kind has no class for the tag; RegisterClassOfKind turns that into
  // EClassNotSupported.
  Ptr<TClassFactory> SelfCopy(const std::string& tag) const override {
    return tag == "нет" ? nullptr : Make<TThingsOfKind>(tag);
  }
  // Ignores the name: a copy bound to a tag supports whatever name it is registered for, while the
  // unbound factory supports none.
  bool ClassSupported(const std::string&) override { return !BoundClass().empty(); }
  Ptr<IInterface> CreateObject(const std::string& name, IParamValues*) override {
    // The tag shows both parts: a copy bound to "дерево" and asked for "Стол" makes "дерево/Стол".
    return Make<TThing>(BoundClass() + "/" + name);
  }
};

TEST_F(ObjectFactoryTest, NamesRegisteredByKindAreMadeByTheKindsBoundFactory) {
  auto f = Make<TDynamicObjectFactory>();
  // No factory stands for the kind yet.
  EXPECT_THROW(f->RegisterClassOfKind("Стол", "Вещи", "дерево"), EClassNotSupported);
  f->RegisterClassFactory(Make<TThingsOfKind>());
  f->RegisterClassOfKind("Стол", "Вещи", "дерево");
  // The kind is matched without regard to case, like the registered names.
  f->RegisterClassOfKind("Стул", "ВЕЩИ", "металл");
  // The kind has no such class; another kind is unknown.
  EXPECT_THROW(f->RegisterClassOfKind("Шкаф", "Вещи", "нет"), EClassNotSupported);
  EXPECT_THROW(f->RegisterClassOfKind("Шкаф", "Люди", "дерево"), EClassNotSupported);
  // A plain class factory, without the RootClass and SelfCopy that TThingsOfKind overrides, is
  // refused as a kind.
  EXPECT_THROW(f->RegisterClassFactory(Make<TClassFactory>("x", nullptr)), EIllegalArgumentException);
  EXPECT_TRUE(f->ClassSupported("стол"));
  // Both attempts to register this name raised, and neither may leave a half-made entry behind.
  EXPECT_FALSE(f->ClassSupported("Шкаф"));
  // Each name gets a new object of its bound class, made under the name.
  EXPECT_EQ(TagOf(f->CreateObject("Стол", nullptr)), "дерево/Стол");
  EXPECT_EQ(TagOf(f->CreateObject("Стул", nullptr)), "металл/Стул");
  EXPECT_NE(f->CreateObject("Стол", nullptr).get(), f->CreateObject("Стол", nullptr).get());
  EXPECT_EQ(f->GetSupportedClassNames(), (std::vector<std::string>{"Стол", "Стул"}));
  // Registering a name again rebinds it.
  f->RegisterClassOfKind("Стол", "Вещи", "камень");
  // The copy bound to "дерево" is replaced by one bound to "камень"; the name passed to it stays
  // the same.
  EXPECT_EQ(TagOf(f->CreateObject("Стол", nullptr)), "камень/Стол");
}

TEST_F(ObjectFactoryTest, RegisteredNamesTellHowEachIsRegistered) {
  auto f = Make<TDynamicObjectFactory>();
  f->RegisterClassFactory(Make<TThingsOfKind>());
  f->RegisterClass("Новая", [](IParamValues*) { return Ptr<IInterface>(Make<TThing>("н")); });
  f->RegisterInstance("Общая", Make<TThing>("о"));
  f->RegisterPrototype("Копия", Make<TThing>("к"));
  f->RegisterClassOfKind("Стол", "Вещи", "дерево");
  // A name registered again keeps its place and tells its new way.
  f->RegisterInstance("Новая", Make<TThing>("н2"));
  // For an instance or a prototype className is the class of the object held; for a name
  // registered by kind, kind is the root class and className the tag it is bound to.
  struct Row {
    const char* name;
    const char* kind;
    const char* className;
  } expected[] = {{"Новая", "instance", "TThing"},
                  {"Общая", "instance", "TThing"},
                  {"Копия", "prototype", "TThing"},
                  {"Стол", "Вещи", "дерево"}};
  const auto names = f->GetRegisteredNames();
  // Asserted because the loop below uses the same index for both arrays.
  ASSERT_EQ(names.size(), std::size(expected));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].Name, expected[i].name);
    EXPECT_EQ(names[i].Kind, expected[i].kind) << expected[i].name;
    EXPECT_EQ(names[i].ClassName, expected[i].className) << expected[i].name;
  }
  // A creator function does not tell what it will make, so the class name is empty. The entry
  // stays at index 1, where "Общая" was registered as an instance.
  f->RegisterClass("Общая", [](IParamValues*) { return Ptr<IInterface>(); });
  EXPECT_EQ(f->GetRegisteredNames()[1].Kind, "class");
  EXPECT_EQ(f->GetRegisteredNames()[1].ClassName, "");
}

TEST_F(ObjectFactoryTest, OwnedObjectsAreFinalizedOnUnregisterAndReset) {
  // The test keeps its own pointers, so Finalized can still be asked after the factory has let the
  // objects go.
  auto owned = Make<TThing>("свой"), foreign = Make<TThing>("чужой"), gone = Make<TThing>("ушедший");
  auto replaced = Make<TThing>("заменённый");
  F().RegisterObject("Свой", owned);  // owned by default
  F().RegisterObject("Чужой", foreign, false);
  F().RegisterObject("Ушедший", gone, true);
  F().RegisterObject("Заменяемый", replaced, true);

  EXPECT_TRUE(F().UnregisterObject("ушедший"));
  EXPECT_TRUE(gone->Finalized());
  // Putting another object under the name finalizes the owned one it displaces, just as
  // unregistering would.
  F().RegisterObject("Заменяемый", Make<TThing>("новый"));
  EXPECT_TRUE(replaced->Finalized());
  F().RegisterObject("Свой", owned);  // the same object again: kept alive
  EXPECT_FALSE(owned->Finalized());

  // The reset drops both names but finalizes only the owned object; one registered with false
  // stays usable by its real owner.
  FreeGlobalVars();
  EXPECT_TRUE(owned->Finalized());
  EXPECT_FALSE(foreign->Finalized());
  EXPECT_FALSE(F().GetObject("Свой"));
  EXPECT_FALSE(F().GetObject("Чужой"));
}

TEST_F(ObjectFactoryTest, ResetFinalizesFactoriesAndTheirOwnedSingletons) {
  auto ownedInst = Make<TThing>("в фабрике"), keptInst = Make<TThing>("не наш");
  // Here ownership has to be asked for with true; by default the factory leaves its object alone,
  // unlike RegisterObject, which owns by default.
  F().RegisterFactory("A", Make<TSingletoneBasedFactory>(ownedInst, true));
  F().RegisterFactory("B", Make<TSingletoneBasedFactory>(keptInst));
  F().Reset();
  EXPECT_TRUE(ownedInst->Finalized());
  EXPECT_FALSE(keptInst->Finalized());
  EXPECT_TRUE(F().GetFactoryNames().empty());
}

TEST_F(ObjectFactoryTest, CustomizationReplacesTheClassNameAndCustomizes) {
  auto dyn = Make<TDynamicObjectFactory>();
  dyn->RegisterClass("Старый", [](IParamValues*) -> Ptr<IInterface> { return Make<TThing>("старый"); });
  dyn->RegisterClass("Новый", [](IParamValues*) -> Ptr<IInterface> { return Make<TThing>("новый"); });
  F().RegisterFactory("Components", dyn);
  EXPECT_EQ(TagOf(F().CreateObject("Старый")), "старый");

  auto custom = Make<TRenaming>();
  F().SetCustomization(custom);
  EXPECT_EQ(F().GetCustomization().get(), static_cast<IComponentCustomization*>(custom.get()));
  // "Старый" is replaced by "Новый", whose creator makes the tag "новый"; the finished object is
  // then customized under the name first asked for, hence "customize Старый новый" in the journal.
  auto obj = F().CreateObject("Старый");
  EXPECT_EQ(TagOf(obj), "новый");
  EXPECT_EQ(Query<IObject>(obj)->Get_ObjectName(), "настроен");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"customize Старый новый"}));
  EXPECT_FALSE(F().CreateObject("Нет"));  // nothing made, nothing customized
  EXPECT_EQ(Journal().size(), 1u);

  // A null customization switches the replacement off, and the name leads to its own creator
  // again.
  F().SetCustomization(nullptr);
  EXPECT_EQ(TagOf(F().CreateObject("Старый")), "старый");
}

TEST_F(ObjectFactoryTest, RefreshReachesFactoriesObjectsThenHandlersInOrder) {
  F().RegisterFactory("F1", Make<TChildFactory>("фабрика"));
  F().RegisterObject("O1", Make<TThing>("объект"));
  // Has no refresh interface, so the pass must skip it without failing and without a journal line.
  F().RegisterObject("Текст", Make<TStringValue>("не обновляется"));
  // The number returned identifies the handler for its later removal.
  int first = F().AddRefreshHandler([] { Journal().push_back("handler 1"); });
  int second = F().AddRefreshHandler([] { Journal().push_back("handler 2"); });
  F().AddRefreshHandler([] { Journal().push_back("handler 3"); });
  EXPECT_NE(first, second);
  F().Refresh();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"refresh фабрика", "refresh объект", "handler 1", "handler 2",
                                                 "handler 3"}));
  Journal().clear();
  // Takes the middle handler out; the other two must keep their relative order.
  F().RemoveRefreshHandler(second);
  F().Refresh();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"refresh фабрика", "refresh объект", "handler 1", "handler 3"}));
}

// ---- properties ------------------------------------------------------------------

class TMapSource : public TBaseObject, public virtual IContextualPropertiesSource {
 public:
  TMapSource(std::string tag, std::string name, Variant context, Variant value)
      : tag_(std::move(tag)), name_(std::move(name)), context_(std::move(context)), value_(std::move(value)) {}
  bool Lookup(const std::string& name, const Variant& context, Variant& value) override {
    // Name and context must both match, the name by exact case. On a mismatch value is left
    // untouched and false lets the search go on to the next source.
    if (name != name_ || !(context == context_)) return false;
    value = value_;
    return true;
  }
  void Refresh() override { Journal().push_back("refresh " + tag_); }

 private:
  std::string tag_, name_;
  Variant context_, value_;
};

TEST_F(ObjectFactoryTest, SystemProperties) {
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "");
  EXPECT_FALSE(SystemProperties::Has("ТипСистемы"));
  SystemProperties::Set("ТипСистемы", "Кельв");
  EXPECT_EQ(SystemProperties::Get("типсистемы"), "Кельв");
  EXPECT_TRUE(SystemProperties::Has("ТИПСИСТЕМЫ"));
  SystemProperties::Set("ТИПСИСТЕМЫ", "СерверКельв");  // a later value wins
  EXPECT_EQ(SystemProperties::Get("ТипСистемы"), "СерверКельв");
  SystemProperties::Clear();
  EXPECT_FALSE(SystemProperties::Has("ТипСистемы"));
}

TEST_F(ObjectFactoryTest, ContextualPropertiesFirstSourceWins) {
  // The first two sources answer the same name and context, so only their order decides between
  // them; the third differs in its context.
  auto first = Make<TMapSource>("первый", "Цвет", Variant(1), Variant("красный"));
  auto second = Make<TMapSource>("второй", "Цвет", Variant(1), Variant("синий"));
  auto third = Make<TMapSource>("третий", "Цвет", Variant(2), Variant("зелёный"));
  ContextualProperties::AddSource(first);
  ContextualProperties::AddSource(second);
  ContextualProperties::AddSource(third);
  ContextualProperties::AddSource(first);  // once only
  EXPECT_EQ(ContextualProperties::Lookup("Цвет", 1).AsString(), "красный");
  EXPECT_EQ(ContextualProperties::Lookup("Цвет", 2).AsString(), "зелёный");
  // No source knows context 3, so the caller's default is returned; without a default, as in the
  // next line, the result is an empty Variant.
  EXPECT_EQ(ContextualProperties::Lookup("Цвет", 3, "серый").AsString(), "серый");
  EXPECT_TRUE(ContextualProperties::Lookup("Размер", 1).IsEmpty());

  ContextualProperties::Refresh();
  // The first source was added twice but appears once, so the repeated AddSource did not register
  // it again.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"refresh первый", "refresh второй", "refresh третий"}));

  ContextualProperties::RemoveSource(first.get());
  // With the first source gone, the second, until now hidden behind it, supplies the value for the
  // same name and context.
  EXPECT_EQ(ContextualProperties::Lookup("Цвет", 1).AsString(), "синий");
  ContextualProperties::Clear();
  EXPECT_EQ(ContextualProperties::Lookup("Цвет", 1, 0).AsInt(), 0);
}

TEST_F(ObjectFactoryTest, FreeGlobalVarsClearsEverything) {
  // This local pointer keeps the factory alive past the reset, so its contents can be examined at
  // the end.
  auto dyn = Make<TDynamicObjectFactory>();
  dyn->RegisterInstance("Имя", Make<TThing>("x"));
  F().RegisterFactory("System.Controllers", dyn, "Контроллеры");
  F().RegisterClassName("Имя", "System.Controllers");
  F().RegisterObject("Объект", Make<TThing>("o"));
  F().RegisterPrototype("Прототип", Make<TThing>("p"));
  F().SetCustomization(Make<TRenaming>());
  F().AddRefreshHandler([] { Journal().push_back("handler"); });
  SystemProperties::Set("Ключ", "Значение");
  ContextualProperties::AddSource(Make<TMapSource>("s", "Цвет", Variant(1), Variant("красный")));

  FreeGlobalVars();
  // Finalizing the owned object has just written to the journal; cleared now, it can show that the
  // Refresh below reaches neither the old handler nor the old objects.
  Journal().clear();

  EXPECT_TRUE(F().GetFactoryNames().empty());
  EXPECT_FALSE(F().GetFactory("System.Controllers"));
  EXPECT_FALSE(F().CreateObject("Имя"));
  EXPECT_FALSE(F().GetObject("Объект"));
  EXPECT_FALSE(F().CreateObject("Прототип"));
  EXPECT_FALSE(F().GetCustomization());
  F().Refresh();
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(SystemProperties::Get("Ключ"), "");
  EXPECT_TRUE(ContextualProperties::Lookup("Цвет", 1).IsEmpty());
  // The finalized factory was emptied.
  EXPECT_TRUE(dyn->GetSupportedClassNames().empty());
}

}  // namespace
}  // namespace vt
