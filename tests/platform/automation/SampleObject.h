/*
 * Gives the automation tests one small object to call by name or by id. SampleItf ties member
 * names, ids, parameter names and defaults to the methods of ISample; TSample hands that
 * description to TDispatchImpl, through which late-bound calls arrive at its overrides. The
 * members are picked to cover different call shapes: defaults, by-reference arguments, a thrown
 * exception, a plain, an indexed and a read-only property. Tests compare ids, defaults, signatures
 * and the member count literally, so a change here must be carried over to them.
 */
#pragma once
// A sample dispatch interface and its object, shared by the tests and the
// benchmark of the component layer.

#include <stdexcept>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"

namespace sample {

struct ISample : virtual vt::IDispatch {
  virtual int Add(int a, int b, int c) = 0;
  virtual void Twice(int& value, std::string& text) = 0;
  virtual std::string Join(const std::string& a, const std::string& sep, const std::string& b) = 0;
  virtual vt::AutoVariant Echo(const vt::AutoVariant& v) = 0;
  virtual void Fail(const std::string& message) = 0;
  virtual std::string Get_Name() = 0;
  virtual void Set_Name(const std::string& v) = 0;
  virtual vt::AutoVariant Get_Item(int index) = 0;
  virtual void Set_Item(int index, const vt::AutoVariant& v) = 0;
  virtual int Get_Count() = 0;
  virtual bool Describe(vt::AutoVariant optional) = 0;
};

}  // namespace sample

// Stands outside namespace sample, which is closed before it and reopened after it.
// IidOf<ISample>() yields this GUID, and the tests expect the same one from the description.
VT_INTERFACE_ID(sample::ISample, "{6F1C2B7A-3D4E-4F50-8A91-B2C3D4E5F607}")

namespace sample {

// The description is built on the first call and lives until the program ends, so class and
// library descriptions may keep its address, and tests may compare addresses.
inline const vt::DispInterface& SampleItf() {
  static const vt::DispInterface d = vt::DescribeInterface<ISample>(
      "ISample",
      vt::Method("Add", 1, &ISample::Add, {vt::Arg("A"), vt::Arg("B"), vt::Opt("C", 100)}),
      vt::Method("Twice", 2, &ISample::Twice, {vt::Arg("Value"), vt::Opt("Text", "x")}),
      vt::Method("Join", 3, &ISample::Join, {vt::Arg("A"), vt::Opt("Sep", ", "), vt::Arg("B")}),
      vt::Method("Echo", 4, &ISample::Echo, {vt::Arg("Value")}),
      vt::Method("Fail", 5, &ISample::Fail, {vt::Arg("Message")}),
      vt::Property("Name", 6, &ISample::Get_Name, &ISample::Set_Name),
      vt::Property("Item", 7, &ISample::Get_Item, &ISample::Set_Item, {vt::Arg("Index")}),
      vt::PropertyGet("Count", 8, &ISample::Get_Count),
      vt::Method("ПроверитьНеобязательный", 9, &ISample::Describe, {vt::Opt("Значение")}));
  return d;
}

class TSample : public vt::TBaseObject, public vt::TDispatchImpl, public virtual ISample {
 public:
  // SampleItf() returns a reference to a static object, so one description serves all instances.
  TSample() : TDispatchImpl(SampleItf()) {}
  int Add(int a, int b, int c) override { return a + b + c; }
  void Twice(int& value, std::string& text) override {
    value *= 2;
    // Appending a string to itself is well defined for std::string: "ab" becomes "abab".
    text += text;
  }
  std::string Join(const std::string& a, const std::string& sep, const std::string& b) override {
    return a + sep + b;
  }
  vt::AutoVariant Echo(const vt::AutoVariant& v) override { return v; }
  void Fail(const std::string& message) override { throw vt::EBaseException("TSample", "Fail", message); }
  std::string Get_Name() override { return name_; }
  void Set_Name(const std::string& v) override { name_ = v; }
  vt::AutoVariant Get_Item(int index) override {
    // Checked before items_ is touched, as it has four slots, 0 to 3. The number in the text lets
    // a test find "index 9" in the error description.
    if (index < 0 || index >= 4) throw std::out_of_range("index " + std::to_string(index));
    return items_[index];
  }
  void Set_Item(int index, const vt::AutoVariant& v) override {
    if (index < 0 || index >= 4) throw std::out_of_range("index " + std::to_string(index));
    items_[index] = v;
  }
  // Must agree with the size of items_ and with the bound in Get_Item and Set_Item.
  int Get_Count() override { return 4; }
  // True only when the caller left the argument out; a given 1 makes it false.
  bool Describe(vt::AutoVariant optional) override { return optional.IsMissing(); }

 private:
  std::string name_;
  vt::AutoVariant items_[4];
};

}  // namespace sample
