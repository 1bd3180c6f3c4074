/*
 * Draws and drives a bar that shares space between two controls, the triangle button on it, and a
 * pane that docks two components around such a bar. Mouse events go to the button first unless a
 * drag runs; what it does not take starts, moves or ends a drag. A drag shifts a rubber band, and
 * the neighbours are resized once, on release. A click on the button moves the bar by a whole
 * neighbour, at once or in timer steps, and the distance kept in the button leads back on the next
 * click. The button is no widget: the panel paints it and reads its fields directly.
 */
#include "platform/controls/SplitPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRubberBand>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace vt {

namespace {

// Red sits in the low byte and blue in the third, the reverse of Qt's own RGB integers: 0x808000
// gives red 0, green 128, blue 128, which is teal.
QColor colorOf(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The button's rectangle fields hold 0..65535.
int clampWord(int v) { return std::clamp(v, 0, 65535); }

// Without a primary screen a fixed size stands in, so that the clip of a drag can still be worked
// out.
QRect screenRect() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}

// The rectangle of a control in screen coordinates (the class library's
// client rectangle of a panel is the whole panel).
QRect clientOnScreen(TControl* c) {
  QWidget* w = c->Widget();
  return QRect(w->mapToGlobal(QPoint(0, 0)), QSize(c->Width(), c->Height()));
}

// The timer starts on the first call, so a value means nothing by itself; AnimationStep uses the
// difference of two calls.
long long steadyMs() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t.elapsed();
}

}  // namespace

// ---------------------------------------------------------------------------
// TSplitButton

TSplitButton::TSplitButton(TSplitPanel* panel) : panel_(panel) {}

// The button has no window of its own, so a change of its look repaints the panel that draws it.
void TSplitButton::refresh() {
  if (panel_) panel_->update();
}

void TSplitButton::setState(State s) {
  if (state_ == s) return;
  state_ = s;
  refresh();
}

void TSplitButton::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  refresh();
}

// A bar that moves up and down lies flat, so its button is 18 wide and 7 high; for the other split
// type the two sizes change places.
void TSplitButton::applyFixedSize() {
  if (panel_ && panel_->SplitType() == stVertical) {
    height_ = 7;
    width_ = 18;
  } else {
    height_ = 18;
    width_ = 7;
  }
}

// The fixed size is switched off and on again because SetFixedSize works the size out on that
// change alone. The button therefore ends with FixedSize on, whatever it was before.
void TSplitButton::SetVector(TSplitButtonType v) {
  if (v == vector_) return;
  const bool vertical = !panel_ || panel_->SplitType() == stVertical;
  const bool suits = vertical ? (v == sbtTop || v == sbtBottom) : (v == sbtLeft || v == sbtRight);
  if (!suits) return;
  SetFixedSize(false);
  vector_ = v;
  SetFixedSize(true);
  refresh();
}

// The position is worked out in the panel's paintEvent, so switching centring on needs a repaint,
// while switching it off leaves the button where it stands.
void TSplitButton::SetCentered(bool v) {
  if (centered_ == v) return;
  centered_ = v;
  if (v) refresh();
}

// Switching the store off also forgets a kept distance, so the next click takes the neighbour's
// full size again instead of restoring.
void TSplitButton::SetStoreControlSize(bool v) {
  storeSize_ = v;
  if (!v) stored_ = -1;
}

// The size is set on the change from off to on; a second call with true does nothing. Callers that
// need it worked out anew pass false first.
void TSplitButton::SetFixedSize(bool v) {
  if (v && !fixedSize_) applyFixedSize();
  fixedSize_ = v;
}

// Values are cut to the range of clampWord, so -5 becomes 0. While the button is centred, the next
// paint overwrites the position along the bar.
void TSplitButton::SetConstraint(int index, int value) {
  if ((index == 2 || index == 3) && fixedSize_) return;
  value = clampWord(value);
  // An index other than 0, 1 or 2 reaches the height.
  int* field = index == 0 ? &left_ : index == 1 ? &top_ : index == 2 ? &width_ : &height_;
  if (*field == value) return;
  *field = value;
  refresh();
}

