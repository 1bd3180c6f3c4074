#pragma once
// The workplace's summing of documents: the sums of some fields of a
// dataset over the records added to it, and their text, one line per field
// the dataset has ("<display label>: <sum>\r\n", sums as "# ##0.00").
//
//   TCalcData sums(*grid.DataSet(), {"Сумма", "SummaYear2"});
//   grid.ForSelection([&](TStaticSet&) { sums.Add(); });
//   ShowMessage(sums.SumText());

#include <string>
#include <vector>

namespace vt {

class TStaticSet;
class TField;

class TCalcData {
 public:
  // Names the dataset has no field of are left out; the sums start at 0.
  TCalcData(TStaticSet& dataSet, const std::vector<std::string>& fieldNames);

  // Adds the dataset's current record (nothing for an empty dataset; a
  // null value counts as 0).
  void Add();
  // Adds every record of the dataset from the first (the cursor comes back).
  void AddAll();
  int Count() const noexcept { return count_; }
  // The sum of a field (0 for a name left out).
  double Sum(const std::string& fieldName) const;
  std::string SumText() const;

 private:
  TStaticSet& dataSet_;
  std::vector<TField*> fields_;
  std::vector<double> sums_;
  int count_ = 0;
};

}  // namespace vt
