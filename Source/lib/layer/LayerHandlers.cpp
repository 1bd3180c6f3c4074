// The standard handlers of every layer and the sender-stamp controller.

#include "lib/layer/LayerHandlers.h"
#include "lib/layer/UnsetSlots.h"

#include "lib/foundation/LayerDef.h"

#include <map>
#include <mutex>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Serves as table key, as the class connected in ConnectHelpers and as the name passed to
// CheckRequiredParams. It has to stay in ClassNames(), otherwise SetLayerHandlerCreator would
// refuse a replacement creator for it once the tables are reset.
constexpr const char *kSenderIDClass = "TUpdateSenderIDController";

// Creator table names, in the order of use. Function-local, so the tables
// are right whatever other units do while the library loads.
const std::vector<std::string>& ClassNames() {
  // These are the keys SetLayerHandlerCreator accepts, since reset() makes an entry per name and a
  // name without an entry throws. A class newly passed to connectNew must be added here too, or no
  // creator can be registered for it.
  static const std::vector<std::string> names = {
    "TStateConditionController",
    "TStatesGetTaskCondition",
    "TGetFacialAccRightsConditionController",
    "TDateOpenConditionController",
    "TCreateInsertQueryCreateNaturalKeyForLayer",
    "TBudgetConditionController",
    "TBudgetInitController",
    "TLayerFieldsConditionController",
    "TDummyDeleteConditionController",
    "TUserConditionController",
    "TLayerFieldsAssignParamsController",
    "TDateAssignParamsController",
    "TStateAssignParamsController",
    "TRejectDocAssignParamsController",
    "TTaskFacialAccClsAssignParamsController",
    "TUserAssignParamsController",
    "TStatesAssignParamsController",
    "TConstantConditionController",
    "TFormCalcPipeDescription",
    kSenderIDClass,
    "TLayerFixedLineLayerAfterPostController",
    "TInitLayerRecordController",
    "TLayerFixedLineCanInsertController",
    "TLayerFixedLineCanDeleteController",
    "TSetCalculateNaturalKeyOnPumpRecord",
  };
  return names;
}

const std::vector<std::string>& RoutineNames() {
  // Known routine names, under the same rule as the class names. The difference shows when one is
  // unset: runRoutine passes over it silently, while connectNew gives a warning.
  static const std::vector<std::string> names = {
    "ConnectVersionSystemToLayer",
    "ConnectDravoControllers",
    "ConnectModificationSystemToLayer",
    "ConnectBuildQueryControllersToLayer",
  };
  return names;
}

// One mutex guards both maps and the two single slots. Readers copy the function out under the
// lock and call it after releasing it: the mutex is not recursive, so a creator that touched these
// tables while the lock was held would deadlock.
struct TTables {
  std::mutex mu;
  std::map<std::string, TLayerHandlerCreator> creators;
  std::map<std::string, TLayerHandlerRoutine> routines;
  TCascadeDeleteCreator cascade;
  TFormulaCompiler compiler;

  // Takes no lock itself. tables() calls it before the object is visible to other threads, and
  // ResetLayerHandlerTables calls it with the mutex already held.
  void reset() {
    creators.clear();
    routines.clear();
    // The empty entries carry meaning: a present key says the name is known, an empty function
    // says nothing is installed for it.
    for (const auto &n : ClassNames())
      creators[n] = nullptr;
    for (const auto &n : RoutineNames())
      routines[n] = nullptr;
    // Must come after the loop above, which would otherwise overwrite this built-in creator with
    // an empty one.
    creators[kSenderIDClass] = [](ILayer &) -> Ptr<IController> {
      return Make<TUpdateSenderIDController>();
    };
    cascade = nullptr;
    compiler = nullptr;
  }
};

TTables &tables() {
  // Allocated once by the thread-safe static initialisation and not deleted, so the tables stay
  // usable for code that runs during static destruction at exit.
  static TTables *t = [] {
    auto *r = new TTables;
    r->reset();
    return r;
  }();
  return *t;
}

