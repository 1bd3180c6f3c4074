// Class factories by ProgID and CLSID, and connection points.

#include <gtest/gtest.h>

#include "SampleObject.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ConnectionPoints.h"

using namespace vt;

namespace {

const TGuid kSampleClsid = TGuid::Parse("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

// Server and class name together form the ProgID, here "TestSrv.Sample". Another server name
// changes the ProgID but leaves the clsid as it was, so a test that wants two separate classes
// sets a new clsid on the second.
TClassInfo SampleClass(const std::string& server = "TestSrv") {
  TClassInfo c;
  c.serverName = server;
  c.className = "Sample";
  c.clsid = kSampleClsid;
  c.description = "Sample Object";
  c.threading = ThreadingModel::Apartment;
  c.interfaces = {&sample::SampleItf()};
  // The temporary from Make lives until the end of the return expression, so the object still
  // exists when Ptr<IInterface> is built from its raw pointer.
  c.create = [] { return Ptr<IInterface>(Make<sample::TSample>().get()); };
  return c;
}

TEST(ClassRegistry, CreatesByProgIdAndClsid) {
  TClassRegistry r;
  auto f = r.Register(SampleClass());
  EXPECT_EQ(f->ClassInfo().ProgId(), "TestSrv.Sample");
  EXPECT_TRUE(r.IsRegistered("testsrv.SAMPLE"));
  auto d = r.CreateDispatch("TestSrv.Sample");
  // C is given, so its default of 100 does not enter: 1 + 2 + 3 = 6.
  EXPECT_EQ(DispCall(d.get(), "Add", {1, 2, 3}), AutoVariant(6));
  EXPECT_TRUE(Query<sample::ISample>(r.CreateObject(kSampleClsid)));
  EXPECT_TRUE(Query<sample::ISample>(f->CreateInstance(IidOf<sample::ISample>())));
  EXPECT_THROW(f->CreateInstance(TGuid::Parse("{11111111-2222-3333-4444-555555555555}")), EIntfCastError);
}

TEST(ClassRegistry, UnknownProgIdIsAClearError) {
  TClassRegistry r;
  try {
    r.CreateObject("Vozadi.NoSuchClass");
    // Reached only if CreateObject returns instead of throwing; FAIL() records the failure and
    // leaves the test.
    FAIL();
  } catch (const EClassNotRegistered& e) {
    EXPECT_STREQ(e.what(), "Класс \"Vozadi.NoSuchClass\" не зарегистрирован");
  }
}

TEST(ClassRegistry, ServerUnregistrationRevokesItsFactories) {
  TClassRegistry r;
  auto f = r.Register(SampleClass("A"));
  TClassInfo other = SampleClass("B");
  other.clsid = TGuid::Parse("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8EA}");
  r.Register(other);
  EXPECT_EQ(r.Factories().size(), 2u);
  // The server is matched without regard to case, and the result counts the classes removed:
  // "A.Sample" goes, "B.Sample" stays.
  EXPECT_EQ(r.UnregisterServer("a"), 1);
  EXPECT_FALSE(r.IsRegistered("A.Sample"));
  EXPECT_TRUE(r.IsRegistered("B.Sample"));
  // The factory pointer taken at registration outlives the registration, so a revoked factory has
  // to refuse by itself.
  EXPECT_THROW(f->CreateInstance(), EClassNotRegistered);
}

TEST(ClassRegistry, ReRegistrationReplaces) {
  TClassRegistry r;
  r.Register(SampleClass());
  TClassInfo again = SampleClass();
  again.threading = ThreadingModel::Free;
  // ProgID and clsid are unchanged, so this entry takes the place of the first and the list stays
  // at one.
  r.Register(again);
  ASSERT_EQ(r.Factories().size(), 1u);
  EXPECT_EQ(r.Find("TestSrv.Sample")->ClassInfo().threading, ThreadingModel::Free);
}

// --- Connection points ---------------------------------------------------------

struct IPing : virtual IInterface {
  virtual void Ping(int n) = 0;
};

}  // namespace

// The unnamed namespace is closed before this macro and reopened after it, so that it expands at
// global scope. IidOf<IPing>() below depends on it.
VT_INTERFACE_ID(IPing, "{5A5A5A5A-0000-4000-8000-000000000001}")

namespace {

struct TPingSink : TInterfacedObject, IPing {
  std::vector<int> got;
  void Ping(int n) override { got.push_back(n); }
};

struct TSource : TInterfacedObject, TConnectionPointContainerImpl {
  // The point is kept as a member because Fire reaches the sinks through it.
  TSource() { point = AddConnectionPoint(IidOf<IPing>()); }
  void Fire(int n) {
    point->ForEach<IPing>([n](IPing* s) { s->Ping(n); });
  }
  Ptr<TConnectionPoint> point;
};

TEST(ConnectionPoints, AdviseFireUnadvise) {
  auto src = Make<TSource>();
  auto a = Make<TPingSink>(), b = Make<TPingSink>();
  int ca = ConnectSink(src.get(), IidOf<IPing>(), a);
  int cb = ConnectSink(src.get(), IidOf<IPing>(), b);
  // Both sinks sit on one point, so the cookie is what tells DisconnectSink which connection to
  // end.
  EXPECT_NE(ca, cb);
  src->Fire(1);
  DisconnectSink(src.get(), IidOf<IPing>(), ca);
  // Only b is still connected: a ends with {1}, b with {1, 2}.
  src->Fire(2);
  EXPECT_EQ(a->got, (std::vector<int>{1}));
  EXPECT_EQ(b->got, (std::vector<int>{1, 2}));
  // The cookie was used up by the first disconnect; a second one must raise.
  EXPECT_THROW(DisconnectSink(src.get(), IidOf<IPing>(), ca), EOleException);
}

TEST(ConnectionPoints, SinkMustSupportTheEventInterface) {
  auto src = Make<TSource>();
  try {
    // TSample implements ISample but not IPing, so the point cannot call it and refuses at
    // connection time, before an event is fired.
    src->point->Advise(Make<sample::TSample>());
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Code(), kCannotConnect);
  }
  // Here the source is at fault: TSource adds a point for IPing and none for ISample.
  EXPECT_THROW(ConnectSink(src.get(), IidOf<sample::ISample>(), Make<TPingSink>()), EOleException);
}

TEST(ConnectionPoints, DispatchSinksAreCalledByDispId) {
  // Events described by a dispatch interface reach dispatch sinks through Invoke.
  Ptr<TConnectionPoint> point(new TConnectionPoint(IidOf<sample::ISample>(), &sample::SampleItf()));
  auto sink = Make<sample::TSample>();
  point->Advise(sink);
  point->Fire("Name", {});  // a property read is a harmless event
  // The exception thrown inside the sink's Fail comes back to the code that fires the event, as
  // EOleException.
  EXPECT_THROW(point->Fire("Fail", {"событие"}), EOleException);
  EXPECT_THROW(point->Fire("Nope", {}), EOleException);
}

}  // namespace
