/*
 * Wraps creating, binding and reading a TCoolGrid in free functions, so a test can work with a
 * grid it knows only by forward declaration. The deleter lives here because deleting needs the
 * complete class.
 */
#include "GridTestSupport.h"

#include <cstdlib>

#include "platform/grid/Grid.h"

namespace vt {

void TGridDeleter::operator()(TCoolGrid* grid) const { delete grid; }

TGridHolder NewTestGrid(TStaticSet* data) {
  // Must precede EnsureApplication, since Qt picks its platform when the application object is
  // built; the final 0 keeps a value already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
  TGridHolder grid(new TCoolGrid());
  grid->SetDataSet(data);
  return grid;
}

TStaticSet* TestGridDataSet(TCoolGrid& grid) { return grid.DataSet(); }

int TestGridColor(TCoolGrid& grid) { return grid.Color(); }

TColumn* AddTestGridColumn(TCoolGrid& grid, const std::string& fieldName, bool readOnly) {
  TColumn* column = grid.AddColumn(fieldName);
  column->ReadOnly = readOnly;
  column->Options |= coEditable;
  return column;
}

}  // namespace vt