void TSplitButton::SetColors(const TSplitButtonColors& c) {
  colors_ = c;
  refresh();
}

void TSplitButton::SetCaption(const std::string& c) {
  caption_ = c;
  refresh();
}

void TSplitButton::SetOrientation(TTextOrientation o) {
  orientation_ = o;
  refresh();
}

// Sets the coordinate along the bar and leaves the one across it: a panel 200 wide and a button 18
// wide give (200 - 18) / 2 = 91. It asks for no repaint, because it runs inside paintEvent and
// would schedule another paint each time.
void TSplitButton::Center() {
  if (!panel_) return;
  if (vector_ == sbtTop || vector_ == sbtBottom) left_ = clampWord((panel_->Width() - width_) / 2);
  else top_ = clampWord((panel_->Height() - height_) / 2);
}

// A button at 0 with width 18 is hit from x 0 to 18 inclusive. A hidden button is not hit, but the
// call still sets the split cursor, so the bar keeps the right cursor without a button.
bool TSplitButton::CheckMouseOver(int x, int y) {
  const bool over = visible_ && left_ <= x && x <= left_ + width_ && top_ <= y && y <= top_ + height_;
  if (panel_) panel_->SetCursor(over ? crArrow : panel_->SplitType() == stVertical ? crVSplit : crHSplit);
  return over;
}

bool TSplitButton::MouseDown(TMouseButton, unsigned, int x, int y) {
  const bool over = CheckMouseOver(x, y);
  if (over) setState(bsPressed);
  return over;
}

// Leaving the button drops a pressed state as well as a hovered one. A press that slides off and
// comes back is then just hovered, and its release does not collapse anything.
bool TSplitButton::MouseMove(unsigned, int x, int y) {
  const bool over = CheckMouseOver(x, y);
  if (state_ == bsNormal && over) setState(bsHovered);
  else if (state_ != bsNormal && !over) setState(bsNormal);
  return over;
}

// The vector goes to Collapse by value, since Collapse turns the button round with SetVector while
// it still needs the old direction.
bool TSplitButton::MouseUp(TMouseButton, unsigned, int x, int y) {
  const bool over = CheckMouseOver(x, y);
  if (!over || state_ != bsPressed) return over;
  setState(bsNormal);
  if (panel_) panel_->Collapse(vector_);
  return over;
}

// ---------------------------------------------------------------------------
// TSplitPanel

TSplitPanel::TSplitPanel() : button_(std::make_unique<TSplitButton>(this)) {
  Clock = &steadyMs;
  // The field starts as stHorizontal, so this call passes the equality check in SetSplitType and
  // really sets the cursor, the arrow and the button's size.
  SetSplitType(stVertical);
  SetCaption("");
  SetBevelInner(bvRaised);
  SetBevelOuter(bvLowered);
  // Without tracking, Qt reports moves just while a mouse button is held, and the button would not
  // be seen as hovered.
  setMouseTracking(true);
}

// The connection to the application has no receiver object, so Qt would not drop it together with
// the panel, and its lambda would run on a destroyed one.
TSplitPanel::~TSplitPanel() {
  if (deactivation_) QObject::disconnect(deactivation_);
  if (timer_) timer_->stop();
}

// With a fixed size the bar goes back to 50 by 3 or 3 by 50 on each call, even for an unchanged
// type. Otherwise width and height are swapped if the shape does not suit: 200 by 5 set to
// stHorizontal becomes 5 by 200.
void TSplitPanel::SetSplitType(TSplitType t) {
  if (fixedSize_) {
    if (t == stVertical) SetBounds(Left(), Top(), 50, 3);
    else SetBounds(Left(), Top(), 3, 50);
  } else if ((t == stHorizontal && Height() < Width()) || (t == stVertical && Width() < Height())) {
    SetBounds(Left(), Top(), Height(), Width());
  }
  if (t == splitType_) return;
  splitType_ = t;
  if (t == stVertical) {
    SetCursor(crVSplit);
    button_->vector_ = sbtTop;
    // Off and on again makes the button take the size for the new type; applyFixedSize asks the
    // panel for it, so splitType_ must be set before.
    button_->SetFixedSize(false);
    button_->SetFixedSize(true);
    button_->SetTop(0);
  } else {
    SetCursor(crHSplit);
    button_->vector_ = sbtLeft;
    button_->SetFixedSize(false);
    button_->SetFixedSize(true);
    button_->SetLeft(0);
  }
  button_->SetCentered(true);
}

