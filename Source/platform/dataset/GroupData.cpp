// Grouping and pumping of TStaticSet: mapping strings, group building over a
// hash table of key tuples, matching against the target's current view and
// writing through the record store.

#include "platform/dataset/GroupData.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/Expression.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// Mapping text

namespace {

[[noreturn]] void MappingError(const std::string& message) {
  throw EIllegalArgumentException("TGroupMapping", "Parse", message);
}

// Splits at sep outside quotes ("..." / '...', a doubled quote inside) and
// brackets.
std::vector<std::string> SplitTop(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      cur += c;
      if (c == quote) {
        if (i + 1 < s.size() && s[i + 1] == quote) {
          cur += s[++i];
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (--depth < 0) MappingError("unbalanced bracket in \"" + std::string(s) + "\"");
    } else if (c == sep && depth == 0) {
      out.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (quote) MappingError("unterminated quote in \"" + std::string(s) + "\"");
  if (depth != 0) MappingError("unbalanced bracket in \"" + std::string(s) + "\"");
  out.push_back(std::move(cur));
  return out;
}

bool IsPlainName(std::string_view s) {
  if (s.empty()) return false;
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (c0 >= '0' && c0 <= '9') return false;
  for (unsigned char c : s) {
    bool ok = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '$' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool ParseSwitch(const std::string& name, const std::string& value) {
  if (SameText(value, "true") || value == "1") return true;
  if (SameText(value, "false") || value == "0") return false;
  MappingError("\"" + name + "=" + value + "\": true or false expected");
}

// "sum( x )" -> Sum and "x"; the closing bracket must be the last character.
TGroupAggregate SplitAggregate(const std::string& text, std::string& inner) {
  static const struct {
    const char* name;
    TGroupAggregate kind;
  } kAggs[] = {{"sum", TGroupAggregate::Sum},
               {"min", TGroupAggregate::Min},
               {"max", TGroupAggregate::Max},
               {"count", TGroupAggregate::Count},
               {"list", TGroupAggregate::List}};
  for (const auto& a : kAggs) {
    std::size_t n = std::char_traits<char>::length(a.name);
    if (text.size() <= n + 1 || !SameText(std::string_view(text).substr(0, n), a.name)) continue;
    std::size_t p = n;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= text.size() || text[p] != '(' || text.back() != ')') continue;
    // The bracket opened at p must close at the end.
    int depth = 0;
    char quote = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = p; i < text.size(); ++i) {
      char c = text[i];
      if (quote) {
        if (c == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote)
            ++i;
          else
            quote = 0;
        }
        continue;
      }
      if (c == '"' || c == '\'') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close != text.size() - 1) continue;
    inner = Trim(std::string_view(text).substr(p + 1, close - p - 1));
    return a.kind;
  }
  return TGroupAggregate::None;
}

void AddItem(TGroupMapping& m, const std::string& name, const std::string& value) {
  TGroupMappingItem item;
  item.Target = name;
  std::string inner;
  item.Aggregate = SplitAggregate(value, inner);
  item.Expression = item.Aggregate == TGroupAggregate::None ? value : inner;
  if (item.Expression.empty()) MappingError("\"" + name + "=\": expression expected");
  m.Items.push_back(std::move(item));
}

}  // namespace

int TGroupMapping::FindItem(std::string_view name) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (SameText(Items[i].Target, name)) return static_cast<int>(i);
  return -1;
}

TGroupMapping ParseGroupMapping(std::string_view mapping) {
  TGroupMapping m;
  std::string text = Trim(mapping);
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = Trim(std::string_view(text).substr(1, text.size() - 2));
  for (const std::string& raw : SplitTop(text, ';')) {
    std::string item = Trim(raw);
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) MappingError("item \"" + item + "\" has no \"=\"");
    std::string name = Trim(std::string_view(item).substr(0, eq));
    std::string value = Trim(std::string_view(item).substr(eq + 1));
    if (SameText(name, "keys")) {
      m.KeysGiven = true;
      m.OneForOne = false;
      m.Keys.clear();
      if (value == "*") {
        m.OneForOne = true;
      } else {
        for (std::string& k : Split(value, ',', true, true)) m.Keys.push_back(std::move(k));
      }
    } else if (SameText(name, "insert")) {
      m.Insert = ParseSwitch(name, value);
    } else if (SameText(name, "update")) {
      m.Update = ParseSwitch(name, value);
    } else if (SameText(name, "default")) {
      m.Default = ParseSwitch(name, value);
    } else if (SameText(name, "$updatestatus")) {
      std::int64_t st = 0;
      if (!TryTextToInt64(value, st) || st < 0 || st > 3)
        MappingError("\"" + name + "=" + value + "\": update status 0 to 3 expected");
      m.HasUpdateStatus = true;
      m.UpdateStatus = static_cast<int>(st);
    } else {
      if (name.empty()) MappingError("item \"" + item + "\" has no target");
      // Several target=expression items joined by ",".
      std::vector<std::string> parts = SplitTop(item, ',');
      bool several = parts.size() > 1;
      if (several) {
        for (const std::string& p : parts) {
          std::size_t e = p.find('=');
          if (e == std::string::npos || (e + 1 < p.size() && p[e + 1] == '=') || !IsPlainName(Trim(p.substr(0, e)))) {
            several = false;
            break;
          }
        }
      }
      if (!several) {
        AddItem(m, name, value);
      } else {
        for (const std::string& p : parts) {
          std::size_t e = p.find('=');
          AddItem(m, Trim(p.substr(0, e)), Trim(p.substr(e + 1)));
        }
      }
    }
  }
  return m;
}

// ---------------------------------------------------------------------------
// Evaluation

