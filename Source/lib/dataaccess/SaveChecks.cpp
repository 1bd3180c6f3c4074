#include "lib/dataaccess/SaveChecks.h"
#include "lib/dataaccess/SystemFieldsReread.h"
#include "lib/layer/LayerCommit.h"

#include <map>
#include <set>
#include <unordered_map>

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SystemFields.h"
#include "lib/layer/SolveContext.h"
#include "platform/db/SqlDialect.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/BoundRowsTable.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr int kReferenceFieldType = 13;
constexpr int kStringFieldTypeSaveChecks = 3;

TQueryRecordBuffer bufferOf(IParamValues* params, const char* name) {
  if (!params || !params->CheckValue(name)) return NoBuffer;
  const Variant v = params->Get_Value(name);
  return v.IsClear() ? NoBuffer : static_cast<TQueryRecordBuffer>(v.AsInt());
}

// A value read from no buffer at all counts as null.
bool valueIsNull(IQueryParam* param, TQueryRecordBuffer buffer) {
  return buffer == NoBuffer || !param || param->ValueIsNull(buffer);
}

std::string valueText(IQueryParam* param, TQueryRecordBuffer buffer) {
  return buffer == NoBuffer || !param ? std::string() : param->GetValueAsString(buffer);
}

void allow(IParamValues* params) {
  if (params) params->Set_Value(kCanProcessQueryResult, Variant(true));
}

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

std::string layerNameOf(const Ptr<ILayerDescription>& description) {
  return description ? description->GetLayerName() : std::string();
}

std::string layerNameOf(ILayer* layer) { return layer ? layerNameOf(layer->GetDescription()) : std::string(); }

Ptr<TImplQueryManager> queryManagerOfSaveChecks(ILayer* layer) { return layer ? LayerQueryManager(*layer) : nullptr; }

Ptr<IStringKeyMap> requireMap(IParamValues* data, const char* name, const char* sender) {
  Ptr<IStringKeyMap> map = data ? data->AsItf<IStringKeyMap>(name) : nullptr;
  if (!map) throw EIllegalArgumentException(sender, "Create", std::string("нет данных проверки \"") + name + "\"");
  return map;
}

// The key condition of a record: per key field its equality, or its null
// condition when the field's value (read from the given buffer) is empty.
// Fields without conditions (parameters only) are left out.
Ptr<IDocCondition> keyCondition(IStringKeyMap& fieldNames, IStringKeyMap& equal, IStringKeyMap& null,
                                TQueryRecordBuffer decideOn) {
  Ptr<IDocCondition> keys;
  for (const std::string& name : fieldNames.Keys()) {
    auto param = fieldNames.Get(name).AsItf<IQueryParam>();
    IStringKeyMap& map = valueText(param.get(), decideOn).empty() ? null : equal;
    auto part = map.Get(name).AsItf<IDocCondition>();
    if (part) keys = AppendCondition(keys, part);
  }
  return keys;
}

// Restores a query's condition when a check leaves, whichever way.
class TConditionRestorer {
 public:
  explicit TConditionRestorer(IModifyRecordQuery* query) : query_(query), kept_(query->Get_Condition()) {}
  ~TConditionRestorer() { query_->Set_Condition(kept_); }
  TConditionRestorer(const TConditionRestorer&) = delete;
  TConditionRestorer& operator=(const TConditionRestorer&) = delete;
  const Ptr<IDocCondition>& Kept() const { return kept_; }

 private:
  IModifyRecordQuery* query_;
  Ptr<IDocCondition> kept_;
};

bool runCheck(IModifyRecordQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  Ptr<IUpdateQueryProcessor> processor = query->Get_Processor();
  if (!processor) throw EIllegalArgumentException("", "Perform", "у запроса проверки не задан обработчик");
  return processor->ProcessQuery(query, newData, oldData);
}

// A condition rendered once with "?" marks: its text and its values, each
// as the statement of a check processor binds a constant. False when the
// condition binds a parameter of the record (it cannot serve a batch).
bool renderFixed(IDocCondition& condition, std::string& text, std::vector<Variant>& values) {
  TSqlOptions options;
  options.positional = true;
  TSqlCondition sql = condition.GetSQL(options);
  values.clear();
  for (auto& [name, value] : sql.params) {
    if (value.IsInterface()) return false;
    values.push_back(value.IsClear() ? Variant::Null() : value);
  }
  text = std::move(sql.text);
  return true;
}

// The text of "column = ?" as the condition of a constant renders it.
std::string equalityText(const std::string& columnText) {
  std::string text;
  std::vector<Variant> values;
  renderFixed(*CreateFieldEqualsConstantCondition(columnText, Variant(0)), text, values);
  return text;
}

// The type a constant is bound as (as a value parameter of a condition).
TDbFieldType valueDbType(const Variant& v) {
  switch (v.type()) {
    case VarType::Boolean: return TDbFieldType::Boolean;
    case VarType::Integer: return TDbFieldType::Integer;
    case VarType::Float: return TDbFieldType::Float;
    case VarType::Currency: return TDbFieldType::Numeric;
    case VarType::Date: return TDbFieldType::DateTime;
    case VarType::String: return TDbFieldType::String;
    default: return TDbFieldType::Unknown;
  }
}

// "(a AND b) OR (c AND d) ...": the terms of a batch, one per record.
std::string JoinBatchTerms(const std::vector<std::vector<std::string>>& terms) {
  std::string where;
  for (const auto& parts : terms) {
    if (!where.empty()) where += " OR ";
    where += '(';
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) where += " AND ";
      where += parts[i];
    }
    where += ')';
  }
  return where;
}

// A value of the record compared in a batch: a value the condition
// constructor refuses as a constant is refused the same way here.
Variant batchValue(const Variant& value) {
  if (value.IsInterface() || value.IsArray()) RequireConditionConstructor()->ValueOperand(value);
  return value.IsClear() ? Variant::Null() : value;
}

}  // namespace

// ---------------------------------------------------------------- checks of many records

// "select Count(*) cnt from T where (term) OR (term) ...": the text of each
// batch shape made once and kept (the statement cache of the connection
// then keeps it prepared), the values of the batch bound per run, as the
// count processor runs a check query.
class TBatchCountStatement {
 public:
  TBatchCountStatement(Ptr<TImplQueryManager> queryManager, const std::string& table)
      : qm_(std::move(queryManager)),
        table_(table),
        head_("select Count(*) cnt from " + table + " where "),
        boundRows_(TakesBoundRowsTable(qm_.get()) && IsPlainSqlIdentifier(table)) {}

  // A statement for the table through the manager; nil when the table's
  // name is no plain identifier (the records are then checked one by one).
  static std::shared_ptr<TBatchCountStatement> For(Ptr<TImplQueryManager> queryManager, const std::string& table) {
    if (!queryManager || !IsValidFieldName(table)) return nullptr;
    return std::make_shared<TBatchCountStatement>(std::move(queryManager), table);
  }

  const std::string& Text(const std::string& shape, const std::function<std::string()>& make) {
    return kept(shape, [&] { return head_ + make(); });
  }

  // The records' values joined to the table (BoundRowsTableText): true
  // when the manager runs that form and the table is a plain identifier.
  bool BoundRows() const { return boundRows_; }
  const std::string& Table() const { return table_; }
  // "select Count(*) cnt from <rows> join T on <on>[ where (<where>)]":
  // the text of a shape of such a statement, made once. Empty when the
  // columns are not plain identifiers or the rows too many.
  const std::string& JoinedText(const std::string& shape, const std::vector<std::string>& columns, std::size_t rows,
                                const std::function<std::string()>& on, const std::string& where) {
    return kept("J" + shape, [&] {
      const std::string values = BoundRowsTableText(table_, columns, rows);
      if (values.empty()) return std::string();
      return "select Count(*) cnt from " + values + " join " + table_ + " on " + on() +
             (where.empty() ? std::string() : " where (" + where + ")");
    });
  }

  std::int64_t Count(const std::string& sql, const std::vector<Variant>& values) {
    Ptr<TImplQueryManager> qm = qm_;
    try {
      qm->ResetParams();
      qm->BeginExec();
      try {
        for (std::size_t k = 0; k < values.size(); ++k) {
          const Variant& v = values[k];
          qm->CheckParamData("p" + std::to_string(k), valueDbType(v),
                             v.IsClear() ? 0 : v.IsString() ? static_cast<int>(v.StringRef().size()) : 8, v);
        }
        qm->ExecFlag = true;
        qm->ProcessQuery(true, sql);
      } catch (...) {
        qm->EndExec(0);
        throw;
      }
      qm->EndExec(0);
    } catch (...) {
      // Nothing of a bracket in which a check failed may be committed.
      if (qm->UpdatesLevel() > 0) qm->SetUpdateError(true);
      throw;
    }
    Ptr<TStaticSet> result = qm->GetSource();
    if (!result || result->RecordCount() == 0 || !result->FindField("cnt")) return -1;
    const Variant cnt = result->Value(0, "cnt");
    return cnt.IsClear() ? -1 : cnt.AsInt64();
  }

  const Ptr<TImplQueryManager>& QueryManager() const { return qm_; }

 private:
  const std::string& kept(const std::string& shape, const std::function<std::string()>& make) {
    auto found = texts_.find(shape);
    if (found != texts_.end()) return found->second;
    if (texts_.size() >= kKeptShapes) texts_.clear();
    return texts_.emplace(shape, make()).first->second;
  }

