/*
 * Keeps the field records of a layer in a dataset and reads or edits them in two ways: through a
 * cursor on the current record, and through entity objects bound to one record buffer each.
 * Opening loads the rows, prepares their masks and aggregate functions, runs an installed
 * extension hook and then sets the sort order. Cursor lookups by name try caches of record
 * buffers, check a hit against the record and fall back to a search. While the hooks are on,
 * entities are finalised when their record is deleted, its edit is posted or the dataset closes.
 * Both ways share one helper for the read-only codes and the split formula.
 */
#include "lib/layer/LayerFieldsDescription.h"

#include <algorithm>
#include <functional>

#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Indexed by the lfc constants, so the order here must match theirs. InitFields looks the dataset
// columns up by these names, and a name in the wrong place would bind a getter to another column.
const char* const kColumnNames[lfcCount] = {
    "ID",          "FieldName",     "DisplayLabel",    "DBName",          "FieldType",    "FieldRole",
    "DefaultValue", "ReadOnly",     "Required",        "Hidden",          "FieldSize",    "ClsName",
    "EnumRef",     "HandlerName",   "LinkedField",     "LinkedName",      "AggregateFunc", "Formula1",
    "Formula2",    "FieldPosition", "Width",           "ValidateValues",  "AGGREGATIONTYPE", "NaturalKey",
    "ClsStoredName", "FIELDTYPEREF", "Mask",           "SaveIntoDB",      "RecordIndex",  "EntityRef",
    "RegExpress",  "FieldFlags"};

// Formula columns are split after this many characters.
constexpr std::size_t kFormulaPart = 512;

// A null column reads as 0, so integer getters cannot tell a missing value from a stored zero;
// callers that need the difference test the Variant itself.
int toIntLayerFieldsDescription(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }
std::string toStrLayerFieldsDescription(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

// Rules shared by the cursor and the entity, over a reader and a writer of
// one record's columns.
struct TRecordRules {
  // The cursor passes cur and setCur here, the entity its own get and set. A caller that only
  // reads may leave the writer empty.
  std::function<Variant(int)> get;
  std::function<void(int, const Variant&)> set;

  int Int(int c) const { return toIntLayerFieldsDescription(get(c)); }
  // Codes 1 and 2 are read-only whatever the role. With role 4 the field is read-only by default
  // and only code 3 lifts that: role 4 with code 0 gives true, role 4 with code 3 gives false.
  bool ReadOnlyManual() const {
    const int code = Int(lfcReadOnly);
    if (code == 1 || code == 2) return true;
    return Int(lfcFieldRole) == 4 && code != 3;
  }
  // Switching off must not erase a manual setting, so codes 2 and 3 stay. Switching on overwrites
  // them: code 2 set to true becomes 1, and a later false then gives 0, not 2.
  void SetReadOnly(bool v) const {
    const int code = Int(lfcReadOnly);
    if (!v && (code == 2 || code == 3)) return;
    set(lfcReadOnly, Variant(v ? 1 : 0));
  }
  // Works on the manual codes and never changes code 1, which already counts as read-only. After a
  // call with false on code 1, ReadOnlyManual therefore still gives true.
  void SetReadOnlyManual(bool v) const {
    const int code = Int(lfcReadOnly);
    if (v) {
      if (code != 1) set(lfcReadOnly, Variant(2));
      return;
    }
    // Role 4 needs the explicit code 3 to be editable, because ReadOnlyManual takes 0 with that
    // role as read-only.
    if (code == 1) return;
    set(lfcReadOnly, Variant(Int(lfcFieldRole) == 4 ? 3 : 0));
  }
  std::string Formula() const { return toStrLayerFieldsDescription(get(lfcFormula1)) + toStrLayerFieldsDescription(get(lfcFormula2)); }
  // Splits by characters, not bytes, so a Cyrillic letter is never cut in two. A text of 600
  // characters gives 512 in the first column and 88 in the second.
  void SetFormula(const std::string& text) const {
    // The second column is set to null for a short text; otherwise Formula would append the tail
    // of the previous, longer formula.
    if (Utf8Length(text) <= kFormulaPart) {
      set(lfcFormula1, Variant(text));
      set(lfcFormula2, Variant::Null());
      return;
    }
    set(lfcFormula1, Variant(Utf8Copy(text, 0, kFormulaPart)));
    set(lfcFormula2, Variant(Utf8Copy(text, kFormulaPart, std::string::npos)));
  }
};

Variant textValue(const std::string& v) { return Variant(v); }

}  // namespace

// One object for the whole process, made on the first call. The reference is writable, so a hook
// assigned through it acts on every description opened later.
TLayerDescriptionHooks& LayerDescriptionHooks() {
  static TLayerDescriptionHooks hooks;
  return hooks;
}

const char* LayerFieldColumnName(int column) noexcept {
  return column >= 0 && column < lfcCount ? kColumnNames[column] : "";
}

// Expands a mask starting with "n", in which a number stands for that many zeros and other
// characters are kept. "n3.2" becomes "000.00": 3 is counted, the point writes "000.", and the
// final 2 adds "00". Other masks come back unchanged, so preparing a record twice does no harm
// once the result no longer begins with "n".
std::string PrepareMask(const std::string& mask) {
  if (mask.empty() || mask[0] != 'n') return mask;
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 1; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      // Clamped after every digit, so a long run of digits cannot overflow the count either. The
      // limit holds for each number, not for the whole mask.
      if (count > 4096) count = 4096;  // a mask longer than this is nonsense
      continue;
    }
    // The zeros counted so far belong before this character, and the count restarts for the next
    // number. With no digits before it the character is copied alone.
    out.append(count, '0');
    out += c;
    count = 0;
  }
  // A number at the end of the mask has no character after it to write its zeros, so they are
  // added here.
  out.append(count, '0');
  return out;
}

// These are the FieldType codes of the layer field table; a code outside the list, including 0 for
// a null type, is not numeric.
bool IsNumericType(int t) noexcept { return t == 1 || t == 2 || t == 4 || t == 6 || t == 7 || t == 15; }

