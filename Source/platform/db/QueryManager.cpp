#include "platform/db/QueryManager.h"

#include <cmath>
#include <ctime>
#include <memory>

#include "platform/db/FirebirdEnv.h"
#include "platform/db/SociInclude.h"
#include "platform/db/SqlText.h"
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

// ---------------------------------------------------------------- result

int TQueryResult::FindColumn(const std::string& name) const {
  for (std::size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const Variant& TQueryResult::Value(int row, int column) const {
  if (row < 0 || row >= RecordCount() || column < 0 || column >= ColumnCount())
    throw EDatabaseError("TQueryResult", "Value",
                         "no value at row " + std::to_string(row) + ", column " + std::to_string(column));
  return Rows[row][column];
}

const Variant& TQueryResult::Value(int row, const std::string& column) const {
  int c = FindColumn(column);
  if (c < 0) throw EDatabaseError("TQueryResult", "Value", "no column " + column);
  return Value(row, c);
}

// ---------------------------------------------------------------- exchange

namespace {

// Storage of one bound value or fetched column; SOCI keeps references to it.
struct THolder {
  long long i = 0;
  double d = 0;
  std::string s;
  std::tm t{};
  std::unique_ptr<soci::blob> b;
  soci::indicator ind = soci::i_ok;
};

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

// Binds one value as the type the engine expects at that place.
void bindValue(soci::session& s, soci::statement& st, const XSQLVAR& v, const Variant& val, TDbFieldType declared,
               THolder& h) {
  const bool isNull = val.IsClear();
  h.ind = isNull ? soci::i_null : soci::i_ok;
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.sqlscale < 0) {
        if (!isNull) h.d = val.AsDouble();
        st.exchange(soci::use(h.d, h.ind));
      } else {
        if (!isNull) h.i = val.type() == VarType::Float ? std::llround(val.AsDouble()) : val.AsInt64();
        st.exchange(soci::use(h.i, h.ind));
      }
      return;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      if (!isNull) h.d = val.AsDouble();
      st.exchange(soci::use(h.d, h.ind));
      return;
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
      if (!isNull) h.t = toTm(val);
      st.exchange(soci::use(h.t, h.ind));
      return;
    case SQL_BLOB:
      h.b = std::make_unique<soci::blob>(s);
      if (!isNull) {
        h.s = val.AsString();
        // An empty text is stored as no blob at all.
        if (h.s.empty()) h.ind = soci::i_null;
        else h.b->append(h.s.data(), h.s.size());
      }
      st.exchange(soci::use(*h.b, h.ind));
      return;
    case SQL_BOOLEAN:
      throw EDatabaseError("TQueryManager", "ProcessQuery", "BOOLEAN parameters are not supported; use an integer");
    default:
      if (!isNull) h.s = val.type() == VarType::Date ? DateToText(val.AsDate()) : val.AsString();
      st.exchange(soci::use(h.s, h.ind));
      return;
  }
  (void)declared;
}

void defineColumn(soci::session& s, soci::statement& st, const XSQLVAR& v, THolder& h) {
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.sqlscale < 0) st.exchange(soci::into(h.d, h.ind));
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
                           "column " + xsqlName(v) + " has a type that cannot be read; cast it in the select");
  }
}

Variant columnValue(const XSQLVAR& v, THolder& h) {
  if (h.ind == soci::i_null) return Variant::Null();
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (v.sqlscale < 0) {
        // Up to four decimals fit the fixed-point currency exactly.
        if (v.sqlscale >= -4) return Variant::FromCurrency(h.d);
        return Variant(h.d);
      }
      return Variant(static_cast<long long>(h.i));
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Variant(h.d);
    case SQL_TYPE_DATE: return Variant::FromDate(EncodeDate(h.t.tm_year + 1900, h.t.tm_mon + 1, h.t.tm_mday));
    case SQL_TIMESTAMP:
      return Variant::FromDate(EncodeDateTime(h.t.tm_year + 1900, h.t.tm_mon + 1, h.t.tm_mday, h.t.tm_hour,
                                              h.t.tm_min, h.t.tm_sec));
    case SQL_TYPE_TIME: return Variant::FromDate(EncodeDateTime(1899, 12, 30, h.t.tm_hour, h.t.tm_min, h.t.tm_sec));
    case SQL_BLOB: {
      std::string data(h.b->get_len(), '\0');
      if (!data.empty()) h.b->read(0, data.data(), data.size());
      return Variant(data);
    }
    case SQL_TEXT: {
      // Fixed-length texts come padded with blanks.
      auto e = h.s.find_last_not_of(' ');
      return Variant(std::string_view(h.s).substr(0, e == std::string::npos ? 0 : e + 1));
    }
    default: return Variant(h.s);
  }
}

}  // namespace

// ---------------------------------------------------------------- manager

TQueryManager::TQueryManager(Ptr<TDatabase> database) : db_(std::move(database)), result_(Make<TQueryResult>()) {
  if (!db_) throw EIllegalArgumentException("TQueryManager", "Create", "no database");
}

TQueryManager::~TQueryManager() {
  try {
    DoFinalize();
  } catch (...) {
  }
}

void TQueryManager::DoFinalize() {
  // An update bracket left open is never committed.
  if (updatesLevel_ > 0 && db_ && db_->InTransaction()) db_->Rollback();
  updatesLevel_ = 0;
}

