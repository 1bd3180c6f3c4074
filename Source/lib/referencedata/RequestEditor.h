#pragma once
// The handbook edited inside a request (the header's detail "Редактор"):
// the preparation hook that turns a plain handbook into the request's
// editor, the bookkeeping controllers that keep the editor's tree
// consistent (counts of changed detail records up the owner chain, owner
// keys and natural keys of new records, requested deletions kept after a
// save), the undo of what a request says about a record, and the two locks
// of the editor's lock schema (a natural key that exists outside the
// request, every action once the request is decided).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LockItf.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerStub;
struct ILayerDescription;
struct IVariables;
struct IUpdateQuery;
struct IParamValues;
class TStaticSet;
class TCoolGrid;
class TMenuItem;
class TPopupMenu;
class TField;

// ---- Names ----------------------------------------------------------------------------

inline constexpr const char* kNciPrepareEditorController = "НСИ.Заявки.ИнициализироватьИнтерфейсПользователя";
inline constexpr const char* kNciSystemFieldsController = "НСИ.Заявки.ЗаполнитьСистемныеПоля";
inline constexpr const char* kNciUndoMenuController = "НСИ.Заявки.ДобавитьПунктМенюИКнопкуОтменыДляДетализации";
inline constexpr const char* kNciUndoController = "НСИ.Заявки.ОтменитьИзмененияТекущейЗаписи";
inline constexpr const char* kNciSideImageController = "НСИ.Заявки.ПолучитьИндексКартинки";
inline constexpr const char* kNciDisableFuidController = "НСИ.Заявки.ОтключитьФильтрациюFUID";
inline constexpr const char* kNciUserRightController = "НСИ.Заявки.ПередатьОграничениеПоПравам";
inline constexpr const char* kNciFacialAccController = "НСИ.Заявки.ПередатьОграничениеПоЛицевомуСчету";
inline constexpr const char* kNciDestroyInCacheController = "НСИ.Заявки.УничтожитьОбъектВКэше";

inline constexpr const char* kNciEmptyLockSchema = "Платформа.Блокировки.Стандартные.ПустаяСхемаБлокировок";
inline constexpr const char* kNciUnlockAll = "Платформа.Блокировки.Стандартные.РазблокироватьВсеПоляИДействия";
inline constexpr const char* kNciUnlockInsertDelete = "Платформа.Блокировки.Стандартные.РазблокироватьВставкуУдаление";
inline constexpr const char* kNciLockSchemaNameField = "ИмяСхемыБлокировок";
inline constexpr const char* kNciLockAllActions = "ЗаблокироватьВсеДействияНСИ";
inline constexpr const char* kNciUnlockNoteLock = "РазблокироватьПолеПримечание";
inline constexpr const char* kNciNaturalKeyLock = "БлокировкаИзмененияНатуральныхКлючейДокумента";
inline constexpr const char* kNciLockPrefix = "Lock";
inline constexpr const char* kNciStatePrefix = "State";
inline constexpr int kNciLockOrder = 2147483647;

// In-memory columns of the editor beyond those of the load.
inline constexpr const char* kNciLockStatusPrimaryField = "LockStatusPrimary";
inline constexpr const char* kNciRequestNoteLabel = "Примечание автора заявки";
inline constexpr const char* kNciRequestAdminNoteLabel = "Резолюция";
inline constexpr const char* kNciContextLabel = "Контекст";

// The decision dates of a request header.
inline constexpr const char* kNciAcceptDateField = "AcceptDate";
inline constexpr const char* kNciRejectDateField = "RejectDate";

// Menu items of the undo.
inline constexpr const char* kNciUndoItem = "Отменить изменения в заявке";
inline constexpr const char* kNciUndoCascadeItem = "Отменить изменения в заявке каскадно";

// Events switched off while a record is rolled back.
inline constexpr const char* kNciRollBackSilencedEvents =
    "ВыборЗаписиИзСправочника, ПроверкаЗначенияВПоле, ИзменениеЗначенияВПоле";

