/*
 * Shows a dataset as a tree of groups in a grid. Unless the options forbid it, group rows are
 * extra records appended to the dataset, and an integer field packs a record's level, visibility
 * and open state. Registering a grid hooks its events and the dataset's operations; a grouping
 * request then sorts the dataset, builds the group rows and filters out records not marked
 * visible. Posts and deletes rebuild the top-level group around the cursor. Record order carries
 * the tree: a row's descendants follow it with higher levels, so scans need the grouping index in
 * force and the record filter lifted.
 */
#include "lib/handbooks/GroupHelper.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdio>

#include "platform/text/Text.h"

namespace vt {

namespace {

// The level is kept in the node value in steps of 2^20, so a real record under two grouping fields
// starts from 2 * 1048576 = 2097152. A deeper level gives a larger number, which lets a sort by
// the node field put a group row ahead of its members.
constexpr std::int64_t kLevelUnit = std::int64_t{1} << 20;
// The node column holds the captions of the group rows; grouping fits it
// to them, between half and twice this.
constexpr int kNodeColumnWidth = 160;

// What a column shows on a record: the field's display text as the
// column's text handler gives it.
std::string columnText(const TStaticSet& ds, TColumn* c, TRecordBuffer buf);

bool isStringSector(int t) { return t == sdtString || t == sdtMemo || t == sdtBlob || t == 256; }
bool isIntSector(int t) { return t == sdtInteger || t == sdtMemo; }
bool isFloatSector(int t) { return t == sdtFloat || t == sdtCurrency; }

// "%s" replaced in order by the arguments.
std::string formatS(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A placeholder without an argument left is dropped. Inserted text is not scanned again, so a
    // percent sign inside an argument stays as it is: "%s: %s" with "City" and "50%s" gives "City:
    // 50%s".
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < args.size()) out += args[next++];
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Two values that both read as numbers are compared as numbers, so 10 comes after 9; otherwise
// their texts are compared, where "10" would come before "9". Callers may use the sign of the
// result but not its size.
int compareValues(const Variant& a, const Variant& b) {
  double x = 0, y = 0;
  if (TryTextToFloat(a.AsString(), x) && TryTextToFloat(b.AsString(), y)) return x < y ? -1 : (x > y ? 1 : 0);
  return a.AsString().compare(b.AsString());
}

// The typed empty value of a group value.
Variant emptyOf(int sectorType) {
  if (sectorType == sdtInteger || sectorType == sdtMemo) return Variant(0LL);
  if (sectorType == sdtFloat || sectorType == sdtCurrency) return Variant::FromCurrency(0);
  if (sectorType == sdtBoolean) return Variant(false);
  if (isStringSector(sectorType)) return Variant(std::string());
  return Variant::Null();
}

// Reads the fields of a record that is not the current one.
class TReadAt {
 public:
  // The previous read buffer is put back by the destructor, also when an exception passes, so
  // these objects can be nested. Copying is forbidden because a copy would restore the buffer a
  // second time.
  TReadAt(const TStaticSet& ds, TRecordBuffer buf) : ds_(ds), prev_(ds.SetReadBuffer(buf)) {}
  ~TReadAt() { ds_.SetReadBuffer(prev_); }
  TReadAt(const TReadAt&) = delete;
  TReadAt& operator=(const TReadAt&) = delete;

 private:
  const TStaticSet& ds_;
  TRecordBuffer prev_;
};

// A group row never was a stored record: under cached updates its deletion
// is no change to save, and the row goes at once.
void forgetGroupRow(TStaticSet& ds, TRecordBuffer row) {
  // A row already marked deleted keeps that status; a row still in use is marked as inserted, so
  // that deleting it leaves nothing to send to the storage.
  if (ds.CachedUpdates() && ds.Relation().BufferInUse(row) && ds.UpdateStatusOf(row) != usDeleted)
    ds.SetUpdateStatus(row, usInserted);
}

// Deletes the group row under the cursor.
void deleteGroupRow(TStaticSet& ds, TRecordBuffer row) {
  // The status has to change before the delete. Delete works on the current record, so the caller
  // must have moved the cursor to this same row first.
  forgetGroupRow(ds, row);
  ds.Delete();
}

std::string columnText(const TStaticSet& ds, TColumn* c, TRecordBuffer buf) {
  // The read buffer is switched before the field and the handler run, so both see buf and not the
  // cursor's record. The handler runs even for a null value or a column without a field, and may
  // supply the text itself.
  TReadAt read(ds, buf);
  std::string text;
  if (TField* f = c->Field()) text = f->IsNull() ? std::string() : f->DisplayText();
  if (c->OnGetText) c->OnGetText(c, text);
  return text;
}

}  // namespace

bool UseGroupingOnGrid(const TStaticSet* dataset) { return dataset && dataset->FindField(kAutoGroupDataField); }

// Delete looks an entry up by its grid and erases it, so the loop ends because a grid is
// registered at most once. Each step also takes the hooks that capture this object off a grid that
// still exists.
TGroupHelper::~TGroupHelper() {
  while (!entries_.empty()) Delete(entries_.back().Grid);
}

// Gives -1 for a grid that is not registered. The index is good only until an entry is erased,
// since later entries then move down by one.
int TGroupHelper::IndexOfGrid(const TCoolGrid* grid) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Grid == grid) return static_cast<int>(i);
  return -1;
}

// When several registered grids share one dataset, the entry registered first is the one found, so
// the dataset hooks work with that grid's grouping.
int TGroupHelper::IndexOfDataSet(const TStaticSet* ds) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].DataSet == ds) return static_cast<int>(i);
  return -1;
}

// The field is looked up by name at each call instead of being kept as a pointer in the entry. The
// result is null without a dataset or without such a field, and callers have to allow for that.
TField* TGroupHelper::GetDataField(int i) const {
  const TEntry& e = entries_[i];
  return e.DataSet ? e.DataSet->FindField(e.DataFieldName) : nullptr;
}

TField* TGroupHelper::GetInfoField(int i) const {
  const TEntry& e = entries_[i];
  return e.DataSet && !e.InfoFieldName.empty() ? e.DataSet->FindField(e.InfoFieldName) : nullptr;
}

int TGroupHelper::Levels(int index) const {
  return static_cast<int>(entries_[index].Grid->GroupingList().size());
}

// A dataset without the node field reads as 0 here, so the grid handlers need no check of their
// own for it.
std::int64_t TGroupHelper::NodeData(int index, TRecordBuffer buf) const {
  TField* f = GetDataField(index);
  return f ? f->Sector()->GetBufInt64(buf) : 0;
}

