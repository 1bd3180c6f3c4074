/*
 * Implements a set of standard controls on Qt widgets, from panels, labels, buttons, edits and
 * lists to bars, tabs, trees, image lists and menus. Constructors give default sizes and route Qt
 * signals to the base class's Click or Changed, or to an event handler. Setters store a value,
 * then repaint if the look changes or call Realign if the children's places depend on it.
 * Containers report their inner room in ClientRect and place children in ArrangeChildren; some
 * grow to fit their rows and then ask the parent for a new layout. Where a handler may refuse a
 * change, it gets a flag that starts as true.
 */
#include "platform/controls/StdCtrls.h"

#include <atomic>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// Strings outside Qt are UTF-8; fromStdString and toStdString convert on that assumption.
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }
// "&File" -> "File" for comparisons.
std::string plain(const std::string& s) { return ReplaceAll(s, "&", ""); }

// Draws one ring per pixel of width and shrinks the rectangle by 1 after each. Light on the top
// and left with dark on the bottom and right looks raised; swapping the two colours makes the same
// rings look sunken.
void drawBevel(QPainter& p, QRect r, TBevelCut cut, int width) {
  if (cut == bvNone || cut == bvSpace) return;
  QColor light = QApplication::palette().color(QPalette::Light);
  QColor dark = QApplication::palette().color(QPalette::Dark);
  if (cut == bvLowered) std::swap(light, dark);
  for (int i = 0; i < width; ++i) {
    p.setPen(light);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(dark);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Panels and groups

TPanel::TPanel() {
  setFrameShape(QFrame::NoFrame);
  resize(185, 41);
}

// A bevel takes room from the client area, so the children are placed anew besides the repaint;
// the other bevel and border setters do the same.
void TPanel::SetBevelOuter(TBevelCut b) {
  outer_ = b;
  Realign();
  update();
}
void TPanel::SetBevelInner(TBevelCut b) {
  inner_ = b;
  Realign();
  update();
}
void TPanel::SetBevelWidth(int w) {
  bevelWidth_ = std::max(w, 1);
  Realign();
  update();
}
void TPanel::SetBorderWidth(int w) {
  borderWidth_ = std::max(w, 0);
  Realign();
  update();
}
void TPanel::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  update();
}

// A visible bevel counts once for the outer and once for the inner edge. Border 2 with two bevels
// of width 1 gives an inset of 4, so a panel of 185 by 41 leaves 177 by 33. A panel smaller than
// its insets gives 0, not a negative size.
TBounds TPanel::ClientRect() const {
  int inset = borderWidth_;
  if (outer_ != bvNone) inset += bevelWidth_;
  if (inner_ != bvNone) inset += bevelWidth_;
  return {inset, inset, std::max(width() - 2 * inset, 0), std::max(height() - 2 * inset, 0)};
}

// The order from outside in is outer bevel, border, inner bevel, the same sum that ClientRect
// uses; a change here must be made there too. The caption is centred on the whole panel and drawn
// last.
void TPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  QRect r = rect();
  drawBevel(p, r, outer_, bevelWidth_);
  if (outer_ != bvNone) r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
  r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  drawBevel(p, r, inner_, bevelWidth_);
  if (!Caption().empty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, qs(Caption()));
  }
}

TScrollBox::TScrollBox() { setFrameShape(QFrame::StyledPanel); }

TControlBar::TControlBar() {
  setFrameShape(QFrame::StyledPanel);
  resize(100, 50);
}

void TControlBar::ArrangeChildren(const TBounds& client) {
  // Controls in rows of the bar's height; a control too wide for the row
  // starts the next one.
  int x = client.Left + 2, y = client.Top + 2, rowH = 0;
  for (TControl* c : ChildControls()) {
    if (!c->Visible()) continue;
    // The first control of a row is placed even if it is too wide, so no row stays empty. With a
    // client of width 100 and controls of 60 and 50, the second would start at 64 and end at 114,
    // so it moves down by the tallest height so far plus 2.
    if (x > client.Left + 2 && x + c->Width() > client.Left + client.Width) {
      x = client.Left + 2;
      y += rowH + 2;
      rowH = 0;
    }
    c->Widget()->move(x, y);
    x += c->Width() + 2;
    rowH = std::max(rowH, c->Height());
  }
}

void TGroupBox::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setTitle(qs(text));
}

// The title takes the height of a line of text plus 2 from the top; the other sides lose 2 each.
TBounds TGroupBox::ClientRect() const {
  const int top = fontMetrics().height() + 2;
  return {2, top, std::max(width() - 4, 0), std::max(height() - top - 2, 0)};
}

// The old buttons are freed and new ones made, so a choice made before is lost and ItemIndex
// answers -1 afterwards.
void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  for (TControl* b : buttons_) FreeControl(b);
  buttons_.clear();
  items_ = items;
  for (const auto& it : items_) buttons_.push_back(MakeItem(it));
  Realign();
}

TControl* TRadioGroup::MakeItem(const std::string& text) {
  auto* b = new TRadioButton();
  b->SetCaption(text);
  b->SetParent(this);
  // A radio button reports a click when it goes on, not when it goes off, so a switch between two
  // items gives one Changed.
  b->OnClick = [this](TControl*) { Changed(); };
  return b;
}

int TRadioGroup::ItemIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (auto r = dynamic_cast<TRadioButton*>(buttons_[i]); r && r->Checked()) return static_cast<int>(i);
  return -1;
}

// The choice goes through the buttons' own toggled signal, so setting a new index from code fires
// Changed just as a click does.
void TRadioGroup::SetItemIndex(int index) {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (auto r = dynamic_cast<TRadioButton*>(buttons_[i])) r->SetChecked(static_cast<int>(i) == index);
}

void TRadioGroup::SetColumns(int c) {
  columns_ = std::max(c, 1);
  Realign();
}

// Items run down the columns, not across. Seven items in 3 columns need (7 + 2) / 3 = 3 rows, and
// item 4 lands in column 1, row 1. A button is at least 17 high, so in a group that is too low the
// last ones reach past the bottom. Without items the base class's layout applies.
void TRadioGroup::ArrangeChildren(const TBounds& client) {
  if (buttons_.empty()) return TWinControl::ArrangeChildren(client);
  const int cols = columns_;
  const int rows = (static_cast<int>(buttons_.size()) + cols - 1) / cols;
  const int w = client.Width / cols, h = rows > 0 ? client.Height / rows : 0;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
    buttons_[i]->Widget()->setGeometry(client.Left + col * w + 6, client.Top + row * h, w - 8, std::max(h, 17));
  }
}

TControl* TCheckGroup::MakeItem(const std::string& text) {
  auto* b = new TCheckBox();
  b->SetCaption(text);
  b->SetParent(this);
  // A check box reports both directions, so Changed fires on checking as well as unchecking.
  b->OnClick = [this](TControl*) { Changed(); };
  return b;
}
// The static cast relies on buttons_ holding nothing but what this class's MakeItem created. An
// index outside the list reads as unchecked, and SetChecked ignores it.
bool TCheckGroup::Checked(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return false;
  return static_cast<TCheckBox*>(buttons_[static_cast<std::size_t>(index)])->Checked();
}
void TCheckGroup::SetChecked(int index, bool v) {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
  static_cast<TCheckBox*>(buttons_[static_cast<std::size_t>(index)])->SetChecked(v);
}

// ---------------------------------------------------------------------------
// Labels, images

TLabel::TLabel() {
  setFocusPolicy(Qt::NoFocus);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  resize(40, 16);
}
// The stored caption keeps its "&", while the text shown goes without it.
void TLabel::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(plain(text)));
  fit();
}
void TLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  fit();
}
// A docked label gets its size from the layout, so it fits itself to the text only when it has no
// alignment.
void TLabel::fit() {
  if (!autoSize_ || Align() != alNone) return;
  QSize s = sizeHint();
  resize(s.width(), s.height());
}

// The picture is loaded into a temporary first, so a file that cannot be read leaves the present
// one in place.
bool TImage::LoadFromFile(const std::string& path) {
  QPixmap pm;
  if (!pm.load(qs(path))) return false;
  setPixmap(pm);
  return true;
}

// ---------------------------------------------------------------------------
// Buttons

TButton::TButton() {
  resize(75, 25);
  // The click handler runs before the modal result is read, so it can still change the result or
  // set it to 0 to keep the form from getting one.
  QObject::connect(this, &QPushButton::clicked, this, [this] {
    TControl::Click();
    if (modalResult_ != 0)
      if (TCustomForm* f = GetParentForm()) f->SetModalResult(modalResult_);
  });
}
void TButton::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(text));
}
// Goes through Qt's own click, so code takes the same path as the user, including the modal
// result, and a disabled button does nothing.
void TButton::Click() { click(); }

