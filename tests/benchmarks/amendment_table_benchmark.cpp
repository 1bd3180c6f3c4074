// Laying the data of 50 money-change operations of 2,000 rows each into an
// amendments table of 100,000 rows and recomputing the running sums, as
// "РеестрПоправок.ТаблицаПоправок.ПрименитьПоправки" does, beside a plain
// loop over vectors doing the same sums in the same run (counter x_plain).
// The table is the demo's "Демо.Расходы" prepared by the registered
// preparation for one request with the 50 operations (written into the
// register of a demo database); the rows of the table and of the
// operations' data are put in memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/amendments/TruncTable.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/MoneyRounding.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace {

// Measures how long the registered controller takes to lay fifty operations into a prepared table,
// against the same sums over vectors. The fixture writes an amendment, a request and its
// operations into a demo database, opens them as layers, fills the table, runs the preparation and
// then adds the operations' rows in memory. Layer rows and vector rows are written in the same
// loops, which keeps the two sides equal. Before each measured pass the operation columns are
// emptied, and after the last one the row count and the first operation's column are checked. The
// fixture is built once and shared with the teardown in main.
constexpr int kTableRows = 100000;
constexpr int kOperations = 50;
constexpr int kOperationRows = 2000;
constexpr long long kAmendment = 8669500;
constexpr long long kRequest = 8669501;
constexpr long long kFirstOperation = 8669510;

// Answers a request for the header layer by putting the amendment it was built with into the
// parameters. The fixture connects it to the requests layer by name, before the table is prepared.
class TTableBenchCaption : public vt::TBaseObject, public virtual vt::IController {
 public:
  explicit TTableBenchCaption(vt::Ptr<vt::ILayer> amendment) : amendment_(std::move(amendment)) {}
  void Perform(vt::IParamValues* params) override {
    params->Set_Value("Заголовок", vt::Variant(vt::Ptr<vt::IInterface>(amendment_)));
  }

 private:
  vt::Ptr<vt::ILayer> amendment_;
};

struct TTableBenchData {
  std::string path;
  vt::Ptr<vt::IProject> project;
  vt::Ptr<vt::TLayersManager> manager;
  vt::Ptr<vt::ILayer> amendment, requests, bindings, table;
  // The table's columns of operation data, in operation order, so front() belongs to
  // kFirstOperation. They are plain pointers taken from the table's dataset and are meant for use
  // while the table is held.
  std::vector<vt::TField*> opd;
  // The same rows as vectors: the table's keys and sums, per operation its
  // rows' keys and changes.
  std::vector<std::int64_t> section, article;
  std::vector<double> sum;
  std::vector<std::vector<std::int64_t>> opSection, opArticle;
  std::vector<std::vector<double>> opValue;
};

// Parameters are reset first because the query manager is reached through the shared layers
// manager and may have served another statement before.
void TableBenchExec(vt::TLayersManager& m, const std::string& sql) {
  auto qm = m.GetQueryManager();
  qm->ResetParams();
  qm->ProcessQuery(false, sql);
}

// A null field opens the layer with an empty context, and value is then ignored; otherwise the
// context holds that one name and value.
vt::Ptr<vt::ILayer> TableBenchOpen(vt::TLayersManager& m, const char* alias, const char* field, long long value) {
  vt::Ptr<vt::ILayer> layer;
  m.CreateLayer(vt::Variant(alias), 0, layer);
  vt::Ptr<vt::IVariables> context = vt::CoVariables::Create();
  if (field) context->SetValue(field, vt::Variant(value));
  layer->Open(context, false);
  return layer;
}

