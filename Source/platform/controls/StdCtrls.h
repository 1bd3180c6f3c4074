#pragma once

#include "platform/controls/CheckState.h"
#include "platform/controls/ObjectRefs.h"
// The standard controls: panels, labels, buttons, edits, lists, bars, tabs,
// trees, images; menus, image lists and data sources (not controls).

#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include "platform/controls/Controls.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;
class TMenuItem;
class TImageList;

enum TBevelCut : int { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

#define VT_CONTROL_CLASS(Name) \
 public:                       \
  const char* ClassName() const override { return #Name; }

// Panel: a container that draws its caption centred and its bevels.
class TPanel : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TPanel)
 public:
  TPanel();
  TBevelCut BevelOuter() const { return outer_; }
  TBevelCut BevelInner() const { return inner_; }
  void SetBevelOuter(TBevelCut b);
  void SetBevelInner(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);
  void SetCaption(const std::string& text) override;
  TBounds ClientRect() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TBevelCut outer_ = bvRaised, inner_ = bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
};

class TFrame : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TFrame)
};
class TScrollBox : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TScrollBox)
 public:
  TScrollBox();
};
class TControlBar : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TControlBar)
 public:
  TControlBar();
 protected:
  void ArrangeChildren(const TBounds& client) override;
};

class TGroupBox : public TControlT<QGroupBox> {
  VT_CONTROL_CLASS(TGroupBox)
 public:
  void SetCaption(const std::string& text) override;
  TBounds ClientRect() const override;
};

// A group of radio buttons made from its items; ItemIndex is the checked one.
class TRadioGroup : public TGroupBox {
 public:
  const char* ClassName() const override { return "TRadioGroup"; }
  void SetItems(const std::vector<std::string>& items);
  const std::vector<std::string>& Items() const { return items_; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int c);

 protected:
  void ArrangeChildren(const TBounds& client) override;
  virtual TControl* MakeItem(const std::string& text);
  std::vector<std::string> items_;
  std::vector<TControl*> buttons_;
  int columns_ = 1;
};

// A group of check boxes made from its items.
class TCheckGroup : public TRadioGroup {
 public:
  const char* ClassName() const override { return "TCheckGroup"; }
  bool Checked(int index) const;
  void SetChecked(int index, bool v);

 protected:
  TControl* MakeItem(const std::string& text) override;
};

class TLabel : public TControlT<QLabel, TGraphicControl> {
  VT_CONTROL_CLASS(TLabel)
 public:
  TLabel();
  void SetCaption(const std::string& text) override;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return wordWrap(); }
  void SetWordWrap(bool v) { setWordWrap(v); }

 private:
  void fit();
  bool autoSize_ = true;
};
class TStaticText : public TLabel {
 public:
  const char* ClassName() const override { return "TStaticText"; }
  bool Windowed() const override { return true; }
};
class TExtLabel : public TLabel {
 public:
  const char* ClassName() const override { return "TExtLabel"; }
};

class TImage : public TControlT<QLabel, TGraphicControl> {
  VT_CONTROL_CLASS(TImage)
 public:
  // Loads a picture file; false when it cannot be read.
  bool LoadFromFile(const std::string& path);
  bool Stretch() const { return hasScaledContents(); }
  void SetStretch(bool v) { setScaledContents(v); }
};

class TButton : public TControlT<QPushButton> {
  VT_CONTROL_CLASS(TButton)
 public:
  TButton();
  void SetCaption(const std::string& text) override;
  // The result the button gives its modal form (it closes it).
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  bool Default() const { return isDefault(); }
  void SetDefault(bool v) { setDefault(v); }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  void Click() override;

 private:
  int modalResult_ = 0;
  bool cancel_ = false;
};
class TBitBtn : public TButton {
 public:
  const char* ClassName() const override { return "TBitBtn"; }
};

