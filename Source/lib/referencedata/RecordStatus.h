#pragma once
// A handbook edited under a request: each edit written into the loaded
// request at once (the change record and its field rows exist before the
// save), the caption chain told that a detail changed, the grid's row and
// cell colours, the old value in a cell's hint, the filter by kind of
// change, and the view and link of a detail level.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerStub;
struct IParamValues;
class TStaticSet;
class TCoolGrid;
class TColumn;
class TField;
struct TCellDrawInfo;
struct TRecordDrawInfo;

// Registered names of this unit's controllers.
inline constexpr const char* kNciUpdateStatusesController = "НСИ.Заявки.ОбновитьСтатусыЗаписей";
inline constexpr const char* kNciRecordColoursController = "НСИ.Заявки.ОпределитьЦветаЗаписей";
inline constexpr const char* kNciFilterRecordsController = "НСИ.Заявки.ФильтрацияЗаписей";
inline constexpr const char* kNciSelectViewController = "НСИ.Заявки.ВыбратьСвязьДляДетализации";
inline constexpr const char* kNciAdminSelectViewController = "НСИ.Заявки.Администратор.ВыбратьСвязьДляДетализации";

// Filter options of a request (entries of "ОпцииФильтрации").
inline constexpr const char* kNciShowDeletedOption = "ПоказыватьУдаленные";
inline constexpr const char* kNciShowModifiedOption = "ПоказыватьИзмененные";
inline constexpr const char* kNciShowAddedOption = "ПоказыватьДобавленные";
inline constexpr const char* kNciShowUnchangedOption = "ПоказыватьНеИзмененные";

// Colours (0x00BBGGRR).
constexpr int NciRgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
inline constexpr int kNciYellow = NciRgb(239, 238, 158);
inline constexpr int kNciSalmon = NciRgb(244, 170, 136);
inline constexpr int kNciGreen = NciRgb(127, 235, 137);
inline constexpr int kNciRed = NciRgb(255, 64, 64);
inline constexpr int kNciAqua = NciRgb(158, 239, 232);
// How much a cell that may not be edited in a changed row is darkened.
inline constexpr int kNciDarkenAmount = 60;
// The hint's head and the width its old value is wrapped at.
inline constexpr const char* kNciOldValueHint = "Старое значение: \r\n";
inline constexpr int kNciHintWrapWidth = 100;

// Each of the blue, green and red components c moves by amount × c / 255
// (up when lighten, else down), clamped to 0..255 and rounded to the
// nearest integer, halves to the even neighbour.
int ChangeColor(int color, bool lighten, double amount);

// The row colour of a record by its status in the dataset (usUnmodified
// ... usDeleted), its "UpdateStatus" and its count of changed detail
// records; -1 leaves the row's colour as it is.
int NciRecordColor(int dataSetStatus, int updateStatus, int detailCount);

// The filter text of the options (nil: no filter, empty text):
// "(1=UpdateStatus)or(...)" over the codes shown, 4 and 6 always.
std::string NciFilterText(IParamValues* options);
// Sets the dataset's filter from the options (off without options).
void UpdateFilterRecords(IParamValues* options, TStaticSet& dataSet);

// Propagates "UpdateStatus" 4 (details changed) up the caption chain, and
// takes it back when no record of the level is changed any more.
void UpdateCaptionLayer(ILayer* layer);

// "НСИ.Заявки.ОбновитьСтатусыЗаписей" {"Слой"}: writes the edited fields of
// the handbook's current record into the loaded request.
class TUpdateRecordStatusController : public TBaseObject, public virtual IController {
 public:
  explicit TUpdateRecordStatusController(IInterface* owner = nullptr) : owner_(owner) {}
  void Perform(IParamValues* params) override;

 private:
  IInterface* owner_;
};

// "НСИ.Заявки.ОпределитьЦветаЗаписей" {"Грид", "Слой", "БоковыеКартинки",
// "Кэш"}: one instance per grid; installs the row colour, the cell colours
// and the cell hints of a handbook under a request.
class TUpdateStyleForRecordStatusController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The grid callbacks (public for the grid's handlers).
  void CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info);
  void CheckCellHintInfo(TColumn* column, std::string& hint);
  void DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info);

 protected:
  void DoFinalize() override;

 private:
  bool NCICellDrawInfo(TColumn* column, TCellDrawInfo& info, int remembered);
  void StdLayerCellDrawInfo(TColumn* column, TCellDrawInfo& info);
  // Positions the change layer on the change record of the drawn row.
  bool FindChange(TStaticSet& data);
  Ptr<ILayer> Handbook() const;
  Ptr<ILayer> Changes() const;

  Ptr<ILayerStub> changesStub_;
  Ptr<ILayerStub> handbookStub_;
  TStaticSet* changesData_ = nullptr;
  std::string alias_;
  std::string captionKey_;
  int headerState_ = 1;
  std::string keyField_, contextField_, statusField_, countField_;
  bool hintSaved_ = false;
  std::function<void(TColumn*, std::string&)> earlierHint_;
};

// "НСИ.Заявки.ФильтрацияЗаписей" {"Слой"}.
class TUpdateFilterRecords : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.Заявки.ВыбратьСвязьДляДетализации" and the administrator's
// "НСИ.Заявки.Администратор.ВыбратьСвязьДляДетализации" {"Модель"}:
// answer "ИмяПредставления" and "ИмяСвязи".
class TSelectLayerView : public TBaseObject, public virtual IController {
 public:
  explicit TSelectLayerView(bool administrator = false) : administrator_(administrator) {}
  void Perform(IParamValues* params) override;

 private:
  bool administrator_;
};

class TAdministrationSelectLayerView : public TSelectLayerView {
 public:
  TAdministrationSelectLayerView() : TSelectLayerView(true) {}
};

// Creators of the registration table.
Ptr<IObject> NewUpdateRecordStatusController();
Ptr<IObject> NewUpdateStyleForRecordStatusController();
Ptr<IObject> NewUpdateFilterRecords();
Ptr<IObject> NewSelectLayerView();
Ptr<IObject> NewAdministrationSelectLayerView();

}  // namespace vt
