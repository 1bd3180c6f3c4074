/*
 * Declares, without any method bodies, the abstract classes and GUIDs through which the data
 * engine is driven as dispatch objects. ILayersMan_AutoObject is the way in: its Get_LayersManager
 * yields an ILayersMan, which hands out ILayer objects by number or alias. A layer leads on to its
 * description, customizer, calculator and staging buffer, and the layer, its description, the
 * field list and the enum store each lead back through Get_Manager. Below the interfaces stand the
 * identity constants, the accessors for the interface descriptions and the hook for class
 * registrations. The GUIDs are bound at global scope at the end.
 */
#pragma once
// The type library "Vozadi": the component faces of the data engine that
// the host and its scripts call late-bound. The interfaces here are the
// dispatch faces (namespace vt::vz); the framework's own interfaces of the
// same names (vt::ILayer, vt::ILayerDescription ...) are what the adapters
// wrap and stay distinct types with other GUIDs.
//
// Members are declared in vtable order; the descriptions in
// VozadiTypeLib.cpp give each its DISPID and parameter names. The painter's
// interfaces are those its unit describes (LayerPainter.h); the buffer's
// members are declared here and served by the layer behaviour's
// TLayerBuffer; the interfaces whose objects are not built here (parameter
// panel and parameter-event handlers) are described only.

#include <cstdint>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/TypeLibrary.h"

