#pragma once
// Long strings and blobs of a layer's save.
//
// Long field: a text field whose database name lists several columns of the
// layer table ("StrA,StrB,StrC"); the value is cut into pieces of fixed
// length (1024 characters; 512 for the Formula columns of LayerFields), one
// per column, added to the main insert or modify query.
//
// Blob field: its value is kept in LayerBlobs (RecordID, ValueIndex,
// ValueData), one row per record and blob index. A field whose database
// name is "BLOB" followed by a number takes that number as its index (the
// whole number: BLOB12 is 12) and has no column in the layer table; any
// other blob field takes the running counter and stores its index in its
// own column. The LayerBlobs queries run after the main query (priority
// 500), each guarded by the value of the field: a non-null blob is
// inserted or updated (the spare insert adds a missing row), a cleared one
// deleted; deleting the record deletes all its blob rows.

#include <string>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kBlobTable = "LayerBlobs";
inline constexpr int kBlobQueryPriority = 500;
inline constexpr int kLongStringPieceLength = 1024;
inline constexpr int kFormulaPieceLength = 512;
// Names of the blob queries in "Запросы" (+ the index in decimal).
inline constexpr const char* kInsertBlobQueryName = "ВставкаБлобов";
inline constexpr const char* kModifyBlobQueryName = "ОбновлениеБлобов";
inline constexpr const char* kDeleteBlobQueryName = "УдалениеБлобов";

// Modes of the blob guard.
enum TBlobGuardMode : int { bgmModify = 1, bgmInsert = 2, bgmDelete = 3 };

// The piece i of a text cut into pieces of length characters: empty past
// the end, shorter at the end.
std::string LongStringPiece(const std::string& text, int index, int length);
// Piece length of a column of a long field of the table.
int LongStringPieceLength(const std::string& tableName, const std::string& columnName);

// Blob index of a database name: the number after "BLOB" ("BLOB12" -> 12),
// -1 when the name is not of that form.
int BlobIndexOfDbName(const std::string& dbName);

// One piece of a long field. Name "ls_" + field + index.
class TLongStringSectorQueryParam : public TSectorQueryParam {
 public:
  TLongStringSectorQueryParam(TStaticSet& dataSet, const std::string& fieldName, int index, int length);
  Variant GetParamValue(TQueryRecordBuffer buffer, int& size) override;
  TFieldType GetDataType() override;
  std::string GetValueAsString(TQueryRecordBuffer buffer) override;
  int Index() const noexcept { return index_; }
  int Length() const noexcept { return length_; }

 private:
  int index_;
  int length_;
};

// Adds the long fields of the layer to the main insert or modify query.
class TModifyQueryForLongStrings : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Guard of a blob query ("МожноВыполнятьЗапрос"): modes 1 and 2 answer yes
// for a non-null field of the new data, mode 3 for a null one.
class TProcessBlobQueryCondition : public TBaseObject, public virtual IController {
 public:
  TProcessBlobQueryCondition(TStaticSet& dataSet, const std::string& fieldName, int mode);
  void Perform(IParamValues* params) override;
  int Mode() const noexcept { return mode_; }

 private:
  TSector* sector_;
  int mode_;
};

// Adds the LayerBlobs queries of the layer's blob fields next to the main
// query (and the blob columns' indexes to it).
class TCreateBlobQueries : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // One query of LayerBlobs for the layer (the guard may be nil for the
  // delete; index -1 deletes every blob of the record).
  static Ptr<IUpdateQuery> CreateInsertBlobQuery(ILayer& layer, const std::string& fieldName, int index,
                                                 const Ptr<IController>& guard);
  static Ptr<IUpdateQuery> CreateModifyBlobQuery(ILayer& layer, const std::string& fieldName, int index,
                                                 const Ptr<IController>& guard);
  static Ptr<IUpdateQuery> CreateDeleteBlobQuery(ILayer& layer, int index, const Ptr<IController>& guard);
};

}  // namespace vt
