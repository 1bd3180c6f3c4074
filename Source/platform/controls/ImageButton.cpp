/*
 * Paints and drives a push button from one state value plus the latch, hot and tracking flags. Qt
 * events are forwarded to the public mouse methods, which change those values and request a
 * repaint; paintEvent then brings the state in line with Enabled, takes list and index from
 * picture() and the rectangles from Placement(). Latching works between siblings: a button whose
 * latch or group settings change calls ButtonPressed on the other image buttons of its parent. The
 * image lists and the action are not owned; each is held as a raw pointer beside a life token.
 */
#include "platform/controls/ImageButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <qdrawutil.h>

namespace vt {

namespace {

// The 8 x 8 pattern of a latched button, shared by all buttons while any
// lives: button face with every pixel whose row and column have the same
// parity in the highlight colour.
int liveButtons = 0;
QPixmap* pattern = nullptr;

// Built on first use rather than at start-up, because a QPixmap needs a running QGuiApplication.
const QPixmap& Pattern(const QPalette& palette) {
  if (!pattern) {
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        img.setPixelColor(x, y, (x % 2) == (y % 2) ? palette.color(QPalette::Light) : palette.color(QPalette::Button));
    pattern = new QPixmap(QPixmap::fromImage(img));
  }
  return *pattern;
}

// Passes the length along, so a zero byte inside the text does not cut it short.
QString qtext(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// TextShowMnemonic is also used when CalcButtonLayout measures the caption, so the measured size
// matches the drawn text.
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextShowMnemonic;

}  // namespace

TImageButton::TImageButton() {
  ++liveButtons;
  resize(22, 23);
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  // Delivers moves with no button held, which MouseMove needs to refresh the hot look.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TImageButton::~TImageButton() {
  // Action() is null once the action is gone, so a dead action is not called here.
  if (TAction* a = Action()) a->Unlink(this);
  if (--liveButtons == 0) {
    delete pattern;
    // Must be null again, so that a button created later builds a new pattern instead of using the
    // deleted one.
    pattern = nullptr;
  }
}

// Replaces QWidget::repaint with update(): the paint comes later from the event loop and several
// requests merge into one. Callers may therefore request it before they have finished changing the
// state.
void TImageButton::repaint() { update(); }

void TImageButton::SetCaption(const std::string& text) {
  TGraphicControl::SetCaption(text);
  updateShortcut();
  repaint();
}

// ---- Accelerator and action -----------------------------------------------------

std::string TImageButton::Accelerator() const {
  const QString text = qtext(Caption());
  // Stops one short of the end, so a trailing "&" gives no accelerator. For "A&&B &C" the pair at
  // index 1 is skipped, the "&" at index 5 is found and "C" is returned.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;  // "&&" is a plain "&"
      continue;
    }
    // A letter outside the basic plane comes as a surrogate pair.
    const qsizetype n = text[i + 1].isHighSurrogate() && i + 2 < text.size() ? 2 : 1;
    return text.mid(i + 1, n).toStdString();
  }
  return {};
}

bool TImageButton::DialogChar(const std::string& character) {
  const std::string accel = Accelerator();
  if (accel.empty() || character.empty()) return false;
  // Upper-casing the QString rather than the bytes makes Cyrillic letters match in either case
  // too.
  if (qtext(character).toUpper() != qtext(accel).toUpper()) return false;
  QWidget* parent = parentWidget();
  if (!Enabled() || !isVisible() || !parent || !parent->isVisible()) return false;
  // Calls Click() directly, so the press and latch steps of MouseDown and MouseUp take no part.
  Click();
  return true;
}

// Alt with the accelerator, within the button's window.
void TImageButton::updateShortcut() {
  // The sequence is empty when the caption has no mnemonic; the old shortcut is then removed, or
  // its key would go on working.
  const QKeySequence keys = QKeySequence::mnemonic(qtext(Caption()));
  if (keys.isEmpty()) {
    delete shortcut_;
    shortcut_ = nullptr;
    return;
  }
  if (!shortcut_) {
    shortcut_ = new QShortcut(this);
    shortcut_->setContext(Qt::WindowShortcut);
    // The accelerator is read when the shortcut fires, and DialogChar applies its enabled and
    // visible checks, so the connection is made once and survives caption changes.
    QObject::connect(shortcut_, &QShortcut::activated, this, [this] { DialogChar(Accelerator()); });
  }
  shortcut_->setKey(keys);
}

