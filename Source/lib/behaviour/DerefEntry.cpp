/*
 * Opens a layer for the host and fills its reference-derived fields from their handbooks before
 * sending the rows. The layer's customizer owns the linked fields: they are created first, then
 * each one synchronises the whole data set, and the column list is then built from the same
 * collection. The exported function wraps this in the host's layers manager and turns exceptions
 * into an error text.
 */
#include "lib/behaviour/DerefEntry.h"

#include <string>
#include <vector>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Project.h"
#include "platform/dataset/StaticSet.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// The columns shown: the identifier, then per handbook link its parent
// field, the fields it derives and its described state column.
std::vector<TField*> DerefColumns(ILayer& layer, TLayerLinkedFields& linked) {
  TStaticSet& data = *layer.GetData();
  std::vector<TField*> columns;
  auto add = [&](const std::string& name) { AddFieldColumn(data, columns, name); };
  add("ID");
  for (const auto& [name, info] : linked.List()) {
    Ptr<TLayerHandbookObject> link = Query<TLayerHandbookObject>(Ptr<IInterface>(info));
    // Linked fields that are not handbook links were still synchronised, but they add no columns
    // here.
    if (!link) continue;
    add(name);
    // Stored fields and context fields are left out, so what follows the parent field is what the
    // dereference itself filled in.
    for (const auto& p : link->FieldsInfo()->Iterator())
      if (!p->Get_Stored() && !p->Get_IsContext()) add(p->Get_DataFieldName());
    // A state column the description names; the customizer's own link-state
    // fields are hidden.
    if (TField* state = data.FindField(name + "$State"); state && state->Visible()) add(name + "$State");
  }
  return columns;
}

void DerefRows(TLayersManager& manager, const std::string& alias, const std::vector<std::string>& names,
               const std::vector<std::string>& texts, VtLayerRowSink sink, void* sinkContext) {
  Ptr<ILayer> layer = OpenLayerWhere(manager, alias, names, texts);
  Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(layer->GetCustomizer());
  if (!customizer) throw Exception("у слоя " + alias + " нет настройщика со связанными полями");
  TLayerLinkedFields& linked = customizer->LinkedFields();
  // Must come before the loop and before DerefColumns: both walk the list of linked fields, and
  // the derived fields must exist in the data before they can be filled.
  linked.CreateLinkedFields();
  // The dereference controller's order: the done list emptied, then every
  // linked field's pass.
  if (Ptr<ILayerVariables> vars = Query<ILayerVariables>(layer)) vars->Set_VariableValue("$System.DerefFieldsDone", Variant(""));
  TStaticSet& data = *layer->GetData();
  // Each pass covers the whole data set, so the work grows with links times rows. The list's order
  // is kept, which matters where one link's parent is a field filled by an earlier link.
  for (const auto& [name, info] : linked.List()) info->FullSynchronizeValues(data);
  // The dereference has run in full by now; a null sink just means that no rows are sent.
  if (!sink) return;
  SendFieldRows(data, DerefColumns(*layer, linked), sink, sinkContext);
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtLayerOpenDerefRows(void* project, int edition, const char* alias, const char* const* fields,
                                   const char* const* values, int whereCount, VtLayerRowSink sink, void* context,
                                   char* error, int errorSize) {
  using namespace vt;
  try {
    // A null and an empty alias are refused alike, before the layers manager is entered.
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      DerefRows(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount), sink, context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
