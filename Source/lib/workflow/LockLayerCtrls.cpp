/*
 * Decides under a lock schema whether a layer's field may be edited and its records inserted or
 * deleted, and attaches the edit check to layers and their details. Preparation comes first: it
 * connects the check and adds two text fields that hold answers per record. A check takes a stored
 * answer or visits the enabled locks, and a change of data blanks both texts. A detail gets a bind
 * of its own, with a longer path and the same main layer, and is prepared likewise. The last part
 * builds a lock over the natural key of a layer and its details.
 */
#include "lib/workflow/LockLayerCtrls.h"

#include <atomic>
#include <set>
#include <vector>

#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/EntityItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersManager.h"
#include "lib/workflow/Locks.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLkNoLayerText = "Интерфейс ILayer не поддерживается объектом!";
constexpr const char* kLkNoSchemaText = "Интерфейс ILockSchema не поддерживается моделью!";
// Errors from LkRequireLayer and from the insert and delete checks carry this name too, so it does
// not tell which controller raised them.
constexpr const char* kLkPreparerClass = "TAfterCustomizeLayerController";

// A value that is no interface reads as null, so a caller can query the result without testing the
// kind of the variant first.
Ptr<IInterface> LkItf(const Variant& v) { return v.IsInterface() ? v.AsInterface() : nullptr; }

Ptr<ILayer> LkLayer(IParamValues* params, const char* name) {
  // A missing parameter, a plain value and an object that is no layer all end as null; callers
  // that must tell the user go through LkRequireLayer.
  if (!params->CheckValue(name)) return nullptr;
  return Query<ILayer>(LkItf(params->Get_Value(name)));
}

// "Слой" must be a layer; every controller of the unit reports it alike.
Ptr<ILayer> LkRequireLayer(IParamValues* params) {
  Ptr<ILayer> layer = LkLayer(params, kLayerParam);
  if (!layer) throw EBaseException(kLkPreparerClass, "Perform", kLkNoLayerText);
  return layer;
}

Ptr<ILockSchema> LkSchema(IParamValues* params) {
  if (!params->CheckValue("Модель")) return nullptr;
  return Query<ILockSchema>(LkItf(params->Get_Value("Модель")));
}

// The text of a path value: a boxed string, a plain string, else "".
std::string LkPathText(const Variant& v) {
  if (v.IsString()) return v.AsString();
  if (Ptr<IInterface> i = LkItf(v)) {
    // The boxed string is tried before the general object because Value gives the text itself.
    if (auto* s = dynamic_cast<TStringValue*>(i.get())) return s->Value();
    if (Ptr<IObject> o = Query<IObject>(i)) return o->ToString();
  }
  return std::string();
}

bool LkActive(ILayer* layer) {
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  return d && d->Active();
}

// Meant for fields that must be there, such as the cache fields after preparation. Code that may
// meet an unprepared layer uses FindField and tests the result.
TField* LkField(TStaticSet& data, const char* name) { return data.FieldByName(name); }

bool LkInserting(TStaticSet& d) { return d.State() == TDataSetState::dsInsert; }
// Standing at both ends at once means that there is no record to read or write.
bool LkEmpty(TStaticSet& d) { return d.Bof() && d.Eof(); }

// Detail binds are numbered by a counter: a random number could hit an
// earlier detail's name and silently replace its bind.
std::atomic<long long> gLockDetailBindCounter{0};

Ptr<IObjectsBind> LkBindOfDefinition() {
  // The definition is looked up on each call and a bind is created from it each time, so details
  // do not share one. Null tells the caller that the definition is absent.
  Ptr<IObjectsBindDef> def = FindObjectsBindDef(locks::kAspectToLayerBind);
  if (!def) return nullptr;
  return Ptr<IObjectsBind>(TStdObjectsBind::Create(def.get()));
}

void LkSetEnd(IObjectsBind& bind, const std::string& name, const Ptr<IInterface>& object) {
  // The end is matched without regard to letter case and set under the bind's own spelling. A bind
  // that has no such end is left as it was, without an error.
  for (const std::string& end : bind.ObjectNames())
    if (SameText(end, name)) {
      bind.Set_Obj(end, object);
      return;
    }
}

// Ends of a bind take interfaces and not variants, so a path is boxed on its way in; LkPathText
// takes it out again.
Ptr<IInterface> LkBoxed(const std::string& text) { return Ptr<IInterface>(Make<TStringValue>(text)); }

// Runs a described controller when one of the name exists; false otherwise.
bool LkPerformIfAny(const std::string& name, IParamValues* bag) {
  Ptr<IController> c;
  try {
    // Just the creation is guarded: an unknown name means "not available", while an exception from
    // Perform below reaches the caller.
    c = CreateController(name);
  } catch (const std::exception&) {
    return false;
  }
  if (!c) return false;
  c->Perform(bag);
  return true;
}

