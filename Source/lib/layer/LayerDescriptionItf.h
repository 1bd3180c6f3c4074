#pragma once
// The layer interfaces are shared by every subsystem and live with the
// foundation's interfaces.
#include "lib/foundation/LayerDescriptionItf.h"
