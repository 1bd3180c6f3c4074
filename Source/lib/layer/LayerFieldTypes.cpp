/*
 * Turns layer field descriptions into dataset fields and grid columns, one strategy object per
 * numeric field type. ReadLayerFieldAttrs copies a description row into plain attributes; the type
 * found in the LayerFieldTypes table then builds the field through AttachField and the column
 * through CreateColumn, and converts typed text in SetValueFromString. Masks, valid characters and
 * default expressions travel in the settings that the layer field classes carry, reached through
 * LayerFieldSettings. Column callbacks read the column's Field when they are called, not when they
 * are made, so the field can be bound later. The character set and mask helpers serve both the
 * fields and the types.
 */
#include "lib/layer/LayerFieldTypes.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Exceptions.h"
#include "platform/expr/ClsMasks.h"
#include "platform/expr/DateUtils.h"
#include "platform/text/Text.h"

namespace vt {

// Decodes with the ICU macro, which advances i itself and returns a negative value for an
// ill-formed sequence. Such a sequence becomes U+FFFD, so bad input still yields text and never
// stops the caller.
std::u32string Utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

namespace {

std::u32string CodePoints(std::string_view s) { return Utf8ToCodePoints(s); }

// Four bytes are enough for any UTF-8 sequence. ICU sets err for a surrogate or a value above
// U+10FFFF, and such a character is left out of the result.
void AppendUtf8(std::string& out, char32_t c) {
  char buf[4];
  std::int32_t len = 0;
  UBool err = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), len, 4, static_cast<UChar32>(c), err);
  if (!err) out.append(buf, static_cast<std::size_t>(len));
}

}  // namespace

std::string CodePointsToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

namespace {

// Accepts a null pointer, so the column callbacks can pass a Field that is not bound yet.
bool IsIntegerField(const TField* f) { return f && f->DataType() == TFieldType::ftInteger; }

// Puts the dataset of a field into edit mode unless it is editing already.
void EnsureEditing(TField& f) {
  // A field outside a dataset has no state to switch and can be written directly. A dataset in
  // dsInsert is left alone as well, since its new row is already editable.
  TStaticSet* ds = f.DataSet();
  if (!ds) return;
  if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
}


// '+', '-', '0'..'9'.
TCharSet SignedDigits() {
  TCharSet s = GetRangeSet(U'0', U'9');
  s.Add(U'+');
  s.Add(U'-');
  return s;
}

// ---- edit masks ------------------------------------------------------------

struct TEditMaskParts {
  std::string Body;
  bool SaveLiterals = true;
  char32_t Blank = U'_';
};

// Splits "body;save;blank" into its parts. For "!00.00;0;_" the body is "!00.00", literals are not
// saved and the blank is "_". Parts left out keep the defaults of TEditMaskParts: literals saved,
// blank "_".
TEditMaskParts SplitEditMask(std::string_view mask) {
  // Fields are separated by ";" not escaped by "\"; the last two are optional.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // The backslash stays in the part together with the character it protects, because
    // ParseMaskBody resolves the escape later. Dropping it here would turn an escaped "0" into an
    // input position.
    if (mask[i] == '\\' && i + 1 < mask.size()) {
      parts.back() += mask[i];
      parts.back() += mask[++i];
      continue;
    }
    if (mask[i] == ';') {
      parts.emplace_back();
      continue;
    }
    parts.back() += mask[i];
  }
  TEditMaskParts r;
  // Only the last two parts can be options. "a;b;0;_" gives four parts, so the first two are
  // joined back into the body "a;b".
  if (parts.size() > 3) {
    // Extra separators belong to the body.
    std::string body;
    for (std::size_t i = 0; i + 2 < parts.size(); ++i) body += (i ? ";" : "") + parts[i];
    parts = {body, parts[parts.size() - 2], parts.back()};
  }
  r.Body = parts[0];
  // Anything but "0" keeps the literals, an empty part included.
  if (parts.size() >= 2) r.SaveLiterals = Trim(parts[1]) != "0";
  if (parts.size() >= 3 && !parts[2].empty()) r.Blank = CodePoints(parts[2]).front();
  return r;
}

bool IsMaskPositionChar(char32_t c) {
  switch (c) {
    case U'L': case U'l': case U'A': case U'a': case U'C': case U'c':
    case U'0': case U'9': case U'#':
      return true;
    default:
      return false;
  }
}

// One output cell of a mask: either a position filled from the value, or a literal shown as it
// stands. For a position, Literal holds the mask character, which the formatter does not use.
struct TMaskItem {
  bool Position;
  char32_t Literal;
};

// Turns the body into cells, one per output character. "!" produces no cell and sets reverse
// wherever it stands; "<" and ">" are dropped without changing case. A backslash makes the next
// character a literal, while a backslash at the very end is itself a literal.
std::vector<TMaskItem> ParseMaskBody(std::string_view body, bool& reverse) {
  std::vector<TMaskItem> items;
  reverse = false;
  auto cps = CodePoints(body);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c == U'!') {
      reverse = true;
      continue;
    }
    if (c == U'>' || c == U'<') continue;
    if (c == U'\\' && i + 1 < cps.size()) {
      items.push_back({false, cps[++i]});
      continue;
    }
    items.push_back({IsMaskPositionChar(c), c});
  }
  return items;
}

}  // namespace

