#pragma once
// Picture columns of a layer grid: a text field of the layer holds a
// picture name, the column shows that picture of a picture collection, and
// its button opens a menu of all the collection's pictures; choosing one
// writes its name into the field and posts the record.

#include <memory>
#include <string>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TColumn;
class TCoolGrid;
class TPictureResource;
class TPopupMenu;
class TMenuItem;

// The handler of one picture column, owned by its column.
class TColumnHandler {
 public:
  TColumnHandler(std::string pictureField, Ptr<ILayer> layer, TPictureResource* pictures);
  // The collection's index of the name in the current record's field (-1
  // when the collection has none).
  int GetImageIndex(TColumn* column);
  // The menu of the collection's pictures, popped up at the mouse cursor.
  void EditButtonClick(TColumn* column);
  // One item per picture in the collection's order (caption its name,
  // image index its position, tag 0); item i starts a new menu column when
  // i + 2 is a multiple of 40. Nothing without a collection.
  void CreatePicMenu(TPopupMenu& menu, TPictureResource* pictures);
  // Writes the item's caption into the field of the current record and posts it.
  void SelectPicture(TMenuItem* item);
  TPopupMenu* LastMenu() const { return menu_.get(); }

 private:
  std::string pictureField_;
  Ptr<ILayer> layer_;
  TPictureResource* pictures_;
  std::unique_ptr<TPopupMenu> menu_;
};

// "Платформа.Слои.Грид.ДобавитьКолонкуСКартинкой": "Модель" (the layer),
// "Грид" (the grid as an object value), "ПолеСНазваниемКартинки",
// "ПутьККартинкам" (the collection's registry path), "Позиция", "Ширина".
class TAddPictureColumnController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Состояния.ПодключитьКонтроллерНаСозданиеДетализации": "Слой",
// "ПолеСНазваниемКартинки", "ПутьККартинкам", "Позиция", "Ширина",
// "ОжидаемыйАлиасДетализации". When the layer's alias is the expected one
// (letter case counts), every later grid set-up of the layer
// ("ПослеНастройкиГрида") adds the picture column to the grid set up.
class TConnectPicturesCreationOnAfterCustomizeGridController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The column of a grid's picture column handler (nil when the column has none).
TColumnHandler* PictureColumnHandler(TColumn* column);

void InitModule_uPictureColumns();

}  // namespace vt
