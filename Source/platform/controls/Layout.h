#pragma once
// Layouts: controls and containers as layout managers see them, the
// managers, the factory of managers by name, the control sources by name and
// the in-memory layout descriptions.

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

struct ILayoutManager;
struct ILayoutContainer;

// A width and a height. Derived dimensions may compute them on read.
class TDimension : public TBaseObject {
 public:
  TDimension() = default;
  TDimension(int width, int height) : width_(width), height_(height) {}
  virtual int Get_Width() { return width_; }
  virtual int Get_Height() { return height_; }
  virtual void Set_Width(int w) { width_ = w; }
  virtual void Set_Height(int h) { height_ = h; }

 private:
  int width_ = 0, height_ = 0;
};

// Any control as a layout sees it.
struct ILayoutControl : virtual IInterface {
  // The control (nil when it is gone).
  virtual TControl* Get_Control() = 0;
  virtual int Get_Left() = 0;
  virtual int Get_Top() = 0;
  virtual int Get_Width() = 0;
  virtual int Get_Height() = 0;
  virtual void SetSize(int width, int height) = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual bool Get_Visible() = 0;
  // Alignments 0..1 (0.5 when never set).
  virtual double Get_AlignmentX() = 0;
  virtual double Get_AlignmentY() = 0;
  virtual void Set_AlignmentX(double a) = 0;
  virtual void Set_AlignmentY(double a) = 0;
  // Size limits and the preferred size (0: not given); the same object is
  // answered each time, so that callers set its width and height.
  virtual Ptr<TDimension> Get_MinimumSize() = 0;
  virtual Ptr<TDimension> Get_MaximumSize() = 0;
  virtual Ptr<TDimension> Get_PreferredSize() = 0;
};

// A windowed control that holds others and has a layout manager.
struct ILayoutContainer : virtual ILayoutControl {
  virtual Ptr<ILayoutManager> Get_LayoutManager() = 0;
  virtual void Set_LayoutManager(const Ptr<ILayoutManager>& manager) = 0;
  // Puts the control into this one and hands it to the manager with the
  // constraint.
  virtual void AddControl(const Ptr<ILayoutControl>& control, const std::string& constraint) = 0;
  virtual void RemoveControl(const Ptr<ILayoutControl>& control) = 0;
  // Lays the children out again (the manager's LayoutContainer).
  virtual void DoLayout() = 0;
  virtual bool IsLeftToRight() = 0;
};

struct ILayoutManager : virtual IInterface {
  virtual void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) = 0;
  virtual double GetLayoutAlignmentX(ILayoutContainer* container) = 0;
  virtual double GetLayoutAlignmentY(ILayoutContainer* container) = 0;
  virtual void InvalidateLayout(ILayoutContainer* container) = 0;
  virtual void RemoveLayoutControl(const Ptr<ILayoutControl>& control) = 0;
  virtual Ptr<TDimension> MinimumLayoutSize(ILayoutContainer* container) = 0;
  virtual Ptr<TDimension> PrefferedLayoutSize(ILayoutContainer* container) = 0;
  virtual Ptr<TDimension> MaximumLayoutSize(ILayoutContainer* container) = 0;
  virtual void LayoutContainer(ILayoutContainer* container) = 0;
  // Context parameters "name=value;name=value" given to a new manager.
  virtual std::string ContextParam(const std::string& name) = 0;
  virtual void SetContextParams(const std::string& text) = 0;
  // A new empty manager of the same kind (the framework's Clone).
  virtual Ptr<ILayoutManager> CloneManager() = 0;
};

// A manager that routes controls to named areas, each with a container of
// its own: a control handed to it is placed by its area, not by the caller.
struct IAreaLayoutManager : virtual ILayoutManager {};

