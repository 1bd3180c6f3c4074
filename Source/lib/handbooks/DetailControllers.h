#pragma once
// The detail area of a document editor and the block tree of a workplace:
// detail tabs and blocks from the layer's detail fields, the current detail
// by block or by identifier, refreshing the current detail through the
// editor's level binds, putting a user interface into a detail area,
// giving a detail area room by pressing the split buttons around it, the
// detail button, the count of details, the interface blocks of a workplace
// and the name-space filter of a developer's grid. All are shared
// controllers called by name from the screen descriptions.

#include "platform/core/Interface.h"
#include "platform/itf/Controller.h"

namespace vt {

class TControl;
struct IInterface;

// Gives the detail area of a view room: when the rows of the grid
// "РедакторТаблицы"/"Грид" inside the view's control leave space, presses
// the bottom split buttons of as many horizontal split panes above it as
// fit ((H - R - 65) div 180). Raises when the view has no control face.
void OpenCollapsedItemsIfPossible(const Ptr<IInterface>& view);

// A new controller of the unit by its class name (the layer views' table
// names them); raises EClassNotSupported for another name.
Ptr<IController> NewDetailController(const char* className);

}  // namespace vt
