#pragma once
// Changes of one layer's description in memory (the layer's own copy of its
// prototype's description; nothing is written to the database), registered
// by name (shared instances):
//
//   "Платформа.Слои.ЗадатьОписаниеПоля"                       TSetFieldDescrForLayerField
//       "Слой", "Имя"; "Вставить" adds the field (flags 4), else the field
//       changes (flag bit 8 set); the attributes "Заголовок", "Показать"
//       (absent: shown), "Позиция", "Ширина", "Редактируемость",
//       "РучнойВвод", "ЗначениеПоУмолчанию", "Обязательность",
//       "АгрегирующаяФункция", "АлиасСлоя", "ГлавноеПоле" (empty: no master),
//       "НатуральныйКлюч", "ИмяПеречисления", "ИмяПоляБД", "Маска", "ИД",
//       "ОбработчикРазыменовок", "ПроверятьЗначение", "РазмерПоля",
//       "РольПоля", "ТипВключения", "ТипПоля" (21 with "ИмяПрикладногоТипа"),
//       "ТипРазыменовки", "Формула"; "ВыполнитьПерекомпиляциюФормул",
//       "ВыполнитьПеренастройкуСлоя".
//   "Платформа.Слои.ЗадатьОписаниеСлоя"                       TSetLayerDescr
//       "Слой"; "Наименование", "ТаблицаВБД", "ТипСлоя", "ТолькоЧтение".
//   "Платформа.Слои.УдалитьДетализацииИзОписанияСлоя"         TDeleteDetailsFromLayerDescription
//       "Слой", "ИменаДетализаций" (comma text): detail fields removed.
//   "Платформа.Слои.ЗаменитьСлойДетализацииВОписанииСлоя"     TReplaceDetailInCaptionDescription
//       "Слой", "ИмяДетализации", "НовыйАлиасСлоя"; "НовыйТипВключения",
//       "ТолькоЧтение".
//   "Платформа.Слои.ПересчитатьВычислимыеПоля"                TLayerRecalcFieldsController
//       "Слой"; "ПересоздатьВычПоля": formula fields computed again in
//       every record (no edit, no event).
//   "Платформа.Слои.ПолучитьСписокПолейОграниченияДетализации" TGetLinkedFieldsByDetailFieldName
//       "Слой", "ИмяПоля": "МаппингПолей" (variables: detail field = master
//       side) and "АлиасСлоя" of the detail.
//   "Платформа.Слои.ПодключитьАспектКДетализацииПоИмени"      TConnectAspectToLayerDetail
//       "ИмяДетализации", "ИмяТекущейДетализации" and the entries of
//       "Платформа.ПодключитьАспект", which runs for the named detail only.

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kSetFieldDescrControllerName = "Платформа.Слои.ЗадатьОписаниеПоля";
inline constexpr const char* kSetLayerDescrControllerName = "Платформа.Слои.ЗадатьОписаниеСлоя";
inline constexpr const char* kDeleteDetailsControllerName = "Платформа.Слои.УдалитьДетализацииИзОписанияСлоя";
inline constexpr const char* kReplaceDetailControllerName = "Платформа.Слои.ЗаменитьСлойДетализацииВОписанииСлоя";
inline constexpr const char* kRecalcFieldsControllerName = "Платформа.Слои.ПересчитатьВычислимыеПоля";
inline constexpr const char* kLinkedFieldsByDetailControllerName =
    "Платформа.Слои.ПолучитьСписокПолейОграниченияДетализации";
inline constexpr const char* kConnectAspectToDetailControllerName = "Платформа.Слои.ПодключитьАспектКДетализацииПоИмени";

// Field flags of run-time edits.
inline constexpr int kFieldInsertedAtRunTime = 4;
inline constexpr int kFieldChangedAtRunTime = 8;

class TSetFieldDescrForLayerField : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TSetLayerDescr : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDeleteDetailsFromLayerDescription : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TReplaceDetailInCaptionDescription : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TLayerRecalcFieldsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetLinkedFieldsByDetailFieldName : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectAspectToLayerDetail : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt
