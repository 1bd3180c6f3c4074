// The standard handlers every prototype gets (in their fixed order), the
// fixed-line scan, the handlers described in system layers and the sender
// stamp controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DescriptionTestHelpers.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/text/Text.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

using Names = std::vector<std::string>;
namespace ev = layerevents;

constexpr const char *kMultiBudget = "Платформа.ВключитьМногобюджетность";

// A controller standing in for a class of another module: it only has a name.
class TStandIn : public TBaseObject, public virtual IController {
public:
  // The optional action runs inside Perform, which lets a test look at the parameters or call back
  // into the manager while handlers are being connected.
  explicit TStandIn(std::string name,
                    std::function<void(IParamValues *)> action = nullptr)
      : name(std::move(name)), action_(std::move(action)) {}
  void Perform(IParamValues *params) override {
    ++performed;
    if (action_)
      action_(params);
  }
  std::string name;
  int performed = 0;

private:
  std::function<void(IParamValues *)> action_;
};

std::string NameOf(const Ptr<IController> &c) {
  if (!c)
    return "nil";
  if (auto *s = dynamic_cast<TStandIn *>(c.get()))
    return s->name;
  // Handlers described in system layers are connected through a caller that wraps the real
  // controller, so the name is taken from the inside and the prefix records the wrapping.
  if (auto caller = Query<IStdControllerCaller>(c))
    return "описан:" + NameOf(caller->GetInternalController());
  if (dynamic_cast<TUpdateSenderIDController *>(c.get()))
    return "TUpdateSenderIDController(свой)";
  return "?";
}

// Names of the controllers connected to an event, in connection order.
Names Listeners(ILayer &layer, const std::string &event) {
  Names out;
  Ptr<IControllerDelegate> d = layer.GetDelegate(event);
  // An event without a delegate gives the same empty list as a delegate without listeners, so
  // callers need not tell the two apart.
  if (!d)
    return out;
  for (int i = 0; i < d->ListenerCount(); ++i)
    out.push_back(NameOf(d->GetListener(i)));
  return out;
}

// Sets only the name and the type; the rest of the specification keeps its defaults.
desctest::TFieldSpec Spec(const std::string &name, int type) {
  desctest::TFieldSpec f;
  f.Name = name;
  f.Type = type;
  return f;
}

// The order matters here: the list is compared both with the order of creation and with the order
// of the listeners on the event.
const Names kAssignParams = {"TLayerFieldsAssignParamsController",
                             "TDateAssignParamsController",
                             "TStateAssignParamsController",
                             "TRejectDocAssignParamsController",
                             "TTaskFacialAccClsAssignParamsController",
                             "TUserAssignParamsController",
                             "TStatesAssignParamsController"};
// Routines return no controller. In these tests they are replaced by recorders that connect
// nothing, so they show up in made but never among the listeners.
const Names kRoutines = {
    "ConnectVersionSystemToLayer", "ConnectDravoControllers",
    "ConnectModificationSystemToLayer", "ConnectBuildQueryControllersToLayer"};

