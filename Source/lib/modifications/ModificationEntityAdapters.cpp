// The entity lists of operation metadata and of element types of law texts.

#include "lib/modifications/ModificationEntityAdapters.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

// Gives typed access to the rows of five system layers. The record classes turn each getter and
// setter into a read or write of one named column, and the two helpers here make a null column
// read as 0 or as empty text. TMetaRecList creates the records for a list and checks that the
// columns they rely on exist. The two InitModule routines tie each list class to its layer alias,
// and a constant initialised at load time hands those routines to the module registry. Details and
// type lookups then reach other lists through the same aliases.
int EntityAdaptersInt(TRecordAdapter& r, const char* name) {
  const Variant v = r.Get_AttributeValue(name);
  return v.IsClear() ? 0 : v.AsInt();
}
std::string EntityAdaptersText(TRecordAdapter& r, const char* name) {
  const Variant v = r.Get_AttributeValue(name);
  return v.IsClear() ? std::string() : v.AsString();
}

// A list whose columns must all be present in its layer (checked once).
template <class R, class Base>
class TMetaRecList : public Base {
 public:
  using Base::Base;

 protected:
  // R is one of the local structs below, which add only kColumns to a public record class. The
  // object can therefore still be queried as that public class, as TypeOf does with
  // TDocItemTypeDef.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Ptr<IEntity>(Make<R>(this, buffer)); }
  // The base runs first and the dataset is asked for only afterwards. A null or inactive dataset
  // passes unchecked; on an active one the first absent column raises an error that names the
  // layer alias and the column.
  void InitSectors(const std::string& alias) override {
    Base::InitSectors(alias);
    // DataSet comes from a template-dependent base, so the this-> is needed for the name to be
    // found.
    if (TStaticSet* ds = this->DataSet())
      for (const char* c : R::kColumns)
        if (ds->Active() && !ds->FindField(c))
          throw EBaseException(alias, "InitSectors", std::string("нет поля \"") + c + "\"");
  }
};

}  // namespace

// ---- operation types ---------------------------------------------------------

int TOperationTypesMetaRec::GetCode() { return EntityAdaptersInt(*this, "Код"); }
// This column has the Latin name "Name", unlike its Russian neighbours; element types keep their
// name in "Наименование" instead.
std::string TOperationTypesMetaRec::GetName() { return EntityAdaptersText(*this, "Name"); }
std::string TOperationTypesMetaRec::GetControllerAlias() { return EntityAdaptersText(*this, "Обработчик"); }
// A null column and a stored 0 look the same to the caller.
int TOperationTypesMetaRec::GetIncrementable() { return EntityAdaptersInt(*this, "Инкрементность"); }
int TOperationTypesMetaRec::GetInfoOperation() { return EntityAdaptersInt(*this, "ИнформационнаяОперация"); }
// The key travels as text: a "Код" of 7 selects the bindings whose "ТипОперации" is 7. A null code
// is passed on as empty text, not as 0.
Ptr<IList> TOperationTypesMetaRec::GetBindToLayerDetail() {
  return GetDetail(kBindToLayerAlias, "ТипОперации", EntityAdaptersText(*this, "Код"));
}
// The setters store a real value, never null. Copying a record through getter and setter thus
// turns a null number into 0 and a null text into an empty one.
void TOperationTypesMetaRec::SetCode(int v) { Set_AttributeValue("Код", Variant(v)); }
void TOperationTypesMetaRec::SetName(const std::string& v) { Set_AttributeValue("Name", Variant(v)); }
void TOperationTypesMetaRec::SetControllerAlias(const std::string& v) { Set_AttributeValue("Обработчик", Variant(v)); }
void TOperationTypesMetaRec::SetIncrementable(int v) { Set_AttributeValue("Инкрементность", Variant(v)); }
void TOperationTypesMetaRec::SetInfoOperation(int v) { Set_AttributeValue("ИнформационнаяОперация", Variant(v)); }

// ---- bindings ------------------------------------------------------------------

