// The caption side of details: a detail asks for its caption, a caption
// record deletes its details' records before it goes, an opened detail is
// re-filtered in memory for the caption's current record, the caption
// stands on the record that owns a detail, and the handbook of a field.

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/DetailControllers.h"
#include "lib/layer/LayerDetails.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// The layer travels in event bags as an interface value, the form GetCaption reads back with
// AsItf.
Variant layerValueLayerCaption(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }
}  // namespace

// ---------------------------------------------------------------------------
// The caption of a detail

Ptr<ILayer> TLayer::GetCaption() {
  // Nobody to answer: no bag.
  if (EventsDisabled() || !GetDelegate("ПолучитьСлойЗаголовка")) return nullptr;
  // The bag carries both question and answer: the detail goes in, and a listener such as
  // TGetCaptionLayerListener puts the caption into the same bag. It stays without kCaptionParam
  // when no listener answers, which gives nil.
  Ptr<IParamValues> bag = NewParams({{kDetailParam, layerValueLayerCaption(this)}});
  FireEvent("ПолучитьСлойЗаголовка", bag.get());
  if (!bag->CheckValue(kCaptionParam)) return nullptr;
  return bag->AsItf<ILayer>(kCaptionParam);
}

// Keeps a plain pointer to the layer plus its stub. The stub is what later tells whether the
// pointer may still be used, so both must come from the same layer.
TLayerRoleController::TLayerRoleController(TLayer* layer)
    : layer_(layer), stub_(layer ? layer->GetLayerStub() : nullptr) {}

TLayerRoleController::~TLayerRoleController() = default;

// Nil once the stub reports the layer gone, and also when the controller was made without a layer.
TLayer* TLayerRoleController::Layer() const noexcept { return stub_ && !stub_->LayerGone() ? layer_ : nullptr; }

// A call that arrives after the layer has gone does nothing, so Run of the derived controllers can
// use layer_ directly.
void TLayerRoleController::Perform(IParamValues* params) {
  if (Layer()) Run(params);
}

void TGetCaptionLayerListener::Run(IParamValues* params) {
  if (params && layer_) params->Set_Value(kCaptionParam, layerValueLayerCaption(layer_));
}

// ---------------------------------------------------------------------------
// Cascade delete

void TDeleteCaptionController::Run(IParamValues* params) {
  if (!layer_) return;
  struct TRow {
    std::string Name;
    int Aggregation;
  };
  // Names and aggregation types are copied out before any detail is touched, because Find moves
  // the shared field description to another record.
  std::vector<TRow> rows;
  {
    const std::string names = layer_->GetDetailsNamesText(0);
    if (names.empty()) return;
    Ptr<ILayerFieldsDescription> fields = layer_->GetDescription()->GetFieldsDescription();
    std::string item;
    // Runs one step past the end so that the last name is flushed too: "A,B" stores A at i = 1 and
    // B at i = 3. Empty and unknown names are dropped.
    for (std::size_t i = 0; i <= names.size(); ++i) {
      if (i == names.size() || names[i] == ',') {
        if (!item.empty() && fields->Find(item)) rows.push_back({item, fields->GetAggregateType()});
        item.clear();
      } else {
        item += names[i];
      }
    }
  }
  const bool isVirtual = layer_->Get_IsVirtualDetail();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // Aggregation 6 deletes the detail's records in any case, 2 only when this layer is not a
    // virtual detail. For a virtual detail 2 falls to the branch below, which keeps the records
    // and only descends, as 5 does.
    if ((it->Aggregation == 2 && !isVirtual) || it->Aggregation == 6) {
      Ptr<ILayer> detail = layer_->GetDetail(it->Name, 0, false);
      TStaticSet* ds = detail ? detail->GetData() : nullptr;
      if (!ds) continue;
      const int types = ds->UpdateRecordTypes();
      const bool filtered = ds->Filtered();
      try {
        // Records hidden by the filter must go as well. Deleted records are left out of the view,
        // so each Delete shrinks it and the loop ends when it is empty.
        ds->SetFiltered(false);
        ds->SetUpdateRecordTypes(rtAllButDeleted);
        while (!ds->IsEmpty()) {
          ds->First();
          ds->Delete();
        }
      } catch (...) {
        ds->SetUpdateRecordTypes(types);
        ds->SetFiltered(filtered);
        throw;
      }
      ds->SetUpdateRecordTypes(types);
      ds->SetFiltered(filtered);
    } else if (isVirtual || it->Aggregation == 5) {
      Ptr<ILayer> detail = layer_->GetDetail(it->Name, 0, false);
      TStaticSet* ds = detail ? detail->GetData() : nullptr;
      if (!ds) continue;
      ds->PushView();
      try {
        ds->ResetView(vrAll);
        ds->SetUpdateRecordTypes(rtAllButDeleted);
        if (!ds->IsEmpty()) {
          // The recursion needs the concrete TLayer, so the layer is taken from the stub when
          // there is one; other kinds of layer are skipped.
          Ptr<ILayer> own = detail->GetLayerStub() ? detail->GetLayerStub()->GetLayer() : detail;
          auto* deeper = dynamic_cast<TLayer*>(own.get());
          if (deeper) {
            auto level = Make<TDeleteCaptionController>(deeper);
            // The same controller runs once for each record with the cursor on it, so deeper
            // details are handled by the aggregation of their own fields.
            for (ds->First(); !ds->Eof(); ds->Next()) level->Perform(params);
          }
        }
      } catch (...) {
        ds->PopView();
        throw;
      }
      ds->PopView();
    }
  }
}

