#pragma once
// The record-links window: for the records a user points at in a layer
// grid, the whole web of records reachable through record links, as a
// tree numbered depth first: the pointed records at the top level, below
// each the records linked to it, each with the link's type, the record's
// layer and version, the date, the user and the direction of the link.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/core/Interface.h"

namespace vt {

class TStaticSet;
class TCoolGrid;
class TIDParentIDTreeMaker;
struct IUserInterface;

inline constexpr const char* kRecordLinksInterface = "Платформа.Слои.ИнтерфейсСвязиЗаписей";
// Identifiers of one query for links.
inline constexpr int kRecordLinksBatch = 200;

// The links that touch the identifiers (as left or right record), read
// through the links layer in batches of kRecordLinksBatch identifiers, one
// query per batch; rows with the links layer's fields. queries, when
// given, counts the queries.
Ptr<TStaticSet> ReadRecordLinksForIDs(const std::vector<std::int64_t>& ids, int* queries = nullptr);

// Fills the model (fields ID, ParentID, ИДСлоя, Версия, ТипСвязи, Дата,
// Пользователь, Направление, UpdateGroupIndex, ID_, ParentID_, _Tree, and
// LayerRef when present) from the pointed records and the links already
// read for them: the pointed records that take part in a link, the records
// reachable from them level by level (a record shown once is not added
// again), a single root, numbered depth first in "ID_" with "ParentID"
// pointing at the parent's number. queries counts the link queries.
void FillRecordLinksModel(TStaticSet& model, TStaticSet& records, TStaticSet& links, int* queries = nullptr);

// Adds the model's fields to an empty dataset.
void AddRecordLinksModelFields(TStaticSet& model);

class TfrmRecordLinks : public TForm {
 public:
  // Builds and fills the window over the records (field "ID") and their
  // links; the caller shows it.
  TfrmRecordLinks(TStaticSet& records, TStaticSet& links);
  ~TfrmRecordLinks() override;
  TStaticSet* Model() const { return model_.get(); }
  TCoolGrid* Grid() const { return grid_; }

 private:
  void InitTree();
  Ptr<IUserInterface> itf_;
  Ptr<TStaticSet> model_;
  Ptr<TStaticSet> ownModel_;
  TCoolGrid* grid_ = nullptr;
  std::unique_ptr<TIDParentIDTreeMaker> treeMaker_;
};

// Creates the window, shows it without waiting and gives it the focus; the
// window frees itself when closed.
void ShowRecordLinksWindow(const Ptr<TStaticSet>& records, const Ptr<TStaticSet>& links);

}  // namespace vt

