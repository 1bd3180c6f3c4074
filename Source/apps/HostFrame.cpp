/*
 * Puts a window frame around a section and offers it on the project for the life of the scope. The
 * project must not be null. The destructor withdraws the services first and finalizes the objects
 * behind them afterwards.
 */
#include "apps/HostFrame.h"

namespace vt::host {

THostFrameScope::THostFrameScope(Ptr<IProject> project, const std::string& caption, bool interactive)
    : project_(std::move(project)) {
  frame_ = Make<TSectionFrame>(caption);
  // The frame's own status: who works, shown while no section sets panels.
  frame_->StatusBar()->SetSimpleText("Пользователь: " + project_->CurrentUserLogin());
  project_->SetService(kProjectManagerService, Ptr<IInterface>(static_cast<IProjectManager*>(frame_.get())));
  if (interactive) {
    messenger_ = Make<TAlertMessenger>();
    project_->SetService(kMessengerHostService, Ptr<IInterface>(static_cast<IMessengerHost*>(messenger_.get())));
    // An alert service already present is kept, and the flag makes the destructor remove only one
    // set here.
    if (!project_->Alerts()) {
      project_->SetAlerts(Ptr<IAlertService>(messenger_.get()));
      ownAlerts_ = true;
    }
  }
}

THostFrameScope::~THostFrameScope() {
  project_->SetService(kProjectManagerService, nullptr);
  if (messenger_) {
    project_->SetService(kMessengerHostService, nullptr);
    if (ownAlerts_) project_->SetAlerts(nullptr);
  }
  // Fetched while the frame is still held, since the delete comes after its release.
  TCustomForm* form = frame_->Form();
  frame_->Finalize();
  frame_ = nullptr;
  delete form;
  if (messenger_) messenger_->Finalize();
}

TCustomForm* THostFrameScope::Embed(TControl* section) {
  frame_->Embed(section);
  frame_->Rebuild();
  // The handler set below holds a bare pointer, so the section must outlive the window.
  TCustomForm* form = frame_->Form();
  // The section belongs to the library: it leaves the window first.
  form->OnDestroy = [section](TControl*) { section->SetParent(nullptr); };
  return form;
}

}  // namespace vt::host
