#pragma once
// The commit-progress window "Сохранение слоя" (470 × 180): draws the model
// of a progress thread (LayerCommitProgress.h) on the GUI thread. Rows of
// label and bar by nesting depth, the elapsed time, the status panels, the
// animation beside the program, the stop button. The window is modal for
// the save: while the saving thread is the GUI thread, each progress call
// lets it run the window's paint, timer and button events, and input to
// other windows stays blocked.
//
//   InstallLayerCommitProgressForm();   // done when the library loads
//
// The window comes up by itself when a save's thread asks for it; tests
// may build one over a thread directly and render it (SaveToPng).

#include <memory>

#include "lib/handbooks/LayerCommitProgress.h"
#include "platform/controls/Forms.h"

class QProgressBar;
class QTimer;
class QMovie;
class QLabel;

namespace vt {

class TfrmLayerCommitProgress : public TForm {
 public:
  explicit TfrmLayerCommitProgress(std::shared_ptr<TCommitProgressThread> thread);
  ~TfrmLayerCommitProgress() override;

  // Draws the model as it is now; closes the window once the model did.
  void Refresh();

  TLabel* RowLabel(int row) const { return labels_[row]; }
  QProgressBar* RowBar(int row) const { return bars_[row]; }
  TLabel* TimeLabel() const { return labTime_; }
  TButton* StopButton() const { return btStop_; }
  TStatusBar* StatusBar() const { return sb_; }
  TPanel* AnimationPanel() const { return panAnim_; }
  bool AnimationPlaying() const;
  TCommitProgressThread& Thread() const { return *thread_; }

 private:
  std::shared_ptr<TCommitProgressThread> thread_;
  TPanel* panAnim_ = nullptr;
  QLabel* anim_ = nullptr;
  QMovie* movie_ = nullptr;
  TLabel* labels_[3] = {};
  QProgressBar* bars_[3] = {};
  TLabel* labTime_ = nullptr;
  TButton* btStop_ = nullptr;
  TStatusBar* sb_ = nullptr;
  QTimer* poll_ = nullptr;
  std::uint64_t drawn_ = ~std::uint64_t(0);
  bool red_ = false;
  bool shownOnce_ = false;
};

// Makes the progress threads show this window (when the application
// object exists) and run its events after every progress call on the GUI
// thread.
void InstallLayerCommitProgressForm();

}  // namespace vt
