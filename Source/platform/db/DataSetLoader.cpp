// Loading the rows of a select into an in-memory dataset.

#include <algorithm>

#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"

namespace vt {

namespace {

TFieldType FieldTypeOfColumn(const TDbColumn& c) {
  switch (c.FieldType) {
    case TDbFieldType::Integer: return TFieldType::ftInteger;
    case TDbFieldType::Float: return TFieldType::ftFloat;
    case TDbFieldType::Numeric: return c.Scale > 0 && c.Scale <= 4 ? TFieldType::ftCurrency : TFieldType::ftFloat;
    case TDbFieldType::String: return TFieldType::ftString;
    case TDbFieldType::Date: return TFieldType::ftDate;
    case TDbFieldType::DateTime:
    case TDbFieldType::Time: return TFieldType::ftDateTime;
    case TDbFieldType::Memo: return TFieldType::ftMemo;
    case TDbFieldType::Blob: return TFieldType::ftBlob;
    case TDbFieldType::Boolean: return TFieldType::ftBoolean;
    default: return TFieldType::ftVariant;
  }
}

}  // namespace

namespace {

// Appends the fetched rows to a dataset as they come.
class TDataSetSink : public TImplQueryManager::TRowSink {
 public:
  explicit TDataSetSink(TStaticSet& target) : target_(target) {}

  void Columns(const std::vector<TDbColumn>& columns) override {
    if (target_.FieldCount() == 0) {
      for (const auto& c : columns) {
        auto field = CreateFieldOfType(FieldTypeOfColumn(c));
        field->SetFieldName(c.Name);
        if (c.FieldType == TDbFieldType::String && c.Size > 0) field->SetSize(c.Size);
        target_.AddField(std::move(field));
      }
    }
    // Column -> sector of the field of the same name (nil: not loaded).
    sectors_.clear();
    sectors_.reserve(columns.size());
    for (const auto& c : columns) {
      TField* f = target_.FindField(c.Name);
      sectors_.push_back(f ? f->Sector() : nullptr);
    }
    if (!updating_) {
      target_.BeginUpdate();
      updating_ = true;
    }
  }
  // Ends the update the rows came in (also when the select failed).
  void Finish() {
    if (!updating_) return;
    updating_ = false;
    target_.EndUpdate();
  }
  ~TDataSetSink() override {
    try {
      Finish();
    } catch (...) {
    }
  }

  void Row(const std::vector<Variant>& row) override {
    TRecordBuffer buf = target_.AppendBuffer(usUnmodified);
    const std::size_t n = std::min(sectors_.size(), row.size());
    for (std::size_t i = 0; i < n; ++i)
      if (sectors_[i]) sectors_[i]->SetBufVariant(buf, row[i]);
  }

 private:
  TStaticSet& target_;
  std::vector<TSector*> sectors_;
  bool updating_ = false;
};

}  // namespace

void TImplQueryManager::LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) {
  if (params)
    for (const auto& name : params->GetNames()) SetParam(name, params->Get_Value(name));
  // The fields are made first; the rows then come inside one update.
  TDataSetSink sink(target);
  ProcessQuery(sql, sink);
  sink.Finish();
}

}  // namespace vt
