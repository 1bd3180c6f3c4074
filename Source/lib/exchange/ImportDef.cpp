/*
 * Presents the records of the import layers as typed objects and lets schemes and document
 * parities be found by name through the object factory. Getters and setters go straight to the
 * record's attributes, so the record holds the state. A scheme reads its entries, an entry
 * resolves to a document parity by identifier, and a parity reads its field mappings, connections
 * and child areas as detail records. These links go through the entity manager of the asking
 * record, while searches by name use the manager registered with the object factory. The module
 * routine registers the list classes and then the two factories.
 */
#include "lib/exchange/ImportDef.h"

#include <algorithm>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDef.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kNameColumn = "Название";

void SetText(IEntity* record, const char* column, const std::string& v) {
  record->Set_AttributeValue(column, Variant(v));
}
void SetInt(IEntity* record, const char* column, int v) { record->Set_AttributeValue(column, Variant(v)); }

// The record of the alias whose "ИД" holds the identifier, as interface T;
// nil when there is none.
template <class T>
Ptr<T> RecordByID(TRecordAdapter* from, const char* alias, int id) {
  // The manager comes from the asking record, not from the object factory. No manager, no list and
  // no matching record all end in nil, which the callers turn into an exception or a second
  // search.
  Ptr<ILayersEntityManager> m = ManagerOfRecord(from);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
  Ptr<IEntity> found;
  if (!list || !list->FindEntity("ИД", {Variant(id)}, found)) return nullptr;
  return Query<T>(found);
}

// Nil when the store has no such layer: asking the entity manager for it
// would make the layer through the object factory, which asks this factory
// again.
Ptr<ILayerEntityListEx> NamedManagerList(const std::string& alias) {
  // The check has to stay ahead of the request to the object factory below; in the other order the
  // question would come back here before the layer is known to be absent.
  if (!SystemLayerExists(alias)) return nullptr;
  Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  return m ? m->GetEntities(alias) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Schemes.

int TImportSchemeDef::Get_ID() { return RecordInt(this, "ИД"); }
void TImportSchemeDef::Set_ID(int v) { SetInt(this, "ИД", v); }
std::string TImportSchemeDef::Get_Name() { return RecordText(this, kNameColumn); }
void TImportSchemeDef::Set_Name(const std::string& v) { SetText(this, kNameColumn, v); }

// Answers a new list sorted by "Порядок", which sets the order of the calls in the generated
// script. When the detail read gives nothing, the list is empty rather than nil.
Ptr<IList> TImportSchemeDef::GetParitiesInSchemes() {
  Ptr<IList> found = ReadDetailOfRecord(this, kParitiesInSchemeAlias, "ИДЗаголовка");
  // The list is kept in the order of "Порядок"; entries of equal order
  // keep the list's order.
  std::vector<Ptr<IParityInSchemeDef>> entries;
  for (int i = 0; found && i < found->Count(); ++i)
    if (auto e = found->Get(i).AsItf<IParityInSchemeDef>()) entries.push_back(e);
  // Stability matters for equal values: entries A, B, C with the orders 20, 10, 20 come out as B,
  // A, C. With an ordinary sort A and C could change places.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Ptr<IParityInSchemeDef>& a, const Ptr<IParityInSchemeDef>& b) {
                     return a->Get_Order() < b->Get_Order();
                   });
  auto out = Make<TArrayList>();
  for (const auto& e : entries) out->Add(Variant(Ptr<IInterface>(e)));
  return Ptr<IList>(out);
}

// One parity per entry, in the sorted order; a parity entered twice is answered twice. An entry
// whose identifier leads nowhere raises in GetParity, so the caller gets no shortened list.
Ptr<IList> TImportSchemeDef::GetParities() {
  Ptr<IList> entries = GetParitiesInSchemes();
  auto out = Make<TArrayList>();
  for (int i = 0; i < entries->Count(); ++i)
    if (auto e = entries->Get(i).AsItf<IParityInSchemeDef>()) out->Add(Variant(Ptr<IInterface>(e->GetParity())));
  return Ptr<IList>(out);
}

// ---------------------------------------------------------------------------
// Entries of schemes.

