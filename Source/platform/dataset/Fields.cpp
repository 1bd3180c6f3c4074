// Columns of the record store, the record store itself and the field classes.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/expr/DateUtils.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

// Keeps records column by column and gives fields typed access to them. A TRelation hands out
// numbered slots (buffers), each TSector holds one column over those slots as a null flag plus a
// vector picked by its data type, and long texts live in pages owned by TTextColumn. A TField
// works on one slot at a time: it converts a value, has it validated, writes it to its sector and
// then tells the dataset. Slots come from AllocBuffer before they are written, as the sector
// setters do not check their range.
const char* FieldTypeName(TFieldType t) noexcept {
  switch (t) {
    case TFieldType::ftUnknown: return "Unknown";
    case TFieldType::ftString: return "String";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftLargeint: return "Largeint";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftCurrency: return "Currency";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftVariant: return "Variant";
  }
  return "Unknown";
}

// Several field types share one column type: Integer and Largeint both give sdtInteger, Date and
// DateTime both give sdtDate. What sets them apart, such as the narrower range or the dropped time
// of day, is therefore left to the field classes.
int SectorDataTypeOf(TFieldType t) noexcept {
  switch (t) {
    case TFieldType::ftString: return sdtString;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return sdtInteger;
    case TFieldType::ftBoolean: return sdtBoolean;
    case TFieldType::ftFloat: return sdtFloat;
    case TFieldType::ftCurrency: return sdtCurrency;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: return sdtDate;
    case TFieldType::ftMemo: return sdtMemo;
    case TFieldType::ftBlob: return sdtBlob;
    case TFieldType::ftUnknown:
    case TFieldType::ftVariant: return sdtVariant;
  }
  return sdtVariant;
}

// ---------------------------------------------------------------------------
// TTextColumn

namespace {
// Shared pages start small (a column of a few texts stays small) and double
// up to kMaxPage; a text of more than a quarter of that has a page of its own.
constexpr std::size_t kFirstPage = 256;
constexpr std::size_t kMaxPage = 64 * 1024;

// Reserves exactly the slots asked for: letting a vector double its capacity
// on top of the record store's own growth left a third of the columns unused.
template <class V>
void resizeExactly(V& v, std::size_t n) {
  // The reserve has to come first, because a resize beyond the capacity may round the new capacity
  // up. A smaller n leaves the capacity as it is.
  if (v.capacity() < n) v.reserve(n);
  v.resize(n);
}
}  // namespace

// Returns room for n bytes that stays owned by pages_. Single texts are not given back: the caller
// books the bytes in live_, and moves them to dead_ when the text goes.
char* TTextColumn::allocate(std::size_t n) {
  // With pages of at most 65,536 bytes, this takes texts from 16,385 bytes on. The shared page in
  // use is not disturbed, because free_ and left_ go on pointing into it although it is no longer
  // the last entry of pages_.
  if (n > kMaxPage / 4) {
    pages_.push_back(std::make_unique<char[]>(n));
    pageBytes_ += n;
    return pages_.back().get();
  }
  if (n > left_) {
    // The rest of the page is left over for good: count it as dead bytes.
    dead_ += left_;
    // Shared pages grow 256, 512, 1,024 and so on up to 65,536. A first text of 1,000 bytes starts
    // at 256 and is doubled below to 1,024. That loop cannot pass the maximum, since n is at most
    // a quarter of it here.
    lastPage_ = std::min(kMaxPage, std::max(kFirstPage, lastPage_ * 2));
    while (lastPage_ < n) lastPage_ *= 2;
    pages_.push_back(std::make_unique<char[]>(lastPage_));
    pageBytes_ += lastPage_;
    free_ = pages_.back().get();
    left_ = lastPage_;
  }
  char* p = free_;
  free_ += n;
  left_ -= n;
  return p;
}

// The last byte of a slot tells its two forms apart: a text of up to 15 bytes lies in the slot
// itself with its length there, a longer one is a pointer and a 32-bit length with the kLong bit
// set. The text passed in may be a view into this same column, and the order of the steps allows
// for that.
void TTextColumn::Set(std::size_t slot, std::string_view v) {
  Slot& s = slots_[slot];
  const bool wasLong = static_cast<unsigned char>(s.raw[15]) & kLong;
  if (wasLong) {
    const std::string_view old = At(slot);
    // Replacing 100 bytes by 40 reuses the place and moves 60 bytes from live_ to dead_. The slot
    // then knows only the 40, so a later text of 60 bytes gets new room. A text of 15 bytes or
    // fewer goes the other way, into the slot itself.
    if (v.size() > 15 && v.size() <= old.size()) {
      // The new text fits where the old one is.
      char* p = const_cast<char*>(old.data());
      // The new text may be a part of the old one, so the two ranges can overlap and memcpy would
      // not do.
      std::memmove(p, v.data(), v.size());
      const auto n = static_cast<std::uint32_t>(v.size());
      std::memcpy(s.raw + sizeof(char*), &n, sizeof n);
      live_ -= old.size() - v.size();
      dead_ += old.size() - v.size();
      return;
    }
  }
  // The new slot is built aside and copied over at the end, because v may point at the bytes
  // inside the old slot.
  Slot next;
  if (v.size() <= 15) {
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!v.empty()) std::memcpy(next.raw, v.data(), v.size());
    next.raw[15] = static_cast<char>(v.size());
  } else {
    // The length field has 32 bits. The throw comes before the slot or the counters are changed.
    if (v.size() > UINT32_MAX) throw EDataSetError("TSector", "SetBufString", "text too long");
    char* p = allocate(v.size());
    std::memcpy(p, v.data(), v.size());
    const auto n = static_cast<std::uint32_t>(v.size());
    std::memcpy(next.raw, &p, sizeof p);
    std::memcpy(next.raw + sizeof p, &n, sizeof n);
    next.raw[15] = static_cast<char>(kLong);
    live_ += v.size();
  }
  if (wasLong) {
    // The old length has to be read before the slot is overwritten below, as it is kept nowhere
    // else.
    const std::size_t n = At(slot).size();
    live_ -= n;
    dead_ += n;
  }
  s = next;
  // Texts counted in live_ have at least 16 bytes each, so zero means that no slot points into a
  // page any more.
  if (live_ == 0 && !pages_.empty()) {
    // No long text left: the pages go.
    pages_.clear();
    pageBytes_ = lastPage_ = left_ = dead_ = 0;
    free_ = nullptr;
  }
}