namespace {

[[noreturn]] void Fail(const char* method, const std::string& message) {
  throw EDataSetError("TStaticSet", method, message);
}

Variant ReadBuf(const TField* f, TRecordBuffer buf) {
  if (buf == NoBuffer) return Variant();
  if (TSector* s = f->Sector()) return s->GetBufVariant(buf);
  return f->GetBufValue(buf);
}

// The source column whose values a copy into to takes as they are stored:
// the same kind and type, neither currency (its values are rounded to
// units on the way through a variant) nor variants; nil when the value
// goes through a variant.
bool RawCopyable(const TSector& s, const TSector& to) {
  if (s.StorageKind() != to.StorageKind() || s.DataType() != to.DataType()) return false;
  return s.StorageKind() != TSector::Store::Var && s.DataType() != sdtCurrency;
}
const TSector* RawCopySource(const TField& from, const TSector& to) {
  const TSector* s = from.Sector();
  return s && RawCopyable(*s, to) ? s : nullptr;
}

// Numbers added keeping their kind: integers stay integers, currency stays
// currency, a date plus days stays a date.
Variant AddNumbers(const Variant& a, const Variant& b) {
  VarType ta = a.type(), tb = b.type();
  if ((ta == VarType::Integer || ta == VarType::Boolean) && (tb == VarType::Integer || tb == VarType::Boolean))
    return Variant(static_cast<long long>(CheckedAdd(a.AsInt64(), b.AsInt64(), "Sum")));
  if (ta == VarType::Date || tb == VarType::Date) return CheckedDate(a.AsDouble() + b.AsDouble(), "Sum");
  if ((ta == VarType::Currency || tb == VarType::Currency) && ta != VarType::Float && tb != VarType::Float)
    return Variant::FromCurrencyUnits(CheckedAdd(a.AsCurrencyUnits(), b.AsCurrencyUnits(), "Sum"));
  return Variant(a.AsDouble() + b.AsDouble());
}

// Sum step: values without a value are skipped; texts are joined.
void SumInto(Variant& acc, const Variant& v) {
  if (v.IsClear()) return;
  if (acc.IsClear()) {
    acc = v.type() == VarType::Boolean ? Variant(v.AsBool() ? 1 : 0) : v;
    return;
  }
  if (acc.IsString() || v.IsString()) {
    acc = Variant(acc.AsString() + v.AsString());
    return;
  }
  acc = AddNumbers(acc, v);
}

// Order of two non-null values: the one order of values (CompareVariants).
int CompareValues(const Variant& a, const Variant& b) { return CompareVariants(a, b).value_or(0); }

// Key value in the form the target field holds, so that equal keys compare
// and hash alike.
Variant NormalizeKey(const Variant& v, TFieldType ft) {
  if (v.IsClear()) return Variant::Null();
  switch (ft) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      return v.IsString() ? v : Variant(v.AsString());
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBoolean:
      if (v.IsString()) {
        std::int64_t i;
        double d;
        std::string t = Trim(v.StringRef());
        if (TryTextToInt64(t, i)) return Variant(static_cast<long long>(i));
        if (TryTextToFloat(t, d)) return Variant(d);
      }
      return v;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
      if (v.IsNumeric()) return Variant::FromDate(v.AsDouble());
      if (v.IsString()) {
        double d;
        if (TryTextToDate(Trim(v.StringRef()), d)) return Variant::FromDate(d);
      }
      return v;
    default:
      return v;
  }
}

// One expression of an item, bound to the source and target fields.
class TBoundExpr {
 public:
  enum class Kind { Const, SourceField, TargetField, Formula };

  // sumOfAmounts: the expression is summed over the group (a Sum item); see
  // amounts_ below.
  void Bind(const std::string& text, TStaticSet* source, TStaticSet& target, const char* method,
            bool sumOfAmounts = false) {
    if (IsPlainName(text)) {
      if (TField* f = resolve(text, source, target, side_)) {
        field_ = f;
        kind_ = side_ ? Kind::TargetField : Kind::SourceField;
        return;
      }
    }
    expr_ = CompileExpression(text);
    const auto& ids = expr_->Identifiers();
    if (ids.empty()) {
      kind_ = Kind::Const;
      value_ = expr_->Evaluate([](int) { return Variant(); });
      return;
    }
    kind_ = Kind::Formula;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string& id = ids[i];
      bool dest = false;
      TField* f = resolve(id, source, target, dest);
      if (!f) Fail(method, "unknown field \"" + id + "\" in \"" + text + "\"");
      // A number of the target row that holds nothing yet (a new row, or a
      // field never set) counts as 0, so that "F=dest.F|4" or "F=dest.F+X"
      // build on what the row holds; not where the formula tests it for null.
      const bool numeric = IsNumericType(f->DataType()) && !expr_->IsNullTested(static_cast<int>(i));
      const bool amount = sumOfAmounts && !dest && numeric && IsAdditiveChain(text);
      binds_.push_back({f, dest, (dest && numeric) || amount});
      if (amount) amounts_.push_back(static_cast<int>(i));
    }
  }

  Variant Eval(TRecordBuffer src, TRecordBuffer dst) const {
    switch (kind_) {
      case Kind::Const: return value_;
      case Kind::SourceField: return ReadBuf(field_, src);
      case Kind::TargetField: return ReadBuf(field_, dst);
      case Kind::Formula:
        if (!amounts_.empty() && NoAmount(src)) return Variant();
        return expr_->Evaluate([&](int i) {
          const Bind_& b = binds_[static_cast<std::size_t>(i)];
          Variant v = ReadBuf(b.field, b.dest ? dst : src);
          if (b.zeroIfNull && v.IsClear()) return Variant(0);
          return v;
        });
    }
    return Variant();
  }

  bool IsConst() const { return kind_ == Kind::Const; }
  // The stored source column when the expression is a plain source field.
  TSector* SourceSector() const { return kind_ == Kind::SourceField ? field_->Sector() : nullptr; }
  const Variant& ConstValue() const { return value_; }

 private:
  struct Bind_ {
    TField* field;
    bool dest;
    bool zeroIfNull;
  };
  // A chain of fields, numbers and brackets joined by "+" and "-" only
  // ("S+SUpdBefore+SUpd-SDist"): where nothing counts as 0 without changing
  // what the formula means (a product or a quotient would).
  static bool IsAdditiveChain(std::string_view text) {
    for (unsigned char c : text) {
      const bool ok = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$' || c == '.' || c == ' ' || c == '\t' || c == '+' || c == '-' || c == '(' ||
                      c == ')';
      if (!ok) return false;
    }
    return true;
  }
  // True when every amount of the source row holds nothing.
  bool NoAmount(TRecordBuffer src) const {
    for (int i : amounts_)
      if (!ReadBuf(binds_[static_cast<std::size_t>(i)].field, src).IsClear()) return false;
    return true;
  }
  static bool IsNumericType(TFieldType t) {
    return t == TFieldType::ftInteger || t == TFieldType::ftLargeint || t == TFieldType::ftFloat ||
           t == TFieldType::ftCurrency;
  }
  // A source field; "dest." names a field of the target; with no source the
  // target's own fields are read.
  static TField* resolve(const std::string& name, TStaticSet* source, TStaticSet& target, bool& dest) {
    dest = false;
    if (StartsWithText(name, "dest.")) {
      dest = true;
      return target.FindField(std::string_view(name).substr(5));
    }
    if (source) return source->FindField(name);
    dest = true;
    return target.FindField(name);
  }

  Kind kind_ = Kind::Const;
  bool side_ = false;
  Variant value_;
  TField* field_ = nullptr;
  std::shared_ptr<const TCompiledExpr> expr_;
  std::vector<Bind_> binds_;
  // In a sum over a chain of amounts ("Sum(S+SUpd-SDist)") an amount of the
  // source row that holds nothing adds nothing: it counts as 0, so that a
  // row with no change yet still brings its base amount. A row whose
  // amounts all hold nothing brings nothing (the sum skips it), as a plain
  // Sum(S) does; a field tested for null keeps its null, and other formulas
  // (products, quotients, functions with several arguments) are left as
  // they are.
  std::vector<int> amounts_;  // indexes of those source fields in binds_
};

