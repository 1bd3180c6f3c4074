// The amendment parameter and the request-restriction lock over a demo
// database file, through the registered names: the projects' pick list,
// the children a chosen project unfolds into, the result and its renamed
// variables, the value-change and clearing controllers, the lock answer,
// and the unit's place in the registration of the constraint-parameter
// controllers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/com/CoreBaseModule.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "lib/params/ModificationsConstraintParams.h"
#include "lib/screens/InspectorViews.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/automation/TypeLibrary.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Inspector.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreenModifParamsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kModifPOP = "Платформа.ПараметрыОграничений.Параметр.";
const std::string kModifInit = kModifPOP + "Поправки.ИнициализироватьПараметр";
const std::string kModifSet = kModifPOP + "Поправки.УстановитьЗначение";
const std::string kModifGet = kModifPOP + "Поправки.ПолучитьРезультат";
const std::string kModifOnChange = kModifPOP + "НаИзменениеЗначения";
const std::string kModifClear = kModifPOP + "ОчиститьПодчиненныеПараметры";
const std::string kModifLock = "Платформа.Блокировки.БлокироватьСлойПриПримененииЗаявок";
constexpr const char* kModifDemoProject = "8664001";

// Answers a fixed result.
class TModifFixedResult : public TBaseObject, public virtual IController {
 public:
  explicit TModifFixedResult(Ptr<IVariables> r) : r_(std::move(r)) {}
  void Perform(IParamValues* params) override { params->Set_Value("Результат", Variant(r_)); }

 private:
  Ptr<IVariables> r_;
};

// Counts its calls; a setter sets the parameter's value to what it holds.
class TModifCounting : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    ++calls;
    if (!set.IsClear())
      ItfCast<IParamDescription>(params->Get_Value("Параметр"), "IParamDescription")->Set_Value(set);
  }
  int calls = 0;
  Variant set;
};

class ModificationsConstraintParams : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("modifications-constraint-params"); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  void TearDown() override {
    for (auto& m : made_) m->Finalize();
    made_.clear();
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  Ptr<IParamDescription> Bare(const std::string& name, const Variant& value = Variant::Null()) {
    Ptr<IParamDescription> p(Make<TParamDescription>());
    p->Set_Name(name);
    p->Set_Value(value);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  static Ptr<IParamValues> Run(const std::string& name, Ptr<IParamValues> bag) {
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // The amendment parameter after choosing the project.
  Ptr<IParamDescription> Chosen(const Variant& project) {
    Ptr<IParamDescription> p = Bare("$Modifications.DocumentID", project);
    p->Set_Level(2);
    Run(kModifSet, NewParams({{"Параметр", Variant(p)}, {"Объект", Variant::Null()}}));
    return p;
  }
  static std::map<std::string, Ptr<IParamDescription>> Children(const Ptr<IParamDescription>& p) {
    std::map<std::string, Ptr<IParamDescription>> out;
    Ptr<IList> list = p->Get_ChildParamsList();
    for (int i = 0; list && i < list->Count(); ++i)
      if (Ptr<IParamDescription> c = list->Get(i).AsItf<IParamDescription>()) out[c->Get_Name()] = c;
    return out;
  }
  static Ptr<IVariables> ResultOf(const Ptr<IParamDescription>& p, Ptr<IParamValues> bag = NewParams()) {
    bag->Set_Value("Параметр", Variant(p));
    Run(kModifGet, bag);
    return bag->Get_Value("Результат").AsItf<IVariables>();
  }
  static std::string TextOf(const Variant& v) { return v.IsNull() || v.IsClear() ? std::string() : v.AsString(); }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  static std::string path_;
  std::vector<Ptr<IObject>> made_;
};

std::string ModificationsConstraintParams::path_;

// The unit's names stand between rows 58 and 59 of the constraint-parameter
// controllers; those still to come are pending under the unit, and none of
// the rows it fills in the other unit's table is.
TEST_F(ModificationsConstraintParams, NamesStandBetweenRows58And59) {
  const auto& rows = ConstraintParamsControllerTable();
  for (const auto& row : rows) UnregisterController(row.Name);
  for (const auto& row : ModificationsConstraintParamsTable()) UnregisterController(row.Name);
  Restart();
  const std::vector<std::string> all = ObjectFactory().GetFactory(kControllersFactoryName)->GetSupportedClassNames();
  const auto at = [&](const std::string& n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
  const std::string before = rows[kModificationsRoutineAfterRow - 1].Name, after = rows[kModificationsRoutineAfterRow].Name;
  std::vector<std::string> pendingHere, pendingThere;
  for (const TPendingName& p : PendingNames()) {
    if (p.Unit == kModificationsConstraintParamsUnit) pendingHere.push_back(p.Name);
    if (p.Unit == kConstraintParamsControllersUnit) pendingThere.push_back(p.Name);
  }
  ASSERT_EQ(ModificationsConstraintParamsTable().size(), 8u);
  for (const auto& row : ModificationsConstraintParamsTable()) {
    const bool pending = std::count(pendingHere.begin(), pendingHere.end(), row.Name) == 1;
    EXPECT_EQ(pending, row.Create == nullptr) << row.Name;
    if (!row.Create) continue;
    ASSERT_TRUE(ControllerRegistered(row.Name)) << row.Name;
    EXPECT_GT(at(row.Name), at(before)) << row.Name;
    EXPECT_LT(at(row.Name), at(after)) << row.Name;
  }
  for (const char* n : {"Платформа.ПараметрыОграничений.ИнициализироватьПараметрПоправка",
                        "Платформа.Блокировки.БлокироватьСлойПриПримененииЗаявок"}) {
    EXPECT_TRUE(ControllerRegistered(n)) << n;
    EXPECT_EQ(std::count(pendingThere.begin(), pendingThere.end(), n), 0) << n;
  }
  // Every controller checks its parameter first.
  for (const std::string& n : {kModifInit, kModifGet, kModifClear}) {
    Ptr<IParamValues> bag = NewParams();
    EXPECT_NE(ErrorOf([&] { Run(n, bag); }).find("Параметр"), std::string::npos) << n;
  }
  EXPECT_NE(ErrorOf([&] { Run(kModifOnChange, NewParams({{"Параметр", Variant(Bare("x"))}})); }).find("УстановитьЗначение"),
            std::string::npos);
}

TEST_F(ModificationsConstraintParams, ProjectsPickList) {
  Ptr<IParamDescription> p = Bare("$Modifications.DocumentID");
  p->Set_PickList("\"Нет=0\"");
  Run(kModifInit, NewParams({{"Параметр", Variant(p)}}));
  // Appended to what the list held; the trailing comma stays.
  EXPECT_EQ(p->Get_PickList(), "\"Нет=0\",\"1 - О бюджете(2027)=8664001\",");
  EXPECT_TRUE(p->Get_Expandable());
  EXPECT_TRUE(p->Get_ReadOnly());
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02) "
       "VALUES (5, 8612180, 5, 'Закон', '1', 'Закон', 2020)");
  EXPECT_EQ(GetProjectAsPickListString(), "\"1 - О бюджете(2027)=8664001\",\"1 - Закон(2020)=5\",");
  Exec("DELETE FROM LayerData WHERE ID = 5 AND LayerRef = 8612180");
}

// The demo project: amendment 8664111 accepted, 8664112 not yet.
TEST_F(ModificationsConstraintParams, ChosenProjectUnfoldsIntoChildren) {
  Ptr<IParamDescription> p = Chosen(Variant(std::string(kModifDemoProject)));
  auto kids = Children(p);
  ASSERT_EQ(kids.size(), 6u);
  struct Want {
    const char* name;
    const char* caption;
    int check;
  } wants[] = {{"$Modifications.List.8664111", "1 - Рост расходов", 1},
               {"$Modifications.List.8664112", "2 - Перераспределение", 0},
               {"$Modifications.RequestContext", "Ограничения по заявкам", 0},
               {"$Modifications.List.Accepted", "Состояние заявок", 0},
               {"$Modifications.List.Collapse", "Сгруппировать данные", 1},
               {"$Modifications.List.SourceData", "Исходные данные", 1}};
  for (const Want& w : wants) {
    ASSERT_TRUE(kids.count(w.name)) << w.name;
    EXPECT_EQ(kids[w.name]->Get_DisplayName(), w.caption) << w.name;
    EXPECT_EQ(kids[w.name]->Get_CheckState(), w.check) << w.name;
    EXPECT_EQ(kids[w.name]->Get_Level(), 3) << w.name;
  }
  Ptr<IParamDescription> context = kids["$Modifications.RequestContext"];
  EXPECT_EQ(context->Get_Value().AsInt(), manager_->GetLayerIDByAlias("РеестрПоправок.ПоправкиКЗакону.Заявки", false));
  EXPECT_TRUE(context->Get_ParamsSet()->Value("ДобавитьНеКлючи").AsBool());
  EXPECT_FALSE(context->Get_ParamsSet()->Value("ДобавитьСсылки").AsBool());

  Ptr<IVariables> r = ResultOf(p);
  EXPECT_EQ(r->Value("$Modifications.DocumentID").AsInt64(), 8664001);
  EXPECT_EQ(r->Value("$Modifications.List").AsString(), "8664111");
  EXPECT_EQ(r->Value("Поправки.ОтметитьИзменения").AsInt(), 1);
  EXPECT_TRUE(r->Has("$Modifications.SourceData"));
  // Ticking the second amendment lists both; the names can be given.
  kids["$Modifications.List.8664112"]->Set_CheckState(1);
  r = ResultOf(p, NewParams({{"$Modifications.List", Variant(std::string("СписокПоправок"))},
                             {"$Modifications.DocumentID", Variant(std::string(""))}}));
  EXPECT_FALSE(r->Has("$Modifications.List"));
  const std::string list = r->Value("СписокПоправок").AsString();
  EXPECT_TRUE(list == "8664111,8664112" || list == "8664112,8664111") << list;
  EXPECT_TRUE(r->Has("$Modifications.DocumentID"));
  // Choosing again rebuilds the children rather than adding to them.
  Run(kModifSet, NewParams({{"Параметр", Variant(p)}, {"Объект", Variant::Null()}}));
  EXPECT_EQ(Children(p).size(), 6u);
}

// The request-state child answers as a state parameter: its ticked states,
// comma-separated, under its own name. The amendment parameter hands them
// on as "Заявки.Сотояние" (so spelled), and the collection of the demo
// screen merges them into the result a layer is opened with.
TEST_F(ModificationsConstraintParams, RequestStatesReachTheResult) {
  Ptr<IConstraintParams> c;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IConstraintParams>("Демо.Поправки", c) && c);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamDescription> p = c->Get_PropertyValue(kModifDocumentParamName).AsItf<IParamDescription>();
  ASSERT_TRUE(p);
  // Chosen as a row types it: the pick-list setter, then the children.
  Run(kModifPOP + "УстановитьЗначение", NewParams({{"Параметр", Variant(p)},
                                                  {"Текст", Variant(std::string(kModifDemoProject))},
                                                  {"Объект", Variant::Null()}}));
  Ptr<IParamDescription> states = Children(p)["$Modifications.List.Accepted"];
  ASSERT_TRUE(states);
  const auto result = [&] { return c->GetResult(); };
  // No state ticked (the description lists none): no variable.
  EXPECT_FALSE(result()->Has("Заявки.Сотояние"));
  const auto state = [&](const char* name, int value, int check) {
    Ptr<IParamDescription> s = states->CreateChildParam(name);
    s->Set_Value(Variant(value));
    s->Set_CheckState(check);
  };
  state("Принятые", 1, 1);
  state("Неотклоненные", 2, 0);
  state("Отклоненные", 4, 1);
  Ptr<IVariables> r = result();
  ASSERT_TRUE(r->Has("Заявки.Сотояние"));
  const std::string ticked = r->Value("Заявки.Сотояние").AsString();
  EXPECT_TRUE(ticked == "1,4" || ticked == "4,1") << ticked;
  EXPECT_FALSE(r->Has("Заявки.Состояние"));
  EXPECT_FALSE(r->Has("$Modifications.List.Accepted"));
  // The other variables of the choice go with it.
  EXPECT_EQ(r->Value("$Modifications.List").AsString(), "8664111");
  EXPECT_EQ(r->Value("Поправки.СвернутьПоправки").AsInt(), 1);
  // The parameter's own answer carries it as well, and an empty choice none.
  EXPECT_EQ(ResultOf(p)->Value("Заявки.Сотояние").AsString(), ticked);
  p->Set_Value(Variant(std::string("")));
  EXPECT_FALSE(ResultOf(p)->Has("Заявки.Сотояние"));
}

TEST_F(ModificationsConstraintParams, AcceptAndRejectDatesDecideTheChecks) {
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02) "
       "VALUES (7, 8612180, 7, 'Проект 7', '7', 'Проект', 2021)");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, StrField01, DateField00, DateField01) "
       "VALUES (8668901, 8664100, 8668901, 7, 1, 'Отклонена', '2026-01-01', '2026-02-01')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, StrField01, DateField00, DateField01) "
       "VALUES (8668902, 8664100, 8668902, 7, 2, 'Не принята', NULL, '2026-02-01')");
  Ptr<IParamDescription> p = Chosen(Variant(7));
  auto kids = Children(p);
  EXPECT_EQ(kids["$Modifications.List.8668901"]->Get_CheckState(), 0);
  EXPECT_EQ(kids["$Modifications.List.8668902"]->Get_CheckState(), 0);
  Ptr<IVariables> r = ResultOf(p);
  EXPECT_FALSE(r->Has("$Modifications.List"));
  EXPECT_EQ(r->Value("$Modifications.DocumentID").AsInt(), 7);
  Exec("DELETE FROM LayerData WHERE ID IN (8668901, 8668902) AND LayerRef = 8664100");
  Exec("DELETE FROM LayerData WHERE ID = 7 AND LayerRef = 8612180");
}

TEST_F(ModificationsConstraintParams, EmptyChoiceKeepsTheFixedChildren) {
  Ptr<IParamDescription> p = Chosen(Variant(std::string("")));
  auto kids = Children(p);
  EXPECT_EQ(kids.size(), 4u);
  for (const char* n : {"$Modifications.RequestContext", "$Modifications.List.Accepted", "$Modifications.List.Collapse",
                        "$Modifications.List.SourceData"})
    EXPECT_TRUE(kids.count(n)) << n;
  EXPECT_EQ(ResultOf(p)->Count(), 0);
  // Clearing: the children go; the row collapses (no row here: nothing).
  Run(kModifClear, NewParams({{"Параметр", Variant(p)}}));
  EXPECT_EQ(Children(p).size(), 0u);
}

// The request context of a child comes back as fields of the layer; empty
// values and empty objects are left out.
TEST_F(ModificationsConstraintParams, RequestContextBecomesLayerFields) {
  Ptr<IParamDescription> p = Bare("$Modifications.DocumentID", Variant(5));
  Ptr<IParamDescription> child = p->CreateChildParam("$Modifications.RequestContext");
  Ptr<IVariables> inner = CoVariables::Create();
  inner->SetValue("$Modifications.RequestContext.Поле", Variant(12));
  inner->SetValue("$Modifications.RequestContext.Пусто", Variant(std::string("")));
  inner->SetValue("$Modifications.RequestContext.Объект", Variant(CoVariables::Create()));
  inner->SetValue("Другое.Поле", Variant(1));
  Ptr<IVariables> answer = CoVariables::Create();
  answer->SetValue("$Modifications.RequestContext", Variant(inner));
  Query<IConnectionPoints>(child)->ConnectController("ПолучитьРезультат", Ptr<IController>(Make<TModifFixedResult>(answer)));
  Ptr<IVariables> r = ResultOf(p);
  Ptr<IVariables> fields = r->Value("ПараметрыОграниченийЗаявок").AsItf<IVariables>();
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->Count(), 1);
  EXPECT_EQ(fields->Value("$Layer.Поле").AsInt(), 12);
  // A context of nothing usable writes no variable.
  inner->Remove("$Modifications.RequestContext.Поле");
  EXPECT_FALSE(ResultOf(p)->Has("ПараметрыОграниченийЗаявок"));
  // A value that is no variables object is the cast error.
  answer->SetValue("$Modifications.RequestContext", Variant(1));
  EXPECT_FALSE(ErrorOf([&] { ResultOf(p); }).empty());
}

TEST_F(ModificationsConstraintParams, FollowUpRunsOnlyOnChange) {
  auto setter = Make<TModifCounting>();
  auto follow = Make<TModifCounting>();
  RegisterController("Тест.Поправки.Установить", Ptr<IController>(setter));
  RegisterController("Тест.Поправки.ПослеИзменения", Ptr<IController>(follow));
  Ptr<IParamDescription> p = Bare("Параметр", Variant(3));
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)},
                                     {"УстановитьЗначение", Variant(std::string("Тест.Поправки.Установить"))},
                                     {"НаИзменениеЗначения", Variant(std::string("Тест.Поправки.ПослеИзменения"))}});
  Run(kModifOnChange, bag);
  EXPECT_EQ(setter->calls, 1);
  EXPECT_EQ(follow->calls, 0);
  setter->set = Variant(4);
  Run(kModifOnChange, bag);
  EXPECT_EQ(follow->calls, 1);
  UnregisterController("Тест.Поправки.Установить");
  UnregisterController("Тест.Поправки.ПослеИзменения");
}

