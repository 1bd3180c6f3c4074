// The synchronization manager's import: the two passes over a document,
// details and references, and the layer cache the passes open their layers
// through.

#include <algorithm>
#include <cstdint>

#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/exchange/BlobText.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationManager.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/DetailControllers.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/servers/DataSetStream.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kObjectTag = "Объект";
constexpr const char* kCollectionElement = "Коллекция";
constexpr const char* kAliasKey = "#АлиасСлоя";
constexpr const char* kVersionKey = "$Version.ВерсияДанных";
constexpr const char* kAssemblyKey = "$Version.Сборка";
constexpr const char* kBudgetKey = "$BudgetRef";
constexpr const char* kProcessedNum = "$FieldProcessedNum";
constexpr const char* kProcessed = "$FieldProcessed";
constexpr const char* kLayerDescriptionsAlias = "Платформа.Слои.ОписанияСлоев";
constexpr const char* kBeforeCloseTransaction = "ПередЗакрытиемТранзакции";
constexpr const char* kRegisterInVersioning = "ЗарегистрироватьСлойВВерсионности";
constexpr const char* kMoveData = "ПереместитьДанные";
// How deep collections nest and documents loaded for references chain: a
// document deeper than that is refused, not read until the stack runs out.
constexpr int kMostDepth = 64;
constexpr int kMostNestedDocuments = 16;

// Gives back the alias unchanged when no replacement service is offered or the alias is empty, so
// a caller may use the result without checking whether a replacement exists.
std::string Replaced(const std::string& alias) {
  Ptr<IComponentReplacementService> replacements =
      Query<IComponentReplacementService>(ObjectFactory().GetCustomization());
  if (!replacements || alias.empty()) return alias;
  bool useOld = false;
  return replacements->GetReplacementFor(alias, useOld);
}

// Covers both editing states, so the passes can ask it before Edit, to leave a record being edited
// or inserted as it is, and before Post, to post only when something is open.
bool IsEditing(TStaticSet& data) {
  const TDataSetState s = data.State();
  return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

bool IsBlobField(const TField& f) { return f.DataType() == TFieldType::ftBlob || f.DataType() == TFieldType::ftMemo; }

Variant Itf(IInterface* i) { return Variant(i); }
Variant LayerItf(ILayer* layer) { return Variant(static_cast<IInterface*>(layer)); }

// The pattern must hold two "%s" marks. Each search starts from the beginning: once the first mark
// is replaced by a, the second search meets the next one. With a mark missing, find gives npos and
// replace throws std::out_of_range.
std::string Format2(const char* pattern, const std::string& a, const std::string& b) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, a);
  out.replace(out.find("%s"), 2, b);
  return out;
}

// Parses into 64 bits first so that a number too large for int is refused, not cut: "2147483648"
// reads well as int64 but is over INT32_MAX and throws. Spaces around the number are allowed, and
// what names the attribute in the message.
int IntegerAttribute(const std::string& text, const char* what) {
  std::int64_t v = 0;
  if (!TryTextToInt64(Trim(text), v) || v < INT32_MIN || v > INT32_MAX)
    throw Exception("\"" + text + "\" не является целым числом (" + what + ")");
  return static_cast<int>(v);
}

bool HasNaturalKey(ILayer& layer) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  return d && !Trim(d->GetNaturalKeyList(false)).empty();
}

// Anything but "0" switches the flag on, an empty value included; only a missing attribute or
// exactly "0" switches it off.
bool RootFlag(IXmlElement& root, const char* name) { return root.HasAttribute(name) && root.GetAttribute(name) != "0"; }

// Turns a missing data set into an exception naming the layer, so callers can hold a reference and
// need no null check.
TStaticSet& DataOf(ILayer& layer) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception("у слоя \"" + layer.GetAlias() + "\" нет данных");
  return *data;
}

std::string NoLineBreaks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

// Pushes a line on the import stack for a scope; pops it when the scope
// ends without failure (a failure leaves it for the report).
class TStackLine {
 public:
  // There is no destructor that pops: a line goes away only through Pop. An exception skips Pop,
  // and the lines of the failing path stay for RaisePassFailure to print. Pop takes the last line
  // whoever pushed it, so an inner line has to be popped before the outer one.
  TStackLine(std::vector<std::string>& stack, std::string line) : stack_(stack) { stack_.push_back(std::move(line)); }
  void Pop() {
    if (!stack_.empty()) stack_.pop_back();
  }

 private:
  std::vector<std::string>& stack_;
};

// The record of a detail an element stands for: the one of its identity,
// narrowed by its owner's key when the element names the owner through the
// detail's link to it (a reference of aggregation 3 or 4 whose linked
// fields of roles 1 and 2 show the owner's stored key fields). False when
// none matches.
bool MatchDetailRecord(ILayer& detail, IXmlElement& element, const std::string& key) {
  // The answer is also a cursor position: on true the detail stands on the matched record, and
  // ImportDetailLayer goes on to import into it. The search by key alone comes first and is the
  // answer whenever no link to the owner can decide.
  TStaticSet& data = DataOf(detail);
  const bool found = data.Locate("NaturalKey", Variant(key));
  Ptr<ILayer> caption = detail.GetCaption();
  if (!caption || caption->GetAlias().empty()) return found;
  Ptr<ILayerDescription> description = detail.GetDescription();
  Ptr<ILayerFieldsDescription> own = description ? description->GetFieldsDescription() : nullptr;
  // A copy: the description's own cursor stays where it is.
  Ptr<ILayerFieldsDescription> fields = own ? own->CloneDescription() : nullptr;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!fields || !manager) return found;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int aggregation = fields->GetAggregateType();
    if (fields->GetFieldType() != 13 || (aggregation != 3 && aggregation != 4)) continue;
    const std::string name = fields->GetFieldName();
    // The owner's alias comes from the class name or, if that is empty, from the subtype name, and
    // passes through the replacements before the layer is looked up. A link whose layer can't be
    // found is passed over, and the next one is tried.
    std::string ownerAlias = fields->GetClsName();
    if (ownerAlias.empty()) ownerAlias = fields->GetSubTypeName();
    ownerAlias = Replaced(ownerAlias);
    if (ownerAlias.empty() || !manager->LayerExists(ownerAlias)) continue;
    Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(ownerAlias));
    Ptr<ILayerDescription> ownerDescription = prototype ? prototype->GetDescription() : nullptr;
    if (!ownerDescription) continue;
    // Each key field of the owner: the detail's field that shows it, or a
    // gap.
    std::vector<std::string> positions;
    bool any = false;
    Ptr<IList> linked = fields->GetLinkedFieldList(name);
    // positions runs parallel to the owner's stored key fields, with an empty string for a field
    // the detail doesn't show. That keeps the index of a position equal to the index of the value
    // in the element's attribute.
    for (const std::string& ownerKey : Split(ownerDescription->GetNaturalKeyStoreList(), ',', true, true)) {
      std::string mine;
      for (int i = 0; linked && i < linked->Count() && mine.empty(); ++i)
        if (Ptr<ILayerFieldDescription> f = linked->Get(i).AsItf<ILayerFieldDescription>())
          if ((f->GetFieldRole() == 1 || f->GetFieldRole() == 2) && SameText(f->GetLinkedName(), ownerKey))
            mine = f->GetFieldName();
      any = any || !mine.empty();
      positions.push_back(mine);
    }
    // A link through which the detail shows none of the owner's key fields can't narrow the
    // search, so the loop moves to the next link.
    if (!any) continue;
    // This link decides.
    const std::string text = element.GetAttribute(name);
    const std::vector<std::string> values = text.empty() ? std::vector<std::string>() : Split(text, ',');
    // The values can be matched to the key fields only by place, so a missing attribute or a
    // different count falls back to the match by key alone.
    if (values.empty() || values.size() != positions.size()) return found;
    std::string names;
    std::vector<Variant> wanted;
    // Gaps are left out of the search but still use up their value. With owner key fields Code and
    // Year, where only Code is shown, by the field OwnerCode, the attribute "A1,2020" gives the
    // names "OwnerCode;NaturalKey" and the values "A1" and key.
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (positions[i].empty()) continue;
      names += positions[i] + ";";
      wanted.emplace_back(values[i]);
    }
    names += "NaturalKey";
    wanted.emplace_back(key);
    return data.Locate(names, wanted);
  }
  return found;
}

}  // namespace

