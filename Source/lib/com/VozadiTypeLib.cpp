/*
 * Builds the run-time description of a COM type library: its dispatch interfaces, coclasses,
 * enumerations and imports. Each interface function here keeps one table in a function-local
 * static, tying published member names and dispatch ids to C++ methods, and hands out that same
 * object on later calls. The first call of TypeLibrary runs BuildLibrary, which gathers these
 * tables and adds the coclasses, enums and imports. One interface is description only, and calling
 * its member throws. Apart from this, AddComClassRegistration fills a list of functions that
 * RunComClassRegistrations later calls in order; the two parts share no state.
 */
#include "lib/com/VozadiTypeLib.h"

#include <vector>

#include "lib/layer/LayerPainter.h"
#include "platform/core/Exceptions.h"

namespace vt::vz {

namespace {

// --- Interfaces described only ---------------------------------------------
// Their objects belong to other units; a call through one of these
// descriptions on an object that does not serve it fails naming the unit.

struct TP {
  const char* name;
  AutoType type;
  // An entry that gives just a name and a type is a required input parameter, because the flags
  // then hold neither pfOptional nor pfHasDefault.
  unsigned flags = pfIn;
  AutoVariant def = AutoVariant();
};
TP Op(const char* n, AutoType t) { return TP{n, t, pfIn | pfOptional, AutoVariant()}; }
TP OpD(const char* n, AutoType t, AutoVariant d) { return TP{n, t, pfIn | pfOptional | pfHasDefault, std::move(d)}; }
TP Ref(const char* n, AutoType t) { return TP{n, t, pfIn | pfOut, AutoVariant()}; }

// Describes a member that has no implementation behind it. The kind decides which call slots are
// filled: PropertyPut gets only put, Property gets both invoke and put, and other kinds get only
// invoke. Each filled slot throws ENotImplemented, so a caller gets a message instead of an empty
// slot.
MemberDesc M(const char* name, DispId id, MemberKind kind, AutoType result, std::vector<TP> params,
             const char* service) {
  MemberDesc m;
  m.name = name;
  m.id = id;
  m.kind = kind;
  m.resultType = result;
  for (auto& p : params) m.params.push_back(ParamDesc{p.name, p.type, p.flags, p.def});
  // The message is put together once, from the member name and the service name. For the member
  // "Event" below it reads "Event: обработчик событий документа не подключен".
  std::string who = std::string(name) + ": " + service + " не подключен";
  // The text is captured by value because the lambda is stored in the descriptor and outlives this
  // call. The object, the arguments and the result are ignored, so the throw does not depend on
  // what was passed, and one lambda can serve both slots.
  auto fail = [who](void*, std::span<AutoVariant* const>, AutoVariant*) {
    throw ENotImplemented("", "", who);
  };
  if (kind != MemberKind::PropertyPut) m.invoke = fail;
  if (kind == MemberKind::Property || kind == MemberKind::PropertyPut) m.put = fail;
  return m;
}
constexpr auto Meth = MemberKind::Method;
constexpr auto Get = MemberKind::PropertyGet;
constexpr auto RW = MemberKind::Property;
using T = AutoType;

const DispInterface& WordEventHandlerItf() {
  // Described by name, GUID and member list, where the other tables here are made from a C++
  // interface type. The static is initialised once, on the first call, and its address stays valid
  // until the program exits.
  static const DispInterface d("IWordEventHandler", TGuid::Parse("{61EFF3B5-ADAD-4793-A7F5-B8B9CF177F6B}"),
                               {M("Event", 1, Meth, T::Void, {}, "обработчик событий документа")});
  return d;
}

}  // namespace

// Dispatch ids are written out by hand and do not follow the order of the lines:
// SystemFields_Remove has 8 but stands after 10 and 11. Lines can be moved freely, but a changed
// number breaks callers that already hold the id.
const DispInterface& LayerBufferItf() {
  using I = ILayerBuffer;
  // Parameter names are part of the published contract as well, since Automation callers may pass
  // arguments by name. Opt with a second argument carries a default value, such as 2 for
  // AllRecords; Opt with the name alone, as for RemoveRecords, carries none.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerBuffer", Method("GetKeys", 1, &I::GetKeys),
      Method("GetKeyValues", 2, &I::GetKeyValues, {Opt("Original", AutoVariant(false))}),
      Method("LocateByKeys", 3, &I::LocateByKeys, {Arg("KeyValues")}), Method("RecordCount", 4, &I::RecordCount),
      Property("Attribute", 5, &I::Get_Attribute, &I::Set_Attribute, {Arg("Name")}),
      PropertyGet("Data", 6, &I::Get_Data),
      Method("ClearFields", 7, &I::ClearFields,
             {Arg("FieldNames"), Opt("Revert", AutoVariant(false)), Opt("AllRecords", 2)}),
      Method("SystemFields", 10, &I::SystemFields), Method("UpdatableFields", 11, &I::UpdatableFields),
      Method("SystemFields_Remove", 8, &I::SystemFields_Remove, {Arg("Names")}),
      Method("AppendData", 9, &I::AppendData, {Arg("Data"), Opt("Flags", 0)}),
      Method("CreateRecord", 12, &I::CreateRecord, {Arg("FieldValues"), Arg("AlwaysCreate")}),
      Method("RemoveRecord", 13, &I::RemoveRecord),
      Method("GroupDataInternal", 14, &I::GroupDataInternal, {Arg("Mapping"), Opt("RemoveRecords")}),
      Method("CheckForDuplicates", 15, &I::CheckForDuplicates, {Opt("Action", 0), Opt("Mapping")}),
      Method("GroupData", 16, &I::GroupData, {Arg("Src"), Arg("MapStr")}));
  return d;
}

