#pragma once
// The layer grid TCoolGrid: a Qt table view bound to a TStaticSet through
// one item model that reads the dataset where it lies (no copy of the rows;
// a cell is read from the record's buffer without moving the cursor) and
// writes through the dataset's own Edit and Post. Columns with titles,
// options words, edit styles, pick lists and summaries; the grouping list;
// the node column; selection walks; plane view; the state text; layout and
// update brackets; paste of clipboard rows.

#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"

class QAbstractItemModel;
class QPainter;
class QRect;

namespace vt {

class TCoolGrid;
class TDataSetModel;
class TColumn;

// The list of a cell's in-place editor: lines offered under the text the
// user edits. The column's editing handler (TColumn::OnEditing) fills it
// when the editor opens and follows the typed text while the list is
// dropped down; closing it up on a line gives that line to OnCloseUp, which
// may put a text of its own into the editor.
class TInplaceEditList {
 public:
  virtual ~TInplaceEditList() = default;
  virtual TColumn* Column() const = 0;
  virtual const std::vector<std::string>& Items() const = 0;
  // Filled: the lines were given (also none at all).
  virtual void SetItems(const std::vector<std::string>& items) = 0;
  virtual bool Filled() const = 0;
  virtual bool DroppedDown() const = 0;
  // Drops the list down (the editing handler is asked first); nothing
  // without lines.
  virtual void DropDown() = 0;
  // Closes the list; accept: the chosen line goes to OnCloseUp.
  virtual void CloseUp(bool accept) = 0;
  // The chosen line (-1: none).
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  // The editor's text. TypeText replaces it as the user's typing does (the
  // editing handler follows it while the list is down); SetText does not
  // ask the handler.
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void TypeText(const std::string& text) = 0;
  virtual bool Modified() const = 0;
  virtual void SetModified(bool value) = 0;
  std::function<void(TColumn* column, const std::vector<std::string>& items, int index)> OnCloseUp;
};

// Column options word (bits named by the callers).
enum TColumnOption : unsigned {
  coEditable = 1,     // the column may be edited (the layer's set-up asks it)
  coPickList = 8,     // the pick list is kept with the column's state
  coHidden = 128,     // not shown
  coCheckBox = 256,   // the value shown as a check box
  coNoCopy = 512,     // left out when rows are copied
  // The list of the column is a check list: each line carries a check box
  // (OnGetListCheckState / OnSetListCheckState), the value is the set.
  coCheckList = 1024,
  // Unfolded, the title stands over its sub-columns only and its own cells
  // are hidden (a title made for its sub-columns, whose cells summarise
  // them). Without it the title spans its own column and the sub-columns,
  // and its own cells stay shown at their left.
  coTitleOverSubColumns = 2048,
  // The column's width follows its values when the grid fits its columns
  // (option number 2 of the column set; generated columns go without it).
  coAutoWidth = 4,
};

enum TColumnButtonStyle : int { cbsAuto = 0, cbsEllipsis = 1, cbsNone = 2, cbsDropDown = 3 };
enum TSortDirection : int { sdNone = 0, sdAscending = 1, sdDescending = 2 };

// Summary kinds of a column's footer.
enum TSummaryKind : int { skAverage = 0, skCount = 1, skMax = 2, skMin = 3, skNone = 4, skSum = 5 };

// Grid options (bits).
enum TCoolGridOption : unsigned {
  cgoEditing = 1,        // cells may be edited
  cgoMultiSelect = 2,    // several rows may be selected
  cgoRowSelect = 4,      // a whole row is selected
  cgoShowFooter = 8,     // summaries shown under the rows
  cgoAutoPost = 16,      // an edited cell is posted at once
  cgoTitleSort = 32,     // a click on a title sorts by the column
  cgoMultiAssign = 64,   // a value given by an editor dialog goes into every selected row
  cgoTitleMarks = 512,   // the titles carry check boxes: the user's marks (TColumnTitle::Marked)
  cgoBottomTitles = 1u << 23,  // the columns' bottom titles shown under the rows
  cgoFixedRows = 1u << 28,     // the columns' fixed rows shown under the rows
};

// Grid flags (bits of Flags()): how the current cell and the selected
// column are marked. A new grid frames its current cell and does not light
// the selected title; owners that mark rows themselves (the basis grid of
// the balancing table) clear both.
enum TCoolGridFlag : unsigned {
  cgfFocusFrame = 0x01,     // the current cell is framed
  cgfSelectedTitle = 0x04,  // the selected column's title is lit
};

// Notifications of the grid (OnNotification codes).
enum TCoolGridNotification : int {
  gnColumnDeselected = 0,  // no column is selected any more
  gnColumnSelected = 1,    // another column became the selected one
  gnRecordsSelected = 7,   // the set of selected records changed
  gnColumnMoved = 11,      // a column moved to another place
  gnColumnResized = 12,    // a column's width changed
  // The current record or the rows shown changed: the cursor moved, a
  // record was posted or deleted, the data was opened again, the grouping
  // list was set as text.
  gnRecordsChanged = 18,
  gnGroupingSet = 18,
  gnColumnShown = 19,      // a column was shown or hidden
  gnPasteBegin = 24,
  gnPasteEnd = 25,
  gnColumnsFilter = 32,    // the columns' filter changed
};

// Key actions of the grid (OnKeyMission codes, 0 to 255). gkmSave (Ctrl+S)
// is the one the grid leaves to its owner: without a handler it posts the
// record being edited.
enum TGridKeyMission : int {
  gkmSave = 0, gkmCopy = 1, gkmPaste = 2, gkmCancelEdit = 3, gkmEditButton = 4, gkmExpandNode = 5, gkmCollapseNode = 6,
};

// What the record-drawing handler may change for a row.
struct TRecordDrawInfo {
  int State = 0;           // 1 current row, 2 selected (bits)
  unsigned FontStyle = 0;  // fs* bits
  int Color = clDefault;   // background of the cells
  int PanelColor = clDefault;  // background of the row's marker panel
  int FontColor = clDefault;   // colour of the row's text
};

struct TColumnTitle {
  std::string Caption;
  std::string Filter;
  TSortDirection Sort = sdNone;
  unsigned Options = 0;
  unsigned FontStyle = 0;  // fs* bits of the title's text
  bool Marked = false;     // the title carries the user's mark
  // The title is folded: a column with sub-columns shows its own cells
  // instead of theirs (see Level).
  bool Collapsed = false;
  // Level of the title in the title rows (0 the top one): titles of deeper
  // levels stand under the ones above them. The columns that follow a
  // column with a greater level are its sub-columns (up to the next column
  // whose level is not greater); unfolded, its title stands over its own
  // column and theirs, its own cells shown left of theirs (with the column
  // option coTitleOverSubColumns over theirs alone, its own cells hidden);
  // folded it shows its cells and theirs are hidden. The grid draws as many
  // title rows as the deepest level shown.
  int Level = 0;
  int Color = clDefault;      // background of the title
  int FontColor = clDefault;  // colour of the title's text
  // Shown as the title's tooltip.
  std::string Hint;
};

// Title options (bits).
// Numbered from 0 by bit: option number 2 is 4, 3 is ctoFiltered, 4 is
// ctoFieldColumn.
enum TColumnTitleOption : unsigned {
  ctoWordWrap = 4,      // the caption breaks into lines
  ctoFiltered = 8,      // the column takes part in the columns' filter
  ctoFieldColumn = 16,  // a column of a layer field (formula columns go without)
};

struct TColumnSummary {
  TSummaryKind Kind = skNone;
  // "0.00", "#,##0.00" ...: digits after the point; a comma groups
  // thousands by blanks. Empty: the value as it is.
  std::string DisplayFormat;
};

// How a cell is drawn; the draw-information handler may change it.
struct TCellDrawInfo {
  unsigned FontStyle = 0;
  int Color = clDefault;      // background
  int TextColor = clDefault;  // foreground
  int ImageIndex = -1;        // picture before the text
};

// One fixed row under a column's records (totals and the like).
struct TColumnFixedRow {
  std::string Text;
  int Alignment = 0;  // 0 left, 1 right, 2 centre
  unsigned FontStyle = 0;
  int Color = clDefault;
  int FontColor = clDefault;
};

// The caption under a column's rows (the sums of the selection).
struct TColumnBottomTitle {
  bool Visible = false;
  std::string Caption;
};

class TColumn : public TTrackedObject {
 public:
  explicit TColumn(TCoolGrid* grid) : grid_(grid) {}
  virtual ~TColumn() = default;

