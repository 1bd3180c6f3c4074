#pragma once
// Mapping strings of the dataset's grouping and pumping (TStaticSet::GroupData,
// PumpMappedData). A mapping is a list of items separated by ";":
//   keys=A,B     target key fields; "*" takes the source rows one for one,
//                an empty list makes one group of all source rows;
//   insert=, update=, default=   switches: true/false (any case) or 1/0;
//   $UpdateStatus=N              update status of the rows written;
//   T=expression target field T receives the expression; several such items
//                may also be joined by ",".
// An expression is a source field, a constant (number, NULL, quoted text),
// a negated field, a "+" chain, any formula of the formula language
// ("dest.F" reads the target row's own F), or one aggregate over the group:
// Sum, Min, Max, Count, List (any case; Sum(1) and Count(*) count rows).
// In Sum over a chain of "+" and "-" a numeric source field that holds
// nothing counts as 0 ("Sum(S+SUpd)" brings S where SUpd is empty); a row
// whose numeric fields all hold nothing adds nothing.
// A key A that an item A=B names takes its group value from B.
// Every row of the target's view whose key equals a group's key is updated
// (with an empty key list: the first row of the view); a group that matches
// no row is appended. A mapping that sets $UpdateStatus also matches rows
// whose status is deleted, so a later grouping can mark them again.
//
// The grouping itself is TStaticSet::GroupData (StaticSet.h); this header
// exposes the parsed form for callers that build or check mappings.

#include <string>
#include <string_view>
#include <vector>

namespace vt {

enum class TGroupAggregate : int { None = 0, Sum, Min, Max, Count, List };

struct TGroupMappingItem {
  std::string Target;      // target field name as written
  std::string Expression;  // expression text inside the aggregate (trimmed)
  TGroupAggregate Aggregate = TGroupAggregate::None;
};

struct TGroupMapping {
  bool KeysGiven = false;  // a "keys=" item was present
  bool OneForOne = false;  // "keys=*"
  std::vector<std::string> Keys;
  bool Insert = true;
  bool Update = true;
  bool Default = true;
  bool HasUpdateStatus = false;
  int UpdateStatus = 0;
  std::vector<TGroupMappingItem> Items;

  // Index of the item whose target is name (ignoring case), -1 when none.
  int FindItem(std::string_view name) const;
};

// Parses a mapping string; raises EIllegalArgumentException on a malformed
// item (an item without "=", a switch value that is not true/false/1/0,
// an unbalanced quote or bracket).
TGroupMapping ParseGroupMapping(std::string_view mapping);

}  // namespace vt
