/*
 * Carries out the calls that scripts make to the base module: its global functions and the members
 * of iterators, collections, maps, entities and constants. A declaration table gives each type a
 * code and each member an id; InvokeMethod picks a handler by type code, and the handler switches
 * on the id, reads arguments from the call context and puts the result back there. A false return
 * means the id is not handled, so table and switches must be changed together. Controller calls
 * are also remembered per thread, which lets InlineCall offer a macro for a direct run while the
 * epoch stands still.
 */
#include "lib/foundation/ControllerDefsChanges.h"
#include "lib/com/CoreBaseModule.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <typeinfo>

#include "lib/foundation/EntityItf.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/UserEdits.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FactoryChanges.h"
#include "platform/core/QueryHot.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// One-letter names for the value types, used in the result and parameter columns of the
// declaration table.
constexpr int V = dtVariant, I = dtInteger, F = dtFloat, S = dtString, H = dtHostObject, O = dtObject,
              OA = dtObjectArg;
constexpr int N = 0;  // no parameters
// Argument counts as required and total: C(1, 2) is one required argument and one that may be left
// out, which the handlers then detect through argCount.
constexpr int C(int required, int total) { return DravoArgCounts(required, total); }

// A list iterator over an IList.
class TListIterator : public TBaseObject, public virtual IListIterator {
 public:
  // A start equal to the count is allowed and puts the iterator behind the last element, ready for
  // Previous. The body reads list_ because the parameter has already been moved from.
  TListIterator(Ptr<IList> list, int start) : list_(std::move(list)), next_(start) {
    if (start < 0 || start > list_->Count())
      throw EIndexOutOfBoundsException("TListIterator", "Create", "индекс " + std::to_string(start) + " вне списка");
  }
  bool HasNext() override { return next_ < list_->Count(); }
  Variant Next() override {
    if (!HasNext()) throw EIndexOutOfBoundsException("TListIterator", "Next", "нет следующего элемента");
    // last_ keeps the index of the element just returned; Remove and Set work on that element, not
    // on the one that comes next.
    last_ = next_++;
    return list_->Get(last_);
  }
  bool HasPrevious() override { return next_ > 0; }
  Variant Previous() override {
    if (!HasPrevious()) throw EIndexOutOfBoundsException("TListIterator", "Previous", "нет предыдущего элемента");
    last_ = --next_;
    return list_->Get(last_);
  }
  int NextIndex() override { return next_; }
  int PreviousIndex() override { return next_ - 1; }
  void Remove() override {
    if (last_ < 0) throw EBaseException("TListIterator", "Remove", "нет текущего элемента");
    list_->Delete(last_);
    // After Next the removed element lay before next_, so next_ moves back by one: with last_ 0
    // and next_ 1 it becomes 0, the place the following element has moved to. After Previous both
    // indexes are equal and next_ already points at the right place.
    if (last_ < next_) --next_;
    last_ = -1;
  }
  void Insert(const Variant& v) override {
    // The new element goes in before the next one and is stepped over, so Next still returns what
    // it would have returned without the insertion. The current element is forgotten because its
    // index may have shifted; Remove and Set then need a new Next or Previous.
    list_->Insert(next_++, v);
    last_ = -1;
  }
  void Set(const Variant& v) override {
    if (last_ < 0) throw EBaseException("TListIterator", "Set", "нет текущего элемента");
    list_->Set(last_, v);
  }

 private:
  Ptr<IList> list_;
  int next_;
  int last_ = -1;
};

// An iterator over a snapshot of the elements (or keys) of a collection;
// its remove operation takes the element returned last out of the source.
class TSnapshotIterator : public TBaseObject, public virtual IRemovingIterator {
 public:
  TSnapshotIterator(std::vector<Variant> items, std::function<void(const Variant&)> remove)
      : items_(std::move(items)), remove_(std::move(remove)) {}
  bool HasNext() override { return next_ < items_.size(); }
  Variant Next() override {
    if (!HasNext()) throw EIndexOutOfBoundsException("TSnapshotIterator", "Next", "нет следующего элемента");
    last_ = next_++;
    return items_[last_];
  }
  // The source is told the value to take out, not a position, and the snapshot itself stays as it
  // was, so the walk goes on undisturbed. Clearing last_ makes a second Remove without a Next in
  // between an error.
  void Remove() override {
    if (last_ == kNone) throw EBaseException("TSnapshotIterator", "Remove", "нет текущего элемента");
    remove_(items_[last_]);
    last_ = kNone;
  }

 private:
  // The index type is unsigned, so the largest value stands for no current element.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<Variant> items_;
  std::function<void(const Variant&)> remove_;
  std::size_t next_ = 0;
  std::size_t last_ = kNone;
};

// An object argument as the platform's base object (a value kept as is
// when it is no object).
Variant objectArg(IDravoCallContext& c, int index) { return c.Param(index); }

