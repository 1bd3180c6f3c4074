// The output window component: its DISPIDs reach the output window it was
// made over, by class identifier as scripts create it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/OutputComponent.h"
#include "platform/core/BaseObject.h"

namespace vt {
namespace {

class TRecordingOutput : public TBaseObject, public virtual IOutputWindow {
 public:
  void BeginOutput() override { calls.push_back("begin"); }
  void ShowOutput() override { calls.push_back("show"); }
  void AppendText(const std::string& text) override { calls.push_back("text:" + text); }
  std::vector<std::string> calls;
};

TEST(OutputComponentTest, DispIdsReachTheOutputOfTheClass) {
  auto out = Make<TRecordingOutput>();
  Ptr<IOutputWindow> current = Ptr<IOutputWindow>(out);
  RegisterDravoOutPutClass([&] { return current; });
  Ptr<IDispatch> w = Query<IDispatch>(ClassRegistry().CreateObject(kClsidDravoOutPut));
  ASSERT_TRUE(w);
  EXPECT_TRUE(Query<IDravoOutPut>(w));
  { std::vector<AutoVariant> none; DispInvoke(w.get(), 4, dispMethod, none); }
  { std::vector<AutoVariant> none; DispInvoke(w.get(), 2, dispMethod, none); }
  std::vector<AutoVariant> args{AutoVariant(std::string("Проверка слоя А\r\n"))};
  DispInvoke(w.get(), 1, dispMethod, args);
  EXPECT_EQ(out->calls, (std::vector<std::string>{"begin", "show", "text:Проверка слоя А\r\n"}));
  // As a log window the same component writes whole lines.
  Ptr<ILogLineOutput> log = Query<ILogLineOutput>(w);
  ASSERT_TRUE(log);
  log->AddLine("Обновление натуральных ключей завершено");
  EXPECT_EQ(out->calls.back(), "text:Обновление натуральных ключей завершено\r\n");
  EXPECT_EQ(OutputOfDravoOutPut(w.get()).get(), current.get());

  // Without an output window the calls do nothing.
  current = nullptr;
  Ptr<IDispatch> none = ClassRegistry().CreateDispatch(kDravoOutPutProgId);
  DispCall(none.get(), "AddText", {AutoVariant(std::string("x"))});
  EXPECT_EQ(out->calls.size(), 4u);
  ClassRegistry().Unregister(kDravoOutPutProgId);
}

}  // namespace
}  // namespace vt