// Registers a grid with the standard node, note and counter fields. Fields and a node column that
// already exist are reused, so repeating the call adds nothing. The grid must already have its
// dataset, or an exception is thrown.
int TGroupHelper::Add(TCoolGrid* grid, unsigned char options) {
  if (!grid || !grid->DataSet()) throw Exception("TGroupHelper: у грида нет набора данных");
  TStaticSet& ds = *grid->DataSet();
  const auto addField = [&](const char* name, TFieldType type, int size) {
    TField* f = ds.FindField(name);
    if (f) return f;
    auto made = CreateFieldOfType(type);
    if (size > 0) made->SetSize(size);
    made->SetFieldName(name);
    made->SetVisible(false);
    return ds.AddField(std::move(made));
  };
  addField(kAutoGroupDataField, TFieldType::ftInteger, 0);
  TField* info = addField(kAutoGroupNoteField, TFieldType::ftString, 1000);
  addField(kAutoGroupCounterField, TFieldType::ftInteger, 0);
  auto* node = dynamic_cast<TNodeColumn*>(grid->ColumnByFieldName(kAutoGroupDataField));
  if (!node) {
    node = grid->AddNodeColumn(kAutoGroupDataField, "", kNodeColumnWidth);
    // The node column starts hidden and read-only; GridGroupByColumns shows it while a grouping is
    // in force and hides it again afterwards.
    node->Options &= ~coEditable;
    node->Options |= coHidden;
    node->Summary.Kind = skCount;
    node->Summary.DisplayFormat = "Записей: %s";
  }
  return Add(grid, node, options, info);
}

int TGroupHelper::Add(TCoolGrid* grid, TNodeColumn* nodeColumn, unsigned char options, TField* infoField) {
  const int known = IndexOfGrid(grid);
  // A second registration returns the existing index and leaves the entry as it was, so different
  // options passed then have no effect.
  if (known >= 0) return known;
  TEntry e;
  e.Grid = grid;
  e.GridAlive = grid;
  e.NodeColumn = nodeColumn;
  e.DataFieldName = nodeColumn->FieldName;
  e.InfoFieldName = infoField ? infoField->FieldName() : "";
  e.Options = options;
  e.DataSet = grid->DataSet();
  e.DataSetRef = Ptr<TStaticSet>(e.DataSet);
  entries_.push_back(std::move(e));
  // PrepareGrid must get the stored entry and not the local one: it records the previous dataset
  // hook and the ownership flags there, and restoreHooks reads them later.
  PrepareGrid(entries_.back());
  return static_cast<int>(entries_.size()) - 1;
}

void TGroupHelper::PrepareGrid(TEntry& e) {
  TCoolGrid* grid = e.Grid;
  TNodeColumn* node = e.NodeColumn;
  // Handlers the application has already set are kept. The ones installed here capture the grid
  // and look up its index when they run, because an index captured now would go stale: with grids
  // A and B, deleting A moves B from 1 to 0.
  if (!node->OnGetLevel)
    node->OnGetLevel = [this, grid](TNodeColumn*, int& level) {
      const int i = IndexOfGrid(grid);
      if (i < 0) return;
      level = static_cast<int>(GetGroupNodeInfo(NodeData(i, grid->DataSet()->ActiveBuffer()), gniLevel));
    };
  if (!node->OnGetNodeState)
    node->OnGetNodeState = [this, grid](TNodeColumn*, bool& hasChildren, bool& expanded) {
      const int i = IndexOfGrid(grid);
      if (i < 0) return;
      const auto data = NodeData(i, grid->DataSet()->ActiveBuffer());
      // State 1 is a closed node, 2 an open one and 3 a node without children. The mark to open or
      // close is therefore given to group rows in state 1 or 2 and not to real records.
      const auto state = GetGroupNodeInfo(data, gniNodeState);
      hasChildren = state != 3 && GetGroupNodeInfo(data, gniGroupRow) != 0;
      expanded = state == 2;
    };
  if (!node->OnNodeStateChange)
    node->OnNodeStateChange = [this, grid](TNodeColumn*, bool expanded) {
      const int i = IndexOfGrid(grid);
      if (i >= 0) SetNodeState(i, grid->DataSet()->ActiveBuffer(), expanded);
    };
  if (!node->OnGetNodeText)
    node->OnGetNodeText = [this, grid](TNodeColumn*, std::string& text) {
      const int i = IndexOfGrid(grid);
      text.clear();
      if (i < 0) return;
      const auto data = NodeData(i, grid->DataSet()->ActiveBuffer());
      const int level = static_cast<int>(GetGroupNodeInfo(data, gniLevel));
      // The level is checked against the current grouping because rows of an earlier, deeper
      // grouping can still be there when the list has become shorter. Without the check the list
      // below would be read past its end.
      if (GetGroupNodeInfo(data, gniGroupRow) == 0 || level >= Levels(i)) return;
      if (TField* info = GetInfoField(i)) {
        text = info->AsString();
      } else if (TColumn* c = grid->GroupingList()[level].Column) {
        text = formatS("%s: %s", {c->Caption(), columnText(*grid->DataSet(), c, grid->DataSet()->ActiveBuffer())});
      }
    };
  if (!node->OnGetDrawInfo)
    node->OnGetDrawInfo = [](TColumn*, TCellDrawInfo& info) { info.Color = static_cast<int>(0x8000000F); };
  if (!grid->OnGroupByColumns)
    grid->OnGroupByColumns = [this](TCoolGrid* g, const std::string& grouping, const std::string& sort) {
      GridGroupByColumns(g, grouping, sort);
    };
  if (!(e.Options & ghoValuesInFields) && !grid->OnUnionColumns) {
    // The flag notes that the handler is the helper's own, so that restoreHooks clears it and
    // leaves an application's handler alone. Joined cells are not wanted when totals are shown in
    // the columns themselves.
    e.HasUnionColumns = true;
    grid->OnUnionColumns = [this](TCoolGrid* g, int& first, int& last) { GridUnionColumns(g, first, last); };
  }
  if (!grid->OnBookmarkProc) {
    e.HasBookmarkProc = true;
    grid->OnBookmarkProc = [this](TCoolGrid* g, TBookmark bm, const std::function<bool(TBookmark)>& visit,
                                  bool& handled) { GridBookmarkProc(g, bm, visit, handled); };
  }
  if (!grid->OnModifyQuery)
    grid->OnModifyQuery = [this](TCoolGrid* g, int phase, bool& answer) { GridModifyQuery(g, phase, answer); };
  if (e.DataSet) {
    TStaticSet* ds = e.DataSet;
    e.PrevOperation = ds->SetOnOperation(nullptr);
    // The earlier hook is copied into the closure because a reference into entries_ would not
    // survive the vector growing or an erase. It runs before the helper's own handling, both
    // before and after an operation, so the application's reaction to a post comes ahead of the
    // rebuild.
    TOperationHook prev = e.PrevOperation;
    ds->SetOnOperation([this, prev](TStaticSet& d, int op, bool after) {
      if (prev) prev(d, op, after);
      if (after)
        DataSetAfterOperation(d, op);
      else
        DataSetBeforeOperation(d, op);
    });
  }
  node->Options |= coHidden;
  node->Title.Options |= ctoGroupNodeColumn;
  for (TColumn* c : grid->ActiveColumns())
    if (c != node) c->Title.Options |= ctoGroupColumn;
  grid->ColumnsChanged();
}