inline constexpr const char* kNciNoUserServiceMessage = kNoUserAndGroupsManagerMessage;
inline constexpr const char* kNciNoBindMessage = "Не могу получить объект связи для детализации";
inline constexpr const char* kNciNoLayerMessage = "Слой не задан. Укажите слой на панели параметров";

// ---- The preparation hook ----------------------------------------------------------------

// The settings layer of controlled handbooks, opened once per context and
// kept there under its alias.
Ptr<ILayer> GetNCIConfigLayer(IVariables* context);
// The lock schema the settings give the handbook ("ИмяСхемыБлокировок"),
// the empty standard schema without a record or a name.
std::string GetLockSchemaNameForLayer(const std::string& alias, IVariables* context);
// True when the schema holds a lock of the lock info's name.
bool FindLock(ILockSchema* schema, ILockInfo* lock);
// Removes from the layer's delegate of the event every controller equal to
// the given one (same object, or same class for a shared instance made by
// name) or a caller wrapping such a controller.
void DisconnectControllerFromLayer(ILayer* layer, const std::string& eventName, const Ptr<IController>& controller);

// "НСИ.Заявки.ИнициализироватьИнтерфейсПользователя" (mode 0) on
// "СозданиеДетализации"; mode 1 instances serve the prepared details.
class TBeforeOpenLayerHandBookController : public TBaseObject, public virtual IController {
 public:
  explicit TBeforeOpenLayerHandBookController(int mode = 0) : mode_(mode) {}
  void Perform(IParamValues* params) override;
  int Mode() const { return mode_; }

 private:
  void EditorSetUp(IParamValues* params, ILayer* detail);
  void CommonSetUp(ILayer* detail);
  int mode_;
};

// ---- Bookkeeping -----------------------------------------------------------------------------

// Changed records of a layer (any update state but unmodified, a non-zero
// "UpdateStatus" or count of changed detail records), deleted ones counted.
int GetLayerDetailMof(ILayer* layer);
// Recounts the owner record's changed detail records and tells the owner's
// owner when the count passes from 0 to above 0 or back to 0.
void UpdateCaption(ILayer* layer);
void UpdateCaptionForDetail(ILayer* layer, int delta);
// Recounts the change records of the layer's change layer from the leaves
// up; a change record kept only for its details goes once none is left.
void UpdateforCaptionModifedDetails(ILayer* layer);

class TCalcModifedRecordForCaption : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TSkipLayerUpdateStatusController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TAddCalcToPipeLineController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TNCIOnNewRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TNCIPostNewRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IUpdateQuery> query_;
  TField* keyField_ = nullptr;
};
class TSetUpdateStatusForLayerRecord : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// On the editor's "ДоСохраненияИзменений": the change layer's leftovers of
// a failed save go back.
class TCancelHistoryLayerUpdatesAfterError : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// Context value of the editor while SaveRequest runs.
inline constexpr const char* kNciSavingRequestVar = "НСИ.Заявки.СохранениеЗаявки";
class TUpdateSystemFieldController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TSendLayerUserRightToDetailLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TSendLayerFacialCLSToDetailLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TNCIDisableFUIDFilter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetSideImageRecordIndex : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TNCIDestroyObjectInCacheController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.Заявки.ОбновитьТекущуюДеталь" {"Связь", "Параметры"}: reads the
// current level of the document editor again and filters it by kind of
// change.
class TNCIRefreshCurrentDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// "НСИ.Заявки.ПроставитьКонтекстЗаголовкаИВерсию" {"Слой", "Версия",
// "КонтекстЗаголовка"}: fills the version and the owner context of change
// records (and their field rows) written before they had them.
class TNCIUpdate20140909 : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The save of a request: the editor's commit writes its change records,
// then the header is saved with them and their field rows.
void SaveRequest(ILayer& header, ILayer& editor);

// ---- Undo ----------------------------------------------------------------------------------

