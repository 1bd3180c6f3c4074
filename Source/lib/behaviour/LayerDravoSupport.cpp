/*
 * Lets registry macros take part in a layer's condition and parameter-passing events. Connecting a
 * layer turns its alias into a folder path and attaches a controller for each of the two
 * subfolders that exists. On an event the controller forwards to its delegate, which walks the
 * folder with a fresh iterator and runs one reused listener per macro. The listener loads
 * arguments into the project's script executor, runs the macro and, for conditions, reads the
 * result back, so those three steps must stay in that order.
 */
#include "lib/behaviour/LayerDravoSupport.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/behaviour/ScriptConditions.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kWrongResult =
    "TDravoConditionListener.GetCondition: скрипт вернул результат не того типа. Ожидается IDocCondition";

// Yields null for a null project, so callers need only one check on the result.
Ptr<IRegistry> registryOf(IProject* project) { return project ? project->Registry() : nullptr; }

std::string fullPath(const std::string& folder) { return GetRemoteReestrRootName() + "\\" + folder; }

}  // namespace

bool NodeExist(IProject* project, const std::string& path) {
  Ptr<IRegistry> reg = registryOf(project);
  // The relative path is checked before the root is put in front of it.
  if (!reg || !IsSafeRegistryName(path)) return false;
  return reg->NodeExists(fullPath(path));
}

bool LayerMacrosFolder(const std::string& alias, std::string& folder) {
  folder.clear();
  const std::string a = Trim(alias);
  // The alias is one name of the folder: no separators, no "." or ".."
  // that would step out of the layers' folder.
  if (a.empty() || a == "." || a == ".." || a.find('\\') != std::string::npos || a.find('/') != std::string::npos ||
      a.find(':') != std::string::npos)
    return false;
  // The closing separator lets callers append a subfolder name directly: alias " Roads " gives
  // "Ресурсы\Макросы\Слои\Roads\".
  folder = std::string(kLayerMacrosFolder) + "\\" + a + "\\";
  return IsSafeRegistryName(folder);
}

// ---------------------------------------------------------------------------
// Listeners

TDravoListenerBase::TDravoListenerBase(Ptr<IProject> project, std::string folder, std::string macroName)
    : project_(std::move(project)), folder_(std::move(folder)), macro_(std::move(macroName)) {}

Ptr<IDravoScriptExecutor> TDravoListenerBase::GetExecutor() {
  Ptr<IDravoScriptExecutor> executor = project_ ? project_->ScriptExecutor() : nullptr;
  if (!executor) throw Exception("TDravoListenerBase.GetExecutor: не могу получить интерфейс IDravoScriptExecutor");
  return executor;
}

void TDravoListenerBase::ExecScript(IDravoScriptExecutor& executor) {
  executor.SetScript(fullPath(folder_), macro_);
  executor.SelectScript(macro_);
  // Index 0 is used while Shift is held and index 1 otherwise; the key is read anew for each
  // macro, so it can change between two macros of one event.
  executor.Run(DravoRunModes[KeyboardState::ShiftDown() ? 0 : 1]);
}

void TDravoConditionListener::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  condition = nullptr;
  if (!event) return;
  Ptr<IDravoScriptExecutor> executor = GetExecutor();
  Ptr<IVariables> params = event->Get_Params();
  // Absent params go in as Null rather than being dropped, so the macro still gets four arguments
  // in fixed positions.
  executor->SetParams(Variant::ArrayOf({Variant(0), params ? Variant(params) : Variant::Null(),
                                        Variant(ScriptConditionConstructor()), Variant(static_cast<int>(event->Get_Mode()))}));
  ExecScript(*executor);
  const Variant result = executor->Result();
  // Null has to be tested before the type check, because it means "no condition" and not a wrong
  // result.
  if (result.IsNull()) return;
  if (!result.IsInterface()) throw Exception(kWrongResult);
  Ptr<IInterface> itf = result.AsInterface();
  if (!itf) return;
  condition = ConditionOfScriptValue(itf);
  if (!condition) throw Exception(kWrongResult);
}

// The script's result is not read here; the macro is handed the source and target variables
// themselves as arguments.
void TDravoAssignParamsListener::AssignParams(IAssignParamsEvent* event) {
  if (!event) return;
  Ptr<IDravoScriptExecutor> executor = GetExecutor();
  Ptr<IVariables> s = event->Get_SourceParams();
  Ptr<IVariables> t = event->Get_DestParams();
  executor->SetParams(Variant::ArrayOf({Variant(0), s ? Variant(s) : Variant::Null(), t ? Variant(t) : Variant::Null(),
                                        Variant(event->Get_AssignVariant())}));
  ExecScript(*executor);
}

// ---------------------------------------------------------------------------
// Iterator

