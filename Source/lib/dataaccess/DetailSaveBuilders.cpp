/*
 * Hooks three controllers into a layer's save. One puts an extra query into the bag of save
 * queries, carrying the document's system fields to a processor that the hook table supplies.
 * Another attaches a caption check to the main query already in that bag, so the main query has to
 * be put there first. The check is prepared while the queries are being built and runs later, when
 * the main query raises its event with the record buffers. The third connects the long-string
 * builder to the insert and modify events of a layer without long fields.
 */
#include "lib/dataaccess/DetailSaveBuilders.h"

#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "platform/host/Variables.h"  // Layer.h uses it
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// GetFieldType() is compared with this to tell CreateNullCondition whether the column holds
// strings.
constexpr int kStringFieldType = 3;
constexpr const char* kCheckClass = "TRunCheckHasCaptionQuery";

// The customizer's query manager, else the layers manager's: the one the
// save's update bracket runs in.
Ptr<TImplQueryManager> queryManagerOfDetailSaveBuilders(ILayer& layer) { return LayerQueryManager(layer); }

std::string formatCaptionError(const char* what, const std::string& alias) {
  return std::string("\"") + kCheckClass + "\": " + what + " \"" + alias + "\"";
}

}  // namespace

// The table is created on the first call and handed out by reference, so a hook assigned through
// it is seen by later callers in the whole process.
TDetailSaveHooks& DetailSaveHooks() {
  static TDetailSaveHooks hooks;
  return hooks;
}

const std::vector<std::string>& DetailSystemFieldNames() {
  static const std::vector<std::string> names{"DocStateRef", "FacialAccCls", "AcceptDate",
                                              "RejectDate",  "DateOpen",     "DateClose"};
  return names;
}

// ---------------------------------------------------------------- system fields of details

void TCreateModifyQueryForDetailsLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateModifyQueryForDetailsLayer", params, {kSaveLayerEntry, kSaveQueriesEntry});
  auto layer = params->AsItf<ILayer>(kSaveLayerEntry);
  auto queries = params->AsItf<IParamValues>(kSaveQueriesEntry);
  if (!layer || !queries) return;
  auto& hooks = DetailSaveHooks();
  // Without the hook the bag is left untouched, and the save goes on without the details query.
  // The same holds below when the description, the data or the processor is nil.
  if (!hooks.NewUpdateSystemFieldsDetailsProcessor) return;
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* data = layer->GetData();
  if (!description || !data) return;

  // insert_ is the only thing that differs between the insert and the modify use of this builder;
  // the processor receives it together with the layer object from the bag.
  Ptr<IUpdateQueryProcessor> processor =
      hooks.NewUpdateSystemFieldsDetailsProcessor(*layer, params->Get_Value(kSaveLayerObjectEntry), 0, insert_);
  if (!processor) return;
  auto q = Make<TModifyRecordQuery>(description->GetTableName());
  q->Set_Priority(kMainQueryPriority);
  q->Set_Note(kModifyQueryNote + description->GetAlias());
  q->Set_UpdateFailAction(ufaFail);
  q->Set_RowsExpected(1);
  q->Set_AskCanProcess(false);
  q->Set_Processor(processor);
  Ptr<TInterfaceMap> values = q->FieldValues();
  // Only fields present in the dataset are passed on: with just AcceptDate and DateOpen there, two
  // entries are put. Each entry is a parameter over the dataset, not a value copied now.
  for (const std::string& name : DetailSystemFieldNames())
    if (data->FindField(name)) values->Put(name, Make<TSectorQueryParam>(*data, name));
  if (data->FindField("SenderID")) values->Put("SenderID", Make<TSectorQueryParam>(*data, "SenderID"));
  queries->Set_Value(kDetailsSystemFieldsQueryName, Variant(Ptr<IUpdateQuery>(q)));
}

// ---------------------------------------------------------------- caption check

