#pragma once
// Small controllers that screen descriptions call on a layer: open its data,
// open it only when it is not open yet, hand its dataset to a view that
// shows data (a navigator, a grid), save or cancel its changes (asking
// first), test it for emptiness, sort it and give the control picture of
// its current record.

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

// "Платформа.Слои.ПринятьИзменения": requires "Слой"; saves the layer
// (its caption too).
class TLayerApplyUpdates : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.ОтменитьИзменения": requires "Слой"; cancels the layer's
// changes (its caption's too).
class TLayerCancelUpdates : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.Грид.ОбработкаДействияГрида": requires "Действие" and
// "Слой"; action 0 (save) writes "Обработано" = true and saves the layer;
// other actions are left to the grid.
class TGridKeyMissionForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.ЗапросНаСохранениеИзменений": requires "Слой" and
// "ЕстьИзменения"; with changes asks "Сообщение" (default "Сохранить
// изменения?") with Yes, No and Cancel, saves on Yes and writes "Отмена"
// = whether the answer was Cancel.
class TSaveLayerInQuestion : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.ПроверитьСлойНаПустоту": requires "Слой"; writes
// "СлойПустой" and "СлойНеПустой" (empty: the dataset is closed or at both
// its beginning and its end).
class TLayerIsEmpty : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.СортироватьДанные": requires "Слой" and "Индекс" (index
// field names, "-" before a name sorts it descending). "DocStateRef" and
// "-DocStateRef" sort by the state's name ("DocStateRefName") when the
// dataset has it; the bag then holds the name actually used.
class TSortDataInLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.Грид.ПолучениеИндексаКартинкиКонтроля": requires
// "Слой"; the control result of the current record as the picture "Индекс"
// and its "Хинт" (results 1 to 4; nothing for others).
class TGetImageIndexForControlRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
