#include "lib/dataaccess/SystemFieldsReread.h"
#include "lib/layer/LayerCommit.h"

#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kLayerEntry = "Слой";
constexpr const char* kQueriesEntry = "Запросы";

// Hands the one row of the select to the buffer.
class TRereadSink : public TImplQueryManager::TRowSink {
 public:
  void Columns(const std::vector<TDbColumn>&) override {}
  void Row(const std::vector<Variant>& row) override {
    if (++count == 1) first = row;
  }
  int count = 0;
  std::vector<Variant> first;
};

}  // namespace

Ptr<IParamValues> GetFieldsList(const std::string& fieldList, ILayer* layer) {
  auto map = NewParams();
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  if (!data) return map;
  for (const std::string& item : CommaTextToStrings(fieldList)) {
    const std::string name = Trim(item);
    if (name.empty()) continue;
    TField* field = data->FindField(name);
    if (!field) continue;
    if (!IsValidFieldName(name) || name.find('.') != std::string::npos)
      throw EIllegalArgumentException("", "GetFieldsList", "недопустимое имя поля \"" + name + "\"");
    map->Set_Value(name, Variant(data->Relation().SectorByName(field->FieldName()).Index()));
  }
  return map;
}

TUpdateAfterModifyProcessor::TUpdateAfterModifyProcessor(Ptr<TImplQueryManager> queryManager)
    : qm_(std::move(queryManager)) {
  if (!qm_) throw EIllegalArgumentException(this, "Create", "QM = nil");
}

TUpdateAfterModifyProcessor::~TUpdateAfterModifyProcessor() = default;

void TUpdateAfterModifyProcessor::DoFinalize() { qm_ = nullptr; }

bool TUpdateAfterModifyProcessor::ProcessQuery(IUpdateQuery* query, TQueryRecordBuffer newData, TQueryRecordBuffer) {
  auto tableQuery = Query<ITableRecordUpdateQuery>(query);
  Ptr<IParamValues> data = query ? query->Get_ProcessorData() : nullptr;
  if (!tableQuery || !data || !qm_) return true;
  auto dataSet = Query<TStaticSet>(data->AsInterface(kRereadDataSet));
  Ptr<IParamValues> fieldMap = data->AsItf<IParamValues>(kRereadFieldMap);
  if (!dataSet || !fieldMap) return true;
  TRelation& relation = dataSet->Relation();
  const std::int64_t id = relation.Sector(data->AsInteger(kRereadIDStore)).GetBufInt64(newData);

  const std::vector<std::string> names = fieldMap->GetNames();
  if (names.empty()) return true;
  const std::string table = tableQuery->Get_TableName();
  if (!IsValidFieldName(table))
    throw EIllegalArgumentException(this, "ProcessQuery", "недопустимое имя таблицы \"" + table + "\"");
  std::string columns;
  for (const std::string& name : names) columns += (columns.empty() ? "" : ", ") + name;
  const std::string sql = "select " + columns + " from " + table + " where ID = ?";

  TRereadSink sink;
  qm_->ResetParams();
  qm_->CheckParamData("ID", TDbFieldType::Integer, 8, Variant(static_cast<long long>(id)));
  qm_->ProcessQuery(sql, sink);
  if (sink.count != 1) return true;
  for (std::size_t i = 0; i < names.size() && i < sink.first.size(); ++i) {
    const int sector = fieldMap->AsInteger(names[i]);
    // A save that fails later gets the values back (the database forgets
    // this write).
    RememberSaveWrite(*dataSet, sector, newData);
    relation.Sector(sector).SetBufVariant(newData, sink.first[i]);
  }
  return true;
}

void TCreateUpdateAfterModifyQuery::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateUpdateAfterModifyQuery", params, {kLayerEntry, kQueriesEntry});
  auto queries = params->AsItf<IParamValues>(kQueriesEntry);
  auto layer = params->AsItf<ILayer>(kLayerEntry);
  if (!queries || !layer)
    throw EIllegalArgumentException(this, "Perform", "параметры \"Слой\" и \"Запросы\" должны быть объектами");
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* dataSet = layer->GetData();
  if (!description || !dataSet) throw EIllegalArgumentException(this, "Perform", "у слоя нет описания или данных");

  auto query = Make<TTableRecordUpdateQuery>(description->GetTableName());
  query->Set_Note(kRereadQueryNote + layer->GetAlias());
  query->Set_Processor(Make<TUpdateAfterModifyProcessor>(LayerQueryManager(*layer)));
  auto data = NewParams();
  data->Set_Value(kRereadIDStore, Variant(dataSet->Relation().SectorByName("ID").Index()));
  data->Set_Value(kRereadFieldMap, Variant(GetFieldsList(fieldList_, layer.get())));
  data->Set_Value(kRereadDataSet, Variant(Ptr<IInterface>(dataSet)));
  query->Set_ProcessorData(data);
  queries->Set_Value(kRereadQueryName, Variant(Ptr<IUpdateQuery>(query)));
}

}  // namespace vt
