#pragma once
// The layer solver: one per layers manager. It keeps the solve info of
// every layer it was asked about (built from the layer's field formulas),
// the formula dependencies used while an info is built, the calculation
// stack that stops a layer calculation needing itself, and the solver log.
//
//   TLayerSolver& solver = GetLayerSolver();
//   Ptr<TLayerSolveInfo> info = solver.GetLayerSolveInfo(layerId);
//   ... a calculation fills the layer's solve context, then
//   solver.ExecOperations(*layer, *info, lastOperationID, *context);
//
// The calculation stack is always kept: a layer whose calculation needs
// itself fails with "Рекурсия при вычислении слоя <alias>". The user option
// "SolverStack" only adds the listing "[Стек вычислений]" to the message of
// a failed calculation.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/behaviour/SolveInfo.h"
#include "platform/core/Collections.h"
#include "lib/layer/LayerItf.h"

namespace vt {

class TLayersManager;

class TLayerSolver : public TBaseObject {
 public:
  explicit TLayerSolver(TLayersManager* manager);
  ~TLayerSolver() override;

  // -- solve infos
  Ptr<TLayerSolveInfo> GetLayerSolveInfo(int layerId);
  Ptr<TLayerSolveInfo> GetLayerSolveInfoByLayer(ILayer& layer);
  Ptr<TLayerSolveInfo> GetLayerSolveInfoOfLayer(ILayer& layer, bool forCalculation);
  void RemoveSolveInfo(int layerId);
  void ClearSolveInfoList();
  void AddLayerSolveInfo(const Ptr<TLayerSolveInfo>& info);
  Ptr<TLayerSolveInfo> FindLayerSolveInfo(int layerId) const;
  int SolveInfoCount() const { return static_cast<int>(infos_.size()); }

  // -- compilation and ordering
  // Compiles one formula (the layer, when given, gives the field names its
  // identifiers must be). No executor is needed.
  static void CompileExpression(std::string& result, ILayer* layer, TLayerSolveOperations& operations,
                                const std::string& formula, const std::string& fieldName);
  void CompileExpressions(TLayerSolveInfo& info, ILayer* layer);
  void FindSourceLayers(TLayerSolveInfo& info);
  void InitSolveDataFields(TLayerSolveInfo& info);
  void Optimize(TLayerSolveInfo& info);
  void GetExpressionDependences(const std::string& fieldName, const std::string& expression);
  void GetGroupDependences(TLayerSolveInfo& info);

  // -- the calculation stack
  void StartedLayerCalculation(ILayer& layer, const std::string& requiredFields);
  void FinishedLayerCalculation(ILayer& layer);
  std::string GetCalcStackStr() const;
  int CalcStackDepth() const { return static_cast<int>(stack_.size()); }
  // The message of a failed calculation: with "SolverStack" on and the
  // stack not yet reported, the stack listing is appended once.
  std::string DecorateCalcError(const std::string& message);
  void ResetStackReported() { stackReported_ = false; }
  // "SolverStack" (read once; tests may set it).
  bool StackListingOn();
  void SetStackListing(bool on) { stackOption_ = on ? 1 : 0; }

  // -- operation execution
  // Runs the operations up to and including the one numbered last (all
  // when last < 1) on the context's working data; when every operation
  // succeeded the layer's rows are replaced by the working rows. A failure
  // leaves the layer's rows as they were.
  void ExecOperations(ILayer& layer, TLayerSolveInfo& info, int last, ILayerSolveContext& context);
  // The filter text with every Вычислить(N) replaced by the context value
  // named N, "$Layer."+N or "$SummaryLayer."+N (quoted as a text of the
  // filter language), else by N itself; substituted text is never read
  // again. "Не корректное выражение" for a "Вычислить" without "(...)".
  static std::string CalcDataFilterRecursive(ILayer& layer, const std::string& text);
  // The grouping text of an operation: "default=false;keys=Code;Code=Code;
  // insert=false;Sum=Sum(Amount)" for the keys Code, no insert flag and
  // the mapping Sum=Sum(Amount).
  static std::string GroupingText(const std::string& keys, bool insert, const std::string& mapping,
                                  bool naturalKey);
  // Rounds the formatted fields of every row.
  static void RoundExpressionFields(TLayerSolveInfo& info, TStaticSet& data);

