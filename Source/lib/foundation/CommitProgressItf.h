#pragma once
// The saving side of the commit-progress window: what a layer's save calls
// while it runs (ICommitProgress), the error of a save the user stopped and
// the seam through which the window's module hands out its objects.
//
//   Ptr<ICommitProgress> p = CommitProgressHooks().NewCommitProgress(layer);
//   p->StartProgress(&layer, name);          // the owner starts the window
//   p->SaveRecord(0, 10, 2, Variant(7));     // ... one call per step
//   p->Saved(&layer);                        // ends the owner's save
//
// Every posting call raises ELayerCommitCancelled once the user pressed the
// window's stop button; a call while the object is not active posts nothing
// and never raises.

#include <functional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct ILayer;

// The user stopped the save in the progress window.
VT_DECLARE_EXCEPTION(ELayerCommitCancelled, Exception)
inline constexpr const char* kLayerCommitCancelledMessage = "Сохранение данных отменено";

// Record kinds of SaveRecord.
enum TCommitProgressRecordKind : int { cpkNone = 0, cpkModified = 1, cpkAdded = 2, cpkDeleted = 3 };

struct ICommitProgress : virtual IInterface {
  // The count's Release stays reachable beside the progress's own.
  using IInterface::Release;
  // True from the owner's StartProgress until the owner's Release.
  virtual bool Active() = 0;
  // The owner starts the window's thread; any other layer opens a nested level.
  virtual void StartProgress(ILayer* layer, const std::string& name) = 0;
  // position is 0-based; a null identifier is sent as 0.
  virtual void SaveRecord(int position, int count, int kind, const Variant& recordId) = 0;
  virtual void SaveDetails(const std::string& detailName, int masterId, int position, int count) = 0;
  virtual void SaveJoinedLayers(const std::string& name, int position, int count) = 0;
  virtual void SaveRecordLinks(int count) = 0;
  // Shows the end of the layer's save, then releases it.
  virtual void Saved(ILayer* layer) = 0;
  // Counts an error: posted when always is true or the layer is the owner.
  virtual void Error(ILayer* layer, const std::string& message, bool always) = 0;
  // The owner ends the window's save; any other layer closes its level.
  virtual void Release(ILayer* layer) = 0;
  // Ends the object's work when the layer is its owner; nothing otherwise.
  virtual void ReleaseAndFree(ILayer* layer) = 0;
};

struct TCommitProgressHooks {
  // A new progress object owned by the layer; unset or nil: the save shows
  // no progress.
  std::function<Ptr<ICommitProgress>(ILayer& owner)> NewCommitProgress;
};
TCommitProgressHooks& CommitProgressHooks();

}  // namespace vt
