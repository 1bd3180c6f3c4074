// A script controller (a JavaScript macro of the registry run through the
// project's executor) against a compiled controller doing the same
// assignments, both called from C++ with a bag of five entries; and a macro
// reading and writing the bag's entries N times. Each script row reports
// x_plain: its time over the same work of plain JavaScript (a function of
// a plain object, compiled once, called from C++ on a plain QJSEngine),
// measured in the same run. The plain way does the same work: C++ hands
// the bag's entries to a new plain object, calls the function (which reads
// the same entries as the macro, the round count included, and assigns the
// result) and puts the result into the bag; its time is the median of five
// passes after a warm-up. One engine per thread, reused across calls: a
// first call outside the measure makes it and compiles the macro (as the
// plain way's engine and function are made before it is measured), the
// measured calls reuse them.

#include <benchmark/benchmark.h>

#include <QJSEngine>
#include <QJSValue>

#include <algorithm>
#include <chrono>
#include <vector>
#include <string>
#include <unordered_map>

#include "lib/com/CoreBaseModule.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/BaseObject.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/itf/Controller.h"
#include "platform/script/ScriptEngine.h"

namespace {

using namespace vt;

class TCompiledSum : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* p) override {
    const double sum = p->AsFloat("А") + p->AsFloat("Б") + p->AsFloat("В") + p->AsFloat("Г") + p->AsFloat("Д");
    p->Set_Value("Результат", Variant(sum));
  }
};

Ptr<IProject> MakeProject() {
  FreeGlobalVars();
  SetProcessCommandLine("/opt/host/tolvar.exe");
  Ptr<IProject> project = NewProject();
  SetProjectItf(project);
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "Сумма",
                                  "Результат = А + Б + В + Г + Д;");
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "Круги",
                                  "for (var i = 0; i < Круги; ++i) Результат = А + Б + В + Г + Д + i;");
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "ЧерезОбъект",
                                  "for (var i = 0; i < Круги; ++i) Результат = Параметры.А + Б + i;");
  return project;
}

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point t0) { return std::chrono::duration<double, std::nano>(Clock::now() - t0).count(); }

// The plain way: one engine, the function compiled once, called from C++
// with a plain object holding the bag's entries.
struct TPlainJs {
  QJSEngine js;
  QJSValue fn;
  std::vector<std::pair<std::string, QString>> names;  // the bag's and the script's
  QString result = QString::fromUtf8("Результат");
  bool message = false;  // the function's "Сообщение" goes back too
  QString messageName = QString::fromUtf8("Сообщение");

  explicit TPlainJs(const char* source) {
    fn = js.evaluate(QString::fromUtf8(source));
    for (const char* n : {"А", "Б", "В", "Г", "Д", "Круги"}) names.emplace_back(n, QString::fromUtf8(n));
  }

  void call(IParamValues* bag) {
    QJSValue object = js.newObject();
    for (const auto& [name, qname] : names)
      if (bag->CheckValue(name)) object.setProperty(qname, bag->AsFloat(name));
    fn.call({object});
    bag->Set_Value("Результат", Variant(object.property(result).toNumber()));
    if (message) bag->Set_Value("Сообщение", Variant(object.property(messageName).toString().toStdString()));
  }

  // Nanoseconds per call over n calls: the median of five passes.
  double nsPerCall(std::int64_t n, IParamValues* bag) {
    for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 1000); ++i) call(bag);
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
      const auto t0 = Clock::now();
      for (std::int64_t i = 0; i < n; ++i) call(bag);
      passes.push_back(nsSince(t0) / static_cast<double>(n));
    }
    std::sort(passes.begin(), passes.end());
    return passes[2];
  }
};

void reportBaseline(benchmark::State& state, double oursNs, double plainNs) {
  state.counters["plain_us"] = plainNs / 1e3;
  state.counters["x_plain"] = plainNs > 0 ? oursNs / plainNs : 0;
}

