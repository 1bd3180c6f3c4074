// The solve context of a calculated layer and the layer operations around
// calculation, control and joined layers.

#include "lib/layer/SolveContext.h"

#include <cmath>

#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayerCommitProgressSteps.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/UnsetSlots.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// Goes before the whole name, so a control source "X" without rows is listed as "{Нет данных}
// Control: X".
const char* const kNoData = "{Нет данных} ";
const char* const kControlPrefix = "Control: ";

// A missing or closed dataset counts as having no records. The activity test comes first, so the
// row count is asked only of an open dataset.
bool HasRecords(ILayer& layer) {
  TStaticSet* ds = layer.GetData();
  return ds && ds->Active() && ds->RecordCount() > 0;
}

// The text of a context entry ("" when absent).
std::string ContextText(ILayer& layer, const char* name) {
  // No context, no such entry and a cleared value all give "", so a caller cannot tell these cases
  // apart.
  Ptr<IVariables> context = layer.GetContextParams();
  if (!context || !context->Has(name)) return std::string();
  const Variant v = context->Value(name);
  return v.IsClear() ? std::string() : v.AsString();
}
}  // namespace

// ---------------------------------------------------------------------------
// TLayerSolveContext

TLayerSolveContext::TLayerSolveContext()
    : sources_(Make<TInterfaceMap>()),
      data_(Make<TStaticSet>()),
      controlSources_(Make<TInterfaceListEx>()),
      backGroup_(Make<TInterfaceMap>()) {
  data_->SetCachedUpdates(true);
}

TLayerSolveContext::~TLayerSolveContext() = default;

// Empties the lists first, while the containers still exist, then finalizes the owned datasets and
// drops every pointer. The base class goes last. Getters that test their pointer answer null after
// this.
void TLayerSolveContext::DoFinalize() {
  ClearSourceLayersList();
  if (data_) data_->Finalize();
  if (recordsSources_) recordsSources_->Finalize();
  data_.reset();
  recordsSources_.reset();
  sources_.reset();
  backGroup_.reset();
  controlSources_.reset();
  TBaseObject::DoFinalize();
}

// Scans in map order and compares the name exactly, with no case folding here; AddSourceLayer
// passes an upper-cased key. An unknown name gives null, unlike a bad index in
// GetSourceLayerByIndex, which raises.
Ptr<ILayer> TLayerSolveContext::GetSourceLayer(const std::string& name) {
  if (!sources_) return nullptr;
  for (int i = 0; i < sources_->Count(); ++i)
    if (sources_->NameAt(i) == name) return Query<ILayer>(sources_->ItemAt(i));
  return nullptr;
}

Ptr<ILayer> TLayerSolveContext::GetSourceLayerByIndex(int index) {
  if (!sources_ || index < 0 || index >= sources_->Count())
    throw EIndexOutOfBoundsException(this, "GetSourceLayerByIndex", "индекс " + std::to_string(index) + " вне границ");
  return Query<ILayer>(sources_->ItemAt(index));
}

Ptr<ILayer> TLayerSolveContext::GetControlSource(int index) {
  if (!controlSources_) return nullptr;
  return controlSources_->GetAs<ILayer>(index);
}

// Built on the first request and only while the consistency mode is on; otherwise null. Once built
// it keeps being returned, even if the mode is switched off later.
TStaticSet* TLayerSolveContext::GetRecordsSources() {
  if (!recordsSources_ && consistAnalize_) {
    Ptr<TStaticSet> t = Make<TStaticSet>();
    t->SetCachedUpdates(true);
    t->AddFieldDef("Source", TFieldType::ftString, 255);
    t->AddFieldDef("SourceRecordID", TFieldType::ftInteger);
    t->AddFieldDef("CalcRecordID", TFieldType::ftInteger);
    t->AddFieldDef("ControlRecordFlag", TFieldType::ftInteger);
    t->Open();
    t->SetIndexFieldNames("Source;SourceRecordID");
    // Stored only when open and indexed, so an error in a step above leaves no half-built dataset
    // behind and the next call starts again.
    recordsSources_ = t;
  }
  return recordsSources_.get();
}

void TLayerSolveContext::AddSourceLayer(const Ptr<ILayer>& layer, const std::string& name) {
  // "Main" and "MAIN" give the same key, so the second call changes nothing and raises nothing.
  const std::string key = UpperCase(name);
  if (GetSourceLayer(key)) return;
  // The map folds case itself; keep the first one registered.
  if (sources_->Contains(key)) return;
  sources_->Put(key, layer);
}

// Looks for this very object by its interface pointer, not by alias or layer identifier.
bool TLayerSolveContext::IsControlSource(ILayer* layer) {
  if (!controlSources_ || !layer) return false;
  return controlSources_->IndexOf(static_cast<IInterface*>(layer)) >= 0;
}

// Empties the containers but keeps them, along with both datasets. SetControlSources stores the
// caller's list itself, so that list is emptied for its other holders too.
void TLayerSolveContext::ClearSourceLayersList() {
  if (sources_) sources_->Clear();
  if (backGroup_) backGroup_->Clear();
  if (controlSources_) controlSources_->Clear();
}

