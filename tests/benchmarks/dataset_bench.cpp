// Lookups and filtering on in-memory datasets of 10,000 and 1,000,000
// records, each beside the plain way of doing the same work: a plain
// standard-library loop or table, or for the variant forms of the lookups
// the typed forms on the same keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace {

using namespace vt;

constexpr int kSmall = 10000;
constexpr int kLarge = 1000000;
constexpr int kNames = 50000;  // distinct names

std::string nameOf(int i) { return "Запись" + std::to_string(i % kNames); }

// Ten columns: ID, five integers, two floats, two texts.
struct Data {
  int rows;
  Ptr<TStaticSet> ds;
  std::vector<std::int64_t> ids;
  std::vector<double> sums;
  std::vector<std::string> names;
  std::unordered_map<std::int64_t, int> byId;
  std::size_t memory = 0;
  // Text keys of the lookups, one per distinct name: as stored, and in
  // capitals (for the lookups that ignore case); each as a variant made
  // once, as a caller holding its keys has them, and for the typed forms
  // as a view of the variant's text (so that both read the same bytes).
  int distinct;
  std::vector<std::string> keys, upperKeys;
  std::vector<Variant> keyValues, upperKeyValues;
  std::vector<std::string_view> keyViews, upperKeyViews;

  explicit Data(int n) : rows(n), distinct(std::min(n, kNames)) {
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
    for (int i = 0; i < rows; ++i) {
      std::int64_t id = (static_cast<std::int64_t>(i) * 7919) % rows;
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
    for (int k = 0; k < distinct; ++k) {
      keys.push_back(nameOf(k));
      upperKeys.push_back("ЗАПИСЬ" + std::to_string(k));
      keyValues.emplace_back(keys.back());
      upperKeyValues.emplace_back(upperKeys.back());
    }
    for (int k = 0; k < distinct; ++k) {
      keyViews.push_back(keyValues[k].StringRef());
      upperKeyViews.push_back(upperKeyValues[k].StringRef());
    }
  }
};

Data& data(int rows = kLarge) {
  static std::map<int, std::unique_ptr<Data>> sets;
  auto& d = sets[rows];
  if (!d) d = std::make_unique<Data>(rows);
  return *d;
}

int rowsOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// Nanoseconds per run of fn, over n runs.
template <class F>
double nsPerRun(std::int64_t n, F&& fn) {
  auto t0 = Clock::now();
  for (std::int64_t i = 0; i < n; ++i) fn(i);
  return nsSince(t0) / static_cast<double>(n);
}

// Puts the plain way's time beside the dataset's: plain_ns per operation
// and the ratio of the two (same process, same data, same run).
void reportBaseline(benchmark::State& state, double oursNs, double plainNs) {
  state.counters["plain_ns"] = plainNs;
  state.counters["x_plain"] = plainNs > 0 ? oursNs / plainNs : 0;
}

// The i-th key of a run of lookups: integer keys spread over all records,
// text keys over the distinct names.
std::int64_t keyOf(std::int64_t i, int rows) { return (i * 104729) % rows; }
int textKeyOf(std::int64_t i, const Data& d) { return static_cast<int>((i * 104729) % d.distinct); }

// The plain counterpart of a lookup that moves a cursor: find the key in a
// hash table and take the row's position as the current one.
template <class Map, class Key>
double plainFindNs(std::int64_t runs, const Map& map, Key&& key) {
  std::int64_t hits = 0;
  int cursor = 0;
  double ns = nsPerRun(runs, [&](std::int64_t i) {
    auto it = map.find(key(i));
    if (it != map.end()) {
      cursor = it->second;
      ++hits;
    }
    benchmark::DoNotOptimize(cursor);
  });
  benchmark::DoNotOptimize(hits);
  return ns;
}

// Name -> first row, as one would keep it by hand; folded names when case
// is ignored.
const std::unordered_map<std::string, int>& plainNames(Data& d, bool folded) {
  static std::map<std::pair<int, bool>, std::unordered_map<std::string, int>> maps;
  auto& m = maps[{d.rows, folded}];
  if (m.empty())
    for (std::size_t r = 0; r < d.names.size(); ++r) m.emplace(folded ? FoldCase(d.names[r]) : d.names[r], static_cast<int>(r));
  return m;
}

// Lookups over an unchanged view are answered from a hash table that the
// dataset builds once repeated lookups have paid for it: the first lookups
// after a change (table build included) are reported as warmup_ms. The
// typed forms (FindKeyInt, LocateInt, FindKeyText, LocateText) are measured
// beside a plain hash table.
template <class Lookup, class Plain>
void runLookup(benchmark::State& state, const std::string& index, Lookup&& lookup, Plain&& plain) {
  auto& d = data(rowsOf(state));
  d.ds->SetIndexFieldNames(index);
  auto w0 = Clock::now();
  for (std::int64_t i = 0; i < 50000; ++i) lookup(i);
  state.counters["warmup_ms"] = nsSince(w0) / 1e6;
  std::int64_t i = 0;
  auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(lookup(i++));
  const double ours = nsSince(t0) / static_cast<double>(state.iterations());
  reportBaseline(state, ours, plain(state.iterations()));
}

// A variant form beside its typed form on the same dataset and the same
// kind of keys: blocks of lookups of the two alternate (each block with keys
// of its own, the first form of a pair taking turns), so that the load of
// the machine falls on both alike. The time is the variant form's; x_plain
// the variant form's time over the typed form's.
template <class Ours, class Typed>
void runVariantPair(benchmark::State& state, const std::string& index, Ours&& ours, Typed&& typed) {
  auto& d = data(rowsOf(state));
  d.ds->SetIndexFieldNames(index);
  for (std::int64_t i = 0; i < 50000; ++i) {
    ours(i);
    typed(i);
  }
  constexpr int kBlock = 256;
  double oursNs = 0, typedNs = 0;
  std::int64_t i = 0, blocks = 0;
  for (auto _ : state) {
    const bool oursFirst = (blocks++ & 1) == 0;
    double runs[2];
    for (int turn = 0; turn < 2; ++turn) {
      const bool isOurs = (turn == 0) == oursFirst;
      auto t0 = Clock::now();
      if (isOurs)
        for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(ours(i + k));
      else
        for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(typed(i + k));
      runs[isOurs ? 0 : 1] = nsSince(t0);
      i += kBlock;
    }
    oursNs += runs[0];
    typedNs += runs[1];
    state.SetIterationTime(runs[0] / 1e9);
  }
  const double lookups = static_cast<double>(blocks) * kBlock;
  state.counters["ns"] = oursNs / lookups;
  reportBaseline(state, oursNs / lookups, typedNs / lookups);
}

// ---- integer keys -------------------------------------------------------

double plainIdNs(benchmark::State& state, std::int64_t runs) {
  auto& d = data(rowsOf(state));
  return plainFindNs(runs, d.byId, [&](std::int64_t i) { return keyOf(i, d.rows); });
}

void BM_DataSet_FindKey(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  runLookup(state, "ID", [&](std::int64_t i) { return d.ds->FindKeyInt(keyOf(i, d.rows)); },
            [&](std::int64_t runs) { return plainIdNs(state, runs); });
  state.counters["MB"] = static_cast<double>(d.memory) / 1e6;
}
BENCHMARK(BM_DataSet_FindKey)->Arg(kSmall)->Arg(kLarge);

void BM_DataSet_FindKeyVariant(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  runVariantPair(
      state, "ID", [&](std::int64_t i) { return d.ds->FindKey({static_cast<long long>(keyOf(i, d.rows))}); },
      [&](std::int64_t i) { return d.ds->FindKeyInt(keyOf(i, d.rows)); });
}
BENCHMARK(BM_DataSet_FindKeyVariant)->Arg(kSmall)->Arg(kLarge)->UseManualTime();

void BM_DataSet_LocateIndexed(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "ID";
  runLookup(state, "ID", [&](std::int64_t i) { return d.ds->LocateInt(field, keyOf(i, d.rows)); },
            [&](std::int64_t runs) { return plainIdNs(state, runs); });
}
BENCHMARK(BM_DataSet_LocateIndexed)->Arg(kSmall)->Arg(kLarge);

void BM_DataSet_LocateIndexedVariant(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "ID";
  runVariantPair(
      state, "ID", [&](std::int64_t i) { return d.ds->Locate(field, Variant(static_cast<long long>(keyOf(i, d.rows)))); },
      [&](std::int64_t i) { return d.ds->LocateInt(field, keyOf(i, d.rows)); });
}
BENCHMARK(BM_DataSet_LocateIndexedVariant)->Arg(kSmall)->Arg(kLarge)->UseManualTime();

void BM_Plain_UnorderedMapFind(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  std::int64_t i = 0;
  int cursor = 0;
  for (auto _ : state) {
    auto it = d.byId.find(keyOf(i++, d.rows));
    if (it != d.byId.end()) cursor = it->second;
    benchmark::DoNotOptimize(cursor);
  }
}
BENCHMARK(BM_Plain_UnorderedMapFind)->Arg(kSmall)->Arg(kLarge);

// ---- text keys ------------------------------------------------------------
// Names are indexed ("Name"); a lookup ignoring case takes keys in capitals
// and, in the dataset as in the plain table, folds each key it is given.

void BM_DataSet_FindKeyText(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  runLookup(state, "Name", [&](std::int64_t i) { return d.ds->FindKeyText(d.keyViews[textKeyOf(i, d)]); },
            [&](std::int64_t runs) {
              return plainFindNs(runs, plainNames(d, false), [&](std::int64_t i) -> const std::string& { return d.keys[textKeyOf(i, d)]; });
            });
}
BENCHMARK(BM_DataSet_FindKeyText)->Arg(kSmall)->Arg(kLarge);

void BM_DataSet_FindKeyTextVariant(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  runVariantPair(
      state, "Name", [&](std::int64_t i) { return d.ds->FindKey({d.keyValues[textKeyOf(i, d)]}); },
      [&](std::int64_t i) { return d.ds->FindKeyText(d.keyViews[textKeyOf(i, d)]); });
}
BENCHMARK(BM_DataSet_FindKeyTextVariant)->Arg(kSmall)->Arg(kLarge)->UseManualTime();

void BM_DataSet_LocateText(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "Name";
  runLookup(state, "Name", [&](std::int64_t i) { return d.ds->LocateText(field, d.keyViews[textKeyOf(i, d)]); },
            [&](std::int64_t runs) {
              return plainFindNs(runs, plainNames(d, false), [&](std::int64_t i) -> const std::string& { return d.keys[textKeyOf(i, d)]; });
            });
}
BENCHMARK(BM_DataSet_LocateText)->Arg(kSmall)->Arg(kLarge);

void BM_DataSet_LocateTextVariant(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "Name";
  runVariantPair(
      state, "Name", [&](std::int64_t i) { return d.ds->Locate(field, d.keyValues[textKeyOf(i, d)]); },
      [&](std::int64_t i) { return d.ds->LocateText(field, d.keyViews[textKeyOf(i, d)]); });
}
BENCHMARK(BM_DataSet_LocateTextVariant)->Arg(kSmall)->Arg(kLarge)->UseManualTime();

void BM_DataSet_LocateTextIgnoringCase(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "Name";
  runLookup(state, "Name",
            [&](std::int64_t i) { return d.ds->LocateText(field, d.upperKeyViews[textKeyOf(i, d)], loCaseInsensitive); },
            [&](std::int64_t runs) {
              std::string folded;
              return plainFindNs(runs, plainNames(d, true), [&](std::int64_t i) -> const std::string& {
                FoldCaseInto(d.upperKeys[textKeyOf(i, d)], folded);
                return folded;
              });
            });
}
BENCHMARK(BM_DataSet_LocateTextIgnoringCase)->Arg(kSmall)->Arg(kLarge);

void BM_DataSet_LocateTextIgnoringCaseVariant(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string field = "Name";
  runVariantPair(
      state, "Name", [&](std::int64_t i) { return d.ds->Locate(field, d.upperKeyValues[textKeyOf(i, d)], loCaseInsensitive); },
      [&](std::int64_t i) { return d.ds->LocateText(field, d.upperKeyViews[textKeyOf(i, d)], loCaseInsensitive); });
}
BENCHMARK(BM_DataSet_LocateTextIgnoringCaseVariant)->Arg(kSmall)->Arg(kLarge)->UseManualTime();

// A text Locate ignoring case without an index, each following a change of
// the view, so that every one scans.
void BM_DataSet_LocateTextIgnoringCaseAfterChange(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  d.ds->SetIndexFieldNames("");
  const std::string probe = "запись" + std::to_string(d.distinct - 1);
  double ours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.ds->RefreshView();
    state.ResumeTiming();
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(d.ds->Locate("Name", Variant(probe), loCaseInsensitive));
    ours += nsSince(t0);
  }
  // Plain: a scan folding each name with the same collation as the probe.
  const std::string key = FoldCase(probe);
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
BENCHMARK(BM_DataSet_LocateTextIgnoringCaseAfterChange)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_Plain_VectorScanText(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  const std::string key = nameOf(d.distinct - 1);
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
BENCHMARK(BM_Plain_VectorScanText)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

std::vector<int> plainFilter(const std::vector<double>& sums) {
  std::vector<int> view;
  for (std::size_t i = 0; i < sums.size(); ++i)
    if (sums[i] > 500) view.push_back(static_cast<int>(i));
  return view;
}

std::vector<int> plainFilterAbs(const std::vector<double>& sums) {
  std::vector<int> view;
  for (std::size_t i = 0; i < sums.size(); ++i)
    if (std::abs(sums[i]) > 500) view.push_back(static_cast<int>(i));
  return view;
}

// Switching a filter on rebuilds the view (switching it off again is not
// timed), beside a plain loop collecting the rows that pass.
template <class Plain>
void runFilter(benchmark::State& state, const std::string& filter, Plain&& plainFilterOf) {
  auto& d = data(rowsOf(state));
  d.ds->SetIndexFieldNames("");
  d.ds->SetFilter(filter);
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
  const double plain = nsPerRun(state.iterations(), [&](std::int64_t) { benchmark::DoNotOptimize(plainFilterOf(d.sums).size()); });
  reportBaseline(state, ours / static_cast<double>(state.iterations()), plain);
}

void BM_DataSet_Filter(benchmark::State& state) { runFilter(state, "Сумма > 500", plainFilter); }
BENCHMARK(BM_DataSet_Filter)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// A filter that the dataset cannot take apart (a function call): the
// general evaluator.
void BM_DataSet_FilterGeneral(benchmark::State& state) { runFilter(state, "ABS(Сумма) > 500", plainFilterAbs); }
BENCHMARK(BM_DataSet_FilterGeneral)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_Plain_VectorFilter(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(plainFilter(d.sums).size());
}
BENCHMARK(BM_Plain_VectorFilter)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// Memory of the record store against the raw values (8 bytes a number, the
// bytes of the texts): x_plain (and x_raw) is the ratio of the two.
void BM_DataSet_Memory(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(d.ds->MemoryUsage());
  std::size_t raw = static_cast<std::size_t>(d.rows) * 8 * 8;
  for (const auto& n : d.names) raw += n.size();
  for (int i = 0; i < d.rows; ++i) raw += std::to_string(i % 1000).size();
  state.counters["MB"] = static_cast<double>(d.memory) / 1e6;
  state.counters["raw_MB"] = static_cast<double>(raw) / 1e6;
  state.counters["x_raw"] = static_cast<double>(d.memory) / static_cast<double>(raw);
  state.counters["x_plain"] = state.counters["x_raw"];
}
BENCHMARK(BM_DataSet_Memory)->Arg(kSmall)->Arg(kLarge)->Iterations(1);

// Building an index on a text (the Russian collation) and a descending
// integer, beside a plain sort of the row numbers by the same order (equal
// texts by their bytes first, as the dataset compares them; ties by row).
void BM_DataSet_SortIndex(benchmark::State& state) {
  auto& d = data(rowsOf(state));
  double ours = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    d.ds->SetIndexFieldNames("Name;-ID");
    ours += nsSince(t0);
    state.PauseTiming();
    d.ds->SetIndexFieldNames("");
    state.ResumeTiming();
  }
  std::vector<int> rows(d.names.size());
  const double plain = nsPerRun(state.iterations(), [&](std::int64_t) {
    std::iota(rows.begin(), rows.end(), 0);
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
      const std::string& x = d.names[a];
      const std::string& y = d.names[b];
      const int c = x == y ? 0 : CompareLocale(x, y);
      if (c) return c < 0;
      if (d.ids[a] != d.ids[b]) return d.ids[a] > d.ids[b];
      return a < b;
    });
    benchmark::DoNotOptimize(rows.data());
  });
  reportBaseline(state, ours / static_cast<double>(state.iterations()), plain);
}
BENCHMARK(BM_DataSet_SortIndex)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace
