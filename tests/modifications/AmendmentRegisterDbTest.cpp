// The amendment register over the demo data in an embedded database,
// through the layers manager and the registered names: the loaders from
// requests to operations to amendment rows and back, their slicing, the
// three register controllers, the operation metadata lists and the element
// types of law texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/EntityLists.h"
#include "lib/foundation/FacialAccRightsItf.h"
#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/automation/ProjectItem.h"
#include "platform/host/Project.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/ModificationEntityAdapters.h"
#include "lib/modifications/ModificationHelpers.h"
#include "lib/modifications/ModificationLoaders.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/Delegates.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kRegisterExpenses = "Демо.Расходы";

std::string ErrorOfRegister(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

Variant ItfOfRegister(IInterface* itf) { return Variant(Ptr<IInterface>(itf)); }

std::set<long long> IdsOfRegister(ILayer& layer, const char* field = "ИД") {
  std::set<long long> out;
  TStaticSet& d = *layer.GetData();
  for (d.First(); !d.Eof(); d.Next()) out.insert(d.FieldByName(field)->Value().AsInt64());
  return out;
}

// Counts the openings of a layer alias with data (the rows each got).
class TRegisterOpenCounter : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    if (!ParamPresent(params, "Слой")) return;
    Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    Ptr<IVariables> ctx = layer->GetContextParams();
    if (!ctx || !ctx->Has(kModGroupIndexVar)) return;
    rows.push_back(layer->GetData()->RecordCount());
  }
  std::vector<int> rows;
};

class AmendmentRegisterDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("amendment-register"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  void TearDown() override {
    SetLogSink({});
    ForceLayerLogLevel(-1);
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  static Ptr<IVariables> Vars(std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IVariables> v = CoVariables::Create();
    for (const auto& [n, x] : values) v->SetValue(n, x);
    return v;
  }
  // A counter connected to the openings of the demo layer's prototype.
  Ptr<TRegisterOpenCounter> CountOpenings() {
    auto counter = Make<TRegisterOpenCounter>();
    Ptr<ILayer> proto = manager_->GetLayerPrototype(Variant(kRegisterExpenses));
    proto->ConnectController("ПослеОткрытияДанныхСлоя", Ptr<IController>(counter));
    return counter;
  }

  static inline std::string template_;
};

TEST_F(AmendmentRegisterDbTest, UnitsRegisterTheirNamesWithNothingLeftToCome) {
  for (const char* name : {kGetRequestsContentName, kGetRequestsOperationsName, kGetRequestsName})
    EXPECT_TRUE(CreateController(name)) << name;
  std::vector<std::string> pending;
  for (const TPendingName& n : PendingNames())
    if (n.Unit == kModificationControllersUnit) pending.push_back(n.Name);
  EXPECT_TRUE(pending.empty());
  for (const TPendingName& n : PendingNames()) {
    EXPECT_NE(n.Unit, "uModificationEntityAdapters");
    EXPECT_NE(n.Unit, "uDocItemTypeDef");
  }
  for (const char* alias : {kOperationTypesAlias, kBindToLayerAlias, kBindParamsAlias, kDocItemTypesAlias,
                            kDocItemRelationsAlias})
    EXPECT_TRUE(EntityListFactory()->KnowsAlias(alias)) << alias;
}

TEST_F(AmendmentRegisterDbTest, LayerHasModificationsByTableAndNeverRaises) {
  // A layer-data table outside the database and an unknown layer fail:
  // false, one warning naming the layer each.
  Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
       "VALUES (8669001, 'Нет таблицы', 1, 'LayerData77', 0, 0, 'Тест.НетТаблицы', 0)");
  Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
       "VALUES (8669002, 'Чужая таблица', 1, 'Vozadi', 0, 0, 'Тест.ЧужаяТаблица', 0)");
  Restart();
  std::vector<std::string> warnings;
  ForceLayerLogLevel(llWarning);
  SetLogSink([&](const std::string& text, int level, int) {
    if (level == llWarning && text.rfind("Modif_LayerHasModifications", 0) == 0) warnings.push_back(text);
  });
  EXPECT_TRUE(Modif_LayerHasModifications(8990000));   // amendment rows
  EXPECT_FALSE(Modif_LayerHasModifications(8612180));  // layer data, none
  EXPECT_TRUE(Modif_LayerHasModifications(8630100));   // "CalcData"
  EXPECT_FALSE(Modif_LayerHasModifications(8669002));  // outside the class
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(Modif_LayerHasModifications(8669001));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("8669001"), std::string::npos) << warnings[0];
}