// Hides headings that have no visible field in their block of positions. It works in three passes:
// collect the headings, test each block with a filter, then hide the empty ones. The passes are
// kept apart because filtering and posting both disturb a walk through the rows. An inactive
// dataset is left alone.
void HideEmptyCaptions(ILayerFieldsDescription& fields) {
  TStaticSet* data = fields.GetData();
  if (!data || !data->Active()) return;
  // Positions are grouped in blocks of this width. A heading at 20000000 owns 20000001 to
  // 29999999.
  constexpr int kBlock = 10000000;
  const TBookmark mark = data->IsEmpty() ? NoBuffer : data->GetBookmark();
  const bool filtered = data->Filtered();
  const std::string filter = data->Filter();
  std::vector<std::pair<TBookmark, int>> headings;
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    // A heading qualifies with role 5, Hidden other than 1, a type other than 14 and 19, a handler
    // other than "ClsTree" and a position that is an exact multiple of the block width.
    const int type = fields.GetFieldType();
    const int position = fields.GetFieldPosition();
    if (fields.GetFieldRole() != 5 || fields.GetHidden() || type == 14 || type == 19 ||
        SameText(Trim(fields.GetHandlerName()), "ClsTree") || position % kBlock != 0)
      continue;
    // The bookmark is kept with the position because the filter set below leaves the heading
    // itself out: its range starts one position after it.
    headings.push_back({data->GetBookmark(), position});
  }
  std::vector<TBookmark> empty;
  try {
    for (const auto& [bm, position] : headings) {
      data->SetFiltered(false);
      // Only whole numbers go into the text.
      data->SetFilter("(Hidden = 0) and (FieldPosition between " + std::to_string(position + 1) + " and " +
                      std::to_string(position + kBlock - 1) + ")");
      data->SetFiltered(true);
      // The filter takes Hidden = 0 literally, so a field with code 2, hidden as a column only,
      // does not keep its heading visible.
      if (data->IsEmpty()) empty.push_back(bm);
    }
  } catch (...) {
    // The caller's filter text and switch are put back before the exception goes on, so a failed
    // test does not leave the block filter in force.
    data->SetFiltered(false);
    data->SetFilter(filter);
    data->SetFiltered(filtered);
    throw;
  }
  // The caller's view must be back before the headings are hidden: they were collected under it,
  // while the last block filter excludes its own heading.
  data->SetFiltered(false);
  data->SetFilter(filter);
  data->SetFiltered(filtered);
  for (TBookmark bm : empty)
    if (data->GotoBookmark(bm)) {
      // SetHidden puts the record into edit state, so each heading is posted before the cursor
      // moves to the next one.
      fields.SetHidden(true);
      fields.Post();
    }
  // The cursor returns to where the caller had it, provided that bookmark is still valid after the
  // posts.
  if (mark != NoBuffer && data->BookmarkValid(mark)) data->GotoBookmark(mark);
}

// Maps stored classifier names to the names used elsewhere. The comparison is exact, including
// case, and a name not in the table passes through. GetClsName applies it; GetSubTypeName returns
// the stored text.
std::string TranslateClsName(const std::string& name) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"FacialAccCls", "FacialAcc_Cls"}, {"FinTypeCls", "FinType"}, {"MeansTypeCls", "MeansType"},
      {"FactCls", "Fact"},               {"FinSourceCls", "NotifyTypes"}, {"SubKESR", "KESRSubCode"}};
  for (const auto& [from, to] : kNames)
    if (name == from) return to;
  return name;
}

// ---------------------------------------------------------------------------
// TLayerFieldsDescription

TLayerFieldsDescription::TLayerFieldsDescription(bool noIndex) : TGroupDataSet(true), hooks_(!noIndex) {
  // The RecordIndex column is left out here. open defines the columns again when it knows whether
  // rows are read with their layer.
  setDefs(false);
}

TLayerFieldsDescription::TLayerFieldsDescription(TLayerFieldsDescription& source, int layerId)
    : TGroupDataSet(true), hooks_(true) {
  // Takes only the source rows whose RecordIndex equals layerId, so the source must have been
  // opened with that column, as Open(-1) or OpenOneOfAll does.
  TStaticSet& src = source.DataSet();
  TStaticSet& ds = DataSet();
  CopyRowsOfKey(ds, src, "RecordIndex", Variant(layerId));
  ds.SetIndexFieldNames("FieldPosition");
  GenData().SetCounter(-1);
  notesManager_ = source.notesManager_;
  // The index holds record buffers of its own dataset, so the source's index is of no use here and
  // a new one is built from the copied rows.
  RebuildNameIndex();
}

TLayerFieldsDescription::~TLayerFieldsDescription() {
  // The hooks go first, so that tearing down the dataset does not call back into this object.
  // Callers may still hold entities; finalising them here ends their tie to the owner.
  DisconnectHooks();
  for (auto& e : entities_) e.second->Finalize();
}

void TLayerFieldsDescription::DoFinalize() {
  // Entities go before the base finalises, since they read through the dataset it owns.
  ClearEntities();
  notesManager_.reset();
  TGroupDataSet::DoFinalize();
}

// An unchecked downcast: it holds only while the base creates the dataset as a TGenStaticSet,
// which both constructors ask for through the true argument.
TGenStaticSet& TLayerFieldsDescription::GenData() const { return static_cast<TGenStaticSet&>(DataSet()); }

// Closes the dataset and defines its columns anew, so rows loaded before are gone. The flag must
// agree with the query: RecordIndex is selected only in the variant for all layers. Without it the
// later definitions move up by one, which is why columns are looked up by name and not by number.
void TLayerFieldsDescription::setDefs(bool withRecordIndex) {
  TStaticSet& ds = DataSet();
  ds.Close();
  ds.ClearFields();
  auto& defs = ds.FieldDefs();
  defs.clear();
  for (int c = 0; c < lfcCount; ++c) {
    if (c == lfcRecordIndex && !withRecordIndex) continue;
    TFieldType type = TFieldType::ftInteger;
    int size = 0;
    switch (c) {
      case lfcFieldName: case lfcDisplayLabel: case lfcDBName: case lfcDefaultValue: case lfcClsName:
      case lfcHandlerName: case lfcLinkedName: case lfcAggregateFunc: case lfcClsStoredName: case lfcMask:
        type = TFieldType::ftString;
        size = 255;
        break;
      case lfcFormula1: case lfcFormula2:
        type = TFieldType::ftString;
        // The same constant that splits the formula, so a full first part fits its column exactly.
        size = static_cast<int>(kFormulaPart);
        break;
      case lfcRegExpress:
        type = TFieldType::ftString;
        size = 2048;
        break;
      default:
        break;
    }
    defs.push_back(TFieldDef{kColumnNames[c], type, size, false});
  }
}

// Builds the select over LayerFields. With allLayers the row's RecordIndex is selected too, and
// oneOfAll then narrows the rows to one layer; without allLayers the layer condition is always
// there and oneOfAll has no effect. SaveIntoDB, EntityRef and RegExpress are constants in the
// query, so they start as 1, 0 and null in every row.
void TLayerFieldsDescription::BuildQuery(TStaticSet& ds, bool allLayers, bool oneOfAll) {
  std::string list =
      "ID,FieldName,DisplayLabel,DBName,FieldType,FieldRole,DefaultValue,ReadOnly,Required,Hidden,FieldSize,Mask,"
      "ClsName,EnumRef,HandlerName, LinkedField,LinkedName,AggregateFunc,Formula1,Formula2,FieldPosition,Width,"
      "ValidateValues,AGGREGATIONTYPE,NaturalKey,ClsStoredName, FIELDTYPEREF";
  // The mask is selected on its own, cast to a string.
  for (std::size_t p = PosText(",Mask,", list); p != std::string::npos; p = PosText(",Mask,", list))
    list.replace(p, 6, ",");
  ds.SetSQL("");
  if (allLayers)
    ds.SetSQL("[PumpData] {select " + list +
              ", Cast(Mask as VarChar(255)) Mask, Cast(1 as Integer) SaveIntoDB, RecordIndex, Cast(0 as Integer) "
              "EntityRef, Cast(null as varchar(2048)) RegExpress, Coalesce(FieldFlags, 0) FieldFlags from LayerFields" +
              std::string(oneOfAll ? " where RecordIndex=~pLayerID}" : "}"));
  else
    ds.SetSQL("[PumpData] {select " + list +
              ", Cast(Mask as VarChar(255)) Mask, Cast(1 as Integer) SaveIntoDB, Cast(0 as Integer) EntityRef, "
              "Cast(null as varchar(2048)) RegExpress, Coalesce(FieldFlags, 0) FieldFlags from LayerFields where "
              "RecordIndex=~pLayerID}");
}

void TLayerFieldsDescription::InitFields() {
  // A column the dataset lacks leaves nil here. Readers then give null, and setCur tries once more
  // before it raises.
  for (int c = 0; c < lfcCount; ++c) cols_[c] = DataSet().FindField(kColumnNames[c]);
  TGroupDataSet::InitFields();
}

// Keeps the caches in step with the dataset. Entities are dropped before the operation, while
// their buffers are still there; names are entered after it, when the new values are in place.
void TLayerFieldsDescription::DataSetOperation(int operation, bool after) {
  TGroupDataSet::DataSetOperation(operation, after);
  if (operation == dsoOpen && after) {
    // Rows read by the loader get the same preparation as pumped rows.
    TStaticSet& ds = DataSet();
    // Runs even without the hooks, since masks and aggregate functions must be prepared for every
    // description; only the name index depends on them.
    for (int i = 0; i < ds.VisibleCount(); ++i) prepareRecord(ds.VisibleBuffer(i));
    if (hooks_) RebuildNameIndex();
    return;
  }
  if (!hooks_) return;
  if (!after) {
    // Closing invalidates every buffer, so all entities go. Delete and post concern one record, so
    // only its entity does.
    if (operation == dsoClose)
      ClearEntities();
    else if (operation == dsoDelete || operation == dsoPost)
      FreeCurrent();
    return;
  }
  switch (operation) {
    // A refresh may bring other rows and links, so the lists kept by GetLinkedFieldList are
    // dropped along with the index being rebuilt.
    case dsoRefresh:
      RebuildNameIndex();
      linked_.clear();
      break;
    // Enters the name of a new or renamed record. The entry under the old name is not removed
    // here; lookups find that it no longer matches and erase it.
    case dsoPost:
      enterName(DataSet().CurrentBuffer());
      break;
    case dsoDelete:
      namesChanged_ = true;
      break;
    default:
      break;
  }
}

// Brings one record into the form the rest expects, writing straight into the buffer, so the
// dataset does not enter edit state and no post follows.
void TLayerFieldsDescription::prepareRecord(TRecordBuffer buf) {
  if (buf == NoBuffer) return;
  if (!FieldsInitialised()) InitFields();
  if (TField* m = cols_[lfcMask]; m && m->Sector()) {
    const std::string mask = m->Sector()->GetBufString(buf);
    const std::string prepared = PrepareMask(mask);
    // Written only when the mask really changed, which leaves ordinary masks and empty ones
    // untouched.
    if (prepared != mask) m->Sector()->SetBufString(buf, prepared);
  }
  TField* role = cols_[lfcFieldRole];
  TField* agg = cols_[lfcAggregateFunc];
  if (role && agg && role->Sector() && agg->Sector()) {
    const int r = role->Sector()->GetBufInteger(buf);
    // Fields of role 2 or 3 without an aggregate function get "sum"; a function already given is
    // kept.
    if ((r == 2 || r == 3) && agg->Sector()->GetBufString(buf).empty()) agg->Sector()->SetBufString(buf, "sum");
  }
}

// Called with a filled buffer. The record is prepared before its name is entered, which also makes
// sure that the columns enterName reads have been looked up.
void TLayerFieldsDescription::PumpRecord(TRecordBuffer buffer) {
  prepareRecord(buffer);
  if (hooks_) enterName(buffer);
}

void TLayerFieldsDescription::enterName(TRecordBuffer buf) {
  if (!hooks_ || buf == NoBuffer) return;
  TField* f = cols_[lfcFieldName];
  if (!f || !f->Sector()) return;
  const std::string name = f->Sector()->GetBufString(buf);
  // Keys are case-folded, so "Summa" and "SUMMA" share one entry and the record entered last wins.
  // Records without a name are not indexed.
  if (!name.empty()) names_[FoldCase(name)] = buf;
}

// Enters the names of the visible records. The columns must be known first, because enterName does
// nothing without the FieldName column.
void TLayerFieldsDescription::RebuildNameIndex() {
  if (!hooks_) return;
  TStaticSet& ds = DataSet();
  if (!FieldsInitialised() && ds.Active()) InitFields();
  // With a filter or a range the hidden records keep their entries.
  if (!ds.Filtered() && !ds.HasRange()) {
    names_.clear();
    asked_.clear();
  }
  for (int i = 0; i < ds.VisibleCount(); ++i) enterName(ds.VisibleBuffer(i));
}

