/*
 * Builds the query objects that write a layer's records and connects their builders to the layer's
 * save events. For one record, the event's bag goes into Perform, which makes an insert, modify or
 * delete query, gives it the values, condition and checks it needs, and leaves it in the query bag
 * under kMainQueryName. The three main builders hold no state: they work on the bag and on the
 * cursor of the fields description, which scans and Find calls move. A mass update takes comma
 * texts of identifiers instead and returns a list of queries, one per slice. The handler tables
 * must be filled before layers are made, because the wiring is found there by name.
 */
#include "lib/dataaccess/SaveBuilders.h"

#include <algorithm>

#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/LayerLinks.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/dataaccess/SystemFieldsReread.h"
#include "lib/layer/DetailSystemFields.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCommit.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Field type whose value addFieldValues sends through TBlobSectorQueryParam instead of
// TSectorQueryParam.
constexpr int kMemoFieldType = 24;

// Checks in two steps: CheckRequiredParams deals with the required entries, then the null tests
// refuse entries that are present but not the expected objects. The callers use the description
// and data without further null tests, so both must be refused here. The data is a plain pointer
// obtained from the layer, which the bag holds beside it.
TSaveBag takeBag(IParamValues* params, const char* place) {
  CheckRequiredParams(place, params, {kSaveLayerEntry, kSaveQueriesEntry});
  TSaveBag bag;
  bag.layer = params->AsItf<ILayer>(kSaveLayerEntry);
  bag.queries = params->AsItf<IParamValues>(kSaveQueriesEntry);
  if (!bag.layer || !bag.queries)
    throw EIllegalArgumentException(place, "Perform", "параметры \"Слой\" и \"Запросы\" должны быть объектами");
  bag.description = bag.layer->GetDescription();
  bag.data = bag.layer->GetData();
  if (!bag.description || !bag.data) throw EIllegalArgumentException(place, "Perform", "у слоя нет описания или данных");
  return bag;
}

// The customizer's query manager, else the layers manager's: the one the
// save's update bracket runs in.
Ptr<TImplQueryManager> queryManagerOf(ILayer& layer) { return LayerQueryManager(layer); }

// Call this right after making the query, before any check is attached: it sets the expected rows
// and AskCanProcess outright and would overwrite what an attaching step had put there. Insert and
// modify pass 1 as the expected rows, delete passes -1.
void setCommon(IUpdateQuery& q, const std::string& note, int rowsExpected, Ptr<IUpdateQueryProcessor> processor) {
  q.Set_Priority(kMainQueryPriority);
  q.Set_Note(note);
  q.Set_UpdateFailAction(ufaFail);
  q.Set_RowsExpected(rowsExpected);
  q.Set_AskCanProcess(false);
  q.Set_Processor(std::move(processor));
}

// The column of the description's field "ID" (its database name).
std::string idColumn(ILayerDescription& description) {
  // Find is called for its side effect too: it puts the cursor on "ID", and GetDbName then reads
  // the column of that field. A missing field or a blank database name falls back to "ID". Because
  // the cursor moves, this does not belong inside a loop over the same fields.
  Ptr<ILayerFieldsDescription> fields = description.GetFieldsDescription();
  if (fields && fields->Find("ID")) {
    std::string db = Trim(fields->GetDbName());
    if (!db.empty()) return db;
  }
  return "ID";
}

// The row a modify or delete writes: the record's identifier as it was read
// (a changed identifier never moves the write to another row) and, in a
// shared layer-data table, the layer's own rows only.
Ptr<IDocCondition> idCondition(TSaveBag& bag) {
  Ptr<IDocCondition> condition = CreateFieldEqualsCondition(*bag.data, "ID", idColumn(*bag.description), true);
  // When the dataset has no LayerRef field, the condition stays on the identifier alone even for a
  // layer-data layer.
  if (bag.layer->FromLayerData() && bag.data->FindField("LayerRef"))
    condition = AppendCondition(
        condition, CreateFieldEqualsConstantCondition("LayerRef", Variant(static_cast<long long>(bag.description->GetCriteria()))));
  return condition;
}

