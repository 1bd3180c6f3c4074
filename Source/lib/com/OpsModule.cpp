/*
 * Lets scripts read, search and change the records that describe operations, as the customized
 * entity manager holds them. A script takes the helper, asks it for one of three entity lists,
 * filters or searches that list, and then works on the fields of a record. InvokeMethod serves
 * calls and property reads while setProperty serves writes, both choosing by type code and then by
 * member id, so their case labels must agree with OpsDeclaration. DravoTypeOf works the other way
 * round and names the type of an object that arrives without one, which leads it to the right
 * branch.
 */
#include "lib/com/OpsModule.h"

#include "lib/com/CoreBaseModule.h"
#include "lib/foundation/EntityItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/modifications/ModificationEntityAdapters.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// A type of another module is named by its module number in the high 16 bits and its own code in
// the low ones: module 2 with type 5 would give 2 * 65536 + 5 = 131077. The types of this module
// are written with their bare codes.
constexpr int kCoreBaseEntityOpsModule = kCoreBaseModule * 65536 + cbEntity;
constexpr int kCoreBaseListOpsModule = kCoreBaseModule * 65536 + cbList;

template <class T>
Ptr<T> needOpsModule(IInterface* p, const char* what) {
  Ptr<T> r = Query<T>(Ptr<IInterface>(p));
  if (!r) throw EIntfCastError("Ops", "", std::string("объект не поддерживает интерфейс ") + what);
  return r;
}
// Looks for the concrete record class, not an interface, since the field getters and setters are
// called on that class. The pointer is borrowed from the call and takes no reference, so it must
// not be kept after the call ends.
template <class T>
T* recordOpsModule(IDravoCallContext& c, const char* what) {
  auto* r = dynamic_cast<T*>(c.SelfObject());
  if (!r) throw EIntfCastError("Ops", "", std::string("объект не является записью ") + what);
  return r;
}
Variant listOpsModule(const Ptr<IList>& l) { return l ? Variant(Ptr<IInterface>(l)) : Variant::Null(); }

// Tells whether a layer alias is one of the three whose lists this module claims. DravoTypeOf
// relies on it to leave the lists of other layers alone.
bool isOpsAlias(const std::string& alias) {
  for (const char* a : {kOperationTypesAlias, kBindToLayerAlias, kBindParamsAlias})
    if (SameText(alias, a)) return true;
  return false;
}
}  // namespace

TOpsHelper::TOpsHelper()
    : manager_(ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerCustomizedName)) {
  // Past this check manager_ is not nil, and nothing here changes it later, so the three getters
  // use it directly.
  if (!manager_)
    throw EBaseException("", "",
                         std::string("Операционность: не зарегистрирован менеджер сущностей \"") +
                             kLayersEntityManagerCustomizedName + "\"");
}

// The lists are asked of the manager anew on each call; the helper caches nothing. The three
// getters differ in the alias alone.
Ptr<IList> TOpsHelper::GetAllOpTypes() { return manager_->GetEntities(kOperationTypesAlias); }
Ptr<IList> TOpsHelper::GetAllOpAssoc() { return manager_->GetEntities(kBindToLayerAlias); }
Ptr<IList> TOpsHelper::GetAllOpParams() { return manager_->GetEntities(kBindParamsAlias); }

