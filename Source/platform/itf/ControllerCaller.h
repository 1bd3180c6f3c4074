#pragma once
// Controller callers (a controller wrapped with a parameter mapping and call
// conditions), connection descriptions and live connections.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Collections.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TAbstractControllerCaller;

// Direction codes of a parameter mapping.
enum TMappingDirection : int {
  mdIn = 0,     // source -> callee's bag, before the call
  mdOut = 1,    // callee's bag -> source, after the call
  mdInOut = 2,  // both
};

// One parameter of a caller: the callee's entry and where its value comes
// from (source name and source string).
struct ICallerParamMappingDef : virtual IInterface {
  virtual std::string Get_ParamName() = 0;
  virtual void Set_ParamName(const std::string& v) = 0;
  virtual std::string Get_SourceName() = 0;
  virtual void Set_SourceName(const std::string& v) = 0;
  virtual std::string Get_SourceString() = 0;
  virtual void Set_SourceString(const std::string& v) = 0;
  virtual int Get_Direction() = 0;
  virtual void Set_Direction(int v) = 0;
  virtual std::string Get_Converter() = 0;
  virtual void Set_Converter(const std::string& v) = 0;
};

class TCallerParamMappingDefImpl : public TBaseObject, public virtual ICallerParamMappingDef {
 public:
  TCallerParamMappingDefImpl() = default;
  TCallerParamMappingDefImpl(std::string paramName, std::string sourceName, std::string sourceString,
                             int direction = mdIn, std::string converter = "");
  // A copy of any mapping description.
  explicit TCallerParamMappingDefImpl(ICallerParamMappingDef* source);

  std::string Get_ParamName() override { return paramName_; }
  void Set_ParamName(const std::string& v) override { paramName_ = v; }
  std::string Get_SourceName() override { return sourceName_; }
  void Set_SourceName(const std::string& v) override { sourceName_ = v; }
  std::string Get_SourceString() override { return sourceString_; }
  void Set_SourceString(const std::string& v) override { sourceString_ = v; }
  int Get_Direction() override { return direction_; }
  void Set_Direction(int v) override { direction_ = v; }
  std::string Get_Converter() override { return converter_; }
  void Set_Converter(const std::string& v) override { converter_ = v; }
  Ptr<IObject> Clone() override { return Make<TCallerParamMappingDefImpl>(this); }
  std::string ToString() override;

 private:
  std::string paramName_, sourceName_, sourceString_, converter_;
  int direction_ = mdIn;
};

// Parses a mapping text: comma-separated items "name<Source:string" (into
// the callee; "=" means the same), "name>Source:string" (back after the
// call) or "name<>Source:string" (both). The source is split at its first
// ":"; without one the source name is empty and the whole text is the
// source string. Blank items are skipped; names are trimmed. An item
// without a direction raises EIllegalArgumentException. Answers a new list
// of TCallerParamMappingDefImpl.
Ptr<IList> ParseParamsMapping(const std::string& text);

// One compiled operation of a call condition (filled by the condition
// compiler registered as "Платформа.Системные.СкомпилироватьУсловиеВызова").
struct TControllerCallerOperation {
  std::uint8_t code = 0;
  Variant left, right;
  std::uint8_t leftKind = 0, rightKind = 0;
  Variant result;
};

// A compiled call condition; a count of zero or less always holds.
class TControllerCallerCondition : public TBaseObject {
 public:
  int Count = 0;
  std::vector<TControllerCallerOperation> Operations;
};

inline constexpr const char* kConditionCompilerName = "Платформа.Системные.СкомпилироватьУсловиеВызова";

struct IControllerConditionCompiler : virtual IInterface {
  // Compiles the text into the condition; true when at least one operation
  // resulted; raises on errors.
  virtual bool CompileExpression(const std::string& text, TControllerCallerCondition& condition) = 0;
  // Runs the condition for the caller and bag; true for an empty condition.
  virtual bool ExpressionResult(TAbstractControllerCaller* caller, IParamValues* params,
                                TControllerCallerCondition& condition) = 0;
};

// A controller performed through a parameter mapping and call conditions.
//
// Perform (bag):
// 1. Every condition must hold (each is compiled on first use by the
//    registered condition compiler, then kept); otherwise nothing happens.
// 2. Without mappings the controller is performed with the caller's own
//    bag (the base GetParamsForCall answers it). With mappings the callee
//    gets the bag of GetParamsForCall (the base: a new empty bag); every
//    mapping of direction in (or in/out) puts the value that
//    GetValueFromSource finds, passed through PrepareValue, under its
//    parameter name (nothing when no value is found).
// 3. After the call, every mapping of direction out (or in/out) whose
//    parameter the callee's bag holds writes it, through PrepareValue, by
//    SetValueToSource. Errors of the controller pass to the caller and no
//    output is written.
class TAbstractControllerCaller : public TBaseObject, public virtual IController {
 public:
  explicit TAbstractControllerCaller(Ptr<IController> controller, const std::string& mappingText = "");

  void Perform(IParamValues* params) override;

  // Appends the ICallerParamMappingDef items of a list (other items raise
  // EIllegalArgumentException).
  void AddParamsMapping(IList* mappings);
  void AddParamMapping(const Ptr<ICallerParamMappingDef>& mapping);
  // Adds a call condition (blank texts are ignored); all must hold.
  void AddCondition(const std::string& text);
  const std::vector<std::string>& Conditions() const { return conditions_; }
  // True when every condition holds for the bag.
  bool CheckConditions(IParamValues* params);