// A child whose description is missing is skipped; the others are made.
TEST_F(ModificationsConstraintParams, MissingDescriptionSkipsItsChild) {
  Exec("UPDATE LayerData SET StrField00 = 'Нет.ИсходныеДанные' WHERE ID = 8668020");
  Restart();
  Ptr<IParamDescription> p = Chosen(Variant(std::string(kModifDemoProject)));
  auto kids = Children(p);
  Exec("UPDATE LayerData SET StrField00 = 'Платформа.ПараметрыОграничений.Параметр.ИсходныеДанные' WHERE ID = 8668020");
  EXPECT_EQ(kids.size(), 5u);
  EXPECT_FALSE(kids.count("$Modifications.List.SourceData"));
  EXPECT_TRUE(kids.count("$Modifications.List.Collapse"));
}

// The lock answer walks bill → "Поправки" → amendment → "Заявки" → request.
TEST_F(ModificationsConstraintParams, LockAnswersWhetherARequestIsTicked) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant(std::string("Демо.Расходы")), 0, layer);
  ASSERT_TRUE(layer);
  const auto lock = [&] { return Run(kModifLock, NewParams({{"Модель", Variant(layer)}}))->Get_Value("Результат").AsBool(); };
  // No restriction in the context: nothing ticked.
  EXPECT_TRUE(lock());
  Ptr<IParamDescription> restriction = Bare("Ограничение");
  Ptr<IParamDescription> amendments = restriction->CreateChildParam("Поправки");
  Ptr<IParamDescription> bare = amendments->CreateChildParam("Поправка1");  // no children
  Ptr<IParamDescription> second = amendments->CreateChildParam("Поправка2");
  Ptr<IParamDescription> requests = second->CreateChildParam("Заявки");
  Ptr<IParamDescription> r1 = requests->CreateChildParam("Заявка1");
  Ptr<IParamDescription> r2 = requests->CreateChildParam("Заявка2");
  layer->GetContextParams()->SetValue("ОграничениеПоЗаявкам", Variant(restriction));
  EXPECT_TRUE(lock());
  r2->Set_CheckState(1);
  EXPECT_FALSE(lock());
  r2->Set_CheckState(2);  // only state 1 counts
  EXPECT_TRUE(lock());
  // A context value of another kind is swallowed: none ticked.
  layer->GetContextParams()->SetValue("ОграничениеПоЗаявкам", Variant(1));
  EXPECT_TRUE(lock());
  layer->GetContextParams()->Remove("ОграничениеПоЗаявкам");
  (void)bare;
  (void)r1;
}

// Keeps the requests it is asked to apply.
class TModifApplyRecorder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    applied.push_back(params->AsString("Заявка.ИД") + "/" + params->AsString("Поправка.ИД") + "/" +
                      params->AsString("Документ.ИД"));
    layers.push_back(params->Get_Value("Слой").AsItf<ILayer>());
  }
  std::vector<std::string> applied;
  std::vector<Ptr<ILayer>> layers;
};

// The request restriction: an empty choice lists the bills; a bill unfolds
// into its amendments; ticking one lists its requests, and the requests
// ticked are applied to the shown layer.
TEST_F(ModificationsConstraintParams, RequestRestrictionUnfoldsAndApplies) {
  auto recorder = Make<TModifApplyRecorder>();
  RegisterController(kApplyRequestsControllerName, Ptr<IController>(recorder));
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant(std::string("Демо.Расходы")), 0, layer);
  ASSERT_TRUE(layer);
  layer->Open(CoVariables::Create(), true);
  Ptr<IParamDescription> p = Bare("Ограничение");
  p->Get_Context()->SetValue("Слой", Variant(layer));
  p->Set_PickList("\"Очистить=\"");
  const std::string add = kModifPOP + "ДобавитьПараметрыПоПоправке";
  Run(add, NewParams({{"Параметр", Variant(p)}}));
  const std::string caption = "1 - Закон о бюджете на 2027 год - О бюджете";
  EXPECT_EQ(p->Get_PickList(), "\"Очистить=\",\"" + caption + "=8664001\"");
  EXPECT_EQ(Children(p).size(), 0u);
  EXPECT_TRUE(p->Get_ReadOnly());

  p->Set_Value(Variant(caption));
  Run(add, NewParams({{"Параметр", Variant(p)}}));
  auto top = Children(p);
  ASSERT_EQ(top.size(), 1u);
  auto amendments = Children(top["Поправки"]);
  ASSERT_EQ(amendments.size(), 2u);
  EXPECT_EQ(amendments["Поправка1"]->Get_DisplayName(), "Поправка №1 - Имя: Рост расходов");
  EXPECT_EQ(amendments["Поправка2"]->Get_ValueType(), 14);
  EXPECT_EQ(amendments["Поправка2"]->Get_Level(), 2);

  const auto tick = [&](const Ptr<IParamDescription>& x, int state) {
    Run(kModifPOP + "УстановитьСостояниеЧек",
        NewParams({{"Параметр", Variant(x)}, {"Состояние", Variant(state)}, {"Объект", Variant::Null()}}));
  };
  tick(amendments["Поправка2"], 1);
  tick(amendments["Поправка1"], 1);
  auto requests2 = Children(Children(amendments["Поправка2"])["Заявки"]);
  ASSERT_EQ(requests2.size(), 2u);  // 8664212 and the rejected 8664213
  EXPECT_EQ(requests2["Заявка1"]->Get_DisplayName(), "Заявка №1 - ЛС: ");
  auto requests1 = Children(Children(amendments["Поправка1"])["Заявки"]);
  ASSERT_EQ(requests1.size(), 1u);
  EXPECT_TRUE(recorder->applied.empty());
  // A request ticked is applied to the shown layer.
  tick(requests2["Заявка1"], 1);
  tick(requests1["Заявка1"], 1);
  EXPECT_EQ(recorder->applied, (std::vector<std::string>{"8664212/8664112/8664001", "8664211/8664111/8664001"}));
  EXPECT_EQ(recorder->layers.back().get(), layer.get());
  // An applied request empties the shown layer's lock cache in every row and
  // leaves the cursor where it stood.
  TStaticSet& data = *layer->GetData();
  ASSERT_GT(data.RecordCount(), 1);
  {
    // The demo layer describes no lock cache: its two fields are added
    // here, the rows kept.
    auto copy = Make<TStaticSet>();
    copy->AssignFields(data);
    copy->Open();
    copy->PumpData(data, usUnmodified);
    const Ptr<IInterface> loader = data.QueryManager();
    data.SetQueryManager(nullptr);
    data.Close();
    for (const char* n : {"LockCacheField", "LockCacheFieldForControllers"}) {
      auto f = std::make_unique<TStringField>();
      f->SetFieldName(n);
      data.AddField(std::move(f));
    }
    data.Open();
    data.PumpData(*copy, usUnmodified);
    data.SetQueryManager(loader);
    copy->Finalize();
  }
  data.First();
  data.Next();
  const TBookmark at = data.GetBookmark();
  for (data.First(); !data.Eof(); data.Next())
    for (const char* n : {"LockCacheField", "LockCacheFieldForControllers"})
      data.FieldByName(n)->Sector()->SetBufString(data.CurrentBuffer(), "кэш");
  data.GotoBookmark(at);
  ASSERT_EQ(data.FieldByName("LockCacheField")->AsString(), "кэш");
  tick(requests1["Заявка1"], 0);
  tick(requests1["Заявка1"], 1);
  EXPECT_EQ(data.GetBookmark(), at);
  for (data.First(); !data.Eof(); data.Next())
    for (const char* n : {"LockCacheField", "LockCacheFieldForControllers"})
      EXPECT_TRUE(data.FieldByName(n)->IsNull()) << n;
  // The lock sees the ticked requests through the layer's context.
  layer->GetContextParams()->SetValue(kRequestRestrictionContextName, Variant(p));
  EXPECT_FALSE(Run(kModifLock, NewParams({{"Модель", Variant(layer)}}))->Get_Value("Результат").AsBool());
  layer->GetContextParams()->Remove(kRequestRestrictionContextName);
  // Unticking the second amendment clears its requests and applies again
  // the one still ticked under the first.
  recorder->applied.clear();
  tick(amendments["Поправка2"], 0);
  EXPECT_EQ(Children(amendments["Поправка2"]).size(), 0u);
  EXPECT_EQ(recorder->applied, (std::vector<std::string>{"8664211/8664111/8664001"}));
  UnregisterController(kApplyRequestsControllerName);
}

