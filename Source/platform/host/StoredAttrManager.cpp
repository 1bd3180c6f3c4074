/*
 * Keeps text attributes in the project's registry, under one path for numbered objects and another
 * for named sets. The public methods mostly build a path, while read and write check the attribute
 * name and reach the registry. The registry is fetched from the project on each call, so nothing
 * is cached here. Where reading answers an empty string for a bad name or a missing registry,
 * writing throws.
 */
#include "platform/host/StoredAttrManager.h"

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"

namespace vt {

namespace {

// A name of one registry node or entry: no separators, no dots alone.
bool IsPlainName(const std::string& name) {
  // Names become path parts, so a slash of either kind would reach another node: set "a\b" would
  // mean node b inside a.
  return !name.empty() && name.find_first_of("\\/") == std::string::npos && name != "." && name != "..";
}

class TStoredAttrManager : public TBaseObject, public virtual IStoredAttrManager {
 public:
  explicit TStoredAttrManager(IProject& project) : project_(project) {}

  std::string ObjectAttribute(std::int64_t tag, const std::string& name) override {
    return read(JoinRegistryPath(kStoredAttrPath, std::to_string(tag)), name);
  }
  void SetObjectAttribute(std::int64_t tag, const std::string& name, const std::string& value) override {
    write(JoinRegistryPath(kStoredAttrPath, std::to_string(tag)), name, value);
  }
  std::string SetAttribute(const std::string& setName, const std::string& name) override {
    if (!IsPlainName(setName)) return {};
    return read(setsPath() + "\\" + setName, name);
  }
  void SetSetAttribute(const std::string& setName, const std::string& name, const std::string& value) override {
    // The set name is checked before it is joined to the path; write checks only the attribute
    // name.
    if (!IsPlainName(setName)) throw Exception("Недопустимое имя набора атрибутов \"" + setName + "\"");
    write(setsPath() + "\\" + setName, name, value);
  }
  std::vector<std::string> AttributeSetNames() override {
    Ptr<IRegistry> r = project_.Registry();
    Ptr<IRegistryNode> node = r ? r->OpenNode(setsPath()) : nullptr;
    return node ? node->NodeNames() : std::vector<std::string>{};
  }

 private:
  static std::string setsPath() { return JoinRegistryPath(kStoredAttrPath, kStoredAttrSetsNode); }
  std::string read(const std::string& path, const std::string& name) {
    Ptr<IRegistry> r = project_.Registry();
    // A missing registry, a bad name and an absent entry give the same answer as a stored empty
    // text, so callers cannot tell them apart.
    if (!r || !IsPlainName(name)) return {};
    Ptr<IRegistryEntry> e = r->GetEntry(path, name);
    return e ? e->AsString() : std::string();
  }
  void write(const std::string& path, const std::string& name, const std::string& value) {
    if (!IsPlainName(name)) throw Exception("Недопустимое имя атрибута \"" + name + "\"");
    Ptr<IRegistry> r = project_.Registry();
    if (!r) throw Exception("Нет реестра для хранимых атрибутов");
    r->WriteString(path, name, value);
  }

  IProject& project_;
};

}  // namespace

Ptr<IStoredAttrManager> NewStoredAttrManager(IProject& project) { return Make<TStoredAttrManager>(project); }

void OfferStoredAttrManager(IProject& project) {
  project.SetService(kStoredAttrManagerService, Ptr<IInterface>(NewStoredAttrManager(project)));
}

}  // namespace vt
