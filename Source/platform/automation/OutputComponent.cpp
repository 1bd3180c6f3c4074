/*
 * Lets scripts and log writers send text to an output window through one small component. The
 * component holds the window and forwards each call, or ignores it when there is none.
 * Registration stores a function that picks the window for each new object.
 */
#include "platform/automation/OutputComponent.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/BaseObject.h"

namespace vt {

namespace {

class TDravoOutPut : public TBaseObject, public TDispatchImpl, public virtual IDravoOutPut,
                     public virtual ILogLineOutput {
 public:
  explicit TDravoOutPut(Ptr<IOutputWindow> output) : TDispatchImpl(DravoOutPutItf()), output_(std::move(output)) {}
  void AddText(const std::string& text) override {
    if (output_) output_->AppendText(text);
  }
  // Adds the line end itself, so callers pass the line without one; "a" is appended as "a\r\n".
  void AddLine(const std::string& line) override { AddText(line + "\r\n"); }
  void ShowOutput() override {
    if (output_) output_->ShowOutput();
  }
  void ClearOutput() override {
    if (output_) output_->BeginOutput();
  }
  void BeginOutput() override {
    if (output_) output_->BeginOutput();
  }
  const Ptr<IOutputWindow>& Output() const { return output_; }

 private:
  Ptr<IOutputWindow> output_;
};

}  // namespace

const DispInterface& DravoOutPutItf() {
  using I = IDravoOutPut;
  // The script names Show, Clear and Init differ from the C++ ones. AddLine has no entry, so it is
  // reached through ILogLineOutput only.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IDravoOutPut", "The output window of the script language", Method("AddText", 1, &I::AddText, {Arg("Text")}),
      Method("Show", 2, &I::ShowOutput), Method("Clear", 3, &I::ClearOutput), Method("Init", 4, &I::BeginOutput));
  return d;
}

Ptr<IDravoOutPut> NewDravoOutPut(Ptr<IOutputWindow> output) {
  return Ptr<IDravoOutPut>(Make<TDravoOutPut>(std::move(output)));
}

Ptr<IOutputWindow> OutputOfDravoOutPut(IInterface* obj) {
  // The cast is to the concrete class, so another implementation of IDravoOutPut also gives nil.
  auto* o = dynamic_cast<TDravoOutPut*>(obj);
  return o ? o->Output() : nullptr;
}

void RegisterDravoOutPutClass(std::function<Ptr<IOutputWindow>()> currentOutput) {
  TClassInfo c;
  c.serverName = "Vantor";
  c.className = "DravoOutPut";
  c.clsid = kClsidDravoOutPut;
  c.description = "The output window of the script language";
  c.interfaces = {&DravoOutPutItf()};
  c.create = [currentOutput] {
    return Ptr<IInterface>(NewDravoOutPut(currentOutput ? currentOutput() : nullptr));
  };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt
