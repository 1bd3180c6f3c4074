/*
 * Passes host messages, together with the screen the form holds, to the shared screen-message
 * handler; other events go to the base form.
 */
#include "lib/handbooks/LayerModalForm.h"

#include "lib/screens/HostMessages.h"
#include "platform/core/Log.h"

namespace vt {

bool TLayerModalForm::event(QEvent* e) {
  if (THostMessageEvent* m = THostMessageEvent::Of(e)) {
    // No error may leave the event loop: it is logged.
    try {
      HandleScreenHostMessage(m->Msg, m->WParam, m->Control(), ui_.get());
    } catch (const std::exception& ex) {
      LogEvent(std::string("TLayerModalForm: ") + ex.what(), llWarning);
    }
    // The message counts as handled even when its handler threw.
    return true;
  }
  return TCustomForm::event(e);
}

void RegisterLayerModalForm() {
  ControlClasses::RegisterIfAbsent("TLayerModalForm", [] { return static_cast<TControl*>(new TLayerModalForm()); });
}

}  // namespace vt