// Moves the cursor to the field, trying the cheapest way first: the current record, the names
// asked before in the same spelling, the folded index, and last a search of the dataset. A cached
// buffer counts only if the record still bears the name. False for an empty name or a closed
// dataset.
bool TLayerFieldsDescription::LocateByFieldName(const std::string& name) {
  TStaticSet& ds = DataSet();
  if (!ds.Active() || name.empty()) return false;
  // The record the cursor stands on, when it is the one asked for: callers
  // ask for the same field several times in a row.
  if (hooks_ && ds.State() == TDataSetState::dsBrowse && ds.ActiveBuffer() != NoBuffer && cols_[lfcFieldName] &&
      cols_[lfcFieldName]->Sector() && cols_[lfcFieldName]->Sector()->GetBufString(ds.ActiveBuffer()) == name)
    return true;
  TSector* names = cols_[lfcFieldName] ? cols_[lfcFieldName]->Sector() : nullptr;
  if (hooks_ && names && ds.State() == TDataSetState::dsBrowse) {
    // Keyed by the exact spelling asked for, which saves folding the name. An entry whose record
    // cannot be made current or has another name now is erased, and the search goes on.
    auto it = asked_.find(name);
    if (it != asked_.end()) {
      if (ds.SetCurrentBuffer(it->second) && names->GetBufStringView(it->second) == name) return true;
      asked_.erase(it);
    }
  }
  // Keys fold as SameText compares (Latin and Cyrillic without ICU).
  const std::string key = FoldCase(name);
  // Remembers the spelling only when the record has exactly the same one. Asking "summa" for a
  // record "Summa" is not remembered, since the exact comparison above would reject it each time.
  // The size limit keeps many different names from growing the map without end.
  const auto found = [&] {
    if (hooks_ && names && ds.State() == TDataSetState::dsBrowse && asked_.size() < 4096 &&
        names->GetBufStringView(ds.CurrentBuffer()) == name)
      asked_.emplace(name, ds.CurrentBuffer());
    return true;
  };
  if (hooks_) {
    auto it = names_.find(key);
    if (it != names_.end()) {
      // The buffer may have been renamed since it was entered, so the name is compared again once
      // the cursor is there.
      if (ds.SetCurrentBuffer(it->second) && SameText(curStr(lfcFieldName), name)) return found();
      names_.erase(it);
    }
  }
  if (!ds.Locate("FieldName", Variant(name), loCaseInsensitive)) return false;
  // A field found by the search is entered, so the next request for it is answered from the index.
  if (hooks_ && ds.State() == TDataSetState::dsBrowse) names_[key] = ds.CurrentBuffer();
  return found();
}

// Answers without moving the cursor. With the index, a record hidden by a filter can still count,
// as its entry is kept; without it only visible records are searched.
bool TLayerFieldsDescription::FieldExists(const std::string& name) {
  if (!hooks_) {
    // Without an index the dataset is searched, the cursor kept.
    TStaticSet& ds = DataSet();
    if (!ds.Active() || !cols_[lfcFieldName]) return false;
    for (int i = 0; i < ds.VisibleCount(); ++i)
      if (SameText(cols_[lfcFieldName]->Sector()->GetBufString(ds.VisibleBuffer(i)), name)) return true;
    return false;
  }
  auto it = names_.find(FoldCase(name));
  if (it == names_.end()) return false;
  // An entry whose record was renamed or removed since does not count.
  TField* f = cols_[lfcFieldName];
  // The order matters: the buffer must be known to be in use before its status or its name is
  // read.
  if (!f || !f->Sector() || !DataSet().Relation().BufferInUse(it->second) ||
      DataSet().UpdateStatusOf(it->second) == usDeleted ||
      !SameText(f->Sector()->GetBufString(it->second), name)) {
    names_.erase(it);
    return false;
  }
  return true;
}

bool TLayerFieldsDescription::Find(const std::string& name) { return LocateByFieldName(name); }

// Returns this same object placed on the record, not a copy: a later move of the cursor changes
// what the returned interface reads. A name that is not found raises.
Ptr<ILayerFieldsDescription> TLayerFieldsDescription::FindByName(const std::string& name) {
  TStaticSet& ds = DataSet();
  // An exact match on the current record avoids the search, whatever state the dataset is in.
  const bool here = ds.Active() && !ds.IsEmpty() && ds.ActiveBuffer() != NoBuffer && curStr(lfcFieldName) == name;
  if (!here && !LocateByFieldName(name))
    throw EBaseException("TLayerFieldsDescription", "FindByName", "описание поля с именем " + name + " не найдено");
  return Ptr<ILayerFieldsDescription>(this);
}

// Follows the link of the current record by moving the cursor to the record with that ID. Without
// a link the cursor stays where it is.
bool TLayerFieldsDescription::FindLinkedField() {
  const Variant linked = cur(lfcLinkedField);
  if (linked.IsClear()) return false;
  return DataSet().Locate("ID", linked);
}

// ---- values of the current record -------------------------------------------

Variant TLayerFieldsDescription::cur(int column) const {
  // A missing column and a missing record both read as null, so the getters built on this give 0,
  // false or an empty text on an empty dataset.
  TField* f = cols_[column];
  if (!f) return Variant::Null();
  TStaticSet& ds = DataSet();
  const TRecordBuffer b = ds.ActiveBuffer();
  if (b == NoBuffer) return Variant::Null();
  return f->GetBufValue(b);
}

int TLayerFieldsDescription::curInt(int column) const { return toIntLayerFieldsDescription(cur(column)); }
std::string TLayerFieldsDescription::curStr(int column) const { return toStrLayerFieldsDescription(cur(column)); }

// Writes into the current record and leaves it in edit state; the caller posts. Unlike reading,
// writing to a column that does not exist raises.
void TLayerFieldsDescription::setCur(int column, const Variant& v) {
  TField* f = cols_[column];
  if (!f) {
    if (!FieldsInitialised()) InitFields();
    f = cols_[column];
    if (!f)
      throw EBaseException("TLayerFieldsDescription", "Set" + std::string(kColumnNames[column]),
                           std::string("в описании полей нет колонки ") + kColumnNames[column]);
  }
  TStaticSet& ds = DataSet();
  // Only browse state needs the switch; in insert or edit state the value joins the changes
  // already under way.
  if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
  f->SetValue(v);
}

int TLayerFieldsDescription::GetId() { return curInt(lfcID); }
std::string TLayerFieldsDescription::GetFieldName() { return curStr(lfcFieldName); }
std::string TLayerFieldsDescription::GetDisplayLabel() { return curStr(lfcDisplayLabel); }
std::string TLayerFieldsDescription::GetDbName() { return curStr(lfcDBName); }
int TLayerFieldsDescription::GetFieldType() { return curInt(lfcFieldType); }
int TLayerFieldsDescription::GetFieldRole() { return curInt(lfcFieldRole); }
std::string TLayerFieldsDescription::GetDefaultValue() { return curStr(lfcDefaultValue); }
// Only code 1 counts here. Code 2, the manual setting, shows in GetReadOnlyManual.
bool TLayerFieldsDescription::GetReadOnly() { return curInt(lfcReadOnly) == 1; }
bool TLayerFieldsDescription::GetRequired() { return curInt(lfcRequired) != 0; }
// Hidden has three meanings: 1 hides the field, 2 only its column, 0 neither. This getter and the
// next one are therefore never both true.
bool TLayerFieldsDescription::GetHidden() { return curInt(lfcHidden) == 1; }
bool TLayerFieldsDescription::GetHiddenColumn() { return curInt(lfcHidden) == 2; }
int TLayerFieldsDescription::GetFieldSize() { return curInt(lfcFieldSize); }
std::string TLayerFieldsDescription::GetMask() { return curStr(lfcMask); }
std::string TLayerFieldsDescription::GetClsName() { return TranslateClsName(curStr(lfcClsName)); }
int TLayerFieldsDescription::GetEnumId() { return curInt(lfcEnumRef); }
std::string TLayerFieldsDescription::GetHandlerName() { return curStr(lfcHandlerName); }
int TLayerFieldsDescription::GetLinkedField() { return curInt(lfcLinkedField); }
std::string TLayerFieldsDescription::GetLinkedName() { return curStr(lfcLinkedName); }
std::string TLayerFieldsDescription::GetAggregateFunc() { return curStr(lfcAggregateFunc); }
std::string TLayerFieldsDescription::GetFormula() { return curStr(lfcFormula1) + curStr(lfcFormula2); }
int TLayerFieldsDescription::GetFieldPosition() { return curInt(lfcFieldPosition); }
int TLayerFieldsDescription::GetWidth() { return curInt(lfcWidth); }
bool TLayerFieldsDescription::GetValidateValues() { return curInt(lfcValidateValues) != 0; }
int TLayerFieldsDescription::GetAppliedTypeID() { return curInt(lfcFieldTypeRef); }
int TLayerFieldsDescription::GetFieldFlags() { return curInt(lfcFieldFlags); }
std::string TLayerFieldsDescription::GetRegExp() { return curStr(lfcRegExpress); }

void TLayerFieldsDescription::SetAggregateFunc(const std::string& v) { setCur(lfcAggregateFunc, textValue(v)); }
void TLayerFieldsDescription::SetClsName(const std::string& v) { setCur(lfcClsName, textValue(v)); }
void TLayerFieldsDescription::SetDBName(const std::string& v) { setCur(lfcDBName, textValue(v)); }
void TLayerFieldsDescription::SetDefaultValue(const std::string& v) { setCur(lfcDefaultValue, textValue(v)); }
void TLayerFieldsDescription::SetDisplayLabel(const std::string& v) { setCur(lfcDisplayLabel, textValue(v)); }
void TLayerFieldsDescription::SetEnumID(int v) { setCur(lfcEnumRef, Variant(v)); }
void TLayerFieldsDescription::SetFieldName(const std::string& v) {
  // Naming a record that is being inserted is not a change of names; only renaming an existing one
  // raises the flag.
  if (DataSet().State() != TDataSetState::dsInsert) namesChanged_ = true;
  setCur(lfcFieldName, textValue(v));
}
void TLayerFieldsDescription::SetFieldPosition(int v) { setCur(lfcFieldPosition, Variant(v)); }
void TLayerFieldsDescription::SetFieldRole(int v) { setCur(lfcFieldRole, Variant(v)); }
void TLayerFieldsDescription::SetFieldSize(int v) { setCur(lfcFieldSize, Variant(v)); }
void TLayerFieldsDescription::SetFieldType(int v) { setCur(lfcFieldType, Variant(v)); }
void TLayerFieldsDescription::SetFormula(const std::string& v) {
  TField* f1 = cols_[lfcFormula1];
  TField* f2 = cols_[lfcFormula2];
  const std::size_t len = Utf8Length(v);
  // The second column is enlarged before anything is written, when both together are too short.
  // With two columns of 512, a formula of 1200 characters exceeds 1026, so 1200 - 412 = 788 is
  // asked for; the second part needs 688, which leaves 100 to spare.
  if (len > kFormulaPart && f1 && f2 && f1->Size() > 0 && f2->Size() > 0 &&
      static_cast<std::size_t>(f1->Size() + 1 + f2->Size() + 1) < len)
    EnlargeStrField(f2, static_cast<int>(len) - 412);
  TRecordRules{[this](int c) { return cur(c); }, [this](int c, const Variant& x) { setCur(c, x); }}.SetFormula(v);
}
void TLayerFieldsDescription::SetHandlerName(const std::string& v) { setCur(lfcHandlerName, textValue(v)); }
// Writes 0 for false whatever was there, so it also ends the column-only hiding of code 2.
void TLayerFieldsDescription::SetHidden(bool v) { setCur(lfcHidden, Variant(v ? 1 : 0)); }
// False does nothing here; SetHidden(false) is the way to clear code 2.
void TLayerFieldsDescription::SetHiddenColumn(bool v) {
  if (v) setCur(lfcHidden, Variant(2));
}
void TLayerFieldsDescription::SetID(int v) { setCur(lfcID, Variant(v)); }
void TLayerFieldsDescription::SetLinkedField(int v) { setCur(lfcLinkedField, Variant(v)); }
void TLayerFieldsDescription::SetLinkedName(const std::string& v) { setCur(lfcLinkedName, textValue(v)); }
void TLayerFieldsDescription::SetMask(const std::string& v) { setCur(lfcMask, textValue(v)); }
void TLayerFieldsDescription::SetReadOnly(bool v) {
  TRecordRules{[this](int c) { return cur(c); }, [this](int c, const Variant& x) { setCur(c, x); }}.SetReadOnly(v);
}
void TLayerFieldsDescription::SetRequired(bool v) { setCur(lfcRequired, Variant(v ? 1 : 0)); }
void TLayerFieldsDescription::SetValidateValues(bool v) { setCur(lfcValidateValues, Variant(v ? 1 : 0)); }
void TLayerFieldsDescription::SetWidth(int v) { setCur(lfcWidth, Variant(v)); }
void TLayerFieldsDescription::SetAppliedTypeID(int v) { setCur(lfcFieldTypeRef, Variant(v)); }
void TLayerFieldsDescription::SetRegExp(const std::string& v) { setCur(lfcRegExpress, textValue(v)); }
void TLayerFieldsDescription::SetFieldFlags(int v) { setCur(lfcFieldFlags, Variant(v)); }
bool TLayerFieldsDescription::GetReadOnlyManual() {
  // ReadOnlyManual only reads, so no writer is passed.
  return TRecordRules{[this](int c) { return cur(c); }, nullptr}.ReadOnlyManual();
}
void TLayerFieldsDescription::SetReadOnlyManual(bool v) {
  TRecordRules{[this](int c) { return cur(c); }, [this](int c, const Variant& x) { setCur(c, x); }}
      .SetReadOnlyManual(v);
}
bool TLayerFieldsDescription::GetSaveIntoDB() { return curInt(lfcSaveIntoDB) != 0; }
void TLayerFieldsDescription::SetSaveIntoDB(bool v) { setCur(lfcSaveIntoDB, Variant(v ? 1 : 0)); }
TStaticSet* TLayerFieldsDescription::GetData() { return &DataSet(); }
std::string TLayerFieldsDescription::GetSubTypeName() { return curStr(lfcClsName); }
void TLayerFieldsDescription::SetSubTypeName(const std::string& v) { setCur(lfcClsName, textValue(v)); }
std::string TLayerFieldsDescription::GetSubTypeStoredName() { return curStr(lfcClsStoredName); }
void TLayerFieldsDescription::SetSubTypeStoredName(const std::string& v) { setCur(lfcClsStoredName, textValue(v)); }
// An equal value is not written, which spares the dataset an edit and a post. Null is not equal to
// 0: setting 0 on a null column stores it.
void TLayerFieldsDescription::SetAggregateType(int v) {
  const Variant old = cur(lfcAggregationType);
  if (old.IsClear() || toIntLayerFieldsDescription(old) != v) setCur(lfcAggregationType, Variant(v));
}
void TLayerFieldsDescription::SetNaturalKey(int v) {
  const Variant old = cur(lfcNaturalKey);
  if (old.IsClear() || toIntLayerFieldsDescription(old) != v) setCur(lfcNaturalKey, Variant(v));
}
int TLayerFieldsDescription::GetAggregateType() { return curInt(lfcAggregationType); }
int TLayerFieldsDescription::GetNaturalKey() { return curInt(lfcNaturalKey); }
// A comma in DBName means that the field stands for a list of database columns.
bool TLayerFieldsDescription::IsLongField() { return curStr(lfcDBName).find(',') != std::string::npos; }
bool TLayerFieldsDescription::IsBlobField() {
  const int t = curInt(lfcFieldType);
  return t == 16 || t == 17;
}
bool TLayerFieldsDescription::GetFieldNamesChanged() { return namesChanged_; }
// The note is looked up by the record's ID in the notes manager; it is not a column of this
// dataset.
std::string TLayerFieldsDescription::GetNote() { return GetBlobAsText(notesManager_, curInt(lfcID), 0); }

