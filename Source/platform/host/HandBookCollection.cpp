/*
 * Turns filter texts of a small fixed grammar into selects with bound values and returns the rows
 * as in-memory datasets. The parser yields a where clause with "~fN" marks and a list of values,
 * which Read passes to the query manager as parameters named f0, f1 and so on. The collection and
 * the table objects it creates share one query manager. Names cannot be bound, so those coming
 * from a caller are checked or matched against a fixed list before they are joined into a
 * statement. Choosing records goes through one process-wide callback, which has to be set before a
 * choosing method is called.
 */
#include "platform/host/HandBookCollection.h"

#include <cctype>
#include <utility>

#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"

namespace vt {

namespace {

// ---------------------------------------------------------------------------
// The safe filter form

struct TToken {
  enum Kind { End, Ident, Number, Text, LParen, RParen, Comma, Op } kind = End;
  std::string text;
};

bool IsWord(const TToken& t, const char* word) {
  if (t.kind != TToken::Ident || t.text.size() != std::char_traits<char>::length(word)) return false;
  for (std::size_t i = 0; i < t.text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(t.text[i])) != word[i]) return false;
  return true;
}

// A recursive descent parser: the constructor splits the whole text into tokens, so a bad
// character raises before Parse starts. An expression is one or more terms joined by "and", and a
// term is a comparison, an "in" list, a null test or an expression in parentheses. An instance
// serves one Parse call, because the position ends up at the last token and the values are moved
// out.
class TFilterParser {
 public:
  explicit TFilterParser(const std::string& text) : text_(text) { tokenize(); }

  THandBookFilterSql Parse() {
    THandBookFilterSql r;
    // An empty or blank text yields just the End token. The clause then stays empty and
    // RecordsByFilter leaves out "where".
    if (tokens_.size() == 1) return r;
    r.Where = expr();
    // Whatever remains after a complete expression is refused here: in "A = 1 or B = 2" the
    // expression stops before "or".
    if (peek().kind != TToken::End) fail();
    r.Values = std::move(values_);
    return r;
  }

 private:
  [[noreturn]] void fail() const { throw EHandBookError("Недопустимый фильтр справочника: " + text_); }

  // The list finishes with an End token, on which peek and take rely to stay within it.
  void tokenize() {
    const std::string& s = text_;
    std::size_t i = 0;
    while (i < s.size()) {
      // The character functions are undefined for negative values, which bytes of non-ASCII text
      // can be when char is signed.
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (std::isspace(c)) {
        ++i;
      } else if (std::isalpha(c) || c == '_') {
        std::size_t j = i;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$')) ++j;
        tokens_.push_back({TToken::Ident, s.substr(i, j - i)});
        i = j;
      } else if (std::isdigit(c) || (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
        // Starts behind the first character because that may be a minus sign: "-5" becomes one
        // number token, while a minus without a digit after it is refused.
        std::size_t j = i + 1;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        // At most 18 characters, sign included, stay below 10^18, so the std::stoll calls in term
        // cannot overflow.
        if (j - i > 18) fail();
        tokens_.push_back({TToken::Number, s.substr(i, j - i)});
        i = j;
      } else if (c == '\'') {
        std::string v;
        std::size_t j = i + 1;
        // A doubled quote stands for one quote, so 'it''s' gives the value it's. A text without
        // its closing quote is refused.
        for (;; ++j) {
          if (j >= s.size()) fail();
          if (s[j] == '\'') {
            if (j + 1 < s.size() && s[j + 1] == '\'') {
              v += '\'';
              ++j;
              continue;
            }
            break;
          }
          v += s[j];
        }
        tokens_.push_back({TToken::Text, v});
        i = j + 1;
      } else if (c == '(') {
        tokens_.push_back({TToken::LParen, "("});
        ++i;
      } else if (c == ')') {
        tokens_.push_back({TToken::RParen, ")"});
        ++i;
      } else if (c == ',') {
        tokens_.push_back({TToken::Comma, ","});
        ++i;
      } else if (c == '=' || c == '<' || c == '>') {
        std::string op(1, static_cast<char>(c));
        if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) op += s[i + 1];
        if (op == "=>" || op == "==") fail();
        tokens_.push_back({TToken::Op, op});
        i += op.size();
      } else {
        fail();
      }
    }
    tokens_.push_back({TToken::End, ""});
  }

