#include "lib/dataaccess/LayerDataAccess.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayerRowsTally.h"
#include "lib/layer/MetadataCache.h"
#include "lib/layer/SystemFields.h"
#include "platform/db/SqlDialect.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/text/SqlScan.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

const char* const kSender = "TLayerDataAccess";

// Rows of a layer's select pass through the temporary set a slice at a
// time: each full slice is handed on (into the layer's dataset) and the set
// emptied, so it never holds more than one slice. Whether slices are
// handed on is decided when the columns are known (decide); otherwise the
// set takes every row.
class TLayerRowsSink : public TImplQueryManager::TRowSink {
 public:
  static constexpr int kSliceRows = 1024;

  TLayerRowsSink(TStaticSet& slice, std::function<bool()> decide, std::function<void()> handOn)
      : slice_(slice), loader_(slice), decide_(std::move(decide)), handOn_(std::move(handOn)) {}

  void Columns(const std::vector<TDbColumn>& columns) override {
    loader_.Columns(columns);
    sliced_ = decide_();
  }

  void Row(const std::vector<Variant>& row) override {
    loader_.Row(row);
    rowAdded();
  }

  void FetchedRow(const TImplQueryManager::TFetchedRow& row) override {
    loader_.FetchedRow(row);
    rowAdded();
  }

  // Ends the last slice (the caller hands it on).
  void Finish() { loader_.Finish(); }

 private:
  void rowAdded() {
    if (sliced_ && ++pending_ >= kSliceRows) {
      loader_.Finish();
      handOn_();
      slice_.EmptyDataSet();
      // Emptying gives the store's slots back: the next slice gets its
      // room at once rather than growing to it row by row again.
      slice_.Relation().Reserve(kSliceRows);
      pending_ = 0;
      loader_.Resume();
    }
  }