// Passes control results up a chain: data is grouped into each back-group layer's dataset, then
// that layer's own context does the same with its dataset as the source. The recursion stops at a
// layer without a solve context or with an empty back group, so the chain must not lead back to
// itself.
void TLayerSolveContext::DoControlBackGroup(IInterface* data) {
  auto* source = dynamic_cast<TStaticSet*>(data);
  if (!source) throw Exception("TLayerSolveContext.DoControlBackGroup: в Data требуется TStaticSet");
  for (int i = 0; i < backGroup_->Count(); ++i) {
    Ptr<ILayer> layer = Query<ILayer>(backGroup_->ItemAt(i));
    TStaticSet* target = layer ? layer->GetData() : nullptr;
    if (!target) throw Exception("TLayerSolveContext.DoControlBackGroup: в ControlSource.Data требуется TStaticSet");
    // The name of a back-group entry carries the key fields that match rows. The options ask for
    // the highest ControlResult and the joined ControlMessage of the matching rows.
    const std::string options =
        "insert=false;default=false;ControlResult=max(ControlResult);ControlMessage=sum(ControlMessage)" +
        FormatKeys(backGroup_->NameAt(i), true);
    // Must come before the recursive call, which reads the results this step has just put into
    // target.
    target->GroupData(source, options);
    if (Ptr<ILayerSolveContext> own = layer->GetSolveContext()) own->DoControlBackGroup(target);
  }
}

// ---------------------------------------------------------------------------
// Layer operations

TLayerSolverHooks& LayerSolverHooks() {
  // One table for the whole process, made on the first call. Callers get a reference, so a hook
  // set later is seen by the next operation.
  static TLayerSolverHooks hooks;
  return hooks;
}

Ptr<IVariables> GetSolverCache(ILayer& layer) {
  Ptr<ILayerSolveContext> context = layer.GetSolveContext();
  if (!context) return nullptr;
  Ptr<IVariables> cache = CoVariables::Create();
  if (Ptr<TInterfaceMap> sources = context->GetSourceLayers()) {
    for (int i = 0; i < sources->Count(); ++i) {
      Ptr<ILayer> source = Query<ILayer>(sources->ItemAt(i));
      if (!source) continue;
      const std::string alias = source->GetAlias();
      cache->SetValue(HasRecords(*source) ? alias : kNoData + alias, Variant(source));
    }
  }
  if (Ptr<TInterfaceListEx> controls = context->GetControlSources()) {
    for (int i = 0; i < controls->Count(); ++i) {
      Ptr<ILayer> control = controls->GetAs<ILayer>(i);
      if (!control) continue;
      const std::string name = kControlPrefix + control->GetAlias();
      cache->SetValue(HasRecords(*control) ? name : kNoData + name, Variant(control));
    }
  }
  // An empty list is answered as null, the same as a layer without a solve context.
  return cache->Count() > 0 ? cache : nullptr;
}

bool ControlLayerData(ILayer& layer, const std::string& controlAlias, const Ptr<IInterface>& form, bool showForm,
                      IParamValues* params) {
  const TLayerSolverHooks& hooks = LayerSolverHooks();
  // Unset: the layers manager's identifier of the alias.
  int controlId = -1;
  // A set hook decides alone: the layers manager is not asked even when the hook finds nothing.
  if (hooks.GetLayerIDByAlias)
    controlId = hooks.GetLayerIDByAlias(controlAlias);
  else if (Ptr<TLayersManager> manager = FindLayersManager())
    controlId = manager->GetLayerIDByAlias(controlAlias, true);
  // Tested before the checker hook, so an unknown alias answers false instead of raising, even
  // with no checker installed.
  if (controlId < 1) return false;
  // A control without the checker cannot be run: not a passed control.
  if (!hooks.ControlLayerData)
    throw Exception("ControlLayerData: не установлен контролёр слоёв (TLayerChecker), контроль " + controlAlias +
                    " слоя " + layer.GetAlias() + " не выполнить");
  Ptr<IInterface> ownForm;
  // A form given by the caller is used as it is; a new one is made only when the form is to be
  // shown. Without a form maker the control still runs, with a null form.
  if (!form && showForm && hooks.NewControlForm) ownForm = hooks.NewControlForm();
  if (!form && showForm && !hooks.NewControlForm)
    WarnUnsetSlotOnce("LayerSolverHooks.NewControlForm", "форма контроля не показывается (нет модуля экранов)");
  // A form made here goes with ownForm, also when the control raises.
  return hooks.ControlLayerData(layer, controlId, 2, params, showForm, form ? form : ownForm);
}

bool HasControlRules(ILayer& layer) {
  const TLayerSolverHooks& hooks = LayerSolverHooks();
  if (!hooks.ControlRulesCount) {
    WarnUnsetSlotOnce("LayerSolverHooks.ControlRulesCount",
                      "правила контроля слоёв не читаются (нет контролёра слоёв TLayerChecker)");
    return false;
  }
  return hooks.ControlRulesCount(layer.GetLayerID()) > 0;
}