void TGroupHelper::restoreHooks(TEntry& e) {
  // A grid that went gave its dataset back the hooks from before it bound
  // itself; the ones kept here lead into it.
  if (!e.GridAlive) return;
  // The hook that was there at registration goes back in place of the chained one, which captures
  // this object and must not outlive it.
  if (e.DataSet) e.DataSet->SetOnOperation(e.PrevOperation);
  e.Grid->OnGroupByColumns = nullptr;
  // Cleared only if PrepareGrid installed it; a handler that was there before stays with the grid.
  if (e.HasBookmarkProc) e.Grid->OnBookmarkProc = nullptr;
  if (e.HasUnionColumns) e.Grid->OnUnionColumns = nullptr;
  e.Grid->OnModifyQuery = nullptr;
  e.NodeColumn->OnGetLevel = nullptr;
  e.NodeColumn->OnGetNodeState = nullptr;
  e.NodeColumn->OnNodeStateChange = nullptr;
  e.NodeColumn->OnGetNodeText = nullptr;
  e.NodeColumn->OnGetDrawInfo = nullptr;
}

// Returns the index the grid had, or -1 if it was not registered. Indices of later entries drop by
// one.
int TGroupHelper::Delete(TCoolGrid* grid) {
  const int i = IndexOfGrid(grid);
  if (i < 0) return -1;
  TEntry& e = entries_[i];
  if (e.DataSet && e.OwnFilter && e.DataSet->Active()) e.DataSet->SetOnFilterRecord(nullptr);
  // The hooks must be restored before the erase, because e refers to the element about to be
  // removed.
  restoreHooks(e);
  entries_.erase(entries_.begin() + i);
  return i;
}

// The fields come in grouping order, outermost first, so a position in the result serves as the
// level in buildOver. Grouping items without a column or field are left out.
std::vector<TField*> TGroupHelper::groupFields(const TEntry& e) const {
  std::vector<TField*> out;
  for (const auto& g : e.Grid->GroupingList())
    if (g.Column && g.Column->Field()) out.push_back(g.Column->Field());
  return out;
}

// Takes a snapshot in index order, so callers can append or delete records while they walk it.
// Records hidden by the filter are not in it, which is why the callers lift the filter hook first.
std::vector<TRecordBuffer> TGroupHelper::allBuffers(TStaticSet& ds) const {
  std::vector<TRecordBuffer> out;
  const int n = ds.VisibleCount();
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(ds.VisibleBuffer(i));
  return out;
}

void TGroupHelper::GridSortByColumns(TCoolGrid* grid, const std::string& sortFields) {
  const int i = IndexOfGrid(grid);
  if (i < 0 || !grid->DataSet()) return;
  std::string index = sortFields;
  if (!grid->GroupingList().empty()) {
    std::vector<std::string> keys;
    for (auto& g : grid->GroupingList()) keys.push_back(g.FieldName);
    // With grouping by City and Street and sorting by Name the index becomes City;Street, the node
    // field, then Name. The node field must come right after the keys: it puts a group row, whose
    // keys equal those of its first member, ahead of that member, and Name then orders the real
    // records inside the group.
    index = Join(keys, ";") + ";" + kAutoGroupDataField + (sortFields.empty() ? "" : ";" + sortFields);
  }
  grid->DataSet()->SetIndexFieldNames(index);
}

// The text in groupingFields only tells whether to group or to ungroup; the keys come from the
// grid's grouping list, which must already be up to date. Nothing happens while the dataset is
// closed.
void TGroupHelper::GridGroupByColumns(TCoolGrid* grid, const std::string& groupingFields,
                                      const std::string& sortFields) {
  const int i = IndexOfGrid(grid);
  if (i < 0 || !grid->DataSet() || !grid->DataSet()->Active()) return;
  TEntry& e = entries_[i];
  TStaticSet& ds = *e.DataSet;
  if (!groupingFields.empty()) {
    // Rows of the previous grouping go first, because a full build adds rows without removing old
    // ones. The index must then be set before PrepareTree, since the build finds group borders by
    // comparing neighbouring records.
    DeleteFictiveNodes(i);
    std::vector<std::string> keys;
    for (auto& g : grid->GroupingList()) keys.push_back(g.FieldName);
    ds.SetIndexFieldNames(Join(keys, ";") + ";" + kAutoGroupDataField + (sortFields.empty() ? "" : ";" + sortFields));
    PrepareTree(i, false);
    // A filter hook of the application is left in place, and OwnFilter stays unset so that
    // ungrouping and Delete do not remove it.
    if (!ds.OnFilterRecord()) {
      ds.SetOnFilterRecord([this](TStaticSet& d, TRecordBuffer b) { return TreeFilterRecord(d, b); });
      e.OwnFilter = true;
    }
    ds.SetFiltered(true);
    fitNodeColumn(e);
    e.NodeColumn->Options &= ~coHidden;
    e.NodeColumn->Fixed = true;
    grid->MoveColumn(e.NodeColumn, 0);
  } else {
    ds.SetIndexFieldNames(sortFields);
    // Filtering stays on when a filter text is set, because the same switch serves that text;
    // otherwise nothing is left to filter by once the tree hook goes.
    if (ds.Filter().empty()) ds.SetFiltered(false);
    if (e.OwnFilter) {
      ds.SetOnFilterRecord(nullptr);
      e.OwnFilter = false;
    }
    e.NodeColumn->Fixed = false;
    e.NodeColumn->Options |= coHidden;
    DeleteFictiveNodes(i);
  }
  grid->ColumnsChanged();
}

// Measures the captions of the group rows, with the filter lifted so that rows inside closed
// groups count too. The note field has to be filled already, so this must run after PrepareTree.
void TGroupHelper::fitNodeColumn(TEntry& e) {
  TField* info = GetInfoField(IndexOfGrid(e.Grid));
  TField* dataField = GetDataField(IndexOfGrid(e.Grid));
  if (!info || !dataField) return;
  const QFontMetrics metrics = e.Grid->View()->fontMetrics();
  int widest = 0;
  TStaticSet& ds = *e.DataSet;
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  ds.SetOnFilterRecord(nullptr);
  for (TRecordBuffer b : allBuffers(ds)) {
    const auto data = dataField->Sector()->GetBufInt64(b);
    if (GetGroupNodeInfo(data, gniGroupRow) == 0) continue;
    // As the grid shows it: indented by its level, after the node mark.
    const std::string shown = std::string(static_cast<std::size_t>(GetGroupNodeInfo(data, gniLevel)) * 3, ' ') +
                              "▾ " + info->Sector()->GetBufString(b);
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(shown)));
  }
  ds.SetOnFilterRecord(savedFilter);
  // The 16 pixels are added before the limits apply: a widest caption of 200 gives 216, one of 30
  // gives the lower limit 80, and one of 400 the upper limit 320. Without a measured caption the
  // width stays unchanged.
  if (widest > 0) e.NodeColumn->Width = std::clamp(widest + 16, kNodeColumnWidth / 2, kNodeColumnWidth * 2);
}

