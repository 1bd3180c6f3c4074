// Edit rules and row markers of amended data over the demo layer
// "Демо.Расходы" (base rows 1.1, 1.2, 2.1; amendment rows 1.1 modified,
// 3.1 inserted, 1.2 deleted, 2.1 modified, 2.2 inserted), through the
// registered names and the layer's own edit-check delegate; the editor and
// result controllers over a recording screen put under a name of
// "System.UserInterfaces".

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/LayerDelegates.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreenAmendmentEditRules = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kEditRulesLayer = "Демо.Расходы";

std::string ErrorOfEditRules(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

Variant ItfOfEditRules(ILayer* layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer))); }

class AmendmentEditRulesDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("amendment-edit-rules"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // The layer with base and amendment rows.
  Ptr<ILayer> OpenedAll() {
    Ptr<ILayer> layer = Layer(kEditRulesLayer);
    Ptr<IVariables> ctx = CoVariables::Create();
    ctx->SetValue(kModWithMainDataVar, Variant(1));
    layer->Open(ctx, false);
    return layer;
  }
  static void SeekId(TStaticSet& data, long long id) {
    for (data.First(); !data.Eof(); data.Next())
      if (data.FieldByName("ID")->Value().AsInt64() == id) return;
    FAIL() << "no row " << id;
  }
  static Ptr<IParamValues> Ask(const char* name, ILayer& layer,
                               std::initializer_list<std::pair<std::string, Variant>> more = {}) {
    Ptr<IParamValues> bag = NewParams({{kModLayerParam, ItfOfEditRules(&layer)}});
    for (const auto& [n, v] : more) bag->Set_Value(n, v);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // A new row of the layer with the given keys and amendment kind, posted.
  static void AppendRow(TStaticSet& data, int section, int article, int status) {
    data.Append();
    layertest::SetAny(data.FieldByName("Раздел"), Variant(section));
    layertest::SetAny(data.FieldByName("Статья"), Variant(article));
    layertest::SetAny(data.FieldByName("Сумма"), Variant(10.0));
    if (status != 0) {
      layertest::SetAny(data.FieldByName(kUpdateStatusField), Variant(status));
      layertest::SetAny(data.FieldByName(kUpdateGroupIndexField), Variant(8661101));
    }
    data.Post();
  }
  // The rows of the layer opened (with its data forming) in a context, as
  // "section.article sum status", in the layer's order.
  std::vector<std::string> FormedRows(Ptr<ILayer>& layer, const Ptr<IVariables>& ctx) {
    layer = Layer(kEditRulesLayer);
    layer->Open(ctx, true);
    std::vector<std::string> out;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      TField* status = d.FieldByName(kUpdateStatusField);
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString() + " " +
                    std::to_string(static_cast<long long>(d.FieldByName("Сумма")->Value().AsDouble())) + " " +
                    (status->IsNull() ? std::string("-") : status->AsString()));
    }
    return out;
  }

  static inline std::string template_;
};

TEST_F(AmendmentEditRulesDbTest, NamesAreRegisteredAndLeaveThePendingList) {
  for (const char* name : {kCanModifyKeyFieldsName, kCheckUniqueKeysName, kModificationImageIndexName}) {
    EXPECT_TRUE(ControllerRegistered(name)) << name;
    for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Name, name);
  }
}

TEST_F(AmendmentEditRulesDbTest, EditTableByRowKindAndFieldRole) {
  Ptr<ILayer> layer = OpenedAll();
  TStaticSet& data = *layer->GetData();
  // "Сумма2" stands for an intermediate column (role 3) in this case.
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Locate("FieldName", Variant("Сумма2"), 0));
  fields->SetFieldRole(3);
  // "LayerVersion" as the versioned layers describe it.
  fields->Append();
  fields->SetFieldName("LayerVersion");
  fields->SetFieldRole(0);
  fields->Post();

  struct TCase {
    long long id;
    const char* field;
    bool editable;
  } cases[] = {
      // base row: keys no, a summed field yes, role 3 no
      {8990011, "Раздел", false},
      {8990011, "Сумма", true},
      {8990011, "Сумма2", false},
      // modified copy: as a base row
      {8990021, "Статья", false},
      {8990021, "Сумма1", true},
      // inserted under an operation: everything but LayerVersion
      {8990022, "Раздел", true},
      {8990022, "Статья", true},
      {8990022, "Сумма2", true},
      {8990022, "LayerVersion", false},
      {8990022, "layerversion", false},
      // deletion marker: nothing
      {8990031, "Сумма", false},
      {8990031, "Раздел", false},
      // a field the description lacks
      {8990022, "НетТакогоПоля", false},
      {8990011, "НетТакогоПоля", false},
  };
  // The layer's own edit check asks the rule once it is connected.
  layer->ConnectController("МожноРедактироватьПоле", CreateController(kCanModifyKeyFieldsName));
  Ptr<ICanModifyField> check = Query<ICanModifyField>(layer->GetDelegate("МожноРедактироватьПоле"));
  ASSERT_TRUE(check);
  for (const TCase& c : cases) {
    SeekId(data, c.id);
    Ptr<IParamValues> bag = Ask(kCanModifyKeyFieldsName, *layer, {{"ИмяПоля", Variant(std::string(c.field))}});
    EXPECT_EQ(bag->Get_Value("Результат").AsBool(), c.editable) << c.id << " " << c.field;
    if (std::string(c.field) != "НетТакогоПоля") {
      EXPECT_EQ(check->PerformNative(layer.get(), c.field, true), c.editable) << c.id << " " << c.field;
    }
  }
  EXPECT_NE(ErrorOfEditRules([&] { Ask(kCanModifyKeyFieldsName, *layer); }).find("TModificationCanModifyField"),
            std::string::npos);
}

TEST_F(AmendmentEditRulesDbTest, MarkerTableByAmendmentKind) {
  Ptr<ILayer> layer = OpenedAll();
  TStaticSet& data = *layer->GetData();
  struct TCase {
    long long id;
    int index;  // -1: nothing set
    const char* hint;
  } cases[] = {{8990021, 5, "Запись была изменена"},
               {8990022, 6, "Запись была добавлена"},
               {8990031, 7, "Запись была удалена"},
               {8990011, -1, ""}};
  for (const TCase& c : cases) {
    SeekId(data, c.id);
    Ptr<IParamValues> bag = Ask(kModificationImageIndexName, *layer);
    if (c.index < 0) {
      EXPECT_FALSE(bag->CheckValue("Индекс")) << c.id;
      EXPECT_FALSE(bag->CheckValue("Хинт")) << c.id;
    } else {
      EXPECT_EQ(bag->Get_Value("Индекс").AsInt(), c.index) << c.id;
      EXPECT_EQ(bag->Get_Value("Хинт").AsString(), c.hint) << c.id;
    }
  }
  // A kind the rows do not know gets nothing either.
  SeekId(data, 8990021);
  data.Edit();
  layertest::SetAny(data.FieldByName(kUpdateStatusField), Variant(4));
  data.Post();
  EXPECT_FALSE(Ask(kModificationImageIndexName, *layer)->CheckValue("Индекс"));
  // A dataset without the amendment kind: nothing.
  Ptr<ILayer> other = Layer("Платформа.ПрикладныеТипы.ПрикладныеТипы");
  ASSERT_TRUE(other);
  other->OpenEmpty();
  ASSERT_FALSE(other->GetData()->FindField(kUpdateStatusField));
  EXPECT_FALSE(Ask(kModificationImageIndexName, *other)->CheckValue("Индекс"));
  // No layer: the required-entry error names the class.
  Ptr<IParamValues> empty = NewParams();
  EXPECT_NE(ErrorOfEditRules([&] { CreateController(kModificationImageIndexName)->Perform(empty.get()); })
                .find("TGetImageIndexForModification"),
            std::string::npos);
}