struct TBoundItem {
  TSector* target = nullptr;
  TGroupAggregate agg = TGroupAggregate::None;
  bool countRows = false;  // Count(*), Sum(1) and the like count rows
  TBoundExpr expr;
  int slot = -1;  // accumulator slot of an aggregate
  // Sum of a numeric source column, added up without variants.
  TSector* numSum = nullptr;
  bool intSum = false;
  // A plain source column copied as it is stored (no aggregate, the same
  // kind and type): no variant on the way.
  const TSector* raw = nullptr;
  // No key, default or earlier item writes the target: a new row's null
  // stays as the row came (a fresh row holds nulls).
  bool soleTarget = false;
};

// Accumulator of one aggregate of one group.
struct TAcc {
  Variant value;
  std::int64_t count = 0;
  double d = 0;
  std::int64_t i = 0;
  bool has = false;
};

void Accumulate(const TBoundItem& it, TAcc& acc, const Variant& v) {
  switch (it.agg) {
    case TGroupAggregate::Sum:
      SumInto(acc.value, v);
      break;
    case TGroupAggregate::Min:
      if (!v.IsClear() && (acc.value.IsClear() || CompareValues(v, acc.value) < 0)) acc.value = v;
      break;
    case TGroupAggregate::Max:
      if (!v.IsClear() && (acc.value.IsClear() || CompareValues(v, acc.value) > 0)) acc.value = v;
      break;
    case TGroupAggregate::Count:
      if (!v.IsClear()) ++acc.count;
      break;
    case TGroupAggregate::List:
      if (!v.IsClear()) acc.value = acc.value.IsClear() ? Variant(v.AsString()) : Variant(acc.value.AsString() + "," + v.AsString());
      break;
    case TGroupAggregate::None:
      break;
  }
}

Variant AccResult(const TBoundItem& it, const TAcc& acc) {
  if (it.numSum) {
    if (!acc.has) return Variant::Null();
    return it.intSum ? Variant(static_cast<long long>(acc.i)) : Variant(acc.d);
  }
  if (it.agg == TGroupAggregate::Count) return Variant(static_cast<long long>(acc.count));
  if (acc.value.IsEmpty()) return Variant::Null();
  return acc.value;
}

// Open-addressing table of key tuples; the tuples live in one flat vector.
class TKeyTable {
 public:
  explicit TKeyTable(std::size_t width) : width_(width) { slots_.assign(64, -1); }

  static std::size_t HashOf(const Variant* key, std::size_t width) {
    std::size_t h = 0x811c9dc5u;
    for (std::size_t i = 0; i < width; ++i) h = (h ^ key[i].Hash()) * 0x100000001b3ull;
    return h ^ (h >> 29);
  }
  // Group of key, -1 when absent.
  int Find(const Variant* key) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = HashOf(key, width_) & mask;; i = (i + 1) & mask) {
      int g = slots_[i];
      if (g < 0) return -1;
      if (same(g, key)) return g;
    }
  }
  // Group of key, adding a new group (number Count()-1) when absent.
  int FindOrAdd(const Variant* key, bool& added) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = HashOf(key, width_) & mask;; i = (i + 1) & mask) {
      int g = slots_[i];
      if (g < 0) {
        g = static_cast<int>(count_++);
        slots_[i] = g;
        keys_.insert(keys_.end(), key, key + width_);
        added = true;
        return g;
      }
      if (same(g, key)) {
        added = false;
        return g;
      }
    }
  }
  const Variant* Key(int g) const { return keys_.data() + static_cast<std::size_t>(g) * width_; }

 private:
  bool same(int g, const Variant* key) const {
    const Variant* k = Key(g);
    for (std::size_t i = 0; i < width_; ++i)
      if (!(k[i] == key[i])) return false;
    return true;
  }
  void grow() {
    std::vector<int> old(slots_.size() * 2, -1);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (int g : old) {
      if (g < 0) continue;
      std::size_t i = HashOf(Key(g), width_) & mask;
      while (slots_[i] >= 0) i = (i + 1) & mask;
      slots_[i] = g;
    }
  }
  std::size_t width_;
  std::size_t count_ = 0;
  std::vector<int> slots_;
  std::vector<Variant> keys_;
};

// The same over raw integers: a key is width values and a word of null
// bits (the null bits are one more value). A single key is looked up
// directly by its value while the values seen lie within a range of at most
// a given size (the range widens as values come); beyond it every key is
// hashed.
class TIntKeyTable {
 public:
  explicit TIntKeyTable(std::size_t width) : width_(width + 1) { slots_.assign(64, -1); }

  // Non-null values of a single key find their group in a table indexed by
  // the value while all of them lie within maxSpan values.
  void UseRange(std::size_t maxSpan) {
    if (width_ == 2 && maxSpan > 0) maxSpan_ = maxSpan;
  }

