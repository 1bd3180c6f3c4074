// Linked fields: the base rule, the eleven kinds of the layer model, the
// factory and the routines over kind descriptions.

#include "lib/layer/LinkedFields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lib/foundation/GeneralUtils.h"
#include "lib/layer/MoneyRounding.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// These types get the numeric rules of CanChangeField and TSimpleNullCopyLinkedInfo, where 0
// counts as an unfilled field; the other types are judged by null alone.
bool isNumericField(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return true;
    default: return false;
  }
}

bool isStringField(const TField& f) {
  return f.DataType() == TFieldType::ftString || f.DataType() == TFieldType::ftMemo;
}

// General float-to-text: up to 15 significant digits.
std::string floatText(double v) {
  // The comparison holds for negative zero too. The resulting text is compared with a field's text
  // to decide on a write, so "-0" against "0" would count as a change.
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  // Fifteen digits hide binary noise and trailing zeros are dropped: 0.1 + 0.2 gives "0.3" and
  // 1234.50 gives "1234.5".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Text-to-float of a parent text; an unparsable text raises the conversion
// error.
double textToFloat(const std::string& text) {
  double v = 0;
  if (!TryTextToFloat(text, v)) throw Exception("'" + text + "' is not a valid floating point value");
  return v;
}

// Parent text as a number, an empty text counting as 0.
double parentNumber(const std::string& text) { return text.empty() ? 0.0 : textToFloat(text); }

std::string roundedText(long double v) { return floatText(RoundSumma(static_cast<double>(v))); }

// Puts the dataset into edit mode unless it already edits or inserts.
void ensureEditing(TStaticSet& data) {
  // Callers do this immediately before a write, so a record whose values already agree is not put
  // into edit mode.
  if (data.State() == TDataSetState::dsBrowse) data.Edit();
}

}  // namespace

// ---- TLinkedFieldInfo --------------------------------------------------------

void TLinkedFieldInfo::AddLinkedField(const std::string& linkName, const std::string& fieldName,
                                      std::uint8_t flags) {
  links_.push_back(std::make_unique<TFieldLinkInfo>(linkName, flags, fieldName));
}

// The link stays owned by links_. The pointer remains valid when more links are added, because the
// vector holds pointers and not the structures themselves.
TFieldLinkInfo* TLinkedFieldInfo::GetLinkedFields(const std::string& linkName) const {
  for (const auto& l : links_)
    if (SameText(l->LinkedName, linkName)) return l.get();
  return nullptr;
}

TFieldLinkInfo* TLinkedFieldInfo::GetLinkedFieldByName(const std::string& fieldName) const {
  for (const auto& l : links_)
    if (SameText(l->FieldName, fieldName)) return l.get();
  return nullptr;
}

// The first link of the field decides. An lfActive flag on a later link to the same field has no
// effect here.
bool TLinkedFieldInfo::IsActiveLink(const std::string& fieldName) const {
  TFieldLinkInfo* l = GetLinkedFieldByName(fieldName);
  return l && (l->Flags & lfActive);
}

bool TLinkedFieldInfo::IsParentField(const std::string& name) const { return SameText(parent_, name); }

// With parent "Client", key "Id" and one link from "Name" to field "ClientName" the result is
// "keys=Client;Client=Id;ClientName=Name". The prefix ends in a semicolon, so there is one to drop
// even without links.
std::string TLinkedFieldInfo::CreateMapping(const std::string& keyField) {
  std::string m = "keys=" + parent_ + ";" + parent_ + "=" + keyField + ";";
  for (const auto& l : links_) m += l->FieldName + "=" + l->LinkedName + ";";
  m.pop_back();
  return m;
}

// The base kind has no data to open and just sets the flag, which tells GetLinkedValue that a
// surrounding SynchronizeValues has already prepared the data.
void TLinkedFieldInfo::InitInnerData(const std::string&) { innerReady_ = true; }
void TLinkedFieldInfo::DoneInnerData() { innerReady_ = false; }