// Adds the written fields of the description; collects the key fields.
void addFieldValues(TSaveBag& bag, ITableRecordFieldsUpdateQuery& q, std::vector<std::string>& keyFields) {
  // Without a fields description the query gets no values and keyFields stays as it was passed in.
  Ptr<ILayerFieldsDescription> fields = bag.description->GetFieldsDescription();
  if (!fields) return;
  Ptr<TInterfaceMap> values = q.FieldValues();
  const bool ownLayerRef = bag.layer->FromLayerData();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // The LayerRef case has to come first, or the constant would give way to the value in the
    // record's buffer. Values are stored under the trimmed database column, while the parameters
    // read the dataset by field name.
    if (FieldGoesIntoSaveQuery(*fields)) {
      const std::string name = fields->GetFieldName();
      Ptr<IInterface> param;
      if (ownLayerRef && SameText(name, "LayerRef"))
        // A row of a shared table is always written as a row of this layer,
        // whatever the record's buffer holds.
        param = Make<TConstantQueryValue>(std::to_string(bag.description->GetCriteria()));
      else if (fields->GetFieldType() == kMemoFieldType)
        param = Make<TBlobSectorQueryParam>(*bag.data, name);
      else
        param = Make<TSectorQueryParam>(*bag.data, name);
      values->Put(Trim(fields->GetDbName()), param);
    }
    // Stands outside the test above on purpose of its result: a field that is not written by this
    // query is still offered as a part of the natural key.
    CheckFieldForNaturalKey(bag.layer.get(), fields.get(), keyFields);
  }
}

// Does nothing for a layer without a natural key or with the option bit set; options of 0x41, for
// example, give 0x40 in the test and skip the check. excludeOwn is true for a modify, whose own
// row is already stored, and false for an insert, which has no row yet.
void attachNaturalKeyCheck(TSaveBag& bag, IUpdateQuery& q, const std::vector<std::string>& keyFields,
                           bool excludeOwn) {
  if (bag.description->GetNaturalKeyList(false).empty()) return;
  if (bag.layer->GetLayerOptions() & kLayerOptionNoNaturalKeyCheck) return;
  AttachNaturalKeyCheck(&q, bag.layer.get(), keyFields, excludeOwn);
}

}  // namespace

// Gives the builders of other units the same entry checks as the ones here.
TSaveBag TakeSaveBag(IParamValues* params, const char* place) { return takeBag(params, place); }

// One failed test is enough to leave the field out: role 2 can pass, role 3 cannot, and a long or
// blob field stays out even if it is marked as saved. Layers with such fields get further
// controllers in ConnectBuildQueryControllersToLayer.
bool FieldGoesIntoSaveQuery(ILayerFieldsDescription& field) {
  return field.GetFieldRole() < 3 && field.GetSaveIntoDB() && !field.IsLongField() && !field.IsBlobField() &&
         (field.GetFieldFlags() & lffNotInQueries) == 0;
}

void TCreateInsertQueryForLayer::Perform(IParamValues* params) {
  TSaveBag bag = takeBag(params, "TCreateInsertQueryForLayer");
  auto q = Make<TInsertRecordQuery>(bag.description->GetTableName());
  setCommon(*q, kInsertQueryNote + bag.description->GetAlias(), 1,
            Make<TInsertSQLQueryProcessor>(queryManagerOf(*bag.layer)));
  std::vector<std::string> keyFields;
  addFieldValues(bag, *q, keyFields);
  // Must follow addFieldValues, which fills keyFields.
  attachNaturalKeyCheck(bag, *q, keyFields, false);
  // The caption chain is checked only when the query asks anyway.
  AttachCaptionRVersionCheck(q.get(), bag.layer.get());
  bag.queries->Set_Value(kMainQueryName, Variant(Ptr<IUpdateQuery>(q)));
}

// Differs from the insert in having a condition that picks the row, in leaving the record itself
// out of the natural-key check, and in checking the records that refer to it.
void TCreateModifyQueryForLayer::Perform(IParamValues* params) {
  TSaveBag bag = takeBag(params, "TCreateModifyQueryForLayer");
  auto q = Make<TModifyRecordQuery>(bag.description->GetTableName());
  setCommon(*q, kModifyQueryNote + bag.description->GetAlias(), 1,
            Make<TModifySQLQueryProcessor>(queryManagerOf(*bag.layer)));
  std::vector<std::string> keyFields;
  addFieldValues(bag, *q, keyFields);
  attachNaturalKeyCheck(bag, *q, keyFields, true);
  AttachConstraintChecks(q.get(), bag.layer.get(), false);
  // Set the condition before the version check is attached: the version part is joined to the
  // condition the query already has, and a later Set_Condition would replace both.
  q->Set_Condition(idCondition(bag));
  // The write becomes conditional on the version the layer read.
  AttachRVersionCheck(q.get(), bag.layer.get());
  bag.queries->Set_Value(kMainQueryName, Variant(Ptr<IUpdateQuery>(q)));
}