TEST_F(AmendmentEditRulesDbTest, InsertedRowMayNotTakeTheKeysOfABaseRow) {
  Ptr<ILayer> layer = OpenedAll();
  TStaticSet& data = *layer->GetData();
  auto check = [&] { return ErrorOfEditRules([&] { Ask(kCheckUniqueKeysName, *layer); }); };
  // The keys of base row 1.1: the demo layer runs the check before a post
  // (its aspect), so the row never gets in; asked before the post, the
  // check says the same.
  EXPECT_EQ(ErrorOfEditRules([&] { AppendRow(data, 1, 1, 2); }), kDuplicateKeysMessage);
  ASSERT_EQ(data.State(), TDataSetState::dsInsert);
  EXPECT_EQ(check(), kDuplicateKeysMessage);
  data.Cancel();
  // 3.1 exists only as a row of an operation; 7.7 nowhere.
  AppendRow(data, 3, 1, 2);
  EXPECT_EQ(check(), "<no error>");
  AppendRow(data, 7, 7, 2);
  EXPECT_EQ(check(), "<no error>");
  // A row of no operation is not checked, on post or when asked.
  AppendRow(data, 2, 1, 0);
  EXPECT_EQ(check(), "<no error>");
  // The first row posted into a layer opened over no rows is checked too.
  Ptr<ILayer> empty = Layer(kEditRulesLayer);
  Ptr<IVariables> none = CoVariables::Create();
  none->SetValue("$Layer.Раздел", Variant(99));
  empty->Open(none, false);
  ASSERT_EQ(empty->GetData()->RecordCount(), 0);
  EXPECT_EQ(ErrorOfEditRules([&] { AppendRow(*empty->GetData(), 1, 1, 2); }), kDuplicateKeysMessage);
  empty->GetData()->Cancel();
  AppendRow(*empty->GetData(), 9, 9, 2);
  EXPECT_EQ(empty->GetData()->RecordCount(), 1);
  // A modified copy and a base row are not checked.
  SeekId(data, 8990021);
  EXPECT_EQ(check(), "<no error>");
  SeekId(data, 8990011);
  EXPECT_EQ(check(), "<no error>");
  // A deletion marker (of base row 1.2) is checked only while it is being
  // taken back.
  SeekId(data, 8990031);
  EXPECT_EQ(check(), "<no error>");
  data.SetUpdateRecordTypes(rtAll);
  SeekId(data, 8990031);
  data.Delete();
  SeekId(data, 8990031);
  ASSERT_EQ(data.UpdateStatusOf(data.CurrentBuffer()), usDeleted);
  EXPECT_EQ(check(), kDuplicateKeysMessage);
}


TEST_F(AmendmentEditRulesDbTest, KeyTextsReachTheCheckAsTheyStand) {
  // "НСИ.ВидыРасходов" keyed by its name for this case.
  Ptr<ILayer> layer = Layer("НСИ.ВидыРасходов");
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Locate("FieldName", Variant("Код"), 0));
  fields->SetFieldRole(0);
  ASSERT_TRUE(fields->Locate("FieldName", Variant("Наименование"), 0));
  fields->SetFieldRole(1);
  Ptr<IVariables> ctx = CoVariables::Create();
  ctx->SetValue(kModWithMainDataVar, Variant(1));
  layer->Open(ctx, false);
  TStaticSet& data = *layer->GetData();
  auto insert = [&](const std::string& name) {
    data.Append();
    layertest::SetAny(data.FieldByName("Код"), Variant(99));
    layertest::SetAny(data.FieldByName("Наименование"), Variant(name));
    layertest::SetAny(data.FieldByName(kUpdateStatusField), Variant(2));
    data.Post();
    return ErrorOfEditRules([&] { Ask(kCheckUniqueKeysName, *layer); });
  };
  EXPECT_EQ(insert("Услуги связи"), kDuplicateKeysMessage);
  EXPECT_EQ(insert("Услуги связи' or '1'='1"), "<no error>");
  EXPECT_EQ(insert("x' or ''='"), "<no error>");
}

