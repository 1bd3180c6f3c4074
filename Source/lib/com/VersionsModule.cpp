/*
 * Exposes versions and assemblies to scripts, in three groups: entity objects with properties, a
 * helper that searches and copies, and a locker for version locks. One static table drives the
 * declaration and also the argument count check at call time. Reads and method calls go through
 * InvokeMethod, assignments through setProperty, and both switch on the same type codes and member
 * ids, so the table and the two switches have to agree. The two global members are the way in:
 * they hand out the helper and the locker, whose methods yield the entities. False means the
 * request was not handled; a value of the wrong interface raises EIntfCastError.
 */
#include "lib/com/VersionsModule.h"

#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/VersionsDef.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

namespace {
constexpr int VVersionsModule = dtVariant, IVersionsModule = dtInteger, SVersionsModule = dtString, OVersionsModule = dtObject;
// Type codes that belong to module 20000. kEntity is the parent of the five entity types below,
// while kCollection and kList appear as result types alone.
constexpr int kEntity = DravoForeignType(20000, 3010);
constexpr int kCollection = DravoForeignType(20000, 2020);
constexpr int kList = DravoForeignType(20000, 2021);
constexpr int kAssignable = dravoAssignable;

// The row is filled by position, so the order of fields in TDravoMemberRow matters. The final true
// makes it a property instead of a method, and the count of 0 means it takes no arguments.
TDravoMemberRow prop(int id, const char* name, int type, bool assignable) {
  TDravoMemberRow r{id, name, type, 0, {}, assignable ? kAssignable : dravoReadOnly, true};
  return r;
}

// Never returns null: an object without the interface raises, and what goes into the message text
// only.
template <class T>
Ptr<T> self(IDravoCallContext& c, const char* what) {
  Ptr<T> r = Query<T>(Ptr<IInterface>(c.SelfObject()));
  if (!r) throw EIntfCastError("Versions", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}

// An assigned entity value as the interface of the property (nil for no
// object).
template <class T>
Ptr<T> entityValue(const Variant& v, const char* what) {
  // Null and Empty count as "no object", which lets a script clear a reference property by
  // assigning nothing.
  if (v.IsNull() || v.IsEmpty()) return nullptr;
  // Other values that are not objects, the number 5 for example, also end as null here, but they
  // raise below, so a mistaken value can't silently clear the property.
  Ptr<T> r = v.IsInterface() ? Query<T>(v.AsInterface()) : nullptr;
  if (!r) throw EIntfCastError("Versions", "", std::string("значение не поддерживает интерфейс ") + what);
  return r;
}

// Turns a null pointer into a Null variant, so a search that found nothing reaches the script as
// Null.
Variant object(const Ptr<IInterface>& p) { return p ? Variant(p) : Variant::Null(); }

// The declared member of a type, for the argument counts.
const TDravoMemberRow* declared(int typeCode, int id) {
  // A plain scan through the declaration. The pointer returned leads into the static table, so it
  // stays valid after the call.
  for (const TDravoTypeRow& t : VersionsDeclaration())
    if (t.Code == typeCode)
      for (const TDravoMemberRow& m : t.Members)
        if (m.Id == id) return &m;
  return nullptr;
}
// Unpacks the counts: DravoArgCounts(2, 3) is 2 * 256 + 3 = 515, where 515 >> 8 gives 2 and 515 &
// 0xFF gives 3, so two or three arguments pass. A count of 0 admits a call without arguments only,
// and an undeclared id never fits.
bool countFits(int typeCode, int id, int argCount) {
  const TDravoMemberRow* m = declared(typeCode, id);
  return m && argCount >= (m->ArgCounts >> 8) && argCount <= (m->ArgCounts & 0xFF);
}
}  // namespace

// Takes over the two known bits and drops the rest: 3 sets both options, 7 gives the same as 3,
// and 4 gives 0. A script can therefore pass no unknown option on to the copying.
int IntToCopyAssemblyOptions(int value) {
  int options = 0;
  if (value & 1) options |= kCopyAssemblyChildren;
  if (value & 2) options |= kCopyAssemblyVersions;
  return options;
}

// Built once on first use. Brackets in a parameter name mark it as optional and match the counts:
// (1, 3) goes with two bracketed names. Changing the counts of a helper or locker method also
// changes which calls are accepted, because countFits reads them from here. Where a count allows
// fewer arguments, the helper must supply a default for each one left out.
const std::vector<TDravoTypeRow>& VersionsDeclaration() {
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "Версионность", vtVersionsHelper, 0, {}}, {2, "БлокировщикВерсий", vtVersionLocker, 0, {}}}},
      {"ТипСборки", vtAssemblyType, kEntity, {prop(1, "Код", IVersionsModule, true), prop(2, "Наименование", SVersionsModule, true)}},
      {"Сборка",
       vtAssembly,
       kEntity,
       {prop(1, "Код", IVersionsModule, false), prop(2, "ТипСборки", vtAssemblyType, true), prop(3, "Номер", IVersionsModule, true),
        prop(4, "Примечание", SVersionsModule, true), prop(5, "Версии", kList, false), prop(6, "СобственныеВерсии", kList, false),
        prop(7, "ПодчиненныеСборки", kList, false), prop(8, "Контекст", SVersionsModule, false)}},
      {"Версия",
       vtVersion,
       kEntity,
       {prop(1, "ИмяОбъекта", SVersionsModule, true), prop(2, "Номер", IVersionsModule, true), prop(3, "Наименование", SVersionsModule, true),
        prop(4, "ЭтоТекущаяВерсия", IVersionsModule, true), prop(5, "СборкаДляИсточников", vtAssembly, true),
        prop(6, "Контекст", OVersionsModule, true)}},
      {"ВерсияВСборке",
       vtVersionInAssembly,
       kEntity,
       {prop(1, "Сборка", vtAssembly, true), prop(2, "Версия", vtVersion, true), prop(3, "Некопируемая", IVersionsModule, true)}},
      {"ПодчиненнаяСборка",
       vtChildAssembly,
       kEntity,
       {prop(1, "ГлавнаяСборка", vtAssembly, true), prop(2, "ПодчиненнаяСборка", vtAssembly, true)}},
      {"Версии",
       vtVersionsHelper,
       -1,
       {
           {1, "ПолучитьВерсиюИзСборки", IVersionsModule, DravoArgCounts(2, 2), {{"ИмяОбъекта", SVersionsModule}, {"ИДСборки", IVersionsModule}}},
           {2, "ПолучитьСписокВерсий", kCollection, DravoArgCounts(1, 1), {{"ИмяОбъекта", SVersionsModule}}},
           {3, "ПолучитьТекущуюВерсию", IVersionsModule, DravoArgCounts(1, 1), {{"ИмяОбъекта", SVersionsModule}}},
           {4, "ПолучитьОписаниеВерсии", vtVersion, DravoArgCounts(2, 2), {{"ИмяОбъекта", SVersionsModule}, {"НомерВерсии", IVersionsModule}}},
           {5, "НайтиВерсииОбъектаПоПодчиненнойВерсии", kList, DravoArgCounts(3, 3),
            {{"ИмяОбъекта", SVersionsModule}, {"ИмяПодчиненногоОбъекта", SVersionsModule}, {"НомерВерсииПодчиненногоОбъекта", IVersionsModule}}},
           {6, "ПолучитьОписаниеСборки", vtAssembly, DravoArgCounts(1, 1), {{"НомерСборки", IVersionsModule}}},
           {7, "КопироватьВерсиюСНовымНомером", vtVersion, DravoArgCounts(2, 3),
            {{"ИмяОбъекта", SVersionsModule}, {"НомерВерсии", IVersionsModule}, {"[ИмяНовойВерсии]", SVersionsModule}}},
           {8, "КопироватьСборкуСНовымНомером", vtAssembly, DravoArgCounts(1, 3),
            {{"НомерСборки", IVersionsModule}, {"[Примечание]", SVersionsModule}, {"[ОпцииКопирования]", IVersionsModule}}},
           {9, "ЗаменитьВерсиюВСборке", vtVersion, DravoArgCounts(2, 3),
            {{"НомерСборки", IVersionsModule}, {"ИмяОбъекта", SVersionsModule}, {"[НомерНовойВерсии]", IVersionsModule}}},
           {10, "ПолучитьВсеСборки", kList, 0, {}},
           {11, "НайтиСборкиПоПодчиненной", kList, DravoArgCounts(1, 4),
            {{"НомерПодчиненнойСборки", IVersionsModule}, {"[КонтекстныеПараметры]", SVersionsModule}, {"[ТипСборок]", IVersionsModule}, {"[РекурсивныйПоиск]", IVersionsModule}}},
           {12, "НайтиПодчиненнуюСборкуПоТипу", vtAssembly, DravoArgCounts(2, 3),
            {{"НомерЗаглавнойСборки", IVersionsModule}, {"ТипПодчиненнойСборки", IVersionsModule}, {"[РекурсивныйПоиск]", IVersionsModule}}},
       }},
      {"БлокировкиВерсий",
       vtVersionLocker,
       -1,
       {
           {1, "ВерсияЗаблокированна", IVersionsModule, DravoArgCounts(2, 2), {{"Алиас", SVersionsModule}, {"Версия", IVersionsModule}}},
           {2, "ПолучитьСписокЗаблокированныхВерсий", SVersionsModule, DravoArgCounts(1, 1), {{"Алиас", SVersionsModule}}},
           {3, "УстановитьБлокировкуВерсииСлоя", VVersionsModule, DravoArgCounts(3, 3), {{"Алиас", SVersionsModule}, {"Версия", IVersionsModule}, {"Блокировать", IVersionsModule}}},
       }},
  };
  return d;
}

