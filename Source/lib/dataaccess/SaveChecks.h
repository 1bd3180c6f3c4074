#pragma once
// The checks that guard the write of one record of a layer: natural-key
// uniqueness, referential integrity and record versions. Each is a
// controller connected to the guarded query's event "МожноВыполнятьЗапрос"
// (asked only while the query's ask-before switch is on); it answers
// "МожноВыполнять" = true when the query may run and raises, naming the
// layer, when it may not. The referential check also answers
// "ПослеВыполненияЗапроса" to run a cascade queued before the query.
//
// The check queries are those of NaturalKeyQueries.h and RefCheckQueries.h;
// a check completes the query's condition per record from the maps of the
// query's processor data and runs it through the query's processor.
//
// The Attach* routines connect the checks to the main queries of a layer's
// save as the save builders do.
//
// The version check and the write are two statements: between them another
// writer may change the row. AttachRVersionCheck therefore also makes the
// write itself conditional on the version the layer read and guards its
// processor, so that a write that finds the row changed (or conflicts with a
// concurrent writer) fails with the same stale-data message as the check.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
struct ILayer;
struct ILayerStub;
struct ILayerDescription;
struct IDocCondition;
struct IStringKeyMap;
struct IVariables;
class TRunCheckConstraintQuery;
class TBatchCountStatement;
class TDeferredRefCondition;

// Bag entries of the referential check.
inline constexpr const char* kIgnoreReferencesParam = "ИгнорироватьСсылки";
inline constexpr const char* kReturnReferencesParam = "ВернутьСписокСсылок";
inline constexpr const char* kReferencesListParam = "СписокСсылок";
// Layer variables of the cascade-enabling controller.
inline constexpr const char* kCascadeOptionsObjVar = "$CascadeOptions_Obj";
inline constexpr const char* kCascadeOptionsFlagsVar = "$CascadeOptions_Flags";
// Suffix of the confirmation flags of a field in the field options.
inline constexpr const char* kConfirmOptionSuffix = "$ConfirmOption";
// System property that switches the referential checks off (any text).
inline constexpr const char* kDisableRefIntegrityProperty = "Платформа.ОтключитьКонтрольСсылочнойЦелостности";

inline constexpr const char* kNaturalKeyViolationHead = "Нарушена уникальность натурального ключа в слое ";
inline constexpr const char* kRefViolationHead = "Нарушение ссылочной целостности: в слое ";
inline constexpr const char* kRefViolationDelete = " присутствуют ссылки на удаляемую из слоя ";
inline constexpr const char* kRefViolationModify = " присутствуют ссылки на старые значения текущей записи слоя ";
inline constexpr const char* kRVersionMultipleNote = "Проверка актуальности данных по набору записей в слое ";

// "Не удалось сохранить данные слоя: "N". Возможно, другой пользователь уже
// изменил или удалил сохраняемые данные."
std::string StaleDataMessage(const std::string& layerName);

// ---- small routines -----------------------------------------------------------

// The key lines of a record: per entry of fieldNames (field -> parameter),
// "\r\n" + "\"label\" = value", or "\"label\" пустой" for an empty value; the
// label is the display label of the dataset's field (the name when the
// dataset lacks it).
std::string FormatKeyLines(TStaticSet& dataSet, IStringKeyMap* fieldNames, TQueryRecordBuffer data);
// Whether a parameter's value differs between the new and the old data: a
// null new value differs from a non-null old one, a null old value always
// counts as changed, else the texts are compared.
bool IsParamChanged(IQueryParam* param, TQueryRecordBuffer newData, TQueryRecordBuffer oldData);
// The field of the referring layer that takes linkedName over the reference
// field fieldName: for a reference field (type 13) the field whose
// LinkedField is its ID and LinkedName is linkedName ("" when none); for any
// other field the same lookup, or the field itself when none. "" for an
// unknown field name.
std::string FindRefField(ILayer* refLayer, const std::string& fieldName, const std::string& linkedName);
// Appends the items of other (comma text) that list does not hold yet, in
// first-seen order.
void AppendStrList(std::string& list, const std::string& other);

