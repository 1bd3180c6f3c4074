// The mask-pattern language of the applied-type checks.
#include "lib/admin/AppTypeChecks.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "lib/admin/DescriptorColumns.h"
#include "lib/admin/LayerDataTransfer.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/UpdateQueryItf.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/SystemFields.h"
#include "platform/core/Collections.h"
#include "platform/controls/Forms.h"
#include "platform/host/Dialogs.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/OutputComponent.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/grid/Grid.h"
#include "platform/host/Variables.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/QueryManager.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/ClsMasks.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Positions and pad lengths above this are refused: no stored column is
// longer, and padding to an unbounded length would exhaust memory.
constexpr int kMaxMaskPosition = 32767;

// The characters (code points) of a UTF-8 text, each as its bytes.
std::vector<std::string> Chars(const std::string& s) {
  // Splits by the lead byte: D0 AF 31 gives "Я" and "1". A byte that cannot start a sequence is
  // taken alone, and a sequence cut off at the end is shortened to what is left, so the loop moves
  // forward on broken text too.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Only single-byte characters count, so a non-breaking space is not treated as a blank.
bool IsBlankOrControl(const std::string& ch) {
  return ch.size() == 1 && static_cast<unsigned char>(ch[0]) <= 0x20;
}

bool IsQuote(const std::string& ch) { return ch == "'" || ch == "\""; }

std::string TrimLeftChars(const std::string& s) {
  // The cast matters: where char is signed, the bytes of a Cyrillic letter are negative and would
  // be trimmed as if they were control characters.
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
  return s.substr(i);
}

// The literal character an item (or a pad part) gives: its second character
// after a quote, else its first; empty when there is none.
std::string QuotedOrFirst(const std::vector<std::string>& ch) {
  if (ch.empty()) return {};
  if (IsQuote(ch[0])) return ch.size() > 1 ? ch[1] : std::string();
  return ch[0];
}

// A space is allowed, only codes below it are refused. An empty text passes, because ParsePattern
// reports a missing character with its own message.
void CheckElementChar(const std::string& ch) {
  if (!ch.empty() && static_cast<unsigned char>(ch[0]) < 0x20)
    throw Exception("Недопустимый управляющий символ в строке форматирования маски");
}

int ReadPosition(const std::string& item) {
  int v = 0;
  // The whole item must be one number, so "12a" is refused, and a number too big for int fails
  // with the same message.
  auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
  if (ec != std::errc() || ptr != item.data() + item.size())
    throw Exception("'" + item + "' не является целым числом");
  if (v > kMaxMaskPosition)
    throw Exception("Номер разряда " + item + " в строке форматирования маски больше " +
                    std::to_string(kMaxMaskPosition));
  return v;
}

// Quotes one character for use in a statement, doubling an apostrophe: ' becomes ''''.
std::string SqlLiteral(const std::string& ch) {
  std::string out = "'";
  for (char c : ch) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

std::string MaskLengthFunction(bool oracle) { return oracle ? "length" : "char_length"; }

// Turns the comma list into two parallel arrays, one entry per output character. A number n means
// the n-th character from the right of the value, anything else a literal. So 3,-,1 gives
// positions 3, 0, 1 with "-" as the middle character, and 0 in Positions is the mark that
// Characters holds the text.
TMaskPattern ParsePattern(const std::string& pattern) {
  if (!IsValidUtf8(pattern)) throw Exception("Строка форматирования маски не является текстом");
  TMaskPattern p;
  const std::vector<std::string> items = CommaTextToStrings(pattern);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i];
    bool padding = false;
    // Five characters are the least that can hold a length after the word, so a bare "LPAD" is not
    // padding but the literal "L".
    if (Utf8Length(item) >= 5 && (item.rfind("LPAD", 0) == 0 || item.rfind("RPAD", 0) == 0)) {
      padding = true;
      p.PadKind = item[0] == 'L' ? 1 : 2;
      item = TrimLeftChars(item.substr(4));
      std::string padChar;
      const std::vector<std::string> rest = Chars(item);
      if (rest.size() > 1) {
        // The search starts at the second character, splitting at the first blank: for "LPAD3 0"
        // the rest "3 0" gives length 3 and pad character "0". With no blank the pad character
        // stays empty and the check after the loop refuses the pattern.
        for (std::size_t k = 1; k < rest.size(); ++k) {
          if (!IsBlankOrControl(rest[k])) continue;
          std::string before, after;
          for (std::size_t j = 0; j < k; ++j) before += rest[j];
          for (std::size_t j = k + 1; j < rest.size(); ++j) after += rest[j];
          item = before;
          padChar = QuotedOrFirst(Chars(TrimLeftChars(after)));
          break;
        }
      }
      CheckElementChar(padChar);
      // With several pad items the last one sets the side and the character, while the length is
      // the largest of them.
      p.PadChar = padChar;
    }
    int position = 0;
    std::string ch;
    // Zero is not a position, since counting starts at 1; "0" is therefore a literal zero. A digit
    // is made a literal by a leading quote, as in '5.
    if (!item.empty() && item[0] >= '1' && item[0] <= '9') {
      position = ReadPosition(item);
    } else {
      ch = QuotedOrFirst(Chars(item));
      CheckElementChar(ch);
    }
    if (padding) {
      // A pad item must carry a number, because that number is the length to pad to.
      if (position == 0)
        throw Exception("Не определён номер разряда для дополнения значения. Элемент маски формата #" +
                        std::to_string(i));
      p.PadLength = std::max(p.PadLength, position);
    }
    if (position == 0 && ch.empty())
      throw Exception("Не задан " + std::to_string(i + 1) + " символ в строке форматирования маски");
    // A pad item is stored like the others: "LPAD3 0" both pads to three characters and puts the
    // third from the right into the result.
    p.Positions.push_back(position);
    p.Characters.push_back(ch);
  }
  if (p.PadKind != 0 && p.PadChar.empty())
    throw Exception("В маске формата задан нулевой символ для дополнения значения");
  return p;
}

// Builds the result from the right-hand numbering. With positions 3, literal "-", 1 the value 123
// gives "1-3": position 3 is index 3-3=0, position 1 is index 3-1=2. Characters no position names
// are left out.
std::string FormatByPattern(const TMaskPattern& p, const std::string& value) {
  std::vector<std::string> ch = Chars(value);
  // Padding happens before the length is taken, so positions count over the padded text. With left
  // padding of 7 to three zeros, position 3 reads the first added zero.
  if (p.PadKind != 0 && static_cast<int>(ch.size()) < p.PadLength) {
    std::vector<std::string> pad(static_cast<std::size_t>(p.PadLength) - ch.size(), p.PadChar);
    if (p.PadKind == 1)
      ch.insert(ch.begin(), pad.begin(), pad.end());
    else
      ch.insert(ch.end(), pad.begin(), pad.end());
  }
  const int len = static_cast<int>(ch.size());
  std::string out;
  for (std::size_t i = 0; i < p.Positions.size(); ++i) {
    const int n = p.Positions[i];
    // A position beyond the value gives "0" whatever the pad character is.
    if (n == 0)
      out += p.Characters[i];
    else if (n > len)
      out += "0";
    else
      out += ch[static_cast<std::size_t>(len - n)];
  }
  return out;
}

// Returns a whole SET assignment, "column = expression", with one SUBSTR or literal per pattern
// entry joined by ||.
std::string GetFormatSQL(const TMaskPattern& p, const std::string& column) {
  std::string e = column;
  if (p.PadKind != 0)
    e = std::string(p.PadKind == 1 ? "LPAD(" : "RPAD(") + column + "," + std::to_string(p.PadLength) + "," +
        SqlLiteral(p.PadChar) + ")";
  std::string joined;
  for (std::size_t i = 0; i < p.Positions.size(); ++i) {
    if (i) joined += " || ";
    // SUBSTR counts from 1, so the n-th character from the right starts at length-(n-1): in 123,
    // n=1 starts at 3 and n=3 at 1.
    const int n = p.Positions[i];
    if (n == 0)
      joined += SqlLiteral(p.Characters[i]);
    else
      joined += "COALESCE(SUBSTR(" + e + "," + p.LengthFunction + "(" + e + ")-" + std::to_string(n - 1) +
                ",1),'0')";
  }
  return column + " = " + joined;
}