// Lays the text over the mask cells. With "!00.00;0;0" the text "123" is placed from the right and
// gives "01.23"; with "00.00;0;_" it is placed from the left and gives "12.3_". The result has as
// many characters as the mask has cells, and text that does not fit is cut at the end filled last.
// Characters are not checked against the kind of position.
std::string FormatMaskText(std::string_view editMask, std::string_view text) {
  TEditMaskParts parts = SplitEditMask(editMask);
  bool reverse = false;
  auto items = ParseMaskBody(parts.Body, reverse);
  auto value = CodePoints(text);
  // Every cell starts as the blank, so positions the text does not reach need no further step.
  std::vector<char32_t> out(items.size(), parts.Blank);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].Position) out[i] = items[i].Literal;
  if (!reverse) {
    std::size_t v = 0;
    for (std::size_t i = 0; i < items.size() && v < value.size(); ++i) {
      if (!items[i].Position) {
        if (value[v] == items[i].Literal) ++v;  // a literal typed with the text
        continue;
      }
      out[i] = value[v++];
    }
  } else {
    std::size_t v = value.size();
    // The index is tested before it is decremented, which lets an unsigned counter run down to
    // cell 0 without wrapping.
    for (std::size_t i = items.size(); i-- > 0 && v > 0;) {
      if (!items[i].Position) {
        if (value[v - 1] == items[i].Literal) --v;
        continue;
      }
      out[i] = value[--v];
    }
  }
  std::string r;
  for (char32_t c : out) AppendUtf8(r, c);
  return r;
}

// ---------------------------------------------------------------------------
// TCharSet

void TCharSet::AddRange(char32_t low, char32_t high) {
  if (high < low) return;
  std::vector<std::pair<char32_t, char32_t>> out;
  out.reserve(ranges_.size() + 1);
  bool placed = false;
  for (const auto& r : ranges_) {
    if (r.second + 1 < low) {
      out.push_back(r);
    } else if (high + 1 < r.first) {
      if (!placed) {
        out.emplace_back(low, high);
        placed = true;
      }
      out.push_back(r);
    } else {
      low = std::min(low, r.first);
      high = std::max(high, r.second);
    }
  }
  if (!placed) out.emplace_back(low, high);
  std::sort(out.begin(), out.end());
  ranges_ = std::move(out);
}

void TCharSet::AddChars(std::string_view utf8) {
  for (char32_t c : CodePoints(utf8)) Add(c);
}

void TCharSet::Merge(const TCharSet& other) {
  for (const auto& r : other.ranges_) AddRange(r.first, r.second);
}

// Finds the first range that starts after c and steps back one: the ranges are sorted and
// disjoint, so only that one can hold c. If no range starts at or before c, there is nothing to
// step back to and the answer is false.
bool TCharSet::Contains(char32_t c) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                             [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
  if (it == ranges_.begin()) return false;
  --it;
  return c >= it->first && c <= it->second;
}

// Empty text passes, even against an empty set. The meaning "an empty set allows everything"
// belongs to IsValidFieldChar and is not applied here.
bool TCharSet::ContainsAll(std::string_view utf8) const {
  for (char32_t c : CodePoints(utf8))
    if (!Contains(c)) return false;
  return true;
}

std::size_t TCharSet::Count() const {
  std::size_t n = 0;
  // Both ends belong to the range, hence the extra one. The sum counts no character twice because
  // the ranges are disjoint.
  for (const auto& r : ranges_) n += static_cast<std::size_t>(r.second - r.first) + 1;
  return n;
}

// ---------------------------------------------------------------------------
// Field attributes

TLayerFieldAttrs ReadLayerFieldAttrs(const TStaticSet& ds) {
  auto str = [&](const char* name) -> std::string {
    TField* f = ds.FindField(name);
    return f ? f->AsString() : std::string();
  };
  auto num = [&](const char* name) -> int {
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
  };
  TLayerFieldAttrs a;
  a.FieldName = str("FieldName");
  a.DisplayLabel = str("DisplayLabel");
  a.FieldType = num("FieldType");
  a.FieldRole = num("FieldRole");
  a.DefaultValue = str("DefaultValue");
  int ro = num("ReadOnly");
  a.ReadOnly = ro == 1;
  // ReadOnly has several levels. 1 locks both the field and the column, 2 locks only the column,
  // and 3 lifts the column lock that role 4 otherwise brings. So ReadOnly 0 with FieldRole 4 gives
  // a column closed to manual input over a field that code may still write.
  a.ReadOnlyManual = ro == 1 || ro == 2 || (a.FieldRole == 4 && ro != 3);
  a.Required = num("Required") != 0;
  a.Hidden = num("Hidden") == 1;
  a.FieldSize = num("FieldSize");
  a.Mask = str("Mask");
  a.ClsName = str("ClsName");
  a.EnumId = num("EnumRef");
  a.AggregateFunc = str("AggregateFunc");
  a.Width = num("Width");
  a.ValidateValues = num("ValidateValues") != 0;
  return a;
}

// ---------------------------------------------------------------------------
// Field settings and the layer field classes

TLayerFieldSettings* LayerFieldSettings(TField* field) noexcept {
  auto s = dynamic_cast<ILayerFieldSettings*>(field);
  return s ? &s->LayerSettings() : nullptr;
}

const TLayerFieldSettings* LayerFieldSettings(const TField* field) noexcept {
  auto s = dynamic_cast<const ILayerFieldSettings*>(field);
  return s ? &s->LayerSettings() : nullptr;
}

