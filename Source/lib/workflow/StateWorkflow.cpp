/*
 * Moves documents between the states of a scheme and lets connected handlers take part in each
 * move. A scheme is built from definition records in the order states, jumps, actions, because
 * jumps look up the scheme's states and actions look up its jumps. A request by action name goes
 * from the scheme to the action, which picks one jump per document, collects errors in document
 * contexts and passes the documents without errors to the jump, where the state code is set.
 * Handlers get a parameter bag for every event and leave their answer or their errors in it.
 * Finalizing the scheme finalizes its actions, jumps and states.
 */
#include "lib/workflow/StateWorkflow.h"

#include <vector>

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Dialogs.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// Null until SetSchemeSetUpHook is called; MakeMultiple then skips the set-up step.
TSchemeSetUpHook gSchemeSetUp = nullptr;
}  // namespace

namespace {

// The delegates that collect a Boolean answer are created with this name and BoolAnswer reads the
// same one, so the two sides must stay equal.
constexpr const char* kResult = "Результат";

// Every event gets a new bag, so a result left by one event cannot be read as the answer to the
// next.
Ptr<TParamValues> NewBag() { return Make<TParamValues>(); }

// The Boolean the handlers left under "Результат"; fallback when none did.
bool BoolAnswer(IParamValues* bag, bool fallback) {
  // A missing value and a present but clear value both count as no answer, so the caller's
  // fallback decides in either case.
  if (!bag->CheckValue(kResult)) return fallback;
  const Variant v = bag->Get_Value(kResult);
  return v.IsClear() ? fallback : v.AsBool();
}

template <class T>
Variant ObjValue(const Ptr<T>& p) {
  return Variant(static_cast<IInterface*>(p.get()));
}

// The same object (identity of the interfaces' object).
bool SameObject(const IInterface* a, const IInterface* b) {
  // The cast to void gives the address of the whole object, so two different interface pointers of
  // one object compare equal where a plain pointer comparison could fail. Null equals nothing, not
  // even another null.
  return a && b && dynamic_cast<const void*>(a) == dynamic_cast<const void*>(b);
}

// Outside (Russian) and published names of a class's own properties.
struct TPropName {
  const char* Outside;
  const char* Published;
};

// The index of a name among the table's outside and published names; -1
// when absent.
template <std::size_t N>
int PropIndex(const TPropName (&table)[N], const std::string& name) {
  // The returned index is also the case label in the Get_PropValue of each class that has a table,
  // so rows of a table and cases of its switch must be reordered together.
  for (std::size_t i = 0; i < N; ++i)
    if (SameText(name, table[i].Outside) || SameText(name, table[i].Published)) return static_cast<int>(i);
  return -1;
}

// Added to the table index to form the number of an own property: "Описание" of an action is row
// 2, hence 1002. Names outside the table go to the base class.
constexpr int kOwnPropBase = 1000;

// Grouping by key: keys by identity and a parallel list of value lists.
struct TGrouping {
  // The two vectors run in parallel: lists[i] holds the values of keys[i]. Keys stand in the order
  // of their first appearance, so adding (A,1), (B,2), (A,3) gives the keys A, B and the lists
  // {1,3}, {2}.
  std::vector<Ptr<IInterface>> keys;
  std::vector<Ptr<TArrayList>> lists;
  void Add(const Ptr<IInterface>& key, const Variant& value) {
    std::size_t i = 0;
    while (i < keys.size() && !SameObject(keys[i].get(), key.get())) ++i;
    // The search ran to the end, so the key is new; both vectors grow together to keep their
    // indexes matched.
    if (i == keys.size()) {
      keys.push_back(key);
      lists.push_back(Make<TArrayList>());
    }
    lists[i]->Add(value);
  }
};

// Callers get a new list, so adding or removing items there leaves the scheme's own list alone;
// the items themselves are the same objects. A null list, as after finalization, gives an empty
// one.
Ptr<IList> CopyOf(const Ptr<TArrayList>& list) {
  return Ptr<IList>(list ? Make<TArrayList>(list->Items()) : Make<TArrayList>());
}

}  // namespace

// ---------------------------------------------------------------------------
// TOptionalCachingOfBoolDelegate

TOptionalCachingOfBoolDelegate::TOptionalCachingOfBoolDelegate(std::string eventName, bool caching,
                                                               std::string resultName)
    : TBoolResultControllerDelegate(std::move(eventName), std::move(resultName)), caching_(caching) {}

// Answers from the cache when it can, without running the handlers again. The cache belongs to the
// delegate and not to the parameters, so it suits questions whose answer does not depend on what
// is in the bag.
void TOptionalCachingOfBoolDelegate::Perform(IParamValues* params) {
  if (!caching_ || !params) {
    TBoolResultControllerDelegate::Perform(params);
    return;
  }
  // The mere presence of the parameter drops the cached answer, whatever its value. It must be
  // tested before the cache is read, so that this same call already asks the handlers anew.
  if (params->CheckValue(kWfResetCacheParam)) hasCached_ = false;
  if (hasCached_) {
    params->Set_Value(ResultName(), Variant(cached_));
    return;
  }
  TBoolResultControllerDelegate::Perform(params);
  if (params->CheckValue(ResultName())) {
    const Variant v = params->Get_Value(ResultName());
    // Only a definite answer is kept. When the handlers left nothing, the next call runs them
    // again.
    if (!v.IsClear()) {
      cached_ = v.AsBool();
      hasCached_ = true;
    }
  }
}

// ---------------------------------------------------------------------------
// TStdDocContext

TStdDocContext::TStdDocContext(Ptr<IStatefulDocument> document, const std::string& text, bool ignore, int level)
    : document_(std::move(document)) {
  // A context built with a text starts with one error; unless that error is marked as ignored,
  // HasNoErrors is false from the beginning.
  AddError(text, ignore, level);
}

// The list is created on first use and handed out itself, not as a copy, so errors that a handler
// adds to it are counted by HasNoErrors.
Ptr<IList> TStdDocContext::GetErrorList() {
  if (!errors_) errors_ = Make<TArrayList>();
  return errors_;
}