// ---- open, copies ---------------------------------------------------------------

void TLayerFieldsDescription::Open(int layerId) { open(layerId, layerId == -1); }

// Reads one layer but with the RecordIndex column, so the result has the same columns as a
// description of all layers.
void TLayerFieldsDescription::OpenOneOfAll(int layerId) { open(layerId, true); }

// Loads the rows of a layer, or of all layers for -1 when the query is built here. The order of
// steps matters: entities and names go before the columns are defined again, and the sort index is
// set after the extensions have run.
void TLayerFieldsDescription::open(int layerId, bool allColumns) {
  TStaticSet& ds = DataSet();
  if (!ds.QueryManager())
    throw EBaseException("TLayerFieldsDescription", "Open", "объект не соединён с базой данных");
  // An SQL text already present is kept, whether a caller set it or an earlier open built it; a
  // second open then only binds another layer ID.
  if (Trim(ds.GetSQL()).empty()) BuildQuery(ds, allColumns, layerId != -1);
  // Bound (one prepared statement for every layer); a text of a caller's
  // own that names "@pLayerID" gets its digits.
  ds.GetSQLParams()->SetAsInteger("pLayerID", layerId);
  ClearEntities();
  names_.clear();
  asked_.clear();
  setDefs(allColumns);
  // The old sort index is taken off for the load and the extensions; the final one is set once the
  // rows are complete.
  ds.SetIndexFieldNames("");
  ds.Open();
  // Layer 0 gets no extensions. The hook runs after the rows have been prepared and indexed by the
  // open event.
  if (layerId != 0 && LayerDescriptionHooks().ApplyFieldExtensions)
    LayerDescriptionHooks().ApplyFieldExtensions(*this, layerId);
  ds.SetIndexFieldNames(allColumns ? "RecordIndex" : "FieldPosition");
  GenData().SetCounter(-1);
}

// An empty filter copies all rows, including those the source's own filter hides at the moment.
Ptr<IObject> TLayerFieldsDescription::Clone() { return CloneFilter(""); }

// Copies the rows that match the filter into a new description with a name index. The source's own
// filter and range do not limit the copy; its filter and sort order are set on the copy
// afterwards.
Ptr<ILayerFieldsDescription> TLayerFieldsDescription::CloneFilter(const std::string& filter) {
  TStaticSet& src = DataSet();
  auto copy = Make<TLayerFieldsDescription>(false);
  TStaticSet& ds = copy->DataSet();
  const std::string savedFilter = src.Filter();
  const bool savedFiltered = src.Filtered();
  src.DisableControls();
  // The view is pushed so that the filter used for copying can be undone as a whole; both the
  // normal and the failing path pop it and enable the controls again.
  src.PushView();
  try {
    src.ResetView(vrFilter | vrRange);
    if (!Trim(filter).empty()) {
      src.SetFilter(filter);
      src.SetFiltered(true);
    }
    CopyDataSet(ds, src, false);
  } catch (...) {
    src.PopView();
    src.EnableControls();
    throw;
  }
  src.PopView();
  src.EnableControls();
  ds.SetIndexFieldNames(src.IndexFieldNames());
  if (!savedFilter.empty()) ds.SetFilter(savedFilter);
  ds.SetFiltered(savedFiltered);
  // The copy goes on from the source's counter but never from above -1: a source at -7 gives -7,
  // one at 5 gives -1.
  copy->GenData().SetCounter(std::min(GenData().Counter(), -1));
  copy->notesManager_ = notesManager_;
  // Done after the rows are copied, as the index refers to the copy's own buffers.
  copy->RebuildNameIndex();
  ds.First();
  return copy;
}

// ---- entities -------------------------------------------------------------------

TRecordBuffer TLayerFieldsDescription::entityBuffer() const {
  TStaticSet& ds = DataSet();
  // A record being inserted is reached through the active buffer; in every other state the entity
  // belongs to the current buffer.
  return ds.State() == TDataSetState::dsInsert ? ds.ActiveBuffer() : ds.CurrentBuffer();
}

// Gives the same object for the same buffer until the entity is freed, so callers holding one
// record share one entity.
Ptr<TLayerFieldDescription> TLayerFieldsDescription::entityOf(TRecordBuffer buf) {
  auto it = entities_.find(buf);
  if (it != entities_.end()) return it->second;
  auto e = Make<TLayerFieldDescription>(this, buf);
  entities_.emplace(buf, e);
  return e;
}

Ptr<ILayerFieldDescription> TLayerFieldsDescription::GetCurrentFieldDescription() {
  const TRecordBuffer buf = entityBuffer();
  if (buf == NoBuffer) return nullptr;
  // Entities read through the owner's column table, so it must be filled before one is handed out.
  if (!FieldsInitialised()) InitFields();
  return entityOf(buf);
}

// Ends the entity of the current record before it is posted or deleted; the next request makes a
// new one. A record still being inserted keeps its entity through the post.
void TLayerFieldsDescription::FreeCurrent() {
  TStaticSet& ds = DataSet();
  if (ds.State() == TDataSetState::dsInsert) return;
  auto it = entities_.find(ds.CurrentBuffer());
  if (it == entities_.end()) return;
  // This reference keeps the entity alive after it leaves the map, until Finalize is done.
  Ptr<TLayerFieldDescription> e = it->second;
  entities_.erase(it);
  e->Finalize();
  // The cached lists may hold the entity just finalised.
  linked_.clear();
}

