// Detail reference correction: when a header field that detail links read
// changes, the details loaded for the record follow it (their link fields
// and the "$Layer." values of their contexts); cancelling the header's
// changes puts the contexts back.

#include "lib/layer/DetailControllers.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerDetails.h"
#include <algorithm>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

// The correction is split over the save: the "before" event compares old and new header values and
// keeps the result in pending_, and the "after" event applies it, first to the contexts, then to
// the loaded records. The two cancel events undo on their own paths and don't read pending_.
void TLayerReferenceCorrectController::Run(IParamValues* params) {
  if (!params || !layer_) return;
  const std::string event = params->Get_Value(kEventNameParam).AsString();
  if (event == "ДоПринятияИзменений") {
    pending_ = BuildChangeValueMap(*layer_);
    // An empty result also clears the flag, so the changes of an earlier save are not applied
    // again by a save that changed no link value.
    hasPending_ = !pending_.empty();
  } else if (event == "ПослеПринятияИзменений") {
    if (hasPending_) {
      SetContextParams(*layer_, pending_);
      SetDetailValues(*layer_, pending_);
    }
  } else if (event == "ДоОтменыИзмененийЗаписи") {
    layer_->CancelCurrentDetailsUpdate();
  } else if (event == "ДоОтменыИзменений") {
    // SetContextParams is what fills savedContext_, so a cancel before any applied correction has
    // nothing to put back.
    if (!savedContext_.empty()) CancelContextParamsUpdates(*layer_);
  }
}

// Turns the link lists inside out: they are kept per detail, while the lookup goes by header
// field. A detail "Rows" whose link field "DocDept" reads the header's "DeptRef" gives
// cache_["DeptRef"]["Rows"] = "DocDept".
const TLayerReferenceCorrectController::TLinkCache& TLayerReferenceCorrectController::GetFieldDetailCacheList(
    TLayer& layer) {
  if (cacheBuilt_) return cache_;
  // Set before the work, so a layer without a description gets an empty cache and later calls
  // don't try again.
  cacheBuilt_ = true;
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription() ? layer.GetDescription()->GetFieldsDescription() : nullptr;
  if (!fields) return cache_;
  struct TRow {
    std::string Name;
    int Position;
  };
  std::vector<TRow> rows;
  // Names are copied out first, so the walk over the description's cursor has ended before
  // GetDetailLinkInfo is called.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int type = fields->GetFieldType();
    if ((type == 14 || type == 19) && fields->GetAggregateType() == 2)
      rows.push_back({fields->GetFieldName(), fields->GetFieldPosition()});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Position > b.Position; });
  for (const TRow& row : rows) {
    Ptr<IList> links = layer.GetDetailLinkInfo(row.Name);
    for (int i = 0; links && i < links->Count(); ++i) {
      Ptr<IDetailRefFieldInfo> link = DetailLinkAt(links.get(), i);
      // Source kind 0 reads a header field. For other kinds the source name is itself the value,
      // which no header change can alter, so they are left out.
      if (link && link->GetFilter() && link->GetSourceKind() == 0)
        cache_[link->GetSourceName()][row.Name] = link->GetFieldName();
    }
  }
  return cache_;
}

// Regroups changes by detail: "DeptRef" going from 5 to 7 gives changes["Rows"]["DocDept"] = 7 for
// the link above.
TLayerReferenceCorrectController::TChanges TLayerReferenceCorrectController::BuildChangeValueMap(TLayer& layer) {
  TChanges changes;
  TStaticSet& ds = *layer.GetData();
  if (ds.State() == TDataSetState::dsInsert) return changes;
  Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription();
  for (const auto& [headerField, details] : GetFieldDetailCacheList(layer)) {
    TField* f = ds.FindField(headerField);
    if (!f) continue;
    const Variant oldValue = f->OldValue(), newValue = f->Value();
    // Values are compared as text once both are set; going from null to a value, or back, counts
    // as a change.
    const bool same = (oldValue.IsClear() && newValue.IsClear()) ||
                      (!oldValue.IsClear() && !newValue.IsClear() && oldValue.AsString() == newValue.AsString());
    if (same) continue;
    for (const auto& [detailName, linkField] : details) {
      if (!fields || !fields->Find(detailName)) continue;
      changes[detailName][linkField] = newValue;
      // The detail of the old link values is loaded before the save.
      layer.GetDetail(detailName, 0, true);
    }
  }
  return changes;
}

void TLayerReferenceCorrectController::SetContextParams(TLayer& layer, const TChanges& changes) {
  for (const auto& [detailName, values] : changes) {
    Ptr<ILayer> detail = layer.GetDetail(detailName, 0, true);
    Ptr<IVariables> context = detail ? detail->GetContextParams() : nullptr;
    if (!context) continue;
    auto& saved = savedContext_[detailName];
    for (const auto& [field, value] : values) {
      const std::string name = "$Layer." + field;
      // Replaces entries the context already has and adds none; a null new value leaves the
      // context entry as it was.
      if (context->Has(name) && !value.IsClear()) {
        saved[field] = context->Value(name);
        context->SetValue(name, value.AsString());
      } else {
        saved[field] = value;
      }
    }
  }
}

// Writes the new values into each record the detail's cursor passes, through Edit and Post; a
// detail whose data is not open is skipped.
void TLayerReferenceCorrectController::SetDetailValues(TLayer& layer, const TChanges& changes) {
  for (const auto& [detailName, values] : changes) {
    Ptr<ILayer> detail = layer.GetDetail(detailName, 0, true);
    TStaticSet* dd = detail ? detail->GetData() : nullptr;
    if (!dd || !dd->Active()) continue;
    // The loop moves the detail's cursor, so the position is kept here and restored on both the
    // normal and the failing path, as are the controls.
    const TBookmark bm = dd->GetBookmark();
    dd->DisableControls();
    try {
      for (dd->First(); !dd->Eof(); dd->Next()) {
        dd->Edit();
        for (const auto& [field, value] : values) {
          TField* f = dd->FieldByName(field);
          if (value.IsClear())
            f->Clear();
          else
            f->SetAsString(value.AsString());
        }
        dd->Post();
      }
    } catch (const std::exception& e) {
      // The failed record may still be in edit, so its changes are dropped before the cursor goes
      // back. Records posted earlier in the loop keep their new values.
      if (dd->State() != TDataSetState::dsBrowse) dd->Cancel();
      if (dd->BookmarkValid(bm)) dd->GotoBookmark(bm);
      dd->EnableControls();
      throw Exception("Ошибка при обновлении детализации " + detailName + "(" + detail->GetDescription()->GetAlias() +
                      "): \r\n" + e.what());
    }
    if (dd->BookmarkValid(bm)) dd->GotoBookmark(bm);
    dd->EnableControls();
  }
}

// Writes the saved values back into contexts that still have the entry. Record fields set by
// SetDetailValues are not touched here.
void TLayerReferenceCorrectController::CancelContextParamsUpdates(TLayer& layer) {
  for (const auto& [detailName, values] : savedContext_) {
    Ptr<ILayer> detail = layer.GetDetail(detailName, 0, true);
    Ptr<IVariables> context = detail ? detail->GetContextParams() : nullptr;
    if (!context) continue;
    for (const auto& [field, value] : values)
      if (context->Has("$Layer." + field) && !value.IsClear()) context->SetValue("$Layer." + field, value.AsString());
  }
}

}  // namespace vt
