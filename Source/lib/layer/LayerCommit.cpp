// The save of a layer: Commit and its work without events (InternalCommit),
// the query lists of the three kinds of change and the layout of gathered
// errors.

#include "lib/layer/LayerCommit.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommitProgressSteps.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"

namespace vt {

TLayerSaveHooks& LayerSaveHooks() {
  static TLayerSaveHooks hooks;
  return hooks;
}

namespace {

constexpr const char* evBeforeSave = "ДоСохраненияИзменений";
constexpr const char* evAfterSave = "ПослеСохраненияИзменений";
constexpr const char* evSaveError = "ОшибкаСохраненияИзменений";
constexpr const char* evSaveChanges = "СохранениеИзменений";
constexpr const char* evBeforeCloseTransaction = "ПередЗакрытиемТранзакции";
constexpr const char* evBeforeApply = "ДоПримененияИзмененийВСлое";

const char* queryEventOf(int kind) {
  switch (kind) {
    case lukInsert: return "ФормированиеЗапросовНаВставку";
    case lukModify: return "ФормированиеЗапросовНаИзменение";
    case lukDelete: return "ФормированиеЗапросовНаУдаление";
    default: return nullptr;
  }
}

Variant layerValueLayerCommit(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }

bool gatherAllErrors() {
  const auto& hooks = LayerSaveHooks();
  if (hooks.GatherAllErrors) return hooks.GatherAllErrors();
  Ptr<TLayersManager> manager = FindLayersManager();
  return manager && manager->GetUserOption(uoGatherAllErrors).AsBool();
}

// Layers of the context entry "JoinedLayers".
bool hasJoinedLayers(ILayer& layer) {
  Ptr<IVariables> context = layer.GetContextParams();
  if (!context || !context->Has(kJoinedLayersParam)) return false;
  const Variant entry = context->Value(kJoinedLayersParam);
  if (!entry.IsInterface()) return false;
  Ptr<IVariables> joined = Query<IVariables>(entry.AsInterface());
  for (int i = 0; joined && i < joined->Count(); ++i) {
    const Variant v = joined->ValueAt(i);
    if (v.IsInterface() && Query<ILayer>(v.AsInterface())) return true;
  }
  return false;
}

Ptr<ILayer> recordLinksOf(ILayer& layer) {
  const auto& hooks = LayerSaveHooks();
  return hooks.RecordLinks ? hooks.RecordLinks(layer) : nullptr;
}

std::string recordIdText(TStaticSet& data, TRecordBuffer buffer) {
  TField* id = data.FindField("ID");
  if (!id) return {};
  const Variant v = id->GetBufValue(buffer);
  return v.IsClear() ? std::string() : v.AsString();
}

// Ends the save's bracket and the dataset's view and update; the first
// error of the three passes after all three ran. Answers what EndUpdates
// answered (true without a query manager).
bool closeSave(const Ptr<TImplQueryManager>& qm, TStaticSet& data) {
  bool committed = true;
  std::exception_ptr error;
  if (qm) {
    try {
      committed = qm->EndUpdates();
    } catch (...) {
      error = std::current_exception();
    }
  }
  try {
    data.PopView();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  try {
    data.EndUpdate();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (error) std::rethrow_exception(error);
  return committed;
}

// The record-buffer values the running save overwrote and the undos of
// its changes outside the saved records, oldest first.
struct TSaveWriteJournal {
  struct TEntry {
    Ptr<TStaticSet> Data;
    int Sector;
    TRecordBuffer Buffer;
    Variant Value;
    bool WasNull;
    std::function<void()> Undo;
  };
  std::vector<TEntry> Entries;

  void Restore() {
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
      if (it->Undo) {
        try {
          it->Undo();
        } catch (...) {
          // The failure of the save is the error to report.
        }
        continue;
      }
      TRelation& relation = it->Data->Relation();
      if (!relation.BufferInUse(it->Buffer)) continue;
      TSector& sector = relation.Sector(it->Sector);
      if (it->WasNull)
        sector.BufClear(it->Buffer);
      else
        sector.SetBufVariant(it->Buffer, it->Value);
    }
    Entries.clear();
  }
};

// The journal of the outermost save running on this thread.
thread_local TSaveWriteJournal* currentJournal = nullptr;

// Opens the journal when no save runs yet; the save that opened it restores
// it on failure and closes it.
class TJournalScope {
 public:
  TJournalScope() {
    if (!currentJournal) {
      currentJournal = &own_;
      owner_ = true;
    }
  }
  ~TJournalScope() {
    if (owner_) currentJournal = nullptr;
  }
  void Restore() {
    if (owner_) own_.Restore();
  }

 private:
  TSaveWriteJournal own_;
  bool owner_ = false;
};

}  // namespace

void RememberSaveWrite(TStaticSet& data, int sectorIndex, std::int32_t buffer) {
  if (!currentJournal) return;
  TSector& sector = data.Relation().Sector(sectorIndex);
  const bool wasNull = sector.BufIsNull(buffer);
  currentJournal->Entries.push_back(
      {Ptr<TStaticSet>(&data), sectorIndex, buffer, wasNull ? Variant::Null() : sector.GetBufVariant(buffer), wasNull, {}});
}

bool RememberSaveUndo(std::function<void()> undo) {
  if (!currentJournal || !undo) return false;
  TSaveWriteJournal::TEntry entry{};
  entry.Undo = std::move(undo);
  currentJournal->Entries.push_back(std::move(entry));
  return true;
}

// ---------------------------------------------------------------------------

Ptr<TImplQueryManager> LayerQueryManager(ILayer& layer) {
  // A layer of another database saves through that database's connection.
  if (!TLayersManager::ExternalDbName(layer).empty()) {
    Ptr<TLayersManager> manager = Query<TLayersManager>(layer.GetManager());
    if (!manager) manager = FindLayersManager();
    if (manager)
      if (ILayerDataAccess* access = manager->GetLayerAccess(layer))
        return Query<TImplQueryManager>(access->GetQueryManager());
    return nullptr;
  }
  if (Ptr<ILayerCustomizer> customizer = layer.GetCustomizer())
    if (Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(customizer->GetQueryManager())) return qm;
  if (Ptr<TLayersManager> manager = Query<TLayersManager>(layer.GetManager())) return manager->GetQueryManager();
  // A layer made before the manager was registered under its name.
  if (Ptr<TLayersManager> manager = FindLayersManager()) return manager->GetQueryManager();
  return nullptr;
}

bool LayerHasChangesToSave(ILayer& layer) {
  if (layer.GetUpdatesPending() || layer.HasChangedDetails() || hasJoinedLayers(layer)) return true;
  Ptr<ILayer> links = recordLinksOf(layer);
  return links && links->GetUpdatesPending();
}

void TSaveErrorList::Put(const std::string& message, const std::string& prefix) {
  constexpr const char* kLineBreak = "\r\n";
  if (!text_.empty()) {
    text_ += kLineBreak;
    text_ += kLineBreak;
  }
  if (prefix != lastPrefix_) {
    if (!text_.empty()) text_ += kLineBreak;
    text_ += prefix;
    text_ += kLineBreak;
    lastPrefix_ = prefix;
  }
  text_ += message;
}

// ---------------------------------------------------------------------------
// TLayer

Ptr<IList> TLayer::GetUpdateQueryList(int kind) {
  const char* eventName = queryEventOf(kind);
  if (!eventName) return nullptr;
  Ptr<IList>& cache = kind == lukInsert ? insertQueries_ : kind == lukModify ? modifyQueries_ : deleteQueries_;
  if (cache && cache->Count() > 0) return cache;
  Ptr<IParamValues> queries = NewParams();
  Ptr<IParamValues> bag =
      NewParams({{kLayerParam, layerValueLayerCommit(this)},
                 {kQueriesParam, Variant(queries)},
                 {kRecordStatusParam, Variant(kind)},
                 {kLayerObjectParam, Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(this)))}});
  FireEvent(eventName, bag.get());
  if (LayerSaveHooks().SortedQueryList) {
    cache = LayerSaveHooks().SortedQueryList(queries.get());
  } else {
    auto list = Make<TArrayList>();
    for (const std::string& name : queries->GetNames()) {
      const Variant v = queries->Get_Value(name);
      if (v.IsInterface() && v.InterfaceRaw()) list->Add(v);
    }
    cache = list;
  }
  return cache;
}