// Must run before the preparation, which receives the filled table. Row k of the layer and element
// k of the vectors describe the same row, and of the sums only the first gets a value here.
void TableBenchFillTable(TTableBenchData& d) {
  vt::TStaticSet& t = *d.table->GetData();
  vt::TRelation& rel = t.Relation();
  vt::TSector &sec = rel.SectorByName("Раздел"), &art = rel.SectorByName("Статья"), &s0 = rel.SectorByName("Сумма"),
              &id = rel.SectorByName("ID");
  t.BeginUpdate();
  for (int k = 0; k < kTableRows; ++k) {
    vt::TRecordBuffer b = t.AppendBuffer(vt::usUnmodified);
    sec.SetBufInteger(b, k / 100);
    art.SetBufInteger(b, k % 100);
    s0.SetBufFloat(b, k);
    id.SetBufInteger(b, 10000000 + k);
    d.section.push_back(k / 100);
    d.article.push_back(k % 100);
    d.sum.push_back(k);
  }
  t.EndUpdate();
}

// Each operation changes 2,000 rows spread over the table.
void TableBenchFillOperations(TTableBenchData& d) {
  vt::Ptr<vt::ILayer> ops = d.requests->GetDetail("Операции");
  vt::TStaticSet& o = *ops->GetData();
  d.opSection.resize(kOperations);
  d.opArticle.resize(kOperations);
  d.opValue.resize(kOperations);
  for (int j = 0; j < kOperations; ++j) {
    // The operation is located before its detail is asked for, so that the rows appended below go
    // to that operation. A missing one stops the run instead of letting rows land elsewhere.
    if (!o.Locate("ИД", vt::Variant(kFirstOperation + j))) throw std::runtime_error("operation not found");
    vt::Ptr<vt::ILayer> data = ops->GetDetail("ОписаниеОперации");
    vt::TStaticSet& od = *data->GetData();
    vt::TRelation& rel = od.Relation();
    vt::TSector &sec = rel.SectorByName("Раздел"), &art = rel.SectorByName("Статья"), &s0 = rel.SectorByName("Сумма");
    od.BeginUpdate();
    for (int i = 0; i < kOperationRows; ++i) {
      // For one operation i * 50 runs from 0 to 99950, giving 2,000 different rows. Since 1999
      // leaves 49 when divided by 50, each of the fifty operations starts at a different
      // remainder, so they never share a row and together touch every table row once. For j = 1
      // and i = 1990 the sum 101499 wraps to 1499, that is section 14, article 99.
      const int k = (j * 1999 + i * 50) % kTableRows;
      // Changes cycle from 0.25 to 6.25 and are never zero, so a laid row is distinguishable from
      // an untouched one.
      const double v = (i % 7) + 0.25;
      vt::TRecordBuffer b = od.AppendBuffer(vt::usUnmodified);
      sec.SetBufInteger(b, k / 100);
      art.SetBufInteger(b, k % 100);
      s0.SetBufFloat(b, v);
      d.opSection[j].push_back(k / 100);
      d.opArticle[j].push_back(k % 100);
      d.opValue[j].push_back(v);
    }
    od.EndUpdate();
  }
}

