/*
 * Answers script calls by numbers: ImportDeclaration lists the types and member ids, and
 * InvokeMethod switches on the type code and then on the id, asks the script's object for the
 * matching interface and puts the answer into the call context. The ids of the table and of the
 * switches have to agree. A member that a derived type does not answer itself goes to a fresh
 * module under the code of its base type. Schemes and parities are records of the layers entity
 * manager, while the denormalized entity keeps a map from names to records and sends each dotted
 * path to one of them.
 */
#include "lib/com/ImportModule.h"

#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayerAdapters.h"
#include "lib/exchange/ImportDef.h"
#include "lib/foundation/ImportItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

namespace {
constexpr const char* kSenderImportModule = "TDenormalizedEntity";

// Asks the object the script called on for the interface T. A failed query raises with the
// interface's name, so the callers use the result without a null check.
template <class T>
Ptr<T> selfImportModule(IDravoCallContext& c, const char* what) {
  Ptr<T> r = Query<T>(Ptr<IInterface>(c.SelfObject()));
  if (!r) throw EIntfCastError("Import", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
// A null pointer becomes a Null variant, not a variant that holds an empty interface; a lookup by
// name that finds nothing reaches the script this way.
template <class T>
Variant objectImportModule(const Ptr<T>& p) {
  return p ? Variant(Ptr<IInterface>(p)) : Variant::Null();
}
// The manager is looked up by name at every call and not kept, so a missing registration shows
// only when a script first asks for a list.
Ptr<IList> entitiesImportModule(const char* alias) {
  Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  if (!m) throw EBaseException("", "", std::string("Импорт: не зарегистрирован менеджер сущностей \"") +
                                         kLayersEntityManagerName + "\"");
  return m->GetEntities(alias);
}
// When several records share the name, the first one of the list is taken without an error. A null
// or empty list, or a first value that is no interface, gives null.
Ptr<IInterface> firstByNameImportModule(const char* alias, const std::string& name) {
  Ptr<IList> found = FindImportRecordsByName(alias, name);
  if (!found || found->Count() == 0) return nullptr;
  const Variant v = found->Get(0);
  return v.IsInterface() ? v.AsInterface() : nullptr;
}
}  // namespace

// ---- TDenormalizedEntity ---------------------------------------------------

bool TDenormalizedEntity::resolve(const std::string& path, Ptr<IEntity>& entity, std::string& attribute) {
  // Because the last dot splits the path, an entry name may hold dots itself: "A.B.Name" gives the
  // entry "A.B" and the attribute "Name".
  const std::size_t dot = path.rfind('.');
  std::string entry;
  if (dot == std::string::npos) {
    attribute = path;
  } else {
    // Without this test ".Name" would be split into an empty entry and "Name", and would reach the
    // record kept under the empty name.
    if (dot == 0 || dot + 1 == path.size()) return false;
    entry = path.substr(0, dot);
    attribute = path.substr(dot + 1);
  }
  auto it = entries_.find(entry);
  // AppendEntity stores what it is given, so a name may lead to a null record; it counts as
  // missing. On this way out the attribute is already set while the entity is untouched.
  if (it == entries_.end() || !it->second) return false;
  entity = it->second;
  return true;
}

// Returns an entity that is not null, or raises with the calling member's name in method. The
// attribute part of the path comes back through the last parameter, which is what the caller hands
// on to the entity.
Ptr<IEntity> TDenormalizedEntity::need(const std::string& path, const char* method, std::string& attribute) {
  Ptr<IEntity> e;
  if (!resolve(path, e, attribute))
    throw EBaseException(kSenderImportModule, method, "Не удалось получить значение атрибута " + path);
  return e;
}

Variant TDenormalizedEntity::Get_AttributeValue(const std::string& path) {
  std::string attribute;
  Ptr<IEntity> e = need(path, "Get_AttributeValue", attribute);
  return e->Get_AttributeValue(attribute);
}

void TDenormalizedEntity::Set_AttributeValue(const std::string& path, const Variant& value) {
  std::string attribute;
  Ptr<IEntity> e = need(path, "Set_AttributeValue", attribute);
  e->Set_AttributeValue(attribute, value);
}

Ptr<IInterface> TDenormalizedEntity::Get_Metadata() {
  throw ENotImplemented(kSenderImportModule, "Get_Metadata", "не реализовано");
}

bool TDenormalizedEntity::IsNull(const std::string& path) {
  std::string attribute;
  Ptr<IEntity> e = need(path, "IsNull", attribute);
  return e->IsNull(attribute);
}

// Uses resolve and not need, so a path that leads nowhere answers false instead of raising.
bool TDenormalizedEntity::HasAttribute(const std::string& path) {
  Ptr<IEntity> e;
  std::string attribute;
  return resolve(path, e, attribute);
}

// Only the record adapter that the entity list returns now goes into the map; the layer pointer
// itself is not stored here. A null layer raises, which is also how a wrong script argument passed
// on by InvokeMethod ends.
void TDenormalizedEntity::Append(const std::string& name, const Ptr<ILayer>& layer) {
  if (!layer) throw EIntfCastError("Import", "", "объект не поддерживает интерфейс ILayer");
  Ptr<ILayerEntityListEx> list = Query<ILayerEntityListEx>(layer->GetEntityList());
  if (!list) throw EIntfCastError("Import", "", "список сущностей слоя не поддерживает интерфейс ILayerEntityListEx");
  AppendEntity(name, list->GetCurrentRecordAdapter());
}

// Assignment through the index replaces an earlier record of the same name. Null is accepted and
// makes the name unresolvable.
void TDenormalizedEntity::AppendEntity(const std::string& name, const Ptr<IEntity>& entity) { entries_[name] = entity; }

// ---- TImportHelper -----------------------------------------------------------

Ptr<IDenormalizedEntity> TImportHelper::CreateDenormalizedEntity() { return Make<TDenormalizedEntity>(); }
Ptr<IList> TImportHelper::GetImportSchemes() { return entitiesImportModule(kImportSchemesAlias); }
Ptr<IList> TImportHelper::GetDocsParities() { return entitiesImportModule(kDocsParitiesAlias); }

// The query serves only as a type test: the pointer returned is the record as it was found, and a
// first record of another type gives null.
Ptr<IInterface> TImportHelper::GetImportSchemeByName(const std::string& name) {
  Ptr<IInterface> r = firstByNameImportModule(kImportSchemesAlias, name);
  return Query<IImportSchemeDef>(r) ? r : nullptr;
}

// Works as GetImportSchemeByName does, with IDocsParityDef as the type the record has to support.
Ptr<IInterface> TImportHelper::GetDocsParityByName(const std::string& name) {
  Ptr<IInterface> r = firstByNameImportModule(kDocsParitiesAlias, name);
  return Query<IDocsParityDef>(r) ? r : nullptr;
}

// ---- The module ----------------------------------------------------------------

const std::vector<TDravoTypeRow>& ImportDeclaration() {
  constexpr int I = dtInteger, S = dtString, V = dtVariant, H = dtHostObject;
  // Makes the row of a property: no arguments and marked dravoReadOnly. Each id given here needs
  // its case in InvokeMethod or in parity.
  auto prop = [](int id, const char* name, int type) {
    return TDravoMemberRow{id, name, type, 0, {}, dravoReadOnly, true};
  };
  // "Сущность" and "Список" of CoreBase are given as their bare codes.
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "Импорт", imHelper, 0, {}}}},
      {"ДенормализованнаяСущность",
       imDenormalizedEntity,
       cbEntity,
       {{1, "ДобавитьСущность", V, DravoArgCounts(2, 2), {{"ИмяДетализации", S}, {"Слой", H}}}}},
      {"Импорт",
       imHelper,
       -1,
       {
           {1, "СоздатьДенормализованнуюСущность", imDenormalizedEntity, 0, {}},
           {2, "СхемыИмпорта", cbList, 0, {}},
           {3, "СхемаПоИмени", imScheme, DravoArgCounts(1, 1), {{"ИмяСхемы", S}}},
           {4, "СоответствияДокументов", cbList, 0, {}},
           {5, "СоответствиеПоИмени", imDocsParity, DravoArgCounts(1, 1), {{"ИмяСоответствия", S}}},
       }},
      {"СхемаИмпорта",
       imScheme,
       -1,
       {prop(1, "ИД", I), prop(2, "Имя", S), prop(3, "Соответствия", cbList), prop(4, "СоответствияВСхеме", cbList)}},
      {"СоответствиеВСхеме",
       imParityInScheme,
       -1,
       {prop(1, "ИД", I), prop(2, "ИДСоответствия", I), prop(3, "ИмяСоответствия", S), prop(4, "МожноОбновлять", I),
        prop(5, "МожноВставлять", I), prop(6, "Порядок", I), prop(7, "Соответствие", imDocsParity)}},
      {"Соответствие",
       imParity,
       -1,
       {prop(1, "ИД", I), prop(2, "МожноОбновлять", I), prop(3, "МожноВставлять", I), prop(4, "ФильтрИсточника", S),
        prop(6, "СоответствияПолей", cbList), prop(7, "ПодчиненныеСоответствия", cbList),
        // The name as scripts have always read it.
        prop(8, "ПодлюченияОбработчиков", cbList), prop(9, "ЗаглавноеСоответствие", imParity)}},
      {"СоответствиеДокументов",
       imDocsParity,
       imParity,
       {prop(10, "Имя", S), prop(20, "АлиасПриемника", S), prop(30, "АлиасИсточника", S)}},
      {"СоответствиеОбластейДокументов",
       imDocAreaParity,
       imParity,
       {prop(10, "ИДЗаголовка", I), prop(20, "ПутьВПриемнике", S), prop(30, "ПутьВИсточнике", S),
        prop(40, "ЗаменительИсточника", S), prop(50, "ФильтрИсточника", S)}},
      {"СоответствиеПолей",
       imFieldsMapping,
       -1,
       {prop(1, "ИД", I), prop(2, "ИДСоответствия", I), prop(3, "ПолеПриемника", S), prop(4, "Значение", S),
        prop(5, "Ключ", I)}},
  };
  // The table is built at the first call and lives until the program ends, so callers may keep the
  // reference.
  return d;
}

void TImportImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, ImportDeclaration()); }

// Answers the members common to all parities. InvokeMethod comes here for the code imParity, and
// the two derived parity types arrive through GetResult with that same code. The ids run from 1 to
// 9 without 5, which the table does not declare either.
bool TImportImpl::parity(IDravoCallContext& c, int id) {
  Ptr<IParityDef> p = selfImportModule<IParityDef>(c, "IParityDef");
  switch (id) {
    case 1: c.SetValueInteger(p->Get_ID()); return true;
    case 2: c.SetValueInteger(p->Get_AllowUpdate()); return true;
    case 3: c.SetValueInteger(p->Get_AllowInsert()); return true;
    case 4: c.SetValueString(p->Get_SourceFilter()); return true;
    case 6: c.SetValue(objectImportModule(p->GetFieldsMapping())); return true;
    case 7: c.SetValue(objectImportModule(p->GetChildParity())); return true;
    case 8: c.SetValue(objectImportModule(p->GetConnections())); return true;
    case 9: c.SetValue(objectImportModule(p->Get_CaptionParity())); return true;
    default: return false;
  }
}

// False means that the type or the id is not known here. A result goes into the context;
// "ДобавитьСущность" sets none and just returns true.
bool TImportImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int argCount) {
  // Type code 0 stands for the module's global names. Their one member, id 1, makes a new helper
  // at every read.
  if (typeCode == 0) {
    if (id != 1) return false;
    c.SetValue(Variant(Ptr<IInterface>(static_cast<IImportHelper*>(Make<TImportHelper>().get()))));
    return true;
  }
  // The test relies on the codes being consecutive, from 1210 for the first to 1217 for the last.
  // A type added after imFieldsMapping would be refused here until the upper bound is moved.
  if (typeCode < imDenormalizedEntity || typeCode > imFieldsMapping) return false;
  CheckObjectExist(c, id, typeCode);
  switch (typeCode) {
    case imDenormalizedEntity: {
      if (id != 1) {
        // The entity's own members are CoreBase's "Сущность".
        Ptr<IDravoModule> core(Make<TMainImpl>());
        // The id goes on unchanged and only the type code becomes cbEntity; the other module finds
        // the object in the same context.
        return core->GetResult(c, id, cbEntity, argCount);
      }
      Ptr<IDenormalizedEntity> e = selfImportModule<IDenormalizedEntity>(c, "IDenormalizedEntity");
      Ptr<IInterface> layerArg = c.ParamAsInterface(1);
      // A script passes its adapter of a layer, which UnwrapLayer turns into the inner layer. An
      // empty argument, or an object that is no layer, becomes null, and Append raises for it.
      e->Append(c.ParamAsString(0), layerArg ? vz::UnwrapLayer(layerArg.get()) : nullptr);
      return true;
    }
    case imHelper: {
      Ptr<IImportHelper> h = selfImportModule<IImportHelper>(c, "IImportHelper");
      switch (id) {
        case 1: c.SetValue(objectImportModule(h->CreateDenormalizedEntity())); return true;
        case 2: c.SetValue(objectImportModule(h->GetImportSchemes())); return true;
        case 3: c.SetValue(objectImportModule(h->GetImportSchemeByName(c.ParamAsString(0)))); return true;
        case 4: c.SetValue(objectImportModule(h->GetDocsParities())); return true;
        case 5: c.SetValue(objectImportModule(h->GetDocsParityByName(c.ParamAsString(0)))); return true;
        default: return false;
      }
    }
    case imScheme: {
      Ptr<IImportSchemeDef> s = selfImportModule<IImportSchemeDef>(c, "IImportSchemeDef");
      switch (id) {
        case 1: c.SetValueInteger(s->Get_ID()); return true;
        case 2: c.SetValueString(s->Get_Name()); return true;
        case 3: c.SetValue(objectImportModule(s->GetParities())); return true;
        case 4: c.SetValue(objectImportModule(s->GetParitiesInSchemes())); return true;
        default: return false;
      }
    }
    case imParityInScheme: {
      Ptr<IParityInSchemeDef> p = selfImportModule<IParityInSchemeDef>(c, "IParityInSchemeDef");
      switch (id) {
        case 1: c.SetValueInteger(p->Get_ID()); return true;
        case 2: c.SetValueInteger(p->Get_ParityID()); return true;
        case 3: c.SetValueString(p->Get_ParityName()); return true;
        case 4: c.SetValueInteger(p->Get_AllowUpdate()); return true;
        case 5: c.SetValueInteger(p->Get_AllowInsert()); return true;
        case 6: c.SetValueInteger(p->Get_Order()); return true;
        case 7: c.SetValue(objectImportModule(p->GetParity())); return true;
        default: return false;
      }
    }
    case imParity: return parity(c, id);
    // The object's own ids start at 10, above the 1 to 9 of the base type, so one number cannot
    // mean two members. Id 10 is answered here; id 4 falls to the default branch, comes back with
    // the code imParity and ends in parity, which asks the same object for IParityDef.
    case imDocsParity: {
      Ptr<IDocsParityDef> p = selfImportModule<IDocsParityDef>(c, "IDocsParityDef");
      switch (id) {
        case 10: c.SetValueString(p->Get_Name()); return true;
        case 20: c.SetValueString(p->Get_AncestorAlias()); return true;
        case 30: c.SetValueString(p->Get_SourceAlias()); return true;
        default: {
          // The members of "Соответствие", answered by a fresh module.
          Ptr<IDravoModule> fresh(Make<TImportImpl>());
          return fresh->GetResult(c, id, imParity, argCount);
        }
      }
    }
    case imDocAreaParity: {
      Ptr<IDocAreaParityDef> p = selfImportModule<IDocAreaParityDef>(c, "IDocAreaParityDef");
      switch (id) {
        case 10: c.SetValueInteger(p->Get_CaptionID()); return true;
        case 20: c.SetValueString(p->Get_AncestorPath()); return true;
        case 30: c.SetValueString(p->Get_SourcePath()); return true;
        case 40: c.SetValueString(p->Get_SubSourceAlias()); return true;
        // Id 50 and the base type's id 4 carry the same script name, and both call
        // Get_SourceFilter, here through IDocAreaParityDef.
        case 50: c.SetValueString(p->Get_SourceFilter()); return true;
        default: {
          Ptr<IDravoModule> fresh(Make<TImportImpl>());
          return fresh->GetResult(c, id, imParity, argCount);
        }
      }
    }
    case imFieldsMapping: {
      Ptr<IFieldsMappingDef> f = selfImportModule<IFieldsMappingDef>(c, "IFieldsMappingDef");
      switch (id) {
        case 1: c.SetValueInteger(f->Get_ID()); return true;
        case 2: c.SetValueInteger(f->Get_ParityID()); return true;
        case 3: c.SetValueString(f->Get_AnceptorField()); return true;
        case 4: c.SetValueString(f->Get_Value()); return true;
        // The table declares this member as an integer, so the flag is given as 1 or 0.
        case 5: c.SetValueInteger(f->Get_Key() ? 1 : 0); return true;
        default: return false;
      }
    }
    default: return false;
  }
}

