/*
 * Puts the lock objects within reach of scripts as numbered types and members. A script starts
 * from one global member that hands out a helper; the helper makes schemas, locks, action infos
 * and field infos, and calls on those objects come back through InvokeMethod, which picks a
 * handler by type code. A handler queries the object of the call for its interface and forwards
 * the member id to it, keeping nothing between calls. The ids in the declaration table and the
 * case labels in the handlers are one contract, so they change together.
 */
#include "lib/com/LocksModule.h"

#include "lib/workflow/Locks.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {
// Turns a failed query into an EIntfCastError that names the interface, so the handlers use the
// result without a nil check of their own.
template <class T>
Ptr<T> needLocksModule(const Ptr<IInterface>& p, const char* what) {
  Ptr<T> r = Query<T>(p);
  if (!r) throw EIntfCastError("Locks", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
// Converts the argument before the target object is called, so an argument without the interface
// raises and the schema or lock is left as it was.
template <class T>
Ptr<T> argLocksModule(IDravoCallContext& c, int index, const char* what) {
  return needLocksModule<T>(c.ParamAsInterface(index), what);
}
// Gives scripts Null for a nil result instead of a variant that wraps a nil interface.
template <class T>
Variant objectLocksModule(const Ptr<T>& p) {
  return p ? Variant(Ptr<IInterface>(p)) : Variant::Null();
}
}  // namespace

Ptr<ILockSchema> TLocksHelper::CreateLockSchema() {
  return Make<TEntityBasedLockSchema>(Ptr<IList>(Make<TArrayList>()));
}

// The two lists are separate objects, so the two kinds of parts do not mix, and no two locks share
// them. The Ptr from Make lives to the end of the whole expression, so the raw pointer taken from
// it is still good when the outer Ptr is built.
Ptr<ILockInfo> TLocksHelper::CreateLock(const std::string& name, int order) {
  return Make<TSimpleLockInfo>(name, order, Ptr<IList>(Make<TArrayList>()), Ptr<IList>(Make<TArrayList>()),
                               Ptr<IInterface>(static_cast<IEventedObject*>(Make<TLockCtrls>().get())));
}

Ptr<IActionInfo> TLocksHelper::CreateActionInfo(int actionCode, int lockType, const std::string& path) {
  return Make<TSimpleActionInfo>(actionCode, lockType, path);
}

Ptr<IFieldInfo> TLocksHelper::CreateFieldInfo(const std::string& fieldName, int lockType) {
  return Make<TSimpleFieldInfo>(fieldName, lockType);
}

// The row with the empty name and code 0 holds the global member; the others pair a script type
// name with its TLocksType code. DravoArgCounts gives the least and the most arguments: (1, 2) on
// "ДобавитьБлокировку" makes the order optional, which schema answers with its argCount test. Id 5
// is left out of "ДанныеБлокировки", and lock has no case for it either.
const std::vector<TDravoTypeRow>& LocksDeclaration() {
  constexpr int I = dtInteger, S = dtString, O = dtObject, V = dtVariant;
  // Built on the first call and kept for the life of the process, so the reference returned stays
  // valid.
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "СистемаБлокировок", lkHelper, 0, {}}}},
      {"СхемаБлокировок",
       lkSchema,
       -1,
       {
           {1, "ПолучитьКоличествоБлокировок", I, 0, {}},
           {2, "ПолучитьБлокировку", O, DravoArgCounts(1, 1), {{"Индекс", I}}},
           {3, "ДобавитьБлокировку", V, DravoArgCounts(1, 2), {{"Блокировка", lkLock}, {"Порядок", V}}},
           {4, "УдалитьБлокировку", V, DravoArgCounts(1, 1), {{"Блокировка", lkLock}}},
       }},
      {"ДанныеБлокировки",
       lkLock,
       -1,
       {
           {1, "ПолучитьКоличествоПолей", I, 0, {}},
           {2, "ПолучитьПоле", O, DravoArgCounts(1, 1), {{"Индекс", I}}},
           {3, "ПолучитьКоличествоДействий", I, 0, {}},
           {4, "ПолучитьДействие", O, DravoArgCounts(1, 1), {{"Индекс", I}}},
           {6, "ЗадатьЗначениеАтрибута", V, DravoArgCounts(2, 2), {{"ИмяАтрибута", S}, {"Значение", S}}},
           {7, "ПолучитьЗначениеАтрибута", S, DravoArgCounts(1, 1), {{"ИмяАтрибута", S}}},
           {8, "ПолучитьПолеПоИмени", lkFieldInfo, DravoArgCounts(1, 1), {{"ИмяПоля", S}}},
           // The bare code of "Список" of CoreBase, as the scripts know it.
           {9, "ПолучитьДействиеПоПути", 2021, DravoArgCounts(1, 1), {{"Путь", S}}},
           {10, "ДобавитьДействие", V, DravoArgCounts(1, 1), {{"Действие", lkActionInfo}}},
           {11, "ДобавитьПоле", V, DravoArgCounts(1, 1), {{"Поле", lkFieldInfo}}},
           {12, "УдалитьДействие", V, DravoArgCounts(1, 1), {{"Действие", lkActionInfo}}},
           {13, "УдалитьПоле", V, DravoArgCounts(1, 1), {{"Поле", lkFieldInfo}}},
       }},
      {"ИнформацияОДействии",
       lkActionInfo,
       -1,
       {
           {1, "ПолучитьКодДействия", I, 0, {}},
           {2, "ПолучитьТипБлокировки", I, 0, {}},
           {3, "ПолучитьПуть", S, 0, {}},
       }},
      {"ИнформацияОПоле",
       lkFieldInfo,
       -1,
       {
           {1, "ПолучитьИмяПоля", S, 0, {}},
           {2, "ПолучитьТипБлокировки", I, 0, {}},
       }},
      {"Блокировки",
       lkHelper,
       -1,
       {
           {1, "СоздатьСхемуБлокировок", lkSchema, 0, {}},
           {2, "СоздатьБлокировку", lkLock, DravoArgCounts(2, 2), {{"ИмяБлокировки", S}, {"Порядок", I}}},
           {3,
            "СоздатьИнформациюОДействии",
            lkActionInfo,
            DravoArgCounts(3, 3),
            {{"Действие", I}, {"ТипБлокировки", I}, {"Путь", S}}},
           // The name as scripts have always called it.
           {4, "СоздатьИнормациюОПоле", lkFieldInfo, DravoArgCounts(2, 2), {{"ИмяПоля", S}, {"ТипБлокировки", I}}},
       }},
  };
  return d;
}

void TLocksImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, LocksDeclaration()); }

// True means that the call was handled, false that the type code or the id is not known here.
// Members that add, remove or set something answer true without setting a value.
bool TLocksImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int argCount) {
  // Type code 0 is the global scope, where no object stands behind the call, so this branch skips
  // CheckObjectExist.
  if (typeCode == 0) {
    if (id != 1) return false;
    // A new helper is made on each call. It has no fields, so one helper is as good as another.
    c.SetValue(Variant(Ptr<IInterface>(static_cast<ILocksHelper*>(Make<TLocksHelper>().get()))));
    return true;
  }
  switch (typeCode) {
    // The check runs ahead of the handler because the handler goes straight to SelfObject. The
    // same order holds for the other object types below.
    case lkSchema: CheckObjectExist(c, id, typeCode); return schema(c, id, argCount);
    case lkLock: CheckObjectExist(c, id, typeCode); return lock(c, id);
    case lkActionInfo: CheckObjectExist(c, id, typeCode); return actionInfo(c, id);
    case lkFieldInfo: CheckObjectExist(c, id, typeCode); return fieldInfo(c, id);
    case lkHelper: CheckObjectExist(c, id, typeCode); return helper(c, id);
    default: return false;
  }
}

bool TLocksImpl::schema(IDravoCallContext& c, int id, int argCount) {
  Ptr<ILockSchema> s = needLocksModule<ILockSchema>(Ptr<IInterface>(c.SelfObject()), "ILockSchema");
  switch (id) {
    case 1: c.SetValueInteger(s->GetLockCount()); return true;
    // The index goes to the schema exactly as the script gave it.
    case 2: c.SetValue(objectLocksModule(s->GetLock(c.ParamAsInteger(0)))); return true;
    case 3: {
      Ptr<ILockInfo> l = argLocksModule<ILockInfo>(c, 0, "ILockInfo");
      // With one argument the order is passed as Null, which keeps "no order given" apart from an
      // order of 0.
      s->AddLockInfo(l, argCount >= 2 ? c.Param(1) : Variant::Null());
      return true;
    }
    case 4: s->RemoveLockInfo(argLocksModule<ILockInfo>(c, 0, "ILockInfo")); return true;
    default: return false;
  }
}