void TLayerFieldsDescription::ClearEntities() {
  // The map is emptied before the entities are finalised, so nothing called from Finalize can find
  // a half-released entry.
  auto all = std::move(entities_);
  entities_.clear();
  linked_.clear();
  for (auto& e : all) e.second->Finalize();
}

// Lists the entities of the records that match the filter; a blank filter takes the records
// visible now. A closed dataset gives an empty list, not nil.
Ptr<IList> TLayerFieldsDescription::GetEntityList(const std::string& filter) {
  auto list = Make<TArrayList>();
  TStaticSet& ds = DataSet();
  if (!ds.Active()) return list;
  if (!FieldsInitialised()) InitFields();
  ds.BeginUpdate();
  // The filter lives in a pushed view, so the caller's filter and position return on both paths.
  ds.PushView();
  try {
    if (!Trim(filter).empty()) {
      ds.SetFilter(filter);
      ds.SetFiltered(true);
    }
    for (int i = 0; i < ds.VisibleCount(); ++i)
      list->Add(Variant(static_cast<IInterface*>(static_cast<ILayerFieldDescription*>(entityOf(ds.VisibleBuffer(i)).get()))));
  } catch (...) {
    ds.PopView();
    ds.EndUpdate();
    throw;
  }
  ds.PopView();
  ds.EndUpdate();
  return list;
}

// Lists the visible fields whose LinkedField is the ID of the named field; an empty name means the
// current field. The result is cached by upper-case name, and a name that is not found is cached
// as an empty list.
Ptr<IList> TLayerFieldsDescription::GetLinkedFieldList(const std::string& fieldName) {
  auto list = Make<TArrayList>();
  TStaticSet& ds = DataSet();
  if (!ds.Active()) return list;
  const std::string name = fieldName.empty() ? GetFieldName() : fieldName;
  const std::string key = UpperCase(name);
  auto it = linked_.find(key);
  if (it == linked_.end()) {
    std::vector<Ptr<TLayerFieldDescription>> entries;
    // Find moves the cursor, so the position is saved here and restored once the links are
    // collected.
    const TBookmark bm = ds.GetBookmark();
    if (Find(name)) {
      const int id = GetId();
      TField* lf = cols_[lfcLinkedField];
      for (int i = 0; lf && lf->Sector() && i < ds.VisibleCount(); ++i) {
        const TRecordBuffer b = ds.VisibleBuffer(i);
        // Null is tested before the number is read, so a field without a link is not compared as
        // if it had an ID.
        if (!lf->Sector()->BufIsNull(b) && lf->Sector()->GetBufInteger(b) == id) entries.push_back(entityOf(b));
      }
    }
    if (bm != NoBuffer) ds.GotoBookmark(bm);
    it = linked_.emplace(key, std::move(entries)).first;
  }
  // A new list is filled on each call, so a caller may change its list without touching the cached
  // entries.
  for (const auto& e : it->second)
    list->Add(Variant(static_cast<IInterface*>(static_cast<ILayerFieldDescription*>(e.get()))));
  return list;
}

// ---------------------------------------------------------------------------
// TLayerFieldDescription

TLayerFieldDescription::TLayerFieldDescription(TLayerFieldsDescription* owner, TRecordBuffer buffer)
    : owner_(owner), buf_(buffer) {}

// Reads the entity's own buffer, wherever the cursor stands. After release the owner is nil and
// every value reads as null.
Variant TLayerFieldDescription::get(int column) const {
  if (!owner_) return Variant::Null();
  TField* f = owner_->cols_[column];
  if (!f || !f->Sector()) return Variant::Null();
  return f->Sector()->GetBufVariant(buf_);
}
int TLayerFieldDescription::getInt(int column) const { return toIntLayerFieldsDescription(get(column)); }
std::string TLayerFieldDescription::getStr(int column) const { return toStrLayerFieldsDescription(get(column)); }

// Writes straight into the buffer: no edit state and no post, unlike setCur. On a released entity
// reading gives null, but writing raises.
void TLayerFieldDescription::set(int column, const Variant& v) {
  if (!owner_) throw EBaseException("TLayerFieldDescription", "Set", "описание поля освобождено");
  TField* f = owner_->cols_[column];
  if (!f || !f->Sector())
    throw EBaseException("TLayerFieldDescription", "Set",
                         std::string("в описании полей нет колонки ") + kColumnNames[column]);
  f->Sector()->SetBufVariant(buf_, v);
}

// An unknown column and an empty value both give null; HasAttribute tells them apart.
Variant TLayerFieldDescription::Get_AttributeValue(const std::string& name) {
  if (!owner_) return Variant::Null();
  TField* f = owner_->DataSet().FindField(name);
  if (!f || !f->Sector()) return Variant::Null();
  return f->Sector()->GetBufVariant(buf_);
}
void TLayerFieldDescription::Set_AttributeValue(const std::string& name, const Variant& value) {
  if (!owner_) throw EBaseException("TLayerFieldDescription", "Set_AttributeValue", "описание поля освобождено");
  // FieldByName is used and not FindField because its result is read without a nil test: an
  // unknown name has to raise, not return nil.
  TField* f = owner_->DataSet().FieldByName(name);
  if (!f->Sector()) throw EBaseException("TLayerFieldDescription", "Set_AttributeValue", "поле " + name + " не хранится");
  f->Sector()->SetBufVariant(buf_, value);
  // Renaming through the generic setter must raise the same flag as SetFieldName.
  if (SameText(name, "FieldName")) owner_->namesChanged_ = true;
}
bool TLayerFieldDescription::IsNull(const std::string& name) { return Get_AttributeValue(name).IsClear(); }
bool TLayerFieldDescription::HasAttribute(const std::string& name) {
  return owner_ && owner_->DataSet().FindField(name) != nullptr;
}

