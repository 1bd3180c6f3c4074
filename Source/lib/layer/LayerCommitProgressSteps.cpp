// The progress calls of a layer's save and the layer's progress slot.

#include "lib/layer/LayerCommitProgressSteps.h"

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/UserOptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kEnableCommitProgressParam = "$System.EnableCommitProgress";

// The name shown for the layer comes from its description; a layer without one goes by its alias.
std::string layerNameOf(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d ? d->GetLayerName() : layer.GetAlias();
}

// The integer of the context value, 0 when absent or not a number.
int enableCommitProgressValue(ILayer& layer) {
  Ptr<IVariables> context = layer.GetContextParams();
  if (!context || !context->Has(kEnableCommitProgressParam)) return 0;
  try {
    const Variant v = context->Value(kEnableCommitProgressParam);
    return v.IsClear() ? 0 : v.AsInt();
  } catch (const std::exception&) {
    return 0;
  }
}

// The layer's own manager answers first, then the one FindLayersManager gives; with neither the
// answer is false. The context value travels as the second argument of the option request, 0 when
// it is absent or unreadable.
bool commitProgressWanted(ILayer& layer) {
  Ptr<TLayersManager> manager = Query<TLayersManager>(layer.GetManager());
  if (!manager) manager = FindLayersManager();
  return manager && manager->GetUserOption(uoLayerCommitProgress, Variant(enableCommitProgressValue(layer))).AsBool();
}

}  // namespace

// A progress that is held but not running counts as none, so the reporting calls below need only
// one test for nil.
Ptr<ICommitProgress> ActiveCommitProgress(ILayer& layer) {
  Ptr<ICommitProgress> p = layer.GetCommitProgress();
  return p && p->Active() ? p : nullptr;
}

void StartLayerCommitProgress(ILayer& layer) {
  // A layer with a caption does not ask the option and makes no progress of its own: it only joins
  // one already set on it, as ReportDetailSave does for a detail.
  if (layer.GetCaption()) {
    if (Ptr<ICommitProgress> p = layer.GetCommitProgress()) p->StartProgress(&layer, layerNameOf(layer));
    return;
  }
  if (!commitProgressWanted(layer)) return;
  Ptr<ICommitProgress> p = layer.GetCommitProgress();
  // A progress the layer already holds is started again; a new one is made only when there is
  // none. With the hook unset or answering nil the save goes on without progress.
  if (!p) {
    const auto& make = CommitProgressHooks().NewCommitProgress;
    if (!make || !(p = make(layer))) return;
    layer.SetCommitProgress(p);
  }
  p->StartProgress(&layer, layerNameOf(layer));
}

int CommitProgressRecordKind(int updateStatus) {
  switch (updateStatus) {
    case ukModified: return cpkModified;
    case ukInserted: return cpkAdded;
    case ukDeleted: return cpkDeleted;
    default: return cpkNone;
  }
}

void ReportRecordSave(ILayer& layer, int position, int count, int updateStatus, TStaticSet& data,
                      std::int32_t buffer) {
  Ptr<ICommitProgress> p = ActiveCommitProgress(layer);
  if (!p) return;
  Variant id;
  // The ID is read from the given buffer, which need not be the dataset's current record; without
  // an "ID" field it stays an empty value.
  if (TField* f = data.FindField("ID")) id = f->GetBufValue(buffer);
  p->SaveRecord(position, count, CommitProgressRecordKind(updateStatus), id);
}

void ReportRecordError(ILayer& layer, const std::string& message) {
  if (Ptr<ICommitProgress> p = ActiveCommitProgress(layer)) p->Error(&layer, message, true);
}

void ReportDetailSave(ILayer& master, ILayer& detail, int position, int count) {
  Ptr<ICommitProgress> p = ActiveCommitProgress(master);
  if (!p) return;
  // The master's ID stays 0 when the dataset is missing or closed, has no "ID" field or holds null
  // there.
  int masterId = 0;
  if (TStaticSet* data = master.GetData())
    if (TField* f = data->FindField("ID"); f && data->Active() && !f->IsNull()) masterId = f->AsInteger();
  p->SaveDetails(layerNameOf(detail), masterId, position, count);
  // Handed over only after SaveDetails returned: when that call raises the cancel, the detail
  // keeps the progress it had.
  detail.SetCommitProgress(p);
}

void ReportJoinedLayerSave(ILayer& owner, ILayer& joined, int position, int count) {
  Ptr<ICommitProgress> p = ActiveCommitProgress(owner);
  if (!p) return;
  p->SaveJoinedLayers(layerNameOf(joined), position, count);
  joined.SetCommitProgress(p);
}

void ReportRecordLinksSave(ILayer& layer, ILayer& links) {
  Ptr<ICommitProgress> p = ActiveCommitProgress(layer);
  if (!p) return;
  links.SetCommitProgress(p);
  // A closed or absent dataset of links is reported as 0 records.
  TStaticSet* data = links.GetData();
  p->SaveRecordLinks(data && data->Active() ? data->RecordCount() : 0);
}

void ReportLayerSaved(ILayer& layer) {
  if (Ptr<ICommitProgress> p = ActiveCommitProgress(layer)) p->Saved(&layer);
}

void ReportLayerSaveFailed(ILayer& layer, const std::exception_ptr& error) {
  Ptr<ICommitProgress> p = ActiveCommitProgress(layer);
  if (!p) return;
  std::string message;
  try {
    // Rethrowing is the way to reach the text behind an exception_ptr. The message stays empty for
    // a null pointer or an error not derived from std::exception.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  // The save fails anyway: a stop pressed meanwhile changes nothing.
  try {
    p->Error(&layer, message, false);
  } catch (const ELayerCommitCancelled&) {
  }
  // Kept in a try of its own so that the layer's part still ends when Error raised the cancel.
  try {
    p->Release(&layer);
  } catch (const ELayerCommitCancelled&) {
  }
}

bool IsCommitCancelled(const std::exception& error) {
  return dynamic_cast<const ELayerCommitCancelled*>(&error) != nullptr;
}

// ---------------------------------------------------------------------------

void TLayer::SetCommitProgress(const Ptr<ICommitProgress>& progress) {
  // Setting the same progress again must change nothing: ReleaseAndFree would otherwise end a
  // progress the layer goes on holding, for example when a detail is handed its master's at a
  // second save.
  if (commitProgress_ == progress) return;
  // One this layer made ends here; one borrowed from a master stays.
  if (commitProgress_) commitProgress_->ReleaseAndFree(this);
  commitProgress_ = progress;
}

}  // namespace vt