TEST_F(AmendmentRegisterDbTest, RequestsAndTheirOperations) {
  Ptr<ILayer> requests = Modif_LoadRequests(Vars({{"$Layer.ИД", Variant("8664211, 8664212")}}).get());
  EXPECT_EQ(IdsOfRegister(*requests), (std::set<long long>{8664211, 8664212}));
  Ptr<ILayer> all = Modif_LoadRequests(nullptr);
  // Every request: those of the two amendments of the demo bill, those of
  // the amendments table's two demo amendments, the balancing table's and
  // the operations panel's.
  EXPECT_EQ(IdsOfRegister(*all), (std::set<long long>{8664211, 8664212, 8664213, 8669020, 8669021, 8669022, 8669023,
                                                      8669110, 8669111, 8669112, 8669113, 8671150, 8675100}));

  Ptr<ILayer> ops = Modif_LoadOperationsForRequests(requests.get(), nullptr);
  EXPECT_EQ(IdsOfRegister(*ops), (std::set<long long>{8661101, 8661102, 8661103}));
  // The restriction names the requests: the requests layer's records are not read.
  Ptr<ILayer> named =
      Modif_LoadOperationsForRequests(requests.get(), Vars({{"$Layer.Заявка_ИД", Variant("8664213")}}).get());
  EXPECT_EQ(IdsOfRegister(*named), (std::set<long long>{8661104}));
  // No requests: opened empty.
  Ptr<ILayer> none = Modif_LoadOperationsForRequests(
      Modif_LoadRequests(Vars({{"$Layer.ИД", Variant("1")}}).get()).get(), nullptr);
  EXPECT_TRUE(none->GetData()->Active());
  EXPECT_EQ(none->GetData()->RecordCount(), 0);
  // An item that is no integer never reaches a condition.
  for (const char* bad : {"8664211,1 or 1=1", "8664211;8664212", "x"})
    EXPECT_NE(ErrorOfRegister([&] { Modif_LoadRequests(Vars({{"$Layer.ИД", Variant(bad)}}).get()); })
                  .find("не является целым числом"),
              std::string::npos)
        << bad;
}

TEST_F(AmendmentRegisterDbTest, RegisterLayersReadUnderTheStateCondition) {
  using S = std::set<long long>;
  auto requests = [&](const Variant& state) {
    return IdsOfRegister(*Modif_LoadRequests(Vars({{"$Layer.Сотояние", state}}).get()));
  };
  auto amendments = [&](int state) {
    Ptr<ILayer> layer = Layer("РеестрПоправок.ПоправкиКЗакону.Поправки");
    layer->Open(Vars({{"$Layer.Сотояние", Variant(state)}, {"$Layer.Проект_ИД", Variant(8664001)}}), true);
    return IdsOfRegister(*layer);
  };
  // The register of the demo bill alone: the demo amendments of the
  // amendments table and of the balancing table and the operations
  // panel's request are left out of this copy.
  Exec("delete from LayerData where ID between 8669000 and 8669149 or ID between 8671140 and 8671169"
       " or ID between 8675100 and 8675105");
  // Records without a document state always pass.
  for (int state : {1, 2, 3, 4}) EXPECT_EQ(requests(Variant(state)), (S{8664211, 8664212, 8664213})) << state;
  // With a state the register's own acceptance and rejection dates decide
  // (the layers describe them over their own columns): 1 accepted, 2 not
  // rejected, 3 neither, 4 rejected.
  Exec("update LayerData set DocStateRef = 1 where LayerRef in (8664100, 8664200, 8664300)");
  EXPECT_EQ(requests(Variant(1)), (S{8664211}));
  EXPECT_EQ(requests(Variant("2")), (S{8664211, 8664212}));
  EXPECT_EQ(requests(Variant(3)), (S{8664212}));
  EXPECT_EQ(requests(Variant(4)), (S{8664213}));
  EXPECT_EQ(amendments(1), (S{8664111}));
  EXPECT_EQ(amendments(2), (S{8664111, 8664112}));
  // The operations of the live requests, read in the same state; the
  // operations layer has no dates of its own and keeps its rows.
  Ptr<ILayer> live = Modif_LoadRequests(Vars({{"$Layer.Сотояние", Variant(2)}}).get());
  Ptr<ILayer> ops = Modif_LoadOperationsForRequests(live.get(), Vars({{"$Layer.Сотояние", Variant(2)}}).get());
  EXPECT_EQ(IdsOfRegister(*ops), (S{8661101, 8661102, 8661103}));
}

