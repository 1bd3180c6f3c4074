/*
 * Carries messages between the controls of a screen and its host window as one Qt event type of
 * its own. PostHostMessage and SendHostMessage wrap the arguments in a THostMessageEvent for the
 * host's widget, where Of recognises it again. HandleScreenHostMessage then turns the unpacked
 * values into a tab change or a run of the properties controller.
 */
#include "lib/screens/HostMessages.h"

#include <QCoreApplication>

#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "lib/screens/ViewSysKeyEvent.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Controller.h"

namespace vt {

THostMessageEvent::THostMessageEvent(int msg, std::intptr_t wParam, TControl* lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), control_(lParam ? lParam->Widget() : nullptr) {}

QEvent::Type THostMessageEvent::EventType() {
  // The static makes registration happen once, so sender and receiver compare the same number.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

THostMessageEvent* THostMessageEvent::Of(QEvent* e) {
  return e && e->type() == EventType() ? static_cast<THostMessageEvent*>(e) : nullptr;
}

TControl* THostMessageEvent::Control() const { return control_ ? TControl::ExactOf(control_.data()) : nullptr; }

bool PostHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam) {
  if (!host || !host->Widget()) return false;
  // Qt's queue owns a posted event and deletes it, hence the new.
  QCoreApplication::postEvent(host->Widget(), new THostMessageEvent(msg, wParam, lParam));
  return true;
}

bool SendHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam) {
  if (!host || !host->Widget()) return false;
  // sendEvent takes no ownership and returns after delivery, so the stack is enough.
  THostMessageEvent e(msg, wParam, lParam);
  QCoreApplication::sendEvent(host->Widget(), &e);
  return true;
}

void HandleScreenHostMessage(int msg, std::intptr_t wParam, TControl* lParam, IUserInterface* screen) {
  if (msg == kMsgChangeTab) {
    KeyEvent_ChangeTab(lParam, static_cast<int>(wParam));
  } else if (msg == kMsgShowProperties) {
    if (!screen) return;
    Ptr<TLayersManager> m = FindLayersManager();
    if (!m || !m->GetUserOption(uoInterfaceProperties).AsBool()) return;
    auto bag = Make<TParamValues>();
    bag->Set_Value("Объект", Variant(Ptr<IUserInterface>(screen)));
    CreateController("Платформа.Интерфейсы.ПоказатьСвойстваОбъекта")->Perform(bag.get());
  }
}

}  // namespace vt
