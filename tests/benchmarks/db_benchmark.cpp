// The query manager beside plain SOCI on the same connection: opening
// 100,000 LayerData rows into an in-memory dataset against fetching the same
// rows, and inserting 10,000 rows in one update bracket against prepared
// inserts in one transaction. Goals: open within 1.5x of the fetch, insert
// within 2x of the prepared inserts.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

constexpr int kOpenRows = 100000;
constexpr int kInsertRows = 10000;
constexpr int kOpenLayer = 5000;

const char* const kSelect =
    "select ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, FloatField00, FloatField01, "
    "DateField00 from LayerData where LayerRef = 5000";

struct TBench {
  Ptr<TDatabase> db;
  int nextLayer = 6000;
  int nextID = 1000000;

  TBench() {
    db = Make<TDatabase>(dbtest::SettingsFor(dbtest::CopyTemplateDatabase("db-benchmark")));
    db->Open();
    // The rows to open, written with plain SOCI in one transaction.
    soci::session& s = db->Session();
    s.commit();
    s.begin();
    int id = 0, layer = kOpenLayer, i0 = 0, i1 = 0, i2 = 0;
    std::string s0, s1;
    double f0 = 0, f1 = 0;
    std::tm d{};
    soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, "
                                       "StrField00, StrField01, FloatField00, FloatField01, DateField00) "
                                       "values (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j)",
                          soci::use(id), soci::use(layer), soci::use(i0), soci::use(i1), soci::use(i2), soci::use(s0),
                          soci::use(s1), soci::use(f0), soci::use(f1), soci::use(d));
    for (int k = 0; k < kOpenRows; ++k) {
      id = k + 1;
      i0 = k % 1000;
      i1 = k % 7;
      i2 = k;
      s0 = "Строка " + std::to_string(k);
      s1 = "Код-" + std::to_string(k % 5000);
      f0 = k * 1.25;
      f1 = k % 100 * 0.01;
      d = std::tm{};
      d.tm_year = 124;
      d.tm_mon = k % 12;
      d.tm_mday = 1 + k % 28;
      st.execute(true);
    }
    s.commit();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

void BM_OpenStaticSetThroughQueryManager(benchmark::State& state) {
  auto& b = Bench();
  auto qm = Make<TQueryManager>(b.db);
  for (auto _ : state) {
    auto ds = Make<TStaticSet>();
    ds->SetQueryManager(qm);
    ds->SetSQL(kSelect);
    ds->Open();
    if (ds->RecordCount() != kOpenRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(ds.get());
  }
  state.SetItemsProcessed(state.iterations() * kOpenRows);
}
BENCHMARK(BM_OpenStaticSetThroughQueryManager)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct TRow {
  int id, layer, i0, i1, i2;
  std::string s0, s1;
  double f0, f1;
  std::tm d;
};

void BM_FetchRawSoci(benchmark::State& state) {
  auto& b = Bench();
  soci::session& s = b.db->Session();
  for (auto _ : state) {
    TRow r{};
    soci::indicator ind[10];
    std::vector<TRow> rows;
    soci::statement st = (s.prepare << kSelect, soci::into(r.id, ind[0]), soci::into(r.layer, ind[1]),
                          soci::into(r.i0, ind[2]), soci::into(r.i1, ind[3]), soci::into(r.i2, ind[4]),
                          soci::into(r.s0, ind[5]), soci::into(r.s1, ind[6]), soci::into(r.f0, ind[7]),
                          soci::into(r.f1, ind[8]), soci::into(r.d, ind[9]));
    st.execute();
    while (st.fetch()) rows.push_back(r);
    s.commit();
    if (rows.size() != kOpenRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kOpenRows);
}
BENCHMARK(BM_FetchRawSoci)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the same fetch keeping nothing.
void BM_FetchRawSociKeepingNothing(benchmark::State& state) {
  auto& b = Bench();
  soci::session& s = b.db->Session();
  for (auto _ : state) {
    TRow r{};
    soci::indicator ind[10];
    soci::statement st = (s.prepare << kSelect, soci::into(r.id, ind[0]), soci::into(r.layer, ind[1]),
                          soci::into(r.i0, ind[2]), soci::into(r.i1, ind[3]), soci::into(r.i2, ind[4]),
                          soci::into(r.s0, ind[5]), soci::into(r.s1, ind[6]), soci::into(r.f0, ind[7]),
                          soci::into(r.f1, ind[8]), soci::into(r.d, ind[9]));
    st.execute();
    std::size_t n = 0;
    while (st.fetch()) n += r.s0.size() > 0;
    s.commit();
    if (n != kOpenRows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kOpenRows);
}
BENCHMARK(BM_FetchRawSociKeepingNothing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void removeLayerRows(TBench& b, int layer) {
  b.db->ExecuteImmediate("delete from LayerData where LayerRef = " + std::to_string(layer));
}

void BM_InsertThroughQueryManagerBracket(benchmark::State& state) {
  auto& b = Bench();
  auto qm = Make<TQueryManager>(b.db);
  for (auto _ : state) {
    const int layer = b.nextLayer++;
    qm->BeginUpdates();
    for (int k = 0; k < kInsertRows; ++k) {
      qm->ResetParams();
      qm->CheckParamData("ID", TDbFieldType::Integer, 4, b.nextID++);
      qm->CheckParamData("LayerRef", TDbFieldType::Integer, 4, layer);
      qm->CheckParamData("IntField00", TDbFieldType::Integer, 4, k);
      qm->CheckParamData("StrField00", TDbFieldType::String, 255, "Строка");
      qm->CheckParamData("FloatField00", TDbFieldType::Float, 8, k * 0.5);
      qm->ProcessQuery(false,
                       "insert into LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) "
                       "values (?, ?, ?, ?, ?)");
    }
    if (!qm->EndUpdates()) state.SkipWithError("bracket failed");
    state.PauseTiming();
    removeLayerRows(b, layer);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_InsertThroughQueryManagerBracket)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_InsertRawSociPrepared(benchmark::State& state) {
  auto& b = Bench();
  soci::session& s = b.db->Session();
  for (auto _ : state) {
    int layer = b.nextLayer++;
    int id = 0, i0 = 0;
    std::string s0 = "Строка";
    double f0 = 0;
    s.commit();
    s.begin();
    soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) "
                                       "values (:a, :b, :c, :d, :e)",
                          soci::use(id), soci::use(layer), soci::use(i0), soci::use(s0), soci::use(f0));
    for (int k = 0; k < kInsertRows; ++k) {
      id = b.nextID++;
      i0 = k;
      f0 = k * 0.5;
      st.execute(true);
    }
    s.commit();
    state.PauseTiming();
    removeLayerRows(b, layer);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_InsertRawSociPrepared)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
