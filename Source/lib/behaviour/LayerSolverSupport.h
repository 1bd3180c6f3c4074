#pragma once
// Pieces the solver's operation runs share: the text of a formula part with
// the layer's constants and the formula substitutions put in, the test for
// a layer kept in CalcData, and the guard that puts a dataset's filter back.

#include <exception>
#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

// The formula substitutions of the configuration put into a text
// (LayerSolver.cpp).
std::string ReplaceFormulaSubst(const std::string& text);

// The layer's constants ("<…>") and the formula substitutions put into a
// text.
inline std::string PrepareSolverText(ILayer& layer, const std::string& text) {
  std::string s = text;
  if (s.find('<') != std::string::npos)
    if (auto* l = dynamic_cast<TLayer*>(&layer)) s = l->ReplaceConstsInText(s);
  return ReplaceFormulaSubst(s);
}

// Whether the layer's rows live in the table CalcData.
inline bool IsCalcDataLayer(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d && SameText(d->GetTableName(), "CalcData");
}

// The log line of an operation's grouping: over a source layer's rows, or
// within the layer itself (LayerSolverExec.cpp).
std::string SolverGroupingLogText(ILayer& layer, ILayer& source, bool allRows, const std::string& grouping);

// The error of a failed grouping, naming the layer and the grouping text.
Exception SolverGroupingError(ILayer& layer, const std::string& grouping, const std::exception& e);

// Raises "Значение поля %s вычислено как бесконечность" (or "как не число")
// when a number column among the comma list of fields holds a value no
// number column can keep.
void CheckCalculatedNumbers(TStaticSet& data, const std::string& fieldNames);

// Filters a source's rows by an operation's filter text (calculated-data
// references resolved); used under a TSolverFilterRestore.
void SetSolverFilter(ILayer& layer, TStaticSet& data, const std::string& filter);

// Takes a dataset's filter off and puts it back on every path: filtered by
// its own text when it was, else unfiltered with its text back.
class TSolverFilterRestore {
 public:
  explicit TSolverFilterRestore(TStaticSet& ds) : ds_(ds), had_(ds.Filtered()), text_(ds.Filter()) {
    if (had_) ds_.SetFiltered(false);
    if (!text_.empty()) ds_.SetFilter("");
  }
  ~TSolverFilterRestore() {
    try {
      if (ds_.Filtered()) ds_.SetFiltered(false);
      if (ds_.Filter() != text_) ds_.SetFilter(text_);
      if (had_) ds_.SetFiltered(true);
    } catch (...) {
    }
  }
  TSolverFilterRestore(const TSolverFilterRestore&) = delete;
  TSolverFilterRestore& operator=(const TSolverFilterRestore&) = delete;

 private:
  TStaticSet& ds_;
  bool had_;
  std::string text_;
};

}  // namespace vt