bool TLocksImpl::lock(IDravoCallContext& c, int id) {
  Ptr<ILockInfo> l = needLocksModule<ILockInfo>(Ptr<IInterface>(c.SelfObject()), "ILockInfo");
  switch (id) {
    case 1: c.SetValueInteger(l->GetFieldCount()); return true;
    case 2: c.SetValue(objectLocksModule(l->GetField(c.ParamAsInteger(0)))); return true;
    case 3: c.SetValueInteger(l->GetActionCount()); return true;
    case 4: c.SetValue(objectLocksModule(l->GetAction(c.ParamAsInteger(0)))); return true;
    case 6: l->SetAttribute(c.ParamAsString(0), c.ParamAsString(1)); return true;
    case 7: c.SetValueString(l->GetAttribute(c.ParamAsString(0))); return true;
    case 8: c.SetValue(objectLocksModule(l->FindFieldByName(c.ParamAsString(0)))); return true;
    // The declaration types this result with the list code of CoreBase, so the script gets a list
    // of actions although the member's name is in the singular.
    case 9: c.SetValue(objectLocksModule(l->FindActionsByPath(c.ParamAsString(0)))); return true;
    case 10: l->AddActionInfo(argLocksModule<IActionInfo>(c, 0, "IActionInfo")); return true;
    case 11: l->AddFieldInfo(argLocksModule<IFieldInfo>(c, 0, "IFieldInfo")); return true;
    case 12: l->RemoveActionInfo(argLocksModule<IActionInfo>(c, 0, "IActionInfo")); return true;
    case 13: l->RemoveFieldInfo(argLocksModule<IFieldInfo>(c, 0, "IFieldInfo")); return true;
    default: return false;
  }
}

// Reads only: the three values are given when the helper creates the action info, and the
// declaration offers no member to change them.
bool TLocksImpl::actionInfo(IDravoCallContext& c, int id) {
  Ptr<IActionInfo> a = needLocksModule<IActionInfo>(Ptr<IInterface>(c.SelfObject()), "IActionInfo");
  switch (id) {
    case 1: c.SetValueInteger(a->GetLayerAction()); return true;
    case 2: c.SetValueInteger(a->GetLockType()); return true;
    case 3: c.SetValueString(a->GetPath()); return true;
    default: return false;
  }
}

bool TLocksImpl::fieldInfo(IDravoCallContext& c, int id) {
  Ptr<IFieldInfo> f = needLocksModule<IFieldInfo>(Ptr<IInterface>(c.SelfObject()), "IFieldInfo");
  switch (id) {
    case 1: c.SetValueString(f->GetFieldName()); return true;
    case 2: c.SetValueInteger(f->GetLockType()); return true;
    default: return false;
  }
}

// Arguments are taken by position, in the order the declaration lists them.
bool TLocksImpl::helper(IDravoCallContext& c, int id) {
  Ptr<ILocksHelper> h = needLocksModule<ILocksHelper>(Ptr<IInterface>(c.SelfObject()), "ILocksHelper");
  switch (id) {
    case 1: c.SetValue(objectLocksModule(h->CreateLockSchema())); return true;
    case 2: c.SetValue(objectLocksModule(h->CreateLock(c.ParamAsString(0), c.ParamAsInteger(1)))); return true;
    case 3:
      // A script call with (5, 1, "A") becomes actionCode 5, lockType 1 and path "A". The two
      // integers stand side by side, so swapping them would still compile.
      c.SetValue(objectLocksModule(h->CreateActionInfo(c.ParamAsInteger(0), c.ParamAsInteger(1), c.ParamAsString(2))));
      return true;
    case 4: c.SetValue(objectLocksModule(h->CreateFieldInfo(c.ParamAsString(0), c.ParamAsInteger(1)))); return true;
    default: return false;
  }
}

// The reverse of the dispatch above: it finds the type code of an object that comes without a
// declared one. 0 means the object is not of this module, which is also the answer for nil. The
// tests run in order, so an object with several of these interfaces gets the code of the first
// that matches; a new type needs a line here as well as a case in InvokeMethod.
int TLocksImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  if (dynamic_cast<ILockSchema*>(object)) return lkSchema;
  if (dynamic_cast<ILockInfo*>(object)) return lkLock;
  if (dynamic_cast<IActionInfo*>(object)) return lkActionInfo;
  if (dynamic_cast<IFieldInfo*>(object)) return lkFieldInfo;
  if (dynamic_cast<ILocksHelper*>(object)) return lkHelper;
  return 0;
}

// The class is registered twice because it is reached in two ways: through the class registry by
// server and class name, and by the script executors by the bare module name.
void RegisterLocksModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Locks";
  c.clsid = kClsidLocks;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TLocksImpl>().get())); };
  // The description is moved away here, so its fields must be filled before this line.
  ClassRegistry().Register(std::move(c));
  // This factory makes its own TLocksImpl per call, so an executor does not share a module object
  // with a caller of the class registry.
  RegisterDravoModuleClass("Locks", [] { return Ptr<IDravoModule>(Make<TLocksImpl>()); });
}

}  // namespace vt
