/*
 * Lets layout managers arrange controls through interfaces instead of touching widgets directly.
 * TLayoutControl and TLayoutContainer wrap a control by its widget; a container passes added and
 * removed controls on to its manager, and DoLayout ends in Realign, through the manager or
 * directly. The factory, storage and source registries find entries by name with SameText, in the
 * order they were added. Descriptions are copied in depth: description and item clone each other's
 * contents through Assign until no nested description is left.
 */
#include "platform/controls/Layout.h"

#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// TLayoutManager

void TLayoutManager::AddLayoutControl(const Ptr<ILayoutControl>& control, const std::string&) {
  // Null is ignored, but duplicates are kept: a control added twice is held twice, and
  // RemoveLayoutControl takes out one entry per call.
  if (control) controls_.push_back(control);
}

double TLayoutManager::GetLayoutAlignmentX(ILayoutContainer* container) {
  // Without a container the answer is 0.5, the middle.
  return container ? container->Get_AlignmentX() : 0.5;
}
double TLayoutManager::GetLayoutAlignmentY(ILayoutContainer* container) {
  return container ? container->Get_AlignmentY() : 0.5;
}

void TLayoutManager::RemoveLayoutControl(const Ptr<ILayoutControl>& control) {
  for (auto it = controls_.begin(); it != controls_.end(); ++it)
    if (it->get() == control.get()) {
      controls_.erase(it);
      // Erasing invalidates the iterator, so the loop has to end here.
      return;
    }
}

Ptr<TDimension> TLayoutManager::MinimumLayoutSize(ILayoutContainer* container) {
  return container ? container->Get_MinimumSize() : Make<TDimension>();
}
Ptr<TDimension> TLayoutManager::PrefferedLayoutSize(ILayoutContainer* container) {
  return container ? container->Get_PreferredSize() : Make<TDimension>();
}
Ptr<TDimension> TLayoutManager::MaximumLayoutSize(ILayoutContainer* container) {
  return container ? container->Get_MaximumSize() : Make<TDimension>();
}

void TLayoutManager::LayoutContainer(ILayoutContainer* container) {
  if (!container) return;
  // This manager computes no positions of its own; it asks the container's control to realign its
  // children, and does nothing if that is not a TWinControl.
  if (auto w = dynamic_cast<TWinControl*>(container->Get_Control())) w->Realign();
}

// Reads one value from a "name=value;name=value" string. With "gap=4; side = left", asking for
// "side" gives "left". Only the first "=" of a part separates, so "a=b=c" gives "b=c". The first
// match wins, and an absent name reads the same as an empty value.
std::string TLayoutManager::ContextParam(const std::string& name) {
  for (const std::string& part : Split(context_, ';', true, true)) {
    auto eq = part.find('=');
    if (eq != std::string::npos && SameText(Trim(part.substr(0, eq)), name)) return Trim(part.substr(eq + 1));
  }
  return {};
}

// ---------------------------------------------------------------------------
// TLayoutControl, TLayoutContainer

TLayoutControl::TLayoutControl(TControl* control, bool owning)
    : widget_(control ? control->Widget() : nullptr), owning_(owning) {}

TLayoutControl::~TLayoutControl() {
  // Only an owning wrapper deletes the widget, so a control must not be given to two owning
  // wrappers.
  if (owning_ && widget_) delete widget_.data();
}

// Looks the control up from the widget on each call, so callers have to expect null.
TControl* TLayoutControl::Get_Control() { return TControl::ExactOf(widget_.data()); }
int TLayoutControl::Get_Left() { return widget_ ? widget_->x() : 0; }
int TLayoutControl::Get_Top() { return widget_ ? widget_->y() : 0; }
int TLayoutControl::Get_Width() { return widget_ ? widget_->width() : 0; }
int TLayoutControl::Get_Height() { return widget_ ? widget_->height() : 0; }

void TLayoutControl::SetSize(int width, int height) {
  // SetBounds takes all four values, so the present position is passed back unchanged.
  if (TControl* c = Get_Control()) c->SetBounds(c->Left(), c->Top(), width, height);
}
void TLayoutControl::SetPosition(int left, int top) {
  if (TControl* c = Get_Control()) c->SetBounds(left, top, c->Width(), c->Height());
}
bool TLayoutControl::Get_Visible() {
  TControl* c = Get_Control();
  return c && c->Visible();
}

