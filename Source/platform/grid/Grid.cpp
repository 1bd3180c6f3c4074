/*
 * Shows a dataset in a Qt table and lets the user edit, sort, group, filter, copy and paste its
 * records through handlers on the grid and its columns. The model stores no cell values: it points
 * the dataset's read buffer at a row for a moment and reads the fields. Writes go the other way,
 * making the row current, editing it and posting if asked. Hooks on the dataset carry its changes
 * back to the view, while the update and layout counters and the syncing flag keep the two sides
 * from answering each other. The navigator and tool button work on the same dataset.
 */
#include "platform/grid/Grid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "platform/controls/Forms.h"
#include "platform/grid/CellChars.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// One check serves the whole process. Being a local static, it exists from the first call on,
// whatever the order in which other static objects are set up.
TCellCharCheck& cellCharCheck() {
  static TCellCharCheck check;
  return check;
}
}  // namespace

void SetCellCharCheck(TCellCharCheck check) { cellCharCheck() = std::move(check); }

// With no check installed every character is accepted.
bool CellAcceptsChar(const TField& field, char32_t c) {
  const TCellCharCheck& check = cellCharCheck();
  return !check || check(field, c);
}

namespace {
// Swallows the keys of an in-place editor whose text holds a character
// the column's field does not accept.
class TCellCharFilter : public QObject {
 public:
  TCellCharFilter(QObject* parent, TColumn* column) : QObject(parent), column_(column) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // The field is looked up at each key, so the filter follows a change of dataset while the
      // editor is open.
      TField* field = column_ ? column_->Field() : nullptr;
      // Only keys whose text begins with a printable character are tested, so Backspace, Enter and
      // control combinations reach the editor. A text of several characters is refused whole if
      // one of them is not accepted.
      if (field && !text.isEmpty() && text.at(0).isPrint())
        for (char32_t c : text.toStdU32String())
          if (!CellAcceptsChar(*field, c)) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TColumn* column_;
};

// The filter is a child of the editor and goes with it. A combo box that takes no typing has no
// line edit, so it gets no filter.
void filterCellChars(QWidget* editor, TColumn* column) {
  if (!editor || !column) return;
  // In an editable combo box the keys arrive at its inner line edit, so the filter has to sit
  // there and not on the combo box.
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit()) {
    combo->lineEdit()->installEventFilter(new TCellCharFilter(combo, column));
    return;
  }
  if (qobject_cast<QLineEdit*>(editor)) editor->installEventFilter(new TCellCharFilter(editor, column));
}

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue. Negative and default
// values have to be sorted out by the caller.
QColor colorOf(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Fields read the record of a buffer while the object lives.
class TReadRecord {
 public:
  TReadRecord(const TStaticSet& ds, TRecordBuffer buf) : ds_(ds) {
    const bool editing = ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
    // The record being edited is read from its edit copy.
    prev_ = editing && buf == ds.CurrentBuffer() ? ds.SetReadBuffer(NoBuffer) : ds.SetReadBuffer(buf);
  }
  // Puts back the buffer that was set before, not simply none. Reads can therefore nest: a handler
  // that asks for another row's text while its own row is being read gets its own row back
  // afterwards.
  ~TReadRecord() { ds_.SetReadBuffer(prev_); }

 private:
  const TStaticSet& ds_;
  TRecordBuffer prev_;
};

// Of the format only two things count: the number of 0 and # signs right after the point, and
// whether a comma occurs. With "#,##0.00" the value 1234567.5 gives two decimals and groups, "1
// 234 567.50".
std::string formatNumber(double v, const std::string& format) {
  if (format.empty()) {
    std::ostringstream o;
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 comes out as 0.3.
    o.precision(15);
    o << v;
    return o.str();
  }
  int decimals = 0;
  auto dot = format.find('.');
  if (dot != std::string::npos)
    for (std::size_t i = dot + 1; i < format.size() && (format[i] == '0' || format[i] == '#'); ++i) ++decimals;
  const bool groups = format.find(',') != std::string::npos;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (!groups) return s;
  std::string sign;
  // The sign is set aside before grouping, or it would count as a digit and -123 would come out as
  // "- 123".
  if (!s.empty() && s[0] == '-') sign = "-", s.erase(0, 1);
  auto p = s.find('.');
  std::string whole = s.substr(0, p), frac = p == std::string::npos ? "" : s.substr(p);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A space goes in where the digits still to come are a multiple of three: in 1234567 before
    // the 2 (six left) and before the 5 (three left).
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ' ';
    out += whole[i];
  }
  return sign + out + frac;
}

// State text: records separated by ';', items by ','; '\' escapes.
std::string escapeItem(const std::string& s) {
  std::string out;
  // Going byte by byte is sound for UTF-8, since no byte of a multi-byte character equals one of
  // these ASCII signs.
  for (char c : s) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}
// The result has at least one record with one item, even for an empty text. For example 1;ID,a\,b
// gives the records {1} and {ID, "a,b"}.
std::vector<std::vector<std::string>> parseState(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  records.back().emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The character after a backslash is taken as it is. A backslash at the very end has nothing
    // to escape and is kept as text.
    if (c == '\\' && i + 1 < text.size()) {
      records.back().back() += text[++i];
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == ';') {
      records.emplace_back();
      records.back().emplace_back();
    } else {
      records.back().back() += c;
    }
  }
  return records;
}
// The title levels of the shown columns: a column followed by columns of a
// greater level has them as sub-columns (up to the next column whose level
// is not greater). Depth: the number of titles standing over a column's.
// An unfolded title keeps its own cells unless it stands over its
// sub-columns only (coTitleOverSubColumns).
struct TLevelLayout {
  // All the vectors run parallel to the list of columns passed in; the flags hold 0 or 1.
  std::vector<char> hasSubs, underFolded, cellsShown;
  std::vector<int> depth;
  // The height of the titles in rows, at least 1 even without columns.
  int rows = 1;
};
// One pass from left to right, with a stack of the titles still standing over the current column.
// Levels 0,1,1,0 give depths 0,1,1,0 and two rows; with the first title folded, the second and
// third columns are marked underFolded and one row is left.
TLevelLayout levelLayout(const std::vector<TColumn*>& cols) {
  TLevelLayout l;
  const std::size_t n = cols.size();
  l.hasSubs.assign(n, 0);
  l.underFolded.assign(n, 0);
  l.cellsShown.assign(n, 0);
  l.depth.assign(n, 0);
  struct Open {
    int level;
    bool hides;  // folded, or itself under a folded title
  };
  std::vector<Open> open;
  for (std::size_t i = 0; i < n; ++i) {
    const int level = cols[i]->Title.Level;
    while (!open.empty() && open.back().level >= level) open.pop_back();
    l.hasSubs[i] = i + 1 < n && cols[i + 1]->Title.Level > level;
    l.underFolded[i] = !open.empty() && open.back().hides;
    // Depth counts the titles on the stack, not the Level numbers, so gaps in the levels leave no
    // empty rows: levels 0 and 5 give depths 0 and 1.
    l.depth[i] = static_cast<int>(open.size());
    // Folding is handed down: a sub-title under a folded title hides its own sub-columns too,
    // although it is not folded itself.
    if (l.hasSubs[i]) open.push_back({level, l.underFolded[i] || cols[i]->Title.Collapsed});
    // A folded title keeps its cells whatever its options, because its section is all that is left
    // to show and to unfold it by.
    l.cellsShown[i] = !l.underFolded[i] && (!l.hasSubs[i] || cols[i]->Title.Collapsed ||
                                            !(cols[i]->Options & coTitleOverSubColumns));
    // Titles out of sight do not add to the height, so the header shrinks when the deepest level
    // is folded away.
    if (!l.underFolded[i]) l.rows = std::max(l.rows, l.depth[i] + 1);
  }
  return l;
}

// The whole text must be a number: "12px", an empty text and a number too big for int all give
// def.
int toInt(const std::string& s, int def) {
  try {
    std::size_t used = 0;
    int v = std::stoi(s, &used);
    return used == s.size() ? v : def;
  } catch (const std::exception&) {
    return def;
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// The item model over the dataset

class TDataSetModel : public QAbstractTableModel {
 public:
  explicit TDataSetModel(TCoolGrid& grid) : grid_(grid) {}

  // Asked from the grid each time, so the model needs no notice when another dataset is bound;
  // only the row count and the columns are remembered.
  TStaticSet* ds() const { return grid_.dataSet_; }
  bool live() const { return ds() && ds()->Active(); }

  // A table has no rows under a cell, hence 0 for a valid parent. A closed dataset shows no rows,
  // though its columns stay.
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid() || !live()) return 0;
    return ds()->VisibleCount();
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(cols_.size());
  }

  TColumn* column(int c) const {
    return c >= 0 && c < static_cast<int>(cols_.size()) ? cols_[static_cast<std::size_t>(c)] : nullptr;
  }
  // Maps a row of the view to a record buffer. NoBuffer stands for a closed dataset or a row out
  // of range, and the callers test for it before they read.
  TRecordBuffer buffer(int row) const {
    if (!live() || row < 0 || row >= ds()->VisibleCount()) return NoBuffer;
    return ds()->VisibleBuffer(row);
  }

  std::string text(int row, TColumn* col) const { return textAt(buffer(row), col); }
  // Builds the text in steps: the field's display text, then the column's handler, then the node's
  // handler, then the tree marks. The read buffer stays on this record throughout, so the handlers
  // see the fields of the row asked for and not those of the current one.
  std::string textAt(TRecordBuffer b, TColumn* col) const {
    if (b == NoBuffer || !col) return {};
    TReadRecord read(*ds(), b);
    std::string t;
    if (TField* f = col->Field()) t = f->IsNull() ? std::string() : f->DisplayText();
    if (col->OnGetText) col->OnGetText(col, t);
    if (auto node = dynamic_cast<TNodeColumn*>(col)) {
      if (node->OnGetNodeText) node->OnGetNodeText(node, t);
      // Plane view drops the indentation and the marks but keeps the text of the handlers.
      if (!grid_.planeView_) {
        int level = 0;
        if (node->OnGetLevel) node->OnGetLevel(node, level);
        bool hasChildren = false, expanded = false;
        if (node->OnGetNodeState) node->OnGetNodeState(node, hasChildren, expanded);
        std::string mark = hasChildren ? (expanded ? "▾ " : "▸ ") : "  ";
        // Three spaces for each level: level 2 with closed children gives six spaces, the mark and
        // the text. A negative level is raised to 0, as it would turn into a huge unsigned length.
        t = std::string(static_cast<std::size_t>(std::max(level, 0)) * 3, ' ') + mark + t;
      }
    }
    return t;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    TColumn* col = column(index.column());
    TRecordBuffer b = buffer(index.row());
    if (!col || b == NoBuffer) return {};
    switch (role) {
      case Qt::DisplayRole: {
        // A check box or a picture stands in for the text in these columns.
        if ((col->Options & coCheckBox) || col->Pictures) return {};
        return qs(text(index.row(), col));
      }
      // The editor starts from the field's own text. Tree marks and handler changes are left out,
      // or they would be written back into the field with the edit.
      case Qt::EditRole: {
        TReadRecord read(*ds(), b);
        TField* f = col->Field();
        return f && !f->IsNull() ? qs(f->DisplayText()) : QString();
      }
      case Qt::CheckStateRole: {
        // An invalid value means no box at all, which is not the same as an unchecked one.
        if (!(col->Options & coCheckBox)) return {};
        // The column's own say over its state first (as CellCheckState).
        TReadRecord read(*ds(), b);
        int state = 0;
        if (col->OnGetCheckState) {
          col->OnGetCheckState(col, state);
        } else if (TField* f = col->Field()) {
          state = !f->IsNull() && f->AsBoolean() ? 1 : 0;
        }
        return state == 1 ? Qt::Checked : state == 8 ? Qt::PartiallyChecked : Qt::Unchecked;
      }
      case Qt::DecorationRole: {
        // The first column shows the record's picture ahead of any picture of its own. Only the
        // first index is drawn; with no index, or a negative one, the column's pictures have their
        // turn.
        if (index.column() == 0 && grid_.recordImages_ && grid_.OnGetImageIndex) {
          std::vector<int> images;
          std::string hint;
          grid_.RecordImageIndexes(index.row(), images, hint);
          if (!images.empty() && images[0] >= 0) return grid_.recordImages_->Icon(images[0]);
        }
        TReadRecord read(*ds(), b);
        // A column with a picture list ends the search here: its handler picks the index or,
        // without one, the field's value is the index. A null field gives an empty icon.
        if (col->Pictures) {
          if (col->OnGetImageIndex) return col->Pictures->Icon(col->OnGetImageIndex(col));
          TField* f = col->Field();
          return f && !f->IsNull() ? col->Pictures->Icon(f->AsInteger()) : QIcon();
        }
        if (auto node = dynamic_cast<TNodeColumn*>(col); node && node->NodeImages && node->OnGetNodeImage) {
          int image = -1;
          node->OnGetNodeImage(node, image);
          if (image >= 0) return node->NodeImages->Icon(image);
        }
        if (col->OnGetDrawInfo && grid_.ButtonImages) {
          TCellDrawInfo info;
          col->OnGetDrawInfo(col, info);
          if (info.ImageIndex >= 0) return grid_.ButtonImages->Icon(info.ImageIndex);
        }
        return {};
      }
      case Qt::FontRole:
      case Qt::BackgroundRole:
      case Qt::ForegroundRole: {
        // Kept for the end of this case, where it serves a cell handler that sets no text colour.
        int rowText = clDefault;  // the record's text colour
        int rowColor = clDefault;
        if (grid_.OnDrawRecord) {
          const TRecordDrawInfo r = grid_.RecordDrawInfo(index.row());
          rowText = r.FontColor;
          // Without a cell handler the record's colour is final. With one, the cell has to be
          // asked first.
          if (role == Qt::ForegroundRole && rowText != clDefault && rowText >= 0 && !col->OnGetDrawInfo)
            return colorOf(rowText);
          // A font style of the record wins over the cell's, since this returns before the cell
          // handler is called.
          if (role == Qt::FontRole && r.FontStyle) {
            QFont f = grid_.view_->font();
            f.setBold(r.FontStyle & fsBold);
            f.setItalic(r.FontStyle & fsItalic);
            f.setUnderline(r.FontStyle & fsUnderline);
            f.setStrikeOut(r.FontStyle & fsStrikeOut);
            return f;
          }
          rowColor = r.Color;
          if (role == Qt::BackgroundRole && r.Color != clDefault && r.Color >= 0 && !col->OnGetDrawInfo)
            return colorOf(r.Color);
        }
        if (!col->OnGetDrawInfo) return {};
        TReadRecord read(*ds(), b);
        // A cell starts with its record's colour; its handler may keep it
        // or paint the cell otherwise.
        TCellDrawInfo info;
        if (rowColor >= 0) info.Color = rowColor;
        col->OnGetDrawInfo(col, info);
        if (role == Qt::FontRole) {
          if (!info.FontStyle) return {};
          QFont f = grid_.view_->font();
          f.setBold(info.FontStyle & fsBold);
          f.setItalic(info.FontStyle & fsItalic);
          f.setUnderline(info.FontStyle & fsUnderline);
          f.setStrikeOut(info.FontStyle & fsStrikeOut);
          return f;
        }
        int c = role == Qt::BackgroundRole ? info.Color : info.TextColor;
        // The handler left the text colour open, so the record's applies. If that is open as well,
        // the view's palette decides.
        if (role == Qt::ForegroundRole && (c == clDefault || c < 0)) c = rowText;
        if (c == clDefault || c < 0) return {};
        return colorOf(c);
      }
      case Qt::ToolTipRole: {
        // On the first column a hint that comes with the record's pictures goes before the
        // column's own hint.
        if (index.column() == 0 && grid_.OnGetImageIndex) {
          std::vector<int> images;
          std::string hint;
          grid_.RecordImageIndexes(index.row(), images, hint);
          if (!hint.empty()) return QVariant(qs(hint));
        }
        if (!col->OnGetHint) return {};
        TReadRecord read(*ds(), b);
        std::string hint;
        col->OnGetHint(col, hint);
        return hint.empty() ? QVariant() : QVariant(qs(hint));
      }
      case Qt::TextAlignmentRole: {
        TField* f = col->Field();
        // The tree's marks and indentation read from the left.
        if (col->IsNodeColumn()) return {};
        // A negative value means that no alignment was set, and the field's type decides: numbers
        // go right, the rest as the style has it. Of the set values 1 is right, 2 is centre and
        // others are left.
        if (col->Alignment >= 0) {
          const Qt::Alignment h = col->Alignment == 1 ? Qt::AlignRight : col->Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
          return QVariant(h | Qt::AlignVCenter);
        }
        if (!f) return {};
        switch (f->DataType()) {
          case TFieldType::ftInteger:
          case TFieldType::ftLargeint:
          case TFieldType::ftFloat:
          case TFieldType::ftCurrency: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
          default: return {};
        }
      }
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Vertical) {
      if (role == Qt::DisplayRole) return {};
      return {};
    }
    TColumn* col = column(section);
    if (!col) return {};
    if (role == Qt::DisplayRole) {
      // The sort arrow is part of the text, so both the standard header and the one drawn here
      // show it without extra work.
      QString t = qs(col->Caption());
      if (col->Title.Sort == sdAscending) t += " ▲";
      else if (col->Title.Sort == sdDescending) t += " ▼";
      return t;
    }
    if (role == Qt::ToolTipRole) return col->Title.Hint.empty() ? QVariant() : QVariant(qs(col->Title.Hint));
    if (role == Qt::BackgroundRole && col->Title.Color != clDefault && col->Title.Color >= 0)
      return colorOf(col->Title.Color);
    if (role == Qt::ForegroundRole && col->Title.FontColor != clDefault && col->Title.FontColor >= 0)
      return colorOf(col->Title.FontColor);
    if (role == Qt::FontRole && col->Title.FontStyle) {
      QFont f = grid_.view_->horizontalHeader()->font();
      f.setBold(col->Title.FontStyle & fsBold);
      f.setItalic(col->Title.FontStyle & fsItalic);
      f.setUnderline(col->Title.FontStyle & fsUnderline);
      f.setStrikeOut(col->Title.FontStyle & fsStrikeOut);
      return f;
    }
    return {};
  }

  // A check box is toggled in place, so such a cell is not marked editable and no editor opens
  // over it.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TColumn* col = column(index.column());
    if (!col) return f;
    if (editable(col)) {
      if (col->Options & coCheckBox) f |= Qt::ItemIsUserCheckable;
      else f |= Qt::ItemIsEditable;
    } else if (grid_.listOnly(col)) {
      // The column is read-only for typing, yet the view opens an editor only on editable cells,
      // and the list of choices is that editor.
      f |= Qt::ItemIsEditable;
    }
    return f;
  }

  // A true result also means that the column has a field. SetCellText and PasteText rely on this
  // when they use Field() without a test.
  bool editable(TColumn* col) const {
    if (!col || grid_.readOnly_ || !(grid_.options_ & cgoEditing) || col->ReadOnly) return false;
    TField* f = col->Field();
    // A calculated field takes typed text only through the column's handler.
    return f && !f->ReadOnly() && (!f->Calculated() || col->OnSetText);
  }

  // Both ways of editing end in SetCellText, which moves the dataset, asks for leave and reports
  // errors. A check state travels as "1" or "0".
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    TColumn* col = column(index.column());
    if (!col) return false;
    if (role == Qt::CheckStateRole) {
      const bool on = value.toInt() == Qt::Checked;
      return grid_.SetCellText(index.row(), col, on ? "1" : "0");
    }
    if (role != Qt::EditRole) return false;
    return grid_.SetCellText(index.row(), col, ss(value.toString()));
  }

  // The united cells are laid after the reset, when the view already knows the new columns.
  void rebuildColumns() {
    beginResetModel();
    cols_ = grid_.ActiveColumns();
    endResetModel();
    grid_.applyUnions();
  }
  void reset() {
    beginResetModel();
    endResetModel();
    grid_.applyUnions();
  }
  // The same number of rows is reported as changed data, which keeps the selection and the current
  // cell. Another number needs a reset, and that clears both, so the grid calls SyncCurrent after
  // it where the position matters.
  void rowsChanged() {
    const int rows = rowCount({});
    if (rows != lastRows_) {
      // Noted before the reset, so that a call arriving during it finds the count up to date.
      lastRows_ = rows;
      reset();
      return;
    }
    if (rows > 0 && !cols_.empty())
      emit dataChanged(index(0, 0), index(rows - 1, static_cast<int>(cols_.size()) - 1));
    grid_.applyUnions();
  }
  void rowChanged(int row) {
    if (row >= 0 && row < rowCount({}) && !cols_.empty())
      emit dataChanged(index(row, 0), index(row, static_cast<int>(cols_.size()) - 1));
  }
  // Notes the row count after rebuildColumns has reset the model, so that the next rowsChanged
  // does not reset it a second time.
  void endResetModel2() { lastRows_ = rowCount({}); }
  bool sameColumns(const std::vector<TColumn*>& cols) const { return cols == cols_; }

  // -1 says that the model was never filled; refresh then builds it in full.
  int lastRows_ = -1;

 private:
  TCoolGrid& grid_;
  // The visible columns in view order, as plain pointers to objects the grid owns. They are taken
  // anew by rebuildColumns, so adding, removing, moving or hiding a column has to lead there.
  std::vector<TColumn*> cols_;
};

