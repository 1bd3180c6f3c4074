/*
 * Gives scripts adapters over the library's inner objects: layers, registers, descriptions, the
 * enumeration store, calculators and customizers. The Wrap and New functions at the end build them
 * around a common owner, through which an adapter reaches its LayersMan; the Unwrap functions lead
 * back to the inner object. Calls go on to that object, with variants converted and returned
 * layers or descriptions wrapped again. Solver, buffer and form services are looked up at the
 * moment of the call, and a missing one that the call needs raises. A table of handles lets
 * scripts carry inner objects as integers.
 */
#include "lib/com/LayerAdapters.h"

#include "lib/com/LayersMan.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/SystemFields.h"
#include "lib/layer/UnsetSlots.h"
#include "lib/layer/UserEdits.h"
#include "platform/automation/HostAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"

namespace vt::vz {

// --- Handles -----------------------------------------------------------------

namespace Handles {
namespace {
// The object is not counted. The holder has to keep it alive and drop its entries before letting
// it go, because Resolve makes a counted pointer straight from the address. The holder's own
// address is only compared.
struct TEntry {
  const void* holder;
  IInterface* obj;
};
// The lock covers both the counter and the map. Numbers start at 1, so 0 is free to mean "no
// object", and they are not given out again after a Drop because the counter only grows.
struct TTable {
  std::mutex lock;
  int next = 1;
  std::map<int, TEntry> entries;
};
// The table is made at first use, so code that runs while other statics are being built can
// already register.
TTable& Table() {
  static TTable t;
  return t;
}
}  // namespace

// The same holder and object give the same handle again, so repeated reads do not fill the table.
// Another holder of the same object gets its own number: if the first received 1, the second
// receives 2, and dropping the first leaves 2 valid.
int Register(const void* holder, IInterface* obj) {
  if (!obj) return 0;
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto& [h, e] : t.entries)
    if (e.holder == holder && e.obj == obj) return h;
  int h = t.next++;
  t.entries.emplace(h, TEntry{holder, obj});
  return h;
}

// Removes every entry of the holder. The iterator is taken from erase, because the erased one may
// no longer be advanced.
void Drop(const void* holder) {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.entries.begin(); it != t.entries.end();)
    it = it->second.holder == holder ? t.entries.erase(it) : std::next(it);
}

// Unknown, dropped and zero handles give null. The counted pointer is made while the lock is still
// held, so a Drop on another thread cannot come between the search and the taking of the
// reference.
Ptr<IInterface> Resolve(int handle) {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(handle);
  return it == t.entries.end() ? nullptr : Ptr<IInterface>(it->second.obj);
}
}  // namespace Handles

// Always throws. The callers rely on this and use the service right after their test, without an
// else branch.
void FailMissing(const std::string& member, const std::string& service) {
  throw ENotImplemented("", "", member + ": " + service + " не подключен");
}

// Runs the control layers one after another and gathers, for each record ID, the highest
// ControlResult and the joined messages. The gathered rows are then written back into the layer's
// data. The answer is false when the highest result of some record is 3: with results 1 and 3 for
// one ID the record keeps 3 and the call returns false.
bool RunLayerControls(vt::ILayer& layer, const std::string& controlAlias, int showForm,
                      const std::vector<std::pair<std::string, Ptr<vt::ILayer>>>& sources, const std::string& member) {
  const TLayerSolverHooks& hooks = LayerSolverHooks();
  if (!hooks.ControlLayerData) FailMissing(member, "контролёр слоёв (TLayerChecker)");
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("", "", member + ": менеджер слоёв не создан");
  TStaticSet* data = layer.GetData();
  if (!data) throw EBaseException("", "", member + ": у слоя " + layer.GetAlias() + " нет набора данных");

  // The control layers.
  std::vector<int> ids;
  // The mark "*" takes the controls named in the layer's own description; any other text is a list
  // of aliases. A layer without a description or controls leaves the list empty, so nothing runs
  // and the answer stays true.
  if (Trim(controlAlias) == "*") {
    Ptr<vt::ILayerDescription> d = layer.GetDescription();
    Ptr<vt::ILayerControlDescription> controls = d ? d->GetControls() : nullptr;
    if (TStaticSet* list = controls ? controls->Data() : nullptr) {
      TField* ref = list->FindField("ControlRef");
      for (int i = 0; ref && i < list->VisibleCount(); ++i)
        ids.push_back(static_cast<int>(ref->Sector()->GetBufVariant(list->VisibleBuffer(i)).AsInt64()));
    }
  } else {
    // Blank names between commas are skipped, so they are not looked up as aliases.
    for (const std::string& alias : CommaTextToStrings(controlAlias))
      if (!Trim(alias).empty()) ids.push_back(manager->GetLayerIDByAlias(Trim(alias), true));
  }

  Ptr<IParamValues> sourceBag = NewParams();
  for (const auto& [name, source] : sources) sourceBag->Set_Value(name, Variant(Ptr<IInterface>(source)));
  Ptr<IInterface> form;
  // The form is made whenever the hook is there, even for mode 0; whether it is to be shown goes
  // to the control as a separate flag.
  if (hooks.NewControlForm) {
    form = hooks.NewControlForm();
    // The state "Показать все" opens with: every row for mode 2.
    auto controlForm = Query<IControlForm>(form);
    if (!controlForm)
      throw EIntfCastError("", "", member + ": форма контроля (TfControlForm) не поддерживает переключатель \"Показать все\"");
    controlForm->SetShowAllRecords(showForm == 2);
  } else if (showForm != 0) {
    // A missing form does not stop the controls. The warning is given only when the caller asked
    // for a form.
    WarnUnsetSlotOnce("LayerSolverHooks.NewControlForm", "форма контроля не показывается (нет модуля экранов)");
  }
  auto results = Make<TStaticSet>();
  results->AddFieldDef("ID", TFieldType::ftInteger);
  results->AddFieldDef("ControlResult", TFieldType::ftInteger);
  results->AddFieldDef("ControlMessage", TFieldType::ftString, 8192);
  results->Open();
  bool answer = true;
  try {
    for (int id : ids) {
      // Each control leaves its outcome in the layer's data, where the next one may replace it, so
      // it is taken over into the results before the loop goes on.
      hooks.ControlLayerData(layer, id, 2, sourceBag.get(), showForm != 0, form);
      results->GroupData(data,
                         "insert=true;default=false;keys=ID;ID=ID;ControlResult=Max(ControlResult);"
                         "ControlMessage=Sum((ControlMessage=\"\")?(\"\"):(ControlMessage + \",\"))");
    }
    // The layer is written only when something was gathered. With insert=false the grouping
    // updates records whose ID matches and adds no rows to the layer.
    if (results->RecordCount() > 0) {
      if (results->Locate("ControlResult", Variant(3))) answer = false;
      data->GroupData(results.get(),
                      "insert=false;default=false;keys=ID;ID=ID;ControlResult=ControlResult;"
                      "ControlMessage=ControlMessage");
    }
  } catch (...) {
    results->Close();
    // The form is finalized explicitly on both ways out, and here the error is then passed on to
    // the caller unchanged.
    if (auto o = Query<IObject>(form)) o->Finalize();
    throw;
  }
  results->Close();
  if (auto o = Query<IObject>(form)) o->Finalize();
  return answer;
}

// --- Unwrapping ------------------------------------------------------------------

