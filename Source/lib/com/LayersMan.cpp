/*
 * Implements the automation object that opens a project's layers manager to callers, and a second
 * one that attaches to a running workplace. TLayersMan takes its manager in SetProject and gives
 * it up in Done; in between, its interface members reach the manager through M(), which raises at
 * other times. Adapters made here share one weak link, so they may outlive the object without
 * keeping it alive. GetLayerData and GetLayerNamedData return detached copies of rows, while
 * InsertData and ControlData fill a clone of the prototype, which leaves the prototype itself
 * unchanged.
 */
#include "lib/com/LayersMan.h"

#include "lib/foundation/LayerUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt::vz {

namespace {

// Nil stays nil and means no parameters; an object without IVariables raises, so a wrong argument
// is not taken for an absent one.
Ptr<IVariables> VariablesOfLayersMan(const Ptr<IDispatch>& params) {
  if (!params) return nullptr;
  return QueryOrRaise<IVariables>(params.get());
}

// Clone belongs to IObject, so prototypes and descriptions are copied through this query; a class
// without it raises an error with the class name.
Ptr<IObject> ObjectOfProto(IInterface* obj) {
  auto o = Query<IObject>(obj);
  if (!o) throw EIntfCastError("", "", "Объект " + ClassNameOf(obj) + " не поддерживает копирование");
  return o;
}

// Items are trimmed and empty ones dropped: " a, ,b," gives "a" and "b", and an empty text gives
// an empty list. After a trailing comma start equals the text's size, which substr still accepts;
// it yields an empty item and the loop ends.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto pos = text.find(',', start);
    std::string item = Trim(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (!item.empty()) out.push_back(item);
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return out;
}

// A copy of a layer's rows in a new in-memory dataset, every row unmodified.
Ptr<TStaticSet> CopyRows(TStaticSet& from) {
  // The fields are defined before Open and values are copied by position, so field f of the copy
  // must stay field f of the source.
  auto copy = Make<TStaticSet>();
  for (int f = 0; f < from.FieldCount(); ++f) {
    TField* src = from.Fields(f);
    copy->AddFieldDef(src->FieldName(), src->DataType(), src->Size());
  }
  // With cached updates on, the appended rows are pending inserts until CommitUpdates below turns
  // them into the unmodified state. Without that step a receiver would see each copied row as a
  // new one.
  copy->SetCachedUpdates(true);
  copy->Open();
  // This moves the source's own cursor and leaves it at the end; only the copy is set back to its
  // first row.
  for (from.First(); !from.Eof(); from.Next()) {
    copy->Append();
    for (int f = 0; f < from.FieldCount(); ++f) copy->Fields(f)->SetValue(from.Fields(f)->Value());
    copy->Post();
  }
  copy->CommitUpdates();
  copy->First();
  return copy;
}

// Translates between automation values and the framework's: layers, descriptions and datasets are
// wrapped in adapters on the way out and unwrapped on the way in, and AutoVariant is converted at
// the same border.
class TLayersMan : public TProjectAutoObject, public virtual ILayersMan {
 public:
  TLayersMan() : TProjectAutoObject(LayersManItf(), "TLayersMan"), link_(std::make_shared<TOwnerLink>()) {
    // The pointer is uncounted, since a counted one would make a cycle that keeps the object
    // alive. The link itself is shared, so it remains readable for adapters after the destructor
    // has cleared it.
    link_->man = this;
  }
  ~TLayersMan() override { link_->Clear(); }

  TLayersManager* Manager() const { return manager_.get(); }