namespace {
std::vector<void (*)()>& MoreRegistrations() {
  // A function-local static is constructed on first use, so a registration added while another
  // source file initialises its globals finds a ready list. A plain global vector might not be
  // constructed yet at that point.
  static std::vector<void (*)()> list;
  return list;
}
}  // namespace

// The result is always true and exists so that a call can initialise a namespace-scope variable,
// which makes the registration run during static initialisation. The pointer must not be null,
// because it is later called without a check. Duplicates are kept: a function added twice runs
// twice.
bool AddComClassRegistration(void (*registration)()) {
  MoreRegistrations().push_back(registration);
  return true;
}

// Functions run in the order they were added. Between source files that order is not fixed by the
// language when they are added from global initialisers, so one registration must not rely on
// another. The list is not cleared, and a second call runs them again.
void RunComClassRegistrations() {
  // A registration must not add another one from inside this loop: push_back may move the vector's
  // storage and leave the loop with invalid iterators.
  for (auto* r : MoreRegistrations()) r();
}

const DispInterface& SpLayerItf() {
  using I = IspLayer;
  // The ids 1 to 8 are all taken, with Condition holding 1 although it stands near the end. A new
  // member would start at 9.
  static const DispInterface d = DescribeInterface<I>(
      "IspLayer",
      Method("AddParams", 2, &I::AddParams,
             {Arg("LayerId"), Arg("FieldList"), Arg("ParamPrefix"), Arg("FirstIndex"), Arg("Level")}),
      Method("AddLayerParam", 3, &I::AddLayerParam, {Arg("ParamPrefix"), Arg("FirstIndex"), Arg("LayerId"), Arg("ReadOnly")}),
      Method("ClearParams", 4, &I::ClearParams), PropertyGet("LayerId", 5, &I::Get_LayerId),
      Method("ConnectEventHandler", 6, &I::ConnectEventHandler, {Arg("Event"), Arg("Node"), Arg("Name"), Arg("Params")}),
      PropertyGet("Condition", 1, &I::Get_Condition), Method("AddChildParam", 7, &I::AddChildParam, {Arg("Param")}),
      Method("AddLayerParamEx", 8, &I::AddLayerParamEx, {Arg("Params")}));
  return d;
}