Ptr<vt::ILayer> UnwrapLayer(IInterface* obj) {
  if (!obj) return nullptr;
  // An object with the implementator face is judged by that face alone: if what it holds is no
  // layer the answer is null, and the object itself is not tried. An object without the face may
  // be an inner layer already.
  if (auto impl = Query<IImplementator>(obj)) {
    Variant v = impl->GetObject();
    if (v.IsInterface()) return Query<vt::ILayer>(v.AsInterface());
    return nullptr;
  }
  return Query<vt::ILayer>(obj);
}

// Raises for an object without the self face, whereas UnwrapLayer answers null for an object it
// does not know.
Ptr<vt::ILayerFieldsDescription> UnwrapFields(IInterface* obj) {
  auto self = QueryOrRaise<ILayerFieldsDescriptionSelf>(obj);
  return Query<vt::ILayerFieldsDescription>(self->Get_Self());
}

// Makes a separate set of variables, so what a script does to it leaves the cache's own list
// alone. Dots in names become commas: "A.B" is read as "A,B". Each name first gets the text "Нет
// данных", which stays unless the cached value is an object that offers its implementator.
Ptr<IVariables> CacheForScripts(IVariables* cache) {
  if (!cache) return nullptr;
  Ptr<IVariables> out = CoVariables::Create();
  for (int i = 0; i < cache->Count(); ++i) {
    std::string name = cache->NameAt(i);
    std::replace(name.begin(), name.end(), '.', ',');
    out->SetValue(name, Variant("Нет данных"));
    Variant v = cache->ValueAt(i);
    if (v.IsInterface() && v.AsInterface()) {
      if (auto impl = Query<IImplementator>(v.AsInterface())) out->SetValue(name, impl->GetImplementator());
    }
  }
  return out;
}

namespace {

Ptr<IDispatch> AsDispatch(const Ptr<IInterface>& p) { return Query<IDispatch>(p); }

// Gives the face through which objects are cloned. An object without it raises with its class
// name, so the callers may call Clone directly.
Ptr<IObject> ObjectOf(IInterface* obj) {
  auto o = Query<IObject>(obj);
  if (!o) throw EIntfCastError("", "", "Объект " + ClassNameOf(obj) + " не поддерживает копирование");
  return o;
}

// Null is allowed and means that no parameters were given; an object that is not a set of
// variables raises.
Ptr<IVariables> VariablesOf(const Ptr<IDispatch>& params) {
  if (!params) return nullptr;
  return QueryOrRaise<IVariables>(params.get());
}

// --- Layer adapter ---------------------------------------------------------------

class TLayerAdapter : public TLayersAdapter, public virtual ILayer, public virtual IImplementator {
 public:
  TLayerAdapter(TOwner owner, Ptr<vt::ILayer> layer, std::vector<const DispInterface*> more = {})
      : TLayersAdapter(std::move(owner), LayerItf(), true, std::move(more)), layer_(std::move(layer)) {
    // With a null layer refused here, L() and the members that use it need no test of their own.
    // The list named more lets a derived adapter add interfaces for late-bound calls.
    if (!layer_) throw EIllegalArgumentException("TLayerAdapter", "Create", "не задан слой");
  }

  vt::ILayer& L() { return *layer_; }
  // For members that are reached through TLayer and not through the layer interface. The pointer
  // is borrowed from layer_ and must not outlive it; a layer of another class raises with the
  // member's name.
  TLayer* Concrete(const char* member) {
    auto* t = dynamic_cast<TLayer*>(layer_.get());
    if (!t) throw EIntfCastError("", "", std::string(member) + ": слой не поддерживает операцию");
    return t;
  }

  // IImplementator
  Variant GetImplementator() override { return Variant(Ptr<IInterface>(static_cast<ILayer*>(this))); }
  // Hands out the inner layer; UnwrapLayer and the members that take script layers as sources come
  // back through it.
  Variant GetObject() override { return Variant(Ptr<IInterface>(layer_)); }

  // Asking by the internal GUID leaves the adapter and gives the inner layer itself, so library
  // code can pass from a script's object to the real one. All other GUIDs are answered by the
  // dispatch base.
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override {
    if (iid == kInternalLayerIid) {
      out = layer_;
      return true;
    }
    return TDispatchImpl::QueryByGuid(iid, out);
  }

  std::string ToString() override { return "TLayerAdapter"; }
  // Adapters are made anew at each wrapping, so comparing addresses would tell two views of one
  // layer apart. Another adapter is unwrapped first and the inner layers are compared; any other
  // object is compared with the inner layer directly.
  bool Equals(IObject* other) override {
    if (auto impl = Query<IImplementator>(other)) {
      Variant v = impl->GetObject();
      auto o = v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr;
      auto me = Query<IObject>(layer_);
      return o && me && me->Equals(o.get());
    }
    auto me = Query<IObject>(layer_);
    return me && other && other->Equals(me.get());
  }
  // Taken from the inner layer to match Equals: two adapters of one layer have to give the same
  // hash.
  std::size_t HashCode() override {
    auto me = Query<IObject>(layer_);
    return me ? me->HashCode() : 0;
  }