TEST_F(AmendmentRegisterDbTest, ApplyAmendmentsNarrowsTheRequestsByTheCallersRestrictions) {
  // The scripts call controllers through the platform's script module and
  // meet layers through the project's LayersMan, as in the workplace: the
  // library's classes are registered as when the host loads it.
  RegisterTypeLibrary(&vz::TypeLibrary());
  vz::RegisterLayersManClasses();
  vz::RunComClassRegistrations();
  RegisterCoreBaseModule();
  Ptr<IProjectItem> layersMan = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
  ASSERT_TRUE(layersMan);
  layersMan->Set_Project(project_);
  layersMan->ExecAction(paInit, AutoVariant());
  project_->SetService("ILayersMan", Ptr<IInterface>(layersMan));
  struct TRegisterLayersManGone {
    Ptr<IProject> project;
    Ptr<IProjectItem> item;
    ~TRegisterLayersManGone() {
      item->ExecAction(paDone, AutoVariant());
      project->SetService("ILayersMan", nullptr);
    }
  } gone{project_, layersMan};
  // The described controller made through the factory, as a screen or a
  // script of the deployment calls it.
  using L = std::vector<std::string>;
  auto applied = [&](Ptr<IVariables> limits) {
    Ptr<ILayer> layer = Layer(kRegisterExpenses);
    layer->Open(CoVariables::Create(), true);
    Ptr<IParamValues> bag = NewParams({{"Слой", ItfOfRegister(static_cast<IInterface*>(layer.get()))},
                                       {"Документ.ИД", Variant(8664001)},
                                       {"Поправки.Список", Variant("8664111,8664112")}});
    if (limits) bag->Set_Value("ПараметрыОграниченийЗаявок", Variant(Ptr<IInterface>(limits)));
    CreateController("РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки")->Perform(bag.get());
    L out;
    TStaticSet& d = *layer->GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      TField* status = d.FieldByName(kUpdateStatusField);
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString() + " " +
                    std::to_string(static_cast<long long>(d.FieldByName("Сумма")->Value().AsDouble())) + " " +
                    (status->IsNull() ? std::string("-") : status->AsString()));
    }
    return out;
  };
  EXPECT_EQ(applied(nullptr), (L{"1.1 1500 1", "1.2 500 3", "2.1 250 1", "3.1 200 2"}));
  // Only the request the restrictions leave: the second amendment's.
  EXPECT_EQ(applied(Vars({{"$Layer.ИД", Variant("8664212")}})), (L{"1.1 1000 -", "1.2 500 3", "2.1 250 1"}));
  EXPECT_EQ(applied(Vars({{"$Layer.Основание", Variant("Письмо ГРБС")}})),
            (L{"1.1 1500 1", "1.2 500 -", "2.1 300 -", "3.1 200 2"}));
  // Restrictions that leave no request lay nothing on.
  EXPECT_EQ(applied(Vars({{"$Layer.ИД", Variant("1")}})), (L{"1.1 1000 -", "1.2 500 -", "2.1 300 -"}));
}

TEST_F(AmendmentRegisterDbTest, ContentOfOperationsInSlices) {
  // 600 operations with one inserted row each.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "WITH RECURSIVE n (i) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT i + 1 FROM n WHERE i < 599) "
       "SELECT 9100001 + i, 8990000, 50, 1 + i, 1, 2, 9200001 + i FROM n");
  std::string list;
  for (int i = 0; i < 600; ++i) list += (i ? "," : "") + std::to_string(9200001 + i);
  Ptr<TRegisterOpenCounter> counter = CountOpenings();
  Ptr<ILayer> content = Modif_LoadContentForOperations(kRegisterExpenses, list, nullptr, false);
  EXPECT_EQ(content->GetData()->RecordCount(), 600);
  EXPECT_EQ(IdsOfRegister(*content, "UpdateGroupIndex").size(), 600u);
  EXPECT_EQ(counter->rows, (std::vector<int>{512, 88}));

  // An empty list opens the layer empty without reading.
  counter->rows.clear();
  Ptr<ILayer> empty = Modif_LoadContentForOperations(kRegisterExpenses, " , ", nullptr, false);
  EXPECT_TRUE(empty->GetData()->Active());
  EXPECT_EQ(empty->GetData()->RecordCount(), 0);
  EXPECT_TRUE(counter->rows.empty());

  // All kinds of rows of the listed operations; only the flag switches
  // personal-account rights off.
  Ptr<IVariables> sneaky = Vars({{kFacialAccRightsDisableParam, Variant(1)}});
  Ptr<ILayer> two = Modif_LoadContentForOperations(kRegisterExpenses, "8661101,8661102", sneaky.get(), false);
  EXPECT_EQ(IdsOfRegister(*two, "ID"), (std::set<long long>{8990021, 8990022, 8990031, 8990032}));
  EXPECT_FALSE(two->GetContextParams()->Has(kFacialAccRightsDisableParam));
  Ptr<ILayer> off = Modif_LoadContentForOperations(kRegisterExpenses, "8661101", nullptr, true);
  EXPECT_TRUE(off->GetContextParams()->Has(kFacialAccRightsDisableParam));
}

