#include "platform/host/DataSetAdapter.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

TDataSetAdapter::TDataSetAdapter(Ptr<TStaticSet> dataSet, bool ownsDataSet, Ptr<IInterface> project)
    : dataSet_(std::move(dataSet)), owns_(ownsDataSet), project_(std::move(project)) {
  if (!dataSet_) throw EIllegalArgumentException(this, "Create", "DataSet = nil");
}

TDataSetAdapter::~TDataSetAdapter() { release(); }

void TDataSetAdapter::DoFinalize() { release(); }

void TDataSetAdapter::release() {
  Ptr<TStaticSet> data = std::move(dataSet_);
  project_ = nullptr;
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
  if (!dataSet_ || row < 0 || row >= RecordCount())
    throw EIndexOutOfBoundsException("TDataSetAdapter", "Value", "строка " + std::to_string(row) + " вне набора");
  TField* field = dataSet_->FieldByName(fieldName);
  return field->GetBufValue(dataSet_->VisibleBuffer(row));
}

namespace {
TDataSetAdapterMaker& Maker() {
  static TDataSetAdapterMaker maker = nullptr;
  return maker;
}
}  // namespace

void SetDataSetAdapterMaker(TDataSetAdapterMaker maker) { Maker() = maker; }

Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet) {
  if (!dataSet) return nullptr;
  if (TDataSetAdapterMaker maker = Maker()) return maker(project, dataSet, ownsDataSet);
  return Make<TDataSetAdapter>(dataSet, ownsDataSet, project);
}

}  // namespace vt
