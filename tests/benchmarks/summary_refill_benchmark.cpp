// A full refill of the demo summary form "Демо.Свод" from one source of
// 100,000 stored rows grouped by two keys (КодБК, Год: 500 groups), through
// the registered controller "Платформа.СводныеФормы.ОбновитьДанныеВСводнойФорме"
// (the source read, the calculation layer computed, its rows copied into
// the form with their record links), beside a plain SQL aggregate over the
// same table (select the keys, sum of the two sums, group by) in the same
// run (counter x_plain).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"

namespace {

constexpr int kSourceRows = 100000;

struct TSummaryBenchData {
  std::string path;
  vt::Ptr<vt::IProject> project;
  vt::Ptr<vt::TLayersManager> manager;
};

void SummaryBenchExec(vt::TLayersManager& m, const std::string& sql) {
  auto qm = m.GetQueryManager();
  qm->ResetParams();
  qm->ProcessQuery(false, sql);
}

TSummaryBenchData& SummaryBenchData() {
  static TSummaryBenchData* data = [] {
    auto* r = new TSummaryBenchData;
    r->path = vt::dbtest::CreateDemoDatabase("summary-refill-bench");
    vt::RegisterConditionConstructor();
    vt::InstallLayersManagerDataAccess();
    vt::TProjectConfig config;
    config.Database = vt::dbtest::SettingsFor(r->path);
    config.UserLogin = "ivanov";
    r->project = vt::OpenDatabaseProject(config);
    r->manager = vt::GetLayersManager(r->project);
    r->manager->UseManager();
    // The form fed by source А alone, without its parameter mapping; the
    // source's own rows replaced by 100,000 rows over 100 codes and 5 years.
    SummaryBenchExec(*r->manager, "DELETE FROM LayerData WHERE ID IN (8670074, 8670075)");
    SummaryBenchExec(*r->manager, "UPDATE LayerData SET StrField07 = NULL WHERE ID = 8670073");
    SummaryBenchExec(*r->manager, "DELETE FROM LayerData WHERE LayerRef IN (8670047, 8670040)");
    // 100 x 100 x 10 numbers from one small recursive set (the recursion
    // of a set is limited).
    SummaryBenchExec(*r->manager,
                     "INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, FloatField00, FloatField01) "
                     "WITH RECURSIVE d AS (SELECT 0 AS n FROM RDB$DATABASE UNION ALL SELECT n + 1 FROM d WHERE n < 99) "
                     "SELECT 20000000 + k, 8670047, LPAD(MOD(k, 100), 4, '0'), 2024 + MOD(k / 100, 5), k, k + 1 FROM "
                     "(SELECT a.n + 100 * b.n + 10000 * c.n AS k FROM d a CROSS JOIN d b CROSS JOIN d c WHERE c.n < "
                     "10) t");
    // A new manager over the changed descriptions.
    r->manager = nullptr;
    for (int guard = 0; guard < 10; ++guard) {
      vt::Ptr<vt::TLayersManager> m = vt::FindLayersManager();
      if (!m) break;
      m->FreeManager();
    }
    vt::FreeGlobalVars();
    r->project = vt::OpenDatabaseProject(config);
    r->manager = vt::GetLayersManager(r->project);
    r->manager->UseManager();
    return r;
  }();
  return *data;
}

struct TSummaryBenchSink : vt::TQueryManager::TRowSink {
  int rows = 0;
  void Columns(const std::vector<vt::TDbColumn>&) override {}
  void Row(const std::vector<vt::Variant>&) override { ++rows; }
};

double PlainSummaryMs(TSummaryBenchData& d, int& groups) {
  auto t0 = std::chrono::steady_clock::now();
  TSummaryBenchSink sink;
  auto qm = d.manager->GetQueryManager();
  qm->ResetParams();
  qm->ProcessQuery(
      "SELECT StrField00, IntField00, SUM(FloatField00), SUM(FloatField01) FROM LayerData WHERE LayerRef = 8670047 "
      "GROUP BY StrField00, IntField00",
      sink);
  groups = sink.rows;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SummaryFullRefill(benchmark::State& state) {
  TSummaryBenchData& d = SummaryBenchData();
  vt::Ptr<vt::ILayer> form = vt::OpenWhere(*d.manager, "Демо.Свод", {}, {}, nullptr, vt::TOpenRows::Stored);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    vt::Ptr<vt::IParamValues> bag = vt::NewParams({{"Слой", vt::Variant(vt::Ptr<vt::IInterface>(form))}});
    vt::CreateController(vt::kSummaryUpdateName)->Perform(bag.get());
    benchmark::DoNotOptimize(form->GetData()->RecordCount());
  }
  const double ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  int groups = 0;
  double plain = 0;
  for (int i = 0; i < 3; ++i) plain += PlainSummaryMs(d, groups) / 3;
  if (form->GetData()->RecordCount() != groups || groups != 500) state.SkipWithError("the form has other rows");
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kSourceRows);
}
BENCHMARK(BM_SummaryFullRefill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TSummaryBenchData& d = SummaryBenchData();
  d.manager = nullptr;
  vt::FreeGlobalVars();
  d.project = nullptr;
  std::filesystem::remove(d.path);
  return 0;
}