// Finds the type code by trying the interfaces in turn, and the order matters. Document parities
// and area parities answer the members of IParityDef too, so they have to be tested before it;
// otherwise they would be reported as imParity and lose their own members. Null and unknown
// objects give 0.
int TImportImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  if (dynamic_cast<IDenormalizedEntity*>(object)) return imDenormalizedEntity;
  if (dynamic_cast<IImportHelper*>(object)) return imHelper;
  if (dynamic_cast<IImportSchemeDef*>(object)) return imScheme;
  if (dynamic_cast<IParityInSchemeDef*>(object)) return imParityInScheme;
  if (dynamic_cast<IDocsParityDef*>(object)) return imDocsParity;
  if (dynamic_cast<IDocAreaParityDef*>(object)) return imDocAreaParity;
  if (dynamic_cast<IParityDef*>(object)) return imParity;
  if (dynamic_cast<IFieldsMappingDef*>(object)) return imFieldsMapping;
  return 0;
}

// Registers the module twice: as a class found by its GUID and, under the name "Import", for the
// script executors. Each creation makes a new TImportImpl, so no state is shared between them.
void RegisterImportModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Import";
  c.clsid = kClsidImport;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TImportImpl>().get())); };
  // The description is moved into the registry, so c must not be read after this line.
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("Import", [] { return Ptr<IDravoModule>(Make<TImportImpl>()); });
}

}  // namespace vt