  TStaticSet& slice_;
  TDataSetLoader loader_;
  std::function<bool()> decide_;
  std::function<void()> handOn_;
  bool sliced_ = false;
  int pending_ = 0;
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsIdentChar(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'; }

bool IsPlainIdent(std::string_view s) {
  if (s.empty() || s.size() > 63 || !IsAsciiLetter(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// A column or table name as it may stand in SQL: plain names as written,
// anything else as a quoted identifier.
std::string Ident(const std::string& name) { return SqlTableName(Trim(name)); }

// The columns of a database name (a long string field has several).
std::vector<std::string> Columns(const std::string& dbName) { return Split(dbName, ',', true, true); }

bool IsTakingPart(int role, bool aggregate) {
  return aggregate ? (role == 1 || role == 2) : (role >= 0 && role <= 2);
}

// Number of the blob value of a database name "BLOB<digits>", -1 for any
// other name. The whole run of digits counts ("BLOB12" is 12).
int BlobIndexOf(const std::string& dbName) {
  if (dbName.size() < 5 || !StartsWithText(dbName, "BLOB") || !std::isdigit(static_cast<unsigned char>(dbName[4])))
    return -1;
  long long n = 0;
  for (std::size_t i = 4; i < dbName.size() && std::isdigit(static_cast<unsigned char>(dbName[i])); ++i) {
    n = n * 10 + (dbName[i] - '0');
    if (n > 1000000000) return -1;
  }
  return static_cast<int>(n);
}

// ---- explicit select lists --------------------------------------------------

// Checks one item of an explicit select list: a column ([qualifier.]name
// or [qualifier.]*), or one function over a column or "*", each with an
// optional alias ([AS] name). Names are plain or quoted identifiers.
class TSelectItemChecker {
 public:
  explicit TSelectItemChecker(std::string_view s) : s_(s) {}

  bool Check() {
    skip();
    if (peek('*')) {
      ++i_;
    } else {
      if (!ident()) return false;
      skip();
      if (peek('(')) {
        ++i_;
        skip();
        if (peek('*')) {
          ++i_;
        } else {
          std::size_t save = i_;
          if (word("DISTINCT") && std::isspace(static_cast<unsigned char>(at(i_)))) skip();
          else i_ = save;
          if (!qualified()) return false;
        }
        skip();
        if (!peek(')')) return false;
        ++i_;
      } else if (peek('.')) {
        ++i_;
        if (peek('*')) ++i_;
        else if (!ident()) return false;
      }
    }
    skip();
    if (i_ == s_.size()) return true;
    std::size_t save = i_;
    if (word("AS") && std::isspace(static_cast<unsigned char>(at(i_)))) skip();
    else i_ = save;
    if (!ident()) return false;
    skip();
    return i_ == s_.size();
  }

 private:
  char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }
  bool peek(char c) const { return at(i_) == c; }
  void skip() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool word(const char* w) {
    std::size_t k = 0;
    for (; w[k]; ++k)
      if (std::toupper(static_cast<unsigned char>(at(i_ + k))) != w[k]) return false;
    if (IsIdentChar(at(i_ + k))) return false;
    i_ += k;
    return true;
  }
  bool ident() {
    if (peek('"')) {
      std::size_t k = i_ + 1;
      for (;;) {
        if (k >= s_.size()) return false;
        if (s_[k] == '"') {
          if (at(k + 1) == '"') {
            k += 2;
            continue;
          }
          break;
        }
        ++k;
      }
      if (k == i_ + 1) return false;
      i_ = k + 1;
      return true;
    }
    std::size_t k = i_;
    while (k < s_.size() && IsIdentChar(s_[k])) ++k;
    if (!IsPlainIdent(s_.substr(i_, k - i_))) return false;
    i_ = k;
    return true;
  }
  bool qualified() {
    if (!ident()) return false;
    if (peek('.')) {
      ++i_;
      return ident();
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

void CheckSelectList(const std::string& fieldList) {
  for (const auto& item : Split(fieldList, ',')) {
    if (!TSelectItemChecker(item).Check())
      throw EIllegalArgumentException(kSender, "OpenData", "недопустимый элемент списка полей: \"" + Trim(item) + "\"");
  }
}

// ---- bound parameters of conditions -----------------------------------------

// A condition rendered for the query manager ("~name" placeholders) goes
// into the statement as it is; its values go into the dataset's store.
// Every "~name" in its code needs a value of the condition, and no other
// kind of placeholder (":name", "?") may stand in it: those the manager
// would not bind by name. Quoted texts and comments are not looked into.
const std::string& StoreConditionValues(const TSqlCondition& c, IParamValues& params) {
  ScanSqlText(c.text, [&](const TSqlPiece& piece) {
    if (piece.kind != TSqlPiece::Code) return;
    const std::string_view code = piece.text;
    for (std::size_t i = 0; i < code.size(); ++i) {
      const char ch = code[i];
      if (ch == '?' || (ch == ':' && i + 1 < code.size() && IsSqlNameChar(static_cast<unsigned char>(code[i + 1]))))
        throw EIllegalArgumentException(kSender, "OpenData",
                                        "условие задаёт параметр не по имени хранилища запроса: " +
                                            std::string(code.substr(i, std::min<std::size_t>(16, code.size() - i))));
      if (ch != '~') continue;
      std::size_t k = i + 1;
      while (k < code.size() && IsSqlNameChar(static_cast<unsigned char>(code[k]))) ++k;
      const std::string name(code.substr(i + 1, k - i - 1));
      const bool known = std::any_of(c.params.begin(), c.params.end(),
                                     [&](const auto& p) { return SameText(p.first, name); });
      if (!known) throw EIllegalArgumentException(kSender, "OpenData", "условие не задаёт значение параметра " + name);
      i = k - 1;
    }
  });
  for (const auto& [name, value] : c.params) params.Set_Value(name, value);
  return c.text;
}

Ptr<ILayerFieldsDescription> FieldsOf(ILayerDescription* description) {
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();
  if (!fields) throw EIllegalArgumentException(kSender, "OpenData", "у описания слоя нет описания полей");
  return fields;
}

}  // namespace

void ShowWarning(const std::string& text) {
  Ptr<IController> controller;
  try {
    controller = CreateController(kShowWarningController);
  } catch (const EControllerNotRegistered&) {
    LogEvent(text, llWarning);
    return;
  }
  Ptr<IParamValues> bag = NewParams();
  bag->SetAsString("Текст", text);
  controller->Perform(bag.get());
}

// ---------------------------------------------------------------------------

std::string TypeName(int fieldType) {
  switch (fieldType) {
    case 1:
    case 6:
    case 7:
    case 8: return "integer";
    case 2:
    case 4:
    case 5:
    case 11: return "float";
    default: return "varchar(2048)";
  }
}

void CheckFieldsInTable(ILayerDescription* description, Ptr<IInterface> queryManager, bool quiet) {
  if (!description) throw EIllegalArgumentException(kSender, "CheckFieldsInTable", "Description = nil");
  Ptr<ILayersMetadataCache> cache = GetMetadataCache();
  if (!cache) return;
  const std::string table = description->GetTableName();
  if (IsCalcDataTable(table)) return;
  cache->LoadTable(table, queryManager);
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description);
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    if (!fields->GetSaveIntoDB() || role == -1 || (role >= 3 && role <= 5)) continue;
    const std::string dbName = fields->GetDbName();
    if (BlobIndexOf(dbName) >= 0) continue;
    bool missing = false;
    if (fields->IsLongField()) {
      for (const auto& column : Columns(dbName))
        if (!cache->FieldExists(column, table)) {
          missing = true;
          break;
        }
    } else {
      missing = !cache->FieldExists(Trim(dbName), table);
    }
    if (missing) {
      fields->SetFieldFlags(fields->GetFieldFlags() | kFieldMissingInTable);
      fields->Post();
    }
  }
  if (quiet) return;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldFlags() & kFieldMissingInTable)
      ShowWarning("Поле " + fields->GetDbName() + " не найдено в таблице " + table);
}

// ---------------------------------------------------------------------------

TLayerDataAccess::TLayerDataAccess() = default;
TLayerDataAccess::~TLayerDataAccess() = default;

std::string TLayerDataAccess::BuildSelectScript(ILayerDescription* description, IVariables* aggregates,
                                                const std::string& fieldList, const std::string& groupFields,
                                                bool aggregate, const TSelectNarrowing* narrowing) {
  if (!description) throw EIllegalArgumentException(kSender, "BuildSelectScript", "Description = nil");
  std::string script = "/*" + SqlCommentText(description->GetAlias()) + "*/" + "\r\n" + "select" + "@pDistinct" + "\r\n";
  std::string grouping;
  std::string joins;
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description);

  auto addField = [&](const std::string& fieldName, const std::string& column) {
    const std::string col = Ident(column);
    if (aggregates && aggregates->Has(fieldName)) {
      const std::string function = Trim(aggregates->Value(fieldName).AsString());
      if (!function.empty()) {
        if (!IsPlainIdent(function))
          throw EIllegalArgumentException(kSender, "BuildSelectScript",
                                          "недопустимая агрегатная функция поля " + fieldName + ": \"" + function + "\"");
        return function + "(ld." + col + ") as " + col;
      }
    }
    if (!Trim(groupFields).empty()) return "MAX(ld." + col + ") as " + col;
    return "ld." + col;
  };

  if (!Trim(fieldList).empty()) {
    CheckSelectList(fieldList);
    script += "    " + fieldList + " \r\n";
    // The list is grouped as a whole.
    grouping = fieldList + ",\r\n";
  } else {
    std::set<int> aliases;  // blob join numbers in use
    int n = 0;
    auto narrowedOut = [&](const std::string& name) {
      if (!narrowing || SameText(name, "ID")) return false;
      return std::none_of(narrowing->Fields.begin(), narrowing->Fields.end(),
                          [&](const std::string& f) { return SameText(f, name); });
    };
    for (fields->First(); !fields->GetEOF(); fields->Next()) {
      const int role = fields->GetFieldRole();
      const std::string dbName = fields->GetDbName();
      if (narrowedOut(fields->GetFieldName())) continue;
      if (IsTakingPart(role, aggregate)) {
        if (Trim(dbName).empty())
          throw EIllegalArgumentException(kSender, "BuildSelectScript",
                                          "поле " + fields->GetFieldName() + " слоя " + description->GetAlias() +
                                              " не имеет столбца в таблице (DBName пусто)");
        const int flags = fields->GetFieldFlags();
        const std::string fieldName = fields->GetFieldName();
        if (fields->IsLongField()) {
          for (const auto& column : Columns(dbName)) {
            if (flags & kFieldMissingInTable)
              script += " cast(null as varchar(" + std::to_string(fields->GetFieldSize() + 2) + ")) " + Ident(column) +
                        ",\r\n";
            else
              script += "    " + addField(fieldName, column) + ",\r\n";
            grouping += "    ld." + Ident(column) + ",\r\n";
          }
        } else if (fields->IsBlobField()) {
          const int index = BlobIndexOf(Trim(dbName));
          if (index >= 0) n = index;
          // Two blob fields never share a join alias.
          int alias = n;
          while (aliases.count(alias)) ++alias;
          aliases.insert(alias);
          const std::string lb = "lb" + std::to_string(alias);
          script += "    " + lb + ".ValueData " + Ident(dbName) + ",\r\n";
          joins += "    left join LayerBlobs " + lb + " on ((" + lb + ".RecordID = ld.ID) and (" + lb + ".ValueIndex = " +
                   (index >= 0 ? std::to_string(index) : "ld." + Ident(dbName)) + "))\r\n";
          grouping += "    " + lb + ".ValueData,\r\n";
          ++n;
        } else if (flags & kFieldMissingInTable) {
          script += " cast(null as " + TypeName(fields->GetFieldType()) + ") " + Ident(dbName) + ",\r\n";
          grouping += "    ld." + Ident(dbName) + ",\r\n";
        } else {
          script += " " + addField(fieldName, dbName) + ",\r\n";
          grouping += "    ld." + Ident(dbName) + ",\r\n";
        }
      }
      if (aggregate && Trim(groupFields).empty() && role == 0)
        script += "    max(ld." + Ident(dbName) + ") as " + Ident(dbName) + ",\r\n";
    }
  }
  if (script.size() >= 3) script.resize(script.size() - 3);
  script += "\r\nfrom\r\n    " + Ident(description->GetTableName()) + " ld\r\n";
  script += joins;
  script += "@pJoins @pFilter";

  bool grouped = aggregate;
  if (!Trim(groupFields).empty()) {
    std::vector<std::string> items;
    for (const auto& name : CommaTextToStrings(groupFields)) {
      if (Trim(name).empty()) continue;
      Ptr<ILayerFieldsDescription> found = fields->FindByName(name);
      const bool exact = narrowing && std::any_of(narrowing->TextKeys.begin(), narrowing->TextKeys.end(),
                                                  [&](const std::string& f) { return SameText(f, name); });
      for (const auto& column : Columns(found->GetDbName())) {
        items.push_back("ld." + Ident(column));
        if (exact) items.push_back("octet_length(ld." + Ident(column) + ")");
      }
    }
    grouping = Join(items, ",") + ",\r\n";
    grouped = !items.empty();
  }
  if (grouped && grouping.size() >= 3) script += "\r\n GROUP BY " + grouping.substr(0, grouping.size() - 3);
  return script;
}

std::string TLayerDataAccess::BuildMapping(ILayerDescription* description, bool maxAggregation, TStaticSet* result) {
  if (!description) throw EIllegalArgumentException(kSender, "BuildMapping", "Description = nil");
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description);
  const std::string layerId = std::to_string(description->GetId());
  std::string mapping;
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    const std::string name = fields->GetFieldName();
    if (role >= 0 && role <= 2) {
      const std::string dbName = fields->GetDbName();
      if (!result || result->FindField(dbName)) {
        std::string expr = dbName;
        if (maxAggregation && role == 0) expr = "max(" + expr + ")";
        if (fields->IsLongField()) mapping += name + "=" + ReplaceAll(expr, ",", "+") + ";";
        else mapping += name + "=" + expr + ";";
      }
    } else if (role == -1 && SameText(name, "LayerRef")) {
      mapping += name + "=" + layerId + ";";
    }
    if (fields->GetFieldType() == 13 && fields->GetValidateValues()) mapping += name + "$State=3;";
  }
  if (!mapping.empty()) mapping.pop_back();
  return mapping;
}

