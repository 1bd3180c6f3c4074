// The type library "Vozadi" and its objects through the component layer:
// the identities of the library, the project-item protocol of LayersMan,
// the layers manager's use count, controllers run by name, the layer,
// register and fields adapters, and the workplace connection, on a real
// embedded database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayerAdapters.h"
#include "lib/foundation/EntityLists.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/com/VizaZover.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerCustomizer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/LayerServicesItf.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/HostAdapters.h"
#include "platform/controls/Forms.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

using vz::TypeLibrary;

// --- The library's identities, transcribed ---------------------------------------

TEST(VozadiTypeLibrary, IdentityCoclassesAndEnumerations) {
  // The expected values below are written out by hand instead of being read from the library, so a
  // changed identifier fails here. Clients bind to the printed GUID, version and locale, and both
  // sides are compared as exact text, including braces and letter case.
  const TTypeLibrary& lib = TypeLibrary();
  EXPECT_EQ(lib.Name(), "Vozadi");
  EXPECT_EQ(lib.LibId().ToString(), "{EDE44E31-0ADA-415B-BD0B-A1D50B103652}");
  EXPECT_EQ(lib.MajorVersion(), 1);
  EXPECT_EQ(lib.MinorVersion(), 0);
  EXPECT_EQ(lib.Lcid(), 0x409);
  EXPECT_EQ(lib.Help(), "Vantor Library");

  // One expected coclass. A null itf is itself an expectation: the class has no default interface
  // to compare and must be of the ActiveXForm kind instead. VizaZover is the single row that uses
  // it.
  struct Co {
    const char* name;
    const char* clsid;
    const char* itf;
    const char* description;
    ThreadingModel threading;
  };
  // Rows stand in the library's own order, because the loop below pairs them by index. A coclass
  // put in the middle of the library needs its row at the same place here, or the rows after it
  // fail as well.
  const std::vector<Co> coclasses = {
      {"LayersMan", "{FDEE601E-C3DE-4E55-AAD8-22C664FE12DC}", "ILayersMan", "LayersMan Object (obsolete)",
       ThreadingModel::Apartment},
      {"spLayer", "{2ACC8F84-09B9-4339-B495-A28873FF5E9F}", "IspLayer", "", ThreadingModel::Apartment},
      {"MaskParamEventsHandler", "{60569D69-D5E2-4D8B-BC8F-B7E0B334DCCE}", "IParamEventsHandler",
       "MaskParamEventsHandler Object", ThreadingModel::Apartment},
      {"StrMaskParamEventsHandler", "{F8D80F51-F2C7-4FB9-AA35-1C24F52AB398}", "IParamEventsHandler",
       "StrMaskParamEventsHandler Object", ThreadingModel::Apartment},
      {"EnumParamEventsHandler", "{A24D4D6E-ED72-4409-A2E7-F602E8726888}", "IParamEventsHandler", "",
       ThreadingModel::Apartment},
      {"PickListValParamEventsHandler", "{3791A520-2EFF-4F1F-BB2F-7DA665660F41}", "IParamEventsHandler",
       "PickListEventsHandler Object", ThreadingModel::Apartment},
      {"UserParamEventHandler", "{AF791C53-A9DD-4762-B230-8DB0E91C0735}", "IParamEventsHandler", "",
       ThreadingModel::Apartment},
      {"VizaZover", "{12F5694B-B347-4D5E-B25E-138C2A673534}", nullptr, "", ThreadingModel::Single},
      {"DravoParamEventsHandler", "{0425E741-D584-4B7D-9C1C-EDB3DD539719}", "IDravoParamEventsHandler",
       "DravoParamEventsHandler Object", ThreadingModel::Apartment},
      {"LayersMan_AutoObject", "{6079A3D9-A666-45EE-8ED4-F7D4B545DD9C}", "ILayersMan_AutoObject", "",
       ThreadingModel::Free},
  };
  // The size check must stop the test, since the loop indexes the library's list by the length of
  // this table and would read past its end if the library had fewer classes.
  ASSERT_EQ(lib.CoClasses().size(), coclasses.size());
  for (std::size_t i = 0; i < coclasses.size(); ++i) {
    const auto& c = lib.CoClasses()[i];
    // Adds the class name to a failure message, which would otherwise show only the two differing
    // values.
    SCOPED_TRACE(coclasses[i].name);
    EXPECT_EQ(c.name, coclasses[i].name);
    EXPECT_EQ(c.clsid.ToString(), coclasses[i].clsid);
    EXPECT_EQ(c.description, coclasses[i].description);
    EXPECT_EQ(c.threading, coclasses[i].threading);
    // The interface pointer is asserted before it is dereferenced. For a row without an interface
    // the factory kind is checked in its place.
    if (coclasses[i].itf) {
      ASSERT_NE(c.defaultInterface, nullptr);
      EXPECT_EQ(c.defaultInterface->Name(), coclasses[i].itf);
    } else {
      EXPECT_EQ(c.kind, FactoryKind::ActiveXForm);
    }
  }

  // Name, IID and number of vtable entries of each interface, in library order. The number counts
  // a read/write property twice, so it can be larger than the number of names that Order() prints
  // for the same interface.
  const std::vector<std::tuple<const char*, const char*, int>> interfaces = {
      {"ILayersMan", "{A9E0BDB6-B729-44D0-8BFF-D24315E26536}", 30},
      {"IParamEventsHandler", "{CB82242C-F83D-48D7-A827-2F334ECF6A06}", 6},
      {"ILayer", "{59F0D5AF-91FF-4EFC-9F84-7BBB95FA3344}", 61},
      {"ILayerDescription", "{BD2A68AA-5AA6-4BD3-9E00-D10DFCD9E1D8}", 11},
      {"ILayerFieldsDescription", "{E5F66E59-AC4F-4223-B897-9768621729E5}", 12},
      {"IEnumStore", "{11BD2738-FC0D-4936-BDEA-2C23755B74FD}", 5},
      {"IspLayer", "{FF8BF1CA-4890-4738-B9BE-686142FDC27A}", 8},
      {"ILayerCustomizer", "{8315E718-56F9-4014-B0DC-E3474C8B331E}", 5},
      {"ILayerCalculator", "{F14637DC-8A53-4F33-8E8E-2632133B2972}", 2},
      {"IWordEventHandler", "{61EFF3B5-ADAD-4793-A7F5-B8B9CF177F6B}", 1},
      {"IDravoParamEventsHandler", "{4274D90A-8399-4C32-A460-016D946DCEEA}", 7},
      {"ILayersMan_AutoObject", "{9EB1FE0D-A373-477C-8201-5B4AB303C742}", 5},
      {"ILayerRegister", "{A94A4C44-A653-488F-A51C-26D8A52C237F}", 27},
      {"ILayerBuffer", "{256CF76B-6D38-4DBA-A3BD-D682D1F575D3}", 17},
      {"ILayerPainter", "{0732D962-47EA-46E6-93CC-6A2C0EA743E2}", 11},
      {"ILayerPaintProps", "{021C23DF-3794-444B-97BF-71667EE6720A}", 11},
  };
  // As with the coclasses, the sizes must agree before the index loop can run over both lists.
  ASSERT_EQ(lib.Interfaces().size(), interfaces.size());
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const DispInterface* d = lib.Interfaces()[i];
    SCOPED_TRACE(std::get<0>(interfaces[i]));
    EXPECT_EQ(d->Name(), std::get<0>(interfaces[i]));
    EXPECT_EQ(d->Iid().ToString(), std::get<1>(interfaces[i]));
    // A read/write property is two members of the table (read and write).
    int count = 0;
    // Members of kind Property count two and the others one. ILayerFieldsDescription shows the
    // effect: Order() lists 11 names for it, the table expects 12, so exactly one of its members
    // is a read/write property.
    for (auto& m : d->Members()) count += m.kind == MemberKind::Property ? 2 : 1;
    EXPECT_EQ(count, std::get<2>(interfaces[i]));
  }

  // The painter options are compared as signed 32-bit values. Held as unsigned, -16711681 would
  // become 4278255615 and the comparison would fail.
  EXPECT_EQ(lib.EnumValue("LayerPainterOpts", "lpAllRecords"), -16711681);
  EXPECT_EQ(lib.EnumValue("LayerPainterOpts", "lpGridTitle"), -16711682);
  EXPECT_EQ(lib.EnumValue("ILayersMan_ErrorCodes", "lmLoginFailed"), 5);
  EXPECT_EQ(lib.EnumValue("LayerDataAction", "laDelete"), 3);
  EXPECT_EQ(lib.EnumValue("THandlerTypeX", "txhClearParams"), 1);
  EXPECT_EQ(lib.Enums().size(), 4u);
  // Asserted because the next check reads index 4, the last of the five imports.
  ASSERT_EQ(lib.Imports().size(), 5u);
  EXPECT_EQ(lib.Imports()[4].guid.ToString(), "{077F56B3-F0FA-11D4-9626-008048C7055B}");
}

// Names and DISPIDs in vtable order.
std::string Order(const DispInterface& d) {
  // Keeps the list order of the members and writes each as name, equals sign, id and a space. The
  // space after the last member stays, which is why the expected strings in the test below end
  // with one.
  std::string s;
  for (auto& m : d.Members()) s += m.name + "=" + std::to_string(m.id) + " ";
  return s;
}

