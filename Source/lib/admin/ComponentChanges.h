#pragma once
// The audit of system-data saves and the component-change viewer.
//
// Every save of a system layer (alias with "Платформа." or "Настройки")
// leaves one row per changed record in the audit layer
// "Платформа.РезервноеКопирование.АудитИзменений": TSysChangeLogSave is
// connected by the layers manager to "ПередЗакрытиемТранзакции" of every
// such layer (ConnectHelpers), so the audit holds on every road that saves.
// An error while writing the audit is logged and never fails the save.
//
// TOpenComponentsChanges fills a list layer with the components (records of
// system layers, their details rolled up to the top record) changed in a
// date range, the history of one component, or the configuration-registry
// entries changed in a range. The list is never stored.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
struct IVariables;
struct IRegistryNode;

inline constexpr const char* kComponentsChangesController = "Платформа.Компоненты.ИзмененияВДанных_ПоказатьЗаписи";
inline constexpr const char* kOneRecordAlias = "Платформа.ОднаЗапись";
inline constexpr const char* kChangesAuditErrorPrefix = "Ошибка при записи истории изменений системных данных: \r\n";

// "Платформа.РезервноеКопирование.АудитИзменений_Сохранить": "Слой" is the
// layer being saved, its changes still pending.
class TSysChangeLogSave : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The names kept for the process (at most 49 characters each).
  const std::string& OsUser() const { return osUser_; }
  const std::string& Computer() const { return computer_; }
  const std::string& Login() const { return login_; }

 private:
  void Write(ILayer& layer, TStaticSet& data);
  std::string osUser_, computer_, login_;
};

// The quoted aliases of a list such as "'А.Б','В'" (quotes doubled inside
// an alias stand for one); blanks and commas between items are skipped.
std::vector<std::string> ParseQuotedAliases(const std::string& text);

// The range [From, To] of change times an operator and its date text(s)
// give ("=", "<=", "<", ">=", ">", "between"); dates read only as
// "DD.MM.YYYY" (between: two of them separated by a comma). An unreadable
// date raises with the text; another operator gives [0, 0].
struct TChangeRange {
  double From = 0, To = 0;
};
TChangeRange ChangeRangeOf(const std::string& op, const Variant& dates, const std::string& who);

// The part of a registry key path below the branch ("%root%" dropped,
// compared ignoring case), without a leading "\"; the whole path when the
// branch is not in it.
std::string GetRelativePath(const std::string& branch, const std::string& keyPath);

// "Платформа.Компоненты.ИзмененияВДанных_ПоказатьЗаписи".
class TOpenComponentsChanges : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

  // The master of the detail alias whose row has ИД (or ID) v, positioned
  // on it; nil when none.
  Ptr<ILayer> FindCaptionByID2(const Variant& v, const std::string& detailAlias, IVariables& cache);

 private:
  struct TLayerInfo {
    std::string Alias;
    bool IsACaption = true;
    std::string OwnerField, CaptionIDField;
    bool NonExistent = false;
  };
  struct TRun {
    Ptr<ILayer> List;
    IParamValues* Params = nullptr;
    Ptr<IVariables> Cache;
    Ptr<ILayer> RLayer;
    TStaticSet* R = nullptr;
    std::map<std::int64_t, TLayerInfo> Infos;
  };

  void SingleComponent(TRun& run, const std::string& alias, const std::string& key);
  void DateRange(TRun& run, const std::string& dbName, const std::string& table);
  void LoadRegistryChanges(TRun& run);
  void CheckRegNode(TRun& run, const std::string& branch, const TChangeRange& range);

  const TLayerInfo& InfoOf(TRun& run, std::int64_t layerRef);
  Ptr<ILayer> CachedLayer(TRun& run, const std::string& alias);
  void PushRecord(TRun& run);
  void RollUp(TRun& run, ILayer& captionLayer);
  void AddToList(TRun& run, TStaticSet* x, const std::string& alias);
  void PushAllDetails(TRun& run, ILayer& layer, bool currentOnly);
  void SaveAllRecordsToCtx(TRun& run);
  void AddAuditRows(TRun& run, const Ptr<IVariables>& context);
};

}  // namespace vt