  // ILayersMan
  Ptr<IDispatch> GetLayerData(const std::string& layerName, Ptr<IDispatch> params) override {
    auto& m = M();
    Ptr<vt::ILayer> layer;
    m.CreateLayer(Variant(layerName), layer);
    layer->Open(VariablesOfLayersMan(params), true);
    // The layer is local to this call, so the caller gets a copy that does not depend on it. The
    // adapter is made the copy's owner, as nothing else keeps it after the return.
    Ptr<TStaticSet> copy = CopyRows(*layer->GetData());
    return Query<IDispatch>(NewDataSetAdapter(copy, nullptr, true, m.Project()));
  }
  // An unknown layer raises before the rows are looked at. LayerData must be an object that
  // answers IStaticSet; its rows go into the clone, and Commit then saves them.
  void InsertData(const AutoVariant& layerIdent, Ptr<IDispatch> layerData) override {
    auto& m = M();
    Ptr<vt::ILayer> proto = m.GetLayerPrototype(FromAutoVariant(layerIdent));
    if (!proto) throw EIllegalArgumentException("", "", "InsertData: нет слоя " + layerIdent.AsString());
    auto layer = Query<vt::ILayer>(ObjectOfProto(proto.get())->Clone());
    TStaticSet* transported = DataSetOfAdapter(QueryOrRaise<IStaticSet>(layerData.get()).get());
    // The clone's dataset has to be open before SetLayerData can put rows into it.
    OpenLayerData(*layer->GetData());
    SetLayerData(*layer->GetData(), *transported);
    layer->Commit(false);
  }
  // The rows of LayerData, as new rows of the layer LayerIdent (nothing is
  // saved), checked by the control layers of ControlAlias; False when a
  // control fails.
  bool ControlData(const AutoVariant& layerIdent, Ptr<IDispatch> layerData, const std::string& controlAlias) override {
    auto& m = M();
    Ptr<vt::ILayer> proto = m.GetLayerPrototype(FromAutoVariant(layerIdent));
    if (!proto) throw EIllegalArgumentException("", "", "ControlData: нет слоя " + layerIdent.AsString());
    auto layer = Query<vt::ILayer>(ObjectOfProto(proto.get())->Clone());
    TStaticSet* transported = DataSetOfAdapter(QueryOrRaise<IStaticSet>(layerData.get()).get());
    OpenLayerData(*layer->GetData());
    SetLayerData(*layer->GetData(), *transported);
    // The steps before this match InsertData, but no Commit follows, so the rows go away with the
    // clone. The 0 keeps the control form hidden, and the empty list gives the controls no named
    // source layers.
    return RunLayerControls(*layer, controlAlias, 0, {}, "ILayersMan.ControlData");
  }
  // The adapter stands over the very object GetLayerPrototype gave, not over a clone, so changes
  // made through it reach that object. An unknown layer gives nil here, where InsertData raises.
  Ptr<ILayer> Get_LayerPrototype(const AutoVariant& layerId) override {
    return WrapLayer(link_, M().GetLayerPrototype(FromAutoVariant(layerId)));
  }
  int GetLayerIDByAlias(const std::string& alias) override { return M().GetLayerIDByAlias(alias, true); }
  Ptr<IEnumStore> Get_EnumStore() override { return NewEnumStoreAdapter(link_, &M().GetEnumStore()); }
  Ptr<IDispatch> GetLayerNamedData(const std::string& layerName, Ptr<IDispatch> params) override {
    auto& m = M();
    Ptr<vt::ILayer> layer;
    m.CreateLayer(Variant(layerName), layer);
    layer->Open(VariablesOfLayersMan(params), true);
    // CalcEnums is reached through the concrete TLayer, not the layer interface, so another
    // implementation of the interface raises.
    auto* t = dynamic_cast<TLayer*>(layer.get());
    if (!t) throw EIntfCastError("", "", "GetLayerNamedData: слой не поддерживает CalcEnums");
    auto named = Make<TStaticSet>();
    t->CalcEnums(named.get());
    // The rows are copied while the computed dataset is still open, as CopyRows walks its records;
    // it is closed only afterwards.
    Ptr<TStaticSet> copy = CopyRows(*named);
    named->Close();
    return Query<IDispatch>(NewDataSetAdapter(copy, nullptr, true, m.Project()));
  }
  Ptr<ILayer> CreateLayer(int layerId) override {
    Ptr<vt::ILayer> layer;
    M().CreateLayer(Variant(layerId), layer);
    return WrapLayer(link_, layer);
  }
  Ptr<ILayer> CreateLayerByAlias(const std::string& layerName) override {
    Ptr<vt::ILayer> layer;
    M().CreateLayer(Variant(layerName), layer);
    // The true allows a register adapter when the layer is an accounting register. CreateLayer and
    // CreateLayerByAliasEx leave it out and give a plain layer adapter for the same layer.
    return WrapLayer(link_, layer, true);
  }
  void RefreshCache() override { M().RefreshCache(); }
  void RegisterPrototype(Ptr<ILayerDescription> description, bool replaceIfExists) override {
    auto& m = M();
    Ptr<vt::ILayerDescription> inner = UnwrapDescription(description.get());
    // A copy is registered, so later edits through the caller's adapter do not reach the
    // registered description. The layer that the manager gives back is dropped.
    auto copy = Query<vt::ILayerDescription>(ObjectOfProto(inner.get())->Clone());
    Ptr<vt::ILayer> layer;
    m.RegisterPrototype(copy, replaceIfExists, true, layer);
  }
  Ptr<IDispatch> GetMapper(Ptr<IDispatch> layer) override {
    auto& m = M();
    // A layer adapter of this library gives its layer; anything else, none.
    Ptr<vt::ILayer> inner = Query<ILayer>(layer) ? UnwrapLayer(layer.get()) : nullptr;
    // For an argument that is not a layer adapter inner is nil, and the manager is asked with a
    // nil layer instead of the call failing here.
    return Query<IDispatch>(m.GetMapper(inner.get()));
  }
  Ptr<ILayer> CreateLayerByAliasEx(const std::string& layerName, int options) override {
    Ptr<vt::ILayer> layer;
    M().CreateLayer(Variant(layerName), options, layer);
    return WrapLayer(link_, layer);
  }
  Ptr<IDispatch> CreateNewAdapter(Ptr<IInterface> layer) override {
    // A layer adapter answers this query with the layer it wraps, so passing an adapter gives a
    // second adapter over the same layer, not an adapter over an adapter.
    auto inner = QueryOrRaise<vt::ILayer>(layer.get());
    return Query<IDispatch>(WrapLayer(link_, inner));
  }
  void PerformController(const std::string& name, Ptr<IDispatch> params) override {
    // Called for its check alone, as in the other members that drop its result: they refuse to
    // work without a project or after Done, although they do not use the manager.
    M();
    Perform(name, VariablesOfLayersMan(params));
  }
  std::string SystemProperties(const std::string& key) override {
    M();
    return vt::SystemProperties::Get(key);
  }
  Ptr<IDispatch> GetControlConditions(int layerId) override {
    auto& m = M();
    const TLayerSolverHooks& hooks = LayerSolverHooks();
    // The two empty outcomes differ: an unset hook raises and names the checker, while a checker
    // that has no dataset for the layer makes the answer nil.
    if (!hooks.GetLayerControlRules) FailMissing("ILayersMan.GetControlConditions", "контролёр слоёв (TLayerChecker)");
    // The dataset stays the checker's.
    TStaticSet* rules = hooks.GetLayerControlRules(layerId);
    if (!rules) return nullptr;
    return Query<IDispatch>(NewDataSetAdapter(Ptr<TStaticSet>(rules), nullptr, false, m.Project()));
  }
  std::string GetMaskForAppliedType(const std::string& appliedTypeName, const std::string& context) override {
    return M().GetMaskForAppliedType(appliedTypeName, context);
  }
  void ChangeAppliedTypeInDescriptor(Ptr<ILayerFieldsDescription> source) override {
    auto& m = M();
    Ptr<vt::ILayerFieldsDescription> fields = UnwrapFields(source.get());
    if (!fields) throw EIntfCastError("", "", "ChangeAppliedTypeInDescriptor: нет описания полей");
    // The manager gets the object behind the caller's adapter, not a copy, so what it changes
    // there shows through that adapter.
    m.ChangeAppliedTypeInDescriptor(*fields, "", "-1");
  }
  int GetAppliedTypeIDByName(const std::string& name) override { return M().GetAppliedTypeIDByName(name); }
  Ptr<ILayer> GetBudgetsList() override {
    Ptr<vt::ILayer> list = M().GetBudgetsList();
    return list ? WrapLayer(link_, list) : nullptr;
  }
  bool IsMultiBudgetOn() override {
    M();
    return MultiBudgetSystemOn();
  }
  void SetLayerLog(int level, int showParams) override {
    M();
    SetLayerLogLevel(level);
    // Any showParams above 0 turns the parameters on; 0 and negative numbers turn them off.
    SetLayerLogShowParams(showParams > 0);
  }
  // Names come as a comma list and values as an array matched by position. Missing, empty or null
  // names mean a call without parameters, and paramValues is then not looked at. The variables are
  // returned after the run, so the caller can read what the controller wrote back.
  Ptr<IDispatch> PerformController1(const std::string& name, const AutoVariant& paramNames,
                                    const AutoVariant& paramValues) override {
    M();
    std::string namesText = paramNames.IsMissing() || paramNames.IsEmpty() || paramNames.IsNull()
                                ? std::string()
                                : paramNames.AsString();
    std::vector<std::string> names = SplitComma(namesText);
    Ptr<IVariables> vars = CoVariables::Create();
    if (!names.empty()) {
      if (paramValues.IsArray()) {
        // An automation array need not start at 0, so low is added to the index: with low 1 and
        // two values, names[0] takes element 1 and names[1] element 2. Names that SplitComma
        // dropped do not count, so "a,,b" needs two values, not three.
        int low = paramValues.LowBound(0);
        int count = paramValues.Count(0);
        if (count != static_cast<int>(names.size()))
          throw EIllegalArgumentException("", "",
                                          "PerformController1: Число имён параметров не совпадает с числом параметров");
        for (int i = 0; i < count; ++i) vars->SetValue(names[i], FromAutoVariant(paramValues.At({low + i})));
      } else {
        // A value that is not an array serves exactly one name; Null or several names raise.
        if (paramValues.IsNull() || names.size() != 1)
          throw EIllegalArgumentException("", "", "PerformController1: Не заданы параметры вызова!");
        vars->SetValue(namesText, FromAutoVariant(paramValues));
      }
    }
    Perform(name, vars);
    return Query<IDispatch>(vars);
  }
  AutoVariant GetAppliedTypeProperty(int typeId, const std::string& propIndex) override {
    return ToAutoVariant(M().GetAppliedTypeProperty(typeId, propIndex));
  }
  Ptr<ILayerRegister> CreateNewRegisterAdapter(Ptr<IInterface> layerReg) override {
    M();
    return WrapRegister(link_, layerReg);
  }
  AutoVariant Get_Variables(const std::string& name) override { return ToAutoVariant(M().Get_VariableValue(name)); }
  void Set_Variables(const std::string& name, const AutoVariant& value) override {
    M().Set_VariableValue(name, FromAutoVariant(value));
  }
  bool CheckVariable(const std::string& name) override { return M().CheckVariable(name); }
  void RefreshFactory() override {
    M();
    ObjectFactory().Refresh();
  }

