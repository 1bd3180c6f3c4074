/*
 * Builds a tree of group titles over grid columns, places and folds their columns, and composes
 * each title's own cell text and hint. Columns are registered one by one in TExpandedColumnsList,
 * which links them into parents and roots and fixes their levels; after that InitColumnsInColumns
 * adds calculated fields and grid columns and moves each group together. Texts are computed on
 * demand by walking a format and asking nested columns for their own text. Marks spread through
 * handlers bound to the grid columns, with their direction kept in one static map shared by all
 * grids.
 */
#include "lib/layeradmin/ExpandedColumns.h"

#include <algorithm>
#include <map>

#include "platform/core/Exceptions.h"
#include "platform/expr/ClsMasks.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

// ASCII only: a Cyrillic letter or punctuation directly after a name ends it.
bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The "#name" of a format: the place of "#" and the name after it (empty
// when there is no "#").
bool FirstName(const std::string& text, std::size_t& at, std::string& name) {
  // Callers must also test for an empty name, since "# 5" gives true with no name after the "#".
  at = text.find('#');
  if (at == std::string::npos) return false;
  std::size_t end = at + 1;
  while (end < text.size() && NameChar(text[end])) ++end;
  name = text.substr(at + 1, end - at - 1);
  return true;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

// Compares pointers, not field names, so two columns on the same field stay distinct; -1 when the
// column is not in this grid.
int IndexOf(TCoolGrid& grid, const TColumn* column) {
  for (int i = 0; i < grid.ColumnCount(); ++i)
    if (grid.Columns(i) == column) return i;
  return -1;
}

// Two ";"-lists joined (an empty one adds nothing).
std::string JoinFields(const std::string& own, const std::string& more) {
  if (own.empty()) return more;
  if (more.empty()) return own;
  return own + ";" + more;
}

// The marks' propagation state of the grid columns: 1 set from a child,
// 2 set from the parent (none: 0).
std::map<const TColumn*, int>& MarkStates() {
  // An entry exists only while a SetMarked call made by ColumnSetMarked is running, so a column
  // without an entry is one marked directly.
  static std::map<const TColumn*, int> states;
  return states;
}

}  // namespace

TColumn* ColumnByFieldName(TCoolGrid& grid, const std::string& name) {
  // A standard exception during the lookup counts as "no such column", so callers need to handle
  // only nil.
  try {
    const std::string n = Trim(name);
    for (int i = 0; i < grid.ColumnCount(); ++i)
      if (SameText(grid.Columns(i)->FieldName, n)) return grid.Columns(i);
  } catch (const std::exception&) {
  }
  return nullptr;
}

int GetFieldSize(const std::string& format, TStaticSet* dataset) {
  std::size_t at = 0;
  std::string name;
  TField* field = nullptr;
  // The field is assigned inside the condition, after the name and dataset tests. A name that is
  // no field makes the whole rest count as literal text, which matches where ParseFormatString
  // stops replacing.
  if (!FirstName(format, at, name) || name.empty() || !dataset || !(field = dataset->FindField(name)))
    return static_cast<int>(Utf8Length(format));
  const int size = field->DataType() == TFieldType::ftString ? field->Size() : 255;
  // Adds the text before "#", the field and the rest by recursion. With A a string of 20 and B a
  // number, "#A, #B" gives 0 + 20, then 2 + 255, then 0: 277.
  return static_cast<int>(Utf8Length(std::string_view(format).substr(0, at))) + size +
         GetFieldSize(format.substr(at + 1 + name.size()), dataset);
}

void SortChildColumns(std::vector<std::string>& children, const std::string& orderText) {
  // The order text travels with the list as its last entry.
  std::vector<std::string> list = children;
  list.push_back(kSortChildColumnsSentinel);
  std::vector<std::pair<std::size_t, std::string>> keyed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // An empty name is kept out of the search because find would report it at position 0 and move
    // it to the front.
    const std::size_t at = list[i].empty() ? std::string::npos : orderText.find(list[i]);
    // A found name gets its place plus 1, an absent one its index plus 500. For children C, A, X
    // and the order text "A,C" the keys are 3, 1 and 502, so the result is A, C, X.
    keyed.emplace_back(at == std::string::npos ? i + 500 : at + 1, list[i]);
  }
  // Stability matters for repeated names: they share a key and must keep their order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  children.clear();
  bool sentinelGone = false;
  for (auto& k : keyed) {
    // Takes out one sentinel only, the one added above; a second entry with the same text would
    // stay in the list.
    if (!sentinelGone && k.second == kSortChildColumnsSentinel) {
      sentinelGone = true;
      continue;
    }
    children.push_back(std::move(k.second));
  }
}