TEST_F(AmendmentEditRulesDbTest, ChangeGroupOfTheContextIsLaidOnTheBaseRows) {
  using L = std::vector<std::string>;
  auto ctx = [](std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (const auto& [n, x] : values) v->SetValue(n, x);
    return v;
  };
  Ptr<ILayer> layer;
  struct TCase {
    const char* name;
    Ptr<IVariables> context;
    L rows;
  } cases[] = {
      {"no group: the base rows", ctx({}), L{"1.1 1000 -", "1.2 500 -", "2.1 300 -"}},
      {"a modified copy and an added row", ctx({{kModChangeGroupVar, Variant(8661101)}}),
       L{"1.1 1500 1", "1.2 500 -", "2.1 300 -", "3.1 200 2"}},
      {"a deletion marker and a modified copy, the group as text", ctx({{kModChangeGroupVar, Variant(" 8661102 ")}}),
       L{"1.1 1000 -", "1.2 500 3", "2.1 250 1"}},
      {"a key filter restricts the group's rows too",
       ctx({{kModChangeGroupVar, Variant(8661101)}, {"$Layer.Раздел", Variant(1)}}), L{"1.1 1500 1", "1.2 500 -"}},
      {"an empty group is none", ctx({{kModChangeGroupVar, Variant("")}}), L{"1.1 1000 -", "1.2 500 -", "2.1 300 -"}},
  };
  for (TCase& c : cases) {
    EXPECT_EQ(FormedRows(layer, c.context), c.rows) << c.name;
    // What was laid on counts as read: a save writes nothing.
    EXPECT_FALSE(layer->GetData()->UpdatesPending()) << c.name;
  }
  // The rows read for the group are the stored ones: nothing was written.
  EXPECT_EQ(FormedRows(layer, ctx({})), (L{"1.1 1000 -", "1.2 500 -", "2.1 300 -"}));
  // A group that is no number is refused before anything is read with it.
  EXPECT_EQ(ErrorOfEditRules([&] { FormedRows(layer, ctx({{kModChangeGroupVar, Variant("1 or 1=1")}})); }),
            "группа изменений \"1 or 1=1\" слоя Демо.Расходы не является целым числом");
}

// ---- the editor and result screens ------------------------------------------------

// A screen that records what it was made with, its modal show and its
// finalization; "Падение" in its bag (or as its alias) makes the show fail.
struct TEditRulesScreenLog {
  int Made = 0, Shown = 0, Finalized = 0;
  std::string Caption;
  Ptr<IParamValues> Bag;
};

class TEditRulesRecordingScreen : public TBaseObject, public virtual IUserInterface {
 public:
  TEditRulesRecordingScreen(TEditRulesScreenLog& log, IParamValues* bag) : log_(log) {
    ++log_.Made;
    log_.Bag = bag ? bag->CloneBag() : nullptr;
  }
  Ptr<IView> Get_View() override { return nullptr; }
  Variant Get_PropertyValue(const std::string&) override { return Variant(); }
  void Set_PropertyValue(const std::string&, const Variant&) override {}
  void Install(TWinControl*, TAlign) override {}
  void InstallToLayout(const Ptr<ILayoutContainer>&, const std::string&) override {}
  void Uninstall(const Ptr<ILayoutContainer>&) override {}
  int ShowModal(const std::string& caption) override {
    ++log_.Shown;
    log_.Caption = caption;
    if (log_.Bag && (log_.Bag->CheckValue("Падение") || log_.Bag->Get_Value("АлиасСлоя").AsString() == "Падение"))
      throw Exception("показ не удался");
    return 1;
  }
  void Notify() override {}
  void Init(IParamValues*) override {}

 protected:
  void DoFinalize() override { ++log_.Finalized; }

