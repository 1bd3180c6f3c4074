/*
 * Checks which log events reach the sink, how the layer level is set, forced and reset, and when
 * registered initialization routines run. The fixture installs a sink that records events, and a
 * test compares the record with what it logged. The level, the sink and the marks of routines
 * already run are process-wide, so tests call FreeGlobalVars at both ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/InitializationLibraries.h"
#include "platform/core/Log.h"

namespace vt {
namespace {

struct Event {
  std::string text;
  int level, kind;
  bool operator==(const Event&) const = default;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come first: it puts the default sink back, which would discard a recording
    // sink installed earlier.
    FreeGlobalVars();
    SetLogSink([this](const std::string& t, int l, int k) { events.push_back({t, l, k}); });
  }
  // The sink holds a pointer to this fixture, so it must be gone before events is destroyed.
  void TearDown() override { FreeGlobalVars(); }
  std::vector<Event> events;
};

TEST_F(LogTest, EventsAboveTheLayerLevelAreDropped) {
  EXPECT_EQ(LayerLogLevel(), llInfo);
  LogEvent("ошибка", llError, 1);
  LogEvent("создание", llInfo, 2);
  LogEvent("подробно", llDebug, 2);
  EXPECT_EQ(events, (std::vector<Event>{{"ошибка", llError, 1}, {"создание", llInfo, 2}}));

  events.clear();
  // A larger number means more detail: at llError the warning is dropped and the error passes.
  SetLayerLogLevel(llError);
  EXPECT_FALSE(LogLevelEnabled(llWarning));
  LogEvent("предупреждение", llWarning, 0);
  LogEvent("ошибка", llError, 0);
  EXPECT_EQ(events, (std::vector<Event>{{"ошибка", llError, 0}}));

  events.clear();
  SetLayerLogLevel(5);  // beyond trace: everything
  LogEvent("событие датасета", 5, 0);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(LogLevelEnabled(llTrace));
}

TEST_F(LogTest, AFailingSinkDoesNotReachTheCaller) {
  SetLogSink([](const std::string&, int, int) { throw Exception("sink"); });
  EXPECT_NO_THROW(LogEvent("x", llError, 0));
}

TEST_F(LogTest, FreeGlobalVarsRestoresTheDefaults) {
  SetLayerLogLevel(llTrace);
  SetLayerLogShowParams(true);
  FreeGlobalVars();
  EXPECT_EQ(LayerLogLevel(), llInfo);
  EXPECT_FALSE(LayerLogShowParams());
  LogEvent("после сброса", llInfo, 0);  // goes to the default sink, not to ours
  EXPECT_TRUE(events.empty());
}

TEST_F(LogTest, AForcedLevelHoldsOverTheUsersOptionAndTheManagersEnd) {
  ForceLayerLogLevel(3);
  SetLayerLogLevel(0);  // what the user's stored option says
  EXPECT_EQ(LayerLogLevel(), 3);
  FreeGlobalVars();  // the end of the layers manager
  EXPECT_EQ(LayerLogLevel(), 3);
  // A negative level lifts the forcing, so the next set of 1 takes effect.
  ForceLayerLogLevel(-1);
  SetLayerLogLevel(1);
  EXPECT_EQ(LayerLogLevel(), 1);
  ForceLayerLogLevel(4);
  // This lifts a forced level too; with 4 still in force, the 1 set below would read back as 4.
  ResetProcessSettings();
  SetLayerLogLevel(1);
  EXPECT_EQ(LayerLogLevel(), 1);
  FreeGlobalVars();
}

TEST(InitializationLibraries, RoutinesRunOncePerProcess) {
  FreeGlobalVars();
  // Routines stay registered for the life of the process: they hold what they use.
  auto log = std::make_shared<std::vector<std::string>>();
  auto& ran = *log;
  TInitializationLibraries::RegisterLibrary("ТестA", [log] { log->push_back("A"); });
  TInitializationLibraries::RegisterLibrary("ТестB", [log] { log->push_back("B1"); });
  // Differs from the name above only in case, so B1 and B2 belong to one library and run in
  // registration order.
  TInitializationLibraries::RegisterLibrary("тестb", [log] { log->push_back("B2"); });

  TInitializationLibraries onlyA("тестa");
  EXPECT_EQ(onlyA.Name(), "тестa");
  EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
  TInitializationLibraries all("");
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B1", "B2"}));
  TInitializationLibraries again;
  EXPECT_EQ(ran.size(), 3u);

  FreeGlobalVars();  // as if freshly loaded
  ran.clear();
  // The reset forgot which routines ran but kept their registration; only the named library runs,
  // so A is absent.
  TInitializationLibraries afterReset("ТестB");
  EXPECT_EQ(ran, (std::vector<std::string>{"B1", "B2"}));
  FreeGlobalVars();
}

TEST(InitializationLibraries, AFailedRoutineRunsAgainNextTime) {
  FreeGlobalVars();
  auto counter = std::make_shared<int>(0);
  int& attempts = *counter;
  TInitializationLibraries::RegisterLibrary("ТестСбой", [counter] {
    // The first run throws with the counter at 1, the second succeeds at 2, and the third object
    // runs nothing.
    if (++*counter == 1) throw Exception("не готово");
  });
  EXPECT_THROW(TInitializationLibraries("ТестСбой"), Exception);
  TInitializationLibraries second("ТестСбой");
  TInitializationLibraries third("ТестСбой");
  EXPECT_EQ(attempts, 2);
  FreeGlobalVars();
}

}  // namespace
}  // namespace vt