// ---------------------------------------------------------------------------
// TExpandedColumnInfo

TExpandedColumnInfo::TExpandedColumnInfo(Ptr<IInterface> project, const TExpandedColumnDef& def)
    : project_(std::move(project)),
      name_(def.Name),
      displayLabel_(def.DisplayLabel),
      children_(def.Children.empty() ? std::vector<std::string>{} : CommaTextToStrings(def.Children)),
      valueFormat_(def.ValueFormat),
      hintFormat_(def.HintFormat),
      width_(def.Width),
      inheritColumn_(def.InheritColumn),
      editInheritColumn_(def.EditInheritColumn),
      clsField_(def.ClsField),
      handBookField_(def.HandBookField),
      needHideAndSortColumns_(def.NeedHideAndSortColumns),
      visibleLinkedFields_(def.VisibleLinkedFields.empty() ? std::vector<std::string>{}
                                                           : CommaTextToStrings(def.VisibleLinkedFields)),
      expandedDefault_(def.ExpandedDefault),
      fieldSize_(def.FieldSize),
      sortedFields_(def.SortedFields),
      extCopyFields_(def.ExtCopyFields) {}

TExpandedColumnInfo::~TExpandedColumnInfo() { project_.reset(); }

// Keeps a bare pointer: the child must outlive this object's use of it, which TExpandedColumnsList
// ensures by owning both. Setting the level here moves the child's whole subtree, so groups may be
// joined in any order.
void TExpandedColumnInfo::AddChildExpandedColumn(TExpandedColumnInfo* child) {
  childColumns_.emplace_back(child->name_, child);
  child->SetLevel(level_ + 1);
}

TExpandedColumnInfo* TExpandedColumnInfo::GetChildExpandedColumn(const std::string& name) const {
  for (const auto& c : childColumns_)
    if (SameText(c.first, name)) return c.second;
  return nullptr;
}

void TExpandedColumnInfo::SetLevel(int level) {
  level_ = level;
  for (auto& c : childColumns_) c.second->SetLevel(level + 1);
}

// Relies on the grid order, where a title stands before its group. With levels 0, 1, 1, 2 the
// parent of the last column is the third one. A column not in the grid has index -1, so the loop
// does not run and the result is nil.
TColumn* TExpandedColumnInfo::GetParentColumn(TCoolGrid& grid, TColumn* column) {
  const int at = IndexOf(grid, column);
  for (int i = at - 1; i >= 0; --i)
    if (grid.Columns(i)->Title.Level == column->Title.Level - 1) return grid.Columns(i);
  return nullptr;
}

// ---- values -----------------------------------------------------------------

bool TExpandedColumnInfo::CheckChildValues(TStaticSet& dataset) {
  // For a nested expanded column its sub-columns are tested, not its own calculated field. Names
  // that are neither a nested column nor a dataset field are passed over.
  for (const std::string& name : children_) {
    if (TExpandedColumnInfo* child = GetChildExpandedColumn(name)) {
      if (child->CheckChildValues(dataset)) return true;
    } else if (TField* f = dataset.FindField(name); f && !f->IsNull()) {
      return true;
    }
  }
  return false;
}

std::string TExpandedColumnInfo::GetChildValue(TCoolGrid* grid, const std::string& name, bool hint,
                                               TStaticSet* dataset) {
  // A nested column's text is computed afresh rather than read from its field. In the hint case no
  // dataset is passed on, so the nested hint comes from the grid's dataset.
  if (TExpandedColumnInfo* child = GetChildExpandedColumn(name))
    return hint ? child->GetColumnHint(grid) : child->GetColumnValue(grid, dataset);
  TStaticSet* ds = dataset ? dataset : grid ? grid->DataSet() : nullptr;
  TField* f = ds ? ds->FindField(name) : nullptr;
  return f && !f->IsNull() ? f->DisplayText() : std::string();
}