class TSpeedButton : public TControlT<QToolButton, TGraphicControl> {
  VT_CONTROL_CLASS(TSpeedButton)
 public:
  TSpeedButton();
  void SetCaption(const std::string& text) override;
  bool Down() const { return isChecked(); }
  void SetDown(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  bool Flat() const { return autoRaise(); }
  void SetFlat(bool v) { setAutoRaise(v); }
  void Click() override;

 private:
  int groupIndex_ = 0;
};

class TCheckBox : public TControlT<QCheckBox> {
  VT_CONTROL_CLASS(TCheckBox)
 public:
  TCheckBox();
  void SetCaption(const std::string& text) override;
  bool Checked() const { return isChecked(); }
  void SetChecked(bool v);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState s);
  bool AllowGrayed() const { return isTristate(); }
  void SetAllowGrayed(bool v) { setTristate(v); }
  void Click() override;
};

class TRadioButton : public TControlT<QRadioButton> {
  VT_CONTROL_CLASS(TRadioButton)
 public:
  TRadioButton();
  void SetCaption(const std::string& text) override;
  bool Checked() const { return isChecked(); }
  void SetChecked(bool v);
  void Click() override;
};

class TScrollBar : public TControlT<QScrollBar> {
  VT_CONTROL_CLASS(TScrollBar)
 public:
  TScrollBar();
  int Position() const { return value(); }
  void SetPosition(int p) { setValue(p); }
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetParams(int position, int min, int max);
  bool Vertical() const { return orientation() == Qt::Vertical; }
  void SetKind(bool vertical) { setOrientation(vertical ? Qt::Vertical : Qt::Horizontal); }
};

// Splitter: dragging it resizes the control docked before it on the same
// side (the control it touches).
class TSplitter : public TControlT<QWidget, TGraphicControl> {
  VT_CONTROL_CLASS(TSplitter)
 public:
  TSplitter();
  int MinSize() const { return minSize_; }
  void SetMinSize(int v) { minSize_ = v; }
  // The control the splitter resizes (nil when none touches it).
  TControl* ResizedControl() const;
  // Moves the splitter by delta pixels (positive: right or down).
  void MoveBy(int delta);
  TNotifyEvent OnMoved;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int minSize_ = 30;
  int dragFrom_ = -1;
};

class TEdit : public TControlT<QLineEdit> {
  VT_CONTROL_CLASS(TEdit)
 public:
  TEdit();
  std::string Caption() const override;
  void SetCaption(const std::string& text) override;
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool v) { setReadOnly(v); }
  int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
  void SetMaxLength(int n) { setMaxLength(n <= 0 ? 32767 : n); }
  char32_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char32_t c);
  void SelectAll() { selectAll(); }

 private:
  char32_t passwordChar_ = 0;
};

// Editor button styles (bits): the buttons of a button edit and of the
// rows of the object inspector.
enum TEditorButtonStyle : unsigned {
  ebsCheck = 1, ebsPickList = 2, ebsEllipsis = 4, ebsUpDown = 8, ebsCheckList = 16, ebsAutoSearch = 32,
  ebsEditList = 64, ebsCalendar = 128, ebsColorBox = 256, ebsDrawList = 512,
};

class TCheckListBox;

// An edit with buttons at its right end, as its edit style asks: the
// ellipsis button (OnButtonClick; the style of a new edit), a drop-down
// list of Items (ebsPickList), a drop-down check list of Items whose marks
// the handlers keep (ebsCheckList), a check box, up and down arrows and a
// calendar button.
class TButtonEdit : public TEdit {
 public:
  TButtonEdit();
  const char* ClassName() const override { return "TButtonEdit"; }
  unsigned EditStyle() const { return editStyle_; }
  void SetEditStyle(unsigned style);
  // The items of the drop-down list.
  std::vector<std::string> Items;
  TNotifyEvent OnButtonClick;
  void ClickButton() {
    if (OnButtonClick) OnButtonClick(this);
  }
  QAction* ButtonAction() const { return button_; }
  // The drop-down list (made on first use; it belongs to the edit).
  TCheckListBox* CheckList();
  // Opens the list with the items; with ebsCheckList each item's mark is
  // asked through OnGetCheckState (unchecked when nobody answers).
  void DropDown();
  bool DroppedDown() const;
  // Closes the list with the chosen item (-1: none): OnCloseUp answers
  // whether it took the choice; otherwise a chosen item of a plain list
  // becomes the text. Answers OnCloseUp's answer.
  bool CloseUp(int index);
  // Marks or clears an item of the open check list as a click does
  // (OnSetCheckState with the new state).
  void SetItemChecked(int index, bool checked);
  std::function<void(TButtonEdit*, TCheckListBox* list, int index, int& state)> OnGetCheckState;
  std::function<void(TButtonEdit*, TCheckListBox* list, int index, int state)> OnSetCheckState;
  std::function<bool(TButtonEdit*, TCheckListBox* list, int index)> OnCloseUp;

