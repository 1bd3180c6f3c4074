// The script module CoreBase through the module protocol: its declaration
// as a recording registrar receives it, the missing-object check naming
// type and member, and the members scripts use most.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DravoTestSupport.h"
#include "../foundation/ControllerDefsFixture.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/GlobalState.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/automation/HostAdapters.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/script/ScriptEngine.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/text/Text.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

using dravotest::TContext;
using dravotest::TRecorder;

// Transcribed from the module's description: "method NAME ID RESULT
// ASSIGNABLE COUNTS" with the parameters below it.
const char* const kExpected = R"(type  0 -1 -1
method ВозвестиВСтепень 1 2 -1 514
  Число:2
  Показатель:2
method СохранитьОбъектДанных 2 0 -1 514
  ОбъектДанных:3010
  ИмяСущности:3
method УдалитьОбъектДанных 3 0 -1 514
  ОбъектДанных:3010
  ИмяСущности:3
method СоздатьСписок 4 0 -1 0
method СоздатьАдаптерЗаписиСлоя 5 5 -1 257
  ЗаписьСлоя:4
method СоздатьХэшКартуОбъектов 6 0 -1 0
method СоздатьХэшКартуОбъектовПоСтрКлючам 7 0 -1 0
method ПолучитьСистемноеСвойство 8 3 -1 258
  ИмяСвойства:3
  ЗначениеПоУмолчанию:3
method УстановитьСистемноеСвойство 9 0 -1 514
  ИмяСвойства:3
  Значение:3
method ГлобальныеКонстанты 10 2050 -1 0
method ВызватьКонтроллер 11 0 -1 258
  ИмяКонтроллера:3
  [Параметры]:5
method ЛогинТекущегоПользователя 12 3 -1 0
method ПолучитьСвойствоОбъекта 13 0 -1 515
  Объект:6
  ИмяСвойства:3
  ЗначениеПоУмолчанию:0
method ЗаписатьСвойствоОбъекта 14 0 -1 771
  Объект:6
  ИмяСвойства:3
  Значение:0
type Итератор 2010 -1 -1
method ЕстьСледующий 1 1 -1 0
method Следующий 2 5 -1 0
method УдалитьТекущий 3 0 -1 0
type ИтераторПоСтрокам 2041 -1 -1
method ЕстьСледующий 1 1 -1 0
method Следующий 2 3 -1 0
method УдалитьТекущий 3 0 -1 0
type ИтераторСписка 2011 2010 -1
method Вставить 101 0 -1 257
  Объект:5
method ЕстьПредыдущий 102 1 -1 0
method СледующийИндекс 103 1 -1 0
method Предыдущий 104 5 -1 0
method ПредыдущийИндекс 105 1 -1 0
method Заменить 106 0 -1 257
  Объект:5
type Коллекция 2020 -1 -1
method Итератор 1 2010 -1 0
method Добавить 2 1 -1 257
  Объект:5
method ДобавитьВсе 3 1 -1 257
  Коллекция:2020
method Очистить 4 0 -1 0
method Содержит 5 1 -1 257
  Объект:5
method СодержитВсе 6 1 -1 257
  Коллекция:2020
method Пустая 7 1 -1 0
method Удалить 8 1 -1 257
  Объект:5
method УдалитьВсе 9 1 -1 257
  Коллекция:2020
method ОставитьВсе 10 1 -1 257
  Коллекция:2020
method Размер 11 1 -1 0
type Список 2021 2020 -1
method Вставить 101 0 -1 514
  Индекс:1
  Объект:5
method ВставитьВсе 102 1 -1 514
  Индекс:1
  Коллекция:2020
method ВзятьОбъект 103 5 -1 257
  Индекс:1
method ИндексОбъекта 104 1 -1 257
  Объект:5
method ИндексОбъектаПоследний 105 1 -1 257
  Объект:5
method ИтераторСписка 106 2011 -1 1
  [НачальныйИндекс]:1
method УдалитьПоИндексу 107 5 -1 257
  Индекс:1
method Заменить 108 5 -1 514
  Индекс:1
  Объект:5
method Подсписок 109 2021 -1 514
  НачальныйИндекс:1
  КонечныйИндекс:1
type Сущность 3010 -1 -1
method Атрибут 1 0 0 257
  ИмяАтрибута:3
method АтрибутПустой 2 1 -1 257
  ИмяАтрибута:3
method Источник 3 5 -1 0
method АтрибутСуществует 4 1 -1 257
  ИмяАтрибута:3
type КартаОбъектов 2030 -1 -1
method Очистить 1 0 -1 0
method ПроверитьКлюч 2 1 -1 257
  Ключ:5
method ПроверитьОбъект 3 1 -1 257
  Объект:5
method ПолучитьОбъектПоКлючу 4 5 -1 257
  Ключ:5
method Пустой 5 1 -1 0
method СписокКлючей 6 2020 -1 0
method Добавить 7 5 -1 514
  Ключ:5
  Объект:5
method ДобавитьВсе 8 0 -1 257
  КартаОбъектов:5
method Удалить 9 5 -1 257
  Ключ:5
method Размер 10 0 -1 0
method Значения 11 2020 -1 0
method ЭлементыКарты 12 2020 -1 0
type КартаОбъектовПоСтроковымКлючам 2040 -1 -1
method Очистить 1 0 -1 0
method ПроверитьКлюч 2 1 -1 257
  Ключ:3
method ПроверитьОбъект 3 1 -1 257
  Объект:5
method ПолучитьОбъектПоКлючу 4 5 -1 257
  Ключ:3
method Пустой 5 1 -1 0
method ИтераторКлючей 6 2041 -1 0
method Добавить 7 5 -1 514
  Ключ:3
  Объект:5
method ДобавитьВсе 8 0 -1 257
  КартаОбъектов:5
method Удалить 9 5 -1 257
  Ключ:3
method Размер 10 1 -1 0
method Значения 11 2020 -1 0
method ЭлементыКарты 12 2020 -1 0
type ИмплементаторПроизвольногоОбъекта 1040 -1 -1
method ПолучитьИмплементатор 1 5 -1 0
method ПолучитьОбъект 2 5 -1 0
type РасширенияОбъекта 1050 -1 -1
method ОбработатьСобытие 1 0 -1 258
type КонтекстнозависимыеКонстанты 2050 -1 -1
method ПолучитьЗначение 1 3 -1 258
  ИмяПараметра:3
  [ЗначениеПоУмолчанию]:3
method УстановитьЗначение 2 0 -1 514
  ИмяПараметра:3
  Значение:3
method ПолучитьЗначениеВКонтексте 3 3 -1 515
  ИмяПараметра:3
  Контекст:5
  [ЗначениеПоУмолчанию]:3
method УстановитьЗначениеВКонтексте 4 0 -1 771
  ИмяПараметра:3
  Контекст:5
  Значение:3
method ПолучитьПараметрыВКонтексте 5 2040 -1 257
  Контекст:5
method Обновить 6 0 -1 0
)";

// Drives the module by its numeric type and member ids, with no script engine between, so a
// failure here points at the module itself. The ids are those of the declaration table above: type
// 0 holds the free functions, and the cb constants name the object types.
class CoreBaseModuleTest : public ::testing::Test {
 protected:
  // A new module for each test, since gtest builds the fixture object anew for every TEST_F;
  // nothing a test does to the module instance reaches the next one.
  Ptr<IDravoModule> module_ = Ptr<IDravoModule>(Make<TMainImpl>());
  // Serves one read or method call: object and arguments go into a fresh context, and the answer
  // is what the module left in its value. An id the module doesn't serve raises nothing here, so a
  // test that cares must pass "served". The order is type, then member, the reverse of GetResult:
  // call(cbList, 103, {Variant(2)}, list) becomes GetResult(c, 103, cbList, 1).
  Variant call(int type, int id, std::vector<Variant> params, Ptr<IInterface> self = nullptr, bool* served = nullptr) {
    TContext c;
    c.self = std::move(self);
    c.params = std::move(params);
    // The count is taken from the context's own vector, because the parameter "params" was moved
    // from two lines above and its size can no longer be relied on.
    const bool ok = module_->GetResult(c, id, type, static_cast<int>(c.params.size()));
    if (served) *served = ok;
    return c.value;
  }
  // Turns an expected exception into its text, so that messages can be compared whole or searched.
  // Only exceptions derived from std::exception are caught; another kind would pass through and
  // fail the test.
  static std::string errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    // A text no expected message equals or contains, so a call that wrongly succeeds fails the
    // comparison and shows why.
    return "(no error)";
  }
};