// Turns an unsupported interface into a cast error, so that callers can use the returned pointer
// without testing it. The text in what serves the message alone.
template <class T>
Ptr<T> need(IInterface* p, const char* what) {
  Ptr<T> r = Query<T>(Ptr<IInterface>(p));
  if (!r) throw EIntfCastError("CoreBase", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
// The index counts from 0 as in the call context, while the message counts from 1: a missing
// object at index 0 is reported as argument 1. A missing object and one of the wrong kind raise
// different errors.
template <class T>
Ptr<T> needArg(IDravoCallContext& c, int index, const char* member, const char* what) {
  Ptr<IInterface> p = c.ParamAsInterface(index);
  if (!p)
    throw EBaseException("", "", std::string("Драво: ") + member + ": не задан объект (аргумент " +
                                     std::to_string(index + 1) + ")");
  return need<T>(p.get(), what);
}

// The keys are copied into a new list, so a script may change that list without touching the map.
Ptr<IList> listOfKeys(const std::vector<Variant>& keys) {
  auto l = Make<TArrayList>();
  for (const auto& k : keys) l->Add(k);
  return l;
}

// The general collection interface is not used for adding, so the object is tried as a list and
// then as a set. Another kind of collection raises an error rather than dropping the element
// silently.
void addToCollection(ICollection& c, const Variant& v) {
  if (auto* l = dynamic_cast<IList*>(&c)) l->Add(v);
  else if (auto* s = dynamic_cast<ISet*>(&c)) s->Add(v);
  else throw EIntfCastError("CoreBase", "Добавить", "коллекция не принимает элементов");
}
// For a list the result of one call concerns one removal; callers that want equal elements gone as
// well have to call again, as the bulk removal in collection() does.
bool removeFromCollection(ICollection& c, const Variant& v) {
  if (auto* l = dynamic_cast<IList*>(&c)) return l->Remove(v);
  if (auto* s = dynamic_cast<ISet*>(&c)) return s->Remove(v);
  throw EIntfCastError("CoreBase", "Удалить", "коллекция не удаляет элементов");
}
// Copies the elements before the caller acts on them. The bulk members depend on this, since they
// change a collection while going through its elements, and the argument may be the very
// collection being changed.
std::vector<Variant> elementsOf(ICollection& c) {
  std::vector<Variant> out;
  for (Ptr<IIterator> it = c.Iterator(); it->HasNext();) out.push_back(it->Next());
  return out;
}

// The iterator the module hands out for a collection: a list iterator over
// a list, else one over a snapshot that removes through the collection.
Ptr<IRemovingIterator> iteratorOf(const Ptr<ICollection>& c) {
  // A list gets the positional iterator, which removes by index and so hits the right one among
  // equal elements. For the rest, the captured pointer keeps the collection alive as long as the
  // iterator is held.
  if (Ptr<IList> list = Query<IList>(c)) return NewListIterator(list);
  return Make<TSnapshotIterator>(elementsOf(*c), [c](const Variant& v) { removeFromCollection(*c, v); });
}

}  // namespace

Ptr<IListIterator> NewListIterator(Ptr<IList> list, int start) {
  return Make<TListIterator>(std::move(list), start);
}

// Each type row holds the script name, the type code, the code of the parent type or -1, and the
// members with id, name, result type, argument counts and parameters. Types with a parent number
// their own members from 101, which keeps them apart from the inherited low ids; list() and
// listIterator() use that gap to pass inherited members on. The first row, with an empty name and
// code 0, holds the global functions. An id changed here must be changed in the matching switch.
const std::vector<TDravoTypeRow>& CoreBaseDeclaration() {
  static const std::vector<TDravoTypeRow> d = {
      {"",
       0,
       -1,
       {
           {1, "ВозвестиВСтепень", F, C(2, 2), {{"Число", F}, {"Показатель", F}}},
           {2, "СохранитьОбъектДанных", V, C(2, 2), {{"ОбъектДанных", cbEntity}, {"ИмяСущности", S}}},
           {3, "УдалитьОбъектДанных", V, C(2, 2), {{"ОбъектДанных", cbEntity}, {"ИмяСущности", S}}},
           {4, "СоздатьСписок", V, N, {}},
           {5, "СоздатьАдаптерЗаписиСлоя", O, C(1, 1), {{"ЗаписьСлоя", H}}},
           {6, "СоздатьХэшКартуОбъектов", V, N, {}},
           {7, "СоздатьХэшКартуОбъектовПоСтрКлючам", V, N, {}},
           {8, "ПолучитьСистемноеСвойство", S, C(1, 2), {{"ИмяСвойства", S}, {"ЗначениеПоУмолчанию", S}}},
           {9, "УстановитьСистемноеСвойство", V, C(2, 2), {{"ИмяСвойства", S}, {"Значение", S}}},
           {10, "ГлобальныеКонстанты", cbContextConstants, N, {}},
           {11, "ВызватьКонтроллер", V, C(1, 2), {{"ИмяКонтроллера", S}, {"[Параметры]", O}}},
           {12, "ЛогинТекущегоПользователя", S, N, {}},
           {13, "ПолучитьСвойствоОбъекта", V, C(2, 3), {{"Объект", OA}, {"ИмяСвойства", S}, {"ЗначениеПоУмолчанию", V}}},
           {14, "ЗаписатьСвойствоОбъекта", V, C(3, 3), {{"Объект", OA}, {"ИмяСвойства", S}, {"Значение", V}}},
       }},
      {"Итератор", cbIterator, -1, {{1, "ЕстьСледующий", I, N, {}}, {2, "Следующий", O, N, {}}, {3, "УдалитьТекущий", V, N, {}}}},
      {"ИтераторПоСтрокам",
       cbStringIterator,
       -1,
       {{1, "ЕстьСледующий", I, N, {}}, {2, "Следующий", S, N, {}}, {3, "УдалитьТекущий", V, N, {}}}},
      {"ИтераторСписка",
       cbListIterator,
       cbIterator,
       {
           {101, "Вставить", V, C(1, 1), {{"Объект", O}}},
           {102, "ЕстьПредыдущий", I, N, {}},
           {103, "СледующийИндекс", I, N, {}},
           {104, "Предыдущий", O, N, {}},
           {105, "ПредыдущийИндекс", I, N, {}},
           {106, "Заменить", V, C(1, 1), {{"Объект", O}}},
       }},
      {"Коллекция",
       cbCollection,
       -1,
       {
           {1, "Итератор", cbIterator, N, {}},
           {2, "Добавить", I, C(1, 1), {{"Объект", O}}},
           {3, "ДобавитьВсе", I, C(1, 1), {{"Коллекция", cbCollection}}},
           {4, "Очистить", V, N, {}},
           {5, "Содержит", I, C(1, 1), {{"Объект", O}}},
           {6, "СодержитВсе", I, C(1, 1), {{"Коллекция", cbCollection}}},
           {7, "Пустая", I, N, {}},
           {8, "Удалить", I, C(1, 1), {{"Объект", O}}},
           {9, "УдалитьВсе", I, C(1, 1), {{"Коллекция", cbCollection}}},
           {10, "ОставитьВсе", I, C(1, 1), {{"Коллекция", cbCollection}}},
           {11, "Размер", I, N, {}},
       }},
      {"Список",
       cbList,
       cbCollection,
       {
           {101, "Вставить", V, C(2, 2), {{"Индекс", I}, {"Объект", O}}},
           {102, "ВставитьВсе", I, C(2, 2), {{"Индекс", I}, {"Коллекция", cbCollection}}},
           {103, "ВзятьОбъект", O, C(1, 1), {{"Индекс", I}}},
           {104, "ИндексОбъекта", I, C(1, 1), {{"Объект", O}}},
           {105, "ИндексОбъектаПоследний", I, C(1, 1), {{"Объект", O}}},
           {106, "ИтераторСписка", cbListIterator, C(0, 1), {{"[НачальныйИндекс]", I}}},
           {107, "УдалитьПоИндексу", O, C(1, 1), {{"Индекс", I}}},
           {108, "Заменить", O, C(2, 2), {{"Индекс", I}, {"Объект", O}}},
           {109, "Подсписок", cbList, C(2, 2), {{"НачальныйИндекс", I}, {"КонечныйИндекс", I}}},
       }},
      {"Сущность",
       cbEntity,
       -1,
       {
           {1, "Атрибут", V, C(1, 1), {{"ИмяАтрибута", S}}, dravoAssignable},
           {2, "АтрибутПустой", I, C(1, 1), {{"ИмяАтрибута", S}}},
           {3, "Источник", O, N, {}},
           {4, "АтрибутСуществует", I, C(1, 1), {{"ИмяАтрибута", S}}},
       }},
      {"КартаОбъектов",
       cbObjectMap,
       -1,
       {
           {1, "Очистить", V, N, {}},
           {2, "ПроверитьКлюч", I, C(1, 1), {{"Ключ", O}}},
           {3, "ПроверитьОбъект", I, C(1, 1), {{"Объект", O}}},
           {4, "ПолучитьОбъектПоКлючу", O, C(1, 1), {{"Ключ", O}}},
           {5, "Пустой", I, N, {}},
           {6, "СписокКлючей", cbCollection, N, {}},
           {7, "Добавить", O, C(2, 2), {{"Ключ", O}, {"Объект", O}}},
           {8, "ДобавитьВсе", V, C(1, 1), {{"КартаОбъектов", O}}},
           {9, "Удалить", O, C(1, 1), {{"Ключ", O}}},
           {10, "Размер", V, N, {}},
           {11, "Значения", cbCollection, N, {}},
           {12, "ЭлементыКарты", cbCollection, N, {}},
       }},
      {"КартаОбъектовПоСтроковымКлючам",
       cbStringMap,
       -1,
       {
           {1, "Очистить", V, N, {}},
           {2, "ПроверитьКлюч", I, C(1, 1), {{"Ключ", S}}},
           {3, "ПроверитьОбъект", I, C(1, 1), {{"Объект", O}}},
           {4, "ПолучитьОбъектПоКлючу", O, C(1, 1), {{"Ключ", S}}},
           {5, "Пустой", I, N, {}},
           {6, "ИтераторКлючей", cbStringIterator, N, {}},
           {7, "Добавить", O, C(2, 2), {{"Ключ", S}, {"Объект", O}}},
           {8, "ДобавитьВсе", V, C(1, 1), {{"КартаОбъектов", O}}},
           {9, "Удалить", O, C(1, 1), {{"Ключ", S}}},
           {10, "Размер", I, N, {}},
           {11, "Значения", cbCollection, N, {}},
           {12, "ЭлементыКарты", cbCollection, N, {}},
       }},
      {"ИмплементаторПроизвольногоОбъекта",
       cbImplementator,
       -1,
       {{1, "ПолучитьИмплементатор", O, N, {}}, {2, "ПолучитьОбъект", O, N, {}}}},
      {"РасширенияОбъекта", cbObjectExtensions, -1, {{1, "ОбработатьСобытие", V, C(1, 2), {}}}},
      {"КонтекстнозависимыеКонстанты",
       cbContextConstants,
       -1,
       {
           {1, "ПолучитьЗначение", S, C(1, 2), {{"ИмяПараметра", S}, {"[ЗначениеПоУмолчанию]", S}}},
           {2, "УстановитьЗначение", V, C(2, 2), {{"ИмяПараметра", S}, {"Значение", S}}},
           {3, "ПолучитьЗначениеВКонтексте", S, C(2, 3),
            {{"ИмяПараметра", S}, {"Контекст", O}, {"[ЗначениеПоУмолчанию]", S}}},
           {4, "УстановитьЗначениеВКонтексте", V, C(3, 3), {{"ИмяПараметра", S}, {"Контекст", O}, {"Значение", S}}},
           {5, "ПолучитьПараметрыВКонтексте", cbStringMap, C(1, 1), {{"Контекст", O}}},
           {6, "Обновить", V, N, {}},
       }},
  };
  return d;
}

void TMainImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, CoreBaseDeclaration()); }