TSpeedButton::TSpeedButton() {
  setFocusPolicy(Qt::NoFocus);
  resize(23, 22);
  QObject::connect(this, &QToolButton::clicked, this, [this] { TControl::Click(); });
}
void TSpeedButton::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(text));
}
// Group 0 means a plain push button; any other number makes it able to stay down.
void TSpeedButton::SetGroupIndex(int g) {
  groupIndex_ = g;
  setCheckable(g != 0);
}
// Raises the other buttons of the same group by hand, and looks for them among the children of the
// same parent, so equal numbers under different parents do not affect each other. Releasing a
// button leaves the rest as they are.
void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) return;
  setChecked(v);
  if (v)
    if (TWinControl* p = Parent())
      for (TControl* c : p->ChildControls())
        if (auto sb = dynamic_cast<TSpeedButton*>(c); sb && sb != this && sb->groupIndex_ == groupIndex_)
          sb->setChecked(false);
}
// Calls the base class directly instead of Qt's click, so the clicked signal is not sent and the
// handler runs once.
void TSpeedButton::Click() {
  if (groupIndex_ != 0) SetDown(true);
  TControl::Click();
}

TCheckBox::TCheckBox() {
  resize(97, 17);
  // Fires for changes from code too, but not when the state stays the same. The base class must be
  // named here: TCheckBox::Click toggles the box, which would lead back to this signal.
  QObject::connect(this, &QCheckBox::stateChanged, this, [this](int) { TControl::Click(); });
}
void TCheckBox::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(text));
}
void TCheckBox::SetChecked(bool v) { setCheckState(v ? Qt::Checked : Qt::Unchecked); }
TCheckBoxState TCheckBox::State() const {
  switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}
// After cbGrayed the box stays a three-state one, so the user's clicks pass through grey from then
// on.
void TCheckBox::SetState(TCheckBoxState s) {
  if (s == cbGrayed) setTristate(true);
  setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}
void TCheckBox::Click() { SetChecked(!Checked()); }

TRadioButton::TRadioButton() {
  resize(113, 17);
  // When one button of a set goes on, another goes off; ignoring the latter gives one Click for
  // one choice.
  QObject::connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) TControl::Click();
  });
}
void TRadioButton::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(text));
}
void TRadioButton::SetChecked(bool v) { setChecked(v); }
// Checking a button that is already checked changes nothing, so no click is reported for it.
void TRadioButton::Click() { setChecked(true); }

// ---------------------------------------------------------------------------
// Scroll bar, splitter

TScrollBar::TScrollBar() : TControlT<QScrollBar>(Qt::Horizontal) {
  resize(121, 17);
  setRange(0, 100);
  QObject::connect(this, &QScrollBar::valueChanged, this, [this](int) { Changed(); });
}
// The range must come first, because Qt cuts the value to the present range: position 150 set
// while the range is still 0 to 100 would end as 100.
void TScrollBar::SetParams(int position, int min, int max) {
  setRange(min, max);
  setValue(position);
}

TSplitter::TSplitter() {
  resize(3, 100);
  setFocusPolicy(Qt::NoFocus);
  SetAlign(alLeft);
}

// Finds the visible sibling with the same alignment whose edge touches the splitter exactly. For
// alLeft a control at 0 with width 150 matches a splitter at 150; a gap of one pixel means no
// match, and MoveBy then does nothing.
TControl* TSplitter::ResizedControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  const TBounds me = Bounds();
  for (TControl* c : p->ChildControls()) {
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    const TBounds b = c->Bounds();
    switch (Align()) {
      case alLeft:
        if (b.Left + b.Width == me.Left) return c;
        break;
      case alRight:
        if (b.Left == me.Left + me.Width) return c;
        break;
      case alTop:
        if (b.Top + b.Height == me.Top) return c;
        break;
      case alBottom:
        if (b.Top == me.Top + me.Height) return c;
        break;
      default: break;
    }
  }
  return nullptr;
}

void TSplitter::MoveBy(int delta) {
  TControl* c = ResizedControl();
  if (!c || delta == 0) return;
  TBounds b = c->Bounds();
  switch (Align()) {
    // With a width of 40, a delta of -30 and a minimum of 30 the result is 30 and not 10.
    case alLeft: b.Width = std::max(b.Width + delta, minSize_); break;
    case alRight: b.Width = std::max(b.Width - delta, minSize_); b.Left = b.Left + delta; break;
    case alTop: b.Height = std::max(b.Height + delta, minSize_); break;
    case alBottom: b.Height = std::max(b.Height - delta, minSize_); b.Top = b.Top + delta; break;
    default: return;
  }
  c->SetBounds(b);
  // The splitter keeps its place beside the control it resized.
  TBounds me = Bounds();
  if (Align() == alLeft) me.Left = b.Left + b.Width - 1;
  if (Align() == alTop) me.Top = b.Top + b.Height - 1;
  Widget()->move(me.Left, me.Top);
  // The controls docked after the splitter get their new room from this layout; OnMoved comes
  // after it, so a handler sees the finished places.
  if (TWinControl* p = Parent()) p->Realign();
  if (OnMoved) OnMoved(this);
}

// Screen coordinates are used because the splitter moves under the pointer during the drag, which
// would shift widget coordinates along with it.
void TSplitter::mousePressEvent(QMouseEvent* e) {
  const bool horizontal = Align() == alLeft || Align() == alRight;
  dragFrom_ = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
}
// The controls are resized live, on each move. The reference point follows the pointer, so MoveBy
// gets the distance since the last event and not since the press. A negative value means that no
// drag runs.
void TSplitter::mouseMoveEvent(QMouseEvent* e) {
  if (dragFrom_ < 0) return;
  const bool horizontal = Align() == alLeft || Align() == alRight;
  const int now = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
  MoveBy(now - dragFrom_);
  dragFrom_ = now;
}
void TSplitter::mouseReleaseEvent(QMouseEvent*) { dragFrom_ = -1; }
void TSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
}

// ---------------------------------------------------------------------------
// Edits

TEdit::TEdit() {
  resize(121, 21);
  QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString&) { Changed(); });
}
// The caption of an edit is its text; reading it from Qt avoids a second copy that typing would
// make stale.
std::string TEdit::Caption() const { return ss(text()); }
void TEdit::SetCaption(const std::string& text) { setText(qs(text)); }
// The character itself is not handed to Qt: any value other than 0 turns on Qt's own masking, and
// 0 shows the text again.
void TEdit::SetPasswordChar(char32_t c) {
  passwordChar_ = c;
  setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

TButtonEdit::TButtonEdit() {
  // The actions are made once, hidden, and updateButtons shows those the style bits ask for, so a
  // change of style creates nothing new.
  auto add = [this](QStyle::StandardPixmap pixmap, const char* text) {
    QAction* a = addAction(style()->standardIcon(pixmap), QLineEdit::TrailingPosition);
    a->setText(text);
    a->setVisible(false);
    return a;
  };
  check_ = add(QStyle::SP_DialogApplyButton, "v");
  check_->setCheckable(true);
  up_ = add(QStyle::SP_ArrowUp, "+");
  down_ = add(QStyle::SP_ArrowDown, "-");
  calendar_ = add(QStyle::SP_FileDialogInfoView, "#");
  drop_ = add(QStyle::SP_TitleBarUnshadeButton, "v");
  button_ = add(QStyle::SP_FileDialogDetailedView, "...");
  QObject::connect(button_, &QAction::triggered, this, [this] { ClickButton(); });
  // The same button opens and closes the list; closing this way passes on the current row as the
  // choice.
  QObject::connect(drop_, &QAction::triggered, this, [this] {
    if (DroppedDown()) CloseUp(list_->currentRow());
    else DropDown();
  });
  updateButtons();
}

void TButtonEdit::SetEditStyle(unsigned style) {
  editStyle_ = style;
  updateButtons();
}

void TButtonEdit::updateButtons() {
  check_->setVisible(editStyle_ & ebsCheck);
  up_->setVisible(editStyle_ & ebsUpDown);
  down_->setVisible(editStyle_ & ebsUpDown);
  calendar_->setVisible(editStyle_ & ebsCalendar);
  drop_->setVisible(editStyle_ & (ebsPickList | ebsCheckList));
  button_->setVisible(editStyle_ & ebsEllipsis);
}

// The list is made on first use. As a popup it is a window of its own, yet still a child of the
// edit, so Qt deletes it with the edit.
TCheckListBox* TButtonEdit::CheckList() {
  if (!list_) {
    auto* list = new TCheckListBox();
    list->setParent(this, Qt::Popup);
    list_ = list;
    QObject::connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
      // DropDown sets check marks while it fills the list, and Qt reports those like clicks;
      // filling_ keeps them from reaching OnSetCheckState.
      if (filling_ || !list_ || !(editStyle_ & ebsCheckList)) return;
      const int state = item->checkState() == Qt::Checked ? cbChecked : cbUnchecked;
      if (OnSetCheckState) OnSetCheckState(this, static_cast<TCheckListBox*>(list_.data()), list_->row(item), state);
    });
    // In a check list, activating a row leaves the list open, so that several rows can be marked
    // in one go.
    QObject::connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      if (list_ && !(editStyle_ & ebsCheckList)) CloseUp(list_->row(item));
    });
  }
  return static_cast<TCheckListBox*>(list_.data());
}

// The list is rebuilt from Items on each opening, so changes to Items show up next time and marks
// must come from OnGetCheckState. Without that handler the rows start unchecked.
void TButtonEdit::DropDown() {
  TCheckListBox* list = CheckList();
  const bool checks = editStyle_ & ebsCheckList;
  filling_ = true;
  list->clear();
  for (const std::string& item : Items) {
    auto* it = new QListWidgetItem(qs(item));
    if (checks) it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    list->addItem(it);
  }
  if (checks)
    for (int i = 0; i < list->count(); ++i) {
      int state = cbUnchecked;
      if (OnGetCheckState) OnGetCheckState(this, list, i, state);
      list->item(i)->setCheckState(state == cbChecked ? Qt::Checked
                                   : state == cbUnchecked ? Qt::Unchecked
                                                          : Qt::PartiallyChecked);
    }
  filling_ = false;
  // Room for 1 to 10 rows of 18 pixels plus 4: 3 items give 58, 25 items give 184. The width is
  // that of the edit, but at least 80.
  list->resize(std::max(width(), 80), std::min(std::max(1, list->count()), 10) * 18 + 4);
  list->move(mapToGlobal(QPoint(0, height())));
  // Where windows are not allowed, the list is still filled and can be read and closed by code.
  if (ScreensAllowed()) list->show();
}

bool TButtonEdit::DroppedDown() const { return list_ && list_->isVisible(); }

// A handler that answers true has dealt with the choice itself, and the text is left alone.
// Otherwise the chosen item becomes the text, except in a check list or for an index outside
// Items, such as -1 when no row is current.
bool TButtonEdit::CloseUp(int index) {
  TCheckListBox* list = CheckList();
  list->hide();
  const bool handled = OnCloseUp ? OnCloseUp(this, list, index) : false;
  if (!handled && !(editStyle_ & ebsCheckList) && index >= 0 && index < static_cast<int>(Items.size()))
    SetCaption(Items[static_cast<std::size_t>(index)]);
  return handled;
}

// Runs without filling_, so in a check list a real change reaches OnSetCheckState like a click
// would.
void TButtonEdit::SetItemChecked(int index, bool checked) {
  TCheckListBox* list = CheckList();
  if (QListWidgetItem* it = list->item(index)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TMemo::TMemo() {
  resize(185, 89);
  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
}
std::string TMemo::Caption() const { return ss(toPlainText()); }
void TMemo::SetCaption(const std::string& text) { setPlainText(qs(text)); }
std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  const QString t = toPlainText();
  // Splitting an empty text would give one empty line; an empty memo has none. A text that ends in
  // a line break does give a last empty line.
  if (t.isEmpty()) return out;
  for (const QString& l : t.split('\n')) out.push_back(ss(l));
  return out;
}
void TMemo::SetLines(const std::vector<std::string>& lines) { setPlainText(qs(Join(lines, "\n"))); }
void TMemo::AddLine(const std::string& line) { appendPlainText(qs(line)); }

// ---------------------------------------------------------------------------
// Lists

TListBox::TListBox() {
  resize(121, 97);
  // A change of the current row counts as the click, so the arrow keys fire it as well, while a
  // click on the row that is already current does not.
  QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int) { TControl::Click(); });
}
std::vector<std::string> TListBox::Items() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(ss(item(i)->text()));
  return out;
}
void TListBox::SetItems(const std::vector<std::string>& items) {
  clear();
  for (const auto& s : items) addItem(qs(s));
}
int TListBox::AddItem(const std::string& text) {
  addItem(qs(text));
  return count() - 1;
}
// Qt answers null for an index outside the list, which becomes an empty text here.
std::string TListBox::Item(int index) const {
  auto* it = item(index);
  return it ? ss(it->text()) : std::string();
}
void TListBox::SetMultiSelect(bool v) {
  setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
bool TListBox::Selected(int index) const {
  auto* it = item(index);
  return it && it->isSelected();
}
void TListBox::SetSelected(int index, bool v) {
  if (auto* it = item(index)) it->setSelected(v);
}

TCheckListBox::TCheckListBox() {
  // Qt sends this signal for a change of an item's text or flags too, not just of its check mark.
  QObject::connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (OnClickCheck) OnClickCheck(this);
  });
}
// Flags and state are set before the item joins the list; on an item already in it they would fire
// OnClickCheck.
int TCheckListBox::AddCheckItem(const std::string& text, bool checked) {
  auto* it = new QListWidgetItem(qs(text));
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  addItem(it);
  return count() - 1;
}
bool TCheckListBox::Checked(int index) const {
  auto* it = item(index);
  return it && it->checkState() == Qt::Checked;
}
void TCheckListBox::SetChecked(int index, bool v) {
  if (auto* it = item(index)) {
    // Setting the flags reports a change of its own: only when missing.
    if (!(it->flags() & Qt::ItemIsUserCheckable)) it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(v ? Qt::Checked : Qt::Unchecked);
  }
}

TComboBox::TComboBox() {
  resize(145, 21);
  setEditable(true);
  // A pick from the list arrives through activated, which Qt sends for the user's choice and not
  // for a change made by code.
  QObject::connect(this, &QComboBox::activated, this, [this](int) { Changed(); });
  // Text put in by code also changes the edit; asking for the focus limits Changed to what is
  // typed there.
  QObject::connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
    if (lineEdit() && lineEdit()->hasFocus()) Changed();
  });
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this](int) { showTextStart(); });
}
void TComboBox::showTextStart() {
  // A text put in from outside is shown from its first letter (the edit
  // would show its end, where the cursor stands); what the user types stays
  // where he types it.
  if (QLineEdit* e = lineEdit(); e && !e->hasFocus()) e->setCursorPosition(0);
}
std::string TComboBox::Caption() const { return ss(currentText()); }
// A combo box without an edit can show nothing but its items: a text that is not among them gives
// index -1, which means no choice.
void TComboBox::SetCaption(const std::string& text) {
  if (isEditable()) setEditText(qs(text));
  else setCurrentIndex(findText(qs(text)));
  showTextStart();
}
void TComboBox::SetStyle(TComboBoxStyle s) {
  setEditable(s != csDropDownList);
  showTextStart();
}
std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(ss(itemText(i)));
  return out;
}
void TComboBox::SetItems(const std::vector<std::string>& items) {
  clear();
  for (const auto& s : items) addItem(qs(s));
  // Qt selects the first item added to an empty combo box; this undoes it, so new items start
  // without a choice.
  setCurrentIndex(-1);
}
int TComboBox::AddItem(const std::string& text) {
  addItem(qs(text));
  return count() - 1;
}
// The handler runs before the list opens, so it can still fill in the items that will be shown.
void TComboBox::showPopup() {
  if (OnDropDown) OnDropDown(this);
  QComboBox::showPopup();
}
void TComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (OnCloseUp) OnCloseUp(this);
}
int TImageComboBox::AddImageItem(const std::string& text, const QIcon& icon) {
  addItem(icon, qs(text));
  return count() - 1;
}

// ---------------------------------------------------------------------------
// Bars