// ---- natural key ---------------------------------------------------------------

// Refuses an insert or modify that would give the record the natural key of
// another record of the layer.
class TRunCheckNaturalKeyQuery : public TBaseObject, public virtual IController {
 public:
  // query: the uniqueness query (GetUniqueNaturalKeyQuery). Raises
  // EIllegalArgumentException for a nil argument or a query without the
  // three maps.
  TRunCheckNaturalKeyQuery(Ptr<IModifyRecordQuery> query, Ptr<TStaticSet> dataSet,
                           Ptr<ILayerDescription> description);
  // The bag of "МожноВыполнятьЗапрос" ("Данные").
  void Perform(IParamValues* params) override;
  std::string FormatNaturalKey(TQueryRecordBuffer data);
  const Ptr<IModifyRecordQuery>& CheckQuery() const { return query_; }

 protected:
  void DoFinalize() override;

 private:
  // Whether the record is among those that one statement found clear of
  // any stored row with their keys (see the .cpp); false: check it alone.
  bool proved(TQueryRecordBuffer newData);

  Ptr<IModifyRecordQuery> query_;
  Ptr<IStringKeyMap> fieldNames_, nullConstraints_, equalConstraints_;
  Ptr<TStaticSet> dataSet_;
  Ptr<ILayerDescription> description_;
  // The check of many records in one statement (nil when the query's
  // context binds values of the record).
  std::shared_ptr<TBatchCountStatement> batch_;
  Ptr<IDocCondition> sharedCondition_;
  bool excludeOwn_ = false;
  std::vector<std::pair<std::string, bool>> keyColumns_;  // per key field: column text, text field
  // The parts of a record's term, rendered once: per key field its
  // equality ("column = ?") and its null condition with its values; the
  // shared condition with its values.
  bool partsRendered_ = false, joinableKeys_ = false;
  std::vector<std::string> equalTexts_, nullTexts_;
  std::vector<std::vector<Variant>> nullValues_;
  std::string sharedText_;
  std::vector<Variant> sharedValues_;
  Ptr<IQueryParam> idParam_;
  std::vector<std::pair<TQueryRecordBuffer, bool>> proofs_;  // in the order expected
  std::size_t nextProof_ = 0;
  std::vector<TRelation::TUpdateLogEntry> log_;  // the update log as last read
  std::size_t logAt_ = 0;                        // where the next record is looked for
};

// ---- referential integrity -----------------------------------------------------

// A field of the checked layer and the referring fields a cascade touches:
// (reference field of the referring layer, the field found by FindRefField).
using TCascadeFieldPair = std::pair<std::string, std::string>;

// What the cascade module (operations on referring layers) plugs into the
// referential check. Unset members: no cascade cache, queuing refused (the
// violation is raised), performing a queued operation succeeds.
struct TConstraintCascadeHooks {
  // IDs of referring records kept in the cache of this cascade run (comma
  // text); false when none.
  std::function<bool(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                     const Ptr<IDocCondition>& keptCondition, std::string& ids)>
      GetRecordIDsFromCache;
  // Queues the operation into check.CascadeQueue() under the new-data value
  // in decimal; true when the check may pass.
  std::function<bool(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                     int confirmFlags, const std::vector<TCascadeFieldPair>& fieldPairs, const std::string& refIDs,
                     int modifiers, int operation)>
      PutCascadeOperationInQueue;
  // Runs a queued operation after the query; true when no reference is left.
  std::function<bool(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                     const Variant& queued)>
      PerformCascadeOperation;
  // Called when the queue is flushed (before it is emptied).
  std::function<void(TRunCheckConstraintQuery& check)> FlushQueue;
};
TConstraintCascadeHooks& ConstraintCascadeHooks();

// The operation and modifiers of a field's flags for a mode (bits of the
// cascade table): operation 1..4 ORed with 0x100 and 0x200; 0 for none.
int CascadeOptionOfFieldFlags(int fieldFlags, bool deleteMode);

