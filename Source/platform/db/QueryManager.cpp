#include "platform/db/QueryManager.h"
#include "platform/db/BoundRowsTable.h"
#include "platform/db/ScriptUpdates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ctime>
#include <memory>

#include "platform/db/FirebirdEnv.h"
#include "platform/db/SociInclude.h"
#include "platform/db/SqlText.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/db/StatementCache.h"
#include "platform/text/SqlScan.h"
#include "platform/text/Text.h"

#ifndef SQL_BOOLEAN
#define SQL_BOOLEAN 32764
#endif

namespace vt {

const char* DbFieldTypeName(TDbFieldType t) {
  switch (t) {
    case TDbFieldType::Integer: return "Integer";
    case TDbFieldType::Float: return "Float";
    case TDbFieldType::String: return "String";
    case TDbFieldType::Date: return "Date";
    case TDbFieldType::DateTime: return "DateTime";
    case TDbFieldType::Time: return "Time";
    case TDbFieldType::Memo: return "Memo";
    case TDbFieldType::Blob: return "Blob";
    case TDbFieldType::Numeric: return "Numeric";
    case TDbFieldType::Boolean: return "Boolean";
    default: return "Unknown";
  }
}

// ---------------------------------------------------------------- exchange

std::unique_ptr<TPreparedStatement> TStatementCache::Take(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  auto st = std::move(*it->second);
  items_.erase(it->second);
  index_.erase(it);
  return st;
}

void TStatementCache::Put(std::unique_ptr<TPreparedStatement> st) {
  if (!st || capacity_ == 0) return;
  if (auto it = index_.find(st->Key); it != index_.end()) {
    items_.erase(it->second);
    index_.erase(it);
  }
  items_.push_front(std::move(st));
  index_[items_.front()->Key] = items_.begin();
  while (items_.size() > capacity_) {
    index_.erase(items_.back()->Key);
    items_.pop_back();
  }
}

void TStatementCache::Clear() {
  index_.clear();
  items_.clear();
}

namespace {

std::tm toTm(const Variant& v) {
  double day = 0;
  if (v.IsString()) {
    if (!TryTextToDate(v.StringRef(), day))
      throw EVariantTypeCast("TQueryManager", "ProcessQuery", "not a date: " + v.StringRef());
  } else {
    day = v.AsDate();
  }
  int y, m, d, hh, mm, ss, ms;
  DecodeDate(day, y, m, d);
  DecodeTime(day, hh, mm, ss, ms);
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = hh;
  t.tm_min = mm;
  t.tm_sec = ss;
  return t;
}

std::string xsqlName(const XSQLVAR& v) {
  if (v.aliasname_length > 0) return std::string(v.aliasname, v.aliasname_length);
  return std::string(v.sqlname, v.sqlname_length);
}

TVarInfo varInfo(const XSQLVAR& v) {
  TVarInfo i;
  i.SqlType = static_cast<short>(v.sqltype & ~1);
  i.Scale = v.sqlscale;
  i.SubType = v.sqlsubtype;
  i.Name = xsqlName(v);
  return i;
}

int bytesPerChar(const XSQLVAR& v) {
  switch (v.sqlsubtype & 0xFF) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
  }
}

TDbColumn describe(const XSQLVAR& v) {
  TDbColumn c;
  c.Name = xsqlName(v);
  c.Scale = -v.sqlscale;
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      c.FieldType = v.sqlscale < 0 ? TDbFieldType::Numeric : TDbFieldType::Integer;
      c.Size = v.sqllen;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      c.FieldType = TDbFieldType::Float;
      c.Size = v.sqllen;
      c.Scale = 0;
      break;
    case SQL_TEXT:
    case SQL_VARYING:
      c.FieldType = TDbFieldType::String;
      c.Size = v.sqllen / bytesPerChar(v);
      break;
    case SQL_TYPE_DATE: c.FieldType = TDbFieldType::Date; break;
    case SQL_TIMESTAMP: c.FieldType = TDbFieldType::DateTime; break;
    case SQL_TYPE_TIME: c.FieldType = TDbFieldType::Time; break;
    case SQL_BLOB:
      c.FieldType = v.sqlsubtype == 1 ? TDbFieldType::Memo : TDbFieldType::Blob;
      c.Scale = 0;
      break;
    case SQL_BOOLEAN: c.FieldType = TDbFieldType::Boolean; break;
    default: c.FieldType = TDbFieldType::Unknown; break;
  }
  return c;
}