TToolBar::TToolBar() {
  setFrameShape(QFrame::NoFrame);
  resize(150, 29);
  SetAlign(alTop);
}
// Button sizes are applied by ArrangeChildren, so storing them needs a new layout to take effect.
void TToolBar::SetButtonSize(int width, int height) {
  buttonWidth_ = width;
  buttonHeight_ = height;
  Realign();
}
void TToolBar::SetShowCaptions(bool v) {
  showCaptions_ = v;
  for (TControl* c : ChildControls())
    if (auto b = dynamic_cast<TToolButton*>(c))
      b->setToolButtonStyle(v ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  Realign();
}
void TToolBar::SetEdgeBorders(unsigned borders) {
  edgeBorders_ = borders;
  Realign();  // a bottom edge takes room from the controls
  update();
}
void TToolBar::SetEdgeInner(TEdgeStyle s) {
  edgeInner_ = s;
  update();
}
void TToolBar::SetEdgeOuter(TEdgeStyle s) {
  edgeOuter_ = s;
  update();
}
void TToolBar::SetFlat(bool v) {
  flat_ = v;
  update();
}
void TToolBar::SetAutoSize(bool v) {
  autoSize_ = v;
  if (v) SetHeight(buttonHeight_ + 4);
}
void TToolBar::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!edgeBorders_ || (edgeInner_ == esNone && edgeOuter_ == esNone)) return;
  QPainter p(this);
  const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
  // The outer edge on the border itself, the inner one a pixel inside.
  auto line = [&](TEdgeStyle s, int inset) {
    if (s == esNone) return;
    // A raised edge has light on the top and left and dark on the bottom and right; any other
    // style but esNone gets the reverse.
    const QColor first = s == esRaised ? light : dark, second = s == esRaised ? dark : light;
    const int r = width() - 1 - inset, b = height() - 1 - inset;
    p.setPen(first);
    if (edgeBorders_ & ebTop) p.drawLine(inset, inset, r, inset);
    if (edgeBorders_ & ebLeft) p.drawLine(inset, inset, inset, b);
    p.setPen(second);
    if (edgeBorders_ & ebBottom) p.drawLine(inset, b, r, b);
    if (edgeBorders_ & ebRight) p.drawLine(r, inset, r, b);
  };
  line(edgeOuter_, 0);
  line(edgeInner_, 1);
}
namespace {
// Properties a tool bar keeps on the controls it holds: their own height and
// the height it gave them.
const char* const kOwnHeight = "vtToolBarOwnHeight";
const char* const kBarGivenHeight = "vtToolBarGivenHeight";
}  // namespace

void TToolBar::SetWrapable(bool v) {
  wrapable_ = v;
  Realign();
}

void TToolBar::ArrangeChildren(const TBounds& client) {
  // The row starts two pixels down; below it the bar keeps its bottom edge.
  const int top = client.Top + 2;
  const int bottomEdge = edgeBorders_ & ebBottom ? 2 : 0;
  const int right = client.Left + client.Width;
  int rowTop = top;
  int x = client.Left + 2;
  for (TControl* c : ChildControls()) {
    if (!c->Visible()) continue;
    int w = c->Width();
    auto b = dynamic_cast<TToolButton*>(c);
    if (b) {
      // Separators and dividers are 8 wide whatever the button width. Buttons that show text may
      // be wider than the set width if the caption needs it; with an icon alone they get exactly
      // that width.
      if (b->Style() == tbsSeparator || b->Style() == tbsDivider) w = 8;
      else if (showCaptions_ || b->icon().isNull()) w = std::max(buttonWidth_, b->sizeHint().width());
      else w = buttonWidth_;
    }
    // The first control of a row stays there even if it is wider than the bar, otherwise an empty
    // row would come before it.
    if (wrapable_ && x > client.Left + 2 && x + w > right) {
      x = client.Left + 2;
      rowTop += buttonHeight_;
    }
    const int room = std::max(client.Top + client.Height - rowTop - bottomEdge, 0);
    if (b) {
      c->Widget()->setGeometry(x, rowTop, w, buttonHeight_);
    } else {
      // Any other control keeps its own height as far as the bar has room
      // for it, centred on the row of the buttons. The bar remembers the
      // height it cut a control to, so the control grows back to its own
      // when the bar grows; a height set by anyone else is the new own one.
      QWidget* cw = c->Widget();
      const QVariant given = cw->property(kBarGivenHeight);
      // A control of height 30 cut to 22 keeps 30 as its own and 22 as given. At the next layout
      // its height is still 22, so 30 is tried again; if someone has set it to 26 meanwhile, 26
      // becomes its own.
      const int own = given.isValid() && given.toInt() == c->Height() ? cw->property(kOwnHeight).toInt() : c->Height();
      const int h = std::min(own, room);
      // A height of 16 in a row of 22 moves down by 3; a control taller than the row would get a
      // negative offset and stands at the row's top instead. The upper bound cannot fall below 0,
      // since h is at most room.
      const int y = rowTop + std::clamp((buttonHeight_ - h) / 2, 0, room - h);
      cw->setProperty(kOwnHeight, own);
      cw->setProperty(kBarGivenHeight, h);
      cw->setGeometry(x, y, w, h);
    }
    x += w;
  }
  // The first row counts as 1 and each row break adds one button height; std::max avoids a
  // division by 0.
  rows_ = (rowTop - top) / std::max(buttonHeight_, 1) + 1;
  if (!wrapable_) return;
  // The bar grows by a row of buttons for each further row; a height set by
  // anyone else is its own one-row height.
  const int own = wrapHeight_ >= 0 && Height() == wrapHeight_ ? ownHeight_ : Height();
  ownHeight_ = own;
  // Three rows of 22 with an offset of 2 and no bottom edge need 2 + 66 + 2 = 70; an own height of
  // 29 is then too small, while one of 80 would stay.
  const int need = rows_ > 1 ? std::max(own, (top - client.Top) + rows_ * buttonHeight_ + 2 + bottomEdge) : own;
  // The grown height is remembered so that the next layout can tell it from one set by someone
  // else. -1 means that the bar stands at its own height.
  wrapHeight_ = need == own ? -1 : need;
  // The layout of the parent may have placed other controls by the old height, hence the second
  // pass; comparing first ends the exchange once the height fits.
  if (Height() != need) {
    QWidget* w = Widget();
    w->setGeometry(w->x(), w->y(), w->width(), need);
    if (TWinControl* p = Parent()) p->RealignAgain();
  }
}

TToolButton::TToolButton() {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  resize(23, 22);
  QObject::connect(this, &QToolButton::clicked, this, [this] { Clicked(); });
}
void TToolButton::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  setText(qs(text));
  // A button without an icon would show nothing in an icon style, so it turns to text alone.
  if (icon().isNull()) setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The bar makes room for the caption.
  if (TWinControl* p = Parent()) p->Realign();
}
void TToolButton::SetStyle(TToolButtonStyle s) {
  style_ = s;
  setCheckable(s == tbsCheck);
  // A separator or divider is disabled so that it takes no clicks; for other styles the present
  // state is kept.
  setEnabled(s != tbsSeparator && s != tbsDivider ? isEnabled() : false);
  if (TWinControl* p = Parent()) p->Realign();
  update();
}
// The index is kept even if there is no bar or image list yet; SetImages on the bar applies it
// later. Without images, or with a negative index, a present icon is taken away.
void TToolButton::SetImageIndex(int i) {
  imageIndex_ = i;
  if (auto bar = dynamic_cast<TToolBar*>(Parent()); bar && bar->Images() && i >= 0) {
    setIcon(bar->Images()->Icon(i));
    setToolButtonStyle(bar->ShowCaptions() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  } else if (!icon().isNull()) {
    setIcon(QIcon());
  }
}
// Sets each button's stored index again, which fetches its icon from the new list or clears it if
// the list is null.
void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  for (TControl* c : ChildControls())
    if (auto* button = dynamic_cast<TToolButton*>(c)) button->SetImageIndex(button->ImageIndex());
}
void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  setMenu(menu ? menu->Menu() : nullptr);
  // In this mode the button's own face still reports clicks, and just the arrow beside it opens
  // the menu.
  setPopupMode(QToolButton::MenuButtonPopup);
}
void TToolButton::Click() { click(); }
// Qt's drawing is skipped for both spacer styles: a separator stays blank, a divider gets one
// upright line in its middle.
void TToolButton::paintEvent(QPaintEvent* e) {
  if (style_ == tbsSeparator || style_ == tbsDivider) {
    if (style_ == tbsDivider) {
      QPainter p(this);
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(width() / 2, 2, width() / 2, height() - 3);
    }
    return;
  }
  QToolButton::paintEvent(e);
}

