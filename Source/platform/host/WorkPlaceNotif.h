#pragma once
// The workplace frame's notifications from the forms it holds, offered by
// the parameter collection of the frame (the project's IParamsCollection
// answers it): a form that showed a handbook window asks the frame to take
// it forward again with kind 0 and value 2 (wpnActivate), between
// BeginUpdate and EndUpdate of the collection.
//
//   if (auto notif = Query<IWorkPlaceNotif>(params)) notif->WorkPlaceNotify(0, wpnActivate);
//
// The frame hears them through the handler it sets; without one they are
// counted only.

#include <functional>

#include "platform/automation/Dispatch.h"
#include "platform/core/Interface.h"

namespace vt {

inline constexpr int wpnActivate = 2;
// A form is about to save its changes (6) and has saved them (8).
inline constexpr int wpnBeforeApply = 6;
inline constexpr int wpnAfterApply = 8;

// The frame's own identifier of its parameter collection, as the forms ask
// the project for it: the host's panel answers it as IParamsCollection.
inline constexpr TGuid kFrameParamsCollectionIid = TGuid::Parse("{24DC17AF-AC7D-42D5-970C-41E914A35C0F}");

struct IWorkPlaceNotif : virtual IInterface {
  virtual void WorkPlaceNotify(int kind, int value) = 0;
  // The frame's handler (nil: none).
  virtual void SetWorkPlaceHandler(std::function<void(int kind, int value)> handler) = 0;
  // How many notifications came (for checks).
  virtual int NotificationCount() = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IWorkPlaceNotif, "{0FE87D32-88F7-41A1-9660-B3CD6A075F18}")