// ---- the cache --------------------------------------------------------------------------------

std::string TSynchronizationManager::CacheKeyText(IVariables& values) {
  // The text is the same for equal contexts whatever the order or letter case of their names:
  // names are folded, then the pairs are sorted. A clear value is written as \x01, so it differs
  // from an empty string, and \x02 and \x03 separate names from values and pairs from each other.
  std::vector<std::pair<std::string, std::string>> items;
  for (int i = 0; i < values.Count(); ++i) {
    const Variant v = values.ValueAt(i);
    items.emplace_back(FoldCase(values.NameAt(i)), v.IsClear() ? std::string("\x01") : v.AsString());
  }
  std::sort(items.begin(), items.end());
  std::string key;
  for (const auto& [n, v] : items) key += n + '\x02' + v + '\x03';
  return key;
}

// Brings contexts that mean the same data to one form, so they share one cache entry.
// GetCachedData also opens the layer with these variables, so what is removed here doesn't reach
// Open either.
void TSynchronizationManager::NormalizeKey(const std::string& alias, IVariables& values) {
  if (values.Has(kAssemblyKey)) {
    // A version given outright wins over the assembly. The assembly is translated into a version
    // only when there is none and the layer's description uses versions.
    if (!values.Has(kVersionKey)) {
      Ptr<TLayersManager> manager = FindLayersManager();
      Ptr<ILayer> prototype = manager ? manager->GetLayerPrototype(Variant(alias)) : nullptr;
      Ptr<ILayerDescription> d = prototype ? prototype->GetDescription() : nullptr;
      if (d && d->GetUseVersions()) {
        const int assembly = IntegerAttribute(values.Value(kAssemblyKey).AsString(), kAssemblyKey);
        const int version = Make<TVersionsHelper>()->GetVersionForAssembly(alias, assembly);
        values.SetValue(kVersionKey, Variant(std::to_string(version)));
      }
    }
    // Removed in every case, translated or not, so that two contexts differing only in the
    // assembly they named don't open the layer twice.
    values.Remove(kAssemblyKey);
  }
  values.Remove("ПоказыватьНеутвержденныеДокументыВСправочнике");
}

// Returns the cached layer for the alias and context, or creates, prepares and opens one. The
// caller's context is copied first, because the alias is added to it and NormalizeKey changes it;
// the copy serves both as the cache key and as the context the layer is opened with.
Ptr<ILayer> TSynchronizationManager::GetCachedData(const std::string& alias, IVariables* context) {
  Ptr<IVariables> key = CoVariables::Create();
  if (context) key->Assign(context);
  key->SetValue(kAliasKey, Variant(alias));
  NormalizeKey(alias, *key);
  const std::string text = CacheKeyText(*key);
  if (auto it = cache_.find(text); it != cache_.end()) return it->second.layer;

  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Опции", Variant(doc_.noNaturalKeyControl ? 97 : 33));
  // The cached layers are created with the same entity manager, the one EntityManager makes on
  // first use.
  bag->Set_Value(kDataManagerParam, Variant(static_cast<IInterface*>(EntityManager().get())));
  Ptr<ILayer> layer;
  if (!ObjectFactory().CreateObjectGetItf<ILayer>(alias, layer, bag.get()) || !layer)
    throw EBaseException(this, "GetCachedData", "Описание слоя: " + alias + " отсутсвует.");
  // A calculated layer is opened and returned without being put in cache_, so each request makes a
  // new one. What is shared is its sources: the controller, connected before Open, directs them to
  // the cache.
  if (layer->IsCalculatedLayer()) {
    layer->ConnectController("ПолучениеИсточникаДляВычисления", Make<TCachedLayersCalcSourceController>(alive_));
    layer->Open(key, true);
    return layer;
  }
  TStaticSet& data = DataOf(*layer);
  // The two service fields are added while the data set is closed, and before Open, so that the
  // opened records have them. Both passes use them to tie records to the elements of the document.
  if (data.Active()) data.Close();
  if (!data.FindField(kProcessedNum)) LayerFieldTypes().GetFieldType(1).CreateFieldDefault(data, kProcessedNum);
  if (!data.FindField(kProcessed)) LayerFieldTypes().GetFieldType(7).CreateFieldDefault(data, kProcessed);
  ResetRequiredFields(data);
  layer->Open(key, true);
  ResetRequiredFields(data);  // fields made while opening too
  layer->ConnectController("СозданиеДетализации", Make<exchange::TOnCreateDetailController>());
  // Details opened later under this layer report themselves through this controller and enter the
  // cache by CacheDetail, so a reference can find records inside a detail too.
  layer->ConnectController("ОткрытиеДанныхДетализации", Make<TOnAfterOpenDetailController>(alive_));
  // A change of a field is followed through the calculated fields, as in a
  // grid.
  if (Ptr<ILayerCalcFieldsServices> calc = Query<ILayerCalcFieldsServices>(layer->GetCustomizer()))
    if (calc->NoCalcFieldInfos()) calc->CreateCalcFields();
  // Stored only after everything above has succeeded: if opening throws, the cache keeps no
  // half-prepared layer.
  cache_[text] = {key, layer};
  return layer;
}

// Without a context, the key is built from the layer's own version and budget, leaving out empty
// ones. CheckLayerData builds its key from the same two values and also leaves out empty ones, so
// a lookup for the same alias, version and budget finds this layer.
void TSynchronizationManager::SetCachedData(const Ptr<ILayer>& layer, IVariables* context) {
  if (!layer) return;
  Ptr<IVariables> key = CoVariables::Create();
  if (context) {
    key->Assign(context);
  } else if (Ptr<IVariables> own = layer->GetContextParams()) {
    for (const char* name : {kVersionKey, kBudgetKey})
      if (own->Has(name) && !own->Value(name).IsClear() && !own->Value(name).AsString().empty())
        key->SetValue(name, own->Value(name));
  }
  key->SetValue(kAliasKey, Variant(layer->GetAlias()));
  cache_[CacheKeyText(*key)] = {key, layer};
}

// An entry already stored under the same key is replaced: the detail opened last for a context is
// the one later lookups get.
void TSynchronizationManager::CacheDetail(const Ptr<ILayer>& detail, IVariables* context) {
  Ptr<IVariables> key = CoVariables::Create();
  if (context) key->Assign(context);
  key->SetValue(kAliasKey, Variant(detail->GetAlias()));
  NormalizeKey(detail->GetAlias(), *key);
  cache_[CacheKeyText(*key)] = {key, detail};
}

// Puts the caller's caption layer in the cache before the document is read, so that the lookup of
// the root's class finds it and records go into it. It has to run before InternalImport for that.
void TSynchronizationManager::SetCaptionLayer(const Ptr<ILayer>& caption, IXmlElement* root) {
  if (!caption || !root) return;
  Ptr<IVariables> own = caption->GetContextParams();
  // The document's version and budget, where given, override those in the caption's own context.
  // This comes before the reopening and SetCachedData below, which both use that context.
  if (own) {
    if (const std::string v = root->GetAttribute("LayerVersion"); !v.empty()) own->SetValue(kVersionKey, Variant(v));
    if (const std::string b = root->GetAttribute("BudgetRef"); !b.empty())
      own->SetValue(kBudgetKey, Variant(IntegerAttribute(b, "BudgetRef")));
  }
  // The passes number the records in fields of their own: a caption
  // opened by the caller gets them, read again (it holds no changes yet).
  if (TStaticSet* data = caption->GetData();
      data && (!data->FindField(kProcessedNum) || !data->FindField(kProcessed))) {
    // Adding fields means closing and reading the data again, which would lose pending changes, so
    // a caption that holds some is refused.
    if (data->Active() && data->UpdatesPending())
      throw EBaseException(this, "ImportData",
                           "слой заголовков \"" + caption->GetAlias() + "\" содержит несохранённые изменения");
    const bool active = data->Active();
    if (active) data->Close();
    if (!data->FindField(kProcessedNum)) LayerFieldTypes().GetFieldType(1).CreateFieldDefault(*data, kProcessedNum);
    if (!data->FindField(kProcessed)) LayerFieldTypes().GetFieldType(7).CreateFieldDefault(*data, kProcessed);
    // A caption that was closed stays closed; one that was open is opened again with a copy of its
    // own context variables.
    if (active) {
      Ptr<IVariables> context = CoVariables::Create();
      if (own) context->Assign(own.get());
      caption->Open(context, false);
    }
  }
  SetCachedData(caption, nullptr);
  // The version and budget in force are written back on the root element. CheckLayerData reads
  // these attributes to build its key, and without them a version known only to the caption would
  // give another key and open a second layer.
  if (own) {
    if (own->Has(kVersionKey) && !own->Value(kVersionKey).AsString().empty())
      root->SetAttribute("LayerVersion", own->Value(kVersionKey).AsString());
    if (own->Has(kBudgetKey) && !own->Value(kBudgetKey).AsString().empty())
      root->SetAttribute("BudgetRef", own->Value(kBudgetKey).AsString());
  }
}

