#pragma once
// The filter of a layer's SELECT and the joins it needs.
//
// A filter condition may name a field through a path: A.B is the field B
// of the layer that the layer's field A leads to (a detail field, type 14,
// leads to its detail layer; a field linked to a handbook leads to the
// handbook's source layer); paths go on over further steps (A.B.C). The
// layer's table does not hold such values, so every distinct path step gets
// one "Left join" of the attached layer's table, and the dotted operand is
// rewritten to that join's alias and column. A.B and A.C share the join of
// A.
//
// Aliases: "ld" is the layer's own table (as in the data access's SELECT),
// "lt" the table LayerTasks, "ld" + a number every joined table.
//
// Nothing from outside is written into the SQL text: values (the layer
// reference, the data version, constants of link formulas and of the
// conditions) are bound parameters of the TSqlCondition results; table
// names and columns come from the layers' metadata, columns pass the
// condition library's name check and table names are written as plain or
// quoted identifiers.

#include <functional>
#include <string>
#include <vector>

#include "platform/conditions/Conditions.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"

namespace vt {

struct ILayer;
class TStaticSet;
struct IVariables;
struct ILayerDescription;
class TStringKeyMap;

// The versions service found no current data version for a layer.
VT_DECLARE_EXCEPTION(ECurrentVersionNotFound, EBaseException)

// Names of the context entries and events the filter building reads.
inline constexpr const char* kTaskConditionsEvent = "ПолучениеОграниченийДляЗадачи";
inline constexpr const char* kLayerConditionsEvent = "ПолучениеОграниченийДляСлоя";
inline constexpr const char* kPassParamsEvent = "ПередачаПараметров";
inline constexpr const char* kLayerTasksJoin = " left join LayerTasks lt on (ld.TaskRef = lt.ID)";

// One link entry of a detail field: the detail's field, its kind (0 a
// field of the caption named by SourceName, 1 the constant SourceName) and
// whether it takes part in the detail's filter.
struct TDetailLinkEntry {
  std::string FieldName;
  int Kind = 0;
  std::string SourceName;
  bool Filter = false;
};

// One field pair of a handbook link: the layer's field, the handbook's
// field and whether the pair is a key pair.
struct THandbookFieldPair {
  std::string DataField;
  std::string HandbookField;
  bool Key = false;
};

// The linked-field information of a field linked to a handbook, as the
// layer's customizer answers it (GetLinkedFieldInfo). The handbooks
// subsystem implements it on its handbook object.
struct ILayerHandbookObject : virtual IInterface {
  // The layer the handbook shows (nil when none).
  virtual Ptr<ILayer> GetSourceLayer() = 0;
  virtual std::vector<THandbookFieldPair> GetFieldsInfo() = 0;
  // Positions the source layer's dataset on the record the owner's current
  // record names by its key pairs; false when none (or not supported).
  virtual bool LocateForStoredFields() { return false; }
  // The hint of the handbook record that the current record of the owner's
  // dataset names, with the names and values of the record's natural key;
  // false when there is none (or not supported).
  virtual bool GetHintStr(TStaticSet& data, std::vector<std::string>& keyNames, std::string& hint,
                          std::vector<Variant>& keyValues) {
    (void)data;
    (void)keyNames;
    (void)hint;
    (void)keyValues;
    return false;
  }
};

// What the join building needs from modules that come later (the layers
// manager, details, the versions service). Each is optional; an unset one
// answers "none".
struct TLayerJoinHooks {
  // The manager's prototype of a layer by alias (nil: no such layer).
  // Unset: ManagerLayerPrototype.
  std::function<Ptr<ILayer>(ILayer& layer, const std::string& alias)> GetLayerPrototype;
  // The link entries of a detail field of the layer.
  std::function<std::vector<TDetailLinkEntry>(ILayer& layer, const std::string& fieldName)> GetDetailLinkInfo;
  // The data version of a layer by alias: in the assembly with the code
  // when hasAssembly, else the current one. Raises ECurrentVersionNotFound
  // when there is none.
  std::function<Variant(const std::string& alias, bool hasAssembly, int assembly)> GetDataVersion;
};
TLayerJoinHooks& LayerJoinHooks();
// The prototype of the alias from the process's layers manager
// (GetLayerPrototype: an alias it does not know raises); nil without a
// manager. The join building uses it while GetLayerPrototype is unset.
Ptr<ILayer> ManagerLayerPrototype(ILayer& layer, const std::string& alias);

// The registered condition constructor; raises "TLayer.GetConditionConstructor:
// Не заригестрирован класс DocumentConditions.ConditionConstructor" without one.
Ptr<IAdvancedConditionConstructor> GetLayerConditionConstructor();

// The alias index of a path text: a stable decimal number (FNV-1a of the
// upper-cased text), so equal paths give equal aliases.
std::string JoinAliasIndex(const std::string& text);

// ---------------------------------------------------------------------------
// One join clause: "Left join <table> <alias> on (<condition>)".
class TJoinQueryBuilder : public TBaseObject {
 public:
  TJoinQueryBuilder(std::string tableName, std::string alias, Ptr<IDocCondition> condition);
  // The clause with its values as the query manager's named parameters
  // "~pJoins" + number, numbered from firstIndex.
  TSqlCondition AsSql(int firstIndex = 1);
  // The clause text alone (placeholders from ~pJoins1).
  std::string AsString() { return AsSql().text; }
  const std::string& TableName() const noexcept { return tableName_; }
  const std::string& Alias() const noexcept { return alias_; }
  Ptr<IDocCondition> Condition() const { return condition_; }