void TQueryManager::SetParam(const std::string& name, const Variant& value) {
  for (auto& p : values_)
    if (SameText(p.first, name)) {
      p.second = value;
      return;
    }
  values_.emplace_back(name, value);
}

Variant TQueryManager::GetParam(const std::string& name) const {
  for (auto& p : values_)
    if (SameText(p.first, name)) return p.second;
  return Variant();
}

void TQueryManager::ClearParamValues() { values_.clear(); }

void TQueryManager::ResetParams() { params_.clear(); }

void TQueryManager::CheckParamData(const std::string& name, TDbFieldType fieldType, int size, const Variant& data) {
  params_.push_back(TParam{name, fieldType, size, data});
}

void TQueryManager::BeginExec() { ++execLevel_; }

void TQueryManager::EndExec(int) {
  if (execLevel_ > 0) --execLevel_;
}

std::string TQueryManager::PrepareText(const std::string& text) const {
  return PrepareSqlText(text, [this](const std::string& name) -> std::optional<std::string> {
           for (auto& p : values_)
             if (SameText(p.first, name)) return p.second.AsString();
           return std::nullopt;
         })
      .Text;
}

bool TQueryManager::ProcessQuery(bool openResult, const std::string& text) {
  if (dialect_ != TSqlDialect::InterBase)
    throw EDatabaseError("TQueryManager", "ProcessQuery", "only InterBase texts can be run");
  const bool autoCommit = !db_->InTransaction();
  try {
    TPreparedSql sql = PrepareSqlText(text, [this](const std::string& name) -> std::optional<std::string> {
      for (auto& p : values_)
        if (SameText(p.first, name)) return p.second.AsString();
      return std::nullopt;
    });
    // Values in the order of the marks: "~name" by name (positional
    // parameters first, then SetParam values), "?" by position.
    std::vector<Variant> values;
    std::vector<TDbFieldType> types;
    std::size_t next = 0;
    for (const auto& name : sql.ParamNames) {
      if (name.empty()) {
        if (next >= params_.size())
          throw ERequiredParamMissing("TQueryManager", "ProcessQuery", "too few parameters for the statement");
        values.push_back(params_[next].Data);
        types.push_back(params_[next].FieldType);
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
        values.push_back(found->Data);
        types.push_back(found->FieldType);
      } else {
        bool have = false;
        for (auto& p : values_)
          if (SameText(p.first, name)) {
            values.push_back(p.second);
            types.push_back(TDbFieldType::Unknown);
            have = true;
            break;
          }
        if (!have) throw ERequiredParamMissing("TQueryManager", "ProcessQuery", "parameter " + name + " is not set");
      }
    }
    run(openResult, sql.Text, values, types);
    if (autoCommit) db_->Commit();
  } catch (...) {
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
  return true;
}

void TQueryManager::run(bool openResult, const std::string& sql, const std::vector<Variant>& values,
                        const std::vector<TDbFieldType>& types) {
  auto& s = db_->Session();
  auto result = Make<TQueryResult>();
  rowsAffected_ = 0;
  try {
    soci::statement st(s);
    st.alloc();
    st.prepare(sql);
    auto* be = static_cast<soci::firebird_statement_backend*>(st.get_backend());
    XSQLDA* in = be->sqlda2p_;
    XSQLDA* out = be->sqldap_;
    const int inCount = in ? in->sqld : 0;
    if (inCount != static_cast<int>(values.size()))
      throw EDatabaseError("TQueryManager", "ProcessQuery",
                           "the statement takes " + std::to_string(inCount) + " parameters, " +
                               std::to_string(values.size()) + " given");
    std::vector<std::unique_ptr<THolder>> uses, intos;
    for (int k = 0; k < inCount; ++k) {
      uses.push_back(std::make_unique<THolder>());
      bindValue(s, st, in->sqlvar[k], values[k], types[k], *uses.back());
    }
    const int outCount = (openResult && out) ? out->sqld : 0;
    for (int k = 0; k < outCount; ++k) {
      result->Columns.push_back(describe(out->sqlvar[k]));
      intos.push_back(std::make_unique<THolder>());
      defineColumn(s, st, out->sqlvar[k], *intos.back());
    }
    st.define_and_bind();
    bool got = st.execute(true);
    if (outCount > 0) {
      while (got) {
        std::vector<Variant> row;
        row.reserve(outCount);
        for (int k = 0; k < outCount; ++k) row.push_back(columnValue(out->sqlvar[k], *intos[k]));
        result->Rows.push_back(std::move(row));
        got = st.fetch();
      }
      rowsAffected_ = static_cast<std::int64_t>(result->Rows.size());
    } else {
      rowsAffected_ = st.get_affected_rows();
    }
  } catch (const soci::soci_error& e) {
    throw EDatabaseError("TQueryManager", "ProcessQuery", e.what());
  }
  result_ = result;
}

bool TQueryManager::BeginUpdates() {
  if (updatesLevel_ == 0) {
    if (db_->InTransaction())
      throw EDatabaseError("TQueryManager", "BeginUpdates", "a transaction is already active");
    db_->StartTransaction();
    updateError_ = false;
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

void TQueryManager::SetUpdateError(bool value) {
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
