#pragma once
// Script hooks of layers: macros of the host's configuration registry kept
// in folders named after a layer's alias,
//
//   <root>\Ресурсы\Макросы\Слои\<alias>\ОбработкаОграничений   conditions
//   <root>\Ресурсы\Макросы\Слои\<alias>\ПередачаОграничений    parameter passing
//
// (<root> "Толвар", or "Кельв" in the remote-workplace edition). When a layer
// is made, ConnectDravoControllers connects a script condition controller to
// "ПолучениеОграниченийДляСлоя" and a script parameter-passing controller to
// "ПередачаПараметров" for the folders that exist; each runs every macro of
// its folder (items of the script kind, in the folder's order) on every
// event, so macros added later run from then on.
//
// A condition macro gets the arguments [0, the context, the condition
// constructor, the mode] and answers a condition or Null; a
// parameter-passing macro gets [0, source values, target values, variant].
// An alias that would lead out of the layers' folder ("..", "." segments,
// separators) has no folders: nothing is read or run for it.

#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"

namespace vt {

struct IDravoScriptExecutor;
struct ILayer;

inline constexpr const char* kLayerMacrosFolder = "Ресурсы\\Макросы\\Слои";
inline constexpr const char* kConditionMacrosFolder = "ОбработкаОграничений";
inline constexpr const char* kAssignMacrosFolder = "ПередачаОграничений";

// Whether the registry node root + "\" + path exists; false without a
// project or registry, and for a path that would leave the root.
bool NodeExist(IProject* project, const std::string& path);
// The folder of a layer's macros below the root (the layers' folder, the
// alias and a closing separator); false (folder empty) for an alias that
// cannot name a folder.
bool LayerMacrosFolder(const std::string& alias, std::string& folder);

// One macro of a folder bound to an event.
class TDravoListenerBase : public TBaseObject {
 public:
  TDravoListenerBase(Ptr<IProject> project, std::string folder, std::string macroName);
  // The project's script executor; raises "TDravoListenerBase.GetExecutor:
  // не могу получить интерфейс IDravoScriptExecutor" without one.
  Ptr<IDravoScriptExecutor> GetExecutor();
  // Runs the macro (root\folder, macro name) with the arguments already set
  // on the executor, in the debug mode while Shift is held, else normally.
  virtual void ExecScript(IDravoScriptExecutor& executor);
  const std::string& MacroName() const { return macro_; }
  void SetMacroName(const std::string& name) { macro_ = name; }

 protected:
  Ptr<IProject> project_;
  std::string folder_, macro_;
};

// Walks the macros (items of kind 7) of a folder, handing out one listener
// whose macro name is set to each in turn.
class TScriptIterator : public TBaseObject, public virtual IIterator {
 public:
  TScriptIterator(Ptr<IProject> project, const std::string& folder, Ptr<TDravoListenerBase> listener);
  bool HasNext() override;
  // The listener (as IInterface) with the next macro's name.
  Variant Next() override;
  Ptr<TDravoListenerBase> NextListener();

 private:
  Ptr<IRegistryNode> node_;
  Ptr<TDravoListenerBase> listener_;
  int index_ = 0;
};

class TDravoConditionListener : public TDravoListenerBase, public virtual IConditionListener {
 public:
  using TDravoListenerBase::TDravoListenerBase;
  // A Null result: no condition; a result that is no condition raises
  // "TDravoConditionListener.GetCondition: скрипт вернул результат не того
  // типа. Ожидается IDocCondition".
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

class TDravoAssignParamsListener : public TDravoListenerBase, public virtual IAssignParamsListener {
 public:
  using TDravoListenerBase::TDravoListenerBase;
  void AssignParams(IAssignParamsEvent* event) override;
};

// Every macro of one folder.
class TDravoDelegate : public TBaseObject {
 public:
  TDravoDelegate(Ptr<IProject> project, std::string folder) : project_(std::move(project)), folder_(std::move(folder)) {}

 protected:
  Ptr<IProject> project_;
  std::string folder_;
};

class TDravoConditionDelegate : public TDravoDelegate, public virtual IConditionListener {
 public:
  using TDravoDelegate::TDravoDelegate;
  // The macros' conditions in folder order joined with AND; none answering:
  // no condition.
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

class TDravoAssignParamsDelegate : public TDravoDelegate, public virtual IAssignParamsListener {
 public:
  using TDravoDelegate::TDravoDelegate;
  void AssignParams(IAssignParamsEvent* event) override;
};

class TDravoConditionController : public TConditionController {
 public:
  TDravoConditionController(Ptr<IProject> project, const std::string& folder);
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;

 private:
  Ptr<IConditionListener> listener_;
};

class TDravoAssignParamsController : public TAssignParamsController {
 public:
  TDravoAssignParamsController(Ptr<IProject> project, const std::string& folder);
  void AssignParams(IAssignParamsEvent* event) override;

 private:
  Ptr<IAssignParamsListener> listener_;
};

// Connects the two script controllers for the folders of the layer's alias
// that exist.
void ConnectDravoControllers(IProject* project, ILayer& layer);

// Puts ConnectDravoControllers (with the process's project) into the
// standard handlers.
void RegisterDravoControllers();

}  // namespace vt