// ---------------------------------------------------------------------------
// The view: keys, titles

class TGridView : public QTableView {
 public:
  explicit TGridView(TCoolGrid& grid) : grid_(grid) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    int key = e->key();
    unsigned shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= ssShift;
    if (e->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
    if (e->modifiers() & Qt::AltModifier) shift |= ssAlt;
    // Plus and minus go on as characters, because the grid's key handling compares with '+' and
    // '-' to open and close nodes.
    int vk = key == Qt::Key_Plus ? '+' : key == Qt::Key_Minus ? '-' : VirtualKeyOf(key);
    // The grid and its handlers see the key first. Only a key they leave goes to the table, which
    // moves the cursor or opens an editor with it.
    if (grid_.KeyDown(vk, shift)) return;
    QTableView::keyPressEvent(e);
  }
  // The mouse in the cells is the grid's mouse.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The table goes first, so an editor may already be open when the handler runs.
    QTableView::mouseDoubleClickEvent(e);
    if (grid_.OnDblClick) grid_.OnDblClick(&grid_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The table handles the press first, so the handler finds the current cell and the selection
    // already updated.
    QTableView::mousePressEvent(e);
    if (grid_.OnMouseDown) {
      // The event counts from the cells' viewport; the handler expects positions counted from the
      // grid's corner, titles included.
      const QPoint p = grid_.mapFromGlobal(e->globalPosition().toPoint());
      grid_.OnMouseDown(&grid_, e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft,
                        shiftOf(e->modifiers()), p.x(), p.y());
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QTableView::mouseReleaseEvent(e);
    if (grid_.OnMouseUp) {
      const QPoint p = grid_.mapFromGlobal(e->globalPosition().toPoint());
      grid_.OnMouseUp(&grid_, e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft,
                      shiftOf(e->modifiers()), p.x(), p.y());
    }
  }
  bool viewportEvent(QEvent* e) override {
    // Only with a handler of hints is the tool tip made here. Otherwise the table asks the model
    // for it.
    if (e->type() == QEvent::ToolTip && grid_.OnHintShow) {
      auto* he = static_cast<QHelpEvent*>(e);
      const std::string hint = grid_.HintAt(he->pos().x(), he->pos().y());
      if (hint.empty()) QToolTip::hideText();
      else QToolTip::showText(he->globalPos(), qs(hint), viewport());
      return true;
    }
    return QTableView::viewportEvent(e);
  }
  static unsigned shiftOf(Qt::KeyboardModifiers m) {
    unsigned shift = 0;
    if (m & Qt::ShiftModifier) shift |= ssShift;
    if (m & Qt::ControlModifier) shift |= ssCtrl;
    if (m & Qt::AltModifier) shift |= ssAlt;
    return shift;
  }

  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    // Set while the dataset and the view are being brought together. SyncCurrent sets it too, so
    // moves that come from the dataset stop here and are not sent back to it.
    if (syncing_) return;
    TStaticSet* ds = grid_.DataSet();
    // A move within the row does not touch the dataset, so an edit of the record goes on from
    // column to column.
    if (ds && ds->Active() && current.isValid() && current.row() != previous.row() && !ds->ControlsDisabled()) {
      syncing_ = true;
      try {
        // Ends an edit of the record being left before the cursor moves. This can fail, for
        // example when the record cannot be posted; then the dataset stays where it is and the
        // error is shown.
        ds->CheckBrowseMode();
        ds->SetCurrentBuffer(ds->VisibleBuffer(current.row()));
      } catch (const std::exception& ex) {
        // Cleared on this path too, or later moves in the view would no longer reach the dataset.
        syncing_ = false;
        MessageDlg(ex.what(), TMsgDlgType::Error, mbOK);
        return;
      }
      syncing_ = false;
    }
    if (current.column() != previous.column())
      grid_.notify(current.isValid() ? gnColumnSelected : gnColumnDeselected);
    // Called after the dataset has moved, so the handler reads the fields of the new record.
    if (grid_.OnCellChange) grid_.OnCellChange(&grid_);
  }

 public:
  bool syncing_ = false;

 private:
  TCoolGrid& grid_;
};

// The in-place editor of an ellipsis column with an editing handler: an
// edit with the edit button and a list that drops down under it (F4,
// Alt+Down or its arrow). While the list is down the keyboard stays in the
// edit: typing runs the handler (which searches the list), Up and Down
// move through the lines, Enter takes the line and Esc closes the list.
class TGridListEdit : public QLineEdit, public TInplaceEditList {
 public:
  TGridListEdit(QWidget* parent, TColumn* column) : QLineEdit(parent), column_(column) {
    popup_ = new QListWidget(this);
    // A window of the tool tip kind that takes no focus. If it took the focus, focusOutEvent would
    // close the list as soon as it opened.
    popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(popup_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      SetItemIndex(popup_->row(item));
      CloseUp(true);
    });
    // textEdited comes from typing only, not from setText. A handler that sets the text is
    // therefore not called again by its own change.
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { followText(); });
  }

  TColumn* Column() const override { return column_; }
  const std::vector<std::string>& Items() const override { return items_; }
  void SetItems(const std::vector<std::string>& items) override {
    items_ = items;
    // Set even for an empty list: it tells setEditorData that the handler has answered and need
    // not be asked again.
    filled_ = true;
    popup_->clear();
    for (const std::string& line : items_) popup_->addItem(QString::fromStdString(line));
  }
  bool Filled() const override { return filled_; }
  bool DroppedDown() const override { return dropped_; }
  void DropDown() override {
    if (dropped_) return;
    // Set before the handler is asked, so that it sees the list as dropped down while it fills the
    // lines.
    dropped_ = true;
    ask();
    // Nothing to show: the list counts as closed again and no empty window appears.
    if (items_.empty()) {
      dropped_ = false;
      return;
    }
    const QPoint at = mapToGlobal(QPoint(0, height()));
    // Up to 12 lines are shown at once. With a font 16 pixels high, three lines give 3 * (16 + 4)
    // + 4 = 64 pixels; the width is the cell's but not under 240.
    const int rows = std::min<int>(static_cast<int>(items_.size()), 12);
    popup_->setGeometry(at.x(), at.y(), std::max(width(), 240), rows * (fontMetrics().height() + 4) + 4);
    popup_->show();
  }
  void CloseUp(bool accept) override {
    if (!dropped_) return;
    // Cleared first: hiding the list or a message from the handler can take the focus away, and
    // the second call that follows must find nothing to do.
    dropped_ = false;
    popup_->hide();
    const int index = ItemIndex();
    // The handler hears only of an accepted line; closing with Esc or with no line chosen passes
    // in silence.
    if (!accept || index < 0 || !OnCloseUp) return;
    // The call comes from a Qt event, through which an exception must not pass, so it ends here as
    // a message.
    try {
      OnCloseUp(column_, items_, index);
    } catch (const std::exception& e) {
      MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    }
  }
  int ItemIndex() const override { return popup_->currentRow(); }
  void SetItemIndex(int index) override {
    // An index outside the list clears the choice, so a handler may pass -1 when its search finds
    // nothing.
    if (index < 0 || index >= static_cast<int>(items_.size())) {
      popup_->setCurrentRow(-1);
      return;
    }
    popup_->setCurrentRow(index);
    popup_->scrollToItem(popup_->item(index));
  }
  std::string Text() const override { return text().toStdString(); }
  void SetText(const std::string& value) override { setText(QString::fromStdString(value)); }
  // Stands for typing done by code. setText neither marks the text as modified nor fires
  // textEdited, so both effects are brought about by hand.
  void TypeText(const std::string& value) override {
    setText(QString::fromStdString(value));
    setModified(true);
    followText();
  }
  bool Modified() const override { return isModified(); }
  void SetModified(bool value) override { setModified(value); }

  // The handler asked when the editor opens.
  void Opened() { ask(); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (e->key() == Qt::Key_F4 || (alt && e->key() == Qt::Key_Down)) {
      if (dropped_) CloseUp(false);
      else DropDown();
      return;
    }
    // These keys belong to the list only while it is down; otherwise the edit treats them as
    // usual.
    if (dropped_) {
      switch (e->key()) {
        case Qt::Key_Down:
          SetItemIndex(std::min(ItemIndex() + 1, static_cast<int>(items_.size()) - 1));
          return;
        case Qt::Key_Up:
          SetItemIndex(std::max(ItemIndex() - 1, 0));
          return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          CloseUp(true);
          return;
        case Qt::Key_Escape:
          CloseUp(false);
          return;
        default: break;
      }
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    // Leaving the editor closes the list without taking the line under the cursor.
    CloseUp(false);
    QLineEdit::focusOutEvent(e);
  }

 private:
  // A failing handler leaves the list as it is; the error is shown.
  void ask() {
    if (!column_ || !column_->OnEditing) return;
    try {
      column_->OnEditing(column_, *this);
    } catch (const std::exception& e) {
      MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    }
  }
  void followText() {
    // While the list is up, typing does not call the handler; it is asked again when the list
    // drops down.
    if (dropped_) ask();
  }

  TColumn* column_;
  QListWidget* popup_;
  std::vector<std::string> items_;
  bool filled_ = false;
  bool dropped_ = false;
};

