#pragma once
// Small controllers for the tests of the controller framework.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/GlobalState.h"
#include "platform/itf/Controller.h"

namespace vt::test {

// A controller running a function.
class TFuncController : public TBaseObject, public virtual IController {
 public:
  explicit TFuncController(std::function<void(IParamValues*)> fn) : fn_(std::move(fn)) {}
  void Perform(IParamValues* params) override { fn_(params); }

 private:
  std::function<void(IParamValues*)> fn_;
};

inline Ptr<IController> Func(std::function<void(IParamValues*)> fn) {
  return Ptr<IController>(Make<TFuncController>(std::move(fn)));
}

// A controller that writes its tag into a log when performed.
inline Ptr<IController> Logger(std::vector<std::string>& log, std::string tag) {
  return Func([&log, tag](IParamValues*) { log.push_back(tag); });
}

// A controller that writes one entry into the bag.
inline Ptr<IController> Answer(std::string name, Variant value) {
  return Func([name, value](IParamValues* p) { p->Set_Value(name, value); });
}

// Every case starts and ends with fresh process-wide state.
class FreshState : public ::testing::Test {
 protected:
  void SetUp() override { FreeGlobalVars(); }
  void TearDown() override { FreeGlobalVars(); }
};

}  // namespace vt::test