void TLayerDataAccess::SetSelectParams(TStaticSet& ds, const TSqlCondition& filter, const TSqlCondition& joins) {
  Ptr<IParamValues> params = ds.GetSQLParams();
  if (!Trim(joins.text).empty()) {
    ds.SetParam("pJoins", StoreConditionValues(joins, *params));
    ds.SetParam("pDistinct", " distinct");
  } else {
    ds.SetParam("pJoins", "");
    ds.SetParam("pDistinct", "");
  }
  if (!Trim(filter.text).empty()) ds.SetParam("pFilter", "where " + StoreConditionValues(filter, *params));
  else ds.SetParam("pFilter", "");
}

void TLayerDataAccess::OpenData(ILayerDescription* description, TStaticSet* data, const TSqlCondition& filter,
                                Ptr<IVariables> aggregates, const TSqlCondition& joins, const std::string& fieldList,
                                const std::string& groupFields, bool aggregate, Ptr<IVariables> context) {
  if (!description) throw EIllegalArgumentException(kSender, "OpenData", "Description = nil");
  if (!data) throw EIllegalArgumentException(kSender, "OpenData", "Data = nil");
  // A calculation's narrowed read: the fields it uses; its sums grouped by
  // the database unless joins make the rows distinct first.
  std::optional<TSelectNarrowing> narrowing;
  std::string groupBy = groupFields;
  if (context && context->Has(kSolverUsedFieldsOnlyParam) && context->Has(kSolverNeededFieldsParam) &&
      Trim(fieldList).empty() && !aggregate) {
    narrowing.emplace();
    for (const auto& name : Split(context->Value(kSolverNeededFieldsParam).AsString(), ',', true, true))
      if (!Trim(name).empty()) narrowing->Fields.push_back(Trim(name));
    if (!Trim(joins.text).empty()) {
      groupBy.clear();
      aggregates = nullptr;
    }
    for (const auto& name : CommaTextToStrings(groupBy)) {
      TField* f = data->FindField(Trim(name));
      if (f && (f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftMemo))
        narrowing->TextKeys.push_back(Trim(name));
    }
  }
  data->Close();
  data->ClearParams();
  data->GetSQLParams()->Clear();
  if (!queryManager_) throw Exception("TLayerDataAccess.OpenData: объект не соединён с базой данных");
  if (GetMetadataCache()) CheckFieldsInTable(description, queryManager_, false);

  const std::string script = BuildSelectScript(description, aggregates.get(), fieldList, groupBy, aggregate,
                                               narrowing ? &*narrowing : nullptr);
  data->SetSQL(script, 0, 0);

  Ptr<TStaticSet> result = Make<TStaticSet>();
  try {
    result->SetOptions(result->Options() | (1u << 21));
    result->SetCachedUpdates(true);
    result->SetQueryManager(queryManager_);
    result->SetSQL(script, 0, 0);
    SetSelectParams(*result, filter, joins);

    // A plain select of a database manager is read in slices straight on
    // into the layer's dataset; anything else is read whole first.
    Ptr<TImplQueryManager> streaming = Query<TImplQueryManager>(queryManager_);
    const std::string select = streaming ? result->ExpandSQL() : std::string();
    if (Trim(select).empty() || PosText("[PumpData]", select) != std::string::npos ||
        !result->PumpDataSelects().empty())
      streaming = nullptr;

    // Rows read from the database are unchanged rows of the layer (its
    // dataset keeps cached updates: they must not count as pending inserts).
    bool hasId = false;
    std::string mapping;
    auto decide = [&] {
      hasId = result->FindField("ID") != nullptr;
      mapping = BuildMapping(description, aggregate,
                             (!Trim(fieldList).empty() || !hasId || narrowing) ? result.get() : nullptr);
      return hasId;
    };
    // The layer's dataset is opened (empty) once the select gives rows or
    // ends: a statement that fails leaves it closed with the new select.
    auto openData = [&] {
      if (data->Active()) return;
      data->SetSQL("", 0, 0);
      data->Open();
    };
    // The slices go into the layer's dataset inside one update of it: each
    // slice's own update appends its rows to the view as they come, and the
    // view is put in order once, when the last slice is in (ending every
    // slice's update rebuilt the view of all the rows read so far, which
    // grew with the square of the rows).
    struct TSlicesUpdate {
      TStaticSet* data = nullptr;
      void Begin(TStaticSet* d) {
        if (data) return;
        data = d;
        data->BeginUpdate();
      }
      void End() {
        if (TStaticSet* d = std::exchange(data, nullptr)) d->EndUpdate();
      }
      ~TSlicesUpdate() {
        try {
          End();
        } catch (...) {
        }
      }
    } slicesUpdate;
    if (streaming) {
      result->SetQueryManager(nullptr);
      result->Open();
      result->SetQueryManager(queryManager_);
      try {
        TLayerRowsSink sink(*result, decide, [&] {
          openData();
          slicesUpdate.Begin(data);
          data->GroupData(result.get(), "keys=*;$UpdateStatus=0;" + mapping);
        });
        streaming->StreamRows(select, result->GetSQLParams().get(), sink);
        sink.Finish();
      } catch (...) {
        slicesUpdate.End();
        if (data->Active()) {
          data->Close();
          data->SetSQL(script, 0, 0);
        }
        throw;
      }
      openData();
      if (result->FieldCount() == 0) decide();
    } else {
      result->Open();
      openData();
      decide();
    }
    if (hasId) data->GroupData(result.get(), "keys=*;$UpdateStatus=0;" + mapping);
    slicesUpdate.End();
    if (!hasId) {
      Ptr<TPumpWithFillID> pump = Make<TPumpWithFillID>();
      Ptr<IParamValues> bag = NewParams();
      bag->SetAsObject("Источник", result.get());
      bag->SetAsObject("Приемник", data);
      bag->SetAsString("Маппинг", "keys=*;$UpdateStatus=0;" + mapping);
      pump->Perform(bag.get());
    }
    data->SetSQL(result->GetSQL(0, 0), 0, 0);
  } catch (...) {
    result->Finalize();
    throw;
  }
  result->Finalize();
}

