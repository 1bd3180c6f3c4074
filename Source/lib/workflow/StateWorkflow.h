#pragma once
// Workflow runtime: a scheme (TStateWorkflow) built once from its records
// with its states, jumps and actions, the per-layer objects of a jump
// (TJumpAndDocType), the document contexts and errors of the checks, the
// caching Boolean delegate of the availability events, and the accessor of
// the scheme's named paths ("Состояние", "Переход", "Действие" followed by
// a name).
//
// The runtime decides nothing by itself: it fires its events and reads the
// answers the connected controllers leave in the bag or add to the
// contexts.
//
//   scheme:          "ПолучитьКодНачальногоСостояния", "ДоСозданияКнопкиПерехода"
//   jump:            "ДоПерехода", "ПослеПерехода", "ПроверкаДоступностиПерехода"
//                    (cached), "ПроверкаНаКомандуПерехода", "НастройкаБлокировок"
//   per-layer:       "ДоПерехода", "ПослеПерехода", "ПроверкаНаКомандуПерехода",
//                    "ПродолжитьПослеОшибкиПерехода"
//   action:          "ДоДействия", "ПослеДействия", "ПроверкаДоступностиДействия"
//                    (cached), "ПроверкаНаКомандуДействия",
//                    "ПродолжитьПослеОшибкиДействия", "ВыборПереходаДляДокумента"
//
// Ownership: the scheme holds its states, jumps and actions; a jump holds
// its two states and its per-layer objects; an action holds its jumps and
// reaches its scheme through an uncounted anchor that the scheme clears
// when it goes (an action kept longer then raises on use).

#include <memory>
#include <set>
#include <vector>
#include <string>

#include "lib/foundation/PropsAccessor.h"
#include "lib/foundation/StateItf.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TStateWorkflow;

// A Boolean delegate that may keep its answer: once an answer came, it is
// given again without asking the controllers until a bag carries
// "СброситьКэш" (any value).
class TOptionalCachingOfBoolDelegate : public TBoolResultControllerDelegate {
 public:
  TOptionalCachingOfBoolDelegate(std::string eventName, bool caching, std::string resultName);
  void Perform(IParamValues* params) override;

 private:
  bool caching_;
  bool hasCached_ = false;
  bool cached_ = false;
};

// ---------------------------------------------------------------------------
// Document contexts.

class TStdStateError : public TBaseObject, public virtual IStateError {
 public:
  TStdStateError(std::string text, bool ignore, int level) : text_(std::move(text)), ignore_(ignore), level_(level) {}
  std::string GetText() override { return text_; }
  bool GetIgnore() override { return ignore_; }
  void SetIgnore(bool ignore) override { ignore_ = ignore; }
  int GetLevel() override { return level_; }

 private:
  std::string text_;
  bool ignore_;
  int level_;
};

class TStdDocContext : public TBaseObject, public virtual IDocContext {
 public:
  explicit TStdDocContext(Ptr<IStatefulDocument> document) : document_(std::move(document)) {}
  // The same followed by AddError with the three values.
  TStdDocContext(Ptr<IStatefulDocument> document, const std::string& text, bool ignore, int level);

  Ptr<IStatefulDocument> GetDocument() override { return document_; }
  Ptr<IList> GetErrorList() override;
  void AddError(const std::string& text, bool ignore, int level) override;
  bool HasNoErrors() override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IStatefulDocument> document_;
  Ptr<IList> errors_;
};

// ---------------------------------------------------------------------------
// States and jumps.

class TState : public TBaseObject, public virtual IState {
 public:
  explicit TState(IStateDef* def);
  std::string GetName() override { return name_; }
  std::string GetPictureName() override { return pictureName_; }
  int Code() override { return code_; }

  // "Код" (Code), "Имя" (Name), "ИмяКартинки" (PictureName).
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  // The same object.
  Ptr<IObject> Clone() override { return Ptr<IObject>(this); }

 private:
  int code_;
  std::string name_, pictureName_;
};

// The handlers of one jump that apply to documents of one layer only.
class TJumpAndDocType : public TEventedObject {
 public:
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
};

class TJump : public TEventedObject, public virtual IObjectWithId, public virtual IJump {
 public:
  // The jump of a record of the scheme: its states (the scheme's, which
  // must exist already), its handler connections, its per-layer objects
  // with theirs. A state record that is missing, or not one of the
  // scheme's, fails with "Не удалось получить начальное (конечное)
  // состояние".
  static Ptr<TJump> Create(IStateWorkflow* scheme, IJumpDef* def);

  int GetId() override { return id_; }
  std::string GetName() override { return name_; }
  Ptr<IState> GetStartState() override { return start_; }
  Ptr<IState> GetFinalState() override { return final_; }
  bool IsAvailable() override;
  void Jump(IList* documents) override;
  // Each document gets the handlers of its own layer's per-layer object.
  void JumpNoCheck(IList* documents) override;
  void CheckFull(IList* contexts) override;

  // The per-layer object of a document class (letter case ignored); nil
  // when the jump has none for it.
  Ptr<TJumpAndDocType> PerLayerObject(const std::string& docClassName) const;
  int PerLayerCount() const;

  // "Имя" (Name), "НачальноеСостояние" (StartState), "КонечноеСостояние"
  // (FinalState).
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;
  Ptr<IObject> Clone() override { return Ptr<IObject>(this); }
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  TJump() = default;
  template <class T, class... Args>
  friend Ptr<T> Make(Args&&... args);

  std::string name_;
  int id_ = 0;
  Ptr<IState> start_, final_;
  Ptr<TInterfaceMap> perLayer_;
};

// ---------------------------------------------------------------------------
// Actions.

