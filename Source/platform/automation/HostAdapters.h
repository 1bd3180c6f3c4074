#pragma once
// The host's dispatchable adapters: a dataset adapter (IStaticSet) over an
// in-memory dataset, with optional ownership of the dataset, and the
// dispatch face of the host's variables objects (IVariables). Every
// variables object made by CoVariables::Create is dispatchable once the
// component layer is loaded.
//
//   Ptr<IStaticSetAdapter> a = NewDataSetAdapter(ds, nullptr);   // not owned
//   DispGet(a.as<IDispatch>().get(), "FieldValue", {"Наименование"});
//   DispPut(a.as<IDispatch>().get(), "FieldValue", "Новое", {"Наименование"});
//
// The dataset adapter is the host's TDataSetAdapter (DataSetAdapter.h):
// GetDataSetAdapter makes this dispatchable kind once this layer is loaded.
// Grid and control adapters of the same library come with the grid
// (platform/grid/ControlAdapters.h).

#include <functional>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/host/Variables.h"

namespace vt {

class TStaticSet;
class TField;

// The dataset adapter as the host's scripts see it. Writing a field value
// puts the dataset in edit mode when it browses; Post saves the record.
struct IStaticSet : virtual IDispatch {
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual int Get_RecordCount() = 0;
  virtual int Get_FieldCount() = 0;
  virtual std::string Get_FieldName(int index) = 0;
  virtual AutoVariant Get_FieldValue(const std::string& name) = 0;
  virtual void Set_FieldValue(const std::string& name, const AutoVariant& value) = 0;
  virtual void Edit() = 0;
  virtual void Append() = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  virtual void Delete() = 0;
  virtual bool Locate(const std::string& fields, const AutoVariant& values, int options) = 0;
  virtual int Get_RecNo() = 0;
  virtual bool Get_Active() = 0;
  virtual std::string FieldNames() = 0;
  virtual bool Get_OwnsData() = 0;
  virtual void Set_OwnsData(bool value) = 0;
  // The index fields (";" between names, a leading "-" descending): the
  // rows in that order.
  virtual std::string Get_IndexFieldNames() = 0;
  virtual void Set_IndexFieldNames(const std::string& value) = 0;
};

// The engine side of the adapter: the dataset behind it.
struct IStaticSetAdapter : virtual IInterface {
  virtual TStaticSet* DataSet() = 0;
  // When set, the adapter frees (closes and empties) its dataset when the
  // adapter itself goes.
  virtual void SetOwnsData(bool owns) = 0;
};

// The dispatch face of a variables object.
struct IVariablesDispatch : virtual IDispatch {
  virtual AutoVariant Get_Value(const std::string& name) = 0;
  virtual void Set_Value(const std::string& name, const AutoVariant& value) = 0;
  virtual int Get_Count() = 0;
  virtual std::string Get_Name(int index) = 0;
  virtual AutoVariant Get_ValueAt(int index) = 0;
  virtual bool Has(const std::string& name) = 0;
  virtual bool Delete(const std::string& name) = 0;
  virtual void ClearAll() = 0;
};

// The workplace's automation face: the user and database of the running
// workplace; queried by GUID for ILayersMan it answers the project's
// LayersMan.
struct IWorkplace : virtual IDispatch {
  virtual std::string Get_UserLogin() = 0;
  virtual std::string Get_Database() = 0;
};

struct TWorkplaceInfo {
  std::function<std::string()> userLogin;
  std::function<std::string()> database;
  std::function<Ptr<IInterface>()> layersMan;  // the project's LayersMan, nil when none
};
Ptr<IWorkplace> NewWorkplace(TWorkplaceInfo info);
// Registers the workplace class (ProgID "Vantor.Workplace") by its
// class identifier; the info routines are asked on every creation.
void RegisterWorkplaceClass(TWorkplaceInfo info);

const DispInterface& StaticSetItf();
const DispInterface& VariablesItf();

// How the adapter's FieldValue writes a field (the record is in edit or
// insert already); unset: the field's own SetValue, read-only flag and all.
using TFieldValueSetter = std::function<void(TField& field, const Variant& value)>;

// A dataset adapter over ds. keepAlive is held as long as the adapter
// lives (the layer whose dataset it is). The project is kept for the
// host's use and may be nil. The owner of the data may give the rule by
// which FieldValue writes its fields.
Ptr<IStaticSetAdapter> NewDataSetAdapter(Ptr<TStaticSet> ds, Ptr<IInterface> keepAlive, bool ownsData = false,
                                         Ptr<IInterface> project = nullptr, TFieldValueSetter setValue = nullptr);
// The dataset behind an adapter, nil when obj is none.
TStaticSet* DataSetOfAdapter(IInterface* obj);
// A dispatchable variables object.
Ptr<IVariables> NewDispatchVariables();

// The class of the host's variables object ("Vantor.Variables"). Class and
// interface identifiers of the host's own faces come from one family
// ({5B1D2E6x-...}) and never repeat one another.
inline constexpr TGuid kClsidHostVariables = TGuid::Parse("{5B1D2E63-4C1A-4F0E-9C3B-7A21D8E4F301}");

}  // namespace vt

VT_INTERFACE_ID(vt::IWorkplace, "{A826273C-DBB9-430A-B73F-22930DF00C22}")
VT_INTERFACE_ID(vt::IStaticSet, "{077F56B3-F0FA-11D4-9626-008048C7055B}")
VT_INTERFACE_ID(vt::IStaticSetAdapter, "{5B1D2E60-4C1A-4F0E-9C3B-7A21D8E4F301}")
VT_INTERFACE_ID(vt::IVariablesDispatch, "{5B1D2E61-4C1A-4F0E-9C3B-7A21D8E4F301}")
VT_INTERFACE_ID(vt::IVariables, "{5B1D2E62-4C1A-4F0E-9C3B-7A21D8E4F301}")