// ---------------------------------------------------------------------------

void TPumpWithFillID::Perform(IParamValues* params) {
  CheckRequiredParams("TPumpWithFillID.Perform", params, {"Источник", "Приемник", "Маппинг"});
  Ptr<TStaticSet> source = Query<TStaticSet>(params->AsInterface("Источник"));
  Ptr<TStaticSet> target = Query<TStaticSet>(params->AsInterface("Приемник"));
  if (!source || !target)
    throw EIllegalArgumentException("TPumpWithFillID", "Perform", "Источник и Приемник должны быть наборами данных");
  const std::string mapping = params->AsString("Маппинг");
  TField* idField = target->FieldByName("ID");
  TSector* idSector = idField->Sector();
  int counter = 0;
  TCreateRecordHandler saved = target->OnCreateRecord();
  target->SetOnCreateRecord([&counter, idField, idSector, saved](TStaticSet& ds, TStaticSet* src, TRecordBuffer buf) {
    ++counter;
    if (idSector) idSector->SetBufInteger(buf, counter);
    else idField->SetAsInteger(counter);
    if (saved) saved(ds, src, buf);
  });
  try {
    target->GroupData(source.get(), mapping);
  } catch (...) {
    target->SetOnCreateRecord(saved);
    throw;
  }
  target->SetOnCreateRecord(saved);
}

