#pragma once
// The layer buffer: a staging dataset with the field structure of one layer.
// Callers fill it (a copy of the layer's rows, rows of other datasets, or
// record by record), may group it and check it for duplicates, and then
// merge it into a layer in one pass: every buffer record is matched with a
// layer record by the layer's natural key or by ID; a matched record is
// updated field by field, an unmatched one inserted, and a record with a
// delete mark deletes its match.
//
// Scripts and the host see it as the dual interface ILayerBuffer of the
// type library "Vozadi"; the library's own code as ILayerBufferInternal.
// Grouping and copying go through the dataset's GroupData with the mapping
// strings quoted below.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/com/VozadiTypeLib.h"
#include "lib/layer/LayerItf.h"
#include "platform/automation/HostAdapters.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

// Copy flags of a new buffer (a bit set).
enum TLayerBufferCopyFlag : int {
  lbcCopyRows = 1,        // copy the layer's rows at creation
  lbcSourceNumbers = 2,   // "__SRC_ID__": number copied rows, keep their keys
  lbcKeepConstraints = 4  // keep Required and option bit 32
};

// Merge flags (GroupDataFromBuffer).
enum TLayerBufferMergeFlag : int {
  lbmById = 1,
  lbmNoSourceKeys = 2,
  lbmEditFound = 4,
  lbmNoUpdatableCheck = 8,
  lbmConstraintsOff = 16,
  lbmUpdate = 32,
  lbmInsert = 64,
  lbmDelete = 128,
  lbmAskCustomizer = 256,
  lbmRole4 = 1024,
  lbmDeletedOnlyLookup = 2048,
};

// What a controller connected to a layer event tells about itself: its
// registered name and its parameter definitions (name, kind, value). The
// merge reads the record-number keys from the controllers
// "Платформа.Слои.ПроставитьПоследнийНомерВЗаписиСлоя" that answer it.
struct IDescribedController : virtual IInterface {
  struct TParamDef {
    std::string Name, Kind, Value;
  };
  virtual std::string Get_RegisteredName() = 0;
  virtual std::vector<TParamDef> Get_ParamDefs() = 0;
};

// A sorted list of names without repeats (case-insensitive), shared by the
// buffer and its IStrings adapters.
class TNameList {
 public:
  explicit TNameList(bool sorted) : sorted_(sorted) {}
  int IndexOf(const std::string& name) const;
  bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
  int Add(const std::string& name);
  bool Remove(const std::string& name);
  void RemoveAt(int index);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& At(int index) const;
  void SetAt(int index, const std::string& value);
  const std::vector<std::string>& Items() const { return items_; }

 private:
  bool sorted_;
  std::vector<std::string> items_;
};

class TLayerBuffer : public TBaseObject, public TDispatchImpl, public virtual vz::ILayerBuffer,
                     public virtual ILayerBufferInternal {
 public:
  // CreateInternal: a buffer over the layer with the copy flags.
  TLayerBuffer(const Ptr<ILayer>& layer, int copyFlags);
  ~TLayerBuffer() override;

  // ILayerBuffer
  std::string GetKeys() override { return keys_; }
  AutoVariant GetKeyValues(bool original) override;
  bool LocateByKeys(const AutoVariant& keyValues) override;
  int RecordCount() override { return data_->RecordCount(); }
  AutoVariant Get_Attribute(const std::string& name) override;
  void Set_Attribute(const std::string& name, const AutoVariant& value) override;
  Ptr<IDispatch> Get_Data() override;
  void ClearFields(const std::string& fieldNames, bool revert, int allRecords) override;
  Ptr<IDispatch> SystemFields() override;
  Ptr<IDispatch> UpdatableFields() override;
  void SystemFields_Remove(const std::string& names) override;
  void AppendData(Ptr<IDispatch> data, int flags) override;
  bool CreateRecord(const AutoVariant& fieldValues, int alwaysCreate) override;
  void RemoveRecord() override;
  void GroupDataInternal(const std::string& mapping, bool removeRecords) override;
  Ptr<IDispatch> CheckForDuplicates(int action, const std::string& mapping) override;
  void GroupData(Ptr<IInterface> src, const std::string& mapStr) override;

  // ILayerBufferInternal
  void GroupDataFromBuffer(const Ptr<ILayer>& layer, int flags) override;
  TStaticSet* GetStaticSet() override { return data_.get(); }

  // The engine's side of the members.
  Variant KeyValues(bool original);
  void Append(TStaticSet* source, bool byId);
  // The mapping with its placeholders replaced.
  std::string ExpandMapping(const std::string& mapping) const;
  // The clearing rule of the merge for the current buffer record.
  bool FieldClears(const std::string& fieldName) const;
  const std::vector<std::string>& KeyNames() const { return keyNames_; }
  const std::string& SumSelfMapping() const { return sumSelfMap_; }
  const std::string& KeySelfMapping() const { return keySelfMap_; }
  TNameList& SystemFieldList() { return *systemFields_; }
  TNameList& UpdatableFieldList();

 protected:
  std::string ErrorSource() override { return "TLayerBuffer"; }

 private:
  void determineKeys(ILayer& layer);
  void numberForGrouping(int& firstNumber);
  void emptyBufIds();
  Variant identityOfCurrent() const;
  std::string recordText(const std::vector<Variant>& keyValues) const;

  Ptr<TStaticSet> data_;
  Ptr<IStaticSetAdapter> dataAdapter_;
  std::string keys_;
  std::vector<std::string> keyNames_;
  std::vector<TField*> keyFields_;
  std::vector<std::string> keyDefaults_;
  TField* srcIdField_ = nullptr;
  TField* deleteField_ = nullptr;
  TField* bufIdField_ = nullptr;
  TField* isSrcField_ = nullptr;
  TField* idField_ = nullptr;
  std::int64_t counter_ = 1;
  std::shared_ptr<TNameList> systemFields_;
  std::shared_ptr<TNameList> updatableFields_;
  std::unique_ptr<TNameList> clearForAll_;
  Ptr<IDispatch> systemFieldsAdapter_, updatableFieldsAdapter_;
  bool hasSourceKeyMap_ = false;
  std::map<std::string, Variant> sourceKeys_;           // "__SRC_ID__" text -> key values when copied
  bool hasRecordClearMap_ = false;
  std::map<std::string, std::string> recordClears_;      // identity text -> upper-cased names
  std::string sumSelfMap_, keySelfMap_;
  std::string layerAlias_;
};

// A new buffer over the layer.
Ptr<vz::ILayerBuffer> NewLayerBuffer(const Ptr<ILayer>& layer, int copyFlags);
// Collapses the layer's records that agree on the keys of the mapping into
// the record with the least ID of each group; the others are deleted.
void PerformLayerGroupDataInternal(const Ptr<ILayer>& layer, const std::string& mapping);
// The dataset behind a source object: a dataset adapter, an internal layer,
// a layer of the type library; nil for nil; otherwise raises
// "GetDataSetFromIUnknown: В Src передан неподходящий объект".
TStaticSet* GetDataSetFromIUnknown(IInterface* src);

}  // namespace vt
