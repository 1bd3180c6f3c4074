/*
 * Implements the update queries' processor handling, permission event and cleanup, and the
 * parameters that supply their values when a statement is bound. A query carries its processor
 * together with data meant for that processor, and asks its controllers for permission only when
 * told to. A field parameter finds its sector once, at construction, and later reads whatever
 * record buffer it is handed, returning the value and its size in bytes. The sector pointer is not
 * owned, so the dataset must stay alive as long as the parameter. Finalizing runs from the derived
 * class to the base, each level letting go of its own references first.
 */
#include "lib/dataaccess/UpdateQuery.h"

#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------- TUpdateQuery

void TUpdateQuery::Set_Processor(const Ptr<IUpdateQueryProcessor>& value) {
  // The statement cached for one processor is no good for another.
  if (!(processor_ == value)) processorData_ = nullptr;
  // The processor has to be set before its data, since a change drops data already stored; setting
  // the same processor again keeps it.
  processor_ = value;
}

// With asking switched off, the default, the query may run and no event is fired. With it on, the
// controllers get both buffers in a bag and their joined answer comes back in the same bag.
bool TUpdateQuery::CanProcessQuery(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  if (!askCanProcess_) return true;
  auto bag = NewParams({{kQueryNewData, Variant(newData)}, {kQueryOldData, Variant(oldData)}});
  FireEvent(kCanProcessQueryEvent, bag.get());
  const Variant answer = bag->Get_Value(kCanProcessQueryResult);
  // No controller answered: nobody allowed the query.
  if (answer.IsClear()) return false;
  return answer.AsBool();
}

Ptr<IList> TUpdateQuery::EnumConnectionPoints() {
  // The base's points come first, so the order of its rows does not depend on what is added here.
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kCanProcessQueryEvent);
  AddConnectionPointRow(list.get(), kAfterProcessQueryEvent);
  return list;
}

// Handles the same two events that EnumConnectionPoints adds, and leaves other names to the base;
// keep both methods in step when an event is added.
Ptr<IControllerDelegate> TUpdateQuery::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kCanProcessQueryEvent))
    return Make<TBoolResultAllErrorsControllerDelegate>(kCanProcessQueryEvent, kCanProcessQueryResult, "", 1);
  if (SameText(eventName, kAfterProcessQueryEvent))
    return Make<TDirectControllerDelegate>(kAfterProcessQueryEvent, 2);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TUpdateQuery::DoFinalize() {
  processor_ = nullptr;
  // Processor data can hold references to large objects, such as the dataset a re-read query
  // stores there, so they are released here without waiting for the destructor.
  processorData_ = nullptr;
  spareQuery_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---------------------------------------------------------------- table queries

TTableRecordFieldsUpdateQuery::TTableRecordFieldsUpdateQuery(std::string tableName)
    : TTableRecordUpdateQuery(std::move(tableName)), fields_(Make<TInterfaceMap>()) {}

void TTableRecordFieldsUpdateQuery::DoFinalize() {
  // The map is emptied but the pointer stays, so FieldValues still returns a map after finalizing.
  // Anyone else holding that map sees it emptied too.
  if (fields_) fields_->Clear();
  TTableRecordUpdateQuery::DoFinalize();
}

// The condition is held as a plain IInterface, so each read asks it for IDocCondition again; a
// query without a condition gives null.
Ptr<IDocCondition> TModifyRecordQuery::Get_Condition() { return Query<IDocCondition>(condition_); }
void TModifyRecordQuery::Set_Condition(const Ptr<IDocCondition>& value) { condition_ = Query<IInterface>(value); }
void TModifyRecordQuery::DoFinalize() {
  condition_ = nullptr;
  TTableRecordFieldsUpdateQuery::DoFinalize();
}

// Works as in TModifyRecordQuery; the member is separate because a delete carries no field values
// and derives from the table query directly.
Ptr<IDocCondition> TDeleteRecordQuery::Get_Condition() { return Query<IDocCondition>(condition_); }
void TDeleteRecordQuery::Set_Condition(const Ptr<IDocCondition>& value) { condition_ = Query<IInterface>(value); }
void TDeleteRecordQuery::DoFinalize() {
  condition_ = nullptr;
  TTableRecordUpdateQuery::DoFinalize();
}

// ---------------------------------------------------------------- parameters

namespace {

// Bytes a value of the type takes in a record (texts: the field's size).
int dataSizeOf(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftInteger: return 4;
    case TFieldType::ftBoolean: return 2;
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: return 8;
    case TFieldType::ftVariant: return 16;
    // Texts, blobs and memos end here. For a text this is just the declared size, which valueSize
    // replaces by the actual length.
    default: return f.Size();
  }
}

// Prefers the sector the field already knows and otherwise looks it up by name. The pointer
// belongs to the dataset, not to the caller.
TSector* sectorOf(TStaticSet& ds, const TField& f) {
  if (TSector* s = f.Sector()) return s;
  return &ds.Relation().SectorByName(f.FieldName());
}

// Size of a value sent as it is.
int valueSize(const Variant& v, int dataSize) {
  // A null takes 0 bytes and the text "abc" takes 3, whatever its field's declared size; an
  // integer field's value takes the 4 passed in as dataSize.
  if (v.IsClear()) return 0;
  if (v.IsString()) return static_cast<int>(v.StringRef().size());
  return dataSize;
}

}  // namespace

