#pragma once
// The output window of the script language as a component: scripts and
// controllers create it by its class and write their report lines through
// it (or, as a log window, through ILogLineOutput). It is a face of the
// project's one output window (the service "Output": a window in a screen
// run, standard output in a batch run), not a second window.
//
//   Ptr<IDispatch> w = ClassRegistry().CreateDispatch("Vantor.DravoOutPut");
//   DispInvoke(w, 4, ...); DispInvoke(w, 2, ...);   // a new report
//   DispInvoke(w, 1, ...) with a text                // appended as given

#include <functional>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/host/Output.h"

namespace vt {

struct IDravoOutPut : virtual IDispatch {
  virtual void AddText(const std::string& text) = 0;  // DISPID 1
  virtual void ShowOutput() = 0;                      // DISPID 2
  virtual void ClearOutput() = 0;                     // DISPID 3 (starts anew, as 4)
  virtual void BeginOutput() = 0;                     // DISPID 4
};

const DispInterface& DravoOutPutItf();

inline constexpr TGuid kClsidDravoOutPut = TGuid::Parse("{C74E4012-D58D-4E76-B8BC-F497CAFADD08}");
inline constexpr const char* kDravoOutPutProgId = "Vantor.DravoOutPut";

// A component over an output window (calls on a nil window do nothing).
Ptr<IDravoOutPut> NewDravoOutPut(Ptr<IOutputWindow> output);
// The output window behind a component made here (nil otherwise).
Ptr<IOutputWindow> OutputOfDravoOutPut(IInterface* obj);

// Registers the class; each object made writes to the window the function
// answers at its creation (the running project's output service).
void RegisterDravoOutPutClass(std::function<Ptr<IOutputWindow>()> currentOutput);

}  // namespace vt

VT_INTERFACE_ID(vt::IDravoOutPut, "{38448A23-8D2F-11D4-A531-0000E8D9CBDB}")
