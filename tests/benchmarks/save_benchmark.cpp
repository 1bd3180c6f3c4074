// Saving rows of layers through the layers manager (the layer's
// natural-key and referential checks, record versions and the re-read of
// system fields included) beside the raw way of writing the same rows (one
// prepared statement executed per row, one transaction), in a LayerData of
// 141,000 rows holding several layers (291,000 with the large sizes).
//
// Changed rows: each save changes the natural key (and the name) of the
// first N rows of the layer "Бенч.Виды0" (60,000 rows), so every row runs
// its natural-key check and the referential check of the layer that refers
// to it. New rows: N new rows of "Бенч.Виды1". A document: one new document
// with N lines of its stored detail. Every row reports wall time and
// x_plain, its time over the raw way's measured in the same iteration; the
// sizes show the growth.
//
// VANTOR_BENCH_LARGE=1 adds 200,000 changed and new rows (the handbook of
// the changed rows then holds 210,000 rows, so every size of that run reads
// the larger table; compare per_row_us within one run for the growth). The
// setup and the large sizes take a few minutes.
//
// The handbook rows are written as a layer's save leaves them, with their
// natural key in NaturalKey. Rows inserted without it grew when the first
// save filled the column, and a later rewrite then paid the database's
// clean-up of the grown rows (about five times the page writes of the
// others), as a raw statement writing the same values does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

bool largeSizes() {
  const char* v = std::getenv("VANTOR_BENCH_LARGE");
  return v && *v && std::strcmp(v, "0") != 0;
}
constexpr int kLargeSize = 200000;

constexpr int kLayers = 5;  // handbooks 7000..7004
// The changed rows come from handbook 7000.
const int kFirstLayerRows = largeSizes() ? kLargeSize + 10000 : 60000;
constexpr int kRowsPerLayer = 19000;  // handbooks 7001..7004
constexpr int kReferringRows = 5000;  // layer 7100, referring to handbook 7000
const int kTotalRows = kFirstLayerRows + (kLayers - 1) * kRowsPerLayer + kReferringRows;

// The large size, registered on demand only.
void withLargeSize(benchmark::internal::Benchmark* b) {
  if (largeSizes()) b->Arg(kLargeSize);
}

int rowsOfLayer(int l) { return l == 0 ? kFirstLayerRows : kRowsPerLayer; }
int firstIDOfLayer(int l) { return l == 0 ? 0 : kFirstLayerRows + (l - 1) * kRowsPerLayer; }
constexpr int kCodeShift = 1000000;

void execute(TQueryManager& qm, const std::string& sql, const std::vector<Variant>& values) {
  qm.ResetParams();
  int i = 0;
  for (const Variant& v : values)
    qm.CheckParamData("p" + std::to_string(i++), v.IsString() ? TDbFieldType::String : TDbFieldType::Integer,
                      v.IsString() ? 255 : 4, v);
  qm.ProcessQuery(false, sql);
  qm.ResetParams();
}

struct TBench {
  Ptr<TDatabase> db;
  Ptr<TQueryManager> qm;
  Ptr<TLayersManager> manager;

  TBench() {
    db = Make<TDatabase>(dbtest::SettingsFor(dbtest::CopyTemplateDatabase("save-benchmark")));
    db->Open();
    qm = Make<TQueryManager>(db);
    auto layer = [&](int id, const std::string& alias) {
      execute(*qm, "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (?, ?, 1, 'LayerData', ?)",
              {Variant(id), Variant(alias), Variant(alias)});
    };
    auto field = [&](int id, int layerId, const std::string& name, const std::string& column, int type, int role,
                     int naturalKey, const std::string& cls, int linkedField, const std::string& linkedName) {
      execute(*qm,
              "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
              "NaturalKey, ClsName, LinkedField, LinkedName, FieldSize, FieldPosition) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 255, 1)",
              {Variant(id), Variant(layerId), Variant(name), Variant(name), Variant(column), Variant(type),
               Variant(role), naturalKey ? Variant(naturalKey) : Variant::Null(),
               cls.empty() ? Variant::Null() : Variant(cls), linkedField ? Variant(linkedField) : Variant::Null(),
               linkedName.empty() ? Variant::Null() : Variant(linkedName)});
    };
    for (int l = 0; l < kLayers; ++l) {
      const int id = 7000 + l;
      layer(id, "Бенч.Виды" + std::to_string(l));
      field(id * 10 + 1, id, "Код", "IntField00", 1, 1, 1, "", 0, "");
      field(id * 10 + 2, id, "Наименование", "StrField00", 3, 2, 0, "", 0, "");
    }
    // A document with its lines as a stored detail.
    layer(7200, "Бенч.Документ");
    field(72001, 7200, "Номер", "IntField00", 1, 1, 0, "", 0, "");
    execute(*qm,
            "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
            "ClsName, LinkedName, AggregationType, FieldSize, FieldPosition) "
            "values (72002, 7200, 'Строки', 'Строки', '', 14, 3, 'Бенч.Документ.Строки', 'CapRef=ID', 2, 255, 2)",
            {});
    layer(7201, "Бенч.Документ.Строки");
    field(72011, 7201, "CapRef", "IntField01", 1, 2, 0, "", 0, "");
    field(72012, 7201, "Сумма", "IntField00", 1, 2, 0, "", 0, "");
    layer(7100, "Бенч.Строки");
    field(71001, 7100, "Вид", "IntField01", 13, 0, 0, "Бенч.Виды0", 0, "");
    field(71002, 7100, "Вид.Код", "IntField01", 1, 1, 0, "", 71001, "Код");
    field(71003, 7100, "Примечание", "StrField00", 3, 0, 0, "", 0, "");

    // The rows, written with plain SOCI in one transaction.
    soci::session& s = db->Session();
    s.commit();
    s.begin();
    int rid = 0, ref = 0, i0 = 0, i1 = 0;
    std::string s0, key;
    soci::indicator keyInd = soci::i_ok;
    soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, "
                                       "NaturalKey) values (:a, :b, :c, :d, :e, :f)",
                          soci::use(rid), soci::use(ref), soci::use(i0), soci::use(i1), soci::use(s0),
                          soci::use(key, keyInd));
    for (int l = 0; l < kLayers; ++l)
      for (int k = 1; k <= rowsOfLayer(l); ++k) {
        rid = firstIDOfLayer(l) + k;
        ref = 7000 + l;
        i0 = k;
        i1 = 0;
        s0 = "Вид " + std::to_string(k);
        key = std::to_string(k);  // the layer's natural key: its code
        st.execute(true);
      }
    // Lines of another layer referring to kinds that the saves never change.
    keyInd = soci::i_null;
    for (int k = 1; k <= kReferringRows; ++k) {
      rid = kTotalRows - kReferringRows + k;
      ref = 7100;
      i0 = 0;
      i1 = kFirstLayerRows - k % 1000;
      s0 = "Строка";
      st.execute(true);
    }
    s.commit();