bool TMainImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int argCount) {
  // Code 0 marks a global function, which has no object behind it, so it is routed before the
  // object check that the member calls go through.
  if (typeCode == 0) return global(c, id, argCount);
  CheckObjectExist(c, id, typeCode);
  switch (typeCode) {
    case cbIterator: return iterator(c, id, false);
    case cbStringIterator: return iterator(c, id, true);
    case cbListIterator: return listIterator(c, id);
    case cbCollection: return collection(c, id);
    case cbList: return list(c, id, argCount);
    case cbEntity: return entity(c, id);
    case cbObjectMap: return objectMap(c, id);
    case cbStringMap: return stringMap(c, id);
    case cbImplementator: return implementator(c, id);
    case cbObjectExtensions: return extensions(c, id, argCount);
    case cbContextConstants: return contextConstants(c, id, argCount);
    default: return false;
  }
}

// Handles an assignment to a member. The one member that takes it is the entity's attribute, id 1:
// argument 0 is the attribute name, and the assigned value comes from c.Value(), not from the
// arguments.
bool TMainImpl::setProperty(IDravoCallContext& c, int id, int typeCode, int) {
  if (typeCode == 0) return false;
  CheckObjectExist(c, id, typeCode);
  if (typeCode != cbEntity || id != 1) return false;
  Ptr<IEntity> e = need<IEntity>(c.SelfObject(), "IEntity");
  SetEntityAttributeByUser(*e, c.ParamAsString(0), c.Value());
  return true;
}

// Writes an attribute by its name as a property. An object that is no entity, or a name the entity
// does not have, gives false instead of an error, so the caller learns that nothing was written.
bool TMainImpl::PutProperty(IInterface* object, int typeCode, const std::string& name, const Variant& value) {
  if (typeCode != cbEntity) return false;
  Ptr<IEntity> e = Query<IEntity>(Ptr<IInterface>(object));
  if (!e || !e->HasAttribute(name)) return false;
  SetEntityAttributeByUser(*e, name, value);
  return true;
}

namespace {

// What "ВызватьКонтроллер" found for a name with a script's own bag, as the
// name was asked (the last few names of the thread): the controller, the
// epoch it was found in and how many calls in a row found it.
struct TFoundController {
  std::string Name;
  // The held reference keeps the controller alive, so a pointer comparison in noteFound cannot
  // mistake a new controller at a reused address for the remembered one.
  Ptr<IController> Controller;
  std::uint64_t Epoch = 0;
  // Zero marks an unused slot. The count stops at 2, the number InlineCall asks for.
  int Times = 0;
};
constexpr std::size_t kFoundControllers = 8;
// The slots are kept per thread, so they are read and written without a lock. They are filled in a
// ring: a ninth name takes the slot of the first.
thread_local std::array<TFoundController, kFoundControllers> t_foundControllers;
thread_local std::size_t t_nextFound = 0;

// What the epoch is worked out from.
struct TInlineKey {
  std::uint64_t Factories = 0, Registries = 0, Controllers = 0, ControllerDefs = 0, Executor = 0, CommandLine = 0,
                Properties = 0;
  // The two addresses serve comparison alone and are not dereferenced, so the key holds no
  // references.
  const void* Project = nullptr;
  const void* ScriptExecutor = nullptr;
  bool Debug = false;
  // The comparison covers every member, so a field added to the key takes part by itself, provided
  // InlineEpoch fills it in.
  bool operator==(const TInlineKey&) const = default;
};

}  // namespace