void TVersionsImpl::RegConstant(IDravoRegistrar& registrar) {
  // Constants are handed over as decimal text. Scripts use them for the options argument of the
  // assembly copy, which is read back as an integer and filtered by IntToCopyAssemblyOptions.
  registrar.AddConst("опцКопироватьПодчиненныеСборки", Variant(std::to_string(kCopyAssemblyChildren)), 1);
  registrar.AddConst("опцКопироватьВерсии", Variant(std::to_string(kCopyAssemblyVersions)), 1);
}

void TVersionsImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, VersionsDeclaration()); }

// Globals are served before the object check, since they are called without an object and the
// check would raise. Every other type code passes the check first, even one the switch doesn't
// know.
bool TVersionsImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int argCount) {
  if (typeCode == 0) {
    switch (id) {
      // Each access makes a new helper, so two reads of this member give two separate objects.
      case 1: c.SetValue(Variant(Ptr<IInterface>(static_cast<IVersionsHelper*>(Make<TVersionsHelper>().get())))); return true;
      // The locker isn't made here but asked from the object factory by name; if none comes back,
      // the script gets Null.
      case 2: c.SetValue(object(ObjectFactory().GetObjectAs<IVersionLocker>(kVersionLockerName))); return true;
      default: return false;
    }
  }
  CheckObjectExist(c, id, typeCode);
  switch (typeCode) {
    case vtAssemblyType: {
      Ptr<IAssemblyTypeDef> t = self<IAssemblyTypeDef>(c, "IAssemblyTypeDef");
      switch (id) {
        case 1: c.SetValueInteger(t->Get_Code()); return true;
        case 2: c.SetValueString(t->Get_Name()); return true;
        default: return false;
      }
    }
    case vtAssembly: {
      Ptr<IAssemblyDef> a = self<IAssemblyDef>(c, "IAssemblyDef");
      switch (id) {
        case 1: c.SetValueInteger(a->Get_Code()); return true;
        case 2: c.SetValue(object(a->Get_AssemblyType())); return true;
        case 3: c.SetValueInteger(a->Get_Number()); return true;
        case 4: c.SetValueString(a->Get_Note()); return true;
        case 5: c.SetValue(object(a->Get_Versions())); return true;
        case 6: c.SetValue(object(a->Get_SelfVersions())); return true;
        case 7: c.SetValue(object(a->Get_Childs())); return true;
        case 8: c.SetValueString(a->Get_Context()); return true;
        default: return false;
      }
    }
    case vtVersion: {
      Ptr<IVersionDef> v = Query<IVersionDef>(Ptr<IInterface>(c.SelfObject()));
      // Unlike the other types, an object without IVersionDef makes the read unhandled instead of
      // raising.
      if (!v) return false;
      switch (id) {
        case 1: c.SetValueString(v->Get_ObjName()); return true;
        case 2: c.SetValueInteger(v->Get_Number()); return true;
        case 3: c.SetValueString(v->Get_Name()); return true;
        case 4: c.SetValueInteger(v->Get_IsCurrentVersion() ? 1 : 0); return true;
        case 5: c.SetValue(object(v->Get_SourceAssembly())); return true;
        // The context of a version is a variant and passes through unconverted, while that of an
        // assembly is a text.
        case 6: c.SetValue(v->Get_Context()); return true;
        default: return false;
      }
    }
    case vtVersionInAssembly: {
      Ptr<IVersionInAssemblyDef> e = self<IVersionInAssemblyDef>(c, "IVersionInAssemblyDef");
      switch (id) {
        case 1: c.SetValue(object(e->Get_Assembly())); return true;
        case 2: c.SetValue(object(e->Get_Version())); return true;
        case 3: {
          // The flag is read as a named attribute, as it may hold no value at all. Null and Empty
          // give 0, and a nonzero number such as 5 is brought down to 1.
          const Variant dontCopy = e->Get_AttributeValue("НеКопировать");
          c.SetValueInteger(dontCopy.IsNull() || dontCopy.IsEmpty() ? 0 : (dontCopy.AsInt() != 0 ? 1 : 0));
          return true;
        }
        default: return false;
      }
    }
    case vtChildAssembly: {
      Ptr<IAssemblyTreeDef> l = self<IAssemblyTreeDef>(c, "IAssemblyTreeDef");
      switch (id) {
        case 1: c.SetValue(object(l->Get_Parent())); return true;
        case 2: c.SetValue(object(l->Get_Child())); return true;
        default: return false;
      }
    }
    // The count is checked before the handler runs, so required arguments can be read by index
    // without further tests. With a wrong count the handler isn't entered and the call comes back
    // as unhandled.
    case vtVersionsHelper: return countFits(typeCode, id, argCount) && helper(c, id, argCount);
    case vtVersionLocker: return countFits(typeCode, id, argCount) && locker(c, id);
    default: return false;
  }
}