// The in-place editor: a searchable list for pick lists and drop-downs, an
// edit with a button for ellipsis columns (with a list when the column has
// an editing handler).
class TGridDelegate : public QStyledItemDelegate {
 public:
  // The view becomes the parent, so the grid must have set its view before it creates the
  // delegate.
  explicit TGridDelegate(TCoolGrid& grid) : QStyledItemDelegate(grid.View()), grid_(grid) {}

  // A column that draws its cells itself gets the cell's background first.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TColumn* col = grid_.Model()->column(index.column());
    // NoBuffer here also covers the columns that leave drawing to the delegate.
    const TRecordBuffer b = col && col->DrawsCells() ? grid_.Model()->buffer(index.row()) : NoBuffer;
    if (b != NoBuffer) {
      painter->save();
      // The style draws the cell without text and icon, so selection and background look the same
      // as in the neighbouring cells.
      QStyleOptionViewItem plain = option;
      initStyleOption(&plain, index);
      plain.text.clear();
      plain.icon = QIcon();
      plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
      bool drawn = false;
      {
        // DrawCell reads the fields of the painted row, so the read buffer is set just around it.
        TReadRecord read(*grid_.DataSet(), b);
        drawn = col->DrawCell(*painter, option.rect);
      }
      painter->restore();
      // A column may decline by returning false; the cell is then drawn in the usual way over the
      // background.
      if (drawn) return;
    }
    if (!(grid_.Flags() & cgfFocusFrame) && (option.state & QStyle::State_HasFocus)) {
      QStyleOptionViewItem unframed = option;
      // Takes the focus mark off a copy of the option, so the style draws no frame round the
      // current cell.
      unframed.state &= ~QStyle::State_HasFocus;
      QStyledItemDelegate::paint(painter, unframed, index);
      return;
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TColumn* col = grid_.Model()->column(index.column());
    // Comes before the other kinds: a column edited through its list must not get a field to type
    // in, even if it also has a pick list or a button.
    if (col && ((col->Options & coCheckList) || grid_.listOnly(col))) return listEditor(parent, col);
    if (col && (!col->PickList.empty() || col->ButtonStyle == cbsDropDown)) {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      for (const auto& s : col->PickList) combo->addItem(qs(s));
      // The text typed is sought anywhere in the lines and in any case: "sc" offers "Moscow". The
      // box stays editable, so a text outside the list is possible too.
      combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
      combo->completer()->setFilterMode(Qt::MatchContains);
      combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
      filterCellChars(combo, col);
      return combo;
    }
    if (col && col->ButtonStyle == cbsEllipsis && col->OnEditing) {
      auto* edit = new TGridListEdit(parent, col);
      edit->setFrame(false);
      QAction* drop = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
      QObject::connect(drop, &QAction::triggered, edit, [edit] {
        if (edit->DroppedDown()) edit->CloseUp(false);
        else edit->DropDown();
      });
      addEditButton(edit, col);
      filterCellChars(edit, col);
      grid_.inplaceEditor_ = edit;
      grid_.inplaceList_ = edit;
      // A closed editor is destroyed later, maybe after the next one has been registered. The
      // comparison keeps the late signal from clearing the new editor. With the grid as context
      // the connection ends when the grid goes.
      QObject::connect(edit, &QObject::destroyed, &grid_, [g = &grid_, edit] {
        if (g->inplaceEditor_ == edit) {
          g->inplaceEditor_ = nullptr;
          g->inplaceList_ = nullptr;
        }
      });
      return edit;
    }
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (col && col->ButtonStyle == cbsEllipsis)
      if (auto* edit = qobject_cast<QLineEdit*>(w)) addEditButton(edit, col);
    if (w) {
      filterCellChars(w, col);
      grid_.inplaceEditor_ = w;
      // This editor has no drop-down list, and a pointer left from an earlier one must not
      // survive.
      grid_.inplaceList_ = nullptr;
      QObject::connect(w, &QObject::destroyed, &grid_, [g = &grid_, w] {
        if (g->inplaceEditor_ == w) g->inplaceEditor_ = nullptr;
      });
    }
    return w;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The list editor brought its own lines and has no cell text to load.
    if (editor->property("vtListOnly").toBool()) return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setEditText(index.data(Qt::EditRole).toString());
      return;
    }
    // The cell's text goes in first and then the handler is asked once. The view calls this again
    // when the cell's data changes, and the Filled test keeps that from asking anew.
    QStyledItemDelegate::setEditorData(editor, index);
    // The list's handler sees the cell's text.
    if (auto* list = dynamic_cast<TGridListEdit*>(editor); list && !list->Filled()) list->Opened();
  }
  // Ends the open editor (commit: its text goes into the cell).
  void finish(QWidget* editor, bool commit) {
    // Commit first: closing gives the editor up, and its text could no longer be read.
    if (commit) emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The list's choices went into the record as they were made.
    if (editor->property("vtListOnly").toBool()) return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The text in the box counts, not the chosen line, so a value typed freely is written as
      // well.
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  // The editor of a column edited only through its list: a choice goes to
  // the close-up handler; the lines of a check list are checked and
  // cleared one by one.
  QWidget* listEditor(QWidget* parent, TColumn* col) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setProperty("vtListOnly", true);
    std::vector<std::string> lines;
    // The handler's lines take the place of the pick list, even when it returns none; the pick
    // list serves only columns without that handler.
    if (!grid_.DropDownList(col, lines)) lines = col->PickList;
    const bool checks = col->Options & coCheckList;
    // The lines live in a model owned by the combo box, because plain combo items carry no check
    // boxes.
    auto* items = new QStandardItemModel(combo);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto* item = new QStandardItem(qs(lines[i]));
      if (checks) {
        item->setCheckable(true);
        item->setCheckState(grid_.ListCheckState(col, static_cast<int>(i)) == 1 ? Qt::Checked : Qt::Unchecked);
      }
      items->appendRow(item);
    }
    combo->setModel(items);
    combo->setCurrentIndex(-1);
    TCoolGrid* grid = &grid_;
    // activated comes from the user's choice only, so filling the box and clearing its index do
    // not write anything.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [grid, col, combo, items, checks](int i) {
      TStaticSet* ds = grid->DataSet();
      try {
        if (checks) {
          // The new state is the opposite of what the handler reports for the record, not of the
          // drawn box, which might lag behind.
          const int state = grid->ListCheckState(col, i) == 1 ? 0 : 1;
          grid->SetListCheckState(col, i, state);
          if (QStandardItem* item = items->item(i)) item->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
        } else {
          grid->CloseUpList(col, i);
        }
        // The handler may have posted the record itself, so it is posted only if it is still being
        // edited.
        if ((grid->Options() & cgoAutoPost) && ds && ds->State() != TDataSetState::dsBrowse) ds->Post();
      } catch (const std::exception& e) {
        // The handler's own changes stay with the record (it may clear a
        // value before it refuses one).
        MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
      }
      // Done after a failure as well, since the handler may have changed the record before it
      // refused.
      grid->Model()->rowChanged(grid->CurrentRow());
      // Choosing a line closes the list, so it is opened again to let the user check several lines
      // in a row.
      if (checks) combo->showPopup();
    });
    grid_.inplaceEditor_ = combo;
    grid_.inplaceList_ = nullptr;
    QObject::connect(combo, &QObject::destroyed, &grid_, [g = &grid_, combo] {
      if (g->inplaceEditor_ == combo) g->inplaceEditor_ = nullptr;
    });
    return combo;
  }

  void addEditButton(QLineEdit* edit, TColumn* col) const {
    QAction* a = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                 QLineEdit::TrailingPosition);
    // The edit is the context of the connection, which ends with it; the button's action dies with
    // the edit too.
    QObject::connect(a, &QAction::triggered, edit, [this, col] { grid_.EditButtonClick(col); });
  }

  TCoolGrid& grid_;
};

// The titles: one row per title level, the titles of columns with
// sub-columns over theirs with a fold box, the marks' check boxes.
class TGridHeader : public QHeaderView {
 public:
  // A bare QHeaderView does not answer clicks, and the grid's sorting hangs on sectionClicked.
  explicit TGridHeader(TCoolGrid& grid) : QHeaderView(Qt::Horizontal), grid_(grid) { setSectionsClickable(true); }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    const int rows = grid_.TitleLevels();
    // The standard height is for one row of titles. With two levels and a height of 22 the header
    // asks for 44.
    if (rows > 1) s.setHeight(s.height() * rows);
    // Leaves at least 20 pixels a row, so that a check box fits whatever the font.
    if (grid_.Options() & cgoTitleMarks) s.setHeight(std::max(s.height(), 20 * rows));
    return s;
  }
  // The rows or the folding changed.
  void Relayout() {
    updateGeometries();
    emit geometriesChanged();
    viewport()->update();
  }

 protected:
  enum TPart { hpNone, hpTitle, hpBand, hpMark, hpFold };
  // One title as drawn, in coordinates of the header's viewport. The mark and fold rectangles stay
  // null when the title has no such box, and painting and clicks both test for that.
  struct TPlace {
    int column = -1;
    QRect rect, mark, fold;
    bool band = false;
    // The section of a band's own cells, under the band: no text of its own.
    bool blank = false;
  };

  // Tells whether the titles are drawn here. Without marks and sub-columns the standard header
  // does both the painting and the mouse.
  bool own() const {
    if (grid_.Options() & cgoTitleMarks) return true;
    const auto l = levelLayout(columns());
    for (char h : l.hasSubs)
      if (h) return true;
    return false;
  }
  // Taken from the model and not from the grid, so that index i here is section i of the header
  // even while columns are changing.
  std::vector<TColumn*> columns() const {
    std::vector<TColumn*> out;
    for (int i = 0, n = grid_.Model()->columnCount({}); i < n; ++i) out.push_back(grid_.Model()->column(i));
    return out;
  }
  // Works out the place of every title in sight, for painting and for clicks alike. In a header 40
  // high with two rows, a title over columns of 50 and 60 pixels, with no cells of its own, gets
  // 110 by 20 at the top, and the two titles below get 20 each from y = 20.
  std::vector<TPlace> places() const {
    std::vector<TPlace> out;
    const std::vector<TColumn*> cols = columns();
    const TLevelLayout l = levelLayout(cols);
    const int h = height();
    // The height for one row, at least 1 so that a header squeezed to nothing does not give empty
    // rows.
    const int line = std::max(h / std::max(l.rows, 1), 1);
    const bool marks = grid_.Options() & cgoTitleMarks;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (l.underFolded[i]) continue;
      // right below left means that no section has been taken yet; take() then starts the span
      // instead of widening it.
      int left = 0, right = -1;
      const bool band = l.hasSubs[i] && !cols[i]->Title.Collapsed;
      const auto take = [&](std::size_t j) {
        // Sections without cells and hidden ones add nothing to the width of the title above.
        if (!l.cellsShown[j] || isSectionHidden(static_cast<int>(j))) return;
        const int x = sectionViewportPosition(static_cast<int>(j));
        const int w = sectionSize(static_cast<int>(j));
        if (w <= 0) return;
        if (right < left) left = x, right = x + w;
        else left = std::min(left, x), right = std::max(right, x + w);
      };
      if (band) {
        take(i);
        // All following columns of a greater level belong to the title, those of nested titles
        // included.
        for (std::size_t j = i + 1; j < cols.size() && cols[j]->Title.Level > cols[i]->Title.Level; ++j) take(j);
      } else {
        take(i);
      }
      // Nothing of this title is visible, so it gets neither a picture nor a clickable area.
      if (right <= left) continue;
      TPlace p;
      p.column = static_cast<int>(i);
      p.band = band;
      const int top = l.depth[i] * line;
      // A title over sub-columns takes one row. Any other reaches to the bottom of the header, so
      // a column without sub-titles leaves no gap below.
      p.rect = QRect(left, top, right - left, band ? line : h - top);
      // The boxes stand at the left of the title's top row: the mark, then
      // the fold box of a title with sub-columns.
      const int box = std::min(13, line - 4);
      // Centred in the title's first row even when the title is taller: with a row of 20 and a box
      // of 13 it starts (20 - 13) / 2 = 3 pixels down.
      const int boxTop = top + (std::min(p.rect.height(), line) - box) / 2;
      int x = left + 3;
      if (marks) {
        p.mark = QRect(x, boxTop, box, box);
        x += box + 4;
      }
      if (l.hasSubs[i]) p.fold = QRect(x, boxTop, box, box);
      out.push_back(p);
      // A band over its own column: the column's section under the band.
      if (band && l.cellsShown[i] && !isSectionHidden(static_cast<int>(i)) && sectionSize(static_cast<int>(i)) > 0) {
        TPlace own;
        own.column = static_cast<int>(i);
        own.blank = true;
        const int x = sectionViewportPosition(static_cast<int>(i));
        own.rect = QRect(x, top + line, sectionSize(static_cast<int>(i)), h - top - line);
        out.push_back(own);
      }
    }
    return out;
  }

  void paintEvent(QPaintEvent* e) override {
    if (!own()) {
      QHeaderView::paintEvent(e);
      return;
    }
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    for (const TPlace& place : places()) {
      TColumn* c = grid_.Model()->column(place.column);
      QStyleOptionHeader opt;
      initStyleOption(&opt);
      opt.rect = place.rect;
      opt.section = place.column;
      // The style draws only the frame and the background; the text follows below, where room is
      // left for the boxes.
      opt.text.clear();
      style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
      // A title's own colour goes before the shade of the selected column. The fill keeps one
      // pixel off the edge, so the lines of the frame stay visible.
      if (c->Title.Color != clDefault && c->Title.Color >= 0) p.fillRect(place.rect.adjusted(1, 1, -1, -1), colorOf(c->Title.Color));
      else if ((grid_.Flags() & cgfSelectedTitle) && !place.blank && !place.band && c == grid_.SelectedColumn())
        p.fillRect(place.rect.adjusted(1, 1, -1, -1), palette().color(QPalette::Midlight));
      if (place.blank) continue;
      QRect text = place.rect.adjusted(4, 0, -4, 0);
      if (place.band) text.setHeight(place.rect.height());
      if (!place.mark.isNull()) {
        QStyleOptionButton box;
        box.rect = place.mark;
        box.state = QStyle::State_Enabled | (c->Title.Marked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
        text.setLeft(place.mark.right() + 4);
      }
      if (!place.fold.isNull()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawRect(place.fold.adjusted(0, 0, -1, -1));
        const QPoint mid = place.fold.center();
        p.drawLine(mid.x() - 3, mid.y(), mid.x() + 3, mid.y());
        // The second stroke makes a plus on a folded title; an unfolded one keeps the minus.
        if (c->Title.Collapsed) p.drawLine(mid.x(), mid.y() - 3, mid.x(), mid.y() + 3);
        text.setLeft(place.fold.right() + 4);
      }
      // A title wider than the view centres its text in the part shown.
      text.setLeft(std::max(text.left(), viewport()->rect().left() + 4));
      text.setRight(std::min(text.right(), viewport()->rect().right() - 4));
      // Font, colour and text come from the model as for a standard header, so titles look alike
      // in both ways of drawing.
      const QVariant font = model()->headerData(place.column, Qt::Horizontal, Qt::FontRole);
      p.setFont(font.isValid() ? font.value<QFont>() : this->font());
      const QVariant fore = model()->headerData(place.column, Qt::Horizontal, Qt::ForegroundRole);
      p.setPen(fore.isValid() ? fore.value<QColor>() : palette().color(QPalette::ButtonText));
      const QString caption = model()->headerData(place.column, Qt::Horizontal, Qt::DisplayRole).toString();
      const QString shown = p.fontMetrics().elidedText(caption, Qt::ElideRight, std::max(text.width(), 0));
      p.drawText(text, Qt::AlignCenter, shown);
    }
  }

  void mousePressEvent(QMouseEvent* e) override {
    // A click that hits a box is not passed to the base class, so marking or folding does not sort
    // the column as well.
    if (own() && e->button() == Qt::LeftButton) {
      const QPoint at = e->position().toPoint();
      for (const TPlace& place : places()) {
        if (!place.rect.contains(at)) continue;
        TColumn* c = grid_.Model()->column(place.column);
        // The area that reacts is two pixels wider on each side than the box drawn.
        if (!place.mark.isNull() && place.mark.adjusted(-2, -2, 2, 2).contains(at)) {
          c->SetMarked(!c->Title.Marked);
          return;
        }
        if (!place.fold.isNull() && place.fold.adjusted(-2, -2, 2, 2).contains(at)) {
          c->SetCollapsed(!c->Title.Collapsed);
          return;
        }
        // A title over sub-columns is no section of its own.
        if (place.band) return;
      }
    }
    QHeaderView::mousePressEvent(e);
  }

 private:
  TCoolGrid& grid_;
};