 protected:
  // The manager is taken once, with the first project; a later call passes its project to the base
  // class but keeps the manager already held. A nil project takes none. UseManager must be matched
  // by the FreeManager in Done.
  void SetProject(Ptr<IInterface> project) override {
    TProjectAutoObject::SetProject(project);
    if (project && !manager_) {
      auto p = Query<IProject>(project);
      if (!p) throw EIntfCastError("", "", "TLayersMan.SetProject: проект не поддерживает IProject");
      manager_ = GetLayersManager(p);
      manager_->UseManager();
    }
  }
  bool Done(int) override {
    if (manager_) {
      // The manager leaves the member before FreeManager runs, so a call arriving meanwhile finds
      // none and a second Done does nothing. The local reference keeps it alive until FreeManager
      // has returned.
      Ptr<TLayersManager> m = std::move(manager_);
      manager_ = nullptr;
      m->FreeManager();
    }
    return true;
  }

 private:
  // Turns a call before SetProject or after Done into a clear error instead of a null dereference,
  // so new members should reach the manager through here.
  TLayersManager& M() {
    if (!manager_) throw EBaseException("", "", "LayersMan: менеджер слоёв не подключен (нет проекта или после Done)");
    return *manager_;
  }
  // Controllers read and write an IParamValues bag, so the variables are copied into it and copied
  // back after the run; that is how results reach the caller's object. With nil params the results
  // go into a temporary object and are lost, and when the controller raises nothing is copied
  // back.
  void Perform(const std::string& name, const Ptr<IVariables>& params) {
    Ptr<IController> c = vt::CreateController(name);
    Ptr<IParamValues> bag = VariablesToParamValues(params.get());
    c->Perform(bag.get());
    ParamValuesToVariables(bag.get(), params ? params : CoVariables::Create());
  }