// Gives a number that stays the same while nothing that could lead a controller name to another
// result has been seen to change. The counters and identities are gathered into a key, and a key
// unlike the thread's previous one gets a fresh number from the process-wide counter. Returning to
// an earlier state also gives a new number: states A, B, A seen in turn by a single thread give 1,
// 2, 3, so what was remembered under the first A is not revived.
std::uint64_t TMainImpl::InlineEpoch() {
  static std::atomic<std::uint64_t> next{0};
  thread_local TInlineKey last;
  thread_local std::uint64_t epoch = 0;
  TInlineKey key;
  key.Factories = FactoryEntryChanges();
  key.Registries = RegistryChangeCount();
  key.Controllers = TDravoController::Changes();
  key.ControllerDefs = ControllerDefsChanges();
  key.CommandLine = ProcessCommandLineChanges();
  key.Properties = SystemProperties::Changes();
  // Holding Shift and Ctrl belongs to the key as well, so pressing or releasing them starts a new
  // epoch.
  key.Debug = KeyboardState::ShiftDown() && KeyboardState::CtrlDown();
  Ptr<IProject> project = GetProjectItf();
  key.Project = project.get();
  if (project) {
    Ptr<IDravoScriptExecutor> executor = project->ScriptExecutor();
    key.ScriptExecutor = executor.get();
    // The executor's own change counter can be read through this interface alone; for an executor
    // without it the field stays 0, and its address is what still tells it apart.
    if (IDravoMacroRuns* runs = QueryHot<IDravoMacroRuns>(executor.get())) key.Executor = runs->Changes();
  }
  // Numbers start at 1, so an epoch of 0 means this thread has not worked one out yet and takes a
  // number even if the key equals a default one.
  if (epoch == 0 || !(key == last)) {
    last = key;
    epoch = ++next;
  }
  return epoch;
}

// Records that a name led to this controller. The first find sets Times to 1, a second one with
// the same controller in the same epoch makes it 2, and there it stays. Another controller or
// another epoch starts again at 1. A factory that makes a new controller for each call therefore
// keeps the count at 1, and such a name is not run inline.
void TMainImpl::noteFound(const std::string& name, const Ptr<IController>& controller) {
  const std::uint64_t epoch = InlineEpoch();
  for (TFoundController& f : t_foundControllers)
    if (f.Times > 0 && f.Name == name) {
      if (f.Controller == controller && f.Epoch == epoch) {
        if (f.Times < 2) ++f.Times;
      } else {
        f.Controller = controller;
        f.Epoch = epoch;
        f.Times = 1;
      }
      return;
    }
  // The name has no slot yet, so the next one in the ring is overwritten, whatever it held.
  TFoundController& f = t_foundControllers[t_nextFound++ % kFoundControllers];
  f = TFoundController{name, controller, epoch, 1};
}

// Decides whether a controller call from a script can be run as a macro by the caller itself, and
// if so fills in what the run needs. Each condition that fails returns false, which leaves the
// call to the ordinary route through global(). Nothing is performed here. The argument first is
// the controller name, compared exactly as the script wrote it.
bool TMainImpl::InlineCall(int id, const std::string& first, IInterface* caller, const void* owner,
                           TDravoInlineCall& call) {
  if (id != 11 || !caller || IsServerKelv()) return false;
  const std::uint64_t epoch = InlineEpoch();
  Ptr<IController> controller;
  // Two finds in the current epoch are required; a record from an older epoch is passed over even
  // if its controller is still alive.
  for (const TFoundController& f : t_foundControllers)
    if (f.Times >= 2 && f.Epoch == epoch && f.Name == first) controller = f.Controller;
  auto* dravo = dynamic_cast<TDravoController*>(controller.get());
  // The exact class is compared because a derived controller may perform differently, and a macro
  // run in its place would skip that behaviour. A controller with tracing on takes the ordinary
  // route too.
  if (!dravo || typeid(*dravo) != typeid(TDravoController) || dravo->Trace()) return false;
  if (KeyboardState::ShiftDown() && KeyboardState::CtrlDown()) return false;  // ExecDravo's debug run
  std::string full;
  if (!dravo->ScriptFullName(full)) return false;
  Ptr<IProject> project = GetProjectItf();
  Ptr<IDravoScriptExecutor> executor = project ? project->ScriptExecutor() : nullptr;
  IDravoMacroRuns* runs = QueryHot<IDravoMacroRuns>(executor.get());
  // The macro is offered when the project's executor is running for the same owner that asks; for
  // a different owner the call is left alone.
  if (!runs || runs->RunOwner() != owner) return false;
  if (!runs->FindMacro(full, call.Path, call.Text, call.TextId)) return false;
  call.Outputs = dravo->OutputNames();
  call.Journal = full;
  call.Mode = dravoRunNormal;
  // The stored reference keeps the executor alive for the caller after the local pointers here are
  // gone.
  call.Executor = Ptr<IInterface>(executor);
  return true;
}