template <class T>
Ptr<T> LkCast(const Variant& v, const char* itf) {
  Ptr<T> p = Query<T>(LkItf(v));
  if (!p) throw EVariantTypeCast("", "", std::string("Объект не поддерживает интерфейс ") + itf);
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Preparation.

void TAfterCustomizeLayerController::Perform(IParamValues* params) {
  // Without one of these three values there is nothing to prepare and the call ends quietly. A
  // value that is present but of the wrong kind raises for the layer and the schema.
  if (!params || !params->CheckValue(kLayerParam) || !params->CheckValue("Модель") || !params->CheckValue("Кэш"))
    return;
  Ptr<ILayer> layer = LkRequireLayer(params);
  Ptr<ILockSchema> schema = LkSchema(params);
  if (!schema) throw EBaseException(kLkPreparerClass, "Perform", kLkNoSchemaText);
  Ptr<IObjectCache> cache = Query<IObjectCache>(LkItf(params->Get_Value("Кэш")));
  // The bind's values the per-layer check reads from its cache.
  if (cache) {
    // Values already in the cache stay, so what the bind put there wins over the parameters of
    // this call.
    if (!cache->Contains("Модель")) cache->Put("Модель", Variant(Ptr<IInterface>(schema)), false);
    if (!cache->Contains("Путь") && params->CheckValue("Путь")) cache->Put("Путь", params->Get_Value("Путь"), false);
    if (!cache->Contains("ГлавныйСлой") && params->CheckValue("ГлавныйСлой"))
      cache->Put("ГлавныйСлой", params->Get_Value("ГлавныйСлой"), false);
  }
  if (Ptr<IControllerDelegate> d = layer->GetDelegate(locks::kCanModifyFieldEvent)) {
    // Preparing a layer again replaces its edit check; a second one beside it would go on
    // answering from the earlier cache. The walk stops at the first match, since each run removes
    // one before adding one and a removal shifts the indexes.
    for (int i = 0; i < d->ListenerCount(); ++i) {
      Ptr<IController> l = d->GetListener(i);
      if (dynamic_cast<TCanModifyFieldController*>(l.get())) {
        d->RemoveListener(l);
        break;
      }
    }
  }
  TStaticSet* data = layer->GetData();
  // One character per field, with 128 to spare because the text is sized by the layer's
  // description, whose field count can differ from the data set's. 40 fields give 168; 900 give
  // 1028, which is over 1024 and takes the long string field.
  const int n = (data ? data->FieldCount() : 0) + 128;
  layer->ConnectController(locks::kCanModifyFieldEvent, Make<TCanModifyFieldController>(cache));
  if (!data) return;
  // On a repeated preparation the field is already there and is kept.
  if (!data->FindField(locks::kCacheField)) {
    TField* f = n > 1024 ? static_cast<TField*>(AddFieldToDataSet<TLongStringField>(*data, locks::kCacheField, n))
                         : static_cast<TField*>(AddFieldToDataSet<TStringField>(*data, locks::kCacheField, n));
    // Read-only keeps ordinary editing out, and the checks write through WriteCacheText instead.
    // Not being required, an empty cache does not stand in the way of posting a record.
    f->SetReadOnly(true);
    f->SetRequired(false);
  }
  if (!data->FindField(locks::kCtrlsCacheField)) {
    TField* f = AddFieldToDataSet<TStringField>(*data, locks::kCtrlsCacheField, 1024);
    f->SetReadOnly(true);
    f->SetRequired(false);
  }
}

// ---------------------------------------------------------------------------
// The field edit check.

void TCanModifyFieldController::DoFinalize() {
  cache_ = nullptr;
  schema_ = nullptr;
  lastDescription_ = nullptr;
  // This points into positions_ and is valid for lastDescription_ alone, so the two are dropped
  // together.
  lastPositions_ = nullptr;
  TBaseObject::DoFinalize();
}

// Takes the schema and the path from the cache once, at the first question. The flag is set before
// reading, so even an empty result is not asked for again and later changes in the cache are not
// seen. Without a cache the schema stays null.
void TCanModifyFieldController::readBind() {
  if (bindRead_ || !cache_) return;
  bindRead_ = true;
  schema_ = Query<ILockSchema>(LkItf(cache_->Get("Модель")));
  path_ = LkPathText(cache_->Get("Путь"));
}

ILayer* TCanModifyFieldController::mainLayerOf(ILayer* layer) {
  if (cache_)
    if (Ptr<ILayer> m = Query<ILayer>(LkItf(cache_->Get("ГлавныйСлой")))) return m.get();
  // A main layer's bind names no main layer: the layer is its own.
  return layer;
}

// Numbers the fields of a layer from 1 in the order of its description and puts their total in
// count. The numbers are places in the cache text of Decide, so their order must not change while
// such texts exist.
const std::map<std::string, int>& TCanModifyFieldController::positionsOf(ILayer* layer, int& count) {
  Ptr<ILayerDescription> d = layer->GetDescription();
  // The records of one layer ask with one description: its entry is kept
  // (the description held, so its address names no other one), and the
  // alias is read only when another description asks.
  if (lastPositions_ && d && d == lastDescription_) {
    count = lastPositions_->count;
    return lastPositions_->byName;
  }
  const std::string alias = d ? d->GetAlias() : std::string();
  auto it = positions_.find(alias);
  if (it == positions_.end()) {
    TPositions p;
    Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
    TStaticSet* fd = fields ? fields->GetData() : nullptr;
    if (fd && fd->Active()) {
      // The walk moves the cursor of a data set that belongs to the description, so the place is
      // remembered and restored below for other readers.
      const TBookmark keep = fd->GetBookmark();
      TField* name = fd->FieldByName("FieldName");
      int i = 0;
      // A repeated name keeps its first number while the counter goes on: A, B, A gives A = 1, B =
      // 2 and a count of 3.
      for (fd->First(); !fd->Eof(); fd->Next()) p.byName.emplace(name->AsString(), ++i);
      p.count = i;
      if (keep != NoBuffer && fd->BookmarkValid(keep)) fd->GotoBookmark(keep);
    }
    it = positions_.emplace(alias, std::move(p)).first;
  }
  lastDescription_ = d;
  // The address is kept across calls, so positions_ must be a container that leaves its entries in
  // place when others are added.
  lastPositions_ = &it->second;
  count = it->second.count;
  return it->second.byName;
}

// Answers true when the field may be edited. The record's cache text has one character per field:
// X not asked yet, E editable, D locked. With five fields and the third asked first, XXXXX becomes
// XXEXX or XXDXX, and the next question about that field is answered without visiting the locks.
bool TCanModifyFieldController::Decide(ILayer* layer, const std::string& fieldName, ILockSchema* schema,
                                       const std::string& path, ILayer* mainLayer, bool isCurrentRecord) {
  // A closed layer, or a closed or missing main layer, locks nothing.
  if (!LkActive(mainLayer) || !LkActive(layer)) return true;
  TStaticSet& data = *layer->GetData();
  TField* ctrlsCache = LkField(data, locks::kCtrlsCacheField);
  // Kept as a lambda so that the visitor is made and the locks are visited just on the paths where
  // no stored answer serves.
  auto visit = [&] {
    Ptr<TCanModifyFieldLockVisitor> v = Make<TCanModifyFieldLockVisitor>(fieldName, path);
    return VisitEnabledLocks(schema, layer, mainLayer, ctrlsCache, v.get(), isCurrentRecord);
  };
  // For a record still being inserted the locks are asked every time; the text of field answers is
  // neither read nor written.
  if (LkInserting(data) && isCurrentRecord) return visit();
  int count = 0;
  const std::map<std::string, int>& positions = positionsOf(layer, count);
  auto pos = positions.find(fieldName);
  // A field that the description does not list has no place in the text and counts as editable,
  // without a visit to the locks.
  if (pos == positions.end()) return true;
  TField* fieldCache = LkField(data, locks::kCacheField);
  std::string s = fieldCache->AsString();
  if (s.empty()) s.assign(static_cast<std::size_t>(count), 'X');
  if (s.empty()) return visit();
  // Positions start at 1 and the characters at 0.
  const std::size_t i = static_cast<std::size_t>(pos->second - 1);
  // A text shorter than the field's place is lengthened and its known answers are kept: EDX, asked
  // for the fifth of five fields, becomes EDXXX.
  if (s.size() <= i) s.resize(static_cast<std::size_t>(count) > i ? static_cast<std::size_t>(count) : i + 1, 'X');
  char c = s[i];
  if (c == 'X') {
    c = visit() ? 'E' : 'D';
    s[i] = c;
    // The answer is stored if there is a record to hold it and the data is being browsed, or if
    // the question concerns a record other than the current one. While the current record is
    // edited, an unknown answer is used once and worked out again at the next question.
    if (!LkEmpty(data) && (data.State() == TDataSetState::dsBrowse || !isCurrentRecord)) WriteCacheText(*fieldCache, s);
  }
  return c == 'E';
}

// The way in by parameters: the schema, path and main layer come from the call and not from the
// cache the controller holds. A missing current-record mark counts as false, which lets Decide
// store its answer in whatever state the data is.
void TCanModifyFieldController::Perform(IParamValues* params) {
  CheckRequiredParams("TCanModifyFieldController", params,
                      {kLayerParam, "ИмяПоля", "Модель", "Путь", "ГлавныйСлой"});
  Ptr<ILayer> main = LkLayer(params, "ГлавныйСлой");
  Ptr<ILayer> layer = LkLayer(params, kLayerParam);
  const std::string path = LkPathText(params->Get_Value("Путь"));
  Ptr<ILockSchema> schema = LkSchema(params);
  const std::string field = params->Get_Value("ИмяПоля").AsString();
  const Variant current = params->CheckValue(kIsCurrentRecordParam) ? params->Get_Value(kIsCurrentRecordParam) : Variant();
  const bool isCurrent = !current.IsClear() && current.AsBool();
  params->Set_Value("Результат", Variant(Decide(layer.get(), field, schema.get(), path, main.get(), isCurrent)));
}

// The direct way in, without a parameter bag. It differs from Perform in taking the schema, path
// and main layer from the cache of the bind, and ends in the same Decide.
bool TCanModifyFieldController::PerformNative(ILayer* layer, const std::string& fieldName, bool isCurrentRecord) {
  readBind();
  return Decide(layer, fieldName, schema_.get(), path_, mainLayerOf(layer), isCurrentRecord);
}

// Collects the text that explains a lock. The "$Locks" context is reset, the controllers of the
// used locks are run, and what the context then holds is the hint. Stored answers are bypassed on
// purpose, since a controller that is not run can add no text.
std::string TCanModifyFieldController::GetHint(ILayer* layer, const std::string& fieldName) {
  readBind();
  ILayer* main = mainLayerOf(layer);
  std::string hint;
  Ptr<IParamValues> reset = NewParams({{"Контекст", Variant(std::string("$Locks"))}});
  LkPerformIfAny("Платформа.Подсказки.СброситьКонтекст", reset.get());
  if (schema_) {
    Ptr<ILayerDescription> md = main ? main->GetDescription() : nullptr;
    const std::string mainAlias = md ? md->GetAlias() : std::string();
    Ptr<TCanModifyFieldLockVisitor> v = Make<TCanModifyFieldLockVisitor>(fieldName, path_);
    Ptr<TUsedLockIterator> it = Make<TUsedLockIterator>(schema_->GetLocks(), Ptr<ILockVisitor>(v));
    while (it->HasNext()) {
      Ptr<ILockInfo> lock = it->Next();
      const std::string alias = lock->GetAlias();
      // A lock bound to an alias counts just under that main layer; one with an empty alias counts
      // under each.
      if (!alias.empty() && alias != mainAlias) continue;
      bool noCache = false;
      // The answer is dropped: the run is made for what the controllers leave in the hint context.
      ExecuteControllers(layer, main, lock->GetCtrls().get(), noCache);
    }
  }
  Ptr<IParamValues> get = NewParams({{"Контекст", Variant(std::string("$Locks"))}, {"Сбросить", Variant(1)}});
  // The hint controllers are optional. Where they do not exist the hint is an empty string and no
  // error is raised.
  if (LkPerformIfAny("Платформа.Подсказки.ПолучитьТекст", get.get()) && get->CheckValue("Результат"))
    hint = get->Get_Value("Результат").AsString();
  return hint;
}

// ---------------------------------------------------------------------------
// Insert and delete checks.

namespace {

// The common body of both checks; action tells the visitor what is attempted and answer names the
// parameter that receives the result.
void LkInsertOrDelete(IParamValues* params, const char* cls, int action, const char* answer) {
  CheckRequiredParams(cls, params, {kLayerParam, "Модель", "Путь", "ГлавныйСлой"});
  const std::string path = LkPathText(params->Get_Value("Путь"));
  Ptr<ILayer> main = LkLayer(params, "ГлавныйСлой");
  Ptr<ILayer> layer = LkRequireLayer(params);
  if (!main) main = layer;
  // With a closed layer the answer parameter is not set at all, so a caller must have a value of
  // its own ready. The schema is tested after this, so a closed layer without one does not raise.
  if (!LkActive(main.get()) || !LkActive(layer.get())) return;
  Ptr<ILockSchema> schema = LkSchema(params);
  if (!schema) throw EBaseException(kLkPreparerClass, "Perform", kLkNoSchemaText);
  // Just the controllers' cache takes part here. The text of E and D letters belongs to single
  // fields and says nothing about whole records.
  TField* cache = LkField(*layer->GetData(), locks::kCtrlsCacheField);
  Ptr<TCanInsertOrDeleteLockVisitor> v = Make<TCanInsertOrDeleteLockVisitor>(path, action);
  params->Set_Value(answer, Variant(VisitEnabledLocks(schema.get(), layer.get(), main.get(), cache, v.get(), true)));
}

}  // namespace

void TCanInsertRecordsController::Perform(IParamValues* params) {
  LkInsertOrDelete(params, "TCanInsertRecordsController", kLayerActionInsert, "ВставкаРазрешена");
}

void TCanDeleteRecordsController::Perform(IParamValues* params) {
  LkInsertOrDelete(params, "TCanDeleteRecordsController", kLayerActionDelete, "УдалениеРазрешено");
}

// ---------------------------------------------------------------------------
// Cache clearing, after post, main path.

void TFieldChangeController::Perform(IParamValues* params) {
  // A call without a layer is ignored, but an object passed as "Слой" that is not one raises.
  if (!params || !params->CheckValue(kLayerParam)) return;
  Ptr<ILayer> layer = LkRequireLayer(params);
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active() || LkEmpty(*data)) return;
  // Both texts are blanked, because field answers were worked out with the help of the
  // controllers' cache and either one left behind could bring back an old result. FindField lets a
  // layer that was never prepared pass.
  for (const char* name : {locks::kCtrlsCacheField, locks::kCacheField})
    if (TField* f = data->FindField(name)) WriteCacheText(*f, std::string());
}