 private:
  void updateButtons();
  QAction* button_ = nullptr;
  QAction* drop_ = nullptr;
  QAction* check_ = nullptr;
  QAction* up_ = nullptr;
  QAction* down_ = nullptr;
  QAction* calendar_ = nullptr;
  unsigned editStyle_ = ebsEllipsis;
  QPointer<QListWidget> list_;
  bool filling_ = false;
};

class TMemo : public TControlT<QPlainTextEdit> {
  VT_CONTROL_CLASS(TMemo)
 public:
  TMemo();
  std::string Caption() const override;
  void SetCaption(const std::string& text) override;
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& line);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool v) { setReadOnly(v); }
  bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
  void SetWordWrap(bool v) { setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }
};

class TListBox : public TControlT<QListWidget> {
  VT_CONTROL_CLASS(TListBox)
 public:
  TListBox();
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  int AddItem(const std::string& text);
  void ClearItems() { clear(); }
  int ItemCount() const { return count(); }
  std::string Item(int index) const;
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int i) { setCurrentRow(i); }
  bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
  void SetMultiSelect(bool v);
  bool Selected(int index) const;
  void SetSelected(int index, bool v);
};

class TCheckListBox : public TListBox {
 public:
  TCheckListBox();
  const char* ClassName() const override { return "TCheckListBox"; }
  int AddCheckItem(const std::string& text, bool checked = false);
  bool Checked(int index) const;
  void SetChecked(int index, bool v);
  // Fired when the user (or SetChecked) changes a check mark.
  TNotifyEvent OnClickCheck;
};

enum TComboBoxStyle : int { csDropDown = 0, csDropDownList = 2 };

class TComboBox : public TControlT<QComboBox> {
  VT_CONTROL_CLASS(TComboBox)
 public:
  TComboBox();
  std::string Caption() const override;
  void SetCaption(const std::string& text) override;
  TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
  void SetStyle(TComboBoxStyle s);
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  int AddItem(const std::string& text);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int i) { setCurrentIndex(i); }
  int ItemCount() const { return count(); }
  TNotifyEvent OnDropDown, OnCloseUp;

 protected:
  void showPopup() override;
  void hidePopup() override;

 private:
  void showTextStart();
};
class TImageComboBox : public TComboBox {
 public:
  const char* ClassName() const override { return "TImageComboBox"; }
  // An item with a picture of the image list.
  int AddImageItem(const std::string& text, const QIcon& icon);
};