// Fields without settings, and settings with an empty set, restrict nothing.
bool IsValidFieldChar(const TField& field, char32_t c) {
  const TLayerFieldSettings* s = LayerFieldSettings(&field);
  return !s || s->ValidChars.Empty() || s->ValidChars.Contains(c);
}

// True for masks with the blank "0" and literals not saved, the form
// TLayerStringFieldType::CreateField builds. DisplayText and SetAsString treat values under such a
// mask as zero-padded digit strings.
bool TLayerStrFormatedField::BlankZeroMask() const {
  if (settings_.EditMask.empty()) return false;
  TEditMaskParts p = SplitEditMask(settings_.EditMask);
  return p.Blank == U'0' && !p.SaveLiterals;
}

std::string TLayerStrFormatedField::DisplayText() const {
  // A null must be caught before formatting, or a zero-blank mask would show it as a row of zeros.
  if (IsNull()) return {};
  if (settings_.EditMask.empty()) return AsString();
  std::string text = FormatMaskText(settings_.EditMask, AsString());
  if (BlankZeroMask()) std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

// Under a zero-blank mask the padded digits are stored without literals: with "!00.00;0;0" the
// input "123" is formatted as "01.23" and kept as "0123". Characters other than digits and spaces
// are dropped, and a space counts as 0.
void TLayerStrFormatedField::SetAsString(std::string_view v) {
  if (!BlankZeroMask()) {
    TStringField::SetAsString(v);
    return;
  }
  // Empty input has to become null here. Formatted, it would come out as "00.00" and be stored as
  // "0000", a real value.
  if (v.empty()) {
    Clear();
    return;
  }
  std::string formatted = FormatMaskText(settings_.EditMask, v), digits;
  for (char c : formatted) {
    if (c == ' ')
      digits += '0';
    else if (c >= '0' && c <= '9')
      digits += c;
  }
  TStringField::SetAsString(digits);
}

// The base class knows nothing of the layer settings, so they are copied here. Without this a
// field made from another's definition would lose its mask.
void TLayerStrFormatedField::AssignDef(const TField& source) {
  TStringField::AssignDef(source);
  if (auto s = dynamic_cast<const ILayerFieldSettings*>(&source)) settings_ = s->LayerSettings();
}

// Shows the code through the mask and, when NameOf is set and finds something, the name after a
// space. Without a name the code stands alone, with no trailing space.
std::string TLayerClsField::DisplayText() const {
  if (IsNull()) return {};
  std::string code = AsString();
  if (!settings_.EditMask.empty()) {
    try {
      code = FormatCLS(AsLargeInt(), settings_.EditMask);
    } catch (const EClsMaskError&) {
      // A code the mask cannot show is shown as the number.
    }
  }
  if (!NameOf) return code;
  std::string name = NameOf(AsString());
  return name.empty() ? code : code + " " + name;
}

void TLayerClsField::AssignDef(const TField& source) {
  TIntegerField::AssignDef(source);
  if (auto s = dynamic_cast<const ILayerFieldSettings*>(&source)) settings_ = s->LayerSettings();
  // The name lookup is kept outside the settings and exists only in this class, so it needs its
  // own cast and copy.
  if (auto s = dynamic_cast<const TLayerClsField*>(&source)) NameOf = s->NameOf;
}

// ---------------------------------------------------------------------------
// Columns

TLayerColumn& TLayerColumns::Add() {
  items_.push_back(std::make_unique<TLayerColumn>());
  return *items_.back();
}

TLayerColumn* TLayerColumns::FindByFieldName(std::string_view fieldName) const {
  for (const auto& c : items_)
    if (SameText(c->FieldName, fieldName)) return c.get();
  return nullptr;
}

namespace {
// A function-local static is built on first use, so the query can be set or read during static
// initialization too.
std::function<bool()>& CtrlQuery() {
  static std::function<bool()> q;
  return q;
}
}  // namespace

void SetCtrlKeyQuery(std::function<bool()> query) { CtrlQuery() = std::move(query); }

// Reports false until a query has been set, so code that runs without a keyboard takes the plain
// path.
bool CtrlKeyDown() {
  auto& q = CtrlQuery();
  return q ? q() : false;
}

// ---------------------------------------------------------------------------
// Base type

TField* TLayerFieldTypeBase::AttachField(TStaticSet& ds, std::unique_ptr<TField> field, const std::string& name,
                                         int size) {
  return AddFieldToDataSet(ds, std::move(field), name, size);
}

// Sets the attributes first and hands the field over last, so it joins the dataset already
// configured. The dataset side takes ownership; the returned pointer is only for further setup. A
// size of 0 leaves the size the class chose.
TField* TLayerFieldTypeBase::AttachField(TStaticSet& ds, std::unique_ptr<TField> field, const TLayerFieldAttrs& d,
                                         int size) {
  if (size != 0) field->SetSize(size);
  field->SetDisplayLabel(d.DisplayLabel);
  field->SetRequired(d.Required);
  // Roles -1 and 0 make the field read-only whatever the description's own flag says.
  field->SetReadOnly(d.ReadOnly || d.FieldRole == -1 || d.FieldRole == 0);
  return AddFieldToDataSet(ds, std::move(field), d.FieldName);
}

TField* TLayerFieldTypeBase::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TLongStringField>>(), name, 255);
}