void TStdDocContext::AddError(const std::string& text, bool ignore, int level) {
  GetErrorList()->Add(ObjValue(Make<TStdStateError>(text, ignore, level)));
}

// Ignored errors do not block a document, and the error level plays no part here. Items that are
// not state errors are passed over.
bool TStdDocContext::HasNoErrors() {
  if (!errors_) return true;
  for (int i = 0; i < errors_->Count(); ++i) {
    Ptr<IStateError> e = errors_->Get(i).AsItf<IStateError>();
    if (e && !e->GetIgnore()) return false;
  }
  return true;
}

void TStdDocContext::DoFinalize() {
  errors_ = nullptr;
  document_ = nullptr;
}

// ---------------------------------------------------------------------------
// TState

namespace {
constexpr TPropName kStateProps[] = {{"Код", "Code"}, {"Имя", "Name"}, {"ИмяКартинки", "PictureName"}};
}  // namespace

// The values are copied out of the record, so the state does not hold on to its definition.
TState::TState(IStateDef* def) : code_(def->GetId()), name_(def->GetName()), pictureName_(def->GetPictureName()) {}

int TState::MapPropName(const std::string& name) {
  const int i = PropIndex(kStateProps, name);
  return i >= 0 ? kOwnPropBase + i : TBaseObject::MapPropName(name);
}

Variant TState::Get_PropValue(const std::string& name) {
  switch (PropIndex(kStateProps, name)) {
    case 0: return Variant(code_);
    case 1: return Variant(name_);
    case 2: return Variant(pictureName_);
    default: return TBaseObject::Get_PropValue(name);
  }
}

// ---------------------------------------------------------------------------
// TJumpAndDocType

namespace {
// The availability event is missing here on purpose of the flow: IsAvailable asks the jump itself
// and has no document whose layer could be consulted.
const char* const kPerLayerEvents[] = {kBeforeJumpEvent, kAfterJumpEvent, kJumpCommandCheckEvent,
                                       kContinueAfterJumpErrorEvent};
const char* const kJumpEvents[] = {kBeforeJumpEvent, kAfterJumpEvent, kJumpAvailableEvent, kJumpCommandCheckEvent,
                                   kJumpLocksSetupEvent};
const char* const kActionEvents[] = {kBeforeActionEvent,       kAfterActionEvent,
                                     kActionAvailableEvent,    kActionCommandCheckEvent,
                                     kContinueAfterActionErrorEvent, kChooseJumpForDocumentEvent};
const char* const kSchemeEvents[] = {kGetStartStateCodeEvent, kBeforeJumpButtonEvent};

// Appends the rows to the list it was given and returns that same list, so the points of the base
// class come first.
template <std::size_t N>
Ptr<IList> WithOwnPoints(Ptr<IList> list, const char* const (&events)[N]) {
  for (const char* e : events) TEventedObject::AddConnectionPointRow(list.get(), e);
  return list;
}
}  // namespace

Ptr<IList> TJumpAndDocType::EnumConnectionPoints() {
  return WithOwnPoints(TEventedObject::EnumConnectionPoints(), kPerLayerEvents);
}

// The delegate chosen here fixes how the handlers of an event are run and where their answer goes.
// An event that fires with a Boolean answer must get a delegate that writes under the result name.
Ptr<IControllerDelegate> TJumpAndDocType::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kBeforeJumpEvent) || SameText(eventName, kAfterJumpEvent))
    return Make<TControllerDelegate>(eventName);
  if (SameText(eventName, kJumpCommandCheckEvent)) return Make<TDirectControllerDelegate>(eventName);
  if (SameText(eventName, kContinueAfterJumpErrorEvent))
    return Make<TBoolResultControllerDelegate>(eventName, kResult);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// ---------------------------------------------------------------------------
// TJump

namespace {
constexpr TPropName kJumpProps[] = {
    {"Имя", "Name"}, {"НачальноеСостояние", "StartState"}, {"КонечноеСостояние", "FinalState"}};
}  // namespace

// The scheme must already hold its states: the jump takes the scheme's own state objects by code,
// which is what lets GetStartState compare them by identity. A missing state raises, and that
// stops the building of the whole scheme.
Ptr<TJump> TJump::Create(IStateWorkflow* scheme, IJumpDef* def) {
  Ptr<TJump> jump = Make<TJump>();
  jump->name_ = def->GetName();
  jump->id_ = def->GetId();
  // A state record of another scheme is not one of this scheme's states:
  // the jump fails as for a missing record.
  const IInterface* sender = def;
  jump->start_ = scheme->GetStateByCode(def->GetFirstState()->GetId());
  if (!jump->start_) throw EBaseException(sender, "GetFirstState", "Не удалось получить начальное состояние");
  jump->final_ = scheme->GetStateByCode(def->GetSecondState()->GetId());
  if (!jump->final_) throw EBaseException(sender, "GetSecondState", "Не удалось получить конечное состояние");
  // The handlers of the jump. No owner: the callers would hold the jump
  // back.
  const Ptr<IInterface> self(static_cast<IObject*>(jump.get()));
  if (Ptr<IList> connections = def->GetConnections(); connections && connections->Count() > 0)
    ConnectControllers(self, nullptr, connections.get());
  // Keyed by the document class name from the record; JumpNoCheck and CheckFull look it up with
  // the class name that the document reports.
  jump->perLayer_ = Make<TInterfaceMap>();
  Ptr<IList> docClasses = def->GetDocClasses();
  for (int i = 0; docClasses && i < docClasses->Count(); ++i) {
    Ptr<IJumpInDocClassDef> rec = docClasses->Get(i).AsItf<IJumpInDocClassDef>();
    if (!rec) continue;
    const std::string alias = rec->GetDocClassDef()->GetDocClassName();
    Ptr<TJumpAndDocType> perLayer = Make<TJumpAndDocType>();
    // The object is stored even when the record has no connections, so a listed class has a
    // per-layer object and its events simply find no handlers from this record.
    jump->perLayer_->Put(alias, Ptr<IInterface>(static_cast<IObject*>(perLayer.get())));
    if (Ptr<IList> connections = rec->GetConnections(); connections && connections->Count() > 0)
      ConnectControllers(Ptr<IInterface>(static_cast<IObject*>(perLayer.get())), nullptr, connections.get());
  }
  return jump;
}

