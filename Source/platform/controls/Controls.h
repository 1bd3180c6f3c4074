#pragma once
// Controls of the screens. Every control is a Qt widget; the class below
// gives it the semantics the screens rely on: a name, a parent and
// children, a tag, docking by Align (top, bottom, left, right, client, in
// that order, with the arithmetic of the class library the descriptions were
// written for), bounds and size constraints, visibility, caption, hint,
// popup menu, font style, colour, cursor, and the events of the class
// library fired in its order. The widget tree is the one tree: a control's
// parent is the nearest enclosing widget that is a control.
//
// The application object is made on first need (EnsureApplication); a
// server edition or a run without a screen never makes it, and creating a
// control there raises EControlError.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

class QWidget;
class QEvent;
class QMenu;
class QAction;
class QMenuBar;
class QIcon;

namespace vt {

VT_DECLARE_EXCEPTION(EControlError, EBaseException)

class TControl;
class TWinControl;
class TPopupMenu;
class TCustomForm;

// ---------------------------------------------------------------------------
// The application object.

// True when controls may be made in this run: not the server edition (the
// system property "ТипСистемы" = "СерверКельв") and a screen is there (a
// platform named by QT_QPA_PLATFORM, or a display).
bool ScreensAllowed();
// Makes the application object when there is none yet; raises EControlError
// when screens are not allowed.
void EnsureApplication();
bool ApplicationCreated();
// Runs pending events (timers, deferred layout, paint requests).
void ProcessMessages();

// ---------------------------------------------------------------------------
// Values of the properties.

enum TAlign : int { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
const char* AlignName(TAlign a);
TAlign AlignOfName(const std::string& name);  // "alTop" ...; alNone for others

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TBounds&) const = default;
};

// Size limits; 0 means no limit.
struct TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  bool operator==(const TSizeConstraints&) const = default;
};
// A width and height kept within the limits.
void ApplyConstraints(const TSizeConstraints& c, int& width, int& height);

// One child as the docking arithmetic sees it.
struct TAlignItem {
  TAlign Align = alNone;
  TBounds Bounds;
  TSizeConstraints Constraints;
  bool Visible = true;
};

// Docks the items into the client rectangle: top ones first, then bottom,
// left, right and client. Within one kind the items go in order of
// position (top ones by Top, bottom ones by their bottom edge from below,
// left ones by Left, right ones by their right edge from the right;
// equal positions keep the list order, except that bottom and right ones
// of the same edge go in reverse list order). Each takes its height (top,
// bottom) or width (left, right) from the space left; a client one takes
// all that is left. Constraints may keep a control smaller or larger than
// its place; the space left moves by what the control really took.
// Hidden items and alNone items are left as they are.
void AlignItems(const TBounds& client, std::vector<TAlignItem>& items);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Colours are 0x00BBGGRR; clDefault keeps the widget's own colour.
inline constexpr int clDefault = 0x20000000;
inline constexpr int clNone = 0x1FFFFFFF;
inline constexpr int clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clGreen = 0x008000,
                     clBlue = 0xFF0000, clYellow = 0x00FFFF, clGray = 0x808080, clSilver = 0xC0C0C0,
                     clBtnFace = static_cast<int>(0x8000000F), clWindow = static_cast<int>(0x80000005),
                     clInfoBk = static_cast<int>(0x80000018);
inline constexpr int clTeal = 0x808000, clHighlight = static_cast<int>(0x8000000D),
                     clHighlightText = static_cast<int>(0x8000000E);
// A colour from its name ("clRed", letter case aside) or its number
// (decimal, "$" or "0x" hexadecimal); raises EBaseException for other text.
int StringToColor(const std::string& text);

// Cursors.
enum TCursor : int {
  crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8,
  crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14,
  crVSplit = -15, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
};