  const TToken& peek() const { return tokens_[pos_]; }
  TToken take() {
    TToken t = tokens_[pos_];
    // The End token is not passed, so taking again at the end returns it again instead of reading
    // beyond the list.
    if (t.kind != TToken::End) ++pos_;
    return t;
  }
  void expect(TToken::Kind kind) {
    if (take().kind != kind) fail();
  }

  std::string expr() {
    // Limits the recursion. The outermost expression counts as 1, so 31 nested parentheses pass
    // and the 32nd raises.
    if (++depth_ > 32) fail();
    std::string r = term();
    while (IsWord(peek(), "and")) {
      take();
      r += " and " + term();
    }
    --depth_;
    return r;
  }

  // Rebuilds the term from checked tokens instead of copying the input, so keywords and spacing
  // come out uniform: "A  IS  NOT NULL" becomes "A is not null".
  std::string term() {
    if (peek().kind == TToken::LParen) {
      take();
      std::string inner = expr();
      expect(TToken::RParen);
      return "(" + inner + ")";
    }
    TToken field = take();
    if (field.kind != TToken::Ident || IsWord(field, "and") || !IsPlainSqlIdentifier(field.text)) fail();
    TToken next = take();
    if (next.kind == TToken::Op) {
      TToken value = take();
      if (value.kind == TToken::Number)
        values_.push_back(Variant(static_cast<std::int64_t>(std::stoll(value.text))));
      else if (value.kind == TToken::Text)
        values_.push_back(Variant(value.text));
      else
        fail();
      // The mark carries the index of the value just added: "A = 5 and B <> 'x'" becomes "A = ~f0
      // and B <> ~f1" with the values 5 and x.
      return field.text + " " + next.text + " ~f" + std::to_string(values_.size() - 1);
    }
    if (IsWord(next, "in")) {
      expect(TToken::LParen);
      std::string list;
      for (;;) {
        TToken n = take();
        if (n.kind != TToken::Number) fail();
        // List members are written into the text, not bound, so each one is converted to an
        // integer and back: "007" is written as 7. A number must follow the parenthesis and each
        // comma, so "()" and "(1,)" are refused.
        list += (list.empty() ? "" : ",") + std::to_string(std::stoll(n.text));
        TToken sep = take();
        if (sep.kind == TToken::RParen) break;
        if (sep.kind != TToken::Comma) fail();
      }
      return field.text + " in (" + list + ")";
    }
    if (IsWord(next, "is")) {
      bool negated = false;
      if (IsWord(peek(), "not")) {
        take();
        negated = true;
      }
      if (!IsWord(take(), "null")) fail();
      return field.text + (negated ? " is not null" : " is null");
    }
    fail();
  }

  std::string text_;
  std::vector<TToken> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<Variant> values_;
};

// Must run on a caller's name before that name is joined into a statement. The second argument is
// the word that opens the error message.
void CheckIdentifier(const std::string& name, const char* what) {
  if (!IsPlainSqlIdentifier(name))
    throw EHandBookError(std::string(what) + " справочника не является именем: \"" + name + "\"");
}

// Value i gets the name "f" plus i, matching the mark "~f" plus i in the statement.
Ptr<IParamValues> ParamsOf(const std::vector<Variant>& values) {
  Ptr<IParamValues> p = NewParams();
  for (std::size_t i = 0; i < values.size(); ++i) p->Set_Value("f" + std::to_string(i), values[i]);
  return p;
}

// Reads a select into a new dataset.
Ptr<TStaticSet> Read(TImplQueryManager& qm, const std::string& sql, const std::vector<Variant>& values) {
  auto data = Make<TStaticSet>();
  data->Open();
  Ptr<IParamValues> params = ParamsOf(values);
  qm.LoadInto(*data, sql, params.get());
  data->First();
  return data;
}

// Loads the whole result but uses only the first column of its first row, so where several records
// match, the select's order decides which one answers.
Variant FirstValue(TImplQueryManager& qm, const std::string& sql, const std::vector<Variant>& values) {
  Ptr<TStaticSet> data = Read(qm, sql, values);
  if (data->IsEmpty() || data->FieldCount() == 0) return Variant::Null();
  return data->Fields(0)->AsVariant();
}

// One class implements both interfaces, so classifiers and handbooks share the same reading code.
// The default filter is only reported to the caller; RecordsByFilter does not add it.
class THostTable : public TBaseObject, public virtual IHostHandBook, public virtual IHostClassifier {
 public:
  THostTable(Ptr<TImplQueryManager> qm, std::string table, std::string defaultFilter)
      : qm_(std::move(qm)), table_(std::move(table)), defaultFilter_(std::move(defaultFilter)) {
    // Checks the member, since the parameter has already been moved from. The other methods can
    // then join table_ into their statements without checking it again.
    CheckIdentifier(table_, "Таблица");
  }
  std::string TableName() override { return table_; }
  std::string DefaultFilter() override { return defaultFilter_; }