// Copies the long texts that are still in use into fresh pages, which leaves out the dead bytes.
// live_ stays the same, but the texts move, so views taken earlier are no longer valid.
void TTextColumn::pack() {
  std::vector<std::unique_ptr<char[]>> old;
  // The old pages are held until the end of the method because the slots still point into them
  // while their texts are copied. Emptying pages_ and the counters makes allocate start over with
  // a small page.
  old.swap(pages_);
  pageBytes_ = lastPage_ = left_ = dead_ = 0;
  free_ = nullptr;
  for (Slot& s : slots_) {
    // Short texts lie in the slot and need no move.
    if (!(static_cast<unsigned char>(s.raw[15]) & kLong)) continue;
    const char* from;
    std::uint32_t n;
    std::memcpy(&from, s.raw, sizeof from);
    std::memcpy(&n, s.raw + sizeof from, sizeof n);
    char* p = allocate(n);
    std::memcpy(p, from, n);
    std::memcpy(s.raw, &p, sizeof p);
  }
}

void TTextColumn::Resize(std::size_t slots) {
  // Slots about to be cut off are cleared first. The vector would otherwise drop their pointers
  // while live_ still counted their bytes.
  if (slots < slots_.size())
    for (std::size_t i = slots; i < slots_.size(); ++i) Clear(i);
  resizeExactly(slots_, slots);
  // Packing pays only when more bytes are dead than alive and more than one full page of them:
  // 70,000 dead against 50,000 live are packed, 60,000 against 50,000 are not. Set does not pack,
  // so writing one slot does not move the long texts of the others.
  if (dead_ > live_ && dead_ > kMaxPage) pack();
}

// Gives the memory back, which Resize(0) would not do for the slots: shrinking a vector keeps its
// capacity.
void TTextColumn::Release() {
  slots_.clear();
  slots_.shrink_to_fit();
  pages_.clear();
  pageBytes_ = lastPage_ = left_ = live_ = dead_ = 0;
  free_ = nullptr;
}

// Counts what is reserved, not what is used: spare slots, dead bytes and the free rest of pages
// are included.
std::size_t TTextColumn::MemoryUsage() const noexcept { return slots_.capacity() * sizeof(Slot) + pageBytes_; }

// ---------------------------------------------------------------------------
// TSector

TSector::TSector(TRelation& relation, std::string name, int dataType, int index)
    : relation_(&relation), name_(std::move(name)), dataType_(dataType), index_(index) {
  // Floats, currencies and dates share the vector of doubles. dataType_ has to be consulted
  // wherever the difference matters, as in GetBufVariant and SetBufVariant.
  switch (dataType) {
    case sdtInteger: store_ = Store::Int; break;
    case sdtFloat:
    case sdtCurrency:
    case sdtDate: store_ = Store::Real; break;
    case sdtBoolean: store_ = Store::Bool; break;
    case sdtString:
    case sdtMemo:
    case sdtBlob: store_ = Store::Text; break;
    default: store_ = Store::Var; break;
  }
  // A column added when the relation already has records gets a slot for each of them at once, all
  // null.
  Resize(relation.Capacity());
}

TSector::~TSector() = default;

// Slots that are added start as null. The flags and the one vector in use must keep the same
// length, since the other methods index both with the same buffer number.
void TSector::Resize(std::size_t slots) {
  if (nulls_.capacity() < slots) nulls_.reserve(slots);
  nulls_.resize(slots, true);
  switch (store_) {
    case Store::Int: resizeExactly(ints_, slots); break;
    case Store::Real: resizeExactly(reals_, slots); break;
    case Store::Bool: resizeExactly(bools_, slots); break;
    case Store::Text: texts_.Resize(slots); break;
    case Store::Var: resizeExactly(vars_, slots); break;
  }
}

std::size_t TSector::MemoryUsage() const {
  // The null flags count as one bit a slot. For variants only the objects themselves are counted,
  // not memory they may hold elsewhere.
  return nulls_.capacity() / 8 + ints_.capacity() * 8 + reals_.capacity() * 8 + bools_.capacity() +
         texts_.MemoryUsage() + vars_.capacity() * sizeof(Variant);
}

// A negative or too large buffer number counts as null. The typed getters ask here first, so they
// can be called with such a number and give zero, false, an empty text or Null.
bool TSector::BufIsNull(TRecordBuffer buf) const {
  if (buf < 0 || static_cast<std::size_t>(buf) >= nulls_.size()) return true;
  return nulls_[buf];
}

// Resets the value along with the flag, so that a text in the slot gives up its bytes. The buffer
// number must be valid.
void TSector::BufClear(TRecordBuffer buf) {
  relation_->Touch();
  nulls_[buf] = true;
  switch (store_) {
    case Store::Int: ints_[buf] = 0; break;
    case Store::Real: reals_[buf] = 0; break;
    case Store::Bool: bools_[buf] = 0; break;
    case Store::Text: texts_.Clear(buf); break;
    case Store::Var: vars_[buf] = Variant(); break;
  }
}