TStatusBar::TStatusBar() {
  resize(200, 19);
  SetAlign(alBottom);
}
void TStatusBar::SetSimpleText(const std::string& t) {
  simpleText_ = t;
  update();
}
void TStatusBar::SetSimplePanel(bool v) {
  simplePanel_ = v;
  update();
}
TStatusPanel& TStatusBar::AddPanel(const std::string& text, int width) {
  panels_.push_back({text, width});
  update();
  return panels_.back();
}
void TStatusBar::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= static_cast<int>(panels_.size())) return;
  panels_[static_cast<std::size_t>(index)].Text = text;
  update();
}
std::string TStatusBar::PanelText(int index) const {
  if (index < 0 || index >= static_cast<int>(panels_.size())) return {};
  return panels_[static_cast<std::size_t>(index)].Text;
}
void TStatusBar::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width(), 0);
  p.setPen(palette().color(QPalette::WindowText));
  // The simple text also serves as long as there are no panels.
  if (simplePanel_ || panels_.empty()) {
    p.drawText(rect().adjusted(4, 1, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, qs(simpleText_));
    return;
  }
  int x = 0;
  // Panels past the bar's right edge are not seen.
  for (std::size_t i = 0; i < panels_.size() && x < width(); ++i) {
    const bool last = i + 1 == panels_.size();
    // A panel gets no more than what is left, and the last one takes the rest. With a bar of 200
    // and widths 150, 100 and 50 the second is cut to 50 and the third is not drawn.
    const int w = last ? width() - x : std::clamp(panels_[i].Width, 0, width() - x);
    QRect r(x, 1, w, height() - 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, qs(panels_[i].Text));
    if (!last) {
      p.setPen(palette().color(QPalette::Dark));
      p.drawLine(x + w - 1, 3, x + w - 1, height() - 3);
    }
    x += w;
  }
}

TCoolBar::TCoolBar() {
  setFrameShape(QFrame::StyledPanel);
  resize(150, 30);
  SetAlign(alTop);
}
TCoolBand& TCoolBar::AddBand(TControl* control, const std::string& text, bool breakRow) {
  // The width is read before the control joins the bar, since a layout started by SetParent could
  // already change it.
  const int width = control ? control->Width() : 0;
  if (control) control->SetParent(this);
  // The plain pointer cannot tell that its control was freed. The guard becomes null then, and
  // ArrangeChildren removes the band before it touches the control.
  bands_.push_back({control, text, width, breakRow, QPointer<QWidget>(control ? control->Widget() : nullptr)});
  Realign();
  return bands_.back();
}
void TCoolBar::SetBandHeight(int h) {
  bandHeight_ = std::max(h, 10);
  Realign();
}
void TCoolBar::ArrangeChildren(const TBounds& client) {
  // Bands in rows; a band with Break starts a row; the last band of a row
  // takes the rest of its width. The bar grows to hold its rows.
  int y = client.Top, x = client.Left, rows = 0;
  // A control freed or taken off the bar leaves its band.
  bands_.erase(std::remove_if(bands_.begin(), bands_.end(),
                              [this](const TCoolBand& b) {
                                return b.Control && (!b.Guard || b.Guard->parentWidget() != this);
                              }),
               bands_.end());
  std::vector<std::vector<TCoolBand*>> lines;
  for (auto& b : bands_) {
    // Hidden controls take no room, and the first visible band opens a row even without Break, so
    // lines.back() is valid.
    if (!b.Control || !b.Control->Visible()) continue;
    if (b.Break || lines.empty()) lines.emplace_back();
    lines.back().push_back(&b);
  }
  for (auto& line : lines) {
    x = client.Left;
    for (std::size_t i = 0; i < line.size(); ++i) {
      TCoolBand* b = line[i];
      // A band without a width uses that of its control. In a client of width 300, bands of 100
      // and 80 get 100 and 200, because the last one fills the row.
      int w = b->Width > 0 ? b->Width : b->Control->Width();
      if (i + 1 == line.size()) w = std::max(client.Left + client.Width - x, 0);
      // Leaves a margin of 2 at each side and 1 above and below, which is why 4 and 2 are taken
      // off the size.
      b->Control->Widget()->setGeometry(x + 2, y + 1, std::max(w - 4, 0), bandHeight_ - 2);
      if (auto wc = dynamic_cast<TWinControl*>(b->Control)) wc->Realign();
      x += w;
    }
    y += bandHeight_;
    ++rows;
  }
  // height() - client.Height is what the frame takes: two rows of 26 with a frame of 2 in all want
  // 54. The resize happens only when the height differs, so a layout that follows it finds the
  // same value and stops. Without rows the height stays.
  const int want = rows * bandHeight_ + (height() - client.Height);
  if (rows > 0 && want != height()) {
    resize(width(), want);
    if (TWinControl* p = Parent()) p->Realign();
  }
}

// ---------------------------------------------------------------------------
// Tabs

// The tab row: asks its control before the user changes the tab and tells
// it each tab it drew.
class TTabBar : public QTabBar {
 public:
  explicit TTabBar(TTabControl* owner) : QTabBar(owner), owner_(owner) {}

 protected:
  // Pressing the current tab or the empty part of the row changes nothing, so the control is not
  // asked. A refused press does not reach the tab bar.
  void mousePressEvent(QMouseEvent* e) override {
    const int at = tabAt(e->position().toPoint());
    if (at >= 0 && at != currentIndex() && !owner_->CanChange()) return;
    QTabBar::mousePressEvent(e);
  }
  // The handler runs after Qt has drawn the whole row, so it adds to the tabs and does not replace
  // them.
  void paintEvent(QPaintEvent* e) override {
    QTabBar::paintEvent(e);
    if (!owner_->OnDrawTab) return;
    for (int i = 0; i < count(); ++i) {
      const QRect r = tabRect(i);
      owner_->OnDrawTab(owner_, i, TBounds{r.left(), r.top(), r.width(), r.height()}, i == currentIndex());
    }
  }

 private:
  TTabControl* owner_;
};

// Keeps the tab row along its side of the control when the control's size
// changes.
class TTabRowKeeper : public QObject {
 public:
  TTabRowKeeper(QObject* parent, std::function<void()> place) : QObject(parent), place_(std::move(place)) {}
  // Answers false so that the control still gets its own resize event.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) place_();
    return false;
  }

 private:
  std::function<void()> place_;
};

TTabControl::TTabControl() {
  bar_ = new TTabBar(this);
  bar_->move(0, 0);
  resize(289, 193);
  // A tab chosen (by the user or SetTabIndex) fires OnChange; the tab the
  // bar moves to because tabs are added or removed does not (the bar's
  // signals are held while they are).
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) { Changed(); });
  installEventFilter(new TTabRowKeeper(this, [this] { placeBar(); }));
}
// objects_ runs parallel to the tabs of the bar, and lit_ holds tab numbers, so both are reset
// together with the tabs.
void TTabControl::SetTabs(const std::vector<std::string>& tabs) {
  const QSignalBlocker quiet(bar_);
  while (bar_->count() > 0) bar_->removeTab(0);
  objects_.clear();
  lit_.clear();
  for (const auto& t : tabs) bar_->addTab(qs(t));
  objects_.resize(tabs.size());
  UpdateImages();
  placeBar();
  Realign();
}
int TTabControl::AddTab(const std::string& caption, const Variant& object) {
  const QSignalBlocker quiet(bar_);
  const int i = bar_->addTab(qs(caption));
  objects_.resize(static_cast<std::size_t>(bar_->count()));
  objects_[static_cast<std::size_t>(i)] = object;
  UpdateImages();
  placeBar();
  Realign();
  return i;
}

int TTabControl::InsertTab(int index, const std::string& caption, const Variant& object) {
  const QSignalBlocker quiet(bar_);
  // Brings the list up to the old number of tabs first, so that position i is valid in the insert
  // below. The index is cut to the ends: -5 inserts at the front, 99 behind the last tab.
  objects_.resize(static_cast<std::size_t>(bar_->count()));
  const int i = bar_->insertTab(std::clamp(index, 0, bar_->count()), qs(caption));
  objects_.insert(objects_.begin() + i, object);
  // Highlighted tabs at or behind the new one move up: with 1 and 3 lit, an insert at 2 gives 1
  // and 4.
  for (int& lit : lit_)
    if (lit >= i) ++lit;
  UpdateImages();
  placeBar();
  Realign();
  return i;
}
void TTabControl::DeleteTab(int index) {
  if (index < 0 || index >= bar_->count()) return;
  const QSignalBlocker quiet(bar_);
  objects_.resize(static_cast<std::size_t>(bar_->count()));
  objects_.erase(objects_.begin() + index);
  // The deleted number goes first, then the higher ones move down: with 1 and 3 lit, deleting tab
  // 1 leaves 2.
  lit_.erase(std::remove(lit_.begin(), lit_.end(), index), lit_.end());
  for (int& lit : lit_)
    if (lit > index) --lit;
  bar_->removeTab(index);
  UpdateImages();
  placeBar();
  Realign();
}

