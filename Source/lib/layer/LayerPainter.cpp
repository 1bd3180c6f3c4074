/*
 * Keeps the look of a layer's cells (two colours, font, text style) in an in-memory table with one
 * row per record and field, beside small tables that number the fields and font faces. Seek makes
 * a row current, adding it when absent; Fetch copies that row into a properties object and Store
 * writes one back, so both depend on the last positioning. Read and Write join these steps. A
 * properties object tracks which values are null and which are modified, and Store writes just the
 * modified ones. An optional snapshot lets changes be taken back, and the hooks at the end tie all
 * this to the layer's opening, saving and cloning.
 */
#include "lib/layer/LayerPainter.h"

#include <exception>
#include <vector>

#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayerOpen.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

const DispInterface& LayerPaintPropsItf() {
  static const DispInterface d = DescribeInterface<ILayerPaintProps>(
      "ILayerPaintProps",
      Property("BgColor", 2, &ILayerPaintProps::Get_BgColor, &ILayerPaintProps::Set_BgColor),
      Property("TextColor", 3, &ILayerPaintProps::Get_TextColor, &ILayerPaintProps::Set_TextColor),
      Property("TextFont", 4, &ILayerPaintProps::Get_TextFont, &ILayerPaintProps::Set_TextFont),
      Property("TextOptions", 5, &ILayerPaintProps::Get_TextOptions, &ILayerPaintProps::Set_TextOptions),
      Method("Clear", 1, &ILayerPaintProps::Clear, {Opt("Flags", 0)}),
      Property("Attribute", 6, &ILayerPaintProps::Get_Attribute, &ILayerPaintProps::Set_Attribute, {Arg("Name")}));
  return d;
}

// An omitted RecordID arrives as 0, which Seek takes as the layer's current record when a field is
// named, and as every record when none is.
const DispInterface& LayerPainterItf() {
  static const DispInterface d = DescribeInterface<ILayerPainter>(
      "ILayerPainter", Method("PropsBuf", 1, &ILayerPainter::PropsBuf), Method("PropsNew", 2, &ILayerPainter::PropsNew),
      Method("Read", 4, &ILayerPainter::Read, {Arg("RecordID"), Arg("Fields"), Opt("Props")}),
      Method("Write", 5, &ILayerPainter::Write, {Opt("RecordID", 0), Opt("Fields"), Opt("Props")}),
      Method("Seek", 7, &ILayerPainter::Seek, {Opt("RecordID", 0), Opt("FieldName")}),
      PropertyGet("Data", 3, &ILayerPainter::Get_Data), PropertyGet("Fields", 6, &ILayerPainter::Get_Fields),
      PropertyGet("Font", 8, &ILayerPainter::Get_Font, {Arg("Face")}),
      Method("Fetch", 9, &ILayerPainter::Fetch, {Opt("ToProps")}),
      Method("Store", 10, &ILayerPainter::Store, {Opt("FromProps")}),
      Method("StartUpdates", 12, &ILayerPainter::StartUpdates));
  return d;
}

namespace {

// The position is the bit number kept in the TextOptions column: fsBold 1, fsItalic 2, fsUnderline
// 4, fsStrikeOut 8. Reordering the names would change the meaning of rows already stored.
const char* const kStyleNames[4] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
// The position is also the bit in NullSet and ModifiedSet (BgColor 1, TextColor 2, TextFont 4,
// TextOptions 8) and the case number in Store, so the order must match the setters and Clear.
const char* const kPropColumns[4] = {"BgColor", "TextColor", "TextFont", "TextOptions"};

// Turns a comma list into bits: "fsBold, fsUnderline" gives 1 | 4 = 5. Blank pieces are skipped,
// so an empty text gives 0, while an unknown name throws.
std::uint8_t styleBits(const std::string& text) {
  std::uint8_t bits = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t p = text.find(',', start);
    if (p == std::string::npos) p = text.size();
    std::string name = Trim(text.substr(start, p - start));
    if (!name.empty()) {
      int i = 0;
      while (i < 4 && !SameText(name, kStyleNames[i])) ++i;
      if (i == 4) throw Exception("Неизвестное свойство текста: " + name);
      bits |= static_cast<std::uint8_t>(1 << i);
    }
    // For the last piece p is the text's size, so start becomes size + 1 and the loop ends.
    start = p + 1;
  }
  return bits;
}

// The reverse of styleBits: 5 gives "fsBold,fsUnderline", and 0 gives an empty text.
std::string styleText(std::uint8_t bits) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    if (bits & (1 << i)) out += (out.empty() ? "" : ",") + std::string(kStyleNames[i]);
  return out;
}

Ptr<TStaticSet> newSet(std::initializer_list<std::pair<const char*, TFieldType>> fields, const char* index) {
  auto set = Make<TStaticSet>();
  for (const auto& [name, type] : fields) set->AddFieldDef(name, type, type == TFieldType::ftString ? 255 : 0);
  set->Open();
  if (index) set->SetIndexFieldNames(index);
  return set;
}

}  // namespace

// ---- TLayerPaintProps ----------------------------------------------------------

TLayerPaintProps::TLayerPaintProps(TLayerPainter* painter) : TDispatchImpl(LayerPaintPropsItf()), painter_(painter) {}

// Any number counts as a value, 0 included: the null bit goes and the modified bit makes Store
// write the column.
void TLayerPaintProps::Set_BgColor(int value) {
  bgColor_ = value;
  NullSet &= ~1;
  ModifiedSet |= 1;
}
void TLayerPaintProps::Set_TextColor(int value) {
  textColor_ = value;
  NullSet &= ~2;
  ModifiedSet |= 2;
}
void TLayerPaintProps::Set_TextFont(const std::string& value) {
  textFont_ = value;
  // An empty text leaves the null bit as it was. Store sets that bit itself for an empty font, so
  // an empty face always ends as a null column.
  if (!value.empty()) NullSet &= ~4;
  ModifiedSet |= 4;
}
void TLayerPaintProps::Set_TextOptions(const std::string& value) {
  textOptions_ = value;
  // An empty text does not lift an existing null bit. If the bit is already clear, Store writes 0
  // (no styles) rather than null.
  if (!value.empty()) NullSet &= ~8;
  ModifiedSet |= 8;
}

// With 0 this forgets all marks and attributes, so a following Store changes no paint column. With
// other flags it marks the chosen properties as null and modified, so Store empties their columns:
// 5 empties BgColor and TextFont. The attributes stay in that case.
void TLayerPaintProps::Clear(std::uint32_t flags) {
  if (flags == 0) {
    NullSet = 0;
    ModifiedSet = 0;
    attributes_.clear();
    return;
  }
  NullSet |= static_cast<std::uint8_t>(flags & 0x0F);
  ModifiedSet |= static_cast<std::uint8_t>(flags & 0x0F);
  if (NullSet & 1) bgColor_ = 0;
  if (NullSet & 2) textColor_ = 0;
  if (NullSet & 4) textFont_.clear();
  if (NullSet & 8) textOptions_.clear();
}

// A value set on this object wins; otherwise the paint table's current row answers, so the result
// follows the painter's last positioning. Without a painter the answer is an empty value.
AutoVariant TLayerPaintProps::Get_Attribute(const std::string& name) {
  auto it = attributes_.find(name);
  if (it != attributes_.end()) return ToAutoVariant(it->second);
  if (!painter_) return AutoVariant();
  return ToAutoVariant(painter_->PaintTable().FieldByName(name)->Value());
}

// The value stays in this object until Store copies it to the column of that name.
void TLayerPaintProps::Set_Attribute(const std::string& name, const AutoVariant& value) {
  attributes_[name] = FromAutoVariant(value);
}

// ---- TLayerPainter -------------------------------------------------------------

TLayerPainter::TLayerPainter() : TDispatchImpl(LayerPainterItf()) {
  // TextFont holds a FontID of fonts_ and TextOptions the style bits, hence integers. The index
  // order lets Seek find a record's rows by RecordID alone.
  paint_ = newSet({{"RecordID", TFieldType::ftInteger},
                   {"FieldID", TFieldType::ftInteger},
                   {"BgColor", TFieldType::ftInteger},
                   {"TextColor", TFieldType::ftInteger},
                   {"TextFont", TFieldType::ftInteger},
                   {"TextOptions", TFieldType::ftInteger}},
                  "RecordID;FieldID");
  // Changes must stay pending for CancelUpdates to undo them and CommitUpdates to accept them.
  paint_->SetCachedUpdates(true);
  fonts_ = newSet({{"FontID", TFieldType::ftInteger}, {"FontFace", TFieldType::ftString}}, "FontID");
  fieldList_ = newSet({{"ID", TFieldType::ftInteger}, {"FieldName", TFieldType::ftString}}, nullptr);
  buffer_ = Make<TLayerPaintProps>(this);
  buffer_->Buffer = true;
}

