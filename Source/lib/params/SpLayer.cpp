/*
 * Fills the host's parameter panel with the fields of a chosen layer and turns what the user
 * enters into conditions for it. TspLayer inserts the parameters, remembers them as lines and
 * attaches to each value parameter an event sink picked by field role and type. The sinks correct
 * and save values and, when the layer changes, have the panel cleared and filled again. AddParams
 * has to run for a prefix before Get_ConditionFor can read it. Project scripts register handlers
 * through ConnectEventHandler, which run when fields are added or cleared.
 */
#include "lib/params/SpLayer.h"

#include <charconv>
#include <cstdlib>
#include <memory>

#include "lib/behaviour/LayerDravoSupport.h"
#include "lib/com/LayerAdapters.h"
#include "lib/com/LayersMan.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/HandbookLink.h"
#include "lib/handbooks/HostLinkedFields.h"
#include "lib/layer/LayerItf.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/expr/ClsMasks.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/Project.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt::vz {

int PanelCurrentVersion(const std::string& alias);  // SpLayerVersions.cpp

namespace {

// The host's panel must already hold a parameter of this name when AddParams runs; LayerTypeParam
// raises without it.
constexpr const char* kLayerTypeParam = "СлоиТип";
// A pick list entry that acts as a command: the sinks compare a set value with it and clear the
// field parameters where it matches, and the text itself is not stored.
constexpr const char* kClear = "Очистить";
// Ties a value to its operator by name: the operator of "$Layer.F" is "$Layer.F.Ограничение".
// AddParams makes the parameter so, and Get_ConditionFor looks it up and writes the condition
// under the same name.
constexpr const char* kRestriction = ".Ограничение";

// Unset and blank values both come out as empty text, so callers need only one test.
std::string TextOf(const AutoVariant& v) { return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString(); }
std::string TextOf(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }
// The default stands in for a null value and also for one that does not convert, so a damaged
// field attribute reads as if it were missing.
int IntOf(const AutoVariant& v, int def = 0) {
  try {
    return v.IsEmpty() || v.IsNull() ? def : v.AsInt();
  } catch (...) {
    return def;
  }
}
// The whole trimmed text has to be a number: "12" and "+12" pass, while "12a", "1.5", blank text
// and values beyond long long fail. On failure out is left as it was, so callers set it beforehand
// or test the answer.
bool ReadsAsInteger(const std::string& text, long long* out = nullptr) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  long long v = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  const char* b = t.data() + (t[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return false;
  if (out) *out = v;
  return true;
}
// The whole trimmed text has to be used up by strtod, which also takes exponents such as "1e5" and
// follows the C locale for the decimal separator.
bool ReadsAsNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

class TspLayer;

// The panel as its sinks see it: cleared when the panel ends.
struct TPanelLink {
  // Uncounted on purpose of lifetime: the sinks live with the host's parameters and must not keep
  // the panel alive, so they have to test this pointer on every event.
  TspLayer* panel = nullptr;
};
using TPanelRef = std::shared_ptr<TPanelLink>;

// --- Connection scripts ---------------------------------------------------------

struct IConnectDravoHandlersListener : virtual IInterface {
  virtual void ConnectHandlers(const Ptr<IDispatch>& panel, const Ptr<IVariables>& params) = 0;
};

class TConnectDravoHandlersListener : public TDravoListenerBase, public virtual IConnectDravoHandlersListener {
 public:
  using TDravoListenerBase::TDravoListenerBase;
  void ConnectHandlers(const Ptr<IDispatch>& panel, const Ptr<IVariables>& params) override {
    Ptr<IDravoScriptExecutor> executor = GetExecutor();
    // The script gets two positional arguments in every case; without params the second is an
    // empty value, so the positions do not shift.
    executor->SetParams(Variant::ArrayOf({Variant(Ptr<IInterface>(panel)),
                                          params ? Variant(Ptr<IInterface>(Query<IDispatch>(params))) : Variant()}));
    ExecScript(*executor);
  }
};

class TConnectDravoHandlersDelegate : public TDravoDelegate, public virtual IConnectDravoHandlersListener {
 public:
  explicit TConnectDravoHandlersDelegate(Ptr<IProject> project) : TDravoDelegate(std::move(project), kPanelConnectFolder) {}
  // Runs the listeners the iterator gives for the folder, one after another. A project without the
  // folder connects nothing, which is no error, while a script that raises ends the loop and
  // reaches the caller.
  void ConnectHandlers(const Ptr<IDispatch>& panel, const Ptr<IVariables>& params) override {
    if (!NodeExist(project_.get(), folder_)) return;
    auto listener = Make<TConnectDravoHandlersListener>(project_, folder_, "");
    TScriptIterator it(project_, folder_, listener);
    while (it.HasNext()) {
      Ptr<TDravoListenerBase> l = it.NextListener();
      if (auto c = Query<IConnectDravoHandlersListener>(Ptr<IInterface>(l.get()))) c->ConnectHandlers(panel, params);
    }
  }
};

// --- The panel ---------------------------------------------------------------

struct TPanelLine {
  // AddParams first stores the ID of the linked field in linked and replaces it with that field's
  // name once all lines exist. It is empty for operators, enumeration members, hidden fields and
  // parameters added from outside.
  std::string name, linked;
  Ptr<IParam> param;
};

// The panel object behind the "spLayer" class. lines_ holds the parameters the next clearing
// deletes, layerMap_ the layer last filled under each prefix, and saved_ the entered values by
// parameter name. saved_ is not emptied by a clearing, which is what lets a refill bring back the
// values of fields with the same names.
class TspLayer : public TProjectAutoObject, public virtual vz::IspLayer, public virtual vt::IspLayer {
 public:
  TspLayer() : TProjectAutoObject(SpLayerItf(), "TspLayer"), link_(std::make_shared<TPanelLink>()) {
    link_->panel = this;
    saved_ = CoVariables::Create();
    handlers_ = CoVariables::Create();
    // The history starts with the clear command, written as a name with an empty value.
    // RebuildHistory inserts new layers behind it, so it stays on top of the list.
    history_.push_back("Очистить=");
    hidden_ = Make<TStaticSet>();
  }
  ~TspLayer() override {
    // Cleared first, so that a sink still connected finds no panel. Done may have run before; both
    // steps here can be repeated without harm.
    link_->panel = nullptr;
    FreeHidden();
  }

  // IspLayer (type library)
  void AddParams(const AutoVariant& layerId, const std::string& fieldList, const std::string& prefix, int firstIndex,
                 int level) override;
  void AddLayerParam(const std::string& prefix, int firstIndex, const AutoVariant& layerId, bool readOnly) override {
    AddLayerParamImpl(prefix, firstIndex, nullptr, readOnly, layerId);
  }
  // Removes the field parameters while the layer parameter still exists, since the clear handlers
  // run in between. A failed delete is ignored, so a parameter already gone from the collection
  // does not stop the clearing.
  void ClearParams() override {
    ClearFieldParams();
    if (layerParam_) {
      try {
        Coll().DeleteParam(layerParamName_);
      } catch (...) {
      }
      layerParam_ = nullptr;
    }
  }
  AutoVariant Get_LayerId() override { return layerId_; }
  void ConnectEventHandler(int event, const std::string& node, const std::string& name,
                           const AutoVariant& params) override;
  Ptr<IDispatch> Get_Condition() override { return Query<IDispatch>(Get_ConditionFor("$Layer")); }
  // Takes over a parameter made elsewhere: it gets no sink, but it is listed, so ClearFieldParams
  // deletes it along with the panel's own. An object that is no IParam raises.
  void AddChildParam(Ptr<IDispatch> param) override {
    Ptr<IParam> p = QueryOrRaise<IParam>(param.get());
    lines_.push_back({p->Get_Name(), "", p});
  }
  void AddLayerParamEx(Ptr<IDispatch> params) override;

  // Conditions
  Ptr<IVariables> Get_ConditionFor(const std::string& prefix) override;

  // What the sinks use.
  void ClearFieldParams();
  void RunHandlers(int code);
  void SaveValue(IParam& p, const std::string& value) { saved_->SetValue(p.Get_Name(), Variant(value)); }
  // Kept as text beside the value, under the parameter's name with ".Check" added; the
  // peGetCheckState event reads it back from there.
  void SaveCheck(IParam& p, int state) { saved_->SetValue(p.Get_Name() + ".Check", Variant(std::to_string(state))); }
  Ptr<IVariables> Saved() { return saved_; }
  void RebuildHistory();
  Ptr<IParam> LayerTypeParam();
  Ptr<IParam> LayerParam() { return layerParam_; }
  const std::string& LayerParamName() const { return layerParamName_; }
  void SetLayerId(const AutoVariant& v) { layerId_ = v; }
  // Letter case is ignored, as when AddParams stores the prefix. Nil means that nothing was filled
  // under it, and the callers raise their own message for that.
  Ptr<vz::ILayer> LayerOf(const std::string& prefix) {
    for (auto& [k, l] : layerMap_)
      if (SameText(k, prefix)) return l;
    return nullptr;
  }
  // The hidden grid's active dataset.
  TStaticSet* HiddenData() { return hiddenGrid_ ? hiddenGrid_->DataSet() : hidden_.get(); }
  // The grid over the hidden dataset on its hidden form (made on first use).
  TCoolGrid* HiddenGrid() {
    if (!hiddenGrid_) {
      hiddenForm_ = new TForm();
      hiddenForm_->SetName("fspLayerHidden");
      hiddenGrid_ = new TCoolGrid();
      hiddenGrid_->SetName("cgHidden");
      // From here on the form owns the grid, so deleting the form is enough and the grid must not
      // be deleted separately.
      hiddenGrid_->SetParent(hiddenForm_);
      hiddenGrid_->SetVisible(false);
      hiddenGrid_->SetDataSet(hidden_.get());
    }
    return hiddenGrid_;
  }
  void FreeHidden() {
    // The grid is taken off the dataset before it is destroyed, because the dataset lives on. The
    // pointers are reset afterwards, so a second call does nothing and a later HiddenGrid makes a
    // new pair.
    if (hiddenGrid_) hiddenGrid_->SetDataSet(nullptr);
    delete hiddenForm_;  // and its grid
    hiddenForm_ = nullptr;
    hiddenGrid_ = nullptr;
  }
  const std::vector<TPanelLine>& Lines() const { return lines_; }
  Ptr<IProject> Project() { return Query<IProject>(ProjectRef()); }

 protected:
  // The project may be the parameter collection itself or offer it as a service; the first is
  // tried before the second. A missing collection or layers manager is no error here but raises on
  // first use, in Coll or Man.
  void SetProject(Ptr<IInterface> project) override {
    TProjectAutoObject::SetProject(project);
    if (!project) return;
    Ptr<IInterface> out;
    if (Succeeded(vt::QueryInterface(project.get(), IidOf<IParamsCollection>(), out)) && out)
      coll_ = Query<IParamsCollection>(out);
    else if (auto p = Query<IProject>(project))
      coll_ = p->GetServiceAs<IParamsCollection>(kParamsCollectionService);
    lm_ = ProjectLayersMan(project.get());
    connect_ = Make<TConnectDravoHandlersDelegate>(Query<IProject>(project));
  }
  // Lets go of what the panel holds without deleting parameters from the host's collection. Sinks
  // that are still connected find the link cleared and answer without doing anything.
  bool Done(int) override {
    for (auto& l : lines_) l.param = nullptr;
    lines_.clear();
    layerParam_ = nullptr;
    layerMap_.clear();
    coll_ = nullptr;
    lm_ = nullptr;
    saved_ = nullptr;
    // The grid points to the dataset without counting it, so it has to go before the dataset is
    // released.
    FreeHidden();
    hidden_ = nullptr;
    link_->panel = nullptr;
    return true;
  }

 private:
  IParamsCollection& Coll() {
    if (!coll_) throw Exception("spLayer: проект не предоставляет панель параметров (IParamsCollection)");
    return *coll_;
  }
  ILayersMan& Man() {
    if (!lm_) throw Exception("spLayer: проект не предоставляет менеджер слоёв (ILayersMan)");
    return *lm_;
  }
  Ptr<IDravoScriptExecutor> Executor() {
    // Asked for on first use and then kept, so a project without an executor fails only when a
    // handler is to be run.
    if (!executor_) {
      Ptr<IProject> p = Project();
      executor_ = p ? p->ScriptExecutor() : nullptr;
    }
    if (!executor_) throw Exception("spLayer: Не могу получить DravoScriptExecutor");
    return executor_;
  }
  void AddLayerParamImpl(const std::string& prefix, int index, Ptr<IVariables> handlerParams, bool readOnly,
                         const AutoVariant& layerId);
  Ptr<IParam> Insert(int index, const std::string& name);
  void Connect(IParam& p, Ptr<IInterface> sink);
  template <class S>
  void Attach(IParam& p, const std::string& field, const std::string& linked);

  TPanelRef link_;
  Ptr<ILayersMan> lm_;
  Ptr<IDravoScriptExecutor> executor_;
  Ptr<IParamsCollection> coll_;
  Ptr<IVariables> saved_, handlers_, handlerParams_;
  std::vector<TPanelLine> lines_;
  Ptr<IParam> layerParam_, layerTypeParam_;
  std::string layerParamName_;
  Ptr<TStaticSet> hidden_;
  TForm* hiddenForm_ = nullptr;
  TCoolGrid* hiddenGrid_ = nullptr;
  std::vector<std::pair<std::string, Ptr<vz::ILayer>>> layerMap_;
  AutoVariant layerId_ = AutoVariant::Null();
  std::vector<std::string> history_;
  Ptr<IConnectDravoHandlersListener> connect_;
  friend class TParamEvents;
};

// --- Sinks -------------------------------------------------------------------

// A dispatch object serving one event interface: positional arguments only,
// by-reference ones written back after the event.
class TDispEventHandler : public TInterfacedObject, public virtual IDispatch, public virtual IGuidQuery {
 public:
  explicit TDispEventHandler(const TGuid& iid) : iid_(iid) {}
  const DispInterface* GetTypeDescription() override { return nullptr; }
  HResult GetIDsOfNames(std::span<const std::string>, std::span<DispId>) override { return kNotImpl; }
  // The event works on copies of the arguments, and by-reference ones are written back only after
  // success, so an event that fails leaves the caller's variables as they were. Exceptions are
  // turned into a result code and a description, since the caller expects no C++ exception from
  // Invoke.
  HResult Invoke(DispId id, unsigned, DispParams& params, AutoVariant* result, ExcepInfo* excep) override {
    if (result) *result = AutoVariant();
    if (!params.named.empty()) return kNoNamedArgs;
    std::vector<AutoVariant> args;
    args.reserve(params.args.size());
    for (auto& a : params.args) args.push_back(a.Deref());
    try {
      const HResult h = InvokeEvent(id, args);
      if (Failed(h)) return h;
    } catch (const std::exception& e) {
      if (excep) {
        excep->code = kException;
        excep->source = "TParamEvents";
        const auto* be = dynamic_cast<const EBaseException*>(&e);
        excep->description = be && !be->BareMessage().empty() ? be->BareMessage() : std::string(e.what());
      }
      return kException;
    }
    // Goes by the caller's argument count: args may have grown during the event, and the extra
    // entries have nowhere to go.
    for (std::size_t i = 0; i < params.args.size(); ++i) {
      if (!params.args[i].IsByRef()) continue;
      AutoVariant& target = params.args[i].Deref();
      // A typed variable keeps its type: a result of 1 written to a text variable arrives as the
      // text "1". If the conversion fails, the variable takes the new value with the type it has.
      // Untyped variables take the value as it is.
      switch (target.type()) {
        case AutoType::I2: case AutoType::I4: case AutoType::R8: case AutoType::Currency: case AutoType::Date:
        case AutoType::Text: case AutoType::Dispatch: case AutoType::Error: case AutoType::Bool:
        case AutoType::Unknown: case AutoType::UI4:
          try {
            target = args[i].ChangeType(target.type());
          } catch (...) {
            target = args[i];
          }
          break;
        case AutoType::Empty: case AutoType::Null: case AutoType::Variant:
          target = args[i];
          break;
        default:
          break;  // not written back
      }
    }
    return kOk;
  }
  // The connection asks for a sink by the ID of the event interface, so that one ID is answered
  // with the dispatch pointer and others are refused.
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override {
    if (iid != iid_) return false;
    out = Ptr<IInterface>(static_cast<IDispatch*>(this));
    return true;
  }

 protected:
  virtual HResult InvokeEvent(DispId id, std::vector<AutoVariant>& args) = 0;

 private:
  TGuid iid_;
};

// The base sink, also used as it stands for fields without special handling. InvokeEvent unpacks
// the event, with the parameter first and the value or result second, and passes it to the virtual
// methods that derived sinks replace.
class TParamEvents : public TDispEventHandler {
 public:
  explicit TParamEvents(TPanelRef panel) : TDispEventHandler(kParamEventsIid), panel_(std::move(panel)) {
    edition_ = IsKelv() ? 1 : 0;
  }
  std::string fieldName;

 protected:
  HResult InvokeEvent(DispId id, std::vector<AutoVariant>& a) override {
    TspLayer* panel = panel_->panel;
    if (!panel || a.empty()) return kOk;  // the panel has ended
    // Holds the panel for the length of the event, because handling it can clear the panel or run
    // scripts that let go of it.
    Ptr<IInterface> keep(static_cast<vz::IspLayer*>(panel));
    Ptr<IParam> p = a[0].AsItf<IParam>();
    if (!p) return kOk;
    // The host may pass fewer arguments than a handler writes; the list is lengthened so that the
    // slot exists. Lengthening moves the entries, so a reference taken earlier must not be used
    // after another call.
    auto arg = [&](std::size_t i) -> AutoVariant& {
      if (a.size() <= i) a.resize(i + 1);
      return a[i];
    };
    switch (id) {
      case peSetValue: OnSetValue(*panel, *p, arg(1)); break;
      case peGetValue: break;
      case peEditButton: OnEditButtonClick(*panel, *p); break;
      case peGetResult: OnGetResult(*panel, *p, arg(1)); break;
      case peSetCheckState: panel->SaveCheck(*p, IntOf(arg(1))); break;
      case peGetCheckState: {
        long long v = 0;
        // A state that was never saved, or does not read as an integer, answers 0.
        arg(1) = AutoVariant(ReadsAsInteger(TextOf(panel->Saved()->Value(p->Get_Name() + ".Check")), &v) ? static_cast<int>(v) : 0);
        break;
      }
      default: break;
    }
    return kOk;
  }
  // value goes both ways: what the sink leaves in it is written back to the host. For the clear
  // command the host gets blank text, and the blank is also what is saved.
  virtual void OnSetValue(TspLayer& panel, IParam& p, AutoVariant& value) {
    if (TextOf(value) == kClear) {
      value = AutoVariant(std::string());
      panel.ClearFieldParams();
    }
    panel.SaveValue(p, TextOf(value));
  }
  virtual void OnEditButtonClick(TspLayer&, IParam&) {}
  virtual void OnGetResult(TspLayer&, IParam& p, AutoVariant& result) { result = AutoVariant(p.Get_Value()); }

  TPanelRef panel_;
  int edition_ = 0;
};

class TIntParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // Text with a comma passes unchecked, because Get_ConditionFor can read it as a list: "1,5,7"
  // stays, while "12a" becomes blank.
  void OnSetValue(TspLayer& panel, IParam& p, AutoVariant& value) override {
    const std::string t = TextOf(value);
    if (!ReadsAsInteger(t) && t.find(',') == std::string::npos) value = AutoVariant(std::string());
    panel.SaveValue(p, TextOf(value));
  }
};

class TFloatParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // Turns the first comma into the decimal separator if the text has no point: "1,5" is kept as
  // "1.5". What then does not read as a number becomes blank, so a list such as "1,5,7" is not
  // accepted here, unlike for whole numbers.
  void OnSetValue(TspLayer& panel, IParam& p, AutoVariant& value) override {
    std::string t = TextOf(value);
    const char sep = '.';  // the decimal separator of the process's locale
    if (auto dot = t.find('.'); dot != std::string::npos)
      t[dot] = sep;
    else if (auto comma = t.find(','); comma != std::string::npos)
      t[comma] = sep;
    if (!t.empty() && !ReadsAsNumber(t)) t.clear();
    value = AutoVariant(t);
    panel.SaveValue(p, t);
  }
};

class TFlagParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // Three states: "Не ограничивать" answers blank text, for which Get_ConditionFor sets no
  // operator, "Да" answers 1 and other text answers 0.
  void OnGetResult(TspLayer&, IParam& p, AutoVariant& result) override {
    const std::string v = p.Get_Value();
    if (SameText(v, "Не ограничивать"))
      result = AutoVariant(std::string());
    else
      result = AutoVariant(SameText(v, "Да") ? 1 : 0);
  }
};

class TEnumParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // The answer comes from the member parameters below this one and not from its own text;
  // AddParams gave each member the code of its enumeration item as tag.
  void OnGetResult(TspLayer&, IParam& p, AutoVariant& result) override {
    result = AutoVariant(CheckedMemberTags(p));
  }
};

class TEnumPickListParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // Translates the shown name into the value behind it, so "Больше или равно" answers ">=". A name
  // that is not in the list answers blank.
  void OnGetResult(TspLayer&, IParam& p, AutoVariant& result) override {
    const std::string v = p.Get_Value();
    Ptr<IStrings> pick = p.Get_PickList();
    std::string out;
    for (int i = 0; pick && i < pick->Count(); ++i)
      if (SameText(PickName(pick->Item(i)), v)) {
        out = PickValue(pick->Item(i));
        break;
      }
    result = AutoVariant(out);
  }
};

class TClsParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  void OnSetValue(TspLayer& panel, IParam& p, AutoVariant& value) override {
    // The Enter key is never down for a value the host sets.
    std::string t = TextOf(value);
    if (!p.Get_EditMask().empty()) {
      // Under a mask, places left open arrive as spaces. They are stored as underscores, so "12 4"
      // becomes "12_4", and Get_ConditionFor takes an underscore as the sign of a partly filled
      // code.
      for (char& c : t)
        if (c == ' ') c = '_';
      value = AutoVariant(t);
    }
    panel.SaveValue(p, t);
  }
  void OnEditButtonClick(TspLayer& panel, IParam& p) override;
};

class TLayerParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  // The shown text is the layer's name and the tag its ID, so the ID is the result. A blank name
  // answers blank text whatever the tag still holds.
  void OnGetResult(TspLayer&, IParam& p, AutoVariant& result) override {
    result = p.Get_Value().empty() ? AutoVariant(std::string()) : AutoVariant(p.Get_Tag());
  }
  void OnEditButtonClick(TspLayer& panel, IParam& p) override;
  // Clearing and blank text are dealt with first, even when the tag is -1. Only after that can a
  // new name lead to a refill of the panel.
  void OnSetValue(TspLayer& panel, IParam& p, AutoVariant& value) override {
    const std::string t = TextOf(value);
    if (t == kClear) {
      value = AutoVariant(std::string());
      panel.ClearFieldParams();
      if (p.Get_Name() == "$Layer") panel.SetLayerId(AutoVariant::Null());
      panel.LayerTypeParam()->Set_Value("");
      panel.SaveValue(p, "");
      return;
    }
    if (t.empty()) {
      panel.SaveValue(p, t);
      return;
    }
    // A tag of -1 means that code is setting the name and will fill the panel itself; going on
    // would fill it a second time.
    if (p.Get_Tag() == -1) return;
    Ptr<IStrings> pick = p.Get_PickList();
    // Finds the ID behind the chosen name: for an entry "A=17" the tag becomes 17. If no entry has
    // the name, the tag keeps its present ID.
    for (int i = 0; pick && i < pick->Count(); ++i)
      if (SameText(PickName(pick->Item(i)), t)) {
        long long v = 0;
        p.Set_Tag(ReadsAsInteger(PickValue(pick->Item(i)), &v) ? static_cast<int>(v) : -1);
        break;
      }
    // The old fields go before the new ones come, so that no name is there twice. The handlers run
    // after the fields exist, and the new fields stand directly below this parameter.
    panel.ClearFieldParams();
    panel.AddParams(AutoVariant(p.Get_Tag()), "", panel.LayerParamName(), p.Get_Index() + 1, 1);
    panel.RunHandlers(txhAddParams);
    panel.SaveValue(p, t);
  }
};