const std::vector<TDravoTypeRow>& OpsDeclaration() {
  // E and L are given as the parent types of the records and of the entity list, so the rows below
  // list just the members this module adds to those of CoreBase.
  constexpr int I = dtInteger, S = dtString, V = dtVariant, E = kCoreBaseEntityOpsModule, L = kCoreBaseListOpsModule;
  constexpr int W = dravoAssignable, R = dravoReadOnly;
  // Fills a member row for a property: no argument counts, no parameters, the assignable mark, and
  // the closing flag that the rows of the methods below leave out.
  auto prop = [](int id, const char* name, int type, int assignable) {
    return TDravoMemberRow{id, name, type, 0, {}, assignable, true};
  };
  // Built once on the first call; later calls return the same table.
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "Операционность", opHelper, 0, {}}}},
      {"ТипОперации",
       opOperationType,
       E,
       {prop(1, "Код", I, W), prop(2, "Наименование", S, W), prop(3, "Обработчик", S, W),
        prop(4, "Инкрементность", I, W), prop(5, "Информационность", I, W)}},
      {"ПривязкаКСлоям",
       opBindToLayer,
       E,
       {prop(1, "Код", I, R), prop(2, "ТипОперации", I, W), prop(3, "АлиасСлоя", S, W),
        prop(4, "АлиасХранилища", S, W), prop(5, "Параметры", L, R)}},
      {"ПараметрыОперации",
       opBindParams,
       E,
       {prop(1, "Имя", S, W), prop(2, "Значение", S, W), prop(3, "Привязка", opBindToLayer, R),
        prop(4, "ТипОперации", opBindToLayer, R), prop(5, "АлиасСлоя", S, R)}},
      {"Операции",
       opHelper,
       -1,
       {
           {1, "СписокТиповОпераций", opEntityList, 0, {}},
           {2, "СписокПривязокКСлою", opEntityList, 0, {}},
           {3, "СписокПараметровОпераций", opEntityList, 0, {}},
       }},
      // The bare codes of "Список" and "Сущность" of CoreBase, as the
      // scripts know them.
      {"СписокСущностей",
       opEntityList,
       L,
       {
           {1, "ФильтрСущностей", cbList, DravoArgCounts(1, 1), {{"Фильтр", S}}},
           {2, "НайтиСущность", cbEntity, DravoArgCounts(2, 2), {{"СписокПолей", S}, {"Значения", V}}},
       }},
  };
  return d;
}

void TOpsImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, OpsDeclaration()); }

bool TOpsImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int) {
  switch (typeCode) {
    case 0:
      if (id != 1) return false;
      // Making the helper raises when the entity manager is not registered, so a script learns of
      // that on reading "Операционность", before it asks for a list.
      c.SetValue(Variant(Ptr<IInterface>(static_cast<IOpsHelper*>(Make<TOpsHelper>().get()))));
      return true;
    case opHelper: {
      // Unknown ids are turned away before the object is looked at, which also lets the choice
      // below treat whatever is not 1 or 2 as 3.
      if (id < 1 || id > 3) return false;
      CheckObjectExist(c, id, typeCode);
      Ptr<IOpsHelper> h = needOpsModule<IOpsHelper>(c.SelfObject(), "IOpsHelper");
      c.SetValue(listOpsModule(id == 1 ? h->GetAllOpTypes() : id == 2 ? h->GetAllOpAssoc() : h->GetAllOpParams()));
      return true;
    }
    case opEntityList: {
      // The members of "Список" and "Коллекция" are CoreBase's.
      if (id != 1 && id != 2) return false;
      CheckObjectExist(c, id, typeCode);
      Ptr<ILayerEntityList> list = needOpsModule<ILayerEntityList>(c.SelfObject(), "ILayerEntityList");
      if (id == 1) {
        // The filter text is passed on as it came, and a nil list reaches the script as Null.
        c.SetValue(listOpsModule(list->FilterList(c.ParamAsString(0))));
        return true;
      }
      // Sets an empty result first, so a search that finds nothing answers Empty. This differs
      // from the list members, whose missing result is Null.
      c.SetValue(Variant());
      // The values may come as an array or as a single value. An array is copied from its own low
      // bound to its high bound inclusive, so bounds 1..3 fill v[0] to v[2]; a single value such
      // as 5 becomes a vector of one element.
      const Variant values = c.Param(1);
      std::vector<Variant> v;
      if (values.IsArray())
        for (int i = values.ArrayLow(); i <= values.ArrayHigh(); ++i) v.push_back(values.At(i));
      else
        v.push_back(values);
      Ptr<IEntity> found;
      // The entity is used only when the search reports success and also delivers an object;
      // otherwise the Empty set above stands.
      if (list->FindEntity(c.ParamAsString(0), v, found) && found) c.SetValue(Variant(Ptr<IInterface>(found)));
      return true;
    }
    // For the records the object check and the cast come before the id is examined, so a wrong
    // object raises even when the id is unknown.
    case opOperationType: {
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TOperationTypesMetaRec>(c, "типа операции");
      switch (id) {
        case 1: c.SetValueInteger(r->GetCode()); return true;
        case 2: c.SetValueString(r->GetName()); return true;
        case 3: c.SetValueString(r->GetControllerAlias()); return true;
        case 4: c.SetValueInteger(r->GetIncrementable()); return true;
        case 5: c.SetValueInteger(r->GetInfoOperation()); return true;
        default: return false;
      }
    }
    case opBindToLayer: {
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TBindToLayerMetaRec>(c, "привязки к слою");
      switch (id) {
        case 1: c.SetValueInteger(r->GetRecordID()); return true;
        case 2: c.SetValueInteger(r->GetOperationType()); return true;
        case 3: c.SetValueString(r->GetLayerAlias()); return true;
        case 4: c.SetValueString(r->GetDescLayerAlias()); return true;
        // The parameters come as a list object, not a scalar, and setProperty has no counterpart
        // for this id.
        case 5: c.SetValue(listOpsModule(r->GetParamsDetail())); return true;
        default: return false;
      }
    }
    case opBindParams: {
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TBindParamsMetaRec>(c, "параметра операции");
      switch (id) {
        case 1: c.SetValueString(r->GetParamName()); return true;
        case 2: c.SetValueString(r->GetParamValue()); return true;
        case 3: c.SetValueInteger(r->GetBindId()); return true;
        case 4: c.SetValueInteger(r->GetOperationType()); return true;
        case 5: c.SetValueString(r->GetLayerAlias()); return true;
        default: return false;
      }
    }
    default: return false;
  }
}

