#pragma once
// The probe class of a component server: a small dispatch object that each
// library registers as "<server>.ComProbe" from its entry routine, so that
// the host (vantor call / describe) and the other library can check the
// component layer end to end: late-bound calls with optional and
// by-reference arguments, indexed properties, arrays, errors, creation of
// objects of the other library through the shared class registry, the
// project-item protocol and an event fired through a connection point.
// One source, compiled into both libraries.

#include <string>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ConnectionPoints.h"
#include "platform/automation/ProjectItem.h"

namespace vt {

struct IComProbe : virtual IDispatch {
  virtual std::string Get_ServerName() = 0;
  virtual int Add(int a, int b, int c) = 0;
  virtual void Swap(AutoVariant& a, AutoVariant& b) = 0;
  virtual AutoVariant Echo(const AutoVariant& value) = 0;
  virtual void Raise(const std::string& message) = 0;
  virtual Ptr<IDispatch> CreateObject(const std::string& progId) = 0;
  virtual AutoVariant CallOther(const std::string& progId, const std::string& member, const AutoVariant& arg) = 0;
  virtual std::string Get_ProjectName() = 0;
  virtual bool Get_Initialized() = 0;
  virtual AutoVariant Get_Value() = 0;
  virtual void Set_Value(const AutoVariant& v) = 0;
  virtual AutoVariant Get_Item(int index) = 0;
  virtual void Set_Item(int index, const AutoVariant& v) = 0;
  virtual AutoVariant Grid(int rows, int cols) = 0;
};

// The probe's description and its event interface (one event, Changed,
// DISPID 1, fired with the member name when Value or Item is set).
const DispInterface& ComProbeInterface();
const DispInterface& ComProbeEventsInterface();

// Registers "<serverName>.ComProbe" in the process's class registry.
void RegisterComProbe(const std::string& serverName, const TGuid& clsid);

}  // namespace vt

VT_INTERFACE_ID(vt::IComProbe, "{7D3E1A52-96B4-4C0F-A8E1-3B5F2D9C6A70}")
