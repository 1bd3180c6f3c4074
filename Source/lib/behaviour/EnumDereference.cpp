/*
 * Gives a caller a data set in which enumeration codes are replaced by texts of their names. Init
 * builds a copy with the layer's field order, putting a text field in place of each enumeration
 * field and recording a dereference for it. Perform then pumps the records across, with a hook
 * that computes those texts record by record, and returns an adapter over the copy. A layer
 * without enumeration fields needs no copy, so its own data is handed out.
 */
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
// Field type codes of the layer description: 8 leads to TEnumDereference and 18 to
// TMultiEnumDereference, and both get a target field of type 3.
constexpr int kEnumFieldType = 8;
constexpr int kMultiEnumFieldType = 18;
constexpr int kTextFieldType = 3;

}  // namespace

// ---------------------------------------------------------------- controller

std::unique_ptr<TEnumList> TLayerEnumDereferenceController::Init(ILayer& layer, TStaticSet& copy) {
  auto list = std::make_unique<TEnumList>();
  TStaticSet* data = layer.GetData();
  copy.Close();
  copy.ClearFields();
  // A layer without data yields an open copy with no fields and an empty list, which sends Perform
  // down its no-copy branch.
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
    // A field the description does not know keeps type 0 and is therefore cloned unchanged.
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
    // items is null when no manager was found; the dereference is still created, so the text field
    // keeps its place in the copy.
    Ptr<TStaticSet> items = manager ? manager->GetEnumStore().GetEnum(enumId) : nullptr;
    if (type == kEnumFieldType)
      list->Add(std::make_unique<TEnumDereference>(type, from, target, items));
    else
      list->Add(std::make_unique<TMultiEnumDereference>(type, from, target, items));
  }
  // Opened after the loop, once all fields are defined.
  copy.Open();
  return list;
}

void TLayerEnumDereferenceController::Perform(IParamValues* params) {
  CheckRequiredParams(kClassName, params, {"Слой"});
  const Variant held = params->Get_Value("Слой");
  // The parameter may hold a wrapper around the layer, so it is unwrapped; anything that is no
  // interface ends in the exception below.
  Ptr<ILayer> layer = held.IsInterface() ? vz::UnwrapLayer(held.AsInterface().get()) : nullptr;
  if (!layer) throw Exception(std::string(kClassName) + ".Perform: в параметре Слой требуется слой");
  Ptr<IInterface> project(GetProjectItf());
  Ptr<TStaticSet> copy = Make<TStaticSet>();
  std::unique_ptr<TEnumList> list = Init(*layer, *copy);
  Ptr<TDataSetAdapter> adapter;
  if (!list->Empty()) {
    TStaticSet* data = layer->GetData();
    // With inactive data the copy stays open but empty, and the adapter is still made over it.
    if (data && data->Active()) {
      // The pump appends one record per record of the layer's view, in view
      // order: the hook reads the layer's record of the same position.
      int row = 0;
      TPumpRecordHook saved = copy->SetOnPumpRecord([&](TStaticSet& target, TRecordBuffer) {
        // Source fields read through the data set's read buffer, so it is pointed at the matching
        // record while the names are computed: the first pumped record reads view position 0, the
        // next position 1. The previous buffer is put back on failure too, or later reads of the
        // layer would see the wrong record.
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
      // The hook captures row, data and list by reference, so it must not stay on the copy, which
      // outlives this block.
      copy->SetOnPumpRecord(saved);
      copy->First();
    }
    // The dereferences hold pointers to fields of both data sets and have done their work, so they
    // are dropped before the copy is handed on.
    list.reset();
    adapter = GetDataSetAdapter(project, copy, true);
  } else {
    list.reset();
    copy->Close();
    copy = nullptr;
    // Here the caller gets the layer's live data, not a snapshot, and the layer is passed along
    // with it.
    adapter = GetDataSetAdapter(project, Ptr<TStaticSet>(layer->GetData()), false, Ptr<IInterface>(layer));
  }
  params->Set_Value("Результат", Variant(Ptr<IInterface>(adapter)));
}

void RegisterEnumDereferenceController() {
  // A single instance is registered for the name; Perform keeps its working state in locals, so
  // one call leaves nothing behind for the next.
  RegisterController(kEnumDereferenceControllerName, Make<TLayerEnumDereferenceController>());
}

}  // namespace vt