Ptr<TDimension> TLayoutControl::Get_MinimumSize() {
  // Filled from the constraints on the first call and kept; later calls return the stored object
  // without reading the constraints again.
  if (!min_) {
    min_ = Make<TDimension>();
    if (TControl* c = Get_Control()) {
      min_->Set_Width(c->Constraints().MinWidth);
      min_->Set_Height(c->Constraints().MinHeight);
    }
  }
  return min_;
}
Ptr<TDimension> TLayoutControl::Get_MaximumSize() {
  if (!max_) {
    max_ = Make<TDimension>();
    if (TControl* c = Get_Control()) {
      max_->Set_Width(c->Constraints().MaxWidth);
      max_->Set_Height(c->Constraints().MaxHeight);
    }
  }
  return max_;
}
Ptr<TDimension> TLayoutControl::Get_PreferredSize() {
  // The size at the first call becomes the preferred size, so a later SetSize does not alter it
  // here.
  if (!preferred_) preferred_ = Make<TDimension>(Get_Width(), Get_Height());
  return preferred_;
}

TLayoutContainer::TLayoutContainer(TWinControl* control, bool owning) : TLayoutControl(control, owning) {}

void TLayoutContainer::Set_LayoutManager(const Ptr<ILayoutManager>& manager) {
  // The outgoing manager is told while the container still refers to it. No layout runs here; that
  // is left to DoLayout.
  if (manager_) manager_->InvalidateLayout(this);
  manager_ = manager;
}

void TLayoutContainer::AddControl(const Ptr<ILayoutControl>& control, const std::string& constraint) {
  if (!control) return;
  auto self = dynamic_cast<TWinControl*>(Get_Control());
  TControl* child = control->Get_Control();
  // Reparents only when needed, and before the manager is told, so the manager finds the control
  // already under its new parent.
  if (self && child && child->Parent() != self) child->SetParent(self);
  if (manager_) manager_->AddLayoutControl(control, constraint);
}

void TLayoutContainer::RemoveControl(const Ptr<ILayoutControl>& control) {
  if (!control) return;
  if (manager_) manager_->RemoveLayoutControl(control);
  // Detaches the control only if it still belongs to this container; one that has moved to another
  // parent stays there.
  if (TControl* child = control->Get_Control(); child && child->Parent() == Get_Control()) child->SetParent(nullptr);
}

void TLayoutContainer::DoLayout() {
  if (manager_) manager_->LayoutContainer(this);
  else if (auto w = dynamic_cast<TWinControl*>(Get_Control())) w->Realign();
}

bool TLayoutContainer::IsLeftToRight() {
  TControl* c = Get_Control();
  // Without a control the direction counts as left to right.
  return !c || c->Widget()->layoutDirection() == Qt::LeftToRight;
}

// ---------------------------------------------------------------------------
// Factories, storages, sources

void TLayoutFactory::RegisterLayoutManager(const std::string& name, Ptr<ILayoutManager> prototype) {
  // A known name gets its prototype replaced in place, so it keeps its position in Names().
  for (auto& [n, p] : items_)
    if (SameText(n, name)) {
      p = std::move(prototype);
      return;
    }
  items_.emplace_back(name, std::move(prototype));
}

bool TLayoutFactory::CreateLayoutManager(const std::string& name, Ptr<ILayoutManager>& manager) {
  // Cleared first, so the caller gets null and false when the name is unknown or its prototype is
  // null.
  manager = nullptr;
  for (auto& [n, p] : items_)
    if (SameText(n, name) && p) {
      // Hands out a clone and keeps the registered prototype for the next request.
      manager = p->CloneManager();
      break;
    }
  return static_cast<bool>(manager);
}

std::vector<std::string> TLayoutFactory::Names() const {
  std::vector<std::string> out;
  for (auto& [n, p] : items_) out.push_back(n);
  return out;
}

TControl* TControlStorage::FindControl(const std::string& componentName) {
  for (auto& w : widgets_)
    if (w && SameText(w->objectName().toStdString(), componentName)) return TControl::ExactOf(w.data());
  return nullptr;
}

