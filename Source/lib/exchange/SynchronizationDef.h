#pragma once
// What the synchronization manager asks of the layer it writes or reads:
// the natural key of a layer, the fields an exported record carries, the
// system fields a document also carries, the root element name and the
// layer open options. Each answers one event or parameter request of the
// manager, by its registered name (prefix
// "Платформа.Синхронизация.ЭкспортИмпорт.").

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kExchangePrefix = "Платформа.Синхронизация.ЭкспортИмпорт.";
inline constexpr const char* kNaturalKeyControllerName = "Платформа.Синхронизация.ЭкспортИмпорт.ОпределитьНатуральныйКлюч";
inline constexpr const char* kFieldListControllerName = "Платформа.Синхронизация.ЭкспортИмпорт.ОпределитьСвойства";
inline constexpr const char* kRootNameControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.ОпределитьИмяКорневогоЭлемента";
inline constexpr const char* kOpenOptionsControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.УстановитьОпцииОткрытияСлоя";
inline constexpr const char* kSystemFieldsControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.ДабовитьВЭкспортСистемныеПоля";

// "ОпределитьНатуральныйКлюч": "Описание" -> "Ключ", the names of the
// natural-key fields in description order, comma-joined. A layer without
// one raises "Для слоя: <alias> не определенн натуральный ключ.".
class TLayerDescriptionKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "ОпределитьСвойства": "Описание", "Слой" -> "Поля": the references (but
// the link to the layer's own caption), the data fields of roles 1 and 2,
// the linked fields that show a reference of the referenced record, and
// every detail field. Answers are kept per layer alias for the instance's
// life; the registered prototype hands every caller a fresh instance.
// The answer never depends on the record: the synchronization manager
// keeps it for the export while only the built-in handlers listen.
class TGetLayerRecordProperty : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  Ptr<IObject> Clone() override { return Make<TGetLayerRecordProperty>(); }

 private:
  std::unique_ptr<std::map<std::string, std::string>> cache_;  // alias -> list
};

// "ДабовитьВЭкспортСистемныеПоля": appends the system fields to "Поля"
// (a detail: ID and FUID; a top layer: ID, FacialAccCls, DocStateRef,
// AcceptDate, RejectDate, RejectCause, LockStatus, LockInfo, FUID,
// DateOpen, DateClose and LayerVersion when it uses versions; then
// BudgetRef for a multi-budget one and NaturalKey with option bit 0).
// The answer depends on the list given, the description and whether the
// layer has a caption, never on the record (see TGetLayerRecordProperty).
class TAppendSystemFieldsForExport : public TBaseObject, public virtual IController {
 public:
  explicit TAppendSystemFieldsForExport(std::uint32_t options = 0) : options_(options) {}
  void Perform(IParamValues* params) override;

 private:
  std::uint32_t options_;
};

// "ОпределитьИмяКорневогоЭлемента": answers the parameter request
// "ИмяКорневогоЭлемента" with the bag's "ИмяКорневогоЭлемента".
class TGetExportRootElementName : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "УстановитьОпцииОткрытияСлоя": answers the parameter request
// "ОпцииСлоя" with the bag's "ОпцииСлоя" as an integer.
class TCreateByteValue : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// One row of the unit's registration table: a shared instance or a
// prototype cloned per request; no creator: the class is still to come
// (the row registers nothing and `vantor info --pending` lists it).
enum class TSynchronizationDefKind : std::uint8_t { Shared, Prototype };
struct TSynchronizationDefRow {
  const char* Name;
  const char* ClassName;
  TSynchronizationDefKind Kind;
  Ptr<IObject> (*Create)();
};

// The 30 rows in registration order.
const std::vector<TSynchronizationDefRow>& SynchronizationDefTable();

// Registers the rows with a creator, in the table's order.
void InitModule_uSynchronizationDef();

}  // namespace vt
