// Reading long texts: a filter of N OR-ed comparisons (compiled and
// evaluated on one row) and a condition text of N AND-ed comparisons (parsed
// and rendered as SQL), from 1,000 to 20,000 terms. "per_term" is the time of
// one term; reading is linear when it is the same at every size. The
// complexity fit over the sizes ("_BigO", "_RMS" rows) names the growth the
// measurements follow best: O(N) is the goal, and a small RMS says the
// points lie on that curve. x_plain puts each beside a plain hand-written
// reader of the same text doing the same work in the same run: the terms
// read into a list (field names resolved to column numbers for the filter),
// then evaluated on the row, or rendered as SQL with bound parameters.

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/conditions/Conditions.h"
#include "platform/expr/Expression.h"

namespace {

std::string Terms(int n, const char* field, const char* join) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += join;
    s += std::string(field) + std::to_string(i % 50) + " = " + std::to_string(i);
  }
  return s;
}

// The plain way: "name = number" terms joined by a word, read by hand.
struct Term {
  std::string field;
  std::int64_t value = 0;
};

std::vector<Term> PlainTerms(const std::string& s) {
  std::vector<Term> terms;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto blanks = [&] {
    while (i < n && s[i] == ' ') ++i;
  };
  while (i < n) {
    blanks();
    Term t;
    const std::size_t start = i;
    while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == '_')) ++i;
    t.field.assign(s, start, i - start);
    blanks();
    if (i >= n || s[i] != '=') throw std::runtime_error("'=' expected");
    ++i;
    blanks();
    if (i >= n || !std::isdigit(static_cast<unsigned char>(s[i]))) throw std::runtime_error("number expected");
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) t.value = t.value * 10 + (s[i++] - '0');
    terms.push_back(std::move(t));
    blanks();
    while (i < n && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;  // the joining word
  }
  return terms;
}

// The filter by hand: terms read, names resolved to column numbers, each
// term compared on a row whose every value is -1; true when one holds.
bool PlainFilter(const std::string& text) {
  std::vector<Term> terms = PlainTerms(text);
  std::unordered_map<std::string, int> columns;
  std::vector<std::pair<int, std::int64_t>> program;
  program.reserve(terms.size());
  for (const Term& t : terms) {
    auto it = columns.emplace(t.field, static_cast<int>(columns.size())).first;
    program.emplace_back(it->second, t.value);
  }
  auto value = [](int) { return std::int64_t(-1); };
  bool passes = false;
  for (const auto& [column, v] : program) passes = passes || value(column) == v;
  return passes;
}

// The condition by hand: terms read and rendered as "field = :pN" joined by
// " and ", the values as bound parameters.
std::pair<std::string, std::vector<std::pair<std::string, std::int64_t>>> PlainConditionSql(const std::string& text) {
  std::vector<Term> terms = PlainTerms(text);
  std::string sql;
  std::vector<std::pair<std::string, std::int64_t>> params;
  params.reserve(terms.size());
  for (std::size_t k = 0; k < terms.size(); ++k) {
    std::string name = "p" + std::to_string(k + 1);
    if (k) sql += " and ";
    sql += terms[k].field + " = :" + name;
    params.emplace_back(std::move(name), terms[k].value);
  }
  return {std::move(sql), std::move(params)};
}

using Clock = std::chrono::steady_clock;

// Milliseconds per run of f over a few runs.
template <class F>
double MsPerRun(F&& f, int runs) {
  const auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

void ReportPlain(benchmark::State& state, Clock::time_point t0, double plainMs) {
  const double ours =
      std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plainMs;
  state.counters["x_plain"] = plainMs > 0 ? ours / plainMs : 0;
}

void PerTerm(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.counters["per_term"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_FilterOrChain(benchmark::State& state) {
  const std::string text = Terms(static_cast<int>(state.range(0)), "F", " or ");
  const auto t0 = Clock::now();
  for (auto _ : state) {
    auto e = vt::CompileFilter(text);
    bool passes = e->Test([](int) { return vt::Variant(-1); });
    benchmark::DoNotOptimize(passes);
  }
  ReportPlain(state, t0, MsPerRun([&] { benchmark::DoNotOptimize(PlainFilter(text)); }, 5));
  PerTerm(state);
}
BENCHMARK(BM_FilterOrChain)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ConditionAndChain(benchmark::State& state) {
  const std::string text = Terms(static_cast<int>(state.range(0)), "ld.F", " and ");
  auto cc = vt::NewConditionConstructor();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    auto sql = cc->ParseCondition(text)->GetSQL();
    benchmark::DoNotOptimize(sql.text.data());
  }
  ReportPlain(state, t0, MsPerRun([&] { benchmark::DoNotOptimize(PlainConditionSql(text).first.data()); }, 5));
  PerTerm(state);
}
BENCHMARK(BM_ConditionAndChain)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
