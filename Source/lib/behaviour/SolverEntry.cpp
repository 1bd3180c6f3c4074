/*
 * Renders a layer's solve info as text lines and passes them to a C caller through a callback. The
 * entry function finds the layer by alias inside the host's layers manager, asks the layer solver
 * for its solve info, then has the whole description built before the first line is sent.
 * Exceptions caught on the way become text in the caller's error buffer, so the C side gets a
 * result code instead.
 */
#include "lib/behaviour/SolverEntry.h"

#include <string>

#include "lib/behaviour/LayerSolver.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {

std::vector<std::string> DescribeSolveInfo(TLayerSolveInfo& info) {
  std::vector<std::string> out;
  Ptr<ILayer> target = info.Get_TargetLayer();
  out.push_back("layer: " + (target ? target->GetAlias() : std::string("?")) + " (" +
                std::to_string(info.TargetLayerID()) + ")" + (info.InstanceBound() ? " instance-bound" : ""));
  out.push_back("sources: " + std::to_string(info.SourceLayerCount()));
  for (int i = 0; i < info.SourceLayerCount(); ++i) {
    // When a source comes back null, its stored upper-cased key stands in for the alias, also in
    // the rename lookup.
    Ptr<ILayer> s = info.GetSourceLayerByIndex(i);
    const std::string alias = s ? s->GetAlias() : info.SourceLayerKey(i);
    out.push_back("  " + alias + "  renames: " + info.GetParamsRenameMapping(alias));
  }
  std::string formats;
  for (const auto& f : info.RoundingFormats()) formats += (formats.empty() ? "" : ", ") + f.first + "=" + f.second;
  out.push_back("rounding: " + (formats.empty() ? std::string("-") : formats));
  TLayerSolveOperations& ops = info.Operations();
  out.push_back("operations: " + std::to_string(ops.VisibleCount()));
  // An unset field reads as empty text, which the loop below also uses to leave out the filter,
  // not zero and mapping parts.
  auto text = [&](int i, const char* f) {
    const Variant v = ops.Value(i, f);
    return v.IsClear() ? std::string() : v.AsString();
  };
  for (int i = 0; i < ops.VisibleCount(); ++i) {
    std::string line = "  level " + text(i, "GroupLevel") + "  #" + text(i, "OperationID") + " type " +
                       text(i, "OperationType") + "  fields " + text(i, "FieldName");
    const std::string source = text(i, "SourceLayerName");
    line += "  from " + (source.empty() ? std::string("(own data)") : source);
    line += "  keys " + text(i, "Keys") + "  insert " + text(i, "InsertFlag");
    if (!text(i, "Operand1").empty()) line += "  filter " + text(i, "Operand1");
    if (!text(i, "CheckZeroFieldName").empty()) line += "  not zero " + text(i, "CheckZeroFieldName");
    if (!text(i, "FieldsMapping").empty()) line += "  mapping " + text(i, "FieldsMapping");
    out.push_back(line);
  }
  return out;
}

}  // namespace vt

VT_EXPORT int VtLayerFormulas(void* project, int edition, const char* alias, VtFormulaLineSink sink, void* context,
                              char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      const int id = m.GetLayerIDByAlias(alias, true);
      if (id == -1) throw Exception("слой " + std::string(alias) + " не найден");
      Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfo(id);
      // The info is built even without a sink, so such a call still reports a failure to build it.
      // Each text pointer belongs to the local list and is valid only during its callback; a sink
      // that keeps a line must copy it.
      if (sink)
        for (const std::string& line : DescribeSolveInfo(*info)) sink(line.c_str(), context);
    });
    return 0;
  } catch (const EBaseException& e) {
    // An exception with an empty bare message is reported by its what() text.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
