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

TDataSetLoader::~TDataSetLoader() {
  try {
    Finish();
  } catch (...) {
  }
}

void TDataSetLoader::Columns(const std::vector<TDbColumn>& columns) {
  columns_ = columns;
  sectors_.clear();
  sectors_.reserve(columns.size());
  if (target_.FieldCount() == 0) {
    // One field per column, in order; a name seen before gets a number.
    for (const auto& c : columns) {
      std::string name = c.Name.empty() ? std::string("COLUMN") : c.Name;
      for (int k = 1; target_.FindField(name); ++k) name = c.Name + "_" + std::to_string(k);
      auto field = CreateFieldOfType(FieldTypeOfColumn(c));
      field->SetFieldName(name);
      if (c.FieldType == TDbFieldType::String && c.Size > 0) field->SetSize(c.Size);
      sectors_.push_back(target_.AddField(std::move(field))->Sector());
    }
  } else {
    // Column -> sector of the field of the same name (nil: not loaded).
    for (const auto& c : columns) {
      TField* f = target_.FindField(c.Name);
      sectors_.push_back(f ? f->Sector() : nullptr);
    }
  }
  // The typed setters of a sector store a value as SetBufVariant stores
  // the column's variant, except a text into a column of another store
  // (an empty text clears it) and a date into a currency column (which
  // rounds it): those go as variants.
  puts_.assign(columns.size(), TPut::Skip);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const TSector* s = sectors_[k];
    if (!s) continue;
    switch (columns[k].FieldType) {
      case TDbFieldType::Integer: puts_[k] = TPut::Integer; break;
      case TDbFieldType::Float: puts_[k] = TPut::Real; break;
      case TDbFieldType::String:
        puts_[k] = s->StorageKind() == TSector::Store::Text ? TPut::Text : TPut::Variant;
        break;
      case TDbFieldType::Date:
      case TDbFieldType::DateTime:
      case TDbFieldType::Time: puts_[k] = s->DataType() == sdtCurrency ? TPut::Variant : TPut::DateTime; break;
      default: puts_[k] = TPut::Variant; break;
    }
  }
  if (!updating_) {
    target_.BeginUpdate();
    updating_ = true;
  }
}

void TDataSetLoader::Finish() {
  if (!updating_) return;
  updating_ = false;
  target_.EndUpdate();
}

void TDataSetLoader::Resume() {
  if (updating_) return;
  target_.BeginUpdate();
  updating_ = true;
}

void TDataSetLoader::Row(const std::vector<Variant>& row) {
  TRecordBuffer buf = target_.AppendBuffer(usUnmodified);
  const std::size_t n = std::min(sectors_.size(), row.size());
  for (std::size_t i = 0; i < n; ++i)
    if (sectors_[i]) sectors_[i]->SetBufVariant(buf, row[i]);
}

void TDataSetLoader::FetchedRow(const TImplQueryManager::TFetchedRow& row) {
  TRecordBuffer buf = target_.AppendBuffer(usUnmodified);
  const std::size_t n = puts_.size();
  for (std::size_t k = 0; k < n; ++k) {
    const TPut put = puts_[k];
    if (put == TPut::Skip) continue;
    TSector& s = *sectors_[k];
    if (put == TPut::Variant) {
      row.Value(k, value_);
      s.SetBufVariant(buf, value_);
      continue;
    }
    // A new buffer holds nulls already; a null is still cleared as the
    // variant's way does (Touch included).
    if (row.IsNull(k)) {
      s.BufClear(buf);
      continue;
    }
    switch (put) {
      case TPut::Integer: s.SetBufInteger(buf, row.Integer(k)); break;
      case TPut::Real: s.SetBufFloat(buf, row.Real(k)); break;
      case TPut::Text: s.SetBufString(buf, row.Text(k)); break;
      case TPut::DateTime: s.SetBufDateTime(buf, row.DateTime(k)); break;
      default: break;
    }
  }
}

void TImplQueryManager::StreamRows(const std::string& sql, IParamValues* params, TRowSink& sink) {
  // The dataset's store answers its own placeholders for this statement
  // only: nothing of it stays behind in the manager.
  struct TCallValues {
    TImplQueryManager& qm;
    IParamValues* saved;
    TCallValues(TImplQueryManager& m, IParamValues* values) : qm(m), saved(m.callValues_) { m.callValues_ = values; }
    ~TCallValues() { qm.callValues_ = saved; }
  } scope(*this, params);
  ProcessQuery(sql, sink);
}

void TImplQueryManager::LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) {
  // The fields are made first; the rows then come inside one update.
  TDataSetLoader loader(target);
  StreamRows(sql, params, loader);
  loader.Finish();
}

}  // namespace vt