// Applies what all column kinds share. The CreateColumn overrides run it first, directly or
// through their base, and then adjust the result, so they can test c.ReadOnly as set here from
// ReadOnlyManual.
void TLayerFieldTypeBase::CustomizeCommonColumnAttribute(TLayerColumn& c, const TLayerFieldAttrs& d) {
  c.FieldName = d.FieldName;
  c.Name = TransliterateText("cgLayerView" + d.FieldName);
  c.Caption = d.DisplayLabel;
  c.TitleOptions |= toTitleBit2 | toTitleBit3 | toTitleBit5;
  if (d.ReadOnly || d.FieldRole == 3) c.Options &= ~coEditing;
  if (d.Hidden) c.Options |= lcoHidden;
  c.Options |= coBit5;
  c.ReadOnly = d.ReadOnlyManual;
  if (d.Width > 0) c.Width = d.Width;
  if (d.FieldRole == 1 || d.FieldRole == 2 || d.FieldRole == 4) c.TitleOptions |= toTitleBit0;
  // Long strings get an edit button. The test uses the strict ReadOnly, so a column closed only to
  // manual typing still has the button.
  if (d.FieldType == 3 && d.FieldSize >= 255 && !d.ReadOnly) c.EditStyle |= esEditButton;
  if (!d.AggregateFunc.empty()) {
    switch (d.FieldType) {
      // Only these field types can carry a summary. For other types, or for a function name not in
      // the table, SummaryKind keeps its initial value.
      case 1: case 2: case 4: case 7: case 23: {
        static const std::pair<const char*, int> kinds[] = {
            {"sum", lskSum}, {"min", lskMin}, {"max", lskMax}, {"avg", lskAvg}, {"count", lskCount}};
        std::string f = Trim(d.AggregateFunc);
        for (const auto& k : kinds)
          if (SameText(f, k.first)) {
            c.SummaryKind = k.second;
            break;
          }
        break;
      }
      default:
        break;
    }
  }
}

TLayerColumn& TLayerFieldTypeBase::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                ILayerEnumSource*) const {
  TLayerColumn& c = columns.Add();
  CustomizeCommonColumnAttribute(c, d);
  return c;
}

void TLayerFieldTypeBase::SetValueFromString(TField& field, std::string_view text) const { field.SetAsString(text); }

// ---------------------------------------------------------------------------
// Integer kinds

TField* TLayerIntegerFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TIntegerField>>(), name);
}

TField* TLayerIntegerFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TIntegerField>>();
  f->LayerSettings().EditMask = d.Mask;
  return AttachField(ds, std::move(f), d);
}

// Builds on the integer column and routes editing through the check state callbacks. The callbacks
// look the field up again on each call and do nothing, or report unchecked or empty text, while
// none is bound.
TLayerColumn& TLayerFlagFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerIntegerFieldType::CreateColumn(columns, d, enums);
  TLayerColumn* col = &c;
  c.EditStyle |= esCheckBox;
  // This test must come before ReadOnly is forced to true below. Reversed, no flag column would
  // get a setter and none could be changed.
  if (!c.ReadOnly) {
    c.SetCheckState = [col](TLayerCheckState state) {
      TField* f = col->Field;
      if (!IsIntegerField(f)) return;
      EnsureEditing(*f);
      if (state == cbChecked)
        f->SetAsInteger(1);
      else if (state == cbUnchecked) {
        // Unchecking with Ctrl held writes null instead of 0, but only where the field may be
        // empty. The check box shows both as unchecked; GetText tells them apart, with empty text
        // for null and "Нет" for 0.
        if (!f->Required() && CtrlKeyDown())
          f->Clear();
        else
          f->SetAsInteger(0);
      }
    };
  }
  c.ReadOnly = true;
  c.GetCheckState = [col]() {
    TField* f = col->Field;
    return IsIntegerField(f) && !f->IsNull() && f->AsInteger() == 1 ? cbChecked : cbUnchecked;
  };
  c.GetText = [col]() -> std::string {
    TField* f = col->Field;
    if (!f || f->IsNull()) return {};
    return f->AsInteger() != 0 ? "Да" : "Нет";
  };
  return c;
}

// The first three words mean 1 and the last three 0, so their order in the array matters. Other
// text goes to the field's own conversion.
void TLayerFlagFieldType::SetValueFromString(TField& field, std::string_view text) const {
  static const char* const words[] = {"True", "Да", "1", "False", "Нет", "0"};
  for (int i = 0; i < 6; ++i)
    if (SameText(text, words[i])) {
      field.SetAsInteger(i < 3 ? 1 : 0);
      return;
    }
  field.SetAsString(text);
}

// Shows the enum's names in a drop-down while the field holds the numbers. As with flags, the
// style is chosen from the described ReadOnly before it is forced to true, and changes then come
// through CloseUpList.
TLayerColumn& TLayerEnumFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerIntegerFieldType::CreateColumn(columns, d, enums);
  TLayerColumn* col = &c;
  if (!c.ReadOnly) c.EditStyle |= esDropDown;
  c.ReadOnly = true;
  if (d.EnumId != 0) {
    c.PickList.clear();
    // The blank entry lets the user empty an optional field. Its value -1 is the mark that
    // CloseUpList turns into null, so it cannot serve as an ordinary enum value.
    if (!d.Required) c.PickList.push_back({" ", -1});
    if (enums) {
      Ptr<TStaticSet> values = enums->GetEnum(d.EnumId);
      if (values) {
        TField* name = values->FieldByName("Name");
        TField* val = values->FieldByName("Val");
        for (values->First(); !values->Eof(); values->Next()) c.PickList.push_back({name->AsString(), val->AsInteger()});
        values->Finalize();
      }
    }
  }
  c.GetText = [col]() -> std::string {
    TField* f = col->Field;
    if (!f || f->IsNull()) return {};
    int v = f->AsInteger();
    // The first entry with the value wins. A number missing from the list shows as empty text,
    // while the field keeps it.
    for (const auto& item : col->PickList)
      if (item.Value == v) return item.Text;
    return {};
  };
  c.CloseUpList = [col](int index) {
    TField* f = col->Field;
    // An index outside the list, such as a list closed without a choice, leaves the field and the
    // dataset state untouched.
    if (!f || index < 0 || index >= static_cast<int>(col->PickList.size())) return true;
    EnsureEditing(*f);
    int v = col->PickList[static_cast<std::size_t>(index)].Value;
    if (v == -1)
      f->Clear();
    else
      f->SetAsInteger(v);
    return true;
  };
  return c;
}