// Runs a global function by its id in the table's first row. Functions without a result leave the
// call's value untouched.
bool TMainImpl::global(IDravoCallContext& c, int id, int argCount) {
  switch (id) {
    case 1: c.SetValue(Variant(std::pow(c.Param(0).AsDouble(), c.Param(1).AsDouble()))); return true;
    case 2:
    case 3: {
      // Saving and deleting share their checks; id picks the name in the messages and, further
      // down, the operation.
      Ptr<IEntity> e = needArg<IEntity>(c, 0, id == 2 ? "СохранитьОбъектДанных" : "УдалитьОбъектДанных", "IEntity");
      Ptr<ILayersEntityManager> em = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
      if (!em)
        throw EBaseException("", "", id == 2 ? "Не могу получить EntityManager для сохранения Entity-объекта"
                                             : "Не могу получить EntityManager для удаления Entity-объекта");
      // The attributes were checked as they were written; the save runs the
      // layer's save checks, a deletion is asked of the layer first.
      if (id == 2) SaveEntity(e, em.get(), c.ParamAsString(1));
      else DeleteEntityByUser(e, em.get(), c.ParamAsString(1));
      return true;
    }
    case 4: c.SetValue(Variant(Ptr<IInterface>(Make<TArrayList>()))); return true;
    case 5: {
      Ptr<IInterface> arg = c.ParamAsInterface(0);
      if (!arg) throw EBaseException("", "", "Драво: СоздатьАдаптерЗаписиСлоя: не задан объект \"ЗаписьСлоя\"");
      // Gives the script the adapter of the layer's current record, or Null when the layer's
      // entity list lacks the extended interface.
      auto currentOf = [&c](ILayer& layer) {
        Ptr<ILayerEntityList> list = layer.GetEntityList();
        Ptr<ILayerEntityListEx> ex = Query<ILayerEntityListEx>(list);
        c.SetValue(ex ? Variant(Ptr<IInterface>(ex->GetCurrentRecordAdapter())) : Variant::Null());
      };
      // The argument is tried from the most specific form to the most general: an object wrapping
      // a layer, the adapter of a layer's own data, then the adapter of a plain dataset. The order
      // matters because a layer's data would match the last form too and would then be written
      // without the layer's checks. Whatever matches none of them gives Null.
      if (Ptr<IImplementator> impl = Query<IImplementator>(arg)) {
        const Variant obj = impl->GetObject();
        if (Ptr<ILayer> layer = obj.IsInterface() ? obj.AsItf<ILayer>() : nullptr) {
          currentOf(*layer);
          return true;
        }
      }
      // A layer's own data: the layer's entity of the record, so that what
      // a script writes into it is checked as the layer's data.
      if (auto* adapter = dynamic_cast<TDataSetAdapter*>(arg.get()))
        if (Ptr<ILayer> layer = Query<ILayer>(adapter->KeepAlive());
            layer && adapter->DataSet() && layer->GetData() == adapter->DataSet()) {
          currentOf(*layer);
          return true;
        }
      if (TStaticSet* ds = DataSetOfAdapter(arg.get())) {
        c.SetValue(Variant(Ptr<IInterface>(static_cast<IEntity*>(Make<TRecordAdapter>(ds, -1).get()))));
        return true;
      }
      c.SetValue(Variant::Null());
      return true;
    }
    case 6: c.SetValue(Variant(Ptr<IInterface>(Make<THashMap>()))); return true;
    case 7: c.SetValue(Variant(Ptr<IInterface>(Make<TStringKeyMap>()))); return true;
    case 8: {
      const std::string name = c.ParamAsString(0);
      // The default is used when the property does not exist, not when its text is empty: a
      // property set to an empty text is returned as empty.
      if (argCount >= 2 && !SystemProperties::Has(name)) c.SetValue(Variant(c.ParamAsString(1)));
      else c.SetValue(Variant(SystemProperties::Get(name)));
      return true;
    }
    case 9: SystemProperties::Set(c.ParamAsString(0), c.ParamAsString(1)); return true;
    case 10: c.SetValue(Variant(Ptr<IInterface>(ContextualParamsService()))); return true;
    case 11: {
      Ptr<IController> controller;
      // Without a parameters argument the controller works on a new empty bag, and whatever it
      // writes there is dropped. This route does not call noteFound, so it does not count towards
      // inline runs.
      if (argCount < 2) {
        controller = CreateController(c.ParamAsString(0));
        controller->Perform(NewParams().get());
        return true;
      }
      // A bag the script made itself (a plain object) is performed as it
      // is; its values written by the controller stay in that bag.
      const Ptr<IInterface> arg = c.ParamAsInterface(1);
      // Variables are asked for first, so an object that offers both interfaces is handled as
      // variables, with its values copied back after the run where a bag is used.
      Ptr<IVariables> vars = Query<IVariables>(arg);
      if (!vars) {
        if (Ptr<IParamValues> own = Query<IParamValues>(arg)) {
          controller = CreateController(c.ParamAsString(0));
          controller->Perform(own.get());
          return true;
        }
        // The argument is neither variables nor a bag, and need raises the cast error naming the
        // interface that was expected.
        vars = need<IVariables>(arg.get(), "IVariables");
      }
      const std::string name = c.ParamAsString(0);
      controller = CreateController(name);
      // Noted before the controller runs, so the epoch recorded is the one in which the name was
      // resolved; changes made by the run itself show up as a later epoch.
      noteFound(name, controller);
      // A script controller runs over the script's own entries (no bag made
      // and written back) while they hold plain values.
      if (auto* dravo = dynamic_cast<TDravoController*>(controller.get());
          dravo && typeid(*dravo) == typeid(TDravoController) && dravo->PerformOnVariables(vars.get()))
        return true;
      // The values are copied into a bag, the controller works on it, and the bag is copied back.
      // If Perform raises, the copying back is skipped and the script's variables keep their
      // former values.
      Ptr<IParamValues> bag = VariablesToParamValues(vars.get());
      controller->Perform(bag.get());
      ParamValuesToVariables(bag.get(), vars);
      return true;
    }
    case 12: {
      Ptr<IUserAndGroupsManager> users =
          ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
      if (!users) throw EBaseException("", "", "Менеджер пользователей и групп не зарегистрирован как сервис");
      c.SetValueString(users->GetCurrentUserLogin());
      return true;
    }
    case 13: {
      // A wrapped object found at the path is replaced by its implementator. The default is
      // applied after that step, so it also stands in when the wrapper has a Null implementator.
      Variant value = FindValueInObjects(c.Param(0), c.ParamAsString(1));
      if (value.IsInterface())
        if (Ptr<IImplementator> impl = value.AsItf<IImplementator>()) value = impl->GetImplementator();
      if (argCount >= 3 && value.IsNull()) value = c.Param(2);
      c.SetValue(value);
      return true;
    }
    case 14: {
      Variant target = c.Param(0);
      if (target.IsInterface())
        if (Ptr<IImplementator> impl = target.AsItf<IImplementator>()) target = impl->GetObject();
      const std::string path = c.ParamAsString(1);
      // An entity's attribute at the end of the path is the user's edit of
      // its record, as "Атрибут" writes it, however the path is written
      // (quoted segments, a bracket index).
      std::string owner, name, index;
      SplitLastSegment(path, owner, name, index);
      std::string holderPath = owner;
      // With an index, the object before the bracket is the holder: owner A, name B and index C
      // give the holder path A.B and the attribute C. Without one, owner A and name B give the
      // holder A and the attribute B.
      if (!index.empty()) holderPath = owner.empty() ? name : owner + "." + name;
      const std::string attribute = index.empty() ? name : index;
      // An empty holder path means the path was a single name, so the target itself is the holder.
      const Variant holder = holderPath.empty() ? target : FindValueInObjects(target, holderPath);
      Ptr<IEntity> e = holder.IsInterface() ? holder.AsItf<IEntity>() : nullptr;
      // A holder that is no entity, or lacks the attribute, falls through to the general write
      // along the whole path.
      if (e && e->HasAttribute(attribute)) {
        SetEntityAttributeByUser(*e, attribute, c.Param(2));
        return true;
      }
      SetValueInObjects(target, path, c.Param(2));
      return true;
    }
    default: return false;
  }
}