Ptr<IModifyRecordQuery> TRunCheckHasCaptionQuery::GetQuery(ILayer& detail,
                                                           const std::vector<TDetailSaveLinkItem>& links) {
  const std::string alias = detail.GetAlias();
  Ptr<ILayer> caption = detail.GetCaption();
  // The caption has to be found and positioned before its ID is read below, because that ID is
  // fixed in the query as a constant.
  if (!caption) throw Exception(formatCaptionError("Ошибка получения заголовка для слоя", alias));
  // Unset: the caption layer's own LocateForDetail.
  if (DetailSaveHooks().LocateForDetail)
    DetailSaveHooks().LocateForDetail(*caption, detail);
  else if (auto* own = dynamic_cast<TLayer*>(caption.get()))
    own->LocateForDetail(detail);
  TStaticSet* captionData = caption->GetData();
  TField* captionId = captionData ? captionData->FindField("ID") : nullptr;
  // A missing field, an empty dataset or a null ID stops the building here; otherwise the
  // condition on ID would have no record to name.
  if (!captionId || captionData->IsEmpty() || captionId->IsNull())
    throw Exception(formatCaptionError("Не определено поле ID заголовка для слоя", alias));
  Ptr<ILayerDescription> captionDescription = caption->GetDescription();
  TStaticSet* detailData = detail.GetData();
  if (!captionDescription || !detailData)
    throw EIllegalArgumentException(kCheckClass, "GetQuery", "у слоя нет описания или данных");

  auto q = Make<TModifyRecordQuery>(captionDescription->GetTableName());
  q->Set_Note(kCaptionCheckNote + alias);
  q->Set_RowsExpected(1);
  q->Set_AskCanProcess(false);
  // The check goes through the query manager of the detail layer, so it runs where the save itself
  // runs.
  q->Set_Processor(Make<TExistSQLQueryProcessor>(queryManagerOfDetailSaveBuilders(detail)));

  // The three maps share one key, the caption field's name. For each link they hold the detail's
  // value parameter and two ready conditions, and Perform picks one of the two per record.
  auto cc = RequireConditionConstructor();
  auto fieldNames = Make<TStringKeyMap>();
  auto nullConstraints = Make<TStringKeyMap>();
  auto equalConstraints = Make<TStringKeyMap>();
  Ptr<ILayerFieldsDescription> captionFields = captionDescription->GetFieldsDescription();
  for (const TDetailSaveLinkItem& item : links) {
    if (!item.IsFieldLink || item.Excluded) continue;
    Ptr<ILayerFieldsDescription> field = captionFields->FindByName(item.CaptionField);
    // A caption field of role 2 still takes part; one of role 3 gets no entry in the maps and is
    // therefore not compared.
    if (field->GetFieldRole() > 2) continue;
    const std::string column = ColumnText(Trim(field->GetDbName()));
    // The condition is bound to the detail's dataset field, so one prepared condition serves
    // different records.
    equalConstraints->Put(item.CaptionField,
                          Variant(CreateFieldEqualsCondition(*detailData, item.DetailField, column)));
    nullConstraints->Put(item.CaptionField,
                         Variant(CreateNullCondition(*cc, column, field->GetFieldType() == kStringFieldType)));
    fieldNames->Put(item.CaptionField,
                    Variant(Ptr<IQueryParam>(Make<TSectorQueryParam>(*detailData, item.DetailField))));
  }
  // The maps travel in the processor data because this static method returns only the query; the
  // constructor takes them out again.
  auto data = NewParams();
  data->Set_Value(kCheckFieldNames, Variant(Ptr<IStringKeyMap>(fieldNames)));
  data->Set_Value(kCheckNullConstraints, Variant(Ptr<IStringKeyMap>(nullConstraints)));
  data->Set_Value(kCheckEqualConstraints, Variant(Ptr<IStringKeyMap>(equalConstraints)));
  q->Set_ProcessorData(data);
  // Only the ID condition is permanent. Link conditions depend on the record and are added by
  // Perform for the length of one run.
  q->Set_Condition(CreateFieldEqualsConstantCondition("ID", captionId->AsVariant()));
  return q;
}