// The pointer is handed out only while the token lives; other methods go through here rather than
// read action_ themselves.
TAction* TImageButton::Action() const { return action_ && !actionLife_.expired() ? action_ : nullptr; }

void TImageButton::SetAction(TAction* action) {
  // The old action is unlinked before action_ is overwritten, while it can still be reached.
  if (TAction* old = Action()) old->Unlink(this);
  action_ = action;
  actionLife_ = action ? action->LifeToken() : std::weak_ptr<void>();
  if (!action) return;
  action->Link(this);
  // Takes over the action's properties at once instead of waiting for its next change.
  ActionChange(action, true);
}

void TImageButton::ActionChange(TAction* action, bool) {
  if (!action) return;
  SetCaption(action->Caption);
  SetHint(action->Hint);
  SetEnabled(action->Enabled);
  SetVisible(action->Visible);
  TImageList* list = action->Images;
  // The action's list serves only for the range check; Images is not set from it. An index the
  // button already has wins: with action index 3 in a list of 5 and button indexes -1, -1 and 7,
  // the result is 3, 3 and 7.
  if (list && action->ImageIndex >= 0 && action->ImageIndex < list->Count() && imageIndex_ < 0) {
    imageIndex_ = action->ImageIndex;
    if (hotImageIndex_ < 0) hotImageIndex_ = action->ImageIndex;
    if (disabledImageIndex_ < 0) disabledImageIndex_ = action->ImageIndex;
  }
  repaint();
}

void TImageButton::Click() {
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (TAction* a = Action()) a->Execute(this);
}

TImageList* TImageButton::Images() const { return images_.Get(); }
TImageList* TImageButton::HotImages() const { return hotImages_.Get(); }
TImageList* TImageButton::DisabledImages() const { return disabledImages_.Get(); }
void TImageButton::SetImages(TImageList* list) {
  // Storing the token with the pointer lets Get() answer null after the list is destroyed.
  images_ = {list, list ? list->LifeToken() : std::weak_ptr<void>()};
  repaint();
}
void TImageButton::SetHotImages(TImageList* list) {
  hotImages_ = {list, list ? list->LifeToken() : std::weak_ptr<void>()};
  repaint();
}
void TImageButton::SetDisabledImages(TImageList* list) {
  disabledImages_ = {list, list ? list->LifeToken() : std::weak_ptr<void>()};
  repaint();
}
void TImageButton::SetImageIndex(int v) {
  imageIndex_ = v;
  repaint();
}
void TImageButton::SetHotImageIndex(int v) {
  hotImageIndex_ = v;
  repaint();
}
void TImageButton::SetDisabledImageIndex(int v) {
  disabledImageIndex_ = v;
  repaint();
}
void TImageButton::SetAllowAllUp(bool v) {
  if (allowAllUp_ == v) return;
  allowAllUp_ = v;
  // Siblings in the same group copy the new value in ButtonPressed, so the group agrees on it.
  updateExclusive();
}
void TImageButton::SetGroupIndex(int v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  // On joining a group, its other buttons take this button's AllowAllUp, and if this one is down
  // they are released.
  updateExclusive();
}
void TImageButton::SetFlat(bool v) {
  flat_ = v;
  repaint();
}
void TImageButton::SetLayout(TButtonLayout v) {
  layout_ = v;
  repaint();
}
void TImageButton::SetMargin(int v) {
  // -1 is let through as the automatic margin, which CalcButtonLayout works out.
  if (v < -1 || v == margin_) return;
  margin_ = v;
  repaint();
}
void TImageButton::SetSpacing(int v) {
  spacing_ = v;
  repaint();
}
void TImageButton::SetTransparent(bool v) {
  transparent_ = v;
  // The opaque attribute promises Qt that the whole area gets painted. A transparent button can't
  // promise that, as the parent has to show through.
  setAttribute(Qt::WA_OpaquePaintEvent, !v);
  repaint();
}
void TImageButton::SetRightToLeft(bool v) {
  rightToLeft_ = v;
  repaint();
}

