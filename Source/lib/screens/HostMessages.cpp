#include "lib/screens/HostMessages.h"

#include <QCoreApplication>

namespace vt {

THostMessageEvent::THostMessageEvent(int msg, std::intptr_t wParam, TControl* lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), control_(lParam ? lParam->Widget() : nullptr) {}

QEvent::Type THostMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

THostMessageEvent* THostMessageEvent::Of(QEvent* e) {
  return e && e->type() == EventType() ? static_cast<THostMessageEvent*>(e) : nullptr;
}

TControl* THostMessageEvent::Control() const { return control_ ? TControl::ExactOf(control_.data()) : nullptr; }

bool PostHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam) {
  if (!host || !host->Widget()) return false;
  QCoreApplication::postEvent(host->Widget(), new THostMessageEvent(msg, wParam, lParam));
  return true;
}

bool SendHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam) {
  if (!host || !host->Widget()) return false;
  THostMessageEvent e(msg, wParam, lParam);
  QCoreApplication::sendEvent(host->Widget(), &e);
  return true;
}

}  // namespace vt
