// Laying 20,000 modified copies of an operation onto a layer of 100,000
// rows by its keys, as "Платформа.Поправки.ПрименитьИзменение" does once it
// has read them (the options text of the kind, the dataset's grouping),
// beside a plain hash join over vectors doing the same work in the same run
// (counter x_plain). Both are layers of the demo's "Демо.Расходы" made by
// the layers manager over a demo database; their rows are put in memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace {

// Builds one demo database with two layers of the same kind, a target and a set of copies, and
// mirrors their rows in plain vectors. The fixture is created once, on the first call of its
// accessor, and is shared by the benchmark and by the teardown in main. The benchmark lays the
// copies onto the target through the controller, then runs the hash join over the vectors and
// reports the ratio of the two times. Both sides must hold the same keys and values, so a change
// to the layer filling has to be repeated in the vector filling.
constexpr int kBaseRows = 100000;
constexpr int kCopies = 20000;
constexpr int kLayerRef = 8990000;
constexpr long long kOperation = 8661101;

// The controller's laying step, reached from here.
class TAmendmentBenchApply : public vt::TApplyModifiedByKeysController {
 public:
  // InnerPerform is reached through derivation, so the laying runs on two layers already in
  // memory. The bag carries the operation number that the copies also hold in UpdateGroupIndex.
  void Lay(vt::ILayer& target, vt::ILayer& modification) {
    vt::Ptr<vt::IParamValues> bag = vt::NewParams({{vt::kModOperationParam, vt::Variant(kOperation)}});
    InnerPerform(bag.get(), target, modification);
  }
};

struct TAmendmentBenchData {
  std::string path;
  vt::Ptr<vt::IProject> project;
  vt::Ptr<vt::TLayersManager> manager;
  vt::Ptr<vt::ILayer> target, copies;
  // The same rows as vectors.
  std::vector<std::int64_t> section, article, id;
  std::vector<double> s0, s1, s2;
  std::vector<int> status;
  std::vector<std::int64_t> group;
  std::vector<std::int64_t> cSection, cArticle, cId;
  std::vector<double> c0, c1, c2;
};

// A zero status produces base rows, leaving UpdateStatus and UpdateGroupIndex unset; a nonzero one
// produces copies with both set, a key step of five and a first sum raised by 0.5.
void FillAmendmentBenchLayer(vt::ILayer& layer, int rows, int first, int status) {
  vt::TStaticSet& d = *layer.GetData();
  vt::TRelation& rel = d.Relation();
  vt::TSector &sec = rel.SectorByName("Раздел"), &art = rel.SectorByName("Статья"), &s0 = rel.SectorByName("Сумма"),
              &s1 = rel.SectorByName("Сумма1"), &s2 = rel.SectorByName("Сумма2"), &id = rel.SectorByName("ID"),
              &ref = rel.SectorByName("LayerRef"), &st = rel.SectorByName("UpdateStatus"),
              &grp = rel.SectorByName("UpdateGroupIndex");
  d.BeginUpdate();
  for (int i = 0; i < rows; ++i) {
    // Copy 123 gets k = 615, hence section 6, article 15 and first sum 615.5, which meets base row
    // 615. The last copy gives 99995, so every copy has a base row to land on.
    const int k = first + i * (status ? 5 : 1);  // copies: every fifth base row
    vt::TRecordBuffer b = d.AppendBuffer(vt::usUnmodified);
    sec.SetBufInteger(b, k / 100);
    art.SetBufInteger(b, k % 100);
    s0.SetBufFloat(b, k + (status ? 0.5 : 0));
    s1.SetBufFloat(b, k + 1);
    s2.SetBufFloat(b, k + 2);
    // Base rows take identifiers from 10000000 and copies from 20000000, so the two ranges do not
    // meet and an overwritten identifier is recognisable.
    id.SetBufInteger(b, (status ? 20000000 : 10000000) + i);
    ref.SetBufInteger(b, kLayerRef);
    if (status) {
      st.SetBufInteger(b, status);
      grp.SetBufInteger(b, kOperation);
    }
  }
  d.EndUpdate();
}

