/*
 * Ties the names under which the handbook request controllers are looked up to the functions that
 * create them, and keeps the small process-wide state they share. A static initializer hands
 * InitModule_uNormativeReferenceInfo to the module registry; when run, it walks the table and
 * registers each row according to its kind. Rows without a creator are skipped there and reported
 * through PendingNormativeReferenceRows instead. The temporary record counter and two flags live
 * in one struct that a global reset replaces as a whole. The request identity and the field setter
 * stand apart from this state.
 */
#include "lib/referencedata/NormativeReferenceInfo.h"

#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"

#include <limits>

#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/referencedata/EventedParamValues.h"
#include "lib/referencedata/HistoryInPlace.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/RecordStatus.h"
#include "lib/referencedata/RequestAdministrator.h"
#include "lib/referencedata/RequestEditor.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"

namespace vt {

// ---- TNCIRequestID --------------------------------------------------------------------

namespace {

// Reads 64 bits first and checks the range before narrowing, so 3000000000 throws instead of
// wrapping to a negative account. Null maps to -1, which Get_FacialAccSQLCondition turns back into
// a NULL test.
std::int32_t accountOf(const Variant& value) {
  if (value.IsClear()) return -1;
  const long long v = value.AsInt64();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw EIllegalArgumentException("TNCIRequestID", "Create", "лицевой счет вне диапазона: " + std::to_string(v));
  return static_cast<std::int32_t>(v);
}

}  // namespace

TNCIRequestID::TNCIRequestID(const Variant& facialAccCls, int requestNumber)
    : facialAcc_(accountOf(facialAccCls)), number_(requestNumber) {}

std::string TNCIRequestID::Get_FacialAccSQLCondition() {
  // The tail starts with its own space or equals sign, so it can follow a column name directly:
  // account 42 gives "=42", a Null account gives " is NULL".
  if (facialAcc_ == -1) return " is NULL";
  return "=" + std::to_string(facialAcc_);
}

// ---- State of the unit ----------------------------------------------------------------------

namespace {

// The member initializers are also the values after a reset, because the reset assigns a freshly
// built struct. A new flag needs only its initializer to be covered.
struct TNciUnitState {
  std::int32_t nextTemporaryRecordID = -1;
  bool requestContextFieldAdded = false;
  bool pumpingUnchangedDetail = false;
};

TNciUnitState& unitState() {
  // A function-local static is built on first use, so static initializers of other units may call
  // in before this unit's own have run.
  static TNciUnitState state;
  return state;
}

// The constant exists only for its initializer: the comma expression registers the reset during
// static initialization and then yields true.
const bool kNciStateReset = (RegisterGlobalReset([] { unitState() = TNciUnitState{}; }), true);

}  // namespace

// Returns the counter before stepping it down: the first call gives -1, the second -2. Identifiers
// are distinct until the 32-bit minimum is reached, after which that value is returned again on
// each call. A global reset starts again from -1.
std::int32_t NciTakeTemporaryRecordID() {
  TNciUnitState& s = unitState();
  const std::int32_t id = s.nextTemporaryRecordID;
  // The counter stops at the lowest value rather than wrap to a positive one.
  if (s.nextTemporaryRecordID > std::numeric_limits<std::int32_t>::min()) --s.nextTemporaryRecordID;
  return id;
}

bool NciRequestContextFieldAdded() { return unitState().requestContextFieldAdded; }
void NciSetRequestContextFieldAdded() { unitState().requestContextFieldAdded = true; }
bool NciPumpingUnchangedDetail() { return unitState().pumpingUnchangedDetail; }
// Nothing here switches the flag back by itself, so the reading that sets it has to clear it on
// every way out.
void NciSetPumpingUnchangedDetail(bool value) { unitState().pumpingUnchangedDetail = value; }

// ---- Registration ---------------------------------------------------------------------------

const std::vector<TNciRegistrationRow>& NormativeReferenceTable() {
  using K = TNciRowKind;
  // Built once and never changed afterwards, so pointers to its rows stay valid;
  // PendingNormativeReferenceRows relies on this. Two names may share one creator, as the version
  // restriction does under its request and platform names.
  static const std::vector<TNciRegistrationRow> rows = {
      {"НСИ.Заявки.ПередатьОграничениеПоВерсии", "TSendLayerVersionToDetailLayer", K::Instance, &NewSendLayerVersionToDetailLayer},
      {"Платформа.ПередатьОграничениеПоВерсии", "TSendLayerVersionToDetailLayer", K::Instance, &NewSendLayerVersionToDetailLayer},
      {"НСИ.Заявки.ПередатьОграничениеПоЛицевомуСчету", "TSendLayerFacialCLSToDetailLayer", K::Instance, &NewSendLayerFacialCLSToDetailLayer},
      {"Платформа.ПередатьОграничениеПоЛицевомуСчету", "TSendLayerFacialCLSToDetailLayer", K::Instance, &NewSendLayerFacialCLSToDetailLayer},
      {"НСИ.Заявки.ОбновитьСтатусыЗаписей", "TUpdateRecordStatusController", K::Instance, &NewUpdateRecordStatusController},
      {"НСИ.Заявки.ЗагрузитьИзмененияСправочника", "TLoadModifedHandBook", K::Instance, &NewLoadModifedHandBook},
      {"НСИ.Заявки.ИнициализироватьИнтерфейсПользователя", "TBeforeOpenLayerHandBookController", K::Instance,
       &NewBeforeOpenLayerHandBookController},
      {"НСИ.Заявки.ПолучитьИндексКартинки", "TGetSideImageRecordIndex", K::Instance, &NewGetSideImageRecordIndex},
      {"НСИ.Заявки.ПередатьОграничениеПоПравам", "TSendLayerUserRightToDetailLayer", K::Instance, &NewSendLayerUserRightToDetailLayer},
      {"Платформа.ПередатьОграничениеПоПравам", "TSendLayerUserRightToDetailLayer", K::Instance, &NewSendLayerUserRightToDetailLayer},
      {"НСИ.Заявки.ДобавитьПунктМенюИКнопкуОтменыДляДетализации", "TCreatePopupMenuItemAndButtonForDetail", K::Class,
       &NewCreatePopupMenuItemAndButtonForDetail},
      {"НСИ.Заявки.УничтожитьОбъектВКэше", "TNCIDestroyObjectInCacheController", K::Instance, &NewNCIDestroyObjectInCacheController},
      {"НСИ.Заявки.ОтключитьФильтрациюFUID", "TNCIDisableFUIDFilter", K::Instance, &NewNCIDisableFUIDFilter},
      {"НСИ.Заявки.ЗаполнитьСистемныеПоля", "TUpdateSystemFieldController", K::Instance, &NewUpdateSystemFieldController},
      {"НСИ.Заявки.ВыбратьСвязьДляДетализации", "TSelectLayerView", K::Instance, &NewSelectLayerView},
      {"НСИ.Заявки.Администратор.ВыбратьСвязьДляДетализации", "TAdministrationSelectLayerView", K::Instance, &NewAdministrationSelectLayerView},
      {"НСИ.Заявки.Администратор.ПринятьЗаявки", "TApplayRequests", K::Instance, &NewApplayRequests},
      {"НСИ.Заявки.Администратор.ОпределитьВыделенныеЗаявки", "TRequestBuilder", K::Instance, &NewRequestBuilder},
      {"НСИ.Заявки.Администратор.НастроитьИнтерфейс", "TConnectLayerToView", K::Class, &NewConnectLayerToView},
      {"НСИ.Заявки.Администратор.СформироватьДеревоИзменений", "TBuidLayerWithModifedLayers", K::Instance, &NewBuidLayerWithModifedLayers},
      {"НСИ.Заявки.ОпределитьЦветаЗаписей", "TUpdateStyleForRecordStatusController", K::Class, &NewUpdateStyleForRecordStatusController},
      {"НСИ.Заявки.ФильтрацияЗаписей", "TUpdateFilterRecords", K::Instance, &NewUpdateFilterRecords},
      {"НСИ.Заявки.ОбновитьТекущуюДеталь", "TNCIRefreshCurrentDetail", K::Instance, &NewNCIRefreshCurrentDetail},
      {"НСИ.Заявки.КоллекцияПараметровССобытиями", "TEventedParamValues", K::NamedObject, &NewEventedParamValues},
      {"НСИ.Заявки.ОтменитьИзмененияТекущейЗаписи", "TLayerDiscardUpdates", K::Class, &NewLayerDiscardUpdates},
      {"НСИ.Заявки.ПроставитьКонтекстЗаголовкаИВерсию", "TNCIUpdate20140909", K::Instance, &NewNCIUpdate20140909},
      {kNsiHistoryController, "TNCICreateInPlaceDetailController", K::Instance, &NewNCICreateInPlaceDetailController},
      {"НСИ.История.ОткрытиеДанныхДетали", "TNCIOpenInPlaceDetailController", K::Instance, &NewNCIOpenInPlaceDetailController},
      {"НСИ.История.ОпределитьЦветаЗаписей", "TUpdateStyleInPlaceController", K::Class, &NewUpdateStyleInPlaceController},
      {"НСИ.История.БлокироватьСохранениеДанных", "TNCIBlockDetailUpdateSave", K::Instance, &NewNCIBlockDetailUpdateSave},
      {"НСИ.История.БлокировкаИзмененияВИстории", "TNCILockHistoryInPlace", K::Instance, &NewNCILockHistoryInPlace},
      {"НСИ.История.ДобавитьБлокировкуИстории", "TNCIAddLockForInPlaceHistory", K::Instance, &NewNCIAddLockForInPlaceHistory},
      {"НСИ.История.ОбновитьТекущуюДеталь", "TNCIRefreshCurrentDetailInPlace", K::Instance, &NewNCIRefreshCurrentDetailInPlace},
      {"НСИ.История.ПоказатьСправочник", "TNCIShowHandbookInPlace", K::Instance, &NewNCIShowHandbookInPlace},
      {"НСИ.История.ПередатьПараметры", "TNCIHistoryAssignParams", K::Instance, &NewNCIHistoryAssignParams},
      {"НСИ.История.ПолучитьПараметрыСоСтаройПанелиОграничений", "TNCIHistoryGetParamsConstraints", K::Instance,
       &NewNCIHistoryGetParamsConstraints},
      {kNsiUpdateKeysController, "TNCIUpdateNaturalKey", K::Instance, &NewNCIUpdateNaturalKey},
  };
  return rows;
}

void InitModule_uNormativeReferenceInfo() {
  for (const TNciRegistrationRow& row : NormativeReferenceTable()) {
    // A null creator marks a name that is listed but cannot be built yet; calling it would crash.
    if (!row.Create) continue;
    switch (row.Kind) {
      case TNciRowKind::Instance: {
        Ptr<IController> controller = Query<IController>(row.Create());
        // Create returns a plain object, so the controller interface has to be asked for. A class
        // without it stops the whole routine by throwing; rows registered earlier in the loop stay
        // registered.
        if (!controller)
          throw EIllegalArgumentException(kNormativeReferenceUnit, "InitModule",
                                          std::string(row.ClassName) + " не является контроллером");
        RegisterController(row.Name, controller);
        break;
      }
      case TNciRowKind::Class: {
        // Only the function pointer is copied into the lambda, which may be called long after this
        // loop ends. The parameters offered on creation are ignored.
        const TNciRowCreator create = row.Create;
        ControllerFactory()->RegisterClass(row.Name, [create](IParamValues*) -> Ptr<IInterface> { return create(); });
        break;
      }
      case TNciRowKind::NamedObject:
        // The object is built right here, once, and not when the name is first asked for.
        ObjectFactory().RegisterObject(row.Name, Ptr<IInterface>(row.Create()));
        break;
    }
  }
}

std::vector<const TNciRegistrationRow*> PendingNormativeReferenceRows() {
  std::vector<const TNciRegistrationRow*> r;
  for (const TNciRegistrationRow& row : NormativeReferenceTable())
    if (!row.Create) r.push_back(&row);
  return r;
}

namespace {
const bool kRoutineSetNormativeReference =
    (SetModuleInitRoutine(kNormativeReferenceUnit, &InitModule_uNormativeReferenceInfo),
     SetPendingNamesSource(kNormativeReferenceUnit,
                           [] {
                             // The list is rebuilt from the table on each call, converting rows
                             // into the registry's own TPendingName form.
                             std::vector<TPendingName> r;
                             for (const TNciRegistrationRow* row : PendingNormativeReferenceRows())
                               r.push_back({kNormativeReferenceUnit, row->Name, row->ClassName});
                             return r;
                           }),
     true);
}  // namespace

void SetNciField(TStaticSet& data, const char* name, const Variant& value) {
  // A missing column is passed over silently, so callers can write optional columns without
  // testing for them first.
  if (TField* f = data.FindField(name)) SetStoredValue(*f, value);
}

}  // namespace vt