// Opens the layer an element names, in the version and budget the element gives. Attributes that
// are missing or empty add no variable, which keeps the key equal to the one SetCachedData builds.
Ptr<ILayer> TSynchronizationManager::CheckLayerData(const std::string& alias, IXmlElement* element) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || !manager->LayerExists(alias)) {
    Ptr<IParamValues> bag =
        NewParams({{"Менеджер", Itf(static_cast<ISynchronizationManager*>(this))}, {"АлиасСлоя", Variant(alias)}});
    FireOperation("ОписаниеСлояОтсутствует", bag.get());
    // A listener can stop the import by setting the result to true. Otherwise the call goes on to
    // GetCachedData, which throws by itself if no layer can be created for the alias.
    if (bag->CheckValue(kResultParam) && bag->AsBoolean(kResultParam))
      throw EBaseException(this, "Импорт описаний", "Описание слоя: " + alias + " отсутсвует.");
  }
  Ptr<IVariables> context = CoVariables::Create();
  if (element) {
    if (const std::string v = element->GetAttribute("LayerVersion"); !v.empty())
      context->SetValue(kVersionKey, Variant(v));
    if (const std::string b = element->GetAttribute("BudgetRef"); !b.empty())
      context->SetValue(kBudgetKey, Variant(IntegerAttribute(b, "BudgetRef")));
  }
  return GetCachedData(alias, context.get());
}

// Files a cached detail under one more key, made from the values that link it to the master's
// current record. A reference whose context gives those same values then finds this detail, with
// the records just imported, instead of opening another one.
void TSynchronizationManager::FixContextHash(ILayer* master, ILayer* detail, const std::string& fieldName) {
  if (!master || !detail) return;
  // The entry is searched by the layer itself, since the key it was stored under isn't known here.
  // A detail that isn't in the cache is left alone.
  auto it = std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.second.layer.get() == detail; });
  if (it == cache_.end()) return;
  Ptr<IVariables> context = CoVariables::Create();
  // The detail's link values for the master's current record, as the
  // master's detail condition fills them.
  auto* live = dynamic_cast<TLayer*>(master);
  Ptr<IController> condition = live ? live->GetDetailConditionController() : nullptr;
  if (condition) {
    Ptr<IList> links = live->GetDetailLinkInfo(fieldName);
    condition->Perform(NewParams({{kLayerParam, LayerItf(detail)},
                                  {kLayerContextParam, Itf(context.get())},
                                  {kLinkInfoParam, Itf(links.get())},
                                  {kByOldValuesParam, Variant(false)}})
                           .get());
  } else if (Ptr<IVariables> own = detail->GetContextParams()) {
    context->Assign(own.get());
  }
  // Variables of the old key that the condition didn't fill, such as the alias, are carried over;
  // values already filled win. The old entry isn't erased, so the layer can be found under both
  // keys.
  Ptr<IVariables> old = it->second.key;
  for (int i = 0; i < old->Count(); ++i)
    if (!context->Has(old->NameAt(i))) context->SetValue(old->NameAt(i), old->ValueAt(i));
  Ptr<ILayer> keep = it->second.layer;
  cache_[CacheKeyText(*context)] = {context, keep};
}

// Pass 1 posts records before their references are filled in pass 2, so a required reference would
// otherwise stop the post. It does nothing unless resetRequired_ is set.
void TSynchronizationManager::ResetRequiredFields(TStaticSet& data) {
  if (!resetRequired_) return;
  for (int i = 0; i < data.FieldCount(); ++i) data.Fields(i)->SetRequired(false);
}

Ptr<ILayersEntityManager> TSynchronizationManager::EntityManager() {
  if (!entityManager_)
    entityManager_ = Ptr<ILayersEntityManager>(Make<TLayersEntityManagerImpl>(nullptr, nullptr, 0, false).get());
  return entityManager_;
}

void TSynchronizationManager::ClearCache() {
  // Move the layers out first: finalizing one may reach the manager.
  std::map<std::string, TCacheEntry> gone;
  gone.swap(cache_);
  // cache_ is already empty here, so a call that comes back to the manager can't change the map
  // this loop walks. The connections are cleared first, and the layers are released when gone goes
  // out of scope.
  for (auto& [k, e] : gone)
    if (e.layer) e.layer->ClearConnectionPoints();
}

// The weak pointer lets the controller outlive the manager: a manager already gone at construction
// is an error, while one that goes later makes Perform return quietly.
TOnAfterOpenDetailController::TOnAfterOpenDetailController(std::weak_ptr<TSynchronizationManager*> manager)
    : manager_(std::move(manager)) {
  if (manager_.expired()) throw EBaseException(this, "Конструктор", "Объект не должен быть nil.");
}

void TOnAfterOpenDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("Создание детализации", params, {kDetailParam, "ИсходныйКонтекст"});
  auto manager = manager_.lock();
  if (!manager || !*manager) return;
  Ptr<ILayer> detail = params->AsItf<ILayer>(kDetailParam);
  Ptr<IVariables> context = params->AsItf<IVariables>("ИсходныйКонтекст");
  if (!detail) return;
  if (context) context->SetValue(kAliasKey, Variant(detail->GetAlias()));
  // The controller connects itself to the detail it was called for, so details of that detail are
  // cached in the same way, to any depth.
  detail->ConnectController("ОткрытиеДанныхДетализации", Ptr<IController>(this));
  (*manager)->CacheDetail(detail, context.get());
}

// Answers a calculated layer's request for a source with the cached layer of the same alias, so
// the calculation sees the records imported so far and not a separate reading of the data.
void TCachedLayersCalcSourceController::Perform(IParamValues* params) {
  CheckRequiredParams("TCachedLayersCalcSourceController", params, {"ТекущийИсточник", "Контекст"});
  auto manager = manager_.lock();
  if (!manager || !*manager) return;
  Ptr<ILayer> source = params->AsItf<ILayer>("ТекущийИсточник");
  if (!source) return;
  // A source that is calculated itself has no entry in the cache. The controller passes on to it
  // instead and will be asked again for that layer's own sources.
  if (source->IsCalculatedLayer()) {
    source->ConnectController("ПолучениеИсточникаДляВычисления", Ptr<IController>(this));
    return;
  }
  // Works on a copy, so the context the calculated layer goes on using keeps its variables. The
  // alias is set as in the other keys, or the lookup would miss.
  Ptr<IVariables> copy = CoVariables::Create();
  if (Ptr<IVariables> given = params->AsItf<IVariables>("Контекст")) copy->Assign(given.get());
  copy->Remove("$Layer.Сотояние");
  copy->SetValue(kAliasKey, Variant(source->GetAlias()));
  if (Ptr<ILayer> cached = (*manager)->GetCachedData(source->GetAlias(), copy.get()))
    params->Set_Value("Источник", LayerItf(cached.get()));
}

// ---- the import --------------------------------------------------------------------------------

