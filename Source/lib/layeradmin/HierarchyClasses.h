#pragma once
// A level of the hierarchical form read from its XML description: the
// fields of the level dataset, the grid's settings and columns, the SQL
// script, linked fields, expanded columns, locks, default values,
// enumeration columns and the fields a paste leaves alone. The caption
// level (TCaptionViewInfo) also reads its number, personal-account and
// lock-date fields; a detail level (TDetailViewInfo) knows its number.
//
//   TCaptionViewInfo caption(project, captionSet, captionGrid, panel);
//   caption.LoadInterface(0, 0, "ПланРасходов.Заголовок", xml, 0, &factory, queryManager);
//   caption.SetGridColumns();
//   caption.CreateEnums(nullptr);
//
// A description that does not parse raises the parser's error as it is;
// any error while it is read raises "Произошла ошибка загрузки интерфейса
// NAME на уровне KIND: ..." with the inner message last, and leaves the
// level partly loaded. The elements are read in a fixed order: the fields
// exist before the locks read them, the linked fields before the expanded
// columns ask for their visible lists. The forms of the DataSet and Grid
// elements are in LevelXml.h.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/layer/LinkedFields.h"
#include "lib/layeradmin/EnumPickLists.h"
#include "lib/layeradmin/ExpandedColumns.h"
#include "lib/layeradmin/LockObjects.h"
#include "platform/core/Interface.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/xml/XmlDom.h"

namespace vt {
class TWinControl;
class TControl;
}  // namespace vt

namespace vt::la {

// Flags of a link from its Options text (names found case-sensitively).
std::uint8_t LinkOptionsFlags(const std::string& options);

// Kinds of default values.
enum TDefaultValueType : int { dvtInit = 0, dvtPost = 1 };

// One enumeration column: the pick-list handler is made by CreateEnums.
struct TEnumColumnEntry {
  std::string ColName;
  std::string EnumName;
  std::unique_ptr<TEnumColumnHooks> Handler;
};

class TSingleViewInfo {
 public:
  // The dataset, grid and parent control are the caller's.
  TSingleViewInfo(Ptr<IInterface> project, TStaticSet* dataSet, TCoolGrid* grid, TWinControl* parent);
  virtual ~TSingleViewInfo();
  TSingleViewInfo(const TSingleViewInfo&) = delete;
  TSingleViewInfo& operator=(const TSingleViewInfo&) = delete;

  // Clears the level and reads the description (level kind: 0 caption,
  // 1 detail).
  void LoadInterface(int levelId, int stateDetNumber, const std::string& interfaceName, const std::string& xml,
                     int levelKind, const TLinkedFieldInfoFactory* factory, const Ptr<IInterface>& queryManager);
  virtual void LoadFromXML(const Ptr<IXmlElement>& root, const TLinkedFieldInfoFactory* factory,
                           const Ptr<IInterface>& queryManager);
  // Empties the level. The enum styles, the visible linked lists, the main
  // table alias and the plug-in text stay (a later load overwrites the
  // names it has).
  virtual void ClearView();

  // Key fields of the level above and the fields of this level that hold
  // them, both comma texts of the same length.
  void InitRefFields(const std::string& keyFields, const std::string& refFields);
  int GetRefFieldsCount() const { return static_cast<int>(keyFields_.size()); }
  std::string GetKeyCaptionField(int index) const;
  std::string GetRefCaptionField(int index) const;
  bool GetIsRoot() const { return levelId_ == 0; }

  // Puts the column collection into the grid and sets the title levels of
  // the expanded columns.
  void SetGridColumns();
  // Makes the pick-list handlers of the enumeration columns; the second
  // grid (may be nil) gets the same set-up on its column of the field.
  void CreateEnums(TCoolGrid* secondGrid);
  // The control-result fields "ControlResult" and "ControlMessage" with
  // their grid columns, when the dataset lacks them.
  void AddControlFields();
  // Exchanges the grid columns at two positions.
  void ExchangeColums(int a, int b);
  // Handbook links: SynchronizeValues with true, FullSynchronizeValues with
  // false.
  void SynchronizeValuesLinkedFields(bool full);

