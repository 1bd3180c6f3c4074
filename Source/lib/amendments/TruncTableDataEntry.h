#pragma once
// Entry points of the Vantor library through which the host program works
// with the data of an amendments table: "vantor open ALIAS
// --amendment-table A" prepares the layer for the requests of amendment A,
// lays their operations' data in and sends the rows (nothing is written);
// "vantor edit ALIAS --amendment-table A --where F=V --set COLUMN=V" also
// writes values into operation data columns and saves them into the
// operations' data. Each answers 0, or 1 with the error's text in error.

#include "lib/layer/LayerInfoEntry.h"
#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// Rows through the sink's kinds 0 (a column), 1 (a cell) and 2 (a row's
// end): the layer's own shown fields under their labels, then the columns
// of the request blocks with values under their names (operation data,
// the request's net change, the end of its running sums). sums: the shown
// sum fields as a comma list; null or empty: those of "Сумма,Сумма1,Сумма2"
// the layer has.
typedef int (*VtAmendmentTableOpenFn)(void* project, int edition, const char* alias, long long amendment,
                                      const char* sums, VtLayerRowSink sink, void* context, char* error,
                                      int errorSize);

// The rows whose fields equal the values (whereCount 0: every row) get the
// values of the operation data columns; the table is saved (its own rows
// are not written) and the requests with their operations' data are saved.
// changed: the number of rows found.
typedef int (*VtAmendmentTableEditFn)(void* project, int edition, const char* alias, long long amendment,
                                      const char* sums, const char* const* fields, const char* const* values,
                                      int whereCount, const char* const* setFields, const char* const* setValues,
                                      int setCount, int* changed, char* error, int errorSize);

// One record inserted into the table in its insertion mode: the values of
// the layer's own fields (the keys) and of operation data columns; the
// natural keys are checked, the record is moved into the data of every
// operation it changes (it is not written to the layer) and the requests
// with their operations' data are saved. Each operation that got the
// record is sent through the sink (kind 3) as "операция N". A record that
// changes no operation is refused and nothing is written.
typedef int (*VtAmendmentTableInsertFn)(void* project, int edition, const char* alias, long long amendment,
                                        const char* sums, const char* const* setFields,
                                        const char* const* setValues, int setCount, VtInfoSink sink, void* context,
                                        char* error, int errorSize);

#ifdef __cplusplus
}
#endif