TEST_F(AmendmentRegisterDbTest, ControllersOverTheLoaders) {
  // Without a restriction: the error, the given layer open and empty.
  Ptr<ILayer> ops = Layer(kOperationsAlias);
  Ptr<IParamValues> bag = NewParams({{"Слой", ItfOfRegister(ops.get())}});
  EXPECT_EQ(ErrorOfRegister([&] { CreateController(kGetRequestsOperationsName)->Perform(bag.get()); }),
            "TGetRequestsOperations: нужно задать параметры ограничений для заявок или для операций");
  EXPECT_TRUE(ops->GetData()->Active());
  EXPECT_EQ(ops->GetData()->RecordCount(), 0);

  Ptr<IVariables> second = Vars({{"$Layer.Поправка_ИД", Variant(8664112)}});
  bag = NewParams({{kRequestRestrictionsParam, ItfOfRegister(second.get())}});
  CreateController(kGetRequestsName)->Perform(bag.get());
  Ptr<ILayer> requests = ItfCast<ILayer>(bag->Get_Value("Слой"), "ILayer");
  EXPECT_EQ(requests->GetAlias(), kRequestsAlias);
  EXPECT_EQ(IdsOfRegister(*requests), (std::set<long long>{8664212, 8664213}));

  bag = NewParams({{"Слой", ItfOfRegister(ops.get())}, {kRequestRestrictionsParam, ItfOfRegister(second.get())}});
  CreateController(kGetRequestsOperationsName)->Perform(bag.get());
  EXPECT_EQ(IdsOfRegister(*ops), (std::set<long long>{8661102, 8661103, 8661104}));

  Ptr<ILayer> expenses = Layer(kRegisterExpenses);
  bag = NewParams(
      {{"Слой", ItfOfRegister(expenses.get())}, {kRequestRestrictionsParam, ItfOfRegister(second.get())}});
  CreateController(kGetRequestsContentName)->Perform(bag.get());
  EXPECT_EQ(IdsOfRegister(*expenses, "ID"), (std::set<long long>{8990031, 8990032, 8990051}));
  EXPECT_NE(ErrorOfRegister([&] { CreateController(kGetRequestsContentName)->Perform(NewParams({}).get()); }),
            "<no error>");
}

TEST_F(AmendmentRegisterDbTest, RegisterBehindAmendmentRows) {
  // The rows of two operations of one request.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00, UpdateStatus, UpdateGroupIndex) "
       "VALUES (8990061, 8990000, 2, 1, 1, 1, 8661103)");
  Ptr<ILayer> rows = Modif_LoadContentForOperations(kRegisterExpenses, "8661102,8661103", nullptr, false);
  ASSERT_EQ(rows->GetData()->RecordCount(), 3);
  Ptr<ILayer> amendments, operations, requests;
  Modif_LoadAllForUGI(7, *rows->GetData(), amendments, operations, requests);
  ASSERT_TRUE(amendments && operations && requests);
  EXPECT_EQ(IdsOfRegister(*operations), (std::set<long long>{8661102, 8661103}));
  EXPECT_EQ(IdsOfRegister(*requests), (std::set<long long>{8664212}));
  EXPECT_EQ(IdsOfRegister(*amendments), (std::set<long long>{8664112}));

  // Base rows only: every layer opened and empty.
  Ptr<ILayer> base = Layer(kRegisterExpenses);
  base->Open(CoVariables::Create(), false);
  ASSERT_GT(base->GetData()->RecordCount(), 0);
  amendments = operations = requests = nullptr;
  Modif_LoadAllForUGI(7, *base->GetData(), amendments, operations, requests);
  for (ILayer* l : {amendments.get(), operations.get(), requests.get()}) {
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->GetData()->Active());
    EXPECT_EQ(l->GetData()->RecordCount(), 0);
  }
}