// The base answer is the parent's own text, so LookupByActiveField finds no difference and leaves
// the parent alone.
std::string TLinkedFieldInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  return data.FieldByName(parent_)->AsString();
}

// False means there is no value for the link; InnerSynchronizeValues then leaves the child
// untouched, which differs from returning true with an empty text.
bool TLinkedFieldInfo::InnerGetLinkedValue(const std::string&, const std::string&, std::string&) { return false; }

// Decides whether newText may replace the child's content. Equal text is refused first, which
// avoids needless edits and change events. lfNoEmpty then concerns the new text, lfNoOverwrite the
// old content.
bool TLinkedFieldInfo::CanChangeField(TFieldLinkInfo& link, TField& field, const std::string& newText) {
  if (field.AsString() == newText) return false;
  if (newText.empty() && (link.Flags & lfNoEmpty)) return false;
  if (isNumericField(field)) {
    // In a numeric child 0 counts as unfilled: with lfNoOverwrite a child holding 25 is kept,
    // while one holding 0 may still be filled.
    if (field.AsInteger() != 0 && (link.Flags & lfNoOverwrite)) return false;
    if (newText == "0" && (link.Flags & lfNoEmpty)) return false;
    return true;
  }
  // Outside the numeric types a child is filled as soon as it is not null.
  return !(!field.IsNull() && (link.Flags & lfNoOverwrite));
}

// False lets a parent recomputed from one child pass its new value on to the other children; kinds
// that compute the parent from all children override this.
bool TLinkedFieldInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string&) { return false; }

void TLinkedFieldInfo::InnerFullSynchronizeValues(TStaticSet& data) {
  for (data.First(); !data.Eof(); data.Next()) {
    SynchronizeValues(data);
    // The edit opened by the synchronization is settled here, before Next moves the cursor to
    // another record.
    data.CheckBrowseMode();
  }
}

void TLinkedFieldInfo::InnerSynchronizeValues(TStaticSet& data, const std::string& parentValue) {
  // Links are handled in the order they were added, and a value written for one is already in the
  // record when a later link is computed from data.
  for (const auto& l : links_) {
    TField* f = data.FindField(l->FieldName);
    // A dataset may lack some of the linked fields; such links are skipped without an error.
    if (!f) continue;
    if ((l->Flags & lfOnlyWhenNull) && !f->IsNull()) continue;
    std::string text;
    if (GetLinkedValue(l->LinkedName, parentValue, data, text) && CanChangeField(*l, *f, text)) {
      ensureEditing(data);
      f->SetAsString(text);
    }
  }
}

// Works both inside and outside a synchronization. Inside, the inner data is already prepared and
// is reused for all links; a direct call prepares it for this one value and releases it again,
// also when the lookup throws.
bool TLinkedFieldInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue, TStaticSet&,
                                      std::string& value) {
  if (innerReady_) return InnerGetLinkedValue(linkName, parentValue, value);
  InitInnerData(parentValue);
  try {
    const bool ok = InnerGetLinkedValue(linkName, parentValue, value);
    DoneInnerData();
    return ok;
  } catch (...) {
    DoneInnerData();
    throw;
  }
}

void TLinkedFieldInfo::SynchronizeValues(TStaticSet& data) {
  // The lock is set while LookupByActiveField writes the parent. If that write is routed back
  // here, the children must not be recomputed from it.
  if (locked_ || links_.empty()) return;
  TField* parent = data.FindField(parent_);
  if (!parent) return;
  // A copy is taken, so the links are computed from the same parent text whatever the writes to
  // the children set off.
  const std::string value = parent->AsString();
  // This stands before the try block: if an override throws here, synchronizing_ is still false
  // and DoneInnerData is not called, so the override has to release what it had acquired.
  InitInnerData(value);
  // Writing an active child may come back through RouteLinkedFieldChange. With this flag set
  // LookupByActiveField returns at once, which breaks the loop from parent to child to parent.
  synchronizing_ = true;
  try {
    InnerSynchronizeValues(data, value);
  } catch (...) {
    synchronizing_ = false;
    DoneInnerData();
    throw;
  }
  synchronizing_ = false;
  DoneInnerData();
}

