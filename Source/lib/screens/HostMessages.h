#pragma once
// Window messages between the controls of a screen and the window that
// hosts it, carried as events of the host's control. A posted message runs
// after the current event handler has returned; a sent one runs at once.
// The control a message names travels as a guarded reference: a control
// freed before a posted message arrives reaches the handler as nil.
//
//   PostHostMessage(host, kMsgChangeTab, -1, grid);
//   // in the host control's event():
//   if (auto* m = THostMessageEvent::Of(e)) { ... m->Msg, m->WParam, m->Control() ... }

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/controls/Controls.h"

namespace vt {

struct IUserInterface;

inline constexpr int WM_USER = 1024;
// Change the detail tab: wParam the offset, lParam the grid.
inline constexpr int kMsgChangeTab = WM_USER + 1;
// Show the properties of the hosted screen: both parameters 0.
inline constexpr int kMsgShowProperties = WM_USER + 2;

class THostMessageEvent : public QEvent {
 public:
  THostMessageEvent(int msg, std::intptr_t wParam, TControl* lParam);
  static QEvent::Type EventType();
  // The message of an event; nil for other events.
  static THostMessageEvent* Of(QEvent* e);
  // The control of lParam (nil when none or when it is gone).
  TControl* Control() const;
  int Msg;
  std::intptr_t WParam;

 private:
  QPointer<QWidget> control_;
};

// Posts the message to the host's control; false (nothing posted) without
// a host.
bool PostHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam);
// Sends the message; false without a host.
bool SendHostMessage(TControl* host, int msg, std::intptr_t wParam, TControl* lParam);

// What a screen host does with a message: kMsgChangeTab moves the detail
// tab of the grid by the offset (KeyEvent_ChangeTab); kMsgShowProperties,
// when a screen is hosted and the user option "InterfaceProperties" is on,
// runs "Платформа.Интерфейсы.ПоказатьСвойстваОбъекта" with "Объект" = the
// screen. Other messages do nothing.
void HandleScreenHostMessage(int msg, std::intptr_t wParam, TControl* lParam, IUserInterface* screen);

}  // namespace vt
