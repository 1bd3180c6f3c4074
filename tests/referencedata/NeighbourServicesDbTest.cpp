// What the change requests take from the layer model, data access and the
// enumerations, over the demo database through the layers manager: the
// history hook of a detail's open, the upkeep of stored requests' keys
// connected by the recalculation of natural keys, the keys that
// recalculation saves, and the value names of an enumeration.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/NaturalKeyRecalc.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kProgramsHandbook = "НСИ.ГосПрограммы";

// A controller that keeps the layers it was handed.
class TServiceProbe : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    calls.push_back({params->Get_Value("Слой").AsItf<ILayer>(), params->Get_Value("Детализация").AsItf<ILayer>()});
  }
  std::vector<std::pair<Ptr<ILayer>, Ptr<ILayer>>> calls;
};

class NeighbourServicesDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("neighbours"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void TearDown() override {
    for (const std::string& name : registered_) UnregisterController(name);
    ContextualProperties::Set(kNoNsiKeyRecalcProperty, Variant(), Variant(""));
    layertest::TDemoManagerCase::TearDown();
  }
  // The probe serves the name until the case ends.
  Ptr<TServiceProbe> Probe(const std::string& name) {
    auto probe = Make<TServiceProbe>();
    RegisterController(name, probe);
    registered_.push_back(name);
    return probe;
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // The rows of a query as text, one line per row.
  std::string Rows(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    std::string out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      for (int i = 0; i < rows->FieldCount(); ++i) out += rows->Fields(i)->AsString() + "|";
      out += "\n";
    }
    return out;
  }

  static inline std::string template_;
  std::vector<std::string> registered_;
};

// A detail opened with "$NSI.History" = 1 is handed to the history
// controller with its caption; without the controller it opens all the same.
TEST_F(NeighbourServicesDbTest, DetailOpenedWithHistoryIsHandedToTheHistoryController) {
  struct Case {
    const char* name;
    Variant history;
    bool registered;
    bool handed;
  } cases[] = {
      {"history asked", Variant(1), true, true},
      {"history asked as text", Variant("1"), true, true},
      {"no history", Variant(0), true, false},
      {"no history controller", Variant(1), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<TServiceProbe> probe = c.registered ? Probe(kNsiHistoryController) : nullptr;
    Ptr<ILayer> programs = Layer(kProgramsHandbook);
    programs->Open(CoVariables::Create(), true);
    ASSERT_TRUE(programs->GetData()->Locate("Код", Variant("01")));
    Ptr<ILayer> activities = programs->GetDetail("Мероприятия");
    ASSERT_TRUE(activities);
    const int rows = activities->GetData()->RecordCount();
    Ptr<IVariables> context = CoVariables::Create();
    context->Assign(activities->GetContextParams().get());
    context->SetValue(kNsiHistoryParam, c.history);
    ASSERT_NO_THROW(activities->Open(context, true));
    EXPECT_EQ(activities->GetData()->RecordCount(), rows);
    if (probe) {
      ASSERT_EQ(probe->calls.size(), c.handed ? 1u : 0u);
      if (c.handed) {
        EXPECT_EQ(probe->calls[0].first.get(), programs.get());
        EXPECT_EQ(probe->calls[0].second.get(), activities.get());
      }
    }
    for (const std::string& name : registered_) UnregisterController(name);
    registered_.clear();
  }
}

// Recalculating the natural keys of an opened layer, where the requests'
// layers stand and their upkeep can be made, connects the upkeep to the
// layer's save with the layer; the contextual property switches it off.
TEST_F(NeighbourServicesDbTest, KeyRecalculationConnectsTheRequestsUpkeep) {
  struct Case {
    const char* name;
    bool registered;
    const char* property;
    bool connected;
  } cases[] = {
      {"upkeep registered", true, "", true},
      {"switched off", true, "1", false},
      {"other property value", true, "0", true},
      {"no upkeep yet", false, "", false},
  };
  ASSERT_TRUE(manager_->LayerExistsNow(kNsiRequestsCaptionAlias));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stale keys: the recalculation has records to save.
    Exec("update LayerData set NaturalKey = 'старый' where LayerRef = 8672000");
    ContextualProperties::Set(kNoNsiKeyRecalcProperty, Variant(), Variant(std::string(c.property)));
    Ptr<TServiceProbe> probe = c.registered ? Probe(kNsiUpdateKeysController) : nullptr;
    Ptr<ILayer> programs;
    manager_->CreateLayer(Variant(std::string(kProgramsHandbook)), 0, programs);
    programs->Open(CoVariables::Create(), true);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(programs))}});
    CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("ЛогОшибок").AsString(), "");
    if (probe) {
      EXPECT_EQ(!probe->calls.empty(), c.connected);
      for (const auto& call : probe->calls) EXPECT_EQ(call.first.get(), programs.get());
    }
    // The layer is the test's own: its handlers go with it.
    bag->Clear();
    if (auto o = programs.as<IObject>()) o->Finalize();
    for (const std::string& name : registered_) UnregisterController(name);
    registered_.clear();
  }
}