TTableBenchData& TableBenchData() {
  static TTableBenchData* data = [] {
    auto* r = new TTableBenchData;
    r->path = vt::dbtest::CreateDemoDatabase("amendment-table-bench");
    vt::RegisterConditionConstructor();
    vt::InstallLayersManagerDataAccess();
    vt::TProjectConfig config;
    config.Database = vt::dbtest::SettingsFor(r->path);
    config.UserLogin = "ivanov";
    r->project = vt::OpenDatabaseProject(config);
    r->manager = vt::GetLayersManager(r->project);
    r->manager->UseManager();
    vt::TLayersManager& m = *r->manager;
    const std::string a = std::to_string(kAmendment), q = std::to_string(kRequest);
    // The three levels are linked by identifiers: the request stores the amendment's number in
    // IntField01, and each operation stores the request's number there. NaturalKey repeats the
    // row's own identifier as text.
    TableBenchExec(m, "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, "
                      "StrField01, NaturalKey) values (" + a + ", 8664100, " + a + ", 8669001, 9, 'Замер', 9, 'Замер', '" +
                          a + "')");
    TableBenchExec(m, "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, IntField03, "
                      "IntField05, StrField01, NaturalKey) values (" + q + ", 8664200, " + q + ", " + a +
                          ", 1, 'Замер', 1, 1, 'Замер', '" + q + "')");
    // The operations get consecutive identifiers from kFirstOperation, and IntField04 numbers them
    // from 1 to 50. The filling of their data and the column lookup below rely on the same
    // identifiers.
    for (int j = 0; j < kOperations; ++j) {
      const std::string o = std::to_string(kFirstOperation + j);
      TableBenchExec(m, "insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03, "
                        "IntField04, StrField00, StrField01, StrField02, NaturalKey) values (" + o + ", 8664300, " + o +
                            ", " + q + ", 2, 0, " + std::to_string(j + 1) + ", 'Изменение', 'Демо.Расходы', "
                            "'Демо.Расходы', '" + o + "')");
    }
    r->amendment = TableBenchOpen(m, "РеестрПоправок.ПоправкиКЗакону.Поправки", "$Layer.ИД", kAmendment);
    r->requests = TableBenchOpen(m, "РеестрПоправок.ПоправкиКЗакону.Заявки", "$Layer.Поправка_ИД", kAmendment);
    // Connected before the preparation runs, so the header layer can already be supplied when the
    // requests layer is asked for it.
    r->requests->ConnectController("ПолучитьСлойЗаголовка",
                                   vt::Ptr<vt::IController>(vt::Make<TTableBenchCaption>(r->amendment)));
    r->bindings = TableBenchOpen(m, "Платформа.Поправки.Операции.ПривязкаКСлоям", nullptr, 0);
    m.CreateLayer(vt::Variant("Демо.Расходы"), 0, r->table);
    r->table->OpenEmpty();
    TableBenchFillTable(*r);
    // One sum is named as shown, while the full list names three. The benchmark later passes the
    // same shown sum, and the looked-up columns are built from its name.
    vt::Ptr<vt::IParamValues> bag =
        vt::NewParams({{vt::kTruncRequestsParam, vt::Variant(vt::Ptr<vt::IInterface>(r->requests))},
                       {vt::kTruncTableParam, vt::Variant(vt::Ptr<vt::IInterface>(r->table))},
                       {vt::kTruncShownSumsParam, vt::Variant(std::string("Сумма"))},
                       {vt::kTruncAllSumsParam, vt::Variant(std::string("Сумма,Сумма1,Сумма2"))}});
    vt::CreateController(vt::kPrepareTruncTableName)->Perform(bag.get());
    TableBenchFillOperations(*r);
    // The columns are looked up after the preparation has run on the table; their names join the
    // sum and the operation's identifier, for example Сумма_opd_8669510 for the first.
    for (int j = 0; j < kOperations; ++j)
      r->opd.push_back(r->table->GetData()->FieldByName("Сумма_opd_" + std::to_string(kFirstOperation + j)));
    return r;
  }();
  return *data;
}

// The operation data columns emptied before the next laying in.
void TableBenchClear(TTableBenchData& d) {
  vt::TStaticSet& t = *d.table->GetData();
  vt::TRelation& rel = t.Relation();
  // Clears fifty cells in each of 100,000 rows, five million in all, which is why the caller keeps
  // it out of the measured time. Emptying them also means that the values counted after the loop
  // come from the last pass.
  for (int i = 0; i < rel.RecordCount(); ++i)
    for (vt::TField* f : d.opd) f->Sector()->BufClear(rel.Buffer(i));
}

struct TTableBenchKey {
  std::int64_t a, b;
  bool operator==(const TTableBenchKey&) const = default;
};
struct TTableBenchHash {
  // Articles stay below 100, far under the multiplier, so different keys give different numbers
  // before hashing.
  std::size_t operator()(const TTableBenchKey& k) const noexcept { return std::hash<std::int64_t>()(k.a * 1000003 + k.b); }
};