  static constexpr std::size_t kKeptShapes = 16;
  Ptr<TImplQueryManager> qm_;
  std::string table_, head_;
  bool boundRows_ = false;
  std::unordered_map<std::string, std::string> texts_;
};

std::string StaleDataMessage(const std::string& layerName) {
  return "Не удалось сохранить данные слоя: " + quotedName(layerName) +
         ". Возможно, другой пользователь уже изменил или удалил сохраняемые данные.";
}

// ---------------------------------------------------------------- small routines

std::string FormatKeyLines(TStaticSet& dataSet, IStringKeyMap* fieldNames, TQueryRecordBuffer data) {
  std::string text;
  if (!fieldNames) return text;
  for (const std::string& name : fieldNames->Keys()) {
    auto param = fieldNames->Get(name).AsItf<IQueryParam>();
    TField* field = dataSet.FindField(name);
    const std::string label = quotedName(field ? field->DisplayLabel() : name);
    const std::string value = valueText(param.get(), data);
    text += "\r\n";
    text += value.empty() ? label + " пустой" : label + " = " + value;
  }
  return text;
}

bool IsParamChanged(IQueryParam* param, TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  if (valueIsNull(param, newData)) return !valueIsNull(param, oldData);
  if (valueIsNull(param, oldData)) return true;
  return param->GetValueAsString(newData) != param->GetValueAsString(oldData);
}

std::string FindRefField(ILayer* refLayer, const std::string& fieldName, const std::string& linkedName) {
  Ptr<ILayerDescription> description = refLayer ? refLayer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  TStaticSet* data = fields ? fields->GetData() : nullptr;
  if (!data || !data->Active()) return "";
  TField* nameField = data->FindField("FieldName");
  TField* linkedField = data->FindField("LinkedField");
  TField* linkedNameField = data->FindField("LinkedName");
  TField* idField = data->FindField("ID");
  TField* typeField = data->FindField("FieldType");
  if (!nameField || !linkedField || !linkedNameField || !idField || !typeField) return "";
  TRecordBuffer own = NoBuffer;
  for (int i = 0; i < data->VisibleCount() && own == NoBuffer; ++i)
    if (SameText(nameField->GetBufValue(data->VisibleBuffer(i)).AsString(), fieldName)) own = data->VisibleBuffer(i);
  if (own == NoBuffer) return "";
  const Variant id = idField->GetBufValue(own);
  const bool reference = typeField->GetBufValue(own).AsInt() == kReferenceFieldType;
  for (int i = 0; i < data->VisibleCount(); ++i) {
    const TRecordBuffer b = data->VisibleBuffer(i);
    const Variant linked = linkedField->GetBufValue(b);
    if (linked.IsClear() || id.IsClear() || linked.AsInt64() != id.AsInt64()) continue;
    if (!SameText(linkedNameField->GetBufValue(b).AsString(), linkedName)) continue;
    return nameField->GetBufValue(b).AsString();
  }
  return reference ? std::string() : nameField->GetBufValue(own).AsString();
}

void AppendStrList(std::string& list, const std::string& other) {
  std::vector<std::string> items = CommaTextToStrings(list);
  std::set<std::string> seen(items.begin(), items.end());
  bool changed = false;
  for (const std::string& item : CommaTextToStrings(other))
    if (!item.empty() && seen.insert(item).second) {
      items.push_back(item);
      changed = true;
    }
  if (changed) list = StringsToCommaText(items);
}

// ---------------------------------------------------------------- natural key

TRunCheckNaturalKeyQuery::TRunCheckNaturalKeyQuery(Ptr<IModifyRecordQuery> query, Ptr<TStaticSet> dataSet,
                                                   Ptr<ILayerDescription> description)
    : query_(std::move(query)), dataSet_(std::move(dataSet)), description_(std::move(description)) {
  if (!query_) throw EIllegalArgumentException(this, "Create", "Query = nil");
  if (!dataSet_) throw EIllegalArgumentException(this, "Create", "DataSet = nil");
  Ptr<IParamValues> data = query_->Get_ProcessorData();
  fieldNames_ = requireMap(data.get(), kCheckFieldNames, "TRunCheckNaturalKeyQuery");
  nullConstraints_ = requireMap(data.get(), kCheckNullConstraints, "TRunCheckNaturalKeyQuery");
  equalConstraints_ = requireMap(data.get(), kCheckEqualConstraints, "TRunCheckNaturalKeyQuery");
  // The check of many records in one statement: their keys over the
  // context's shared condition.
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  Ptr<TExistSQLQueryProcessor> processor = Query<TExistSQLQueryProcessor>(query_->Get_Processor());
  if (fields && processor && data->CheckValue(kCheckSharedCondition) && dataSet_->FindField("ID")) {
    fields = fields->CloneDescription();
    bool columns = true;
    for (const std::string& name : fieldNames_->Keys()) {
      if (!fields->Find(name)) {
        columns = false;
        break;
      }
      keyColumns_.emplace_back(ColumnText(fields->GetDbName()), fields->GetFieldType() == kStringFieldTypeSaveChecks);
    }
    if (columns && !keyColumns_.empty()) {
      const Variant shared = data->Get_Value(kCheckSharedCondition);
      sharedCondition_ = shared.IsInterface() ? shared.AsItf<IDocCondition>() : nullptr;
      excludeOwn_ = data->AsBoolean(kCheckExcludeOwnRecord);
      idParam_ = Make<TSectorQueryParam>(*dataSet_, "ID");
      batch_ = TBatchCountStatement::For(processor->QueryManager(), description_->GetTableName());
    }
  }
}

void TRunCheckNaturalKeyQuery::DoFinalize() {
  query_ = nullptr;
  fieldNames_ = nullConstraints_ = equalConstraints_ = nullptr;
  dataSet_ = nullptr;
  description_ = nullptr;
  batch_ = nullptr;
  sharedCondition_ = nullptr;
  idParam_ = nullptr;
  proofs_.clear();
  log_.clear();
}