int TBindToLayerMetaRec::GetRecordID() { return EntityAdaptersInt(*this, "КодЗаписи"); }
int TBindToLayerMetaRec::GetOperationType() { return EntityAdaptersInt(*this, "ТипОперации"); }
std::string TBindToLayerMetaRec::GetLayerAlias() { return EntityAdaptersText(*this, "АлиасСлоя"); }
std::string TBindToLayerMetaRec::GetDescLayerAlias() { return EntityAdaptersText(*this, "СлойОписания"); }
// Parameters hang on the binding's own record number and not on the operation type, so two
// bindings of one type keep separate parameter sets.
Ptr<IList> TBindToLayerMetaRec::GetParamsDetail() {
  return GetDetail(kBindParamsAlias, "Привязка_КодЗаписи", EntityAdaptersText(*this, "КодЗаписи"));
}
void TBindToLayerMetaRec::SetRecordID(int v) { Set_AttributeValue("КодЗаписи", Variant(v)); }
void TBindToLayerMetaRec::SetOperationType(int v) { Set_AttributeValue("ТипОперации", Variant(v)); }
void TBindToLayerMetaRec::SetLayerAlias(const std::string& v) { Set_AttributeValue("АлиасСлоя", Variant(v)); }
void TBindToLayerMetaRec::SetDescLayerAlias(const std::string& v) { Set_AttributeValue("СлойОписания", Variant(v)); }

// ---- parameters of bindings ------------------------------------------------------

int TBindParamsMetaRec::GetBindId() { return EntityAdaptersInt(*this, "Привязка_КодЗаписи"); }
int TBindParamsMetaRec::GetOperationType() { return EntityAdaptersInt(*this, "Привязка_ТипОперации"); }
std::string TBindParamsMetaRec::GetLayerAlias() { return EntityAdaptersText(*this, "Привязка_АлиасСлоя"); }
std::string TBindParamsMetaRec::GetParamName() { return EntityAdaptersText(*this, "ИмяПараметра"); }
std::string TBindParamsMetaRec::GetParamValue() { return EntityAdaptersText(*this, "ЗначениеПараметра"); }
// GetParamsDetail selects by this column, so changing it moves the parameter to another binding.
// The type and alias columns beside it are written separately and do not follow.
void TBindParamsMetaRec::SetBindId(int v) { Set_AttributeValue("Привязка_КодЗаписи", Variant(v)); }
void TBindParamsMetaRec::SetOperationType(int v) { Set_AttributeValue("Привязка_ТипОперации", Variant(v)); }
void TBindParamsMetaRec::SetLayerAlias(const std::string& v) { Set_AttributeValue("Привязка_АлиасСлоя", Variant(v)); }
void TBindParamsMetaRec::SetParamName(const std::string& v) { Set_AttributeValue("ИмяПараметра", Variant(v)); }
void TBindParamsMetaRec::SetParamValue(const std::string& v) { Set_AttributeValue("ЗначениеПараметра", Variant(v)); }

// ---- element types of law texts ---------------------------------------------------

std::string TDocItemTypeDef::Get_Name() { return EntityAdaptersText(*this, "Наименование"); }
void TDocItemTypeDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }

// The cache argument is a reference to parent_ or child_, so both dropping and filling it change
// the record's own member. Every path that finds no type returns null instead of throwing.
Ptr<TDocItemTypeDef> TDocItemTypeRelationsDef::TypeOf(const char* column, Ptr<TDocItemTypeDef>& cache) {
  if (cache && !CheckEntityState(Ptr<IInterface>(cache))) cache = nullptr;
  if (cache) return cache;
  const Variant v = Get_AttributeValue(column);
  // A null column is answered before the counter moves, so it never counts as a lookup.
  if (v.IsClear()) return nullptr;
  // Counted before the search, so a failed one counts too. Failures are not cached: two calls for
  // an ID absent from the list add 2, while two calls for a found and still valid type add 1.
  ++lookups_;
  Ptr<ILayerEntityListEx> types = SystemEntityList(kDocItemTypesAlias);
  Ptr<IEntity> found;
  // The key is a list holding one value, the ID just read. A missing list, no match and an empty
  // result all end as null.
  if (!types || !types->FindByKey({v}, found) || !found) return nullptr;
  cache = Query<TDocItemTypeDef>(found);
  return cache;
}
// Each side has its own cache, so reading the parent type never displaces the child type.
Ptr<TDocItemTypeDef> TDocItemTypeRelationsDef::Get_ParentType() { return TypeOf("ИДЗаглавногоЭлемента", parent_); }
Ptr<TDocItemTypeDef> TDocItemTypeRelationsDef::Get_ChildType() { return TypeOf("ИДПодчиненногоЭлемента", child_); }
// Throws before touching anything, so the columns and the cached types stay as they were.
void TDocItemTypeRelationsDef::Set_ParentType(const Ptr<TDocItemTypeDef>&) {
  throw ENotImplemented("TDocItemTypeRelationsDef", "Set_ParentType", "метод не реализован");
}
void TDocItemTypeRelationsDef::Set_ChildType(const Ptr<TDocItemTypeDef>&) {
  throw ENotImplemented("TDocItemTypeRelationsDef", "Set_ChildType", "метод не реализован");
}

