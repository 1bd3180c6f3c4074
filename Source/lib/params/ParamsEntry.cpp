#include "lib/params/ParamsEntry.h"

#include <string>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {
namespace {

// Finalizes the collection (and with it its parameters) however the job ends.
struct TCollectionGuard {
  Ptr<IConstraintParams> collection;
  ~TCollectionGuard() {
    if (collection) collection->Finalize();
  }
};

void RunCollection(TLayersManager& manager, const std::string& name, const std::vector<std::string>& names,
                   const std::vector<std::string>& texts, const std::string& openAlias,
                   const std::function<void(const std::string&)>& line) {
  if (!FindConstraintParamsDef(name)) throw Exception("no constraint-parameter collection \"" + name + "\"");
  Ptr<ILayer> layer;
  if (!openAlias.empty()) {
    manager.CreateLayer(Variant(openAlias), 0, layer);
    if (!layer) throw Exception("no layer \"" + openAlias + "\"");
    layer->Open(CoVariables::Create(), false);
  }
  Ptr<IParamValues> bag = NewParams();
  if (layer) bag->Set_Value("Layer", Variant(layer));
  TCollectionGuard guard;
  if (!ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, guard.collection, bag.get()) || !guard.collection)
    throw Exception("the collection \"" + name + "\" could not be made");
  IConstraintParams& collection = *guard.collection;
  Ptr<IObjectCache> cache = collection.Get_PropertyValue("Кэш").AsItf<IObjectCache>();
  if (layer && cache) {
    Ptr<IList> objects = ConvertObjectCasheToList(cache.get());
    for (int i = 0; i < objects->Count(); ++i)
      if (Ptr<IParamDescription> p = objects->Get(i).AsItf<IParamDescription>())
        if (Ptr<IVariables> context = p->Get_Context()) context->SetValue("Layer", Variant(layer));
  }
  // Every name is checked before any value is set.
  std::vector<Ptr<IParamDescription>> targets;
  for (const std::string& n : names) {
    const Variant stored = cache && cache->Contains(n) ? cache->Get(n) : Variant();
    Ptr<IParamDescription> p = stored.IsInterface() ? stored.AsItf<IParamDescription>() : nullptr;
    if (!p) throw Exception("the collection \"" + name + "\" has no parameter \"" + n + "\"");
    targets.push_back(p);
  }
  for (std::size_t i = 0; i < targets.size(); ++i)
    targets[i]->Set_Value(texts[i].empty() ? Variant::Null() : Variant(texts[i]));
  Ptr<IVariables> result = collection.GetResult();
  const int count = result ? result->Count() : 0;
  for (int i = 0; i < count; ++i) line(result->NameAt(i) + " = " + EntryValueText(result->ValueAt(i)));
  line("variables: " + std::to_string(count));
  if (!layer) return;
  // The layer is read again with the result as its context, as a screen's
  // pipeline hands it over: its conditions bind the variables.
  layer->GetData()->Close();
  layer->Open(result ? result : CoVariables::Create(), false);
  TStaticSet& rows = *layer->GetData();
  std::vector<std::string> keys;
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldRole() == 1 && rows.FindField(fields->GetFieldName())) keys.push_back(fields->GetFieldName());
  line("rows: " + std::to_string(rows.RecordCount()));
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string text;
    for (const std::string& k : keys) text += (text.empty() ? "" : "; ") + k + "=" + rows.FieldByName(k)->AsString();
    line("row: " + text);
  }
}

}  // namespace
}  // namespace vt

VT_EXPORT int VtParamsCollection(void* project, int edition, const char* name, const char* const* names,
                                 const char* const* values, int count, const char* openAlias, VtLineSink sink,
                                 void* context, char* error, int errorSize) {
  using namespace vt;
  try {
    if (!name || !*name) return CopyEntryError(error, errorSize, "no collection name given");
    if (count < 0 || (count > 0 && (!names || !values))) return CopyEntryError(error, errorSize, "bad values");
    auto line = [&](const std::string& text) {
      if (sink) sink(text.c_str(), context);
    };
    WithHostLayersManager(project, edition, [&](TLayersManager& m) {
      RunCollection(m, name, EntryTexts(names, count), EntryTexts(values, count), openAlias ? openAlias : "", line);
    });
    return 0;
  } catch (const EBaseException& e) {
    return CopyEntryError(error, errorSize, e.BareMessage().empty() ? std::string(e.what()) : e.BareMessage());
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
