#pragma once
// Small controllers that screen descriptions call on a layer: open its data,
// open it only when it is not open yet, and hand its dataset to a view that
// shows data (a navigator, a grid).

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

// "Платформа.Слои.ОткрытьДанные": requires "Слой"; opens the layer with
// "Параметры" (a host named-values object) when given and not Null, else
// with none, computing its calculated fields after loading.
class TOpenLayerData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.ОткрытьДанныеЕслиНеОткрыты": as TOpenLayerData, only
// when the layer's dataset is not open.
class TOpenLayerDataIfNotActive : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.Навигатор.ПривязкаДанныхКСлою": requires
// "Навигатор" (a view with the property "Dataset") and "Слой"; the view's
// "Dataset" becomes the layer's dataset.
class TConnectNavigatorToLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers the three in "System.Controllers".
void RegisterLayerDataControllers();

}  // namespace vt
