#pragma once
// Named controllers that act on the control views of screens: keep, load
// and reset the user's grid state (ControlState.h), detach a grid or a
// navigator from its data, count a grid's records, ask a grid's
// modify-query handler, light or put out a grid tool button's pending mark,
// put a text into a status-bar panel, clear trees, add or light a tab,
// press a tool button and give a tool bar its pictures. Each is one shared
// instance in "System.Controllers"; none keeps state between calls.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TControl;

#define VT_VIEW_CONTROLLER(Name)                                 \
  class Name : public TBaseObject, public virtual IController { \
   public:                                                       \
    void Perform(IParamValues* params) override;                 \
  };

// "Грид", "Слой", "ВеткаРеестра"; optional "ДополнительнаяВеткаРеестра"
// and (save only) "Контекст" with "МаппингКолонок".
VT_VIEW_CONTROLLER(TCoolGridSaveState)
VT_VIEW_CONTROLLER(TCoolGridLoadState)
VT_VIEW_CONTROLLER(TCoolGridResetState)

VT_VIEW_CONTROLLER(TDisconnectGridFromData)
VT_VIEW_CONTROLLER(TGetGridRecordCount)
VT_VIEW_CONTROLLER(TGridCheckModifyStatus)
VT_VIEW_CONTROLLER(TCrystalTurnOn)
VT_VIEW_CONTROLLER(TCrystalTurnOff)
VT_VIEW_CONTROLLER(TDisconnectNavigatorFromData)
// The text reaches the panel whole: the "index=text" item is quoted as
// the status bar's comma text needs.
VT_VIEW_CONTROLLER(TSetTextToStatusPanel)
VT_VIEW_CONTROLLER(TClearBlockTree)
VT_VIEW_CONTROLLER(TClearTreeView)
VT_VIEW_CONTROLLER(TAddTabInTabControl)
VT_VIEW_CONTROLLER(THighLightItemTabControl)
VT_VIEW_CONTROLLER(TToolButtonClick)
VT_VIEW_CONTROLLER(TLoadToolBarImagesController)

#undef VT_VIEW_CONTROLLER

// Walks up to the topmost parent of the control: nil when that is a form;
// otherwise it is put on "FictiveForm" and returned (the caller takes it
// off again).
TControl* FixParent(TControl* control);

}  // namespace vt
