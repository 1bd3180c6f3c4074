#pragma once
// Layout descriptions read from the layout layers, the factory
// "System.LayoutsDef", the layout constructor and the border, toolbar and
// cool-bar layout managers.

#include <string>

#include "lib/screens/ViewDef.h"

namespace vt {

inline constexpr const char* kLayoutsAlias = "Платформа.Представления.Раскладки.ОписаниеРаскладок";
inline constexpr const char* kLayoutItemsAlias = "Платформа.Представления.Раскладки.ОписаниеКомпонентовРаскладки";
inline constexpr const char* kLayoutManagersAlias = "Платформа.Представления.Раскладки.ОписаниеРаскладчиков";
inline constexpr const char* kLayoutPropsAlias = "Платформа.Представления.Раскладки.ОписаниеСвойствРаскладчиков";

inline constexpr const char* kBorderLayoutName = "Платформа.Представления.РаскладчикПоБордюрам";
inline constexpr const char* kToolBarLayoutName = "Платформа.Представления.РаскладчикПанелиИнструментов";
inline constexpr const char* kSplitPaneLayoutName = "Платформа.Представления.РаскладчикДвойнойПанели";
inline constexpr const char* kCoolBarLayoutName = "Платформа.Представления.РаскладчикПанелейИнструментов";

// A layout row: its items are read from the item rows (kept until the
// item layer changes).
class TLayoutDef : public TDefRecord, public virtual ILayoutStyle {
 public:
  using TDefRecord::TDefRecord;
  Ptr<IList> Get_Items() override;
  std::string Get_LayoutManager() override;
  void Set_LayoutManager(const std::string&) override;
  Ptr<ILayoutDescription> CloneDescription() override;
  void Assign(ILayoutDescription*) override;
  std::string Get_ContextParams() override { return std::string(); }
  std::string Get_StyleName() override { return Text("Имя"); }
  int StyleVersion() override { return 100; }
  void Set_StyleName(const std::string& v) override { Set_AttributeValue("Имя", Variant(v)); }
  void Set_StyleVersion(int) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IList> items_;
};

// An item read from an item row; area items ("ТипЭлемента" 2) answer
// IsArea and are skipped by the plain constructor.
class TLayoutItemFromRow : public TLayoutDescriptionItem {
 public:
  int Kind = 0;
  bool MultipleArea = false;
};

// "System.LayoutsDef": layout rows by "Имя".
class TLayoutDefFactory : public TDynamicObjectFactory, public virtual IDescriptionSourceFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override;
  std::string GetComponentClassName() override { return kLayoutsAlias; }
  std::string GetComponentNameAttribute() override { return "Имя"; }
};

// Fills a layout container from a description; area items are placed
// through named areas of the container's managers.
class TLayoutConstructor : public TBaseObject {
 public:
  TLayoutConstructor(Ptr<ILayoutFactory> factory, Ptr<ILayoutControlsManager> controls)
      : factory_(std::move(factory)), controls_(std::move(controls)) {}
  virtual void FillLayout(ILayoutContainer* container, const Ptr<ILayoutDescription>& description, bool force);

 protected:
  virtual void SetSizesForControl(ILayoutControl* control, ILayoutDescriptionItem* item);
  virtual Ptr<ILayoutManager> CreateLayoutManager(const std::string& name);
  virtual void FillLayoutItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item);
  virtual void AddControl(ILayoutContainer* container, const Ptr<ILayoutControl>& control, const std::string& constraint);
  void FillControlItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item);
  void FillContainerItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item);
  void GetControlFormSource(ILayoutDescriptionItem* item, TControl*& control, Ptr<ILayoutControl>& adapter);
  void FillLayoutRecursive(ILayoutContainer* container, const Ptr<ILayoutDescription>& description, bool force);

 private:
  Ptr<ILayoutFactory> factory_;
  Ptr<ILayoutControlsManager> controls_;
  TNestingPath nesting_{"Циклическое вложение раскладки"};
};