void TSynchronizationManager::ImportData(IParamValues* params) {
  // Runs one import: it prepares the caches, lets listeners transform the document, imports it in
  // two passes and then saves the layers, or hands the root layer back unsaved. State of an
  // earlier import is cleared here, but the layer cache stays unless the caller asks to reset it.
  CheckRequiredParams("Импорт описаний", params, {"ХМЛДокумент"});
  // Changed only when the parameter is given; otherwise the setting of the previous import stays
  // in force.
  if (params->CheckValue("РазрешитьДублированиеЗаписей"))
    allowDuplicates_ = params->AsBoolean("РазрешитьДублированиеЗаписей");
  if (params->CheckValue("СброситьКэшДанных") && params->AsString("СброситьКэшДанных") == "1") {
    ClearCache();
    if (Ptr<IRefreshable> entities = Query<IRefreshable>(entityManager_)) entities->Refresh();
  }
  if (Ptr<ILayer> given = params->CheckValue(kLayerParam) ? params->AsItf<ILayer>(kLayerParam) : nullptr) {
    // The field descriptions of the given layer are merged into those of the cached one, matched
    // by ID: a known ID is edited, a new one appended, and descriptions found only in the cached
    // layer stay. Fields missing in the target are skipped.
    Ptr<ILayer> cached = GetCachedData(given->GetAlias(), nullptr);
    Ptr<ILayerDescription> from = given->GetDescription();
    Ptr<ILayerDescription> to = cached ? cached->GetDescription() : nullptr;
    TStaticSet* src = from ? from->GetFieldsDescription()->GetData() : nullptr;
    TStaticSet* dst = to ? to->GetFieldsDescription()->GetData() : nullptr;
    // When both layers share one description there is nothing to copy, and the loop would be
    // editing the very set it walks.
    if (src && dst && src != dst && src->Active() && dst->Active()) {
      for (src->First(); !src->Eof(); src->Next()) {
        if (dst->Locate("ID", src->FieldByName("ID")->Value()))
          dst->Edit();
        else
          dst->Append();
        for (int i = 0; i < src->FieldCount(); ++i)
          if (TField* t = dst->FindField(src->Fields(i)->FieldName())) t->SetValue(src->Fields(i)->Value());
        dst->Post();
      }
    }
  }
  fromInterface_ = params->CheckValue("ЗапускСИнтерфейса") && params->AsBoolean("ЗапускСИнтерфейса");
  Ptr<TLayersManager> layers = FindLayersManager();
  enumStore_ = layers ? &layers->GetEnumStore() : nullptr;
  enums_.clear();

  // The document is read back from the bag after the event, so a listener can put a transformed
  // one in its place. From here on only that one is used.
  Ptr<IParamValues> transform = NewParams({{"ХМЛДокумент", params->Get_Value("ХМЛДокумент")}});
  FireOperation("Трансформация", transform.get());
  Ptr<IXmlDocument> document = transform->AsItf<IXmlDocument>("ХМЛДокумент");
  if (!document) throw EBaseException(this, "Импорт описаний", "не задан документ обмена (\"ХМЛДокумент\")");
  commitList_.clear();
  importStack_.clear();
  nestedDocuments_ = 0;

  try {
    if (params->CheckValue("СлойЗаголовков"))
      if (Ptr<ILayer> caption = params->AsItf<ILayer>("СлойЗаголовков"))
        SetCaptionLayer(caption, document->DocumentElement().get());
    const bool insertOnly =
        params->CheckValue("РазрешитьДублированиеЗаголовков") && params->AsBoolean("РазрешитьДублированиеЗаголовков");
    // Saving is the default. With it off, the root layer is returned in the parameters and nothing
    // is committed.
    const bool save = !params->CheckValue("СохранятьВБазуДанных") || params->AsBoolean("СохранятьВБазуДанных");
    Ptr<ILayer> root = InternalImport(document.get(), insertOnly);
    if (!save) {
      params->Set_Value(kLayerParam, LayerItf(root.get()));
    } else {
      SaveCommitList();
    }
  } catch (...) {
    // The enum store and the loaded enums serve a single import and are dropped on success and on
    // failure alike. A failure also clears the cache, because its layers may hold records imported
    // halfway that a later import would otherwise find.
    enumStore_ = nullptr;
    enums_.clear();
    ClearCache();
    throw;
  }
  enumStore_ = nullptr;
  enums_.clear();
}

// Commits the collected layers as one batch of the query manager, in the order of commitList_. The
// integrity property is "1" for the whole batch, and each way out after that puts the old value
// back.
void TSynchronizationManager::SaveCommitList() {
  const bool had = SystemProperties::Has(kDisableRefIntegrityProperty);
  const std::string previous = SystemProperties::Get(kDisableRefIntegrityProperty);
  auto restore = [&] { SystemProperties::Set(kDisableRefIntegrityProperty, had ? previous : std::string()); };
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
  if (!qm) throw EBaseException(this, "ImportData", "нет менеджера запросов для сохранения");
  SystemProperties::Set(kDisableRefIntegrityProperty, "1");
  qm->BeginUpdates();
  try {
    for (const Ptr<ILayer>& layer : commitList_) {
      Ptr<IParamValues> bag = NewParams({{kLayerParam, LayerItf(layer.get())}});
      FireOperation("ПередКомитом", bag.get());
      Ptr<IVariables> context = layer->GetContextParams();
      // The variable is meant for this one commit: it is removed on success and on failure, so it
      // doesn't stay in the context of a layer that lives on in the cache.
      if (context) context->SetValue("$System.EnableCommitProgress", Variant(-1));
      try {
        layer->Commit(false);
      } catch (...) {
        if (context) context->Remove("$System.EnableCommitProgress");
        throw;
      }
      if (context) context->Remove("$System.EnableCommitProgress");
    }
  } catch (...) {
    // The error is marked before EndUpdates, so the batch closes as failed. EndUpdates still has
    // to be called to balance BeginUpdates.
    qm->SetUpdateError(true);
    qm->EndUpdates();
    restore();
    throw;
  }
  // The result is kept until the property is restored and only then checked, so a batch that
  // wasn't committed doesn't leave the property set.
  const bool committed = qm->EndUpdates();
  restore();
  if (!committed) throw EBaseException(this, "ImportData", "данные документа обмена не сохранены");
}

// Always throws. The message takes the bare text of an EBaseException, or what() for others,
// followed by the lines left on the import stack, outermost first. Clearing the stack matters for
// nested documents: the failure passes here once per document, and only the innermost call adds
// the stack.
void TSynchronizationManager::RaisePassFailure(const char* method, const std::exception& e) {
  const auto* base = dynamic_cast<const EBaseException*>(&e);
  std::string message = "\r\n" + std::string(base && !base->BareMessage().empty() ? base->BareMessage() : e.what());
  if (!importStack_.empty()) {
    message += "\r\n\r\nСтек импорта: \r\n";
    for (const std::string& line : importStack_) message += line + "\r\n";
    message += "\r\n";
  }
  importStack_.clear();
  throw EBaseException(this, method, message);
}

// Compares the layers themselves, not their aliases, and keeps the place of the first addition,
// because that order is the order of saving.
void TSynchronizationManager::AddToCommitList(const Ptr<ILayer>& layer) {
  if (!layer) return;
  for (const Ptr<ILayer>& l : commitList_)
    if (l.get() == layer.get()) return;
  commitList_.push_back(layer);
}

// Imports one document, the main one or one loaded for a reference, and overwrites doc_ with that
// document's settings. ImportLayerRefField saves and restores them around a nested call.
Ptr<ILayer> TSynchronizationManager::InternalImport(IXmlDocument* document, bool insertOnly) {
  Ptr<IXmlElement> root = document ? document->DocumentElement() : nullptr;
  if (!root) return nullptr;
  doc_.rootName = root->NodeName();
  doc_.noNaturalKeyControl = RootFlag(*root, "ОтключитьКонтрольНатуральногоКлюча");
  doc_.version = root->HasAttribute("ВерсияСинхронизатора")
                     ? IntegerAttribute(root->GetAttribute("ВерсияСинхронизатора"), "ВерсияСинхронизатора")
                     : 0;
  doc_.matchByNaturalKey = RootFlag(*root, "MatchByNaturalKey");
  doc_.matchByFUID = RootFlag(*root, "MatchByFUID");
  doc_.insertOnly = insertOnly;
  matchByNaturalKey_ = doc_.matchByNaturalKey;
  const std::string cls = root->GetAttribute("Класс");
  // A root without a class gives no layer. Such a document may hold collections that name their
  // own classes, but an object directly under the root is refused in IterateObjects.
  Ptr<ILayer> layer = cls.empty() ? nullptr : CheckLayerData(cls, root.get());
  ConnectHelpersForSystemLayers(layer.get(), root.get());
  Ptr<IParamValues> before = NewParams({{"Менеджер", Itf(static_cast<ISynchronizationManager*>(this))},
                                        {"ХМЛДокумент", Itf(root.get())},
                                        {kLayerParam, LayerItf(layer.get())}});
  FireOperation("ПередИмпортом", before.get());
  // Both passes start from the same number, so the n-th object gets the same number in each. With
  // start 1 and three objects, pass 1 stamps 1, 2 and 3, nextCounter_ becomes 4, and pass 2 goes
  // back to 1. A document loaded during pass 2 begins at 4 and can't repeat a number still in use.
  const int start = nextCounter_;
  doc_.counter = start;
  try {
    IterateObjects(root.get(), layer, 1, 0);
  } catch (const std::exception& e) {
    RaisePassFailure("Вставка данных документа: ", e);
  }
  nextCounter_ = std::max(nextCounter_, doc_.counter);
  doc_.counter = start;
  try {
    IterateObjects(root.get(), layer, 2, 0);
  } catch (const std::exception& e) {
    RaisePassFailure("Проставление ссылок в документе: ", e);
  }
  // The maximum is needed because nested documents may have moved nextCounter_ beyond this
  // document's own counter.
  nextCounter_ = std::max(nextCounter_, doc_.counter);
  Ptr<IParamValues> after = NewParams({{"Менеджер", Itf(static_cast<ISynchronizationManager*>(this))},
                                       {"ХМЛДокумент", Itf(document)},
                                       {kLayerParam, LayerItf(layer.get())}});
  FireOperation("ПослеИмпортa", after.get());
  return layer;
}

