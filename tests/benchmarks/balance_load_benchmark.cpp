// Loading the groups of layer balancing: 10,000 source rows over 100,000
// splitting rows (ten children per source row) in the demo layers
// "Демо.Расщепление.Источник" and "Демо.Расщепление.Строки", through the
// registered "Платформа.Балансировка.ИнициализироватьИнтерфейс", beside a
// plain loop that groups the same splitting rows by their classification
// values and sums them (counter x_plain). The rows are put into the layers'
// datasets in memory; filling them is not timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/BalanceTable.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"

namespace {

// Times one registered controller on two layers it receives by name. BenchData builds the
// database, project and manager once, and the benchmark and main share them. Each iteration opens
// both layers, replaces their rows through Fill, measures PlainMs on the untouched splitting rows,
// and only then runs the controller. Main releases the shared objects after the last run.
constexpr int kSourceRows = 10000;
constexpr int kChildren = 10;

struct TBalanceBenchData {
  std::string path;
  vt::Ptr<vt::IProject> project;
  vt::Ptr<vt::TLayersManager> manager;
};

// The initializer runs on the first call only, which the benchmark makes before its loop, so the
// setup stays out of the measured time. The object is never deleted; main clears its pointers by
// hand, in a chosen order, instead of leaving that to static destruction.
TBalanceBenchData& BenchData() {
  static TBalanceBenchData* data = [] {
    auto* r = new TBalanceBenchData;
    r->path = vt::dbtest::CreateDemoDatabase("balance-load-bench");
    vt::RegisterConditionConstructor();
    vt::InstallLayersManagerDataAccess();
    vt::TProjectConfig config;
    config.Database = vt::dbtest::SettingsFor(r->path);
    config.UserLogin = "ivanov";
    r->project = vt::OpenDatabaseProject(config);
    r->manager = vt::GetLayersManager(r->project);
    r->manager->UseManager();
    return r;
  }();
  return *data;
}

std::string Section(int i) { return "Раздел " + std::to_string(i % 100); }

// Source row i gets section i % 100 and article i / 100, so the 10,000 rows have 10,000 different
// pairs: row 1234 has "Раздел 34" and article 12. Splitting rows 12340 to 12349 divide back to
// 1234 and carry the same pair.
void Fill(vt::TStaticSet& d, bool source) {
  d.EmptyDataSet();
  vt::TRelation& rel = d.Relation();
  vt::TSector& sec = rel.SectorByName("Раздел");
  vt::TSector& art = rel.SectorByName("Статья");
  vt::TSector& sum = rel.SectorByName("Сумма");
  vt::TSector& sum1 = rel.SectorByName("Сумма1");
  vt::TSector& id = rel.SectorByName("ID");
  const int n = source ? kSourceRows : kSourceRows * kChildren;
  d.BeginUpdate();
  for (int k = 0; k < n; ++k) {
    const int i = source ? k : k / kChildren;
    const vt::TRecordBuffer b = d.AppendBuffer(vt::usUnmodified);
    // The offset keeps the two ID ranges apart: source IDs run from 30000000 to 30009999,
    // splitting IDs from 31000000 to 31099999.
    id.SetBufInteger(b, 30000000 + (source ? 0 : 1000000) + k);
    sec.SetBufString(b, Section(i));
    art.SetBufInteger(b, i / 100);
    sum.SetBufFloat(b, source ? 1000.0 : 7.0);
    sum1.SetBufFloat(b, source ? 2000.0 : 11.0);
  }
  d.EndUpdate();
}

double PlainMs(vt::TStaticSet& split) {
  auto t0 = std::chrono::steady_clock::now();
  vt::TRelation& rel = split.Relation();
  vt::TSector& sec = rel.SectorByName("Раздел");
  vt::TSector& art = rel.SectorByName("Статья");
  vt::TSector& sum = rel.SectorByName("Сумма");
  vt::TSector& sum1 = rel.SectorByName("Сумма1");
  std::unordered_map<std::string, std::pair<double, double>> groups;
  for (int i = 0; i < split.VisibleCount(); ++i) {
    const vt::TRecordBuffer b = split.VisibleBuffer(i);
    // A new key starts with both sums at zero. With the rows of Fill each group ends at 70 and
    // 110, ten children of 7 and 11.
    auto& g = groups[sec.GetBufString(b) + "|" + art.GetBufString(b)];
    g.first += sum.GetBufFloat(b);
    g.second += sum1.GetBufFloat(b);
  }
  benchmark::DoNotOptimize(groups.size());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BalanceLoad(benchmark::State& state) {
  TBalanceBenchData& d = BenchData();
  double ours = 0;
  double plain = 0;
  long long shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vt::Ptr<vt::ILayer> src = vt::OpenWhere(*d.manager, "Демо.Расщепление.Источник", {}, {}, nullptr, vt::TOpenRows::Stored);
    vt::Ptr<vt::ILayer> split = vt::OpenWhere(*d.manager, "Демо.Расщепление.Строки", {}, {}, nullptr, vt::TOpenRows::Stored);
    Fill(*src->GetData(), true);
    Fill(*split->GetData(), false);
    plain += PlainMs(*split->GetData());
    state.ResumeTiming();
    // A clock of its own is needed for the ratio to the plain loop; it covers building the
    // parameters as well as Perform.
    auto t0 = std::chrono::steady_clock::now();
    vt::Ptr<vt::IParamValues> bag = vt::NewParams({{"Слой", vt::Variant(vt::Ptr<vt::IInterface>(src))},
                                                   {"Расщепление", vt::Variant(vt::Ptr<vt::IInterface>(split))}});
    vt::CreateController(vt::kBalanceInitName)->Perform(bag.get());
    ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    shown = split->GetData()->RecordCount();
  }
  // Checks the last iteration only: 20,000 records are expected where Fill put 100,000.
  if (shown != 2LL * kSourceRows) state.SkipWithError("the splitting layer shows other rows");
  state.counters["plain_ms"] = plain / static_cast<double>(state.iterations());
  // Both totals cover the same iterations, so their count cancels out.
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kSourceRows * (kChildren + 1));
}
BENCHMARK(BM_BalanceLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TBalanceBenchData& d = BenchData();
  // The manager goes before the project, and the database file is removed only after both
  // references are dropped.
  d.manager = nullptr;
  vt::FreeGlobalVars();
  d.project = nullptr;
  std::filesystem::remove(d.path);
  return 0;
}