// The neighbours are kept as QPointers to their widgets, which Qt clears when a widget is
// destroyed, so no dangling pointer is left after a neighbour is freed.
TControl* TSplitPanel::LeftControl() const { return TControl::ExactOf(left_.data()); }
TControl* TSplitPanel::RightControl() const { return TControl::ExactOf(right_.data()); }
void TSplitPanel::SetLeftControl(TControl* c) { left_ = c ? c->Widget() : nullptr; }
void TSplitPanel::SetRightControl(TControl* c) { right_ = c ? c->Widget() : nullptr; }

TWinControl* TSplitPanel::alignParent() const { return Parent(); }

void TSplitPanel::paintEvent(QPaintEvent* e) {
  TPanel::paintEvent(e);
  TSplitButton& b = *button_;
  // Centring at paint time lets the button follow a resized bar without a handler for the resize.
  if (b.centered_) b.Center();
  if (!b.visible_ || b.width_ == 0 || b.height_ == 0) return;
  QPainter p(this);
  p.setPen(QPen(colorOf(b.colors_.Border), 1, Qt::SolidLine));
  const int st = b.state_;
  p.setBrush(colorOf(st == TSplitButton::bsPressed ? b.colors_.DownState
                     : st == TSplitButton::bsHovered ? b.colors_.UpState
                                                     : b.colors_.NormalState));
  const int L = b.left_, T = b.top_, W = b.width_, H = b.height_;
  QPolygon tri;
  switch (b.vector_) {
    // The last pixel is at L + W - 1. With L 91, T 0, W 18 and H 7 the tip is (100, 0) and the
    // base runs from (91, 6) to (108, 6).
    case sbtTop: tri << QPoint(L + W / 2, T) << QPoint(L, T + H - 1) << QPoint(L + W - 1, T + H - 1); break;
    case sbtLeft: tri << QPoint(L, T + H / 2) << QPoint(L + W - 1, T) << QPoint(L + W - 1, T + H - 1); break;
    case sbtBottom: tri << QPoint(L + W / 2, T + H - 1) << QPoint(L, T) << QPoint(L + W - 1, T); break;
    case sbtRight: tri << QPoint(L + W - 1, T + H / 2) << QPoint(L, T) << QPoint(L, T + H - 1); break;
  }
  p.drawPolygon(tri);
  if (b.caption_.empty()) return;
  const QString text = QString::fromStdString(b.caption_);
  const QFontMetrics fm = p.fontMetrics();
  const int tw = fm.horizontalAdvance(text), th = fm.height();
  p.setPen(palette().color(QPalette::WindowText));
  auto at = [&](int x, int y, const QString& s) { p.drawText(QRect(x, y, fm.horizontalAdvance(s), th), 0, s); };
  switch (b.orientation_) {
    // The text is centred on the button's height: with a text height of 13 and H 7 it starts (13 -
    // 7) / 2 = 3 pixels above T.
    case toBefore: at(L - tw, T - (th - H) / 2, text); break;
    case toAfter: at(L + W, T - (th - H) / 2, text); break;
    case toUnder: at(L - (tw - W) / 2, T + H, text); break;
    case toAbove: at(L - (tw - W) / 2, T - th, text); break;
    // The letters are stacked upwards starting with the last one, so the column still reads from
    // top to bottom and ends at the button.
    case toHigher: {
      int y = T;
      for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
        const QString ch(text.at(i));
        y -= th;
        at(L - (fm.horizontalAdvance(ch) - W) / 2, y, ch);
      }
      break;
    }
    case toLower: {
      int y = T + H;
      for (const QChar c : text) {
        const QString ch(c);
        at(L - (fm.horizontalAdvance(ch) - W) / 2, y, ch);
        y += th;
      }
      break;
    }
  }
}

