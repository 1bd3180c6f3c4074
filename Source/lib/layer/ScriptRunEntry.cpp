#include "lib/layer/ScriptRunEntry.h"

#include <exception>
#include <string>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A value of the command line in its own kind.
Variant ValueOfText(const std::string& text) {
  std::int64_t i = 0;
  double d = 0;
  if (TryTextToInt64(text, i)) return Variant(static_cast<long long>(i));
  if (text.find(',') == std::string::npos && TryTextToFloat(text, d)) return Variant(d);
  if (text == "true") return Variant(true);
  if (text == "false") return Variant(false);
  return Variant(text);
}

std::string TextOfValue(const Variant& v) {
  switch (v.type()) {
    case VarType::Null:
      return "null";
    case VarType::Boolean:
      return v.AsBool() ? "true" : "false";
    case VarType::Date:
      return DateToText(v.AsDate());
    case VarType::Interface: {
      IInterface* p = v.InterfaceRaw();
      if (auto* bag = dynamic_cast<IParamValues*>(p)) {
        std::string s = "{";
        for (const std::string& n : bag->GetNames()) s += (s.size() > 1 ? ", " : "") + n + ": " + TextOfValue(bag->Get_Value(n));
        return s + "}";
      }
      return p ? "<" + ClassNameOf(p) + ">" : "null";
    }
    case VarType::Array: {
      std::string s = "[";
      for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) s += (i > v.ArrayLow() ? ", " : "") + TextOfValue(v.At(i));
      return s + "]";
    }
    default:
      return v.AsString();
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtRunScript(void* project, int edition, const char* target, const char* const* names,
                          const char* const* values, int count, int timeLimitMs, VtScriptValueSink sink,
                          void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    const std::string what = Trim(target ? target : "");
    if (what.empty()) throw Exception("не задан сценарий");
    Ptr<IParamValues> bag = NewParams();
    for (int i = 0; i < count; ++i) bag->Set_Value(Trim(names[i]), ValueOfText(values[i]));
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      auto* p = static_cast<IProject*>(project);
      if (timeLimitMs > 0)
        if (auto control = Query<IDravoRunControl>(p->ScriptExecutor())) control->SetTimeLimit(timeLimitMs);
      if (what.find('\\') != std::string::npos || what.find('/') != std::string::npos) {
        std::string path = what;
        for (char& c : path)
          if (c == '/') c = '\\';
        const auto k = path.rfind('\\');
        Ptr<IParamValues> call =
            NewParams({{"Путь", path.substr(0, k)}, {"Узел", path.substr(k + 1)}, {"Параметры", Variant(bag)}});
        Ptr<IController> exec = CreateController(kExecDravoControllerName);
        exec->Perform(call.get());
      } else {
        CreateController(what)->Perform(bag.get());
      }
    });
    if (sink)
      for (const std::string& name : bag->GetNames()) sink(name.c_str(), TextOfValue(bag->Get_Value(name)).c_str(), context);
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

namespace vt {
namespace {

// Every macro below the node, by its path from "%root%".
void ListMacros(IRegistryNode& node, const std::string& path, VtScriptTargetSink sink, void* context) {
  for (int i = 0; i < node.EntryCount(); ++i)
    if (Ptr<IRegistryEntry> entry = node.EntryAt(i); entry && entry->Kind() == rkMacro) {
      const std::string name = path + "\\" + entry->Name();
      sink(0, name.c_str(), "", context);
    }
  for (int i = 0; i < node.NodeCount(); ++i)
    if (Ptr<IRegistryNode> child = node.NodeAt(i)) ListMacros(*child, path + "\\" + child->Name(), sink, context);
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtScriptTargets(void* project, int edition, VtScriptTargetSink sink, void* context, char* error,
                              int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      if (!sink) return;
      auto* p = static_cast<IProject*>(project);
      if (Ptr<IRegistry> reg = p->Registry())
        if (Ptr<IRegistryNode> root = reg->OpenNode(ReplaceRegRoot("%root%")))
          ListMacros(*root, "%root%", sink, context);
      const std::string describedAlias = "Платформа.Контроллеры.ОписаниеКонтроллеров";
      if (manager.LayerExists(describedAlias)) {
        Ptr<ILayer> described = OpenLayerWhere(manager, describedAlias, {}, {});
        TStaticSet& data = *described->GetData();
        TField* name = data.FindField("Наименование");
        TField* kind = data.FindField("Вид");
        for (data.First(); name && !data.Eof(); data.Next()) {
          const int k = kind && !kind->IsNull() ? kind->AsInteger() : 0;
          sink(1, name->AsString().c_str(), k == 1 ? "pipeline" : k == 2 ? "script" : "registered", context);
        }
      }
      if (Ptr<IObjectFactory> controllers = ObjectFactory().GetFactory(kControllersFactoryName))
        for (const std::string& n : controllers->GetSupportedClassNames()) sink(2, n.c_str(), "", context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
