// Opening a layer of 30 columns (15 integers, 15 texts) through the layers
// manager, at 10,000 and 100,000 rows: the peak memory the open takes
// (growth of the process's resident high-water mark) against the bytes of
// the values the layer then holds (counter x_values: 8 bytes a number, the
// bytes of the texts; held_MB is what the layer's dataset counts as its
// own), and the time beside a plain SOCI select of the same rows into
// vectors (x_plain, same run). show_memory_benchmark.sh measures `show` of
// the same layer.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

constexpr int kColumns = 15;  // of each kind

std::string two(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// Layers 7300 (10,000 rows) and 7301 (100,000 rows) of LayerData.
struct TBench {
  Ptr<TDatabase> db;
  Ptr<TLayersManager> manager;

  TBench() {
    db = Make<TDatabase>(dbtest::SettingsFor(dbtest::CopyTemplateDatabase("open-benchmark")));
    db->Open();
    for (int l = 0; l < 2; ++l) {
      const std::string id = std::to_string(7300 + l);
      db->ExecuteImmediate("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + id +
                                  ", 'Ш', 1, 'LayerData', 'Бенч.Широкий" + std::to_string(l) + "')");
      int field = 0;
      for (int k = 0; k < kColumns; ++k)
        for (const char* kind : {"Int", "Str"}) {
          const std::string name = std::string(kind == std::string("Int") ? "Число" : "Текст") + two(k);
          const int position = field + 1;
          db->ExecuteImmediate("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, "
                                  "FieldType, FieldRole, FieldSize, FieldPosition) values (" +
                                      id + std::to_string(100 + field) + ", " + id + ", '" + name + "', '" + name +
                                      "', '" + kind + "Field" + two(k) + "', " +
                                      (kind == std::string("Int") ? "1" : "3") + ", 0, 255, " +
                                      std::to_string(position) + ")");
          field = position;
        }
      const int rows = l == 0 ? 10000 : 100000;
      std::string ints, strs, intValues, strValues;
      for (int k = 0; k < kColumns; ++k) {
        ints += ", IntField" + two(k);
        strs += ", StrField" + two(k);
        intValues += ", :i + " + std::to_string(k);
        strValues += ", 'Значение " + std::to_string(k) + " ' || :i";
      }
      db->ExecuteImmediate("execute block as declare i integer = 1; begin while (i <= " + std::to_string(rows) +
                                  ") do begin insert into LayerData (ID, LayerRef" + ints + strs + ") values (" +
                                  std::to_string((l + 1) * 1000000) + " + :i, " + id + intValues + strValues +
                                  "); i = i + 1; end end");
    }
    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    Ptr<IProject> p = NewProject();
    p->SetQueryManager(Make<TQueryManager>(db));
    manager = GetLayersManager(p);
    manager->UseManager();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) * 1024;
  return 0;
}

// Sets the high-water mark back to the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The plain way: the same columns of the same rows into vectors.
double plainSeconds(TBench& b, int layer) {
  soci::session& s = b.db->Session();
  std::string columns = "ID";
  for (int k = 0; k < kColumns; ++k) columns += ", IntField" + two(k) + ", StrField" + two(k);
  const auto t0 = Clock::now();
  std::vector<int> ints;
  std::vector<std::string> strs;
  soci::rowset<soci::row> rows =
      (s.prepare << "select " + columns + " from LayerData where LayerRef = :l", soci::use(layer));
  for (const soci::row& r : rows) {
    ints.push_back(r.get<int>(0));
    for (int k = 0; k < kColumns; ++k) {
      ints.push_back(r.get<int>(1 + 2 * k));
      strs.push_back(r.get<std::string>(2 + 2 * k));
    }
  }
  benchmark::DoNotOptimize(ints.data());
  benchmark::DoNotOptimize(strs.data());
  s.commit();
  return secondsSince(t0);
}

void BM_OpenLayer(benchmark::State& state) {
  auto& b = Bench();
  const int which = static_cast<int>(state.range(0));
  const int expected = which == 0 ? 10000 : 100000;
  double ours = 0, plain = 0, peak = 0, values = 0, held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const double before = statusBytes("VmRSS");
    resetPeak();
    Ptr<ILayer> layer;
    b.manager->CreateLayer(Variant("Бенч.Широкий" + std::to_string(which)), 0, layer);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    layer->Open(nullptr, false);
    ours += secondsSince(t0);
    state.PauseTiming();
    peak = std::max(peak, statusBytes("VmHWM") - before);
    TStaticSet& d = *layer->GetData();
    if (d.RecordCount() != expected) state.SkipWithError("wrong number of rows");
    values = 0;
    for (int i = 0; i < d.FieldCount(); ++i) {
      TField* f = d.Fields(i);
      if (f->DataType() != TFieldType::ftString) {
        values += 8.0 * d.RecordCount();
      } else {
        for (d.First(); !d.Eof(); d.Next()) values += static_cast<double>(f->AsString().size());
      }
    }
    held = static_cast<double>(d.MemoryUsage());
    layer = nullptr;
    plain += plainSeconds(b, 7300 + which);
    state.ResumeTiming();
  }
  state.counters["rows"] = expected;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["values_MB"] = values / 1e6;
  state.counters["held_MB"] = held / 1e6;
  state.counters["x_values"] = values > 0 ? peak / values : 0;
  state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_OpenLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