// The keys recalculated in a layer the caller opened reach the database
// whatever options the layer was created with: those of the recalculation
// by alias, none at all, or those that build no key on ordinary saves.
TEST_F(NeighbourServicesDbTest, KeysRecalculatedInAnOpenedLayerAreSavedWhateverItsOptions) {
  const std::string keys = "select ID, NaturalKey from LayerData where LayerRef = 8672000 order by ID";
  const std::string fresh = Rows(keys);
  ASSERT_EQ(fresh, "8672100|01|\n8672101|02|\n8672102|03|\n");
  const struct {
    const char* name;
    int options;
  } cases[] = {{"no options", 0}, {"no key on ordinary saves", 225}, {"as by alias", 0x91}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("update LayerData set NaturalKey = 'старый' where LayerRef = 8672000");
    Exec("update LayerData set NaturalKey = NULL where ID = 8672102");
    Ptr<ILayer> programs;
    manager_->CreateLayer(Variant(std::string(kProgramsHandbook)), c.options, programs);
    programs->Open(CoVariables::Create(), true);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(programs))}});
    CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("ЛогОшибок").AsString(), "");
    EXPECT_FALSE(programs->GetUpdatesPending());
    EXPECT_EQ(Rows(keys), fresh);
    // A second run finds nothing to save: no record is written again.
    const std::string versions = "select ID, RVersion from LayerData where LayerRef = 8672000 order by ID";
    const std::string saved = Rows(versions);
    CreateController(kReCalculateNaturalKeyInOpenedName)->Perform(bag.get());
    EXPECT_EQ(Rows(keys), fresh);
    EXPECT_EQ(Rows(versions), saved);
    bag->Clear();
    if (auto o = programs.as<IObject>()) o->Finalize();
  }
}

// The value names of one enumeration, in value order (not the order they
// were stored in), whatever else the store has read.
TEST_F(NeighbourServicesDbTest, EnumerationNamesComeWithTheirValuesInOrder) {
  using Names = std::vector<std::pair<std::string, int>>;
  Exec("insert into EnumValues (ID, EnumRef, Val, Name) values (8680000, 8300000, 5, 'Недельная')");
  TEnumStore& store = manager_->GetEnumStore();
  EXPECT_EQ(store.GetName("СостоянияЗаявки", 2), "Отправлена");  // another enumeration read first
  const Names reports = {{"Недельная", 5}, {"Квартальная", 10}, {"Годовая", 20}, {"Месячная", 30}};
  const struct {
    const char* name;
    Names names;
  } cases[] = {
      {"ВидыОтчетности", reports},
      {"видыотчетности", reports},
      {"СостоянияЗаявки", {{"Черновик", 1}, {"Отправлена", 2}, {"Утверждена", 3}}},
      {"Нет такого", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.GetAllNames(c.name), c.names);
  }
}

}  // namespace
}  // namespace vt
