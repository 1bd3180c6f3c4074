// Both libraries loaded into one process: each registers its classes by
// ProgID from its entry routine, and one reaches the other's objects only
// through the shared class registry and late-bound calls.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <typeinfo>

#include "lib/com/ComProbe.h"
#include "lib/com/LibraryEntry.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ConnectionPoints.h"
#include "platform/core/ParamValues.h"

using namespace vt;

namespace {

struct Library {
  void* handle = nullptr;
  void Load(const std::string& file) {
    handle = dlopen((std::string(VANTOR_LIB_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto init = reinterpret_cast<VtLibraryInitializeFn>(dlsym(handle, "VtLibraryInitialize"));
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init(), 0);
  }
  void Finalize() {
    if (auto fin = reinterpret_cast<VtLibraryFinalizeFn>(dlsym(handle, "VtLibraryFinalize"))) fin();
  }
};

class BothLibraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vantor.Load("libvantor.so");
    layers.Load("liblayers.so");
  }
  static Library vantor, layers;
};
Library BothLibraries::vantor, BothLibraries::layers;

TEST_F(BothLibraries, EachEntryRoutineRegistersItsServer) {
  EXPECT_FALSE(ClassRegistry().Factories("Vozadi").empty());
  EXPECT_FALSE(ClassRegistry().Factories("mirvel").empty());
  for (auto& f : ClassRegistry().Factories()) {
    const auto& c = f->ClassInfo();
    // Besides their servers' classes, the host's modal forms the layer
    // handbook serves under the second edition's constant.
    EXPECT_TRUE(c.serverName == "Vozadi" || c.serverName == "mirvel" ||
                (c.serverName == "Mergion" && c.className == "fLayerHandbook_Kelv"))
        << c.ProgId();
    EXPECT_EQ(c.ProgId(), c.serverName + "." + c.className);
  }
  auto v = CreateOleObject("Vozadi.ComProbe");
  auto m = CreateOleObject("MIRVEL.comprobe");
  EXPECT_EQ(DispGet(v.get(), "ServerName"), AutoVariant("Vozadi"));
  EXPECT_EQ(DispGet(m.get(), "ServerName"), AutoVariant("mirvel"));
}

TEST_F(BothLibraries, OneReachesTheOtherThroughTheSharedRegistry) {
  auto m = CreateOleObject("mirvel.ComProbe");
  EXPECT_EQ(DispCall(m.get(), "CallOther", {"Vozadi.ComProbe", "ServerName"}), AutoVariant("Vozadi"));
  AutoVariant other = DispCall(m.get(), "CreateObject", {"Vozadi.ComProbe"});
  ASSERT_EQ(other.type(), AutoType::Dispatch);
  auto d = other.AsDispatch();
  EXPECT_EQ(DispCall(d.get(), "Add", {1, 2}, {{"C", 3}}), AutoVariant(6));
  // An error raised in the other library comes back as its message.
  try {
    DispCall(m.get(), "CallOther", {"Vozadi.ComProbe", "Raise", "сбой"});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Code(), kException);
    EXPECT_STREQ(e.what(), "TComProbe.Raise: сбой");
    EXPECT_EQ(e.Source(), "mirvel.ComProbe");
  }
}

TEST_F(BothLibraries, ProbeCallsOfEveryKind) {
  auto v = CreateOleObject("Vozadi.ComProbe");
  AutoVariant a = 1, b = "два";
  DispCall(v.get(), "Swap", {AutoVariant::ByRef(&a), AutoVariant::ByRef(&b)});
  EXPECT_EQ(a, AutoVariant("два"));
  EXPECT_EQ(b, AutoVariant(1));
  DispPut(v.get(), "Item", "x", {-3});
  EXPECT_EQ(DispGet(v.get(), "Item", {-3}), AutoVariant("x"));
  AutoVariant grid = DispCall(v.get(), "Grid", {}, {{"Cols", 3}});
  EXPECT_EQ(grid.LowBound(0), 1);
  EXPECT_EQ(grid.At({2, 3}), AutoVariant(23));
  EXPECT_THROW(DispCall(v.get(), "Nope"), EOleException);
}