// Two bindings depend on these tables: callers compiled against the interface go by position,
// late-bound callers by DISPID. Comparing one string per interface pins both together, so swapping
// two members fails even when their ids move with them.
TEST(VozadiTypeLibrary, MembersInVtableOrderWithTheirDispIds) {
  // Position and id are independent of each other. CreateLayer has id 1 but stands eighth, so the
  // ids must not be renumbered to follow the order, nor the members sorted by id.
  EXPECT_EQ(Order(vz::LayersManItf()),
            "GetLayerData=2 InsertData=3 ControlData=4 LayerPrototype=5 GetLayerIDByAlias=6 EnumStore=7 "
            "GetLayerNamedData=8 CreateLayer=1 CreateLayerByAlias=9 RefreshCache=10 RegisterPrototype=11 "
            "GetMapper=13 CreateLayerByAliasEx=12 CreateNewAdapter=14 PerformController=15 SystemProperties=16 "
            "GetControlConditions=17 GetMaskForAppliedType=18 ChangeAppliedTypeInDescriptor=19 "
            "GetAppliedTypeIDByName=20 GetBudgetsList=21 IsMultiBudgetOn=22 SetLayerLog=23 PerformController1=24 "
            "GetAppliedTypeProperty=25 CreateNewRegisterAdapter=26 Variables=27 CheckVariable=28 "
            "RefreshFactory=29 ");
  // Ids 1 to 58 each occur once, though not in sequence: Commit=5 comes after InnerObject=13, and
  // SolverCache=45 before GetHandbookForRecord=44.
  EXPECT_EQ(Order(vz::LayerItf()),
            "Manager=1 LayerId=2 Description=3 Customizer=4 LayerData=6 Clone=7 Open=8 OpenWithCalculate=9 "
            "OpenEmpty=10 Calculate=11 CalculateFromSource=12 InnerObject=13 Commit=5 Rollback=14 "
            "IsCalculatedLayer=15 SelectData=16 ShowModal=17 EditMode=18 CreateLayerCalculator=21 CheckData=19 "
            "ControlLayerData=20 ContextParams=22 BeginUpdates=23 EndUpdates=24 GetDetail=25 GetCaption=26 "
            "GetDetailsNames=27 GetExtendedContext=28 DoControl=29 FireEvent=30 LocateForDetail=31 "
            "IsFixedLineLayer=32 DisableEvents=33 EnableEvents=34 GetDetailByID=35 DeleteDetailByID=36 "
            "UpdatesPending=37 IsGeneralized=38 HasChangedDetails=39 IsMultiBudget=40 GetOptions=41 "
            "SetOptions=42 SetControlSources=43 SolverCache=45 GetHandbookForRecord=44 "
            "FilterDetailForCaption=46 ReplaceConstsInText=47 EntityManager=48 GroupDataAuto=49 "
            "CreateBuffer=50 GroupDataFromBuffer=51 DeleteAllData=52 LocateForBuffer=53 GroupDataInternal=54 "
            "CanAction=55 Attribute=56 GetRecordLinks=57 LinkRecord=58 ");
  // The register's ids begin at 101, clear of the 1 to 58 used by ILayer, so an id from one
  // interface does not name a member of the other. The list goes from 111 to 113; that gap is part
  // of the expectation.
  EXPECT_EQ(Order(vz::LayerRegisterItf()),
            "LayerData=101 ContextParams=102 Description=103 InnerObject=104 Manager=105 UpdatesPending=106 "
            "InternalLayer=107 SelectData=108 Commit=109 Rollback=110 ShowModal=111 BeginUpdates=113 "
            "EndUpdates=114 FireEvent=115 ImportData=116 GetCurrentData=117 EnumDimensionValues=118 "
            "SetDimensionFilter=119 SetDimensionOrder=120 DimensionChanged=121 GetDimensionKey=122 "
            "GetDimensionKeyStr=123 ResetDimensionFilter=124 Filter=125 PushFilter=126 PopFilter=127 ");
  EXPECT_EQ(Order(vz::LayerFieldsDescriptionItf()),
            "Manager=1 GetLinkedFieldList=2 Find=3 First=4 Next=5 Prior=6 Eof=7 RecordCount=8 Params=9 Data=10 "
            "Clone=11 ");
  // Id 5 is skipped here: HandbookCache has 6. Closing the gap would break callers that stored the
  // id.
  EXPECT_EQ(Order(vz::LayerCustomizerItf()),
            "CustomizeData=1 CustomizeGrid=2 LinkedFieldsList=3 GetLinkedFieldData=4 HandbookCache=6 ");
  // This interface is fetched by name, which gives a pointer to dereference. Its members again
  // stand out of id order, with Data=3 after Seek=7.
  EXPECT_EQ(Order(*TypeLibrary().FindInterface("ILayerPainter")),
            "PropsBuf=1 PropsNew=2 Read=4 Write=5 Seek=7 Data=3 Fields=6 Font=8 Fetch=9 Store=10 StartUpdates=12 ");
  // Optional arguments and their defaults.
  const MemberDesc* control = vz::LayerItf().FindMember("ControlLayerData");
  // Stops the test before a null description is dereferenced. The optional second argument is the
  // mode: later cases call ControlLayerData with an alias alone, and the checker then receives
  // mode 2.
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->params[1].IsOptional());
  EXPECT_EQ(vz::LayerItf().FindMember("LocateForBuffer")->params[1].defaultValue, AutoVariant(1));
  // By-reference matters to the caller: it has to pass a variable that the member can write into,
  // not only a value.
  EXPECT_TRUE(vz::LayerItf().FindMember("GetHandbookForRecord")->params[1].IsByRef());
}

// --- The project-item protocol (no database needed up to Init) --------------------

TEST(VozadiProjectItem, LayersManWithoutProject) {
  // The classes must be in the registry before an object can be made from its ProgID.
  vz::RegisterLayersManClasses();
  // The five known action codes and one unknown code, 7, each on a fresh object. All of them must
  // fail in the same way, so the missing project is noticed before the code is looked at. With a
  // project set, code 7 succeeds with an empty result, as the next case shows.
  for (int action : {paDoPrimary, paInit, paDone, paActivate, paDeActivate, 7}) {
    SCOPED_TRACE(action);
    auto obj = ClassRegistry().CreateDispatch("Vozadi.LayersMan");
    auto item = Query<IProjectItem>(obj);
    ASSERT_TRUE(item);
    // CanAction answers False without raising, while ExecAction for the same code raises. The two
    // are checked separately for that reason.
    EXPECT_FALSE(item->CanAction(action, AutoVariant()));
    try {
      // Reaching the line after this call means that nothing was thrown, so ADD_FAILURE reports
      // it. Its failure is recorded, not thrown, and the handler below does not see it.
      item->ExecAction(action, AutoVariant());
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Не установлена ссылка на project");
    }
    // Members with no manager fail naming LayersMan.
    try {
      DispCall(obj.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")});
      ADD_FAILURE() << "no error";
    } catch (const EOleException& e) {
      // The description is searched for the public class name, but the source must be exactly the
      // implementation's name, TLayersMan.
      EXPECT_NE(e.Description().find("LayersMan"), std::string::npos);
      EXPECT_EQ(e.Source(), "TLayersMan");
    }
  }
}

// A minimal subclass of the project-item base that counts and steers the protected hooks, so the
// protocol can be tested without a layers manager or a database. It carries ILayerCalculator
// because the base needs some interface to describe for dispatch; the two calculator methods are
// stubs.
class TProbeItem : public vz::TProjectAutoObject, public virtual vz::ILayerCalculator {
 public:
  // The second argument is the name that the base puts in brackets in its "not initialized" error,
  // checked below as [TProbeItem].
  TProbeItem() : TProjectAutoObject(vz::LayerCalculatorItf(), "TProbeItem") {}
  void CalcSumLayer(const std::string&) override {}
  int ShowModal(const std::string&) override { return 0; }
  // initAnswer is what the Init hook returns. lastParam starts at -1, a value no case passes, so
  // the 5 seen later can only have come through ExecAction.
  bool initAnswer = true;
  int inits = 0, dones = 0, lastParam = -1;

 protected:
  bool Init(int p) override {
    ++inits;
    lastParam = p;
    return initAnswer;
  }
  // Returns False on purpose: ExecAction(paDone) must answer True all the same, and a hook
  // returning True could not show the difference.
  bool Done(int) override {
    ++dones;
    return false;
  }
  // Takes the number that ExecAction converted from its Params argument. An argument that does not
  // convert raises an error before this hook is reached.
  bool Activate(int p) override { return p != 0; }
};

TEST(VozadiProjectItem, ProtocolOfTheBase) {
  auto probe = Make<TProbeItem>();
  // The calls go through the interface as a host would make them, while probe keeps access to the
  // counters of the same object.
  IProjectItem& item = *probe;
  Ptr<IProject> project = NewEmptyProject();
  // Before a project is set the answer is False. Once it is set, paInit and paDone become possible
  // and the other three codes stay False. The answer depends on the project and the code, not on
  // whether Init has run.
  EXPECT_FALSE(item.CanAction(paDoPrimary, AutoVariant()));
  item.Set_Project(project);
  EXPECT_TRUE(item.CanAction(paInit, AutoVariant()));
  EXPECT_TRUE(item.CanAction(paDone, AutoVariant()));
  for (int a : {paDoPrimary, paActivate, paDeActivate}) EXPECT_FALSE(item.CanAction(a, AutoVariant()));
  // Done before Init fails naming the class although CanAction said yes.
  EXPECT_THROW(
      {
        try {
          item.ExecAction(paDone, AutoVariant());
        } catch (const std::exception& e) {
          // The text is checked inside and the exception is then rethrown, because EXPECT_THROW
          // would report a failure if the handler swallowed it.
          EXPECT_STREQ(e.what(), "Объект не был инициализирован [TProbeItem]");
          throw;
        }
      },
      std::exception);
  // Init answering False still initializes; a second Init does not call it.
  probe->initAnswer = false;
  // The hook's False is handed back to the caller, yet the object counts as initialized
  // afterwards. The return value therefore cannot be used to tell whether Done is due.
  EXPECT_EQ(item.ExecAction(paInit, AutoVariant(5)), AutoVariant(false));
  EXPECT_TRUE(probe->Initialized());
  EXPECT_EQ(probe->lastParam, 5);
  // The text argument is no number and still causes no error: a repeated Init answers True without
  // converting its argument or calling the hook, so inits stays at 1. Compare paActivate below,
  // where the same text fails.
  EXPECT_EQ(item.ExecAction(paInit, AutoVariant("не число")), AutoVariant(true));
  EXPECT_EQ(probe->inits, 1);
  // An unknown code succeeds with an empty result.
  EXPECT_TRUE(item.ExecAction(7, AutoVariant()).IsEmpty());
  // Params that is no number fails with the conversion error.
  EXPECT_ANY_THROW(item.ExecAction(paActivate, AutoVariant("не число")));
  // With 1 the Activate hook returns True, and Active() then reports it.
  EXPECT_EQ(item.ExecAction(paActivate, AutoVariant(1)), AutoVariant(true));
  EXPECT_TRUE(probe->Active());
  // Done answers True whatever the hook says.
  EXPECT_EQ(item.ExecAction(paDone, AutoVariant()), AutoVariant(true));
  // Done clears the initialized state even though the hook returned False, and the hook ran
  // exactly once.
  EXPECT_FALSE(probe->Initialized());
  EXPECT_EQ(probe->dones, 1);
  // A stored project without the project-item interface fails the read.
  EXPECT_THROW(item.Get_Project(), EIntfCastError);
}

// --- On the database -------------------------------------------------------------

constexpr int kLayer = 7100;

// Doubles "X" into "Результат".
class TBaseControllerStandIn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // A null bag and a bag without X both count as X = 0. The case that runs the controller with
    // no parameter names relies on this and expects 0 back, not an error.
    int x = params && params->CheckValue("X") ? params->AsInteger("X") : 0;
    if (params) params->Set_Value("Результат", Variant(2 * x));
  }
};