void TImageButton::SetDown(bool v) {
  // Group 0 means no group, and such a button can't latch.
  if (groupIndex_ == 0) v = false;
  // With AllowAllUp off, a down button can't be raised here; only ButtonPressed, called for a
  // sibling going down, clears its latch.
  if (v == down_ || (down_ && !allowAllUp_)) return;
  down_ = v;
  if (v) {
    // A button coming from a mouse press is in bsDown, and MouseUp requests the repaint itself.
    if (state_ == bsUp) repaint();
    state_ = bsExclusive;
    // down_ has to be set before this call, because the siblings read it through sender->Down().
    updateExclusive();
  } else {
    state_ = bsUp;
    repaint();
  }
}

// Groups are local to a parent: equal group numbers under different parents do not affect each
// other.
void TImageButton::updateExclusive() {
  if (groupIndex_ == 0) return;
  TWinControl* p = Parent();
  if (!p) return;
  for (TControl* c : p->ChildControls())
    if (auto* b = dynamic_cast<TImageButton*>(c); b && b != this) b->ButtonPressed(groupIndex_, this);
}

void TImageButton::ButtonPressed(int group, TImageButton* sender) {
  if (group != groupIndex_ || !sender || sender == this) return;
  // The sender also calls when only its group settings changed; the latch is released just when
  // the sender is really down.
  if (sender->Down() && down_) {
    down_ = false;
    state_ = bsUp;
    repaint();
  }
  allowAllUp_ = sender->AllowAllUp();
}

// ---- State and placement ----------------------------------------------------------

void TImageButton::syncState() {
  if (!Enabled()) {
    state_ = bsDisabled;
    tracking_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  }
}

QRect TImageButton::ContentRect() const {
  // Flat buttons lose their one-pixel edge, others the push-button frame.
  return flat_ ? rect().adjusted(1, 1, -1, -1) : rect().adjusted(2, 2, -2, -2);
}

// List and index fall back separately: a hot list with hot index -1 is read at ImageIndex. The
// range check comes last, against the list finally chosen.
std::pair<TImageList*, int> TImageButton::picture() const {
  TImageList* list = Images();
  int index = imageIndex_;
  if (state_ == bsDisabled) {
    if (DisabledImages()) list = DisabledImages();
    if (disabledImageIndex_ >= 0) index = disabledImageIndex_;
  } else if (mouseInControl_) {
    if (HotImages()) list = HotImages();
    if (hotImageIndex_ >= 0) index = hotImageIndex_;
  }
  if (!list || index < 0 || index >= list->Count()) return {nullptr, -1};
  return {list, index};
}

bool TImageButton::DrawsGreyed() const {
  return !Enabled() && !DisabledImages() && disabledImageIndex_ < 0 && picture().first;
}