    SetProcessCommandLine("/opt/vantor/vantor");
    RegisterConditionConstructor();
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    InstallSaveBuilders();
    Ptr<IProject> p = NewProject();
    auto projectQm = Make<TQueryManager>(db);
    p->SetQueryManager(projectQm);
    p->SetGenerator(NewDatabaseGenerator(projectQm));
    manager = GetLayersManager(p);
    manager->UseManager();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

int flipped(int code) { return code > kCodeShift ? code - kCodeShift : code + kCodeShift; }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Wall seconds of the raw way: fn executes its prepared statement per row
// inside one transaction of the benchmark's connection.
template <class Fn>
double rawSeconds(TBench& b, Fn&& fn) {
  soci::session& s = b.db->Session();
  s.commit();
  const auto t0 = Clock::now();
  s.begin();
  fn(s);
  s.commit();
  return secondsSince(t0);
}

// Ours over the raw way, both summed over the iterations, and the time per
// row of each.
void report(benchmark::State& state, int rows, double ours, double raw) {
  state.SetItemsProcessed(state.iterations() * rows);
  const double n = static_cast<double>(state.iterations()) * rows;
  state.counters["per_row_us"] = n > 0 ? ours / n * 1e6 : 0;
  state.counters["raw_per_row_us"] = n > 0 ? raw / n * 1e6 : 0;
  state.counters["x_plain"] = raw > 0 ? ours / raw : 0;
}

// Flips the codes of the first N rows of handbook 7000 with one prepared
// update per row, as the layer's save does.
double rawUpdateSeconds(TBench& b, int rows) {
  soci::session& s = b.db->Session();
  std::vector<int> ids, codes;
  {
    int rid = 0, c = 0;
    soci::statement read = (s.prepare << "select ID, IntField00 from LayerData where LayerRef = 7000 and ID <= :n",
                            soci::use(rows), soci::into(rid), soci::into(c));
    read.execute();
    while (read.fetch()) {
      ids.push_back(rid);
      codes.push_back(flipped(c));
    }
  }
  return rawSeconds(b, [&](soci::session& s) {
    int rid = 0, c = 0;
    std::string n;
    soci::statement st = (s.prepare << "update LayerData set IntField00 = :c, StrField00 = :n where ID = :i",
                          soci::use(c), soci::use(n), soci::use(rid));
    for (std::size_t k = 0; k < ids.size(); ++k) {
      rid = ids[k];
      c = codes[k];
      n = "Вид " + std::to_string(c);
      st.execute(true);
    }
  });
}

void BM_SaveChangedRowsThroughTheLayer(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  double ours = 0, raw = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> layer;
    b.manager->CreateLayer(Variant("Бенч.Виды0"), 0, layer);
    layer->Open(nullptr, false);
    TStaticSet& d = *layer->GetData();
    if (d.RecordCount() != kFirstLayerRows) state.SkipWithError("the layer does not hold its own rows only");
    TField* id = d.FieldByName("ID");
    TField* code = d.FieldByName("Код");
    TField* name = d.FieldByName("Наименование");
    int changed = 0;
    for (d.First(); !d.Eof(); d.Next()) {
      if (id->AsInteger() > rows) continue;
      d.Edit();
      const int next = flipped(code->AsInteger());
      code->SetAsInteger(next);
      name->SetAsString("Вид " + std::to_string(next));
      d.Post();
      ++changed;
    }
    if (changed != rows) state.SkipWithError("wrong number of changed rows");
    state.ResumeTiming();
    const auto t0 = Clock::now();
    try {
      layer->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    ours += secondsSince(t0);
    state.PauseTiming();
    layer = nullptr;
    raw += rawUpdateSeconds(b, rows);  // flips the codes back
    state.ResumeTiming();
  }
  report(state, rows, ours, raw);
}
BENCHMARK(BM_SaveChangedRowsThroughTheLayer)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(50000)
    ->Apply(withLargeSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Removes the rows the new-row cases wrote (untimed).
void dropNewRows(TBench& b) {
  b.db->ExecuteImmediate("delete from LayerData where LayerRef in (7001, 7200, 7201) and ID > " +
                         std::to_string(kTotalRows));
}

// New rows: each gets its natural-key check and the re-read of the columns
// the database fills. The raw way inserts rows of the same shape. Every
// row, ours or raw, of every size and iteration takes an identifier and a
// code (the same number) no earlier row had: the rows removed between runs
// stay in the indexes until the database cleans them up, and a new row
// meeting them (its key check, the unique identifier) would pay for that
// clean-up.
void BM_SaveNewRowsThroughTheLayer(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  static int nextID = 2000000;
  double ours = 0, raw = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> layer;
    b.manager->CreateLayer(Variant("Бенч.Виды1"), 0, layer);
    layer->OpenEmpty();
    TStaticSet& d = *layer->GetData();
    for (int k = 0; k < rows; ++k) {
      d.Append();
      d.FieldByName("ID")->SetReadOnly(false);
      d.FieldByName("ID")->SetAsInteger(nextID++);
      d.FieldByName("Код")->SetReadOnly(false);
      d.FieldByName("Код")->SetAsInteger(nextID - 1);
      d.FieldByName("Наименование")->SetAsString("Новый " + std::to_string(k));
      d.Post();
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    try {
      layer->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    ours += secondsSince(t0);
    state.PauseTiming();
    layer = nullptr;
    dropNewRows(b);
    raw += rawSeconds(b, [&](soci::session& s) {
      int rid = 0, c = 0;
      std::string n;
      soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, StrField00) "
                                         "values (:i, 7001, :c, :n)",
                            soci::use(rid), soci::use(c), soci::use(n));
      for (int k = 0; k < rows; ++k) {
        rid = nextID + k;
        c = rid;
        n = "Новый " + std::to_string(k);
        st.execute(true);
      }
    });
    nextID += rows;
    dropNewRows(b);
    state.ResumeTiming();
  }
  report(state, rows, ours, raw);
}
BENCHMARK(BM_SaveNewRowsThroughTheLayer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Apply(withLargeSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// A new document with N lines of its stored detail, saved by the document;
// the raw way inserts the document row and its lines.
void BM_SaveDocumentWithLines(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  int nextID = 4000000;  // above every identifier of the new-row case
  auto set = [](TField* f, const Variant& v) {
    f->SetReadOnly(false);
    f->SetValue(v);
  };
  double ours = 0, raw = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> document;
    b.manager->CreateLayer(Variant("Бенч.Документ"), 0, document);
    document->OpenEmpty();
    TStaticSet& d = *document->GetData();
    d.Append();
    const int documentID = nextID++;
    set(d.FieldByName("ID"), Variant(documentID));
    set(d.FieldByName("Номер"), Variant(1));
    d.Post();
    Ptr<ILayer> lines = document->GetDetail("Строки");
    TStaticSet& l = *lines->GetData();
    for (int k = 0; k < rows; ++k) {
      l.Append();
      set(l.FieldByName("ID"), Variant(nextID++));
      set(l.FieldByName("Сумма"), Variant(k));
      l.Post();
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    try {
      document->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    ours += secondsSince(t0);
    state.PauseTiming();
    lines = nullptr;
    document = nullptr;
    dropNewRows(b);
    raw += rawSeconds(b, [&](soci::session& s) {
      int rid = documentID, number = 1;
      s << "insert into LayerData (ID, LayerRef, IntField00) values (:i, 7200, :n)", soci::use(rid),
          soci::use(number);
      int cap = documentID, sum = 0;
      soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField01, IntField00) "
                                         "values (:i, 7201, :c, :s)",
                            soci::use(rid), soci::use(cap), soci::use(sum));
      for (int k = 0; k < rows; ++k) {
        rid = documentID + 1 + k;
        sum = k;
        st.execute(true);
      }
    });
    dropNewRows(b);
    state.ResumeTiming();
  }
  report(state, rows, ours, raw);
}
BENCHMARK(BM_SaveDocumentWithLines)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The raw way alone, for reference.
void BM_SaveRawPreparedBatchUpdate(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  double raw = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double once = rawUpdateSeconds(b, rows);
    raw += once;
    state.SetIterationTime(once);
    state.ResumeTiming();
  }
  report(state, rows, raw, raw);
}
BENCHMARK(BM_SaveRawPreparedBatchUpdate)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

}  // namespace