// Edges of a bar: which sides carry a border line and how the inner and the
// outer edge look.
enum TEdgeBorder : unsigned { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
enum TEdgeStyle : int { esNone = 0, esRaised = 1, esLowered = 2 };

// Tool bar: its children stand in a row from the left, each as wide as it
// is; tool buttons are as high as the bar's buttons, any other control keeps
// its own height as far as the bar has room for it (below the row's top and
// above a bottom edge), centred on the row of the buttons. A wrapping bar
// starts a new row of buttons for a child that would pass its right edge
// and grows by a row of buttons for each (back to its own height when one
// row holds them again).
class TToolBar : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TToolBar)
 public:
  TToolBar();
  unsigned EdgeBorders() const { return edgeBorders_; }
  void SetEdgeBorders(unsigned borders);
  TEdgeStyle EdgeInner() const { return edgeInner_; }
  TEdgeStyle EdgeOuter() const { return edgeOuter_; }
  void SetEdgeInner(TEdgeStyle s);
  void SetEdgeOuter(TEdgeStyle s);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  // Captions beside the pictures instead of under them.
  bool List() const { return list_; }
  void SetList(bool v) { list_ = v; }
  // The bar takes the height of its buttons.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonSize(int width, int height);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v);
  TImageList* Images() const { return images_; }
  // The buttons show the pictures of their image indexes from the new list.
  void SetImages(TImageList* images);
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool v);
  // The rows the children take (1 unless the bar wraps).
  int RowCount() const { return rows_; }
  bool PlacesEveryChild() const override { return true; }

 protected:
  void ArrangeChildren(const TBounds& client) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int buttonWidth_ = 23, buttonHeight_ = 22;
  bool showCaptions_ = false;
  TImageList* images_ = nullptr;
  unsigned edgeBorders_ = ebTop;
  TEdgeStyle edgeInner_ = esRaised, edgeOuter_ = esLowered;
  bool flat_ = false, list_ = false, autoSize_ = false;
  bool wrapable_ = false;
  int rows_ = 1;
  int ownHeight_ = 0;     // the height the bar has with one row
  int wrapHeight_ = -1;   // the height wrapping gave it (-1: none)
};

enum TToolButtonStyle : int { tbsButton = 0, tbsCheck = 1, tbsDropDown = 2, tbsSeparator = 3, tbsDivider = 4 };

class TToolButton : public TControlT<QToolButton> {
  VT_CONTROL_CLASS(TToolButton)
 public:
  TToolButton();
  void SetCaption(const std::string& text) override;
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle s);
  bool Down() const { return isChecked(); }
  void SetDown(bool v) { setChecked(v); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  void SetDropdownMenu(TPopupMenu* menu);
  void Click() override;

 protected:
  // The button was clicked (by the user or Click).
  virtual void Clicked() { TControl::Click(); }
  void paintEvent(QPaintEvent* e) override;

 private:
  TToolButtonStyle style_ = tbsButton;
  int imageIndex_ = -1;
};

// A panel of a status bar (not a control).
struct TStatusPanel {
  std::string Text;
  int Width = 50;
};

class TStatusBar : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TStatusBar)
 public:
  TStatusBar();
  // Simple text shown when there are no panels (or SimplePanel is on).
  std::string SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& t);
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  std::vector<TStatusPanel>& Panels() { return panels_; }
  TStatusPanel& AddPanel(const std::string& text, int width);
  void SetPanelText(int index, const std::string& text);
  std::string PanelText(int index) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string simpleText_;
  bool simplePanel_ = false;
  std::vector<TStatusPanel> panels_;
};

// A band of a cool bar (not a control): the control it holds and its width.
struct TCoolBand {
  TControl* Control = nullptr;
  std::string Text;
  int Width = 0;  // the band's width (the control's when it was added); the last of a row takes the rest
  bool Break = true;  // starts a new row
  QPointer<QWidget> Guard;  // the control's widget; a band whose control is gone is dropped
};

class TCoolBar : public TControlT<QFrame> {
  VT_CONTROL_CLASS(TCoolBar)
 public:
  TCoolBar();
  std::vector<TCoolBand>& Bands() { return bands_; }
  // Adds a band holding control (put into the bar).
  TCoolBand& AddBand(TControl* control, const std::string& text = "", bool breakRow = true);
  int BandHeight() const { return bandHeight_; }
  void SetBandHeight(int h);

 protected:
  void ArrangeChildren(const TBounds& client) override;

 private:
  std::vector<TCoolBand> bands_;
  int bandHeight_ = 26;
};

class TTabSheet;