TLayerColumn& TLayerReferenceFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                     ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerIntegerFieldType::CreateColumn(columns, d, enums);
  // The column is still created, so it can be found by field name; it is only marked hidden.
  c.Options |= lcoHidden;
  return c;
}

TLayerColumn& TLayerDetailFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                  ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerIntegerFieldType::CreateColumn(columns, d, enums);
  c.Options |= lcoHidden;
  return c;
}

// Keeps a set of choices in one integer, one bit per list entry. The bit is the entry's position
// in PickList, not its Val: the value 5 has bits 0 and 2 set and shows the first and third names,
// joined with "; ".
TLayerColumn& TLayerMultiEnumFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                     ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerIntegerFieldType::CreateColumn(columns, d, enums);
  TLayerColumn* col = &c;
  if (!c.ReadOnly) c.EditStyle |= esDropDown | esCheckList;
  c.ReadOnly = true;
  // No blank entry is added here, unlike the single enum. It would take position 0 and shift every
  // name to the wrong bit.
  if (d.EnumId != 0 && enums) {
    c.PickList.clear();
    Ptr<TStaticSet> values = enums->GetEnum(enums->GetEnumNameByID(d.EnumId));
    if (values) {
      TField* name = values->FieldByName("Name");
      TField* val = values->FieldByName("Val");
      for (values->First(); !values->Eof(); values->Next()) c.PickList.push_back({name->AsString(), val->AsInteger()});
      values->Finalize();
    }
  }
  // Null counts as no bits set. The unsigned type keeps all 32 bits usable in shifts, so a stored
  // -1 reads as every bit set.
  auto bits = [col]() -> std::uint32_t {
    TField* f = col->Field;
    return f && !f->IsNull() ? static_cast<std::uint32_t>(f->AsLargeInt()) : 0u;
  };
  c.GetListCheckState = [bits](int i) {
    if (i < 0 || i > 31) return cbUnchecked;
    return (bits() >> i) & 1u ? cbChecked : cbUnchecked;
  };
  // Changes one bit and writes the whole number back, leaving the other bits as they were.
  // Unchecking the last entry stores 0, not null. States other than checked and unchecked write
  // nothing.
  c.SetListCheckState = [col, bits](TLayerCheckState state, int i) {
    TField* f = col->Field;
    if (!f || i < 0 || i > 31) return;
    EnsureEditing(*f);
    std::uint32_t v = bits();
    if (state == cbChecked)
      v |= 1u << i;
    else if (state == cbUnchecked)
      v &= ~(1u << i);
    else
      return;
    // Goes back through the signed type, so entry 31 is stored as the sign bit and the number
    // becomes negative; bits() reads it back unchanged.
    f->SetAsInteger(static_cast<std::int32_t>(v));
  };
  c.GetText = [col, bits]() -> std::string {
    TField* f = col->Field;
    if (!f || f->IsNull()) return {};
    std::uint32_t v = bits();
    std::vector<std::string> names;
    // Stops at 32 entries, since a shift by the full width of the type is undefined.
    for (std::size_t i = 0; i < col->PickList.size() && i < 32; ++i)
      if ((v >> i) & 1u) names.push_back(col->PickList[i].Text);
    return Join(names, "; ");
  };
  // Nothing is left to store when the list closes, because SetListCheckState has already written
  // each change.
  c.CloseUpList = [](int) { return true; };
  return c;
}

// ---------------------------------------------------------------------------
// String kinds

namespace {
// A missing or negative size falls back to 255, the size CreateFieldDefault uses as well.
int StringSize(const TLayerFieldAttrs& d) { return d.FieldSize > 0 ? d.FieldSize : 255; }
}  // namespace

TField* TLayerStringFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  std::unique_ptr<TField> f;
  if (!d.Mask.empty()) {
    auto m = std::make_unique<TLayerStrFormatedField>();
    // Wraps the described mask so that it fills from the right, drops literals and pads with
    // zeros: "00.00" becomes "!00.00;0;0". This is the form BlankZeroMask looks for, so changing
    // the suffix would switch off the zero padding in the field.
    m->LayerSettings().EditMask = "!" + d.Mask + ";0;0";
    f = std::move(m);
  } else {
    f = std::make_unique<TLayerField<TLongStringField>>();
  }
  return AttachField(ds, std::move(f), d, StringSize(d));
}

TField* TLayerIntToStrFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  TField* f = TLayerStringFieldType::CreateFieldDefault(ds, name);
  // The pointer is used without a test, so the string type must go on creating field classes that
  // carry layer settings. The same holds for the other types that narrow ValidChars after
  // creation.
  LayerFieldSettings(f)->ValidChars = SignedDigits();
  return f;
}

