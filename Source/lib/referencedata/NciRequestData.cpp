/*
 * Reads change requests into in-memory layers and matches their change records with handbook
 * records in both directions. Records are matched by natural key, and where possible by a context
 * text too, which is built from the values of the handbook's context fields. NCIFillLayerFields
 * writes that text into the handbook, and NCICustomizeRequestData gives the request layers a
 * column for it, so both belong before a search that is to use the context. If the change layer
 * lacked the column, a unit-wide flag is set, and two of the searches then go by natural key
 * alone. Reading starts from a list of requests and goes batch by batch through a condition, a
 * fresh layer and a pump into the caller's layer.
 */
#include "lib/referencedata/NciRequestData.h"

#include <algorithm>
#include <set>
#include <utility>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Given as the source in the exceptions raised here, together with the name of the public function
// that was called.
constexpr const char* kNciDataUnit = "uNormativeReferenceInfo";

// Turns a missing layer or dataset into an exception that names the calling method, so callers can
// use the reference without a test. The dataset is reached through the layer, so the caller must
// hold the layer while using it.
TStaticSet& dataOfNci(ILayer* layer, const char* method) {
  if (!layer) throw EIllegalArgumentException(kNciDataUnit, method, "не задан слой");
  TStaticSet* data = layer->GetData();
  if (!data) throw EIllegalArgumentException(kNciDataUnit, method, "у слоя нет данных");
  return *data;
}

// Null becomes an empty string. The searches below pass both sides of a key through here, so a
// Null key on one side is looked up as empty text.
std::string textOfNci(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// The value of a field in a buffer (the current record for NoBuffer); Null
// without the field.
Variant bufValueNci(TStaticSet& data, const char* name, TRecordBuffer buffer) {
  TField* f = data.FindField(name);
  if (!f) return Variant::Null();
  if (buffer == NoBuffer) return f->Value();
  return f->GetBufValue(buffer);
}

// Compares whole names without regard to case, so two spellings of one field name count as a
// duplicate.
bool containsItemNci(const std::vector<std::string>& items, const std::string& name) {
  return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return SameText(i, name); });
}

Ptr<ILayer> createLayerNci(const std::string& alias) { return NCICreateLayer(alias); }

// The caller's layer of the alias, made and opened empty when needed.
void ensureOpenNci(Ptr<ILayer>& layer, const char* alias) {
  // A layer that is already open is left as it is with its rows, so several readings can gather in
  // one layer.
  if (!layer) layer = createLayerNci(alias);
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active()) layer->OpenEmpty();
}

// Callers add their own condition or restriction to the result, which must not end up in the set
// the caller passed in. Nil parameters give an empty set.
Ptr<IVariables> copyOfNci(IVariables* params) {
  Ptr<IVariables> v = CoVariables::Create();
  if (params) v->Assign(params);
  return v;
}

}  // namespace

// ---- Context fields ------------------------------------------------------------------

