/*
 * Gives named access to three sides of a layer: its details, the fields of its current record and
 * the handbooks its fields refer to. NewLayerPropsAccessor picks the class, and each class answers
 * single names through Get_PropValue and a full listing through EnumProps, whose rows are all
 * built by Row. Reads depend on the dataset having a current record, which HasCurrentRecord
 * decides for details and fields alike. Handbook lookup may go through a second layer, the proxy,
 * which is kept in the layer's context variables and reused between calls.
 */
#include "lib/behaviour/LayerAccessors.h"

#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kProxyLayerVar = "$System.HandbookProxyLayer";

Ptr<IParamValues> Row(const std::string& name, int kind, const Variant& value) {
  return NewParams({{accPropParams[0], name}, {accPropParams[1], kind}, {accPropParams[2], value}});
}

// An empty pointer becomes Null, so callers test one kind of "nothing" and never meet an interface
// variant holding no object.
Variant LayerValue(const Ptr<ILayer>& layer) {
  return layer ? Variant(static_cast<IInterface*>(layer.get())) : Variant::Null();
}

// A record being inserted counts even while the dataset still reports itself empty, so the fields
// of a first new record can be read and written. A null dataset gives false.
bool HasCurrentRecord(TStaticSet* data) {
  return data && data->Active() && (!data->IsEmpty() || data->State() == TDataSetState::dsInsert);
}

// The record lookup is called on TLayer, not on the interface, so any other implementation of
// ILayer is refused by name here.
TLayer& AsTLayer(ILayer& layer) {
  auto* own = dynamic_cast<TLayer*>(&layer);
  if (!own) throw Exception("TLayerHandbookAccessor: слой " + layer.GetAlias() + " не является TLayer");
  return *own;
}

}  // namespace

// ---------------------------------------------------------------- details

// A caption without a current record (a document of which nothing was
// found) has no detail: Null, as its fields answer Null.
Variant TLayerDetailsAccessor::Get_PropValue(const std::string& name) {
  if (!HasCurrentRecord(layer_->GetData())) return Variant::Null();
  return LayerValue(layer_->GetDetail(name));
}

Ptr<IList> TLayerDetailsAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  for (const std::string& raw : layer_->GetDetailsNames()) {
    const std::string name = Trim(raw);
    // The catch sits inside the loop, so a detail that fails costs only its own row and the
    // remaining names are still listed.
    try {
      list->Add(Variant(Row(name, kAccessorDetailKind, LayerValue(layer_->GetDetail(name)))));
    } catch (const std::exception&) {
      list->Add(Variant(Row(name, kAccessorTextKind, "Ошибка при получении детализации!")));
    }
  }
  return list;
}

// ---------------------------------------------------------------- fields

TDatasetFieldsAccessor::TDatasetFieldsAccessor(Ptr<TStaticSet> dataSet) : dataSet_(std::move(dataSet)) {}
// Defined here, where TStaticSet is a complete type; the header only declares it.
TDatasetFieldsAccessor::~TDatasetFieldsAccessor() = default;

Variant TDatasetFieldsAccessor::Get_PropValue(const std::string& name) {
  if (!HasCurrentRecord(dataSet_.get())) return Variant::Null();
  TField* field = dataSet_->FindField(name);
  return field ? field->Value() : Variant::Null();
}

// Without a current record or a matching field the write is dropped silently. The change is not
// posted here; the dataset stays in edit or insert state for the caller to finish.
void TDatasetFieldsAccessor::Set_PropValue(const std::string& name, const Variant& value) {
  if (!HasCurrentRecord(dataSet_.get())) return;
  TField* field = dataSet_->FindField(name);
  if (!field) return;
  const TDataSetState state = dataSet_->State();
  // Edit is called only when no edit or insert is under way, so a record being inserted keeps its
  // state and the values already entered.
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) dataSet_->Edit();
  field->SetValue(value);
}

// The fields are listed even without a current record, with Null values, so a caller can still
// learn their names.
Ptr<IList> TDatasetFieldsAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  if (!dataSet_) return list;
  const bool hasRecord = HasCurrentRecord(dataSet_.get());
  for (int i = 0; i < dataSet_->FieldCount(); ++i) {
    TField* field = dataSet_->Fields(i);
    list->Add(Variant(Row(field->FieldName(), kAccessorFieldKind, hasRecord ? field->Value() : Variant::Null())));
  }
  return list;
}

// ---------------------------------------------------------------- handbooks

Ptr<ILayer> TLayerHandbookAccessor::proxyLayer() {
  // Returns the proxy stored in the context, or builds one and stores it there. A layer without
  // context parameters gets a new proxy on each call.
  Ptr<IVariables> context = layer_->GetContextParams();
  if (context && context->Has(kProxyLayerVar)) {
    const Variant held = context->Value(kProxyLayerVar);
    if (Ptr<ILayer> proxy = held.IsInterface() ? held.AsItf<ILayer>() : nullptr) return proxy;
  }
  Ptr<TLayersManager> manager = Query<TLayersManager>(layer_->GetManager());
  if (!manager) throw Exception("TLayerHandbookAccessor: у слоя " + layer_->GetAlias() + " нет менеджера слоёв");
  Ptr<ILayer> proxy;
  manager->CreateLayer(Variant(layer_->GetAlias()), proxy);
  if (!proxy) throw Exception("TLayerHandbookAccessor: слой " + layer_->GetAlias() + " не создан");
  proxy->OpenEmpty();
  // The context does not yet hold the new proxy at this point, so the proxy's own variables are
  // not given a reference to itself.
  if (context && proxy->GetContextParams()) proxy->GetContextParams()->Assign(context.get());
  // The proxy only carries values: its dataset's record handlers go (a new
  // record draws no identifier, gets no defaults, runs no field handler).
  // The layer's own events stay: its handbooks get their parameters.
  if (TStaticSet* data = proxy->GetData()) {
    data->SetOnOperation(nullptr);
    data->SetOnCreateRecord(nullptr);
    data->SetOnPumpRecord(nullptr);
    data->SetOnFieldChange(nullptr);
  }
  if (context) context->SetValue(kProxyLayerVar, Variant(static_cast<IInterface*>(proxy.get())));
  return proxy;
}

