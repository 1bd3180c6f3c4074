#pragma once
// The framework log. Events carry a level and a kind; events above the
// layer log level of the current user are dropped, the rest go to the sink
// the host program installs (by default errors are written to stderr).

#include <functional>
#include <string>

namespace vt {

enum TLogLevel : int {
  llError = 0,
  llWarning = 1,
  llInfo = 2,
  llDebug = 3,
  llTrace = 4,
};

using TLogSink = std::function<void(const std::string& text, int level, int kind)>;

// Writes one event; never raises (a failing sink is ignored).
void LogEvent(const std::string& text, int level = llInfo, int kind = 0);
// True when an event of the level would reach the sink.
bool LogLevelEnabled(int level);

// Layer log level of the current user (llInfo until set). While a level is
// forced, that level holds whatever is set here.
void SetLayerLogLevel(int level);
// A level the host forces (its command line), winning over the user's
// stored option; -1 lets SetLayerLogLevel decide again. A process setting
// (see GlobalState.h).
void ForceLayerLogLevel(int level);
int LayerLogLevel();
// Whether layer log events show the parameters of statements (false until set).
void SetLayerLogShowParams(bool show);
bool LayerLogShowParams();

// Installs the sink; an empty function restores the default.
void SetLogSink(TLogSink sink);

}  // namespace vt