// Lets a record through when the dataset is not registered or the node value is null, so a record
// not yet placed in the tree is not hidden. Otherwise the visible flag decides, which SetNodeState
// maintains.
bool TGroupHelper::TreeFilterRecord(TStaticSet& ds, TRecordBuffer buf) const {
  const int i = IndexOfDataSet(&ds);
  if (i < 0) return true;
  TField* f = GetDataField(i);
  if (!f || f->Sector()->BufIsNull(buf)) return true;
  return GetGroupNodeInfo(f->Sector()->GetBufInt64(buf), gniVisible) != 0;
}

// Sets up the scratch data that fillGroupRow reads, so it must run before rows are filled. The
// application's hook is called last, when that data is ready.
void TGroupHelper::BeforeBuildTree(const TEntry& e, int levels) {
  counters_.assign(static_cast<std::size_t>(levels), 0);
  summaryInfos_.clear();
  for (TColumn* c : e.Grid->ActiveColumns()) {
    if (c->Summary.Kind == skNone || c->IsNodeColumn() || !c->Field() || !c->Field()->Sector()) continue;
    TColumnSummaryInfo info;
    info.Kind = c->Summary.Kind;
    info.Source = c->Field();
    const bool text = isStringSector(info.Source->Sector()->DataType());
    // A display format is used only if it has a place for the value. Otherwise the caption serves
    // as the label, with quotes around text values: a numeric column captioned Price gets "Price:
    // %s".
    if (c->Summary.DisplayFormat.find("%s") != std::string::npos)
      info.Format = c->Summary.DisplayFormat;
    else
      info.Format = c->Caption() + (text ? ": \"%s\"" : ": %s");
    info.Values.assign(static_cast<std::size_t>(levels), Variant());
    summaryInfos_.push_back(std::move(info));
  }
  if (OnBeforeBuild) OnBeforeBuild(e.Grid);
}

void TGroupHelper::AfterBuildTree(const TEntry& e) {
  // The summary entries point to dataset fields and are dropped as soon as a build ends, including
  // one that ends by an exception. The application's hook runs after that and cannot read them.
  summaryInfos_.clear();
  counters_.clear();
  if (OnAfterBuild) OnAfterBuild(e.Grid);
}

// Writes the member count, the summaries and the caption of one group row straight into its
// buffer. Members are the real records below the row, without nested group rows, so that nothing
// is counted twice.
void TGroupHelper::fillGroupRow(TEntry& e, TRecordBuffer row, int level, const std::vector<TRecordBuffer>& members) {
  TStaticSet& ds = *e.DataSet;
  const int idx = IndexOfGrid(e.Grid);
  const auto& grouping = e.Grid->GroupingList();
  TField* counter = ds.FindField(kAutoGroupCounterField);
  if (counter) counter->Sector()->SetBufInteger(row, static_cast<std::int64_t>(members.size()));
  // Without a note field the count is all that gets written; summaries in fields are left out as
  // well, and OnProcessRecord is not called.
  if (GetInfoField(idx) == nullptr) return;
  std::string aggregate;
  bool first = true;
  for (auto& info : summaryInfos_) {
    bool isGrouping = false;
    // A column that groups at this level or further out has one value for the whole group, so it
    // is not summarised; writing a total into it would also spoil the value the caption and sort
    // order use. With City and Street, the City row still summarises Street but the Street row
    // does not.
    for (int j = 0; j <= level && j < static_cast<int>(grouping.size()); ++j)
      if (grouping[j].Column && grouping[j].Column->Field() == info.Source) isGrouping = true;
    if (isGrouping) continue;
    TSector* src = info.Source->Sector();
    const int type = src->DataType();
    double sum = 0;
    Variant best;
    std::string joined;
    bool any = false;
    for (TRecordBuffer m : members) {
      const Variant v = src->GetBufVariant(m);
      switch (info.Kind) {
        case skAverage:
          // A null adds nothing but still counts in the divisor: 10, null and 20 average to 30 / 3
          // = 10.
          sum += v.IsClear() ? 0.0 : v.AsDouble();
          break;
        case skSum:
          if (isStringSector(type)) {
            // Texts are joined in member order, and a null keeps its place as an empty item: a,
            // null, b gives "a, , b".
            joined += (any ? ", " : "") + (v.IsClear() ? std::string() : v.AsString());
          } else {
            sum += v.IsClear() ? 0.0 : v.AsDouble();
          }
          break;
        case skCount: sum += 1; break;
        case skMax:
        case skMin:
          // Nulls take no part in the minimum or maximum, so best stays clear, and the value
          // empty, when the group holds nothing but nulls.
          if (v.IsClear()) break;
          if (best.IsClear() || (info.Kind == skMax ? compareValues(v, best) > 0 : compareValues(v, best) < 0)) best = v;
          break;
        default: break;
      }
      any = true;
    }
    std::string value;
    if (info.Kind == skAverage) {
      // An empty group gives 0 instead of a division by zero.
      value = FormatGridNumber(members.empty() ? 0.0 : sum / static_cast<double>(members.size()), ",0.00");
    } else if (info.Kind == skSum && isStringSector(type)) {
      value = joined;
    } else if (info.Kind == skSum || info.Kind == skCount) {
      // Sums of fields that are not float or currency lose any fraction in the conversion to a
      // whole number; a count takes the same way, whatever the field type.
      value = isFloatSector(type) && info.Kind == skSum ? FormatGridNumber(sum, ",0.00")
                                                        : std::to_string(static_cast<long long>(sum));
    } else if (!best.IsClear()) {
      value = isFloatSector(type) ? FormatGridNumber(best.AsDouble(), ",0.00") : best.AsString();
    }
    const int at = static_cast<int>(&info - summaryInfos_.data());
    summaryInfos_[static_cast<std::size_t>(at)].Values[static_cast<std::size_t>(level)] = Variant(value);
    if (e.Options & ghoValuesInFields) {
      if (info.Source->FieldName() == kAutoGroupDataField) continue;
      Variant typed(value);
      double number = 0;
      // The formatted text is read back so that a numeric field gets a number and not a string.
      // The stored value is therefore the rounded one: an average of 10 / 3 arrives as 3.33.
      if (!isStringSector(type) && TryShownTextToFloat(value, number)) typed = Variant(number);
      src->SetBufVariant(row, typed);
    } else {
      // Each further summary is put behind the text so far, giving for instance "Price: 30;
      // Weight: 5". The earlier text goes in as an argument, so percent signs in it are not taken
      // for placeholders.
      aggregate = first ? formatS(info.Format, {value}) : formatS("%s; " + info.Format, {aggregate, value});
      first = false;
    }
  }
  std::string title;
  if (level < static_cast<int>(grouping.size()) && grouping[level].Column) {
    // The row carries a copy of its first member's fields, so the grouping column read on it gives
    // the value shared by the group.
    TReadAt read(ds, row);
    TColumn* c = grouping[level].Column;
    title = formatS("%s: %s", {c->Caption(), columnText(ds, c, row)});
  }
  // A City group with one summary reads "City: Oslo (Price: 30)". When the summaries went into
  // their own fields, or there are none, the title stands alone.
  const std::string note = (e.Options & ghoValuesInFields) || aggregate.empty()
                               ? title
                               : formatS("%s (%s)", {title, aggregate});
  GetInfoField(idx)->Sector()->SetBufString(row, note);
  if (OnProcessRecord) OnProcessRecord(e.Grid, level);
}

