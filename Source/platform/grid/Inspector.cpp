/*
 * Shows a list of property rows as a two-column Qt tree and carries edits back to them. The rows
 * live in a flat list whose Level values give the nesting; Refresh rebuilds the tree from it, and
 * each item keeps a raw pointer to its row. The delegate opens an editor for the value column and
 * commits through CloseUp or SetValue, whose handlers may change or refuse the text before
 * PropertyChanged notifies and rebuilds. BeginUpdate and EndUpdate hold rebuilds back during bulk
 * changes, while filling_ keeps signals raised by a rebuild from being taken as user actions.
 * BindParams fills the rows from a parameter bag and hooks their set events to it.
 */
#include "platform/grid/Inspector.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

#include "platform/controls/Forms.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
QString qsInspector(const std::string& s) { return QString::fromStdString(s); }

// Matching bits are ORed together, so a repeated name changes nothing and the order of names is
// free.
unsigned bitsOf(const std::string& text, const std::vector<std::pair<const char*, unsigned>>& table) {
  unsigned bits = 0;
  for (const std::string& name : Split(text, ',', true, true))
    for (auto& [n, b] : table)
      if (SameText(name, n)) bits |= b;
  return bits;
}

// Item data role holding the row's address as void*. It is set on column 0 only, so readers must
// go through that column.
constexpr int kPropertyRole = Qt::UserRole + 1;
}  // namespace

unsigned EditStyleOfText(const std::string& t) {
  return bitsOf(t, {{"ebsCheck", ebsCheck}, {"ebsPickList", ebsPickList}, {"ebsEllipsis", ebsEllipsis},
                    {"ebsUpDown", ebsUpDown}, {"ebsCheckList", ebsCheckList}, {"ebsAutoSearch", ebsAutoSearch},
                    {"ebsEditList", ebsEditList}, {"ebsCalendar", ebsCalendar}, {"ebsColorBox", ebsColorBox},
                    {"ebsDrawList", ebsDrawList}});
}

// "poLocked,poPickListNames" gives 16 | 4 = 20.
unsigned PropOptionsOfText(const std::string& t) {
  return bitsOf(t, {{"poUseDefault", poUseDefault}, {"poCheckType", poCheckType}, {"poPickListNames", poPickListNames},
                    {"poMarkable", poMarkable}, {"poLocked", poLocked}, {"poAccumulating", poAccumulating}});
}

// ---------------------------------------------------------------------------
// Rows

void TProperty::SetValue(const std::string& v) {
  // The handler works on a copy: if it raises, value_ keeps the old text and PropertyChanged is
  // not reached.
  std::string text = v;
  if (OnSetValue) OnSetValue(this, text);
  value_ = text;
  if (owner_) owner_->PropertyChanged(this);
}

std::string TProperty::GetValue() {
  // OnGetValue gets a copy, so what it changes affects the caller's text and not the stored
  // value_.
  std::string v = value_;
  if (OnGetValue) OnGetValue(this, v);
  return v;
}

std::string TProperty::GetResult() {
  std::string v = value_;
  if (OnGetResult) OnGetResult(this, v);
  return v;
}

int TProperty::GetCheckState() {
  int s = checkState_;
  if (OnGetCheckState) OnGetCheckState(this, s);
  return s;
}

void TProperty::SetCheckState(int s) {
  // Stored before the handler runs, so a handler that reads CheckState already sees the new state.
  checkState_ = s;
  if (OnSetCheckState) OnSetCheckState(this, s);
  if (owner_) owner_->PropertyChanged(this);
}

bool TProperty::GetChecked() {
  bool mark = Checked();
  if (OnGetMark) OnGetMark(this, mark);
  return mark;
}

// Writes checkState_ directly, so OnSetMark is raised here but OnSetCheckState is not.
void TProperty::SetChecked(bool v) {
  if (OnSetMark) OnSetMark(this, v);
  checkState_ = v ? mcsChecked : mcsUnchecked;
  if (owner_) owner_->PropertyChanged(this);
}

