#pragma once
// The parameter models behind parameter panels. The parameter subsystem
// implements them; panels and screens only hold them, hand them on and use
// them through these interfaces.
//
//  - IParamBase: the parameter model behind a row of a parameter panel.
//  - IParamDescription: one constraint parameter: name, caption, value and
//    its kind, mask, pick list, named values (its context) and child
//    parameters. It is an evented object: the controllers connected to its
//    events (choose button, values, results, children) give it behaviour.
//  - IConstraintParams: a named collection of constraint parameters, the
//    parameter model of a screen. Its named properties are the parameters
//    by name, and "Кэш", the object cache that holds them.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"

namespace vt {

struct IParamBase;
struct IParamsConstraint;

// An edit style of a panel parameter: the object inspector's editor button
// styles and property options, each as a comma list of names.
struct IParamBaseStyle : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual std::string Get_Name() = 0;
  virtual std::string Get_EditStyle() = 0;
  virtual std::string Get_Options() = 0;
};

// The description record of an edit style.
struct IParamBaseStyleDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_EditStyle() = 0;
  virtual void Set_EditStyle(const std::string& v) = 0;
  virtual std::string Get_Options() = 0;
  virtual void Set_Options(const std::string& v) = 0;
};

// The description record a panel parameter is made from.
struct IParamBaseDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual std::string Get_Caption() = 0;
  virtual void Set_Caption(const std::string& v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual Variant Get_Value() = 0;
  virtual void Set_Value(const Variant& v) = 0;
  virtual int Get_ValueType() = 0;
  virtual void Set_ValueType(int v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  virtual std::string Get_Mask() = 0;
  virtual void Set_Mask(const std::string& v) = 0;
  virtual bool Get_Edit() = 0;
  virtual void Set_Edit(bool v) = 0;
  virtual int Get_Position() = 0;
  virtual void Set_Position(int v) = 0;
  virtual bool Get_Enabled() = 0;
  virtual void Set_Enabled(bool v) = 0;
  virtual bool Get_Visible() = 0;
  virtual void Set_Visible(bool v) = 0;
  virtual int Get_Tag() = 0;
  virtual void Set_Tag(int v) = 0;
  virtual std::string Get_ListValues() = 0;
  virtual void Set_ListValues(const std::string& v) = 0;
  virtual Ptr<IParamBaseStyleDef> Get_ParamStyle() = 0;
  virtual void Set_ParamStyle(const Ptr<IParamBaseStyleDef>& v) = 0;
  virtual Ptr<IInterface> Get_Variables() = 0;
  virtual void Set_Variables(const Ptr<IInterface>& v) = 0;
  virtual Ptr<IInterface> Get_AssemblyRef() = 0;
  virtual void Set_AssemblyRef(const Ptr<IInterface>& v) = 0;
  // The controller connection descriptions of the parameter's events.
  virtual Ptr<IList> GetConnections() = 0;
  virtual std::string Get_ConditionType() = 0;
  virtual void Set_ConditionType(const std::string& v) = 0;
};

// A parameter assembly: the records one panel is built from.
struct IParamsAssemblyDef : virtual IInterface {
  virtual int Get_ID() = 0;
  virtual void Set_ID(int v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  // The records of the assembly (IParamBaseDef), in list order.
  virtual Ptr<IList> Get_Params() = 0;
};

// The parameter model behind a row of a parameter panel. Setters of the
// caption, value, operator, switch, pick list and position fire their
// events; reading the value fires "ПолучитьЗначениеПараметра" every time.
struct IParamBase : virtual IObject {
  virtual Ptr<IParamsConstraint> Get_Owner() = 0;
  virtual std::string Get_Caption() = 0;
  virtual void Set_Caption(const std::string& v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual Variant Get_Value() = 0;
  virtual void Set_Value(const Variant& v) = 0;
  virtual int Get_ValueType() = 0;
  virtual void Set_ValueType(int v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  virtual std::string Get_Mask() = 0;
  virtual void Set_Mask(const std::string& v) = 0;
  virtual bool Get_Edit() = 0;
  virtual int Get_Position() = 0;
  virtual void Set_Position(int v) = 0;
  virtual bool Get_Enabled() = 0;
  virtual void Set_Enabled(bool v) = 0;
  virtual bool Get_Visible() = 0;
  virtual int Get_Tag() = 0;
  virtual void Set_Tag(int v) = 0;
  virtual std::string Get_ListValues() = 0;
  virtual void Set_ListValues(const std::string& v) = 0;
  virtual Ptr<IParamBaseStyle> Get_ParamStyle() = 0;
  virtual void Set_ParamStyle(const Ptr<IParamBaseStyle>& v) = 0;
  virtual void Refresh() = 0;
  virtual Ptr<IList> GetConnections() = 0;
  virtual std::string Get_TypeConstraint() = 0;
  virtual void Set_TypeConstraint(const std::string& v) = 0;
  virtual std::string Get_ConditionType() = 0;
  virtual void Set_ConditionType(const std::string& v) = 0;
  virtual void StdEditButtonClick(IParamValues* params) = 0;
  virtual void StdGetResult(IParamValues* params) = 0;
  virtual void StdGetValue(IParamValues* params) = 0;
  virtual void StdSetValue(IParamValues* params) = 0;
  virtual void StdGetCheckState(IParamValues* params) = 0;
  virtual void StdSetCheckState(IParamValues* params) = 0;
  virtual Ptr<IStringKeyMap> Get_ChildParams() = 0;
  virtual Ptr<IList> Get_History() = 0;
  virtual void ClearLayerParams() = 0;
};

// The parameter panel model: parameters in the order of their positions.
struct IParamsConstraint : virtual IObject {
  virtual Ptr<IList> Get_Params() = 0;
  virtual Ptr<IList> Get_ParamsDef() = 0;
  // A missing record gives no parameter; the new one is appended.
  virtual void AddParam(const Ptr<IParamBaseDef>& record, Ptr<IParamBase>& param) = 0;
  virtual void DeleteParam(const Ptr<IParamBase>& param) = 0;
  // The last parameter of the name (letter case ignored); nil when none.
  virtual void FindParam(const std::string& name, Ptr<IParamBase>& param) = 0;
};

// Kinds of value of a constraint parameter.
enum TParamValueType : int {
  pvtNone = 0,
  pvtInteger = 1,
  pvtFloat = 2,
  pvtDate = 4,
  pvtFlag = 5,
};

// Events of a constraint parameter that other subsystems fire or answer.
inline constexpr const char* kParamChooseEvent = "ВызватьСправочник";
inline constexpr const char* kParamChildAddedEvent = "ДобавлениеПодчиненногоПараметра";

struct IParamDescription : virtual IObject {
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual std::string Get_DisplayName() = 0;
  virtual void Set_DisplayName(const std::string& v) = 0;
  virtual int Get_ValueType() = 0;
  virtual void Set_ValueType(int v) = 0;
  virtual std::string Get_Mask() = 0;
  virtual void Set_Mask(const std::string& v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  virtual int Get_Position() = 0;
  virtual void Set_Position(int v) = 0;
  virtual bool Get_ActiveParam() = 0;
  virtual void Set_ActiveParam(bool v) = 0;
  virtual bool Get_ReadOnly() = 0;
  virtual void Set_ReadOnly(bool v) = 0;
  virtual std::string Get_PickList() = 0;
  // An empty text clears the list; any other text becomes the list when it
  // is empty, else is appended after a comma.
  virtual void Set_PickList(const std::string& v) = 0;
  virtual Variant Get_Value() = 0;
  virtual void Set_Value(const Variant& v) = 0;
  // Written through the properties "ЭтоСправочник" and "ЭтоСписок".
  virtual bool Get_IsHandBook() = 0;
  virtual bool Get_IsPickList() = 0;
  // The parameter's named values, refreshed from its owner's on every read.
  virtual Ptr<IVariables> Get_Context() = 0;
  virtual Ptr<IStringKeyMap> Get_ChildParams() = 0;
  virtual Ptr<IList> Get_ChildParamsList() = 0;
  virtual int Get_CheckState() = 0;
  virtual void Set_CheckState(int v) = 0;
  virtual Variant Get_PropertyValue(const std::string& name) = 0;
  virtual void Set_PropertyValue(const std::string& name, const Variant& value) = 0;
  virtual bool Get_Expandable() = 0;
  virtual void Set_Expandable(bool v) = 0;
  // A bare child of the name; nil when a child of that name exists.
  virtual Ptr<IParamDescription> CreateChildParam(const std::string& name) = 0;
  // Adds a child under its name; answers the child that had the name before
  // (nil when none). Only a new name fires "ДобавлениеПодчиненногоПараметра".
  virtual Ptr<IParamDescription> AddChildParam(const Ptr<IParamDescription>& child) = 0;
  // Answers the child removed (nil when the name was not there).
  virtual Ptr<IParamDescription> DeleteChildParam(const Ptr<IParamDescription>& child) = 0;
  virtual Ptr<IParamDescription> GetOwnerParam() = 0;
  virtual void ClearChildParamsList() = 0;
  virtual void Init(IParamValues* params) = 0;
  // The parameter's result variables (a new object).
  virtual Ptr<IVariables> GetResult() = 0;
  virtual bool Get_SyncLock() = 0;
  virtual void Set_SyncLock(bool v) = 0;
  // The switches of the owner chain and of the parameter (a new object).
  virtual Ptr<IVariables> Get_ParamsSet() = 0;
  // Adds a switch unless the chain already has its name.
  virtual void Set_ParamInSet(const std::string& name, const Variant& value) = 0;
};

struct IConstraintParams : virtual IObject {
  virtual Variant Get_PropertyValue(const std::string& name) = 0;
  virtual void Set_PropertyValue(const std::string& name, const Variant& value) = 0;
  // Puts the parameter under its name (a parameter of that name goes first).
  virtual void AddParam(const Ptr<IParamDescription>& param) = 0;
  virtual void DeleteParam(const std::string& name) = 0;
  virtual void Init(IParamValues* params) = 0;
  // The result variables of every parameter, merged (a new object).
  virtual Ptr<IVariables> GetResult() = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IParamBase, "{118B1BFE-2207-445C-8F82-15F12532F51D}")
VT_INTERFACE_ID(vt::IParamsConstraint, "{9AAF9A93-EADF-4BE0-B1EF-D38AF425DD85}")
VT_INTERFACE_ID(vt::IParamBaseStyle, "{54DF1DD3-1F94-4094-9054-F84C8843F273}")
VT_INTERFACE_ID(vt::IParamBaseStyleDef, "{D931AE86-1CF0-401F-9C88-357CEE45A13D}")
VT_INTERFACE_ID(vt::IParamBaseDef, "{9FA4046B-5F68-43D8-A6BB-C3A41D1A3E58}")
VT_INTERFACE_ID(vt::IParamsAssemblyDef, "{0C69D59E-B2B2-44E7-B347-B80EA978D70B}")
VT_INTERFACE_ID(vt::IParamDescription, "{74DB9982-23D9-42D8-A3C2-9449AEA8DCA0}")
VT_INTERFACE_ID(vt::IConstraintParams, "{A011C62A-9829-4B55-9FD6-DDA5835037CC}")