// Compares the whole declaration as text, so the order of types, members and parameters counts as
// much as their ids. A member added to the module or moved within it needs the same change in
// kExpected.
TEST_F(CoreBaseModuleTest, DeclarationAsTheRegistrarReceivesIt) {
  EXPECT_EQ(module_->ModuleID(), 20000);
  auto rec = Make<TRecorder>();
  // Runs first on a fresh module; the second pass below uses the same module with a new recorder,
  // which would show lines left out or doubled because of state kept from this one.
  module_->MapIdentifiers(rec.get());
  EXPECT_EQ(rec->Text(), kExpected);
  // Declared again, the same.
  auto again = Make<TRecorder>();
  module_->MapIdentifiers(again.get());
  EXPECT_EQ(again->lines, rec->lines);
  // A failing registrar call fails the declaration.
  auto failing = Make<TRecorder>();
  // The chosen line lies well inside the declaration, in the type "Список", so the failure comes
  // after many registrar calls have succeeded and must still stop the declaration with an
  // exception.
  failing->failOn = "method Подсписок";
  EXPECT_THROW(module_->MapIdentifiers(failing.get()), EBaseException);
}

// A member called with no object must raise an error that gives the type and the member by their
// script names, as that text is what a script's author has to go by. Reads are checked for two
// types, and the write road once.
TEST_F(CoreBaseModuleTest, MissingObjectNamesTypeAndMember) {
  EXPECT_EQ(errorOf([&] { call(cbIterator, 1, {}); }),
            "Драво: попытка вызвать метод у несуществующего объекта [Итератор.ЕстьСледующий]");
  EXPECT_EQ(errorOf([&] { call(cbList, 103, {Variant(0)}); }),
            "Драво: попытка вызвать метод у несуществующего объекта [Список.ВзятьОбъект]");
  // The context is filled by hand because "call" goes through GetResult only, while an assignment
  // to "Атрибут" enters by SetResult with the new value already in the context.
  TContext c;
  c.params = {Variant(std::string("Код"))};
  c.value = Variant(5);
  EXPECT_EQ(errorOf([&] { module_->SetResult(c, 1, cbEntity, 1); }),
            "Драво: попытка вызвать метод у несуществующего объекта [Сущность.Атрибут]");
}

// Answering false is how the module says that an id isn't its own; it differs from an error and
// must leave no result behind.
TEST_F(CoreBaseModuleTest, UnservedIdsAnswerFalse) {
  bool served = true;
  TContext c;
  // A real list is given as the object, so the false below comes from the unknown member 99 and
  // not from the check for a missing object.
  c.self = Make<TArrayList>();
  EXPECT_FALSE(module_->GetResult(c, 99, cbList, 0));
  // The context's flag shows that no value was written, which the returned false alone wouldn't
  // prove.
  EXPECT_FALSE(c.set);
  // Member 1 of type 0 is served for reading, but its declaration has no assignable result, so the
  // write road must refuse the same id.
  EXPECT_FALSE(module_->SetResult(c, 1, 0, 0));
  call(0, 77, {}, nullptr, &served);
  EXPECT_FALSE(served);
}

// Walks the usual life of a list, its iterators and both kinds of map. Each object is got from one
// call and handed back as the object of the next, as a script would do it.
TEST_F(CoreBaseModuleTest, ListsIteratorsAndMaps) {
  Ptr<IInterface> list = call(0, 4, {}).AsInterface();
  // Leaves 10, 20, 30, 40 in the list. The member is addressed by the parent type "Коллекция",
  // though the object is a list.
  for (int i = 1; i <= 4; ++i) call(cbCollection, 2, {Variant(i * 10)}, list);
  EXPECT_EQ(call(cbList, 11, {}, list).AsInt(), 4);  // Размер through the parent
  // Indexes count from zero: index 2 is the third element, 30.
  EXPECT_EQ(call(cbList, 103, {Variant(2)}, list).AsInt(), 30);
  // ИтераторСписка without and with a start index.
  Ptr<IInterface> it = call(cbList, 106, {}, list).AsInterface();
  EXPECT_EQ(call(cbListIterator, 2, {}, it).AsInt(), 10);
  // The start index sets the iterator before that element, so the next index is 2 and the next
  // element is 30. Removing it takes 30 out of the list itself, which goes from four elements to
  // three: 10, 20, 40.
  Ptr<IInterface> from2 = call(cbList, 106, {Variant(2)}, list).AsInterface();
  EXPECT_EQ(call(cbListIterator, 103, {}, from2).AsInt(), 2);
  EXPECT_EQ(call(cbListIterator, 2, {}, from2).AsInt(), 30);
  call(cbListIterator, 3, {}, from2);  // УдалитьТекущий
  EXPECT_EQ(call(cbList, 11, {}, list).AsInt(), 3);
  // The end index is exclusive: from 0 to 2 gives the elements at 0 and 1, hence the size 2.
  Ptr<IInterface> sub = call(cbList, 109, {Variant(0), Variant(2)}, list).AsInterface();
  EXPECT_EQ(call(cbList, 11, {}, sub).AsInt(), 2);
  // Размер of both maps answers the number of entries.
  Ptr<IInterface> objects = call(0, 6, {}).AsInterface();
  Ptr<IInterface> strings = call(0, 7, {}).AsInterface();
  // The two maps get different numbers of entries, two and one, so an answer taken from the wrong
  // map or a constant one would show.
  call(cbObjectMap, 7, {Variant(1), Variant(std::string("a"))}, objects);
  call(cbObjectMap, 7, {Variant(2), Variant(std::string("b"))}, objects);
  call(cbStringMap, 7, {Variant(std::string("к")), Variant(3)}, strings);
  EXPECT_EQ(call(cbObjectMap, 10, {}, objects).AsInt(), 2);
  EXPECT_EQ(call(cbStringMap, 10, {}, strings).AsInt(), 1);
  EXPECT_EQ(call(cbStringMap, 4, {Variant(std::string("к"))}, strings).AsInt(), 3);
}