void TProperty::ClickButton() {
  if (OnButtonClick) OnButtonClick(this);
  if (owner_) owner_->PropertyChanged(this);
}

void TProperty::Edit() {
  if (OnEdit) OnEdit(this);
}

TPickList* TProperty::DropDown() {
  // The list is refilled at each opening, so items a handler added last time are gone unless
  // OnDropDown adds them again.
  list_.Items = PickNames();
  if (OnDropDown) OnDropDown(this, &list_);
  return &list_;
}

// The index refers to list_ as DropDown last filled it, so DropDown has to come first. OnCloseUp
// is asked before the range check and therefore also sees -1; when it returns true, the value is
// not set here.
bool TProperty::CloseUp(int index) {
  if (OnCloseUp && OnCloseUp(this, &list_, index)) return true;
  if (index < 0 || index >= static_cast<int>(list_.Items.size())) return false;
  // With poPickListNames and the items "Low=1" and "High=2", index 1 gives "High"; the line
  // "High=2" matches it, and the value set is "2".
  std::string v = list_.Items[static_cast<std::size_t>(index)];
  // With poPickListNames the name shown stands for its value.
  if (Options & poPickListNames)
    for (const auto& line : PickItems)
      if (auto eq = line.find('='); eq != std::string::npos && line.substr(0, eq) == v) v = line.substr(eq + 1);
  SetValue(v);
  return false;
}

// Changes the flag and lets Refresh apply it to the tree; OnCollapse is not raised, as it is kept
// for collapsing in the tree itself.
void TProperty::SetCollapsed(bool v) {
  Collapsed = v;
  if (owner_) owner_->Refresh();
}

bool TProperty::HasChildren() const {
  if (Expandable) return true;
  if (!owner_) return false;
  // The list is flat, so a row has children exactly when the row right after it has a higher
  // Level.
  const int i = Index();
  if (i < 0 || i + 1 >= owner_->Properties().Count()) return false;
  return owner_->Properties().Items(i + 1)->Level > Level;
}

void TProperty::SetIndex(int index) {
  if (!owner_) return;
  owner_->Properties().Move(Index(), index);
  owner_->Refresh();
}

int TProperty::Index() const { return owner_ ? owner_->Properties().IndexOf(this) : -1; }

// Gives one name per pick item in the same order, so an index into the names is also an index into
// PickItems. A line without '=' is its own name.
std::vector<std::string> TProperty::PickNames() const {
  if (!(Options & poPickListNames)) return PickItems;
  std::vector<std::string> out;
  for (const auto& line : PickItems) {
    auto eq = line.find('=');
    out.push_back(eq == std::string::npos ? line : line.substr(0, eq));
  }
  return out;
}

TParamsProperty* TProperties::Add() { return Insert(Count()); }

TParamsProperty* TProperties::Insert(int index) {
  // An index out of range is moved to the nearest end. The list owns the new row, and the returned
  // pointer stays good while other rows come and go, since only the unique_ptrs move. The tree
  // does not show the row until the next Refresh.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, maker_ ? maker_(owner_) : std::make_unique<TParamsProperty>(owner_));
  return items_[static_cast<std::size_t>(index)].get();
}

TParamsProperty* TProperties::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EControlError("TProperties", "Items", "index " + std::to_string(index) + " out of bounds");
  return items_[static_cast<std::size_t>(index)].get();
}

// With equal tabs the first row in list order wins.
TParamsProperty* TProperties::FindByTab(const std::string& tab) const {
  for (auto& p : items_)
    if (SameText(p->Tab, tab)) return p.get();
  return nullptr;
}

int TProperties::IndexOf(const TProperty* p) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == p) return static_cast<int>(i);
  return -1;
}

// Frees the row at once, while the tree item still holds its address until the next Refresh. An
// index out of range is ignored, unlike in Items, which raises.
void TProperties::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

void TProperties::Remove(const TProperty* p) { Delete(IndexOf(p)); }

