#pragma once
// The change history of reference data shown in place: a detail opened with
// "$NSI.History" shows its data as at a date (accepted changes undone,
// newest first) or as listed requests would make it (their changes laid on,
// oldest first), every touched record marked in "СтатусИД", coloured in the
// grid with the current value in the hint; its save is refused. The family
// of "$NSI.History..." context values steers it and travels into the layers
// opened from such a layer. The detail's data is never saved.
//
// Also the upkeep of stored requests when a handbook's natural keys are
// recalculated: the change records and field rows of every request that
// refers to a record by its old key get the new one.

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct ILayerStub;
struct IVariables;
class TStaticSet;
class TColumn;
class TCoolGrid;
struct TCellDrawInfo;
struct TRecordDrawInfo;

// ---- The family of context values --------------------------------------------

inline constexpr const char* kNsiHistViewVar = "$NSI.History.view";
inline constexpr const char* kNsiHistDateToVar = "$NSI.History.dateTo";
inline constexpr const char* kNsiHistRequestsVar = "$NSI.History.Requests";
inline constexpr const char* kNsiHistPreRequestsVar = "$NSI.History.PreprocessRequests";
inline constexpr const char* kNsiHistPreAppliedVar = "$NSI.History.PreprocessAppliedRequests";
inline constexpr const char* kNsiHistMarkFromVar = "$NSI.History.MarkChangesFrom";
inline constexpr const char* kNsiHistShowUpdatesVar = "$NSI.History.showupdates";
inline constexpr const char* kNsiHistExclusionsVar = "$NSI.History.showupdates.Exclusions";
inline constexpr const char* kNsiHistShowNewVar = "$NSI.History.shownewrecords";
inline constexpr const char* kNsiHistShowAddedVar = "$NSI.History.showaddedrecords";
inline constexpr const char* kNsiHistShowDeletedVar = "$NSI.History.showdelrecords";
inline constexpr const char* kNsiHistMappingVar = "$NSI.History.Mapping";
// The detail's records as read, before any change was laid on.
inline constexpr const char* kNsiHistCopyVar = "ЗагрузкаИзменений.КопияИсходныхДанных";
// The in-memory mark of a record in a history detail.
inline constexpr const char* kNsiHistStatusField = "СтатусИД";

inline constexpr const char* kNsiHistSaveRefused = "Нельзя сохранять данные при включённом режиме истории НСИ!";
inline constexpr const char* kNsiHistLockName = "НСИ.История.БлокироватьВсеПоляИДействия";

// Row colours by "СтатусИД" (1 deleted, 2 modified, 3 added, 6 appended
// from a pending modification) and the colour of a changed cell.
inline constexpr int kNsiHistDeletedColor = 8956660;
inline constexpr int kNsiHistModifiedColor = 10415855;
inline constexpr int kNsiHistAddedColor = 9038719;
inline constexpr int kNsiHistAppendedColor = 4210943;
inline constexpr int kNsiHistChangedCellColor = 15265694;
// The row colour of a mark; the system colour of button faces for others.
int NCIHistoryRowColor(int status);

// ---- Routines --------------------------------------------------------------------

// A non-blank "$NSI.History.view" that reads as a day before today.
bool NCIHistoryDateViewActive(IVariables* context);
// A non-blank request list of the three kinds, or the date history.
bool NCIHistoryViewActive(IVariables* context);
// Hands the family down: "$NSI.History" = mode, the view always, the
// companions the source holds; "$NSIParam.ContextFields" leaves the target.
void NCIAssignContext(IVariables* target, IVariables* source, int mode);
// Whether any of the ten steering values differs between the contexts.
bool NCIParamChanged(IVariables* a, IVariables* b);
// False when the exclusions are "*" or list the alias (as a whole item).
bool NoFilterExclusion(const std::string& alias, IVariables* context);
// The key of the current request header as a request-list item:
// "ACCOUNT,NUMBER", or "'',NUMBER" for a request without an account.
std::string GetRecordKey(TStaticSet& header);

// One request of a list: its account (none for a request without one) and
// its number.
struct TNciListedRequest {
  bool HasAccount = false;
  std::int64_t Account = 0;
  std::int64_t Number = 0;
  bool operator==(const TNciListedRequest&) const = default;
};
// Reads a request list: keys "ACCOUNT,NUMBER" separated by ";" or ","; an
// empty account or "''" stands for none. Items not in pairs, or an item that
// is no integer, raise Exception naming it. A blank list gives none.
std::vector<TNciListedRequest> NCIParseRequestList(const std::string& text);
// The condition text of the listed requests, for display and logs:
// "((FacialAccCls is NULL) AND (НомерЗаявки=N))" and the like joined by
// " OR ". The selection compares the parsed values, never this text.
std::string NCIGetRestrictionForRequestDetail(const std::string& requests);

// The text after the last ";" of a caption key (the whole key without one).
std::string NCIGetSelfNaturalKeyForCaptionFromRC(const std::string& captionKey);
// Whether a change's caption key belongs to a detail's key chain.
bool CaptionNaturalKeyFits(const std::string& recordCaptionKey, const std::string& keyChain);

