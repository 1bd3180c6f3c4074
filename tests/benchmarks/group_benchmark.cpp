// Grouping 1,000,000 rows by a two-field key with two sums: the dataset's
// GroupData beside the same work done by hand with std::unordered_map.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/dataset/StaticSet.h"

namespace {

// The fill, the loops over the vectors and the items-processed rates all share this count. The
// vectors are indexed without a bounds check, so Source must push exactly this many values into
// each.
constexpr int kRows = 1000000;

// The same rows held twice: element i of the four vectors carries the values written to the i-th
// record appended to the set.
struct Data {
  std::vector<std::int64_t> k1, k2;
  std::vector<double> a, b;
  vt::Ptr<vt::TStaticSet> set;
};

// Built once, on the first call, and then shared read-only. Each benchmark calls it before its
// timed loop, so the fill is not measured. The fixed seed repeats the same rows on every run of
// one build. Keys span 1000 x 10 values, so there are at most 10,000 groups of about 100 rows
// each.
const Data& Source() {
  static Data d = [] {
    Data r;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> d1(0, 999), d2(0, 9);
    std::uniform_real_distribution<double> dv(0, 1000);
    r.set = vt::Make<vt::TStaticSet>();
    r.set->AddFieldDef("K1", vt::TFieldType::ftInteger);
    r.set->AddFieldDef("K2", vt::TFieldType::ftInteger);
    r.set->AddFieldDef("A", vt::TFieldType::ftFloat);
    r.set->AddFieldDef("B", vt::TFieldType::ftFloat);
    r.set->Open();
    vt::TRelation& rel = r.set->Relation();
    // Sectors are looked up by name once, ahead of the loop, so that a row costs no name search.
    vt::TSector &s1 = rel.SectorByName("K1"), &s2 = rel.SectorByName("K2"), &sa = rel.SectorByName("A"),
                &sb = rel.SectorByName("B");
    r.set->BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      r.k1.push_back(d1(rng));
      r.k2.push_back(d2(rng));
      r.a.push_back(dv(rng));
      r.b.push_back(dv(rng));
      vt::TRecordBuffer buf = r.set->AppendBuffer(vt::usUnmodified);
      s1.SetBufInteger(buf, r.k1.back());
      s2.SetBufInteger(buf, r.k2.back());
      sa.SetBufFloat(buf, r.a.back());
      sb.SetBufFloat(buf, r.b.back());
    }
    r.set->EndUpdate();
    return r;
  }();
  return d;
}

struct PairHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const noexcept {
    // The second key stays below the multiplier, so distinct pairs of this data give distinct
    // numbers: (2, 5) becomes 2000011.
    return std::hash<std::int64_t>()(k.first * 1000003 + k.second);
  }
};

// Declared ahead because BM_GroupData calls it for its comparison.
double PlainGroupingMs(const Data& d);

void BM_GroupData(benchmark::State& state) {
  const Data& d = Source();
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new target for each pass, so its creation, field definitions and release count in the
    // measured time.
    vt::Ptr<vt::TStaticSet> target = vt::Make<vt::TStaticSet>();
    target->AddFieldDef("K1", vt::TFieldType::ftInteger);
    target->AddFieldDef("K2", vt::TFieldType::ftInteger);
    target->AddFieldDef("A", vt::TFieldType::ftFloat);
    target->AddFieldDef("B", vt::TFieldType::ftFloat);
    target->Open();
    target->GroupData(d.set.get(), "keys=K1,K2;default=false;A=Sum(A);B=Sum(B)");
    benchmark::DoNotOptimize(target->RecordCount());
  }
  // The clock is read before the plain runs start, which keeps them out of this mean per
  // iteration.
  const double ours =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(state.iterations());
  // The plain loop over vectors, in the same run, beside it.
  double plain = 0;
  // Adding thirds gives the mean: runs of 30, 33 and 36 ms add 10 + 11 + 12 = 33.
  for (int i = 0; i < 3; ++i) plain += PlainGroupingMs(d) / 3;
  state.counters["plain_ms"] = plain;
  // Above 1 the dataset is slower: 50 ms against 40 ms gives 1.25.
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GroupData)->Unit(benchmark::kMillisecond);


double PlainGroupingMs(const Data& d) {
  auto t0 = std::chrono::steady_clock::now();
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::pair<double, double>, PairHash> groups;
  for (int i = 0; i < kRows; ++i) {
    // A key met for the first time gets a pair of zeros, so the sums need no separate start.
    auto& g = groups[{d.k1[i], d.k2[i]}];
    g.first += d.a[i];
    g.second += d.b[i];
  }
  benchmark::DoNotOptimize(groups.size());
  // The clock is read while the map is still alive, so freeing it is not counted.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The same grouping reading the dataset's columns.
void BM_UnorderedMapOverColumns(benchmark::State& state) {
  const Data& d = Source();
  vt::TRelation& rel = d.set->Relation();
  const vt::TSector &s1 = rel.SectorByName("K1"), &s2 = rel.SectorByName("K2"), &sa = rel.SectorByName("A"),
                    &sb = rel.SectorByName("B");
  for (auto _ : state) {
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::pair<double, double>, PairHash> groups;
    const int n = d.set->VisibleCount();
    for (int i = 0; i < n; ++i) {
      vt::TRecordBuffer buf = d.set->VisibleBuffer(i);
      auto& g = groups[{s1.GetBufInt64(buf), s2.GetBufInt64(buf)}];
      g.first += sa.GetBufFloat(buf);
      g.second += sb.GetBufFloat(buf);
    }
    benchmark::DoNotOptimize(groups.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_UnorderedMapOverColumns)->Unit(benchmark::kMillisecond);

// The same grouping over plain vectors.
void BM_UnorderedMapOverVectors(benchmark::State& state) {
  const Data& d = Source();
  for (auto _ : state) {
    // Declared inside the loop so that every pass starts empty; building and freeing the map are
    // both timed.
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::pair<double, double>, PairHash> groups;
    for (int i = 0; i < kRows; ++i) {
      auto& g = groups[{d.k1[i], d.k2[i]}];
      g.first += d.a[i];
      g.second += d.b[i];
    }
    benchmark::DoNotOptimize(groups.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_UnorderedMapOverVectors)->Unit(benchmark::kMillisecond);

}  // namespace
