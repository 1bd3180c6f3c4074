// The writer of amendment rows: a layer's pending edits rewritten in place
// as rows of one operation.

#include "lib/modifications/ModificationHelpers.h"

#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

constexpr const char* kSaveModificationClass = "TSaveModificationController";

// What a record had before the writer touched it: its cached status and the
// values of every stored field, as read and as changed.
struct TSaveModificationSnapshot {
  TRecordBuffer Buf = NoBuffer;
  int Status = usUnmodified;
  std::vector<Variant> Old, Current;
};

class TSaveModificationRun {
 public:
  TSaveModificationRun(TStaticSet& data, std::int64_t operation) : data_(data), operation_(operation) {
    for (int i = 0; i < data.FieldCount(); ++i)
      if (TField* f = data.Fields(i); f && f->Sector()) stored_.push_back(f);
    status_ = data.FieldByName(kUpdateStatusField)->Sector();
    group_ = data.FieldByName(kUpdateGroupIndexField)->Sector();
    id_ = data.FieldByName("ID")->Sector();
    if (TField* owner = data.FindField(kOwnerUserField)) owner_ = owner->Sector();
    if (!status_ || !group_ || !id_)
      throw EBaseException(kSaveModificationClass, "Perform", "системные поля поправок не хранятся в наборе данных");
    Ptr<IProject> project = GetProjectItf();
    if (Ptr<IRightInfo> rights = project ? project->RightInfo() : nullptr) user_ = rights->UserID();
  }

  void Visit() {
    const TRecordBuffer buf = data_.CurrentBuffer();
    if (buf == NoBuffer) return;
    bool kept = false;
    auto keep = [&] {
      if (!kept) remember(buf);
      kept = true;
    };
    switch (data_.UpdateStatusOf(buf)) {
      case usModified:
        if (status_->BufIsNull(buf) || group_->BufIsNull(buf) || group_->GetBufInt64(buf) != operation_) {
          keep();
          makeAmendment(buf, 1);
        }
        break;
      case usInserted:
        keep();
        status_->SetBufInteger(buf, 2);
        group_->SetBufInteger(buf, operation_);
        break;
      case usDeleted:
        if (status_->BufIsNull(buf)) {
          keep();
          makeAmendment(buf, 3);
        } else if (!group_->BufIsNull(buf) && group_->GetBufInt64(buf) == operation_) {
          // The operation's own row goes for real.
        } else if (status_->GetBufInt64(buf) == 3) {
          // Another operation's marker: nothing to write.
          keep();
          data_.SetUpdateStatus(buf, usUnmodified);
        } else {
          keep();
          makeAmendment(buf, 3);
        }
        break;
      default:
        break;
    }
    if (kept) ++rewritten_;
    // Rows that are written carry their owner.
    const int now = data_.UpdateStatusOf(buf);
    if (owner_ && user_ != -1 && now != usUnmodified && now != usDeleted && owner_->BufIsNull(buf)) {
      keep();
      owner_->SetBufInteger(buf, user_);
    }
  }

  int Rewritten() const noexcept { return rewritten_; }

  // Puts back what every rewritten record had, the last one first.
  void Restore() noexcept {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      try {
        const TRecordBuffer buf = it->Buf;
        data_.SetUpdateStatus(buf, usUnmodified);
        write(buf, it->Old);
        if (it->Status != usUnmodified) {
          // Made modified over the values read, the read values stay the
          // record's cached ones.
          data_.SetUpdateStatus(buf, usModified);
          write(buf, it->Current);
          if (it->Status != usModified) data_.SetUpdateStatus(buf, it->Status);
        }
      } catch (...) {
        // The others are put back all the same.
      }
    }
    kept_.clear();
  }

 private:
  void remember(TRecordBuffer buf) {
    TSaveModificationSnapshot s;
    s.Buf = buf;
    s.Status = data_.UpdateStatusOf(buf);
    s.Old.reserve(stored_.size());
    s.Current.reserve(stored_.size());
    for (TField* f : stored_) {
      s.Old.push_back(data_.GetCacheValue(f, buf));
      s.Current.push_back(f->Sector()->GetBufVariant(buf));
    }
    kept_.push_back(std::move(s));
  }

  void write(TRecordBuffer buf, const std::vector<Variant>& values) {
    for (std::size_t i = 0; i < stored_.size() && i < values.size(); ++i)
      stored_[i]->Sector()->SetBufVariant(buf, values[i]);
  }

  // The record becomes a new row of the operation: its own identifier,
  // inserted, of the given kind.
  void makeAmendment(TRecordBuffer buf, int kind) {
    const std::int64_t id = GenerateIdentifier();
    id_->SetBufInteger(buf, id);
    data_.SetUpdateStatus(buf, usInserted);
    status_->SetBufInteger(buf, kind);
    group_->SetBufInteger(buf, operation_);
  }

  TStaticSet& data_;
  std::int64_t operation_;
  std::vector<TField*> stored_;
  TSector* status_ = nullptr;
  TSector* group_ = nullptr;
  TSector* id_ = nullptr;
  TSector* owner_ = nullptr;
  std::int64_t user_ = -1;
  int rewritten_ = 0;
  std::vector<TSaveModificationSnapshot> kept_;
};

}  // namespace

void TSaveModificationController::Perform(IParamValues* params) {
  CheckRequiredParams(kSaveModificationClass, params, {kModLayerParam, kModOperationParam});
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value(kModLayerParam), "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active())
    throw EStaticSetExpected(kSaveModificationClass, "Perform", "в Layer.Data требуется TStaticSet");
  const std::int64_t operation = ModificationOperationOf(params, "TSaveModificationController.Perform");
  // An edit still open counts among the pending ones.
  data->CheckBrowseMode();

  TSaveModificationRun run(*data, operation);
  const int types = data->UpdateRecordTypes();
  const TBookmark mark = data->GetBookmark();
  data->DisableControls();
  auto putBack = [&] {
    data->SetUpdateRecordTypes(types);
    if (mark != NoBuffer && data->BookmarkValid(mark)) data->GotoBookmark(mark);
    data->EnableControls();
  };
  try {
    data->SetUpdateRecordTypes(rtAll);
    for (data->First(); !data->Eof(); data->Next()) run.Visit();
  } catch (...) {
    run.Restore();
    putBack();
    throw;
  }
  putBack();
  // The save checks the natural keys of the rows written among the rows of
  // their operation, not against the base rows they amend.
  if (run.Rewritten() > 0)
    if (Ptr<IVariables> context = layer->GetContextParams(); context && !CheckParam(context.get(), kModWithMainDataVar))
      context->SetValue(kModWithMainDataVar, Variant(1));
}

}  // namespace vt