// Binds the holder of one parameter as the type the engine expects there.
void exchangeUse(soci::statement& st, const TVarInfo& v, TBoundValue& h) {
  switch (v.SqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.Scale < 0) st.exchange(soci::use(h.d, h.ind));
      else st.exchange(soci::use(h.i, h.ind));
      return;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: st.exchange(soci::use(h.d, h.ind)); return;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME: st.exchange(soci::use(h.t, h.ind)); return;
    case SQL_BLOB: st.exchange(soci::use(h.ls, h.ind)); return;
    case SQL_BOOLEAN:
      throw EDatabaseError("TQueryManager", "ProcessQuery", "BOOLEAN parameters are not supported; use an integer");
    default: st.exchange(soci::use(h.s, h.ind)); return;
  }
}

// Puts a value into the holder of a parameter bound by exchangeUse.
void setUse(const TVarInfo& v, const Variant& val, TBoundValue& h) {
  const bool isNull = val.IsClear();
  h.ind = isNull ? soci::i_null : soci::i_ok;
  if (isNull) return;
  switch (v.SqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.Scale < 0) h.d = val.AsDouble();
      else h.i = val.type() == VarType::Float ? DoubleToInt64(std::round(val.AsDouble()), "SetParam") : val.AsInt64();
      return;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: h.d = val.AsDouble(); return;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME: h.t = toTm(val); return;
    case SQL_BLOB:
      h.ls.value = val.IsString() ? val.StringRef() : val.AsString();
      // An empty text is stored as no blob at all.
      if (h.ls.value.empty()) h.ind = soci::i_null;
      return;
    default:
      if (val.type() == VarType::Date) h.s = DateToText(val.AsDate());
      else if (val.IsString()) h.s = val.StringRef();
      else h.s = val.AsString();
      return;
  }
}

void defineColumn(soci::session& s, soci::statement& st, const TVarInfo& v, TBoundValue& h) {
  switch (v.SqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.Scale < 0) st.exchange(soci::into(h.d, h.ind));
      else st.exchange(soci::into(h.i, h.ind));
      return;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: st.exchange(soci::into(h.d, h.ind)); return;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME: st.exchange(soci::into(h.t, h.ind)); return;
    case SQL_BLOB:
      h.b = std::make_unique<soci::blob>(s);
      st.exchange(soci::into(*h.b, h.ind));
      return;
    case SQL_TEXT:
    case SQL_VARYING: st.exchange(soci::into(h.s, h.ind)); return;
    default:
      throw EDatabaseError("TQueryManager", "ProcessQuery",
                           "column " + v.Name + " has a type that cannot be read; cast it in the select");
  }
}

// The row the client library put into the statement's output descriptor
// (the buffers SOCI bound to it), read in place. Values come out as SOCI's
// conversions into the holders made them: integers of their width,
// numerics with a scale as the integer divided by ten to the scale
// (currency up to four decimals), dates and times through the client's
// decoding to whole seconds, texts as fetched (a CHAR without its padding
// blanks), blobs read whole.
class TXsqlRow final : public TImplQueryManager::TFetchedRow {
 public:
  TXsqlRow(const XSQLDA& da, const std::vector<TVarInfo>& info, TBoundValue* holders)
      : da_(da), info_(info), holders_(holders), kept_(info.size()), values_(info.size()) {
    for (std::size_t k = 0; k < info.size(); ++k) {
      double tens = 1;
      for (int i = 0; i > info[k].Scale; --i) tens *= 10;
      kept_[k].Tens = tens;
    }
  }

  bool IsNull(std::size_t k) const override {
    const XSQLVAR& v = da_.sqlvar[k];
    if ((v.sqltype & 1) == 0 || *v.sqlind == 0) return false;
    if (*v.sqlind == -1) return true;
    throw soci::soci_error("Unknown state in firebird_statement_backend::exchangeData()");
  }

  std::int64_t Integer(std::size_t k) const override {
    const XSQLVAR& v = da_.sqlvar[k];
    switch (info_[k].SqlType) {
      case SQL_SHORT: return load<std::int16_t>(v);
      case SQL_LONG: return load<std::int32_t>(v);
      default: return load<std::int64_t>(v);
    }
  }

  double Real(std::size_t k) const override {
    const XSQLVAR& v = da_.sqlvar[k];
    switch (info_[k].SqlType) {
      case SQL_FLOAT: return static_cast<double>(load<float>(v));
      case SQL_DOUBLE: return load<double>(v);
      case SQL_SHORT: return load<std::int16_t>(v) / kept_[k].Tens;
      case SQL_LONG: return load<std::int32_t>(v) / kept_[k].Tens;
      case SQL_INT64: return static_cast<double>(load<std::int64_t>(v)) / kept_[k].Tens;
      default: throw soci::soci_error("Incorrect data type for numeric conversion");
    }
  }