std::string TExpandedColumnInfo::ParseFormatString(const std::string& format, TCoolGrid* grid, bool hint,
                                                   TStaticSet& dataset) {
  std::size_t at = 0;
  std::string name;
  // An unknown name ends the replacing: in "#A - #X #B" with X no field, A is replaced and " - #X
  // #B" stays as written. Nested expanded columns also need a dataset field of their name, which
  // CreateTopColumn adds.
  if (!FirstName(format, at, name) || name.empty() || !dataset.FindField(name)) return format;
  // Only the rest of the format is parsed again, so a "#" inside a value is never taken for a
  // name.
  return format.substr(0, at) + GetChildValue(grid, name, hint, &dataset) +
         ParseFormatString(format.substr(at + 1 + name.size()), grid, hint, dataset);
}

std::string TExpandedColumnInfo::GetFormatValue(const std::string& format, TCoolGrid* grid, bool hint,
                                                TStaticSet* dataset) {
  TStaticSet* ds = dataset ? dataset : grid ? grid->DataSet() : nullptr;
  if (!ds || !ds->Active()) return {};
  // With all sub-columns empty the result is empty, so the literal text of a format does not
  // appear alone.
  if (!CheckChildValues(*ds)) return {};
  std::string text = Trim(ParseFormatString(format, grid, hint, *ds));
  // Drops the separator left by an empty last value: "#A, #B" with A = "x" and B null gives "x, ",
  // trimmed to "x,", and then "x". One comma at most is removed.
  if (!text.empty() && text.back() == ',') text.pop_back();
  if (hint) text = ReplaceAll(text, "/n", "\r\n");
  return Trim(text);
}

// "BudTree" ignores its value format: its text is the formatted codes of the visible linked
// fields, joined by spaces. Other columns go through GetFormatValue.
std::string TExpandedColumnInfo::GetColumnValue(TCoolGrid* grid, TStaticSet* dataset) {
  if (!SameText(name_, "BudTree")) return GetFormatValue(valueFormat_, grid, false, dataset);
  TStaticSet* ds = dataset ? dataset : grid ? grid->DataSet() : nullptr;
  std::string text;
  if (!ds) return text;
  for (const std::string& name : visibleLinkedFields_) {
    // The cast gives null both for a missing field and for one of another type, so such names are
    // skipped.
    auto* cls = dynamic_cast<TNamedClsField*>(ds->FindField(name));
    if (!cls) continue;
    if (!text.empty()) text += " ";
    // The dots are taken out of the field's display format before it is used as the mask.
    text += FormatCLS(cls->AsLargeInt(), ReplaceAll(cls->DisplayFormat(), ".", ""), true);
  }
  return text;
}

std::string TExpandedColumnInfo::GetColumnHint(TCoolGrid* grid) {
  if (!SameText(name_, "BudTree")) return GetFormatValue(hintFormat_, grid, true, nullptr);
  // The "BudTree" hint starts with the cell text and adds a line for each linked field: its label,
  // its code and the text supplied by that field's grid column.
  std::string hint = GetColumnValue(grid, nullptr);
  TStaticSet* ds = grid ? grid->DataSet() : nullptr;
  if (!ds) return hint;
  for (const std::string& name : visibleLinkedFields_) {
    auto* cls = dynamic_cast<TNamedClsField*>(ds->FieldByName(name));
    if (!cls) continue;
    if (!hint.empty()) hint += "\n\r";
    std::string handler;
    // The text stays empty when the field has no grid column or the column has no hint handler;
    // the line is still added.
    if (TColumn* c = grid->ColumnByFieldName(name); c && c->OnGetHint) c->OnGetHint(c, handler);
    hint += cls->DisplayLabel() + " " + FormatCLS(cls->AsLargeInt(), ReplaceAll(cls->DisplayFormat(), ".", ""), true) +
            " - " + handler;
  }
  return hint;
}

// ---- grid columns -----------------------------------------------------------

int TExpandedColumnInfo::FirstChildIndex(TCoolGrid& grid) {
  TColumn* own = ColumnByFieldName(grid, name_);
  // One more than the column count is larger than any real index, so while the title has no grid
  // column yet the minimum is decided by the sub-columns.
  int first = own ? IndexOf(grid, own) : grid.ColumnCount() + 1;
  for (const std::string& name : children_) {
    if (TExpandedColumnInfo* child = GetChildExpandedColumn(name)) {
      // The smallest index is taken over nested groups too. Starting there, the existing columns
      // of the group stand at or after their target places, so moving one does not shift those
      // already placed.
      first = std::min(first, child->FirstChildIndex(grid));
      continue;
    }
    TColumn* c = ColumnByFieldName(grid, name);
    if (!c)
      throw Exception("Ошибка в описании иерархической колонки \"" + name_ + "\": нет колонки грида для поля \"" +
                      name + "\"");
    first = std::min(first, IndexOf(grid, c));
  }
  return first;
}