// The restriction of a layer to the records of the caption record of the
// current change record: (field, value) pairs; Never when the caption's own
// change record is missing (no record passes); none (Applies false) when the
// change has no caption, its caption layer does not exist, or the layer has
// no link to its owner. A key field beyond the caption key's values raises.
struct TNciCaptionRestriction {
  bool Applies = false;
  bool Never = false;
  std::vector<std::pair<std::string, std::string>> Values;
};
TNciCaptionRestriction GetRestrictionsByCaption(TStaticSet& changes, ILayer* layer);
// The names of a layer's natural-key fields as stored in records of its
// details (reference fields expanded through their handbooks).
std::vector<std::string> GetActualNaturalKeyStoreList(ILayer* layer);
// Filters the detail to the records of the current change record's caption
// record (values compared, never spliced into a filter text); false when no
// restriction applies.
bool NCIFilterDetailForHistoryRecord(ILayer* detail, TStaticSet& changes);

// Opens the change layer with the change records of the detail's alias:
// accepted ones (an "AcceptDate") or pending ones, with the state
// condition only those the administrator accepted ("Состояние" 1), and of
// the listed requests only. A change record saved without its request's
// account and number takes them from its header.
void NCILoadRequestContentForLayerByList(ILayer* detail, ILayer* changes, const std::string& requests,
                                         bool withState, bool accepted);
// Opens the change layer with the accepted changes of the detail's alias on
// or after a day (yyyymmdd) that the administrator accepted.
void NCILoadAcceptedChangesSince(ILayer* detail, ILayer* changes, int day);
// Undoes the changes of the change layer on the detail's data, newest
// first; with markOnly only marks the records they touched.
void LoadRequestForLayerBackwards(ILayer* detail, ILayer* changes, bool markOnly);
// Lays the changes of the change layer onto the detail's data, oldest first.
void LoadRequestsForLayer(ILayer* detail, ILayer* changes);
// Reads the detail again for its caption record as stored: every "$Layer.X"
// of the detail's context whose caption field X now differs from the
// caption's records as read takes the value as read; the detail's own
// context comes back afterwards. Nothing without a caption, without the
// caption's copy or without a change layer; true when it read again.
bool NCIPumpUnchangedDetailForInPlace(ILayer* detail, ILayer* changes);

// ---- Controllers --------------------------------------------------------------------

// "НСИ.История.ИнициализацияДетали" {"Детализация", "Слой", "ИмяДетализации"}.
class TNCICreateInPlaceDetailController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ОткрытиеДанныхДетали" {"Слой"}.
class TNCIOpenInPlaceDetailController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ОпределитьЦветаЗаписей" {"Грид", "Слой"}: one instance per
// grid; it holds the layer through its weak handle.
class TUpdateStyleInPlaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  void DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info);
  void CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info);
  void CheckCellHintInfo(TColumn* column, std::string& hint);

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> Layer() const;
  // The copy's text of the column's field in the drawn row, when the row is
  // marked 2 or 3 and the copy has the row and the field.
  bool CopyText(TColumn* column, std::string& copyText, std::string& rowText);

  Ptr<ILayerStub> stub_;
  bool hintSaved_ = false;
  std::function<void(TColumn*, std::string&)> earlierHint_;
};

// "НСИ.История.БлокироватьСохранениеДанных" {"Слой"}.
class TNCIBlockDetailUpdateSave : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.БлокировкаИзмененияВИстории" {"Слой"} -> "Результат".
class TNCILockHistoryInPlace : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ДобавитьБлокировкуИстории" {"СхемаБлокировок"}.
class TNCIAddLockForInPlaceHistory : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ОбновитьТекущуюДеталь" {"Связь", "Параметры"}: the current
// detail of a document editor read again when the history values of the
// parameter panel changed.
class TNCIRefreshCurrentDetailInPlace : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ПоказатьСправочник" {"Объект", "Фильтр"} -> "Значение": the
// pending requests picked in the handbook form, as a request list.
class TNCIShowHandbookInPlace : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ПередатьПараметры" {"Заголовок" | "КонтекстИсточник",
// "Слой" | "КонтекстЦель", "ВключитьИсторию"}.
class TNCIHistoryAssignParams : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.История.ПолучитьПараметрыСоСтаройПанелиОграничений"
// {"ПараметрыОграничений", "Слой"} -> "Результат": the history values the
// panel's model holds, in the layer's context or new variables.
class TNCIHistoryGetParamsConstraints : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "НСИ.ОбновитьНатуральныеКлючиПоДаннымСлоя" {"Слой"}: runs before the
// handbook's save closes its transaction.
class TNCIUpdateNaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

Ptr<IObject> NewNCICreateInPlaceDetailController();
Ptr<IObject> NewNCIOpenInPlaceDetailController();
Ptr<IObject> NewUpdateStyleInPlaceController();
Ptr<IObject> NewNCIBlockDetailUpdateSave();
Ptr<IObject> NewNCILockHistoryInPlace();
Ptr<IObject> NewNCIAddLockForInPlaceHistory();
Ptr<IObject> NewNCIHistoryAssignParams();
Ptr<IObject> NewNCIUpdateNaturalKey();
Ptr<IObject> NewNCIHistoryGetParamsConstraints();
Ptr<IObject> NewNCIRefreshCurrentDetailInPlace();
Ptr<IObject> NewNCIShowHandbookInPlace();

}  // namespace vt
