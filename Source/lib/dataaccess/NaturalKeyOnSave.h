#pragma once
// The stored natural key of a record, computed on save: the values of the
// layer's natural-key fields in key order joined by "," (a value holding a
// blank or a comma in double quotes; an enumeration by the name of its
// code; a reference by the natural key of the referenced handbook record),
// written into the record's "NaturalKey" before the record itself is
// written. Packed as a query object (priority 1197, above the main queries)
// whose processor only fills the new-data buffer.

#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerCustomizer;
struct ILayerHandbookObject;
class TInterfaceListEx;

inline constexpr const char* kNaturalKeyQueryName = "УстановкаНатуральногоКлюча";
inline constexpr const char* kNaturalKeyQueryNote = "Инициализация натурального ключа: ";
inline constexpr int kNaturalKeyQueryPriority = 1197;
inline constexpr const char* kCreateQueryEntry = "СоздатьЗапрос";
inline constexpr const char* kNaturalKeyField = "NaturalKey";
inline constexpr const char* kCalculateNaturalKeysController = "Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя";
// Layer creation options of the natural key.
inline constexpr int kLayerOptionRecalcKeyOnEveryModify = 0x10;
inline constexpr int kLayerOptionKeyOnRequestOnly = 0x20;
// The reference's handbook record is missing.
inline constexpr const char* kRefIntegrityMissingRecordMessage = "Нарушение ссылочной целостности: не найдена запись в слое [";

// What the natural key needs of modules still to come.
struct TNaturalKeyHooks {
  // The values of an enumeration (columns Val, Name) from the enum store of
  // the layers manager; nil when unknown.
  std::function<Ptr<TStaticSet>(int enumId)> GetEnumValues;
};
TNaturalKeyHooks& NaturalKeyHooks();

// A component text: wrapped in double quotes when it holds a blank or a
// comma (quotes inside are left as they are).
std::string QuoteNaturalKeyComponent(const std::string& text);
// Joins component texts: an empty text while nothing is built yet leaves no
// comma behind; any later component is appended after ",".
std::string JoinNaturalKeyComponents(const std::vector<std::string>& components);

struct ICalculateNauralKeyQuery : virtual IUpdateQuery {
  // The component parameters, in key order.
  virtual Ptr<TInterfaceListEx> FieldValues() = 0;
  // The watched parameters (stored-key fields).
  virtual Ptr<TInterfaceListEx> GetStoredKeyFields() = 0;
  virtual void SetNaturalKeyStore(const Variant& store) = 0;
  // The index of the record-store column "NaturalKey" (empty: none).
  virtual Variant GetNaturalKeyStore() = 0;
};

class TCalculateNauralKeyQuery : public TUpdateQuery, public virtual ICalculateNauralKeyQuery {
 public:
  TCalculateNauralKeyQuery();
  Ptr<TInterfaceListEx> FieldValues() override { return components_; }
  Ptr<TInterfaceListEx> GetStoredKeyFields() override { return watched_; }
  void SetNaturalKeyStore(const Variant& store) override { store_ = store; }
  Variant GetNaturalKeyStore() override { return store_; }
  // The dataset whose record store the buffers belong to.
  void SetDataSet(TStaticSet* dataSet) { dataSet_ = dataSet; }
  TStaticSet* DataSet() const noexcept { return dataSet_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<TInterfaceListEx> components_;
  Ptr<TInterfaceListEx> watched_;
  Variant store_;
  TStaticSet* dataSet_ = nullptr;
};

// Writes the computed key into the new data; always answers true.
class TDoInsertRecordUpdateNaturalKeyLayerProcessor : public TInsertRecordQuery, public virtual IUpdateQueryProcessor {
 public:
  using TInsertRecordQuery::TInsertRecordQuery;
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;
};

// A plain component: the field's text, quoted when needed.
class TSectorQueryParamWithQuote : public TSectorQueryParam {
 public:
  using TSectorQueryParam::TSectorQueryParam;
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
};

// An enumeration component: the name of the stored code (the code in
// decimal when the enumeration lacks it); empty for null.
class TEnumSectorQueryParam : public TSectorQueryParam {
 public:
  TEnumSectorQueryParam(TStaticSet& dataSet, Ptr<TStaticSet> values, const std::string& fieldName);
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;

 private:
  Ptr<TStaticSet> values_;
};

// A reference component: the natural key of the referenced handbook record.
class TLinkedFieldQueryParam : public TSectorQueryParam {
 public:
  TLinkedFieldQueryParam(ILayer& layer, const std::string& fieldName);
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
  const std::string& KeyNames() const noexcept { return keyNames_; }

 private:
  Ptr<ILayerHandbookObject> info(bool refresh);
  Ptr<ILayerCustomizer> customizer_;
  std::string fieldName_;
  Ptr<IInterface> info_;
  std::string keyNames_;  // ";"-separated
  std::vector<std::string> keyList_;
  std::vector<TSector*> keyColumns_;
};

// Builder of the natural-key query ("УстановкаНатуральногоКлюча").
class TCreateInsertQueryCreateNaturalKeyForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Connects one natural-key builder to each of the insert and modify events
// of a layer kept in a layer-data table that is not a calculated layer
// (nothing for other layers); answers whether it connected.
bool ConnectNaturalKeyBuilderToLayer(ILayer* layer);

// Computes the natural key of every record of a layer's dataset
// ("Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя").
class TCalculateNaturalKeyOnPumpRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// On "ФормированиеОписанияКонвейераДляВычисленияНаСлое" of a layer kept
// outside layer-data tables: adds to the step list "Описание" the step
// "Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя" (order 1000),
// which gets the pipeline's "Layer" as its "Слой", so that a calculated
// pumping computes the natural keys of the records.
class TSetCalculateNaturalKeyOnPumpRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
inline constexpr int kCalculateNaturalKeysStepOrder = 1000;

}  // namespace vt
