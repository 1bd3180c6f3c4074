#pragma once
// The registration table of the layers manager: every unit's registration
// routine (InitModule_<unit>) in the fixed order in which the manager runs
// them at start-up, each with the condition on the system type under which
// it runs. A unit whose subsystem is not built yet has a routine that does
// nothing in its place; the unit's own module puts its routine in with
// SetModuleInitRoutine when it comes:
//
//   SetModuleInitRoutine("uLayerHelpers", &InitModule_uLayerHelpers);
//
// The table is process-wide and outlives FreeGlobalVars (the routines are
// what a fresh start-up runs again).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vt {

// When a row of the table runs.
enum class TModuleCondition : std::uint8_t {
  Always,         // every system type
  ServerOnly,     // system type 3 only
  NotServer,      // every system type but 3
};

using TModuleInitRoutine = std::function<void()>;

struct TModuleInitEntry {
  std::string Name;             // the unit ("uLayer", "uControllersDef" ...)
  TModuleCondition Condition = TModuleCondition::Always;
  TModuleInitRoutine Routine;   // never empty
  bool Placeholder = true;      // still the routine that does nothing
};

// Name of the row at which the manager registers its layer factory
// "System.Vozadi" (between "uBlockDescriptorsDefImpl" and "uLayerVersions").
inline constexpr const char* kLayersFactoryRow = "System.Vozadi";
// The unit run last, after the libraries' initialization.
inline constexpr const char* kLastModule = "uNoActionController";

// A copy of the table in its order (the factory row and the last unit
// included).
std::vector<TModuleInitEntry> ModuleInitTable();

// Puts a routine in place of the unit's; raises EIllegalArgumentException
// for a name the table does not have, for the factory row or for an empty
// routine.
void SetModuleInitRoutine(const std::string& name, TModuleInitRoutine routine);
// Puts the routine that does nothing back in place (tests, unloading).
void ResetModuleInitRoutine(const std::string& name);

// True when a row with the condition runs under the system type.
bool ModuleConditionHolds(TModuleCondition condition, std::uint8_t systemType);

// Runs the rows in order up to the last unit (excluded). The factory row
// calls registerFactory. The system type is read once before the row
// "uLongTimePOPControllers" and once before the block that follows it, as
// the start-up always did. An exception of a routine propagates.
void RunModuleInitRoutines(const std::function<void()>& registerFactory,
                           const std::function<std::uint8_t()>& systemType);
// Runs the last unit's routine.
void RunLastModuleInitRoutine();

// Names of the rows run (or skipped) by the last RunModuleInitRoutines, in
// order; the skipped ones are not listed. For diagnostics and tests.
std::vector<std::string> LastModuleInitRun();

// ---- Names still to come ---------------------------------------------------
// A unit whose table has names without a class yet (its registration
// routine skips them) tells which; `vantor info --pending` lists them.
struct TPendingName {
  std::string Unit;
  std::string Name;
  std::string ClassName;
};
using TPendingNamesSource = std::function<std::vector<TPendingName>()>;
// One source per unit; a later call replaces the unit's source.
void SetPendingNamesSource(const std::string& unit, TPendingNamesSource source);
// A fixed list of names still to come, as a unit or a subsystem keeps it.
struct TPendingNameRow {
  const char* Unit;
  const char* Name;
  const char* ClassName;
};
// One source per unit of the rows, listing that unit's rows in their order
// (a unit whose routine is not written yet keeps its names this way).
void SetPendingNamesTable(std::vector<TPendingNameRow> rows);
// Every source's names, units in the order of the table; then the units the
// table has no row for (a unit whose routine another routine calls), in the
// order their sources were set.
std::vector<TPendingName> PendingNames();

}  // namespace vt