TLayerPainter::~TLayerPainter() {
  // A client may still hold the shared buffer after the painter is gone, so its link to the
  // painter is cut here.
  if (buffer_) buffer_->Detach();
}

void TLayerPainter::DoFinalize() {
  dataAdapter_ = nullptr;
  fieldsAdapter_ = nullptr;
  if (buffer_) buffer_->Detach();
  TEventedObject::DoFinalize();
}

Ptr<TLayerPainter> TLayerPainter::CreateNew(ILayer& layer) {
  auto p = Make<TLayerPainter>();
  p->ConnectToLayer(&layer);
  return p;
}

// Carries over just the event listeners. Paint rows, fonts and the layer are not copied, so the
// caller must connect the clone to a layer, as the ClonePainter hook does.
Ptr<TLayerPainter> TLayerPainter::ClonePainter() {
  auto clone = Make<TLayerPainter>();
  for (const std::string& name : GetDelegateNames())
    if (Ptr<IControllerDelegate> d = GetDelegate(name))
      for (int i = 0; i < d->ListenerCount(); ++i) clone->ConnectController(name, d->GetListener(i));
  return clone;
}

// Rebuilds the field list from the layer's description; with no layer or description the list
// stays empty.
void TLayerPainter::ConnectToLayer(ILayer* layer) {
  layer_ = layer;
  fieldList_->EmptyDataSet();
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
  if (fields)
    for (fields->First(); !fields->GetEOF(); fields->Next())
      fieldList_->AppendRecord({Variant(fields->GetId()), Variant(fields->GetFieldName())});
  // Names outside the description get made-up ids from -1000 downwards. Ids already in the list
  // are skipped: if -1000 is taken, the next one is -1001.
  nextPseudoId_ = -1000;
  while (fieldList_->Locate("ID", Variant(nextPseudoId_))) --nextPseudoId_;
}

// Not a pure lookup: a name not in the list is added under the next free made-up id, so later
// calls get the same number. An empty name is kept as a Null entry. The call moves the field
// list's cursor.
int TLayerPainter::GetFieldID(const std::string& name) {
  if (fieldList_->Locate("FieldName", Variant(name), loCaseInsensitive) && !(name.empty()) )
    return fieldList_->FieldByName("ID")->AsInteger();
  if (name.empty() && fieldList_->Locate("FieldName", Variant::Null())) return fieldList_->FieldByName("ID")->AsInteger();
  const int id = nextPseudoId_--;
  fieldList_->AppendRecord({Variant(id), name.empty() ? Variant::Null() : Variant(name)});
  while (fieldList_->Locate("ID", Variant(nextPseudoId_))) --nextPseudoId_;
  return id;
}

// Merges one row per field list entry into the paint table for this record: fields 1 and 2 of
// record 7 give the keys 7/1 and 7/2. With update=false, rows already present are meant to keep
// their paint.
void TLayerPainter::addRecordRows(int recordId) {
  paint_->GroupData(fieldList_.get(), "keys=RecordID,FieldID; default=true; update=false; FieldID=ID; RecordID=" +
                                          std::to_string(recordId) + ";");
}

// Answers true only when the wanted row already existed. Record 0 without a field prepares rows
// for all the layer's records and goes to the first row; record 0 with a field means the layer's
// current record; a record without a field goes to that record's first row.
bool TLayerPainter::Seek(int recordId, const std::string& fieldName) {
  TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
  if (recordId == 0 && fieldName.empty()) {
    if (data && data->Active())
      for (data->First(); !data->Eof(); data->Next()) addRecordRows(data->FieldByName("ID")->AsInteger());
    paint_->First();
    return false;
  }
  if (recordId == 0) {
    if (!data || !data->Active() || data->IsEmpty()) throw Exception("TLayerPainter::Seek. Нет записей в слое");
    recordId = data->FieldByName("ID")->AsInteger();
  }
  bool found;
  if (!fieldName.empty()) {
    found = paint_->FindKey({Variant(recordId), Variant(GetFieldID(fieldName))});
  } else {
    // A key of RecordID alone matches the leading part of the index, whichever field the row
    // belongs to.
    found = paint_->FindKey({Variant(recordId)});
    if (!found) {
      addRecordRows(recordId);
      paint_->FindKey({Variant(recordId)});
      return false;
    }
  }
  if (!found) {
    const int fieldId = fieldName.empty() ? GetFieldID("") : GetFieldID(fieldName);
    // The new row has just its keys, so its paint columns are null and Fetch reports no paint. The
    // search after Post makes it the current row for Fetch or Store.
    paint_->Append();
    paint_->FieldByName("RecordID")->SetAsInteger(recordId);
    paint_->FieldByName("FieldID")->SetAsInteger(fieldId);
    paint_->Post();
    paint_->FindKey({Variant(recordId), Variant(fieldId)});
  }
  return found;
}

