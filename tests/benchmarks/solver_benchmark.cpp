// The layer solver over 10,000 source records of 100 keys and 100,000 of
// 1,000 keys: a take-from grouping by key (two sums), a division with its
// not-zero check and rounding to "0.00", and an expression field over it,
// run through the layers manager on an embedded database; beside the same
// arithmetic as a plain C++ loop (hash aggregation in one pass, the rows in
// order of their keys' first appearance, as the solver gives them). Each
// iteration runs both, one after the other; goal: the solver within 3x of
// the loop, counter "x_plain" (wall time; "x_plain_cpu" the thread's CPU
// time) of the solver's run.
//
// And the calculation of the demo's "Демо.Решатель.РасходыПоВидам" from the
// request lines stored in the database (10,000 and 100,000 rows added by raw
// inserts, 50 kinds of expenses), through the layers manager as `calc` runs
// it, beside the database's own grouping of the same rows (one SELECT ...
// GROUP BY fetched into vectors, same run): counter x_plain. Goal: 1.5x.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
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

// A source of rows records with keys 1..keys.
struct TSource {
  Ptr<ILayer> layer;
  std::vector<std::int64_t> codes;
  std::vector<double> sums, counts;
};

struct TBench {
  Ptr<TDatabase> db;
  Ptr<TLayersManager> manager;
  std::map<std::pair<int, int>, TSource> sources;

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
  }

  const TSource& Source(int rows, int keys) {
    TSource& src = sources[{rows, keys}];
    if (src.layer) return src;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> dk(1, keys);
    std::uniform_real_distribution<double> dv(1, 1000);
    manager->CreateLayer(Variant("Бенч.Источник"), 0, src.layer);
    src.layer->OpenEmpty();
    TStaticSet& d = *src.layer->GetData();
    TSector& sk = *d.FieldByName("Код")->Sector();
    TSector& ss = *d.FieldByName("Сумма")->Sector();
    TSector& sc = *d.FieldByName("Кол")->Sector();
    d.BeginUpdate();
    for (int i = 0; i < rows; ++i) {
      src.codes.push_back(dk(rng));
      src.sums.push_back(dv(rng));
      src.counts.push_back(std::floor(dv(rng) / 100) + 1);
      const TRecordBuffer b = d.AppendBuffer(usUnmodified);
      sk.SetBufInteger(b, src.codes.back());
      ss.SetBufFloat(b, src.sums.back());
      sc.SetBufFloat(b, src.counts.back());
    }
    d.EndUpdate();
    return src;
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
  std::int64_t code = 0;
  double sum = 0, count = 0, price = 0, total = 0;
};

// The same arithmetic by hand: one pass of hash aggregation, then the rows
// in order of their keys' first appearance (as the solver gives them), the
// check, the division with rounding and the expression.
std::vector<TPlainRow> PlainRun(const TSource& s) {
  std::unordered_map<std::int64_t, TPlainRow> groups;
  std::vector<std::int64_t> order;
  for (std::size_t i = 0; i < s.codes.size(); ++i) {
    auto [it, added] = groups.try_emplace(s.codes[i]);
    if (added) order.push_back(s.codes[i]);
    it->second.sum += s.sums[i];
    it->second.count += s.counts[i];
  }
  std::vector<TPlainRow> rows;
  rows.reserve(order.size());
  for (std::int64_t code : order) {
    TPlainRow& r = rows.emplace_back(groups[code]);
    r.code = code;
    if (r.count == 0) throw std::runtime_error("деление на ноль");
  }
  for (TPlainRow& r : rows) {
    r.price = RoundHalfAway(r.sum / r.count, 2);
    r.total = r.price * 2 + 1;
  }
  return rows;
}

// Wall and thread CPU clocks.
struct TClocks {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = ThreadCpu();
  static double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  void AddTo(double& wallSum, double& cpuSum) const {
    wallSum += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    cpuSum += ThreadCpu() - cpu;
  }
};

void BM_PlainLoop(benchmark::State& state) {
  const TSource& s = Bench().Source(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t n = 0;
  for (auto _ : state) {
    auto rows = PlainRun(s);
    n = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["groups"] = static_cast<double>(n);
}
BENCHMARK(BM_PlainLoop)->Args({10000, 100})->Args({100000, 1000})->Unit(benchmark::kMillisecond);

void BM_Solver(benchmark::State& state) {
  TBench& b = Bench();
  const TSource& s = b.Source(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Ptr<ILayer> target;
  b.manager->CreateLayer(Variant("Бенч.Расчёт"), 0, target);
  target->OpenEmpty();
  TLayerSolver& solver = GetLayerSolver();
  Ptr<TLayerSolveInfo> info = solver.GetLayerSolveInfoOfLayer(*target, true);
  double ours = 0, oursCpu = 0, plain = 0, plainCpu = 0;
  for (auto _ : state) {
    const TClocks t0;
    Ptr<TLayerSolveContext> context = Make<TLayerSolveContext>();
    context->AddSourceLayer(s.layer, "Бенч.Источник");
    solver.ExecOperations(*target, *info, 0, *context);
    t0.AddTo(ours, oursCpu);
    state.PauseTiming();
    const TClocks t1;
    benchmark::DoNotOptimize(PlainRun(s).data());
    t1.AddTo(plain, plainCpu);
    state.ResumeTiming();
  }
  // The answers agree with the plain loop, row by row.
  const std::vector<TPlainRow> rows = PlainRun(s);
  TStaticSet& d = *target->GetData();
  if (d.VisibleCount() != static_cast<int>(rows.size())) state.SkipWithError("wrong number of rows");
  for (int i = 0; i < d.VisibleCount() && i < static_cast<int>(rows.size()); ++i) {
    const TPlainRow& r = rows[static_cast<std::size_t>(i)];
    if (d.Value(i, "Код").AsInt64() != r.code || d.Value(i, "Сумма").AsDouble() != r.sum ||
        d.Value(i, "Кол").AsDouble() != r.count || std::fabs(d.Value(i, "Итог").AsDouble() - r.total) > 1e-6) {
      state.SkipWithError("the solver's rows differ from the plain loop");
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(s.codes.size());
  state.counters["groups"] = d.RecordCount();
  state.counters["fields"] = d.FieldCount();
  state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
  state.counters["x_plain_cpu"] = plainCpu > 0 ? oursCpu / plainCpu : 0;
}
BENCHMARK(BM_Solver)->Args({10000, 100})->Args({100000, 1000})->Unit(benchmark::kMillisecond);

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
