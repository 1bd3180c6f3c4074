/*
 * Gives scripts callable faces on a dataset, the host's variables and the workplace. The classes
 * forward calls to an object or function they hold, converting between Variant and AutoVariant
 * where values cross, and a static table per interface ties script names and numbers to the
 * methods. Two constants install makers during static initialization, so adapters and variables
 * that the host makes through them are of these kinds.
 */
#include "platform/automation/HostAdapters.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"

namespace vt {

namespace {

// The dispatchable face of the host's dataset adapter: the adapter itself
// (DataSetAdapter.h) holds the dataset, its ownership and the project.
class TDispatchDataSetAdapter : public TDataSetAdapter,
                                public TDispatchImpl,
                                public virtual IStaticSet,
                                public virtual IStaticSetAdapter {
 public:
  // Takes its arguments in the order of NewDataSetAdapter and passes them on in the base's order,
  // with keepAlive last. keepAlive and project share one type, so swapping them would still
  // compile.
  TDispatchDataSetAdapter(Ptr<TStaticSet> ds, Ptr<IInterface> keepAlive, bool owns, Ptr<IInterface> project,
                          TFieldValueSetter setValue)
      : TDataSetAdapter(std::move(ds), owns, std::move(project), std::move(keepAlive)),
        TDispatchImpl(StaticSetItf()),
        setValue_(std::move(setValue)) {}

  // IStaticSetAdapter
  TStaticSet* DataSet() override { return data(); }
  void SetOwnsData(bool owns) override { SetOwnsDataSet(owns); }

  // IStaticSet
  void First() override { data()->First(); }
  void Next() override { data()->Next(); }
  void Prior() override { data()->Prior(); }
  void Last() override { data()->Last(); }
  bool Eof() override { return data()->Eof(); }
  bool Bof() override { return data()->Bof(); }
  int Get_RecordCount() override { return data()->RecordCount(); }
  int Get_FieldCount() override { return data()->FieldCount(); }
  std::string Get_FieldName(int index) override { return data()->Fields(index)->FieldName(); }
  AutoVariant Get_FieldValue(const std::string& name) override {
    return ToAutoVariant(data()->FieldByName(name)->Value());
  }
  void Set_FieldValue(const std::string& name, const AutoVariant& value) override {
    TStaticSet* ds = data();
    // The lookup comes before Edit, so if it raises, the dataset keeps the state it had.
    TField* f = ds->FieldByName(name);
    // Only a browsing dataset is switched to edit. After Append the state is left alone, so a
    // script can fill several fields and save them with one Post.
    if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
    if (setValue_)
      setValue_(*f, FromAutoVariant(value));
    else
      f->SetValue(FromAutoVariant(value));
  }
  void Edit() override { data()->Edit(); }
  void Append() override { data()->Append(); }
  void Post() override { data()->Post(); }
  void Cancel() override { data()->Cancel(); }
  void Delete() override { data()->Delete(); }
  bool Locate(const std::string& fields, const AutoVariant& values, int options) override {
    return data()->Locate(fields, FromAutoVariant(values), static_cast<unsigned>(options));
  }
  int Get_RecNo() override { return data()->RecNo(); }
  bool Get_Active() override { return data()->Active(); }
  std::string FieldNames() override {
    std::string s;
    // The comma is added once s holds text: the names Id and Name give "Id,Name", and a dataset
    // without fields gives an empty string.
    for (auto& n : data()->FieldNames()) s += (s.empty() ? "" : ",") + n;
    return s;
  }
  // Ownership is read and set without data(), so these calls skip its check. Set_OwnsData and
  // SetOwnsData change the same setting, and the last call wins.
  bool Get_OwnsData() override { return OwnsDataSet(); }
  void Set_OwnsData(bool value) override { SetOwnsDataSet(value); }
  std::string Get_IndexFieldNames() override { return data()->IndexFieldNames(); }
  void Set_IndexFieldNames(const std::string& value) override { data()->SetIndexFieldNames(value); }

 protected:
  std::string ErrorSource() override { return "TDataSetAdapter"; }

 private:
  // The dataset; raises once the adapter was finalized.
  TStaticSet* data() {
    // The base must be named here: this class's own DataSet() calls data(), so an unqualified call
    // would recurse without end.
    TStaticSet* ds = TDataSetAdapter::DataSet();
    if (!ds) throw EIllegalArgumentException("TDataSetAdapter", "DataSet", "адаптер освобождён");
    return ds;
  }
  TFieldValueSetter setValue_;
};

// The parameter order is the one SetDataSetAdapterMaker is given and differs from the
// constructor's. With no setter passed, FieldValue writes through the field's own SetValue.
Ptr<TDataSetAdapter> MakeDispatchDataSetAdapter(Ptr<TStaticSet> ds, bool owns, Ptr<IInterface> project,
                                                Ptr<IInterface> keepAlive) {
  return Make<TDispatchDataSetAdapter>(std::move(ds), std::move(keepAlive), owns, std::move(project), nullptr);
}

// Once this layer is loaded, every adapter the host makes is dispatchable.
const bool kDataSetAdapterMakerSet = (SetDataSetAdapterMaker(&MakeDispatchDataSetAdapter), true);

// Wraps a plain variables object and offers it through two interfaces, IVariables with Variant
// values and IVariablesDispatch with AutoVariant ones. Both work on the same inner_, so a value
// set by a script is seen by the engine at once. The single Has serves both interfaces, as they
// declare it alike.
class TDispVariables : public TBaseObject,
                       public TDispatchImpl,
                       public virtual IVariablesDispatch,
                       public virtual IVariables {
 public:
  // The inner object has to be a plain one. Made through the installed maker, it would be another
  // TDispVariables, and construction would never end.
  TDispVariables() : TDispatchImpl(VariablesItf()), inner_(NewPlainVariables()) {}

  // IVariables
  Variant Value(const std::string& name) override { return inner_->Value(name); }
  void SetValue(const std::string& name, const Variant& value) override { inner_->SetValue(name, value); }
  bool Has(const std::string& name) override { return inner_->Has(name); }
  bool Remove(const std::string& name) override { return inner_->Remove(name); }
  void Clear() override { inner_->Clear(); }
  int Count() override { return inner_->Count(); }
  int IndexOf(const std::string& name) override { return inner_->IndexOf(name); }
  std::string NameAt(int index) override { return inner_->NameAt(index); }
  Variant ValueAt(int index) override { return inner_->ValueAt(index); }
  void SetValueAt(int index, const Variant& value) override { inner_->SetValueAt(index, value); }
  bool NameIs(int index, std::string_view name) override { return inner_->NameIs(index, name); }
  void Assign(IVariables* source) override { inner_->Assign(source); }
  std::string ToString() override { return Query<IObject>(inner_) ? Query<IObject>(inner_)->ToString() : ""; }

  // IVariablesDispatch
  AutoVariant Get_Value(const std::string& name) override { return ToAutoVariant(inner_->Value(name)); }
  void Set_Value(const std::string& name, const AutoVariant& value) override {
    inner_->SetValue(name, FromAutoVariant(value));
  }
  int Get_Count() override { return inner_->Count(); }
  std::string Get_Name(int index) override { return inner_->NameAt(index); }
  AutoVariant Get_ValueAt(int index) override { return ToAutoVariant(inner_->ValueAt(index)); }
  bool Delete(const std::string& name) override { return inner_->Remove(name); }
  void ClearAll() override { inner_->Clear(); }

 protected:
  std::string ErrorSource() override { return "TVariables"; }
  // Drops the values but keeps inner_, so the forwarding methods still have an object to call.
  void DoFinalize() override { inner_->Clear(); }

 private:
  Ptr<IVariables> inner_;
};

const DispInterface& WorkplaceItf() {
  using I = IWorkplace;
  // Built on the first call and kept until the program ends, which lets RegisterWorkplaceClass
  // hand out its address.
  static const DispInterface d = DescribeInterface<I>("IWorkplace", PropertyGet("UserLogin", 1, &I::Get_UserLogin),
                                                      PropertyGet("Database", 2, &I::Get_Database));
  return d;
}

// ILayersMan of the data engine's library, by GUID.
constexpr TGuid kLayersManIid = TGuid::Parse("{A9E0BDB6-B729-44D0-8BFF-D24315E26536}");

class TWorkplace : public TBaseObject, public TDispatchImpl, public virtual IWorkplace {
 public:
  explicit TWorkplace(TWorkplaceInfo info) : TDispatchImpl(WorkplaceItf()), info_(std::move(info)) {}
  // The function is asked at each read, so the answer follows the running workplace; an unset
  // function gives an empty string.
  std::string Get_UserLogin() override { return info_.userLogin ? info_.userLogin() : std::string(); }
  std::string Get_Database() override { return info_.database ? info_.database() : std::string(); }
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override {
    // This interface is answered by a different object, the project's LayersMan, so it is handled
    // before the base looks at what TWorkplace itself implements.
    if (iid == kLayersManIid) {
      Ptr<IInterface> man = info_.layersMan ? info_.layersMan() : nullptr;
      // With no function or a nil answer the query fails here and does not reach the base.
      if (!man) return false;
      return Succeeded(QueryInterface(man.get(), iid, out));
    }
    return TDispatchImpl::QueryByGuid(iid, out);
  }

