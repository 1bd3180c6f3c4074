#pragma once
// The frame of `show` around the project section: the project manager the
// section finds on the project (menu bar, tool bar, status bar) and, in an
// interactive run, the messenger over the project's alerts.

#include <string>

#include "platform/controls/SectionFrame.h"
#include "platform/host/Project.h"

namespace vt::host {

// Offers the frame (and, when interactive, the messenger) on the project
// for its lifetime; takes them off and frees a window never shown at the
// end.
class THostFrameScope {
 public:
  THostFrameScope(Ptr<IProject> project, const std::string& caption, bool interactive);
  ~THostFrameScope();
  THostFrameScope(const THostFrameScope&) = delete;
  THostFrameScope& operator=(const THostFrameScope&) = delete;

  // The frame's window holding the section (borrowed: the section leaves
  // the window before it goes).
  TCustomForm* Embed(TControl* section);

 private:
  Ptr<IProject> project_;
  Ptr<TSectionFrame> frame_;
  Ptr<TAlertMessenger> messenger_;
  bool ownAlerts_ = false;
};

}  // namespace vt::host
