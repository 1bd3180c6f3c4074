#pragma once
// Rights on layers. The records of "Платформа.Права.ПраваПользователейНаСлои"
// and "Платформа.Права.ПраваГруппНаСлои" (a layer alias, a login or group
// name, an optional "Фильтр" and one verdict per operation) become:
//  - the right provider of the protected-object type "Слой", filed with the
//    rights manager "RightSystemInfoManager" when the unit starts;
//  - a query restriction for the current user (GenerateRestrictionsByRights,
//    the controllers "Платформа.Слои.Права.ДобавитьПараметрыДляСлоя" and
//    "Платформа.Слои.Права.ПолучитьОграниченияПоПравам");
//  - an edit lock "БлокировкаДляПрав" of a layer's lock schema
//    ("Платформа.Слои.Права.ПодключитьРазрешениеРедактирования"), whose
//    condition "Платформа.Слои.Права.РазрешитьРедактирование" blocks editing
//    without the right "Изменение".
//
// A verdict: null denies, the integer 2 says nothing, any other value is a
// Boolean. Records are chosen by comparing values (an alias, login or group
// name holding a quote matches only itself); "Фильтр" texts are parsed by the
// condition constructor, their literals bound.
//
// The current user's login (and groups) are read on every call, so a change
// of user is seen at once; the rights records themselves stay cached by the
// provider until Refresh.
//
// Rights on the operations of screens: the records of
// "Платформа.Права.ПраваГруппНаОперации" and
// "Платформа.Права.ПраваПользователейНаОперации" (an interface of
// "Платформа.Интерфейсы.ОписаниеИнтерфейсов", a control path, "Запретить")
// hide and disable the controls the current user may not use
// ("Платформа.Слои.Права.ПроверитьПраваГруппНаОперации").

#include <map>
#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LockItf.h"
#include "lib/workflow/RightSystemInfo.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;
struct IParamValues;

inline constexpr const char* kLayerRightsUserLayer = "Платформа.Права.ПраваПользователейНаСлои";
inline constexpr const char* kLayerRightsGroupLayer = "Платформа.Права.ПраваГруппНаСлои";
inline constexpr const char* kLayerObjectType = "Слой";
inline constexpr const char* kRightsLockName = "БлокировкаДляПрав";
inline constexpr int kRightsLockOrder = 2147483647;

inline constexpr const char* kIsBlockedLayerController = "Платформа.Слои.Права.РазрешитьРедактирование";
inline constexpr const char* kAddLockRightController = "Платформа.Слои.Права.ПодключитьРазрешениеРедактирования";
inline constexpr const char* kGenerateRightParamsController = "Платформа.Слои.Права.ДобавитьПараметрыДляСлоя";
inline constexpr const char* kConditionsByRightsController = "Платформа.Слои.Права.ПолучитьОграниченияПоПравам";
inline constexpr const char* kRightsSaveCheckController = "Платформа.Слои.Права.ПроверитьПравоИзменения";
inline constexpr const char* kCheckOperationRightsController = "Платформа.Слои.Права.ПроверитьПраваГруппНаОперации";
inline constexpr const char* kGroupOperationRightsLayer = "Платформа.Права.ПраваГруппНаОперации";
inline constexpr const char* kUserOperationRightsLayer = "Платформа.Права.ПраваПользователейНаОперации";

// The right provider of layers: the object is a layer (an ILayer value).
// The unfiltered records of each alias are cached; the records whose
// "Фильтр" is false on the layer's current record are dropped on every call.
class TLayerRightSystemInfoProvider : public TCommonRightSystemInfoProvider, public virtual IRefreshable {
 public:
  TLayerRightSystemInfoProvider();