// Null when the class is not listed for this jump or when the jump has been finalized; callers
// then skip the per-layer part.
Ptr<TJumpAndDocType> TJump::PerLayerObject(const std::string& docClassName) const {
  return perLayer_ ? Query<TJumpAndDocType>(perLayer_->Get(docClassName)) : nullptr;
}

int TJump::PerLayerCount() const { return perLayer_ ? perLayer_->Count() : 0; }

// A jump is available unless a handler says otherwise. The delegate for this event caches a
// definite answer, so repeated questions are cheap and the answer holds for the jump, not for one
// document.
bool TJump::IsAvailable() {
  Ptr<TParamValues> bag = NewBag();
  bag->Set_Value(kWfJumpParam, ObjValue(Ptr<IJump>(this)));
  FireEvent(kJumpAvailableEvent, bag.get());
  return BoolAnswer(bag.get(), true);
}

// Availability is asked once for the whole list. The checks of CheckFull are not run here; a
// caller who wants them has to run them first.
void TJump::Jump(IList* documents) {
  if (!IsAvailable()) throw EBaseException(static_cast<IJump*>(this), "Jump", "Переход не доступен");
  JumpNoCheck(documents);
}

// Takes the documents one after another, and each goes through the full sequence before the next
// begins: the jump's before event, the layer's before event, the new state, the jump's after
// event, the layer's after event. A null or empty list does nothing.
void TJump::JumpNoCheck(IList* documents) {
  if (!documents || documents->Count() == 0) return;
  const Variant self = ObjValue(Ptr<IJump>(this));
  auto fire = [&](IEventedObject* target, const char* event, const Variant& document) {
    Ptr<TParamValues> bag = NewBag();
    bag->Set_Value(kWfDocumentParam, document);
    bag->Set_Value(kWfJumpParam, self);
    target->FireEvent(event, bag.get());
  };
  for (int i = 0; i < documents->Count(); ++i) {
    const Variant item = documents->Get(i);
    Ptr<IStatefulDocument> document = item.AsItf<IStatefulDocument>();
    // Raised when the item's turn comes, so the documents earlier in the list have already been
    // given their new state by then.
    if (!document) throw EIllegalArgumentException(static_cast<IJump*>(this), "JumpNoCheck", "элемент списка не является документом");
    // The handlers of the document's own layer.
    Ptr<TJumpAndDocType> perLayer = PerLayerObject(document->GetDocClassName());
    fire(this, kBeforeJumpEvent, item);
    if (perLayer) fire(perLayer.get(), kBeforeJumpEvent, item);
    // The handlers called above still see the old state code and those called below see the new
    // one; the order is what gives "before" and "after" their meaning.
    document->SetState(final_->Code());
    fire(this, kAfterJumpEvent, item);
    if (perLayer) fire(perLayer.get(), kAfterJumpEvent, item);
  }
}

// Has no result of its own: handlers report by adding errors to the contexts, which the caller
// reads afterwards. The jump's handlers see the whole list and the per-layer handlers just the
// contexts of their class. For classes A, B, A with a per-layer object for A alone, the jump's
// event carries three contexts and A's event two.
void TJump::CheckFull(IList* contexts) {
  const Variant self = ObjValue(Ptr<IJump>(this));
  Ptr<IList> all(contexts);
  Ptr<TParamValues> bag = NewBag();
  bag->Set_Value(kWfDocumentsParam, ObjValue(all));
  bag->Set_Value(kWfJumpParam, self);
  FireEvent(kJumpCommandCheckEvent, bag.get());
  // The jump's own check has been fired by now even for a null list; without contexts there is
  // nothing to group by layer.
  if (!contexts) return;
  TGrouping groups;
  for (int i = 0; i < contexts->Count(); ++i) {
    const Variant item = contexts->Get(i);
    Ptr<IDocContext> context = item.AsItf<IDocContext>();
    Ptr<IStatefulDocument> document = context ? context->GetDocument() : nullptr;
    // A context without a document has no class to look up, so the per-layer checks do not see it.
    if (!document) continue;
    if (Ptr<TJumpAndDocType> perLayer = PerLayerObject(document->GetDocClassName()))
      groups.Add(Ptr<IInterface>(static_cast<IObject*>(perLayer.get())), item);
  }
  for (std::size_t g = 0; g < groups.keys.size(); ++g) {
    Ptr<TParamValues> groupBag = NewBag();
    // A new list but the same context objects, so an error added for a layer is visible through
    // the caller's list too.
    groupBag->Set_Value(kWfDocumentsParam, ObjValue(Ptr<IList>(groups.lists[g])));
    groupBag->Set_Value(kWfJumpParam, self);
    Query<TJumpAndDocType>(groups.keys[g])->FireEvent(kJumpCommandCheckEvent, groupBag.get());
  }
}

int TJump::MapPropName(const std::string& name) {
  const int i = PropIndex(kJumpProps, name);
  return i >= 0 ? kOwnPropBase + i : TEventedObject::MapPropName(name);
}

Variant TJump::Get_PropValue(const std::string& name) {
  switch (PropIndex(kJumpProps, name)) {
    case 0: return Variant(name_);
    case 1: return ObjValue(start_);
    case 2: return ObjValue(final_);
    default: return TEventedObject::Get_PropValue(name);
  }
}

// Lists the two states by name as strings, whereas Get_PropValue answers with the state objects.
// After finalization the states are null and the names come out empty.
Ptr<IList> TJump::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Имя", pkString, Variant(name_));
  AddPropRow(list.get(), "НачальноеСостояние", pkString, Variant(start_ ? start_->GetName() : std::string()));
  AddPropRow(list.get(), "КонечноеСостояние", pkString, Variant(final_ ? final_->GetName() : std::string()));
  return list;
}

Ptr<IList> TJump::EnumConnectionPoints() {
  return WithOwnPoints(TEventedObject::EnumConnectionPoints(), kJumpEvents);
}