// Refuses a modify or delete that would leave records of another layer
// referring to values that disappear (one instance per check query of
// GetConstraintCheckQueries).
class TRunCheckConstraintQuery : public TBaseObject, public virtual IController {
 public:
  // cascadeOptions: empty, or a dataset (TStaticSet) with FieldName,
  // ConfirmOnUpdate and ConfirmOnDelete. Raises EIllegalArgumentException
  // for a nil query or layer or a query without the maps.
  TRunCheckConstraintQuery(Ptr<IModifyRecordQuery> query, ILayer* layer, const Variant& cascadeOptions,
                           int cascadeFlags, bool deleteMode);
  ~TRunCheckConstraintQuery() override;

  // Before the query (the bag of "МожноВыполнятьЗапрос"; callers may add
  // "ИгнорироватьСсылки" and "ВернутьСписокСсылок"), or after it (the bag
  // of "ПослеВыполненияЗапроса", told by "ИзмененоЗаписей").
  void Perform(IParamValues* params) override;

  // True when some referenced field carries cascade options.
  bool IsCascadeFlagOn() const { return static_cast<bool>(fieldOptions_); }
  // IDs of the referring records under the effective condition of the last
  // check, the parameters read from data; "" on any error.
  std::string GetRecordIDs(TQueryRecordBuffer data);
  // True when no referring record other than the excluded ones (comma text
  // of integers) is left; false on any error, an excluded item that is not
  // an integer included.
  bool CheckLinksWithExclusions(TQueryRecordBuffer data, const std::string& excludedIDs);
  // IDs of the referring records of "SELECT ID FROM <table> WHERE " +
  // extra + the effective condition of the last check, the parameters read
  // from data (the table is the checked identifier of the check query);
  // ok false on any error.
  std::string SelectReferringIDs(const std::string& note, const std::string& extra, TQueryRecordBuffer data, bool& ok);
  std::string FormatForeignKey(TQueryRecordBuffer data);

  // Queued cascade operations by the new-data value in decimal (made on
  // first use) and their flush.
  Ptr<IParamValues> CascadeQueue();
  void FlushCascadeQueue();

  const Ptr<IModifyRecordQuery>& CheckQuery() const { return query_; }
  // The record's key condition and the query's own condition of the last
  // check (nil before any record was checked); a record proved with others
  // gets it made when asked for.
  const Ptr<IDocCondition>& EffectiveCondition() const;
  bool DeleteMode() const { return deleteMode_; }
  int CascadeFlags() const { return cascadeFlags_; }
  const std::string& RefLayerName() const { return refLayerName_; }
  const std::string& RefLayerAlias() const { return refLayerAlias_; }
  const std::string& RefTableName() const { return refTableName_; }
  // Field name -> operation with modifiers; field + "$ConfirmOption" ->
  // confirmation flags. Nil when no field has cascade options.
  const Ptr<IParamValues>& FieldOptions() const { return fieldOptions_; }
  Ptr<IParamValues> DetailFlags() const { return detailFlags_; }
  void SetDetailFlags(const Ptr<IParamValues>& flags) { detailFlags_ = flags; }
  Ptr<ILayer> CheckedLayer() const;
  Ptr<IStringKeyMap> FieldNames() const { return fieldNames_; }
  Ptr<IVariables> RefFieldNames() const { return refFieldNames_; }
  Ptr<IVariables> LinkMap() const { return linkMap_; }

 protected:
  void DoFinalize() override;

 private:
  void checkBefore(IParamValues* params);
  void runQueued(IParamValues* params);
  bool decideCascade(TQueryRecordBuffer newData, TQueryRecordBuffer oldData, const std::string& ids);
  std::string selectIDs(const std::string& head, const std::string& tail, TQueryRecordBuffer data, bool& ok);
  std::string layerName() const;
  // Whether some referenced field of a modified record changed.
  bool referencedFieldChanged(TQueryRecordBuffer newData, TQueryRecordBuffer oldData);
  // Whether one statement over a run of the save's modified records already
  // found no referring row for this record's old values (see the .cpp);
  // false: check it alone. shared: the query's own condition.
  bool proved(TQueryRecordBuffer newData, TQueryRecordBuffer oldData, const Ptr<IDocCondition>& shared);
  // Gives the query the referring layer's own conditions when they were
  // deferred: made once a save (update bracket), before the first record
  // of it that is checked, and for every such record outside a bracket.
  void makeDeferredCondition();