namespace {

// kColumns has to name every column the getters of the base class read; a getter added there needs
// its column added here, or InitSectors will not check it.
struct TOperationTypesRec : TOperationTypesMetaRec {
  using TOperationTypesMetaRec::TOperationTypesMetaRec;
  static constexpr const char* kColumns[] = {"Код", "Name", "Обработчик", "Инкрементность", "ИнформационнаяОперация"};
};
struct TBindToLayerRec : TBindToLayerMetaRec {
  using TBindToLayerMetaRec::TBindToLayerMetaRec;
  static constexpr const char* kColumns[] = {"КодЗаписи", "ТипОперации", "АлиасСлоя", "СлойОписания"};
};
struct TBindParamsRec : TBindParamsMetaRec {
  using TBindParamsMetaRec::TBindParamsMetaRec;
  static constexpr const char* kColumns[] = {"Привязка_КодЗаписи", "Привязка_ТипОперации", "Привязка_АлиасСлоя",
                                             "ИмяПараметра", "ЗначениеПараметра"};
};
// Only the name column is checked here; the ID that TypeOf searches by is not part of this list.
struct TDocItemTypeRec : TDocItemTypeDef {
  using TDocItemTypeDef::TDocItemTypeDef;
  static constexpr const char* kColumns[] = {"Наименование"};
};
struct TDocItemRelationsRec : TDocItemTypeRelationsDef {
  using TDocItemTypeRelationsDef::TDocItemTypeRelationsDef;
  static constexpr const char* kColumns[] = {"ИДЗаглавногоЭлемента", "ИДПодчиненногоЭлемента"};
};

}  // namespace

class TOperationTypesMetaRecList : public TMetaRecList<TOperationTypesRec, TLayerEntityList> {
  using TMetaRecList::TMetaRecList;
};
class TBindToLayerMetaRecList : public TMetaRecList<TBindToLayerRec, TLayerEntityList> {
  using TMetaRecList::TMetaRecList;
};
class TBindParamsMetaRecList : public TMetaRecList<TBindParamsRec, TLayerEntityList> {
  using TMetaRecList::TMetaRecList;
};
// TypeOf searches this list by a single ID, and both element-type lists use the ID-indexed base,
// unlike the three operation lists above.
class TDocItemTypeDefList : public TMetaRecList<TDocItemTypeRec, TIDIndexedLayerEntityList> {
  using TMetaRecList::TMetaRecList;
};
class TDocItemTypeRelationsDefList : public TMetaRecList<TDocItemRelationsRec, TIDIndexedLayerEntityList> {
  using TMetaRecList::TMetaRecList;
};

// GetBindToLayerDetail and GetParamsDetail ask for their details under these same alias constants,
// so a list must stay registered under the constant its callers use.
void InitModule_uModificationEntityAdapters() {
  RegisterEntityListClass<TOperationTypesMetaRecList>(kOperationTypesAlias);
  RegisterEntityListClass<TBindToLayerMetaRecList>(kBindToLayerAlias);
  RegisterEntityListClass<TBindParamsMetaRecList>(kBindParamsAlias);
}

void InitModule_uDocItemTypeDef() {
  RegisterEntityListClass<TDocItemTypeDefList>(kDocItemTypesAlias);
  RegisterEntityListClass<TDocItemTypeRelationsDefList>(kDocItemRelationsAlias);
}

namespace {
// The comma expression runs both calls during static initialisation and yields true; the constant
// exists only for that effect. The routines are passed by address here, not called.
const bool kRoutineSetModificationEntityAdapters =
    (SetModuleInitRoutine("uModificationEntityAdapters", &InitModule_uModificationEntityAdapters),
     SetModuleInitRoutine("uDocItemTypeDef", &InitModule_uDocItemTypeDef), true);
}  // namespace

}  // namespace vt
