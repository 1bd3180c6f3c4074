#pragma once
// The layer parameter panel "Vozadi.spLayer": fills the host's parameter
// panel (the project's IParamsCollection) with parameters made from the
// fields of a layer, attaches an event sink to each, keeps a layer selector
// whose choice refills the panel, remembers typed values across refills,
// runs script handlers when the panel is filled or cleared, and gives the
// entered values back as condition variables (the context values a layer's
// field conditions bind).
//
// The sinks hold the panel weakly: an event that reaches a sink after the
// panel's Done does nothing. Scripts named by data (handler nodes and names,
// the connection folder) run only below the project's macro root.

#include "lib/com/ProjectAutoObject.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/foundation/SpLayerItf.h"

namespace vt::vz {

inline constexpr const char* kPanelConnectFolder =
    "Ресурсы\\Макросы\\Слои\\Обработчики\\ПанельПараметров\\Подключение";

// Handler kinds of ConnectEventHandler.
enum THandlerTypeX : int { txhAddParams = 0, txhClearParams = 1 };

// Registers "Vozadi.spLayer".
void RegisterSpLayerClass();

}  // namespace vt::vz
