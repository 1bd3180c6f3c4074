#pragma once
// A linked-field kind whose handbook is a dialog of the workplace: the
// kinds of the data engine's customizer and of the layer-administration
// library's hierarchical form answer it alike.

#include <string>

namespace vt {

class TStaticSet;
class TCoolGrid;

class IHostHandbookDialog {
 public:
  virtual ~IHostHandbookDialog() = default;
  // The dialog for the clicked field (the parent or one of the link's
  // fields) of data's current record: what is chosen goes into the fields,
  // or, with a grid, into the cells of the grid's columns of those fields
  // (a field without a column: into the field).
  virtual void ShowHandbook(TStaticSet& data, const std::string& fieldName, TCoolGrid* grid) = 0;
};

}  // namespace vt