  std::string_view Text(std::size_t k) const override {
    const XSQLVAR& v = da_.sqlvar[k];
    if (info_[k].SqlType == SQL_VARYING)
      return std::string_view(v.sqldata + sizeof(short), static_cast<std::size_t>(load<short>(v)));
    // Fixed-length texts come padded with blanks.
    std::string_view text(v.sqldata, static_cast<std::size_t>(v.sqllen));
    const auto e = text.find_last_not_of(' ');
    return text.substr(0, e == std::string_view::npos ? 0 : e + 1);
  }

  double DateTime(std::size_t k) const override {
    const XSQLVAR& v = da_.sqlvar[k];
    // Rows often repeat a date: the last one decoded is kept.
    TKept& day = kept_[k];
    ISC_TIMESTAMP raw{};
    std::memcpy(&raw, v.sqldata, info_[k].SqlType == SQL_TIMESTAMP ? sizeof(ISC_TIMESTAMP) : sizeof(ISC_DATE));
    if (day.Known && std::memcmp(&raw, &day.Raw, sizeof raw) == 0) return day.Value;
    std::tm t{};
    switch (info_[k].SqlType) {
      case SQL_TYPE_DATE:
        isc_decode_sql_date(&raw.timestamp_date, &t);
        day.Value = EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        break;
      case SQL_TIMESTAMP:
        isc_decode_timestamp(&raw, &t);
        day.Value = EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        break;
      default: {
        ISC_TIME time{};
        std::memcpy(&time, v.sqldata, sizeof time);
        isc_decode_sql_time(&time, &t);
        day.Value = EncodeDateTime(1899, 12, 30, t.tm_hour, t.tm_min, t.tm_sec);
        break;
      }
    }
    day.Raw = raw;
    day.Known = true;
    return day.Value;
  }

  void Value(std::size_t k, Variant& out) const override {
    if (IsNull(k)) {
      out = Variant::Null();
      return;
    }
    const TVarInfo& i = info_[k];
    switch (i.SqlType) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64:
        if (i.Scale < 0) {
          // Up to four decimals fit the fixed-point currency exactly.
          out = i.Scale >= -4 ? Variant::FromCurrency(Real(k)) : Variant(Real(k));
          return;
        }
        out = Variant(static_cast<long long>(Integer(k)));
        return;
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_D_FLOAT: out = Variant(Real(k)); return;
      case SQL_TYPE_DATE:
      case SQL_TIMESTAMP:
      case SQL_TYPE_TIME: out = Variant::FromDate(DateTime(k)); return;
      case SQL_BLOB: {
        // The blob holder reads the blob this row names.
        soci::blob& b = *holders_[k].b;
        ISC_QUAD id{};
        std::memcpy(&id, da_.sqlvar[k].sqldata, sizeof id);
        static_cast<soci::firebird_blob_backend*>(b.get_backend())->assign(id);
        std::string data(b.get_len(), '\0');
        if (!data.empty()) b.read(0, data.data(), data.size());
        out = Variant(std::move(data));
        return;
      }
      default: out = Variant(Text(k)); return;
    }
  }

  const std::vector<Variant>& Values() const override {
    for (std::size_t k = 0; k < values_.size(); ++k) Value(k, values_[k]);
    return values_;
  }

 private:
  template <class T>
  static T load(const XSQLVAR& v) {
    T x;
    std::memcpy(&x, v.sqldata, sizeof x);
    return x;
  }
  // Per column: ten to its scale, and the last date it decoded.
  struct TKept {
    double Tens = 1;
    bool Known = false;
    ISC_TIMESTAMP Raw{};
    double Value = 0;
  };
  const XSQLDA& da_;
  const std::vector<TVarInfo>& info_;
  TBoundValue* holders_;
  mutable std::vector<TKept> kept_;
  mutable std::vector<Variant> values_;
};

