#pragma once
// Re-read of the columns the database fills when a record is written (who
// created and changed it, when, the row version): one more query object of
// a layer's save, run after the others (priority 0), whose processor reads
// the listed columns of the saved row back into the record's new-data
// buffer. Connected to layers kept in layer-data tables with
// "CreaterUser,CreateDate,UpdaterUser,UpdateDate" on inserts and
// "RVersion,UpdaterUser,UpdateDate" on modifications.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

class TImplQueryManager;
class TStaticSet;
struct ILayer;

// Name of the query in the bag "Запросы".
inline constexpr const char* kRereadQueryName = "ОбновлениеПослеИзменений";
inline constexpr const char* kRereadQueryNote = "Обновление атрибутов записи после изменения: ";
// Entries of the query's processor data.
inline constexpr const char* kRereadIDStore = "IDStore";
inline constexpr const char* kRereadFieldMap = "FieldMap";
// The layer's dataset the handles belong to (kept with them).
inline constexpr const char* kRereadDataSet = "DataSet";
// Field lists of the two kinds of save.
inline constexpr const char* kRereadInsertFields = "CreaterUser,CreateDate,UpdaterUser,UpdateDate";
inline constexpr const char* kRereadModifyFields = "RVersion,UpdaterUser,UpdateDate";

// The field map of a field list (comma text): every name that is a field of
// the layer's dataset, mapped to its column of the record store (the
// column's index); names the dataset lacks are left out. Every name must be
// an identifier (it becomes a column of the select).
Ptr<IParamValues> GetFieldsList(const std::string& fieldList, ILayer* layer);

// Reads the listed columns of the saved rows back into their new-data
// buffers. Inside a save that promises to read what waits at its end (a
// layer's save: "ДоСохраненияИзменений" to "ПередЗакрытиемТранзакции" or
// "ОшибкаСохраненияИзменений"; a run of ProcessUpdatesInBracket), a
// record's re-read waits until a slice of records is written
// (kRereadSliceSize) and many rows are read in one statement; elsewhere
// each record is read at once.
inline constexpr int kRereadSliceSize = 128;

class TUpdateAfterModifyProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  // Nil raises EIllegalArgumentException "QM = nil" (method "Create").
  explicit TUpdateAfterModifyProcessor(Ptr<TImplQueryManager> queryManager);
  ~TUpdateAfterModifyProcessor() override;

  // Keeps the record (the ID its new data holds) for the re-read; reads
  // when a slice is full or no save waits. Always answers true; errors of
  // the statement pass on.
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;
  // A save starts: re-reads wait for ReadPending (what an earlier save left
  // is forgotten).
  void BeginSave() {
    pending_.clear();
    inSave_ = true;
  }
  // Selects the mapped columns of the waiting records' rows (their IDs
  // bound as parameters) and writes them into the new data of every record
  // whose row comes back exactly once; the save ends.
  void ReadPending();
  // The save failed: nothing waits any more.
  void ForgetPending() {
    pending_.clear();
    inSave_ = false;
  }
  std::size_t PendingCount() const noexcept { return pending_.size(); }
  // Reads what waits now; the save goes on (later records wait again).
  void ReadWaiting() { readRecords(); }

 protected:
  void DoFinalize() override;

 private:
  Ptr<TImplQueryManager> qm_;
  Ptr<TStaticSet> dataSet_;
  Ptr<IParamValues> fieldMap_;
  std::string table_;
  std::vector<std::pair<std::int64_t, TQueryRecordBuffer>> pending_;
  bool inSave_ = false;
  void readRecords();
};

// Connects the layer's save bounds to its re-read processors (done once per
// layer; the processors its query lists make later join them), so that
// the re-reads of the first save of the layer wait like those of the next.
void ConnectRereadToLayerSaves(ILayer& layer);

// Reads at once what the layer's re-reads keep waiting in the running save
// (the rows its records wrote so far), so that a check made later in the
// same save sees the values the database gave them (a master's new row
// version when its details are written after it). Connects nothing.
void ReadWaitingRereadsOf(ILayer& layer);

// The re-read processors among the queries of the lists (each once).
std::vector<Ptr<TUpdateAfterModifyProcessor>> RereadProcessorsOf(const std::vector<Ptr<IList>>& queryLists);

// The controller connected to a query-forming event of a layer: puts the
// re-read query under "ОбновлениеПослеИзменений" into "Запросы". Requires
// "Слой" and "Запросы".
class TCreateUpdateAfterModifyQuery : public TBaseObject, public virtual IController {
 public:
  explicit TCreateUpdateAfterModifyQuery(std::string fieldList) : fieldList_(std::move(fieldList)) {}
  void Perform(IParamValues* params) override;
  const std::string& FieldList() const noexcept { return fieldList_; }

 private:
  std::string fieldList_;
};

}  // namespace vt