enum TTabStyle : int { tsTabs = 0, tsButtons = 1, tsFlatButtons = 2 };
enum TTabPosition : int { tpTop = 0, tpBottom = 1, tpLeft = 2, tpRight = 3 };

// Tabs above a client area that stays one (the tabs only switch a value).
// Each tab may keep an object of the caller (a counted value while it is an
// interface), dropped when it is replaced or the tab goes.
class TTabControl : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TTabControl)
 public:
  TTabControl();
  void SetTabs(const std::vector<std::string>& tabs);
  std::vector<std::string> Tabs() const;
  // Appends a tab (with the caller's object, or none); answers its index.
  int AddTab(const std::string& caption, const Variant& object = Variant());
  // Inserts a tab at a place (past the end: appends); answers its index.
  int InsertTab(int index, const std::string& caption, const Variant& object = Variant());
  // Removes a tab with its object (nothing for no such tab).
  void DeleteTab(int index);
  // Shows a tab lit or plain; false for no such tab.
  bool HighlightItem(int tab, bool on);
  bool TabHighlighted(int tab) const;
  int TabIndex() const;
  // Asks OnChanging first; a refused change keeps the current tab.
  void SetTabIndex(int i);
  TBounds ClientRect() const override;
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle s);
  TTabPosition TabPosition() const { return position_; }
  void SetTabPosition(TTabPosition p);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v) { multiLine_ = v; }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v) { multiSelect_ = v; }
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int h);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int w);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  // The object of a tab; Null when it has none (or no such tab).
  Variant TabObject(int tab) const;
  void SetTabObject(int tab, const Variant& object);
  // True when the tab may change now (OnChanging allows it).
  bool CanChange();
  // The picture of a tab: its own index (the tab's position) unless
  // OnGetImageIndex answers another.
  int TabImageIndex(int tab);
  // Shows the pictures of the tabs again.
  void UpdateImages();
  std::function<void(TControl* sender, bool& allow)> OnChanging;
  std::function<void(TControl* sender, int tab, int& imageIndex)> OnGetImageIndex;
  std::function<void(TControl* sender, int tab, const TBounds& rect, bool active)> OnDrawTab;

 private:
  friend class TTabBar;
  QTabBar* bar_ = nullptr;
  std::vector<Variant> objects_;
  std::vector<int> lit_;
  TTabStyle style_ = tsTabs;
  TTabPosition position_ = tpTop;
  bool multiLine_ = false, multiSelect_ = false;
  int tabHeight_ = 0, tabWidth_ = 0;
  TImageList* images_ = nullptr;
  void placeBar();
};

// Pages with tabs; its children are tab sheets. The user's change of the
// page (a tab clicked, the keys, the wheel) asks OnChanging first and a
// refusal keeps the current page; the code's own change (SetActivePage,
// SetActivePageIndex) asks nothing.
class TPageControl : public TControlT<QTabWidget> {
  VT_CONTROL_CLASS(TPageControl)
 public:
  TPageControl();
  int PageCount() const { return count(); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int i) { setCurrentIndex(i); }
  // True when the page may change now (OnChanging allows it).
  bool CanChange();
  std::function<void(TControl* sender, bool& allow)> OnChanging;
  void InsertControl(TControl* child) override;
  void RemoveControl(TControl* child) override;
  QWidget* ClientWidget() const override;

 protected:
  // Before the control is first shown (the tab widget places its pages only
  // then) the pages take the place they will have there.
  void ArrangeChildren(const TBounds& client) override;
};

class TTabSheet : public TControlT<QWidget> {
  VT_CONTROL_CLASS(TTabSheet)
 public:
  void SetCaption(const std::string& text) override;
  TPageControl* PageControl() const;
  int PageIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);

 private:
  bool tabVisible_ = true;
};