// Keeps ASCII digits and Russian letters only: "01.А-2b" becomes "01А2". Latin letters,
// punctuation and blanks are dropped along with the dots.
std::string StripChar(const std::string& value) {
  std::string out;
  for (const std::string& c : Chars(value)) {
    if (c.size() == 1) {
      if (c[0] >= '0' && c[0] <= '9') out += c;
      continue;
    }
    if (c.size() != 2) continue;
    // Joins the five low bits of the first byte with the six of the second: D0 90 gives 0x10<<6 |
    // 0x10 = 0x410, the letter А.
    const unsigned cp = ((static_cast<unsigned char>(c[0]) & 0x1F) << 6) | (static_cast<unsigned char>(c[1]) & 0x3F);
    // Ё and ё lie outside the unbroken range from А to я and need their own tests.
    if ((cp >= 0x0410 && cp <= 0x044F) || cp == 0x0401 || cp == 0x0451) out += c;
  }
  return out;
}

// A zero or negative count gives an empty text, so callers may pass a difference without testing
// it.
std::string FillChar(int count, const std::string& ch) {
  std::string out;
  for (int i = 0; i < count; ++i) out += ch;
  return out;
}

// ---- the data check -----------------------------------------------------------

namespace {

constexpr int kClassifierBaseType = 22;

// A minimum of 3 gives ">aaa". A negative length would turn into a huge size here, so callers pass
// only positive ones.
std::string MinMaskText(int minLen) { return ">" + std::string(static_cast<std::size_t>(minLen), 'a'); }

int CharCount(const std::string& s) { return static_cast<int>(Chars(s).size()); }

std::string FirstChars(const std::string& s, int n) {
  std::string out;
  const std::vector<std::string> ch = Chars(s);
  for (int i = 0; i < n && i < static_cast<int>(ch.size()); ++i) out += ch[static_cast<std::size_t>(i)];
  return out;
}

std::string LastChars(const std::string& s, int n) {
  std::string out;
  const std::vector<std::string> ch = Chars(s);
  // A value with n characters or fewer is returned whole; the comparison comes before the
  // subtraction because the sizes are unsigned.
  for (std::size_t i = ch.size() > static_cast<std::size_t>(n) ? ch.size() - n : 0; i < ch.size(); ++i) out += ch[i];
  return out;
}

void CheckLength(int n, const char* what) {
  // Both signs are limited because a length may be negative as a choice of side. It also keeps
  // std::abs in MaskBoundsFor away from the one int that has no positive counterpart.
  if (n > kMaxMaskPosition || n < -kMaxMaskPosition)
    throw Exception(std::string(what) + " маски больше " + std::to_string(kMaxMaskPosition));
}

}  // namespace

// Turns the settings and the type's descriptions into the bounds that the data check and the SQL
// repair both use. Zero means no bound. MaxLen loses the sign of Maximum, so code that must know
// which end to cut looks at the settings again.
TMaskBounds MaskBoundsFor(const TAppTypeCheckSettings& s, const std::vector<TAppTypeDescription>& descriptions) {
  CheckLength(s.Minimum, "Минимальная длина");
  CheckLength(s.Maximum, "Максимальная длина");
  TMaskBounds b;
  b.MaxLen = std::abs(s.Maximum);
  // This start value is what counts when there are no descriptions, as when
  // TCheckFieldMaskInDataController passes an empty list.
  if (s.Minimum > 0) {
    b.MinLen = s.Minimum;
    b.MaskText = MinMaskText(s.Minimum);
  }
  for (const TAppTypeDescription& d : descriptions) {
    // Conversion type 3 drops the lower bound, whatever minimum was set.
    if (s.ConversionType == 3) {
      // An explicit minimum, handled in the next branch, and a pattern both take priority over
      // what the classifier mask would suggest.
      b.MinLen = 0;
    } else if (s.Minimum != 0 || s.ConversionType == 2) {
      b.MinLen = s.Minimum;
      if (s.Minimum > 0) b.MaskText = MinMaskText(s.Minimum);
    } else if (d.BaseType == kClassifierBaseType && !d.Mask.empty()) {
      // The mask's length is measured by formatting "0" with it and taking the formatting off
      // again. The longest wins: two masks measuring 5 and 8 give MinLen 8 and the mask text of
      // the second.
      const int len = CharCount(UnFormatClsStr(FormatClsStr("0", d.Mask), d.Mask));
      if (len > b.MinLen) {
        b.MinLen = len;
        b.MaskText = d.Mask;
      }
    }
  }
  // A negative minimum has no meaning as a bound and ends up as none.
  if (b.MinLen < 0) b.MinLen = 0;
  // Compared only when both are set, since a zero would otherwise look like a very small maximum.
  // A minimum of 5 with a maximum of 3 is refused.
  if (b.MinLen > 0 && b.MaxLen > 0 && b.MinLen > b.MaxLen)
    throw Exception("Минимальная (или рассчитанная по контексту) длина маски больше максимальной заданной");
  if (s.ConversionType == 2) {
    if (s.Pattern.empty()) throw Exception("Не задана строка форматирования маски");
    b.Pattern = ParsePattern(s.Pattern);
    // Each entry yields one character, so the entry count is the length of the formatted value and
    // can be held against the bounds before data is touched.
    const int n = static_cast<int>(b.Pattern.Positions.size());
    if (n == 0) throw Exception("Строка форматирования пуста");
    if (b.MinLen > 0 && n < b.MinLen) throw Exception("Строка форматирования меньше минимальной длины маски");
    if (b.MaxLen > 0 && n > b.MaxLen) throw Exception("Строка форматирования больше максимальной длины маски");
  }
  return b;
}

// Counts the values that break the mask and, with repair on, corrects them in the dataset. It
// posts changed records but does not commit them; CheckAppTypeInLayer does that.
TMaskDataResult CheckMaskInDataSet(TStaticSet& ds, const std::vector<std::string>& fields,
                                   const TAppTypeCheckSettings& s, const TMaskBounds& b, bool repair) {
  TMaskDataResult r;
  // Bit 1 of the flags asks for the mask check; without it the result is empty and the cursor does
  // not move.
  if (!(s.Flags & 1)) return r;
  std::vector<TField*> fs;
  for (const std::string& name : fields) fs.push_back(ds.FieldByName(name));
  const bool anyBound = b.MinLen > 0 || b.MaxLen > 0;
  ds.First();
  while (!ds.Eof()) {
    bool edited = false;
    for (TField* f : fs) {
      // Null and empty values are not faults, however large the minimum is.
      if (f->IsNull()) continue;
      std::string v = f->AsString();
      if (v.empty()) continue;
      const int len = CharCount(v);
      const bool tooShort = b.MinLen > 0 && len < b.MinLen;
      const bool tooLong = !tooShort && b.MaxLen > 0 && len > b.MaxLen;
      bool reformat = false;
      // With bounds set, the pattern applies only to values outside them; with none, to any value.
      // Comparing with the formatted text keeps values already in shape from being counted.
      if (s.ConversionType == 2 && (!anyBound || tooShort || tooLong) && FormatByPattern(b.Pattern, v) != v)
        reformat = true;
      // A dot makes the value bad even when its length fits.
      const bool separators = v.find('.') != std::string::npos;
      if (!tooShort && !tooLong && !reformat && !separators) continue;
      // Counts values, so a record with two bad fields adds two, while RepairedRecords grows by
      // one per record.
      ++r.BadValues;
      if (std::find(r.Fields.begin(), r.Fields.end(), f->FieldName()) == r.Fields.end())
        r.Fields.push_back(f->FieldName());
      if (!repair) continue;
      // Separators go before the padding so that the shortfall is measured on the bare text: "1.2"
      // with a minimum of 4 and conversion type 1 becomes "12", then "1200".
      if (separators) v = StripChar(v);
      if (reformat) {
        v = FormatByPattern(b.Pattern, v);
      } else if (tooShort && s.ConversionType == 0) {
        v = UnFormatClsStr(FormatClsStr(v, b.MaskText), b.MaskText);
        // Zeros are put in front when formatting by the mask still leaves the value short.
        if (CharCount(v) < b.MinLen) v = FillChar(b.MinLen - CharCount(v), "0") + v;
      } else if (tooShort && s.ConversionType == 1) {
        v += FillChar(b.MinLen - CharCount(v), "0");
      }
      // The sign picks the end that survives: with a maximum of 3 the value 12345 becomes 345,
      // with -3 it becomes 123.
      if (tooLong) v = s.Maximum > 0 ? LastChars(v, b.MaxLen) : FirstChars(v, b.MaxLen);
      // The record enters edit mode at its first changed field, so records without a repair are
      // not posted.
      if (!edited) {
        ds.Edit();
        edited = true;
      }
      f->SetAsString(v);
    }
    if (edited) {
      ds.Post();
      ++r.RepairedRecords;
    }
    ds.Next();
  }
  return r;
}