// The save writes its records one by one in the order of the update log
// (deletions first), each checked just before its write. One statement
// proves the next records of one kind in that order at once: no stored row
// under the shared condition has the new key of any of them (other than its
// own row), and no two of them, nor one of them and a record of the other
// kind written between them, have keys that the database could take for
// equal (texts compared ignoring case and trailing blanks). Their checks, one by one, would then find nothing either: a row
// that clashes with a record is a stored row or one written before it in
// the run. The proof leaves out the parts of the check that bind the
// record's budget, version or group, so it finds more than each check; when
// it finds anything, every record of the run is checked alone as before
// (the same message, naming the first record that fails).
bool TRunCheckNaturalKeyQuery::proved(TQueryRecordBuffer newData) {
  for (std::size_t i = nextProof_; i < proofs_.size(); ++i)
    if (proofs_[i].first == newData) {
      nextProof_ = i + 1;
      return proofs_[i].second;
    }
  proofs_.clear();
  nextProof_ = 0;
  if (!batch_ || !dataSet_ || newData == NoBuffer) return false;
  // The log read for the last proof serves until a record is not found in it.
  auto find = [&](std::size_t from) {
    for (std::size_t i = from; i < log_.size(); ++i)
      if (log_[i].After == newData) return i;
    return log_.size();
  };
  std::size_t at = find(logAt_);
  if (at == log_.size()) {
    log_ = dataSet_->UpdateLog();
    at = find(0);
  }
  const std::vector<TRelation::TUpdateLogEntry>& log = log_;
  if (at == log.size() || log[at].Kind == ukDeleted) return false;
  logAt_ = at + 1;
  const std::vector<std::string> names = fieldNames_->Keys();
  if (!partsRendered_) {
    // The parts of every record's term, each rendered once.
    auto cc = RequireConditionConstructor();
    for (std::size_t k = 0; k < names.size(); ++k) {
      equalTexts_.push_back(equalityText(keyColumns_[k].first));
      nullTexts_.emplace_back();
      nullValues_.emplace_back();
      if (!renderFixed(*CreateNullCondition(*cc, keyColumns_[k].first, keyColumns_[k].second), nullTexts_.back(),
                       nullValues_.back()))
        batch_ = nullptr;
    }
    if (sharedCondition_ && !renderFixed(*sharedCondition_, sharedText_, sharedValues_)) batch_ = nullptr;
    // Key fields compared as plain columns ("column = ?"), as the join of
    // the records' values to the table compares them.
    joinableKeys_ = true;
    for (std::size_t k = 0; k < names.size(); ++k)
      joinableKeys_ = joinableKeys_ && IsPlainSqlIdentifier(keyColumns_[k].first) &&
                      equalTexts_[k] == keyColumns_[k].first + " = ?";
    partsRendered_ = true;
    if (!batch_) return false;
  }
  // Per record its shape (per key field "e" compared or "n" empty, "x" when
  // its own row is left out) and its values in the order of the marks.
  std::string shape;
  std::vector<Variant> values;
  std::set<std::string> seen;
  // The keys of the records of the other kind that are written between
  // the proved ones (an insert between two updates): a proved record whose
  // key one of them has is not proved.
  std::set<std::string> between;
  std::vector<std::string> pending;
  auto foldedKey = [&](TQueryRecordBuffer record) {
    std::string folded;
    for (const std::string& name : names)
      folded += UpperCase(TrimRight(valueText(fieldNames_->Get(name).AsItf<IQueryParam>().get(), record))) + '\x1f';
    return folded;
  };
  bool clash = false;
  // The same records as rows of values joined to the table (see
  // BoundRowsTableText): when every record compares all its key fields
  // (none empty) and every one or none leaves its own row out, the terms
  // differ by their values only, and the join finds a row exactly when
  // some term does.
  std::vector<Variant> rowValues;
  std::string rowShape;
  bool sameRows = batch_->BoundRows() && joinableKeys_;
  for (std::size_t i = at; i < log.size() && proofs_.size() < static_cast<std::size_t>(kRVersionBatchSize); ++i) {
    if (log[i].Kind == ukDeleted) continue;  // written before all of them
    if (log[i].Kind != log[at].Kind) {
      pending.push_back(foldedKey(log[i].After));
      continue;
    }
    between.insert(pending.begin(), pending.end());
    pending.clear();
    const TQueryRecordBuffer after = log[i].After;
    std::string folded, recordShape;
    for (std::size_t k = 0; k < names.size(); ++k) {
      auto param = fieldNames_->Get(names[k]).AsItf<IQueryParam>();
      const std::string text = valueText(param.get(), after);
      if (text.empty()) {
        recordShape += 'n';
        values.insert(values.end(), nullValues_[k].begin(), nullValues_[k].end());
      } else {
        recordShape += 'e';
        int size = 0;
        values.push_back(batchValue(param->GetParamValue(after, size)));
        if (sameRows) rowValues.push_back(values.back());
      }
      folded += UpperCase(TrimRight(text)) + '\x1f';
    }
    if (excludeOwn_ && !valueIsNull(idParam_.get(), after)) {
      recordShape += 'x';
      int size = 0;
      values.push_back(batchValue(idParam_->GetParamValue(after, size)));
      if (sameRows) rowValues.push_back(values.back());
    }
    // The shared condition goes into every record's term, so that each term
    // is found through the table's indexes.
    values.insert(values.end(), sharedValues_.begin(), sharedValues_.end());
    if (rowShape.empty()) rowShape = recordShape;
    sameRows = sameRows && recordShape == rowShape && rowShape.find('n') == std::string::npos;
    shape += recordShape + ';';
    if (!seen.insert(folded).second) clash = true;
    proofs_.emplace_back(after, true);
  }
  for (const std::string& key : between)
    if (seen.count(key)) clash = true;
  bool clear = !clash && !proofs_.empty();
  if (clear && sameRows) {
    std::vector<std::string> columns;
    for (const auto& [column, text] : keyColumns_) columns.push_back(column);
    if (rowShape.back() == 'x') columns.push_back("ID");
    const std::string& sql = batch_->JoinedText(
        rowShape + std::to_string(proofs_.size()), columns, proofs_.size(),
        [&] {
          std::string on;
          for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k > 0) on += " AND ";
            on += batch_->Table() + "." + columns[k] + (rowShape[k] == 'x' ? " <> " : " = ") + BoundRowsColumn(k);
          }
          return on;
        },
        sharedText_);
    if (!sql.empty()) {
      rowValues.insert(rowValues.end(), sharedValues_.begin(), sharedValues_.end());
      clear = batch_->Count(sql, rowValues) == 0;
      if (!clear)
        for (auto& p : proofs_) p.second = false;
      nextProof_ = 1;
      return proofs_[0].second;
    }
  }
  if (clear) {
    const std::string& sql = batch_->Text(shape, [&] {
      // A term per record: its key parts, its own row left out, the shared
      // condition.
      std::vector<std::vector<std::string>> terms(1);
      std::size_t k = 0;
      for (char c : shape) {
        if (c == ';') {
          if (!sharedText_.empty()) terms.back().push_back("(" + sharedText_ + ")");
          terms.emplace_back();
          k = 0;
        } else if (c == 'x') {
          terms.back().push_back("ID <> ?");
        } else {
          terms.back().push_back(c == 'e' ? equalTexts_[k] : "(" + nullTexts_[k] + ")");
          ++k;
        }
      }
      terms.pop_back();
      return JoinBatchTerms(terms);
    });
    clear = batch_->Count(sql, values) == 0;
  }
  if (!clear)
    for (auto& p : proofs_) p.second = false;
  nextProof_ = 1;
  return proofs_[0].second;
}

std::string TRunCheckNaturalKeyQuery::FormatNaturalKey(TQueryRecordBuffer data) {
  return FormatKeyLines(*dataSet_, fieldNames_.get(), data);
}

void TRunCheckNaturalKeyQuery::Perform(IParamValues* params) {
  if (!query_) return;
  const TQueryRecordBuffer data = bufferOf(params, kQueryNewData);
  if (proved(data)) {
    allow(params);
    return;
  }
  {
    TConditionRestorer restore(query_.get());
    query_->Set_Condition(
        AppendCondition(keyCondition(*fieldNames_, *equalConstraints_, *nullConstraints_, data), restore.Kept()));
    // The statement is built afresh for this record's condition.
    query_->Set_ProcessorData(nullptr);
    if (!runCheck(query_.get(), data, data))
      throw Exception(kNaturalKeyViolationHead + quotedName(layerNameOf(description_)) + ":\r\n" +
                      FormatNaturalKey(data));
  }
  allow(params);
}

// ---------------------------------------------------------------- referential integrity

TConstraintCascadeHooks& ConstraintCascadeHooks() {
  static TConstraintCascadeHooks hooks;
  return hooks;
}

int CascadeOptionOfFieldFlags(int flags, bool deleteMode) {
  struct TBit {
    int Mask, Value;
  };
  static constexpr TBit kModify[] = {{16, 1}, {32, 2}, {1024, 4}, {64, 3}};
  static constexpr TBit kDelete[] = {{128, 1}, {256, 2}, {4096, 4}, {512, 3}};
  int result = 0;
  for (const TBit& bit : deleteMode ? kDelete : kModify)
    if (flags & bit.Mask) {
      result = bit.Value;
      break;
    }
  if (flags & (deleteMode ? 8192 : 2048)) result |= 0x100;
  if (flags & (deleteMode ? 32768 : 16384)) result |= 0x200;
  return result;
}

TRunCheckConstraintQuery::TRunCheckConstraintQuery(Ptr<IModifyRecordQuery> query, ILayer* layer,
                                                   const Variant& cascadeOptions, int cascadeFlags, bool deleteMode)
    : query_(std::move(query)), deleteMode_(deleteMode), cascadeFlags_(cascadeFlags) {
  if (!query_) throw EIllegalArgumentException(this, "Create", "Query = nil");
  if (!layer) throw EIllegalArgumentException(this, "Create", "Layer = nil");
  Ptr<IParamValues> data = query_->Get_ProcessorData();
  fieldNames_ = requireMap(data.get(), kCheckFieldNames, "TRunCheckConstraintQuery");
  nullConstraints_ = requireMap(data.get(), kCheckNullConstraints, "TRunCheckConstraintQuery");
  equalConstraints_ = requireMap(data.get(), kCheckEqualConstraints, "TRunCheckConstraintQuery");
  refFieldNames_ = data->AsItf<IVariables>(kCheckRefFieldNames);
  linkMap_ = data->AsItf<IVariables>(kCheckLinkMap);
  if (!refFieldNames_) refFieldNames_ = CoVariables::Create();
  if (!linkMap_) linkMap_ = CoVariables::Create();
  refLayerName_ = data->AsString(kCheckRefLayerName);
  refLayerAlias_ = data->AsString(kCheckRefLayerAlias);
  if (data->CheckValue(kCheckDeferredCondition))
    deferred_ = Query<TDeferredRefCondition>(data->Get_Value(kCheckDeferredCondition).AsInterface());
  // The check query is made over the referring layer's table.
  refTableName_ = query_->Get_TableName();
  dataSet_ = Ptr<TStaticSet>(layer->GetData());
  description_ = layer->GetDescription();
  stub_ = layer->GetLayerStub();
  checkedAlias_ = layer->GetAlias();

  // Cascade options of the referenced fields.
  Ptr<ILayerFieldsDescription> fields = description_ ? description_->GetFieldsDescription() : nullptr;
  Ptr<ILayerFieldsDescription> flagged =
      fields ? fields->CloneFilter("(FieldFlags & " + std::to_string(kCascadeFlagsMask) + ")<>0") : nullptr;
  Ptr<TStaticSet> confirm = cascadeOptions.IsInterface() ? Query<TStaticSet>(cascadeOptions.AsInterface()) : nullptr;
  if (flagged) flagged->First();
  for (; flagged && !flagged->GetEOF(); flagged->Next()) {
    const std::string name = flagged->GetFieldName();
    if (!fieldNames_->ContainsKey(name)) continue;
    const int option = CascadeOptionOfFieldFlags(flagged->GetFieldFlags(), deleteMode_);
    if (option == 0) continue;
    if (!fieldOptions_) fieldOptions_ = NewParams();
    fieldOptions_->Set_Value(name, Variant(option));
    if (confirm && confirm->Active() && confirm->Locate("FieldName", Variant(name), loCaseInsensitive)) {
      TField* flags = confirm->FindField(deleteMode_ ? "ConfirmOnDelete" : "ConfirmOnUpdate");
      if (flags) fieldOptions_->Set_Value(name + kConfirmOptionSuffix, Variant(flags->AsInteger()));
    }
  }

  // The check of many modified records in one statement. Not for deletions
  // or cascades (the cascades write referring rows during the save), nor
  // when the query's own condition binds values of the record, nor when the
  // referring rows may be rows the save itself writes (a layer referring to
  // itself, or another layer over the same table of its own).
  Ptr<TExistSQLQueryProcessor> processor = Query<TExistSQLQueryProcessor>(query_->Get_Processor());
  const Ptr<IDocCondition> kept = query_->Get_Condition();
  const std::string savedTable = description_ ? description_->GetTableName() : std::string();
  const bool sameRows = SameText(refLayerAlias_, checkedAlias_) ||
                        (SameText(refTableName_, savedTable) && !SameText(refTableName_, "LayerData"));
  equalColumns_ = data->CheckValue(kCheckEqualColumns) ? data->AsItf<IStringKeyMap>(kCheckEqualColumns) : nullptr;
  if (!deleteMode_ && !fieldOptions_ && processor && equalColumns_ && dataSet_ && dataSet_->FindField("ID") &&
      !sameRows && (!kept || GetConditionParams(kept.get())->Count() == 0))
    batch_ = TBatchCountStatement::For(processor->QueryManager(), refTableName_);
}