// Tree view: nodes with a text, an image index and a value of the caller.
class TTreeView : public TControlT<QTreeWidget> {
  VT_CONTROL_CLASS(TTreeView)
 public:
  using TTreeNode = QTreeWidgetItem;
  TTreeView();
  // Adds a node under parent (nil: a root node).
  TTreeNode* AddNode(TTreeNode* parent, const std::string& text, long long data = 0);
  static std::string NodeText(const TTreeNode* node);
  static long long NodeData(const TTreeNode* node);
  int NodeCount() const;  // all nodes
  TTreeNode* Selected() const { return currentItem(); }
  void SetSelected(TTreeNode* node) { setCurrentItem(node); }
  void FullExpand() { expandAll(); }
  void ClearNodes() { clear(); }
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images) { images_ = images; }
  void SetNodeImage(TTreeNode* node, int imageIndex);
  // Fired when the selected node changes.
  std::function<void(TControl* sender, TTreeNode* node)> OnNodeChange;

  // The tree's own events. The operations below ask the "…ing" event first
  // (a refusal leaves the tree as it is) and then fire the "…ed" one; a
  // node expanded or collapsed by the user fires the "…ed" event too.
  using TTVChangedEvent = std::function<void(TControl* sender, TTreeNode* node)>;
  using TTVAllowEvent = std::function<void(TControl* sender, TTreeNode* node, bool& allow)>;
  TTVAllowEvent OnChanging, OnCollapsing, OnExpanding, OnEditing;
  TTVChangedEvent OnCollapsed, OnExpanded, OnDeletion, OnGetImageIndex, OnGetSelectedIndex;
  std::function<void(TControl* sender, TTreeNode* node, std::string& text)> OnEdited;
  // Drawing: the whole tree (the rectangle of its client area) and each
  // node; a handler that clears defaultDraw draws in place of the tree.
  std::function<void(TControl* sender, const TBounds& rect, bool& defaultDraw)> OnCustomDraw;
  std::function<void(TControl* sender, TTreeNode* node, bool& defaultDraw)> OnCustomDrawItem;

  // Selects the node when OnChanging allows; true when selected.
  bool SelectNode(TTreeNode* node);
  bool ExpandNode(TTreeNode* node);
  bool CollapseNode(TTreeNode* node);
  // The text a user typed for a node: OnEditing may refuse, OnEdited may
  // change the text; true when the node took a text.
  bool EditNodeText(TTreeNode* node, const std::string& typed);
  // Fires OnDeletion and deletes the node with its children.
  void DeleteNode(TTreeNode* node);
  // Asks for the picture of every node (and of the selected one).
  void UpdateNodeImages();
  TImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TImageList* images) { stateImages_ = images; }
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool v) { autoExpand_ = v; }
  int ChangeDelay() const { return changeDelay_; }
  void SetChangeDelay(int v) { changeDelay_ = v; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TImageList* images_ = nullptr;
  TImageList* stateImages_ = nullptr;
  bool autoExpand_ = false;
  int changeDelay_ = 0;
};

// ---------------------------------------------------------------------------
// Pictures by index.
class TImageList : public TTrackedObject {
 public:
  TImageList(int width = 16, int height = 16);
  ~TImageList();
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The size of the pictures added from now on.
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int Count() const;
  // Adds a picture (scaled to the list's size); answers its index.
  int Add(const QIcon& icon);
  // Adds a plain square of a colour with an optional letter (for the
  // built-in button pictures).
  int AddGlyph(int color, const std::string& letter = "");
  QIcon Icon(int index) const;
  void Clear();
  // The list's handle: a number unique in the process (never 0).
  int Handle() const { return handle_; }