// Writes no field values, so neither addFieldValues nor the natural-key check is needed. The
// expected rows start at -1, so the row count is not held to 1 as it is for a modify; making the
// write conditional on the version is what turns this into exactly 1.
void TCreateDeleteQueryForLayer::Perform(IParamValues* params) {
  TSaveBag bag = takeBag(params, "TCreateDeleteQueryForLayer");
  auto q = Make<TDeleteRecordQuery>(bag.description->GetTableName());
  setCommon(*q, kDeleteQueryNote + bag.description->GetAlias(), -1,
            Make<TDeleteSQLQueryProcessor>(queryManagerOf(*bag.layer)));
  q->Set_Condition(idCondition(bag));
  // The bag and q refer to the same query object, so the checks attached after this line still
  // reach the stored query.
  bag.queries->Set_Value(kMainQueryName, Variant(Ptr<IUpdateQuery>(q)));
  AttachConstraintChecks(q.get(), bag.layer.get(), true);
  AttachRVersionCheck(q.get(), bag.layer.get());
}

// Only the names in changedParams are used here. Each value comes from explicitValues when it has
// that name, otherwise from the layer's own data, so all the records of the update receive the
// same values.
void GenerateModifySystemFieldsQuery(ILayer* layer, TInterfaceMap* changedParams, IUpdateQuery*,
                                     const std::string& ids, const std::string& versions,
                                     IParamValues* explicitValues, Ptr<IList>& result) {
  constexpr const char* kMethod = "GenerateModifySystemFieldsQuery";
  result = nullptr;
  // Tested before the layer, so an empty change set gives nil even for a null layer.
  if (!changedParams || changedParams->Count() == 0) return;
  if (!layer) throw EIllegalArgumentException("", kMethod, "Layer = nil");
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* data = layer->GetData();
  if (!description || !data) throw EIllegalArgumentException("", kMethod, "у слоя нет описания или данных");
  Ptr<ILayerFieldsDescription> fields = description->GetFieldsDescription();

  // Identifiers and versions are integers: anything else is refused here.
  const std::vector<std::int64_t> idList = ParseIntegerList(ids);
  // Versions belong to identifiers by position. A blank text means no version check at all. Fewer
  // versions than identifiers raise, while surplus ones are ignored: with 3 identifiers and 4
  // versions the fourth is never read, because the slices follow idList.
  std::vector<std::int64_t> versionList;
  const bool withVersions = !Trim(versions).empty();
  if (withVersions) {
    versionList = ParseIntegerList(versions);
    if (versionList.size() < idList.size()) throw Exception(kIdVersionMismatchMessage);
  }
  // Joins the half-open range from..to: for 7,8,9 with from 1 and to 3 it gives "8,9". The text is
  // rebuilt from parsed integers, so nothing else of the caller's text reaches the condition.
  auto join = [](const std::vector<std::int64_t>& list, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += (i > from ? "," : "") + std::to_string(list[i]);
    return text;
  };

  auto cc = RequireConditionConstructor();
  auto out = Make<TArrayList>();
  // The last slice may be short: 2500 identifiers give slices of 1024, 1024 and 452, thus three
  // queries. Each slice needs a query object of its own because its condition differs.
  for (std::size_t pos = 0; pos < idList.size(); pos += kMassUpdateSliceSize) {
    const std::size_t end = std::min(idList.size(), pos + static_cast<std::size_t>(kMassUpdateSliceSize));
    const std::string sliceIds = join(idList, pos, end);
    const std::string sliceVersions = withVersions ? join(versionList, pos, end) : std::string();

    auto q = Make<TModifyRecordQuery>(description->GetTableName());
    q->Set_Priority(kMainQueryPriority);
    q->Set_Note(kCascadeModifyNote + description->GetAlias());
    q->Set_UpdateFailAction(ufaFail);
    q->Set_RowsExpected(-1);
    // A layer without a query manager gets its queries without a processor
    // (the caller that runs them gives them one).
    if (Ptr<TImplQueryManager> manager = queryManagerOf(*layer)) q->Set_Processor(Make<TModifySQLQueryProcessor>(manager));
    Ptr<TInterfaceMap> values = q->FieldValues();
    for (int i = 0; i < changedParams->Count(); ++i) {
      const std::string name = changedParams->NameAt(i);
      // A name the description lacks is skipped silently. Find also places the cursor for the
      // GetDbName call that follows.
      if (!fields || !fields->Find(name)) continue;
      const std::string column = Trim(fields->GetDbName());
      if (explicitValues && explicitValues->CheckValue(name)) {
        const Variant value = explicitValues->Get_Value(name);
        // The empty case is written as the constant NULL, so an empty text cannot be stored as
        // such through explicitValues.
        if (value.AsString().empty())
          values->Put(column, Make<TConstantQueryValue>("NULL"));
        else
          values->Put(column, Make<TValueQueryParam>(name, value));
      } else {
        values->Put(column, Make<TSectorQueryParam>(*data, name));
      }
    }
    // No name was known to the description. The names are the same for every slice, so this is
    // decided in the first one and no finished query is thrown away.
    if (values->Count() == 0) {
      result = nullptr;
      return;
    }
    // Both texts cover the same positions of their lists, which keeps each version beside its
    // identifier.
    if (withVersions) AttachRVersionMultipleCheck(q.get(), layer, sliceIds, sliceVersions);
    q->Set_Condition(cc->Operation(coIn, {Variant(cc->FieldOperand("ID")), Variant(sliceIds)}));
    out->Add(Variant(Ptr<IUpdateQuery>(q)));
  }
  // With no identifiers the loop does not run and the result is an empty list, not nil, so callers
  // should handle both.
  result = out;
}