// Mouse events of the widget go to the panel's handling.
namespace {
// Whatever is neither right nor middle counts as left, so a side button of the mouse can drag the
// bar too.
TMouseButton buttonOfQt(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}
}  // namespace

void TSplitPanel::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  MouseDown(buttonOfQt(e->button()), 0, p.x(), p.y());
}

void TSplitPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  MouseMove(0, p.x(), p.y());
}

void TSplitPanel::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  MouseUp(buttonOfQt(e->button()), 0, p.x(), p.y());
}

// The band is a child of the bar's parent so that it can leave the bar's own narrow area. It is
// made once and reused; the outline is kept in screen coordinates and mapped into the parent here.
void TSplitPanel::drawOutline() {
  QWidget* host = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
  if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, host);
  band_->setGeometry(QRect(host->mapFromGlobal(outline_.topLeft()), outline_.size()));
  band_->show();
}

void TSplitPanel::eraseOutline() {
  if (band_) band_->hide();
}

void TSplitPanel::MouseDown(TMouseButton button, unsigned shift, int x, int y) {
  if (!dragging_ && button_->MouseDown(button, shift, x, y)) return;
  if (button != mbLeft) return;
  // Losing the focus aborts the drag. MouseUp cuts this connection after a finished drop,
  // ApplicationDeactivated after an abort.
  if (qApp)
    deactivation_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState s) {
      if (s != Qt::ApplicationActive) ApplicationDeactivated();
    });
  dragging_ = true;
  startX_ = x;
  startY_ = y;
  outline_ = clientOnScreen(this);
  drawOutline();
  // A missing neighbour is replaced by the parent, and a missing parent by the screen, so there is
  // a rectangle to take the limits from.
  TControl* rightC = RightControl() ? RightControl() : Parent();
  TControl* leftC = LeftControl() ? LeftControl() : Parent();
  const QRect R = rightC ? clientOnScreen(rightC) : screenRect();
  const QRect L = leftC ? clientOnScreen(leftC) : screenRect();
  // Exclusive right and bottom edges, as the class library counts them.
  const int rRight = R.x() + R.width(), rBottom = R.y() + R.height();
  // The grab offset x is added because the clip limits the pointer, not the bar. If the left
  // neighbour starts at 100 with a minimum of 50 and the bar is grabbed at x 1, the pointer stops
  // at 151 and the bar at 150.
  int right = rRight - minRight_ - Width() + x;
  int bottom = rBottom - y - minRight_;
  int left = L.x() + x + minLeft_;
  int top = L.y() + minLeft_ + Height() - y;
  const QRect screen = screenRect();
  if (splitType_ == stVertical) {
    left = 0;
    right = screen.width();
  } else {
    top = 0;
    bottom = screen.height();
  }
  // QRect takes both corners as inclusive, hence the 1 off the exclusive edges.
  clip_ = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TSplitPanel::MouseMove(unsigned shift, int x, int y) {
  if (!dragging_ && button_->MouseMove(shift, x, y)) return;
  if (!dragging_) return;
  // The pointer stays inside the clip.
  QPoint g = mapToGlobal(QPoint(x, y));
  // With neighbours smaller than their minimums the clip's right lies left of its left, and
  // std::clamp needs ordered bounds; std::max then pins the pointer to the left edge.
  g.setX(std::clamp(g.x(), clip_.left(), std::max(clip_.left(), clip_.right())));
  g.setY(std::clamp(g.y(), clip_.top(), std::max(clip_.top(), clip_.bottom())));
  const QPoint local = mapFromGlobal(g);
  eraseOutline();
  // The bar itself stands still during the drag, so each outline is built from its real place plus
  // the full offset from the press, and no rounding adds up.
  outline_ = clientOnScreen(this);
  if (splitType_ == stVertical) outline_.translate(0, local.y() - startY_);
  else outline_.translate(local.x() - startX_, 0);
  drawOutline();
}