// Many helper methods answer through an out parameter. The local pointer starts null, so if the
// helper leaves it unset the script receives Null. Optional arguments are read only when argCount
// shows they were passed; otherwise a default takes their place.
bool TVersionsImpl::helper(IDravoCallContext& c, int id, int argCount) {
  Ptr<IVersionsHelper> h = self<IVersionsHelper>(c, "IVersionsHelper");
  auto text = [&](int i) { return c.ParamAsString(i); };
  auto number = [&](int i) { return c.ParamAsInteger(i); };
  switch (id) {
    case 1: c.SetValueInteger(h->GetVersionForAssembly(text(0), number(1))); return true;
    case 2: {
      Ptr<IList> list;
      h->GetVersionsList(text(0), list);
      c.SetValue(object(list));
      return true;
    }
    case 3: c.SetValueInteger(h->GetCurrentVersion(text(0))); return true;
    case 4: {
      Ptr<IVersionDef> def;
      h->GetVersionDef(text(0), number(1), def);
      c.SetValue(object(def));
      return true;
    }
    case 5: {
      Ptr<IList> list;
      h->FindVersionsByChildVersion(text(0), text(1), number(2), list);
      c.SetValue(object(list));
      return true;
    }
    case 6: {
      Ptr<IAssemblyDef> def;
      h->GetAssemblyDef(number(0), def);
      c.SetValue(object(def));
      return true;
    }
    case 7: {
      Ptr<IVersionDef> def;
      // The third argument has index 2, hence the test for at least 3; without it the new name
      // goes in as an empty string.
      h->CopyVersionWithNewNum(text(0), number(1), argCount >= 3 ? text(2) : std::string(), def);
      c.SetValue(object(def));
      return true;
    }
    case 8: {
      Ptr<IAssemblyDef> def;
      // The options are positional, so a script has to give a note before it can give options.
      // With one argument the note is empty and the options are 0, which copies with neither flag
      // set; with options 3 both flags are set.
      h->CopyAssemblyWithNewNum(number(0), argCount >= 2 ? text(1) : std::string(),
                                argCount >= 3 ? IntToCopyAssemblyOptions(number(2)) : 0, def);
      c.SetValue(object(def));
      return true;
    }
    case 9: {
      Ptr<IVersionDef> def;
      // Without a third argument the helper gets -1 as the new version number, so a script passing
      // -1 itself can't be told apart from one that left it out.
      h->ReplaceVersionInAssembly(number(0), text(1), argCount >= 3 ? number(2) : -1, def);
      c.SetValue(object(def));
      return true;
    }
    case 10: {
      Ptr<IList> list;
      h->GetAllAssemblies(list);
      c.SetValue(object(list));
      return true;
    }
    case 11: {
      Ptr<IList> list;
      // The search is recursive unless the script passes 0 as the fourth argument. To do so it
      // must also fill the second and third; an empty text and 0 there equal the defaults.
      h->FindAssemblyByChild(number(0), argCount >= 2 ? text(1) : std::string(), argCount >= 3 ? number(2) : 0,
                             argCount >= 4 ? number(3) != 0 : true, list);
      c.SetValue(object(list));
      return true;
    }
    case 12: {
      Ptr<IAssemblyDef> def;
      // Recursion is on by default here too: two arguments search deeply, and a third of 0 turns
      // it off.
      h->FindAssemblyByParent(number(0), number(1), argCount >= 3 ? number(2) != 0 : true, def);
      c.SetValue(object(def));
      return true;
    }
    default: return false;
  }
}

