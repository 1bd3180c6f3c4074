/*
 * Keeps a list of named parameters in step with the rows of an object inspector and passes their
 * events on. A setter that affects the row stores its value and calls Sync, which copies the
 * parameter's whole state to the row; what the user does in the row comes back through callbacks
 * into the same parameter. Events carry values by reference, so connected listeners, and after
 * them the parameter's own handler, can change a value before it is stored or answered. The panel
 * holds a parameter and its row at the same index and detaches the parameter when the row goes.
 */
#include "platform/host/ParamsPanel.h"

#include "platform/host/WorkPlaceNotif.h"

#include <algorithm>
#include <map>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchBinding.h"
#include "platform/core/BaseObject.h"
#include "platform/grid/Inspector.h"
#include "platform/text/Text.h"

namespace vt {

// The panel answers the frame's identifier of the collection too.
[[maybe_unused]] const bool kFrameParamsIidRegistered = RegisterInterfaceId(
    kFrameParamsCollectionIid, InterfaceNameOf<IParamsCollection>(), &InterfaceIdOf<IParamsCollection>::cast);


// A choice of several members is kept as one parameter per pick line, named after this one with a
// dot. For "P" with the lines "a=1" and "b=2" it looks up "P.a" and "P.b"; if both are checked and
// tagged 3 and 7 the answer is "3,7". Members that don't exist are passed over, and without a pick
// list or a collection the answer is empty.
std::string CheckedMemberTags(IParam& p) {
  std::string out;
  Ptr<IStrings> pick = p.Get_PickList();
  Ptr<IParamsCollection> coll = p.Get_Collection();
  for (int i = 0; pick && coll && i < pick->Count(); ++i) {
    Ptr<IParam> m = coll->ParamByName(p.Get_Name() + "." + PickName(pick->Item(i)));
    if (m && m->Get_Checked()) out += (out.empty() ? "" : ",") + std::to_string(m->Get_Tag());
  }
  return out;
}

// The part before the first '='; a line without one is all name.
std::string PickName(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}
// The part after the first '=', so "a=b=c" gives "b=c"; a line without '=' has an empty value.
std::string PickValue(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Describes the events for connection points. The description is static because each parameter's
// connection point is given its address.
const DispInterface& ParamEventsItf() {
  auto ev = [](const char* name, DispId id, std::vector<ParamDesc> params) {
    MemberDesc m;
    m.name = name;
    m.id = id;
    m.kind = MemberKind::Method;
    m.resultType = AutoType::Void;
    m.params = std::move(params);
    return m;
  };
  const ParamDesc param{"Param", AutoType::Dispatch, pfIn, {}};
  // In and out: the listener gets a reference to the caller's variant and may replace what is in
  // it.
  auto ref = [](const char* n, AutoType t) { return ParamDesc{n, t, pfIn | pfOut, {}}; };
  static const DispInterface d("IParamEvents", kParamEventsIid,
                               {ev("OnSetValue", peSetValue, {param, ref("Value", AutoType::Variant)}),
                                ev("OnGetValue", peGetValue, {param, ref("Value", AutoType::Variant)}),
                                ev("OnEditButtonClick", peEditButton, {param}),
                                ev("OnGetResult", peGetResult, {param, ref("Result", AutoType::Variant)}),
                                ev("OnCreateSession", peCreateSession,
                                   {param, ParamDesc{"Session", AutoType::Unknown, pfIn, {}},
                                    ParamDesc{"Flags", AutoType::I4, pfIn, {}}}),
                                ev("OnSetCheckState", peSetCheckState, {param, ParamDesc{"State", AutoType::I4, pfIn, {}}}),
                                ev("OnGetCheckState", peGetCheckState, {param, ref("State", AutoType::I4)})});
  return d;
}

// The members scripts reach through IDispatch. Pick list, collection, lock and the named
// properties are not among them and can be used from C++ only.
const DispInterface& ParamItf() {
  using I = IParam;
  static const DispInterface d = DescribeInterface<I>(
      "IParam", PropertyGet("Index", 1, &I::Get_Index), Property("Caption", 2, &I::Get_Caption, &I::Set_Caption),
      Property("Value", 3, &I::Get_Value, &I::Set_Value), Property("Checked", 4, &I::Get_Checked, &I::Set_Checked),
      Property("Tag", 5, &I::Get_Tag, &I::Set_Tag), Property("Name", 6, &I::Get_Name, &I::Set_Name),
      Property("Visible", 7, &I::Get_Visible, &I::Set_Visible), Property("Level", 8, &I::Get_Level, &I::Set_Level),
      Property("EditorKind", 9, &I::Get_EditorKind, &I::Set_EditorKind),
      Property("CheckKind", 10, &I::Get_CheckKind, &I::Set_CheckKind),
      Property("EditMask", 11, &I::Get_EditMask, &I::Set_EditMask), PropertyGet("Result", 12, &I::Get_Result),
      Method("EditButtonClick", 13, &I::EditButtonClick));
  return d;
}

namespace {

class TParamsPanelImpl;

// A pick list that reports each change to its owner, so that the row's choices follow without a
// further call.
class TStringsImpl : public TInterfacedObject, public virtual IStrings {
 public:
  explicit TStringsImpl(std::function<void()> changed) : changed_(std::move(changed)) {}
  int Count() override { return static_cast<int>(items.size()); }
  std::string Item(int index) override {
    if (index < 0 || index >= Count())
      throw EParamsPanelError("", "IStrings.Item", "Индекс списка вне диапазона: " + std::to_string(index));
    return items[static_cast<std::size_t>(index)];
  }
  void Clear() override {
    items.clear();
    // Called after the change, since the owner reads the items during the call.
    changed_();
  }
  void Add(const std::string& text) override {
    items.push_back(text);
    changed_();
  }
  // Public so that Sync can copy the whole list; changing it directly would skip the notification.
  std::vector<std::string> items;

 private:
  std::function<void()> changed_;
};

// One parameter. The row of the inspector mirrors it; the panel owns the
// row and clears the parameter's links when it deletes it or goes.
class TParamImpl : public TBaseObject,
                   public TDispatchImpl,
                   public TConnectionPointContainerImpl,
                   public virtual IParam {
 public:
  TParamImpl(TParamsPanelImpl* panel, TParamsProperty* row);
  ~TParamImpl() override = default;

  // Called when the row is deleted or the panel goes. A caller may still hold the parameter: its
  // setters then only store, Sync does nothing, the index is -1 and the collection null.
  void Detach() {
    panel_ = nullptr;
    row_ = nullptr;
    handler_ = nullptr;
  }
  TParamsProperty* Row() const { return row_; }

  int Get_Index() override;
  std::string Get_Caption() override { return caption_; }
  void Set_Caption(const std::string& v) override {
    caption_ = v;
    Sync();
  }
  std::string Get_Value() override {
    // Listeners work on a copy, so what they answer is returned but not stored. An empty or null
    // answer becomes an empty string.
    AutoVariant text(value_);
    Fire(peGetValue, {AutoVariant(static_cast<IParam*>(this)), AutoVariant::ByRef(&text)});
    return text.IsEmpty() || text.IsNull() ? std::string() : text.AsString();
  }
  void Set_Value(const std::string& v) override {
    // A listener may delete this parameter from the panel; the extra reference keeps the object
    // alive until the method ends.
    Ptr<IParam> keep(this);
    AutoVariant text(v);
    // Fired before storing, so a listener can correct or clear the text: if "5" is set and it
    // answers "05", "05" is stored and shown.
    Fire(peSetValue, {AutoVariant(static_cast<IParam*>(this)), AutoVariant::ByRef(&text)});
    value_ = text.IsEmpty() || text.IsNull() ? std::string() : text.AsString();
    Sync();
  }
  bool Get_Checked() override { return checked_; }
  void Set_Checked(bool v) override {
    Ptr<IParam> keep(this);
    // Unlike a value, the mark is stored and shown before the event, so a listener that reads it
    // sees the new state and can't change it through the argument.
    checked_ = v;
    Sync();
    Fire(peSetCheckState, {AutoVariant(static_cast<IParam*>(this)), AutoVariant(v ? 1 : 0)});
  }
  int Get_Tag() override { return tag_; }
  // No Sync here: the row has no tag. The same holds for the check kind and the lock.
  void Set_Tag(int v) override { tag_ = v; }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override {
    name_ = v;
    Sync();
  }
  void Set_ChoiceOnly(bool v) override {
    choiceOnly_ = v;
    Sync();
  }
  bool Get_Visible() override { return visible_; }
  void Set_Visible(bool v) override {
    visible_ = v;
    Sync();
  }
  int Get_Level() override { return level_; }
  void Set_Level(int v) override {
    level_ = v;
    Sync();
  }
  int Get_EditorKind() override { return editorKind_; }
  void Set_EditorKind(int v) override {
    editorKind_ = v;
    Sync();
  }
  Ptr<IStrings> Get_PickList() override { return pick_; }
  int Get_CheckKind() override { return checkKind_; }
  void Set_CheckKind(int v) override { checkKind_ = v; }
  std::string Get_EditMask() override { return mask_; }
  void Set_EditMask(const std::string& v) override {
    mask_ = v;
    Sync();
  }
  Ptr<IParamsCollection> Get_Collection() override;
  bool Get_Locked() override { return locked_; }
  void Set_Locked(bool v) override { locked_ = v; }
  std::string Get_Result() override {
    // Starts from the stored value, not from Get_Value, so OnGetValue is not fired for a result.
    AutoVariant result(value_);
    Fire(peGetResult, {AutoVariant(static_cast<IParam*>(this)), AutoVariant::ByRef(&result)});
    return result.IsEmpty() || result.IsNull() ? std::string() : result.AsString();
  }
  Variant Get_Property(const std::string& name) override {
    for (const auto& [k, v] : props_)
      if (SameText(k, name)) return v;
    // An empty variant means the property was never set, which Sync takes as its default.
    return Variant();
  }
  void Set_Property(const std::string& name, const Variant& v) override {
    Variant value = v;
    // A string starting with '+' adds one element to a comma-separated set instead of replacing
    // the value: "+c" on "a,b" stores "a,b,c", and "+b" leaves it as it was. An old value that is
    // not a string counts as an empty set.
    if (v.IsString() && v.AsString().rfind('+', 0) == 0) {
      const std::string element = v.AsString().substr(1);
      const Variant old = Get_Property(name);
      std::string set = old.IsString() ? old.AsString() : std::string();
      // The commas put around both sides make only whole elements match, so "b" is not found in
      // "ab,c".
      if (("," + set + ",").find("," + element + ",") == std::string::npos) set += (set.empty() ? "" : ",") + element;
      value = Variant(set);
    }
    // The name is kept as first written; later writes under a name that SameText accepts replace
    // its value in place.
    for (auto& [k, stored] : props_)
      if (SameText(k, name)) {
        stored = value;
        Sync();
        return;
      }
    props_.emplace_back(name, value);
    Sync();
  }
  void EditButtonClick() override {
    Ptr<IParam> keep(this);
    Fire(peEditButton, {AutoVariant(static_cast<IParam*>(this))});
  }
  int GetCheckState() override {
    // The stored mark as 1 or 0 is only the starting answer. Listeners may give another state for
    // display, and the stored mark does not change.
    AutoVariant state(checked_ ? 1 : 0);
    Fire(peGetCheckState, {AutoVariant(static_cast<IParam*>(this)), AutoVariant::ByRef(&state)});
    return state.IsEmpty() || state.IsNull() ? 0 : state.AsInt();
  }

  // The row's value as the user typed it.
  void TypedByUser(std::string& text) {
    // The row's counterpart of Set_Value. It does not call Sync, as the row itself is asking: the
    // final text goes back to it through the reference.
    Ptr<IParam> keep(this);
    AutoVariant t(text);
    Fire(peSetValue, {AutoVariant(static_cast<IParam*>(this)), AutoVariant::ByRef(&t)});
    value_ = text = t.IsEmpty() || t.IsNull() ? std::string() : t.AsString();
  }

  void Sync();
  void SetEventsHandler(Ptr<IDispatch> handler) override { handler_ = std::move(handler); }
  Ptr<IDispatch> GetEventsHandler() override { return handler_; }

 private:
  // The argument list is a copy, but its by-reference entries still point to the caller's variant,
  // so the handler sees what the listeners changed and the caller sees both.
  void Fire(DispId id, std::vector<AutoVariant> args) {
    point_->FireDispatch(id, args);
    // While the handler runs, nested events of this parameter still reach the connected listeners
    // but not the handler. Without the flag, a handler reading the value inside OnGetValue would
    // call itself endlessly.
    if (!handler_ || inHandler_) return;
    // The handler's members answer the same events by name; what the
    // handler reads of this parameter meanwhile does not come back to it.
    Ptr<IDispatch> handler = handler_;
    // Clears the flag on an exception too; otherwise one failed call would silence the handler for
    // good.
    struct TGuard {
      bool& flag;
      ~TGuard() { flag = false; }
    };
    inHandler_ = true;
    TGuard guard{inHandler_};
    switch (id) {
      case peSetValue: DispCall(handler.get(), "OnSetValue", args); break;
      case peGetValue: DispCall(handler.get(), "OnGetValue", args); break;
      case peEditButton: DispCall(handler.get(), "OnEditButtonClick", args); break;
      case peGetResult: DispCall(handler.get(), "OnGetResult", args); break;
      case peSetCheckState: {
        // The handler gets the state by reference to a local copy, so whatever it writes there is
        // dropped.
        AutoVariant state = args[1];
        DispCall(handler.get(), "OnSetCheckState", {args[0], AutoVariant::ByRef(&state)});
        break;
      }
      // OnGetCheckState and OnCreateSession go to connected listeners only.
      default: break;
    }
  }

  // Both pointers are borrowed from the panel and its inspector, and Detach sets them to null.
  TParamsPanelImpl* panel_;
  TParamsProperty* row_;
  Ptr<TConnectionPoint> point_;
  Ptr<TStringsImpl> pick_;
  std::string caption_, value_, name_, mask_;
  bool checked_ = false, choiceOnly_ = false, visible_ = true, locked_ = false;
  int tag_ = 0, level_ = 0, editorKind_ = 3, checkKind_ = 0;
  std::vector<std::pair<std::string, Variant>> props_;
  Ptr<IDispatch> handler_;
  bool inHandler_ = false;
};

// Owns the inspector and shares the parameters with callers. Entry i of the list always belongs to
// row i, so inserting and deleting must change both.
class TParamsPanelImpl : public TBaseObject,
                         public virtual IParamsCollection,
                         public virtual IParamsHandlers,
                         public virtual IWorkPlaceNotif {
 public:
  void WorkPlaceNotify(int kind, int value) override {
    // Counted even when no handler is set.
    ++notifications_;
    if (workPlace_) workPlace_(kind, value);
  }
  void SetWorkPlaceHandler(std::function<void(int kind, int value)> handler) override {
    workPlace_ = std::move(handler);
  }
  int NotificationCount() override { return notifications_; }

  TParamsPanelImpl() : inspector_(new TParamsObjectInspectorEx()) { inspector_->SetName("ParamsPanel"); }
  ~TParamsPanelImpl() override {
    // Callers may outlive the panel with parameters in hand, so their row pointers are cleared
    // before the inspector takes the rows with it.
    for (auto& p : params_) p->Detach();
    params_.clear();
    delete inspector_;
  }

  Ptr<IParam> InsertParam(int index) override {
    // An index out of range goes to the nearest end: with two parameters, 9 becomes 2 (append) and
    // -1 becomes 0.
    index = std::clamp(index, 0, Count());
    TParamsProperty* row = inspector_->Properties().Insert(index);
    auto p = Make<TParamImpl>(this, row);
    params_.insert(params_.begin() + index, p);
    p->Sync();
    return p;
  }
  void DeleteParam(const std::string& name) override {
    const int i = IndexOfName(name);
    if (i < 0) throw EParamsPanelError("", "DeleteParam", "Параметр \"" + name + "\" не найден");
    // The row's callbacks point to the parameter, so this reference has to keep it alive until the
    // row is deleted.
    Ptr<TParamImpl> p = params_[static_cast<std::size_t>(i)];
    params_.erase(params_.begin() + i);
    inspector_->Properties().Delete(i);
    p->Detach();
    inspector_->Refresh();
  }
  void BeginUpdate() override { inspector_->BeginUpdate(); }
  void EndUpdate() override { inspector_->EndUpdate(); }
  Variant ValueByName(const std::string& name) override {
    const int i = IndexOfName(name);
    // Null tells an unknown name from a parameter with an empty value. A known one is read through
    // Get_Value, so its listeners are asked.
    return i < 0 ? Variant::Null() : Variant(params_[static_cast<std::size_t>(i)]->Get_Value());
  }
  Ptr<IParam> ParamByName(const std::string& name) override {
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : Ptr<IParam>(params_[static_cast<std::size_t>(i)]);
  }
  bool Exists(const std::string& name) override { return IndexOfName(name) >= 0; }
  int Count() override { return static_cast<int>(params_.size()); }
  Ptr<IParam> ParamAt(int index) override {
    if (index < 0 || index >= Count())
      throw EParamsPanelError("", "ParamAt", "Индекс параметра вне диапазона: " + std::to_string(index));
    return params_[static_cast<std::size_t>(index)];
  }
  TObjectInspector* Inspector() override { return inspector_; }

  // Keeps one handler per name: a null handler removes the entry, an existing name gets the new
  // handler. The list is only kept here; a parameter calls the handler given to its own
  // SetEventsHandler.
  void AssignEventsHandler(const std::string& name, Ptr<IDispatch> handler) override {
    auto at = std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return SameText(h.first, name); });
    if (!handler) {
      if (at != handlers_.end()) handlers_.erase(at);
    } else if (at != handlers_.end()) {
      at->second = std::move(handler);
    } else {
      handlers_.emplace_back(name, std::move(handler));
    }
  }
  std::vector<std::pair<std::string, Ptr<IDispatch>>> AssignedEventsHandlers() override { return handlers_; }

  int IndexOf(const TParamImpl* p) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
      if (params_[i].get() == p) return static_cast<int>(i);
    return -1;
  }

