// The layer solver over 100,000 source records: a take-from grouping by key
// (two sums), a division with its not-zero check and rounding to "0.00",
// and an expression field over it, run through the layers manager on an
// embedded database; beside the same arithmetic as a plain C++ loop (hash
// aggregation in one pass). Goal: the solver within 3x of the loop; the
// ratio is the counter "ratio" (and "x_plain", as every benchmark names it)
// of the solver's run.
//
// And the calculation of the demo's "Демо.Решатель.РасходыПоВидам" from the
// request lines stored in the database (10,000 and 100,000 rows added by raw
// inserts, 50 kinds of expenses), through the layers manager as `calc` runs
// it, beside the database's own grouping of the same rows (one SELECT ...
// GROUP BY fetched into vectors, same run): counter x_plain. Goal: 1.5x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/behaviour/LayerSolver.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

constexpr int kRows = 100000;
constexpr int kKeys = 1000;

struct TBench {
  Ptr<TDatabase> db;
  Ptr<TLayersManager> manager;
  Ptr<ILayer> source;
  std::vector<std::int64_t> codes;
  std::vector<double> sums, counts;
  double plainSeconds = 0;

  TBench() {
    db = Make<TDatabase>(dbtest::SettingsFor(dbtest::CopyTemplateDatabase("solver-benchmark")));
    db->Open();
    Ptr<TQueryManager> qm = Make<TQueryManager>(db);
    const char* sql[] = {
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8229101, 'И', 1, 'LayerData', "
        "'Бенч.Источник')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (822910101, "
        "8229101, 'Код', 'IntField00', 1, 1)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (822910102, "
        "8229101, 'Сумма', 'FloatField00', 2, 2)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (822910103, "
        "8229101, 'Кол', 'FloatField01', 2, 2)",
        "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (8229102, 'Р', 1, 'CalcData', "
        "'Бенч.Расчёт')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) values (822910201, "
        "8229102, 'Код', 'IntField00', 1, 1)",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(822910202, 8229102, 'Сумма', 'FloatField00', 2, 2, 'ВзятьИз(\"Бенч.Источник\",\"Сумма\",\"Код\",1)')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(822910203, 8229102, 'Кол', 'FloatField01', 2, 2, 'ВзятьИз(\"Бенч.Источник\",\"Кол\",\"Код\",1)')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Mask, Formula1) values "
        "(822910204, 8229102, 'Цена', 'FloatField02', 4, 3, '0.00', 'Разделить(Сумма, Кол)')",
        "insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1) values "
        "(822910205, 8229102, 'Итог', 'FloatField03', 2, 3, 'Цена * 2 + 1')",
    };
    for (const char* s : sql) qm->ProcessQuery(false, s);
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(Make<TQueryManager>(db));
    manager = GetLayersManager(p);
    manager->UseManager();

    std::mt19937 rng(42);
    std::uniform_int_distribution<int> dk(1, kKeys);
    std::uniform_real_distribution<double> dv(1, 1000);
    manager->CreateLayer(Variant("Бенч.Источник"), 0, source);
    source->OpenEmpty();
    TStaticSet& d = *source->GetData();
    TSector& sk = *d.FieldByName("Код")->Sector();
    TSector& ss = *d.FieldByName("Сумма")->Sector();
    TSector& sc = *d.FieldByName("Кол")->Sector();
    d.BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      codes.push_back(dk(rng));
      sums.push_back(dv(rng));
      counts.push_back(std::floor(dv(rng) / 100) + 1);
      const TRecordBuffer b = d.AppendBuffer(usUnmodified);
      sk.SetBufInteger(b, codes.back());
      ss.SetBufFloat(b, sums.back());
      sc.SetBufFloat(b, counts.back());
    }
    d.EndUpdate();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

double RoundHalfAway(double v, int digits) {
  const double p = std::pow(10.0, digits);
  return std::round(v * p + (v < 0 ? -1e-6 : 1e-6)) / p;
}

struct TPlainRow {
  double sum = 0, count = 0, price = 0, total = 0;
};

// The same arithmetic by hand: one pass of hash aggregation, then the check,
// the division with rounding and the expression.
std::unordered_map<std::int64_t, TPlainRow> PlainRun(const TBench& b) {
  std::unordered_map<std::int64_t, TPlainRow> groups;
  groups.reserve(kKeys * 2);
  for (std::size_t i = 0; i < b.codes.size(); ++i) {
    TPlainRow& r = groups[b.codes[i]];
    r.sum += b.sums[i];
    r.count += b.counts[i];
  }
  for (auto& [code, r] : groups) {
    if (r.count == 0) throw std::runtime_error("деление на ноль");
    r.price = RoundHalfAway(r.sum / r.count, 2);
    r.total = r.price * 2 + 1;
  }
  return groups;
}

