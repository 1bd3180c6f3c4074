#pragma once
// Enumerations: the names of the integer values of enumeration fields
// (field types 8 and 18), kept in the tables Enums (one row per
// enumeration) and EnumValues (one row per value). The enum store of the
// layers manager caches both and answers name-to-value and value-to-name
// questions; the factory "System.LayerEnums" hands out an enumeration's
// values as a dataset by enumeration name.
//
//   TEnumStore& store = manager->GetEnumStore();
//   store.GetName("СостоянияЗаявки", 2);          // "Отправлена"
//   store.GetNames(Variant(3000), true);          // "1=Черновик,2=Отправлена,..."
//
// Values are read per enumeration, once, into one accumulating dataset;
// ClearCache drops them (the list of enumerations stays).

#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/Variant.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

inline constexpr const char* kLayerEnumsFactoryName = "System.LayerEnums";
inline constexpr const char* kEnumDescriptionsAlias = "Платформа.Слои.ОписанияПеречислений";
inline constexpr const char* kEnumDescriptionNameAttribute = "Имя";

// A cached table of (ID, Name) rows read through a query manager.
class TTableStore : public TBaseObject {
 public:
  TTableStore();
  ~TTableStore() override;
  virtual void SetQueryManager(Ptr<IInterface> queryManager);
  // Reads the table of that name anew (the name stands in the statement
  // only as a checked identifier).
  virtual void SelectData(const std::string& name);
  // Column i of the current row: 0 ID, 1 Name.
  virtual Variant GetField(int i);
  // (Name, ID) of every row of the table.
  virtual std::vector<std::pair<std::string, int>> GetAllNames(const std::string& name);
  // Statements run so far (a measure for callers that care about reads).
  int ReadCount() const { return reads_; }

 protected:
  virtual void InitData();
  // Sets a parameter of the dataset's statement (a text placeholder "@name"
  // is filled with a checked identifier, any other is bound); with reopen
  // the dataset is read anew, otherwise the new rows are appended (or the
  // dataset opened when closed).
  void PumpData(const std::string& param, const Variant& value, bool reopen);
  void load(TStaticSet& target, const std::string& sql, IParamValues* params);
  Ptr<TStaticSet> data_;
  Ptr<IInterface> queryManager_;
  int reads_ = 0;
};

class TEnumStore : public TTableStore {
 public:
  TEnumStore();
  void SetQueryManager(Ptr<IInterface> queryManager) override;
  // Column i of the current value row: 0 Val, 1 Name.
  Variant GetField(int i) override;
  // Makes sure the enumeration's values are loaded, and stands on them.
  void SelectData(const std::string& name) override;

  int GetEnumIDByName(const std::string& name);  // ignoring case; -1 when none
  std::string GetEnumNameByID(int id);           // "" when none
  // By name for a text, else the key as an integer.
  int GetEnumId(const Variant& key);
  void CheckEnum(int id);
  // A new dataset (EnumRef, Val, Name) of the enumeration's values ordered
  // by Val; empty for an unknown enumeration.
  Ptr<TStaticSet> GetEnum(int id);
  Ptr<TStaticSet> GetEnum(const std::string& name);
  std::string GetName(int id, int value);
  std::string GetName(const std::string& enumName, int value);
  // (Name, value) of the enumeration's values (its name ignoring case), in
  // value order; none for an unknown enumeration.
  std::vector<std::pair<std::string, int>> GetAllNames(const std::string& name) override;
  // The value of a name (ignoring case); -1 when none.
  int GetValue(int id, const std::string& name);
  int GetValue(const std::string& enumName, const std::string& name);
  // Comma text of "value=name" lines (valuesFirst) or "name=value" lines, in
  // value order.
  std::string GetNames(const Variant& key, bool valuesFirst);
  // Every enumeration: (ID, Name) in reading order.
  std::vector<std::pair<int, std::string>> Enumerations();
  // Drops the loaded values; the list of enumerations stays.
  void ClearCache();

 protected:
  void InitData() override;

 private:
  void openEnums();
  std::vector<TRecordBuffer> valuesOf(int id);  // in Val order
  Ptr<TStaticSet> enums_;
};

// "System.LayerEnums": CreateObject(name) is the enum store's GetEnum(name)
// of the process's layers manager.
class TEnumsFactory : public TDynamicObjectFactory, public virtual ILayerBackedFactory {
 public:
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  // Raises ENotImplemented.
  Ptr<IInterface> CreateObjectGetItf(const std::string& className);
  // The base's names and the "Имя" of every record of
  // "Платформа.Слои.ОписанияПеречислений".
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kEnumDescriptionsAlias; }
  std::string GetComponentNameAttribute() override { return kEnumDescriptionNameAttribute; }
};

// Registers "System.LayerEnums".
void InitModule_uLayerEnums();

}  // namespace vt
