#pragma once
// The progress calls of a layer's save: where the save reports its steps
// to the commit-progress window (CommitProgressItf.h). Each call does
// nothing while the layer holds no active progress, and raises
// ELayerCommitCancelled once the user stopped the save.

#include <exception>
#include <string>

#include "lib/foundation/CommitProgressItf.h"

namespace vt {

struct ILayer;
class TStaticSet;

// The layer's progress when it is running, else nil.
Ptr<ICommitProgress> ActiveCommitProgress(ILayer& layer);

// Starts the progress of a save: a detail given its master's progress
// opens a nested level; a layer without caption asks the commit-progress
// option (with its context value "$System.EnableCommitProgress") and, when
// it answers true, starts its own progress (made once and kept) or the one
// handed to it.
void StartLayerCommitProgress(ILayer& layer);

// The kind of SaveRecord of an update status (2 added, 4 modified, 8 deleted).
int CommitProgressRecordKind(int updateStatus);

// One record of the save list: its position, the list's size, its update
// status and the record's buffer (for its "ID").
void ReportRecordSave(ILayer& layer, int position, int count, int updateStatus, TStaticSet& data,
                      std::int32_t buffer);
// A record error gathered by the save.
void ReportRecordError(ILayer& layer, const std::string& message);
// A changed detail about to save (the master stands on its record): the
// detail gets the master's progress.
void ReportDetailSave(ILayer& master, ILayer& detail, int position, int count);
// A joined layer about to save: it gets the owner's progress.
void ReportJoinedLayerSave(ILayer& owner, ILayer& joined, int position, int count);
// The record-links layer about to save: it gets the layer's progress.
void ReportRecordLinksSave(ILayer& layer, ILayer& links);
// The layer's save ended.
void ReportLayerSaved(ILayer& layer);
// The layer's save failed: the error is shown (for the owner) and the
// layer's part of the progress ends. Never raises.
void ReportLayerSaveFailed(ILayer& layer, const std::exception_ptr& error);

// True for an error a save never gathers as an error of one record.
bool IsCommitCancelled(const std::exception& error);

}  // namespace vt