class TAction : public TEventedObject, public virtual IAction {
 public:
  // The action of a record of the scheme: its jumps found by their pairs of
  // state codes among the scheme's (a link whose pair the scheme has no
  // jump for is left out), then its handler connections.
  static Ptr<TAction> Create(TStateWorkflow* scheme, IActionDef* def);

  std::string GetName() override { return name_; }
  std::string GetPictureName() override { return pictureName_; }
  std::string GetDescription() override { return description_; }
  void MakeMultiple(IList* documents) override;
  bool CheckMultiple(IList* documents) override;
  Ptr<IList> GetAvailableJumps() override;
  Ptr<IList> GetJumps() override;

  // "ПроверкаДоступностиДействия" answered (cached); true without answer.
  bool IsAvailable();
  // The scheme (nil once the scheme is gone).
  TStateWorkflow* Workflow() const { return anchor_ ? *anchor_ : nullptr; }

  // "Имя" (Name), "ИмяКартинки" (PictureName), "Описание" (Description),
  // "Схема" (Workflow).
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;
  Ptr<IObject> Clone() override { return Ptr<IObject>(this); }
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  TAction() = default;
  template <class T, class... Args>
  friend Ptr<T> Make(Args&&... args);

  TStateWorkflow& scheme(const char* method) const;

  std::string name_, pictureName_, description_;
  Ptr<TArrayList> jumps_;
  std::shared_ptr<TStateWorkflow*> anchor_;
};

// ---------------------------------------------------------------------------
// The scheme.

class TStateWorkflow : public TPropsAccessible<TEventedObject>, public virtual IStateWorkflow {
 public:
  // A new scheme object from its record: states, then jumps, then actions
  // (in button order). Metadata errors leave it unmade.
  static Ptr<TStateWorkflow> Create(IWorkflowDef* def);
  ~TStateWorkflow() override;

  std::string GetName() override { return name_; }
  Ptr<IList> GetStates() override;
  Ptr<IList> GetActions() override;
  bool CheckAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) override;
  bool CheckActionForDocuments(IList* documents, const std::string& actionName) override;
  Ptr<IList> GetAvailableJumps(const Ptr<IStatefulDocument>& document) override;
  Ptr<IList> GetAllAvailableJumps() override;
  Ptr<IList> GetJumps() override;
  void MakeAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) override;
  void MakeActionForDocuments(IList* documents, const std::string& actionName) override;
  Ptr<IState> GetStateByCode(int code) override;
  Ptr<IAction> GetActionByName(const std::string& name) override;
  Ptr<IJump> GetJump(int startCode, int finalCode) override;
  void SetBeginState(const Ptr<IStatefulDocument>& document) override;

  // The code of the one state no jump leads to; -1 when there is none or
  // several.
  int GetStartState();
  // Shared with the scheme's actions; cleared when the scheme goes.
  const std::shared_ptr<TStateWorkflow*>& Anchor() const { return anchor_; }

  // Marks a layer alias (or "" for the scheme-wide part) as set up on this
  // scheme object; answers whether it was not marked yet.
  bool MarkSetUp(const std::string& alias) { return setUp_.insert(UpperCaseKey(alias)).second; }
  bool IsSetUp(const std::string& alias) const { return setUp_.count(UpperCaseKey(alias)) > 0; }

  // "Состояние", "Переход" and "Действие" read as the scheme itself and
  // name an accessor of the states, jumps or actions by name.
  Variant Get_PropValue(const std::string& name) override;
  using TBaseObject::CheckOverridingAccessor;
  bool CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) override;
  Ptr<IList> EnumProps() override;
  Ptr<IList> EnumConnectionPoints() override;

 protected:
  Ptr<IControllerDelegate> CreateDelegateForEvent(const std::string& eventName) override;
  void DoFinalize() override;

 private:
  TStateWorkflow() = default;
  template <class T, class... Args>
  friend Ptr<T> Make(Args&&... args);

  Ptr<IAction> actionOrRaise(const std::string& actionName, const char* method);

  static std::string UpperCaseKey(const std::string& alias);

  std::string name_;
  Ptr<TArrayList> states_, jumps_, actions_;
  std::shared_ptr<TStateWorkflow*> anchor_;
  std::set<std::string> setUp_;
};

// The set-up a scheme gives the layers of the documents its actions move
// (the rights on its jumps, the jump history), made by the unit of the
// state controllers and run on every road that moves documents by an
// action, before the action's checks.
using TSchemeSetUpHook = void (*)(TStateWorkflow& scheme, const std::vector<Ptr<IStatefulDocument>>& documents);
void SetSchemeSetUpHook(TSchemeSetUpHook hook);

// The states, jumps or actions of a scheme by name, for object paths.
class TStateWorkflowPropsAccessor : public TInterfacedObject, public virtual IPropsAccessor {
 public:
  // kind: "Состояние", "Переход" or "Действие".
  TStateWorkflowPropsAccessor(Ptr<IStateWorkflow> scheme, std::string kind)
      : scheme_(std::move(scheme)), kind_(std::move(kind)) {}
  // The first of the kind with that name (letter case ignored), an empty
  // interface value when none.
  Variant Get_PropValue(const std::string& name) override;
  // Nothing: these properties are not written.
  void Set_PropValue(const std::string& name, const Variant& value) override {}
  bool CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) override {
    accessor = nullptr;
    return false;
  }
  // One row per state, jump or action: (its name, 5, the object).
  Ptr<IList> EnumProps() override;

 private:
  Ptr<IList> items();
  Ptr<IStateWorkflow> scheme_;
  std::string kind_;
};

// Names of the accessor kinds.
inline constexpr const char* kWfStatePath = "Состояние";
inline constexpr const char* kWfJumpPath = "Переход";
inline constexpr const char* kWfActionPath = "Действие";

}  // namespace vt