  // -- layer calculation (LayerSolverCalc.cpp)
  // Fills a calculated layer that has a solve context: the operations up to
  // the last one a required field needs ("$Solver.НеобходимыеПоля"), the
  // sources taken from sourceLayers, a handler of
  // "ПолучениеИсточникаДляВычисления", the caption, the entity manager's
  // cache, or opened and calculated in turn; new rows numbered -1, -2, ...
  // from the context's counter. A failure leaves the layer's rows and the
  // counter as they were.
  void Calculate(ILayer& layer, const Ptr<ILayer>& controlSource, bool& controlSourceUsed,
                 const Ptr<TInterfaceMap>& sourceLayers);
  // The number of the last operation a required field (comma list) needs:
  // walking back, the first inserting source operation or operation that
  // computes one of the fields; -1 when none.
  static int GetLastRequiredOperationID(TLayerSolveOperations& operations, const std::string& requiredFields);
  // Source alias (as the operations name it) and the fields needed of it.
  using TRequiredSources = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // The sources the operations up to last read and the fields they need
  // (key names, source fields, identifiers of the filters).
  static TRequiredSources GetRequiredSourcesInfo(ILayer& layer, TLayerSolveOperations& operations, int last);
  // A fresh context for a source: the calculated layer's parameter passing
  // (variant 1) with the renames, then "$Solver.РазрешитьВыборНепринятых".
  static Ptr<IVariables> CreateContextForSource(ILayer& layer, const std::string& renames, ILayer& source);
  // The fields of role 3 of the layer set to 0 in data.
  static void ClearCalculatedFields(ILayer& layer, TStaticSet& data);
  // Identifiers -1, -2 ... below the context's counter for the rows of data
  // without one; the counter follows. Pending changes of data are accepted.
  static void GenNewIDs(ILayer& layer, TStaticSet& data, ILayerSolveContext& context);

  // Whether the layer's calculation is in progress (on the stack).
  bool InCalculation(const ILayer& layer) const;

  // -- record links and record sources of a calculation (RecordLinks.cpp)
  // Record links on for the link type (below 0: off).
  void InitSourceIDs(ILayer& layer, int linkType);
  void DoneSourceIDs();
  bool SourceIDsOn() const { return linksOn_; }
  int LinkType() const { return linkType_; }
  // The links table of the running calculation (nil when links are off).
  TStaticSet* LinksData() const { return linksData_.get(); }
  // After a source grouping: the links between the working rows and the
  // source rows (keyList: the "keys=" item or "*").
  void AddIDs(ILayer& layer, ILayer& source, TStaticSet& work, const std::string& keyList,
              const std::string& formattedKeys);
  // Writes the links table into the layer's record-links layer.
  void DoSaveIDs(ILayer& layer);
  // Consist-analysis mode: the calculated record of every source record.
  static void FillRecordsSourcesList(ILayerSolveContext& context, ILayer& source, TStaticSet& work,
                                     const std::string& sourceAlias, const std::string& keys);

  // -- log
  void LogEx(const std::string& text) const;
  void IncLogOffset() { indent_ += "    "; }
  void DecLogOffset() {
    if (indent_.size() > 3) indent_.resize(indent_.size() - 4);
  }
  const std::string& LogIndent() const { return indent_; }

  // -- one record, macros (LayerSolverInline.cpp, LayerMacros.cpp)
  // Runs one grouping operation (operationID, 0: the current one; of the
  // layer's operations when none are given) for the dataset's current
  // record: with copyRecord on a copy of it in the solve context's working
  // data, writing back only the fields whose values changed; else on the
  // dataset's rows themselves. Nothing happens without a solve context.
  // "Не найдена операция с OperationID N в слое A" for a number not there.
  void ExecOperationInline(ILayer& layer, TStaticSet& dataSet, bool copyRecord, int operationID,
                           TLayerSolveOperations* operations);
  // Runs the layer's macros of one moment (afterCalculation's low byte
  // not 0: the "+" names, else the others; LayerMacros.h); false when the
  // description names no macros.
  bool ExecScripts(ILayer& layer, ILayer* controlSource, int afterCalculation, TInterfaceMap* sourceLayers);
  // Runs the macro root\folder\macroName with the named values as its one
  // argument ("LayerData" set to the layer's data when a layer is given).
  void CallMacrosForLayer(ILayer* layer, const Ptr<IVariables>& variables, const std::string& folder,
                          const std::string& macroName);

  TLayersManager* Manager() const { return manager_; }

  struct TDependency {
    std::string Foreign, Primary, Type;
  };
  const std::vector<TDependency>& Dependencies() const { return deps_; }

 private:
  Ptr<TLayerSolveInfo> initNewSolveInfo(const Ptr<ILayer>& target, ILayer* context);
  void addDependency(const std::string& foreign, const std::string& primary, const char* type);
  void doGroupData(ILayer& layer, TLayerSolveInfo& info, ILayerSolveContext& context, TStaticSet& work);
  void doCheckNotZero(TLayerSolveInfo& info, TStaticSet& work);
  void doKeyGen(ILayer& layer, TLayerSolveInfo& info, TStaticSet& work);

  struct TStackRow {
    std::string Alias, Fields;
    const void* Object;
  };

  TLayersManager* manager_;
  std::vector<Ptr<TLayerSolveInfo>> infos_;
  std::vector<TDependency> deps_;
  std::string currentField_;
  std::vector<TStackRow> stack_;
  bool stackReported_ = false;
  int stackOption_ = -1;
  std::string indent_;
  // record links of the running calculation (RecordLinks.cpp)
  bool linksOn_ = false;
  int linkType_ = 0;
  Ptr<TStaticSet> linksData_;
};

// The solver of the process's layers manager (made on first use with the
// manager, dropped with it).
TLayerSolver& GetLayerSolver();
// The solver when one exists, else nil.
Ptr<TLayerSolver> FindLayerSolver();

}  // namespace vt
