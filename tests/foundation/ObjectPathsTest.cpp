/*
 * Checks how dotted paths such as "Bag.List.0" are split, read and written, and which accessor and
 * event host a value gets by default. The fixture links a few small objects into one graph: a
 * variables object that holds a bag, a nested bag, a list and an object with an accessor of its
 * own. Reads and writes start from a root value and walk the graph segment by segment, so the
 * expected results follow from what SetUp stored. Checks made directly on the bag, list or owner
 * confirm that a write reached the shared object itself.
 */
#include <gtest/gtest.h>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ObjectPaths.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

// Answers every name with "деталь:" + name; writes are kept.
class TDetailsAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  // The answer depends on nothing but the name, so a result like "деталь:Bag" proves that this
  // accessor was asked and not the value's own.
  Variant Get_PropValue(const std::string& name) override { return Variant("деталь:" + name); }
  // Only the last write is kept, as text: name "Имя" with value 3 gives "Имя=3".
  void Set_PropValue(const std::string& name, const Variant& value) override { written = name + "=" + value.AsString(); }
  // The pointer is cleared along with the false answer, so a caller cannot go on with an accessor
  // left over from an earlier segment.
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& a) override {
    a = nullptr;
    return false;
  }
  Ptr<IList> EnumProps() override { return Make<TArrayList>(); }
  std::string written;
};

// An object that hands out its own accessor for "Детали".
class TOwner : public TPropsAccessible<TBaseObject> {
 public:
  // "Детали" yields the owner itself, a value that is not null, so the walk can go on. What
  // changes is the accessor for the next segment, which comes from CheckOverridingAccessor; both
  // methods must therefore match the same name.
  Variant Get_PropValue(const std::string& name) override {
    if (SameText(name, "Детали")) return Variant(static_cast<IObject*>(this));
    return TPropsAccessible<TBaseObject>::Get_PropValue(name);
  }
  // Other names go to the base class, which is what keeps "Владелец.ObjectName" readable.
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& a) override {
    if (!SameText(name, "Детали")) return TPropsAccessible<TBaseObject>::CheckOverridingAccessor(name, a);
    a = details;
    return true;
  }
  Ptr<TDetailsAccessor> details = Make<TDetailsAccessor>();
};

// A face for scripts that is nothing but a wrapper.
class TWrapper : public TInterfacedObject, public virtual IImplementator {
 public:
  explicit TWrapper(Variant inner) : inner_(std::move(inner)) {}
  // Answers the wrapper, not the wrapped value, so the way to the inner object leads through
  // GetObject alone.
  Variant GetImplementator() override { return Variant(static_cast<IInterface*>(this)); }
  // With an empty inner value the wrapper names itself as its object. Code that keeps unwrapping
  // until nothing changes has to notice this case, or it would never end.
  Variant GetObject() override { return inner_.IsEmpty() ? Variant(static_cast<IInterface*>(this)) : inner_; }

 private:
  Variant inner_;
};

// Compares identity, not content. The type is tested first, so a null or a number gives false and
// is never asked for an interface.
bool SameObject(const Variant& v, const Ptr<IInterface>& obj) { return v.IsInterface() && v.AsInterface() == obj; }

// The objects are member initialisers, so they exist before SetUp runs; SetUp only fills and links
// them. gtest builds a new fixture for each test, so what one test writes into the graph does not
// reach the next.
class ObjectPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeGlobalVars();
    // vars: Bag -> {Имя: "Ключ", Ключ: 42, "x.y": "точка", List: [10, bag2], Пусто: null}
    bag->Set_Value("Имя", "Ключ");
    bag->Set_Value("Ключ", 42);
    bag->Set_Value("x.y", "точка");
    // A name that is present but holds null, as opposed to a name that is absent. Paths that go on
    // past either one read null.
    bag->Set_Value("Пусто", Variant::Null());
    inner->Set_Value("Глубоко", "дно");
    list->Add(10);
    list->Add(Variant(inner));
    bag->Set_Value("List", Variant(list));
    vars->SetValue("Bag", Variant(bag));
    // The same bag as list item 1, under a name with a dot. A path has to quote this segment, and
    // a write through it shows up in the list item too.
    vars->SetValue("a.b", Variant(inner));
    vars->SetValue("Число", 5);
    vars->SetValue("Владелец", Variant(static_cast<IObject*>(owner.get())));
    // The name is set after the owner went into the variables; paths still see it, because the
    // variable refers to the object.
    owner->Set_ObjectName("Хозяин");
  }
  void TearDown() override { FreeGlobalVars(); }

  Ptr<IVariables> vars = CoVariables::Create();
  Ptr<IParamValues> bag = NewParams();
  Ptr<IParamValues> inner = NewParams();
  Ptr<TArrayList> list = Make<TArrayList>();
  Ptr<TOwner> owner = Make<TOwner>();
};