 private:
  // Names are not checked for duplicates, so the first match in row order wins. An empty name
  // finds a parameter that has not been named yet.
  int IndexOfName(const std::string& name) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
      if (SameText(params_[i]->Get_Name(), name)) return static_cast<int>(i);
    return -1;
  }
  TParamsObjectInspectorEx* inspector_;
  std::vector<Ptr<TParamImpl>> params_;
  std::function<void(int, int)> workPlace_;
  int notifications_ = 0;
  std::vector<std::pair<std::string, Ptr<IDispatch>>> handlers_;
};

TParamImpl::TParamImpl(TParamsPanelImpl* panel, TParamsProperty* row)
    : TDispatchImpl(ParamItf()),
      panel_(panel),
      row_(row),
      pick_(Make<TStringsImpl>([this] { Sync(); })) {
  // The callbacks below hold a plain pointer to this parameter, which is why it must live as long
  // as its row.
  point_ = AddConnectionPoint(kParamEventsIid, &ParamEventsItf());
  row_->OnSetValue = [this](TProperty*, std::string& text) { TypedByUser(text); };
  row_->OnGetResult = [this](TProperty*, std::string& text) { text = Get_Result(); };
  row_->OnButtonClick = [this](TProperty*) { EditButtonClick(); };
  row_->OnGetCheckState = [this](TProperty*, int& state) { state = GetCheckState(); };
  row_->OnSetMark = [this](TProperty*, bool mark) { Set_Checked(mark); };
}

