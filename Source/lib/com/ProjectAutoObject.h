#pragma once
// The common base of the library's automation objects that the workplace
// embeds in a project: it keeps the project and the parent item, guards the
// actions (no project: "Не установлена ссылка на project"; not initialized:
// "Объект не был инициализирован [<class>]") and turns the action codes
// into the virtual operations Init, Done, Activate, DeActivate, DoPrimary.
// Every member called late-bound is a safe call (TDispatchImpl).

#include <string>

#include "platform/automation/ProjectItem.h"
#include "platform/core/BaseObject.h"

namespace vt::vz {

class TProjectAutoObject : public TBaseObject, public TDispatchImpl, public virtual IProjectItem {
 public:
  // IProjectItem
  Ptr<IProjectItem> Get_Project() override;
  void Set_Project(Ptr<IInterface> value) override { SetProject(std::move(value)); }
  Ptr<IProjectItem> Get_Parent() override;
  void Set_Parent(Ptr<IInterface> value) override { parent_ = std::move(value); }
  bool CanAction(int action, const AutoVariant& params) override;
  AutoVariant ExecAction(int action, const AutoVariant& params) override;

  bool Initialized() const noexcept { return initialized_; }
  bool Active() const noexcept { return active_; }
  const Ptr<IInterface>& ProjectRef() const noexcept { return project_; }

 protected:
  TProjectAutoObject(const DispInterface& itf, std::string className)
      : TDispatchImpl(itf), className_(std::move(className)) {}
  virtual bool Init(int) { return true; }
  virtual bool Done(int) { return true; }
  virtual bool Activate(int) { return true; }
  virtual bool DeActivate(int) { return true; }
  virtual bool DoPrimary(int) { return true; }
  virtual void SetProject(Ptr<IInterface> project) { project_ = std::move(project); }
  std::string ErrorSource() override { return className_; }
  const std::string& ItemClassName() const noexcept { return className_; }

 private:
  std::string className_;
  Ptr<IInterface> project_, parent_;
  bool initialized_ = false;
  bool active_ = false;
};

}  // namespace vt::vz
