#pragma once
// The node data of grouped grid rows: every record of a grouped dataset
// carries in "_AutoGroupData" its tree information, packed by kind: the
// node state (bits 0-1: 1 collapsed, 2 expanded, 3 leaf), the fictive mark
// (bit 8), the visible mark (bit 18), the group-row mark (bit 9) and the
// level (from bit 20 up). Real records carry (levels << 20) + 0x40003 or
// + 0x50003; group rows carry both marks.

#include <cstdint>

#include "platform/dataset/StaticSet.h"

namespace vt {

inline constexpr const char* kAutoGroupDataField = "_AutoGroupData";

enum TGroupNodeInfo : int { gniNodeState = 0, gniFictive = 1, gniVisible = 2, gniLevel = 3, gniGroupRow = 4 };

// One piece of the node data, and the data with one piece set.
std::int64_t GetGroupNodeInfo(std::int64_t data, TGroupNodeInfo kind);
std::int64_t SetGroupNodeInfo(std::int64_t data, TGroupNodeInfo kind, std::int64_t value);
// True for a group row (a record with the fictive mark); false for a real
// record and for a record without node data.
bool IsGroupRow(const Variant& nodeData);

// Saves the dataset's record filter into saved; when the dataset has the
// field "_AutoGroupData", its record filter becomes one that passes only
// real records. The caller puts the saved filter back.
void ShowOnlyRealRecord(TStaticSet& dataset, TFilterRecordHook& saved);

}  // namespace vt