TScriptIterator::TScriptIterator(Ptr<IProject> project, const std::string& folder, Ptr<TDravoListenerBase> listener) {
  Ptr<IRegistry> reg = registryOf(project.get());
  if (!reg || !IsSafeRegistryName(folder)) return;
  node_ = reg->OpenNode(fullPath(folder));
  // The listener is kept only when the node opened, so after any early exit HasNext answers false
  // and the walk is empty.
  if (node_) listener_ = std::move(listener);
}

// Skips entries of other kinds by moving index_ to the next macro and leaves it there, so repeated
// calls do not lose a macro. For entries [folder, A, B] the first call moves index_ from 0 to 1,
// and NextListener then names A and sets it to 2.
bool TScriptIterator::HasNext() {
  if (!listener_ || !node_) return false;
  const int n = node_->EntryCount();
  while (index_ < n) {
    Ptr<IRegistryEntry> e = node_->EntryAt(index_);
    if (e && e->Kind() == rkMacro) return true;
    ++index_;
  }
  return false;
}

// The HasNext call also positions index_ on a macro, so it is needed even if the caller has just
// made it. The same listener object is returned each time with its name overwritten; use it before
// asking for the next one.
Ptr<TDravoListenerBase> TScriptIterator::NextListener() {
  if (!HasNext()) throw EIndexOutOfBoundsException("TScriptIterator", "Next", "макросов больше нет");
  listener_->SetMacroName(node_->EntryAt(index_)->Name());
  ++index_;
  return listener_;
}

Variant TScriptIterator::Next() { return Variant(Ptr<IInterface>(NextListener())); }

// ---------------------------------------------------------------------------
// Delegates and controllers

void TDravoConditionDelegate::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  // Cleared first, so the caller's old value never joins the result. The constructor check comes
  // before the walk, so a missing constructor raises even when the folder has no macros.
  condition = nullptr;
  if (!ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName))
    throw Exception("TConditionDelegate.GetCondition: не задан конструктор для ограничений");
  // Built on each event, so the folder is read afresh.
  auto it = Make<TScriptIterator>(project_, folder_, Make<TDravoConditionListener>(project_, folder_, ""));
  Ptr<IAdvancedConditionConstructor> cc;
  while (it->HasNext()) {
    Ptr<TDravoListenerBase> listener = it->NextListener();
    Ptr<IDocCondition> c;
    dynamic_cast<TDravoConditionListener&>(*listener).GetCondition(event, c);
    if (!c) continue;
    if (!condition) {
      // A single condition is passed on as it is, without an AND around it.
      condition = c;
    } else {
      // Fetched only once a second condition turns up. Three answers A, B, C nest as (A AND B) AND
      // C.
      if (!cc) cc = ConditionConstructor();
      condition = cc->Operation(coAnd, {Variant(condition), Variant(c)});
    }
  }
}

// Macros run one after another on the same event, so a later one can see what an earlier one
// changed in the target values. An exception ends the walk and the remaining macros do not run.
void TDravoAssignParamsDelegate::AssignParams(IAssignParamsEvent* event) {
  auto it = Make<TScriptIterator>(project_, folder_, Make<TDravoAssignParamsListener>(project_, folder_, ""));
  while (it->HasNext()) dynamic_cast<TDravoAssignParamsListener&>(*it->NextListener()).AssignParams(event);
}

TDravoConditionController::TDravoConditionController(Ptr<IProject> project, const std::string& folder)
    : listener_(Make<TDravoConditionDelegate>(std::move(project), folder)) {}

void TDravoConditionController::GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) {
  listener_->GetCondition(event, condition);
}

TDravoAssignParamsController::TDravoAssignParamsController(Ptr<IProject> project, const std::string& folder)
    : listener_(Make<TDravoAssignParamsDelegate>(std::move(project), folder)) {}

void TDravoAssignParamsController::AssignParams(IAssignParamsEvent* event) { listener_->AssignParams(event); }

// ---------------------------------------------------------------------------

void ConnectDravoControllers(IProject* project, ILayer& layer) {
  std::string base;
  if (!project || !LayerMacrosFolder(layer.GetAlias(), base)) return;
  Ptr<IProject> p(project);
  const std::string conditions = base + kConditionMacrosFolder;
  // Existence is tested only at connection time: a folder created afterwards gets no controller
  // until this function runs again for the layer.
  if (NodeExist(project, conditions))
    layer.ConnectController(layerevents::kConditions, Make<TDravoConditionController>(p, conditions));
  const std::string assign = base + kAssignMacrosFolder;
  if (NodeExist(project, assign))
    layer.ConnectController(layerevents::kAssignParams, Make<TDravoAssignParamsController>(p, assign));
}

void RegisterDravoControllers() {
  SetLayerHandlerRoutine("ConnectDravoControllers", [](ILayer& layer) {
    // The project is looked up when the handler runs, not at registration, so registering does not
    // need an open project.
    Ptr<IProject> project = GetProjectItf();
    ConnectDravoControllers(project.get(), layer);
  });
}

}  // namespace vt