// ---------------------------------------------------------------------------

namespace {
TSystemLayerDataAccess::TExtensionsHook& ExtensionsHook() {
  static TSystemLayerDataAccess::TExtensionsHook hook;
  static bool registered = [] {
    RegisterGlobalReset([] { ExtensionsHook() = nullptr; });
    return true;
  }();
  (void)registered;
  return hook;
}
}  // namespace

void TSystemLayerDataAccess::SetExtensionsHook(TExtensionsHook hook) { ExtensionsHook() = std::move(hook); }

TSystemLayerDataAccess::TSystemLayerDataAccess() = default;

TSystemLayerDataAccess::~TSystemLayerDataAccess() {
  try {
    Refresh();
  } catch (...) {
  }
}

void TSystemLayerDataAccess::Refresh() {
  for (auto& [layer, entry] : layers_)
    if (entry.Rows) entry.Rows->Finalize();
  layers_.clear();
  last_ = nullptr;
  columnSets_.clear();
  tableColumns_.clear();
}

std::vector<std::string> TSystemLayerDataAccess::ownColumns(ILayerDescription* description) const {
  // The columns the layer's mapping reads (BuildMapping: the fields of roles
  // 0 to 2), with the row's identifier, the layer reference the rows are
  // indexed by and the update date the statistics take, as far as the
  // table's list has them: a column outside it was not read before either.
  std::set<std::string> wanted{"ID", "LAYERREF", kLayerRowsTallyColumn};
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description);
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const int role = fields->GetFieldRole();
    if (role < 0 || role > 2) continue;
    for (const auto& column : Columns(fields->GetDbName()))
      if (!Trim(column).empty()) wanted.insert(UpperCase(Trim(column)));
  }
  std::vector<std::string> own;
  for (const auto& column : CommaTextToStrings(tableColumns_))
    if (wanted.count(column)) own.push_back(column);
  return own;
}