  std::string FieldName;
  TColumnTitle Title;
  unsigned Options = 0;  // TColumnOption bits
  TColumnButtonStyle ButtonStyle = cbsAuto;
  std::vector<std::string> PickList;
  // What a new value of the column starts as: its text, and for check-box
  // columns the check state (an ordinal of TMultiCheckState).
  std::string DefaultText;
  int DefaultCheckState = 0;
  bool ReadOnly = false;
  bool Fixed = false;
  // Long texts break into several lines of the cell.
  bool WordWrap = false;
  // Where the cells' text stands: -1 by the field's type (numbers right),
  // 0 left, 1 right, 2 centre.
  int Alignment = -1;
  // The fields that go with this one: cleared with it (dependent fields)
  // and copied with it (copy fields), names joined by ";".
  std::string DependentFields;
  std::string CopyFields;
  int Tag = 0;
  int Width = 80;
  TColumnSummary Summary;
  // A picture column: the field's value is an index into this list, or
  // the handler answers the index of the cell's record (-1: none).
  TImageList* Pictures = nullptr;
  std::function<int(TColumn* column)> OnGetImageIndex;
  // Rows under the records (shown with cgoFixedRows) and the bottom title
  // (shown with cgoBottomTitles).
  std::vector<TColumnFixedRow> FixedRows;
  TColumnBottomTitle BottomTitle;
  // Draws a cell itself (the cell's record is being read, its background
  // is drawn); false leaves the cell to the grid. Asked only of columns
  // that answer DrawsCells.
  virtual bool DrawsCells() const { return false; }
  virtual bool DrawCell(QPainter& painter, const QRect& rect) {
    (void)painter;
    (void)rect;
    return false;
  }