Ptr<IControllerDelegate> TJump::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kBeforeJumpEvent) || SameText(eventName, kAfterJumpEvent))
    return Make<TControllerDelegate>(eventName);
  // The caching flag is true here, so the handlers are not asked again after a definite answer
  // until a bag carries the reset parameter.
  if (SameText(eventName, kJumpAvailableEvent))
    return Make<TOptionalCachingOfBoolDelegate>(eventName, true, kResult);
  if (SameText(eventName, kJumpCommandCheckEvent)) return Make<TDirectControllerDelegate>(eventName);
  if (SameText(eventName, kJumpLocksSetupEvent))
    return Make<TMergeListsControllerDelegate>(eventName, kWfLocksListParam);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TJump::DoFinalize() {
  TEventedObject::DoFinalize();
  // The per-layer objects are reachable only through this map, so they have to be finalized before
  // it is dropped. The two states are just released, because the scheme holds them and finalizes
  // them itself.
  if (perLayer_)
    for (int i = 0; i < perLayer_->Count(); ++i)
      if (auto obj = Query<IObject>(perLayer_->ItemAt(i))) obj->Finalize();
  perLayer_ = nullptr;
  start_ = nullptr;
  final_ = nullptr;
}

// ---------------------------------------------------------------------------
// TAction

namespace {
constexpr TPropName kActionProps[] = {
    {"Имя", "Name"}, {"ИмяКартинки", "PictureName"}, {"Описание", "Description"}, {"Схема", "Workflow"}};
}  // namespace

// The scheme must already hold its jumps, since the action shares those objects and makes none of
// its own.
Ptr<TAction> TAction::Create(TStateWorkflow* scheme, IActionDef* def) {
  Ptr<TAction> action = Make<TAction>();
  action->name_ = def->GetName();
  action->pictureName_ = def->GetIconName();
  action->description_ = def->GetDescription();
  action->jumps_ = Make<TArrayList>();
  // The anchor is a shared cell with the scheme's address, which the scheme clears when it is
  // finalized or destroyed. The action can thus reach its scheme without keeping it alive; a
  // counted pointer here would form a cycle, as the scheme holds its actions.
  action->anchor_ = scheme->Anchor();
  Ptr<IList> jumps = def->GetJumps();
  for (int i = 0; jumps && i < jumps->Count(); ++i) {
    Ptr<IJumpDef> rec = jumps->Get(i).AsItf<IJumpDef>();
    if (!rec) continue;
    const int first = rec->GetFirstState()->GetId();
    const int second = rec->GetSecondState()->GetId();
    // A link to a jump this scheme has no jump for (its states are another
    // scheme's) is left out.
    if (Ptr<IJump> jump = scheme->GetJump(first, second)) action->jumps_->Add(ObjValue(jump));
  }
  if (Ptr<IList> connections = def->GetConnections(); connections && connections->Count() > 0)
    ConnectControllers(Ptr<IInterface>(static_cast<IObject*>(action.get())), nullptr, connections.get());
  return action;
}

// For steps that cannot go on without a scheme: raises once the scheme is gone, with the calling
// method's name in the error. The "Схема" property answers null in that case instead.
TStateWorkflow& TAction::scheme(const char* method) const {
  TStateWorkflow* w = Workflow();
  if (!w) throw EBaseException(static_cast<const IAction*>(this), method, "схема действия " + name_ + " уже освобождена");
  return *w;
}

// As with jumps, no answer means available, and a definite answer is cached by the delegate.
bool TAction::IsAvailable() {
  Ptr<TParamValues> bag = NewBag();
  bag->Set_Value(kWfActionParam, ObjValue(Ptr<IAction>(this)));
  FireEvent(kActionAvailableEvent, bag.get());
  return BoolAnswer(bag.get(), true);
}

Ptr<IList> TAction::GetJumps() { return CopyOf(jumps_); }

Ptr<IList> TAction::GetAvailableJumps() {
  auto out = Make<TArrayList>();
  for (const Variant& v : jumps_->Items())
    if (Ptr<IJump> j = v.AsItf<IJump>(); j && j->IsAvailable()) out->Add(v);
  return Ptr<IList>(out);
}

namespace {

// A jump edits its documents, on every road that moves them (a list or a
// layer open for viewing too): while the action runs, the layers of its
// documents that are open for viewing are open for editing, so that their
// checks ask the locks, the read-only flag and the record locks of the
// state field and not the viewing mode. The modes are put back after.
class TDocumentLayersForEditing {
 public:
  explicit TDocumentLayersForEditing(const std::vector<Ptr<IStatefulDocument>>& docs) {
    for (const auto& d : docs) {
      Ptr<TRecordAdapter> record = Query<TRecordAdapter>(d);
      ILayer* layer = record ? record->Get_SourceObject() : nullptr;
      Ptr<ILayerCustomizer> customizer = layer ? layer->GetCustomizer() : nullptr;
      // A layer that is already in another mode is left alone and stays in that mode afterwards.
      // This also covers several documents of one layer: the first switches it, the next finds it
      // switched, and the layer is recorded once.
      if (!customizer || customizer->GetEditMode() != 0) continue;
      customizer->SetEditMode(static_cast<TLayerEditMode>(1));
      changed_.push_back(customizer);
    }
  }
  ~TDocumentLayersForEditing() {
    for (const auto& c : changed_) {
      // The destructor may run while an exception is unwinding, where a second one leaving it
      // would end the program. Catching per layer also lets the remaining layers be put back.
      try {
        c->SetEditMode(static_cast<TLayerEditMode>(0));
      } catch (...) {
      }
    }
  }
  // A copy would put the same layers back twice, the first time while the action may still be
  // running.
  TDocumentLayersForEditing(const TDocumentLayersForEditing&) = delete;
  TDocumentLayersForEditing& operator=(const TDocumentLayersForEditing&) = delete;

 private:
  std::vector<Ptr<ILayerCustomizer>> changed_;
};

}  // namespace