// ---- repairs in the table ------------------------------------------------------

TRefIntegrityOff::TRefIntegrityOff() { SystemProperties::Set(kDisableRefIntegrityProperty, "1"); }
// Clears the switch instead of restoring its earlier state, so these brackets do not nest: when an
// inner one ends, the outer one has lost its effect until someone sets the property again.
TRefIntegrityOff::~TRefIntegrityOff() { SystemProperties::Set(kDisableRefIntegrityProperty, std::string()); }

// Gives up to two UPDATE texts for one column, the first to lengthen or reformat, the second to
// cut. The markers stand in a fixed order, LayerRef and then LayerVersion, and RepairMaskInTable
// binds its values in that order. With no bounds and no pattern the list is empty.
std::vector<std::string> MaskRepairStatements(const TAppTypeCheckSettings& s, const TMaskBounds& b,
                                              const std::string& table, const std::string& column,
                                              bool withVersion) {
  const std::string& f = b.Pattern.LengthFunction;
  const std::string len = f + "(" + column + ")";
  std::string base = "UPDATE " + table + " SET %s WHERE (" + column + " is NOT NULL) AND (LayerRef=?)";
  if (withVersion) base += " AND (LayerVersion=?)";
  auto with = [&](const std::string& assignment, const std::string& tail) {
    std::string out = base;
    // Replaces the single placeholder in the shared text, and the condition for this kind of
    // repair is added at the end.
    out.replace(out.find("%s"), 2, assignment);
    return out + tail;
  };
  std::vector<std::string> out;
  // For table T, column C, minimum 5 and conversion type 0, the text sets C=LPAD(C,5,'0') for the
  // layer's non-null rows shorter than 5.
  if (b.MinLen > 0 || s.ConversionType == 2) {
    std::string assignment, tail;
    if (s.ConversionType == 2) {
      // Values whose length lies outside the bounds that are set (any value
      // when none is): both conditions joined by AND would never hold.
      assignment = GetFormatSQL(b.Pattern, column);
      const std::string shorter = "(" + len + "<" + std::to_string(b.MinLen) + ")";
      const std::string longer = "(" + len + ">" + std::to_string(b.MaxLen) + ")";
      if (b.MinLen > 0 && b.MaxLen > 0)
        tail = " AND (" + shorter + " OR " + longer + ")";
      else if (b.MinLen > 0)
        tail = " AND " + shorter;
      else if (b.MaxLen > 0)
        tail = " AND " + longer;
    } else {
      // Conversion type 1 adds the zeros on the right, as the data check does; otherwise they go
      // on the left.
      assignment = column + (s.ConversionType == 1 ? "=RPAD(" : "=LPAD(") + column + "," +
                   std::to_string(b.MinLen) + ",'0')";
      tail = " AND (" + len + "<" + std::to_string(b.MinLen) + ")";
    }
    out.push_back(with(assignment, tail));
  }
  if (b.MaxLen > 0) {
    // The start for keeping the right end is length-(max-1): 12345 with a maximum of 3 starts at
    // 5-2=3 and leaves 345. A negative maximum starts at 1 and leaves 123.
    const std::string assignment =
        s.Maximum < 0 ? column + "=SUBSTR(" + column + ",1," + std::to_string(b.MaxLen) + ")"
                      : column + "=SUBSTR(" + column + "," + len + "-" + std::to_string(b.MaxLen - 1) + "," +
                            std::to_string(b.MaxLen) + ")";
    // Only longer values are cut, so the computed start is at least 2.
    out.push_back(with(assignment, " AND (" + len + ">" + std::to_string(b.MaxLen) + ")"));
  }
  return out;
}

namespace {

// Accepts ASCII letters, digits, _ and $, with a digit or $ not in first place: A1 and A$B pass,
// 1A does not. The limit of 63 is also the size with which NameKnown binds the name.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '$'))) return false;
  }
  return true;
}

bool NameKnown(TImplQueryManager& qm, const std::string& sql, const std::vector<std::string>& names) {
  // The manager's parameters are shared by its queries, so they are cleared before binding and
  // again afterwards; leftovers would shift the markers of the next statement.
  qm.ResetParams();
  for (const std::string& n : names) qm.CheckParamData("", TDbFieldType::String, 63, Variant(n));
  qm.ProcessQuery(true, sql);
  Ptr<TStaticSet> r = qm.GetSource();
  const bool known = r && r->Active() && !r->IsEmpty();
  qm.ResetParams();
  return known;
}

// Only a name of the database's metadata reaches the text of a statement.
void CheckKnownColumns(TImplQueryManager& qm, const std::string& table, const std::vector<std::string>& columns) {
  // A table or column name cannot be bound as a parameter and has to be written into the text. The
  // spelling is tested first, so a malformed name fails without a query.
  if (!IsPlainIdentifier(table) ||
      !NameKnown(qm, "SELECT 1 FROM RDB$RELATIONS WHERE UPPER(TRIM(RDB$RELATION_NAME)) = UPPER(?)", {table}))
    throw Exception("Таблица " + table + " не найдена в базе данных");
  for (const std::string& c : columns)
    if (!IsPlainIdentifier(c) ||
        !NameKnown(qm,
                   "SELECT 1 FROM RDB$RELATION_FIELDS WHERE UPPER(TRIM(RDB$RELATION_NAME)) = UPPER(?) "
                   "AND UPPER(TRIM(RDB$FIELD_NAME)) = UPPER(?)",
                   {table, c}))
      throw Exception("Поле " + c + " не найдено в таблице " + table);
}

}  // namespace

// Runs the repair statements for the columns given, in one update bracket. A negative version
// means no version condition, and the rows of all the layer's versions are changed.
void RepairMaskInTable(TImplQueryManager& qm, const TAppTypeCheckSettings& s, const TMaskBounds& b,
                       const std::string& table, const std::vector<std::string>& columns, std::int64_t layerRef,
                       std::int64_t version) {
  TRefIntegrityOff integrityOff;
  // Done before BeginUpdates, so an unknown name throws without an open bracket to close.
  CheckKnownColumns(qm, table, columns);
  qm.BeginUpdates();
  try {
    for (const std::string& c : columns) {
      // The version test here and the one at the binding must agree, or the number of markers and
      // of bound values would differ.
      for (const std::string& sql : MaskRepairStatements(s, b, table, c, version >= 0)) {
        LogEvent(sql, llDebug);
        qm.ResetParams();
        qm.CheckParamData("", TDbFieldType::Integer, 0, Variant(layerRef));
        if (version >= 0) qm.CheckParamData("", TDbFieldType::Integer, 0, Variant(version));
        qm.ProcessQuery(false, sql);
      }
    }
  } catch (...) {
    // After the rollback the bracket is closed only if the level says it is still open, then the
    // original error goes on to the caller.
    qm.Rollback();
    if (qm.UpdatesLevel() > 0) qm.EndUpdates();
    qm.ResetParams();
    throw;
  }
  qm.ResetParams();
  // EndUpdates reports failure by its result, not by an exception, so it has to be tested or lost
  // repairs would look saved.
  if (!qm.EndUpdates()) throw Exception("Исправления в таблице " + table + " не сохранены");
}

// ---- natural keys, assemblies, customizing ----------------------------------------

namespace {
// The options of the layers the check makes for a layer's description.
constexpr TLayerOptions kCheckLayerOptions = 65;
// The storage kind of a text column.
constexpr int kStringStorage = 3;
}  // namespace