  // Handlers; the dataset's fields read the record of the cell while they
  // run.
  std::function<void(TColumn* column, std::string& text)> OnGetText;
  std::function<void(TColumn* column, const std::string& text, bool& handled)> OnSetText;
  // A cell's information starts with its record's colour (the grid's
  // OnDrawRecord), which the handler may keep.
  std::function<void(TColumn* column, TCellDrawInfo& info)> OnGetDrawInfo;
  // The check state of a coCheckBox cell (0 clear, 1 checked, 8 partly),
  // and its change by the user.
  std::function<void(TColumn* column, int& state)> OnGetCheckState;
  std::function<void(TColumn* column, int state)> OnSetCheckState;
  // The check state of a line of a coCheckList column's list (0 clear,
  // 1 checked) for the record being read, and its change by the user.
  std::function<void(TColumn* column, int index, int& state)> OnGetListCheckState;
  std::function<void(TColumn* column, int index, int state)> OnSetListCheckState;
  // The title's mark changed (by the user, or through SetMarked).
  std::function<void(TColumn* column, bool marked)> OnMarkedChange;
  std::function<void(TColumn* column, std::string& hint)> OnGetHint;
  std::function<void(TColumn* column)> OnEditButtonClick;
  // The drop-down list of a cbsDropDown column: the items offered, and the
  // one chosen (its index in the list).
  std::function<void(TColumn* column, std::vector<std::string>& list)> OnDropDownList;
  std::function<void(TColumn* column, const std::vector<std::string>& list, int index)> OnCloseUpList;
  // The editing handler of an ellipsis column: its in-place editor gets a
  // list, which the handler fills and searches (see TInplaceEditList).
  std::function<void(TColumn* column, TInplaceEditList& list)> OnEditing;
  // The column's own context menu (not owned; nil: none, or once the menu
  // is gone).
  TPopupMenu* PopupMenu() const { return popupLife_.expired() ? nullptr : popup_; }
  void SetPopupMenu(TPopupMenu* menu);