// A null and an empty text both come back as an empty string; BufIsNull tells them apart.
std::string TSector::GetBufString(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return {};
  if (store_ == Store::Text) return std::string(texts_.At(buf));
  return GetBufVariant(buf).AsString();
}

std::int64_t TSector::GetBufInt64(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return 0;
  switch (store_) {
    case Store::Int: return ints_[buf];
    case Store::Bool: return bools_[buf] ? 1 : 0;
    default: return GetBufVariant(buf).AsInt64();
  }
}

int TSector::GetBufInteger(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return 0;
  if (store_ == Store::Int) {
    std::int64_t v = ints_[buf];
    // A 64-bit value that does not fit into int is not cut here; it goes on to Variant::AsInt,
    // which decides what becomes of it.
    if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
  }
  return GetBufVariant(buf).AsInt();
}

double TSector::GetBufFloat(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return 0;
  switch (store_) {
    case Store::Real: return reals_[buf];
    case Store::Int: return static_cast<double>(ints_[buf]);
    default: return GetBufVariant(buf).AsDouble();
  }
}

bool TSector::GetBufBoolean(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return false;
  if (store_ == Store::Bool) return bools_[buf] != 0;
  return GetBufVariant(buf).AsBool();
}

double TSector::GetBufDateTime(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return 0;
  if (store_ == Store::Real) return reals_[buf];
  return GetBufVariant(buf).AsDate();
}

Variant TSector::GetBufVariant(TRecordBuffer buf) const {
  if (BufIsNull(buf)) return Variant::Null();
  switch (store_) {
    case Store::Int: return Variant(static_cast<long long>(ints_[buf]));
    case Store::Real:
      // The stored double does not show its kind, so currencies and dates are tagged here; a plain
      // double would lose that when the value is converted or compared later.
      if (dataType_ == sdtCurrency) return Variant::FromCurrency(reals_[buf]);
      if (dataType_ == sdtDate) return Variant::FromDate(reals_[buf]);
      return Variant(reals_[buf]);
    case Store::Bool: return Variant(bools_[buf] != 0);
    case Store::Text: return Variant(texts_.At(buf));
    case Store::Var: return vars_[buf];
  }
  return Variant::Null();
}

// An empty string is a value in a text column and is stored as not null. In an integer, real or
// boolean column it clears the slot instead of being converted.
void TSector::SetBufString(TRecordBuffer buf, std::string_view v) {
  relation_->Touch();
  if (store_ == Store::Text) {
    texts_.Set(buf, v);
    nulls_[buf] = false;
    return;
  }
  if (v.empty() && store_ != Store::Var) {
    BufClear(buf);
    return;
  }
  SetBufVariant(buf, Variant(v));
}

void TSector::SetBufInteger(TRecordBuffer buf, std::int64_t v) {
  relation_->Touch();
  if (store_ == Store::Int) {
    ints_[buf] = v;
    nulls_[buf] = false;
    return;
  }
  SetBufVariant(buf, Variant(static_cast<long long>(v)));
}

void TSector::SetBufFloat(TRecordBuffer buf, double v) {
  relation_->Touch();
  // Currency columns take the longer way through SetBufVariant, which brings the value to whole
  // ten-thousandths first.
  if (store_ == Store::Real && dataType_ != sdtCurrency) {
    reals_[buf] = v;
    nulls_[buf] = false;
    return;
  }
  SetBufVariant(buf, Variant(v));
}

void TSector::SetBufBoolean(TRecordBuffer buf, bool v) {
  relation_->Touch();
  if (store_ == Store::Bool) {
    bools_[buf] = v ? 1 : 0;
    nulls_[buf] = false;
    return;
  }
  SetBufVariant(buf, Variant(v));
}

void TSector::SetBufDateTime(TRecordBuffer buf, double v) {
  relation_->Touch();
  if (store_ == Store::Real) {
    reals_[buf] = v;
    nulls_[buf] = false;
    return;
  }
  SetBufVariant(buf, Variant::FromDate(v));
}

void TSector::SetBufVariant(TRecordBuffer buf, const Variant& v) {
  relation_->Touch();
  if (v.IsClear()) {
    BufClear(buf);
    return;
  }
  switch (store_) {
    case Store::Int: ints_[buf] = v.AsInt64(); break;
    case Store::Real:
      // The currency is taken as a whole number of ten-thousandths and then divided, so 12346
      // units are stored as 1.2346 and no finer digits get into the column.
      if (dataType_ == sdtCurrency)
        reals_[buf] = static_cast<double>(v.AsCurrencyUnits()) / 10000.0;
      else if (dataType_ == sdtDate)
        reals_[buf] = v.AsDate();
      else
        reals_[buf] = v.AsDouble();
      break;
    case Store::Bool: bools_[buf] = v.AsBool() ? 1 : 0; break;
    case Store::Text: texts_.Set(buf, v.AsString()); break;
    case Store::Var: vars_[buf] = v; break;
  }
  // The flag changes last: if a conversion above throws, the slot keeps both its old value and its
  // old null state.
  nulls_[buf] = false;
}

void TSector::CopyBuf(TRecordBuffer from, TRecordBuffer to) {
  relation_->Touch();
  nulls_[to] = nulls_[from];
  switch (store_) {
    case Store::Int: ints_[to] = ints_[from]; break;
    case Store::Real: reals_[to] = reals_[from]; break;
    case Store::Bool: bools_[to] = bools_[from]; break;
    // The source is a view into the same column. Set copes with that, and new pages do not move
    // the bytes of the old ones.
    case Store::Text: texts_.Set(to, texts_.At(from)); break;
    case Store::Var: vars_[to] = vars_[from]; break;
  }
}

