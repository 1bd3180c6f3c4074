// The layer grid over a dataset of 10,000 and 100,000 records: the time to
// show the first screen and to jump to the last record, each beside the
// same work of a plain QTableView over a plain table model of the same rows
// and columns (x_plain, same run), and the dataset's own navigation beside
// a plain cursor. The grid shows a footer with the sum of a column, and so
// does the plain view (a row under it, summing its column when painted).

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/grid/Grid.h"

namespace {

using namespace vt;

Ptr<TStaticSet> makeData(int rows) {
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "ID");
  AddFieldToDataSet<TStringField>(*ds, "Наименование", 60);
  AddFieldToDataSet<TIntegerField>(*ds, "ВидРасходов");
  AddFieldToDataSet<TFloatField>(*ds, "Сумма");
  ds->Open();
  ds->BeginUpdate();
  for (int i = 0; i < rows; ++i) {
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
  for (int i = 0; i < s.grid->ColumnCount(); ++i)
    if (s.grid->Columns(i)->FieldName == "Сумма") {
      s.grid->Columns(i)->Summary.Kind = skSum;
      s.grid->Columns(i)->Summary.DisplayFormat = "0.00";
    }
  return s;
}

void init() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
}

// The plain way: the same rows in vectors behind a plain table model.
class TPlainModel : public QAbstractTableModel {
 public:
  explicit TPlainModel(int rows) {
    for (int i = 0; i < rows; ++i) {
      ids_.push_back(i + 1);
      names_.push_back(QString::fromUtf8("Строка заявки " + std::to_string(i + 1)));
      kinds_.push_back(10001 + i % 5);
      sums_.push_back((i % 1000) * 1.5);
    }
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Numbers to the right, as the grid shows them.
    if (role == Qt::TextAlignmentRole)
      return index.column() == 1 ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    const auto r = static_cast<std::size_t>(index.row());
    switch (index.column()) {
      case 0: return ids_[r];
      case 1: return names_[r];
      case 2: return kinds_[r];
      default: return sums_[r];
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    static const char* names[] = {"ID", "Наименование", "ВидРасходов", "Сумма"};
    return QString::fromUtf8(names[section]);
  }
  double Sum() const {
    double sum = 0;
    for (double v : sums_) sum += v;
    return sum;
  }

 private:
  std::vector<int> ids_;
  std::vector<QString> names_;
  std::vector<int> kinds_;
  std::vector<double> sums_;
};

// A row under the plain view with the sum of the last column, summed when
// painted (as the grid's footer sums its column).
class TPlainFooter : public QWidget {
 public:
  TPlainFooter(QTableView* view, const TPlainModel* model, QWidget* parent) : QWidget(parent), view_(view), model_(model) {
    setFixedHeight(view->verticalHeader()->defaultSectionSize() + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width(), 0);
    QHeaderView* h = view_->horizontalHeader();
    const int x = view_->verticalHeader()->width() + h->sectionViewportPosition(3) + view_->frameWidth();
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(QRect(x, 1, h->sectionSize(3), height() - 2).adjusted(2, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight,
               QString::number(model_->Sum(), 'f', 2));
  }

 private:
  QTableView* view_;
  const TPlainModel* model_;
};

struct PlainScreen {
  std::unique_ptr<QWidget> window;
  QTableView* view = nullptr;
};

// The grid's row height and column widths, which the plain view takes so
// that both paint the same cells.
struct Geometry {
  int rowHeight = 0;
  std::vector<int> widths;
};

const Geometry& gridGeometry() {
  static const Geometry g = [] {
    Geometry r;
    auto ds = makeData(10);
    Screen s = makeScreen(ds.get());
    s.form->grab();
    r.rowHeight = s.grid->RowHeight();
    for (int i = 0; i < 4; ++i) r.widths.push_back(s.grid->View()->columnWidth(i));
    s.grid->SetDataSet(nullptr);
    return r;
  }();
  return g;
}

PlainScreen makePlainScreen(TPlainModel* model) {
  const Geometry& g = gridGeometry();
  PlainScreen s;
  s.window = std::make_unique<QWidget>();
  s.window->setGeometry(0, 0, 800, 500);
  auto* layout = new QVBoxLayout(s.window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  s.view = new QTableView(s.window.get());
  layout->addWidget(s.view);
  s.view->setModel(model);
  s.view->setWordWrap(false);
  s.view->verticalHeader()->setDefaultSectionSize(g.rowHeight);
  for (int i = 0; i < 4; ++i) s.view->setColumnWidth(i, g.widths[static_cast<std::size_t>(i)]);
  layout->addWidget(new TPlainFooter(s.view, model, s.window.get()));
  return s;
}

// The data of each size, made once.
Ptr<TStaticSet> dataOf(int rows) {
  static std::map<int, Ptr<TStaticSet>> made;
  auto& ds = made[rows];
  if (!ds) ds = makeData(rows);
  return ds;
}

TPlainModel* plainOf(int rows) {
  static std::map<int, std::unique_ptr<TPlainModel>> made;
  auto& m = made[rows];
  if (!m) m = std::make_unique<TPlainModel>(rows);
  return m.get();
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void report(benchmark::State& state, double ours, double plain) {
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["plain_ms"] = plain / static_cast<double>(state.iterations()) * 1e3;
  state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}

// Binding the grid and painting its first screen.
void BM_GridFirstScreen(benchmark::State& state) {
  init();
  const int rows = static_cast<int>(state.range(0));
  auto ds = dataOf(rows);
  TPlainModel* model = plainOf(rows);
  double ours = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      Screen s = makeScreen(ds.get());
      QPixmap pm = s.form->grab();
      benchmark::DoNotOptimize(pm.width());
      s.grid->SetDataSet(nullptr);
    }
    ours += secondsSince(t0);
    state.PauseTiming();
    t0 = Clock::now();
    {
      PlainScreen s = makePlainScreen(model);
      QPixmap pm = s.window->grab();
      benchmark::DoNotOptimize(pm.width());
    }
    plain += secondsSince(t0);
    state.ResumeTiming();
  }
  report(state, ours, plain);
}
BENCHMARK(BM_GridFirstScreen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Jumping to the last record with the grid following and painting.
void BM_GridJumpToLast(benchmark::State& state) {
  init();
  const int rows = static_cast<int>(state.range(0));
  auto ds = dataOf(rows);
  Screen s = makeScreen(ds.get());
  s.form->grab();
  PlainScreen p = makePlainScreen(plainOf(rows));
  p.window->grab();
  QAbstractItemModel* model = p.view->model();
  double ours = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ds->First();
    ds->Last();
    QPixmap pm = s.grid->View()->viewport()->grab();
    benchmark::DoNotOptimize(pm.width());
    ours += secondsSince(t0);
    state.PauseTiming();
    t0 = Clock::now();
    p.view->setCurrentIndex(model->index(0, 0));
    p.view->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    QPixmap ppm = p.view->viewport()->grab();
    benchmark::DoNotOptimize(ppm.width());
    plain += secondsSince(t0);
    state.ResumeTiming();
  }
  s.grid->SetDataSet(nullptr);
  report(state, ours, plain);
}
BENCHMARK(BM_GridJumpToLast)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same jump on the dataset alone, beside a plain cursor over the
// model's rows (moved to the first and to the last row).
void BM_DataSetJumpToLast(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto ds = dataOf(rows);
  TPlainModel* model = plainOf(rows);
  auto t0 = Clock::now();
  for (auto _ : state) {
    ds->First();
    ds->Last();
    benchmark::DoNotOptimize(ds->RecNo());
  }
  const double ours = secondsSince(t0);
  t0 = Clock::now();
  for (std::int64_t i = 0; i < state.iterations(); ++i) {
    int cursor = 0;
    benchmark::DoNotOptimize(cursor);
    cursor = model->rowCount({}) - 1;
    benchmark::DoNotOptimize(cursor);
  }
  const double plain = secondsSince(t0);
  report(state, ours, plain);
}
BENCHMARK(BM_DataSetJumpToLast)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
