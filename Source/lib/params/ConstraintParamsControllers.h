#pragma once
// The named actions of constraint parameters and their collections, and the
// unit's registration table: every name it puts into "System.Controllers",
// in registration order, with its class and the way it is registered (one
// shared instance for every request, or a class that gives a new object per
// request). A row whose creator is still empty (its class is not built yet)
// registers nothing; such rows are what `vantor info --pending` lists.
//
// Between the rows "…Параметр.ПредставлениеПолучитьЗначение" and
// "…Параметр.Группировка.ДобавитьПараметр" the routine runs the
// registration of the amendment-parameter controllers, a routine of their
// own unit that does nothing until that unit puts its own in.
//
//   "Платформа.ПараметрыОграничений.ИнициализацияПараметров"  {"ПараметрыОграничений"}
//       initialises the collection (its parameters' init events in turn);
//   "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени"    {"ИмяПараметра", "Параметры"};
//   "…Параметр.ПолучитьЗначениеПоВыпадющемуСписку"             {"Параметр"} -> "Текст"
//       the caption of the parameter's value in its pick list;
//   "…Параметр.УстановитьЗначениеПоВыпадющемуСписку"           {"Параметр", "Текст"} -> "Результат"
//       the value of a caption set on the parameter.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

struct IParamDescription;

class TInitConstraintParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// The caption of the parameter's value: the pick-list item written
// "caption=value" whose value it is, else the value's text.
class TGetValueParamPickListController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Sets the value named by a caption of the pick list ("Результат" true);
// a failure answers false and goes no further.
class TSetValueParamPickListController : public TBaseObject, public virtual IController {
 public:
  virtual void SetValue(IParamDescription* param, const std::string& text);
  void Perform(IParamValues* params) override;
};

enum class TConstraintControllerKind : std::uint8_t {
  Instance,  // one shared object for every request
  Class,     // a new object per request
};

using TConstraintControllerCreator = Ptr<IController> (*)();

struct TConstraintControllerRow {
  const char* Name;
  const char* ClassName;
  TConstraintControllerKind Kind;
  TConstraintControllerCreator Create;  // nullptr: the class is still to come
};

// Names of the unit and of the amendment-parameter unit it calls.
inline constexpr const char* kConstraintParamsControllersUnit = "uConstraintParamsControllers";
inline constexpr const char* kModificationsConstraintParamsUnit = "uModificationsConstraintParamsControllers";
// The amendment registration runs after this many rows.
inline constexpr std::size_t kModificationsRoutineAfterRow = 58;

// The 64 rows in registration order.
const std::vector<TConstraintControllerRow>& ConstraintParamsControllerTable();

// Registers every row with a creator, in order, calling the amendment
// registration after row 58.
void RegisterConstraintParamsControllers();

// The unit's routine (the layers manager runs it only outside the server
// type).
void InitModule_uConstraintParamsControllers();

// The registration routine of the amendment-parameter controllers: nothing
// until their unit puts its own in; Reset puts the empty one back.
void SetModificationsConstraintParamsInitRoutine(std::function<void()> routine);
void ResetModificationsConstraintParamsInitRoutine();

// The names the table leaves out for want of a class, in order.
std::vector<const TConstraintControllerRow*> PendingConstraintParamsControllers();

}  // namespace vt