// Columns of the same type copy the stored value and the flag directly; others convert through a
// Variant, and that conversion may throw. The direct way needs a valid source buffer, as it reads
// the flags without a range check.
void TSector::CopyTo(TRecordBuffer from, TSector& target, TRecordBuffer to) const {
  target.relation_->Touch();
  if (target.store_ != store_ || target.dataType_ != dataType_) {
    target.SetBufVariant(to, GetBufVariant(from));
    return;
  }
  target.nulls_[to] = nulls_[from];
  switch (store_) {
    case Store::Int: target.ints_[to] = ints_[from]; break;
    case Store::Real: target.reals_[to] = reals_[from]; break;
    case Store::Bool: target.bools_[to] = bools_[from]; break;
    case Store::Text: target.texts_.Set(to, texts_.At(from)); break;
    case Store::Var: target.vars_[to] = vars_[from]; break;
  }
}

// Saves the copy that GetBufString makes. The view points into the column's memory, so it must not
// be kept across a write to that slot or a resize of the column. A column that is not text gives
// an empty view even when it holds a value.
std::string_view TSector::GetBufStringView(TRecordBuffer buf) const {
  if (store_ != Store::Text || BufIsNull(buf)) return {};
  return texts_.At(buf);
}

namespace {
template <class T>
int cmp3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
// Null sorts before any value and equals another null. Numbers of different types meet as doubles,
// so 2 comes before 2.5. Pairs of unlike types are compared as texts by the collation, so a number
// against a text is not ordered by size.
int compareVariants(const Variant& a, const Variant& b) {
  if (a.IsClear() || b.IsClear()) return cmp3(a.IsClear() ? 0 : 1, b.IsClear() ? 0 : 1);
  if (a.IsNumeric() && b.IsNumeric()) return cmp3(a.AsDouble(), b.AsDouble());
  if (a.type() == VarType::Boolean && b.type() == VarType::Boolean) return cmp3(a.AsBool(), b.AsBool());
  if (a.type() == VarType::Date && b.type() == VarType::Date) return cmp3(a.AsDate(), b.AsDate());
  return CompareLocale(a.AsString(), b.AsString());
}
}  // namespace