void BM_PlainLoop(benchmark::State& state) {
  TBench& b = Bench();
  std::size_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto groups = PlainRun(b);
    n = groups.size();
    benchmark::DoNotOptimize(groups);
  }
  b.plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(state.iterations());
  state.counters["groups"] = static_cast<double>(n);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_Solver(benchmark::State& state) {
  TBench& b = Bench();
  Ptr<ILayer> target;
  b.manager->CreateLayer(Variant("Бенч.Расчёт"), 0, target);
  target->OpenEmpty();
  TLayerSolver& solver = GetLayerSolver();
  Ptr<TLayerSolveInfo> info = solver.GetLayerSolveInfoOfLayer(*target, true);
  if (b.plainSeconds == 0) {
    const auto s = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(PlainRun(b));
    b.plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count() / 5;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Ptr<TLayerSolveContext> context = Make<TLayerSolveContext>();
    context->AddSourceLayer(b.source, "Бенч.Источник");
    solver.ExecOperations(*target, *info, 0, *context);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  // The answers agree with the plain loop.
  auto plain = PlainRun(b);
  TStaticSet& d = *target->GetData();
  if (d.RecordCount() != static_cast<int>(plain.size())) state.SkipWithError("wrong number of rows");
  for (int i = 0; i < d.VisibleCount(); ++i) {
    const TPlainRow& r = plain[d.Value(i, "Код").AsInt64()];
    if (std::fabs(d.Value(i, "Итог").AsDouble() - r.total) > 1e-6) {
      state.SkipWithError("the solver's rows differ from the plain loop");
      break;
    }
  }
  state.counters["rows"] = d.RecordCount();
  state.counters["fields"] = d.FieldCount();
  state.counters["ratio"] = seconds / b.plainSeconds;
  state.counters["x_plain"] = seconds / b.plainSeconds;
}
BENCHMARK(BM_Solver)->Unit(benchmark::kMillisecond);

// The demo database with request lines added by raw inserts.
struct TDemoBench {
  Ptr<TDatabase> db;
  Ptr<TLayersManager> manager;
  int rows = 0;  // rows added so far

  TDemoBench() {
    // The in-memory benchmark's manager (over another database) goes first.
    for (int guard = 0; guard < 10; ++guard) {
      Ptr<TLayersManager> m = FindLayersManager();
      if (!m) break;
      m->FreeManager();
    }
    FreeGlobalVars();
    db = Make<TDatabase>(dbtest::SettingsFor(dbtest::CreateDemoDatabase("solver-benchmark-demo")));
    db->Open();
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(Make<TQueryManager>(db));
    manager = GetLayersManager(p);
    manager->UseManager();
    Calculate();  // metadata and the solve information loaded once, as in any run after the first
  }

  // The demo's calculation as `calc` runs it; answers its number of rows.
  int Calculate() {
    Ptr<ILayer> layer;
    manager->CreateLayer(Variant("Демо.Решатель.РасходыПоВидам"), 0, layer);
    layer->OpenEmpty();
    layer->SetSolveContext(Ptr<ILayerSolveContext>(Make<TLayerSolveContext>()));
    bool used = false;
    GetLayerSolver().Calculate(*layer, nullptr, used, Make<TInterfaceMap>());
    const int rows = layer->GetData()->RecordCount();
    // The next run reads the sources again, as a new process would.
    if (Ptr<IRefreshable> r = Query<IRefreshable>(layer->GetEntityManager())) r->Refresh();
    return rows;
  }

  // Request lines of request 11001 up to n added rows: kinds 10001..10050,
  // quantities 1..10, sums with kopecks.
  void Grow(int n) {
    if (n <= rows) return;
    db->ExecuteImmediate("execute block as declare i integer = " + std::to_string(rows + 1) +
                         "; begin while (i <= " + std::to_string(n) +
                         ") do begin insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, "
                         "FloatField00, FloatField01) values (50000000 + :i, 1110, 11001, 10001 + mod(:i, 50), "
                         "10201, 1 + mod(:i, 10), mod(:i * 7919, 100000) / 100.0); i = i + 1; end end");
    rows = n;
  }
};

TDemoBench& DemoBench() {
  static TDemoBench b;
  return b;
}

// The database's own grouping of the rows the calculation reads.
double PlainGroupSeconds(TDemoBench& b, std::size_t& groups) {
  soci::session& s = b.db->Session();
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<long long> kinds;
  std::vector<double> counts, sums;
  soci::rowset<soci::row> rows =
      (s.prepare << "select IntField01, sum(FloatField00), sum(FloatField01) from LayerData where LayerRef = :l "
                    "group by IntField01",
       soci::use(1110));
  for (const soci::row& r : rows) {
    kinds.push_back(r.get_indicator(0) == soci::i_null ? 0 : r.get<int>(0));
    counts.push_back(r.get_indicator(1) == soci::i_null ? 0 : r.get<double>(1));
    sums.push_back(r.get_indicator(2) == soci::i_null ? 0 : r.get<double>(2));
  }
  benchmark::DoNotOptimize(kinds.data());
  benchmark::DoNotOptimize(sums.data());
  s.commit();
  groups = kinds.size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CalcFromDatabase(benchmark::State& state) {
  TDemoBench& b = DemoBench();
  b.Grow(static_cast<int>(state.range(0)));
  double ours = 0, plain = 0;
  std::size_t groups = 0;
  int computed = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    computed = b.Calculate();
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    plain += PlainGroupSeconds(b, groups);
    state.ResumeTiming();
  }
  if (computed != static_cast<int>(groups)) state.SkipWithError("the calculation's rows differ from the groups");
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_CalcFromDatabase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