void TProperties::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  // The target is the row's final index, counted after its removal: with A, B, C, moving 0 to 2
  // first leaves B, C and then inserts at 2, giving B, C, A.
  to = std::clamp(to, 0, Count() - 1);
  auto row = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(row));
}

void TProperties::Clear() { items_.clear(); }

// ---------------------------------------------------------------------------
// The editors

class TInspectorDelegate : public QStyledItemDelegate {
 public:
  // The inspector is passed on as the Qt parent, so it frees the delegate.
  explicit TInspectorDelegate(TObjectInspector& insp) : QStyledItemDelegate(&insp), insp_(insp) {}

  static TProperty* propOf(const QModelIndex& index) {
    return static_cast<TProperty*>(index.siblingAtColumn(0).data(kPropertyRole).value<void*>());
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TProperty* p = propOf(index);
    // Returning no editor is how a row refuses editing; the inspector-wide ReadOnly is enforced
    // here, because the item flags do not reflect it.
    if (!p || index.column() != 1 || p->ReadOnly || !p->Enabled || insp_.ReadOnly()) return nullptr;
    // OnEdit runs before the style is examined, so its handler can still change EditStyle or the
    // pick items for this editor. When several styles are set, the pick list comes before the
    // calendar, and both before the plain line.
    p->Edit();
    if (p->EditStyle & ebsPickList) {
      auto* combo = new QComboBox(parent);
      combo->setEditable(!(p->Options & poLocked));
      // The combo is filled in list_ order, which lets setModelData pass a combo index straight to
      // CloseUp.
      for (const auto& n : p->DropDown()->Items) combo->addItem(qsInspector(n));
      return combo;
    }
    if (p->EditStyle & ebsCalendar) {
      auto* d = new QDateEdit(parent);
      d->setCalendarPopup(true);
      // The same date pattern is used to read the value in setEditorData and to write it in
      // setModelData; change all three together.
      d->setDisplayFormat("dd.MM.yyyy");
      return d;
    }
    auto* edit = new QLineEdit(parent);
    if (!p->EditMask.empty()) edit->setInputMask(qsInspector(p->EditMask));
    if (p->EditStyle & ebsEllipsis) {
      QAction* a = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                   QLineEdit::TrailingPosition);
      QObject::connect(a, &QAction::triggered, edit, [p] { p->ClickButton(); });
    }
    (void)option;
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    TProperty* p = propOf(index);
    if (!p) return;
    const QString v = qsInspector(p->GetValue());
    if (auto* c = qobject_cast<QComboBox*>(editor)) c->setCurrentText(v);
    else if (auto* d = qobject_cast<QDateEdit*>(editor)) d->setDate(QDate::fromString(v, "dd.MM.yyyy"));
    else if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(v);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    TProperty* p = propOf(index);
    if (!p) return;
    std::string v;
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
      v = c->currentText().toStdString();
      // Text found in the list goes through CloseUp, so OnCloseUp and the name-to-value step
      // apply; other typed text falls through to SetValue below.
      const int index = c->findText(c->currentText());
      if (index >= 0) {
        // A handler refuses a value by raising. It is caught here and shown as a message so that
        // it does not escape into Qt's event handling.
        try {
          p->CloseUp(index);
        } catch (const std::exception& ex) {
          MessageDlg(ex.what(), TMsgDlgType::Error, mbOK);
        }
        insp_.Refresh();
        return;
      }
    } else if (auto* d = qobject_cast<QDateEdit*>(editor)) {
      v = d->date().toString("dd.MM.yyyy").toStdString();
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
      v = e->text().toStdString();
    }
    try {
      p->SetValue(v);
    } catch (const std::exception& ex) {
      MessageDlg(ex.what(), TMsgDlgType::Error, mbOK);
    }
    // Needed after a refusal too, as SetValue then never reached PropertyChanged; the rebuild
    // shows the stored value again.
    insp_.Refresh();
  }
  // An edit ended with Enter commits with the Enter key (and Shift as it
  // is) seen down by the row's handlers.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
      return QStyledItemDelegate::eventFilter(object, event);
    const bool shift = KeyboardState::ShiftDown(), ctrl = KeyboardState::CtrlDown();
    // The destructor puts the key state back on every way out, exceptions included, so Enter does
    // not stay marked as down after this event.
    struct TRestore {
      bool shift, ctrl;
      ~TRestore() {
        KeyboardState::SetEnter(false);
        KeyboardState::Set(shift, ctrl);
      }
    } restore{shift, ctrl};
    // Shift is taken from the event itself, while Ctrl keeps what KeyboardState already held.
    KeyboardState::Set((key->modifiers() & Qt::ShiftModifier) != 0, ctrl);
    KeyboardState::SetEnter(true);
    return QStyledItemDelegate::eventFilter(object, event);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (insp_.RowHeight() > 0) size.setHeight(insp_.RowHeight());
    return size;
  }

 private:
  TObjectInspector& insp_;
};