// One backward pass over the real records (sorted by the grouping fields):
// a group row goes in for every level whose group closes.
void TGroupHelper::buildOver(TEntry& e, const std::vector<TRecordBuffer>& real) {
  TStaticSet& ds = *e.DataSet;
  const int idx = IndexOfGrid(e.Grid);
  TField* dataField = GetDataField(idx);
  const std::vector<TField*> fields = groupFields(e);
  const int L = static_cast<int>(fields.size());
  // For each level, the real records of the group still open there. A record enters the lists of
  // all levels at once, so an outer row is filled from real records and not from the totals of
  // inner rows.
  std::vector<std::vector<TRecordBuffer>> members(static_cast<std::size_t>(L));
  const auto valuesOf = [&](TRecordBuffer b) {
    std::vector<Variant> out;
    for (TField* f : fields) {
      Variant v = f->Sector()->GetBufVariant(b);
      // A null grouping value is replaced by the empty value of its type, so neighbouring records
      // with null and 0 in an integer field fall into one group instead of two.
      out.push_back(v.IsClear() ? emptyOf(f->Sector()->DataType()) : v);
    }
    return out;
  };
  // Inserts the group row of a level for the group that starts at first.
  const auto addParent = [&](int level, TRecordBuffer first) {
    auto& group = members[static_cast<std::size_t>(level)];
    // A group of one gets no row of its own; its record moves up a level instead. Levels close
    // from the innermost outwards, so with two levels a record alone in both goes from 2 to 1 and
    // then to 0, where it has no parent left and must be visible.
    if ((e.Options & ghoSingleUp) && group.size() == 1) {
      TRecordBuffer single = group.front();
      std::int64_t data = dataField->Sector()->GetBufInt64(single);
      const std::int64_t lv = GetGroupNodeInfo(data, gniLevel);
      data = SetGroupNodeInfo(data, gniLevel, lv > 0 ? lv - 1 : 0);
      if (lv == 1) data = SetGroupNodeInfo(data, gniVisible, 1);
      data = SetGroupNodeInfo(data, gniNodeState, 3);
      dataField->Sector()->SetBufInteger(single, data);
    } else if (e.Options & ghoNoFictive) {
      std::int64_t data = SetGroupNodeInfo(0, gniLevel, level);
      data = SetGroupNodeInfo(data, gniVisible, level <= 0 ? 1 : 0);
      data = SetGroupNodeInfo(data, gniNodeState, group.size() == 1 ? 3 : 1);
      dataField->Sector()->SetBufInteger(first, data);
    } else {
      ds.Append();
      // Straight into the new record's buffer: read-only fields (the
      // identifier among them) are copied too, and no field handler runs.
      const TRecordBuffer made = ds.ActiveBuffer();
      for (int k = 0; k < ds.FieldCount(); ++k) {
        TField* f = ds.Fields(k);
        if (f->FieldKind() != TFieldKind::fkData || !f->Sector()) continue;
        // Copying the grouping values is also what sorts the new row next to its first member; the
        // lower level in the node value then puts it in front.
        f->Sector()->SetBufVariant(made, f->Sector()->GetBufVariant(first));
      }
      std::int64_t data = SetGroupNodeInfo(0, gniLevel, level);
      // Top-level rows are visible from the start, the others hidden until their parent is opened.
      // With two levels the outer row comes out visible and closed, the inner one hidden but open,
      // so opening the outer row shows the real records too.
      data = SetGroupNodeInfo(data, gniVisible, level <= 0 ? 1 : 0);
      // The real records come out of the build shown: a group row right
      // above them is open, the ones above other group rows closed.
      data = SetGroupNodeInfo(data, gniNodeState, level == L - 1 ? 2 : 1);
      data = SetGroupNodeInfo(data, gniFictive, 1);
      data = SetGroupNodeInfo(data, gniGroupRow, 1);
      dataField->SetValue(Variant(static_cast<long long>(data)));
      ds.Post();
      // The row is addressed by its bookmark from here on, because the summaries are written into
      // the posted record. It is marked unmodified so that cached updates do not take it for a new
      // record to save.
      const TRecordBuffer row = ds.GetBookmark();
      ds.SetUpdateStatus(row, usUnmodified);
      fillGroupRow(e, row, level, group);
    }
    // Outer levels keep their lists, since their groups go on collecting records further up.
    for (int k = level; k < L; ++k) members[static_cast<std::size_t>(k)].clear();
  };
  std::vector<Variant> previous;
  TRecordBuffer last = -1;
  for (auto it = real.rbegin(); it != real.rend(); ++it) {
    const TRecordBuffer b = *it;
    std::vector<Variant> current = valuesOf(b);
    if (last >= 0) {
      // The outermost level whose value changed decides how many groups close, since a new outer
      // value ends the inner groups too. For A/x, A/y, B/y read from the end, the step from B/y to
      // A/y closes Street and City, the step from A/y to A/x only Street.
      int differ = L;
      for (int k = 0; k < L; ++k)
        if (!(current[static_cast<std::size_t>(k)] == previous[static_cast<std::size_t>(k)])) {
          differ = k;
          break;
        }
      for (int k = L - 1; k >= differ; --k) addParent(k, last);
    }
    // Overwrites what an earlier build left in the record, such as a level raised for a single
    // member, so a rebuild starts from the full depth.
    dataField->Sector()->SetBufInteger(b, L * kLevelUnit + 0x40003);
    // Inserting at the front undoes the backward reading, so members stand in display order when
    // texts are joined.
    for (int k = 0; k < L; ++k) members[static_cast<std::size_t>(k)].insert(members[static_cast<std::size_t>(k)].begin(), b);
    if (OnProcessRecord) OnProcessRecord(e.Grid, L);
    previous = std::move(current);
    last = b;
  }
  // No change of value follows the topmost record, so the groups still open are closed here. An
  // empty list of records adds no rows.
  if (last >= 0)
    for (int k = L - 1; k >= 0; --k) addParent(k, last);
}

