#pragma once
// Record links of a layer: the system layer "Платформа.СвязиЗаписей" whose
// rows link a record of one layer with a record of another under a link
// type (TLayer::GetRecordLinks, TLayer::LinkRecord).

#include <cstdint>
#include <string>

#include "platform/core/Interface.h"

namespace vt {

class TStaticSet;
struct ILayer;

inline constexpr const char* kRecordLinksAlias = "Платформа.СвязиЗаписей";

// Link flags.
enum TRecordLinkFlag : std::uint8_t {
  rlfReverse = 1,    // this layer's records become the right side
  rlfOneToMany = 2,  // the right side may hold several records
  rlfManyToOne = 4,  // the left side may hold several records
};

// The record-links layer a layer holds (the save's seam); nil when none.
Ptr<ILayer> HeldRecordLinksOf(ILayer& layer);

// Raises unless every comma-separated item of the text is an integer
// (blanks around items allowed); names the offending value.
void CheckIntegerList(const std::string& text, const char* what);

}  // namespace vt