void TExpandedColumnInfo::bindMarks(TColumn* column) {
  // The handler stays on the grid column after this object is gone. The weak pointer expires
  // together with life_, and the call then does nothing instead of using a dead object.
  std::weak_ptr<char> alive = life_;
  column->OnMarkedChange = [this, alive](TColumn* c, bool marked) {
    if (!alive.expired()) ColumnSetMarked(c, marked);
  };
}

TColumn* TExpandedColumnInfo::CreateTopColumn(TCoolGrid& grid, TStaticSet* dataset, const std::string& gridName) {
  (void)gridName;  // the grid's columns go by field name here
  if (dataset) {
    if (TField* f = dataset->FindField(name_)) {
      // A field already in the dataset keeps its type, size and label; only its kind changes, and
      // only for these two flags.
      if (clsField_ || handBookField_) f->SetFieldKind(TFieldKind::fkCalculated);
    } else {
      auto field = std::make_unique<TStringField>();
      field->SetFieldName(name_);
      // A size of -1 asks for one worked out from the value format and the dataset's current
      // fields.
      field->SetSize(fieldSize_ == -1 ? GetFieldSize(valueFormat_, dataset) : fieldSize_);
      field->SetDisplayLabel(displayLabel_);
      field->SetFieldKind(TFieldKind::fkCalculated);
      dataset->AddField(std::move(field));
    }
  }
  TColumn* top = ColumnByFieldName(grid, name_);
  if (!top) {
    top = grid.AddColumn(name_, displayLabel_, width_);
    top->ReadOnly = true;
    top->Options = kTopColumnOptions;
    if (name_ == "AgreementDates" || name_ == "PeriodCol") top->Options |= kTopColumnDatesOption;
    if (TColumn* inherit = inheritColumn_.empty() ? nullptr : ColumnByFieldName(grid, inheritColumn_)) {
      // Replaces the options set above rather than adding to them, including the dates bit.
      top->Options = inherit->Options;
      top->Title.Options = inherit->Title.Options;
      top->ButtonStyle = inherit->ButtonStyle;
      if (editInheritColumn_) {
        // The top column must copy what its inherit column copies, because text entered in it is
        // handed over to that column.
        top->CopyFields = JoinFields(top->CopyFields, inherit->CopyFields);
        top->DependentFields = JoinFields(top->DependentFields, inherit->DependentFields);
        top->ReadOnly = inherit->ReadOnly;
        std::weak_ptr<char> alive = life_;
        top->OnSetText = [this, alive](TColumn* c, const std::string& text, bool& handled) {
          if (!alive.expired()) TopColumnSetText(c, text, handled);
        };
      }
    }
  }
  if (!extCopyFields_.empty()) top->CopyFields = JoinFields(top->CopyFields, extCopyFields_);
  // Expanded, the top column shows its sub-columns only; folded, its own
  // cells only.
  top->Options |= coTitleOverSubColumns;
  top->Title.Level = level_;
  return top;
}

int TExpandedColumnInfo::InitColumnsInColumns(TCoolGrid& grid, TStaticSet* dataset, int position,
                                              const std::string& gridName) {
  TColumn* top = CreateTopColumn(grid, dataset, gridName);
  bindMarks(top);
  grid.MoveColumn(top, position);
  // Reorders children_ itself, before the loop assigns positions, so that the visible linked
  // fields come first; later walks see the new order.
  if (needHideAndSortColumns_) SortChildColumns(children_, StringsToCommaText(visibleLinkedFields_));
  int count = 0;
  for (const std::string& name : children_) {
    if (TExpandedColumnInfo* child = GetChildExpandedColumn(name)) {
      // count holds the positions used below the title. With the title at 5 and sub-columns A, a
      // nested T with two columns, and B, A goes to 6, T to 7 with its own at 8 and 9, and B to
      // 10; the answer is 6.
      count += child->InitColumnsInColumns(grid, dataset, position + count + 1, gridName);
      continue;
    }
    TColumn* c = ColumnByFieldName(grid, name);
    if (!c)
      throw Exception("Ошибка в описании иерархической колонки \"" + name_ + "\": нет колонки грида для поля \"" +
                      name + "\"");
    bindMarks(c);
    grid.MoveColumn(c, position + count + 1);
    c->Title.Level = level_ + 1;
    ++count;
  }
  top->Title.Collapsed = !expandedDefault_;
  return count + 1;
}