std::string NCIGetLayerContextFields(ILayer* layer, bool force) {
  if (!layer) throw EIllegalArgumentException(kNciDataUnit, "NCIGetLayerContextFields", "не задан слой");
  Ptr<IVariables> context = layer->GetContextParams();
  // A stored list answers for either value of force. The code below stores a list only when kept
  // is false, and such a list holds the linked fields whether or not force was given.
  if (context && context->Has(kNciContextFieldsVar)) return textOfNci(context->Value(kNciContextFieldsVar));

  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  std::vector<std::string> list;
  bool kept = false;
  if (rows && rows->Active()) {
    const int n = rows->VisibleCount();
    // The caption reference: the field of aggregation type 3.
    int captionRef = -1;
    std::string captionClass;
    for (int i = 0; i < n; ++i) {
      const Variant agg = rows->Value(i, "AGGREGATIONTYPE");
      if (!agg.IsClear() && agg.AsInt64() == 3) {
        // The first row of type 3 decides and the search stops there. A Null ID leaves -1, and
        // then both passes below are skipped and the list stays empty.
        captionRef = rows->Value(i, "ID").IsClear() ? -1 : static_cast<int>(rows->Value(i, "ID").AsInt64());
        captionClass = Trim(textOfNci(rows->Value(i, "CLSNAME")));
        break;
      }
    }
    if (captionRef >= 0 && !captionClass.empty()) {
      // The reference of the handbook's own caption gives no context.
      try {
        Ptr<ILayer> caption = layer->GetCaption();
        Ptr<ILayerDescription> cd = caption ? caption->GetDescription() : nullptr;
        // True when the caption layer's own alias is the class the reference points to, compared
        // without case. The linked fields are then left out unless force is set.
        kept = cd && SameText(cd->GetAlias(), captionClass);
      } catch (const std::exception&) {
        // A caption layer that can't be had counts as a different one, so the linked fields are
        // taken and the call goes on.
        kept = false;
      }
      if (!kept || force) {
        for (int i = 0; i < n; ++i) {
          const Variant linked = rows->Value(i, "LINKEDFIELD");
          const Variant role = rows->Value(i, "FieldRole");
          if (linked.IsClear() || linked.AsInt64() != captionRef) continue;
          // A Null role counts as 0 and is accepted. Roles 0, 1 and 2 pass, while a negative role
          // or one from 3 up is passed over.
          const long long r = role.IsClear() ? 0 : role.AsInt64();
          if (r < 0 || r > 2) continue;
          const std::string name = textOfNci(rows->Value(i, "FieldName"));
          if (!name.empty() && !containsItemNci(list, name)) list.push_back(name);
        }
      }
      // This pass doesn't depend on kept or force, but it does need the caption reference found
      // above. A field the first pass already took is not added again.
      for (int i = 0; i < n; ++i) {
        const Variant agg = rows->Value(i, "AGGREGATIONTYPE");
        if (agg.IsClear() || agg.AsInt64() != 4) continue;
        const Variant role = rows->Value(i, "FieldRole");
        if (!role.IsClear() && role.AsInt64() >= 3) continue;
        // Whole items: "Код" beside "КодБК" is a field of its own.
        const std::string name = textOfNci(rows->Value(i, "FieldName"));
        if (!name.empty() && !containsItemNci(list, name)) list.push_back(name);
      }
    }
  }
  std::string result;
  // Empty names never enter the list, so an empty result can only mean the first item, and no
  // leading comma appears.
  for (const std::string& name : list) result += (result.empty() ? "" : ",") + name;
  // A list built while kept is true depends on force, so it is worked out anew on every call and
  // not stored.
  if (!kept && context) context->SetValue(kNciContextFieldsVar, Variant(result));
  return result;
}

std::string NCIGetRecordContext(const std::string& fieldList, TStaticSet& dataSet, TRecordBuffer buffer) {
  if (Trim(fieldList).empty()) return {};
  std::vector<std::string> values;
  for (const std::string& name : CommaTextToStrings(fieldList)) {
    if (name.empty()) continue;
    TField* f = dataSet.FieldByName(name);
    const Variant v = buffer == NoBuffer ? f->Value() : f->GetBufValue(buffer);
    // A Null value still takes its place as an empty item. The values must stay in step with the
    // field names, because NCILocateRecordForHistorySilent pairs the two lists by position.
    values.push_back(textOfNci(v));
  }
  return StringsToCommaText(values);
}

// ---- Columns -----------------------------------------------------------------------

bool NciAddDataSetField(TStaticSet& dataSet, const std::string& name, TFieldType type, int size) {
  // A field already there is accepted whatever its type and size, so repeated calls change nothing
  // and answer false.
  if (dataSet.FindField(name)) return false;
  std::unique_ptr<TField> field = CreateFieldOfType(type);
  field->SetFieldName(name);
  if (size > 0) field->SetSize(size);
  if (!dataSet.Active()) {
    dataSet.AddField(std::move(field));
    return true;
  }
  // The dataset has to be out of editing before its rows are cloned and it is closed.
  dataSet.CheckBrowseMode();
  // The rows go aside with their update kinds, the field is added to the
  // closed dataset, and the rows come back.
  Ptr<TStaticSet> copy = Query<TStaticSet>(dataSet.Clone());
  if (!copy) throw EIllegalArgumentException(kNciDataUnit, "NciAddDataSetField", "набор данных не копируется");
  // Only rows of these three kinds are made visible in the copy, and the refill loop walks the
  // visible rows, so these are the ones carried over.
  copy->SetUpdateRecordTypes(rtModified | rtInserted | rtUnmodified);
  // RecNo counts from 1 and the loop below from 0: on the third record RecNo is 3 and current is
  // 2, which matches r == 2. An empty dataset gives -1, which matches no row.
  const int current = dataSet.IsEmpty() ? -1 : dataSet.RecNo() - 1;
  const std::vector<std::string> names = copy->FieldNames();
  dataSet.Close();
  dataSet.AddField(std::move(field));
  OpenLayerData(dataSet);
  std::vector<std::pair<TSector*, TSector*>> pairs;
  // The names come from the copy, so the new field is not among them and gets no values here.
  // Pairing the sectors once saves looking up each name again for every row.
  for (const std::string& n : names) {
    TField* from = copy->FindField(n);
    TField* to = dataSet.FindField(n);
    if (from && to && from->Sector() && to->Sector()) pairs.emplace_back(from->Sector(), to->Sector());
  }
  TRecordBuffer keep = NoBuffer;
  for (int r = 0; r < copy->VisibleCount(); ++r) {
    const TRecordBuffer from = copy->VisibleBuffer(r);
    // The new row takes the update kind of its source, so an inserted or modified record doesn't
    // turn into an unmodified one.
    const TRecordBuffer to = dataSet.AppendBuffer(copy->UpdateStatusOf(from));
    for (auto& [s, t] : pairs) s->CopyTo(from, *t, to);
    if (r == current) keep = to;
  }
  // Buffers of the closed dataset are of no use any more, so the position is restored through the
  // new buffer noted in the loop.
  if (keep != NoBuffer) dataSet.SetCurrentBuffer(keep);
  else dataSet.First();
  return true;
}

