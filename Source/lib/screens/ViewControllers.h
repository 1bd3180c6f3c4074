#pragma once
// View controllers: bind a view to a model, put a view into a composite view
// at a layout place and take it out again, finalize a view or a view kept in
// an object cache, and show a popup menu built from a list of names.
//
//   "Платформа.Представления.ПоместитьПредставление"     Представление, Подложка,
//                                                         [СвойстваРаскладки], [ИмяПредставления]
//   "Платформа.Представления.УбратьПредставление"        [Представление], Подложка
//   "Платформа.Представления.СвязатьСМоделью"            Представление, Модель, Связь
//   "Платформа.ФинализироватьПредставление"              Представление, [Объект], [Кэш, ПутьВКэше]
//   "Платформа.Представления.УдалитьПредставлениеВКэше"  Кэш (may be Null), ПутьВКэше
//   "Платформа.Представления.Меню.СоздатьИПоказатьМенюСНаборомСтрок"  СписокИмен -> Индекс
//   "Платформа.Представления.Меню.СоздатьИПоказатьМенюРасширенное"   СписокИмен,
//                                                         [НастройкаГрупп] -> Индекс
//
// A popup menu waits for the user through the dialog service: an
// interactive service shows it at the cursor; the scripted one is asked with
// the text "Меню" and the caption "Выбор пункта меню" (buttons OK and
// Cancel): OK takes the next dialog text, the path of captions of the item
// joined by "." (unknown or none left: nothing chosen); Cancel, the safe
// answer, chooses nothing (-1).

#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/itf/Controller.h"

namespace vt {

// Shows the menu and waits for a choice; the chosen item (nil when none).
TMenuItem* TrackPopupMenu(TPopupMenu& menu);

class TPlaceViewToCompositeView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TRemoveViewFromCompositeView : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TConnectViewToModel : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TFinalizeViewController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TDestroyViewInCacheController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The two menu controllers: the selected index lives from the start of one
// Perform to its end.
class TShowPopupMenuForStrings : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  void OnClickMenuItem(TMenuItem* item) { selected_ = item ? item->Tag : -1; }

 protected:
  int selected_ = -1;
};
class TShowPopupMenuEx : public TShowPopupMenuForStrings {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