bool TTabControl::HighlightItem(int tab, bool on) {
  if (tab < 0 || tab >= bar_->count()) return false;
  // Removing the tab before adding it keeps a number from standing in the list twice. An invalid
  // QColor gives the tab its normal colour back.
  lit_.erase(std::remove(lit_.begin(), lit_.end(), tab), lit_.end());
  if (on) lit_.push_back(tab);
  bar_->setTabTextColor(tab, on ? QColor(Qt::darkBlue) : QColor());
  bar_->update();
  return true;
}

bool TTabControl::TabHighlighted(int tab) const {
  return tab >= 0 && tab < bar_->count() && std::find(lit_.begin(), lit_.end(), tab) != lit_.end();
}

// The row is as thick as its size hint and as long as the side it stands on. At the bottom and the
// right it is placed from the far edge, but not before 0 when the control is smaller than the row.
void TTabControl::placeBar() {
  const QSize hint = bar_->sizeHint();
  if (position_ == tpBottom) bar_->setGeometry(0, std::max(height() - hint.height(), 0), width(), hint.height());
  else if (position_ == tpLeft) bar_->setGeometry(0, 0, hint.width(), height());
  else if (position_ == tpRight) bar_->setGeometry(std::max(width() - hint.width(), 0), 0, hint.width(), height());
  else bar_->setGeometry(0, 0, width(), hint.height());
}
void TTabControl::SetStyle(TTabStyle s) {
  style_ = s;
  bar_->setDrawBase(s == tsTabs);
  bar_->setDocumentMode(s == tsFlatButtons);
  bar_->setShape(s == tsTabs ? QTabBar::RoundedNorth : QTabBar::TriangularNorth);
  // Replaces the shape set above by the one for the present side and lays out the control.
  SetTabPosition(position_);
}
void TTabControl::SetTabPosition(TTabPosition p) {
  position_ = p;
  // Both tables are indexed by the position's value, so their order must match the enum: top,
  // bottom, left, right.
  static const QTabBar::Shape rounded[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                           QTabBar::RoundedEast};
  static const QTabBar::Shape triangular[] = {QTabBar::TriangularNorth, QTabBar::TriangularSouth,
                                              QTabBar::TriangularWest, QTabBar::TriangularEast};
  if (p >= tpTop && p <= tpRight) bar_->setShape(style_ == tsTabs ? rounded[p] : triangular[p]);
  placeBar();
  Realign();
}
void TTabControl::SetTabHeight(int h) {
  tabHeight_ = h;
  placeBar();
}
void TTabControl::SetTabWidth(int w) {
  tabWidth_ = w;
  placeBar();
}
void TTabControl::SetImages(TImageList* images) {
  images_ = images;
  UpdateImages();
}
// A tab number out of range and a tab without an object both answer Null, so callers need not tell
// an empty value from a null one.
Variant TTabControl::TabObject(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(objects_.size())) return Variant::Null();
  const Variant& v = objects_[static_cast<std::size_t>(tab)];
  return v.IsEmpty() ? Variant::Null() : v;
}
void TTabControl::SetTabObject(int tab, const Variant& object) {
  if (tab < 0 || tab >= bar_->count()) return;
  if (objects_.size() < static_cast<std::size_t>(bar_->count())) objects_.resize(static_cast<std::size_t>(bar_->count()));
  objects_[static_cast<std::size_t>(tab)] = object;
}
// Without a handler the change is allowed.
bool TTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}
// By default a tab shows the picture with its own number; the handler may put another number in
// its place.
int TTabControl::TabImageIndex(int tab) {
  int image = tab;
  if (OnGetImageIndex) OnGetImageIndex(this, tab, image);
  return image;
}
void TTabControl::UpdateImages() {
  for (int i = 0; i < bar_->count(); ++i) {
    if (!images_) {
      bar_->setTabIcon(i, QIcon());
      continue;
    }
    const int image = TabImageIndex(i);
    // A number outside the image list leaves the tab without an icon.
    bar_->setTabIcon(i, image >= 0 && image < images_->Count() ? images_->Icon(image) : QIcon());
  }
}
std::vector<std::string> TTabControl::Tabs() const {
  std::vector<std::string> out;
  for (int i = 0; i < bar_->count(); ++i) out.push_back(ss(bar_->tabText(i)));
  return out;
}
int TTabControl::TabIndex() const { return bar_->currentIndex(); }
// A change from code asks the control like a user's click does. Choosing the present tab returns
// before the question is put, and nothing fires.
void TTabControl::SetTabIndex(int i) {
  if (i == bar_->currentIndex() || !CanChange()) return;
  bar_->setCurrentIndex(i);
}
TBounds TTabControl::ClientRect() const {
  // Without tabs no room is kept for the row.
  const int top = bar_->count() > 0 ? bar_->sizeHint().height() : 0;
  return {2, top + 2, std::max(width() - 4, 0), std::max(height() - top - 4, 0)};
}

// The tab row of a page control: the user's change of the page asks the
// control first. A click asks before the bar acts on it; the keys, the
// wheel and a tab's shortcut run on the quiet bar first to see where they
// lead, and the bar goes there only when the control allows it.
class TPageBar : public QTabBar {
 public:
  explicit TPageBar(TPageControl* owner) : QTabBar(owner), owner_(owner) {}

 protected:
  // Just a left press on another, enabled tab can change the page, so nothing else is asked about.
  // A refused press is accepted here, which keeps Qt from passing it on to the parent.
  void mousePressEvent(QMouseEvent* e) override {
    const int at = tabAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at >= 0 && at != currentIndex() && isTabEnabled(at) &&
        !owner_->CanChange()) {
      e->accept();
      return;
    }
    QTabBar::mousePressEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    asked([&] { QTabBar::keyPressEvent(e); });
  }
  void wheelEvent(QWheelEvent* e) override {
    asked([&] { QTabBar::wheelEvent(e); });
  }
  bool event(QEvent* e) override {
    if (e->type() != QEvent::Shortcut) return QTabBar::event(e);
    bool done = false;
    // The result of the event is kept apart, since asked returns nothing.
    asked([&] { done = QTabBar::event(e); });
    return done;
  }

 private:
  // Runs the action with signals blocked, so the tab widget does not follow, and reads where it
  // led. From tab 1 with the right arrow the bar goes to 2 and silently back to 1; if the control
  // agrees, it goes to 2 once more with signals on. Pages and handlers thus see one change, or
  // none.
  template <class F>
  void asked(F act) {
    const int before = currentIndex();
    int after = before;
    {
      const QSignalBlocker quiet(this);
      act();
      after = currentIndex();
      if (after != before) setCurrentIndex(before);
    }
    if (after != before && owner_->CanChange()) setCurrentIndex(after);
  }

  TPageControl* owner_;
};

// Ctrl+Tab and Ctrl+Shift+Tab on the page control (the next or previous
// page the tab widget would show) ask the control first.
class TPageKeysGuard : public QObject {
 public:
  explicit TPageKeysGuard(TPageControl* owner) : QObject(owner), owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != owner_ || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) || !(k->modifiers() & Qt::ControlModifier)) return false;
    const int count = owner_->count(), current = owner_->currentIndex();
    if (count < 2) return false;
    // Back-tab counts as backwards even without Shift among the modifiers.
    const int dx = (k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier)) ? -1 : 1;
    int page = current, target = current;
    for (int pass = 0; pass < count; ++pass) {
      // Adding count keeps the sum from going negative: from page 0 backwards among 3 pages, (0 -
      // 1 + 3) % 3 is 2. The loop makes one full round at most and skips disabled and hidden tabs.
      page = (page + dx + count) % count;
      if (owner_->isTabEnabled(page) && owner_->isTabVisible(page)) {
        target = page;
        break;
      }
    }
    // Answering false leaves the change to the tab widget itself. The key is swallowed only after
    // a refusal, and nobody is asked when there is no other page to go to.
    if (target == current || owner_->CanChange()) return false;
    k->accept();
    return true;
  }

 private:
  TPageControl* owner_;
};

namespace {
// The page control whose tab row is being replaced: the old row is gone
// before the tab widget knows the new one, so its pages are not placed
// meanwhile.
thread_local const TPageControl* replacingBar = nullptr;
}  // namespace