void TLinkedFieldInfo::FullSynchronizeValues(TStaticSet& data) {
  // Nothing is touched, not even the controls, when there is nothing to synchronize.
  if (locked_ || links_.empty() || !data.FindField(parent_) || data.IsEmpty()) return;
  data.DisableControls();
  const TBookmark bm = data.GetBookmark();
  // The pending edit is settled before the jump back, and the bookmark is tested first because its
  // record may no longer be there after the pass.
  auto restore = [&] {
    data.CheckBrowseMode();
    if (data.BookmarkValid(bm)) data.GotoBookmark(bm);
    data.EnableControls();
  };
  try {
    InnerFullSynchronizeValues(data);
  } catch (...) {
    // A second error during the restore is swallowed so that the caller receives the one that
    // stopped the pass.
    try {
      restore();
    } catch (...) {
    }
    throw;
  }
  restore();
}

// The parent is tested first, so a field that is both parent and child of the rule is treated as
// the parent. A field foreign to the rule has no handbook.
bool TLinkedFieldInfo::CanShowHandbook(const std::string& fieldName) {
  if (IsParentField(fieldName)) return CanShowHandbookForParent();
  if (TFieldLinkInfo* l = GetLinkedFieldByName(fieldName)) return CanShowHandbookForLink(*l);
  return false;
}
bool TLinkedFieldInfo::CanShowHandbookForParent() { return false; }
bool TLinkedFieldInfo::CanShowHandbookForLink(TFieldLinkInfo& link) { return (link.Flags & lfHandbook) != 0; }
bool TLinkedFieldInfo::NeedActivateAfterHandbook() { return false; }
void TLinkedFieldInfo::ShowHandbook() {}

// The way from child to parent, the counterpart of SynchronizeValues. The two guard each other:
// synchronizing_ stops this method during a synchronization, and locked_ can stop a
// synchronization started by the parent write below.
void TLinkedFieldInfo::LookupByActiveField(TStaticSet& data, const std::string& fieldName) {
  if (synchronizing_) return;
  TFieldLinkInfo* link = GetLinkedFieldByName(fieldName);
  if (!link || !(link->Flags & lfActive)) return;
  synchronizing_ = true;
  try {
    // The lock must be in place before the parent is written, since that write may itself trigger
    // SynchronizeValues.
    locked_ = LockSynchronizeByActiveField(data, fieldName);
    const std::string value = GetParentValueByChild(data, *link);
    TField* parent = data.FieldByName(parent_);
    // The comparison is by text; an unchanged parent is not written, so the record is not put into
    // edit mode for it.
    if (value != parent->AsString()) {
      ensureEditing(data);
      parent->SetAsString(value);
    }
  } catch (...) {
    synchronizing_ = false;
    locked_ = false;
    throw;
  }
  synchronizing_ = false;
  locked_ = false;
}

// A field that is neither parent nor child of the rule is accepted, so callers may ask about any
// field.
bool TLinkedFieldInfo::ValidateValueChange(TStaticSet& data, const std::string& fieldName, std::string& message) {
  if (IsParentField(fieldName)) return ValidateParentChange(data, message);
  if (TFieldLinkInfo* l = GetLinkedFieldByName(fieldName)) return ValidateLinkedValueChange(data, *l, message);
  return true;
}
bool TLinkedFieldInfo::ValidateParentChange(TStaticSet&, std::string&) { return true; }
bool TLinkedFieldInfo::ValidateLinkedValueChange(TStaticSet&, TFieldLinkInfo&, std::string&) { return true; }
void TLinkedFieldInfo::SetDefaultValues() {}
void TLinkedFieldInfo::ReadCustomAttributes() {}
void TLinkedFieldInfo::SetCustomAttribute(const std::string&, const std::string&) {}

// The base kind ignores the column and gives one link name per line, each with a line end, the
// last one included.
std::string TLinkedFieldInfo::GetVisibleExpandedColumnLinkedFieldList(const std::string&) {
  std::string out;
  for (const auto& l : links_) out += l->LinkedName + "\n";
  return out;
}