  TCoolGrid* Grid() const { return grid_; }
  TField* Field() const;
  bool Visible() const { return (Options & coHidden) == 0; }
  // Showing or hiding a column of a grid rebuilds the grid's columns and
  // reports gnColumnShown (not while the grid's layout is bracketed).
  void SetVisible(bool v);
  std::string Caption() const;
  // Position among the active columns (-1 when hidden).
  int ActiveIndex() const;
  // Sets the title's mark; a change is drawn and reported (OnMarkedChange).
  void SetMarked(bool marked);
  // Folds or unfolds the title (see TColumnTitle::Level).
  void SetCollapsed(bool collapsed);
  // The text of the current record's cell as the grid shows it, and the
  // text put in as the user types it: through OnSetText, else into the
  // field (an empty text clears it). Setting puts the dataset into edit and
  // leaves the record there (the caller posts). False without a current
  // record.
  std::string ViewText() const;
  bool SetViewText(const std::string& text);
  virtual bool IsNodeColumn() const { return false; }

 private:
  TCoolGrid* grid_;
  TPopupMenu* popup_ = nullptr;
  std::weak_ptr<void> popupLife_;
};

// The tree column: levels, node pictures and expansion state come from the
// handlers.
class TNodeColumn : public TColumn {
 public:
  using TColumn::TColumn;
  bool IsNodeColumn() const override { return true; }
  std::function<void(TNodeColumn* column, int& level)> OnGetLevel;
  std::function<void(TNodeColumn* column, int& imageIndex)> OnGetNodeImage;
  // hasChildren, expanded.
  std::function<void(TNodeColumn* column, bool& hasChildren, bool& expanded)> OnGetNodeState;
  std::function<void(TNodeColumn* column, bool expanded)> OnNodeStateChange;
  std::function<void(TNodeColumn* column, std::string& text)> OnGetNodeText;
  TImageList* NodeImages = nullptr;
};

// One entry of the grouping list.
struct TGroupingItem {
  std::string FieldName;
  TColumn* Column = nullptr;
  char Sign = 0;  // '+', '-' or none, as the grouping text gave it
};

// A number as a summary format shows it ("0.00", ",0.00": a comma groups
// thousands by blanks; empty: as it is).
std::string FormatGridNumber(double v, const std::string& format);

// The two fixed items of a column's filter list.
inline constexpr const char* kGridFilterCustomText = "(Настройка...)";
inline constexpr const char* kGridFilterCancelText = "(Все)";

class TCoolGrid : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TCoolGrid)
 public:
  TCoolGrid();
  ~TCoolGrid() override;

  // ---- data ---------------------------------------------------------------
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // Binds the grid straight to a dataset (nil unbinds); the grid keeps a
  // reference to it while bound.
  void SetDataSet(TStaticSet* ds);
  TStaticSet* DataSet() const { return dataSet_; }
  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);
  // TCoolGridFlag bits.
  unsigned Flags() const { return flags_; }
  void SetFlags(unsigned flags);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }

  // ---- columns ------------------------------------------------------------
  TColumn* AddColumn(const std::string& fieldName, const std::string& caption = "", int width = 0);
  TNodeColumn* AddNodeColumn(const std::string& fieldName, const std::string& caption = "", int width = 0);
  // Puts a column of the caller's class at a place in the column list
  // (past the end: appends); the grid owns it.
  TColumn* InsertColumn(int index, std::unique_ptr<TColumn> column);
  // One column per visible field of the dataset.
  void CreateDefaultColumns();
  void ClearColumns();
  // Removes the column at the index (and the grouping by it).
  void DeleteColumn(int index);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TColumn* Columns(int index) const;
  // Shown columns in order.
  std::vector<TColumn*> ActiveColumns() const;
  TColumn* ColumnByFieldName(const std::string& fieldName) const;  // nil when none
  TColumn* SelectedColumn() const;
  // nil: no column is selected.
  void SetSelectedColumn(TColumn* c);
  // Moves a column to a place in the column list.
  void MoveColumn(TColumn* c, int newIndex);
  // Orders the dataset by the columns' sort directions.
  void ResortColumns();
  // Reapplies columns (after changing their options, widths or titles).
  void ColumnsChanged();

  // ---- grouping -----------------------------------------------------------
  const std::vector<TGroupingItem>& GroupingList() const { return grouping_; }
  // Groups by the columns (and joined columns, kept after them): fires
  // OnModifyQuery (0), OnSortByColumns (or orders the dataset by them),
  // OnModifyQuery (1), then (2) when the rows are shown again.
  void GroupByColumns(const std::vector<TColumn*>& columns, const std::vector<TColumn*>& joined = {});
  void ClearGrouping();
  // The grouping list as comma text of field names, each possibly led by
  // "+" or "-". Setting it keeps the names of the grid's columns (with
  // their signs) and notifies gnGroupingSet.
  std::string GroupingText() const;
  void SetGroupingText(const std::string& text);
  std::function<void(TCoolGrid* grid, const std::vector<TColumn*>& columns, bool& handled)> OnSortByColumns;
  // Grouping set or cleared (by GroupByColumns or the grouping text): the
  // grouping list as comma text and the columns' sort text (";"-joined,
  // "-" before a descending one). The handler orders the dataset itself.
  std::function<void(TCoolGrid* grid, const std::string& grouping, const std::string& sort)> OnGroupByColumns;
  // Cells of a record shown as one: the handler answers the first and the
  // last active column to unite (the record is read while it runs; last
  // not above first: none). Asked for every row shown whenever the rows
  // are shown again.
  std::function<void(TCoolGrid* grid, int& first, int& last)> OnUnionColumns;
  // How many columns the row's first cell spans (1: none united).
  int UnitedColumns(int row) const;
  // The columns' sort text alone.
  std::string SortText() const;
  // After the columns' sort marks changed: the sort text (field names
  // joined by ";", "-" before a descending one). Nothing goes back.
  std::function<void(TCoolGrid* grid, const std::string& index)> OnSortByColumnsIndex;
  // Whether a column's cells are shown: a shown column neither under a
  // folded title nor an unfolded title over shown sub-columns.
  bool ColumnCellsShown(const TColumn* column) const;
  // The number of title rows drawn (1 + the deepest level shown).
  int TitleLevels() const;
  // Whether a shown column has sub-columns (see TColumnTitle::Level).
  bool HasSubColumns(const TColumn* column) const;
  // Whether a change may be made: kind 0 insert, 1 delete, 2 edit of the
  // selected column, 3 add a record (allowed comes in true). Grouping asks
  // 0, 1 and 2 around its work so that the navigator's buttons follow it.
  std::function<void(TCoolGrid* grid, int kind, bool& allowed)> OnModifyQuery;
  // Asks OnModifyQuery (true without a handler).
  bool ModifyQuery(int kind);

  // ---- summaries ----------------------------------------------------------
  // The column's summary over the rows shown (Null for skNone or no rows).
  Variant SummaryValue(TColumn* c) const;
  std::string SummaryText(TColumn* c) const;

  // ---- selection ----------------------------------------------------------
  bool HasSelection() const;
  int SelectionCount() const;
  bool IsBookmarkSelected(TBookmark bm) const;
  void SelectBookmark(TBookmark bm, bool selected = true);
  void SelectAll();
  void ClearSelection();
  // Selected records in the order shown.
  std::vector<TBookmark> SelectedBookmarks() const;
  // Calls perRecord once for each selected record (the current one when
  // none is selected) with the dataset positioned on it, and perBookmark
  // with its bookmark first; the cursor comes back to where it was.
  void ForSelection(const std::function<void(TStaticSet&)>& perRecord,
                    const std::function<void(TBookmark)>& perBookmark = {});
  // The selection walk's say over one record (the dataset stands on it):
  // a handler that sets handled calls visit for the records that stand in
  // for it instead (visit answers false to stop the walk).
  std::function<void(TCoolGrid* grid, TBookmark bm, const std::function<bool(TBookmark)>& visit, bool& handled)>
      OnBookmarkProc;
  // Sets the field to the value in every selected record (edit and post
  // each); answers how many records were changed.
  int ForMultiAssign(const std::string& fieldName, const Variant& value);

  // ---- column filters -----------------------------------------------------
  // The filter of one column as the dataset reads it: a title filter in
  // brackets is a whole expression (what the grid's own filter list
  // writes: "(FIELD='value')"), any other one a value ("FIELD=value").
  std::string ColumnFilterText(const TColumn* column) const;
  // The filter of every column with one, joined by " and ".
  std::string GetColumnsFilter() const;
  // Sets a column's filter: OnFilterByColumns with the whole filter text,
  // then gnColumnsFilter.
  void SetColumnFilter(TColumn* column, const std::string& filter);
  // After the columns' filters changed: OnFilterByColumns with the whole
  // filter text, then gnColumnsFilter.
  void UpdateColumnFilter();
  // Asks for the values offered in a column's filter list (true: the list
  // was filled), and tells which one was chosen (true: handled). Without
  // handlers the grid has its own list: the cancel and custom items, then
  // each value of the column once, sorted, over the records the other
  // columns' filters let through; a value chosen becomes the column's title
  // filter "(FIELD=value)" with the title option ctoFiltered, the cancel
  // item clears both, the custom item is left to the caller (false).
  bool DropDownFilter(TColumn* column, std::vector<std::string>& list);
  bool CloseUpFilter(TColumn* column, std::vector<std::string>& list, int index);
  std::function<bool(TCoolGrid* grid, TColumn* column, std::vector<std::string>& list)> OnDropDownFilter;
  std::function<bool(TCoolGrid* grid, TColumn* column, std::vector<std::string>& list, int index)> OnCloseUpFilter;
  std::function<void(TCoolGrid* grid, const std::string& filter)> OnFilterByColumns;

  // ---- display ------------------------------------------------------------
  int TitleHeight() const;
  void SetTitleHeight(int height);
  // The height of a record's row.
  int RowHeight() const;
  void SetRowHeight(int height);
  // The lines under the rows: summaries, fixed rows, bottom titles.
  int FooterLines() const;
  // Pictures of the rows, drawn before the first column's text; the
  // indexes come from OnGetImageIndex.
  TImageList* RecordImages() const { return recordImages_; }
  void SetRecordImages(TImageList* images);
  // Asks for the pictures of the current record: the handler calls giveBack
  // with the image indexes and a hint text (or does not call it at all).
  using TImageIndexGiveBack = std::function<void(const std::vector<int>& indexes, const std::string& hint)>;
  std::function<void(TCoolGrid* grid, const TImageIndexGiveBack& giveBack)> OnGetImageIndex;
  // The pictures and hint of the record at a row (empty without handler).
  void RecordImageIndexes(int row, std::vector<int>& indexes, std::string& hint) const;
  // How a row is drawn (the record is current while it runs).
  std::function<void(TCoolGrid* grid, TRecordDrawInfo& info)> OnDrawRecord;
  TRecordDrawInfo RecordDrawInfo(int row) const;
  // The hint shown at a point; the handler may change it.
  std::function<void(TCoolGrid* grid, int x, int y, std::string& hint)> OnHintShow;
  std::string HintAt(int x, int y);
  // Shows the rows flat (no tree indentation, no grouping marks).
  void SetPlaneView();
  void ResetPlaneView();
  bool PlaneView() const { return planeView_; }
  // The column layout, widths and sorting as text, and back.
  std::string SaveState() const;
  void LoadState(const std::string& state);
  void BeginLayout() { ++layoutCount_; }
  void EndLayout();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0 || layoutCount_ > 0; }
  // Shows the cursor's record.
  void SyncCurrent();
  int CurrentRow() const;

  // ---- editing ------------------------------------------------------------
  // Writes a cell's text (through OnSetText or the field): the dataset goes
  // into edit, is posted with cgoAutoPost. False when refused (the error is
  // shown through the dialog service and the edit cancelled).
  bool SetCellText(int row, TColumn* column, const std::string& text);
  std::string CellText(int row, TColumn* column) const;
  // The check state of a check-box cell, and its change (the dataset goes
  // into edit; the column's handler or the field takes the state).
  int CellCheckState(int row, TColumn* column) const;
  bool SetCellCheckState(int row, TColumn* column, int state);
  // Opens or closes the node of a row of the node column (its state
  // handlers are asked; "+" and "-" do the same from the keyboard).
  void ToggleNode(int row, bool expand);
  // Posts or cancels a pending edit of the dataset.
  void PostEdit();
  void CancelEdit();
  // Pastes rows of text (lines of tab-separated cells) from the current row
  // and column on: existing rows are edited, missing ones appended. The
  // dataset's parameter "InPasteMode" is "1" meanwhile; notifications 24
  // and 25 bracket the paste. Answers the rows written.
  int PasteText(const std::string& text);
  int PasteFromClipboard();
  // Selected rows (or the current one) as text, columns with coNoCopy and
  // node columns left out; a row the selection walk replaces by other
  // records (OnBookmarkProc) is copied as those records.
  std::string CopyText() const;
  void CopyToClipboard() const;

  std::function<void(TCoolGrid* grid, TColumn* column)> OnEditButtonClick;
  std::function<void(TCoolGrid* grid, TColumn* column, bool& handled)> OnHandbookByColumn;
  // Opens the in-place editor of the current row's cell of the column
  // (false when the cell may not be edited), and closes it (commit: its
  // text goes into the cell as typed text does).
  bool EditCell(TColumn* column);
  void CloseEditor(bool commit);
  // The list of the open in-place editor (nil: no editor, or one without
  // a list).
  TInplaceEditList* InplaceList() const;
  // The text shown for the record's key ("[NaturalKey]": the value of that
  // field) in the title of the row markers.
  std::string KeyFieldText;
  // The items of a column's drop-down list, and the choice of one of them
  // (the column's handlers; false when the column has none). The list
  // closed up is the drop-down handler's, else the column's pick list. A
  // read-only column with a close-up handler is still edited through its
  // list (its text cannot be typed).
  bool DropDownList(TColumn* column, std::vector<std::string>& list);
  bool CloseUpList(TColumn* column, int index);
  // The check state of a line of a coCheckList column's list for the
  // current record (0 without a handler), and its change (the handler puts
  // the record into edit; posted with cgoAutoPost). False when refused.
  int ListCheckState(TColumn* column, int index) const;
  bool SetListCheckState(TColumn* column, int index, int state);
  std::function<void(TCoolGrid* grid, int& key, unsigned shift)> OnStandardKey;
  // A key action about to run: true when a handler did it instead.
  std::function<bool(TCoolGrid* grid, int action)> OnKeyMission;
  // Runs a key action (the handler first); false when nothing was done.
  bool KeyMission(int action);
  // A key typed in the grid: OnKeyDown first (key 0 swallows it), then
  // the grid's own keys. True when the key was used.
  bool KeyDown(int key, unsigned shift);
  std::function<void(TCoolGrid* grid, int code)> OnNotification;
  std::function<void(TCoolGrid* grid, TColumn* column)> OnTitleClick;
  // Fired when the current cell moves.
  TNotifyEvent OnCellChange;
  // Pictures of the grid's buttons.
  TImageList* ButtonImages = nullptr;

  QTableView* View() const { return view_; }
  TDataSetModel* Model() const { return model_; }
  // Runs the edit-button click of a column (the column's handler, else the
  // grid's, else the handbook handler).
  void EditButtonClick(TColumn* column);
  // The column under a point of the grid (nil: none).
  TColumn* ColumnAt(int x, int y) const;

 protected:
  // A right click on a column with a context menu of its own opens it
  // (a menu of the grid itself comes first).
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  friend class TDataSetModel;
  friend class TGridView;
  friend class TGridDelegate;
  friend class TGridHeader;
  friend class TColumn;
  void refresh();
  // Folds the sections of the title levels (after widths are applied).
  void applyTitleLevels();
  bool listOnly(const TColumn* column) const;
  void updateFooter();
  void applyColumnWidths();
  void applyUnions();
  void notify(int code) {
    if (OnNotification) OnNotification(this, code);
  }

 public:
  // Reports a notification (the grid's own changes report themselves).
  void Notify(int code) { notify(code); }
  bool InLayout() const { return layoutCount_ > 0; }

 private:
  bool handleKey(int key, unsigned shift);

  TDataSource* source_ = nullptr;
  TStaticSet* dataSet_ = nullptr;
  Ptr<TStaticSet> dataSetRef_;  // the bound dataset lives while the grid shows it
  unsigned options_ = cgoEditing | cgoAutoPost | cgoTitleSort;
  unsigned flags_ = cgfFocusFrame;
  bool readOnly_ = false;
  std::vector<std::unique_ptr<TColumn>> columns_;
  std::vector<TGroupingItem> grouping_;
  bool planeView_ = false;
  int layoutCount_ = 0, updateCount_ = 0;
  QTableView* view_ = nullptr;
  TDataSetModel* model_ = nullptr;
  QWidget* footer_ = nullptr;
  TOperationHook prevOperation_;
  TCursorMoveHook prevCursor_;
  TFieldChangeHook prevField_;
  TImageList* recordImages_ = nullptr;
  QWidget* inplaceEditor_ = nullptr;  // the open in-place editor (not owned)
  TInplaceEditList* inplaceList_ = nullptr;
  int lastState_ = -1;
  bool hadUnions_ = false;
  bool foldingSections_ = false;  // sections are being folded: no widths are taken
};

