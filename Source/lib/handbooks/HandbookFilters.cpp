/*
 * Decides which records of a data set pass, either by testing one record buffer at a time or by
 * filtering a layer's whole set. The two match objects resolve their columns on construction, so a
 * match only reads sectors by buffer number. The layer filter instead changes the data set's own
 * filter settings while it lives and restores them on destruction. Several such filters on one
 * layer must therefore be destroyed in reverse order of creation.
 */
#include "lib/handbooks/HandbookFilters.h"

#include <cmath>

#include "lib/handbooks/HandbookLink.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"

namespace vt {

// Values of different types are equal if their texts are, but a clear value equals only another
// clear one with the same IsNull. Two floats may differ by up to 1e-11, so 0.1 + 0.2 equals 0.3. A
// failed text conversion counts as unequal.
bool VarEquals(const Variant& a, const Variant& b) {
  if (a.type() != b.type()) {
    if (a.IsClear() || b.IsClear()) return a.IsClear() && b.IsClear() && a.IsNull() == b.IsNull();
    try {
      return a.AsString() == b.AsString();
    } catch (const std::exception&) {
      return false;
    }
  }
  if (a.type() == VarType::Float) return std::fabs(a.AsDouble() - b.AsDouble()) <= 1e-11;
  return a == b;
}

// ---------------------------------------------------------------------------

TRecordMatchObjectByDataFields::TRecordMatchObjectByDataFields(const std::vector<Ptr<IHandbookField>>& pairs,
                                                               TStaticSet& owner, TStaticSet& handbook,
                                                               TRecordBuffer ownerBuffer) {
  for (const auto& p : pairs) {
    TField* dataField = owner.FindField(p->Get_DataFieldName());
    if (!dataField) continue;
    Variant value;
    // A negative ownerBuffer means the owner's current value is used.
    if (ownerBuffer >= 0 && dataField->Sector())
      value = dataField->Sector()->GetBufVariant(ownerBuffer);
    else
      value = dataField->AsVariant();
    // An empty context value puts no restriction on the handbook, whereas an empty value of an
    // ordinary pair is kept and must be matched.
    if (p->Get_IsContext() && value.IsClear()) continue;
    TField* hb = handbook.FindField(p->Get_HandbookFieldName());
    if (!hb || !hb->Sector())
      throw Exception("TRecordMatchObjectByDataFields.Create: в справочнике нет поля " + p->Get_HandbookFieldName());
    sectors_.push_back(hb->Sector());
    values_.push_back(value);
  }
}

// All the pairs must agree; with no pairs kept, every record matches.
bool TRecordMatchObjectByDataFields::RecordMatch(TRecordBuffer buffer) const {
  for (std::size_t i = 0; i < sectors_.size(); ++i)
    if (!VarEquals(sectors_[i]->GetBufVariant(buffer), values_[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------

TRecordMatchObjectByState::TRecordMatchObjectByState(ILayer& layer, int states) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception("TRecordMatchObjectByState.Create: у слоя нет данных");
  init(*data, states);
}

TRecordMatchObjectByState::TRecordMatchObjectByState(TStaticSet& data, int states) { init(data, states); }

void TRecordMatchObjectByState::init(TStaticSet& data, int states) {
  auto sector = [&](const char* name) -> TSector* {
    TField* f = data.FindField(name);
    return f ? f->Sector() : nullptr;
  };
  docState_ = sector("DocStateRef");
  acceptDate_ = sector("AcceptDate");
  rejectDate_ = sector("RejectDate");
  // The bits of states add up: 5 (1 + 4) lets through unaccepted and rejected records but not
  // accepted ones. If one of the three columns is missing, state can't be judged and everything
  // matches.
  if (docState_ && acceptDate_ && rejectDate_) {
    matchUnaccepted_ = states & 1;
    matchAccepted_ = states & 2;
    matchRejected_ = states & 4;
    matchAll_ = (states & 7) == 7;
  } else {
    matchAll_ = true;
  }
}

bool TRecordMatchObjectByState::RecordMatch(TRecordBuffer buffer) const {
  // matchAll_ must be tested first, because docState_ may be a null pointer when it is set.
  if (matchAll_ || docState_->BufIsNull(buffer)) return true;
  const bool accepted = !acceptDate_->BufIsNull(buffer);
  const bool rejected = !rejectDate_->BufIsNull(buffer);
  if (!accepted && !rejected) return matchUnaccepted_;
  // A record with both dates counts as accepted.
  if (accepted) return matchAccepted_;
  return matchRejected_;
}

// ---------------------------------------------------------------------------

TFilterLayerForEntityList::TFilterLayerForEntityList(ILayer& layer, const Ptr<IList>& records)
    : layer_(Ptr<ILayer>(&layer)), records_(records) {
  TStaticSet* data = layer.GetData();
  TField* index = data ? data->FindField(kEntityIndexField) : nullptr;
  entityIndex_ = index ? index->Sector() : nullptr;
  if (!entityIndex_)
    throw Exception(std::string("TFilterLayerForEntityList: Невозможно отфильтровать слой по списку записей: не "
                                "найдено системное поле ") + kEntityIndexField);
  // A null or empty list leaves handles_ empty, which hides every record.
  const int n = records ? records->Count() : 0;
  handles_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Ptr<IEntity> e = records->Get(i).AsItf<IEntity>();
    if (!e || e->Finalized()) continue;
    const TRecordBuffer buf = e->GetRecordBuffer();
    if (buf < 0 || !data->Relation().BufferInUse(buf) || entityIndex_->BufIsNull(buf)) continue;
    handles_.insert(entityIndex_->GetBufInt64(buf));
  }
  previous_ = data->OnFilterRecord();
  previousFilter_ = data->Filter();
  previousFiltered_ = data->Filtered();
  TFilterRecordHook previous = previous_;
  const bool wasFiltered = previousFiltered_;
  TSector* column = entityIndex_;
  const auto* handles = &handles_;
  // The hook holds the address of handles_, so this object must stay in place while the hook is
  // installed. An earlier hook still applies, but only if filtering was already on.
  data->SetOnFilterRecord([previous, wasFiltered, column, handles](TStaticSet& ds, TRecordBuffer buf) {
    if (previous && wasFiltered && !previous(ds, buf)) return false;
    if (column->BufIsNull(buf)) return false;
    return handles->count(column->GetBufInt64(buf)) > 0;
  });
  // Filtering has to be on for the hook to work; the dormant filter text is cleared first so that
  // it doesn't take effect too.
  if (!previousFiltered_) {
    data->SetFilter("");
    data->SetFiltered(true);
  }
}

TFilterLayerForEntityList::~TFilterLayerForEntityList() {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (!data) return;
  try {
    data->SetOnFilterRecord(previous_);
    // Filtering is off while the old text is put back, and the saved flag is applied last.
    data->SetFiltered(false);
    data->SetFilter(previousFilter_);
    data->SetFiltered(previousFiltered_);
  } catch (...) {
  }
}

}  // namespace vt
