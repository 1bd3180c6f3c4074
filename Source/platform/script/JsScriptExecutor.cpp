/*
 * Runs macros of the configuration registry, and free texts, as JavaScript. A run finds its macro
 * in a cache that holds only while no registry has changed, notes itself in the journal, brings
 * the process's module classes into the executor's module set and hands a request to
 * RunJavaScript. The engine gets a pointer to that set, not a copy, so each change of the list is
 * followed by Changed(). A separate counter tells callers of FindMacro when an earlier answer may
 * have lapsed.
 */
#include "platform/script/JsScriptExecutor.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/host/Registry.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kTextScriptPath = "<текст>";

class TJsScriptExecutor : public TDravoScriptExecutor,
                          public virtual IDravoMacroSource,
                          public virtual IDravoRunControl,
                          public virtual IDravoModuleHost,
                          public virtual IDravoMacroRuns {
 public:
  explicit TJsScriptExecutor(Ptr<IRegistry> registry) : registry_(std::move(registry)) {}
  ~TJsScriptExecutor() override { doneModules(); }

  void SetRegistry(Ptr<IRegistry> registry) override {
    registry_ = std::move(registry);
    // FindMacro's callers keep its answer while this number stays, so a new registry has to move
    // it.
    changes_.fetch_add(1);
  }
  Ptr<IRegistry> Registry() override { return registry_; }

  void SetTimeLimit(int milliseconds) override { limitMs_ = milliseconds > 0 ? milliseconds : 0; }
  int TimeLimit() override { return limitMs_; }
  // Runs are cancelled by owner: this has to be the same pointer that run() puts into
  // request.Owner and RunOwner() answers.
  void Cancel() override { TScriptWatchdog::Instance().Cancel(this); }

  // Modules are added before scripts run on other threads.
  void AddModule(const std::string& className, Ptr<IDravoModule> module) override {
    if (!module) throw EIllegalArgumentException(this, "AddModule", "модуль не задан");
    std::lock_guard<std::recursive_mutex> lock(modulesLock_);
    // Declared before anything is touched: a declaration that throws leaves the set as it was and
    // the module without this executor.
    TScriptModuleSet::Entry entry{className, module, DeclareDravoModule(className, *module)};
    module->SetExecutor(static_cast<IDravoScriptExecutor*>(this));
    module->OnInitProcess();
    for (auto& e : modules_.Modules)
      if (SameText(e.ClassName, className)) {
        // The new module is already initialized when the old one is told to finish. The entry is
        // replaced in place, so the other modules keep their indexes, by which the engine refers
        // to them.
        e.Module->OnDoneProcess();
        e = std::move(entry);
        modules_.Changed();
        return;
      }
    modules_.Modules.push_back(std::move(entry));
    modules_.Changed();
  }

  void RegisterRoutine(const std::string& name, TScriptRoutine routine) override {
    TDravoScriptExecutor::RegisterRoutine(name, std::move(routine));
    changes_.fetch_add(1);
  }
  bool UnregisterRoutine(const std::string& name) override {
    changes_.fetch_add(1);
    return TDravoScriptExecutor::UnregisterRoutine(name);
  }

  bool FindMacro(const std::string& fullName, std::string& path, std::string& text, std::uint64_t& textId) override {
    if (TrimView(fullName).empty() || !IsSafeScriptName(fullName)) return false;
    // A routine answers the full name, else the name's last part (as Exec
    // finds it).
    if (HasRoutine(fullName)) return false;
    // For "folder\name" a routine called "folder\name" hides the macro, and so does one called
    // just "name".
    const std::vector<std::string> parts = SplitRegistryPath(fullName);
    if (!parts.empty() && HasRoutine(parts.back())) return false;
    std::shared_ptr<const TMacro> macro = findMacro(fullName);
    if (!macro) return false;
    path = macro->Path;
    text = macro->Text;
    textId = macro->Id;
    return true;
  }
  std::uint64_t Changes() override { return changes_.load(); }
  void NoteRuns(const std::string& fullName, int mode, int count) override { NoteRun(fullName, mode, count); }
  const void* RunOwner() override { return this; }

  std::vector<std::string> ModuleNames() override {
    loadModuleClasses();
    std::vector<std::string> names;
    for (const auto& e : modules_.Modules) names.push_back(e.ClassName);
    return names;
  }

  const TDravoModuleDecl* ModuleDeclaration(const std::string& className) override {
    // The pointer answered below points into the set itself: replacing the module overwrites what
    // it shows, and finalizing the executor destroys it.
    loadModuleClasses();
    for (const auto& e : modules_.Modules)
      if (SameText(e.ClassName, className)) return &e.Decl;
    return nullptr;
  }

 protected:
  bool RunScript(const std::string& fullName, const std::string& procedure, Variant& args, int mode,
                 Variant& result) override {
    std::shared_ptr<const TMacro> macro = findMacro(fullName);
    if (!macro) return false;
    // Noted before the run, so a macro that fails is in the journal too; a name without a macro is
    // not.
    NoteRun(fullName, mode);
    // The text's number goes along only without a procedure: the engine keeps code by number for
    // the bare text, while a procedure's name becomes part of the compiled code.
    result = run(macro->Path, macro->Text, procedure, args, mode, procedure.empty() ? macro->Id : 0);
    return true;
  }

  bool RunText(const std::string& text, Variant& args, int mode, Variant& result) override {
    NoteRun("<text>", mode);
    result = run(kTextScriptPath, text, "", args, mode, 0);
    return true;
  }

  void DoFinalize() override {
    // Modules finish first, while Registry() still answers; the destructor's later call then finds
    // an empty list.
    doneModules();
    registry_ = nullptr;
    TDravoScriptExecutor::DoFinalize();
  }

 private:
  // A macro read from the registry: its path as errors name it, its text and
  // the number the engine knows the text by.
  struct TMacro {
    std::string Path, Text;
    std::uint64_t Id;
  };
  struct TKnownMacro {
    // Only compared, never followed: the entry does not keep the registry alive.
    IRegistry* Registry;
    std::uint64_t Changes;  // the registries' change count when it was read
    std::shared_ptr<const TMacro> Macro;
  };

  // The macro of the full name; nil when the registry has none. A macro read
  // before is taken again while no registry of the process has changed
  // since (scripts run the same controllers over and over).
  std::shared_ptr<const TMacro> findMacro(const std::string& fullName) {
    Ptr<IRegistry> registry = registry_;
    // Taken before the read. If the count is 7 here and a change makes it 8 during the read, the
    // macro is stored under 7 and the next call reads it again.
    const std::uint64_t changes = RegistryChangeCount();
    {
      std::lock_guard<std::mutex> lock(macrosLock_);
      auto it = macros_.find(fullName);
      if (it != macros_.end() && it->second.Registry == registry.get() && it->second.Changes == changes)
        return it->second.Macro;
    }
    std::string text;
    if (!ReadRegistryMacro(registry.get(), fullName, text)) return nullptr;
    // One counter for all executors, since a thread's engine serves them all and finds compiled
    // code by this number. The first number is 1; 0 stands for a text without one.
    static std::atomic<std::uint64_t> nextId{0};
    auto macro = std::make_shared<const TMacro>(
        TMacro{Join(SplitRegistryPath(fullName), "\\"), std::move(text), ++nextId});
    std::lock_guard<std::mutex> lock(macrosLock_);
    if (macros_.size() >= 1024) macros_.clear();
    macros_.insert_or_assign(fullName, TKnownMacro{registry.get(), changes, macro});
    return macro;
  }

  Variant run(const std::string& path, const std::string& text, const std::string& procedure, Variant& args,
              int mode, std::uint64_t textId) {
    loadModuleClasses();
    TScriptRunRequest request;
    request.Path = path;
    request.Text = text;
    request.TextId = textId;
    request.Procedure = procedure;
    request.TimeLimitMs = limitMs_;
    request.Owner = this;
    request.Modules = &modules_;
    request.Trace = mode == dravoRunDebug;
    Ptr<IDravoScriptExecutor> keep(this);  // a script may drop the caller's reference
    return RunJavaScript(request, args);
  }

  // The process's module classes, created once per executor. Nothing to
  // do while neither the classes nor the modules changed since the last
  // look (every run asks).
  void loadModuleClasses() {
    std::lock_guard<std::recursive_mutex> lock(modulesLock_);
    // Read before the classes are walked: a class registered meanwhile leaves an older number
    // here, and the next call looks again.
    const std::uint64_t classes = DravoModuleClassesChanges();
    if (classes == loadedClassesAt_ && modules_.Generation == loadedModulesAt_) return;
    for (auto& [name, factory] : DravoModuleClasses()) {
      bool known = false;
      for (const auto& e : modules_.Modules) known = known || SameText(e.ClassName, name);
      for (const auto& n : loadedClasses_) known = known || SameText(n, name);
      if (known) continue;
      // Recorded before the module is made: its OnInitProcess may ask for ModuleNames, which comes
      // back here and must not create the class a second time.
      loadedClasses_.push_back(name);
      AddModule(name, factory());
    }
    loadedClassesAt_ = classes;
    loadedModulesAt_ = modules_.Generation;
  }

  void doneModules() {
    for (auto& e : modules_.Modules)
      if (e.Module) e.Module->OnDoneProcess();
    modules_.Modules.clear();
    modules_.Changed();
  }

  // Recursive because loadModuleClasses holds it while calling AddModule, which takes it again.
  std::recursive_mutex modulesLock_;
  Ptr<IRegistry> registry_;
  std::mutex macrosLock_;
  std::unordered_map<std::string, TKnownMacro> macros_;
  std::atomic<int> limitMs_{kDefaultScriptTimeLimitMs};
  std::atomic<std::uint64_t> changes_{1};  // routines and registry (IDravoMacroRuns::Changes)
  TScriptModuleSet modules_;
  std::vector<std::string> loadedClasses_;
  // The classes' change number and the modules' generation of the last look.
  std::uint64_t loadedClassesAt_ = ~std::uint64_t(0), loadedModulesAt_ = 0;
};

Ptr<IDravoScriptExecutor2> makeProjectExecutor() { return NewJsScriptExecutor(); }

// Loading the platform makes this the project's executor.
const bool g_installed = (SetDravoScriptExecutorMaker(&makeProjectExecutor), true);

}  // namespace

Ptr<IDravoScriptExecutor2> NewJsScriptExecutor(Ptr<IRegistry> registry) {
  return Ptr<IDravoScriptExecutor2>(Make<TJsScriptExecutor>(std::move(registry)));
}

bool ReadRegistryMacro(IRegistry* registry, const std::string& fullName, std::string& text) {
  if (!registry) return false;
  std::vector<std::string> parts = SplitRegistryPath(fullName);
  if (parts.empty()) return false;
  // "a\b\c" is looked up as the item "c" in the folder "a\b". The name is copied because pop_back
  // destroys the original.
  const std::string name = parts.back();
  parts.pop_back();
  Ptr<IRegistryEntry> entry = registry->GetEntry(Join(parts, "\\"), name);
  // An item of another kind at the path counts as no macro, and text then stays as the caller had
  // it.
  if (!entry || entry->Kind() != rkMacro) return false;
  text = entry->Data();
  return true;
}

}  // namespace vt
