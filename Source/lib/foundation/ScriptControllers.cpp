#include "lib/foundation/ScriptControllers.h"

#include <memory>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

std::vector<std::string> splitOutParams(const std::string& text) {
  if (text.empty()) return {};
  return Split(text, ',', true, true);
}

// Copies the outputs the variables object holds into the bag. A name is
// looked for first where the bag had it (names are unique ignoring case, so
// the same name there is the one IndexOf finds), then last, where a script
// puts a new one.
void copyOutputs(IVariables* vars, IParamValues* params, const std::vector<std::string>& names,
                 const std::vector<std::string>& bagNames) {
  const int count = vars->Count();
  for (const std::string& name : names) {
    int at = -1;
    for (std::size_t i = 0; i < bagNames.size() && at < 0; ++i)
      if (bagNames[i] == name && vars->NameIs(static_cast<int>(i), name)) at = static_cast<int>(i);
    if (at < 0 && vars->NameIs(count - 1, name)) at = count - 1;
    if (at < 0) at = vars->IndexOf(name);
    if (at >= 0) params->Set_Value(name, DispatchTypeToNative(vars->ValueAt(at)));
  }
}

// Fills a variables object that holds exactly the bag's names in the bag's
// order followed by "$Controller" (what filling a new one leaves) by
// position, with what filling a new one would set; false, changing
// nothing, when it holds other names.
bool refillByPosition(IVariables* vars, IParamValues* params, const std::vector<std::string>& names,
                      const Variant& controller) {
  const int n = static_cast<int>(names.size());
  if (vars->Count() != n + 1 || !vars->NameIs(n, kDravoControllerVar)) return false;
  for (int i = 0; i < n; ++i)
    if (!vars->NameIs(i, names[static_cast<std::size_t>(i)])) return false;
  for (int i = 0; i < n; ++i) {
    const Variant value = params->Get_Value(names[static_cast<std::size_t>(i)]);
    // An object converts as into a new variables object (nothing to fill).
    vars->SetValueAt(i, value.InterfaceRaw() ? NativeTypeToDispatch(value) : value);
  }
  vars->SetValueAt(n, controller);
  return true;
}

constexpr std::string_view kRootMacro = "%root%";


}  // namespace

// ---- TEventedController -------------------------------------------------------

Ptr<IControllerDelegate> TEventedController::CreateDelegateForEvent(const std::string& eventName) {
  return Make<TDirectControllerDelegate>(eventName, dkPlain);
}

// ---- TDravoController ---------------------------------------------------------

TDravoController::TDravoController(const std::string& path, std::string node, const std::string& outputNames,
                                   bool trace)
    : path_(path), node_(std::move(node)), trace_(trace) {
  if (!path_.empty() && path_.back() == '\\') path_.pop_back();
  SetOutParams(outputNames);
}

void TDravoController::SplitControllerName(const std::string& name, std::string& path, std::string& node) {
  std::string text = name;
  for (char& c : text)
    if (c == '.') c = '\\';
  const auto k = text.rfind('\\');
  const std::string head = k == std::string::npos ? std::string() : text.substr(0, k + 1);
  node = k == std::string::npos ? text : text.substr(k + 1);
  path = std::string(kDravoControllersRoot) + "\\" + head;
  if (!path.empty() && path.back() == '\\') path.pop_back();
}

namespace {
std::atomic<std::uint64_t> g_dravoControllerChanges{1};
}  // namespace

void TDravoController::SetOutParams(const std::string& text) {
  outputs_ = splitOutParams(text);
  g_dravoControllerChanges.fetch_add(1, std::memory_order_acq_rel);
}

void TDravoController::SetOutParams(const std::vector<std::string>& names) {
  outputs_ = names;
  g_dravoControllerChanges.fetch_add(1, std::memory_order_acq_rel);
}