// The prefixes are read in the order "@", then "*": "@*Имя" uses both, while "*@Имя" leaves "@Имя"
// as the name to look up. "*" is always removed but takes effect only when the layer has
// lobNoLinkedFields.
Variant TLayerHandbookAccessor::Get_PropValue(const std::string& nameIn) {
  std::string name = nameIn;
  if (name.empty()) return Variant::Null();
  bool always = false;
  if (name[0] == '@') {
    always = true;
    name.erase(0, 1);
  }
  bool viaProxy = false;
  if (!name.empty() && name[0] == '*') {
    viaProxy = (layer_->GetLayerOptions() & lobNoLinkedFields) != 0;
    name.erase(0, 1);
  }
  bool found = false;
  Ptr<ILayer> handbook;
  if (viaProxy) {
    Ptr<ILayer> proxy;
    TStaticSet* proxyData = nullptr;
    // A failure on the proxy path is answered with Null, while the direct path below lets
    // exceptions reach the caller.
    try {
      proxy = proxyLayer();
      proxyData = proxy->GetData();
      TStaticSet* own = layer_->GetData();
      // A temporary record receives the current values so the lookup can run against it, and is
      // cancelled afterwards. Without a current record in the own dataset it stays unfilled.
      proxyData->Append();
      if (HasCurrentRecord(own))
        for (int i = 0; i < own->FieldCount(); ++i) {
          TField* from = own->Fields(i);
          // Stored values only, past the fields' read-only flags (system
          // fields and the key of a handbook link are read-only).
          if (TField* to = proxyData->FindField(from->FieldName()); to && to->Sector() && from->Sector())
            SetStoredValue(*to, from->Value());
        }
      handbook = AsTLayer(*proxy).GetHandbookForRecord(name, found);
      proxyData->Cancel();
    } catch (const std::exception&) {
      // The proxy may be reused by the next call, so it must not be left in insert state. An error
      // during this cancel is swallowed because the answer is Null either way.
      if (proxyData && proxyData->State() == TDataSetState::dsInsert) {
        try {
          proxyData->Cancel();
        } catch (...) {
        }
      }
      return Variant::Null();
    }
  } else {
    handbook = AsTLayer(*layer_).GetHandbookForRecord(name, found);
  }
  // A missing handbook raises even with "@"; that prefix only covers a handbook that exists but
  // has no matching record.
  if (!handbook) throw Exception("Не удалось получить справочник " + name + " для слоя " + layer_->GetAlias());
  return found || always ? LayerValue(handbook) : Variant::Null();
}

Ptr<IList> TLayerHandbookAccessor::EnumProps() {
  auto list = Make<TArrayList>();
  Ptr<ILayerDescription> description = layer_->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<ILayerCustomizer> customizer = layer_->GetCustomizer();
  if (!fields || !customizer) return list;
  // Every field for which the customizer keeps a link, whatever its kind.
  std::vector<std::string> names;
  Ptr<IList> all = fields->GetEntityList("");
  for (int i = 0; all && i < all->Count(); ++i)
    if (auto field = all->Get(i).AsItf<ILayerFieldDescription>()) names.push_back(field->GetFieldName());
  for (const std::string& name : names) {
    // Fields without a link are passed over before any lookup, so they produce neither a row nor
    // an error text.
    if (!customizer->GetLinkedFieldInfo(name)) continue;
    try {
      // The name goes in without prefixes, so the layer itself is searched and a link with no
      // matching record is listed with Null.
      list->Add(Variant(Row(name, kAccessorHandbookKind, Get_PropValue(name))));
    } catch (const std::exception&) {
      list->Add(Variant(Row(name, kAccessorTextKind, "Ошибка при получении справочника!")));
    }
  }
  return list;
}

// Kinds are matched exactly and only in these three English spellings; anything else raises. mode
// reaches the handbook accessor alone.
Ptr<IPropsAccessor> NewLayerPropsAccessor(ILayer& layer, const std::string& kind, int mode) {
  Ptr<ILayer> held(&layer);
  if (kind == "Detail") return Make<TLayerDetailsAccessor>(held);
  if (kind == "Field") return Make<TDatasetFieldsAccessor>(Ptr<TStaticSet>(layer.GetData()));
  if (kind == "Handbook") return Make<TLayerHandbookAccessor>(held, mode);
  throw EIllegalArgumentException("uLayerHelpers", "NewLayerPropsAccessor", "неизвестный вид методов доступа \"" + kind + "\"");
}

}  // namespace vt
