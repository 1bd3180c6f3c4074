#include "lib/params/ParamsEntry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseDefImpl.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LayersManagerEntry.h"
#include "lib/params/BudgetClsParams.h"
#include "lib/params/ConstraintGroupParams.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "lib/params/ModificationFields.h"
#include "lib/params/ModificationsConstraintParams.h"
#include "lib/modifications/ModificationLoaders.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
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

// The child parameter of the name among the parameters of the list and
// their children (a few levels down).
Ptr<IParamDescription> FindChildParam(const Ptr<IList>& list, const std::string& name, int depth) {
  if (!list || depth > 8) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IParamDescription> p = list->Get(i).AsItf<IParamDescription>();
    Ptr<IStringKeyMap> children = p ? p->Get_ChildParams() : nullptr;
    if (!children) continue;
    if (children->ContainsKey(name))
      if (Ptr<IParamDescription> child = children->Get(name).AsItf<IParamDescription>()) return child;
    if (Ptr<IParamDescription> deeper = FindChildParam(p->Get_ChildParamsList(), name, depth + 1)) return deeper;
  }
  return nullptr;
}

constexpr const char* kApplyAmendmentsControllerNameParamsEntry = "РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки";

// The amendments an amendment parameter chose are laid on the rows as the
// amendment controllers of a screen lay them: the live requests of the
// amendments through the register's described controller, then the
// amendment columns filled from the register.
void LayChosenAmendmentsOn(ILayer& layer, IVariables& result) {
  if (!result.Has(kModifDocumentParamName) || !result.Has(kModifListParamName)) return;
  const Variant document = result.Value(kModifDocumentParamName);
  const Variant list = result.Value(kModifListParamName);
  Ptr<IParamValues> apply = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))},
                                       {"Документ.ИД", document},
                                       {"Поправки.Список", list}});
  if (result.Has(kRequestRestrictionsParam)) apply->Set_Value(kRequestRestrictionsParam, result.Value(kRequestRestrictionsParam));
  CreateController(kApplyAmendmentsControllerNameParamsEntry)->Perform(apply.get());
  if (TStaticSet* data = layer.GetData(); data && data->Active()) data->CommitUpdates();
  if (Ptr<IVariables> context = layer.GetContextParams()) {
    context->SetValue("Документ.ИД", document);
    context->SetValue("Поправки.Список", list);
  }
  Ptr<IParamValues> columns = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(&layer)))}});
  CreateController(kAddModificationFieldsName)->Perform(columns.get());
}

constexpr const char* kSetValueParamControllerNameParamsEntry = "Платформа.ПараметрыОграничений.Параметр.УстановитьЗначение";

