/*
 * Holds two process-wide registries: the ordered start-up table of unit routines, and the sources
 * of names that have no class yet. The table is built on first use from kRows, with builtInRoutine
 * filling the rows it knows and a no-op filling the rest. RunModuleInitRoutines walks a copy of it
 * up to the last unit, which RunLastModuleInitRoutine runs separately. Each registry has its own
 * mutex, and routines and sources are called with neither held, so they may call back into the
 * registry. PendingNames joins the two by following the table's order.
 */
#include "lib/layer/ModuleRegistry.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "lib/foundation/BlockDescriptors.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/NamedFormulas.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/StandardControllers.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/PropertiesStoredInLayer.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "platform/host/Variables.h"
#include "lib/layer/LayerEntityList.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Shared by kRows and the run loop, which recognises this row by name to decide when to read the
// system type.
constexpr const char* kServerRow = "uLongTimePOPControllers";

// Plain literal pointers let kRows be constexpr; table() copies them into strings.
struct TRowSpec {
  const char* Name;
  TModuleCondition Condition;
};

// The order of start-up. Units of subsystems still to come run a routine
// that does nothing until their module puts its own in.
constexpr TRowSpec kRows[] = {
    {"uLayerEntityAdapters", TModuleCondition::Always},
    {"uCoreEntitiesDef", TModuleCondition::Always},
    {"uControllersDef", TModuleCondition::Always},
    {"uControllersStd", TModuleCondition::Always},
    {"uBlockDescriptorsDefImpl", TModuleCondition::Always},
    {kLayersFactoryRow, TModuleCondition::Always},
    {"uLayerVersions", TModuleCondition::Always},
    {"uVersionsDef", TModuleCondition::Always},
    {"uLayer", TModuleCondition::Always},
    {"uObjectsBindDef", TModuleCondition::Always},
    {"uObjectsBindStd", TModuleCondition::Always},
    {"uLayerHelpers", TModuleCondition::Always},
    {"uObjectCache", TModuleCondition::Always},
    {"uPropertiesStoredInLayer", TModuleCondition::Always},
    {"uRightSystemInfo", TModuleCondition::Always},
    {"uLayerControllers", TModuleCondition::Always},
    {"uAttachedFilesControllers", TModuleCondition::Always},
    {"uLayerDataAccess", TModuleCondition::Always},
    {"uStateControllers", TModuleCondition::Always},
    {"uStateDef", TModuleCondition::Always},
    {"uStateForLayers", TModuleCondition::Always},
    {"uSynchronizationManager", TModuleCondition::Always},
    {"uSynchronizationDef", TModuleCondition::Always},
    {"uInsertNaturalKeyObject", TModuleCondition::Always},
    {"uAssignParamsDelegate", TModuleCondition::Always},
    {"uLayerRecordImportControl", TModuleCondition::Always},
    {"uBalanceTable", TModuleCondition::Always},
    {"uMasterDlg", TModuleCondition::Always},
    {"uProjectControllers", TModuleCondition::Always},
    {"uBufferControllers", TModuleCondition::Always},
    {kServerRow, TModuleCondition::ServerOnly},
    {"uViewDef", TModuleCondition::NotServer},
    {"uLayerViews", TModuleCondition::NotServer},
    {"uLayerLayouts", TModuleCondition::NotServer},
    {"uUserInterfacesDef", TModuleCondition::NotServer},
    {"uUserInterfacesStd", TModuleCondition::NotServer},
    {"uModificationHelpers", TModuleCondition::NotServer},
    {"uMenuDef", TModuleCondition::NotServer},
    {"uIDEControllers", TModuleCondition::NotServer},
    {"uDocItemTypeDef", TModuleCondition::NotServer},
    {"uTruncTable", TModuleCondition::NotServer},
    {"uAutoGroupOnGrid", TModuleCondition::NotServer},
    {"uCoolGridControllers", TModuleCondition::NotServer},
    {"uVersioningController", TModuleCondition::NotServer},
    {"uPictureColumns", TModuleCondition::NotServer},
    {"uPicturesListFactory", TModuleCondition::NotServer},
    {"uPainterControllers", TModuleCondition::NotServer},
    {"ULocks", TModuleCondition::NotServer},
    {"UColCtxtMenu", TModuleCondition::NotServer},
    {"UToolBarDef", TModuleCondition::NotServer},
    {"uLayerEntityControllers", TModuleCondition::NotServer},
    {"uSidePictures", TModuleCondition::NotServer},
    {"uModificationEntityAdapters", TModuleCondition::NotServer},
    {"uModificationControllers", TModuleCondition::NotServer},
    {"uTreeModelDef", TModuleCondition::NotServer},
    {"uParamsConstraintStd", TModuleCondition::NotServer},
    {"uParamsConstraintDef", TModuleCondition::NotServer},
    {"uComponentsPanels", TModuleCondition::NotServer},
    {"uStateErrorsControllers", TModuleCondition::NotServer},
    {"uStateJumpControllers", TModuleCondition::NotServer},
    {"uSupportOutputReportControllers", TModuleCondition::NotServer},
    {"uLayerEnums", TModuleCondition::NotServer},
    {"uSummaryLayers", TModuleCondition::NotServer},
    {"uTruncBalanceTable", TModuleCondition::NotServer},
    {"uBalancePivotForm", TModuleCondition::NotServer},
    {"uLayersInterfaceControllers", TModuleCondition::NotServer},
    {"uImport", TModuleCondition::NotServer},
    {"uImportDef", TModuleCondition::NotServer},
    {"uConstraintParamsDef", TModuleCondition::NotServer},
    {"uConstraintParamsControllers", TModuleCondition::NotServer},
    {"uNormativeReferenceInfo", TModuleCondition::NotServer},
    {"uUserLocks", TModuleCondition::NotServer},
    {"uFacialAccRights", TModuleCondition::NotServer},
    {"uClsTreeHandbookObject", TModuleCondition::NotServer},
    {"uNotadexSupport", TModuleCondition::NotServer},
    {"uFilterByDetail", TModuleCondition::NotServer},
    {"uDeveloperInterfaceControllers", TModuleCondition::NotServer},
    {kLastModule, TModuleCondition::Always},
};