TSystemLayerDataAccess::TColumnSet* TSystemLayerDataAccess::columnSetFor(ILayerDescription* description) {
  const std::vector<std::string> own = ownColumns(description);
  // A set already prepared that holds the layer's columns and a few more
  // reads its rows for less than a statement of its own costs to prepare.
  TColumnSet* best = nullptr;
  for (auto& set : columnSets_) {
    if (set->Columns == own) return set.get();
    if (set->Columns.size() <= own.size() + kSpareColumns &&
        std::includes(set->Columns.begin(), set->Columns.end(), own.begin(), own.end()) &&
        (!best || set->Columns.size() < best->Columns.size()))
      best = set.get();
  }
  if (best) return best;
  auto made = std::make_unique<TColumnSet>();
  made->Columns = own;
  made->FieldList = StringsToCommaText(own);
  if (Ptr<ILayersMetadataCache> metadata = GetMetadataCache()) {
    std::string checked;
    metadata->CheckFieldListInTable(description->GetTableName(), made->FieldList, queryManager_, checked);
    made->FieldList = checked;
  }
  columnSets_.push_back(std::move(made));
  return columnSets_.back().get();
}

std::string TSystemLayerDataAccess::buildFieldList(ILayerDescription* description) {
  // The columns of the layer's own value fields and of every field of the
  // system layers of the table, upper-cased, sorted, without duplicates (a
  // column selected twice would give the cache two fields of one name).
  std::set<std::string> columns;
  Ptr<ILayerFieldsDescription> fields = FieldsOf(description);
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->GetFieldRole() == 0 && BlobIndexOf(Trim(fields->GetDbName())) < 0)
      for (const auto& column : Columns(fields->GetDbName())) columns.insert(UpperCase(column));

  // From the layers to their fields (the outer join keeps that order, so
  // that only the fields of the system layers are read through the index);
  // the condition on the field's role drops the rows it adds.
  Ptr<TStaticSet> names = Make<TStaticSet>();
  try {
    names->SetQueryManager(queryManager_);
    names->GetSQLParams()->SetAsString("pSysTableName", description->GetTableName());
    names->SetSQL(
        "[PumpData] {select distinct f.dbname from Vozadi v left join LayerFields f on f.recordindex = v.ID where "
        "v.layertype between 99000000 and 99999999 and v.TableName = ~pSysTableName and f.fieldrole in (0,1,2)}");
    names->Open();
    TField* dbname = names->FindField("dbname");
    for (names->First(); dbname && !names->Eof(); names->Next()) {
      const std::string value = dbname->AsString();
      if (value.find(',') == std::string::npos) {
        if (!Trim(value).empty()) columns.insert(UpperCase(value));
      } else {
        for (const auto& part : CommaTextToStrings(value))
          if (!Trim(part).empty()) columns.insert(UpperCase(part));
      }
    }
  } catch (...) {
    names->Finalize();
    throw;
  }
  names->Finalize();
  std::vector<std::string> sorted(columns.begin(), columns.end());
  return StringsToCommaText(sorted);
}