// The next row of an open cursor into its output descriptor, past SOCI's
// conversion of every column into its holder: false after the last. A
// failure raises as SOCI's fetch does.
bool fetchInPlace(soci::firebird_statement_backend& be, const std::string& sql) {
  ISC_STATUS status[soci::stat_size];
  const ISC_STATUS code = isc_dsql_fetch(status, &be.stmtp_, SQL_DIALECT_V6, be.sqldap_);
  if (code == 0) return true;
  if (code == 100) return false;
  char text[soci::SOCI_FIREBIRD_ERRMSG];
  const ISC_STATUS* at = status;
  fb_interpret(text, sizeof text, &at);
  std::string message = text;
  while (fb_interpret(text, sizeof text, &at)) {
    message += "\n";
    message += text;
  }
  soci::firebird_soci_error e(message, status);
  e.add_context("while fetching data from \"" + sql + "\"");
  throw e;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The first word of a statement after blanks and comments, upper-cased.
std::string firstWord(const std::string& sql) {
  std::string w;
  bool done = false;
  ScanSqlText(sql, [&](const TSqlPiece& piece) {
    if (done || piece.kind == TSqlPiece::Comment) return;
    if (piece.kind == TSqlPiece::Quoted) {
      done = true;
      return;
    }
    for (char c : piece.text) {
      if (w.empty() && isBlank(c)) continue;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        w += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        continue;
      }
      done = true;
      return;
    }
  });
  return w;
}

// Statements worth keeping prepared: plain data statements. Anything else
// (DDL, EXECUTE BLOCK, SET ...) runs once, and the statements kept so far are
// dropped before it, since it may change the objects they use.
bool isDataStatement(const std::string& sql) {
  const std::string w = firstWord(sql);
  return w == "SELECT" || w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "WITH" || w == "MERGE";
}

// A select that only reads: no "with lock" (nor "for update") in its code.
// Such a statement outside a bracket may share the transaction of the reads
// before it (TDatabase::BeginSharedReads).
bool isPlainRead(const std::string& sql) {
  if (firstWord(sql) != "SELECT") return false;
  std::string code;
  ScanSqlText(sql, [&](const TSqlPiece& piece) {
    if (piece.kind == TSqlPiece::Comment || piece.kind == TSqlPiece::Quoted) {
      code += ' ';
      return;
    }
    for (char c : piece.text) code += isBlank(c) ? ' ' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });
  auto followedBy = [&](const char* first, const char* second) {
    const std::size_t n = std::strlen(first);
    for (std::size_t at = code.find(first); at != std::string::npos; at = code.find(first, at + 1)) {
      if (at > 0 && code[at - 1] != ' ' && code[at - 1] != ')') continue;
      std::size_t k = at + n;
      if (k >= code.size() || code[k] != ' ') continue;
      while (k < code.size() && code[k] == ' ') ++k;
      if (code.compare(k, std::strlen(second), second) == 0) return true;
    }
    return false;
  };
  return !followedBy("WITH", "LOCK") && !followedBy("FOR", "UPDATE");
}

}  // namespace

// ---------------------------------------------------------------- manager

TQueryManager::TQueryManager(Ptr<TDatabase> database) : db_(std::move(database)) {
  if (!db_) throw EIllegalArgumentException("TQueryManager", "Create", "no database");
  dialect_ = db_->Settings().Dialect;
}

TQueryManager::~TQueryManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

TImplQueryManager::~TImplQueryManager() = default;

void TImplQueryManager::Rollback() {
  if (updatesLevel_ > 0) updateError_ = true;
}

TImplQueryManager::TBoundStatement TImplQueryManager::BindStatement(const std::string& text) const {
  constexpr std::size_t kKeptTexts = 256;
  auto prepare = [this](const std::string& text) {
    return PrepareSqlText(text, [this](const std::string& name) -> std::optional<std::string> {
      if (callValues_ && callValues_->CheckValue(name)) return callValues_->Get_Value(name).AsString();
      for (auto& p : values_)
        if (SameText(p.first, name)) return p.second.AsString();
      return std::nullopt;
    });
  };
  TPreparedSql sql;
  if (text.find('@') != std::string::npos) {
    sql = prepare(text);  // its fragments depend on the values
  } else if (auto kept = preparedTexts_.find(text); kept != preparedTexts_.end()) {
    sql = kept->second;
  } else {
    sql = prepare(text);
    if (preparedTexts_.size() >= kKeptTexts) preparedTexts_.clear();
    preparedTexts_.emplace(text, sql);
  }
  // Values in the order of the marks: "~name" by name (positional
  // parameters first, then SetParam values), "?" by position.
  TBoundStatement out;
  out.Values.reserve(sql.ParamNames.size());
  std::size_t next = 0;
  for (const auto& name : sql.ParamNames) {
    out.Names.push_back(name);
    if (name.empty()) {
      if (next >= params_.size())
        throw ERequiredParamMissing("TQueryManager", "ProcessQuery", "too few parameters for the statement");
      out.Values.push_back(params_[next].Data);
      ++next;
      continue;
    }
    const TParam* found = nullptr;
    for (const auto& p : params_)
      if (SameText(p.Name, name)) {
        found = &p;
        break;
      }
    if (found) {
      out.Values.push_back(found->Data);
    } else if (callValues_ && callValues_->CheckValue(name)) {
      out.Values.push_back(callValues_->Get_Value(name));
    } else {
      bool have = false;
      for (auto& p : values_)
        if (SameText(p.first, name)) {
          out.Values.push_back(p.second);
          have = true;
          break;
        }
      if (!have) throw ERequiredParamMissing("TQueryManager", "ProcessQuery", "parameter " + name + " is not set");
    }
  }
  out.Text = std::move(sql.Text);
  return out;
}