// Requests are laid on through the register's described controller (a
// script of the configuration), made by name as a screen makes it: the
// platform's script module and the project's LayersMan are registered as
// when the host loads the library.
class ModificationsConstraintParamsApplying : public ModificationsConstraintParams {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("modifications-constraint-params-applying"); }
  void SetUp() override {
    Start(path_, VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
    RegisterTypeLibrary(&vz::TypeLibrary());
    vz::RegisterLayersManClasses();
    vz::RunComClassRegistrations();
    RegisterCoreBaseModule();
    layersMan_ = Query<IProjectItem>(ClassRegistry().CreateObject("Vozadi.LayersMan"));
    ASSERT_TRUE(layersMan_);
    layersMan_->Set_Project(project_);
    layersMan_->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", Ptr<IInterface>(layersMan_));
  }
  void TearDown() override {
    if (layersMan_) {
      layersMan_->ExecAction(paDone, AutoVariant());
      project_->SetService("ILayersMan", nullptr);
      layersMan_ = nullptr;
    }
    ModificationsConstraintParams::TearDown();
  }
  // The rows of the layer: section.article sum status ("-" for none).
  static std::vector<std::string> Rows(ILayer& layer) {
    std::vector<std::string> out;
    TStaticSet& d = *layer.GetData();
    for (d.First(); !d.Eof(); d.Next()) {
      TField* status = d.FieldByName("UpdateStatus");
      out.push_back(d.FieldByName("Раздел")->AsString() + "." + d.FieldByName("Статья")->AsString() + " " +
                    std::to_string(static_cast<long long>(d.FieldByName("Сумма")->Value().AsDouble())) + " " +
                    (status->IsNull() ? std::string("-") : status->AsString()));
    }
    return out;
  }

  Ptr<IProjectItem> layersMan_;
};