// Documents are judged one by one: those without errors move and the others stay, unless a handler
// stops the whole run in step 6. With a single jump from 1 to 2 and documents in states 1, 1 and
// 5, the first two get a context in the right list and the third goes to the wrong list.
void TAction::MakeMultiple(IList* documents) {
  const Variant self = ObjValue(Ptr<IAction>(this));
  std::vector<Ptr<IStatefulDocument>> docs;
  for (int i = 0; documents && i < documents->Count(); ++i) {
    Ptr<IStatefulDocument> d = documents->Get(i).AsItf<IStatefulDocument>();
    // The whole list is examined before anything changes, so a foreign item raises while every
    // document still has its old state.
    if (!d)
      throw EIllegalArgumentException(static_cast<IAction*>(this), "MakeMultiple", "элемент списка не является документом");
    docs.push_back(d);
  }

  // 1. Documents without a state only get their start states.
  bool started = false;
  for (const auto& d : docs)
    if (d->GetState() < 1) {
      // This comes before the availability check, so an unavailable action still gives start
      // states.
      scheme("MakeMultiple").SetBeginState(d);
      started = true;
    }
  // One document without a state ends the run for the whole list. With states 0 and 3, the first
  // gets its start state and the second is not moved; the action has to be run again for the
  // jumps.
  if (started) return;
  // Needs a name: an unnamed object would be destroyed at once and put the modes back before the
  // checks. As a local it lasts over every later return and exception of this method.
  const TDocumentLayersForEditing forEditing(docs);

  // The rights on the jumps and the history for the documents' layers.
  if (gSchemeSetUp) gSchemeSetUp(scheme("MakeMultiple"), docs);

  // 2. The action must be available.
  if (!IsAvailable())
    throw EBaseException(static_cast<IAction*>(this), "MakeMultiple", "Действие " + name_ + " не доступно");

  // 3. Each document's one jump.
  TGrouping chosen;
  // Contexts with a chosen jump go to the right list and those with an error from the selection go
  // to the wrong list. The right list and the grouping share the same context objects.
  auto right = Make<TArrayList>();
  auto wrong = Make<TArrayList>();
  for (const auto& d : docs) {
    std::vector<Ptr<IJump>> candidates;
    for (const Variant& v : jumps_->Items()) {
      Ptr<IJump> j = v.AsItf<IJump>();
      // A candidate must be available and must start at the document's present state code.
      if (j && j->IsAvailable() && j->GetStartState()->Code() == d->GetState()) candidates.push_back(j);
    }
    Ptr<IJump> jump;
    if (candidates.empty()) {
      // The error is not an ignored one, but the document is out already for want of a jump; its
      // context serves to show the failure to the handlers of step 6.
      wrong->Add(ObjValue(Make<TStdDocContext>(d, "Не доступен ни один переход", false, 0)));
      continue;
    }
    if (candidates.size() == 1) {
      jump = candidates[0];
    } else {
      // Several jumps fit, so the handlers are asked to choose; they get the document, the scheme,
      // the candidates and the action.
      auto list = Make<TArrayList>();
      for (const auto& c : candidates) list->Add(ObjValue(c));
      Ptr<TParamValues> bag = NewBag();
      bag->Set_Value(kWfDocumentParam, ObjValue(d));
      bag->Set_Value(kWfWorkflowParam, ObjValue(Ptr<IStateWorkflow>(&scheme("MakeMultiple"))));
      bag->Set_Value(kWfAvailableJumpsParam, ObjValue(Ptr<IList>(list)));
      bag->Set_Value(kWfActionParam, self);
      FireEvent(kChooseJumpForDocumentEvent, bag.get());
      // Nobody chose, so the document is refused with an error. This differs from a choice that
      // matches no candidate, which leaves the document without any context, in neither list.
      if (!bag->CheckValue(kResult)) {
        wrong->Add(ObjValue(Make<TStdDocContext>(d, "Доступен более чем 1 переход", false, 0)));
        continue;
      }
      Ptr<IJump> picked = bag->Get_Value(kResult).AsItf<IJump>();
      // The answer is matched by identity and the candidate's own pointer is taken, so a handler
      // cannot bring in a jump that is unavailable or starts at another state. An answer that is
      // not a jump is null and matches none.
      for (const auto& c : candidates)
        if (SameObject(c.get(), picked.get())) jump = c;
      // A choice that is none of the candidates drops the document.
      if (!jump) continue;
    }
    const Variant context = ObjValue(Make<TStdDocContext>(d));
    // The same context goes into both places, so errors added by the checks of step 4 or 5 are
    // found again through the grouping in step 8.
    chosen.Add(Ptr<IInterface>(static_cast<IObject*>(jump.get())), context);
    right->Add(context);
  }

  // 4. The action's own checks of the documents that have their jump.
  {
    // Fires even when no document has a jump; the handlers then get an empty list.
    Ptr<TParamValues> bag = NewBag();
    bag->Set_Value(kWfDocumentsParam, ObjValue(Ptr<IList>(right)));
    bag->Set_Value(kWfActionParam, self);
    FireEvent(kActionCommandCheckEvent, bag.get());
  }
  // 5. The checks of each jump and of its per-layer objects.
  for (std::size_t g = 0; g < chosen.keys.size(); ++g)
    Query<IJump>(chosen.keys[g])->CheckFull(chosen.lists[g].get());

  // 6. Whether to go on after errors.
  const bool ctrl = CtrlDown();
  {
    // The chosen documents come first and the refused ones after them, so the handlers can judge
    // the result of the whole selection.
    auto all = Make<TArrayList>(right->Items());
    for (const Variant& v : wrong->Items()) all->Add(v);
    Ptr<TParamValues> bag = NewBag();
    bag->Set_Value(kWfDocumentsParam, ObjValue(Ptr<IList>(all)));
    bag->Set_Value(kWfActionParam, self);
    FireEvent(kContinueAfterActionErrorEvent, bag.get());
    // Without an answer the run goes on, and documents with errors are merely left out in step 8.
    // A false answer ends it before any document has jumped.
    if (!BoolAnswer(bag.get(), true)) return;
  }
  // 7. Debugging stop.
  if (ctrl && MessageDlg("Проверка доступности перехода пройдена. Прервать выполнение?", TMsgDlgType::Confirmation,
                         mbYesNo, "Отладка") == mrYes)
    return;

  // 8. The documents whose checks left no error.
  TGrouping good;
  // The flat list goes to the events of the action, while the grouping keeps the jump of each
  // document. Both now hold documents, no longer contexts.
  auto goodDocs = Make<TArrayList>();
  for (std::size_t g = 0; g < chosen.keys.size(); ++g)
    for (const Variant& v : chosen.lists[g]->Items()) {
      Ptr<IDocContext> context = v.AsItf<IDocContext>();
      if (!context || !context->HasNoErrors()) continue;
      const Variant document = ObjValue(context->GetDocument());
      good.Add(chosen.keys[g], document);
      goodDocs->Add(document);
    }
  // When no document passed, neither the before event nor the after event of the action is fired.
  if (goodDocs->Count() == 0) return;

  // 9. - 11. The jumps.
  {
    // Fired once for all passing documents while they still have their old states; the jumps fire
    // their own events per document later.
    Ptr<TParamValues> bag = NewBag();
    bag->Set_Value(kWfDocumentsParam, ObjValue(Ptr<IList>(goodDocs)));
    bag->Set_Value(kWfActionParam, self);
    FireEvent(kBeforeActionEvent, bag.get());
  }
  // Parallel lists for the after event: entry i of the second holds the documents moved by jump i
  // of the first. If d1 and d2 went by A and d3 by B, they are {A, B} and {{d1, d2}, {d3}}.
  auto jumpsList = Make<TArrayList>();
  auto docsLists = Make<TArrayList>();
  for (std::size_t g = 0; g < good.keys.size(); ++g) {
    // The availability of these jumps was established in step 3, so the variant without the check
    // is called.
    Query<IJump>(good.keys[g])->JumpNoCheck(good.lists[g].get());
    jumpsList->Add(Variant(good.keys[g].get()));
    docsLists->Add(ObjValue(Ptr<IList>(good.lists[g])));
  }
  // Fired after the last jump, so the handlers see every document of the list in its new state.
  Ptr<TParamValues> bag = NewBag();
  bag->Set_Value(kWfDocumentsParam, ObjValue(Ptr<IList>(goodDocs)));
  bag->Set_Value(kWfActionParam, self);
  bag->Set_Value(kWfJumpsListParam, ObjValue(Ptr<IList>(jumpsList)));
  bag->Set_Value(kWfDocsListParam, ObjValue(Ptr<IList>(docsLists)));
  FireEvent(kAfterActionEvent, bag.get());
}