// The footer with the columns' summaries.
class TGridFooter : public QWidget {
 public:
  explicit TGridFooter(TCoolGrid& grid) : QWidget(&grid), grid_(grid) {}

 protected:
  // Draws up to three blocks from the top down: the summaries, the fixed rows and the bottom
  // titles. FooterLines counts the same blocks, and a change to one has to be made in the other,
  // or the lines no longer fit the height.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width(), 0);
    QHeaderView* h = grid_.View()->horizontalHeader();
    // The header's positions begin after the strip at the left of the rows, so its width is added
    // while the strip is visible.
    const int offset = grid_.View()->verticalHeader()->isVisible() ? grid_.View()->verticalHeader()->width() : 0;
    auto cols = grid_.ActiveColumns();
    const int line = grid_.RowHeight();
    int top = 1;
    auto cellRect = [&](int i, int y) {
      // The position comes from the header and so includes scrolling; this is why the grid
      // repaints the footer when the scroll bar moves.
      const int x = offset + h->sectionViewportPosition(i) + grid_.View()->frameWidth();
      return QRect(x, y, h->sectionSize(i), line);
    };
    const unsigned options = grid_.Options();
    if (options & cgoShowFooter) {
      p.setPen(palette().color(QPalette::ButtonText));
      for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        if (cols[static_cast<std::size_t>(i)]->Summary.Kind == skNone) continue;
        p.drawText(cellRect(i, top).adjusted(2, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight,
                   qs(grid_.SummaryText(cols[static_cast<std::size_t>(i)])));
      }
      top += line;
    }
    if (options & cgoFixedRows) {
      std::size_t rows = 0;
      // As many lines as the longest column has. Columns with fewer fixed rows leave the rest
      // blank.
      for (TColumn* c : cols) rows = std::max(rows, c->FixedRows.size());
      for (std::size_t r = 0; r < rows; ++r, top += line)
        for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
          const auto& fixed = cols[static_cast<std::size_t>(i)]->FixedRows;
          if (r >= fixed.size()) continue;
          const TColumnFixedRow& row = fixed[r];
          const QRect cell = cellRect(i, top);
          if (row.Color != clDefault) p.fillRect(cell, colourOf(row.Color));
          QFont f = font();
          f.setBold(row.FontStyle & fsBold);
          f.setItalic(row.FontStyle & fsItalic);
          p.setFont(f);
          p.setPen(row.FontColor != clDefault ? colourOf(row.FontColor) : palette().color(QPalette::ButtonText));
          const Qt::Alignment a = row.Alignment == 1 ? Qt::AlignRight : row.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
          p.drawText(cell.adjusted(2, 0, -4, 0), a | Qt::AlignVCenter, qs(row.Text));
        }
      // The fixed rows may have left a bold or italic font behind.
      p.setFont(font());
    }
    if (options & cgoBottomTitles) {
      p.setPen(palette().color(QPalette::ButtonText));
      for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const TColumnBottomTitle& t = cols[static_cast<std::size_t>(i)]->BottomTitle;
        if (t.Visible) p.drawText(cellRect(i, top).adjusted(2, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, qs(t.Caption));
      }
    }
  }

 private:
  // System colours of the class library come from the palette.
  QColor colourOf(int c) const {
    // These two are names for system colours, not packed red, green and blue, so they are caught
    // before colorOf takes them apart.
    if (c == clHighlight) return palette().color(QPalette::Highlight);
    if (c == clHighlightText) return palette().color(QPalette::HighlightedText);
    return colorOf(c);
  }

 private:
  TCoolGrid& grid_;
};

// ---------------------------------------------------------------------------
// Columns

TField* TColumn::Field() const {
  // Looked up by name at each call. A column can therefore be set up before its dataset and live
  // through a change of it; it gives null while no such field exists.
  TStaticSet* ds = grid_ ? grid_->DataSet() : nullptr;
  return ds ? ds->FindField(FieldName) : nullptr;
}

// Takes the column's own title, then the field's label, then the bare field name, so a column
// still has a heading while no dataset is bound.
std::string TColumn::Caption() const {
  // The field of a node column holds the tree's data, not a value: such a
  // column has no title but its own.
  if (!Title.Caption.empty() || IsNodeColumn()) return Title.Caption;
  if (TField* f = Field()) return f->DisplayLabel();
  return FieldName;
}

// The place among the visible columns, which is also the section number in the view; -1 for a
// hidden column.
int TColumn::ActiveIndex() const {
  auto cols = grid_->ActiveColumns();
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == this) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// TCoolGrid

TCoolGrid::TCoolGrid() {
  setFrameShape(QFrame::NoFrame);
  resize(320, 120);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* view = new TGridView(*this);
  // Set before the parts that follow are made: the delegate's constructor asks the grid for its
  // view.
  view_ = view;
  view_->setParent(this);
  view_->setHorizontalHeader(new TGridHeader(*this));
  model_ = new TDataSetModel(*this);
  // The view gets its selection model here, so the connection to it has to come after this line.
  view_->setModel(model_);
  // A change of the selected records of a multi-select grid is reported.
  QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (options_ & cgoMultiSelect) notify(gnRecordsSelected);
  });
  auto* delegate = new TGridDelegate(*this);
  view_->setItemDelegate(delegate);
  // A closed in-place editor is gone for the grid at once (the widget
  // itself goes later).
  QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
    // An older editor that closes late must not clear the one opened after it.
    if (editor != inplaceEditor_) return;
    inplaceEditor_ = nullptr;
    inplaceList_ = nullptr;
  });
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->verticalHeader()->setFixedWidth(12);
  view_->horizontalHeader()->setHighlightSections(false);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  layout->addWidget(view_);
  footer_ = new TGridFooter(*this);
  footer_->setFixedHeight(view_->fontMetrics().height() + 6);
  footer_->hide();
  layout->addWidget(footer_);
  QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    TColumn* c = model_->column(section);
    if (!c) return;
    if (OnTitleClick) OnTitleClick(this, c);
    // The click handler has been told by now; sorting is extra and needs both the option and a
    // field to sort by.
    if (!(options_ & cgoTitleSort) || !c->Field()) return;
    // Clicks alternate: an unsorted or descending column becomes ascending, an ascending one
    // descending.
    const TSortDirection next = c->Title.Sort == sdAscending ? sdDescending : sdAscending;
    // A click leaves a single sorted column. Sorting by several comes only from code or from a
    // loaded state.
    for (auto& col : columns_) col->Title.Sort = sdNone;
    c->Title.Sort = next;
    ResortColumns();
  });
  QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // A folded section keeps its column's width.
    if (foldingSections_ || size <= 0) return;
    // The user's width goes into the column, so it survives folding and is what SaveState writes.
    if (TColumn* c = model_->column(section)) c->Width = size;
    footer_->update();
    // Sizes set within a layout bracket are not reported.
    if (layoutCount_ == 0) notify(gnColumnResized);
  });
  QObject::connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { footer_->update(); });
}

// The hooks set on the dataset hold a pointer to the grid. They are taken off here, since the
// dataset may live on and would call a grid that is gone.
TCoolGrid::~TCoolGrid() { SetDataSet(nullptr); }

void TCoolGrid::SetDataSource(TDataSource* source) {
  source_ = source;
  SetDataSet(source ? source->DataSet() : nullptr);
}

void TCoolGrid::SetDataSet(TStaticSet* ds) {
  // Binding the same dataset again would chain the grid's hooks behind themselves.
  if (dataSet_ == ds) return;
  if (dataSet_) {
    // The hooks go back to what they were before the grid bound itself.
    dataSet_->SetOnOperation(prevOperation_);
    dataSet_->SetOnCursorMove(prevCursor_);
    dataSet_->SetOnFieldChange(prevField_);
    prevOperation_ = nullptr;
    prevCursor_ = nullptr;
    prevField_ = nullptr;
  }
  dataSet_ = ds;
  dataSetRef_ = Ptr<TStaticSet>(ds);
  if (ds) {
    // The state at the time of binding, so the first operation that changes it is noticed as a
    // change.
    lastState_ = static_cast<int>(ds->State());
    prevOperation_ = ds->SetOnOperation([this](TStaticSet& set, int op, bool after) {
      // The hook that was there before goes first and is called in every case, even while the grid
      // is being updated.
      if (prevOperation_) prevOperation_(set, op, after);
      // Reported to the data source once per change of state, and ahead of the Updating test, so
      // that those who watch the source also hear of it during an update.
      if (after && static_cast<int>(set.State()) != lastState_) {
        lastState_ = static_cast<int>(set.State());
        if (source_ && source_->DataSet() == &set && source_->OnStateChange) source_->OnStateChange(source_);
      }
      // During an update nothing is redrawn; the refresh in EndUpdate catches up in one go.
      if (!after || Updating()) return;
      switch (op) {
        // The start of an edit changes nothing that is shown.
        case dsoEdit: break;
        case dsoScroll: SyncCurrent(); break;
        case dsoOpen:
        case dsoClose:
        case dsoDataLoaded: refresh(); break;
        // The other operations may add, remove or reorder records, so the rows, the current cell
        // and the summaries are all brought up to date.
        default:
          model_->rowsChanged();
          SyncCurrent();
          footer_->update();
          break;
      }
      if (op == dsoScroll || op == dsoOpen || op == dsoDataLoaded || op == dsoPost || op == dsoDelete)
        notify(gnRecordsChanged);
    });
    prevCursor_ = ds->SetOnCursorMove([this](TStaticSet& set) {
      if (prevCursor_) prevCursor_(set);
      if (Updating()) return;
      SyncCurrent();
      notify(gnRecordsChanged);
    });
    prevField_ = ds->SetOnFieldChange([this](TField& f) {
      if (prevField_) prevField_(f);
      // Only the current row is redrawn, on the ground that fields are changed in the current
      // record.
      if (!Updating()) model_->rowChanged(CurrentRow());
    });
    // Columns set up beforehand are kept; only a grid without any gets one for each visible field.
    if (columns_.empty()) CreateDefaultColumns();
  }
  refresh();
}

void TCoolGrid::SetOptions(unsigned options) {
  // Only a change of the multi-select option clears the selection; setting other options leaves it
  // alone.
  if ((options ^ options_) & cgoMultiSelect) view_->clearSelection();
  options_ = options;
  view_->setSelectionMode(options & cgoMultiSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
  // Multi-select implies whole rows, because it is records that are selected and not cells.
  view_->setSelectionBehavior(options & (cgoRowSelect | cgoMultiSelect) ? QAbstractItemView::SelectRows
                                                                        : QAbstractItemView::SelectItems);
  updateFooter();
}

void TCoolGrid::SetFlags(unsigned flags) {
  if (flags == flags_) return;
  flags_ = flags;
  view_->viewport()->update();
  view_->horizontalHeader()->viewport()->update();
}

int TCoolGrid::RowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }

void TCoolGrid::SetRowHeight(int height) {
  if (height > 0) {
    // Rows lower than the style's least height are allowed.
    QHeaderView* rows = view_->verticalHeader();
    // Qt does not let the default size go under the minimum, so the minimum is lowered first.
    if (rows->minimumSectionSize() > height) rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
  }
  updateFooter();
}

// Summaries, two fixed rows and bottom titles make 1 + 2 + 1 = 4 lines; with none of the options
// on, the result is 0 and the footer is hidden.
int TCoolGrid::FooterLines() const {
  int lines = (options_ & cgoShowFooter) ? 1 : 0;
  if (options_ & cgoFixedRows) {
    std::size_t rows = 0;
    for (TColumn* c : ActiveColumns()) rows = std::max(rows, c->FixedRows.size());
    lines += static_cast<int>(rows);
  }
  if (options_ & cgoBottomTitles) ++lines;
  return lines;
}

void TCoolGrid::updateFooter() {
  const int lines = FooterLines();
  // One line at least, even while hidden; the two extra pixels hold the line drawn along the top.
  footer_->setFixedHeight(std::max(lines, 1) * RowHeight() + 2);
  footer_->setVisible(lines > 0);
  footer_->update();
}

TColumn* TCoolGrid::AddColumn(const std::string& fieldName, const std::string& caption, int width) {
  auto c = std::make_unique<TColumn>(this);
  c->FieldName = fieldName;
  c->Title.Caption = caption;
  if (width > 0) c->Width = width;
  columns_.push_back(std::move(c));
  ColumnsChanged();
  // The vector holds owning pointers, so this address stays good when columns are added or moved
  // later.
  return columns_.back().get();
}

TColumn* TCoolGrid::InsertColumn(int index, std::unique_ptr<TColumn> column) {
  if (!column) return nullptr;
  TColumn* c = column.get();
  // An index out of range is not an error: a negative one puts the column first, one too large
  // puts it last.
  columns_.insert(columns_.begin() + std::clamp(index, 0, ColumnCount()), std::move(column));
  ColumnsChanged();
  return c;
}