std::string TQueryManager::ConnectionName() const { return db_ ? db_->Settings().Database : std::string(); }

void TQueryManager::DoFinalize() {
  // An update bracket left open is never committed.
  if (updatesLevel_ > 0 && db_ && db_->InTransaction()) db_->Rollback();
  updatesLevel_ = 0;
}

void TImplQueryManager::SetParam(const std::string& name, const Variant& value) {
  for (auto& p : values_)
    if (SameText(p.first, name)) {
      p.second = value;
      return;
    }
  values_.emplace_back(name, value);
}

Variant TImplQueryManager::GetParam(const std::string& name) const {
  for (auto& p : values_)
    if (SameText(p.first, name)) return p.second;
  return Variant();
}

void TImplQueryManager::ClearParamValues() { values_.clear(); }

void TImplQueryManager::ResetParams() { params_.clear(); }

void TImplQueryManager::CheckParamData(const std::string& name, TDbFieldType fieldType, int size, const Variant& data) {
  params_.push_back(TParam{name, fieldType, size, data});
}

void TImplQueryManager::BeginExec() { ++execLevel_; }

void TImplQueryManager::EndExec(int) {
  if (execLevel_ > 0) --execLevel_;
}

std::string TImplQueryManager::PrepareText(const std::string& text) const {
  return PrepareSqlText(text, [this](const std::string& name) -> std::optional<std::string> {
           if (callValues_ && callValues_->CheckValue(name)) return callValues_->Get_Value(name).AsString();
           for (auto& p : values_)
             if (SameText(p.first, name)) return p.second.AsString();
           return std::nullopt;
         })
      .Text;
}

void TImplQueryManager::ReadResult(const std::function<void(TRowSink&)>& run) {
  auto data = Make<TStaticSet>();
  data->Open();
  TDataSetLoader loader(*data);
  run(loader);
  loader.Finish();
  data->First();
  result_ = std::move(data);
  resultColumns_ = loader.LoadedColumns();
}

bool TQueryManager::ProcessQuery(bool openResult, const std::string& text) {
  // The rows go into a new dataset; the previous result stays when the
  // statement fails.
  ReadResult([&](TRowSink& sink) { execute(openResult, text, sink); });
  return true;
}

bool TQueryManager::ProcessQuery(const std::string& text, TRowSink& sink) {
  execute(true, text, sink);
  return true;
}

void TQueryManager::execute(bool openResult, const std::string& text, TRowSink& sink) {
  if (dialect_ != TSqlDialect::InterBase)
    throw EDatabaseError("TQueryManager", "ProcessQuery", "only InterBase texts can be run");
  const bool autoCommit = !db_->InTransaction();
  try {
    TBoundStatement sql = BindStatement(text);
    // Outside a bracket a plain select may share the transaction of the
    // reads before it; any other statement runs in a transaction of its own.
    const bool read = autoCommit && isPlainRead(sql.Text);
    if (autoCommit && !read) db_->EndHeldReads();
    if (!read) db_->NoteMayWrite();
    // What earlier reads counted no longer holds once a statement may have
    // written (in a bracket, whose transaction the statement shares).
    if (db_->HoldsReadTallies() && !(autoCommit ? read : isPlainRead(sql.Text))) db_->ForgetReadTallies();
    run(openResult, sql.Text, sql.Values, sink);
    if (autoCommit) db_->CommitStatement(read);
  } catch (...) {
    db_->NoteMayWrite();
    db_->ForgetReadTallies();
    if (autoCommit) {
      try {
        db_->Rollback();
      } catch (...) {
      }
    } else if (updatesLevel_ > 0) {
      updateError_ = true;
    }
    throw;
  }
}

