#pragma once
// Entry point of the Vantor library through which the host program shows
// the columns of an amendments table ("vantor fields ALIAS
// --amendment-table A"): the layer is prepared in memory for the requests
// of amendment A and its field descriptions are listed in position order
// (name, position, identifier, label, role, read-only, linked field and
// name, handler), then a note with the number of request blocks and rows.
// Answers 0, or 1 with the error's text in error.

#include "lib/layer/LayerInfoEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// sums: the shown sum fields as a comma list; null or empty: those of
// "Сумма,Сумма1,Сумма2" the layer has.
typedef int (*VtAmendmentTableFieldsFn)(void* project, int edition, const char* alias, long long amendment,
                                        const char* sums, VtInfoSink sink, void* context, char* error,
                                        int errorSize);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstdint>
#include <string>

#include "lib/foundation/LayerItf.h"

namespace vt {
class TLayersManager;
// What a host job on an amendments table works on: the amendment, its
// requests and the table prepared for them with the shown sums.
struct TTruncEntryTable {
  Ptr<ILayer> Amendment, Requests, Table;
  std::string Shown;
};
// Opens the amendment, its requests and the layer of the alias and
// prepares the layer as the amendments table (sums empty: those of
// "Сумма,Сумма1,Сумма2" the layer has). editable: the operations and their
// data are opened for editing first, as the screen opens them, so that the
// operation data columns are editable where rights and locks allow.
TTruncEntryTable PrepareTruncTableForEntry(TLayersManager& manager, const std::string& alias, std::int64_t amendment,
                                           const std::string& sums, bool editable);
}  // namespace vt
#endif