// Serves both iterator types, which differ in the result of Next alone: with strings set, the
// element is handed back as text.
bool TMainImpl::iterator(IDravoCallContext& c, int id, bool strings) {
  Ptr<IIterator> it = need<IIterator>(c.SelfObject(), "IIterator");
  switch (id) {
    case 1: c.SetValueInteger(it->HasNext() ? 1 : 0); return true;
    case 2:
      if (strings) c.SetValueString(it->Next().AsString());
      else c.SetValue(it->Next());
      return true;
    // Removing is a separate interface, so an iterator that can only read works for the first two
    // members and raises a cast error here.
    case 3: need<IRemovingIterator>(it.get(), "IRemovingIterator")->Remove(); return true;
    default: return false;
  }
}

bool TMainImpl::listIterator(IDravoCallContext& c, int id) {
  Ptr<IListIterator> it = need<IListIterator>(c.SelfObject(), "IListIterator");
  switch (id) {
    case 101: it->Insert(objectArg(c, 0)); return true;
    case 102: c.SetValueInteger(it->HasPrevious() ? 1 : 0); return true;
    case 103: c.SetValueInteger(it->NextIndex()); return true;
    case 104: c.SetValue(it->Previous()); return true;
    case 105: c.SetValueInteger(it->PreviousIndex()); return true;
    case 106: it->Set(objectArg(c, 0)); return true;
    // Ids below 101 belong to the parent type and are answered by the plain iterator handler on
    // the same object.
    default: return iterator(c, id, false);
  }
}

bool TMainImpl::collection(IDravoCallContext& c, int id) {
  Ptr<ICollection> col = need<ICollection>(c.SelfObject(), "ICollection");
  // Wrapped in a function so that the argument is read and checked in the bulk members alone; the
  // others take no collection and would fail the check.
  auto other = [&] { return needArg<ICollection>(c, 0, "Коллекция", "ICollection"); };
  switch (id) {
    case 1: c.SetValue(Variant(Ptr<IInterface>(iteratorOf(col)))); return true;
    case 2: addToCollection(*col, objectArg(c, 0)); c.SetValueInteger(1); return true;
    case 3: {
      bool changed = false;
      // The argument's elements are copied before the first addition, so adding a list to itself
      // ends: a, b becomes a, b, a, b. The result tells whether the argument had elements.
      for (const Variant& v : elementsOf(*other())) addToCollection(*col, v), changed = true;
      c.SetValueInteger(changed ? 1 : 0);
      return true;
    }
    case 4: col->Clear(); return true;
    case 5: c.SetValueInteger(col->Contains(objectArg(c, 0)) ? 1 : 0); return true;
    case 6: {
      // An empty argument leaves this true, so every collection contains an empty one.
      bool all = true;
      for (const Variant& v : elementsOf(*other())) all = all && col->Contains(v);
      c.SetValueInteger(all ? 1 : 0);
      return true;
    }
    case 7: c.SetValueInteger(col->Count() == 0 ? 1 : 0); return true;
    case 8: c.SetValueInteger(removeFromCollection(*col, objectArg(c, 0)) ? 1 : 0); return true;
    case 9: {
      bool changed = false;
      // The inner loop repeats until nothing equal is left, because one call may take out a single
      // element: removing 5 from the list 5, 5, 7 leaves 7.
      for (const Variant& v : elementsOf(*other()))
        while (removeFromCollection(*col, v)) changed = true;
      c.SetValueInteger(changed ? 1 : 0);
      return true;
    }
    case 10: {
      Ptr<ICollection> keep = other();
      bool changed = false;
      // Goes through a copy, since elements are removed on the way. Equal elements need no inner
      // loop here, as each one occurs in the copy and brings its own removal. The removal stands
      // before the "or" so that it still runs once changed is true.
      for (const Variant& v : elementsOf(*col))
        if (!keep->Contains(v)) changed = removeFromCollection(*col, v) || changed;
      c.SetValueInteger(changed ? 1 : 0);
      return true;
    }
    case 11: c.SetValueInteger(col->Count()); return true;
    default: return false;
  }
}

bool TMainImpl::list(IDravoCallContext& c, int id, int argCount) {
  // The inherited members have ids below 101 and work on any collection, so they are passed on
  // before the object is asked for its list interface.
  if (id < 101) return collection(c, id);
  Ptr<IList> l = need<IList>(c.SelfObject(), "IList");
  switch (id) {
    case 101: l->Insert(c.ParamAsInteger(0), objectArg(c, 1)); return true;
    case 102: {
      int at = c.ParamAsInteger(0);
      const auto items = elementsOf(*needArg<ICollection>(c, 1, "ВставитьВсе", "ICollection"));
      // The index grows with each insertion, which keeps the order: x, y inserted at 1 into a, b
      // gives a, x, y, b. The elements were copied beforehand, so a list can be inserted into
      // itself.
      for (const Variant& v : items) l->Insert(at++, v);
      c.SetValueInteger(items.empty() ? 0 : 1);
      return true;
    }
    case 103: c.SetValue(l->Get(c.ParamAsInteger(0))); return true;
    case 104: c.SetValueInteger(l->IndexOf(objectArg(c, 0))); return true;
    case 105: {
      const Variant v = objectArg(c, 0);
      int found = -1;
      // Searches from the end and stops at the first match, so among equal elements the highest
      // index is returned, and -1 when there is none.
      for (int i = l->Count() - 1; i >= 0 && found < 0; --i)
        if (l->Get(i) == v) found = i;
      c.SetValueInteger(found);
      return true;
    }
    case 106:
      // Without an argument the iterator starts at 0; a start outside 0 to the count is refused by
      // the iterator's constructor.
      c.SetValue(Variant(Ptr<IInterface>(NewListIterator(l, argCount >= 1 ? c.ParamAsInteger(0) : 0))));
      return true;
    case 107: {
      const int at = c.ParamAsInteger(0);
      // The element is read before the deletion because it is the result of the call; replacing an
      // element below works the same way.
      const Variant old = l->Get(at);
      l->Delete(at);
      c.SetValue(old);
      return true;
    }
    case 108: {
      const int at = c.ParamAsInteger(0);
      const Variant old = l->Get(at);
      l->Set(at, objectArg(c, 1));
      c.SetValue(old);
      return true;
    }
    case 109: {
      const int from = c.ParamAsInteger(0), to = c.ParamAsInteger(1);
      // The end index is exclusive: 1 and 3 give the elements 1 and 2, equal indexes give an empty
      // list, and the end may equal the count. The result is a new list, so adding to it or
      // removing from it leaves the source as it is.
      if (from < 0 || to > l->Count() || from > to)
        throw EIndexOutOfBoundsException("CoreBase", "Подсписок", "индексы вне списка");
      auto part = Make<TArrayList>();
      for (int i = from; i < to; ++i) part->Add(l->Get(i));
      c.SetValue(Variant(Ptr<IInterface>(part)));
      return true;
    }
    default: return false;
  }
}

