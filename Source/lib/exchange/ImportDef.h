#pragma once
// Import schemes: the entity lists and records of the five layers of
// "Платформа.Импорт" (ImportItf.h) and the factories "System.ImportSchemes"
// and "System.DocsParity", which hand out a scheme or a document parity by
// its "Название" (letter case ignored) as a single-instance factory.

#include <string>
#include <vector>

#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ImportItf.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

// ---------------------------------------------------------------------------
// Records.

class TImportSchemeDef : public TRecordAdapter, public virtual IImportSchemeDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  Ptr<IList> GetParities() override;
  Ptr<IList> GetParitiesInSchemes() override;
};

class TParityInSchemeDef : public TRecordAdapter, public virtual IParityInSchemeDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  int Get_ParityID() override;
  void Set_ParityID(int v) override;
  std::string Get_ParityName() override;
  void Set_ParityName(const std::string& v) override;
  int Get_AllowUpdate() override;
  void Set_AllowUpdate(int v) override;
  int Get_AllowInsert() override;
  void Set_AllowInsert(int v) override;
  int Get_Order() override;
  void Set_Order(int v) override;
  Ptr<IDocsParityDef> GetParity() override;
};

// The members both parity records read the same way.
class TParityDefBase : public TRecordAdapter, public virtual IParityDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  int Get_AllowUpdate() override;
  void Set_AllowUpdate(int v) override;
  int Get_AllowInsert() override;
  void Set_AllowInsert(int v) override;
  std::string Get_SourceFilter() override;
  void Set_SourceFilter(const std::string& v) override;
  Ptr<IList> GetFieldsMapping() override;
  Ptr<IList> GetConnections() override;
  Ptr<IList> GetChildParity() override;
};

class TDocsParityDef : public TParityDefBase, public virtual IDocsParityDef {
 public:
  using TParityDefBase::TParityDefBase;
  // Always nil: a document parity has no owner.
  Ptr<IParityDef> Get_CaptionParity() override { return nullptr; }
  std::string Get_Name() override;
  void Set_Name(const std::string& v) override;
  std::string Get_AncestorAlias() override;
  void Set_AncestorAlias(const std::string& v) override;
  std::string Get_SourceAlias() override;
  void Set_SourceAlias(const std::string& v) override;
};

class TDocAreaParityDef : public TParityDefBase, public virtual IDocAreaParityDef {
 public:
  using TParityDefBase::TParityDefBase;
  Ptr<IParityDef> Get_CaptionParity() override;
  std::string Get_SourceFilter() override { return TParityDefBase::Get_SourceFilter(); }
  void Set_SourceFilter(const std::string& v) override { TParityDefBase::Set_SourceFilter(v); }
  int Get_CaptionID() override;
  void Set_CaptionID(int v) override;
  std::string Get_AncestorPath() override;
  void Set_AncestorPath(const std::string& v) override;
  std::string Get_SourcePath() override;
  void Set_SourcePath(const std::string& v) override;
  std::string Get_SubSourceAlias() override;
  void Set_SubSourceAlias(const std::string& v) override;
};

class TFieldsMappingDef : public TRecordAdapter, public virtual IFieldsMappingDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  void Set_ID(int v) override;
  int Get_ParityID() override;
  void Set_ParityID(int v) override;
  std::string Get_AnceptorField() override;
  void Set_AnceptorField(const std::string& v) override;
  std::string Get_Value() override;
  void Set_Value(const std::string& v) override;
  bool Get_Key() override;
};

// ---------------------------------------------------------------------------
// Lists: indexed by "ИД"; the entries of schemes are ordered by "Порядок".

template <class R>
class TImportDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Ptr<IEntity>(Make<R>(this, buffer)); }
};

using TImportSchemeDefList = TImportDefList<TImportSchemeDef>;
using TDocsParityDefList = TImportDefList<TDocsParityDef>;
using TDocAreaParityDefList = TImportDefList<TDocAreaParityDef>;
using TFieldsMappingDefList = TImportDefList<TFieldsMappingDef>;

class TParityInSchemeDefList : public TImportDefList<TParityInSchemeDef> {
 public:
  using TImportDefList<TParityInSchemeDef>::TImportDefList;

 protected:
  void InitSectors(const std::string& alias) override;
};

// ---------------------------------------------------------------------------
// Factories.

// The records of a layer handed out by "Название" (letter case ignored).
class TImportRecordFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  // A single-instance factory over the first record of the name; raises
  // "<what> под названием <name> отсутствует" when none.
  Ptr<IInterface> GetChild(const std::string& name) override;
  // A record's name is a class of the factory, as the names registered in
  // it: the object factory hands out the first record of that name.
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // The names registered in the factory, then every record's "Название" in
  // list order.
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentNameAttribute() override { return "Название"; }

 protected:
  // The beginning of the message of a missing name.
  virtual std::string MissingWhat() = 0;

 private:
  // The first record of the name (letter case ignored), nil when none.
  Ptr<IEntity> FindRecord(const std::string& name);
};

class TImportSchemeFactory : public TImportRecordFactory {
 public:
  std::string GetComponentClassName() override { return kImportSchemesAlias; }

 protected:
  std::string MissingWhat() override { return "Схема импорта"; }
};

class TDocsParityFactory : public TImportRecordFactory {
 public:
  std::string GetComponentClassName() override { return kDocsParitiesAlias; }

 protected:
  std::string MissingWhat() override { return "Соответствие документов"; }
};

// The records of a layer of the import namespace whose "Название" equals
// the name exactly (compared as values, never through a filter text), from
// the process's "LayersEntityManager".
Ptr<IList> FindImportRecordsByName(const std::string& alias, const std::string& name);

void InitModule_uImportDef();

}  // namespace vt