// Fixture for the cases on the embedded database. The rows are inserted once for the whole suite,
// while the project, the hooks and the layers manager are renewed for each case. SetUp does not
// restore rows, so a case should remove what would disturb others and should not count on an
// amount that another case may have changed.
class VozadiDbTest : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    vz::RegisterLayersManClasses();
    auto qm = NewManager();
    // The layer under test: id 7100, found by its alias and stored in the table LayerData. The
    // other definition rows refer to it by this id.
    qm->ProcessQuery(false,
                     "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7100, 'Тест', 1, "
                     "'LayerData', 'Тест.Виды')");
    // DBName maps a layer field to its physical column. Scripts say 'Код', while the SQL checks in
    // the cases read IntField00.
    qm->ProcessQuery(false,
                     "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                     "FieldPosition) values (71001, 7100, 'Код', 'Код', 'IntField00', 1, 1, 1)");
    qm->ProcessQuery(false,
                     "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                     "FieldSize, FieldPosition) values (71002, 7100, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 0, 2)");
    // The status field holds an integer in IntField01, and EnumRef ties it to enumeration 7101. A
    // stored 2 can therefore be shown as 'Готово', which the named-data case tests.
    qm->ProcessQuery(false,
                     "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
                     "FieldPosition, EnumRef) values (71003, 7100, 'Статус', 'Статус', 'IntField01', 8, 2, 3, 7101)");
    qm->ProcessQuery(false, "insert into Enums (ID, Name) values (7101, 'Тест.Статусы')");
    qm->ProcessQuery(false, "insert into EnumValues (ID, EnumRef, Val, Name) values (71011, 7101, 1, 'Черновик')");
    qm->ProcessQuery(false, "insert into EnumValues (ID, EnumRef, Val, Name) values (71012, 7101, 2, 'Готово')");
    // The one data row of the layer: code 1, amount 10, status 2. Cases find it through the layer
    // by 'Код' = 1 and in SQL by ID 710001.
    qm->ProcessQuery(false,
                     "insert into LayerData (ID, LayerRef, IntField00, FloatField00, IntField01) values (710001, 7100, "
                     "1, 10, 2)");
  }

  void SetUp() override {
    // Saved before the two Install calls below, so that TearDown can put back what was there
    // before the test.
    saved_ = LayersManagerHooks();
    // Removes a layers manager that may be left from earlier work in this process; otherwise the
    // use counts of this case would start from someone else's.
    Drop();
    SetProcessCommandLine("/opt/vantor/vantor");
    InstallLayersManagerDataAccess();
    InstallLayerSaveAccess();
    // The save builders come in through the start-up table, as the library's
    // load puts them there.
    SetModuleInitRoutine("uLayerDataAccess", &InitModule_uLayerDataAccess);
    // The adapters meet the later units' services (the handbook form, the
    // layer calculator, the control form) only as each case puts them in:
    // the unit that registers the real ones stays out of the start-up,
    // whether this program has it linked or not.
    for (const TModuleInitEntry& row : ModuleInitTable())
      if (row.Name == kScreensServicesUnitVozadiTest) screensServices_ = row;
    // The row was copied into screensServices_ just above. Resetting first would lose the routine
    // that TearDown has to put back. With the unit kept out, cases can rely on errors such as the
    // missing TfLayerHandbookForm.
    ResetModuleInitRoutine(kScreensServicesUnitVozadiTest);
    project_ = NewProject();
    // Gives the project its connection to the test database. Layers managers reached through this
    // project need it, so it comes before any LayersMan is bound.
    project_->SetQueryManager(NewManager());
  }
  // Undoes SetUp: the project reference goes first, then the managers, and only then are the hooks
  // and start-up routines put back, so the managers are torn down with the hooks they worked with.
  void TearDown() override {
    project_ = nullptr;
    Drop();
    LayersManagerHooks() = saved_;
    ResetModuleInitRoutine("uLayerDataAccess");
    // A row that was only a placeholder had no routine to restore and is left as reset.
    if (!screensServices_.Placeholder) SetModuleInitRoutine(screensServices_.Name, screensServices_.Routine);
  }
  static constexpr const char* kScreensServicesUnitVozadiTest = "uLayerViews";
  TModuleInitEntry screensServices_;
  // Frees the process-wide layers manager however many uses are still open, as when a case failed
  // before its Done calls. It repeats until no manager is found; the limit of ten keeps a manager
  // that never goes away from hanging the run.
  static void Drop() {
    for (int guard = 0; guard < 10; ++guard) {
      Ptr<TLayersManager> m = FindLayersManager();
      if (!m) break;
      m->FreeManager();
    }
    // Runs after the managers are gone, since they may still use global variables while they are
    // being freed.
    FreeGlobalVars();
  }

  // A LayersMan bound to the project and initialized.
  Ptr<IDispatch> NewLayersMan() {
    // The order is fixed by the protocol: Set_Project first, because ExecAction without a project
    // raises an error, then paInit. The caller must later call Done() on the result, or its use of
    // the shared manager stays open.
    auto obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    auto item = Query<IProjectItem>(obj);
    item->Set_Project(project_);
    item->ExecAction(paInit, AutoVariant());
    return Query<IDispatch>(obj);
  }
  // Releasing the pointer is not the same as Done: this ends the object's use of the manager while
  // the object itself stays alive, which some cases then examine.
  static void Done(const Ptr<IDispatch>& man) { Query<IProjectItem>(man)->ExecAction(paDone, AutoVariant()); }

  // Turns a failing call into its description and a succeeding one into "no error", so a case can
  // compare texts. Only EOleException is caught; an exception of another type ends the test case,
  // showing that the component layer let it through.
  static std::string CallError(IDispatch* obj, const std::string& member, std::vector<AutoVariant> args) {
    try {
      DispCall(obj, member, std::move(args));
    } catch (const EOleException& e) {
      return e.Description();
    }
    return "no error";
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
};

TEST_F(VozadiDbTest, LayersManNotInitializedNamesItsClass) {
  auto obj = ClassRegistry().CreateDispatch("Vozadi.LayersMan");
  auto item = Query<IProjectItem>(obj);
  // A project is set here but Init is left out, which is the state this case is about.
  // NewLayersMan() would have done both.
  item->Set_Project(project_);
  EXPECT_TRUE(item->CanAction(paDone, AutoVariant()));
  EXPECT_FALSE(item->CanAction(paDoPrimary, AutoVariant()));
  try {
    item->ExecAction(paDone, AutoVariant());
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Объект не был инициализирован [TLayersMan]");
  }
  // A second paInit answers True as well and needs no second Done: the single paDone at the end
  // succeeds.
  EXPECT_EQ(item->ExecAction(paInit, AutoVariant()), AutoVariant(true));
  EXPECT_EQ(item->ExecAction(paInit, AutoVariant()), AutoVariant(true));
  EXPECT_TRUE(item->ExecAction(7, AutoVariant()).IsEmpty());
  EXPECT_EQ(item->ExecAction(paDone, AutoVariant()), AutoVariant(true));
}

// The count follows LayersMan objects, not calls. The first object is given the project twice, yet
// with the second object the count is 2, not 3. The first Done brings it to 1 and the second to 0,
// which frees the manager.
TEST_F(VozadiDbTest, TwoLayersManShareOneManagerAndTheSecondDoneFreesIt) {
  auto first = NewLayersMan();
  // SetProject again counts the use once.
  Query<IProjectItem>(first)->Set_Project(project_);
  auto second = NewLayersMan();
  // A raw pointer, valid only while a use is open. It must not be touched after the second Done.
  TLayersManager* m = vz::ManagerOf(first.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, vz::ManagerOf(second.get()));
  EXPECT_EQ(m->UseCount(), 2);
  Done(first);
  EXPECT_TRUE(FindLayersManager());
  // The manager is still alive at this point, held by the second object. The first fails all the
  // same because Done cut its own link.
  EXPECT_EQ(CallError(first.get(), "GetLayerIDByAlias", {AutoVariant("Тест.Виды")}),
            "LayersMan: менеджер слоёв не подключен (нет проекта или после Done)");
  Done(second);
  EXPECT_FALSE(FindLayersManager());
}

TEST_F(VozadiDbTest, AliasesAddedLaterAreFoundAndUnknownOnesGiveMinusOne) {
  auto man = NewLayersMan();
  EXPECT_EQ(DispCall(man.get(), "GetLayerIDByAlias", {AutoVariant("Тест.Виды")}), AutoVariant(kLayer));
  EXPECT_EQ(DispCall(man.get(), "GetLayerIDByAlias", {AutoVariant("Тест.Нет")}), AutoVariant(-1));
  // The row goes straight into the table after the manager has already answered for this layer
  // set, and RefreshCache is not called. The lookup below must still find it.
  auto qm = NewManager();
  qm->ProcessQuery(false,
                   "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7199, 'Поздний', 1, "
                   "'LayerData', 'Тест.Поздний')");
  // The alias is given in lower case although it was stored as 'Тест.Поздний': aliases compare
  // without regard to case, in Cyrillic too.
  EXPECT_EQ(DispCall(man.get(), "GetLayerIDByAlias", {AutoVariant("тест.поздний")}), AutoVariant(7199));
  // Removed by hand because the table outlives this case.
  qm->ProcessQuery(false, "delete from Vozadi where ID = 7199");
  Done(man);
}

TEST_F(VozadiDbTest, PerformControllerWritesBackIntoTheCallersObject) {
  RegisterController("Тест.Удвоить", Make<TBaseControllerStandIn>());
  auto man = NewLayersMan();
  // The same object is held here and passed to the call, so the result can be read from it without
  // a return value: X = 21 gives 42.
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("X", Variant(21));
  DispCall(man.get(), "PerformController", {AutoVariant("Тест.Удвоить"), AutoVariant(vars)});
  EXPECT_EQ(vars->Value("Результат").AsInt(), 42);

  // This variant takes names and values separately and returns a new variables object. A single
  // name may come with a plain value instead of an array: X = 5 gives 10.
  auto out = DispCall(man.get(), "PerformController1",
                      {AutoVariant("Тест.Удвоить"), AutoVariant("X"), AutoVariant(5)})
                 .AsItf<IVariables>();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Value("Результат").AsInt(), 10);
  // Several names are separated by commas and paired with the array by position. A gets 1 and X
  // gets 7, so the result is 14; pairing them the other way round would give 2.
  out = DispCall(man.get(), "PerformController1",
                 {AutoVariant("Тест.Удвоить"), AutoVariant("A,X"), AutoVariant::ArrayOf({1, 7}, 1)})
            .AsItf<IVariables>();
  EXPECT_EQ(out->Value("Результат").AsInt(), 14);

  // Two names against an array of one value are refused because of the count.
  EXPECT_EQ(CallError(man.get(), "PerformController1",
                      {AutoVariant("Тест.Удвоить"), AutoVariant("A,X"), AutoVariant::ArrayOf({1})}),
            "PerformController1: Число имён параметров не совпадает с числом параметров");
  EXPECT_EQ(CallError(man.get(), "PerformController1",
                      {AutoVariant("Тест.Удвоить"), AutoVariant("X"), AutoVariant::Null()}),
            "PerformController1: Не заданы параметры вызова!");
  // Two names with a single plain value are reported as parameters not given, the same text as for
  // Null above, not as a count mismatch.
  EXPECT_EQ(CallError(man.get(), "PerformController1",
                      {AutoVariant("Тест.Удвоить"), AutoVariant("A,X"), AutoVariant(1)}),
            "PerformController1: Не заданы параметры вызова!");
  // No names: the controller runs without parameters.
  out = DispCall(man.get(), "PerformController1", {AutoVariant("Тест.Удвоить"), AutoVariant(""), AutoVariant(1)})
            .AsItf<IVariables>();
  // The value 1 was passed but has no name to go under, so the controller finds no X and returns 2
  // * 0.
  EXPECT_EQ(out->Value("Результат").AsInt(), 0);
  Done(man);
}

// Follows an edit from a script's point of view: select, locate, write, post, commit. It then
// checks the identity rules of the adapter and ends with its release.
TEST_F(VozadiDbTest, LayerAdapterEditsCommitsAndReadsBack) {
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  ASSERT_TRUE(layer);
  EXPECT_EQ(DispGet(layer.get(), "LayerId"), AutoVariant(kLayer));
  // A newly created layer has to be told to read its rows. An empty variables object selects
  // without parameters.
  DispCall(layer.get(), "SelectData", {AutoVariant(CoVariables::Create())});
  auto data = DispGet(layer.get(), "LayerData").AsDispatch();
  // Asserted because the write below goes to the current record; if the row were not found, it
  // would change the wrong one or none.
  ASSERT_TRUE(DispCall(data.get(), "Locate", {AutoVariant("Код"), AutoVariant(1)}).AsBool());
  DispPut(data.get(), "FieldValue", AutoVariant(12.5), {AutoVariant("Сумма")});
  // Post ends the edit in memory only, after which UpdatesPending turns true. The table changes
  // with Commit, so the next check reads it with SQL and not through the layer.
  DispCall(data.get(), "Post");
  EXPECT_TRUE(DispGet(layer.get(), "UpdatesPending").AsBool());
  DispCall(layer.get(), "Commit");
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = 710001").AsDouble(), 12.5);

  // The manager of an adapter is its LayersMan; the wrapped layer is reached
  // by GUID and through the implementator interface.
  EXPECT_EQ(DispGet(layer.get(), "Manager").AsDispatch().get(), man.get());
  Ptr<IInterface> inner;
  // This GUID is a private way to the wrapped layer. UnwrapLayer() must lead to the very same
  // object, which the pointer comparison below confirms.
  ASSERT_EQ(QueryInterface(layer.get(), vz::kInternalLayerIid, inner), kOk);
  EXPECT_TRUE(Query<ILayer>(inner));
  EXPECT_EQ(vz::UnwrapLayer(layer.get()).get(), Query<ILayer>(inner).get());

  // InnerObject: a checked handle, never an address; it resolves only while
  // the adapter lives.
  int handle = DispGet(layer.get(), "InnerObject").AsInt();
  // Both sides are brought to IInterface before comparing, since pointers to different base
  // interfaces of one object may differ in value.
  EXPECT_EQ(vz::Handles::Resolve(handle).get(), static_cast<IInterface*>(Query<ILayer>(inner).get()));
  // A number that was not handed out resolves to nothing instead of being used as an address.
  EXPECT_FALSE(vz::Handles::Resolve(handle + 1000));

  EXPECT_EQ(CallError(layer.get(), "GroupDataAuto", {AutoVariant(CoVariables::Create()), AutoVariant("")}),
            "ILayer::GroupDataAuto: В Source передан неподходящий объект");
  EXPECT_FALSE(DispCall(layer.get(), "CanAction", {AutoVariant(4)}).AsBool());
  // The handbook form is missing because SetUp kept the unit uLayerViews out of the start-up
  // table. With that unit active this message would not appear.
  EXPECT_EQ(CallError(layer.get(), "ShowModal", {AutoVariant("x"), AutoVariant::Dispatch(nullptr)}),
            "ILayer.ShowModal: форма справочника слоя (TfLayerHandbookForm) не подключен");

  // Every reference taken from the adapter is dropped, so that it is really destroyed here. The
  // handle kept as a number must then resolve to nothing.
  inner = nullptr;
  data = nullptr;
  layer = nullptr;
  EXPECT_FALSE(vz::Handles::Resolve(handle));
  Done(man);
}

