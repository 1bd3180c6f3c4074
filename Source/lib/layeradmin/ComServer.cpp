/*
 * Keeps the library's single server object in one slot, which InitComSrv fills, ComServer reads
 * and DoneComSrv empties. The constructor turns the process's arguments into the start mode and
 * fixed class identifier. After that the object keeps atomic counts, loads its type library on
 * demand under the server name, and passes over the registered class factories to write or remove
 * their keys.
 */
#include "lib/layeradmin/ComServer.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/host/AxForms.h"
#include "platform/text/Text.h"

namespace vt::la {

namespace {

std::unique_ptr<TComServer>& Server() {
  static std::unique_ptr<TComServer> server;
  return server;
}

bool IsSwitch(const std::string& arg, const char* name) {
  return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') && SameText(arg.substr(1), name);
}

// Starts at 1, since the first argument is the program itself.
bool FindSwitch(const std::vector<std::string>& args, const char* name) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (IsSwitch(args[i], name)) return true;
  return false;
}

}  // namespace

TComServer::TComServer(const std::vector<std::string>& commandLine, std::string modulePath)
    : modulePath_(std::move(modulePath)) {
  inProcess_ = true;
  // Precedence follows this chain, not the position on the command line: "-REGSERVER -EMBEDDING"
  // gives smAutomation.
  if (FindSwitch(commandLine, "AUTOMATION") || FindSwitch(commandLine, "EMBEDDING")) startMode_ = smAutomation;
  else if (FindSwitch(commandLine, "REGSERVER")) startMode_ = smRegServer;
  else if (FindSwitch(commandLine, "UNREGSERVER")) startMode_ = smUnregServer;
  interactive_ = true;
  for (std::size_t i = 1; i < commandLine.size(); ++i) {
    const std::string& a = commandLine[i];
    // The switch character and "CLSID:" take seven characters, so the GUID text starts at index 7.
    // The loop runs on, so the last valid one wins.
    if (a.size() < 7 || (a[0] != '-' && a[0] != '/') || !SameText(a.substr(1, 6), "CLSID:")) continue;
    // A switch that carries no GUID has no effect here either: it is
    // ignored instead of stopping the library's loading.
    TGuid id;
    if (!TGuid::TryParse(a.substr(7, 255), id)) continue;
    fixedGiven_ = true;
    fixedClassId_ = id;
  }
}

TComServer::~TComServer() {
  // The exchange empties the slot, so its one reference is given back once.
  if (ITypeLib* t = typeLib_.exchange(nullptr)) t->Release();
}

int TComServer::CountObject(bool created) {
  // fetch_add and fetch_sub answer the old value; the correction gives the count right after this
  // change.
  return created ? objectCount_.fetch_add(1) + 1 : objectCount_.fetch_sub(1) - 1;
}

int TComServer::CountFactory(bool created) {
  return created ? factoryCount_.fetch_add(1) + 1 : factoryCount_.fetch_sub(1) - 1;
}

int TComServer::FactoryCount() const { return factoryCount_.load() + ClassRegistry().ServerLocks(GetServerNameConst()); }

std::string TComServer::GetServerName() { return GetServerNameConst(); }

std::string TComServer::GetServerNameConst() const { return serverName_.empty() ? kServerName : serverName_; }

void TComServer::SetServerName(const std::string& name) {
  // The name selects the type library in LoadTypeLib, so it is frozen once one is loaded.
  if (!typeLib_.load()) serverName_ = name;
}

void TComServer::LoadTypeLib() {
  if (typeLib_.load()) return;
  Ptr<ITypeLib> lib = TTypeLibPlug::Create(GetServerName());
  if (!lib) return;
  ITypeLib* raw = lib.get();
  // This reference belongs to typeLib_, as lib drops its own on return. It is taken before
  // publishing because another thread may use the pointer at once.
  raw->AddRef();
  ITypeLib* expected = nullptr;
  // The first to publish wins; a later one gives its reference back.
  if (!typeLib_.compare_exchange_strong(expected, raw)) raw->Release();
}

Ptr<ITypeLib> TComServer::GetTypeLib() {
  LoadTypeLib();
  return Ptr<ITypeLib>(typeLib_.load());
}

void TComServer::UpdateRegistry(bool doRegister) {
  register_ = doRegister;
  for (const Ptr<IClassFactory>& f : ClassRegistry().Factories(GetServerName()))
    UpdateClassKeys(f->ClassInfo(), doRegister, GetServerKey(), GetServerFileName());
}

std::vector<std::string> ProcessCommandLine() {
  // Linux ends each argument with a zero byte, so empty arguments survive as empty strings.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string cur;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) args.push_back(cur);
  return args;
}

std::string LibraryModulePath() {
  Dl_info info{};
  // Looking up an address in this very code finds the module containing it, not the host
  // executable.
  if (dladdr(reinterpret_cast<void*>(&LibraryModulePath), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    if (path.size() > 260) path.resize(260);
    return path;
  }
  return {};
}

TComServer& InitComSrv() {
  auto& s = Server();
  if (!s) {
    s = std::make_unique<TComServer>(ProcessCommandLine(), LibraryModulePath());
    s->SetTypeLibSource(2);
  }
  return *s;
}

TComServer* ComServer() { return Server().get(); }

void DoneComSrv() { Server().reset(); }

}  // namespace vt::la
