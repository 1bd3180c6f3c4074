/*
 * Gives Qt widgets the behaviour of a docking control library: it creates the application object,
 * converts colours, cursors and key codes, docks children and turns Qt events into callbacks. Qt
 * events enter through DispatchEvent, which fires the handlers around the widget's own processing
 * and calls Realign when a size or the set of children changes. Realign passes the client
 * rectangle to ArrangeChildren, which has AlignItems compute the bounds and writes them back to
 * the widgets. Parent and child links are read from the Qt widget tree on demand, so there is no
 * second list to keep in step. The application object, the last focused widget and the class table
 * are shared by the whole process, and an application object must exist before a control is built.
 */
#include "platform/controls/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/controls/DrawingApplication.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/script/ScriptEngine.h"
#include "platform/text/Text.h"
#include "platform/text/Words.h"

#include <charconv>
#include <cstdint>

namespace vt {

// Tries the names first and parses a number only when none matches. The result may be negative:
// "$80000005" gives the same int as clWindow.
int StringToColor(const std::string& text) {
  static const std::pair<const char*, int> names[] = {
      {"clBlack", clBlack},   {"clMaroon", 0x000080}, {"clGreen", clGreen},     {"clOlive", 0x008080},
      {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},     {"clGray", clGray},
      {"clSilver", clSilver}, {"clRed", clRed},       {"clLime", 0x00FF00},     {"clYellow", clYellow},
      {"clBlue", clBlue},     {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},    {"clWhite", clWhite},
      {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clInfoBk", clInfoBk}, {"clNone", clNone},
      {"clDefault", clDefault}};
  for (const auto& [name, value] : names)
    if (SameText(text, name)) return value;
  std::string t = Trim(text);
  int base = 10;
  // The prefix is cut off because from_chars accepts none. A lone "$" leaves an empty text, and a
  // lone "0x" stays decimal and stops at the x; both end in the exception below.
  if (!t.empty() && t[0] == '$') {
    t.erase(0, 1);
    base = 16;
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.erase(0, 2);
    base = 16;
  }
  long long v = 0;
  const char* b = t.data();
  const char* e = b + t.size();
  if (base == 10 && b != e && *b == '-') ++b;
  auto [p, ec] = std::from_chars(b, e, v, base);
  // The p != e test rejects trailing characters, so "12px" fails instead of giving 12. The upper
  // limit keeps the value within 32 bits.
  if (t.empty() || ec != std::errc() || p != e || v > 0xFFFFFFFFLL)
    throw EBaseException("", "StringToColor", "'" + text + "' is not a valid color value");
  if (base == 10 && !t.empty() && t[0] == '-') v = -v;
  // Going through 32 unsigned bits maps values from 0x80000000 up onto negative ints, the form in
  // which the system colours are declared.
  return static_cast<int>(static_cast<std::uint32_t>(v));
}

// ---------------------------------------------------------------------------
// Application object

namespace {
QApplication* g_app = nullptr;
// QApplication keeps references to argc and argv for its whole life, so they are static data and
// not locals of the function that creates it.
int g_argc = 1;
char g_arg0[] = "vantor";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

// Evaluated anew on each call, so the answer follows the system property and the environment. The
// server edition says no even when a display is set.
bool ScreensAllowed() {
  if (SystemProperties::Get("ТипСистемы") == "СерверКельв") return false;
  auto set = [](const char* n) {
    const char* v = std::getenv(n);
    // A variable that is set but empty counts as not set.
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

namespace {
bool serverEdition() { return SystemProperties::Get("ТипСистемы") == "СерверКельв"; }

void installMessageHandler() {
  // Messages of the toolkit go to the framework's log: its warnings about
  // the environment (no runtime folder, no window raising offscreen) are
  // not the user's business.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Qt warnings are logged at debug level like plain messages; just critical and fatal ones
    // become errors.
    const int level = type == QtCriticalMsg || type == QtFatalMsg ? llError : llDebug;
    LogEvent("Qt: " + text.toStdString(), level);
  });
}
}  // namespace

void EnsureApplication() {
  // The server edition and a run without a screen have no controls, even
  // where an application object draws pictures offscreen.
  if (!ScreensAllowed())
    throw EControlError("", "EnsureApplication", "экраны в этом запуске недоступны (нет дисплея или серверная редакция)");
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    // An application object made by other code without widgets (scripts)
    // cannot carry controls.
    if (!qobject_cast<QApplication*>(existing))
      throw EControlError("", "EnsureApplication", "объект приложения создан без поддержки экранов");
    return;
  }
  // Installed before the application object is built, so messages from its construction already
  // reach the log.
  installMessageHandler();
  // The application object sets the C library's locale from the
  // environment; numbers must keep being read and written with a point.
  const char* current = std::setlocale(LC_ALL, nullptr);
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string saved = current ? current : "C";
  g_app = new QApplication(g_argc, g_argv);
  std::setlocale(LC_ALL, saved.c_str());
}

// Returns true when an application object able to draw is there afterwards. An existing one is
// judged by its type and never replaced; the server edition gets none. The mutex keeps two threads
// that come here at once from both creating one.
bool EnsureDrawingApplication() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (QCoreApplication* existing = QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(existing);
  if (serverEdition()) return false;
  // The application object sets the C library's locale from the
  // environment; numbers must keep being read and written with a point.
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  // Puts the locale back on every way out, including an exception from EnsureApplication. It holds
  // a reference to saved, so saved must be declared before it and thus outlive it.
  struct Restore {
    const std::string& locale;
    ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
  } restore{saved};
  if (ScreensAllowed()) {
    EnsureApplication();
    return true;
  }
  // No display: the same application object, drawing offscreen. The run
  // still counts as one without a screen (ScreensAllowed stays false).
  static int argc = 3;
  // These are writable static arrays because Qt takes argv as non-const char pointers and goes on
  // using it after this function returns. The count of 3 covers the program name, the option and
  // its value, without the closing null.
  static char platformOption[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {g_arg0, platformOption, offscreen, nullptr};
  installMessageHandler();
  g_app = new QApplication(argc, argv);
  return true;
}

// Scripts need an application object too: when they come first, they make
// the widget application where screens are allowed, so controls made later
// find one they can carry.
namespace {
// The comma expression makes the call part of a constant's initializer, so the maker is handed
// over during static initialization. The lambda drops the bool result, so a refusal is not
// reported through it.
const bool g_scriptAppMaker = (SetQtApplicationMaker([] { EnsureDrawingApplication(); }), true);
}  // namespace

// An application object that only draws pictures (a run without a screen)
// carries no controls and does not count.
bool ApplicationCreated() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && ScreensAllowed();
}

void ProcessMessages() {
  // Does nothing without an application object. Event handlers run inside this call, so controls
  // may have changed or be gone when it returns.
  if (QApplication::instance()) QApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Docking arithmetic

const char* AlignName(TAlign a) {
  switch (a) {
    case alTop: return "alTop";
    case alBottom: return "alBottom";
    case alLeft: return "alLeft";
    case alRight: return "alRight";
    case alClient: return "alClient";
    default: return "alNone";
  }
}

TAlign AlignOfName(const std::string& name) {
  // Compares against AlignName's own output, so both directions share one spelling. A new
  // alignment has to be added to this list as well as to the switch above.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient})
    if (SameText(name, AlignName(a))) return a;
  return alNone;
}

// The minimum is applied after the maximum and wins when they conflict: with MaxWidth 50 and
// MinWidth 80, a width of 100 becomes first 50, then 80.
void ApplyConstraints(const TSizeConstraints& c, int& width, int& height) {
  if (c.MaxWidth > 0 && width > c.MaxWidth) width = c.MaxWidth;
  if (c.MinWidth > 0 && width < c.MinWidth) width = c.MinWidth;
  if (c.MaxHeight > 0 && height > c.MaxHeight) height = c.MaxHeight;
  if (c.MinHeight > 0 && height < c.MinHeight) height = c.MinHeight;
}

namespace {
// Decides whether c1 goes before c2, which is already in the list. The strict comparison for top
// and left keeps equal items in list order, while >= for bottom and right puts a later equal item
// first and so reverses them. Client items never go before one another.
bool insertBefore(const TAlignItem& c1, const TAlignItem& c2, TAlign a) {
  switch (a) {
    case alTop: return c1.Bounds.Top < c2.Bounds.Top;
    case alBottom: return c1.Bounds.Top + c1.Bounds.Height >= c2.Bounds.Top + c2.Bounds.Height;
    case alLeft: return c1.Bounds.Left < c2.Bounds.Left;
    case alRight: return c1.Bounds.Left + c1.Bounds.Width >= c2.Bounds.Left + c2.Bounds.Width;
    default: return false;
  }
}
}  // namespace

// Keeps four running edges of the free space and moves one inwards per docked item. In a 200x100
// client area, a top item 20 high gets 0,0,200x20, a left item 50 wide then gets 0,20,50x80, and a
// client item is left with 50,20,150x80.
void AlignItems(const TBounds& client, std::vector<TAlignItem>& items) {
  int left = client.Left, top = client.Top, right = client.Left + client.Width, bottom = client.Top + client.Height;
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    // Holds indices sorted by insertion, so the caller's item order stays untouched. The sort
    // finishes before this kind's bounds are rewritten, so it compares the old positions.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].Align != a || !items[i].Visible) continue;
      std::size_t j = 0;
      while (j < order.size() && !insertBefore(items[i], items[order[j]], a)) ++j;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(j), i);
    }
    for (std::size_t i : order) {
      TAlignItem& it = items[i];
      int w = right - left;
      // Left and right items keep their own width. The others stretch across the free space,
      // unless earlier items have used up more than there was; then they too keep their width
      // rather than get a negative one.
      if (w < 0 || a == alLeft || a == alRight) w = it.Bounds.Width;
      int h = bottom - top;
      if (h < 0 || a == alTop || a == alBottom) h = it.Bounds.Height;
      int nl = left, nt = top;
      switch (a) {
        case alTop: top += h; break;
        // The edge moves first, because the item's top is the new edge: with bottom at 100 and a
        // height of 20, the item starts at 80.
        case alBottom: bottom -= h; nt = bottom; break;
        case alLeft: left += w; break;
        case alRight: right -= w; nl = right; break;
        // A client item moves no edge here, so several client items share the same rectangle
        // unless constraints change it.
        default: break;
      }
      int aw = w, ah = h;
      ApplyConstraints(it.Constraints, aw, ah);
      it.Bounds = {nl, nt, aw, ah};
      // The edge was moved by the unconstrained size, so the difference is given back. A left item
      // 50 wide with MaxWidth 30 moved left from 0 to 50; subtracting 20 leaves it at 30, where
      // the item really ends.
      if (aw != w || ah != h) {
        switch (a) {
          case alTop: top -= h - ah; break;
          case alBottom: bottom += h - ah; break;
          case alLeft: left -= w - aw; break;
          case alRight: right += w - aw; break;
          case alClient:
            right -= w - aw;
            bottom -= h - ah;
            break;
          default: break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl() = default;

TControl::~TControl() = default;

// Relies on the virtual Widget(), so it must run from the constructor of the class that is both
// widget and control, not from TControl's own.
void TControl::InitControl() {
  QWidget* w = Widget();
  // Closing just hides the widget; its lifetime stays with its Qt parent or with FreeControl.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->resize(std::max(w->width(), 1), std::max(w->height(), 1));
}

// This cast crosses from the widget side of an object to its control side, which works because
// TControlT derives from both. A plain Qt widget gives null.
TControl* TControl::ExactOf(QWidget* widget) { return widget ? dynamic_cast<TControl*>(widget) : nullptr; }

// Unlike Parent, this walk starts at the widget itself and does not stop at windows.
TControl* TControl::Of(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (TControl* c = ExactOf(w)) return c;
  return nullptr;
}

std::string TControl::Name() const { return Widget()->objectName().toStdString(); }
void TControl::SetName(const std::string& name) { Widget()->setObjectName(QString::fromStdString(name)); }

// A window has no parent control even if Qt gives it an owner widget. Plain Qt widgets in between
// are skipped, but the search ends at the first control found.
TWinControl* TControl::Parent() const {
  QWidget* w = Widget();
  if (w->isWindow()) return nullptr;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (TControl* c = ExactOf(p)) return dynamic_cast<TWinControl*>(c);
  return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  TWinControl* old = Parent();
  // For a null parent, having no parent control is not enough to stop: a control sitting in a
  // plain Qt widget still has to be detached.
  if (old == parent && (parent || !Widget()->parentWidget())) return;
  if (parent == this) throw EControlError("TControl", "SetParent", "a control cannot be its own parent");
  // Checked before anything is changed, so a refused move leaves the control where it was. A cycle
  // would make the upward walks endless.
  for (TWinControl* p = parent; p; p = p->Parent())
    if (p == this) throw EControlError("TControl", "SetParent", "a control cannot be put inside itself");
  if (old) old->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  else Widget()->setParent(nullptr);
}

TCustomForm* TControl::GetParentForm() const {
  // Starts at the control itself, so a form returns itself.
  for (const TControl* c = this; c; c = c->Parent())
    if (auto f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
  return nullptr;
}

int TControl::Left() const { return Widget()->x(); }
int TControl::Top() const { return Widget()->y(); }
int TControl::Width() const { return Widget()->width(); }
int TControl::Height() const { return Widget()->height(); }
TBounds TControl::Bounds() const { return {Left(), Top(), Width(), Height()}; }

// Limits the size, applies it and then redocks. For a docked control the parent's docking has the
// last word, so the values passed in may not be the ones that remain.
void TControl::SetBounds(int left, int top, int width, int height) {
  ApplyConstraints(constraints_, width, height);
  // A widget is at most QWIDGETSIZE_MAX wide and high; its edges stay
  // within what an int holds.
  width = std::clamp(width, 0, QWIDGETSIZE_MAX);
  height = std::clamp(height, 0, QWIDGETSIZE_MAX);
  left = std::clamp(left, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  top = std::clamp(top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QWidget* w = Widget();
  // For a window, move() and x() count the frame while setGeometry() does not. Using move() keeps
  // Left() and Top() in agreement with what was set here.
  if (w->isWindow()) {
    w->move(left, top);
    w->resize(width, height);
  } else {
    w->setGeometry(left, top, width, height);
  }
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
  if (auto wc = dynamic_cast<TWinControl*>(this)) wc->Realign();
  if (align_ != alNone) RequestParentAlign();
  else if (TWinControl* p = Parent(); p && p->PlacesEveryChild()) p->Realign();
}

void TControl::SetConstraints(const TSizeConstraints& c) {
  constraints_ = c;
  // Setting the present bounds again applies the new limits at once: a control 80 wide that gets
  // MaxWidth 50 shrinks to 50.
  SetBounds(Left(), Top(), Width(), Height());
  RequestParentAlign();
}

// Switching to alNone keeps the current bounds; the siblings then share the space it gave up.
void TControl::SetAlign(TAlign a) {
  if (align_ == a) return;
  align_ = a;
  RequestParentAlign();
}

void TControl::RequestParentAlign() {
  if (TWinControl* p = Parent()) p->Realign();
}

bool TControl::Visible() const { return !explicitHidden_; }

void TControl::SetVisible(bool v) {
  explicitHidden_ = !v;
  QWidget* w = Widget();
  // Without a parent, showing the widget would open it as a window of its own. The switch is
  // remembered, and InsertControl shows the control once it has a parent.
  if (w->parentWidget()) w->setVisible(v);
  if (align_ != alNone) RequestParentAlign();
}

bool TControl::Showing() const { return Widget()->isVisible(); }
bool TControl::Enabled() const { return Widget()->isEnabled(); }
void TControl::SetEnabled(bool v) { Widget()->setEnabled(v); }

void TControl::SetCaption(const std::string& text) { caption_ = text; }

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  // The text is kept even while hints are off, which lets SetShowHint bring it back by calling
  // this again.
  Widget()->setToolTip(showHint_ ? QString::fromStdString(hint) : QString());
}
void TControl::SetShowHint(bool v) {
  showHint_ = v;
  SetHint(hint_);
}

unsigned TControl::FontStyle() const {
  QFont f = Widget()->font();
  return (f.bold() ? fsBold : 0u) | (f.italic() ? fsItalic : 0u) | (f.underline() ? fsUnderline : 0u) |
         (f.strikeOut() ? fsStrikeOut : 0u);
}
void TControl::SetFontStyle(unsigned style) {
  QFont f = Widget()->font();
  f.setBold(style & fsBold);
  f.setItalic(style & fsItalic);
  f.setUnderline(style & fsUnderline);
  f.setStrikeOut(style & fsStrikeOut);
  Widget()->setFont(f);
}
int TControl::FontSize() const { return Widget()->font().pointSize(); }
void TControl::SetFontSize(int points) {
  QFont f = Widget()->font();
  // Zero and negative sizes are ignored. Qt reports -1 for a font sized in pixels, so passing such
  // a FontSize() back in changes nothing.
  if (points > 0) f.setPointSize(points);
  Widget()->setFont(f);
}

namespace {
// A negative value has the top bit set and names a system colour by its low byte, looked up in the
// palette: the low byte of clWindow is 0x05, which gives Base. Codes without a case fall back to
// Window. Other values hold red in the lowest byte, so 0xFF0000 is blue.
QColor qcolorOf(int color, const QPalette& pal) {
  if (color < 0) {
    switch (color & 0xFF) {
      case 0x0F: return pal.color(QPalette::Button);
      case 0x05: return pal.color(QPalette::Base);
      case 0x18: return pal.color(QPalette::ToolTipBase);
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Several codes share a Qt shape, so the code cannot be recovered from the widget; that is why
// SetCursor keeps it in cursor_.
Qt::CursorShape cursorShapeOf(int c) {
  switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}
}  // namespace

void TControl::SetColor(int color) {
  color_ = color;
  QWidget* w = Widget();
  // Must come before the conversion: both constants are positive, so qcolorOf would read clDefault
  // as black and clNone as white. The empty palette lets the widget inherit its colours again.
  if (color == clDefault || color == clNone) {
    w->setAutoFillBackground(false);
    w->setPalette(QPalette());
    return;
  }
  QPalette pal = w->palette();
  QColor c = qcolorOf(color, pal);
  // Set for three roles because widgets differ in which one they paint their background with.
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  pal.setColor(QPalette::Button, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void TControl::SetCursor(int cursor) {
  cursor_ = cursor;
  // Unsetting lets the parent's cursor show through, which an explicit arrow would not.
  if (cursor == crDefault) Widget()->unsetCursor();
  else Widget()->setCursor(QCursor(cursorShapeOf(cursor)));
}

bool TControl::DragTo(TControl* target, int x, int y) {
  bool accept = false;
  if (target && target->OnDragOver) {
    target->OnDragOver(target, this, x, y, dsDragEnter, accept);
    // Cleared so that the answer to the move alone decides; accepting just the enter event is not
    // enough.
    accept = false;
    target->OnDragOver(target, this, x, y, dsDragMove, accept);
  }
  // accept can be true only if the target exists and has OnDragOver, so no null test is needed. A
  // drop counts as accepted even without an OnDragDrop handler.
  if (accept && target->OnDragDrop) target->OnDragDrop(target, this, x, y);
  if (OnEndDrag) OnEndDrag(this, accept ? target : nullptr, x, y);
  return accept;
}

bool TControl::Focused() const { return Widget()->hasFocus(); }
// Visibility is not considered: a hidden control can still answer true.
bool TControl::CanFocus() const {
  return Windowed() && Widget()->isEnabled() && Widget()->focusPolicy() != Qt::NoFocus;
}
void TControl::SetFocus() {
  QWidget* w = Widget();
  // In an inactive window Qt just notes the focus widget and sends no focus event yet, so the
  // window is activated first. Windows that are not visible are left alone.
  if (QWidget* win = w->window(); win && win->isVisible() && !win->isActiveWindow()) {
    win->activateWindow();
    QApplication::setActiveWindow(win);
  }
  w->setFocus(Qt::OtherFocusReason);
}

void TControl::Repaint() { Widget()->repaint(); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

namespace {
// Builds the ssXxx bit set; Ctrl with the left button held gives 4 + 8 = 12. Key events leave out
// the buttons.
unsigned shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}
TMouseButton buttonOf(Qt::MouseButton b) {
  // Buttons other than right and middle are reported as mbLeft, yet DispatchEvent counts only Qt's
  // real left button as a click.
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}
int vkOf(int key) {
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a separate key, Backtab; here it is VK_TAB, and the handler tells
    // them apart by ssShift.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // The punctuation keys of the US layout.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: break;
  }
  // Both ranges are contiguous, so an offset is enough: F5 gives 112 + 4 = 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  // Qt's codes for letters and digits are the ASCII values of capitals and digits, the same as the
  // virtual key codes.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  return key & 0xFFFF;
}
}  // namespace

int VirtualKeyOf(int qtKey) { return vkOf(qtKey); }

namespace {
// The control that had the focus last (its own exit has fired when the next
// one gets the focus).
QPointer<QWidget> g_lastFocused;

// The containers around a control, innermost first, up to the form (not
// included).
std::vector<TControl*> containersOf(TControl* c) {
  // A null control gives an empty list, which is how the first focus of the run is handled.
  std::vector<TControl*> out;
  for (TWinControl* p = c ? c->Parent() : nullptr; p && !dynamic_cast<TCustomForm*>(p); p = p->Parent())
    out.push_back(p);
  return out;
}
}  // namespace

// Focus moved to c: the containers left fire their exits (innermost first),
// then the containers reached fire their enters (outermost first), as the
// class library does; the control's own enter follows.
void TControl::EnterContainers(TControl* c) {
  // The QPointer turns null when its widget is destroyed, so a freed control counts as no previous
  // focus and its containers get no exits.
  TControl* old = ExactOf(g_lastFocused.data());
  // Stored before any handler runs, so a handler that moves the focus again starts from the new
  // control.
  g_lastFocused = c->Widget();
  if (old == c) return;
  // Containers in both lists stay silent. Moving from an edit in panel A to one in panel B, both
  // inside panel P, fires A's exit and B's enter but nothing for P.
  std::vector<TControl*> left = containersOf(old), reached = containersOf(c);
  auto contains = [](const std::vector<TControl*>& v, TControl* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  for (TControl* p : left)
    if (!contains(reached, p) && p->OnExit) p->OnExit(p);
  for (auto it = reached.rbegin(); it != reached.rend(); ++it)
    if (!contains(left, *it) && (*it)->OnEnter) (*it)->OnEnter(*it);
}

// base is the Qt class's own event handling. Each case decides whether the callbacks come before
// or after it; returning true without calling it swallows the event.
bool TControl::DispatchEvent(QEvent* e, const std::function<bool(QEvent*)>& base) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint p = me->position().toPoint();
      if (OnMouseDown) OnMouseDown(this, buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
      // A press only starts a possible click. The release confirms it, and a drag or a double
      // click cancels it.
      clickPending_ = me->button() == Qt::LeftButton;
      pressX_ = p.x();
      pressY_ = p.y();
      dragging_ = false;
      return base(e);
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint p = me->position().toPoint();
      // Measures horizontal plus vertical distance from the press, so small jitters do not start a
      // drag: with a drag distance of 10, moving from (10,10) to (16,14) gives 6 + 4 and starts
      // one.
      if (dragMode_ == dmAutomatic && (me->buttons() & Qt::LeftButton) && !dragging_ &&
          (std::abs(p.x() - pressX_) + std::abs(p.y() - pressY_)) >= QApplication::startDragDistance()) {
        dragging_ = true;
        clickPending_ = false;
        if (OnStartDrag) OnStartDrag(this);
      }
      if (OnMouseMove) OnMouseMove(this, shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
      return base(e);
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint p = me->position().toPoint();
      const bool wasDouble = doubleRelease_;
      // Releasing outside the control cancels the click, and the release that ends a double click
      // does not make a second one.
      const bool click = clickPending_ && me->button() == Qt::LeftButton && !wasDouble &&
                         Widget()->rect().contains(p);
      // Both flags are cleared before base and the handlers run, so events nested in them start
      // from a clean state.
      clickPending_ = false;
      doubleRelease_ = false;
      bool r = base(e);  // buttons send their click here
      // Qt's buttons are left out because their click was already sent inside base; otherwise
      // OnClick would fire twice.
      if (click && !qobject_cast<QAbstractButton*>(Widget())) Click();
      if (dragging_) {
        dragging_ = false;
        const QPoint g = me->globalPosition().toPoint();
        TControl* target = Of(QApplication::widgetAt(g));
        // A release over the control itself or over no control ends the drag without a target, in
        // this control's coordinates. With a target, DragTo fires the end event in the target's
        // coordinates.
        if (target && target != this) {
          QPoint local = target->Widget()->mapFromGlobal(g);
          DragTo(target, local.x(), local.y());
        } else if (OnEndDrag) {
          OnEndDrag(this, nullptr, p.x(), p.y());
        }
      }
      if (OnMouseUp) OnMouseUp(this, buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
      return r;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint p = me->position().toPoint();
      clickPending_ = false;
      // Qt sends press, release, double click, release. The first pair has already made a click;
      // this flag marks the last release as not being another.
      doubleRelease_ = true;
      if (OnDblClick) OnDblClick(this);
      if (OnMouseDown)
        OnMouseDown(this, buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()) | ssDouble, p.x(), p.y());
      return base(e);
    }
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(e);
      int key = vkOf(ke->key());
      const unsigned shift = shiftOf(ke->modifiers());
      TCustomForm* form = GetParentForm();
      // The form sees the key before the focused control does. Setting the key to 0 swallows it;
      // another nonzero code is passed on to OnKeyDown below, while the Qt event keeps its
      // original key.
      if (form && form != this && form->KeyPreview() && form->OnKeyDown) {
        form->OnKeyDown(form, key, shift);
        if (key == 0) return true;
      }
      if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0) return true;
      }
      const QString text = ke->text();
      // Only printable text gets here, so Enter, Tab and Backspace fire OnKeyDown but not
      // OnKeyPress.
      if (!text.isEmpty() && text.at(0).isPrint() && OnKeyPress) {
        char32_t ch = text.toUcs4().value(0);
        OnKeyPress(this, ch);
        if (ch == 0) return true;
        // A replaced character, say a point for a comma, travels in a new event with the same key
        // and modifiers, because the widget inserts the event's text.
        if (ch != static_cast<char32_t>(text.toUcs4().value(0))) {
          QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(), QString::fromUcs4(&ch, 1));
          return base(&changed);
        }
      }
      return base(e);
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      bool r = base(e);
      if (OnKeyUp) {
        // A local copy taken after base has run, so changing the key in OnKeyUp has no effect.
        int key = vkOf(ke->key());
        OnKeyUp(this, key, shiftOf(ke->modifiers()));
      }
      return r;
    }
    case QEvent::FocusIn: {
      bool r = base(e);
      EnterContainers(this);
      if (OnEnter) OnEnter(this);
      return r;
    }
    case QEvent::FocusOut: {
      bool r = base(e);
      // Only the control's own exit fires here. Which containers were left is known once the next
      // control gets the focus, so their exits wait for EnterContainers.
      if (OnExit) OnExit(this);
      return r;
    }
    case QEvent::Resize: {
      bool r = base(e);
      // Docking comes before OnResize so that the handler finds the children in their new places.
      if (auto wc = dynamic_cast<TWinControl*>(this)) wc->Realign();
      if (OnResize) OnResize(this);
      return r;
    }
    case QEvent::ContextMenu: {
      auto* ce = static_cast<QContextMenuEvent*>(e);
      bool handled = false;
      if (OnContextPopup) OnContextPopup(this, ce->pos().x(), ce->pos().y(), handled);
      // A handler that sets handled suppresses both the popup menu and Qt's own treatment.
      if (handled) return true;
      if (popup_) {
        // Set before the menu opens, so its handlers can find out which control it was opened for.
        popup_->SetPopupComponent(this);
        popup_->Popup(ce->globalPos().x(), ce->globalPos().y());
        return true;
      }
      return base(e);
    }
    // A removed child leaves space for its siblings, and a container being shown may have been
    // sized while hidden. Both dock again once Qt has done its part.
    case QEvent::ChildRemoved:
    case QEvent::Show: {
      bool r = base(e);
      if (auto wc = dynamic_cast<TWinControl*>(this)) wc->Realign();
      return r;
    }
    default: return base(e);
  }
}

void FreeControl(TControl* control) {
  // Deleting the widget destroys the whole object, since both are one, and Qt deletes the child
  // widgets with it. Pointers to any of them are dangling afterwards.
  if (control) delete control->Widget();
}

// ---------------------------------------------------------------------------
// TWinControl

std::vector<TControl*> TWinControl::ChildControls() const {
  // Builds a snapshot from Qt's child list on each call. Windows and plain Qt widgets are skipped,
  // and controls inside such a plain widget are not found.
  std::vector<TControl*> out;
  QWidget* client = ClientWidget();
  if (!client) return out;
  for (QObject* o : client->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    if (TControl* c = ExactOf(w)) out.push_back(c);
  }
  return out;
}

int TWinControl::ControlCount() const { return static_cast<int>(ChildControls().size()); }

TControl* TWinControl::Controls(int index) const {
  // Each call builds the whole list, so a loop over all children is cheaper with ChildControls.
  auto list = ChildControls();
  if (index < 0 || index >= static_cast<int>(list.size()))
    throw EControlError("TWinControl", "Controls", "index " + std::to_string(index) + " out of bounds");
  return list[static_cast<std::size_t>(index)];
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
  for (TControl* c : ChildControls())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// Searches depth first: a match deep inside the first child is found before a direct child that
// comes later. The control itself is not tested.
TControl* TWinControl::FindControl(const std::string& name) const {
  for (TControl* c : ChildControls()) {
    if (SameText(c->Name(), name)) return c;
    if (auto w = dynamic_cast<TWinControl*>(c))
      if (TControl* f = w->FindControl(name)) return f;
  }
  return nullptr;
}

TBounds TWinControl::ClientRect() const {
  QRect r = ClientWidget()->contentsRect();
  return {r.x(), r.y(), r.width(), r.height()};
}

void TWinControl::SetClientSize(int width, int height) {
  TBounds c = ClientRect();
  // Adds the difference between outer and client size: with an outer width of 200 and a client
  // width of 190, asking for 300 sets 310. SetBounds may still limit the result by the
  // constraints.
  SetBounds(Left(), Top(), Width() - c.Width + width, Height() - c.Height + height);
}

// Calls nest, and only the last one docks, provided a request came in meanwhile. A surplus call
// does not push the counter below zero.
void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0) --alignDisabled_;
  if (alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::RealignAgain() {
  if (aligning_) {
    alignPending_ = true;
    return;
  }
  Realign();
}

// Placing children causes resize events and calls back into this method. The aligning_ flag ends
// that recursion, and such nested calls are dropped; only RealignAgain asks for another pass.
void TWinControl::Realign() {
  if (alignDisabled_ > 0) {
    alignPending_ = true;
    return;
  }
  if (aligning_) return;
  aligning_ = true;
  try {
    // The limit of four passes stops children whose size keeps changing with their place from
    // docking forever; a request still open after the last pass is dropped.
    for (int pass = 0; pass < 4; ++pass) {
      alignPending_ = false;
      ArrangeChildren(ClientRect());
      if (!alignPending_) break;
    }
  } catch (...) {
    // Without this reset an exception would leave the flag set, and the container would never dock
    // again.
    aligning_ = false;
    throw;
  }
  alignPending_ = false;
  aligning_ = false;
}

// items runs parallel to children, so index i means the same control in both. Hidden children are
// included for that reason and skipped when the bounds are written back.
void TWinControl::ArrangeChildren(const TBounds& client) {
  std::vector<TControl*> children = ChildControls();
  std::vector<TAlignItem> items;
  items.reserve(children.size());
  bool any = false;
  for (TControl* c : children) {
    items.push_back({c->Align(), c->Bounds(), c->Constraints(), c->Visible()});
    any = any || c->Align() != alNone;
  }
  // With no docked child there is nothing to compute, and the children keep their own bounds.
  if (!any) return;
  AlignItems(client, items);
  for (std::size_t i = 0; i < children.size(); ++i) {
    TControl* c = children[i];
    if (c->Align() == alNone || !c->Visible()) continue;
    const TBounds& b = items[i].Bounds;
    if (c->Bounds() == b) continue;
    // Goes to the widget directly: the constraints are already applied, and SetBounds would ask
    // this container to dock again.
    c->Widget()->setGeometry(b.Left, b.Top, b.Width, b.Height);
    // Done at once because a hidden child gets its resize event only when it is shown.
    if (auto w = dynamic_cast<TWinControl*>(c)) w->Realign();
  }
}

void TWinControl::InsertControl(TControl* child) {
  QWidget* w = child->Widget();
  const bool hidden = !child->Visible();
  // Qt's setParent moves a widget to 0,0 and hides it, so the geometry is saved and put back, and
  // the widget is shown again unless its own switch says hidden.
  const QRect g = w->geometry();
  w->setParent(ClientWidget());
  w->setGeometry(g);
  if (!hidden) w->show();
  Realign();
}

void TWinControl::RemoveControl(TControl* child) {
  // The removed control no longer has a Qt parent that would delete it, so whoever took it out
  // must free it or insert it elsewhere.
  child->Widget()->setParent(nullptr);
  Realign();
}

// ---------------------------------------------------------------------------
// Classes by name

namespace {
struct ClassEntry {
  std::string name;
  // An empty creator marks a name that is known but is not a control class; IsControlClass and
  // Create test for it.
  TControlCreator creator;
};
std::vector<ClassEntry>& classTable() {
  // A function-local static is built on first use, so classes can be registered during static
  // initialization in whatever order that runs.
  static std::vector<ClassEntry> t;
  return t;
}
// The pointer goes straight into the vector, so it is valid only until the next entry is added.
ClassEntry* findClass(const std::string& name) {
  for (auto& e : classTable())
    if (SameText(e.name, name)) return &e;
  return nullptr;
}
}  // namespace

namespace ControlClasses {
bool RegisterIfAbsent(const std::string& className, TControlCreator creator) {
  if (findClass(className)) return false;
  classTable().push_back({className, std::move(creator)});
  return true;
}
void Register(const std::string& className, TControlCreator creator) {
  // Replacing the creator keeps the entry's position and the spelling of its first registration,
  // which Names reports.
  if (ClassEntry* e = findClass(className)) e->creator = std::move(creator);
  else classTable().push_back({className, std::move(creator)});
}
bool IsRegistered(const std::string& className) { return findClass(className) != nullptr; }
bool IsControlClass(const std::string& className) {
  ClassEntry* e = findClass(className);
  return e && e->creator;
}
TControl* Create(const std::string& className) {
  ClassEntry* e = findClass(className);
  return e && e->creator ? e->creator() : nullptr;
}
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (auto& e : classTable()) out.push_back(e.name);
  return out;
}
}  // namespace ControlClasses

// ---------------------------------------------------------------------------
// Tree text

namespace {
// Writes the control's line and then its children, one level deeper. A docked panel one level down
// might read: TPanel Panel1 "Info" alTop 0,0,200x20, indented by two blanks; an empty name is
// written as "-".
void treeLine(TControl* c, int level, std::ostringstream& out) {
  TBounds b = c->Bounds();
  out << std::string(static_cast<std::size_t>(level) * 2, ' ') << c->ClassName() << " " << (c->Name().empty() ? "-" : c->Name())
      << " \"" << PrintableText(c->Caption()) << "\" " << AlignName(c->Align()) << " " << b.Left << "," << b.Top << "," << b.Width
      << "x" << b.Height;
  // The root is not marked, whatever its own switch says.
  if (level > 0 && !c->Visible()) out << " hidden";
  out << "\n";
  if (auto w = dynamic_cast<TWinControl*>(c))
    for (TControl* ch : w->ChildControls()) treeLine(ch, level + 1, out);
}
}  // namespace

std::string ControlTreeText(TControl* root) {
  std::ostringstream out;
  // A null root gives an empty string.
  if (root) treeLine(root, 0, out);
  return out.str();
}

}  // namespace vt
