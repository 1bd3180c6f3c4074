#include "lib/foundation/ScriptControllers.h"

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

// Copies the outputs the variables object holds into the bag.
void copyOutputs(IVariables* vars, IParamValues* params, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const int at = vars->IndexOf(name);
    if (at >= 0) params->Set_Value(name, DispatchTypeToNative(vars->ValueAt(at)));
  }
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

void TDravoController::SetOutParams(const std::string& text) { outputs_ = splitOutParams(text); }

void TDravoController::Perform(IParamValues* params) {
  if (IsServerKelv()) return;
  Ptr<IParamValues> own;
  if (!params) params = (own = NewParams()).get();
  Ptr<IVariables> vars = ParamValuesToVariables(params);
  vars->SetValue(kDravoControllerVar, Variant(Ptr<IController>(this)));
  ExecDravo(path_, node_, Variant::ArrayOf({Variant(vars)}), trace_);
  copyOutputs(vars.get(), params, outputs_);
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