TEST_F(VozadiDbTest, GetLayerDataAnswersAnOwnedCopyOfTheRows) {
  auto man = NewLayersMan();
  auto data = DispCall(man.get(), "GetLayerData", {AutoVariant("Тест.Виды"), AutoVariant(CoVariables::Create())})
                  .AsDispatch();
  ASSERT_TRUE(data);
  // An owning adapter closes its dataset when it goes, so a caller has to keep the adapter for as
  // long as it reads the rows.
  EXPECT_TRUE(DispGet(data.get(), "OwnsData").AsBool());
  ASSERT_TRUE(DispCall(data.get(), "Locate", {AutoVariant("Код"), AutoVariant(1)}).AsBool());
  TStaticSet* copy = DataSetOfAdapter(data.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->UpdatesPending());  // every row unmodified
  // A second reference keeps the dataset object alive past its adapter, so its state can still be
  // looked at. Without it, the check below would read a destroyed object.
  Ptr<TStaticSet> keep(copy);
  data = nullptr;
  EXPECT_FALSE(keep->Active());  // the owning adapter freed its dataset
  // A params object that is no variables object is refused by interface.
  auto layerData = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  // A layer adapter is an object too, but not a variables object. The error must name the
  // interface that was expected.
  EXPECT_NE(CallError(man.get(), "GetLayerData", {AutoVariant("Тест.Виды"), AutoVariant(layerData)})
                .find("IVariables"),
            std::string::npos);
  Done(man);
}

TEST_F(VozadiDbTest, InsertDataSavesTransportedRowsAsNew) {
  auto man = NewLayersMan();
  // The incoming rows are built by hand and belong to no layer. They match the target layer by
  // field name and give only two of its three fields.
  auto rows = Make<TStaticSet>();
  rows->AddFieldDef("Код", TFieldType::ftInteger);
  rows->AddFieldDef("Сумма", TFieldType::ftFloat);
  rows->Open();
  rows->AppendRecord({Variant(9), Variant(3.5)});
  auto adapter = NewDataSetAdapter(rows, nullptr);
  // InsertData saves by itself: no Commit follows, and the row is found in the table at once.
  DispCall(man.get(), "InsertData", {AutoVariant("Тест.Виды"), AutoVariant(adapter)});
  EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = 9").AsInt(), 1);
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where IntField00 = 9").AsDouble(), 3.5);
  // Anything but a dataset adapter is refused.
  EXPECT_NE(CallError(man.get(), "InsertData", {AutoVariant("Тест.Виды"), AutoVariant(CoVariables::Create())})
                .find("IStaticSet"),
            std::string::npos);
  Done(man);
}

// The controls of a layer run through the layers manager's checker (a
// stand-in here, keeping to its contract: it marks the records of the layer
// it is given); their results are gathered by record and written back.
TEST_F(VozadiDbTest, ControlsRunThroughTheCheckerAndMarkTheRecords) {
  // Layer 7110 serves as the control layer. The LayerNeedControl row ties it to layer 7100, and
  // that tie is what the alias "*" later picks up.
  auto qm = NewManager();
  qm->ProcessQuery(false,
                   "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (7110, 'Контроль', 1, "
                   "'LayerData', 'Тест.Контроль')");
  qm->ProcessQuery(false, "insert into LayerNeedControl (ID, LayerRef, ControlRef) values (71101, 7100, 7110)");
  // The hooks are global and SetUp does not save this set, so the case keeps a copy and puts it
  // back itself.
  const TLayerSolverHooks savedHooks = LayerSolverHooks();
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  DispCall(layer.get(), "SelectData", {AutoVariant()});

  // Without a checker the member says which service is missing.
  LayerSolverHooks().ControlLayerData = nullptr;
  // The hook was just cleared, so the member has no checker to call. It must say so by name
  // instead of failing on an empty function.
  EXPECT_NE(CallError(layer.get(), "ControlLayerData", {AutoVariant("Тест.Контроль")}).find("TLayerChecker"),
            std::string::npos);

  // The checker below captures these by reference, so it must be taken out of the hooks before
  // they go out of scope. That happens near the end, where savedHooks is restored.
  std::vector<int> ids;
  std::string sources;
  LayerSolverHooks().ControlLayerData = [&](vt::ILayer& l, int id, int mode, IParamValues* params, bool,
                                            const Ptr<IInterface>&) {
    ids.push_back(id);
    // The script calls here pass no mode, so this checks that the default of the optional argument
    // reaches the checker as 2.
    EXPECT_EQ(mode, 2);
    // Three outcomes are kept apart: "-" for no bag at all, an empty text for a bag without names,
    // and otherwise the first name in it.
    sources = params ? params->GetNames().empty() ? "" : params->GetNames().front() : "-";
    TStaticSet* data = l.GetData();
    TField* code = data->FieldByName("Код");
    TField* result = data->FieldByName("ControlResult");
    TField* message = data->FieldByName("ControlMessage");
    // The two control fields are read-only for ordinary use, so the checker must lift that before
    // it can write its marks.
    result->SetReadOnly(false);
    message->SetReadOnly(false);
    for (data->First(); !data->Eof(); data->Next()) {
      data->Edit();
      // Code 1 is the forbidden one and gets result 3 with a message; other codes get 1 and no
      // message. The id in the message shows later which control layer wrote it.
      const bool bad = code->AsInteger() == 1;
      result->SetValue(Variant(bad ? 3 : 1));
      message->SetAsString(bad ? "Код 1 запрещён (" + std::to_string(id) + ")" : "");
      data->Post();
    }
    // Returns True even when records were marked bad. The calls below still answer False, so the
    // outcome comes from the marks in the records and not from this value.
    return true;
  };
  // Clears the ids first, so that each call is compared with its own list and not with what
  // earlier calls left.
  const auto control = [&](const char* alias) {
    ids.clear();
    return DispCall(layer.get(), "ControlLayerData", {AutoVariant(alias)}).AsBool();
  };
  // A list of aliases (an unknown one reaches the checker as -1).
  EXPECT_FALSE(control("Тест.Контроль, Нет.Такого"));
  // The list is split at the comma and the blank after it does not count. The unknown alias is not
  // dropped: it reaches the checker as -1, in its place.
  EXPECT_EQ(ids, (std::vector<int>{7110, -1}));
  TStaticSet* data = vz::UnwrapLayer(layer.get())->GetData();
  data->First();
  // The one row was checked twice. Its result stays 3 and the two messages are joined in order,
  // each followed by a comma, including the last.
  EXPECT_EQ(data->FieldByName("ControlResult")->AsInteger(), 3);
  EXPECT_EQ(data->FieldByName("ControlMessage")->AsString(), "Код 1 запрещён (7110),Код 1 запрещён (-1),");
  // "*": the control layers the description registers.
  EXPECT_FALSE(control("*"));
  EXPECT_EQ(ids, std::vector<int>{7110});
  // The bag was present but held no names, since no sources have been given yet.
  EXPECT_EQ(sources, "");
  // Sources serve one call.
  Ptr<IVariables> given = CoVariables::Create();
  // The source is the layer itself, converted from the script's variant to the internal one under
  // the name the checker should see.
  given->SetValue("Исходный", FromAutoVariant(AutoVariant(layer)));
  DispCall(layer.get(), "SetControlSources", {AutoVariant(Query<IDispatch>(given))});
  control("Тест.Контроль");
  EXPECT_EQ(sources, "Исходный");
  // The same call again, without SetControlSources in between: the sources were used up by the
  // first call.
  control("Тест.Контроль");
  EXPECT_EQ(sources, "");

  // ILayersMan.ControlData: rows given as a dataset, checked as new rows of
  // the layer; nothing is saved.
  auto rows = Make<TStaticSet>();
  rows->AddFieldDef("Код", TFieldType::ftInteger);
  rows->AddFieldDef("Сумма", TFieldType::ftFloat);
  rows->Open();
  rows->AppendRecord({Variant(5), Variant(1.5)});
  auto adapter = NewDataSetAdapter(rows, nullptr);
  // This call does not go through the control() helper, so the ids are cleared by hand.
  ids.clear();
  EXPECT_TRUE(DispCall(man.get(), "ControlData",
                       {AutoVariant("Тест.Виды"), AutoVariant(adapter), AutoVariant("Тест.Контроль")})
                  .AsBool());
  EXPECT_EQ(ids, std::vector<int>{7110});
  // The row is added to the dataset behind the same adapter, so the second call sees both rows.
  // Code 5 alone passed; with code 1 beside it the answer turns to False.
  rows->AppendRecord({Variant(1), Variant(2.5)});
  EXPECT_FALSE(DispCall(man.get(), "ControlData",
                        {AutoVariant("Тест.Виды"), AutoVariant(adapter), AutoVariant("Тест.Контроль")})
                   .AsBool());
  EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = 5").AsInt(), 0);

  // Takes the checker with its captured references out of the global hooks. The extra definition
  // rows are deleted below for the same reason: both outlive the case.
  LayerSolverHooks() = savedHooks;
  layer = nullptr;
  Done(man);
  qm->ProcessQuery(false, "delete from LayerNeedControl where ID = 71101");
  qm->ProcessQuery(false, "delete from Vozadi where ID = 7110");
}

TEST(VozadiHostAdapters, VariablesAreDispatchableAndCachesShowNoData) {
  Ptr<IVariables> vars = CoVariables::Create();
  auto d = Query<IDispatch>(vars);
  ASSERT_TRUE(d);
  DispPut(d.get(), "Value", AutoVariant("x"), {AutoVariant("Имя")});
  // Written as "Имя" through dispatch and read as "имя" directly: both sides share one object, and
  // names ignore case.
  EXPECT_EQ(vars->Value("имя").AsString(), "x");
  EXPECT_EQ(DispGet(d.get(), "Count"), AutoVariant(1));

  Ptr<IVariables> cache = NewPlainVariables();
  cache->SetValue("Слой.Поле", Variant(5));
  cache->SetValue("Пусто", Variant::Null());
  // Scripts get a separate view of a cache in which each value reads "Нет данных", so the stored 5
  // is not shown. The dot in a name becomes a comma, so "Слой.Поле" must be asked for as
  // "Слой,Поле". A null cache gives a null view.
  Ptr<IVariables> shown = vz::CacheForScripts(cache.get());
  EXPECT_EQ(shown->Value("Слой,Поле").AsString(), "Нет данных");
  EXPECT_EQ(shown->Value("Пусто").AsString(), "Нет данных");
  EXPECT_FALSE(vz::CacheForScripts(nullptr));
}

