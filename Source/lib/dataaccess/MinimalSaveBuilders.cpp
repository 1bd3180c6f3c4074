// Stand-in save builders (see MinimalSaveBuilders.h): replaced by the save
// builders of the data access.

#include "lib/dataaccess/MinimalSaveBuilders.h"

#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SystemFieldsReread.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerItf.h"
#include "platform/core/Collections.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"

namespace vt {

namespace {

constexpr const char* kMainQuery = "Основной";
constexpr int kMainPriority = 1000;

// Everything a builder works with, fetched once by contextOf. Data is a plain pointer taken from
// the layer, so Layer is held next to it for as long as the builder runs.
struct TBuildContext {
  Ptr<ILayer> Layer;
  Ptr<IParamValues> Queries;
  Ptr<ILayerDescription> Description;
  TStaticSet* Data = nullptr;
  Ptr<TQueryManager> QueryManager;
};

// Each builder calls this first and makes its query afterwards, so a missing layer, description,
// data or query manager raises before anything is put into "Запросы".
TBuildContext contextOf(const char* className, IParamValues* params) {
  CheckRequiredParams(className, params, {kLayerParam, kQueriesParam});
  TBuildContext c;
  c.Layer = params->AsItf<ILayer>(kLayerParam);
  c.Queries = params->AsItf<IParamValues>(kQueriesParam);
  if (!c.Layer || !c.Queries)
    throw EIllegalArgumentException(className, "Perform", "\"Слой\" и \"Запросы\" должны быть слоем и набором");
  c.Description = c.Layer->GetDescription();
  c.Data = c.Layer->GetData();
  if (!c.Description || !c.Data) throw EIllegalArgumentException(className, "Perform", "у слоя нет описания или данных");
  // The query processor made in finish writes through this manager, so a layer without one is
  // refused here and not at the write.
  c.QueryManager = LayerQueryManager(*c.Layer);
  if (!c.QueryManager) throw EIllegalArgumentException(className, "Perform", "у слоя нет менеджера запросов");
  return c;
}

// The written fields into the query's column map.
void addFieldValues(TBuildContext& c, ITableRecordFieldsUpdateQuery& query) {
  Ptr<ILayerFieldsDescription> fields = c.Description->GetFieldsDescription();
  if (!fields) return;
  Ptr<TInterfaceMap> values = query.FieldValues();
  // The description is a cursor: the getters in the loop answer for the field it stands on, and
  // the loop leaves it at the end.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    if (fields->GetFieldRole() >= 3 || !fields->GetSaveIntoDB() || fields->IsLongField() || fields->IsBlobField() ||
        (fields->GetFieldFlags() & lffNotInQueries))
      continue;
    const std::string name = fields->GetFieldName();
    Ptr<IQueryParam> param;
    // Field type 24 is bound through the blob parameter although IsBlobField let it pass above.
    // Both parameters read the record's buffer by field name.
    if (fields->GetFieldType() == 24) param = Make<TBlobSectorQueryParam>(*c.Data, name, false);
    else param = Make<TSectorQueryParam>(*c.Data, name, false);
    // The key is the database column, while the parameter reads by the layer's field name; the two
    // names may differ.
    values->Put(fields->GetDbName(), Ptr<IInterface>(param));
  }
}

// Name of the column the modify and delete conditions compare. A field "ID" stored in column
// "DOC_ID" gives "DOC_ID"; with no such field, or with an empty column name, the answer is "ID".
std::string idColumnOf(TBuildContext& c) {
  Ptr<ILayerFieldsDescription> fields = c.Description->GetFieldsDescription();
  if (fields && fields->Find("ID")) {
    const std::string column = fields->GetDbName();
    if (!column.empty()) return column;
  }
  return "ID";
}

// Shared last step of the three builders: sets how the write is run and judged, then puts the
// query under the main key. Insert and modify pass 1 as the expected row count, delete passes -1.
void finish(TBuildContext& c, const Ptr<IUpdateQuery>& query, int rowsExpected, const Ptr<IUpdateQueryProcessor>& processor) {
  query->Set_Priority(kMainPriority);
  query->Set_UpdateFailAction(ufaFail);
  query->Set_RowsExpected(rowsExpected);
  query->Set_Processor(processor);
  c.Queries->Set_Value(kMainQuery, Variant(query));
}

}  // namespace