TNodeColumn* TCoolGrid::AddNodeColumn(const std::string& fieldName, const std::string& caption, int width) {
  auto c = std::make_unique<TNodeColumn>(this);
  c->FieldName = fieldName;
  c->Title.Caption = caption;
  if (width > 0) c->Width = width;
  TNodeColumn* raw = c.get();
  // The node column goes to the front, where the indentation of the tree is expected.
  columns_.insert(columns_.begin(), std::move(c));
  ColumnsChanged();
  return raw;
}

void TCoolGrid::CreateDefaultColumns() {
  if (!dataSet_) return;
  // The columns are put in the list directly; the refresh in EndLayout then builds the model once
  // for all of them.
  BeginLayout();
  for (int i = 0; i < dataSet_->FieldCount(); ++i) {
    TField* f = dataSet_->Fields(i);
    if (!f->Visible()) continue;
    auto c = std::make_unique<TColumn>(this);
    c->FieldName = f->FieldName();
    // Strings get between 6 and 40 characters of width: a size of 100 gives 40 and a size of 2
    // gives 6. Other types get 10.
    const int chars = f->DataType() == TFieldType::ftString ? std::clamp(f->Size(), 6, 40) : 10;
    // Wide enough for the label as well. With characters 7 pixels wide, ten of them need 10 * 7 +
    // 12 = 82 pixels, and a label of 90 pixels raises that to 106.
    c->Width = std::max(chars * view_->fontMetrics().averageCharWidth() + 12,
                        view_->fontMetrics().horizontalAdvance(qs(f->DisplayLabel())) + 16);
    columns_.push_back(std::move(c));
  }
  EndLayout();
}

void TCoolGrid::ClearColumns() {
  // The grouping points to the columns, so it is emptied before they are destroyed.
  grouping_.clear();
  columns_.clear();
  ColumnsChanged();
}

void TCoolGrid::DeleteColumn(int index) {
  // Throws on a bad index before anything is changed.
  TColumn* column = Columns(index);
  // Drops the grouping entries that point to this column while the pointer is still good.
  std::erase_if(grouping_, [column](const TGroupingItem& g) { return g.Column == column; });
  columns_.erase(columns_.begin() + index);
  ColumnsChanged();
}

TColumn* TCoolGrid::Columns(int index) const {
  if (index < 0 || index >= ColumnCount())
    throw EControlError("TCoolGrid", "Columns", "index " + std::to_string(index) + " out of bounds");
  return columns_[static_cast<std::size_t>(index)].get();
}

// Made anew at each call. Its order and indexes are those of the view's sections once the model
// has taken the same columns.
std::vector<TColumn*> TCoolGrid::ActiveColumns() const {
  std::vector<TColumn*> out;
  for (auto& c : columns_)
    if (c->Visible()) out.push_back(c.get());
  return out;
}

TColumn* TCoolGrid::ColumnByFieldName(const std::string& fieldName) const {
  // The first match wins when two columns show the same field.
  for (auto& c : columns_)
    if (SameText(c->FieldName, fieldName)) return c.get();
  return nullptr;
}

// Without a current cell the column index is -1, for which the model returns null.
TColumn* TCoolGrid::SelectedColumn() const { return model_->column(view_->currentIndex().column()); }

void TCoolGrid::SetSelectedColumn(TColumn* c) {
  if (!c) {
    // No column is selected (the next move of the cursor selects one again).
    view_->selectionModel()->clearCurrentIndex();
    return;
  }
  const int i = c->ActiveIndex();
  // A hidden column has no section to select, so the request is passed over.
  if (i < 0) return;
  const int row = std::max(CurrentRow(), 0);
  // Moves the current cell without touching the selected records.
  view_->selectionModel()->setCurrentIndex(model_->index(row, i), QItemSelectionModel::NoUpdate);
}

void TCoolGrid::MoveColumn(TColumn* c, int newIndex) {
  auto it = std::find_if(columns_.begin(), columns_.end(), [&](auto& p) { return p.get() == c; });
  if (it == columns_.end()) return;
  // The column is taken out of its slot first, so erasing the slot does not destroy it.
  auto owned = std::move(*it);
  columns_.erase(it);
  // The new index counts in the list without the column: in A, B, C, moving A to 1 gives B, A, C.
  newIndex = std::clamp(newIndex, 0, static_cast<int>(columns_.size()));
  columns_.insert(columns_.begin() + newIndex, std::move(owned));
  ColumnsChanged();
  notify(gnColumnMoved);
}

std::string FormatGridNumber(double v, const std::string& format) { return formatNumber(v, format); }

// Lists the sorted columns from left to right, a minus marking descending order, as in
// "-Date;Name". Columns whose field is not found are left out.
std::string TCoolGrid::SortText() const {
  std::vector<std::string> keys;
  for (auto& c : columns_)
    if (c->Title.Sort != sdNone && c->Field())
      keys.push_back((c->Title.Sort == sdDescending ? "-" : "") + c->Field()->FieldName());
  return Join(keys, ";");
}

// Turns the sort marks of the titles into an order of the dataset, or leaves that to the handler.
// Nothing happens while the dataset is closed; the marks stay on the columns.
void TCoolGrid::ResortColumns() {
  if (!dataSet_ || !dataSet_->Active()) return;
  std::vector<std::string> keys;
  // Grouping fields go ahead of the sort fields, so the records of a group stay together and are
  // sorted within it.
  for (auto& g : grouping_) keys.push_back(g.FieldName);
  for (auto& c : columns_)
    if (c->Title.Sort != sdNone && c->Field())
      keys.push_back((c->Title.Sort == sdDescending ? "-" : "") + c->Field()->FieldName());
  std::vector<TColumn*> sorted;
  for (auto& c : columns_)
    if (c->Title.Sort != sdNone) sorted.push_back(c.get());
  bool handled = false;
  if (OnSortByColumns) OnSortByColumns(this, sorted, handled);
  // Skipped when the handler says that it has ordered the records itself.
  if (!handled) dataSet_->SetIndexFieldNames(Join(keys, ";"));
  // Called whether or not the sort was handled, with the keys in either case.
  if (OnSortByColumnsIndex) OnSortByColumnsIndex(this, Join(keys, ";"));
  model_->rowsChanged();
  // The arrows are part of the title texts, so the header has to read them again.
  model_->headerDataChanged(Qt::Horizontal, 0, std::max(model_->columnCount({}) - 1, 0));
  // The current record now stands in another row, and the view has to follow it.
  SyncCurrent();
}

void TColumn::SetVisible(bool v) {
  const unsigned before = Options;
  Options = v ? (Options & ~coHidden) : (Options | coHidden);
  // Nothing is rebuilt or reported when the flag already had this value.
  if (Options == before || !grid_) return;
  grid_->ColumnsChanged();
  if (!grid_->InLayout()) grid_->Notify(gnColumnShown);
}

void TCoolGrid::ColumnsChanged() {
  // Within a layout bracket the work waits for EndLayout, so many changes cost a single rebuild.
  if (layoutCount_ > 0) return;
  model_->rebuildColumns();
  model_->endResetModel2();
  // A reset gives the sections their standard sizes, so the widths are set again.
  applyColumnWidths();
  SyncCurrent();
}

void TCoolGrid::applyUnions() {
  // Spans only ever come from the handler: without one there is nothing
  // to clear either.
  if (!OnUnionColumns && !hadUnions_) return;
  // All spans go and are asked for again, since a record may have moved to another row.
  view_->clearSpans();
  hadUnions_ = false;
  if (!OnUnionColumns || !dataSet_ || !dataSet_->Active()) return;
  const int columns = model_->columnCount({});
  for (int r = 0, n = dataSet_->VisibleCount(); r < n; ++r) {
    // These values mean no union, so a handler that leaves them alone has its row shown as
    // separate cells.
    int first = 0, last = -1;
    {
      TReadRecord read(*dataSet_, dataSet_->VisibleBuffer(r));
      OnUnionColumns(this, first, last);
    }
    // The range is cut to the existing columns: with five columns, 1 to 9 becomes 1 to 4, a span
    // of four cells. A range of one cell is no span.
    first = std::max(first, 0);
    last = std::min(last, columns - 1);
    if (last <= first) continue;
    view_->setSpan(r, first, 1, last - first + 1);
    hadUnions_ = true;
  }
}

int TCoolGrid::UnitedColumns(int row) const { return view_->columnSpan(row, 0); }

void TCoolGrid::applyColumnWidths() {
  auto cols = ActiveColumns();
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    view_->horizontalHeader()->resizeSection(i, cols[static_cast<std::size_t>(i)]->Width);
  applyTitleLevels();
  footer_->update();
}

void TCoolGrid::applyTitleLevels() {
  // While the model does not yet have the grid's present columns the indexes would not match, so
  // an empty list is used and no section is touched.
  const std::vector<TColumn*> cols = model_->columnCount({}) == static_cast<int>(ActiveColumns().size())
                                         ? ActiveColumns()
                                         : std::vector<TColumn*>{};
  const TLevelLayout l = levelLayout(cols);
  QHeaderView* header = view_->horizontalHeader();
  // Hiding and sizing sections fires sectionResized. The flag keeps these sizes from being taken
  // as widths the user has set.
  foldingSections_ = true;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const int section = static_cast<int>(i);
    const bool hide = !l.cellsShown[i];
    if (header->isSectionHidden(section) != hide) header->setSectionHidden(section, hide);
    // Brings back the column's width when its section returns from folding.
    if (!hide && header->sectionSize(section) != cols[i]->Width) header->resizeSection(section, cols[i]->Width);
  }
  foldingSections_ = false;
  if (auto* h = dynamic_cast<TGridHeader*>(header)) h->Relayout();
  footer_->update();
}

int TCoolGrid::TitleLevels() const { return levelLayout(ActiveColumns()).rows; }

// False also for a hidden column and for one that is not in this grid.
bool TCoolGrid::ColumnCellsShown(const TColumn* column) const {
  const std::vector<TColumn*> cols = ActiveColumns();
  const TLevelLayout l = levelLayout(cols);
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == column) return l.cellsShown[i];
  return false;
}

// The next visible column tells: the title has sub-columns when that one's level is greater.
bool TCoolGrid::HasSubColumns(const TColumn* column) const {
  const std::vector<TColumn*> cols = ActiveColumns();
  for (std::size_t i = 0; i + 1 < cols.size(); ++i)
    if (cols[i] == column) return cols[i + 1]->Title.Level > column->Title.Level;
  return false;
}

void TColumn::SetMarked(bool marked) {
  if (Title.Marked == marked) return;
  Title.Marked = marked;
  if (grid_) grid_->View()->horizontalHeader()->viewport()->update();
  // The handler may unbind itself while it runs.
  if (auto handler = OnMarkedChange) handler(this, marked);
}

void TColumn::SetCollapsed(bool collapsed) {
  if (Title.Collapsed == collapsed) return;
  Title.Collapsed = collapsed;
  // In a layout bracket only the flag is changed; EndLayout applies the levels.
  if (grid_ && !grid_->InLayout()) grid_->applyTitleLevels();
}

std::string TColumn::ViewText() const { return grid_ ? grid_->CellText(grid_->CurrentRow(), const_cast<TColumn*>(this)) : std::string(); }

// Writes to the current record as typing would, but does not post it, and lets errors reach the
// caller, while SetCellText posts if asked and shows them.
bool TColumn::SetViewText(const std::string& text) {
  TStaticSet* ds = grid_ ? grid_->DataSet() : nullptr;
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  bool handled = false;
  if (OnSetText) OnSetText(this, text, handled);
  // A handler that reports the text as handled has done the writing itself, so the column needs no
  // field in that case.
  if (!handled) {
    TField* f = Field();
    if (!f) return false;
    if (text.empty()) f->Clear();
    else f->SetAsString(text);
  }
  return true;
}

// Tells whether a column closed to typing can still be changed through its list, where a handler
// does the writing. It takes an editable grid and a plain field that can be written.
bool TCoolGrid::listOnly(const TColumn* col) const {
  if (!col || !col->ReadOnly || readOnly_ || !(options_ & cgoEditing)) return false;
  const bool checks = (col->Options & coCheckList) && col->OnSetListCheckState;
  const bool list = col->OnCloseUpList && (!col->PickList.empty() || col->ButtonStyle == cbsDropDown || col->OnDropDownList);
  if (!checks && !list) return false;
  TField* f = col->Field();
  return f && !f->ReadOnly() && !f->Calculated();
}

// Gives 0, unchecked, when there is no handler or no current record to ask about.
int TCoolGrid::ListCheckState(TColumn* column, int index) const {
  if (!column || !column->OnGetListCheckState || !dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return 0;
  int state = 0;
  column->OnGetListCheckState(column, index, state);
  return state;
}

bool TCoolGrid::SetListCheckState(TColumn* column, int index, int state) {
  if (!column || !column->OnSetListCheckState || !dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return false;
  // Leave is asked only when the record is not being edited yet; an edit under way has passed that
  // point.
  if (dataSet_->State() == TDataSetState::dsBrowse && !ModifyQuery(2)) return false;
  column->OnSetListCheckState(column, index, state);
  model_->rowChanged(CurrentRow());
  return true;
}

void TCoolGrid::refresh() {
  // Both brackets hold the refresh back; the outermost EndUpdate or EndLayout calls it again.
  if (updateCount_ > 0 || layoutCount_ > 0) return;
  if (model_->sameColumns(ActiveColumns()) && model_->lastRows_ >= 0) {
    // Same columns: the rows are read again, the selection stays.
    model_->rowsChanged();
    SyncCurrent();
    updateFooter();
    return;
  }
  // The columns differ or the model was never filled, so all is built anew. The row count is noted
  // next, before the calls that follow can compare with it.
  model_->rebuildColumns();
  model_->endResetModel2();
  applyColumnWidths();
  SyncCurrent();
  updateFooter();
}

void TCoolGrid::EndLayout() {
  // Brackets may nest, and one EndLayout too many does not push the count below zero.
  if (layoutCount_ > 0) --layoutCount_;
  if (layoutCount_ > 0) return;
  refresh();
  // Titles folded or levelled inside the bracket (a state loaded, say).
  if (updateCount_ == 0 && model_->columnCount({}) == static_cast<int>(ActiveColumns().size())) applyTitleLevels();
}

void TCoolGrid::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0) refresh();
}

// Record numbers start at 1 and rows at 0. The result is -1 without an open dataset or without
// records, and callers test for that.
int TCoolGrid::CurrentRow() const {
  if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return -1;
  return dataSet_->RecNo() - 1;
}

// Brings the view's current cell to the dataset's record, the counterpart of currentChanged in the
// view. It keeps the column and changes only the row.
void TCoolGrid::SyncCurrent() {
  auto* view = static_cast<TGridView*>(view_);
  // Returns while the view itself is moving the dataset, or the two would call each other in turn.
  // It also waits while updates are bracketed or the dataset's controls are disabled.
  if (view->syncing_ || Updating() || (dataSet_ && dataSet_->ControlsDisabled())) return;
  const int row = CurrentRow();
  if (row < 0) return;
  int col = view_->currentIndex().column();
  if (col < 0) col = 0;
  // Also covers a grid without columns, which has no cell to go to.
  if (col >= model_->columnCount({})) return;
  view->syncing_ = true;
  QModelIndex idx = model_->index(row, col);
  // With single selection the highlight follows the current record. With multi-select the records
  // the user has chosen must survive the move, so only the current cell changes.
  if (view_->selectionMode() == QAbstractItemView::SingleSelection)
    view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
  else
    view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  view->syncing_ = false;
  view_->scrollTo(idx);
}