TEST_F(VozadiDbTest, AdaptersLoseTheirManagerWhenTheLayersManGoes) {
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  // Both the Done and the release matter here. The layer adapter outlives its LayersMan without
  // holding it, so its Manager must then read as empty and not as a stale pointer.
  Done(man);
  man = nullptr;
  EXPECT_FALSE(DispGet(layer.get(), "Manager").AsDispatch());
}

TEST_F(VozadiDbTest, FormulaSplitsAt512CharactersAndReadsBackJoined) {
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  auto fields = DispGet(DispGet(layer.get(), "Description").AsDispatch().get(), "Fields").AsDispatch();
  // Find moves the field list to 'Сумма'. The Params calls below act on that current field.
  ASSERT_TRUE(DispCall(fields.get(), "Find", {AutoVariant("Сумма")}).AsBool());
  std::string ch = "ф";  // two bytes: the cut counts characters
  // One length on the limit and one just over it. At 512 the text fits in the first part; at 513
  // one character goes to Formula2.
  for (int n : {512, 513}) {
    SCOPED_TRACE(n);
    std::string text;
    // The last character is a Latin Z, one byte against two for the others. The text of 512
    // characters has 511 * 2 + 1 = 1023 bytes, so a cut counted in bytes would split it long
    // before the end and Formula2 would not be empty.
    for (int i = 0; i < n; ++i) text += i == n - 1 ? std::string("Z") : ch;
    DispPut(fields.get(), "Params", AutoVariant(text), {AutoVariant("Formula")});
    // Read under a lower-case name, which must give both parts joined again as one text.
    EXPECT_EQ(DispGet(fields.get(), "Params", {AutoVariant("formula")}).AsString(), text);
    EXPECT_EQ(DispGet(fields.get(), "Params", {AutoVariant("Formula2")}).AsString(), n == 512 ? "" : "Z");
  }
  EXPECT_EQ(DispGet(fields.get(), "Params", {AutoVariant("AppliedTypeContextName")}).AsString(), "");
  Done(man);
}

// A register stand-in: a real layer that also answers the register's
// internal interface by GUID.
class TRegisterStandIn : public TBaseObject, public virtual ILayerRegisterInternal, public virtual IGuidQuery {
 public:
  explicit TRegisterStandIn(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  // Keeps the layer it was given and answers True for import type 1 alone, so the test can tell
  // that the answer is passed through and not fixed.
  bool ImportData(const Ptr<ILayer>& layer, int importType) override {
    imported = layer.get();
    return importType == 1;
  }
  void GetCurrentData(const Ptr<IVariables>&, int) override { ++currentData; }
  // Hands out the wrapped layer for the internal-layer GUID. For other GUIDs nothing is assigned,
  // and the result says whether out holds an object.
  bool QueryByGuid(const TGuid& iid, Ptr<IInterface>& out) override {
    if (iid == vz::kInternalLayerIid) out = layer_;
    return static_cast<bool>(out);
  }
  // Kept as a raw pointer for comparing identities only; it does not hold the layer.
  ILayer* imported = nullptr;
  int currentData = 0;

 private:
  Ptr<ILayer> layer_;
};

TEST_F(VozadiDbTest, RegisterAdapterResolvesNamesAsILayerAndServesItsOwnByVtable) {
  auto man = NewLayersMan();
  Ptr<ILayer> layer;
  // Made directly by the layers manager, so this is the internal layer and not a script adapter.
  GetLayersManager()->CreateLayer(Variant("Тест.Виды"), layer);
  auto reg = Make<TRegisterStandIn>(layer);
  auto adapter = Query<vz::ILayersMan>(man)->CreateNewRegisterAdapter(Ptr<IInterface>(static_cast<IGuidQuery*>(reg.get())));
  ASSERT_TRUE(adapter);
  // Late binding follows ILayer: GetCurrentData is an unknown name ...
  std::vector<std::string> names{"GetCurrentData"};
  std::vector<DispId> ids(1);
  EXPECT_EQ(adapter->GetIDsOfNames(names, ids), kUnknownName);
  // The name resolves to 2, the id of LayerId in ILayer's table. The register's own ids would
  // begin at 101.
  EXPECT_EQ(DispIdOf(adapter.get(), "LayerId"), 2);
  // ... while the register's interface serves it.
  adapter->GetCurrentData(nullptr);
  EXPECT_EQ(reg->currentData, 1);
  EXPECT_FALSE(adapter->Get_InternalLayer());
  // ImportData answers the register's outcome.
  auto other = Query<vz::ILayersMan>(man)->CreateLayerByAlias("Тест.Виды");
  EXPECT_TRUE(adapter->ImportData(other, 1));
  EXPECT_FALSE(adapter->ImportData(other, 2));
  // The register must receive the unwrapped layer, not the adapter the caller passed.
  EXPECT_EQ(reg->imported, vz::UnwrapLayer(other.get()).get());
  // The register's own interface is reached by GUID through the adapter.
  Ptr<IInterface> r;
  EXPECT_EQ(QueryInterface(adapter.get(), vz::kInternalLayerRegisterIid, r), kOk);
  // Through the dispatch of ILayerRegister the member is there.
  auto regDisp = dynamic_cast<TDispatchImpl*>(adapter.get())->DispatchFor(IidOf<vz::ILayerRegister>());
  // The same adapter has a second dispatch for ILayerRegister. There GetCurrentData is a known
  // name, and the call brings the counter from 1 to 2.
  ASSERT_TRUE(regDisp);
  DispCall(regDisp.get(), "GetCurrentData", {AutoVariant::Dispatch(nullptr)});
  EXPECT_EQ(reg->currentData, 2);
  Done(man);
}

TEST_F(VozadiDbTest, ConnectChecksTheWorkplacesLoginAndDatabase) {
  auto man = NewLayersMan();
  // The workplace is described by functions, not values, so login, database and LayersMan can be
  // asked for when they are needed. The layersMan function holds a reference to man until it is
  // replaced further down.
  TWorkplaceInfo info;
  info.userLogin = [] { return std::string("ivanov"); };
  info.database = [] { return std::string("/srv/budget.fdb"); };
  info.layersMan = [man] { return Ptr<IInterface>(man); };
  RegisterWorkplaceClass(info);
  auto ao = ClassRegistry().CreateDispatch("Vozadi.LayersMan_AutoObject");
  struct Case {
    const char *base, *login;
    int code;
  };
  // An empty base or login is not compared, so the first row connects. A login matches without
  // regard to case: "IVANOV" against "ivanov" gives 0. A wrong login answers 3 and a wrong
  // database 4. The answer is a code, not an error.
  for (const Case& c : std::vector<Case>{{"", "", 0},
                                         {"/srv/budget.fdb", "IVANOV", 0},
                                         {"", "petrov", 3},
                                         {"/other.fdb", "ivanov", 4}}) {
    SCOPED_TRACE(std::string(c.base) + "|" + c.login);
    EXPECT_EQ(DispCall(ao.get(), "Connect", {AutoVariant(c.base), AutoVariant(c.login), AutoVariant("secret")}),
              AutoVariant(c.code));
  }
  // The last row of the table failed, so a successful connection is made again before the
  // properties are read.
  DispCall(ao.get(), "Connect", {AutoVariant(""), AutoVariant(""), AutoVariant("")});
  EXPECT_EQ(DispGet(ao.get(), "LayersManager").AsDispatch().get(), man.get());
  EXPECT_FALSE(DispGet(ao.get(), "Project").AsInterface());
  DispCall(ao.get(), "Disconnect");
  EXPECT_FALSE(DispGet(ao.get(), "LayersManager").AsDispatch());
  // A workplace that has no LayersMan to offer answers 2, even though nothing was given that could
  // mismatch. Registering again replaces the earlier description.
  info.layersMan = [] { return Ptr<IInterface>(); };
  RegisterWorkplaceClass(info);
  EXPECT_EQ(DispCall(ao.get(), "Connect", {AutoVariant(""), AutoVariant(""), AutoVariant("")}), AutoVariant(2));
  // The registry belongs to the whole process, and the registered functions would otherwise stay
  // reachable in later cases.
  ClassRegistry().Unregister("Vantor.Workplace");
  Done(man);
}

// --- The enum store, named data and the layer's faces through LayersMan -------------

TEST_F(VozadiDbTest, EnumStoreAnswersByNameOrIdentifierUntilItsLayersManGoes) {
  auto man = NewLayersMan();
  auto store = DispGet(man.get(), "EnumStore").AsDispatch();
  ASSERT_TRUE(store);
  EXPECT_EQ(DispGet(store.get(), "Manager").AsDispatch().get(), man.get());
  // Only a text selects by name; a number (or a number as I2) is the identifier.
  struct Case {
    // The key is a variant on purpose: its type decides whether it is taken as a name or as an
    // identifier.
    AutoVariant key;
    int value;
    const char* name;
  };
  // Nothing found is an empty text, not an error. The text "7101" is looked up as a name and finds
  // no enumeration, while the number 7101 does; the value 5 does not exist in it.
  for (const Case& c : std::vector<Case>{{AutoVariant("Тест.Статусы"), 2, "Готово"},
                                         {AutoVariant("тест.статусы"), 1, "Черновик"},
                                         {AutoVariant(7101), 1, "Черновик"},
                                         {AutoVariant::I2(7101), 2, "Готово"},
                                         {AutoVariant("7101"), 2, ""},
                                         {AutoVariant(7101), 5, ""}}) {
    SCOPED_TRACE(c.key.AsString() + "/" + std::to_string(c.value));
    EXPECT_EQ(DispCall(store.get(), "GetName", {c.key, AutoVariant(c.value)}).AsString(), c.name);
  }
  // The reverse lookup ignores case too: "готово" finds the value 2 stored as 'Готово'. A name
  // that is not there gives -1.
  EXPECT_EQ(DispCall(store.get(), "GetValue", {AutoVariant("Тест.Статусы"), AutoVariant("готово")}), AutoVariant(2));
  EXPECT_EQ(DispCall(store.get(), "GetValue", {AutoVariant(7101), AutoVariant("Нет")}), AutoVariant(-1));
  // One text holds the whole enumeration as name=value pairs, separated by commas without blanks.
  EXPECT_EQ(DispCall(store.get(), "GetNames", {AutoVariant(7101)}).AsString(), "Черновик=1,Готово=2");
  EXPECT_EQ(DispCall(store.get(), "GetEnumIDByName", {AutoVariant("ТЕСТ.СТАТУСЫ")}), AutoVariant(7101));
  EXPECT_EQ(DispCall(store.get(), "GetEnumIDByName", {AutoVariant("Нет")}), AutoVariant(-1));
  // A text that is no enumeration's name is not taken for a number; an
  // object does not convert to an identifier.
  EXPECT_EQ(DispCall(store.get(), "GetEnumIDByName", {AutoVariant("7101")}), AutoVariant(-1));
  EXPECT_NE(CallError(store.get(), "GetName", {AutoVariant(CoVariables::Create()), AutoVariant(1)}), "no error");
  // The adapter does not hold the store: once its LayersMan is done it fails
  // naming the store.
  Done(man);
  // The script still holds the store adapter after Done. The call must fail with a message and not
  // reach a store that has gone.
  EXPECT_EQ(CallError(store.get(), "GetName", {AutoVariant(7101), AutoVariant(1)}),
            "IEnumStore.GetName: хранилище перечислений (TEnumStore) больше недоступно");
}

TEST_F(VozadiDbTest, GetLayerNamedDataGivesEnumerationsByName) {
  auto man = NewLayersMan();
  auto data = DispCall(man.get(), "GetLayerNamedData", {AutoVariant("Тест.Виды"), AutoVariant(CoVariables::Create())})
                  .AsDispatch();
  ASSERT_TRUE(data);
  EXPECT_TRUE(DispGet(data.get(), "OwnsData").AsBool());
  ASSERT_TRUE(DispCall(data.get(), "Locate", {AutoVariant("Код"), AutoVariant(1)}).AsBool());
  // The row stores 2 and the copy shows the text of that value. GetLayerData below gives the same
  // field as the number 2.
  EXPECT_EQ(DispGet(data.get(), "FieldValue", {AutoVariant("Статус")}).AsString(), "Готово");
  // Replacing numbers with names must not make the copy look edited, or saving it could write rows
  // that nobody changed.
  EXPECT_FALSE(DataSetOfAdapter(data.get())->UpdatesPending());
  // GetLayerData keeps the value.
  data = DispCall(man.get(), "GetLayerData", {AutoVariant("Тест.Виды"), AutoVariant(CoVariables::Create())})
             .AsDispatch();
  ASSERT_TRUE(DispCall(data.get(), "Locate", {AutoVariant("Код"), AutoVariant(1)}).AsBool());
  EXPECT_EQ(DispGet(data.get(), "FieldValue", {AutoVariant("Статус")}).AsInt(), 2);
  Done(man);
}

TEST_F(VozadiDbTest, LayerAdapterReachesTextsContextAndRecordLinks) {
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  Ptr<IVariables> vars = CoVariables::Create();
  // The parameter given at selection stays with the layer as context. It fills the <Год>
  // placeholder in texts and turns up again in the extended context.
  vars->SetValue("Год", Variant(2021));
  DispCall(layer.get(), "SelectData", {AutoVariant(vars)});
  EXPECT_EQ(DispCall(layer.get(), "ReplaceConstsInText", {AutoVariant("Отчёт за <Год> год")}).AsString(),
            "Отчёт за 2021 год");
  auto context = DispCall(layer.get(), "GetExtendedContext").AsItf<IVariables>();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->Value("Год").AsInt(), 2021);
  // LinkRecord hands a variables object to the layer as it is: its values
  // are checked before anything is built.
  Ptr<IVariables> ids = CoVariables::Create();
  // A list of ids in which "x" is no number. The error has to quote the offending part.
  ids->SetValue("RightID", Variant("7,x"));
  ids->SetValue("RightLayer", Variant(kLayer));
  EXPECT_NE(CallError(layer.get(), "LinkRecord", {AutoVariant(ids), AutoVariant(3), AutoVariant(2)}).find("x"),
            std::string::npos);
  // Keys with a variables object are refused by the layer.
  EXPECT_EQ(CallError(layer.get(), "LinkRecord", {AutoVariant(ids), AutoVariant(3), AutoVariant(0), AutoVariant("ID")}),
            "TLayer::LinkRecord: несовместимый набор параметров: ключи связи и перечень ID");
  Done(man);
}

