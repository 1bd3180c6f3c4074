#pragma once
// The controllers that tie a live layer to the grid, navigator and editor
// views of screens: the layer visualizer (a table editor, or the document
// editor's level view for a layer with visible details), the binding of a
// grid to the layer's dataset through the layer's grid set-up with the
// user's column filters kept in the layer's context across an unbinding,
// columns left out of copying, constants in column captions, the grid's
// filter-reset button, and the switch of a grid into the buffered edit
// mode. Each is one stateless shared instance in "System.Controllers".
//
// The table editor ("Платформа.Представления.РедакторТаблицы": a panel
// with the grid view "Грид" under the navigator view "Навигатор") and its
// bind to a layer ("…РедакторТаблицы.СвязьСоСлоем", ends "Представление"
// and "Модель": connecting binds the grid and the navigator to the layer,
// disconnecting unbinds them) are registered in "System.Views"; so is the
// bind of the document editor's level view, whose view is described with
// the screens.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

#define VT_GRID_BINDING_CONTROLLER(Name)                         \
  class Name : public TBaseObject, public virtual IController { \
   public:                                                       \
    void Perform(IParamValues* params) override;                 \
  };

VT_GRID_BINDING_CONTROLLER(TCreateLayerVisualizer)
VT_GRID_BINDING_CONTROLLER(TRemoveVisualizer)
VT_GRID_BINDING_CONTROLLER(TConnectGridToLayer)
VT_GRID_BINDING_CONTROLLER(TDisconnectGridFromLayer)
VT_GRID_BINDING_CONTROLLER(TSetNoCopyGridColumn)
VT_GRID_BINDING_CONTROLLER(TRefreshParamsInGridColumnTitles)
VT_GRID_BINDING_CONTROLLER(TButtonResetFilter)
VT_GRID_BINDING_CONTROLLER(TButtonVisibleResetFilter)
VT_GRID_BINDING_CONTROLLER(TSwitchLayerEditMode)

#undef VT_GRID_BINDING_CONTROLLER

inline constexpr const char* kTableEditorView = "Платформа.Представления.РедакторТаблицы";
inline constexpr const char* kTableEditorBind = "Платформа.Представления.РедакторТаблицы.СвязьСоСлоем";
inline constexpr const char* kLevelView = "Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня";
inline constexpr const char* kLevelBind = "Платформа.Интерфейсы.РедакторДокументов.СвязьУровняСоСлоем";

// Registers the table editor and the level view with their binds in
// "System.Views" (the controllers above are named by the layer views'
// table).
void RegisterLayerEditorViews();

}  // namespace vt
