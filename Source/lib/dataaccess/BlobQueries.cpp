/*
 * Extends the save of a layer record with the values that do not fit a plain column. Long texts
 * are cut into pieces over several columns of the record's main query, and blobs go to rows of a
 * separate table, each addressed by record and index. Both controllers take the save bag, walk the
 * layer's field descriptions and add to the main query or put further queries beside it. Guards on
 * the blob queries decide at run time, from the record buffer, whether each one is executed.
 */
#include "lib/dataaccess/BlobQueries.h"

#include <cctype>
#include <set>

#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The customizer's query manager, else the layers manager's: the one the
// save's update bracket runs in.
Ptr<TImplQueryManager> queryManagerOf(ILayer& layer) { return LayerQueryManager(layer); }

// A save builder's bag with the record's main query.
struct TBlobBag : TSaveBag {
  Ptr<IUpdateQuery> main;
};

TBlobBag takeBag(IParamValues* params, const char* place) {
  TBlobBag bag;
  // Only the base part is filled by TakeSaveBag; the main query is then looked up by name among
  // the bag's queries. Callers query it for the interface they need to learn which kind of save
  // this is.
  static_cast<TSaveBag&>(bag) = TakeSaveBag(params, place);
  bag.main = bag.queries->AsItf<IUpdateQuery>(kMainQueryName);
  return bag;
}

// The text up to its first zero byte.
std::string_view beforeZero(const std::string& text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string::npos ? std::string_view(text) : std::string_view(text).substr(0, zero);
}

// The ValueData parameter of a blob field of the layer's dataset.
Ptr<IInterface> blobValueParam(TStaticSet& data, const std::string& fieldName) {
  // A binary field and a text field need different parameter classes; memo fields are told apart
  // from other texts by the last argument.
  TField* f = data.FieldByName(fieldName);
  if (f->DataType() == TFieldType::ftBlob) return Make<TBlobSectorQueryParam>(data, fieldName);
  return Make<TBlobStringSectorQueryParam>(data, fieldName, false, f->DataType() == TFieldType::ftMemo);
}

void setBlobCommon(IUpdateQuery& q, int failAction, int rowsExpected, Ptr<IUpdateQueryProcessor> processor,
                   const Ptr<IController>& guard) {
  q.Set_Priority(kBlobQueryPriority);
  q.Set_UpdateFailAction(failAction);
  q.Set_RowsExpected(rowsExpected);
  q.Set_Processor(std::move(processor));
  // Without a guard the query is not asked whether it may run, so it runs whenever its turn comes.
  if (guard) {
    q.ConnectController(kCanProcessQueryEvent, guard);
    q.Set_AskCanProcess(true);
  }
}

Ptr<IDocCondition> recordCondition(TStaticSet& data) { return CreateFieldEqualsCondition(data, "ID", "RecordID"); }

Ptr<IDocCondition> indexCondition(int index) {
  return CreateFieldEqualsConstantCondition("ValueIndex", Variant(index));
}

}  // namespace