 private:
  TEditRulesScreenLog& log_;
};

class AmendmentScreensDbTest : public AmendmentEditRulesDbTest {
 protected:
  static constexpr const char* kScreen = "Тест.ЭкранПоправок";
  void SetUp() override {
    AmendmentEditRulesDbTest::SetUp();
    screens_ = ObjectFactory().GetFactory("System.UserInterfaces");
    ASSERT_TRUE(screens_);
    Ptr<IClassRegistrator> reg = Query<IClassRegistrator>(screens_);
    ASSERT_TRUE(reg);
    reg->RegisterClass(kScreen, [this](IParamValues* bag) {
      return Ptr<IInterface>(static_cast<IUserInterface*>(Make<TEditRulesRecordingScreen>(log_, bag).get()));
    });
  }
  void TearDown() override {
    if (Ptr<IClassRegistrator> reg = Query<IClassRegistrator>(screens_)) reg->Unregister(kScreen);
    screens_ = nullptr;
    AmendmentEditRulesDbTest::TearDown();
  }
  static std::string Run(const char* name, IParamValues* bag) {
    return ErrorOfEditRules([&] { CreateController(name)->Perform(bag); });
  }
  Ptr<IVariables> ContextGiven() {
    return log_.Bag && log_.Bag->CheckValue("ПараметрыСлоя") ? log_.Bag->Get_Value("ПараметрыСлоя").AsItf<IVariables>()
                                                              : nullptr;
  }

  Ptr<IObjectFactory> screens_;
  TEditRulesScreenLog log_;
};

TEST_F(AmendmentScreensDbTest, EditorPassesAliasGroupAndVersionAndFinalizesTheScreen) {
  const std::string version = paramVersion();
  for (int number : {-1, 5}) {
    log_ = {};
    Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(kEditRulesLayer)},
                                       {"ИДГруппыИзменений", Variant("8661101")},
                                       {"НомерВерсии", Variant(number)},
                                       {"Интерфейс", Variant(kScreen)}});
    ASSERT_EQ(Run(kShowModificationEditorName, bag.get()), "<no error>");
    EXPECT_EQ(log_.Made, 1);
    EXPECT_EQ(log_.Shown, 1);
    EXPECT_EQ(log_.Finalized, 1);
    EXPECT_EQ(log_.Caption, "Исправления к данным");
    EXPECT_EQ(log_.Bag->Get_Value("АлиасСлоя").AsString(), kEditRulesLayer);
    Ptr<IVariables> ctx = ContextGiven();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->Value("ИДГруппыИзменений").type(), VarType::Integer);
    EXPECT_EQ(ctx->Value("ИДГруппыИзменений").AsInt64(), 8661101);
    EXPECT_EQ(ctx->Has(version), number != -1) << number;
    if (number != -1) {
      EXPECT_EQ(ctx->Value(version).AsInt(), 5);
    }
  }
  // Unknown or missing interface name: the error names it, nothing is made.
  log_ = {};
  for (const char* name : {"Нет.Такого", ""}) {
    Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant(kEditRulesLayer)},
                                       {"ИДГруппыИзменений", Variant(1)},
                                       {"НомерВерсии", Variant(-1)}});
    if (*name) bag->Set_Value("Интерфейс", Variant(name));
    EXPECT_EQ(Run(kShowModificationEditorName, bag.get()),
              std::string("Интерфейс с именем \"") + name + "\" не поддерживается");
  }
  EXPECT_EQ(log_.Made, 0);
  // A show that fails still finalizes the screen; the error passes on.
  Ptr<IParamValues> bag = NewParams({{"АлиасСлоя", Variant("Падение")},
                                     {"ИДГруппыИзменений", Variant(1)},
                                     {"НомерВерсии", Variant(-1)},
                                     {"Интерфейс", Variant(kScreen)}});
  EXPECT_EQ(Run(kShowModificationEditorName, bag.get()), "показ не удался");
  EXPECT_EQ(log_.Shown, 1);
  EXPECT_EQ(log_.Finalized, 1);
  // Required entries name the class.
  Ptr<IParamValues> partial = NewParams({{"АлиасСлоя", Variant(kEditRulesLayer)}});
  EXPECT_NE(Run(kShowModificationEditorName, partial.get()).find("TModificationShowEditor"), std::string::npos);
}

