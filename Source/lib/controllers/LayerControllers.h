#pragma once
// The unit of the layer controllers: its registration routine and the table
// of the names it puts into "System.Controllers", and the shared routines
// several controllers use (versions of a layer by a source version, the
// natural-key values and the readable name of a layer's current record).
//
// The table holds every name of the unit in registration order, each with
// its class and the way it is registered: one shared instance for every
// request, or a prototype cloned per request. A row whose creator is still
// empty (its class is not built yet) registers nothing; such rows are what
// `vantor info --pending` lists.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "lib/layer/NaturalKey.h"
#include "platform/core/Variant.h"

namespace vt {

struct ILayer;
struct IList;

enum class TLayerControllerKind : std::uint8_t {
  Shared,     // one instance for every request
  Prototype,  // every request gets a fresh clone
};

// When a row is registered.
enum class TLayerControllerWhen : std::uint8_t {
  Always,
  ServerOnly,  // system type 3 only
};

using TLayerControllerCreator = Ptr<IObject> (*)();

struct TLayerControllerRow {
  const char* Name;
  const char* ClassName;
  TLayerControllerKind Kind;
  TLayerControllerCreator Create;  // nullptr: the class is still to come
  TLayerControllerWhen When;
};

// Name of the unit's row in the start-up table.
inline constexpr const char* kLayerControllersUnit = "uLayerControllers";

// The 74 rows in registration order.
const std::vector<TLayerControllerRow>& LayerControllerTable();

// Registers the rows that hold for the system type, in order: every row
// with a creator; a row without one registers nothing.
void RegisterLayerControllers(std::uint8_t systemType);

// The unit's routine: RegisterLayerControllers with the system type of the
// process.
void InitModule_uLayerControllers();

// The names the table leaves out for want of a class, in order.
std::vector<const TLayerControllerRow*> PendingLayerControllers();

// ---- Shared routines ---------------------------------------------------------

// The numbers of the data versions of layerAlias whose source assembly holds
// sourceAlias in sourceVersion, in the order of the layer's versions, as
// integer values. Raises Exception "Не задана сборка для источников в
// версии N слоя A" at the first version without a source assembly.
Ptr<IList> GetVersionListForLayer(const std::string& layerAlias, const std::string& sourceAlias, int sourceVersion);


}  // namespace vt
