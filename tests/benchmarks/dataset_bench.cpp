// Lookups and filtering on a 1,000,000-record in-memory dataset, each beside
// a plain standard-library loop doing the same work.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dataset/StaticSet.h"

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

void BM_DataSet_FindKey(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("ID");
  std::int64_t k = 0;
  for (auto _ : state) {
    k = (k + 104729) % kRows;
    benchmark::DoNotOptimize(d.ds->FindKey({static_cast<long long>(k)}));
  }
  state.counters["MB"] = static_cast<double>(d.memory) / 1e6;
}
BENCHMARK(BM_DataSet_FindKey);

void BM_Plain_UnorderedMapFind(benchmark::State& state) {
  auto& d = data();
  std::int64_t k = 0;
  for (auto _ : state) {
    k = (k + 104729) % kRows;
    benchmark::DoNotOptimize(d.byId.find(k));
  }
}
BENCHMARK(BM_Plain_UnorderedMapFind);

void BM_DataSet_LocateIndexed(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("ID");
  std::int64_t k = 0;
  for (auto _ : state) {
    k = (k + 104729) % kRows;
    benchmark::DoNotOptimize(d.ds->Locate("ID", Variant(static_cast<long long>(k))));
  }
}
BENCHMARK(BM_DataSet_LocateIndexed);

// Locate on a text, case-insensitive: a scan of the view.
void BM_DataSet_LocateTextIgnoringCase(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  for (auto _ : state) benchmark::DoNotOptimize(d.ds->Locate("Name", Variant("запись49999"), loCaseInsensitive));
}
BENCHMARK(BM_DataSet_LocateTextIgnoringCase)->Unit(benchmark::kMillisecond);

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

// Filter text over 1,000,000 records: switching the filter on rebuilds the view.
void BM_DataSet_Filter(benchmark::State& state) {
  auto& d = data();
  d.ds->SetIndexFieldNames("");
  d.ds->SetFilter("Сумма > 500");
  for (auto _ : state) {
    d.ds->SetFiltered(true);
    benchmark::DoNotOptimize(d.ds->RecordCount());
    d.ds->SetFiltered(false);
  }
}
BENCHMARK(BM_DataSet_Filter)->Unit(benchmark::kMillisecond);

void BM_Plain_VectorFilter(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    std::vector<int> view;
    for (std::size_t i = 0; i < d.sums.size(); ++i)
      if (d.sums[i] > 500) view.push_back(static_cast<int>(i));
    benchmark::DoNotOptimize(view.size());
  }
}
BENCHMARK(BM_Plain_VectorFilter)->Unit(benchmark::kMillisecond);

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