// ---------------------------------------------------------------------------
// In-memory filter of a detail, positioning, handbooks

void TLayer::FilterDetailForCaption(ILayer& detail, const std::string& name) {
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  Ptr<ILayerDescription> detailDescription = detail.GetDescription();
  if (!fields || !detailDescription) return;
  fields->FindByName(name);
  const int type = fields->GetFieldType();
  const std::string linkName = fields->GetLinkedName();
  Ptr<IList> links =
      FindDetailRefFields(*detailDescription, FindDetailRefName(*detailDescription, linkName, type), false);

  // Parameters are gathered in a fresh object, first from the event's handlers and then from the
  // condition controller; the detail's own context is replaced only afterwards.
  Ptr<IVariables> context = CoVariables::Create();
  auto assign = Make<TAssignParamsEvent>(Ptr<IObject>(static_cast<IObject*>(this)), contextParams_, context, 5);
  FireEvent("ПередачаПараметров",
            NewParams({{kAssignParamsEventParam, Variant(Ptr<IAssignParamsEvent>(assign.get()))}}).get());
  if (Ptr<IController> condition = GetDetailConditionController()) {
    Ptr<IParamValues> p = NewParams({{kLayerParam, layerValueLayerCaption(&detail)},
                                     {kLayerContextParam, Variant(static_cast<IInterface*>(context.get()))},
                                     {kLinkInfoParam, Variant(static_cast<IInterface*>(links.get()))},
                                     {kByOldValuesParam, false},
                                     {kCaptionRefNameParam, name}});
    condition->Perform(p.get());
  }

  TStaticSet* ds = detail.GetData();
  if (!ds) return;
  ds->SetFiltered(false);
  if (Ptr<IVariables> detailContext = detail.GetContextParams()) {
    // The detail keeps its context object and only the contents change; clearing first removes
    // values left from the previous caption record.
    detailContext->Clear();
    detailContext->Assign(context.get());
  }
  Ptr<IController> apply;
  try {
    // An unregistered controller means no filter; any other error goes to the caller.
    apply = CreateController(kApplyConstraintsFilterController);
  } catch (const EControllerNotRegistered&) {
    apply = nullptr;
  }
  Ptr<IParamValues> bag = NewParams({{"Layer", layerValueLayerCaption(&detail)}, {"НеОчищать", true}});
  if (apply) apply->Perform(bag.get());
  if (bag->CheckValue("Фильтр")) {
    ds->SetFilter(bag->AsString("Фильтр"));
    ds->SetFiltered(true);
  } else {
    // Without a filter text the old one is cleared, otherwise the detail would still be narrowed
    // for an earlier caption record.
    ds->SetFilter("");
    ds->SetFiltered(false);
  }
}

bool TLayer::LocateForDetail(ILayer& detail) {
  if (!details_) return false;
  int id = 0;
  std::string name;
  if (!FindCurrentDetailName(&detail, id, name)) return false;
  TField* f = data_->Active() ? data_->FindField("ID") : nullptr;
  if (!f) return false;
  const int current = f->IsNull() ? 0 : f->AsInteger();
  // Already on the owner, so the cursor does not move: with id 7 a current ID of 7 returns here,
  // while 9 leads to Locate. A null ID counts as 0.
  if (current == id) return true;
  return data_->Locate("ID", Variant(id));
}

Ptr<ILayer> TLayer::GetHandbookForRecord(const std::string& fieldName, bool& located) {
  located = false;
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  if (!fields || !fields->Find(fieldName)) return nullptr;
  // Read before the lookups, while the description still stands on the requested field.
  const int linkedField = fields->GetLinkedField();
  const std::string ownName = fields->GetFieldName();
  // Unset hook: the handbook link the customizer keeps for the field (a
  // reference field's handbook link).
  auto lookup = [this](const std::string& name, bool& found) -> Ptr<ILayer> {
    // A set hook replaces the customizer entirely, even when it answers nil.
    if (auto& hook = DetailServiceHooks().GetHandbookLayer) return hook(*this, name, found);
    Ptr<IInterface> info = customizer_ ? customizer_->GetLinkedFieldInfo(name) : nullptr;
    if (Ptr<ILayerHandbookObject> handbook = Query<ILayerHandbookObject>(info)) {
      Ptr<ILayer> source = handbook->GetSourceLayer();
      found = handbook->LocateForStoredFields();
      return source;
    }
    return nullptr;
  };
  if (Ptr<ILayer> handbook = lookup(ownName, located)) return handbook;
  if (linkedField == 0) return nullptr;
  // The field has no handbook of its own, so the field it is linked to is tried: a linked field of
  // 12 moves the description to ID 12 and asks again by that name.
  if (!fields->Locate("ID", Variant(linkedField))) return nullptr;
  return lookup(fields->GetFieldName(), located);
}

Ptr<IController> TLayer::GetDetailConditionController() {
  return RoleController(TLayerControllerRole::DetailCondition);
}

}  // namespace vt