// The navigator: buttons that move through a dataset and edit it.
enum TNavigateBtn : int {
  nbFirst = 0, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
};

class TDBNavigatorEx : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TDBNavigatorEx)
 public:
  TDBNavigatorEx();
  void SetDataSet(TStaticSet* ds) { dataSet_ = ds; }
  TStaticSet* DataSet() const { return dataSet_; }
  // Bits 1 << TNavigateBtn.
  unsigned VisibleButtons() const { return visible_; }
  void SetVisibleButtons(unsigned bits);
  // Buttons that may be pressed (bits as above): those enabled and not
  // disabled.
  unsigned EnabledButtons() const { return enabled_; }
  void SetEnabledButtons(unsigned bits);
  unsigned DisabledButtons() const { return disabled_; }
  void SetDisabledButtons(unsigned bits);
  // Enables or disables one button (its bit among the disabled ones).
  void SetButtonEnabled(TNavigateBtn button, bool enabled);
  bool ButtonEnabled(TNavigateBtn button) const {
    return (enabled_ & (1u << button)) && !(disabled_ & (1u << button));
  }
  // Brings the buttons in line with the enabled and disabled bits.
  void RefreshState();
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  // Does what the button does (after OnClick, which may stop it).
  void BtnClick(TNavigateBtn button);
  std::function<void(TDBNavigatorEx* sender, TNavigateBtn button, bool& handled)> OnClick;
  // Asks before deleting (through the dialog service).
  bool ConfirmDelete = true;

 private:
  void build();
  TStaticSet* dataSet_ = nullptr;
  unsigned visible_ = 0x3FF, enabled_ = 0x3FF, disabled_ = 0;
  bool flat_ = true;
  std::vector<QWidget*> buttons_;
};