namespace {

// Collects the parts into one value. The interface functions called here create their statics as a
// side effect, so those tables are complete before the library that refers to them is finished.
TTypeLibrary BuildLibrary() {
  TTypeLibrary lib(kLibraryName, kLibId, 1, 0, 0x409, "Vantor Library");
  // Defining an interface function is not enough to publish it: the table becomes part of the
  // library only through this chain. The last two tables come from the enclosing vt namespace,
  // hence their qualified names.
  lib.AddInterface(LayersManItf())
      .AddInterface(ParamEventsHandlerItf())
      .AddInterface(LayerItf())
      .AddInterface(LayerDescriptionItf())
      .AddInterface(LayerFieldsDescriptionItf())
      .AddInterface(EnumStoreItf())
      .AddInterface(SpLayerItf())
      .AddInterface(LayerCustomizerItf())
      .AddInterface(LayerCalculatorItf())
      .AddInterface(WordEventHandlerItf())
      .AddInterface(DravoParamEventsHandlerItf())
      .AddInterface(LayersManAutoObjectItf())
      .AddInterface(LayerRegisterItf())
      .AddInterface(LayerBufferItf())
      .AddInterface(vt::LayerPainterItf())
      .AddInterface(vt::LayerPaintPropsItf());

  // Fills and adds one coclass. The defaults, apartment threading and an Automation factory, fit
  // eight of the ten classes below; VizaZover overrides both and LayersMan_AutoObject overrides
  // the threading model.
  auto co = [&](const char* name, const char* clsid, const DispInterface* itf, const char* description,
                ThreadingModel threading = ThreadingModel::Apartment, FactoryKind kind = FactoryKind::Automation) {
    TCoClassDesc c;
    c.name = name;
    c.clsid = TGuid::Parse(clsid);
    // Only the pointer is kept, so the table must outlive the library; the function-local statics
    // do. The pointer may be null, as for VizaZover, so code reading the coclasses has to check
    // it.
    c.defaultInterface = itf;
    c.description = description;
    c.threading = threading;
    c.kind = kind;
    lib.AddCoClass(std::move(c));
  };
  co("LayersMan", "{FDEE601E-C3DE-4E55-AAD8-22C664FE12DC}", &LayersManItf(), "LayersMan Object (obsolete)");
  co("spLayer", "{2ACC8F84-09B9-4339-B495-A28873FF5E9F}", &SpLayerItf(), "");
  // Five classes share the ParamEventsHandler interface. A client tells them apart by class name
  // or CLSID and can call them all through the same member ids.
  co("MaskParamEventsHandler", "{60569D69-D5E2-4D8B-BC8F-B7E0B334DCCE}", &ParamEventsHandlerItf(),
     "MaskParamEventsHandler Object");
  co("StrMaskParamEventsHandler", "{F8D80F51-F2C7-4FB9-AA35-1C24F52AB398}", &ParamEventsHandlerItf(),
     "StrMaskParamEventsHandler Object");
  co("EnumParamEventsHandler", "{A24D4D6E-ED72-4409-A2E7-F602E8726888}", &ParamEventsHandlerItf(), "");
  co("PickListValParamEventsHandler", "{3791A520-2EFF-4F1F-BB2F-7DA665660F41}", &ParamEventsHandlerItf(),
     "PickListEventsHandler Object");
  co("UserParamEventHandler", "{AF791C53-A9DD-4762-B230-8DB0E91C0735}", &ParamEventsHandlerItf(), "");
  // The default interface of VizaZover is the host's project-section interface (imported).
  co("VizaZover", "{12F5694B-B347-4D5E-B25E-138C2A673534}", nullptr, "", ThreadingModel::Single,
     FactoryKind::ActiveXForm);
  // This handler has its own default interface because it offers InitPath in addition to the
  // members of the common handler interface.
  co("DravoParamEventsHandler", "{0425E741-D584-4B7D-9C1C-EDB3DD539719}", &DravoParamEventsHandlerItf(),
     "DravoParamEventsHandler Object");
  // The one class here with the Free model. In COM such objects live in the multithreaded
  // apartment, where calls can arrive on several threads at once, so the implementation has to do
  // its own locking.
  co("LayersMan_AutoObject", "{6079A3D9-A666-45EE-8ED4-F7D4B545DD9C}", &LayersManAutoObjectItf(), "",
     ThreadingModel::Free);

  // Enum values are given explicitly because clients see the numbers. Reordering the entries is
  // harmless, renumbering them is not.
  lib.AddEnum({"THandlerTypeX", TGuid::Parse("{CB05F4EE-16B4-4FCC-985C-54D205FBA56B}"),
               {{"txhAddParams", 0}, {"txhClearParams", 1}}});
  // Zero means success and 1 to 5 are separate failures, so a caller can test for non-zero first
  // and then look at the exact code.
  lib.AddEnum({"ILayersMan_ErrorCodes", TGuid::Parse("{FCD236DF-75E0-44A7-8C55-E9515EB501D6}"),
               {{"lmOK", 0},
                {"lmNoWorkplace", 1},
                {"lmNoManager", 2},
                {"lmWrongLogin", 3},
                {"lmWrongDatabase", 4},
                {"lmLoginFailed", 5}}});
  // Numbering starts at 1, so a zero or unset value matches none of the three actions.
  lib.AddEnum({"LayerDataAction", TGuid::Parse("{C051CABC-DFC4-4473-9E66-553FEA994986}"),
               {{"laInsert", 1}, {"laModify", 2}, {"laDelete", 3}}});
  // The four lpto values are separate bits and can be combined: bold with underline is 1 | 4 = 5.
  // The two large constants do not fit a signed 32-bit integer and would be rejected as narrowing
  // inside braces, hence the casts; 0xFF00FFFF becomes -16711681 and 0xFF00FFFE becomes -16711682.
  // Compare them as signed values.
  lib.AddEnum({"LayerPainterOpts", TGuid::Parse("{5AF83A0D-94EC-4E40-A6EC-0BC2066018E4}"),
               {{"lpAllRecords", static_cast<std::int32_t>(0xFF00FFFFu)},
                {"lptoBold", 1},
                {"lptoItalic", 2},
                {"lptoUnderline", 4},
                {"lptoStrikethrough", 8},
                {"lpGridTitle", static_cast<std::int32_t>(0xFF00FFFEu)},
                {"lpCurrentRecord", 0}}});

  // An import records the source library, the interface name and its GUID, without a member table.
  // IProjectSection is listed this way, which is why VizaZover passes a null default interface
  // above.
  lib.AddImport({"stdole2.tlb", "IDispatch", TGuid::Parse("{00020400-0000-0000-C000-000000000046}")});
  lib.AddImport({"Mergion.tlb", "IParam", TGuid::Parse("{6CFAE097-B17A-11D4-9540-008048C7055B}")});
  lib.AddImport({"Mergion.tlb", "IProjectSection", TGuid::Parse("{98C9C581-5AD6-45A2-9D7B-96385BB11E57}")});
  lib.AddImport({"StdVCL", "IStrings", TGuid::Parse("{EE05DFE2-5549-11D0-9EA9-0020AF3D82DA}")});
  lib.AddImport({"Adapters", "IStaticSet", TGuid::Parse("{077F56B3-F0FA-11D4-9626-008048C7055B}")});
  return lib;
}

}  // namespace