 private:
  int handle_;
  int width_, height_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Menus (not controls): items with caption, shortcut, check mark and
// children; a main menu lives on a form, a popup menu is shown on request.
class TMenuItem : public TTrackedObject {
 public:
  explicit TMenuItem(const std::string& caption = "");
  ~TMenuItem();
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  std::string Name;
  int Tag = 0;
  // Whether the item starts a new column of its menu.
  bool Break = false;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  bool Checked() const;
  void SetChecked(bool v);
  bool Enabled() const;
  void SetEnabled(bool v);
  bool Visible() const;
  void SetVisible(bool v);
  // "Ctrl+S" ...
  void SetShortCut(const std::string& keys);
  bool IsLine() const { return caption_ == "-"; }
  // A radio item shows its check mark as a dot; items of one group index
  // form a group.
  bool RadioItem = false;
  int GroupIndex = 0;
  // The number by which a host reports a click on the item: unique in the
  // process, given at creation.
  int Command() const { return command_; }
  // The item's own picture (drawn instead of an image of the list); its
  // handle is 0 while it is empty.
  void SetBitmap(const QIcon& icon);
  bool HasBitmap() const { return !bitmap_.isNull(); }
  int BitmapHandle() const { return bitmapHandle_; }
  // The index of the item's picture in its image list (-1: none).
  int ImageIndex = -1;
  // The images of the sub-items; an item without one uses its parent's.
  TImageList* SubMenuImages = nullptr;
  // The image list of the item: the nearest SubMenuImages of its parents.
  TImageList* ImageList() const;

  TMenuItem* Add(const std::string& caption);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  TMenuItem* Find(const std::string& caption) const;  // ignoring case and '&'
  // The item of that name among this one and its descendants (nil: none).
  TMenuItem* FindByName(const std::string& name);
  // The item of that command among this one and its descendants.
  TMenuItem* FindCommand(int command);
  TMenuItem* Parent() const { return parent_; }
  void Clear();

  void Click();
  TNotifyEvent OnClick;  // sender: nil (items are not controls)
  std::function<void(TMenuItem*)> OnItemClick;

  QAction* Action() const { return action_; }
  // The submenu of an item with children (made on demand).
  QMenu* SubMenu();

 private:
  friend class TMainMenu;
  friend class TPopupMenu;
  std::string caption_;
  int command_;
  QIcon bitmap_;
  int bitmapHandle_ = 0;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
  QAction* action_ = nullptr;
  QMenu* submenu_ = nullptr;
  void rebuild();
};

class TMainMenu {
 public:
  TMainMenu();
  ~TMainMenu();
  TMenuItem& Items() { return root_; }
  // The menu bar shown at the top of the form the menu is attached to.
  QMenuBar* Bar() const { return bar_; }
  // Rebuilds the bar from the items.
  void Update();
  // The images of the menu's items.
  TImageList* Images() const { return root_.SubMenuImages; }
  void SetImages(TImageList* images) { root_.SubMenuImages = images; }
  // Clicks the item of that command: false when no item has it.
  bool DispatchCommand(int command);
  // Menus whose items the bar shows after this menu's own (not owned; each
  // takes itself out before it goes).
  void Merge(TMainMenu* other);
  void Unmerge(TMainMenu* other);
  const std::vector<TMainMenu*>& Merged() const { return merged_; }

 private:
  TMenuItem root_;
  QMenuBar* bar_ = nullptr;
  std::vector<TMainMenu*> merged_;
};

class TPopupMenu : public TTrackedObject {
 public:
  TPopupMenu();
  ~TPopupMenu();
  TMenuItem& Items() { return root_; }
  // Shows the menu at a screen point (does not wait).
  void Popup(int x, int y);
  // The control the menu was last shown for.
  TControl* PopupComponent() const { return component_; }
  void SetPopupComponent(TControl* c) { component_ = c; }
  TNotifyEvent OnPopup;
  QMenu* Menu();

 private:
  TMenuItem root_;
  TControl* component_ = nullptr;
};

// ---------------------------------------------------------------------------
// A data source: the link between data controls and a dataset.
class TDataSource {
 public:
  TStaticSet* DataSet() const { return dataSet_; }
  void SetDataSet(TStaticSet* ds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  // Fired by data controls when the data shown changed.
  std::function<void(TDataSource*)> OnDataChange;
  std::function<void(TDataSource*)> OnStateChange;
  void NotifyDataChange() {
    if (OnDataChange && enabled_) OnDataChange(this);
  }

 private:
  TStaticSet* dataSet_ = nullptr;
  bool enabled_ = true;
};

}  // namespace vt
