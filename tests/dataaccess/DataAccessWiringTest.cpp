// The wiring of a new layer's save builders and the natural-key step of its
// calculation pipeline, and the registered controllers of the data access.

#include <gtest/gtest.h>

#include "SaveChecksTestSupport.h"
#include "lib/dataaccess/BlobQueries.h"
#include "lib/dataaccess/CascadeOperations.h"
#include "lib/dataaccess/DetailSaveBuilders.h"
#include "lib/dataaccess/LayerLinks.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/SystemFieldsReread.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerHandlers.h"
#include "platform/core/GlobalState.h"

namespace vt {
namespace {

using savecheck::Describe;

// A stand-in of the natural-key pipeline step, registered under its class
// name as its module does.
class TPumpStepStandIn : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

// Each test builds a described layer, connects the builders to it and then inspects the listeners
// of its events. No save or calculation is performed; only the wiring is checked.
class DataAccessWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLayerHandlerCreator(kSetCalculateNaturalKeyOnPumpRecordClass,
                           [](ILayer&) -> Ptr<IController> { return Make<TPumpStepStandIn>(); });
  }
  void TearDown() override {
    ResetLayerHandlerTables();
    FreeGlobalVars();
  }
  static Ptr<TLayer> Wired(const std::string& table, bool readOnly) {
    auto d = Describe(700, table, "Тест.Проводка", {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1}});
    // The flag is written into the description before the layer is created from it and wired, so
    // the wiring already sees a read-only layer.
    if (readOnly) {
      d->DataSet().Edit();
      d->DataSet().FieldByName("ReadOnly")->SetAsInteger(1);
      d->DataSet().Post();
    }
    Ptr<TLayer> layer = TLayer::Create(d);
    ConnectBuildQueryControllersToLayer(layer.get());
    return layer;
  }
  // Gives the listeners in the order the delegate holds them. An event without a delegate, or with
  // one of another class, gives an empty list, so an empty result does not tell these cases apart.
  static std::vector<Ptr<IController>> Listeners(ILayer& layer, const char* event) {
    Ptr<IControllerDelegate> d = layer.GetDelegate(event);
    auto* plain = d ? dynamic_cast<TControllerDelegate*>(d.get()) : nullptr;
    return plain ? plain->Listeners() : std::vector<Ptr<IController>>{};
  }
  template <class T>
  static bool Is(const Ptr<IController>& c) {
    return Query<T>(c) != nullptr;
  }
};

TEST_F(DataAccessWiring, InsertEventOfALayerDataLayerRunsItsBuildersInOrder) {
  Ptr<TLayer> layer = Wired("LayerData", false);
  auto insert = Listeners(*layer, kInsertQueriesEvent);
  // A fatal check, since the lines below index the first three listeners. Further listeners may
  // follow them.
  ASSERT_GE(insert.size(), 3u);
  EXPECT_TRUE(Is<TCreateInsertQueryForLayer>(insert[0]));
  EXPECT_TRUE(Is<TCreateModifyQueryForDetailsLayer>(insert[1]));
  EXPECT_TRUE(Is<TCreateUpdateAfterModifyQuery>(insert[2]));
  EXPECT_TRUE(Listeners(*layer, kCalcPipelineDescriptionEvent).empty()) << "a layer-data layer gets no pump step";
}

TEST_F(DataAccessWiring, PumpStepGoesToLayersOutsideLayerDataThatAreNotCalculated) {
  struct TCase {
    const char* table;
    bool readOnly;
    bool saveBuilders;
    bool pumpStep;
  };
  // The two expectations vary independently: read-only OwnTable has no save builders but keeps its
  // pump step, while writable CalcData has builders and no step.
  for (const TCase& c : {TCase{"OwnTable", false, true, true}, TCase{"OwnTable", true, false, true},
                         TCase{"CalcData", false, true, false}, TCase{"CalcData", true, false, false},
                         TCase{"LayerData", true, false, false}}) {
    SCOPED_TRACE(std::string(c.table) + (c.readOnly ? " read-only" : ""));
    Ptr<TLayer> layer = Wired(c.table, c.readOnly);
    EXPECT_EQ(!Listeners(*layer, kInsertQueriesEvent).empty(), c.saveBuilders);
    auto steps = Listeners(*layer, kCalcPipelineDescriptionEvent);
    // Exactly one step or none, so a step connected twice fails too. Being fatal, it also guards
    // the access to steps[0] and ends the remaining cases.
    ASSERT_EQ(steps.size(), c.pumpStep ? 1u : 0u);
    if (c.pumpStep) EXPECT_TRUE(Is<TPumpStepStandIn>(steps[0]));
  }
}

TEST_F(DataAccessWiring, StartUpRegistersTheControllersOfTheDataAccess) {
  InitModule_uLayerDataAccess();
  for (const char* name :
       {"Платформа.Слои.ВычислитьНатуральныеКлючиЗаписейСлоя", "Платформа.Слои.ВключитьПоддержкуДлинныхПолей",
        "Платформа.Слои.СброситьПараметрыКаскадногоОбновления", "Платформа.Слои.ПеречислитьСсылкиНаСлой",
        "Платформа.Слои.ПолучитьСсылающиесяЗаписи"})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  EXPECT_TRUE(ConstraintCascadeHooks().PutCascadeOperationInQueue);
  EXPECT_TRUE(ConstraintCascadeHooks().PerformCascadeOperation);
  // The hooks are process-wide and are emptied for later tests. The checks above are non-fatal, so
  // a failed one still reaches these resets.
  ConstraintCascadeHooks() = {};
  DetailServiceHooks() = {};
  DetailSaveHooks() = {};
}

}  // namespace
}  // namespace vt