  int Find(const std::int64_t* key) const {
    if (const int* slot = directSlot(key)) return *slot;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
      int g = slots_[i];
      if (g < 0) return -1;
      if (same(g, key)) return g;
    }
  }
  // Adds to the hashed slots: a key of several values, a null or one
  // beyond the direct range.
  int FindOrAdd(const std::int64_t* key, bool& added) {
    if ((hashed_ + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
      int g = slots_[i];
      if (g < 0) {
        g = static_cast<int>(count_++);
        ++hashed_;
        slots_[i] = g;
        keys_.insert(keys_.end(), key, key + width_);
        added = true;
        return g;
      }
      if (same(g, key)) {
        added = false;
        return g;
      }
    }
  }
  // The direct range as it stands: the group of value v is slots[v - lo]
  // (-1: none yet) where v - lo, taken unsigned, is below size.
  struct TDirect {
    std::uint64_t lo;
    const int* slots;
    std::uint64_t size;
  };
  TDirect Direct() const { return {static_cast<std::uint64_t>(lo_), direct_.data(), direct_.size()}; }
  // FindOrAdd of a single key: its value v, or null.
  int FindOrAddOne(std::int64_t v, bool null, bool& added) {
    if (!null && maxSpan_ > 0) {
      std::uint64_t i = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo_);
      if (i < direct_.size() || widen(v, i)) {
        int& slot = direct_[static_cast<std::size_t>(i)];
        added = slot < 0;
        if (added) {
          slot = static_cast<int>(count_++);
          keys_.push_back(v);
          keys_.push_back(0);
        }
        return slot;
      }
    }
    const std::int64_t key[2] = {null ? 0 : v, null ? 1 : 0};
    return FindOrAdd(key, added);
  }
  const std::int64_t* Key(int g) const { return keys_.data() + static_cast<std::size_t>(g) * width_; }

 private:
  const int* directSlot(const std::int64_t* key) const {
    if (direct_.empty() || key[1] != 0) return nullptr;
    const std::uint64_t i = static_cast<std::uint64_t>(key[0]) - static_cast<std::uint64_t>(lo_);
    return i < direct_.size() ? &direct_[static_cast<std::size_t>(i)] : nullptr;
  }
  // Makes the direct range hold v (its index then in i); false, with every
  // group of the range moved to the hashed slots, when the range would grow
  // beyond its limit.
  bool widen(std::int64_t v, std::uint64_t& i) {
    const std::size_t size = direct_.size();
    if (size == 0) {
      // The first value: a range from it up, as values often follow.
      lo_ = v;
      direct_.assign(std::min<std::size_t>(64, maxSpan_), -1);
      i = 0;
      return true;
    }
    const __int128 lo = lo_, hi = static_cast<__int128>(lo_) + static_cast<__int128>(size) - 1;
    const __int128 needLo = std::min<__int128>(lo, v), needHi = std::max<__int128>(hi, v);
    const __int128 need = needHi - needLo + 1;
    if (need > static_cast<__int128>(maxSpan_)) {
      giveUp();
      return false;
    }
    // Twice the size (within the limit), grown on the side of v.
    const __int128 span = std::max<__int128>(need, std::min<__int128>(2 * static_cast<__int128>(size), maxSpan_));
    __int128 newLo = v < lo_ ? needHi - span + 1 : needLo;
    if (newLo < INT64_MIN) newLo = INT64_MIN;
    std::vector<int> grown(static_cast<std::size_t>(span), -1);
    const auto shift = static_cast<std::size_t>(lo - newLo);
    std::copy(direct_.begin(), direct_.end(), grown.begin() + static_cast<std::ptrdiff_t>(shift));
    direct_.swap(grown);
    lo_ = static_cast<std::int64_t>(newLo);
    i = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo_);
    return true;
  }
  void giveUp() {
    std::vector<int> groups;
    for (int g : direct_)
      if (g >= 0) groups.push_back(g);
    direct_.clear();
    direct_.shrink_to_fit();
    maxSpan_ = 0;
    for (int g : groups) {
      if ((hashed_ + 1) * 2 > slots_.size()) grow();
      const std::size_t mask = slots_.size() - 1;
      std::size_t i = hashOf(Key(g)) & mask;
      while (slots_[i] >= 0) i = (i + 1) & mask;
      slots_[i] = g;
      ++hashed_;
    }
  }
  std::size_t hashOf(const std::int64_t* key) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < width_; ++i) {
      h ^= static_cast<std::uint64_t>(key[i]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
  bool same(int g, const std::int64_t* key) const {
    const std::int64_t* k = Key(g);
    for (std::size_t i = 0; i < width_; ++i)
      if (k[i] != key[i]) return false;
    return true;
  }
  void grow() {
    std::vector<int> old(slots_.size() * 2, -1);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (int g : old) {
      if (g < 0) continue;
      std::size_t i = hashOf(Key(g)) & mask;
      while (slots_[i] >= 0) i = (i + 1) & mask;
      slots_[i] = g;
    }
  }
  std::size_t width_;
  std::size_t count_ = 0;   // groups
  std::size_t hashed_ = 0;  // groups in the hashed slots
  std::vector<int> slots_;
  std::vector<std::int64_t> keys_;
  std::int64_t lo_ = 0;
  std::size_t maxSpan_ = 0;  // 0: no direct range
  std::vector<int> direct_;
};

// A float column summed per group: the column and its sums (one a group).
struct TSumColumn {
  const TSector* column;
  double* sum;
};

// The groups of rows by a single integer key, with the float columns' sums
// added row by row (N columns; 0: any number), nulls skipped. addGroup(row)
// is called for the first row of each new group and sets the columns' sum
// arrays for it. Answers whether any of the columns' values was null.
template <std::size_t N, class AddGroup>
bool SumByIntKey(const TRecordBuffer* rows, int n, const TSector& keyColumn, TIntKeyTable& table,
                 TSumColumn* columns, std::size_t ncolumns, AddGroup&& addGroup) {
  const std::size_t count = N ? N : ncolumns;
  bool anyNull = false;
  auto add = [&](TRecordBuffer sb, std::size_t g) {
    for (std::size_t c = 0; c < count; ++c) {
      const TSector& column = *columns[c].column;
      if (column.NullAt(sb))
        anyNull = true;
      else
        columns[c].sum[g] += column.RealAt(sb);
    }
  };
  int r = 0;
  while (r < n) {
    // Rows whose key lies in the direct range of a known group: nothing is
    // called, so what the columns are read through stays in registers.
    const TIntKeyTable::TDirect direct = table.Direct();
    for (; r < n; ++r) {
      const TRecordBuffer sb = rows[r];
      const std::uint64_t i = static_cast<std::uint64_t>(keyColumn.IntAt(sb)) - direct.lo;
      if (keyColumn.NullAt(sb) || i >= direct.size) break;
      const int g = direct.slots[i];
      if (g < 0) break;
      add(sb, static_cast<std::size_t>(g));
    }
    if (r == n) break;
    // Any other row: a new group, a null key, a key beyond the range.
    const TRecordBuffer sb = rows[r++];
    bool added = false;
    const int g = table.FindOrAddOne(keyColumn.IntAt(sb), keyColumn.NullAt(sb), added);
    if (added) addGroup(sb);
    add(sb, static_cast<std::size_t>(g));
  }
  return anyNull;
}

// Brackets the target's view maintenance.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TStaticSet& ds) : ds_(ds) { ds_.BeginUpdate(); }
  ~TUpdateBracket() { ds_.EndUpdate(); }

 private:
  TStaticSet& ds_;
};

