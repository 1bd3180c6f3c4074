#pragma once
// A type library: the declaration of a component server's identity, its
// dispatch interfaces, coclasses (with their CLSIDs, default interfaces,
// descriptions, threading and factory kinds), enumerations and imported
// types. A library declares it once and registers its classes from it, so
// that each class factory takes its ProgID ("<library>.<coclass>"), CLSID,
// description and interfaces from the type library.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/ClassRegistry.h"

namespace vt {

struct TEnumDesc {
  std::string name;
  TGuid guid;
  std::vector<std::pair<std::string, std::int32_t>> values;
};

struct TCoClassDesc {
  std::string name;
  TGuid clsid;
  const DispInterface* defaultInterface = nullptr;  // nil: an interface outside the library
  std::string description;
  ThreadingModel threading = ThreadingModel::Apartment;
  FactoryKind kind = FactoryKind::Automation;
  bool multipleInstances = true;
  std::vector<const DispInterface*> more;  // further interfaces (events ...)
};

// A type imported from another library (by name and GUID).
struct TImportedType {
  std::string library;
  std::string name;
  TGuid guid;
};

class TTypeLibrary {
 public:
  TTypeLibrary(std::string name, const TGuid& libid, int majorVersion, int minorVersion, int lcid,
               std::string help = {});

  // Builders; each raises std::logic_error for a name or GUID given twice.
  TTypeLibrary& AddInterface(const DispInterface& itf);
  TTypeLibrary& AddCoClass(TCoClassDesc coclass);
  TTypeLibrary& AddEnum(TEnumDesc e);
  TTypeLibrary& AddImport(TImportedType t);

  const std::string& Name() const noexcept { return name_; }
  const TGuid& LibId() const noexcept { return libid_; }
  int MajorVersion() const noexcept { return major_; }
  int MinorVersion() const noexcept { return minor_; }
  int Lcid() const noexcept { return lcid_; }
  const std::string& Help() const noexcept { return help_; }
  const std::vector<const DispInterface*>& Interfaces() const noexcept { return interfaces_; }
  const std::vector<TCoClassDesc>& CoClasses() const noexcept { return coclasses_; }
  const std::vector<TEnumDesc>& Enums() const noexcept { return enums_; }
  const std::vector<TImportedType>& Imports() const noexcept { return imports_; }

  // Lookups by name ignore case; nil when none.
  const DispInterface* FindInterface(std::string_view name) const;
  const DispInterface* FindInterface(const TGuid& iid) const;
  const TCoClassDesc* FindCoClass(std::string_view name) const;
  const TCoClassDesc* FindCoClass(const TGuid& clsid) const;
  const TEnumDesc* FindEnum(std::string_view name) const;
  // The value of an enumeration member; raises std::out_of_range when none.
  std::int32_t EnumValue(std::string_view enumName, std::string_view valueName) const;

  // Registers the class of a coclass in the process's class registry:
  // ProgID "<library>.<coclass>", CLSID, description, threading, factory kind
  // and interfaces from the library. Raises std::logic_error for a coclass
  // the library does not declare.
  Ptr<IClassFactory> RegisterClass(std::string_view coclass, TInstanceCreator create) const;

 private:
  std::string name_;
  TGuid libid_;
  int major_, minor_, lcid_;
  std::string help_;
  std::vector<const DispInterface*> interfaces_;
  std::vector<TCoClassDesc> coclasses_;
  std::vector<TEnumDesc> enums_;
  std::vector<TImportedType> imports_;
};

// A type library handed out as an interface (what a server's GetTypeLib
// answers).
struct ITypeLib : virtual IInterface {
  virtual const TTypeLibrary& Library() = 0;
};
// An interface over a library the caller keeps alive (nil for nil).
Ptr<ITypeLib> TypeLibInterface(const TTypeLibrary* lib);
// An interface owning its library.
Ptr<ITypeLib> TypeLibInterface(std::unique_ptr<TTypeLibrary> lib);

// The type libraries of the process (for tools and listings); a library
// registers its own at load and takes it off at unload.
void RegisterTypeLibrary(const TTypeLibrary* lib);
void UnregisterTypeLibrary(const std::string& name);
const TTypeLibrary* FindTypeLibrary(const std::string& name);
std::vector<const TTypeLibrary*> TypeLibraries();

}  // namespace vt

VT_INTERFACE_ID(vt::ITypeLib, "{00020402-0000-0000-C000-000000000046}")
