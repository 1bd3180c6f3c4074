#pragma once
// The project's output window: work that reports what it does line by line
// (a repair run, a batch of checks) writes its texts there. The host offers
// it as the service "Output": the host program writes the texts to its
// standard output, a screen run shows them in a window.
//
//   Ptr<IOutputWindow> out = ProjectOutput(project);
//   out->BeginOutput();   // made (a window: created, emptied)
//   out->ShowOutput();    // brought into view
//   out->AppendText("Измененные записи.\r\n");

#include <string>

#include "platform/core/Interface.h"

namespace vt {

inline constexpr const char* kOutputService = "Output";

struct IOutputWindow : virtual IInterface {
  // The two start operations, called in this order when output starts.
  virtual void BeginOutput() = 0;
  virtual void ShowOutput() = 0;
  // Appends the text as given (line breaks "\r\n" or "\n" included).
  virtual void AppendText(const std::string& text) = 0;
};

// The output of a log window: one operation taking a line (written with
// its line break).
struct ILogLineOutput : virtual IInterface {
  virtual void AddLine(const std::string& line) = 0;
};

struct IProject;
// The project's output service; null when it offers none.
Ptr<IOutputWindow> ProjectOutput(IProject* project);

// Output on a descriptor (standard output by default): each text written
// as it comes, "\r\n" written as "\n", flushed at once.
Ptr<IOutputWindow> NewTerminalOutput(int fd = 1);

}  // namespace vt