void RunCollection(TLayersManager& manager, const std::string& name, const std::vector<std::string>& names,
                   const std::vector<std::string>& texts, const std::string& openAlias,
                   const std::function<void(const std::string&)>& line) {
  if (!FindConstraintParamsDef(name)) throw Exception("no constraint-parameter collection \"" + name + "\"");
  Ptr<ILayer> layer;
  if (!openAlias.empty()) {
    manager.CreateLayer(Variant(openAlias), 0, layer);
    if (!layer) throw Exception("no layer \"" + openAlias + "\"");
    OpenFormed(*layer, CoVariables::Create());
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
  // The collection is initialised as a screen's init pipeline does it: the
  // parameters get their companion rows (a condition's operator, a date's
  // second date, an enumeration's checks) before values are set.
  {
    Ptr<IParamValues> init = NewParams({{"ПараметрыОграничений", Variant(guard.collection)}});
    CreateController(kInitConstraintParamsControllerName)->Perform(init.get());
  }
  // Every name is checked before any value is set; a name the cache lacks
  // may be a child of one of its parameters (a group's field row, an input
  // form's field).
  std::vector<Ptr<IParamDescription>> targets;
  for (const std::string& n : names) {
    const Variant stored = cache && cache->Contains(n) ? cache->Get(n) : Variant();
    Ptr<IParamDescription> p = stored.IsInterface() ? stored.AsItf<IParamDescription>() : nullptr;
    if (!p && cache) p = FindChildParam(ConvertObjectCasheToList(cache.get()), n, 0);
    if (!p) throw Exception("the collection \"" + name + "\" has no parameter \"" + n + "\"");
    targets.push_back(p);
  }
  // A text goes in as a screen's row types it: through the row controller,
  // which lets the parameter's own handlers answer (an amendment parameter
  // builds its children); an empty text is NULL.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (texts[i].empty()) {
      targets[i]->Set_Value(Variant::Null());
      continue;
    }
    Ptr<IParamValues> set = NewParams({{"Параметр", Variant(targets[i])},
                                       {"Текст", Variant(texts[i])},
                                       {"Объект", Variant::Null()}});
    CreateController(kSetValueParamControllerNameParamsEntry)->Perform(set.get());
  }
  Ptr<IVariables> result = collection.GetResult();
  const int count = result ? result->Count() : 0;
  for (int i = 0; i < count; ++i) line(result->NameAt(i) + " = " + EntryValueText(result->ValueAt(i)));
  line("variables: " + std::to_string(count));
  if (!layer) return;
  // The layer is read again with the result as its context, as a screen's
  // pipeline hands it over: its conditions bind the variables.
  layer->GetData()->Close();
  OpenFormed(*layer, result ? result : CoVariables::Create());
  if (result) LayChosenAmendmentsOn(*layer, *result);
  // An input form's parameter keeps the records whose detail rows match.
  if (result && result->Has(kBudgetClsFilterName)) {
    Ptr<IParamValues> filter = NewParams({{"Слой", Variant(layer)}});
    CreateController(kDoBudgetClsParamControllerName)->Perform(filter.get());
  }
  TStaticSet& rows = *layer->GetData();
  std::vector<std::string> keys;
  const std::string grouping = result && result->Has(kGroupParamName) ? EntryValueText(result->Value(kGroupParamName)) : "";
  if (!Trim(grouping).empty()) {
    // Regrouped rows show the grouping's keys and aggregated fields.
    for (const std::string& item : Split(grouping, ';')) {
      const std::size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      const std::string target = Trim(item.substr(0, eq));
      const std::vector<std::string> names =
          target == "keys" ? CommaTextToStrings(item.substr(eq + 1)) : std::vector<std::string>{target};
      for (const std::string& n : names)
        if (rows.FindField(n) && std::find(keys.begin(), keys.end(), n) == keys.end()) keys.push_back(n);
    }
  } else {
    keys = EntryKeyFields(*layer);
  }
  // Laid amendments show each row's state and its amendment, request and operation.
  if (rows.FindField(kModifFieldAmendment)) {
    for (const std::string& k : EntryKeyFields(*layer))
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    for (const char* n : {"UpdateStatus", kModifFieldAmendment, kModifFieldRequest, kModifFieldOperation})
      if (rows.FindField(n) && std::find(keys.begin(), keys.end(), n) == keys.end()) keys.push_back(n);
  }
  PrintEntryRows(rows, keys, line);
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

VT_EXPORT int VtParamsNames(void* project, int edition, VtParamsNameSink sink, void* context, char* error,
                            int errorSize) {
  using namespace vt;
  try {
    WithHostLayersManager(project, edition, [&](TLayersManager&) {
      if (!sink) return;
      if (Ptr<IObjectFactory> collections = ObjectFactory().GetFactory(kConstraintParamsFactoryName))
        for (const std::string& n : collections->GetSupportedClassNames()) sink(0, n.c_str(), context);
      if (Ptr<IObjectFactory> panels = ObjectFactory().GetFactory(kParamsConstraintFactoryName))
        for (const std::string& n : panels->GetSupportedClassNames()) sink(1, n.c_str(), context);
    });
    return 0;
  } catch (const std::exception& e) {
    return CopyEntryError(error, errorSize, e.what());
  }
}
