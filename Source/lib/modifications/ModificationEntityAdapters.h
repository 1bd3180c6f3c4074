#pragma once
// Metadata of amendment operations (uModificationEntityAdapters): operation
// types, the bindings of a type to the layers it amends (with the layer of
// the operation's content rows), and named parameters per binding (the key
// and sum mappings). Element types of law-document texts and their
// subordination (uDocItemTypeDef). All are entity lists registered in
// "Vozadi.EntityListFactory" under the aliases of their system layers.

#include <string>

#include "lib/foundation/EntityLists.h"

namespace vt {

inline constexpr const char* kOperationTypesAlias = "Платформа.Поправки.Операции.Типы";
inline constexpr const char* kBindToLayerAlias = "Платформа.Поправки.Операции.ПривязкаКСлоям";
inline constexpr const char* kBindParamsAlias = "Платформа.Поправки.Операции.ПараметрыПоСлоям";
inline constexpr const char* kDocItemTypesAlias = "Закон.ТекстыДокументов.ТипыЭлементов";
inline constexpr const char* kDocItemRelationsAlias = "Закон.ТекстыДокументов.ТипыЭлементовПодчиненность";

class TOperationTypesMetaRec : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetCode();
  std::string GetName();
  std::string GetControllerAlias();
  int GetIncrementable();
  int GetInfoOperation();
  // The bindings whose "ТипОперации" is this type's "Код".
  Ptr<IList> GetBindToLayerDetail();
  void SetCode(int v);
  void SetName(const std::string& v);
  void SetControllerAlias(const std::string& v);
  void SetIncrementable(int v);
  void SetInfoOperation(int v);
};

class TBindToLayerMetaRec : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetRecordID();
  int GetOperationType();
  std::string GetLayerAlias();
  std::string GetDescLayerAlias();
  // The parameters whose "Привязка_КодЗаписи" is this binding's "КодЗаписи".
  Ptr<IList> GetParamsDetail();
  void SetRecordID(int v);
  void SetOperationType(int v);
  void SetLayerAlias(const std::string& v);
  void SetDescLayerAlias(const std::string& v);
};

class TBindParamsMetaRec : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  int GetBindId();
  int GetOperationType();
  std::string GetLayerAlias();
  std::string GetParamName();
  std::string GetParamValue();
  void SetBindId(int v);
  void SetOperationType(int v);
  void SetLayerAlias(const std::string& v);
  void SetParamName(const std::string& v);
  void SetParamValue(const std::string& v);
};

class TDocItemTypeDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Name();
  void Set_Name(const std::string& v);
};

class TDocItemTypeRelationsDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  // The element type whose ИД the column holds; nil for a null column. The
  // record found is kept until the framework reports it no longer valid.
  Ptr<TDocItemTypeDef> Get_ParentType();
  Ptr<TDocItemTypeDef> Get_ChildType();
  // Not implemented: the relation changes through its columns.
  void Set_ParentType(const Ptr<TDocItemTypeDef>& v);
  void Set_ChildType(const Ptr<TDocItemTypeDef>& v);
  // Lookups made in the type list (for diagnostics and tests).
  int Lookups() const { return lookups_; }

 private:
  Ptr<TDocItemTypeDef> TypeOf(const char* column, Ptr<TDocItemTypeDef>& cache);
  Ptr<TDocItemTypeDef> parent_, child_;
  int lookups_ = 0;
};

void InitModule_uModificationEntityAdapters();
void InitModule_uDocItemTypeDef();

}  // namespace vt
