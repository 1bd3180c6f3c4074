/*
 * Writes output texts straight to a file descriptor with "\r\n" turned into "\n", and looks up a
 * project's output service, answering null for a null project.
 */
#include "platform/host/Output.h"

#include <unistd.h>

#include <cstdio>

#include "platform/core/BaseObject.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

class TTerminalOutput : public TBaseObject, public virtual IOutputWindow {
 public:
  explicit TTerminalOutput(int fd) : fd_(fd) {}
  void BeginOutput() override {}
  void ShowOutput() override {}
  void AppendText(const std::string& text) override {
    std::string out;
    out.reserve(text.size());
    // Only a '\r' directly before '\n' is dropped; a lone one stays.
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    // What the program printed before comes first.
    std::fflush(stdout);
    std::size_t done = 0;
    // One write may take only part of the text, so the loop goes on from there; an error drops the
    // rest silently.
    while (done < out.size()) {
      const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  // Borrowed: this class does not close it.
  int fd_;
};

}  // namespace

Ptr<IOutputWindow> ProjectOutput(IProject* project) {
  return project ? project->GetServiceAs<IOutputWindow>(kOutputService) : nullptr;
}

Ptr<IOutputWindow> NewTerminalOutput(int fd) { return Ptr<IOutputWindow>(Make<TTerminalOutput>(fd)); }

}  // namespace vt
