#pragma once
// The object inspector: rows of named values (properties) in two columns,
// with levels, check marks, pick lists, calendar and ellipsis editors. The
// parameter inspector binds its rows to a parameter bag.

#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/StdCtrls.h"
#include "platform/core/ParamValues.h"

namespace vt {

// Row options (bits).
enum TPropOption : unsigned {
  poUseDefault = 1, poCheckType = 2, poPickListNames = 4, poMarkable = 8, poLocked = 16, poAccumulating = 32,
};
// The multi-state check mark of a row.
enum TMultiCheckState : int {
  mcsUnchecked = 0, mcsChecked = 1, mcsLeftArrow = 2, mcsUpArrow = 3, mcsHorizontal = 4, mcsVertical = 5,
  mcsRightArrow = 6, mcsDownArrow = 7, mcsBullet = 8, mcsRequired = 9, mcsCancel = 10,
};
// A check state as the number saved texts carry, and back (a number
// outside the states gives mcsUnchecked).
inline int MultiCheckToInt(TMultiCheckState state) { return static_cast<int>(state); }
inline TMultiCheckState IntToMultiCheck(int value) {
  return value >= mcsUnchecked && value <= mcsCancel ? static_cast<TMultiCheckState>(value) : mcsUnchecked;
}

// "ebsEllipsis,ebsCheck" -> 5 (unknown names are left out; empty: 0).
unsigned EditStyleOfText(const std::string& commaText);
unsigned PropOptionsOfText(const std::string& commaText);

class TObjectInspector;

// The items of a row's drop-down list while it is open; handlers may fill
// or change them.
class TPickList : public TTrackedObject {
 public:
  std::vector<std::string> Items;
};

class TProperty : public TTrackedObject {
 public:
  explicit TProperty(TObjectInspector* owner) : owner_(owner) {}
  virtual ~TProperty() = default;

  std::string Tab;   // the row's key
  std::string Name;  // the shown name
  int Level = 0;
  bool ReadOnly = false;
  std::string EditMask;
  unsigned EditStyle = 0;  // TEditorButtonStyle bits
  unsigned Options = 0;    // TPropOption bits
  unsigned NameFontStyle = 0;
  int NameColor = clDefault;
  bool Enabled = true;
  // A row that is not visible is kept but not shown.
  bool Visible = true;
  // Pick items; with poPickListNames "name=value" lines show their names.
  std::vector<std::string> PickItems;
  int ValueKind = 0;  // 0 text, 1 integer, 2 fraction, 3 memo, 4 date
  bool Collapsed = false;
  bool Expandable = false;

  const std::string& Value() const { return value_; }
  // Sets the value as the user would: OnSetValue may change the text or
  // refuse it by raising.
  void SetValue(const std::string& v);
  // Sets the text without the events.
  void SetValueText(const std::string& v) { value_ = v; }
  // The value through OnGetValue when there is one.
  std::string GetValue();
  // The row's result text (OnGetResult may change it; the value by default).
  std::string GetResult();
  int CheckState() const { return checkState_; }
  // The check state through OnGetCheckState.
  int GetCheckState();
  void SetCheckState(int s);
  bool Checked() const { return checkState_ == mcsChecked; }
  // The check mark through OnGetMark, and set as the user would
  // (OnSetMark, then the check state follows).
  bool GetChecked();
  void SetChecked(bool v);
  void ClickButton();
  // The editor opens (OnEdit).
  void Edit();
  // Opens the drop-down list: the pick items, then OnDropDown.
  TPickList* DropDown();
  // Closes it with the chosen index (-1: none): true when OnCloseUp took
  // the choice; otherwise the chosen item becomes the value.
  bool CloseUp(int index);
  // Collapses or expands the row's children.
  void SetCollapsed(bool v);
  virtual bool HasChildren() const;
  int Index() const;
  // Moves the row to a place in the list.
  void SetIndex(int index);
  TObjectInspector* Owner() const { return owner_; }
  // The pick item shown for a value (its name with poPickListNames).
  std::vector<std::string> PickNames() const;

