#include "lib/layer/EnumDereference.h"

#include <algorithm>
#include <string>

namespace vt {

namespace {
constexpr int kMaxListedItems = 32;
}  // namespace

// ---------------------------------------------------------------- one field

TEnumDereference::TEnumDereference(int kind, TField* source, TField* target, Ptr<TStaticSet> enumData)
    : kind_(kind), source_(source), target_(target), enumData_(std::move(enumData)) {
  if (enumData_) {
    name_ = enumData_->FindField("Name");
    // Keyed by value: the keyed search of CalcValue, the value order of the
    // multi-enumeration walk.
    if (enumData_->Active() && enumData_->FindField("Val")) enumData_->SetIndexFieldNames("Val");
  }
}

TEnumDereference::~TEnumDereference() {
  if (enumData_) {
    enumData_->Close();
    enumData_ = nullptr;
  }
}

void TEnumDereference::writeTarget(const Variant& value) {
  if (!target_) return;
  TStaticSet* ds = target_->DataSet();
  if (!ds || !ds->Active()) return;
  const TDataSetState state = ds->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
    target_->SetValue(value);
    return;
  }
  // A browsing record (the pump's new record) is written in place: it keeps
  // its update status.
  const TRecordBuffer buf = targetBuf_ != NoBuffer ? targetBuf_ : ds->CurrentBuffer();
  if (buf == NoBuffer || !target_->Sector()) return;
  target_->Sector()->SetBufVariant(buf, value);
}

void TEnumDereference::CalcValue() {
  if (!source_ || !target_ || !name_ || !enumData_->Active()) return;
  // A null code names no item (not the item of 0).
  if (source_->IsNull()) return;
  if (!enumData_->FindKeyInt(source_->AsLargeInt())) return;
  writeTarget(name_->Value());
}

void TMultiEnumDereference::CalcValue() {
  if (!source_ || !target_) return;
  writeTarget(Variant::Null());
  if (!name_ || !enumData_->Active()) return;
  const std::int64_t bits = source_->IsNull() ? 0 : source_->AsLargeInt();
  std::string text;
  const int n = std::min(enumData_->VisibleCount(), kMaxListedItems);
  for (int i = 0; i < n; ++i)
    if (bits & (std::int64_t{1} << i)) text += name_->GetBufValue(enumData_->VisibleBuffer(i)).AsString() + "; ";
  if (text.empty()) return;
  text.resize(text.size() - 2);
  writeTarget(Variant(text));
}

void TEnumList::CalcValues(TStaticSet&) {
  for (const auto& item : items_) item->CalcValue();
}

}  // namespace vt