// Acts only for the layer of layer descriptions. It connects the controllers that run before the
// transaction closes, and remembers in the layer's variables what it connected, since the same
// cached layer can come here again.
void TSynchronizationManager::ConnectHelpersForSystemLayers(ILayer* layer, IXmlElement* root) {
  if (!layer || !SameText(layer->GetAlias(), kLayerDescriptionsAlias)) return;
  try {
    Ptr<ILayerVariables> vars = Query<ILayerVariables>(Ptr<ILayer>(layer));
    if (!vars) return;
    std::string transfer = root->GetAttribute(kMoveData);
    if (GetUserOptionFromRegistryBool("Updater.ВсегдаПереноситьДанные")) transfer = "1";
    // The variable doubles as a mark that a controller is connected, so a second document in the
    // same layer doesn't connect another. A start from the interface takes the first controller
    // whatever the attribute says; otherwise a non-empty attribute other than "0", or the user
    // option, is needed.
    if (!vars->CheckVariable(kMoveData)) {
      if (fromInterface_) {
        layer->ConnectController(kBeforeCloseTransaction,
                                 CreateController("Платформа.Слои.Интерфейс.ПроверитьИзменениеТаблицИПолей"));
        vars->Set_VariableValue(kMoveData, Variant(1));
      } else if (!transfer.empty() && transfer != "0") {
        layer->ConnectController(kBeforeCloseTransaction,
                                 CreateController("Платформа.Слои.Интерфейс.ПроверитьИзменениеТаблицИПолейБезЗапроса"));
        vars->Set_VariableValue(kMoveData, Variant(2));
      }
    }
    // The registrar of an earlier document is disconnected first, or it would run again together
    // with the new one when the transaction closes.
    if (vars->CheckVariable(kRegisterInVersioning)) {
      if (Ptr<IController> old = vars->Get_VariableValue(kRegisterInVersioning).AsItf<IController>())
        layer->DisconnectController(kBeforeCloseTransaction, old);
      vars->Set_VariableValue(kRegisterInVersioning, Variant::Null());
    }
    if (const std::string alias = root->GetAttribute(kRegisterInVersioning); !alias.empty()) {
      Ptr<IController> registrar = Make<TRegLayerInVersioning>(alias);
      layer->ConnectController(kBeforeCloseTransaction, registrar);
      vars->Set_VariableValue(kRegisterInVersioning, Variant(static_cast<IInterface*>(registrar.get())));
    }
  } catch (...) {
    // The connections help; the import goes on without them.
  }
}

void TSynchronizationManager::IterateObjects(IXmlElement* element, const Ptr<ILayer>& layer, int pass, int depth) {
  // The root is at depth 0 and each collection adds one, so 64 nested collections are read and the
  // 65th is refused.
  if (depth > kMostDepth)
    throw Exception("Коллекции документа вложены глубже " + std::to_string(kMostDepth) + " уровней");
  // Both passes walk the same elements in the same order and advance the counter once per object,
  // which is what lets pass 2 find a record by its number. Elements with other names are passed
  // over without counting.
  for (const Ptr<IXmlElement>& child : element->ChildElements()) {
    const std::string name = child->NodeName();
    if (SameXmlName(name, kObjectTag)) {
      if (!layer)
        throw Exception("Элемент \"" + std::string(kObjectTag) + "\" под корнем \"" + doc_.rootName +
                        "\" без атрибута \"Класс\": не задан слой для записи");
      TStaticSet& data = DataOf(*layer);
      const std::string alias = layer->GetAlias();
      bool found = false;
      // A match by FUID comes before the natural key and uses the "ID" field when the layer has no
      // "FUID" field. If it finds nothing, the natural key is tried below.
      if (doc_.matchByFUID && !child->GetAttribute("FUID").empty()) {
        const int fuid = IntegerAttribute(child->GetAttribute("FUID"), "FUID");
        found = data.Locate(data.FindField("FUID") ? "FUID" : "ID", Variant(fuid));
      }
      // Handled in both passes. If pass 1 has already removed the record, the second search finds
      // nothing, or a deleted one, and does nothing; the counter still moves on, so the objects
      // after it keep their numbers.
      if (child->GetAttribute("Internal_DeleteRecord") == "Y") {
        std::string key;
        if (!found) {
          if (doc_.insertOnly || !HasNaturalKey(*layer))
            throw Exception("Попытка удалить запись без натурального ключа или в режиме только вставки");
          key = GetRecordID(child.get(), layer.get());
          found = data.Locate("NaturalKey", Variant(key));
        }
        if (found && data.UpdateStatus() != usDeleted) {
          TStackLine line(importStack_, Format2("Удаление документа [%s]: %s", alias, key));
          data.Delete();
          line.Pop();
        }
      } else if (pass == 1) {
        if (!found) {
          // In insert-only mode, or when the layer has no natural key, nothing can be matched and
          // each object becomes a new record. Otherwise a record with the same key is updated.
          if (doc_.insertOnly || !HasNaturalKey(*layer)) {
            data.Append();
          } else {
            const std::string key = GetRecordID(child.get(), layer.get());
            if (!data.Locate("NaturalKey", Variant(key))) data.Append();
          }
        }
        TStackLine line(importStack_,
                        Format2("Импорт документа [%s]: %s", alias, GetRecordID(child.get(), layer.get())));
        ImportLayerRecord(child.get(), layer.get(), 1);
        // ImportLayerRecord has posted the record, so it is opened again to take its number. The
        // number is what pass 2 looks for, because the key alone need not be unique.
        if (!IsEditing(data)) data.Edit();
        data.FieldByName(kProcessedNum)->SetValue(Variant(doc_.counter));
        line.Pop();
      } else {
        const std::string key = GetRecordID(child.get(), layer.get());
        TStackLine line(importStack_, Format2("Проставление ссылок в документе [%s]: %s", alias, key));
        TField* num = data.FieldByName(kProcessedNum);
        // The search is skipped when the cursor is already on the right record. A missing number
        // means the two passes no longer match, and going on would write references into another
        // record.
        if (data.IsEmpty() || num->IsNull() || num->AsInteger() != doc_.counter)
          if (!data.Locate(kProcessedNum, Variant(doc_.counter)))
            throw Exception("Внутренняя ошибка импорта: не удалось найти запись для проставления ссылок");
        ImportLayerRecord(child.get(), layer.get(), 2);
        line.Pop();
      }
      ++doc_.counter;
      if (IsEditing(data)) data.Post();
    } else if (SameXmlName(name, kCollectionElement)) {
      const std::string cls = child->GetAttribute("Класс");
      // The collection's layer replaces the outer one even when there is none: a collection
      // without a class may hold only further collections, not objects.
      Ptr<ILayer> inner = cls.empty() ? nullptr : CheckLayerData(cls, child.get());
      IterateObjects(child.get(), inner, pass, depth + 1);
    }
  }
  // Added after the children, so layers of inner collections, and of documents loaded for
  // references, come before the layer around them unless it was listed earlier.
  if (pass == 2) AddToCommitList(layer);
}

