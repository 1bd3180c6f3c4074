/*
 * Keeps running totals of chosen dataset fields: the constructor resolves names to field pointers,
 * Add or AddAll feeds records in, and Sum or SumText reads the totals. The lists fields_ and sums_
 * run in parallel, so index i means the same field in both. Nothing resets the totals, so repeated
 * calls keep adding to them.
 */
#include "platform/host/CalcData.h"

#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

TCalcData::TCalcData(TStaticSet& dataSet, const std::vector<std::string>& fieldNames) : dataSet_(dataSet) {
  for (const std::string& name : fieldNames) {
    TField* f = dataSet.FindField(Trim(name));
    if (!f) continue;
    // Two names can resolve to one field, as "Sum" and " Sum " do after trimming; it is kept once
    // so that SumText lists it once.
    bool twice = false;
    for (TField* g : fields_) twice = twice || g == f;
    if (twice) continue;
    fields_.push_back(f);
    sums_.push_back(0.0);
  }
}

void TCalcData::Add() {
  if (!dataSet_.Active() || dataSet_.IsEmpty()) return;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (!fields_[i]->IsNull()) sums_[i] += fields_[i]->AsFloat();
  // The record counts even when all its summed fields are null.
  ++count_;
}

void TCalcData::AddAll() {
  if (!dataSet_.Active() || dataSet_.IsEmpty()) return;
  const TBookmark keep = dataSet_.GetBookmark();
  dataSet_.DisableControls();
  for (dataSet_.First(); !dataSet_.Eof(); dataSet_.Next()) Add();
  dataSet_.GotoBookmark(keep);
  dataSet_.EnableControls();
}

double TCalcData::Sum(const std::string& fieldName) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (SameText(fields_[i]->FieldName(), Trim(fieldName))) return sums_[i];
  return 0.0;
}

std::string TCalcData::SumText() const {
  std::string out;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    out += fields_[i]->DisplayLabel() + ": " + FormatGridNumber(sums_[i], ",0.00") + "\r\n";
  return out;
}

}  // namespace vt
