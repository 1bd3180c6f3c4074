/*
 * Keeps the process's table of class factories and creates objects from them by ProgID or CLSID.
 * Register adds a factory and displaces those it clashes with, the Find methods hand out
 * references under the mutex, and the creating calls use them after it is released. A separate
 * table, with its own mutex, holds class keys as path and value texts; UpdateClassKeys fills or
 * clears a class's entries there and does not touch the factories.
 */
#include "platform/automation/ClassRegistry.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/text/Text.h"

namespace vt {

const char* ThreadingModelName(ThreadingModel t) noexcept {
  switch (t) {
    case ThreadingModel::Single: return "Single";
    case ThreadingModel::Apartment: return "Apartment";
    case ThreadingModel::Free: return "Free";
    case ThreadingModel::Both: return "Both";
    case ThreadingModel::Neutral: return "Neutral";
  }
  return "?";
}

const char* FactoryKindName(FactoryKind k) noexcept {
  switch (k) {
    case FactoryKind::Automation: return "automation";
    case FactoryKind::Plain: return "plain";
    case FactoryKind::ActiveXForm: return "ActiveX form";
  }
  return "?";
}

namespace {

[[noreturn]] void NotRegistered(const std::string& what) {
  throw EClassNotRegistered("", "", "Класс \"" + what + "\" не зарегистрирован");
}

// A caller may still hold a factory after it has left the registry; Revoke makes its
// CreateInstance raise from then on. The lock counter belongs to the registry and is shared by the
// factories of one server, so LockServer calls have to be balanced.
class TComClassFactory : public TInterfacedObject, public virtual IClassFactory {
 public:
  TComClassFactory(TClassInfo info, std::atomic<int>* locks) : info_(std::move(info)), locks_(locks) {}
  const TClassInfo& ClassInfo() override { return info_; }
  Ptr<IInterface> CreateInstance() override {
    if (revoked_.load() || !info_.create) NotRegistered(info_.ProgId());
    Ptr<IInterface> obj = info_.create();
    if (!obj) throw EClassNotRegistered("", "", "Фабрика класса \"" + info_.ProgId() + "\" не создала объект");
    return obj;
  }
  // The temporary reference keeps the new object alive until the query has returned its own.
  Ptr<IInterface> CreateInstance(const TGuid& iid) override { return QueryInterfaceOrRaise(CreateInstance().get(), iid); }
  void LockServer(bool lock) override {
    if (locks_) locks_->fetch_add(lock ? 1 : -1);
  }
  void Revoke() { revoked_ = true; }

 private:
  TClassInfo info_;
  std::atomic<int>* locks_;
  std::atomic<bool> revoked_{false};
};

}  // namespace

struct TClassRegistry::Impl {
  // Guards factories and locks. It is not recursive, and find does not take it, so callers of find
  // must hold it already.
  mutable std::mutex m;
  std::vector<Ptr<TComClassFactory>> factories;  // registration order
  // Entries are not removed when classes are unregistered: factories keep raw pointers to the
  // counters, and a server registered again goes on with its old count.
  std::map<std::string, std::unique_ptr<std::atomic<int>>> locks;  // by folded server name

