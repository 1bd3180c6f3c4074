// The layer grid over a 100,000-record dataset: the time to show the first
// screen and to jump to the last record, beside the dataset's own
// navigation in the same run. The grid reads the records where they lie, so
// neither grows with the number of records.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/grid/Grid.h"

namespace {

using namespace vt;

constexpr int kRows = 100000;

Ptr<TStaticSet> makeData() {
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "ID");
  AddFieldToDataSet<TStringField>(*ds, "Наименование", 60);
  AddFieldToDataSet<TIntegerField>(*ds, "ВидРасходов");
  AddFieldToDataSet<TFloatField>(*ds, "Сумма");
  ds->Open();
  ds->BeginUpdate();
  for (int i = 0; i < kRows; ++i) {
    TRecordBuffer b = ds->AppendBuffer(usUnmodified);
    ds->Relation().Sector(0).SetBufInteger(b, i + 1);
    ds->Relation().Sector(1).SetBufString(b, "Строка заявки " + std::to_string(i + 1));
    ds->Relation().Sector(2).SetBufInteger(b, 10001 + i % 5);
    ds->Relation().Sector(3).SetBufFloat(b, (i % 1000) * 1.5);
  }
  ds->EndUpdate();
  ds->First();
  return ds;
}

struct Screen {
  std::unique_ptr<TForm> form;
  TCoolGrid* grid = nullptr;
};

Screen makeScreen(TStaticSet* ds) {
  Screen s;
  s.form = std::make_unique<TForm>();
  s.form->SetBounds(0, 0, 800, 500);
  s.grid = NewControl<TCoolGrid>(s.form.get(), "Grid");
  s.grid->SetAlign(alClient);
  s.grid->SetDataSet(ds);
  s.grid->SetOptions(s.grid->Options() | cgoShowFooter);
  return s;
}

void init() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
}

// Binding the grid and painting its first screen.
void BM_GridFirstScreen(benchmark::State& state) {
  init();
  auto ds = makeData();
  for (auto _ : state) {
    Screen s = makeScreen(ds.get());
    QPixmap pm = s.form->grab();
    benchmark::DoNotOptimize(pm.width());
    s.grid->SetDataSet(nullptr);
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);

// Jumping to the last record with the grid following and painting.
void BM_GridJumpToLast(benchmark::State& state) {
  init();
  auto ds = makeData();
  Screen s = makeScreen(ds.get());
  s.form->grab();
  for (auto _ : state) {
    ds->First();
    ds->Last();
    QPixmap pm = s.grid->View()->viewport()->grab();
    benchmark::DoNotOptimize(pm.width());
  }
  s.grid->SetDataSet(nullptr);
}
BENCHMARK(BM_GridJumpToLast)->Unit(benchmark::kMicrosecond);

// The same jump on the dataset alone.
void BM_DataSetJumpToLast(benchmark::State& state) {
  auto ds = makeData();
  for (auto _ : state) {
    ds->First();
    ds->Last();
    benchmark::DoNotOptimize(ds->RecNo());
  }
}
BENCHMARK(BM_DataSetJumpToLast)->Unit(benchmark::kMicrosecond);

}  // namespace