TValueQueryParam::TValueQueryParam(std::string name, Variant value)
    : TAbstractQueryParam(std::move(name), false), value_(std::move(value)) {}

// The buffer is ignored, as the value is the same for each record. A value that is not text counts
// as 8 bytes, and an unset one is sent as an explicit NULL.
Variant TValueQueryParam::GetParamValue(TQueryRecordBuffer, int& size) {
  size = valueSize(value_, 8);
  return value_.IsClear() ? Variant::Null() : value_;
}

// The type follows the value held and not a column: integers go as 64-bit and dates as date with
// time. An unset value has no type to offer and gives ftUnknown.
TFieldType TValueQueryParam::GetDataType() {
  switch (value_.type()) {
    case VarType::Boolean: return TFieldType::ftBoolean;
    case VarType::Integer: return TFieldType::ftLargeint;
    case VarType::Float: return TFieldType::ftFloat;
    case VarType::Currency: return TFieldType::ftCurrency;
    case VarType::Date: return TFieldType::ftDateTime;
    case VarType::String: return TFieldType::ftString;
    default: return TFieldType::ftUnknown;
  }
}

std::string TValueQueryParam::GetValueAsString(TQueryRecordBuffer) { return value_.AsString(); }
bool TValueQueryParam::ValueIsNull(TQueryRecordBuffer) { return value_.IsClear(); }

TSectorQueryParam::TSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, bool fromOldData)
    : TAbstractQueryParam(fieldName, fromOldData) {
  TField* f = dataSet.FieldByName(fieldName);
  // Type, size and sector are copied now, so binding needs no further field lookup; FieldByName
  // raises for an unknown name, which is why the pointer is not tested.
  dataType_ = f->DataType();
  dataSize_ = dataSizeOf(*f);
  sector_ = sectorOf(dataSet, *f);
}

Variant TSectorQueryParam::GetParamValue(TQueryRecordBuffer buffer, int& size) {
  // Null is tested before the value is read, so that an empty field is sent as NULL and not as a
  // default value of its type.
  if (sector_->BufIsNull(buffer)) {
    size = 0;
    return Variant::Null();
  }
  Variant v = sector_->GetBufVariant(buffer);
  // For a text field declared with 50 that holds "abc" the size is 3; for an ftInteger field it is
  // 4.
  size = valueSize(v, dataSize_);
  return v;
}

std::string TSectorQueryParam::GetValueAsString(TQueryRecordBuffer buffer) {
  // Null and an empty text both come out as an empty string here; use ValueIsNull to tell them
  // apart.
  return sector_->BufIsNull(buffer) ? std::string() : sector_->GetBufString(buffer);
}

