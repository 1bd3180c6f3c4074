#pragma once
// Document workflows (workflow, signatures, locks and rights): a scheme of
// document states joined by jumps, the actions that move many documents at
// once, the documents themselves (anything with a state code), the contexts
// in which checks report their errors per document, and the records of the
// workflow layers of "Платформа.Состояния". The classes live in the state
// units of the workflow subsystem and are handed out by "System.Workflows";
// other subsystems keep them through these interfaces.
//
// Names of states, jumps and actions are compared ignoring letter case. A
// state code is the "ИД" of a state record; a document without a state has
// the code -1.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"

namespace vt {

// ---------------------------------------------------------------------------
// Events and bag entries.

// Scheme.
inline constexpr const char* kGetStartStateCodeEvent = "ПолучитьКодНачальногоСостояния";
inline constexpr const char* kBeforeJumpButtonEvent = "ДоСозданияКнопкиПерехода";
// Jump and its per-layer objects.
inline constexpr const char* kBeforeJumpEvent = "ДоПерехода";
inline constexpr const char* kAfterJumpEvent = "ПослеПерехода";
inline constexpr const char* kJumpAvailableEvent = "ПроверкаДоступностиПерехода";
inline constexpr const char* kJumpCommandCheckEvent = "ПроверкаНаКомандуПерехода";
inline constexpr const char* kJumpLocksSetupEvent = "НастройкаБлокировок";
inline constexpr const char* kContinueAfterJumpErrorEvent = "ПродолжитьПослеОшибкиПерехода";
// Action.
inline constexpr const char* kBeforeActionEvent = "ДоДействия";
inline constexpr const char* kAfterActionEvent = "ПослеДействия";
inline constexpr const char* kActionAvailableEvent = "ПроверкаДоступностиДействия";
inline constexpr const char* kActionCommandCheckEvent = "ПроверкаНаКомандуДействия";
inline constexpr const char* kContinueAfterActionErrorEvent = "ПродолжитьПослеОшибкиДействия";
inline constexpr const char* kChooseJumpForDocumentEvent = "ВыборПереходаДляДокумента";

inline constexpr const char* kWfDocumentParam = "Документ";
inline constexpr const char* kWfDocumentsParam = "Документы";
inline constexpr const char* kWfJumpParam = "Переход";
inline constexpr const char* kWfSchemeParam = "Схема";
inline constexpr const char* kWfWorkflowParam = "СхемаДокументооборота";
inline constexpr const char* kWfActionParam = "Действие";
inline constexpr const char* kWfAvailableJumpsParam = "ДоступныеПереходы";
inline constexpr const char* kWfJumpsListParam = "JumpsListForJump";
inline constexpr const char* kWfDocsListParam = "DocsListForJump";
inline constexpr const char* kWfLocksListParam = "СписокБлокировок";
// Any value under this name makes a cached availability answer be asked
// afresh.
inline constexpr const char* kWfResetCacheParam = "СброситьКэш";

// The state field of every document over a layer record.
inline constexpr const char* kDocStateField = "DocStateRef";

// ---------------------------------------------------------------------------
// Runtime.

// A document with a state code.
struct IStatefulDocument : virtual IObject {
  // The state code; -1 without a state.
  virtual int GetState() = 0;
  virtual void SetState(int state) = 0;
  // The document class: for a layer record the alias of its layer.
  virtual std::string GetDocClassName() = 0;
};

struct IState : virtual IObject {
  virtual std::string GetName() = 0;
  virtual std::string GetPictureName() = 0;
  virtual int Code() = 0;
};

// An object known by the "ИД" of its record (the right providers of jumps
// read a jump's identifier through it).
struct IObjectWithId : virtual IInterface {
  virtual int GetId() = 0;
};

// One error found for one document.
struct IStateError : virtual IObject {
  virtual std::string GetText() = 0;
  // An ignored error lets its document pass.
  virtual bool GetIgnore() = 0;
  virtual void SetIgnore(bool ignore) = 0;
  virtual int GetLevel() = 0;
};

// The outcome of the checks for one document.
struct IDocContext : virtual IObject {
  virtual Ptr<IStatefulDocument> GetDocument() = 0;
  // The live list of IStateError (made on first use).
  virtual Ptr<IList> GetErrorList() = 0;
  virtual void AddError(const std::string& text, bool ignore, int level) = 0;
  // True when every error is ignored (so for none too).
  virtual bool HasNoErrors() = 0;
};

// A jump from one state to another. Lists hold IStatefulDocument
// (Jump, JumpNoCheck) or IDocContext (CheckFull).
struct IJump : virtual IObject {
  virtual std::string GetName() = 0;
  virtual Ptr<IState> GetStartState() = 0;
  virtual Ptr<IState> GetFinalState() = 0;
  // "ПроверкаДоступностиПерехода" answered (cached); true without answer.
  virtual bool IsAvailable() = 0;
  // Raises "Переход не доступен" when not available, else JumpNoCheck.
  virtual void Jump(IList* documents) = 0;
  virtual void JumpNoCheck(IList* documents) = 0;
  virtual void CheckFull(IList* contexts) = 0;
};

// A named command that moves a selection of documents, each by the one
// jump of the action that leaves its state.
struct IAction : virtual IObject {
  virtual std::string GetName() = 0;
  virtual std::string GetPictureName() = 0;
  virtual void MakeMultiple(IList* documents) = 0;
  virtual bool CheckMultiple(IList* documents) = 0;
  // New lists: the available jumps of the action, and all of them.
  virtual Ptr<IList> GetAvailableJumps() = 0;
  virtual Ptr<IList> GetJumps() = 0;
  virtual std::string GetDescription() = 0;
};

struct IStateWorkflow : virtual IObject {
  virtual std::string GetName() = 0;
  // Copies of the scheme's lists.
  virtual Ptr<IList> GetStates() = 0;
  virtual Ptr<IList> GetActions() = 0;
  // Raise, naming action and scheme, for an action the scheme lacks.
  virtual bool CheckAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) = 0;
  virtual bool CheckActionForDocuments(IList* documents, const std::string& actionName) = 0;
  virtual Ptr<IList> GetAvailableJumps(const Ptr<IStatefulDocument>& document) = 0;
  virtual Ptr<IList> GetAllAvailableJumps() = 0;
  virtual Ptr<IList> GetJumps() = 0;
  virtual void MakeAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) = 0;
  virtual void MakeActionForDocuments(IList* documents, const std::string& actionName) = 0;
  // Nil when none.
  virtual Ptr<IState> GetStateByCode(int code) = 0;
  virtual Ptr<IAction> GetActionByName(const std::string& name) = 0;
  virtual Ptr<IJump> GetJump(int startCode, int finalCode) = 0;
  virtual void SetBeginState(const Ptr<IStatefulDocument>& document) = 0;
};