// With refreshOnly the group rows stay and their counts, summaries and captions are computed
// again; otherwise rows are inserted over the real records. A full build expects old group rows to
// be gone already and the grouping index to be set.
void TGroupHelper::PrepareTree(int index, bool refreshOnly) {
  TEntry& e = entries_[static_cast<std::size_t>(index)];
  TStaticSet& ds = *e.DataSet;
  const int L = Levels(index);
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  ds.DisableControls();
  // Appending and posting group rows would otherwise run the helper's own operation hook and start
  // another rebuild from inside this one.
  ds.DisableEvents({ekOperation, ekCreateRecord});
  try {
    BeforeBuildTree(e, L);
    ds.SetOnFilterRecord(nullptr);
    std::vector<TRecordBuffer> all = allBuffers(ds);
    if (refreshOnly) {
      TField* dataField = GetDataField(index);
      for (std::size_t p = 0; p < all.size(); ++p) {
        const auto data = dataField->Sector()->GetBufInt64(all[p]);
        if (GetGroupNodeInfo(data, gniGroupRow) == 0) continue;
        const auto level = GetGroupNodeInfo(data, gniLevel);
        std::vector<TRecordBuffer> group;
        for (std::size_t q = p + 1; q < all.size(); ++q) {
          const auto d = dataField->Sector()->GetBufInt64(all[q]);
          // The first record at the same or a higher place in the tree ends the group. For levels
          // 0 1 2 2 0, the row at the start collects the two records at level 2 and passes over
          // the nested row at level 1.
          if (GetGroupNodeInfo(d, gniLevel) <= level) break;
          if (GetGroupNodeInfo(d, gniFictive) == 0) group.push_back(all[q]);
        }
        fillGroupRow(e, all[p], static_cast<int>(level), group);
      }
    } else if (L > 0) {
      std::vector<TRecordBuffer> real;
      for (TRecordBuffer b : all)
        if (!IsGroupRow(GetDataField(index)->GetBufValue(b))) real.push_back(b);
      buildOver(e, real);
    }
  } catch (...) {
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableEvents({ekOperation, ekCreateRecord});
    ds.EnableControls();
    AfterBuildTree(e);
    throw;
  }
  ds.SetOnFilterRecord(savedFilter);
  ds.EnableEvents({ekOperation, ekCreateRecord});
  ds.EnableControls();
  // The cursor goes to the first record after the filter is back, so it does not rest on a record
  // the tree hides. Callers that need the old position must restore it themselves.
  ds.First();
  AfterBuildTree(e);
}

// Rebuilds or refreshes just the top-level group around the cursor and then returns to the record,
// opening its parents. If the current record is not among the visible ones, nothing is rebuilt.
void TGroupHelper::PrepareTreePart(int index, bool refreshOnly) {
  TEntry& e = entries_[static_cast<std::size_t>(index)];
  if (e.Grid->GroupingList().empty()) return;
  TStaticSet& ds = *e.DataSet;
  const TRecordBuffer current = ds.GetBookmark();
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  TField* dataField = GetDataField(index);
  const int L = Levels(index);
  ds.DisableControls();
  ds.DisableEvents({ekOperation, ekCreateRecord});
  const auto restore = [&] {
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableEvents({ekOperation, ekCreateRecord});
    ds.EnableControls();
  };
  try {
    BeforeBuildTree(e, L);
    ds.SetOnFilterRecord(nullptr);
    std::vector<TRecordBuffer> all = allBuffers(ds);
    const auto at = std::find(all.begin(), all.end(), current);
    if (at != all.end()) {
      const auto level = [&](TRecordBuffer b) { return GetGroupNodeInfo(dataField->Sector()->GetBufInt64(b), gniLevel); };
      // The range runs from the nearest level 0 at or before the cursor to the record before the
      // next level 0. For levels 0 1 2 2 0 1 2 with the cursor at position 3 it is 0 to 3. A newly
      // posted record with a new key falls into the range of the group before it, and the rebuild
      // separates the two.
      std::size_t start = static_cast<std::size_t>(at - all.begin()), end = start;
      while (end + 1 < all.size() && level(all[end + 1]) != 0) ++end;
      while (start > 0 && level(all[start]) != 0) --start;
      std::vector<TRecordBuffer> range(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end) + 1);
      if (refreshOnly || (e.Options & ghoNoFictive)) {
        for (std::size_t p = 0; p < range.size(); ++p) {
          const auto data = dataField->Sector()->GetBufInt64(range[p]);
          if (GetGroupNodeInfo(data, gniGroupRow) == 0) continue;
          std::vector<TRecordBuffer> group;
          for (std::size_t q = p + 1; q < range.size(); ++q) {
            if (level(range[q]) <= GetGroupNodeInfo(data, gniLevel)) break;
            if (!IsGroupRow(dataField->GetBufValue(range[q]))) group.push_back(range[q]);
          }
          fillGroupRow(e, range[p], static_cast<int>(GetGroupNodeInfo(data, gniLevel)), group);
        }
      } else {
        std::vector<TRecordBuffer> real;
        for (TRecordBuffer b : range) {
          if (IsGroupRow(dataField->GetBufValue(b))) {
            // Old group rows of the range must go before the build, which would otherwise add a
            // second set beside them.
            if (ds.GotoBookmark(b)) deleteGroupRow(ds, b);
          } else {
            real.push_back(b);
          }
        }
        buildOver(e, real);
      }
    }
  } catch (...) {
    restore();
    AfterBuildTree(e);
    throw;
  }
  AfterBuildTree(e);
  restore();
  // Rebuilt outer rows come out closed, so the record the user stands on may be hidden; this opens
  // its parents before moving there.
  GotoBookmark(ds, current);
}

