#pragma once
// A checked handle to an entity manager. A manager that creates layers for
// its caches owns an anchor and clears it when it is finalized or
// destroyed; a layer it made keeps a shared copy instead of a reference, so
// the layer never keeps its maker alive (the maker's caches keep the layer)
// and never reaches a manager that is gone: Get then answers nil.
//
//   layer side:   TEntityManagerAnchorRef anchor = anchored->GetAnchor();
//                 if (Ptr<ILayersEntityManager> m = anchor->Get()) ...
//   manager side: anchor_->Clear();   // in DoFinalize and the destructor

#include <memory>

#include "lib/layer/LayerItf.h"

namespace vt {

class TEntityManagerAnchor {
 public:
  // A weak anchor: the manager is not counted.
  explicit TEntityManagerAnchor(ILayersEntityManager* manager) noexcept : manager_(manager) {}
  // A holding anchor for a manager that has no anchor of its own: the
  // manager is counted until the anchor is cleared or dropped.
  static std::shared_ptr<TEntityManagerAnchor> Holding(const Ptr<ILayersEntityManager>& manager) {
    auto a = std::make_shared<TEntityManagerAnchor>(manager.get());
    a->held_ = manager;
    return a;
  }

  // The manager while it is alive and not cleared; nil afterwards (also
  // while its last reference is being released).
  Ptr<ILayersEntityManager> Get() const {
    if (!manager_ || manager_->RefCount() <= 0) return nullptr;
    return Ptr<ILayersEntityManager>(manager_);
  }
  bool Cleared() const noexcept { return manager_ == nullptr; }
  void Clear() noexcept {
    manager_ = nullptr;
    held_.reset();
  }

 private:
  ILayersEntityManager* manager_;
  Ptr<ILayersEntityManager> held_;
};
using TEntityManagerAnchorRef = std::shared_ptr<TEntityManagerAnchor>;

// Entity managers that hand out their anchor.
struct IEntityManagerAnchored : virtual IInterface {
  virtual TEntityManagerAnchorRef GetAnchor() = 0;
};

}  // namespace vt
