// The administrator's comparison of requests: the handbook turned into the
// comparison layer (its columns and the requests' changes laid in, each
// detail the same when it opens) and the grid over it (the accept mark,
// the resolution, colours, hints and the folding of competing versions).

#include <algorithm>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/referencedata/LoadRequest.h"
#include "lib/referencedata/NciRequestData.h"
#include "lib/referencedata/NormativeReferenceInfo.h"
#include "lib/referencedata/RecordStatus.h"
#include "lib/referencedata/RequestAdministrator.h"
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

// A null variant reads as an empty string, so in the key comparisons below a null account or
// request number equals an empty one.
std::string textOfAv(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// A null value and a value that does not convert both give 0, so a caller that must tell null from
// a real 0 has to test IsClear first, as NodeGetNodeState does.
int intOfAv(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    return static_cast<int>(v.AsInt64());
  } catch (const std::exception&) {
    return 0;
  }
}
// Reads a field of the given row without moving the dataset's cursor. An unknown field name or
// NoBuffer gives Null instead of an exception, so the loops below can probe fields that a dataset
// may not have.
Variant bufAv(TStaticSet& d, const char* name, TRecordBuffer b) {
  TField* f = d.FindField(name);
  return f && b != NoBuffer ? f->GetBufValue(b) : Variant::Null();
}
// Writes straight into the row's buffer, so the row need not be current. An unknown field, a field
// without a sector or NoBuffer makes the call do nothing, and the caller is not told.
void setBufAv(TStaticSet& d, const char* name, TRecordBuffer b, const Variant& v) {
  TField* f = d.FindField(name);
  if (f && f->Sector() && b != NoBuffer) f->Sector()->SetBufVariant(b, v);
}