namespace vt::vz {

// The interfaces name each other in both directions (ILayersMan returns an ILayer, ILayer returns
// an ILayersMan), so no order of full definitions would do. Declared inside vt::vz, these names
// also keep an unqualified ILayer or ILayerDescription below from resolving to the framework type
// of the same name in vt.
struct ILayersMan;
struct ILayer;
struct ILayerDescription;
struct ILayerFieldsDescription;
struct IEnumStore;
struct ILayerCustomizer;
struct ILayerCalculator;
struct ILayerRegister;
struct ILayerBuffer;

// The parameter-event handler objects the host's parameter panel calls
// (the parameter arrives as the host's IParam dispatch face).
struct IParamEventsHandler : virtual IDispatch {
  virtual void OnEditButtonClick(Ptr<IDispatch> sender) = 0;
  virtual void Init(const AutoVariant& project) = 0;
  // The answer travels through the non-const variant reference, not through a return value. A
  // handler that does not write to openText leaves the caller with whatever the variant held
  // before the call; the same goes for result in OnGetResult and OnSetCheckState.
  virtual void OnGetValue(Ptr<IDispatch> prop, AutoVariant& openText) = 0;
  virtual void OnSetValue(Ptr<IDispatch> prop, AutoVariant& openText) = 0;
  virtual void OnGetResult(Ptr<IDispatch> sender, AutoVariant& result) = 0;
  virtual void OnSetCheckState(Ptr<IDispatch> prop, AutoVariant& result) = 0;
};
// Virtual inheritance keeps one IDispatch and one IParamEventsHandler subobject, however many
// paths an implementing class inherits them by. InitPath comes on top of the inherited members, so
// an implementation has to supply those as well.
struct IDravoParamEventsHandler : virtual IParamEventsHandler {
  virtual void InitPath(const std::string& path) = 0;
};

// A member's position is part of the contract: inserting or moving one shifts every slot behind
// it. A change here therefore has to be matched in the description table in the .cpp.
struct ILayersMan : virtual IDispatch {
  virtual Ptr<IDispatch> GetLayerData(const std::string& layerName, Ptr<IDispatch> params) = 0;
  // layerIdent is a variant, which can carry a number or a text, whereas CreateLayer takes an int
  // and CreateLayerByAlias a string. The same holds for layerIdent in ControlData and layerId in
  // Get_LayerPrototype.
  virtual void InsertData(const AutoVariant& layerIdent, Ptr<IDispatch> layerData) = 0;
  virtual bool ControlData(const AutoVariant& layerIdent, Ptr<IDispatch> layerData, const std::string& controlAlias) = 0;
  virtual Ptr<ILayer> Get_LayerPrototype(const AutoVariant& layerId) = 0;
  virtual int GetLayerIDByAlias(const std::string& layerAlias) = 0;
  virtual Ptr<IEnumStore> Get_EnumStore() = 0;
  virtual Ptr<IDispatch> GetLayerNamedData(const std::string& layerName, Ptr<IDispatch> params) = 0;
  virtual Ptr<ILayer> CreateLayer(int layerId) = 0;
  virtual Ptr<ILayer> CreateLayerByAlias(const std::string& layerName) = 0;
  virtual void RefreshCache() = 0;
  virtual void RegisterPrototype(Ptr<ILayerDescription> description, bool replaceIfExists) = 0;
  virtual Ptr<IDispatch> GetMapper(Ptr<IDispatch> layer) = 0;
  // A member with its own name rather than an overload: a dispatch call finds its target by name
  // alone, so two signatures under one name could not be told apart. Changing CreateLayerByAlias
  // itself would break the callers that pass only a name.
  virtual Ptr<ILayer> CreateLayerByAliasEx(const std::string& layerName, int options) = 0;
  // Takes the root interface, so an object without a dispatch face, such as one of the framework's
  // own layers, can be passed; what comes back is a dispatch face. CreateNewRegisterAdapter does
  // likewise but returns the typed ILayerRegister.
  virtual Ptr<IDispatch> CreateNewAdapter(Ptr<IInterface> layer) = 0;
  virtual void PerformController(const std::string& name, Ptr<IDispatch> params) = 0;
  virtual std::string SystemProperties(const std::string& key) = 0;
  virtual Ptr<IDispatch> GetControlConditions(int layerId) = 0;
  virtual std::string GetMaskForAppliedType(const std::string& appliedTypeName, const std::string& context) = 0;
  virtual void ChangeAppliedTypeInDescriptor(Ptr<ILayerFieldsDescription> source) = 0;
  virtual int GetAppliedTypeIDByName(const std::string& name) = 0;
  virtual Ptr<ILayer> GetBudgetsList() = 0;
  virtual bool IsMultiBudgetOn() = 0;
  virtual void SetLayerLog(int level, int showParams) = 0;
  // Differs from PerformController in two ways: names and values arrive in two separate variants
  // instead of one parameter object, and a dispatch object is returned. The caller has to keep the
  // two variants in step, since nothing in the signature ties a name to its value.
  virtual Ptr<IDispatch> PerformController1(const std::string& name, const AutoVariant& paramNames,
                                            const AutoVariant& paramValues) = 0;
  virtual AutoVariant GetAppliedTypeProperty(int typeId, const std::string& propIndex) = 0;
  virtual Ptr<ILayerRegister> CreateNewRegisterAdapter(Ptr<IInterface> layerReg) = 0;
  // Getter and setter of one indexed property: the name is the index and comes first in both, with
  // the value last in the setter. Get_Attribute and Set_Attribute of ILayer and ILayerBuffer, and
  // Get_Params and Set_Params of the descriptions, follow the same shape.
  virtual AutoVariant Get_Variables(const std::string& name) = 0;
  virtual void Set_Variables(const std::string& name, const AutoVariant& value) = 0;
  virtual bool CheckVariable(const std::string& name) = 0;
  virtual void RefreshFactory() = 0;
};

struct ILayersMan_AutoObject : virtual IDispatch {
  virtual int Connect(const std::string& base, const std::string& login, const std::string& password) = 0;
  virtual void Disconnect() = 0;
  // The quoted word is the name on the dispatch side, which differs from the C++ one; scripts
  // depend on the former. The result is a bare IInterface, so a caller has to query it for the
  // interface it needs.
  virtual Ptr<IInterface> Get_ProjectRef() = 0;  // "Project"
  virtual Ptr<ILayersMan> Get_LayersManager() = 0;
  virtual Ptr<IDispatch> Get_Workplace() = 0;
};

// Details, captions, handbooks and record links all come back as ILayer too, so code written for a
// layer works on its parts unchanged. Anything returned as Ptr<IDispatch> is untyped here and has
// to be called late-bound or queried.
struct ILayer : virtual IDispatch {
  virtual Ptr<ILayersMan> Get_Manager() = 0;
  virtual int Get_LayerId() = 0;
  virtual Ptr<ILayerDescription> Get_Description() = 0;
  virtual Ptr<ILayerCustomizer> Get_Customizer() = 0;
  virtual Ptr<IDispatch> Get_LayerData() = 0;
  // The C++ name carries the type, while the dispatch name is the quoted one; CloneDescription
  // follows the same rule. ILayerFieldsDescription declares a plain Clone instead, and that one
  // takes a copy filter.
  virtual Ptr<ILayer> CloneLayer() = 0;  // "Clone"
  virtual void Open() = 0;
  virtual void OpenWithCalculate() = 0;
  virtual void OpenEmpty() = 0;
  virtual void Calculate() = 0;
  virtual void CalculateFromSource(Ptr<IDispatch> sourceLayers) = 0;
  virtual int Get_InnerObject() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool IsCalculatedLayer() = 0;
  virtual void SelectData(Ptr<IDispatch> params) = 0;
  virtual int ShowModal(const std::string& caption, Ptr<IDispatch> params) = 0;
  virtual int Get_EditMode() = 0;
  virtual void Set_EditMode(int value) = 0;
  virtual Ptr<ILayerCalculator> CreateLayerCalculator() = 0;
  virtual bool CheckData() = 0;
  // showForm is a 16-bit integer, unlike the bool needAnalize of DoControl, so a value such as 2
  // or -1 reaches the implementation as it is instead of collapsing to true.
  virtual bool ControlLayerData(const std::string& controlAlias, std::int16_t showForm) = 0;
  virtual Ptr<IDispatch> Get_ContextParams() = 0;
  virtual void BeginUpdates() = 0;
  virtual void EndUpdates() = 0;
  virtual Ptr<ILayer> GetDetail(const std::string& name) = 0;
  virtual Ptr<ILayer> GetCaption() = 0;
  virtual std::string GetDetailsNames() = 0;
  virtual Ptr<IDispatch> GetExtendedContext() = 0;
  virtual bool DoControl(Ptr<ILayer> controlLayer, Ptr<IDispatch> sources, bool needAnalize) = 0;
  virtual void FireEvent(const std::string& eventName, Ptr<IDispatch> params) = 0;
  virtual bool LocateForDetail(Ptr<ILayer> detailLayer) = 0;
  virtual bool IsFixedLineLayer() = 0;
  virtual void DisableEvents(const std::string& eventsName) = 0;
  virtual void EnableEvents(const std::string& eventsName) = 0;
  virtual Ptr<ILayer> GetDetailByID(int recordId, const std::string& fieldName) = 0;
  virtual void DeleteDetailByID(int recordId, const std::string& fieldName) = 0;
  virtual bool Get_UpdatesPending() = 0;
  virtual bool IsGeneralized() = 0;
  virtual bool HasChangedDetails(const std::string& detailPath, int recordId) = 0;
  virtual bool IsMultiBudget() = 0;
  virtual int GetOptions() = 0;
  // Not a property setter like Set_EditMode: it returns an int, so it has to be described as a
  // method with a result.
  virtual int SetOptions(int flags) = 0;
  virtual void SetControlSources(Ptr<IDispatch> source) = 0;
  virtual Ptr<IDispatch> Get_SolverCache() = 0;
  // Two results: the layer as the return value and an int written through the reference. A caller
  // has to pass a variable, and a late-bound one has to pass it by reference to see the change.
  virtual Ptr<ILayer> GetHandbookForRecord(const std::string& handbookName, int& found) = 0;
  virtual void FilterDetailForCaption(const std::string& detailPath, Ptr<IDispatch> layer) = 0;
  virtual std::string ReplaceConstsInText(const std::string& text) = 0;
  virtual Ptr<IInterface> Get_EntityManager() = 0;
  virtual void Set_EntityManager(Ptr<IInterface> value) = 0;
  virtual void GroupDataAuto(Ptr<IDispatch> source, const std::string& mapping, int flags) = 0;
  // Starts the staging path: the buffer made here is filled through its own members and then
  // handed back to GroupDataFromBuffer or LocateForBuffer. Merging and Commit are separate calls,
  // so merged rows can still be looked at before they are saved.
  virtual Ptr<ILayerBuffer> CreateBuffer(int copyData) = 0;
  virtual void GroupDataFromBuffer(Ptr<ILayerBuffer> buffer, int flags) = 0;
  virtual void DeleteAllData() = 0;
  virtual bool LocateForBuffer(Ptr<ILayerBuffer> buffer, int locateOptions) = 0;
  virtual void GroupDataInternal(const std::string& mapping) = 0;
  virtual bool CanAction(int action, const std::string& fieldName) = 0;
  virtual AutoVariant Get_Attribute(const std::string& name) = 0;
  virtual void Set_Attribute(const std::string& name, const AutoVariant& value) = 0;
  virtual Ptr<ILayer> GetRecordLinks(bool create) = 0;
  virtual bool LinkRecord(Ptr<IInterface> layer2, int linkType, int flags, const std::string& keys) = 0;
};

// Not derived from ILayer: the Reg_ members repeat a selection of the layer's members with the
// same parameters, and the dimension and filter members are added to them. Code that needs the
// rest of the layer has to go through Get_InternalLayer.
struct ILayerRegister : virtual IDispatch {
  virtual Ptr<IDispatch> Reg_LayerData() = 0;
  virtual Ptr<IDispatch> Reg_ContextParams() = 0;
  virtual Ptr<ILayerDescription> Reg_Description() = 0;
  virtual int Reg_InnerObject() = 0;
  virtual Ptr<ILayersMan> Reg_Manager() = 0;
  virtual bool Reg_UpdatesPending() = 0;
  virtual Ptr<ILayer> Get_InternalLayer() = 0;
  virtual void Reg_SelectData(Ptr<IDispatch> params) = 0;
  virtual void Reg_Commit() = 0;
  virtual void Reg_Rollback() = 0;
  virtual int Reg_ShowModal(const std::string& caption, Ptr<IDispatch> params) = 0;
  virtual void Reg_BeginUpdates() = 0;
  virtual void Reg_EndUpdates() = 0;
  virtual void Reg_FireEvent(const std::string& eventName, Ptr<IDispatch> params) = 0;
  virtual bool ImportData(Ptr<ILayer> layer, int importType) = 0;
  virtual void GetCurrentData(Ptr<IDispatch> context) = 0;
  virtual AutoVariant EnumDimensionValues(const std::string& dimension) = 0;
  virtual void SetDimensionFilter(const std::string& dimension, const AutoVariant& indices, bool resetPrevious) = 0;
  virtual void SetDimensionOrder(const std::string& dimension) = 0;
  virtual int DimensionChanged() = 0;
  virtual AutoVariant GetDimensionKey(const std::string& dimension) = 0;
  virtual std::string GetDimensionKeyStr(const std::string& dimension) = 0;
  virtual void ResetDimensionFilter() = 0;
  virtual std::string Get_Filter() = 0;
  virtual void Set_Filter(const std::string& value) = 0;
  virtual void PushFilter() = 0;
  virtual void PopFilter() = 0;
};

struct ILayerDescription : virtual IDispatch {
  virtual Ptr<ILayersMan> Get_Manager() = 0;
  virtual Ptr<ILayerFieldsDescription> Get_Fields() = 0;
  virtual AutoVariant Get_Params(const std::string& paramName) = 0;
  virtual void Set_Params(const std::string& paramName, const AutoVariant& value) = 0;
  virtual void Pump(Ptr<ILayerDescription> source) = 0;
  virtual Ptr<IDispatch> Get_Data() = 0;
  virtual Ptr<ILayerDescription> CloneDescription() = 0;  // "Clone"
  virtual void ResetNaturalKey() = 0;
  virtual std::string GetNaturalKeyStoreList(bool inclCaptionContext) = 0;
  virtual std::string GetNaturalKeyList() = 0;
  virtual bool IsDefineNaturalKey() = 0;
};

struct ILayerFieldsDescription : virtual IDispatch {
  virtual Ptr<ILayersMan> Get_Manager() = 0;
  virtual Ptr<ILayerFieldsDescription> GetLinkedFieldList() = 0;
  virtual bool Find(const std::string& fieldName) = 0;
  // A cursor interface: a walk calls First, tests Eof and steps with Next. Get_Params takes no
  // field name, so the call itself does not say which field is meant; position the cursor before
  // reading or writing.
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() = 0;
  virtual int Get_RecordCount() = 0;
  virtual AutoVariant Get_Params(const std::string& paramName) = 0;
  virtual void Set_Params(const std::string& paramName, const AutoVariant& value) = 0;
  virtual Ptr<IDispatch> Get_Data() = 0;
  virtual Ptr<ILayerFieldsDescription> Clone(const std::string& copyFilter) = 0;
};

// GetName maps a number to a text and GetValue a text to a number. Both take the enumeration as a
// variant, so the int from GetEnumIDByName can be passed straight on.
struct IEnumStore : virtual IDispatch {
  virtual Ptr<ILayersMan> Get_Manager() = 0;
  virtual std::string GetName(const AutoVariant& enumId, int value) = 0;
  virtual int GetValue(const AutoVariant& enumId, const std::string& name) = 0;
  virtual std::string GetNames(const AutoVariant& enumId) = 0;
  virtual int GetEnumIDByName(const std::string& name) = 0;
};

struct ILayerCustomizer : virtual IDispatch {
  virtual void CustomizeData(Ptr<IDispatch> ss, int options) = 0;
  virtual void CustomizeGrid(Ptr<IDispatch> grid) = 0;
  virtual AutoVariant Get_LinkedFieldsList() = 0;
  virtual Ptr<IDispatch> GetLinkedFieldData(const std::string& fieldName) = 0;
  virtual Ptr<IDispatch> Get_HandbookCache() = 0;
};

// Obtained from ILayer::CreateLayerCalculator. It has no member leading back to the layer, so a
// caller that needs the layer afterwards has to keep its own reference.
struct ILayerCalculator : virtual IDispatch {
  virtual void CalcSumLayer(const std::string& listId) = 0;
  virtual int ShowModal(const std::string& caption) = 0;
};

// The staging buffer of a layer (its object belongs to the layer behaviour:
// TLayerBuffer). Members in vtable order.
struct ILayerBuffer : virtual IDispatch {
  virtual std::string GetKeys() = 0;
  virtual AutoVariant GetKeyValues(bool original) = 0;
  virtual bool LocateByKeys(const AutoVariant& keyValues) = 0;
  virtual int RecordCount() = 0;
  virtual AutoVariant Get_Attribute(const std::string& name) = 0;
  virtual void Set_Attribute(const std::string& name, const AutoVariant& value) = 0;
  virtual Ptr<IDispatch> Get_Data() = 0;
  // allRecords is an int, not a yes/no value: TGroupDataAndSaveController passes 2, with "*" for
  // the names and false for revert. It makes this call after filling the buffer and before merging
  // it into the target.
  virtual void ClearFields(const std::string& fieldNames, bool revert, int allRecords) = 0;
  virtual Ptr<IDispatch> SystemFields() = 0;
  virtual Ptr<IDispatch> UpdatableFields() = 0;
  virtual void SystemFields_Remove(const std::string& names) = 0;
  virtual void AppendData(Ptr<IDispatch> data, int flags) = 0;
  virtual bool CreateRecord(const AutoVariant& fieldValues, int alwaysCreate) = 0;
  virtual void RemoveRecord() = 0;
  virtual void GroupDataInternal(const std::string& mapping, bool removeRecords) = 0;
  virtual Ptr<IDispatch> CheckForDuplicates(int action, const std::string& mapping) = 0;
  // The mapping is a text of name=value parts ended by semicolons. TGroupDataAndSaveController
  // uses "keys=*;" by default and appends "_DeleteRecord_=1" for deleted source rows, so one
  // buffer can be filled by several calls with different mappings.
  virtual void GroupData(Ptr<IInterface> src, const std::string& mapStr) = 0;
};

// The layer parameter panel (its object belongs to the parameter panels:
// TspLayer). Members in vtable order.
struct IspLayer : virtual IDispatch {
  virtual void AddParams(const AutoVariant& layerId, const std::string& fieldList, const std::string& paramPrefix,
                         int firstIndex, int level) = 0;
  virtual void AddLayerParam(const std::string& paramPrefix, int firstIndex, const AutoVariant& layerId,
                             bool readOnly) = 0;
  virtual void ClearParams() = 0;
  virtual AutoVariant Get_LayerId() = 0;
  virtual void ConnectEventHandler(int event, const std::string& node, const std::string& name,
                                   const AutoVariant& params) = 0;
  virtual Ptr<IDispatch> Get_Condition() = 0;
  virtual void AddChildParam(Ptr<IDispatch> param) = 0;
  // Takes a single dispatch object where AddLayerParam takes four separate arguments, so nothing
  // in the signature shows which values it expects.
  virtual void AddLayerParamEx(Ptr<IDispatch> params) = 0;
};
// The private self interface of a fields-description adapter: the wrapped
// framework fields description.
struct ILayerFieldsDescriptionSelf : virtual IInterface {
  // Derives from IInterface and not IDispatch, so scripts cannot call it. The result is untyped
  // and has to be queried for the framework's vt::ILayerFieldsDescription.
  virtual Ptr<IInterface> Get_Self() = 0;
};

// --- Identities ------------------------------------------------------------

inline constexpr const char* kLibraryName = "Vozadi";
// Parsed during compilation, since the constant is constexpr. The value is the library's identity
// to its clients and must stay the same as long as any of them refers to it.
inline constexpr TGuid kLibId = TGuid::Parse("{EDE44E31-0ADA-415B-BD0B-A1D50B103652}");
// The framework's implementator and internal layer interfaces by GUID.
inline constexpr TGuid kImplementatorIid = TGuid::Parse("{2FD2B359-9672-4525-9AF6-B1496E9A19A8}");
// Kept as bare GUIDs, so this header needs no declaration of the interfaces meant. Nothing here
// checks them against those declarations, so each value has to be kept equal by hand.
inline constexpr TGuid kInternalLayerIid = TGuid::Parse("{17F91095-2E90-42B1-BCBD-FE45209D8B55}");
inline constexpr TGuid kInternalLayerRegisterIid = TGuid::Parse("{AEADE699-62BD-4B14-9B00-D2B7BC635ABB}");
inline constexpr TGuid kBaseObjectIid = TGuid::Parse("{B7FF18C1-DABB-4E24-BACC-CAAA907C6439}");
inline constexpr TGuid kRefreshableFactoryIid = TGuid::Parse("{46273014-A107-487C-A5F6-B2E511D08F94}");

// The library, built once.
const TTypeLibrary& TypeLibrary();
// Descriptions of the interfaces (owned by the library).
const DispInterface& LayersManItf();
// Every dispatch interface declared above has one accessor in this group; a new one needs its
// accessor as well as its GUID below. ILayerFieldsDescriptionSelf and ILayerBufferInternal have
// none because they are not dispatch interfaces.
const DispInterface& LayersManAutoObjectItf();
const DispInterface& LayerItf();
const DispInterface& LayerRegisterItf();
const DispInterface& LayerDescriptionItf();
const DispInterface& LayerFieldsDescriptionItf();
const DispInterface& EnumStoreItf();
const DispInterface& LayerCustomizerItf();
const DispInterface& LayerCalculatorItf();
const DispInterface& LayerBufferItf();
const DispInterface& SpLayerItf();
const DispInterface& ParamEventsHandlerItf();
const DispInterface& DravoParamEventsHandlerItf();
// Classes of the subsystems above this layer that the library registers
// with its own ("spLayer"): each unit adds its routine when it loads; the
// library's start runs them after its own classes.
bool AddComClassRegistration(void (*registration)());
// A routine has to be added before this call to take part in it. The parameter of
// AddComClassRegistration is a plain function pointer, so a lambda with captures does not fit, and
// its bool result allows the call to stand in the initializer of a constant.
void RunComClassRegistrations();

}  // namespace vt::vz