// Stricter than MakeMultiple: exactly one available jump must fit each document, and two fitting
// jumps give false since no handler is asked to choose. An item that is not a document gives false
// instead of raising. With a null or empty list the action's own availability is the answer. The
// check events are not fired.
bool TAction::CheckMultiple(IList* documents) {
  if (!IsAvailable()) return false;
  for (int i = 0; documents && i < documents->Count(); ++i) {
    Ptr<IStatefulDocument> d = documents->Get(i).AsItf<IStatefulDocument>();
    if (!d) return false;
    const int state = d->GetState();
    int count = 0;
    for (const Variant& v : jumps_->Items()) {
      Ptr<IJump> j = v.AsItf<IJump>();
      if (j && j->GetStartState()->Code() == state && j->IsAvailable()) ++count;
    }
    if (count != 1) return false;
  }
  return true;
}

int TAction::MapPropName(const std::string& name) {
  const int i = PropIndex(kActionProps, name);
  return i >= 0 ? kOwnPropBase + i : TEventedObject::MapPropName(name);
}

Variant TAction::Get_PropValue(const std::string& name) {
  switch (PropIndex(kActionProps, name)) {
    case 0: return Variant(name_);
    case 1: return Variant(pictureName_);
    case 2: return Variant(description_);
    case 3: {
      TStateWorkflow* w = Workflow();
      return w ? ObjValue(Ptr<IStateWorkflow>(w)) : Variant(static_cast<IInterface*>(nullptr));
    }
    default: return TEventedObject::Get_PropValue(name);
  }
}

Ptr<IList> TAction::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), "Имя", pkString, Variant(name_));
  AddPropRow(list.get(), "ИмяКартинки", pkString, Variant(pictureName_));
  AddPropRow(list.get(), "Описание", pkString, Variant(description_));
  AddPropRow(list.get(), "Схема", pkInterface, Get_PropValue("Workflow"));
  return list;
}

Ptr<IList> TAction::EnumConnectionPoints() {
  return WithOwnPoints(TEventedObject::EnumConnectionPoints(), kActionEvents);
}

Ptr<IControllerDelegate> TAction::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kBeforeActionEvent) || SameText(eventName, kAfterActionEvent))
    return Make<TControllerDelegate>(eventName);
  if (SameText(eventName, kActionAvailableEvent))
    return Make<TOptionalCachingOfBoolDelegate>(eventName, true, kResult);
  if (SameText(eventName, kActionCommandCheckEvent) || SameText(eventName, kChooseJumpForDocumentEvent))
    return Make<TDirectControllerDelegate>(eventName);
  if (SameText(eventName, kContinueAfterActionErrorEvent))
    return Make<TBoolResultControllerDelegate>(eventName, kResult);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// The jumps are released but not finalized: they belong to the scheme and other actions may share
// them.
void TAction::DoFinalize() {
  TEventedObject::DoFinalize();
  jumps_ = nullptr;
  anchor_ = nullptr;
}

// ---------------------------------------------------------------------------
// TStateWorkflow

void SetSchemeSetUpHook(TSchemeSetUpHook hook) { gSchemeSetUp = hook; }

std::string TStateWorkflow::UpperCaseKey(const std::string& alias) { return UpperCase(alias); }

