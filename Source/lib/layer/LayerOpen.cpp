// Opening a layer: the context, the filter and grouping the condition
// events give, the read through the data access, the calculation, the
// inner and control filters; and the rollback of a layer's changes.

#include "lib/layer/LayerOpen.h"

#include <algorithm>

#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/SolveContext.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

// The hooks live in a function-local static, built on the first call and returned by reference, so
// a module that sets a seam changes what later opens see. Just RevertAppliedTypes gets a default
// here; the other two start empty, which is why callers test a seam before calling it.
TLayerOpenHooks& LayerOpenHooks() {
  static TLayerOpenHooks hooks = [] {
    TLayerOpenHooks h;
    // The manager's applied types put back before a re-customization.
    h.RevertAppliedTypes = [](ILayer& layer, ILayerDescription& description) {
      // Without a manager the answer is 0, which RecustomizeDataForContext takes as "no types
      // changed" and so leaves the dataset as it is.
      Ptr<TLayersManager> manager = FindLayersManager();
      return manager ? manager->RevertAppliedTypes(description, layer.GetLayerID()) : 0;
    };
    return h;
  }();
  return hooks;
}

namespace {

// True when the value is the integer n (texts that are no number are not).
bool ValueIs(const Variant& v, int n) {
  if (v.IsClear()) return false;
  // A conversion that throws counts as "not equal", so a malformed context flag leaves its option
  // off instead of failing the open.
  try {
    return v.AsInt64() == n;
  } catch (const std::exception&) {
    return false;
  }
}

Variant LayerValue(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }

// Items of a comma list, trimmed, empty ones left out.
std::vector<std::string> CommaItems(const std::string& text) {
  // For example "A, ,B" gives the two items A and B; BuildGroupClause relies on this to compare
  // names without stray blanks.
  std::vector<std::string> out;
  for (const std::string& item : Split(text, ',', true, true))
    if (!Trim(item).empty()) out.push_back(Trim(item));
  return out;
}

std::string JoinComma(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Open

void TLayer::Open(const Ptr<IVariables>& context, bool calculate) {
  // 1. What belongs to the previous data goes, the record links too.
  ReleaseRecordLinks();
  // Resetting the pointer gives up just this layer's reference, so the list is finalized
  // explicitly first, in case something else still holds it.
  if (entityList_) {
    if (Ptr<IObject> o = entityList_.as<IObject>()) o->Finalize();
    entityList_.reset();
  }
  ClearDetailsList();
  // Entries of an earlier open must not restrict this one. The caller must not pass this same
  // object as context: it is emptied here, before Assign copies from it.
  contextParams_->Clear();

  // 2. The caller's context.
  if (context) {
    contextParams_->Assign(context.get());
    if (ValueIs(contextParams_->Value(kNsiHistoryParam), 1)) {
      Ptr<IController> history;
      // Only the creation is guarded: a missing controller is skipped, while an error raised by
      // its Perform leaves Open.
      try {
        history = CreateController(kNsiHistoryController);
      } catch (const std::exception&) {
        history = nullptr;  // the reference-history module is not there
      }
      if (history) {
        Ptr<ILayer> caption = GetCaption();
        Ptr<IParamValues> bag = NewParams({{"Слой", caption ? LayerValue(caption.get()) : Variant::Null()},
                                           {"Детализация", LayerValue(this)}});
        history->Perform(bag.get());
      }
    }
    // The entry doubles as a status: 1 asks for the aspect, 2 says it was attached, 3 that
    // attaching failed. Since only 1 starts the controller, a context that carries the outcome
    // does not attach it again. A failure here does not stop the open.
    if (ValueIs(contextParams_->Value(kAttachAspectParam), 1)) {
      try {
        Ptr<IController> aspect = CreateController(kAttachAspectController);
        Ptr<IParamValues> bag =
            NewParams({{"ИмяАспекта", Variant(kAmendmentsAspect)}, {"Объект", LayerValue(this)}});
        aspect->Perform(bag.get());
        contextParams_->SetValue(kAttachAspectParam, Variant(2));
      } catch (const std::exception&) {
        contextParams_->SetValue(kAttachAspectParam, Variant(3));
      }
    }
  }

  // 3.-4. Handlers add their context values; the applied types follow the
  // version context.
  Ptr<IParamValues> layerBag = NewParams({{kLayerParam, LayerValue(this)}});
  // The handlers run before anything below reads the context, because what they add may include
  // the version, the data class override, filter values and grouping entries.
  FireEvent(kAddContextParamsEvent, layerBag.get());
  // This has to come before the layer reference is set, since it may change
  // layerDataClassOverride_, which decides whether the reference is kept or removed.
  RecustomizeDataForContext();

  // 5. The identifier under which the layer's rows are stored: the number
  // before "@" of the table name, else the layer's own identifier.
  if (layerDataClassOverride_ < 0)
    contextParams_->Remove(kLayerRefParam);
  else
    contextParams_->SetValue(kLayerRefParam, Variant(description_ ? description_->GetCriteria() : -1));

  // One of three sources supplies the rows. The filter, join, grouping and field list entries are
  // read in the last branch, so they do not shape the rows of the first two.
  if (IsCalculatedLayer()) {
    // 6. Calculated data is made in memory, never read.
    data_->Close();
    data_->Open();
  } else if (systemLayer_ && !IsServerKelv() && description_ &&
             description_->GetLayerType() >= kFirstSystemLayerType && FromLayerData()) {
    // 7. System layers come from the shared cache of their table.
    Ptr<TLayersManager> manager = GetLayersManager();
    // An unset seam is an error here, so that a system layer is not mistaken for one without rows.
    if (!LayersManagerHooks().OpenSystemLayer)
      throw Exception("TLayer.Open: нет доступа к данным системных слоёв");
    LayersManagerHooks().OpenSystemLayer(*manager, *this);
  } else {
    // 8. The SELECT of the layer through the data access.
    TSqlCondition joins, filter;
    BuildQueryFilter(contextParams_, joins, filter);
    std::string groupFields;
    Ptr<IVariables> aggregates;
    BuildGroupClause(contextParams_, groupFields, aggregates);
    const std::string fieldList =
        contextParams_->Has(kSelectFieldListParam) ? contextParams_->Value(kSelectFieldListParam).AsString() : "";
    const bool group = ValueIs(contextParams_->Value(kGroupDataParam), 1);

    Ptr<TLayersManager> manager = GetLayersManager();
    ILayerDataAccess* access = manager->GetLayerAccess(*this);
    if (!access) throw Exception("TLayer.Open: нет доступа к данным слоя " + GetAlias());
    access->OpenData(description_.get(), data_.get(), filter, aggregates, joins, fieldList, groupFields, group,
                     contextParams_);

    Ptr<ILayersEntityManager> em = GetEntityManager();
    Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
    // The layer is registered only with the manager it holds itself, and not when field names were
    // changed or the context opts out.
    if (em && entityManager_ && em.get() == entityManager_.get() && !(fields && fields->GetFieldNamesChanged()) &&
        !contextParams_->Has(kNoExternalRegistrationParam))
      entityManager_->RegisterExternalLayer(GetLayerStub().get());
  }

  // 9.-12.
  calculated_ = false;
  // An entity manager owned by this layer is refreshed after the new rows are in and before the
  // calculation runs; one that is not owned is left alone.
  if (ownEntityManager_ && entityManager_)
    if (Ptr<IRefreshable> r = Query<IRefreshable>(entityManager_)) r->Refresh();
  // Rows read with a chosen field list may lack fields the calculation needs, so they stay
  // uncalculated and calculated_ remains false.
  if (calculate && !contextParams_->Has(kSelectFieldListParam)) Calculate();
  // Once the solve context is dropped, ControlFilterRecord lets every row through.
  if (ownerEntityManager_ && !ownerEntityManager_->Cleared()) solveContext_.reset();

  // 13.-14.
  ApplyFilter();
  // Handlers see the rows calculated and filtered, but not yet regrouped by the step below.
  FireEvent(kAfterOpenEvent, nullptr);

  // 15. Rows regrouped in memory.
  if (contextParams_->Has(kGroupClauseParam)) {
    const std::string clause = contextParams_->Value(kGroupClauseParam).AsString();
    if (!Trim(clause).empty()) {
      // GroupData reads from one set and fills another, so the rows are first copied to a
      // temporary set and data_ is emptied to take the result. The temporary set is finalized on
      // success and on failure alike; after a failure data_ no longer holds the rows that were
      // read.
      Ptr<TStaticSet> rows = Make<TStaticSet>();
      rows->AssignFields(*data_);
      rows->Open();
      rows->PumpData(*data_, usUnmodified);
      data_->EmptyDataSet();
      try {
        data_->GroupData(rows.get(), "insert=true;" + clause);
      } catch (...) {
        rows->Finalize();
        throw;
      }
      rows->Finalize();
    }
  }
}

// Unlike Open, this takes no caller context, builds no filter, runs no calculation and does not
// fire the after-open event.
void TLayer::OpenEmpty() {
  if (entityList_) {
    if (Ptr<IObject> o = entityList_.as<IObject>()) o->Finalize();
    entityList_.reset();
  }
  ClearDetailsList();
  contextParams_->Clear();
  Ptr<IParamValues> layerBag = NewParams({{kLayerParam, LayerValue(this)}});
  FireEvent(kAddContextParamsEvent, layerBag.get());
  // Set unconditionally here, whereas Open removes the entry when no data class override is in
  // force; -1 stands for a layer without a description.
  contextParams_->SetValue(kLayerRefParam, Variant(description_ ? description_->GetCriteria() : -1));

  // The dataset opens empty: nothing may run its SQL meanwhile.
  Ptr<IInterface> queryManager = data_->QueryManager();
  // The query manager is put back on both paths; otherwise the dataset could not run its SQL on a
  // later open.
  data_->SetQueryManager(nullptr);
  try {
    data_->Close();
    data_->Open();
  } catch (...) {
    data_->SetQueryManager(queryManager);
    throw;
  }
  data_->SetQueryManager(queryManager);
  calculated_ = false;

  if (GetMetadataCache() && description_ && LayerOpenHooks().CheckFieldsInTable) {
    try {
      LayerOpenHooks().CheckFieldsInTable(*description_, customizer_ ? customizer_->GetQueryManager() : nullptr);
    } catch (const std::exception&) {
      // The check only marks missing columns; an empty layer opens anyway.
    }
  }
}

// Fits the fields' applied types to the version in the context. versionRecustomized_ remembers
// that an earlier open substituted types. For example, an open with version "5" that changes
// fields sets it; the next open without a version still enters, passes "-1", and clears it if
// fields were reverted; a third one skips the block.
void TLayer::RecustomizeDataForContext() {
  const bool wasActive = data_->Active();
  const bool hasVersion = contextParams_->Has(kVersionContextParam);
  if ((hasVersion || versionRecustomized_) && description_) {
    const std::string versionText = hasVersion ? contextParams_->Value(kVersionContextParam).AsString() : "";
    // The revert comes first so that types of a new version are laid over the defaults, not over
    // those of the previous version. With 0 changes nothing is substituted and the flag keeps its
    // value.
    const int changes = LayerOpenHooks().RevertAppliedTypes ? LayerOpenHooks().RevertAppliedTypes(*this, *description_) : 0;
    if (changes > 0) {
      if (LayersManagerHooks().ChangeAppliedTypes)
        LayersManagerHooks().ChangeAppliedTypes(*GetLayersManager(), *description_, hasVersion ? versionText : "-1");
      versionRecustomized_ = hasVersion;
      const std::string needed = contextParams_->Has(kSolverNeededFieldsParam)
                                     ? contextParams_->Value(kSolverNeededFieldsParam).AsString()
                                     : "";
      customizer_->CustomizeDataUpdate1(*data_, options_, needed);
      // Customizing may leave the dataset closed; it is reopened only if it was open on entry.
      if (wasActive && !data_->Active()) data_->Open();
    }
  }
  // Without this entry the override from an earlier open stays in force.
  if (contextParams_->Has(kOverrideLayerDataClassParam))
    layerDataClassOverride_ = static_cast<std::int16_t>(contextParams_->Value(kOverrideLayerDataClassParam).AsInt());
}

void TLayer::BuildQueryFilter(const Ptr<IVariables>& context, TSqlCondition& joins, TSqlCondition& filter) {
  TLayerQueryFilter built = BuildLayerQueryFilter(*this, context);
  joins = std::move(built.Joins);
  filter = std::move(built.Filter);
}

// Merges the explicit grouping list with the per-field entries. For example, the list "A, B" plus
// "$Layer.C.Группировать" = 1 gives "A,B,C", and "$Layer.S.Агрегат" adds S with that value to
// aggregates. Without such an aggregate entry, aggregates stays nil.
void TLayer::BuildGroupClause(const Ptr<IVariables>& context, std::string& groupFields, Ptr<IVariables>& aggregates) {
  groupFields.clear();
  aggregates = nullptr;
  if (context && context->Has(kGroupByFieldsParam)) groupFields = Trim(context->Value(kGroupByFieldsParam).AsString());
  std::vector<std::string> items = CommaItems(groupFields);
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  if (context && fields) {
    // The loop moves the description's own cursor and does not put it back, so a caller must not
    // count on its position afterwards.
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (fields->GetFieldRole() >= 3) continue;
      const std::string name = fields->GetFieldName();
      const std::string prefix = std::string(kLayerParamPrefix) + name;
      if (context->Has(prefix + kAggregateSuffix)) {
        if (!aggregates) aggregates = CoVariables::Create();
        aggregates->SetValue(name, context->Value(prefix + kAggregateSuffix));
      }
      // Any value that is neither clear nor 0 asks for grouping, a text that is not a number
      // included, because ValueIs answers false for it.
      if (context->Has(prefix + kGroupSuffix) && !ValueIs(context->Value(prefix + kGroupSuffix), 0) &&
          !context->Value(prefix + kGroupSuffix).IsClear()) {
        const bool present = std::any_of(items.begin(), items.end(),
                                          [&](const std::string& s) { return SameText(s, name); });
        if (!present) items.push_back(name);
      }
    }
  }
  groupFields = JoinComma(items);
}

// ---------------------------------------------------------------------------
// Filters

void TLayer::SetInnerFilter(const std::string& filter) {
  // The text is kept in the member so that Open can put the filter on again for newly read rows.
  innerFilter_ = filter;
  ApplyFilter();
}

void TLayer::ApplyFilter() {
  if (!data_) return;
  data_->SetFilter(innerFilter_);
  // The dataset has one switch for two filters, the inner text and the control records, so it
  // stays on while either needs it. SetOnlyControllingRecords follows the same rule.
  data_->SetFiltered(!innerFilter_.empty() || onlyControllingRecords_);
}

// The callback captures this layer by raw pointer, so it must be removed, or the dataset gone,
// before the layer is destroyed.
void TLayer::SetOnlyControllingRecords(bool value) {
  onlyControllingRecords_ = value;
  if (value)
    data_->SetOnFilterRecord([this](TStaticSet& ds, TRecordBuffer buf) { return ControlFilterRecord(ds, buf); });
  else
    data_->SetOnFilterRecord(nullptr);
  data_->SetFiltered(value || !innerFilter_.empty());
}

// Without a solve context, its sources or an ID field, nothing is filtered out. Otherwise a row
// passes when the sources hold a record with its ID as CalcRecordID and ControlRecordFlag 1. The
// ID is taken from the given buffer, as the row being tested need not be the current one.
bool TLayer::ControlFilterRecord(TStaticSet& dataSet, TRecordBuffer buffer) {
  if (!solveContext_) return true;
  TStaticSet* sources = solveContext_->GetRecordsSources();
  if (!sources) return true;
  TField* id = dataSet.FindField("ID");
  if (!id) return true;
  return sources->Locate("CalcRecordID;ControlRecordFlag",
                         std::vector<Variant>{id->GetBufValue(buffer), Variant(1)});
}

// ---------------------------------------------------------------------------
// Calculation

void TLayer::Calculate() {
  bool used = false;
  Calculate(nullptr, used, false);
}

void TLayer::Calculate(const Ptr<ILayer>& controlSource, bool& controlSourceUsed, bool consistAnalizeMode) {
  // Passes an empty map, not nil, so the pipeline steps find a SourceLayers object in the bag.
  Calculate(controlSource, Make<TInterfaceMap>(), consistAnalizeMode, controlSourceUsed);
}

void TLayer::Calculate(const Ptr<ILayer>& controlSource, const Ptr<TInterfaceMap>& sourceLayers,
                       bool consistAnalizeMode, bool& controlSourceUsed) {
  const bool active = data_->Active();
  const TBookmark mark = active ? data_->GetBookmark() : TBookmark{};
  const bool filtered = data_->Filtered();
  data_->DisableControls();
  // The filter is lifted so that the steps work on all rows, not just the visible ones; restore
  // puts it back whether they succeed or throw.
  data_->SetFiltered(false);
  auto restore = [&] {
    data_->SetFiltered(filtered);
    // The calculation may close the dataset or remove the marked row, so the bookmark is checked
    // before it is used.
    if (active && data_->Active() && data_->BookmarkValid(mark)) data_->GotoBookmark(mark);
    data_->EnableControls();
  };
  try {
    // One bag serves the opening event, the pipeline and the closing event, so values set at one
    // stage can be read at the next.
    Ptr<IParamValues> bag = NewParams();
    FireEvent(kCalculateEvent, bag.get());
    // A handler can switch the pipeline off through this entry. The closing event still fires and
    // the layer still counts as calculated, but controlSourceUsed keeps the value the caller gave
    // it.
    const bool disabled = bag->CheckValue("ОтключитьВычисление") && bag->Get_Value("ОтключитьВычисление").AsBool();
    if (!disabled) {
      // The list goes to the handlers inside the describe bag; they fill it with steps, and the
      // pipeline is built from it after the event returns.
      Ptr<IList> steps = Make<TArrayList>();
      Ptr<IParamValues> describe = NewParams({{"Описание", Variant(steps)}, {kLayerParam, LayerValue(this)}});
      FireEvent(kCalcPipelineEvent, describe.get());
      Ptr<TPipeline2> pipeline = Make<TPipeline2>(steps.get(), Ptr<IInterface>(static_cast<ILayer*>(this)));
      bag->Set_Value("ControlSource", controlSource ? LayerValue(controlSource.get()) : Variant::Null());
      bag->Set_Value("SourceLayers", sourceLayers ? Variant(sourceLayers) : Variant::Null());
      bag->Set_Value("Layer", LayerValue(this));
      bag->Set_Value("ConsistAnalizeMode", consistAnalizeMode);
      bag->Set_Value("ControlSourceUsed", false);
      try {
        pipeline->Perform(bag.get());
      } catch (...) {
        pipeline->Finalize();
        throw;
      }
      pipeline->Finalize();
      controlSourceUsed = bag->Get_Value("ControlSourceUsed").AsBool();
    }
    FireEvent(kAfterCalculateEvent, bag.get());
  } catch (...) {
    // On failure the dataset's filter, position and controls are restored before the error goes
    // on, and calculated_ is left unchanged.
    restore();
    throw;
  }
  restore();
  calculated_ = true;
}

// ---------------------------------------------------------------------------
// Rollback

void TLayer::Rollback(bool onlyThis) {
  // The caption is rolled back before this layer's own changes are checked, so it happens even
  // when this layer has none. Passing onlyThis skips that climb.
  if (!onlyThis)
    if (Ptr<ILayer> caption = GetCaption()) caption->Rollback(false);
  // Joined layers and record links count as changes too: a rollback that
  // skipped them would leave them to be saved by the next Commit.
  if (!LayerHasChangesToSave(*this)) return;
  Ptr<IParamValues> bag = NewParams({{kLayerParam, LayerValue(this)}});
  FireEvent(kBeforeRollbackEvent, bag.get());
  InternalRollback();
  // The joined layers were already rolled back inside InternalRollback; this second pass with
  // jlaClear must follow it.
  ProcessJoinedLayers(*this, jlaClear);
  Ptr<IParamValues> empty = NewParams();
  FireEvent(kAfterRollbackEvent, empty.get());
  customizer_->SetRecordCancelLock(false);
}

void TLayer::InternalRollback() {
  // The flag covers just the dataset's CancelUpdates and is lowered on both paths, since a flag
  // left up would make later work look like part of a rollback.
  inRollback_ = true;
  try {
    if (data_->Active()) data_->CancelUpdates();
  } catch (...) {
    inRollback_ = false;
    throw;
  }
  inRollback_ = false;
  if (painter_ && LayerOpenHooks().CancelPainterUpdates) LayerOpenHooks().CancelPainterUpdates(*this, *painter_);
  RollbackChangedDetails();
  ProcessJoinedLayers(*this, jlaRollback);
  // The record links form a layer of their own, so cancelling this dataset's updates does not
  // reach them; they are rolled back separately when the seam supplies that layer.
  if (LayerSaveHooks().RecordLinks)
    if (Ptr<ILayer> links = LayerSaveHooks().RecordLinks(*this)) links->Rollback(false);
}

}  // namespace vt
