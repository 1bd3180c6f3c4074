#pragma once
// The operations panel of the amendment balancing table: the operations of
// the current basis in a grid (cgOperations) with the tool buttons to move
// an operation up or down, delete, show, hide and recalculate operations.
// Set_OpersList gives it the operations layer: its dataset is indexed by
// "НомерОперации", the grid shows it (bound on first use, with only the
// columns of FldVisibleList when that list is not empty) and the panel's
// own dataset ssOperations is reloaded from it through the mapping
// "ID=Ид,Name=Комментарий,Show=Показать_Скрыть,Type=ТипОперации,
// OrderNumber=Номер".

#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/controls/StdCtrls.h"

namespace vt {

class TCoolGrid;
class TCoolGridView;
class TStaticSet;

inline constexpr const char* kOperationsMapping =
    "ID=Ид,Name=Комментарий,Show=Показать_Скрыть,Type=ТипОперации,OrderNumber=Номер";

class TTruncTableOperationForm : public TPanel {
 public:
  TTruncTableOperationForm();
  ~TTruncTableOperationForm() override;
  const char* ClassName() const override { return "TTruncTableOperationForm"; }

  void Set_OpersList(const Ptr<ILayer>& layer);
  const Ptr<ILayer>& OpersList() const { return opersList_; }
  // The fields whose columns the grid keeps (all when empty).
  std::vector<std::string> FldVisibleList;
  TStaticSet* Operations() const { return ssOperations_.get(); }

  TPanel* panelOperations;
  TToolBar* tbOperList;
  TToolButton *btnUpOper, *btnDownOper, *btnDelOper, *btnShowOpers, *btnHideOpers, *btnRecalcOper;
  TCoolGrid* cgOperations;

 private:
  void UpdateUI();
  void PrepareGrid();
  // Swaps the order number of the current operation with its neighbour's
  // (-1 the one above, +1 the one below).
  void MoveOperation(int direction);
  Ptr<ILayer> opersList_;
  Ptr<TCoolGridView> gridView_;
  Ptr<TStaticSet> ssOperations_;
  bool bound_ = false;
};

}  // namespace vt