void TSplitPanel::MouseUp(TMouseButton button, unsigned shift, int x, int y) {
  if (!dragging_ && button_->MouseUp(button, shift, x, y)) return;
  if (!dragging_ || button != mbLeft) return;
  // Cleared before the controls move, so a deactivation arriving meanwhile finds no drag to abort.
  dragging_ = false;
  eraseOutline();
  QPoint g = mapToGlobal(QPoint(x, y));
  g.setX(std::clamp(g.x(), clip_.left(), std::max(clip_.left(), clip_.right())));
  g.setY(std::clamp(g.y(), clip_.top(), std::max(clip_.top(), clip_.bottom())));
  const QPoint local = mapFromGlobal(g);
  const int d = splitType_ == stVertical ? local.y() - startY_ : local.x() - startX_;
  TWinControl* parent = alignParent();
  // The parent's alignment is held off while the bar and its neighbours change one by one. The
  // catch branch switches it on again, as a missing EnableAlign would leave the parent locked.
  if (parent) parent->DisableAlign();
  try {
    MoveBy(d);
  } catch (...) {
    if (parent) parent->EnableAlign();
    ReleaseClipCursor();
    throw;
  }
  if (parent) parent->EnableAlign();
  // Fires after any completed drag, also one that ended where it began with d at 0.
  if (OnNewPosition) OnNewPosition(this);
  ReleaseClipCursor();
  if (deactivation_) QObject::disconnect(deactivation_);
}

// The outer edges stay put while the bar moves. With d 10 the left control grows from 100 to 110,
// the bar goes from 100 to 110, and the right one goes from top 103, height 97 to top 113, height
// 87, still ending at 200. There is no limit here; the clip has already applied it.
void TSplitPanel::MoveBy(int d) {
  TControl* l = LeftControl();
  TControl* r = RightControl();
  const bool v = splitType_ == stVertical;
  auto grow = [v](TControl* c, int by) {
    if (c) v ? c->SetHeight(c->Height() + by) : c->SetWidth(c->Width() + by);
  };
  auto move = [v](TControl* c, int by) {
    if (c) v ? c->SetTop(c->Top() + by) : c->SetLeft(c->Left() + by);
  };
  if (d >= 0) {
    grow(l, d);
    move(this, d);
    grow(r, -d);
    move(r, d);
  } else {
    grow(r, -d);
    move(r, d);
    move(this, d);
    grow(l, d);
  }
}

// Leaves the clip at the size of the screen, so ClipRect is empty before the first drag but not
// after one.
void TSplitPanel::ReleaseClipCursor() {
  const QRect s = screenRect();
  clip_ = QRect(0, 0, s.width(), s.height());
}

// Nothing has been resized at this point, so dropping the band is all an abort needs.
void TSplitPanel::ApplicationDeactivated() {
  if (!dragging_) return;
  dragging_ = false;
  eraseOutline();
  ReleaseClipCursor();
  if (deactivation_) QObject::disconnect(deactivation_);
}

// ---------------------------------------------------------------------------
// Collapse and restore.

void TSplitPanel::ResizeStep(TSplitButtonType vector, int d) {
  TControl* l = LeftControl();
  TControl* r = RightControl();
  // A positive d moves the bar towards the vector's side, a negative one back. The control that
  // gives up room changes first, then the bar, then the one that gains, so for a positive d they
  // do not overlap on the way.
  switch (vector) {
    case sbtTop:
      if (l) l->SetHeight(l->Height() - d);
      SetTop(Top() - d);
      if (r) r->SetBounds(r->Left(), r->Top() - d, r->Width(), r->Height() + d);
      break;
    case sbtBottom:
      if (r) r->SetBounds(r->Left(), r->Top() + d, r->Width(), r->Height() - d);
      SetTop(Top() + d);
      if (l) l->SetHeight(l->Height() + d);
      break;
    case sbtLeft:
      if (l) l->SetWidth(l->Width() - d);
      SetLeft(Left() - d);
      if (r) r->SetBounds(r->Left() - d, r->Top(), r->Width() + d, r->Height());
      break;
    case sbtRight:
      if (r) r->SetBounds(r->Left() + d, r->Top(), r->Width() - d, r->Height());
      SetLeft(Left() + d);
      if (l) l->SetWidth(l->Width() + d);
      break;
  }
}

