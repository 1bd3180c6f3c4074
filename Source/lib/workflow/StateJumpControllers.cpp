/*
 * Controllers that act on a list of documents when their state is changed. The checks read
 * document contexts, put each refusal into the context as an error and pass it to a marking
 * controller, so one bad document does not stop the others. The working controllers commit layers,
 * reject linked documents or run a named action of a state scheme. Much of the code reads the
 * current record of a layer, so the cursor has to be placed on the document before fields, locks
 * or handbook links are asked for.
 */
#include "lib/workflow/StateJumpControllers.h"

#include <functional>

#include "platform/core/Collections.h"

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/controllers/DocumentLinks.h"
#include "lib/layer/NaturalKey.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/layer/Layer.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt::jumps {

namespace {

// Wraps a raw pointer in a Ptr first, so that the Variant carries a counted reference.
Variant itf(IInterface* p) { return Variant(Ptr<IInterface>(p)); }

// The document of a context as a record adapter of a layer record; null
// for any other document.
Ptr<TRecordAdapter> recordOf(const Ptr<IStatefulDocument>& document) {
  // An adapter without a source layer counts as no record, so callers may use Get_SourceObject()
  // without testing it.
  Ptr<TRecordAdapter> record = Query<TRecordAdapter>(document);
  return record && record->Get_SourceObject() ? record : nullptr;
}

// An entry that is not a list gives an empty one, which lets the loops call Count() without a null
// test.
Ptr<IList> contextsOf(IParamValues* params) {
  Ptr<IList> list = params->Get_Value(kWfDocumentsParam).AsItf<IList>();
  return list ? list : Ptr<IList>(Make<TArrayList>());
}

// The document's text in messages: the natural key of its record.
std::string documentText(TRecordAdapter& record) {
  ILayer* layer = record.Get_SourceObject();
  // An entity list builds its own kind of record, whose text is preferred. If that throws or comes
  // out empty, the NaturalKey attribute serves, and after it the adapter's own text, so a failure
  // here does not hide the message being built.
  if (auto* list = dynamic_cast<ILayerEntityListEx*>(layer)) {
    try {
      std::string text = list->CreateRecordAdapter(record.GetRecordBuffer())->ToString();
      if (!text.empty()) return text;
    } catch (const std::exception&) {
    }
  }
  if (record.HasAttribute("NaturalKey") && !record.IsNull("NaturalKey"))
    return record.Get_AttributeValue("NaturalKey").AsString();
  return record.ToString();
}

// Puts the layer's cursor on the document's record.
void locate(TRecordAdapter& record) {
  TStaticSet* data = record.Get_SourceObject()->GetData();
  const Variant id = record.Get_AttributeValue("ID");
  // Without data or an ID the cursor stays where it is.
  if (!data || id.IsClear()) return;
  // The adapter's own record, while it still holds the document: no
  // search of the layer (asked for every document of a jump).
  const TRecordBuffer own = record.GetRecordBuffer();
  TField* idField = data->FindField("ID");
  // The direct move needs a buffer that is still in use and still holds the same ID, since a
  // buffer number alone does not prove which record lies in it. In any other case the search by ID
  // below decides.
  if (own != NoBuffer && idField && idField->Sector() && data->Active() && data->State() == TDataSetState::dsBrowse &&
      data->Relation().BufferInUse(own) && !idField->Sector()->BufIsNull(own) &&
      idField->GetBufValue(own).AsInt64() == id.AsInt64() && data->GotoBookmark(own))
    return;
  data->Locate("ID", id);
}

// marker: the marking controller, made at the first document of a check
// and kept for the others.
void markResult(Ptr<IController>& marker, TRecordAdapter& record, int level, const std::string& text) {
  if (!marker) marker = CreateController(kMarkResults);
  marker->Perform(
      NewParams({{"Документ", itf(&record)}, {"УровеньОшибки", Variant(level)}, {"ТекстОшибки", Variant(text)}}).get());
}

// A missing entry and an empty one both count as false.
bool entryTrue(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

}  // namespace

// Turns a comma-separated text into numbers, all or nothing: "12, 7" gives 12 and 7, while one bad
// item rejects the whole text.
std::vector<std::int64_t> ParseDocumentIds(const std::string& text) {
  std::vector<std::int64_t> out;
  for (const std::string& item : Split(text, ',')) {
    const std::string t = Trim(item);
    std::int64_t id = 0;
    // The character test lets through only digits and minus signs; the conversion then refuses
    // what is still no number, such as "1-2", or one too large for 64 bits.
    if (t.empty() || t.find_first_not_of("-0123456789") != std::string::npos || !TryTextToInt64(t, id))
      throw EBaseException("", "Perform", "ИДДокументов: \"" + text + "\" не является списком целых чисел через запятую");
    out.push_back(id);
  }
  return out;
}

// ---------------------------------------------------------------------------

void TIsDocStateRefLockedController::Perform(IParamValues* params) {
  CheckRequiredParams("TIsDocStateRefLockedController", params, {kWfDocumentsParam, kWfJumpParam});
  Ptr<IList> contexts = contextsOf(params);
  Ptr<IController> marker;
  for (int i = 0; i < contexts->Count(); ++i) {
    Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>();
    Ptr<TRecordAdapter> record = context ? recordOf(context->GetDocument()) : nullptr;
    if (!record) continue;
    ILayer* layer = record->Get_SourceObject();
    // The lock is asked for the document's own record.
    locate(*record);
    Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(layer->GetCustomizer());
    // A layer whose customizer offers no such services has nothing that could forbid the change,
    // so its documents count as free.
    const bool free = !services || services->CanModifyField("DocStateRef", layer->GetData(), false);
    if (free) {
      // A document that passes is marked too, with level 5 and an empty text, so the marker hears
      // of both outcomes.
      markResult(marker, *record, 5, "");
      continue;
    }
    const std::string message =
        "В документе: " + documentText(*record) + " заблокирована возможность смены состояний (поле DocStateRef)";
    // The two levels differ on purpose of the call: the context receives 1, the marking 2.
    context->AddError(message, false, 1);
    markResult(marker, *record, 2, message);
  }
}

void TCheckNoEmptyRejectCauseControllers::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckNoEmptyRejectCauseControllers", params, {kWfDocumentsParam, kWfJumpParam});
  Ptr<IList> contexts = contextsOf(params);
  Ptr<IController> marker;
  for (int i = 0; i < contexts->Count(); ++i) {
    Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>();
    Ptr<TRecordAdapter> record = context ? recordOf(context->GetDocument()) : nullptr;
    if (!record) continue;
    // The adapter reads the attribute of its own record, so unlike the lock check this one does
    // not move the layer's cursor first.
    if (!record->IsNull("RejectCause")) {
      markResult(marker, *record, 5, "");
      continue;
    }
    const std::string message =
        "В документе: " + documentText(*record) + " не проставлено значение в поле: Причина отклонения";
    // Here the context gets level 2, where the lock check gives it 1.
    context->AddError(message, false, 2);
    markResult(marker, *record, 2, message);
  }
}

