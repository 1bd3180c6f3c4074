#pragma once
// Class factories and the process-wide registry of ProgIDs. Each library's
// entry routine registers its classes under "<server>.<class>" (the server
// "Vozadi" for Vantor, "mirvel" for the layer-administration library); the
// host and the libraries create objects by ProgID or CLSID through the one
// registry of the shared platform library, so the libraries never link to
// each other. A library that is unloaded takes its classes off
// (UnregisterServer).

#include <functional>
#include <utility>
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

// ---- Registration of servers in the system ---------------------------------
//
// What a server writes into the system's class registration when it is
// registered, and takes off when it is unregistered: keys (paths below the
// classes root, "CLSID\{...}\InprocServer32", "mirvel.TaxLayersLinear\CLSID")
// with one value each. The process keeps one set of keys.
namespace ClassKeys {
void Write(const std::string& key, const std::string& value);
// Removes the key and every key below it; false when there was none.
bool Delete(const std::string& key);
// The value of a key; false when there is none.
bool Read(const std::string& key, std::string& value);
// The keys beginning with the prefix (letter case ignored), sorted.
std::vector<std::pair<std::string, std::string>> List(const std::string& prefix = {});
}  // namespace ClassKeys

// Writes (register) or removes the keys of one class: "CLSID\{clsid}" with
// its description, "...\<serverKey>" with the module path and its
// threading model, "...\ProgID", and "<ProgID>" with "<ProgID>\CLSID".
void UpdateClassKeys(const TClassInfo& info, bool doRegister, const std::string& serverKey,
                     const std::string& modulePath);

// ---- The server object of a library ---------------------------------------

struct ITypeLib;

// A component server as the class factories of its classes see it: it
// counts its live objects and the locks on its factories, names itself and
// its module, and gives the type library that describes its classes.
class TComServerObject {
 public:
  virtual ~TComServerObject() = default;
  virtual int CountObject(bool created) = 0;
  virtual int CountFactory(bool created) = 0;
  virtual std::string GetHelpFileName() = 0;
  virtual std::string GetServerFileName() = 0;
  virtual std::string GetServerKey() = 0;
  virtual std::string GetServerName() = 0;
  virtual bool GetStartSuspended() = 0;
  virtual Ptr<ITypeLib> GetTypeLib() = 0;
  virtual void SetHelpFileName(const std::string& name) = 0;
};

}  // namespace vt

// The factory's face by the system's identifier of class factories.
VT_INTERFACE_ID(vt::IClassFactory, "{00000001-0000-0000-C000-000000000046}")
