/*
 * Serves text properties from layer rows in two ways. The entity list finds a key in its own
 * indexed dataset and writes overrides straight into it. The contextual source walks a settings
 * layer once, sorts its rows into maps by context and key, and answers Lookup and List from that
 * copy until Refresh, so later changes of the layer are not seen before then.
 */
#include "lib/layer/PropertiesStoredInLayer.h"

#include "lib/layer/LayerItf.h"
#include "platform/text/Text.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"

namespace vt {

// ---------------------------------------------------------------------------
// TPropertiesStoredInLayer

void TPropertiesStoredInLayer::InitSectors(const std::string& alias) { TIndexedLayerEntityList::InitSectors(alias); }

TField* TPropertiesStoredInLayer::keyField() {
  Init();
  return DataSet()->FieldByName(kPropertyKeyField);
}

TField* TPropertiesStoredInLayer::valueField() {
  Init();
  return DataSet()->FieldByName(kPropertyValueField);
}

std::string TPropertiesStoredInLayer::getProperty(const std::string& key, const std::string& defaultValue) {
  TStaticSet* data = DataSet();
  TField* value = valueField();
  // FindKey moves the cursor to the property's record, and the field then reads from it. A closed
  // dataset or an unknown key gives the default.
  if (!data->Active() || !data->FindKey({Variant(key)})) return defaultValue;
  return value->AsString();
}

void TPropertiesStoredInLayer::setProperty(const std::string& key, const std::string& value) {
  TStaticSet* data = DataSet();
  TField* keyF = keyField();
  TField* valueF = valueField();
  if (data->Active() && data->FindKey({Variant(key)})) {
    // An in-memory override like a new key: a record that was unchanged
    // stays unchanged for the layer's save.
    const int status = data->UpdateStatus();
    data->Edit();
    valueF->SetAsString(value);
    data->Post();
    // A record that already had a pending change keeps the status Post left it with; only an
    // unchanged one is set back.
    if (status == usUnmodified && data->CachedUpdates()) data->SetUpdateStatus(usUnmodified);
    return;
  }
  data->Append();
  keyF->SetAsString(key);
  valueF->SetAsString(value);
  data->Post();
  // Without this the appended record would be taken for a new one by the layer's save.
  if (data->CachedUpdates()) data->SetUpdateStatus(usUnmodified);
}

// ---------------------------------------------------------------------------
// TLayerContextualPropertiesSource

Ptr<IStringKeyMap> TLayerContextualPropertiesSource::GetPropertiesWithContext() {
  // Each step may yield nothing; a missing manager, list, layer or dataset ends in nil without a
  // message.
  Ptr<ILayersEntityManager> manager = SystemLayersEntityManager();
  Ptr<ILayerEntityListEx> list = manager ? manager->GetEntities(alias_) : nullptr;
  ILayer* layer = list ? list->GetLayer() : nullptr;
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return nullptr;
  TField* key = data->FindField(kPropertyKeyField);
  TField* value = data->FindField(kPropertyValueField);
  TField* context = data->FindField(kPropertyContextField);
  if (!key || !value) {
    ShowMessage("Слой " + alias_ +
                " имеет неверную структуру для слоя настроек (в слоях настроек должны быть поля \"Ключ\" и "
                "\"Значение\")");
    return nullptr;
  }
  Ptr<IStringKeyMap> result = Make<TStringKeyMap>();
  Ptr<IStringKeyMap> defaults = Make<TStringKeyMap>();
  // The walk moves the cursor of the layer's own dataset, so the place is kept and restored for
  // its other users.
  TBookmark bookmark = data->GetBookmark();
  for (data->First(); !data->Eof(); data->Next()) {
    const std::string contextName = context ? context->AsString() : std::string();
    Ptr<IStringKeyMap> target = defaults;
    if (!contextName.empty()) {
      // A context's map is made at its first row. Rows K=1 without context and K=2 under "A" give
      // "A" -> {K: 2} and, after the loop, "" -> {K: 1}.
      target = result->Get(contextName).AsItf<IStringKeyMap>();
      if (!target) {
        target = Make<TStringKeyMap>();
        result->Put(contextName, Variant(target));
      }
    }
    target->Put(key->AsString(), Variant(Make<TStringValue>(value->AsString())));
  }
  if (data->BookmarkValid(bookmark)) data->GotoBookmark(bookmark);
  if (defaults->Count() > 0) result->Put("", Variant(defaults));
  return result;
}

// The context's own rows win, then those without context: with K=1 under "" and K=2 under "A",
// context "A" gives 2 and "B" gives 1. When neither has the name, value is left untouched.
bool TLayerContextualPropertiesSource::Lookup(const std::string& name, const Variant& context, Variant& value) {
  if (!built_) {
    properties_ = GetPropertiesWithContext();
    // Set even when the result is nil, so a missing or malformed layer is not tried again, nor the
    // user told again, until Refresh.
    built_ = true;
  }
  if (!properties_) return false;
  auto find = [&](const std::string& contextName) {
    Ptr<IStringKeyMap> map = properties_->Get(contextName).AsItf<IStringKeyMap>();
    if (!map || !map->ContainsKey(name)) return false;
    Variant v = map->Get(name);
    // The maps hold string value objects; the caller gets plain text.
    auto text = v.AsItf<IObject>();
    value = text ? Variant(text->ToString()) : v;
    return true;
  };
  const std::string contextName = ContextualProperties::ContextName(context);
  if (!contextName.empty() && find(contextName)) return true;
  return find("");
}

TContextualValues TLayerContextualPropertiesSource::List(const Variant& context) {
  if (!built_) {
    properties_ = GetPropertiesWithContext();
    built_ = true;
  }
  TContextualValues out;
  if (!properties_) return out;
  auto add = [&](const std::string& contextName) {
    Ptr<IStringKeyMap> map = properties_->Get(contextName).AsItf<IStringKeyMap>();
    if (!map) return;
    for (const std::string& key : map->Keys()) {
      Variant v = map->Get(key);
      auto text = v.AsItf<IObject>();
      if (text) v = Variant(text->ToString());
      bool replaced = false;
      // A key already listed is overwritten in its place, so the context's value takes over
      // without a second entry.
      for (auto& entry : out)
        if (SameText(entry.first, key)) {
          entry.second = v;
          replaced = true;
        }
      if (!replaced) out.emplace_back(key, v);
    }
  };
  // The rows without context must go in first, since the later call replaces what it finds.
  add("");
  const std::string contextName = ContextualProperties::ContextName(context);
  if (!contextName.empty()) add(contextName);
  return out;
}

// ---------------------------------------------------------------------------

void InitModule_PropertiesStoredInLayer() { RegisterEntityListClass<TPropertiesStoredInLayer>(kPropertiesLayerAlias); }

}  // namespace vt
