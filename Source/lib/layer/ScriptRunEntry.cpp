/*
 * Runs a macro or a controller for the host through C entry points, and lists what can be run. The
 * two shorter run functions forward to VtRunScriptWithGrid, which puts the text parameters and the
 * opened layers into one bag, performs the target with it and turns the bag's contents into text
 * while the layers are still open. The sink gets these texts only after the use of the layers
 * manager has ended. Standard exceptions do not cross the C boundary: they become the error text
 * and the result of CopyEntryError.
 */
#include "lib/layer/ScriptRunEntry.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/itf/Controller.h"
#include "platform/text/NearestNames.h"
#include "platform/text/Text.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// A value of the command line in its own kind.
Variant ValueOfText(const std::string& text) {
  // Integers are tried before floats, so "12" is a whole number and "1.5" a float. What fits no
  // kind, such as "True" with a capital, stays text.
  std::int64_t i = 0;
  double d = 0;
  if (TryTextToInt64(text, i)) return Variant(static_cast<long long>(i));
  // A comma rules out a number: "1,5" stays text.
  if (text.find(',') == std::string::npos && TryTextToFloat(text, d)) return Variant(d);
  if (text == "true") return Variant(true);
  if (text == "false") return Variant(false);
  return Variant(text);
}

// Text of a result for printing. Lists, variables, bags and arrays call it again for their
// elements, so nested values come out nested, as in "{a: [1, 2]}".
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
      // The casts are tried in turn and the first that fits decides the form, so an object with
      // several of these interfaces is shown by the earliest. For a null interface every cast
      // fails and the last return gives "null".
      if (auto* layer = dynamic_cast<ILayer*>(p)) {
        TStaticSet* data = layer->GetData();
        // A layer without open data counts as 0 rows.
        const int rows = data && data->Active() ? data->RecordCount() : 0;
        return "<layer " + layer->GetAlias() + ", " + std::to_string(rows) + (rows == 1 ? " row>" : " rows>");
      }
      if (auto* vars = dynamic_cast<IVariables*>(p)) {
        std::string s = "{";
        for (int i = 0; i < vars->Count(); ++i)
          s += (i > 0 ? ", " : "") + vars->NameAt(i) + ": " + TextOfValue(vars->ValueAt(i));
        return s + "}";
      }
      if (auto* list = dynamic_cast<IList*>(p)) {
        std::string s = "[";
        for (int i = 0; i < list->Count(); ++i) s += (i > 0 ? ", " : "") + TextOfValue(list->Get(i));
        return s + "]";
      }
      if (auto* boxed = dynamic_cast<TIntegerValue*>(p)) return std::to_string(boxed->Value());
      if (auto* bag = dynamic_cast<IParamValues*>(p)) {
        std::string s = "{";
        // There is no index here, so the separator depends on the length: s is just "{" before the
        // first name.
        for (const std::string& n : bag->GetNames()) s += (s.size() > 1 ? ", " : "") + n + ": " + TextOfValue(bag->Get_Value(n));
        return s + "}";
      }
      return p ? "<" + ClassNameOf(p) + ">" : "null";
    }
    case VarType::Array: {
      std::string s = "[";
      // The bounds come from the array itself and need not start at 0.
      for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) s += (i > v.ArrayLow() ? ", " : "") + TextOfValue(v.At(i));
      return s + "]";
    }
    default:
      return v.AsString();
  }
}

// Every controller by name: kind 1 one described in
// "Платформа.Контроллеры.ОписаниеКонтроллеров" (detail: "pipeline",
// "script" or "registered"), kind 2 one registered by name.
void ForEachController(TLayersManager& manager,
                       const std::function<void(int kind, const std::string& name, const char* detail)>& each) {
  const std::string describedAlias = "Платформа.Контроллеры.ОписаниеКонтроллеров";
  // The describing layer is optional; without it only the factory's names are reported.
  if (manager.LayerExists(describedAlias)) {
    Ptr<ILayer> described = OpenLayerWhere(manager, describedAlias, {}, {});
    TStaticSet& data = *described->GetData();
    TField* name = data.FindField("Наименование");
    TField* kind = data.FindField("Вид");
    // Without the name column the loop does not run at all.
    for (data.First(); name && !data.Eof(); data.Next()) {
      // A missing or null kind is 0 and so reported as "registered".
      const int k = kind && !kind->IsNull() ? kind->AsInteger() : 0;
      each(1, name->AsString(), k == 1 ? "pipeline" : k == 2 ? "script" : "registered");
    }
  }
  // The sources are not compared, so a name present in both is reported once for each kind.
  if (Ptr<IObjectFactory> controllers = ObjectFactory().GetFactory(kControllersFactoryName))
    for (const std::string& n : controllers->GetSupportedClassNames()) each(2, n, "");
}

}  // namespace
}  // namespace vt

// A null target, alias or grid name reads as empty, while names and values must hold count
// entries. The checks come before the project is touched. Answers 0 on success; on failure the
// sink is not called.
VT_EXPORT int VtRunScriptWithGrid(void* project, int edition, const char* target, const char* const* names,
                                  const char* const* values, int count, int timeLimitMs, const char* layerAlias,
                                  const char* const* whereFields, const char* const* whereValues, int whereCount,
                                  const char* const* withEntries, const char* const* withAliases, int withCount,
                                  const char* gridEntry, int save, VtScriptValueSink sink, void* context, char* error,
                                  int errorSize) {
  using namespace vt;
  try {
    const std::string grid = Trim(gridEntry ? gridEntry : "");
    // The grid shows the rows of the main layer, so it cannot exist without one.
    if (!grid.empty() && Trim(layerAlias ? layerAlias : "").empty()) throw Exception("грид задан без слоя");
    const std::string what = Trim(target ? target : "");
    if (what.empty()) throw Exception("не задан сценарий");
    const std::string alias = Trim(layerAlias ? layerAlias : "");
    // Checked before the arrays are indexed: a positive count needs both of its arrays.
    if (whereCount < 0 || withCount < 0 || (whereCount > 0 && (!whereFields || !whereValues)) ||
        (withCount > 0 && (!withEntries || !withAliases)))
      throw Exception("неверно заданы слои сценария");
    if (whereCount > 0 && alias.empty()) throw Exception("условие на поля задано без слоя");
    Ptr<IParamValues> bag = NewParams();
    for (int i = 0; i < count; ++i) bag->Set_Value(Trim(names[i]), ValueOfText(values[i]));
    // Declared outside the lambda, so that the texts outlive the layers they were made from.
    std::vector<std::pair<std::string, std::string>> printed;
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      auto* p = static_cast<IProject*>(project);
      // A limit of zero or less leaves the executor's setting alone.
      if (timeLimitMs > 0)
        if (auto control = Query<IDravoRunControl>(p->ScriptExecutor())) control->SetTimeLimit(timeLimitMs);
      // The layers are opened before the run and released with the bag,
      // inside the manager's use.
      std::vector<Ptr<ILayer>> layers;
      if (!alias.empty()) {
        Ptr<ILayer> layer =
            OpenLayerWhere(manager, alias, EntryTexts(whereFields, whereCount), EntryTexts(whereValues, whereCount));
        // The script starts on the first record found.
        if (TStaticSet* data = layer->GetData(); data && data->Active()) data->First();
        // The same layer object goes in under two names.
        bag->Set_Value(kLayerParam, Variant(Ptr<IInterface>(layer)));
        bag->Set_Value("Layer", Variant(Ptr<IInterface>(layer)));
        // Kept in a list of its own for the save below, whatever the script does to the bag's
        // entries.
        layers.push_back(layer);
        // A grid over the layer with every row found selected, as a user
        // selects them on a screen.
        if (!grid.empty()) {
          EnsureApplication();
          auto* control = new TCoolGrid();
          Ptr<TControlView> view = Make<TControlView>(control, true);
          // The option and the dataset are in place before SelectAll, which works on both.
          control->SetOptions(control->Options() | cgoMultiSelect);
          control->SetDataSet(layer->GetData());
          control->SelectAll();
          // The bag holds the view from here on, since the local pointer ends with this block,
          // before the script runs.
          bag->Set_Value(grid, Variant(Ptr<IInterface>(static_cast<IViewControl*>(view.get()))));
        }
      }
      for (int i = 0; i < withCount; ++i) {
        const std::string entry = Trim(withEntries[i] ? withEntries[i] : "");
        const std::string withAlias = Trim(withAliases[i] ? withAliases[i] : "");
        if (entry.empty() || withAlias.empty()) throw Exception("слой сценария задан без имени или алиаса");
        // These layers are opened without conditions, unlike the main one.
        Ptr<ILayer> layer = OpenLayerWhere(manager, withAlias, {}, {});
        if (TStaticSet* data = layer->GetData(); data && data->Active()) data->First();
        bag->Set_Value(entry, Variant(Ptr<IInterface>(layer)));
        layers.push_back(layer);
      }
      try {
        // A slash of either kind marks the target as a macro path; without one it is a
        // controller's name.
        if (what.find('\\') != std::string::npos || what.find('/') != std::string::npos) {
          std::string path = what;
          for (char& c : path)
            if (c == '/') c = '\\';
          // The condition above ensures a separator is found. "%root%/A/B" gives the path
          // "%root%\A" and the node "B".
          const auto k = path.rfind('\\');
          Ptr<IParamValues> call =
              NewParams({{"Путь", path.substr(0, k)}, {"Узел", path.substr(k + 1)}, {"Параметры", Variant(bag)}});
          // The bag travels as one parameter here, whereas a controller named directly gets it as
          // its whole parameter set.
          Ptr<IController> exec = CreateController(kExecDravoControllerName);
          exec->Perform(call.get());
        } else {
          Ptr<IController> controller;
          // Covers only the creation, so the same error raised while a controller performs is
          // passed on without a hint.
          try {
            controller = CreateController(what);
          } catch (const EControllerNotRegistered& e) {
            // The error may name another controller than the one asked for; then a hint about the
            // target's spelling would mislead.
            if (!SameText(e.ControllerName(), what)) throw;
            // A mistyped name: the nearest of those run-script can run.
            std::vector<std::string> known;
            ForEachController(manager, [&](int, const std::string& name, const char*) { known.push_back(name); });
            const std::vector<std::string> near = NearestNames(what, known);
            // With nothing near, the original error goes on unchanged.
            if (near.empty()) throw;
            throw Exception(std::string(e.what()) + "; ближайшие: " + Join(near, ", "));
          }
          controller->Perform(bag.get());
        }
        // Reached only when the target ran without an exception; the main layer and the additional
        // ones are all committed.
        if (save)
          for (const Ptr<ILayer>& layer : layers) layer->Commit(false);
        // Made after the commit and before the bag is cleared, so a layer's row count is the one
        // it has at the end.
        for (const std::string& name : bag->GetNames()) printed.emplace_back(name, TextOfValue(bag->Get_Value(name)));
      } catch (...) {
        // Nothing of the layers is stored: they go with the bag.
        bag->Clear();
        throw;
      }
      // The bag was created outside this lambda and would otherwise hold its layers beyond the
      // manager's use.
      bag->Clear();
    });
    // The pointers given to the sink are valid only during the call; a sink that keeps a text must
    // copy it.
    if (sink)
      for (const auto& [name, text] : printed) sink(name.c_str(), text.c_str(), context);
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}

