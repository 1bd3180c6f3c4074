/*
 * Describes the report engine's type library and supplies a default IDereference that passes
 * values through. The library is built on first use and holds the one interface described here.
 * RegisterReportEngineLibrary has to run before LoadReportEngineLibrary, which searches the
 * registered libraries and does not build or register one.
 */
#include "platform/automation/ReportEngine.h"

#include "platform/automation/DispatchBinding.h"
#include "platform/core/Exceptions.h"

namespace vt {

namespace {
const TGuid& LibId() {
  static const TGuid g = TGuid::Parse("{0146B520-662A-11D5-9B45-5254AB1A8A09}");
  return g;
}

// Stores its code without interpreting it: SetCode reports success for any value, and Dereference
// returns its argument whatever the code is. The calls that take an attribute or parameter answer
// an empty variant.
class TDefaultDereference : public TBaseObject, public TDispatchImpl, public virtual IDereference {
 public:
  TDefaultDereference() : TDispatchImpl(DereferenceItf()) {}
  AutoVariant Get_Code() override { return code_; }
  void Set_Code(const AutoVariant& value) override { code_ = value; }
  AutoVariant Dereference(const AutoVariant& value) override { return value; }
  void SetCode(const AutoVariant& value, bool& success) override {
    code_ = value;
    success = true;
  }
  // The new object starts with an empty code; the current one is not copied.
  Ptr<IDereference> NewInstance() override { return NewDefaultDereference(); }
  void Reset() override { code_ = AutoVariant(); }
  // Answers true but leaves the type argument as the caller passed it.
  bool GetValueType(const AutoVariant&, AutoVariant&) override { return true; }
  AutoVariant GetAttr(const AutoVariant&, const AutoVariant&) override { return AutoVariant(); }
  AutoVariant ParamDeref(const AutoVariant&, const AutoVariant&) override { return AutoVariant(); }
  AutoVariant Dereference2(const AutoVariant&, const AutoVariant&) override { return AutoVariant(); }

 private:
  AutoVariant code_;
};
}  // namespace

const DispInterface& DereferenceItf() {
  using I = IDereference;
  static const DispInterface d = DescribeInterface<I>(
      "IDereference", Property("Code", 1, &I::Get_Code, &I::Set_Code),
      Method("Dereference", 2, &I::Dereference, {Arg("Value")}),
      Method("SetCode", 3, &I::SetCode, {Arg("Value"), Arg("Success")}),
      Method("NewInstance", 4, &I::NewInstance), Method("Reset", 5, &I::Reset),
      Method("GetValueType", 6, &I::GetValueType, {Arg("Value"), Arg("ValueType")}),
      Method("GetAttr", 7, &I::GetAttr, {Arg("Value"), Arg("Attribute")}),
      Method("ParamDeref", 8, &I::ParamDeref, {Arg("Value"), Arg("Param")}),
      Method("Dereference2", 9, &I::Dereference2, {Arg("Value"), Arg("Param")}));
  return d;
}

const TTypeLibrary& ReportEngineTypeLibrary() {
  // Allocated once and never deleted, so the address given to RegisterTypeLibrary stays valid
  // through program exit.
  static const TTypeLibrary* lib = [] {
    auto* l = new TTypeLibrary(kReportEngineLibraryName, LibId(), 1, 0, 0, "Report engine");
    l->AddInterface(DereferenceItf());
    return l;
  }();
  return *lib;
}

void RegisterReportEngineLibrary() { RegisterTypeLibrary(&ReportEngineTypeLibrary()); }

const TTypeLibrary& LoadReportEngineLibrary() {
  for (const TTypeLibrary* l : TypeLibraries())
    if (l->LibId() == LibId() && l->MajorVersion() == 1 && l->MinorVersion() == 0) return *l;
  throw Exception("Немогу загрузить библиотеку типов: " + LibId().ToString());
}

Ptr<IDereference> NewDefaultDereference() {
  return Ptr<IDereference>(static_cast<IDereference*>(Make<TDefaultDereference>().get()));
}

}  // namespace vt