// --- Interfaces implemented by the library -----------------------------------

const DispInterface& ParamEventsHandlerItf() {
  using I = IParamEventsHandler;
  // The variant with help takes a help text between the interface name and the members. Otherwise
  // the table is built like the others.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IParamEventsHandler", "Dispatch interface for ParamEventsHandler Object",
      Method("OnEditButtonClick", 1, &I::OnEditButtonClick, {Arg("Sender")}),
      Method("Init", 2, &I::Init, {Arg("Project")}),
      Method("OnGetValue", 3, &I::OnGetValue, {Arg("Prop"), Arg("OpenText")}),
      Method("OnSetValue", 4, &I::OnSetValue, {Arg("Prop"), Arg("OpenText")}),
      Method("OnGetResult", 5, &I::OnGetResult, {Arg("Sender"), Arg("Result")}),
      Method("OnSetCheckState", 6, &I::OnSetCheckState, {Arg("Prop"), Arg("Result")}));
  return d;
}

const DispInterface& DravoParamEventsHandlerItf() {
  using I = IDravoParamEventsHandler;
  // The first six members repeat IParamEventsHandler with the same names, ids and parameters, and
  // InitPath adds 7. The two tables are independent, so a change to a shared member has to be made
  // in both to keep them alike.
  static const DispInterface d = DescribeInterface<I>(
      "IDravoParamEventsHandler", Method("OnEditButtonClick", 1, &I::OnEditButtonClick, {Arg("Sender")}),
      Method("Init", 2, &I::Init, {Arg("Project")}),
      Method("OnGetValue", 3, &I::OnGetValue, {Arg("Prop"), Arg("OpenText")}),
      Method("OnSetValue", 4, &I::OnSetValue, {Arg("Prop"), Arg("OpenText")}),
      Method("OnGetResult", 5, &I::OnGetResult, {Arg("Sender"), Arg("Result")}),
      Method("OnSetCheckState", 6, &I::OnSetCheckState, {Arg("Prop"), Arg("Result")}),
      Method("InitPath", 7, &I::InitPath, {Arg("Path")}));
  return d;
}