// Builds the parts in the order in which they need one another. Records of an unexpected kind are
// skipped, while a jump with a missing state raises and no scheme is returned.
Ptr<TStateWorkflow> TStateWorkflow::Create(IWorkflowDef* def) {
  Ptr<TStateWorkflow> w = Make<TStateWorkflow>();
  // Must be set before the actions are built, because each action copies the anchor. It holds a
  // plain address and so does not count as a reference to the scheme.
  w->anchor_ = std::make_shared<TStateWorkflow*>(w.get());
  w->name_ = def->GetName();
  w->states_ = Make<TArrayList>();
  w->jumps_ = Make<TArrayList>();
  w->actions_ = Make<TArrayList>();
  // Accepts a null list as an empty one, so a definition may lack any of the three kinds.
  auto each = [](const Ptr<IList>& list, const auto& fn) {
    for (int i = 0; list && i < list->Count(); ++i) fn(list->Get(i));
  };
  try {
    each(def->GetStates(), [&](const Variant& v) {
      if (Ptr<IStateDef> s = v.AsItf<IStateDef>()) w->states_->Add(ObjValue(Make<TState>(s.get())));
    });
    each(def->GetJumps(), [&](const Variant& v) {
      if (Ptr<IJumpDef> j = v.AsItf<IJumpDef>())
        w->jumps_->Add(ObjValue(Ptr<IJump>(TJump::Create(static_cast<IStateWorkflow*>(w.get()), j.get()))));
    });
    each(def->GetActions(), [&](const Variant& v) {
      if (Ptr<IActionDef> a = v.AsItf<IActionDef>())
        w->actions_->Add(ObjValue(Ptr<IAction>(TAction::Create(w.get(), a.get()))));
    });
  } catch (...) {
    // Finalizes the parts made so far, together with their handlers, before the error goes on to
    // the caller.
    w->Finalize();
    throw;
  }
  return w;
}

TStateWorkflow::~TStateWorkflow() {
  // Covers a scheme that is destroyed without having been finalized; after DoFinalize the cell is
  // already null and this changes nothing.
  if (anchor_) *anchor_ = nullptr;
}

Ptr<IList> TStateWorkflow::GetStates() { return CopyOf(states_); }
Ptr<IList> TStateWorkflow::GetActions() { return CopyOf(actions_); }
Ptr<IList> TStateWorkflow::GetJumps() { return CopyOf(jumps_); }

// Turns an unknown action name into an error that carries the name of the public method, so the
// four callers share one lookup and still report themselves.
Ptr<IAction> TStateWorkflow::actionOrRaise(const std::string& actionName, const char* method) {
  Ptr<IAction> action = GetActionByName(actionName);
  if (!action)
    throw EBaseException(static_cast<IStateWorkflow*>(this), method,
                         "Действие " + actionName + " отсутствует в схеме состояний " + name_);
  return action;
}

bool TStateWorkflow::CheckAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) {
  Ptr<IAction> action = actionOrRaise(actionName, "CheckAction");
  auto list = Make<TArrayList>();
  list->Add(ObjValue(document));
  return action->CheckMultiple(list.get());
}

bool TStateWorkflow::CheckActionForDocuments(IList* documents, const std::string& actionName) {
  return actionOrRaise(actionName, "CheckActionForDocuments")->CheckMultiple(documents);
}

// Wraps the document in a list of one, so a single document follows exactly the same steps as
// many.
void TStateWorkflow::MakeAction(const Ptr<IStatefulDocument>& document, const std::string& actionName) {
  Ptr<IAction> action = actionOrRaise(actionName, "MakeAction");
  auto list = Make<TArrayList>();
  list->Add(ObjValue(document));
  action->MakeMultiple(list.get());
}

void TStateWorkflow::MakeActionForDocuments(IList* documents, const std::string& actionName) {
  actionOrRaise(actionName, "MakeActionForDocuments")->MakeMultiple(documents);
}

Ptr<IList> TStateWorkflow::GetAvailableJumps(const Ptr<IStatefulDocument>& document) {
  auto out = Make<TArrayList>();
  // A null document counts as state -1. The loop compares the codes before asking for
  // availability, so handlers are run only for jumps that start at this state.
  const int state = document ? document->GetState() : -1;
  for (const Variant& v : jumps_->Items())
    if (Ptr<IJump> j = v.AsItf<IJump>(); j && j->GetStartState()->Code() == state && j->IsAvailable()) out->Add(v);
  return Ptr<IList>(out);
}

// Ignores document states altogether; the Contains test keeps a jump from being listed twice.
Ptr<IList> TStateWorkflow::GetAllAvailableJumps() {
  auto out = Make<TArrayList>();
  for (const Variant& v : jumps_->Items())
    if (Ptr<IJump> j = v.AsItf<IJump>(); j && j->IsAvailable() && !out->Contains(v)) out->Add(v);
  return Ptr<IList>(out);
}

// Null for an unknown code; TJump::Create depends on this to detect a state of another scheme.
Ptr<IState> TStateWorkflow::GetStateByCode(int code) {
  for (const Variant& v : states_->Items())
    if (Ptr<IState> s = v.AsItf<IState>(); s && s->Code() == code) return s;
  return nullptr;
}

Ptr<IAction> TStateWorkflow::GetActionByName(const std::string& name) {
  for (const Variant& v : actions_->Items())
    if (Ptr<IAction> a = v.AsItf<IAction>(); a && SameText(a->GetName(), name)) return a;
  return nullptr;
}

// The pair of codes identifies a jump. Should two jumps share a pair, the one that stands first in
// the scheme is returned.
Ptr<IJump> TStateWorkflow::GetJump(int startCode, int finalCode) {
  for (const Variant& v : jumps_->Items())
    if (Ptr<IJump> j = v.AsItf<IJump>();
        j && j->GetStartState()->Code() == startCode && j->GetFinalState()->Code() == finalCode)
      return j;
  return nullptr;
}

// Finds the state that no jump leads to. With states 1, 2, 3 and jumps 1 to 2 and 2 to 3, the
// states 2 and 3 are struck out and 1 is returned; a further jump 3 to 1 strikes out 1 as well and
// gives -1. The answer is also -1 when several states remain.
int TStateWorkflow::GetStartState() {
  // Plain pointers suffice because the scheme's list holds the states for the whole call.
  std::vector<IState*> left;
  for (const Variant& v : states_->Items())
    if (Ptr<IState> s = v.AsItf<IState>()) left.push_back(s.get());
  for (const Variant& v : jumps_->Items()) {
    Ptr<IJump> j = v.AsItf<IJump>();
    if (!j) continue;
    IState* final = j->GetFinalState().get();
    std::erase_if(left, [&](IState* s) { return SameObject(s, final); });
  }
  return left.size() == 1 ? left[0]->Code() : -1;
}