// Base of managers: the container's own alignments and sizes, context
// parameters; placing and arranging are left to the descendants (the base
// keeps the controls in arrival order and docks them by their Align).
class TLayoutManager : public TBaseObject, public virtual ILayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  double GetLayoutAlignmentX(ILayoutContainer* container) override;
  double GetLayoutAlignmentY(ILayoutContainer* container) override;
  void InvalidateLayout(ILayoutContainer* container) override { controls_.clear(); }
  void RemoveLayoutControl(const Ptr<ILayoutControl>& control) override;
  Ptr<TDimension> MinimumLayoutSize(ILayoutContainer* container) override;
  Ptr<TDimension> PrefferedLayoutSize(ILayoutContainer* container) override;
  Ptr<TDimension> MaximumLayoutSize(ILayoutContainer* container) override;
  void LayoutContainer(ILayoutContainer* container) override;
  std::string ContextParam(const std::string& name) override;
  void SetContextParams(const std::string& text) override { context_ = text; }
  Ptr<ILayoutManager> CloneManager() override { return Make<TLayoutManager>(); }
  const std::vector<Ptr<ILayoutControl>>& LayoutControls() const { return controls_; }

 protected:
  void DoFinalize() override { controls_.clear(); }
  std::vector<Ptr<ILayoutControl>> controls_;

 private:
  std::string context_;
};

// A control as a layout element. With owning true the control is freed
// with the element.
class TLayoutControl : public TBaseObject, public virtual ILayoutControl {
 public:
  explicit TLayoutControl(TControl* control, bool owning = false);
  ~TLayoutControl() override;
  TControl* Get_Control() override;
  int Get_Left() override;
  int Get_Top() override;
  int Get_Width() override;
  int Get_Height() override;
  void SetSize(int width, int height) override;
  void SetPosition(int left, int top) override;
  bool Get_Visible() override;
  double Get_AlignmentX() override { return alignX_; }
  double Get_AlignmentY() override { return alignY_; }
  void Set_AlignmentX(double a) override { alignX_ = a; }
  void Set_AlignmentY(double a) override { alignY_ = a; }
  Ptr<TDimension> Get_MinimumSize() override;
  Ptr<TDimension> Get_MaximumSize() override;
  Ptr<TDimension> Get_PreferredSize() override;

 private:
  QPointer<QWidget> widget_;
  bool owning_;
  double alignX_ = 0.5, alignY_ = 0.5;
  Ptr<TDimension> min_, max_, preferred_;
};

// A windowed control as a layout container.
class TLayoutContainer : public TLayoutControl, public virtual ILayoutContainer {
 public:
  explicit TLayoutContainer(TWinControl* control, bool owning = false);
  Ptr<ILayoutManager> Get_LayoutManager() override { return manager_; }
  void Set_LayoutManager(const Ptr<ILayoutManager>& manager) override;
  void AddControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void RemoveControl(const Ptr<ILayoutControl>& control) override;
  void DoLayout() override;
  bool IsLeftToRight() override;

 protected:
  void DoFinalize() override { manager_ = nullptr; }

 private:
  Ptr<ILayoutManager> manager_;
};

// Managers by name.
struct ILayoutFactory : virtual IInterface {
  // A new manager of the name (a clone of the registered one); false and
  // out nil when the name is unknown.
  virtual bool CreateLayoutManager(const std::string& name, Ptr<ILayoutManager>& manager) = 0;
};

class TLayoutFactory : public TBaseObject, public virtual ILayoutFactory {
 public:
  void RegisterLayoutManager(const std::string& name, Ptr<ILayoutManager> prototype);
  bool CreateLayoutManager(const std::string& name, Ptr<ILayoutManager>& manager) override;
  std::vector<std::string> Names() const;

 protected:
  void DoFinalize() override { items_.clear(); }

 private:
  std::vector<std::pair<std::string, Ptr<ILayoutManager>>> items_;
};

// Where controls are kept by component name.
struct IControlStorage : virtual IInterface {
  virtual TControl* FindControl(const std::string& componentName) = 0;
  virtual void AddControl(TControl* control) = 0;
};