void TStateDocumentsCommitControllers::Perform(IParamValues* params) {
  CheckRequiredParams("TStateDocumentsCommitControllers", params, {kWfDocumentsParam});
  // The entries here are the documents themselves, not contexts, so they are queried for a record
  // adapter directly.
  Ptr<IList> documents = contextsOf(params);
  if (documents->Count() == 0) return;
  Ptr<TRecordAdapter> record = Query<TRecordAdapter>(documents->Get(0).AsInterface());
  if (!record || !record->Get_SourceObject())
    throw EBaseException("TStateDocumentsCommitControllers", "Perform", "документ не является записью слоя");
  // Only the layer of the first document is committed, so the caller has to pass documents of one
  // layer.
  record->Get_SourceObject()->Commit(false);
}

void TCheckLinksOnDocuments::Perform(IParamValues* params) {
  CheckRequiredParams("TCheckLinksOnDocuments", params, {kWfDocumentsParam, "УровеньОшибки"});
  const int level = params->Get_Value("УровеньОшибки").AsInt();
  const bool show = entryTrue(params, "ПоказатьОкно");
  const bool recursive = entryTrue(params, "Рекурсивно");
  // The window flag picks the finder and also sets "НайтиВсе" in its bag.
  Ptr<IController> finder = CreateController(show ? kFindAndShowLinks : kFindLinksController);
  Ptr<IParamValues> bag = NewParams({{"НайтиВсе", Variant(show)},
                                     {"ТолькоТранзитивные", Variant(false)},
                                     {"Рекурсивно", Variant(recursive)},
                                     {"ПоказатьОтклоненные", Variant(false)}});
  if (params->CheckValue("ИсключитьСлои")) bag->Set_Value("ИсключитьСлои", params->Get_Value("ИсключитьСлои"));
  Ptr<IList> contexts = contextsOf(params);
  for (int i = 0; i < contexts->Count(); ++i) {
    Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>();
    if (!context) continue;
    bag->Set_Value("Документ", itf(context->GetDocument().get()));
    // One bag serves all documents, so the links of the previous one are cleared; otherwise a
    // search that sets nothing would leave them to be counted again.
    if (bag->CheckValue("Линки")) bag->Set_Value("Линки", Variant());
    finder->Perform(bag.get());
    Ptr<IList> links = bag->CheckValue("Линки") ? bag->Get_Value("Линки").AsItf<IList>() : nullptr;
    int live = 0;
    for (int k = 0; links && k < links->Count(); ++k)
      if (Ptr<IDocLinkInfo> link = links->Get(k).AsItf<IDocLinkInfo>(); link && !link->Get_IsRejected()) ++live;
    // One error is added however many links are live, and rejected links do not count. With a
    // negative level the search, and the window if asked for, still runs but no error is added.
    if (live > 0 && level >= 0) context->AddError("На документ имеются ссылки из других слоёв", false, level);
  }
}