TRunCheckConstraintQuery::~TRunCheckConstraintQuery() {
  // The cascade module is not called from here: the object is going.
  if (queue_) queue_->Clear();
}

void TRunCheckConstraintQuery::DoFinalize() {
  FlushCascadeQueue();
  query_ = nullptr;
  deferred_ = nullptr;
  effectiveCondition_ = nullptr;
  effectiveKept_ = nullptr;
  effectivePending_ = false;
  fieldNames_ = nullConstraints_ = equalConstraints_ = nullptr;
  refFieldNames_ = linkMap_ = nullptr;
  dataSet_ = nullptr;
  description_ = nullptr;
  stub_ = nullptr;
  fieldOptions_ = detailFlags_ = nullptr;
  queue_ = nullptr;
  batch_ = nullptr;
  equalColumns_ = nullptr;
  sharedRendered_ = nullptr;
  proofs_.clear();
  log_.clear();
}

Ptr<ILayer> TRunCheckConstraintQuery::CheckedLayer() const { return stub_ ? stub_->GetLayer() : nullptr; }

std::string TRunCheckConstraintQuery::layerName() const { return layerNameOf(description_); }

Ptr<IParamValues> TRunCheckConstraintQuery::CascadeQueue() {
  if (!queue_) queue_ = NewParams();
  return queue_;
}

void TRunCheckConstraintQuery::FlushCascadeQueue() {
  if (!queue_ || queue_->GetCount() == 0) return;
  if (ConstraintCascadeHooks().FlushQueue) ConstraintCascadeHooks().FlushQueue(*this);
  queue_->Clear();
}

std::string TRunCheckConstraintQuery::FormatForeignKey(TQueryRecordBuffer data) {
  return dataSet_ ? FormatKeyLines(*dataSet_, fieldNames_.get(), data) : std::string();
}

void TRunCheckConstraintQuery::Perform(IParamValues* params) {
  if (!query_) return;
  if (params && params->CheckValue(kQueryRowsChanged))
    runQueued(params);
  else
    checkBefore(params);
}

void TRunCheckConstraintQuery::checkBefore(IParamValues* params) {
  const TQueryRecordBuffer newData = bufferOf(params, kQueryNewData);
  const TQueryRecordBuffer oldData = bufferOf(params, kQueryOldData);
  FlushCascadeQueue();

  if (!deleteMode_ && !referencedFieldChanged(newData, oldData)) {
    allow(params);
    return;
  }

  makeDeferredCondition();
  // A record proved with others runs no statement of its own: its condition
  // is made only when asked for.
  const auto& fromCache = ConstraintCascadeHooks().GetRecordIDsFromCache;
  std::string cached;
  const bool quick = !deleteMode_ && proved(newData, oldData, query_->Get_Condition());
  if (quick && (!fromCache || !fromCache(*this, newData, oldData, query_->Get_Condition(), cached))) {
    effectiveCondition_ = nullptr;
    effectiveOld_ = oldData;
    effectiveKept_ = query_->Get_Condition();
    effectivePending_ = true;
    allow(params);
    return;
  }

  {
    TConditionRestorer restore(query_.get());
    // The equality parameters read the old values, so the old values decide
    // between equality and null.
    effectivePending_ = false;
    effectiveKept_ = nullptr;
    effectiveCondition_ =
        AppendCondition(keyCondition(*fieldNames_, *equalConstraints_, *nullConstraints_, oldData), restore.Kept());
    query_->Set_Condition(effectiveCondition_);
    query_->Set_ProcessorData(nullptr);

    if (!quick && runCheck(query_.get(), newData, oldData)) {
      if (!fromCache || !fromCache(*this, newData, oldData, restore.Kept(), cached)) {
        allow(params);
        return;
      }
    }

    std::string ids = GetRecordIDs(oldData);
    AppendStrList(ids, cached);
    if (params && params->CheckValue(kReturnReferencesParam)) params->Set_Value(kReferencesListParam, Variant(ids));
    if (params && params->CheckValue(kIgnoreReferencesParam)) {
      allow(params);
      return;
    }
    if (fieldOptions_ && !ids.empty() && decideCascade(newData, oldData, ids)) {
      allow(params);
      return;
    }
    std::string message = kRefViolationHead + quotedName(refLayerName_);
    if (deleteMode_)
      message += kRefViolationDelete + quotedName(layerName()) + " запись:";
    else
      message += kRefViolationModify + quotedName(layerName()) + ":";
    message += "\r\n" + FormatForeignKey(oldData) + "\r\nID записей: " + ids + "\r\n";
    throw Exception(message);
  }
}

void TRunCheckConstraintQuery::makeDeferredCondition() {
  if (!deferred_) return;
  auto processor = Query<TAbstractSQLQueryProcessor>(query_->Get_Processor());
  Ptr<TImplQueryManager> qm = processor ? processor->QueryManager() : nullptr;
  const bool inBracket = qm && qm->UpdatesLevel() > 0;
  if (inBracket && deferredMade_ && deferredBracket_ == qm->UpdatesSerial()) return;
  Ptr<IDocCondition> condition = deferred_->Make(CheckedLayer().get());
  query_->Set_Condition(condition);
  keptFixed_ = !condition || GetConditionParams(condition.get())->Count() == 0;
  // A manager that numbers no brackets gets the condition made anew every time.
  deferredMade_ = inBracket && qm->UpdatesSerial() != 0;
  deferredBracket_ = deferredMade_ ? qm->UpdatesSerial() : 0;
}

const Ptr<IDocCondition>& TRunCheckConstraintQuery::EffectiveCondition() const {
  if (effectivePending_) {
    effectivePending_ = false;
    if (fieldNames_ && equalConstraints_ && nullConstraints_)
      effectiveCondition_ = AppendCondition(
          keyCondition(*fieldNames_, *equalConstraints_, *nullConstraints_, effectiveOld_), effectiveKept_);
    effectiveKept_ = nullptr;
  }
  return effectiveCondition_;
}

bool TRunCheckConstraintQuery::referencedFieldChanged(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  for (const std::string& name : fieldNames_->Keys()) {
    if (!refFieldNames_->Has(name)) continue;
    if (IsParamChanged(fieldNames_->Get(name).AsItf<IQueryParam>().get(), newData, oldData)) return true;
  }
  return false;
}