// A manager in front of the container's real one (its child layout) that
// routes controls to named areas.
class TAreaLayoutManager : public TLayoutManager, public virtual IAreaLayoutManager {
 public:
  void Init(Ptr<ILayoutManager> child) { child_ = std::move(child); }
  Ptr<ILayoutManager> Get_ChildLayout() const { return child_; }
  void AddArea(const std::string& name, bool multiple, const std::string& constraint, ILayoutContainer* container,
               double incrementX, double incrementY);
  void RemoveArea(const std::string& name);
  // control goes to the area of the name.
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& areaName) override;
  void RemoveLayoutControl(const Ptr<ILayoutControl>& control) override;
  void InvalidateLayout(ILayoutContainer* container) override;
  double GetLayoutAlignmentX(ILayoutContainer* c) override { return child_ ? child_->GetLayoutAlignmentX(c) : 0.5; }
  double GetLayoutAlignmentY(ILayoutContainer* c) override { return child_ ? child_->GetLayoutAlignmentY(c) : 0.5; }
  Ptr<TDimension> MinimumLayoutSize(ILayoutContainer* c) override { return child_ ? child_->MinimumLayoutSize(c) : nullptr; }
  Ptr<TDimension> PrefferedLayoutSize(ILayoutContainer* c) override { return child_ ? child_->PrefferedLayoutSize(c) : nullptr; }
  Ptr<TDimension> MaximumLayoutSize(ILayoutContainer* c) override { return child_ ? child_->MaximumLayoutSize(c) : nullptr; }
  void LayoutContainer(ILayoutContainer* c) override {
    if (child_) child_->LayoutContainer(c);
  }
  Ptr<ILayoutManager> CloneManager() override { return Make<TAreaLayoutManager>(); }
  std::vector<std::string> AreaNames() const;

 protected:
  void DoFinalize() override;

 private:
  struct Area {
    std::string name;
    bool multiple = false;
    std::string constraint;
    // The area's container. The one that holds this manager owns it and is
    // not counted (counting it would keep the two alive for ever): it stays
    // here until it lets the manager go. Any other container is counted.
    ILayoutContainer* container = nullptr;
    Ptr<ILayoutContainer> held;
    Ptr<ILayoutManager> manager;
    double incX = 0, incY = 0;
    std::vector<Ptr<ILayoutControl>> controls;
  };
  void clearArea(Area& a);
  void removeFromArea(Area& a, const Ptr<ILayoutControl>& control);
  Ptr<ILayoutManager> child_;
  std::vector<Area> areas_;
};

// The constructor that also declares areas: a description with an area
// anywhere puts an area manager on the outermost container.
class TAreaLayoutConstructor : public TLayoutConstructor {
 public:
  using TLayoutConstructor::TLayoutConstructor;
  void FillLayout(ILayoutContainer* container, const Ptr<ILayoutDescription>& description, bool force) override;

 protected:
  void FillLayoutItem(ILayoutContainer* container, const Ptr<ILayoutDescriptionItem>& item) override;
  void AddControl(ILayoutContainer* container, const Ptr<ILayoutControl>& control, const std::string& constraint) override;

 private:
  Ptr<TAreaLayoutManager> filling_;
};

bool AreasExist(ILayoutDescription* description);

// Five docking slots (and the four line slots).
class TBorderLayout : public TLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void RemoveLayoutControl(const Ptr<ILayoutControl>& control) override;
  void InvalidateLayout(ILayoutContainer*) override;
  Ptr<TDimension> PrefferedLayoutSize(ILayoutContainer* container) override;
  void LayoutContainer(ILayoutContainer* container) override;
  Ptr<ILayoutManager> CloneManager() override { return Make<TBorderLayout>(); }
  // Sum of the preferred widths (center, west, east) or heights (center,
  // north, south) of the filled slots.
  int PreferredSum(bool width);

 protected:
  void DoFinalize() override;

 private:
  enum { North, West, East, South, Center, FirstLine, LastLine, LineStart, LineEnd, SlotCount };
  Ptr<ILayoutControl> slots_[SlotCount];
  Ptr<TDimension> preferred_;
};

// Controls in the order of their horizontal alignment, with dividers.
class TToolBarLayout : public TLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void RemoveLayoutControl(const Ptr<ILayoutControl>& control) override;
  void InvalidateLayout(ILayoutContainer*) override { controls_.clear(); }
  void LayoutContainer(ILayoutContainer* container) override;
  Ptr<ILayoutManager> CloneManager() override { return Make<TToolBarLayout>(); }
  const std::vector<Ptr<ILayoutControl>>& Items() const { return controls_; }

 protected:
  void InsertByAlignment(const Ptr<ILayoutControl>& control);
};

// One cool-bar band per control; "BREAK_LAYOUT" starts a new row.
class TCoolBarLayout : public TToolBarLayout {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void LayoutContainer(ILayoutContainer* container) override;
  Ptr<ILayoutManager> CloneManager() override { return Make<TCoolBarLayout>(); }
};

// Two components of a split pane: "LEFT"/"TOP" (first), "RIGHT"/"BOTTOM"
// (second); "_MAIN" names the one that shows the collapse button, and
// "LEFT_MAIN"/"TOP_MAIN" also make the first one fill. The pane is arranged
// once per fill, and only with both components present.
class TSplitPaneLayout : public TLayoutManager {
 public:
  void AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string& constraint) override;
  void RemoveLayoutControl(const Ptr<ILayoutControl>& control) override;
  void InvalidateLayout(ILayoutContainer*) override;
  void LayoutContainer(ILayoutContainer* container) override;
  Ptr<ILayoutManager> CloneManager() override { return Make<TSplitPaneLayout>(); }
  Ptr<ILayoutControl> First() const { return first_; }
  Ptr<ILayoutControl> Second() const { return second_; }
  int ClientSelector() const { return client_; }
  bool HasMain() const { return hasMain_; }
  int Orientation() const { return orientation_; }
  bool LaidOut() const { return laidOut_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayoutControl> first_, second_;
  int client_ = 1;
  bool hasMain_ = false;
  int orientation_ = 0;
  bool laidOut_ = false;
};

// Registers the four lists and "System.LayoutsDef".
void InitModule_uLayerLayouts();

}  // namespace vt