// Tells whether the record's natural key would change if computed afresh. A failure is logged and
// counts as no change, so one bad record does not stop the pass over the others.
bool CheckNaturalKeyInRecord(ILayer& layer, TNaturalKeyCheck& check,
                             const std::function<void(const std::string&)>& log) {
  TStaticSet& data = *layer.GetData();
  TField* key = data.FindField(kNaturalKeyField);
  TField* version = data.FindField("LayerVersion");
  try {
    // The query is built once per layer and kept in the caller's check object, which matters
    // because this runs for each record.
    if (check.Layer != &layer || !check.Query) {
      check.Layer = &layer;
      // Cleared first, so that a failed build leaves no query from the previous layer behind.
      check.Query = nullptr;
      auto queries = NewParams();
      auto bag = NewParams({{kSaveLayerEntry, Variant(Ptr<IInterface>(&layer))},
                            {kSaveQueriesEntry, Variant(queries)},
                            {kSaveRecordStatusEntry, Variant(kSaveStatusInsert)},
                            {kCreateQueryEntry, Variant(1)}});
      // The builder puts its query into the bag's query collection, from which it is then taken by
      // name.
      Make<TCreateInsertQueryCreateNaturalKeyForLayer>()->Perform(bag.get());
      check.Query = queries->AsItf<IUpdateQuery>(kNaturalKeyQueryName);
    }
    if (!check.Query || !check.Query->Get_Processor())
      throw Exception("у слоя " + layer.GetAlias() + " нет запроса натурального ключа");
    if (!key) return false;
    // Null and empty are treated alike, so a key that goes from null to empty is not a change.
    const std::string before = key->IsNull() ? std::string() : key->AsString();
    // The key is computed into the edit buffer and the edit cancelled: the
    // record and its saved copy stay as they were.
    data.Edit();
    std::string after;
    try {
      const TRecordBuffer buffer = data.ActiveBuffer();
      check.Query->Get_Processor()->ProcessQuery(check.Query.get(), buffer, buffer);
      // Read before the Cancel, which throws the computed value away.
      after = key->IsNull() ? std::string() : key->AsString();
    } catch (...) {
      data.Cancel();
      throw;
    }
    data.Cancel();
    return after != before;
  } catch (const std::exception& e) {
    // The logger may be an empty function, and calling one would itself throw.
    if (log)
      log("Ошибка при обновлении натурального ключа в слое " + layer.GetAlias() + "(вер." +
          (version && !version->IsNull() ? version->AsString() : std::string()) + "):" + "\r\n" + e.what());
    return false;
  }
}

namespace {

Ptr<IVersionsHelper> VersionsHelperOf(Ptr<IVersionsHelper>& helper) {
  // The helper is made at first need and kept in the caller's variable. A failed attempt leaves it
  // null, so the callers fall back to their defaults and the next call tries again.
  if (!helper) {
    try {
      helper = Ptr<IVersionsHelper>(Make<TVersionsHelper>());
    } catch (const std::exception&) {
      helper = nullptr;
    }
  }
  return helper;
}

}  // namespace

// The answer is true when the layer was not found in the assembly and also when that cannot be
// told: no versions, no real assembly, no helper, no definition or no list. With the option to
// take only layers of the assembly, Perform therefore skips the layer in doubt.
bool LayerNotInAssembly(const std::string& alias, bool versions, int assembly, bool subordinate,
                        Ptr<IVersionsHelper>& helper) {
  if (!versions || assembly == 0 || assembly == -1 || assembly == -2) return true;
  Ptr<IVersionsHelper> h = VersionsHelperOf(helper);
  if (!h) return true;
  Ptr<IAssemblyDef> def;
  h->GetAssemblyDef(assembly, def);
  if (!def) return true;
  Ptr<IList> entries = subordinate ? def->Get_Versions() : def->Get_SelfVersions();
  if (!entries) return true;
  for (Ptr<IIterator> it = entries->Iterator(); it->HasNext();) {
    const Variant item = it->Next();
    Ptr<IVersionDef> v;
    // A list item may be an entry that wraps the version or the version itself, so both are tried.
    if (Ptr<IVersionInAssemblyDef> e = item.AsItf<IVersionInAssemblyDef>())
      v = e->Get_Version();
    else
      v = item.AsItf<IVersionDef>();
    if (v && SameText(v->Get_ObjName(), alias)) return false;
  }
  return true;
}

// The results follow one code that DataContext reads: -1 or 0 for no version restriction, -2 for
// no version set in the context, otherwise the version's own number. A layer without versions gets
// -1, and a missing helper gives -2.
int GetLayerVersionFromAssembly(const std::string& alias, bool versions, int assembly,
                                Ptr<IVersionsHelper>& helper) {
  if (!versions) return -1;
  if (assembly == 0 || assembly == -1 || assembly == -2) return assembly;
  Ptr<IVersionsHelper> h = VersionsHelperOf(helper);
  if (!h) return -2;
  return h->GetVersionForAssembly(alias, assembly);
}

void PerformCustomizeLayer(ILayer& layer) {
  try {
    Ptr<TLayersManager> manager = FindLayersManager();
    Ptr<ILayerDescription> description = layer.GetDescription();
    if (!manager || !description) throw Exception("нет описания слоя");
    manager->ChangeAppliedTypesInDescriptor(*description, "-1");
    layer.Customize(kCheckLayerOptions);
  } catch (const std::exception& e) {
    // A layer that cannot be customized gives a warning only, and the check goes on with it as it
    // is.
    ShowWarning("PerformCustomizeLayer: ошибка при настройке слоя " + layer.GetAlias() + "\r\n" + e.what());
  }
}

// ---- storage --------------------------------------------------------------------

bool IsStringFieldType(int fieldType) {
  // One such base type among a type's descriptions is enough for CheckAppTypeInLayer to run the
  // storage check.
  switch (fieldType) {
    case 3:
    case 10:
    case 12:
    case 18:
    case 20:
    case 22:
      return true;
    default:
      return false;
  }
}

namespace {

// SQL's LIKE over a column name, without regard to case ("%" any run, "_"
// one character); in memory, nothing reaches a statement.
bool NameLike(const std::vector<std::string>& name, std::size_t i, const std::vector<std::string>& pattern,
              std::size_t j, int depth) {
  // Each recursion uses up a run of % and the character after it, so a pattern within the 255
  // bytes ColumnNameLike allows stays well below this depth.
  if (depth > 256) return false;
  while (j < pattern.size()) {
    // A run of % acts as one. A trailing one matches whatever is left; otherwise the remaining
    // pattern is tried from each later place: for AB12 and A%2 the tries from B and 1 fail and the
    // one from 2 succeeds.
    if (pattern[j] == "%") {
      while (j < pattern.size() && pattern[j] == "%") ++j;
      if (j == pattern.size()) return true;
      for (std::size_t k = i; k <= name.size(); ++k)
        if (NameLike(name, k, pattern, j, depth + 1)) return true;
      return false;
    }
    if (i >= name.size()) return false;
    if (pattern[j] != "_" && UpperCase(pattern[j]) != UpperCase(name[i])) return false;
    ++i;
    ++j;
  }
  // The pattern is used up, so the name must be too: A does not match AB.
  return i == name.size();
}

}  // namespace

bool ColumnNameLike(const std::string& name, const std::string& pattern) {
  if (pattern.size() > 255) return false;
  return NameLike(Chars(name), 0, Chars(pattern), 0, 0);
}

// Picks a column to move a field to: the recommended one, then one matching the recommendation as
// a LIKE pattern, then the first free one. Free means both not in use and fitting the kind and
// size. An empty result means no column is left.
std::string FindStorageColumn(const std::vector<TDbColumn>& columns, const std::vector<std::string>& used,
                              int storageKind, int fieldSize, const std::string& recommended) {
  auto free = [&](const TDbColumn& c) {
    return std::none_of(used.begin(), used.end(), [&](const std::string& u) { return SameText(u, c.Name); }) &&
           DBFieldFitsForLayerField(c.Name, static_cast<int>(c.FieldType), c.Size, storageKind, fieldSize);
  };
  const std::string wanted = Trim(recommended);
  if (!wanted.empty()) {
    // Once a column bears the exact name, the pattern step is skipped even if that column is
    // taken. This matters because "_" in an ordinary name would otherwise act as a wildcard.
    bool named = false;
    for (const TDbColumn& c : columns)
      if (SameText(c.Name, wanted)) {
        named = true;
        if (free(c)) return wanted;  // as the type spells it
      }
    if (!named)
      for (const TDbColumn& c : columns)
        if (free(c) && ColumnNameLike(c.Name, wanted)) return c.Name;
  }
  for (const TDbColumn& c : columns)
    if (free(c)) return c.Name;
  return {};
}