  Ptr<TStaticSet> RecordsByFilter(const std::string& filter) override {
    THandBookFilterSql f = HandBookFilterSql(filter);
    // For Accounts the filter "(id = 12)" gives "select * from Accounts where (id = ~f0) order by
    // ID" with the value 12.
    return Read(*qm_, "select * from " + table_ + (f.Where.empty() ? "" : " where " + f.Where) + " order by ID",
                f.Values);
  }

  Variant FieldValue(std::int64_t id, const std::string& column) override {
    CheckIdentifier(column, "Поле");
    return FirstValue(*qm_, "select " + column + " from " + table_ + " where ID = ~f0", {Variant(id)});
  }

  Ptr<TStaticSet> Records() override { return RecordsByFilter(""); }

  bool RecordExists(std::int64_t id) override {
    return !FirstValue(*qm_, "select ID from " + table_ + " where ID = ~f0", {Variant(id)}).IsNull();
  }

  Variant Lookup(const std::vector<std::string>& keyFields, const std::vector<Variant>& keyValues,
                 const std::string& resultField) override {
    if (keyFields.empty() || keyFields.size() != keyValues.size())
      throw EHandBookError("Поиск в справочнике " + table_ + ": ключи и значения не совпадают");
    CheckIdentifier(resultField, "Поле");
    std::string where;
    std::vector<Variant> values;
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
      CheckIdentifier(keyFields[i], "Поле");
      where += (where.empty() ? "" : " and ") + keyFields[i];
      // In SQL "= null" matches nothing, so a null key becomes "is null" and adds no value. Marks
      // are therefore numbered by the values collected, not by i: keys A, B, C with 1, Null, 3
      // give "A = ~f0 and B is null and C = ~f1".
      if (keyValues[i].IsNull() || keyValues[i].IsEmpty()) {
        where += " is null";
      } else {
        where += " = ~f" + std::to_string(values.size());
        values.push_back(keyValues[i]);
      }
    }
    return FirstValue(*qm_, "select " + resultField + " from " + table_ + " where " + where + " order by ID", values);
  }

 private:
  Ptr<TImplQueryManager> qm_;
  std::string table_;
  std::string defaultFilter_;
};

// Created on first use and empty until SetHandBookChooser fills it.
THandBookChooser& Chooser() {
  static THandBookChooser chooser;
  return chooser;
}

class THandBookCollection : public TBaseObject, public virtual IHandBookCollection {
 public:
  explicit THandBookCollection(Ptr<TImplQueryManager> qm) : qm_(std::move(qm)) {}

  Ptr<IHostClassifier> Classifier(const std::string& tableName) override {
    // Constructing the table object checks the name, so this has to come before the probe below
    // joins the name into its text.
    auto table = Make<THostTable>(qm_, tableName, "");
    try {
      // The probe need not find a row, it only has to run: it fails when the table or its ID
      // column is missing. Any standard exception it raises is reported as a classifier that was
      // not found.
      Read(*qm_, "select ID from " + tableName + " where ID = ~f0", {Variant(std::int64_t(0))});
    } catch (const std::exception&) {
      throw EHandBookError("Классификатор не найден: " + tableName);
    }
    return table;
  }
  Ptr<IHostHandBook> Organizations() override { return Make<THostTable>(qm_, "Organizations", "(Deleted = 0)"); }
  Ptr<IHostHandBook> Accounts() override { return Make<THostTable>(qm_, "Accounts", "(Closed = 0)"); }
  Ptr<IHostHandBook> Banks() override { return Make<THostTable>(qm_, "Banks", ""); }

