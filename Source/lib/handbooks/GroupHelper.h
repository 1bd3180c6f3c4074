#pragma once
// Grouping of a grid over an in-memory dataset: group rows (fictive records
// with the fields "_AutoGroupData", "_AutoGroupDataNote" and
// "_AutoGroupDataCounter") are inserted into the dataset itself, one before
// every group at every grouping level, carrying a caption, the number of
// real records of the group and the aggregates of its members. Sorting by
// the grouping fields and then "_AutoGroupData" puts each group row before
// its members (the level sits in the high bits of the node data).

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "lib/handbooks/GroupNodes.h"
#include "platform/grid/Grid.h"

namespace vt {

inline constexpr const char* kAutoGroupNoteField = "_AutoGroupDataNote";
inline constexpr const char* kAutoGroupCounterField = "_AutoGroupDataCounter";

// Options of a served grid (bits).
enum TGroupHelperOption : unsigned char {
  ghoSingleUp = 1,        // a group of one record gets no group row
  ghoNoFictive = 2,       // the first member carries the group's node data
  ghoValuesInFields = 4,  // aggregates go into the group row's own fields
};

// Title options the grouping gives the columns.
enum : unsigned { ctoGroupColumn = 32, ctoGroupNodeColumn = 64 };

// The summary of one grid column over the groups being built.
struct TColumnSummaryInfo {
  int Kind = skNone;
  std::string Format;
  TField* Source = nullptr;
  std::vector<Variant> Values;  // one per grouping level
};

class TGroupHelper {
 public:
  TGroupHelper() = default;
  ~TGroupHelper();
  TGroupHelper(const TGroupHelper&) = delete;
  TGroupHelper& operator=(const TGroupHelper&) = delete;

  // Creates the grouping fields in the grid's dataset (closed datasets get
  // them as field definitions) and the node column when missing.
  int Add(TCoolGrid* grid, unsigned char options);
  int Add(TCoolGrid* grid, TNodeColumn* nodeColumn, unsigned char options, TField* infoField);
  // Removes the grid (its hooks go back); -1 for an unknown grid.
  int Delete(TCoolGrid* grid);

  int GetCount() const { return static_cast<int>(entries_.size()); }
  int IndexOfGrid(const TCoolGrid* grid) const;
  int IndexOfDataSet(const TStaticSet* ds) const;
  TCoolGrid* GetCoolGrid(int i) const { return entries_[i].Grid; }
  TNodeColumn* GetDataColumn(int i) const { return entries_[i].NodeColumn; }
  TField* GetDataField(int i) const;
  TField* GetInfoField(int i) const;
  unsigned char GetOptions(int i) const { return entries_[i].Options; }

  // Grid hooks.
  void GridSortByColumns(TCoolGrid* grid, const std::string& sortFields);
  void GridGroupByColumns(TCoolGrid* grid, const std::string& groupingFields, const std::string& sortFields);
  void GridUnionColumns(TCoolGrid* grid, int& first, int& last);
  void GridBookmarkProc(TCoolGrid* grid, TBookmark bm, const std::function<bool(TBookmark)>& visit, bool& handled);
  void GridModifyQuery(TCoolGrid* grid, int phase, bool& answer);
  // Dataset hooks.
  void DataSetBeforeOperation(TStaticSet& ds, int operation);
  void DataSetAfterOperation(TStaticSet& ds, int operation);
  bool TreeFilterRecord(TStaticSet& ds, TRecordBuffer buf) const;

  // Builds the group rows over the whole dataset (refreshOnly: recomputes
  // the existing group rows instead).
  void PrepareTree(int index, bool refreshOnly);
  // Rebuilds the top-level group around the current record.
  void PrepareTreePart(int index, bool refreshOnly);
  // Deletes every group row; answers how many.
  int DeleteFictiveNodes(int index);
  // After a group row was deleted (its deletion is no change to save: it
  // never was a stored record): the real records below it that the grid
  // lets go are deleted too; answers how many.
  int DeleteChilds(int index);
  // Goes to the record and expands the group rows above it.
  void GotoBookmark(TStaticSet& ds, TBookmark bm);
  // Expands or collapses a group row (its members shown or hidden).
  void SetNodeState(int index, TRecordBuffer row, bool expanded);
  // Grouping levels of the grid.
  int Levels(int index) const;
  // Node data of a record (0 without).
  std::int64_t NodeData(int index, TRecordBuffer buf) const;

  std::function<void(TCoolGrid* grid, int level)> OnProcessRecord;
  std::function<void(TCoolGrid* grid)> OnBeforeBuild, OnAfterBuild;

 private:
  struct TEntry {
    TCoolGrid* Grid = nullptr;
    // Null once the grid is gone (its columns and handlers went with it).
    QPointer<TCoolGrid> GridAlive;
    TNodeColumn* NodeColumn = nullptr;
    std::string DataFieldName, InfoFieldName;
    unsigned char Options = 0;
    TStaticSet* DataSet = nullptr;
    Ptr<TStaticSet> DataSetRef;  // its operation hook is given back on removal
    TOperationHook PrevOperation;
    bool OwnFilter = false;
    bool HasBookmarkProc = false;
    bool HasUnionColumns = false;
    // A group row being deleted: itself and the real records below it.
    TRecordBuffer DeletingRow = NoBuffer;
    std::vector<TRecordBuffer> DeletingMembers;
    bool InDeleteChilds = false;
  };
  void PrepareGrid(TEntry& e);
  void restoreHooks(TEntry& e);
  std::vector<TField*> groupFields(const TEntry& e) const;
  std::vector<TRecordBuffer> allBuffers(TStaticSet& ds) const;
  void BeforeBuildTree(const TEntry& e, int levels);
  void AfterBuildTree(const TEntry& e);
  // Writes counter, caption and aggregates of a group row of a level.
  void fillGroupRow(TEntry& e, TRecordBuffer row, int level, const std::vector<TRecordBuffer>& members);
  void buildOver(TEntry& e, const std::vector<TRecordBuffer>& real);
  void ExpandParents(TEntry& e, TRecordBuffer buf);
  // Widens or narrows the node column to the captions of the group rows.
  void fitNodeColumn(TEntry& e);

  std::vector<TEntry> entries_;
  std::vector<TColumnSummaryInfo> summaryInfos_;
  std::vector<int> counters_;
};

// True when the dataset has the field "_AutoGroupData".
bool UseGroupingOnGrid(const TStaticSet* dataset);

}  // namespace vt