// A null layer or a missing description counts as having no long fields. The scan moves the fields
// cursor and, on success, leaves it on the field found.
bool LayerHasLongFields(ILayer* layer) {
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return false;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->IsLongField()) return true;
  return false;
}

// Same scan and same null handling as LayerHasLongFields.
bool LayerHasBlobFields(ILayer* layer) {
  Ptr<ILayerDescription> description = layer ? layer->GetDescription() : nullptr;
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return false;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    if (fields->IsBlobField()) return true;
  return false;
}

// Step 10: the natural-key step of the calculation pipeline of a layer
// outside the layer-data tables that is not calculated (read-only or not).
void connectNaturalKeyPumpStep(ILayer* layer) {
  if (layer->FromLayerData() || layer->IsCalculatedLayer()) return;
  // Looked up by class name on each call, so the entry must be registered before the layer is
  // wired. A missing creator, or one that returns null, just leaves the layer without the step.
  TLayerHandlerCreator creator = GetLayerHandlerCreator(kSetCalculateNaturalKeyOnPumpRecordClass);
  if (!creator) return;
  if (Ptr<IController> step = creator(*layer)) layer->ConnectController(kCalcPipelineDescriptionEvent, step);
}

// Makes new controllers on every call, so it is meant to run once per layer.
void ConnectBuildQueryControllersToLayer(ILayer* layer) {
  if (!layer) throw EIllegalArgumentException("", "ConnectBuildQueryControllersToLayer", "Layer = nil");
  Ptr<ILayerDescription> description = layer->GetDescription();
  // A read-only layer gets no save builders but still takes the pump step; a layer without a
  // description gets nothing, and no error is raised.
  if (!description || description->GetReadOnly()) {
    if (description) connectNaturalKeyPumpStep(layer);
    return;
  }
  layer->ConnectController(kInsertQueriesEvent, Make<TCreateInsertQueryForLayer>());
  layer->ConnectController(kModifyQueriesEvent, Make<TCreateModifyQueryForLayer>());
  layer->ConnectController(kDeleteQueriesEvent, Make<TCreateDeleteQueryForLayer>());
  AttachReferencedRecordsCheck(layer);
  // Only layer-data layers need these. The flag and the reread constant tell the controllers which
  // of the two events they serve, so they must match the event of their line.
  if (layer->FromLayerData()) {
    layer->ConnectController(kInsertQueriesEvent, Make<TCreateModifyQueryForDetailsLayer>(true));
    layer->ConnectController(kModifyQueriesEvent, Make<TCreateModifyQueryForDetailsLayer>(false));
    layer->ConnectController(kInsertQueriesEvent, Make<TCreateUpdateAfterModifyQuery>(kRereadInsertFields));
    layer->ConnectController(kModifyQueriesEvent, Make<TCreateUpdateAfterModifyQuery>(kRereadModifyFields));
    ConnectRereadToLayerSaves(*layer);
  }
  // One instance serves both events, so any state it keeps is shared between inserts and modifies.
  // The delete event does not get it.
  if (LayerHasLongFields(layer)) {
    Ptr<IController> longStrings = Make<TModifyQueryForLongStrings>();
    layer->ConnectController(kInsertQueriesEvent, longStrings);
    layer->ConnectController(kModifyQueriesEvent, longStrings);
  }
  // Unlike the long strings, the blob controller also answers the delete event.
  if (LayerHasBlobFields(layer)) {
    Ptr<IController> blobs = Make<TCreateBlobQueries>();
    layer->ConnectController(kInsertQueriesEvent, blobs);
    layer->ConnectController(kModifyQueriesEvent, blobs);
    layer->ConnectController(kDeleteQueriesEvent, blobs);
  }
  connectNaturalKeyPumpStep(layer);
}

