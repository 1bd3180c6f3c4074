// Long texts through the text helpers: ReplaceAll over a take-from mapping
// of N terms (";" to "," keeps the length, a quote doubled lengthens it)
// and a comma text of N terms read into its items, from 1,000 to 100,000
// terms. "per_term" is the time of one term (the same at every size when
// the work is linear); "x_plain" puts each beside a plain loop over the
// same characters doing the same work in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/foundation/LayerUtils.h"
#include "platform/text/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

// "Поле0=sum(Поле0);Поле1=sum(\"Поле1\");..." of n terms.
std::string Mapping(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const std::string f = "Поле" + std::to_string(i);
    s += f + (i % 2 ? "=sum(\"" + f + "\");" : "=sum(" + f + ");");
  }
  return s;
}

// "a0,a1,...": a comma text of n terms.
std::string CommaText(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += "Поле" + std::to_string(i);
  }
  return s;
}

// Every from (one character) as to, by hand: the text between two hits
// copied at once.
std::string PlainReplace(const std::string& s, char from, const std::string& to) {
  std::string out;
  out.reserve(s.size());
  std::size_t start = 0;
  for (std::size_t hit = s.find(from); hit != std::string::npos; hit = s.find(from, start)) {
    out.append(s, start, hit - start);
    out += to;
    start = hit + 1;
  }
  out.append(s, start, std::string::npos);
  return out;
}

// The items between commas, by hand.
std::vector<std::string> PlainSplit(const std::string& s) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      items.emplace_back(s, start, i - start);
      start = i + 1;
    }
  return items;
}

template <class F>
double MsPerRun(F&& f, int runs) {
  const auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

void Report(benchmark::State& state, double oursMs, double plainMs) {
  state.SetComplexityN(state.range(0));
  state.counters["per_term"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["plain_ms"] = plainMs;
  state.counters["x_plain"] = plainMs > 0 ? oursMs / plainMs : 0;
}

void BM_ReplaceAllSameLength(benchmark::State& state) {
  const std::string text = Mapping(static_cast<int>(state.range(0)));
  const auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(vt::ReplaceAll(text, ";", ",").size());
  const double ours =
      std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun([&] { benchmark::DoNotOptimize(PlainReplace(text, ';', ",").size()); }, 5));
}

void BM_ReplaceAllLonger(benchmark::State& state) {
  const std::string text = Mapping(static_cast<int>(state.range(0)));
  const auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(vt::ReplaceAll(text, "\"", "\"\"").size());
  const double ours =
      std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun([&] { benchmark::DoNotOptimize(PlainReplace(text, '"', "\"\"").size()); }, 5));
}

void BM_CommaTextItems(benchmark::State& state) {
  const std::string text = CommaText(static_cast<int>(state.range(0)));
  const auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(vt::FillCommaText(text).size());
  const double ours =
      std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
  Report(state, ours, MsPerRun([&] { benchmark::DoNotOptimize(PlainSplit(text).size()); }, 5));
}

#define TERMS Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_ReplaceAllSameLength)->TERMS;
BENCHMARK(BM_ReplaceAllLonger)->TERMS;
BENCHMARK(BM_CommaTextItems)->TERMS;

}  // namespace