// Unlike Seek this adds neither fields nor rows, so asking about an unpainted cell leaves the
// tables as they were.
bool TLayerPainter::FindRecord(int recordId, const std::string& fieldName) {
  if (!fieldList_->Locate("FieldName", Variant(fieldName), loCaseInsensitive)) return false;
  return paint_->FindKey({Variant(recordId), fieldList_->FieldByName("ID")->Value()});
}

Ptr<ILayerPaintProps> TLayerPainter::PropsNew() { return Make<TLayerPaintProps>(this); }

// No object means the painter's shared buffer. Another implementation of the interface is refused,
// because Fetch and Store work on this class's own fields.
TLayerPaintProps& TLayerPainter::propsOf(const Ptr<IDispatch>& p) {
  if (!p) return *buffer_;
  auto* props = dynamic_cast<TLayerPaintProps*>(p.get());
  if (!props) throw Exception("TLayerPainter: объект свойств ячейки другого вида");
  return *props;
}

// Finds the face's number or gives it a new one. The set is ordered by FontID, so the last row
// holds the highest: after 1 and 2 comes 3, and an empty set starts at 1.
int TLayerPainter::Get_Font(const std::string& face) {
  for (fonts_->First(); !fonts_->Eof(); fonts_->Next())
    if (SameText(fonts_->FieldByName("FontFace")->AsString(), face)) return fonts_->FieldByName("FontID")->AsInteger();
  int id = 1;
  if (!fonts_->IsEmpty()) {
    fonts_->Last();
    id = fonts_->FieldByName("FontID")->AsInteger() + 1;
  }
  fonts_->AppendRecord({Variant(id), Variant(face)});
  return id;
}

// Reads the current paint row, so Seek or FindRecord must come first. A row with just BgColor set
// gives NullSet 2 + 4 + 8 = 14.
void TLayerPainter::Fetch(const Ptr<IDispatch>& toProps) {
  TLayerPaintProps& p = propsOf(toProps);
  TStaticSet& t = *paint_;
  auto col = [&](int i) { return t.FieldByName(kPropColumns[i]); };
  p.NullSet = 0;
  for (int i = 0; i < 4; ++i)
    if (col(i)->IsNull()) p.NullSet |= static_cast<std::uint8_t>(1 << i);
  p.bgColor_ = col(0)->IsNull() ? 0 : col(0)->AsInteger();
  p.textColor_ = col(1)->IsNull() ? 0 : col(1)->AsInteger();
  p.textFont_.clear();
  if (!col(2)->IsNull() && fonts_->Locate("FontID", col(2)->Value())) p.textFont_ = fonts_->FieldByName("FontFace")->AsString();
  p.StyleBits = col(3)->IsNull() ? 0 : static_cast<std::uint8_t>(col(3)->AsInteger());
  p.textOptions_ = styleText(p.StyleBits);
  // Everything counts as modified, so a Store into another row copies the whole look, including
  // the nulls that empty its columns.
  p.ModifiedSet = 0x0F;
}

