#pragma once
// The solve context of a calculated layer (the source and control layers
// of one calculation) and the layer operations that lean on it or on the
// layers manager's solver and checker: the diagnostic list of a layer's
// sources, control of a layer's data, the tests for control rules and for
// fixed-line layers, the layers joined to a layer's save, the refusal to
// save grouped data and the comparison of record buffers the layer's
// dataset uses.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "platform/core/Collections.h"

namespace vt {

struct IVariables;
class TStaticSet;
class TSector;
using TRecordBuffer = std::int32_t;  // as in the dataset

// Context entries read here.
inline constexpr const char* kJoinedLayersParam = "JoinedLayers";
inline constexpr const char* kGroupClauseParam = "$GroupClause";
inline constexpr const char* kGroupByFieldsParam = "$GroupBy.Fields";

class TLayerSolveContext : public TBaseObject, public virtual ILayerSolveContext {
 public:
  TLayerSolveContext();
  ~TLayerSolveContext() override;

  Ptr<ILayer> GetSourceLayer(const std::string& name) override;
  Ptr<ILayer> GetSourceLayerByIndex(int index) override;
  Ptr<TInterfaceMap> GetSourceLayers() override { return sources_; }
  TStaticSet* GetData() override { return data_.get(); }
  Ptr<TInterfaceListEx> GetControlSources() override { return controlSources_; }
  void SetControlSources(const Ptr<TInterfaceListEx>& list) override { controlSources_ = list; }
  Ptr<ILayer> GetControlSource(int index) override;
  Ptr<TInterfaceMap> GetControlBackGroup() override { return backGroup_; }
  bool GetConsistAnalizeMode() override { return consistAnalize_; }
  void SetConsistAnalizeMode(bool value) override { consistAnalize_ = value; }
  TStaticSet* GetRecordsSources() override;
  std::int32_t GetSolverValue() override { return solverValue_; }
  void SetSolverValue(std::int32_t value) override { solverValue_ = value; }
  void AddSourceLayer(const Ptr<ILayer>& layer, const std::string& name) override;
  bool IsControlSource(ILayer* layer) override;
  void ClearSourceLayersList() override;
  // Raises "TLayerSolveContext.DoControlBackGroup: в Data требуется
  // TStaticSet" when data is no dataset and "... в ControlSource.Data
  // требуется TStaticSet" when a back-group layer has none.
  void DoControlBackGroup(IInterface* data) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<TInterfaceMap> sources_;
  Ptr<TStaticSet> data_;
  Ptr<TInterfaceListEx> controlSources_;
  Ptr<TInterfaceMap> backGroup_;
  bool consistAnalize_ = false;
  Ptr<TStaticSet> recordsSources_;
  std::int32_t solverValue_ = 0;
};

// One operation of a layer's solve description, as far as the fixed-line
// test reads it.
struct TSolveOperationInfo {
  int Type = 0;
  bool Insert = false;
  std::string SourceLayerName;
};

// What the layer operations below need from the layers manager's solver
// and checker and from the save. Each is optional; an unset one answers
// "none" (no layer, no rules, no operations, control not run).
struct TLayerSolverHooks {
  // The manager's GetLayerIDByAlias(alias, true); -1 when none.
  std::function<int(const std::string& alias)> GetLayerIDByAlias;
  // A control form ("Контроль и согласование") for one control run.
  std::function<Ptr<IInterface>()> NewControlForm;
  // The checker's ControlLayerData: the layer, the control layer's
  // identifier, mode, params, show flag and form.
  std::function<bool(ILayer& layer, int controlLayerId, int mode, IParamValues* params, bool showForm,
                     const Ptr<IInterface>& form)>
      ControlLayerData;
  // Number of the checker's control rules of a layer.
  std::function<int(int layerId)> ControlRulesCount;
  // The checker's CheckLayerData: the layer's records checked against the
  // rules of the layer identifier; true when no hard rule is broken.
  std::function<bool(ILayer& layer, int layerId)> CheckLayerData;
  // The checker's DoControl: the analyse flag, the layer, its source layers
  // by name, the control layer; true when the control passed.
  std::function<bool(bool analyse, ILayer& layer, const std::vector<std::pair<std::string, Ptr<ILayer>>>& sources,
                     ILayer& controlLayer)>
      DoControl;
  // The checker's GetLayerControlRules: the dataset of the control rules of
  // a layer (table LayerControlRules), kept by the checker.
  std::function<TStaticSet*(int layerId)> GetLayerControlRules;
  // The operations of the solver's description of a layer.
  std::function<std::vector<TSolveOperationInfo>(int layerId)> SolveOperations;

  // SAVE SEAM: saves one joined layer at the end of its owner's save
  // (reporting progress "index of count" first where the save shows
  // one). Unset: the joined layer's Commit(true).
  std::function<void(ILayer& owner, ILayer& joined, int index, int count)> CommitJoinedLayer;
};
TLayerSolverHooks& LayerSolverHooks();

// The sources of a layer's solve context for diagnostics: the alias of
// every source layer ("{Нет данных} " + alias when its dataset is empty),
// then "Control: " + alias of every control source; nil without a solve
// context or entries.
Ptr<IVariables> GetSolverCache(ILayer& layer);

// Runs the control layer of the alias over the layer (mode 2); false when
// the alias names no layer.
bool ControlLayerData(ILayer& layer, const std::string& controlAlias, const Ptr<IInterface>& form, bool showForm,
                      IParamValues* params);
bool HasControlRules(ILayer& layer);
// A layer-data layer, not calculated, not generalized, whose solve
// description inserts lines (an operation of type 1 or 3 with the insert
// flag and a source layer).
bool IsFixedLineLayer(ILayer& layer);
// A line of a fixed-line layer not stored yet: its "ID" is null or not
// above 0 (true without an "ID" field).
bool IsUnsavedLine(TStaticSet& data);

// Actions of ProcessJoinedLayers.
enum TJoinedLayersAction : int {
  jlaCommit = 0,       // each joined layer saves itself
  jlaRollback = 1,     // each joined layer rolls back
  jlaCommitUpdates = 2,  // each joined layer accepts its dataset's updates
  jlaClear = 3,        // the list is emptied (end of the owner's save or rollback)
};
// Applies the action to the layers of the context entry "JoinedLayers" (a
// variables object of layers); other values are skipped.
void ProcessJoinedLayers(ILayer& layer, int action);

// Raises when the layer was opened with in-memory ("$GroupClause") or SQL
// ("$GroupBy.Fields") grouping: such data cannot be saved.
void CheckIfCanCommit(ILayer& layer);

// Texts compared as numbers: -1, 0 or 1 when both are numbers, else -999.
int CompareNumberStr(std::string_view a, std::string_view b);
// The layer dataset's comparison of two buffers on one sector: floats that
// differ by less than 1e-11 are equal; texts of a case-sensitive layer are
// compared as numbers (sectors marked so) or by the user locale, case
// kept. False leaves the comparison to the dataset.
bool LayerCompareSectors(bool caseSensitive, const TSector& sector, TRecordBuffer a, TRecordBuffer b, int& result);

}  // namespace vt