  Ptr<IController> GetController() const { return controller_; }
  // The caller's own mapping list (of ICallerParamMappingDef).
  Ptr<IList> GetParamsMapping() const { return mappings_; }

  // Value hooks. Source names of the base (compared exactly):
  //  "" and "Параметры": the bag's entry named by the source string (read:
  //     false when absent; write: set);
  //  "Константа": the source string itself (read only);
  //  "Фабрика": the object factory's named object (read only; false when
  //     absent);
  //  "Настройки": the system property (read: false when unset; write: set
  //     as text);
  //  "Контроллер": the "Результат" of the named controller performed on a
  //     copy of the bag (read only; false when it answers nothing).
  // Reads of other sources answer false; writes to sources that take no
  // value raise EIllegalArgumentException.
  virtual bool GetValueFromSource(IParamValues* params, const std::string& sourceName, Variant& value,
                                  const std::string& sourceString);
  virtual void SetValueToSource(IParamValues* params, const std::string& sourceName, const Variant& value,
                                const std::string& sourceString);
  virtual Ptr<IParamValues> GetParamsForCall(IParamValues* params);
  // The base passes the value unchanged.
  virtual Variant PrepareValue(const Variant& value, ICallerParamMappingDef* mapping);

 protected:
  void DoFinalize() override;

 private:
  Ptr<IController> controller_;
  Ptr<IList> mappings_;
  std::vector<std::string> conditions_;
  std::vector<Ptr<TControllerCallerCondition>> compiled_;  // parallel; nil until compiled
};

// Description of one controller connection.
struct IControllerConnectionDef : virtual IInterface {
  virtual std::string Get_ObjectPath() = 0;
  virtual void Set_ObjectPath(const std::string& v) = 0;
  virtual std::string Get_PointName() = 0;
  virtual void Set_PointName(const std::string& v) = 0;
  virtual std::string Get_ControllerName() = 0;
  virtual void Set_ControllerName(const std::string& v) = 0;
  virtual Ptr<IList> Get_ParamsMapping() = 0;  // of ICallerParamMappingDef
  virtual bool Get_Disabled() = 0;
  virtual void Set_Disabled(bool v) = 0;
  virtual int Get_Priority() = 0;
  virtual void Set_Priority(int v) = 0;
  virtual std::string Get_Condition() = 0;
  virtual void Set_Condition(const std::string& v) = 0;
};

class TControllerConnectionDefImpl : public TBaseObject, public virtual IControllerConnectionDef {
 public:
  TControllerConnectionDefImpl();
  // A copy of any description (its mappings copied one by one).
  explicit TControllerConnectionDefImpl(IControllerConnectionDef* source);

  std::string Get_ObjectPath() override { return objectPath_; }
  void Set_ObjectPath(const std::string& v) override { objectPath_ = v; }
  std::string Get_PointName() override { return pointName_; }
  void Set_PointName(const std::string& v) override { pointName_ = v; }
  std::string Get_ControllerName() override { return controllerName_; }
  void Set_ControllerName(const std::string& v) override { controllerName_ = v; }
  Ptr<IList> Get_ParamsMapping() override { return mappings_; }
  bool Get_Disabled() override { return disabled_; }
  void Set_Disabled(bool v) override { disabled_ = v; }
  int Get_Priority() override { return priority_; }
  void Set_Priority(int v) override { priority_ = v; }
  std::string Get_Condition() override { return condition_; }
  void Set_Condition(const std::string& v) override { condition_ = v; }
  Ptr<IObject> Clone() override { return Make<TControllerConnectionDefImpl>(this); }

 private:
  std::string objectPath_, pointName_, controllerName_, condition_;
  Ptr<IList> mappings_;
  bool disabled_ = false;
  int priority_ = 0;
};

// A live (or kept, unconnected) connection of a controller to a point.
struct IControllerConnection : virtual IInterface {
  virtual Ptr<IController> Get_Controller() = 0;
  virtual std::string Get_ObjectPath() = 0;
  virtual Ptr<IConnectionPoints> Get_ConnectionPoints() = 0;
  virtual void Set_ConnectionPoints(const Ptr<IConnectionPoints>& points) = 0;
  virtual std::string Get_PointName() = 0;
};

class TControllerConnection : public TBaseObject, public virtual IControllerConnection {
 public:
  TControllerConnection(Ptr<IConnectionPoints> points, Ptr<IController> controller, std::string objectPath,
                        std::string pointName);

  Ptr<IController> Get_Controller() override { return controller_; }
  std::string Get_ObjectPath() override { return objectPath_; }
  Ptr<IConnectionPoints> Get_ConnectionPoints() override { return points_; }
  void Set_ConnectionPoints(const Ptr<IConnectionPoints>& points) override { points_ = points; }
  std::string Get_PointName() override { return pointName_; }

  // Connects the controller to the point of the given points (disconnecting
  // it from the present ones first) and keeps them.
  void Connect(const Ptr<IConnectionPoints>& points);
  // Disconnects the controller from its points (if any) and forgets them.
  void Disconnect();

 protected:
  void DoFinalize() override;

 private:
  Ptr<IConnectionPoints> points_;
  Ptr<IController> controller_;
  std::string objectPath_, pointName_;
};

}  // namespace vt