int TParityInSchemeDef::Get_ID() { return RecordInt(this, "ИД"); }
void TParityInSchemeDef::Set_ID(int v) { SetInt(this, "ИД", v); }
// This identifier is the link to the parity. "ИмяСоответствия" is separate text that GetParity
// does not consult, so changing one does not change the other.
int TParityInSchemeDef::Get_ParityID() { return RecordInt(this, "ИДСоответствия"); }
void TParityInSchemeDef::Set_ParityID(int v) { SetInt(this, "ИДСоответствия", v); }
std::string TParityInSchemeDef::Get_ParityName() { return RecordText(this, "ИмяСоответствия"); }
void TParityInSchemeDef::Set_ParityName(const std::string& v) { SetText(this, "ИмяСоответствия", v); }
// The entry has its own update and insert settings, beside the columns of the same names in the
// parity. Neither getter combines the two; that is left to the caller.
int TParityInSchemeDef::Get_AllowUpdate() { return RecordInt(this, "ОбновлениеРазрешено"); }
void TParityInSchemeDef::Set_AllowUpdate(int v) { SetInt(this, "ОбновлениеРазрешено", v); }
int TParityInSchemeDef::Get_AllowInsert() { return RecordInt(this, "ВставкаРазрешена"); }
void TParityInSchemeDef::Set_AllowInsert(int v) { SetInt(this, "ВставкаРазрешена", v); }
int TParityInSchemeDef::Get_Order() { return RecordInt(this, "Порядок"); }
void TParityInSchemeDef::Set_Order(int v) { SetInt(this, "Порядок", v); }

Ptr<IDocsParityDef> TParityInSchemeDef::GetParity() {
  // Read once, so the message names the very identifier that was searched for.
  const int id = Get_ParityID();
  Ptr<IDocsParityDef> parity = RecordByID<IDocsParityDef>(this, kDocsParitiesAlias, id);
  if (!parity) throw EBaseException(this, "GetParity", "Невозможно найти соответствие ID=" + std::to_string(id));
  return parity;
}

void TParityInSchemeDefList::InitSectors(const std::string& alias) {
  TImportDefList<TParityInSchemeDef>::InitSectors(alias);
  // Puts the layer's own set in the order of "Порядок". GetParitiesInSchemes does not rely on this
  // and sorts what it has read.
  DataSet()->SetIndexFieldNames("Порядок");
}

// ---------------------------------------------------------------------------
// Parities.

int TParityDefBase::Get_ID() { return RecordInt(this, "ИД"); }
void TParityDefBase::Set_ID(int v) { SetInt(this, "ИД", v); }
int TParityDefBase::Get_AllowUpdate() { return RecordInt(this, "ОбновлениеРазрешено"); }
void TParityDefBase::Set_AllowUpdate(int v) { SetInt(this, "ОбновлениеРазрешено", v); }
int TParityDefBase::Get_AllowInsert() { return RecordInt(this, "ВставкаРазрешена"); }
void TParityDefBase::Set_AllowInsert(int v) { SetInt(this, "ВставкаРазрешена", v); }
std::string TParityDefBase::Get_SourceFilter() { return RecordText(this, "ФильтрИсточника"); }
void TParityDefBase::Set_SourceFilter(const std::string& v) { SetText(this, "ФильтрИсточника", v); }

// The column naming the owner differs by layer: "ИДСоответствия" for field mappings, "ИДЗаголовка"
// for connections and "ИДГлавного" for areas. A wrong column here would tie the rows to another
// record.
Ptr<IList> TParityDefBase::GetFieldsMapping() { return ReadDetailOfRecord(this, kFieldsMappingAlias, "ИДСоответствия"); }
Ptr<IList> TParityDefBase::GetConnections() { return ReadDetailOfRecord(this, kHandlerConnectionsAlias, "ИДЗаголовка"); }
// Reads the direct children only. An area is a parity too, so its own areas are reached by asking
// it in turn; Get_CaptionParity goes the opposite way.
Ptr<IList> TParityDefBase::GetChildParity() { return ReadDetailOfRecord(this, kDocAreaParitiesAlias, "ИДГлавного"); }

std::string TDocsParityDef::Get_Name() { return RecordText(this, kNameColumn); }
void TDocsParityDef::Set_Name(const std::string& v) { SetText(this, kNameColumn, v); }
std::string TDocsParityDef::Get_AncestorAlias() { return RecordText(this, "АлиасПриемника"); }
void TDocsParityDef::Set_AncestorAlias(const std::string& v) { SetText(this, "АлиасПриемника", v); }
std::string TDocsParityDef::Get_SourceAlias() { return RecordText(this, "АлиасИсточника"); }
void TDocsParityDef::Set_SourceAlias(const std::string& v) { SetText(this, "АлиасИсточника", v); }