VT_EXPORT int VtRunScriptWithLayers(void* project, int edition, const char* target, const char* const* names,
                                    const char* const* values, int count, int timeLimitMs, const char* layerAlias,
                                    const char* const* whereFields, const char* const* whereValues, int whereCount,
                                    const char* const* withEntries, const char* const* withAliases, int withCount,
                                    int save, VtScriptValueSink sink, void* context, char* error, int errorSize) {
  // The null grid name reads as empty, so no grid is made and the layer check for it does not
  // apply.
  return VtRunScriptWithGrid(project, edition, target, names, values, count, timeLimitMs, layerAlias, whereFields,
                             whereValues, whereCount, withEntries, withAliases, withCount, nullptr, save, sink,
                             context, error, errorSize);
}

VT_EXPORT int VtRunScript(void* project, int edition, const char* target, const char* const* names,
                          const char* const* values, int count, int timeLimitMs, VtScriptValueSink sink,
                          void* context, char* error, int errorSize) {
  // No layers are opened, so the save flag of 0 has nothing to act on.
  return VtRunScriptWithLayers(project, edition, target, names, values, count, timeLimitMs, nullptr, nullptr, nullptr,
                               0, nullptr, nullptr, 0, 0, sink, context, error, errorSize);
}

namespace vt {
namespace {

// Every macro below the node, by its path from "%root%".
void ListMacros(IRegistryNode& node, const std::string& path, VtScriptTargetSink sink, void* context) {
  // Macros of a node come before those of its children. An entry M in child A of the root is
  // reported as "%root%\A\M", a form VtRunScript takes as a target because of its separators.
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

// Reports macros as kind 0, then the controllers as kinds 1 and 2. The text pointers hold for the
// duration of each sink call.
VT_EXPORT int VtScriptTargets(void* project, int edition, VtScriptTargetSink sink, void* context, char* error,
                              int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager& manager) {
      // Tested inside the manager's use, so a project that cannot be opened is still reported as
      // an error without a sink.
      if (!sink) return;
      auto* p = static_cast<IProject*>(project);
      // Without a registry or a root node the macros are skipped and the controllers still listed.
      // The root is opened by its replaced name, but the reported paths keep "%root%".
      if (Ptr<IRegistry> reg = p->Registry())
        if (Ptr<IRegistryNode> root = reg->OpenNode(ReplaceRegRoot("%root%")))
          ListMacros(*root, "%root%", sink, context);
      ForEachController(manager, [&](int kind, const std::string& name, const char* detail) {
        sink(kind, name.c_str(), detail, context);
      });
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
