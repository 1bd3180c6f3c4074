#pragma once
// TUpdateSystemFieldsDetailsProcessor: the query processor of a caption's
// system-field query. When the saved caption record changes one of its
// document attributes (DocStateRef, FacialAccCls, the four dates, SenderID),
// the records of its stored details must follow, in the database and in
// memory, also details that are not loaded yet and details in other tables.
//
// The processor collects the detail records concerned, has the mass
// updates built (DetailServiceHooks().GenerateModifySystemFieldsQuery) and
// runs them. A failing update fails the caption's save (the error passes
// on). The in-memory rows of unchanged detail records are written only
// after their updates succeeded; the caption keeps what they held so that
// a save that fails later restores them (TLayer::RestoreDetailSystemFields),
// and accepts them with CommitDataUpdates.

#include "lib/foundation/UpdateQueryItf.h"

namespace vt {

class TLayer;

class TUpdateSystemFieldsDetailsProcessor : public TBaseObject, public virtual IUpdateQueryProcessor {
 public:
  // layer: not counted (the caption owns the query that owns the processor).
  // allRecords: every record of the layer, not only the saved one (details
  // in another table). cachedOnly: only details already in the cache.
  TUpdateSystemFieldsDetailsProcessor(TLayer* layer, bool allRecords, bool cachedOnly);
  // Root: the layer whose save keeps the undo log (default: layer).
  void SetUndoOwner(TLayer* owner) { undoOwner_ = owner; }

  // Answers true when nothing changed or every generated update succeeded;
  // a failing update raises (the save of the caption fails).
  bool ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) override;

  static bool IsParamChanged(IQueryParam* param, TQueryRecordBuffer newData, TQueryRecordBuffer oldData);

 private:
  TLayer* layer_;
  TLayer* undoOwner_;
  bool allRecords_;
  bool cachedOnly_;
};

}  // namespace vt