// Puts the layer of the bag into "Результат".
class TLayerEcho : public TBaseObject, public virtual IController {
 public:
  // Holds the layer for as long as the controller stays registered.
  explicit TLayerEcho(Ptr<ILayer> layer) : layer_(std::move(layer)) {}
  void Perform(IParamValues* params) override { params->Set_Value("Результат", Variant(Ptr<IInterface>(layer_))); }

 private:
  Ptr<ILayer> layer_;
};

// Counts its runs, so a test can see how often an event fired.
class TEventCount : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override { ++count; }
  int count = 0;
};

TEST_F(VozadiDbTest, InternalLayersAnswerTheirAdapterThroughTheProjectsLayersMan) {
  auto man = NewLayersMan();
  Ptr<ILayer> layer;
  GetLayersManager()->CreateLayer(Variant("Тест.Виды"), layer);
  // The internal layer also answers as an implementator. GetObject() gives the layer itself,
  // whereas GetImplementator() gives the object that stands for it towards scripts.
  auto impl = Query<IImplementator>(layer);
  ASSERT_TRUE(impl);
  EXPECT_EQ(impl->GetObject().AsItf<ILayer>().get(), layer.get());
  // The object-adapter pair used below belongs to the class TLayer, so the test needs the concrete
  // type.
  auto* t = dynamic_cast<TLayer*>(layer.get());
  ASSERT_NE(t, nullptr);
  // Without a LayersMan in the project there is no adapter: the layer
  // stands for itself and no update bracket opens.
  EXPECT_EQ(impl->GetImplementator().AsItf<ILayer>().get(), layer.get());
  EXPECT_FALSE(t->GetObjectAdapterItf());

  // From here on the project knows a LayersMan, and the same GetImplementator() call answers with
  // an adapter instead of the layer itself.
  project_->SetService("ILayersMan", Ptr<IInterface>(man));
  auto face = impl->GetImplementator().AsItf<IDispatch>();
  ASSERT_TRUE(face);
  EXPECT_EQ(DispGet(face.get(), "LayerId"), AutoVariant(kLayer));
  EXPECT_EQ(vz::UnwrapLayer(face.get()).get(), layer.get());
  // The object-adapter face brackets the client's work with the update events.
  auto begin = Make<TEventCount>();
  auto end = Make<TEventCount>();
  layer->ConnectController("НачалоИзменений", begin);
  layer->ConnectController("ОкончаниеИзменений", end);
  // Fetching the adapter fires the begin event and releasing it fires the end event, so the two
  // calls must be paired. Each counter stands at exactly 1.
  EXPECT_TRUE(Query<IDispatch>(t->GetObjectAdapterItf()));
  EXPECT_EQ(begin->count, 1);
  t->ReleaseObjectAdapterItf();
  EXPECT_EQ(end->count, 1);
  // A layer handed back to the caller of a controller arrives as its adapter.
  RegisterController("Тест.ДайСлой", Make<TLayerEcho>(layer));
  auto out = DispCall(man.get(), "PerformController1", {AutoVariant("Тест.ДайСлой"), AutoVariant(""), AutoVariant(1)})
                 .AsItf<IVariables>();
  auto echoed = out->Value("Результат").AsItf<IDispatch>();
  ASSERT_TRUE(echoed);
  EXPECT_EQ(DispGet(echoed.get(), "LayerId"), AutoVariant(kLayer));
  // Takes the LayersMan out of the project again, so that the project does not go on holding it
  // after Done.
  project_->SetService("ILayersMan", nullptr);
  Done(man);
}

// A calculator of the grid unit as its contract states it.
class TCalculatorStandIn : public TBaseObject, public virtual ILayerSumCalculator {
 public:
  // The log belongs to the test and has to outlive the calculator, which writes to it even while
  // it is being freed.
  explicit TCalculatorStandIn(std::vector<std::string>* log) : log_(log) {}
  void CalcSumLayer(const std::string& ids) override { log_->push_back("sum " + ids); }
  int ShowModal(const std::string& caption) override {
    log_->push_back("show " + caption);
    return 3;
  }

 protected:
  // Runs when the object is released, and so lets the test see the moment of release as a last log
  // entry.
  void DoFinalize() override { log_->push_back("freed"); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(VozadiDbTest, CalculatorAdapterForwardsAndFreesItsCalculator) {
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  // No calculator class is registered yet, so the call must name what is missing. The factory
  // follows just below.
  EXPECT_EQ(CallError(layer.get(), "CreateLayerCalculator", {}),
            "ILayer.CreateLayerCalculator: калькулятор слоя (TLayerCalculator) не подключен");
  std::vector<std::string> log;
  ILayer* given = nullptr;
  // The factory captures local variables by reference. It is unregistered before the case ends,
  // because the object factory is global.
  ObjectFactory().RegisterFactory(
      kLayerCalculatorClass,
      Make<TClassFactory>(kLayerCalculatorClass, [&](IParamValues* bag) -> Ptr<IInterface> {
        // The new calculator gets its layer in the bag under "Слой". The check below shows that
        // this is the internal layer and not the adapter.
        given = bag->AsItf<ILayer>("Слой").get();
        // The temporary pointer from Make lives to the end of this statement, long enough for the
        // returned pointer to take its own reference.
        return Ptr<IInterface>(static_cast<ILayerSumCalculator*>(Make<TCalculatorStandIn>(&log).get()));
      }));
  auto calc = DispCall(layer.get(), "CreateLayerCalculator").AsDispatch();
  ASSERT_TRUE(calc);
  EXPECT_EQ(given, vz::UnwrapLayer(layer.get()).get());
  DispCall(calc.get(), "CalcSumLayer", {AutoVariant("1,2")});
  EXPECT_EQ(DispCall(calc.get(), "ShowModal", {AutoVariant("Итоги")}), AutoVariant(3));
  // The adapter holds the last reference, so dropping it must free the calculator. "freed"
  // therefore has to be the last entry in the log.
  calc = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"sum 1,2", "show Итоги", "freed"}));
  ObjectFactory().UnregisterFactory(kLayerCalculatorClass);
  Done(man);
}

// A call context of CoreBase for the database cases.
struct TModuleCall : IDravoCallContext {
  // The receiver, the arguments and one value that serves both ways: GetResult leaves its answer
  // in it, and SetResult reads from it what is to be assigned.
  Ptr<IInterface> self;
  std::vector<Variant> params;
  Variant value;
  IInterface* SelfObject() override { return self.get(); }
  int ValueAsInteger() override { return value.AsInt(); }
  void SetValueInteger(int v) override { value = Variant(v); }
  std::string ValueAsString() override { return value.AsString(); }
  void SetValueString(const std::string& v) override { value = Variant(v); }
  void SetValueObject(IInterface* o) override { value = Variant(Ptr<IInterface>(o)); }
  Variant Value() override { return value; }
  void SetValue(const Variant& v) override { value = v; }
  int ParamAsInteger(int i) override { return Param(i).AsInt(); }
  std::string ParamAsString(int i) override { return Param(i).AsString(); }
  // An argument that is no interface becomes null instead of a conversion error.
  Ptr<IInterface> ParamAsInterface(int i) override { return Param(i).IsInterface() ? Param(i).AsInterface() : nullptr; }
  // An index past the last argument gives an empty value, so optional parameters can be left out.
  Variant Param(int i) override { return i < static_cast<int>(params.size()) ? params[i] : Variant(); }
  int ParamCount() override { return static_cast<int>(params.size()); }
};