// The save writes its modified records one by one in the order of the
// update log, each checked just before its write. One statement proves a
// run of the modified records whose referenced fields changed at once: no
// row of the referring layer (under the query's own condition) holds the
// old values of any of them. Their checks, one by one, would then find
// nothing either, as the save writes no row of the referring layer. When
// it finds anything, every record of the run is checked alone as before
// (the same message, naming the first record that fails).
bool TRunCheckConstraintQuery::proved(TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                                      const Ptr<IDocCondition>& shared) {
  // A proof serves only inside the update bracket (the save) that made it.
  const Ptr<TImplQueryManager> qm = batch_ ? batch_->QueryManager() : nullptr;
  const bool inBracket = qm && keptFixed_ && qm->UpdatesLevel() > 0;
  if (inBracket && qm->UpdatesSerial() == proofBracket_ && nextProof_ < proofs_.size() &&
      proofs_[nextProof_].After == newData && proofs_[nextProof_].Before == oldData)
    return proofs_[nextProof_++].Clear;
  proofs_.clear();
  nextProof_ = 0;
  if (!inBracket || !dataSet_ || newData == NoBuffer || oldData == NoBuffer || newData == oldData) return false;
  proofBracket_ = qm->UpdatesSerial();
  // The log read for the last proof serves until a record is not found in it.
  auto find = [&](std::size_t from) {
    for (std::size_t i = from; i < log_.size(); ++i)
      if (log_[i].Kind == ukModified && log_[i].After == newData && log_[i].Before == oldData) return i;
    return log_.size();
  };
  std::size_t at = find(logAt_);
  if (at == log_.size()) {
    log_ = dataSet_->UpdateLog();
    at = find(0);
  }
  if (at == log_.size()) return false;
  const std::vector<std::string> names = fieldNames_->Keys();
  if (!partsRendered_) {
    // The parts of every record's term, each rendered once: the null
    // condition of a key field and the equality over its column.
    partsBatchable_ = true;
    for (const std::string& name : names) {
      TKeyPart part;
      part.Name = name;
      if (auto isNull = nullConstraints_->Get(name).AsItf<IDocCondition>()) {
        part.HasNull = true;
        if (!renderFixed(*isNull, part.Null, part.NullValues)) partsBatchable_ = false;
      }
      part.Compared = equalConstraints_->ContainsKey(name);
      if (part.Compared && equalColumns_->ContainsKey(name))
        part.Equal = equalityText(equalColumns_->Get(name).AsString());
      parts_.push_back(std::move(part));
    }
    partsRendered_ = true;
  }
  if (!partsBatchable_ || parts_.size() != names.size()) return false;
  for (std::size_t k = 0; k < names.size(); ++k)
    if (parts_[k].Name != names[k]) return false;
  if (shared != sharedRendered_) {
    // The query's own condition, rendered again when it changes.
    sharedRendered_ = shared;
    sharedBatchable_ = !shared || renderFixed(*shared, sharedText_, sharedValues_);
    if (!shared) {
      sharedText_.clear();
      sharedValues_.clear();
    }
  }
  if (!sharedBatchable_) return false;
  // Per record its shape (per key field "n" its null condition, "e" its
  // equality, "-" nothing) and its values in the order of the marks.
  std::string shape;
  std::vector<Variant> values;
  bool provable = true;
  for (std::size_t i = at; i < log_.size() && proofs_.size() < static_cast<std::size_t>(kRVersionBatchSize); ++i) {
    const TRelation::TUpdateLogEntry& entry = log_[i];
    if (entry.Kind != ukModified || entry.Before == NoBuffer) continue;
    if (!referencedFieldChanged(entry.After, entry.Before)) continue;  // not checked at all
    // The record's own condition as the check makes it, its old values
    // bound; the shared condition goes into every term, so that each term
    // is found through the table's indexes.
    bool any = !sharedText_.empty();
    for (std::size_t k = 0; k < names.size(); ++k) {
      const TKeyPart& part = parts_[k];
      auto param = fieldNames_->Get(names[k]).AsItf<IQueryParam>();
      if (valueText(param.get(), entry.Before).empty()) {
        shape += part.HasNull ? 'n' : '-';
        values.insert(values.end(), part.NullValues.begin(), part.NullValues.end());
        any = any || part.HasNull;
      } else if (part.Compared) {
        if (part.Equal.empty()) {
          provable = false;
          shape += '-';
          continue;
        }
        shape += 'e';
        int size = 0;
        values.push_back(batchValue(param->GetParamValue(entry.Before, size)));
        any = true;
      } else {
        shape += '-';
      }
    }
    values.insert(values.end(), sharedValues_.begin(), sharedValues_.end());
    shape += ';';
    if (!any) provable = false;  // every row would count
    proofs_.push_back({entry.After, entry.Before, true});
  }
  logAt_ = at + 1;
  if (proofs_.empty()) return false;
  bool clear = false;
  if (provable) {
    const std::string& sql = batch_->Text(shape, [&] {
      std::vector<std::vector<std::string>> terms(1);
      std::size_t k = 0;
      for (char c : shape) {
        if (c == ';') {
          if (!sharedText_.empty()) terms.back().push_back("(" + sharedText_ + ")");
          terms.emplace_back();
          k = 0;
          continue;
        }
        if (c == 'e') terms.back().push_back(parts_[k].Equal);
        if (c == 'n') terms.back().push_back("(" + parts_[k].Null + ")");
        ++k;
      }
      terms.pop_back();
      return JoinBatchTerms(terms);
    });
    clear = batch_->Count(sql, values) == 0;
  }
  if (!clear)
    for (TProof& p : proofs_) p.Clear = false;
  nextProof_ = 1;
  return proofs_[0].Clear;
}

bool TRunCheckConstraintQuery::decideCascade(TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                                             const std::string& ids) {
  const auto& put = ConstraintCascadeHooks().PutCascadeOperationInQueue;
  Ptr<ILayer> refLayer;
  if (Ptr<ILayersManagerDataAccess> manager = LayersManagerDataAccess(CheckedLayer().get()))
    refLayer = manager->CreateLayer(Variant(refLayerAlias_), 1);
  int operation = 0, modifiers = 0, confirmFlags = 0;
  bool contributed = false;
  std::vector<TCascadeFieldPair> pairs;
  for (const std::string& name : fieldNames_->Keys()) {
    if (!refFieldNames_->Has(name)) continue;
    if (!deleteMode_ && !IsParamChanged(fieldNames_->Get(name).AsItf<IQueryParam>().get(), newData, oldData))
      continue;
    const int option = fieldOptions_->CheckValue(name) ? fieldOptions_->AsInteger(name) : 0;
    const int fieldOperation = option & 0xFF;
    if (fieldOperation == 0) {
      // On a modify an unchanged reference would be left dangling.
      if (!deleteMode_) return false;
      continue;
    }
    const std::string refField = refFieldNames_->Value(name).AsString();
    const std::string found = FindRefField(refLayer.get(), refField, name);
    if (found.empty()) continue;
    pairs.emplace_back(refField, found);
    if (operation == 0 || fieldOperation == 1 || operation == 1)
      operation = operation == 1 ? 1 : fieldOperation;
    else if (fieldOperation == 2 || operation == 2)
      operation = 2;
    else
      operation = fieldOperation;  // between 3 and 4 the later field wins
    modifiers = contributed ? (modifiers & option & 0x300) : (option & 0x300);
    contributed = true;
    const std::string confirmName = name + kConfirmOptionSuffix;
    if (fieldOptions_->CheckValue(confirmName)) confirmFlags |= fieldOptions_->AsInteger(confirmName);
  }
  if (operation == 0 || !put) return false;
  try {
    return put(*this, newData, oldData, confirmFlags, pairs, ids, modifiers, operation);
  } catch (const std::exception& e) {
    throw Exception("Ошибка при каскадном обновлении данных по слою " + refLayerAlias_ + " по ссылке на слой " +
                    checkedAlias_ + ": \r\n" + e.what());
  }
}

void TRunCheckConstraintQuery::runQueued(IParamValues* params) {
  const TQueryRecordBuffer newData = bufferOf(params, kQueryNewData);
  const TQueryRecordBuffer oldData = bufferOf(params, kQueryOldData);
  const std::string key = std::to_string(newData);
  if (!queue_ || !queue_->CheckValue(key)) return;
  const Variant queued = queue_->Get_Value(key);
  try {
    const auto& perform = ConstraintCascadeHooks().PerformCascadeOperation;
    if (perform && !perform(*this, newData, oldData, queued))
      throw Exception("не удалось обновить ссылки. Возможно нет прав на изменение данных слоя. \r\nID записей: " +
                      GetRecordIDs(oldData));
  } catch (const std::exception& e) {
    // The queue stays for the next check (or the end of the check) to flush.
    throw Exception("Ошибка при каскадном обновлении данных по слою " + refLayerAlias_ + " в ссылке на слой " +
                    checkedAlias_ + ": \r\n" + e.what());
  }
  FlushCascadeQueue();
}

std::string TRunCheckConstraintQuery::selectIDs(const std::string& head, const std::string& tail, TQueryRecordBuffer data,
                                                bool& ok) {
  ok = false;
  try {
    auto processor = Query<TAbstractSQLQueryProcessor>(query_->Get_Processor());
    Ptr<TImplQueryManager> qm = processor ? processor->QueryManager() : nullptr;
    if (!qm) return "";
    qm->ResetParams();
    auto params = Make<TArrayList>();
    TSqlOptions options;
    options.positional = true;
    TSqlCondition condition = EffectiveCondition()->GetSQL(options);
    for (auto& [name, value] : condition.params) {
      if (value.IsInterface()) {
        auto param = value.AsItf<IQueryParam>();
        if (!param) return "";
        params->Add(Variant(param));
      } else {
        params->Add(Variant(Ptr<IQueryParam>(Make<TValueQueryParam>(name, value))));
      }
    }
    LoadParamData(*qm, data, params.get());
    qm->ProcessQuery(true, head + condition.text + tail);
    std::string ids;
    Ptr<TStaticSet> result = qm->GetSource();
    for (int row = 0; result && row < result->RecordCount(); ++row) {
      const Variant id = result->Value(row, 0);
      if (id.IsClear()) continue;
      if (!ids.empty()) ids += ",";
      ids += std::to_string(id.AsInt64());
    }
    ok = true;
    return ids;
  } catch (...) {
    return "";
  }
}

std::string TRunCheckConstraintQuery::GetRecordIDs(TQueryRecordBuffer data) {
  if (!query_ || !EffectiveCondition() || !IsValidFieldName(refTableName_)) return "";
  const std::string sql = "/*Выборка ИД по слою " + SqlCommentText(refLayerAlias_) +
                          ", ссылающихся на запись проверяемого слоя*/\r\nSELECT ID FROM " + refTableName_ + " WHERE ";
  bool ok = false;
  // In identifier order, so that the message lists them the same way every time.
  return selectIDs(sql, " ORDER BY ID", data, ok);
}

std::string TRunCheckConstraintQuery::SelectReferringIDs(const std::string& note, const std::string& extra,
                                                         TQueryRecordBuffer data, bool& ok) {
  ok = false;
  if (!query_ || !EffectiveCondition() || !IsValidFieldName(refTableName_)) return "";
  return selectIDs("/*" + SqlCommentText(note) + "*/\r\nSELECT ID FROM " + refTableName_ + " WHERE " + extra + "(", ")",
                   data, ok);
}

