#pragma once
// Loading a request into a handbook: the handbook's stored records with the
// request's changes laid over them (added records appended, modified ones
// carrying their new values, deleted ones marked, every record with its
// change status, conflicts marked), for the user or, when the change layer
// carries "ТипИзменений", for the administrator (one row per change). The
// handbook's own handlers are parked on a shadow layer meanwhile.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kNciLoadRequestController = "НСИ.Заявки.ЗагрузитьИзмененияСправочника";
inline constexpr const char* kNciSendVersionController = "НСИ.Заявки.ПередатьОграничениеПоВерсии";

// In-memory columns of a handbook under a request.
inline constexpr const char* kNciAdminAccountField = "FacialAccClsAdm";
inline constexpr const char* kNciControlResultField = "ControlResult";
inline constexpr const char* kNciControlMessageField = "ControlMessage";
inline constexpr const char* kNciAutoGroupField = "_AutoGroupData";
inline constexpr const char* kNciAutoGroupCounterField = "_AutoGroupDataCounter";
inline constexpr const char* kNciChoiceField = "Выбор";

// Messages of the load.
inline constexpr const char* kNciRecordMissingMessage = "Для изменений не удалось загрузить исходную запись!";
inline constexpr const char* kNciRecordPresentMessage = "] уже присутвует указанная запись";
inline constexpr const char* kNciRecordPresentAdminMessage = "] уже присутствует указанная запись";
inline constexpr const char* kNciRecordDeletedMessage = "] указанная запись уже была удалена";

// Gives the handbook the in-memory columns the request needs (those of the
// administrator's view too when asked), keeping its rows.
void NciAddHandbookColumns(ILayer* handbook, bool administrator);

// Loads into the handbook the change records of the change layer whose
// "Алиас" is the handbook's alias and whose "НатуральныйКлючЗаголовка" is
// the caption key.
void LoadRequest(ILayer* handbook, ILayer* changes, const std::string& captionKey);

// Reads the stored detail records that a changed link field of the
// caption's record would otherwise hide.
void NCIPumpUnchangedDetail(ILayer* detail);

// Appends a copy of the source's current record to the dataset with a new
// "ID" from the handbook's generator "G_Shared"; the new record is left
// being inserted. Answers its buffer.
TRecordBuffer CopyRecord(ILayer* handbook, TStaticSet& dataSet, TStaticSet& source);
// Every required field that is Null gets the text "0" (its validation
// suspended). With flags given, a field counts as required by its flag.
void ZeroRequiredFields(TStaticSet& dataSet, const std::vector<bool>* required = nullptr);

// The shadow layer of a handbook: parks every handler of the handbook's
// dataset and fields that reacts to appends and posts (operations with the
// new-record defaults, field changes, cursor moves, pumping, record
// creation; each field's change and validation handlers and its required
// flag) and gives them back.
class TNCIDisableDatasetEvents {
 public:
  explicit TNCIDisableDatasetEvents(ILayer* handbook);
  ~TNCIDisableDatasetEvents();
  TNCIDisableDatasetEvents(const TNCIDisableDatasetEvents&) = delete;
  TNCIDisableDatasetEvents& operator=(const TNCIDisableDatasetEvents&) = delete;

  void Disable();
  // Gives everything back; nothing when not disabled.
  void Restore();
  bool Disabled() const { return disabled_; }
  // Lets the shadow layer fill the handbook's current record: the values
  // its new-record defaults give go where the record holds Null, and a
  // Null "ID" takes the next temporary identifier.
  void ProcessNewRecord();
  // The parked required flags, by field position.
  const std::vector<bool>& RequiredFlags() const { return required_; }
  Ptr<ILayer> Shadow() const { return shadow_; }

 private:
  Ptr<ILayer> handbook_;
  Ptr<ILayer> shadow_;
  TStaticSet* data_ = nullptr;
  bool disabled_ = false;
  int idRole_ = -1;
  bool idRoleSaved_ = false;
  TOperationHook operation_;
  TFieldChangeHook fieldChange_;
  TCursorMoveHook cursorMove_;
  TPumpRecordHook pump_;
  TCreateRecordHandler create_;
  std::vector<TFieldChangeHook> onChange_, onValidate_;
  std::vector<bool> required_;
};

// "НСИ.Заявки.ЗагрузитьИзмененияСправочника" {"Слой"}.
class TLoadModifedHandBook : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.Заявки.ПередатьОграничениеПоВерсии" and
// "Платформа.ПередатьОграничениеПоВерсии" {"ОписаниеПередачи"}: the
// sender's current "НомерВерсии" becomes "$Version.ВерсияДанных" of the
// destination parameters.
class TSendLayerVersionToDetailLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

Ptr<IObject> NewLoadModifedHandBook();
Ptr<IObject> NewSendLayerVersionToDetailLayer();

}  // namespace vt
