// Saving changed rows of one layer through the layers manager (the layer's
// natural-key and referential checks, record versions and the re-read of
// system fields included) beside a raw prepared batch update of the same
// rows, in a LayerData of 100,000 rows holding several layers.
//
// Each save changes the natural key (and the name) of the first N rows of
// the layer "Бенч.Виды0", so every row runs its natural-key check and the
// referential check of the layer that refers to it. Goals: the time grows
// linearly from 1,000 to 10,000 rows; the ratio to the raw update is
// reported (counter "per_row_us").

#include <benchmark/benchmark.h>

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
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "../platform/db/DbFixture.h"

namespace {

using namespace vt;

constexpr int kLayers = 5;          // handbooks 7000..7004
constexpr int kRowsPerLayer = 19000;
constexpr int kReferringRows = 5000;  // layer 7100, referring to handbook 7000
constexpr int kTotalRows = kLayers * kRowsPerLayer + kReferringRows;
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
    std::string s0;
    soci::statement st = (s.prepare << "insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00) "
                                       "values (:a, :b, :c, :d, :e)",
                          soci::use(rid), soci::use(ref), soci::use(i0), soci::use(i1), soci::use(s0));
    for (int l = 0; l < kLayers; ++l)
      for (int k = 1; k <= kRowsPerLayer; ++k) {
        rid = l * kRowsPerLayer + k;
        ref = 7000 + l;
        i0 = k;
        i1 = 0;
        s0 = "Вид " + std::to_string(k);
        st.execute(true);
      }
    // Lines of another layer referring to kinds that the saves never change.
    for (int k = 1; k <= kReferringRows; ++k) {
      rid = kLayers * kRowsPerLayer + k;
      ref = 7100;
      i0 = 0;
      i1 = kRowsPerLayer - k % 1000;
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
    p->SetQueryManager(Make<TQueryManager>(db));
    manager = GetLayersManager(p);
    manager->UseManager();
  }
};

TBench& Bench() {
  static TBench b;
  return b;
}

int flipped(int code) { return code > kCodeShift ? code - kCodeShift : code + kCodeShift; }

void BM_SaveChangedRowsThroughTheLayer(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> layer;
    b.manager->CreateLayer(Variant("Бенч.Виды0"), 0, layer);
    layer->Open(nullptr, false);
    TStaticSet& d = *layer->GetData();
    if (d.RecordCount() != kRowsPerLayer) state.SkipWithError("the layer does not hold its own rows only");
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
    try {
      layer->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.PauseTiming();
    layer = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["per_row_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * rows),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SaveChangedRowsThroughTheLayer)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// New rows: each gets its natural-key check and the re-read of the columns
// the database fills.
void BM_SaveNewRowsThroughTheLayer(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  int nextID = 2000000;
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> layer;
    b.manager->CreateLayer(Variant("Бенч.Виды1"), 0, layer);
    layer->OpenEmpty();
    TStaticSet& d = *layer->GetData();
    const int first = nextID;
    for (int k = 0; k < rows; ++k) {
      d.Append();
      d.FieldByName("ID")->SetReadOnly(false);
      d.FieldByName("ID")->SetAsInteger(nextID++);
      d.FieldByName("Код")->SetReadOnly(false);
      d.FieldByName("Код")->SetAsInteger(kCodeShift * 2 + k);
      d.FieldByName("Наименование")->SetAsString("Новый " + std::to_string(k));
      d.Post();
    }
    state.ResumeTiming();
    try {
      layer->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.PauseTiming();
    layer = nullptr;
    b.db->ExecuteImmediate("delete from LayerData where ID >= " + std::to_string(first));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SaveNewRowsThroughTheLayer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A new document with N lines of its stored detail, saved by the document.
void BM_SaveDocumentWithLines(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  int nextID = 3000000;
  auto set = [](TField* f, const Variant& v) {
    f->SetReadOnly(false);
    f->SetValue(v);
  };
  for (auto _ : state) {
    state.PauseTiming();
    Ptr<ILayer> document;
    b.manager->CreateLayer(Variant("Бенч.Документ"), 0, document);
    document->OpenEmpty();
    const int first = nextID;
    TStaticSet& d = *document->GetData();
    d.Append();
    set(d.FieldByName("ID"), Variant(nextID++));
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
    try {
      document->Commit(false);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.PauseTiming();
    lines = nullptr;
    document = nullptr;
    b.db->ExecuteImmediate("delete from LayerData where ID >= " + std::to_string(first));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SaveDocumentWithLines)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveRawPreparedBatchUpdate(benchmark::State& state) {
  auto& b = Bench();
  const int rows = static_cast<int>(state.range(0));
  soci::session& s = b.db->Session();
  for (auto _ : state) {
    state.PauseTiming();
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
    s.commit();
    state.ResumeTiming();
    s.begin();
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
    s.commit();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["per_row_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * rows),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SaveRawPreparedBatchUpdate)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

static_assert(kTotalRows == 100000, "the benchmark's LayerData holds 100,000 rows");