// A handler's answer comes first and the layout of the scheme second. The state is set directly,
// so no jump and no jump event is involved.
void TStateWorkflow::SetBeginState(const Ptr<IStatefulDocument>& document) {
  Ptr<TParamValues> bag = NewBag();
  bag->Set_Value(kWfDocumentParam, ObjValue(document));
  bag->Set_Value(kWfSchemeParam, ObjValue(Ptr<IStateWorkflow>(this)));
  FireEvent(kGetStartStateCodeEvent, bag.get());
  // The handler's code is taken as it is, without a lookup among the scheme's states.
  if (bag->CheckValue(kResult) && !bag->Get_Value(kResult).IsClear()) {
    document->SetState(bag->Get_Value(kResult).AsInt());
    return;
  }
  const int start = GetStartState();
  if (start == -1)
    throw EBaseException(static_cast<IStateWorkflow*>(this), "SetBeginState",
                         "В схеме более, чем одно возможное начальное состояние. Необходимо подключить обработчик, "
                         "явно задающий его");
  document->SetState(start);
}

namespace {
bool IsPathKind(const std::string& name) {
  return SameText(name, kWfStatePath) || SameText(name, kWfJumpPath) || SameText(name, kWfActionPath);
}
}  // namespace

// For the three path names the value is the scheme itself; the accessor for the names below them
// comes from CheckOverridingAccessor.
Variant TStateWorkflow::Get_PropValue(const std::string& name) {
  if (IsPathKind(name)) return ObjValue(Ptr<IStateWorkflow>(this));
  return TPropsAccessible<TEventedObject>::Get_PropValue(name);
}

bool TStateWorkflow::CheckOverridingAccessor(const std::string& name, Ptr<IPropsAccessor>& accessor) {
  for (const char* kind : {kWfStatePath, kWfJumpPath, kWfActionPath})
    if (SameText(name, kind)) {
      // A new accessor for every request, bound to this scheme and to the kind of item the path
      // names.
      accessor = Make<TStateWorkflowPropsAccessor>(Ptr<IStateWorkflow>(this), kind);
      return true;
    }
  return TPropsAccessible<TEventedObject>::CheckOverridingAccessor(name, accessor);
}

Ptr<IList> TStateWorkflow::EnumProps() {
  Ptr<IList> list = TPropsAccessible<TEventedObject>::EnumProps();
  // The framework's kind of a nested-path accessor.
  for (const char* kind : {kWfStatePath, kWfJumpPath, kWfActionPath})
    AddPropRow(list.get(), kind, pkAccessor,
               ObjValue(Ptr<IPropsAccessor>(Make<TStateWorkflowPropsAccessor>(Ptr<IStateWorkflow>(this), kind))));
  return list;
}

Ptr<IList> TStateWorkflow::EnumConnectionPoints() {
  return WithOwnPoints(TEventedObject::EnumConnectionPoints(), kSchemeEvents);
}

Ptr<IControllerDelegate> TStateWorkflow::CreateDelegateForEvent(const std::string& eventName) {
  if (SameText(eventName, kGetStartStateCodeEvent) || SameText(eventName, kBeforeJumpButtonEvent))
    return Make<TDirectControllerDelegate>(eventName);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

void TStateWorkflow::DoFinalize() {
  TEventedObject::DoFinalize();
  // The scheme's objects go with it: their delegates and connections too.
  for (const auto& list : {actions_, jumps_, states_})
    if (list)
      for (const Variant& v : list->Items())
        if (Ptr<IObject> o = v.AsItf<IObject>()) o->Finalize();
  // Released in the same order as finalized above: actions refer to jumps and jumps to states, so
  // users go before what they use.
  actions_ = nullptr;
  jumps_ = nullptr;
  states_ = nullptr;
  // From here on TAction::scheme raises for an action that someone still holds, even if the scheme
  // object itself is not yet destroyed.
  if (anchor_) *anchor_ = nullptr;
}

// ---------------------------------------------------------------------------
// TStateWorkflowPropsAccessor

Ptr<IList> TStateWorkflowPropsAccessor::items() {
  // Without a scheme there is an empty list, so callers need no null check. A kind that is neither
  // the state path nor the jump path is treated as the action path.
  if (!scheme_) return Ptr<IList>(Make<TArrayList>());
  if (SameText(kind_, kWfStatePath)) return scheme_->GetStates();
  if (SameText(kind_, kWfJumpPath)) return scheme_->GetJumps();
  return scheme_->GetActions();
}

// Looks an item up by name: actions through the scheme, states and jumps by the loop below, where
// the first match wins. An unknown name gives a null interface and does not raise.
Variant TStateWorkflowPropsAccessor::Get_PropValue(const std::string& name) {
  if (scheme_ && SameText(kind_, kWfActionPath)) {
    Ptr<IAction> a = scheme_->GetActionByName(name);
    return Variant(static_cast<IInterface*>(a.get()));
  }
  Ptr<IList> list = items();
  for (int i = 0; i < list->Count(); ++i) {
    const Variant v = list->Get(i);
    std::string itemName;
    if (Ptr<IState> s = v.AsItf<IState>()) itemName = s->GetName();
    else if (Ptr<IJump> j = v.AsItf<IJump>()) itemName = j->GetName();
    else continue;
    if (SameText(itemName, name)) return v;
  }
  return Variant(static_cast<IInterface*>(nullptr));
}

Ptr<IList> TStateWorkflowPropsAccessor::EnumProps() {
  auto out = Make<TArrayList>();
  Ptr<IList> list = items();
  for (int i = 0; i < list->Count(); ++i) {
    const Variant v = list->Get(i);
    std::string itemName;
    bool found = true;
    if (Ptr<IState> s = v.AsItf<IState>()) itemName = s->GetName();
    else if (Ptr<IJump> j = v.AsItf<IJump>()) itemName = j->GetName();
    else if (Ptr<IAction> a = v.AsItf<IAction>()) itemName = a->GetName();
    else found = false;
    // One row per item with its name, property kind and value. An item of no known kind keeps its
    // row, with an empty name and a Null value, so the rows match the items in number and order.
    out->Add(Variant(NewParams({{accPropParams[0], Variant(itemName)},
                                {accPropParams[1], Variant(int(pkInterface))},
                                {accPropParams[2], found ? v : Variant::Null()}})));
  }
  return Ptr<IList>(out);
}

}  // namespace vt