TEST_F(AmendmentScreensDbTest, ResultGetsTheWholeBagWithTheBuildAndIsFinalizedEvenWhenTheShowFails) {
  Ptr<IParamValues> bag = NewParams({{"Сборка", Variant("42")},
                                     {"ИмяИнтерфейса", Variant(kScreen)},
                                     {"АлиасСлоя", Variant(kEditRulesLayer)},
                                     {"Чужое", Variant("значение")}});
  ASSERT_EQ(Run(kShowModificationResultName, bag.get()), "<no error>");
  EXPECT_EQ(log_.Shown, 1);
  EXPECT_EQ(log_.Finalized, 1);
  EXPECT_EQ(log_.Caption, "Исправления к данным");
  for (const char* entry : {"Сборка", "ИмяИнтерфейса", "АлиасСлоя", "Чужое"})
    EXPECT_TRUE(log_.Bag->CheckValue(entry)) << entry;
  Ptr<IVariables> ctx = ContextGiven();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->Value("$Version.Сборка").AsInt64(), 42);
  // The caller's bag gets the (finalized) screen, not the context.
  Ptr<IObject> left = bag->Get_Value("Интерфейс").AsItf<IObject>();
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->Finalized());
  EXPECT_FALSE(bag->CheckValue("ПараметрыСлоя"));

  log_ = {};
  bag->Set_Value("Падение", Variant(1));
  EXPECT_EQ(Run(kShowModificationResultName, bag.get()), "показ не удался");
  EXPECT_EQ(log_.Shown, 1);
  EXPECT_EQ(log_.Finalized, 1);

  log_ = {};
  bag->Set_Value("ИмяИнтерфейса", Variant("Нет.Такого"));
  EXPECT_EQ(Run(kShowModificationResultName, bag.get()), "Интерфейс с именем \"Нет.Такого\" не поддерживается");
  EXPECT_EQ(log_.Made, 0);
  Ptr<IParamValues> partial = NewParams({{"Сборка", Variant(1)}, {"АлиасСлоя", Variant(kEditRulesLayer)}});
  EXPECT_NE(Run(kShowModificationResultName, partial.get()).find("TModificationShowResult"), std::string::npos);
}

TEST_F(AmendmentScreensDbTest, DetailVariantBuildsOnlyForTheOpenTabAskedFor) {
  struct TCase {
    int detail, wanted;
    bool open;
    const char* alias;
    bool built;
  } cases[] = {{3, 3, true, kEditRulesLayer, true},
               {3, 4, true, kEditRulesLayer, false},
               {3, 3, false, kEditRulesLayer, false},
               {3, 3, true, "", false}};
  for (const TCase& c : cases) {
    log_ = {};
    Ptr<IParamValues> bag = NewParams({{"Сборка", Variant(7)},
                                       {"ИмяИнтерфейса", Variant(kScreen)},
                                       {"АлиасСлоя", Variant(std::string(c.alias))},
                                       {"ИДДетализации", Variant(c.detail)},
                                       {"ТребуемыйИД", Variant(c.wanted)},
                                       {"ДетализацияОткрыта", Variant(c.open)}});
    ASSERT_EQ(Run(kCreateResultAsDetailName, bag.get()), "<no error>");
    EXPECT_EQ(log_.Made, c.built ? 1 : 0) << c.detail << " " << c.wanted << " " << c.open;
    EXPECT_EQ(log_.Shown, 0);
    const Variant ui = bag->Get_Value("Интерфейс");
    if (c.built) {
      ASSERT_TRUE(ui.AsItf<IUserInterface>());
      EXPECT_EQ(log_.Finalized, 0);  // the tab owns it now
      EXPECT_EQ(ContextGiven()->Value("$Version.Сборка").AsInt(), 7);
      ui.AsItf<IObject>()->Finalize();
    } else {
      EXPECT_TRUE(ui.IsNull());
    }
  }
  Ptr<IParamValues> partial = NewParams({{"Сборка", Variant(1)}});
  EXPECT_NE(Run(kCreateResultAsDetailName, partial.get()).find("TModificationCreateItfAsDetail"), std::string::npos);
}