void NCIFillLayerFields(ILayer* layer, bool force) {
  TStaticSet& data = dataOfNci(layer, "NCIFillLayerFields");
  // The column is added even when the handbook has no context fields or its dataset is closed, so
  // later searches can find it. This may reopen the dataset, so field pointers are taken only
  // afterwards.
  NciAddDataSetField(data, kNciRecordContextField, TFieldType::ftString, kNciContextFieldSize);
  const std::string fields = NCIGetLayerContextFields(layer, force);
  if (fields.empty() || !data.Active()) return;
  TField* context = data.FieldByName(kNciRecordContextField);
  for (int r = 0; r < data.VisibleCount(); ++r) {
    const TRecordBuffer b = data.VisibleBuffer(r);
    // A context already present is kept, so a second call fills only the records that are still
    // Null.
    if (!context->Sector()->BufIsNull(b)) continue;
    context->Sector()->SetBufString(b, NCIGetRecordContext(fields, data, b));
  }
}

bool NCICustomizeRequestData(ILayer* changes, ILayer* rows) {
  bool added = false;
  if (changes && changes->GetData() &&
      NciAddDataSetField(*changes->GetData(), kNciCaptionContextField, TFieldType::ftString, kNciContextFieldSize)) {
    // The flag is raised only for the change layer. From then on NCILocateRecordForHistorySimple
    // and NCIFindKeyForHistory leave the context out of their searches.
    NciSetRequestContextFieldAdded();
    added = true;
  }
  if (rows && rows->GetData())
    NciAddDataSetField(*rows->GetData(), kNciCaptionContextField, TFieldType::ftString, kNciContextFieldSize);
  return added;
}

void NCISetIndexForRequestData(ILayer* changes, bool withContext) {
  TStaticSet& data = dataOfNci(changes, "NCISetIndexForRequestData");
  std::string index = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField;
  if (withContext && data.FindField(kNciCaptionContextField)) index += std::string(";") + kNciCaptionContextField;
  // The index is set only when it differs, so repeated calls don't order the records again.
  if (data.IndexFieldNames() != index) data.SetIndexFieldNames(index);
}

// ---- Finding records ------------------------------------------------------------------

namespace {

// Looks for alias, caption key and natural key, plus the context when the change layer has that
// column. The keys are compared as text, but the context is passed as it is, so a Null context
// looks for Null and not for empty text.
bool locateChangeNci(TStaticSet& changes, ILayer* handbook, TRecordBuffer buffer, bool secondTry) {
  TStaticSet& h = dataOfNci(handbook, "NCILocateHistoryForRecord");
  const Variant alias(handbook->GetAlias());
  const Variant captionKey(textOfNci(bufValueNci(h, kNciRecordCaptionKeyField, buffer)));
  const Variant key(textOfNci(bufValueNci(h, kNciRecordKeyField, buffer)));
  const std::string three = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField;
  if (!changes.FindField(kNciCaptionContextField)) return changes.Locate(three, std::vector<Variant>{alias, captionKey, key});
  const Variant context = bufValueNci(h, kNciRecordContextField, buffer);
  const std::string four = three + ";" + kNciCaptionContextField;
  if (changes.Locate(four, std::vector<Variant>{alias, captionKey, key, context})) return true;
  // The second search finds change records stored without a context. It is skipped when the
  // context was Null to begin with, since it would repeat the first search.
  return secondTry && !context.IsClear() &&
         changes.Locate(four, std::vector<Variant>{alias, captionKey, key, Variant::Null()});
}

}  // namespace

