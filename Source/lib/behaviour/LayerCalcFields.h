#pragma once
// The calculated fields of a layer, as its customizer keeps them: one info
// per field that the layer's solve info computes, in the order in which a
// changed field must be followed through them.
//
//   - an "Expression" info (TExpressionListLinkedInfo) for a formula over
//     fields of the same record (an operation of type 1 without a source
//     layer: every item of its mapping, an aggregate around the formula
//     taken off);
//   - a TLinkedCalcFieldInfo for a field a group operation computes from a
//     source (type 1 with a source, or type 3, that inserts no rows): its
//     links are the operation's key fields, and a change of one of them
//     runs that one operation on the record through the solver.
//
// Sorted depth first: an expression follows the calculated fields it reads,
// so every field sees the new values of the fields it depends on.
//
//   TLayerCalcFields calc(layer);
//   calc.CreateCalcFields(factory);   // "Сумма=sum(Кол*Цена);Итог=Сумма+1"
//   calc.List();                      // Сумма (Кол*Цена), Итог (Сумма+1)
//   calc.FieldChanged(data, field);   // Кол changed: Сумма, then Итог

#include <string>
#include <utility>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "lib/layer/LinkedFields.h"

namespace vt {

class TLayerSolveInfo;
class TStaticSet;
class TField;

// (field name, info) in dependency order; the same shape as the
// customizer's linked-field list.
using TCalcFieldList = std::vector<std::pair<std::string, Ptr<TLinkedFieldInfo>>>;

// The name of the links of a TLinkedCalcFieldInfo.
inline constexpr const char* kLayerCalcLinkName = "LayerCalc";

// Splits a mapping at every ";" outside quotes ('…' inside "…" and the other
// way round do not count); items are trimmed and kept also when empty.
// Raises "TLayerCustomizer.CreateCalcFields: Незаконченная строка в
// выражении: " and the rest when a quote is left open.
void CommaTextEx(const std::string& text, std::vector<std::string>& list);

// The argument of an aggregate sum(…), min(…), max(…) or avg(…) (any case);
// any other text unchanged (count(x) stays whole).
std::string PrepareFormula(const std::string& value);

// A field computed by a group operation of the layer's solve info.
class TLinkedCalcFieldInfo : public TExpressionListLinkedInfo {
 public:
  // The layer is not counted (its customizer owns the info).
  explicit TLinkedCalcFieldInfo(ILayer* layer) : layer_(layer) {}
  static Ptr<TLinkedCalcFieldInfo> CreateCalc(ILayer* layer) { return Make<TLinkedCalcFieldInfo>(layer); }

  // From the operation current in the solve info: its number and, as
  // active links "LayerCalc", its key fields (the part before "=").
  void AddFieldsFromFormula(TLayerSolveInfo& info);
  int OperationID() const noexcept { return operationId_; }
  ILayer* Layer() const noexcept { return layer_; }
  void Detach() noexcept { layer_ = nullptr; }

  // Nothing to keep in step from the parent's side.
  void SynchronizeValues(TStaticSet&) override {}
  void FullSynchronizeValues(TStaticSet&) override {}
  // Runs the info's operation on the dataset's current record through the
  // solver of the process's layers manager (copy of the record, changed
  // fields written back). Nothing happens without a layer or a solver, or
  // while the info is already running.
  void LookupByActiveField(TStaticSet& data, const std::string& fieldName) override;

 private:
  ILayer* layer_;
  int operationId_ = 0;
  // The source the operation reads (empty: the layer's own rows).
  std::string sourceName_;
  bool running_ = false;
};

class TLayerCalcFields {
 public:
  // The layer is not counted (it owns the customizer that owns this).
  // factory: the kinds of the "Expression" infos (nil: the layer model's own).
  explicit TLayerCalcFields(ILayer* layer, const TLinkedFieldInfoFactory* factory = nullptr)
      : layer_(layer), factory_(factory) {}
  ~TLayerCalcFields();
  TLayerCalcFields(const TLayerCalcFields&) = delete;
  TLayerCalcFields& operator=(const TLayerCalcFields&) = delete;

  void Detach();
  // Frees the infos and builds them again (the "Expression" infos through
  // the factory given here or, when nil, to the constructor). On the server of the
  // remote-workplace edition every field whose formula is quoted ('…' or
  // "…", longer than two) is an expression of its inner text; elsewhere
  // the layer's solve info is read. A cycle among expressions raises
  // "Обнаружена циклическая зависимость между вычислимыми полями в слое "
  // and the alias.
  void CreateCalcFields(const TLinkedFieldInfoFactory* factory = nullptr);
  // The same from a given solve info (its operations walked first to
  // last; the current operation is put back).
  void CreateCalcFieldsFromInfo(TLayerSolveInfo& info, const TLinkedFieldInfoFactory* factory = nullptr);
  const TCalcFieldList& List() const noexcept { return list_; }
  bool Built() const noexcept { return built_; }
  // Puts a ready list in place (as built).
  void ReplaceList(TCalcFieldList list) {
    list_ = std::move(list);
    built_ = true;
  }
  // Frees the infos; the list is built again on its next use.
  void ClearCalcFieldsList();

  // A field of the dataset changed: every info that has it as an active
  // link recalculates its field, in list order. Builds the list first
  // when it is not built.
  void FieldChanged(TStaticSet& data, TField& field);

 private:
  void add(const std::string& name, const Ptr<TLinkedFieldInfo>& info);
  void sortCalcFields();
  void addCalcFieldRecursive(const std::pair<std::string, Ptr<TLinkedFieldInfo>>& entry, const TCalcFieldList& work,
                             std::vector<std::string>& path);

  ILayer* layer_;
  TCalcFieldList list_;
  const TLinkedFieldInfoFactory* factory_;
  bool built_ = false;
};

}  // namespace vt