bool TMainImpl::entity(IDravoCallContext& c, int id) {
  Ptr<IEntity> e = need<IEntity>(c.SelfObject(), "IEntity");
  switch (id) {
    case 1: c.SetValue(e->Get_AttributeValue(c.ParamAsString(0))); return true;
    case 2: c.SetValueInteger(e->IsNull(c.ParamAsString(0)) ? 1 : 0); return true;
    case 3: {
      // A record adapter's source: its entity list, or the dataset it reads
      // (as the host's dataset adapter) when it has no list.
      auto* adapter = dynamic_cast<TRecordAdapter*>(e.get());
      // Entities other than record adapters have no source to show and give Null.
      if (!adapter) {
        c.SetValue(Variant::Null());
        return true;
      }
      if (TLayerEntityList* list = adapter->List()) {
        // The list goes through the dispatch conversion before it is handed to the script.
        c.SetValue(NativeTypeToDispatch(Variant(Ptr<IInterface>(static_cast<ILayerEntityListEx*>(list)))));
        return true;
      }
      TStaticSet* data = adapter->DataSet();
      c.SetValue(data ? Variant(Ptr<IInterface>(NewDataSetAdapter(Ptr<TStaticSet>(data), Ptr<IInterface>(e))))
                      : Variant::Null());
      return true;
    }
    case 4: c.SetValue(Variant(e->HasAttribute(c.ParamAsString(0)))); return true;
    default: return false;
  }
}

// Handles the map with keys of arbitrary values; stringMap() below uses the same ids for texts as
// keys, so the two switches are best changed together.
bool TMainImpl::objectMap(IDravoCallContext& c, int id) {
  Ptr<IMap> m = need<IMap>(c.SelfObject(), "IMap");
  switch (id) {
    case 1: m->Clear(); return true;
    case 2: c.SetValueInteger(m->ContainsKey(objectArg(c, 0)) ? 1 : 0); return true;
    case 3: {
      const Variant v = objectArg(c, 0);
      bool found = false;
      // The map is indexed by key, so looking for a value goes through the keys and compares each
      // value, which takes longer the larger the map is.
      for (const Variant& k : m->Keys()) found = found || m->Get(k) == v;
      c.SetValueInteger(found ? 1 : 0);
      return true;
    }
    case 4: c.SetValue(m->Get(objectArg(c, 0))); return true;
    case 5: c.SetValueInteger(m->Count() == 0 ? 1 : 0); return true;
    case 6: c.SetValue(Variant(Ptr<IInterface>(listOfKeys(m->Keys())))); return true;
    case 7: {
      const Variant key = objectArg(c, 0);
      // The former value has to be fetched before Put overwrites it, since it is what the script
      // gets back.
      const Variant old = m->Get(key);
      m->Put(key, objectArg(c, 1));
      c.SetValue(old);
      return true;
    }
    case 8: {
      Ptr<IMap> other = needArg<IMap>(c, 0, "ДобавитьВсе", "IMap");
      // For a key present in both maps the argument's value replaces the one held here.
      for (const Variant& k : other->Keys()) m->Put(k, other->Get(k));
      return true;
    }
    case 9: {
      const Variant key = objectArg(c, 0);
      // Fetched before the removal, after which the map no longer has it to return.
      const Variant old = m->Get(key);
      m->Remove(key);
      c.SetValue(old);
      return true;
    }
    case 10: c.SetValueInteger(m->Count()); return true;
    case 11: {
      auto values = Make<TArrayList>();
      for (const Variant& k : m->Keys()) values->Add(m->Get(k));
      c.SetValue(Variant(Ptr<IInterface>(values)));
      return true;
    }
    case 12: {
      auto entries = Make<TArrayList>();
      for (const Variant& k : m->Keys()) {
        // Each entry becomes an array with bounds 0 and 1, the key at 0 and its value at 1. The
        // array holds what the map had at this moment; later changes to the map do not reach it.
        Variant pair = Variant::Array(0, 1);
        pair.SetAt(0, k);
        pair.SetAt(1, m->Get(k));
        entries->Add(pair);
      }
      c.SetValue(Variant(Ptr<IInterface>(entries)));
      return true;
    }
    default: return false;
  }
}

// The counterpart of objectMap() for text keys. Keys are read as strings, and member 6 gives an
// iterator over the keys instead of a list of them.
bool TMainImpl::stringMap(IDravoCallContext& c, int id) {
  Ptr<IStringKeyMap> m = need<IStringKeyMap>(c.SelfObject(), "IStringKeyMap");
  switch (id) {
    case 1: m->Clear(); return true;
    case 2: c.SetValueInteger(m->ContainsKey(c.ParamAsString(0)) ? 1 : 0); return true;
    case 3: {
      const Variant v = objectArg(c, 0);
      bool found = false;
      for (const std::string& k : m->Keys()) found = found || m->Get(k) == v;
      c.SetValueInteger(found ? 1 : 0);
      return true;
    }
    case 4: c.SetValue(m->Get(c.ParamAsString(0))); return true;
    case 5: c.SetValueInteger(m->Count() == 0 ? 1 : 0); return true;
    case 6: {
      // The iterator runs over a copy of the keys, so the script may change the map during the
      // walk. Its remove function deletes the key from the map itself and holds a reference that
      // keeps the map alive.
      std::vector<Variant> keys;
      for (const std::string& k : m->Keys()) keys.emplace_back(k);
      c.SetValue(Variant(Ptr<IInterface>(
          Make<TSnapshotIterator>(std::move(keys), [m](const Variant& k) { m->Remove(k.AsString()); }))));
      return true;
    }
    case 7: {
      const std::string key = c.ParamAsString(0);
      const Variant old = m->Get(key);
      m->Put(key, objectArg(c, 1));
      c.SetValue(old);
      return true;
    }
    case 8: {
      Ptr<IInterface> other = c.ParamAsInterface(0);
      if (!other) throw EBaseException("", "", "Драво: ДобавитьВсе: не задан объект (аргумент 1)");
      // Both kinds of map are accepted. Keys of an object map are turned into text, so two keys
      // with the same text fall into one entry, and the one read later wins.
      if (Ptr<IStringKeyMap> sm = Query<IStringKeyMap>(other)) {
        for (const std::string& k : sm->Keys()) m->Put(k, sm->Get(k));
      } else {
        Ptr<IMap> om = need<IMap>(other.get(), "IMap");
        for (const Variant& k : om->Keys()) m->Put(k.AsString(), om->Get(k));
      }
      return true;
    }
    case 9: {
      const std::string key = c.ParamAsString(0);
      const Variant old = m->Get(key);
      m->Remove(key);
      c.SetValue(old);
      return true;
    }
    case 10: c.SetValueInteger(m->Count()); return true;
    case 11: {
      auto values = Make<TArrayList>();
      for (const std::string& k : m->Keys()) values->Add(m->Get(k));
      c.SetValue(Variant(Ptr<IInterface>(values)));
      return true;
    }
    case 12: {
      auto entries = Make<TArrayList>();
      for (const std::string& k : m->Keys()) {
        Variant pair = Variant::Array(0, 1);
        pair.SetAt(0, Variant(k));
        pair.SetAt(1, m->Get(k));
        entries->Add(pair);
      }
      c.SetValue(Variant(Ptr<IInterface>(entries)));
      return true;
    }
    default: return false;
  }
}