void TDravoController::SetTrace(bool trace) {
  trace_ = trace;
  g_dravoControllerChanges.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t TDravoController::Changes() { return g_dravoControllerChanges.load(std::memory_order_acquire); }

bool TDravoController::ScriptFullName(std::string& full) const {
  const std::string folder = ReplaceRegRoot(path_);
  if (!IsSafeRegistryPath(folder) || !IsSafeRegistryName(node_)) return false;
  full = folder + "\\" + node_;
  return true;
}

struct TDravoController::TSpare {
  Ptr<IVariables> vars;
  const IObject* object = nullptr;  // vars as an object, for Finalized
};

TDravoController::~TDravoController() { delete spare_.exchange(nullptr); }

void TDravoController::Perform(IParamValues* params) {
  if (IsServerKelv()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  const std::vector<std::string> names = params->GetNames();
  const Variant controller(Ptr<IController>(this));
  // What an earlier call kept (nothing while another call of this
  // controller runs with it).
  std::unique_ptr<TSpare> spare(spare_.exchange(nullptr));
  if (!spare) spare = std::make_unique<TSpare>();
  Ptr<IVariables>& vars = spare->vars;
  if (!vars || !refillByPosition(vars.get(), params, names, controller)) {
    if (vars) {
      vars->Clear();
    } else {
      vars = CoVariables::Create();
      spare->object = dynamic_cast<const IObject*>(vars.get());
    }
    ParamValuesToVariables(params, vars);
    vars->SetValue(kDravoControllerVar, controller);
  }
  ExecDravo(path_, node_, Variant(vars), trace_);  // the only argument
  copyOutputs(vars.get(), params, outputs_, names);
  // Kept only when no one else holds it (a script that stored it, a call
  // still running with it), and emptied, so that it keeps nothing alive
  // (the controller itself included) until the next call.
  if (vars->RefCount() == 1 && spare->object && !spare->object->Finalized()) {
    const int n = vars->Count();
    for (int i = 0; i < n; ++i) vars->SetValueAt(i, Variant());
  } else {
    vars = nullptr;
  }
  delete spare_.exchange(spare.release());
}

bool TDravoController::PerformOnVariables(IVariables* caller) {
  if (!caller) return false;
  const int n = caller->Count();
  int controllerAt = -1;
  for (int i = 0; i < n; ++i) {
    if (caller->NameIs(i, kDravoControllerVar)) {
      controllerAt = i;
      continue;
    }
    if (caller->ValueAt(i).InterfaceRaw()) return false;
  }
  if (IsServerKelv()) return true;
  const Variant controller(Ptr<IController>(this));
  std::unique_ptr<TSpare> spare(spare_.exchange(nullptr));
  if (!spare) spare = std::make_unique<TSpare>();
  Ptr<IVariables>& vars = spare->vars;
  // The caller's entries in its order, "$Controller" (this controller) where
  // the caller holds it, else last: as filling a new one from the bag would.
  const int total = controllerAt < 0 ? n + 1 : n;
  bool same = vars && vars->Count() == total;
  for (int i = 0; same && i < n; ++i) same = vars->NameIs(i, caller->NameAt(i));
  if (same && controllerAt < 0) same = vars->NameIs(n, kDravoControllerVar);
  if (same) {
    for (int i = 0; i < n; ++i) vars->SetValueAt(i, i == controllerAt ? controller : caller->ValueAt(i));
    if (controllerAt < 0) vars->SetValueAt(n, controller);
  } else {
    if (vars) {
      vars->Clear();
    } else {
      vars = CoVariables::Create();
      spare->object = dynamic_cast<const IObject*>(vars.get());
    }
    for (int i = 0; i < n; ++i) vars->SetValue(caller->NameAt(i), i == controllerAt ? controller : caller->ValueAt(i));
    if (controllerAt < 0) vars->SetValue(kDravoControllerVar, controller);
  }
  ExecDravo(path_, node_, Variant(vars), trace_);  // the only argument
  // The outputs the script's variables hold, converted as the bag's way
  // converts them there and back.
  const int count = vars->Count();
  for (const std::string& name : outputs_) {
    int at = -1;
    for (int i = 0; i < n && i < count && at < 0; ++i)
      if (vars->NameIs(i, name)) at = i;
    if (at < 0 && count > 0 && vars->NameIs(count - 1, name)) at = count - 1;
    if (at < 0) at = vars->IndexOf(name);
    if (at < 0) continue;
    const Variant value = DispatchTypeToNative(vars->ValueAt(at));
    if (!value.InterfaceRaw()) caller->SetValue(name, value);
    else caller->SetValue(name, NativeTypeToDispatchEx(value, caller->Value(name)));
  }
  if (vars->RefCount() == 1 && spare->object && !spare->object->Finalized()) {
    for (int i = 0; i < count; ++i) vars->SetValueAt(i, Variant());
  } else {
    vars = nullptr;
  }
  delete spare_.exchange(spare.release());
  return true;
}

Ptr<IController> CreateDravoController(const std::string& name, const std::vector<std::string>& outputNames,
                                       bool trace) {
  std::string path, node;
  TDravoController::SplitControllerName(name, path, node);
  auto c = Make<TDravoController>(path, node, "", trace);
  c->SetOutParams(outputNames);
  return c;
}

// ---- TDravoControllerDelegate -------------------------------------------------

TDravoControllerDelegate::TDravoControllerDelegate(std::string eventName, const std::string& path,
                                                   const std::string& outputNames)
    : TControllerDelegate(std::move(eventName), dkPlain) {
  auto it = Make<TDravoScriptIterator>(path);
  while (it->HasNext()) AddListener(Make<TDravoController>(path, it->Next().AsString(), outputNames));
  SetOutParams(outputNames);
}

void TDravoControllerDelegate::SetOutParams(const std::string& text) { outputs_ = splitOutParams(text); }

void TDravoControllerDelegate::Perform(IParamValues* params) {
  if (Get_Disabled()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  for (const Ptr<IController>& listener : Listeners()) {
    Ptr<IParamValues> copy = params->CloneBag();
    listener->Perform(copy.get());
    for (const std::string& name : outputs_)
      if (copy->CheckValue(name)) params->Set_Value(name, DispatchTypeToNative(copy->Get_Value(name)));
  }
}

// ---- TExecDravoController -----------------------------------------------------

void TExecDravoController::Perform(IParamValues* params) {
  CheckRequiredParams("TExecDravoController", params, {"Путь", "Узел", "Параметры"});
  const Variant given = params->Get_Value("Параметры");
  Ptr<IParamValues> bag = given.IsInterface() ? given.AsItf<IParamValues>() : nullptr;
  if (!bag) throw EIllegalArgumentException(this, "Perform", "параметр \"Параметры\" не является набором параметров");
  const std::string path = params->AsString("Путь");
  const std::string node = params->AsString("Узел");
  std::string folder;
  if (!ScriptFolderUnderRoot(path, folder) || !IsSafeRegistryName(node))
    throw EIllegalArgumentException(this, "Perform", "недопустимый путь сценария \"" + path + "\\" + node + "\"");
  Ptr<IVariables> vars = ParamValuesToVariables(bag.get());
  ExecDravo(folder, node, Variant::ArrayOf({Variant(vars)}), false);
  VariablesToParamValues(vars.get(), bag);
}

// The folder of a script that "Платформа.ВыполнитьДраво" may run: the path
// taken relative to the edition root ("%root%" in front is allowed), never
// leaving it. False when the path is refused.
bool ScriptFolderUnderRoot(const std::string& path, std::string& folder) {
  std::string rest = Trim(path);
  if (rest.size() >= kRootMacro.size() && SameText(rest.substr(0, kRootMacro.size()), kRootMacro)) {
    rest.erase(0, kRootMacro.size());
    if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  }
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  if (rest.empty()) {
    folder = std::string(kRootMacro);
    return true;
  }
  if (!IsSafeRegistryName(rest) || rest.find('%') != std::string::npos) return false;
  folder = std::string(kRootMacro) + "\\" + rest;
  return true;
}

}  // namespace vt
