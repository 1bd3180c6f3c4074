#include "lib/foundation/ProjectUtils.h"

#include <string>

#include "platform/host/HostEnvironment.h"
#include "platform/text/Text.h"

namespace vt {

bool IsKelv() { return UpperCase(ProcessCommandLine()).find("QWARTA.EXE") != std::string::npos; }

}  // namespace vt