// Reads a table's columns once and keeps them under the trimmed upper-case name. A failure is kept
// too, as an empty entry, so an unreadable table gives null each time without another query.
const std::vector<TDbColumn>* TTableColumnsCache::Columns(TImplQueryManager& qm, const std::string& table) {
  const std::string key = UpperCase(Trim(table));
  auto it = tables_.find(key);
  if (it == tables_.end()) {
    std::optional<std::vector<TDbColumn>> shape;
    try {
      // Only a table the database has is named in the select.
      Ptr<TImplQueryManager> own(&qm);
      const std::string sqlName = DatabaseSqlNamer(own)(Trim(table), "");
      qm.ResetParams();
      // The condition is never true, so the query brings the column shapes and no rows.
      qm.ProcessQuery(true, "SELECT * FROM " + sqlName + " WHERE 2=1");
      shape = qm.GetSourceColumns();
    } catch (const std::exception&) {
      shape.reset();
    }
    qm.ResetParams();
    it = tables_.emplace(key, std::move(shape)).first;
  }
  return it->second ? &*it->second : nullptr;
}

// ---- the controllers ------------------------------------------------------------

namespace {

constexpr const char* kCheckWho = "TCheckAppTypeFieldController";
constexpr const char* kCheckName = "Платформа.ПрикладныеТипы.ПроверитьПоляВДанных";
constexpr int kDataLayerOptions = 225;

using TRows = std::vector<std::vector<Variant>>;

// Rows of a select with bound parameters.
TRows Select(TImplQueryManager& qm, const std::string& sql, const std::vector<std::string>& texts,
                       const std::vector<std::int64_t>& ids = {}) {
  // Texts are bound before numbers whatever their place in the SQL, so a statement using both must
  // have its text markers first. The rows are copied out, so the caller can run other queries on
  // the same manager while going through them.
  qm.ResetParams();
  for (const std::string& t : texts) qm.CheckParamData("", TDbFieldType::String, 255, Variant(t));
  for (std::int64_t id : ids) qm.CheckParamData("", TDbFieldType::Integer, 0, Variant(id));
  qm.ProcessQuery(true, sql);
  TRows out;
  if (Ptr<TStaticSet> r = qm.GetSource(); r && r->Active())
    for (r->First(); !r->Eof(); r->Next()) {
      out.emplace_back();
      for (int i = 0; i < r->FieldCount(); ++i) out.back().push_back(r->Fields(i)->AsVariant());
    }
  qm.ResetParams();
  return out;
}

// Three gives "?,?,?" and zero an empty text, which would make a broken IN (); the callers make
// sure their lists are not empty.
std::string Marks(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
  return out;
}

std::vector<std::string> AliasList(const std::string& text) {
  std::vector<std::string> out;
  // Blank entries are dropped, so a stray comma does not count as an alias.
  for (const std::string& a : CommaTextToStrings(text))
    if (!Trim(a).empty()) out.push_back(Trim(a));
  return out;
}

// An integer setting: a whole number (blanks around it allowed) or a
// boolean; anything else is refused with the setting's name.
int IntOf(const Variant& v, const std::string& name) {
  if (v.IsClear()) return 0;
  if (v.type() == VarType::Boolean) return v.AsBool() ? 1 : 0;
  if (v.IsNumeric()) {
    const double d = v.AsDouble();
    // The round trip through an integer finds fractions: 3.0 passes, 2.5 is refused.
    if (d != static_cast<double>(static_cast<long long>(d)) || d > 2147483647.0 || d < -2147483648.0)
      throw Exception(std::string(kCheckWho) + ": значение \"" + name + "\" не является целым числом");
    return static_cast<int>(d);
  }
  // A blank text counts as 0, like a cleared value, and " 12 " is read as 12.
  const std::string t = Trim(v.AsString());
  if (t.empty()) return 0;
  if (SameText(t, "true")) return 1;
  if (SameText(t, "false")) return 0;
  int out = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec != std::errc() || ptr != t.data() + t.size())
    throw Exception(std::string(kCheckWho) + ": значение \"" + name + "\" не является целым числом");
  return out;
}

int IntParam(IParamValues* params, const char* name, int otherwise) {
  // A parameter that is present but blank takes the default as well, not the 0 that IntOf would
  // give.
  return ParamPresent(params, name) && !Trim(params->AsString(name)).empty() ? IntOf(params->Get_Value(name), name)
                                                                             : otherwise;
}

// One layer with its fields of the chosen types. CheckStorage changes Column when it moves a
// field's data, and the check works with pointers into Fields, so the list must be complete before
// checking starts.
struct TLayerToCheck {
  std::int64_t Id = 0;
  std::string Alias, Table;
  bool Versions = false;
  struct TField {
    std::string Name, Column;
    std::int64_t Type = 0;
    int Size = 0;
  };
  std::vector<TField> Fields;  // the fields of the chosen types
  Ptr<ILayer> Made;            // the layer made for its description
};

// What one run holds for all its layers.
struct TCheckRun {
  TLayersManager* Manager = nullptr;
  TImplQueryManager* Qm = nullptr;
  TAppTypeCheckSettings S;
  int Assembly = 0;
  int AssemblyFlags = 0;
  TTableColumnsCache Columns;
  Ptr<IVersionsHelper> Helper;
  std::function<void(const std::string&)> Log;
  Variant LogWindow;
};

void FinalizeCheckLayer(const Ptr<ILayer>& layer) {
  // Errors are swallowed because this is called from destructors, where an escaping exception
  // would end the program.
  try {
    if (Ptr<IObject> o = Query<IObject>(Ptr<IInterface>(layer))) o->Finalize();
  } catch (...) {
  }
}

Ptr<IVariables> DataContext(int version) {
  Ptr<IVariables> context = CoVariables::Create();
  // Version -2 sets neither variable and so leaves the choice of version to the layer's own
  // opening.
  if (version == -1 || version == 0)
    context->SetValue(kVersionNoRestrictionsVar, Variant(1));
  else if (version != -2)
    context->SetValue(kVerDataVersion, Variant(version));
  context->SetValue("$Modification.ВыбратьПоправкиСОсновнымиДанными", Variant(1));
  context->SetValue("$BudgetRef", Variant(-1));
  return context;
}

// The storage check of the type's fields; false when the layer's check ends
// here (its table cannot be read).
bool CheckStorage(TCheckRun& run, TLayerToCheck& layer, std::vector<TLayerToCheck::TField*>& fields,
                  const std::string& typeAlias, const std::string& recommended) {
  TImplQueryManager& qm = *run.Qm;
  const std::vector<TDbColumn>* columns = run.Columns.Columns(qm, layer.Table);
  if (!columns) {
    run.Log("Не удалось открыть таблицу " + layer.Table + "!");
    return false;
  }
  // Collects the columns this layer's fields already use. One field may name several, so each
  // description is split at the commas.
  std::vector<std::string> used;
  for (const auto& row :
       Select(qm, "SELECT DBName FROM LayerFields WHERE RecordIndex = ? AND FieldRole IN (1,2,0)", {}, {layer.Id}))
    if (!row[0].IsClear())
      for (const std::string& c : CommaTextToStrings(row[0].AsString()))
        if (!Trim(c).empty()) used.push_back(Trim(c));
  // The bookkeeping columns of the table are never free.
  for (const TSystemFieldSpec& f : SystemFieldsFor(IsTableOfLayerDataClass(Trim(layer.Table)), false, true))
    used.push_back(f.Name);
  std::string mapping;
  for (TLayerToCheck::TField* f : fields) {
    const std::string column = Trim(f->Column);
    // Fields without a column, with several, or stored in a blob slot are not candidates for this
    // check.
    if (column.empty() || column.find(',') != std::string::npos || IsBlobSlotColumn(column)) continue;
    const TDbColumn* found = nullptr;
    for (const TDbColumn& c : *columns)
      if (SameText(c.Name, column)) found = &c;
    // A missing column is only logged, as there is no data to move from it.
    if (!found) {
      run.Log("Поле " + column + " не найдено в таблице " + layer.Table);
      continue;
    }
    if (DBFieldFitsForLayerField(found->Name, static_cast<int>(found->FieldType), found->Size, kStringStorage, f->Size))
      continue;
    run.Log("Поле " + column + " не подходит для хранения значений прикладного типа " + typeAlias);
    // Without fixing, the misfit is reported and nothing is planned.
    if (!run.S.Fix) continue;
    const std::string target = FindStorageColumn(*columns, used, kStringStorage, f->Size, recommended);
    if (target.empty())
      throw Exception("Нет свободных полей для переноса поля " + f->Name + " в слое " + layer.Alias);
    // Reserved at once, so the next field of this loop does not get the same column.
    used.push_back(target);
    // Builds pairs such as A=S1,B=S2, which both the description update and the data transfer take
    // as their plan.
    mapping += (mapping.empty() ? "" : ",") + f->Name + "=" + target;
    run.Log("Данные из поля слоя " + f->Name + " переносятся в поле БД " + target);
    // The mask repair later in the same check must address the new column.
    f->Column = target;
  }
  if (mapping.empty()) return true;
  TTransferStatements statements;
  // The description and the data change in one bracket, since a description pointing to a column
  // without the data would make the values seem lost.
  qm.BeginUpdates();
  try {
    std::string result;
    UpdateDBFieldsInLayerDescription(layer.Alias, mapping, (run.S.Flags & 8) != 0, result, statements);
    if (!result.empty()) run.Log(result);
    PerformInternalLayerDataTransfer(layer.Alias, "", layer.Table, mapping, "", true, true, nullptr, statements);
  } catch (...) {
    // The bracket is marked as failed before it is closed, so that closing it does not pass for
    // success.
    qm.SetUpdateError(true);
    qm.EndUpdates();
    throw;
  }
  if (!qm.EndUpdates()) throw Exception("Перенос данных слоя " + layer.Alias + " не сохранён");
  // Refreshed before CheckAppTypeInLayer creates the data layer, which must be built from the new
  // columns.
  run.Manager->RefreshCache();
  return true;
}