// A mapping text parsed once: the parse depends on the text alone.
std::shared_ptr<const TGroupMapping> ParsedMapping(const std::string& text) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::shared_ptr<const TGroupMapping>> parsed;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = parsed.find(text);
    if (it != parsed.end()) return it->second;
  }
  auto m = std::make_shared<const TGroupMapping>(ParseGroupMapping(text));
  std::lock_guard<std::mutex> lock(mu);
  if (parsed.size() >= 1024) parsed.clear();
  parsed.emplace(text, m);
  return m;
}

bool HooksWanted(TStaticSet& t, bool& pump, bool& create) {
  pump = t.OnPumpRecord() && t.EventsEnabled(ekPumpRecord);
  create = t.OnCreateRecord() && t.EventsEnabled(ekCreateRecord);
  return pump || create;
}

void CheckDataSets(TStaticSet& target, TStaticSet* source, const char* method) {
  if (!target.Active()) Fail(method, "the dataset is not open");
  if (source && !source->Active()) Fail(method, "the source dataset is not open");
  target.CheckBrowseMode();
}

}  // namespace

// ---------------------------------------------------------------------------

void TStaticSet::GroupData(TStaticSet* source, const std::string& mapping) {
  static const char* const kMethod = "GroupData";
  const std::shared_ptr<const TGroupMapping> parsed = ParsedMapping(mapping);
  const TGroupMapping& m = *parsed;
  CheckDataSets(*this, source, kMethod);

  // Key fields and the expressions that give their values.
  const bool oneForOne = source && (m.OneForOne || !m.KeysGiven);
  const std::size_t nk = oneForOne ? 0 : m.Keys.size();
  std::vector<TField*> keyFields;
  std::vector<TBoundExpr> keyExprs(nk);
  std::vector<bool> isKeyItem(m.Items.size(), false);
  if (source) {
    for (std::size_t k = 0; k < nk; ++k) {
      TField* f = FindField(m.Keys[k]);
      if (!f || !f->Sector()) Fail(kMethod, "key field \"" + m.Keys[k] + "\" is not a stored field of the dataset");
      keyFields.push_back(f);
      int it = m.FindItem(m.Keys[k]);
      if (it >= 0) {
        if (m.Items[static_cast<std::size_t>(it)].Aggregate != TGroupAggregate::None)
          Fail(kMethod, "key \"" + m.Keys[k] + "\" cannot take an aggregate");
        isKeyItem[static_cast<std::size_t>(it)] = true;
        keyExprs[k].Bind(m.Items[static_cast<std::size_t>(it)].Expression, source, *this, kMethod);
      } else {
        keyExprs[k].Bind(m.Keys[k], source, *this, kMethod);
      }
    }
  }

  // Items; targets that the dataset lacks (or cannot store) are left out.
  std::vector<TBoundItem> items;
  int slots = 0;
  for (std::size_t i = 0; i < m.Items.size(); ++i) {
    if (isKeyItem[i]) continue;
    const TGroupMappingItem& mi = m.Items[i];
    TField* f = FindField(mi.Target);
    if (!f || !f->Sector()) continue;
    TBoundItem bi;
    bi.target = f->Sector();
    bi.agg = mi.Aggregate;
    if (bi.agg != TGroupAggregate::None && mi.Expression == "*") {
      bi.countRows = true;
    } else {
      bi.expr.Bind(mi.Expression, source, *this, kMethod, bi.agg == TGroupAggregate::Sum);
      if (bi.agg == TGroupAggregate::Count && bi.expr.IsConst() && !bi.expr.ConstValue().IsClear()) bi.countRows = true;
    }
    if (bi.agg != TGroupAggregate::None) bi.slot = slots++;
    if (bi.agg == TGroupAggregate::None && source)
      if (const TSector* s = bi.expr.SourceSector(); s && RawCopyable(*s, *bi.target)) bi.raw = s;
    if (bi.agg == TGroupAggregate::Sum && source) {
      if (TSector* s = bi.expr.SourceSector()) {
        if (s->DataType() == sdtInteger || s->DataType() == sdtFloat) {
          bi.numSum = s;
          bi.intSum = s->DataType() == sdtInteger;
        }
      }
    }
    items.push_back(std::move(bi));
  }

  // Fields of the same name copied when "default" is on.
  struct TDefault {
    TField* from;
    TSector* to;
    const TSector* raw;  // the source column when its values go over as stored
  };
  std::vector<TDefault> defaults;
  if (source && m.Default) {
    // The items' targets folded once (a name is a target as FindItem finds
    // it): a layer's read hands its rows over a slice at a time, and every
    // field was compared with every target at each slice.
    std::unordered_set<std::string> targets;
    targets.reserve(m.Items.size());
    for (const TGroupMappingItem& mi : m.Items) targets.insert(FoldCase(mi.Target));
    std::string folded;
    for (int i = 0; i < FieldCount(); ++i) {
      TField* tf = Fields(i);
      if (!tf->Sector()) continue;
      FoldCaseInto(tf->FieldName(), folded);
      if (targets.count(folded)) continue;
      bool isKey = false;
      for (TField* kf : keyFields) isKey = isKey || kf == tf;
      if (isKey) continue;
      if (TField* sf = source->FindField(tf->FieldName()))
        defaults.push_back({sf, tf->Sector(), RawCopySource(*sf, *tf->Sector())});
    }
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    TBoundItem& it = items[i];
    bool sole = true;
    for (TField* kf : keyFields) sole = sole && kf->Sector() != it.target;
    for (const TDefault& d : defaults) sole = sole && d.to != it.target;
    for (std::size_t j = 0; j < i; ++j) sole = sole && items[j].target != it.target;
    it.soleTarget = sole;
  }

  bool pumpHook = false, createHook = false;
  HooksWanted(*this, pumpHook, createHook);
  TRecordBuffer last = NoBuffer;

  auto afterWrite = [&](TRecordBuffer buf) {
    if (pumpHook && SetCurrentBuffer(buf)) FirePumpRecord(buf);
    last = buf;
  };

  if (!source) {
    // Assignment over every row of the current view.
    if (!m.Update) return;
    std::vector<TRecordBuffer> rows;
    rows.reserve(static_cast<std::size_t>(VisibleCount()));
    for (int i = 0; i < VisibleCount(); ++i) rows.push_back(VisibleBuffer(i));
    std::vector<Variant> values(items.size());
    {
      TUpdateBracket bracket(*this);
      for (TRecordBuffer buf : rows) {
        for (std::size_t i = 0; i < items.size(); ++i) {
          const TBoundItem& it = items[i];
          if (it.countRows) {
            values[i] = Variant(1);
          } else {
            TAcc acc;
            Variant v = it.expr.Eval(NoBuffer, buf);
            if (it.agg == TGroupAggregate::None) {
              values[i] = v;
              continue;
            }
            Accumulate(it, acc, v);
            values[i] = AccResult(it, acc);
          }
        }
        BeginBufferChange(buf);
        for (std::size_t i = 0; i < items.size(); ++i) items[i].target->SetBufVariant(buf, values[i]);
        if (m.HasUpdateStatus) SetUpdateStatus(buf, m.UpdateStatus);
        afterWrite(buf);
      }
    }
    if (last != NoBuffer) SetCurrentBuffer(last);
    return;
  }

  // Keys that are integer columns on both sides are grouped by their raw
  // values (the same groups as their variants give).
  std::vector<const TSector*> intKeySrc;
  if (!oneForOne && nk > 0) {
    for (std::size_t k = 0; k < nk; ++k) {
      const TSector* ss = keyExprs[k].SourceSector();
      const TFieldType ft = keyFields[k]->DataType();
      if (!ss || ss->StorageKind() != TSector::Store::Int || keyFields[k]->Sector()->StorageKind() != TSector::Store::Int ||
          (ft != TFieldType::ftInteger && ft != TFieldType::ftLargeint)) {
        intKeySrc.clear();
        break;
      }
      intKeySrc.push_back(ss);
    }
  }
  const bool intKeys = !intKeySrc.empty();
  TIntKeyTable intTable(intKeys ? nk : 1);
  std::vector<std::int64_t> ikey(nk + 1);
  const int nsrc = source->VisibleCount();
  const TRecordBuffer* srcRows = source->VisibleBuffers();
  // A single integer key is looked up by its value while its values lie
  // close together.
  const TSector* oneIntKey = intKeys && nk == 1 ? intKeySrc[0] : nullptr;
  if (oneIntKey)
    intTable.UseRange(static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(1024, 2 * static_cast<std::uint64_t>(nsrc)), 1u << 22)));

  // Sums of stored float columns are added into plain arrays of their own,
  // one value a group; the other aggregates into the groups' accumulators.
  // Float sums raise nothing, so the others keep their order of evaluation.
  struct TColumnSum {
    const TSector* column;
    int slot;
    std::vector<double> sum;
    std::vector<std::int32_t> has;  // not a byte type: its stores alias nothing else
  };
  std::vector<TColumnSum> columnSums;
  bool rowItems = false;
  for (const TBoundItem& it : items) {
    if (it.slot < 0) continue;
    if (it.numSum && !it.intSum)
      columnSums.push_back({it.numSum, it.slot, {}, {}});
    else
      rowItems = true;
  }

  // Pass 1: groups of the source rows of the view, in order of appearance.
  std::vector<TRecordBuffer> firstRow;
  std::vector<TAcc> accs;
  // Sums of numeric columns, kept apart in a compact array.
  struct TNumAcc {
    double d = 0;
    std::int64_t i = 0;
    bool has = false;
  };
  std::vector<TNumAcc> nums;
  TKeyTable table(nk);
  std::vector<Variant> key(nk);
  auto addGroup = [&](TRecordBuffer sb) {
    firstRow.push_back(sb);
    accs.resize(accs.size() + static_cast<std::size_t>(slots));
    nums.resize(accs.size());
    for (TColumnSum& c : columnSums) {
      c.sum.push_back(0.0);
      c.has.push_back(0);
    }
  };
  if (oneIntKey && !rowItems && !columnSums.empty()) {
    // One integer key and float column sums alone: one pass; which groups
    // hold a value is found afterwards where a column holds nulls at all.
    std::vector<TSumColumn> sums;
    for (TColumnSum& c : columnSums) sums.push_back({c.column, nullptr});
    auto onNewGroup = [&](TRecordBuffer sb) {
      addGroup(sb);
      for (std::size_t c = 0; c < sums.size(); ++c) sums[c].sum = columnSums[c].sum.data();
    };
    bool anyNull;
    switch (sums.size()) {
      case 1: anyNull = SumByIntKey<1>(srcRows, nsrc, *oneIntKey, intTable, sums.data(), 1, onNewGroup); break;
      case 2: anyNull = SumByIntKey<2>(srcRows, nsrc, *oneIntKey, intTable, sums.data(), 2, onNewGroup); break;
      default: anyNull = SumByIntKey<0>(srcRows, nsrc, *oneIntKey, intTable, sums.data(), sums.size(), onNewGroup); break;
    }
    for (TColumnSum& c : columnSums) {
      if (!anyNull) {
        std::fill(c.has.begin(), c.has.end(), 1);
        continue;
      }
      const TSector& column = *c.column;
      for (int r = 0; r < nsrc; ++r) {
        const TRecordBuffer sb = srcRows[r];
        if (column.NullAt(sb)) continue;
        bool added = false;
        c.has[static_cast<std::size_t>(
            intTable.FindOrAddOne(oneIntKey->IntAt(sb), oneIntKey->NullAt(sb), added))] = 1;
      }
    }
  } else {
    // The group of every row, for the column sums added up after the pass,
    // one column at a time (each group's values in the order of the rows).
    std::vector<int> rowGroup(columnSums.empty() ? 0 : static_cast<std::size_t>(nsrc));
    for (int r = 0; r < nsrc; ++r) {
      const TRecordBuffer sb = srcRows[r];
      int g;
      bool added = false;
      if (oneForOne) {
        g = static_cast<int>(firstRow.size());
        added = true;
      } else if (oneIntKey) {
        g = intTable.FindOrAddOne(oneIntKey->IntAt(sb), oneIntKey->NullAt(sb), added);
      } else if (intKeys) {
        std::uint64_t nulls = 0;
        for (std::size_t k = 0; k < nk; ++k) {
          const TSector* ss = intKeySrc[k];
          if (ss->NullAt(sb)) {
            nulls |= std::uint64_t(1) << (k % 64);
            ikey[k] = 0;
          } else {
            ikey[k] = ss->IntAt(sb);
          }
        }
        ikey[nk] = static_cast<std::int64_t>(nulls);
        g = intTable.FindOrAdd(ikey.data(), added);
      } else {
        for (std::size_t k = 0; k < nk; ++k) key[k] = NormalizeKey(keyExprs[k].Eval(sb, NoBuffer), keyFields[k]->DataType());
        g = table.FindOrAdd(key.data(), added);
      }
      if (added) addGroup(sb);
      const auto gi = static_cast<std::size_t>(g);
      if (!columnSums.empty()) rowGroup[static_cast<std::size_t>(r)] = g;
      if (!rowItems) continue;
      TAcc* ga = accs.data() + gi * static_cast<std::size_t>(slots);
      TNumAcc* gn = nums.data() + gi * static_cast<std::size_t>(slots);
      for (const TBoundItem& it : items) {
        if (it.slot < 0) continue;
        if (it.numSum) {
          if (!it.intSum) continue;  // a column sum
          if (!it.numSum->NullAt(sb)) {
            TNumAcc& na = gn[it.slot];
            na.i = CheckedAdd(na.i, it.numSum->IntAt(sb), "Sum");
            na.has = true;
          }
          continue;
        }
        TAcc& acc = ga[it.slot];
        if (it.countRows) {
          ++acc.count;
          if (it.agg == TGroupAggregate::Sum) acc.value = Variant(static_cast<long long>(acc.count));
          continue;
        }
        Accumulate(it, acc, it.expr.Eval(sb, NoBuffer));
      }
    }
    for (TColumnSum& c : columnSums) {
      const TSector& column = *c.column;
      double* sum = c.sum.data();
      std::int32_t* has = c.has.data();
      const int* group = rowGroup.data();
      for (int r = 0; r < nsrc; ++r) {
        const TRecordBuffer sb = srcRows[r];
        if (column.NullAt(sb)) continue;
        sum[group[r]] += column.RealAt(sb);
        has[group[r]] = 1;
      }
    }
  }
  const std::size_t ngroups = firstRow.size();
  for (const TColumnSum& c : columnSums) {
    for (std::size_t g = 0; g < ngroups; ++g) {
      TNumAcc& na = nums[g * static_cast<std::size_t>(slots) + static_cast<std::size_t>(c.slot)];
      na.d = c.sum[g];
      na.has = c.has[g] != 0;
    }
  }

  // Pass 2: the target rows of the current view that the groups match: every
  // row with the group's key (owner records sharing a handbook key all take
  // its values); with an empty key list the first row of the view. A
  // grouping that sets the update status also finds the rows it or an
  // earlier grouping marked deleted, so that links found again can be
  // marked not modified.
  const int savedTypes = UpdateRecordTypes();
  const bool widen = m.HasUpdateStatus && !oneForOne && ngroups > 0 && (savedTypes & rtDeleted) == 0;
  if (widen) SetUpdateRecordTypes(savedTypes | rtDeleted);
  std::vector<int> head(ngroups, -1), tail(ngroups, -1);
  std::vector<TRecordBuffer> matchRow;
  std::vector<int> matchNext;
  auto addMatch = [&](int g, TRecordBuffer tb) {
    const int idx = static_cast<int>(matchRow.size());
    matchRow.push_back(tb);
    matchNext.push_back(-1);
    if (head[static_cast<std::size_t>(g)] < 0)
      head[static_cast<std::size_t>(g)] = idx;
    else
      matchNext[static_cast<std::size_t>(tail[static_cast<std::size_t>(g)])] = idx;
    tail[static_cast<std::size_t>(g)] = idx;
  };
  if (!oneForOne && ngroups > 0) {
    const int nt = VisibleCount();
    if (nk == 0) {
      if (nt > 0) addMatch(0, VisibleBuffer(0));
    } else {
      for (int r = 0; r < nt; ++r) {
        TRecordBuffer tb = VisibleBuffer(r);
        int g;
        if (intKeys) {
          std::uint64_t nulls = 0;
          for (std::size_t k = 0; k < nk; ++k) {
            const TSector* ts = keyFields[k]->Sector();
            if (ts->NullAt(tb)) {
              nulls |= std::uint64_t(1) << (k % 64);
              ikey[k] = 0;
            } else {
              ikey[k] = ts->IntAt(tb);
            }
          }
          ikey[nk] = static_cast<std::int64_t>(nulls);
          g = intTable.Find(ikey.data());
        } else {
          for (std::size_t k = 0; k < nk; ++k)
            key[k] = NormalizeKey(keyFields[k]->Sector()->GetBufVariant(tb), keyFields[k]->DataType());
          g = table.Find(key.data());
        }
        if (g >= 0) addMatch(g, tb);
      }
    }
  }

  // Pass 3: write.
  const int newStatus = m.HasUpdateStatus ? m.UpdateStatus : (CachedUpdates() ? usInserted : usUnmodified);
  std::vector<Variant> values(items.size());
  auto writeRow = [&](std::size_t g, TRecordBuffer tb) {
    const bool isNew = tb == NoBuffer;
    const TRecordBuffer sb = firstRow[g];
    // Values first: "dest." reads the row as it was.
    const TAcc* ga = slots ? accs.data() + g * static_cast<std::size_t>(slots) : nullptr;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TBoundItem& it = items[i];
      if (it.raw) continue;  // written as stored below
      if (it.slot < 0) {
        values[i] = it.expr.Eval(sb, tb);
      } else {
        if (it.numSum) {
          const TNumAcc& na = nums[g * static_cast<std::size_t>(slots) + static_cast<std::size_t>(it.slot)];
          TAcc acc;
          acc.d = na.d;
          acc.i = na.i;
          acc.has = na.has;
          values[i] = AccResult(it, acc);
        } else {
          values[i] = AccResult(it, ga[it.slot]);
        }
        if (it.agg == TGroupAggregate::Sum && !isNew) {
          Variant held = it.target->GetBufVariant(tb);
          SumInto(held, values[i]);
          values[i] = held.IsEmpty() ? Variant::Null() : held;
        }
      }
    }
    if (isNew) {
      tb = AppendBuffer(newStatus);
      if (createHook) {
        SetCurrentBuffer(tb);
        FireCreateRecord(source, tb);
      }
      if (intKeys) {
        const std::int64_t* ik = intTable.Key(static_cast<int>(g));
        const auto nulls = static_cast<std::uint64_t>(ik[nk]);
        for (std::size_t k = 0; k < nk; ++k) {
          if (nulls & (std::uint64_t(1) << (k % 64)))
            keyFields[k]->Sector()->BufClear(tb);
          else
            keyFields[k]->Sector()->SetBufInteger(tb, ik[k]);
        }
      } else {
        for (std::size_t k = 0; k < nk; ++k) keyFields[k]->Sector()->SetBufVariant(tb, table.Key(static_cast<int>(g))[k]);
      }
    } else {
      BeginBufferChange(tb);
    }
    // A new row holds nulls until a create handler writes into it.
    const bool clear = isNew && !createHook;
    for (const TDefault& d : defaults) {
      if (!d.raw)
        d.to->SetBufVariant(tb, ReadBuf(d.from, sb));
      else if (!d.raw->NullAt(sb))
        d.raw->CopyTo(sb, *d.to, tb);
      else if (!clear)
        d.to->BufClear(tb);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TBoundItem& it = items[i];
      if (!it.raw)
        it.target->SetBufVariant(tb, values[i]);
      else if (!it.raw->NullAt(sb))
        it.raw->CopyTo(sb, *it.target, tb);
      else if (!clear || !it.soleTarget)
        it.target->BufClear(tb);
    }
    if (m.HasUpdateStatus && !isNew) SetUpdateStatus(tb, m.UpdateStatus);
    afterWrite(tb);
  };
  if (m.Insert) {
    std::size_t added = 0;
    for (std::size_t g = 0; g < ngroups; ++g) added += head[g] < 0 ? 1 : 0;
    Relation().Reserve(added);
  }
  try {
    TUpdateBracket bracket(*this);
    for (std::size_t g = 0; g < ngroups; ++g) {
      if (head[g] < 0) {
        if (m.Insert) writeRow(g, NoBuffer);
        continue;
      }
      if (!m.Update) continue;
      for (int idx = head[g]; idx >= 0; idx = matchNext[static_cast<std::size_t>(idx)])
        writeRow(g, matchRow[static_cast<std::size_t>(idx)]);
    }
  } catch (...) {
    if (widen) SetUpdateRecordTypes(savedTypes);
    throw;
  }
  if (widen) SetUpdateRecordTypes(savedTypes);
  if (last != NoBuffer) SetCurrentBuffer(last);
}

