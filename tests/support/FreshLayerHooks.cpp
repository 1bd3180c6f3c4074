// Every suite of a test program this file is built into starts with the
// layer service hooks of a fresh process, as it does when CTest runs it in a
// process of its own. A layers manager started by one suite installs the
// behaviour's hooks (its registration routines run again at every
// start-up); a suite that builds bare layers after it would otherwise get
// that behaviour too, and pass or fail by the order in which suites run.

#include <gtest/gtest.h>

#include "lib/foundation/LayerItf.h"

namespace vt {
namespace {

class TFreshHooksPerSuite : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { pristine_ = LayerServiceHooks(); }
  void OnTestSuiteStart(const ::testing::TestSuite&) override { LayerServiceHooks() = pristine_; }

 private:
  TLayerServiceHooks pristine_;
};

const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshHooksPerSuite);
  return true;
}();

}  // namespace
}  // namespace vt