// Every property of the three records is written, the ones declared
// read-only too.
bool TOpsImpl::setProperty(IDravoCallContext& c, int id, int typeCode, int) {
  switch (typeCode) {
    case opOperationType: {
      // The range test comes first, so the default label of the inner switch stands for id 5
      // alone. A new property needs both a wider range and a case of its own, or its value would
      // land in SetInfoOperation.
      if (id < 1 || id > 5) return false;
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TOperationTypesMetaRec>(c, "типа операции");
      switch (id) {
        case 1: r->SetCode(c.ValueAsInteger()); break;
        case 2: r->SetName(c.ValueAsString()); break;
        case 3: r->SetControllerAlias(c.ValueAsString()); break;
        case 4: r->SetIncrementable(c.ValueAsInteger()); break;
        default: r->SetInfoOperation(c.ValueAsInteger()); break;
      }
      return true;
    }
    case opBindToLayer: {
      // The range ends at 4, so a write to id 5, the parameter list, answers false. The default
      // label below therefore means id 4.
      if (id < 1 || id > 4) return false;
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TBindToLayerMetaRec>(c, "привязки к слою");
      switch (id) {
        case 1: r->SetRecordID(c.ValueAsInteger()); break;
        case 2: r->SetOperationType(c.ValueAsInteger()); break;
        case 3: r->SetLayerAlias(c.ValueAsString()); break;
        default: r->SetDescLayerAlias(c.ValueAsString()); break;
      }
      return true;
    }
    case opBindParams: {
      // All five fields are plain values, so the range covers each of them and the default label
      // means id 5.
      if (id < 1 || id > 5) return false;
      CheckObjectExist(c, id, typeCode);
      auto* r = recordOpsModule<TBindParamsMetaRec>(c, "параметра операции");
      switch (id) {
        case 1: r->SetParamName(c.ValueAsString()); break;
        case 2: r->SetParamValue(c.ValueAsString()); break;
        case 3: r->SetBindId(c.ValueAsInteger()); break;
        case 4: r->SetOperationType(c.ValueAsInteger()); break;
        default: r->SetLayerAlias(c.ValueAsString()); break;
      }
      return true;
    }
    default: return false;
  }
}

// Records are recognised by their concrete class and the helper by its interface. 0, also the
// answer for nil, leaves the object to the other modules.
int TOpsImpl::DravoTypeOf(IInterface* object) {
  if (!object) return 0;
  if (dynamic_cast<TOperationTypesMetaRec*>(object)) return opOperationType;
  if (dynamic_cast<TBindToLayerMetaRec*>(object)) return opBindToLayer;
  if (dynamic_cast<TBindParamsMetaRec*>(object)) return opBindParams;
  if (dynamic_cast<IOpsHelper*>(object)) return opHelper;
  // An entity list counts as this module's when it has a layer and that layer carries one of the
  // three aliases. A list without a layer falls through to 0.
  if (auto* list = dynamic_cast<ILayerEntityList*>(object))
    if (ILayer* layer = list->GetLayer(); layer && isOpsAlias(layer->GetAlias())) return opEntityList;
  return 0;
}

void RegisterOpsModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Ops";
  c.clsid = kClsidOps;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  // The lambda makes a new module object per call, and the cast picks the interface through which
  // it is handed out.
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TOpsImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  // The executors look the module up by this bare name and get objects of their own, apart from
  // those made through the class registry.
  RegisterDravoModuleClass("Ops", [] { return Ptr<IDravoModule>(Make<TOpsImpl>()); });
}

}  // namespace vt
