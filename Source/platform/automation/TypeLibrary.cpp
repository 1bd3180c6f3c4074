/*
 * Holds the declaration of a component server's types and keeps a process-wide list of such
 * declarations. A TTypeLibrary is filled by its chained Add calls, searched by name or GUID, and
 * then used by RegisterClass to copy a coclass into a TClassInfo for the class registry. Apart
 * from that, the list behind Libraries() keeps plain pointers under one mutex, with one entry per
 * name, ignoring case. TypeLibInterface wraps a library as an ITypeLib, either borrowed or owned.
 */
#include "platform/automation/TypeLibrary.h"

#include <mutex>
#include <stdexcept>

#include "platform/text/Text.h"

namespace vt {

TTypeLibrary::TTypeLibrary(std::string name, const TGuid& libid, int majorVersion, int minorVersion, int lcid,
                           std::string help)
    : name_(std::move(name)), libid_(libid), major_(majorVersion), minor_(minorVersion), lcid_(lcid),
      help_(std::move(help)) {}

TTypeLibrary& TTypeLibrary::AddInterface(const DispInterface& itf) {
  if (FindInterface(itf.Name()) || FindInterface(itf.Iid()))
    throw std::logic_error(name_ + ": interface " + itf.Name() + " is given twice");
  // The address is stored, not a copy, so the interface description must outlive the library.
  interfaces_.push_back(&itf);
  return *this;
}

TTypeLibrary& TTypeLibrary::AddCoClass(TCoClassDesc coclass) {
  if (FindCoClass(coclass.name) || FindCoClass(coclass.clsid))
    throw std::logic_error(name_ + ": coclass " + coclass.name + " is given twice");
  // Growth of this vector moves its elements: a pointer got from FindCoClass before a later
  // AddCoClass may dangle. Add everything first, then look up.
  coclasses_.push_back(std::move(coclass));
  return *this;
}

TTypeLibrary& TTypeLibrary::AddEnum(TEnumDesc e) {
  if (FindEnum(e.name)) throw std::logic_error(name_ + ": enumeration " + e.name + " is given twice");
  enums_.push_back(std::move(e));
  return *this;
}

TTypeLibrary& TTypeLibrary::AddImport(TImportedType t) {
  imports_.push_back(std::move(t));
  return *this;
}

const DispInterface* TTypeLibrary::FindInterface(std::string_view name) const {
  for (auto* i : interfaces_)
    if (SameText(i->Name(), name)) return i;
  return nullptr;
}

const DispInterface* TTypeLibrary::FindInterface(const TGuid& iid) const {
  for (auto* i : interfaces_)
    if (i->Iid() == iid) return i;
  return nullptr;
}

const TCoClassDesc* TTypeLibrary::FindCoClass(std::string_view name) const {
  for (auto& c : coclasses_)
    if (SameText(c.name, name)) return &c;
  return nullptr;
}

const TCoClassDesc* TTypeLibrary::FindCoClass(const TGuid& clsid) const {
  for (auto& c : coclasses_)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

const TEnumDesc* TTypeLibrary::FindEnum(std::string_view name) const {
  for (auto& e : enums_)
    if (SameText(e.name, name)) return &e;
  return nullptr;
}

std::int32_t TTypeLibrary::EnumValue(std::string_view enumName, std::string_view valueName) const {
  // An unknown enumeration and an unknown member of a known one both end at the throw below.
  if (const TEnumDesc* e = FindEnum(enumName))
    for (auto& [n, v] : e->values)
      if (SameText(n, valueName)) return v;
  throw std::out_of_range(name_ + ": no value " + std::string(valueName) + " in " + std::string(enumName));
}

Ptr<IClassFactory> TTypeLibrary::RegisterClass(std::string_view coclass, TInstanceCreator create) const {
  const TCoClassDesc* c = FindCoClass(coclass);
  if (!c) throw std::logic_error(name_ + ": no coclass " + std::string(coclass));
  TClassInfo info;
  info.serverName = name_;
  info.className = c->name;
  info.clsid = c->clsid;
  info.description = c->description;
  info.threading = c->threading;
  info.kind = c->kind;
  info.multipleInstances = c->multipleInstances;
  // The default interface goes in first, ahead of the further ones; a nil default is left out, so
  // the list then starts with the first of the others.
  if (c->defaultInterface) info.interfaces.push_back(c->defaultInterface);
  for (auto* i : c->more) info.interfaces.push_back(i);
  info.create = std::move(create);
  return ClassRegistry().Register(std::move(info));
}

namespace {
struct LibraryList {
  std::mutex m;
  std::vector<const TTypeLibrary*> libs;
};
LibraryList& Libraries() {
  // Allocated once and not destroyed, so a library that takes itself off while the process is
  // ending still finds a live list and mutex.
  static LibraryList* l = new LibraryList;
  return *l;
}
}  // namespace

void RegisterTypeLibrary(const TTypeLibrary* lib) {
  if (!lib) return;
  auto& l = Libraries();
  std::lock_guard lock(l.m);
  for (auto& x : l.libs)
    if (SameText(x->Name(), lib->Name())) {
      // A library of the same name takes over the old entry's place, which keeps names unique in
      // the list.
      x = lib;
      return;
    }
  l.libs.push_back(lib);
}

void UnregisterTypeLibrary(const std::string& name) {
  auto& l = Libraries();
  std::lock_guard lock(l.m);
  std::erase_if(l.libs, [&](const TTypeLibrary* x) { return SameText(x->Name(), name); });
}

const TTypeLibrary* FindTypeLibrary(const std::string& name) {
  auto& l = Libraries();
  // The lock covers the search alone. The pointer is used after it is released, so the library
  // must stay alive by other means.
  std::lock_guard lock(l.m);
  for (auto* x : l.libs)
    if (SameText(x->Name(), name)) return x;
  return nullptr;
}

std::vector<const TTypeLibrary*> TypeLibraries() {
  auto& l = Libraries();
  std::lock_guard lock(l.m);
  // The answer is a copy made under the lock; callers walk it without holding the mutex.
  return l.libs;
}

namespace {
class TTypeLibInterface : public TInterfacedObject, public virtual ITypeLib {
 public:
  // A borrowed library comes with an empty own; an owned one is freed together with this object.
  TTypeLibInterface(const TTypeLibrary* lib, std::unique_ptr<TTypeLibrary> own) : lib_(lib), own_(std::move(own)) {}
  const TTypeLibrary& Library() override { return *lib_; }

 private:
  const TTypeLibrary* lib_;
  std::unique_ptr<TTypeLibrary> own_;
};
}  // namespace

Ptr<ITypeLib> TypeLibInterface(const TTypeLibrary* lib) {
  if (!lib) return nullptr;
  return Ptr<ITypeLib>(new TTypeLibInterface(lib, nullptr));
}

Ptr<ITypeLib> TypeLibInterface(std::unique_ptr<TTypeLibrary> lib) {
  if (!lib) return nullptr;
  // Taken before lib is moved from; the library itself stays at the same address.
  const TTypeLibrary* p = lib.get();
  return Ptr<ITypeLib>(new TTypeLibInterface(p, std::move(lib)));
}

}  // namespace vt