// Removes the inserted group rows and returns how many went. With ghoNoFictive there are none,
// since real records act as heads, and nothing may be deleted.
int TGroupHelper::DeleteFictiveNodes(int index) {
  TEntry& e = entries_[static_cast<std::size_t>(index)];
  if (e.Options & ghoNoFictive) return 0;
  TStaticSet& ds = *e.DataSet;
  TField* dataField = GetDataField(index);
  if (!dataField) return 0;
  const TRecordBuffer saved = ds.IsEmpty() ? -1 : ds.GetBookmark();
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  ds.DisableControls();
  ds.DisableEvents({ekOperation});
  int deleted = 0;
  const auto restore = [&] {
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableEvents({ekOperation});
    ds.EnableControls();
    // If the cursor stood on a group row, its bookmark is gone by now and the position is not
    // restored. The filter is put back first, so the move happens in the dataset as it is shown.
    if (saved >= 0 && ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
  };
  try {
    ds.SetOnFilterRecord(nullptr);
    std::vector<TRecordBuffer> all = allBuffers(ds);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!IsGroupRow(dataField->GetBufValue(*it))) continue;
      if (!ds.GotoBookmark(*it)) continue;
      deleteGroupRow(ds, *it);
      ++deleted;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return deleted;
}

// Stores the new state of a row and recomputes the visible flags below it. The states of nested
// rows are left alone, so closing and reopening a group brings back the same picture inside it.
void TGroupHelper::SetNodeState(int index, TRecordBuffer row, bool expanded) {
  TEntry& e = entries_[static_cast<std::size_t>(index)];
  TStaticSet& ds = *e.DataSet;
  TField* dataField = GetDataField(index);
  if (!dataField) return;
  TSector* s = dataField->Sector();
  s->SetBufInteger(row, SetGroupNodeInfo(s->GetBufInt64(row), gniNodeState, expanded ? 2 : 1));
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  ds.DisableControls();
  try {
    ds.SetOnFilterRecord(nullptr);
    std::vector<TRecordBuffer> all = allBuffers(ds);
    auto at = std::find(all.begin(), all.end(), row);
    if (at != all.end()) {
      const auto level = GetGroupNodeInfo(s->GetBufInt64(row), gniLevel);
      // Shown flags of the open levels below the row.
      std::vector<bool> shown(64, false);
      // The slot of a level says whether the children of the latest row at that level are shown.
      // Opening a level 0 row above a closed level 1 row sets slot 0, which shows the level 1 row;
      // its closed state clears slot 1, and the level 2 records stay hidden.
      shown[static_cast<std::size_t>(level)] = expanded;
      for (auto it = at + 1; it != all.end(); ++it) {
        const auto data = s->GetBufInt64(*it);
        const auto lv = GetGroupNodeInfo(data, gniLevel);
        if (lv <= level) break;
        const bool visible = shown[static_cast<std::size_t>(std::min<std::int64_t>(lv - 1, 63))];
        s->SetBufInteger(*it, SetGroupNodeInfo(data, gniVisible, visible ? 1 : 0));
        if (lv < 63) shown[static_cast<std::size_t>(lv)] = visible && GetGroupNodeInfo(data, gniNodeState) == 2;
      }
    }
  } catch (...) {
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableControls();
    throw;
  }
  ds.SetOnFilterRecord(savedFilter);
  ds.EnableControls();
  if (ds.BookmarkValid(row)) ds.GotoBookmark(row);
}

void TGroupHelper::ExpandParents(TEntry& e, TRecordBuffer buf) {
  const int index = IndexOfGrid(e.Grid);
  TStaticSet& ds = *e.DataSet;
  TSector* s = GetDataField(index)->Sector();
  std::vector<TRecordBuffer> all = allBuffers(ds);
  auto at = std::find(all.begin(), all.end(), buf);
  if (at == all.end()) return;
  auto level = GetGroupNodeInfo(s->GetBufInt64(buf), gniLevel);
  std::vector<TRecordBuffer> parents;
  // Walks back from the record and takes the nearest group row at each lower level: for levels 0 1
  // 2 2, the last record finds the row at 1, then the one at 0, and stops. If the record is itself
  // a group row, its own state is not changed.
  for (auto it = std::make_reverse_iterator(at); it != all.rend() && level > 0; ++it) {
    const auto data = s->GetBufInt64(*it);
    if (GetGroupNodeInfo(data, gniGroupRow) && GetGroupNodeInfo(data, gniLevel) < level) {
      parents.push_back(*it);
      level = GetGroupNodeInfo(data, gniLevel);
    }
  }
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) SetNodeState(index, *it, true);
}