// Gives the column's own order without asking the dataset's hook. Outside text columns a null
// comes before each value and equals another null. Both buffers must be valid.
int TSector::CompareOwn(TRecordBuffer a, TRecordBuffer b) const {
  const bool na = nulls_[a], nb = nulls_[b];
  if (store_ == Store::Text) {
    // Texts are in the order of the Russian collation (ICU), the order
    // filters, GroupData min/max and lookups use; a null text is the empty
    // text, as Locate without an index takes it.
    std::string_view ta = na ? std::string_view() : texts_.At(a);
    std::string_view tb = nb ? std::string_view() : texts_.At(b);
    // Equal bytes need no collation call, which is the costly part.
    return ta == tb ? 0 : CompareLocale(ta, tb);
  }
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  switch (store_) {
    case Store::Int: return cmp3(ints_[a], ints_[b]);
    case Store::Real: return cmp3(reals_[a], reals_[b]);
    case Store::Bool: return cmp3(bools_[a], bools_[b]);
    case Store::Text: {
      int r = texts_.At(a).compare(texts_.At(b));
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case Store::Var: return compareVariants(vars_[a], vars_[b]);
  }
  return 0;
}

// Compares with a given text in the order CompareOwn uses for text columns, a null again counting
// as empty. It reads texts_ directly, so the column must be a text column.
int TSector::CompareOwnText(TRecordBuffer a, std::string_view text) const {
  std::string_view ta = nulls_[a] ? std::string_view() : texts_.At(a);
  return ta == text ? 0 : CompareLocale(ta, text);
}

// The dataset's hook may decide the order: when it returns true its result is used, reduced to -1,
// 0 or 1, otherwise the column's own order holds. CompareOwnText does not ask the hook, so rows
// sorted by a hook need not be in its order.
int TSector::Compare(TRecordBuffer a, TRecordBuffer b) const {
  const auto& hook = relation_->DataSet().OnCompareSectors();
  if (hook) {
    int result = 0;
    if (hook(*this, a, b, result)) return result < 0 ? -1 : (result > 0 ? 1 : 0);
  }
  return CompareOwn(a, b);
}

bool TSector::IsNull() const { return BufIsNull(relation_->CurrentBuffer()); }
Variant TSector::Value() const { return GetBufVariant(relation_->CurrentBuffer()); }

// ---------------------------------------------------------------------------
// TRelation

TRelation::TRelation(TStaticSet& owner) : owner_(&owner) {}
TRelation::~TRelation() = default;

TSector& TRelation::Sector(int index) const {
  if (index < 0 || index >= SectorCount())
    throw EIndexOutOfBoundsException("TRelation", "Sector", "index " + std::to_string(index) + " out of bounds");
  return *sectors_[index];
}

// An exact match wins over one that differs in case. With columns "Code" and "CODE" each is found
// by its own spelling, while "code" gives whichever comes first.
TSector* TRelation::FindSector(std::string_view name) const {
  for (const auto& s : sectors_)
    if (s->Name() == name) return s.get();
  for (const auto& s : sectors_)
    if (SameText(s->Name(), name)) return s.get();
  return nullptr;
}

TSector& TRelation::SectorByName(std::string_view name) const {
  if (TSector* s = FindSector(name)) return *s;
  throw EDataSetError("TRelation", "SectorByName", "Sector '" + std::string(name) + "' not found");
}

int TRelation::RecordCount() const { return owner_->VisibleCount(); }
// A position counts the visible records of the owner, a buffer is the slot where the record is
// stored. The two numbers must not be mixed up.
TRecordBuffer TRelation::Buffer(int position) const { return owner_->VisibleBuffer(position); }
// In an empty relation pos_ may be 0 with no record there, hence the check against the count.
TRecordBuffer TRelation::CurrentBuffer() const {
  return pos_ >= 0 && pos_ < RecordCount() ? Buffer(pos_) : NoBuffer;
}
int TRelation::UpdateStatus(TRecordBuffer buf) const { return owner_->UpdateStatusOf(buf); }

// Lists the records in the order of the owner's changed_, each as its old and its new buffer. A
// modified or deleted record without a saved copy stands for its own old state. Entries with any
// other status are left out.
std::vector<TRelation::TUpdateLogEntry> TRelation::UpdateLog() const {
  std::vector<TUpdateLogEntry> log;
  log.reserve(owner_->changed_.size());
  for (TRecordBuffer b : owner_->changed_) {
    int st = owner_->status_[b];
    TRecordBuffer old = owner_->oldBuf_[b];
    if (st == usInserted)
      log.push_back({ukInserted, NoBuffer, b});
    else if (st == usModified)
      log.push_back({ukModified, old == NoBuffer ? b : old, b});
    else if (st == usDeleted)
      log.push_back({ukDeleted, old == NoBuffer ? b : old, b});
  }
  return log;
}

// The sectors are held by pointer, so the returned reference stays good when more are added.
// SectorCount() is taken before the push and so is the index of the new one.
TSector& TRelation::AddSector(const std::string& name, int dataType) {
  sectors_.push_back(std::make_unique<TSector>(*this, name, dataType, SectorCount()));
  return *sectors_.back();
}

// Destroys the sector, so no pointer to it may be used afterwards. The sectors behind it move up
// and get new indexes.
void TRelation::RemoveSector(int index) {
  sectors_.erase(sectors_.begin() + index);
  for (int i = 0; i < SectorCount(); ++i) sectors_[i]->index_ = i;
}

// The slot returned is null in all columns: new slots start that way and FreeBuffer clears those
// it takes back.
TRecordBuffer TRelation::AllocBuffer() {
  TRecordBuffer b;
  if (!free_.empty()) {
    b = free_.back();
    free_.pop_back();
  } else {
    // With an empty free list, grow puts the lowest new slot at the end of free_. That is the old
    // capacity, so the pop below removes exactly the number taken here.
    b = static_cast<TRecordBuffer>(capacity_);
    grow(1);
    free_.pop_back();
  }
  inUse_[b] = 1;
  ++used_;
  return b;
}

// Only makes sure that count slots are free and hands none out. With 3 free and 10 asked for, grow
// is called for 7 and may add more.
void TRelation::Reserve(std::size_t count) {
  if (free_.size() < count) grow(count - free_.size());
}

void TRelation::grow(std::size_t count) {
  // Slots are added in blocks (half the capacity, at least 16; a quarter
  // from 4,096 slots on, so that fewer slots stand unused): growing every
  // column one slot at a time made appending many rows slow. The first
  // block is 4 slots: most relations hold a row or two (a document's
  // records, a lookup's answer), and many of them live at once. The new
  // slots go under the free ones in the free list, so that handles keep
  // rising.
  const std::size_t least = capacity_ == 0 ? 4 : 16;
  // Asked for one slot at a time, the capacity goes 0, 4, 20, 36, 54: half of 20 is below 16, half
  // of 36 is 18. From 4,096 it goes to 5,120.
  const std::size_t grown = capacity_ + std::max({count, least, capacity_ / (capacity_ < 4096 ? 2 : 4)});
  // Columns are lengthened before the new slots enter the free list, so a slot that can be handed
  // out exists in each column. A text column may pack itself here, which ends the views into it.
  for (auto& s : sectors_) s->Resize(grown);
  resizeExactly(inUse_, grown);
  std::vector<TRecordBuffer> slots;
  slots.reserve(grown - capacity_ + free_.size());
  // Numbers go in falling, as AllocBuffer takes from the end. Growing from 4 to 20 pushes 19 down
  // to 4 and then the slots that were already free, so these are used first, then 4, 5 and so on.
  for (std::size_t slot = grown; slot-- > capacity_;) slots.push_back(static_cast<TRecordBuffer>(slot));
  slots.insert(slots.end(), free_.begin(), free_.end());
  free_.swap(slots);
  capacity_ = grown;
}

// A slot that is not in use is ignored, so freeing twice cannot put it into the free list twice.
// The slot freed last is handed out first.
void TRelation::FreeBuffer(TRecordBuffer buf) {
  if (!BufferInUse(buf)) return;
  ClearBuffer(buf);
  inUse_[buf] = 0;
  --used_;
  free_.push_back(buf);
}

void TRelation::CopyBuffer(TRecordBuffer from, TRecordBuffer to) {
  for (auto& s : sectors_) s->CopyBuf(from, to);
}

void TRelation::ClearBuffer(TRecordBuffer buf) {
  for (auto& s : sectors_) s->BufClear(buf);
}

bool TRelation::BufferInUse(TRecordBuffer buf) const {
  return buf >= 0 && static_cast<std::size_t>(buf) < capacity_ && inUse_[buf];
}

// Keeps the columns but drops their slots and memory. Buffer numbers handed out before are void,
// and numbering starts again at 0. The owner's own lists of buffers are not touched here.
void TRelation::ClearAll() {
  capacity_ = 0;
  used_ = 0;
  free_.clear();
  inUse_.clear();
  inUse_.shrink_to_fit();
  for (auto& s : sectors_) {
    s->nulls_.clear();
    s->nulls_.shrink_to_fit();
    s->ints_.clear();
    s->ints_.shrink_to_fit();
    s->reals_.clear();
    s->reals_.shrink_to_fit();
    s->bools_.clear();
    s->bools_.shrink_to_fit();
    s->texts_.Release();
    s->vars_.clear();
    s->vars_.shrink_to_fit();
  }
  pos_ = 0;
}

std::size_t TRelation::MemoryUsage() const {
  std::size_t n = inUse_.capacity() + free_.capacity() * sizeof(TRecordBuffer);
  for (const auto& s : sectors_) n += s->MemoryUsage();
  return n;
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TFieldType type, int defaultSize) : type_(type), size_(defaultSize) {}
TField::~TField() = default;

// Name and kind can be set only before the field joins a dataset, which is why AddFieldToDataSet
// sets them first.
void TField::SetFieldName(const std::string& name) {
  if (dataSet_) throw EDataSetError("TField", "SetFieldName", "Field '" + name_ + "' is attached to a dataset");
  name_ = name;
}

// Zero means no limit for a string field, as SetValue checks the length only for a size above
// zero. Values already stored are not checked again.
void TField::SetSize(int size) {
  if (size < 0) throw EDataSetError("TField", "SetSize", "Invalid size " + std::to_string(size));
  size_ = size;
}

void TField::SetFieldKind(TFieldKind k) {
  if (dataSet_) throw EDataSetError("TField", "SetFieldKind", "Field '" + name_ + "' is attached to a dataset");
  kind_ = k;
}

bool TField::IsNull() const { return Value().IsClear(); }

// While OnValidate runs, the value being set takes precedence, so the handler reads it through the
// ordinary getters. Without a dataset or an active record the result is Null.
Variant TField::Value() const {
  if (pending_) return *pending_;
  if (!dataSet_) return Variant::Null();
  TRecordBuffer b = dataSet_->ActiveBuffer();
  if (b == NoBuffer) return Variant::Null();
  return GetBufValue(b);
}

Variant TField::GetBufValue(TRecordBuffer buf) const {
  if (!sector_) return Variant::Null();
  return sector_->GetBufVariant(buf);
}

std::string TField::AsString() const { return Value().AsString(); }
int TField::AsInteger() const {
  Variant v = Value();
  return v.IsClear() ? 0 : v.AsInt();
}
std::int64_t TField::AsLargeInt() const {
  Variant v = Value();
  return v.IsClear() ? 0 : v.AsInt64();
}
double TField::AsFloat() const {
  Variant v = Value();
  return v.IsClear() ? 0.0 : v.AsDouble();
}
double TField::AsCurrency() const {
  Variant v = Value();
  return v.IsClear() ? 0.0 : v.AsCurrency();
}
bool TField::AsBoolean() const {
  Variant v = Value();
  return v.IsClear() ? false : v.AsBool();
}
double TField::AsDateTime() const {
  Variant v = Value();
  return v.IsClear() ? 0.0 : v.AsDate();
}
std::string TField::DisplayText() const { return AsString(); }

// Brings a value to the field's declared type before anything is stored. Null passes through for
// each type, and a variant field takes the value as it is.
Variant TField::Convert(const Variant& v) const {
  if (v.IsClear()) return Variant::Null();
  switch (type_) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: return Variant(v.AsString());
    // An Integer field narrows to int here, although its column has room for 64 bits.
    case TFieldType::ftInteger: return Variant(v.AsInt());
    case TFieldType::ftLargeint: return Variant(static_cast<long long>(v.AsInt64()));
    case TFieldType::ftBoolean: return Variant(v.AsBool());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      // NaN and the infinities are no numbers a column can hold.
      const double d = v.AsDouble();
      if (!std::isfinite(d))
        throw EVariantTypeCast("TField", "SetValue",
                               "значение " + FloatToText(d) + " не является конечным числом (поле " + name_ + ")");
      return type_ == TFieldType::ftFloat ? Variant(d) : Variant::FromCurrency(v.AsCurrency());
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: return CheckedDate(v.AsDate(), "SetValue");
    default: return v;
  }
}