// A storage over the controls (not owned; a control that is freed drops
// out).
class TControlStorage : public TBaseObject, public virtual IControlStorage {
 public:
  TControl* FindControl(const std::string& componentName) override;
  void AddControl(TControl* control) override;
  int Count();

 private:
  std::vector<QPointer<QWidget>> widgets_;
};

// A source of controls by display name and class name.
struct IControlSource : virtual IInterface {
  virtual TControl* GetControl(const std::string& displayName, const std::string& className) = 0;
  // The layout element of the control GetControl answers (nil when none).
  virtual Ptr<ILayoutControl> GetControlLayoutAdapter(const std::string& displayName,
                                                      const std::string& className) = 0;
  virtual void SetStorage(const Ptr<IControlStorage>& storage) = 0;
};

// Control sources by name.
struct ILayoutControlsManager : virtual IInterface {
  virtual Ptr<IControlSource> GetControlSource(const std::string& name) = 0;
};

class TLayoutControlsManager : public TBaseObject, public virtual ILayoutControlsManager {
 public:
  void RegisterControlSource(const std::string& name, Ptr<IControlSource> source);
  bool UnregisterControlSource(const std::string& name);
  // Nil when the name is unknown (names ignore case).
  Ptr<IControlSource> GetControlSource(const std::string& name) override;

 protected:
  void DoFinalize() override { sources_.clear(); }

 private:
  std::vector<std::pair<std::string, Ptr<IControlSource>>> sources_;
};

// ---------------------------------------------------------------------------
// In-memory layout descriptions.

struct ILayoutDescription;

struct ILayoutDescriptionItem : virtual IInterface {
  virtual Ptr<ILayoutDescriptionItem> CloneItem() = 0;
  virtual void Assign(ILayoutDescriptionItem* source) = 0;
  virtual std::string Get_LayoutProperties() = 0;
  virtual int Get_MaxHeight() = 0;
  virtual int Get_MaxWidth() = 0;
  virtual int Get_MinHeight() = 0;
  virtual int Get_MinWidth() = 0;
  virtual std::string Get_Name() = 0;
  virtual int Get_PreferredHeight() = 0;
  virtual int Get_PreferredWidth() = 0;
  virtual double Get_AlignmentX() = 0;
  virtual double Get_AlignmentY() = 0;
  virtual void Set_LayoutProperties(const std::string& v) = 0;
  virtual void Set_MaxHeight(int v) = 0;
  virtual void Set_MaxWidth(int v) = 0;
  virtual void Set_MinHeight(int v) = 0;
  virtual void Set_MinWidth(int v) = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual void Set_PreferredHeight(int v) = 0;
  virtual void Set_PreferredWidth(int v) = 0;
  virtual void Set_AlignmentX(double v) = 0;
  virtual void Set_AlignmentY(double v) = 0;
};

// An item that names a control: its source and class.
struct ILayoutControlItem : virtual ILayoutDescriptionItem {
  virtual std::string Get_ControlSource() = 0;
  virtual std::string Get_ControlClass() = 0;
  virtual void Set_ControlSource(const std::string& v) = 0;
  virtual void Set_ControlClass(const std::string& v) = 0;
};

// An item that is a container with a layout of its own.
struct ILayoutContainerItem : virtual ILayoutControlItem {
  virtual Ptr<ILayoutDescription> Get_LayoutDescription() = 0;
  virtual void Set_LayoutDescription(const Ptr<ILayoutDescription>& d) = 0;
};

struct ILayoutDescription : virtual IInterface {
  // The items (IList of ILayoutDescriptionItem).
  virtual Ptr<IList> Get_Items() = 0;
  virtual std::string Get_LayoutManager() = 0;
  virtual void Set_LayoutManager(const std::string& name) = 0;
  virtual Ptr<ILayoutDescription> CloneDescription() = 0;
  virtual void Assign(ILayoutDescription* source) = 0;
  virtual std::string Get_ContextParams() = 0;
};

