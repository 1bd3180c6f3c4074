#pragma once
// Backup copies of layer data. A copy is one row of
// "Платформа.РезервноеКопирование.КопииЗаголовок"; its rows lie in the table
// LayerData_Backup, read through a backup layer per copied layer: a clone of
// the source layer's description over LayerData_Backup whose stored fields
// are fitted onto columns of that table. The backup layer's field list is
// stored with the copy ("Платформа.РезервноеКопирование.СлоиВКопии"), so the
// copy stays readable after the source description changes.
//
// Registered by the unit "uDeveloperInterfaceControllers" (the last row of
// the layers manager's start-up table, not for the server type).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TStaticSet;
class TColumn;
class TCoolGrid;
struct TCellDrawInfo;
struct TRecordDrawInfo;
struct IVariables;
struct IProgress;

inline constexpr const char* kDeveloperInterfaceUnit = "uDeveloperInterfaceControllers";
inline constexpr const char* kBackupCopiesAlias = "Платформа.РезервноеКопирование.КопииЗаголовок";
inline constexpr const char* kBackupLayersAlias = "Платформа.РезервноеКопирование.СлоиВКопии";
inline constexpr const char* kAppTypesListAlias = "Платформа.ПрикладныеТипы.ПрикладныеТипы";
inline constexpr const char* kBackupTable = "LayerData_Backup";
inline constexpr const char* kBackupGenerator = "G_LD_BACKUP";
inline constexpr const char* kBackupCancelledMessage = "Резервное копирование прервано пользователем";

inline constexpr const char* kBackupLayersController = "Платформа.РезервноеКопирование.ЗаписатьСлои";
inline constexpr const char* kBackupLayerDataController = "Платформа.РезервноеКопирование.ЗаписатьДанныеСлоя";
inline constexpr const char* kBackupLayerReplaceController = "Платформа.РезервноеКопирование.ЗаменитьСлойНаБэкап";
inline constexpr const char* kBackupLayerCreateController = "Платформа.РезервноеКопирование.СоздатьСлой";
inline constexpr const char* kBackupCellDrawController = "Платформа.РезервноеКопирование.Интерфейсы.ОпределитьЦветаЗаписей";

// Row and cell colours of a comparison grid.
inline constexpr int kBackupChangedColor = 10415855;
inline constexpr int kBackupOnlyCurrentColor = 9038719;
inline constexpr int kBackupOnlyCopyColor = 8956660;
inline constexpr int kBackupDetailsChangedColor = 10546111;
inline constexpr int kBackupChangedCellColor = 15265694;

// Identifiers a server-side copy puts into one statement.
inline constexpr std::size_t kBackupChunk = 512;

// The names of the detail kinds of the set (bits 0-3: "Объект", "Элемент",
// "Владелец", "Контекст"), joined by ", "; "" for none.
std::string AggregSetToStr(int kinds);
// "A.B[резервная копия 12 ]".
std::string BackupLayerAlias(const std::string& alias, std::int64_t copyId);

// The applied-types list, opened on first use; DropAppTypeCache lets it go.
TStaticSet* GetAppTypeCache();
void DropAppTypeCache();

// The backup layer of the source for the copy, not opened: built again
// from the stored field list when the copy holds the layer, else (unless
// openOnly, which then answers nil) made anew with fitted columns and a
// new identifier, its field list stored with the copy. isCaption: in,
// whether a new backup layer is a caption layer of the copy; out, what
// the copy holds.
Ptr<ILayer> CreateBackupLayer(ILayer& source, std::int64_t copyId, bool openOnly, bool& isCaption);

// Copies the rows pending insertion in the backup dataset from the source
// table on the server (INSERT ... SELECT), at most kBackupChunk
// identifiers a statement; answers the identifiers of each statement.
std::vector<std::size_t> BackupLayerRecords(TStaticSet& backupData, ILayer& backupLayer, std::int64_t copyId,
                                            ILayer& source);

// "Платформа.РезервноеКопирование.ЗаписатьСлои".
class TBackupLayersController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.РезервноеКопирование.ЗаписатьДанныеСлоя".
class TBackupLayerDataController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  struct TRun {
    int DetailKinds = 0;
    bool Extensions = false;
    std::int64_t CopyID = 0;
    Ptr<IVariables> Stack;
    Ptr<IProgress> Progress;
  };
  static void BackupLayer(ILayer& layer, const TRun& run, double step, double start, bool perRecord, bool isCaption);
};