// Runs c over bag once, then once an iteration of the state, then four
// more passes of as many runs; the time of one run in nanoseconds, the
// median of the five passes (measured as the plain way's nsPerCall is, so
// that a pass slowed by other work on the machine moves neither side).
double NsPerPerform(benchmark::State& state, IController* c, IParamValues* bag) {
  c->Perform(bag);
  std::vector<double> passes;
  auto t0 = Clock::now();
  for (auto _ : state) {
    c->Perform(bag);
    benchmark::DoNotOptimize(bag->Get_Value("Результат"));
  }
  const std::int64_t n = state.iterations();
  passes.push_back(nsSince(t0) / static_cast<double>(n));
  for (int pass = 1; pass < 5; ++pass) {
    t0 = Clock::now();
    for (std::int64_t i = 0; i < n; ++i) {
      c->Perform(bag);
      benchmark::DoNotOptimize(bag->Get_Value("Результат"));
    }
    passes.push_back(nsSince(t0) / static_cast<double>(n));
  }
  std::sort(passes.begin(), passes.end());
  return passes[2];
}

Ptr<IParamValues> Bag() { return NewParams({{"А", 1}, {"Б", 2.5}, {"В", 3}, {"Г", 4}, {"Д", 5}}); }

void BM_ScriptController(benchmark::State& state) {
  Ptr<IProject> project = MakeProject();
  Ptr<IController> c = CreateDravoController("Бенч.Сумма", {"Результат"}, false);
  Ptr<IParamValues> bag = Bag();
  const double ours = NsPerPerform(state, c.get(), bag.get());
  if (bag->AsFloat("Результат") != 15.5) state.SkipWithError("wrong result");
  c = nullptr;
  project = nullptr;
  FreeGlobalVars();
  TPlainJs plain("(function (o) { o.Результат = o.А + o.Б + o.В + o.Г + o.Д; })");
  Ptr<IParamValues> plainBag = Bag();
  reportBaseline(state, ours, plain.nsPerCall(state.iterations(), plainBag.get()));
  if (plainBag->AsFloat("Результат") != 15.5) state.SkipWithError("wrong plain result");
}
BENCHMARK(BM_ScriptController)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// Reading and writing the bag's entries from a script: N rounds of five
// reads and one write.
void BM_ScriptBagEntries(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  Ptr<IProject> project = MakeProject();
  Ptr<IController> c = CreateDravoController("Бенч.Круги", {"Результат"}, false);
  Ptr<IParamValues> bag = Bag();
  bag->Set_Value("Круги", Variant(rounds));
  const double ours = NsPerPerform(state, c.get(), bag.get());
  if (bag->AsFloat("Результат") != 15.5 + rounds - 1) state.SkipWithError("wrong result");
  c = nullptr;
  project = nullptr;
  FreeGlobalVars();
  TPlainJs plain("(function (o) { for (var i = 0; i < o.Круги; ++i) o.Результат = o.А + o.Б + o.В + o.Г + o.Д + i; })");
  Ptr<IParamValues> plainBag = Bag();
  plainBag->Set_Value("Круги", Variant(rounds));
  reportBaseline(state, ours, plain.nsPerCall(state.iterations(), plainBag.get()));
  if (plainBag->AsFloat("Результат") != 15.5 + rounds - 1) state.SkipWithError("wrong plain result");
}
BENCHMARK(BM_ScriptBagEntries)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Calls of the host inside the rounds: each round reads an entry through
// the bag's object ("Параметры.А", a call of the host), one entry by name
// and writes one; beside the plain function reading the same entries.
void BM_ScriptHostCalls(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  Ptr<IProject> project = MakeProject();
  Ptr<IController> c = CreateDravoController("Бенч.ЧерезОбъект", {"Результат"}, false);
  Ptr<IParamValues> bag = Bag();
  bag->Set_Value("Круги", Variant(rounds));
  const double ours = NsPerPerform(state, c.get(), bag.get());
  if (bag->AsFloat("Результат") != 3.5 + rounds - 1) state.SkipWithError("wrong result");
  c = nullptr;
  project = nullptr;
  FreeGlobalVars();
  TPlainJs plain("(function (o) { for (var i = 0; i < o.Круги; ++i) o.Результат = o.А + o.Б + i; })");
  Ptr<IParamValues> plainBag = Bag();
  plainBag->Set_Value("Круги", Variant(rounds));
  reportBaseline(state, ours, plain.nsPerCall(state.iterations(), plainBag.get()));
}
BENCHMARK(BM_ScriptHostCalls)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Performs c (a macro doubling "Число" "Круги" times) over its bag, checks
// what it left there, and sets it beside the same doubling in plain
// JavaScript; lets the project go first.
void TimeDoublingBesidePlain(benchmark::State& state, Ptr<IController> c, Ptr<IProject>& project, int rounds) {
  Ptr<IParamValues> bag = NewParams({{"Число", 21}, {"Круги", rounds}});
  const double ours = NsPerPerform(state, c.get(), bag.get());
  if (bag->AsInteger("Результат") != 42 || bag->AsString("Сообщение") != "Удвоено: 21 → 42")
    state.SkipWithError("wrong result");
  c = nullptr;
  project = nullptr;
  FreeGlobalVars();
  TPlainJs plain(
      "(function () {\n"
      "  function удвоить(o) {\n"
      "    if (typeof o.Число !== \"number\") throw new Error(\"Число не задано\");\n"
      "    o.Результат = o.Число * 2;\n"
      "    o.Сообщение = \"Удвоено: \" + o.Число + \" → \" + o.Результат;\n"
      "  }\n"
      "  return function (o) { for (var i = 0; i < o.Круги; ++i) удвоить(o); };\n"
      "})()");
  plain.names.emplace_back("Число", QString::fromUtf8("Число"));
  plain.message = true;
  Ptr<IParamValues> plainBag = NewParams({{"Число", 21}, {"Круги", rounds}});
  reportBaseline(state, ours, plain.nsPerCall(state.iterations(), plainBag.get()));
  if (plainBag->AsInteger("Результат") != 42) state.SkipWithError("wrong plain result");
}