  // ILayer
  Ptr<ILayersMan> Get_Manager() override { return OwnerManager(); }
  int Get_LayerId() override { return L().GetLayerID(); }
  Ptr<ILayerDescription> Get_Description() override { return WrapDescription(owner_, L().GetDescription()); }
  Ptr<ILayerCustomizer> Get_Customizer() override { return WrapCustomizer(owner_, L().GetCustomizer()); }
  Ptr<IDispatch> Get_LayerData() override {
    TStaticSet* ds = L().GetData();
    if (!ds) return nullptr;
    Ptr<IInterface> project;
    // The project is optional: without a layers manager the dataset adapter is made with an empty
    // one.
    if (auto m = FindLayersManager()) project = m->Project();
    // A script writes the layer's fields as the host's --set does: system
    // and read-only fields refused, the layer asked whether the record's
    // field may change, the other fields it describes written although the
    // grid shows them read-only.
    vt::ILayer* layer = layer_.get();  // kept alive by the adapter
    auto setValue = [layer](TField& field, const Variant& value) {
      CheckUserFieldChange(*layer, layer->GetAlias(), field);
      Ptr<vt::ILayerDescription> d = layer->GetDescription();
      Ptr<vt::ILayerFieldsDescription> fields = d ? d->GetFieldsDescription() : nullptr;
      if (fields && fields->Find(field.FieldName()))
        SetStoredValue(field, value);
      else
        field.SetValue(value);
    };
    return AsDispatch(NewDataSetAdapter(Ptr<TStaticSet>(ds), layer_, false, project, setValue));
  }
  // The clone is made by the inner layer and gets an adapter of its own with the same owner.
  Ptr<ILayer> CloneLayer() override {
    auto obj = ObjectOf(layer_.get());
    return WrapLayer(owner_, Query<vt::ILayer>(obj->Clone()));
  }
  void Open() override { L().Open(nullptr, false); }
  void OpenWithCalculate() override { L().Open(nullptr, true); }
  void OpenEmpty() override { L().OpenEmpty(); }
  void Calculate() override {
    L().Calculate();
    TStaticSet* ds = L().GetData();
    // After the calculation the dataset's operation handler, when one is set, is called from here.
    // CalculateFromSource calculates without this step.
    if (ds && ds->OnOperation()) ds->OnOperation()(*ds, 1, true);
  }
  // Each variable names one source. Its rows are copied into a cloned layer, the clones are
  // entered in the solve context under the names of the variables, and then the layer is
  // calculated. The solver therefore works with the rows as they were at this call.
  void CalculateFromSource(Ptr<IDispatch> sourceLayers) override {
    Ptr<IVariables> vars = QueryOrRaise<IVariables>(sourceLayers.get());
    std::vector<std::pair<std::string, Ptr<vt::ILayer>>> sources;
    for (int i = 0; i < vars->Count(); ++i) {
      Variant v = vars->ValueAt(i);
      Ptr<ILayer> face = QueryOrRaise<ILayer>(v.IsInterface() ? v.AsInterface().get() : nullptr);
      // Through the implementator face; the checked handle of InnerObject
      // for a face that offers none.
      Ptr<vt::ILayer> inner = UnwrapLayer(face.get());
      if (!inner) inner = Query<vt::ILayer>(Handles::Resolve(face->Get_InnerObject()));
      if (!inner) throw EIntfCastError("", "", "CalculateFromSource: источник \"" + vars->NameAt(i) + "\" не слой");
      // The clone brings the structure; OpenEmpty readies it without rows before the copying
      // starts.
      auto copy = Query<vt::ILayer>(ObjectOf(inner.get())->Clone());
      copy->OpenEmpty();
      TStaticSet* from = inner->GetData();
      TStaticSet* to = copy->GetData();
      for (from->First(); !from->Eof(); from->Next()) {
        to->Append();
        // Fields are matched by name and not by position. A target field that the source lacks
        // keeps the value it got from Append.
        for (int f = 0; f < to->FieldCount(); ++f)
          if (TField* src = from->FindField(to->Fields(f)->FieldName())) to->Fields(f)->SetValue(src->Value());
        to->Post();
      }
      to->CommitUpdates();
      sources.emplace_back(vars->NameAt(i), copy);
    }
    // The context is touched only after all sources have been copied, so a wrong source raises
    // while the earlier source list is still whole.
    auto ctx = L().GetSolveContext();
    if (!ctx) FailMissing("CalculateFromSource", "контекст расчёта слоя (solver)");
    // Sources of an earlier calculation would otherwise still take part in this one.
    ctx->ClearSourceLayersList();
    for (auto& [name, layer] : sources) ctx->AddSourceLayer(layer, name);
    L().Calculate();
  }
  // The adapter registers itself as the holder, so repeated reads give the same number.
  // CalculateFromSource accepts this handle for a layer whose adapter offers no implementator
  // face.
  int Get_InnerObject() override { return Handles::Register(this, layer_.get()); }
  void Commit() override { L().Commit(false); }
  void Rollback() override { L().Rollback(false); }
  bool IsCalculatedLayer() override { return L().IsCalculatedLayer(); }
  // Null parameters open the layer without a selection. The second argument is the same
  // calculation flag that OpenWithCalculate sets.
  void SelectData(Ptr<IDispatch> params) override { L().Open(VariablesOf(params), true); }
  int ShowModal(const std::string& caption, Ptr<IDispatch> params) override {
    Ptr<IVariables> vars = VariablesOf(params);
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerHandbookFormClass);
    if (!factory) FailMissing("ILayer.ShowModal", "форма справочника слоя (TfLayerHandbookForm)");
    auto form = Query<ILayerHandbookForm>(factory->CreateObject(kLayerHandbookFormClass, nullptr));
    if (!form) throw EIntfCastError("", "", "ILayer.ShowModal: TfLayerHandbookForm не поддерживает показ справочника");
    // The focus goes back where it was, also when the form fails.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Finalizes the form, releases it and only then moves the focus, so the form is gone when the
    // old widget gets it back. Both the normal way out and the failing one run it.
    auto restore = [&] {
      if (auto o = Query<IObject>(form)) o->Finalize();
      form = nullptr;
      if (focused) focused->setFocus();
    };
    try {
      const int result = form->ShowHandbookEx(L(), caption, vars.get());
      restore();
      return result;
    } catch (...) {
      restore();
      throw;
    }
  }
  // Only the low seven bits are shown to scripts: an inner mode of 0x83 reads as 3.
  int Get_EditMode() override { return L().GetEditMode() & 0x7F; }
  void Set_EditMode(int value) override { L().SetEditMode(static_cast<TLayerEditMode>(value)); }
  Ptr<ILayerCalculator> CreateLayerCalculator() override {
    Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerCalculatorClass);
    if (!factory) FailMissing("ILayer.CreateLayerCalculator", "калькулятор слоя (TLayerCalculator)");
    // The factory gets the layer through the parameter bag, since the calculator is created by
    // class name and has no constructor to call here.
    Ptr<IParamValues> bag = NewParams({{kLayerCalculatorLayerParam, Variant(Ptr<IInterface>(layer_))}});
    auto calc = Query<ILayerSumCalculator>(factory->CreateObject(kLayerCalculatorClass, bag.get()));
    if (!calc) throw EIntfCastError("", "", "ILayer.CreateLayerCalculator: TLayerCalculator не поддерживает калькулятор слоя");
    // The new adapter becomes the calculator's owner and finalizes it.
    return NewCalculatorAdapter(owner_, calc);
  }
  bool CheckData() override { return L().CheckData(); }
  bool ControlLayerData(const std::string& controlAlias, std::int16_t showForm) override {
    // The sources serve one call.
    auto sources = std::move(controlSources_);
    // A moved-from vector is only promised to be valid, not empty, so it is cleared explicitly.
    // The sources are gone even when the control below raises.
    controlSources_.clear();
    return RunLayerControls(L(), controlAlias, showForm, sources, "ILayer.ControlLayerData");
  }
  Ptr<IDispatch> Get_ContextParams() override { return AsDispatch(L().GetContextParams()); }
  void BeginUpdates() override { L().BeginUpdates(); }
  void EndUpdates() override { L().EndUpdates(); }
  Ptr<ILayer> GetDetail(const std::string& name) override { return WrapLayer(owner_, L().GetDetail(name)); }
  Ptr<ILayer> GetCaption() override { return WrapLayer(owner_, L().GetCaption()); }
  // The separator is added only once the text has content, so the names "A" and "B" give "A,B"
  // without a leading comma.
  std::string GetDetailsNames() override {
    std::string s;
    for (auto& n : L().GetDetailsNames()) s += (s.empty() ? "" : ",") + n;
    return s;
  }
  Ptr<IDispatch> GetExtendedContext() override {
    return AsDispatch(Concrete("GetExtendedContext")->GetExtendedContext());
  }
  bool DoControl(Ptr<ILayer> controlLayer, Ptr<IDispatch> sources, bool needAnalize) override {
    // The sources by name: variables whose value is an object with an
    // implementator face; others are skipped.
    std::vector<std::pair<std::string, Ptr<vt::ILayer>>> map;
    if (sources) {
      Ptr<IVariables> vars = QueryOrRaise<IVariables>(sources.get());
      for (int i = 0; i < vars->Count(); ++i) {
        Variant v = vars->ValueAt(i);
        auto impl = v.IsInterface() ? Query<IImplementator>(v.AsInterface()) : nullptr;
        if (!impl) continue;
        Variant o = impl->GetObject();
        if (auto layer = o.IsInterface() ? Query<vt::ILayer>(o.AsInterface()) : nullptr) map.emplace_back(vars->NameAt(i), layer);
      }
    }
    // The control layer is required: an object without the implementator face, or one that holds
    // no layer, raises, whereas an unsuitable source above is passed over.
    auto impl = QueryOrRaise<IImplementator>(controlLayer.get());
    Variant o = impl->GetObject();
    Ptr<vt::ILayer> control = o.IsInterface() ? Query<vt::ILayer>(o.AsInterface()) : nullptr;
    if (!control) throw EIntfCastError("", "", "ILayer.DoControl: контрольный слой не является слоем");
    const TLayerSolverHooks& hooks = LayerSolverHooks();
    if (!hooks.DoControl) FailMissing("ILayer.DoControl", "контролёр слоёв (TLayerChecker)");
    return hooks.DoControl(needAnalize, L(), map, *control);
  }
  void FireEvent(const std::string& eventName, Ptr<IDispatch> params) override {
    Fire(Query<IEventedObject>(layer_), eventName, params);
  }
  // Shared with the register adapter, which gives a different target. The variables are copied
  // into a parameter bag, the event runs, and the bag is copied back, so a handler can return
  // values through the script's own variables. Parameters that are no variables count as none, and
  // after a raising handler nothing is copied back.
  static void Fire(const Ptr<IEventedObject>& target, const std::string& eventName, const Ptr<IDispatch>& params) {
    if (!target) throw EIntfCastError("", "", "FireEvent: объект не поддерживает события");
    Ptr<IVariables> vars = Query<IVariables>(params);
    Ptr<IParamValues> bag = vars ? VariablesToParamValues(vars.get()) : nullptr;
    target->FireEvent(eventName, bag.get());
    if (bag) ParamValuesToVariables(bag.get(), vars);
  }
  // No detail layer simply means nothing was found, while an object that is not a layer is an
  // error.
  bool LocateForDetail(Ptr<ILayer> detailLayer) override {
    if (!detailLayer) return false;
    auto inner = UnwrapLayer(detailLayer.get());
    if (!inner) throw EIntfCastError("", "", "LocateForDetail: передан не слой");
    return Concrete("LocateForDetail")->LocateForDetail(*inner);
  }
  // The namespace has to be written out: inside the class the plain name would find this member
  // and not the library function.
  bool IsFixedLineLayer() override { return vt::IsFixedLineLayer(L()); }
  // The event name is not used, because the inner layer's call takes none; the same holds for
  // EnableEvents.
  void DisableEvents(const std::string&) override { L().DisableEvents(); }
  void EnableEvents(const std::string&) override { L().EnableEvents(); }
  Ptr<ILayer> GetDetailByID(int recordId, const std::string& fieldName) override {
    return WrapLayer(owner_, Concrete("GetDetailByID")->GetDetailByID(recordId, fieldName));
  }
  void DeleteDetailByID(int recordId, const std::string& fieldName) override {
    Concrete("DeleteDetailByID")->DeleteDetailByID(recordId, fieldName);
  }
  bool Get_UpdatesPending() override { return L().GetUpdatesPending(); }
  bool IsGeneralized() override {
    auto d = L().GetDescription();
    return d && d->GetIsGeneralized();
  }
  bool HasChangedDetails(const std::string& detailPath, int recordId) override {
    return Concrete("HasChangedDetails")->HasChangedDetails(detailPath, recordId);
  }
  bool IsMultiBudget() override {
    auto d = L().GetDescription();
    return d && d->GetMultiBudget();
  }
  int GetOptions() override { return L().GetLayerOptions() & 0xFF; }
  // Returns the earlier low eight bits, the same part GetOptions shows, so a script can set
  // options for a while and then pass the returned number back.
  int SetOptions(int flags) override {
    int previous = L().GetLayerOptions() & 0xFF;
    L().SetLayerOptions(static_cast<TLayerOptions>(flags));
    return previous;
  }
  // Keeps the sources for the next ControlLayerData, which uses them up. The new list replaces the
  // old one, and the argument is checked before the clearing, so a wrong object leaves the old
  // list in place. Values that are not layers are skipped.
  void SetControlSources(Ptr<IDispatch> source) override {
    Ptr<IVariables> vars = QueryOrRaise<IVariables>(source.get());
    controlSources_.clear();
    for (int i = 0; i < vars->Count(); ++i) {
      Variant v = vars->ValueAt(i);
      if (!v.IsInterface()) continue;
      auto impl = Query<IImplementator>(v.AsInterface());
      if (!impl) continue;
      Variant o = impl->GetObject();
      if (auto layer = o.IsInterface() ? Query<vt::ILayer>(o.AsInterface()) : nullptr)
        controlSources_.emplace_back(vars->NameAt(i), layer);
    }
  }
  // Scripts get the rewritten copy of the cache, with commas in the names instead of dots.
  Ptr<IDispatch> Get_SolverCache() override { return AsDispatch(CacheForScripts(GetSolverCache(L()).get())); }
  // The handbook and the flag are separate answers: a handbook can be returned with found at 0
  // when the record's row was not located in it. Only a missing handbook gives null.
  Ptr<ILayer> GetHandbookForRecord(const std::string& handbookName, int& found) override {
    found = 0;
    bool located = false;
    Ptr<vt::ILayer> hb = Concrete("GetHandbookForRecord")->GetHandbookForRecord(handbookName, located);
    if (!hb) return nullptr;
    if (located) found = 1;
    return WrapLayer(owner_, hb);
  }
  // Dots and commas both separate the steps of the path. For "A.B.C" the walk goes from this layer
  // to the detail A and on to B, and B is then told to filter its detail C. With a single name
  // there is no walk and this layer does the filtering.
  void FilterDetailForCaption(const std::string& detailPath, Ptr<IDispatch> layer) override {
    std::string path = detailPath;
    std::replace(path.begin(), path.end(), '.', ',');
    std::vector<std::string> names;
    std::size_t start = 0;
    // The loop adds a name before it tests for the end, so even an empty path gives one element
    // and names.back() below is valid.
    while (true) {
      auto pos = path.find(',', start);
      names.push_back(path.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
      if (pos == std::string::npos) break;
      start = pos + 1;
    }
    Ptr<vt::ILayer> reached = layer_;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) reached = reached->GetDetail(names[i]);
    auto* caption = dynamic_cast<TLayer*>(reached.get());
    // When the walk ends at something that is no TLayer the call does nothing, and the layer
    // argument is not examined either.
    if (!caption) return;
    Ptr<vt::ILayer> arg = UnwrapLayer(layer.get());
    if (!arg) throw EIntfCastError("", "", "FilterDetailForCaption: Не могу привести переданный слой к ILayer!");
    caption->FilterDetailForCaption(*arg, names.back());
  }
  std::string ReplaceConstsInText(const std::string& text) override {
    return Concrete("ReplaceConstsInText")->ReplaceConstsInText(text);
  }
  Ptr<IInterface> Get_EntityManager() override { return Ptr<IInterface>(L().GetEntityManager()); }
  void Set_EntityManager(Ptr<IInterface> value) override { L().Set_EntityManager(value); }
  void GroupDataAuto(Ptr<IDispatch> source, const std::string& mapping, int flags) override {
    // The source is checked before the buffer is made (a wrong source is
    // refused whatever is loaded).
    TStaticSet* src = nullptr;
    // Two kinds of source are accepted: a dataset adapter, or a script layer, whose dataset is
    // then reached through Get_LayerData. With no source at all src stays null and goes to the
    // grouping as null.
    if (source) {
      if (Query<IStaticSet>(source)) {
        src = DataSetOfAdapter(source.get());
      } else if (Ptr<ILayer> other = Query<ILayer>(source)) {
        src = DataSetOfAdapter(other->Get_LayerData().get());
      } else {
        throw EIllegalArgumentException("", "", "ILayer::GroupDataAuto: В Source передан неподходящий объект");
      }
    }
    // The grouping takes two steps: the source is grouped by the mapping into the buffer's own
    // set, and the buffer is then carried into the layer with the flags.
    Ptr<ILayerBuffer> buffer = CreateBuffer(3);
    auto internal = QueryOrRaise<ILayerBufferInternal>(buffer.get());
    internal->GetStaticSet()->GroupData(src, mapping);
    GroupDataFromBuffer(buffer, flags);
  }
  // The function that makes buffers is looked up at each call, so it may be set after the adapter
  // was made.
  Ptr<ILayerBuffer> CreateBuffer(int copyData) override {
    auto& services = LayerBufferServices();
    if (!services.NewBuffer) FailMissing("ILayer.CreateBuffer", "буфер слоя (TLayerBuffer)");
    return services.NewBuffer(layer_, copyData);
  }
  void GroupDataFromBuffer(Ptr<ILayerBuffer> buffer, int flags) override {
    // Any object other than a layer buffer leaves the layer as it is.
    if (auto internal = Query<ILayerBufferInternal>(buffer)) internal->GroupDataFromBuffer(layer_, flags);
  }
  void DeleteAllData() override {
    TStaticSet* ds = L().GetData();
    if (!ds) return;
    ds->First();
    while (!ds->Eof() && ds->RecordCount() > 0) {
      int before = ds->RecordCount();
      ds->Delete();
      // A successful Delete makes the following record current, so Next would skip one. It is
      // needed only when the count did not fall: with three records of which the second cannot be
      // deleted, the counts go 3 to 2, 2 to 2 with a step forward, then 2 to 1, and the loop ends.
      // Without the step it would stay on the kept record forever.
      if (ds->RecordCount() >= before) ds->Next();
    }
  }
  bool LocateForBuffer(Ptr<ILayerBuffer> buffer, int locateOptions) override {
    try {
      // Raised inside the try, so this message gets the same introduction as every other library
      // error of the search.
      if (!buffer) throw EIllegalArgumentException("", "", "не передан буфер слоя");
      AutoVariant keys = buffer->GetKeyValues(true);
      std::string names = buffer->GetKeys();
      // The buffer gives its key names separated by commas, while Locate expects semicolons: "A,B"
      // becomes "A;B". The values follow in the same order as an array.
      std::replace(names.begin(), names.end(), ',', ';');
      TStaticSet* ds = L().GetData();
      if (!ds) return false;
      Variant values = FromAutoVariant(keys);
      // One key: its single value rather than a one-element array.
      if (values.IsArray() && values.ArrayCount() == 1) values = Variant(values.At(values.ArrayLow()));
      return ds->Locate(names, values, static_cast<unsigned>(locateOptions) & 0xFFu);
    } catch (const Exception& e) {
      throw Exception(std::string("Ошибка при поиске записи по ключам буфера: ") + "\r\n" + e.what());
    }
  }
  void GroupDataInternal(const std::string& mapping) override {
    auto& services = LayerBufferServices();
    if (!services.GroupDataInternal)
      FailMissing("ILayer.GroupDataInternal", "внутренняя группировка слоя (PerformLayerGroupDataInternal)");
    services.GroupDataInternal(layer_, mapping);
  }
  bool CanAction(int action, const std::string& fieldName) override {
    // Actions are 1 for inserting, 2 for changing the named field and 3 for deleting. Any other
    // number answers false before the customizer is asked, so it does not raise even when the full
    // customizer is absent.
    if (action < 1 || action > 3) return false;
    auto s = Query<ILayerCustomizerServices>(L().GetCustomizer());
    if (!s) FailMissing("ILayer.CanAction", "полный настройщик слоя (TLayerCustomizer)");
    if (action == 1) return s->CanInsertRecords();
    // Only this action looks at the field name.
    if (action == 2) return s->CanModifyField(fieldName, L().GetData(), true);
    return s->CanDeleteRecords();
  }
  AutoVariant Get_Attribute(const std::string& name) override { return ToAutoVariant(L().Get_Attribute(name)); }
  void Set_Attribute(const std::string& name, const AutoVariant& value) override {
    L().Set_Attribute(name, FromAutoVariant(value));
  }
  Ptr<ILayer> GetRecordLinks(bool create) override {
    return WrapLayer(owner_, Concrete("GetRecordLinks")->GetRecordLinks(create));
  }
  bool LinkRecord(Ptr<IInterface> layer2, int linkType, int flags, const std::string& keys) override {
    // A layer adapter gives its layer; anything else (a layer, a variables
    // object with identifiers, a dataset adapter) goes to the layer as it is.
    Ptr<IInterface> other = layer2;
    if (auto impl = Query<IImplementator>(layer2)) {
      Variant v = impl->GetObject();
      other = v.IsInterface() ? v.AsInterface() : nullptr;
    }
    // The flags are cut to one byte: 0x101 arrives as 1.
    return Concrete("LinkRecord")->LinkRecord(other, linkType, static_cast<std::uint8_t>(flags), keys);
  }

  const std::vector<std::pair<std::string, Ptr<vt::ILayer>>>& ControlSources() const { return controlSources_; }

 protected:
  std::string ErrorSource() override { return "TLayerAdapter"; }
  // Not null after construction.
  Ptr<vt::ILayer> layer_;
  // Filled by SetControlSources and emptied by the next ControlLayerData.
  std::vector<std::pair<std::string, Ptr<vt::ILayer>>> controlSources_;
};