// Without a kept distance the bar crosses the neighbour it points at; with one it moves until the
// opposite neighbour has that size again. A lower control of 120 collapses by 120; the next click
// goes up 120 - 0, or 90 if the bar was dragged meanwhile so that the control has 30. If it has
// 150 the result is -30.
void TSplitPanel::Collapse(TSplitButtonType vector) {
  // One animation per panel: a running one ends first.
  FinishAnimation();
  TControl* l = LeftControl();
  TControl* r = RightControl();
  // The same control on both sides, or none on either, leaves no space to share.
  if (l == r) return;
  TSplitButton& b = *button_;
  const int stored = b.stored_;
  int distance = 0;
  TSplitButtonType next = vector;
  auto h = [](TControl* c) { return c ? c->Height() : 0; };
  auto w = [](TControl* c) { return c ? c->Width() : 0; };
  switch (vector) {
    case sbtTop: next = sbtBottom; distance = stored < 0 ? h(l) : stored - h(r); break;
    case sbtLeft: next = sbtRight; distance = stored < 0 ? w(l) : stored - w(r); break;
    case sbtBottom: next = sbtTop; distance = stored < 0 ? h(r) : stored - h(l); break;
    case sbtRight: next = sbtLeft; distance = stored < 0 ? w(r) : stored - w(l); break;
  }
  // Remembered in a flag because the matching EnableAlign comes in EndResize, possibly many timer
  // steps later.
  if (TWinControl* parent = alignParent()) {
    parent->DisableAlign();
    parentAlignDisabled_ = true;
  }
  b.SetVector(next);
  if (slowResize_ && distance > 0) {
    StartAnimation(distance, vector);
    return;
  }
  // Without animation, and for a restore that goes back (the bar was
  // dragged after the collapse), the whole distance moves at once.
  ResizeStep(vector, distance);
  EndResize(distance);
}

// The kept distance alternates: the first click stores it, the second clears it to -1. With
// StoreControlSize off it stays -1. The flag is cleared before EnableAlign so that the pair is
// closed once.
void TSplitPanel::EndResize(int distance) {
  if (parentAlignDisabled_) {
    parentAlignDisabled_ = false;
    if (TWinControl* parent = alignParent()) parent->EnableAlign();
  }
  TSplitButton& b = *button_;
  if (b.storeSize_) b.stored_ = b.stored_ < 0 ? distance : -1;
}

// The first step has no measured time yet and takes up to 15 pixels, or the whole distance if it
// is shorter. An interval of 0 fires whenever the event loop is idle, so other events get through
// between steps.
void TSplitPanel::StartAnimation(int distance, TSplitButtonType vector) {
  anim_ = std::make_unique<Animation>();
  anim_->total = distance;
  anim_->step = std::min(15, distance);
  anim_->vector = vector;
  if (!timer_) {
    timer_ = new QTimer(this);
    timer_->setInterval(0);
    QObject::connect(timer_, &QTimer::timeout, [this] { AnimationStep(); });
  }
  timer_->start();
}