bool TRunCheckConstraintQuery::CheckLinksWithExclusions(TQueryRecordBuffer data, const std::string& excludedIDs) {
  if (!query_ || !EffectiveCondition() || !IsValidFieldName(refTableName_)) return false;
  std::vector<std::int64_t> excluded;
  try {
    excluded = ParseIntegerList(excludedIDs);
  } catch (...) {
    return false;
  }
  std::string sql = "/*Проверка наличия ссылок, за исключением пропущенных при обновлении*/\r\nSELECT ID FROM " +
                    refTableName_ + " WHERE ";
  if (!excluded.empty()) {
    std::string list;
    for (std::int64_t id : excluded) list += (list.empty() ? "" : ",") + std::to_string(id);
    sql += "(not (ID in (" + list + "))) AND ";
  }
  sql += "(";
  bool ok = false;
  const std::string ids = selectIDs(sql, ")", data, ok);
  return ok && ids.empty();
}

// ---------------------------------------------------------------- referenced records

namespace {

constexpr int kRefFieldType = 9;
constexpr const char* kReferencedRecordsNote = "/*Проверка наличия записей, на которые ссылается слой ";

// The layer an alias of a reference names, where its records are read.
struct TReferencedLayer {
  std::string Alias;
  std::string Table;
  bool LayerData = false;
  std::int64_t LayerRef = 0;
};

// The referenced layers of an alias list the manager knows, in the same
// database as the saving layer and not calculated.
std::vector<TReferencedLayer> referencedLayers(TLayersManager& manager, ILayer& layer,
                                               const std::vector<std::string>& aliases) {
  std::vector<TReferencedLayer> out;
  const std::string ownDb = UpperCase(TLayersManager::ExternalDbName(layer));
  for (const std::string& alias : aliases) {
    if (manager.GetLayerIDByAlias(alias, false) == -1) continue;
    Ptr<ILayer> prototype;
    try {
      prototype = manager.GetLayerPrototype(Variant(alias));
    } catch (const std::exception& e) {
      // A layer that cannot be made is no place to look records up in; the
      // save goes on without this check.
      LogEvent("Проверка ссылок слоя " + layer.GetAlias() + ": слой " + alias + " не создан: " + e.what(), llWarning);
      continue;
    }
    Ptr<ILayerDescription> description = prototype ? prototype->GetDescription() : nullptr;
    if (!description || prototype->IsCalculatedLayer()) continue;
    if (UpperCase(TLayersManager::ExternalDbName(*prototype)) != ownDb) continue;
    TReferencedLayer target;
    target.Alias = prototype->GetAlias().empty() ? alias : prototype->GetAlias();
    target.Table = Trim(description->GetTableName());
    if (!IsValidFieldName(target.Table) || SameText(target.Table, "CalcData")) continue;
    // Its own rows of a shared table are told by their layer reference.
    target.LayerData = prototype->FromLayerData() && IsLayerDataTable(target.Table);
    target.LayerRef = description->GetCriteria();
    out.push_back(std::move(target));
  }
  return out;
}

// The rows of one select of identifiers: ID -> LayerRef (0 without one).
class TIdSink : public TImplQueryManager::TRowSink {
 public:
  explicit TIdSink(std::map<std::int64_t, std::int64_t>& found) : found_(found) {}
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override {
    if (row.empty() || row[0].IsClear()) return;
    const std::int64_t ref = row.size() > 1 && !row[1].IsClear() ? row[1].AsInt64() : 0;
    found_[row[0].AsInt64()] = ref;
  }

 private:
  std::map<std::int64_t, std::int64_t>& found_;
};

}  // namespace

std::vector<TReferenceFieldTarget> ReferenceFieldTargets(ILayer& layer) {
  std::vector<TReferenceFieldTarget> out;
  Ptr<ILayerDescription> description = layer.GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return out;
  Ptr<IComponentReplacementService> replacement = ComponentReplacementService();
  // The description's cursor is left where the caller had it.
  struct TKeepCursor {
    TStaticSet* data;
    TBookmark mark = NoBuffer;
    explicit TKeepCursor(TStaticSet* d) : data(d) {
      if (data && data->Active()) mark = data->GetBookmark();
    }
    ~TKeepCursor() {
      try {
        if (data && data->Active() && mark != NoBuffer && data->BookmarkValid(mark)) data->GotoBookmark(mark);
      } catch (...) {
      }
    }
  } keep(fields->GetData());
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int type = fields->GetFieldType();
    if (type != kReferenceFieldType && type != kRefFieldType) continue;
    if (type == kRefFieldType && !Trim(fields->GetHandlerName()).empty()) continue;
    if (!Trim(fields->GetLinkedName()).empty() || !FieldGoesIntoSaveQuery(*fields)) continue;
    // "Alias:mapping" names the layer before the colon.
    std::string alias = Trim(fields->GetSubTypeName());
    if (const std::size_t colon = alias.find(':'); colon != std::string::npos) alias = Trim(alias.substr(0, colon));
    if (alias.empty()) continue;
    TReferenceFieldTarget target{fields->GetFieldName(), {alias}};
    if (replacement) {
      bool useOld = false;
      const std::string replaced = Trim(replacement->GetReplacementFor(alias, useOld));
      if (!replaced.empty() && !SameText(replaced, alias)) target.Aliases.push_back(replaced);
    }
    const std::string stored = Trim(fields->GetSubTypeStoredName());
    if (!stored.empty() && !SameText(stored, alias)) target.Aliases.push_back(stored);
    out.push_back(std::move(target));
  }
  return out;
}

void TRunCheckReferencedRecords::Perform(IParamValues* params) {
  CheckRequiredParams("TRunCheckReferencedRecords", params, {kLayerParam});
  if (Ptr<ILayer> layer = params->AsItf<ILayer>(kLayerParam)) Check(*layer);
}

void TRunCheckReferencedRecords::Check(ILayer& layer) {
  if (!SystemProperties::Get(kDisableRefIntegrityProperty).empty()) return;
  TStaticSet* data = layer.GetData();
  if (!data || !data->Active()) return;
  const auto log = data->UpdateLog();
  if (log.empty()) return;
  const std::vector<TReferenceFieldTarget> fields = ReferenceFieldTargets(layer);
  if (fields.empty()) return;
  Ptr<TLayersManager> manager = Query<TLayersManager>(layer.GetManager());
  if (!manager) manager = FindLayersManager();
  Ptr<TImplQueryManager> qm = queryManagerOfSaveChecks(&layer);
  if (!manager || !qm) return;

  // The values to prove, in the order of the log and of the fields.
  struct TValue {
    std::int64_t Id;
    const std::vector<TReferencedLayer>* Targets;
  };
  std::vector<std::vector<TReferencedLayer>> targets;
  std::vector<TSector*> sectors;
  for (const TReferenceFieldTarget& field : fields) {
    TField* f = data->FindField(field.FieldName);
    targets.push_back(f ? referencedLayers(*manager, layer, field.Aliases) : std::vector<TReferencedLayer>());
    sectors.push_back(f ? &data->Relation().SectorByName(f->FieldName()) : nullptr);
  }
  std::vector<TValue> values;
  std::map<std::string, std::set<std::int64_t>> byTable;  // upper-cased table -> identifiers
  std::map<std::string, std::string> tableNames;
  for (const auto& entry : log) {
    if (entry.Kind == ukDeleted || entry.After == NoBuffer) continue;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      TSector* sector = sectors[i];
      if (!sector || targets[i].empty() || sector->BufIsNull(entry.After)) continue;
      const Variant value = sector->GetBufVariant(entry.After);
      if (value.IsClear()) continue;
      const std::int64_t id = value.AsInt64();
      if (id == 0) continue;
      // A modified record proves only the references it changed.
      if (entry.Kind == ukModified && entry.Before != NoBuffer && !sector->BufIsNull(entry.Before) &&
          sector->GetBufVariant(entry.Before).AsInt64() == id)
        continue;
      values.push_back({id, &targets[i]});
      for (const TReferencedLayer& target : targets[i]) {
        byTable[UpperCase(target.Table)].insert(id);
        tableNames.emplace(UpperCase(target.Table), target.Table);
      }
    }
  }
  if (values.empty()) return;

  // One select per table and slice: the rows the identifiers name.
  std::map<std::string, std::map<std::int64_t, std::int64_t>> found;
  for (const auto& [key, ids] : byTable) {
    const std::string& table = tableNames[key];
    const bool layerData = IsLayerDataTable(table);
    std::map<std::int64_t, std::int64_t>& rows = found[key];
    std::vector<std::int64_t> list(ids.begin(), ids.end());
    for (std::size_t from = 0; from < list.size(); from += kReferencedRecordsSliceSize) {
      const std::size_t to = std::min(list.size(), from + static_cast<std::size_t>(kReferencedRecordsSliceSize));
      std::string marks;
      qm->ResetParams();
      for (std::size_t k = from; k < to; ++k) {
        marks += k == from ? "?" : ",?";
        qm->CheckParamData("ID" + std::to_string(k - from), TDbFieldType::Integer, 8,
                           Variant(static_cast<long long>(list[k])));
      }
      const std::string sql = kReferencedRecordsNote + SqlCommentText(layer.GetAlias()) + "*/\r\nSELECT ID" +
                              (layerData ? ", LayerRef" : "") + " FROM " + table + " WHERE ID IN (" + marks + ")";
      TIdSink sink(rows);
      qm->ProcessQuery(sql, sink);
    }
  }

  for (const TValue& value : values) {
    bool ok = false;
    for (const TReferencedLayer& target : *value.Targets) {
      const auto& rows = found[UpperCase(target.Table)];
      auto it = rows.find(value.Id);
      if (it != rows.end() && (!target.LayerData || it->second == target.LayerRef)) {
        ok = true;
        break;
      }
    }
    if (!ok)
      throw Exception(std::string(kRefIntegrityMissingRecordMessage) + value.Targets->front().Alias + "]:\r\nID = " +
                      std::to_string(value.Id));
  }
}

