#pragma once
// Small controllers on the controls of a screen: redraw a grid, hide tool
// bar buttons by name, move a field's text between a layer and a text
// editor, and fill a check list box.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

// "Платформа.Представления.Грид.ОбновитьПредставление": requires "Таблица"
// (a grid view); every control bound to the grid's dataset redraws.
class TCoolGridRefreshView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.ОтключитьВидимостьКнопок": requires
// "Представление" (a tool bar view) and "Имена" (a comma list); the first
// button whose component name is a name's transliteration is hidden.
// Raises "Невозможно получить панель инструментов" for another view.
class TUnVisibleButtons : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.РедакторТекста.ИзменитьЗначениеВПоле":
// requires "Слой", "Текст", "ИмяПоля", "КодКлавиши"; on Enter (13) a text
// that differs from the field's is written into the current record.
class TSetTextInLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.РедакторТекста.ВывестиЗначениеПоля": requires
// "Слой", "РедакторТекста" (a memo view), "ИмяПоля"; the memo shows the
// field of the current record (nothing when the layer has no records).
class TSetMemoTextFromLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Представления.ОкноСпискаЧек.СоздатьСписокЧек": requires
// "Строки" (a comma list whose items may hold blanks) and "ОкноСпискаЧек"
// (a check list view); appends the items to its "Элементы" and sets
// "Ширина", "Высота" and "Цвет" when given.
class TCreateCheckListController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
