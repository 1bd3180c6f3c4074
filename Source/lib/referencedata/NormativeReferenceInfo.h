#pragma once
// Change requests of controlled handbooks: the request layers and the
// handbook fields the subsystem reads and writes, their codes, the context
// names through which its controllers pass objects, the identity of one
// request, the process-wide state of the unit and its registration table.
//
// A handbook listed in "НСИ.Настройки.ПереченьСправочников" is not edited in
// place: a user's edits become one request header, one change record per
// changed handbook record and one field row per changed field.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;

// ---- Layers --------------------------------------------------------------------

inline constexpr const char* kNciSettingsLayer = "НСИ.Настройки.ПереченьСправочников";
inline constexpr const char* kNciHeaderLayer = "НСИ.Заявки.Заголовок";
inline constexpr const char* kNciChangesLayer = "НСИ.Заявки.Изменения";
inline constexpr const char* kNciFieldRowsLayer = "НСИ.Заявки.Изменения.Поля";
// Details: the header's change records, a change record's field rows, the
// handbook under the request.
inline constexpr const char* kNciChangesDetail = "Изменения";
inline constexpr const char* kNciFieldRowsDetail = "Детализация";
inline constexpr const char* kNciEditorDetail = "Редактор";

// ---- Fields of the request layers ----------------------------------------------

inline constexpr const char* kNciLayerAliasField = "АлиасСлоя";
inline constexpr const char* kNciRequestNumberField = "НомерЗаявки";
inline constexpr const char* kNciFacialAccField = "FacialAccCls";
inline constexpr const char* kNciVersionNumberField = "НомерВерсии";
inline constexpr const char* kNciAliasField = "Алиас";
inline constexpr const char* kNciNaturalKeyField = "НатуральныйКлюч";
inline constexpr const char* kNciCaptionKeyField = "НатуральныйКлючЗаголовка";
inline constexpr const char* kNciCaptionAliasField = "АлиасЗаголовка";
inline constexpr const char* kNciCaptionContextField = "КонтекстЗаголовка";
inline constexpr const char* kNciStatusField = "СтатусИД";
inline constexpr const char* kNciDecisionField = "Состояние";
inline constexpr const char* kNciDetailCountField = "КоличествоИзмененныхЗаписейДетали";
inline constexpr const char* kNciAuthorNoteField = "ПримечаниеАвтора";
inline constexpr const char* kNciAdminNoteField = "ПримечаниеАдминистратора";
inline constexpr const char* kNciFieldNameField = "ИмяПоля";
inline constexpr const char* kNciValueField = "Значение";
inline constexpr const char* kNciOldValueField = "СтароеЗначение";
inline constexpr const char* kNciChangeKindField = "ТипИзменений";
inline constexpr const char* kNciCaptionIdField = "IDзаголовка";
// Administrator's note of a change record made for an owner record.
inline constexpr const char* kNciGeneratedRecordNote = "generated record";

// ---- Handbook system fields ------------------------------------------------------

inline constexpr const char* kNciRecordKeyField = "NaturalKey";
inline constexpr const char* kNciRecordCaptionKeyField = "CaptionNaturalKey";
inline constexpr const char* kNciRecordContextField = "$NSI_CaptionContext";
inline constexpr const char* kNciUpdateStatusField = "UpdateStatus";
inline constexpr const char* kNciRequestNoteField = "_ПримечаниеКЗаявке";
inline constexpr const char* kNciRequestAdminNoteField = "_ПримечаниеАдминистратораКЗаявке";
inline constexpr const char* kNciLayerVersionField = "LayerVersion";
// Size of the in-memory context columns.
inline constexpr int kNciContextFieldSize = 2048;

// ---- Codes -----------------------------------------------------------------------

