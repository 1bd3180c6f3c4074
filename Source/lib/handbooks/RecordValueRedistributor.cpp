/*
 * Writes a value, or shares of it, into one grid column's field over the records of the grid's
 * selection walk. Each static entry point makes a short-lived object, stores its inputs there and
 * runs one or more walks with one step method each. The splits depend on order: records are
 * counted first where count_ is the divisor, then the rounded shares are written and summed in
 * written_, then the cents are corrected against that sum.
 */
#include "lib/handbooks/RecordValueRedistributor.h"

#include "lib/layer/MoneyRounding.h"

namespace vt {

namespace {
double asFloat(const Variant& v) { return v.IsClear() ? 0.0 : v.AsDouble(); }
}  // namespace

TRecordValueRedistributor::TRecordValueRedistributor(TColumn* column) : column_(column) {
  if (!column || !column->Grid() || !column->Grid()->DataSet() || !column->Field())
    throw Exception("TRecordValueRedistributor: у колонки нет поля набора данных");
  dataSet_ = column->Grid()->DataSet();
}

void TRecordValueRedistributor::walk(bool (TRecordValueRedistributor::*step)(TStaticSet&)) {
  column_->Grid()->ForSelection([&](TStaticSet& ds) { (this->*step)(ds); });
}

void TRecordValueRedistributor::write(TStaticSet& ds, const Variant& value) {
  ds.Edit();
  try {
    column_->Field()->SetValue(value);
    ds.Post();
  } catch (...) {
    // A failed SetValue or Post can leave the record in edit state; cancelling ends the edit
    // before the error goes on to the caller.
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    throw;
  }
}

bool TRecordValueRedistributor::BMProcCopyValue(TStaticSet& ds) {
  write(ds, newValue_);
  return true;
}

bool TRecordValueRedistributor::BMClearValues(TStaticSet& ds) {
  write(ds, Variant::Null());
  return true;
}

bool TRecordValueRedistributor::BMProcCount(TStaticSet&) {
  ++count_;
  return true;
}

bool TRecordValueRedistributor::BMProcDivSumEqually(TStaticSet& ds) {
  write(ds, Variant(RoundSumma(asFloat(newValue_) / count_)));
  // The field is read back after the write, so written_ sums what it holds rather than what was
  // computed.
  written_ += column_->Field()->AsFloat();
  return true;
}

bool TRecordValueRedistributor::BMBalanceSum(TStaticSet& ds) {
  const double base = RoundSumma(asFloat(baseTotal_));
  double part;
  if (base != 0)
    part = RoundSumma(asFloat(newValue_) * (weightField_->AsFloat() / asFloat(baseTotal_)));
  else
    part = RoundSumma(asFloat(newValue_) / count_);
  // The weight was read before this write, so the weight field may be the column's own field. With
  // a new value of 100, weight 20 and base 50 the part is 40.
  write(ds, Variant(part));
  written_ += column_->Field()->AsFloat();
  return true;
}

// Moves one cent per record until the sum is reached: 100 over three records gives 33.33 each and
// written_ 99.99, so the first becomes 33.34 and the others stay.
bool TRecordValueRedistributor::BMCorrectFraction(TStaticSet& ds) {
  const double target = asFloat(newValue_);
  if (SummaIsZero(target - written_)) return true;
  const double step = target > written_ ? 0.01 : -0.01;
  written_ += step;
  write(ds, Variant(RoundSumma(column_->Field()->AsFloat() + step)));
  return true;
}

void TRecordValueRedistributor::CopyValue(TColumn* column, const Variant& value) {
  TRecordValueRedistributor r(column);
  r.newValue_ = value;
  r.walk(&TRecordValueRedistributor::BMProcCopyValue);
}

void TRecordValueRedistributor::ClearValues(TColumn* column) {
  TRecordValueRedistributor r(column);
  r.walk(&TRecordValueRedistributor::BMClearValues);
}

void TRecordValueRedistributor::DivSumByCount(TColumn* column, const Variant& value) {
  TRecordValueRedistributor r(column);
  r.newValue_ = value;
  r.walk(&TRecordValueRedistributor::BMProcCount);
  if (r.count_ == 0) return;
  r.walk(&TRecordValueRedistributor::BMProcDivSumEqually);
  r.walk(&TRecordValueRedistributor::BMCorrectFraction);
}

void TRecordValueRedistributor::BalanceSum(TColumn* column, TField* weightField, const Variant& newValue,
                                           const Variant& baseTotal) {
  TRecordValueRedistributor r(column);
  r.weightField_ = weightField;
  r.newValue_ = newValue;
  r.baseTotal_ = baseTotal;
  if (RoundSumma(asFloat(baseTotal)) == 0) {
    r.walk(&TRecordValueRedistributor::BMProcCount);
    if (r.count_ == 0) return;
  } else if (!weightField) {
    throw Exception("TRecordValueRedistributor: не задано поле пропорции");
  }
  r.walk(&TRecordValueRedistributor::BMBalanceSum);
  r.walk(&TRecordValueRedistributor::BMCorrectFraction);
}

}  // namespace vt