bool NCILocateHistoryForRecord(TStaticSet& changes, ILayer* handbook) {
  return locateChangeNci(changes, handbook, NoBuffer, true);
}

// Works on a given buffer without moving the handbook's current record. With no second try, a
// record that has a context is never matched to a change record without one.
bool NCILocateHistoryForRecordBuf(TStaticSet& changes, ILayer* handbook, TRecordBuffer buffer) {
  return locateChangeNci(changes, handbook, buffer, false);
}

bool NCILocateRecordForHistory(TStaticSet& changes, ILayer* handbook) {
  TStaticSet& h = dataOfNci(handbook, "NCILocateRecordForHistory");
  const Variant key(textOfNci(bufValueNci(changes, kNciNaturalKeyField, NoBuffer)));
  const std::string context = textOfNci(bufValueNci(changes, kNciCaptionContextField, NoBuffer));
  // A Null or empty context, or a column missing on either side, leads to the natural key alone.
  // The first record with that key is then taken as the match.
  if (!context.empty() && h.FindField(kNciRecordContextField))
    return h.Locate(std::string(kNciRecordKeyField) + ";" + kNciRecordContextField,
                    std::vector<Variant>{key, Variant(context)});
  return h.Locate(kNciRecordKeyField, key);
}

bool NCILocateRecordForHistorySimple(TStaticSet& changes, ILayer* handbook) {
  TStaticSet& h = dataOfNci(handbook, "NCILocateRecordForHistorySimple");
  const Variant key(textOfNci(bufValueNci(changes, kNciNaturalKeyField, NoBuffer)));
  // Unlike NCILocateRecordForHistory, a Null context is not dropped here. With both columns
  // present and the flag down, it is searched for as Null.
  if (NciRequestContextFieldAdded() || !changes.FindField(kNciCaptionContextField) ||
      !h.FindField(kNciRecordContextField))
    return h.Locate(kNciRecordKeyField, key);
  return h.Locate(std::string(kNciRecordKeyField) + ";" + kNciRecordContextField,
                  std::vector<Variant>{key, bufValueNci(changes, kNciCaptionContextField, NoBuffer)});
}

bool NCILocateRecordForHistorySilent(TStaticSet& changes, ILayer* handbook, const std::string& contextFields) {
  TStaticSet& h = dataOfNci(handbook, "NCILocateRecordForHistorySilent");
  const Variant key(textOfNci(bufValueNci(changes, kNciNaturalKeyField, NoBuffer)));
  const std::string context = textOfNci(bufValueNci(changes, kNciCaptionContextField, NoBuffer));
  const std::vector<std::string> names = CommaTextToStrings(contextFields);
  if (context.empty() || names.empty()) return h.Locate(kNciRecordKeyField, key);
  const std::vector<std::string> parts = CommaTextToStrings(context);
  // A context with another number of parts can't be paired with the fields, so nothing is found,
  // and the search does not fall back to the natural key.
  if (parts.size() != names.size()) return false;
  std::string fields = kNciRecordKeyField;
  std::vector<Variant> values{key};
  // With the fields "A,B", the context "1,2" and the key K, the search runs over the key field, A
  // and B with the values K, 1 and 2. The handbook therefore needs no context column of its own.
  for (std::size_t i = 0; i < names.size(); ++i) {
    fields += ";" + names[i];
    values.emplace_back(parts[i]);
  }
  return h.Locate(fields, values);
}

bool NCIFindKeyForHistory(TStaticSet& handbook, const Variant& naturalKey, const Variant& context) {
  const Variant key(textOfNci(naturalKey));
  // The flag outweighs a context passed in: once it is up, the natural key alone decides.
  if (!NciRequestContextFieldAdded() && !context.IsClear() && handbook.FindField(kNciRecordContextField))
    return handbook.Locate(std::string(kNciRecordKeyField) + ";" + kNciRecordContextField,
                           std::vector<Variant>{key, context});
  return handbook.Locate(kNciRecordKeyField, key);
}

// ---- Reading requests -------------------------------------------------------------------