// --- Register adapter --------------------------------------------------------------
// Late-bound names resolve as ILayer; the members of ILayerRegister are
// reached through its interface (vtable) or its GUID.

class TLayerRegisterAdapter : public TLayerAdapter, public virtual ILayerRegister {
 public:
  // The register and the layer are meant to be two faces of one object; WrapLayer and WrapRegister
  // obtain both from the same one. The base class works with the layer face and this class adds
  // the register face.
  TLayerRegisterAdapter(TOwner owner, Ptr<ILayerRegisterInternal> reg, Ptr<vt::ILayer> layer)
      : TLayerAdapter(std::move(owner), std::move(layer), {&LayerRegisterItf()}), reg_(std::move(reg)) {}

  Variant GetImplementator() override { return Variant(); }
  // Gives the register face and not the layer, so UnwrapLayer gets its result by asking the
  // register for the layer interface.
  Variant GetObject() override { return Variant(Ptr<IInterface>(reg_)); }
  // Both internal GUIDs are put to the register object itself. The base class would answer the
  // layer's GUID with layer_ and does not know the register's.
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override {
    if (iid == kInternalLayerIid || iid == kInternalLayerRegisterIid) return Succeeded(vt::QueryInterface(reg_.get(), iid, out));
    return TLayerAdapter::QueryByGuid(iid, out);
  }
  std::string ToString() override { return "TLayerRegisterAdapter"; }

