#pragma once
// The script-module protocol, host side. A script module declares its
// vocabulary to the executor through a registrar (constants, global
// functions under the pseudo-type 0, types with their methods and
// properties, all under Russian names) and is afterwards called by number:
// GetResult for a function, a method or a property read, SetResult for an
// assignment, both with a call context through which the object, the
// arguments and the result pass. A failing operation raises; the executor
// hands the message to the script as its error.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/Variant.h"

namespace vt {

// Base type codes of parameters, results and properties.
enum TDravoBaseType : int {
  dtVariant = 0,
  dtInteger = 1,  // truth values travel as 0 and 1
  dtFloat = 2,
  dtString = 3,
  dtHostObject = 4,  // an object the module examines itself
  dtObject = 5,      // objects of module types, entities, interfaces in general
  dtObjectArg = 6,   // the object argument of object-property functions
};

// Type code 0: the list of a module's global functions.
inline constexpr int dravoGlobalType = 0;
// A type of another module: moduleNumber * 65536 + its code.
constexpr int DravoForeignType(int moduleNumber, int typeCode) { return moduleNumber * 65536 + typeCode; }
// Assignable flag of declarations.
inline constexpr int dravoReadOnly = -1;
inline constexpr int dravoAssignable = 0;
// Argument counts of a method: required * 256 + total.
constexpr int DravoArgCounts(int required, int total) { return required * 256 + total; }

// What the executor hands a module for one call. Arguments are numbered
// from 0; a missing argument reads as empty.
struct IDravoCallContext {
  // The object the member is called on (nil for a global function, and for
  // a member called on a missing object).
  virtual IInterface* SelfObject() = 0;
  // The current value: during SetResult the value being assigned, during
  // GetResult the result set so far.
  virtual int ValueAsInteger() = 0;
  virtual void SetValueInteger(int value) = 0;
  virtual std::string ValueAsString() = 0;
  virtual void SetValueString(const std::string& value) = 0;
  virtual void SetValueObject(IInterface* object) = 0;
  virtual Variant Value() = 0;
  virtual void SetValue(const Variant& value) = 0;
  virtual int ParamAsInteger(int index) = 0;
  virtual std::string ParamAsString(int index) = 0;
  virtual Ptr<IInterface> ParamAsInterface(int index) = 0;
  virtual Variant Param(int index) = 0;
  // Number of arguments the script passed.
  virtual int ParamCount() = 0;