Ptr<IDocCondition> NCIRequestsCondition(const std::vector<Ptr<INCIRequestID>>& requests, std::size_t begin,
                                        std::size_t end) {
  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
  std::vector<Variant> terms;
  // An end past the list is cut to its size, so callers can pass begin plus the batch size without
  // checking. Nil requests are skipped.
  for (std::size_t i = begin; i < end && i < requests.size(); ++i) {
    const Ptr<INCIRequestID>& r = requests[i];
    if (!r) continue;
    // Account -1 stands for no account and needs IS NULL, because an equality with Null matches no
    // row in SQL. Requests (-1, 5) and (7, 9) give (account IS NULL AND number = 5) OR (account =
    // 7 AND number = 9).
    Ptr<IDocCondition> account =
        r->GetFacialAccCls() == -1
            ? cc->Operation(coIsNull, {Variant(Ptr<IInterface>(cc->FieldOperand(kNciFacialAccField)))})
            : cc->Operation(coEqual, {Variant(Ptr<IInterface>(cc->FieldOperand(kNciFacialAccField))),
                                      Variant(static_cast<long long>(r->GetFacialAccCls()))});
    Ptr<IDocCondition> number =
        cc->Operation(coEqual, {Variant(Ptr<IInterface>(cc->FieldOperand(kNciRequestNumberField))),
                                Variant(static_cast<long long>(r->GetRequestNumber()))});
    terms.emplace_back(Ptr<IInterface>(cc->Operation(coAnd, {Variant(Ptr<IInterface>(account)),
                                                             Variant(Ptr<IInterface>(number))})));
  }
  // Nil means there was nothing to ask for, and callers must test for it: opening a layer without
  // the condition would not limit it to the requests. A single term is returned without an OR
  // around it.
  if (terms.empty()) return nullptr;
  if (terms.size() == 1) return terms.front().AsItf<IDocCondition>();
  return cc->Operation(coOr, terms);
}

int NCIGetRequestsContent(const std::vector<Ptr<INCIRequestID>>& requests, int which, IVariables* params,
                          Ptr<ILayer>& rows, Ptr<ILayer>& changes) {
  const bool wantChanges = which == 0 || (which & kNciReadChanges);
  const bool wantRows = which == 0 || (which & kNciReadFieldRows);
  if (wantChanges) ensureOpenNci(changes, kNciChangesLayer);
  if (wantRows) ensureOpenNci(rows, kNciFieldRowsLayer);
  // The columns are added before the first pump, so the context values read below have a field to
  // go to.
  NCICustomizeRequestData(changes.get(), rows.get());
  int queries = 0;
  for (std::size_t begin = 0; begin < requests.size(); begin += kNciRequestBatchSize) {
    Ptr<IDocCondition> condition = NCIRequestsCondition(requests, begin, begin + kNciRequestBatchSize);
    if (!condition) continue;
    // Counts batches and not opened layers: 40 requests make batches of 16, 16 and 8, and the
    // answer is 3 even when both layers are filled.
    ++queries;
    for (Ptr<ILayer>* target : {&changes, &rows}) {
      // A layer that was not asked for and that the caller left nil is still nil here and is
      // passed over.
      if (!*target) continue;
      Ptr<IVariables> context = copyOfNci(params);
      // Each opening gets its own clone of the condition and its own parameter set, so the two
      // layers don't share them.
      context->SetValue("Condition", Variant(Ptr<IInterface>(condition->CloneCondition())));
      Ptr<ILayer> fresh = createLayerNci((*target)->GetAlias());
      fresh->Open(context, true);
      TStaticSet* from = fresh->GetData();
      TStaticSet* to = (*target)->GetData();
      if (from && to && from->Active()) to->PumpData(*from, usUnmodified);
    }
  }
  return queries;
}

