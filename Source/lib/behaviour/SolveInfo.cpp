/*
 * Holds the plan of a layer calculation: a dataset of numbered operations, the source layers by
 * alias, parameter renamings per source and rounding formats per field. TLayerSolveInfo creates
 * the operations dataset together with a separate dataset for solve data, and refers to the target
 * layer through its stub where there is one. Aliases and field names are matched without regard to
 * case throughout. Adding a source twice keeps the first layer, while a repeated format or
 * renaming replaces the earlier value.
 */
#include "lib/behaviour/SolveInfo.h"

#include "lib/foundation/LayerUtils.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// TLayerSolveOperations

TLayerSolveOperations::TLayerSolveOperations() {
  AddFieldDef("OperationID", TFieldType::ftInteger);
  AddFieldDef("OperationType", TFieldType::ftInteger);
  AddFieldDef("FieldName", TFieldType::ftString, 1024);
  AddFieldDef("SourceLayerName", TFieldType::ftString, 255);
  AddFieldDef("SourceFieldName", TFieldType::ftString, 1024);
  AddFieldDef("Keys", TFieldType::ftString, 1024);
  AddFieldDef("InsertFlag", TFieldType::ftInteger);
  AddFieldDef("Operand1", TFieldType::ftString, 4512);
  AddFieldDef("Operand2", TFieldType::ftString, 4512);
  AddFieldDef("Operand3", TFieldType::ftString, 4512);
  AddFieldDef("FieldsMapping", TFieldType::ftString, 16384);
  AddFieldDef("Position", TFieldType::ftInteger);
  AddFieldDef("GroupLevel", TFieldType::ftInteger);
  AddFieldDef("CheckZeroFieldName", TFieldType::ftString, 255);
  SetCachedUpdates(true);
  Open();
  // Rows started by Append/Insert and rows written by grouping or pumping
  // are numbered alike.
  SetOnOperation([this](TStaticSet&, int operation, bool after) {
    // Numbering waits for the call after the insert, when the new row is the current one and
    // numberRow can set its field.
    if (after && operation == dsoInsert) numberRow();
  });
  // Here the row is given as a buffer and need not be the current record, so the number is written
  // straight into it. Both handlers draw on next_, which keeps the numbers distinct across the two
  // ways of adding rows.
  SetOnCreateRecord([this](TStaticSet&, TStaticSet*, TRecordBuffer buffer) {
    FieldByName("OperationID")->Sector()->SetBufInteger(buffer, next_++);
  });
}

void TLayerSolveOperations::numberRow() { FieldByName("OperationID")->SetAsInteger(next_++); }

// The row gets its OperationID through the insert handler; the other fields are left for the
// caller to fill.
void TLayerSolveOperations::AppendOperation() { Append(); }

namespace {
std::string Text(const TStaticSet& ds, const char* name) { return ds.FieldByName(name)->AsString(); }
int Int(const TStaticSet& ds, const char* name) { return ds.FieldByName(name)->AsInteger(); }
}  // namespace

int TLayerSolveOperations::GetOperationID() const { return Int(*this, "OperationID"); }
int TLayerSolveOperations::GetOperationType() const { return Int(*this, "OperationType"); }
std::string TLayerSolveOperations::GetFieldName() const { return Text(*this, "FieldName"); }
std::string TLayerSolveOperations::GetSourceLayerName() const { return Text(*this, "SourceLayerName"); }
std::string TLayerSolveOperations::GetSourceFieldName() const { return Text(*this, "SourceFieldName"); }
std::string TLayerSolveOperations::GetKeys() const { return Text(*this, "Keys"); }
bool TLayerSolveOperations::GetInsertFlag() const { return Int(*this, "InsertFlag") != 0; }
std::string TLayerSolveOperations::GetOperand1() const { return Text(*this, "Operand1"); }
std::string TLayerSolveOperations::GetOperand2() const { return Text(*this, "Operand2"); }
std::string TLayerSolveOperations::GetOperand3() const { return Text(*this, "Operand3"); }
std::string TLayerSolveOperations::GetFieldsMapping() const { return Text(*this, "FieldsMapping"); }
int TLayerSolveOperations::GetPosition() const { return Int(*this, "Position"); }
// Null is answered as -1, which keeps "no level given" apart from a real level 0.
int TLayerSolveOperations::GetGroupLevel() const {
  return HasGroupLevel() ? Int(*this, "GroupLevel") : -1;
}
bool TLayerSolveOperations::HasGroupLevel() const { return !FieldByName("GroupLevel")->IsNull(); }
std::string TLayerSolveOperations::GetCheckZeroFieldName() const { return Text(*this, "CheckZeroFieldName"); }
// Reads the number from another dataset with the same field, such as a copy of the operations, at
// its current row.
int TLayerSolveOperations::GetOperationID(const TStaticSet& dataSet) { return Int(dataSet, "OperationID"); }

// ---------------------------------------------------------------------------
// TLayerSolveInfo