namespace {
// Keeps on the connection how many rows a system layer's read found and
// their largest update date (LayerRowsTally.h), for the cache's statistics.
void noteRowsTally(TDatabase& db, std::uint64_t epoch, TStaticSet& rows, const std::string& fieldList,
                   const std::string& table, long long layerRef) {
  // The largest update date is known only where the column was read as it
  // is stored (not a null put in for a missing column).
  bool plainColumn = false;
  for (const auto& item : Split(fieldList, ',', true, true))
    if (SameText(Trim(item), kLayerRowsTallyColumn)) plainColumn = true;
  TField* date = plainColumn ? rows.FindField(kLayerRowsTallyColumn) : nullptr;
  if (!date) return;
  TDatabase::TReadTally tally;
  tally.Rows = rows.RecordCount();
  rows.First();
  for (; !rows.Eof(); rows.Next()) {
    if (date->IsNull()) continue;
    const double value = date->AsFloat();
    if (!tally.HasLargest || value > tally.Largest) tally.Largest = value;
    tally.HasLargest = true;
  }
  rows.First();
  db.NoteReadTally(epoch, LayerRowsTallyKey(table, layerRef), tally);
}
}  // namespace

Ptr<TStaticSet> TSystemLayerDataAccess::readLayer(ILayerDescription* description, const std::string& fieldList) {
  // The list names columns: written as identifiers (the metadata check
  // has already turned missing ones into typed nulls).
  std::string columns;
  if (GetMetadataCache()) {
    columns = fieldList;
  } else {
    for (const auto& item : Split(fieldList, ',', true, true)) {
      if (!columns.empty()) columns += ",";
      columns += Ident(item);
    }
  }
  Ptr<TStaticSet> rows = Make<TStaticSet>();
  try {
    rows->SetCachedUpdates(true);
    rows->SetQueryManager(queryManager_);
    rows->GetSQLParams()->SetAsInteger("pSysLayerRef", description->GetId());
    // One text for every system layer of the table that reads these columns
    // (the layer is the bound parameter), so that the statement is prepared
    // once a session for each set of columns.
    const std::string table = Ident(description->GetTableName());
    rows->SetSQL("[PumpData] {/*Загрузка системного слоя*/\r\nselect --+ FIRST_ROWS \r\n" + columns + "\r\nfrom " +
                 table + "\r\nwhere LayerRef = ~pSysLayerRef}");
    Ptr<TQueryManager> qm = Query<TQueryManager>(queryManager_);
    Ptr<TDatabase> db = qm ? qm->Database() : nullptr;
    const std::uint64_t epoch = db ? db->ReadTallyEpoch() : 0;
    rows->Open();
    if (db) noteRowsTally(*db, epoch, *rows, fieldList, table, description->GetId());
    rows->SetQueryManager(nullptr);
    rows->SetIndexFieldNames("LayerRef");
  } catch (...) {
    rows->Finalize();
    throw;
  }
  return rows;
}

