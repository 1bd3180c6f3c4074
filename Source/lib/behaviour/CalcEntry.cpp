/*
 * Calculates one layer for the host program and streams the resulting rows to its sink. The
 * exported function checks the arguments and turns exceptions into an error text; inside the
 * host's layers manager, CalculateRows first offers the alias to the registered derived-layer
 * routine and, if that answers nothing, opens the layer and runs the solver itself. Both ways end
 * in SendCalculatedRows. The solver's settings must be in place before calculation: the layer's
 * context carries them on the ordinary path, a separate set of variables on the derived one.
 */
#include "lib/behaviour/CalcEntry.h"

#include <string>
#include <vector>

#include "lib/behaviour/LayerSolver.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayerRecordLinks.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

// C linkage keeps the exported name unmangled and default visibility keeps it in the library's
// symbol table, so the host can find it by name.
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The identifier, then the fields of the description in its order.
std::vector<TField*> CalcColumns(ILayer& layer) {
  TStaticSet& data = *layer.GetData();
  std::vector<TField*> columns;
  auto add = [&](const std::string& name) { AddFieldColumn(data, columns, name); };
  add("ID");
  Ptr<ILayerDescription> d = layer.GetDescription();
  if (Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr) {
    // The walk below moves the description's current position, so it runs on a clone and not on
    // the layer's own description.
    fields = fields->CloneDescription();
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (!fields->GetHidden()) add(fields->GetFieldName());
  }
  return columns;
}

// The computed rows, then (links on) the record links written.
void SendCalculatedRows(ILayer& layer, int linkType, VtLayerRowSink sink, void* sinkContext) {
  // Without a sink the calculation has still been done; just the sending is skipped.
  if (!sink) return;
  SendFieldRows(*layer.GetData(), CalcColumns(layer), sink, sinkContext);
  // 0 is a link type like the positive ones: links are off just for negative values.
  if (linkType < 0) return;
  // The section is announced before the links layer is looked up, so a host must accept a "links"
  // section with no rows after it.
  sink(3, "links", sinkContext);
  Ptr<ILayer> links = HeldRecordLinksOf(layer);
  if (!links || !links->GetData()) return;
  TStaticSet& data = *links->GetData();
  std::vector<TField*> columns;
  // Columns absent from the links layer are left out, so a reader should go by the column names
  // and not by fixed positions.
  for (const char* name : {"LeftID", "LeftLayer", "RightID", "RightLayer", "LinkType"})
    if (TField* f = data.FindField(name)) columns.push_back(f);
  SendFieldRows(data, columns, sink, sinkContext);
}

// A function-local static is built on first use, so a routine can be registered during another
// unit's static initialisation without finding it unconstructed.
TDerivedCalcRoutine& DerivedCalcRoutine() {
  static TDerivedCalcRoutine routine;
  return routine;
}

// A derived layer computed by its own subsystem; nil when none claims it.
Ptr<ILayer> CalculateDerived(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                             const std::vector<std::string>& texts, const std::string& needed, int linkType) {
  const TDerivedCalcRoutine& routine = DerivedCalcRoutine();
  if (!routine) return nullptr;
  // No layer exists yet whose context could hold the solver's settings, so they travel in their
  // own variables. Each is set just when the caller gave it: blank needed fields or a negative
  // link type leave its name absent.
  Ptr<IVariables> extra = CoVariables::Create();
  if (!Trim(needed).empty()) extra->SetValue("$Solver.НеобходимыеПоля", Variant(Trim(needed)));
  if (linkType >= 0) extra->SetValue("$Solver.УстановитьСвязи", Variant(linkType));
  return routine(manager, alias, names, texts, extra.get());
}

void CalculateRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
                   const std::vector<std::string>& texts, const std::string& needed, int linkType,
                   VtLayerRowSink sink, void* sinkContext) {
  // The derived routine goes first; if it answers a layer, that layer is taken as already computed
  // and neither opened nor solved here.
  Ptr<ILayer> layer = CalculateDerived(manager, alias, names, texts, needed, linkType);
  if (layer) return SendCalculatedRows(*layer, linkType, sink, sinkContext);
  // Opened on its stored rows: the solver below computes it once.
  layer = OpenWhere(manager, alias, names, texts, nullptr, TOpenRows::Stored);
  // A fixed-line layer is calculated over its saved lines: the lines its
  // formulas insert come with identifiers not above 0.
  if (!layer->IsCalculatedLayer() && !IsFixedLineLayer(*layer))
    throw Exception("слой " + alias + " не является вычисляемым");
  Ptr<IVariables> context = layer->GetContextParams();
  // Both settings must be written before Calculate runs; blank needed fields leave the context's
  // value as it was.
  if (!Trim(needed).empty()) context->SetValue("$Solver.НеобходимыеПоля", Variant(Trim(needed)));
  if (linkType >= 0) context->SetValue("$Solver.УстановитьСвязи", Variant(linkType));
  // A fresh solve context, as the formulas step of the pipeline makes it.
  layer->SetSolveContext(nullptr);
  layer->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
  bool used = false;
  GetLayerSolver().Calculate(*layer, nullptr, used, Make<TInterfaceMap>());
  SendCalculatedRows(*layer, linkType, sink, sinkContext);
}

}  // namespace

// There is a single slot: a later call replaces the earlier routine, and an empty function sends
// all aliases down the ordinary path again.
void SetDerivedCalcRoutine(TDerivedCalcRoutine routine) { DerivedCalcRoutine() = std::move(routine); }

}  // namespace vt

VT_EXPORT int VtLayerCalculate(void* project, int edition, const char* alias, const char* const* fields,
                               const char* const* values, int whereCount, const char* needed, int linkType,
                               VtLayerRowSink sink, void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    // Null arrays are accepted with a count of 0; a negative count, or a positive one without both
    // arrays, is refused before anything is opened.
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      // A null needed becomes empty text, which must happen here because a std::string cannot be
      // built from a null pointer.
      CalculateRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), needed ? needed : "",
                    linkType, sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    // This handler must precede the general one to reach BareMessage; what() serves when that is
    // empty. Rows may already have gone to the sink before a failure, so a host should rely on
    // them only after an answer of 0.
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