  TOwner link_;
  Ptr<TLayersManager> manager_;
};

// --- LayersMan_AutoObject ----------------------------------------------------------

class TLayersManAutoObject : public TProjectAutoObject, public virtual ILayersMan_AutoObject {
 public:
  TLayersManAutoObject() : TProjectAutoObject(LayersManAutoObjectItf(), "TLayersMan_AutoObject") {}
  ~TLayersManAutoObject() override {
    // An exception that leaves a destructor ends the process, so anything raised while letting go
    // of the workplace is swallowed.
    try {
      Disconnect();
    } catch (...) {
    }
  }

  // Answers a code, 0 for success, and stores both references only after the tests have passed. A
  // nonzero code therefore leaves an earlier connection as it was.
  int Connect(const std::string& base, const std::string& login, const std::string&) override {
    Ptr<IInterface> obj = ClassRegistry().CreateObject(kWorkplaceClsid);
    Ptr<IInterface> wp;
    if (Failed(vt::QueryInterface(obj.get(), kWorkplaceIid, wp)) || !wp) return 1;  // lmNoWorkplace
    Ptr<IInterface> man;
    if (Failed(vt::QueryInterface(wp.get(), IidOf<ILayersMan>(), man)) || !man) return 2;  // lmNoManager
    // The password is neither stored nor logged: the running workplace has
    // its own login; a given login and database must be its own.
    if (auto w = Query<IWorkplace>(wp)) {
      // An empty login or database is not compared, so a caller that gives neither attaches to the
      // running workplace as it is.
      if (!login.empty() && !SameText(login, w->Get_UserLogin())) return 3;  // lmWrongLogin
      if (!base.empty() && !SameText(base, w->Get_Database())) return 4;     // lmWrongDatabase
    }
    workplace_ = Query<IDispatch>(wp);
    manager_ = Query<ILayersMan>(man);
    return 0;
  }
  void Disconnect() override {
    // The manager was obtained from the workplace, so it is let go first.
    manager_ = nullptr;
    workplace_ = nullptr;
  }
  Ptr<IInterface> Get_ProjectRef() override { return nullptr; }
  Ptr<ILayersMan> Get_LayersManager() override { return manager_; }
  Ptr<IDispatch> Get_Workplace() override { return workplace_; }

