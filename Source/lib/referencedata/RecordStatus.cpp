/*
 * Records the edits of a handbook record as change records and field rows under the request
 * header, and shows the resulting statuses through a filter, row colours, cell colours and hints.
 * Status recording climbs the caption chain to the header, finds or appends the change record,
 * writes one row per changed field, and then marks the captions above. The style controller looks
 * up the same change records while a grid paints. Both identify a change by alias, caption key,
 * natural key and, where present, context. A process-wide depth counter keeps the recording from
 * reacting to its own writes.
 */
#include "lib/referencedata/RecordStatus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "platform/text/Words.h"

namespace vt {

namespace {

// Null becomes an empty text here, so comparisons made through this helper treat the two as equal,
// while valuesDiffer keeps them apart.
std::string textOfRs(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// Null reads as 0, which is the code of an unchanged record in both status columns.
int intOfRs(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }

// Differ when exactly one is Null or their texts differ.
bool valuesDiffer(const Variant& a, const Variant& b) {
  if (a.IsClear() != b.IsClear()) return true;
  if (a.IsClear()) return false;
  return a.AsString() != b.AsString();
}

Ptr<ILayer> captionOfRs(ILayer* layer) {
  if (!layer) return nullptr;
  // A layer whose caption cannot be had counts as the top of its chain, so climbing loops end
  // instead of failing.
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ptr<ILayer> layerOfRs(const Variant& v) {
  if (v.IsClear()) return nullptr;
  try {
    return v.AsItf<ILayer>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Writes a bookkeeping column straight into a record (no edit of the
// record, nothing for the save to see).
void writeBufRs(TStaticSet& data, TField* field, TRecordBuffer buffer, const Variant& value) {
  if (field && field->Sector() && buffer != NoBuffer) field->Sector()->SetBufVariant(buffer, value);
}

// The buffer the fields read now (a grid's probe, else the active record).
TRecordBuffer drawnBuffer(TStaticSet& data) {
  // The read buffer is learnt here by replacing it, as the setter returns the earlier one. The
  // second call must follow at once, or the fields would stay off the row being painted.
  const TRecordBuffer probe = data.SetReadBuffer(NoBuffer);
  data.SetReadBuffer(probe);
  if (probe != NoBuffer) return probe;
  return data.CurrentBuffer();
}

Variant valueOfRs(TStaticSet& data, TField* field) {
  if (!field) return Variant::Null();
  return field->Value();
}

bool hasDetailFields(ILayer* layer) {
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* rows = fields ? fields->GetData() : nullptr;
  if (!rows || !rows->Active()) return layer->GetDetailsCount() > 0;
  for (int i = 0; i < rows->VisibleCount(); ++i) {
    const int type = intOfRs(rows->Value(i, "FieldType"));
    // Both conditions must hold on the same row: type 14 with aggregation 2 counts, type 14 with
    // aggregation 1 does not.
    if ((type == 14 || type == 19) && intOfRs(rows->Value(i, "AGGREGATIONTYPE")) == 2) return true;
  }
  return false;
}

// A recursion guard of the status recording (its own writes fire the
// handbook's edit events again).
int& recordingDepth() {
  static int depth = 0;
  return depth;
}

}  // namespace

// ---- Colours ----------------------------------------------------------------------

int ChangeColor(int color, bool lighten, double amount) {
  // Each channel moves in proportion to its own value, and amount is the step of a full channel.
  // Darkening by 20 turns 255 into 235 and 128 into 118 (128 - 10.04, rounded), while 0 stays 0.
  // Bits above the low 24 are dropped.
  int out = 0;
  for (int shift : {16, 8, 0}) {
    const int c = (color >> shift) & 0xFF;
    const double delta = amount * c / 255.0;
    double v = lighten ? c + delta : c - delta;
    // Keeps the result within eight bits so that it cannot spill into the next channel when
    // shifted: 250 lightened by 20 would be 269.6 and becomes 255.
    v = std::clamp(v, 0.0, 255.0);
    // Nearest integer, halves to the even neighbour.
    const long r = std::lrint(std::nearbyint(v));
    out |= static_cast<int>(r) << shift;
  }
  return out;
}

// An unsaved change of the data set outranks the recorded status, and -1 means that no colour
// applies. An unmodified record with status 0 is yellow when it has changed details, for instance
// count 2, and uncoloured with count 0.
int NciRecordColor(int dataSetStatus, int updateStatus, int detailCount) {
  switch (dataSetStatus) {
    case usInserted: return kNciGreen;
    case usDeleted: return kNciSalmon;
    case usModified:
      if (updateStatus == nusDeleted) return kNciSalmon;
      if (updateStatus == nusAdded) return kNciGreen;
      return kNciYellow;
    default: break;
  }
  switch (updateStatus) {
    case nusUnchanged: return detailCount > 0 ? kNciYellow : -1;
    case nusDeleted: return kNciSalmon;
    case nusModified: return kNciYellow;
    case nusAdded: return kNciGreen;
    case nusNotFound: return kNciRed;
    default: return -1;
  }
}

// ---- Filter -------------------------------------------------------------------------

std::string NciFilterText(IParamValues* options) {
  // With only the option for deleted records on, the codes are 1, 4 and 6 and the text becomes
  // (1=UpdateStatus)or(4=UpdateStatus)or(6=UpdateStatus). Each code after the first closes the
  // previous parenthesis, and the return adds the last one.
  if (!options) return {};
  std::vector<int> codes;
  auto add = [&](int code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  };
  auto option = [&](const char* name) {
    if (!options->CheckValue(name)) return false;
    const Variant v = options->Get_Value(name);
    return !v.IsClear() && v.AsBool();
  };
  if (option(kNciShowDeletedOption)) add(nusDeleted);
  if (option(kNciShowModifiedOption)) add(nusModified);
  if (option(kNciShowAddedOption)) add(nusAdded);
  if (option(kNciShowUnchangedOption)) {
    add(nusUnchanged);
    add(nusTreatedUnchanged);
  }
  // These two codes pass whatever the options say, so a caption with changed details stays
  // reachable. They also keep the list from being empty, which the closing parenthesis relies on.
  add(nusDetailsChanged);
  add(nusNotFound);
  std::string text;
  for (int code : codes)
    text += (text.empty() ? "(" : ")or(") + std::to_string(code) + "=" + kNciUpdateStatusField;
  return text + ")";
}

void UpdateFilterRecords(IParamValues* options, TStaticSet& dataSet) {
  // No options means no restriction: the filter is switched off but its text is kept.
  if (!options) {
    if (dataSet.Filtered()) dataSet.SetFiltered(false);
    return;
  }
  const std::string text = NciFilterText(options);
  if (dataSet.Filter() != text) dataSet.SetFilter(text);
  if (!dataSet.Filtered()) dataSet.SetFiltered(true);
}

void TUpdateFilterRecords::Perform(IParamValues* params) {
  CheckRequiredParams("Установка фильтра", params, {"Слой"});
  Ptr<ILayer> layer = layerOfRs(params->Get_Value("Слой"));
  if (!layer || layer->GetAlias() == kNciHeaderLayer) return;
  TStaticSet* data = layer->GetData();
  if (!data) return;
  Ptr<IVariables> context = layer->GetContextParams();
  Ptr<IParamValues> options;
  // The options travel in the layer's context, not in the parameters; without them the null
  // pointer below turns the filter off.
  if (context && context->Has(kNciFilterOptionsVar)) {
    const Variant v = context->Value(kNciFilterOptionsVar);
    if (!v.IsClear()) options = v.AsItf<IParamValues>();
  }
  UpdateFilterRecords(options.get(), *data);
}

// ---- The caption chain ----------------------------------------------------------------

void UpdateCaptionLayer(ILayer* layer) {
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  TField* status = data ? data->FindField(kNciUpdateStatusField) : nullptr;
  if (!status || !data->Active()) return;
  int s = data->IsEmpty() ? 0 : intOfRs(status->Value());
  // Any changed record of the level counts (the cursor stays).
  for (int r = 0; s == 0 && r < data->VisibleCount(); ++r) s = intOfRs(status->GetBufValue(data->VisibleBuffer(r)));
  Ptr<ILayer> parent = captionOfRs(layer);
  TStaticSet* pd = parent ? parent->GetData() : nullptr;
  TField* ps = pd ? pd->FindField(kNciUpdateStatusField) : nullptr;
  if (!ps || !pd->Active() || pd->IsEmpty()) return;
  // Only the codes 0 and 4 are exchanged: a parent at 0 becomes 4 once the level has a change, and
  // a 4 falls back to 0 when none is left. A parent with a change of its own, say 2, keeps its
  // code.
  const TRecordBuffer pb = pd->CurrentBuffer();
  const int current = intOfRs(ps->GetBufValue(pb));
  if (current == nusUnchanged && s != 0)
    writeBufRs(*pd, ps, pb, Variant(static_cast<long long>(nusDetailsChanged)));
  else if (current == nusDetailsChanged && s == 0)
    writeBufRs(*pd, ps, pb, Variant(static_cast<long long>(nusUnchanged)));
  else
    return;
  // Reached only after the parent's code was rewritten; if it stayed the same, the levels above
  // have nothing new to learn and the climb ends.
  UpdateCaptionLayer(parent.get());
}

// ---- Status recording --------------------------------------------------------------------

void TUpdateRecordStatusController::Perform(IParamValues* params) {
  // Has to run while the record is still being edited or is newly inserted, because the changes
  // are found by comparing its fields with the cached record. Calls in other states return without
  // effect.
  if (!params) return;
  Ptr<ILayer> h = layerOfRs(params->Get_Value("Слой"));
  if (!h) return;
  TStaticSet* data = h->GetData();
  if (!data || !data->Active() || (data->IsEmpty() && data->State() != TDataSetState::dsInsert)) return;
  // A record that was inserted but not yet saved still counts as new when edited again: it has no
  // loaded version to compare with.
  const bool inserting = data->State() == TDataSetState::dsInsert ||
                         (data->CurrentBuffer() != NoBuffer && data->UpdateStatusOf(data->CurrentBuffer()) == usInserted);
  if (data->State() != TDataSetState::dsEdit && !inserting) return;
  if (recordingDepth() > 0) return;
  // The counter is raised only after the test, and Leave lowers it on every way out, exceptions
  // included. A counter left raised would stop all further recording in the process.
  ++recordingDepth();
  struct Leave {
    ~Leave() { --recordingDepth(); }
  } leave;

  // The top of the caption chain: the request header.
  Ptr<ILayer> top = h;
  for (Ptr<ILayer> p = captionOfRs(h.get()); p; p = captionOfRs(p.get())) top = p;
  // A layer without a caption is not part of a request, so there is nowhere to record.
  if (top == h) return;
  TStaticSet* td = top->GetData();
  if (!td || !td->Active() || td->IsEmpty()) return;
  if (td->UpdateStatusOf(td->CurrentBuffer()) == usDeleted) return;
  Ptr<ILayer> changesLayer = top->GetDetail(kNciChangesDetail);
  TStaticSet* c = changesLayer ? changesLayer->GetData() : nullptr;
  if (!c) return;
  if (!c->Active()) changesLayer->OpenEmpty();

  Ptr<ILayerDescription> description = h->GetDescription();
  Ptr<ILayerFieldsDescription> fields0 = description ? description->GetFieldsDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = fields0 ? fields0->CloneDescription() : nullptr;
  if (!fields) return;
  Ptr<ILayer> caption = captionOfRs(h.get());
  const bool underHeader = !caption || caption->GetAlias() == kNciHeaderLayer;
  const std::string alias = h->GetAlias();
  TField* keyField = data->FindField(kNciRecordKeyField);
  TField* contextField = data->FindField(kNciRecordContextField);
  // The caption key of the record: its own column, else the key of the
  // caption's current record (none under the request header).
  std::string captionKey = textOfRs(valueOfRs(*data, data->FindField(kNciRecordCaptionKeyField)));
  if (captionKey.empty() && !underHeader) {
    TStaticSet* cd = caption->GetData();
    TField* ck = cd ? cd->FindField(kNciRecordKeyField) : nullptr;
    if (ck && cd->Active() && !cd->IsEmpty()) captionKey = textOfRs(ck->Value());
  }
  // The record as loaded (a new record has none).
  const TRecordBuffer before = inserting ? NoBuffer : data->CurrentBuffer();

  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // Hidden columns and natural key parts give no field rows; the key identifies the change
    // record instead.
    if (fields->GetHidden() || fields->GetHiddenColumn() || fields->GetNaturalKey() != 0) continue;
    TField* f = data->FindField(fields->GetFieldName());
    if (!f || !f->Sector()) continue;
    // For a new record the old value is Null, so each visible non-key field that holds a value
    // gets a row.
    const Variant oldValue = before == NoBuffer ? Variant::Null() : data->GetCacheValue(f, before);
    const Variant newValue = f->Value();
    if (!valuesDiffer(oldValue, newValue)) continue;

    // The change record on its full key: alias, caption key, natural key
    // and context (a second try with a Null context), so that records of
    // one key under two captions, or of two handbooks, keep their own
    // changes.
    NCISetIndexForRequestData(changesLayer.get(), true);
    const Variant key(textOfRs(valueOfRs(*data, keyField)));
    // With context K the lookup tries K and then Null; with a Null context the second try would
    // repeat the first and is left out. A layer without the context column is searched by the
    // three-part key.
    const Variant context = contextField ? contextField->Value() : Variant::Null();
    bool found;
    const std::string three = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField;
    if (!c->FindField(kNciCaptionContextField)) {
      found = c->Locate(three, std::vector<Variant>{Variant(alias), Variant(captionKey), key});
    } else {
      const std::string four = three + ";" + kNciCaptionContextField;
      found = c->Locate(four, std::vector<Variant>{Variant(alias), Variant(captionKey), key, context}) ||
              (!context.IsClear() &&
               c->Locate(four, std::vector<Variant>{Variant(alias), Variant(captionKey), key, Variant::Null()}));
    }
    if (!found) {
      c->Append();
      try {
        SetNciField(*c, kNciCaptionKeyField, Variant(captionKey));
        SetNciField(*c, kNciNaturalKeyField, key);
        SetNciField(*c, kNciAliasField, Variant(alias));
        if (c->FindField(kNciCaptionContextField)) SetNciField(*c, kNciCaptionContextField, context);
        TField* st = c->FieldByName(kNciStatusField);
        // The writes build on each other: an empty or 0 status becomes 2 first, then 3 for a new
        // record or 1 for a deleted one, so the last write wins.
        if (intOfRs(st->Value()) == ncsUnchanged) SetNciField(*c, kNciStatusField, Variant(static_cast<long long>(ncsModified)));
        if (inserting) SetNciField(*c, kNciStatusField, Variant(static_cast<long long>(ncsAdded)));
        else if (data->UpdateStatusOf(data->CurrentBuffer()) == usDeleted)
          SetNciField(*c, kNciStatusField, Variant(static_cast<long long>(ncsDeleted)));
        // Copied to the handbook record as well, so that the colours and UpdateCaptionLayer see
        // the same code.
        SetNciField(*data, kNciUpdateStatusField, c->FieldByName(kNciStatusField)->Value());
        c->Post();
      } catch (...) {
        // Drops the half-filled record, so a failure does not leave the layer in insert state.
        if (c->State() != TDataSetState::dsBrowse) c->Cancel();
        throw;
      }
    }

    // The field rows are a detail of the change record, so that record must be found or posted
    // before they are reached.
    Ptr<ILayer> rowsLayer = changesLayer->GetDetail(kNciFieldRowsDetail);
    TStaticSet* rows = rowsLayer ? rowsLayer->GetData() : nullptr;
    if (!rows) continue;
    if (!rows->Active()) rowsLayer->OpenEmpty();
    const std::string name = fields->GetFieldName();
    if (rows->Locate(kNciFieldNameField, Variant(name))) rows->Edit();
    else rows->Append();
    try {
      SetNciField(*rows, kNciFieldNameField, Variant(name));
      // Null is kept as Null, so clearing a field stays distinct from entering an empty text.
      SetNciField(*rows, kNciValueField, newValue.IsClear() ? Variant::Null() : Variant(newValue.AsString()));
      // The first old value stays through later edits.
      TField* old = rows->FieldByName(kNciOldValueField);
      // Going from 10 to 20 and then to 30 leaves old value 10 and value 30.
      if (old->IsNull() && !oldValue.IsClear()) SetNciField(*rows, kNciOldValueField, Variant(oldValue.AsString()));
      if (valuesDiffer(old->Value(), rows->FieldByName(kNciValueField)->Value()) &&
          intOfRs(rows->FieldByName(kNciStatusField)->Value()) == 0)
        SetNciField(*rows, kNciStatusField, Variant(static_cast<long long>(ncsModified)));
      rows->Post();
    } catch (...) {
      if (rows->State() != TDataSetState::dsBrowse) rows->Cancel();
      throw;
    }
  }
  // Runs after the loop because it reads the status written there.
  UpdateCaptionLayer(h.get());
}

// ---- Colours and hints -----------------------------------------------------------------

Ptr<ILayer> TUpdateStyleForRecordStatusController::Handbook() const {
  // The stub is kept in place of the layer, so a handler called after the layer has gone gets null
  // and can leave early.
  return handbookStub_ && !handbookStub_->LayerGone() ? handbookStub_->GetLayer() : nullptr;
}

Ptr<ILayer> TUpdateStyleForRecordStatusController::Changes() const {
  return changesStub_ && !changesStub_->LayerGone() ? changesStub_->GetLayer() : nullptr;
}

void TUpdateStyleForRecordStatusController::DoFinalize() {
  changesStub_ = nullptr;
  handbookStub_ = nullptr;
  changesData_ = nullptr;
  earlierHint_ = nullptr;
  TBaseObject::DoFinalize();
}

void TUpdateStyleForRecordStatusController::Perform(IParamValues* params) {
  CheckRequiredParams("Применение стиля в соответсвии с изменениями", params, {"Грид"});
  Ptr<ILayer> h = layerOfRs(params->Get_Value("Слой"));
  handbookStub_ = h ? h->GetLayerStub() : nullptr;
  TCoolGrid* grid = nullptr;
  try {
    grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
  } catch (const std::exception&) {
    grid = nullptr;
  }
  if (!grid || !h) return;
  Ptr<IVariables> context = h->GetContextParams();
  // Without a change history in the context no handler is attached, and the grid keeps its usual
  // look.
  if (!context || !context->Has(kNciHistoryVar)) return;

  // Caption key and header state.
  Ptr<ILayer> p = captionOfRs(h.get());
  captionKey_.clear();
  if (p && p->GetAlias() != kNciChangesLayer && p->GetAlias() != kNciHeaderLayer) {
    TStaticSet* d = h->GetData();
    if (d && d->Active() && !d->IsEmpty())
      captionKey_ = textOfRs(valueOfRs(*d, d->FindField(kNciRecordCaptionKeyField)));
    Ptr<IVariables> pc = p->GetContextParams();
    // A deeper level takes the state its caption stored in the context, with 1 as default, so the
    // caption has to be set up first. A level directly under the request is 1 only if the request
    // number may be modified.
    headerState_ = pc && pc->Has(kNciHeaderStateVar) ? intOfRs(pc->Value(kNciHeaderStateVar)) : 1;
  } else {
    headerState_ = 0;
    if (p) {
      Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(p->GetCustomizer());
      TStaticSet* pd = p->GetData();
      headerState_ = services && pd && services->CanModifyField(kNciRequestNumberField, pd, true) ? 1 : 0;
    }
  }
  context->SetValue(kNciHeaderStateVar, Variant(static_cast<long long>(headerState_)));

  if (params->CheckValue(kNciSidePicturesVar)) {
    Ptr<IController> pictures = CreateController("Платформа.Интерфейсы.РедакторДокументов.ПодключитьБоковыеКартинки");
    Ptr<IParamValues> bag = NewParams({{kNciSidePicturesVar, params->Get_Value(kNciSidePicturesVar)},
                                       {"Грид", params->Get_Value("Грид")},
                                       {"Кэш", params->Get_Value("Кэш")}});
    pictures->Perform(bag.get());
  }

  alias_ = h->GetAlias();
  keyField_ = kNciRecordKeyField;
  contextField_ = kNciRecordContextField;
  statusField_ = kNciUpdateStatusField;
  countField_ = kNciDetailCountField;
  Ptr<ILayer> changes = layerOfRs(context->Value(kNciHistoryVar));
  changesStub_ = changes ? changes->GetLayerStub() : nullptr;
  changesData_ = changes ? changes->GetData() : nullptr;

  // The handlers hold a counted reference, so the controller lives as long as the grid keeps them.
  Ptr<TUpdateStyleForRecordStatusController> self(this);
  for (TColumn* column : grid->ActiveColumns()) {
    if (!column->Visible()) continue;
    column->OnGetDrawInfo = [self](TColumn* col, TCellDrawInfo& info) { self->CheckCellDrawInfo(col, info); };
    // Taken once, from the first visible column. On a second run the column already carries this
    // controller's own handler, and saving that would make the hint call itself without end.
    if (!hintSaved_) {
      earlierHint_ = column->OnGetHint;
      hintSaved_ = true;
    }
    column->OnGetHint = [self](TColumn* col, std::string& hint) { self->CheckCellHintInfo(col, hint); };
  }
  grid->OnDrawRecord = [self](TCoolGrid* g, TRecordDrawInfo& info) { self->DrawCellInfo(g, info); };
}

void TUpdateStyleForRecordStatusController::DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info) {
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  if (!data) return;
  TField* status = data->FindField(kNciUpdateStatusField);
  if (!status) return;
  // During painting the row at hand need not be the current one, so the status comes from the
  // buffer being read.
  const TRecordBuffer b = drawnBuffer(*data);
  if (b == NoBuffer) return;
  TField* count = data->FindField(kNciDetailCountField);
  const int colour =
      NciRecordColor(data->UpdateStatusOf(b), intOfRs(status->Value()), count ? intOfRs(count->Value()) : 0);
  if (colour >= 0) info.Color = colour;
}

bool TUpdateStyleForRecordStatusController::FindChange(TStaticSet& data) {
  // Leaves the change data standing on the record it finds, and the callers read their values from
  // there after a true result. The index is compared before it is set because this runs for each
  // painted cell.
  if (!changesData_ || !changesData_->Active()) return false;
  const std::string index = std::string(kNciAliasField) + ";" + kNciCaptionKeyField + ";" + kNciNaturalKeyField + ";" +
                            kNciCaptionContextField;
  if (!changesData_->FindField(kNciCaptionContextField)) return false;
  if (changesData_->IndexFieldNames() != index) changesData_->SetIndexFieldNames(index);
  TField* key = data.FindField(keyField_);
  TField* context = data.FindField(contextField_);
  return changesData_->FindKey(std::vector<Variant>{Variant(alias_), Variant(captionKey_),
                                                    Variant(textOfRs(key ? key->Value() : Variant::Null())),
                                                    context ? context->Value() : Variant::Null()});
}

// Marks a cell aqua when its value differs from the loaded one in an unsaved edit, or from the old
// value in its field row. The result tells whether the colour now differs from remembered.
bool TUpdateStyleForRecordStatusController::NCICellDrawInfo(TColumn* column, TCellDrawInfo& info, int remembered) {
  Ptr<ILayer> changes = Changes();
  TStaticSet* data = column->Grid() ? column->Grid()->DataSet() : nullptr;
  if (!changes || !data) return false;
  TField* status = data->FindField(statusField_);
  const int s = status ? intOfRs(status->Value()) : 0;
  // Added and deleted records get their colour as whole rows, so single cells are not marked.
  if (s != nusUnchanged && s != nusModified && s != nusNotFound) return false;
  TField* field = data->FindField(column->FieldName);
  if (!field) return false;
  const TRecordBuffer b = drawnBuffer(*data);
  if (b != NoBuffer && data->UpdateStatusOf(b) == usModified && !SameText(column->FieldName, kNciRequestNoteField) &&
      textOfRs(data->GetCacheValue(field, b)) != field->DisplayText())
    info.Color = kNciAqua;
  if (!FindChange(*data)) return info.Color != remembered;
  const int cs = intOfRs(changesData_->FieldByName(kNciStatusField)->Value());
  if (cs != ncsModified && cs != nusNotFound) return info.Color != remembered;
  Ptr<ILayer> rowsLayer = changes->GetDetail(kNciFieldRowsDetail);
  TStaticSet* rows = rowsLayer ? rowsLayer->GetData() : nullptr;
  if (!rows || !rows->Active()) return info.Color != remembered;
  if (rows->IndexFieldNames() != kNciFieldNameField) rows->SetIndexFieldNames(kNciFieldNameField);
  if (rows->FindKey(std::vector<Variant>{Variant(column->FieldName)})) {
    const std::string old = textOfRs(rows->FieldByName(kNciOldValueField)->Value());
    // The recorded old value has the last word: when it equals the present text, an aqua set above
    // is taken back.
    info.Color = old != field->AsString() ? kNciAqua : remembered;
  }
  return info.Color != remembered;
}

void TUpdateStyleForRecordStatusController::StdLayerCellDrawInfo(TColumn* column, TCellDrawInfo& info) {
  Ptr<ILayer> h = Handbook();
  TStaticSet* data = column->Grid() ? column->Grid()->DataSet() : nullptr;
  if (!h || !data) return;
  TField* status = data->FindField(statusField_);
  TField* count = data->FindField(countField_);
  const int s = status ? intOfRs(status->Value()) : 0;
  const int n = count ? intOfRs(count->Value()) : 0;
  // With header state 0, records with a status or changed details keep their colours, and only
  // untouched ones go on to the read-only shading.
  if (headerState_ == 0 && !(s == 0 && n == 0)) return;
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(h->GetCustomizer());
  const TRecordBuffer probe = data->SetReadBuffer(NoBuffer);
  data->SetReadBuffer(probe);
  const bool current = probe == NoBuffer || probe == data->CurrentBuffer();
  const bool editable = (!services || services->CanModifyField(column->FieldName, data, current)) &&
                        !column->ReadOnly && !(column->Grid() && column->Grid()->ReadOnly());
  if (editable) return;
  if (s != 0) {
    // Default and system colours carry no plain channel values, so darkening starts from white in
    // their place; a status colour is darkened and so stays recognizable.
    const int base = (info.Color == clDefault || (info.Color & 0xFF000000)) ? clWhite : info.Color;
    info.Color = ChangeColor(base, false, kNciDarkenAmount);
  } else {
    info.Color = clBtnFace;
  }
}

void TUpdateStyleForRecordStatusController::CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info) {
  if (!column) return;
  const int remembered = info.Color;
  // A change mark takes precedence: the read-only shading is tried only if the cell colour is
  // still the one remembered.
  NCICellDrawInfo(column, info, remembered);
  if (info.Color == remembered) StdLayerCellDrawInfo(column, info);
}

void TUpdateStyleForRecordStatusController::CheckCellHintInfo(TColumn* column, std::string& hint) {
  if (!column) return;
  // Runs first, so the old value is appended to its text after an empty line.
  if (earlierHint_) earlierHint_(column, hint);
  Ptr<ILayer> changes = Changes();
  TStaticSet* data = column->Grid() ? column->Grid()->DataSet() : nullptr;
  if (!changes || !data || !FindChange(*data)) return;
  if (intOfRs(changesData_->FieldByName(kNciStatusField)->Value()) != ncsModified) return;
  Ptr<ILayer> rowsLayer = changes->GetDetail(kNciFieldRowsDetail);
  TStaticSet* rows = rowsLayer ? rowsLayer->GetData() : nullptr;
  if (!rows || !rows->Active()) return;
  if (rows->IndexFieldNames() != kNciFieldNameField) rows->SetIndexFieldNames(kNciFieldNameField);
  if (!rows->FindKey(std::vector<Variant>{Variant(column->FieldName)})) return;
  const std::string text =
      std::string(kNciOldValueHint) + WrapText(textOfRs(rows->FieldByName(kNciOldValueField)->Value()), kNciHintWrapWidth);
  if (hint.empty()) hint = text;
  else hint += "\r\n\r\n" + text;
}

// ---- Views of a detail level ---------------------------------------------------------------

void TSelectLayerView::Perform(IParamValues* params) {
  CheckRequiredParams(administrator_ ? "TAdministrationSelectLayerView" : "TSelectLayerView", params, {"Модель"});
  Ptr<ILayer> model = layerOfRs(params->Get_Value("Модель"));
  if (!model) {
    // Both results are set to Null, so values from an earlier call cannot be taken for an answer.
    params->Set_Value("ИмяПредставления", Variant::Null());
    params->Set_Value("ИмяСвязи", Variant::Null());
    return;
  }
  // Detail fields decide the view, while administrator_ changes only the link name; both results
  // are set as a pair.
  if (!hasDetailFields(model.get())) {
    params->Set_Value("ИмяПредставления", Variant(std::string("Платформа.Представления.РедакторТаблицы")));
    params->Set_Value("ИмяСвязи", Variant(std::string(administrator_
                                                         ? "НСИ.Заявки.Администратор.Представления.РедакторТаблицы.СвязьСоСлоем"
                                                         : "НСИ.Заявки.Представления.РедакторТаблицы.СвязьСоСлоем")));
  } else {
    params->Set_Value("ИмяПредставления",
                      Variant(std::string("Платформа.Интерфейсы.РедакторДокументов.ПредставлениеУровня")));
    params->Set_Value("ИмяСвязи", Variant(std::string(administrator_
                                                         ? "НСИ.Заявки.Администратор.РедакторДокументов.СвязьУровняСоСлоем"
                                                         : "НСИ.Заявки.РедакторДокументов.СвязьУровняСоСлоем")));
  }
}

// These are the creators named in the registration table. Each call makes a new object, so whether
// it is shared depends on the row's kind.
Ptr<IObject> NewUpdateRecordStatusController() { return Make<TUpdateRecordStatusController>(); }
Ptr<IObject> NewUpdateStyleForRecordStatusController() { return Make<TUpdateStyleForRecordStatusController>(); }
Ptr<IObject> NewUpdateFilterRecords() { return Make<TUpdateFilterRecords>(); }
Ptr<IObject> NewSelectLayerView() { return Make<TSelectLayerView>(false); }
Ptr<IObject> NewAdministrationSelectLayerView() { return Make<TAdministrationSelectLayerView>(); }

}  // namespace vt