const DispInterface& LayersManItf() {
  using I = ILayersMan;
  // Ids 1 to 29 are all in use though not listed in order: CreateLayer has 1, and 13 stands before
  // 12. The next free id is 30. Variables is an indexed property: Name selects the entry for both
  // the getter and the setter, while LayerPrototype is indexed by LayerId and can only be read.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "ILayersMan", "Dispatch interface for LayersMan Object",
      Method("GetLayerData", 2, &I::GetLayerData, {Arg("LayerName"), Arg("Params")}),
      Method("InsertData", 3, &I::InsertData, {Arg("LayerIdent"), Arg("LayerData")}),
      Method("ControlData", 4, &I::ControlData, {Arg("LayerIdent"), Arg("LayerData"), Arg("ControlAlias")}),
      PropertyGet("LayerPrototype", 5, &I::Get_LayerPrototype, {Arg("LayerId")}),
      Method("GetLayerIDByAlias", 6, &I::GetLayerIDByAlias, {Arg("LayerAlias")}),
      PropertyGet("EnumStore", 7, &I::Get_EnumStore),
      Method("GetLayerNamedData", 8, &I::GetLayerNamedData, {Arg("LayerName"), Arg("Params")}),
      Method("CreateLayer", 1, &I::CreateLayer, {Arg("LayerId")}),
      Method("CreateLayerByAlias", 9, &I::CreateLayerByAlias, {Arg("LayerName")}),
      Method("RefreshCache", 10, &I::RefreshCache),
      Method("RegisterPrototype", 11, &I::RegisterPrototype, {Arg("Description"), Arg("ReplaceIfExists")}),
      Method("GetMapper", 13, &I::GetMapper, {Arg("Layer")}),
      Method("CreateLayerByAliasEx", 12, &I::CreateLayerByAliasEx, {Arg("LayerName"), Arg("Options")}),
      Method("CreateNewAdapter", 14, &I::CreateNewAdapter, {Arg("Layer")}),
      Method("PerformController", 15, &I::PerformController, {Arg("Name"), Arg("Params")}),
      Method("SystemProperties", 16, &I::SystemProperties, {Arg("Key")}),
      Method("GetControlConditions", 17, &I::GetControlConditions, {Arg("LayerId")}),
      Method("GetMaskForAppliedType", 18, &I::GetMaskForAppliedType, {Arg("AppliedTypeName"), Arg("Context")}),
      Method("ChangeAppliedTypeInDescriptor", 19, &I::ChangeAppliedTypeInDescriptor, {Arg("Source")}),
      Method("GetAppliedTypeIDByName", 20, &I::GetAppliedTypeIDByName, {Arg("Name")}),
      Method("GetBudgetsList", 21, &I::GetBudgetsList), Method("IsMultiBudgetOn", 22, &I::IsMultiBudgetOn),
      Method("SetLayerLog", 23, &I::SetLayerLog, {Arg("Level"), Opt("ShowParams")}),
      Method("PerformController1", 24, &I::PerformController1, {Arg("Name"), Arg("ParamNames"), Arg("ParamValues")}),
      Method("GetAppliedTypeProperty", 25, &I::GetAppliedTypeProperty, {Arg("TypeID"), Arg("PropIndex")}),
      Method("CreateNewRegisterAdapter", 26, &I::CreateNewRegisterAdapter, {Arg("LayerReg")}),
      Property("Variables", 27, &I::Get_Variables, &I::Set_Variables, {Arg("Name")}),
      Method("CheckVariable", 28, &I::CheckVariable, {Arg("Name")}),
      Method("RefreshFactory", 29, &I::RefreshFactory));
  return d;
}

const DispInterface& LayersManAutoObjectItf() {
  using I = ILayersMan_AutoObject;
  // The published name and the C++ name may differ: Project is served by Get_ProjectRef. Clients
  // see only the string, so the C++ method can be renamed without affecting them.
  static const DispInterface d = DescribeInterface<I>(
      "ILayersMan_AutoObject", Method("Connect", 1, &I::Connect, {Arg("Base"), Arg("Login"), Arg("Password")}),
      Method("Disconnect", 2, &I::Disconnect), PropertyGet("Project", 3, &I::Get_ProjectRef),
      PropertyGet("LayersManager", 4, &I::Get_LayersManager), PropertyGet("Workplace", 5, &I::Get_Workplace));
  return d;
}

