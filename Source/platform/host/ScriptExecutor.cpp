#include "platform/host/ScriptExecutor.h"

#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Folds a script name: separators normalised, case folded.
std::string scriptKey(const std::string& name) {
  return FoldCase(Join(SplitRegistryPath(Trim(name)), "\\"));
}

class TDravoScriptExecutor : public TBaseObject, public virtual IDravoScriptExecutor2, public virtual IDravoScriptJournal {
 public:
  void RegisterRoutine(const std::string& name, TScriptRoutine routine) override {
    std::string key = scriptKey(name);
    if (key.empty() || !routine)
      throw EIllegalArgumentException("TDravoScriptExecutor", "RegisterRoutine", "пустое имя или процедура");
    for (auto& r : routines_)
      if (r.key == key) {
        r.routine = std::move(routine);
        r.name = name;
        return;
      }
    routines_.push_back({name, key, std::move(routine)});
  }

  bool UnregisterRoutine(const std::string& name) override {
    std::string key = scriptKey(name);
    for (auto it = routines_.begin(); it != routines_.end(); ++it)
      if (it->key == key) {
        routines_.erase(it);
        return true;
      }
    return false;
  }

  bool HasRoutine(const std::string& name) override { return find(scriptKey(name)) != nullptr; }
  void SetTextRoutine(TScriptTextRoutine routine) override { textRoutine_ = std::move(routine); }

  void SetParams(const Variant& args) override { params_ = args; }
  Variant GetParams() override { return params_; }

  void SetScript(const std::string& folder, const std::string& name) override {
    folder_ = folder;
    name_ = name;
    text_.clear();
    hasText_ = false;
  }
  void SelectScript(const std::string& name) override {
    name_ = name;
    text_.clear();
    hasText_ = false;
  }
  void SetScriptText(const std::string& text) override {
    text_ = text;
    hasText_ = true;
  }
  void Reset(const Variant& args) override {
    folder_.clear();
    name_.clear();
    text_.clear();
    hasText_ = false;
    result_ = Variant();
    params_ = args;
  }

  Variant Run(int mode) override {
    result_ = Variant();
    if (hasText_) {
      if (!textRoutine_)
        throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "нет исполнителя текста скрипта");
      runs_.push_back({"<text>", mode});
      result_ = textRoutine_(text_, params_);
      return result_;
    }
    const Routine* r = resolve(folder_, name_);
    runs_.push_back({r->name, mode});
    TScriptRoutine routine = r->routine;  // the routine may re-register names
    result_ = routine(params_);
    return result_;
  }

  Variant Result() override { return result_; }

  void EditScript(int how) override {
    if (Trim(name_).empty())
      throw EDravoScriptNotFound("TDravoScriptExecutor", "EditScript", "скрипт не выбран");
    if (editor_) editor_(folder_, name_, how);
    edits_.push_back(JoinRegistryPath(folder_, name_));
  }

  Variant Exec(const std::string& fullName, const Variant& args, int mode) override {
    const Routine* r = resolve("", fullName);
    runs_.push_back({r->name, mode});
    Variant a = args;
    TScriptRoutine routine = r->routine;
    return routine(a);
  }

  const std::vector<TScriptRun>& Runs() override { return runs_; }
  const std::vector<std::string>& EditRequests() override { return edits_; }
  void SetEditor(std::function<void(const std::string&, const std::string&, int)> editor) override {
    editor_ = std::move(editor);
  }

 private:
  struct Routine {
    std::string name, key;
    TScriptRoutine routine;
  };

  const Routine* find(const std::string& key) const {
    for (auto& r : routines_)
      if (r.key == key) return &r;
    return nullptr;
  }

  // The routine of folder\name, else of the name's last part.
  const Routine* resolve(const std::string& folder, const std::string& name) const {
    std::string full = JoinRegistryPath(folder, name);
    if (Trim(full).empty()) throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "скрипт не выбран");
    if (const Routine* r = find(scriptKey(full))) return r;
    std::vector<std::string> parts = SplitRegistryPath(full);
    if (!parts.empty())
      if (const Routine* r = find(scriptKey(parts.back()))) return r;
    throw EDravoScriptNotFound("TDravoScriptExecutor", "Run", "скрипт \"" + full + "\" не найден");
  }

  std::vector<Routine> routines_;
  TScriptTextRoutine textRoutine_;
  std::string folder_, name_, text_;
  bool hasText_ = false;
  Variant params_, result_;
  std::vector<TScriptRun> runs_;
  std::vector<std::string> edits_;
  std::function<void(const std::string&, const std::string&, int)> editor_;
};

}  // namespace

Ptr<IDravoScriptExecutor2> NewDravoScriptExecutor() {
  return Ptr<IDravoScriptExecutor2>(Make<TDravoScriptExecutor>());
}

}  // namespace vt