int TSplitPanel::AnimationStep() {
  if (!anim_) return 0;
  Animation& a = *anim_;
  const int step = a.step;
  a.done += step;
  const long long t0 = Clock ? Clock() : 0;
  ResizeStep(a.vector, step);
  const long long t1 = Clock ? Clock() : 0;
  a.timeSum += t1 - t0;
  // If the first step took 4 ms the next is 4 pixels; if that one takes 6 ms, (4 + 6) / 2 gives 5.
  // The remaining distance caps the step, so the sum meets the total exactly, and the lower bound
  // of 1 keeps it moving when the clock shows 0 ms.
  a.step = std::max(1, static_cast<int>(std::min<long long>(a.timeSum / a.count, a.total - a.done)));
  ++a.count;
  if (a.done >= a.total) {
    // Copied first, since the reference a is dead after the reset.
    const int total = a.total;
    anim_.reset();
    if (timer_) timer_->stop();
    EndResize(total);
  }
  return step;
}

// The loop ends because each step moves the bar by at least one pixel.
void TSplitPanel::FinishAnimation() {
  while (anim_) AnimationStep();
}

// ---------------------------------------------------------------------------
// TSplitPane

TSplitPane::TSplitPane() {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetCaption("");
  panel_ = NewControl<TSplitPanel>(this, "SplitPanel");
  // Returns at once here, as no component is set; docking happens when the second one arrives.
  UpdateUI();
}

TSplitPane::TSplitPane(int orientation, TControl* left, TControl* right) : TSplitPane() {
  SetOrientation(orientation);
  setLeftComponent(left);
  setRightComponent(right);
  // Set after both components, which were docked with the default value, so UpdateUI must run once
  // more.
  client_ = 1;
  UpdateUI();
}

TControl* TSplitPane::LeftComponent() const { return TControl::ExactOf(left_.data()); }
TControl* TSplitPane::RightComponent() const { return TControl::ExactOf(right_.data()); }

void TSplitPane::setLeftComponent(TControl* c) {
  // The former component leaves the pane if it is still a child of it, but is not freed. Setting
  // the same component again does not detach it first.
  if (TControl* old = LeftComponent(); old && old != c && old->Parent() == this) old->SetParent(nullptr);
  left_ = c ? c->Widget() : nullptr;
  if (c) c->SetParent(this);
  UpdateUI();
}

void TSplitPane::setRightComponent(TControl* c) {
  if (TControl* old = RightComponent(); old && old != c && old->Parent() == this) old->SetParent(nullptr);
  right_ = c ? c->Widget() : nullptr;
  if (c) c->SetParent(this);
  UpdateUI();
}

void TSplitPane::SetOrientation(int v) {
  orientation_ = v;
  UpdateUI();
}

// Does nothing until both components exist. The setters for the client component and the button
// just store their value, so a caller runs this afterwards to apply them.
void TSplitPane::UpdateUI() {
  TControl* l = LeftComponent();
  TControl* r = RightComponent();
  if (!l || !r || !panel_) return;
  if (!l->Windowed() || !r->Windowed())
    throw EControlError("TSplitPane", "UpdateUI", "компоненты двойной панели должны быть оконными элементами");
  if (orientation_ == VERTICAL_SPLIT) {
    // The names cross over: a vertical split puts the components side by side, and the bar between
    // them then moves horizontally.
    panel_->SetSplitType(stHorizontal);
    if (client_ == 1) {
      l->SetAlign(alLeft);
      panel_->SetAlign(alLeft);
      r->SetAlign(alClient);
      // The arrow points at the component with the fixed size, the one a click collapses.
      if (showButton_) panel_->SplitButton()->SetVector(sbtLeft);
    } else {
      r->SetAlign(alRight);
      panel_->SetAlign(alRight);
      l->SetAlign(alClient);
      if (showButton_) panel_->SplitButton()->SetVector(sbtRight);
    }
  } else {
    panel_->SetSplitType(stVertical);
    if (client_ == 1) {
      l->SetAlign(alTop);
      panel_->SetAlign(alTop);
      r->SetAlign(alClient);
      if (showButton_) panel_->SplitButton()->SetVector(sbtTop);
    } else {
      r->SetAlign(alBottom);
      panel_->SetAlign(alBottom);
      l->SetAlign(alClient);
      if (showButton_) panel_->SplitButton()->SetVector(sbtBottom);
    }
  }
  panel_->SetLeftControl(l);
  panel_->SetRightControl(r);
}

}  // namespace vt