// Checks, conversion and validation come before the write, so a throw from any of them leaves the
// record unchanged. A field without a sector has no place to store a value and refuses it.
void TField::SetValue(const Variant& v) {
  if (!dataSet_) throw EDataSetError("TField", "SetValue", "Field '" + name_ + "' has no dataset");
  TStaticSet& ds = *dataSet_;
  if (readOnly_) throw EDataSetError("TField", "SetValue", "Field '" + name_ + "' cannot be modified");
  if (!sector_) throw EDataSetError("TField", "SetValue", "Field '" + name_ + "' cannot be modified");
  TRecordBuffer b;
  // In edit or insert mode the active buffer is written. A calculated field may also be set
  // outside these modes while the dataset is active, and then goes to the current buffer.
  if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
    b = ds.ActiveBuffer();
  else if (Calculated() && ds.Active())
    b = ds.CurrentBuffer();
  else
    throw EDataSetError("TStaticSet", "SetValue", "Dataset not in edit or insert mode");
  if (b == NoBuffer) throw EDataSetError("TStaticSet", "SetValue", "No current record");
  // Converted first, so that the length check, the handler and the store all see the value in the
  // field's own type. The length counts characters, not bytes: a Cyrillic letter takes two bytes
  // in UTF-8 but counts once.
  Variant c = Convert(v);
  // A text longer than the field is refused: cutting it would store a value
  // the user never gave.
  if (type_ == TFieldType::ftString && size_ > 0 && c.IsString() && Utf8Length(c.StringRef()) > static_cast<std::size_t>(size_))
    throw EDataSetError("TField", "SetValue",
                        "значение поля \"" + DisplayLabel() + "\" длиннее " + std::to_string(size_) +
                            " символов (задано " + std::to_string(Utf8Length(c.StringRef())) + ")");
  // If the handler sets this same field, the inner call finds pending_ set and skips this block.
  // The handler is thus not entered again and pending_ keeps pointing at the outer value.
  if (OnValidate && ds.EventsEnabled(ekFieldChange) && !pending_) {
    pending_ = &c;
    try {
      OnValidate(*this);
    } catch (...) {
      // pending_ points at a local variable, so it must be reset on this way out too, or Value
      // would later read a dead object.
      pending_ = nullptr;
      throw;
    }
    pending_ = nullptr;
  }
  sector_->SetBufVariant(b, c);
  // Told only after the write, so the dataset finds the new value in the record.
  ds.valueWritten(*this, b);
}