// Writes to the current paint row, so a Seek must come first. Columns not marked as modified keep
// what the row has.
void TLayerPainter::Store(const Ptr<IDispatch>& fromProps) {
  TLayerPaintProps& p = propsOf(fromProps);
  if (p.textFont_.empty()) p.NullSet |= 4;
  TStaticSet& t = *paint_;
  if (t.IsEmpty()) throw Exception("TLayerPainter::Store: нет текущей строки");
  t.Edit();
  try {
    for (int i = 0; i < 4; ++i) {
      if (!(p.ModifiedSet & (1 << i))) continue;
      TField* f = t.FieldByName(kPropColumns[i]);
      if (p.NullSet & (1 << i)) {
        f->Clear();
        continue;
      }
      switch (i) {
        case 0: f->SetAsInteger(p.bgColor_); break;
        case 1: f->SetAsInteger(p.textColor_); break;
        case 2: f->SetAsInteger(Get_Font(p.textFont_)); break;
        default: f->SetAsInteger(styleBits(p.textOptions_)); break;
      }
    }
    // Attributes are written whatever ModifiedSet says, and after the loop, so one named like a
    // paint column overrides the property.
    for (const auto& [name, value] : p.Attributes()) t.FieldByName(name)->SetValue(value);
    t.Post();
  } catch (...) {
    // A failure, such as an unknown style name, must not leave the row half changed or in edit
    // state.
    t.Cancel();
    throw;
  }
}

// The text goes to Seek as one field name; comma lists and "*" are for Write. A missing row is
// created and reads as all null.
void TLayerPainter::Read(int recordId, const std::string& fields, const Ptr<ILayerPaintProps>& props) {
  Seek(recordId, fields);
  Fetch(props);
}

// Stores the same properties into each named field: "A, B" writes A, then B. "*" stands for every
// entry of the field list that has a name.
void TLayerPainter::writeOne(int recordId, const std::string& fields, TLayerPaintProps& props) {
  std::string names = fields;
  if (Trim(names) == "*") {
    // The names are collected before the first Seek, because GetFieldID moves the cursor of the
    // list being walked here.
    names.clear();
    for (fieldList_->First(); !fieldList_->Eof(); fieldList_->Next())
      if (!fieldList_->FieldByName("FieldName")->IsNull())
        names += (names.empty() ? "" : ",") + fieldList_->FieldByName("FieldName")->AsString();
  }
  Ptr<IDispatch> p(static_cast<ILayerPaintProps*>(&props));
  if (names.find(',') == std::string::npos) {
    Seek(recordId, Trim(names));
    Store(p);
    return;
  }
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t e = names.find(',', start);
    if (e == std::string::npos) e = names.size();
    Seek(recordId, Trim(names.substr(start, e - start)));
    Store(p);
    start = e + 1;
  }
}

void TLayerPainter::Write(int recordId, const std::string& fields, const Ptr<ILayerPaintProps>& props) {
  TLayerPaintProps& p = propsOf(Ptr<IDispatch>(props.get()));
  if (recordId == lpAllRecords) {
    TStaticSet* data = layer_ ? layer_->GetData() : nullptr;
    if (!data || !data->Active()) return;
    // The ids are gathered first, so the writes do not depend on the data's cursor. Controls are
    // disabled so that bound views do not follow the walk.
    std::vector<int> ids;
    data->DisableControls();
    for (data->First(); !data->Eof(); data->Next()) ids.push_back(data->FieldByName("ID")->AsInteger());
    data->EnableControls();
    for (int id : ids) writeOne(id, fields, p);
    return;
  }
  writeOne(recordId, fields, p);
}

// The host's dataset adapters over the paint table and the field list, made
// once; they leave the tables to the painter.
Ptr<IDispatch> TLayerPainter::Get_Data() {
  if (!dataAdapter_) dataAdapter_ = Query<IDispatch>(GetDataSetAdapter(nullptr, paint_, false));
  return dataAdapter_;
}
Ptr<IDispatch> TLayerPainter::Get_Fields() {
  if (!fieldsAdapter_) fieldsAdapter_ = Query<IDispatch>(GetDataSetAdapter(nullptr, fieldList_, false));
  return fieldsAdapter_;
}

Ptr<IList> TLayerPainter::EnumConnectionPoints() {
  Ptr<IList> points = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(points.get(), kCellPropsEvent);
  AddConnectionPointRow(points.get(), kCellValueChangeEvent);
  return points;
}

// The painter's two cell events get plain direct delegates; other names go to the base class. An
// event added here belongs in EnumConnectionPoints too, so that clients can find it.
Ptr<IControllerDelegate> TLayerPainter::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kCellPropsEvent) || SameText(eventName, kCellValueChangeEvent))
    return Make<TDirectControllerDelegate>(eventName, dkPlain);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// Copies the paint table as the state to return to, replacing an earlier copy. The copy's
