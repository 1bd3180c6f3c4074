#pragma once
// The state controllers: what layer descriptions, screen descriptions and
// object binds call to give layers their workflow behaviour. Begin states
// of new records and of records without a state, the Boolean echo, the
// field check of a jump command, the binds that put the jump control, the
// rights and the history on every jump of a scheme, a controller connected
// to a jump or an action by name, the locks that hang on jumps, the jump
// history with its rows joined to the document layers, and the stale-data
// check before a save.
//
// Rights on jumps: the protected objects "Переход" (a jump of a scheme)
// and "ПереходПоСлою" (a jump of a scheme for one document layer), each
// with its right provider filed with "RightSystemInfoManager" when the
// unit starts. Rows for a jump in one layer, when any exist, replace the
// rights on the jump in general.

#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/StateItf.h"
#include "lib/workflow/RightSystemInfo.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

namespace states {
inline constexpr const char* kNewRecord = "Платформа.Состояния.СозданиеДокумента";
inline constexpr const char* kAddCheckDocStateRef = "Платформа.Состояния.ДобавитьПроверкуПоляСостоянияДокумента";
inline constexpr const char* kReturnBoolValue = "Платформа.Состояния.ВернутьБулевоЗначение";
inline constexpr const char* kHardCheckByField = "Платформа.Состояния.ПроверкаНаПереходПоПолю";
inline constexpr const char* kCheckRVersion = "Платформа.Слои.ПроверитьАктуальностьИзмененныхДанных";
inline constexpr const char* kSetStartStateIfNeeded = "Платформа.Состояния.ЗадатьНачальноеСостояниеЕслиНеЗадано";
inline constexpr const char* kAddLocksMetaData = "Платформа.Состояния.ДобавитьБлокировкиКСхеме";
inline constexpr const char* kConnectRightControllers = "Платформа.Состояния.Права.ПодключитьОбработчики";
inline constexpr const char* kCheckRightByJump = "Платформа.Состояния.Права.Обработчик";
inline constexpr const char* kAddLockOnJump = "Платформа.Состояния.ДобавитьБлокировкуНаПереход";
inline constexpr const char* kAddIncident = "Платформа.Состояния.ПодключитьВедениеИсторииПереходов";
inline constexpr const char* kIncident = "Платформа.Состояния.ЗаписатьИсториюПереходов";
inline constexpr const char* kIncidentPumpRecord = "Платформа.Состояния.ИсторияПереходовНаЗакачкуЗаписей";
inline constexpr const char* kConnectControllerToWorkflow = "Платформа.Состояния.ДобавитьКонтроллерКСхеме";

inline constexpr const char* kCheckJumpBindDef = "Платформа.Состояния.Аспекты.КонтрольНаПереходыВнутренний";
inline constexpr const char* kRightBindDef = "Платформа.Состояния.Права.АспектНаПереходыВнутренний";
inline constexpr const char* kIncidentBindDef = "Платформа.Состояния.Аспекты.ЗаписьИстории";

inline constexpr const char* kHistoryLayer = "Платформа.Состояния.ИсторияПереходов";
inline constexpr const char* kJumpRightsUserLayer = "Платформа.Права.ПраваПользователейНаПереходы";
inline constexpr const char* kJumpRightsGroupLayer = "Платформа.Права.ПраваГруппНаПереходы";
inline constexpr const char* kJumpInLayerRightsUserLayer = "Платформа.Права.ПраваПользователейНаПереходыДляСлоев";
inline constexpr const char* kJumpInLayerRightsGroupLayer = "Платформа.Права.ПраваГруппНаПереходыДляСлоев";
inline constexpr const char* kJumpObjectType = "Переход";
inline constexpr const char* kJumpInLayerObjectType = "ПереходПоСлою";
inline constexpr const char* kAllowedRight = "Разрешено";

inline constexpr const char* kUnlockDocStateRef = "UnlockDocStateRef";
inline constexpr const char* kUnlockInsertIfLayerEmpty = "UnlockInsertIfLayerEmpty";
inline constexpr int kStandardUnlockOrder = 1050;
// The name under which "Кэш" keeps the lock schema that got the locks of
// the jumps for a class (the class's alias follows).
inline constexpr const char* kJumpLocksMark = "JumpLocks.";

inline constexpr const char* kStaleDataMessage =
    "Одна или более записей были изменены с другого рабочего места. Необходимо обновить страницу";
// How many record identifiers one statement of the stale-data check names.
inline constexpr int kRVersionIdsPerStatement = 500;
}  // namespace states

