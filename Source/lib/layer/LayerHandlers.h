#pragma once
// The standard handlers of every layer. The layers manager connects one
// fixed set of controllers to every prototype it builds or registers, so
// that every layer made from a prototype carries them, always in this order:
//
//   ConnectHelpers(layer);              // condition, parameter-passing,
//                                       // version, script, query-building,
//                                       // constant-condition, pipeline and
//                                       // sender-stamp handlers
//   ConnectFixedLineController(layer);  // fixed-line and cascade delete
//   ConnectLayerHandlers(manager, layer);  // handlers described in system
//   layers
//
// InstallLayerHandlers() puts the three into the manager's seams
// (LayersManagerHooks()); the manager's hooks are made with them installed.
//
// The controller classes belong to many modules (behaviour, data access,
// layer controllers, rights, modifications, administration). Each module
// registers the creator of its classes by name:
//
//   SetLayerHandlerCreator("TStateConditionController",
//                          [](ILayer&) { return
//                          Make<TStateConditionController>(); });
//
// An empty entry (the state until the module is there) connects nothing.
// Whole connection routines of other modules ("ConnectVersionSystemToLayer"
// ...) are registered the same way with SetLayerHandlerRoutine. Controllers
// that are created by name ("Платформа.Права.ПроверитьПраваНаЛицевыеСчета")
// are connected only when the controller registry knows the name.
//
// The tables are process-wide and outlive FreeGlobalVars.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Variant.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
class TLayersManager;

// Events the standard handlers are connected to.
namespace layerevents {
inline constexpr const char *kConditions = "ПолучениеОграниченийДляСлоя";
inline constexpr const char *kInsertQueries = "ФормированиеЗапросовНаВставку";
inline constexpr const char *kModifyQueries = "ФормированиеЗапросовНаИзменение";
inline constexpr const char *kBeforeSave = "ДоСохраненияИзменений";
inline constexpr const char *kNewRecord = "НоваяЗапись";
inline constexpr const char *kAssignParams = "ПередачаПараметров";
inline constexpr const char *kCalcPipeDescription =
    "ФормированиеОписанияКонвейераДляВычисленияНаСлое";
inline constexpr const char *kBeforeCloseTransaction =
    "ПередЗакрытиемТранзакции";
inline constexpr const char *kAfterAccept = "ПослеПринятияИзменений";
inline constexpr const char *kCanInsert = "МожноВставить";
inline constexpr const char *kCanDelete = "МожноУдалить";
inline constexpr const char *kBeforeDeleteRecord = "ДоУдаленияЗаписи";
} // namespace layerevents

// Names of controllers created by name and of the layers the handlers ask for.
inline constexpr const char *kFacialAccRightsCheckController =
    "Платформа.Права.ПроверитьПраваНаЛицевыеСчета";
// The rights on layers: the restriction of the records the current user may
// see, and the check of the changes he saves against his right "Изменение".
inline constexpr const char *kLayerRightsConditionController =
    "Платформа.Слои.Права.ПолучитьОграниченияПоПравам";
inline constexpr const char *kLayerRightsSaveCheckController =
    "Платформа.Слои.Права.ПроверитьПравоИзменения";
// The user-lock check of a save: records locked by a user, and the lines of
// documents locked with their details, are not changed, deleted or added
// to, whichever road saves them (registered only where user locks are).
inline constexpr const char *kUserLocksSaveCheckController =
    "Платформа.ПользовательскиеБлокировки.ПроверитьПриСохранении";
inline constexpr const char *kChangesAuditController =
    "Платформа.РезервноеКопирование.АудитИзменений_Сохранить";
inline constexpr const char *kChangesAuditLayer =
    "Платформа.РезервноеКопирование.АудитИзменений";
inline constexpr const char *kConstantConditionsLayer =
    "Платформа.Слои.ОписаниеПостоянныхОграничений";
inline constexpr const char *kLayersHandbookAlias =
    "Платформа.Слои.ОписанияСлоев";
inline constexpr const char *kAspectConnectionDefAlias =
    "Платформа.Компоненты.ОписаниеПодключенийАспектов";
inline constexpr const char *kConnectAspectsController =
    "Платформа.Компоненты.Соединения.ПодключитьАспекты";
// Column of the handler-connection layer naming the object a connection
// belongs to ("Слои:" followed by a layer alias for layer handlers).
inline constexpr const char *kConnectionObjectNameColumn = "ИмяОбъекта";
inline constexpr const char *kLayerObjectNamePrefix = "Слои:";
// Dataset column whose value marks a record for the sender stamp.
inline constexpr const char *kSenderCheckField = "SenderID_forCheck";

