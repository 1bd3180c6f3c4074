#pragma once
// Data access of layers: the SELECT of a layer over its table (alias ld) and
// the open that runs it into the layer's dataset; the system-layer data
// access that serves every system layer of one table from one cached read;
// the pump controller that numbers rows coming without an ID.
//
// Values never go into the SQL text: the filter and the joins come as the
// condition constructor's output (text with ":name" placeholders and their
// values) and are bound; the names of tables and columns come from the
// layer's metadata and are written as plain identifiers or quoted.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;

// Flag of a field whose column the layer's table lacks (selected as a typed
// null of the field's SQL type).
inline constexpr int kFieldMissingInTable = 2;

// Name of the controller that shows a warning to the user ("Текст").
inline constexpr const char* kShowWarningController = "Платформа.Подсказки.ПоказатьПредупреждение";
// Shows the text through that controller with "Текст"; logged as a warning
// when no such controller is registered.
void ShowWarning(const std::string& text);

// SQL type name of a field type, used to cast the null of a missing column:
// 1, 6, 7, 8 "integer"; 2, 4, 5, 11 "float"; others "varchar(2048)".
std::string TypeName(int fieldType);

// Marks with kFieldMissingInTable every stored field of the description
// whose column the layer's table lacks (through the process-wide metadata
// cache; nothing without one, nothing for CalcData) and, unless quiet,
// warns once per marked field: "Поле <column> не найдено в таблице <table>".
void CheckFieldsInTable(ILayerDescription* description, Ptr<IInterface> queryManager, bool quiet);

// What a calculation reads of a layer it groups (context entries
// "$Solver.ТолькоНеобходимыеПоля" and "$Solver.НеобходимыеПоля"): only
// these fields and ID; the group fields among TextKeys are grouped by their
// exact characters (the database's comparison of texts ignores trailing
// blanks, the calculation's own grouping does not).
struct TSelectNarrowing {
  std::vector<std::string> Fields;
  std::vector<std::string> TextKeys;
};

class TLayerDataAccess : public ILayerDataAccess {
 public:
  TLayerDataAccess();
  ~TLayerDataAccess() override;
  TLayerDataAccess(const TLayerDataAccess&) = delete;
  TLayerDataAccess& operator=(const TLayerDataAccess&) = delete;

  // Not owned by the data access; the creator keeps it alive.
  void SetQueryManager(Ptr<IInterface> manager) override { queryManager_ = std::move(manager); }
  const Ptr<IInterface>& GetQueryManager() const noexcept override { return queryManager_; }

  // Opens the layer: builds its SELECT, runs it through the query manager
  // and moves the rows into data, which ends open and keeps the SELECT as
  // its SQL text.
  //   filter      where-condition without "where" (empty text: none); its
  //               parameters are bound
  //   aggregates  field name -> SQL aggregate function (may be nil)
  //   joins       extra join text (empty: none; any join selects distinct
  //               rows); its parameters are bound
  //   fieldList   explicit select list replacing the generated one: items
  //               of columns, "*", or one aggregate over a column, each
  //               with an optional alias
  //   groupFields comma list of field names to group by
  //   aggregate   group by the key fields, value fields as their maximum
  //   context     the layer's context: a calculation's narrowed read
  //               (TSelectNarrowing) when it asks for one; with joins its
  //               grouping is left out (the rows are read distinct, the
  //               calculation groups them itself)
  void OpenData(ILayerDescription* description, TStaticSet* data, const TSqlCondition& filter,
                Ptr<IVariables> aggregates, const TSqlCondition& joins, const std::string& fieldList,
                const std::string& groupFields, bool aggregate, Ptr<IVariables> context) override;

  // The SELECT with its placeholders "@pDistinct", "@pJoins" and "@pFilter"
  // unfilled.
  static std::string BuildSelectScript(ILayerDescription* description, IVariables* aggregates,
                                       const std::string& fieldList, const std::string& groupFields, bool aggregate,
                                       const TSelectNarrowing* narrowing = nullptr);
  // Fills the placeholders of the SELECT in ds: "pDistinct" (" distinct"
  // with joins), "pJoins", "pFilter" ("where " + filter); both conditions
  // come rendered with the query manager's named parameters (TSqlOptions
  // mark '~', prefixes "pJoins" and "pFilter") and their values go into
  // ds.GetSQLParams() under their own names. A condition with another kind
  // of placeholder, or a "~name" it gives no value for, raises
  // EIllegalArgumentException.
  static void SetSelectParams(TStaticSet& ds, const TSqlCondition& filter, const TSqlCondition& joins);
  // The mapping of the result onto the layer's dataset (without "keys=*;").
  // result: when given, only fields whose column it has are mapped.
  static std::string BuildMapping(ILayerDescription* description, bool maxAggregation, TStaticSet* result);

 protected:
  Ptr<IInterface> queryManager_;
};

// Reads system layers (layer types kFirstSystemLayerType to
// kLastSystemLayerType kept in a layer-data table). A layer is read from the
// database on its first open and from memory afterwards until Refresh. A
// layer is read with its own columns (those its fields map, with ID,
// LayerRef and the update date) out of the columns any system layer of the
// table uses; a layer whose columns are all in a set already read, with at
// most a few more, is read with that set: each set is one statement text
// (the layer is the bound parameter), prepared once a session.
class TSystemLayerDataAccess : public TLayerDataAccess {
 public:
  TSystemLayerDataAccess();
  ~TSystemLayerDataAccess() override;

  // Fills data (closed and reopened) with the layer's rows.
  void OpenSystemData(ILayerDescription* description, TStaticSet* data);
  // Drops the rows kept; the next open reads again and fixes its columns
  // anew.
  void Refresh();

  // The rows the last open took (nil before the first open and after
  // Refresh), and the columns they were read with.
  TStaticSet* Cache() const noexcept { return last_ ? last_->Rows.get() : nullptr; }
  const std::string& CacheFieldList() const noexcept { return last_ ? last_->Set->FieldList : tableColumns_; }
  // The columns of all system layers of the table (upper-cased, sorted).
  const std::string& TableFieldList() const noexcept { return tableColumns_; }
  // How many sets of columns (statements) the layers were read with.
  std::size_t ColumnSetCount() const noexcept { return columnSets_.size(); }

  // A layer's columns are read with a set that has at most this many more.
  static constexpr std::size_t kSpareColumns = 4;

  // Applies the layer extensions of system data to a freshly opened system
  // layer (data is bound to the query manager during the call).
  using TExtensionsHook = std::function<void(TStaticSet& data, const std::string& alias)>;
  static void SetExtensionsHook(TExtensionsHook hook);

 private:
  struct TColumnSet {
    std::vector<std::string> Columns;  // asked for: sorted, upper-cased
    std::string FieldList;             // read (after the metadata check)
  };
  struct TLayerRows {
    TColumnSet* Set = nullptr;
    Ptr<TStaticSet> Rows;
  };
  std::string buildFieldList(ILayerDescription* description);
  std::vector<std::string> ownColumns(ILayerDescription* description) const;
  TColumnSet* columnSetFor(ILayerDescription* description);
  Ptr<TStaticSet> readLayer(ILayerDescription* description, const std::string& fieldList);

  std::string tableColumns_;
  std::vector<std::unique_ptr<TColumnSet>> columnSets_;
  std::map<long long, TLayerRows> layers_;
  TLayerRows* last_ = nullptr;
};

// Pumps "Источник" into "Приемник" by the mapping "Маппинг" (GroupData),
// numbering the new rows 1, 2, 3 ... in their "ID" field.
class TPumpWithFillID : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