// The check of one layer for one type.
void CheckAppTypeInLayer(TCheckRun& run, TLayerToCheck& layer, std::vector<TLayerToCheck::TField*>& fields,
                         const std::vector<TAppTypeDescription>& descriptions, const std::string& typeAlias,
                         const std::string& recommended, int version) {
  const TAppTypeCheckSettings& s = run.S;
  TMaskBounds b;
  // Worked out before the storage step, so contradictory settings throw before data is moved.
  if (s.Flags & 1) b = MaskBoundsFor(s, descriptions);
  int storageKind = 0;
  if (s.Flags & 2)
    for (const TAppTypeDescription& d : descriptions)
      if (IsStringFieldType(d.BaseType)) storageKind = kStringStorage;
  if (storageKind && !CheckStorage(run, layer, fields, typeAlias, recommended)) return;

  // The switch has to cover the rest of the function, which is why it is held in an optional and
  // not in a block of its own.
  std::optional<TRefIntegrityOff> integrityOff;
  if (s.IntegrityOff) integrityOff.emplace();
  // Natural keys only of a layer that defines one.
  Ptr<ILayerDescription> description = layer.Made ? layer.Made->GetDescription() : nullptr;
  const bool naturalKeys = (s.Flags & 4) != 0 && description && description->IsDefineNaturalKey();
  // With no bound, no pattern and no natural key to compare there is nothing to read, so the
  // layer's data is not loaded.
  if (!((s.Flags & 1) && (b.MinLen > 0 || b.MaxLen > 0 || s.ConversionType == 2)) && !naturalKeys) return;

  std::vector<std::string> names, columns;
  for (const TLayerToCheck::TField* f : fields) {
    names.push_back(f->Name);
    columns.push_back(f->Column);
  }
  Ptr<ILayer> data;
  try {
    run.Manager->CreateLayer(Variant(layer.Alias), kDataLayerOptions, data);
    if (!data) throw Exception("нет слоя");
    // A layer that cannot be opened is logged and passed over; the run goes on with the next.
    OpenFormed(*data, DataContext(version));
  } catch (const std::exception& e) {
    LogEvent(std::string(kCheckWho) + ": " + layer.Alias + ": " + e.what(), llError);
    run.Log("Ошибка при открытии данных слоя " + layer.Alias + "!");
    FinalizeCheckLayer(data);
    return;
  }
  // Finalizes the data layer on each way out from here. Declared after the integrity switch, it is
  // destroyed first, while the switch is still in place.
  struct TFinalizeAtEnd {
    Ptr<ILayer> own;
    ~TFinalizeAtEnd() { FinalizeCheckLayer(own); }
  } finalizeAtEnd{data};
  TStaticSet& ds = *data->GetData();
  // Records are repaired in the dataset only when integrity control stays on. Otherwise this pass
  // just finds the bad fields, and the table is corrected by SQL below.
  const TMaskDataResult r = CheckMaskInDataSet(ds, names, s, b, s.Fix && !s.IntegrityOff);
  auto countKeys = [&] {
    int n = 0;
    TNaturalKeyCheck check;
    std::vector<TField*> fs;
    for (const std::string& name : names) fs.push_back(ds.FieldByName(name));
    for (ds.First(); !ds.Eof(); ds.Next()) {
      // Records where all checked fields are empty cannot owe a key change to this type and are
      // skipped.
      const bool hasValue =
          std::any_of(fs.begin(), fs.end(), [](TField* f) { return !f->IsNull() && !f->AsString().empty(); });
      if (hasValue && CheckNaturalKeyInRecord(*data, check, run.Log)) ++n;
    }
    return n;
  };
  // Counted after the dataset pass, so keys are compared with values already repaired there.
  int keysToChange = naturalKeys ? countKeys() : 0;
  if (r.BadValues > 0) {
    std::string fieldList;
    for (const std::string& f : r.Fields) fieldList += (fieldList.empty() ? "" : ", ") + f;
    run.Log("Значения не соответствуют маске в " + std::to_string(r.BadValues) + " записях слоя (поля " + fieldList +
            ")");
    if (s.Fix && s.IntegrityOff) {
      // Only the columns of fields with a bad value go to the SQL repair, translated from field
      // names through the two parallel lists.
      std::vector<std::string> bad;
      for (const std::string& f : r.Fields)
        for (std::size_t i = 0; i < names.size(); ++i)
          if (names[i] == f) bad.push_back(columns[i]);
      // Stays -1, meaning all versions, when the data was opened without a version restriction.
      // Otherwise the version comes from the first record, because -2 names no number of its own.
      std::int64_t tableVersion = -1;
      if (version != -1 && version != 0) {
        TField* v = ds.FindField("LayerVersion");
        ds.First();
        if (v && !ds.Eof() && !v->IsNull()) tableVersion = v->AsVariant().AsInt64();
      }
      try {
        RepairMaskInTable(*run.Qm, s, b, layer.Table, bad, layer.Id, tableVersion);
      } catch (const std::exception& e) {
        run.Log(e.what());
        throw;
      }
      // The repair's own bracket cleared the switch; it holds to the end of this check.
      SystemProperties::Set(kDisableRefIntegrityProperty, "1");
      // The keys are made of the values as the table now holds them: the
      // records read before the repair would hide the keys it made stale.
      if (naturalKeys) {
        OpenFormed(*data, DataContext(version));
        keysToChange = countKeys();
      }
    }
  }
  // Records repaired in the dataset are committed before the keys are recalculated, because the
  // recalculation opens the data anew.
  if (r.RepairedRecords > 0 && s.Fix) data->Commit(true);
  if (keysToChange > 0) {
    run.Log("Натуральный ключ требуется обновить в " + std::to_string(keysToChange) + " записях слоя");
    if (s.Fix) {
      run.Log("Запуск обновления натуральных ключей в слое " + layer.Alias);
      OpenFormed(*data, DataContext(version));
      // The recalculation is told not to stop at an error and to write into the same log window.
      auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(data))},
                            {"ОстановитьсяНаОшибке", Variant(false)},
                            {"ОкноЛога", run.LogWindow}});
      CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
      run.Log("Обновление натуральных ключей завершено");
    }
  }
}

}  // namespace

void TCheckAppTypeFieldController::StartOutput() {
  // The log window is optional: if it cannot be created, output_ stays null, LogOutput does
  // nothing and the check runs without a visible log.
  if (!output_) {
    try {
      output_ = ClassRegistry().CreateDispatch(kDravoOutPutProgId);
    } catch (const std::exception&) {
      output_ = nullptr;
    }
  }
  if (!output_) return;
  std::vector<AutoVariant> none;
  DispInvoke(output_.get(), 4, dispMethod, none);
  DispInvoke(output_.get(), 2, dispMethod, none);
}

