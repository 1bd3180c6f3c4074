#pragma once
// Forming a new data version: classifier codes of an old assembly become
// codes of a new one through correspondence tables (ordinary layers whose
// caption names the old and new assembly, "СтарыйКод" and "НовыйКод", and
// the table, "Алиас"). The transition descriptions
// ("Платформа.Версионность.Формирование.ОписаниеПереходов") say which
// classifier groups a transition recodes, through which table
// ("TransferTable"), whether the table may be edited ("Блокировка") and
// which fields of the table hold the old and the new codes ("Состав").
//
// Registered (not in the server edition):
//   "Платформа.Слои.ПодключитьКонтроллерКДетализацииПоАлиасуСлоя"
//   "Платформа.Слои.ПодключитьКонтроллерКДетализацииУровняХ"
//   "Платформа.Версионность.Формирование.ПерекодироватьКлассификаторы"
//   "Платформа.Версионность.Формирование.ПоказатьТаблицуСоответствияВерсий"
//   "Платформа.Версионность.Формирование.ВыполнитьПереход"
// The step controller of a transition,
// "Платформа.Версионность.Формирование.КопироватьДанныеСПерекодировкой",
// is described data (the controller-description layer), never registered.

#include <string>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/itf/Controller.h"

namespace vt {

struct ILayer;

inline constexpr const char* kConnectToDetailByAliasName = "Платформа.Слои.ПодключитьКонтроллерКДетализацииПоАлиасуСлоя";
inline constexpr const char* kConnectToDetailLevelName = "Платформа.Слои.ПодключитьКонтроллерКДетализацииУровняХ";
inline constexpr const char* kRecodeClassifiersName = "Платформа.Версионность.Формирование.ПерекодироватьКлассификаторы";
inline constexpr const char* kShowTransferTableName =
    "Платформа.Версионность.Формирование.ПоказатьТаблицуСоответствияВерсий";
inline constexpr const char* kExecuteConversionName = "Платформа.Версионность.Формирование.ВыполнитьПереход";
inline constexpr const char* kCopyWithRecodingName = "Платформа.Версионность.Формирование.КопироватьДанныеСПерекодировкой";
inline constexpr const char* kTransitionsAlias = "Платформа.Версионность.Формирование.ОписаниеПереходов";

VT_DECLARE_EXCEPTION(EParamNotFoundException, EBaseException)

// Opens the handbooks of a correspondence table on the right assembly: the
// one of the old codes for a source field ("ИмяПоля" of the bag), of the new
// codes for a receiver field.
class TLayerChangeHandBookVersionAssignParamsController : public TAssignParamsController {
 public:
  void Perform(IParamValues* params) override;
  void AssignParams(IAssignParamsEvent* event) override;
  bool Finalized();

 protected:
  void DoFinalize() override;

 private:
  void assignForSource(IAssignParamsEvent* event);
  Ptr<IParamValues> params_;
  Ptr<ILayer> transitions_;
};

// Shows a correspondence table: its read-only flag from the group's
// "Блокировка" (kept as it is when the transition or group is not found)
// and the handbook assignment above on its parameter passing.
class TVersionningEditorController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Recodes the classifier fields of a layer through a correspondence table;
// the listed fields of a record are recoded together.
class TCopyVersionDataWithTransferTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Runs the steps of a transition in "ИДДействия" order, all in one update
// bracket: a failing step leaves the data as it was.
class TExecuteConversionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectControllerToLayerController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TConnectControllerToDetailLevevNoController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// 1 for a layer without a caption layer, else its caption's level plus 1.
int GetDetailLevel(ILayer* layer);

void InitModule_uVersioningController();

}  // namespace vt