// An area owned by another area resolves to that area even when a document
// parity has the same identifier.
Ptr<IParityDef> TDocAreaParityDef::Get_CaptionParity() {
  const int id = Get_CaptionID();
  // With the identifier 7 in both layers the area is answered and the documents are not searched;
  // with 7 among the documents only, this search gives nil and the next one finds it.
  if (Ptr<IParityDef> area = RecordByID<IParityDef>(this, kDocAreaParitiesAlias, id)) return area;
  if (Ptr<IParityDef> doc = RecordByID<IParityDef>(this, kDocsParitiesAlias, id)) return doc;
  // An owner missing from both layers is an error, not nil, so callers may use the answer without
  // a check.
  throw EBaseException(this, "Get_CaptionParity", "Невозможно найти заглавное соответствие");
}

int TDocAreaParityDef::Get_CaptionID() { return RecordInt(this, "ИДГлавного"); }
void TDocAreaParityDef::Set_CaptionID(int v) { SetInt(this, "ИДГлавного", v); }
std::string TDocAreaParityDef::Get_AncestorPath() { return RecordText(this, "ПутьВПриемнике"); }
void TDocAreaParityDef::Set_AncestorPath(const std::string& v) { SetText(this, "ПутьВПриемнике", v); }
std::string TDocAreaParityDef::Get_SourcePath() { return RecordText(this, "ПутьВИсточнике"); }
void TDocAreaParityDef::Set_SourcePath(const std::string& v) { SetText(this, "ПутьВИсточнике", v); }
std::string TDocAreaParityDef::Get_SubSourceAlias() { return RecordText(this, "ИмяЗаменителяИсточника"); }
void TDocAreaParityDef::Set_SubSourceAlias(const std::string& v) { SetText(this, "ИмяЗаменителяИсточника", v); }

// ---------------------------------------------------------------------------
// Field mappings.

int TFieldsMappingDef::Get_ID() { return RecordInt(this, "ИД"); }
void TFieldsMappingDef::Set_ID(int v) { SetInt(this, "ИД", v); }
int TFieldsMappingDef::Get_ParityID() { return RecordInt(this, "ИДСоответствия"); }
void TFieldsMappingDef::Set_ParityID(int v) { SetInt(this, "ИДСоответствия", v); }
std::string TFieldsMappingDef::Get_AnceptorField() { return RecordText(this, "ПолеПриемника"); }
void TFieldsMappingDef::Set_AnceptorField(const std::string& v) { SetText(this, "ПолеПриемника", v); }
std::string TFieldsMappingDef::Get_Value() { return RecordText(this, "Значение"); }
void TFieldsMappingDef::Set_Value(const std::string& v) { SetText(this, "Значение", v); }

// A layer without the column and a cleared value both mean "not a key". Any number other than zero
// means a key, so 1 and -1 alike; values that are not numeric are left to VarToBoolean.
bool TFieldsMappingDef::Get_Key() {
  const Variant v = HasAttribute("Ключ") ? Get_AttributeValue("Ключ") : Variant();
  if (v.IsClear()) return false;
  if (v.IsNumeric()) return v.AsDouble() != 0;
  return VarToBoolean(v);
}

// ---------------------------------------------------------------------------
// Factories.

Ptr<IList> FindImportRecordsByName(const std::string& alias, const std::string& name) {
  // Collects all the matches, so a caller can tell one record from several; both generators insist
  // on a count of 1. A store without the layer gives an empty list, not nil.
  auto out = Make<TArrayList>();
  Ptr<ILayerEntityListEx> list = NamedManagerList(alias);
  for (int i = 0; list && i < list->Count(); ++i) {
    const Variant item = list->Get(i);
    Ptr<IEntity> e = item.AsItf<IEntity>();
    if (!e) continue;
    const Variant v = e->Get_AttributeValue(kNameColumn);
    // The comparison is exact, letter case included: "заказы" does not find "Заказы". FindRecord
    // compares with SameText instead. Records with a cleared name are passed over, even when the
    // name sought is empty.
    if (!v.IsClear() && v.AsString() == name) out->Add(item);
  }
  return Ptr<IList>(out);
}