void TSystemLayerDataAccess::OpenSystemData(ILayerDescription* description, TStaticSet* data) {
  if (!description) throw EIllegalArgumentException("TSystemLayerDataAccess", "OpenSystemData", "Description = nil");
  if (!data) throw EIllegalArgumentException("TSystemLayerDataAccess", "OpenSystemData", "Data = nil");
  if (!queryManager_)
    throw Exception("TSystemLayerDataAccess.OpenSystemData: объект не соединён с базой данных");
  Ptr<ILayersMetadataCache> metadata = GetMetadataCache();

  if (tableColumns_.empty()) tableColumns_ = buildFieldList(description);
  // The layer's rows as read; a layer without rows is read again at its
  // next open.
  auto found = layers_.find(description->GetId());
  if (found == layers_.end() || found->second.Rows->RecordCount() == 0) {
    TColumnSet* set = found != layers_.end() ? found->second.Set : columnSetFor(description);
    Ptr<TStaticSet> rows = readLayer(description, set->FieldList);
    if (found != layers_.end()) {
      found->second.Rows->Finalize();
      found->second.Rows = rows;
    } else {
      found = layers_.emplace(description->GetId(), TLayerRows{set, rows}).first;
    }
  }
  last_ = &found->second;
  TStaticSet* cache = found->second.Rows.get();
  if (metadata) CheckFieldsInTable(description, queryManager_, true);

  data->Close();
  data->Open();
  const std::string mapping = BuildMapping(description, false, nullptr);
  data->GroupData(cache, "keys=*;$UpdateStatus=0;" + mapping);

  if (ExtensionsHook()) {
    data->SetQueryManager(queryManager_);
    try {
      ExtensionsHook()(*data, description->GetAlias());
    } catch (...) {
      data->SetQueryManager(nullptr);
      throw;
    }
    data->SetQueryManager(nullptr);
  }
}

}  // namespace vt