// ---------------------------------------------------------------------------
// TObjectInspector

TObjectInspector::TObjectInspector() : properties_(this) {
  resize(220, 200);
  setColumnCount(2);
  setHeaderLabels({"Параметр", "Значение"});
  header()->setStretchLastSection(true);
  setItemDelegate(new TInspectorDelegate(*this));
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setRootIsDecorated(true);
  // itemChanged is also raised by changes made in code and for text changes. The filling_ test
  // drops those of a rebuild, and comparing with the row's state drops those that leave the mark
  // as it was.
  QObject::connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (filling_ || column != 1) return;
    auto* p = static_cast<TProperty*>(item->data(0, kPropertyRole).value<void*>());
    if (!p || !(p->EditStyle & ebsCheck)) return;
    const int state = item->checkState(1) == Qt::Checked ? mcsChecked : mcsUnchecked;
    if (state != p->CheckState()) p->SetCheckState(state);
  });
  // The tree has already folded the item, so only the flag is updated, without a Refresh; the flag
  // lets the next rebuild restore the fold.
  QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    auto* p = static_cast<TProperty*>(item->data(0, kPropertyRole).value<void*>());
    if (!p) return;
    p->Collapsed = true;
    if (p->OnCollapse) p->OnCollapse(p, 2);
  });
  QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (filling_) return;
    if (auto* p = static_cast<TProperty*>(item->data(0, kPropertyRole).value<void*>())) p->Collapsed = false;
  });
  QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (filling_ || !item || !OnSelectProperty) return;
    if (auto* p = static_cast<TProperty*>(item->data(0, kPropertyRole).value<void*>())) OnSelectProperty(this, p);
  });
}

void TObjectInspector::SetRowHeight(int h) {
  rowHeight_ = h;
  // Uniform heights let the tree measure one row for all, which holds only when the height is
  // fixed.
  setUniformRowHeights(h > 0);
  Refresh();
}

int TObjectInspector::ShownRowHeight() const {
  // Measures the first item as laid out; an empty tree falls back on the set height or one
  // estimated from the font.
  if (topLevelItemCount() > 0) return visualItemRect(topLevelItem(0)).height();
  return rowHeight_ > 0 ? rowHeight_ : fontMetrics().height() + 2;
}

void TObjectInspector::FocusEditor(TProperty* p) {
  if (!p) p = Selected();
  if (!p) return;
  setFocus();
  QTreeWidgetItemIterator it(this);
  for (; *it; ++it)
    if ((*it)->data(0, kPropertyRole).value<void*>() == static_cast<void*>(p)) {
      setCurrentItem(*it, 1);
      // The row becomes current in any case; the editor opens only where screens are allowed and
      // the item is editable.
      if (ScreensAllowed() && (*it)->flags() & Qt::ItemIsEditable) editItem(*it, 1);
      return;
    }
}

void TObjectInspector::EndUpdate() {
  // Calls nest: after two BeginUpdate calls only the second EndUpdate rebuilds. A surplus call
  // does not take the count below zero, but still refreshes.
  if (updates_ > 0) --updates_;
  if (updates_ == 0) Refresh();
}