class TLayerTypeParamEvents : public TParamEvents {
 public:
  using TParamEvents::TParamEvents;
  void OnEditButtonClick(TspLayer& panel, IParam& p) override;
  void OnSetValue(TspLayer& panel, IParam& p, AutoVariant&) override {
    // AddParams sets the tag to -1 while it writes the type of the layer just chosen; without this
    // test that write would blank the layer again.
    if (p.Get_Tag() == -1) return;
    Ptr<IParam> layer = panel.LayerParam();
    // A new type makes the chosen layer void, so its name, ID and fields are dropped. A locked
    // layer parameter is left alone, with its fields.
    if (layer && !layer->Get_Locked()) {
      layer->Set_Tag(-1);
      layer->Set_Value("");
      layer->Set_Tag(0);
      panel.SetLayerId(AutoVariant::Null());
      panel.ClearFieldParams();
    }
  }
};

Ptr<IModalForm> LayerHandbookForm(TspLayer& panel, int edition) {
  Ptr<IProject> project = panel.Project();
  Ptr<IModalFormX> forms = project ? project->GetServiceAs<IModalFormX>(kModalFormService) : nullptr;
  if (!forms) throw Exception("Не удается получить интерфейс модальной формы IModalFormX");
  return forms->CreateForm(edition == 1 ? Class_fLayerHandbook_Kelv : Class_fLayerHandbook_Tolvar);
}

void TLayerParamEvents::OnEditButtonClick(TspLayer& panel, IParam& p) {
  int id = 0;
  std::string name;
  // Nothing has been touched yet, so leaving the handbook without a choice keeps the panel as it
  // is.
  if (!ChooseLayerInHandbook(panel.Project().get(), edition_ == 1, id, name)) return;
  // The tag is -1 only while the name is set, which keeps OnSetValue from refilling. The ID has to
  // be in the tag before RebuildHistory, which stores it with the name, and before RunHandlers,
  // which passes it on as "LayerID".
  p.Set_Tag(-1);
  p.Set_Value(name);
  p.Set_Tag(id);
  panel.RebuildHistory();
  panel.ClearFieldParams();
  // Read after the clearing, since deleting parameters can shift positions.
  const int index = p.Get_Index();
  panel.AddParams(AutoVariant(id), "", p.Get_Name(), index + 1, 1);
  panel.RunHandlers(txhAddParams);
}

void TLayerTypeParamEvents::OnEditButtonClick(TspLayer& panel, IParam& p) {
  Ptr<IModalForm> form = LayerHandbookForm(panel, edition_);
  TStaticSet* caption = form->DataSet("ssCaption");
  if (!caption || !caption->Active()) form->PerformAction(1, 0);
  form->SetCaption("Слои");
  if (form->ShowModal() != mrOk) return;
  // Fetched again after the dialog, because the dataset may not have existed before the form was
  // shown. Without a current row there is nothing to take over.
  caption = form->DataSet("ssCaption");
  if (!caption || !caption->Active() || caption->IsEmpty()) return;
  p.Set_Value(FormatCLS(caption->FieldByName("ID")->AsLargeInt(), "99.99.99.99"));
}