// Returns a copy, so the caller can use it without the lock. An unknown name and a known name
// without a creator both give an empty function.
TLayerHandlerCreator creatorOf(const std::string &name) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  auto it = t.creators.find(name);
  return it == t.creators.end() ? nullptr : it->second;
}

// Connects a new controller of the class when its creator is registered
// and makes one.
void connectNew(ILayer &layer, const char *event,
                const std::string &className) {
  TLayerHandlerCreator creator = creatorOf(className);
  if (!creator) {
    WarnUnsetSlotOnce("стандартный обработчик слоя " + className,
                      "не подключается к слоям (его модуль не установлен)");
    return;
  }
  // A creator may return null to decline this layer; nothing is connected then and no warning is
  // given.
  if (Ptr<IController> c = creator(layer))
    layer.ConnectController(event, c);
}

void connectNew(ILayer &layer, const char *event,
                std::initializer_list<const char *> classNames) {
  // Connects in list order through the single-name overload, so a class without a creator is
  // skipped and the rest of the list still goes through.
  for (const char *name : classNames)
    connectNew(layer, event, name);
}

// Connects the shared controller of the name when the registry knows it.
void connectNamed(ILayer &layer, const char *event,
                  const char *controllerName) {
  // Asked before CreateController, so an unregistered name ends in a warning and the layer is
  // still built.
  if (!ControllerRegistered(controllerName)) {
    WarnUnsetSlotOnce(std::string("контроллер ") + controllerName,
                      "не подключается к слоям (он не зарегистрирован)");
    return;
  }
  layer.ConnectController(event, CreateController(controllerName));
}

void runRoutine(ILayer &layer, const std::string &name) {
  // Copied inside the inner block and run after it, so the routine executes without the table lock
  // and may itself read or set table entries.
  TLayerHandlerRoutine routine;
  {
    TTables &t = tables();
    std::lock_guard lock(t.mu);
    auto it = t.routines.find(name);
    if (it != t.routines.end())
      routine = it->second;
  }
  if (routine)
    routine(layer);
}

// Whether the layers manager knows the alias; false without a manager.
bool layerExists(const std::string &alias, bool refresh) {
  Ptr<TLayersManager> m = FindLayersManager();
  // The manager answers -1 for an alias it does not know. The refresh flag is handed on as it is,
  // so the caller decides whether a lookup may cost another read.
  return m && m->GetLayerIDByAlias(alias, refresh) != -1;
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

Ptr<IList> fieldEntities(ILayer &layer) {
  // Gives null when the layer has no description or the description has no fields;
  // ScanFixedLineFormulas counts that as zero fields.
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  return fields ? fields->GetEntityList("") : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Tables

const std::vector<std::string> &LayerHandlerClassNames() { return ClassNames(); }
const std::vector<std::string> &LayerHandlerRoutineNames() {
  return RoutineNames();
}

void SetLayerHandlerCreator(const std::string &className,
                            TLayerHandlerCreator creator) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  // Looks the name up without inserting it, so a mistyped class name throws here and does not
  // become an entry that nothing would ever use. Passing an empty function for a known name
  // switches that handler off for later connections.
  auto it = t.creators.find(className);
  if (it == t.creators.end())
    throw EIllegalArgumentException("uLayersManager", "SetLayerHandlerCreator",
                                    "неизвестный класс обработчика слоя: " +
                                        className);
  it->second = std::move(creator);
}

void SetLayerHandlerRoutine(const std::string &name,
                            TLayerHandlerRoutine routine) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  auto it = t.routines.find(name);
  if (it == t.routines.end())
    throw EIllegalArgumentException(
        "uLayersManager", "SetLayerHandlerRoutine",
        "неизвестная процедура подключения обработчиков слоя: " + name);
  it->second = std::move(routine);
}

TLayerHandlerCreator GetLayerHandlerCreator(const std::string &className) {
  // An empty result does not tell an unknown class from a known one whose creator is not set.
  return creatorOf(className);
}

