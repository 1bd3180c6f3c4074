/*
 * Builds and keeps the objects that tie a layer's fields to handbooks and other rules.
 * GetLinkedFieldInfo is the centre: it returns the object already in list_ or creates, wires and
 * stores a new one, and both the bulk creators and the handbook getters go through it. The field
 * descriptions are read through one shared cursor, so methods that move it restore its position
 * with TKeep. Beside list_, clear_ gathers for each context field the fields that depend on it
 * through a link.
 */
#include "lib/behaviour/LayerLinkedFields.h"

#include <set>

#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/ClsTreeHandbook.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kReferenceTypeLayerLinkedFields = 13;
constexpr int kRoleNotStored = 4;
// The same choice is made again in code by GetLinkedFieldInfo (type 13 or a non-empty handler), so
// the two tests must change together.
constexpr const char* kLinkedCondition = "FieldType = 13 or HandlerName <> ''";

Ptr<ILayerFieldsDescription> FieldsOf(ILayer* layer) {
  if (!layer) return nullptr;
  Ptr<ILayerDescription> d = layer->GetDescription();
  return d ? d->GetFieldsDescription() : nullptr;
}

// Remembers the record the description's cursor stands on and returns to it when the scope ends,
// on early returns and exceptions too. With no data or an inactive set it does nothing.
class TKeep {
 public:
  explicit TKeep(ILayerFieldsDescription* f) : ds_(f ? f->GetData() : nullptr) {
    if (ds_ && ds_->Active()) mark_ = ds_->GetBookmark();
  }
  ~TKeep() {
    // An exception leaving a destructor would end the program, so a failed return to the record is
    // swallowed.
    try {
      if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeep(const TKeep&) = delete;
  TKeep& operator=(const TKeep&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

// Handlers that make a handbook link even when the field's type is not 13; the comparison is
// case-sensitive.
bool IsHandbookKind(const std::string& handler) { return handler == "FacialAcc" || handler == "LayerData"; }

}  // namespace

TLayerLinkedFields::TLayerLinkedFields(ILayer* layer) : layer_(layer) { InitLinkedFieldsFactory(); }

TLayerLinkedFields::~TLayerLinkedFields() { ClearLinkedFieldsList(); }

void TLayerLinkedFields::InitLinkedFieldsFactory() {
  factory_ = std::make_unique<TLinkedFieldInfoFactory>();
  factory_->RegisterHandlers(HandbookHandlers());
}

void TLayerLinkedFields::ClearLinkedFieldsList() {
  // Each object is finalized before its reference is dropped, because someone else may still hold
  // it after the list lets go.
  for (auto& [name, info] : list_)
    if (info) info->Finalize();
  list_.clear();
}

void TLayerLinkedFields::CreateLinkedFields() {
  // Without emptying the list first, GetLinkedFieldInfo would hand back the old objects instead of
  // building new ones.
  ClearLinkedFieldsList();
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer_);
  if (!fields) return;
  Ptr<IList> linked = fields->GetEntityList(kLinkedCondition);
  for (int i = 0; linked && i < linked->Count(); ++i)
    if (auto entry = linked->Get(i).AsItf<ILayerFieldDescription>()) GetLinkedFieldInfo(entry->GetFieldName());
}

// Resolves the wanted names to field ids first, then creates the linked fields with those ids. An
// empty list means every linked field; a list that matches nothing creates nothing and returns 0.
// The result counts matched entries, including those whose object already existed.
int TLayerLinkedFields::CreateSpecifiedLinkedFields(const std::string& fieldList) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer_);
  if (!fields) return 0;
  const std::string list = Trim(fieldList);
  std::set<std::string> ids;
  if (!list.empty()) {
    std::set<std::string> wanted;
    for (const std::string& n : Split(list, ',', true, true)) wanted.insert(UpperCase(Trim(n)));
    TKeep keep(fields.get());
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      if (!wanted.count(UpperCase(fields->GetFieldName()))) continue;
      if (fields->GetFieldType() == kReferenceTypeLayerLinkedFields || !Trim(fields->GetHandlerName()).empty())
        ids.insert(std::to_string(fields->GetId()));
      // A role 4 field gets its value through another field, so naming it asks for that field's
      // link: with a linked field id of 12, "12" joins the ids.
      if (fields->GetLinkedField() != 0 && fields->GetFieldRole() == kRoleNotStored)
        ids.insert(std::to_string(fields->GetLinkedField()));
    }
  }
  int count = 0;
  Ptr<IList> linked = fields->GetEntityList(kLinkedCondition);
  for (int i = 0; linked && i < linked->Count(); ++i) {
    auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
    if (!entry) continue;
    if (!list.empty() && !ids.count(std::to_string(entry->GetId()))) continue;
    GetLinkedFieldInfo(entry->GetFieldName());
    ++count;
  }
  return count;
}

