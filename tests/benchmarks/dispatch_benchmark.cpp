// A late-bound call with three arguments (DISPID resolved once, arguments
// mapped and converted per call, as a script engine calls) against the
// direct virtual call of the same method; and the same late-bound call
// with the name resolved on every call.

#include <benchmark/benchmark.h>

#include "../platform/automation/SampleObject.h"

using namespace vt;

namespace {

void BM_DirectVirtualCall(benchmark::State& state) {
  auto obj = Make<sample::TSample>();
  sample::ISample* itf = obj.get();
  int a = 1, b = 2, c = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    int r = itf->Add(a, b, c);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DirectVirtualCall);

void BM_LateBoundCall(benchmark::State& state) {
  Ptr<IDispatch> d(Make<sample::TSample>().get());
  DispId id = DispIdOf(d.get(), "Add");
  AutoVariant args[3] = {1, 2, 3};
  AutoVariant result;
  ExcepInfo e;
  for (auto _ : state) {
    DispParams p{args, {}};
    HResult hr = d->Invoke(id, dispMethod, p, &result, &e);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(result);
  }
  if (result.AsInt() != 6) state.SkipWithError("wrong result");
}
BENCHMARK(BM_LateBoundCall);

void BM_LateBoundCallByName(benchmark::State& state) {
  Ptr<IDispatch> d(Make<sample::TSample>().get());
  for (auto _ : state) {
    AutoVariant r = DispCall(d.get(), "Add", {1, 2, 3});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LateBoundCallByName);

}  // namespace
