#pragma once
// Layer registers and layer-description entities: three system layers read
// as entities.
//
// "Платформа.Слои.ОписанияСлоев" (TLayersHandbookLCDefList): one record per
//   layer (name, alias) with the handlers and aspects to connect to it.
// "Платформа.Слои.Регистры.Регистры" (TLayerRegisterDefList): accounting
//   registers kept in a storage layer and summed over dimensions, with
//   their states and import schemes.
// "Платформа.Слои.Регистры.СхемыИмпорта" (TLayerRegisterImportDefList):
//   import schemes of registers with their state translation and their
//   ordered detail operations.
//
// The layer module's registration routine registers the three lists
// (InitModule_uLayerDef).

#include <map>
#include <string>
#include <vector>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"

namespace vt {

inline constexpr const char* kLayersHandbookDefAlias = "Платформа.Слои.ОписанияСлоев";
inline constexpr const char* kLayerRegistersAlias = "Платформа.Слои.Регистры.Регистры";
inline constexpr const char* kLayerRegisterImportsAlias = "Платформа.Слои.Регистры.СхемыИмпорта";
inline constexpr const char* kLayerRegisterDimensionsAlias = "Платформа.Слои.Регистры.Измерения";
inline constexpr const char* kLayerRegisterStatesAlias = "Платформа.Слои.Регистры.Состояния";
inline constexpr const char* kLayerRegisterImportStatesAlias = "Платформа.Слои.Регистры.СхемыИмпортаСостояния";
inline constexpr const char* kLayerRegisterImportDetailsAlias = "Платформа.Слои.Регистры.СхемыИмпортаГр";
inline constexpr const char* kHandlerConnectionsAlias = "Платформа.Компоненты.ОписаниеПодключенийОбработчиков";
inline constexpr const char* kAspectConnectionsAlias = "Платформа.Компоненты.ОписаниеПодключенийАспектов";

// ---------------------------------------------------------------------------
// The layers handbook.

struct ILayersHandbookLCDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual std::string Get_LayerName() = 0;
  virtual void Set_LayerName(const std::string& v) = 0;
  virtual std::string Get_LayerAlias() = 0;
  virtual void Set_LayerAlias(const std::string& v) = 0;
  // The entities of the handler / aspect connections whose "ИДЗаголовка"
  // is this record's "ID"; kept and fetched again when the detail changed.
  virtual Ptr<IList> Get_ControllerConnections() = 0;
  virtual Ptr<IList> Get_AspectConnections() = 0;
};

class TLayersHandbookLCDef : public TRecordAdapter, public virtual ILayersHandbookLCDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  std::string Get_LayerName() override;
  void Set_LayerName(const std::string& v) override;
  std::string Get_LayerAlias() override;
  void Set_LayerAlias(const std::string& v) override;
  Ptr<IList> Get_ControllerConnections() override;
  Ptr<IList> Get_AspectConnections() override;

 protected:
  void DoFinalize() override;

 private:
  TDetailCache controllers_, aspects_;
};

class TLayersHandbookLCDefList : public TIndexedLayerEntityList {
 public:
  using TIndexedLayerEntityList::TIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// ---------------------------------------------------------------------------
// Registers.

class TLayerRegisterDimensionImpl : public TBaseObject {
 public:
  explicit TLayerRegisterDimensionImpl(IEntity& entity);
  const std::string& Get_Name() const { return name_; }
  const std::string& Get_IndexField() const { return indexField_; }
  bool IsDefault() const { return default_; }
  const std::string& Get_FieldNames() const { return fieldNames_; }