// Opens the handbook behind a code field and puts the chosen codes into the parameter. It first
// brings the panel's data version into the layer's context, then finds the field that carries the
// link, and then lets the user choose from a classifier or a handbook, depending on the kind of
// link.
void TClsParamEvents::OnEditButtonClick(TspLayer& panel, IParam& p) {
  const std::string name = p.Get_Name();
  const auto dot = name.find('.');
  const std::string prefix = dot != std::string::npos && dot >= 1 ? name.substr(0, dot) : "$Layer";
  Ptr<vz::ILayer> layer = panel.LayerOf(prefix);
  if (!layer) throw Exception("spLayer: под префиксом " + prefix + " панель не заполнялась");
  if (auto ctx = Query<IVariables>(Ptr<IInterface>(layer->Get_ContextParams())))
    ctx->SetValue("$Filter.ОтключитьФильтрациюСправочникаПоДатам", Variant(true));
  // A version parameter of the panel (without linked field) passes its
  // version into the layer's context when it changed.
  bool changed = false;
  bool versionLine = false;
  for (const auto& l : panel.Lines()) versionLine = versionLine || (l.name == "$Version.ВерсияДанных" && l.linked.empty());
  if (versionLine) {
    Ptr<IVariables> ctx = Query<IVariables>(Ptr<IInterface>(layer->Get_ContextParams()));
    Ptr<IParamsCollection> coll = p.Get_Collection();
    Ptr<IParam> vp = coll ? coll->ParamByName("$Version.ВерсияДанных") : nullptr;
    const std::string v = vp ? vp->Get_Result() : std::string();
    if (ctx && ctx->Has("$Version.ВерсияДанных")) {
      const Variant now = ctx->Value("$Version.ВерсияДанных");
      if (!v.empty()) {
        changed = TextOf(now) != v;
      } else {
        // A blank version in the panel stands for the current one. With 7 in the context and 7
        // current nothing has changed; with 6 in the context, or text that is no number, it counts
        // as a change.
        const std::string alias = TextOf(layer->Get_Description()->Get_Params("Alias"));
        long long n = 0;
        changed = !ReadsAsInteger(TextOf(now), &n) || PanelCurrentVersion(alias) != n;
      }
    } else {
      // The context holds no version yet, so only a version actually given in the panel counts as
      // a change.
      changed = !v.empty();
    }
    if (changed && ctx) ctx->SetValue("$Version.ВерсияДанных", Variant(v));
  }
  Ptr<ILayerFieldsDescription> fields = layer->Get_Description()->Get_Fields();
  std::string key = fieldName;
  Ptr<ILayerFieldsDescription> siblings;
  // Find also moves the description to the field it finds, and the Get_Params call that follows
  // reads that field.
  if (fields->Find(fieldName)) {
    const AutoVariant linked = fields->Get_Params("LinkedField");
    if (!linked.IsNull() && !linked.IsEmpty()) {
      // The link names a field by ID, and the link information is kept under that field's name, so
      // the name becomes the key. The second clone collects the fields that share the link, this
      // one among them.
      Ptr<ILayerFieldsDescription> sub = fields->Clone("ID=" + linked.AsString());
      if (!sub || sub->Get_RecordCount() != 1) throw Exception("Нарушение ссылочной целосности.");
      sub->First();
      key = TextOf(sub->Get_Params("FieldName"));
      siblings = fields->Clone("LinkedField=" + linked.AsString());
    }
  }
  Ptr<vt::ILayer> inner = UnwrapLayer(layer.get());
  Ptr<vt::ILayerCustomizer> innerCust = inner ? inner->GetCustomizer() : nullptr;
  Ptr<IInterface> info = innerCust ? innerCust->GetLinkedFieldInfo(key) : nullptr;
  // A layer that does not unwrap to one of the library, or a key without link information, ends
  // the click without a message.
  if (!info) return;
  std::vector<std::string> codes;
  if (auto cls = Query<TClsLinkedFieldInfo>(info)) {
    Ptr<IHandBookCollection> books = cls->Collection();
    if (!books) throw Exception("spLayer: у проекта нет коллекции справочников (IHandBookCollection)");
    std::string answer;
    if (!books->ChooseCodes(cls->GetMapClsName(), "", answer)) return;
    codes = CommaTextToStrings(answer);
  } else if (auto hb = Query<TLayerDataLinkedInfo>(info)) {
    // After a change of version the handbook is read anew before it is shown; otherwise it would
    // still offer rows of the former version.
    if (auto obj = Query<TLayerHandbookObject>(info); obj && changed && siblings && siblings->Get_RecordCount() > 0)
      obj->Refresh();
    TStaticSet* data = panel.HiddenData();
    if (!data) return;
    if (!data->Active()) data->Open();
    // A single choice is copied into the current record: the hidden
    // dataset gets a blank one for it, dropped afterwards.
    if (data->IsEmpty()) data->Append();
    Ptr<IList> chosen;
    try {
      hb->ShowHandbookForMultiselect(*data, chosen, nullptr, true);
    } catch (...) {
      // The blank record has to go on this path too, or the hidden dataset would stay in insert or
      // edit state for the next click.
      if (data->State() == TDataSetState::dsInsert || data->State() == TDataSetState::dsEdit) data->Cancel();
      throw;
    }
    if (data->State() == TDataSetState::dsInsert || data->State() == TDataSetState::dsEdit) data->Cancel();
    for (int i = 0; chosen && i < chosen->Count(); ++i) {
      Ptr<IEntity> record = chosen->Get(i).AsItf<IEntity>();
      if (!record) continue;
      std::string attr;
      // Picks the attribute that holds the code. For a linked field it is the field's own
      // "LinkedName", and Find is called again to stand on that field; otherwise the link
      // information names it.
      if (siblings && fields->Find(fieldName) && siblings->Get_RecordCount() > 0)
        attr = TextOf(fields->Get_Params("LinkedName"));
      else if (TFieldLinkInfo* l = hb->GetLinkedFieldByName(key))
        attr = l->LinkedName;
      if (!attr.empty()) codes.push_back(TextOf(record->Get_AttributeValue(attr)));
    }
  } else {
    return;
  }
  const std::string mask = p.Get_EditMask();
  std::string fmtMask = mask;
  for (char& c : fmtMask)
    if (c == '0') c = '9';
  auto fmt = [&](const std::string& code) { return mask.empty() ? code : FormatClsStr(code, fmtMask); };
  // Several codes are joined by commas and marked as checked with kind 16, which Get_ConditionFor
  // turns into an "in" condition: 101 and 102 without a mask give "101,102". A single code removes
  // the check first, so no list condition is left over. Without a code the parameter stays as it
  // was.
  if (codes.size() > 1) {
    std::vector<std::string> shown;
    for (const auto& c : codes) shown.push_back(fmt(c));
    p.Set_Value(StringsToCommaText(shown));
    p.Set_Checked(true);
    p.Set_CheckKind(16);
  } else if (codes.size() == 1) {
    p.Set_Checked(false);
    p.Set_Value(fmt(codes[0]));
  }
}

// --- The panel's operations ------------------------------------------------------

Ptr<IParam> TspLayer::Insert(int index, const std::string& name) {
  Ptr<IParam> p = Coll().InsertParam(index);
  p->Set_Name(name);
  return p;
}

void TspLayer::Connect(IParam& p, Ptr<IInterface> sink) { ConnectSink(&p, kParamEventsIid, std::move(sink)); }

template <class S>
void TspLayer::Attach(IParam& p, const std::string& field, const std::string& linked) {
  // The field name has to be on the sink before events arrive, since the edit button looks the
  // field up by it. The line added at the end makes the parameter known to the next clearing.
  auto sink = Make<S>(link_);
  sink->fieldName = field;
  Connect(p, Ptr<IInterface>(static_cast<IDispatch*>(sink.get())));
  lines_.push_back({p.Get_Name(), linked, Ptr<IParam>(&p)});
}

// Found once and then kept, so its sink is connected only once; a second sink would handle each
// change twice. An error of the lookup counts as not found and is replaced by a message that names
// the parameter.
Ptr<IParam> TspLayer::LayerTypeParam() {
  if (layerTypeParam_) return layerTypeParam_;
  Ptr<IParam> p;
  try {
    p = Coll().ParamByName(kLayerTypeParam);
  } catch (...) {
    p = nullptr;
  }
  if (!p)
    throw Exception(std::string("LayerParamEvents.GetLayerTypeParam: Параметр с табом ") + kLayerTypeParam +
                    " на найден");
  auto sink = Make<TLayerTypeParamEvents>(link_);
  Connect(*p, Ptr<IInterface>(static_cast<IDispatch*>(sink.get())));
  layerTypeParam_ = p;
  return p;
}