  Ptr<IModifyRecordQuery> query_;
  Ptr<TDeferredRefCondition> deferred_;
  bool deferredMade_ = false;
  std::uint64_t deferredBracket_ = 0;
  // Whether the query's own condition binds no value of the record (the
  // check of many records needs so).
  bool keptFixed_ = true;
  mutable Ptr<IDocCondition> effectiveCondition_;
  // The old data and own condition of a proved record whose effective
  // condition is not made yet.
  mutable bool effectivePending_ = false;
  mutable TQueryRecordBuffer effectiveOld_ = NoBuffer;
  mutable Ptr<IDocCondition> effectiveKept_;
  Ptr<IStringKeyMap> fieldNames_, nullConstraints_, equalConstraints_;
  Ptr<IVariables> refFieldNames_, linkMap_;
  Ptr<TStaticSet> dataSet_;
  Ptr<ILayerDescription> description_;
  Ptr<ILayerStub> stub_;
  bool deleteMode_ = false;
  std::string refLayerName_, refLayerAlias_, refTableName_;
  std::string checkedAlias_;
  Ptr<IParamValues> fieldOptions_;
  Ptr<IParamValues> detailFlags_;
  int cascadeFlags_ = 0;
  Ptr<IParamValues> queue_;
  // The check of many records in one statement (nil when it cannot serve:
  // deletions, cascades, a condition binding values of the record, a layer
  // referring to itself).
  std::shared_ptr<TBatchCountStatement> batch_;
  Ptr<IStringKeyMap> equalColumns_;
  // The parts of a record's term, rendered once per key field, and the
  // query's own condition (rendered again when that condition changes).
  struct TKeyPart {
    std::string Name;
    std::string Equal;  // "column = ?"; "" when the field compares no column
    bool Compared = false;  // the check compares the field's value
    bool HasNull = false;   // the field has a null condition
    std::string Null;
    std::vector<Variant> NullValues;
  };
  std::vector<TKeyPart> parts_;
  bool partsRendered_ = false, partsBatchable_ = false;
  Ptr<IDocCondition> sharedRendered_;
  std::string sharedText_;
  std::vector<Variant> sharedValues_;
  bool sharedBatchable_ = false;
  struct TProof {
    TQueryRecordBuffer After, Before;
    bool Clear;
  };
  std::vector<TProof> proofs_;  // in the order expected
  std::size_t nextProof_ = 0;
  std::uint64_t proofBracket_ = 0;               // the update bracket the proofs belong to
  std::vector<TRelation::TUpdateLogEntry> log_;  // the update log as last read
  std::size_t logAt_ = 0;                        // where the next record is looked for
};

// ---- referenced records ----------------------------------------------------------

// A reference field of a layer whose value is the identifier of a record of
// another layer: a stored field of type 13, or of type 9 without a handler,
// with no linked name of its own (the value is the record's "ID") and a
// class name that names a layer the layers manager knows.
struct TReferenceFieldTarget {
  std::string FieldName;
  // The layer the field refers to, then the layer the component
  // replacement and the stored-handbook name make of it (either may hold
  // the record).
  std::vector<std::string> Aliases;
};
std::vector<TReferenceFieldTarget> ReferenceFieldTargets(ILayer& layer);