// The routines of units already built.
TModuleInitRoutine builtInRoutine(const std::string& name) {
  // One row can stand for several modules; their routines then run in the order written here, as a
  // single step of the start-up.
  if (name == "uLayerEntityAdapters")
    return [] {
      InitModule_LayerEntityList();
      InitModule_LayersEntityManager();
    };
  // The source is a lambda, so the entity manager is looked up when descriptions are requested and
  // not when this row runs.
  if (name == "uControllersDef")
    return [] {
      // Descriptions of controllers are read from the system layers.
      SetSystemEntitiesSource([] { return SystemLayersEntityManager(); });
      InitModule_uControllersDef();
      InitModule_ControllerConnections();
      InitModule_NamedFormulaDefs();
    };
  if (name == "uControllersStd")
    return [] {
      InitModule_uControllersStd();
      InitModule_FormulaControllers();
    };
  if (name == "uCoreEntitiesDef") return &InitModule_uCoreEntitiesDef;
  if (name == "uBlockDescriptorsDefImpl") return &InitModule_uBlockDescriptorsDefImpl;
  if (name == "uObjectsBindDef") return &InitModule_uObjectsBindDef;
  if (name == "uObjectsBindStd") return &InitModule_uObjectsBindStd;
  if (name == "uObjectCache") return &InitModule_uObjectCache;
  if (name == "uLayer") return &InitModule_uLayer;
  if (name == "uPropertiesStoredInLayer") return &InitModule_PropertiesStoredInLayer;
  // The row name and the routine name differ here: the condition events are registered in the
  // place of uAssignParamsDelegate.
  if (name == "uAssignParamsDelegate") return &InitModule_ConditionEvents;
  if (name == "uVersionsDef") return &InitModule_uVersionsDef;
  // An empty function tells table() and ResetModuleInitRoutine that the unit has nothing built in,
  // and they put a no-op there instead.
  return {};
}

// The mutex guards both vectors. Once built, rows keeps its length and order; only Routine and
// Placeholder of a row change.
struct TTable {
  std::mutex mu;
  std::vector<TModuleInitEntry> rows;
  std::vector<std::string> lastRun;
};