void TAfterPostController::Perform(IParamValues* params) {
  CheckRequiredParams("TAfterPostController", params, {kLayerParam});
  Ptr<ILayer> layer = LkLayer(params, kLayerParam);
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return;
  // Nothing happens between the two calls. The pair is run for its effect on the controls bound to
  // the data, which are refreshed when they are enabled again.
  data->DisableControls();
  data->EnableControls();
}

void TCreatePathForBind::Perform(IParamValues* params) {
  CheckRequiredParams("TCreatePathForBind", params, {"Связь"});
  Ptr<IObjectsBind> bind = Query<IObjectsBind>(LkItf(params->Get_Value("Связь")));
  // An empty path stands for the main layer itself; paths of details are built by adding field
  // names to it. An object that is no bind is passed over.
  if (bind) LkSetEnd(*bind, "Путь", LkBoxed(std::string()));
}

// ---------------------------------------------------------------------------
// Detail binds.

std::string locks::DetailFieldName(ILayer& layer, ILayer& detail) {
  Ptr<ILayerDescription> dd = detail.GetDescription();
  const std::string detailAlias = dd ? dd->GetAlias() : std::string();
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  TStaticSet* fd = fields ? fields->GetData() : nullptr;
  if (!fd || !fd->Active()) return std::string();
  Ptr<IComponentReplacementService> replacements = ComponentReplacementService();
  // A description may name a layer that has since been replaced by another, while the detail
  // reports its actual alias. An empty answer from the service means there is no replacement, so
  // the name stands.
  auto replaced = [&](const std::string& name) {
    if (!replacements) return name;
    bool useOld = false;
    const std::string r = replacements->GetReplacementFor(name, useOld);
    return r.empty() ? name : r;
  };
  TStaticSet* data = layer.GetData();
  // The getters of fields answer for the row on which fd stands, so the search has to move that
  // shared cursor and put it back at the end.
  const TBookmark keep = fd->GetBookmark();
  std::string found;
  // The first field that leads to the detail's alias ends the search, so of two fields with the
  // same detail layer the earlier one gives the name. No match gives an empty string.
  for (fd->First(); !fd->Eof() && found.empty(); fd->Next()) {
    const int type = fields->GetFieldType();
    const std::string cls = fields->GetClsName();
    std::string alias;
    if (type == 14) {
      // For this type the class name is itself the alias of the detail layer.
      alias = cls;
    } else if (type == 19 && data && data->Active()) {
      // Here the class name is the name of a field in the layer's data, and that field's text is
      // the alias. The outcome therefore depends on the current record of the layer.
      if (TField* holder = data->FindField(cls)) alias = holder->AsString();
    } else {
      continue;
    }
    if (!alias.empty() && (alias == detailAlias || replaced(alias) == detailAlias)) found = fields->GetFieldName();
  }
  if (keep != NoBuffer && fd->BookmarkValid(keep)) fd->GotoBookmark(keep);
  return found;
}