TEST_F(AmendmentScreensDbTest, DemoEditorScreenShowsTheChangeGroupTheEditorHandsIt) {
  EnsureApplication();
  // The context the editor hands its screen.
  Ptr<IParamValues> editor = NewParams({{"АлиасСлоя", Variant(kEditRulesLayer)},
                                        {"ИДГруппыИзменений", Variant(8661102)},
                                        {"НомерВерсии", Variant(-1)},
                                        {"Интерфейс", Variant(kScreen)}});
  ASSERT_EQ(Run(kShowModificationEditorName, editor.get()), "<no error>");
  Ptr<IVariables> given = ContextGiven();
  ASSERT_TRUE(given);
  // The demo screen opens its layer with it: the group's rows lie on the
  // base rows, marked by their kind.
  Ptr<ILayer> layer = Layer(kEditRulesLayer);
  Ptr<IParamValues> bag = NewParams({{"Слой", ItfOfEditRules(layer.get())}, {"ПараметрыСлоя", Variant(Ptr<IInterface>(given))}});
  Ptr<IUserInterface> ui = Query<IUserInterface>(screens_->CreateObject("Демо.ИсправленияКДанным", bag.get()));
  ASSERT_TRUE(ui);
  TStaticSet& data = *layer->GetData();
  ASSERT_TRUE(data.Active());
  std::vector<std::string> marks;
  for (data.First(); !data.Eof(); data.Next()) {
    Ptr<IParamValues> asked = Ask(kModificationImageIndexName, *layer);
    marks.push_back(data.FieldByName("Раздел")->AsString() + "." + data.FieldByName("Статья")->AsString() + " " +
                    (asked->CheckValue("Индекс") ? asked->Get_Value("Индекс").AsString() : std::string("-")));
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"1.1 -", "1.2 7", "2.1 5"}));
  EXPECT_FALSE(data.UpdatesPending());
  ui->Finalize();
}

TEST_F(AmendmentScreensDbTest, DemoEditorScreenGivesItsLayerTheKeyFieldRule) {
  // The demo screen over a layer it is given: the layer's edit check asks
  // the rule (a base row's key is no longer editable, its sum is) while the
  // screen lives.
  EnsureApplication();
  Ptr<ILayer> layer = OpenedAll();
  SeekId(*layer->GetData(), 8990011);
  Ptr<ICanModifyField> check = Query<ICanModifyField>(layer->GetDelegate("МожноРедактироватьПоле"));
  const bool keyBefore = !check || check->PerformNative(layer.get(), "Раздел", true);
  EXPECT_TRUE(keyBefore);
  Ptr<IParamValues> bag = NewParams({{"Слой", ItfOfEditRules(layer.get())}});
  Ptr<IUserInterface> ui = Query<IUserInterface>(screens_->CreateObject("Демо.ИсправленияКДанным", bag.get()));
  ASSERT_TRUE(ui);
  check = Query<ICanModifyField>(layer->GetDelegate("МожноРедактироватьПоле"));
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->PerformNative(layer.get(), "Раздел", true));
  EXPECT_TRUE(check->PerformNative(layer.get(), "Сумма", true));
  SeekId(*layer->GetData(), 8990022);
  EXPECT_TRUE(check->PerformNative(layer.get(), "Раздел", true));
  ui->Finalize();
}

}  // namespace
}  // namespace vt