bool IsFixedLineLayer(ILayer& layer) {
  // The tests on the layer itself come before the solver hook, so the warning about a missing
  // solver appears only for layers that could be fixed-line ones.
  if (!layer.FromLayerData() || layer.IsCalculatedLayer()) return false;
  Ptr<ILayerDescription> d = layer.GetDescription();
  if (!d || d->GetIsGeneralized()) return false;
  const TLayerSolverHooks& hooks = LayerSolverHooks();
  if (!hooks.SolveOperations) {
    WarnUnsetSlotOnce("LayerSolverHooks.SolveOperations",
                      "операции вычисления слоёв не читаются (нет вычислителя слоёв TLayerSolver)");
    return false;
  }
  for (const TSolveOperationInfo& op : hooks.SolveOperations(layer.GetLayerID()))
    if ((op.Type == 1 || op.Type == 3) && op.Insert && !op.SourceLayerName.empty()) return true;
  return false;
}

bool IsUnsavedLine(TStaticSet& data) {
  TField* id = data.FindField("ID");
  return !id || id->IsNull() || id->AsLargeInt() <= 0;
}

void ProcessJoinedLayers(ILayer& layer, int action) {
  Ptr<IVariables> context = layer.GetContextParams();
  if (!context || !context->Has(kJoinedLayersParam)) return;
  const Variant entry = context->Value(kJoinedLayersParam);
  if (!entry.IsInterface()) return;
  Ptr<IVariables> joined = Query<IVariables>(entry.AsInterface());
  if (!joined) return;
  // Empties the list object itself and touches no layer in it.
  if (action == jlaClear) {
    joined->Clear();
    return;
  }
  // The layers first: a joined layer's own save may change the list.
  std::vector<Ptr<ILayer>> layers;
  for (int i = 0; i < joined->Count(); ++i) {
    const Variant v = joined->ValueAt(i);
    if (!v.IsInterface()) continue;
    if (Ptr<ILayer> l = Query<ILayer>(v.AsInterface())) layers.push_back(l);
  }
  const int count = static_cast<int>(layers.size());
  for (int i = 0; i < count; ++i) {
    ILayer& item = *layers[static_cast<std::size_t>(i)];
    switch (action) {
      case jlaCommit:
        // Reported before the save, whichever way it is done. An error in one save leaves the
        // loop: earlier layers stay saved, later ones are not reached.
        ReportJoinedLayerSave(layer, item, i, count);
        if (LayerSolverHooks().CommitJoinedLayer) LayerSolverHooks().CommitJoinedLayer(layer, item, i, count);
        else item.Commit(true);
        break;
      case jlaRollback:
        item.Rollback(true);
        break;
      case jlaCommitUpdates:
        item.CommitDataUpdates();
        break;
      default:
        break;
    }
  }
}

// Only a non-empty text blocks the save; an entry that is present but blank does not. With both
// groupings set, the in-memory one is reported.
void CheckIfCanCommit(ILayer& layer) {
  if (!ContextText(layer, kGroupClauseParam).empty())
    throw Exception("Слой \"" + layer.GetAlias() + "\" открыт с группировкой данных, сохранение невозможно!");
  if (!ContextText(layer, kGroupByFieldsParam).empty())
    throw Exception("Слой \"" + layer.GetAlias() + "\" открыт с SQL-группировкой, сохранение невозможно!");
}

int CompareNumberStr(std::string_view a, std::string_view b) {
  double x = 0, y = 0;
  // -999 lies outside the -1, 0, 1 answers, so it can mark "not both numbers". "10" against "9"
  // gives 1, though as plain text "10" would come first.
  if (!TryStrToFloat(a, x) || !TryStrToFloat(b, y)) return -999;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// When the answer is false, result is left untouched.
bool LayerCompareSectors(bool caseSensitive, const TSector& sector, TRecordBuffer a, TRecordBuffer b, int& result) {
  if (sector.DataType() == sdtFloat) {
    // Values 5e-12 apart compare as equal here. A null on either side, or a larger difference,
    // falls through to the test below, which returns false for a float sector.
    if (!sector.BufIsNull(a) && !sector.BufIsNull(b) &&
        std::fabs(sector.GetBufFloat(a) - sector.GetBufFloat(b)) < 1e-11) {
      result = 0;
      return true;
    }
  }
  if (sector.DataType() != sdtString || !caseSensitive) return false;
  const std::string_view x = sector.GetBufStringView(a);
  const std::string_view y = sector.GetBufStringView(b);
  // Preset so that a sector not marked numeric and a numeric one holding a text such as "10a" both
  // reach the locale comparison.
  result = -999;
  if (sector.NumericText()) result = CompareNumberStr(x, y);
  if (result == -999) {
    const int c = CompareLocale(x, y, false);
    // Reduced to its sign, so both ways of comparing texts answer with -1, 0 or 1.
    result = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return true;
}

}  // namespace vt
