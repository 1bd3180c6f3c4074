/*
 * Shows progress by rewriting a single terminal line. Start opens a run, SetCaption and
 * SetPosition store their values and redraw only while a run is open, and Finish erases the line
 * and closes the run, as finalizing the object also does.
 */
#include "platform/host/Progress.h"

#include <unistd.h>

#include "platform/core/BaseObject.h"

namespace vt {

namespace {

class TTerminalProgress : public TBaseObject, public virtual IProgress {
 public:
  explicit TTerminalProgress(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

  void Start(const std::string& caption) override {
    caption_ = caption;
    current_ = total_ = 0;
    started_ = true;
    draw();
  }
  void SetCaption(const std::string& caption) override {
    caption_ = caption;
    if (started_) draw();
  }
  void SetPosition(std::int64_t current, std::int64_t total) override {
    current_ = current;
    total_ = total;
    if (started_) draw();
  }
  bool Cancelled() override { return false; }
  void Finish() override {
    if (started_ && terminal_) put("\r\x1b[K");
    started_ = false;
  }

 protected:
  void DoFinalize() override { Finish(); }

 private:
  void put(const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    // A write may take only part of the text, so the loop goes on from the first unsent byte; an
    // error drops the rest.
    while (left > 0) {
      const ssize_t n = write(fd_, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  void draw() {
    if (!terminal_) return;
    std::string line = "\r\x1b[K" + caption_;
    // Division rounds down: 3 of 8 shows "3/8 (37%)". Without a total only a positive count is
    // shown.
    if (total_ > 0) {
      line += " " + std::to_string(current_) + "/" + std::to_string(total_) + " (" +
              std::to_string(current_ * 100 / total_) + "%)";
    } else if (current_ > 0) {
      line += " " + std::to_string(current_);
    }
    put(line);
  }

  int fd_;
  bool terminal_;
  bool started_ = false;
  std::string caption_;
  std::int64_t current_ = 0;
  std::int64_t total_ = 0;
};

}  // namespace

Ptr<IProgress> NewTerminalProgress(int fd) { return Ptr<IProgress>(Make<TTerminalProgress>(fd)); }

}  // namespace vt