// ---- grouping -----------------------------------------------------------------

void TCoolGrid::GroupByColumns(const std::vector<TColumn*>& columns, const std::vector<TColumn*>& joined) {
  // Called with 0 before the change, with 1 once the grouping is set and with 2 after the refresh;
  // the answers are not used here.
  ModifyQuery(0);
  grouping_.clear();
  for (TColumn* c : columns)
    if (c) grouping_.push_back({c->FieldName, c});
  // Joined columns follow the main ones in the same list, so they come later in the sort keys and
  // in the grouping text.
  for (TColumn* c : joined)
    if (c) grouping_.push_back({c->FieldName, c});
  bool handled = false;
  if (OnGroupByColumns) {
    OnGroupByColumns(this, GroupingText(), SortText());
    // A grouping handler has the whole say: neither the sort handler nor the order of the dataset
    // is touched after it.
    handled = true;
  }
  if (!handled && OnSortByColumns) OnSortByColumns(this, columns, handled);
  if (!handled && dataSet_ && dataSet_->Active()) {
    std::vector<std::string> keys;
    // A column whose field is not in this dataset gives no key, but it stays in the grouping.
    for (auto& g : grouping_)
      if (g.Column && g.Column->Field()) keys.push_back(g.Column->Field()->FieldName());
    dataSet_->SetIndexFieldNames(Join(keys, ";"));
  }
  ModifyQuery(1);
  refresh();
  ModifyQuery(2);
}

bool TCoolGrid::ModifyQuery(int kind) {
  // Without a handler every change is allowed; a handler has to clear the flag to refuse.
  bool allowed = true;
  if (OnModifyQuery) OnModifyQuery(this, kind, allowed);
  return allowed;
}

bool TCoolGrid::EditCell(TColumn* column) {
  if (!column || !dataSet_ || !dataSet_->Active()) return false;
  const int col = column->ActiveIndex();
  const int row = CurrentRow();
  if (col < 0 || row < 0) return false;
  // Gives up an editor that is still open, dropping its text, before the next one opens.
  CloseEditor(false);
  const QModelIndex index = model_->index(row, col);
  // Leaves out columns that cannot be edited, and check boxes too, as they are toggled without an
  // editor.
  if (!(model_->flags(index) & Qt::ItemIsEditable)) return false;
  view_->setCurrentIndex(index);
  view_->edit(index);
  return inplaceEditor_ != nullptr;
}

void TCoolGrid::CloseEditor(bool commit) {
  if (!inplaceEditor_) return;
  // The close signal sent by finish clears inplaceEditor_ through the connection made in the
  // constructor.
  if (auto* delegate = dynamic_cast<TGridDelegate*>(view_->itemDelegate())) delegate->finish(inplaceEditor_, commit);
}

TInplaceEditList* TCoolGrid::InplaceList() const { return inplaceEditor_ ? inplaceList_ : nullptr; }

bool TCoolGrid::DropDownList(TColumn* column, std::vector<std::string>& list) {
  // False means that there is no handler, on which the list editor falls back to the pick list.
  if (!column || !column->OnDropDownList) return false;
  column->OnDropDownList(column, list);
  return true;
}

bool TCoolGrid::CloseUpList(TColumn* column, int index) {
  if (!column || !column->OnCloseUpList) return false;
  std::vector<std::string> list;
  // The lines are asked for again, so the handler gets the index together with the list as it
  // stands now.
  if (column->OnDropDownList) column->OnDropDownList(column, list);
  else list = column->PickList;
  column->OnCloseUpList(column, list, index);
  model_->rowChanged(CurrentRow());
  return true;
}

// Runs every stage of GroupByColumns with no columns. Without handlers this also takes the order
// off the dataset.
void TCoolGrid::ClearGrouping() { GroupByColumns({}); }

// ---- summaries ----------------------------------------------------------------

Variant TCoolGrid::SummaryValue(TColumn* c) const {
  if (!c || c->Summary.Kind == skNone || !dataSet_ || !dataSet_->Active()) return Variant::Null();
  TField* f = c->Field();
  const int n = dataSet_->VisibleCount();
  // Counts all visible records, null values included, and so works for a column without a field.
  if (c->Summary.Kind == skCount) return Variant(static_cast<long long>(n));
  if (!f || n == 0) return Variant::Null();
  double sum = 0, mn = 0, mx = 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // Reads each record through the read buffer, so the cursor does not move and no hooks fire.
    TReadRecord read(*dataSet_, dataSet_->VisibleBuffer(i));
    if (f->IsNull()) continue;
    const double v = f->AsFloat();
    // The first value starts both extremes; starting from 0 would give a wrong minimum for values
    // that are all positive.
    if (count == 0) mn = mx = v;
    mn = std::min(mn, v);
    mx = std::max(mx, v);
    sum += v;
    ++count;
  }
  // With nothing but nulls there is no result, and the footer stays empty instead of showing 0.
  if (count == 0) return Variant::Null();
  switch (c->Summary.Kind) {
    // Nulls are left out of the divisor: 10, null and 20 average 15, not 10.
    case skAverage: return Variant(sum / count);
    case skMax: return Variant(mx);
    case skMin: return Variant(mn);
    case skSum: return Variant(sum);
    default: return Variant::Null();
  }
}

std::string TCoolGrid::SummaryText(TColumn* c) const {
  Variant v = SummaryValue(c);
  if (v.IsClear()) return {};
  // A count without a format of its own is shown as a whole number.
  if (c->Summary.Kind == skCount) return formatNumber(v.AsDouble(), c->Summary.DisplayFormat.empty() ? "0" : c->Summary.DisplayFormat);
  return formatNumber(v.AsDouble(), c->Summary.DisplayFormat);
}

// ---- selection ----------------------------------------------------------------

std::vector<TBookmark> TCoolGrid::SelectedBookmarks() const {
  std::vector<TBookmark> out;
  if (!dataSet_ || !dataSet_->Active()) return out;
  // The selection lists every cell. The set leaves one entry per row and puts the rows in the
  // order shown, whatever the order in which they were chosen.
  std::set<int> rows;
  for (const QModelIndex& i : view_->selectionModel()->selectedIndexes()) rows.insert(i.row());
  for (int r : rows)
    if (r >= 0 && r < dataSet_->VisibleCount()) out.push_back(dataSet_->VisibleBuffer(r));
  return out;
}

// With single selection the current cell is selected in the view all the time. This does not count
// as a choice of records, so such a grid reports none.
bool TCoolGrid::HasSelection() const { return (options_ & cgoMultiSelect) && !SelectedBookmarks().empty(); }
int TCoolGrid::SelectionCount() const { return HasSelection() ? static_cast<int>(SelectedBookmarks().size()) : 0; }

bool TCoolGrid::IsBookmarkSelected(TBookmark bm) const {
  for (TBookmark b : SelectedBookmarks())
    if (b == bm) return true;
  return false;
}

void TCoolGrid::SelectBookmark(TBookmark bm, bool selected) {
  if (!dataSet_ || !dataSet_->Active()) return;
  for (int r = 0; r < dataSet_->VisibleCount(); ++r) {
    if (dataSet_->VisibleBuffer(r) != bm) continue;
    // The whole row is taken, from the first column to the last, as the multi-select mode selects
    // rows.
    QItemSelection sel(model_->index(r, 0), model_->index(r, std::max(model_->columnCount({}) - 1, 0)));
    view_->selectionModel()->select(sel, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    return;
  }
}

void TCoolGrid::SelectAll() { view_->selectAll(); }
void TCoolGrid::ClearSelection() { view_->clearSelection(); }

// Walks the selected records, or the current one if none is selected, with the cursor on each in
// turn. Position, controls and update bracket are put back afterwards, also when a callback
// throws.
void TCoolGrid::ForSelection(const std::function<void(TStaticSet&)>& perRecord,
                             const std::function<void(TBookmark)>& perBookmark) {
  if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return;
  TStaticSet& ds = *dataSet_;
  // Moving the cursor would disturb an edit under way, so that is ended before anything is
  // remembered.
  ds.CheckBrowseMode();
  // The list is taken before the walk, so changes that callbacks make to the selection do not
  // affect it.
  std::vector<TBookmark> marks = HasSelection() ? SelectedBookmarks() : std::vector<TBookmark>{ds.GetBookmark()};
  const TBookmark saved = ds.GetBookmark();
  ds.DisableControls();
  BeginUpdate();
  try {
    bool stop = false;
    const auto visit = [&](TBookmark b) {
      if (!ds.BookmarkValid(b) || !ds.GotoBookmark(b)) return true;
      if (perBookmark) perBookmark(b);
      if (perRecord) perRecord(ds);
      return true;
    };
    for (TBookmark bm : marks) {
      if (stop) break;
      // A callback may have deleted a record that was still to come; its bookmark is then passed
      // over.
      if (!ds.BookmarkValid(bm) || !ds.GotoBookmark(bm)) continue;
      if (OnBookmarkProc) {
        bool handled = false;
        // The handler can call back for each record that this one stands for, a group row for
        // instance. If it reports the mark as handled, the row itself is not visited.
        OnBookmarkProc(this, bm, [&](TBookmark b) { return (stop = !visit(b)) == false; }, handled);
        if (handled) continue;
      }
      visit(bm);
    }
  } catch (...) {
    if (ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
    ds.EnableControls();
    EndUpdate();
    throw;
  }
  // The cursor goes back before the controls are enabled, so nothing on display jumps through the
  // visited records.
  if (ds.BookmarkValid(saved)) ds.GotoBookmark(saved);
  ds.EnableControls();
  EndUpdate();
}

// Returns the number of records written. An error stops the walk and reaches the caller; records
// posted before it keep the new value.
int TCoolGrid::ForMultiAssign(const std::string& fieldName, const Variant& value) {
  if (!dataSet_) return 0;
  // Looked up before the walk, so an unknown name fails while no record has been touched. The
  // field then follows the cursor.
  TField* f = dataSet_->FieldByName(fieldName);
  int n = 0;
  ForSelection([&](TStaticSet& ds) {
    ds.Edit();
    try {
      f->SetValue(value);
      ds.Post();
    } catch (...) {
      // Takes back the unfinished edit of this record before the error goes on, so ForSelection
      // can move the cursor home.
      ds.Cancel();
      throw;
    }
    ++n;
  });
  return n;
}

// ---- display ------------------------------------------------------------------

void TCoolGrid::SetPlaneView() {
  planeView_ = true;
  // The texts change but not the records, so the rows are simply read again.
  model_->rowsChanged();
}
void TCoolGrid::ResetPlaneView() {
  planeView_ = false;
  model_->rowsChanged();
}

std::string TCoolGrid::SaveState() const {
  // "1;" then per column: field name, caption, width, shown, sort.
  std::string out = "1";
  for (auto& c : columns_) {
    // Only the field name and the caption can hold separators, so only they are escaped. The order
    // of the records is the order of the columns.
    out += ";" + escapeItem(c->FieldName) + "," + escapeItem(c->Title.Caption) + "," + std::to_string(c->Width) + "," +
           (c->Visible() ? "1" : "0") + "," + std::to_string(static_cast<int>(c->Title.Sort));
  }
  return out;
}

void TCoolGrid::LoadState(const std::string& state) {
  auto records = parseState(state);
  // A text that does not begin with the one item 1 is not in this layout and is ignored as a
  // whole.
  if (records.empty() || records[0].size() != 1 || records[0][0] != "1") return;
  // The bracket spares a rebuild of the model for every column shown or moved below.
  BeginLayout();
  int place = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& r = records[i];
    // Incomplete records are skipped, and so are those of columns the grid no longer has; neither
    // takes up a place.
    if (r.size() < 5) continue;
    TColumn* c = nullptr;
    for (auto& col : columns_)
      if (col->FieldName == r[0]) c = col.get();
    if (!c) continue;
    c->Title.Caption = r[1];
    // An unreadable width leaves the present one and a negative one becomes 0: "abc" changes
    // nothing, "-5" gives 0.
    c->Width = std::max(toInt(r[2], c->Width), 0);
    c->SetVisible(r[3] != "0");
    const int sort = toInt(r[4], 0);
    c->Title.Sort = sort == 1 ? sdAscending : sort == 2 ? sdDescending : sdNone;
    // Columns found take the places 0, 1, 2 and so on in the order saved. Columns the state does
    // not know end up behind them.
    MoveColumn(c, place++);
  }
  EndLayout();
  bool sorted = false;
  for (auto& c : columns_) sorted = sorted || c->Title.Sort != sdNone;
  // Done after the bracket, when the model has its columns again. A state without sorted columns
  // leaves the order of the dataset as it is.
  if (sorted) ResortColumns();
}

// ---- editing ------------------------------------------------------------------

std::string TCoolGrid::CellText(int row, TColumn* column) const { return model_->text(row, column); }

// Writes one cell from start to finish: makes its record current, asks for leave, edits, writes
// and posts if the grid does so by itself. Errors are shown here and not thrown; false tells the
// caller that nothing was written.
bool TCoolGrid::SetCellText(int row, TColumn* column, const std::string& text) {
  if (!dataSet_ || !dataSet_->Active() || !column || !model_->editable(column)) return false;
  TStaticSet& ds = *dataSet_;
  if (row < 0 || row >= ds.VisibleCount()) return false;
  try {
    const TRecordBuffer buf = ds.VisibleBuffer(row);
    // Writing happens in the current record only, so the dataset goes to the row first, ending an
    // edit of another record.
    if (ds.CurrentBuffer() != buf) {
      ds.CheckBrowseMode();
      ds.SetCurrentBuffer(buf);
    }
    if (ds.State() == TDataSetState::dsBrowse && !ModifyQuery(2)) return false;
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
    bool handled = false;
    // The handler sees the raw text and may write other fields instead; the column's own field is
    // written only if it does not report the text as handled.
    if (column->OnSetText) column->OnSetText(column, text, handled);
    if (!handled) {
      TField* f = column->Field();
      if (column->Options & coCheckBox) f->SetAsBoolean(text == "1" || SameText(text, "true"));
      else if (text.empty()) f->Clear();
      else f->SetAsString(text);
    }
    if (options_ & cgoAutoPost) ds.Post();
  } catch (const std::exception& e) {
    // Cancelling drops all unposted changes of this record, not only the one that failed.
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    // Shows the old values again in place of what was typed.
    model_->rowsChanged();
    return false;
  }
  model_->rowChanged(row);
  footer_->update();
  return true;
}

// Gives the state as the handler set it, so other values than 0 and 1 can come back. The model
// turns the same state into a drawn box.
int TCoolGrid::CellCheckState(int row, TColumn* column) const {
  if (!dataSet_ || !dataSet_->Active() || !column || row < 0 || row >= dataSet_->VisibleCount()) return 0;
  TReadRecord read(*dataSet_, dataSet_->VisibleBuffer(row));
  int state = 0;
  if (column->OnGetCheckState) {
    column->OnGetCheckState(column, state);
  } else if (TField* f = column->Field()) {
    state = !f->IsNull() && f->AsBoolean() ? 1 : 0;
  }
  return state;
}

bool TCoolGrid::SetCellCheckState(int row, TColumn* column, int state) {
  if (!dataSet_ || !dataSet_->Active() || !column || !model_->editable(column)) return false;
  TStaticSet& ds = *dataSet_;
  if (row < 0 || row >= ds.VisibleCount()) return false;
  try {
    const TRecordBuffer buf = ds.VisibleBuffer(row);
    if (ds.CurrentBuffer() != buf) {
      ds.CheckBrowseMode();
      ds.SetCurrentBuffer(buf);
    }
    if (ds.State() == TDataSetState::dsBrowse && !ModifyQuery(2)) return false;
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
    // A handler replaces the writing of the field completely; only without one does state 1 become
    // true and any other state false.
    if (column->OnSetCheckState) {
      column->OnSetCheckState(column, state);
    } else if (TField* f = column->Field()) {
      f->SetAsBoolean(state == 1);
    }
    // Unlike SetCellText this tests the state first, as the handler may have posted the record
    // already.
    if ((options_ & cgoAutoPost) && ds.State() != TDataSetState::dsBrowse) ds.Post();
  } catch (const std::exception& e) {
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    model_->rowsChanged();
    return false;
  }
  // All rows are read again, so changes a handler makes in other records, such as sub-items, show
  // as well.
  model_->rowsChanged();
  footer_->update();
  return true;
}

void TCoolGrid::ToggleNode(int row, bool expand) {
  if (!dataSet_ || !dataSet_->Active() || row < 0 || row >= dataSet_->VisibleCount()) return;
  TNodeColumn* node = nullptr;
  for (auto& c : columns_)
    if (c->IsNodeColumn()) node = static_cast<TNodeColumn*>(c.get());
  if (!node) return;
  {
    TReadRecord read(*dataSet_, dataSet_->VisibleBuffer(row));
    bool hasChildren = false, expanded = false;
    if (node->OnGetNodeState) node->OnGetNodeState(node, hasChildren, expanded);
    // Nothing to do for a record without children or one already in the state asked for, so the
    // handler hears of real changes only.
    if (!hasChildren || expanded == expand) return;
  }
  // The handler works on the record itself.
  dataSet_->CheckBrowseMode();
  dataSet_->SetCurrentBuffer(dataSet_->VisibleBuffer(row));
  if (node->OnNodeStateChange) node->OnNodeStateChange(node, expand);
  // Opening or closing a node may change the number of records; rowsChanged then resets the model.
  model_->rowsChanged();
}

void TCoolGrid::PostEdit() {
  if (dataSet_ && dataSet_->Active()) dataSet_->CheckBrowseMode();
}

void TCoolGrid::CancelEdit() {
  if (dataSet_ && (dataSet_->State() == TDataSetState::dsEdit || dataSet_->State() == TDataSetState::dsInsert))
    dataSet_->Cancel();
  model_->rowsChanged();
}

// The first handler found is the only one called: the column's own, then the grid's, then the one
// for handbooks.
void TCoolGrid::EditButtonClick(TColumn* column) {
  if (!column) return;
  if (column->OnEditButtonClick) return column->OnEditButtonClick(column);
  if (OnEditButtonClick) return OnEditButtonClick(this, column);
  bool handled = false;
  if (OnHandbookByColumn) OnHandbookByColumn(this, column, handled);
}

// Lines become records and tabs separate cells, beginning at the current cell: "1\t2\n3\t4" fills
// two records in two neighbouring columns. Returns the number of records posted.
int TCoolGrid::PasteText(const std::string& text) {
  if (!dataSet_ || !dataSet_->Active() || readOnly_) return 0;
  TStaticSet& ds = *dataSet_;
  // Line ends of both kinds are accepted. Empty lines at the end are dropped, or the newline that
  // closes a copied text would add an empty record.
  std::vector<std::string> lines = Split(ReplaceAll(text, "\r\n", "\n"), '\n');
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return 0;
  auto cols = ActiveColumns();
  int firstCol = std::max(view_->currentIndex().column(), 0);
  int row = std::max(CurrentRow(), 0);
  // Begin and end are reported in a pair, on the error path as well, so a listener can rely on the
  // second.
  notify(gnPasteBegin);
  ds.SetParam("InPasteMode", "1");
  int written = 0;
  BeginUpdate();
  try {
    ds.CheckBrowseMode();
    for (const std::string& line : lines) {
      // The text may have more lines than there are records left; the surplus is appended.
      if (row < ds.VisibleCount()) {
        ds.SetCurrentBuffer(ds.VisibleBuffer(row));
        ds.Edit();
      } else {
        ds.Append();
      }
      std::vector<std::string> cells = Split(line, '\t');
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t ci = static_cast<std::size_t>(firstCol) + i;
        // Cells past the last visible column are ignored.
        if (ci >= cols.size()) break;
        TColumn* c = cols[ci];
        // A column that cannot be edited still uses up its cell, so the values after it stay in
        // their columns.
        if (!model_->editable(c)) continue;
        bool handled = false;
        if (c->OnSetText) c->OnSetText(c, cells[i], handled);
        if (!handled) {
          if (cells[i].empty()) c->Field()->Clear();
          else c->Field()->SetAsString(cells[i]);
        }
      }
      ds.Post();
      ++written;
      // Asked from the dataset, since posting may move the record in a sorted set. Record numbers
      // start at 1, so number 3 is at once the row index of the fourth record.
      row = ds.RecNo();  // the next row after the one written
    }
  } catch (const std::exception& e) {
    // Only the record that failed is given up. Those posted before stay, and their number is
    // returned.
    if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    ds.SetParam("InPasteMode", "");
    // The bracket ends before the message appears, so the grid behind it shows what was pasted.
    EndUpdate();
    notify(gnPasteEnd);
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    return written;
  }
  ds.SetParam("InPasteMode", "");
  EndUpdate();
  notify(gnPasteEnd);
  return written;
}