TEST_F(AmendmentRegisterDbTest, OperationTypesBindingsAndTheirParameters) {
  Ptr<ILayerEntityListEx> types = SystemEntityList(kOperationTypesAlias);
  ASSERT_TRUE(types);
  ASSERT_EQ(types->Count(), 3);
  std::set<int> codes;
  Ptr<TOperationTypesMetaRec> change;
  for (int i = 0; i < types->Count(); ++i) {
    auto t = Query<TOperationTypesMetaRec>(types->Get(i).AsItf<IInterface>());
    ASSERT_TRUE(t);
    codes.insert(t->GetCode());
    if (t->GetCode() == 1) change = t;
  }
  EXPECT_EQ(codes, (std::set<int>{1, 2, 4}));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->GetControllerAlias(), "Платформа.Поправки.Операции.ОтносительныеИзменения");
  // Two bindings of the type to one alias: both listed.
  Ptr<IList> binds = change->GetBindToLayerDetail();
  ASSERT_TRUE(binds);
  ASSERT_EQ(binds->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto b = Query<TBindToLayerMetaRec>(binds->Get(i).AsItf<IInterface>());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetLayerAlias(), kRegisterExpenses);
    EXPECT_EQ(b->GetOperationType(), 1);
    Ptr<IList> params = b->GetParamsDetail();
    ASSERT_TRUE(params);
    ASSERT_EQ(params->Count(), 2);
    std::set<std::string> names;
    for (int k = 0; k < 2; ++k) {
      auto p = Query<TBindParamsMetaRec>(params->Get(k).AsItf<IInterface>());
      ASSERT_TRUE(p);
      EXPECT_EQ(p->GetBindId(), b->GetRecordID());
      names.insert(p->GetParamName());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Маппинг.Ключи", "Маппинг.Параметры"}));
  }
}

TEST_F(AmendmentRegisterDbTest, ElementTypeOfARelationIsKeptUntilTheTypesReload) {
  Ptr<ILayerEntityListEx> relations = SystemEntityList(kDocItemRelationsAlias);
  ASSERT_TRUE(relations);
  ASSERT_EQ(relations->Count(), 3);
  Ptr<TDocItemTypeRelationsDef> top, part;
  for (int i = 0; i < relations->Count(); ++i) {
    auto r = Query<TDocItemTypeRelationsDef>(relations->Get(i).AsItf<IInterface>());
    ASSERT_TRUE(r);
    if (r->Get_AttributeValue("ИДЗаглавногоЭлемента").IsClear()) top = r;
    else if (r->Get_AttributeValue("ИДЗаглавногоЭлемента").AsInt() == 1) part = r;
  }
  ASSERT_TRUE(top && part);
  EXPECT_FALSE(top->Get_ParentType());
  ASSERT_TRUE(top->Get_ChildType());
  EXPECT_EQ(top->Get_ChildType()->Get_Name(), "Статья");

  Ptr<TDocItemTypeDef> parent = part->Get_ParentType();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->Get_Name(), "Статья");
  EXPECT_EQ(part->Get_ParentType().get(), parent.get());
  EXPECT_EQ(part->Lookups(), 1);
  // The type list read anew: the parent is looked up again.
  Ptr<ILayerEntityListEx> types = SystemEntityList(kDocItemTypesAlias);
  ASSERT_TRUE(types && types->GetLayer());
  types->GetLayer()->Open(CoVariables::Create(), true);
  Ptr<TDocItemTypeDef> again = part->Get_ParentType();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Get_Name(), "Статья");
  EXPECT_EQ(part->Lookups(), 2);

  const std::string error = ErrorOfRegister([&] { part->Set_ParentType(parent); });
  EXPECT_NE(error.find("Set_ParentType"), std::string::npos) << error;
  EXPECT_NE(ErrorOfRegister([&] { part->Set_ChildType(parent); }).find("Set_ChildType"), std::string::npos);
}

}  // namespace
}  // namespace vt