// Moves to a record that may lie inside closed groups. The parents are opened with the filter
// lifted, since hidden records could not be found otherwise; the move itself comes after the
// filter is back. An invalid bookmark leaves the cursor alone, and an unregistered dataset gets a
// plain move.
void TGroupHelper::GotoBookmark(TStaticSet& ds, TBookmark bm) {
  const int i = IndexOfDataSet(&ds);
  if (i >= 0) {
    const TFilterRecordHook savedFilter = ds.OnFilterRecord();
    ds.DisableControls();
    try {
      ds.SetOnFilterRecord(nullptr);
      if (ds.BookmarkValid(bm)) ExpandParents(entries_[static_cast<std::size_t>(i)], bm);
    } catch (...) {
      ds.SetOnFilterRecord(savedFilter);
      ds.EnableControls();
      throw;
    }
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableControls();
  }
  if (ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
}

// Makes a bookmark on a group row stand for the real records below it, including those in closed
// groups. For another record handled is left untouched.
void TGroupHelper::GridBookmarkProc(TCoolGrid* grid, TBookmark bm, const std::function<bool(TBookmark)>& visit,
                                    bool& handled) {
  const int i = IndexOfGrid(grid);
  if (i < 0) return;
  TStaticSet& ds = *grid->DataSet();
  TField* dataField = GetDataField(i);
  if (!dataField || !IsGroupRow(dataField->GetBufValue(bm))) return;
  handled = true;
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  try {
    ds.SetOnFilterRecord(nullptr);
    TSector* s = dataField->Sector();
    std::vector<TRecordBuffer> all = allBuffers(ds);
    std::vector<TRecordBuffer> collected;
    auto at = std::find(all.begin(), all.end(), bm);
    if (at != all.end()) {
      const auto level = GetGroupNodeInfo(s->GetBufInt64(bm), gniLevel);
      for (auto it = at + 1; it != all.end(); ++it) {
        const auto data = s->GetBufInt64(*it);
        const auto lv = GetGroupNodeInfo(data, gniLevel);
        if (lv <= level) break;
        const bool groupRow = GetGroupNodeInfo(data, gniFictive) != 0;
        // A nested group row that is selected itself is skipped with its whole subtree, and
        // selected records are skipped below. They have their own place in the selection and would
        // otherwise be visited twice.
        if (groupRow && grid->IsBookmarkSelected(*it)) {
          while (it + 1 != all.end() && GetGroupNodeInfo(s->GetBufInt64(*(it + 1)), gniLevel) > lv) ++it;
          continue;
        }
        if (groupRow || grid->IsBookmarkSelected(*it)) continue;
        collected.push_back(*it);
      }
    }
    // Visiting starts only after the scan is complete, so a visitor that moves the cursor or
    // changes records does not disturb the walk. The filter stays lifted meanwhile, and a visitor
    // returning false ends the loop.
    for (TRecordBuffer b : collected)
      if (!visit(b)) break;
  } catch (...) {
    ds.SetOnFilterRecord(savedFilter);
    throw;
  }
  ds.SetOnFilterRecord(savedFilter);
}

void TGroupHelper::GridUnionColumns(TCoolGrid* grid, int& first, int& last) {
  const int i = IndexOfGrid(grid);
  if (i < 0 || (entries_[static_cast<std::size_t>(i)].Options & ghoNoFictive)) return;
  TField* dataField = GetDataField(i);
  if (!dataField || !IsGroupRow(dataField->Value())) return;
  // On a group row the caption takes the full width, from the first active column to the last; on
  // other records the range is left as the grid passed it.
  first = 0;
  last = static_cast<int>(grid->ActiveColumns().size()) - 1;
}

void TGroupHelper::GridModifyQuery(TCoolGrid* grid, int phase, bool& answer) {
  const int i = IndexOfGrid(grid);
  if (i < 0) return;
  const TEntry& e = entries_[static_cast<std::size_t>(i)];
  if (e.Options & ghoNoFictive) return;
  TStaticSet* ds = grid->DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  TField* dataField = GetDataField(i);
  if (!dataField || !IsGroupRow(dataField->GetBufValue(ds->ActiveBuffer()))) return;
  // Phase 1 is the question DeleteChilds asks before a delete; on a group row the answer is yes
  // only while deleted records are shown. In phase 2 a group row is refused unless its summaries
  // stand in the fields and the selected column is not a grouping one.
  if (phase == 1) {
    answer = (ds->UpdateRecordTypes() & rtDeleted) != 0;
  } else if (phase == 2) {
    bool groupingColumn = false;
    if (TColumn* c = grid->SelectedColumn())
      for (auto& g : grid->GroupingList())
        if (g.Column == c) groupingColumn = true;
    if (!((e.Options & ghoValuesInFields) && !groupingColumn)) answer = false;
  }
}

// Prepares the tree for a post or delete about to happen. A group row to be deleted has its
// members noted for DeleteChilds; a real record to be posted gets the node value of the deepest
// level.
void TGroupHelper::DataSetBeforeOperation(TStaticSet& ds, int operation) {
  const int i = IndexOfDataSet(&ds);
  if (i < 0 || (operation != dsoPost && operation != dsoDelete)) return;
  const int L = Levels(i);
  if (L == 0) return;
  TField* dataField = GetDataField(i);
  if (!dataField) return;
  if (operation == dsoDelete) {
    TEntry& e = entries_[static_cast<std::size_t>(i)];
    // The deletes made by DeleteChilds come through here too and must not replace the noted row
    // and members.
    if (e.InDeleteChilds || ds.IsEmpty() || !IsGroupRow(dataField->Value())) return;
    // The members are known now: once the row is gone the tree filter may
    // hide them from the cursor.
    e.DeletingRow = ds.ActiveBuffer();
    e.DeletingMembers.clear();
    if (!(e.Options & ghoNoFictive)) forgetGroupRow(ds, e.DeletingRow);
    TSector* s = dataField->Sector();
    const auto level = GetGroupNodeInfo(s->GetBufInt64(e.DeletingRow), gniLevel);
    const TFilterRecordHook savedFilter = ds.OnFilterRecord();
    ds.SetOnFilterRecord(nullptr);
    try {
      std::vector<TRecordBuffer> all = allBuffers(ds);
      auto at = std::find(all.begin(), all.end(), e.DeletingRow);
      for (auto it = at == all.end() ? all.end() : at + 1; it != all.end(); ++it) {
        const auto data = s->GetBufInt64(*it);
        if (GetGroupNodeInfo(data, gniLevel) <= level) break;
        if (GetGroupNodeInfo(data, gniFictive) == 0) e.DeletingMembers.push_back(*it);
      }
    } catch (...) {
      ds.SetOnFilterRecord(savedFilter);
      throw;
    }
    ds.SetOnFilterRecord(savedFilter);
    return;
  }
  if (IsGroupRow(dataField->Value())) return;
  // Set before the post so that it is stored with the same record and the index sorts it behind
  // the group rows with its keys. PrepareTreePart then gives the record its proper place once the
  // post is done.
  dataField->SetValue(Variant(static_cast<long long>(L * kLevelUnit + 0x50003)));
}

void TGroupHelper::DataSetAfterOperation(TStaticSet& ds, int operation) {
  const int i = IndexOfDataSet(&ds);
  if (i < 0 || Levels(i) == 0) return;
  TEntry& e = entries_[static_cast<std::size_t>(i)];
  if (operation == dsoOpen || operation == dsoDataLoaded) {
    const TBookmark keep = ds.IsEmpty() ? -1 : ds.GetBookmark();
    // Assigning the grid its own grouping text makes it group again over the new data. That moves
    // the cursor, so after a reload the former record is looked up again, with its parents opened.
    e.Grid->SetGroupingText(e.Grid->GroupingText());
    if (operation == dsoDataLoaded && keep >= 0) GotoBookmark(ds, keep);
    return;
  }
  if (operation == dsoDelete) {
    if (e.InDeleteChilds) return;
    // DeletingRow is set only when the deleted record was a group row; its members are removed
    // before the tree around the cursor is rebuilt, so the new rows do not count them.
    if (e.DeletingRow != NoBuffer) DeleteChilds(i);
    // Deleted records still shown keep the tree as it is.
    if ((ds.UpdateRecordTypes() & rtDeleted) != 0 || ds.IsEmpty()) return;
    PrepareTreePart(i, false);
    return;
  }
  if (operation == dsoPost && !ds.IsEmpty()) {
    if (IsGroupRow(GetDataField(i)->Value())) {
      // An edited group row has nothing to save and needs no rebuild; its status is reset so that
      // cached updates pass over it.
      ds.SetUpdateStatus(usUnmodified);
      return;
    }
    PrepareTreePart(i, false);
  }
}

// Deletes the real records noted before their group row went, and returns how many were in fact
// deleted.
int TGroupHelper::DeleteChilds(int index) {
  TEntry& e = entries_[static_cast<std::size_t>(index)];
  TStaticSet& ds = *e.DataSet;
  const std::vector<TRecordBuffer> members = std::move(e.DeletingMembers);
  // The noted row is cleared first, so that a later delete of an ordinary record is not taken for
  // the delete of a group.
  e.DeletingRow = NoBuffer;
  e.DeletingMembers.clear();
  const TRecordBuffer saved = ds.IsEmpty() ? NoBuffer : ds.GetBookmark();
  const TFilterRecordHook savedFilter = ds.OnFilterRecord();
  int deleted = 0;
  // While this is set, the operation hooks return at once for deletes, so the tree is rebuilt once
  // by the caller and not after every member. The restore step must reset it on failure too, or
  // later deletes would leave the tree stale.
  e.InDeleteChilds = true;
  ds.DisableControls();
  const auto restore = [&] {
    e.InDeleteChilds = false;
    ds.SetOnFilterRecord(savedFilter);
    ds.EnableControls();
    if (saved != NoBuffer && ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
  };
  try {
    ds.SetOnFilterRecord(nullptr);
    for (TRecordBuffer b : members) {
      if (!ds.BookmarkValid(b) || !ds.GotoBookmark(b)) continue;
      // The grid is asked for each record separately; a refused one stays in the dataset while the
      // loop goes on with the rest.
      if (!e.Grid || !e.GridAlive || !e.Grid->ModifyQuery(1)) continue;
      ds.Delete();
      ++deleted;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return deleted;
}

}  // namespace vt
