/*
 * Wraps a dataset for use outside its owner in two ways. An adapter shares the live dataset and
 * may own its closing; GetDataSetAdapter makes it through a replaceable maker function, so another
 * layer can supply a richer adapter type. A transporter instead copies the dataset: GetPacket
 * turns fields, rows and update statuses into nested arrays, and SetPacket checks such a packet
 * completely before it replaces the rows of its own dataset.
 */
#include "platform/host/DataSetAdapter.h"

#include <atomic>

#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

TDataSetAdapter::TDataSetAdapter(Ptr<TStaticSet> dataSet, bool ownsDataSet, Ptr<IInterface> project,
                                 Ptr<IInterface> keepAlive)
    : dataSet_(std::move(dataSet)), owns_(ownsDataSet), project_(std::move(project)), keepAlive_(std::move(keepAlive)) {
  // Tests the member, because the parameter of the same meaning has already been moved from.
  if (!dataSet_) throw EIllegalArgumentException(this, "Create", "DataSet = nil");
}

TDataSetAdapter::~TDataSetAdapter() { release(); }

void TDataSetAdapter::DoFinalize() { release(); }

// Reached from both DoFinalize and the destructor. Moving dataSet_ out first makes the second call
// find nothing, so an owned dataset is closed and finalized once. Afterwards RecordCount gives 0,
// FieldNames gives an empty list and Value raises.
void TDataSetAdapter::release() {
  Ptr<TStaticSet> data = std::move(dataSet_);
  project_ = nullptr;
  keepAlive_ = nullptr;
  if (!data || !owns_) return;
  try {
    data->Close();
    data->Finalize();
  } catch (...) {
    // An adapter going away never raises.
  }
}

int TDataSetAdapter::RecordCount() const {
  return dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

std::vector<std::string> TDataSetAdapter::FieldNames() const {
  return dataSet_ ? dataSet_->FieldNames() : std::vector<std::string>();
}

Variant TDataSetAdapter::Value(int row, const std::string& fieldName) const {
  // RecordCount is 0 for a closed dataset, so every row is out of range then and the dataset is
  // not asked for a value.
  if (!dataSet_ || row < 0 || row >= RecordCount())
    throw EIndexOutOfBoundsException("TDataSetAdapter", "Value", "строка " + std::to_string(row) + " вне набора");
  return dataSet_->Value(row, fieldName);
}

namespace {

Ptr<TDataSetAdapter> MakePlainAdapter(Ptr<TStaticSet> dataSet, bool ownsDataSet, Ptr<IInterface> project,
                                      Ptr<IInterface> keepAlive) {
  return Make<TDataSetAdapter>(std::move(dataSet), ownsDataSet, std::move(project), std::move(keepAlive));
}

// Atomic, so the maker can be replaced while another thread is making an adapter. It is never
// null: it starts as the plain maker, and SetDataSetAdapterMaker puts that one back when given
// nil.
std::atomic<TDataSetAdapterMaker> g_adapterMaker{&MakePlainAdapter};

}  // namespace

void SetDataSetAdapterMaker(TDataSetAdapterMaker maker) { g_adapterMaker.store(maker ? maker : &MakePlainAdapter); }

Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet, const Ptr<IInterface>& keepAlive) {
  // A nil dataset is answered before the maker runs, since the adapter's constructor would raise
  // for it.
  if (!dataSet) return nullptr;
  return g_adapterMaker.load()(dataSet, ownsDataSet, project, keepAlive);
}

Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet) {
  return GetDataSetAdapter(project, dataSet, ownsDataSet, nullptr);
}

// ---------------------------------------------------------------- transporter

namespace {

constexpr int kPacketFormat = 1;
constexpr const char* kTransporter = "TComTransporter";

[[noreturn]] void badPacket(const std::string& what) {
  throw EIllegalArgumentException(kTransporter, "SetPacket", "пакет набора данных неверен: " + what);
}

// Takes a zero-based index and adds the array's own lower bound, so packets whose arrays start at
// 1 read the same: index 0 is then element 1. The text in what names the missing piece in the
// error.
const Variant& item(const Variant& array, int index, const char* what) {
  if (!array.IsArray() || index >= array.ArrayCount()) badPacket(what);
  return array.At(array.ArrayLow() + index);
}

// A value that can travel: interfaces and arrays stay behind.
Variant plain(const Variant& v) {
  // Null takes the value's place instead of the value being skipped, so later values stay in line
  // with their fields.
  if (v.IsInterface() || v.IsArray()) return Variant::Null();
  return v;
}

}  // namespace

TComTransporter::TComTransporter(Ptr<TStaticSet> dataSet) : dataSet_(std::move(dataSet)) {
  if (!dataSet_) throw EIllegalArgumentException(this, "Create", "DataSet = nil");
}

