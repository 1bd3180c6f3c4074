/*
 * Keeps a section's buttons and status panels for the frame to read. Access by index goes through
 * at(), which throws when out of range, while lookups by name report a miss by nil or false.
 * Changed passes button changes to the one registered callback.
 */
#include "platform/controls/ButtonList.h"

#include "platform/core/Exceptions.h"

namespace vt {

TButtonListItem& TButtonList::Add(const std::string& name) {
  // Each item has its own allocation, so the returned reference survives later growth of the list.
  // Nothing is notified here; the caller fills the fields, then calls Changed.
  items_.push_back(std::make_unique<TButtonListItem>());
  items_.back()->Name = name;
  return *items_.back();
}

TButtonListItem* TButtonList::Find(const std::string& name) {
  for (auto& it : items_)
    if (it->Name == name) return it.get();
  return nullptr;
}

bool TButtonList::Remove(const std::string& name) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if ((*it)->Name == name) {
      items_.erase(it);
      Changed();
      return true;
    }
  return false;
}

void TButtonList::SetDown(const std::string& name, bool down) {
  // Setting the same state again sends no notification.
  if (TButtonListItem* b = Find(name); b && b->Down != down) {
    b->Down = down;
    Changed();
  }
}

void TButtonList::Changed() {
  if (onChange_) onChange_();
}

TButtonListItem& TButtonList::at(int index) {
  if (index < 0 || index >= ButtonCount())
    throw EIndexOutOfBoundsException("TButtonList", "", "index " + std::to_string(index));
  return *items_[static_cast<std::size_t>(index)];
}

QIcon TButtonList::ButtonImage(int index) {
  // at() runs first, so a bad index throws even without an image list.
  const int image = at(index).ImageIndex;
  return images_ ? images_->Icon(image) : QIcon();
}

void TButtonList::ClickButton(int index) {
  TButtonListItem& b = at(index);
  if (b.Enabled && b.OnClick) b.OnClick(b);
}

void TButtonList::DoFinalize() {
  onChange_ = nullptr;
  owner_ = nullptr;
  items_.clear();
  TBaseObject::DoFinalize();
}

TStatusBarPanel& TStatusBarWrapper::AddPanel(const std::string& text, int width) {
  panels_.push_back(TStatusBarPanel{text, width});
  // The reference points into the vector, so another AddPanel may invalidate it.
  return panels_.back();
}

AutoVariant TStatusBarWrapper::StatusVariant() const {
  AutoVariant v = AutoVariant::Array({ArrayBound{0, static_cast<int>(panels_.size())}});
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const TStatusBarPanel& p = panels_[i];
    // AddPanel("Ready", 80) with untouched defaults yields "Ready", 80, 0, 1, 0.
    v.SetAt({static_cast<int>(i)},
            AutoVariant::ArrayOf({AutoVariant(p.Text), AutoVariant(p.Width), AutoVariant(static_cast<int>(p.Alignment)),
                                  AutoVariant(static_cast<int>(p.Bevel)), AutoVariant(static_cast<int>(p.Style))}));
  }
  return v;
}

}  // namespace vt