// Refuses a save that leaves a reference field of an inserted record, or a
// changed reference field of a modified one, naming no record of the layer
// it refers to: "Нарушение ссылочной целостности: не найдена запись в слое
// [alias]:" and the line "ID = value". Fired before the save's transaction
// closes ("ПередЗакрытиемТранзакции", the bag's "Слой"), when every record
// of the save is written: the identifiers of all of them are looked up
// together, one select per referenced table (in slices of
// kReferencedRecordsSliceSize identifiers), every value bound. Null and 0
// name no record and are not looked up; a layer of another database or a
// calculated layer is not looked into.
class TRunCheckReferencedRecords : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The check of one layer's pending changes.
  static void Check(ILayer& layer);
};
inline constexpr int kReferencedRecordsSliceSize = 1000;
inline constexpr const char* kBeforeCloseTransactionEvent = "ПередЗакрытиемТранзакции";

// ---- record versions -------------------------------------------------------------

// Proves that the row of one record still has the version the layer read
// (modify and delete queries).
class TRunCheckRVersionQuery : public TBaseObject, public virtual IController {
 public:
  // versionQuery: GetRVersionQuery of the layer. Raises
  // EIllegalArgumentException for nil arguments or a query without its
  // three entries.
  TRunCheckRVersionQuery(Ptr<IModifyRecordQuery> versionQuery, ILayer* layer);
  void Perform(IParamValues* params) override;
  // The check itself on the two buffers.
  void Check(TQueryRecordBuffer newData, TQueryRecordBuffer oldData);
  bool FixedLine() const { return fixedLine_; }

 protected:
  void DoFinalize() override;

 private:
  // Whether one statement over a slice of the save's records already
  // proved the version of this record. A record not met in the order the
  // proof expects starts a new proof: it and the records of the same kind
  // after it in the dataset's update log (up to a slice) are counted with
  // their versions at once; when all are found, their own statements are
  // spared, else each record runs its own (and the first stale one fails as
  // before). The write itself stays conditional on the version.
  bool proved(TQueryRecordBuffer newData, TQueryRecordBuffer oldData);

  Ptr<IModifyRecordQuery> query_;
  Ptr<IQueryParam> versionParam_;
  Ptr<IDocCondition> nullCondition_, equalCondition_;
  Ptr<ILayerDescription> description_;
  bool fixedLine_ = false;
  Ptr<IQueryParam> idParam_;
  Ptr<TStaticSet> dataSet_;  // keeps the parameters' dataset alive
  std::shared_ptr<TBatchCountStatement> batch_;
  std::vector<std::pair<TQueryRecordBuffer, bool>> proofs_;  // in the order expected
  std::size_t nextProof_ = 0;
  std::vector<TRelation::TUpdateLogEntry> log_;  // the update log as last read
  std::size_t logAt_ = 0;                        // where the next record is looked for
};

// Proves, when a record is inserted, the versions of the current records of
// the layer's caption, its caption, and so on up the chain.
class TRunCheckRVersionQueryForCaptions : public TBaseObject, public virtual IController {
 public:
  explicit TRunCheckRVersionQueryForCaptions(Ptr<ILayerStub> stub);
  // The bag is not read.
  void Perform(IParamValues* params) override;

 private:
  Ptr<ILayerStub> stub_;
};

// Proves the versions of many records at once, in batches of 128 rows.
class TRunCheckRVersionMultipleQuery : public TBaseObject, public virtual IController {
 public:
  // ids, versions: comma texts of decimal integers in the same order.
  // Raises "Проверка актуальности данных: несовпадение числа ИД записи и
  // значений RVersion" when their lengths differ and EVariantTypeCast for
  // an item that is not an integer.
  TRunCheckRVersionMultipleQuery(ITableRecordUpdateQuery* guardedQuery, ILayer* layer, const std::string& ids,
                                 const std::string& versions);
  void Perform(IParamValues* params) override;
  const Ptr<IModifyRecordQuery>& CountQuery() const { return countQuery_; }
  std::size_t Count() const { return ids_.size(); }

 protected:
  void DoFinalize() override;

 private:
  Ptr<IModifyRecordQuery> countQuery_;
  Ptr<ILayerStub> stub_;
  std::vector<std::int64_t> ids_, versions_;
};

// ---- the write guarded by the version ---------------------------------------------