// "СтатусИД" of a change record and of a field row.
enum TNciChangeStatus : int {
  ncsUnchanged = 0,  // kept for its details' changes
  ncsDeleted = 1,
  ncsModified = 2,
  ncsAdded = 3,
};
// "UpdateStatus" of a handbook record.
enum TNciUpdateStatus : int {
  nusUnchanged = 0,
  nusDeleted = 1,
  nusModified = 2,
  nusAdded = 3,
  nusDetailsChanged = 4,
  nusTreatedUnchanged = 5,
  nusNotFound = 6,
};
// "Состояние": the administrator's decision, and the mark of a record whose
// changes the user cancelled.
inline constexpr int kNciDecisionAccepted = 1;
inline constexpr int kNciDecisionRejected = 0;
inline constexpr int kNciDecisionCancelled = 7;

// ---- Context names -----------------------------------------------------------------

inline constexpr const char* kNciHistoryVar = "ИсторияИзменений";
inline constexpr const char* kNciSourceCopyVar = "КопияИсходныхДанных";
inline constexpr const char* kNciLoadingVar = "ЗагрузкаИзменений.ЗаблокироватьОбновлениеЗаголовка";
inline constexpr const char* kNciFilterOptionsVar = "ОпцииФильтрации";
inline constexpr const char* kNciSidePicturesVar = "БоковыеКартинки";
inline constexpr const char* kNciHeaderStateVar = "СостояниеЗаголовка";
inline constexpr const char* kNciContextFieldsVar = "$NSIParam.ContextFields";
inline constexpr const char* kNciNoPostFilterVar = "$Filter.ОтключитьПостфильтрацию";

// ---- The identity of one request -------------------------------------------------------

struct INCIRequestID : virtual IInterface {
  virtual int GetRequestNumber() = 0;
  // -1 stands for Null.
  virtual int GetFacialAccCls() = 0;
  // The SQL tail for the column "FacialAccCls": " is NULL" for -1, else
  // "=" and the decimal value. For display and logs: the reading of
  // requests binds the values instead (NciRequestData.h).
  virtual std::string Get_FacialAccSQLCondition() = 0;
};

class TNCIRequestID : public TBaseObject, public virtual INCIRequestID {
 public:
  // A Null (or empty) account gives -1; any other value its integer.
  TNCIRequestID(const Variant& facialAccCls, int requestNumber);
  int GetRequestNumber() override { return number_; }
  int GetFacialAccCls() override { return facialAcc_; }
  std::string Get_FacialAccSQLCondition() override;

 private:
  std::int32_t facialAcc_;
  std::int32_t number_;
};

// ---- Process-wide state of the unit ------------------------------------------------------
// Touched on the calling thread only; FreeGlobalVars puts them back.

// The identifier of a record appended while loading a request without one:
// -1, -2, ... for the life of the process.
std::int32_t NciTakeTemporaryRecordID();
// Set once the subsystem had to add "КонтекстЗаголовка" to an in-memory
// change layer; from then on change records match by natural key alone.
bool NciRequestContextFieldAdded();
void NciSetRequestContextFieldAdded();
// True while the unchanged rows of a detail handbook are read.
bool NciPumpingUnchangedDetail();
void NciSetPumpingUnchangedDetail(bool value);

// ---- Registration -------------------------------------------------------------------------

inline constexpr const char* kNormativeReferenceUnit = "uNormativeReferenceInfo";

enum class TNciRowKind : std::uint8_t {
  Instance,     // one shared instance in "System.Controllers"
  Class,        // every creation by name gives a new instance
  NamedObject,  // a named object of the object factory
};

using TNciRowCreator = Ptr<IObject> (*)();

struct TNciRegistrationRow {
  const char* Name;
  const char* ClassName;
  TNciRowKind Kind;
  TNciRowCreator Create;  // nullptr: the class is still to come
};

// The 37 rows in registration order.
const std::vector<TNciRegistrationRow>& NormativeReferenceTable();
// The unit's routine: registers every row with a creator, in order; rows of
// the same class get instances of their own.
void InitModule_uNormativeReferenceInfo();
// The rows without a creator, in order.
std::vector<const TNciRegistrationRow*> PendingNormativeReferenceRows();

// Sets a field of the record being edited, a read-only one (the system
// columns of the request layers) too; nothing without the field.
void SetNciField(TStaticSet& data, const char* name, const Variant& value);

}  // namespace vt
