/*
 * Packs and unpacks the pieces of a record's node data by shift and mask. On top of that it tests
 * for group rows and can install a filter that hides them.
 */
#include "lib/handbooks/GroupNodes.h"

namespace vt {

namespace {
struct TPiece {
  int shift;
  std::int64_t mask;
};
// Indexed by TGroupNodeInfo, so the order must follow that enum. 0x240003 unpacks to node state 3,
// visible 1 and level 2.
constexpr TPiece kPieces[] = {{0, 3}, {8, 1}, {18, 1}, {20, 0xFFF}, {9, 1}};
}  // namespace

std::int64_t GetGroupNodeInfo(std::int64_t data, TGroupNodeInfo kind) {
  const TPiece& p = kPieces[kind];
  return (data >> p.shift) & p.mask;
}

std::int64_t SetGroupNodeInfo(std::int64_t data, TGroupNodeInfo kind, std::int64_t value) {
  const TPiece& p = kPieces[kind];
  // Masking the value keeps an oversized one out of the neighbouring pieces.
  return (data & ~(p.mask << p.shift)) | ((value & p.mask) << p.shift);
}

bool IsGroupRow(const Variant& nodeData) {
  if (nodeData.IsClear()) return false;
  return GetGroupNodeInfo(nodeData.AsInt64(), gniFictive) != 0;
}

void ShowOnlyRealRecord(TStaticSet& dataset, TFilterRecordHook& saved) {
  saved = dataset.OnFilterRecord();
  TField* nodes = dataset.FindField(kAutoGroupDataField);
  if (!nodes) return;
  const std::string name = nodes->FieldName();
  dataset.SetOnFilterRecord([name](TStaticSet& ds, TRecordBuffer buf) {
    TField* f = ds.FindField(name);
    return !f || !IsGroupRow(f->GetBufValue(buf));
  });
}

}  // namespace vt
