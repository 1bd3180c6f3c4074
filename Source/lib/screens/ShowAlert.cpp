/*
 * Falls through a chain of null checks: a missing manager, project or service leaves alerts empty,
 * and the message is then raised or boxed.
 */
#include "lib/screens/ShowAlert.h"

#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Project.h"

namespace vt {

void ShowAlert(const std::string& message, const std::string& /*title*/, int timeMs, bool raiseError) {
  Ptr<IAlertService> alerts;
  if (Ptr<TLayersManager> manager = FindLayersManager())
    if (Ptr<IProject> project = manager->Project()) {
      // The project's own service comes first; kAlertServiceId is asked for only when there is
      // none.
      alerts = project->Alerts();
      if (!alerts) alerts = project->GetServiceAs<IAlertService>(kAlertServiceId);
    }
  if (alerts) {
    alerts->ShowAlert(message, 0, timeMs);
    return;
  }
  if (raiseError) {
    LogEvent(message, llWarning);
    throw Exception(message);
  }
  ShowMessage(message);
}

}  // namespace vt