TLayerHandlerRoutine GetLayerHandlerRoutine(const std::string &name) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  auto it = t.routines.find(name);
  return it == t.routines.end() ? nullptr : it->second;
}

void ResetLayerHandlerTables() {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  // Drops installed creators, routines, the cascade creator and the formula compiler; only the
  // built-in sender-stamp creator is put back.
  t.reset();
}

void SetCascadeDeleteCreator(TCascadeDeleteCreator creator) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  t.cascade = std::move(creator);
}

void SetFormulaCompiler(TFormulaCompiler compiler) {
  TTables &t = tables();
  std::lock_guard lock(t.mu);
  // Until a compiler is set, ScanFixedLineFormulas returns an empty scan, so neither the
  // fixed-line handlers nor the cascade delete get connected.
  t.compiler = std::move(compiler);
}

// ---------------------------------------------------------------------------
// ConnectHelpers

void ConnectHelpers(ILayer &layer) {
  namespace ev = layerevents;
  // Shuts calculated layers out of the shared-table and budget blocks below. The steps after those
  // blocks do not test it and apply to calculated layers as well.
  const bool calculated = layer.IsCalculatedLayer();
  const std::uint8_t systemType = GetSystemType();

  // Layers over the shared layer-data table.
  if (layer.FromLayerData() && !calculated) {
    connectNew(layer, ev::kConditions,
               {"TStateConditionController", "TStatesGetTaskCondition",
                "TGetFacialAccRightsConditionController",
                "TDateOpenConditionController"});
    // The same class is connected to two events by two calls, so its creator runs once for the
    // insert queries and once for the modify queries.
    connectNew(layer, ev::kInsertQueries,
               "TCreateInsertQueryCreateNaturalKeyForLayer");
    connectNew(layer, ev::kModifyQueries,
               "TCreateInsertQueryCreateNaturalKeyForLayer");
    if (systemType == 1 || systemType == 2 || systemType == 4)
      connectNamed(layer, ev::kBeforeSave, kFacialAccRightsCheckController);
    // Rights on layers hold for every layer the manager makes, whichever
    // road opens or saves it.
    connectNamed(layer, ev::kConditions, kLayerRightsConditionController);
    connectNamed(layer, ev::kBeforeSave, kLayerRightsSaveCheckController);
    // User locks hold on every road too; their unit is not there in the
    // server edition, which has none.
    if (!IsServerKelv() && ControllerRegistered(kUserLocksSaveCheckController))
      layer.ConnectController(ev::kBeforeSave,
                              CreateController(kUserLocksSaveCheckController));
  }

  // Budgets of a multi-budget system.
  if (MultiBudgetSystemOn() && !calculated) {
    connectNew(layer, ev::kConditions, "TBudgetConditionController");
    connectNew(layer, ev::kNewRecord, "TBudgetInitController");
  }

  connectNew(layer, ev::kConditions,
             {"TLayerFieldsConditionController",
              "TDummyDeleteConditionController", "TUserConditionController"});
  connectNew(layer, ev::kAssignParams,
             {"TLayerFieldsAssignParamsController",
              "TDateAssignParamsController", "TStateAssignParamsController",
              "TRejectDocAssignParamsController",
              "TTaskFacialAccClsAssignParamsController",
              "TUserAssignParamsController", "TStatesAssignParamsController"});

  // The routines receive the layer and connect whatever they need themselves. They run after the
  // condition and parameter controllers above, and the second one is left out in the server
  // edition.
  runRoutine(layer, "ConnectVersionSystemToLayer");
  if (!IsServerKelv())
    runRoutine(layer, "ConnectDravoControllers");
  runRoutine(layer, "ConnectModificationSystemToLayer");
  runRoutine(layer, "ConnectBuildQueryControllersToLayer");

  // Constant conditions, except on their own description layer. The alias
  // lookup (which may read the table Vozadi again) is made only when a
  // controller would be connected.
  if (creatorOf("TConstantConditionController") &&
      layerExists(kConstantConditionsLayer, true) &&
      !SameText(layer.GetAlias(), kConstantConditionsLayer))
    connectNew(layer, ev::kConditions, "TConstantConditionController");

  connectNew(layer, ev::kCalcPipeDescription, "TFormCalcPipeDescription");

  if (systemType == 1) {
    // Connected before saving, so TUpdateSenderIDController clears the stamps of changed records
    // before the save goes on.
    connectNew(layer, ev::kBeforeSave, kSenderIDClass);
    const std::string alias = layer.GetAlias();
    // The text may stand anywhere in the alias and is compared case-sensitively: "Платформа.X"
    // passes, "Платформа" without the dot does not. Testing the registry here keeps connectNamed
    // from warning when the audit controller is absent.
    if ((contains(alias, "Платформа.") || contains(alias, "Настройки")) &&
        ControllerRegistered(kChangesAuditController) &&
        layerExists(kChangesAuditLayer, false))
      connectNamed(layer, ev::kBeforeCloseTransaction, kChangesAuditController);
  }
}

// ---------------------------------------------------------------------------
// Fixed-line controllers

TFixedLineScan ScanFixedLineFormulas(ILayer &layer) {
  TFixedLineScan scan;
  // The early returns hand back the scan untouched, which ConnectFixedLineController takes as
  // nothing to connect.
  if (IsServerKelv() || !layer.FromLayerData() || layer.IsCalculatedLayer())
    return scan;
  TFormulaCompiler compiler;
  {
    TTables &t = tables();
    std::lock_guard lock(t.mu);
    compiler = t.compiler;
  }
  if (!compiler)
    return scan;
  Ptr<IList> fields = fieldEntities(layer);
  const int n = fields ? fields->Count() : 0;
  // The scan ends after the field that proves a fixed line. If the third of six fields does so,
  // the last three are not compiled, but the cascade search below still runs over the third
  // field's operations.
  for (int i = 0; i < n && !scan.FixedLine; ++i) {
    auto field = fields->Get(i).AsItf<ILayerFieldDescription>();
    if (!field)
      continue;
    // Trimmed before the test, so a formula such as "  @x" is recognised by its leading "@" and
    // skipped without being compiled.
    const std::string formula = Trim(field->GetFormula());
    if (formula.empty() || formula[0] == '@')
      continue;
    std::vector<TFormulaOperation> ops;
    try {
      ops = compiler(layer, field->GetFieldName(), formula);
    } catch (const std::exception &e) {
      // A formula that does not compile ends the scan.
      LogEvent("ConnectFixedLineController: " + layer.GetAlias() + "." +
                   field->GetFieldName() + ": " + e.what(),
               llDebug);
      // Leaves only the field loop: a cascade found in an earlier field stays in the scan and is
      // still connected.
      break;
    }
    // An operation counts only when it has type 1 or 3, inserts, and names a source layer. One
    // such operation decides for the whole layer.
    for (const TFormulaOperation &op : ops)
      if ((op.Type == 1 || op.Type == 3) && op.Insert &&
          !op.SourceLayerName.empty()) {
        scan.FixedLine = true;
        break;
      }
    // Within a field the first operation of type 4 wins. The field loop goes on, so a later field
    // with such an operation replaces the settings taken from an earlier one.
    for (const TFormulaOperation &op : ops)
      if (op.Type == 4) {
        scan.CascadeFound = true;
        // A cleared first operand stands for mode 0, which avoids converting an empty value to a
        // number.
        scan.Cascade.Mode = op.Operand1.IsClear() ? 0 : op.Operand1.AsInt();
        scan.Cascade.Operand = op.Operand2;
        scan.Cascade.SourceFieldName = op.SourceFieldName;
        scan.Cascade.FieldName = op.FieldName;
        break;
      }
  }
  return scan;
}