void TLayer::Commit(bool onlyThis) {
  CheckIfCanCommit(*this);
  if (data_->Active()) data_->CheckBrowseMode();
  if (!onlyThis)
    if (Ptr<ILayer> caption = GetCaption()) caption->Commit(false);
  // Record links and joined layers count as changes of the layer: a layer
  // whose own records did not change still saves them.
  if (!LayerHasChangesToSave(*this)) return;

  Ptr<TImplQueryManager> qm = LayerQueryManager(*this);
  TJournalScope journal;
  if (qm) qm->BeginUpdates();
  data_->PushView();
  data_->BeginUpdate();
  try {
    data_->ResetView(vrAll);
    FireEvent(evBeforeSave, NewParams({{kLayerParam, layerValueLayerCommit(this)}}).get());
    data_->ResetView(vrAll);
    // Handlers of cursor moves do not run for every saved record.
    TCursorMoveHook cursorMove = data_->SetOnCursorMove(nullptr);
    try {
      InternalCommit();
      FireEvent(evBeforeCloseTransaction, NewParams({{kLayerParam, layerValueLayerCommit(this)}}).get());
    } catch (...) {
      data_->SetOnCursorMove(cursorMove);
      throw;
    }
    data_->SetOnCursorMove(cursorMove);
    FireEvent(evBeforeApply, NewParams().get());
  } catch (...) {
    // Whatever failed, nothing of this save may be committed; the changes
    // stay in the dataset so that the user can correct them and save again.
    if (qm) qm->SetUpdateError(true);
    ReportLayerSaveFailed(*this, std::current_exception());
    journal.Restore();
    try {
      RestoreDetailSystemFields();
      FireEvent(evSaveError, NewParams().get());
    } catch (...) {
      closeSave(qm, *data_);
      throw;
    }
    try {
      closeSave(qm, *data_);
    } catch (...) {
      // The error of the save is the one to report.
    }
    throw;
  }

  bool committed = false;
  try {
    committed = closeSave(qm, *data_);
  } catch (...) {
    journal.Restore();
    RestoreDetailSystemFields();
    FireEvent(evSaveError, NewParams().get());
    throw;
  }
  if (!committed) {
    // A failure was marked in the bracket and swallowed on the way: the
    // database rolled back, so the dataset must keep its changes.
    journal.Restore();
    RestoreDetailSystemFields();
    FireEvent(evSaveError, NewParams().get());
    throw Exception(kLayerSaveFailedMessage);
  }

  // The dataset accepts its changes only now that the database has them.
  if (!onlyThis) CommitDataUpdates();
  ProcessJoinedLayers(*this, jlaClear);
  FireEvent(evAfterSave, NewParams().get());
}