TLayerSolveInfo::TLayerSolveInfo(const Ptr<ILayer>& target) {
  // The target is held strongly only when it has no stub; otherwise the stub is kept and asked for
  // the layer on demand, so this object does not itself hold the layer. The identifier is stored
  // at once and can be read without the layer.
  if (target) {
    stub_ = target->GetLayerStub();
    if (!stub_) strongTarget_ = target;
    targetId_ = target->GetLayerID();
  }
  operations_ = Make<TLayerSolveOperations>();
  solveData_ = Make<TStaticSet>();
  solveData_->SetCachedUpdates(true);
}

TLayerSolveInfo::~TLayerSolveInfo() = default;

Ptr<ILayer> TLayerSolveInfo::Get_TargetLayer() const {
  if (strongTarget_) return strongTarget_;
  return stub_ ? stub_->GetLayer() : nullptr;
}

// The first layer registered under an alias stays; a later one under the same alias is ignored.
// Order of adding is kept, as GetSourceLayerByIndex relies on it.
void TLayerSolveInfo::AddSourceLayer(const Ptr<ILayer>& layer, const std::string& alias) {
  if (GetSourceLayer(alias)) return;
  sources_.emplace_back(UpperCase(alias), layer);
}

Ptr<ILayer> TLayerSolveInfo::GetSourceLayer(const std::string& alias) const {
  for (const auto& s : sources_)
    if (SameText(s.first, alias)) return s.second;
  return nullptr;
}

Ptr<ILayer> TLayerSolveInfo::GetSourceLayerByIndex(int index) const {
  if (index < 0 || index >= SourceLayerCount()) return nullptr;
  return sources_[static_cast<std::size_t>(index)].second;
}

namespace {
// Comma text of name=value pairs, read and written in order.
std::vector<std::pair<std::string, std::string>> ReadPairs(const std::string& text) {
  // Only the first equals sign divides an item: "a=b=c" gives the name a and the value "b=c". An
  // item without one gets an empty value.
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& item : FillCommaText(text)) {
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) out.emplace_back(item, "");
    else out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return out;
}
void SetPair(std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name,
             const std::string& value) {
  // A known name keeps its place and only its value changes, so the order of the pairs is stable
  // when mappings are merged.
  for (auto& p : pairs)
    if (SameText(p.first, name)) {
      p.second = value;
      return;
    }
  pairs.emplace_back(name, value);
}
}  // namespace

// Keys read target=source, while the mapping runs from source to target. With no earlier mapping,
// "ID=DocID, Name" gives "$Layer.DocID=$Layer.ID,$Layer.Name=$Layer.Name". Pairs stored before for
// the alias are read back first, so repeated calls add to them, and a source field named again
// takes the newer target.
void TLayerSolveInfo::AddParamsRenameMapping(const std::string& alias, const std::string& keys) {
  std::vector<std::pair<std::string, std::string>> pairs = ReadPairs(GetParamsRenameMapping(alias));
  for (const std::string& raw : Split(keys, ',')) {
    const std::size_t eq = raw.find('=');
    if (eq == std::string::npos) {
      const std::string n = Trim(raw);
      // A star names no single field, so there is nothing to rename.
      if (n.empty() || n == "*") continue;
      SetPair(pairs, "$Layer." + n, "$Layer." + n);
      continue;
    }
    const std::string t = Trim(std::string_view(raw).substr(0, eq));
    const std::string v = Trim(std::string_view(raw).substr(eq + 1));
    if (v.empty() || v[0] == '\'' || v[0] == '"') continue;  // a literal
    // Only a plain field can be renamed; a computed value has no one parameter behind it.
    if (v.find('(') != std::string::npos || v.find('+') != std::string::npos) continue;  // an expression
    SetPair(pairs, "$Layer." + v, "$Layer." + t);
  }
  std::vector<std::string> items;
  for (const auto& p : pairs) items.push_back(p.first + "=" + p.second);
  const std::string text = Join(items, ",");
  for (auto& r : renames_)
    if (SameText(r.first, alias)) {
      r.second = text;
      return;
    }
  renames_.emplace_back(alias, text);
}

// An unknown alias gives empty text, which ReadPairs turns into no pairs, so the first
// AddParamsRenameMapping for an alias needs no special case.
std::string TLayerSolveInfo::GetParamsRenameMapping(const std::string& alias) const {
  for (const auto& r : renames_)
    if (SameText(r.first, alias)) return r.second;
  return {};
}

void TLayerSolveInfo::AddRoundingFormat(const std::string& fieldName, const std::string& format) {
  for (auto& f : formats_)
    if (SameText(f.first, fieldName)) {
      f.second = format;
      return;
    }
  formats_.emplace_back(fieldName, format);
}

// Counts the characters after the first dot: "0.00" gives 2 and "0." gives 0. Without a dot the
// whole format is counted, so "000" gives 3. Characters are counted, not bytes.
int GetScale(const std::string& format) {
  const std::size_t dot = format.find('.');
  if (dot == std::string::npos) return static_cast<int>(Utf8Length(format));
  return static_cast<int>(Utf8Length(std::string_view(format).substr(dot + 1)));
}

}  // namespace vt
