// The component server of the layer-administration library: the server
// object as its unit makes it (command-line switches, counts, the type
// library published once), and the library loaded as the host loads it,
// answering through its four component entry points.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <thread>
#include <vector>

#include "lib/com/LibraryEntry.h"
#include "lib/layeradmin/ComServer.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/Controls.h"
#include "platform/host/AxForms.h"

using namespace vt;

namespace {

// The zero passed to setenv keeps a platform already set in the environment, so a run can still
// choose another. The comma operator lets the call run as part of initialising this constant,
// before any test body and so before the fixture calls EnsureApplication.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

const TGuid kLinear = TGuid::Parse("{DC47848F-48F9-439E-BE91-1A1C0A612630}");
// The layer tasks form, the last of the library's forms to come.
const TGuid kTasks = TGuid::Parse("{9470AC61-80BE-4ADF-A98E-F3251D44F957}");

// ---- The server object ------------------------------------------------------

struct SwitchCase {
  // The first element is the program's own name, as in argv, so switches count from the second
  // element on.
  std::vector<std::string> args;
  la::TStartMode mode;
  bool fixed;
  // Null where no identifier is expected; the test then checks the flag alone.
  const char* fixedId;
};

// Each row is a whole command line with the state it must lead to. The rows fix that case does not
// matter, that both "-" and "/" open a switch, that of two valid identifiers the later one wins,
// and that a later unreadable one leaves the earlier in force.
TEST(ComServerObject, SwitchesOfTheCommandLine) {
  const SwitchCase cases[] = {
      {{"host"}, la::smStandalone, false, nullptr},
      {{"host", "-Embedding"}, la::smAutomation, false, nullptr},
      {{"host", "/automation"}, la::smAutomation, false, nullptr},
      {{"host", "/RegServer"}, la::smRegServer, false, nullptr},
      {{"host", "-unregserver", "-regserver"}, la::smRegServer, false, nullptr},
      {{"host", "-UNREGSERVER"}, la::smUnregServer, false, nullptr},
      {{"host", "regserver"}, la::smStandalone, false, nullptr},
      {{"regserver"}, la::smStandalone, false, nullptr},  // the program itself is no switch
      {{"host", "-clsid:{DC47848F-48F9-439E-BE91-1A1C0A612630}"}, la::smStandalone, true,
       "{DC47848F-48F9-439E-BE91-1A1C0A612630}"},
      {{"host", "/CLSID:{0B634D9F-3324-4899-955F-EC92369AE730}", "-Clsid:{61426807-E252-446A-AAEE-9FC961637075}"},
       la::smStandalone, true, "{61426807-E252-446A-AAEE-9FC961637075}"},
      // A text that is no GUID is ignored: the library still loads.
      {{"host", "/CLSID:junk"}, la::smStandalone, false, nullptr},
      {{"host", "-CLSID:"}, la::smStandalone, false, nullptr},
      {{"host", "-CLSID:{DC47848F-48F9-439E-BE91-1A1C0A61263}"}, la::smStandalone, false, nullptr},
      {{"host", "-clsid:{DC47848F-48F9-439E-BE91-1A1C0A612630}", "/CLSID:junk"}, la::smStandalone, true,
       "{DC47848F-48F9-439E-BE91-1A1C0A612630}"},
  };
  for (const SwitchCase& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // Names the failing row by its command line, since all rows share the same expectations below.
    SCOPED_TRACE(line);
    la::TComServer s(c.args, "/lib/liblayers.so");
    EXPECT_EQ(s.StartMode(), c.mode);
    EXPECT_EQ(s.FixedClassIdGiven(), c.fixed);
    if (c.fixedId) {
      EXPECT_EQ(s.FixedClassId(), TGuid::Parse(c.fixedId));
    }
  }
}

// Both count calls return the value after the change: from zero, two objects up and one down give
// 1, 2, 1. The one object left over is the starting point for the threaded part.
TEST(ComServerObject, NamesKeysAndCounts) {
  la::TComServer s({"host"}, "/opt/vantor/liblayers.so");
  EXPECT_EQ(s.GetServerName(), "mirvel");
  EXPECT_EQ(s.GetServerKey(), "InprocServer32");
  EXPECT_EQ(s.GetServerFileName(), "/opt/vantor/liblayers.so");
  EXPECT_EQ(s.GetHelpFileName(), "");
  EXPECT_FALSE(s.GetStartSuspended());
  EXPECT_EQ(s.TypeLibSource(), 2);
  EXPECT_EQ(s.CountObject(true), 1);
  EXPECT_EQ(s.CountObject(true), 2);
  EXPECT_EQ(s.CountObject(false), 1);
  EXPECT_EQ(s.CountFactory(true), 1);
  EXPECT_EQ(s.CountFactory(false), 0);
  // Objects made on many threads at once are all counted.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Every thread adds and removes 1000 times, so the four together change the count by
      // nothing. A lost update in either direction would leave something other than the 1 from
      // before.
      for (int i = 0; i < 1000; ++i) {
        s.CountObject(true);
        s.CountObject(false);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(s.ObjectCount(), 1);
}

TEST(ComServerObject, TypeLibraryIsPublishedOnceAndFixesTheName) {
  la::TComServer s({"host"}, "");
  s.SetServerName("mirvel");
  std::vector<Ptr<ITypeLib>> got(8);
  std::vector<std::thread> threads;
  // The vector already has its eight elements, so each thread writes only its own slot and needs
  // no lock. The index is captured by value because the loop goes on changing t while the threads
  // run.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { got[t] = s.GetTypeLib(); });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(got[0]);
  // Compares addresses, not contents: two equal libraries made by racing threads would fail here.
  for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
  EXPECT_EQ(got[0]->Library().Name(), "mirvel");
  // Once the library is loaded the name stays.
  s.SetServerName("other");
  EXPECT_EQ(s.GetServerName(), "mirvel");
}

// The count made through the first reference must show through the second, so a second start
// neither replaces the server nor resets it. One DoneComSrv ends it even after two starts.
TEST(ComServerObject, SecondInitKeepsTheServer) {
  la::TComServer& first = la::InitComSrv();
  first.CountObject(true);
  la::TComServer& second = la::InitComSrv();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.ObjectCount(), 1);
  EXPECT_EQ(la::ComServer(), &first);
  la::DoneComSrv();
  EXPECT_EQ(la::ComServer(), nullptr);
}

// ---- The library as the host loads it ---------------------------------------

struct Library {
  // Stays open for the whole suite, because the function pointers below are valid only while the
  // library is loaded.
  void* handle = nullptr;
  VtDllGetClassObjectFn getClassObject = nullptr;
  VtDllCanUnloadNowFn canUnloadNow = nullptr;
  VtDllRegisterServerFn registerServer = nullptr;
  VtDllUnregisterServerFn unregisterServer = nullptr;
};

// Walks the objects loaded in this process and compares the end of each path. For
// "/opt/a/liblayers.so", 19 characters, and "liblayers.so", 12, the comparison starts at position
// 7.
bool Mapped(const std::string& fileName) {
  struct Seek {
    std::string name;
    bool found = false;
  } seek{fileName};
  // The callback is a plain C function pointer, so the lambda can capture nothing and gets the
  // name and the result through the data pointer.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Seek*>(data);
        // A string must not be built from a null pointer, so a missing name becomes an empty path.
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.size() >= s->name.size() && path.compare(path.size() - s->name.size(), s->name.size(), s->name) == 0)
          s->found = true;
        // Zero continues the walk; any other value would end it.
        return 0;
      },
      &seek);
  return seek.found;
}

class LayersLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    // RTLD_NOW resolves the library's functions at load, so a missing one fails here with the
    // dlerror text and not in the middle of a test.
    lib.handle = dlopen((std::string(VANTOR_LIB_DIR) + "/liblayers.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    lib.getClassObject = reinterpret_cast<VtDllGetClassObjectFn>(dlsym(lib.handle, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<VtDllCanUnloadNowFn>(dlsym(lib.handle, "DllCanUnloadNow"));
    lib.registerServer = reinterpret_cast<VtDllRegisterServerFn>(dlsym(lib.handle, "DllRegisterServer"));
    lib.unregisterServer = reinterpret_cast<VtDllUnregisterServerFn>(dlsym(lib.handle, "DllUnregisterServer"));
    ASSERT_TRUE(lib.getClassObject && lib.canUnloadNow && lib.registerServer && lib.unregisterServer);
    auto init = reinterpret_cast<VtLibraryInitializeFn>(dlsym(lib.handle, "VtLibraryInitialize"));
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init(), 0);
  }
  static Library lib;
};
Library LayersLibrary::lib;

TEST_F(LayersLibrary, StandsWithoutTheDataEngineLibrary) {
  // Loaded alone, it brought no copy of the other deliverable in.
  EXPECT_TRUE(Mapped("liblayers.so"));
  // Looks at the whole process, so it also fails if the test program itself is linked with that
  // library.
  EXPECT_FALSE(Mapped("libvantor.so"));
}

