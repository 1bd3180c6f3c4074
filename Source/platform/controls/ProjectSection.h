#pragma once
// Project sections: windows the workplace embeds in a project. A section
// receives the project, carries out the project-item actions and, while it
// is the active section, contributes its main menu, tool buttons and status
// panels to the workplace's frame.
//
//   TProjectSection           the action protocol: 1 primary, 2 Init (once),
//                             3 Done (also before Init), 4 Activate,
//                             5 DeActivate; the hooks get Params as given.
//   TDecoratedProjectSection  + the frame: the project manager is held from
//                             Init to Done; menu, buttons and status bar are
//                             in the frame exactly between Activate and
//                             DeActivate; action 20 clicks the menu item of
//                             that command.
//
// A concrete section gives its class identifier (ClassGuid) and is
// registered with the server by Register.

#include <functional>
#include <string>

#include "platform/automation/ProjectManager.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/controls/ButtonList.h"
#include "platform/controls/Controls.h"
#include "platform/core/BaseObject.h"

namespace vt {

class TProjectSection;
using TSectionEvent = std::function<void(TProjectSection& sender, const AutoVariant& params)>;
using TSectionPrimaryEvent = std::function<void(TProjectSection& sender, const AutoVariant& params, AutoVariant& result)>;

class TProjectSection : public TBaseObject, public virtual IProjectSection {
 public:
  // Registers the section class of the coclass with the server's type
  // library (its ProgID "<server>.<coclass>", its CLSID, a form hosted by
  // the workplace) with that threading.
  static Ptr<IClassFactory> Register(const TTypeLibrary& lib, std::string_view coclass, TInstanceCreator create,
                                     ThreadingModel threading);

  TSectionEvent OnInit, OnDone, OnActivate, OnDeactivate;
  TSectionPrimaryEvent OnPrimary;

  Ptr<IProjectItem> Get_Project() override;
  void Set_Project(Ptr<IInterface> value) override { project_ = std::move(value); }
  Ptr<IProjectItem> Get_Parent() override;
  void Set_Parent(Ptr<IInterface> value) override { parent_ = std::move(value); }
  // True with a project when initialized or for Init and Done.
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  bool Initialized() const { return initialized_; }
  bool Active() const { return active_; }
  // The project as given (nil when none).
  Ptr<IInterface> ProjectRef() const { return project_; }
  // The section's window (nil when it has none).
  virtual TControl* SectionControl() const { return nullptr; }
  // The class name in the protocol's messages.
  virtual std::string SectionClassName() const { return "TProjectSection"; }

 protected:
  virtual void Init(const AutoVariant& params);
  virtual void Done(const AutoVariant& params);
  virtual void Activate(const AutoVariant& params);
  virtual void DeActivate(const AutoVariant& params);
  virtual void DoPrimary(const AutoVariant& params, AutoVariant& result);
  // Told after the section became active or inactive (the window of a
  // screen hears of it as a message).
  virtual void SectionActivated(bool /*active*/) {}
  void DoFinalize() override;

 private:
  Ptr<IInterface> project_, parent_;
  bool initialized_ = false;
  bool active_ = false;
};

class TDecoratedProjectSection : public TProjectSection {
 public:
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  TMainMenu* MainMenu() const { return mainMenu_; }
  // While active the menu is sent to the frame again.
  void SetMainMenu(TMainMenu* menu);
  Ptr<TButtonList> ToolButtonList() const { return toolButtons_; }
  void SetToolButtonList(Ptr<TButtonList> list);
  TStatusBarWrapper* StatusBarWrapper() const { return statusBar_; }
  void SetStatusBarWrapper(TStatusBarWrapper* wrapper);
  // The frame's handle of the merged menu (0: none merged).
  int MenuHandle() const { return menuHandle_; }
  Ptr<IProjectManager> ProjectManager() const { return projectManager_; }

 protected:
  void Activate(const AutoVariant& params) override;
  void DeActivate(const AutoVariant& params) override;
  void DoFinalize() override;
  // The menu merged into the frame (install) or taken off (remove).
  void UpdateMenu(bool install);
  void UpdateStatusBar(bool show);

 private:
  TMainMenu* mainMenu_ = nullptr;
  Ptr<TButtonList> toolButtons_;
  TStatusBarWrapper* statusBar_ = nullptr;
  int menuHandle_ = 0;
  Ptr<IProjectManager> projectManager_;
};

}  // namespace vt