int TParamImpl::Get_Index() { return panel_ ? panel_->IndexOf(this) : -1; }

Ptr<IParamsCollection> TParamImpl::Get_Collection() { return panel_ ? Ptr<IParamsCollection>(panel_) : nullptr; }

// Writes everything anew instead of just the changed field, as several row settings depend on more
// than one field. A detached parameter has no row and is left alone.
void TParamImpl::Sync() {
  if (!row_) return;
  row_->Tab = name_;
  // The caption is what the user sees; the name stands in until a caption is set.
  row_->Name = caption_.empty() ? name_ : caption_;
  row_->SetValueText(value_);
  row_->Level = level_;
  row_->EditMask = mask_;
  row_->PickItems = pick_->items;
  row_->Visible = visible_;
  row_->ReadOnly = editorKind_ == 0;
  // The editor kind is read partly as bits: 4 adds the ellipsis button, 2 the pick list, and
  // exactly 1 the check box. The default 3 therefore gives a pick list without a check box, and
  // 130 (128 + 2) a pick list as well.
  unsigned style = 0;
  if (editorKind_ & 4) style |= ebsEllipsis;
  if (editorKind_ == 1) style |= ebsCheck;
  // Any pick items bring the list even when the kind does not ask for it.
  if (!pick_->items.empty() || (editorKind_ & 2)) style |= ebsPickList;
  const Variant es = Get_Property("EditStyle");
  // The property can only add styles to those from the editor kind, not take any away.
  if (es.IsString()) style |= EditStyleOfText(es.AsString());
  row_->EditStyle = style;
  const Variant opts = Get_Property("Options");
  row_->Options = opts.IsString() ? PropOptionsOfText(opts.AsString()) : 0;
  const Variant ns = Get_Property("NameStyle");
  row_->NameFontStyle = ns.IsString() && ns.AsString().find("fsBold") != std::string::npos ? 1u : 0u;
  const Variant vt = Get_Property("ValueType");
  row_->ValueKind = vt.IsEmpty() || vt.IsNull() ? 0 : vt.AsInt();
  // Comes after the ValueType property so that kind 130 overrides it.
  if (editorKind_ == 130) row_->ValueKind = 4;
  row_->SetCheckState(checked_ ? mcsChecked : mcsUnchecked);
  // Each Sync refreshes the inspector, so bulk changes belong between BeginUpdate and EndUpdate,
  // as in NewParamsPanel.
  if (panel_) panel_->Inspector()->Refresh();
}

