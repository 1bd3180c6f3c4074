// A script controller (a JavaScript macro of the registry run through the
// project's executor) against a compiled controller doing the same
// assignments, both called from C++ with a bag of five entries. One engine
// per thread, reused across calls: the first call makes it, the rest reuse
// it and the compiled macro.

#include <benchmark/benchmark.h>

#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/ScriptControllers.h"
#include "platform/core/BaseObject.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/itf/Controller.h"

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
  return project;
}

Ptr<IParamValues> Bag() { return NewParams({{"А", 1}, {"Б", 2.5}, {"В", 3}, {"Г", 4}, {"Д", 5}}); }

void BM_ScriptController(benchmark::State& state) {
  Ptr<IProject> project = MakeProject();
  Ptr<IController> c = CreateDravoController("Бенч.Сумма", {"Результат"}, false);
  Ptr<IParamValues> bag = Bag();
  for (auto _ : state) {
    c->Perform(bag.get());
    benchmark::DoNotOptimize(bag->Get_Value("Результат"));
  }
  if (bag->AsFloat("Результат") != 15.5) state.SkipWithError("wrong result");
  FreeGlobalVars();
}
BENCHMARK(BM_ScriptController)->Iterations(10000)->Unit(benchmark::kMicrosecond);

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