// Allocated once and never freed, so the table stays usable while other statics are being
// destroyed. The initialization of a local static is thread-safe, so the building itself needs no
// lock.
TTable& table() {
  static TTable* t = [] {
    auto* r = new TTable;
    for (const auto& spec : kRows) {
      TModuleInitEntry e;
      e.Name = spec.Name;
      e.Condition = spec.Condition;
      if (auto fn = builtInRoutine(e.Name)) {
        e.Routine = std::move(fn);
        e.Placeholder = false;
      } else {
        // A no-op and not an empty function: calling an empty std::function throws
        // std::bad_function_call, and the run loop calls Routine without a check. Placeholder
        // keeps its default of true.
        e.Routine = [] {};
      }
      r->rows.push_back(std::move(e));
    }
    return r;
  }();
  return *t;
}

// The caller must hold t.mu for as long as it uses the returned pointer, which points into rows.
// Gives null for an unknown name.
TModuleInitEntry* findRow(TTable& t, const std::string& name) {
  for (auto& r : t.rows)
    if (r.Name == name) return &r;
  return nullptr;
}

}  // namespace

std::vector<TModuleInitEntry> ModuleInitTable() {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.mu);
  return t.rows;
}

// Takes effect from the next run: a run already under way works on its own copy of the table.
void SetModuleInitRoutine(const std::string& name, TModuleInitRoutine routine) {
  if (!routine) throw EIllegalArgumentException("ModuleRegistry", "SetModuleInitRoutine", "пустая процедура для " + name);
  auto& t = table();
  std::lock_guard<std::mutex> g(t.mu);
  TModuleInitEntry* row = findRow(t, name);
  // The factory row is refused because its Routine is never called; the run loop calls
  // registerFactory there.
  if (!row || name == kLayersFactoryRow)
    throw EIllegalArgumentException("ModuleRegistry", "SetModuleInitRoutine", "нет модуля " + name);
  row->Routine = std::move(routine);
  row->Placeholder = false;
}

// A unit with a built-in routine gets that one back, and only the others return to the no-op.
// Unlike SetModuleInitRoutine, an unknown name or the factory row is ignored without an exception.
void ResetModuleInitRoutine(const std::string& name) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.mu);
  TModuleInitEntry* row = findRow(t, name);
  if (!row || name == kLayersFactoryRow) return;
  if (auto fn = builtInRoutine(name)) {
    row->Routine = std::move(fn);
    row->Placeholder = false;
  } else {
    row->Routine = [] {};
    row->Placeholder = true;
  }
}

bool ModuleConditionHolds(TModuleCondition condition, std::uint8_t systemType) {
  switch (condition) {
    case TModuleCondition::Always:
      return true;
    case TModuleCondition::ServerOnly:
      return systemType == 3;
    case TModuleCondition::NotServer:
      return systemType != 3;
  }
  // Reached only by a value outside the enumeration; such a row does not run.
  return false;
}

void RunModuleInitRoutines(const std::function<void()>& registerFactory,
                           const std::function<std::uint8_t()>& systemType) {
  // Working on a copy leaves the mutex free while routines run; a routine that calls
  // SetModuleInitRoutine would otherwise deadlock, as std::mutex is not recursive.
  std::vector<TModuleInitEntry> rows = ModuleInitTable();
  std::vector<std::string> run;
  // Stays 0 until the first reading, which is harmless because the rows before the server row are
  // all Always. If systemType returns 3 both times, the server row runs and the block from
  // uViewDef on is skipped; with 1 it is the other way round.
  std::uint8_t type = 0;
  for (const auto& row : rows) {
    // kLastModule is the final row of kRows, so the break leaves out nothing else.
    if (row.Name == kLastModule) break;
    // The type is read before the server row and again before the block
    // after it; the rows before both run whatever the type.
    if (row.Name == kServerRow || (row.Condition == TModuleCondition::NotServer && row.Name == "uViewDef"))
      type = systemType ? systemType() : 0;
    if (!ModuleConditionHolds(row.Condition, type)) continue;
    run.push_back(row.Name);
    // An empty registerFactory is tolerated, and the row is still listed as run.
    if (row.Name == kLayersFactoryRow) {
      if (registerFactory) registerFactory();
    } else {
      row.Routine();
    }
  }
  // Stored only after every routine has returned. If one throws, lastRun keeps the list of the
  // previous run.
  auto& t = table();
  std::lock_guard<std::mutex> g(t.mu);
  t.lastRun = std::move(run);
}

