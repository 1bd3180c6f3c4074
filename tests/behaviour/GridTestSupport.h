#pragma once
// A grid for the behaviour's tests that cannot include the grid's header
// next to the layer's field types (their summary kinds share names).

#include <memory>
#include <string>

namespace vt {

class TCoolGrid;
class TColumn;
class TStaticSet;

struct TGridDeleter {
  void operator()(TCoolGrid* grid) const;
};
using TGridHolder = std::unique_ptr<TCoolGrid, TGridDeleter>;

// A grid (offscreen) bound to the dataset.
TGridHolder NewTestGrid(TStaticSet* data);
TStaticSet* TestGridDataSet(TCoolGrid& grid);
int TestGridColor(TCoolGrid& grid);
TColumn* AddTestGridColumn(TCoolGrid& grid, const std::string& fieldName, bool readOnly);

}  // namespace vt