// Works on the layer's current record, which the caller has placed. Pass 1 writes plain fields and
// blobs, posts, and then reads the details; pass 2 fills the references and goes down into the
// details again.
void TSynchronizationManager::ImportLayerRecord(IXmlElement* element, ILayer* layer, int pass) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  Ptr<IParamValues> list = NewParams({{"Описание", Itf(description.get())}, {kLayerParam, LayerItf(layer)}});
  FireOperation("ПолучитьСписокПолей", list.get());
  const std::vector<std::string> names = Split(list->AsString("Поля"), ',', true, true);
  TStaticSet& data = DataOf(*layer);
  // Leaves the description's cursor on the field it found, and the code below reads more from it.
  // A field without a description gets type 0 and is treated as plain.
  auto typeOf = [&](const std::string& name, int& aggregation, int& role) {
    aggregation = role = 0;
    if (!fields || !fields->Find(name)) return 0;
    aggregation = fields->GetAggregateType();
    role = fields->GetFieldRole();
    return fields->GetFieldType();
  };

  if (pass == 1) {
    Ptr<IParamValues> before = NewParams({{kLayerParam, LayerItf(layer)}, {"ХМЛЭлемент", Itf(element)}});
    FireOperation("ДоИмпортаЗаписи", before.get());
    if (!IsEditing(data)) data.Edit();
    // An existing record keeps its stored key. The key is written only into a new record or in a
    // fixed-line layer.
    if (data.State() == TDataSetState::dsInsert || IsFixedLineLayer(*layer)) {
      // The stored key is the document's identity, written past the
      // field's read-only flag as into the record itself.
      TField* key = data.FieldByName("NaturalKey");
      const bool readOnly = key->ReadOnly();
      key->SetReadOnly(false);
      try {
        key->SetAsString(GetRecordID(element, layer));
      } catch (...) {
        key->SetReadOnly(readOnly);
        throw;
      }
      key->SetReadOnly(readOnly);
    }
    const std::vector<std::string> nulls = Split(element->GetAttribute("Internal_NullFields"), ',', true, true);
    std::vector<std::string> details;
    for (const std::string& name : names) {
      int aggregation = 0, role = 0;
      const int type = typeOf(name, aggregation, role);
      // References (13) wait for pass 2, when the records of this document they may point to
      // exist. Details of type 14 are only noted here and read after the record is posted; type 19
      // is read wholly in pass 2.
      if (type == 13 || type == 14 || type == 19) {
        if (type == 14 && aggregation == 2) details.push_back(name);
        continue;
      }
      if (role == 3) continue;
      TField* field = data.FieldByName(name);
      const bool blob = IsBlobField(*field);
      const bool named =
          std::any_of(nulls.begin(), nulls.end(), [&](const std::string& n) { return SameText(n, name); });
      // From version 100 on, a missing attribute leaves the field as it is unless
      // Internal_NullFields names it. In older documents, and in those without a version, which
      // count as 0, a missing attribute clears the field. Blobs don't follow this rule.
      if (doc_.version >= 100 && !blob && !element->HasAttribute(name) && !named) continue;
      if (blob) {
        // A blob is carried by a child element, not an attribute. No element leaves the stored
        // value alone in any version; an empty one clears it.
        Ptr<IXmlElement> text = element->ChildElement(name);
        if (!text) continue;
        Ptr<IDataStream> stream = NewDataStream();
        TextToStream(text->Text(), *stream);
        const std::string bytes = stream->ReadAll();
        // An empty element empties the blob.
        if (bytes.empty()) {
          if (!field->IsNull()) field->Clear();
        } else if (field->IsNull() || field->AsString() != bytes) {
          field->SetAsString(bytes);
        }
        continue;
      }
      if (!element->HasAttribute(name)) {
        if (!field->IsNull()) field->Clear();
        continue;
      }
      std::string value = element->GetAttribute(name);
      // The document gives an enum entry by name while the field stores its value: for an entry
      // with Name "Open" and Val "2", "Open" is written as "2". A text that matches no name is
      // written as it stands. Each enum is loaded once per import.
      if (type == 8 && fields && fields->Find(name) && enumStore_) {
        const int enumId = fields->GetEnumId();
        auto it = enums_.find(enumId);
        if (it == enums_.end()) it = enums_.emplace(enumId, enumStore_->GetEnum(enumId)).first;
        if (TStaticSet* entries = it->second.get(); entries && entries->Active())
          if (TField* n = entries->FindField("Name"); n && entries->FindField("Val"))
            for (entries->First(); !entries->Eof(); entries->Next())
              if (n->AsString() == value) {
                value = entries->FieldByName("Val")->AsString();
                break;
              }
      }
      // A field that already holds the value is not set again.
      if (field->IsNull() || field->AsString() != value) field->SetAsString(value);
    }
    // The record must be posted before its details are read, because they belong to the master's
    // current record.
    data.Post();
    Ptr<IParamValues> after = NewParams({{kLayerParam, LayerItf(layer)}, {"ХМЛЭлемент", Itf(element)}});
    FireOperation("ПослеИмпортаЗаписи", after.get());
    for (const std::string& name : details) FindAndImportDetailLayer(element, layer, 1, name);
    return;
  }

  bool changed = false;
  for (const std::string& name : names) {
    int aggregation = 0, role = 0;
    // The call stands to the left of || on purpose: with changed first, the references after the
    // first changed one would never be filled.
    if (typeOf(name, aggregation, role) == 13) changed = ImportLayerRefField(element, layer, name) || changed;
  }
  if (IsEditing(data)) data.Post();
  // The record is found again by its place (a new record may have no ID
  // yet).
  const TBookmark here = data.GetBookmark();
  // The fields computed by expressions follow what the references brought.
  if (Ptr<ILayerCalcFieldsServices> calc = Query<ILayerCalcFieldsServices>(layer->GetCustomizer()))
    calc->CalcExpressionFields(data, here);
  for (const std::string& name : names) {
    int aggregation = 0, role = 0;
    const int type = typeOf(name, aggregation, role);
    if ((type != 14 && type != 19) || aggregation != 2) continue;
    // Reading a detail can move this layer's cursor, for instance when a reference inside it
    // points back to this layer, so the record is found again before each detail.
    data.GotoBookmark(here);
    // Type 19 gets both passes here, after the record's references have been filled; pass 1
    // skipped it altogether.
    if (type == 19) FindAndImportDetailLayer(element, layer, 1, name);
    FindAndImportDetailLayer(element, layer, 2, name);
  }
  data.GotoBookmark(here);
  // A record changed only through its references is marked as modified, or it could look
  // unmodified to the commit. The two events then tell the layer's listeners about the change.
  if (changed) {
    if (data.UpdateStatus() == usUnmodified) data.SetUpdateStatus(usModified);
    for (const char* ev : {"ДоПринятияИзменений", "ПослеПринятияИзменений"})
      layer->FireEvent(ev, NewParams({{"НаборДанных", Variant(static_cast<IInterface*>(static_cast<IObject*>(&data)))},
                                      {kLayerParam, LayerItf(layer)}})
                               .get());
  }
  Ptr<IParamValues> done = NewParams({{kLayerParam, LayerItf(layer)}});
  FireOperation("ПослеИмпортаСсылочнойЗаписи", done.get());
}

// Imports each child element named like the detail field into that detail of the current record.
// In pass 1 a missing element means that the detail is empty, so its records are deleted.
void TSynchronizationManager::FindAndImportDetailLayer(IXmlElement* owner, ILayer* layer, int pass,
                                                       const std::string& fieldName) {
  bool any = false;
  for (const Ptr<IXmlElement>& child : owner->ChildElements()) {
    if (!SameXmlName(child->NodeName(), fieldName)) continue;
    any = true;
    Ptr<ILayer> detail = layer->GetDetail(fieldName);
    if (!detail) throw Exception("у слоя \"" + layer->GetAlias() + "\" нет детализации \"" + fieldName + "\"");
    ResetRequiredFields(DataOf(*detail));
    if (pass == 2) FixContextHash(layer, detail.get(), fieldName);
    ImportDetailLayer(child.get(), detail.get(), pass);
  }
  if (pass != 1 || any) return;
  Ptr<ILayer> detail = layer->GetDetail(fieldName);
  if (!detail) return;
  TStaticSet& data = DataOf(*detail);
  // Deleted records are shown during the walk and skipped by status. After Delete the cursor may
  // stand at the same number or elsewhere; Next is called only when the number hasn't changed. The
  // view without deleted records comes back at the end.
  data.SetUpdateRecordTypes(rtModified | rtInserted | rtDeleted | rtUnmodified);
  for (data.First(); !data.Eof();) {
    if (data.UpdateStatus() == usDeleted) {
      data.Next();
      continue;
    }
    const int before = data.RecNo();
    data.Delete();
    if (data.RecNo() == before) data.Next();
  }
  data.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
}

