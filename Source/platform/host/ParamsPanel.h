#pragma once
// The host's parameter panel: a collection of named parameters shown in an
// object inspector, each with a caption, a value text, a check mark, a tag,
// a pick list and named inspector properties. A parameter fires its events
// (set value, get value, edit button, get result, create session, set and
// get check state) to the sinks advised on its connection point of the
// parameter-events interface; the sinks may change the value text or the
// result passed to them by reference. The project offers the panel under
// the service name "IParamsCollection".
//
//   Ptr<IParamsCollection> panel = NewParamsPanel();
//   Ptr<IParam> p = panel->InsertParam(0);
//   p->Set_Name("Сумма");
//   ConnectSink(p.get(), kParamEventsIid, sink);   // the sink sees every event
//   p->Set_Value("12,5");                           // set-value event first
//
// Names are compared ignoring case. The host's own parameters "СлоиТип",
// "ТипДатыУнивер", "НачальнаяДата" and "КонечнаяДата" stand first in a panel
// made with them.

#include <string>
#include <utility>
#include <vector>

#include "platform/automation/ConnectionPoints.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Exceptions.h"

namespace vt {

class TObjectInspector;
struct IParamsCollection;

inline constexpr const char* kParamsCollectionService = "IParamsCollection";

VT_DECLARE_EXCEPTION(EParamsPanelError, EBaseException)

// A list of texts (the pick list of a parameter).
struct IStrings : virtual IInterface {
  virtual int Count() = 0;
  virtual std::string Item(int index) = 0;  // raises for an index out of range
  virtual void Clear() = 0;
  virtual void Add(const std::string& text) = 0;
};

struct IParam : virtual IDispatch {
  virtual int Get_Index() = 0;
  virtual std::string Get_Caption() = 0;
  virtual void Set_Caption(const std::string& v) = 0;
  // Writing fires the set-value event; the text the sinks leave is kept.
  virtual std::string Get_Value() = 0;
  virtual void Set_Value(const std::string& v) = 0;
  // Writing fires the set-check-state event.
  virtual bool Get_Checked() = 0;
  virtual void Set_Checked(bool v) = 0;
  virtual int Get_Tag() = 0;
  virtual void Set_Tag(int v) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual void Set_ChoiceOnly(bool v) = 0;
  virtual bool Get_Visible() = 0;
  virtual void Set_Visible(bool v) = 0;
  virtual int Get_Level() = 0;
  virtual void Set_Level(int v) = 0;
  // 0 read-only, 1 check item, 2 pick list, 4 edit button, 6 pick list with
  // button, 130 date; a linked parameter has 4 added.
  virtual int Get_EditorKind() = 0;
  virtual void Set_EditorKind(int v) = 0;
  virtual Ptr<IStrings> Get_PickList() = 0;
  virtual int Get_CheckKind() = 0;
  virtual void Set_CheckKind(int v) = 0;
  virtual std::string Get_EditMask() = 0;
  virtual void Set_EditMask(const std::string& v) = 0;
  // Nil once the panel is gone or the parameter was deleted from it.
  virtual Ptr<IParamsCollection> Get_Collection() = 0;
  virtual bool Get_Locked() = 0;
  virtual void Set_Locked(bool v) = 0;
  // The value through the get-result event.
  virtual std::string Get_Result() = 0;
  // Named inspector properties: "DynStore", "ValueType" (0 text, 1 integer,
  // 2 number, 4 date), "Options", "EditStyle", "NameStyle"; a text "+name"
  // adds an element to a set property, whose value reads as comma text.
  virtual Variant Get_Property(const std::string& name) = 0;
  virtual void Set_Property(const std::string& name, const Variant& v) = 0;
  // What the user does: presses the edit button.
  virtual void EditButtonClick() = 0;
  // The check state through the get-check-state event.
  virtual int GetCheckState() = 0;
  // A handler object (IParamEventsHandler face, already initialized) that
  // gets this parameter's events after the panel's sinks: set value, get
  // value, edit button, get result and set check state; nil removes it.
  virtual void SetEventsHandler(Ptr<IDispatch> handler) = 0;
  virtual Ptr<IDispatch> GetEventsHandler() = 0;
};

struct IParamsCollection : virtual IInterface {
  // A new parameter at a position (clamped to the count).
  virtual Ptr<IParam> InsertParam(int index) = 0;
  // Raises EParamsPanelError "Параметр \"X\" не найден" when there is none.
  virtual void DeleteParam(const std::string& name) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The value text of the named parameter; Null when there is none.
  virtual Variant ValueByName(const std::string& name) = 0;
  virtual Ptr<IParam> ParamByName(const std::string& name) = 0;  // nil when none
  virtual bool Exists(const std::string& name) = 0;
  virtual int Count() = 0;
  virtual Ptr<IParam> ParamAt(int index) = 0;
  // The inspector showing the parameters (owned by the panel).
  virtual TObjectInspector* Inspector() = 0;
};

// The parameter-events interface.
inline constexpr TGuid kParamEventsIid = TGuid::Parse("{F07D59D1-B21C-11D4-9543-008048C7055B}");
// Events by DISPID.
enum TParamEventId : int {
  peSetValue = 1,        // (param, var value)
  peGetValue = 2,        // (param, var value)
  peEditButton = 3,      // (param)
  peGetResult = 4,       // (param, var result)
  peCreateSession = 5,   // (param, object, integer)
  peSetCheckState = 6,   // (param, state)
  peGetCheckState = 7,   // (param, var state)
};
const DispInterface& ParamEventsItf();
const DispInterface& ParamItf();

// An empty panel, or one with the host's own parameters first.
Ptr<IParamsCollection> NewParamsPanel(bool withHostParams = true);

// Handler objects the host gives parameters by name before the panel is
// filled (the panel answers this interface): whoever fills the panel hands
// each one to its parameter (SetEventsHandler) once the parameter is there.
struct IParamsHandlers : virtual IInterface {
  // A name given again takes the new handler in its old place; nil removes it.
  virtual void AssignEventsHandler(const std::string& name, Ptr<IDispatch> handler) = 0;
  // In the order first assigned.
  virtual std::vector<std::pair<std::string, Ptr<IDispatch>>> AssignedEventsHandlers() = 0;
};

// A handler object by its ProgID ("Vozadi.MaskParamEventsHandler", ...),
// given the project by its member "Init" and, when path is not empty, the
// macro folder of its scripts by "InitPath". Raises EParamsPanelError for
// an object that is no handler or a path for a handler without scripts,
// EClassNotRegistered for an unknown ProgID; Init's and InitPath's
// failures pass on (EOleException with the handler's message).
Ptr<IDispatch> NewParamEventsHandler(const std::string& progId, const std::string& path, IInterface* project);

// The name part and value part of a "name=value" line (the whole line and
// "" without "=").
std::string PickName(const std::string& line);
std::string PickValue(const std::string& line);
// The result of an enumeration shown as check items: for each pick-list
// item in order, the member parameter "<name>.<item's name part>" of the
// parameter's collection; the tags of the checked ones as comma text.
std::string CheckedMemberTags(IParam& param);

}  // namespace vt

VT_INTERFACE_ID(vt::IStrings, "{EE05DFE2-5549-11D0-9EA9-0020AF3D82DA}")
VT_INTERFACE_ID(vt::IParam, "{6CFAE097-B17A-11D4-9540-008048C7055B}")
VT_INTERFACE_ID(vt::IParamsCollection, "{6CFAE096-B17A-11D4-9540-008048C7055B}")
VT_INTERFACE_ID(vt::IParamsHandlers, "{4D3A86C2-7F2E-4B65-9C0A-51E8B1F2A6D4}")