// Looks past the value under validation to the one still in the record, so that OnValidate can
// compare the two.
Variant TField::StoredValue() const {
  if (!pending_) return Value();
  if (!dataSet_) return Variant::Null();
  TRecordBuffer b = dataSet_->ActiveBuffer();
  return b == NoBuffer ? Variant::Null() : GetBufValue(b);
}

// An empty text means null for numbers, dates and booleans, but is a value of its own for text
// fields.
void TField::SetAsString(std::string_view v) {
  if (v.empty() && type_ != TFieldType::ftString && type_ != TFieldType::ftMemo && type_ != TFieldType::ftBlob)
    SetValue(Variant::Null());
  else
    SetValue(Variant(v));
}

// Reads the record's saved copy when it has one, otherwise the record itself, so an unchanged
// record gives its present value. oldBuf_ may be shorter than the buffer number, hence the bound.
Variant TStaticSet::GetCacheValue(const TField* field, TRecordBuffer buf) const {
  if (!field || buf == NoBuffer) return Variant::Null();
  if (buf < static_cast<TRecordBuffer>(oldBuf_.size()) && oldBuf_[buf] != NoBuffer)
    return field->GetBufValue(oldBuf_[buf]);
  return field->GetBufValue(buf);
}

Variant TField::OldValue() const {
  if (!dataSet_) return Variant::Null();
  return dataSet_->GetCacheValue(this);
}

// Copies the settings but not the name, the type or the link to a dataset. kind_ is set directly,
// without the check for an attached dataset that SetFieldKind makes.
void TField::AssignDef(const TField& source) {
  label_ = source.label_;
  size_ = source.size_;
  readOnly_ = source.readOnly_;
  visible_ = source.visible_;
  required_ = source.required_;
  kind_ = source.kind_;
}

// NewInstance supplies the object and AssignDef the settings, including those a subclass adds,
// such as a format or an expression. The copy gets no dataset or sector here and has to be added
// to a dataset before it can hold values.
std::unique_ptr<TField> TField::CloneDef() const {
  auto f = NewInstance();
  f->name_ = name_;
  f->type_ = type_;
  f->AssignDef(*this);
  f->OnChange = OnChange;
  return f;
}

std::unique_ptr<TField> CreateFieldOfType(TFieldType type) {
  switch (type) {
    case TFieldType::ftString: return std::make_unique<TStringField>();
    case TFieldType::ftInteger: return std::make_unique<TIntegerField>();
    case TFieldType::ftLargeint: return std::make_unique<TLargeintField>();
    case TFieldType::ftBoolean: return std::make_unique<TBooleanField>();
    case TFieldType::ftFloat: return std::make_unique<TFloatField>();
    case TFieldType::ftCurrency: return std::make_unique<TCurrField>();
    case TFieldType::ftDate: return std::make_unique<TDateField>();
    case TFieldType::ftDateTime: return std::make_unique<TDateTimeField>();
    case TFieldType::ftMemo: return std::make_unique<TMemoField>();
    case TFieldType::ftBlob: return std::make_unique<TBlobField>();
    case TFieldType::ftVariant:
    case TFieldType::ftUnknown: return std::make_unique<TVariantField>();
  }
  return std::make_unique<TVariantField>();
}

// ---------------------------------------------------------------------------
// Field classes

std::string TBooleanField::DisplayText() const {
  if (IsNull()) return {};
  return AsBoolean() ? "True" : "False";
}

std::string TDateTimeField::DisplayText() const {
  if (IsNull()) return {};
  double d = AsDateTime();
  // A date without time drops the fraction of the day: 45000.75 is shown as day 45000.
  if (DataType() == TFieldType::ftDate) d = std::floor(d);
  return DateToText(d);
}

// Blank text clears the field. Text that cannot be read as a date throws before anything is
// stored.
void TDateTimeField::SetAsString(std::string_view v) {
  std::string t = Trim(v);
  if (t.empty()) {
    Clear();
    return;
  }
  double d = 0;
  if (!TryTextToDate(t, d))
    throw EDataSetError("TDateTimeField", "SetAsString", "'" + t + "' is not a valid date");
  SetAsDateTime(d);
}

std::string TStrFormatedField::DisplayText() const {
  if (IsNull()) return {};
  return format_.empty() ? AsString() : FormatClsStr(AsString(), format_, false);
}

// The mask is taken off before storing and put on again by DisplayText. The size limit therefore
// applies to the text without its mask.
void TStrFormatedField::SetAsString(std::string_view v) {
  if (format_.empty())
    TStringField::SetAsString(v);
  else
    TStringField::SetAsString(UnFormatClsStr(v, format_));
}