  Ptr<TComClassFactory> find(const std::string& progId) const {
    for (auto& f : factories)
      if (SameText(f->ClassInfo().ProgId(), progId)) return f;
    return nullptr;
  }
};

TClassRegistry::TClassRegistry() : impl_(new Impl) {}
TClassRegistry::~TClassRegistry() { delete impl_; }

// The new factory goes to the end of the list, also when it replaces another. One call can
// displace two: one with the same ProgID and one with the same CLSID.
Ptr<IClassFactory> TClassRegistry::Register(TClassInfo info) {
  if (info.serverName.empty() || info.className.empty())
    throw EIllegalArgumentException("ClassRegistry", "Register", "не задано имя сервера или класса");
  std::lock_guard lock(impl_->m);
  auto& counter = impl_->locks[FoldCase(info.serverName)];
  if (!counter) counter = std::make_unique<std::atomic<int>>(0);
  std::string progId = info.ProgId();
  auto& fs = impl_->factories;
  for (auto it = fs.begin(); it != fs.end();) {
    const auto& ci = (*it)->ClassInfo();
    // A null CLSID is left out of the comparison; otherwise classes without one would displace
    // each other.
    if (SameText(ci.ProgId(), progId) || (!info.clsid.IsNull() && ci.clsid == info.clsid)) {
      (*it)->Revoke();
      it = fs.erase(it);
    } else {
      ++it;
    }
  }
  Ptr<TComClassFactory> f(new TComClassFactory(std::move(info), counter.get()));
  fs.push_back(f);
  return f;
}

// Stopping at the first match is enough, since Register keeps ProgIDs unique regardless of case.
bool TClassRegistry::Unregister(const std::string& progId) {
  std::lock_guard lock(impl_->m);
  auto& fs = impl_->factories;
  for (auto it = fs.begin(); it != fs.end(); ++it)
    if (SameText((*it)->ClassInfo().ProgId(), progId)) {
      (*it)->Revoke();
      fs.erase(it);
      return true;
    }
  return false;
}

int TClassRegistry::UnregisterServer(const std::string& serverName) {
  std::lock_guard lock(impl_->m);
  auto& fs = impl_->factories;
  int n = 0;
  for (auto it = fs.begin(); it != fs.end();) {
    if (SameText((*it)->ClassInfo().serverName, serverName)) {
      (*it)->Revoke();
      it = fs.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

// Gives nil for an unknown ProgID. The class can be unregistered right after the return; the
// factory then raises on CreateInstance.
Ptr<IClassFactory> TClassRegistry::Find(const std::string& progId) const {
  std::lock_guard lock(impl_->m);
  return impl_->find(progId);
}

Ptr<IClassFactory> TClassRegistry::FindByClsid(const TGuid& clsid) const {
  std::lock_guard lock(impl_->m);
  for (auto& f : impl_->factories)
    if (f->ClassInfo().clsid == clsid) return f;
  return nullptr;
}

// Returns a copy of the list, so the caller can walk it without the lock while classes come and
// go. An empty name selects all servers.
std::vector<Ptr<IClassFactory>> TClassRegistry::Factories(const std::string& serverName) const {
  std::lock_guard lock(impl_->m);
  std::vector<Ptr<IClassFactory>> out;
  for (auto& f : impl_->factories)
    if (serverName.empty() || SameText(f->ClassInfo().serverName, serverName)) out.push_back(f);
  return out;
}

Ptr<IInterface> TClassRegistry::CreateObject(const std::string& progId) const {
  auto f = Find(progId);
  if (!f) NotRegistered(progId);
  return f->CreateInstance();  // outside the lock: constructors may create further objects
}

Ptr<IInterface> TClassRegistry::CreateObject(const TGuid& clsid) const {
  auto f = FindByClsid(clsid);
  // FindByClsid can match a null CLSID with a class registered without one, so null is refused
  // here.
  if (!f || clsid.IsNull()) NotRegistered(clsid.ToString());
  return f->CreateInstance();
}

Ptr<IDispatch> TClassRegistry::CreateDispatch(const std::string& progId) const {
  auto obj = CreateObject(progId);
  auto d = Query<IDispatch>(obj);
  if (!d)
    throw EIntfCastError("", "", "Интерфейс IDispatch не поддерживается классом " + ClassNameOf(obj.get()) + " (" +
                                     progId + ")");
  return d;
}

int TClassRegistry::ServerLocks(const std::string& serverName) const {
  std::lock_guard lock(impl_->m);
  auto it = impl_->locks.find(FoldCase(serverName));
  return it == impl_->locks.end() ? 0 : it->second->load();
}

TClassRegistry& ClassRegistry() {
  static TClassRegistry* r = new TClassRegistry;  // outlives the libraries' static objects
  return *r;
}

Ptr<IInterface> CreateComObject(const std::string& progId) { return ClassRegistry().CreateObject(progId); }
Ptr<IDispatch> CreateOleObject(const std::string& progId) { return ClassRegistry().CreateDispatch(progId); }

namespace {
struct TClassKeys {
  std::mutex m;
  std::map<std::string, std::pair<std::string, std::string>> keys;  // folded key -> (key, value)
};
TClassKeys& Keys() {
  // Never freed, so the keys stay usable while static objects are being destroyed.
  static TClassKeys* k = new TClassKeys;
  return *k;
}
}  // namespace

namespace ClassKeys {

void Write(const std::string& key, const std::string& value) {
  auto& k = Keys();
  std::lock_guard lock(k.m);
  k.keys[FoldCase(key)] = {key, value};
}

// Removes the key and everything below it. The added backslash limits the prefix match to real
// subkeys: deleting A.B takes A.B\CLSID along but leaves A.BC.
bool Delete(const std::string& key) {
  auto& k = Keys();
  std::lock_guard lock(k.m);
  const std::string folded = FoldCase(key);
  bool found = false;
  for (auto it = k.keys.begin(); it != k.keys.end();) {
    if (it->first == folded || it->first.rfind(folded + "\\", 0) == 0) {
      it = k.keys.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

bool Read(const std::string& key, std::string& value) {
  auto& k = Keys();
  std::lock_guard lock(k.m);
  auto it = k.keys.find(FoldCase(key));
  // value is left unchanged when the key is missing.
  if (it == k.keys.end()) return false;
  value = it->second.second;
  return true;
}

// Unlike in Delete, the prefix is plain text: A.B also finds A.BC, and an empty prefix lists
// everything. The order is that of the folded keys, the spelling that of the last Write.
std::vector<std::pair<std::string, std::string>> List(const std::string& prefix) {
  auto& k = Keys();
  std::lock_guard lock(k.m);
  const std::string folded = FoldCase(prefix);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [f, kv] : k.keys)
    if (f.rfind(folded, 0) == 0) out.push_back(kv);
  return out;
}

}  // namespace ClassKeys

// Writes two groups that point at each other: the CLSID key names the ProgID and the ProgID key
// names the CLSID. Two deletes suffice for removal because Delete takes subkeys along; serverKey
// and modulePath are then ignored. Each Write locks on its own, so a concurrent reader can see a
// partly written set.
void UpdateClassKeys(const TClassInfo& info, bool doRegister, const std::string& serverKey,
                     const std::string& modulePath) {
  const std::string classKey = "CLSID\\" + info.clsid.ToString();
  const std::string progId = info.ProgId();
  if (!doRegister) {
    ClassKeys::Delete(classKey);
    ClassKeys::Delete(progId);
    return;
  }
  ClassKeys::Write(classKey, info.description);
  ClassKeys::Write(classKey + "\\" + serverKey, modulePath);
  ClassKeys::Write(classKey + "\\" + serverKey + "\\ThreadingModel", ThreadingModelName(info.threading));
  ClassKeys::Write(classKey + "\\ProgID", progId);
  ClassKeys::Write(progId, info.description);
  ClassKeys::Write(progId + "\\CLSID", info.clsid.ToString());
}

}  // namespace vt