int TCoolGrid::PasteFromClipboard() { return PasteText(ss(QGuiApplication::clipboard()->text())); }

// One line per record, cells separated by tabs, each line closed with a newline. PasteText reads
// the same form.
std::string TCoolGrid::CopyText() const {
  std::string out;
  if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return out;
  std::vector<TBookmark> marks = HasSelection() ? SelectedBookmarks() : std::vector<TBookmark>{dataSet_->CurrentBuffer()};
  // The node column holds the tree's data, no value of the record.
  std::vector<TColumn*> cols;
  for (TColumn* c : ActiveColumns())
    if (!(c->Options & coNoCopy) && !c->IsNodeColumn()) cols.push_back(c);
  const auto copy = [&](TBookmark bm) {
    std::vector<std::string> cells;
    // The texts are those on display, column handlers included. They are read from the buffer, so
    // the cursor stays in place.
    for (TColumn* c : cols) cells.push_back(model_->textAt(bm, c));
    out += Join(cells, "\t") + "\n";
    return true;
  };
  for (TBookmark bm : marks) {
    bool shown = false;
    // A mark no longer among the visible records is passed over; reading such a buffer would be of
    // no use.
    for (int r = 0; r < dataSet_->VisibleCount() && !shown; ++r) shown = dataSet_->VisibleBuffer(r) == bm;
    if (!shown) continue;
    // The selection walk's say: a record that stands for others (a group
    // row of a grouping) is copied as the records it stands for.
    if (OnBookmarkProc) {
      bool handled = false;
      OnBookmarkProc(const_cast<TCoolGrid*>(this), bm, copy, handled);
      if (handled) continue;
    }
    copy(bm);
  }
  return out;
}

void TCoolGrid::CopyToClipboard() const { QGuiApplication::clipboard()->setText(qs(CopyText())); }

bool TCoolGrid::handleKey(int key, unsigned shift) {
  if (OnStandardKey) {
    OnStandardKey(this, key, shift);
    // A handler uses up a key by setting it to 0. It may also put another key in its place, and
    // that one is then treated below.
    if (key == 0) return true;
  }
  if ((shift & ssCtrl) && key == 'S') return KeyMission(gkmSave);
  if ((shift & ssCtrl) && key == 'C') return KeyMission(gkmCopy);
  if ((shift & ssCtrl) && key == 'V') return KeyMission(gkmPaste);
  // Only on a node column, so that plus and minus can be typed into cells elsewhere.
  if ((key == '+' || key == '-') && SelectedColumn() && SelectedColumn()->IsNodeColumn())
    return KeyMission(key == '+' ? gkmExpandNode : gkmCollapseNode);
  // Esc belongs to the grid only while a record is being edited; otherwise the table gets it.
  if (key == VK_ESCAPE && dataSet_ && dataSet_->State() != TDataSetState::dsBrowse) return KeyMission(gkmCancelEdit);
  if (key == VK_RETURN && (shift & ssCtrl)) return KeyMission(gkmEditButton);
  return false;
}

bool TCoolGrid::KeyMission(int action) {
  // A handler that returns true has carried out the action, and the built-in one is skipped.
  if (OnKeyMission && OnKeyMission(this, action)) return true;
  switch (action) {
    case gkmSave:
      // With no edit under way there is nothing to save, and false lets the key go on to the
      // table.
      if (!dataSet_ || dataSet_->State() == TDataSetState::dsBrowse) return false;
      dataSet_->Post();
      return true;
    case gkmCopy: CopyToClipboard(); return true;
    case gkmPaste: PasteFromClipboard(); return true;
    case gkmExpandNode:
    case gkmCollapseNode: ToggleNode(CurrentRow(), action == gkmExpandNode); return true;
    case gkmCancelEdit: CancelEdit(); return true;
    case gkmEditButton: EditButtonClick(SelectedColumn()); return true;
    default: return false;
  }
}

// Entry for keys from the view. The order is the handler of all keys, the handler of standard keys
// and then the built-in actions; the first two can end it by setting the key to 0.
bool TCoolGrid::KeyDown(int key, unsigned shift) {
  if (OnKeyDown) {
    OnKeyDown(this, key, shift);
    if (key == 0) return true;
  }
  return handleKey(key, shift);
}

// ---- pictures, drawing and hints of rows ----------------------------------------

void TCoolGrid::SetRecordImages(TImageList* images) {
  recordImages_ = images;
  if (!Updating()) model_->rowsChanged();
}

void TCoolGrid::RecordImageIndexes(int row, std::vector<int>& indexes, std::string& hint) const {
  // Emptied first, so a caller finds no pictures and no hint whenever there is no handler or no
  // such row.
  indexes.clear();
  hint.clear();
  if (!OnGetImageIndex || !dataSet_ || !dataSet_->Active()) return;
  TRecordBuffer b = row >= 0 && row < dataSet_->VisibleCount() ? dataSet_->VisibleBuffer(row) : NoBuffer;
  if (b == NoBuffer) return;
  TReadRecord read(*dataSet_, b);
  // The handler answers through a callback instead of a result; if it calls more than once, the
  // last call stands.
  OnGetImageIndex(const_cast<TCoolGrid*>(this), [&](const std::vector<int>& i, const std::string& h) {
    indexes = i;
    hint = h;
  });
}

TRecordDrawInfo TCoolGrid::RecordDrawInfo(int row) const {
  TRecordDrawInfo info;
  if (!OnDrawRecord || !dataSet_ || !dataSet_->Active()) return info;
  TRecordBuffer b = row >= 0 && row < dataSet_->VisibleCount() ? dataSet_->VisibleBuffer(row) : NoBuffer;
  if (b == NoBuffer) return info;
  // Bit 1 marks the current record and bit 2 a selected one. Both are set beforehand so that the
  // handler can choose colours by them.
  if (row == CurrentRow()) info.State |= 1;
  if (IsBookmarkSelected(b)) info.State |= 2;
  TReadRecord read(*dataSet_, b);
  OnDrawRecord(const_cast<TCoolGrid*>(this), info);
  return info;
}

void TColumn::SetPopupMenu(TPopupMenu* menu) {
  popup_ = menu;
  // A weak token lets the column tell whether the menu still exists, without keeping it alive.
  popupLife_ = menu ? menu->LifeToken() : std::weak_ptr<void>();
}

// Takes a point of the grid and tries the titles first, then the cells. The footer and the area
// beside the columns give null.
TColumn* TCoolGrid::ColumnAt(int x, int y) const {
  const QPoint inView = view_->viewport()->mapFrom(this, QPoint(x, y));
  const QPoint inHeader = view_->horizontalHeader()->mapFrom(this, QPoint(x, y));
  int section = -1;
  if (view_->horizontalHeader()->rect().contains(inHeader))
    section = view_->horizontalHeader()->logicalIndexAt(inHeader);
  else if (view_->viewport()->rect().contains(inView))
    section = view_->columnAt(inView.x());
  return section >= 0 ? model_->column(section) : nullptr;
}

void TCoolGrid::contextMenuEvent(QContextMenuEvent* e) {
  TColumn* column = ColumnAt(e->pos().x(), e->pos().y());
  TPopupMenu* menu = column ? column->PopupMenu() : nullptr;
  if (!menu) {
    // Without a menu of the column the event is left to the parent widget.
    e->ignore();
    return;
  }
  menu->SetPopupComponent(this);
  menu->Popup(e->globalPos().x(), e->globalPos().y());
  e->accept();
}

std::string TCoolGrid::HintAt(int x, int y) {
  std::string hint;
  const QModelIndex at = view_->indexAt(QPoint(x, y));
  // Starts with the cell's own hint, which the handler may replace or clear. The point counts from
  // the cells' viewport, not from the grid's corner.
  if (at.isValid()) hint = ss(model_->data(at, Qt::ToolTipRole).toString());
  if (OnHintShow) OnHintShow(this, x, y, hint);
  return hint;
}

int TCoolGrid::TitleHeight() const { return view_->horizontalHeader()->height(); }

// A fixed height overrides the one reckoned from the title levels; all levels then share what is
// given.
void TCoolGrid::SetTitleHeight(int height) { view_->horizontalHeader()->setFixedHeight(std::max(height, 0)); }

// ---- column filters ---------------------------------------------------------------

std::string TCoolGrid::ColumnFilterText(const TColumn* column) const {
  if (!column || column->Title.Filter.empty() || column->FieldName.empty()) return {};
  const std::string whole = Trim(column->Title.Filter);
  // A filter in brackets is a whole condition and is used as it is. Anything else is taken as a
  // value: for the column ID, "5" gives ID=5, while "(ID>5)" stays unchanged.
  if (whole.size() > 1 && whole.front() == '(' && whole.back() == ')') return whole;
  return column->FieldName + "=" + column->Title.Filter;
}

std::string TCoolGrid::GetColumnsFilter() const {
  std::vector<std::string> parts;
  for (auto& c : columns_)
    if (std::string part = ColumnFilterText(c.get()); !part.empty()) parts.push_back(std::move(part));
  // Every filter has to hold. Columns without one add nothing, so no filters at all give an empty
  // text.
  return Join(parts, " and ");
}