// Adds parameters for the layer's fields from firstIndex on. fieldList "*" takes the fields as the
// layer shows them, "A,B" only those two, and an empty list takes all but leaves visible only
// those of role 1. Parameters from an earlier call are not removed here, so a caller who refills
// has to clear first.
void TspLayer::AddParams(const AutoVariant& layerId, const std::string& fieldList, const std::string& prefix,
                         int firstIndex, int level) {
  ILayersMan& lm = Man();
  IParamsCollection& coll = Coll();
  layerId_ = layerId;
  // Text is taken as an alias and other values as an ID; an ID that cannot be read becomes -1.
  Ptr<vz::ILayer> layer = layerId.type() == AutoType::Text ? lm.CreateLayerByAlias(layerId.AsString())
                                                            : lm.CreateLayer(IntOf(layerId, -1));
  if (!layer) throw Exception("Не найден слой " + TextOf(layerId));
  bool replaced = false;
  // A prefix filled before gets the new layer in its old entry, so LayerOf cannot come upon the
  // former one.
  for (auto& [k, l] : layerMap_)
    if (SameText(k, prefix)) l = layer, replaced = true;
  if (!replaced) layerMap_.emplace_back(prefix, layer);
  Ptr<ILayerDescription> desc = layer->Get_Description();
  {
    Ptr<IParam> lt = LayerTypeParam();
    // -1 silences the type parameter's sink while the type is written. The tag is put back on the
    // error path too, or later changes by the user would be ignored.
    lt->Set_Tag(-1);
    try {
      const AutoVariant type = desc->Get_Params("LayerType");
      lt->Set_Value(FormatCLS(type.IsNull() || type.IsEmpty() ? 0 : type.AsInt64(), "99.99.99.99"));
    } catch (...) {
      lt->Set_Tag(0);
      throw;
    }
    lt->Set_Tag(0);
  }
  // The hidden dataset and grid get the layer's customizing.
  hidden_->Close();
  if (Ptr<ILayerCustomizer> cust = layer->Get_Customizer()) {
    Ptr<TDataSetAdapter> adapter = GetDataSetAdapter(ProjectRef(), hidden_, false);
    if (auto d = Query<IDispatch>(Ptr<IInterface>(adapter.get()))) cust->CustomizeData(d, 0);
    cust->CustomizeGrid(GetControlAdapter(HiddenGrid()));
    // The hidden grid never asks its dataset to be read anew.
    HiddenGrid()->OnModifyQuery = nullptr;
  }
  if (!hidden_->Active()) hidden_->Open();

  coll.BeginUpdate();
  // EndUpdate runs from the destructor, so an error halfway through the fields does not leave the
  // collection in update mode.
  struct TEnd {
    IParamsCollection& c;
    ~TEnd() { c.EndUpdate(); }
  } end{coll};
  std::vector<std::string> names;
  // The name list is empty for "*" and for an empty fieldList, so neither filters by name; they
  // part only at the visibility test below.
  if (fieldList != "*") names = CommaTextToStrings(fieldList);
  Ptr<ILayerFieldsDescription> fields = desc->Get_Fields();
  int counter = firstIndex;
  for (fields->First(); !fields->Eof(); fields->Next()) {
    auto P = [&](const char* n) { return fields->Get_Params(n); };
    const std::string fname = TextOf(P("FieldName"));
    if (!names.empty()) {
      bool found = false;
      for (const auto& n : names) found = found || SameText(n, fname);
      if (!found) continue;
    }
    const int role = IntOf(P("FieldRole"));
    // Fields of these roles get no parameter. A missing role reads as 0 and is skipped as well.
    if (role == 0 || role == 5 || role == -1) continue;
    Ptr<IParam> p = Insert(counter++, prefix.empty() ? fname : prefix + "." + fname);
    p->Set_Property("DynStore", Variant(true));
    const AutoVariant label = P("DisplayLabel");
    p->Set_Caption(label.IsNull() || label.IsEmpty() ? fname : label.AsString());
    const AutoVariant hidden = P("Hidden");
    if (!hidden.IsNull() && !hidden.IsEmpty()) p->Set_Visible(IntOf(hidden) == 0);
    if (fieldList.empty() && p->Get_Visible() && role != 1) p->Set_Visible(false);
    if (!p->Get_Visible()) {
      // Nothing more; the line only lets the next clearing remove it, so
      // that a refill does not leave a second parameter of the name.
      lines_.push_back({p->Get_Name(), "", p});
      continue;
    }
    std::string mask = TextOf(P("Mask"));
    for (char& c : mask) c = c == '0' ? '9' : c == 'A' ? 'a' : c;
    p->Set_Level(level);
    const int type = IntOf(P("FieldType"));
    const std::string linked = TextOf(P("LinkedField"));
    enum { kPlain, kInt, kFloat, kFlag, kEnum, kCls } sink = kPlain;
    // The role is tested before the type, so a field of role 4 gets the code sink whatever its
    // type is.
    if (role == 4) {
      p->Set_EditorKind(4);
      p->Set_EditMask(mask);
      sink = kCls;
    } else if (type == 1 || type == 10) {
      // Get_ConditionFor looks at this property again: only parameters with value type 1 have a
      // comma list turned into an "in" condition.
      p->Set_Property("ValueType", Variant(1));
      sink = kInt;
    } else if (type == 2 || type == 4) {
      p->Set_Property("ValueType", Variant(2));
      sink = kFloat;
    } else if (type == 3) {
      p->Set_Property("ValueType", Variant(0));
    } else if (type == 5) {
      p->Set_Property("ValueType", Variant(4));
      p->Set_EditMask("99/99/9999");
      p->Set_EditorKind(130);
    } else if (type == 6 || type == 9 || type == 22) {
      if (!TextOf(P("ClsName")).empty() || !TextOf(P("HandlerName")).empty()) p->Set_EditorKind(4);
      p->Set_EditMask(mask);
      if (p->Get_EditMask().find('.') != std::string::npos) p->Set_Property("EditStyle", Variant("+ebsCheck"));
      sink = kCls;
    } else if (type == 7) {
      p->Set_EditorKind(2);
      p->Set_ChoiceOnly(true);
      for (const char* s : {"Не ограничивать", "Да", "Нет"}) p->Get_PickList()->Add(s);
      // Set before the sink is connected, so the default does not pass through it and is not saved
      // as if the user had entered it.
      p->Set_Value("Не ограничивать");
      sink = kFlag;
    } else if (type == 8) {
      p->Set_Property("Options", Variant("+poPickListNames"));
      p->Set_ChoiceOnly(true);
      p->Get_PickList()->Clear();
      const AutoVariant enumRef = P("EnumRef");
      if (!enumRef.IsNull() && !enumRef.IsEmpty())
        for (const auto& item : CommaTextToStrings(lm.Get_EnumStore()->GetNames(enumRef))) p->Get_PickList()->Add(item);
      sink = kEnum;
    }
    if (type == 1 || type == 2 || type == 3 || type == 4 || type == 10) {
      // The operator takes the value's place and pushes it down, so it stands above. With
      // firstIndex 5 the value goes in at 5 and counter becomes 6; the operator goes in at 5, the
      // value moves to 6 and counter becomes 7.
      Ptr<IParam> op = Insert(counter - 1, p->Get_Name() + kRestriction);
      ++counter;
      op->Set_Caption(TextOf(label));
      op->Set_Level(level);
      op->Set_EditorKind(2);
      op->Set_Property("Options", Variant("+poPickListNames"));
      op->Set_ChoiceOnly(true);
      // Types 3 and 10 get text comparisons, the other types of this group get comparisons by
      // size. The part behind the first equals sign is the operator that reaches the condition.
      if (type == 3 || type == 10) {
        for (const char* s : {"Содержит строку=containing", "Начинается с=starting", "Равно=="}) op->Get_PickList()->Add(s);
        op->Set_Value("Содержит строку");
      } else {
        for (const char* s : {"Равно==", "Больше=>", "Меньше=<", "Больше или равно=>=", "Меньше или равно=<=",
                              "Не равно=<>"})
          op->Get_PickList()->Add(s);
        op->Set_Value("Равно");
      }
      // The value becomes a child of its operator, one level deeper, and the field's label now
      // stands on the operator.
      p->Set_Level(level + 1);
      p->Set_Caption("Значение");
      auto s = Make<TEnumPickListParamEvents>(link_);
      Connect(*op, Ptr<IInterface>(static_cast<IDispatch*>(s.get())));
      lines_.push_back({op->Get_Name(), "", op});
    }
    if (type == 8) {
      Ptr<IStrings> pick = p->Get_PickList();
      // Each named item becomes a parameter of its own, one level below the field, with the item's
      // code as tag, or -1 if the code is no integer. CheckedMemberTags later answers for the
      // field from these.
      for (int i = 0; i < pick->Count(); ++i) {
        const std::string item = pick->Item(i);
        const std::string cap = Trim(PickName(item));
        if (cap.empty()) continue;
        long long tag = -1;
        Ptr<IParam> m = Insert(counter++, p->Get_Name() + "." + PickName(item));
        m->Set_Caption(PickName(item));
        m->Set_Tag(ReadsAsInteger(PickValue(item), &tag) ? static_cast<int>(tag) : -1);
        m->Set_Level(level + 1);
        m->Set_EditorKind(1);
        m->Set_ChoiceOnly(true);
        lines_.push_back({m->Get_Name(), "", m});
      }
    }
    // Connected last, so the captions, defaults and pick lists set above do not pass through the
    // new sink.
    switch (sink) {
      case kInt: Attach<TIntParamEvents>(*p, fname, linked); break;
      case kFloat: Attach<TFloatParamEvents>(*p, fname, linked); break;
      case kFlag: Attach<TFlagParamEvents>(*p, fname, linked); break;
      case kEnum: Attach<TEnumParamEvents>(*p, fname, linked); break;
      case kCls: Attach<TClsParamEvents>(*p, fname, linked); break;
      default: Attach<TParamEvents>(*p, fname, linked); break;
    }
  }
  // Linked parameters get the edit button; linked ids become field names.
  const std::size_t cut = prefix.empty() ? 0 : prefix.size() + 1;
  for (auto& line : lines_) {
    const std::string field = line.name.size() >= cut ? line.name.substr(cut) : line.name;
    if (fields->Find(field)) {
      const AutoVariant l = fields->Get_Params("LinkedField");
      // Adding 4 keeps the editor the parameter already has: 0 becomes 4 and 2 becomes 6, the kind
      // the layer parameter uses. A kind of 4 has the button already.
      if (!l.IsNull() && !l.IsEmpty() && line.param->Get_EditorKind() != 4)
        line.param->Set_EditorKind(line.param->Get_EditorKind() + 4);
    }
  }
  for (auto& line : lines_) {
    if (line.linked.empty()) continue;
    for (fields->First(); !fields->Eof(); fields->Next())
      if (SameText(TextOf(fields->Get_Params("ID")), line.linked)) {
        line.linked = TextOf(fields->Get_Params("FieldName"));
        break;
      }
  }
  // Values saved under the same names come back last, when all parameters and sinks are in place.
  // A blank saved value is skipped, so the default set above stays.
  for (auto& line : lines_) {
    const std::string v = TextOf(saved_->Value(line.name));
    if (v.empty()) continue;
    if (Ptr<IParam> p = coll.ParamByName(line.name)) p->Set_Value(v);
  }
}

