// Lookups and filtering on a 1,000,000-record in-memory dataset, each beside
// a plain standard-library loop doing the same work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace {

using namespace vt;

constexpr int kRows = 1000000;

std::string nameOf(int i) { return "Запись" + std::to_string(i % 50000); }

// Ten columns: ID, five integers, two floats, two texts.
struct Data {
  Ptr<TStaticSet> ds;
  std::vector<std::int64_t> ids;
  std::vector<double> sums;
  std::vector<std::string> names;
  std::unordered_map<std::int64_t, int> byId;
  std::size_t memory = 0;

  Data() {
    ds = Make<TStaticSet>();
    AddFieldToDataSet<TIntegerField>(*ds, "ID");
    for (int c = 0; c < 5; ++c) AddFieldToDataSet<TIntegerField>(*ds, "I" + std::to_string(c));
    AddFieldToDataSet<TFloatField>(*ds, "Сумма");
    AddFieldToDataSet<TFloatField>(*ds, "F1");
    AddFieldToDataSet<TStringField>(*ds, "Name", 40);
    AddFieldToDataSet<TStringField>(*ds, "Code", 20);
    ds->Open();
    std::mt19937 rnd(7);
    TRelation& rel = ds->Relation();
    ds->BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      std::int64_t id = (static_cast<std::int64_t>(i) * 7919) % kRows;
      double sum = static_cast<double>(rnd() % 100000) / 100.0;
      TRecordBuffer b = ds->AppendBuffer(usUnmodified);
      rel.Sector(0).SetBufInteger(b, id);
      for (int c = 1; c <= 5; ++c) rel.Sector(c).SetBufInteger(b, i % (c * 10));
      rel.Sector(6).SetBufFloat(b, sum);
      rel.Sector(7).SetBufFloat(b, i * 0.5);
      rel.Sector(8).SetBufString(b, nameOf(i));
      rel.Sector(9).SetBufString(b, std::to_string(i % 1000));
      ids.push_back(id);
      sums.push_back(sum);
      names.push_back(nameOf(i));
      byId.emplace(id, i);
    }
    ds->EndUpdate();
    memory = ds->MemoryUsage();
  }
};

Data& data() {
  static Data d;
  return d;
}

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// Nanoseconds per run of fn, over n runs.
template <class F>
double nsPerRun(std::int64_t n, F&& fn) {
  auto t0 = Clock::now();
  for (std::int64_t i = 0; i < n; ++i) fn(i);
  return nsSince(t0) / static_cast<double>(n);
}

// Puts the plain loop's time beside the dataset's: plain_ns per operation
// and the ratio of the two (same process, same data, same run).
void reportBaseline(benchmark::State& state, double oursNs, double plainNs) {
  state.counters["plain_ns"] = plainNs;
  state.counters["x_plain"] = plainNs > 0 ? oursNs / plainNs : 0;
}

std::int64_t keyOf(std::int64_t i) { return (i * 104729) % kRows; }

// The plain counterpart of a lookup that moves a cursor: find the key and
// take the row's position as the current one.
double plainFindNs(std::int64_t runs) {
  auto& d = data();
  std::int64_t hits = 0;
  int cursor = 0;
  double ns = nsPerRun(runs, [&](std::int64_t i) {
    auto it = d.byId.find(keyOf(i));
    if (it != d.byId.end()) {
      cursor = it->second;
      ++hits;
    }
    benchmark::DoNotOptimize(cursor);
  });
  benchmark::DoNotOptimize(hits);
  return ns;
}

// Lookups over an unchanged view are answered from a hash table that the
// dataset builds once repeated lookups have paid for it: the first lookups
// after a change (table build included) are reported as warmup_ms.
// FindKeyInt / LocateInt take the integer key as it is; the Variant forms
// (FindKey({key}), Locate(field, Variant)) are measured beside them.
template <class Lookup>
void runLookup(benchmark::State& state, Lookup&& lookup) {
  auto& d = data();
  d.ds->SetIndexFieldNames("ID");
  auto w0 = Clock::now();
  for (std::int64_t i = 0; i < 50000; ++i) lookup(keyOf(i));
  state.counters["warmup_ms"] = nsSince(w0) / 1e6;
  std::int64_t i = 0;
  auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(lookup(keyOf(i++)));
  const double ours = nsSince(t0) / static_cast<double>(state.iterations());
  reportBaseline(state, ours, plainFindNs(state.iterations()));
}

void BM_DataSet_FindKey(benchmark::State& state) {
  runLookup(state, [](std::int64_t k) { return data().ds->FindKeyInt(k); });
  state.counters["MB"] = static_cast<double>(data().memory) / 1e6;
}
BENCHMARK(BM_DataSet_FindKey);

void BM_DataSet_FindKeyVariant(benchmark::State& state) {
  runLookup(state, [](std::int64_t k) { return data().ds->FindKey({static_cast<long long>(k)}); });
}
BENCHMARK(BM_DataSet_FindKeyVariant);

void BM_Plain_UnorderedMapFind(benchmark::State& state) {
  auto& d = data();
  std::int64_t i = 0;
  int cursor = 0;
  for (auto _ : state) {
    auto it = d.byId.find(keyOf(i++));
    if (it != d.byId.end()) cursor = it->second;
    benchmark::DoNotOptimize(cursor);
  }
}
BENCHMARK(BM_Plain_UnorderedMapFind);

void BM_DataSet_LocateIndexed(benchmark::State& state) {
  const std::string field = "ID";
  runLookup(state, [&](std::int64_t k) { return data().ds->LocateInt(field, k); });
}
BENCHMARK(BM_DataSet_LocateIndexed);