// ---- TLinkedFieldInfoEx ------------------------------------------------------

void TLinkedFieldInfoEx::SetProject(const Ptr<IInterface>& project) {
  // On Linux this file holds the program name and its arguments, separated by zero bytes. The
  // string keeps those bytes, so the search covers the arguments as well. If the file cannot be
  // opened the line is empty and remote_ becomes false.
  std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
  remote_ = UpperCase(line).find("QWARTA.EXE") != std::string::npos;
  project_ = project;
}

// ---- the kinds ---------------------------------------------------------------

bool TSimpleCopyLinkedInfo::InnerGetLinkedValue(const std::string&, const std::string& parentValue,
                                                std::string& value) {
  value = parentValue;
  return true;
}

// Overrides GetLinkedValue and not InnerGetLinkedValue because it needs the child's present
// content, which the inner form does not receive.
bool TSimpleNullCopyLinkedInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                               TStaticSet& data, std::string& value) {
  TFieldLinkInfo* l = GetLinkedFields(linkName);
  TField* f = l ? data.FindField(l->FieldName) : nullptr;
  if (!f) return false;
  // A numeric child holding 0 is taken as empty and gets the copy; a text child must be null.
  const bool empty = isNumericField(*f) ? f->AsInteger() == 0 : f->IsNull();
  if (!empty) return false;
  value = parentValue;
  return true;
}

namespace {
// Adds up the children except the given one, compared by address; with nullptr all are added.
// Flags play no part, so inactive children count too.
double childSum(TStaticSet& data, const std::vector<std::unique_ptr<TFieldLinkInfo>>& links,
                const TFieldLinkInfo* except) {
  double sum = 0;
  for (const auto& l : links)
    if (l.get() != except) sum += data.FieldByName(l->FieldName)->AsFloat();
  return sum;
}
}  // namespace

std::string TSumFieldsLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  return floatText(RoundSumma(childSum(data, links_, nullptr)));
}

// The last link takes the remainder and the others are left alone. With parent 100 and children
// 30, 20 and a last one, the last becomes 100 - 30 - 20 = 50. The order of adding links therefore
// matters.
bool TActiveSumFieldsLinkedInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                                TStaticSet& data, std::string& value) {
  if (links_.empty() || !SameText(links_.back()->LinkedName, linkName)) return false;
  const long double parent = parentNumber(parentValue);
  value = roundedText(parent - static_cast<long double>(childSum(data, links_, links_.back().get())));
  return true;
}
// After a child was edited the parent is already the sum of the children, so it must not be spread
// back into the last one.
bool TActiveSumFieldsLinkedInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string&) { return true; }

// The first link is the minuend, the rest are subtracted: 100, 30 and 20 give 50.
std::string TSubFieldsLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  if (links_.empty()) return floatText(0);
  const long double first = data.FieldByName(links_.front()->FieldName)->AsFloat();
  return roundedText(first - static_cast<long double>(childSum(data, links_, links_.front().get())));
}

// Solves the same relation for the first link: parent 50 with further children 30 and 20 gives
// 100.
bool TActiveSubFieldsLinkedInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                                TStaticSet& data, std::string& value) {
  if (links_.empty() || !SameText(links_.front()->LinkedName, linkName)) return false;
  const long double parent = parentNumber(parentValue);
  value = roundedText(static_cast<long double>(childSum(data, links_, links_.front().get())) + parent);
  return true;
}
bool TActiveSubFieldsLinkedInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string&) { return true; }

std::string TMultiplyFieldsLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  // Rounding happens once, on the finished product, so the factors enter with their full
  // precision.
  double product = 1;
  for (const auto& l : links_) product *= data.FieldByName(l->FieldName)->AsFloat();
  return floatText(RoundSumma(product));
}

// ---- percentage --------------------------------------------------------------

namespace {
constexpr const char* kPercentLink = "Percent";
constexpr const char* kValueLink = "Value";
constexpr const char* kPercentRangeMessage = "Значение процента должно находиться в диапазоне [0 .. 100]";
constexpr const char* kPercentOverBaseMessage = "Процентная сумма не может превышать базовую сумму.";
}  // namespace

