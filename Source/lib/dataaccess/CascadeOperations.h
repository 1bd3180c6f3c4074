#pragma once
// Cascade operations on referring layers. When the referential check finds
// records of another layer that refer to values a modify or delete removes,
// and the referenced field carries cascade options, the check asks for
// consent (the options or the user), queues the operation, lets the main
// query run and then opens the referring layer on the referring records,
// updates, clears or deletes them, saves that layer and checks again.
//
// The referring layer's save runs in the update bracket of the save that
// started the cascade (brackets of one query manager nest), so the whole
// chain commits or rolls back together with the outer save.
//
// A process-wide cascade-run table remembers which links are being
// cascaded (recursion) and the consent given per (alias, link); a
// process-wide cache keeps records of referring layers opened during the
// run. Both are unlocked: cascades run on the saving thread only; the
// reset controller ("Платформа.Слои.СброситьПараметрыКаскадногоОбновления")
// and tests clear them.

#include <string>
#include <vector>

#include "lib/dataaccess/SaveChecks.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
struct ILayer;

inline constexpr const char* kResetCascadeOptionsController = "Платформа.Слои.СброситьПараметрыКаскадногоОбновления";
inline constexpr const char* kEnableCascadeUpdatesController = "Платформа.Слои.КаскадноеОбновление_Включить";
inline constexpr const char* kCascadeDialogCaption = "Каскадное обновление данных";
inline constexpr const char* kCascadeRecursionMessage = "Обнаружена рекурсия при каскадном обновлении записей!";
inline constexpr const char* kCascadeEvent = "КаскадноеОбновление";
inline constexpr const char* kCascadeDetailEvent = "СозданиеДетализацииКаскад";
inline constexpr int kCascadeLayerOptions = 128;

// One queued operation of a check.
class TLayerCascadeOperation : public TBaseObject {
 public:
  TQueryRecordBuffer NewData = -1, OldData = -1;
  int Operation = 0;  // 1 update, 2 clear, 3 delete referring records, 4 leave
  int Modifiers = 0;  // 0x100, 0x200
  int ConfirmFlags = 0;
  std::string RefIDs;
  // (reference field of the referring layer, the field found in it).
  std::vector<TCascadeFieldPair> FieldPairs;
};

// Answers of the consent dialog: 0 cancel, 1 yes, 2 yes to all, 3 no, 4 no
// to all. kind 1: yes, no, cancel; 2: yes, no, cancel, no to all, yes to
// all; 3: yes, cancel, yes to all; others OK only.
int CascadeConsentDialog(const std::string& text, int kind);

// Cascade-run table bookkeeping (created on first use). StartCascadeOp
// raises the recursion error for a link that is active; answers 1 when the
// row was appended, 2 when it existed.
int StartCascadeOp(const std::string& alias, const std::string& link, ILayer* checkedLayer);
void FinishCascadeOp(const std::string& alias, const std::string& link);
// The table (nil before the first start); its columns Alias, LinkName,
// Active, ConsentLayerUpdate, ConsentAcceptDateUpdate, $Layer.
Ptr<TStaticSet> CascadeRunTable();

// 6 proceed, 5 skip, 2 cancel.
int GetUserConsentForLayerUpdate(const std::string& alias, const std::string& link, int confirmFlags, int operation);
// 6 proceed, 5 skip, 1 proceed and set a zero rejection date, 0 cancel.
int GetUserConsentForAcceptedDocsUpdate(const std::string& alias, const std::string& link, int confirmFlags,
                                        int operation);

// The queue and the performing step of the referential check.
bool PutCascadeOperationInQueue(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                                int confirmFlags, const std::vector<TCascadeFieldPair>& fieldPairs,
                                const std::string& refIDs, int modifiers, int operation);
bool PerformCascadeOperation(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                             const Variant& queued);

// The cache of referring records.
void PutRecordsInCache(ILayer* layer);
// The cached layer of an alias: nil when the alias is not cached (known
// tells whether the cache has an entry for it, an empty one included).
Ptr<ILayer> ReferringRecordsCache(const std::string& alias, bool* known = nullptr);
bool GetRecordIDsFromCache(TRunCheckConstraintQuery& check, TQueryRecordBuffer newData, TQueryRecordBuffer oldData,
                           const Ptr<IDocCondition>& keptCondition, std::string& ids);

// Makes a handbook layer follow a new value of one of its fields in
// memory: a field shown through a key reference first updates that
// reference's handbook; the value is written into the current record in
// place (the database holds it already; a failing save restores it), and
// when the field is part of the natural key the record's key is computed
// again.
void UpdateHandbookNK(ILayer& layer, const std::string& fieldName, const std::string& value);

// The default value of a field of the referring layer as its field type
// writes it (empty without records or default).
std::string GetNewValFormatted(ILayer& refLayer, const std::string& fieldName);

// Frees the cascade-run table, the cache of referring records and the kept
// entity manager.
void ResetCascadeRun();

// Puts the routines above into ConstraintCascadeHooks().
void InstallCascadeOperations();

// Created per cascade over the check: "СозданиеДетализацииКаскад" of a
// referring layer marks the detail and caches its records once opened;
// "ПослеОткрытияДанныхСлоя" caches the opened records.
class TRunCheckConstraintWriteChangesInCache : public TBaseObject, public virtual IController {
 public:
  explicit TRunCheckConstraintWriteChangesInCache(int detailFlags) : detailFlags_(detailFlags) {}
  void Perform(IParamValues* params) override;

 private:
  int detailFlags_;
};

// "Платформа.Слои.СброситьПараметрыКаскадногоОбновления".
class TRunCheckConstraintResetOptions : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Sets "$Modification.ВыбратьПоправкиСОсновнымиДанными" = 1 in the context
// of the layer "Слой".
class TAddAllModificationsParam : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