 private:
  std::string tableName_;
  std::string alias_;
  Ptr<IDocCondition> condition_;
};

// One path step: the layer it starts from, the field of the step and the
// layer the field leads to.
class TJoinQueryBuilderOnLayer : public TBaseObject {
 public:
  // Finds the attached layer (raises when the layer has no such field).
  TJoinQueryBuilderOnLayer(Ptr<ILayer> layer, std::string fieldName);

  // The join of the attached layer under joinAlias, tied to masterAlias.
  // Raises when the field leads to no layer or its link gives no key pair.
  Ptr<TJoinQueryBuilder> GetJoin(const std::string& masterAlias, const std::string& joinAlias);
  Ptr<ILayer> Get_AttachLayer() const { return attachLayer_; }
  const std::string& FieldName() const noexcept { return fieldName_; }
  const std::string& JoinAlias() const noexcept { return joinAlias_; }

  // Key pairs, and the layer reference and data version conditions.
  Ptr<IDocCondition> BuildCondition();
  Ptr<IDocCondition> BuildKeyFieldsCondition();
  Ptr<IDocCondition> BuildLayerRefCondition();
  Ptr<IDocCondition> BuildLayerVersionCondition();

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> layer_;
  Ptr<ILayer> attachLayer_;
  std::string fieldName_;
  std::string masterAlias_;
  std::string joinAlias_;
  bool detail_ = false;
  Ptr<ILayerHandbookObject> handbook_;
};

// Makes one join per distinct path step of a condition's dotted operands
// and rewrites those operands. Lives for one filter building.
class TJoinQueryManager : public TBaseObject {
 public:
  TJoinQueryManager();
  // Rewrites the dotted field operands of the condition and appends the
  // joins (each followed by CR LF) with their parameters, numbered on from
  // joins.nextIndex.
  void CheckJoinPoints(ILayer& layer, IDocCondition* condition, TSqlCondition& joins);
  // Aliases that must not be given to a join (taken by other joins).
  void ReserveAlias(const std::string& alias);
  int JoinCount() const;

 protected:
  void DoFinalize() override;

 private:
  void checkPoint(ILayer& layer, IConditionFieldOperand& operand, const std::string& name,
                  const std::string& prefix, TSqlCondition& joins);
  std::string newAlias(const std::string& key);

  Ptr<TStringKeyMap> builders_;
  std::vector<std::string> usedAliases_;
};

// ---------------------------------------------------------------------------
// The filter and the joins of a layer's SELECT, ready for the data access:
// both are rendered with the query manager's named parameters ("~pFilter1",
// ..., "~pJoins1", ...), so TLayerDataAccess::OpenData puts them into the
// statement as they are and their values into the dataset's store.
inline constexpr const char* kFilterParamPrefix = "pFilter";
inline constexpr const char* kJoinsParamPrefix = "pJoins";
struct TLayerQueryFilter {
  TSqlCondition Joins;
  TSqlCondition Filter;
};

// Fires a condition event ("ПолучениеОграниченийДляЗадачи" or
// "ПолучениеОграниченийДляСлоя") on the layer with "ОписаниеОграничений" =
// a condition event (flag, context) and "Контекст" = the context; the
// joined condition of the handlers, nil when none answered.
Ptr<IDocCondition> FireLayerConditionEvent(ILayer& layer, const std::string& eventName,
                                           const Ptr<IVariables>& context, int flag);

// Builds the filter from the task and layer conditions: task operands go
// to "lt"; layer operands naming a field of the layer go to "ld" and the
// field's column (a field whose own name is a path of handbook references
// is joined through the handbooks named by ClsName); dotted operands are
// joined through the attached layers; a task condition on a layer with
// "TaskRef" takes "or ld.TaskRef is null" and the LayerTasks join (once).
// The conditions are changed in place.
TLayerQueryFilter BuildLayerQueryFilter(ILayer& layer, const Ptr<IDocCondition>& taskCondition,
                                        const Ptr<IDocCondition>& layerCondition);
// The same with the conditions asked from the layer's two condition events.
TLayerQueryFilter BuildLayerQueryFilter(ILayer& layer, const Ptr<IVariables>& context);

}  // namespace vt
