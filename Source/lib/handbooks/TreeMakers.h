#pragma once
// Trees over flat in-memory datasets shown in a grid. Every record carries
// one integer tree-state field ("_Tree") V = L*1000 + S*100 + K*10 + W:
// L the level (0 the root), S 1 collapsed / 2 expanded / 3 leaf, K 1 for a
// group record the maker inserted, W 1 shown / 0 hidden. The dataset's
// record filter hides the records with W = 0 and the grid's node column
// draws indentation, marks and images from the same value.
//
// TTreeMaker finds parents by code masks ("0.00.0": a record's parent has
// the same leading groups and zeros in the rest; missing groups are
// inserted); TTreeMaker2 is the same maker with the whole-tree operations,
// and TIDParentIDTreeMaker finds parents by "ParentID" = "ID_".
//
//   TTreeMaker maker(nodeColumn, data.FieldByName("_Tree"), "000.00.000");
//   maker.CodeFieldName = "Код";
//   maker.BuildTree(true);
//
// The caller owns the dataset, the state field, the grid and the node
// column; the maker is made after the column and freed before them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dataset/StaticSet.h"

namespace vt {

class TNodeColumn;

class TTreeMakerBase {
 public:
  TTreeMakerBase(TNodeColumn* column, TField* stateField, const std::string& mask);
  virtual ~TTreeMakerBase();
  TTreeMakerBase(const TTreeMakerBase&) = delete;
  TTreeMakerBase& operator=(const TTreeMakerBase&) = delete;

  std::string CodeFieldName = "ID";
  std::string NameFieldName = "Name";

  // Computes every record's tree state and filters the dataset by it;
  // with goFirst the dataset is on its first record afterwards.
  virtual void BuildTree(bool goFirst);
  // Expands the ancestors of the current record until it is shown.
  virtual void ExpandToCurrentRecord();
  // Collapses (1) or expands (2) the current node; other values do nothing.
  void NodeSetNodeState(int newState);
  // The dataset's record filter: the records whose W digit is not 0.
  bool FilterRecord(TRecordBuffer buffer) const;
  // The level of a code (padded with "0" to the code width).
  int GetLevelByValue(const std::string& code) const;

  int LevelCount() const { return levelCount_; }
  const std::vector<int>& LevelCuts() const { return cuts_; }
  int CodeWidth() const { return width_; }
  // The state field's dataset; raises "TTreeMaker.GetStaticSet: nil".
  TStaticSet& GetStaticSet() const;

  static int Level(std::int64_t v) { return static_cast<int>(v / 1000); }
  static int NodeState(std::int64_t v) { return static_cast<int>(v / 100 % 10); }
  static int Kind(std::int64_t v) { return static_cast<int>(v / 10 % 10); }
  static int Shown(std::int64_t v) { return static_cast<int>(v % 10); }

 protected:
  // Every live record in index order (the filter ignored).
  std::vector<TRecordBuffer> Ordered() const;
  std::int64_t Value(TRecordBuffer b) const;
  void SetValue(TRecordBuffer b, std::int64_t v);
  void CheckDataFieldInIndexFieldNames();
  TSector& StateSector() const;
  // Sets the S digit of the record at position p of list and walks its
  // subtree (the view is not refreshed).
  void setNodeState(const std::vector<TRecordBuffer>& list, std::size_t p, int newState);
  void installFilter();
  void refresh();
  std::string appendZeros(std::string code) const;
  std::string prefix(const std::string& code, int level) const;

  TNodeColumn* column_;
  TField* stateField_;
  std::string mask_;
  int levelCount_ = 0;
  std::vector<int> cuts_;
  int width_ = 0;
  bool ownImageHandler_ = false;

 private:
  void buildByCodes();
};

// The maker of the handbook selection form, with ResetTree.
class TTreeMaker : public TTreeMakerBase {
 public:
  using TTreeMakerBase::TTreeMakerBase;
  // Removes the inserted group records and sets Filtered to filtered.
  void ResetTree(bool filtered);
};

// A code spread over several fields, one per level ("К1;К2;К3" with the
// masks "0;00;0"), each level with its own name field; the group records
// carry their name in "_Name".
class TTreeMakerByManyFields : public TTreeMaker {
 public:
  TTreeMakerByManyFields(TNodeColumn* column, TField* stateField, const std::string& codeFieldNames,
                         const std::string& nameFieldNames, const std::string& maskList);
  void BuildTree(bool goFirst) override;

 private:
  std::string codeFields_, nameFields_;
};

// The maker of the record-links window and the control list, with the
// whole-tree operations.
class TTreeMaker2 : public TTreeMakerBase {
 public:
  TTreeMaker2(TNodeColumn* column, TField* stateField, const std::string& mask);
  // Expands every node (whole) or the current node's subtree.
  void FullExpand(bool whole);
  // Collapses every shown node (whole) or the current node's subtree.
  void FullCollapse(bool whole);
  // The largest level + 1 over the shown expanded nodes; 0 when none.
  int GetMaximumVisibleTreeLevel() const;
};

// Parents by identifier: each record names its parent in "ParentID"; the
// first record in index order is the root.
class TIDParentIDTreeMaker : public TTreeMaker2 {
 public:
  TIDParentIDTreeMaker(TNodeColumn* column, TField* stateField);
  void BuildTree(bool goFirst) override;
};

}  // namespace vt