void TCoolGrid::SetColumnFilter(TColumn* column, const std::string& filter) {
  if (!column) return;
  column->Title.Filter = filter;
  UpdateColumnFilter();
}

void TCoolGrid::UpdateColumnFilter() {
  // Only passes the joined filter on; the rows are not filtered here. CloseUpFilter does that
  // itself when there is no handler.
  if (OnFilterByColumns) OnFilterByColumns(this, GetColumnsFilter());
  notify(gnColumnsFilter);
}

// Fills the list of values to choose from by filtering the dataset for a moment, reading the
// column and putting everything back. A handler replaces the whole procedure.
bool TCoolGrid::DropDownFilter(TColumn* column, std::vector<std::string>& list) {
  if (OnDropDownFilter) return OnDropDownFilter(this, column, list);
  TField* field = column ? column->Field() : nullptr;
  if (!field || !dataSet_ || !dataSet_->Active()) return false;
  // The values of the records that the other columns' filters let through.
  TStaticSet& ds = *dataSet_;
  std::vector<std::string> others;
  for (auto& c : columns_)
    if (c.get() != column)
      if (std::string part = ColumnFilterText(c.get()); !part.empty()) others.push_back(std::move(part));
  const std::string savedText = ds.Filter();
  const bool savedFiltered = ds.Filtered();
  // An empty dataset has no position to return to.
  const TBookmark savedPos = ds.IsEmpty() ? NoBuffer : ds.GetBookmark();
  std::vector<std::string> values;
  ds.DisableControls();
  BeginUpdate();
  // Used on success and on failure alike. The filter comes back before the position, because the
  // record may be hidden until then.
  const auto restore = [&] {
    ds.SetFilter(savedText);
    ds.SetFiltered(savedFiltered);
    if (savedPos != NoBuffer && ds.BookmarkValid(savedPos)) ds.GotoBookmark(savedPos);
    ds.EnableControls();
    EndUpdate();
  };
  try {
    ds.SetFilter(Join(others, " and "));
    // The column's own filter is left out on purpose in this list, so the user can go from one
    // value to another without clearing it first.
    ds.SetFiltered(!others.empty());
    for (int r = 0, n = ds.VisibleCount(); r < n; ++r) {
      TReadRecord read(ds, ds.VisibleBuffer(r));
      if (field->IsNull()) continue;
      std::string text = field->AsString();
      if (!text.empty()) values.push_back(std::move(text));
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // Two texts that are numbers compare as numbers, so 9 comes before 10; others compare as text.
  const auto less = [](const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    if (TryTextToFloat(a, x) && TryTextToFloat(b, y)) return x < y;
    return a < b;
  };
  std::sort(values.begin(), values.end(), less);
  // Equal means that neither is less, the same rule as in the sort. Two spellings of one number
  // therefore leave a single line.
  values.erase(std::unique(values.begin(), values.end(),
                           [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); }),
               values.end());
  // The first two lines are commands, not values. CloseUpFilter knows them by their texts, so both
  // places must use the same constants.
  list = {kGridFilterCancelText, kGridFilterCustomText};
  list.insert(list.end(), values.begin(), values.end());
  return true;
}

// Turns the chosen line into a filter of the column. False means that nothing was set: a bad
// index, no field name, or the line for a filter made by hand.
bool TCoolGrid::CloseUpFilter(TColumn* column, std::vector<std::string>& list, int index) {
  if (OnCloseUpFilter) return OnCloseUpFilter(this, column, list, index);
  if (!column || column->FieldName.empty() || index < 0 || index >= static_cast<int>(list.size())) return false;
  const std::string& item = list[static_cast<std::size_t>(index)];
  // Setting a filter up by hand is the caller's dialog.
  if (item == kGridFilterCustomText) return false;
  if (item == kGridFilterCancelText) {
    column->Title.Filter.clear();
    column->Title.Options &= ~ctoFiltered;
  } else {
    TField* f = column->Field();
    const TFieldType type = f ? f->DataType() : TFieldType::ftString;
    const bool number = type == TFieldType::ftInteger || type == TFieldType::ftLargeint ||
                        type == TFieldType::ftFloat || type == TFieldType::ftCurrency;
    double ignored = 0;
    std::string literal;
    // A value goes in bare only if the field is numeric and the text reads as a number. Everything
    // else is quoted.
    if (number && TryTextToFloat(item, ignored)) {
      literal = item;
    } else {
      literal = "'";
      // Quotes inside the value are doubled, or they would end the literal early: it's becomes
      // 'it''s'.
      for (char ch : item) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
      literal += "'";
    }
    // The brackets make ColumnFilterText take this as a whole condition, without putting the field
    // name in front a second time.
    column->Title.Filter = "(" + column->FieldName + "=" + literal + ")";
    column->Title.Options |= ctoFiltered;
  }
  // Without a handler of the columns' filter the grid filters its own rows.
  if (!OnFilterByColumns && dataSet_ && dataSet_->Active()) {
    const std::string filter = GetColumnsFilter();
    // The filters of all columns go in together, so choosing in one column keeps the others in
    // force.
    dataSet_->SetFilter(filter);
    dataSet_->SetFiltered(!filter.empty());
  }
  UpdateColumnFilter();
  return true;
}

// ---- grouping text ------------------------------------------------------------------

std::string TCoolGrid::GroupingText() const {
  std::vector<std::string> names;
  // An entry without a sign has 0 there and gives the bare name; with signs the text reads like
  // "+City,-Date".
  for (auto& g : grouping_) names.push_back((g.Sign ? std::string(1, g.Sign) : std::string()) + g.FieldName);
  return Join(names, ",");
}

void TCoolGrid::SetGroupingText(const std::string& text) {
  grouping_.clear();
  // Reads the form that GroupingText writes: names separated by commas, each with an optional plus
  // or minus in front.
  for (std::string name : Split(text, ',', true, true)) {
    char sign = 0;
    if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
      sign = name[0];
      name.erase(0, 1);
    }
    // A name that no column carries is dropped in silence. The entry takes the column's spelling
    // of the name.
    if (TColumn* c = ColumnByFieldName(name)) grouping_.push_back({c->FieldName, c, sign});
  }
  // Unlike GroupByColumns, this leaves the order of the dataset alone; the handler has to act on
  // the new grouping.
  if (OnGroupByColumns) OnGroupByColumns(this, GroupingText(), SortText());
  notify(gnGroupingSet);
  refresh();
}

// ---------------------------------------------------------------------------
// Navigator

TDBNavigatorEx::TDBNavigatorEx() {
  setFrameShape(QFrame::NoFrame);
  resize(240, 25);
  build();
}

void TDBNavigatorEx::SetVisibleButtons(unsigned bits) {
  visible_ = bits;
  build();
}

void TDBNavigatorEx::SetEnabledButtons(unsigned bits) {
  enabled_ = bits;
  build();
}

void TDBNavigatorEx::SetDisabledButtons(unsigned bits) {
  disabled_ = bits;
  build();
}

// Changes only the mask. The buttons on screen stay as they are, while the setters of whole masks
// build them anew.
void TDBNavigatorEx::SetButtonEnabled(TNavigateBtn button, bool enabled) {
  if (enabled) disabled_ &= ~(1u << button);
  else disabled_ |= 1u << button;
}

void TDBNavigatorEx::RefreshState() {
  // buttons_ holds only the visible buttons, so k moves on only for a set bit. With the first and
  // third buttons visible, the third is buttons_[1].
  std::size_t k = 0;
  for (int i = nbFirst; i <= nbRefresh && k < buttons_.size(); ++i) {
    if (!(visible_ & (1u << i))) continue;
    buttons_[k++]->setEnabled(ButtonEnabled(static_cast<TNavigateBtn>(i)));
  }
}

void TDBNavigatorEx::SetFlat(bool v) {
  flat_ = v;
  build();
}

void TDBNavigatorEx::build() {
  for (QWidget* b : buttons_) delete b;
  buttons_.clear();
  // Both tables are indexed by the button's number, so their ten entries must keep the order of
  // TNavigateBtn from nbFirst to nbRefresh.
  static const char* const glyphs[] = {"|◀", "◀", "▶", "▶|", "+", "−", "✎", "✓", "✕", "↻"};
  static const char* const hints[] = {"Первая", "Предыдущая", "Следующая", "Последняя", "Вставить",
                                      "Удалить", "Изменить", "Сохранить", "Отменить", "Обновить"};
  int x = 0;
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    if (!(visible_ & (1u << i))) continue;
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(glyphs[i]));
    b->setToolTip(QString::fromUtf8(hints[i]));
    b->setAutoRaise(flat_);
    // A button needs its bit in the enabled mask and must not have it in the disabled one.
    b->setEnabled((enabled_ & (1u << i)) && !(disabled_ & (1u << i)));
    b->setGeometry(x, 0, 24, height());
    b->show();
    // Moves on only after a visible button, so hidden ones leave no gap.
    x += 24;
    QObject::connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
    buttons_.push_back(b);
  }
}

void TDBNavigatorEx::BtnClick(TNavigateBtn button) {
  bool handled = false;
  if (OnClick) OnClick(this, button, handled);
  // The handler runs first, even without a dataset, and can take the place of the built-in action.
  if (handled || !dataSet_ || !dataSet_->Active()) return;
  TStaticSet& ds = *dataSet_;
  try {
    switch (button) {
      case nbFirst: ds.First(); break;
      case nbPrior: ds.Prior(); break;
      case nbNext: ds.Next(); break;
      case nbLast: ds.Last(); break;
      case nbInsert: ds.Insert(); break;
      case nbDelete:
        if (ds.IsEmpty()) break;
        // The question is put only when ConfirmDelete is set; otherwise the record is deleted at
        // once.
        if (!ConfirmDelete || Dialogs()->Confirm("Удалить запись?")) ds.Delete();
        break;
      case nbEdit: ds.Edit(); break;
      // Ends an edit the same way as the grid's PostEdit, so a click with no edit under way does
      // not try to post.
      case nbPost: ds.CheckBrowseMode(); break;
      case nbCancel:
        if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
        break;
      case nbRefresh: ds.RefreshView(); break;
    }
  } catch (const std::exception& e) {
    // A failed move, post or delete gives up the pending edit. After a failed insert or edit the
    // state is left as it is.
    if (ds.State() != TDataSetState::dsBrowse && button != nbInsert && button != nbEdit) ds.Cancel();
    MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
  }
}

// ---------------------------------------------------------------------------
// Grid tool button, block tree

TGridToolButton::TGridToolButton() = default;

void TGridToolButton::Clicked() {
  TToolButton::Clicked();
  if (!Grid) return;
  switch (Command) {
    case gcCopy: Grid->CopyToClipboard(); break;
    case gcPaste: Grid->PasteFromClipboard(); break;
    case gcSelectAll: Grid->SelectAll(); break;
    // The button switches between the two views, asking the grid which one is on.
    case gcPlaneView: Grid->PlaneView() ? Grid->ResetPlaneView() : Grid->SetPlaneView(); break;
    case gcInsert:
      if (Grid->DataSet()) Grid->DataSet()->Append();
      break;
    case gcDelete:
      if (Grid->DataSet() && !Grid->DataSet()->IsEmpty()) Grid->DataSet()->Delete();
      break;
    case gcPost: Grid->PostEdit(); break;
    case gcCancel: Grid->CancelEdit(); break;
    case gcBookmarks:
      if (Grid->DataSet() && Grid->DataSet()->Active() && !Grid->DataSet()->IsEmpty()) {
        // Turns the selection of the current record on or off, so records can be marked one by
        // one.
        const TBookmark bm = Grid->DataSet()->GetBookmark();
        Grid->SelectBookmark(bm, !Grid->IsBookmarkSelected(bm));
      }
      break;
    case gcColumns: {
      // Filled anew at each opening, so the menu shows the columns as they are now.
      FillColumnsMenu();
      const QPoint at = mapToGlobal(QPoint(0, height()));
      ColumnsMenu.Popup(at.x(), at.y());
      break;
    }
    // The button stays down while editing is allowed.
    case gcEditing: Grid->SetReadOnly(!Grid->ReadOnly()); SetDown(!Grid->ReadOnly()); break;
    default: break;
  }
}

void TGridToolButton::FillColumnsMenu() {
  ColumnsMenu.Items().Clear();
  if (!Grid) return;
  for (int i = 0; i < Grid->ColumnCount(); ++i) {
    TColumn* column = Grid->Columns(i);
    const std::string field = column->FieldName;
    // Of the hidden columns only those hidden through this menu are listed. One hidden by the
    // program is not offered, so the user cannot bring it up here.
    const bool hiddenHere = std::find(hiddenByMenu_.begin(), hiddenByMenu_.end(), field) != hiddenByMenu_.end();
    if (!column->Visible() && !hiddenHere) continue;
    TMenuItem* item = ColumnsMenu.Items().Add(column->Title.Caption.empty() ? field : column->Title.Caption);
    item->SetChecked(column->Visible());
    TCoolGrid* grid = Grid;
    // The column is looked up by its field name at the click, because it may have been deleted or
    // replaced since the menu was filled.
    item->OnClick = [this, grid, field](TControl*) {
      TColumn* c = grid->ColumnByFieldName(field);
      if (!c) return;
      const bool show = !c->Visible();
      c->SetVisible(show);
      // Once shown again, the column is forgotten here; if the program hides it later, it does not
      // come back into the menu.
      if (show) std::erase(hiddenByMenu_, field);
      else hiddenByMenu_.push_back(field);
      grid->ColumnsChanged();
    };
  }
}

TBlockTree::TBlockTree() {
  QObject::connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { ClickBlock(it); });
}

// Searches depth first, each node before its children, and gives the first with this id, or null
// if there is none.
TTreeView::TTreeNode* TBlockTree::FindBlock(long long id) const {
  std::function<TTreeNode*(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) -> TTreeNode* {
    for (int i = 0; i < it->childCount(); ++i) {
      if (NodeData(it->child(i)) == id) return it->child(i);
      if (TTreeNode* f = walk(it->child(i))) return f;
    }
    return nullptr;
  };
  // The root the tree keeps out of sight is only a starting point; it is not compared itself.
  return walk(invisibleRootItem());
}

namespace {
// The classes of this area that descriptions may name, beside the standard
// ones (a class registered before under the same name stays).
const bool g_gridClasses = [] {
  // Runs when the program's static objects are set up, since the constant needs its value. The
  // value itself carries no meaning.
  auto reg = [](const char* name, TControlCreator c) { ControlClasses::RegisterIfAbsent(name, std::move(c)); };
  reg("TCoolGrid", [] { return static_cast<TControl*>(new TCoolGrid()); });
  reg("TDBNavigatorEx", [] { return static_cast<TControl*>(new TDBNavigatorEx()); });
  reg("TGridToolButton", [] { return static_cast<TControl*>(new TGridToolButton()); });
  reg("TBlockTree", [] { return static_cast<TControl*>(new TBlockTree()); });
  reg("TButtonEdit", [] { return static_cast<TControl*>(new TButtonEdit()); });
  reg("TCheckListBox", [] { return static_cast<TControl*>(new TCheckListBox()); });
  return true;
}();
}  // namespace

}  // namespace vt