void BM_DataSet_LocateIndexedVariant(benchmark::State& state) {
  runLookup(state, [](std::int64_t k) { return data().ds->Locate("ID", Variant(static_cast<long long>(k))); });
}
BENCHMARK(BM_DataSet_LocateIndexedVariant);

// Locate on a text, case-insensitive, without an index: the first lookups
// scan the view; repeated ones go through a table of folded texts.
void BM_DataSet_LocateTextIgnoringCase(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  auto w0 = Clock::now();
  for (int i = 0; i < 100; ++i) d.ds->Locate("Name", Variant("запись49999"), loCaseInsensitive);
  state.counters["warmup_ms"] = nsSince(w0) / 1e6;
  auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(d.ds->Locate("Name", Variant("запись49999"), loCaseInsensitive));
  const double ours = nsSince(t0) / static_cast<double>(state.iterations());
  // Plain: a hash map from folded name to the first row, as one would keep
  // by hand; the probe is folded with the same collation on every lookup.
  static std::unordered_map<std::string, int> byName = [&] {
    std::unordered_map<std::string, int> m;
    for (std::size_t r = 0; r < d.names.size(); ++r) m.emplace(FoldCase(d.names[r]), static_cast<int>(r));
    return m;
  }();
  const std::string key = "запись49999";
  std::string folded;
  const double plain = nsPerRun(std::min<std::int64_t>(state.iterations(), 1000000), [&](std::int64_t) {
    FoldCaseInto(key, folded);
    benchmark::DoNotOptimize(byName.find(folded));
  });
  reportBaseline(state, ours, plain);
}
BENCHMARK(BM_DataSet_LocateTextIgnoringCase);

// The same without repetition over an unchanged view: each Locate follows a
// change of the view, so every one scans.
void BM_DataSet_LocateTextIgnoringCaseAfterChange(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  double ours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.ds->RefreshView();
    state.ResumeTiming();
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(d.ds->Locate("Name", Variant("запись49999"), loCaseInsensitive));
    ours += nsSince(t0);
  }
  // Plain: a scan folding each name with the same collation as the probe.
  const std::string key = FoldCase("запись49999");
  std::string tmp;
  const double plain = nsPerRun(state.iterations(), [&](std::int64_t) {
    int found = -1;
    for (std::size_t i = 0; i < d.names.size(); ++i) {
      FoldCaseInto(d.names[i], tmp);
      if (tmp == key) {
        found = static_cast<int>(i);
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  });
  reportBaseline(state, ours / static_cast<double>(state.iterations()), plain);
}
BENCHMARK(BM_DataSet_LocateTextIgnoringCaseAfterChange)->Unit(benchmark::kMillisecond);

void BM_Plain_VectorScanText(benchmark::State& state) {
  auto& d = data();
  const std::string key = "Запись49999";
  for (auto _ : state) {
    int found = -1;
    for (std::size_t i = 0; i < d.names.size(); ++i)
      if (d.names[i] == key) {
        found = static_cast<int>(i);
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Plain_VectorScanText)->Unit(benchmark::kMillisecond);

std::vector<int> plainFilter(const std::vector<double>& sums) {
  std::vector<int> view;
  for (std::size_t i = 0; i < sums.size(); ++i)
    if (sums[i] > 500) view.push_back(static_cast<int>(i));
  return view;
}

// Filter text over 1,000,000 records: switching the filter on rebuilds the
// view (switching it off again is not timed).
void BM_DataSet_Filter(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  d.ds->SetFilter("Сумма > 500");
  double ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    d.ds->SetFiltered(true);
    benchmark::DoNotOptimize(d.ds->RecordCount());
    ours += nsSince(t0);
    state.PauseTiming();
    d.ds->SetFiltered(false);
    state.ResumeTiming();
  }
  const double plain = nsPerRun(state.iterations(), [&](std::int64_t) { benchmark::DoNotOptimize(plainFilter(d.sums).size()); });
  reportBaseline(state, ours / static_cast<double>(state.iterations()), plain);
}
BENCHMARK(BM_DataSet_Filter)->Unit(benchmark::kMillisecond);

// A filter that the dataset cannot take apart (a function call): the
// general evaluator, for comparison.
void BM_DataSet_FilterGeneral(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  d.ds->SetFilter("ABS(Сумма) > 500");
  for (auto _ : state) {
    d.ds->SetFiltered(true);
    benchmark::DoNotOptimize(d.ds->RecordCount());
    state.PauseTiming();
    d.ds->SetFiltered(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DataSet_FilterGeneral)->Unit(benchmark::kMillisecond);

void BM_Plain_VectorFilter(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(plainFilter(d.sums).size());
}
BENCHMARK(BM_Plain_VectorFilter)->Unit(benchmark::kMillisecond);

// Memory of the record store against the raw values (8 bytes a number, the
// bytes of the texts).
void BM_DataSet_Memory(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(d.ds->MemoryUsage());
  std::size_t raw = static_cast<std::size_t>(kRows) * 8 * 8;
  for (const auto& n : d.names) raw += n.size();
  for (int i = 0; i < kRows; ++i) raw += std::to_string(i % 1000).size();
  state.counters["MB"] = static_cast<double>(d.memory) / 1e6;
  state.counters["raw_MB"] = static_cast<double>(raw) / 1e6;
  state.counters["x_raw"] = static_cast<double>(d.memory) / static_cast<double>(raw);
}
BENCHMARK(BM_DataSet_Memory)->Iterations(1);

// Building the index of 1,000,000 records.
void BM_DataSet_SortIndex(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    d.ds->SetIndexFieldNames("Name;-ID");
    d.ds->SetIndexFieldNames("");
  }
}
BENCHMARK(BM_DataSet_SortIndex)->Unit(benchmark::kMillisecond);

}  // namespace