TAmendmentBenchData& AmendmentBenchData() {
  static TAmendmentBenchData* data = [] {
    auto* r = new TAmendmentBenchData;
    r->path = vt::dbtest::CreateDemoDatabase("amendment-bench");
    vt::RegisterConditionConstructor();
    vt::InstallLayersManagerDataAccess();
    vt::TProjectConfig config;
    config.Database = vt::dbtest::SettingsFor(r->path);
    config.UserLogin = "ivanov";
    r->project = vt::OpenDatabaseProject(config);
    r->manager = vt::GetLayersManager(r->project);
    r->manager->UseManager();
    // Iterating over the addresses lets CreateLayer assign the fixture's own pointers.
    for (vt::Ptr<vt::ILayer>* layer : {&r->target, &r->copies}) {
      r->manager->CreateLayer(vt::Variant("Демо.Расходы"), 0, *layer);
      (*layer)->OpenEmpty();
    }
    FillAmendmentBenchLayer(*r->target, kBaseRows, 0, 0);
    FillAmendmentBenchLayer(*r->copies, kCopies, 0, 1);
    for (int i = 0; i < kBaseRows; ++i) {
      r->section.push_back(i / 100);
      r->article.push_back(i % 100);
      r->s0.push_back(i);
      r->s1.push_back(i + 1);
      r->s2.push_back(i + 2);
      r->id.push_back(10000000 + i);
    }
    r->status.assign(kBaseRows, 0);
    r->group.assign(kBaseRows, 0);
    for (int i = 0; i < kCopies; ++i) {
      const int k = i * 5;
      r->cSection.push_back(k / 100);
      r->cArticle.push_back(k % 100);
      r->c0.push_back(k + 0.5);
      r->c1.push_back(k + 1);
      r->c2.push_back(k + 2);
      r->cId.push_back(20000000 + i);
    }
    return r;
  }();
  return *data;
}

struct TAmendmentBenchKey {
  std::int64_t a, b, ref;
  bool operator==(const TAmendmentBenchKey&) const = default;
};
struct TAmendmentBenchHash {
  std::size_t operator()(const TAmendmentBenchKey& k) const noexcept {
    // With sections below 1000 and articles below 100 the product stays near 1e15, well inside 64
    // bits, and different keys give different numbers before std::hash.
    return std::hash<std::int64_t>()((k.a * 1000003 + k.b) * 1000003 + k.ref);
  }
};

// The same laying over vectors: an index of the target's keys, then every
// copy looked up and its values written.
double PlainAmendmentMs(TAmendmentBenchData& d) {
  auto t0 = std::chrono::steady_clock::now();
  std::unordered_map<TAmendmentBenchKey, int, TAmendmentBenchHash> index;
  index.reserve(d.section.size());
  // Building the index is part of the measured time. Section and article together identify a row,
  // so emplace meets no duplicate and each key maps to its row number.
  for (std::size_t i = 0; i < d.section.size(); ++i) index.emplace(TAmendmentBenchKey{d.section[i], d.article[i], kLayerRef}, i);
  for (std::size_t j = 0; j < d.cSection.size(); ++j) {
    auto it = index.find({d.cSection[j], d.cArticle[j], kLayerRef});
    if (it == index.end()) continue;
    const int i = it->second;
    d.s0[i] = d.c0[j];
    d.s1[i] = d.c1[j];
    d.s2[i] = d.c2[j];
    d.status[i] = 1;
    d.group[i] = kOperation;
    d.id[i] = d.cId[j];
  }
  benchmark::DoNotOptimize(d.s0.data());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ApplyModifiedByKeys(benchmark::State& state) {
  TAmendmentBenchData& d = AmendmentBenchData();
  TAmendmentBenchApply apply;
  // The fixture is already built here, so its cost stays out of the average. Later iterations lay
  // the same copies over rows that already carry them.
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    apply.Lay(*d.target, *d.copies);
    benchmark::DoNotOptimize(d.target->GetData()->RecordCount());
  }
  const double ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  // Every copy has a matching base row, so a changed row count means the keys did not match and
  // the ratio would compare different work.
  if (d.target->GetData()->RecordCount() != kBaseRows) state.SkipWithError("rows were added");
  double plain = 0;
  // The mean of three runs; each run writes the same values again, so repeating it does not change
  // the work.
  for (int i = 0; i < 3; ++i) plain += PlainAmendmentMs(d) / 3;
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_ApplyModifiedByKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TAmendmentBenchData& d = AmendmentBenchData();
  // The layers go first, then the manager, the global variables and the project; the database file
  // is removed last, once the fixture has dropped its references to what was opened over it.
  d.target = nullptr;
  d.copies = nullptr;
  d.manager = nullptr;
  vt::FreeGlobalVars();
  d.project = nullptr;
  std::filesystem::remove(d.path);
  return 0;
}
