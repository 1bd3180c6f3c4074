#pragma once
// Named controllers that act on the grids of a screen: keep a further grid
// (totals under a main grid) in step with its main grid, store and apply
// the column filters, set or reset one column's filter, and paint the rows
// whose identifiers are listed. Registered at start (not on the server) in
// "System.Controllers", one shared instance each.
//
// Column filters reach only the dataset's in-memory filter language, never
// SQL.

#include <set>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TCoolGrid;
struct TRecordDrawInfo;

// The layout text a grid keeps for a further grid: comma text of
// name=value lines "TitleSize" (the title height), "Options" (the grid's
// option bits, decimal) and "Columns" (the grid's own state text).
std::string GridLayoutText(TCoolGrid* grid);
void ApplyGridLayoutText(TCoolGrid* grid, const std::string& text);
// The main grid's layout text made fit for a further grid: a title height
// of 5 and option bits 0 and 23 cleared. A missing or bad "Options"
// raises.
std::string PrepareStateForFurtherGrid(const std::string& state);

#define VT_GRID_CONTROLLER(Name)                                 \
  class Name : public TBaseObject, public virtual IController { \
   public:                                                       \
    void Perform(IParamValues* params) override;                 \
  };

VT_GRID_CONTROLLER(TPrepareFurtherGrid)
VT_GRID_CONTROLLER(TSynchronizeFurtherGrid)
VT_GRID_CONTROLLER(TGridStoreFilterState)
VT_GRID_CONTROLLER(TGridLoadFilterState)
VT_GRID_CONTROLLER(TSetFilterOnGridColumn)
VT_GRID_CONTROLLER(TResetFilterOnGridColumn)
#undef VT_GRID_CONTROLLER

// Paints the rows whose "ID" is in its list in its colour. One shared
// instance serves every grid: each call replaces the list and the colour.
class TPaintRecordByIDController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  void DrawCellInfo(TCoolGrid* sender, TRecordDrawInfo& info);

 private:
  std::set<std::string> ids_;
  int color_ = clDefault;
};

void InitModule_uCoolGridControllers();

}  // namespace vt