void TPercentValueLinkedInfo::CheckLinks(const std::string& kind) const {
  for (const char* name : {kPercentLink, kValueLink})
    if (!GetLinkedFields(name))
      throw Exception("Связанное поле \"" + parent_ + "\" вида \"" + kind + "\": не задана связь \"" + name + "\"");
}

namespace {
// Repeats the test of CheckLinks at the time of use, so a rule that never went through
// CheckLinkedFieldRule still fails with a message naming the field and the link.
TField& linkField(TStaticSet& data, const TLinkedFieldInfo& info, const char* linkName, const std::string& kind) {
  TFieldLinkInfo* l = info.GetLinkedFields(linkName);
  if (!l)
    throw Exception("Связанное поле \"" + info.ParentField() + "\" вида \"" + kind + "\": не задана связь \"" +
                    linkName + "\"");
  return *data.FieldByName(l->FieldName);
}
// The kind name is needed for error messages alone; the derived class has to be asked for, since
// it is a TPercentValueLinkedInfo as well.
std::string percentKind(const TLinkedFieldInfo& info) {
  return dynamic_cast<const TPercentValueWithNullLinkedInfo*>(&info) ? "PercentValueWithNull" : "PercentValue";
}
}  // namespace

// The parent is the percentage of the base in "Value": base 200 and percent 15 give 30. The wide
// type keeps the intermediate product from being rounded early.
std::string TPercentValueLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  const long double v = linkField(data, *this, kValueLink, percentKind(*this)).AsFloat();
  const long double p = linkField(data, *this, kPercentLink, percentKind(*this)).AsFloat();
  return roundedText(v * p / 100.0L);
}

// Recomputes the children after the amount changed. A nonzero base is kept and the percent
// follows: amount 30 on base 200 gives 15. With base 0 the amount itself becomes the base at 100
// percent: amount 50 gives "Value" 50 and "Percent" 100.
bool TPercentValueLinkedInfo::GetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                             TStaticSet& data, std::string& value) {
  const bool isValue = SameText(linkName, kValueLink);
  const bool isPercent = SameText(linkName, kPercentLink);
  // An empty or zero amount says nothing about the base, so the base is not filled from it; the
  // percent is still computed.
  if ((parentValue.empty() || parentValue == "0") && isValue) return false;
  if (!isValue && !isPercent) return false;
  const double v = linkField(data, *this, kValueLink, percentKind(*this)).AsFloat();
  const double p = data.FieldByName(parent_)->AsFloat();
  // Also guards the division below against a zero base.
  if (v != 0) {
    if (isValue) return false;
    value = roundedText(static_cast<long double>(p) / v * 100.0L);
    return true;
  }
  value = isValue ? parentValue : (p != 0 ? "100" : "0");
  return true;
}

// A typed percent must stay as typed and not be replaced by one derived from the rounded amount. A
// changed base does not lock, so the percent may be recomputed after it.
bool TPercentValueLinkedInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string& fieldName) {
  TFieldLinkInfo* l = GetLinkedFieldByName(fieldName);
  return l && SameText(l->LinkedName, kPercentLink);
}

bool TPercentValueLinkedInfo::ValidateParentChange(TStaticSet& data, std::string& message) {
  TField& value = linkField(data, *this, kValueLink, percentKind(*this));
  // Without a base there is nothing to compare with, and any amount is accepted.
  if (value.IsNull()) return true;
  // Both sides are rounded first, so a difference that vanishes in rounding does not reject the
  // amount. An amount equal to the base is allowed.
  if (RoundSumma(data.FieldByName(parent_)->AsFloat()) > RoundSumma(value.AsFloat())) {
    message = kPercentOverBaseMessage;
    return false;
  }
  return true;
}