// Deletes the parameters listed in lines_ but keeps saved_, from which the next fill restores
// values. The layer parameter is not in the list and stays.
void TspLayer::ClearFieldParams() {
  IParamsCollection& coll = Coll();
  coll.BeginUpdate();
  struct TEnd {
    IParamsCollection& c;
    ~TEnd() { c.EndUpdate(); }
  } end{coll};
  // The handlers run while the field parameters still exist, so scripts can still read them.
  RunHandlers(txhClearParams);
  // The list is moved out before anything is deleted, so code that runs during the deletes finds
  // it empty and cannot disturb the loop. clear makes sure of that, since the state of a
  // moved-from vector is not specified.
  std::vector<TPanelLine> lines = std::move(lines_);
  lines_.clear();
  for (auto& l : lines) {
    // One parameter that cannot be deleted, for instance because it is already gone, must not keep
    // the others from being removed.
    try {
      coll.DeleteParam(l.name);
    } catch (...) {
    }
    l.param = nullptr;
  }
}

// Puts the present layer right behind the clear entry if its name is not yet listed: "Очистить=",
// "A=3" with layer B of ID 7 becomes "Очистить=", "B=7", "A=3". The result is kept in history_,
// which fills the pick list of the next layer parameter.
void TspLayer::RebuildHistory() {
  if (!layerParam_) return;
  const std::string v = layerParam_->Get_Value();
  if (v.empty()) return;
  std::vector<std::string> list;
  Ptr<IStrings> pick = layerParam_->Get_PickList();
  for (int i = 0; i < pick->Count(); ++i) list.push_back(pick->Item(i));
  bool found = false;
  for (const auto& l : list) found = found || SameText(PickName(l), v);
  if (!found) list.insert(list.begin() + std::min<std::size_t>(1, list.size()), v + "=" + std::to_string(layerParam_->Get_Tag()));
  history_ = list;
  pick->Clear();
  for (const auto& l : history_) pick->Add(l);
}

void TspLayer::AddLayerParamImpl(const std::string& prefix, int index, Ptr<IVariables> handlerParams, bool readOnly,
                                 const AutoVariant& layerId) {
  // Connection scripts register their handlers again further down; without this the old ones would
  // stay and run a second time.
  handlers_->Clear();
  Ptr<ILayer> proto;
  if (!layerId.IsEmpty() && !layerId.IsNull()) {
    try {
      proto = Man().Get_LayerPrototype(layerId);
    } catch (const std::exception&) {
      proto = nullptr;  // no description of that layer
    }
    // A layer that was asked for but is not known ends the call without a parameter and without an
    // error.
    if (!proto) return;
    ClearFieldParams();
  }
  layerParamName_ = prefix.empty() ? "$Layer" : prefix + ".$Layer";
  Ptr<IParam> p = Insert(index, layerParamName_);
  layerParam_ = p;
  p->Set_Caption("Слой");
  p->Set_EditorKind(6);
  p->Set_ChoiceOnly(true);
  for (const auto& l : history_) p->Get_PickList()->Add(l);
  p->Set_Property("NameStyle", Variant("+fsBold"));
  p->Set_Property("Options", Variant("+poPickListNames"));
  auto sink = Make<TLayerParamEvents>(link_);
  Connect(*p, Ptr<IInterface>(static_cast<IDispatch*>(sink.get())));
  if (proto) {
    // Only the name and ID are put in, with the sink silenced by -1; the fields of a preset layer
    // come from a separate call of AddParams.
    p->Set_Tag(-1);
    p->Set_Value(TextOf(proto->Get_Description()->Get_Params("Name")));
    p->Set_Tag(proto->Get_LayerId());
    if (readOnly) p->Set_EditorKind(0);
  }
  handlerParams_ = handlerParams;
  // The scripts called here register handlers on this panel, so they have to run before
  // RunHandlers, which would otherwise find none.
  if (connect_) connect_->ConnectHandlers(Ptr<IDispatch>(static_cast<vz::IspLayer*>(this)), handlerParams_);
  RunHandlers(txhAddParams);
}

void TspLayer::AddLayerParamEx(Ptr<IDispatch> params) {
  std::string prefix;
  int index = 0;
  bool readOnly = false;
  Ptr<IVariables> hp;
  AutoVariant id = AutoVariant::Null();
  // Entries that are missing leave their defaults, as nil params do: no prefix, index 0, not
  // read-only and no preset layer. An index that is no integer also becomes 0.
  if (params) {
    Ptr<IVariables> v = QueryOrRaise<IVariables>(params.get());
    if (v->Has("ParamPrefix")) prefix = TextOf(v->Value("ParamPrefix"));
    long long n = 0;
    if (v->Has("FirstIndex")) index = ReadsAsInteger(TextOf(v->Value("FirstIndex")), &n) ? static_cast<int>(n) : 0;
    if (v->Has("ReadOnly")) readOnly = ReadsAsInteger(TextOf(v->Value("ReadOnly")), &n) && n != 0;
    if (v->Has("HandlersParams")) {
      const Variant h = v->Value("HandlersParams");
      // Anything but an interface is dropped, and the connection scripts then get an empty second
      // argument.
      hp = h.IsInterface() ? h.AsItf<IVariables>() : nullptr;
    }
    id = ToAutoVariant(v->Value("LayerID"));
  }
  AddLayerParamImpl(prefix, index, hp, readOnly, id);
}

