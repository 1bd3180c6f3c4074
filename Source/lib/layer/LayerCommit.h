#pragma once
// The save of a layer (TLayer::Commit, LayerCommit.cpp): the seams through
// which the data access runs the query objects of a save and the detail,
// caption and record-link modules take part in it, the query manager a
// save runs in and the layout of gathered errors.
//
// A save runs inside one update bracket of the query manager: deletions,
// then insertions and modifications record by record, then the changed
// details, the joined layers and the record links. Any failure marks the
// bracket failed, so that nothing of the save is committed, and leaves the
// changes in the dataset; the dataset accepts its changes only after the
// database committed them.

#include <cstdint>
#include <functional>
#include <string>

#include "lib/layer/LayerItf.h"

namespace vt {

class TImplQueryManager;
struct IList;

// Raised when the queries of one record report failure (a row count or a
// record version that does not match).
inline constexpr const char* kLayerSaveFailedMessage =
    "Не удалось сохранить данные. Возможно, другой пользователь уже изменил или удалил сохраняемые данные.";
// Prefixes of gathered errors: the record's "ID" or the detail's alias, then "]".
inline constexpr const char* kRecordErrorPrefix = "[Запись ID=";
inline constexpr const char* kDetailErrorPrefix = "[Детализация Алиас=";

// Bag names of the query-forming events ("ФормированиеЗапросовНаВставку",
// "ФормированиеЗапросовНаИзменение", "ФормированиеЗапросовНаУдаление").
inline constexpr const char* kQueriesParam = "Запросы";          // bag the builders fill with query objects
inline constexpr const char* kRecordStatusParam = "СтатусЗаписи";  // 2 insert, 4 modify, 8 delete
inline constexpr const char* kLayerObjectParam = "ОбъектСлоя";    // the layer object's address as an integer

// Update kinds of a save (the statuses of the query lists).
enum TLayerUpdateKind : int { lukInsert = 2, lukModify = 4, lukDelete = 8 };

// Seams of the save. Process-wide; an unset seam leaves the built-in answer.
struct TLayerSaveHooks {
  // The query objects a query-forming event left in its bag (every
  // interface value, under any name), ordered by priority into a new list.
  // Unset: the interface values in the bag's order.
  std::function<Ptr<IList>(IParamValues* queries)> SortedQueryList;
  // The update run of one record: the list's queries in order for the
  // record's new-data and old-data buffers; false when the record was not
  // saved. Unset: saving a record raises ENotImplemented.
  std::function<bool(IList* queries, std::int32_t newData, std::int32_t oldData)> ProcessUpdates;
  // Whether errors of many records and details are gathered (the user
  // option "GatherAllErrors"). Unset: the layers manager's option 11; false
  // without a manager.
  std::function<bool()> GatherAllErrors;
  // The record-links layer a layer holds (nil when it made none). Unset:
  // no layer has record links.
  std::function<Ptr<ILayer>(ILayer& layer)> RecordLinks;
  // The painter's part of accepting the saved changes. Unset: nothing.
  std::function<void(ILayer& layer, IInterface& painter)> ApplyPainterUpdates;
};
TLayerSaveHooks& LayerSaveHooks();

// The query manager a layer's save runs in: its customizer's, else the
// layers manager's; nil when neither has one (the save then runs without a
// bracket).
Ptr<TImplQueryManager> LayerQueryManager(ILayer& layer);

// Whether a layer has anything to save: pending updates of its dataset,
// changed details, joined layers or record links with pending updates.
bool LayerHasChangesToSave(ILayer& layer);

// A value a save is about to write into a record buffer of a dataset inside
// its update bracket (the re-read of system fields, record versions,
// natural-key stores): the old value is kept until the outermost save of
// the bracket ends. When that save fails, the database rolls back and every
// remembered buffer gets its old value again, so the records can be
// corrected and saved again. Outside a save nothing is remembered.
class TStaticSet;
void RememberSaveWrite(TStaticSet& data, int sectorIndex, std::int32_t buffer);

// A change a save makes outside the records of the layers it saves (the
// rows of another layer's dataset that a layer query writes in memory):
// undo puts back what the change overwrote. It runs, newest first among
// the remembered writes, when the outermost save fails; an undo that fails
// is skipped, so the save's own error is the one reported. Answers false,
// remembering nothing, outside a save.
bool RememberSaveUndo(std::function<void()> undo);

// The gathered error text of a save: each message under its prefix line;
// a prefix is written again only when it changes.
class TSaveErrorList {
 public:
  void Put(const std::string& message, const std::string& prefix);
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string lastPrefix_;
};

}  // namespace vt