bool TPercentValueLinkedInfo::ValidateLinkedValueChange(TStaticSet& data, TFieldLinkInfo& link,
                                                        std::string& message) {
  // Only the percent has a range; a change of the base passes without a check.
  if (!SameText(link.LinkedName, kPercentLink)) return true;
  const double p = RoundSumma(data.FieldByName(link.FieldName)->AsFloat());
  if (p < 0 || p > 100) {
    message = kPercentRangeMessage;
    return false;
  }
  return true;
}

// A null percent means the whole base: 200 with no percent gives 200, while an explicit 0 goes
// through the inherited formula and gives 0.
std::string TPercentValueWithNullLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo& link) {
  if (linkField(data, *this, kPercentLink, "PercentValueWithNull").IsNull())
    return roundedText(linkField(data, *this, kValueLink, "PercentValueWithNull").AsFloat());
  return TPercentValueLinkedInfo::GetParentValueByChild(data, link);
}
// Every active child locks. Otherwise a null percent on base 200 would make the parent 200, and
// the synchronization would then write 100 into the percent.
bool TPercentValueWithNullLinkedInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string&) { return true; }

// ---- quarter and months ------------------------------------------------------

bool TQuarterMonthLinkedInfo::InnerGetLinkedValue(const std::string& linkName, const std::string& parentValue,
                                                  std::string& value) {
  // The whole quarter goes to the first month and the others get zero: 300 becomes 300, 0, 0,
  // which keeps the inherited sum equal to the parent.
  value = SameText(linkName, "Month1") ? parentValue : "0";
  return true;
}
// Without the lock, changing the second of three months of 100 to 150 would make the parent 350
// and then collapse the months to 350, 0, 0.
bool TQuarterMonthLinkedInfo::LockSynchronizeByActiveField(TStaticSet&, const std::string&) { return true; }

// ---- expression --------------------------------------------------------------

void TExpressionListLinkedInfo::SetCustomAttribute(const std::string& name, const std::string& value) {
  if (!SameText(name, "Formula")) return;
  // The old expression is dropped first: if the new formula does not compile, the object is left
  // without one and evaluate returns an empty text.
  expr_.reset();
  formula_ = value;
  expr_ = CompileExpression(value);
  // Each identifier becomes an active child under its own name. A link added earlier under that
  // name is found first by GetLinkedFields, which allows an identifier to stand for a differently
  // named field.
  for (const std::string& id : expr_->Identifiers()) AddLinkedField(id, id, lfActive);
}

// Reads the operands from the current record when buffer is NoBuffer, else from the given record
// buffer. The operands are gathered in the order of Identifiers, because the expression asks for
// them by index.
std::string TExpressionListLinkedInfo::evaluate(TStaticSet& data, std::int32_t buffer) {
  if (!expr_) return {};
  const auto& ids = expr_->Identifiers();
  std::vector<Variant> values(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    TFieldLinkInfo* l = GetLinkedFields(ids[i]);
    TField* f = data.FieldByName(l ? l->FieldName : ids[i]);
    const Variant v = buffer == NoBuffer ? f->Value() : f->GetBufValue(buffer);
    // The field type is tested before the null test, so a null string operand arrives as an empty
    // string and not as a null flag.
    if (isStringField(*f)) {
      values[i] = Variant(v.IsClear() ? std::string() : v.AsString());
    } else if (expr_->IsOnlyNullTested(static_cast<int>(i))) {
      // An identifier used solely in null tests is passed as the answer itself, 1 for null and 0
      // for filled, not as its value.
      values[i] = Variant(static_cast<long long>(v.IsClear() ? 1 : 0));
    } else if (v.IsClear()) {
      // Null counts as 0 in arithmetic, so a sum with one unfilled operand still gives the sum of
      // the rest.
      values[i] = Variant(0.0);
    } else if (v.IsString()) {
      values[i] = Variant(StrToFloatDef(v.AsString(), 0.0));
    } else {
      values[i] = Variant(v.AsDouble());
    }
  }
  const Variant r = expr_->Evaluate([&](int i) { return values[static_cast<std::size_t>(i)]; });
  // Unlike in the sum and percentage kinds the result does not pass through RoundSumma; any
  // rounding has to be part of the formula.
  if (r.IsNumeric()) return floatText(r.AsDouble());
  if (r.IsString()) return r.AsString();
  return {};
}