// ---------------------------------------------------------------- record versions

TRunCheckRVersionQuery::TRunCheckRVersionQuery(Ptr<IModifyRecordQuery> versionQuery, ILayer* layer)
    : query_(std::move(versionQuery)) {
  if (!query_) throw EIllegalArgumentException(this, "Create", "Query = nil");
  if (!layer || !layer->GetData()) throw EIllegalArgumentException(this, "Create", "Layer = nil");
  Ptr<IParamValues> data = query_->Get_ProcessorData();
  versionParam_ = data ? data->AsItf<IQueryParam>(kCheckFieldRVersion) : nullptr;
  nullCondition_ = data ? data->AsItf<IDocCondition>(kCheckNullConstraint) : nullptr;
  equalCondition_ = data ? data->AsItf<IDocCondition>(kCheckEqualConstraint) : nullptr;
  if (!versionParam_ || !nullCondition_ || !equalCondition_)
    throw EIllegalArgumentException(this, "Create", "нет данных проверки версии записи");
  description_ = layer->GetDescription();
  fixedLine_ = IsFixedLineLayer(*layer);
  dataSet_ = Ptr<TStaticSet>(layer->GetData());
  idParam_ = Make<TSectorQueryParam>(*dataSet_, "ID");
  if (description_) batch_ = TBatchCountStatement::For(queryManagerOfSaveChecks(layer), description_->GetTableName());
}

void TRunCheckRVersionQuery::DoFinalize() {
  query_ = nullptr;
  versionParam_ = idParam_ = nullptr;
  nullCondition_ = equalCondition_ = nullptr;
  description_ = nullptr;
  dataSet_ = nullptr;
  batch_ = nullptr;
  proofs_.clear();
  log_.clear();
}

bool TRunCheckRVersionQuery::proved(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  if (nextProof_ < proofs_.size() && proofs_[nextProof_].first == newData) return proofs_[nextProof_++].second;
  proofs_.clear();
  nextProof_ = 0;
  if (!batch_ || !dataSet_ || newData == NoBuffer) return false;
  // The save meets the records in the order of the log: the log read for
  // the last proof serves until a record is not found in it.
  auto find = [&](std::size_t from) {
    for (std::size_t i = from; i < log_.size(); ++i)
      if (log_[i].After == newData && (log_[i].Before == NoBuffer ? log_[i].After : log_[i].Before) == oldData)
        return i;
    return log_.size();
  };
  std::size_t at = find(logAt_);
  if (at == log_.size()) {
    log_ = dataSet_->UpdateLog();
    at = find(0);
  }
  if (at == log_.size()) return false;
  const std::vector<TRelation::TUpdateLogEntry>& log = log_;
  // The records of the slice and the versions their new data hold, each
  // as its own check asks: the row of its ID with that version, or with no
  // version when the record holds none. Per provable record its shape ("v"
  // a version, "n" none) and its values in the order of the marks.
  std::string shape;
  std::vector<Variant> values;
  for (std::size_t i = at; i < log.size() && proofs_.size() < static_cast<std::size_t>(kRVersionBatchSize); ++i) {
    if (log[i].Kind != log[at].Kind) continue;
    const TQueryRecordBuffer after = log[i].After;
    const TQueryRecordBuffer before = log[i].Before == NoBuffer ? after : log[i].Before;
    int size = 0;
    const Variant id = valueIsNull(idParam_.get(), after) ? Variant() : idParam_->GetParamValue(after, size);
    const bool noVersion = valueIsNull(versionParam_.get(), after);
    const Variant version = noVersion ? Variant() : versionParam_->GetParamValue(after, size);
    const bool provable = !id.IsClear() && (noVersion || !version.IsClear()) &&
                          !(fixedLine_ && valueIsNull(idParam_.get(), before));
    proofs_.emplace_back(after, provable);
    if (provable) {
      shape += noVersion ? 'n' : 'v';
      values.emplace_back(static_cast<long long>(id.AsInt64()));
      if (!noVersion) values.emplace_back(static_cast<long long>(version.AsInt64()));
    }
  }
  logAt_ = at + 1;
  if (!shape.empty() && batch_->BoundRows() && shape.find('n') == std::string::npos) {
    // Every record holds a version: their identifiers and versions as rows
    // joined to the table. With no identifier twice, a row meets one term
    // at most, so the join counts what the terms would.
    std::set<long long> ids;
    bool distinct = true;
    for (std::size_t k = 0; k < values.size() && distinct; k += 2) distinct = ids.insert(values[k].AsInt64()).second;
    const std::string& table = batch_->Table();
    const std::string& sql =
        distinct ? batch_->JoinedText(
                       shape, {"ID", "RVersion"}, shape.size(),
                       [&] {
                         return table + ".ID = " + BoundRowsColumn(0) + " AND " + table +
                                ".RVersion = " + BoundRowsColumn(1);
                       },
                       "")
                 : std::string();
    if (!sql.empty()) {
      if (batch_->Count(sql, values) != static_cast<std::int64_t>(shape.size()))
        for (auto& p : proofs_) p.second = false;
      return proofs_[nextProof_++].second;
    }
  }
  if (!shape.empty()) {
    // The identifier first: it tells the terms apart.
    const std::string& sql = batch_->Text(shape, [&] {
      std::vector<std::vector<std::string>> terms;
      for (char c : shape) terms.push_back({"ID = ?", c == 'n' ? "RVersion IS NULL" : "RVersion = ?"});
      return JoinBatchTerms(terms);
    });
    if (batch_->Count(sql, values) != static_cast<std::int64_t>(shape.size()))
      for (auto& p : proofs_) p.second = false;
  }
  return proofs_[nextProof_++].second;
}

void TRunCheckRVersionQuery::Perform(IParamValues* params) {
  if (!query_) return;
  Check(bufferOf(params, kQueryNewData), bufferOf(params, kQueryOldData));
  allow(params);
}

void TRunCheckRVersionQuery::Check(TQueryRecordBuffer newData, TQueryRecordBuffer oldData) {
  // A line of a fixed-line layer that is not stored yet has no row to check.
  if (fixedLine_ && valueIsNull(idParam_.get(), oldData)) return;
  if (proved(newData, oldData)) return;
  TConditionRestorer restore(query_.get());
  query_->Set_Condition(
      AppendCondition(valueIsNull(versionParam_.get(), newData) ? nullCondition_ : equalCondition_, restore.Kept()));
  query_->Set_ProcessorData(nullptr);
  if (!runCheck(query_.get(), newData, newData)) throw Exception(StaleDataMessage(layerNameOf(description_)));
}

TRunCheckRVersionQueryForCaptions::TRunCheckRVersionQueryForCaptions(Ptr<ILayerStub> stub) : stub_(std::move(stub)) {}

void TRunCheckRVersionQueryForCaptions::Perform(IParamValues* params) {
  Ptr<ILayer> current = stub_ ? stub_->GetLayer() : nullptr;
  std::set<ILayer*> seen;
  while (current && seen.insert(current.get()).second) {
    Ptr<ILayer> caption = current->GetCaption();
    if (!caption) break;
    TStaticSet* data = caption->GetData();
    if (CanCreateRVersionQuery(caption.get()) && data && data->Active()) {
      // A master written earlier in this save has its new row version in
      // the database: read it into the record before comparing.
      ReadWaitingRereadsOf(*caption);
      const TRecordBuffer record = data->ActiveBuffer();
      if (record != NoBuffer) {
        TRecordBuffer newData = record, oldData = record;
        // A pending change of the record: its new and its old values (an
        // insert has none of the latter).
        for (const auto& entry : data->UpdateLog())
          if (entry.After == record) {
            newData = entry.After;
            oldData = entry.Before;
            break;
          }
        Make<TRunCheckRVersionQuery>(GetRVersionQuery(caption.get()), caption.get())->Check(newData, oldData);
      }
    }
    current = caption;
  }
  allow(params);
}

TRunCheckRVersionMultipleQuery::TRunCheckRVersionMultipleQuery(ITableRecordUpdateQuery* guardedQuery, ILayer* layer,
                                                               const std::string& ids, const std::string& versions) {
  if (!guardedQuery) throw EIllegalArgumentException(this, "Create", "Query = nil");
  if (!layer) throw EIllegalArgumentException(this, "Create", "Layer = nil");
  auto count = Make<TModifyRecordQuery>(guardedQuery->Get_TableName());
  count->Set_AskCanProcess(true);
  count->Set_Note(kRVersionMultipleNote + layer->GetAlias());
  count->Set_Processor(Make<TCountRecordsQueryProcessor>(queryManagerOfSaveChecks(layer)));
  countQuery_ = count;
  stub_ = layer->GetLayerStub();
  if (CommaTextToStrings(ids).size() != CommaTextToStrings(versions).size())
    throw Exception(kRVersionCountMismatchMessage);
  // Identifiers and versions are integers, bound as such.
  ids_ = ParseIntegerList(ids);
  versions_ = ParseIntegerList(versions);
  countQuery_->Set_RowsExpected(static_cast<int>(ids_.size()));
}