// ---------------------------------------------------------------------------
// Creators and routines of the standard handlers.

// A new controller of one class for the layer; nil connects nothing.
using TLayerHandlerCreator = std::function<Ptr<IController>(ILayer &layer)>;
// A connection routine of another module run on the layer.
using TLayerHandlerRoutine = std::function<void(ILayer &layer)>;

// The class names of the creator table, in the order ConnectHelpers and
// ConnectFixedLineController use them.
const std::vector<std::string> &LayerHandlerClassNames();
// The routine names: "ConnectVersionSystemToLayer", "ConnectDravoControllers",
// "ConnectModificationSystemToLayer", "ConnectBuildQueryControllersToLayer".
const std::vector<std::string> &LayerHandlerRoutineNames();

// Put a creator (routine) in the named entry; an empty function empties it.
// Raise EIllegalArgumentException for a name the table does not have.
void SetLayerHandlerCreator(const std::string &className,
                            TLayerHandlerCreator creator);
void SetLayerHandlerRoutine(const std::string &name,
                            TLayerHandlerRoutine routine);
// The entry (empty when none is registered); unknown names answer empty.
TLayerHandlerCreator GetLayerHandlerCreator(const std::string &className);
TLayerHandlerRoutine GetLayerHandlerRoutine(const std::string &name);
// Puts every entry back as it is at start: all empty but
// "TUpdateSenderIDController", which this unit creates itself.
void ResetLayerHandlerTables();

// The cascade-delete parameters found in a layer's formulas, in the order
// of the controller's constructor.
struct TCascadeDeleteParams {
  std::string Operand;
  std::string FieldName;
  std::string SourceFieldName;
  int Mode = 0;
};
// The creator of TLayerCascadeDeleteRecords (empty: none is connected).
using TCascadeDeleteCreator = std::function<Ptr<IController>(
    ILayer &layer, const TCascadeDeleteParams &params)>;
void SetCascadeDeleteCreator(TCascadeDeleteCreator creator);

// One compiled operation of a formula (a row of the solver's operations set).
struct TFormulaOperation {
  int Type = 0;        // 1 and 3 take values from another layer, 4 a cascade
  bool Insert = false; // the insert flag
  std::string SourceLayerName;
  Variant Operand1;
  std::string Operand2;
  std::string SourceFieldName;
  std::string FieldName;
};
// Compiles the formula of one field of the layer through the solver and
// answers its operations; raises when the formula does not compile. Empty
// (no solver in the process): the fixed-line scan finds nothing.
using TFormulaCompiler = std::function<std::vector<TFormulaOperation>(
    ILayer &layer, const std::string &fieldName, const std::string &formula)>;
void SetFormulaCompiler(TFormulaCompiler compiler);

// ---------------------------------------------------------------------------
// The three connections.

// The standard controllers of the layer (condition, parameter-passing,
// version, script, amendment, query-building, constant-condition, pipeline,
// sender-stamp and audit handlers), in their fixed order.
void ConnectHelpers(ILayer &layer);
// The fixed-line controllers when the layer's formulas make it a fixed-line
// layer, and the cascade delete when they name one.
void ConnectFixedLineController(ILayer &layer);
// The handlers and aspects described in the system layers for this layer's
// alias. Does nothing while the manager is already connecting described
// handlers (the manager's guard), when the handler-connection layer does
// not exist, or for layer types 9900xxxx to 9902xxxx. The manager's
// connectPrototypeHandlers keeps the guard around it.
void ConnectLayerHandlers(TLayersManager &manager, ILayer &layer);

// The aspect connections (IAspectConnectDef) of the alias's record in the
// layers handbook, the ones ConnectLayerHandlers attaches to its layers;
// empty when the handbook or the record is not there.
Ptr<IList> DescribedAspectConnections(const std::string &alias);

// The answer of the fixed-line scan.
struct TFixedLineScan {
  bool FixedLine = false;
  bool CascadeFound = false;
  TCascadeDeleteParams Cascade;
};
TFixedLineScan ScanFixedLineFormulas(ILayer &layer);

// Puts the three connections into LayersManagerHooks().
void InstallLayerHandlers();

// ---------------------------------------------------------------------------
// Clears "SenderID_forCheck" on every record of a caption-less layer that
// changed (its update status is modified, or one of its stored details,
// AggregationType 2, has unsaved changes), so that the record is sent again.
// Connected to "ДоСохраненияИзменений" in system type 1.
class TUpdateSenderIDController : public TBaseObject,
                                  public virtual IController {
public:
  // Requires "Слой".
  void Perform(IParamValues *params) override;
};

} // namespace vt