std::string TExpressionListLinkedInfo::GetParentValueByChild(TStaticSet& data, TFieldLinkInfo&) {
  return evaluate(data, NoBuffer);
}

// Computes the parent for one record buffer without edit mode, locks or field events. An empty
// result clears the column; a text that is no number raises the conversion error if the column is
// numeric.
void TExpressionListLinkedInfo::CalcBufField(TStaticSet& data, std::int32_t buffer) {
  const std::string text = evaluate(data, buffer);
  TField* parent = data.FieldByName(parent_);
  // A parent field without a sector has no column to write to, and the result is dropped.
  if (TSector* s = parent->Sector()) {
    if (text.empty())
      s->BufClear(buffer);
    else if (s->DataType() == sdtString || s->DataType() == sdtMemo)
      s->SetBufString(buffer, text);
    else if (s->DataType() == sdtInteger)
      s->SetBufInteger(buffer, static_cast<std::int64_t>(textToFloat(text)));
    else
      s->SetBufFloat(buffer, textToFloat(text));
  }
}

// ---- factory -----------------------------------------------------------------

namespace {
// Gives each kind a creator with an address of its own; classNameOf relies on that to recognize a
// kind by its pointer.
template <class T>
Ptr<TLinkedFieldInfo> makeKind() {
  return Make<T>();
}

struct TKindEntry {
  const char* name;
  const char* className;
  TLinkedFieldInfoClass cls;
};
// The table order is also the order in which the factory lists these kinds in Lines.
const TKindEntry kKinds[] = {
    {"SimpleCopy", "TSimpleCopyLinkedInfo", &makeKind<TSimpleCopyLinkedInfo>},
    {"SimpleNullCopy", "TSimpleNullCopyLinkedInfo", &makeKind<TSimpleNullCopyLinkedInfo>},
    {"Sum", "TSumFieldsLinkedInfo", &makeKind<TSumFieldsLinkedInfo>},
    {"ActiveSum", "TActiveSumFieldsLinkedInfo", &makeKind<TActiveSumFieldsLinkedInfo>},
    {"Sub", "TSubFieldsLinkedInfo", &makeKind<TSubFieldsLinkedInfo>},
    {"ActiveSub", "TActiveSubFieldsLinkedInfo", &makeKind<TActiveSubFieldsLinkedInfo>},
    {"Multiply", "TMultiplyFieldsLinkedInfo", &makeKind<TMultiplyFieldsLinkedInfo>},
    {"PercentValue", "TPercentValueLinkedInfo", &makeKind<TPercentValueLinkedInfo>},
    {"PercentValueWithNull", "TPercentValueWithNullLinkedInfo", &makeKind<TPercentValueWithNullLinkedInfo>},
    {"QuarterMonth", "TQuarterMonthLinkedInfo", &makeKind<TQuarterMonthLinkedInfo>},
    {"Expression", "TExpressionListLinkedInfo", &makeKind<TExpressionListLinkedInfo>},
};

// Kinds from the table are named without creating anything. For another creator one temporary
// object is made at registration and asked for its class, so such a creator must work at that
// moment.
std::string classNameOf(TLinkedFieldInfoClass cls) {
  for (const auto& k : kKinds)
    if (k.cls == cls) return k.className;
  // A kind registered without a creator gets an empty class name, and its line reads "name=".
  if (!cls) return {};
  Ptr<TLinkedFieldInfo> probe = cls();
  return LinkedFieldClassName(*probe);
}
}  // namespace

