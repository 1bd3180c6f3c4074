#pragma once
// Script controllers: controllers written in the host's script language.
// A script controller runs a macro of the configuration registry with its
// bag converted into a host variables object and copies the declared output
// parameters back. A script delegate connects every script of one registry
// folder to one event. "Платформа.ВыполнитьДраво" runs a script named by
// path and node.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/itf/EventedObject.h"

namespace vt {

struct IVariables;

// Registry folder under which the scripts of described controllers live.
inline constexpr const char* kDravoControllersRoot = "%root%\\Объекты\\Контроллеры";
// Variable of the script's variables object holding the controller itself.
inline constexpr const char* kDravoControllerVar = "$Controller";

// The script controller of a described controller name: "A.B.C" runs the
// script "C" of the folder "%root%\Объекты\Контроллеры\A\B"; a name without
// dots runs the script of that name in "%root%\Объекты\Контроллеры". The
// output names are the parameters copied back after the run (those whose
// direction is out or in/out, in the order of the description); trace runs
// the script with tracing. A new controller for every call.
Ptr<IController> CreateDravoController(const std::string& name, const std::vector<std::string>& outputNames,
                                       bool trace);

// An evented object whose events are served by direct delegates (kind
// dkPlain): controllers connected to its events are called directly.
class TEventedController : public TEventedObject {
 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

// Runs the script "path\node" with the bag as a variables object.
class TDravoController : public TEventedController, public virtual IController {
 public:
  // path loses one trailing "\"; outputNames: comma-separated (SetOutParams).
  TDravoController(const std::string& path, std::string node, const std::string& outputNames = "", bool trace = false);
  // Folder and node of a described dotted name (see CreateDravoController).
  static void SplitControllerName(const std::string& name, std::string& path, std::string& node);

  // A non-empty text becomes the comma-separated output names; an empty
  // text drops them.
  void SetOutParams(const std::string& text);
  void SetOutParams(const std::vector<std::string>& names);

  ~TDravoController() override;

  // Does nothing in the server edition. Otherwise the bag is copied into a
  // new variables object, "$Controller" is set to this controller, the
  // script runs with the variables object as its only argument, and every
  // output name the variables object holds is copied back (converted from
  // the script's form). Errors of the script pass unchanged; outputs are
  // then not copied. A variables object that no one but the controller
  // holds after the run is emptied and kept for the next call, which fills
  // it as a new one would be filled.
  void Perform(IParamValues* params) override;
  // What Perform of a bag made from the script's variables object vars and
  // written back into it does (the call of a controller from a script),
  // without the bag: the script sees the caller's entries, its outputs go
  // into vars. False, doing nothing, when an entry of vars holds an object
  // (other than "$Controller"), which the bag's conversions would change.
  bool PerformOnVariables(IVariables* vars);

  const std::string& Path() const { return path_; }
  const std::string& Node() const { return node_; }
  const std::vector<std::string>& OutputNames() const { return outputs_; }
  bool Trace() const { return trace_; }
  void SetTrace(bool trace);
  // The full name of the macro the controller runs, as ExecDravo builds it
  // ("%root%" replaced); false when ExecDravo would refuse it.
  bool ScriptFullName(std::string& full) const;
  // A number that changes whenever the outputs or the trace of any script
  // controller are set (what was worked out from them holds while it stays).
  static std::uint64_t Changes();

 private:
  // A call's variables object, kept for the next call.
  struct TSpare;

  std::string path_, node_;
  std::vector<std::string> outputs_;
  bool trace_ = false;
  std::atomic<TSpare*> spare_{nullptr};  // owned; nil while a call runs with it
};

// Connects every script of a registry folder to one event. Each script
// runs on a copy of the bag as the event delivered it plus the outputs of
// the scripts before it; the outputs of every script are copied into the
// bag.
class TDravoControllerDelegate : public TControllerDelegate {
 public:
  TDravoControllerDelegate(std::string eventName, const std::string& path, const std::string& outputNames = "");
  void SetOutParams(const std::string& text);
  const std::vector<std::string>& OutputNames() const { return outputs_; }
  void Perform(IParamValues* params) override;

 private:
  std::vector<std::string> outputs_;
};

// "Платформа.ВыполнитьДраво": requires "Путь", "Узел" and "Параметры"
// (a bag); runs the script "Путь\Узел" with "Параметры" as a variables
// object and copies the variables back into that bag. Scripts are taken
// only from below the edition root: a path that is not relative to it
// ("..", absolute paths, a leading "\") or an unsafe node raises
// EIllegalArgumentException and runs nothing.
class TExecDravoController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registered with the standard controllers.
inline constexpr const char* kExecDravoControllerName = "Платформа.ВыполнитьДраво";

// The folder of a script below the edition root: the path taken relative to
// "%root%" ("%root%" in front is allowed), never leaving it. False when the
// path is refused (".." segments, drive letters, absolute paths, "%").
bool ScriptFolderUnderRoot(const std::string& path, std::string& folder);

}  // namespace vt