void TRunCheckRVersionMultipleQuery::DoFinalize() {
  countQuery_ = nullptr;
  stub_ = nullptr;
}

void TRunCheckRVersionMultipleQuery::Perform(IParamValues* params) {
  if (!countQuery_) return;
  const TQueryRecordBuffer data = bufferOf(params, kQueryNewData);
  const std::vector<Ptr<IDocCondition>> batches = RVersionBatchConditions(ids_, versions_, kRVersionBatchSize);
  std::size_t position = 0;
  for (const Ptr<IDocCondition>& batch : batches) {
    const std::size_t size = std::min<std::size_t>(kRVersionBatchSize, ids_.size() - position);
    position += size;
    countQuery_->Set_Condition(batch);
    countQuery_->Set_RowsExpected(static_cast<int>(size));
    countQuery_->Set_ProcessorData(nullptr);
    if (!runCheck(countQuery_.get(), data, data)) {
      Ptr<ILayer> layer = stub_ ? stub_->GetLayer() : nullptr;
      throw Exception(StaleDataMessage(layerNameOf(layer.get())));
    }
  }
  countQuery_->Set_Condition(nullptr);
  allow(params);
}

// ---------------------------------------------------------------- the guarded write

bool IsConcurrentUpdateError(const std::string& message) {
  const std::string text = FoldCase(message);
  for (const char* what : {"update conflicts with concurrent update", "lock conflict", "deadlock"})
    if (text.find(what) != std::string::npos) return true;
  return false;
}

TRVersionGuardedProcessor::TRVersionGuardedProcessor(Ptr<IUpdateQueryProcessor> inner, std::string layerName)
    : inner_(std::move(inner)), layerName_(std::move(layerName)) {
  if (!inner_) throw EIllegalArgumentException(this, "Create", "Processor = nil");
}

void TRVersionGuardedProcessor::SetUnguardedWhen(std::function<bool(TQueryRecordBuffer, TQueryRecordBuffer)> test) {
  unguarded_ = std::move(test);
}

bool TRVersionGuardedProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData,
                                             TQueryRecordBuffer oldData) {
  if (!inner_) throw EIllegalArgumentException(this, "ProcessQuery", "Processor = nil");
  if (unguarded_ && unguarded_(newData, oldData)) return inner_->ProcessQuery(query, newData, oldData);
  bool written = false;
  try {
    written = inner_->ProcessQuery(query, newData, oldData);
  } catch (const EDatabaseError& e) {
    if (IsConcurrentUpdateError(e.what())) throw Exception(StaleDataMessage(layerName_));
    throw;
  }
  if (!written) throw Exception(StaleDataMessage(layerName_));
  return true;
}

// ---------------------------------------------------------------- attaching

namespace {

// As MakeWriteConditionalOnVersion, with the version of the new data.
void makeWriteConditional(IUpdateQuery* query, TStaticSet& data) {
  Ptr<IDocCondition> version = CreateRVersionWriteCondition(data, false);
  if (auto modify = Query<IModifyRecordQuery>(query))
    modify->Set_Condition(AppendCondition(modify->Get_Condition(), version));
  else if (auto del = Query<IDeleteRecordQuery>(query))
    del->Set_Condition(AppendCondition(del->Get_Condition(), version));
  else
    throw EIllegalArgumentException("", "AttachRVersionCheck", "Query not support IModifyRecordQuery or IDeleteRecordQuery");
  if (query->Get_RowsExpected() == -1) query->Set_RowsExpected(1);
  if (query->Get_UpdateFailAction() == ufaIgnore) query->Set_UpdateFailAction(ufaFail);
  query->Set_ProcessorData(nullptr);
}

}  // namespace

Ptr<TRunCheckNaturalKeyQuery> AttachNaturalKeyCheck(IUpdateQuery* query, ILayer* layer,
                                                    const std::vector<std::string>& keyFields, bool excludeOwnRecord) {
  if (!query || !layer || keyFields.empty()) return nullptr;
  auto check = Make<TRunCheckNaturalKeyQuery>(GetUniqueNaturalKeyQuery(layer, keyFields, excludeOwnRecord),
                                              Ptr<TStaticSet>(layer->GetData()), layer->GetDescription());
  query->ConnectController(kCanProcessQueryEvent, check);
  query->Set_AskCanProcess(true);
  return check;
}

std::vector<Ptr<TRunCheckConstraintQuery>> AttachConstraintChecks(IUpdateQuery* query, ILayer* layer, bool deleteMode,
                                                                  bool layerDataLinks, int aggregationFilter) {
  std::vector<Ptr<TRunCheckConstraintQuery>> checks;
  if (!query || !layer || !SystemProperties::Get(kDisableRefIntegrityProperty).empty()) return checks;
  // The referring layers' own conditions are made by the checks when a
  // record needs them: most saves change no referenced field.
  Ptr<IList> queries = GetConstraintCheckQueries(layer, deleteMode ? kConstraintModeDelete : kConstraintModeModify,
                                                 layerDataLinks, aggregationFilter, true);
  const int count = queries ? queries->Count() : 0;
  if (deleteMode)
    query->Set_AskCanProcess(count > 0);
  else if (count > 0)
    query->Set_AskCanProcess(true);
  Variant options;
  int flags = 0;
  if (auto variables = Query<ILayerVariables>(layer)) {
    if (variables->CheckVariable(kCascadeOptionsObjVar)) options = variables->Get_VariableValue(kCascadeOptionsObjVar);
    if (variables->CheckVariable(kCascadeOptionsFlagsVar))
      flags = variables->Get_VariableValue(kCascadeOptionsFlagsVar).AsInt();
  }
  for (int i = 0; i < count; ++i) {
    auto check =
        Make<TRunCheckConstraintQuery>(queries->Get(i).AsItf<IModifyRecordQuery>(), layer, options, flags, deleteMode);
    query->ConnectController(kCanProcessQueryEvent, check);
    if (check->IsCascadeFlagOn()) query->ConnectController(kAfterProcessQueryEvent, check);
    checks.push_back(check);
  }
  return checks;
}

Ptr<TRunCheckReferencedRecords> AttachReferencedRecordsCheck(ILayer* layer) {
  if (!layer || ReferenceFieldTargets(*layer).empty()) return nullptr;
  auto check = Make<TRunCheckReferencedRecords>();
  layer->ConnectController(kBeforeCloseTransactionEvent, check);
  return check;
}

Ptr<TRunCheckRVersionQuery> AttachRVersionCheck(IUpdateQuery* query, ILayer* layer) {
  if (!query || !layer || !CanCreateRVersionQuery(layer)) return nullptr;
  auto check = Make<TRunCheckRVersionQuery>(GetRVersionQuery(layer), layer);
  query->ConnectController(kCanProcessQueryEvent, check);
  query->Set_AskCanProcess(true);

  // The write itself holds only while the row keeps the version the check
  // proved: the record's version in its new data, which only the re-read of
  // the previous save of the record changes.
  TStaticSet& data = *layer->GetData();
  makeWriteConditional(query, data);
  Ptr<IUpdateQueryProcessor> processor = query->Get_Processor();
  if (processor && !Query<TRVersionGuardedProcessor>(processor)) {
    auto guarded = Make<TRVersionGuardedProcessor>(processor, layerNameOf(layer));
    if (check->FixedLine()) {
      // A line of a fixed-line layer not stored yet finds no row; its
      // failure action (the spare insert) deals with it.
      Ptr<IQueryParam> id = Make<TSectorQueryParam>(data, "ID");
      Ptr<TStaticSet> keep(&data);
      guarded->SetUnguardedWhen([id, keep](TQueryRecordBuffer, TQueryRecordBuffer oldData) {
        return valueIsNull(id.get(), oldData);
      });
    }
    query->Set_Processor(guarded);
  }
  return check;
}

Ptr<TRunCheckRVersionQueryForCaptions> AttachCaptionRVersionCheck(IUpdateQuery* query, ILayer* layer) {
  if (!query || !layer || !CanCreateRVersionQuery(layer)) return nullptr;
  auto check = Make<TRunCheckRVersionQueryForCaptions>(layer->GetLayerStub());
  query->ConnectController(kCanProcessQueryEvent, check);
  return check;
}

Ptr<TRunCheckRVersionMultipleQuery> AttachRVersionMultipleCheck(IUpdateQuery* query, ILayer* layer,
                                                                const std::string& ids, const std::string& versions) {
  auto table = Query<ITableRecordUpdateQuery>(query);
  if (!table || !layer || versions.empty() || !CanCreateRVersionQuery(layer)) return nullptr;
  auto check = Make<TRunCheckRVersionMultipleQuery>(table.get(), layer, ids, versions);
  query->ConnectController(kCanProcessQueryEvent, check);
  query->Set_AskCanProcess(true);
  return check;
}

}  // namespace vt