// Places picture and caption along one axis and centres them on the other. With width 100, picture
// 16, caption 40, blGlyphLeft, margin -1 and spacing 4, the margin is (100 - 16 - 4 - 40 + 1) / 2
// = 20; the picture starts at 20 and the caption at 40.
TImageButton::TPlacement TImageButton::CalcButtonLayout(const QRect& client, int offset) const {
  TButtonLayout layout = layout_;
  int margin = margin_, spacing = spacing_;
  if (rightToLeft_) {
    if (layout == blGlyphLeft)
      layout = blGlyphRight;
    else if (layout == blGlyphRight)
      layout = blGlyphLeft;
  }
  const auto [list, index] = picture();
  const QSize pic = list ? QSize(list->Width(), list->Height()) : QSize(0, 0);
  const std::string caption = Caption();
  const QSize cap = caption.empty() ? QSize(0, 0) : QFontMetrics(font()).size(Qt::TextShowMnemonic, qtext(caption));
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  QPoint picPos, capPos;
  // Across the layout direction both are centred.
  if (horizontal) {
    picPos.setY((client.height() - pic.height() + 1) / 2);
    capPos.setY((client.height() - cap.height() + 1) / 2);
  } else {
    picPos.setX((client.width() - pic.width() + 1) / 2);
    capPos.setX((client.width() - cap.width() + 1) / 2);
  }
  // A lone picture or caption has no gap to keep. Zero also replaces an automatic spacing of -1,
  // so a lone item with automatic margin is centred.
  if (pic.isEmpty() || cap.isEmpty()) spacing = 0;
  const int size = horizontal ? client.width() : client.height();
  const int picSize = horizontal ? pic.width() : pic.height();
  const int capSize = horizontal ? cap.width() : cap.height();
  if (margin == -1) {
    if (spacing == -1) {
      // Both automatic: the free space is split into three equal parts. With width 100, picture 16
      // and caption 40, 44 / 3 gives 14 for margin and spacing alike.
      margin = (size - picSize - capSize) / 3;
      spacing = margin;
    } else {
      margin = (size - picSize - spacing - capSize + 1) / 2;
    }
  } else if (spacing == -1) {
    // A fixed margin with automatic spacing halves the rest between the gap and the far side:
    // margin 10 in the same case gives (100 - 10 - 56) / 2 = 17.
    spacing = (size - margin - picSize - capSize) / 2;
  }
  int picAt = 0, capAt = 0;
  if (layout == blGlyphLeft || layout == blGlyphTop) {
    picAt = margin;
    capAt = picAt + picSize + spacing;
  } else {
    // Measured from the far edge: width 100, margin 10, spacing 4 put a 16-wide picture at 74 and
    // a 40-wide caption at 30.
    picAt = size - margin - picSize;
    capAt = picAt - spacing - capSize;
  }
  if (horizontal) {
    picPos.setX(picAt);
    capPos.setX(capAt);
  } else {
    picPos.setY(picAt);
    capPos.setY(capAt);
  }
  // The offset shifts picture and caption together, which gives the pressed look.
  const QPoint origin = client.topLeft() + QPoint(offset, offset);
  TPlacement out;
  if (list) out.Picture = QRect(picPos + origin, pic);
  if (!cap.isEmpty()) out.Caption = QRect(capPos + origin, cap);
  return out;
}

TImageButton::TPlacement TImageButton::Placement() const {
  return CalcButtonLayout(ContentRect(), state_ == bsDown || state_ == bsExclusive ? 1 : 0);
}

// ---- Painting ---------------------------------------------------------------------

void TImageButton::paintEvent(QPaintEvent*) {
  // Must come first, since the frame, picture() and Placement() all read state_.
  syncState();
  QPainter p(this);
  const QPalette& pal = palette();
  const bool pressed = state_ == bsDown || state_ == bsExclusive;
  QRect r = rect();
  if (flat_) {
    if (pressed || (mouseInControl_ && state_ != bsDisabled)) {
      // Sunken outer edge when down, raised inner otherwise.
      qDrawShadePanel(&p, r, pal, pressed, 1, transparent_ ? nullptr : &pal.brush(QPalette::Button));
    } else if (!transparent_) {
      p.fillRect(r, pal.color(QPalette::Button));
    }
  } else {
    qDrawWinButton(&p, r, pal, pressed, &pal.brush(QPalette::Button));
  }
  r = ContentRect();
  // The pattern marks a latched button, but is left out while a flat one is hot. It fills the
  // content area only and keeps the frame drawn above.
  if (state_ == bsExclusive && !(flat_ && mouseInControl_)) p.fillRect(r, QBrush(Pattern(pal)));
  const TPlacement at = Placement();
  if (const auto [list, index] = picture(); list) {
    const QIcon icon = list->Icon(index);
    const QIcon::Mode mode = DrawsGreyed() ? QIcon::Disabled : QIcon::Normal;
    p.drawPixmap(at.Picture.topLeft(), icon.pixmap(at.Picture.size(), mode));
  }
  if (!at.Caption.isEmpty()) {
    const QString text = qtext(Caption());
    const int flags = kTextFlags | (rightToLeft_ ? Qt::TextForceRightToLeft : 0);
    if (state_ == bsDisabled) {
      // Engraved: the highlight one pixel down and right, the shadow in place.
      p.setPen(pal.color(QPalette::Light));
      // The light copy goes first, so that the dark text lies over it.
      p.drawText(at.Caption.translated(1, 1), flags, text);
      p.setPen(pal.color(QPalette::Dark));
    } else {
      p.setPen(pal.color(QPalette::ButtonText));
    }
    p.drawText(at.Caption, flags, text);
  }
}