const DispInterface& LayerItf() {
  using I = ILayer;
  // Ids 1 to 58 are all in use, so a new member takes 59. A few stand out of order, such as Commit
  // with 5 after 13, and 45 before 44. Clone is served by CloneLayer. Defaults apply when the
  // caller leaves an argument out: RecordID becomes -1 in HasChangedDetails and LocateOptions
  // becomes 1. The ShowForm default is a 16-bit integer zero, not a Boolean, so its variant type
  // differs from that of Create in GetRecordLinks.
  static const DispInterface d = DescribeInterface<I>(
      "ILayer", PropertyGet("Manager", 1, &I::Get_Manager), PropertyGet("LayerId", 2, &I::Get_LayerId),
      PropertyGet("Description", 3, &I::Get_Description), PropertyGet("Customizer", 4, &I::Get_Customizer),
      PropertyGet("LayerData", 6, &I::Get_LayerData), Method("Clone", 7, &I::CloneLayer), Method("Open", 8, &I::Open),
      Method("OpenWithCalculate", 9, &I::OpenWithCalculate), Method("OpenEmpty", 10, &I::OpenEmpty),
      Method("Calculate", 11, &I::Calculate),
      Method("CalculateFromSource", 12, &I::CalculateFromSource, {Arg("SourceLayers")}),
      PropertyGet("InnerObject", 13, &I::Get_InnerObject), Method("Commit", 5, &I::Commit),
      Method("Rollback", 14, &I::Rollback), Method("IsCalculatedLayer", 15, &I::IsCalculatedLayer),
      Method("SelectData", 16, &I::SelectData, {Arg("Params")}),
      Method("ShowModal", 17, &I::ShowModal, {Arg("Caption"), Arg("Params")}),
      Property("EditMode", 18, &I::Get_EditMode, &I::Set_EditMode),
      Method("CreateLayerCalculator", 21, &I::CreateLayerCalculator), Method("CheckData", 19, &I::CheckData),
      Method("ControlLayerData", 20, &I::ControlLayerData,
             {Arg("ControlAlias"), Opt("ShowForm", AutoVariant(std::int16_t{0}))}),
      PropertyGet("ContextParams", 22, &I::Get_ContextParams), Method("BeginUpdates", 23, &I::BeginUpdates),
      Method("EndUpdates", 24, &I::EndUpdates), Method("GetDetail", 25, &I::GetDetail, {Arg("Name")}),
      Method("GetCaption", 26, &I::GetCaption), Method("GetDetailsNames", 27, &I::GetDetailsNames),
      Method("GetExtendedContext", 28, &I::GetExtendedContext),
      Method("DoControl", 29, &I::DoControl, {Arg("ControlLayer"), Arg("Sources"), Arg("NeedAnalize")}),
      Method("FireEvent", 30, &I::FireEvent, {Arg("EventName"), Arg("Params")}),
      Method("LocateForDetail", 31, &I::LocateForDetail, {Arg("DetailLayer")}),
      Method("IsFixedLineLayer", 32, &I::IsFixedLineLayer),
      Method("DisableEvents", 33, &I::DisableEvents, {Arg("EventsName")}),
      Method("EnableEvents", 34, &I::EnableEvents, {Arg("EventsName")}),
      Method("GetDetailByID", 35, &I::GetDetailByID, {Arg("RecordID"), Arg("FieldName")}),
      Method("DeleteDetailByID", 36, &I::DeleteDetailByID, {Arg("RecordID"), Arg("FieldName")}),
      PropertyGet("UpdatesPending", 37, &I::Get_UpdatesPending), Method("IsGeneralized", 38, &I::IsGeneralized),
      Method("HasChangedDetails", 39, &I::HasChangedDetails, {Arg("DetailPath"), Opt("RecordID", -1)}),
      Method("IsMultiBudget", 40, &I::IsMultiBudget), Method("GetOptions", 41, &I::GetOptions),
      Method("SetOptions", 42, &I::SetOptions, {Arg("Flags")}),
      Method("SetControlSources", 43, &I::SetControlSources, {Arg("Source")}),
      PropertyGet("SolverCache", 45, &I::Get_SolverCache),
      Method("GetHandbookForRecord", 44, &I::GetHandbookForRecord, {Arg("HandbookName"), Opt("Found")}),
      Method("FilterDetailForCaption", 46, &I::FilterDetailForCaption, {Arg("DetailPath"), Arg("Layer")}),
      Method("ReplaceConstsInText", 47, &I::ReplaceConstsInText, {Arg("Text")}),
      Property("EntityManager", 48, &I::Get_EntityManager, &I::Set_EntityManager),
      Method("GroupDataAuto", 49, &I::GroupDataAuto, {Arg("Source"), Arg("Mapping"), Opt("Flags", 0)}),
      Method("CreateBuffer", 50, &I::CreateBuffer, {Opt("CopyData", 0)}),
      Method("GroupDataFromBuffer", 51, &I::GroupDataFromBuffer, {Arg("Buffer"), Arg("Flags")}),
      Method("DeleteAllData", 52, &I::DeleteAllData),
      Method("LocateForBuffer", 53, &I::LocateForBuffer, {Arg("Buffer"), Opt("LocateOptions", 1)}),
      Method("GroupDataInternal", 54, &I::GroupDataInternal, {Arg("Mapping")}),
      Method("CanAction", 55, &I::CanAction, {Arg("Action"), Opt("FieldName")}),
      Property("Attribute", 56, &I::Get_Attribute, &I::Set_Attribute, {Arg("Name")}),
      Method("GetRecordLinks", 57, &I::GetRecordLinks, {Opt("Create", AutoVariant(false))}),
      Method("LinkRecord", 58, &I::LinkRecord, {Arg("Layer2"), Arg("LinkType"), Arg("Flags"), Opt("Keys", "")}));
  return d;
}