  // Events are fired on the register object, not on the layer face the base class uses.
  void FireEvent(const std::string& eventName, Ptr<IDispatch> params) override {
    Fire(Query<IEventedObject>(reg_), eventName, params);
  }

  // ILayerRegister
  Ptr<IDispatch> Reg_LayerData() override { return Get_LayerData(); }
  // The members with the prefix Reg_ pass to those of the layer interface, so both interfaces act
  // on the same data and give the same handle.
  Ptr<IDispatch> Reg_ContextParams() override { return Get_ContextParams(); }
  Ptr<ILayerDescription> Reg_Description() override { return Get_Description(); }
  int Reg_InnerObject() override { return Get_InnerObject(); }
  Ptr<ILayersMan> Reg_Manager() override { return Get_Manager(); }
  bool Reg_UpdatesPending() override { return Get_UpdatesPending(); }
  Ptr<ILayer> Get_InternalLayer() override { return nullptr; }
  void Reg_SelectData(Ptr<IDispatch> params) override { SelectData(params); }
  void Reg_Commit() override { Commit(); }
  void Reg_Rollback() override { Rollback(); }
  int Reg_ShowModal(const std::string& caption, Ptr<IDispatch> params) override { return ShowModal(caption, params); }
  void Reg_BeginUpdates() override { BeginUpdates(); }
  void Reg_EndUpdates() override { EndUpdates(); }
  void Reg_FireEvent(const std::string& eventName, Ptr<IDispatch> params) override { FireEvent(eventName, params); }
  bool ImportData(Ptr<ILayer> layer, int importType) override {
    // The argument has to be an adapter: an object without the implementator face raises before
    // anything is imported.
    auto inner = UnwrapLayer(QueryOrRaise<IImplementator>(layer.get()).get());
    return reg_->ImportData(inner, importType);
  }
  void GetCurrentData(Ptr<IDispatch> context) override { reg_->GetCurrentData(Query<IVariables>(context), 0); }
  AutoVariant EnumDimensionValues(const std::string&) override { return AutoVariant(); }
  void SetDimensionFilter(const std::string&, const AutoVariant&, bool) override {}
  void SetDimensionOrder(const std::string&) override {}
  int DimensionChanged() override { return 0; }
  AutoVariant GetDimensionKey(const std::string&) override { return AutoVariant(); }
  std::string GetDimensionKeyStr(const std::string&) override { return std::string(); }
  void ResetDimensionFilter() override {}
  std::string Get_Filter() override {
    TStaticSet* ds = L().GetData();
    return ds ? ds->Filter() : std::string();
  }
  void Set_Filter(const std::string& value) override {
    TStaticSet* ds = L().GetData();
    if (!ds) return;
    ds->SetFilter(value);
    // Setting an empty text also switches filtering off, so a script clears the filter with one
    // assignment.
    ds->SetFiltered(!value.empty());
  }
  // Saves the view of the dataset itself, so each call should be matched by one PopFilter. Without
  // a dataset both do nothing.
  void PushFilter() override {
    if (TStaticSet* ds = L().GetData()) ds->PushView();
  }
  void PopFilter() override {
    if (TStaticSet* ds = L().GetData()) ds->PopView();
  }