// ---------------------------------------------------------------------------

namespace {

// One run of the approval check of referred documents: the layers the
// header finder opens are kept for the run only.
class TReferredCheck {
 public:
  // The context is held by reference and must outlive the run.
  explicit TReferredCheck(IDocContext& context) : context_(context) {}

  // checked: the layer whose records are looked at; document: the layer of
  // the document (its current record is the document). False once a record
  // failed.
  bool CheckLayer(ILayer& checked, ILayer& document, bool allRecords) {
    TStaticSet* data = checked.GetData();
    if (!data || data->IsEmpty()) return true;
    const std::vector<TLink> links = HandbookLinks(checked);
    std::vector<std::string> details;
    // Detail names can be asked only of a TLayer; another kind of layer is checked by its links
    // alone.
    if (auto* own = dynamic_cast<TLayer*>(&checked)) details = Split(own->GetDetailsNamesText(2), ',', true, true);
    if (links.empty() && details.empty()) return true;
    // The outer call passes false and looks at the current record, which is the document itself.
    // Calls for details pass true and walk all rows until one fails.
    if (!allRecords) return CheckRecord(checked, document, links, details);
    // EndUpdate has to match this call on both ways out, so an exception is caught, the pair
    // closed and the exception passed on.
    data->BeginUpdate();
    bool passed = true;
    try {
      for (data->First(); passed && !data->Eof(); data->Next()) passed = CheckRecord(checked, document, links, details);
    } catch (...) {
      data->EndUpdate();
      throw;
    }
    data->EndUpdate();
    return passed;
  }

  Ptr<TStringKeyMap> Cache() const { return cache_; }

 private:
  struct TLink {
    Ptr<TLayerHandbookObject> handbook;
    Ptr<ILayer> source;
    bool header = false;  // the source layer is a detail of a header layer
  };

  // Goes through a clone of the field descriptions with an empty filter; aggregate type 3 is the
  // header field that makes a source layer part of a document.
  static bool HasHeaderField(ILayer& layer) {
    Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription()->CloneFilter("");
    for (fields->First(); !fields->GetEOF(); fields->Next())
      if (fields->GetAggregateType() == 3) return true;
    return false;
  }