TField* TLayerIntToStrFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  TField* f = TLayerStringFieldType::CreateField(ds, d);
  LayerFieldSettings(f)->ValidChars = SignedDigits();
  return f;
}

namespace {
// Signed digits plus the capital letters C, I, L, V and X. Matching is by exact character, so the
// small letters are refused.
TCharSet DocumentNumberChars() {
  TCharSet s = SignedDigits();
  s.AddChars("CILVX");
  return s;
}
}  // namespace

TField* TLayerDocumentNumberFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  TField* f = TLayerStringFieldType::CreateFieldDefault(ds, name);
  LayerFieldSettings(f)->ValidChars = DocumentNumberChars();
  return f;
}

TField* TLayerDocumentNumberFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  TField* f = TLayerStringFieldType::CreateField(ds, d);
  LayerFieldSettings(f)->ValidChars = DocumentNumberChars();
  return f;
}

namespace {
TCharSet DecimalChars() {
  TCharSet s = GetRangeSet(U'0', U'9');
  s.Add(U'.');
  return s;
}
}  // namespace

TField* TLayerMultiNumericFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  TField* f = TLayerStringFieldType::CreateFieldDefault(ds, name);
  LayerFieldSettings(f)->ValidChars = DecimalChars();
  return f;
}

// Here the mask is a list of allowed characters, not an edit mask, so the field is built directly
// instead of through the string type. The mask "\9./" allows digits, the point and the slash; an
// empty or blank one allows digits and the point.
TField* TLayerMultiNumericFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TLongStringField>>();
  std::string mask = Trim(d.Mask);
  f->LayerSettings().ValidChars = mask.empty() ? DecimalChars() : StringToFieldChars(mask);
  return AttachField(ds, std::move(f), d, StringSize(d));
}

TLayerColumn& TLayerMultiNumericFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                        ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerStringFieldType::CreateColumn(columns, d, enums);
  c.EditStyle |= esEditButton;
  return c;
}

// String classifier codes: the package's formatted string field. That field
// restricts no characters, so the letters that classifier codes may carry
// besides its own are accepted anyway; no valid-character set is kept.
TField* TLayerStringClsFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TStrFormatedField>>(), name);
}

TField* TLayerStringClsFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TStrFormatedField>>();
  if (!d.Mask.empty()) {
    // The edit mask names no blank, so SplitEditMask would give "_", and BlankZeroMask's zero
    // padding does not apply. The display format gets the bare mask, which SetValueFromString
    // looks at first.
    f->LayerSettings().EditMask = "!" + d.Mask + ";0";
    f->SetDisplayFormat(d.Mask);
  }
  f->LayerSettings().ClsName = d.ClsName;
  return AttachField(ds, std::move(f), d, StringSize(d));
}

void TLayerStringClsFieldType::SetValueFromString(TField& field, std::string_view text) const {
  std::string mask;
  if (auto s = dynamic_cast<TStrFormatedField*>(&field)) mask = s->DisplayFormat();
  if (mask.empty())
    if (auto st = LayerFieldSettings(&field)) mask = st->EditMask;
  // The stored value is the bare code; write it past the field's own
  // formatting so that it is not unformatted twice.
  field.SetValue(Variant(UnFormatClsStr(text, mask)));
}

// ---------------------------------------------------------------------------
// Money

void TLayerSummaField::SetValue(const Variant& v) {
  if (!v.IsClear() && !(v.IsString() && v.StringRef().empty())) {
    const Variant c = Convert(v);
    // The clamp keeps the power between 10^0 and 10^15 whatever number of decimals the field
    // reports.
    const int scale = std::clamp(Decimals(), 0, 15);
    if (c.IsNumeric() && std::fabs(c.AsDouble()) >= std::pow(10.0, 15 - scale))
      throw EDataSetError("TField", "SetValue",
                          "значение поля \"" + DisplayLabel() + "\" не умещается в 15 значащих цифр при " +
                              std::to_string(scale) + " знаках после запятой (задано " + FloatToText(c.AsDouble()) +
                              ")");
  }
  TLayerField<TFltFormatedField>::SetValue(v);
}

TField* TLayerSummaFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  auto f = std::make_unique<TLayerSummaField>();
  f->LayerSettings().DefaultExpression = "0";
  return AttachField(ds, std::move(f), name);
}

TField* TLayerSummaFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerSummaField>();
  // Without a mask, amounts get "0.00", which SetExpressionFieldMask turns into two decimals and a
  // space between thousands.
  SetExpressionFieldMask(*f, d.Mask.empty() ? std::string("0.00") : d.Mask);
  f->LayerSettings().DefaultExpression = d.DefaultValue;
  return AttachField(ds, std::move(f), d);
}

TField* TLayerBCDFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  auto f = std::make_unique<TLayerField<TCurrField>>();
  f->LayerSettings().DefaultExpression = "0";
  return AttachField(ds, std::move(f), name);
}

// The described mask is not used for this type; only the default expression is passed on.
TField* TLayerBCDFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TCurrField>>();
  f->LayerSettings().DefaultExpression = d.DefaultValue;
  return AttachField(ds, std::move(f), d);
}

// ---------------------------------------------------------------------------
// Dates, classifiers, blobs

TField* TLayerNewDateFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TNewDateField>>(), name);
}