// СохранитьОбъектДанных and УдалитьОбъектДанных of CoreBase save through
// "LayersEntityManager": an entity of the manager's own list of the alias,
// and one of another copy of that layer (a layer a script opened through
// its adapter); under an alias of no layer nothing is saved.
TEST_F(VozadiDbTest, CoreBaseSavesAndDeletesEntitiesOfALayerThroughTheEntityManager) {
  auto man = NewLayersMan();
  Ptr<IDravoModule> module(Make<TMainImpl>());
  // Runs a member of the module and returns what it left in the context. The helper takes the type
  // first and the id second, while GetResult wants the id before the type.
  const auto call = [&](int type, int id, std::vector<Variant> params, Ptr<IInterface> self = nullptr) {
    TModuleCall c;
    c.self = std::move(self);
    c.params = std::move(params);
    module->GetResult(c, id, type, static_cast<int>(c.params.size()));
    return c.value;
  };
  // Writes one attribute of an entity through the indexed member 1: the attribute name travels as
  // the parameter and the new content as the value. It changes the entity only; a save call has to
  // follow.
  const auto assign = [&](const Ptr<IInterface>& entity, const char* name, const Variant& value) {
    TModuleCall c;
    c.self = entity;
    c.params = {Variant(std::string(name))};
    c.value = value;
    module->SetResult(c, 1, cbEntity, 1);
  };
  const Variant alias(std::string("Тест.Виды"));
  auto qm = NewManager();
  // A second row, code 2 with the amount 20, so that two entities from different sources can be
  // told apart. The delete at the end of the case removes it again.
  qm->ProcessQuery(false,
                   "insert into LayerData (ID, LayerRef, IntField00, FloatField00, IntField01) values (710002, 7100, "
                   "2, 20, 1)");

  // A layer opened through its adapter; the entity of its current record.
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  DispCall(layer.get(), "SelectData", {AutoVariant()});
  auto data = DispCall(layer.get(), "LayerData").AsDispatch();
  ASSERT_TRUE(DispCall(data.get(), "Locate", {AutoVariant("Код"), AutoVariant(1)}).AsBool());
  // Member 5 gives the entity of the layer's current record, which is why Locate had to come
  // first.
  Ptr<IInterface> entity = call(0, 5, {Variant(Ptr<IInterface>(layer))}).AsInterface();
  ASSERT_TRUE(entity);
  assign(entity, "Сумма", Variant(15.5));
  // Member 2 saves the entity under the alias of its layer. The amount is then read with SQL,
  // which shows that 15.5 has reached the table.
  call(0, 2, {Variant(entity), alias});
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = 710001").AsDouble(), 15.5);

  // The manager's own list of the alias.
  auto manager = ObjectFactory().GetObjectAs<ILayersEntityManager>("LayersEntityManager");
  ASSERT_TRUE(manager);
  Ptr<ILayerEntityListEx> list = manager->GetEntities("Тест.Виды");
  ASSERT_TRUE(list);
  // Searches the manager's list for the row with code 2. Elements that are not entities are passed
  // over, and the assertion below stops the test if none matches.
  Ptr<IInterface> own;
  for (int i = 0; i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>(); e && e->Get_AttributeValue("Код").AsInt() == 2) own = e;
  ASSERT_TRUE(own);
  assign(own, "Сумма", Variant(25.0));
  call(0, 2, {Variant(own), alias});
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = 710002").AsDouble(), 25.0);

  // Named with an alias of no layer: the layers manager's error, nothing saved.
  assign(entity, "Сумма", Variant(99.0));
  EXPECT_THROW(call(0, 2, {Variant(entity), Variant(std::string("Тест.Нет"))}), std::exception);
  // The entity carries 99 in memory, but the refused save must leave the table at the earlier
  // 15.5.
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = 710001").AsDouble(), 15.5);

  // Deleting: the record goes from the table.
  call(0, 3, {Variant(own), alias});
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = 710002").AsInt(), 0);

  // Entities, lists and adapters are released before Done, while the layers manager they came from
  // still exists.
  entity = nullptr;
  own = nullptr;
  list = nullptr;
  data = nullptr;
  layer = nullptr;
  Done(man);
}

// Stand-ins of the later units, keeping to the contracts the faces call:
// the handbook form, the control form with its switch "Показать все", the
// checker's DoControl and control rules, the report path provider and the
// report dereference object.
class THandbookFormStandIn : public TBaseObject, public virtual ILayerHandbookForm {
 public:
  explicit THandbookFormStandIn(std::vector<std::string>* log) : log_(log) {}
  int ShowHandbookEx(ILayer& layer, const std::string& caption, IVariables* params) override {
    // Logged before the possible failure, so the log shows that the form was reached with its
    // arguments even when it then throws. A missing bag shows as "-".
    log_->push_back("show " + layer.GetAlias() + " " + caption + " " + (params ? params->Value("Код").AsString() : "-"));
    if (caption == "Сбой") throw Exception("форма не открылась");
    // An arbitrary answer that the test expects to come back unchanged through ShowModal.
    return 7;
  }

 protected:
  void DoFinalize() override { log_->push_back("freed"); }

 private:
  std::vector<std::string>* log_;
};

// Offers nothing but the "Показать все" switch, so the test can read the state in which it was
// opened.
class TControlFormStandIn : public TBaseObject, public virtual IControlForm {
 public:
  bool GetShowAllRecords() override { return showAll; }
  void SetShowAllRecords(bool value) override { showAll = value; }
  bool showAll = false;
};

class TPatherStandIn : public TBaseObject, public virtual IReportPather {
 public:
  // Records the kind asked for and returns the same object each time, so the mapper's input can be
  // compared by identity.
  Ptr<IInterface> GetDispatch(int kind) override {
    kinds.push_back(kind);
    return inner;
  }
  std::vector<int> kinds;
  Ptr<IInterface> inner = Ptr<IInterface>(NewParams({{"Движок", Variant(1)}}));
};

TEST_F(VozadiDbTest, MembersOfLaterUnitsCallTheirContractsOrNameWhatIsMissing) {
  // Both sets of services are emptied, so the missing-service errors below appear whether or not
  // this program has the real units linked. The saved copies go back at the end.
  const TLayerSolverHooks savedHooks = LayerSolverHooks();
  LayerSolverHooks() = TLayerSolverHooks();
  const vz::TLayerBufferServices savedBuffer = vz::LayerBufferServices();
  vz::LayerBufferServices() = vz::TLayerBufferServices();
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  DispCall(layer.get(), "SelectData", {AutoVariant()});
  auto other = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  Ptr<IVariables> params = CoVariables::Create();
  params->SetValue("Код", Variant(5));
  // Passed as dispatch, the way a script would hand over a variables object.
  const AutoVariant paramsArg(Query<IDispatch>(params));

  // Nothing of the later units in this process: each member names what it misses.
  const std::vector<std::tuple<IDispatch*, std::string, std::vector<AutoVariant>, std::string>> missing = {
      {layer.get(), "ShowModal", {AutoVariant("Выбор"), paramsArg}, "TfLayerHandbookForm"},
      {layer.get(), "DoControl", {AutoVariant(other), AutoVariant(), AutoVariant(true)}, "TLayerChecker"},
      {man.get(), "GetControlConditions", {AutoVariant(7100)}, "TLayerChecker"},
      {man.get(), "GetMapper", {AutoVariant()}, "Не могу получить Pather"},
      {layer.get(), "CreateBuffer", {AutoVariant(0)}, "TLayerBuffer"},
      {layer.get(), "GroupDataInternal", {AutoVariant("keys=ID")}, "PerformLayerGroupDataInternal"},
      {layer.get(), "CreateLayerCalculator", {}, "TLayerCalculator"},
  };
  // Each error must contain the name of the absent service. The call is repeated for the failure
  // message only, and gtest evaluates that part only when the check fails.
  for (const auto& [obj, member, args, name] : missing)
    EXPECT_NE(CallError(obj, member, args).find(name), std::string::npos) << member << ": " << CallError(obj, member, args);

  // ShowModal: a form made without owner shows the layer with the caption
  // and the parameters, and is freed also when it fails.
  std::vector<std::string> log;
  ObjectFactory().RegisterFactory(kLayerHandbookFormClass,
                                  Make<TClassFactory>(kLayerHandbookFormClass, [&](IParamValues*) -> Ptr<IInterface> {
                                    return Ptr<IInterface>(static_cast<ILayerHandbookForm*>(Make<THandbookFormStandIn>(&log).get()));
                                  }));
  // The form's own answer, 7, must come back through the adapter.
  EXPECT_EQ(DispCall(layer.get(), "ShowModal", {AutoVariant("Выбор"), paramsArg}), AutoVariant(7));
  EXPECT_EQ(CallError(layer.get(), "ShowModal", {AutoVariant("Сбой"), AutoVariant()}), "форма не открылась");
  // Two openings and two releases: the form is freed after the failing one too. The second call
  // had no parameters and shows "-".
  EXPECT_EQ(log, (std::vector<std::string>{"show Тест.Виды Выбор 5", "freed", "show Тест.Виды Сбой -", "freed"}));
  EXPECT_NE(CallError(layer.get(), "ShowModal", {AutoVariant("Выбор"), AutoVariant(Query<IDispatch>(NewDataSetAdapter(Make<TStaticSet>(), nullptr)))}),
            "no error");
  ObjectFactory().UnregisterFactory(kLayerHandbookFormClass);

  // DoControl: the sources that are layers by name, the control layer
  // unwrapped, the analyse flag as given.
  std::string seen;
  // Writes down what arrived: the flag, the checked layer, the control layer and each named
  // source. The result is the opposite of the flag, so both answers occur.
  LayerSolverHooks().DoControl = [&](bool analyse, vt::ILayer& l, const std::vector<std::pair<std::string, Ptr<vt::ILayer>>>& sources,
                                     vt::ILayer& control) {
    seen = std::string(analyse ? "analyse " : "") + l.GetAlias() + " <- " + control.GetAlias();
    for (const auto& [name, source] : sources) seen += " " + name + "=" + source->GetAlias();
    return !analyse;
  };
  Ptr<IVariables> sources = CoVariables::Create();
  sources->SetValue("Исходный", FromAutoVariant(AutoVariant(other)));
  // The bag also holds a plain number. Only layers count as sources, so "Число" must not show up
  // in the text below.
  sources->SetValue("Число", Variant(3));
  EXPECT_FALSE(DispCall(layer.get(), "DoControl", {AutoVariant(other), AutoVariant(Query<IDispatch>(sources)), AutoVariant(true)}).AsBool());
  EXPECT_EQ(seen, "analyse Тест.Виды <- Тест.Виды Исходный=Тест.Виды");
  EXPECT_TRUE(DispCall(layer.get(), "DoControl", {AutoVariant(other), AutoVariant(), AutoVariant(false)}).AsBool());
  EXPECT_EQ(seen, "Тест.Виды <- Тест.Виды");
  // A control layer without an implementator face: the cast error.
  EXPECT_NE(CallError(layer.get(), "DoControl", {AutoVariant(Query<IDispatch>(sources)), AutoVariant(), AutoVariant(false)}),
            "no error");

  // GetControlConditions: the checker's rules dataset as a dataset adapter
  // that leaves the dataset to the checker.
  auto rules = Make<TStaticSet>();
  rules->AddFieldDef("Условие", TFieldType::ftString, 50);
  rules->Open();
  rules->AppendRecord({Variant(std::string("Сумма > 0"))});
  int askedFor = 0;
  LayerSolverHooks().GetLayerControlRules = [&](int id) {
    askedFor = id;
    // Only a raw pointer is returned; the checker, here the test, remains the owner.
    return rules.get();
  };
  auto conditions = DispCall(man.get(), "GetControlConditions", {AutoVariant(7100)}).AsDispatch();
  EXPECT_EQ(askedFor, 7100);
  EXPECT_EQ(DataSetOfAdapter(conditions.get()), rules.get());
  // After the adapter is released the rules must still be open. This is the opposite of
  // GetLayerData, whose adapter closes the dataset it owns.
  conditions = nullptr;
  EXPECT_TRUE(rules->Active());

  // GetMapper: over the default object of the project's path provider
  // (asked with 4); with a layer adapter, in the context the layer passes on.
  auto pather = Make<TPatherStandIn>();
  project_->SetService(kReportPatherService, Ptr<IInterface>(static_cast<IReportPather*>(pather.get())));
  // The path provider is there now, but the dereference class is not registered. The provider is
  // asked before that is noticed, so this failing call adds the first 4 to its list.
  EXPECT_NE(CallError(man.get(), "GetMapper", {AutoVariant()}).find("TTabuloDereferences"), std::string::npos);
  Ptr<IInterface> innerSeen;
  Ptr<IVariables> contextSeen;
  bool contextGiven = false;
  // Keeps what the new object was given: the provider's inner object and, if present, the context.
  // contextGiven separates an absent context from one of another type.
  ObjectFactory().RegisterFactory(kReportDereferencesClass,
                                  Make<TClassFactory>(kReportDereferencesClass, [&](IParamValues* bag) -> Ptr<IInterface> {
                                    innerSeen = bag->Get_Value(kReportDereferencesInnerParam).AsInterface();
                                    const Variant c = bag->Get_Value(kReportDereferencesContextParam);
                                    contextGiven = c.IsInterface();
                                    contextSeen = contextGiven ? c.AsItf<IVariables>() : nullptr;
                                    return Ptr<IInterface>(static_cast<IVariables*>(CoVariables::Create().get()));
                                  }));
  EXPECT_TRUE(DispCall(man.get(), "GetMapper", {AutoVariant()}).AsDispatch());
  EXPECT_EQ(innerSeen, pather->inner);
  EXPECT_FALSE(contextGiven);
  // Gives the layer something of its own to pass on. With the layer as argument, the mapper must
  // receive a context.
  vz::UnwrapLayer(layer.get())->GetContextParams()->SetValue("$Layer.BudgetRef", Variant(12));
  EXPECT_TRUE(DispCall(man.get(), "GetMapper", {AutoVariant(layer)}).AsDispatch());
  EXPECT_TRUE(contextGiven);
  ASSERT_TRUE(contextSeen);
  // Another object than a layer adapter: no layer, no context.
  DispCall(man.get(), "GetMapper", {AutoVariant(Query<IDispatch>(sources))});
  EXPECT_FALSE(contextGiven);
  // Four calls of GetMapper reached the provider, one of them failing, and each asked for kind 4.
  EXPECT_EQ(pather->kinds, (std::vector<int>{4, 4, 4, 4}));
  ObjectFactory().UnregisterFactory(kReportDereferencesClass);
  project_->SetService(kReportPatherService, nullptr);

  LayerSolverHooks() = savedHooks;
  vz::LayerBufferServices() = savedBuffer;
  layer = nullptr;
  other = nullptr;
  Done(man);
}