// A macro calling a script controller N times through the script module's
// "ВызватьКонтроллер" with its own bag (the demo's "Демо.Удвоить": the
// same text under another name), beside a plain function of a plain
// object doing the controller's work, called N times by a plain loop.
constexpr const char* kDoubleText =
    "if (typeof Число !== \"number\")\n  throw new Error(\"Число не задано\");\n"
    "Результат = Число * 2;\nСообщение = \"Удвоено: \" + Число + \" → \" + Результат;\n";

void BM_ScriptCallsController(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  Ptr<IProject> project = MakeProject();
  RegisterCoreBaseModule();
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "Удвоить", kDoubleText);
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "Вызовы",
                                  "for (var i = 0; i < Круги; ++i) ВызватьКонтроллер(\"Бенч.Удвоить\", Параметры);");
  RegisterController("Бенч.Удвоить", CreateDravoController("Бенч.Удвоить", {"Результат", "Сообщение"}, false));
  Ptr<IController> c = CreateDravoController("Бенч.Вызовы", {"Результат", "Сообщение"}, false);
  const std::uint64_t served = ScriptCallsServedInEngine();
  TimeDoublingBesidePlain(state, std::move(c), project, rounds);
  // The calls the script's engine served itself, per call of the macro.
  state.counters["in_engine"] =
      static_cast<double>(ScriptCallsServedInEngine() - served) / static_cast<double>(rounds) /
      static_cast<double>(5 * state.iterations() + 1);
}
BENCHMARK(BM_ScriptCallsController)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The crossing alone: a macro calling a function of the modules that does
// next to nothing ("ВозвестиВСтепень") N times, beside a plain function
// calling a JavaScript function doing the same. What a call of the host
// from a script costs before any work of the host: a floor under
// BM_ScriptCallsController, whose calls cross the same way.
void BM_ScriptCallsHostFunction(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  Ptr<IProject> project = MakeProject();
  RegisterCoreBaseModule();
  project->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\Бенч", "Степени",
                                  "for (var i = 0; i < Круги; ++i) Результат = ВозвестиВСтепень(Число, 2);");
  Ptr<IController> c = CreateDravoController("Бенч.Степени", {"Результат"}, false);
  Ptr<IParamValues> bag = NewParams({{"Число", 21}, {"Круги", rounds}});
  const double ours = NsPerPerform(state, c.get(), bag.get());
  if (bag->AsInteger("Результат") != 441) state.SkipWithError("wrong result");
  c = nullptr;
  project = nullptr;
  FreeGlobalVars();
  TPlainJs plain(
      "(function () {\n"
      "  function степень(x, y) { return Math.pow(x, y); }\n"
      "  return function (o) { for (var i = 0; i < o.Круги; ++i) o.Результат = степень(o.Число, 2); };\n"
      "})()");
  plain.names.emplace_back("Число", QString::fromUtf8("Число"));
  Ptr<IParamValues> plainBag = NewParams({{"Число", 21}, {"Круги", rounds}});
  reportBaseline(state, ours, plain.nsPerCall(state.iterations(), plainBag.get()));
  if (plainBag->AsInteger("Результат") != 441) state.SkipWithError("wrong plain result");
}
BENCHMARK(BM_ScriptCallsHostFunction)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The floor of a controller called inside the engine: the macro of
// BM_ScriptCallsController with the controller's work as a function of
// its own text, handed the caller's entries and giving back its outputs
// on each call, as a script controller called without leaving the script
// would be; beside the same plain function.
void BM_ScriptCallsOwnFunction(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  Ptr<IProject> project = MakeProject();
  RegisterCoreBaseModule();
  project->Registry()->WriteMacro(
      "Толвар\\Объекты\\Контроллеры\\Бенч", "СвояФункция",
      "function удвоить(o) {\n"
      "  if (typeof o.Число !== \"number\") throw new Error(\"Число не задано\");\n"
      "  o.Результат = o.Число * 2;\n"
      "  o.Сообщение = \"Удвоено: \" + o.Число + \" → \" + o.Результат;\n"
      "}\n"
      "for (var i = 0; i < Круги; ++i) {\n"
      "  var o = {Число: Число, Круги: Круги};\n"
      "  удвоить(o);\n"
      "  Результат = o.Результат;\n"
      "  Сообщение = o.Сообщение;\n"
      "}\n");
  Ptr<IController> c = CreateDravoController("Бенч.СвояФункция", {"Результат", "Сообщение"}, false);
  TimeDoublingBesidePlain(state, std::move(c), project, rounds);
}
BENCHMARK(BM_ScriptCallsOwnFunction)->Arg(100)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A controller found by its name among N registered ones (the name asked
// in another case than it was registered), then performed; beside a plain
// hash map from the exact name to the controller.
void BM_ControllerByName(benchmark::State& state) {
  const int registered = static_cast<int>(state.range(0));
  FreeGlobalVars();
  std::unordered_map<std::string, Ptr<IController>> plainMap;
  for (int i = 0; i < registered; ++i) {
    const std::string name = "Бенч.Контроллер" + std::to_string(i);
    Ptr<IController> c = Make<TCompiledSum>();
    RegisterController(name, c);
    plainMap.emplace(name, c);
  }
  const std::string asked = "бенч.КОНТРОЛЛЕР" + std::to_string(registered - 1);
  Ptr<IParamValues> bag = Bag();
  const auto t0 = Clock::now();
  for (auto _ : state) CreateController(asked)->Perform(bag.get());
  const double ours = nsSince(t0) / static_cast<double>(state.iterations());
  if (bag->AsFloat("Результат") != 15.5) state.SkipWithError("wrong result");
  const std::string exact = "Бенч.Контроллер" + std::to_string(registered - 1);
  const auto p0 = Clock::now();
  for (std::int64_t i = 0; i < state.iterations(); ++i) {
    auto it = plainMap.find(exact);
    benchmark::DoNotOptimize(it);
    it->second->Perform(bag.get());
  }
  const double plain = nsSince(p0) / static_cast<double>(state.iterations());
  reportBaseline(state, ours, plain);
  FreeGlobalVars();
}
BENCHMARK(BM_ControllerByName)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CompiledController(benchmark::State& state) {
  Ptr<IController> c = Make<TCompiledSum>();
  Ptr<IParamValues> bag = Bag();
  for (auto _ : state) {
    c->Perform(bag.get());
    benchmark::DoNotOptimize(bag->Get_Value("Результат"));
  }
  if (bag->AsFloat("Результат") != 15.5) state.SkipWithError("wrong result");
}
BENCHMARK(BM_CompiledController)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