// "УдалитьТекущий" takes the element given last out of the source of every
// iterator the module hands out; without a current element it raises.
TEST_F(CoreBaseModuleTest, EveryIteratorRemovesFromItsSource) {
  // One row for each way to get an iterator: how to make the source, which type code serves the
  // iterator, how to get it from the source, and how to count what is left. The loop below then
  // runs the same steps on every row.
  struct Case {
    const char* name;
    std::function<Ptr<IInterface>()> source;  // holds 10, 20, 30
    int iteratorType;
    std::function<Ptr<IInterface>(const Ptr<IInterface>&)> iterator;
    std::function<int(const Ptr<IInterface>&)> count;
  };
  // Builds a new list at each call, since the steps remove an element and the list cases must not
  // see each other's changes.
  auto newList = [&] {
    Ptr<IInterface> l = call(0, 4, {}).AsInterface();
    for (int v : {10, 20, 30}) call(cbCollection, 2, {Variant(v)}, l);
    return l;
  };
  auto listCount = [&](const Ptr<IInterface>& l) { return call(cbCollection, 11, {}, l).AsInt(); };
  const std::vector<Case> cases = {
      {"Итератор of a list", newList, cbIterator,
       [&](const Ptr<IInterface>& l) { return call(cbCollection, 1, {}, l).AsInterface(); }, listCount},
      {"ИтераторСписка", newList, cbListIterator,
       [&](const Ptr<IInterface>& l) { return call(cbList, 106, {}, l).AsInterface(); }, listCount},
      {"Итератор of a set",
       [] {
         // Made directly in C++, because none of the module's declared functions creates a set;
         // only its iterator is asked of the module, through "Коллекция".
         auto set = Make<TListToSetAdapter>();
         for (int v : {10, 20, 30}) set->Add(Variant(v));
         return Ptr<IInterface>(static_cast<ISet*>(set.get()));
       },
       cbIterator, [&](const Ptr<IInterface>& c) { return call(cbCollection, 1, {}, c).AsInterface(); },
       [](const Ptr<IInterface>& c) { return Query<ICollection>(c)->Count(); }},
      {"ИтераторКлючей",
       [&] {
         // The keys are the texts "10", "20" and "30", as this iterator walks keys and not values;
         // compared as text, they meet the same expectations as the numbers of the other cases.
         // The stored value 1 plays no part.
         Ptr<IInterface> m = call(0, 7, {}).AsInterface();
         for (const char* k : {"10", "20", "30"}) call(cbStringMap, 7, {Variant(std::string(k)), Variant(1)}, m);
         return m;
       },
       cbStringIterator, [&](const Ptr<IInterface>& m) { return call(cbStringMap, 6, {}, m).AsInterface(); },
       [&](const Ptr<IInterface>& m) { return call(cbStringMap, 10, {}, m).AsInt(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<IInterface> source = c.source();
    Ptr<IInterface> it = c.iterator(source);
    // Stops the test here when no iterator came back, as each later step needs one.
    ASSERT_TRUE(it);
    // Before the first "Следующий" the iterator has given out nothing, so there is nothing to
    // remove and it must raise.
    EXPECT_NE(errorOf([&] { call(c.iteratorType, 3, {}, it); }).find("нет текущего элемента"), std::string::npos);
    EXPECT_EQ(call(c.iteratorType, 2, {}, it).AsString(), "10");
    EXPECT_EQ(call(c.iteratorType, 2, {}, it).AsString(), "20");
    // Takes out 20, the element given last, and not 30, which is the next one.
    call(c.iteratorType, 3, {}, it);
    // The removal used up the current element; a second one without a "Следующий" between must
    // raise and not take a neighbour.
    EXPECT_NE(errorOf([&] { call(c.iteratorType, 3, {}, it); }).find("нет текущего элемента"), std::string::npos);
    // The position survives the removal: 30 has moved into the place of 20 and must still be
    // given, not stepped over. After it the iterator is at its end, and two of the three elements
    // remain.
    EXPECT_EQ(call(c.iteratorType, 2, {}, it).AsString(), "30");
    EXPECT_EQ(call(c.iteratorType, 1, {}, it).AsInt(), 0);
    EXPECT_EQ(c.count(source), 2);
  }
}

// Covers the free functions that reach beyond the module: system properties, controllers called by
// name, and properties read from an object. Defaults differ between them, so each is tried with a
// value present and with one absent.
TEST_F(CoreBaseModuleTest, PropertiesControllersAndPaths) {
  SystemProperties::Set("Тест.Свойство", "есть");
  EXPECT_EQ(call(0, 8, {Variant(std::string("Тест.Свойство"))}).AsString(), "есть");
  // An absent property without a default is an empty text, not an error; with a default it is the
  // default, and a property that is set wins over the default.
  EXPECT_EQ(call(0, 8, {Variant(std::string("Тест.НетТакого"))}).AsString(), "");
  EXPECT_EQ(call(0, 8, {Variant(std::string("Тест.НетТакого")), Variant(std::string("умолч"))}).AsString(), "умолч");
  EXPECT_EQ(call(0, 8, {Variant(std::string("Тест.Свойство")), Variant(std::string("умолч"))}).AsString(), "есть");

  // The smallest controller that shows both directions: it reads "Число" from the bag it is given
  // and writes "Результат" into the same bag.
  struct TDouble : TBaseObject, virtual IController {
    void Perform(IParamValues* p) override { p->Set_Value("Результат", Variant(p->Get_Value("Число").AsInt() * 2)); }
  };
  RegisterController("Тест.Удвоить", Make<TDouble>());
  // A variables object isn't a parameter bag, so the module has to carry its entries to the
  // controller and the outputs back again. 21 goes in and 42 must be found in the same object
  // afterwards.
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Число", Variant(21));
  call(0, 11, {Variant(std::string("Тест.Удвоить")), Variant(Ptr<IInterface>(vars))});
  EXPECT_EQ(vars->Value("Результат").AsInt(), 42);
  // A bag the script made itself (a plain object arrives as one) is
  // performed as it is; an object that is neither is refused.
  Ptr<IParamValues> own = NewParams({{"Число", Variant(5)}});
  call(0, 11, {Variant(std::string("Тест.Удвоить")), Variant(Ptr<IInterface>(own))});
  EXPECT_EQ(own->Get_Value("Результат").AsInt(), 10);
  // A string-keyed map holds named values too, but it is neither a variables object nor a bag, and
  // the call refuses it with a cast error.
  EXPECT_THROW(call(0, 11, {Variant(std::string("Тест.Удвоить")), Variant(Ptr<IInterface>(Make<TStringKeyMap>()))}),
               EIntfCastError);
  // Controllers are registered by name outside the fixture, so the test takes its own out again.
  UnregisterController("Тест.Удвоить");

  // The default of ПолучитьСвойствоОбъекта only for Null.
  Ptr<IParamValues> bag = NewParams({{"Ноль", Variant(0)}, {"Пусто", Variant(std::string())}});
  // Braces are used because parentheses around this expression could be read as a function
  // declaration.
  const Variant obj{Ptr<IInterface>(bag)};
  const Variant def(std::string("умолч"));
  // Zero and an empty text are values like others and come back as they are; only the name the bag
  // doesn't have gives the default.
  EXPECT_EQ(call(0, 13, {obj, Variant(std::string("Ноль")), def}).AsInt(), 0);
  EXPECT_EQ(call(0, 13, {obj, Variant(std::string("Пусто")), def}).AsString(), "");
  EXPECT_EQ(call(0, 13, {obj, Variant(std::string("НетТакого")), def}).AsString(), "умолч");
}

// Entities are read and written through to their dataset. The services that saving, deleting and
// the user's login rely on are looked up by name, and each must have its own message when it isn't
// registered.
TEST_F(CoreBaseModuleTest, EntitiesAndServices) {
  // Another object than a layer wrapper or dataset adapter: Null.
  EXPECT_TRUE(call(0, 5, {Variant(Ptr<IInterface>(Make<TArrayList>()))}).IsNull());
  // Called without its one parameter, the function must name itself in the error.
  EXPECT_NE(errorOf([&] { call(0, 5, {}); }).find("СоздатьАдаптерЗаписиСлоя"), std::string::npos);
  // An entity over a dataset; no entity manager registered.
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Код", TFieldType::ftInteger);
  ds->Open();
  ds->Append();
  ds->FieldByName("Код")->SetValue(Variant(7));
  ds->Post();
  // The adapter is tied to the record by its bookmark, so the attribute "Код" is that record's
  // field. The pointer is taken as IEntity, the interface through which the module serves this
  // type.
  Ptr<IInterface> entity(static_cast<IEntity*>(Make<TRecordAdapter>(ds.get(), ds->GetBookmark()).get()));
  EXPECT_EQ(call(cbEntity, 1, {Variant(std::string("Код"))}, entity).AsInt(), 7);
  // For an assignment the context carries the new value on entry, and the parameters hold only the
  // attribute's name; hence the count 1 passed to SetResult.
  TContext assign;
  assign.self = entity;
  assign.params = {Variant(std::string("Код"))};
  assign.value = Variant(8);
  EXPECT_TRUE(module_->SetResult(assign, 1, cbEntity, 1));
  // The dataset's field has gone from 7 to 8: the entity keeps no copy of its own that would have
  // to be saved first.
  EXPECT_EQ(ds->FieldByName("Код")->AsInteger(), 8);
  EXPECT_TRUE(call(cbEntity, 4, {Variant(std::string("Код"))}, entity).AsBool());
  // Without the entity manager there is nothing to save through.
  Ptr<IInterface> entityManager = ObjectFactory().GetObject("LayersEntityManager");
  // The factory is shared by the process, so a manager registered earlier is taken out for the two
  // checks and put back after them. Without this the calls would reach a real manager and raise no
  // such message.
  if (entityManager) ObjectFactory().UnregisterObject("LayersEntityManager");
  // Saving and deleting have texts of their own, so both are compared whole.
  EXPECT_EQ(errorOf([&] { call(0, 2, {Variant(entity), Variant(std::string("Х"))}); }),
            "Не могу получить EntityManager для сохранения Entity-объекта");
  EXPECT_EQ(errorOf([&] { call(0, 3, {Variant(entity), Variant(std::string("Х"))}); }),
            "Не могу получить EntityManager для удаления Entity-объекта");
  if (entityManager) ObjectFactory().RegisterObject("LayersEntityManager", entityManager);
  // The user's login through the service, once it is registered.
  EXPECT_EQ(errorOf([&] { call(0, 12, {}); }), "Менеджер пользователей и групп не зарегистрирован как сервис");
  // Only the login matters to this test; the other members are there because the interface demands
  // them, and they answer with empty or fixed values.
  struct TUsers : TBaseObject, virtual IUserAndGroupsManager {
    std::string GetCurrentUserLogin() override { return "ivanov"; }
    bool UserExists(const std::string&) override { return true; }
    bool GroupExists(const std::string&) override { return false; }
    Ptr<IList> GetUsers() override { return nullptr; }
    Ptr<IList> GetGroups() override { return nullptr; }
    Ptr<IList> FindUsersInGroup(const std::string&) override { return nullptr; }
    Ptr<IList> FindGroupsForUser(const std::string&) override { return nullptr; }
    std::string GetUserLoginById(std::int64_t) override { return {}; }
    std::string GetGroupNameById(std::int64_t) override { return {}; }
  };
  // Registered as the interface under the service's name, after the same call was seen to fail
  // without it, so the login can only come from this object.
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName, Ptr<IInterface>(static_cast<IUserAndGroupsManager*>(Make<TUsers>().get())));
  EXPECT_EQ(call(0, 12, {}).AsString(), "ivanov");
  // Taken out again, since the check above for a missing service would fail if a registration from
  // here were still in place.
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
}

// A source of contextual properties with a context: rows without context
// and those of the context "Бюджет2".
struct TSettingsSource : TBaseObject, virtual IContextualPropertiesSource {
  // Counts the calls of Refresh, so the test can tell that "Обновить" reached the source.
  int refreshed = 0;
  // Answers from the list of the same context, so the two ways of asking can't disagree. On a miss
  // it returns false and leaves the caller's value untouched.
  bool Lookup(const std::string& name, const Variant& context, Variant& value) override {
    for (const auto& [n, v] : List(context))
      if (n == name) {
        // Copied out before returning, because the list is a temporary that lives only as long as
        // the loop.
        value = v;
        return true;
      }
    return false;
  }
  TContextualValues List(const Variant& context) override {
    // Only "Бюджет2" has a row of its own. Every other context, an unknown name such as "Бюджет3"
    // included, gets the general "2024", so a different answer there must come from a value set at
    // run time.
    if (ContextualProperties::ContextName(context) == "Бюджет2") return {{"Год", Variant(std::string("2025"))}};
    return {{"Год", Variant(std::string("2024"))}};
  }
  void Refresh() override { ++refreshed; }
};

// Values come from two places: the source above, and those set at run time, which lie over it. The
// steps build on each other: "Валюта" is set for every context and "Год" for "Бюджет3" alone, and
// the lists further down expect both.
TEST_F(CoreBaseModuleTest, ContextualConstantsReadWriteAndListThroughTheService) {
  // The properties are shared by the process; they are cleared here and again at the end, so that
  // neither leftovers from other tests nor this source affect the answers.
  ContextualProperties::Clear();
  auto source = Make<TSettingsSource>();
  ContextualProperties::AddSource(source);
  const auto text = [](const char* s) { return Variant(std::string(s)); };
  // Makes a variables object as a script would pass it. With an empty name the entry "Контекст" is
  // left out, which gives an object that names no context.
  const auto context = [](const char* name) {
    Ptr<IVariables> v = CoVariables::Create();
    if (*name) v->SetValue("Контекст", Variant(std::string(name)));
    return Variant(Ptr<IInterface>(v));
  };
  // ГлобальныеКонстанты answers the service itself.
  Ptr<IInterface> service = call(0, 10, {}).AsInterface();
  ASSERT_TRUE(Query<IContextualParams>(service));
  // It must be the very same object, not a second one with the same members, or values set through
  // one would depend on how the other was got.
  EXPECT_EQ(service, Ptr<IInterface>(ContextualParamsService()));

  // Without a context the source answers "2024". A name found nowhere gives the default, or an
  // empty text when there is none.
  EXPECT_EQ(call(cbContextConstants, 1, {text("Год")}, service).AsString(), "2024");
  EXPECT_EQ(call(cbContextConstants, 1, {text("НетТакой"), text("умолч")}, service).AsString(), "умолч");
  EXPECT_EQ(call(cbContextConstants, 1, {text("НетТакой")}, service).AsString(), "");
  // УстановитьЗначение: for every context, over the sources.
  call(cbContextConstants, 2, {text("Валюта"), text("RUB")}, service);
  EXPECT_EQ(call(cbContextConstants, 1, {text("Валюта")}, service).AsString(), "RUB");
  // Within a context: a variables object names it by "Контекст"; without
  // that name it is no context.
  EXPECT_EQ(call(cbContextConstants, 3, {text("Год"), context("Бюджет2")}, service).AsString(), "2025");
  EXPECT_EQ(call(cbContextConstants, 3, {text("Год"), context("")}, service).AsString(), "2024");
  // Neither the source nor the run-time values know this name, so the default in third place is
  // used, within a context too.
  EXPECT_EQ(call(cbContextConstants, 3, {text("Нет"), context("Бюджет2"), text("д")}, service).AsString(), "д");
  // Set for one context only: "Бюджет3" now gives "2030", while the question without a context
  // still gets the source's "2024". The general "Валюта" stays visible inside "Бюджет3".
  call(cbContextConstants, 4, {text("Год"), context("Бюджет3"), text("2030")}, service);
  EXPECT_EQ(call(cbContextConstants, 3, {text("Год"), context("Бюджет3")}, service).AsString(), "2030");
  EXPECT_EQ(call(cbContextConstants, 1, {text("Год")}, service).AsString(), "2024");
  EXPECT_EQ(call(cbContextConstants, 3, {text("Валюта"), context("Бюджет3")}, service).AsString(), "RUB");

  // ПолучитьПараметрыВКонтексте: a new variables object of texts.
  auto listed = [&](const Variant& ctx) {
    // Joins the entries as "name=value;" in the order the object gives them. An answer that isn't
    // a variables object leaves the text empty, so the comparison fails and nothing is
    // dereferenced.
    Ptr<IVariables> vars = Query<IVariables>(call(cbContextConstants, 5, {ctx}, service).AsInterface());
    std::string out;
    for (int i = 0; vars && i < vars->Count(); ++i) out += vars->NameAt(i) + "=" + vars->ValueAt(i).AsString() + ";";
    return out;
  };
  EXPECT_EQ(listed(context("Бюджет2")), "Год=2025;Валюта=RUB;");
  // For "Бюджет3" the run-time "2030" replaces the source's "2024", and the name is listed once,
  // not twice.
  EXPECT_EQ(listed(context("Бюджет3")), "Год=2030;Валюта=RUB;");
  // Not a variables object: the service is asked without context.
  EXPECT_EQ(listed(Variant(Ptr<IInterface>(Make<TArrayList>()))), "Год=2024;Валюта=RUB;");
  // No object at all: the member that needs it is named.
  EXPECT_EQ(errorOf([&] { call(cbContextConstants, 5, {Variant::Null()}, service); }),
            "Драво: ПолучитьПараметрыВКонтексте: не задан объект \"Контекст\"");
  // Here the context is an empty Variant where the call above passed Null; both count as no object
  // and are refused with the member's name.
  EXPECT_EQ(errorOf([&] { call(cbContextConstants, 3, {text("Год"), Variant()}, service); }),
            "Драво: ПолучитьЗначениеВКонтексте: не задан объект \"Контекст\"");
  EXPECT_EQ(errorOf([&] { call(cbContextConstants, 4, {text("Год"), Variant(), text("1")}, service); }),
            "Драво: УстановитьЗначениеВКонтексте: не задан объект \"Контекст\"");
  ASSERT_TRUE(Query<IDispatch>(call(cbContextConstants, 5, {context("")}, service).AsInterface()));

  // Обновить refreshes the sources; values set at run time stay.
  call(cbContextConstants, 6, {}, service);
  EXPECT_EQ(source->refreshed, 1);
  EXPECT_EQ(call(cbContextConstants, 1, {text("Валюта")}, service).AsString(), "RUB");
  // A member of 2050 on another object names what it needs.
  EXPECT_NE(errorOf([&] { call(cbContextConstants, 1, {text("Год")}, Make<TArrayList>()); }).find("IContextualParams"),
            std::string::npos);
  // Drops the test's source and its run-time values from the shared properties.
  ContextualProperties::Clear();
}

// Two questions about objects whose type the declaration leaves open: what an entity was read
// from, and which declared type code an arbitrary object belongs to.
TEST_F(CoreBaseModuleTest, SourceOfAnEntityAndTypesOfObjectsWithoutDeclaredType) {
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Код", TFieldType::ftInteger);
  ds->Open();
  ds->Append();
  ds->FieldByName("Код")->SetValue(Variant(7));
  ds->Post();
  Ptr<IInterface> entity(static_cast<IEntity*>(Make<TRecordAdapter>(ds.get(), ds->GetBookmark()).get()));
  // A record adapter without a list: the dataset it reads, as a dataset adapter.
  Ptr<IInterface> source = call(cbEntity, 3, {}, entity).AsInterface();
  ASSERT_TRUE(source);
  // The adapter must lead back to the same dataset, not to a copy, so the pointers are compared.
  EXPECT_EQ(DataSetOfAdapter(source.get()), ds.get());
  // An entity of another kind has no source.
  struct TOtherEntity : TBaseObject, virtual IEntity {
    // An entity that reads no dataset; its members give just enough to satisfy the interface, so
    // the module finds nothing to report as a source.
    Variant Get_AttributeValue(const std::string&) override { return Variant(); }
    void Set_AttributeValue(const std::string&, const Variant&) override {}
    Ptr<IInterface> Get_Metadata() override { return nullptr; }
    bool IsNull(const std::string&) override { return true; }
    bool HasAttribute(const std::string&) override { return false; }
    TRecordBuffer GetRecordBuffer() override { return -1; }
  };
  // Having no source is a normal answer, Null, and not an error.
  EXPECT_TRUE(call(cbEntity, 3, {}, Make<TOtherEntity>()).IsNull());

  // The typing interface is reached from the module object itself; the pointer is borrowed and
  // holds while the fixture keeps module_.
  auto* typer = dynamic_cast<IDravoObjectTypes*>(module_.get());
  ASSERT_NE(typer, nullptr);
  Ptr<IList> list = Make<TArrayList>();
  list->Add(Variant(1));
  // An object that fits several types must get the narrowest: a list is "Список" and not its
  // parent "Коллекция", and a list iterator isn't the plain "Итератор". A parameter bag has no
  // declared type and gives 0, as a null pointer does below.
  const std::vector<std::pair<Ptr<IInterface>, int>> cases = {
      {list, cbList},
      {NewListIterator(list), cbListIterator},
      {list->Iterator(), cbIterator},
      {Make<THashMap>(), cbObjectMap},
      {Make<TStringKeyMap>(), cbStringMap},
      {entity, cbEntity},
      {ContextualParamsService(), cbContextConstants},
      {NewParams(), 0},
  };
  for (const auto& [object, code] : cases) EXPECT_EQ(typer->DravoTypeOf(object.get()), code) << code;
  EXPECT_EQ(typer->DravoTypeOf(nullptr), 0);
}

// A script reaches the lists, maps and entities "CoreBase" makes by their
// members, though the functions that make them declare any value as
// their result.
TEST_F(CoreBaseModuleTest, ScriptsUseTheObjectsOfFunctionsWithoutDeclaredType) {
  // The executor works on a registry of its own and has no project; the module is added by hand
  // under its name, which is what makes its functions known to the script.
  Ptr<IRegistry> registry = NewRegistry();
  Ptr<IDravoScriptExecutor2> exec = NewJsScriptExecutor(registry);
  exec.as<IDravoModuleHost>()->AddModule("CoreBase", module_);
  // The list becomes 5, 10, 20, as 5 is inserted at index 0. So its size is 3, the sum of its
  // elements 35 and its first element 5, and the list taken back from the map has size 3 again:
  // "3|35|5|3".
  registry->WriteMacro("Толвар\\Модули", "Списки",
                       "var с = СоздатьСписок();\n"
                       "с.Добавить(10); с.Добавить(20); с.Вставить(0, 5);\n"
                       "var сумма = 0;\n"
                       "for (var и = с.Итератор(); и.ЕстьСледующий();) сумма += и.Следующий();\n"
                       "var к = СоздатьХэшКартуОбъектовПоСтрКлючам();\n"
                       "к.Добавить('а', с);\n"
                       "Итог = [с.Размер(), сумма, с.ВзятьОбъект(0), к.ПолучитьОбъектПоКлючу('а').Размер()].join('|');\n"
                       "Запись = Параметры.Запись;\n"
                       "Код = Запись.Атрибут('Код');\n"
                       "Запись.Атрибут('Код', Код + 1);\n");
  auto ds = Make<TStaticSet>();
  ds->AddFieldDef("Код", TFieldType::ftInteger);
  ds->Open();
  ds->Append();
  ds->FieldByName("Код")->SetValue(Variant(7));
  ds->Post();
  // One object serves both ways: the script finds the record in it as "Параметры.Запись", and the
  // names the script assigns, "Итог" and "Код", are read from it after the run.
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("Запись", Variant(Ptr<IInterface>(static_cast<IEntity*>(Make<TRecordAdapter>(ds.get(), ds->GetBookmark()).get()))));
  exec->Exec("Толвар\\Модули\\Списки", Variant::ArrayOf({0, Variant(vars)}), dravoRunNormal);
  EXPECT_EQ(vars->Value("Итог").AsString(), "3|35|5|3");
  // "Код" was read before the script wrote the attribute, so it keeps 7 while the dataset's field
  // holds 8.
  EXPECT_EQ(vars->Value("Код").AsInt(), 7);
  EXPECT_EQ(ds->FieldByName("Код")->AsInteger(), 8);
}

// The script tests' project: a fresh process state with the core module
// registered, its script controllers under the test's folder.
class CoreBaseModuleScriptTest : public ::testing::Test {
 protected:
  // State left by an earlier test goes first. Then the command line is set before the project is
  // made, and the project is made the current one before the module is registered.
  void SetUp() override {
    FreeGlobalVars();
    SetProcessCommandLine("/opt/host/tolvar.exe");
    project_ = NewProject();
    SetProjectItf(project_);
    RegisterCoreBaseModule();
  }
  // The fixture's own hold on the project is given up before the global state is freed, so that it
  // doesn't keep the project alive past that point.
  void TearDown() override {
    project_ = nullptr;
    FreeGlobalVars();
  }
  // The folder belongs to controller names starting with "Тест.": the macro "Удвоить" written here
  // is the script of the controller "Тест.Удвоить".
  const std::string folder = "Толвар\\Объекты\\Контроллеры\\Тест";
  Ptr<IProject> project_;
};

// A script controller called from a script (ВызватьКонтроллер with the
// script's "Параметры"): it sees the caller's entries, its outputs come back
// and nothing else; its error reaches the caller with its text. Plain
// entries go over without a bag, an object among them through one: both the
// same.
TEST_F(CoreBaseModuleScriptTest, AScriptControllerCalledFromAScriptSeesItsEntriesAndReturnsItsOutputs) {
  // The callee touches each kind of name: it demands its input, sets two outputs, overwrites the
  // input and sets "Метка". The last two aren't among its outputs and must stay inside.
  project_->Registry()->WriteMacro(folder, "Удвоить",
                                   "if (typeof Число !== 'number') throw new Error('Число не задано');\n"
                                   "Результат = Число * 2;\n"
                                   "Сообщение = 'вызван ' + typeof $Controller;\n"
                                   "Число = -1;  // not an output\n"
                                   "Метка = 'внутри';\n");
  // Three calls with the same "Параметры". Since the callee's change of "Число" doesn't come back,
  // each call sees 21 again and answers 42.
  project_->Registry()->WriteMacro(folder, "Вызовы",
                                   "for (var i = 0; i < 3; ++i) ВызватьКонтроллер('Тест.Удвоить', Параметры);\n"
                                   "Итог = Результат + '|' + Сообщение + '|' + Число;\n");
  RegisterController("Тест.Удвоить", CreateDravoController("Тест.Удвоить", {"Результат", "Сообщение"}, false));
  // The caller lists "Метка" among its own outputs on purpose: if the callee's value leaked into
  // the caller's scope, it would land in the bag and the check below would find it.
  Ptr<IController> caller = CreateDravoController("Тест.Вызовы", {"Итог", "Результат", "Метка"}, false);
  // Gives the script's own message, without what the executor adds around it in the exception's
  // full text.
  auto callerError = [&](Ptr<IParamValues> bag) {
    try {
      caller->Perform(bag.get());
    } catch (const EDravoScriptError& e) {
      return std::string(e.ScriptMessage());
    }
    return std::string("(no error)");
  };
  for (bool withObject : {false, true}) {
    SCOPED_TRACE(withObject ? "an object among the entries" : "plain entries");
    Ptr<IParamValues> bag = NewParams({{"Число", Variant(21)}});
    // An object among the entries makes them go over through a bag; the expectations below are the
    // same for both passes.
    if (withObject) bag->Set_Value("Карта", Variant(Ptr<IInterface>(Make<TStringKeyMap>())));
    caller->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Итог"), "42|вызван object|21");
    EXPECT_EQ(bag->AsInteger("Результат"), 42);
    EXPECT_EQ(bag->AsInteger("Число"), 21);
    EXPECT_FALSE(bag->CheckValue("Метка"));
    // This bag has no "Число", so the callee throws on its first line. The error must end the
    // caller too, before it assigns "Итог".
    Ptr<IParamValues> none = NewParams();
    if (withObject) none->Set_Value("Карта", Variant(Ptr<IInterface>(Make<TStringKeyMap>())));
    EXPECT_NE(callerError(none).find("Число не задано"), std::string::npos) << callerError(none);
    EXPECT_FALSE(none->CheckValue("Итог"));
  }
  UnregisterController("Тест.Удвоить");
  caller = nullptr;
}

// A plain script controller called from a script with the script's own
// "Параметры" is served in the script's engine once the name found the same
// controller twice: outputs, what stays inside, errors, the journal and
// changes between calls as the host's road has them. A controller of a
// class of its own keeps the host's road and is the reference.
class THostRoadController : public TDravoController {
 public:
  using TDravoController::TDravoController;
};

// What a run of the caller over bag left: every entry but "Имя" (or the
// error's text), the callee's runs in the project's journal and the calls
// served in the engine meanwhile.
struct TCallOutcome {
  std::string bag;
  int runs = 0;
  std::uint64_t served = 0;
};

// Runs the caller once and measures what changed. The journal and the engine's counter hold
// earlier runs too, so both are read before and after and only the difference is kept. An error
// replaces the collected entries by its text, while the counts are still taken, so the runs made
// before the error are compared as well.
TCallOutcome PerformCaller(IController* caller, IParamValues* bag, IProject* project, const std::string& callee) {
  auto journalOf = [&] {
    int n = 0;
    // The comparison adds one for each run of the callee; the caller's own runs stand in the same
    // journal under another name and aren't counted.
    for (const TScriptRun& r : Query<IDravoScriptJournal>(project->ScriptExecutor())->Runs()) n += r.script == callee;
    return n;
  };
  TCallOutcome o;
  const int runs = journalOf();
  const std::uint64_t served = ScriptCallsServedInEngine();
  try {
    caller->Perform(bag);
    // "Имя" is left out because it is the one entry that must differ between the two roads; with
    // it no two outcomes could be equal.
    for (const std::string& n : bag->GetNames())
      if (n != "Имя") o.bag += n + "=" + bag->Get_Value(n).AsString() + ";";
  } catch (const std::exception& e) {
    o.bag = std::string("ошибка: ") + e.what();
  }
  o.runs = journalOf() - runs;
  o.served = ScriptCallsServedInEngine() - served;
  return o;
}

// Each script runs twice over equal bags, once by a controller the engine may serve and once by
// one that keeps the host's road, and the two outcomes must be equal. The expected answers are
// thus mostly not written out: the host's road gives them.
TEST_F(CoreBaseModuleScriptTest, AScriptControllerServedInTheCallersEngineDoesWhatTheHostsRoadDoes) {
  const std::string callee = folder + "\\Вызываемый";
  // The caller: calls the name "Имя" gives "Круги" times with its own bag.
  const std::string callerText =
      "for (var i = 0; i < Круги; ++i) {\n"
      "  ВызватьКонтроллер(Имя, Параметры);\n"
      "  Число = Число + 1;\n"
      "}\n"
      "Итог = [typeof Результат, String(Результат), 1 / Результат, typeof Сообщение,\n"
      "        String(Сообщение), Число, Круги].join('|');\n";
  // The caller's text reports types beside values, and 1 / "Результат" tells minus zero from zero,
  // as their texts are alike but the quotients are -Infinity and Infinity. "Число" grows by one
  // after each call.
  project_->Registry()->WriteMacro(folder, "Вызовы", callerText);
  // "Метка" and "Число" are outputs here so that a value leaking from the callee would appear in
  // the compared bag.
  Ptr<IController> caller =
      CreateDravoController("Тест.Вызовы", {"Итог", "Результат", "Сообщение", "Метка", "Число"}, false);
  using TOutcome = TCallOutcome;
  auto perform = [&](const std::string& name, Ptr<IParamValues> bag) {
    bag->Set_Value("Имя", Variant(name));
    return PerformCaller(caller.get(), bag.get(), project_.get(), callee);
  };
  // A new bag each time, because the caller writes its outputs into it. With 1 and six rounds the
  // callee sees 1 to 6, and the caller ends with 7.
  auto entries = [] { return NewParams({{"Число", Variant(1)}, {"Круги", Variant(6)}}); };
  // Registers both controllers anew over the same macro and outputs, so that nothing found for the
  // previous row's controller can be used, then runs the caller through each.
  auto both = [&](const std::vector<std::string>& outputs) {
    RegisterController("Тест.Быстрый", Make<TDravoController>(folder, "Вызываемый", Join(outputs, ",")));
    RegisterController("Тест.Хост", Make<THostRoadController>(folder, "Вызываемый", Join(outputs, ",")));
    return std::make_pair(perform("Тест.Быстрый", entries()), perform("Тест.Хост", entries()));
  };
  // "served" says whether the engine is expected to take the calls. A false row isn't a failing
  // one: its result must still equal the host's, only by the host's road.
  struct TRow {
    const char* what;
    const char* text;
    std::vector<std::string> outputs;
    bool served;
  };
  // Conditions such as "Число > 3" change the result or throw only from the fourth round on, after
  // the name has found the same controller twice, so they strike while calls are served in the
  // engine. In the first row the callee sets "Круги" to 0, which would end the caller's loop if it
  // came back.
  const std::vector<TRow> rows = {
      {"outputs back, a non-output kept inside",
       "Результат = Число * 2; Сообщение = 'Удвоено: ' + Число; Круги = 0;",
       {"Результат", "Сообщение"}, true},
      {"values as the bag hands them back", "Результат = -0 * Число; Сообщение = Число > 2 ? null : Число > 1;",
       {"Результат", "Сообщение"}, true},
      {"an object and a function as outputs", "Сообщение = Число > 3 ? function () {} : 'с'; Результат = Число > 4 ? [Число] : Число;",
       {"Результат", "Сообщение"}, true},
      {"a string the bag changes", "Результат = Число; Сообщение = '\\uD800' + Число;", {"Результат", "Сообщение"},
       true},
      {"an output named in another case", "Результат = Число * 3; Сообщение = 'x';", {"РЕЗУЛЬТАТ", "Сообщение"}, false},
      {"a name the caller lacks, kept inside", "Результат = Число; Метка = 'внутри';", {"Результат"}, false},
      {"an error of the callee", "if (Число > 3) throw new Error('много: ' + Число);\nРезультат = Число;",
       {"Результат"}, true},
      {"a name the caller lacks, assigned through", "Результат = Число;\nнеизвестно.поле = 1;", {"Результат"},
       false},
      {"the caller's controller", "Результат = typeof $Controller; Сообщение = 'x';", {"Результат", "Сообщение"},
       false},
      {"the bag's object", "Результат = Параметры.Число; Сообщение = 'x';", {"Результат", "Сообщение"}, false},
      {"a function of the modules", "Результат = ВозвестиВСтепень(Число, 2); Сообщение = 'x';",
       {"Результат", "Сообщение"}, false},
      {"a name the caller lacks", "Результат = Число + typeof Нет; Сообщение = 'x';", {"Результат", "Сообщение"},
       false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.what);
    project_->Registry()->WriteMacro(folder, "Вызываемый", row.text);
    const auto [fast, host] = both(row.outputs);
    EXPECT_EQ(fast.bag, host.bag);
    EXPECT_EQ(fast.runs, host.runs);
    // Two outcomes in which the callee didn't run at all would be equal too; this rules them out.
    EXPECT_GT(fast.runs, 0);
    // Proves that the reference really took the other road; otherwise the row would compare the
    // engine with itself.
    EXPECT_EQ(host.served, 0u);
    EXPECT_EQ(fast.served > 0, row.served) << fast.served;
  }
  // A caller that takes an entry off its scope: the entry is read as the
  // host's road reads it.
  project_->Registry()->WriteMacro(folder, "Вызовы",
                                   "for (var i = 0; i < Круги; ++i) {\n"
                                   "  ВызватьКонтроллер(Имя, Параметры);\n"
                                   "  if (i == 3) delete Число;\n"
                                   "}\n"
                                   "Итог = [Результат, typeof Число].join('|');\n");
  // In this case the caller deletes "Число" after its fourth call, so the last two rounds find the
  // name gone from the scope while the bag still stands behind it.
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Число * 2;");
  {
    const auto [fast, host] = both({"Результат"});
    EXPECT_EQ(fast.bag, host.bag);
    EXPECT_EQ(fast.runs, host.runs);
    EXPECT_GT(fast.served, 0u);
  }
  // Puts the usual caller back, as the checks that follow count on its six rounds and its growing
  // "Число".
  project_->Registry()->WriteMacro(folder, "Вызовы", callerText);

  // The error's text names the callee and its line, as the host's road has it.
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Число;\nif (Число > 3) throw new Error('много');");
  // The throw stands on the second line of the macro and happens at 4, in a served call; the
  // script's path and the line must be in the text all the same.
  EXPECT_NE(both({"Результат"}).first.bag.find("Скрипт \"" + callee + "\", строка 2: много"), std::string::npos);

  // Changes between calls take effect: the macro's text, the controller
  // registered under the name, its outputs; the edition changed by the
  // script itself while it calls.
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Число * 2; Сообщение = 'а';");
  // Kept in a variable so that its outputs can be changed later without registering it again.
  auto fast = Make<TDravoController>(folder, "Вызываемый", "Результат,Сообщение");
  RegisterController("Тест.Быстрый", fast);
  // The bag shows the last round, where "Число" is 6: twice that is 12. With the text changed to
  // ten times, the next run must give 60.
  EXPECT_NE(perform("Тест.Быстрый", entries()).bag.find("Результат=12;Сообщение=а;"), std::string::npos);
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Число * 10; Сообщение = 'б';");
  TOutcome changed = perform("Тест.Быстрый", entries());
  EXPECT_NE(changed.bag.find("Результат=60;Сообщение=б;"), std::string::npos) << changed.bag;
  EXPECT_GT(changed.served, 0u);
  // The change is made on the registered object itself, so the name still finds the same
  // controller; its new outputs must count even so, and "Результат" no longer comes back.
  fast->SetOutParams(std::vector<std::string>{"Сообщение"});
  EXPECT_EQ(perform("Тест.Быстрый", entries()).bag.find("Результат="), std::string::npos);
  RegisterController("Тест.Быстрый", Make<TDravoController>(folder, "Вызываемый", "Результат"));
  // The switch happens inside the loop, after the fifth call (i is 4), when calls are already
  // being served; the three calls left must notice it.
  project_->Registry()->WriteMacro(folder, "Вызовы2",
                                   "for (var i = 0; i < 8; ++i) {\n"
                                   "  ВызватьКонтроллер(Имя, Параметры);\n"
                                   "  if (i == 4) УстановитьСистемноеСвойство('ТипСистемы', 'СерверКельв');\n"
                                   "}\n");
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Результат + 1;");
  Ptr<IController> switching = CreateDravoController("Тест.Вызовы2", {"Результат"}, false);
  // "Результат" is both input and output here, so it counts the calls that really ran: from 0 to 5
  // in eight rounds.
  Ptr<IParamValues> counted = NewParams({{"Результат", Variant(0)}, {"Имя", Variant("Тест.Быстрый")}});
  switching->Perform(counted.get());
  EXPECT_EQ(counted->AsInteger("Результат"), 5);  // none after the switch, in the server edition
  // The property is shared by the process and would keep later controller calls in this test from
  // running.
  SystemProperties::Set(kSystemTypeProperty, "");

  // Hostile names: found or refused as the host's road finds them.
  project_->Registry()->WriteMacro(folder, "Вызываемый", "Результат = Число * 2; Сообщение = 'x';");
  // The length is given because a constructor from a plain C string would stop at the inner zero
  // character; the minus one drops the closing zero.
  const std::string withNul("Тест.Н\0ль", sizeof("Тест.Н\0ль") - 1);
  const std::string longName = "Тест." + std::string(100000, 'L');
  RegisterController(withNul, Make<TDravoController>(folder, "Вызываемый", "Результат,Сообщение"));
  RegisterController(longName, Make<TDravoController>(folder, "Вызываемый", "Результат,Сообщение"));
  RegisterController("Тест.Хост", Make<THostRoadController>(folder, "Вызываемый", "Результат,Сообщение"));
  const TOutcome reference = perform("Тест.Хост", entries());
  // Both names are registered, so they must be found in full and served, with the reference's
  // result.
  for (const std::string& name : {withNul, longName}) {
    const TOutcome o = perform(name, entries());
    EXPECT_EQ(o.bag, reference.bag);
    EXPECT_GT(o.served, 0u);
  }
  // Starts with a registered name, then a zero character and one letter more. Read as a C string
  // it would be "Тест.Быстрый" and be found; it must be refused.
  const std::string nulAfter = std::string("Тест.Быстрый") + '\0' + "x";
  for (const std::string& name : {nulAfter, std::string("\xff\xfe\x01", 3),
                                  std::string(100000, '.'), std::string()}) {
    const TOutcome o = perform(name, entries());
    // rfind with position 0 asks whether the text starts with the prefix. The message shown on
    // failure is cut to 200 characters, as one of the names is 100,000 long.
    EXPECT_EQ(o.bag.rfind("ошибка: ", 0), 0u) << o.bag.substr(0, 200);
    EXPECT_EQ(o.served, 0u);
  }
  caller = nullptr;
  switching = nullptr;
}

// A described script controller (read from the controller descriptions) is
// served in the caller's engine as a registered one is: the same outputs,
// errors and journal as the host's road, and a description changed between
// the caller's runs (an output added or removed, the trace switched, the
// macro's text, the description deleted) takes effect at the next call.
class CoreBaseModuleDescribedTest : public testing_defs::ControllerDefsFixture {};

// The controller isn't registered in code but read from description rows, which can change while
// the program runs. Each step changes one thing and checks that the next run already follows it,
// beside a host-road controller given the same settings by hand.
TEST_F(CoreBaseModuleDescribedTest, ADescribedScriptControllerServedInTheCallersEngineFollowsItsDescription) {
  // The project is set up in the test itself, because this fixture provides the description tables
  // and not the script tests' project.
  SetProcessCommandLine("/opt/host/tolvar.exe");
  Ptr<IProject> project = NewProject();
  SetProjectItf(project);
  RegisterCoreBaseModule();
  const std::string folder = "Толвар\\Объекты\\Контроллеры\\Тест";
  const std::string callee = folder + "\\Описанный";
  // One description row of the script kind and two parameter rows, of which only "Результат" is an
  // output. "Сообщение", which the macro sets too, isn't described yet and must stay inside at
  // first.
  AddController(8987001, "Тест.Описанный", cdkScript);
  AddParam(8987011, 8987001, "Результат", mdOut);
  AddParam(8987012, 8987001, "Число", mdIn);
  project->Registry()->WriteMacro(folder, "Описанный", "Результат = Число * 2; Сообщение = 'Удвоено: ' + Число;");
  project->Registry()->WriteMacro(folder, "Вызовы",
                                  "for (var i = 0; i < Круги; ++i) {\n"
                                  "  ВызватьКонтроллер(Имя, Параметры);\n"
                                  "  Число = Число + 1;\n"
                                  "}\n"
                                  "Итог = [String(Результат), String(Сообщение), Число].join('|');\n");
  Ptr<IController> caller = CreateDravoController("Тест.Вызовы", {"Итог", "Результат", "Сообщение"}, false);
  using TOutcome = TCallOutcome;
  // The bag names "Сообщение" even while it is no output, because a callee that assigns a name its
  // caller lacks isn't served in the engine, as the table of the previous test shows.
  auto perform = [&](const std::string& name) {
    // Every name the callee uses is an entry of the caller.
    Ptr<IParamValues> bag = NewParams({{"Число", Variant(1)}, {"Круги", Variant(6)}, {"Результат", Variant(0)},
                                       {"Сообщение", Variant("")}, {"Имя", Variant(name)}});
    return PerformCaller(caller.get(), bag.get(), project.get(), callee);
  };
  // The host's road with the outputs and trace the description asks.
  auto host = [&](const std::string& outputs, bool trace = false) {
    // Registers the reference again at each use, so it has exactly the outputs and trace passed
    // in, whatever the description says.
    RegisterController("Тест.Хост", Make<THostRoadController>(folder, "Описанный", outputs, trace));
    return perform("Тест.Хост");
  };
  // A run of the caller just before the change (so that the name was found
  // under what the host decided before it), the change, then the next run
  // beside the host's road with what the description now asks.
  auto afterChange = [&](const char* what, const std::string& outputs, bool served, bool trace, auto&& change) {
    SCOPED_TRACE(what);
    perform("Тест.Описанный");
    change();
    const TOutcome fast = perform("Тест.Описанный");
    const TOutcome reference = host(outputs, trace);
    EXPECT_EQ(fast.bag, reference.bag);
    EXPECT_EQ(fast.runs, reference.runs);
    // One run in the journal for each of the six rounds, whichever road was taken: a change of
    // description must neither lose a call nor repeat one.
    EXPECT_EQ(fast.runs, 6);
    EXPECT_EQ(reference.served, 0u);
    EXPECT_EQ(fast.served > 0, served) << fast.served;
    return fast;
  };
  // Nothing is changed in this first step, which sets the base: twice 6 is 12, "Сообщение" stays
  // empty and the caller's "Число" ends at 7, so "Итог" is "12||7".
  const TOutcome first = afterChange("as described", "Результат", true, false, [] {});
  EXPECT_NE(first.bag.find("Итог=12||7;"), std::string::npos) << first.bag;
  EXPECT_EQ(first.served, 6u);  // found twice by the run before
  // The parameter row is written straight into the table, so the list is told of the change; from
  // then on "Сообщение" comes back and fills the middle part of "Итог".
  EXPECT_NE(afterChange("an output added", "Результат,Сообщение", true, false, [&] {
              AddParam(8987013, 8987001, "Сообщение", mdOut);
              paramList->NoteDataChange();
            }).bag.find("Итог=12|Удвоено: 6|7;"),
            std::string::npos);
  // Only "Сообщение" is left as an output. The row is located first because Delete acts on the
  // current record, and the list is notified as before.
  afterChange("an output removed", "Сообщение", true, false, [&] {
    ASSERT_TRUE(params->LocateInt("ИД", 8987011));
    params->Delete();
    paramList->NoteDataChange();
  });
  afterChange("the macro's text changed", "Сообщение", true, false, [&] {
    project->Registry()->WriteMacro(folder, "Описанный", "Результат = Число * 3; Сообщение = 'Утроено: ' + Число;");
  });
  // Switches the trace in the description row itself, by an ordinary edit and post, with no
  // separate notice after it.
  auto setTrace = [&](int trace) {
    ASSERT_TRUE(controllers->LocateInt("ИД", 8987001));
    controllers->Edit();
    controllers->FieldByName("Отладка")->SetValue(Variant(trace));
    controllers->Post();
  };
  // While the trace is on the calls must leave the engine and take the host's road; switched off
  // again, they must come back to it.
  afterChange("the trace switched on", "Сообщение", false, true, [&] { setTrace(1); });
  afterChange("the trace switched off", "Сообщение", true, false, [&] { setTrace(0); });
  // Run once more so that the name has just been found and served when its description goes away.
  perform("Тест.Описанный");
  ASSERT_TRUE(controllers->LocateInt("ИД", 8987001));
  controllers->Delete();
  const TOutcome gone = perform("Тест.Описанный");
  // What was found before must not outlive the description: the call ends in an error that names
  // the controller, the script doesn't run, and nothing is served in the engine.
  EXPECT_EQ(gone.bag.rfind("ошибка: ", 0), 0u) << gone.bag;
  EXPECT_NE(gone.bag.find("Тест.Описанный"), std::string::npos) << gone.bag;
  EXPECT_EQ(gone.runs, 0);
  EXPECT_EQ(gone.served, 0u);
  UnregisterController("Тест.Хост");
  caller = nullptr;
  project = nullptr;
}

}  // namespace
}  // namespace vt