std::string LinkedFieldClassName(const TLinkedFieldInfo& info) {
  std::string name = info.GetClass();
  // A qualified name is cut after its last colon: "vt::TSumFieldsLinkedInfo" gives
  // "TSumFieldsLinkedInfo".
  const auto colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

TLinkedFieldInfoFactory::TLinkedFieldInfoFactory() {
  for (const auto& k : kKinds) RegisterLinkedFieldInfo(k.name, k.cls);
}

void TLinkedFieldInfoFactory::RegisterLinkedFieldInfo(const std::string& name, TLinkedFieldInfoClass cls) {
  for (const auto& k : kinds_)
    if (SameText(k.first, name)) return;
  // kinds_ and lines_ grow together, so equal positions describe the same kind; a repeated name
  // changes neither.
  kinds_.emplace_back(name, cls);
  lines_.push_back(name + "=" + classNameOf(cls));
}

void TLinkedFieldInfoFactory::RegisterHandlers(const std::vector<THandlerInfo>& handlers) {
  for (const auto& h : handlers) RegisterLinkedFieldInfo(h.Name, h.Class);
}

Ptr<TLinkedFieldInfo> TLinkedFieldInfoFactory::CreateLinkedFieldInfo(const std::string& name) const {
  // A known name registered without a creator gives nil as well, so nil does not prove that the
  // name is unknown.
  for (const auto& k : kinds_)
    if (SameText(k.first, name)) return k.second ? k.second() : nullptr;
  return nullptr;
}

void CheckLinkedFieldRule(TLinkedFieldInfo& info, const std::string& kind) {
  // The cast also matches the derived kind with a null percent; other kinds pass unchecked.
  if (auto* p = dynamic_cast<TPercentValueLinkedInfo*>(&info)) p->CheckLinks(kind);
}

// Two passes, because the field may be a child in one rule and the parent in another. Parents
// above it are brought up to date first, then its own children. Clearing a parent leaves its
// children as they are.
void RouteLinkedFieldChange(const std::vector<Ptr<TLinkedFieldInfo>>& rules, TStaticSet& data, TField& field) {
  const std::string name = field.FieldName();
  for (const auto& r : rules)
    if (r->IsActiveLink(name)) r->LookupByActiveField(data, name);
  for (const auto& r : rules)
    if (r->IsParentField(name) && !field.IsNull()) r->SynchronizeValues(data);
}

// ---- routines ----------------------------------------------------------------

std::string GetHandlersNamesList(const std::vector<THandlerInfo>& handlers, bool useLabels) {
  std::string out;
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    if (i) out += ",";
    out += useLabels ? handlers[i].DisplayLabel : handlers[i].Name;
  }
  return out;
}

// Names are compared with case, unlike in the factory, and with duplicates the last entry wins.
std::string GetHandlersDisplayLabelByName(const std::vector<THandlerInfo>& handlers, const std::string& name) {
  std::string label;
  bool found = false;
  for (const auto& h : handlers)
    if (h.Name == name) {
      label = h.DisplayLabel;
      found = true;
    }
  // A label shorter than two characters cannot hold both quote characters and yields an empty
  // text, as an unknown name does.
  if (!found || label.size() < 2) return {};
  return label.substr(1, label.size() - 2);
}

std::string GetHandlersNameByIndex(const std::vector<THandlerInfo>& handlers, int index) {
  // Tested as a signed number, since a negative index would turn into a huge one in the conversion
  // below.
  if (index < 0 || index >= static_cast<int>(handlers.size()))
    throw EIndexOutOfBoundsException("", "GetHandlersNameByIndex", std::to_string(index));
  return handlers[static_cast<std::size_t>(index)].Name;
}

// Names ignore case and blanks around them, and the first match wins: in "a=F1, b = F2" the name
// "B" gives "F2".
std::string MapFieldName(const std::string& mapping, const std::string& name) {
  std::size_t start = 0;
  while (start <= mapping.size()) {
    std::size_t end = mapping.find(',', start);
    if (end == std::string::npos) end = mapping.size();
    const std::string item = mapping.substr(start, end - start);
    const auto eq = item.find('=');
    // An item without an equals sign is skipped. Only the first one in an item separates, so
    // further ones belong to the field name.
    if (eq != std::string::npos) {
      auto trim = [](std::string s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        return s;
      };
      if (SameText(trim(item.substr(0, eq)), name)) return trim(item.substr(eq + 1));
    }
    // After the last item this lies beyond the end of the text, which ends the loop.
    start = end + 1;
  }
  return name;
}

}  // namespace vt
