#pragma once
// A look at every record of a dataset (its view saved and reset, view
// maintenance suspended) that gives the dataset back as it was: the saved
// view, the update bracket closed and the current record kept where it
// still exists, also when the look ends by an exception.

#include "platform/dataset/StaticSet.h"

namespace vt {

class TViewScope {
 public:
  explicit TViewScope(TStaticSet& data) : data_(data), current_(data.GetBookmark()) {
    data_.PushView();
    data_.BeginUpdate();
    data_.ResetView(vrAll);
  }
  ~TViewScope() {
    try {
      data_.PopView();
      data_.EndUpdate();
      if (current_ && data_.BookmarkValid(current_)) data_.GotoBookmark(current_);
    } catch (...) {
    }
  }
  TViewScope(const TViewScope&) = delete;
  TViewScope& operator=(const TViewScope&) = delete;

 private:
  TStaticSet& data_;
  TBookmark current_;
};

}  // namespace vt