// ControlLayerData makes a control form for every call; "Показать все"
// opens pressed exactly for mode 2, and the checker gets that form.
TEST_F(VozadiDbTest, ControlFormShowsAllRowsExactlyForModeTwo) {
  const TLayerSolverHooks savedHooks = LayerSolverHooks();
  auto man = NewLayersMan();
  auto layer = DispCall(man.get(), "CreateLayerByAlias", {AutoVariant("Тест.Виды")}).AsDispatch();
  DispCall(layer.get(), "SelectData", {AutoVariant()});
  Ptr<TControlFormStandIn> made;
  // The pointer kept in made lets the test examine the form after the call has ended.
  LayerSolverHooks().NewControlForm = [&]() -> Ptr<IInterface> {
    made = Make<TControlFormStandIn>();
    return Ptr<IInterface>(static_cast<IControlForm*>(made.get()));
  };
  bool showSeen = false;
  IInterface* formSeen = nullptr;
  LayerSolverHooks().ControlLayerData = [&](vt::ILayer&, int, int, IParamValues*, bool show, const Ptr<IInterface>& form) {
    showSeen = show;
    formSeen = form.get();
    return true;
  };
  // Mode, whether the form is to be shown, and whether "Показать все" is pressed. Mode 0 does not
  // show it; 1, 2 and 3 do, and the switch is on for 2 alone, so it does not simply follow from a
  // higher mode.
  const std::vector<std::tuple<std::int16_t, bool, bool>> cases = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, false}};
  for (const auto& [mode, show, showAll] : cases) {
    // Cleared before each call, so the assertion proves that a new form was made and not that an
    // old one was left.
    made = nullptr;
    EXPECT_TRUE(DispCall(layer.get(), "ControlLayerData", {AutoVariant("Тест.Виды"), AutoVariant(mode)}).AsBool());
    ASSERT_TRUE(made) << mode;
    EXPECT_EQ(made->showAll, showAll) << mode;
    EXPECT_EQ(showSeen, show) << mode;
    // The checker must get the very form that was made. Both pointers are taken along the same
    // base interface, so that they compare equal.
    EXPECT_EQ(formSeen, static_cast<IInterface*>(static_cast<IControlForm*>(made.get()))) << mode;
  }
  // A form without the switch is refused, naming it.
  LayerSolverHooks().NewControlForm = [] { return Ptr<IInterface>(NewParams()); };
  // The plain parameters object made here is an interface but has no such switch.
  EXPECT_NE(CallError(layer.get(), "ControlLayerData", {AutoVariant("Тест.Виды"), AutoVariant(std::int16_t(2))}).find("Показать все"),
            std::string::npos);
  LayerSolverHooks() = savedHooks;
  layer = nullptr;
  Done(man);
}

// The full customizer's services as their contract states them.
class TCustomizerStandIn : public TMinimalLayerCustomizer, public virtual ILayerCustomizerServices {
 public:
  TCustomizerStandIn() : TMinimalLayerCustomizer(nullptr) {}
  bool CanInsertRecords() override { return true; }
  bool CanModifyField(const std::string& fieldName, TStaticSet*, bool) override { return fieldName == "Код"; }
  bool CanDeleteRecords() override { return false; }
  // Remembers the address of the grid, so the test can see that the adapter unwrapped its
  // argument.
  void CustomizeGrid(TCoolGrid& grid) override { customized = &grid; }
  Ptr<IDispatch> GetLinkedFieldDataAdapter(const std::string&) override { return nullptr; }
  Ptr<IVariables> GetHandbookCache() override {
    Ptr<IVariables> cache = NewPlainVariables();
    cache->SetValue("НСИ.Виды", Variant(5));
    return cache;
  }
  TCoolGrid* customized = nullptr;
};

TEST(VozadiCustomizerAdapter, ServicesOfTheFullCustomizerOrTheirAbsenceByName) {
  // The last argument keeps a platform that is already set in the environment. It must come before
  // EnsureApplication(), because Qt reads the variable when the application is created.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
  auto form = std::make_unique<TForm>();
  // The grid by its class name (its header clashes with the layer field types').
  TControl* grid = ControlClasses::Create("TCoolGrid");
  ASSERT_NE(grid, nullptr);
  grid->SetParent(form.get());
  Ptr<IDispatch> gridAdapter = GetControlAdapter(grid);
  ASSERT_TRUE(GridOfAdapter(gridAdapter.get()));

  auto full = Make<TCustomizerStandIn>();
  Ptr<IDispatch> c = Query<IDispatch>(vz::WrapCustomizer(nullptr, Ptr<ILayerCustomizer>(full.get())));
  DispCall(c.get(), "CustomizeGrid", {AutoVariant(gridAdapter)});
  // The script passed an adapter; the customizer must receive the grid behind it.
  EXPECT_EQ(full->customized, GridOfAdapter(gridAdapter.get()));
  auto cache = DispGet(c.get(), "HandbookCache").AsItf<IVariables>();
  ASSERT_TRUE(cache);
  // The handbook cache goes through the same script view as other caches: the dot in the name
  // turns into a comma and the stored 5 is not shown.
  EXPECT_EQ(cache->Value("НСИ,Виды").AsString(), "Нет данных");
  // Anything but a grid adapter is refused by interface.
  EXPECT_THROW(DispCall(c.get(), "CustomizeGrid", {AutoVariant(CoVariables::Create())}), EOleException);

  // The built-in customizer has none of these services.
  auto minimal = Make<TMinimalLayerCustomizer>(nullptr);
  Ptr<IDispatch> m = Query<IDispatch>(vz::WrapCustomizer(nullptr, Ptr<ILayerCustomizer>(minimal.get())));
  // Each of the three members must fail with the name of the absent full customizer, not with a
  // general "unknown member" error.
  for (const char* member : {"CustomizeGrid", "GetLinkedFieldData", "HandbookCache"}) {
    SCOPED_TRACE(member);
    try {
      // HandbookCache is read as a property and the other two are called as methods, each with an
      // argument that would be accepted if the service were there.
      if (std::string(member) == "HandbookCache")
        DispGet(m.get(), member);
      else
        DispCall(m.get(), member, {std::string(member) == "CustomizeGrid" ? AutoVariant(gridAdapter) : AutoVariant("Код")});
      ADD_FAILURE() << "no error";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.Description(), "ILayerCustomizer." + std::string(member) +
                                     ": полный настройщик слоя (TLayerCustomizer) не подключен");
    }
  }
}

// The library's main block registers the section; it is made by ProgID,
// and Done gives back only a use of the layers manager the section took,
// whatever LayersMan objects hold beside it.
TEST_F(VozadiDbTest, VizaZoverMadeByProgIdGivesBackOnlyTheUseItTook) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
  TaxVizaZover::RegisterClass();
  Ptr<IClassFactory> factory = ClassRegistry().Find("Vozadi.VizaZover");
  ASSERT_TRUE(factory);
  // The same class id as in the library table at the top, this time taken from the registered
  // factory.
  EXPECT_EQ(factory->ClassInfo().clsid, TGuid::Parse("{12F5694B-B347-4D5E-B25E-138C2A673534}"));
  EXPECT_EQ(factory->ClassInfo().threading, ThreadingModel::Single);
  EXPECT_EQ(factory->ClassInfo().kind, FactoryKind::ActiveXForm);

  auto man = NewLayersMan();
  TLayersManager* m = vz::ManagerOf(man.get());
  ASSERT_NE(m, nullptr);
  // The baseline is the use already held by man. The rows below are measured against it and must
  // come back to it.
  const int uses = m->UseCount();
  struct Case {
    const char* name;
    bool project;     // an IProject (else an object that is none: Init fails before the use)
    bool init;
    int usesAfterInit;
  };
  // Only a successful Init takes a use. In the last row the project object is none, so Init fails
  // before that point; ExecAction still answers True, and only the count shows the difference.
  for (const Case& c : {Case{"Done before Init", true, false, 0}, Case{"Init and Done", true, true, 1},
                        Case{"Init failing before the use", false, true, 0}}) {
    Ptr<IInterface> obj = ClassRegistry().CreateObject("Vozadi.VizaZover");
    auto section = Query<IProjectSection>(obj);
    ASSERT_TRUE(section) << c.name;
    EXPECT_TRUE(Query<TaxVizaZover>(obj)) << c.name;
    section->Set_Project(c.project ? Ptr<IInterface>(project_) : Ptr<IInterface>(Make<TBaseObject>()));
    if (c.init) EXPECT_TRUE(section->ExecAction(paInit, AutoVariant()).AsBool()) << c.name;
    EXPECT_EQ(m->UseCount(), uses + c.usesAfterInit) << c.name;
    EXPECT_TRUE(section->ExecAction(paDone, AutoVariant()).AsBool()) << c.name;
    // A repeated Done must not give back a use twice, or it would take away the one held by man.
    EXPECT_TRUE(section->ExecAction(paDone, AutoVariant()).AsBool()) << c.name << ": a second Done";
    EXPECT_EQ(m->UseCount(), uses) << c.name;
    // Destroying the section must not give back a use either, since Done has already settled it.
    Query<TaxVizaZover>(obj)->Finalize();
    EXPECT_EQ(m->UseCount(), uses) << c.name << ": nor at the end";
  }
  EXPECT_EQ(FindLayersManager().get(), m) << "the LayersMan's use keeps the manager";
  Done(man);
  // The LayersMan held the last use, so its Done frees the manager. Had a section kept one, the
  // manager would still be found here.
  EXPECT_FALSE(FindLayersManager());
}

}  // namespace
}  // namespace vt