 protected:
  std::string ErrorSource() override { return "TWorkplace"; }

 private:
  TWorkplaceInfo info_;
};

Ptr<IVariables> MakeDispatchVariables() { return Ptr<IVariables>(Make<TDispVariables>()); }

// The comma expression runs SetVariablesMaker for its effect and yields true, which gives the
// constant something to hold.
const bool kVariablesMakerSet = (SetVariablesMaker(&MakeDispatchVariables), true);

}  // namespace

const DispInterface& StaticSetItf() {
  using I = IStaticSet;
  // Scripts may call by number as well as by name, so a number must stay with its method; new
  // members need unused ones, from 22 on. FieldName and FieldValue are properties with an
  // argument, the column's index or its name.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IStaticSet", "Dataset adapter of the host", Method("First", 1, &I::First), Method("Next", 2, &I::Next),
      Method("Prior", 3, &I::Prior), Method("Last", 4, &I::Last), Method("Eof", 5, &I::Eof), Method("Bof", 6, &I::Bof),
      PropertyGet("RecordCount", 7, &I::Get_RecordCount), PropertyGet("FieldCount", 8, &I::Get_FieldCount),
      PropertyGet("FieldName", 9, &I::Get_FieldName, {Arg("Index")}),
      Property("FieldValue", 10, &I::Get_FieldValue, &I::Set_FieldValue, {Arg("Name")}), Method("Edit", 11, &I::Edit),
      Method("Append", 12, &I::Append), Method("Post", 13, &I::Post), Method("Cancel", 14, &I::Cancel),
      Method("Delete", 15, &I::Delete),
      Method("Locate", 16, &I::Locate, {Arg("Fields"), Arg("Values"), Opt("Options", 0)}),
      PropertyGet("RecNo", 17, &I::Get_RecNo), PropertyGet("Active", 18, &I::Get_Active),
      Method("FieldNames", 19, &I::FieldNames), Property("OwnsData", 20, &I::Get_OwnsData, &I::Set_OwnsData),
      Property("IndexFieldNames", 21, &I::Get_IndexFieldNames, &I::Set_IndexFieldNames));
  return d;
}