namespace {

std::unique_ptr<TPreparedStatement> prepareStatement(soci::session& s, const std::string& sql, bool openResult,
                                                     std::string key, bool dataStatement) {
  auto ps = std::make_unique<TPreparedStatement>();
  ps->Key = std::move(key);
  ps->St = std::make_unique<soci::statement>(s);
  ps->St->alloc();
  if (!PrepareStatementOnce(*ps->St, s, sql)) {
    ps->St = std::make_unique<soci::statement>(s);
    ps->St->alloc();
    ps->St->prepare(sql);
  }
  soci::statement& st = *ps->St;
  auto* be = static_cast<soci::firebird_statement_backend*>(st.get_backend());
  XSQLDA* in = be->sqlda2p_;
  XSQLDA* out = be->sqldap_;
  bool blobs = false;  // blob columns: their holders carry the data of one run
  const int inCount = in ? in->sqld : 0;
  ps->Uses = std::make_unique<TBoundValue[]>(static_cast<std::size_t>(inCount));
  for (int k = 0; k < inCount; ++k) {
    ps->In.push_back(varInfo(in->sqlvar[k]));
    ps->BlobParams = ps->BlobParams || ps->In.back().SqlType == SQL_BLOB;
    exchangeUse(st, ps->In.back(), ps->Uses[k]);
  }
  const int outCount = (openResult && out) ? out->sqld : 0;
  ps->Intos = std::make_unique<TBoundValue[]>(static_cast<std::size_t>(outCount));
  for (int k = 0; k < outCount; ++k) {
    ps->Columns.push_back(describe(out->sqlvar[k]));
    ps->Out.push_back(varInfo(out->sqlvar[k]));
    blobs = blobs || ps->Out.back().SqlType == SQL_BLOB;
    defineColumn(s, st, ps->Out.back(), ps->Intos[k]);
  }
  st.define_and_bind();
  // Statements reading blobs are not kept; blob parameters are texts
  // written as a new blob at every run, so those are (within a bracket).
  ps->Cacheable = dataStatement && !blobs;
  return ps;
}

}  // namespace

void TQueryManager::run(bool openResult, const std::string& sql, const std::vector<Variant>& values,
                        TRowSink& sink) {
  auto& s = db_->Session();
  TStatementCache& cache = db_->Statements();
  std::string key;
  key.reserve(sql.size() + 1);
  key += openResult ? 'R' : 'X';
  key += sql;
  // Only data statements are kept: one found in the cache is one.
  std::unique_ptr<TPreparedStatement> ps = cache.Take(key);
  const bool dataStatement = ps || isDataStatement(sql);
  if (ps && ps->BlobParams && (updatesLevel_ == 0 || ps->Bracket != updatesSerial_)) ps.reset();
  if (!dataStatement) cache.Clear();
  rowsAffected_ = 0;
  const auto firstRun = std::chrono::steady_clock::now();
  for (bool delivered = false;;) {
    const auto thisRun = std::chrono::steady_clock::now();
    db_->EnsureTransaction();
    try {
      if (!ps) ps = prepareStatement(s, sql, openResult, key, dataStatement);
      if (ps->In.size() != values.size())
        throw EDatabaseError("TQueryManager", "ProcessQuery",
                             "the statement takes " + std::to_string(ps->In.size()) + " parameters, " +
                                 std::to_string(values.size()) + " given");
      for (std::size_t k = 0; k < values.size(); ++k) setUse(ps->In[k], values[k], ps->Uses[k]);
      bool got = ExecuteStatement(*ps->St);
      const std::size_t outCount = ps->Out.size();
      if (outCount > 0) {
        delivered = true;  // the sink has the result from here on: no second run
        sink.Columns(ps->Columns);
        // SOCI fetched the first row; every row is read where the client
        // put it, and the next ones are fetched past SOCI's conversions.
        auto& be = *static_cast<soci::firebird_statement_backend*>(ps->St->get_backend());
        const TXsqlRow row(*be.sqldap_, ps->Out, ps->Intos.get());
        std::int64_t count = 0;
        while (got) {
          sink.FetchedRow(row);
          ++count;
          got = fetchInPlace(be, sql);
        }
        rowsAffected_ = count;
      } else if (dataStatement) {
        rowsAffected_ = ps->St->get_affected_rows();
      } else {
        // DDL and the like report no row count.
        try {
          rowsAffected_ = ps->St->get_affected_rows();
        } catch (const soci::soci_error&) {
          rowsAffected_ = 0;
        }
      }
      break;
    } catch (const soci::soci_error& e) {
      // Rows held by another transaction: the statement, undone by the
      // engine, runs again until the lock timeout, prepared afresh.
      if (!delivered && db_->RetryAfterLockWait(e, firstRun, thisRun)) {
        ps.reset();
        continue;
      }
      // The statement and its values go to the log only; the error is the
      // database's own message, or a line saying that the rows stayed held
      // by another program for the whole lock timeout.
      LogEvent(std::string("TQueryManager.ProcessQuery: ") + e.what(), llDebug);
      // A file this user may only read: the write is refused with its name.
      if (db_->ReadOnly() && std::string(e.get_error_message()).find("read-only database") != std::string::npos)
        throw EDatabaseError("", "",
                             "the database file \"" + db_->Settings().Database +
                                 "\" is read-only: nothing can be saved to it (the file's permissions or its medium)");
      if (!delivered)
        if (std::string locked = db_->GaveUpWaitingMessage(e, firstRun, thisRun); !locked.empty())
          throw EDatabaseError("", "", locked);  // the user's line as it stands
      throw EDatabaseError("TQueryManager", "ProcessQuery", e.get_error_message());
    }
  }
  if (ps->Cacheable && (!ps->BlobParams || updatesLevel_ > 0)) {
    ps->Bracket = updatesSerial_;
    cache.Put(std::move(ps));
  }
}

