#include "lib/behaviour/EnumDereference.h"

#include <algorithm>
#include <string>

#include "lib/com/LayerAdapters.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

constexpr const char* kClassName = "TLayerEnumDereferenceController";
constexpr int kEnumFieldType = 8;
constexpr int kMultiEnumFieldType = 18;
constexpr int kTextFieldType = 3;
constexpr int kMaxListedItems = 32;

}  // namespace

// ---------------------------------------------------------------- one field

TEnumDereference::TEnumDereference(int kind, TField* source, TField* target, Ptr<TStaticSet> enumData)
    : kind_(kind), source_(source), target_(target), enumData_(std::move(enumData)) {
  if (enumData_) {
    name_ = enumData_->FindField("Name");
    // Keyed by value: the keyed search of CalcValue, the value order of the
    // multi-enumeration walk.
    if (enumData_->Active() && enumData_->FindField("Val")) enumData_->SetIndexFieldNames("Val");
  }
}

TEnumDereference::~TEnumDereference() {
  if (enumData_) {
    enumData_->Close();
    enumData_ = nullptr;
  }
}

void TEnumDereference::writeTarget(const Variant& value) {
  if (!target_) return;
  TStaticSet* ds = target_->DataSet();
  if (!ds || !ds->Active()) return;
  const TDataSetState state = ds->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
    target_->SetValue(value);
    return;
  }
  // A browsing record (the pump's new record) is written in place: it keeps
  // its update status.
  const TRecordBuffer buf = ds->CurrentBuffer();
  if (buf == NoBuffer || !target_->Sector()) return;
  target_->Sector()->SetBufVariant(buf, value);
}

void TEnumDereference::CalcValue() {
  if (!source_ || !target_ || !name_ || !enumData_->Active()) return;
  // A null code names no item (not the item of 0).
  if (source_->IsNull()) return;
  if (!enumData_->FindKeyInt(source_->AsLargeInt())) return;
  writeTarget(name_->Value());
}

void TMultiEnumDereference::CalcValue() {
  if (!source_ || !target_) return;
  writeTarget(Variant::Null());
  if (!name_ || !enumData_->Active()) return;
  const std::int64_t bits = source_->IsNull() ? 0 : source_->AsLargeInt();
  std::string text;
  const int n = std::min(enumData_->VisibleCount(), kMaxListedItems);
  for (int i = 0; i < n; ++i)
    if (bits & (std::int64_t{1} << i)) text += name_->GetBufValue(enumData_->VisibleBuffer(i)).AsString() + "; ";
  if (text.empty()) return;
  text.resize(text.size() - 2);
  writeTarget(Variant(text));
}

void TEnumList::CalcValues(TStaticSet&) {
  for (const auto& item : items_) item->CalcValue();
}

// ---------------------------------------------------------------- controller

std::unique_ptr<TEnumList> TLayerEnumDereferenceController::Init(ILayer& layer, TStaticSet& copy) {
  auto list = std::make_unique<TEnumList>();
  TStaticSet* data = layer.GetData();
  copy.Close();
  copy.ClearFields();
  if (!data) {
    copy.Open();
    return list;
  }
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<TLayersManager> manager = Query<TLayersManager>(layer.GetManager());
  if (!manager) manager = FindLayersManager();
  // Fields in the layer's order; each enumeration field of the description
  // becomes a text of the names in its place.
  for (int i = 0; i < data->FieldCount(); ++i) {
    TField* from = data->Fields(i);
    int type = 0;
    int enumId = 0;
    if (fields && fields->Find(from->FieldName())) {
      type = fields->GetFieldType();
      enumId = fields->GetEnumId();
    }
    if (type != kEnumFieldType && type != kMultiEnumFieldType) {
      copy.AddField(from->CloneDef());
      continue;
    }
    TLayerFieldAttrs attrs;
    attrs.FieldName = from->FieldName();
    attrs.DisplayLabel = from->DisplayLabel();
    attrs.FieldType = kTextFieldType;
    attrs.FieldSize = kEnumNamesFieldSize;
    TField* target = CreateLayerField(copy, attrs);
    Ptr<TStaticSet> items = manager ? manager->GetEnumStore().GetEnum(enumId) : nullptr;
    if (type == kEnumFieldType)
      list->Add(std::make_unique<TEnumDereference>(type, from, target, items));
    else
      list->Add(std::make_unique<TMultiEnumDereference>(type, from, target, items));
  }
  copy.Open();
  return list;
}

void TLayerEnumDereferenceController::Perform(IParamValues* params) {
  CheckRequiredParams(kClassName, params, {"Слой"});
  const Variant held = params->Get_Value("Слой");
  Ptr<ILayer> layer = held.IsInterface() ? vz::UnwrapLayer(held.AsInterface().get()) : nullptr;
  if (!layer) throw Exception(std::string(kClassName) + ".Perform: в параметре Слой требуется слой");
  Ptr<IInterface> project(GetProjectItf());
  Ptr<TStaticSet> copy = Make<TStaticSet>();
  std::unique_ptr<TEnumList> list = Init(*layer, *copy);
  Ptr<TDataSetAdapter> adapter;
  if (!list->Empty()) {
    TStaticSet* data = layer->GetData();
    if (data && data->Active()) {
      // The pump appends one record per record of the layer's view, in view
      // order: the hook reads the layer's record of the same position.
      int row = 0;
      TPumpRecordHook saved = copy->SetOnPumpRecord([&](TStaticSet& target, TRecordBuffer) {
        const TRecordBuffer before = data->SetReadBuffer(data->VisibleBuffer(row++));
        try {
          list->CalcValues(target);
        } catch (...) {
          data->SetReadBuffer(before);
          throw;
        }
        data->SetReadBuffer(before);
      });
      try {
        copy->PumpData(*data, usUnmodified);
      } catch (...) {
        copy->SetOnPumpRecord(saved);
        throw;
      }
      copy->SetOnPumpRecord(saved);
      copy->First();
    }
    list.reset();
    adapter = GetDataSetAdapter(project, copy, true);
  } else {
    list.reset();
    copy->Close();
    copy = nullptr;
    adapter = GetDataSetAdapter(project, Ptr<TStaticSet>(layer->GetData()), false, Ptr<IInterface>(layer));
  }
  params->Set_Value("Результат", Variant(Ptr<IInterface>(adapter)));
}

void RegisterEnumDereferenceController() {
  RegisterController(kEnumDereferenceControllerName, Make<TLayerEnumDereferenceController>());
}

}  // namespace vt