struct ILayoutStyle : virtual ILayoutDescription {
  virtual std::string Get_StyleName() = 0;
  virtual int StyleVersion() = 0;
  virtual void Set_StyleName(const std::string& v) = 0;
  virtual void Set_StyleVersion(int v) = 0;
};

// Sizes not given are -1; alignments not given -1.0.
class TLayoutDescriptionItem : public TBaseObject, public virtual ILayoutContainerItem {
 public:
  Ptr<ILayoutDescriptionItem> CloneItem() override;
  void Assign(ILayoutDescriptionItem* source) override;
  std::string Get_LayoutProperties() override { return props_; }
  int Get_MaxHeight() override { return maxH_; }
  int Get_MaxWidth() override { return maxW_; }
  int Get_MinHeight() override { return minH_; }
  int Get_MinWidth() override { return minW_; }
  std::string Get_Name() override { return name_; }
  int Get_PreferredHeight() override { return prefH_; }
  int Get_PreferredWidth() override { return prefW_; }
  double Get_AlignmentX() override { return alignX_; }
  double Get_AlignmentY() override { return alignY_; }
  void Set_LayoutProperties(const std::string& v) override { props_ = v; }
  void Set_MaxHeight(int v) override { maxH_ = v; }
  void Set_MaxWidth(int v) override { maxW_ = v; }
  void Set_MinHeight(int v) override { minH_ = v; }
  void Set_MinWidth(int v) override { minW_ = v; }
  void Set_Name(const std::string& v) override { name_ = v; }
  void Set_PreferredHeight(int v) override { prefH_ = v; }
  void Set_PreferredWidth(int v) override { prefW_ = v; }
  void Set_AlignmentX(double v) override { alignX_ = v; }
  void Set_AlignmentY(double v) override { alignY_ = v; }
  std::string Get_ControlSource() override { return source_; }
  std::string Get_ControlClass() override { return class_; }
  void Set_ControlSource(const std::string& v) override { source_ = v; }
  void Set_ControlClass(const std::string& v) override { class_ = v; }
  // A container item has a nested description.
  Ptr<ILayoutDescription> Get_LayoutDescription() override { return nested_; }
  void Set_LayoutDescription(const Ptr<ILayoutDescription>& d) override { nested_ = d; }
  bool IsContainer() const { return static_cast<bool>(nested_); }

 private:
  std::string props_, name_, source_, class_;
  int maxH_ = -1, maxW_ = -1, minH_ = -1, minW_ = -1, prefH_ = -1, prefW_ = -1;
  double alignX_ = -1.0, alignY_ = -1.0;
  Ptr<ILayoutDescription> nested_;
};

class TLayoutDescription : public TBaseObject, public virtual ILayoutDescription {
 public:
  TLayoutDescription();
  Ptr<IList> Get_Items() override { return items_; }
  std::string Get_LayoutManager() override { return manager_; }
  void Set_LayoutManager(const std::string& name) override { manager_ = name; }
  Ptr<ILayoutDescription> CloneDescription() override;
  void Assign(ILayoutDescription* source) override;
  std::string Get_ContextParams() override { return context_; }
  void SetContextParams(const std::string& t) { context_ = t; }
  // Appends an item and answers it.
  Ptr<TLayoutDescriptionItem> AddItem(const std::string& name, const std::string& constraint = "");

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> items_;
  std::string manager_, context_;
};

class TLayoutStyle : public TLayoutDescription, public virtual ILayoutStyle {
 public:
  std::string Get_StyleName() override { return styleName_; }
  int StyleVersion() override { return version_; }
  void Set_StyleName(const std::string& v) override { styleName_ = v; }
  void Set_StyleVersion(int v) override { version_ = v; }

 private:
  std::string styleName_;
  int version_ = 0;
};

}  // namespace vt
