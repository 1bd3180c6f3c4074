// The query manager beside plain SOCI on the same connection, at two sizes:
// opening 10,000 and 100,000 LayerData rows into an in-memory dataset
// against fetching the same rows into vectors, and inserting 1,000 and
// 10,000 rows in one update bracket against prepared inserts in one
// transaction. Ours and the plain way take turns in every iteration;
// x_plain is ours over the plain way's time (wall time), and the open
// reports the floor (the same fetch keeping nothing) as floor_ms. Goals:
// open within 1.5x of the fetch, insert within 2x of the prepared inserts.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

// Rows to open: layer 5000 holds 100,000, layer 5001 10,000.
constexpr int kOpenLayer = 5000;
int openLayerOf(int rows) { return rows == 100000 ? kOpenLayer : kOpenLayer + 1; }

std::string selectOf(int rows) {
  return "select ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, FloatField00, FloatField01, "
         "DateField00 from LayerData where LayerRef = " +
         std::to_string(openLayerOf(rows));
}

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
    for (int k = 0; k < 110000; ++k) {
      id = k + 1;
      layer = k < 100000 ? kOpenLayer : kOpenLayer + 1;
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

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs ours and the plain way once each per iteration, the first of the two
// taking turns; the benchmark's time is ours.
template <class Ours, class Plain>
void runPair(benchmark::State& state, Ours&& ours, Plain&& plain) {
  double oursS = 0, plainS = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const bool oursFirst = (n++ & 1) == 0;
    double o = 0, p = 0;
    for (int turn = 0; turn < 2; ++turn)
      if ((turn == 0) == oursFirst)
        o = ours();
      else
        p = plain();
    oursS += o;
    plainS += p;
    state.SetIterationTime(o);
  }
  state.counters["plain_ms"] = plainS / static_cast<double>(n) * 1e3;
  state.counters["x_plain"] = plainS > 0 ? oursS / plainS : 0;
}

struct TRow {
  int id, layer, i0, i1, i2;
  std::string s0, s1;
  double f0, f1;
  std::tm d;
};

// Fetches the rows of the select with plain SOCI, keeping them in a vector
// or (keep false) only looking at them; the seconds taken.
double fetchRaw(TBench& b, const std::string& select, int expected, bool keep, benchmark::State& state) {
  soci::session& s = b.db->Session();
  const auto t0 = Clock::now();
  TRow r{};
  soci::indicator ind[10];
  std::vector<TRow> rows;
  std::size_t n = 0;
  soci::statement st = (s.prepare << select, soci::into(r.id, ind[0]), soci::into(r.layer, ind[1]),
                        soci::into(r.i0, ind[2]), soci::into(r.i1, ind[3]), soci::into(r.i2, ind[4]),
                        soci::into(r.s0, ind[5]), soci::into(r.s1, ind[6]), soci::into(r.f0, ind[7]),
                        soci::into(r.f1, ind[8]), soci::into(r.d, ind[9]));
  st.execute();
  while (st.fetch())
    if (keep)
      rows.push_back(r);
    else
      n += r.s0.size() > 0;
  s.commit();
  const double seconds = secondsSince(t0);
  if ((keep ? rows.size() : n) != static_cast<std::size_t>(expected)) state.SkipWithError("wrong row count");
  benchmark::DoNotOptimize(rows.data());
  return seconds;
}

void BM_OpenStaticSetThroughQueryManager(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  const std::string select = selectOf(rows);
  auto qm = Make<TQueryManager>(b.db);
  double floor = 0;
  runPair(
      state,
      [&] {
        const auto t0 = Clock::now();
        auto ds = Make<TStaticSet>();
        ds->SetQueryManager(qm);
        ds->SetSQL(select);
        ds->Open();
        const double seconds = secondsSince(t0);
        if (ds->RecordCount() != rows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(ds.get());
        return seconds;
      },
      [&] {
        floor += fetchRaw(b, select, rows, false, state);
        return fetchRaw(b, select, rows, true, state);
      });
  state.counters["floor_ms"] = floor / static_cast<double>(state.iterations()) * 1e3;
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_OpenStaticSetThroughQueryManager)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseManualTime();

void removeLayerRows(TBench& b, int layer) {
  b.db->ExecuteImmediate("delete from LayerData where LayerRef = " + std::to_string(layer));
}

void BM_InsertThroughQueryManagerBracket(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  auto qm = Make<TQueryManager>(b.db);
  runPair(
      state,
      [&] {
        const int layer = b.nextLayer++;
        const auto t0 = Clock::now();
        qm->BeginUpdates();
        for (int k = 0; k < rows; ++k) {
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
        const double seconds = secondsSince(t0);
        removeLayerRows(b, layer);
        return seconds;
      },
      [&] {
        soci::session& s = b.db->Session();
        int layer = b.nextLayer++;
        int id = 0, i0 = 0;
        std::string s0 = "Строка";
        double f0 = 0;
        const auto t0 = Clock::now();
        s.commit();
        s.begin();
        soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) "
                                           "values (:a, :b, :c, :d, :e)",
                              soci::use(id), soci::use(layer), soci::use(i0), soci::use(s0), soci::use(f0));
        for (int k = 0; k < rows; ++k) {
          id = b.nextID++;
          i0 = k;
          f0 = k * 0.5;
          st.execute(true);
        }
        s.commit();
        const double seconds = secondsSince(t0);
        removeLayerRows(b, layer);
        return seconds;
      });
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertThroughQueryManagerBracket)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseManualTime();

}  // namespace