int NCIGetAllRequestsForLayer(const std::string& alias, IVariables* params, int which, Ptr<ILayer>& rows,
                              Ptr<ILayer>& changes) {
  const bool wantChanges = which == 0 || (which & kNciReadChanges);
  const bool wantRows = which == 0 || (which & kNciReadFieldRows);
  // The layers are opened before the search, so the caller gets usable empty ones even when no
  // request is found and the answer is 0.
  if (wantChanges) ensureOpenNci(changes, kNciChangesLayer);
  if (wantRows) ensureOpenNci(rows, kNciFieldRowsLayer);
  Ptr<IVariables> context = copyOfNci(params);
  if (!alias.empty()) {
    context->SetValue(std::string("$Layer.") + kNciAliasField, Variant(alias));
    context->SetValue(std::string("$Layer.") + kNciAliasField + ".Ограничение", Variant(std::string("in")));
  }
  // This layer serves only to find out which requests touch the handbook. Their content is read
  // afterwards with the caller's own params, without the alias restriction added here, so change
  // records of other handbooks in the same requests come along.
  Ptr<ILayer> all = createLayerNci(kNciChangesLayer);
  all->Open(context, true);
  TStaticSet* data = all->GetData();
  if (!data || !data->Active() || data->IsEmpty()) return 0;
  // The distinct requests, in the order they first appear.
  std::vector<Ptr<INCIRequestID>> requests;
  std::set<std::pair<long long, long long>> seen;
  // The account column may be missing, and every request then counts as having no account. The
  // number column is required.
  TField* account = data->FindField(kNciFacialAccField);
  TField* number = data->FieldByName(kNciRequestNumberField);
  for (int r = 0; r < data->VisibleCount(); ++r) {
    const TRecordBuffer b = data->VisibleBuffer(r);
    const Variant acc = account ? account->GetBufValue(b) : Variant::Null();
    const Variant num = number->GetBufValue(b);
    const long long n = num.IsClear() ? 0 : num.AsInt64();
    // A Null account is keyed as -1, the value NCIRequestsCondition also treats as no account.
    // Rows (Null, 5), (7, 5) and (Null, 5) leave two requests, because the third repeats the
    // first.
    if (!seen.insert({acc.IsClear() ? -1 : acc.AsInt64(), n}).second) continue;
    requests.push_back(Make<TNCIRequestID>(acc, static_cast<int>(n)));
  }
  return NCIGetRequestsContent(requests, which, params, rows, changes);
}

void NCIFillCaptionIDForInfo(ILayer* changes, ILayer* rows) {
  TStaticSet& c = dataOfNci(changes, "NCIFillCaptionIDForInfo");
  TStaticSet& f = dataOfNci(rows, "NCIFillCaptionIDForInfo");
  // The column must exist before the grouping below can write to it. If it is already there, the
  // call changes nothing.
  NciAddDataSetField(f, kNciCaptionIdField, TFieldType::ftInteger);
  // Account and request number belong to the key because different requests can hold change
  // records for the same handbook record, each with its own ID.
  const std::string keys = std::string(kNciAliasField) + "," + kNciCaptionKeyField + "," + kNciNaturalKeyField + "," +
                           kNciCaptionContextField + "," + kNciFacialAccField + "," + kNciRequestNumberField;
  f.GroupData(&c, "keys=" + keys + ";  insert=false; default=false; " + kNciCaptionIdField + "=ID");
}

Ptr<ILayer> NCICreateLayer(const std::string& alias) {
  // A manager that already exists is preferred, and GetLayersManager is asked only when none is
  // found.
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) manager = GetLayersManager();
  Ptr<ILayer> layer;
  manager->CreateLayer(Variant(alias), 0, layer);
  // Raising here lets the readers above open the returned layer without testing it for nil.
  if (!layer) throw EBaseException("TLayersManager", "CreateLayer", "Не удалось создать слой: " + alias);
  return layer;
}

void NCIPumpRowsByValues(ILayer* target, const char* field, const std::vector<long long>& values) {
  Ptr<IAdvancedConditionConstructor> cc = NewConditionConstructor();
  // An empty list of values runs no query. Otherwise each batch holds at least one value, so terms
  // is never empty when its front is taken.
  for (std::size_t begin = 0; begin < values.size(); begin += kNciRequestBatchSize) {
    std::vector<Variant> terms;
    for (std::size_t i = begin; i < values.size() && i < begin + kNciRequestBatchSize; ++i)
      terms.emplace_back(Ptr<IInterface>(
          cc->Operation(coEqual, {Variant(Ptr<IInterface>(cc->FieldOperand(field))), Variant(values[i])})));
    Ptr<IDocCondition> condition = terms.size() == 1 ? terms.front().AsItf<IDocCondition>() : cc->Operation(coOr, terms);
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("Condition", Variant(Ptr<IInterface>(condition)));
    Ptr<ILayer> fresh = NCICreateLayer(target->GetAlias());
    fresh->Open(context, true);
    TStaticSet* from = fresh->GetData();
    // The rows are added to what target already holds, so target must come with a dataset.
    if (from && from->Active()) target->GetData()->PumpData(*from, usUnmodified);
    // The fresh layer is finalized only after its rows have been pumped over, since the pump reads
    // from its dataset.
    if (Ptr<IObject> o = Query<IObject>(fresh)) o->Finalize();
  }
}

}  // namespace vt
