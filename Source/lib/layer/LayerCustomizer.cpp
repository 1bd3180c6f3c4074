/*
 * Turns a layer's field description into the fields of a dataset and passes what happens in that
 * dataset on to the layer. CustomizeData rebuilds the fields and then attaches two hooks; from
 * there an operation runs through TCustomizerOperationSlot to DataSetOperation, on to the Std
 * methods and out through events_, while field changes go to events_ directly. One dataset at a
 * time is hooked, and hooked_ remembers it so that the hooks can be cleared. SetEvents(nullptr)
 * cuts the whole path, and finalizing starts with it.
 */
#include "lib/layer/LayerCustomizer.h"

#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/handbooks/HandbookLink.h"
#include "platform/text/Text.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

// Dataset operation codes the customizer reports (the rest stay silent).
bool reported(int code) {
  switch (code) {
    case dsoCancel:
    case dsoOpen:
    case dsoInsert:
    case dsoEdit:
    case dsoDelete:
    case dsoPost:
    case dsoScroll:
    case dsoFilter:
    case dsoRevert:
      return true;
    default:
      return false;
  }
}


}  // namespace

// Can be called repeatedly: a column already there is answered as it is, and only a newly made one
// is hidden.
TField* AddEntityIndexField(TStaticSet& data) {
  if (TField* f = data.FindField(kEntityIndexField)) return f;
  TField* f = LayerFieldTypes().GetFieldType(1).CreateFieldDefault(data, kEntityIndexField);
  f->SetVisible(false);
  return f;
}

void TMinimalLayerCustomizer::SetEvents(ILayerCustomizerEvents* events) {
  events_ = events;
  // Detaching is one-way for the layer: a later call with events sets events_ again but does not
  // bring layer_ back, and the hooks return only with the next AttachHooks.
  if (!events) {
    layer_ = nullptr;
    if (hooked_) {
      hooked_->SetOnOperation(nullptr);
      hooked_->SetOnFieldChange(nullptr);
      hooked_.reset();
    }
  }
}

void TMinimalLayerCustomizer::DoFinalize() {
  // Detached before the links finalize, so dataset operations during that work no longer reach the
  // layer.
  SetEvents(nullptr);
  for (auto& [name, link] : links_)
    if (Ptr<IObject> o = link.as<IObject>()) o->Finalize();
  links_.clear();
}

Ptr<IInterface> TMinimalLayerCustomizer::GetLinkedFieldInfo(const std::string& fieldName) {
  if (!layer_) return nullptr;
  // The upper-cased key makes requests that differ only in letter case share one link.
  const std::string key = UpperCase(fieldName);
  auto it = links_.find(key);
  if (it != links_.end()) return it->second;
  Ptr<ILayerDescription> description = layer_->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  // Find also places the description on the field, so GetFieldType answers for that field; the
  // order of the tests matters.
  if (!fields || !fields->Find(fieldName) || fields->GetFieldType() != 13) return nullptr;
  Ptr<IInterface> link(NewHandbookLinkForField(*layer_, fieldName));
  // Only a link that was made is kept; after a nil answer the next request tries again.
  if (link) links_.emplace(key, link);
  return link;
}

TMinimalLayerCustomizer::~TMinimalLayerCustomizer() {
  // Both hooks hold this object's address, and the dataset is counted and may outlive the
  // customizer, so they must be cleared here.
  if (hooked_) {
    hooked_->SetOnOperation(nullptr);
    hooked_->SetOnFieldChange(nullptr);
  }
}

void TMinimalLayerCustomizer::AttachHooks(TStaticSet& data) {
  // Only a different dataset is released; for the same one the assignments below simply replace
  // its hooks.
  if (hooked_ && hooked_.get() != &data) {
    hooked_->SetOnOperation(nullptr);
    hooked_->SetOnFieldChange(nullptr);
  }
  hooked_ = Ptr<TStaticSet>(&data);
  // The dataset is let go when the customizer goes: the cell stays full.
  data.SetOnOperation(TCustomizerOperationSlot{
      std::make_shared<TMinimalLayerCustomizer*>(this),
      [](const void* cell) { return *static_cast<TMinimalLayerCustomizer* const*>(cell); }});
  data.SetOnFieldChange([this](TField& field) {
    if (events_) events_->StdFieldChange(field);
  });
}

void TCustomizerOperationSlot::operator()(TStaticSet& ds, int operation, bool after) const {
  if (TMinimalLayerCustomizer* c = customizer ? customizer(cell.get()) : nullptr) c->DataSetOperation(ds, operation, after);
}