bool TQueryManager::BeginUpdates() {
  if (updatesLevel_ == 0) {
    if (db_->InTransaction())
      throw EDatabaseError("TQueryManager", "BeginUpdates", "a transaction is already active");
    db_->StartTransaction();
    updateError_ = false;
    // Unique among every manager's brackets: a kept statement tells its own.
    static std::atomic<std::uint64_t> brackets{0};
    updatesSerial_ = ++brackets;
  }
  ++updatesLevel_;
  return true;
}

bool TQueryManager::EndUpdates() {
  if (updatesLevel_ == 0) throw EDatabaseError("TQueryManager", "EndUpdates", "no update bracket is open");
  if (--updatesLevel_ > 0) return !updateError_;
  const bool failed = updateError_;
  updateError_ = false;
  if (failed) {
    db_->Rollback();
    return false;
  }
  db_->Commit();  // a failing commit rolls back and raises
  return true;
}

void TImplQueryManager::SetUpdateError(bool value) {
  // A failure stays marked until the outermost bracket closes.
  if (value) updateError_ = true;
  else if (updatesLevel_ == 0) updateError_ = false;
}

bool TQueryManager::InTransaction() const { return db_->InTransaction(); }

void TQueryManager::Rollback() {
  if (updatesLevel_ > 0) updateError_ = true;
  db_->Rollback();
  // Keep the bracket's transaction so that later statements of the bracket
  // are still rolled back together by EndUpdates.
  if (updatesLevel_ > 0) db_->StartTransaction();
}

}  // namespace vt

namespace vt {

namespace {
// The first column of the rows of a select, as integers.
struct TKeySink : TImplQueryManager::TRowSink {
  std::vector<std::int64_t> keys;
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override {
    if (!row.empty() && !row[0].IsNull()) keys.push_back(row[0].AsInt64());
  }
};
}  // namespace

void TQueryManager::LockRows(const std::string& table, const std::string& keyField,
                             const std::vector<std::int64_t>& keys) {
  if (!IsPlainSqlIdentifier(table))
    throw EIllegalArgumentException("TQueryManager", "LockRows", "имя таблицы \"" + table + "\" не простой идентификатор");
  if (!IsPlainSqlIdentifier(keyField))
    throw EIllegalArgumentException("TQueryManager", "LockRows", "имя поля \"" + keyField + "\" не простой идентификатор");
  if (!db_->TableExists(table))
    throw EIllegalArgumentException("TQueryManager", "LockRows", "в базе данных нет таблицы " + table);
  if (!db_->InTransaction())
    throw EBaseException("TQueryManager", "LockRows", "записи блокируются только внутри открытой транзакции");
  std::vector<std::int64_t> wanted = keys;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  constexpr std::size_t kChunk = 500;  // below the engine's limit of an IN list
  auto select = [&](const std::vector<std::int64_t>& part, const std::string& tail, TRowSink& sink) {
    std::string marks;
    for (std::size_t i = 0; i < part.size(); ++i) marks += i ? ",?" : "?";
    const std::string sql = "select " + keyField + " from " + table + " where " + keyField + " in (" + marks + ")" + tail;
    ResetParams();
    for (std::int64_t k : part) CheckParamData("", TDbFieldType::Integer, 0, Variant(static_cast<long long>(k)));
    try {
      ProcessQuery(sql, sink);
    } catch (...) {
      ResetParams();
      throw;
    }
    ResetParams();
    return sql;
  };
  for (std::size_t from = 0; from < wanted.size(); from += kChunk) {
    const std::vector<std::int64_t> part(
        wanted.begin() + static_cast<std::ptrdiff_t>(from),
        wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), from + kChunk)));
    // Rows whose current version this transaction made (changed or locked
    // already) need no probe.
    TKeySink own;
    select(part, " and rdb$record_version = current_transaction", own);
    std::sort(own.keys.begin(), own.keys.end());
    std::vector<std::int64_t> others;
    std::set_difference(part.begin(), part.end(), own.keys.begin(), own.keys.end(), std::back_inserter(others));
    if (!others.empty()) {
      // The same lock in a transaction that does not wait, so that a row
      // held elsewhere raises now instead of blocking this connection.
      std::string marks;
      for (std::size_t i = 0; i < others.size(); ++i) marks += i ? ",?" : "?";
      db_->ProbeRowLocks("select " + keyField + " from " + table + " where " + keyField + " in (" + marks + ") with lock",
                         others);
    }
    TKeySink locked;
    select(part, " with lock", locked);
  }
}