void locks::TOnCreateDetailController::Perform(IParamValues* params) {
  CheckRequiredParams("TOnCreateDetailController", params, {kLayerParam, "Детализация", "Модель", "Кэш", "ГлавныйСлой"});
  Ptr<ILayer> detail = LkLayer(params, "Детализация");
  Ptr<ILayer> layer = LkLayer(params, kLayerParam);
  Ptr<ILayer> main = LkLayer(params, "ГлавныйСлой");
  // The main layer's own bind names no main layer: the layer is its own.
  if (!main) main = layer;
  Ptr<IObjectCache> cache = Query<IObjectCache>(LkItf(params->Get_Value("Кэш")));
  const std::string missing = std::string("Не удалось найти связь ") + locks::kAspectToLayerBind;
  // The bind is obtained before anything is stored or set, so a missing definition raises with the
  // cache untouched.
  Ptr<IObjectsBind> bind = LkBindOfDefinition();
  if (!bind) throw EBaseException(this, "Perform", missing);
  // The path of the master is extended by the name of the field that holds the detail, so locks
  // can tell details apart by where they sit. Under the main layer the starting path is empty.
  const std::string path = AddToPath(params->CheckValue("Путь") ? LkPathText(params->Get_Value("Путь")) : std::string(),
                                     layer && detail ? DetailFieldName(*layer, *detail) : std::string());
  // The master's cache keeps a reference to the bind, as the local one ends with this call. The
  // names run DetailBind1, DetailBind2 and so on through all layers, because the counter is
  // shared.
  if (cache)
    cache->Put("DetailBind" + std::to_string(++gLockDetailBindCounter), Variant(Ptr<IInterface>(bind)), true);
  // The ends are filled before Connect so that whatever runs while connecting finds the objects in
  // place.
  LkSetEnd(*bind, "Объект", detail ? Ptr<IInterface>(detail) : nullptr);
  LkSetEnd(*bind, "Модель", LkItf(params->Get_Value("Модель")));
  LkSetEnd(*bind, "Путь", LkBoxed(path));
  LkSetEnd(*bind, "ГлавныйСлой", main ? Ptr<IInterface>(main) : nullptr);
  if (!bind->Connect()) throw EBaseException(this, "Perform", missing);
  // The path is set a second time because TCreatePathForBind puts an empty one on a bind it is run
  // for, and the detail would then pass for the main layer.
  LkSetEnd(*bind, "Путь", LkBoxed(path));
  // The detail was customized before its master announced it, so the
  // bind's preparation after customizing never reaches it: it is prepared
  // here, with the bind's own cache.
  Ptr<IObjectCache> detailCache = Query<IObjectCache>(LkItf(FindValueInObjects(Variant(Ptr<IInterface>(bind)), "Кэш")));
  if (detail && detailCache) {
    Ptr<IParamValues> prepare = NewParams({{kLayerParam, Variant(Ptr<IInterface>(detail))},
                                           {"Модель", params->Get_Value("Модель")},
                                           {"Кэш", Variant(Ptr<IInterface>(detailCache))},
                                           {"Путь", Variant(LkBoxed(path))},
                                           {"ГлавныйСлой", main ? Variant(Ptr<IInterface>(main)) : Variant()}});
    Make<TAfterCustomizeLayerController>()->Perform(prepare.get());
  }
}