TEST_F(LayersLibrary, ClassObjectsByIdentifier) {
  void* out = reinterpret_cast<void*>(1);
  // The linear form's factory by the factory interface.
  ASSERT_EQ(lib.getClassObject(&kLinear, &IidOf<IClassFactory>(), &out), 0);
  ASSERT_NE(out, nullptr);
  {
    // The wrapper must take its reference before the Release below; the other way round, the
    // object could be gone before it is wrapped.
    Ptr<IInterface> owned(static_cast<IInterface*>(out));
    static_cast<IInterface*>(out)->Release();  // the caller's reference, now held by owned
    Ptr<IClassFactory> f = Query<IClassFactory>(owned);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ClassInfo().ProgId(), "mirvel.TaxLayersLinear");
    EXPECT_EQ(f->ClassInfo().threading, ThreadingModel::Single);
    EXPECT_EQ(f->ClassInfo().kind, FactoryKind::ActiveXForm);
  }
  // A factory lacks the dispatch interface.
  out = reinterpret_cast<void*>(1);
  // The output starts as a non-null dummy, so the null check after the call proves that a failing
  // call clears it. The code is COM's "no such interface", cast because it does not fit a signed
  // int as written.
  EXPECT_EQ(lib.getClassObject(&kLinear, &IidOf<IDispatch>(), &out), static_cast<int>(0x80004002u));
  EXPECT_EQ(out, nullptr);
  // The layer tasks form is served too.
  out = nullptr;
  ASSERT_EQ(lib.getClassObject(&kTasks, &IidOf<IClassFactory>(), &out), 0);
  ASSERT_NE(out, nullptr);
  {
    Ptr<IInterface> owned(static_cast<IInterface*>(out));
    static_cast<IInterface*>(out)->Release();
    Ptr<IClassFactory> f = Query<IClassFactory>(owned);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ClassInfo().ProgId(), "mirvel.TaxLayerTasks");
  }
  // A class the library does not serve, and a class of the other server.
  const TGuid unknown = TGuid::Parse("{00000000-1111-2222-3333-444444444444}");
  out = reinterpret_cast<void*>(1);
  // COM's "class not available", distinct from the missing interface above: here the class itself
  // is not found.
  EXPECT_EQ(lib.getClassObject(&unknown, &IidOf<IClassFactory>(), &out), static_cast<int>(0x80040111u));
  EXPECT_EQ(out, nullptr);
}

TEST_F(LayersLibrary, CanUnloadOnlyWithoutLiveForms) {
  // Zero means the library may go, 1 that it must stay. Forms left alive by an earlier test would
  // break this first check.
  EXPECT_EQ(lib.canUnloadNow(), 0);
  Ptr<IClassFactory> f = ClassRegistry().FindByClsid(kLinear);
  ASSERT_TRUE(f);
  {
    Ptr<IInterface> form = f->CreateInstance();
    // The queried pointer is a temporary that ends with this statement, leaving form as the test's
    // only hold on the object.
    ASSERT_TRUE(Query<IProjectItem>(form));
    EXPECT_EQ(lib.canUnloadNow(), 1);
  }
  // The factory f is still held here, so a reference to a factory does not keep the library; only
  // live forms and locks do.
  EXPECT_EQ(lib.canUnloadNow(), 0);
  // A locked factory keeps the library too.
  f->LockServer(true);
  EXPECT_EQ(lib.canUnloadNow(), 1);
  f->LockServer(false);
  EXPECT_EQ(lib.canUnloadNow(), 0);
}

TEST_F(LayersLibrary, RegisterWritesTheClassesAndUnregisterRemovesThem) {
  const std::string classKey = "CLSID\\" + kLinear.ToString();
  ASSERT_EQ(lib.registerServer(), 0);
  std::string value;
  ASSERT_TRUE(ClassKeys::Read(classKey + "\\InprocServer32", value));
  // Only the file name is looked for, as the directory depends on the build.
  EXPECT_NE(value.find("liblayers.so"), std::string::npos) << value;
  ASSERT_TRUE(ClassKeys::Read("mirvel.TaxLayersLinear\\CLSID", value));
  EXPECT_EQ(value, kLinear.ToString());
  ASSERT_TRUE(ClassKeys::Read(classKey + "\\ProgID", value));
  EXPECT_EQ(value, "mirvel.TaxLayersLinear");
  // Only the classes' entries: no type library is registered.
  for (const auto& [key, v] : ClassKeys::List()) {
    EXPECT_EQ(key.find("TypeLib"), std::string::npos) << key;
  }
  // A second class shows that registration covers more than the linear form.
  EXPECT_FALSE(ClassKeys::List("CLSID\\" + kTasks.ToString()).empty());
  ASSERT_EQ(lib.unregisterServer(), 0);
  EXPECT_TRUE(ClassKeys::List(classKey).empty());
  EXPECT_TRUE(ClassKeys::List("mirvel.TaxLayersLinear").empty());
}

TEST_F(LayersLibrary, SecondStartKeepsTheServerAndItsClasses) {
  auto init = reinterpret_cast<VtLibraryInitializeFn>(dlsym(lib.handle, "VtLibraryInitialize"));
  const auto before = ClassRegistry().FindByClsid(kLinear);
  ASSERT_EQ(init(), 0);
  // Since before still holds the first factory, a new one could not reuse its address, and equal
  // pointers mean the same object.
  EXPECT_EQ(ClassRegistry().FindByClsid(kLinear).get(), before.get());
}

}  // namespace
