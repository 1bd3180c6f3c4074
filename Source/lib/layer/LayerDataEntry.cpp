/*
 * Lends a layer's open dataset to a C callback together with the list of fields to show and the
 * layer's name. The exported function checks the alias, obtains the layers manager and runs
 * WithLayerData in it, which opens the layer, gathers the names and makes the call. Exceptions are
 * turned into -1 and an error text at this border.
 */
#include "lib/layer/LayerDataEntry.h"

#include <exception>
#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

int WithLayerData(TLayersManager& manager, const std::string& alias, VtLayerDataCallback callback, void* context) {
  // This local reference holds the layer during the callback. The two strings are locals as well,
  // so the host must copy whatever it needs later.
  Ptr<ILayer> layer = OpenWhere(manager, alias, {}, {});
  TStaticSet* data = layer->GetData();
  if (!data) throw Exception("у слоя " + alias + " нет данных");
  std::string shown, name = alias;
  Ptr<ILayerDescription> d = layer->GetDescription();
  if (d && !d->GetLayerName().empty()) name = d->GetLayerName();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      // A field is listed when it is not hidden, its role is not negative and the dataset has it;
      // fields A and B give "A;B".
      if (fields->GetHidden() || fields->GetFieldRole() < 0) continue;
      if (TField* f = data->FindField(fields->GetFieldName())) shown += (shown.empty() ? "" : ";") + f->FieldName();
    }
  data->First();
  // The callback starts on the first record; without a callback the answer is 0.
  return callback ? callback(data, shown.c_str(), name.c_str(), context) : 0;
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtLayerWithData(void* project, int edition, const char* alias, VtLayerDataCallback callback,
                              void* context, char* error, int errorSize) {
  using namespace vt;
  // A C++ exception must not leave through the C interface, so the work is done inside this try.
  try {
    if (!alias || !*alias) {
      CopyEntryError(error, errorSize, "no layer alias given");
      return -1;
    }
    int rc = 0;
    WithHostLayersManager(project, edition,
                          [&](TLayersManager& m) { rc = WithLayerData(m, alias, callback, context); });
    return rc;
  } catch (const EBaseException& e) {
    // The bare message is preferred; what() serves when it is empty.
    CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
    return -1;
  } catch (const std::exception& e) {
    CopyEntryError(error, errorSize, e.what());
    return -1;
  }
}