// Returns nil for an unknown field or one with neither type 13 nor a handler. The object enters
// list_ only at the very end, so a failure on the way leaves nothing half-built there and the next
// call tries again.
Ptr<TLinkedFieldInfo> TLayerLinkedFields::GetLinkedFieldInfo(const std::string& fieldName) {
  Ptr<ILayerFieldsDescription> fields = FieldsOf(layer_);
  if (!fields) return nullptr;
  TKeep keep(fields.get());
  if (!fields->Find(fieldName)) return nullptr;
  // The description's own spelling of the name is used from here on, whatever letter case the
  // caller passed.
  const std::string name = fields->GetFieldName();
  for (const auto& [n, info] : list_)
    if (SameText(n, name)) return info;
  const int type = fields->GetFieldType();
  const std::string handler = Trim(fields->GetHandlerName());
  if (type != kReferenceTypeLayerLinkedFields && handler.empty()) return nullptr;
  const int ownId = fields->GetId();

  Ptr<TLinkedFieldInfo> info;
  std::vector<TClearFieldsMap*> clearMaps;
  if (type == kReferenceTypeLayerLinkedFields || IsHandbookKind(handler)) {
    // Only fields that reach this branch by their handler insist on a layers manager; a type 13
    // field goes on without this check.
    if (type != kReferenceTypeLayerLinkedFields && !FindLayersManager())
      throw Exception("TLayerCustomizer.CreateLinkedFields: менеджер слоев не определен");
    Ptr<TLayerHandbookObject> link = NewHandbookLinkForField(*layer_, name);
    if (!link) return nullptr;
    // With the lobNoLinkedFields option clearMaps stays empty, so the loop below records no
    // dependent fields. The pointers refer into clear_, which must therefore keep its entries in
    // place while others are added.
    if (!(layer_->GetLayerOptions() & lobNoLinkedFields))
      for (const auto& p : link->FieldsInfo()->Iterator())
        if (p->Get_IsContext()) clearMaps.push_back(&GetClearFieldsMap(p->Get_DataFieldName()));
    info = link;
  } else {
    info = factory_->CreateLinkedFieldInfo(handler);
    // A handler name no kind answers (or a kind not built yet) would leave
    // the field without its rule: refuse it, naming field and handler.
    if (!info)
      throw Exception("TLayerCustomizer.GetLinkedFieldInfo: обработчик связанного поля \"" + handler + "\" поля " +
                      name + " не поддерживается");
    info->SetParentField(name);
    info->Set_ObjectName(name);
    // The classifier tree reads its handbook and mapping from the formula
    // "@alias;OwnerField=HandbookField,...".
    if (auto* tree = dynamic_cast<TClsTreeHandbookObject*>(info.get())) tree->InitFromFormula(*layer_, fields->GetFormula());
  }
  if (auto* ex = dynamic_cast<TLinkedFieldInfoEx*>(info.get())) {
    ex->SetProject(Ptr<IInterface>(GetProjectItf()));
    if (Ptr<ILayerCustomizer> c = layer_->GetCustomizer()) ex->SetQueryManager(c->GetQueryManager());
  }
  // Building the object may have moved the shared cursor, so the field is found again before its
  // type, class name and formula are read.
  fields->Find(name);
  const int fieldType = fields->GetFieldType();
  if ((fieldType == 6 || fieldType == 22) && !Trim(fields->GetClsName()).empty())
    info->SetCustomAttribute("ClsName", Trim(fields->GetClsName()));
  if (SameText(handler, "Expression")) info->SetCustomAttribute("Formula", fields->GetFormula());

  const bool handbook = static_cast<bool>(Query<TLayerHandbookObject>(Ptr<IInterface>(info)));
  if (Ptr<IList> linked = fields->GetLinkedFieldList(name)) {
    for (int i = 0; i < linked->Count(); ++i) {
      auto entry = linked->Get(i).AsItf<ILayerFieldDescription>();
      // Only entries pointing at this field's id count, and the field is never paired with itself.
      if (!entry || entry->GetLinkedField() != ownId || SameText(entry->GetFieldName(), name)) continue;
      // The handbook link made its pairs from the same list.
      if (!handbook) {
        const std::string n = Trim(entry->GetLinkedName());
        if (!n.empty()) {
          // A pair is active only for a role 4 field that is not marked read-only by hand; other
          // pairs are added with flags 0.
          const bool active = entry->GetFieldRole() == kRoleNotStored && !entry->GetReadOnlyManual();
          info->AddLinkedField(n, entry->GetFieldName(), active ? lfActive : 0);
        }
      }
      for (TClearFieldsMap* m : clearMaps) AddClearFieldsMap(*m, entry->GetFieldName(), 1);
    }
  }
  // The rule is checked after the pairs are added, so the check sees the complete object.
  if (!handbook) CheckLinkedFieldRule(*info, handler);

  // Listeners receive the finished object under "Поле" before it is stored in list_.
  Ptr<IParamValues> bag = NewParams({{"Поле", Variant(Ptr<IInterface>(info))}});
  layer_->FireEvent(kLinkedFieldCreatedEvent, bag.get());
  list_.emplace_back(name, info);
  return info;
}

