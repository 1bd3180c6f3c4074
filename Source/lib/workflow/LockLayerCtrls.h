#pragma once
// Lock schemas on layers. The bind "Платформа.Блокировки.АспектКСлою" ties
// a layer ("Объект") to a lock schema ("Модель"), the layer's path from
// its main layer ("Путь") and that main layer ("ГлавныйСлой"); its
// handlers call the controllers below by name: preparation connects a
// per-layer edit check to "МожноРедактироватьПоле" and adds the two cache
// fields, the insert and delete checks answer "ВставкаРазрешена" and
// "УдалениеРазрешено", a field change empties the record's cache, a post
// repaints the grids, and each detail the layer makes gets a bind of its
// own with the longer path.
//
// Cache fields of a record: "LockCacheField", one character per field
// description ("X" not known, "E" may be changed, "D" may not);
// "LockCacheFieldForControllers", one character per lock of the schema.
// Empty means nothing known yet.
//
// Also here: the natural-key lock (a record read from the database keeps
// its natural key and the fields linked to it) and the two controllers of
// the lock editors' grids (the column edit button and the attribute tree).

#include <map>
#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/LockItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/layer/LayerDelegates.h"
#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

class TField;

namespace locks {
inline constexpr const char* kPrepareLayer = "Платформа.Блокировки.ПодготовкаСлоя";
inline constexpr const char* kCanModifyField = "Платформа.Блокировки.ОбработкаМодификацииПоля";
inline constexpr const char* kCanInsert = "Платформа.Блокировки.ОбработкаВставкиЗаписи";
inline constexpr const char* kCanDelete = "Платформа.Блокировки.ОбработкаУдаленияЗаписи";
inline constexpr const char* kFieldChange = "Платформа.Блокировки.ОбновлениеБлокировокПоИзменению";
inline constexpr const char* kOnCreateDetail = "Платформа.Блокировки.КонтроллерНаСозданиеДетализации";
inline constexpr const char* kCreatePathForBind = "Платформа.Блокировки.СоздатьПутьДляСвязи";
inline constexpr const char* kAddEllipsis = "Платформа.Блокировки.ДобавитьКнопкуНаКолонку";
inline constexpr const char* kCallAttributeTree = "Платформа.Интерфейсы.ДеревоПолей.ВызватьКонтроллерПоказаДереваАтрибутов";
inline constexpr const char* kAfterPost = "Платформа.Блокировки.ПослеПоста";
inline constexpr const char* kForModifyRecords = "Платформа.Блокировки.КонтроллерДляИзмененияЗаписей";
inline constexpr const char* kCreateNaturalKeyLock = "Платформа.Блокировки.СоздатьБлокировкуНатуральногоКлючаСлоя";
inline constexpr const char* kAddNaturalKeyLock = "Платформа.Блокировки.ДобавитьБлокировкуНатуральногоКлючаСлоя";
inline constexpr const char* kAspectToLayerBind = "Платформа.Блокировки.АспектКСлою";
inline constexpr const char* kNaturalKeyLockName = "БлокировкаИзмененияНатуральныхКлючейДокумента";
inline constexpr const char* kShowAttributeTree = "Платформа.Интерфейсы.ДеревоПолей.КонтроллерПоказаДереваАтрибутов";
inline constexpr const char* kAttributeTreeInterface = "Платформа.Интерфейсы.ДеревоПолей.Интерфейс";
inline constexpr const char* kCacheField = "LockCacheField";
inline constexpr const char* kCtrlsCacheField = "LockCacheFieldForControllers";
inline constexpr const char* kCanModifyFieldEvent = "МожноРедактироватьПоле";
}  // namespace locks

// "Платформа.Блокировки.ПодготовкаСлоя".
class TAfterCustomizeLayerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The field edit check. The registered instance (no bind cache) answers
// through Perform with explicit "Модель", "Путь", "ГлавныйСлой"; the
// per-layer one made by preparation takes them from the bind cache.
// Field positions are kept per layer description (by alias), so one
// instance answers rightly for every layer it is asked about.
class TCanModifyFieldController : public TBaseObject,
                                  public virtual ICanModifyField,
                                  public virtual ILayerFieldHint {
 public:
  TCanModifyFieldController() = default;
  explicit TCanModifyFieldController(Ptr<IObjectCache> bindCache) : cache_(std::move(bindCache)) {}

  void Perform(IParamValues* params) override;
  bool PerformNative(ILayer* layer, const std::string& fieldName, bool isCurrentRecord) override;
  std::string GetHint(ILayer* layer, const std::string& fieldName) override;

  bool Decide(ILayer* layer, const std::string& fieldName, ILockSchema* schema, const std::string& path,
              ILayer* mainLayer, bool isCurrentRecord);

 protected:
  void DoFinalize() override;

 private:
  void readBind();
  ILayer* mainLayerOf(ILayer* layer);
  const std::map<std::string, int>& positionsOf(ILayer* layer, int& count);

  Ptr<IObjectCache> cache_;
  bool bindRead_ = false;
  Ptr<ILockSchema> schema_;
  std::string path_;
  struct TPositions {
    std::map<std::string, int> byName;
    int count = 0;
  };
  std::map<std::string, TPositions> positions_;  // per description alias
  Ptr<ILayerDescription> lastDescription_;       // the last one asked, and its entry
  const TPositions* lastPositions_ = nullptr;
};

class TCanInsertRecordsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCanDeleteRecordsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TFieldChangeController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAfterPostController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCreatePathForBind : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

namespace locks {
// The lock bind of a detail the layer creates, kept in "Кэш" under
// "DetailBind" and a number unique in the process. (The user-lock unit has
// a controller of the same class name; this one is the lock schema's.)
class TOnCreateDetailController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// The name of the field of layer through which detail hangs ("" none).
std::string DetailFieldName(ILayer& layer, ILayer& detail);
}  // namespace locks

class TAddEllipsisForColumn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TCallEditorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The condition of the natural-key lock: in force for a record read from
// the database (not empty, not inserting, update status not inserted).
class TForModifyRecordsLockController : public TBaseObject,
                                        public virtual ILockController,
                                        public virtual IController {
 public:
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
  void Perform(IParamValues* params) override;
};

class TCreateLockForNaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TAddLockForNaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The natural-key lock of a layer and its details (order 2147483647).
Ptr<ILockInfo> CreateNaturalKeyLock(ILayer& layer);

// Registers the unit's controllers above in "System.Controllers": the
// first nine before the always-controllers, the rest after (the lock
// unit's routine calls both).
void RegisterLockLayerControllersBefore();
void RegisterLockLayerControllersAfter();

}  // namespace vt
