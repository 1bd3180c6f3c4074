// Loading the rows of a select into an in-memory dataset.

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

void TQueryManager::LoadInto(TStaticSet& target, const std::string& sql, IParamValues* params) {
  if (params)
    for (const auto& name : params->GetNames()) SetParam(name, params->Get_Value(name));
  ProcessQuery(true, sql);
  Ptr<TQueryResult> result = GetSource();
  if (!result) return;

  if (target.FieldCount() == 0) {
    for (const auto& c : result->Columns) {
      auto field = CreateFieldOfType(FieldTypeOfColumn(c));
      field->SetFieldName(c.Name);
      if (c.FieldType == TDbFieldType::String && c.Size > 0) field->SetSize(c.Size);
      target.AddField(std::move(field));
    }
  }
  // Column -> sector of the field of the same name (nil: not loaded).
  std::vector<TSector*> sectors;
  sectors.reserve(result->Columns.size());
  for (const auto& c : result->Columns) {
    TField* f = target.FindField(c.Name);
    sectors.push_back(f ? f->Sector() : nullptr);
  }
  target.BeginUpdate();
  try {
    for (const auto& row : result->Rows) {
      TRecordBuffer buf = target.AppendBuffer(usUnmodified);
      for (size_t i = 0; i < sectors.size() && i < row.size(); ++i)
        if (sectors[i]) sectors[i]->SetBufVariant(buf, row[i]);
    }
  } catch (...) {
    target.EndUpdate();
    throw;
  }
  target.EndUpdate();
}

}  // namespace vt