// Mouse buttons and shift state.
enum TMouseButton : int { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TShiftState : unsigned {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64,
};
// Key codes of the class library (VK_ codes).
enum TVirtualKey : int {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27,
  VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
  VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112, VK_F2 = 113, VK_F12 = 123,
  VK_OEM_1 = 186, VK_OEM_4 = 219, VK_OEM_6 = 221, VK_OEM_7 = 222,
};
// The key code of a Qt key.
int VirtualKeyOf(int qtKey);

// Drag state of a drag-over event.
enum TDragState : int { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };
enum TDragMode : int { dmManual = 0, dmAutomatic = 1 };

// ---------------------------------------------------------------------------
// Events.
using TNotifyEvent = std::function<void(TControl* sender)>;
using TMouseEvent = std::function<void(TControl* sender, TMouseButton button, unsigned shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TControl* sender, unsigned shift, int x, int y)>;
using TKeyEvent = std::function<void(TControl* sender, int& key, unsigned shift)>;
using TKeyPressEvent = std::function<void(TControl* sender, char32_t& key)>;
using TContextPopupEvent = std::function<void(TControl* sender, int x, int y, bool& handled)>;
using TDragOverEvent =
    std::function<void(TControl* sender, TControl* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TControl* sender, TControl* source, int x, int y)>;
using TStartDragEvent = std::function<void(TControl* sender)>;
using TEndDragEvent = std::function<void(TControl* sender, TControl* target, int x, int y)>;

// ---------------------------------------------------------------------------
// TControl: what every control offers. The object is its widget (Widget()).
class TControl {
 public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  virtual QWidget* Widget() const = 0;
  // The class name the descriptions use ("TPanel", ...).
  virtual const char* ClassName() const = 0;
  // Windowed controls may hold children and take the focus.
  virtual bool Windowed() const { return true; }

  std::string Name() const;
  void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // The enclosing control (nil for a form or a control without parent).
  TWinControl* Parent() const;
  // Puts the control into the parent (nil takes it out); the parent docks
  // its children again.
  void SetParent(TWinControl* parent);
  TCustomForm* GetParentForm() const;

  // Bounds relative to the parent's client area.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  TBounds Bounds() const;
  void SetBounds(int left, int top, int width, int height);
  void SetBounds(const TBounds& b) { SetBounds(b.Left, b.Top, b.Width, b.Height); }
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  const TSizeConstraints& Constraints() const { return constraints_; }
  void SetConstraints(const TSizeConstraints& c);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  // Visible as the control's own switch (a control on a hidden form is
  // still Visible); Showing: really on the screen.
  virtual bool Visible() const;
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Showing() const;
  bool Enabled() const;
  void SetEnabled(bool v);

  virtual std::string Caption() const { return caption_; }
  virtual void SetCaption(const std::string& text);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& t) { SetCaption(t); }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);

  TPopupMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(TPopupMenu* menu) { popup_ = menu; }

  unsigned FontStyle() const;
  void SetFontStyle(unsigned style);
  int FontSize() const;
  void SetFontSize(int points);
  int Color() const { return color_; }
  void SetColor(int color);
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);

  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode m) { dragMode_ = m; }
  // Drags the control onto target at (x, y) of the target: the drag-over
  // events (enter, move) are asked and, when the target accepts, its
  // drag-drop event fires; the end-drag event of this control closes the
  // drag. True when dropped.
  bool DragTo(TControl* target, int x, int y);

  bool Focused() const;
  bool CanFocus() const;
  void SetFocus();

  // Redraws now (paints what changed).
  void Repaint();
  // Sends the click the class library sends (OnClick).
  virtual void Click();

  // Events, fired in the class library's order: mouse down, click, mouse up;
  // a double click: double click, mouse down with ssDouble, mouse up; key
  // down, key press, key up; on a focus move the exit of the control left,
  // the exits of the containers left (innermost first), the enters of the
  // containers reached (outermost first), the enter of the control reached;
  // resize after docking.
  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnResize, OnChange;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // The control of a widget (the widget itself or the nearest enclosing
  // control); nil when none.
  static TControl* Of(QWidget* widget);
  static TControl* ExactOf(QWidget* widget);

 protected:
  TControl();
  // Common work on a widget event; true when it is consumed.
  bool DispatchEvent(QEvent* e, const std::function<bool(QEvent*)>& base);
  // Fires OnChange (for the widgets' change signals).
  void Changed() {
    if (OnChange) OnChange(this);
  }
  // Called once the widget exists (by the derived constructor).
  void InitControl();
  // Asks the parent to dock its children again.
  void RequestParentAlign();
  // Fires the exits and enters of the containers a focus move crosses.
  static void EnterContainers(TControl* c);

 private:
  friend class TWinControl;
  std::string caption_, hint_;
  int tag_ = 0;
  TAlign align_ = alNone;
  TSizeConstraints constraints_;
  bool showHint_ = false;
  bool explicitHidden_ = false;
  TPopupMenu* popup_ = nullptr;
  int color_ = clDefault;
  int cursor_ = crDefault;
  TDragMode dragMode_ = dmManual;
  bool clickPending_ = false;
  bool doubleRelease_ = false;
  bool dragging_ = false;
  int pressX_ = 0, pressY_ = 0;
};

