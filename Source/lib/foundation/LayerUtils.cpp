/*
 * Supplies helpers for code that works with layers: key-list parsing, context copying, SQL
 * condition joining, forgiving value conversions, host settings and field sums. FormatKeys and
 * GetKeysAndKeyMap both build on FillCommaText, while the comparison and flag routines rest on
 * VarToBoolean and VarToString, which turn failures into a neutral value instead of raising. The
 * main window handle, the redirect folder and the user's answer live in one process-wide object
 * behind a mutex. TCalcSumms is stateful: fields are added first, StartCalc resolves them and
 * zeroes the sums, and the sums can be read only until EndCalc.
 */
#include "lib/foundation/LayerUtils.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Placeholders that carry protected commas and blanks through the comma-text
// split.
constexpr std::string_view kCommaMark = "&$#";
// Neither mark contains a comma, a blank or a quote, so the comma-text split passes over both of
// them.
constexpr std::string_view kBlankMark = "@$%";

// Name and value of "name=value" (at the first "="); false without "=".
bool SplitPair(std::string_view item, std::string& name, std::string& value) {
  // Later "=" signs stay in the value: "a=b=c" gives "a" and "b=c". Without "=" both outputs keep
  // their former contents.
  std::size_t eq = item.find('=');
  if (eq == std::string_view::npos) return false;
  name.assign(item.substr(0, eq));
  value.assign(item.substr(eq + 1));
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Integer of a text (blanks around and a leading "+" allowed) within 32
// bits; false otherwise.
bool TextToInt32(std::string_view text, int& out) {
  std::int64_t v;
  if (!TryTextToInt64(text, v)) return false;
  // The range is tested on the 64-bit value, before the cast could lose bits; out is written only
  // on success.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool IsScalarNumber(VarType t) {
  return t == VarType::Integer || t == VarType::Float || t == VarType::Currency || t == VarType::Date ||
         t == VarType::Boolean;
}

int Sign(long double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// The object's address as a number; a nil interface gives 0, which VarUnkEqual relies on when it
// compares with integers.
std::uintptr_t RefOf(const Variant& v) { return reinterpret_cast<std::uintptr_t>(v.InterfaceRaw()); }

// Order of two values neither of which holds an interface.
int CompareValues(const Variant& a, const Variant& b) {
  if (a == b) return 0;
  // Null and empty count as the same missing value here, even if the variants' own equality tells
  // them apart.
  if (a.IsClear() && b.IsClear()) return 0;
  if (a.IsClear() || b.IsClear()) return a.IsClear() ? -1 : 1;
  if (IsScalarNumber(a.type()) && IsScalarNumber(b.type())) return Sign(static_cast<long double>(a.AsDouble()) - b.AsDouble());
  if (a.IsString() && b.IsString()) {
    int c = a.StringRef().compare(b.StringRef());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Mixed kinds are ordered by their text, so the integer 10 stands before the text "9" because
  // "1" sorts before "9". VarToString gives "" for arrays, so two arrays come out equal.
  int c = VarToString(a).compare(VarToString(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Process-wide state: the host's main window and the export-path offer.
enum class TAnswer { NotAsked, Yes, No };

// The mutex guards the three other members. The answer belongs to the current redirectFolder, so
// whatever changes the folder must also reset the answer.
struct HostState {
  std::mutex lock;
  TWindowHandle mainWnd = 0;
  std::string redirectFolder;
  TAnswer answer = TAnswer::NotAsked;
};

// Created on first use, which the language makes thread-safe, and kept on the heap without being
// deleted, so it stays usable during static destruction. The registered reset restores the
// defaults in place; the object itself remains.
HostState& hostState() {
  static HostState* s = [] {
    auto* p = new HostState;
    // Settings of the process: they outlive the layers manager.
    RegisterSettingReset([p] {
      std::lock_guard<std::mutex> g(p->lock);
      p->mainWnd = 0;
      p->redirectFolder.clear();
      p->answer = TAnswer::NotAsked;
    });
    return p;
  }();
  return *s;
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports file system failures through ec instead of throwing, so a
  // missing or unreadable path simply gives false.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

// ---------------------------------------------------------------------------
// Key lists and mappings

std::vector<std::string> FillCommaText(std::string_view text, char delimiter) {
  std::string t;
  if (delimiter != ',') {
    // The order matters: original commas are masked before the delimiter becomes a comma,
    // otherwise the new separators would be masked too. With ";" the text "a,b;c" becomes
    // "a&$#b;c", then "a&$#b,c", and finally splits into "a,b" and "c".
    t = ReplaceAll(std::string(text), ",", kCommaMark);
    t = ReplaceAll(std::move(t), std::string_view(&delimiter, 1), ",");
  } else {
    // Commas inside quotes or parentheses are protected. Inside a quoted
    // part only its own quote closes it; the other quote character is
    // plain text there.
    t.reserve(text.size() + 8);
    // Holds the quote character that opened the current quoted part, or 0 outside quotes.
    // Parentheses are counted only outside quotes.
    char quote = 0;
    int depth = 0;
    for (char c : text) {
      if (c == '\'' || c == '"') {
        if (!quote)
          quote = c;
        else if (c == quote)
          quote = 0;
        t += c;
      } else if (!quote && c == '(') {
        ++depth;
        t += c;
      } else if (!quote && c == ')') {
        // A stray ")" must not take the depth below 0, or the next "(" would only bring it back to
        // 0 and its commas would split.
        if (depth > 0) --depth;
        t += c;
      } else if (c == ',' && (quote || depth > 0)) {
        // "Sum(a,b),c" becomes "Sum(a&$#b),c" here, so only the second comma separates items. A
        // quote or parenthesis left open protects every comma up to the end of the text.
        t += kCommaMark;
      } else {
        t += c;
      }
    }
  }
  // Comma text treats blanks as separators, so they are masked for the split and restored
  // afterwards in each item.
  if (t.find(' ') != std::string::npos) t = ReplaceAll(std::move(t), " ", kBlankMark);
  std::vector<std::string> items = CommaTextToStrings(t);
  for (auto& item : items) item = ReplaceAll(ReplaceAll(std::move(item), kCommaMark, ","), kBlankMark, " ");
  return items;
}

std::string FormatKeys(std::string_view keys, bool skipConstants) {
  if (keys.empty()) return {};
  if (keys == "*") return ";keys=*";
  std::vector<std::string> keyList, mapping;
  for (const auto& item : FillCommaText(keys, ',')) {
    std::string name, value;
    if (SplitPair(item, name, value)) {
      name = Trim(name);
      value = Trim(value);
    } else {
      name = value = Trim(item);
    }
    if (!skipConstants) {
      keyList.push_back(name);
      mapping.push_back(name + "=" + value);
    } else {
      // The first character alone decides what counts as a constant. In "A=B,C=5" the value 5
      // starts with a digit, so C is dropped and the result is ";keys=B;B=A". An empty value is
      // kept.
      if (!value.empty() && (value[0] == '\'' || value[0] == '"' || value[0] == '(' || IsDigit(value[0]))) continue;
      keyList.push_back(value);
      mapping.push_back(value + "=" + name);
    }
  }
  return ";keys=" + Join(keyList, ",") + ";" + Join(mapping, ";");
}

// Unlike FormatKeys this does not trim: "A = B" gives the key "A " with its blank. The outputs are
// cleared before text is read, so text must not be a view into either of them.
void GetKeysAndKeyMap(std::string_view text, std::string& keys, std::string& keyMap) {
  keys.clear();
  keyMap.clear();
  std::vector<std::string> keyList;
  for (const auto& item : FillCommaText(text, ',')) {
    std::string name, value;
    if (SplitPair(item, name, value)) {
      keyList.push_back(name);
      keyMap += item + ";";
    } else {
      keyList.push_back(item);
      keyMap += item + "=" + item + ";";
    }
  }
  keys = Join(keyList, ",");
}

void AssignContextByMapping(IVariables* source, IVariables* target, std::string_view mapping) {
  // Tested before the pointers, so an empty mapping is accepted even with a null source or target.
  if (mapping.empty()) return;
  if (!source || !target)
    throw EIllegalArgumentException("", "AssignContextByMapping",
                                    !source ? "не задан источник значений" : "не задан приемник значений");
  auto copyAll = [&] {
    int n = source->Count();
    for (int i = 0; i < n; ++i) target->SetValue(source->NameAt(i), source->ValueAt(i));
  };
  if (mapping == "*") {
    copyAll();
    return;
  }
  std::vector<std::string> items = CommaTextToStrings(std::string(mapping));
  // The "*" item is carried out first wherever it stands, so that named items override the bulk
  // copy: "A=B,*" copies everything and then sets A from the source's B.
  for (auto it = items.begin(); it != items.end(); ++it)
    if (*it == "*") {
      copyAll();
      items.erase(it);
      break;
    }
  for (const auto& item : items) {
    std::string name, expr;
    if (SplitPair(item, name, expr)) {
      name = Trim(name);
      std::string e = Trim(expr);
      // A constant loses its first and last characters, so 'x' gives x. The size test covers a
      // lone quote, which gives an empty text.
      if (!e.empty() && (e[0] == '\'' || e[0] == '"'))
        target->SetValue(name, Variant(e.size() >= 2 ? e.substr(1, e.size() - 2) : std::string()));
      else
        target->SetValue(name, source->Value(e));
    } else {
      target->SetValue(item, source->Value(item));
    }
  }
}

// ---------------------------------------------------------------------------
// Layer datasets

void SetLayerData(TStaticSet& layerData, TStaticSet& transported) {
  // Grouping comes first because the loop marks whatever rows are visible afterwards, including
  // any that were there before the call.
  layerData.GroupData(&transported, "keys=*");
  for (int i = 0; i < layerData.VisibleCount(); ++i) layerData.SetUpdateStatus(layerData.VisibleBuffer(i), usInserted);
}

void OpenLayerData(TStaticSet& layerData) {
  if (layerData.Active()) return;
  std::string sql = layerData.GetSQL();
  std::vector<std::string> script = std::move(layerData.GetSQLScript());
  // A moved-from vector is valid but its contents are unspecified, so the explicit clear
  // guarantees that no script line is left when the dataset opens.
  layerData.GetSQLScript().clear();
  layerData.SetSQL("");
  // The destructor puts the query back on normal return and when Open throws. It holds references
  // to sql and script, which must be declared before it so that they are destroyed after it.
  struct Restore {
    TStaticSet& ds;
    std::string& sql;
    std::vector<std::string>& script;
    ~Restore() {
      ds.SetSQL(sql);
      ds.GetSQLScript() = std::move(script);
    }
  } restore{layerData, sql, script};
  layerData.Open();
}

// ---------------------------------------------------------------------------
// SQL conditions

std::string ConcatSQL(std::string_view condition, std::string_view other, std::string_view op) {
  // When both texts are blank this returns other; the overload for TSqlCondition depends on that
  // choice.
  if (Trim(condition).empty()) return std::string(other);
  if (Trim(other).empty()) return std::string(condition);
  std::string r;
  // The 6 is the fixed punctuation: "(" 1, ") " 2, " (" 2 and ")" 1. The parentheses keep each
  // side's own precedence, so "a OR b" joined with "c" by AND gives "(a OR b) AND (c)".
  r.reserve(condition.size() + other.size() + op.size() + 6);
  r += "(";
  r += condition;
  r += ") ";
  r += op;
  r += " (";
  r += other;
  r += ")";
  return r;
}

TSqlCondition ConcatSQL(const TSqlCondition& condition, const TSqlCondition& other, std::string_view op) {
  const bool useCondition = !Trim(condition.text).empty();
  // Mirrors the text overload: other supplies the text whenever condition is blank, even if other
  // is blank too, so its parameters must follow it. A side whose text is dropped also loses its
  // parameters.
  const bool useOther = !Trim(other.text).empty() || !useCondition;
  // Names can clash only when both texts end up in the result; a shared name would then stand for
  // two values.
  if (useCondition && useOther)
    for (const auto& p : other.params)
      for (const auto& q : condition.params)
        if (p.first == q.first)
          throw EIllegalArgumentException("", "ConcatSQL", "параметр \"" + p.first + "\" есть в обоих условиях");
  TSqlCondition r;
  r.text = ConcatSQL(condition.text, other.text, op);
  if (useCondition) r.params = condition.params;
  if (useOther) r.params.insert(r.params.end(), other.params.begin(), other.params.end());
  // Taking the larger index lets a third condition be numbered from the result without reusing an
  // index of either part.
  r.nextIndex = std::max(condition.nextIndex, other.nextIndex);
  return r;
}

// ---------------------------------------------------------------------------
// Tolerant conversions

bool VarToBoolean(const Variant& value) noexcept {
  // An exception leaving a noexcept function would end the process through std::terminate, so each
  // failure is turned into false. The conversions below follow the same pattern with their own
  // neutral values.
  try {
    switch (value.type()) {
      case VarType::Null:
        return false;
      case VarType::Interface: {
        IInterface* p = value.InterfaceRaw();
        if (!p) return false;
        if (auto* iv = dynamic_cast<TIntegerValue*>(p)) return iv->Value() != 0;
        if (auto* sv = dynamic_cast<TStringValue*>(p)) {
          std::string t = Trim(sv->Value());
          if (t.empty()) return false;
          if (SameText(t, "true")) return true;
          std::int64_t v;
          // Stricter than the integer object above: the string object "-5" gives false, while an
          // integer object of -5 gives true.
          return TryTextToInt64(t, v) && v > 0;
        }
        return true;
      }
      case VarType::Integer:
      case VarType::Float:
      case VarType::Currency:
      case VarType::Date:
      case VarType::Boolean:
        return value.AsDouble() != 0.0;
      case VarType::Array:
        return false;
      default:
        return !value.AsString().empty();
    }
  } catch (...) {
    return false;
  }
}

bool ItfParamIntStringToBoolean(IParamValues* bag, const std::string& name) noexcept {
  try {
    // The try block also covers Get_Value, so a lookup that throws reads as false.
    return bag && VarToBoolean(bag->Get_Value(name));
  } catch (...) {
    return false;
  }
}

std::string VarToString(const Variant& value) noexcept {
  try {
    switch (value.type()) {
      case VarType::Interface: {
        IInterface* p = value.InterfaceRaw();
        // dynamic_cast of a nil pointer yields nil, so a nil interface passes both tests and ends
        // as "".
        if (auto* iv = dynamic_cast<TIntegerValue*>(p)) return std::to_string(iv->Value());
        if (auto* sv = dynamic_cast<TStringValue*>(p)) return sv->Value();
        return {};
      }
      case VarType::Integer:
      case VarType::Float:
      case VarType::Currency:
      case VarType::Date:
      case VarType::Boolean:
      case VarType::String:
        return value.AsString();
      default:
        return {};
    }
  } catch (...) {
    return {};
  }
}

int VarToInteger(const Variant& value) noexcept {
  try {
    int r = 0;
    switch (value.type()) {
      case VarType::Interface: {
        IInterface* p = value.InterfaceRaw();
        if (auto* iv = dynamic_cast<TIntegerValue*>(p)) {
          std::int64_t v = iv->Value();
          // Out-of-range values become 0 and are not clamped: 3000000000 gives 0, not the largest
          // int.
          return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? 0 : static_cast<int>(v);
        }
        if (auto* sv = dynamic_cast<TStringValue*>(p)) return TextToInt32(sv->Value(), r) ? r : 0;
        return 0;
      }
      case VarType::Integer:
      case VarType::Float:
      case VarType::Currency:
      case VarType::Date:
      case VarType::Boolean:
        return value.AsInt();
      case VarType::String:
        return TextToInt32(value.StringRef(), r) ? r : 0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}

int VarUnkEqual(const Variant& a, const Variant& b) noexcept {
  try {
    if (!a.IsInterface() && !b.IsInterface()) return CompareValues(a, b);
    // At least one side is an interface from here on, so equal types mean that both are. Different
    // objects are ordered by address, which is consistent only while they live and says nothing
    // about their contents.
    if (a.type() == b.type()) {
      std::uintptr_t ra = RefOf(a), rb = RefOf(b);
      return ra == rb ? 0 : std::less<std::uintptr_t>()(ra, rb) ? -1 : 1;
    }
    // A null sorts after an interface here, whereas CompareValues puts missing values first.
    if (a.IsNull()) return 1;
    if (b.IsNull()) return -1;
    if (a.type() == VarType::Integer) {
      std::int64_t ia = a.AsInt64();
      std::uintptr_t rb = RefOf(b);
      // A negative integer is settled before the cast, which would turn it into a huge unsigned
      // number and place it above every address.
      if (ia < 0) return -1;
      auto ua = static_cast<std::uint64_t>(ia);
      return ua == rb ? 0 : ua < rb ? -1 : 1;
    }
    if (b.type() == VarType::Integer) {
      // The mirror of the branch above with the signs turned round, so that swapping the arguments
      // flips the result.
      std::int64_t ib = b.AsInt64();
      std::uintptr_t ra = RefOf(a);
      if (ib < 0) return 1;
      auto ub = static_cast<std::uint64_t>(ib);
      return ra == ub ? 0 : ra < ub ? -1 : 1;
    }
    // Only truth values are compared, so 0 does not mean equal contents. The text "0" against an
    // integer object of 0 gives 1 - 0 = 1, because a non-empty text is true.
    return static_cast<int>(VarToBoolean(a)) - static_cast<int>(VarToBoolean(b));
  } catch (...) {
    return 0;
  }
}

void SetFlagStateFromParameter(const Variant& value, int mask, int& flags) {
  if (value.IsClear()) return;
  // -1 has every bit set, so it must be reset before single bits are changed. With mask 4 and a
  // true value the result is 4; without the reset it would stay -1.
  if (flags == -1) flags = 0;
  if (VarToBoolean(value))
    flags |= mask;
  else
    flags &= ~mask;
}

// ---------------------------------------------------------------------------
// Host

TWindowHandle GetProcessMainWnd() {
  HostState& s = hostState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.mainWnd;
}

void SetProcessMainWnd(TWindowHandle window) {
  HostState& s = hostState();
  std::lock_guard<std::mutex> g(s.lock);
  s.mainWnd = window;
}

void SetExportRedirectFolder(const std::string& folder) {
  HostState& s = hostState();
  std::lock_guard<std::mutex> g(s.lock);
  s.redirectFolder = folder;
  // Cleared even when the same folder is set again, so the next export may ask once more.
  s.answer = TAnswer::NotAsked;
}

std::string ExportRedirectFolder() {
  HostState& s = hostState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.redirectFolder;
}

void ReplacePathToXQuillIfNeeded(std::string& path) {
  HostState& s = hostState();
  std::unique_lock<std::mutex> g(s.lock);
  // A copy, because the member may change while the lock is released for the dialog.
  const std::string folder = s.redirectFolder;
  if (folder.empty()) return;
  // If the path already contains the folder or the folder does not exist, the answer stays
  // NotAsked and a later call can still ask.
  if (s.answer == TAnswer::NotAsked && UpperCase(path).find(UpperCase(folder)) == std::string::npos &&
      DirectoryExists(folder)) {
    // Asked without the lock held: the dialog service may call back.
    g.unlock();
    bool yes = MessageDlg("Заменить путь экспорта на " + folder + "?", TMsgDlgType::Confirmation, mbYesNo,
                          "Есть идея") == mrYes;
    g.lock();
    // The state may have changed while the dialog was open. An answer is stored only if none was
    // given meanwhile and the folder is the one the user saw; of two simultaneous dialogs the
    // first stored answer wins.
    if (s.answer == TAnswer::NotAsked && s.redirectFolder == folder) s.answer = yes ? TAnswer::Yes : TAnswer::No;
  }
  // Yes is stored only for a non-empty folder and is cleared with it, so the path cannot become
  // empty here. After a Yes, even a path that already lies inside the folder is replaced by the
  // folder itself.
  if (s.answer == TAnswer::Yes) path = s.redirectFolder;
}

bool IsKelv(IProject* /*project*/) { return IsKelv(); }

// ---------------------------------------------------------------------------
// TCalcSumms

TCalcSumms::TCalcSumms(TStaticSet* dataSet) : dataSet_(dataSet) {}

TCalcSumms::~TCalcSumms() = default;

// The returned position is valid for names_ and, while summing, also for fields_ and sums_, which
// run parallel to it.
int TCalcSumms::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameText(names_[i], name)) return static_cast<int>(i);
  return -1;
}

void TCalcSumms::AddField(const std::string& name) {
  // Refused while summing, because fields_ and sums_ were sized from names_ at the start and would
  // no longer match.
  if (summing_ || !dataSet_ || !dataSet_->FindField(name) || indexOf(name) >= 0) return;
  names_.push_back(name);
}

void TCalcSumms::StartCalc() {
  if (!dataSet_ || names_.empty()) return;
  // Fields are resolved into a local list first, so if FieldByName throws, the members keep their
  // previous state. Starting again during a run sets the sums back to 0.
  std::vector<TField*> fields;
  fields.reserve(names_.size());
  for (const auto& n : names_) fields.push_back(dataSet_->FieldByName(n));
  fields_ = std::move(fields);
  sums_.assign(names_.size(), 0.0);
  summing_ = true;
}

void TCalcSumms::ProcessRecord() {
  if (!summing_) return;
  for (std::size_t i = 0; i < fields_.size(); ++i) sums_[i] += fields_[i]->AsFloat();
}

// The names stay, so StartCalc can begin another run without adding the fields again.
void TCalcSumms::EndCalc() {
  summing_ = false;
  sums_.clear();
  fields_.clear();
}

Ptr<IParamValues> TCalcSumms::CalcBySelectedRecords(const std::vector<std::int32_t>& selectedRows) {
  if (selectedRows.empty()) return nullptr;
  // Uses the same sums as a record-by-record run, so calling this in the middle of one discards
  // its totals and leaves summing off.
  StartCalc();
  if (!summing_) return nullptr;
  struct End {
    TCalcSumms& s;
    ~End() { s.EndCalc(); }
  } end{*this};
  for (TRecordBuffer buf : selectedRows) {
    // Row numbers may be stale, so each buffer is checked before it is read; one bad row raises
    // and no partial result is returned. A row listed twice is added twice.
    if (!dataSet_->Relation().BufferInUse(buf))
      throw EDataSetError(dataSet_, "CalcBySelectedRecords", "нет записи " + std::to_string(buf));
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      Variant v = fields_[i]->GetBufValue(buf);
      if (!v.IsClear()) sums_[i] += v.AsDouble();
    }
  }
  Ptr<IParamValues> result = NewParams();
  // The bag must be filled before the function returns, since the guard's destructor then clears
  // sums_.
  for (std::size_t i = 0; i < names_.size(); ++i) result->Set_Value(names_[i], Variant(sums_[i]));
  return result;
}

void TCalcSumms::PumpCalcSummsToDataSet(TStaticSet& target) {
  if (!summing_) throw EIllegalArgumentException("TCalcSumms", "PumpCalcSummsToDataSet", "суммы не подсчитаны");
  target.Close();
  target.Open();
  // source[f] is the position of the sum for target field f: with summed names A, B and target
  // fields B, A it holds 1, 0. It is completed before Append or Edit, so an unsummed field raises
  // without leaving a record half edited.
  std::vector<int> source(static_cast<std::size_t>(target.FieldCount()));
  for (int f = 0; f < target.FieldCount(); ++f) {
    int i = indexOf(target.Fields(f)->FieldName());
    if (i < 0)
      throw EIllegalArgumentException("TCalcSumms", "PumpCalcSummsToDataSet",
                                      "поле \"" + target.Fields(f)->FieldName() + "\" не суммировалось");
    source[static_cast<std::size_t>(f)] = i;
  }
  if (target.IsEmpty())
    target.Append();
  else
    target.Edit();
  try {
    for (int f = 0; f < target.FieldCount(); ++f)
      target.Fields(f)->SetAsFloat(sums_[static_cast<std::size_t>(source[static_cast<std::size_t>(f)])]);
    target.Post();
  } catch (...) {
    // Leaves edit mode, so the target does not keep an unfinished record, and then passes the
    // original error on.
    target.Cancel();
    throw;
  }
}

double TCalcSumms::Summ(std::string_view name) const {
  int i = indexOf(name);
  // sums_ is empty while not summing, so this check also keeps the index below within bounds.
  if (!summing_ || i < 0)
    throw EIllegalArgumentException("TCalcSumms", "Summ",
                                    !summing_ ? "суммы не подсчитаны" : "поле \"" + std::string(name) + "\" не суммируется");
  return sums_[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
// Captions

Ptr<ILayer> TopmostHeader(ILayer& layer) {
  // The limit ends the walk even if captions form a cycle; a longer chain yields the layer reached
  // after 64 steps. The Ptr holds a reference to each layer while its caption is fetched, and the
  // caller receives the last one.
  constexpr int kMaxHeaderDepth = 64;
  Ptr<ILayer> top(&layer);
  for (int depth = 0; depth < kMaxHeaderDepth; ++depth) {
    Ptr<ILayer> header = top->GetCaption();
    if (!header) break;
    top = header;
  }
  return top;
}

}  // namespace vt