 protected:
  std::string ErrorSource() override { return "TLayerRegisterAdapter"; }

 private:
  Ptr<ILayerRegisterInternal> reg_;
};

// --- Description adapters -------------------------------------------------------------

Variant ColumnValue(TStaticSet* ds, const std::string& name) {
  if (!ds) throw EIllegalArgumentException("", "", "нет набора данных описания");
  // Reads the record the dataset stands on, so the caller has to position the description first.
  return ds->FieldByName(name)->Value();
}
void SetColumnValue(TStaticSet* ds, const std::string& name, const Variant& value) {
  if (!ds) throw EIllegalArgumentException("", "", "нет набора данных описания");
  TField* f = ds->FieldByName(name);
  // Only a dataset at rest is put into edit mode; an edit or insert already under way is
  // continued. Post follows in every case, so it also ends an edit that was begun before this
  // call.
  if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  f->SetValue(value);
  ds->Post();
}

// Parameters are the columns of the description's dataset, read and written by name; questions
// about the natural key go straight to the inner description.
class TLayerDescriptionAdapter : public TLayersAdapter, public virtual ILayerDescription {
 public:
  TLayerDescriptionAdapter(TOwner owner, Ptr<vt::ILayerDescription> d)
      : TLayersAdapter(std::move(owner), LayerDescriptionItf(), false), d_(std::move(d)) {}
  Ptr<vt::ILayerDescription> Inner() const { return d_; }

  Ptr<ILayersMan> Get_Manager() override { return OwnerManager(); }
  Ptr<ILayerFieldsDescription> Get_Fields() override { return WrapFields(owner_, d_->GetFieldsDescription()); }
  AutoVariant Get_Params(const std::string& name) override {
    // These two names are answered by the description's getters and not by a column. They are
    // compared exactly, with regard to case.
    if (name == "TableName_") return AutoVariant(d_->GetTableName());
    if (name == "DBName") return AutoVariant(d_->GetDbName());
    return ToAutoVariant(ColumnValue(d_->GetData(), name));
  }
  void Set_Params(const std::string& name, const AutoVariant& value) override {
    SetColumnValue(d_->GetData(), name, FromAutoVariant(value));
  }
  void Pump(Ptr<ILayerDescription> source) override;
  Ptr<IDispatch> Get_Data() override {
    TStaticSet* ds = d_->GetData();
    return ds ? AsDispatch(NewDataSetAdapter(Ptr<TStaticSet>(ds), d_)) : nullptr;
  }
  Ptr<ILayerDescription> CloneDescription() override {
    auto copy = Query<vt::ILayerDescription>(ObjectOf(d_.get())->Clone());
    return WrapDescription(owner_, copy);
  }
  void ResetNaturalKey() override { d_->ResetNaturalKey(); }
  std::string GetNaturalKeyStoreList(bool withCaption) override {
    return withCaption ? d_->GetNaturalKeyStoreListWithCaptionContext() : d_->GetNaturalKeyStoreList();
  }
  std::string GetNaturalKeyList() override { return d_->GetNaturalKeyList(false); }
  bool IsDefineNaturalKey() override { return d_->IsDefineNaturalKey(); }

 protected:
  std::string ErrorSource() override { return "TLayerDescriptionAdapter"; }

 private:
  Ptr<vt::ILayerDescription> d_;
};

// The source is recognized by its class, so only an adapter made here will do. Null fails the cast
// as well and raises the same error.
void TLayerDescriptionAdapter::Pump(Ptr<ILayerDescription> source) {
  auto* src = dynamic_cast<TLayerDescriptionAdapter*>(source.get());
  if (!src) throw EIntfCastError("", "", "Pump: источник не описание слоя этой библиотеки");
  d_->Pump(src->Inner().get());
}

