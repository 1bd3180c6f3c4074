#pragma once
// Late binding of host objects for scripts: how a member named by a script
// is read, assigned and called on an object of the system. A parameter bag
// and a variables object answer their entries as members; a dispatch object
// of the component layer answers its described members (properties are
// read and assigned, methods and indexed properties are called, arguments
// of by-reference parameters come back changed); a controller answers its
// operation as the method "Perform" (also "Выполнить") taking a bag and
// answering it; an object with named properties answers those.

#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

struct IParamValues;
struct IVariables;

// An object as the lookups of members see it: whether it is a bag or a
// variables object, asked once (a script reads and assigns the members of
// one object many times).
struct TScriptObject {
  TScriptObject() = default;
  explicit TScriptObject(IInterface* object);
  IInterface* Object = nullptr;
  IParamValues* Bag = nullptr;
  IVariables* Vars = nullptr;
};

enum TScriptMemberKind : int {
  smMissing = 0,
  smValue = 1,   // a property: value holds it (unless only probed)
  smMethod = 2,  // a method: call it with ScriptCallMember
};

// Whether the object keeps named values a script may set freely (a bag or
// a variables object) or answers named properties.
bool ScriptCanHoldNames(IInterface* object);
// Reads the member; with probeOnly the value is not fetched where fetching
// could do work.
TScriptMemberKind ScriptGetMember(IInterface* object, const std::string& name, Variant& value, bool probeOnly = false);
TScriptMemberKind ScriptGetMember(const TScriptObject& object, const std::string& name, Variant& value,
                                  bool probeOnly = false);
// Assigns the member; raises when the object has no such member to assign.
void ScriptPutMember(IInterface* object, const std::string& name, const Variant& value);
void ScriptPutMember(const TScriptObject& object, const std::string& name, const Variant& value);
// Removes a bag's entry; false for other objects and absent names.
bool ScriptRemoveMember(IInterface* object, const std::string& name);
// Names a script may enumerate.
std::vector<std::string> ScriptMemberNames(IInterface* object);
// Calls the method with positional arguments; arguments the method passes
// by reference come back changed in args. Raises when there is no method.
Variant ScriptCallMember(IInterface* object, const std::string& name, std::vector<Variant>& args);

}  // namespace vt