  std::string AccountNumber(std::int64_t accountID) override {
    Variant v = Accounts()->FieldValue(accountID, "Acc");
    return v.IsNull() ? std::string() : v.AsString();
  }

  Ptr<TStaticSet> SelectFromTable(const std::string& table, const std::string& filter) override {
    // The name matches in any letter case, but the statement gets the spelling from this list:
    // "banks" reads from Banks.
    for (const char* known : {"Organizations", "Accounts", "Banks"})
      if (EqualsIgnoreCase(table, known)) return Make<THostTable>(qm_, known, "")->RecordsByFilter(filter);
    throw EHandBookError("Таблица не входит в справочники: " + table);
  }

  bool ChooseCodes(const std::string& tableName, const std::string& start, std::string& codes) override {
    return ChooseFilteredCodes(tableName, "", start, codes);
  }

  bool ChooseFilteredCodes(const std::string& tableName, const std::string& recordFilter, const std::string& start,
                           std::string& codes) override {
    Classifier(tableName);  // a plain name of an existing table
    if (!Chooser()) throw EHandBookError("Выбор из классификатора недоступен: " + tableName);
    Ptr<TStaticSet> rows = Read(*qm_, "select * from " + tableName + " order by ID", {});
    // The records with their mark; the starting identifiers marked.
    auto data = Make<TStaticSet>();
    for (int i = 0; i < rows->FieldCount(); ++i)
      data->AddFieldDef(rows->Fields(i)->FieldName(), rows->Fields(i)->DataType(), rows->Fields(i)->Size());
    // The mark is the last column, so its value is also pushed last when each record is built
    // below.
    data->AddFieldDef("Выбран", TFieldType::ftBoolean);
    data->Open();
    // Commas on both sides make whole identifiers match: with start "1,12" the text is ",1,12,",
    // where ",2," is not found although 12 contains a 2. A blank after a comma would prevent the
    // match.
    const std::string marked = "," + start + ",";
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::vector<Variant> values;
      for (int i = 0; i < rows->FieldCount(); ++i) values.push_back(rows->Fields(i)->AsVariant());
      const std::string id = rows->FieldByName("ID")->AsString();
      values.push_back(Variant(marked.find("," + id + ",") != std::string::npos));
      data->AppendRecord(values);
    }
    if (!recordFilter.empty()) {
      // Switched on after the rows are filled and not switched off here, so it is still set when
      // the chooser gets the dataset.
      data->SetFilter(recordFilter);
      data->SetFiltered(true);
    }
    data->First();
    // On a refusal codes keeps the caller's old text.
    if (!Chooser()(tableName, *data)) return false;
    std::string out;
    // Collects the identifiers in dataset order; a null mark counts as not chosen. A confirmed
    // choice without marks sets codes to an empty text and still returns true.
    for (data->First(); !data->Eof(); data->Next())
      if (TField* f = data->FieldByName("Выбран"); !f->IsNull() && f->AsVariant().AsBool())
        out += (out.empty() ? "" : ",") + data->FieldByName("ID")->AsString();
    codes = out;
    return true;
  }

  // The marks follow the statement, not the argument order: ~f0 is the object and ~f1 the number.
  Variant Setting(int number, std::int64_t object) override {
    return FirstValue(*qm_, "select SettingValue from HostSettings where ObjectID = ~f0 and SettingNo = ~f1",
                      {Variant(object), Variant(std::int64_t(number))});
  }

 private:
  static bool EqualsIgnoreCase(const std::string& a, const char* b) {
    const std::string bb(b);
    if (a.size() != bb.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bb[i])))
        return false;
    return true;
  }
  Ptr<TImplQueryManager> qm_;
};

}  // namespace

// Replaces the chooser for every collection in the process. Setting an empty one makes the
// choosing methods raise again.
void SetHandBookChooser(THandBookChooser chooser) { Chooser() = std::move(chooser); }

THandBookFilterSql HandBookFilterSql(const std::string& filter) { return TFilterParser(filter).Parse(); }

Ptr<IHandBookCollection> NewHandBookCollection(Ptr<TImplQueryManager> queryManager) {
  if (!queryManager) throw EHandBookError("Справочники: нет менеджера запросов");
  return Make<THandBookCollection>(std::move(queryManager));
}

}  // namespace vt