const DispInterface& LayerRegisterItf() {
  using I = ILayerRegister;
  // Ids start at 101 and so stay clear of the 1 to 58 of ILayer. Members that share a published
  // name with ILayer have another id here: Commit is 109, not 5, so an id looked up on one
  // interface must not be used on the other. The Reg_ prefix exists only in the C++ names. Number
  // 112 is not assigned.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerRegister", PropertyGet("LayerData", 101, &I::Reg_LayerData),
      PropertyGet("ContextParams", 102, &I::Reg_ContextParams), PropertyGet("Description", 103, &I::Reg_Description),
      PropertyGet("InnerObject", 104, &I::Reg_InnerObject), PropertyGet("Manager", 105, &I::Reg_Manager),
      PropertyGet("UpdatesPending", 106, &I::Reg_UpdatesPending),
      PropertyGet("InternalLayer", 107, &I::Get_InternalLayer),
      Method("SelectData", 108, &I::Reg_SelectData, {Arg("Params")}), Method("Commit", 109, &I::Reg_Commit),
      Method("Rollback", 110, &I::Reg_Rollback),
      Method("ShowModal", 111, &I::Reg_ShowModal, {Arg("Caption"), Arg("Params")}),
      Method("BeginUpdates", 113, &I::Reg_BeginUpdates), Method("EndUpdates", 114, &I::Reg_EndUpdates),
      Method("FireEvent", 115, &I::Reg_FireEvent, {Arg("EventName"), Arg("Params")}),
      Method("ImportData", 116, &I::ImportData, {Arg("Layer"), Arg("ImportType")}),
      Method("GetCurrentData", 117, &I::GetCurrentData, {Arg("Context")}),
      Method("EnumDimensionValues", 118, &I::EnumDimensionValues, {Arg("Dimension")}),
      Method("SetDimensionFilter", 119, &I::SetDimensionFilter,
             {Arg("Dimension"), Arg("Indices"), Arg("ResetPrevious")}),
      Method("SetDimensionOrder", 120, &I::SetDimensionOrder, {Arg("Dimension")}),
      Method("DimensionChanged", 121, &I::DimensionChanged),
      Method("GetDimensionKey", 122, &I::GetDimensionKey, {Arg("Dimension")}),
      Method("GetDimensionKeyStr", 123, &I::GetDimensionKeyStr, {Arg("Dimension")}),
      Method("ResetDimensionFilter", 124, &I::ResetDimensionFilter),
      Property("Filter", 125, &I::Get_Filter, &I::Set_Filter), Method("PushFilter", 126, &I::PushFilter),
      Method("PopFilter", 127, &I::PopFilter));
  return d;
}