// ---------------------------------------------------------------------------
// Records of the workflow layers. List getters answer new lists of
// records (entities).

// "Платформа.Состояния.СостоянияДокументов".
struct IStateDef : virtual IObject {
  virtual int GetId() = 0;                  // "ИД"
  virtual std::string GetName() = 0;         // "Название"
  virtual std::string GetPictureName() = 0;  // "ИмяКартинки"
};

// "Платформа.Состояния.СхемыДокументооборота".
struct IWorkflowDef : virtual IObject {
  virtual std::string GetName() = 0;  // "Название"
  virtual Ptr<IList> GetStates() = 0;
  virtual Ptr<IList> GetActions() = 0;  // in button order
  virtual Ptr<IList> GetJumps() = 0;
  virtual Ptr<IList> GetDocClasses() = 0;
};

// The locks on a jump, or on a jump for one layer.
struct IJumpLocksDef : virtual IInterface {
  // The records of "Платформа.Состояния.БлокировкиДляПереходов" of this
  // record (records true), or their lock descriptions (ILockMetaRec; a
  // link whose description is missing is left out).
  virtual Ptr<IList> GetLocks(bool records) = 0;
};

// "Платформа.Состояния.Переходы".
struct IJumpDef : virtual IObject {
  virtual int GetId() = 0;
  virtual std::string GetName() = 0;
  // Raise "Не удалось получить начальное (конечное) состояние" when the
  // state record is missing.
  virtual Ptr<IStateDef> GetFirstState() = 0;
  virtual Ptr<IStateDef> GetSecondState() = 0;
  // The action records of the jump's links, in link order.
  virtual Ptr<IList> GetActions() = 0;
  // Handler connections whose "ИДЗаголовка" is the jump's "ИД".
  virtual Ptr<IList> GetConnections() = 0;
  // Records of "Платформа.Состояния.ПереходыДляСлоя" of the jump.
  virtual Ptr<IList> GetDocClasses() = 0;
};

