/*
 * Carries out the project-item actions of a section and keeps its contributions to the workplace's
 * frame in step with them. ExecAction checks the project and the initialized state, then calls a
 * virtual method, whose base form runs the matching event handler. The decorated class adds the
 * project manager, looked up after Init and released after Done, and through it installs and
 * removes the menu, tool buttons and status panels on Activate and DeActivate. Its setters send
 * changes on at once only while the section is active; otherwise the next Activate does so.
 */
#include "platform/controls/ProjectSection.h"

#include "platform/controls/AxMenu.h"

namespace vt {

namespace {
// Null is passed through, so an unset project or parent reads as null and only an object without
// IProjectItem raises an error.
Ptr<IProjectItem> AsItem(const Ptr<IInterface>& p) {
  if (!p) return nullptr;
  return QueryOrRaise<IProjectItem>(p.get());
}
}  // namespace

Ptr<IClassFactory> TProjectSection::Register(const TTypeLibrary& lib, std::string_view coclass,
                                             TInstanceCreator create, ThreadingModel threading) {
  const TCoClassDesc* desc = lib.FindCoClass(coclass);
  // An unknown coclass name stops here, before anything reaches the class registry.
  if (!desc) throw std::logic_error("TProjectSection.Register: " + std::string(coclass));
  TClassInfo info;
  info.serverName = lib.Name();
  info.className = desc->name;
  info.clsid = desc->clsid;
  info.description = desc->description;
  info.threading = threading;
  info.kind = FactoryKind::ActiveXForm;
  info.multipleInstances = desc->multipleInstances;
  info.create = std::move(create);
  return ClassRegistry().Register(std::move(info));
}

Ptr<IProjectItem> TProjectSection::Get_Project() { return AsItem(project_); }
Ptr<IProjectItem> TProjectSection::Get_Parent() { return AsItem(parent_); }

bool TProjectSection::CanAction(int action, const AutoVariant&) {
  return project_ && (initialized_ || action == paInit || action == paDone);
}

AutoVariant TProjectSection::ExecAction(int action, const AutoVariant& params) {
  if (!project_) throw EBaseException("", "", "Не установлена ссылка на project");
  if (!initialized_ && action != paInit && action != paDone)
    throw EBaseException("", "", "Объект \"" + SectionClassName() + "\" не был инициализирован");
  switch (action) {
    case paDoPrimary: {
      AutoVariant r;
      DoPrimary(params, r);
      return r;
    }
    case paInit:
      // A repeated Init skips the hook and still answers true. The flag is set after the hook, so
      // an Init that throws leaves the section uninitialized and can be tried again.
      if (!initialized_) Init(params);
      initialized_ = true;
      return AutoVariant(true);
    case paDone:
      // Cleared before the hook: even if Done throws, the section counts as uninitialized and
      // refuses actions other than Init and Done.
      initialized_ = false;
      Done(params);
      return AutoVariant(true);
    case paActivate:
      Activate(params);
      return AutoVariant(active_);
    case paDeActivate:
      DeActivate(params);
      return AutoVariant(!active_);
    default:
      // The section's base form answers no further action.
      return AutoVariant();
  }
}

void TProjectSection::Init(const AutoVariant& params) {
  if (OnInit) OnInit(*this, params);
}

void TProjectSection::Done(const AutoVariant& params) {
  if (OnDone) OnDone(*this, params);
}

void TProjectSection::Activate(const AutoVariant& params) {
  if (OnActivate) OnActivate(*this, params);
  // Set only after the handler returns, so a handler that throws leaves the state unchanged, and
  // SectionActivated is told once the new state holds.
  active_ = true;
  SectionActivated(true);
}

void TProjectSection::DeActivate(const AutoVariant& params) {
  if (OnDeactivate) OnDeactivate(*this, params);
  active_ = false;
  SectionActivated(false);
}

void TProjectSection::DoPrimary(const AutoVariant& params, AutoVariant& result) {
  if (OnPrimary) OnPrimary(*this, params, result);
  else result = AutoVariant(true);
}

void TProjectSection::DoFinalize() {
  // Dropping the handlers also releases whatever their closures have captured.
  OnInit = OnDone = OnActivate = OnDeactivate = nullptr;
  OnPrimary = nullptr;
  project_ = nullptr;
  parent_ = nullptr;
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------

AutoVariant TDecoratedProjectSection::ExecAction(int action, const AutoVariant& params) {
  // The base runs first: the Init hook runs before the manager is looked up, and the Done hook can
  // still use it. Action 20 falls to the base's default branch, but gets its checks for a project
  // and for initialization.
  AutoVariant result = TProjectSection::ExecAction(action, params);
  if (action == paInit) {
    projectManager_ = ProjectInterface<IProjectManager>(ProjectRef().get(), kProjectManagerService);
  } else if (action == paDone) {
    projectManager_ = nullptr;
  } else if (action == 20) {
    result = AutoVariant(mainMenu_ && mainMenu_->DispatchCommand(params.AsInt()));
  }
  return result;
}

void TDecoratedProjectSection::SetMainMenu(TMainMenu* menu) {
  mainMenu_ = menu;
  if (Active()) UpdateMenu(true);
}

void TDecoratedProjectSection::SetToolButtonList(Ptr<TButtonList> list) {
  // The old list leaves the frame before the new one enters. While inactive nothing is sent, since
  // Activate adds whatever list is set by then.
  if (list != toolButtons_ && Active() && projectManager_) {
    if (toolButtons_) projectManager_->RemoveToolButtons(toolButtons_);
    if (list) projectManager_->AddToolButtons(list);
  }
  toolButtons_ = std::move(list);
  if (toolButtons_) toolButtons_->SetOwner(static_cast<IProjectSection*>(this));
}

void TDecoratedProjectSection::SetStatusBarWrapper(TStatusBarWrapper* wrapper) {
  statusBar_ = wrapper;
  if (Active()) UpdateStatusBar(true);
}

void TDecoratedProjectSection::Activate(const AutoVariant& params) {
  UpdateMenu(true);
  if (projectManager_ && toolButtons_) {
    toolButtons_->SetOwner(static_cast<IProjectSection*>(this));
    projectManager_->AddToolButtons(toolButtons_);
  }
  // Without a wrapper the call would send Null and clear the panels already shown, so it is
  // skipped here; DeActivate clears them in either case.
  if (statusBar_) UpdateStatusBar(true);
  // Called last, so the menu, buttons and panels have been sent to the frame before OnActivate
  // runs.
  TProjectSection::Activate(params);
}

void TDecoratedProjectSection::DeActivate(const AutoVariant& params) {
  UpdateMenu(false);
  if (projectManager_ && toolButtons_) projectManager_->RemoveToolButtons(toolButtons_);
  UpdateStatusBar(false);
  TProjectSection::DeActivate(params);
}

// A menuHandle_ of 0 means that no menu is merged. If the first install returns 1, later calls
// update the menu under 1; removing it, or installing with no menu set, takes it off and resets
// the handle to 0.
void TDecoratedProjectSection::UpdateMenu(bool install) {
  if (!projectManager_) return;
  if (!install || !mainMenu_) {
    if (menuHandle_ != 0) projectManager_->RemoveMenu(AutoVariant(menuHandle_));
    menuHandle_ = 0;
    return;
  }
  AutoVariant v = Menu2Var(mainMenu_, nullptr, -1);
  Ptr<IProjectItem> handler(static_cast<IProjectItem*>(this));
  if (menuHandle_ != 0) projectManager_->UpdateMenu(handler, v, menuHandle_);
  else menuHandle_ = projectManager_->InstallMenu(handler, v);
}

void TDecoratedProjectSection::UpdateStatusBar(bool show) {
  if (!projectManager_) return;
  if (!show || !statusBar_) projectManager_->SetStatusBar(AutoVariant::Null());
  else projectManager_->SetStatusBar(statusBar_->StatusVariant());
}

void TDecoratedProjectSection::DoFinalize() {
  projectManager_ = nullptr;
  // Others may still hold the list, so it must stop referring to this section as its owner.
  if (toolButtons_) toolButtons_->SetOwner(nullptr);
  toolButtons_ = nullptr;
  mainMenu_ = nullptr;
  statusBar_ = nullptr;
  TProjectSection::DoFinalize();
}

}  // namespace vt