class TLayerFieldsDescriptionAdapter : public TLayersAdapter,
                                       public virtual ILayerFieldsDescriptionSelf,
                                       public virtual ILayerFieldsDescription {
 public:
  TLayerFieldsDescriptionAdapter(TOwner owner, Ptr<vt::ILayerFieldsDescription> f)
      : TLayersAdapter(std::move(owner), LayerFieldsDescriptionItf(), false), f_(std::move(f)) {}

  // The face UnwrapFields asks for to get from an adapter to the inner description.
  Ptr<IInterface> Get_Self() override { return f_; }

  Ptr<ILayersMan> Get_Manager() override { return OwnerManager(); }
  Ptr<ILayerFieldsDescription> GetLinkedFieldList() override {
    // Takes the fields linked to the current one: for a field with id 15 the filter reads
    // "LinkedField = 15".
    return WrapFields(owner_, f_->CloneFilter("LinkedField = " + std::to_string(f_->GetId())));
  }
  bool Find(const std::string& name) override { return f_->Find(name); }
  // Moves the inner description's own position. Get_Params and Set_Params work on the record it
  // stands on, so adapters over the same inner object affect one another.
  void First() override { f_->First(); }
  void Next() override { f_->Next(); }
  void Prior() override { f_->Prior(); }
  bool Eof() override { return f_->GetEOF(); }
  int Get_RecordCount() override { return f_->GetRecordCount(); }
  AutoVariant Get_Params(const std::string& name) override {
    // "formula" is not a column: it is put together from two, the counterpart of the split in
    // Set_Params. The special names are compared without regard to case.
    if (SameText(name, "formula"))
      return AutoVariant(ColumnValue(f_->GetData(), "Formula1").AsString() +
                         ColumnValue(f_->GetData(), "Formula2").AsString());
    if (SameText(name, "AppliedTypeContextName")) {
      // The context name exists only for a field with the lowest flag bit set and an applied type;
      // other fields give an empty string without asking the LayersMan.
      if (!(f_->GetFieldFlags() & 1) || f_->GetAppliedTypeID() == 0) return AutoVariant(std::string());
      auto man = OwnerManager();
      if (!man) throw EIllegalArgumentException("", "", "AppliedTypeContextName: нет LayersMan");
      return AutoVariant(man->GetAppliedTypeProperty(f_->GetAppliedTypeID(), "ContextAlias").AsString());
    }
    return ToAutoVariant(ColumnValue(f_->GetData(), name));
  }
  void Set_Params(const std::string& name, const AutoVariant& value) override {
    if (SameText(name, "formula")) {
      std::string text = value.AsString();
      TStaticSet* ds = f_->GetData();
      // Formula1 holds 512 characters (not bytes); the rest goes to Formula2.
      std::size_t cut = Utf8Offset(text, 512);
      if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
      ds->FieldByName("Formula1")->SetValue(Variant(text.substr(0, cut)));
      // Formula2 is written even when nothing is left for it, so the tail of a longer earlier
      // formula does not survive. A text of 600 characters is stored as 512 and 88; one of 512 or
      // fewer leaves Formula2 empty.
      ds->FieldByName("Formula2")->SetValue(Variant(text.substr(cut)));
      ds->Post();
      return;
    }
    SetColumnValue(f_->GetData(), name, FromAutoVariant(value));
  }
  Ptr<IDispatch> Get_Data() override {
    TStaticSet* ds = f_->GetData();
    return ds ? AsDispatch(NewDataSetAdapter(Ptr<TStaticSet>(ds), f_)) : nullptr;
  }
  Ptr<ILayerFieldsDescription> Clone(const std::string& filter) override {
    return WrapFields(owner_, f_->CloneFilter(filter));
  }

 protected:
  std::string ErrorSource() override { return "TLayerFieldsDescriptionAdapter"; }

 private:
  // Byte offset of the character at index chars (the end when shorter).
  static std::size_t Utf8Offset(const std::string& s, std::size_t chars) {
    std::size_t i = 0, n = 0;
    while (i < s.size() && n < chars) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      // The lead byte tells how long the character is: below 0x80 one byte, then two, three, and
      // four for the rest. Two Cyrillic letters take four bytes, so for chars = 1 the offset is 2,
      // and no letter is cut in half.
      i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      ++n;
    }
    // A text that breaks off inside a character would carry the offset past its end, and substr
    // throws for such a position.
    return std::min(i, s.size());
  }
  Ptr<vt::ILayerFieldsDescription> f_;
};

// --- Enum store adapter ---------------------------------------------------------

class TEnumStoreAdapter : public TLayersAdapter, public virtual IEnumStore {
 public:
  TEnumStoreAdapter(TOwner owner, const TEnumStore* store)
      : TLayersAdapter(std::move(owner), EnumStoreItf(), false), store_(store) {}
  Ptr<ILayersMan> Get_Manager() override { return OwnerManager(); }
  // Only an OLE string selects by name; anything else is the enumeration's
  // identifier (a value that does not convert fails in the conversion).
  std::string GetName(const AutoVariant& enumId, int value) override {
    TEnumStore& s = Store("IEnumStore.GetName");
    return enumId.type() == AutoType::Text ? s.GetName(enumId.AsString(), value) : s.GetName(enumId.AsInt(), value);
  }
  int GetValue(const AutoVariant& enumId, const std::string& name) override {
    TEnumStore& s = Store("IEnumStore.GetValue");
    return enumId.type() == AutoType::Text ? s.GetValue(enumId.AsString(), name) : s.GetValue(enumId.AsInt(), name);
  }
  std::string GetNames(const AutoVariant& enumId) override {
    TEnumStore& s = Store("IEnumStore.GetNames");
    // The store takes a variant here, so the choice between name and identifier is made by the
    // type of the value inside it.
    return s.GetNames(enumId.type() == AutoType::Text ? Variant(enumId.AsString()) : Variant(enumId.AsInt()), false);
  }
  int GetEnumIDByName(const std::string& name) override { return Store("IEnumStore.GetEnumIDByName").GetEnumIDByName(name); }

 protected:
  std::string ErrorSource() override { return "TEnumStoreAdapter"; }

 private:
  // The store is not held: it is reached through the LayersMan that made
  // the adapter and must still be the same store.
  TEnumStore& Store(const std::string& member) {
    // The address is compared before use, so a manager that is gone or was replaced by one with
    // another store raises instead of answering from the wrong enumerations.
    TLayersManager* m = ManagerOf(OwnerManager().get());
    if (!m || &m->GetEnumStore() != store_)
      throw EBaseException("", "", member + ": хранилище перечислений (TEnumStore) больше недоступно");
    return m->GetEnumStore();
  }
  const TEnumStore* store_;  // not counted; compared only
};

// --- Calculator adapter ----------------------------------------------------------
// Owns its calculator: the calculator is finalized and released with the
// adapter.

class TLayerCalculatorAdapter : public TLayersAdapter, public virtual ILayerCalculator {
 public:
  TLayerCalculatorAdapter(TOwner owner, Ptr<ILayerSumCalculator> calc)
      : TLayersAdapter(std::move(owner), LayerCalculatorItf(), true), calc_(std::move(calc)) {}
  // Covers adapters that are destroyed without having been finalized; after DoFinalize the call
  // finds nothing left to free.
  ~TLayerCalculatorAdapter() override { release(); }
  void CalcSumLayer(const std::string& listId) override { C().CalcSumLayer(listId); }
  int ShowModal(const std::string& caption) override { return C().ShowModal(caption); }

 protected:
  std::string ErrorSource() override { return "TLayerCalculatorAdapter"; }
  void DoFinalize() override {
    // Comes before the base class finalizes, since release still reads owns_, which belongs to the
    // base.
    release();
    TLayersAdapter::DoFinalize();
  }