// "Платформа.Состояния.СхемыДокументооборотаВСлоях".
struct IWorkflowInDocClassDef : virtual IObject {
  virtual Ptr<IWorkflowDef> GetWorkflow() = 0;
  virtual std::string GetDocClassName() = 0;      // "АлиасСлоя"
  virtual std::string GetStateIdFieldName() = 0;  // "ИмяПоляССостоянием"
  // Records of "Платформа.Состояния.ПереходыДляСлоя" of this link.
  virtual Ptr<IList> GetJumps() = 0;
};

// "Платформа.Состояния.Действия".
struct IActionDef : virtual IObject {
  virtual std::string GetName() = 0;         // "Название"
  virtual std::string GetDescription() = 0;  // "Примечание"
  virtual std::string GetIconName() = 0;     // "ИмяИконки"
  // The jump records of the action's links, in link order.
  virtual Ptr<IList> GetJumps() = 0;
  virtual Ptr<IList> GetConnections() = 0;
};

// "Платформа.Состояния.ДействияПереходов".
struct IActionOfJumpDef : virtual IObject {
  virtual Ptr<IActionDef> GetAction() = 0;
  virtual Ptr<IJumpDef> GetJump() = 0;
};

// "Платформа.Состояния.ПереходыДляСлоя".
struct IJumpInDocClassDef : virtual IObject {
  virtual Ptr<IWorkflowInDocClassDef> GetDocClassDef() = 0;
  virtual Ptr<IJumpDef> GetJumpDef() = 0;
  virtual Ptr<IList> GetConnections() = 0;
};

struct ILockMetaRec;

// "Платформа.Состояния.БлокировкиДляПереходов".
struct ILocksForJumpDef : virtual IObject {
  // The lock description, nil when it is missing.
  virtual Ptr<ILockMetaRec> GetLock() = 0;
  // "Порядок" when the layer has it and it is not null, else the lock
  // description's order, 0 without a description.
  virtual int GetOrder() = 0;
};

}  // namespace vt

VT_INTERFACE_ID(vt::IStatefulDocument, "{FA3D68E3-B1FD-4F43-8AA0-933B19C27B09}")
VT_INTERFACE_ID(vt::IState, "{1B5BCE95-DAD3-4E77-A2F6-CE90DA9BBD8C}")
VT_INTERFACE_ID(vt::IObjectWithId, "{5F74B147-1700-499B-A9C1-A903FD9428B8}")
VT_INTERFACE_ID(vt::IStateError, "{F32947F8-2819-4F8B-A343-F37CA0115B23}")
VT_INTERFACE_ID(vt::IDocContext, "{65F5C295-8909-4EB8-82B6-B4B1F6BD9304}")
VT_INTERFACE_ID(vt::IJump, "{B9A592C8-948B-4537-8FC7-7B270AA8A2FA}")
VT_INTERFACE_ID(vt::IAction, "{59A66EA6-0EB8-46AD-9DCF-B08050AFECE2}")
VT_INTERFACE_ID(vt::IStateWorkflow, "{0E161FA1-0E57-4CCD-A338-64192A6A6491}")
VT_INTERFACE_ID(vt::IStateDef, "{8621F2FC-A30B-4AE1-9B10-C271C6461E7A}")
VT_INTERFACE_ID(vt::IWorkflowDef, "{6DBDF3D2-C592-4A85-AE99-60788FC1903F}")
VT_INTERFACE_ID(vt::IJumpLocksDef, "{A9DC18B6-5D52-4DF5-B3A4-6BAA02DEA998}")
VT_INTERFACE_ID(vt::IJumpDef, "{6F79B70A-7BF5-41B9-866B-EB0C46AF0C82}")
VT_INTERFACE_ID(vt::IWorkflowInDocClassDef, "{E8567F22-EEB6-4758-B41D-F53AAF3F57F7}")
VT_INTERFACE_ID(vt::IActionDef, "{5BF10FC8-03AF-439E-AED0-9732130B7BE3}")
VT_INTERFACE_ID(vt::IActionOfJumpDef, "{CE47CE2D-90B2-4821-A12E-2F2EB2D79078}")
VT_INTERFACE_ID(vt::IJumpInDocClassDef, "{4C4C415C-8F5E-4F94-A36E-5DE71B919E25}")
VT_INTERFACE_ID(vt::ILocksForJumpDef, "{9D88BFA0-15D7-4419-B018-298A9293423B}")