// ---------------------------------------------------------------------------
// Column button and attribute tree.

void TAddEllipsisForColumn::Perform(IParamValues* params) {
  CheckRequiredParams("TAddEllipsisForColumn", params, {"Грид", "ИмяКолонки"});
  auto* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  const std::string name = params->Get_Value("ИмяКолонки").AsString();
  TColumn* column = grid ? grid->ColumnByFieldName(name) : nullptr;
  // A missing grid and a missing column are reported with the same message.
  if (!column)
    throw EBaseException(this, "Perform",
                         "Поле " + name + " не найдено и добавить кнопку редактирования на него не удалось.");
  // This just shows the button; a click is answered by a handler such as TCallEditorController.
  column->ButtonStyle = cbsEllipsis;
}

void TCallEditorController::Perform(IParamValues* params) {
  CheckRequiredParams("TCallEditorController", params,
                      {"Датасет", "ПолеАлиаса", "ПоказыватьПоля", "ПолеРезультата", "КликнутоеПоле"});
  Ptr<TStaticSet> data = Query<TStaticSet>(LkItf(params->Get_Value("Датасет")));
  // The caller may pass the data set itself or the host's adapter around one; with neither the
  // call does nothing.
  if (!data)
    if (Ptr<TDataSetAdapter> adapter = Query<TDataSetAdapter>(LkItf(params->Get_Value("Датасет"))))
      data = Ptr<TStaticSet>(adapter->DataSet());
  if (!data) return;
  const std::string resultField = params->Get_Value("ПолеРезультата").AsString();
  // A click on another column leaves "ОбработчикСработал" as it was, so this handler makes no
  // claim on it.
  if (params->Get_Value("КликнутоеПоле").AsString() != resultField) return;
  const std::string alias = data->FieldByName(params->Get_Value("ПолеАлиаса").AsString())->AsString();
  // With no alias in the record there is no layer whose attributes could be shown, and the click
  // is reported as not handled.
  if (alias.empty()) {
    params->Set_Value("ОбработчикСработал", Variant(false));
    return;
  }
  // Set before the dialog is opened, so the click counts as handled even if the user cancels or no
  // such dialog exists.
  params->Set_Value("ОбработчикСработал", Variant(true));
  Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(alias)},
                                     {"ИмяИнтерфейса", Variant(std::string(locks::kAttributeTreeInterface))},
                                     {"ПоказыватьПоля", params->Get_Value("ПоказыватьПоля")},
                                     {"МаксУровень", Variant(10)}});
  if (!LkPerformIfAny(locks::kShowAttributeTree, bag.get())) return;
  const Variant done = bag->CheckValue("Выполнено") ? bag->Get_Value("Выполнено") : Variant();
  // A missing mark is treated like a refusal, and the field keeps its text.
  if (done.IsClear() || !done.AsBool()) return;
  // The record is put into edit state for the write and is not posted here, so the choice can
  // still be cancelled with the other changes.
  data->Edit();
  data->FieldByName(resultField)->SetAsString(bag->CheckValue("Результат") ? bag->Get_Value("Результат").AsString()
                                                                           : std::string());
}