Variant TComTransporter::GetPacket() const {
  TStaticSet& ds = *dataSet_;
  const int fieldCount = ds.FieldCount();
  Variant fields = Variant::ArrayOf({});
  for (int f = 0; f < fieldCount; ++f) {
    TField* field = ds.Fields(f);
    fields.Append(Variant::ArrayOf({Variant(field->FieldName()), Variant(static_cast<int>(field->DataType())),
                                    Variant(field->Size()), Variant(field->Required() ? 1 : 0)}));
  }
  Variant rows = Variant::ArrayOf({});
  const int count = ds.Active() ? ds.RecordCount() : 0;
  for (int r = 0; r < count; ++r) {
    const TRecordBuffer buf = ds.VisibleBuffer(r);
    std::vector<Variant> row;
    row.reserve(static_cast<std::size_t>(fieldCount) + 1);
    // The status goes first, so a row of three fields has four items and field f sits at position
    // f + 1; SetPacket relies on this layout.
    row.emplace_back(ds.UpdateStatusOf(buf));
    for (int f = 0; f < fieldCount; ++f) row.push_back(plain(ds.Fields(f)->GetBufValue(buf)));
    rows.Append(Variant::ArrayOf(std::move(row)));
  }
  return Variant::ArrayOf({Variant(kPacketFormat), std::move(fields), std::move(rows)});
}

void TComTransporter::SetPacket(const Variant& packet) {
  if (!packet.IsArray() || packet.ArrayCount() != 3) badPacket("ожидается массив из трёх элементов");
  if (item(packet, 0, "формат").AsInt() != kPacketFormat) badPacket("неизвестный формат");
  const Variant& fields = item(packet, 1, "поля");
  const Variant& rows = item(packet, 2, "строки");
  if (!fields.IsArray() || !rows.IsArray()) badPacket("поля и строки должны быть массивами");

  // Read the whole packet before the dataset is touched.
  struct TFieldSpec {
    std::string name;
    TFieldType type;
    int size;
    bool required;
  };
  std::vector<TFieldSpec> specs;
  for (int i = 0; i < fields.ArrayCount(); ++i) {
    const Variant& f = fields.At(fields.ArrayLow() + i);
    if (!f.IsArray() || f.ArrayCount() != 4) badPacket("описание поля " + std::to_string(i));
    const int type = item(f, 1, "тип поля").AsInt();
    // Only codes above ftUnknown and up to ftVariant pass, which keeps the later cast to
    // TFieldType within the range of the enumeration.
    if (type <= static_cast<int>(TFieldType::ftUnknown) || type > static_cast<int>(TFieldType::ftVariant))
      badPacket("тип поля " + std::to_string(type));
    const std::string name = item(f, 0, "имя поля").AsString();
    if (name.empty()) badPacket("пустое имя поля");
    specs.push_back({name, static_cast<TFieldType>(type), item(f, 2, "размер поля").AsInt(), item(f, 3, "").AsInt() != 0});
  }
  for (int r = 0; r < rows.ArrayCount(); ++r) {
    const Variant& row = rows.At(rows.ArrayLow() + r);
    // With two fields each row must have exactly three items. The filling loop below reads values
    // by position without checking again, so it depends on this test.
    if (!row.IsArray() || row.ArrayCount() != static_cast<int>(specs.size()) + 1)
      badPacket("строка " + std::to_string(r));
    const int status = item(row, 0, "статус").AsInt();
    if (status < usUnmodified || status > usDeleted) badPacket("статус строки " + std::to_string(r));
  }

  TStaticSet& ds = *dataSet_;
  // Fields are defined only for a dataset that has none; one with fields keeps its own
  // definitions, and the types and sizes in the packet are then not applied.
  if (ds.FieldCount() == 0) {
    ds.Close();
    for (const TFieldSpec& s : specs) ds.AddFieldDef(s.name, s.type, s.size, s.required);
  }
  ds.Open();
  ds.EmptyDataSet();
  // Packet field -> sector of the dataset (nil: not kept).
  std::vector<TSector*> sectors;
  for (const TFieldSpec& s : specs) {
    TField* f = ds.FindField(s.name);
    // A nil entry is stored for an unknown field rather than left out, because the position in
    // sectors must equal the field's position in the packet rows.
    sectors.push_back(f ? f->Sector() : nullptr);
  }
  ds.BeginUpdate();
  try {
    for (int r = 0; r < rows.ArrayCount(); ++r) {
      const Variant& row = rows.At(rows.ArrayLow() + r);
      // Each row starts as unmodified, receives its values, and only then takes on the packet's
      // status if that differs.
      const TRecordBuffer buf = ds.AppendBuffer(usUnmodified);
      for (std::size_t f = 0; f < sectors.size(); ++f)
        if (sectors[f]) sectors[f]->SetBufVariant(buf, row.At(row.ArrayLow() + 1 + static_cast<int>(f)));
      const int status = row.At(row.ArrayLow()).AsInt();
      if (status != usUnmodified) ds.SetUpdateStatus(buf, status);
    }
  } catch (...) {
    // Closes the update on the failing path as well, so BeginUpdate always has its EndUpdate. The
    // previous rows are already gone at this point.
    ds.EndUpdate();
    throw;
  }
  ds.EndUpdate();
  ds.First();
}

Ptr<TComTransporter> GetComTransporter(const Ptr<TStaticSet>& dataSet) {
  if (!dataSet) return nullptr;
  return Make<TComTransporter>(dataSet);
}

}  // namespace vt