// Takes back the change records of the layer's records (all of them, or the
// current one; with cascade the changed records of its details too).
void CancelDetailUpdates(ILayer* layer, bool allRecords, bool cascade);
// Takes back the change record of the layer's current record.
void RollBackRecord(ILayer* layer);

// "НСИ.Заявки.ОтменитьИзмененияТекущейЗаписи". Made by the menu controller
// over a layer's stub and grid; made by name it takes its layer (weakly)
// and its grid from "Слой" and "Грид" of its parameters.
class TLayerDiscardUpdates : public TBaseObject, public virtual IController {
 public:
  TLayerDiscardUpdates() = default;
  TLayerDiscardUpdates(Ptr<ILayerStub> stub, std::uint8_t cascade, TCoolGrid* grid)
      : stub_(std::move(stub)), cascade_(cascade), grid_(grid) {}
  void Perform(IParamValues* params) override;
  std::uint8_t Cascade() const { return cascade_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayerStub> stub_;
  std::uint8_t cascade_ = 0;
  TCoolGrid* grid_ = nullptr;
};

// "НСИ.Заявки.ДобавитьПунктМенюИКнопкуОтменыДляДетализации" {"Грид",
// "Слой", "Представление"}.
class TCreatePopupMenuItemAndButtonForDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  void OnClick(TMenuItem* item);
  // Ctrl+Shift with key 90 or 122: the plain undo of the selected rows.
  void OnKeyUp(int key, bool ctrl, bool shift);
  void OnBookmark();
  TMenuItem* PlainItem() const { return plainItem_; }
  TMenuItem* CascadeItem() const { return cascadeItem_; }

 protected:
  void DoFinalize() override;

 private:
  void RunOverSelection(bool cascade);
  Ptr<TLayerDiscardUpdates> plain_, cascading_;
  TCoolGrid* grid_ = nullptr;
  TMenuItem* plainItem_ = nullptr;
  TMenuItem* cascadeItem_ = nullptr;
  std::shared_ptr<TPopupMenu> menuHolder_;
  std::uint8_t cascadeRequested_ = 0;
};

// ---- Locks ---------------------------------------------------------------------------------

// Field entries of the natural-key lock: the key names of the description
// (and the fields linked to a key of type 13 or with a handler), then the
// same for each detail under "field." (a layer nested in itself is visited
// once per pair of class name and field name).
void AddLocksByDescr(ILayerDescription* description, const std::string& prefix, ILockInfo& lock);

class TAddLockForNCINaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TCreateLockForNCINaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// The natural key of a record outside the request stays as it is.
class TForNCIRecordsLockController : public TBaseObject, public virtual ILockController, public virtual IController {
 public:
  bool IsBlocked(ILayer* layer);
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  void Perform(IParamValues* params) override;
};
// Every action is locked once the request carries "AcceptDate" or
// "RejectDate".
class TNCILockRecordsForAcceptedRequest : public TBaseObject,
                                          public virtual ILockController,
                                          public virtual IController {
 public:
  bool IsBlocked(ILayer* layer);
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  void Perform(IParamValues* params) override;
};

// Creators of the registration table.
Ptr<IObject> NewBeforeOpenLayerHandBookController();
Ptr<IObject> NewGetSideImageRecordIndex();
Ptr<IObject> NewSendLayerUserRightToDetailLayer();
Ptr<IObject> NewSendLayerFacialCLSToDetailLayer();
Ptr<IObject> NewCreatePopupMenuItemAndButtonForDetail();
Ptr<IObject> NewNCIDestroyObjectInCacheController();
Ptr<IObject> NewNCIDisableFUIDFilter();
Ptr<IObject> NewUpdateSystemFieldController();
Ptr<IObject> NewLayerDiscardUpdates();
Ptr<IObject> NewNCIRefreshCurrentDetail();
Ptr<IObject> NewNCIUpdate20140909();

// The names of a layer's detail fields (types 14 and 19).
std::vector<std::string> RequestDetailFieldNames(ILayer* layer);

}  // namespace vt
