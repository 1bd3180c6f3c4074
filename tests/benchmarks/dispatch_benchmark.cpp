// Late-bound calls (DISPID resolved once, arguments mapped and converted
// per call, as a script engine calls; or the name resolved on every call)
// against the direct virtual call of the same method with the same
// arguments. Each late-bound row reports x_plain: its time over the direct
// call's, the two run in alternating blocks of calls in the same run. Add
// takes three integers; Join three texts, at two sizes (8 and 4,096 bytes a
// text), which shows how the conversions grow with the arguments.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "../platform/automation/SampleObject.h"

using namespace vt;

namespace {

// The direct calls go through functions the compiler may not inline and an
// interface pointer it cannot trace back to the object, so they stay real
// calls through the table of virtual methods (not an add folded into the
// loop).
[[gnu::noipa]] int directAdd(sample::ISample* itf, int a, int b, int c) {
  benchmark::DoNotOptimize(itf);
  return itf->Add(a, b, c);
}

[[gnu::noipa]] std::string directJoin(sample::ISample* itf, const std::string& a, const std::string& sep, const std::string& b) {
  benchmark::DoNotOptimize(itf);
  return itf->Join(a, sep, b);
}

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// Runs ours and the direct call in alternating blocks (the first of a pair
// taking turns); the benchmark's time is ours, x_plain ours over the direct
// call's.
template <class Ours, class Direct>
void runPair(benchmark::State& state, Ours&& ours, Direct&& direct) {
  constexpr int kBlock = 256;
  double oursNs = 0, directNs = 0;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    const bool oursFirst = (blocks++ & 1) == 0;
    double runs[2];
    for (int turn = 0; turn < 2; ++turn) {
      const bool isOurs = (turn == 0) == oursFirst;
      auto t0 = Clock::now();
      if (isOurs)
        for (int k = 0; k < kBlock; ++k) ours();
      else
        for (int k = 0; k < kBlock; ++k) direct();
      runs[isOurs ? 0 : 1] = nsSince(t0);
    }
    oursNs += runs[0];
    directNs += runs[1];
    state.SetIterationTime(runs[0] / 1e9);
  }
  const double calls = static_cast<double>(blocks) * kBlock;
  state.counters["ns"] = oursNs / calls;
  state.counters["plain_ns"] = directNs / calls;
  state.counters["x_plain"] = directNs > 0 ? oursNs / directNs : 0;
}

// The plain way alone, for reference.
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

// ---- Add(1, 2, 3) ------------------------------------------------------------

void BM_LateBoundCall(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  Ptr<IDispatch> d(obj.get());
  DispId id = DispIdOf(d.get(), "Add");
  AutoVariant args[3] = {1, 2, 3};
  AutoVariant result;
  ExcepInfo e;
  int a = 1, b = 2, c = 3;
  runPair(
      state,
      [&] {
        DispParams p{args, {}};
        HResult hr = d->Invoke(id, dispMethod, p, &result, &e);
        benchmark::DoNotOptimize(hr);
        benchmark::DoNotOptimize(result);
      },
      [&] {
        benchmark::DoNotOptimize(a);
        int r = directAdd(itf, a, b, c);
        benchmark::DoNotOptimize(r);
      });
  if (result.AsInt() != 6) state.SkipWithError("wrong result");
}
BENCHMARK(BM_LateBoundCall)->UseManualTime();

void BM_LateBoundCallByName(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  Ptr<IDispatch> d(obj.get());
  int a = 1, b = 2, c = 3;
  runPair(
      state,
      [&] {
        AutoVariant r = DispCall(d.get(), "Add", {1, 2, 3});
        benchmark::DoNotOptimize(r);
      },
      [&] {
        benchmark::DoNotOptimize(a);
        int r = directAdd(itf, a, b, c);
        benchmark::DoNotOptimize(r);
      });
}
BENCHMARK(BM_LateBoundCallByName)->UseManualTime();

// ---- Join(a, sep, b) over texts of state.range(0) bytes ---------------------------

void BM_LateBoundJoin(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  Ptr<IDispatch> d(obj.get());
  DispId id = DispIdOf(d.get(), "Join");
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string sep = ", ";
  AutoVariant args[3] = {text, sep, text};
  AutoVariant result;
  ExcepInfo e;
  runPair(
      state,
      [&] {
        DispParams p{args, {}};
        HResult hr = d->Invoke(id, dispMethod, p, &result, &e);
        benchmark::DoNotOptimize(hr);
        benchmark::DoNotOptimize(result);
      },
      [&] {
        std::string r = directJoin(itf, text, sep, text);
        benchmark::DoNotOptimize(r);
      });
  if (result.AsString().size() != text.size() * 2 + sep.size()) state.SkipWithError("wrong result");
}
BENCHMARK(BM_LateBoundJoin)->Arg(8)->Arg(4096)->UseManualTime();

void BM_LateBoundJoinByName(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  Ptr<IDispatch> d(obj.get());
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  const std::string sep = ", ";
  runPair(
      state,
      [&] {
        AutoVariant r = DispCall(d.get(), "Join", {text, sep, text});
        benchmark::DoNotOptimize(r);
      },
      [&] {
        std::string r = directJoin(itf, text, sep, text);
        benchmark::DoNotOptimize(r);
      });
}
BENCHMARK(BM_LateBoundJoinByName)->Arg(8)->Arg(4096)->UseManualTime();

}  // namespace
