#pragma once
// Decorations of a bound layer grid: fixed total rows filled from a totals
// layer and updated cell by cell, the sums of the selected records in the
// columns' bottom titles, the values of chosen fields of the selected
// records as one text, and cells coloured by the change status of their
// records when the layer is shown against its change history.

#include "platform/itf/Controller.h"

namespace vt {

// The colour of a cell of a record with the change status (a class-library
// colour value); -1 for a status without a colour.
int ChangeStatusColor(int status);

// A new controller of the unit by its class name (the layer views' table
// names them); raises EClassNotSupported for another name.
Ptr<IController> NewGridTotalsController(const char* className);

}  // namespace vt