bool TMainImpl::implementator(IDravoCallContext& c, int id) {
  Ptr<IImplementator> impl = need<IImplementator>(c.SelfObject(), "IObjectImplSupport");
  switch (id) {
    case 1: c.SetValue(impl->GetImplementator()); return true;
    case 2: c.SetValue(impl->GetObject()); return true;
    default: return false;
  }
}

bool TMainImpl::extensions(IDravoCallContext& c, int id, int argCount) {
  if (id != 1) return false;
  Ptr<IConnectionPoints> evented = need<IConnectionPoints>(c.SelfObject(), "IConnectionPoints");
  const std::string event = c.ParamAsString(0);
  // Without variables the event still gets a bag, an empty one, and whatever the handlers write
  // into it is lost.
  if (argCount < 2) {
    evented->FireEvent(event, NewParams().get());
    return true;
  }
  Ptr<IVariables> vars = need<IVariables>(c.ParamAsInterface(1).get(), "IVariables");
  // The event's handlers work on a copy, and their changes return to the script after FireEvent
  // has finished. An exception from FireEvent skips that step and leaves the variables as they
  // were.
  Ptr<IParamValues> bag = VariablesToParamValues(vars.get());
  evented->FireEvent(event, bag.get());
  ParamValuesToVariables(bag.get(), vars);
  return true;
}

bool TMainImpl::contextConstants(IDravoCallContext& c, int id, int argCount) {
  // No object at all is refused naming the member; an object other than a
  // variables object is no context.
  auto contextOf = [&](int index) -> Variant {
    Ptr<IInterface> given = c.ParamAsInterface(index);
    if (!given) {
      // Indexed by the member id, with empty texts filling the places of 0 to 2, which take no
      // context. A further member that uses contextOf needs its own entry here, or the index runs
      // past the end.
      static const char* const kMembers[] = {"", "", "", "ПолучитьЗначениеВКонтексте", "УстановитьЗначениеВКонтексте",
                                             "ПолучитьПараметрыВКонтексте"};
      throw EBaseException("", "", std::string("Драво: ") + kMembers[id] + ": не задан объект \"Контекст\"");
    }
    Ptr<IVariables> vars = Query<IVariables>(given);
    // An object that holds no variables gives an empty value, the same one that members 1 and 2
    // pass to the service for no context.
    if (!vars) return Variant();
    return Variant(Ptr<IInterface>(static_cast<IParamValues*>(Make<TVariablesObject>(vars).get())));
  };
  Ptr<IContextualParams> service = need<IContextualParams>(c.SelfObject(), "IContextualParams");
  switch (id) {
    // A default that was left out becomes an empty text; the context is the empty value, so this
    // asks for the value outside any context.
    case 1:
      c.SetValueString(
          service->GetValue(c.ParamAsString(0), Variant(), Variant(argCount >= 2 ? c.ParamAsString(1) : ""))
              .AsString());
      return true;
    case 2: service->SetValue(c.ParamAsString(0), Variant(), Variant(c.ParamAsString(1))); return true;
    case 3:
      c.SetValueString(
          service->GetValue(c.ParamAsString(0), contextOf(1), Variant(argCount >= 3 ? c.ParamAsString(2) : ""))
              .AsString());
      return true;
    case 4: service->SetValue(c.ParamAsString(0), contextOf(1), Variant(c.ParamAsString(2))); return true;
    case 5: {
      // The service's values within the context, copied as texts into a new
      // variables object.
      Ptr<IVariables> vars = NewDispatchVariables();
      for (const auto& [name, value] : service->GetValues(contextOf(0))) vars->SetValue(name, Variant(value.AsString()));
      c.SetValue(Variant(Ptr<IInterface>(vars)));
      return true;
    }
    case 6: service->Refresh(); return true;
    default: return false;
  }
}

namespace {

// The type of an object of the given class (the casts below depend on the
// object's class alone: scripts hand over objects of a few classes again
// and again, and each failing cast walks the class's whole hierarchy).
struct TTypedClass {
  // Null marks an unused slot. A type_info object lives until the program ends, so keeping its
  // address is enough.
  const std::type_info* Class = nullptr;
  int Type = 0;
};
constexpr std::size_t kTypedClasses = 8;
// Per thread and filled as a ring, so no lock is needed; a ninth class overwrites the first slot
// and merely costs another round of casts when that class comes back.
thread_local std::array<TTypedClass, kTypedClasses> t_typedClasses;
thread_local std::size_t t_nextTyped = 0;

// The order of the tests matters: a list iterator is also an iterator and a list is also a
// collection, so the more specific interface is asked first. The other way round a list would be
// typed as a plain collection and its own members could not be reached. Zero means none of these
// types.
int TypeOfClass(IInterface* object) {
  if (dynamic_cast<IListIterator*>(object)) return cbListIterator;
  if (dynamic_cast<IIterator*>(object)) return cbIterator;
  if (dynamic_cast<IList*>(object)) return cbList;
  if (dynamic_cast<ICollection*>(object)) return cbCollection;
  if (dynamic_cast<IEntity*>(object)) return cbEntity;
  if (dynamic_cast<IMap*>(object)) return cbObjectMap;
  if (dynamic_cast<IStringKeyMap*>(object)) return cbStringMap;
  if (dynamic_cast<IContextualParams*>(object)) return cbContextConstants;
  return 0;
}

}  // namespace

int TMainImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  // The expression refers to the object itself, so typeid gives its actual class and not the
  // interface it was passed by.
  const std::type_info& cls = typeid(*object);
  for (const TTypedClass& known : t_typedClasses)
    if (known.Class && *known.Class == cls) return known.Type;
  const int type = TypeOfClass(object);
  // A class that matched no type is remembered too, so its 0 comes back without repeating all the
  // casts.
  t_typedClasses[t_nextTyped++ % kTypedClasses] = TTypedClass{&cls, type};
  return type;
}

// Registers the module twice: in the class registry under its class id and server name, and among
// the script modules under its short name. Both functions make a new object at each call, so
// instances created through either route are separate, while the remembered controllers and types
// are shared by the objects of one thread.
void RegisterCoreBaseModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "CoreBase";
  c.clsid = kClsidCoreBase;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TMainImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("CoreBase", [] { return Ptr<IDravoModule>(Make<TMainImpl>()); });
}

}  // namespace vt
