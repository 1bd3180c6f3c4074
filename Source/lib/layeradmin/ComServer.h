#pragma once
// The component server of the layer-administration library: one server
// object per loaded library, made by InitComSrv from the library's start.
// It counts the live form objects and the locks on its class factories
// (interlocked), names the library's module, takes the type library of its
// forms from the host's TTypeLibPlug on first demand (published once, by an
// atomic exchange) and writes or removes its classes' registration.
//
// The process's command line is read when the server is made: the start
// mode ("AUTOMATION" or "EMBEDDING" 1, "REGSERVER" 2, "UNREGSERVER" 3,
// else 0; switches after '-' or '/', letter case ignored, the first found
// wins) and a fixed class identifier ("-CLSID:{...}"). Both act only in an
// executable server and are kept here for what they are; a "CLSID:" text
// that is no GUID is ignored.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Guid.h"
#include "platform/automation/TypeLibrary.h"

namespace vt::la {

inline constexpr const char* kServerName = "mirvel";

// Result of a class the library does not serve.
inline constexpr std::int32_t kClassNotAvailable = static_cast<std::int32_t>(0x80040111u);

enum TStartMode : std::uint8_t { smStandalone = 0, smAutomation = 1, smRegServer = 2, smUnregServer = 3 };

class TComServer : public TComServerObject {
 public:
  // Reads the command line (arguments as the process got them).
  explicit TComServer(const std::vector<std::string>& commandLine, std::string modulePath);
  ~TComServer() override;

  int CountObject(bool created) override;
  int CountFactory(bool created) override;
  std::string GetHelpFileName() override { return helpFileName_; }
  std::string GetServerFileName() override { return modulePath_; }
  std::string GetServerKey() override { return inProcess_ ? "InprocServer32" : "LocalServer32"; }
  std::string GetServerName() override;
  bool GetStartSuspended() override { return startSuspended_; }
  Ptr<ITypeLib> GetTypeLib() override;
  void SetHelpFileName(const std::string& name) override { helpFileName_ = name; }

  // Stored only while no type library is loaded.
  void SetServerName(const std::string& name);
  void LoadTypeLib();
  // Writes (true) or removes the entries of every class of the server; the
  // type library is not registered.
  void UpdateRegistry(bool doRegister);

  int ObjectCount() const { return objectCount_.load(); }
  // The locks on the server's class factories.
  int FactoryCount() const;
  TStartMode StartMode() const { return startMode_; }
  bool FixedClassIdGiven() const { return fixedGiven_; }
  const TGuid& FixedClassId() const { return fixedClassId_; }
  bool LastRegister() const { return register_; }
  std::uint8_t TypeLibSource() const { return typeLibSource_; }
  void SetTypeLibSource(std::uint8_t source) { typeLibSource_ = source; }

 private:
  std::string GetServerNameConst() const;
  std::atomic<int> objectCount_{0};
  std::atomic<int> factoryCount_{0};
  std::atomic<ITypeLib*> typeLib_{nullptr};  // one counted reference once set
  std::string serverName_;
  std::string helpFileName_;
  std::string modulePath_;
  bool inProcess_ = true;
  TStartMode startMode_ = smStandalone;
  bool startSuspended_ = false;
  bool register_ = false;
  bool interactive_ = true;
  bool fixedGiven_ = false;
  std::uint8_t typeLibSource_ = 2;
  TGuid fixedClassId_{};
};

// The arguments of the process (from its command line).
std::vector<std::string> ProcessCommandLine();
// The full path of the library's module.
std::string LibraryModulePath();

// Makes the server object once (a second call keeps it); answers it.
TComServer& InitComSrv();
// The server object, nil before InitComSrv.
TComServer* ComServer();
// Frees the server object (the library's unloading).
void DoneComSrv();

}  // namespace vt::la