  // "АлиасСлоя" = the layer's alias.
  Ptr<IStringKeyMap> GetPrimaryKey(const Variant& object) override;
  Ptr<IList> GetUserRightDefsForObj(const Variant& object) override;
  Ptr<IList> GetGroupRightDefsForObj(const Variant& object) override;
  // Raises ENotImplemented.
  Ptr<IList> GetObjectIds() override;
  std::string GetObjectType() override { return kLayerObjectType; }
  // Empties both caches.
  void Refresh() override;

  // The records, in order, whose "Фильтр" is null or true on the layer.
  static Ptr<IList> FilterByLayer(IList* records, ILayer* layer);
  // The filter text evaluated over the layer's current record.
  static bool IsLayerMatch(ILayer* layer, const std::string& filter);

 protected:
  void DoFinalize() override;

 private:
  std::map<std::string, Ptr<IList>> userCache_, groupCache_;
};

// Adds to the bag's "Condition" the restriction of the layer for the user
// and the operation (joined by AND with a condition already there). Nothing
// is added on the remote-workplace server or for a layer without rights
// records. A "Фильтр" the condition constructor cannot parse raises its
// error.
void GenerateRestrictionsByRights(IParamValues* params, const std::string& layerAlias, const std::string& userLogin,
                                  const std::string& operation);

// "Платформа.Слои.Права.ДобавитьПараметрыДляСлоя": "Параметры" (a bag or the
// host's variables), "АлиасСлоя", optional "ТипПрав" ("Просмотр",
// "Изменение" or "Использование"; any other leaves the bag as it is).
class TGenerateRightParams : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.Права.ПолучитьОграниченияПоПравам": a condition handler of
// a layer; "Результат" is the restriction of "Просмотр", nil without one.
class TGetConditionsByRights : public TConditionController {
 public:
  void Perform(IParamValues* params) override;
  void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) override;
};

// "Платформа.Слои.Права.РазрешитьРедактирование": blocked unless the user
// may change both the layer and the main layer.
class TIsBlockedLayer : public TBaseObject, public virtual IController, public virtual ILockController {
 public:
  void Perform(IParamValues* params) override;
  bool IsBlocked(ILayer* layer, ILayer* mainLayer, bool& noCache) override;
};

// "Платформа.Слои.Права.ПроверитьПравоИзменения", connected to
// "ДоСохраненияИзменений" of every layer the layers manager makes: refuses
// the save of "Слой" when the current user may not change it ("Изменение"
// of the rights provider, asked for each inserted, changed or deleted
// record, so that a "Фильтр" speaks about that record) or, for a detail,
// the topmost header at its current record. Layers without rights records
// and a run for nobody pass; nothing is saved after a refusal.
class TLayerRightsSaveCheck : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The message of a refused change of the layer.
std::string NoChangeRightMessage(const std::string& alias);

// "Платформа.Слои.Права.ПодключитьРазрешениеРедактирования":
// "СхемаБлокировок", "АлиасСлоя": two locks "БлокировкаДляПрав" (the main
// layer, every detail) when the layer has rights records.
class TAddLockRightToLayer : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "Платформа.Слои.Права.ПроверитьПраваГруппНаОперации", run when a screen's
// form is built: "Интерфейс" (a user interface, TDeclaredUserInterface or
// TStdUserInterface; another kind is refused with its class name) and
// "Форма" (its view). The interface is found by its name; a record's
// "Кнопка" names a control by a dotted path from the form or by its plain
// name anywhere in the form's tree of views (two paths reaching one control
// count as one). Every group record of one of the user's groups with
// "Запретить" above 0 is a vote against the control; then the user's own
// record decides alone ("Запретить" 1 hides, 0 shows whatever the groups
// voted). A control with a vote against it is hidden and disabled, so that
// neither its shortcut nor a programmatic click reaches it; controls are
// never shown here. A run for nobody (no current user) hides nothing.
class TCheckOperationRights : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Files the layer right provider with "RightSystemInfoManager"; raises
// EClassNotSupported "RightSystemInfoManager" when the service is missing.
void RegisterLayerRightsProvider();

}  // namespace vt