  // The handbook links of the layer's reference fields (no detail or
  // header fields, no data-layer fields of role 4), their sources open.
  static std::vector<TLink> HandbookLinks(ILayer& layer) {
    std::vector<TLink> out;
    Ptr<TLayerCustomizer> customizer = Query<TLayerCustomizer>(layer.GetCustomizer());
    if (!customizer) return out;
    Ptr<ILayerFieldsDescription> fields = layer.GetDescription()->GetFieldsDescription()->CloneFilter("");
    for (const auto& [name, info] : customizer->GetLinkedFieldsList()) {
      Ptr<TLayerHandbookObject> handbook = Query<TLayerHandbookObject>(Ptr<IInterface>(info));
      // Find also places the description on the field, which the next line reads as the current
      // one, so the two must stay in this order.
      if (!handbook || !fields->Find(name)) continue;
      Ptr<ILayerFieldDescription> field = fields->GetCurrentFieldDescription();
      const int aggregate = field->GetAggregateType();
      if (aggregate == 2 || aggregate == 3) continue;
      if (field->GetFieldRole() == 4 && SameText(field->GetHandlerName(), "LayerData")) continue;
      Ptr<ILayer> source = handbook->GetSourceLayer();
      if (!source) continue;
      out.push_back({handbook, source, HasHeaderField(*source)});
    }
    return out;
  }

  // Reads the current record, so the layer must already stand on the one to be named. An absent,
  // null or empty NaturalKey falls back to GetDocName.
  static std::string KeyText(ILayer& layer) {
    TField* key = layer.GetData()->FindField("NaturalKey");
    if (key && !key->IsNull() && !key->AsString().empty()) return key->AsString();
    return GetDocName(&layer);
  }

  // The marking gets the layer's current record (an adapter of the
  // layer's record, its fields readable and writable as attributes).
  void Mark(ILayer& layer, const std::string& text) {
    if (!marker_) marker_ = CreateController(kMarkResultsByDataSet);
    Ptr<IInterface> record;
    TStaticSet* data = layer.GetData();
    // A filled entity list hands over an adapter of its current record; otherwise the marker gets
    // the layer itself.
    if (auto* list = dynamic_cast<ILayerEntityListEx*>(&layer); list && data && !data->IsEmpty())
      record = list->CreateRecordAdapter(Make<TRecordAdapter>(data, -1)->GetRecordBuffer());
    marker_->Perform(NewParams({{"Документ", record ? Variant(record) : itf(&layer)},
                                {"УровеньОшибки", Variant(1)},
                                {"ТекстОшибки", Variant(text)}})
                         .get());
  }

  // Goes through all links before giving its verdict, so a record with three links, two of them
  // not accepted, adds two errors. Details are looked at only when the links have passed.
  bool CheckRecord(ILayer& checked, ILayer& document, const std::vector<TLink>& links,
                   const std::vector<std::string>& details) {
    bool failed = false;
    for (const TLink& link : links) {
      // Moves the source layer to the record the stored fields refer to. The checks below read
      // that current record, so when none is located the link is skipped.
      if (!link.handbook->LocateForStoredFields()) continue;
      ILayer& source = *link.source;
      // A detail of the document being checked is no separate document, so a reference to it must
      // not hold up its own approval.
      if (link.header && IsOwnHeader(source, document)) continue;
      TStaticSet& data = *source.GetData();
      TField* state = data.FindField("DocStateRef");
      TField* accepted = data.FindField("AcceptDate");
      // A referred record fails only if its DocStateRef is filled and its AcceptDate field exists
      // but is null. Layers that lack either field, and records without a state, do not block the
      // document.
      if (!state || state->IsNull() || !accepted || !accepted->IsNull()) continue;
      const std::string message =
          "В слое: " + source.GetAlias() + " не утверждена запись с натуральным ключом: " + KeyText(source);
      context_.AddError(message, false, 1);
      // The checked record and the document are both marked, so that a failure deep in a detail
      // also shows on the document, while the context gets the error once.
      Mark(checked, message);
      Mark(document, message);
      failed = true;
    }
    // Each detail is checked by the same method with the document unchanged, so nested details are
    // reached too. The first one that fails ends the loop.
    for (std::size_t i = 0; !failed && i < details.size(); ++i)
      if (Ptr<ILayer> detail = checked.GetDetail(details[i]); detail && !CheckLayer(*detail, document, true))
        failed = true;
    return !failed;
  }

  // Whether the document header of the source layer's current record is
  // the document layer's current record.
  bool IsOwnHeader(ILayer& source, ILayer& document) {
    // The source's current record is described as a link, the captions controller finds its
    // header, and the header's alias and key values are compared with the document's current
    // record.
    Ptr<ILayerDescription> description = source.GetDescription();
    TStaticSet& data = *source.GetData();
    auto info = Make<TDocLinkInfo>();
    info->Set_LayerAlias(source.GetAlias());
    info->Set_LayerID(description->GetId());
    // The link info takes key names split by semicolons, the description gives them with commas;
    // the names of the header are turned back further down.
    info->Set_KeysNames(ReplaceAll(description->GetNaturalKeyStoreList(), ",", ";"));
    info->Set_KeysValues(GetNaturalKeyValues(&source));
    if (TField* id = data.FindField("ID"); id && !id->IsNull()) info->Set_RecordID(static_cast<std::int32_t>(id->AsInteger()));
    // The version is filled only for layers that use versions and only when the record has one.
    if (description->GetUseVersions())
      if (TField* version = data.FindField("LayerVersion"); version && !version->IsNull())
        info->Set_Version(version->AsInteger());
    auto list = Make<TArrayList>();
    list->Add(itf(static_cast<IDocLinkInfo*>(info.get())));
    Ptr<IParamValues> bag = NewParams({{"Линки", itf(static_cast<IList*>(list.get()))},
                                       {"LayerCache", itf(static_cast<IStringKeyMap*>(cache_.get()))}});
    CreateController(kFindCaptionsController)->Perform(bag.get());
    Ptr<IList> headers = bag->CheckValue("Заголовки") ? bag->Get_Value("Заголовки").AsItf<IList>() : nullptr;
    // The caller comes here only for a source with a header field, so a header that cannot be
    // found raises an exception instead of counting as a foreign one.
    if (!headers || headers->Count() == 0)
      throw EBaseException("TIsAcceptedReferredDocumentsControllers", "Perform", "Заголовочный слой не найден");
    Ptr<IDocLinkInfo> header = headers->Get(0).AsItf<IDocLinkInfo>();
    if (!header || !SameText(header->Get_LayerAlias(), document.GetAlias())) return false;
    const std::vector<std::string> names = Split(ReplaceAll(header->Get_KeysNames(), ";", ","), ',', true, true);
    const Variant values = header->Get_KeysValues();
    // Every key name needs a value; with fewer values than names, or with no array at all, the
    // records cannot be matched and count as different.
    if (!values.IsArray() || values.ArrayCount() < static_cast<int>(names.size())) return false;
    TStaticSet& own = *document.GetData();
    for (std::size_t i = 0; i < names.size(); ++i) {
      TField* field = own.FindField(names[i]);
      // Values are compared as text, and the position is counted from the lower bound of the
      // array: if that bound is 1, the first name is matched with element 1.
      if (!field || field->AsString() != values.At(values.ArrayLow() + static_cast<int>(i)).AsString()) return false;
    }
    return true;
  }

  IDocContext& context_;
  // Handed to the captions controller as "LayerCache" on each call, so the links of one run share
  // it.
  Ptr<TStringKeyMap> cache_ = Make<TStringKeyMap>();
  Ptr<IController> marker_;
};

}  // namespace