const DispInterface& LayerDescriptionItf() {
  using I = ILayerDescription;
  // Params is a read-write property indexed by ParamName. Clone is served by CloneDescription.
  // GetNaturalKeyStoreList may be called without an argument, which then counts as false.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerDescription", PropertyGet("Manager", 1, &I::Get_Manager), PropertyGet("Fields", 2, &I::Get_Fields),
      Property("Params", 3, &I::Get_Params, &I::Set_Params, {Arg("ParamName")}),
      Method("Pump", 4, &I::Pump, {Arg("Source")}), PropertyGet("Data", 5, &I::Get_Data),
      Method("Clone", 6, &I::CloneDescription), Method("ResetNaturalKey", 7, &I::ResetNaturalKey),
      Method("GetNaturalKeyStoreList", 8, &I::GetNaturalKeyStoreList,
             {Opt("InclCaptionContext", AutoVariant(false))}),
      Method("GetNaturalKeyList", 9, &I::GetNaturalKeyList), Method("IsDefineNaturalKey", 10, &I::IsDefineNaturalKey));
  return d;
}

const DispInterface& LayerFieldsDescriptionItf() {
  using I = ILayerFieldsDescription;
  // First, Next, Prior and Eof expose a cursor, so the current position is state of the object:
  // two callers sharing one object move each other's position.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerFieldsDescription", PropertyGet("Manager", 1, &I::Get_Manager),
      Method("GetLinkedFieldList", 2, &I::GetLinkedFieldList), Method("Find", 3, &I::Find, {Arg("FieldName")}),
      Method("First", 4, &I::First), Method("Next", 5, &I::Next), Method("Prior", 6, &I::Prior),
      Method("Eof", 7, &I::Eof), PropertyGet("RecordCount", 8, &I::Get_RecordCount),
      Property("Params", 9, &I::Get_Params, &I::Set_Params, {Arg("ParamName")}), PropertyGet("Data", 10, &I::Get_Data),
      Method("Clone", 11, &I::Clone, {Arg("CopyFilter")}));
  return d;
}

const DispInterface& EnumStoreItf() {
  using I = IEnumStore;
  // GetName and GetValue are lookups in opposite directions, and both need the EnumId first, since
  // a value or a name is looked up within one enumeration. GetEnumIDByName supplies that id from a
  // name.
  static const DispInterface d = DescribeInterface<I>(
      "IEnumStore", PropertyGet("Manager", 1, &I::Get_Manager),
      Method("GetName", 2, &I::GetName, {Arg("EnumId"), Arg("Value")}),
      Method("GetValue", 3, &I::GetValue, {Arg("EnumId"), Arg("Name")}),
      Method("GetNames", 4, &I::GetNames, {Arg("EnumId")}),
      Method("GetEnumIDByName", 5, &I::GetEnumIDByName, {Arg("Name")}));
  return d;
}

const DispInterface& LayerCustomizerItf() {
  using I = ILayerCustomizer;
  // The ids run from 1 to 4 and then 6, so 5 is unassigned. HandbookCache must keep 6; closing the
  // gap would change a published number.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerCustomizer", Method("CustomizeData", 1, &I::CustomizeData, {Arg("ss"), Arg("Options")}),
      Method("CustomizeGrid", 2, &I::CustomizeGrid, {Arg("Grid")}),
      PropertyGet("LinkedFieldsList", 3, &I::Get_LinkedFieldsList),
      Method("GetLinkedFieldData", 4, &I::GetLinkedFieldData, {Arg("FieldName")}),
      PropertyGet("HandbookCache", 6, &I::Get_HandbookCache));
  return d;
}

const DispInterface& LayerCalculatorItf() {
  using I = ILayerCalculator;
  // ShowModal has id 2 and takes only a caption here, while the member of the same name in ILayer
  // has id 17 and also takes Params.
  static const DispInterface d = DescribeInterface<I>(
      "ILayerCalculator", Method("CalcSumLayer", 1, &I::CalcSumLayer, {Arg("ListID")}),
      Method("ShowModal", 2, &I::ShowModal, {Arg("Caption")}));
  return d;
}

// The library is built on the first call, and C++ makes concurrent first callers wait until it is
// ready. Later calls return the same object, so the reference can be kept until program exit.
const TTypeLibrary& TypeLibrary() {
  // Nothing that BuildLibrary calls may call TypeLibrary in turn, because re-entering the
  // initialisation of a static is undefined behaviour. The interface tables defined here finish
  // construction before this object and are therefore destroyed after it, which keeps the stored
  // pointers to them valid to the end.
  static const TTypeLibrary lib = BuildLibrary();
  return lib;
}

}  // namespace vt::vz