// Needs no condition and no version check, since there is no earlier row to compare with.
void TMinimalInsertQueryBuilder::Perform(IParamValues* params) {
  TBuildContext c = contextOf("TMinimalInsertQueryBuilder", params);
  auto query = Make<TInsertRecordQuery>(c.Description->GetTableName());
  query->Set_Note("Вставка записи в слой: " + c.Description->GetAlias());
  addFieldValues(c, *query);
  finish(c, query, 1, Make<TInsertSQLQueryProcessor>(c.QueryManager));
}

void TMinimalModifyQueryBuilder::Perform(IParamValues* params) {
  TBuildContext c = contextOf("TMinimalModifyQueryBuilder", params);
  auto query = Make<TModifyRecordQuery>(c.Description->GetTableName());
  query->Set_Note("Изменение записи в слое: " + c.Description->GetAlias());
  addFieldValues(c, *query);
  // The value comes from the record's field "ID" and the column from idColumnOf, which does its
  // own Find and so does not depend on where addFieldValues left the cursor.
  query->Set_Condition(CreateFieldEqualsCondition(*c.Data, "ID", idColumnOf(c), false));
  finish(c, query, 1, Make<TModifySQLQueryProcessor>(c.QueryManager));
  // Runs after Set_Condition, because the version test narrows a write that already points at one
  // record. The query is in the bag by now, and the bag refers to this same object.
  if (CanCreateRVersionQuery(c.Layer.get())) MakeWriteConditionalOnVersion(query.get(), *c.Data);
}

// Works like the modify without field values: the ID condition picks the row, and a layer with
// record versions also ties the delete to the version it read.
void TMinimalDeleteQueryBuilder::Perform(IParamValues* params) {
  TBuildContext c = contextOf("TMinimalDeleteQueryBuilder", params);
  auto query = Make<TDeleteRecordQuery>(c.Description->GetTableName());
  query->Set_Note("Удаление записи из слоя: " + c.Description->GetAlias());
  query->Set_Condition(CreateFieldEqualsCondition(*c.Data, "ID", idColumnOf(c), false));
  finish(c, query, -1, Make<TDeleteSQLQueryProcessor>(c.QueryManager));
  if (CanCreateRVersionQuery(c.Layer.get())) MakeWriteConditionalOnVersion(query.get(), *c.Data);
}

void ConnectMinimalSaveBuilders(ILayer& layer) {
  Ptr<ILayerDescription> description = layer.GetDescription();
  // A read-only layer gets no builders, so its three events receive no main query from here.
  if (!description || description->GetReadOnly()) return;
  layer.ConnectController("ФормированиеЗапросовНаВставку", Make<TMinimalInsertQueryBuilder>());
  layer.ConnectController("ФормированиеЗапросовНаИзменение", Make<TMinimalModifyQueryBuilder>());
  layer.ConnectController("ФормированиеЗапросовНаУдаление", Make<TMinimalDeleteQueryBuilder>());
  // The re-read joins the same events after the builders. Delete gets none, as no row is left to
  // read back.
  if (layer.FromLayerData()) {
    layer.ConnectController("ФормированиеЗапросовНаВставку", Make<TCreateUpdateAfterModifyQuery>(kRereadInsertFields));
    layer.ConnectController("ФормированиеЗапросовНаИзменение", Make<TCreateUpdateAfterModifyQuery>(kRereadModifyFields));
  }
}

void InstallMinimalSaveBuilders() {
  constexpr const char* kRoutine = "ConnectBuildQueryControllersToLayer";
  // Also makes a repeated call harmless: the second one finds the entry filled by the first and
  // returns.
  if (GetLayerHandlerRoutine(kRoutine)) return;
  SetLayerHandlerRoutine(kRoutine, [](ILayer& layer) { ConnectMinimalSaveBuilders(layer); });
}

}  // namespace vt