// Cuts by characters, not bytes, so no UTF-8 character is split between two columns. With length
// 4, a text of 10 characters gives 4, 4 and 2 characters for indexes 0, 1 and 2, and an empty text
// from index 3 on.
std::string LongStringPiece(const std::string& text, int index, int length) {
  const std::string_view value = beforeZero(text);
  const long long count = static_cast<long long>(Utf8Length(value));
  // Widened before multiplying, so that a large index times the length does not overflow an int.
  const long long start = static_cast<long long>(index) * length;
  if (count - 1 < start) return {};
  if (count - 1 < start + length)
    return Utf8Copy(value, static_cast<std::size_t>(start), static_cast<std::size_t>(count - start));
  return Utf8Copy(value, static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

int LongStringPieceLength(const std::string& tableName, const std::string& columnName) {
  // The formula columns of this one table have a piece length of their own; the table name is
  // trimmed before comparing, the column is matched by its beginning.
  if (SameText(Trim(tableName), "LayerFields") && StartsWithText(columnName, "Formula")) return kFormulaPieceLength;
  return kLongStringPieceLength;
}

// Gives the number fixed in a name such as "BLOB12", here 12, or -1 when there is none, as for
// "BLOB" or "Picture". Reading stops at the first character that is not a digit, so "BLOB2x" gives
// 2.
int BlobIndexOfDbName(const std::string& dbName) {
  if (dbName.size() < 5 || !StartsWithText(dbName, "BLOB") || !std::isdigit(static_cast<unsigned char>(dbName[4])))
    return -1;
  long long n = 0;
  for (std::size_t i = 4; i < dbName.size() && std::isdigit(static_cast<unsigned char>(dbName[i])); ++i) {
    n = n * 10 + (dbName[i] - '0');
    // The limit is tested after each digit, which keeps the result within an int however many
    // digits follow.
    if (n > 1000000000) return -1;
  }
  return static_cast<int>(n);
}

// ---------------------------------------------------------------- long strings

TLongStringSectorQueryParam::TLongStringSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, int index,
                                                         int length)
    : TSectorQueryParam(dataSet, fieldName, false), index_(index), length_(length) {
  if (length <= 0) throw EIllegalArgumentException("TLongStringSectorQueryParam", "Create", "длина части <= 0");
  // The index is part of the name because the pieces of one field are separate parameters of the
  // same query.
  Set_Name("ls_" + fieldName + std::to_string(index));
}

Variant TLongStringSectorQueryParam::GetParamValue(TQueryRecordBuffer buffer, int& size) {
  if (Sector().BufIsNull(buffer)) {
    size = 0;
    return Variant::Null();
  }
  std::string piece = LongStringPiece(Sector().GetBufString(buffer), index_, length_);
  // The size is in bytes and counts one more for the closing zero. A piece beyond the end of a
  // non-null text is an empty string of size 1, not a null, so a text that became shorter
  // overwrites what its later columns held.
  size = static_cast<int>(piece.size()) + 1;
  return Variant(std::move(piece));
}

TFieldType TLongStringSectorQueryParam::GetDataType() { return TFieldType::ftString; }

std::string TLongStringSectorQueryParam::GetValueAsString(TQueryRecordBuffer buffer) {
  if (Sector().BufIsNull(buffer)) return {};
  return LongStringPiece(Sector().GetBufString(buffer), index_, length_);
}

void TModifyQueryForLongStrings::Perform(IParamValues* params) {
  TBlobBag bag = takeBag(params, "TModifyQueryForLongStrings");
  auto main = Query<ITableRecordFieldsUpdateQuery>(bag.main);
  if (!main) return;  // a delete has no values
  Ptr<ILayerFieldsDescription> fields = bag.description->GetFieldsDescription();
  if (!fields) return;
  const std::string table = bag.description->GetTableName();
  Ptr<TInterfaceMap> values = main->FieldValues();
  // Walks the descriptions with their shared cursor and replaces the values of the long fields in
  // the main query.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (!fields->IsLongField() || fields->GetFieldRole() >= 3 || !fields->GetSaveIntoDB() ||
        (fields->GetFieldFlags() & lffNotInQueries))
      continue;
    const std::string name = fields->GetFieldName();
    std::vector<std::string> columns = Split(fields->GetDbName(), ',', true, true);
    if (columns.size() == 1) {
      // One column takes the whole value, uncut; cutting starts with two columns, where the
      // position in the list is the index of the piece.
      values->Put(columns[0], Make<TSectorQueryParam>(*bag.data, name));
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
      values->Put(columns[i], Make<TLongStringSectorQueryParam>(*bag.data, name, static_cast<int>(i),
                                                                 LongStringPieceLength(table, columns[i])));
  }
  // The values of the query have changed, so the data its processor kept for it is dropped.
  main->Set_ProcessorData(nullptr);
}

// ---------------------------------------------------------------- blobs

TProcessBlobQueryCondition::TProcessBlobQueryCondition(TStaticSet& dataSet, const std::string& fieldName, int mode)
    : mode_(mode) {
  TField* f = dataSet.FieldByName(fieldName);
  // The sector is found once and kept by pointer, so the dataset must outlive this guard.
  sector_ = &dataSet.Relation().SectorByName(f->FieldName());
}

void TProcessBlobQueryCondition::Perform(IParamValues* params) {
  const TQueryRecordBuffer buffer = params->Get_Value(kQueryNewData).AsInt();
  // A negative buffer means there is no record to read and counts as null, and so does an empty
  // text.
  const bool isNull = buffer < 0 || sector_->BufIsNull(buffer) ||
                      (sector_->StorageKind() == TSector::Store::Text && sector_->GetBufStringView(buffer).empty());
  // The delete guard answers the opposite of the other two, so of the modify and delete queries of
  // one field exactly one is allowed.
  const bool answer = mode_ == bgmDelete ? isNull : !isNull;
  params->SetAsBoolean(kCanProcessQueryResult, answer);
}

// One row per blob: the record's ID, the index and the value. Exactly one row is expected, and
// anything else raises.
Ptr<IUpdateQuery> TCreateBlobQueries::CreateInsertBlobQuery(ILayer& layer, const std::string& fieldName, int index,
                                                            const Ptr<IController>& guard) {
  TStaticSet& data = *layer.GetData();
  auto q = Make<TInsertRecordQuery>(kBlobTable);
  Ptr<TInterfaceMap> values = q->FieldValues();
  values->Put("RecordID", Make<TSectorQueryParam>(data, "ID"));
  values->Put("ValueIndex", Make<TConstantQueryValue>(std::to_string(index)));
  values->Put("ValueData", blobValueParam(data, fieldName));
  setBlobCommon(*q, ufaRaise, 1, Make<TInsertSQLQueryProcessor>(queryManagerOf(layer)), guard);
  return q;
}