TField* TLayerNewDateFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TNewDateField>>();
  if (d.ValidateValues) f->LayerSettings().DateCheck = 2;
  return AttachField(ds, std::move(f), d);
}

TLayerColumn& TLayerNewDateFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                   ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerFieldTypeBase::CreateColumn(columns, d, enums);
  if (!c.ReadOnly) c.EditStyle |= esDropDown | esCalendar;
  return c;
}

// Both branches start from the same integer date. An integer field stores it as it is, while a
// date field needs it converted to a day number first.
void TLayerNewDateFieldType::SetValueFromString(TField& field, std::string_view text) const {
  int date = StringToDateEx(text);
  if (field.DataType() == TFieldType::ftInteger)
    field.SetAsInteger(date);
  else
    field.SetAsDateTime(IntDateToDayNumber(date));
}

TField* TLayerClsFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerClsField>(), name);
}

TField* TLayerClsFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  if (MaskLength(d.Mask) > 9) {
    auto f = std::make_unique<TLayerField<TFltFormatedField>>();
    f->SetDecimals(0);
    f->SetThousandSep("");
    f->LayerSettings().EditMask = d.Mask;
    f->LayerSettings().ClsName = d.ClsName;
    return AttachField(ds, std::move(f), d);
  }
  auto f = std::make_unique<TLayerClsField>();
  f->LayerSettings().EditMask = d.Mask;
  f->LayerSettings().ClsName = d.ClsName;
  return AttachField(ds, std::move(f), d);
}

// Text without a point is taken as the bare number. With a point it is a formatted code, and the
// field's own mask is used to turn it back into the number.
void TLayerClsFieldType::SetValueFromString(TField& field, std::string_view text) const {
  if (text.find('.') == std::string_view::npos) {
    field.SetAsString(text);
    return;
  }
  const TLayerFieldSettings* s = LayerFieldSettings(&field);
  field.SetAsLargeInt(UnFormatCLS(text, s ? s->EditMask : std::string()));
}

TField* TLayerDateTimeFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TDateTimeField>>(), name);
}

TField* TLayerDateTimeFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  return AttachField(ds, std::make_unique<TLayerField<TDateTimeField>>(), d);
}

TField* TLayerBlobFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TBlobField>>(), name);
}

TField* TLayerBlobFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  return AttachField(ds, std::make_unique<TLayerField<TBlobField>>(), d);
}

TLayerColumn& TLayerBlobFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                ILayerEnumSource* enums) const {
  TLayerColumn& c = TLayerFieldTypeBase::CreateColumn(columns, d, enums);
  c.ReadOnly = true;
  c.EditStyle |= esEditButton;
  return c;
}

TField* TLayerTextBlobFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  return AttachField(ds, std::make_unique<TLayerField<TLongStringField>>(), name, 8192);
}

// The size is fixed at 8192 and the FieldSize of the description is ignored.
TField* TLayerTextBlobFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  return AttachField(ds, std::make_unique<TLayerField<TLongStringField>>(), d, 8192);
}

TField* TLayerMemoFieldType::CreateFieldDefault(TStaticSet& ds, const std::string& name) const {
  auto f = std::make_unique<TLayerField<TMemoField>>();
  f->LayerSettings().BinaryBlob = true;
  return AttachField(ds, std::move(f), name);
}

TField* TLayerMemoFieldType::CreateField(TStaticSet& ds, const TLayerFieldAttrs& d) const {
  auto f = std::make_unique<TLayerField<TMemoField>>();
  f->LayerSettings().BinaryBlob = true;
  // A size below 1 means none was given, and 65535 is used instead.
  return AttachField(ds, std::move(f), d, d.FieldSize < 1 ? 65535 : d.FieldSize);
}

// Adds the column itself instead of calling the base, because the kind is set before the common
// attributes are applied.
TLayerColumn& TLayerMemoFieldType::CreateColumn(TLayerColumns& columns, const TLayerFieldAttrs& d,
                                                ILayerEnumSource*) const {
  TLayerColumn& c = columns.Add();
  c.Kind = TLayerColumnKind::Memo;
  CustomizeCommonColumnAttribute(c, d);
  return c;
}

// ---------------------------------------------------------------------------
// The table

const TLayerFieldTypeBase& TLayerFieldTypes::GetFieldType(int code) const {
  auto it = types_.find(code);
  if (it == types_.end())
    throw Exception("TLayerFieldTypes.GetFieldType: Неизвестный тип поля " + std::to_string(code));
  return *it->second;
}

const TLayerFieldTypeBase* TLayerFieldTypes::FindFieldType(int code) const noexcept {
  auto it = types_.find(code);
  return it == types_.end() ? nullptr : it->second.get();
}

// Replaces the type already held for the code and destroys the old object, so references obtained
// earlier from GetFieldType for that code must no longer be used.
void TLayerFieldTypes::SetFieldType(int code, std::unique_ptr<TLayerFieldTypeBase> type) {
  types_[code] = std::move(type);
}

std::vector<int> TLayerFieldTypes::Codes() const {
  std::vector<int> out;
  for (const auto& [code, type] : types_) out.push_back(code);
  return out;
}

