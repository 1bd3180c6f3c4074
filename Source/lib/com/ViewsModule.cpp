/*
 * Lets scripts work with views by number: one table declares each member's name, type and id, and
 * the switch statements answer calls by those same ids, so the table and the switches must change
 * together. A call passes from InvokeMethod or setProperty, by type code, to the code for a plain
 * or a composite view, which fetches its object from the call context and keeps no state between
 * calls. A false result means the call was not handled.
 */
#include "lib/com/ViewsModule.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Dispatch.h"
#include "platform/controls/ControlViews.h"
#include "platform/core/Exceptions.h"
#include "platform/grid/ControlAdapters.h"

namespace vt {

namespace {
template <class T>
Ptr<T> need(const Ptr<IInterface>& p, const char* what) {
  // Throws instead of returning null, so callers may dereference the result at once; the text
  // names the interface the object lacked.
  Ptr<T> r = Query<T>(p);
  if (!r) throw EIntfCastError("Views", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
Ptr<IView> viewArg(IDravoCallContext& c, int index) {
  const Variant v = c.Param(index);
  return need<IView>(v.IsInterface() ? v.AsInterface() : nullptr, "IView");
}
}  // namespace

// Both types number their members from 1, so an id has meaning only together with its type code.
const std::vector<TDravoTypeRow>& ViewsDeclaration() {
  static const std::vector<TDravoTypeRow> d = {
      {"Представление",
       kViewType,
       -1,
       {
           {1, "Имя", dtString, 0, {}, dravoAssignable},
           {2, "Обновить", dtVariant, 0, {}},
           {3, "Компонент", dtObject, 0, {}},
       }},
      {"СоставноеПредставление",
       kCompositeViewType,
       kViewType,
       {
           {1, "Элемент", kViewType, DravoArgCounts(1, 1), {}},
           {2, "ДобавитьЭлемент", dtVariant, DravoArgCounts(1, 1), {{"Элемент", kViewType}}},
           {3, "УдалитьЭлемент", dtVariant, DravoArgCounts(1, 1), {{"Элемент", kViewType}}},
       }},
  };
  return d;
}

void TViewsImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, ViewsDeclaration()); }

bool TViewsImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int) {
  if (typeCode == 0) return false;
  CheckObjectExist(c, id, typeCode);
  switch (typeCode) {
    case kViewType: return view(c, id);
    case kCompositeViewType: return composite(c, id);
    default: return false;
  }
}

bool TViewsImpl::view(IDravoCallContext& c, int id) {
  Ptr<IView> v = need<IView>(Ptr<IInterface>(c.SelfObject()), "IView");
  switch (id) {
    case 1: c.SetValueString(v->Get_Name()); return true;
    case 2:
      // Refreshing is optional: a view without IRefreshable is left alone and the call still
      // counts as handled.
      if (Ptr<IRefreshable> r = Query<IRefreshable>(v)) r->Refresh();
      return true;
    case 3: {
      // Each step may yield null (no view control, no control, no adapter); the script then
      // receives Null rather than an error.
      Ptr<IViewControl> vc = Query<IViewControl>(v);
      TControl* control = vc ? vc->Get_Control() : nullptr;
      Ptr<IDispatch> adapter = control ? GetControlAdapter(control, nullptr) : nullptr;
      c.SetValue(adapter ? Variant(Ptr<IInterface>(adapter)) : Variant::Null());
      return true;
    }
    default: return false;
  }
}

bool TViewsImpl::composite(IDravoCallContext& c, int id) {
  // This guard leaves 1 to 3 for the switch below, so its default branch can only be id 3, the
  // removal.
  if (id < 1 || id > 3) return view(c, id);
  Ptr<ICompositeView> v = need<ICompositeView>(Ptr<IInterface>(c.SelfObject()), "ICompositeView");
  switch (id) {
    case 1: {
      Ptr<IView> item = v->FindView(c.ParamAsString(0));
      c.SetValue(item ? Variant(Ptr<IInterface>(item)) : Variant::Null());
      return true;
    }
    case 2: v->AddView(viewArg(c, 0)); return true;
    default: v->RemoveView(viewArg(c, 0)); return true;
  }
}

bool TViewsImpl::setProperty(IDravoCallContext& c, int id, int typeCode, int) {
  if (typeCode == 0) return false;
  CheckObjectExist(c, id, typeCode);
  if (typeCode != kViewType || id != 1) return false;
  need<IView>(Ptr<IInterface>(c.SelfObject()), "IView")->Set_Name(c.ValueAsString());
  return true;
}

int TViewsImpl::DravoTypeOf(IInterface* object) {
  // The composite test comes first, because an object that offers both interfaces would otherwise
  // be reported as a plain view. Null fails both casts and gives 0.
  if (dynamic_cast<ICompositeView*>(object)) return kCompositeViewType;
  if (dynamic_cast<IView*>(object)) return kViewType;
  return 0;
}

void RegisterViewsModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Views";
  c.clsid = kClsidViews;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TViewsImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("Views", [] { return Ptr<IDravoModule>(Make<TViewsImpl>()); });
}

}  // namespace vt
