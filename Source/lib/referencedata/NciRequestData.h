#pragma once
// What several parts of the change requests share: the context fields of a
// handbook and the context text of a record, the columns added to in-memory
// datasets, the index of the change layer, the ways of finding a handbook
// record's change record and back, and the reading of whole requests.

#include <memory>
#include <string>
#include <vector>

#include "lib/referencedata/NormativeReferenceInfo.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

struct ILayer;
struct IVariables;
struct IDocCondition;

// ---- Context fields ------------------------------------------------------------------

// The comma list of the handbook's context fields, cached in its context
// under "$NSIParam.ContextFields" when the caption reference of the handbook
// is not the handbook's own caption. The fields linked to the caption
// reference come first (always with force), then those of aggregation type
// 4 whose role is below 3; a name joins the list once, compared as a whole
// item.
std::string NCIGetLayerContextFields(ILayer* layer, bool force = false);
// The comma text of the values of the fields of the list in a record buffer
// of the dataset (the current record for NoBuffer); a value holding a blank,
// a comma or a double quote is quoted. An unknown field raises.
std::string NCIGetRecordContext(const std::string& fieldList, TStaticSet& dataSet, TRecordBuffer buffer = NoBuffer);

// ---- Columns -----------------------------------------------------------------------

// Adds a field to the dataset unless it has one of the name, keeping its
// rows, their update kinds and the current record (an open dataset is
// reopened empty and refilled; the old values of modified rows are not
// kept). Answers whether it added one.
bool NciAddDataSetField(TStaticSet& dataSet, const std::string& name, TFieldType type, int size = 0);
// Gives the handbook the column "$NSI_CaptionContext" and fills it where it
// is Null from the context fields.
void NCIFillLayerFields(ILayer* layer, bool force = false);
// Gives the change layer and the field-row layer (either may be nil) the
// column "КонтекстЗаголовка"; answers true when the change layer lacked it
// (the unit then matches change records by natural key alone).
bool NCICustomizeRequestData(ILayer* changes, ILayer* rows);
// Orders the change records on "Алиас;НатуральныйКлючЗаголовка;НатуральныйКлюч"
// and, with withContext and the column present, "КонтекстЗаголовка".
void NCISetIndexForRequestData(ILayer* changes, bool withContext);

// ---- Finding records ------------------------------------------------------------------

// The change record of the handbook's current record (a second try with a
// Null context when the record's context finds none).
bool NCILocateHistoryForRecord(TStaticSet& changes, ILayer* handbook);
// The change record of a record buffer of the handbook.
bool NCILocateHistoryForRecordBuf(TStaticSet& changes, ILayer* handbook, TRecordBuffer buffer);
// The handbook record of the current change record: natural key and
// context when the change record has a context, else natural key alone.
bool NCILocateRecordForHistory(TStaticSet& changes, ILayer* handbook);
// As above, but by natural key alone whenever the change layer has no
// context column or the unit had to add it.
bool NCILocateRecordForHistorySimple(TStaticSet& changes, ILayer* handbook);
// By the natural key and the context fields themselves (the parts of the
// change record's context text), else by natural key alone.
bool NCILocateRecordForHistorySilent(TStaticSet& changes, ILayer* handbook, const std::string& contextFields);
// Positions the handbook dataset on the record of a natural key and a
// context (natural key alone when the context is Null or the unit had to
// add the context column).
bool NCIFindKeyForHistory(TStaticSet& handbook, const Variant& naturalKey, const Variant& context);

// ---- Reading requests -------------------------------------------------------------------

// Which layers the reading fills: bit 1 the change layer, bit 2 the field
// rows; 0 both.
inline constexpr int kNciReadChanges = 1;
inline constexpr int kNciReadFieldRows = 2;
// Requests read by one query.
inline constexpr int kNciRequestBatchSize = 16;

// The condition of requests [begin, end): for each
// (FacialAccCls IS NULL, or FacialAccCls = account) AND (НомерЗаявки = number),
// joined by OR; every value bound.
Ptr<IDocCondition> NCIRequestsCondition(const std::vector<Ptr<INCIRequestID>>& requests, std::size_t begin,
                                        std::size_t end);
// Reads every request that has change records of the handbook alias (all
// handbooks for an empty alias) into the caller's layers, made and opened
// empty when nil. Answers the number of queries that read request content.
int NCIGetAllRequestsForLayer(const std::string& alias, IVariables* params, int which, Ptr<ILayer>& rows,
                              Ptr<ILayer>& changes);
// Reads the change records and field rows of the requests in batches of 16
// into the caller's layers (unmodified rows). Answers the number of queries.
int NCIGetRequestsContent(const std::vector<Ptr<INCIRequestID>>& requests, int which, IVariables* params,
                          Ptr<ILayer>& rows, Ptr<ILayer>& changes);
// Gives every field row "IDзаголовка" = the "ID" of its change record.
void NCIFillCaptionIDForInfo(ILayer* changes, ILayer* rows);

// A layer of the alias from the running layers manager; raises when none
// is made.
Ptr<ILayer> NCICreateLayer(const std::string& alias);
// Pumps into target (unmodified rows) the rows of its alias whose field
// equals one of the values, kNciRequestBatchSize values to a query, each
// value bound.
void NCIPumpRowsByValues(ILayer* target, const char* field, const std::vector<long long>& values);

}  // namespace vt