// Written outside the namespaces with fully qualified names, which matters because vt and vt::vz
// both have an ILayer. A GUID must belong to one interface only, or a query could return an object
// under the wrong type.
VT_INTERFACE_ID(vt::vz::IParamEventsHandler, "{CB82242C-F83D-48D7-A827-2F334ECF6A06}")
VT_INTERFACE_ID(vt::vz::IDravoParamEventsHandler, "{4274D90A-8399-4C32-A460-016D946DCEEA}")
VT_INTERFACE_ID(vt::vz::ILayersMan, "{A9E0BDB6-B729-44D0-8BFF-D24315E26536}")
VT_INTERFACE_ID(vt::vz::ILayersMan_AutoObject, "{9EB1FE0D-A373-477C-8201-5B4AB303C742}")
VT_INTERFACE_ID(vt::vz::ILayer, "{59F0D5AF-91FF-4EFC-9F84-7BBB95FA3344}")
VT_INTERFACE_ID(vt::vz::ILayerRegister, "{A94A4C44-A653-488F-A51C-26D8A52C237F}")
VT_INTERFACE_ID(vt::vz::ILayerDescription, "{BD2A68AA-5AA6-4BD3-9E00-D10DFCD9E1D8}")
VT_INTERFACE_ID(vt::vz::ILayerFieldsDescription, "{E5F66E59-AC4F-4223-B897-9768621729E5}")
VT_INTERFACE_ID(vt::vz::IEnumStore, "{11BD2738-FC0D-4936-BDEA-2C23755B74FD}")
VT_INTERFACE_ID(vt::vz::ILayerCustomizer, "{8315E718-56F9-4014-B0DC-E3474C8B331E}")
VT_INTERFACE_ID(vt::vz::ILayerCalculator, "{F14637DC-8A53-4F33-8E8E-2632133B2972}")
VT_INTERFACE_ID(vt::vz::IspLayer, "{FF8BF1CA-4890-4738-B9BE-686142FDC27A}")
VT_INTERFACE_ID(vt::vz::ILayerBuffer, "{256CF76B-6D38-4DBA-A3BD-D682D1F575D3}")

namespace vt {
// This is the framework's vt::ILayer, a different type from vt::vz::ILayer above, so the merge
// below cannot be given a dispatch face directly.
struct ILayer;
class TStaticSet;
// The library's own face of a layer buffer: merging it into a layer and
// its dataset.
struct ILayerBufferInternal : virtual IInterface {
  // Merges the buffer's records into the layer's dataset (nothing is saved).
  virtual void GroupDataFromBuffer(const Ptr<ILayer>& layer, int flags) = 0;
  // The raw pointer carries no ownership: keep the buffer alive while using it. TStaticSet is only
  // forward-declared here, so callers have to include its header.
  virtual TStaticSet* GetStaticSet() = 0;
};
}  // namespace vt
// The id differs from that of vz::ILayerBuffer, so code holding the dispatch face has to query for
// this interface to reach the merge.
VT_INTERFACE_ID(vt::ILayerBufferInternal, "{AF53502C-F5A8-4D61-B65D-6F66A4DC9268}")
VT_INTERFACE_ID(vt::vz::ILayerFieldsDescriptionSelf, "{6AB8B6DC-7C4A-48BD-BC8B-F42CA2D9FDA4}")
