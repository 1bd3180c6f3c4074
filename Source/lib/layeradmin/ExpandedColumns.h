#pragma once
// Expanded grid columns of a level of the hierarchical form: a column whose
// title stands over a group of sub-columns and whose cell shows a text made
// from them. Sub-columns may be expanded columns themselves, so the titles
// form a tree of levels that the grid draws one under the other and folds:
// folded, the column shows its own text; unfolded, its sub-columns.
//
//   TExpandedColumnsList list;
//   list.AddExpandedColumn(std::make_unique<TExpandedColumnInfo>(project, def));
//   list.InitColumnsInColumns(grid, dataset, "cgLevel");
//
// Formats ("#CreaterUser, #UpdaterUser"): "#" and a name (letters, digits,
// "_") stand for the value of that field or sub-column; in hints "/n" is a
// line break.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"

namespace vt::la {

// The text that travels through a sort of sub-columns with the order text.
inline constexpr const char* kSortChildColumnsSentinel = "ОСколькоНамОткрытийЧудныхГотовитПросвещенияДух";

// Options of a new top column (read-only, no editing bit), and the bit the
// columns "AgreementDates" and "PeriodCol" add. The grid gives neither a
// meaning of its own (none of its named bits is among them).
inline constexpr unsigned kTopColumnOptions = 6;
inline constexpr unsigned kTopColumnDatesOption = 32;

// What describes an expanded column (the ExpandedColumn element of a level).
struct TExpandedColumnDef {
  std::string Name;          // field name of the column
  std::string DisplayLabel;  // title and field label
  std::string Children;      // comma text: field names of the sub-columns
  std::string ValueFormat;
  std::string HintFormat;
  std::string InheritColumn;       // a grid column whose behaviour it takes over
  std::string VisibleLinkedFields;  // comma text
  int Width = 64;
  int FieldSize = -1;  // -1: from ValueFormat
  bool EditInheritColumn = false;
  bool ClsField = false;
  bool HandBookField = false;
  bool NeedHideAndSortColumns = false;
  bool ExpandedDefault = false;
  std::string SortedFields;
  std::string ExtCopyFields;
};

class TExpandedColumnInfo {
 public:
  TExpandedColumnInfo(Ptr<IInterface> project, const TExpandedColumnDef& def);
  virtual ~TExpandedColumnInfo();

  const std::string& Name() const { return name_; }
  const std::string& DisplayLabel() const { return displayLabel_; }
  const std::vector<std::string>& Children() const { return children_; }
  // Name and object of each sub-column that is itself an expanded column.
  const std::vector<std::pair<std::string, TExpandedColumnInfo*>>& ChildColumns() const { return childColumns_; }
  const std::string& ValueFormat() const { return valueFormat_; }
  const std::string& HintFormat() const { return hintFormat_; }
  int Level() const { return level_; }
  int Width() const { return width_; }
  const std::string& InheritColumn() const { return inheritColumn_; }
  bool EditInheritColumn() const { return editInheritColumn_; }
  bool ClsField() const { return clsField_; }
  bool HandBookField() const { return handBookField_; }
  bool NeedHideAndSortColumns() const { return needHideAndSortColumns_; }
  const std::vector<std::string>& VisibleLinkedFields() const { return visibleLinkedFields_; }
  void SetVisibleLinkedFields(const std::vector<std::string>& names) { visibleLinkedFields_ = names; }
  bool ExpandedDefault() const { return expandedDefault_; }
  int FieldSize() const { return fieldSize_; }
  const std::string& SortedFields() const { return sortedFields_; }
  const std::string& ExtCopyFields() const { return extCopyFields_; }
  Ptr<IInterface> Project() const { return project_; }

  // Takes child as a sub-column and puts it (and what is under it) one
  // level below this one.
  void AddChildExpandedColumn(TExpandedColumnInfo* child);
  TExpandedColumnInfo* GetChildExpandedColumn(const std::string& name) const;
  // The nearest column before this grid column whose title level is one
  // less (nil: none).
  static TColumn* GetParentColumn(TCoolGrid& grid, TColumn* column);