// Each library keeps its own copy of the type descriptions of the classes it
// uses; a type is still one type in the whole process: objects made in a
// library are seen through the interfaces the caller knows (dynamic_cast),
// and an error raised inside a library is caught outside by its class and by
// each of its bases.
TEST_F(BothLibraries, TypesAreOneAcrossTheLibraries) {
  for (const char* progId : {"Vozadi.ComProbe", "mirvel.ComProbe"}) {
    SCOPED_TRACE(progId);
    auto object = CreateOleObject(progId);
    Ptr<IComProbe> probe = Query<IComProbe>(object);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(Query<IConnectionPointContainer>(probe));
    EXPECT_TRUE(Query<IProjectItem>(probe));
    EXPECT_NE(dynamic_cast<IDispatch*>(probe.get()), nullptr);
    EXPECT_EQ(probe->Add(1, 2, 3), 6);
    try {
      probe->Add(std::numeric_limits<int>::max(), 1, 0);
      FAIL();
    } catch (const EVariantTypeCast& e) {
      EXPECT_EQ(e.BareMessage(), "значение 2147483648 вне диапазона 32-битного целого");
    }
    try {
      probe->Grid(-1, 2);
      FAIL();
    } catch (const EBaseException& e) {
      EXPECT_NE(dynamic_cast<const EIllegalArgumentException*>(&e), nullptr);
      EXPECT_EQ(e.BareMessage(), "отрицательный размер");
    }
    try {
      probe->Raise("сбой");
      FAIL();
    } catch (const EIllegalArgumentException&) {
      FAIL() << "caught as another class";
    } catch (const std::exception& e) {
      EXPECT_NE(dynamic_cast<const EBaseException*>(&e), nullptr);
      EXPECT_EQ(typeid(e), typeid(EBaseException));
    }
  }
}

// A dispatch sink of the probe's events.
struct TSink : TInterfacedObject, IDispatch {
  std::vector<std::string> got;
  const DispInterface* GetTypeDescription() override { return nullptr; }
  HResult GetIDsOfNames(std::span<const std::string>, std::span<DispId>) override { return kUnknownName; }
  HResult Invoke(DispId id, unsigned, DispParams& p, AutoVariant*, ExcepInfo*) override {
    got.push_back(std::to_string(id) + ":" + p.args[0].AsString());
    return kOk;
  }
};

TEST_F(BothLibraries, EventsReachAdvisedSinks) {
  auto v = CreateOleObject("Vozadi.ComProbe");
  auto cpc = Query<IConnectionPointContainer>(v);
  ASSERT_TRUE(cpc);
  auto points = cpc->EnumConnectionPoints();
  ASSERT_EQ(points.size(), 1u);
  auto sink = Make<TSink>();
  int cookie = points[0]->Advise(sink);
  DispPut(v.get(), "Value", 5);
  points[0]->Unadvise(cookie);
  DispPut(v.get(), "Value", 6);
  EXPECT_EQ(sink->got, (std::vector<std::string>{"1:Value"}));
}

TEST_F(BothLibraries, FinalizedLibraryTakesItsClassesOff) {
  vantor.Finalize();
  EXPECT_FALSE(ClassRegistry().IsRegistered("Vozadi.ComProbe"));
  auto m = CreateOleObject("mirvel.ComProbe");
  try {
    DispCall(m.get(), "CallOther", {"Vozadi.ComProbe", "ServerName"});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_STREQ(e.what(), "Класс \"Vozadi.ComProbe\" не зарегистрирован");
  }
  vantor.Load("libvantor.so");
  EXPECT_TRUE(ClassRegistry().IsRegistered("Vozadi.ComProbe"));
}

}  // namespace
