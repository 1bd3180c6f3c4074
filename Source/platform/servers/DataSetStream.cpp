/*
 * Turns a loaded dataset into the tab-separated stream text and back, and supplies the in-memory
 * byte stream that carries it. Writing goes column by column through a one-letter type code, which
 * picks how a value is printed; reading maps the letter back to a field type and picks the parser
 * by it. Escaping keeps tabs and line breaks inside values apart from the separators. The reader
 * gathers the whole text first and only then calls the sink.
 */
#include "platform/servers/DataSetStream.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <stdexcept>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

class TDataStream : public TBaseObject, public virtual IDataStream {
 public:
  explicit TDataStream(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string ReadAll() override { return bytes_; }
  std::size_t Read(void* buffer, std::size_t count) override {
    // The early return also keeps the subtraction below from wrapping. With 10 bytes, position 7
    // and count 5, 3 bytes are copied.
    if (pos_ >= bytes_.size() || count == 0) return 0;
    const std::size_t n = std::min(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::size_t Write(const void* data, std::size_t count) override {
    if (count == 0) return 0;
    // Grows only by what reaches past the end: 4 bytes written at position 2 of 3 give a size of
    // 6, with the first byte of the overwritten tail replaced.
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
    std::memcpy(bytes_.data() + pos_, data, count);
    pos_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t offset, int origin) override {
    std::int64_t base = origin == 1 ? static_cast<std::int64_t>(pos_) : origin == 2 ? Size() : 0;
    // With 10 bytes and position 4, moving by -6 from the position gives 0, and 3 past the end
    // gives 10. An origin other than 1 or 2 counts from the start.
    pos_ = static_cast<std::size_t>(std::clamp<std::int64_t>(base + offset, 0, Size()));
    return static_cast<std::int64_t>(pos_);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  void SetSize(std::int64_t size) override {
    // A negative size empties the stream.
    bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    pos_ = std::min(pos_, bytes_.size());
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// Several types share a letter, so the exact type is not kept: a Numeric column reads back as
// Float, a Date or Time as DateTime, and a type without a case as String.
char typeCode(TDbFieldType t) {
  switch (t) {
    case TDbFieldType::Integer: return 'I';
    case TDbFieldType::Float:
    case TDbFieldType::Numeric: return 'F';
    case TDbFieldType::Date:
    case TDbFieldType::DateTime:
    case TDbFieldType::Time: return 'D';
    case TDbFieldType::Boolean: return 'B';
    default: return 'S';
  }
}

TDbFieldType typeOf(char c) {
  switch (c) {
    case 'I': return TDbFieldType::Integer;
    case 'F': return TDbFieldType::Float;
    case 'D': return TDbFieldType::DateTime;
    case 'B': return TDbFieldType::Boolean;
    default: return TDbFieldType::String;
  }
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      // Doubling the backslash keeps a text that reads \N apart from the null mark, which is
      // written with a single one.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string number(double d) {
  char buf[64];
  // Gives the shortest digits that read back as the same double, whatever the locale: 0.1 is
  // written as 0.1. These fit well within the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

[[noreturn]] void bad(const std::string& what) {
  throw EBaseException("DataSetStream", "Read", "поток данных повреждён: " + what);
}

double parseDouble(const std::string& s) {
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole cell must be a number, so "1.5x" fails. The exception is a logic_error, which the
  // reader catches to name the value and its line.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::invalid_argument(s);
  return d;
}

}  // namespace

Ptr<IDataStream> NewDataStream(std::string bytes) { return Make<TDataStream>(std::move(bytes)); }

std::string DataSetStreamText(const std::vector<TDbColumn>& columns, const TStaticSet& rows) {
  std::string out = "VTDATASET 1\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += '\t';
    out += escape(columns[i].Name) + ":" + typeCode(columns[i].FieldType);
  }
  out += '\n';
  // A closed dataset still gives the header and the column line, just no rows.
  const int count = rows.Active() ? rows.RecordCount() : 0;
  const int fields = rows.FieldCount();
  for (int r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) out += '\t';
      // A column the dataset has no field for is written as null, so each row keeps as many cells
      // as there are columns.
      const Variant v = static_cast<int>(i) < fields ? rows.Value(r, static_cast<int>(i)) : Variant::Null();
      if (v.IsClear()) {
        out += "\\N";
        continue;
      }
      switch (typeCode(columns[i].FieldType)) {
        case 'I': out += std::to_string(v.AsInt64()); break;
        case 'F': out += number(v.AsDouble()); break;
        case 'D': out += number(v.AsDate()); break;
        case 'B': out += v.AsBool() ? "1" : "0"; break;
        default: out += escape(v.AsString());
      }
    }
    out += '\n';
  }
  return out;
}

void ReadDataSetStream(const std::string& text, TImplQueryManager::TRowSink& sink) {
  std::vector<std::string> lines = Split(text, '\n');
  if (lines.empty() || lines[0] != "VTDATASET 1") bad("нет заголовка");
  struct {
    std::vector<TDbColumn> Columns;
    std::vector<std::vector<Variant>> Rows;
  } parsed;
  auto* result = &parsed;
  auto cells = [](const std::string& line) {
    // Starts with one cell and adds one at each raw tab, so an empty cell at either end of a line
    // still counts.
    std::vector<std::string> out(1);
    std::vector<bool> nulls(1, false);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\t') {
        out.emplace_back();
        continue;
      }
      if (c == '\\' && i + 1 < line.size()) {
        const char n = line[++i];
        out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n == 'N' ? '\x01' : n;
        continue;
      }
      out.back() += c;
    }
    return out;
  };
  if (lines.size() < 2) bad("нет строки столбцов");
  // An empty line means no columns; splitting it would give one empty cell, which the check below
  // refuses.
  if (!lines[1].empty())
    for (const std::string& col : cells(lines[1])) {
      // The last colon is the separator, as a name may hold colons itself: "a:b:I" is column "a:b"
      // of type I. Exactly one letter must follow it.
      const auto colon = col.rfind(':');
      if (colon == std::string::npos || colon + 2 != col.size()) bad("столбец \"" + col + "\"");
      result->Columns.push_back(TDbColumn{col.substr(0, colon), typeOf(col[colon + 1]), 0, 0});
    }
  for (std::size_t l = 2; l < lines.size(); ++l) {
    if (lines[l].empty()) continue;
    std::vector<std::string> values = cells(lines[l]);
    if (values.size() != result->Columns.size()) bad("строка " + std::to_string(l + 1));
    std::vector<Variant> row;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string& s = values[i];
      if (s == "\x01") {
        row.push_back(Variant::Null());
        continue;
      }
      try {
        switch (typeCode(result->Columns[i].FieldType)) {
          case 'I': row.emplace_back(static_cast<long long>(std::stoll(s))); break;
          case 'F': row.emplace_back(parseDouble(s)); break;
          case 'D': row.push_back(Variant::FromDate(parseDouble(s))); break;
          case 'B': row.emplace_back(s == "1"); break;
          default: row.emplace_back(s);
        }
      } catch (const std::logic_error&) {
        bad("значение \"" + s + "\" в строке " + std::to_string(l + 1));
      }
    }
    result->Rows.push_back(std::move(row));
  }
  // The columns go first, so that the sink knows them before the first row arrives.
  sink.Columns(parsed.Columns);
  for (const auto& row : parsed.Rows) sink.Row(row);
}

}  // namespace vt