// ---------------------------------------------------------------------------
// Set-up and small checks.

class TNewRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetStartStateIfNeeded : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TReturnBoolValueController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Значение поля F должно быть V а есть A" for each document whose field
// differs (letter case ignored unless "СУчетомРегистра"; null reads "").
class THardCheckByFieldEquStr : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAddCheckDocStateRefController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectControllerToWorkflow : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---------------------------------------------------------------------------
// Stale-data check.

class TCheckRVersionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The "ID = n or ..." lists of the modified records of a dataset, at most
// perStatement identifiers each (one list for a short walk; none when no
// record is modified). Each ends with one blank, as the check's statement
// has it.
std::vector<std::string> ModifiedIdLists(TStaticSet& data, int perStatement = states::kRVersionIdsPerStatement);
// The statement of the check for one list.
std::string RVersionStatement(const std::string& table, const std::string& list);

// ---------------------------------------------------------------------------
// Rights on jumps.

class TJumpRightSystemInfoProvider : public TCommonRightSystemInfoProvider {
 public:
  TJumpRightSystemInfoProvider();
  Ptr<IStringKeyMap> GetPrimaryKey(const Variant& object) override;
  Ptr<IList> GetObjectIds() override;
  std::string GetObjectType() override { return states::kJumpObjectType; }
  // Whether the scheme's metadata has jump records; right rows are not read.
  bool Supports(const Variant& object) override;
};

class TJumpInLayerRightSystemInfoProvider : public TCommonRightSystemInfoProvider {
 public:
  TJumpInLayerRightSystemInfoProvider();
  Ptr<IStringKeyMap> GetPrimaryKey(const Variant& object) override;
  Ptr<IList> GetObjectIds() override;
  std::string GetObjectType() override { return states::kJumpInLayerObjectType; }
};

class TCheckRightByJump : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectRightControllers : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// ---------------------------------------------------------------------------
// Locks on jumps.

// In force while the main layer's current document stands in the jump's
// start state; an empty main layer answers as a new document of the class
// would (fixed when the condition is made).
class TCheckBlocked : public TBaseObject, public virtual IController, public virtual ILockController {
 public:
  TCheckBlocked(Ptr<IStateWorkflow> scheme, const std::string& docClass, Ptr<IJump> jump);
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  void Perform(IParamValues* params) override;
  bool EmptyLayerAnswer() const { return emptyLayerAnswer_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IStateWorkflow> scheme_;
  Ptr<IJump> jump_;
  bool emptyLayerAnswer_ = false;
};

class TAddLocksMetaData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 private:
  void addLocksForJump(ILockSchema& schema, const Ptr<IStateWorkflow>& scheme, const std::string& layerAlias,
                       IList* records, const Ptr<IJump>& jump);
  void addCustomLocks(IParamValues* params, const Ptr<IJump>& jump);
};

class TAddLockOnJumpController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Whether a jump lock is added: for the lock records of the metadata
// (records true) or for "ДобавитьБлокировкуНаПереход".
bool JumpLockAdded(int disposition, bool available, bool records);

// ---------------------------------------------------------------------------
// Jump history.

class TAddIncidentController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TIncidentController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TIncidentPumpRecordController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The history button of a document layer: shows the rows of its current
// document.
class TShowIncidentsClickController : public TBaseObject, public virtual IController {
 public:
  explicit TShowIncidentsClickController(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  void Perform(IParamValues* params) override;
  Ptr<ILayer> HistoryLayer() const { return history_; }

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> layer_;
  Ptr<ILayer> history_;
};

// Appends one history row and joins the history layer to the document
// layer (its context's "JoinedLayers"). An empty natural key is read from
// the document layer's current record.
void InsertIncidentRecord(const std::string& schemeName, const std::string& startStateName,
                          const std::string& finalStateName, const std::string& login, ILayer& historyLayer,
                          ILayer& documentLayer, int version, const std::string& signatureText,
                          std::string naturalKey);

// ---------------------------------------------------------------------------

// The set-up a document layer gets on a road that jumps its records: the
// rights on the scheme's jumps for the layer and the jump history, kept
// in cache (an IObjectCache).
void SetUpSchemeForLayer(const Ptr<IStateWorkflow>& scheme, const std::string& alias, const Ptr<IInterface>& cache);

void InitModule_uStateControllers();

}  // namespace vt
