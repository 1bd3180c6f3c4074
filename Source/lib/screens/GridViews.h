#pragma once
// The grid view ("Платформа.Представления.Грид"): the layer grid as a view
// with its properties by Russian and English names, the adapters of its
// columns ("Колонки", "Текущая"), the dataset it shows and its 21 events,
// whose delegates are hooked into the grid when a controller is first
// connected. The view hands the Ctrl keys of layer screens to the screen
// routines (GridSysKeyActions) and gives the grid back every handler it
// replaced when it goes.
//
// Values in the bags of the grid's events: "Объект" is the grid as the
// integer value of its reference, except in the notification events
// (6-8, 12, 16-18), where it is the view. Lists that controllers fill
// ("Список" of the filter-list events) are IList of texts.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ControlViews.h"
#include "platform/grid/Grid.h"

namespace vt {

class TCoolGridView;

// The screen routines behind the Ctrl keys of a grid in a layer screen:
// open or close the details, show the screen's properties, move the focus
// between the main and the detail grid (-1, +1), switch the detail tab
// (-1, +1). The screen-keys unit installs them; an empty member does
// nothing (the key still counts as handled).
struct TGridSysKeyActions {
  std::function<void(TCoolGrid* grid)> ToggleDetailOpen;
  std::function<void(TCoolGrid* grid)> ShowProperties;
  std::function<void(TCoolGrid* grid, int direction)> SwitchToLevel;
  std::function<void(TCoolGrid* grid, int offset)> NeedChangeTab;
};
void SetGridSysKeyActions(TGridSysKeyActions actions);
const TGridSysKeyActions& GridSysKeyActions();

// Runs the screen action of a Ctrl key typed in a grid. True when the key
// is one of the screen's (handled); false for any other key and when the
// action raised (the error is swallowed).
bool RunGridSysKey(TCoolGrid* grid, int key, unsigned shift);

// The delegate of "ПолучениеИндексаКартинки": each controller gets a fresh
// bag ("Объект", "Индекс" = -1, "Хинт" = ""; "$Платформа.DisableLog" below
// log level 4) and its answer is added to the bag's "СписокИндексов" (an
// IList of bags {"Хинт", "Индекс"}).
class TGetImageIndexEventWrapper : public TControllerDelegate {
 public:
  TGetImageIndexEventWrapper(std::string eventName, TCoolGridView* view);
  void Perform(IParamValues* params) override;

 private:
  TCoolGridView* view_;
};

// The delegate of the grid's sort and filter events.
class TStdGridEventWrapper : public TControllerDelegate {
 public:
  TStdGridEventWrapper(std::string eventName, TCoolGridView* view);
  TCoolGridView* View() const { return view_; }

 private:
  TCoolGridView* view_;
};

// The delegate of the record-drawing event.
class TGridEventWrapper : public TDirectControllerDelegate {
 public:
  using TDirectControllerDelegate::TDirectControllerDelegate;
};

// The delegate of "ДействиеГрида": "Обработано" is false, then true when a
// controller (each on its own copy of the bag) answered true. A disabled
// delegate runs nothing and answers false (not handled).
class TGridKeyMissionEventWrapper : public TControllerDelegate {
 public:
  using TControllerDelegate::TControllerDelegate;
  void Perform(IParamValues* params) override;
};

// "Колонки": the columns of the grid.
class TGridColumnsAccessAdapter : public TBaseObject {
 public:
  explicit TGridColumnsAccessAdapter(TCoolGridView* view) : view_(view) {}
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string&, const Variant&) override {}
  Ptr<IList> EnumProps() override;

 private:
  TCoolGridView* view_;
};

// "Текущая": one column.
class TGridColumnAccessAdapter : public TBaseObject {
 public:
  explicit TGridColumnAccessAdapter(TColumn* column) : column_(column) {}
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  TColumn* Column() const { return column_; }

 private:
  // A fixed column's title is bold, another's not.
  void SetColumnStyle();
  TColumn* column_;
};

class TCoolGridView : public TControlCompositeView {
 public:
  TCoolGridView(TControl* control, bool owning);
  ~TCoolGridView() override;

  TCoolGrid* Get_Obj();
  // The data source of the grid, made (and given to the grid) on first use.
  TDataSource* Get_DataSource();

  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;
  std::vector<std::string> EventNames() override;

  // The grid's notification: see the notification events.
  void GridNotify(TCoolGrid* grid, int code);
  // The grid's key handler: the screen's Ctrl keys, else the handler the
  // grid had before the view.
  void OnKeyDownEvent(TControl* sender, int& key, unsigned shift);

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  void setDataset(const Variant& value);
  void installNotify();
  // Gives the grid back every handler the view replaced.
  void releaseGrid();
  template <class F>
  void replaceHandler(F& slot, F handler);

  std::unique_ptr<TDataSource> dataSource_;
  std::map<std::string, Ptr<IControllerDelegate>> notifyDelegates_;
  bool notifyCreated_ = false;
  Ptr<TGridColumnsAccessAdapter> columnsAdapter_;
  TKeyEvent oldOnKeyDown_;
  Ptr<IInterface> layer_;
  Ptr<IInterface> buffer_;
  std::vector<std::function<void()>> restore_;
};

}  // namespace vt