Ptr<IUpdateQuery> TCreateBlobQueries::CreateModifyBlobQuery(ILayer& layer, const std::string& fieldName, int index,
                                                            const Ptr<IController>& guard) {
  TStaticSet& data = *layer.GetData();
  auto q = Make<TModifyRecordQuery>(kBlobTable);
  q->FieldValues()->Put("ValueData", blobValueParam(data, fieldName));
  q->Set_Condition(AppendCondition(recordCondition(data), indexCondition(index)));
  // The insert is the spare query for a record whose blob was empty until now. It gets no guard of
  // its own, because it is reached only after this query's guard has agreed.
  setBlobCommon(*q, ufaSpareQuery, 1, Make<TModifySQLQueryProcessor>(queryManagerOf(layer)), guard);
  // No row updated: the row is missing, insert it.
  q->Set_SpareQuery(CreateInsertBlobQuery(layer, fieldName, index, nullptr));
  return q;
}

// An index of zero or more deletes one row, -1 all rows of the record. The row count is not
// checked and a failure to find rows is ignored, since a record may have no blobs.
Ptr<IUpdateQuery> TCreateBlobQueries::CreateDeleteBlobQuery(ILayer& layer, int index, const Ptr<IController>& guard) {
  TStaticSet& data = *layer.GetData();
  auto q = Make<TDeleteRecordQuery>(kBlobTable);
  Ptr<IDocCondition> condition = recordCondition(data);
  if (index >= 0) condition = AppendCondition(condition, indexCondition(index));
  q->Set_Condition(condition);
  setBlobCommon(*q, ufaIgnore, -1, Make<TDeleteSQLQueryProcessor>(queryManagerOf(layer)), guard);
  return q;
}

// The first pass collects the fixed indexes, the second gives each blob field its index and
// creates the queries for an insert or a modify. A delete needs only one query, made after the
// loop.
void TCreateBlobQueries::Perform(IParamValues* params) {
  TBlobBag bag = takeBag(params, "TCreateBlobQueries");
  auto insert = Query<IInsertRecordQuery>(bag.main);
  auto modify = Query<IModifyRecordQuery>(bag.main);
  auto del = Query<IDeleteRecordQuery>(bag.main);
  Ptr<ILayerFieldsDescription> fields = bag.description->GetFieldsDescription();
  if (!fields) return;
  // Judges the field under the cursor, so it is meaningful only inside a loop over the
  // descriptions.
  auto isBlob = [&] { return fields->IsBlobField() && fields->GetFieldRole() < 3 && fields->GetSaveIntoDB(); };
  // The indexes that "BLOBn" fields fix: a counted index never takes one of
  // them, so that no two fields of a record share a row of LayerBlobs
  // (BLOB2, Picture, BLOB3: 2, 4, 3).
  std::set<int> fixedIndexes, used;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (isBlob())
      if (const int fixed = BlobIndexOfDbName(Trim(fields->GetDbName())); fixed >= 0) fixedIndexes.insert(fixed);
  int counter = 0;
  bool seen = false;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (!isBlob()) continue;
    seen = true;
    const std::string name = fields->GetFieldName();
    const std::string dbName = Trim(fields->GetDbName());
    const int fixed = BlobIndexOfDbName(dbName);
    if (fixed >= 0) counter = fixed;
    else
      while (fixedIndexes.count(counter) || used.count(counter)) ++counter;
    const int index = counter;
    used.insert(index);
    // A name of the form "BLOBn" already tells the index and is not a column to write. Any other
    // name is a column of the main table, and it receives the index as text to point to the blob's
    // row.
    const std::string column = fixed >= 0 ? std::string() : dbName;
    const std::string suffix = std::to_string(index);
    if (insert) {
      auto guard = Make<TProcessBlobQueryCondition>(*bag.data, name, bgmInsert);
      bag.queries->Set_Value(kInsertBlobQueryName + suffix,
                             Variant(CreateInsertBlobQuery(*bag.layer, name, index, guard)));
      if (!column.empty()) insert->FieldValues()->Put(column, Make<TConstantQueryValue>(suffix));
    } else if (modify) {
      auto guard = Make<TProcessBlobQueryCondition>(*bag.data, name, bgmModify);
      bag.queries->Set_Value(kModifyBlobQueryName + suffix,
                             Variant(CreateModifyBlobQuery(*bag.layer, name, index, guard)));
      // A modified record gets both queries under the same index: the value is written if there is
      // one, and the row is removed if the field was emptied.
      auto deleteGuard = Make<TProcessBlobQueryCondition>(*bag.data, name, bgmDelete);
      bag.queries->Set_Value(kDeleteBlobQueryName + suffix,
                             Variant(CreateDeleteBlobQuery(*bag.layer, index, deleteGuard)));
      if (!column.empty()) modify->FieldValues()->Put(column, Make<TConstantQueryValue>(suffix));
    }
    // Counting goes on from the last index, a fixed one included. After BLOB2, Picture and BLOB3
    // the counter stands at 4, which Picture has used, so a further plain field takes 5.
    ++counter;
  }
  if (insert) insert->Set_ProcessorData(nullptr);
  if (modify) modify->Set_ProcessorData(nullptr);
  // Index -1 covers all rows of the record at once; a layer without blob fields gets no such
  // query.
  if (seen && del) bag.queries->Set_Value(kDeleteBlobQueryName, Variant(CreateDeleteBlobQuery(*bag.layer, -1, nullptr)));
}

}  // namespace vt