void ConnectFixedLineController(ILayer &layer) {
  namespace ev = layerevents;
  const TFixedLineScan scan = ScanFixedLineFormulas(layer);
  if (scan.FixedLine && !layer.IsCalculatedLayer()) {
    // These four are connected together, on accepting, creating, inserting and deleting, once a
    // single fixed-line formula is found.
    connectNew(layer, ev::kAfterAccept,
               "TLayerFixedLineLayerAfterPostController");
    connectNew(layer, ev::kNewRecord, "TInitLayerRecordController");
    connectNew(layer, ev::kCanInsert, "TLayerFixedLineCanInsertController");
    connectNew(layer, ev::kCanDelete, "TLayerFixedLineCanDeleteController");
  }
  // Does not depend on FixedLine: a layer can get the cascade delete alone, the four controllers
  // above alone, or both.
  if (scan.CascadeFound) {
    TCascadeDeleteCreator creator;
    {
      TTables &t = tables();
      std::lock_guard lock(t.mu);
      creator = t.cascade;
    }
    if (!creator)
      WarnUnsetSlotOnce("каскадное удаление детализаций",
                        "детализации с каскадным удалением не удаляются вместе с записью (модуль не установлен)");
    else if (Ptr<IController> c = creator(layer, scan.Cascade))
      layer.ConnectController(ev::kBeforeDeleteRecord, c);
  }
}

// ---------------------------------------------------------------------------
// Handlers described in system layers

namespace {

// The aspect connections of a layers-handbook record (never nil).
Ptr<IList> aspectConnectionsOf(ILayersEntityManager &entities,
                               const Ptr<IEntity> &entry) {
  // An entity that offers the handbook interface supplies its own aspect list. Otherwise the list
  // is matched by header ID in the aspect-definition layer, provided that layer's entities are
  // available.
  Ptr<ILayersHandbookLCDef> def = Query<ILayersHandbookLCDef>(entry);
  Ptr<IList> aspects;
  if (def) {
    aspects = def->Get_AspectConnections();
  } else if (Ptr<ILayerEntityListEx> aspectDefs =
                 entities.GetEntities(kAspectConnectionDefAlias)) {
    const Variant id = entry->Get_AttributeValue("ID");
    aspects = aspectDefs->MatchList(
        "ИДЗаголовка", id.IsClear() ? std::string() : std::to_string(id.AsInt64()));
  }
  // An empty list stands in for null, so callers can pass the result on without a check.
  return aspects ? aspects : Ptr<IList>(Make<TArrayList>());
}

} // namespace

Ptr<IList> DescribedAspectConnections(const std::string &alias) {
  Ptr<TLayersManager> manager = FindLayersManager();
  // The handbook alias is checked before the entity manager is asked for its entities. No manager,
  // no handbook and no record for the alias all give an empty list, not an error.
  if (!manager || manager->GetLayerIDByAlias(kLayersHandbookAlias, false) == -1)
    return Ptr<IList>(Make<TArrayList>());
  Ptr<ILayersEntityManager> entities = SystemLayersEntityManager();
  Ptr<ILayerEntityListEx> handbook =
      entities ? entities->GetEntities(kLayersHandbookAlias) : nullptr;
  Ptr<IEntity> entry;
  if (!handbook ||
      !handbook->FindEntity("АлиасСлоя", {Variant(alias)}, entry) || !entry)
    return Ptr<IList>(Make<TArrayList>());
  return aspectConnectionsOf(*entities, entry);
}

