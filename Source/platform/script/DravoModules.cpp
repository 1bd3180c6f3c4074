/*
 * Turns a script module's declarations into plain tables and keeps the process-wide list of module
 * classes. DeclareDravoModule passes the module a recorder that writes each declaration straight
 * into the result, where members belong to the type opened last and parameters to the member added
 * last. The class list is guarded by a mutex, and a separate change number lets callers notice a
 * change without copying the list.
 */
#include "platform/script/DravoModules.h"

#include <atomic>
#include <mutex>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Records a module's declarations in their order.
class TDeclarationRecorder : public TBaseObject, public virtual IDravoRegistrar {
 public:
  explicit TDeclarationRecorder(TDravoModuleDecl& out) : out_(out) {}

  void AddParam(const std::string& name, int typeCode) override {
    if (!last_) throw EIllegalArgumentException("TDravoRegistrar", "AddParam", "нет объявленного члена для параметра " + name);
    last_->Params.push_back({name, typeCode});
  }
  void AddConst(const std::string& name, const Variant& value, int) override {
    out_.Constants.push_back({name, value});
  }
  void MapType(const std::string& name, int typeCode, int parentCode, int) override {
    out_.Types.push_back({name, typeCode, parentCode, {}});
    // Without this reset, a parameter declared right after a new type would be added to the last
    // member of the previous type; now it raises.
    last_ = nullptr;
  }
  void MapIdent(const std::string& name, int id, int typeCode, int assignable) override {
    add({name, id, typeCode, assignable, 0, false, {}});
  }
  void MapIdent2(const std::string& name, int id, int resultType, int assignable, int argCounts) override {
    // The true marks a method. Its counts stay packed: one required argument of three is 1 * 256 +
    // 3 = 259, which RequiredArgs and TotalArgs split back into 1 and 3.
    add({name, id, resultType, assignable, argCounts, true, {}});
  }
  void MapIdent(const std::string& name, int id, int typeCode, int assignable, int) override {
    // The extra argument is dropped, so both forms record the same property.
    add({name, id, typeCode, assignable, 0, false, {}});
  }
  int TypeIndex(const std::string& name) override {
    for (std::size_t i = 0; i < out_.Types.size(); ++i)
      if (SameText(out_.Types[i].Name, name)) return static_cast<int>(i);
    return -1;
  }
  // Accepted so that a module may call them, but nothing is recorded.
  void EditType(int, int) override {}
  void AddComment(const std::string&) override {}

 private:
  void add(TDravoMemberDecl m) {
    if (out_.Types.empty())
      throw EIllegalArgumentException("TDravoRegistrar", "MapIdent", "член " + m.Name + " объявлен вне типа");
    auto& members = out_.Types.back().Members;
    members.push_back(std::move(m));
    // Taken after push_back because growing the vector can move its members. It is replaced at
    // each add, before it could go stale.
    last_ = &members.back();
  }

  TDravoModuleDecl& out_;
  TDravoMemberDecl* last_ = nullptr;
};

std::mutex g_classesMutex;
std::atomic<std::uint64_t> g_classesChanges{0};  // raised under g_classesMutex after each change
// Being a function-local static, the list is built on first use, so classes can be registered from
// static initializers in any order. Callers hold g_classesMutex.
std::vector<std::pair<std::string, TDravoModuleFactory>>& classes() {
  static std::vector<std::pair<std::string, TDravoModuleFactory>> list;
  return list;
}

}  // namespace

const TDravoMemberDecl* TDravoTypeDecl::FindMember(const std::string& name) const {
  for (const auto& m : Members)
    if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TDravoTypeDecl* TDravoModuleDecl::FindType(int code) const {
  for (const auto& t : Types)
    if (t.Code == code) return &t;
  return nullptr;
}

TDravoModuleDecl DeclareDravoModule(const std::string& className, IDravoModule& module) {
  TDravoModuleDecl decl;
  decl.ClassName = className;
  decl.ModuleID = module.ModuleID();
  // One recorder serves both calls, so a type opened in the first is still the current one in the
  // second.
  auto recorder = Make<TDeclarationRecorder>(decl);
  module.MapConstant(recorder.get());
  module.MapIdentifiers(recorder.get());
  return decl;
}

void RegisterDravoModuleClass(const std::string& className, TDravoModuleFactory factory) {
  // Trim serves only this check; the name is stored as given.
  if (Trim(className).empty() || !factory)
    throw EIllegalArgumentException("RegisterDravoModuleClass", "", "пустое имя или фабрика модуля");
  std::lock_guard<std::mutex> lock(g_classesMutex);
  for (auto& c : classes())
    if (SameText(c.first, className)) {
      // Registering a known name swaps the factory in place: the class keeps its position and its
      // first spelling.
      c.second = std::move(factory);
      g_classesChanges.fetch_add(1, std::memory_order_release);
      return;
    }
  classes().emplace_back(className, std::move(factory));
  g_classesChanges.fetch_add(1, std::memory_order_release);
}

bool UnregisterDravoModuleClass(const std::string& className) {
  std::lock_guard<std::mutex> lock(g_classesMutex);
  auto& list = classes();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameText(it->first, className)) {
      // Erasing invalidates the iterator, so the loop is left at once. An unknown name returns
      // false and leaves the change number alone.
      list.erase(it);
      g_classesChanges.fetch_add(1, std::memory_order_release);
      return true;
    }
  return false;
}

std::vector<std::pair<std::string, TDravoModuleFactory>> DravoModuleClasses() {
  std::lock_guard<std::mutex> lock(g_classesMutex);
  // Returns a copy, so a caller can run the factories without holding the lock, and a factory may
  // itself register classes.
  return classes();
}

// Read this number before copying the list: a change that falls in between then shows up as a
// different number at the next check, while the opposite order could miss it.
std::uint64_t DravoModuleClassesChanges() { return g_classesChanges.load(std::memory_order_acquire); }

}  // namespace vt