void TExpandedColumnInfo::SetLevelsInGrid(TCoolGrid& grid) {
  TColumn* top = ColumnByFieldName(grid, name_);
  // Unlike InitColumnsInColumns, a missing grid column is no error here. Without the title's
  // column the whole group, nested ones included, is left as it is.
  if (!top) return;
  top->Options |= coTitleOverSubColumns;
  top->Title.Level = level_;
  for (const std::string& name : children_) {
    if (TExpandedColumnInfo* child = GetChildExpandedColumn(name)) {
      child->SetLevelsInGrid(grid);
      continue;
    }
    TColumn* c = ColumnByFieldName(grid, name);
    if (!c) continue;
    // A sub-column out of the visible linked fields stands beside its title.
    c->Title.Level = needHideAndSortColumns_ && !Contains(visibleLinkedFields_, name) ? level_ : level_ + 1;
  }
  top->Title.Collapsed = !expandedDefault_;
}

// A column marked directly (state 0) spreads its mark both ways, one marked from its parent (2)
// only down, and one marked from a child (1) only up. Marking A under a title T with A and B thus
// marks T, but T does not go on to mark B.
void TExpandedColumnInfo::ColumnSetMarked(TColumn* column, bool marked) {
  TCoolGrid* grid = column ? column->Grid() : nullptr;
  if (!grid) return;
  auto& states = MarkStates();
  const auto stateOf = [&](const TColumn* c) {
    auto it = states.find(c);
    return it == states.end() ? 0 : it->second;
  };
  // Unbound while the marks spread, bound again whatever happens.
  auto handler = std::move(column->OnMarkedChange);
  // A moved-from std::function has an unspecified value, so it is cleared explicitly.
  column->OnMarkedChange = nullptr;
  struct Rebind {
    TColumn* column;
    std::function<void(TColumn*, bool)>& handler;
    // Runs on the early return and on exceptions as well, so the column cannot lose its handler.
    // It refers to the local handler, which is declared earlier and so outlives it.
    ~Rebind() { column->OnMarkedChange = std::move(handler); }
  } rebind{column, handler};
  const int state = stateOf(column);
  const int at = IndexOf(*grid, column);
  if (state == 0 || state == 2) {
    for (int i = at + 1; i < grid->ColumnCount(); ++i) {
      TColumn* c = grid->Columns(i);
      // A group ends at the first column whose level is not deeper than the title's; up to there
      // columns at every depth get the mark.
      if (c->Title.Level <= column->Title.Level) break;
      states[c] = 2;
      try {
        c->SetMarked(marked);
      } catch (...) {
        // The state must not outlast the call: a leftover 2 would stop the next direct mark of
        // this column from reaching its parent.
        states.erase(c);
        throw;
      }
      states.erase(c);
    }
  }
  if (state == 0 || state == 1) {
    TColumn* parent = GetParentColumn(*grid, column);
    if (!parent) return;
    bool any = false;
    for (int i = IndexOf(*grid, parent) + 1; i < grid->ColumnCount(); ++i) {
      TColumn* c = grid->Columns(i);
      if (c->Title.Level <= parent->Title.Level) break;
      // Looks at all depths under the parent, so a marked column inside a nested group is enough
      // to mark it.
      any = any || c->Title.Marked;
    }
    states[parent] = 1;
    try {
      parent->SetMarked(any);
    } catch (...) {
      states.erase(parent);
      throw;
    }
    states.erase(parent);
  }
}

void TExpandedColumnInfo::TopColumnSetText(TColumn* column, const std::string& text, bool& handled) {
  if (inheritColumn_.empty() || !editInheritColumn_ || !column || !column->Grid()) return;
  // Set before the lookup, so the text counts as handled even when the inherit column is not in
  // the grid. When the guard above returns, handled keeps the caller's value.
  handled = true;
  if (TColumn* inherit = ColumnByFieldName(*column->Grid(), inheritColumn_)) inherit->SetViewText(text);
}