bool TSectorQueryParam::ValueIsNull(TQueryRecordBuffer buffer) { return sector_->BufIsNull(buffer); }

Variant TNullableSectorQueryParam::GetParamValue(TQueryRecordBuffer buffer, int& size) {
  if (Sector().BufIsNull(buffer)) {
    // The size is that of the integer zero being sent, not of the field. Values that are not null
    // take the base's path unchanged.
    size = 4;
    return Variant(0);
  }
  return TSectorQueryParam::GetParamValue(buffer, size);
}

TBlobSectorQueryParam::TBlobSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, bool fromOldData)
    : TAbstractQueryParam(fieldName, fromOldData) {
  TField* f = dataSet.FieldByName(fieldName);
  // Checked at construction, so a wrong field fails while the query is being built and not when a
  // record is saved.
  if (f->DataType() != TFieldType::ftBlob && f->DataType() != TFieldType::ftMemo)
    throw EIllegalArgumentException("TBlobSectorQueryParam", "Create",
                                    "указанное поле \"" + fieldName + "\" не является блоб-полем");
  dataType_ = f->DataType();
  sector_ = sectorOf(dataSet, *f);
}

Variant TBlobSectorQueryParam::GetParamValue(TQueryRecordBuffer buffer, int& size) {
  // Set first, so that both early exits report 0 bytes with their NULL.
  size = 0;
  if (sector_->BufIsNull(buffer)) return Variant::Null();
  std::string data = sector_->GetBufString(buffer);
  if (data.empty()) return Variant::Null();
  // The length is taken before the move in the next line, after which the string's contents can no
  // longer be relied on.
  size = static_cast<int>(data.size());
  return Variant(std::move(data));
}

bool TBlobSectorQueryParam::ValueIsNull(TQueryRecordBuffer buffer) { return sector_->BufIsNull(buffer); }

TBlobStringSectorQueryParam::TBlobStringSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName,
                                                         bool fromOldData, bool blobSource)
    : TAbstractQueryParam(fieldName, fromOldData), blobSource_(blobSource) {
  TField* f = dataSet.FieldByName(fieldName);
  const TFieldType t = f->DataType();
  // The flag decides which of the two checks applies: a blob source needs a blob or memo field,
  // the opposite direction needs a string field.
  if (blobSource && t != TFieldType::ftBlob && t != TFieldType::ftMemo)
    throw EIllegalArgumentException("TBlobStringSectorQueryParam", "Create",
                                    "указанное поле \"" + fieldName + "\" не является BLOB-полем");
  if (!blobSource && t != TFieldType::ftString)
    throw EIllegalArgumentException("TBlobStringSectorQueryParam", "Create",
                                    "указанное поле \"" + fieldName + "\" не является строковым полем");
  sector_ = sectorOf(dataSet, *f);
}

Variant TBlobStringSectorQueryParam::GetParamValue(TQueryRecordBuffer buffer, int& size) {
  size = 0;
  if (sector_->BufIsNull(buffer)) return Variant::Null();
  // The same bytes are read in both directions; the conversion lies only in the type that
  // GetDataType reports.
  std::string data = sector_->GetBufString(buffer);
  if (data.empty()) return Variant::Null();
  size = static_cast<int>(data.size());
  return Variant(std::move(data));
}

TFieldType TBlobStringSectorQueryParam::GetDataType() {
  // Gives the type the value is sent as, which is the opposite of what the field stores: a memo
  // goes as ftString, a string field as ftBlob.
  return blobSource_ ? TFieldType::ftString : TFieldType::ftBlob;
}

std::string TBlobStringSectorQueryParam::GetValueAsString(TQueryRecordBuffer buffer) {
  // Returns the real contents, unlike TBlobSectorQueryParam, whose text form is always empty.
  return sector_->BufIsNull(buffer) ? std::string() : sector_->GetBufString(buffer);
}

bool TBlobStringSectorQueryParam::ValueIsNull(TQueryRecordBuffer buffer) { return sector_->BufIsNull(buffer); }

}  // namespace vt