namespace {
// Maps the FieldType codes of the descriptions to their types. Several codes share a class: 1 and
// 15, 2 and 4, 14 and 19. Code 21 has no entry, so looking it up raises.
// CustomizeCommonColumnAttribute tests some of these codes directly and must be kept in step with
// this table.
std::unique_ptr<TLayerFieldTypes> BuildLayerFieldTypes() {
  auto t = std::make_unique<TLayerFieldTypes>();
  t->SetFieldType(1, std::make_unique<TLayerIntegerFieldType>());
  t->SetFieldType(2, std::make_unique<TLayerSummaFieldType>());
  t->SetFieldType(3, std::make_unique<TLayerStringFieldType>());
  t->SetFieldType(22, std::make_unique<TLayerStringClsFieldType>());
  t->SetFieldType(4, std::make_unique<TLayerSummaFieldType>());
  t->SetFieldType(5, std::make_unique<TLayerNewDateFieldType>());
  t->SetFieldType(6, std::make_unique<TLayerClsFieldType>());
  t->SetFieldType(7, std::make_unique<TLayerFlagFieldType>());
  t->SetFieldType(8, std::make_unique<TLayerEnumFieldType>());
  t->SetFieldType(9, std::make_unique<TLayerRefFieldType>());
  t->SetFieldType(10, std::make_unique<TLayerIntToStrFieldType>());
  t->SetFieldType(11, std::make_unique<TLayerDateTimeFieldType>());
  t->SetFieldType(12, std::make_unique<TLayerDocumentNumberFieldType>());
  t->SetFieldType(13, std::make_unique<TLayerReferenceFieldType>());
  t->SetFieldType(14, std::make_unique<TLayerDetailFieldType>());
  t->SetFieldType(15, std::make_unique<TLayerIntegerFieldType>());
  t->SetFieldType(16, std::make_unique<TLayerBlobFieldType>());
  t->SetFieldType(17, std::make_unique<TLayerTextBlobFieldType>());
  t->SetFieldType(18, std::make_unique<TLayerMultiEnumFieldType>());
  t->SetFieldType(19, std::make_unique<TLayerDetailFieldType>());
  t->SetFieldType(20, std::make_unique<TLayerMultiNumericFieldType>());
  t->SetFieldType(23, std::make_unique<TLayerBCDFieldType>());
  t->SetFieldType(24, std::make_unique<TLayerMemoFieldType>());
  return t;
}
}  // namespace

// The table is built on the first call and shared from then on. The language guarantees that
// concurrent first calls build it once, and callers get it as const.
const TLayerFieldTypes& LayerFieldTypes() {
  static const std::unique_ptr<TLayerFieldTypes> table = BuildLayerFieldTypes();
  return *table;
}

// ---------------------------------------------------------------------------
// Mask routines

std::string ClearMask(std::string_view mask) {
  std::size_t n = mask.size();
  while (n > 0 && mask[n - 1] == '#') --n;
  return std::string(mask.substr(0, n));
}

// Works on whatever the field offers: the formats go to the layer settings, the decimals and
// separator to a formatted float. For "0.00" the display format is ",0.00", the edit format
// "0.00", with 2 decimals and a space between thousands. An empty mask clears the formats and the
// separator but leaves the decimals alone.
void SetExpressionFieldMask(TField& field, const std::string& mask) {
  TLayerFieldSettings* s = LayerFieldSettings(&field);
  auto* flt = dynamic_cast<TFltFormatedField*>(&field);
  if (mask.empty()) {
    if (s) {
      s->EditFormat.clear();
      s->DisplayFormat.clear();
      s->StoredMask.clear();
    }
    if (flt) flt->SetThousandSep("");
    return;
  }
  if (s) {
    s->StoredMask = ClearMask(mask);
    s->DisplayFormat = "," + mask;
    s->EditFormat = mask;
  }
  if (flt) {
    std::size_t dot = mask.find('.');
    int decimals = 0;
    // Counts both required and optional digits and stops at the first other character, so "0.0##"
    // gives 3 decimals. A mask without a point gives 0.
    if (dot != std::string::npos)
      for (std::size_t i = dot + 1; i < mask.size() && (mask[i] == '0' || mask[i] == '#'); ++i) ++decimals;
    flt->SetDecimals(decimals);
    flt->SetThousandSep(" ");
  }
}

// Counts the characters other than points, which for a classifier mask is the number of digits in
// the code: "00.00.00" gives 6.
int MaskLength(std::string_view mask) {
  int n = 0;
  for (char32_t c : CodePoints(mask))
    if (c != U'.') ++n;
  return n;
}

TCharSet GetRangeSet(char32_t low, char32_t high) {
  TCharSet s;
  s.AddRange(low, high);
  return s;
}

// Builds a character set from a mask in which a backslash and a letter name a whole range and
// other characters stand for themselves. "\A\9/" allows A to Z, the digits and the slash. An
// unknown letter after a backslash adds nothing.
TCharSet StringToFieldChars(std::string_view mask) {
  TCharSet s;
  bool escape = false;
  for (char32_t c : CodePoints(mask)) {
    if (c == U' ' || c == U',' || c == U'-') continue;
    if (escape) {
      escape = false;
      switch (c) {
        case U'9': s.AddRange(U'0', U'9'); break;
        case U'A': s.AddRange(U'A', U'Z'); break;
        case U'a': s.AddRange(U'a', U'z'); break;
        // The Cyrillic ranges follow code point order, and Ё and ё lie outside them. A mask that
        // should allow these letters has to list them itself.
        case U'А': s.AddRange(U'А', U'Я'); break;
        case U'а': s.AddRange(U'а', U'я'); break;
        default: break;
      }
    } else if (c == U'\\') {
      escape = true;
    } else {
      s.Add(c);
    }
  }
  return s;
}

}  // namespace vt