void ConnectLayerHandlers(TLayersManager &manager, ILayer &layer) {
  // Without the connection-definition layer nothing below runs, and that includes the aspects from
  // the handbook.
  if (manager.GetLayerIDByAlias(kConnectionDefAlias, false) == -1)
    return;
  Ptr<ILayerDescription> description = layer.GetDescription();
  // Integer division keeps the leading digits of the layer type: 99011234 / 10000 gives 9901, a
  // system group, while 99031234 gives 9903, which is not. A layer without a description falls
  // into group 0 and is treated as an ordinary one.
  const int group = description ? description->GetLayerType() / 10000 : 0;
  // A system layer takes only the handlers its own record in the layers
  // handbook describes (the request header's detail hook), never those of
  // the metadata layers read here.
  const bool systemLayer = group == 9900 || group == 9901 || group == 9902;
  Ptr<ILayersEntityManager> entities = SystemLayersEntityManager();
  if (!entities)
    return;
  Ptr<IInterface> self(static_cast<IInterface *>(&layer));
  const std::string alias = layer.GetAlias();
  if (systemLayer) {
    // The two layers this lookup reads from take no handlers from it, so connecting them does not
    // ask for their own entities.
    if (alias == kLayersHandbookAlias || alias == kConnectionDefAlias ||
        manager.GetLayerIDByAlias(kLayersHandbookAlias, false) == -1)
      return;
    Ptr<ILayerEntityListEx> handbook = entities->GetEntities(kLayersHandbookAlias);
    Ptr<IEntity> entry;
    if (!handbook || !handbook->FindEntity("АлиасСлоя", {Variant(alias)}, entry) || !entry)
      return;
    // There is no fallback by header ID here, unlike for ordinary layers: a record that does not
    // offer the handbook interface connects nothing.
    Ptr<ILayersHandbookLCDef> def = Query<ILayersHandbookLCDef>(entry);
    if (def)
      ConnectControllers(self, nullptr, def->Get_ControllerConnections().get());
    return;
  }

  // 1. Connections whose object is this layer. The alias is compared as a
  // value, never put into a filter text. A handler-connection layer without
  // the object-name column names no layer's connections.
  Ptr<ILayerEntityListEx> connections =
      entities->GetEntities(kConnectionDefAlias);
  if (connections) {
    // The dataset is needed only to see whether the object-name column exists. It comes straight
    // from the entity list when that is a TLayerEntityList, otherwise through the list's layer,
    // and may end up null.
    auto *list = dynamic_cast<TLayerEntityList *>(connections.get());
    TStaticSet *data =
        list ? list->DataSet()
             : (connections->GetLayer() ? connections->GetLayer()->GetData()
                                        : nullptr);
    if (data && data->FindField(kConnectionObjectNameColumn)) {
      // The key is the object prefix followed by the alias, so the column must hold exactly that
      // joined text for a connection to belong to this layer.
      Ptr<IList> own = connections->MatchList(kConnectionObjectNameColumn,
                                              kLayerObjectNamePrefix + alias);
      ConnectControllers(self, nullptr, own.get());
    }
  }

  // 2. Handlers and aspects of the layer's record in the layers handbook.
  Ptr<ILayerEntityListEx> handbook =
      entities->GetEntities(kLayersHandbookAlias);
  Ptr<IEntity> entry;
  if (!handbook ||
      !handbook->FindEntity("АлиасСлоя", {Variant(alias)}, entry) || !entry)
    return;
  const Variant id = entry->Get_AttributeValue("ID");
  // A cleared ID becomes an empty text; the text is used only when the record does not list its
  // connections itself.
  const std::string idText =
      id.IsClear() ? std::string() : std::to_string(id.AsInt64());
  // The handbook's record answers its own connections when it is read as
  // a layers-handbook entity.
  Ptr<ILayersHandbookLCDef> def = Query<ILayersHandbookLCDef>(entry);
  if (connections) {
    Ptr<IList> described = def ? def->Get_ControllerConnections()
                               : connections->MatchList("ИДЗаголовка", idText);
    ConnectControllers(self, nullptr, described.get());
  }
  if (ControllerRegistered(kConnectAspectsController)) {
    Ptr<IList> aspects = aspectConnectionsOf(*entities, entry);
    // The layer is passed both as the object the aspects apply to and as their owner. The
    // controller is performed once, here and now, and is not connected to an event of the layer.
    Ptr<IParamValues> bag = NewParams();
    bag->Set_Value("Аспекты", Variant(aspects));
    bag->Set_Value("Объект", Variant(self));
    bag->Set_Value("Владелец", Variant(self));
    CreateController(kConnectAspectsController)->Perform(bag.get());
  }
}