Ptr<ILayer> layerOfAv(const Variant& v) {
  try {
    return v.AsItf<ILayer>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ptr<ILayer> captionOfAv(ILayer* layer) {
  if (!layer) return nullptr;
  try {
    return layer->GetCaption();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The change layer a context's "ИсторияИзменений" names: the change layer
// itself, or the detail "Изменения" of a request layer.
Ptr<ILayer> changesOfHistoryAv(const Ptr<ILayer>& history) {
  // Null comes back for a missing history and also when asking for the detail throws. The two
  // Perform methods treat it differently: the builder raises an exception, the view leaves the
  // grid as it was.
  if (!history) return nullptr;
  if (history->GetAlias() == kNciChangesLayer) return history;
  try {
    return history->GetDetail(kNciChangesDetail);
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ptr<ILayer> historyOfAv(ILayer* layer) {
  Ptr<IVariables> context = layer ? layer->GetContextParams() : nullptr;
  return context && context->Has(kNciHistoryVar) ? layerOfAv(context->Value(kNciHistoryVar)) : nullptr;
}

// The owner key of a layer's rows: its caption's natural key, after the
// caption's own caption key.
std::string ownerKeyOfAv(ILayer* owner) {
  // The key is read from the owner's current record, so the owner must stand on the row whose
  // detail is meant. With caption key "10" and natural key "7" the result is "10;7"; with an empty
  // caption key it is "7". A closed or empty owner gives an empty key, the same as a layer with no
  // owner.
  TStaticSet* d = owner ? owner->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty()) return std::string();
  TField* key = d->FindField(kNciRecordKeyField);
  TField* prefix = d->FindField(kNciRecordCaptionKeyField);
  const std::string k = key ? textOfAv(key->Value()) : std::string();
  const std::string p = prefix ? textOfAv(prefix->Value()) : std::string();
  return p.empty() ? k : p + ";" + k;
}

// Widths are in the characters this grid counts (the original's pixel
// widths 80, 20 and 150 read as 12, 2 and 30).
struct TComparisonColumnAv {
  const char* Name;
  const char* Label;
  int Type;
  int Role;
  int Width;
  // A Size of 0, an empty Mask and an empty Default mean that the setting is not written to the
  // description. Width has no such rule: a 0 there is passed on as it stands.
  int Size;
  const char* Mask;
  bool Hidden;
  bool Editable;
  const char* Default;
  int Position;
};
const TComparisonColumnAv kComparisonColumnsAv[] = {
    {kNciChoiceField, "", 7, 1, 2, 0, "", false, true, "0", 1},
    {kNciAdminAccountField, "Лицевой счет заявки", 6, 2, 12, 0, "000.00.000.0", false, false, "", 2},
    {kNciChangeKindField, "Вид конкурирующих изменений", 1, 1, 0, 0, "", true, false, "", 3},
    {kNciRequestNumberField, "Номер заявки", 1, 1, 0, 0, "", false, false, "", 4},
    {kNciAutoGroupField, "Уровень", 1, 1, 0, 0, "", true, false, "", 5},
    {kNciAutoGroupNoteField, "Уровень", 7, 1, 0, 0, "", true, false, "", 6},
    {kNciAutoGroupCounterField, "Уровень", 1, 1, 0, 0, "", true, true, "", 7},
    // Last, at the top title level: a deeper level would put them under the
    // title of the handbook's last column.
    {kNciRequestNoteField, "Примечание автора заявки", 3, 1, 30, 1024, "", false, true, "", 980000000},
    {kNciRequestAdminNoteField, "Резолюция", 3, 1, 30, 1024, "", false, true, "", 990000000},
};

// Every field of the description read-only and not required, then the
// comparison's columns.
void CustomizeLayerDescriptionAv(ILayer* layer) {
  Ptr<ILayerDescription> d = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (!fields) return;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // Fields already read-only and not required are passed over, which spares them a needless edit
    // and post.
    if (fields->GetReadOnly() && !fields->GetRequired()) continue;
    fields->Edit();
    try {
      fields->SetReadOnly(true);
      fields->SetRequired(false);
      fields->Post();
    } catch (...) {
      // The edit is cancelled before the exception goes on, so the description is not left in the
      // middle of an edit.
      fields->Cancel();
      throw;
    }
  }
  for (const TComparisonColumnAv& c : kComparisonColumnsAv) {
    // The same description may come through here more than once, as each opening of a detail runs
    // the builder again. A column already described is skipped, so no name is appended twice.
    if (fields->Find(c.Name)) continue;
    fields->Append();
    try {
      fields->SetFieldName(c.Name);
      fields->SetDisplayLabel(c.Label);
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test. Names beginning with "_AutoGroupData" keep their own name as the database name and
      // the others get "-"; SetSaveIntoDB(false) below applies to both kinds.
      const bool stored = std::string(c.Name).rfind("_AutoGroupData", 0) == 0;
      fields->SetDBName(stored ? c.Name : "-");
      fields->SetFieldType(c.Type);
      fields->SetFieldRole(c.Role);
      fields->SetWidth(c.Width);
      if (c.Size) fields->SetFieldSize(c.Size);
      if (*c.Mask) fields->SetMask(c.Mask);
      if (*c.Default) fields->SetDefaultValue(c.Default);
      fields->SetHidden(c.Hidden);
      fields->SetReadOnly(!c.Editable);
      fields->SetReadOnlyManual(!c.Editable);
      fields->SetFieldPosition(c.Position);
      fields->SetSaveIntoDB(false);
      fields->Post();
    } catch (...) {
      fields->Cancel();
      throw;
    }
  }
}

// The dataset's own fields follow the description: read-only but for the
// mark, the resolution and the group counter.
void markDataSetFieldsAv(TStaticSet& d) {
  // Covers the fields that exist at the moment of the call, so it has to run after the comparison
  // columns have been added to the dataset.
  for (int i = 0; i < d.FieldCount(); ++i) {
    TField* f = d.Fields(i);
    const std::string& n = f->FieldName();
    const bool editable = SameText(n, kNciChoiceField) || SameText(n, kNciRequestAdminNoteField) ||
                          SameText(n, kNciAutoGroupCounterField);
    f->SetReadOnly(!editable);
    f->SetRequired(false);
  }
}

// Every comparison row's mark from the decision of its change record.
void markByDecisionsAv(TStaticSet& d, TStaticSet& c, const std::string& alias, const std::string& ownerKey) {
  // The filter is lifted so that rows hidden by folding get their mark too, and the earlier filter
  // state is put back at the end.
  const bool filtered = d.Filtered();
  d.SetFiltered(false);
  for (int r = 0; r < d.VisibleCount(); ++r) {
    const TRecordBuffer b = d.VisibleBuffer(r);
    const std::string key = textOfAv(bufAv(d, kNciRecordKeyField, b));
    const std::string account = textOfAv(bufAv(d, kNciAdminAccountField, b));
    const std::string number = textOfAv(bufAv(d, kNciRequestNumberField, b));
    for (int x = 0; x < c.VisibleCount(); ++x) {
      const TRecordBuffer cb = c.VisibleBuffer(x);
      // A change belongs to a row when alias, owner key, natural key, account and request number
      // all agree. The first such change decides the mark, and a row with none keeps the mark it
      // had. FindChange uses the same five values, so the two tests must stay in step.
      if (textOfAv(bufAv(c, kNciAliasField, cb)) != alias || textOfAv(bufAv(c, kNciCaptionKeyField, cb)) != ownerKey ||
          textOfAv(bufAv(c, kNciNaturalKeyField, cb)) != key || textOfAv(bufAv(c, kNciFacialAccField, cb)) != account ||
          textOfAv(bufAv(c, kNciRequestNumberField, cb)) != number)
        continue;
      setBufAv(d, kNciChoiceField, b, Variant(intOfAv(bufAv(c, kNciDecisionField, cb)) == kNciDecisionAccepted));
      break;
    }
  }
  d.SetFiltered(filtered);
}

}  // namespace

// ---- TBuidLayerWithModifedLayers -----------------------------------------------------------------

void TBuidLayerWithModifedLayers::Perform(IParamValues* params) {
  // Works in one of three ways. Given only selected headers, it builds the comparison and returns
  // it in "Модель". Given "Модель", it prepares that top layer with an empty owner key. Otherwise
  // it prepares a detail under its owner, which is how the controller connected at the end calls
  // it. When both a model and a detail are given, the model wins.
  if (!params) return;
  Ptr<ILayer> layer, owner, changes;
  // A screen gives the headers the administrator selected: the comparison
  // is made over the handbook they change.
  if (!params->CheckValue("Модель") && !params->CheckValue("Детализация") && params->CheckValue("СписокДокументов")) {
    const Variant selection = params->Get_Value("СписокДокументов");
    // A screen given no headers names the value it lacks.
    if (selection.IsClear())
      throw EIllegalArgumentException(this, "Perform", "не заданы заявки для сравнения: нет заголовков заявок \"Слой\"");
    params->Set_Value("Модель", Variant(Ptr<IInterface>(NciBuildComparison(selection))));
    return;
  }
  if (params->CheckValue("Модель")) {
    layer = layerOfAv(params->Get_Value("Модель"));
    changes = changesOfHistoryAv(historyOfAv(layer.get()));
  } else {
    CheckRequiredParams("Формирование дерева изменений", params, {"Детализация", "Заголовок"});
    layer = layerOfAv(params->Get_Value("Детализация"));
    owner = layerOfAv(params->Get_Value("Заголовок"));
    // A detail takes the changes from its owner's context, where the owner's own run of this
    // method put them. That is why the context value is set again for each layer near the end.
    changes = changesOfHistoryAv(historyOfAv(owner.get()));
  }
  if (!layer) throw EIllegalArgumentException(this, "Perform", "не задан слой");
  if (!changes) throw EBaseException(this, "Perform", "Слой заявок не может быть nil");
  TStaticSet* d = layer->GetData();
  if (!d) throw EIllegalArgumentException(this, "Perform", "у слоя нет данных");
  // A closed dataset is opened empty first, because the steps that follow add fields to an open
  // dataset and walk its rows.
  if (!d->Active()) layer->OpenEmpty();

  CustomizeLayerDescriptionAv(layer.get());
  // The in-memory columns join the open dataset, its rows kept unmodified.
  NciAddHandbookColumns(layer.get(), true);
  NciAddDataSetField(*d, kNciAutoGroupNoteField, TFieldType::ftBoolean);
  NciAddDataSetField(*d, kNciRecordContextField, TFieldType::ftString, kNciContextFieldSize);
  markDataSetFieldsAv(*d);
  const std::string ownerKey = owner ? ownerKeyOfAv(owner.get()) : std::string();
  if (owner) {
    // Each row carries the key of its owner, and ownerKeyOfAv puts that value in front when the
    // row opens a detail of its own. An owner with key "10" stamps "10" here, so a row with key
    // "7" gives its own detail the key "10;7".
    TField* f = d->FieldByName(kNciRecordCaptionKeyField);
    for (int r = 0; r < d->VisibleCount(); ++r) f->Sector()->SetBufVariant(d->VisibleBuffer(r), Variant(ownerKey));
  }
  LoadRequest(layer.get(), changes.get(), ownerKey);

  // A row's mark is its change's decision (an undecided change unmarked).
  markByDecisionsAv(*d, *changes->GetData(), layer->GetAlias(), ownerKey);
  // A result row with competing rows under it starts folded.
  TStaticSet& hd = *d;
  const bool filtered = hd.Filtered();
  hd.SetFiltered(false);
  for (int r = 0; r < hd.VisibleCount(); ++r) {
    const TRecordBuffer b = hd.VisibleBuffer(r);
    // A result row has kind 1 and no request number; a competing row has kind 2 and the same
    // natural key. For kinds 1, 2, 2 under one key the first row gets counter 1, which
    // NodeGetNodeState reports as folded. A result row with no competitor is not given a counter
    // here, so a null one stays null and shows no node.
    if (intOfAv(bufAv(hd, kNciChangeKindField, b)) != 1 || !textOfAv(bufAv(hd, kNciRequestNumberField, b)).empty())
      continue;
    const std::string key = textOfAv(bufAv(hd, kNciRecordKeyField, b));
    for (int x = 0; x < hd.VisibleCount(); ++x)
      if (x != r && textOfAv(bufAv(hd, kNciRecordKeyField, hd.VisibleBuffer(x))) == key &&
          intOfAv(bufAv(hd, kNciChangeKindField, hd.VisibleBuffer(x))) == 2) {
        setBufAv(hd, kNciAutoGroupCounterField, b, Variant(1));
        break;
      }
  }
  hd.SetFiltered(filtered);

  // Details opened from this layer look for the changes in its context, and the controller
  // connected on the next line runs this same preparation for them. Without either, the comparison
  // would stop at this level.
  layer->GetContextParams()->SetValue(kNciHistoryVar, Variant(Ptr<IInterface>(changes)));
  layer->ConnectController("ОткрытиеДанныхДетализации", Make<TBuidLayerWithModifedLayers>());
  // The level filter goes on last, since the steps above walk the dataset by its visible rows.
  // Rows whose level is not '1' stay hidden until their node is opened.
  hd.SetFilter(std::string(kNciAutoGroupField) + "='1'");
  hd.SetFiltered(true);
}

// ---- TConnectLayerToView ---------------------------------------------------------------------

Ptr<ILayer> TConnectLayerToView::Layer() const {
  // The layer is asked for anew at each use and is null once it has gone or after DoFinalize, so
  // every handler has to test the result before touching data.
  return layerStub_ && !layerStub_->LayerGone() ? layerStub_->GetLayer() : nullptr;
}
Ptr<ILayer> TConnectLayerToView::Changes() const {
  return changesStub_ && !changesStub_->LayerGone() ? changesStub_->GetLayer() : nullptr;
}

void TConnectLayerToView::Unhook() {
  if (!hooked_) return;
  // The flag is cleared first, so a second call, from the destructor after DoFinalize, does
  // nothing. The field handlers hold a bare pointer to this object and must be gone before it is.
  // If the layer itself has gone, there are no fields left to clear.
  hooked_ = false;
  if (Ptr<ILayer> layer = Layer())
    if (TStaticSet* d = layer->GetData())
      for (const char* n : {kNciChoiceField, kNciRequestAdminNoteField})
        if (TField* f = d->FindField(n)) f->OnChange = nullptr;
}

TConnectLayerToView::~TConnectLayerToView() {
  // An exception that left a destructor would end the program, so a failure while unhooking is
  // swallowed here.
  try {
    Unhook();
  } catch (...) {
  }
}

void TConnectLayerToView::DoFinalize() {
  // Unhooking comes before the stubs are dropped, because it reaches the fields through
  // layerStub_.
  Unhook();
  layerStub_ = nullptr;
  changesStub_ = nullptr;
  earlierHint_ = nullptr;
  TBaseObject::DoFinalize();
}

void TConnectLayerToView::Perform(IParamValues* params) {
  CheckRequiredParams("Настройка интерфейса администратора", params, {"Слой"});
  Ptr<ILayer> layer = layerOfAv(params->Get_Value("Слой"));
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  // With no rows to show, nothing is hooked and the grid is left untouched.
  if (!d || !d->Active() || d->IsEmpty()) return;
  Ptr<ILayer> top = layer;
  // Climbs the captions to the topmost layer and reads the history from that layer's context, so a
  // detail at any depth finds the same changes.
  for (Ptr<ILayer> p = captionOfAv(top.get()); p; p = captionOfAv(p.get())) top = p;
  Ptr<ILayer> changes = changesOfHistoryAv(historyOfAv(top.get()));
  if (!changes) return;
  changesStub_ = changes->GetLayerStub();
  layerStub_ = layer->GetLayerStub();
  alias_ = layer->GetAlias();
  ownerKey_ = ownerKeyOfAv(captionOfAv(layer.get()).get());
  // A handbook directly under the request headers counts as top level. The builder loads such a
  // model with an empty owner key, so a key taken from the header would make FindChange miss its
  // changes. The key is set here once and is not refreshed when the caption moves to another
  // record.
  if (captionOfAv(layer.get()) && captionOfAv(layer.get())->GetAlias() == kNciHeaderLayer) ownerKey_.clear();
  layer->SetEditMode(static_cast<TLayerEditMode>(2));

  TCoolGrid* grid = nullptr;
  if (params->CheckValue("Грид")) {
    try {
      grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
    } catch (const std::exception&) {
      grid = nullptr;
    }
  }
  // The controller lives as long as the grid's handlers that hold it.
  Ptr<TConnectLayerToView> self(this);
  for (const char* n : {kNciChoiceField, kNciRequestAdminNoteField})
    if (TField* f = d->FindField(n)) {
      TConnectLayerToView* raw = this;
      // The field does not hold the controller: the destruction unhooks it.
      f->OnChange = [raw](TField& field) { raw->FieldChange(field); };
    }
  hooked_ = true;
  if (grid) {
    grid->SetReadOnly(false);
    for (TColumn* column : grid->ActiveColumns()) {
      if (!column->Visible()) continue;
      column->Title.Options = 0;
      if (SameText(column->FieldName, kNciChoiceField)) {
        column->Options = (column->Options | coEditable | coCheckBox) & ~coHidden;
        column->ReadOnly = false;
        column->Width = 20;
      } else if (SameText(column->FieldName, kNciRequestAdminNoteField)) {
        column->Options |= coEditable;
        column->ReadOnly = false;
      } else {
        column->Options &= ~coEditable;
        column->ReadOnly = true;
        column->OnGetDrawInfo = [self](TColumn* c, TCellDrawInfo& info) { self->CheckCellDrawInfo(c, info); };
        // One earlier hint handler is kept, the first that is not empty. CheckCellHintInfo calls
        // it for every column hooked here before adding its own text.
        if (!earlierHint_) earlierHint_ = column->OnGetHint;
        column->OnGetHint = [self](TColumn* c, std::string& hint) { self->CheckCellHintInfo(c, hint); };
      }
    }
    TNodeColumn* node = grid->AddNodeColumn(kNciAutoGroupNoteField, "", 35);
    node->Title.Options = 0;
    node->ReadOnly = true;
    // The group's footer (a count of its records).
    node->Summary.Kind = skCount;
    node->OnGetImageIndex = [self](TColumn*) { return self->GetImageIndex(); };
    node->OnGetNodeImage = [self](TNodeColumn*, int& image) { image = self->NodeGetNodeImage(); };
    // State 0 means no children, 1 folded and 2 open. State 1 thus gives hasChildren true and
    // expanded false. Edit takes the same 1 and 2 when the user turns the node.
    node->OnGetNodeState = [self](TNodeColumn*, bool& hasChildren, bool& expanded) {
      const int state = self->NodeGetNodeState();
      hasChildren = state != 0;
      expanded = state == 2;
    };
    node->OnNodeStateChange = [self](TNodeColumn*, bool expanded) { self->Edit(expanded ? 2 : 1); };
    node->OnGetDrawInfo = [self](TColumn* c, TCellDrawInfo& info) { self->CheckCellDrawInfo(c, info); };
    grid->OnDrawRecord = [self](TCoolGrid* g, TRecordDrawInfo& info) { self->DrawCellInfo(g, info); };
  }
  UpdateDataFromHistory();
  d->SetFilter(std::string(kNciAutoGroupField) + "='1'");
  d->SetFiltered(true);
}

// Finds the change behind a comparison row by the five identifying values, two of them fixed in
// Perform and three read from the row. The result is a buffer of the change dataset, not of the
// one passed in, and must be read through the former. The scan is linear, and the drawing and hint
// handlers repeat it for each cell.
TRecordBuffer TConnectLayerToView::FindChange(TStaticSet& data, TRecordBuffer row) {
  Ptr<ILayer> changes = Changes();
  TStaticSet* c = changes ? changes->GetData() : nullptr;
  if (!c || !c->Active() || row == NoBuffer) return NoBuffer;
  const std::string key = textOfAv(bufAv(data, kNciRecordKeyField, row));
  const std::string account = textOfAv(bufAv(data, kNciAdminAccountField, row));
  const std::string number = textOfAv(bufAv(data, kNciRequestNumberField, row));
  for (int r = 0; r < c->VisibleCount(); ++r) {
    const TRecordBuffer b = c->VisibleBuffer(r);
    if (textOfAv(bufAv(*c, kNciAliasField, b)) == alias_ && textOfAv(bufAv(*c, kNciCaptionKeyField, b)) == ownerKey_ &&
        textOfAv(bufAv(*c, kNciNaturalKeyField, b)) == key && textOfAv(bufAv(*c, kNciFacialAccField, b)) == account &&
        textOfAv(bufAv(*c, kNciRequestNumberField, b)) == number)
      return b;
  }
  return NoBuffer;
}

namespace {

TRecordBuffer drawnAv(TStaticSet& data) {
  // SetReadBuffer returns the buffer that was set before, so the two calls together read it and
  // put it back. While a row is being painted this gives that row; otherwise the current record is
  // used.
  const TRecordBuffer probe = data.SetReadBuffer(NoBuffer);
  data.SetReadBuffer(probe);
  return probe != NoBuffer ? probe : data.CurrentBuffer();
}

// The field row of a change record for a field (NoBuffer when none).
TRecordBuffer fieldRowOfAv(ILayer* changes, TRecordBuffer change, const std::string& field) {
  Ptr<ILayer> rows = NciAdminFieldRows(changes);
  TStaticSet* f = rows ? rows->GetData() : nullptr;
  TStaticSet* c = changes ? changes->GetData() : nullptr;
  if (!f || !c || !f->Active()) return NoBuffer;
  for (int r = 0; r < f->VisibleCount(); ++r) {
    const TRecordBuffer b = f->VisibleBuffer(r);
    // The field name is compared without regard to case, the five identifying values exactly. If a
    // change has two rows for one field, the first is returned.
    bool same = SameText(textOfAv(bufAv(*f, kNciFieldNameField, b)), field);
    for (const char* k : {kNciAliasField, kNciCaptionKeyField, kNciNaturalKeyField, kNciFacialAccField,
                          kNciRequestNumberField})
      same = same && textOfAv(bufAv(*f, k, b)) == textOfAv(bufAv(*c, k, change));
    if (same) return b;
  }
  return NoBuffer;
}

}  // namespace

void TConnectLayerToView::CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info) {
  Ptr<ILayer> changes = Changes();
  TStaticSet* data = column && column->Grid() ? column->Grid()->DataSet() : nullptr;
  if (!changes || !data) return;
  const TRecordBuffer b = drawnAv(*data);
  if (b == NoBuffer) return;
  if (column->FieldName == kNciAutoGroupNoteField) {
    info.Color = intOfAv(bufAv(*data, kNciChangeKindField, b)) == 1 ? kNciAdminTreeResult : kNciAdminTreeOther;
    return;
  }
  TField* field = data->FindField(column->FieldName);
  if (!field) return;
  // A cell edited in the dataset itself is coloured before the change record is looked at, so the
  // colour stays even when the row has no change.
  if (data->UpdateStatusOf(b) == usModified && textOfAv(data->GetCacheValue(field, b)) != textOfAv(field->GetBufValue(b)))
    info.Color = kNciAdminCellChanged;
  const TRecordBuffer change = FindChange(*data, b);
  if (change == NoBuffer) return;
  TStaticSet& c = *changes->GetData();
  const int status = intOfAv(bufAv(c, kNciStatusField, change));
  if (status != ncsModified && status != nusNotFound) return;
  const TRecordBuffer row = fieldRowOfAv(changes.get(), change, column->FieldName);
  if (row == NoBuffer) return;
  Ptr<ILayer> rows = NciAdminFieldRows(changes.get());
  // The stored old value is compared with the field's display text, so the way the field formats
  // its value takes part in the comparison.
  if (textOfAv(bufAv(*rows->GetData(), kNciOldValueField, row)) != field->DisplayText()) info.Color = kNciAdminCellChanged;
}

void TConnectLayerToView::CheckCellHintInfo(TColumn* column, std::string& hint) {
  if (!column) return;
  // The earlier handler runs before the checks below, so its hint survives when the changes are
  // gone or the cell has no old value.
  if (earlierHint_) earlierHint_(column, hint);
  Ptr<ILayer> changes = Changes();
  TStaticSet* data = column->Grid() ? column->Grid()->DataSet() : nullptr;
  if (!changes || !data) return;
  const TRecordBuffer change = FindChange(*data, drawnAv(*data));
  if (change == NoBuffer || intOfAv(bufAv(*changes->GetData(), kNciStatusField, change)) != ncsModified) return;
  const TRecordBuffer row = fieldRowOfAv(changes.get(), change, column->FieldName);
  if (row == NoBuffer) return;
  Ptr<ILayer> rows = NciAdminFieldRows(changes.get());
  const std::string text = std::string(kNciOldValueHint) +
                           WrapText(textOfAv(bufAv(*rows->GetData(), kNciOldValueField, row)), kNciHintWrapWidth);
  // An existing hint is kept, and the old value follows it after a blank line.
  if (hint.empty()) hint = text;
  else hint += "\r\n\r\n" + text;
}

void TConnectLayerToView::DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info) {
  TStaticSet* data = grid ? grid->DataSet() : nullptr;
  if (!data || !data->FindField(kNciUpdateStatusField)) return;
  const TRecordBuffer b = drawnAv(*data);
  if (b == NoBuffer) return;
  // A pending edit in the dataset takes precedence over the status copied from the change record.
  switch (data->UpdateStatusOf(b)) {
    case usModified: info.Color = kNciAdminModified; return;
    case usInserted: info.Color = kNciAdminAdded; return;
    case usDeleted: info.Color = kNciAdminDeleted; return;
    default: break;
  }
  // The status was laid in by UpdateDataFromHistory, and a null one reads as 0. With status 0 a
  // row is coloured as modified when its detail count is above zero: a count of 3 colours it, a
  // count of 0 leaves the colour alone. This shows that the change lies below the row.
  switch (intOfAv(bufAv(*data, kNciUpdateStatusField, b))) {
    case 0:
      if (intOfAv(bufAv(*data, kNciDetailCountField, b)) > 0) info.Color = kNciAdminModified;
      break;
    case 1: info.Color = kNciAdminDeleted; break;
    case 2: info.Color = kNciAdminModified; break;
    case 3: info.Color = kNciAdminAdded; break;
    case 6: info.Color = kNciAdminNotFound; break;
    default: break;
  }
}

void TConnectLayerToView::FieldChange(TField& field) {
  // Posting and accepting can change the hooked fields again. The flag turns such nested calls
  // away, and it is cleared on an exception too, or later edits would be ignored.
  if (busy_) return;
  Ptr<ILayer> changes = Changes();
  Ptr<ILayer> layer = Layer();
  if (!changes || !layer) return;
  TStaticSet& d = *layer->GetData();
  busy_ = true;
  try {
    if (SameText(field.FieldName(), kNciRequestAdminNoteField)) {
      const TRecordBuffer change = FindChange(d, d.ActiveBuffer());
      if (change != NoBuffer) setBufAv(*changes->GetData(), kNciAdminNoteField, change, field.Value());
    } else if (SameText(field.FieldName(), kNciChoiceField)) {
      // The mark is decided on the record as it stands.
      const int value = field.IsNull() || !field.Value().AsBool() ? 0 : 1;
      if (d.State() != TDataSetState::dsBrowse) d.Post();
      SetAcceptFlagValue(layer.get(), changes.get(), ownerKey_, value);
    }
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

int TConnectLayerToView::NodeGetNodeState() {
  Ptr<ILayer> layer = Layer();
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d) return 0;
  const TRecordBuffer b = drawnAv(*d);
  const Variant v = bufAv(*d, kNciAutoGroupCounterField, b);
  // The null test must come first: intOfAv would turn null into 0, and 0 means an open node. So
  // null gives state 0, counter 0 gives state 2, counter 1 gives state 1, and any other counter
  // shows no node.
  if (v.IsClear()) return 0;
  const int counter = intOfAv(v);
  return counter == 0 ? 2 : counter == 1 ? 1 : 0;
}

// Opens the current row's group for kind 2 and folds it for kind 1; other kinds are ignored. The
// counter holds the node's own state, while the level of the rows under it decides whether the
// filter lets them through.
void TConnectLayerToView::Edit(int kind) {
  Ptr<ILayer> layer = Layer();
  TStaticSet* d = layer ? layer->GetData() : nullptr;
  if (!d || !d->Active() || d->IsEmpty() || (kind != 1 && kind != 2)) return;
  const TRecordBuffer row = d->CurrentBuffer();
  const std::string key = textOfAv(bufAv(*d, kNciRecordKeyField, row));
  const bool filtered = d->Filtered();
  // Folded rows are hidden by the level filter, so it has to be off for the loop to reach them.
  d->SetFiltered(false);
  setBufAv(*d, kNciAutoGroupCounterField, row, Variant(kind == 2 ? 0 : 1));
  bool after = false;
  for (int r = 0; r < d->VisibleCount(); ++r) {
    const TRecordBuffer b = d->VisibleBuffer(r);
    if (b == row) {
      after = true;
      continue;
    }
    if (!after) continue;
    // Relies on competing rows standing directly after their result row. For keys A, A, A, B with
    // the first row current, the second and third rows change level and B ends the loop. A row
    // with key A placed after B would not be reached.
    if (textOfAv(bufAv(*d, kNciRecordKeyField, b)) != key) break;
    setBufAv(*d, kNciAutoGroupField, b, Variant(std::string(kind == 2 ? "1" : "0")));
  }
  d->SetFiltered(filtered);
  d->RefreshView();
  // Refiltering can move the cursor, so it is put back on the row whose node was turned.
  d->SetCurrentBuffer(row);
}

void TConnectLayerToView::UpdateDataFromHistory() {
  Ptr<ILayer> changes = Changes();
  Ptr<ILayer> layer = Layer();
  if (!changes || !layer) return;
  TStaticSet& d = *layer->GetData();
  TStaticSet& c = *changes->GetData();
  const bool filtered = d.Filtered();
  d.SetFiltered(false);
  // Each comparison row takes the decision, status and detail count of its
  // change record.
  for (int r = 0; r < d.VisibleCount(); ++r) {
    const TRecordBuffer b = d.VisibleBuffer(r);
    const TRecordBuffer change = FindChange(d, b);
    if (change == NoBuffer) continue;
    setBufAv(d, kNciChoiceField, b, Variant(intOfAv(bufAv(c, kNciDecisionField, change)) == kNciDecisionAccepted));
    setBufAv(d, kNciUpdateStatusField, b, bufAv(c, kNciStatusField, change));
    setBufAv(d, kNciDetailCountField, b, bufAv(c, kNciDetailCountField, change));
  }
  // The handbook's own rows show the stored values, and a modification
  // its new ones.
  Ptr<IVariables> context = layer->GetContextParams();
  Ptr<ILayer> copy = context && context->Has(kNciSourceCopyVar) ? layerOfAv(context->Value(kNciSourceCopyVar)) : nullptr;
  TStaticSet* source = copy ? copy->GetData() : nullptr;
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (source && source->Active() && fields) {
    for (int r = 0; r < d.VisibleCount(); ++r) {
      const TRecordBuffer b = d.VisibleBuffer(r);
      // Rows with an account or a request number belong to a request and keep their values. The
      // rest are the handbook's own.
      if (!textOfAv(bufAv(d, kNciAdminAccountField, b)).empty() || !textOfAv(bufAv(d, kNciRequestNumberField, b)).empty())
        continue;
      const Variant id = bufAv(d, "ID", b);
      // Locate moves the source copy to the record with this ID, and the values copied below are
      // read from that current record. A row without an ID, or one not in the copy, is skipped.
      if (id.IsClear() || !source->Locate("ID", id)) continue;
      const TRecordBuffer change = FindChange(d, b);
      if (change == NoBuffer) continue;
      for (fields->First(); !fields->GetEOF(); fields->Next()) {
        const int role = fields->GetFieldRole();
        if (role != 1 && role != 2 && role != 4) continue;
        TField* from = source->FindField(fields->GetFieldName());
        TField* to = d.FindField(fields->GetFieldName());
        if (from && to && to->Sector()) to->Sector()->SetBufVariant(b, from->Value());
      }
      // The stored values go in first and the new ones over them; in the reverse order the copy
      // would wipe out the modification.
      if (intOfAv(bufAv(c, kNciStatusField, change)) != ncsModified) continue;
      Ptr<ILayer> rows = NciAdminFieldRows(changes.get());
      TStaticSet* f = rows ? rows->GetData() : nullptr;
      for (int x = 0; f && x < f->VisibleCount(); ++x) {
        const TRecordBuffer fr = f->VisibleBuffer(x);
        // The field rows of all changes lie in one dataset. Looking the row up again and comparing
        // buffers keeps only those of this change, and only the first row for a repeated field
        // name.
        if (fieldRowOfAv(changes.get(), change, textOfAv(bufAv(*f, kNciFieldNameField, fr))) != fr) continue;
        TField* to = d.FindField(textOfAv(bufAv(*f, kNciFieldNameField, fr)));
        if (!to || !to->Sector()) continue;
        // A new value that the field does not take is passed over: the cell keeps what it had, and
        // the remaining fields are still filled.
        try {
          to->Sector()->SetBufVariant(b, bufAv(*f, kNciValueField, fr));
        } catch (const std::exception&) {
        }
      }
    }
  }
  d.SetFiltered(filtered);
}

Ptr<IObject> NewBuidLayerWithModifedLayers() { return Make<TBuidLayerWithModifedLayers>(); }
Ptr<IObject> NewConnectLayerToView() { return Make<TConnectLayerToView>(); }

}  // namespace vt
