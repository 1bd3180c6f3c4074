#pragma once
// The control checker: control relations a layer's records must satisfy.
//
// A rule of the table LayerControlRules is an expression over the fields
// of a record that must evaluate to 1; a broken rule is a warning (soft) or
// an error (hard). Each checked record gets ControlResult (0 no rule, 1 all
// kept, 2 a soft rule broken, 3 a hard rule broken) and ControlMessage (the
// messages of the broken rules joined by "; "). A layer passes when none
// of its records breaks a hard rule.
//
//   TLayerChecker& checker = GetLayerChecker();        // the manager's one
//   bool ok = checker.CheckLayerData(*layer, layer->GetLayerID());
//   bool ok2 = checker.DoControl(false, layer, controlLayer, nullptr);
//
// The layers manager's checker is made on first use and lives with that
// manager; the manager's refresh clears its rule cache. It fills the
// checker's slots of LayerSolverHooks() (the layer's CheckData, control
// runs of the type library and of the layer operations).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

class TExpressionList;
class TLayersManager;
class TfControlForm;

// Context entry: the answer of a check looks at every record, not only at
// the records under control.
inline constexpr const char* kControlAllRecordsParam = "$Control.ВычислятьРезультатПоВсемЗаписям";
// Context entry of the control layer's parameters: the control layer's alias.
inline constexpr const char* kControlLayerAliasParam = "$System.ControlLayerAlias";
// Field of the copy of a checked layer that marks the records under control.
inline constexpr const char* kControlRecordFlagField = "_ControlRecordFlag";

// The control rules of one layer (ID, ControlRule, ControlMessage,
// SoftControl), in ascending ID.
class TLayerControlRules : public TStaticSet {
 public:
  TLayerControlRules();
  using TStaticSet::Open;
  // Reads the rules of the layer through the dataset's query manager.
  // Raises "TLayerControlRules.Open: объект не соединенен с базой данных"
  // without one.
  void Open(int layerID);
  int LayerID() const noexcept { return layerID_; }

  // Of the current row.
  int GetId();
  std::string GetCountrolRule();
  std::string GetControlMessage();
  int GetSoftControl();

 private:
  int layerID_ = -1;
};

// Evaluates a set of rules on the records of a layer. The rules may be any
// dataset with the fields ID, ControlRule, ControlMessage and SoftControl.
class TLayerControlRulesExecuter {
 public:
  TLayerControlRulesExecuter();
  virtual ~TLayerControlRulesExecuter();
  TLayerControlRulesExecuter(const TLayerControlRulesExecuter&) = delete;
  TLayerControlRulesExecuter& operator=(const TLayerControlRulesExecuter&) = delete;

  // Keeps the layer and the rules and compiles every rule. An identifier
  // other than TRUE and FALSE names a field of the layer's dataset; an
  // unknown one raises "Неверно указано контрольное соотношение для слоя:
  // поле с именем X не найдено". Syntax errors come from the parser.
  virtual void Init(const Ptr<ILayer>& layer, TStaticSet* rules);
  // Compiles, writes ControlResult and ControlMessage of every record and
  // answers whether no record (under control, unless the layer's context
  // asks for all) broke a hard rule.
  bool CheckData(const Ptr<ILayer>& layer, TStaticSet* rules);
  // The layer's dataset; raises "TLayerControlRulesExecuter.GetLayerData:
  // fLayer = nil" before Init.
  TStaticSet* GetLayerData();

 private:
  struct TCompiledRule;
  void Evaluate(TStaticSet& data);
  bool Answer(TStaticSet& data);

  Ptr<ILayer> layer_;
  TStaticSet* rules_ = nullptr;
  // Rule ID (decimal text) -> compiled rule, in the rules' order.
  std::vector<std::pair<std::string, std::unique_ptr<TCompiledRule>>> compiled_;
};

class TLayerChecker : public TBaseObject {
 public:
  explicit TLayerChecker(TLayersManager* manager);
  ~TLayerChecker() override;

  // The query manager the rule sets are read with (not owned).
  void SetQueryManager(Ptr<IInterface> queryManager) { queryManager_ = std::move(queryManager); }
  const Ptr<IInterface>& QueryManager() const noexcept { return queryManager_; }

  // The cached rules of a layer, read on the first request. The checker
  // keeps them.
  TLayerControlRules* GetLayerControlRules(int layerID);
  // Frees every cached rule set.
  void ClearCache();
  int CachedCount() const noexcept { return static_cast<int>(cache_.size()); }

  bool CheckLayerData(ILayer& layer, int layerID);

  // Runs the control layer over a copy of the checked layer (the copy's
  // records from an open layer of the same alias in sources, else from the
  // database, then the checked layer's records over them) and carries the
  // results back into the checked layer; true when the control passed.
  bool DoControl(bool showForm, const Ptr<ILayer>& layer, const Ptr<ILayer>& controlLayer,
                 const Ptr<TInterfaceMap>& sources);
  // Creates the control layer and runs DoControl; the form is shown when
  // given and the control failed or alwaysShow is set.
  bool ControlLayerData(const Ptr<ILayer>& layer, int controlLayerID, TfControlForm* form, bool alwaysShow,
                        const Ptr<TInterfaceMap>& sources, int editMode, Ptr<ILayer>* controlLayerOut = nullptr);
  // The control form's refresh: DoControl again with the kept sources.
  void RefreshControl(TfControlForm& form);

 protected:
  void DoFinalize() override;

 private:
  TLayersManager* manager_;
  std::vector<Ptr<TLayerControlRules>> cache_;
  Ptr<IInterface> queryManager_;
  Ptr<TInterfaceMap> sources_;  // while the control form is shown
};

// The checker of the process's layers manager (made on first use); nil
// without a manager.
Ptr<TLayerChecker> FindLayerChecker();
TLayerChecker& GetLayerChecker();

}  // namespace vt