// "Платформа.РезервноеКопирование.СоздатьСлой".
class TBackupLayerCreateController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.РезервноеКопирование.ЗаменитьСлойНаБэкап".
class TBackupLayerReplaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.РезервноеКопирование.Интерфейсы.ОпределитьЦветаЗаписей": one
// object per grid; row colours by "Backup_СтатусИД", cell colours and
// hints of changed rows against the source layer ("Backup_SourceLayer").
class TBackupCellDrawController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  void DrawCellInfo(TCoolGrid* grid, TRecordDrawInfo& info);
  void CheckCellDrawInfo(TColumn* column, TCellDrawInfo& info);
  void CheckCellHintInfo(TColumn* column, std::string& hint);

 protected:
  void DoFinalize() override;

 private:
  Ptr<ILayer> Layer() const;
  Ptr<ILayer> SourceLayer();
  // The source's text of the column's field for the drawn row; false when
  // the row is not changed, the source or its row is not found.
  bool CurrentText(TColumn* column, std::string& cellText, std::string& currentText);

  Ptr<ILayerStub> layerStub_;
  Ptr<ILayerStub> sourceStub_;
  bool sourceLooked_ = false;
  std::string alias_;
  bool hasStatus_ = false, hasKey_ = false, hasCaptionContext_ = false, hasID_ = false;
};

// ---- comparison, loading and restore ----------------------------------------------

inline constexpr const char* kBackupCompareController = "Платформа.РезервноеКопирование.СопоставитьКопию";
inline constexpr const char* kBackupApplyController = "Платформа.РезервноеКопирование.ЗагрузитьДанныеКопииВСлой";
inline constexpr const char* kBackupRestoreController = "Платформа.РезервноеКопирование.ВосстановитьКопию";
inline constexpr const char* kBackupCompareAlias = "Платформа.РезервноеКопирование.Сопоставление";
inline constexpr const char* kBackupSetupDetailsController =
    "Платформа.РезервноеКопирование.Интерфейсы.НастроитьДетализацииДанных";
inline constexpr const char* kBackupCompareInterface = "Платформа.РезервноеКопирование.Интерфейсы.ИнтерфейсСопоставления";
inline constexpr const char* kBackupStatusField = "Backup_СтатусИД";
inline constexpr const char* kBackupCaptionContextField = "Backup_КонтекстЗаголовка";
inline constexpr const char* kBackupSelectedField = "Backup_Selected";
inline constexpr const char* kBackupSourceLayerVar = "Backup_SourceLayer";
inline constexpr const char* kBackupCacheVar = "Backup_BackupCache";

// The context fields of a layer (caption reference fields first, then the
// context aggregates), in field-name order; empty for none.
std::vector<std::string> GetLayerContextFields(ILayer& layer);
// The texts of the fields of the current row joined by ",".
std::string GetRecordCaptionContext(TStaticSet& data, const std::vector<std::string>& fields);
// Adds "Backup_СтатусИД" and/or "Backup_КонтекстЗаголовка" to the layer's
// dataset when missing, keeping rows and their pending changes; a new
// context field is filled from the context fields of describing.
void Backups_CustomizeLayerToApply(ILayer& layer, ILayer& describing, bool addStatus, bool addContext);
// Lays the rows of backup over target and marks every row's status;
// answers whether any row differs.
bool Backups_ApplyBackupToLayer(ILayer& target, ILayer& backup, int compareType, bool isCaption, bool extensions,
                                bool byNaturalKey);
// Re-points main-field references of the backup rows of field descriptions
// onto the current identifiers of the same fields.
void ProcessLayerFieldsExtensions(ILayer& snapshot, ILayer& backup);

// "Платформа.РезервноеКопирование.ЗагрузитьДанныеКопииВСлой".
class TApplyBackupToLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.РезервноеКопирование.СопоставитьКопию".
class TBackupCompareController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  static void MarkDetailChanges(ILayer& data, ILayer& comparison);
};

// "Платформа.РезервноеКопирование.ВосстановитьКопию".
class TBackupRestoreController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  struct TCounts {
    int Updated = 0, Added = 0, Deleted = 0;
  };
  // Marks the pending change of each row by its status (only the listed
  // identifiers when ids is not empty).
  static void SetUpdateStatusForRestored(TStaticSet& data, bool update, bool insert, bool remove,
                                         const std::set<std::int64_t>* ids, TCounts& counts);
};

void InitModule_uDeveloperInterfaceControllers();

}  // namespace vt