// SplitPath takes the first segment off a path. Dots inside brackets or quotes do not split:
// "a[b[c.d]].e" gives "a[b[c.d]]" and "e", since the brackets nest. A quoted head loses its
// quotes, and text between the closing quote and the next dot is an error.
TEST(SplitPathTest, SegmentsAndErrors) {
  struct Case {
    const char* path;
    const char* head;
    const char* rest;
    const char* error;  // nullptr: no error
  } cases[] = {
      {"a.b.c", "a", "b.c", nullptr},
      {"  a . b  ", "a ", "b", nullptr},
      {"Слой", "Слой", "", nullptr},
      {"", "", "", nullptr},
      {"a[b.c].d", "a[b.c]", "d", nullptr},
      {"a[b[c.d]].e", "a[b[c.d]]", "e", nullptr},
      {"\"x.y\".z", "x.y", "z", nullptr},
      {"\"x.y\"", "x.y", "", nullptr},
      {"a[b", nullptr, nullptr, "Неверно задан путь к объекту [ожидается символ \"]\"]: a[b"},
      {"a[b[c]", nullptr, nullptr, "Неверно задан путь к объекту [ожидается символ \"]\"]: a[b[c]"},
      {"\"x.y", nullptr, nullptr, "Неверно задан путь к объекту [ожидается символ \"\"\"]: \"x.y"},
      {"\"x\"y.z", nullptr, nullptr, "Неверно задан путь к объекту [ожидается закрывающая кавычка в конце]: \"x\"y.z"},
  };
  for (const auto& c : cases) {
    std::string rest = "?", head = "?";
    try {
      // The remainder comes before the head in the argument list; both are strings, so swapping
      // them would still compile.
      SplitPath(c.path, rest, head);
      EXPECT_EQ(c.error, nullptr) << c.path;
      // EXPECT_EQ does not stop the test, and rows with an error have null pointers for head and
      // rest, so the comparisons below must be skipped.
      if (c.error) continue;
      EXPECT_EQ(head, c.head) << c.path;
      EXPECT_EQ(rest, c.rest) << c.path;
    } catch (const Exception& e) {
      // ASSERT leaves the whole test function, so an unexpected exception also ends the rows that
      // follow.
      ASSERT_NE(c.error, nullptr) << c.path << ": " << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
  }

  // Only the outermost bracket pair is taken off. "a[b[c]]" gives the name "a" and the index
  // "b[c]", which is itself a path with an index.
  struct IndexCase {
    const char* head;
    const char* name;
    const char* index;
  } indexCases[] = {{"Поле", "Поле", ""}, {"a[b]", "a", "b"}, {"a[b[c]]", "a", "b[c]"}, {"a[x.y]", "a", "x.y"}};
  for (const auto& c : indexCases) {
    std::string index, name;
    SplitIndexedAttr(c.head, index, name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(index, c.index);
  }
  std::string index, name;
  try {
    SplitIndexedAttr("a[b]c", index, name);
    // Without this a quiet return would pass, as the only check sits in the catch block.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неверно задан путь к объекту [ожидается закрывающая скобка в конце]: a[b]c");
  }

  // SplitLastSegment cuts at the other end. "\"x.y\".z[w.v]" gives the owner "\"x.y\"", the name
  // "z" and the index "w.v". The owner keeps its quotes, so it can be split again as a path, while
  // the last name loses them.
  struct LastCase {
    const char* path;
    const char* owner;
    const char* name;
    const char* index;
  } lastCases[] = {
      {"Поле", "", "Поле", ""},
      {" a . b ", "a", "b", ""},
      {"a.\"b.c\"", "a", "b.c", ""},
      {"\"x.y\".z[w.v]", "\"x.y\"", "z", "w.v"},
      {"a[b.c].d[e]", "a[b.c]", "d", "e"},
      {" \"ID\" ", "", "ID", ""},
  };
  for (const auto& c : lastCases) {
    // Several rows expect empty strings; starting from "?" shows that the call writes these too.
    std::string owner = "?", lastName = "?", lastIndex = "?";
    SplitLastSegment(c.path, owner, lastName, lastIndex);
    EXPECT_EQ(owner, c.owner) << c.path;
    EXPECT_EQ(lastName, c.name) << c.path;
    EXPECT_EQ(lastIndex, c.index) << c.path;
  }
}

// Traced for one row: "Bag.List.1.Глубоко" goes from the variables to the bag, to its list, to
// item 1 and there reads "дно". A missing step gives null, but a malformed path throws.
TEST_F(ObjectPathsTest, ReadingPaths) {
  Variant root(vars);
  struct Case {
    const char* path;
    Variant expected;
  } cases[] = {
      {"Число", 5},
      {"Bag.Ключ", 42},
      {" Bag. Ключ ", 42},                  // blanks around the path and the remainder
      {"bag.ключ", 42},                     // names ignore case
      {"Bag[Имя]", "Ключ"},                 // the index is read from what Bag yields
      {"Bag.List.0", 10},
      {"Bag.List.1.Глубоко", "дно"},
      {"Bag.List.Count", 2},
      {"Bag.List.5", Variant::Null()},      // beyond the list
      {"\"a.b\".Глубоко", "дно"},           // quoted segment with a dot
      {"Bag.\"x.y\"", "точка"},
      {"Нет.Ничего", Variant::Null()},      // a missing variable ends the walk
      {"Bag.Нет.Ничего", Variant::Null()},
      {"Bag.Пусто.Ничего", Variant::Null()},
      {"Число.Ничего", Variant::Null()},    // a number has no properties
      {"Владелец.ObjectName", "Хозяин"},    // an object's named properties
      {"Владелец.Детали.Первая", "деталь:Первая"},  // its overriding accessor
      {"Владелец.Детали[Вторая]", "деталь:Вторая"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindValueInObjects(root, c.path), c.expected) << c.path;

  EXPECT_TRUE(SameObject(FindValueInObjects(root, "Bag"), bag));
  // Both Bag and Имя exist; the missing bracket alone makes this throw.
  EXPECT_THROW(FindValueInObjects(root, "Bag[Имя"), Exception);
  EXPECT_THROW(FindValueInObjects(root, "Владелец.НетТакого"), Exception);  // the object's own error
}

// An empty or blank path answers the starting value itself, except that a null interface comes
// back as null.
TEST_F(ObjectPathsTest, StartingValues) {
  EXPECT_EQ(FindValueInObjects(5, ""), Variant(5));
  EXPECT_EQ(FindValueInObjects("текст", "  "), Variant("текст"));
  // A string has no accessor, so a name asked of it gives null and no error.
  EXPECT_TRUE(FindValueInObjects("текст", "Length").IsNull());
  EXPECT_TRUE(FindValueInObjects(Variant::Null(), "a").IsNull());
  EXPECT_TRUE(FindValueInObjects(Variant(static_cast<IInterface*>(nullptr)), "").IsNull());
  EXPECT_TRUE(SameObject(FindValueInObjects(Variant(vars), ""), vars));

  // A given accessor reads in place of the value's own.
  auto details = Make<TDetailsAccessor>();
  EXPECT_EQ(FindValueInObjects(Variant(), "Любая", details.get()), Variant("деталь:Любая"));
  // The variables do have a "Bag", yet the given accessor wins.
  EXPECT_EQ(FindValueInObjects(Variant(vars), "Bag", details.get()), Variant("деталь:Bag"));
}

TEST_F(ObjectPathsTest, WrappedObjectsAreReadThroughTheirObject) {
  // The two arguments that are not null come back below under the names "ПараметрыИсточника" and
  // "ВариантПрисвоения".
  auto event = Make<TAssignParamsEvent>(nullptr, vars, nullptr, 6);
  Variant wrapper(Make<TWrapper>(Variant(event)));
  EXPECT_EQ(FindValueInObjects(wrapper, "ВариантПрисвоения"), Variant(6));
  EXPECT_EQ(FindValueInObjects(wrapper, "ПараметрыИсточника.Число"), Variant(5));
  // The write passes through the wrapper and the event into vars itself, which the next line reads
  // without any path.
  SetValueInObjects(wrapper, "ПараметрыИсточника.Число", 9);
  EXPECT_EQ(vars->Value("Число"), Variant(9));
  // A wrapper of itself, or of something without an accessor, reads null.
  EXPECT_TRUE(FindValueInObjects(Variant(Make<TWrapper>(Variant())), "a").IsNull());
  EXPECT_TRUE(FindValueInObjects(Variant(Make<TWrapper>(Variant(7))), "a").IsNull());
}

TEST_F(ObjectPathsTest, WritingPaths) {
  Variant root(vars);
  SetValueInObjects(root, "Новая", "значение");
  SetValueInObjects(root, "Bag.Ключ", 43);
  // Имя holds "Ключ" at this point. Were the index resolved to that value, Ключ would become 44;
  // the checks below expect Ключ to stay 43 and Имя to be 44.
  SetValueInObjects(root, "Bag[Имя]", 44);  // the index is the name written into Bag
  SetValueInObjects(root, "Bag.List.0", 11);
  SetValueInObjects(root, "Bag.List.1.Глубоко", "новое дно");
  SetValueInObjects(root, "\"a.b\".Ещё", 1);
  SetValueInObjects(root, "Владелец.ObjectName", "Другой");
  SetValueInObjects(root, "Владелец.Детали.Поле", "x");
  EXPECT_EQ(vars->Value("Новая"), Variant("значение"));
  // Variables get values in the form scripts see: a bag becomes a variables object.
  SetValueInObjects(root, "Вложенный", Variant(NewParams({{"К", 1}})));
  auto nested = vars->Value("Вложенный").AsItf<IVariables>();
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->Value("К"), Variant(1));
  EXPECT_EQ(bag->Get_Value("Ключ"), Variant(43));
  EXPECT_EQ(bag->Get_Value("Имя"), Variant(44));
  EXPECT_EQ(list->Get(0), Variant(11));
  EXPECT_EQ(inner->Get_Value("Глубоко"), Variant("новое дно"));
  EXPECT_EQ(inner->Get_Value("Ещё"), Variant(1));
  EXPECT_EQ(owner->Get_ObjectName(), "Другой");
  EXPECT_EQ(owner->details->written, "Поле=x");

  // Nothing is written where something on the way is missing.
  const int before = vars->Count();
  // The count would grow if the walk created "Нет" to have a place for "Ничего".
  SetValueInObjects(root, "Нет.Ничего", 1);
  SetValueInObjects(root, "Bag.Пусто.Ничего", 1);
  SetValueInObjects(root, "Bag.Пусто[Ничего]", 1);
  SetValueInObjects(root, "Число.Ничего", 1);
  // Starting values without an accessor swallow the write and raise nothing.
  SetValueInObjects(5, "a", 1);
  SetValueInObjects(Variant::Null(), "a", 1);
  EXPECT_EQ(vars->Count(), before);
  // The count covers the variables only, so the bag is checked by itself: a null "Пусто" must not
  // make the value land in the bag.
  EXPECT_FALSE(bag->CheckValue("Ничего"));

  // A given accessor writes even for a value that is no object.
  auto details = Make<TDetailsAccessor>();
  SetValueInObjects(Variant(), "Имя", 3, details.get());
  EXPECT_EQ(details->written, "Имя=3");

  EXPECT_THROW(SetValueInObjects(root, "\"Bag", 1), Exception);
  // Reading and writing differ past the end of a list: reading "Bag.List.5" gives null, while
  // writing item 7 throws.
  EXPECT_THROW(SetValueInObjects(root, "Bag.List.7", 1), Exception);  // the list's own error
}

TEST_F(ObjectPathsTest, ObjectFactoryAsTheStartingValue) {
  ObjectFactory().RegisterObject("Тест.Объект", Variant(bag).AsInterface(), false);
  // Each made object carries the count at its creation, so "Номер" tells how often the factory has
  // run.
  int made = 0;
  ObjectFactory().RegisterFactory("Тест.Класс", Make<TClassFactory>("Тест.Класс", [&made](IParamValues*) {
                                    ++made;
                                    return Ptr<IInterface>(NewParams({{"Номер", made}}));
                                  }));
  Variant factory(ObjectFactoryItf());
  EXPECT_TRUE(SameObject(FindValueInObjects(factory, "\"Тест.Объект\""), bag));
  EXPECT_EQ(FindValueInObjects(factory, "\"Тест.Объект\".Ключ"), Variant(42));
  EXPECT_EQ(FindValueInObjects(factory, "\"Тест.Класс\".Номер"), Variant(1));
  EXPECT_EQ(FindValueInObjects(factory, "\"Тест.Класс\".Номер"), Variant(2));  // a new object each time
  EXPECT_TRUE(FindValueInObjects(factory, "\"Нет.Такого\".a").IsNull());
  // The factory can be read by path but refuses writes, with an exception and not with silence.
  EXPECT_THROW(SetValueInObjects(factory, "a", 1), EIllegalArgumentException);
  // "Объект[Имя]": the object the factory makes for the name (dotted names
  // need no quotes there); an unknown name gives null.
  EXPECT_EQ(FindValueInObjects(factory, "Объект[Тест.Класс].Номер"), Variant(3));
  // The walk stops at the made object here. The number 4 also shows that the read before it made
  // exactly one object, number 3.
  EXPECT_EQ(FindValueInObjects(factory, "Объект[Тест.Класс]").AsItf<IParamValues>()->Get_Value("Номер"), Variant(4));
  EXPECT_TRUE(SameObject(FindValueInObjects(factory, "Объект[Тест.Объект]"), bag));
  EXPECT_TRUE(FindValueInObjects(factory, "Объект[Нет.Такого]").IsNull());
  // A named object "Объект" of its own is read as such.
  ObjectFactory().RegisterObject("Объект", Variant(bag).AsInterface(), false);
  EXPECT_EQ(FindValueInObjects(factory, "Объект[Ключ]"), Variant(42));
  // Gives "Объект[...]" its meaning as a factory call back, since the registered name takes
  // precedence over it.
  ObjectFactory().UnregisterObject("Объект");

  // Any factory of the model reads the same way.
  auto dynamic = Make<TDynamicObjectFactory>();
  dynamic->RegisterInstance("Один", Ptr<IInterface>(inner));
  EXPECT_EQ(FindValueInObjects(Variant(static_cast<IObjectFactory*>(dynamic.get())), "Один.Глубоко"), Variant("дно"));
}

// Each kind of value gets an accessor of its own class. An object that is an accessor itself, like
// the owner, is returned as it is, hence the comparison of pointers.
TEST_F(ObjectPathsTest, DefaultAccessorsAndHosts) {
  EXPECT_FALSE(GetDefaultPropsAccessor(5));
  EXPECT_FALSE(GetDefaultPropsAccessor(Variant(static_cast<IInterface*>(nullptr))));
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(vars)).as<TComVariablesAccessor>());
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(bag)).as<TParamValuesAccessor>());
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(list)).as<TListAccessor>());
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(ObjectFactoryItf())).as<TObjectFactoryAccessor>());
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(static_cast<IObject*>(owner.get()))) ==
              Ptr<IPropsAccessor>(owner.get()));
  EXPECT_TRUE(GetDefaultPropsAccessor(Variant(Make<TEventedObject>())).as<TObjectPropsAccessor>());

  auto rows = GetDefaultPropsAccessor(Variant(vars))->EnumProps();
  ASSERT_EQ(rows->Count(), vars->Count());
  // A row describes one variable by name and kind. The test pins the first row to "Bag", the
  // variable that SetUp stores first.
  auto first = rows->Get(0).AsItf<IParamValues>();
  EXPECT_EQ(first->AsString(accPropParams[0]), "Bag");
  EXPECT_EQ(first->AsInteger(accPropParams[1]), pkInterface);

  auto evented = Make<TEventedObject>();
  // An object with connection points is its own host; a bag or a text has none and gives an empty
  // pointer.
  EXPECT_TRUE(FindHostForTarget(Variant(static_cast<IObject*>(evented.get()))) ==
              Ptr<IConnectionPoints>(evented.get()));
  EXPECT_FALSE(FindHostForTarget(Variant(bag)));
  EXPECT_FALSE(FindHostForTarget("текст"));
}

}  // namespace
}  // namespace vt
