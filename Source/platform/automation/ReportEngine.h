#pragma once
// The report engine's face as the data engine sees it: its type library
// "Tabulo" with the dereference interface IDereference, and the engine's
// default dereference object (it answers every value unchanged). A report
// sets a code that says what to translate, then asks for the translation
// of each value. The host registers the library (RegisterReportEngineLibrary)
// and hands the default object out through its report path provider.

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/TypeLibrary.h"

namespace vt {

struct IDereference : virtual IDispatch {
  virtual AutoVariant Get_Code() = 0;
  virtual void Set_Code(const AutoVariant& value) = 0;
  virtual AutoVariant Dereference(const AutoVariant& value) = 0;
  virtual void SetCode(const AutoVariant& value, bool& success) = 0;
  virtual Ptr<IDereference> NewInstance() = 0;
  virtual void Reset() = 0;
  virtual bool GetValueType(const AutoVariant& value, AutoVariant& valueType) = 0;
  virtual AutoVariant GetAttr(const AutoVariant& value, const AutoVariant& attribute) = 0;
  virtual AutoVariant ParamDeref(const AutoVariant& value, const AutoVariant& param) = 0;
  virtual AutoVariant Dereference2(const AutoVariant& value, const AutoVariant& param) = 0;
};

inline constexpr const char* kReportEngineLibraryName = "Tabulo";

// The description of IDereference (DISPIDs 1 to 9).
const DispInterface& DereferenceItf();
// The engine's type library (version 1.0).
const TTypeLibrary& ReportEngineTypeLibrary();
// Registers the library in the process's list of type libraries.
void RegisterReportEngineLibrary();
// The registered report engine library of version 1.0; raises
// "Немогу загрузить библиотеку типов: " + the library's GUID when none is.
const TTypeLibrary& LoadReportEngineLibrary();
// The engine's default dereference object: keeps the code it is given and
// answers every value unchanged.
Ptr<IDereference> NewDefaultDereference();

}  // namespace vt

VT_INTERFACE_ID(vt::IDereference, "{0146B521-662A-11D5-9B45-5254AB1A8A09}")
