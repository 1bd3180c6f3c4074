// A late-bound call with three arguments (DISPID resolved once, arguments
// mapped and converted per call, as a script engine calls) against the
// direct virtual call of the same method; and the same late-bound call
// with the name resolved on every call. Each late-bound row reports
// x_plain: its time over the direct call's, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "../platform/automation/SampleObject.h"

using namespace vt;

namespace {

// The direct call goes through a function the compiler may not inline and
// an interface pointer it cannot trace back to the object, so it stays a
// real call through the table of virtual methods (not an add folded into
// the loop).
[[gnu::noipa]] int directAdd(sample::ISample* itf, int a, int b, int c) {
  benchmark::DoNotOptimize(itf);
  return itf->Add(a, b, c);
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per direct call, over n calls.
double directNs(std::int64_t n) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  int a = 1, b = 2, c = 3;
  const auto t0 = Clock::now();
  for (std::int64_t i = 0; i < n; ++i) {
    benchmark::DoNotOptimize(a);
    int r = directAdd(itf, a, b, c);
    benchmark::DoNotOptimize(r);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(n);
}

void reportBaseline(benchmark::State& state, double oursNs) {
  const double plain = directNs(std::max<std::int64_t>(state.iterations(), 1000000));
  state.counters["plain_ns"] = plain;
  state.counters["x_plain"] = plain > 0 ? oursNs / plain : 0;
}

void BM_DirectVirtualCall(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  int a = 1, b = 2, c = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    int r = directAdd(itf, a, b, c);
    benchmark::DoNotOptimize(r);
  }
  if (directAdd(itf, a, b, c) != 6) state.SkipWithError("wrong result");
}
BENCHMARK(BM_DirectVirtualCall);

void BM_LateBoundCall(benchmark::State& state) {
  Ptr<IDispatch> d(Make<sample::TSample>().get());
  DispId id = DispIdOf(d.get(), "Add");
  AutoVariant args[3] = {1, 2, 3};
  AutoVariant result;
  ExcepInfo e;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    DispParams p{args, {}};
    HResult hr = d->Invoke(id, dispMethod, p, &result, &e);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(result);
  }
  const double ours = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  if (result.AsInt() != 6) state.SkipWithError("wrong result");
  reportBaseline(state, ours / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LateBoundCall);

void BM_LateBoundCallByName(benchmark::State& state) {
  Ptr<IDispatch> d(Make<sample::TSample>().get());
  const auto t0 = Clock::now();
  for (auto _ : state) {
    AutoVariant r = DispCall(d.get(), "Add", {1, 2, 3});
    benchmark::DoNotOptimize(r);
  }
  const double ours = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  reportBaseline(state, ours / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LateBoundCallByName);

}  // namespace