// The routine is copied under the lock and called after its release. Its name is added to lastRun
// beforehand, so it is listed even if the routine throws. Call this after RunModuleInitRoutines,
// which replaces the whole list and would drop the name.
void RunLastModuleInitRoutine() {
  TModuleInitRoutine routine;
  {
    auto& t = table();
    std::lock_guard<std::mutex> g(t.mu);
    if (TModuleInitEntry* row = findRow(t, kLastModule)) routine = row->Routine;
    t.lastRun.push_back(kLastModule);
  }
  if (routine) routine();
}

std::vector<std::string> LastModuleInitRun() {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.mu);
  return t.lastRun;
}

// ---- Names still to come ---------------------------------------------------

namespace {

// A vector of pairs and not a map, because the order in which units were first set decides the
// output order of units without a table row.
struct TPendingSources {
  std::mutex mu;
  std::vector<std::pair<std::string, TPendingNamesSource>> sources;
};

// Never freed, like the start-up table, so it can be used during static destruction.
TPendingSources& pendingSources() {
  static auto* p = new TPendingSources;
  return *p;
}

}  // namespace

// Replacing keeps the unit's original position. An empty source is accepted and makes the unit
// list nothing.
void SetPendingNamesSource(const std::string& unit, TPendingNamesSource source) {
  auto& p = pendingSources();
  std::lock_guard<std::mutex> g(p.mu);
  for (auto& [name, fn] : p.sources)
    if (name == unit) {
      fn = std::move(source);
      return;
    }
  p.sources.emplace_back(unit, std::move(source));
}

// The sources are copied and the lock released before the table is read or a source is called, so
// the two mutexes are never held together here and a source may itself set sources.
std::vector<TPendingName> PendingNames() {
  std::vector<std::pair<std::string, TPendingNamesSource>> sources;
  {
    auto& p = pendingSources();
    std::lock_guard<std::mutex> g(p.mu);
    sources = p.sources;
  }
  std::vector<TPendingName> r;
  // Runs parallel to sources and marks those already matched to a table row, so that the second
  // pass does not list them again. With sources set for X, uLayer and uVersionsDef, where X has no
  // row, the result is uVersionsDef, uLayer, X.
  std::vector<bool> listed(sources.size(), false);
  for (const auto& row : ModuleInitTable())
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (sources[i].first == row.Name) {
        listed[i] = true;
        if (sources[i].second)
          for (TPendingName& n : sources[i].second()) r.push_back(std::move(n));
      }
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (!listed[i] && sources[i].second)
      for (TPendingName& n : sources[i].second()) r.push_back(std::move(n));
  return r;
}

// The rows hold bare pointers that are read each time PendingNames runs, so the strings must
// outlive the registration; literals do. Units absent from rows keep the source they had.
void SetPendingNamesTable(std::vector<TPendingNameRow> rows) {
  std::vector<std::string> units;
  // Collects each unit once, in order of first appearance, so one source is set per unit however
  // many rows it has.
  for (const TPendingNameRow& row : rows)
    if (std::find(units.begin(), units.end(), row.Unit) == units.end()) units.emplace_back(row.Unit);
  // The rows are moved only after the units were copied out as strings. All the sources share this
  // one immutable vector, which lives until the last of them is replaced.
  auto shared = std::make_shared<const std::vector<TPendingNameRow>>(std::move(rows));
  for (const std::string& unit : units)
    SetPendingNamesSource(unit, [shared, unit] {
      std::vector<TPendingName> r;
      for (const TPendingNameRow& row : *shared)
        if (unit == row.Unit) r.push_back({row.Unit, row.Name, row.ClassName});
      return r;
    });
}

}  // namespace vt
