#pragma once
// Decorations of a bound layer grid: fixed total rows filled from a totals
// layer and updated cell by cell, the sums of the selected records in the
// columns' bottom titles, the values of chosen fields of the selected
// records as one text, and cells coloured by the change status of their
// records when the layer is shown against its change history.

namespace vt {

// The colour of a cell of a record with the change status (a class-library
// colour value); -1 for a status without a colour.
int ChangeStatusColor(int status);

void RegisterGridTotalsControllers();

}  // namespace vt