// Versions are locked by alias and number. Lock state goes out as 0 or 1, and the list of locked
// versions as a single text filled in by the locker.
bool TVersionsImpl::locker(IDravoCallContext& c, int id) {
  Ptr<IVersionLocker> l = self<IVersionLocker>(c, "IVersionLocker");
  switch (id) {
    case 1: c.SetValueInteger(l->GetLockByAliasNVersion(c.ParamAsString(0), c.ParamAsInteger(1)) ? 1 : 0); return true;
    case 2: {
      std::string versions;
      l->GetLockedVersionsByAlias(c.ParamAsString(0), versions);
      c.SetValueString(versions);
      return true;
    }
    // The third argument picks the direction: nonzero sets the lock, 0 releases it. No value is
    // stored in the context.
    case 3: l->SetLockByAliasNVersion(c.ParamAsString(0), c.ParamAsInteger(1), c.ParamAsInteger(2) != 0); return true;
    default: return false;
  }
}

// Handles assignments; the new value comes from Value of the context, not from the parameters. The
// global members, the helper and the locker have nothing to assign, so they end in false. Ids
// missing from a switch, such as 1 of an assembly, are refused the same way.
bool TVersionsImpl::setProperty(IDravoCallContext& c, int id, int typeCode, int) {
  if (typeCode == 0) return false;
  CheckObjectExist(c, id, typeCode);
  switch (typeCode) {
    case vtAssemblyType: {
      Ptr<IAssemblyTypeDef> t = self<IAssemblyTypeDef>(c, "IAssemblyTypeDef");
      switch (id) {
        case 1: t->Set_Code(c.ValueAsInteger()); return true;
        case 2: t->Set_Name(c.ValueAsString()); return true;
        default: return false;
      }
    }
    case vtAssembly: {
      Ptr<IAssemblyDef> a = self<IAssemblyDef>(c, "IAssemblyDef");
      switch (id) {
        // The value is converted before the setter is called, so a wrong one raises and leaves the
        // property as it was; Null passes a null pointer to the setter.
        case 2: a->Set_AssemblyType(entityValue<IAssemblyTypeDef>(c.Value(), "IAssemblyTypeDef")); return true;
        case 3: a->Set_Number(c.ValueAsInteger()); return true;
        case 4: a->Set_Note(c.ValueAsString()); return true;
        default: return false;
      }
    }
    case vtVersion: {
      Ptr<IVersionDef> v = self<IVersionDef>(c, "IVersionDef");
      switch (id) {
        case 1: v->Set_ObjName(c.ValueAsString()); return true;
        case 2: v->Set_Number(c.ValueAsInteger()); return true;
        case 3: v->Set_Name(c.ValueAsString()); return true;
        case 4: v->Set_IsCurrentVersion(c.ValueAsInteger() != 0); return true;
        case 5: v->Set_SourceAssembly(entityValue<IAssemblyDef>(c.Value(), "IAssemblyDef")); return true;
        // Handed over as the script gave it, with no conversion or check of its kind.
        case 6: v->Set_Context(c.Value()); return true;
        default: return false;
      }
    }
    case vtVersionInAssembly: {
      Ptr<IVersionInAssemblyDef> e = self<IVersionInAssemblyDef>(c, "IVersionInAssemblyDef");
      switch (id) {
        case 1: e->Set_Assembly(entityValue<IAssemblyDef>(c.Value(), "IAssemblyDef")); return true;
        case 2: e->Set_Version(entityValue<IVersionDef>(c.Value(), "IVersionDef")); return true;
        default: return false;  // "Некопируемая" is read only in fact
      }
    }
    case vtChildAssembly: {
      Ptr<IAssemblyTreeDef> l = self<IAssemblyTreeDef>(c, "IAssemblyTreeDef");
      switch (id) {
        case 1: l->Set_Parent(entityValue<IAssemblyDef>(c.Value(), "IAssemblyDef")); return true;
        case 2: l->Set_Child(entityValue<IAssemblyDef>(c.Value(), "IAssemblyDef")); return true;
        default: return false;
      }
    }
    default: return false;
  }
}