void TStrFormatedField::AssignDef(const TField& source) {
  TField::AssignDef(source);
  // A source of another class has no format to give, so the present one is kept.
  if (auto s = dynamic_cast<const TStrFormatedField*>(&source)) format_ = s->format_;
}

std::string TNewDateField::DisplayText() const {
  if (IsNull()) return {};
  return DateToText(std::floor(AsDateTime()));
}

void TNewDateField::SetAsString(std::string_view v) {
  std::string t = Trim(v);
  if (t.empty()) {
    Clear();
    return;
  }
  SetAsDateTime(IntDateToDayNumber(StringToDateEx(t)));
}

// The name is looked up by the stored code, not by the formatted one. If there is no name, the
// code stands alone.
std::string TNamedClsField::DisplayText() const {
  std::string code = TStrFormatedField::DisplayText();
  if (code.empty() || !NameOf) return code;
  std::string name = NameOf(AsString());
  return name.empty() ? code : code + " " + name;
}

void TNamedClsField::AssignDef(const TField& source) {
  TStrFormatedField::AssignDef(source);
  if (auto s = dynamic_cast<const TNamedClsField*>(&source)) NameOf = s->NameOf;
}

// The value is worked out on each read, so the field is calculated and read-only from the start.
TExpressionField::TExpressionField() : TField(TFieldType::ftVariant) {
  SetFieldKind(TFieldKind::fkCalculated);
  SetReadOnly(true);
}
TExpressionField::~TExpressionField() = default;

// Nothing is compiled here: an error in the text shows at the first read. The compiled form and
// the bound fields belong to the old text and are dropped.
void TExpressionField::SetExpression(const std::string& text) {
  text_ = text;
  expr_.reset();
  bound_.clear();
  boundOk_ = false;
}

// Compiles and looks up the fields at the first read. bound_ follows the order of Identifiers(),
// since Evaluate asks for operands by that index. It holds plain pointers, so the fields must live
// as long as the binding.
void TExpressionField::bind() const {
  if (boundOk_) return;
  if (!expr_) expr_ = CompileExpression(text_);
  bound_.clear();
  for (const auto& id : expr_->Identifiers()) {
    TField* f = DataSet() ? DataSet()->FindField(id) : nullptr;
    // An expression that names its own field would call itself without end.
    if (!f || f == this)
      throw EDataSetError("TExpressionField", "GetValue", "Field '" + id + "' not found (" + FieldName() + ")");
    bound_.push_back(f);
  }
  // Set last, so that a failed lookup is tried again at the next read.
  boundOk_ = true;
}

// Works for any buffer, not just the active one, and keeps no result. Operands are read through
// GetBufValue, so an operand under validation still counts with its stored value.
Variant TExpressionField::GetBufValue(TRecordBuffer buf) const {
  if (text_.empty() || buf == NoBuffer) return Variant::Null();
  bind();
  return expr_->Evaluate([&](int i) { return bound_[i]->GetBufValue(buf); });
}

Variant TExpressionField::Value() const {
  if (!DataSet()) return Variant::Null();
  return GetBufValue(DataSet()->ActiveBuffer());
}

void TExpressionField::SetValue(const Variant&) {
  throw EDataSetError("TField", "SetValue", "Field '" + FieldName() + "' cannot be modified");
}

void TExpressionField::AssignDef(const TField& source) {
  TField::AssignDef(source);
  // Going through SetExpression makes this field bind to its own dataset instead of taking over
  // pointers to the source's fields.
  if (auto s = dynamic_cast<const TExpressionField*>(&source)) SetExpression(s->text_);
}

namespace {
// Groups the integer part by threes from the right: -1234567.5 with two decimals and a blank as
// separator becomes "-1 234 567.50". The sign is kept out of the count. Negative decimals are
// taken as zero.
std::string formatNumber(double v, int decimals, const std::string& sep) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), v);
  std::string s = buf;
  if (sep.empty()) return s;
  std::size_t start = (s[0] == '-') ? 1 : 0;
  std::size_t end = s.find('.');
  // Without decimals there is no point, and the whole text is the integer part.
  if (end == std::string::npos) end = s.size();
  std::string intPart = s.substr(start, end - start), out;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    // The test for i > 0 keeps a separator from leading the number when its length is a multiple
    // of three, as in 123456.
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += intPart[i];
  }
  return s.substr(0, start) + out + s.substr(end);
}
}  // namespace

std::string TFltFormatedField::DisplayText() const {
  if (IsNull()) return {};
  return formatNumber(AsFloat(), decimals_, thousandSep_);
}

void TFltFormatedField::AssignDef(const TField& source) {
  TField::AssignDef(source);
  if (auto s = dynamic_cast<const TFltFormatedField*>(&source)) {
    decimals_ = s->decimals_;
    thousandSep_ = s->thousandSep_;
  }
}

// Shows two decimals although the column keeps four: 1.2346 appears as 1.23.
std::string TCurrField::DisplayText() const {
  if (IsNull()) return {};
  return formatNumber(AsFloat(), 2, "");
}

// Takes over the field and passes it on to the dataset. A size of 0 keeps the default of the
// field's class. Size, kind and name are set while the field is still detached, as two of these
// setters refuse an attached one.
TField* AddFieldToDataSet(TStaticSet& ds, std::unique_ptr<TField> field, const std::string& name, int size) {
  if (!field) throw EIllegalArgumentException("", "AddFieldToDataSet", "field class = nil");
  if (size != 0) field->SetSize(size);
  field->SetFieldKind(TFieldKind::fkData);
  field->SetFieldName(name);
  return ds.AddField(std::move(field));
}

}  // namespace vt