TPageControl::TPageControl() {
  replacingBar = this;
  setTabBar(new TPageBar(this));
  replacingBar = nullptr;
  installEventFilter(new TPageKeysGuard(this));
  resize(289, 193);
  QObject::connect(this, &QTabWidget::currentChanged, this, [this](int) { Changed(); });
}
// The pages live in a stacked widget inside Qt's tab widget. Searching the direct children alone
// keeps a stack that lies within a page from being found.
QWidget* TPageControl::ClientWidget() const {
  return findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
}
bool TPageControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}
// Answers null both for an index out of range and for a page that is not a tab sheet.
TTabSheet* TPageControl::Pages(int index) const { return dynamic_cast<TTabSheet*>(widget(index)); }
TTabSheet* TPageControl::ActivePage() const { return dynamic_cast<TTabSheet*>(currentWidget()); }
// Switches without asking CanChange, unlike the user's ways of changing the page; null is ignored.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page) setCurrentWidget(page);
}
void TPageControl::InsertControl(TControl* child) {
  auto* sheet = dynamic_cast<TTabSheet*>(child);
  // Checked before the tab is added, so a refused child leaves the control unchanged.
  if (!sheet) throw EControlError("TPageControl", "InsertControl", "only tab sheets go into a page control");
  addTab(sheet, qs(sheet->Caption()));
  Realign();
  sheet->Realign();
}
void TPageControl::ArrangeChildren(const TBounds&) {
  // A visible tab widget places its pages itself. While it is hidden Qt puts that off, so the
  // sizes are worked out here for code that needs them before the control is shown.
  if (isVisible() || replacingBar == this) return;
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
  if (QWidget* stack = ClientWidget()) stack->setGeometry(contents);
  const QRect page(QPoint(0, 0), contents.size());
  // Sizes the hidden pages as well as the current one; comparing first saves a layout of sheets
  // that already fit.
  for (int i = 0; i < count(); ++i)
    if (TTabSheet* sheet = Pages(i); sheet && sheet->geometry() != page) {
      sheet->setGeometry(page);
      sheet->Realign();
    }
}
void TPageControl::RemoveControl(TControl* child) {
  int i = indexOf(child->Widget());
  if (i >= 0) removeTab(i);
  // removeTab takes away the tab but leaves the page a child of the inner stack, so the parent is
  // cleared separately. The child is not deleted.
  child->Widget()->setParent(nullptr);
}

void TTabSheet::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  // A sheet without a page control just keeps its caption; InsertControl uses it for the tab
  // later.
  if (TPageControl* pc = PageControl()) pc->setTabText(pc->indexOf(this), qs(text));
}
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }
int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  return pc ? pc->indexOf(const_cast<TTabSheet*>(this)) : -1;
}
void TTabSheet::SetTabVisible(bool v) {
  tabVisible_ = v;
  if (TPageControl* pc = PageControl()) pc->setTabVisible(pc->indexOf(this), v);
}

// ---------------------------------------------------------------------------
// Tree view

TTreeView::TTreeView() {
  resize(121, 97);
  setHeaderHidden(true);
  QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
    if (OnNodeChange) OnNodeChange(this, now);
    Changed();
  });
  QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
    if (OnExpanded) OnExpanded(this, it);
  });
  QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
    if (OnCollapsed) OnCollapsed(this, it);
  });
}
// A null parent puts the node at the top level. The constructor of the item attaches it to its
// parent, so the tree owns it; the number is kept with the item under Qt::UserRole.
TTreeView::TTreeNode* TTreeView::AddNode(TTreeNode* parent, const std::string& text, long long data) {
  auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  n->setText(0, qs(text));
  n->setData(0, Qt::UserRole, QVariant::fromValue(data));
  return n;
}
std::string TTreeView::NodeText(const TTreeNode* node) { return node ? ss(node->text(0)) : std::string(); }
long long TTreeView::NodeData(const TTreeNode* node) {
  return node ? node->data(0, Qt::UserRole).toLongLong() : 0;
}
// Answers false and leaves the selection alone if the handler refuses. The selection itself then
// reports through currentItemChanged, so OnNodeChange and Changed follow from here. Null clears
// the current node.
bool TTreeView::SelectNode(TTreeNode* node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  if (!allow) return false;
  setCurrentItem(node);
  if (autoExpand_ && node) node->setExpanded(true);
  return true;
}

// After consent, OnExpanded fires through Qt's signal and just when the node really opens; an open
// node answers true without it.
bool TTreeView::ExpandNode(TTreeNode* node) {
  if (!node) return false;
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  if (!allow) return false;
  node->setExpanded(true);
  return true;
}

bool TTreeView::CollapseNode(TTreeNode* node) {
  if (!node) return false;
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  if (!allow) return false;
  node->setExpanded(false);
  return true;
}

bool TTreeView::EditNodeText(TTreeNode* node, const std::string& typed) {
  if (!node) return false;
  bool allow = true;
  if (OnEditing) OnEditing(this, node, allow);
  if (!allow) return false;
  // OnEdited works on a local copy, and what the copy holds afterwards becomes the node's text.
  std::string text = typed;
  if (OnEdited) OnEdited(this, node, text);
  node->setText(0, qs(text));
  return true;
}

void TTreeView::DeleteNode(TTreeNode* node) {
  if (!node) return;
  // Reports children before their parent: a node A with children B and C gives B, C, A. The whole
  // branch is reported before anything is deleted, so handlers can still read it, but they must
  // not delete nodes of it themselves.
  std::function<void(QTreeWidgetItem*)> fire = [&](QTreeWidgetItem* it) {
    for (int i = 0; i < it->childCount(); ++i) fire(it->child(i));
    if (OnDeletion) OnDeletion(this, it);
  };
  fire(node);
  delete node;
}

void TTreeView::UpdateNodeImages() {
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
    for (int i = 0; i < it->childCount(); ++i) {
      if (OnGetImageIndex) OnGetImageIndex(this, it->child(i));
      walk(it->child(i));
    }
  };
  // The walk starts at the invisible root, which is not reported itself; its children are the
  // top-level nodes.
  walk(invisibleRootItem());
  if (currentItem() && OnGetSelectedIndex) OnGetSelectedIndex(this, currentItem());
}

// The handler gets the visible area, not the size of the whole tree, and by clearing the flag it
// takes over the drawing completely.
void TTreeView::paintEvent(QPaintEvent* e) {
  bool defaultDraw = true;
  if (OnCustomDraw) {
    const QRect r = viewport()->rect();
    OnCustomDraw(this, TBounds{r.left(), r.top(), r.width(), r.height()}, defaultDraw);
  }
  if (defaultDraw) QTreeWidget::paintEvent(e);
}

// Qt calls this for each row it paints, so the handler must be quick; the const cast is there
// because handlers take a plain pointer.
void TTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  bool defaultDraw = true;
  if (OnCustomDrawItem) OnCustomDrawItem(const_cast<TTreeView*>(this), itemFromIndex(index), defaultDraw);
  if (defaultDraw) QTreeWidget::drawRow(painter, option, index);
}

int TTreeView::NodeCount() const {
  int n = 0;
  // Counts the nodes of all levels, including those in collapsed branches.
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
    for (int i = 0; i < it->childCount(); ++i) {
      ++n;
      walk(it->child(i));
    }
  };
  walk(invisibleRootItem());
  return n;
}
void TTreeView::SetNodeImage(TTreeNode* node, int imageIndex) {
  if (node && images_ && imageIndex >= 0) node->setIcon(0, images_->Icon(imageIndex));
}

// ---------------------------------------------------------------------------
// Image list

struct TImageList::Impl {
  // icons and pending have the same length, and an index means the same picture in both; code that
  // adds to or clears one must do so with the other.
  std::vector<QIcon> icons;
  // Pictures drawn by AddGlyph before the process had a graphical
  // application object: drawn on first use (a colour of -1: none pending).
  struct Glyph {
    int color = -1;
    std::string letter;
  };
  std::vector<Glyph> pending;
};
namespace {
// Handles of pictures and commands of menu items: numbers unique in the
// process. Commands start above the small numbers a host keeps for itself.
std::atomic<int> g_nextGraphicHandle{1};
std::atomic<int> g_nextCommand{256};

QIcon drawGlyph(int width, int height, int color, const std::string& letter) {
  QPixmap pm(width, height);
  pm.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is made into an icon, since a pixmap must
    // not be in use by a painter when it is copied.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, width - 2, height - 2, 3, 3);
    if (!letter.empty()) {
      p.setPen(Qt::white);
      QFont f = p.font();
      // The letter is 5 pixels lower than the picture but at least 6: a height of 16 gives 11.
      f.setPixelSize(std::max(height - 5, 6));
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, qs(letter));
    }
  }
  return QIcon(pm);
}
// A pixmap needs a graphical application object; a plain QCoreApplication, or none at all, answers
// false.
bool canDraw() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