void TStaticSet::PumpData(TStaticSet& source, int updateStatus) {
  static const char* const kMethod = "PumpData";
  CheckDataSets(*this, &source, kMethod);
  std::vector<std::pair<TField*, TSector*>> pairs;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* tf = Fields(i);
    if (!tf->Sector()) continue;
    if (TField* sf = source.FindField(tf->FieldName())) pairs.emplace_back(sf, tf->Sector());
  }
  bool pumpHook = false, createHook = false;
  HooksWanted(*this, pumpHook, createHook);
  const int n = source.VisibleCount();
  std::vector<TRecordBuffer> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) rows.push_back(source.VisibleBuffer(r));
  TRecordBuffer last = NoBuffer;
  {
    TUpdateBracket bracket(*this);
    for (TRecordBuffer sb : rows) {
      TRecordBuffer tb = AppendBuffer(updateStatus);
      if (createHook) {
        SetCurrentBuffer(tb);
        FireCreateRecord(&source, tb);
      }
      for (const auto& p : pairs) p.second->SetBufVariant(tb, ReadBuf(p.first, sb));
      if (pumpHook && SetCurrentBuffer(tb)) FirePumpRecord(tb);
      last = tb;
    }
  }
  if (last != NoBuffer) SetCurrentBuffer(last);
}