Ptr<IEntity> TImportRecordFactory::FindRecord(const std::string& name) {
  // The factory's component class name serves as the alias of the layer, which lets one
  // implementation work for schemes and document parities.
  Ptr<ILayerEntityListEx> list = NamedManagerList(GetComponentClassName());
  for (int i = 0; list && i < list->Count(); ++i) {
    Ptr<IEntity> e = list->Get(i).AsItf<IEntity>();
    const Variant v = e ? e->Get_AttributeValue(kNameColumn) : Variant();
    // The first match wins, in the order of the list, so a later record of an equal name cannot be
    // reached through the factory.
    if (e && !v.IsClear() && SameText(v.AsString(), name)) return e;
  }
  return nullptr;
}

// Answers the record wrapped in a factory built around that one object, whereas CreateObject
// answers the record itself. A missing name raises here; CreateObject gives nil for it.
Ptr<IInterface> TImportRecordFactory::GetChild(const std::string& name) {
  Ptr<IEntity> found = FindRecord(name);
  if (!found) throw EBaseException(this, "GetChild", MissingWhat() + " под названием " + name + " отсутствует");
  return Ptr<IInterface>(Make<TSingletoneBasedFactory>(Ptr<IInterface>(found.get())).get());
}

bool TImportRecordFactory::ClassSupported(const std::string& className) {
  // Classes registered with the base factory are settled first, without touching the store.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // import layers supports nothing. Making the import layer asks the object
  // factory, and so this factory, again: a question asked while the list is
  // being made answers no instead of making the list over and over.
  thread_local bool looking = false;
  // The flag is one per thread and shared by all factories of this class: while the schemes are
  // being searched, a nested question to the document parities about a record is answered no as
  // well. Searches on other threads are not affected.
  if (looking) return false;
  looking = true;
  try {
    const bool found = static_cast<bool>(FindRecord(className));
    // The flag is cleared both after an answer and after a caught failure. Left set, it would make
    // each later question on this thread about a record come out as no.
    looking = false;
    return found;
  } catch (const std::exception&) {
    looking = false;
    return false;
  }
}

Ptr<IInterface> TImportRecordFactory::CreateObject(const std::string& className, IParamValues* params) {
  // The same precedence as in ClassSupported: a registered class hides a record of the same name.
  // The parameters matter to the registered class only, since a record already exists and is
  // answered as it is.
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<IEntity> found = FindRecord(className);
  return found ? Ptr<IInterface>(found.get()) : nullptr;
}

std::vector<std::string> TImportRecordFactory::GetSupportedClassNames() {
  // The base factory's names come first, then the records' names in the order of the list.
  // Repeated names are kept, although FindRecord would answer the first record for each of them.
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayerEntityListEx> list = NamedManagerList(GetComponentClassName());
  for (int i = 0; list && i < list->Count(); ++i)
    if (Ptr<IEntity> e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), kNameColumn));
  return names;
}

// ---------------------------------------------------------------------------

void InitModule_uImportDef() {
  // Ties the five aliases to the list classes of this module. The searches above depend on it:
  // they ask the records for interfaces such as IParityInSchemeDef, and pass over or report as
  // missing those that do not have them.
  RegisterEntityListClass<TImportSchemeDefList>(kImportSchemesAlias);
  RegisterEntityListClass<TParityInSchemeDefList>(kParitiesInSchemeAlias);
  RegisterEntityListClass<TFieldsMappingDefList>(kFieldsMappingAlias);
  RegisterEntityListClass<TDocAreaParityDefList>(kDocAreaParitiesAlias);
  RegisterEntityListClass<TDocsParityDefList>(kDocsParitiesAlias);
  // Registered after the list classes, so that a name asked of these factories finds the records'
  // classes already known.
  ObjectFactory().RegisterFactory(kImportSchemesFactoryName, Make<TImportSchemeFactory>(), kImportSchemesFactoryCaption);
  ObjectFactory().RegisterFactory(kDocsParityFactoryName, Make<TDocsParityFactory>(), kDocsParityFactoryCaption);
}

namespace {
// Hands the routine over during static initialisation, before main; the comma operator supplies
// the constant's value.
const bool kRoutineSetImportDef = (SetModuleInitRoutine("uImportDef", &InitModule_uImportDef), true);
}  // namespace

}  // namespace vt