// The same over vectors: the changes of every operation summed into its
// column by the keys, then the running sums row by row, rounded.
double PlainTableMs(TTableBenchData& d) {
  auto t0 = std::chrono::steady_clock::now();
  std::unordered_map<TTableBenchKey, int, TTableBenchHash> index;
  index.reserve(d.section.size());
  for (std::size_t i = 0; i < d.section.size(); ++i) index.emplace(TTableBenchKey{d.section[i], d.article[i]}, i);
  // A dense column per operation, zero where it changes nothing, so the running pass can add
  // without testing for a missing value.
  std::vector<std::vector<double>> opd(kOperations, std::vector<double>(d.section.size(), 0.0));
  for (int j = 0; j < kOperations; ++j)
    for (std::size_t r = 0; r < d.opSection[j].size(); ++r) {
      auto it = index.find({d.opSection[j][r], d.opArticle[j][r]});
      // Adding instead of assigning would sum several changes of one key; a key absent from the
      // table is skipped.
      if (it != index.end()) opd[j][it->second] += d.opValue[j][r];
    }
  std::vector<std::vector<double>> running(kOperations, std::vector<double>(d.section.size()));
  for (std::size_t i = 0; i < d.section.size(); ++i) {
    double previous = d.sum[i];
    // Each operation starts from the rounded result of the one before, so the order of j matters.
    // Row 1499 is changed by operation 1 alone: it enters that step with 1499 and passes 1499 +
    // 2.25 = 1501.25 to the rounding, and later operations add zero.
    for (int j = 0; j < kOperations; ++j) previous = running[j][i] = vt::RoundSumma(previous + opd[j][i]);
  }
  benchmark::DoNotOptimize(running.data());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ApplyOperationsInTruncTable(benchmark::State& state) {
  TTableBenchData& d = TableBenchData();
  // The controller and its bag are made once, outside the loop, so that the passes measure Perform
  // alone.
  vt::Ptr<vt::IController> apply = vt::CreateController(vt::kApplyOperationsInTruncTableName);
  vt::Ptr<vt::IParamValues> bag =
      vt::NewParams({{vt::kTruncRequestsParam, vt::Variant(vt::Ptr<vt::IInterface>(d.requests))},
                     {vt::kTruncTableParam, vt::Variant(vt::Ptr<vt::IInterface>(d.table))},
                     {vt::kTruncBindingsParam, vt::Variant(vt::Ptr<vt::IInterface>(d.bindings))},
                     {vt::kTruncShownSumsParam, vt::Variant(std::string("Сумма"))},
                     {vt::kTruncHiddenFieldsParam, vt::Variant(std::string())}});
  double ours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TableBenchClear(d);
    state.ResumeTiming();
    // A separate clock surrounds Perform because the ratio needs a time of its own, free of the
    // clearing and of the cost of pausing the benchmark's timer.
    auto t0 = std::chrono::steady_clock::now();
    apply->Perform(bag.get());
    ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(d.table->GetData()->RecordCount());
  }
  ours /= static_cast<double>(state.iterations());
  vt::TStaticSet& t = *d.table->GetData();
  if (t.RecordCount() != kTableRows) state.SkipWithError("rows were added");
  int laid = 0;
  // Counts the filled cells in the first operation's column. Its 2,000 keys are all different and
  // present in the table, so any other count means the rows were not laid as expected.
  for (int i = 0; i < t.Relation().RecordCount(); ++i) laid += d.opd.front()->Sector()->BufIsNull(t.Relation().Buffer(i)) ? 0 : 1;
  if (laid != kOperationRows) state.SkipWithError("the operation's rows were not laid in");
  double plain = 0;
  for (int i = 0; i < 3; ++i) plain += PlainTableMs(d) / 3;
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  // One pass counts as 100,000 items, the changes of all the operations, not the table's rows.
  state.SetItemsProcessed(state.iterations() * kOperations * kOperationRows);
}
// The iteration count is fixed at three, so the library does not repeat the costly clearing while
// searching for a suitable number.
BENCHMARK(BM_ApplyOperationsInTruncTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TTableBenchData& d = TableBenchData();
  // The layers are released before the manager, then the global variables and the project; the
  // database file is deleted after the fixture no longer refers to any of them.
  d.table = nullptr;
  d.bindings = nullptr;
  d.requests = nullptr;
  d.amendment = nullptr;
  d.manager = nullptr;
  vt::FreeGlobalVars();
  d.project = nullptr;
  std::filesystem::remove(d.path);
  return 0;
}
