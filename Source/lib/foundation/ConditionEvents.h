#pragma once
// Layer events that carry an object of their own in the parameter bag.
//
// Condition events: the firing object (a layer opening its data, an entity
// list, the layer cache) fires the event with "ОписаниеОграничений" = a
// TConditionEvent and "Контекст" = the context. The event's delegate, a
// TConditionDelegate, asks every handler for a condition on its own copy of
// the bag and joins the answers with AND into the bag's "Результат".
// Condition handlers derive from TConditionController.
//
// Parameter-passing events: "ОписаниеПередачи" = a TAssignParamsEvent that
// hands source values, target values and a renaming to the handlers
// (TAssignParamsController descendants), which copy values from the one to
// the other. Scripts and object paths reach its parts as named properties.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/foundation/Implementator.h"
#include "lib/foundation/PropsAccessor.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

struct IVariables;
struct IDocCondition;
struct IAdvancedConditionConstructor;

// Bag entries of the two kinds of events.
inline constexpr const char* kConditionEventParam = "ОписаниеОграничений";
inline constexpr const char* kConditionContextParam = "Контекст";
inline constexpr const char* kAssignParamsEventParam = "ОписаниеПередачи";
// The process-wide condition constructor's name in the object factory.
inline constexpr const char* kConditionConstructorName = "DocumentConditions.ConditionConstructor";
// The process-wide condition constructor (that named object). Raises
// vt::Exception "uLayerHelpers.ConditionConstructor = nil" when it is
// missing or is no condition constructor.
Ptr<IAdvancedConditionConstructor> ConditionConstructor();
// The name under which the object factory creates TAssignParamsEvent.
inline constexpr const char* kAssignParamsEventClass = "System.AssignParamsEvent";

// ---- Condition events --------------------------------------------------

struct IConditionEvent : virtual IInterface {
  // The context of the request (a layer's context), nil when none.
  virtual Ptr<IVariables> Get_Params() = 0;
  // The object whose conditions are asked (usually a layer), may be nil.
  virtual Ptr<IInterface> Get_Sender() = 0;
  // 1: the condition goes into the database query that loads the data;
  // 0: it filters records already in memory.
  virtual std::uint8_t Get_Mode() = 0;
};

class TConditionEvent : public TInterfacedObject, public virtual IConditionEvent {
 public:
  TConditionEvent(Ptr<IInterface> sender, Ptr<IVariables> params, std::uint8_t mode);
  ~TConditionEvent() override;
  Ptr<IVariables> Get_Params() override;
  Ptr<IInterface> Get_Sender() override { return sender_; }
  std::uint8_t Get_Mode() override { return mode_; }

 private:
  Ptr<IInterface> sender_;
  Ptr<IVariables> params_;
  std::uint8_t mode_;
};

// Handlers of condition events that script delegates make.
struct IConditionListener : virtual IEventListener {
  // The handler's condition for the event, nil for none.
  virtual void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) = 0;
};

// The delegate of a condition event.
//
// Perform (bag): nothing while disabled. Otherwise the named object
// "DocumentConditions.ConditionConstructor" must exist (raises
// "TConditionDelegate.Perform: не задан конструктор для ограничений" before
// any handler runs, even with none connected). Every listener, in order, is
// performed on its own copy of the bag, so that it sees the bag as the event
// delivered it (less a "Результат" the caller put there, which would
// otherwise count as the answer of a handler that answered nothing); a copy that then holds a condition under "Результат" adds it
// to the joined one: the first becomes it, each later one gives the
// constructor's AND (code 14) of the joined condition and the new one. An
// answer that is no condition raises (interface query error). When any
// handler answered, the bag's "Результат" is the joined condition; otherwise
// the bag is left unchanged. Errors of a handler pass to the firing code.
class TConditionDelegate : public TControllerDelegate {
 public:
  explicit TConditionDelegate(std::string eventName, int kind = dkPlain);
  void Perform(IParamValues* params) override;
};

// Base of every condition controller: a descendant overrides GetCondition
// and nothing else.
//
// Perform (bag): the bag's "ОписаниеОграничений" must hold an
// IConditionEvent ("TConditionController.Perform: Params[ОписаниеОграничений]
// = nil" when it is absent or empty, "... <> IConditionEvent" when it holds
// something else); the condition GetCondition answers (nil: no restriction)
// is written under "Результат".
class TConditionController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  virtual void GetCondition(IConditionEvent* event, Ptr<IDocCondition>& condition) = 0;
};

// ---- Parameter-passing events ------------------------------------------

