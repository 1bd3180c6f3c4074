#pragma once
// The operations panel of the amendment balancing table: the operations of
// the current basis in a grid (cgOperations) with the tool buttons to move
// an operation up or down, delete, show, hide and recalculate operations,
// and under a splitter the grid of the operation's properties
// (cgOpersProperties, 200 high, bound by the table's controllers through
// the properties link).
//
// Set_OpersList gives it the operations layer: its dataset is indexed by
// "НомерОперации"; on first use the grid link (a bind made from the link
// description "Платформа.Представления.Грид.СвязьСоСлоем", "Модель" the
// layer, "Представление" the grid's view) binds cgOperations to it, with
// only the columns of FldVisibleList when that list is not empty; every
// time the panel's own dataset ssOperations is reloaded from it through
// the mapping "ID=Ид,Name=Комментарий,Show=Показать_Скрыть,
// Type=ТипОперации,OrderNumber=Номер".
//
// Every row gets two record pictures: its subtype's (the picture named by
// "КартинкаИмя" of the subtype handbook behind the linked field
// "ПодТипОперацииПоправки", from the collection "ТестовыеКартинки"
// appended after the form's own two) and its shown flag (0 hidden, 1
// shown). The name cell's hint tells the operation's name, author and
// creation and, when it changed later, the last change.
//
// Without the link description the form is not made: EBaseException
// "Не удалось найти связь Платформа.Представления.Грид.СвязьСоСлоем".

#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/controls/StdCtrls.h"
#include "platform/itf/ObjectsBind.h"

namespace vt {

class TColumn;
class TCoolGrid;
class TCoolGridView;
class TStaticSet;

inline constexpr const char* kOperationsMapping =
    "ID=Ид,Name=Комментарий,Show=Показать_Скрыть,Type=ТипОперации,OrderNumber=Номер";
inline constexpr const char* kGridLayerBindName = "Платформа.Представления.Грид.СвязьСоСлоем";
inline constexpr const char* kOperationPicturesPath = "%root%\\Ресурсы\\Наборы картинок\\ТестовыеКартинки";
// The form's own record pictures: a hidden and a shown operation.
inline constexpr int kOperationFormRecordPictures = 2;

class TTruncTableOperationForm : public TPanel {
 public:
  TTruncTableOperationForm();
  ~TTruncTableOperationForm() override;
  const char* ClassName() const override { return "TTruncTableOperationForm"; }

  void Set_OpersList(const Ptr<ILayer>& layer);
  const Ptr<ILayer>& OpersList() const { return opersList_; }
  // The fields whose columns the grid keeps (all when empty); read when
  // the grid is bound, that is once.
  std::vector<std::string> FldVisibleList;
  TStaticSet* Operations() const { return ssOperations_.get(); }

  // The record picture of an operation subtype: the index of its picture
  // in the collection moved past the form's own pictures; -1 for a code
  // the handbook does not know (or a picture the collection lacks).
  int GetImageIndexByOperSubType(const Variant& code);
  // The hint of the current record's name cell.
  std::string NameHint();
  // Does nothing: the view tells the table to recalculate.
  void Recalculate() {}

  // The grid link (bound at the first Set_OpersList) and the properties
  // link (left to the table's controllers).
  const Ptr<IObjectsBind>& GridLink() const { return gridLink_; }
  const Ptr<IObjectsBind>& PropertiesLink() const { return propertiesLink_; }
  TCoolGridView* GridView() const { return gridView_.get(); }
  TCoolGridView* PropertiesView() const { return propertiesView_.get(); }
  TImageList* OperListImages() const { return ilOperList_.get(); }
  TImageList* RecImages() const { return ilRecImages_.get(); }
  // How many pictures the collection gave (0 without it).
  int CollectionPictures() const { return collectionCount_; }

  TPanel* panelOperations;
  TToolBar* tbOperList;
  TToolButton *btnUpOper, *btnDownOper, *btnDelOper, *btnShowOpers, *btnHideOpers, *btnRecalcOper;
  TCoolGrid* cgOperations;
  TSplitter* Splitter1;
  TCoolGrid* cgOpersProperties;

 private:
  void FormCreate();
  void UpdateUI();
  void PrepareGrid();
  // Swaps the order number of the current operation with its neighbour's
  // (-1 the one above, +1 the one below).
  void MoveOperation(int direction);
  Ptr<ILayer> opersList_;
  Ptr<TCoolGridView> gridView_, propertiesView_;
  Ptr<IObjectsBind> gridLink_, propertiesLink_;
  Ptr<TStaticSet> ssOperations_;
  std::unique_ptr<TImageList> ilOperList_, ilRecImages_;
  // The collection's pictures by name (its order).
  std::vector<std::string> collectionNames_;
  int collectionCount_ = 0;
};

}  // namespace vt
