/*
 * Answers the object factory's two questions: which class to create for a name, and what to apply
 * to the object once made. Both answers come from two maps that build() fills on demand from
 * descriptor entities and that stay cached until Refresh. Building the maps can itself create
 * objects through the factory, so building_ makes such nested calls pass through unreplaced and
 * uncustomized.
 */
#include "lib/layer/ComponentReplacement.h"

#include <algorithm>

#include "lib/foundation/ControllerConnections.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/db/QueryManager.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Clears the flag on every exit from build(), exceptions included; a flag left set would turn off
// replacement and customization for good.
struct BuildGuard {
  explicit BuildGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BuildGuard() { flag_ = false; }
  bool& flag_;
};

// Maps are read only from a bound store; before that they stay unbuilt.
bool StoreBound(Ptr<TLayersManager>& manager) {
  manager = FindLayersManager();
  return manager && manager->GetQueryManager() && SystemLayersEntityManager();
}

}  // namespace

// Builds one of the two maps and caches it. A nested call or an unbound store gets a fresh empty
// map that is not cached, so a later call tries again. When the store is bound but the layer is
// absent, the empty map is cached until Refresh.
Ptr<IStringKeyMap> TComponentReplacementAndCustomization::build(const char* alias, bool replacements) {
  Ptr<TLayersManager> manager;
  if (building_ || !StoreBound(manager)) return Ptr<IStringKeyMap>(Make<TStringKeyMap>());
  BuildGuard guard(building_);
  Ptr<IStringKeyMap> map;
  if (manager->LayerExists(alias)) {
    Ptr<ILayerEntityListEx> list = SystemLayersEntityManager()->GetEntities(alias);
    Ptr<IList> filtered = FilterByPropValues(list.get());
    map = replacements ? CreateIMapOfReplacementDefImpl(filtered.get()) : CreateIMapOfComponentSettings(filtered.get());
  } else {
    map = Ptr<IStringKeyMap>(Make<TStringKeyMap>());
  }
  (replacements ? replacements_ : customizations_) = map;
  return map;
}

Ptr<IStringKeyMap> TComponentReplacementAndCustomization::GetReplacementInfo() {
  return replacements_ ? replacements_ : build(kComponentReplacementDefAlias, true);
}

Ptr<IStringKeyMap> TComponentReplacementAndCustomization::GetCustomizationInfo() {
  return customizations_ ? customizations_ : build(kComponentExtensionDefAlias, false);
}

// Follows replacements from name until a name has no entry. With A replaced by B and B by A, the
// chain grows to A, B, A and the exception text ends in "A -> B -> A"; a name replaced by itself
// raises too.
std::string TComponentReplacementAndCustomization::GetReplacementFor(const std::string& name, bool& useOldConnections) {
  Ptr<IStringKeyMap> map = GetReplacementInfo();
  std::string current = name;
  std::vector<std::string> chain{name};
  for (;;) {
    if (!map->ContainsKey(current)) return current;
    Ptr<IComponentReplacementInfo> info = map->Get(current).AsItf<IComponentReplacementInfo>();
    if (!info) return current;
    const std::string next = info->Get_ReplacingComponent();
    const bool seen = std::any_of(chain.begin(), chain.end(), [&](const std::string& n) { return SameText(n, next); });
    chain.push_back(next);
    if (seen) {
      std::string text;
      for (std::size_t i = 0; i < chain.size(); ++i) text += (i ? " -> " : "") + chain[i];
      throw Exception("Замены компонентов образуют цикл: " + text);
    }
    // Each step overwrites the flag, so the last replacement in the chain decides. With no
    // replacement it is left untouched, so callers must initialize it.
    useOldConnections = info->Get_UseOldConnections();
    current = next;
  }
}

void TComponentReplacementAndCustomization::CustomizeObject(const std::string& name, const Ptr<IInterface>& object) {
  Ptr<IStringKeyMap> map = GetCustomizationInfo();
  if (!map->ContainsKey(name)) return;
  Ptr<IList> list = map->Get(name).AsItf<IList>();
  try {
    for (int i = 0; list && i < list->Count(); ++i) {
      Ptr<IEventedObjectDef> def = list->Get(i).AsItf<IEventedObjectDef>();
      if (!def) continue;
      Ptr<IComponentExtensionDef> ext = Query<IComponentExtensionDef>(def);
      // A definition that is not a component extension serves as its own settings.
      Ptr<IEventedObjectDef> settings = ext ? ext->Get_TypeSettings() : def;
      // Settings go on before this definition's controllers run, so the controllers see the
      // component already configured.
      CustomizeComponent(nullptr, object, settings.get());
      Ptr<IComponentInitDef> init = Query<IComponentInitDef>(def);
      Ptr<IList> controllers = init ? init->GetInitContollersDef() : nullptr;
      for (int k = 0; controllers && k < controllers->Count(); ++k) {
        auto c = controllers->Get(k).AsItf<IControllerConnectionDef>();
        if (!c) continue;
        auto caller = Make<TStdControllerCaller>(nullptr, CreateController(c->Get_ControllerName()));
        Ptr<IList> mapping = c->Get_ParamsMapping();
        if (mapping) caller->AddParamsMapping(mapping.get());
        if (!Trim(c->Get_Condition()).empty()) caller->AddCondition(c->Get_Condition());
        Ptr<IParamValues> bag = NewParams({{"Компонент", object ? Variant(object) : Variant()}});
        caller->Perform(bag.get());
      }
    }
  } catch (const std::exception& e) {
    // Adds the component name to the error. Steps already applied to the object are not undone.
    throw Exception("Ошибка при кастомизации компонента " + name + "\r\n" + e.what());
  }
}

void TComponentReplacementAndCustomization::CustomizeObjectEx(const std::string& replacedName,
                                                              const std::string& replacingName,
                                                              bool customizeReplaced, const Ptr<IInterface>& object) {
  // Equal names customize once, whatever the flag says; otherwise the extensions would be applied
  // twice.
  if (replacedName == replacingName) return CustomizeObject(replacedName, object);
  if (customizeReplaced) CustomizeObject(replacedName, object);
  CustomizeObject(replacingName, object);
}

void TComponentReplacementAndCustomization::Refresh() {
  replacements_ = nullptr;
  customizations_ = nullptr;
}

std::string TComponentReplacementAndCustomization::ReplaceClassName(const std::string& className) {
  if (building_) return className;
  bool useOld = false;
  return GetReplacementFor(className, useOld);
}

void TComponentReplacementAndCustomization::Customize(const std::string& className, IInterface* obj, IParamValues*) {
  if (building_ || !obj) return;
  bool useOld = false;
  // For a chain A to B to C, only C's extensions and, if the last step keeps old connections, A's
  // are applied; B's are skipped.
  const std::string finalName = GetReplacementFor(className, useOld);
  CustomizeObjectEx(className, finalName, useOld, Ptr<IInterface>(obj));
}

// ---------------------------------------------------------------------------

void InstallComponentCustomization(TLayersManager&) {
  // The manager argument is unused because build() looks up the current manager itself, so
  // installing reads no maps.
  ObjectFactory().SetCustomization(Make<TComponentReplacementAndCustomization>());
}

}  // namespace vt