void TIsAcceptedReferredDocumentsControllers::Perform(IParamValues* params) {
  CheckRequiredParams("TIsAcceptedReferredDocumentsControllers", params, {kWfDocumentsParam, kWfJumpParam});
  Ptr<IList> contexts = contextsOf(params);
  ILayer* layer = nullptr;
  // The layer of the first document that is a layer record serves for all of them, so the contexts
  // are expected to belong to one layer.
  for (int i = 0; !layer && i < contexts->Count(); ++i)
    if (Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>())
      if (Ptr<TRecordAdapter> record = recordOf(context->GetDocument())) layer = record->Get_SourceObject();
  if (!layer) return;
  // Holds the layer for the whole loop, as the adapter that supplied the raw pointer is already
  // released.
  Ptr<ILayer> keep(layer);
  for (int i = 0; i < contexts->Count(); ++i) {
    Ptr<IDocContext> context = contexts->Get(i).AsItf<IDocContext>();
    Ptr<TRecordAdapter> record = context ? recordOf(context->GetDocument()) : nullptr;
    if (!record) continue;
    if (!Query<IEntity>(Ptr<IInterface>(static_cast<IEntity*>(record.get()))))
      throw EIllegalArgumentException("TIsAcceptedReferredDocumentsControllers", "Perform", "не могу привести к IEntity");
    const Variant id = record->Get_AttributeValue("ID");
    // The check reads the current record, so the cursor goes to the document first.
    if (!id.IsClear()) layer->GetData()->Locate("ID", id);
    // Each document gets its own run, which ties the errors to its context and lets the cached
    // layers go after it.
    TReferredCheck run(*context);
    // The result can be dropped, since a failure is already in the context and in the marks.
    run.CheckLayer(*layer, *layer, false);
  }
}

// ---------------------------------------------------------------------------

void TRejectAuthoritiesLinkedToNPA::Perform(IParamValues* params) {
  CheckRequiredParams("TRejectAuthoritiesLinkedToNPA", params, {kWfDocumentsParam, "ИмяСхемыСостояний", "АлиасСлоя"});
  const std::string schemeName = params->Get_Value("ИмяСхемыСостояний").AsString();
  Ptr<IStateWorkflow> scheme;
  // A lookup that throws and one that returns null end in the same exception, which names the
  // scheme.
  try {
    scheme = GetStateWorkflow(schemeName);
  } catch (const std::exception&) {
    scheme = nullptr;
  }
  if (!scheme) throw EBaseException("TRejectAuthoritiesLinkedToNPA", "Perform", "Невозможно создать схему состояний " + schemeName);
  Ptr<IController> finder = CreateController(kFindLinksController);
  std::vector<Ptr<IDocLinkInfo>> links;
  Ptr<IList> documents = contextsOf(params);
  for (int i = 0; i < documents->Count(); ++i) {
    Ptr<TRecordAdapter> record = Query<TRecordAdapter>(documents->Get(i).AsInterface());
    if (!record || !record->Get_SourceObject())
      throw EBaseException("TRejectAuthoritiesLinkedToNPA", "Perform", "документ не является записью слоя");
    // The search is limited to the layer named by "АлиасСлоя"; the code below relies on this when
    // it opens a single layer for all links found.
    Ptr<IParamValues> bag = NewParams({{"Рекурсивно", Variant(true)},
                                       {"ТолькоТранзитивные", Variant(true)},
                                       {"СлойПоиска", params->Get_Value("АлиасСлоя")},
                                       {"Документ", itf(record.get())}});
    finder->Perform(bag.get());
    Ptr<IList> found = bag->CheckValue("Линки") ? bag->Get_Value("Линки").AsItf<IList>() : nullptr;
    for (int k = 0; found && k < found->Count(); ++k)
      if (Ptr<IDocLinkInfo> link = found->Get(k).AsItf<IDocLinkInfo>()) links.push_back(link);
    // Commits the document's layer in every pass, so this happens even when no links turn up and
    // the method ends early.
    record->Get_SourceObject()->Commit(false);
  }
  if (links.empty()) return;
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("TRejectAuthoritiesLinkedToNPA", "Perform", "нет менеджера слоёв");
  Ptr<ILayer> layer;
  // The layer is made from the first link's ID, and the record IDs of all links are then looked up
  // in it.
  manager->CreateLayer(Variant(static_cast<long long>(links.front()->Get_LayerID())), layer);
  layer->Open(nullptr, true);
  TStaticSet& data = *layer->GetData();
  auto rejected = Make<TArrayList>();
  for (const Ptr<IDocLinkInfo>& link : links) {
    // The cursor must stand on the linked record before the document is made, as that is built
    // from the layer and not from an ID. A record no longer found is skipped.
    if (!data.Locate("ID", Variant(static_cast<long long>(link->Get_RecordID())))) continue;
    Ptr<IStatefulDocument> document = GetStatefulDocumentForLayer(layer, scheme.get());
    Ptr<IState> state = document->GetState() > 0 ? scheme->GetStateByCode(document->GetState()) : nullptr;
    // Only documents under consideration are rejected; those in another state, or with a state
    // code of 0 or less, stay as they are.
    if (!state || state->GetName() != "На рассмотрении") continue;
    rejected->Add(Variant(Ptr<IInterface>(static_cast<IInterface*>(document.get()))));
    // The cause is posted before the action runs, so a check for an empty RejectCause finds it
    // filled.
    data.Edit();
    SetStoredValue(*data.FieldByName("RejectCause"), Variant("Отклонён определяющий НПА"));
    data.Post();
  }
  // The action runs once for the whole list, after all causes are written, and the commit then
  // stores both.
  scheme->MakeActionForDocuments(rejected.get(), "Отклонение");
  layer->Commit(false);
}