void TStaticSet::PumpMappedData(TStaticSet& source, const std::string& mapping, int flag, int updateStatus) {
  static const char* const kMethod = "PumpMappedData";
  CheckDataSets(*this, &source, kMethod);
  (void)flag;  // -1 in every call; no meaning of its own here
  struct Item {
    TSector* target;
    TBoundExpr expr;
  };
  std::vector<Item> items;
  std::vector<std::string> named;
  bool othersByName = true;
  for (const std::string& raw : SplitTop(mapping, ';')) {
    for (const std::string& part : SplitTop(raw, ',')) {
      std::string item = Trim(part);
      if (item.empty()) continue;
      std::size_t eq = item.find('=');
      if (eq == std::string::npos) Fail(kMethod, "item \"" + item + "\" has no \"=\"");
      std::string t = Trim(std::string_view(item).substr(0, eq)), s = Trim(std::string_view(item).substr(eq + 1));
      if (t == "*") {
        if (s == "-") othersByName = false;
        continue;
      }
      named.push_back(t);
      if (s == "-") continue;  // this field left out
      TField* tf = FindField(t);
      if (!tf || !tf->Sector()) continue;
      Item it{tf->Sector(), {}};
      it.expr.Bind(s, &source, *this, kMethod);
      items.push_back(std::move(it));
    }
  }
  std::vector<std::pair<TField*, TSector*>> pairs;
  if (othersByName) {
    for (int i = 0; i < FieldCount(); ++i) {
      TField* tf = Fields(i);
      if (!tf->Sector()) continue;
      bool isNamed = false;
      for (const std::string& n : named) isNamed = isNamed || SameText(n, tf->FieldName());
      if (isNamed) continue;
      if (TField* sf = source.FindField(tf->FieldName())) pairs.emplace_back(sf, tf->Sector());
    }
  }
  bool pumpHook = false, createHook = false;
  HooksWanted(*this, pumpHook, createHook);
  const int n = source.VisibleCount();
  std::vector<TRecordBuffer> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) rows.push_back(source.VisibleBuffer(r));
  std::vector<Variant> values(items.size());
  TRecordBuffer last = NoBuffer;
  {
    TUpdateBracket bracket(*this);
    for (TRecordBuffer sb : rows) {
      for (std::size_t i = 0; i < items.size(); ++i) values[i] = items[i].expr.Eval(sb, NoBuffer);
      TRecordBuffer tb = AppendBuffer(updateStatus);
      if (createHook) {
        SetCurrentBuffer(tb);
        FireCreateRecord(&source, tb);
      }
      for (const auto& p : pairs) p.second->SetBufVariant(tb, ReadBuf(p.first, sb));
      for (std::size_t i = 0; i < items.size(); ++i) items[i].target->SetBufVariant(tb, values[i]);
      if (pumpHook && SetCurrentBuffer(tb)) FirePumpRecord(tb);
      last = tb;
    }
  }
  if (last != NoBuffer) SetCurrentBuffer(last);
}

}  // namespace vt