void InstallSaveBuilders() {
  // Step 10 of the wiring finds the natural-key step of pumped records by its
  // class name.
  SetLayerHandlerCreator(kSetCalculateNaturalKeyOnPumpRecordClass,
                         [](ILayer&) -> Ptr<IController> { return Make<TSetCalculateNaturalKeyOnPumpRecord>(); });
  // The detail module's seams: the guard of a detail's save, the mass
  // updates of the details' system fields, and the processor that runs them.
  auto& details = DetailServiceHooks();
  // Turns the detail links into plain items, so the builder does not keep the list itself. Null
  // entries are skipped, and a null list still gives a builder, with no items. Note the inversion:
  // a link whose GetFilter is false becomes Excluded = true.
  details.NewDetailModifyQueryBuilder = [](ILayer&, const Ptr<IList>& links) -> Ptr<IController> {
    std::vector<TDetailSaveLinkItem> items;
    for (int i = 0; links && i < links->Count(); ++i)
      if (Ptr<IDetailRefFieldInfo> entry = DetailLinkAt(links.get(), i))
        items.push_back({.CaptionField = entry->GetSourceName(),
                         .DetailField = entry->GetFieldName(),
                         .IsFieldLink = entry->GetSourceKind() == 0,
                         .Excluded = !entry->GetFilter()});
    return Make<TCreateModifyQueryForDetailLayer>(std::move(items));
  };
  // Adapts the out parameter to a return value; a nil result, meaning nothing to write, is passed
  // on as it is.
  details.GenerateModifySystemFieldsQuery = [](ILayer& layer, TInterfaceMap& changed, IUpdateQuery* query,
                                               const std::string& ids, const std::string& versions,
                                               IParamValues* extra) -> Ptr<IList> {
    Ptr<IList> out;
    GenerateModifySystemFieldsQuery(&layer, &changed, query, ids, versions, extra, out);
    return out;
  };
  // Needs the concrete TLayer, so another implementation of ILayer gets null and the caller must
  // expect that. Any mode other than 0 becomes true.
  DetailSaveHooks().NewUpdateSystemFieldsDetailsProcessor = [](ILayer& layer, const Variant&, int mode,
                                                               bool insert) -> Ptr<IUpdateQueryProcessor> {
    auto* owner = dynamic_cast<TLayer*>(&layer);
    if (!owner) return nullptr;
    return Make<TUpdateSystemFieldsDetailsProcessor>(owner, mode != 0, insert);
  };
  SetLayerHandlerRoutine("ConnectBuildQueryControllersToLayer",
                         [](ILayer& layer) { ConnectBuildQueryControllersToLayer(&layer); });
  SetLayerHandlerCreator("TCreateInsertQueryCreateNaturalKeyForLayer",
                         [](ILayer&) -> Ptr<IController> { return Make<TCreateInsertQueryCreateNaturalKeyForLayer>(); });
}

// Each of these names is registered with a single instance, so all who perform the controller by
// name share it, unlike the save builders, which are made anew for each layer.
void InitModule_uLayerDataAccess() {
  RegisterController(kCalculateNaturalKeysController, Make<TCalculateNaturalKeyOnPumpRecord>());
  RegisterController(kLongFieldsAspectController, Make<TConnectLongFieldsAspect>());
  RegisterController(kResetCascadeOptionsController, Make<TRunCheckConstraintResetOptions>());
  RegisterController(kEnumLayerLinksController, Make<TEnumLayerLinksController>());
  RegisterController(kFetchLinkedRecordsController, Make<TFetchLinkedRecords>());
  InstallSaveBuilders();
  InstallCascadeOperations();
}

namespace {
// The unit's row of the start-up table gets its routine when the library is
// loaded. The standard handlers' entries are taken over by the routine
// itself (at start-up, before any layer is made), not here: their tables
// must not be reached while the process is still being initialized.
const bool kRoutineSet = (SetModuleInitRoutine("uLayerDataAccess", &InitModule_uLayerDataAccess), true);
}  // namespace

}  // namespace vt