  std::function<void(TProperty*, std::string& value)> OnGetValue;
  std::function<void(TProperty*, std::string& value)> OnSetValue;
  std::function<void(TProperty*, std::string& text)> OnGetResult;
  std::function<void(TProperty*)> OnButtonClick;
  std::function<void(TProperty*)> OnEdit;
  std::function<void(TProperty*, TPickList* list)> OnDropDown;
  std::function<bool(TProperty*, TPickList* list, int index)> OnCloseUp;
  std::function<void(TProperty*, int& state)> OnGetCheckState;
  std::function<void(TProperty*, int state)> OnSetCheckState;
  std::function<void(TProperty*, bool& mark)> OnGetMark;
  std::function<void(TProperty*, bool mark)> OnSetMark;
  // Collapse-state notification (2: collapsed by the user).
  std::function<void(TProperty*, int code)> OnCollapse;

 private:
  TObjectInspector* owner_;
  std::string value_;
  int checkState_ = mcsUnchecked;
  TPickList list_;
};

class TParamsProperty : public TProperty {
 public:
  using TProperty::TProperty;
};

// A row of the new parameter panel: HasChildParams shows the collapse mark
// before any child row exists.
class TParamsPropertyEx : public TParamsProperty {
 public:
  using TParamsProperty::TParamsProperty;
  bool HasChildParams = false;
  bool HasChildren() const override { return TParamsProperty::HasChildren() || HasChildParams; }
};

class TProperties {
 public:
  using TRowMaker = std::function<std::unique_ptr<TParamsProperty>(TObjectInspector*)>;
  explicit TProperties(TObjectInspector* owner) : owner_(owner) {}
  TParamsProperty* Add();
  TParamsProperty* Insert(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  TParamsProperty* Items(int index) const;
  TParamsProperty* FindByTab(const std::string& tab) const;  // ignoring case; nil when none
  int IndexOf(const TProperty* p) const;
  void Delete(int index);
  // Frees the row (nothing when it is not in the list).
  void Remove(const TProperty* p);
  void Move(int from, int to);
  void Clear();
  // The class of new rows.
  void SetRowMaker(TRowMaker maker) { maker_ = std::move(maker); }

 private:
  TObjectInspector* owner_;
  std::vector<std::unique_ptr<TParamsProperty>> items_;
  TRowMaker maker_;
};

class TObjectInspector : public TControlT<QTreeWidget> {
  VT_CONTROL_CLASS(TObjectInspector)
 public:
  TObjectInspector();
  TProperties& Properties() { return properties_; }
  // Rebuilds the rows from the properties.
  void Refresh();
  void BeginUpdate() { ++updates_; }
  void EndUpdate();
  TProperty* Selected() const;
  void SetSelected(TProperty* p);
  // Fired after a row's value or check state changed.
  std::function<void(TObjectInspector*, TProperty*)> OnPropertyChange;
  void PropertyChanged(TProperty* p);
  // Fired when another row becomes the selected one.
  std::function<void(TObjectInspector*, TProperty*)> OnSelectProperty;
  // Opens the editor of a row (the selected one for nil).
  void FocusEditor(TProperty* p = nullptr);
  // Redraws the rows and their editor.
  void UpdateEditor(bool all) { Refresh(); }
  // No row can be edited.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  // The inspector's option bits (kept for the descriptions that set them).
  unsigned Options() const { return options_; }
  void SetOptions(unsigned v) { options_ = v; }
  // Width of the name column. Until it is set, the column widens to show
  // the rows' names whole (up to three fifths of the control).
  int SplitSize() const { return columnWidth(0); }
  void SetSplitSize(int w) {
    splitSet_ = true;
    setColumnWidth(0, w);
  }
  // Height of a row in pixels (0 or less: the style's own).
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int h);
  // The height a row is drawn with.
  int ShownRowHeight() const;

 private:
  friend class TInspectorDelegate;
  TProperties properties_;
  int updates_ = 0;
  bool filling_ = false;
  int rowHeight_ = 0;
  bool readOnly_ = false;
  bool splitSet_ = false;
  unsigned options_ = 0;
  void fitNames();

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

// The inspector of a parameter bag: one row per entry (key and shown name
// the entry's name); edits are written back into the bag.
class TParamsObjectInspector : public TObjectInspector {
 public:
  const char* ClassName() const override { return "TParamsObjectInspector"; }
  void BindParams(const Ptr<IParamValues>& params);
  const Ptr<IParamValues>& Params() const { return params_; }

 private:
  Ptr<IParamValues> params_;
};

// The inspector of the new parameter panel: its rows are TParamsPropertyEx,
// 18 pixels high unless told otherwise.
class TParamsObjectInspectorEx : public TParamsObjectInspector {
 public:
  TParamsObjectInspectorEx();
  const char* ClassName() const override { return "TParamsObjectInspectorEx"; }
};

}  // namespace vt