int TLayerFieldDescription::GetId() { return getInt(lfcID); }
std::string TLayerFieldDescription::GetFieldName() { return getStr(lfcFieldName); }
std::string TLayerFieldDescription::GetDisplayLabel() { return getStr(lfcDisplayLabel); }
std::string TLayerFieldDescription::GetDbName() { return getStr(lfcDBName); }
int TLayerFieldDescription::GetFieldType() { return getInt(lfcFieldType); }
int TLayerFieldDescription::GetFieldRole() { return getInt(lfcFieldRole); }
std::string TLayerFieldDescription::GetDefaultValue() { return getStr(lfcDefaultValue); }
bool TLayerFieldDescription::GetReadOnly() { return getInt(lfcReadOnly) == 1; }
bool TLayerFieldDescription::GetRequired() { return getInt(lfcRequired) != 0; }
bool TLayerFieldDescription::GetHidden() { return getInt(lfcHidden) == 1; }
bool TLayerFieldDescription::GetHiddenColumn() { return getInt(lfcHidden) == 2; }
int TLayerFieldDescription::GetFieldSize() { return getInt(lfcFieldSize); }
std::string TLayerFieldDescription::GetMask() { return getStr(lfcMask); }
// Translated as in the cursor's getter, while GetSubTypeName below gives the same column
// untranslated.
std::string TLayerFieldDescription::GetClsName() { return TranslateClsName(getStr(lfcClsName)); }
int TLayerFieldDescription::GetEnumId() { return getInt(lfcEnumRef); }
std::string TLayerFieldDescription::GetHandlerName() { return getStr(lfcHandlerName); }
int TLayerFieldDescription::GetLinkedField() { return getInt(lfcLinkedField); }
std::string TLayerFieldDescription::GetLinkedName() { return getStr(lfcLinkedName); }
std::string TLayerFieldDescription::GetAggregateFunc() { return getStr(lfcAggregateFunc); }
std::string TLayerFieldDescription::GetFormula() { return getStr(lfcFormula1) + getStr(lfcFormula2); }
int TLayerFieldDescription::GetFieldPosition() { return getInt(lfcFieldPosition); }
int TLayerFieldDescription::GetWidth() { return getInt(lfcWidth); }
bool TLayerFieldDescription::GetValidateValues() { return getInt(lfcValidateValues) != 0; }
bool TLayerFieldDescription::GetReadOnlyManual() {
  return TRecordRules{[this](int c) { return get(c); }, nullptr}.ReadOnlyManual();
}
bool TLayerFieldDescription::GetSaveIntoDB() { return getInt(lfcSaveIntoDB) != 0; }
std::string TLayerFieldDescription::GetSubTypeName() { return getStr(lfcClsName); }
std::string TLayerFieldDescription::GetSubTypeStoredName() { return getStr(lfcClsStoredName); }
int TLayerFieldDescription::GetAggregateType() { return getInt(lfcAggregationType); }
int TLayerFieldDescription::GetNaturalKey() { return getInt(lfcNaturalKey); }
int TLayerFieldDescription::GetAppliedTypeID() { return getInt(lfcFieldTypeRef); }

void TLayerFieldDescription::SetAggregateFunc(const std::string& v) { set(lfcAggregateFunc, Variant(v)); }
void TLayerFieldDescription::SetClsName(const std::string& v) { set(lfcClsName, Variant(v)); }
void TLayerFieldDescription::SetDBName(const std::string& v) { set(lfcDBName, Variant(v)); }
void TLayerFieldDescription::SetDefaultValue(const std::string& v) { set(lfcDefaultValue, Variant(v)); }
void TLayerFieldDescription::SetDisplayLabel(const std::string& v) { set(lfcDisplayLabel, Variant(v)); }
void TLayerFieldDescription::SetEnumID(int v) { set(lfcEnumRef, Variant(v)); }
void TLayerFieldDescription::SetFieldName(const std::string& v) {
  // Raised for any entity, even one of a record still being inserted, where the cursor's setter
  // leaves the flag alone.
  if (owner_) owner_->namesChanged_ = true;
  set(lfcFieldName, Variant(v));
}
void TLayerFieldDescription::SetFieldPosition(int v) { set(lfcFieldPosition, Variant(v)); }
void TLayerFieldDescription::SetFieldRole(int v) { set(lfcFieldRole, Variant(v)); }
void TLayerFieldDescription::SetFieldSize(int v) { set(lfcFieldSize, Variant(v)); }
void TLayerFieldDescription::SetFieldType(int v) { set(lfcFieldType, Variant(v)); }
void TLayerFieldDescription::SetFormula(const std::string& v) {
  // Splits at the same 512 characters as the cursor's setter but does not enlarge the second
  // column first.
  TRecordRules{[this](int c) { return get(c); }, [this](int c, const Variant& x) { set(c, x); }}.SetFormula(v);
}
void TLayerFieldDescription::SetHandlerName(const std::string& v) { set(lfcHandlerName, Variant(v)); }
void TLayerFieldDescription::SetHidden(bool v) { set(lfcHidden, Variant(v ? 1 : 0)); }
void TLayerFieldDescription::SetHiddenColumn(bool v) {
  // As with the cursor, false leaves the code as it is.
  if (v) set(lfcHidden, Variant(2));
}
void TLayerFieldDescription::SetID(int v) { set(lfcID, Variant(v)); }
void TLayerFieldDescription::SetLinkedField(int v) { set(lfcLinkedField, Variant(v)); }
void TLayerFieldDescription::SetLinkedName(const std::string& v) { set(lfcLinkedName, Variant(v)); }
void TLayerFieldDescription::SetMask(const std::string& v) { set(lfcMask, Variant(v)); }
void TLayerFieldDescription::SetReadOnly(bool v) {
  TRecordRules{[this](int c) { return get(c); }, [this](int c, const Variant& x) { set(c, x); }}.SetReadOnly(v);
}
void TLayerFieldDescription::SetRequired(bool v) { set(lfcRequired, Variant(v ? 1 : 0)); }
void TLayerFieldDescription::SetValidateValues(bool v) { set(lfcValidateValues, Variant(v ? 1 : 0)); }
void TLayerFieldDescription::SetWidth(int v) { set(lfcWidth, Variant(v)); }
void TLayerFieldDescription::SetReadOnlyManual(bool v) {
  TRecordRules{[this](int c) { return get(c); }, [this](int c, const Variant& x) { set(c, x); }}.SetReadOnlyManual(v);
}
void TLayerFieldDescription::SetSaveIntoDB(bool v) { set(lfcSaveIntoDB, Variant(v ? 1 : 0)); }
void TLayerFieldDescription::SetSubTypeName(const std::string& v) { set(lfcClsName, Variant(v)); }
void TLayerFieldDescription::SetSubTypeStoredName(const std::string& v) { set(lfcClsStoredName, Variant(v)); }
// Written without comparing first: a write into the buffer starts no edit, so there is none to
// avoid.
void TLayerFieldDescription::SetAggregateType(int v) { set(lfcAggregationType, Variant(v)); }
void TLayerFieldDescription::SetNaturalKey(int v) { set(lfcNaturalKey, Variant(v)); }
void TLayerFieldDescription::SetAppliedTypeID(int v) { set(lfcFieldTypeRef, Variant(v)); }
bool TLayerFieldDescription::IsLongField() { return getStr(lfcDBName).find(',') != std::string::npos; }
bool TLayerFieldDescription::IsBlobField() {
  const int t = getInt(lfcFieldType);
  return t == 16 || t == 17;
}
std::string TLayerFieldDescription::GetNote() {
  // The notes manager belongs to the owner, so a released entity has an empty note.
  return owner_ ? GetBlobAsText(owner_->notesManager_, getInt(lfcID), 0) : std::string();
}

}  // namespace vt