// ---------------------------------------------------------------------------
// TExpandedColumnsList

TExpandedColumnsList::TExpandedColumnsList() = default;
TExpandedColumnsList::~TExpandedColumnsList() { Clear(); }

TExpandedColumnInfo* TExpandedColumnsList::AddExpandedColumn(std::unique_ptr<TExpandedColumnInfo> column) {
  if (!column) return nullptr;
  TExpandedColumnInfo* added = column.get();
  // The description is checked whole before anything changes.
  TExpandedColumnInfo* parent = nullptr;
  std::vector<TExpandedColumnInfo*> adopted;
  // Checks one registered column in both directions: whether it names the new one, and whether the
  // new one names it. Parents and children can therefore be registered in either order.
  const auto check = [&](TExpandedColumnInfo* c) {
    if (Contains(c->Children(), added->Name())) {
      if (c == added)
        throw Exception("Ошибка в описании иерархической колонки \"" + added->Name() +
                        "\": колонка не может включать саму себя.");
      if (parent)
        throw Exception("Ошибка в описании иерархических колонок: колонка " + added->Name() +
                        " не может одновременно входить в колонки " + parent->Name() + " и " + c->Name());
      parent = c;
    }
    if (c != added && Contains(added->Children(), c->Name())) {
      // Being a root is the sign of having no parent yet; a column already adopted cannot be taken
      // a second time.
      if (std::find(roots_.begin(), roots_.end(), c) == roots_.end())
        throw Exception("Ошибка в описании иерархических колонок: колонка " + c->Name() +
                        " может одновременно входить только в одну колонку");
      adopted.push_back(c);
    }
  };
  for (auto& c : all_) check(c.get());
  // The new column is not in all_ yet, so it is checked separately; this is what finds a column
  // that names itself.
  check(added);
  // Ownership moves but the object stays in place, so the pointer in added remains valid.
  all_.push_back(std::move(column));
  for (TExpandedColumnInfo* c : adopted) {
    roots_.erase(std::find(roots_.begin(), roots_.end(), c));
    added->AddChildExpandedColumn(c);
  }
  // Levels come out right although the adopted columns were joined first: under a parent at level
  // 0, added goes to 1 and the adopted ones from 1 to 2.
  if (parent) parent->AddChildExpandedColumn(added);
  else roots_.push_back(added);
  return added;
}

void TExpandedColumnsList::Clear() {
  // The roots are bare pointers into all_, so they go before the objects they point to.
  roots_.clear();
  all_.clear();
}

TExpandedColumnInfo* TExpandedColumnsList::GetColumn(int index) const {
  if (index < 0 || index >= GetCount()) throw Exception("TExpandedColumnsList.GetColumn: индекс вне диапазона");
  return all_[static_cast<std::size_t>(index)].get();
}

TExpandedColumnInfo* TExpandedColumnsList::GetRootColumn(int index) const {
  if (index < 0 || index >= RootCount()) throw Exception("TExpandedColumnsList.GetRootColumn: индекс вне диапазона");
  return roots_[static_cast<std::size_t>(index)];
}

TExpandedColumnInfo* TExpandedColumnsList::FindColumn(const std::string& name) const {
  for (const auto& c : all_)
    if (SameText(c->Name(), name)) return c.get();
  return nullptr;
}

void TExpandedColumnsList::InitColumnsInColumns(TCoolGrid& grid, TStaticSet* dataset, const std::string& gridName) {
  grid.BeginLayout();
  try {
    // The start position is computed just before each root is placed, because placing the previous
    // root may have moved this one's columns.
    for (TExpandedColumnInfo* root : roots_) root->InitColumnsInColumns(grid, dataset, root->FirstChildIndex(grid), gridName);
  } catch (...) {
    // BeginLayout must be matched on failure too. The error goes on to the caller, and columns
    // already moved stay where they are.
    grid.EndLayout();
    throw;
  }
  grid.EndLayout();
  grid.ColumnsChanged();
}

void TExpandedColumnsList::SetLevels(TCoolGrid& grid) {
  // Reapplies levels and folding without moving columns, reading the visible linked fields as they
  // are now, so it suits a change made by SetVisibleLinkedFields.
  for (TExpandedColumnInfo* root : roots_) root->SetLevelsInGrid(grid);
  grid.ColumnsChanged();
}

}  // namespace vt::la
