#pragma once
// Spreading a value typed into a group row over the records the grid's
// selection walk visits (a grouped grid's walk replaces a group row by the
// real records under it): copy, clear, equal split and proportional split,
// to money precision, with the rounding difference spread cent by cent over
// the first records so that the parts add up exactly to the value.

#include "platform/grid/Grid.h"

namespace vt {

class TRecordValueRedistributor {
 public:
  // Every visited record: field := value.
  static void CopyValue(TColumn* column, const Variant& value);
  // Every visited record: field cleared (null).
  static void ClearValues(TColumn* column);
  // value / count in every record, then the correction.
  static void DivSumByCount(TColumn* column, const Variant& value);
  // newValue × (weight / baseTotal) in every record, then the correction;
  // a base total that rounds to 0 falls back to the equal split.
  static void BalanceSum(TColumn* column, TField* weightField, const Variant& newValue, const Variant& baseTotal);

 private:
  explicit TRecordValueRedistributor(TColumn* column);
  void walk(bool (TRecordValueRedistributor::*step)(TStaticSet&));
  void write(TStaticSet& ds, const Variant& value);
  bool BMProcCopyValue(TStaticSet& ds);
  bool BMClearValues(TStaticSet& ds);
  bool BMProcCount(TStaticSet& ds);
  bool BMProcDivSumEqually(TStaticSet& ds);
  bool BMBalanceSum(TStaticSet& ds);
  bool BMCorrectFraction(TStaticSet& ds);

  TStaticSet* dataSet_ = nullptr;
  TColumn* column_ = nullptr;
  TField* weightField_ = nullptr;
  Variant baseTotal_;
  Variant newValue_;
  int count_ = 0;
  double written_ = 0;
};

}  // namespace vt