// ---- Mouse ----------------------------------------------------------------------

void TImageButton::MouseDown(int, int) {
  if (!Enabled()) return;
  // A latched button keeps its bsExclusive look while pressed.
  if (!down_) {
    state_ = bsDown;
    repaint();
  }
  tracking_ = true;
}

void TImageButton::MouseMove(int x, int y) {
  if (tracking_) {
    const bool inside = x >= 0 && x < width() && y >= 0 && y <= height();
    // Dragging off an unlatched button raises it and dragging back presses it again; a latched one
    // looks the same throughout.
    const TState s = inside ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
    if (s != state_) {
      state_ = s;
      repaint();
    }
  } else if (!mouseInControl_) {
    // Catches a pointer already over the button that MouseEnter passed over, for instance during a
    // mouse grab.
    updateHot();
  }
}

void TImageButton::MouseUp(int x, int y) {
  // Ignores a release whose press was not accepted, or whose tracking ended when the button was
  // disabled.
  if (!tracking_) return;
  tracking_ = false;
  const bool inside = x >= 0 && x < width() && y >= 0 && y <= height();
  if (groupIndex_ == 0) {
    state_ = bsUp;
    mouseInControl_ = false;
    if (inside) repaint();
  } else {
    if (inside)
      SetDown(!down_);
    else if (down_)
      state_ = bsExclusive;
    // A latched button that stays down keeps its latched look.
    if (inside && down_) state_ = bsExclusive;
    if (inside && !down_) state_ = bsUp;
    repaint();
  }
  // Runs after the latch is settled, so an OnClick handler reads the final Down(). It also runs
  // when a down button had to stay down.
  if (inside) Click();
  updateHot();
}

void TImageButton::updateHot() {
  if (!flat_ || !Enabled()) return;
  // Asks Qt for the present position rather than rely on enter and leave events, which may have
  // been ignored during the press.
  const bool hot = underMouse();
  if (hot != mouseInControl_) {
    mouseInControl_ = hot;
    repaint();
  }
}

void TImageButton::MouseEnter() {
  if (flat_ && Enabled() && !mouseInControl_ && !QWidget::mouseGrabber()) {
    mouseInControl_ = true;
    repaint();
  }
}

void TImageButton::MouseLeave() {
  // A press keeps the hot look while the pointer is outside; MouseUp brings it up to date.
  if (flat_ && Enabled() && mouseInControl_ && !tracking_) {
    mouseInControl_ = false;
    repaint();
  }
}

void TImageButton::DblClick() {
  if (down_ && OnDblClick) OnDblClick(this);
}

void TImageButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}
void TImageButton::mouseMoveEvent(QMouseEvent* e) { MouseMove(e->position().toPoint().x(), e->position().toPoint().y()); }
void TImageButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}
void TImageButton::mouseDoubleClickEvent(QMouseEvent*) { DblClick(); }
void TImageButton::enterEvent(QEnterEvent*) { MouseEnter(); }
void TImageButton::leaveEvent(QEvent*) { MouseLeave(); }
void TImageButton::changeEvent(QEvent* e) {
  // Picture, greying and placement are worked out anew in each paint, so a repaint is enough for
  // these changes.
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
    repaint();
  QWidget::changeEvent(e);
}

}  // namespace vt
