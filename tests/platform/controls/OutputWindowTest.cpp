// The output of work that reports line by line: the window of screen runs
// (offscreen) shows whole lines, emptied by a new start; the terminal form
// writes the texts with "\n" line breaks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/controls/OutputWindow.h"

namespace vt {
namespace {

const bool kOffscreenOutputWindowTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

TEST(OutputWindowTest, ShowsWholeLinesAndStartsEmpty) {
  Ptr<IOutputWindow> out = NewWindowOutput();
  out->AppendText("до начала\r\n");  // no window yet: dropped
  EXPECT_FALSE(OutputWindowState(out.get()).Shown);
  out->BeginOutput();
  out->ShowOutput();
  out->AppendText("Измененные записи в истории переходов.\r\n");
  out->AppendText("\tПодпись ");
  EXPECT_EQ(OutputWindowState(out.get()).Text, "Измененные записи в истории переходов.") << "half a line waits";
  out->AppendText("верна\r\nвторая\n");
  TOutputWindowState s = OutputWindowState(out.get());
  EXPECT_TRUE(s.Shown);
  EXPECT_EQ(s.Text, "Измененные записи в истории переходов.\n\tПодпись верна\nвторая");
  out->BeginOutput();
  EXPECT_EQ(OutputWindowState(out.get()).Text, "");
}

TEST(OutputWindowTest, TerminalFormWritesUnixLineBreaks) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Ptr<IOutputWindow> out = NewTerminalOutput(fds[1]);
  out->BeginOutput();
  out->ShowOutput();
  out->AppendText("строка\r\n");
  out->AppendText("\tещё\r\nconst \r без пары\n");
  ::close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, "строка\n\tещё\nconst \r без пары\n");
}

}  // namespace
}  // namespace vt