 private:
  std::string name_, indexField_, fieldNames_;
  bool default_ = false;
};

struct ILayerRegisterDef : virtual IEntity {
  virtual int Get_ID() = 0;
  virtual std::string Get_Alias() = 0;
  virtual std::string Get_StoreLayerAlias() = 0;
  virtual std::string Get_SumFields() = 0;
  // "Код" of the first state (sorted) named so, ignoring case; 0 when none.
  virtual int Get_StateCodeByName(const std::string& name) = 0;
  virtual Ptr<IList> Get_ControllerConnections() = 0;
  // TLayerRegisterDimensionImpl items, in detail order.
  virtual Ptr<IList> Get_Dimensions() = 0;
  // State entities sorted by "Код" (equal codes: the later read first).
  virtual Ptr<IList> Get_States() = 0;
  // Import schemes; for an alias the specific ones, else the one generic.
  virtual Ptr<IList> Get_ImportConditions(const std::string& layerAlias) = 0;
  // "" for 0 or an unknown code.
  virtual std::string Get_StateNameByCode(int code) = 0;
  // The key fields of the named dimensions (comma text; "" for all).
  virtual std::string Get_DimensionKeyFields(const std::string& dimensionNames, bool useIndexField) = 0;
};

class TLayerRegisterDef : public TRecordAdapter, public virtual ILayerRegisterDef {
 public:
  using TRecordAdapter::TRecordAdapter;
  int Get_ID() override;
  std::string Get_Alias() override;
  std::string Get_StoreLayerAlias() override;
  std::string Get_SumFields() override;
  int Get_StateCodeByName(const std::string& name) override;
  Ptr<IList> Get_ControllerConnections() override;
  Ptr<IList> Get_Dimensions() override;
  Ptr<IList> Get_States() override;
  Ptr<IList> Get_ImportConditions(const std::string& layerAlias) override;
  std::string Get_StateNameByCode(int code) override;
  std::string Get_DimensionKeyFields(const std::string& dimensionNames, bool useIndexField) override;
  // The evented-object definition: listeners are the handler connections;
  // aspects and extended connection points are empty lists.
  Ptr<IList> GetListeners() { return Get_ControllerConnections(); }
  Ptr<IList> GetAspects();
  Ptr<IList> GetExtendedConnectionPoints();

 protected:
  void DoFinalize() override;

 private:
  std::string idText();
  TDetailCache controllers_, dimensionsSource_, statesSource_, imports_;
  Ptr<IList> dimensions_, states_;
  Ptr<IList> dimensionsFrom_, statesFrom_;
};

class TLayerRegisterDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// ---------------------------------------------------------------------------
// Import schemes.

class TLayerRegisterImportOperationsImpl : public TBaseObject {
 public:
  TLayerRegisterImportOperationsImpl(std::string mapping, std::string keys, std::string filter, int number)
      : mapping_(std::move(mapping)), keys_(std::move(keys)), filter_(std::move(filter)), number_(number) {}
  const std::string& GetFieldMapping() const { return mapping_; }
  const std::string& GetKeys() const { return keys_; }
  const std::string& GetFilter() const { return filter_; }
  int GetNumber() const { return number_; }

 private:
  std::string mapping_, keys_, filter_;
  int number_;
};

class TLayerRegisterImportDetailImpl : public TBaseObject {
 public:
  explicit TLayerRegisterImportDetailImpl(std::string path) : path_(std::move(path)) {}
  const std::string& GetDetailPath() const { return path_; }
  const std::vector<Ptr<TLayerRegisterImportOperationsImpl>>& GetOperations() const { return operations_; }
  int GetMinNumber() const { return minNumber_; }
  // Inserted before the first operation numbered higher (equal numbers keep
  // their order of arrival).
  void AddOperation(const std::string& mapping, const std::string& keys, int number, const std::string& filter);

 private:
  std::string path_;
  std::vector<Ptr<TLayerRegisterImportOperationsImpl>> operations_;
  int minNumber_ = -1;
};

class TLayerRegisterImportDef : public TRecordAdapter {
 public:
  using TRecordAdapter::TRecordAdapter;
  std::string Get_Alias();
  std::string GetCommonMapping();
  // State name -> register state code (as text); built once.
  const std::map<std::string, std::string>& GetStatesTranslation();
  // Details ordered by their smallest operation number; built once.
  const std::vector<Ptr<TLayerRegisterImportDetailImpl>>& GetDetails();
  void AddOperation(const std::string& detailPath, const std::string& mapping, int number, const std::string& filter,
                    const std::string& keys);

 private:
  std::string idText();
  bool statesBuilt_ = false, detailsBuilt_ = false;
  std::map<std::string, std::string> states_;
  std::vector<Ptr<TLayerRegisterImportDetailImpl>> details_;
};

class TLayerRegisterImportDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override;
};

// Registers the three lists in "Vozadi.EntityListFactory".
void InitModule_uLayerDef();

}  // namespace vt
