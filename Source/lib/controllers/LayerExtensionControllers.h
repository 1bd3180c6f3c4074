#pragma once
// "Платформа.ДескрипторыБлоков.ПрименитьРасширенияКСлою"
// (TApplyExtensionsToLayerController): the extensions of installed blocks
// laid onto the in-memory rows of an opened system layer ("Слой"), so that
// whoever reads the layer sees the extended metadata; nothing is written to
// the database (the rows the controller changes are accepted as unchanged).
// The customized entity manager connects it to every layer it makes.
//   - a layer listed in "…РасширенияСистемныхДанныхСправочник": its
//     system-data extensions (CustomizeLayerDescription_Extensions, mode -1);
//   - "Платформа.Слои.ОписанияСлоев" / "Платформа.Слои.ОписанияПолей": the
//     descriptions of extended layers (a layer extension, or a component
//     extension that touches the description-edit controllers) as the
//     layers manager builds them with their extensions;
//   - the handler, aspect and property connections of components: the
//     connections the component extensions add (opened under a component's
//     caption: that component's; opened by themselves: every component's),
//     then distinct priorities within each connection group (FixPriorities)
//     and the dereferences of the layer.
// "ОтметитьИзменения" (optional, false) marks the changed rows with 1 in
// "Extensions_RecordModified". The extension layers it reads are cached in
// the shared instance until Refresh.

#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kComponentExtensionsAlias = "Платформа.ДескрипторыБлоков.РасширенияКомпонентов";
inline constexpr const char* kLayerCreateErrorPrefix = "Ошибка при создании слоя: ";
// The name GetComponentName answers for connections under a block descriptor.
inline constexpr const char* kNoAliasComponentName = "[NO-ALIAS]";

class TApplyExtensionsToLayerController : public TBaseObject,
                                          public virtual IController,
                                          public virtual IRefreshable {
 public:
  void Perform(IParamValues* params) override;
  // Drops the cached layers; the next Perform opens them again.
  void Refresh() override;

 private:
  // Drops the cache when another layers manager runs, and has the
  // manager's refresh drop it.
  void Bind();
  void GetExtensions();
  Ptr<ILayer> Connections(bool fieldControllers);
  bool HasExtension(const std::string& alias, bool fieldControllers);
  void ProcessLayers(ILayer& layer, bool mark);
  void ProcessLayerFields(ILayer& layer, bool mark);
  void ProcessConnections(ILayer& layer, bool mark, const std::string& detailName);
  bool GetComponentExtensions(ILayer& layer, bool mark, const std::string& detailName, const std::string& alias,
                              const std::string& keyField, const std::string& nameField);

  Ptr<ILayer> descriptions_, componentExtensions_, layerExtensions_, layerConnections_, fieldConnections_;
  bool layerExtensionsLooked_ = false;
  const void* owner_ = nullptr;
};

// The component a connections layer belongs to, read from its caption's
// current record by the caption's alias; "[NO-ALIAS]" under a block
// descriptor, empty without caption or for another caption.
std::string GetComponentName(ILayer& layer);

// Makes the priorities (field priorityField) distinct within each group of
// the layer's rows (groupKeys, comma-separated): of the rows sharing a
// priority in a group, every one after the first goes above the group's
// highest priority, one step each. When any moved, the natural keys of the
// layer's records are computed again
// ("Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя"). Answers how many
// rows moved.
int FixPriorities(const std::string& priorityField, const std::string& groupKeys, ILayer& layer);

}  // namespace vt