std::string BoundRowsTableText(const std::string& table, const std::vector<std::string>& columns, std::size_t rows) {
  if (rows == 0 || rows > kBoundRowsTableMaxRows || columns.empty() || !IsPlainSqlIdentifier(table)) return {};
  for (const std::string& column : columns)
    if (!IsPlainSqlIdentifier(column)) return {};
  std::string row;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    row += k ? ", " : "select ";
    row += "cast(? as type of column " + table + "." + columns[k] + ")";
  }
  std::string first = "select ";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    first += k ? ", " : "";
    first += "cast(? as type of column " + table + "." + columns[k] + ") VT$C" + std::to_string(k);
  }
  std::string text;
  text.reserve((row.size() + 30) * rows + 16);
  text += "(" + first + " from rdb$database";
  for (std::size_t i = 1; i < rows; ++i) text += " union all " + row + " from rdb$database";
  text += ") VT$P";
  // The engine takes statements of up to 64 KB: the rest of the statement
  // needs its room too.
  if (text.size() > kBoundRowsTableMaxText) return {};
  return text;
}

std::string BoundRowsColumn(std::size_t k) { return "VT$P.VT$C" + std::to_string(k); }

bool TakesBoundRowsTable(const TImplQueryManager* queryManager) {
  return dynamic_cast<const TQueryManager*>(queryManager) != nullptr;
}

void ApplyScriptUpdates(TStaticSet& ds, TImplQueryManager& qm) {
  if (!ds.Active()) return;
  const std::vector<TScriptStatement> statements = ExtractScriptSections(Join(ds.GetSQLScript(), "\n"));
  const int types = ds.UpdateRecordTypes();
  ds.SetUpdateRecordTypes(15);
  std::vector<TRecordBuffer> rows;
  for (int i = 0; i < ds.VisibleCount(); ++i) rows.push_back(ds.VisibleBuffer(i));
  ds.SetUpdateRecordTypes(types);
  auto clear = [&] {
    qm.ResetParams();
    qm.ClearParamValues();
  };
  try {
    for (TRecordBuffer b : rows) {
      const int status = ds.UpdateStatusOf(b);
      if (status == usUnmodified) continue;
      const TScriptSection section = status == usInserted   ? TScriptSection::InsertData
                                     : status == usModified ? TScriptSection::ModifyData
                                                            : TScriptSection::DeleteData;
      bool any = false;
      for (const TScriptStatement& st : statements) {
        if (st.Section != section) continue;
        any = true;
        clear();
        const TPreparedSql marks = PrepareSqlText(st.Text, [](const std::string&) { return std::nullopt; });
        for (const std::string& name : marks.ParamNames) {
          if (name.empty()) continue;
          TField* f = ds.FindField(name);
          if (!f)
            throw EDataSetError("", "ApplyUpdates", "в наборе нет поля параметра ~" + name);
          const Variant v = f->GetBufValue(b);
          qm.SetParam(name, v.IsClear() ? Variant::Null() : v);
        }
        qm.ProcessQuery(false, st.Text);
      }
      if (!any) throw EDataSetError("", "ApplyUpdates", "в сценарии набора нет раздела для сохранения изменений");
    }
  } catch (...) {
    clear();
    throw;
  }
  clear();
}

}  // namespace vt
