#pragma once
// The save builders of a layer: the controllers that answer the layer's
// query-forming events ("ФормированиеЗапросовНаВставку", "...НаИзменение",
// "...НаУдаление") with the query objects that write one record, the mass
// update of system fields of many records, and the wiring that connects
// the builders to a new layer.
//
// The event bag: "Слой" (the layer), "Запросы" (a bag the builders put
// their query objects into by name; the main query under "Основной"),
// "СтатусЗаписи" (2 insert, 4 modify, 8 delete), "ОбъектСлоя" (the layer
// object). The checks that guard the main query hang on its event
// "МожноВыполнятьЗапрос"; they are made and attached by the save-check
// unit (SaveChecks.h).
//
// Modify and delete writes of layers with record versions are conditional
// on the version the layer read, so that of two writers of one row only
// the first succeeds.

#include <string>

#include "lib/dataaccess/UpdateQuery.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerDescription;
class TStaticSet;
struct ILayerFieldsDescription;
struct IModifyRecordQuery;
class TInterfaceMap;
struct IList;

// Events and bag entries of the save.
inline constexpr const char* kInsertQueriesEvent = "ФормированиеЗапросовНаВставку";
inline constexpr const char* kModifyQueriesEvent = "ФормированиеЗапросовНаИзменение";
inline constexpr const char* kDeleteQueriesEvent = "ФормированиеЗапросовНаУдаление";
inline constexpr const char* kSaveLayerEntry = "Слой";
inline constexpr const char* kSaveQueriesEntry = "Запросы";
inline constexpr const char* kSaveRecordStatusEntry = "СтатусЗаписи";
inline constexpr const char* kSaveLayerObjectEntry = "ОбъектСлоя";
inline constexpr const char* kMainQueryName = "Основной";
// Record statuses of the bag.
inline constexpr int kSaveStatusInsert = 2;
inline constexpr int kSaveStatusModify = 4;
inline constexpr int kSaveStatusDelete = 8;
// Priority of the main queries.
inline constexpr int kMainQueryPriority = 1000;
inline constexpr const char* kInsertQueryNote = "Вставка записи в слой: ";
inline constexpr const char* kModifyQueryNote = "Изменение записи в слое: ";
inline constexpr const char* kDeleteQueryNote = "Удаление записи из слоя: ";
inline constexpr const char* kCascadeModifyNote = "Каскадное изменение записей в слое: ";
// Layer creation options: no natural-key check on save.
inline constexpr int kLayerOptionNoNaturalKeyCheck = 0x40;
// Identifiers of one mass update.
inline constexpr int kMassUpdateSliceSize = 1024;
inline constexpr const char* kIdVersionMismatchMessage =
    "GenerateModifySystemFieldsQuery: Несовпадение числа ID и числа значений RVersion";


// The field rule of the insert and modify queries (the fields cursor is on
// the field): role below 3, saved into the database, not a long field, not
// a blob field, field flag 2 clear.
bool FieldGoesIntoSaveQuery(ILayerFieldsDescription& field);

// The builders of the main queries (one instance per layer and event).
// Each requires "Слой" and "Запросы" and puts its query under "Основной".
// The entries every save builder reads from its event's bag: the layer
// ("Слой"), the query bag ("Запросы"), the layer's description and data.
struct TSaveBag {
  Ptr<ILayer> layer;
  Ptr<IParamValues> queries;
  Ptr<ILayerDescription> description;
  TStaticSet* data = nullptr;
};
// Raises, naming place, when an entry is missing or not an object.
TSaveBag TakeSaveBag(IParamValues* params, const char* place);

class TCreateInsertQueryForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreateModifyQueryForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreateDeleteQueryForLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Mass updates of system fields of many records: per slice of up to 1024
// identifiers one modify query of the layer table setting the changed
// fields (changedParams: field name -> IQueryParam; the fields the
// description has) where ID is in the slice. A field named in
// explicitValues gets that value bound as a parameter (an empty text
// writes NULL); the others take their parameter. ids and versions are
// comma texts of integers (versions may be empty; fewer versions than
// identifiers raise kIdVersionMismatchMessage). result receives the
// queries; it is set to nil when there is nothing to write.
void GenerateModifySystemFieldsQuery(ILayer* layer, TInterfaceMap* changedParams, IUpdateQuery* unused,
                                     const std::string& ids, const std::string& versions,
                                     IParamValues* explicitValues, Ptr<IList>& result);

// Whether the layer's description has a long field, a blob field.
bool LayerHasLongFields(ILayer* layer);
bool LayerHasBlobFields(ILayer* layer);

// The event of the calculation pipeline's description and the class whose
// creator (standard handlers' table) adds the natural-key step to it.
inline constexpr const char* kCalcPipelineDescriptionEvent = "ФормированиеОписанияКонвейераДляВычисленияНаСлое";
inline constexpr const char* kSetCalculateNaturalKeyOnPumpRecordClass = "TSetCalculateNaturalKeyOnPumpRecord";

// Connects new builder instances to the layer's save events and the
// referenced-records check (AttachReferencedRecordsCheck) to its save
// (nothing for a read-only description, except the natural-key pumping
// step). Last, for a
// layer outside the layer-data tables that is not calculated, the
// natural-key step of the calculation pipeline (a new controller of the
// creator registered as "TSetCalculateNaturalKeyOnPumpRecord").
void ConnectBuildQueryControllersToLayer(ILayer* layer);

// Takes over the standard handlers' entries "ConnectBuildQueryControllersToLayer"
// (this unit's wiring, in place of any stand-in) and
// "TCreateInsertQueryCreateNaturalKeyForLayer".
void InstallSaveBuilders();

// The unit's registration routine (row "uLayerDataAccess" of the start-up
// table, put there when the library is loaded): the named controllers of
// the data access ("Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя",
// "Платформа.Слои.ВключитьПоддержкуДлинныхПолей",
// "Платформа.Слои.СброситьПараметрыКаскадногоОбновления",
// "Платформа.Слои.ПеречислитьСсылкиНаСлой",
// "Платформа.Слои.ПолучитьСсылающиесяЗаписи"), then InstallSaveBuilders
// and the cascade operations of the referential check.
void InitModule_uLayerDataAccess();

}  // namespace vt