// ---------------------------------------------------------------------------
// Natural-key lock.

bool TForModifyRecordsLockController::IsBlocked(ILayer* layer, ILayer*, bool&) {
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  // With no record, or while one is being inserted, the key has to stay open for entry.
  if (!d || !d->Active() || LkEmpty(*d) || LkInserting(*d)) return false;
  // A record that was added and posted but not yet saved still has the status usInserted, and its
  // key can be corrected. Records with another status have their key blocked.
  return d->UpdateStatus() != usInserted;
}

void TForModifyRecordsLockController::Perform(IParamValues* params) {
  Ptr<ILayer> layer = params ? LkLayer(params, kLayerParam) : nullptr;
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  const bool inForce = d && d->Active() && !LkInserting(*d) && !LkEmpty(*d);
  // The answer is written even when no layer was given, and is then false.
  if (params) params->Set_Value("Результат", Variant(inForce));
}

namespace {

void LkAddLinkedFields(ILayerFieldsDescription& fields, const std::string& name, const std::string& prefix,
                     ILockInfo& lock) {
  // Adds a lock entry for each field linked to the named one, under the same prefix. An item may
  // be a field description or a plain entity with a "FieldName" attribute; the description is
  // tried first.
  Ptr<IList> linked = fields.GetLinkedFieldList(name);
  for (int i = 0; linked && i < linked->Count(); ++i) {
    Ptr<IEntity> e = linked->Get(i).AsItf<IEntity>();
    if (Ptr<ILayerFieldsDescription> fd = Query<ILayerFieldsDescription>(linked->Get(i).AsInterface()))
      lock.AddFieldInfo(Make<TSimpleFieldInfo>(prefix + fd->GetFieldName(), kLockTypeLock));
    else if (e)
      lock.AddFieldInfo(Make<TSimpleFieldInfo>(prefix + e->Get_AttributeValue("FieldName").AsString(), kLockTypeLock));
  }
}

// The walk of a description; an alias already on the path (a layer that is
// its own detail) is not entered again.
void LkWalkNaturalKey(ILayerDescription& d, const std::string& prefix, ILockInfo& lock, std::vector<std::string>& path) {
  const std::string alias = d.GetAlias();
  for (const std::string& a : path)
    if (a == alias) {
      LogEvent("Детализация " + alias + " ссылается на себя по пути " + prefix + "; ключи ниже не блокируются", 1, 1);
      return;
    }
  // The path holds the layers from the root down to this one and is popped at the end. A layer met
  // in two separate branches is therefore walked in both, while A with detail B with detail A
  // stops at the second A.
  path.push_back(alias);
  Ptr<ILayerFieldsDescription> fields = d.GetFieldsDescription();
  // The key is a comma-separated list. "Код, Дата" under the prefix "Строки." locks "Строки.Код"
  // and "Строки.Дата"; blank parts are skipped.
  for (const std::string& raw : Split(d.GetNaturalKeyList(false), ',')) {
    const std::string n = Trim(raw);
    if (n.empty()) continue;
    lock.AddFieldInfo(Make<TSimpleFieldInfo>(prefix + n, kLockTypeLock));
    // Find has to come first: it places the description on the field about which the two getters
    // after it are asked.
    if (fields && fields->Find(n) && (fields->GetFieldType() == 13 || !fields->GetHandlerName().empty()))
      LkAddLinkedFields(*fields, n, prefix, lock);
  }
  // The details are gathered before going down, because the nested walk may move the cursor of the
  // same field list and this loop would lose its place.
  std::vector<std::pair<std::string, std::string>> details;
  TStaticSet* fd = fields ? fields->GetData() : nullptr;
  if (fd && fd->Active())
    for (fd->First(); !fd->Eof(); fd->Next())
      if (fields->GetFieldType() == 14) details.emplace_back(fields->GetFieldName(), fields->GetSubTypeName());
  Ptr<TLayersManager> m = FindLayersManager();
  for (const auto& [name, detailAlias] : details) {
    // Without a layers manager the lock covers just the key of this layer.
    if (!m) break;
    // The description is taken from the layer's prototype, so the detail itself need not be open.
    // A detail without a prototype is left out.
    Ptr<ILayer> proto = m->GetLayerPrototype(Variant(detailAlias));
    Ptr<ILayerDescription> dd = proto ? proto->GetDescription() : nullptr;
    if (dd) LkWalkNaturalKey(*dd, prefix + name + ".", lock, path);
  }
  path.pop_back();
}

}  // namespace

