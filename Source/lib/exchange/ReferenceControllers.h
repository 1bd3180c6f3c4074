#pragma once
// What a record's references, owner, blobs and details stand for in an
// exchange document: the referenced record of a reference field and the
// detail written nested ("ПолучитьДанныеПоСсылке"), the owner record of a
// detail record ("ОпределитьВладельца"), a blob written into an element
// ("СохранитьБлобВХМЛЭлементИзСлоя"); and two handlers that are connected,
// not registered: the reference by natural key of the import's standard
// handlers and the detail-creation handler of the import layer cache.

#include <string>

#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/SynchronizationItf.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kOwnerControllerName = "Платформа.Синхронизация.ЭкспортИмпорт.ОпределитьВладельца";
inline constexpr const char* kLinkDataControllerName = "Платформа.Синхронизация.ЭкспортИмпорт.ПолучитьДанныеПоСсылке";
inline constexpr const char* kSaveBlobControllerName =
    "Платформа.Синхронизация.ЭкспортИмпорт.СохранитьБлобВХМЛЭлементИзСлоя";

// "ПолучитьДанныеПоСсылке": "Слой", "Поле", optional "ГлубокаяВыгрузка" and
// "Объекты" -> "Ссылка" (the referenced layer on its record), "Свойства"
// (a detail written nested) or "Объекты" (deep export).
class TGetLayerLinkData : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // The referenced layer positioned on the record the layer's current
  // record names through the field; nil when every link value is null.
  // Raises "Не удалось получить справочник ..." without a handbook and the
  // integrity message when the record is missing.
  static Ptr<ILayer> LocateReferenced(ILayer& layer, const std::string& field);
  // Whether Perform may write into the bag for the field the description's
  // cursor stands on (deep: "ГлубокаяВыгрузка" set): false for a field that
  // is neither a reference nor, as its aggregation has it, a detail, whose
  // bag the handler leaves as it came. Found from the description alone, so
  // an export asks once a field.
  static bool AnswersFor(ILayerFieldsDescription& fields, bool deep);
};

// Connected to "ОбработатьСсылку" by the import's standard handlers:
// "Слой", "Менеджер", "Поле" -> "Ссылка", the manager's cached layer of the
// referenced alias under the record's link values.
class TGetLayerFieldLinkedDataWithNaturalKey : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "ОпределитьВладельца": "Описание", "Слой" -> "Заголовок", the owner layer
// opened on the record the detail record's owner link names.
class TGetLayerRecordParent : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "СохранитьБлобВХМЛЭлементИзСлоя": "ХМЛЭлемент", "Слой", "ИмяПоля": the
// blob's bytes as the element's text (a null blob: empty text).
class TSaveBlobValueToXML : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

namespace exchange {

// Connected by the import layer cache to "СозданиеДетализации" of every
// layer it caches: the new detail gets the fields the import marks records
// with, the same handler for its own details, and its calculated fields.
// (Not the screens' detail-creation controller of the same class name.)
class TOnCreateDetailController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace exchange

// The standard handlers of a manager that imports: the key and field-list
// controllers, the reference by natural key, the component loader and the
// folder dialog, by name (a name not registered is left out).
void InitSynchronizationManagerForImport(ISynchronizationManager* manager);

}  // namespace vt