// ---------------------------------------------------------------------------

std::string TStateDocumentsPerformActionControllers::ActionName(IParamValues* params) {
  return params->CheckValue("Действие") ? params->Get_Value("Действие").AsString() : std::string();
}

void TStateDocumentsPerformActionControllers::Perform(IParamValues* params) {
  CheckRequiredParams(ClassName(), params, {"СхемаСостояний"});
  Ptr<IStateWorkflow> scheme = ItfCast<IStateWorkflow>(params->Get_Value("СхемаСостояний"), "IStateWorkflow");
  const std::string schemeName = scheme->GetName();
  const std::string actionName = ActionName(params);
  if (!params->CheckValue("Слой")) throw EBaseException(ClassName(), "Perform", "не задан слой документов");
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  // Only integers reach the filter.
  const std::string idsText = params->CheckValue("ИДДокументов") ? params->Get_Value("ИДДокументов").AsString() : "";
  // The text is built anew from the parsed numbers, with a comma before each but the first: "12,
  // 7" becomes "12,7".
  std::string ids;
  for (std::int64_t id : ParseDocumentIds(idsText)) ids += (ids.empty() ? "" : ",") + std::to_string(id);

  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(ClassName(), "Perform", "нет менеджера слоёв");
  Ptr<ILayer> history;
  manager->CreateLayer(Variant(states::kHistoryLayer), history);
  history->Open(nullptr, false);

  Ptr<IVariables> context = CoVariables::Create();
  // The first variable holds the IDs, and the second sets their restriction to "in", so that the
  // text is taken as a list and not as one value.
  context->SetValue("$Layer.ID", Variant(ids));
  context->SetValue("$Layer.ID.Ограничение", Variant("in"));
  layer->Open(context, true);
  TStaticSet& data = *layer->GetData();
  data.BeginUpdate();
  data.DisableControls();
  // Undoes the two calls above if anything below throws. The destructor swallows exceptions,
  // because one leaving it while another is under way would end the program.
  struct TRestore {
    std::function<void()> fn;
    ~TRestore() {
      try {
        fn();
      } catch (...) {
      }
    }
  } restore{[&] {
    data.EnableControls();
    data.EndUpdate();
  }};
  // The IDs are collected before any action runs, because actions and commits may move the cursor
  // or change the rows, which would upset a walk over the live data.
  std::vector<Variant> records;
  for (data.First(); !data.Eof(); data.Next()) records.push_back(data.FieldByName("ID")->AsVariant());
  for (const Variant& id : records) {
    if (!data.Locate("ID", id)) continue;
    Ptr<IStatefulDocument> document = GetStatefulDocumentForLayer(layer, scheme.get());
    std::string actionStart, actionFinal, documentStart;
    // Stays at -1 when the action offers no jump with a final state. With several jumps the last
    // one in the list sets the final state.
    int finalCode = -1;
    if (Ptr<IAction> action = scheme->GetActionByName(actionName)) {
      Ptr<IList> jumps = action->GetAvailableJumps();
      for (int j = 0; jumps && j < jumps->Count(); ++j)
        if (Ptr<IJump> jump = jumps->Get(j).AsItf<IJump>()) {
          Ptr<IState> from = jump->GetStartState(), to = jump->GetFinalState();
          actionStart = from ? from->GetName() : std::string();
          actionFinal = to ? to->GetName() : std::string();
          finalCode = to ? to->Code() : -1;
        }
    }
    // The state the document starts from is read off its available jumps, and this must happen
    // before the action changes it.
    Ptr<IList> available = scheme->GetAvailableJumps(document);
    for (int j = 0; available && j < available->Count(); ++j)
      if (Ptr<IJump> jump = available->Get(j).AsItf<IJump>())
        if (Ptr<IState> from = jump->GetStartState()) documentStart = from->GetName();
    scheme->MakeAction(document, actionName);
    layer->Commit(false);
    // The action and the commit may have moved the cursor, and the history row below is read from
    // the current record.
    data.Locate("ID", id);
    // An action that set its scheme up for the layer keeps the history
    // itself (every road does): its row is not written twice.
    auto* own = dynamic_cast<TStateWorkflow*>(scheme.get());
    const bool historyByAction = own && own->IsSetUp(document->GetDocClassName());
    // A row is written only if the document has arrived at the expected final state and did not
    // start there; an action that left the state unchanged leaves no history.
    if (!historyByAction && document->GetState() == finalCode && documentStart != actionFinal) {
      const auto text = [&](const char* field) {
        TField* f = data.FindField(field);
        return f && !f->IsNull() ? f->AsString() : std::string();
      };
      // A layer without signatures has no check text: the history row
      // takes an empty one, as its writer does.
      TField* version = data.FindField("LayerVersion");
      // A missing or null version goes in as 0, and missing texts go in empty.
      InsertIncidentRecord(schemeName, documentStart, actionFinal, text("UpdaterUser"), *history, *layer,
                           version && !version->IsNull() ? version->AsInteger() : 0, text("_DSCheckInfo"),
                           text("NaturalKey"));
      history->Commit(false);
    }
  }
  // The controls are released before the layer is opened again, and the empty function then keeps
  // the destructor from releasing them a second time.
  restore.fn();
  restore.fn = [] {};
  // Opened without the variables this time, so the list of IDs is not passed on to the reloaded
  // layer.
  layer->Open(nullptr, true);
}

// ---------------------------------------------------------------------------

void InitModule_uStateJumpControllers() {
  RegisterController(kDocStateRefLocked, Make<TIsDocStateRefLockedController>());
  RegisterController(kReferredAccepted, Make<TIsAcceptedReferredDocumentsControllers>());
  RegisterController(kRejectCauseFilled, Make<TCheckNoEmptyRejectCauseControllers>());
  RegisterController(kCommitDocuments, Make<TStateDocumentsCommitControllers>());
  RegisterController(kCheckLinks, Make<TCheckLinksOnDocuments>());
  RegisterController(kRejectWithNpa, Make<TRejectAuthoritiesLinkedToNPA>());
  RegisterController(kApproveDocuments, Make<TStateDocumentsApprovedControllers>());
  RegisterController(kPerformAction, Make<TStateDocumentsPerformActionControllers>());
}

namespace {
// The comma expression exists for its side effect: it hands the routine over during static
// initialisation, and the constant itself is not read.
[[maybe_unused]] const bool kRegistered =
    (SetModuleInitRoutine("uStateJumpControllers", &InitModule_uStateJumpControllers), true);
}  // namespace

}  // namespace vt::jumps