Ptr<ILockInfo> CreateNaturalKeyLock(ILayer& layer) {
  auto ctrls = Make<TLockCtrls>();
  // The lock lists the key fields, and this controller decides for each record whether they are
  // blocked.
  ctrls->ConnectController("БлокировкаСработала", Make<TForModifyRecordsLockController>());
  Ptr<ILockInfo> lock(Make<TSimpleLockInfo>(locks::kNaturalKeyLockName, 2147483647, Ptr<IList>(Make<TArrayList>()),
                                            Ptr<IList>(Make<TArrayList>()), Ptr<IInterface>(ctrls)));
  std::vector<std::string> path;
  // A layer without a description yields a lock with no fields.
  if (Ptr<ILayerDescription> d = layer.GetDescription()) LkWalkNaturalKey(*d, std::string(), *lock, path);
  return lock;
}

void TCreateLockForNaturalKey::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateLockForNaturalKey", params, {"Модель", kLayerParam});
  // The result is not used: the cast is there to raise when "Модель" is not a lock schema, before
  // a lock is built.
  LkCast<ILockSchema>(params->Get_Value("Модель"), "ILockSchema");
  Ptr<ILayer> layer = LkCast<ILayer>(params->Get_Value(kLayerParam), "ILayer");
  auto list = Make<TArrayList>();
  // The single lock is returned inside a list because TAddLockForNaturalKey loops over
  // "СписокБлокировок".
  list->Add(Variant(Ptr<IInterface>(CreateNaturalKeyLock(*layer))));
  params->Set_Value("СписокБлокировок", Variant(Ptr<IInterface>(Ptr<IList>(list))));
}