// The reverse of the declaration: from an object to its type code. Tests run in order and the
// first interface found decides, so the order counts for an object that has more than one. The
// result is 0 for null or for an object of no type declared here.
int TVersionsImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  if (dynamic_cast<IVersionDef*>(object)) return vtVersion;
  if (dynamic_cast<IAssemblyDef*>(object)) return vtAssembly;
  if (dynamic_cast<IAssemblyTypeDef*>(object)) return vtAssemblyType;
  if (dynamic_cast<IVersionInAssemblyDef*>(object)) return vtVersionInAssembly;
  if (dynamic_cast<IAssemblyTreeDef*>(object)) return vtChildAssembly;
  if (dynamic_cast<IVersionsHelper*>(object)) return vtVersionsHelper;
  if (dynamic_cast<IVersionLocker*>(object)) return vtVersionLocker;
  return 0;
}

// Makes the module available both by class id and by name. The name "Versions" appears in both
// registrations, and each creation yields a fresh instance.
void RegisterVersionsModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Versions";
  c.clsid = kClsidVersions;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  // The temporary pointer holds the new object until the returned Ptr has been built. The cast
  // names the interface base to go through on the way to IInterface.
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TVersionsImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("Versions", [] { return Ptr<IDravoModule>(Make<TVersionsImpl>()); });
}

}  // namespace vt