  // The cell text and the hint of the grid's active record (or of dataset).
  std::string GetColumnValue(TCoolGrid* grid, TStaticSet* dataset = nullptr);
  std::string GetColumnHint(TCoolGrid* grid);
  std::string GetFormatValue(const std::string& format, TCoolGrid* grid, bool hint, TStaticSet* dataset = nullptr);
  std::string GetChildValue(TCoolGrid* grid, const std::string& name, bool hint, TStaticSet* dataset = nullptr);
  // Whether any sub-column (at any depth) has a value.
  bool CheckChildValues(TStaticSet& dataset);
  // The format with each "#name" of a dataset field replaced by that
  // sub-column's value; from a name that is no field on, the text stays.
  std::string ParseFormatString(const std::string& format, TCoolGrid* grid, bool hint, TStaticSet& dataset);

  // Places the grid columns: the first position of the column's group, and
  // the group itself from a position on (answers the positions it used).
  // A plain sub-column without a grid column raises an error naming both.
  int FirstChildIndex(TCoolGrid& grid);
  int InitColumnsInColumns(TCoolGrid& grid, TStaticSet* dataset, int position, const std::string& gridName);
  // Makes (or updates) the column's own field and grid column.
  TColumn* CreateTopColumn(TCoolGrid& grid, TStaticSet* dataset, const std::string& gridName);
  void SetLevel(int level);
  void SetLevelsInGrid(TCoolGrid& grid);
  // The grid's mark handler of the column and of its plain sub-columns:
  // a mark goes down to the columns under a title and up to the parent,
  // which is marked exactly when some column under it is.
  void ColumnSetMarked(TColumn* column, bool marked);
  // The set-text handler of a top column that edits its inherit column:
  // the text becomes that column's view text.
  void TopColumnSetText(TColumn* column, const std::string& text, bool& handled);

 private:
  void bindMarks(TColumn* column);

  Ptr<IInterface> project_;
  std::string name_, displayLabel_;
  std::vector<std::string> children_;
  std::vector<std::pair<std::string, TExpandedColumnInfo*>> childColumns_;
  std::string valueFormat_, hintFormat_;
  int level_ = 0;
  int width_ = 64;
  std::string inheritColumn_;
  bool editInheritColumn_ = false, clsField_ = false, handBookField_ = false, needHideAndSortColumns_ = false;
  std::vector<std::string> visibleLinkedFields_;
  bool expandedDefault_ = false;
  int fieldSize_ = -1;
  std::string sortedFields_, extCopyFields_;
  // Bound handlers test it before they touch this object.
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

// The expanded columns of a level: all of them (owned) and the roots.
class TExpandedColumnsList {
 public:
  TExpandedColumnsList();
  virtual ~TExpandedColumnsList();
  // Registers a column: its parent among the registered ones adopts it, and
  // it adopts the roots it names. Raises on a column naming itself, one in
  // two parents, or a named child that has a parent already.
  TExpandedColumnInfo* AddExpandedColumn(std::unique_ptr<TExpandedColumnInfo> column);
  void Clear();
  int GetCount() const { return static_cast<int>(all_.size()); }
  TExpandedColumnInfo* GetColumn(int index) const;
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TExpandedColumnInfo* GetRootColumn(int index) const;
  TExpandedColumnInfo* FindColumn(const std::string& name) const;
  void InitColumnsInColumns(TCoolGrid& grid, TStaticSet* dataset, const std::string& gridName);
  void SetLevels(TCoolGrid& grid);

 private:
  std::vector<std::unique_ptr<TExpandedColumnInfo>> all_;
  std::vector<TExpandedColumnInfo*> roots_;
};

// The first grid column whose field name is the trimmed name (ignoring
// case); nil when none.
TColumn* ColumnByFieldName(TCoolGrid& grid, const std::string& name);
// The size of a string field holding a format's text: its literal text plus
// the size of each "#name" field (255 for a field that is no string).
int GetFieldSize(const std::string& format, TStaticSet* dataset);
// Orders sub-column names by their place in the order text (those not in
// it follow, in their order).
void SortChildColumns(std::vector<std::string>& children, const std::string& orderText);

}  // namespace vt::la