 protected:
  ~IDravoCallContext() = default;
};

// The executor's registrar: what a module declares.
struct IDravoRegistrar : virtual IInterface {
  // Adds a parameter to the member declared last.
  virtual void AddParam(const std::string& name, int typeCode) = 0;
  virtual void AddConst(const std::string& name, const Variant& value, int flag) = 0;
  // Opens a type (an empty name with code 0 and parent -1 opens the global
  // functions); the members declared next belong to it.
  virtual void MapType(const std::string& name, int typeCode, int parentCode, int reserved) = 0;
  // A property: id, type code, assignable flag (-1 read-only, 0 assignable).
  virtual void MapIdent(const std::string& name, int id, int typeCode, int assignable) = 0;
  // A method or global function: id, result type, assignable flag, argument
  // counts (required * 256 + total).
  virtual void MapIdent2(const std::string& name, int id, int resultType, int assignable, int argCounts) = 0;
  // Second form of a property declaration (not used by the modules).
  virtual void MapIdent(const std::string& name, int id, int typeCode, int assignable, int extra) = 0;
  virtual int TypeIndex(const std::string& name) = 0;
  virtual void EditType(int typeCode, int flags) = 0;
  virtual void AddComment(const std::string& text) = 0;
};

// A script module.
struct IDravoModule : virtual IInterface {
  virtual std::uint16_t ModuleID() = 0;
  virtual void MapConstant(IDravoRegistrar* registrar) = 0;
  virtual void MapIdentifiers(IDravoRegistrar* registrar) = 0;
  // True when the module served the member.
  virtual bool GetResult(IDravoCallContext& context, int id, int typeCode, int argCount) = 0;
  virtual bool SetResult(IDravoCallContext& context, int id, int typeCode, int argCount) = 0;
  virtual void OnInitProcess() = 0;
  virtual void OnDoneProcess() = 0;
  virtual void SetExecutor(IInterface* executor) = 0;
};

// Optional face of a module: the type of its own that an object has when a
// script receives it without a declared type (a function whose result is
// any value, an attribute holding a list ...). 0 when it has none. The
// executor asks the modules in their order and binds the object to the
// first type named.
struct IDravoObjectTypes : virtual IInterface {
  virtual int DravoTypeOf(IInterface* object) = 0;
};

// Optional face of a module: an assignment to a property that the type of
// the object does not declare (an entity's attribute named as a property).
// True when the module wrote it; false leaves it to the object's own
// properties. The executor asks the module that typed the object.
struct IDravoPropertyPuts : virtual IInterface {
  virtual bool PutProperty(IInterface* object, int typeCode, const std::string& name, const Variant& value) = 0;
};

// A call of a module's global function that the engine serves itself: a
// macro's text run as a function of the caller's engine over the caller's
// entries, in place of the module's call. It is one only where the
// module's own road would run that same text over those entries and write
// back nothing but the outputs.
struct TDravoInlineCall {
  std::string Path;                  // the macro's path as its errors name it
  std::string Text;                  // its JavaScript text
  std::uint64_t TextId = 0;          // the number the engine knows the text by
  std::vector<std::string> Outputs;  // the entries written back into the caller's
  std::string Journal;               // the name its runs are noted under
  int Mode = 0;                      // and their mode
  Ptr<IInterface> Executor;          // whose journal notes them
};

// Optional face of a module: global functions the engine may serve itself.
struct IDravoInlineCalls : virtual IInterface {
  // Whether the engine may ask for inline calls of the global function.
  virtual bool MayInline(int id) = 0;
  // A number that stays the same while every call the module described
  // stays what its own road would do (what it worked out from may change
  // only between two numbers).
  virtual std::uint64_t InlineEpoch() = 0;
  // The call of the function id with the text first and a variables object
  // of the caller second, by a run of owner (TScriptRunRequest::Owner);
  // false leaves the call to the module's own road.
  virtual bool InlineCall(int id, const std::string& first, IInterface* caller, const void* owner,
                          TDravoInlineCall& call) = 0;
};

// ---- Declarations as the executor keeps them ----------------------------------

struct TDravoParamDecl {
  std::string Name;
  int Type = 0;
};

struct TDravoMemberDecl {
  std::string Name;
  int Id = 0;
  int Type = 0;  // result type of a method, type of a property
  int Assignable = dravoReadOnly;
  int ArgCounts = 0;  // methods: required * 256 + total
  bool Method = false;
  std::vector<TDravoParamDecl> Params;

  int RequiredArgs() const { return ArgCounts >> 8; }
  int TotalArgs() const { return ArgCounts & 0xFF; }
};

struct TDravoTypeDecl {
  std::string Name;
  int Code = 0;
  int Parent = -1;
  std::vector<TDravoMemberDecl> Members;
  // The member of the name (ignoring case), nil when none.
  const TDravoMemberDecl* FindMember(const std::string& name) const;
};

struct TDravoConstDecl {
  std::string Name;
  Variant Value;
};

struct TDravoModuleDecl {
  std::string ClassName;
  int ModuleID = 0;
  std::vector<TDravoConstDecl> Constants;
  // In declaration order; the global functions are the type of code 0.
  std::vector<TDravoTypeDecl> Types;

  const TDravoTypeDecl* FindType(int code) const;
  const TDravoTypeDecl* Globals() const { return FindType(dravoGlobalType); }
};

// Asks the module for its number, constants and identifiers (constants
// first) and answers what it declared. Errors of the module pass on.
TDravoModuleDecl DeclareDravoModule(const std::string& className, IDravoModule& module);

// Module classes known to every executor of the process, created once per
// executor when it first runs a script.
using TDravoModuleFactory = std::function<Ptr<IDravoModule>()>;
void RegisterDravoModuleClass(const std::string& className, TDravoModuleFactory factory);
bool UnregisterDravoModuleClass(const std::string& className);
std::vector<std::pair<std::string, TDravoModuleFactory>> DravoModuleClasses();
// A number that changes whenever a class is registered or unregistered.
std::uint64_t DravoModuleClassesChanges();

}  // namespace vt