void TLayer::InternalCommit() {
  if (data_->Active()) data_->CheckBrowseMode();
  const bool gather = gatherAllErrors();
  TSaveErrorList errors;
  StartLayerCommitProgress(*this);

  if (!virtualDetail_) {
    Ptr<IControllerDelegate> saveHandler = GetDelegate(evSaveChanges);
    if (saveHandler && saveHandler->ListenerCount() > 0) {
      FireEvent(evSaveChanges, NewParams().get());
    } else if (data_->Active()) {
      const auto log = data_->UpdateLog();
      auto saveRecord = [&](const TRelation::TUpdateLogEntry& entry) {
        Ptr<IList> queries = GetUpdateQueryList(entry.Kind);
        const auto& run = LayerSaveHooks().ProcessUpdates;
        if (!run) throw ENotImplemented("TLayer", "InternalCommit", "нет исполнителя запросов сохранения");
        ReportRecordSave(*this, static_cast<int>(&entry - log.data()), static_cast<int>(log.size()), entry.Kind,
                         *data_, entry.After);
        const TRecordBuffer oldData = entry.Before == NoBuffer ? entry.After : entry.Before;
        if (!run(queries.get(), entry.After, oldData)) throw Exception(kLayerSaveFailedMessage);
      };
      // Deletions reach the database before insertions and modifications.
      for (int pass = 0; pass < 2; ++pass) {
        for (const auto& entry : log) {
          if ((entry.Kind == ukDeleted) != (pass == 0)) continue;
          try {
            saveRecord(entry);
          } catch (const ELayerCommitCancelled&) {
            throw;
          } catch (const Exception& e) {
            if (!gather) throw;
            ReportRecordError(*this, e.what());
            errors.Put(e.what(), std::string(kRecordErrorPrefix) + recordIdText(*data_, entry.After) + "]");
          }
        }
      }
    }
  }
  if (!errors.Empty()) throw Exception(errors.Text());

  CommitChangedDetails([&](ILayer& detail, int index, int count) { ReportDetailSave(*this, detail, index, count); },
                       [&](ILayer& detail, const std::exception& error) {
    if (!gather || !dynamic_cast<const Exception*>(&error) || IsCommitCancelled(error)) return false;
    errors.Put(error.what(), std::string(kDetailErrorPrefix) + detail.GetAlias() + "]");
    return true;
  });
  if (!errors.Empty()) throw Exception(errors.Text());

  ProcessJoinedLayers(*this, jlaCommit);
  if (Ptr<ILayer> links = recordLinksOf(*this)) {
    ReportRecordLinksSave(*this, *links);
    links->Commit(false);
  }
  ReportLayerSaved(*this);
}

}  // namespace vt