TImageList::TImageList(int width, int height)
    : handle_(g_nextGraphicHandle++), width_(width), height_(height), impl_(std::make_unique<Impl>()) {}
TImageList::~TImageList() = default;
int TImageList::Count() const { return static_cast<int>(impl_->icons.size()); }
int TImageList::Add(const QIcon& icon) {
  impl_->icons.push_back(icon);
  // An empty entry, with colour -1, marks a picture that needs no drawing later.
  impl_->pending.emplace_back();
  return Count() - 1;
}
int TImageList::AddGlyph(int color, const std::string& letter) {
  if (canDraw()) return Add(drawGlyph(width_, height_, color, letter));
  const int index = Add(QIcon());
  // The mask keeps the stored colour at 0 or above, because -1 stands for no pending picture; a
  // colour passed as -1 is kept as 0xFFFFFF.
  impl_->pending.back() = {color & 0xFFFFFF, letter};
  return index;
}
// Draws a pending glyph on the first request that finds a graphical application, and clears the
// entry so that it is drawn once. Before that, the index is valid but its icon is empty.
QIcon TImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return {};
  auto& glyph = impl_->pending[static_cast<std::size_t>(index)];
  if (glyph.color >= 0 && canDraw()) {
    impl_->icons[static_cast<std::size_t>(index)] = drawGlyph(width_, height_, glyph.color, glyph.letter);
    glyph = {};
  }
  return impl_->icons[static_cast<std::size_t>(index)];
}
void TImageList::Clear() {
  impl_->icons.clear();
  impl_->pending.clear();
}

// ---------------------------------------------------------------------------
// Menus

TMenuItem::TMenuItem(const std::string& caption) : caption_(caption), command_(g_nextCommand++) {
  EnsureApplication();
  action_ = new QAction(qs(caption));
  action_->setSeparator(caption == "-");
  // The lambda needs no receiver object: the destructor deletes the action, and the connection
  // goes with it.
  QObject::connect(action_, &QAction::triggered, [this] { Click(); });
}
// The children go first, because they delete their own actions while the submenu listing them
// still exists. The submenu and the action have no Qt parent, so they are deleted here.
TMenuItem::~TMenuItem() {
  items_.clear();
  delete submenu_;
  delete action_;
}
void TMenuItem::SetCaption(const std::string& c) {
  caption_ = c;
  action_->setText(qs(c));
  action_->setSeparator(c == "-");
}
bool TMenuItem::Checked() const { return action_->isChecked(); }
void TMenuItem::SetChecked(bool v) {
  // An action that is not checkable ignores setChecked, so this must come first; the item stays
  // checkable afterwards.
  action_->setCheckable(true);
  action_->setChecked(v);
}
bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool v) { action_->setEnabled(v); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool v) { action_->setVisible(v); }
void TMenuItem::SetShortCut(const std::string& keys) { action_->setShortcut(QKeySequence(qs(keys))); }
// The returned pointer stays valid when more items are added, since each item is held by its own
// unique_ptr. Clear ends its life.
TMenuItem* TMenuItem::Add(const std::string& caption) {
  items_.push_back(std::make_unique<TMenuItem>(caption));
  items_.back()->parent_ = this;
  rebuild();
  return items_.back().get();
}
void TMenuItem::SetBitmap(const QIcon& icon) {
  bitmap_ = icon;
  // Each picture set gets a new number, even the same one set again; 0 means no picture.
  bitmapHandle_ = icon.isNull() ? 0 : g_nextGraphicHandle++;
  action_->setIcon(icon);
}
// Starts at the parent: an item's own SubMenuImages serve the items below it, not itself. The
// nearest list upwards wins.
TImageList* TMenuItem::ImageList() const {
  for (TMenuItem* p = parent_; p; p = p->parent_)
    if (p->SubMenuImages) return p->SubMenuImages;
  return nullptr;
}
// Searches this item first and then its branches in depth, so of two equal names the first in menu
// order is found.
TMenuItem* TMenuItem::FindByName(const std::string& name) {
  if (Name == name) return this;
  for (auto& it : items_)
    if (TMenuItem* found = it->FindByName(name)) return found;
  return nullptr;
}
TMenuItem* TMenuItem::FindCommand(int command) {
  if (command_ == command) return this;
  for (auto& it : items_)
    if (TMenuItem* found = it->FindCommand(command)) return found;
  return nullptr;
}
// Looks at the direct children alone, and "&" marks on either side do not matter: "&File" finds
// "File".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (auto& it : items_)
    if (SameText(plain(it->caption_), plain(caption))) return it.get();
  return nullptr;
}
void TMenuItem::Clear() {
  items_.clear();
  rebuild();
}
// The item's own handler runs first, then that of the nearest ancestor that has OnItemClick. The
// search stops there, so menus further up are not told.
void TMenuItem::Click() {
  if (OnClick) OnClick(nullptr);
  for (TMenuItem* p = parent_; p; p = p->parent_)
    if (p->OnItemClick) {
      p->OnItemClick(this);
      break;
    }
}
QMenu* TMenuItem::SubMenu() {
  if (!submenu_) submenu_ = new QMenu();
  return submenu_;
}
void TMenuItem::rebuild() {
  QMenu* m = SubMenu();
  // Clearing a QMenu deletes just the actions it owns. These belong to their items, so they
  // survive and can be added again.
  m->clear();
  for (auto& it : items_) {
    if (!it->items_.empty()) it->action_->setMenu(it->SubMenu());
    m->addAction(it->action_);
  }
  // An action that keeps an empty menu would open it instead of being triggered, so an item
  // without children gets none.
  action_->setMenu(items_.empty() ? nullptr : m);
}

TMainMenu::TMainMenu() { bar_ = new QMenuBar(); }
TMainMenu::~TMainMenu() { delete bar_; }
void TMainMenu::Update() {
  bar_->clear();
  // The menu's own items come first, then those of the merged menus in the order they were merged.
  // A menu that a merged one has taken in itself is not followed here.
  std::vector<TMenuItem*> roots{&root_};
  for (TMainMenu* m : merged_) roots.push_back(&m->root_);
  for (TMenuItem* root : roots)
    for (int i = 0; i < root->Count(); ++i) {
      TMenuItem* it = root->Items(i);
      if (it->Count() > 0) {
        // addMenu shows the submenu's own title, which is not set when the submenu is made, so the
        // caption is copied into it.
        it->SubMenu()->setTitle(QString::fromStdString(it->Caption()));
        bar_->addMenu(it->SubMenu());
      } else {
        bar_->addAction(it->Action());
      }
    }
}

bool TMainMenu::DispatchCommand(int command) {
  TMenuItem* item = root_.FindCommand(command);
  // The root has a command number too but is not an entry of the menu, so a hit on it counts as
  // not found. The merged menus are asked next, and they ask their own in turn.
  if (!item || item == &root_) {
    for (TMainMenu* m : merged_)
      if (m->DispatchCommand(command)) return true;
    return false;
  }
  item->Click();
  return true;
}

// Null, the menu itself and a menu already merged are ignored, so its items do not appear twice.
// The pointer is kept without ownership: a merged menu must be unmerged before it is destroyed.
void TMainMenu::Merge(TMainMenu* other) {
  if (!other || other == this || std::find(merged_.begin(), merged_.end(), other) != merged_.end()) return;
  merged_.push_back(other);
  Update();
}

void TMainMenu::Unmerge(TMainMenu* other) {
  auto it = std::find(merged_.begin(), merged_.end(), other);
  if (it == merged_.end()) return;
  merged_.erase(it);
  Update();
}

TPopupMenu::TPopupMenu() = default;
TPopupMenu::~TPopupMenu() = default;
QMenu* TPopupMenu::Menu() { return root_.SubMenu(); }
// The handler runs before the menu is shown, so it can still change the items. The point is in
// screen coordinates.
void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(component_);
  Menu()->popup(QPoint(x, y));
}

// ---------------------------------------------------------------------------
// Data source

void TDataSource::SetDataSet(TStaticSet* ds) {
  dataSet_ = ds;
  if (OnStateChange) OnStateChange(this);
}

}  // namespace vt
