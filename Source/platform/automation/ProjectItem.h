#pragma once
// The workplace's project-item interface: an object embedded in a project
// receives the project, is asked whether an action is possible and is told
// to carry it out. The host calls, for one item: Set_Project, then
// ExecAction(paInit), any number of other actions, and ExecAction(paDone)
// before it releases the item.

#include "platform/automation/Dispatch.h"

namespace vt {

// Action codes of the workplace.
inline constexpr int paDoPrimary = 1;
inline constexpr int paInit = 2;
inline constexpr int paDone = 3;
inline constexpr int paActivate = 4;
inline constexpr int paDeActivate = 5;

struct IProjectItem : virtual IInterface {
  // The stored project / parent queried for this interface; nil when none.
  virtual Ptr<IProjectItem> Get_Project() = 0;
  virtual void Set_Project(Ptr<IInterface> value) = 0;
  virtual Ptr<IProjectItem> Get_Parent() = 0;
  virtual void Set_Parent(Ptr<IInterface> value) = 0;
  virtual bool CanAction(int action, const AutoVariant& params) = 0;
  virtual AutoVariant ExecAction(int action, const AutoVariant& params) = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IProjectItem, "{A3CCB44D-C4C4-4727-B698-FF20357C9BEB}")