// Pass 1 matches or appends a record for each element and deletes the records no element claimed.
// Pass 2 sorts the records in the order of the elements and walks both side by side to fill the
// references.
void TSynchronizationManager::ImportDetailLayer(IXmlElement* element, ILayer* detail, int pass) {
  TStaticSet& data = DataOf(*detail);
  const std::vector<Ptr<IXmlElement>> children = element->ChildElements();
  if (pass == 1) {
    int n = 0;
    for (const Ptr<IXmlElement>& child : children) {
      const std::string key = GetRecordID(child.get(), detail);
      // An element without a key can't be matched and always gives a new record. A successful
      // match has also moved the cursor to the record to update.
      if (key.empty() || !MatchDetailRecord(*detail, *child, key)) data.Append();
      TStackLine line(importStack_, Format2("Импорт детализации [%s]: %s", element->NodeName(), key));
      ImportLayerRecord(child.get(), detail, 1);
      line.Pop();
      if (!IsEditing(data)) data.Edit();
      // The mark protects the record from the sweep below, and the number keeps the element's
      // place for pass 2. Numbering starts at 0 in each detail, apart from the counter of the
      // document's objects.
      data.FieldByName(kProcessed)->SetValue(Variant(1));
      data.FieldByName(kProcessedNum)->SetValue(Variant(n));
      data.Post();
      ++n;
    }
    data.SetUpdateRecordTypes(rtModified | rtInserted | rtDeleted | rtUnmodified);
    for (data.First(); !data.Eof();) {
      TField* processed = data.FieldByName(kProcessed);
      // Records that no element claimed are gone from the document and are deleted, so the detail
      // ends up with just the document's records.
      if (data.UpdateStatus() != usDeleted && (processed->IsNull() || processed->AsInteger() == 0)) {
        const int before = data.RecNo();
        data.Delete();
        if (data.RecNo() == before) data.Next();
        continue;
      }
      data.Next();
    }
    data.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
    return;
  }
  data.SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
  const std::string order = data.IndexFieldNames();
  // With this order the first record belongs to the first element and so on, which the walk below
  // depends on. The old order is put back by restoreOrder, on failure as well.
  data.SetIndexFieldNames(kProcessedNum);
  struct TRestoreOrder {
    TStaticSet& d;
    std::string o;
    // A destructor may run while an exception is on its way, and a second one leaving it would end
    // the program, so a failure to restore the order is swallowed.
    ~TRestoreOrder() {
      try {
        d.SetIndexFieldNames(o);
      } catch (...) {
      }
    }
  } restoreOrder{data, order};
  data.First();
  // The walk pairs by place only, so an unequal count would put references into the wrong records.
  // With duplicates allowed the check is off, and the walk ends when the records run out.
  if (!allowDuplicates_ && data.RecordCount() != static_cast<int>(children.size()))
    throw Exception("Внутренняя ошибка синхронизатора: число элементов не совпадает с числом записей в детализации \"" +
                    element->NodeName() + "\"");
  for (const Ptr<IXmlElement>& child : children) {
    if (data.Eof()) break;
    if (SameXmlName(child->NodeName(), kObjectTag)) {
      // The fields that follow the owner are filled again, as for a new
      // record of the detail.
      if (detail->GetCaption())
        if (Ptr<IControllerDelegate> listeners = detail->GetDelegate("НоваяЗапись"))
          for (int i = 0; i < listeners->ListenerCount(); ++i) {
            Ptr<IController> listener = listeners->GetListener(i);
            // Only the listeners that fill a detail's new record from its owner are run; others
            // connected to the same event are not, since the record isn't new.
            if (!dynamic_cast<TDetailNewRecordListener*>(listener.get())) continue;
            if (!IsEditing(data)) data.Edit();
            listener->Perform(NewParams({{kLayerParam, LayerItf(detail)}}).get());
          }
      if (IsEditing(data)) data.Post();
      TStackLine line(importStack_, Format2("Импорт детализации [%s]: %s", element->NodeName(),
                                            data.FieldByName("NaturalKey")->AsString()));
      ImportLayerRecord(child.get(), detail, 2);
      line.Pop();
    }
    // Moves on for each element, whatever its name, because pass 1 made a record for each of them.
    data.Next();
  }
}