// The demo bill: amendment 8664111 with the live request 8664211 (1.1 to
// 1500, 3.1 inserted), amendment 8664112 with the live request 8664212
// (1.2 deleted, 2.1 to 250) and the rejected 8664213.
TEST_F(ModificationsConstraintParamsApplying, TickedRequestsAreLaidOnThroughTheDescribedController) {
  using L = std::vector<std::string>;
  Ptr<ILayer> layer = Layer("Демо.Расходы");
  ASSERT_TRUE(layer);
  layer->Open(CoVariables::Create(), true);
  const L base{"1.1 1000 -", "1.2 500 -", "2.1 300 -"};
  ASSERT_EQ(Rows(*layer), base);
  Ptr<IParamDescription> p = Bare("Ограничение");
  p->Get_Context()->SetValue("Слой", Variant(layer));
  p->Set_PickList("\"Очистить=\"");
  const std::string add = kModifPOP + "ДобавитьПараметрыПоПоправке";
  Run(add, NewParams({{"Параметр", Variant(p)}}));
  p->Set_Value(Variant(std::string("1 - Закон о бюджете на 2027 год - О бюджете")));
  Run(add, NewParams({{"Параметр", Variant(p)}}));
  auto amendments = Children(Children(p)["Поправки"]);
  ASSERT_EQ(amendments.size(), 2u);
  const auto tick = [&](const Ptr<IParamDescription>& x, int state) {
    Run(kModifPOP + "УстановитьСостояниеЧек",
        NewParams({{"Параметр", Variant(x)}, {"Состояние", Variant(state)}, {"Объект", Variant::Null()}}));
  };
  tick(amendments["Поправка1"], 1);
  tick(amendments["Поправка2"], 1);
  EXPECT_EQ(Rows(*layer), base) << "ticking an amendment applies nothing";
  auto requests1 = Children(Children(amendments["Поправка1"])["Заявки"]);
  auto requests2 = Children(Children(amendments["Поправка2"])["Заявки"]);
  ASSERT_EQ(requests1.size(), 1u);
  ASSERT_EQ(requests2.size(), 2u);
  tick(requests2["Заявка1"], 1);
  EXPECT_EQ(Rows(*layer), (L{"1.1 1000 -", "1.2 500 3", "2.1 250 1"}));
  // A rejected request is not live: the controller lays nothing on.
  tick(requests2["Заявка2"], 1);
  EXPECT_EQ(Rows(*layer), (L{"1.1 1000 -", "1.2 500 3", "2.1 250 1"}));
  tick(requests1["Заявка1"], 1);
  EXPECT_EQ(Rows(*layer), (L{"1.1 1500 1", "1.2 500 3", "2.1 250 1", "3.1 200 2"}));
  // Unticking an amendment reads the layer again and lays on the requests
  // still ticked under the others.
  tick(amendments["Поправка2"], 0);
  EXPECT_EQ(Rows(*layer), (L{"1.1 1500 1", "1.2 500 -", "2.1 300 -", "3.1 200 2"}));
  // Unticking the last request leaves the base rows.
  tick(requests1["Заявка1"], 0);
  EXPECT_EQ(Rows(*layer), base);
  EXPECT_TRUE(Run(kModifLock, NewParams({{"Модель", Variant(layer)}}))->Get_Value("Результат").AsBool());
  // Nothing was saved: the layer read afresh has its base rows.
  Ptr<ILayer> again = Layer("Демо.Расходы");
  again->Open(CoVariables::Create(), true);
  EXPECT_EQ(Rows(*again), base);
}

// The project chosen on the row of a real parameter inspector: the row
// expands with the children; the data-version row takes the version of the
// layer in the project's assembly and is locked while a project is chosen.
TEST_F(ModificationsConstraintParams, ProjectRowKeepsTheVersionRowInStep) {
  // A bill of the assembly 1001, which holds version 1 of
  // "Демо.ПланРасходов" (current: 2); the demo bill's assembly 1 holds none.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, StrField01, StrField02, IntField02) "
       "VALUES (8682001, 8612180, 8682001, 'Закон 1001', 1001, '9', 'Сборка 1001', 2026)");
  const std::shared_ptr<void> billGone(nullptr, [this](void*) {
    Exec("DELETE FROM LayerData WHERE ID = 8682001 AND LayerRef = 8612180");
  });
  EnsureApplication();
  auto insp = std::make_unique<TParamsObjectInspectorEx>();
  auto view = Make<TParamsObjectInspectorExView>(insp.get(), false);
  auto binds = Make<TObjectCache>();
  struct TViewGone {
    Ptr<TParamsObjectInspectorExView> view;
    Ptr<TObjectCache> binds;
    ~TViewGone() {
      binds->Finalize();
      view->Finalize();
    }
  } viewGone{view, binds};
  const Variant viewValue{Ptr<IInterface>(view)};
  Ptr<IConstraintParams> c = TConstraintParams::Create(nullptr, nullptr);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamDescription> layerParam = Bare("Слой", Variant(manager_->GetLayerIDByAlias("Демо.ПланРасходов", false)));
  c->AddParam(layerParam);
  Run("Платформа.ПараметрыОграничений.ДобавитьПараметрВерсия",
      NewParams({{"ПараметрСлой", Variant(layerParam)}, {"КоллекцияПараметров", Variant(c)}}));
  Run(kModifPOP + "Поправки.ДобавитьПараметр", NewParams({{"ПараметрСлой", Variant(layerParam)},
                                                         {"КоллекцияПараметров", Variant(c)},
                                                         {"Представление", viewValue}}));
  Ptr<IParamDescription> version = c->Get_PropertyValue("$Version.ВерсияДанных").AsItf<IParamDescription>();
  Ptr<IParamDescription> doc = c->Get_PropertyValue(kModifDocumentParamName).AsItf<IParamDescription>();
  ASSERT_TRUE(version);
  ASSERT_TRUE(doc);
  EXPECT_EQ(version->Get_Value().AsInt(), 2);
  Run("Платформа.ПараметрыОграничений.ПостроитьПараметрыДляПредставления",
      NewParams({{"ПараметрыОграничений", Variant(c)},
                 {"Представление", viewValue},
                 {"Кэш", Variant(Ptr<IInterface>(Ptr<IObjectCache>(binds)))}}));
  TParamsProperty* docRow = insp->Properties().FindByTab(kModifDocumentParamName);
  TParamsProperty* versionRow = insp->Properties().FindByTab("$Version.ВерсияДанных");
  ASSERT_TRUE(docRow);
  ASSERT_TRUE(versionRow);
  const unsigned otherOptions = versionRow->Options;
  EXPECT_EQ(otherOptions & poLocked, 0u);
  const auto locked = [&] { return (versionRow->Options & poLocked) != 0; };
  const auto versionInResult = [&] { return c->GetResult()->Value("$Version.ВерсияДанных").AsString(); };

  struct Step {
    const char* caption;  // typed into the project's row
    const char* project;
    const char* version;  // of the parameter, its row and the result
    bool locked;
    std::size_t children;
  } steps[] = {{"9 - Сборка 1001(2026)", "8682001", "1", true, 4},
               {"1 - О бюджете(2027)", "8664001", "2", true, 6},
               {"9 - Сборка 1001(2026)", "8682001", "1", true, 4},
               // Cleared: unlocked, the version left as it was.
               {"", "", "1", false, 4}};
  for (const Step& s : steps) {
    docRow->SetCollapsed(true);
    docRow->SetValue(s.caption);
    EXPECT_EQ(TextOf(doc->Get_Value()), s.project) << s.caption;
    EXPECT_EQ(locked(), s.locked) << s.caption;
    EXPECT_EQ(versionRow->Options & ~static_cast<unsigned>(poLocked), otherOptions) << s.caption;
    EXPECT_EQ(TextOf(version->Get_Value()), s.version) << s.caption;
    EXPECT_EQ(versionRow->Value(), s.version) << s.caption;
    EXPECT_EQ(versionInResult(), s.version) << s.caption;
    EXPECT_EQ(Children(doc).size(), s.children) << s.caption;
    // Choosing builds the children and expands the row.
    EXPECT_FALSE(docRow->Collapsed) << s.caption;
  }
  // Clearing the children collapses the row of an empty parameter and
  // leaves the row of a chosen one as it is.
  Run(kModifClear, NewParams({{"Параметр", Variant(doc)}, {"Объект", ObjectValue(docRow)}}));
  EXPECT_TRUE(docRow->Collapsed);
  EXPECT_EQ(Children(doc).size(), 0u);
  docRow->SetValue("1 - О бюджете(2027)");
  ASSERT_FALSE(docRow->Collapsed);
  Run(kModifClear, NewParams({{"Параметр", Variant(doc)}, {"Объект", ObjectValue(docRow)}}));
  EXPECT_FALSE(docRow->Collapsed);
  EXPECT_EQ(Children(doc).size(), 0u);
  // Without a row ("Объект" Null) the children are made all the same.
  Run(kModifSet, NewParams({{"Параметр", Variant(doc)}, {"Объект", Variant::Null()}}));
  EXPECT_EQ(Children(doc).size(), 6u);
}

