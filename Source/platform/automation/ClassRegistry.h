#pragma once
// Class factories and the process-wide registry of ProgIDs. Each library's
// entry routine registers its classes under "<server>.<class>" (the server
// "Vozadi" for Vantor, "mirvel" for the layer-administration library); the
// host and the libraries create objects by ProgID or CLSID through the one
// registry of the shared platform library, so the libraries never link to
// each other. A library that is unloaded takes its classes off
// (UnregisterServer).

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace vt {

enum class ThreadingModel : std::uint8_t { Single, Apartment, Free, Both, Neutral };
const char* ThreadingModelName(ThreadingModel t) noexcept;  // "Single", "Apartment", ...

enum class FactoryKind : std::uint8_t {
  Automation,   // dispatch object described by the library's interfaces
  Plain,        // plain component (script modules)
  ActiveXForm,  // a form hosted by the workplace (project section)
};
const char* FactoryKindName(FactoryKind k) noexcept;

using TInstanceCreator = std::function<Ptr<IInterface>()>;

struct TClassInfo {
  std::string serverName;  // "Vozadi"
  std::string className;   // "LayersMan"
  TGuid clsid;
  std::string description;
  ThreadingModel threading = ThreadingModel::Apartment;
  FactoryKind kind = FactoryKind::Automation;
  bool multipleInstances = true;
  // The dispatch interfaces of the class, the default first (for listings
  // and the type library); objects may describe more.
  std::vector<const DispInterface*> interfaces;
  TInstanceCreator create;

  std::string ProgId() const { return serverName + "." + className; }
};

VT_DECLARE_EXCEPTION(EClassNotRegistered, EBaseException)

struct IClassFactory : virtual IInterface {
  virtual const TClassInfo& ClassInfo() = 0;
  // A new object; raises what the class's constructor raises, or
  // EClassNotRegistered once the factory has been revoked.
  virtual Ptr<IInterface> CreateInstance() = 0;
  // As above, queried for the interface of that GUID (EIntfCastError when
  // the object does not support it).
  virtual Ptr<IInterface> CreateInstance(const TGuid& iid) = 0;
  // Server locks keep the library loaded (counted).
  virtual void LockServer(bool lock) = 0;
};

class TClassRegistry {
 public:
  // Registers a class and answers its factory. A ProgID or CLSID already
  // registered is replaced (the last registration wins), as re-registering a
  // server does.
  Ptr<IClassFactory> Register(TClassInfo info);
  // Takes a class off by ProgID; false when it was not registered.
  bool Unregister(const std::string& progId);
  // Takes off every class of a server; answers how many.
  int UnregisterServer(const std::string& serverName);

  // ProgIDs compare ignoring case; nil when not registered.
  Ptr<IClassFactory> Find(const std::string& progId) const;
  Ptr<IClassFactory> FindByClsid(const TGuid& clsid) const;
  bool IsRegistered(const std::string& progId) const { return static_cast<bool>(Find(progId)); }
  // Every factory in registration order, or those of one server.
  std::vector<Ptr<IClassFactory>> Factories(const std::string& serverName = {}) const;

  // Creates by ProgID; raises EClassNotRegistered
  // "Класс \"X\" не зарегистрирован" for an unknown ProgID.
  Ptr<IInterface> CreateObject(const std::string& progId) const;
  Ptr<IInterface> CreateObject(const TGuid& clsid) const;
  // Creates and queries IDispatch (EIntfCastError when not dispatchable).
  Ptr<IDispatch> CreateDispatch(const std::string& progId) const;
  int ServerLocks(const std::string& serverName) const;

  struct Impl;
  TClassRegistry();
  ~TClassRegistry();
  TClassRegistry(const TClassRegistry&) = delete;
  TClassRegistry& operator=(const TClassRegistry&) = delete;

 private:
  Impl* impl_;
};

// The registry of the process (lives in the shared platform library).
TClassRegistry& ClassRegistry();

// Shorthand of ClassRegistry().CreateObject / CreateDispatch.
Ptr<IInterface> CreateComObject(const std::string& progId);
Ptr<IDispatch> CreateOleObject(const std::string& progId);

}  // namespace vt