void TAddLockForNaturalKey::Perform(IParamValues* params) {
  CheckRequiredParams("TAddLockForNaturalKey", params, {"Модель", kLayerParam});
  // The lock is made by the controller registered under this name, which leaves its list in the
  // same params. RegisterLockLayerControllersAfter must have run, since the created object is used
  // without a test.
  CreateController(locks::kCreateNaturalKeyLock)->Perform(params);
  Ptr<ILockSchema> schema = LkCast<ILockSchema>(params->Get_Value("Модель"), "ILockSchema");
  Ptr<IList> list = params->Get_Value("СписокБлокировок").AsItf<IList>();
  // An item that is no lock raises, and the locks added before it stay in the schema.
  for (int i = 0; list && i < list->Count(); ++i)
    schema->AddLockInfo(QueryOrRaise<ILockInfo>(list->Get(i).AsInterface().get()), Variant::Null());
}

// ---------------------------------------------------------------------------

void RegisterLockLayerControllersBefore() {
  // These are the instances reached by name. The edit check among them has no cache and works from
  // parameters, while preparation gives each layer an instance of its own.
  RegisterController(locks::kPrepareLayer, Make<TAfterCustomizeLayerController>());
  RegisterController(locks::kCanModifyField, Make<TCanModifyFieldController>());
  RegisterController(locks::kCanInsert, Make<TCanInsertRecordsController>());
  RegisterController(locks::kCanDelete, Make<TCanDeleteRecordsController>());
  RegisterController(locks::kFieldChange, Make<TFieldChangeController>());
  RegisterController(locks::kOnCreateDetail, Make<locks::TOnCreateDetailController>());
  RegisterController(locks::kCreatePathForBind, Make<TCreatePathForBind>());
  RegisterController(locks::kAddEllipsis, Make<TAddEllipsisForColumn>());
  RegisterController(locks::kCallAttributeTree, Make<TCallEditorController>());
}

// Kept apart from the first group because InitModule_ULocks registers the two always-controllers
// between them.
void RegisterLockLayerControllersAfter() {
  RegisterController(locks::kAfterPost, Make<TAfterPostController>());
  RegisterController(locks::kForModifyRecords, Make<TForModifyRecordsLockController>());
  RegisterController(locks::kCreateNaturalKeyLock, Make<TCreateLockForNaturalKey>());
  RegisterController(locks::kAddNaturalKeyLock, Make<TAddLockForNaturalKey>());
}

}  // namespace vt