void TCheckAppTypeFieldController::LogOutput(const std::string& text) {
  if (!output_) return;
  std::vector<AutoVariant> args{AutoVariant(text + "\r\n")};
  DispInvoke(output_.get(), 1, dispMethod, args);
}

// Reads the user's choices into the settings and answers false when the dialog or the later
// question was cancelled.
bool TCheckAppTypeFieldController::ReadDialogSettings(TAppTypeCheckSettings& s, int& assembly, int& assemblyFlags) {
  Ptr<IVariables> vars = CoVariables::Create();
  ExecDravo(kAppTypeCheckDialogFolder, kAppTypeCheckDialogName, Variant::ArrayOf({Variant(vars)}), false);
  // The dialog gives its answers by filling the variables, so the absence of this one is taken as
  // cancelling.
  if (!vars->Has("ПровМаска")) return false;
  auto get = [&](const char* name) { return vars->Has(name) ? IntOf(vars->Value(name), name) : 0; };
  s.Flags = 0;
  if (get("ПровМаска") > 0) s.Flags |= 1;
  if (get("ПровПоля") > 0) s.Flags |= 2;
  if (get("ПровПоляДескр") != 0) s.Flags |= 8;
  if (get("ПроверитьНК") != 0) s.Flags |= 4;
  assemblyFlags = 0;
  // A chosen assembly takes priority over the choice between all versions (-1) and the current one
  // (-2).
  if (vars->Has("Сборка")) {
    assembly = get("Сборка");
    if (get("ВклПодчиненные") > 0) assemblyFlags |= 1;
    if (get("ТолькоИзСборки") > 0) assemblyFlags |= 2;
  } else if (vars->Has("ВсеВерсии")) {
    assembly = get("ВсеВерсии") > 0 ? -1 : -2;
  }
  s.IntegrityOff = get("ОтклКонтр") > 0;
  s.Fix = get("Исправить") > 0;
  if (get("МаскаТип") > 0) s.ConversionType = get("МаскаТип");
  if (get("МаскаМинДлина") > 0) s.Minimum = get("МаскаМинДлина");
  // Unlike the minimum, the maximum is taken when negative too, since its sign tells which end of
  // a long value is kept.
  if (get("МаскаМаксДлина") != 0) s.Maximum = get("МаскаМаксДлина");
  if (vars->Has("МаскаПреобразование") && !vars->Value("МаскаПреобразование").IsClear())
    s.Pattern = Trim(vars->Value("МаскаПреобразование").AsString());
  // The question comes up only when values may really be changed, that is with fixing and the mask
  // check both on.
  if (s.Fix && (s.Flags & 1) &&
      MessageDlg("При неправильно заданной маске или настройке прикладных типов данная операция может привести к "
                 "потере данных. Продолжить?",
                 TMsgDlgType::Confirmation, mbYesNo, "Предупреждение") != mrYes)
    return false;
  if (s.ConversionType == 2 && s.Pattern.empty())
    throw Exception(std::string(kCheckWho) + ": Не задан шаблон для преобразования маски");
  return true;
}

