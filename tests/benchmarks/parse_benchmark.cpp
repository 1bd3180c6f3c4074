// Reading long texts: a filter of N OR-ed comparisons (compiled and
// evaluated on one row) and a condition text of N AND-ed comparisons (parsed
// and rendered as SQL), from 1,000 to 20,000 terms. "per_term" is the time of
// one term; reading is linear when it is the same at every size. The
// complexity fit over the sizes ("_BigO", "_RMS" rows) names the growth the
// measurements follow best: O(N) is the goal, and a small RMS says the
// points lie on that curve.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/conditions/Conditions.h"
#include "platform/expr/Expression.h"

namespace {

std::string Terms(int n, const char* field, const char* join) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += join;
    s += std::string(field) + std::to_string(i % 50) + " = " + std::to_string(i);
  }
  return s;
}

void PerTerm(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.counters["per_term"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_FilterOrChain(benchmark::State& state) {
  const std::string text = Terms(static_cast<int>(state.range(0)), "F", " or ");
  for (auto _ : state) {
    auto e = vt::CompileFilter(text);
    bool passes = e->Test([](int) { return vt::Variant(-1); });
    benchmark::DoNotOptimize(passes);
  }
  PerTerm(state);
}
BENCHMARK(BM_FilterOrChain)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ConditionAndChain(benchmark::State& state) {
  const std::string text = Terms(static_cast<int>(state.range(0)), "ld.F", " and ");
  auto cc = vt::NewConditionConstructor();
  for (auto _ : state) {
    auto sql = cc->ParseCondition(text)->GetSQL();
    benchmark::DoNotOptimize(sql.text.data());
  }
  PerTerm(state);
}
BENCHMARK(BM_ConditionAndChain)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
