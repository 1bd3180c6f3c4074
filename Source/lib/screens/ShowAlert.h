#pragma once
// A short message to the user that does not stop the work. The host's
// alert service of the project (the one the layers manager holds) shows it
// for the given time and the call returns at once; without such a service
// the message is raised as an error when the caller asks so (and logged as
// a warning, so that it is not lost when the caller ignores the error),
// else shown in a message box of the dialog service. The title is the
// caller's own: neither the service nor the box shows it.

#include <string>

namespace vt {

// The name under which a project may offer its host alert service.
inline constexpr const char* kAlertServiceId = "{EFAA000B-4916-4C53-B11E-8C4EC60B81A6}";

void ShowAlert(const std::string& message, const std::string& title, int timeMs, bool raiseError);

}  // namespace vt
