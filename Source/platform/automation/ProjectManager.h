#pragma once
// What the workplace offers the project sections it embeds: the section
// interface (the project-item actions), the project manager that merges a
// section's menu, tool buttons and status bar into the workplace's frame
// while the section is active, and the messenger (the message window).
//
// A section finds the manager and the messenger on its project: queried by
// GUID, else as the project's services "IProjectManager" and
// "IMessengerHost".

#include <string>

#include "platform/automation/ProjectItem.h"

namespace vt {

// A window of the workplace that takes part in the project-item actions.
struct IProjectSection : virtual IProjectItem {};

// The workplace's frame as a section sees it.
struct IProjectManager : virtual IInterface {
  // The tool buttons of a button list (its interface, IToolButtonList)
  // appear in / leave the frame's tool bar.
  virtual void AddToolButtons(Ptr<IInterface> buttons) = 0;
  virtual void RemoveToolButtons(Ptr<IInterface> buttons) = 0;
  // Merges a menu variant (Menu2Var) into the menu bar; a click on one of
  // its items comes back as handler->ExecAction(20, the item's command).
  // Answers the merged menu's handle (never 0).
  virtual int InstallMenu(Ptr<IProjectItem> handler, const AutoVariant& menu) = 0;
  virtual void UpdateMenu(Ptr<IProjectItem> handler, const AutoVariant& menu, int handle) = 0;
  virtual void RemoveMenu(const AutoVariant& handle) = 0;
  // The status variant (one five-element array per panel: text, width,
  // alignment, bevel, style), or Null to clear the status bar.
  virtual void SetStatusBar(const AutoVariant& status) = 0;
  // A project action of the workplace (6: refresh the open sections).
  virtual AutoVariant ExecProjectAction(int action, const AutoVariant& params) = 0;
};

inline constexpr const char* kProjectManagerService = "IProjectManager";
inline constexpr const char* kMessengerHostService = "IMessengerHost";
// The project action that refreshes the open sections.
inline constexpr int kProjectActionRefresh = 6;

// The message window of the workplace.
struct IMessenger : virtual IInterface {
  virtual bool Available() = 0;
  // Shows a window of the messenger (5: the message window).
  virtual void Show(int what) = 0;
};
inline constexpr int kMessengerWindow = 5;

// The host of the messenger.
struct IMessengerHost : virtual IInterface {
  virtual Ptr<IInterface> Messenger() = 0;
};

// The object of the project for that interface: by GUID, else the named
// service queried for it; nil when the project offers none.
template <class T>
Ptr<T> ProjectInterface(IInterface* project, const char* service);

}  // namespace vt

VT_INTERFACE_ID(vt::IProjectSection, "{98C9C581-5AD6-45A2-9D7B-96385BB11E57}")
VT_INTERFACE_ID(vt::IProjectManager, "{6C4C56E9-03E8-4DD5-A6ED-C14BE26CA413}")
VT_INTERFACE_ID(vt::IMessengerHost, "{C03509FB-9930-43FC-90BC-A1D03425809A}")
VT_INTERFACE_ID(vt::IMessenger, "{0F91ECAE-ACB1-47AE-B53B-7381D41C26D8}")

#include "platform/host/Project.h"

// The project's rights information as the workplace's forms ask for it.
VT_INTERFACE_ID(vt::IRightInfo, "{6BFABF3F-350E-4C5E-8086-8F3567958DE3}")

template <class T>
vt::Ptr<T> vt::ProjectInterface(IInterface* project, const char* service) {
  if (!project) return nullptr;
  Ptr<IInterface> out;
  if (Succeeded(QueryInterface(project, IidOf<T>(), out)) && out) return Query<T>(out);
  if (auto p = Query<IProject>(Ptr<IInterface>(project))) return Query<T>(p->GetService(service));
  return nullptr;
}