bool CursorMovesUnheard(const TStaticSet& data) {
  if (data.OnCursorMove()) return false;
  const TOperationHook& hook = data.OnOperation();
  if (!hook) return true;
  // The target is nil when the hook holds another kind of callable. What that one does with a move
  // is unknown, so the cursor counts as heard.
  const TCustomizerOperationSlot* slot = hook.target<TCustomizerOperationSlot>();
  if (!slot) return false;
  const TMinimalLayerCustomizer* c = slot->customizer ? slot->customizer(slot->cell.get()) : nullptr;
  if (!c || !c->events_) return true;
  // Events without a layer have a receiver whose handlers cannot be looked up, so the answer is
  // the cautious one.
  if (!c->layer_) return false;
  // A move reaches the layer (TLayer::StdBeforeOperation and
  // StdAfterOperation) as its two events of the cursor and nothing else; the
  // full customizer does nothing of its own on a move.
  return !c->layer_->GetDelegate("ДоСмещенияКурсора") && !c->layer_->GetDelegate("ПослеСмещенияКурсора");
}

void TMinimalLayerCustomizer::DataSetOperation(TStaticSet& ds, int operation, bool after) {
  // Operations outside the reported list end here, both before and after they run.
  if (!events_ || !reported(operation)) return;
  if (!after) {
    StdBeforeOperation(ds, operation);
    return;
  }
  // An insert gives three calls in all: StdBeforeOperation before it, then StdNewRecord and
  // StdAfterOperation, so the after-event meets a record that NewRecord has already handled.
  if (operation == dsoInsert) StdNewRecord(ds);
  StdAfterOperation(ds, operation);
}

void TMinimalLayerCustomizer::StdNewRecord(TStaticSet& data) {
  if (events_) events_->NewRecord(data);
}

void TMinimalLayerCustomizer::StdBeforeOperation(TStaticSet& data, int operation) {
  if (events_) events_->StdBeforeOperation(data, operation);
}

void TMinimalLayerCustomizer::StdAfterOperation(TStaticSet& data, int operation) {
  if (events_) events_->StdAfterOperation(data, operation);
}

void TMinimalLayerCustomizer::CustomizeData(TStaticSet& data, TLayerOptions options) {
  options_ = options;
  data.Close();
  data.ClearFields();
  if (layer_) {
    if (Ptr<ILayerDescription> description = layer_->GetDescription()) {
      Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
      TStaticSet* fds = fields ? fields->GetData() : nullptr;
      if (fds && fds->Active()) {
        fds->CheckBrowseMode();
        // The walk below moves the cursor of the description's own dataset, so its place is noted
        // here and restored after the loop.
        const TBookmark mark = fds->GetBookmark();
        for (fds->First(); !fds->Eof(); fds->Next()) {
          TLayerFieldAttrs attrs = ReadLayerFieldAttrs(*fds);
          // Records without a name are skipped, and of several with the same name the first one
          // makes the field.
          if (attrs.FieldName.empty() || data.FindField(attrs.FieldName)) continue;
          // An applied type without its variant at hand is stored as text.
          if (attrs.FieldType == 21 || !LayerFieldTypes().FindFieldType(attrs.FieldType)) attrs.FieldType = 3;
          // Enumerations shown by name ("СоздатьПеречисленияКакСтроку").
          if ((options & lobEnumsAsStrings) && (attrs.FieldType == 8 || attrs.FieldType == 18)) {
            // With the option on, a known type 8 becomes type 3 of size 255. A field already
            // turned into type 3 by the check above does not come here and keeps its own size.
            attrs.FieldType = 3;
            attrs.FieldSize = 255;
          }
          CreateLayerField(data, attrs);
        }
        if (mark != NoBuffer && fds->BookmarkValid(mark)) fds->GotoBookmark(mark);
      }
    }
  }
  // Done even without a layer or an active description, so the dataset has at least this column.
  AddEntityIndexField(data);
  AttachHooks(data);
}

void TMinimalLayerCustomizer::CustomizeDataUpdate1(TStaticSet& data, TLayerOptions options, const std::string&) {
  // Noted first because CustomizeData closes the dataset; one that was closed before stays closed.
  // The list of needed fields is not used: all fields are built.
  const bool wasActive = data.Active();
  CustomizeData(data, options);
  if (wasActive) data.Open();
}

}  // namespace vt
