// Distributing an amount over 100,000 rows of an in-memory dataset in equal
// and in proportional shares (TFieldSumDistributor, with its cent
// corrections), beside a plain loop over vectors computing the same shares
// and corrections in the same run (counter x_plain).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "lib/amendments/TruncBalanceDistribute.h"
#include "lib/layer/MoneyRounding.h"
#include "platform/dataset/StaticSet.h"

namespace {

// Sizes both the dataset and the plain vectors, so the two sides of x_plain distribute over the
// same number of rows.
constexpr int kRows = 100000;
// 0.0123456 a row: shares of 0.01 and 23,456 correcting cents.
constexpr double kEvenAmount = 1234.56;
// The weights run from 1 to 97 over a total of 4,899,685, so the first shares lie between 0.02 and
// 1.96.
constexpr double kProportionalAmount = 98765.43;

vt::Ptr<vt::TStaticSet> MakeRows(std::vector<double>& weights) {
  auto d = vt::Make<vt::TStaticSet>();
  d->AddFieldDef("Сумма", vt::TFieldType::ftFloat);
  d->AddFieldDef("ВесСумма", vt::TFieldType::ftFloat);
  d->Open();
  double total = 0;
  // Summed beforehand so that each weight is a fraction of the whole and the weights add up to
  // about 1.
  for (int i = 0; i < kRows; ++i) total += i % 97 + 1;
  weights.clear();
  d->BeginUpdate();
  for (int i = 0; i < kRows; ++i) {
    const double w = (i % 97 + 1) / total;
    weights.push_back(w);
    d->Append();
    d->FieldByName("Сумма")->SetValue(vt::Variant(1.0));
    d->FieldByName("ВесСумма")->SetValue(vt::Variant(w));
    d->Post();
  }
  d->EndUpdate();
  return d;
}

// The same work on vectors: shares, then the correcting steps.
double PlainEven(std::vector<double>& x, double amount) {
  const double share = vt::RoundSumma(amount / static_cast<double>(x.size()));
  double acc = 0;
  for (double& v : x) {
    v += share;
    // Rounded after each addition, so binary error does not build up over 100,000 rows and the
    // zero test below stays meaningful.
    acc = vt::RoundSumma(acc + share);
  }
  if (vt::SummaIsZero(acc - amount)) return acc;
  // Here acc is 1000.00 against 1234.56, so the first 23,456 rows gain a cent each; shares rounded
  // up would give a negative step.
  const double step = amount > acc ? 0.01 : -0.01;
  for (double& v : x) {
    v += step;
    acc = vt::RoundSumma(acc + step);
    if (vt::SummaIsZero(acc - amount)) break;
  }
  return acc;
}

// Needs a weight in w for each element of x, in the same order.
double PlainProportional(std::vector<double>& x, const std::vector<double>& w, double amount) {
  double acc = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double share = vt::RoundSumma(amount * w[i]);
    x[i] += share;
    acc = vt::RoundSumma(acc + share);
  }
  // The cap ends the loop when nothing can be corrected, as with all weights zero, where every row
  // is skipped.
  for (int pass = 0; pass < 32 && !vt::SummaIsZero(acc - amount); ++pass) {
    const double rest = amount - acc, sign = amount > acc ? 0.01 : -0.01;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (w[i] == 0.0) continue;
      const double part = vt::RoundSumma(rest * w[i]);
      // A rest too small to give a row even one cent by weight still moves it by a whole cent, so
      // the pass makes progress.
      const double step = part != 0.0 ? part : sign;
      x[i] += step;
      acc = vt::RoundSumma(acc + step);
      if (vt::SummaIsZero(acc - amount)) return acc;
    }
  }
  return acc;
}

template <class F>
double Ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EvenBalanceSum(benchmark::State& state) {
  std::vector<double> weights;
  vt::Ptr<vt::TStaticSet> d = MakeRows(weights);
  double ours = 0;
  for (auto _ : state) ours += Ms([&] { vt::TFieldSumDistributor::EvenBalanceSum(*d, "Сумма", kEvenAmount); });
  ours /= static_cast<double>(state.iterations());
  std::vector<double> x(kRows, 1.0);
  double plain = 0, acc = 0;
  // x keeps its sums between the three runs; the shares depend only on the amount and the row
  // count, so each run repeats the same work.
  for (int i = 0; i < 3; ++i) plain += Ms([&] { acc += PlainEven(x, kEvenAmount); }) / 3;
  benchmark::DoNotOptimize(acc);
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EvenBalanceSum)->Unit(benchmark::kMillisecond);

void BM_ProportionalBalanceSum(benchmark::State& state) {
  std::vector<double> weights;
  vt::Ptr<vt::TStaticSet> d = MakeRows(weights);
  d->SetIndexFieldNames("-ВесСумма");
  double ours = 0;
  for (auto _ : state)
    ours += Ms([&] { vt::TFieldSumDistributor::ProportionalBalanceSum(*d, "Сумма", "ВесСумма", kProportionalAmount); });
  ours /= static_cast<double>(state.iterations());
  std::vector<double> w = weights;
  // Leftover cents go to the rows visited first, so the vector takes the largest weights first, as
  // the dataset's index does.
  std::stable_sort(w.begin(), w.end(), [](double a, double b) { return a > b; });
  std::vector<double> x(kRows, 1.0);
  double plain = 0, acc = 0;
  for (int i = 0; i < 3; ++i) plain += Ms([&] { acc += PlainProportional(x, w, kProportionalAmount); }) / 3;
  benchmark::DoNotOptimize(acc);
  state.counters["plain_ms"] = plain;
  state.counters["x_plain"] = ours / plain;
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ProportionalBalanceSum)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main(), which runs the registered benchmarks; a program can link only one such
// definition.
BENCHMARK_MAIN();
