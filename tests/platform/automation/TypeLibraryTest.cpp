// A type library declares the identities its class factories take.

#include <gtest/gtest.h>

#include "SampleObject.h"
#include "platform/automation/TypeLibrary.h"

using namespace vt;

namespace {

// Built once and never destroyed before the program ends, so the address that a test registers
// below stays valid.
const TTypeLibrary& SampleLibrary() {
  static const TTypeLibrary lib = [] {
    TTypeLibrary l("SampleLib", TGuid::Parse("{0B0B0B0B-1111-4222-8333-444444444444}"), 1, 0, 0x409, "Sample Library");
    l.AddInterface(sample::SampleItf());
    TCoClassDesc c;
    c.name = "Sample";
    c.clsid = TGuid::Parse("{0B0B0B0B-1111-4222-8333-444444444445}");
    c.defaultInterface = &sample::SampleItf();
    c.description = "Sample Object";
    c.threading = ThreadingModel::Free;
    l.AddCoClass(c);
    l.AddEnum({"Opts", TGuid::Parse("{0B0B0B0B-1111-4222-8333-444444444446}"),
               {{"AllRecords", static_cast<std::int32_t>(0xFF00FFFFu)}, {"Bold", 1}}});
    return l;
  }();
  return lib;
}

TEST(TypeLibrary, ClassesTakeTheirIdentityFromTheLibrary) {
  // The name is found without regard to case, but the ProgID is formed from the library's own
  // spelling, which gives "SampleLib.Sample".
  auto f = SampleLibrary().RegisterClass("sample", [] { return Ptr<IInterface>(Make<sample::TSample>().get()); });
  const TClassInfo& c = f->ClassInfo();
  EXPECT_EQ(c.ProgId(), "SampleLib.Sample");
  EXPECT_EQ(c.clsid, TGuid::Parse("{0B0B0B0B-1111-4222-8333-444444444445}"));
  EXPECT_EQ(c.description, "Sample Object");
  EXPECT_EQ(c.threading, ThreadingModel::Free);
  ASSERT_EQ(c.interfaces.size(), 1u);
  EXPECT_EQ(c.interfaces[0]->Iid(), IidOf<sample::ISample>());
  // No registry is passed here or to RegisterClass: both work on the shared one that
  // ClassRegistry() returns.
  auto d = CreateOleObject("SampleLib.Sample");
  EXPECT_EQ(DispCall(d.get(), "Add", {1, 1, 1}), AutoVariant(3));
  // The shared registry outlives this test, so the class is taken out again before other tests use
  // it.
  ClassRegistry().UnregisterServer("SampleLib");
  EXPECT_THROW(SampleLibrary().RegisterClass("Nope", nullptr), std::logic_error);
}

TEST(TypeLibrary, LookupsAndEnumerations) {
  const auto& l = SampleLibrary();
  EXPECT_EQ(l.FindInterface("isample"), &sample::SampleItf());
  EXPECT_EQ(l.FindInterface(IidOf<sample::ISample>()), &sample::SampleItf());
  // The constant 0xFF00FFFF is 4278255615 unsigned; read as a signed 32-bit number it is
  // 4278255615 - 4294967296 = -16711681.
  EXPECT_EQ(l.EnumValue("Opts", "AllRecords"), -16711681);
  EXPECT_THROW(l.EnumValue("Opts", "Nope"), std::out_of_range);
  TTypeLibrary twice("X", TGuid{}, 1, 0, 0);
  twice.AddInterface(sample::SampleItf());
  // The first AddInterface succeeded, so the error is due to the repetition.
  EXPECT_THROW(twice.AddInterface(sample::SampleItf()), std::logic_error);
  RegisterTypeLibrary(&l);
  // The same address comes back: the library is registered by pointer and not copied, so it must
  // outlive its registration.
  EXPECT_EQ(FindTypeLibrary("samplelib"), &l);
  // Undoes the registration, which other tests in the process would otherwise see.
  UnregisterTypeLibrary("SampleLib");
  EXPECT_EQ(FindTypeLibrary("SampleLib"), nullptr);
}

}  // namespace