// Finds the record a reference names, in the cache, through the entity manager or in a document
// loaded for it, and copies the linked values into the current record. Returns whether a field of
// a role below 3 was set; the caller then raises the change events.
bool TSynchronizationManager::ImportLayerRefField(IXmlElement* element, ILayer* layer, const std::string& fieldName) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  if (!fields->Find(fieldName)) return false;
  TStaticSet& data = DataOf(*layer);
  // The fields the reference fills: its own (the referenced "ID" unless it
  // names another field) and those linked through it.
  struct TLinked {
    std::string own, linked;
    int role;
  };
  std::vector<TLinked> linked;
  // The reference itself is the first entry: with no linked name, a field "Ref" becomes the pair
  // "Ref" and "ID". The fields are copied out by name, so later moves of the description's cursor
  // don't matter.
  linked.push_back({fieldName, fields->GetLinkedName().empty() ? std::string("ID") : fields->GetLinkedName(),
                    fields->GetFieldRole()});
  const std::string formula = fields->GetFormula();
  std::string alias = fields->GetSubTypeName();
  std::string stored = fields->GetSubTypeStoredName();
  if (Ptr<IList> list = fields->GetLinkedFieldList(fieldName))
    for (int i = 0; i < list->Count(); ++i)
      if (Ptr<ILayerFieldDescription> f = list->Get(i).AsItf<ILayerFieldDescription>())
        if (!SameText(f->GetFieldName(), fieldName))
          linked.push_back({f->GetFieldName(), f->GetLinkedName(), f->GetFieldRole()});

  const std::string key = element->GetAttribute(fieldName);
  // Opens the record for editing only when a value is really written, so a reference that is
  // already right leaves the record untouched.
  auto write = [&](TField* target, const Variant& value) {
    if (!IsEditing(data)) data.Edit();
    if (value.IsClear())
      target->Clear();
    else
      target->SetAsString(value.AsString());
  };
  // An empty or missing key clears the reference and its linked fields of roles below 3. A newly
  // inserted record keeps what it has, but the reference still counts as changed. The result tells
  // whether such fields exist, not whether one was cleared.
  if (key.empty()) {
    bool any = false;
    const bool inserted = data.UpdateStatus() == usInserted;
    for (const TLinked& l : linked) {
      if (l.role >= 3) continue;
      any = true;
      if (inserted) continue;
      if (TField* f = data.FindField(l.own); f && !f->IsNull()) write(f, Variant::Null());
    }
    return any;
  }

  Ptr<IVariables> context = CoVariables::Create();
  auto passing = Make<TAssignParamsEvent>(Query<IObject>(Ptr<ILayer>(layer)), layer->GetContextParams(), context, 0);
  layer->FireEvent(
      "ПередачаПараметров",
      NewParams({{"ОписаниеПередачи", Variant(Ptr<IInterface>(static_cast<IAssignParamsEvent*>(passing.get())))},
                 {"ИмяПоля", Variant(fieldName)}})
          .get());
  // A formula starting with "@" limits the referenced layer by fields of this record. For
  // "@'Year'=Period" with Period holding 2020, the context gets "$Layer.Year" as "2020" and its
  // restriction as "=". Pairs are split by commas or semicolons; one whose field is missing or
  // null is left out.
  if (!formula.empty() && formula[0] == '@') {
    std::string items = ReplaceAll(formula.substr(1), ",", ";");
    for (const std::string& item : Split(items, ';', true, true)) {
      const auto eq = item.find('=');
      if (eq == std::string::npos) continue;
      auto unquote = [](std::string s) {
        if (!s.empty() && s.front() == '\'') s.erase(0, 1);
        if (!s.empty() && s.back() == '\'') s.pop_back();
        return s;
      };
      const std::string name = unquote(Trim(item.substr(0, eq)));
      const std::string field = Trim(unquote(item.substr(eq + 1)));
      if (TField* f = data.FindField(field); f && !f->IsNull()) {
        context->SetValue("$Layer." + name, Variant(f->AsString()));
        context->SetValue("$Layer." + name + ".Ограничение", Variant("="));
      }
    }
  }
  alias = Replaced(alias);
  if (!stored.empty()) stored = Replaced(stored);
  // Set after the event has filled the context, so the alias of the reference, with replacements
  // applied, decides which layer the cache returns.
  context->SetValue(kAliasKey, Variant(alias));
  if (!stored.empty()) context->SetValue("$System.АлиасХранимогоСправочника", Variant(stored));
  context->Remove("$Layer.Сотояние");

  // The owner fields of the referenced layer and their values from the
  // element, through the reference's linked fields.
  std::string ownerText;
  std::vector<std::pair<std::string, std::string>> owner;
  // Leaves the cursor of the referenced layer on the record it found, and the values are read from
  // there later. It also rebuilds owner and ownerText on each call, so an error message shows the
  // last search.
  auto find = [&](ILayer& referenced) -> bool {
    TStaticSet* rd = referenced.GetData();
    if (!rd || !rd->Active()) return false;
    owner.clear();
    ownerText.clear();
    if (Ptr<ILayerDescription> d = referenced.GetDescription()) {
      Ptr<ILayerFieldsDescription> rf = d->GetFieldsDescription();
      std::string link;
      for (rf->First(); !rf->GetEOF(); rf->Next())
        if (rf->GetFieldType() == 13 && rf->GetAggregateType() == 3) {
          link = rf->GetFieldName();
          break;
        }
      if (!link.empty()) {
        std::vector<std::string> names{link};
        if (Ptr<IList> ol = rf->GetLinkedFieldList(link))
          for (int i = 0; i < ol->Count(); ++i)
            if (Ptr<ILayerFieldDescription> f = ol->Get(i).AsItf<ILayerFieldDescription>())
              if (f->GetFieldRole() == 1 || f->GetFieldRole() == 2) names.push_back(f->GetFieldName());
        // A key may be unique only within an owner, so the owner's values narrow the search where
        // the element gives them. If the reference shows the field Owner through RefOwner, and the
        // element has RefOwner="A1", owner gets the pair Owner and A1, and ownerText becomes
        // "Owner=A1".
        for (const std::string& o : names)
          for (const TLinked& l : linked)
            if ((l.role == 1 || l.role == 2) && SameText(l.linked, o) && element->HasAttribute(l.own)) {
              const std::string v = NoLineBreaks(element->GetAttribute(l.own));
              owner.emplace_back(o, v);
              ownerText += (ownerText.empty() ? "" : ",") + o + "=" + v;
              break;
            }
      }
    }
    const std::string wanted = NoLineBreaks(key);
    TField* nk = rd->FindField("NaturalKey");
    if (!nk) return false;
    // Compares record by record and not with Locate, because line breaks are removed on both sides
    // before comparing. A record fails if one of the owner fields is missing or differs.
    for (rd->First(); !rd->Eof(); rd->Next()) {
      if (NoLineBreaks(nk->AsString()) != wanted) continue;
      bool all = true;
      for (const auto& [o, v] : owner)
        if (TField* f = rd->FindField(o); !f || NoLineBreaks(f->AsString()) != v) all = false;
      if (all) return true;
    }
    return false;
  };

  // The referenced layer may be this very layer: the lookup moves its
  // cursor, so the record being read is found again by its bookmark.
  if (IsEditing(data)) data.Post();
  const TBookmark here = data.GetBookmark();
  // The import's own cache is asked first: it holds the records of this document that aren't saved
  // yet. The layer's entity manager is the second choice.
  Ptr<ILayer> referenced = GetCachedData(context->Value(kAliasKey).AsString(), context.get());
  bool found = referenced && find(*referenced);
  if (!found) {
    if (Ptr<ILayersEntityManager> entities = layer->GetEntityManager())
      if (Ptr<ILayer> other = entities->GetCachedData(alias, Variant(static_cast<IInterface*>(context.get()))))
        if (find(*other)) {
          referenced = other;
          found = true;
        }
  }
  if (found) {
    Ptr<IParamValues> bag = NewParams({{"НатуральныйКлюч", Variant(key)}, {"ХМЛЭлемент", Itf(element)}});
    FireOperation("ИдентификацияСсылкиНаКомпонент", bag.get());
  } else {
    Ptr<IParamValues> bag = NewParams({{"Менеджер", Itf(static_cast<ISynchronizationManager*>(this))},
                                       {"Класс", Variant(alias)},
                                       {"НатуральныйКлюч", Variant(key)},
                                       {"ХМЛЭлемент", Itf(element)}});
    // Listeners may supply a document that holds the missing object; without one the reference
    // fails below.
    FireOperation("ЗагрузкаОписаний", bag.get());
    if (Ptr<IXmlDocument> loaded = bag->CheckValue("ХМЛДокумент") ? bag->AsItf<IXmlDocument>("ХМЛДокумент") : nullptr) {
      if (nestedDocuments_ >= kMostNestedDocuments)
        throw Exception("Документы, загружаемые по ссылкам, вложены глубже " + std::to_string(kMostNestedDocuments) +
                        " уровней (ссылка на [" + key + "] в слое {" + alias + "})");
      // The loaded document has its own settings; the outer ones come back
      // after it, with the outer position of the counter.
      const TDocumentSettings outer = doc_;
      const bool outerMatch = matchByNaturalKey_;
      // The count guards against documents that keep loading each other through references: 16 may
      // be open at once, and the next one is refused. It is lowered on both ways out.
      ++nestedDocuments_;
      Ptr<ILayer> root;
      try {
        // The loaded document goes through both of its passes here, so its records are complete
        // before the outer reference reads them. Its layers join the same commit list.
        root = InternalImport(loaded.get(), false);
      } catch (...) {
        --nestedDocuments_;
        doc_ = outer;
        matchByNaturalKey_ = outerMatch;
        throw;
      }
      --nestedDocuments_;
      doc_ = outer;
      matchByNaturalKey_ = outerMatch;
      if (root) {
        referenced = root;
        TStaticSet* rd = root->GetData();
        TField* nk = rd ? rd->FindField("NaturalKey") : nullptr;
        // The root layer's current record is taken at once if its key matches; otherwise the whole
        // layer is searched, owner fields included.
        found = nk && !rd->Eof() && nk->AsString() == key;
        if (!found) found = find(*root);
      }
    }
  }
  if (!found)
    throw EBaseException(
        this, "Получение объекта по ссылке",
        "Не найден объект с натуральным ключем [" + key + "], контекст [" + ownerText + "] в слое {" + alias + "}");
  TStaticSet& source = DataOf(*referenced);
  // The values are copied before the cursor of this layer goes back: if the reference points into
  // the same layer, returning to the bookmark would leave the record found. A linked field the
  // source doesn't have is marked unknown, and its target is left alone, not cleared.
  std::vector<std::pair<bool, Variant>> values;  // known, value
  for (const TLinked& l : linked) {
    TField* from = source.FindField(l.linked);
    values.emplace_back(from != nullptr, from && !from->IsNull() ? Variant(from->AsString()) : Variant::Null());
  }
  // Going on after a lost bookmark would write the reference into whatever record is current, so
  // the import stops.
  if (!data.GotoBookmark(here)) throw Exception("запись слоя \"" + layer->GetAlias() + "\" потеряна при поиске ссылки");
  bool changed = false;
  for (std::size_t i = 0; i < linked.size(); ++i) {
    const TLinked& l = linked[i];
    TField* target = data.FindField(l.own);
    if (!target || !values[i].first) continue;
    const Variant& from = values[i].second;
    if (from.IsClear()) {
      if (target->IsNull()) continue;
      write(target, Variant::Null());
    } else if (target->IsNull() || target->AsString() != from.AsString()) {
      write(target, from);
    } else {
      continue;
    }
    // Fields of role 3 and above are written too, but don't count as a change, so they alone raise
    // no events for the record.
    if (l.role < 3) changed = true;
  }
  return changed;
}

}  // namespace vt
