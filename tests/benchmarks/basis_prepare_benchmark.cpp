// Preparing a basis of the amendment balancing table of 100,000 rows in
// memory: the basis regrouped by its keys, the data of 20 other requests
// (10 before the current one, 10 after it, 5,000 rows each) grouped into
// its UpdBefore and UpdAfter columns and the End columns recomputed, with
// the option strings of the preparation. As the register answers the
// requests before and after the current one each as one layer, their rows
// come in two datasets; beside the same sums by a plain
// hash aggregation over vectors in the same run (counter x_plain).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/amendments/TruncBalance.h"
#include "platform/dataset/StaticSet.h"

namespace {

constexpr int kBasisRows = 100000;
constexpr int kRequests = 20;
constexpr int kRequestRows = 5000;
constexpr const char* kKeys = "Раздел=Раздел,Статья=Статья";
constexpr const char* kSums = "Сумма=Сумма";

struct TRequestRows {
  std::vector<std::int64_t> k1, k2;
  std::vector<double> sum;
};

struct TBenchBasis {
  std::vector<std::int64_t> k1, k2;
  std::vector<double> sum;
  vt::Ptr<vt::TStaticSet> set;
  std::vector<TRequestRows> requests;
  vt::Ptr<vt::TStaticSet> before, after;  // the rows of requests 0-9 and 10-19
};

vt::Ptr<vt::TStaticSet> NewSet(const std::vector<std::string>& sums) {
  auto set = vt::Make<vt::TStaticSet>();
  set->AddFieldDef("Раздел", vt::TFieldType::ftInteger);
  set->AddFieldDef("Статья", vt::TFieldType::ftInteger);
  for (const std::string& s : sums) set->AddFieldDef(s, vt::TFieldType::ftFloat);
  set->Open();
  return set;
}

void Fill(vt::TStaticSet& set, const std::vector<std::int64_t>& k1, const std::vector<std::int64_t>& k2,
          const std::vector<double>& sum) {
  vt::TRelation& rel = set.Relation();
  vt::TSector &s1 = rel.SectorByName("Раздел"), &s2 = rel.SectorByName("Статья"), &ss = rel.SectorByName("Сумма");
  set.BeginUpdate();
  for (std::size_t i = 0; i < k1.size(); ++i) {
    vt::TRecordBuffer buf = set.AppendBuffer(vt::usUnmodified);
    s1.SetBufInteger(buf, k1[i]);
    s2.SetBufInteger(buf, k2[i]);
    ss.SetBufFloat(buf, sum[i]);
  }
  set.EndUpdate();
}

const TBenchBasis& Basis() {
  static TBenchBasis b = [] {
    TBenchBasis r;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0, 1000);
    for (int i = 0; i < kBasisRows; ++i) {
      r.k1.push_back(i / 100);
      r.k2.push_back(i % 100);
      r.sum.push_back(value(rng));
    }
    r.set = NewSet({"Сумма"});
    Fill(*r.set, r.k1, r.k2, r.sum);
    std::uniform_int_distribution<int> row(0, kBasisRows - 1);
    for (int q = 0; q < kRequests; ++q) {
      TRequestRows req;
      for (int i = 0; i < kRequestRows; ++i) {
        const int at = row(rng);
        req.k1.push_back(at / 100);
        req.k2.push_back(at % 100);
        req.sum.push_back(value(rng) - 500);
      }
      r.requests.push_back(std::move(req));
    }
    r.before = NewSet({"Сумма"});
    r.after = NewSet({"Сумма"});
    for (int q = 0; q < kRequests; ++q) {
      const TRequestRows& req = r.requests[static_cast<std::size_t>(q)];
      Fill(q < kRequests / 2 ? *r.before : *r.after, req.k1, req.k2, req.sum);
    }
    return r;
  }();
  return b;
}

const std::vector<std::string> kFamily = {"Сумма",         "СуммаUpdBefore", "СуммаEndBefore", "СуммаUpd",
                                          "СуммаEnd",      "СуммаUpdAfter",  "СуммаEndAfter"};

struct PairHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const noexcept {
    return std::hash<std::int64_t>()(k.first * 1000003 + k.second);
  }
};

double PlainPreparationMs(const TBenchBasis& b) {
  auto t0 = std::chrono::steady_clock::now();
  struct Row {
    double sum = 0, before = 0, after = 0, endBefore = 0, end = 0, endAfter = 0;
    int count = 0;
  };
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, Row, PairHash> rows;
  rows.reserve(kBasisRows);
  for (std::size_t i = 0; i < b.k1.size(); ++i) {
    Row& r = rows[{b.k1[i], b.k2[i]}];
    r.sum += b.sum[i];
    r.count = 1;
  }
  for (int q = 0; q < kRequests; ++q) {
    const TRequestRows& req = b.requests[static_cast<std::size_t>(q)];
    for (std::size_t i = 0; i < req.k1.size(); ++i) {
      Row& r = rows[{req.k1[i], req.k2[i]}];
      (q < kRequests / 2 ? r.before : r.after) += req.sum[i];
      ++r.count;
    }
  }
  for (auto& [key, r] : rows) {
    r.endBefore = r.sum + r.before;
    r.end = r.endBefore;
    r.endAfter = r.end + r.after;
  }
  benchmark::DoNotOptimize(rows.size());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PrepareBasisGroupings(benchmark::State& state) {
  const TBenchBasis& b = Basis();
  std::vector<std::string> withCount = kFamily;
  withCount.push_back("Count");
  const std::string regroup = "insert=true;keys=" + vt::ParsingKeys(kKeys) + ";" + vt::ParsingSums(kSums);
  const std::string before = vt::ActionGroupOptions(kKeys, "", kSums, "UpdBefore");
  const std::string after = vt::ActionGroupOptions(kKeys, "", kSums, "UpdAfter");
  const std::string ends = "insert=false;default=false;keys=" + vt::GetGroupMapping(kKeys, kSums, false);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The basis regrouped by its keys into its table with the family.
    vt::Ptr<vt::TStaticSet> basis = NewSet(withCount);
    basis->GroupData(b.set.get(), regroup + ";Count=Sum(1)");
    basis->GroupData(b.before.get(), before);
    basis->GroupData(b.after.get(), after);
    // The End columns recomputed from a copy of the basis.
    auto copy = vt::Make<vt::TStaticSet>();
    copy->AssignFields(*basis);
    copy->Open();
    copy->PumpData(*basis, vt::usUnmodified);
    basis->GroupData(copy.get(), ends);
    benchmark::DoNotOptimize(basis->RecordCount());
  }
  const double ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
  double plain = 0;
  for (int i = 0; i < 3; ++i) plain += PlainPreparationMs(b) / 3;
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * (kBasisRows + kRequests * kRequestRows));
}
BENCHMARK(BM_PrepareBasisGroupings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