struct IAssignParamsEvent : virtual IInterface {
  virtual Ptr<IVariables> Get_SourceParams() = 0;
  virtual Ptr<IVariables> Get_DestParams() = 0;
  virtual Ptr<IObject> Get_Sender() = 0;
  // The code the firing code chose: 0 amendments, 1 a source layer's
  // context, 2 and 4 the layer checker, 3 a handbook's context, 5 a detail,
  // 6 a natural-key check, 7 a referential check, 8 an accounting register.
  virtual int Get_AssignVariant() = 0;
  virtual void Set_SourceParams(const Ptr<IVariables>& value) = 0;
  virtual void Set_DestParams(const Ptr<IVariables>& value) = 0;
  virtual void Set_Sender(const Ptr<IObject>& value) = 0;
  virtual void Set_AssignVariant(int value) = 0;
  // The renaming: items "old name=new name"; none until first set.
  virtual bool HasRenameMapping() = 0;
  virtual std::vector<std::string> Get_RenameMapping() = 0;
  // Sets the renaming from comma text (making it on first use).
  virtual void SetRenameMapping(const std::string& commaText) = 0;
  // The new name of an item of the renaming (names compared ignoring case),
  // else the name itself.
  virtual std::string RenameParam(const std::string& name) = 0;
};

// Handlers of parameter-passing events that script delegates make.
struct IAssignParamsListener : virtual IEventListener {
  virtual void AssignParams(IAssignParamsEvent* event) = 0;
};

// The parameter-passing event. Named properties (IPropsAccessor), compared
// ignoring case:
//   "ПараметрыИсточника"    the source values (written: a variables object)
//   "ПараметрыПриемника"    the target values (written: a variables object)
//   "Объект"                the sender (written: an IObject)
//   "ВариантПрисвоения"     the assignment variant (integer)
//   "МаппингПереименования" the renaming as comma text ("" without one)
// Writing an object that lacks the interface raises (interface query
// error); any other name reads as null and writes nothing.
class TAssignParamsEvent : public TInterfacedObject,
                           public virtual IAssignParamsEvent,
                           public virtual IPropsAccessor,
                           public virtual IImplementator {
 public:
  TAssignParamsEvent();
  TAssignParamsEvent(Ptr<IObject> sender, Ptr<IVariables> sourceParams, Ptr<IVariables> destParams,
                     int assignVariant);
  ~TAssignParamsEvent() override;

  Ptr<IVariables> Get_SourceParams() override;
  Ptr<IVariables> Get_DestParams() override;
  Ptr<IObject> Get_Sender() override { return sender_; }
  int Get_AssignVariant() override { return assignVariant_; }
  void Set_SourceParams(const Ptr<IVariables>& value) override;
  void Set_DestParams(const Ptr<IVariables>& value) override;
  void Set_Sender(const Ptr<IObject>& value) override { sender_ = value; }
  void Set_AssignVariant(int value) override { assignVariant_ = value; }
  bool HasRenameMapping() override { return hasRename_; }
  std::vector<std::string> Get_RenameMapping() override { return rename_; }
  void SetRenameMapping(const std::string& commaText) override;
  std::string RenameParam(const std::string& name) override;

  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  // The five properties in the order above: name, type, current value.
  Ptr<IList> EnumProps() override;

  // For scripts: a new variables object with the four parts (the sender in
  // its face for scripts) and, only with a renaming, its comma text.
  Variant GetImplementator() override;
  // The event itself (IAssignParamsEvent).
  Variant GetObject() override;

 private:
  Ptr<IVariables> source_, dest_;
  Ptr<IObject> sender_;
  int assignVariant_ = 0;
  bool hasRename_ = false;
  std::vector<std::string> rename_;
};

// Creates a new, empty TAssignParamsEvent for "System.AssignParamsEvent".
class TAssignParamsEventFactory : public TBaseObject, public virtual IObjectFactory {
 public:
  bool ClassSupported(const std::string& className) override;
  Ptr<IInterface> CreateObject(const std::string& className, IParamValues* params) override;
  std::vector<std::string> GetSupportedClassNames() override { return {kAssignParamsEventClass}; }
  Ptr<IInterface> GetChild(const std::string&) override { return nullptr; }
};

// Base of parameter-passing handlers: Perform hands the event of the bag's
// "ОписаниеПередачи" to AssignParams once ("TAssignParamsController.Perform:
// Params[ОписаниеПередачи] = nil" when it is absent or empty, "... <>
// IAssignParamsEvent" when it holds something else).
class TAssignParamsController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  virtual void AssignParams(IAssignParamsEvent* event) = 0;
};

// The comma-text routines (CommaTextToStrings, StringsToCommaText) are the
// platform's (platform/text/Text.h).

// Registers TAssignParamsEventFactory in the object factory under
// "System.AssignParamsEvent".
void InitModule_ConditionEvents();

}  // namespace vt