// A control that holds children and docks them.
class TWinControl : public TControl {
 public:
  // Children in order (the controls directly inside the client area).
  int ControlCount() const;
  TControl* Controls(int index) const;
  std::vector<TControl*> ChildControls() const;
  // A direct child by name, ignoring case; nil when none.
  TControl* FindChildControl(const std::string& name) const;
  // A control anywhere below by name, ignoring case; nil when none.
  TControl* FindControl(const std::string& name) const;

  // The client area: the control's rectangle less borders, bevels and
  // captions, in the coordinates the children use.
  virtual TBounds ClientRect() const;
  int ClientWidth() const { return ClientRect().Width; }
  int ClientHeight() const { return ClientRect().Height; }
  void SetClientSize(int width, int height);
  // Docks the children now (also done on every resize and every change of a
  // child's Align, Visible or bounds).
  void Realign();
  // A child changed its own size while it was being placed (a tool bar
  // that wraps its buttons onto more rows): the docking under way runs once
  // more when it ends; without one, docking runs now.
  void RealignAgain();
  // Brackets in which docking waits for the end.
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

  // Where children go (the control itself unless a part of it holds them).
  virtual QWidget* ClientWidget() const { return Widget(); }
  // Takes a child in (a tab sheet goes into its page control ...).
  virtual void InsertControl(TControl* child);
  virtual void RemoveControl(TControl* child);
  // True when the class places every child itself, docked or not: a child
  // given new bounds asks it to arrange its children again.
  virtual bool PlacesEveryChild() const { return false; }

 protected:
  // Rectangles the class arranges itself (toolbars place their buttons in a
  // row): the default docks by Align.
  virtual void ArrangeChildren(const TBounds& client);

 private:
  int alignDisabled_ = 0;
  bool aligning_ = false;
  bool alignPending_ = false;
};

// A control without a window of its own: it draws on its parent and takes no
// focus.
class TGraphicControl : public TControl {
 public:
  bool Windowed() const override { return false; }
};

// Makes the application object before any widget is made.
struct TApplicationGuard {
  TApplicationGuard() { EnsureApplication(); }
};

// The bridge between a Qt widget class and the façade: one object that is
// both.
template <class QtBase, class Facade = TWinControl>
class TControlT : private TApplicationGuard, public QtBase, public Facade {
 public:
  template <class... A>
  explicit TControlT(A&&... args) : QtBase(std::forward<A>(args)...) {
    this->InitControl();
  }
  // No signal of the widget reaches the façade while it goes away.
  ~TControlT() override { this->blockSignals(true); }
  QWidget* Widget() const override { return const_cast<TControlT*>(this); }

 protected:
  bool event(QEvent* e) override {
    return this->DispatchEvent(e, [this](QEvent* ev) { return QtBase::event(ev); });
  }
};

// Creates a control of class C inside parent (nil: none).
template <class C>
C* NewControl(TWinControl* parent = nullptr, const std::string& name = "") {
  C* c = new C();
  if (!name.empty()) c->SetName(name);
  if (parent) c->SetParent(parent);
  return c;
}

// Frees a control with its children (the widget is deleted).
void FreeControl(TControl* control);

// ---------------------------------------------------------------------------
// Classes by name: the control classes the descriptions may name.
using TControlCreator = std::function<TControl*()>;
namespace ControlClasses {
// Registers a class unless one of that name is registered already; a nil
// creator registers a class that is not a control. True when registered.
bool RegisterIfAbsent(const std::string& className, TControlCreator creator);
void Register(const std::string& className, TControlCreator creator);
bool IsRegistered(const std::string& className);
// True when the class is registered and is a control.
bool IsControlClass(const std::string& className);
// A new control of the class; nil when unknown or not a control.
TControl* Create(const std::string& className);
std::vector<std::string> Names();
}  // namespace ControlClasses

// The control tree as text: one line per control, indented two blanks per
// level: class, name, caption in quotes, align, bounds "L,T,WxH", and
// "hidden" for hidden controls.
std::string ControlTreeText(TControl* root);

}  // namespace vt