const DispInterface& VariablesItf() {
  using I = IVariablesDispatch;
  // Number 0 is automation's default member, so a script can index the object itself to reach
  // Value. The script names Delete and Clear lead to IVariablesDispatch methods that end in Remove
  // and Clear of the inner object.
  static const DispInterface d = DescribeInterfaceWithHelp<I>(
      "IVariables", "Variables of the host", Property("Value", 0, &I::Get_Value, &I::Set_Value, {Arg("Name")}),
      PropertyGet("Count", 1, &I::Get_Count), PropertyGet("Name", 2, &I::Get_Name, {Arg("Index")}),
      PropertyGet("ValueAt", 3, &I::Get_ValueAt, {Arg("Index")}), Method("Has", 4, &I::Has, {Arg("Name")}),
      Method("Delete", 5, &I::Delete, {Arg("Name")}), Method("Clear", 6, &I::ClearAll));
  return d;
}

Ptr<IStaticSetAdapter> NewDataSetAdapter(Ptr<TStaticSet> ds, Ptr<IInterface> keepAlive, bool ownsData,
                                         Ptr<IInterface> project, TFieldValueSetter setValue) {
  return Ptr<IStaticSetAdapter>(Make<TDispatchDataSetAdapter>(std::move(ds), std::move(keepAlive), ownsData,
                                                              std::move(project), std::move(setValue)));
}

TStaticSet* DataSetOfAdapter(IInterface* obj) {
  // The cast recognises adapters by the host's base class, dispatchable or not. Other objects are
  // asked for IStaticSetAdapter, and one that lacks it gives nil.
  if (auto* a = dynamic_cast<TDataSetAdapter*>(obj)) return a->DataSet();
  auto a = Query<IStaticSetAdapter>(obj);
  return a ? a->DataSet() : nullptr;
}

Ptr<IVariables> NewDispatchVariables() { return MakeDispatchVariables(); }

Ptr<IWorkplace> NewWorkplace(TWorkplaceInfo info) {
  return Ptr<IWorkplace>(Make<TWorkplace>(std::move(info)));
}

void RegisterWorkplaceClass(TWorkplaceInfo info) {
  TClassInfo c;
  c.serverName = "Vantor";
  c.className = "Workplace";
  c.clsid = TGuid::Parse("{D0E8E534-1E75-4334-A16A-6721A03F98F9}");
  c.description = "Vantor Workplace";
  c.threading = ThreadingModel::Apartment;
  c.interfaces = {&WorkplaceItf()};
  // The lambda keeps its own copy of info, and each creation makes a new TWorkplace with a further
  // copy, so the caller's structure may go after registration. The functions inside run when a
  // property is read or LayersMan is queried. The temporary from Make lives until the returned Ptr
  // has been built.
  c.create = [info] { return Ptr<IInterface>(static_cast<IWorkplace*>(Make<TWorkplace>(info).get())); };
  ClassRegistry().Register(std::move(c));
}

}  // namespace vt