// existence is what turns on the restoring in CancelUpdates and CancelRecordChange.
void TLayerPainter::StartUpdates() {
  snapshot_ = Make<TStaticSet>();
  snapshot_->AssignFields(*paint_);
  snapshot_->Open();
  snapshot_->PumpData(*paint_);
}

void TLayerPainter::ApplyUpdates() {
  // The snapshot is taken anew, so a later cancel returns to the state just applied and not to an
  // older one.
  if (snapshot_) StartUpdates();
  paint_->CommitUpdates();
}

// Undoes the pending changes, then, with a snapshot, refills the table from it. The final commit
// keeps the refill from counting as pending changes, which the next cancel would undo.
void TLayerPainter::CancelUpdates() {
  paint_->CancelUpdates();
  if (snapshot_) {
    paint_->EmptyDataSet();
    paint_->PumpData(*snapshot_);
    paint_->CommitUpdates();
  }
}

// Puts back one record's rows from the snapshot and leaves other records alone; without a snapshot
// it does nothing. An error ends the restore without reaching the caller.
void TLayerPainter::CancelRecordChange(int recordId) {
  if (!snapshot_) return;
  const std::string filter = "RecordID=" + std::to_string(recordId);
  // Runs on success and on failure alike: a filter left on would hide the other records' rows from
  // later searches.
  auto off = [&] {
    paint_->SetFiltered(false);
    paint_->SetFilter("");
    snapshot_->SetFiltered(false);
    snapshot_->SetFilter("");
  };
  try {
    paint_->SetFilter(filter);
    paint_->SetFiltered(true);
    paint_->Clear();
    paint_->SetFiltered(false);
    snapshot_->SetFilter(filter);
    snapshot_->SetFiltered(true);
    paint_->GroupData(snapshot_.get(), "keys=*;");
    off();
  } catch (const std::exception&) {
    off();
  }
}

// Answers false, with paint untouched, when the painter is of another kind or the cell has no row.
// True means just that a row exists, and the Has flags tell a colour of 0 from no colour.
bool GetCellPaint(IInterface* painter, int recordId, const std::string& fieldName, TCellPaint& paint) {
  auto* p = dynamic_cast<TLayerPainter*>(painter);
  if (!p || !p->FindRecord(recordId, fieldName)) return false;
  // A fresh object is filled, so the shared buffer keeps what a client has put there.
  auto props = Make<TLayerPaintProps>(p);
  p->Fetch(Ptr<IDispatch>(static_cast<ILayerPaintProps*>(props.get())));
  paint.HasBgColor = !(props->NullSet & 1);
  paint.HasTextColor = !(props->NullSet & 2);
  paint.HasFont = !(props->NullSet & 4);
  paint.HasStyle = !(props->NullSet & 8);
  paint.BgColor = props->Get_BgColor();
  paint.TextColor = props->Get_TextColor();
  paint.Font = props->Get_TextFont();
  paint.Style = props->StyleBits;
  return true;
}

// The layer code holds painters as plain IInterface and reaches them through these hooks, so they
// must be set before a layer needs a painter. Each hook that receives a painter checks its type
// and passes over other kinds.
void InstallLayerPainterHooks() {
  LayerServiceHooks().NewPainter = [](ILayer& layer) -> Ptr<IInterface> {
    return Ptr<IInterface>(static_cast<ILayerPainter*>(TLayerPainter::CreateNew(layer).get()));
  };
  LayerServiceHooks().ClonePainter = [](const Ptr<IInterface>& painter, ILayer& layer) -> Ptr<IInterface> {
    auto* p = dynamic_cast<TLayerPainter*>(painter.get());
    if (!p) return nullptr;
    Ptr<TLayerPainter> clone = p->ClonePainter();
    // The clone arrives with listeners alone; connecting it fills its field list from the new
    // layer.
    clone->ConnectToLayer(&layer);
    return Ptr<IInterface>(static_cast<ILayerPainter*>(clone.get()));
  };
  LayerOpenHooks().CancelPainterUpdates = [](ILayer&, IInterface& painter) {
    if (auto* p = dynamic_cast<TLayerPainter*>(&painter)) p->CancelUpdates();
  };
  LayerSaveHooks().ApplyPainterUpdates = [](ILayer&, IInterface& painter) {
    if (auto* p = dynamic_cast<TLayerPainter*>(&painter)) p->ApplyUpdates();
  };
}

}  // namespace vt
