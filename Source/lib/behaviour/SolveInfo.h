#pragma once
// The calculation description of a layer: the operations table
// (TLayerSolveOperations) and the solve info that owns it with the source
// layers, the context renames passed to each source, the rounding formats
// and the structure of the working data.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

// Operation types.
enum TSolveOperationType : int {
  sotGroup = 1,      // grouping that computes target fields
  sotCheckZero = 2,  // check that a field holds no zero
  sotGroupLevel = 3, // grouping whose execution level follows its Position
  sotKeyGen = 4,     // positional codes through a named controller
};

// The operations table: an open in-memory dataset with cached updates and
// the fields OperationID, OperationType, FieldName, SourceLayerName,
// SourceFieldName, Keys, InsertFlag, Operand1..3, FieldsMapping, Position,
// GroupLevel and CheckZeroFieldName. Every new row (appended, inserted,
// grouped or pumped in) gets the next operation number, 1, 2, 3 ...
class TLayerSolveOperations : public TStaticSet {
 public:
  TLayerSolveOperations();

  // Appends a row (left in insert state) with its operation number.
  void AppendOperation();

  // Of the current row.
  int GetOperationID() const;
  int GetOperationType() const;
  std::string GetFieldName() const;
  std::string GetSourceLayerName() const;
  std::string GetSourceFieldName() const;
  std::string GetKeys() const;
  bool GetInsertFlag() const;
  std::string GetOperand1() const;
  std::string GetOperand2() const;
  std::string GetOperand3() const;
  std::string GetFieldsMapping() const;
  int GetPosition() const;
  int GetGroupLevel() const;  // -1 when unset
  bool HasGroupLevel() const;
  std::string GetCheckZeroFieldName() const;
  // OperationID of the current row of any dataset that has that field.
  static int GetOperationID(const TStaticSet& dataSet);

  int NextOperationID() const noexcept { return next_; }
  // The next row is numbered 1 again (a table filled anew).
  void ResetNumbering() noexcept { next_ = 1; }

 private:
  void numberRow();
  int next_ = 1;
};

// The solve info of one layer.
class TLayerSolveInfo : public TBaseObject {
 public:
  explicit TLayerSolveInfo(const Ptr<ILayer>& target);
  ~TLayerSolveInfo() override;

  // The layer or prototype the info was built for (nil once it is gone).
  Ptr<ILayer> Get_TargetLayer() const;
  int TargetLayerID() const noexcept { return targetId_; }
  TLayerSolveOperations& Operations() { return *operations_; }
  const Ptr<TLayerSolveOperations>& OperationsPtr() const { return operations_; }
  // Structure of the working data when the target needs extra fields.
  TStaticSet& SolveData() { return *solveData_; }

  // Source layers under their upper-cased aliases (first one kept).
  void AddSourceLayer(const Ptr<ILayer>& layer, const std::string& alias);
  Ptr<ILayer> GetSourceLayer(const std::string& alias) const;
  Ptr<ILayer> GetSourceLayerByIndex(int index) const;
  int SourceLayerCount() const { return static_cast<int>(sources_.size()); }
  // The alias as stored (upper-cased) at a position.
  const std::string& SourceLayerKey(int index) const { return sources_.at(static_cast<std::size_t>(index)).first; }
  void ClearSourceLayersList() { sources_.clear(); }

  // Context renames per source alias (comma text of name=value pairs).
  void AddParamsRenameMapping(const std::string& alias, const std::string& keys);
  std::string GetParamsRenameMapping(const std::string& alias) const;
  const std::vector<std::pair<std::string, std::string>>& ParamsRenames() const { return renames_; }

  // Rounding formats: field name and display format.
  void AddRoundingFormat(const std::string& fieldName, const std::string& format);
  const std::vector<std::pair<std::string, std::string>>& RoundingFormats() const { return formats_; }

  bool ExtraFields() const noexcept { return extraFields_; }
  void SetExtraFields(bool v) noexcept { extraFields_ = v; }
  bool InstanceBound() const noexcept { return instanceBound_; }
  void SetInstanceBound(bool v) noexcept { instanceBound_ = v; }

 private:
  Ptr<ILayerStub> stub_;
  Ptr<ILayer> strongTarget_;  // a target without a stub is held
  int targetId_ = -1;
  std::vector<std::pair<std::string, Ptr<ILayer>>> sources_;
  Ptr<TLayerSolveOperations> operations_;
  Ptr<TStaticSet> solveData_;
  std::vector<std::pair<std::string, std::string>> renames_;
  std::vector<std::pair<std::string, std::string>> formats_;
  bool extraFields_ = false;
  bool instanceBound_ = false;
};

// The decimals a display format rounds to: the characters after the first
// ".", else the whole length of the format ("0.00" 2, "#,##0" 5).
int GetScale(const std::string& format);

}  // namespace vt