void TObjectInspector::PropertyChanged(TProperty* p) {
  // The notification goes out even between BeginUpdate and EndUpdate; only the rebuild is put off.
  // During a fill the rebuild is skipped, so a value handler that changes a row does not restart
  // it.
  if (OnPropertyChange) OnPropertyChange(this, p);
  if (updates_ == 0 && !filling_) Refresh();
}

void TObjectInspector::Refresh() {
  if (updates_ > 0 || filling_) return;
  filling_ = true;
  // Taken before clear() destroys the items. The row may have been freed meanwhile, so this
  // pointer serves only for comparing addresses.
  TProperty* selected = Selected();
  clear();
  // Slot n holds the last shown row of level n on the current branch; levels that were jumped over
  // stay null.
  std::vector<QTreeWidgetItem*> parents;  // by level
  for (int i = 0; i < properties_.Count(); ++i) {
    TProperty* p = properties_.Items(i);
    if (!p->Visible) continue;
    const int level = std::max(p->Level, 0);
    QTreeWidgetItem* parent = nullptr;
    // Looks for the nearest filled lower level. For levels 0, 2, 1: the second row finds slot 1
    // absent and hangs under the first; the third also hangs under the first, and the resize below
    // then drops the slot of level 2.
    for (int l = std::min(level, static_cast<int>(parents.size())) - 1; l >= 0 && !parent; --l)
      parent = parents[static_cast<std::size_t>(l)];
    // The constructor attaches the item to its parent or the tree, which then owns it.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, qsInspector(p->Name.empty() ? p->Tab : p->Name));
    item->setData(0, kPropertyRole, QVariant::fromValue(static_cast<void*>(p)));
    // The reverse of the CloseUp step: with the item "Low=1" a stored "1" is shown as "Low".
    std::string shown = p->GetValue();
    if ((p->Options & poPickListNames) && (p->EditStyle & ebsPickList))
      for (const auto& line : p->PickItems)
        if (auto eq = line.find('='); eq != std::string::npos && line.substr(eq + 1) == shown)
          shown = line.substr(0, eq);
    item->setText(1, qsInspector(shown));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!p->ReadOnly && p->Enabled) flags |= Qt::ItemIsEditable;
    if (p->EditStyle & ebsCheck) {
      flags |= Qt::ItemIsUserCheckable;
      // Qt has three check states, so the arrows, bullet and other marks all appear as partially
      // checked.
      item->setCheckState(1, p->CheckState() == mcsChecked ? Qt::Checked
                             : p->CheckState() == mcsUnchecked ? Qt::Unchecked
                                                               : Qt::PartiallyChecked);
    }
    if (!p->Enabled) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    if (p->NameFontStyle) {
      QFont f = font();
      f.setBold(p->NameFontStyle & fsBold);
      f.setItalic(p->NameFontStyle & fsItalic);
      f.setUnderline(p->NameFontStyle & fsUnderline);
      item->setFont(0, f);
    }
    // The lowest byte is red, the next green, the third blue: 0x0000FF gives pure red. Negative
    // colours leave the default.
    if (p->NameColor != clDefault && p->NameColor >= 0)
      item->setForeground(0, QColor(p->NameColor & 0xFF, (p->NameColor >> 8) & 0xFF, (p->NameColor >> 16) & 0xFF));
    // Forces the expand mark even when no child item exists, as for Expandable rows.
    if (p->HasChildren()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    parents.resize(static_cast<std::size_t>(level) + 1, nullptr);
    parents[static_cast<std::size_t>(level)] = item;
  }
  // Expansion follows the rows' collapsed flags.
  std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* it) {
    for (int i = 0; i < it->childCount(); ++i) expand(it->child(i));
    if (auto* p = static_cast<TProperty*>(it->data(0, kPropertyRole).value<void*>())) it->setExpanded(!p->Collapsed);
  };
  // Done after all rows are in place and with filling_ still set, so the expand and collapse
  // handlers stay quiet.
  for (int i = 0; i < topLevelItemCount(); ++i) expand(topLevelItem(i));
  filling_ = false;
  // Runs with filling_ already off, so OnSelectProperty can fire again for the same row after a
  // rebuild.
  if (selected) SetSelected(selected);
  fitNames();
}