 private:
  ILayerSumCalculator& C() {
    // A script may keep the adapter after it was finalized; it then gets this error instead of a
    // call through a null pointer.
    if (!calc_) throw EBaseException("", "", "ILayerCalculator: калькулятор освобождён");
    return *calc_;
  }
  void release() {
    // The field is emptied before the calculator is finalized, so a second or nested call finds
    // nothing and Finalize runs once. An adapter that does not own the calculator only gives up
    // its reference.
    Ptr<ILayerSumCalculator> calc = std::move(calc_);
    calc_ = nullptr;
    if (!calc || !owns_) return;
    if (auto o = Query<IObject>(calc)) {
      // The destructor calls this function, and an exception leaving a destructor would end the
      // program.
      try {
        o->Finalize();
      } catch (...) {
        // Freeing never raises out of an adapter.
      }
    }
  }
  Ptr<ILayerSumCalculator> calc_;
};

// --- Customizer adapter ------------------------------------------------------------

class TLayerCustomizerAdapter : public TLayersAdapter, public virtual ILayerCustomizer {
 public:
  TLayerCustomizerAdapter(TOwner owner, Ptr<vt::ILayerCustomizer> c)
      : TLayersAdapter(std::move(owner), LayerCustomizerItf(), false), c_(std::move(c)) {}
  void CustomizeData(Ptr<IDispatch> ss, int options) override {
    // The result is not needed: the query is made to raise for an object of the wrong kind before
    // its dataset is asked for.
    QueryOrRaise<IStaticSet>(ss.get());
    TStaticSet* ds = DataSetOfAdapter(ss.get());
    if (!ds) throw EIntfCastError("", "", "CustomizeData: адаптер без набора данных");
    c_->CustomizeData(*ds, static_cast<TLayerOptions>(options));
  }
  void CustomizeGrid(Ptr<IDispatch> grid) override {
    // As in CustomizeData, a test of the interface only. The adapter can outlive its grid, so the
    // grid itself is tested separately below.
    QueryInterfaceOrRaise(grid.get(), IidOf<IGridAdapter>());
    TCoolGrid* g = GridOfAdapter(grid.get());
    if (!g) throw EIntfCastError("", "", "CustomizeGrid: сетки адаптера больше нет");
    Services("ILayerCustomizer.CustomizeGrid").CustomizeGrid(*g);
  }
  // What scripts get is a number, the handle of the inner customizer registered with this adapter
  // as its holder.
  AutoVariant Get_LinkedFieldsList() override { return AutoVariant(Handles::Register(this, c_.get())); }
  Ptr<IDispatch> GetLinkedFieldData(const std::string& fieldName) override {
    return Services("ILayerCustomizer.GetLinkedFieldData").GetLinkedFieldDataAdapter(fieldName);
  }
  Ptr<IDispatch> Get_HandbookCache() override {
    Ptr<IVariables> cache = Services("ILayerCustomizer.HandbookCache").GetHandbookCache();
    // Scripts get a copy with rewritten names; a missing cache gives null.
    return cache ? AsDispatch(CacheForScripts(cache.get())) : nullptr;
  }

 protected:
  std::string ErrorSource() override { return "TLayerCustomizerAdapter"; }

 private:
  // The reference stays valid after the local pointer is gone, because c_ keeps the same object
  // alive. A customizer without these services raises with the name of the member that was called.
  ILayerCustomizerServices& Services(const char* member) {
    auto s = Query<ILayerCustomizerServices>(c_);
    if (!s) FailMissing(member, "полный настройщик слоя (TLayerCustomizer)");
    return *s;
  }
  Ptr<vt::ILayerCustomizer> c_;
};

}  // namespace

Ptr<ILayer> WrapLayer(const TOwner& owner, const Ptr<vt::ILayer>& layer, bool allowRegister) {
  if (!layer) return nullptr;
  // A layer that also answers the register's GUID gets the richer adapter. With allowRegister
  // false even a register is wrapped as a plain layer. Every call makes a new adapter, so two
  // results for one layer match through Equals and not by address.
  if (allowRegister) {
    Ptr<IInterface> reg;
    if (Succeeded(vt::QueryInterface(layer.get(), kInternalLayerRegisterIid, reg)) && reg)
      return Ptr<ILayer>(static_cast<ILayer*>(
          Make<TLayerRegisterAdapter>(owner, Query<ILayerRegisterInternal>(reg), layer).get()));
  }
  return Ptr<ILayer>(static_cast<ILayer*>(Make<TLayerAdapter>(owner, layer).get()));
}

// Both faces are required here: an object that lacks the register or the layer interface raises,
// whereas WrapLayer falls back to the plain adapter.
Ptr<ILayerRegister> WrapRegister(const TOwner& owner, const Ptr<IInterface>& regObj) {
  Ptr<IInterface> regItf = QueryInterfaceOrRaise(regObj.get(), kInternalLayerRegisterIid);
  auto reg = Query<ILayerRegisterInternal>(regItf);
  auto layer = Query<vt::ILayer>(QueryInterfaceOrRaise(regObj.get(), kInternalLayerIid));
  return Ptr<ILayerRegister>(static_cast<ILayerRegister*>(Make<TLayerRegisterAdapter>(owner, reg, layer).get()));
}

// Null gives null in this and the neighbouring wrappers, so the getters can pass on what the inner
// object returns without testing it.
Ptr<ILayerDescription> WrapDescription(const TOwner& owner, const Ptr<vt::ILayerDescription>& d) {
  if (!d) return nullptr;
  return Ptr<ILayerDescription>(static_cast<ILayerDescription*>(Make<TLayerDescriptionAdapter>(owner, d).get()));
}

Ptr<ILayerFieldsDescription> WrapFields(const TOwner& owner, const Ptr<vt::ILayerFieldsDescription>& f) {
  if (!f) return nullptr;
  return Ptr<ILayerFieldsDescription>(
      static_cast<ILayerFieldsDescription*>(Make<TLayerFieldsDescriptionAdapter>(owner, f).get()));
}

Ptr<ILayerCustomizer> WrapCustomizer(const TOwner& owner, const Ptr<vt::ILayerCustomizer>& c) {
  if (!c) return nullptr;
  return Ptr<ILayerCustomizer>(static_cast<ILayerCustomizer*>(Make<TLayerCustomizerAdapter>(owner, c).get()));
}

// Accepts only an adapter made by WrapDescription. An inner description passed directly is refused
// as well, because the class and not the interface is tested.
Ptr<vt::ILayerDescription> UnwrapDescription(IInterface* obj) {
  auto* a = dynamic_cast<TLayerDescriptionAdapter*>(obj);
  if (!a) throw EIntfCastError("", "", "Интерфейс ILayerDescription не поддерживается классом " + ClassNameOf(obj));
  return a->Inner();
}

// Handing a calculator over gives the adapter ownership, so the caller must not finalize it too.
Ptr<ILayerCalculator> NewCalculatorAdapter(const TOwner& owner, const Ptr<ILayerSumCalculator>& calc) {
  if (!calc) return nullptr;
  return Ptr<ILayerCalculator>(static_cast<ILayerCalculator*>(Make<TLayerCalculatorAdapter>(owner, calc).get()));
}

Ptr<IEnumStore> NewEnumStoreAdapter(const TOwner& owner, const TEnumStore* store) {
  return Ptr<IEnumStore>(static_cast<IEnumStore*>(Make<TEnumStoreAdapter>(owner, store).get()));
}

// One set of functions for the whole program, returned by reference so that they can be assigned.
// Until they are, CreateBuffer and GroupDataInternal of a layer raise.
TLayerBufferServices& LayerBufferServices() {
  static TLayerBufferServices services;
  return services;
}

}  // namespace vt::vz
