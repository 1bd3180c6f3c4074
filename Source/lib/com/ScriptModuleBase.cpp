/*
 * Passes tables of script types to a registrar and, when a script calls a method on a missing
 * object, finds the names for the error text. For that, CheckObjectExist replays the module's own
 * registration into TSearchTypeInfoForImpl, a registrar that just remembers the wanted type and
 * member. The search depends on a type being registered before its members.
 */
#include "lib/com/ScriptModuleBase.h"

#include "platform/core/Exceptions.h"

namespace vt {

void DeclareDravoTypes(IDravoRegistrar& registrar, const std::vector<TDravoTypeRow>& types) {
  for (const TDravoTypeRow& t : types) {
    registrar.MapType(t.Name, t.Code, t.Parent, -1);
    for (const TDravoMemberRow& m : t.Members) {
      if (m.Property) {
        registrar.MapIdent(m.Name, m.Id, m.ResultType, m.Assignable);
        continue;
      }
      // AddParam does not name the member it belongs to, so the parameters must directly follow
      // their own MapIdent2 call.
      registrar.MapIdent2(m.Name, m.Id, m.ResultType, m.Assignable, m.ArgCounts);
      for (const auto& [name, type] : m.Params) registrar.AddParam(name, type);
    }
  }
}

void TBaseImpl::MapConstant(IDravoRegistrar* registrar) {
  if (!registrar) throw EIllegalArgumentException("TBaseImpl", "MapConstant", "Registrar = nil");
  RegConstant(*registrar);
}

void TBaseImpl::MapIdentifiers(IDravoRegistrar* registrar) {
  if (!registrar) throw EIllegalArgumentException("TBaseImpl", "MapIdentifiers", "Registrar = nil");
  RegIdentifiers(*registrar);
}

void TBaseImpl::CheckObjectExist(IDravoCallContext& context, int id, int typeCode) {
  if (context.SelfObject()) return;
  auto search = Make<TSearchTypeInfoForImpl>(Ptr<IDravoModule>(this));
  // The result is not checked: names that were not found stay empty, and the error is raised all
  // the same.
  search->FindMethodInfo(typeCode, id);
  throw EBaseException("", "", "Драво: попытка вызвать метод у несуществующего объекта [" + search->GetLastTypeName() +
                                   "." + search->GetLastMethodName() + "]");
}

bool TSearchTypeInfoForImpl::FindMethodInfo(int typeCode, int id) {
  typeName_.clear();
  methodName_.clear();
  wantedType_ = typeCode;
  wantedId_ = id;
  inWanted_ = false;
  module_->MapIdentifiers(this);
  return !typeName_.empty() && !methodName_.empty();
}

void TSearchTypeInfoForImpl::MapType(const std::string& name, int typeCode, int, int) {
  // Set anew at each type, so that a member with the same id in another type is not taken.
  inWanted_ = typeCode == wantedType_;
  if (inWanted_) typeName_ = name;
}

void TSearchTypeInfoForImpl::member(const std::string& name, int id) {
  // The first match wins if an id is registered twice within the type.
  if (inWanted_ && id == wantedId_ && methodName_.empty()) methodName_ = name;
}

void TSearchTypeInfoForImpl::MapIdent(const std::string& name, int id, int, int) { member(name, id); }
void TSearchTypeInfoForImpl::MapIdent2(const std::string& name, int id, int, int, int) { member(name, id); }
void TSearchTypeInfoForImpl::MapIdent(const std::string& name, int id, int, int, int) { member(name, id); }

}  // namespace vt
