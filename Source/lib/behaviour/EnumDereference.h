#pragma once
// Enumeration names in data (the dereference objects: lib/layer/EnumDereference.h).
// The controller "Платформа.Слои.ФормированиеДанных.РазыменоватьПеречисленияВДанныхСлоя"
// hands the host a copy of a layer's rows with names in place of the codes.

#include <memory>
#include <vector>

#include "lib/layer/EnumDereference.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kEnumDereferenceControllerName =
    "Платформа.Слои.ФормированиеДанных.РазыменоватьПеречисленияВДанныхСлоя";
// Size of the text fields that receive the names.
inline constexpr int kEnumNamesFieldSize = 8192;

// Requires "Слой" (a layer or its adapter). "Результат": the host's dataset
// adapter over a copy of the layer's rows in which every enumeration field
// of the layer's description is a text of the names (the adapter owns the
// copy), or over the layer's own dataset when the layer has no enumeration
// field.
class TLayerEnumDereferenceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The copy's fields and the dereference list (the copy is closed on
  // return; Perform opens it). Raises after freeing what it built.
  static std::unique_ptr<TEnumList> Init(ILayer& layer, TStaticSet& copy);
};

// Registers the controller under its name (the first of uLayerHelpers).
void RegisterEnumDereferenceController();

}  // namespace vt