TEST_F(ModificationsConstraintParams, RequestRestrictionWithoutABill) {
  Ptr<IParamDescription> p = Bare("Ограничение", Variant(std::string("Нет такого")));
  p->Set_PickList("\"1 - А - Б=8664001\"");
  Run(kModifPOP + "ДобавитьПараметрыПоПоправке", NewParams({{"Параметр", Variant(p)}}));
  EXPECT_EQ(Children(p).size(), 0u);
}

// Keeps the panel type each request hands on.
class TModifPanelAddRecorder : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    types.push_back(params->AsInteger("ТипПараметра"));
    pickLists.push_back(params->CheckValue("ПикЛист") ? params->AsString("ПикЛист") : "-");
  }
  std::vector<int> types;
  std::vector<std::string> pickLists;
};

TEST_F(ModificationsConstraintParams, AddingToAPanelMapsTheKind) {
  const std::string panelAdd = "Платформа.ПанельПараметров.ДобавитьПараметр";
  Ptr<IController> real = CreateController(panelAdd);
  auto recorder = Make<TModifPanelAddRecorder>();
  RegisterController(panelAdd, Ptr<IController>(recorder));
  const auto add = [&](const std::string& kind) {
    Run(kModifPOP + "ДобавитьПараметр", NewParams({{"ТипПараметра", Variant(kind)},
                                                   {"КоллекцияПараметров", Variant(CoVariables::Create())},
                                                   {"Имя", Variant(std::string("П"))},
                                                   {"Подпись", Variant(std::string("П"))}}));
  };
  add(kModifPOP + "Флаг");
  add(kModifPOP + "Дата");
  add("Нет.Такого.Вида");
  add(kModifPOP + "ТипДатыУнивер");             // a record of value type 3
  add("Платформа.ПараметрыОграничений.Параметр.ИсходныеДанные");  // a record of value type 5
  if (real) RegisterController(panelAdd, real);
  EXPECT_EQ(recorder->types, (std::vector<int>{7, 5, 3, 3, 7}));
}