TClearFieldsMap& TLayerLinkedFields::GetClearFieldsMap(const std::string& fieldName) {
  return clear_[UpperCase(fieldName)];
}

void TLayerLinkedFields::AddClearFieldsMap(TClearFieldsMap& inner, const std::string& fieldName, int mode) {
  // emplace keeps the first mode when the same field is added twice.
  inner.emplace(UpperCase(fieldName), mode);
}

Ptr<ILayer> TLayerLinkedFields::GetHandbookLayer(const std::string& fieldName, bool& located) {
  located = false;
  Ptr<TLayerHandbookObject> link = Query<TLayerHandbookObject>(Ptr<IInterface>(GetLinkedFieldInfo(fieldName)));
  if (!link) return nullptr;
  Ptr<ILayer> source = link->GetSourceLayer();
  Ptr<ILayer> current = link->GetCurLayer();
  TStaticSet* data = current ? current->GetData() : nullptr;
  // Locating needs values in the current layer, so it is tried only with a record present or one
  // being inserted. Otherwise the source layer is still returned, with located left false.
  if (source && data && data->Active() && (data->RecordCount() > 0 || data->State() == TDataSetState::dsInsert))
    located = link->LocateForStoredFields(false);
  return source;
}

// Lists each linked field under one of three keys: its plain name when the handbook has rows, or
// the name behind a "no data" or "error" prefix. Returns nil when there is nothing to list.
Ptr<IVariables> TLayerLinkedFields::GetHandbookCache() {
  if (list_.empty()) return nullptr;
  Ptr<IVariables> cache = CoVariables::Create();
  // The walk uses a copy, so changes to list_ made during the calls below cannot invalidate the
  // iteration.
  const auto names = list_;
  for (const auto& [name, info] : names) {
    if (cache->Has(name) || cache->Has("{Нет данных} " + name) || cache->Has("{Ошибка!}" + name)) continue;
    // A linked field of another kind has no handbook: it is listed as one
    // without data.
    try {
      bool located = false;
      Ptr<ILayer> source = GetHandbookLayer(name, located);
      TStaticSet* data = source ? source->GetData() : nullptr;
      if (data && data->Active() && data->RecordCount() > 0)
        cache->SetValue(name, Variant(Ptr<IInterface>(source)));
      else
        cache->SetValue("{Нет данных} " + name, source ? Variant(Ptr<IInterface>(source)) : Variant::Null());
    } catch (const std::exception&) {
      // One failing handbook is recorded under its error key and the remaining fields are still
      // processed.
      cache->SetValue("{Ошибка!}" + name, Variant::Null());
    }
  }
  return cache->Count() > 0 ? cache : nullptr;
}

Ptr<IDispatch> TLayerLinkedFields::GetLinkedFieldDataAdapter(const std::string& fieldName) {
  Ptr<TLayerHandbookObject> link = Query<TLayerHandbookObject>(Ptr<IInterface>(GetLinkedFieldInfo(fieldName)));
  if (!link) return nullptr;
  Ptr<ILayer> source = link->GetSourceLayer();
  TStaticSet* data = source ? source->GetData() : nullptr;
  if (!data) return nullptr;
  Ptr<TLayersManager> manager = FindLayersManager();
  // A missing manager is tolerated here: the adapter is then requested with a nil project.
  Ptr<IInterface> project = manager ? Ptr<IInterface>(manager->Project()) : nullptr;
  return Query<IDispatch>(GetDataSetAdapter(project, Ptr<TStaticSet>(data), false, Ptr<IInterface>(source)));
}

}  // namespace vt