// Finds the types, settles the settings, gathers the layers using the types and checks each layer
// for each type. Errors in the request itself throw, while a layer that cannot be created is
// logged and skipped.
void TCheckAppTypeFieldController::Perform(IParamValues* params) {
  // 1. The types.
  std::string list;
  std::size_t count = 1;
  if (ParamPresent(params, "АлиасПриклТипа")) {
    list = Trim(params->AsString("АлиасПриклТипа"));
  } else {
    CheckRequiredParams(kCheckName, params, {"Грид"});
    TCoolGrid* grid = ObjectOf<TCoolGrid>(params->Get_Value("Грид"));
    if (!grid) throw Exception(std::string(kCheckWho) + ": параметр \"Грид\" не является гридом");
    // The selected rows (or the current one), each alias quoted.
    grid->ForSelection([&](TStaticSet& ds) {
      if (!list.empty()) list += ",";
      // The quotes keep an alias with a comma or blank in one piece when the list is split again.
      list += "\"" + ds.FieldByName("АлиасТипа")->AsString() + "\"";
    });
    count = grid->HasSelection() ? static_cast<std::size_t>(grid->SelectionCount()) : 1;
    list = Trim(list);
  }
  const std::vector<std::string> aliases = AliasList(list);
  // A list given as the parameter: every alias in it must be found.
  if (ParamPresent(params, "АлиасПриклТипа")) count = aliases.size();
  if (aliases.empty()) {
    ShowWarning(std::string(kCheckWho) + ": не задан алиас прикладного типа");
    return;
  }
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager || !manager->GetQueryManager()) throw Exception(std::string(kCheckWho) + ": нет соединения с базой данных");
  TImplQueryManager& qm = *manager->GetQueryManager();
  const TRows types = Select(
      qm, "SELECT ID, Alias, RecommendedField FROM LayerFieldTypes WHERE Alias IN (" + Marks(aliases.size()) + ") ORDER BY ID",
      aliases);
  // An alias given twice is refused as well: it counts twice in the list, but the IN select
  // returns its row once.
  if (types.size() != count || aliases.size() != count)
    throw Exception("Найдены не все прикладные типы из: " + list);
  std::vector<std::int64_t> typeIds;
  for (const auto& t : types) typeIds.push_back(t[0].AsInt64());
  const TRows descriptions = Select(
      qm,
      "SELECT RecordIndex, MasterFieldType, Mask FROM LayerFieldTypesDetail WHERE RecordIndex IN (" +
          Marks(typeIds.size()) + ") ORDER BY RecordIndex, ID",
      {}, typeIds);
  // Types without descriptions have nothing to check against, so the user is not even asked for
  // settings.
  if (descriptions.empty()) return;

  // 2. The settings: from the bag with fixing on, or from the dialog.
  TCheckRun run;
  run.Manager = manager.get();
  run.Qm = &qm;
  TAppTypeCheckSettings& s = run.S;
  int assembly = 0, assemblyFlags = 0;
  if (ParamPresent(params, "ВнестиИсправления") && IntOf(params->Get_Value("ВнестиИсправления"), "ВнестиИсправления")) {
    s.Fix = true;
    s.IntegrityOff = true;
    // The default 3 is bits 1 and 2, the mask and the storage check.
    s.Flags = IntParam(params, "Проверять", 3);
    if (ParamPresent(params, "ПроверитьНК") && IntOf(params->Get_Value("ПроверитьНК"), "ПроверитьНК")) s.Flags |= 4;
    s.ConversionType = IntParam(params, "ТипПреобразованияМаски", 0);
    s.Minimum = IntParam(params, "МинДлинаМаски", 0);
    s.Maximum = IntParam(params, "МаксДлинаМаски", 0);
    if (ParamPresent(params, "ФорматПреобразованияМаски"))
      s.Pattern = Trim(params->AsString("ФорматПреобразованияМаски"));
    assembly = IntParam(params, "Сборка", 0);
    if (IntParam(params, "ВклПодчиненные", 0) > 0) assemblyFlags |= 1;
    if (IntParam(params, "ТолькоИзСборки", 0) > 0) assemblyFlags |= 2;
  } else {
    s.Flags = 0;
    if (!ReadDialogSettings(s, assembly, assemblyFlags)) return;
  }
  // The two options speak of a real assembly. Left on with "all versions" or "current", they would
  // make LayerNotInAssembly exclude every layer.
  if (assembly == -1 || assembly == -2) assemblyFlags = 0;
  run.Assembly = assembly;
  run.AssemblyFlags = assemblyFlags;

  // 3. The layers whose stored fields use the types.
  const std::vector<std::string> layerAliases =
      ParamPresent(params, "АлиасСлоя") ? AliasList(params->AsString("АлиасСлоя")) : std::vector<std::string>();
  std::string sql =
      "SELECT v.ID, v.Alias, v.TableName, v.UseVersions, f.FieldName, f.DBName, f.FieldTypeRef, f.FieldSize "
      "FROM LayerFields f JOIN Vozadi v ON v.ID = f.RecordIndex "
      "WHERE f.FieldRole IN (1,2,0) AND f.FieldTypeRef IN (" +
      Marks(typeIds.size()) + ") AND ";
  sql += layerAliases.empty() ? std::string("v.Alias NOT LIKE 'Платформа.%'")
                              : "v.Alias IN (" + Marks(layerAliases.size()) + ")";
  // The order by layer ID is needed below, where a new layer starts whenever the ID differs from
  // the last one.
  sql += " ORDER BY v.ID, f.FieldPosition, f.ID";
  // Texts are bound before integers: the type IDs go in as texts here.
  std::vector<std::string> bound;
  for (std::int64_t id : typeIds) bound.push_back(std::to_string(id));
  for (const std::string& a : layerAliases) bound.push_back(a);
  const TRows rows = Select(qm, sql, bound);
  // Named layers: none of them described is an error; described layers
  // without the types are simply not checked.
  if (!layerAliases.empty() && rows.empty() &&
      Select(qm, "SELECT ID FROM Vozadi WHERE Alias IN (" + Marks(layerAliases.size()) + ")", layerAliases).empty())
    throw Exception("Не найдено описание слоя " + StringsToCommaText(layerAliases));
  std::vector<TLayerToCheck> layers;
  for (const auto& row : rows) {
    const std::int64_t id = row[0].AsInt64();
    // Rows of one layer follow each other, so comparing with the last entry is enough to group
    // them.
    if (layers.empty() || layers.back().Id != id) {
      layers.push_back({});
      layers.back().Id = id;
      layers.back().Alias = row[1].AsString();
      layers.back().Table = row[2].IsClear() ? std::string() : row[2].AsString();
      layers.back().Versions = !row[3].IsClear() && row[3].AsInt64() != 0;
    }
    layers.back().Fields.push_back({row[4].AsString(), row[5].IsClear() ? std::string() : row[5].AsString(),
                                    row[6].AsInt64(), row[7].IsClear() ? 0 : static_cast<int>(row[7].AsInt64())});
  }

  // 4. A repair by pattern is one transaction for the whole run.
  const bool wholeRun = s.Fix && (s.Flags & 1) && s.ConversionType == 2;
  // Opened before the first layer, so an error in a later layer also undoes the repairs made in
  // earlier ones.
  if (wholeRun) qm.BeginUpdates();
  try {
    StartOutput();
    run.Log = [this](const std::string& line) { LogOutput(line); };
    run.LogWindow = output_ ? Variant(Ptr<IInterface>(output_)) : Variant();
    LogOutput("Начало проверки прикладного типа " + list + "\r\n");
    for (TLayerToCheck& layer : layers) {
      // Only layers of the shared layer-data table.
      if (!IsTableOfLayerDataClass(Trim(layer.Table))) continue;
      Ptr<ILayer> made;
      try {
        manager->CreateLayer(Variant(layer.Alias), kCheckLayerOptions, made);
        if (!made) throw Exception("нет слоя");
      } catch (const std::exception&) {
        LogOutput("Ошибка при создании слоя " + layer.Alias);
        FinalizeCheckLayer(made);
        continue;
      }
      // Lets go of the layer on each way out of this pass, including the continue below and an
      // exception, and drops the reference so layers do not pile up during a long run.
      struct TFinalizeAtEnd {
        TLayerToCheck& layer;
        ~TFinalizeAtEnd() {
          FinalizeCheckLayer(layer.Made);
          layer.Made = nullptr;
        }
      } finalizeAtEnd{layer};
      layer.Made = made;
      if ((assemblyFlags & 2) &&
          LayerNotInAssembly(layer.Alias, layer.Versions, assembly, (assemblyFlags & 1) != 0, run.Helper))
        continue;
      const int version = GetLayerVersionFromAssembly(layer.Alias, layer.Versions, assembly, run.Helper);
      std::string versionText;
      if (assembly == -2) {
        versionText = "\r\n(текущая версия)";
      } else if (assembly > 0) {
        // Membership is asked again because without the "only from the assembly" option a layer
        // outside it is still checked, and the log must then not claim the assembly's version.
        versionText = layer.Versions && !LayerNotInAssembly(layer.Alias, true, assembly, (assemblyFlags & 1) != 0,
                                                            run.Helper)
                          ? "\r\n(версия " + std::to_string(version) + ")"
                          : "\r\n(текущая версия)";
      } else if (layer.Versions) {
        versionText = "\r\n(все версии)";
      }
      LogOutput("\r\nПроверка слоя " + layer.Alias + versionText);
      // Comes before the type loop, so the checks see the layer's description after customizing.
      PerformCustomizeLayer(*made);
      for (const auto& type : types) {
        const std::int64_t typeId = type[0].AsInt64();
        std::vector<TLayerToCheck::TField*> fields;
        // The pointers lead into the layer's own list, so a column changed for one type stays
        // changed for the types that follow.
        for (TLayerToCheck::TField& f : layer.Fields)
          if (f.Type == typeId) fields.push_back(&f);
        std::vector<TAppTypeDescription> descr;
        for (const auto& d : descriptions)
          if (d[0].AsInt64() == typeId)
            descr.push_back(
                {d[1].IsClear() ? 0 : static_cast<int>(d[1].AsInt64()), d[2].IsClear() ? "" : d[2].AsString()});
        if (fields.empty() || descr.empty()) continue;
        CheckAppTypeInLayer(run, layer, fields, descr, type[1].AsString(),
                            type[2].IsClear() ? std::string() : type[2].AsString(), version);
      }
    }
    LogOutput("\r\n\r\nПроверка прикладных типов завершена.");
  } catch (...) {
    if (wholeRun) {
      // The bracket is closed only if the rollback left it open, and the error then goes on to the
      // caller.
      qm.Rollback();
      if (qm.UpdatesLevel() > 0) qm.EndUpdates();
    }
    throw;
  }
  if (wholeRun && !qm.EndUpdates()) throw Exception(std::string(kCheckWho) + ": исправления не сохранены");
}

void TAskAppTypeCheckSettingsController::Perform(IParamValues* params) {
  auto text = [&](const char* name) {
    return ParamPresent(params, name) && !params->Get_Value(name).IsClear() ? params->AsString(name) : std::string();
  };
  std::string value = text("Значение");
  const bool ok = InputQuery(text("Заголовок"), text("Текст"), value);
  // On cancel the old value stays in the bag and only the result, 0, tells the caller.
  if (ok) params->Set_Value("Значение", Variant(value));
  params->Set_Value("Результат", Variant(ok ? 1 : 0));
}

void TCheckFieldMaskInDataController::Perform(IParamValues* params) {
  static const char* kWho = "TCheckFieldMaskInDataController";
  CheckRequiredParams(kWho, params, {"Данные", "Поле"});
  std::vector<std::string> names;
  for (const std::string& n : CommaTextToStrings(Trim(params->AsString("Поле"))))
    if (!n.empty()) names.push_back(n);
  if (names.empty()) throw Exception(std::string(kWho) + ": Не заданы поля для преобразования");
  const Variant data = params->Get_Value("Данные");
  // The caller's own dataset is checked and corrected in place, without a copy.
  TStaticSet* ds = data.IsInterface() ? DataSetOfAdapter(data.AsInterface().get()) : nullptr;
  if (!ds) throw Exception(std::string(kWho) + ": Не заданы данные для преобразования");

  auto given = [&](const char* name) {
    return ParamPresent(params, name) && !Trim(params->AsString(name)).empty();
  };
  TAppTypeCheckSettings s;
  s.Flags = 1;
  if (given("ФорматПреобразованияМаски")) s.Pattern = Trim(params->AsString("ФорматПреобразованияМаски"));
  if (given("МинДлинаМаски")) s.Minimum = params->Get_Value("МинДлинаМаски").AsInt();
  if (given("МаксДлинаМаски")) s.Maximum = params->Get_Value("МаксДлинаМаски").AsInt();
  // Without a pattern or a length there is no rule to apply, and the data stays as it is.
  if (s.Pattern.empty() && s.Minimum == 0 && s.Maximum == 0) return;
  // A pattern overrides padding. Otherwise a negative minimum means zeros on the right: -5 turns
  // "12" into "12000", while 5 pads on the left.
  if (!s.Pattern.empty()) {
    s.ConversionType = 2;
  } else if (s.Minimum < 0) {
    s.ConversionType = 1;
    s.Minimum = -s.Minimum;
  }
  const TMaskBounds b = MaskBoundsFor(s, {});
  // Repair is always on here. Changed records are posted, and saving them is left to the owner of
  // the dataset.
  if (b.MinLen > 0 || b.MaxLen > 0 || s.ConversionType == 2) CheckMaskInDataSet(*ds, names, s, b, true);
}

}  // namespace vt