 private:
  Ptr<IDispatch> workplace_;
  Ptr<ILayersMan> manager_;
};

}  // namespace

void RegisterLayersManClasses() {
  const TTypeLibrary& lib = TypeLibrary();
  // The cast picks the interface under which the new object is handed out, and the Ptr counts it
  // before the temporary from Make goes. The registration below works the same way.
  lib.RegisterClass("LayersMan",
                    [] { return Ptr<IInterface>(static_cast<ILayersMan*>(Make<TLayersMan>().get())); });
  lib.RegisterClass("LayersMan_AutoObject", [] {
    return Ptr<IInterface>(static_cast<ILayersMan_AutoObject*>(Make<TLayersManAutoObject>().get()));
  });
}

// A project that answers ILayersMan itself comes first; otherwise its service of that name is
// asked for. A nil project, or one that offers neither interface, gives nil.
Ptr<ILayersMan> ProjectLayersMan(IInterface* project) {
  if (!project) return nullptr;
  Ptr<IInterface> out;
  if (Succeeded(vt::QueryInterface(project, IidOf<ILayersMan>(), out)) && out) return Query<ILayersMan>(out);
  if (auto p = Query<IProject>(project)) return p->GetServiceAs<ILayersMan>("ILayersMan");
  return nullptr;
}

// The cast is to the concrete class, so another implementation of the interface gives nil. The
// pointer is uncounted: it is good only while that LayersMan holds its manager, and it is nil
// before SetProject and after Done.
TLayersManager* ManagerOf(IInterface* layersMan) {
  auto* m = dynamic_cast<TLayersMan*>(layersMan);
  return m ? m->Manager() : nullptr;
}

}  // namespace vt::vz
