#pragma once
// The grouping manager of a grid: grouping with the aggregates in the group
// rows' own cells, and group rows that can be edited. A value typed or a
// check box set in a group row is kept as a pending change; when the group
// row is posted, each changed column fires "ИзменениеФиктивнойЗаписи" with
// its change bag, and the column's handler (by default the spreading of
// TRecordValueRedistributor) writes the value into the group's records.

#include <map>
#include <memory>
#include <string>

#include "lib/handbooks/GroupHelper.h"
#include "platform/automation/Dispatch.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

inline constexpr const char* kChangeFictiveRecordEvent = "ИзменениеФиктивнойЗаписи";
inline constexpr const char* kRegroupAnswer = "ВыполнитьПерегруппировку";
// Grid option: the grid has a grouping manager.
inline constexpr unsigned cgoGroupingManager = 0x4000000;

struct IGroupingManager : virtual IEventedObject {
  virtual std::string Get_GroupingColumns() = 0;
  virtual void Set_GroupingColumns(const std::string& value) = 0;
  virtual void Set_ChangeFictiveValueHandler(const std::string& fieldName, Ptr<IController> handler) = 0;
  virtual Ptr<IController> Get_ChangeFictiveValueHandler(const std::string& fieldName) = 0;
  virtual TGroupHelper* GroupHelper() = 0;
};

class TGroupHelperEx;

// Stands in for a column's text and check-state handlers; puts the previous
// ones back when it goes.
class TColumnEventsWrapper {
 public:
  TColumnEventsWrapper(TColumn* column, TGroupHelperEx* manager);
  ~TColumnEventsWrapper();
  TColumnEventsWrapper(const TColumnEventsWrapper&) = delete;
  TColumnEventsWrapper& operator=(const TColumnEventsWrapper&) = delete;
  void GetText(std::string& text);
  void SetText(const std::string& text, bool& handled);
  void GetCheckState(int& state);
  void SetCheckState(int state);

 private:
  bool onGroupRow() const;
  TColumn* column_;
  std::weak_ptr<void> columnLife_;  // the column goes with its grid
  TGroupHelperEx* manager_;
  decltype(TColumn::OnGetText) prevGetText_;
  decltype(TColumn::OnSetText) prevSetText_;
  decltype(TColumn::OnGetCheckState) prevGetCheck_;
  decltype(TColumn::OnSetCheckState) prevSetCheck_;
};

class TGroupHelperEx : public TEventedObject, public virtual IGroupingManager {
 public:
  explicit TGroupHelperEx(TCoolGrid* grid);
  ~TGroupHelperEx() override;

  std::string Get_GroupingColumns() override;
  void Set_GroupingColumns(const std::string& value) override;
  void Set_ChangeFictiveValueHandler(const std::string& fieldName, Ptr<IController> handler) override;
  Ptr<IController> Get_ChangeFictiveValueHandler(const std::string& fieldName) override;
  TGroupHelper* GroupHelper() override { return grouping_.get(); }
  TCoolGrid* Grid() const { return grid_.data(); }

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumConnectionPoints() override;
  // Ungroups the grid and gives back every handler it took.
  void Finalize();

  // Hooks of the column wrappers on group rows.
  void SetTextInFictiveRecord(TColumn* column, const std::string& text);
  void SetCheckStateInFictiveRecord(TColumn* column, int state);
  void ProcessChangesInFictiveRecord();

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void GroupOperation(TStaticSet& ds, int operation, bool after);
  Ptr<IParamValues> changeBag(TColumn* column, bool& made);

  // The grid may go before the manager (the screen keeps the manager in
  // its cache): nothing of a grid that is gone is touched.
  QPointer<TCoolGrid> grid_;
  Ptr<TStaticSet> dataSet_;
  std::unique_ptr<TGroupHelper> grouping_;
  TOperationHook prevOperation_, groupingOperation_;
  std::map<std::string, std::unique_ptr<TColumnEventsWrapper>> wrappers_;
  Ptr<IParamValues> pending_;
  std::vector<std::string> pendingOrder_;
  std::map<std::string, Ptr<IController>> handlers_;
  bool busy_ = false;
  bool finalized_ = false;
};

// The default handler of a changed group-row column.
class TSetValueInFictiveRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Connected to the manager's event: the column's registered handler, or
// the default one.
class TSetValueInFictiveRecordExternal : public TBaseObject, public virtual IController {
 public:
  explicit TSetValueInFictiveRecordExternal(TGroupHelperEx* manager) : manager_(manager) {}
  void Perform(IParamValues* params) override;

 private:
  TGroupHelperEx* manager_;  // the manager owns the connection
};

class TCreateGroupHelper : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TFreeGroupHelper : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TSortByColumnsWithGroup : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The value list of a column's auto-filter over a grouped grid: each real
// value once, sorted, under the filters of the other columns; "Список" (a
// list) gets one bag per item: "Caption", "Value", "Chosen", "Fixed", the
// grid's two fixed items first.
class TDropDownFilterOnGridWithGrouping : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
inline constexpr const char* kFilterItemCaption = "Caption";
inline constexpr const char* kFilterItemValue = "Value";
inline constexpr const char* kFilterItemChosen = "Chosen";
inline constexpr const char* kFilterItemFixed = "Fixed";

void InitModule_uAutoGroupOnGrid();

}  // namespace vt

VT_INTERFACE_ID(vt::IGroupingManager, "{12C21B4F-2B7F-4E34-8857-83B30F23DBEE}")