TRunCheckHasCaptionQuery::TRunCheckHasCaptionQuery(ILayer& detail, const std::vector<TDetailSaveLinkItem>& links)
    : alias_(detail.GetAlias()) {
  query_ = GetQuery(detail, links);
  // The check keeps its own references to the maps, which lets Perform clear the processor data
  // and still use them on later runs.
  Ptr<IParamValues> data = query_->Get_ProcessorData();
  fieldNames_ = data->AsItf<IStringKeyMap>(kCheckFieldNames);
  nullConstraints_ = data->AsItf<IStringKeyMap>(kCheckNullConstraints);
  equalConstraints_ = data->AsItf<IStringKeyMap>(kCheckEqualConstraints);
}

// Once the query is released, Perform returns at once without checking anything.
void TRunCheckHasCaptionQuery::DoFinalize() {
  query_ = nullptr;
  fieldNames_ = nullConstraints_ = equalConstraints_ = nullptr;
}

void TRunCheckHasCaptionQuery::Perform(IParamValues* params) {
  if (!query_) return;
  const TQueryRecordBuffer newData = params->Get_Value(kQueryNewData).AsInt();
  const TQueryRecordBuffer oldData = params->Get_Value(kQueryOldData).AsInt();
  // The same query object serves one record after another, so its permanent condition is set aside
  // here and put back after the run. Otherwise the link conditions of one record would still apply
  // to the next.
  Ptr<IDocCondition> kept = query_->Get_Condition();
  Ptr<IDocCondition> links;
  for (const std::string& name : fieldNames_->Keys()) {
    auto param = fieldNames_->Get(name).AsItf<IQueryParam>();
    // The choice follows the new record's value. If links A and B have the detail values "" and
    // "5", the caption must have A empty and B equal to 5, besides the fixed ID. With no links,
    // only the ID is checked.
    IStringKeyMap& map = (param && !param->GetValueAsString(newData).empty()) ? *equalConstraints_ : *nullConstraints_;
    links = AppendCondition(links, map.Get(name).AsItf<IDocCondition>());
  }
  query_->Set_Condition(AppendCondition(links, kept));
  query_->Set_ProcessorData(nullptr);
  bool found = false;
  try {
    found = query_->Get_Processor()->ProcessQuery(query_.get(), newData, oldData);
  } catch (...) {
    // The condition is restored on failure too, before the error goes on to the caller.
    query_->Set_Condition(kept);
    throw;
  }
  query_->Set_Condition(kept);
  // No matching caption record means the detail must not be written, and the exception reports
  // that from inside the main query's event.
  if (!found) throw Exception(kDetailSaveFailedMessage + alias_ + kDetailSaveFailedTail);
}

void TCreateModifyQueryForDetailLayer::Perform(IParamValues* params) {
  CheckRequiredParams("TCreateModifyQueryForDetailLayer", params, {kSaveLayerEntry, kSaveQueriesEntry});
  auto layer = params->AsItf<ILayer>(kSaveLayerEntry);
  auto queries = params->AsItf<IParamValues>(kSaveQueriesEntry);
  if (!layer || !queries) return;
  auto main = queries->AsItf<IUpdateQuery>(kMainQueryName);
  // The check hangs on the main query's event, so without a main query in the bag nothing is
  // connected.
  if (!main) return;
  // The caption's position is taken at this moment, and errors from building the check surface
  // here, before the main query runs.
  main->ConnectController(kCanProcessQueryEvent, Make<TRunCheckHasCaptionQuery>(*layer, links_));
}

// ---------------------------------------------------------------- long fields aspect

void TConnectLongFieldsAspect::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectLongFieldsAspect", params, {kSaveLayerEntry});
  auto layer = params->AsItf<ILayer>(kSaveLayerEntry);
  // A layer that already has long fields is skipped, so it doesn't get the builder from here.
  if (!layer || LayerHasLongFields(layer.get())) return;
  Ptr<IController> builder = Make<TModifyQueryForLongStrings>();
  // One builder object serves both events.
  layer->ConnectController(kInsertQueriesEvent, builder);
  layer->ConnectController(kModifyQueriesEvent, builder);
}

}  // namespace vt