void TspLayer::ConnectEventHandler(int event, const std::string& node, const std::string& name,
                                   const AutoVariant& params) {
  // Handlers run only from below the project's macro root.
  if (!IsSafeScriptName(node + "\\" + name) || Trim(node).empty() || Trim(name).empty())
    throw Exception("spLayer: недопустимое имя обработчика \"" + node + "\\" + name + "\"");
  const std::string key = std::to_string(event);
  // Handlers are kept per event code in the order they are connected. The same script connected
  // twice is listed twice and runs twice.
  Ptr<IList> list;
  if (handlers_->Has(key)) {
    list = handlers_->Value(key).AsItf<IList>();
    if (!list) throw Exception("spLayer: обработчики события " + key + " хранятся не списком");
  } else {
    list = Make<TArrayList>();
    handlers_->SetValue(key, Variant(list));
  }
  Ptr<IVariables> d = CoVariables::Create();
  d->SetValue("EventName", Variant(name));
  d->SetValue("ScriptHandlerNode", Variant(node));
  d->SetValue("Params", FromAutoVariant(params));
  list->Add(Variant(d));
}

// Runs the handlers of one event in the order of their connection. A handler that raises ends the
// run, and the error reaches whoever changed the panel. An event without handlers does nothing.
void TspLayer::RunHandlers(int code) {
  const std::string key = std::to_string(code);
  if (!handlers_ || !handlers_->Has(key)) return;
  Ptr<IList> list = handlers_->Value(key).AsItf<IList>();
  if (!list) throw Exception("spLayer: обработчики события " + key + " хранятся не списком");
  // The count is read on every pass, so a handler that a script adds to this event during the run
  // is run as well.
  for (int i = 0; i < list->Count(); ++i) {
    Ptr<IVariables> d = list->Get(i).AsItf<IVariables>();
    if (!d) continue;
    Ptr<IDravoScriptExecutor> ex = Executor();
    try {
      // A new set of arguments per handler, so "LayerID" and "Sender" do not end up in the stored
      // parameters. Variables are spread out as entries of their own; another value that is not
      // null goes under "Params".
      Ptr<IVariables> arg = CoVariables::Create();
      const Variant params = d->Value("Params");
      if (!params.IsNull()) {
        if (auto pv = params.IsInterface() ? params.AsItf<IVariables>() : nullptr)
          arg->Assign(pv.get());
        else
          arg->SetValue("Params", params);
      }
      // -1 only marks a name being set by code and is no layer, so negative tags are not passed
      // on.
      if (code == txhAddParams && layerParam_ && layerParam_->Get_Tag() >= 0)
        arg->SetValue("LayerID", Variant(layerParam_->Get_Tag()));
      arg->SetValue("Sender", Variant(Ptr<IInterface>(static_cast<vz::IspLayer*>(this))));
      const std::string name = TextOf(d->Value("EventName"));
      // The executor is reused from one handler to the next, so the former script and its
      // arguments are cleared first. It is reset after the run and after an error as well, leaving
      // nothing of this handler behind.
      ex->Reset(Variant());
      ex->SetScript(GetRemoteReestrRootName() + "\\" + TextOf(d->Value("ScriptHandlerNode")), name);
      ex->SelectScript(name);
      ex->SetParams(Variant::ArrayOf({Variant(arg)}));
      ex->Run(DravoRunModes[1]);
      ex->Reset(Variant());
    } catch (...) {
      ex->Reset(Variant());
      throw;
    }
  }
}

// --- Conditions ----------------------------------------------------------------

Ptr<IVariables> TspLayer::Get_ConditionFor(const std::string& prefix) {
  Ptr<vz::ILayer> layer = LayerOf(prefix);
  if (!layer) throw Exception("spLayer: под префиксом \"" + prefix + "\" панель не заполнялась");
  IParamsCollection& coll = Coll();
  Ptr<IVariables> result = CoVariables::Create();
  // A parameter that does not exist, cannot be asked for or is hidden counts as Null, so hidden
  // fields do not restrict the layer.
  auto valueOf = [&](const std::string& name) -> Variant {
    bool exists = false;
    try {
      exists = coll.Exists(name);
    } catch (...) {
    }
    if (!exists) return Variant::Null();
    Ptr<IParam> p = coll.ParamByName(name);
    return p && p->Get_Visible() ? Variant(p->Get_Result()) : Variant::Null();
  };
  Ptr<ILayerFieldsDescription> fields = layer->Get_Description()->Get_Fields();
  for (fields->First(); !fields->Eof(); fields->Next()) {
    const std::string name = prefix + "." + TextOf(fields->Get_Params("FieldName"));
    const int type = IntOf(fields->Get_Params("FieldType"));
    const Variant value = valueOf(name);
    result->SetValue(name, value);
    const std::string text = TextOf(value);
    // A field without a value stays in the answer as Null or blank but gets no operator, even if
    // one is chosen in the panel.
    if (value.IsNull() || text.empty()) continue;
    Ptr<IParam> p = coll.ParamByName(name);
    const std::string op = name + kRestriction;
    if (p->Get_Checked()) {
      // Kind 16 marks several codes chosen at once. The mask is taken off each one separately;
      // type 22 stays text, while other types go through a number and so lose leading zeros.
      if (p->Get_CheckKind() == 16) {
        result->SetValue(op, Variant("in"));
        std::vector<std::string> items = CommaTextToStrings(text);
        const std::string mask = p->Get_EditMask();
        if (!mask.empty())
          for (auto& it : items) it = type == 22 ? UnFormatClsStr(it, mask) : std::to_string(UnFormatCLS(it, mask));
        result->SetValue(name, Variant(StringsToCommaText(items)));
      } else {
        result->SetValue(op, Variant("="));
      }
    }
    if ((type == 6 || type == 22) && text.find('_') != std::string::npos) {
      result->SetValue(op, Variant("LIKE"));
      std::string data = UnFormatClsStr(text, p->Get_EditMask());
      // For type 6 an open or zero start is reworked after the mask is taken off: "__12" becomes
      // "%12", "____" becomes "%", and "0012__" becomes "12__". Type 22 keeps its leading places
      // as they are.
      if (type == 6 && !data.empty()) {
        if (data[0] == '_') {
          const auto n = data.find_first_not_of('_');
          data = "%" + (n == std::string::npos ? std::string() : data.substr(n));
        } else if (data[0] == '0') {
          const auto n = data.find_first_not_of('0');
          data = n == std::string::npos ? std::string() : data.substr(n);
        }
      }
      result->SetValue(name, Variant(data));
    }
    // The operator parameter is read after the steps above, so a choice made by the user wins over
    // the operators set there.
    const Variant opValue = valueOf(op);
    if (!opValue.IsNull()) result->SetValue(op, opValue);
    const Variant vt = p->Get_Property("ValueType");
    if (!vt.IsClear() && vt.AsInt() == 1) {
      // A list makes sense only for equality: "1,5,7" with "=" or without an operator becomes
      // "in", while with ">" the operator stays as chosen.
      if (result->Has(op) && TextOf(result->Value(op)) != "=") continue;
      if (p->Get_Result().find(',') != std::string::npos) result->SetValue(op, Variant("in"));
    }
  }
  for (const char* n : {"ТипДатыУнивер", "НачальнаяДата", "КонечнаяДата"}) result->SetValue(n, coll.ValueByName(n));
  // Added only if the panel has such a parameter, so a missing entry tells the reader that no
  // version was offered, as opposed to one left blank.
  for (const char* n : {"СлоиВерсия", "$Version.ВерсияДанных"})
    if (coll.Exists(n)) result->SetValue(n, coll.ValueByName(n));
  return result;
}

}  // namespace

// Each request makes a new panel. The counted pointer is built in the same expression, while the
// temporary from Make still holds the object.
void RegisterSpLayerClass() {
  TypeLibrary().RegisterClass(
      "spLayer", [] { return Ptr<IInterface>(static_cast<vz::IspLayer*>(Make<TspLayer>().get())); });
}

namespace {
// Static initialization only hands over the routine's address; the type library itself is not
// touched until that routine is called.
const bool g_spLayerRegistration = AddComClassRegistration(&RegisterSpLayerClass);
}

}  // namespace vt::vz
