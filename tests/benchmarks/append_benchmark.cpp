// Appending new rows to a layer through the layers manager (each new record
// takes its identifier, then the layer is saved) beside the plain way of
// writing the same rows: one draw of the generator for all of them and a
// prepared insert per row in one transaction. The database writes
// synchronously (forced writes on), as a user's database does, so that a
// draw of the generator per row would show: the case "DrawingEachIdentifier" appends
// 500 rows drawing every identifier on its own, the way new records took
// them before identifiers came in blocks. Every case reports wall time and
// x_plain, its time over the plain way's in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/FirebirdEnv.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

constexpr int kLayer = 7000;

void execute(TQueryManager& qm, const std::string& sql) {
  qm.ResetParams();
  qm.ProcessQuery(false, sql);
}

struct TBench {
  Ptr<TDatabase> db;
  Ptr<TLayersManager> manager;

  TBench() {
    const TDbSettings settings = dbtest::SettingsFor(dbtest::CopyTemplateDatabase("append-benchmark"));
    SetFirebirdForcedWrites(settings, true);
    db = Make<TDatabase>(settings);
    db->Open();
    auto qm = Make<TQueryManager>(db);
    execute(*qm, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7000, 'Строки', 1, 'LayerData', "
                 "'Бенч.Строки')");
    execute(*qm, "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                 "FieldPosition) values (70001, 7000, 'Номер', 'Номер', 'IntField00', 1, 1, 1)");
    execute(*qm, "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                 "FieldSize, FieldPosition) values (70002, 7000, 'Примечание', 'Примечание', 'StrField00', 3, 2, 255, 2)");
    qm->Finalize();

    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    Ptr<IProject> p = NewProject();
    auto projectQm = Make<TQueryManager>(db);
    p->SetQueryManager(projectQm);
    p->SetGenerator(NewDatabaseGenerator(projectQm));
    manager = GetLayersManager(p);
    manager->UseManager();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void dropRows(TBench& b) { b.db->ExecuteImmediate("delete from LayerData where LayerRef = " + std::to_string(kLayer)); }

// The plain way: one draw reserving the identifiers, then a prepared insert
// per row, in one transaction.
double plainSeconds(TBench& b, int rows) {
  soci::session& s = b.db->Session();
  s.commit();
  const auto t0 = Clock::now();
  s.begin();
  long long last = 0;
  s << "select Gen_Id(G_Shared, " + std::to_string(rows) + ") from Single", soci::into(last);
  long long id = 0;
  int number = 0;
  std::string note;
  soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, StrField00) "
                                     "values (:i, 7000, :n, :s)",
                        soci::use(id), soci::use(number), soci::use(note));
  for (int k = 0; k < rows; ++k) {
    id = last - rows + 1 + k;
    number = k;
    note = "Строка " + std::to_string(k);
    st.execute(true);
  }
  s.commit();
  return secondsSince(t0);
}

// Appends and saves the rows through the layer; perRowDraw draws every
// identifier on its own first.
double layerSeconds(TBench& b, int rows, bool perRowDraw, benchmark::State& state) {
  const auto t0 = Clock::now();
  Ptr<ILayer> layer;
  b.manager->CreateLayer(Variant("Бенч.Строки"), 0, layer);
  layer->OpenEmpty();
  TStaticSet& d = *layer->GetData();
  Ptr<ILayerCustomizerEx> customizer = Query<ILayerCustomizerEx>(layer->GetCustomizer());
  for (int k = 0; k < rows; ++k) {
    d.Append();
    if (perRowDraw) {
      TField* id = d.FieldByName("ID");
      id->SetReadOnly(false);
      id->SetValue(Variant(static_cast<long long>(customizer->GetGenValue("G_Shared", 1))));
    }
    d.FieldByName("Номер")->SetAsInteger(k);
    d.FieldByName("Примечание")->SetAsString("Строка " + std::to_string(k));
    d.Post();
  }
  if (d.FieldByName("ID")->IsNull()) state.SkipWithError("a new record got no identifier");
  layer->Commit(false);
  return secondsSince(t0);
}

void runAppend(benchmark::State& state, bool perRowDraw) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  double ours = 0, plain = 0;
  for (auto _ : state) {
    try {
      const double o = layerSeconds(b, rows, perRowDraw, state);
      ours += o;
      state.SetIterationTime(o);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    dropRows(b);
    plain += plainSeconds(b, rows);
    dropRows(b);
  }
  const double n = static_cast<double>(state.iterations()) * rows;
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["per_row_us"] = n > 0 ? ours / n * 1e6 : 0;
  state.counters["plain_per_row_us"] = n > 0 ? plain / n * 1e6 : 0;
  state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}

void BM_AppendRowsThroughTheLayer(benchmark::State& state) { runAppend(state, false); }
BENCHMARK(BM_AppendRowsThroughTheLayer)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_AppendRowsDrawingEachIdentifier(benchmark::State& state) { runAppend(state, true); }
BENCHMARK(BM_AppendRowsDrawingEachIdentifier)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