Names Join(std::initializer_list<Names> parts) {
  Names out;
  for (const Names &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Replaces the classes and routines of the handler tables with recorders, so a test can compare
// both what was created, in made, and what ended up on each event. Hooks, tables and command line
// are shared by the whole process, which is why SetUp saves or resets them and TearDown puts them
// back.
class LayerHandlersTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Copied before anything is changed, so a derived fixture may replace hooks after this call
    // and still have them undone in TearDown.
    saved_ = LayersManagerHooks();
    DropManager(true);
    SetProcessCommandLine("/opt/vantor/vantor info");
    ResetLayerHandlerTables();
    // Every class and routine of the tables records itself.
    for (const std::string &name : LayerHandlerClassNames())
      SetLayerHandlerCreator(name, [this, name](ILayer &) -> Ptr<IController> {
        made.push_back(name);
        return Make<TStandIn>(name);
      });
    for (const std::string &name : LayerHandlerRoutineNames())
      SetLayerHandlerRoutine(name,
                             [this, name](ILayer &) { made.push_back(name); });
  }
  void TearDown() override {
    DropManager(true);
    LayersManagerHooks() = saved_;
    // The recorders capture this fixture. Left in the tables, they would write to a destroyed
    // object as soon as the next layer got its handlers.
    ResetLayerHandlerTables();
    SetProcessCommandLine("/opt/vantor/vantor info");
  }

  // Starts the manager (the edition from the command line) with the two
  // named controllers and the layers the handlers look for.
  void Start(const std::string &commandLine = "/opt/vantor/vantor info",
             bool withAuditLayer = true) {
    // Must come before GetLayersManager, because the edition is decided from the command line when
    // the manager starts.
    SetProcessCommandLine(commandLine);
    m = GetLayersManager(nullptr);
    RegisterController(kFacialAccRightsCheckController,
                       Make<TStandIn>("Права"));
    RegisterController(kChangesAuditController, Make<TStandIn>("Аудит"));
    Prototype(kConstantConditionsLayer, "LayerData");
    if (withAuditLayer)
      Prototype(kChangesAuditLayer, "LayerData");
    // Registering the two helper layers ran the handlers as well. Clearing the record leaves only
    // what the test's own prototype causes.
    made.clear();
  }

  static Ptr<TLayerDescription> Description(const std::string &alias,
                                            const std::string &table,
                                            int layerType = 0) {
    auto d = desctest::MakeDescription(TLayersManager::GenPrototypeID(), table,
                                       false, 0, alias);
    // The layer type is not among the arguments passed above, so it is written straight into the
    // description's record. With 0 the record stays as MakeDescription left it.
    if (layerType != 0) {
      d->DataSet().Edit();
      d->DataSet().FieldByName("LayerType")->SetAsInteger(layerType);
      d->DataSet().Post();
    }
    desctest::AddField(*d, Spec("Сумма", 4));
    return d;
  }

  // A prototype registered with its handlers.
  Ptr<ILayer> Prototype(const std::string &alias, const std::string &table,
                        int layerType = 0) {
    Ptr<ILayer> p;
    // p is filled by the call and stays null if connecting the handlers throws.
    m->RegisterPrototype(Description(alias, table, layerType), false, true, p);
    return p;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> m;
  Names made; // classes created and routines run, in order
};

// ---------------------------------------------------------------------------
// ConnectHelpers

TEST_F(LayerHandlersTest, ManagerHooksCarryTheStandardHandlers) {
  // saved_ was copied before SetUp touched anything, so it shows the hooks as the process installs
  // them rather than as a test left them.
  const TLayersManagerHooks fresh = saved_;
  EXPECT_TRUE(fresh.ConnectHelpers);
  EXPECT_TRUE(fresh.ConnectFixedLineController);
  EXPECT_TRUE(fresh.ConnectLayerHandlers);
}

TEST_F(LayerHandlersTest, OrdinaryLayerDataLayerGetsEveryHandlerInOrder) {
  Start();
  // The property is read while handlers are connected, so it has to be set before the prototype is
  // registered. Without it the budget condition and the budget initialiser are not connected, as
  // the other tests that leave it unset show.
  SystemProperties::Set(kMultiBudget, "1");
  Ptr<ILayer> p = Prototype("Платформа.Тест.Документы", "LayerData");

  // The natural key class appears twice because it is created once for the insert queries and once
  // for the modify queries. The constant condition comes late since it is connected only after the
  // assign-params group and the routines.
  EXPECT_EQ(
      made,
      Join({{"TStateConditionController", "TStatesGetTaskCondition",
             "TGetFacialAccRightsConditionController",
             "TDateOpenConditionController",
             "TCreateInsertQueryCreateNaturalKeyForLayer",
             "TCreateInsertQueryCreateNaturalKeyForLayer",
             "TBudgetConditionController", "TBudgetInitController",
             "TLayerFieldsConditionController",
             "TDummyDeleteConditionController", "TUserConditionController"},
            kAssignParams,
            kRoutines,
            {"TConstantConditionController", "TFormCalcPipeDescription",
             "TUpdateSenderIDController"}}));
  // The same order as in made, with the classes that go to other events left out. Moving a handler
  // in the connection sequence therefore changes the order in which conditions are added.
  EXPECT_EQ(
      Listeners(*p, ev::kConditions),
      (Names{"TStateConditionController", "TStatesGetTaskCondition",
             "TGetFacialAccRightsConditionController",
             "TDateOpenConditionController", "TBudgetConditionController",
             "TLayerFieldsConditionController",
             "TDummyDeleteConditionController", "TUserConditionController",
             "TConstantConditionController"}));
  EXPECT_EQ(Listeners(*p, ev::kInsertQueries),
            Names{"TCreateInsertQueryCreateNaturalKeyForLayer"});
  EXPECT_EQ(Listeners(*p, ev::kModifyQueries),
            Names{"TCreateInsertQueryCreateNaturalKeyForLayer"});
  // Two instances, one per event.
  EXPECT_NE(p->GetDelegate(ev::kInsertQueries)->GetListener(0).get(),
            p->GetDelegate(ev::kModifyQueries)->GetListener(0).get());
  EXPECT_EQ(Listeners(*p, ev::kNewRecord), Names{"TBudgetInitController"});
  EXPECT_EQ(Listeners(*p, ev::kAssignParams), kAssignParams);
  // The rights check is not created from the tables: it is the registered controller that Start
  // supplies, so it is missing from made although it is connected here. The same holds for the
  // audit controller below.
  EXPECT_EQ(Listeners(*p, ev::kBeforeSave),
            (Names{"Права", "TUpdateSenderIDController"}));
  EXPECT_EQ(Listeners(*p, ev::kCalcPipeDescription),
            Names{"TFormCalcPipeDescription"});
  EXPECT_EQ(Listeners(*p, ev::kBeforeCloseTransaction), Names{"Аудит"});

  // A layer made from the prototype carries them.
  Ptr<ILayer> layer;
  // Handlers are connected to the prototype only; a layer created from it must arrive with the
  // listeners already in place.
  m->CreateLayer(Variant("Платформа.Тест.Документы"), layer);
  ASSERT_TRUE(layer);
  EXPECT_EQ(Listeners(*layer, ev::kAssignParams), kAssignParams);
  EXPECT_EQ(Listeners(*layer, ev::kBeforeSave),
            (Names{"Права", "TUpdateSenderIDController"}));
}

TEST_F(LayerHandlersTest, CalculatedLayerGetsNeitherStateNorBudgetHandlers) {
  Start();
  // Switched on so that the missing budget handlers can only be due to the CalcData table.
  SystemProperties::Set(kMultiBudget, "1");
  Ptr<ILayer> p = Prototype("Расчет.Итоги", "CalcData");

  EXPECT_EQ(
      made,
      Join({{"TLayerFieldsConditionController",
             "TDummyDeleteConditionController", "TUserConditionController"},
            kAssignParams,
            kRoutines,
            {"TConstantConditionController", "TFormCalcPipeDescription",
             "TUpdateSenderIDController"}}));
  EXPECT_EQ(
      Listeners(*p, ev::kConditions),
      (Names{"TLayerFieldsConditionController",
             "TDummyDeleteConditionController", "TUserConditionController",
             "TConstantConditionController"}));
  EXPECT_EQ(Listeners(*p, ev::kAssignParams), kAssignParams);
  EXPECT_TRUE(Listeners(*p, ev::kNewRecord).empty());
  EXPECT_TRUE(Listeners(*p, ev::kInsertQueries).empty());
  // The sender stamp is all that remains before a save: the rights check goes with the state and
  // budget handlers.
  EXPECT_EQ(Listeners(*p, ev::kBeforeSave), Names{"TUpdateSenderIDController"});
  EXPECT_TRUE(Listeners(*p, ev::kBeforeCloseTransaction).empty());
}

// Runs one alias through four system types. Its first part qualifies for the audit, so an empty
// beforeClose can only come from the edition. Type 3 gets neither the rights check nor the stamp
// nor the scripts; the remote workplace and type 4 keep the rights check and the scripts but lose
// the stamp and the audit.
TEST_F(LayerHandlersTest, EditionDecidesRightsSenderStampAuditAndScripts) {
  struct Case {
    const char *name;
    const char *commandLine;
    int forcedType; // 0: the edition of the command line
    Names beforeSave;
    Names beforeClose;
    bool scripts;
  } cases[] = {
      {"own edition",
       "/opt/vantor/vantor info",
       0,
       {"Права", "TUpdateSenderIDController"},
       {"Аудит"},
       true},
      {"remote workplace", "C:\\Host\\qwarta.exe /p", 0, {"Права"}, {}, true},
      {"its server", "/opt/vantor/vantor info", 3, {}, {}, false},
      {"type 4", "/opt/vantor/vantor info", 4, {"Права"}, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DropManager(true);
    Start(c.commandLine);
    // Forced only after Start, since starting the manager takes the type from the command line and
    // would overwrite it. The variable and the property are set together so that both sources give
    // the same answer.
    if (c.forcedType != 0) {
      SetSystemType(static_cast<std::uint8_t>(c.forcedType));
      SystemProperties::Set(
          kSystemTypeProperty,
          SystemTypeName(static_cast<std::uint8_t>(c.forcedType)));
    }
    Ptr<ILayer> p = Prototype("Платформа.Тест.Настройки", "LayerData");
    EXPECT_EQ(Listeners(*p, ev::kBeforeSave), c.beforeSave);
    EXPECT_EQ(Listeners(*p, ev::kBeforeCloseTransaction), c.beforeClose);
    // Script support leaves no listener behind in these tests, so its routine is looked up among
    // the recorded names instead.
    EXPECT_EQ(std::find(made.begin(), made.end(), "ConnectDravoControllers") !=
                  made.end(),
              c.scripts);
  }
}

// Two things are needed: a part of the alias that matches exactly, such as the Настройки in the
// middle of Учет.Настройки.Формы, and a registered audit layer. The last case has the right alias
// and fails only for want of the layer.
TEST_F(LayerHandlersTest, AuditNeedsItsAliasPartAndItsLayer) {
  struct Case {
    const char *alias;
    bool auditLayer;
    bool audited;
  } cases[] = {
      {"Платформа.Тест", true, true},
      {"Учет.Настройки.Формы", true, true},
      {"Учет.Документы", true, false},
      {"платформа.тест", true, false}, // the parts are compared exactly
      {"Платформа.Тест", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alias);
    DropManager(true);
    Start("/opt/vantor/vantor info", c.auditLayer);
    Ptr<TLayer> layer = TLayer::Create(Description(c.alias, "LayerData"));
    // Called directly on a layer that was never registered, so only the standard handlers take
    // part.
    ConnectHelpers(*layer);
    EXPECT_EQ(Listeners(*layer, ev::kBeforeCloseTransaction),
              c.audited ? Names{"Аудит"} : Names{});
  }
}

TEST_F(LayerHandlersTest, ConstantConditionsSkipTheirOwnLayerAndNeedIt) {
  Start();
  // Its own description layer (the alias in any letter case).
  Ptr<TLayer> own = TLayer::Create(
      Description("ПЛАТФОРМА.СЛОИ.ОПИСАНИЕПОСТОЯННЫХОГРАНИЧЕНИЙ", "LayerData"));
  ConnectHelpers(*own);
  // The constant condition would be the last one connected, so finding the user condition at the
  // end proves it was left out.
  EXPECT_EQ(Listeners(*own, ev::kConditions).back(),
            "TUserConditionController");

  // Without the description layer nobody gets them.
  DropManager(true);
  // Start is bypassed on purpose, because it would register the constant conditions layer whose
  // absence is being tested.
  SetProcessCommandLine("/opt/vantor/vantor info");
  m = GetLayersManager(nullptr);
  Ptr<TLayer> other =
      TLayer::Create(Description("Учет.Документы", "LayerData"));
  ConnectHelpers(*other);
  EXPECT_EQ(Listeners(*other, ev::kConditions).back(),
            "TUserConditionController");
}

TEST_F(LayerHandlersTest, EmptyEntriesAndUnregisteredNamesConnectNothing) {
  // Throws away the recorders from SetUp. Apart from the sender stamp, which the unit provides
  // itself, the table entries are now empty and must be skipped rather than called.
  ResetLayerHandlerTables();
  SetProcessCommandLine("/opt/vantor/vantor info");
  m = GetLayersManager(nullptr);
  Ptr<ILayer> p = Prototype("Платформа.Тест", "LayerData");
  // Compared with a layer over the same description that got no handlers.
  Ptr<TLayer> bare = TLayer::Create(Description("Платформа.Тест", "LayerData"));
  for (const std::string &event : LayerEventNames()) {
    SCOPED_TRACE(event);
    // A layer may have listeners of its own before any handler is connected, so the expected list
    // starts from the bare layer and not from an empty one.
    Names expected = Listeners(*bare, event);
    if (event == ev::kBeforeSave)
      expected.push_back("TUpdateSenderIDController(свой)"); // the unit's own
    EXPECT_EQ(Listeners(*p, event), expected);
  }
}

// The set of names is closed: setting an unknown name throws, while asking for one just returns an
// empty function. A known name may be set to null, which empties its entry.
TEST_F(LayerHandlersTest, TablesKnowOnlyTheirNames) {
  EXPECT_THROW(SetLayerHandlerCreator("TNoSuchController", nullptr),
               EIllegalArgumentException);
  EXPECT_THROW(SetLayerHandlerRoutine("ConnectNothing", nullptr),
               EIllegalArgumentException);
  EXPECT_FALSE(GetLayerHandlerCreator("TNoSuchController"));
  SetLayerHandlerCreator("TUserConditionController", nullptr);
  EXPECT_FALSE(GetLayerHandlerCreator("TUserConditionController"));
  ResetLayerHandlerTables();
  EXPECT_FALSE(GetLayerHandlerCreator("TStateConditionController"));
  EXPECT_FALSE(GetLayerHandlerRoutine("ConnectVersionSystemToLayer"));
  // This entry survives the reset because its class belongs to the unit itself, while the state
  // condition above has to be supplied from outside.
  TLayerHandlerCreator sender =
      GetLayerHandlerCreator("TUpdateSenderIDController");
  ASSERT_TRUE(sender);
  Ptr<TLayer> layer = TLayer::Create(Description("Тест.Слой", "Tbl"));
  Ptr<IController> a = sender(*layer), b = sender(*layer);
  EXPECT_TRUE(dynamic_cast<TUpdateSenderIDController *>(a.get()));
  EXPECT_NE(a.get(), b.get()); // a new one per layer
}

// ---------------------------------------------------------------------------
// ConnectFixedLineController

class FixedLineTest : public LayerHandlersTest {
protected:
  static void AddFormulaField(TLayerDescription &d, const std::string &name,
                              const std::string &formula) {
    // The setters work on the current record, so they must stand between Append, which creates it,
    // and Post, which stores it.
    TLayerFieldsDescription &f = d.Fields();
    f.Append();
    f.SetFieldName(name);
    f.SetDBName(name);
    f.SetFieldType(4);
    f.SetFieldRole(2);
    f.SetFormula(formula);
    f.Post();
  }
  // Formulas by field: A (a cascade), B (a fixed-line source and a cascade),
  // C (another cascade, never reached); "" and "@" formulas are skipped.
  Ptr<TLayerDescription> FormulaDescription(const std::string &table) {
    auto d = Description("Учет.Строки", table);
    // Fields are walked in the order they are added here, which is what lets the tests tell where
    // the scan stopped.
    auto add = [&](const std::string &name, const std::string &formula) {
      AddFormulaField(*d, name, formula);
    };
    add("Пусто", "   ");
    add("Ссылка", "@Другое");
    add("A", "КаскадA");
    add("B", "ВставкаB");
    add("C", "КаскадC");
    return d;
  }
  static TFormulaOperation Op(int type, bool insert, const std::string &source,
                              const Variant &operand1 = Variant(),
                              const std::string &operand2 = "",
                              const std::string &sourceField = "",
                              const std::string &field = "") {
    TFormulaOperation op;
    op.Type = type;
    op.Insert = insert;
    op.SourceLayerName = source;
    op.Operand1 = operand1;
    op.Operand2 = operand2;
    op.SourceFieldName = sourceField;
    op.FieldName = field;
    return op;
  }
  void InstallCompiler(bool failOnA = false) {
    SetFormulaCompiler([this, failOnA](ILayer &, const std::string &field,
                                       const std::string &formula) {
      compiled.push_back(field + "=" + formula);
      std::vector<TFormulaOperation> ops;
      if (field == "A") {
        if (failOnA)
          throw Exception("не компилируется");
        // The first operand is text here on purpose: it has to be read as the number 1 to become
        // the mode.
        ops.push_back(Op(4, false, "", Variant("1"), "X", "S1", "A"));
      } else if (field == "B") {
        ops.push_back(Op(1, false, "Учет.Источник")); // no insert flag
        ops.push_back(Op(3, true, ""));               // no source layer
        ops.push_back(Op(2, true, "Учет.Источник"));  // another kind
        // Only this operation marks a fixed-line layer: kind 3, with the insert flag and a source
        // layer. Each of the three before it misses at least one of these.
        ops.push_back(Op(3, true, "Учет.Источник"));
        ops.push_back(Op(4, false, "", Variant(2), "Y", "S2", "B"));
        // A second cascade in the same field, which must not win: within one field the first
        // counts.
        ops.push_back(Op(4, false, "", Variant(0), "Z", "S3", "B"));
      } else {
        // Would give a cascade with operand W. Seeing it in a result would mean that the scan ran
        // on past B.
        ops.push_back(Op(4, false, "", Variant(0), "W", "S4", "C"));
      }
      return ops;
    });
    SetCascadeDeleteCreator(
        [this](ILayer &,
               const TCascadeDeleteParams &params) -> Ptr<IController> {
          cascades.push_back(params);
          return Make<TStandIn>("TLayerCascadeDeleteRecords");
        });
  }
  Names compiled;
  std::vector<TCascadeDeleteParams> cascades;
};

TEST_F(FixedLineTest, FixedLineLayerGetsItsControllersAndTheLastCascade) {
  Start();
  InstallCompiler();
  Ptr<ILayer> p;
  m->RegisterPrototype(FormulaDescription("LayerData"), false, true, p);
  // The walk ends with the field that made the layer a fixed-line layer.
  EXPECT_EQ(compiled, (Names{"A=КаскадA", "B=ВставкаB"}));
  EXPECT_EQ(Listeners(*p, ev::kAfterAccept),
            Names{"TLayerFixedLineLayerAfterPostController"});
  // The budget initialiser is absent because the property that turns it on is not set in this
  // test.
  EXPECT_EQ(Listeners(*p, ev::kNewRecord), Names{"TInitLayerRecordController"});
  EXPECT_EQ(Listeners(*p, ev::kCanInsert),
            Names{"TLayerFixedLineCanInsertController"});
  EXPECT_EQ(Listeners(*p, ev::kCanDelete),
            Names{"TLayerFixedLineCanDeleteController"});
  EXPECT_EQ(Listeners(*p, ev::kBeforeDeleteRecord),
            Names{"TLayerCascadeDeleteRecords"});
  // One request although the walk met three cascades: A's (X) is noted first, B's first (Y)
  // replaces it, and B's second (Z) is ignored. The controller is created once the choice is made,
  // with B's operand 2 as the mode.
  ASSERT_EQ(cascades.size(), 1u);
  // B's first cascade replaced A's.
  EXPECT_EQ(cascades[0].Operand, "Y");
  EXPECT_EQ(cascades[0].FieldName, "B");
  EXPECT_EQ(cascades[0].SourceFieldName, "S2");
  EXPECT_EQ(cascades[0].Mode, 2);
}

// The exception from field A neither reaches the caller nor lets the walk go on to B, so the layer
// is registered without the controllers that B would have brought.
TEST_F(FixedLineTest, FormulaThatDoesNotCompileEndsTheScanSilently) {
  Start();
  InstallCompiler(true);
  Ptr<ILayer> p;
  m->RegisterPrototype(FormulaDescription("LayerData"), false, true, p);
  EXPECT_EQ(compiled, Names{"A=КаскадA"});
  EXPECT_TRUE(Listeners(*p, ev::kCanInsert).empty());
  EXPECT_TRUE(Listeners(*p, ev::kBeforeDeleteRecord).empty());
}

TEST_F(FixedLineTest, CalculatedAndForeignTableLayersAreNotScanned) {
  Start();
  InstallCompiler();
  // Neither table allows the scan, and the empty compiled list shows that the layer is turned away
  // before a single formula is compiled.
  for (const char *table : {"CalcData", "Tbl"}) {
    SCOPED_TRACE(table);
    Ptr<TLayer> layer = TLayer::Create(FormulaDescription(table));
    ConnectFixedLineController(*layer);
    EXPECT_TRUE(compiled.empty());
    EXPECT_TRUE(Listeners(*layer, ev::kBeforeDeleteRecord).empty());
  }
}

TEST_F(FixedLineTest, CascadeWithoutFixedLineAndNoCascadeAtAll) {
  Start();
  InstallCompiler();
  // Only A: a cascade, no fixed line.
  auto d = Description("Учет.Каскад", "LayerData");
  AddFormulaField(*d, "A", "КаскадA");
  Ptr<TLayer> layer = TLayer::Create(d);
  // The cascade does not depend on the fixed line: the delete controller is requested although the
  // insert and delete checks are not connected.
  ConnectFixedLineController(*layer);
  EXPECT_TRUE(Listeners(*layer, ev::kCanInsert).empty());
  ASSERT_EQ(cascades.size(), 1u);
  EXPECT_EQ(cascades[0].Mode, 1); // "1" read as an integer
  EXPECT_EQ(cascades[0].Operand, "X");

  // No formula: no cascade.
  Ptr<TLayer> plain = TLayer::Create(Description("Учет.Простой", "LayerData"));
  ConnectFixedLineController(*plain);
  EXPECT_TRUE(Listeners(*plain, ev::kBeforeDeleteRecord).empty());
  // Still the one request from the first layer, as the list is not cleared between the two halves.
  EXPECT_EQ(cascades.size(), 1u);
}

// ---------------------------------------------------------------------------
// ConnectLayerHandlers

// The system layers the described handlers are read from.
class TFakeEntities : public TBaseObject, public virtual ILayersEntityManager {
public:
  std::map<std::string, Ptr<ILayerEntityListEx>> lists; // upper-cased alias
  void Put(const std::string &alias, Ptr<ILayerEntityListEx> list) {
    // Stored and looked up in upper case, so aliases match in any letter case here.
    lists[UpperCase(alias)] = std::move(list);
  }
  Ptr<ILayerEntityListEx> GetEntities(const std::string &alias) override {
    auto it = lists.find(UpperCase(alias));
    // Throws instead of returning null, so a system layer that the fixture forgot fails at once
    // with its alias in the message.
    if (it == lists.end())
      throw Exception("нет слоя " + alias);
    return it->second;
  }
  // Reading described handlers goes through GetEntities alone, so the remaining methods answer
  // null or do nothing.
  Ptr<IList> SelectEntities(const std::string &, const Variant &) override {
    return nullptr;
  }
  void RegisterExternalLayer(ILayerStub *) override {}
  void NotifyUnsavedChanges(ILayerStub *) override {}
  Ptr<ILayer> GetCachedData(const std::string &, const Variant &) override {
    return nullptr;
  }
  void RefreshCache(const std::string &) override {}
  Ptr<ILayer> FindCachedData(const std::string &, const Variant &) override {
    return nullptr;
  }
  void PutDataToCache(const std::string &, const Variant &,
                      const Ptr<ILayer> &) override {}
  void RefreshIfNeeded() override {}
};

Ptr<TStaticSet>
DataSet(const std::vector<std::pair<std::string, TFieldType>> &fields) {
  auto ds = Make<TStaticSet>();
  for (auto &[name, type] : fields)
    ds->AddFieldDef(name, type, type == TFieldType::ftString ? 100 : 0);
  // Added after the named columns, which lets the rows further down give values for the named
  // columns only.
  ds->AddFieldDef("$EntityIndex", TFieldType::ftLargeint);
  ds->Open();
  return ds;
}

// Supplies the system layers as in-memory tables. A connection row names a controller by its id
// and finds its layer either by the object name or through the handbook record in its header
// column; aspect rows point at the same handbook records.
class DescribedHandlersTest : public LayerHandlersTest {
protected:
  void SetUp() override {
    // The base must run first: it saves the hooks, and its TearDown is what undoes the hook
    // replaced at the end of this method.
    LayerHandlersTest::SetUp();
    entities = Make<TFakeEntities>();
    controllers = DataSet({{"ИД", TFieldType::ftInteger},
                           {"Наименование", TFieldType::ftString},
                           {"Вид", TFieldType::ftInteger},
                           {"Отладка", TFieldType::ftInteger}});
    controllers->AppendRecord(
        {Variant(7), Variant("Тест.Первый"), Variant(0), Variant(0)});
    controllers->AppendRecord(
        {Variant(8), Variant("Тест.Второй"), Variant(0), Variant(0)});
    controllers->AppendRecord(
        {Variant(9), Variant("Тест.Создающий"), Variant(0), Variant(0)});
    // This table and the next one stay empty, as the described controllers in these tests have no
    // parameters to map.
    params = DataSet({{"ИД", TFieldType::ftInteger},
                      {"ИДКонтроллера", TFieldType::ftInteger},
                      {"Наименование", TFieldType::ftString},
                      {"Тип", TFieldType::ftString},
                      {"Направление", TFieldType::ftInteger},
                      {"ПоУмолчанию", TFieldType::ftString},
                      {"Обязательный", TFieldType::ftInteger}});
    mappings = DataSet({{"ИД", TFieldType::ftInteger},
                        {"ИДПодключения", TFieldType::ftInteger},
                        {"ИДПараметра", TFieldType::ftInteger},
                        {"ИмяИсточника", TFieldType::ftString},
                        {"СтрокаИсточника", TFieldType::ftString},
                        {"Направление", TFieldType::ftInteger},
                        {"ИмяКонвертера", TFieldType::ftString}});
    connections = DataSet({{"ИД", TFieldType::ftInteger},
                           {"ПутьКОбъекту", TFieldType::ftString},
                           {"ИДЗаголовка", TFieldType::ftInteger},
                           {"ИмяТочкиПодключения", TFieldType::ftString},
                           {"ИДКонтроллера", TFieldType::ftInteger},
                           {"Тип", TFieldType::ftInteger},
                           {"ИмяОбъекта", TFieldType::ftString}});
    // Header 500 belongs to no handbook record, so such rows can match by object name only. Rows
    // with an empty object name can match only through their header. All of them connect to the
    // new-record event, which makes that one listener list enough for the checks.
    auto conn = [&](int id, int header, int controller,
                    const std::string &objectName) {
      connections->AppendRecord({Variant(id), Variant(""), Variant(header),
                                 Variant(ev::kNewRecord), Variant(controller),
                                 Variant(0), Variant(objectName)});
    };
    conn(1, 500, 7, "Слои:Учет.Описанный"); // by object name
    conn(2, 40, 8, "");                     // of the layer's handbook record
    conn(3, 500, 8, "Слои:Учет.Другой");    // another layer's
    conn(4, 41, 7, "");                     // another record's
    conn(5, 500, 7, "Слои:учет.описанный"); // the object name differs in case
    conn(6, 42, 9, "");                     // makes a prototype
    conn(7, 43, 7, "");                     // the inner prototype's
    handbook = DataSet({{"ID", TFieldType::ftInteger},
                        {"Наименование", TFieldType::ftString},
                        {"АлиасСлоя", TFieldType::ftString}});
    handbook->AppendRecord(
        {Variant(40), Variant("Описанный"), Variant("Учет.Описанный")});
    handbook->AppendRecord(
        {Variant(41), Variant("Другой"), Variant("Учет.Другой")});
    handbook->AppendRecord(
        {Variant(42), Variant("Создающий"), Variant("Учет.Создающий")});
    handbook->AppendRecord(
        {Variant(43), Variant("Внутренний"), Variant("Учет.Внутренний")});
    aspects = DataSet({{"ИД", TFieldType::ftInteger},
                       {"ИДЗаголовка", TFieldType::ftInteger},
                       {"ИДАспекта", TFieldType::ftInteger}});
    // Only records 40 and 41 have aspects, so Учет.Описанный must be given exactly one of the two
    // rows.
    aspects->AppendRecord({Variant(1), Variant(40), Variant(100)});
    aspects->AppendRecord({Variant(2), Variant(41), Variant(101)});

    entities->Put(kControllerDefsAlias,
                  TLayerEntityList::New<TControllerDefList>(controllers.get()));
    entities->Put(kControllerParamDefsAlias,
                  TLayerEntityList::New<TControllerParamDefList>(params.get()));
    entities->Put(
        kCallerParamMappingDefAlias,
        TLayerEntityList::New<TCallerParamMappingDefList>(mappings.get()));
    auto connectionList =
        TLayerEntityList::New<TControllerConnectionDefList>(connections.get());
    EXPECT_NE(connectionList->objectName,
              nullptr); // the column of the objects connections belong to
    entities->Put(kConnectionDefAlias, connectionList);
    entities->Put(kLayersHandbookAlias,
                  TLayerEntityList::New<TLayerEntityList>(handbook.get()));
    entities->Put(kAspectConnectionDefAlias,
                  TLayerEntityList::New<TLayerEntityList>(aspects.get()));
    Ptr<ILayersEntityManager> shared(entities);
    // A manager gets its entity manager through this hook, so it has to be in place before Start.
    // The function holds its own reference to the shared instance.
    LayersManagerHooks().NewSystemLayersEntityManager =
        [shared](TLayersManager &) { return shared; };
  }

  void StartWithConnectionLayer() {
    Start();
    // The names match the controller table, because a described connection goes from controller id
    // to name and from there to the registered controller.
    RegisterController("Тест.Первый", Make<TStandIn>("Первый"));
    RegisterController("Тест.Второй", Make<TStandIn>("Второй"));
    RegisterController(kConnectAspectsController,
                       Make<TStandIn>("Аспекты", [this](IParamValues *bag) {
                         aspectObjects.push_back(bag->AsItf<ILayer>("Объект"));
                         aspectOwners.push_back(bag->AsItf<ILayer>("Владелец"));
                         aspectCounts.push_back(
                             bag->AsItf<IList>("Аспекты")->Count());
                       }));
    // Without this prototype no described handlers are connected at all, whatever the entity lists
    // contain.
    Prototype(kConnectionDefAlias, "Tbl");
  }

  Ptr<TFakeEntities> entities;
  Ptr<TStaticSet> controllers, params, mappings, connections, handbook, aspects;
  std::vector<Ptr<ILayer>> aspectObjects, aspectOwners;
  std::vector<int> aspectCounts;
};

TEST_F(DescribedHandlersTest,
       LayerGetsItsObjectAndHandbookHandlersAfterTheStandardOnes) {
  StartWithConnectionLayer();
  SystemProperties::Set(kMultiBudget, "1");
  Ptr<ILayer> p = Prototype("Учет.Описанный", "LayerData", 99030001);
  // The budget handler comes first because the standard handlers are connected earlier. Row 1 then
  // matches by object name and row 2 through handbook record 40. Первый appears once, since row 5
  // has the object name in another letter case and is not matched.
  EXPECT_EQ(Listeners(*p, ev::kNewRecord),
            (Names{"TBudgetInitController", "описан:Первый", "описан:Второй"}));
  ASSERT_EQ(aspectObjects.size(), 1u);
  // The aspects controller receives the prototype both as the object and as its owner.
  EXPECT_EQ(aspectObjects[0].get(), p.get());
  EXPECT_EQ(aspectOwners[0].get(), p.get());
  EXPECT_EQ(aspectCounts[0], 1);
  EXPECT_FALSE(m->ConnectingHandlers());
}

// The first four digits of the layer type decide: 99020000 div 10000 is 9902 and gets nothing,
// while 99030001 gives 9903 and 98990001 gives 9899, both outside the range. Type 0 is not
// excluded either.
TEST_F(DescribedHandlersTest, LayerTypesOf9900To9902GetNoDescribedHandlers) {
  StartWithConnectionLayer();
  struct Case {
    int layerType;
    bool described;
  } cases[] = {{99000001, false}, {99010001, false}, {99020000, false},
               {99030001, true},  {98990001, true},  {0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layerType);
    Ptr<TLayer> layer =
        TLayer::Create(Description("Учет.Описанный", "LayerData", c.layerType));
    // Called on its own, so the list holds described handlers only and none of the standard ones.
    ConnectLayerHandlers(*m, *layer);
    EXPECT_EQ(
        Listeners(*layer, ev::kNewRecord),
        (c.described ? Names{"описан:Первый", "описан:Второй"} : Names{}));
  }
  // Registered through the manager the same.
  Ptr<ILayer> p = Prototype("Учет.Описанный", "LayerData", 99010001);
  EXPECT_TRUE(Listeners(*p, ev::kNewRecord).empty());
}

TEST_F(DescribedHandlersTest,
       NothingWithoutTheConnectionLayerOrWithoutItsObjectColumn) {
  Start();
  RegisterController("Тест.Первый", Make<TStandIn>("Первый"));
  RegisterController("Тест.Второй", Make<TStandIn>("Второй"));
  // The rows for this layer are already in the entity lists; only the prototype of the connection
  // layer is missing.
  Ptr<ILayer> p = Prototype("Учет.Описанный", "LayerData");
  EXPECT_TRUE(Listeners(*p, ev::kNewRecord).empty());

  // A connection layer without "ИмяОбъекта": only the handbook's handlers.
  Prototype(kConnectionDefAlias, "Tbl");
  auto plain = DataSet({{"ИД", TFieldType::ftInteger},
                        {"ПутьКОбъекту", TFieldType::ftString},
                        {"ИДЗаголовка", TFieldType::ftInteger},
                        {"ИмяТочкиПодключения", TFieldType::ftString},
                        {"ИДКонтроллера", TFieldType::ftInteger},
                        {"Тип", TFieldType::ftInteger}});
  // Header 500 leads to no handbook record and there is no object name to match, so this row must
  // stay unused; the next one matches through record 40.
  plain->AppendRecord({Variant(1), Variant(""), Variant(500),
                       Variant(ev::kNewRecord), Variant(7), Variant(0)});
  plain->AppendRecord({Variant(2), Variant(""), Variant(40),
                       Variant(ev::kNewRecord), Variant(8), Variant(0)});
  auto list = TLayerEntityList::New<TControllerConnectionDefList>(plain.get());
  EXPECT_EQ(list->objectName, nullptr);
  // Replaced while the manager is running, and the next layer already sees the new list, so the
  // lists are fetched when handlers are connected.
  entities->Put(kConnectionDefAlias, list);
  Ptr<TLayer> layer =
      TLayer::Create(Description("Учет.Описанный", "LayerData"));
  ConnectLayerHandlers(*m, *layer);
  EXPECT_EQ(Listeners(*layer, ev::kNewRecord), Names{"описан:Второй"});
}

TEST_F(DescribedHandlersTest,
       PrototypeBuiltWhileHandlersAreConnectedGetsNoDescribedHandlers) {
  StartWithConnectionLayer();
  Ptr<ILayer> inner;
  bool building = false;
  // Controller 9 of the table, attached to Учет.Создающий through handbook record 42. That record
  // has no aspect rows, yet the aspects controller below is still called for it.
  RegisterController("Тест.Создающий", Make<TStandIn>("Создающий"));
  // The aspects of "Учет.Создающий" build another prototype.
  RegisterController(
      kConnectAspectsController, Make<TStandIn>("Аспекты", [&](IParamValues *) {
        EXPECT_TRUE(m->ConnectingHandlers());
        // Registering the inner alias again at the end of the test calls this controller once
        // more. The flag keeps it from building yet another prototype then.
        if (building)
          return;
        building = true;
        m->RegisterPrototype(Description("Учет.Внутренний", "LayerData"), false,
                             true, inner);
        // The nested registration must not lower the guard, since the outer layer is still having
        // its handlers connected.
        EXPECT_TRUE(m->ConnectingHandlers());
      }));
  Ptr<ILayer> outer = Prototype("Учет.Создающий", "LayerData");
  ASSERT_TRUE(inner);
  EXPECT_EQ(Listeners(*outer, ev::kNewRecord), Names{"описан:Создающий"});
  // Row 7 would have given it Первый. It is skipped only because the prototype was built inside
  // another layer's connection.
  EXPECT_TRUE(Listeners(*inner, ev::kNewRecord).empty());
  EXPECT_EQ(Listeners(*inner, ev::kAssignParams),
            kAssignParams); // standard ones all the same
  EXPECT_FALSE(m->ConnectingHandlers());

  // Built on its own later, it gets them.
  Ptr<ILayer> again;
  // The alias is already registered by now, and the second argument is true where the first
  // registrations pass false.
  m->RegisterPrototype(Description("Учет.Внутренний", "LayerData"), true, true,
                       again);
  EXPECT_EQ(Listeners(*again, ev::kNewRecord), Names{"описан:Первый"});
}

TEST_F(DescribedHandlersTest,
       FailingDescribedControllerPropagatesAndResetsTheGuard) {
  StartWithConnectionLayer();
  // Row 2 now names a controller that cannot be found, and it fails after row 1 has already been
  // handled.
  UnregisterController("Тест.Второй");
  Ptr<ILayer> p;
  EXPECT_THROW(m->RegisterPrototype(Description("Учет.Описанный", "LayerData"),
                                    false, true, p),
               Exception);
  EXPECT_FALSE(p);
  // If the guard stayed up after the exception, later prototypes would count as nested and
  // silently get no described handlers.
  EXPECT_FALSE(m->ConnectingHandlers());
}

// ---------------------------------------------------------------------------
// TUpdateSenderIDController

class SenderIDTest : public ::testing::Test {
protected:
  void TearDown() override { FreeGlobalVars(); }
  // A layer with a name column and the sender stamp column, made without the manager, since the
  // controller needs nothing but the layer.
  static Ptr<TLayer> NewLayer() {
    auto d = desctest::MakeDescription(7, "Tbl", false, 0, "Учет.Отправка");
    desctest::AddField(*d, Spec("Имя", 3));
    desctest::AddField(*d, Spec(kSenderCheckField, 1));
    return TLayer::Create(d);
  }
};

TEST_F(SenderIDTest, ChangedRecordsLoseTheirStampAndTheDataSetIsRestored) {
  Ptr<TLayer> layer = NewLayer();
  TStaticSet &data = *layer->GetData();
  data.Open();
  auto add = [&](const std::string &name, const Variant &stamp) {
    data.Append();
    data.FieldByName("Имя")->SetAsString(name);
    data.FieldByName(kSenderCheckField)->SetValue(stamp);
    data.Post();
  };
  add("а", Variant(11));
  add("б", Variant(12));
  add("в", Variant::Null());
  add("г", Variant(14));
  // Makes the four records count as unchanged, so that only the edits below mark a record as
  // changed.
  data.CommitUpdates();
  auto edit = [&](const std::string &name) {
    ASSERT_TRUE(data.Locate("Имя", Variant(name)));
    data.Edit();
    data.FieldByName("Имя")->SetAsString(name + "!");
    data.Post();
  };
  edit("б");
  edit("в");
  // "б!" is hidden by the filter; "г" is being edited when the save starts.
  data.SetFilter("Имя <> 'б!'");
  data.SetFiltered(true);
  ASSERT_TRUE(data.Locate("Имя", Variant("г")));
  data.Edit();
  data.FieldByName("Имя")->SetAsString("г!");
  // Taken in the middle of the edit, so the later comparison shows that posting and walking the
  // records did not move the user's place.
  const TBookmark mark = data.GetBookmark();

  auto bag = NewParams({{kLayerParam, Variant(Ptr<ILayer>(layer))}});
  Make<TUpdateSenderIDController>()->Perform(bag.get());

  EXPECT_EQ(data.Filter(), "Имя <> 'б!'");
  // The edit that was open has been posted. Otherwise г! would not count as changed and would keep
  // stamp 14.
  EXPECT_EQ(data.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(data.GetBookmark(), mark);
  EXPECT_EQ(data.UpdateCount(), 0);
  // Whatever is switched off during the pass must be on again afterwards, or the screen and the
  // dataset's event handlers would stay silent after a save.
  EXPECT_FALSE(data.ControlsDisabled());
  for (int kind : {1, 4, 5})
    EXPECT_TRUE(data.EventsEnabled(kind)) << kind;
  // The filter still hides б!, so it is switched off before reading the stamps; the map is keyed
  // by the names after the edits.
  data.SetFiltered(false);
  std::map<std::string, Variant> stamps;
  for (data.First(); !data.Eof(); data.Next())
    stamps[data.FieldByName("Имя")->AsString()] =
        data.FieldByName(kSenderCheckField)->Value();
  EXPECT_EQ(stamps["а"].AsInt(), 11); // unchanged
  EXPECT_TRUE(stamps["б!"].IsNull()); // changed
  EXPECT_TRUE(stamps["в!"].IsNull()); // had none
  EXPECT_TRUE(stamps["г!"].IsNull()); // posted, then changed
}

TEST_F(SenderIDTest, NeedsTheLayerAndLeavesOtherLayersAlone) {
  try {
    // An empty parameter set must raise the error for a missing parameter, with the controller's
    // name in the message so that the source can be found.
    Make<TUpdateSenderIDController>()->Perform(NewParams().get());
    FAIL() << "no error";
  } catch (const ERequiredParamMissing &e) {
    EXPECT_NE(std::string(e.what()).find("TUpdateSenderIDController"),
              std::string::npos)
        << e.what();
  }
  // A closed dataset and one without the column are left as they are.
  Ptr<TLayer> closed = NewLayer();
  Make<TUpdateSenderIDController>()->Perform(
      NewParams({{kLayerParam, Variant(Ptr<ILayer>(closed))}}).get());
  // The controller must not open the dataset by itself just to look for changes.
  EXPECT_FALSE(closed->GetData()->Active());
  auto d = desctest::MakeDescription(8, "Tbl", false, 0, "Учет.БезОтметки");
  desctest::AddField(*d, Spec("Имя", 3));
  Ptr<TLayer> plain = TLayer::Create(d);
  plain->GetData()->Open();
  plain->GetData()->AppendRecord({Variant("x")});
  Make<TUpdateSenderIDController>()->Perform(
      NewParams({{kLayerParam, Variant(Ptr<ILayer>(plain))}}).get());
  // The inserted record does count as changed, but without a stamp column there is nothing to
  // clear, so its status must stay as it was.
  EXPECT_EQ(plain->GetData()->UpdateStatus(), usInserted);
}

} // namespace
} // namespace vt
