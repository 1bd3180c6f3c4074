/*
 * Opens a layer on the rows matching the given field values, runs its own check and reports the
 * verdict and each record's outcome to the host. The check leaves its results in the layer's data,
 * so the rows are sent after it has run. Failures come back as an error text and the answer 1.
 */
#include "lib/behaviour/CheckEntry.h"

#include <string>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

VT_EXPORT int VtLayerCheck(void* project, int edition, const char* alias, const char* const* fields,
                           const char* const* values, int whereCount, int* passed, VtLayerRowSink sink,
                           void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!alias || !*alias) return CopyEntryError(error, errorSize, "no layer alias given");
    if (whereCount < 0 || (whereCount > 0 && (!fields || !values)))
      return CopyEntryError(error, errorSize, "bad field values");
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      Ptr<ILayer> layer = OpenLayerWhere(m, alias, EntryTexts(fields, whereCount), EntryTexts(values, whereCount));
      TStaticSet& data = *layer->GetData();
      // Both result fields are demanded before the check starts, so a layer without them gives a
      // clear error instead of a verdict with nothing to show.
      for (const char* name : {"ControlResult", "ControlMessage"})
        if (!data.FindField(name))
          throw Exception(std::string("у слоя ") + alias + " нет поля " + name + ": его записи не проверить");
      const bool ok = layer->CheckData();
      // Written before any row is sent, so a caller may pass no sink and get the verdict alone. An
      // earlier failure leaves passed unset; the return code must be looked at first.
      if (passed) *passed = ok ? 1 : 0;
      if (!sink) return;
      std::vector<TField*> columns;
      for (const char* name : {"ID", "ControlResult", "ControlMessage"}) AddFieldColumn(data, columns, name);
      SendFieldRows(data, columns, sink, context);
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