// Runs a write that was made conditional on the version
// (MakeWriteConditionalOnVersion): a write that touches no row, or that the
// database refuses as conflicting with a concurrent writer, raises the
// stale-data message of the layer instead of passing or failing silently.
class TRVersionGuardedProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  TRVersionGuardedProcessor(Ptr<IUpdateQueryProcessor> inner, std::string layerName);
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;
  const Ptr<IUpdateQueryProcessor>& Inner() const { return inner_; }
  // Records for which the inner processor's answer stands as it is (a line
  // of a fixed-line layer not stored yet, whose spare query inserts it).
  void SetUnguardedWhen(std::function<bool(TQueryRecordBuffer newData, TQueryRecordBuffer oldData)> test);

 protected:
  void DoFinalize() override {
    inner_ = nullptr;
    unguarded_ = nullptr;
  }

 private:
  Ptr<IUpdateQueryProcessor> inner_;
  std::string layerName_;
  std::function<bool(TQueryRecordBuffer, TQueryRecordBuffer)> unguarded_;
};

// True for a database error that reports a conflict with a concurrent
// writer of the same row (update conflict, lock conflict, deadlock).
bool IsConcurrentUpdateError(const std::string& message);

// ---- attaching the checks to a layer's save ----------------------------------------

// Insert and modify: the natural-key check over GetUniqueNaturalKeyQuery
// (excludeOwnRecord for a modify), connected to the query's
// "МожноВыполнятьЗапрос"; the ask-before switch on. Nothing for no key
// fields (nil).
Ptr<TRunCheckNaturalKeyQuery> AttachNaturalKeyCheck(IUpdateQuery* query, ILayer* layer,
                                                    const std::vector<std::string>& keyFields, bool excludeOwnRecord);
// Modify and delete: unless "Платформа.ОтключитьКонтрольСсылочнойЦелостности"
// is set, one referential check per query of GetConstraintCheckQueries,
// with the layer's "$CascadeOptions_Obj" and "$CascadeOptions_Flags",
// connected to "МожноВыполнятьЗапрос" (and to "ПослеВыполненияЗапроса" when
// it has cascade options). The ask-before switch: on a modify it becomes on
// when there is a check; on a delete it is set to whether there is one.
std::vector<Ptr<TRunCheckConstraintQuery>> AttachConstraintChecks(IUpdateQuery* query, ILayer* layer,
                                                                  bool deleteMode, bool layerDataLinks = false,
                                                                  int aggregationFilter = -1);
// The referenced-records check connected to the layer's
// "ПередЗакрытиемТранзакции" (nil when the layer has no reference field);
// it checks nothing while "Платформа.ОтключитьКонтрольСсылочнойЦелостности"
// is set.
Ptr<TRunCheckReferencedRecords> AttachReferencedRecordsCheck(ILayer* layer);
// Modify and delete: when CanCreateRVersionQuery, the version check over
// GetRVersionQuery connected to "МожноВыполнятьЗапрос", the ask-before
// switch on, and the write made conditional on the version with its
// processor guarded (TRVersionGuardedProcessor). Nil when the layer gets no
// version check. Call it once the query's own condition (ID = the record's
// ID) is set: a later Set_Condition would drop the version part.
Ptr<TRunCheckRVersionQuery> AttachRVersionCheck(IUpdateQuery* query, ILayer* layer);
// Insert: when CanCreateRVersionQuery, the caption-chain check connected to
// "МожноВыполнятьЗапрос" without touching the ask-before switch.
Ptr<TRunCheckRVersionQueryForCaptions> AttachCaptionRVersionCheck(IUpdateQuery* query, ILayer* layer);
// A mass update of many records: when versions is not empty and
// CanCreateRVersionQuery, the batch check connected to
// "МожноВыполнятьЗапрос" and the ask-before switch on.
Ptr<TRunCheckRVersionMultipleQuery> AttachRVersionMultipleCheck(IUpdateQuery* query, ILayer* layer,
                                                                const std::string& ids,
                                                                const std::string& versions);

}  // namespace vt