// A tool button that runs a command of its grid.
// gcBookmarks marks or unmarks the current record (the grid's selection),
// gcColumns drops down the list of columns to show or hide, gcEditing (a
// check button) switches the grid between editing and read-only.
enum TGridCommand : int {
  gcNone = 0, gcCopy, gcPaste, gcSelectAll, gcPlaneView, gcInsert, gcDelete, gcPost, gcCancel,
  gcBookmarks, gcColumns, gcEditing
};

class TGridToolButton : public TToolButton {
 public:
  TGridToolButton();
  const char* ClassName() const override { return "TGridToolButton"; }
  TCoolGrid* Grid = nullptr;
  TGridCommand Command = gcNone;
  // Datasets the button works on besides its grid's.
  std::vector<Ptr<TStaticSet>> LinkedDataSets;
  // The pending-updates mark and the failure flag of the last save.
  bool UpdatesPending = false;
  bool Failed = false;
  // Saving and cancelling around the grid's data.
  TNotifyEvent OnBeforeSave, OnBeforeApply, OnBeforeCancel, OnAfterCancel, OnEmergencyLoad, OnEmergencySave;
  std::function<void(TControl* sender, bool failed)> OnAfterSave;
  // The columns menu of gcColumns: one checked item per column the user
  // sees or hid through it (columns hidden by the screen are not offered).
  TPopupMenu ColumnsMenu;
  void FillColumnsMenu();

 protected:
  void Clicked() override;

 private:
  std::vector<std::string> hiddenByMenu_;
};

// The tree of blocks: a tree view whose nodes carry block identifiers.
class TBlockTree : public TTreeView {
 public:
  const char* ClassName() const override { return "TBlockTree"; }
  TBlockTree();
  // The node of a block identifier (nil when none).
  TTreeNode* FindBlock(long long id) const;
  // A click on a block (the user's, or ClickBlock).
  std::function<void(TControl* sender, TTreeNode* block)> OnBlockClick;
  void ClickBlock(TTreeNode* block) {
    if (OnBlockClick) OnBlockClick(this, block);
  }
};

}  // namespace vt
