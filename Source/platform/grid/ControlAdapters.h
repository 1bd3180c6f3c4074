#pragma once
// The host's automation adapters of controls: what GetControlAdapter hands
// to scripts and to the data engine in place of a control. Every control
// gets a control adapter (name, class, caption, visible, enabled); a grid
// gets a grid adapter, which adds its dataset and its selected records.
//
//   Ptr<IDispatch> a = GetControlAdapter(grid);
//   auto rows = DispCall(a.get(), "GetSelectedRecords", {"ID;Код"}).AsDispatch();
//   DispPut(rows.get(), "IndexFieldNames", "Код");   // ordered by Код
//
// The adapter does not own its control: once the control is destroyed its
// members fail naming the adapter, never touching freed memory.

#include <string>

#include "platform/automation/Dispatch.h"

namespace vt {

class TControl;
class TCoolGrid;

// A control as scripts see it.
struct IControlAdapter : virtual IDispatch {
  virtual std::string Get_Name() = 0;
  virtual std::string Get_ClassName() = 0;
  virtual std::string Get_Caption() = 0;
  virtual void Set_Caption(const std::string& value) = 0;
  virtual bool Get_Visible() = 0;
  virtual void Set_Visible(bool value) = 0;
  virtual bool Get_Enabled() = 0;
  virtual void Set_Enabled(bool value) = 0;
};

// A grid as scripts see it: the control's members, its dataset and its
// selected records.
struct IGridAdapter : virtual IControlAdapter {
  // The host's dataset adapter over the grid's dataset (nil without one).
  virtual Ptr<IDispatch> Get_Data() = 0;
  virtual int Get_SelectedCount() = 0;
  // A new dataset (owned by the returned dataset adapter) with the given
  // fields (names separated by ";" or ","; empty: every field) of the
  // selected records in the order shown, or of the current record when none
  // is selected. Order it through the adapter's IndexFieldNames.
  virtual Ptr<IDispatch> GetSelectedRecords(const std::string& fields) = 0;
};

// The engine's side: the control behind an adapter.
struct IControlAdapterSource : virtual IInterface {
  // Nil once the control is gone.
  virtual TControl* Control() = 0;
};

const DispInterface& ControlAdapterItf();
const DispInterface& GridAdapterItf();

// The adapter of a control: a grid adapter for a grid, a control adapter
// otherwise; nil for nil. iid, when given, must be served by the adapter
// (else EIntfCastError naming it).
Ptr<IDispatch> GetControlAdapter(TControl* control, const TGuid* iid = nullptr);
// The control / grid behind an adapter; nil when obj is none or the
// control is gone.
TControl* ControlOfAdapter(IInterface* obj);
TCoolGrid* GridOfAdapter(IInterface* obj);

}  // namespace vt

VT_INTERFACE_ID(vt::IControlAdapter, "{5B1D2E65-4C1A-4F0E-9C3B-7A21D8E4F301}")
VT_INTERFACE_ID(vt::IGridAdapter, "{077F56B6-F0FA-11D4-9626-008048C7055B}")
VT_INTERFACE_ID(vt::IControlAdapterSource, "{5B1D2E64-4C1A-4F0E-9C3B-7A21D8E4F301}")