void TControlStorage::AddControl(TControl* control) {
  if (!control) return;
  // A QPointer turns null when its widget is deleted; such entries are removed here and in
  // Count(), so that they neither pile up nor get counted.
  std::erase_if(widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  widgets_.emplace_back(control->Widget());
}

int TControlStorage::Count() {
  std::erase_if(widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  return static_cast<int>(widgets_.size());
}

void TLayoutControlsManager::RegisterControlSource(const std::string& name, Ptr<IControlSource> source) {
  for (auto& [n, s] : sources_)
    if (SameText(n, name)) {
      s = std::move(source);
      return;
    }
  sources_.emplace_back(name, std::move(source));
}

bool TLayoutControlsManager::UnregisterControlSource(const std::string& name) {
  for (auto it = sources_.begin(); it != sources_.end(); ++it)
    if (SameText(it->first, name)) {
      sources_.erase(it);
      // Returns straight after the erase, as the iterator is no longer valid.
      return true;
    }
  return false;
}

Ptr<IControlSource> TLayoutControlsManager::GetControlSource(const std::string& name) {
  for (auto& [n, s] : sources_)
    if (SameText(n, name)) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Descriptions

Ptr<ILayoutDescriptionItem> TLayoutDescriptionItem::CloneItem() {
  auto c = Make<TLayoutDescriptionItem>();
  c->Assign(this);
  return c;
}

void TLayoutDescriptionItem::Assign(ILayoutDescriptionItem* s) {
  if (!s) return;
  props_ = s->Get_LayoutProperties();
  maxH_ = s->Get_MaxHeight();
  maxW_ = s->Get_MaxWidth();
  minH_ = s->Get_MinHeight();
  minW_ = s->Get_MinWidth();
  name_ = s->Get_Name();
  prefH_ = s->Get_PreferredHeight();
  prefW_ = s->Get_PreferredWidth();
  alignX_ = s->Get_AlignmentX();
  alignY_ = s->Get_AlignmentY();
  // Control and container details sit behind further interfaces. A source item without one of them
  // leaves the matching fields here as they were.
  if (auto ci = dynamic_cast<ILayoutControlItem*>(s)) {
    source_ = ci->Get_ControlSource();
    class_ = ci->Get_ControlClass();
  }
  if (auto ni = dynamic_cast<ILayoutContainerItem*>(s)) {
    Ptr<ILayoutDescription> d = ni->Get_LayoutDescription();
    // The nested description is cloned, so editing the copy leaves the source's alone; the control
    // source above is taken over as the same object.
    nested_ = d ? d->CloneDescription() : nullptr;
  }
}

TLayoutDescription::TLayoutDescription() : items_(Make<TArrayList>()) {}

Ptr<ILayoutDescription> TLayoutDescription::CloneDescription() {
  auto c = Make<TLayoutDescription>();
  c->Assign(this);
  return c;
}

void TLayoutDescription::Assign(ILayoutDescription* s) {
  // The self test matters: clearing items_ below would empty the source before it is read.
  if (!s || s == this) return;
  manager_ = s->Get_LayoutManager();
  context_ = s->Get_ContextParams();
  items_->Clear();
  Ptr<IList> items = s->Get_Items();
  // The null test sits in the loop condition, so a source without a list gives an empty copy.
  // Entries that are not description items are left out.
  for (int i = 0; items && i < items->Count(); ++i)
    if (auto it = items->Get(i).AsItf<ILayoutDescriptionItem>()) items_->Add(Variant(it->CloneItem()));
}

Ptr<TLayoutDescriptionItem> TLayoutDescription::AddItem(const std::string& name, const std::string& constraint) {
  auto it = Make<TLayoutDescriptionItem>();
  it->Set_Name(name);
  it->Set_LayoutProperties(constraint);
  // The inner cast picks the ILayoutDescriptionItem side of the object, and the outer one goes
  // from there to IInterface. The list holds the same object that is returned, so the caller can
  // go on filling it in.
  items_->Add(Variant(static_cast<IInterface*>(static_cast<ILayoutDescriptionItem*>(it.get()))));
  return it;
}

void TLayoutDescription::DoFinalize() {
  // Lets go of the held items; the test allows for a description that has no list.
  if (items_) items_->Clear();
}

}  // namespace vt
