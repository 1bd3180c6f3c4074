/*
 * Turns integer action codes into calls of the virtual operations and keeps the flags initialized_
 * and active_ up to date. ExecAction checks the project reference first and the initialization
 * second, so paInit must have run before another action gets through.
 */
#include "lib/com/ProjectAutoObject.h"

#include "platform/core/Exceptions.h"

namespace vt::vz {

namespace {
Ptr<IProjectItem> AsItem(const Ptr<IInterface>& p) {
  if (!p) return nullptr;
  return QueryOrRaise<IProjectItem>(p.get());
}
int ActionParam(const AutoVariant& params) { return params.AsInt(); }
}  // namespace

Ptr<IProjectItem> TProjectAutoObject::Get_Project() { return AsItem(project_); }
Ptr<IProjectItem> TProjectAutoObject::Get_Parent() { return AsItem(parent_); }

bool TProjectAutoObject::CanAction(int action, const AutoVariant&) {
  return project_ && (initialized_ || action == paInit || action == paDone);
}

AutoVariant TProjectAutoObject::ExecAction(int action, const AutoVariant& params) {
  if (!project_) throw EBaseException("", "", "Не установлена ссылка на project");
  if (!initialized_ && action != paInit)
    throw EBaseException("", "", "Объект не был инициализирован [" + className_ + "]");
  switch (action) {
    case paDoPrimary:
      return AutoVariant(DoPrimary(ActionParam(params)));
    case paInit: {
      if (initialized_) return AutoVariant(true);
      bool r = Init(ActionParam(params));
      // Set after Init returns, so an Init that throws leaves the object uninitialized and paInit
      // can be tried again.
      initialized_ = true;
      return AutoVariant(r);
    }
    case paDone:
      // Cleared before Done runs: even if Done throws, the next paInit calls Init again.
      initialized_ = false;
      Done(ActionParam(params));
      return AutoVariant(true);
    case paActivate: {
      bool b = Activate(ActionParam(params));
      active_ = b;
      return AutoVariant(b);
    }
    case paDeActivate: {
      bool b = DeActivate(ActionParam(params));
      // A DeActivate that answers false leaves the object active.
      active_ = !b;
      return AutoVariant(b);
    }
    default:
      return AutoVariant();
  }
}

}  // namespace vt::vz