void TObjectInspector::resizeEvent(QResizeEvent* e) {
  TControlT<QTreeWidget>::resizeEvent(e);
  fitNames();
}

void TObjectInspector::fitNames() {
  if (splitSet_) return;
  // The column only ever widens here. In a control 300 wide with a column of 100 the limit is 180:
  // names needing 150 get 150, names needing 210 get 180.
  const int limit = std::max(columnWidth(0), width() * 3 / 5);
  int wanted = 0;
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    int depth = 1;
    for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
    const int text = QFontMetrics((*it)->font(0)).horizontalAdvance((*it)->text(0));
    // A name 60 wide at depth 2 with an indentation of 20 needs 2 * 20 + 60 + 12 = 112.
    wanted = std::max(wanted, depth * indentation() + text + 12);
  }
  if (wanted > columnWidth(0)) setColumnWidth(0, std::min(wanted, limit));
}

TProperty* TObjectInspector::Selected() const {
  QTreeWidgetItem* it = currentItem();
  return it ? static_cast<TProperty*>(it->data(0, kPropertyRole).value<void*>()) : nullptr;
}

// A row without an item in the tree, such as a hidden one, leaves the selection as it was.
void TObjectInspector::SetSelected(TProperty* p) {
  QTreeWidgetItemIterator it(this);
  for (; *it; ++it)
    if ((*it)->data(0, kPropertyRole).value<void*>() == static_cast<void*>(p)) {
      setCurrentItem(*it);
      return;
    }
}

// ---------------------------------------------------------------------------
// TParamsObjectInspector

void TParamsObjectInspector::BindParams(const Ptr<IParamValues>& params) {
  params_ = params;
  // Holds the rebuild back until the new rows are complete; null params simply leave the list
  // empty.
  BeginUpdate();
  Properties().Clear();
  if (params) {
    for (const std::string& name : params->GetNames()) {
      TParamsProperty* p = Properties().Add();
      p->Tab = name;
      p->Name = name;
      const Variant v = params->Get_Value(name);
      if (v.type() == VarType::Boolean) {
        p->EditStyle = ebsCheck;
        p->SetValueText("");
        // The set handlers are attached further down, after the initial values, so loading does
        // not write back into the bag. OnPropertyChange is still raised for this call.
        p->SetCheckState(v.AsBool() ? mcsChecked : mcsUnchecked);
      } else {
        p->SetValueText(v.IsClear() ? std::string() : v.AsString());
      }
      Ptr<IParamValues> bag = params;
      // The handlers hold their own copies of the bag pointer and the name, because they run long
      // after this loop has ended.
      p->OnSetValue = [bag, name](TProperty*, const std::string& text) { bag->SetAsString(name, text); };
      p->OnSetCheckState = [bag, name](TProperty*, int s) { bag->SetAsBoolean(name, s == mcsChecked); };
    }
  }
  EndUpdate();
}

TParamsObjectInspectorEx::TParamsObjectInspectorEx() {
  // The maker affects only rows created from now on, so it is set here, before any row is added.
  Properties().SetRowMaker([](TObjectInspector* owner) { return std::make_unique<TParamsPropertyEx>(owner); });
  if (RowHeight() <= 0) SetRowHeight(18);
}

namespace {
// The variable exists only so that its initializer runs at static initialization and registers
// both classes by name.
const bool g_inspectorClasses = [] {
  ControlClasses::RegisterIfAbsent("TParamsObjectInspector",
                                   [] { return static_cast<TControl*>(new TParamsObjectInspector()); });
  ControlClasses::RegisterIfAbsent("TParamsObjectInspectorEx",
                                   [] { return static_cast<TControl*>(new TParamsObjectInspectorEx()); });
  return true;
}();
}  // namespace

}  // namespace vt
