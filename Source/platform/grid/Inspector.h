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

// Editor button styles (bits).
enum TEditorButtonStyle : unsigned {
  ebsCheck = 1, ebsPickList = 2, ebsEllipsis = 4, ebsUpDown = 8, ebsCheckList = 16, ebsAutoSearch = 32,
  ebsEditList = 64, ebsCalendar = 128, ebsColorBox = 256, ebsDrawList = 512,
};
// Row options (bits).
enum TPropOption : unsigned {
  poUseDefault = 1, poCheckType = 2, poPickListNames = 4, poMarkable = 8, poLocked = 16, poAccumulating = 32,
};
// Check states of a row; several values chosen is 4.
enum TMultiCheckState : int { mcsUnchecked = 0, mcsChecked = 1, mcsGrayed = 2, mcsSeveral = 4 };

// "ebsEllipsis,ebsCheck" -> 5 (unknown names are left out; empty: 0).
unsigned EditStyleOfText(const std::string& commaText);
unsigned PropOptionsOfText(const std::string& commaText);

class TObjectInspector;

class TProperty {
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
  // Pick items; with poPickListNames "name=value" lines show their names.
  std::vector<std::string> PickItems;
  int ValueKind = 0;  // 0 text, 1 integer, 2 fraction, 4 date
  bool Collapsed = false;
  bool Expandable = false;

  const std::string& Value() const { return value_; }
  // Sets the value as the user would (OnSetValue may refuse by raising).
  void SetValue(const std::string& v);
  // Sets the text without the events.
  void SetValueText(const std::string& v) { value_ = v; }
  // The value through OnGetValue when there is one.
  std::string GetValue();
  int CheckState() const { return checkState_; }
  void SetCheckState(int s);
  bool Checked() const { return checkState_ == mcsChecked; }
  void ClickButton();
  bool HasChildren() const;
  int Index() const;
  TObjectInspector* Owner() const { return owner_; }
  // The pick item shown for a value (its name with poPickListNames).
  std::vector<std::string> PickNames() const;

  std::function<void(TProperty*, std::string& value)> OnGetValue;
  std::function<void(TProperty*, const std::string& value)> OnSetValue;
  std::function<void(TProperty*)> OnButtonClick;
  std::function<void(TProperty*)> OnDropDown, OnCloseUp;
  std::function<void(TProperty*, int state)> OnSetCheckState;
  // Collapse-state notification (2: collapsed by the user).
  std::function<void(TProperty*, int code)> OnCollapse;

 private:
  TObjectInspector* owner_;
  std::string value_;
  int checkState_ = mcsUnchecked;
};

class TParamsProperty : public TProperty {
 public:
  using TProperty::TProperty;
};

class TProperties {
 public:
  explicit TProperties(TObjectInspector* owner) : owner_(owner) {}
  TParamsProperty* Add();
  TParamsProperty* Insert(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  TParamsProperty* Items(int index) const;
  TParamsProperty* FindByTab(const std::string& tab) const;  // ignoring case; nil when none
  int IndexOf(const TProperty* p) const;
  void Delete(int index);
  void Clear();

 private:
  TObjectInspector* owner_;
  std::vector<std::unique_ptr<TParamsProperty>> items_;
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

 private:
  friend class TInspectorDelegate;
  TProperties properties_;
  int updates_ = 0;
  bool filling_ = false;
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

class TParamsObjectInspectorEx : public TParamsObjectInspector {
 public:
  const char* ClassName() const override { return "TParamsObjectInspectorEx"; }
};

}  // namespace vt