// ---------------------------------------------------------------------------

void InstallLayerHandlers() {
  // Assigning the hooks replaces earlier ones, so a second call changes nothing. The lambdas
  // capture nothing and read the tables only when run, so creators may be registered after this
  // call as long as that happens before a layer is connected.
  auto &hooks = LayersManagerHooks();
  hooks.ConnectHelpers = [](TLayersManager &, ILayer &layer) {
    ConnectHelpers(layer);
  };
  hooks.ConnectFixedLineController = [](TLayersManager &, ILayer &layer) {
    ConnectFixedLineController(layer);
  };
  hooks.ConnectLayerHandlers = [](TLayersManager &manager, ILayer &layer) {
    ConnectLayerHandlers(manager, layer);
  };
}

// ---------------------------------------------------------------------------
// TUpdateSenderIDController

void TUpdateSenderIDController::Perform(IParamValues *params) {
  CheckRequiredParams(kSenderIDClass, params, {kLayerParam});
  Ptr<ILayer> layer = params->AsItf<ILayer>(kLayerParam);
  if (!layer || layer->GetCaption())
    return;
  TStaticSet *data = layer->GetData();
  // A missing or closed dataset, a missing stamp column and an empty dataset all end the work
  // before any state is changed, so there is nothing to restore on these paths.
  if (!data || !data->Active())
    return;
  TField *sender = data->FindField(kSenderCheckField);
  if (!sender || data->IsEmpty())
    return;

  // The stored details (AggregationType 2) of the layer's records.
  auto *own = dynamic_cast<TLayer *>(layer.get());
  // Filter and position are read before anything is switched off or moved, because restore() needs
  // the values the caller had.
  const std::string filter = data->Filter();
  const TBookmark mark = data->GetBookmark();
  data->BeginUpdate();
  data->DisableControls();
  // Keeps the loop's own moves, edits and posts from firing these handlers; restore() must enable
  // the same three kinds again.
  data->DisableEvents({ekOperation, ekPumpRecord, ekCreateRecord});
  // Undoes the setup on both the normal and the failing path. The filter goes back before the
  // bookmark, so the position is looked up among the records the caller saw. EndUpdate also runs
  // when either of them throws, which keeps it paired with BeginUpdate.
  auto restore = [&] {
    data->EnableEvents({ekOperation, ekPumpRecord, ekCreateRecord});
    data->EnableControls();
    try {
      data->SetFilter(filter);
      data->GotoBookmark(mark);
    } catch (...) {
      data->EndUpdate();
      throw;
    }
    data->EndUpdate();
  };
  try {
    std::vector<std::string> details;
    if (own)
      details = Split(own->GetDetailsNamesText(2), ',', true, true);
    data->SetFilter("");
    for (data->First(); !data->Eof(); data->Next()) {
      // A record without a stamp has nothing to clear and is not edited.
      if (sender->IsNull())
        continue;
      // A pending edit is posted first, so that the status read next already takes it into
      // account.
      if (data->State() == TDataSetState::dsEdit ||
          data->State() == TDataSetState::dsInsert)
        data->Post();
      // A record counts as changed when it is modified itself or when one of its stored details
      // is. With stamps 5 and 7, where only the first record was modified and no details changed,
      // 5 is cleared and 7 stays.
      bool changed = data->UpdateStatus() == usModified;
      if (!changed)
        for (const std::string &name : details)
          if (own->HasChangedDetails(name, -1)) {
            changed = true;
            break;
          }
      if (!changed)
        continue;
      data->Edit();
      sender->Clear();
      data->Post();
    }
  } catch (...) {
    // A second failure while restoring is swallowed, so the caller receives the exception that
    // broke the loop.
    try {
      restore();
    } catch (...) {
    }
    throw;
  }
  // Outside the try block: a failure to put back the filter or position on the normal path reaches
  // the caller, and restore() is not run twice.
  restore();
}

} // namespace vt