  // ---- what a load leaves ----
  TStaticSet* DataSet() const { return dataSet_; }
  TCoolGrid* Grid() const { return grid_; }
  TWinControl* ParentControl() const { return parent_; }
  const Ptr<IInterface>& Project() const { return project_; }
  const Ptr<IInterface>& QueryManager() const { return queryManager_; }
  int LevelId() const { return levelId_; }
  int LevelKind() const { return levelKind_; }
  int StateDetNumber() const { return stateDetNumber_; }
  int DetailNumber() const { return detailNumber_; }
  const std::string& InterfaceName() const { return interfaceName_; }
  TExpandedColumnsList& ExpandedColumns() { return *expanded_; }
  const std::vector<std::string>& CalcTotalFieldNames() const { return calcTotalFieldNames_; }
  const std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>>& LinkedFields() const { return linked_; }
  TLinkedFieldInfo* FindLinkedField(const std::string& parentName) const;
  std::vector<TEnumColumnEntry>& EnumColumns() { return enumColumns_; }
  // The style of an enumeration column ("" when none).
  std::string EnumStyle(const std::string& colName) const;
  const std::vector<std::pair<std::string, std::string>>& EnumStyles() const { return enumStyles_; }
  // The lock control (nil only before the first load and after ClearView).
  TLocksControl* Locks() const { return locks_.get(); }
  std::vector<TStaticSet*>& UpperLevels() { return upper_; }
  // DefType (0 Init, 1 Post), FieldName, Value, Source; by "DefType;FieldName".
  TStaticSet& DefaultValues() const { return *defaults_; }
  const std::vector<std::string>& KeyFields() const { return keyFields_; }
  const std::vector<std::string>& RefFields() const { return refFields_; }
  const std::vector<std::string>& NotPasteFields() const { return notPasteFields_; }
  // The classifier of a named-classifier field ("" for another field).
  std::string NamedClsName(const std::string& fieldName) const;
  // The attribute set of a field ("" when none; "ThisAttr": the field
  // keeps its own stored attributes under its tag) and its tag (0 when
  // none), from the description's "AttributeSet" and "Tag".
  std::string FieldAttributeSet(const std::string& fieldName) const;
  std::int64_t FieldTag(const std::string& fieldName) const;
  // The visible linked list of a parent field ("" when none).
  std::string VisibleLinkedList(const std::string& parentName) const;
  const std::vector<std::unique_ptr<TColumn>>& GridColumns() const { return columns_; }
  const std::string& MainTableAlias() const { return mainTableAlias_; }
  const std::string& PlugInText() const { return plugIns_; }

 protected:
  int detailNumber_ = -1;

 private:
  void readLinkedFields(IXmlElement& root, const TLinkedFieldInfoFactory* factory);
  void readExpandedColumns(IXmlElement& root);
  void readLocks(IXmlElement& root);
  void readDefaultValues(IXmlElement& root);
  void readEnumColumns(IXmlElement& root);
  void freeLinkedFields();
  void readFieldAttributes(IXmlElement& dataSet);

  TStaticSet* dataSet_;
  TCoolGrid* grid_;
  TWinControl* parent_;
  std::unique_ptr<TExpandedColumnsList> expanded_;
  std::vector<std::string> calcTotalFieldNames_;
  std::string interfaceName_;
  int levelId_ = 0;
  int stateDetNumber_ = 0;
  std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>> linked_;
  std::vector<TEnumColumnEntry> enumColumns_;
  std::vector<std::pair<std::string, std::string>> enumStyles_;
  int levelKind_ = 0;
  std::unique_ptr<TLocksControl> locks_;
  Ptr<IInterface> project_;
  Ptr<IInterface> queryManager_;
  std::vector<TStaticSet*> upper_;
  Ptr<TStaticSet> defaults_;
  std::vector<std::string> keyFields_, refFields_;
  std::vector<std::string> notPasteFields_;
  std::vector<std::pair<std::string, std::string>> namedCls_;
  struct TFieldAttrs {
    std::string FieldName, AttributeSet;
    std::int64_t Tag = 0;
  };
  std::vector<TFieldAttrs> fieldAttrs_;
  std::vector<std::pair<std::string, std::string>> visibleLinked_;
  std::vector<std::unique_ptr<TColumn>> columns_;
  std::string mainTableAlias_, plugIns_;
};

class TCaptionViewInfo : public TSingleViewInfo {
 public:
  using TSingleViewInfo::TSingleViewInfo;
  void LoadFromXML(const Ptr<IXmlElement>& root, const TLinkedFieldInfoFactory* factory,
                   const Ptr<IInterface>& queryManager) override;
  const std::string& NumberField() const { return numberField_; }
  const std::string& FacialAccField() const { return facialAccField_; }
  const std::string& LockDateField() const { return lockDateField_; }

 private:
  std::string numberField_, facialAccField_, lockDateField_;
};

class TDetailViewInfo : public TSingleViewInfo {
 public:
  // detailNumber 0 to 7; the buttons (may be nil) are hidden, then shown
  // on the parent control.
  TDetailViewInfo(int detailNumber, Ptr<IInterface> project, TStaticSet* dataSet, TCoolGrid* grid,
                  TWinControl* parent, TControl* button1 = nullptr, TControl* button2 = nullptr);
  // Takes both buttons off their parent; puts button 1 at left 0 and
  // button 2 at left 1 on the parent control.
  void HideDetailButton();
  void ShowDetailButton();
  TControl* Button1() const { return button1_; }
  TControl* Button2() const { return button2_; }

 private:
  TControl* button1_;
  TControl* button2_;
};

}  // namespace vt::la