// Appends at the end, so the order of the calls is the order of the rows.
void AddHostParam(IParamsCollection& panel, const std::string& name, const std::string& caption, int kind) {
  Ptr<IParam> p = panel.InsertParam(panel.Count());
  p->Set_Name(name);
  p->Set_Caption(caption);
  p->Set_EditorKind(kind);
  p->Set_Property("DynStore", Variant(true));
  // Sync sets this value kind for 130 anyway; storing it lets readers of the property see it too.
  if (kind == 130) p->Set_Property("ValueType", Variant(4));
}

}  // namespace

// Creates a handler by its program identifier and checks its members before any is called, since
// Fire later calls them by name. A missing member, or an object without IDispatch, raises
// EParamsPanelError.
Ptr<IDispatch> NewParamEventsHandler(const std::string& progId, const std::string& path, IInterface* project) {
  Ptr<IDispatch> handler = Query<IDispatch>(ClassRegistry().CreateObject(progId));
  // A handler answers the panel's events and "Init" by name.
  auto answers = [&](const char* member) {
    const std::string name = member;
    DispId id = kDispIdUnknown;
    return handler && Succeeded(handler->GetIDsOfNames({&name, 1}, {&id, 1})) && id != kDispIdUnknown;
  };
  for (const char* member : {"Init", "OnSetValue", "OnGetValue", "OnEditButtonClick", "OnGetResult", "OnSetCheckState"})
    if (!answers(member))
      throw EParamsPanelError("", "NewParamEventsHandler",
                              "Объект класса \"" + progId + "\" не является обработчиком событий параметра");
  // The folder member is required only when a folder is given, so simpler handlers work without
  // it.
  if (!path.empty() && !answers("InitPath"))
    throw EParamsPanelError("", "NewParamEventsHandler",
                            "Обработчик \"" + progId + "\" не принимает папку сценариев");
  // The project comes first, then the folder; the handler is returned only after both calls.
  DispCall(handler.get(), "Init", {AutoVariant::Unknown(project)});
  if (!path.empty()) DispCall(handler.get(), "InitPath", {AutoVariant(path)});
  return handler;
}

// The host's own parameters are optional. Their kinds give the first an ellipsis button, the
// second a pick list, and the two dates a pick list with value kind 4.
Ptr<IParamsCollection> NewParamsPanel(bool withHostParams) {
  auto panel = Make<TParamsPanelImpl>();
  if (withHostParams) {
    panel->BeginUpdate();
    AddHostParam(*panel, "СлоиТип", "Тип слоев", 4);
    AddHostParam(*panel, "ТипДатыУнивер", "Тип даты", 3);
    AddHostParam(*panel, "НачальнаяДата", "Начальная дата", 130);
    AddHostParam(*panel, "КонечнаяДата", "Конечная дата", 130);
    panel->EndUpdate();
  }
  return panel;
}

}  // namespace vt