TEST_F(ModificationsConstraintParams, AddingToACollection) {
  Ptr<IConstraintParams> c = TConstraintParams::Create(nullptr, nullptr);
  made_.push_back(Ptr<IObject>(c));
  const std::string add = kModifPOP + "ДобавитьПараметр";
  const std::string flag = kModifPOP + "Флаг";
  const auto bag = [&](std::initializer_list<std::pair<std::string, Variant>> more) {
    Ptr<IParamValues> b = NewParams(more);
    b->Set_Value("ТипПараметра", Variant(flag));
    b->Set_Value("КоллекцияПараметров", Variant(c));
    if (!b->CheckValue("Имя")) b->Set_Value("Имя", Variant(std::string("А")));
    b->Set_Value("Подпись", Variant(std::string("Подпись А")));
    return b;
  };
  Ptr<IParamValues> b = Run(add, bag({{"Позиция", Variant(4)}, {"Уровень", Variant(2)}}));
  Ptr<IParamDescription> a = b->Get_Value("Результат").AsItf<IParamDescription>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Get_Position(), 4);
  EXPECT_EQ(a->Get_Level(), 2);
  EXPECT_EQ(a->Get_DisplayName(), "Подпись А");
  EXPECT_EQ(c->Get_PropertyValue("А").AsItf<IParamDescription>().get(), a.get());
  // The name again: nothing new, the value still set.
  b = Run(add, bag({{"Значение", Variant(5)}}));
  EXPECT_FALSE(b->CheckValue("Результат"));
  EXPECT_EQ(c->Get_PropertyValue("А").AsItf<IParamDescription>().get(), a.get());
  EXPECT_EQ(a->Get_Value().AsInt(), 5);
  // Overwritten: a new parameter under the name.
  b = Run(add, bag({{"Перезаписать", Variant(1)}}));
  Ptr<IParamDescription> a2 = c->Get_PropertyValue("А").AsItf<IParamDescription>();
  ASSERT_TRUE(a2);
  EXPECT_NE(a2.get(), a.get());
  // A kind without a record makes nothing.
  b = NewParams({{"ТипПараметра", Variant(std::string("Нет.Вида"))}, {"КоллекцияПараметров", Variant(c)},
                 {"Имя", Variant(std::string("Б"))}, {"Подпись", Variant(std::string("Б"))}});
  Run(add, b);
  EXPECT_FALSE(b->CheckValue("Результат"));
  EXPECT_FALSE(c->Get_PropertyValue("Б").IsInterface());
  // Sub-parameters: one per kind, below the new one.
  b = Run(add, bag({{"Имя", Variant(std::string("В"))},
                    {"СубТипы", Variant(flag + "," + flag)},
                    {"СубИмена", Variant(std::string("x,y"))},
                    {"СубПодпись", Variant(std::string("Икс,Игрек"))}}));
  Ptr<IParamDescription> v = b->Get_Value("Результат").AsItf<IParamDescription>();
  auto subs = Children(v);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs["y"]->Get_DisplayName(), "Игрек");
  EXPECT_EQ(subs["y"]->Get_Position(), 1);
  EXPECT_EQ(subs["x"]->Get_Level(), v->Get_Level() + 1);
  // Three kinds and two names: the count error; the parameter stays.
  EXPECT_EQ(ErrorOf([&] {
              Run(add, bag({{"Имя", Variant(std::string("Г"))},
                            {"СубТипы", Variant(flag + "," + flag + "," + flag)},
                            {"СубИмена", Variant(std::string("x,y"))},
                            {"СубПодпись", Variant(std::string("a,b,c"))}}));
            }),
            "Неправильное число значений в параметрах СубПодпись,СубТипы");
  Ptr<IParamDescription> g = c->Get_PropertyValue("Г").AsItf<IParamDescription>();
  ASSERT_TRUE(g);
  EXPECT_EQ(Children(g).size(), 0u);
  // Under a parent: among its children, not in the collection.
  b = Run(add, bag({{"Имя", Variant(std::string("Д"))}, {"Родитель", Variant(a2)}}));
  EXPECT_EQ(Children(a2).count("Д"), 1u);
  EXPECT_FALSE(c->Get_PropertyValue("Д").IsInterface());
}

TEST_F(ModificationsConstraintParams, ProjectParameterBesideALayerParameter) {
  const std::string add = kModifPOP + "Поправки.ДобавитьПараметр";
  Ptr<IConstraintParams> c = TConstraintParams::Create(nullptr, nullptr);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamDescription> old = Bare(kModifDocumentParamName);
  c->AddParam(old);
  Ptr<IParamDescription> layerParam = Bare("Слой");
  const auto bag = [&](std::initializer_list<std::pair<std::string, Variant>> more) {
    Ptr<IParamValues> b = NewParams(more);
    b->Set_Value("ПараметрСлой", Variant(layerParam));
    b->Set_Value("КоллекцияПараметров", Variant(c));
    b->Set_Value("Представление", Variant::Null());
    return b;
  };
  // An empty layer value only takes the old parameter away.
  Run(add, bag({}));
  EXPECT_FALSE(c->Get_PropertyValue(kModifDocumentParamName).IsInterface());
  // A layer without amendment rows, checked: nothing.
  layerParam->Set_Value(Variant(manager_->GetLayerIDByAlias("НСИ.ВидыРасходов", false)));
  Run(add, bag({{"ПроверятьДанные", Variant(std::string("true"))}}));
  EXPECT_FALSE(c->Get_PropertyValue(kModifDocumentParamName).IsInterface());
  // Unchecked: the project parameter, tied to the layer parameter.
  Run(add, bag({}));
  Ptr<IParamDescription> doc = c->Get_PropertyValue(kModifDocumentParamName).AsItf<IParamDescription>();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Get_DisplayName(), "Поправки к закону");
  EXPECT_EQ(doc->Get_Context()->Value("ПараметрСлой").AsItf<IParamDescription>().get(), layerParam.get());
  EXPECT_EQ(layerParam->Get_Context()->Value("ПараметрДокумент").AsItf<IParamDescription>().get(), doc.get());
  // Its pick list came from its description's init connection.
  EXPECT_NE(doc->Get_PickList().find("=8664001\""), std::string::npos) << doc->Get_PickList();
}

TEST_F(ModificationsConstraintParams, AssemblyOfAProject) {
  EXPECT_EQ(GetAssemblyByProjectId(8664001), 1);
  const std::string missing = "Не удалось найти код сборки проекта закона по ИД 7";
  EXPECT_EQ(ErrorOf([] { GetAssemblyByProjectId(7); }), "GetAssemblyByProjectId: " + missing);
  // The version sync stops without a data-version parameter and passes the
  // error of a missing project on.
  Ptr<IConstraintParams> c = TConstraintParams::Create(nullptr, nullptr);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamDescription> doc = Bare(kModifDocumentParamName, Variant(7));
  doc->Get_Context()->SetValue("КоллекцияПараметров", Variant(c));
  const std::string sync = kModifPOP + "Поправки.СинхронизироватьВерсию";
  EXPECT_EQ(ErrorOf([&] { Run(sync, NewParams({{"Параметр", Variant(doc)}})); }), "");
  c->AddParam(Bare("$Version.ВерсияДанных"));
  EXPECT_EQ(ErrorOf([&] { Run(sync, NewParams({{"Параметр", Variant(doc)}})); }), "GetAssemblyByProjectId: " + missing);
}

TEST_F(ModificationsConstraintParams, RequestRestrictionIsExpandable) {
  Ptr<IParamDescription> p = Bare("Ограничение");
  Run("Платформа.ПараметрыОграничений.ИнициализироватьПараметрПоправка", NewParams({{"Параметр", Variant(p)}}));
  EXPECT_TRUE(p->Get_Expandable());
}

}  // namespace
}  // namespace vt
