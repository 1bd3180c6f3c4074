// Constraint parameters over a demo database file through the layers
// manager: the unit's registered names (order, classes and instances, the
// amendment registration between rows 58 and 59, none in the server type),
// the demo collection made by name, siblings brought along through a
// layer's handbook link, the remote-workplace switch, the pick-list
// controllers, and hostile descriptions and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsControllers.h"
#include "lib/params/ModificationsConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreenConstraintParamsDemoTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kDemoConstraintParamsDemoTest = "Демо.ОграниченияЗаявок";
const std::string kPickRowGet = "Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеПоВыпадющемуСписку";
const std::string kPickRowSet = "Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеПоВыпадющемуСписку";
const std::string kInitRow = "Платформа.ПараметрыОграничений.ИнициализацияПараметров";
const std::string kDelRow = "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени";
// The names the amendment-parameter unit registers.
const std::vector<std::string> kAmendmentNames = {
    "Платформа.ПараметрыОграничений.Параметр.Поправки.ДобавитьПараметр",
    "Платформа.ПараметрыОграничений.Параметр.Поправки.ИнициализироватьПараметр",
    "Платформа.ПараметрыОграничений.Параметр.Поправки.УстановитьЗначение",
    "Платформа.ПараметрыОграничений.Параметр.Поправки.ПолучитьРезультат",
    "Платформа.ПараметрыОграничений.Параметр.Поправки.СинхронизироватьВерсию",
    "Платформа.ПараметрыОграничений.Параметр.НаИзменениеЗначения",
    "Платформа.ПараметрыОграничений.Параметр.ОчиститьПодчиненныеПараметры",
    "Платформа.Поправки.ЗаполнитьПоляПоправокВСлое"};

class TNothing : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues*) override {}
};

// A sibling that refuses its check state: a step of the synchronisation
// fails.
class TRefusingParam : public TParamDescription {
 public:
  void Set_CheckState(int) override { throw Exception("отказ"); }
};

class ConstraintParamsDemo : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("constraint-params"); }
  void SetUp() override { Start(path_, VANTOR_DEMO_CONFIG); }
  void TearDown() override {
    for (auto& m : made_) m->Finalize();
    made_.clear();
    SetModificationsConstraintParamsInitRoutine(&InitModule_uModificationsConstraintParamsControllers);
    SetSystemType(stUndecided);
    SetProcessCommandLine("/opt/vantor/vantor");
    TDemoManagerCase::TearDown();
  }
  void Exec(const std::string& sql) {
    Ptr<TQueryManager> qm = manager_->GetQueryManager();
    qm->BeginUpdates();
    qm->ProcessQuery(false, sql);
    qm->EndUpdates();
  }
  // The codes of the four demo request lines ("NULL": none).
  void SetCodes(const std::vector<std::string>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i)
      Exec("UPDATE LayerData SET IntField03 = " + codes[i] + " WHERE ID = " + std::to_string(11101 + i));
  }
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer = Layer(alias);
    EXPECT_TRUE(layer) << alias;
    if (layer) layer->Open(CoVariables::Create(), false);
    return layer;
  }
  template <class T = TParamDescription>
  Ptr<IParamDescription> Bare(const std::string& name) {
    auto made = Make<T>();
    Ptr<IParamDescription> p(made);
    p->Set_Name(name);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  Ptr<IConstraintParams> Collection(const std::string& name) {
    Ptr<IConstraintParams> c;
    ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, c);
    if (c) made_.push_back(Ptr<IObject>(c));
    return c;
  }
  static std::vector<std::string> Registered() {
    return ObjectFactory().GetFactory(kControllersFactoryName)->GetSupportedClassNames();
  }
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

std::string ConstraintParamsDemo::path_;

// ---- The registration table ------------------------------------------------------

TEST_F(ConstraintParamsDemo, TableHoldsTheUnitsNamesInOrder) {
  const auto& rows = ConstraintParamsControllerTable();
  ASSERT_EQ(rows.size(), 64u);
  std::set<std::string> names;
  for (const auto& row : rows) EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
  struct Case {
    int number;
    const char* name;
    const char* className;
  };
  for (const Case& c :
       {Case{1, "Платформа.ПараметрыОграничений.ИнициализацияПараметров", "TInitConstraintParamsController"},
        Case{12, "Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеДляФлаг", "TGetValueFlagParamController"},
        Case{23, "Платформа.Блокировки.БлокироватьСлойПриПримененииЗаявок", "TBlockLayerWithRequestController"},
        Case{24, "Платформа.ПараметрыОграничений.Параметр.ПолучитьЗначениеПоВыпадющемуСписку",
             "TGetValueParamPickListController"},
        Case{25, "Платформа.ПараметрыОграничений.Параметр.УстановитьЗначениеПоВыпадющемуСписку",
             "TSetValueParamPickListController"},
        Case{55, "Платформа.ПараметрыОграничений.ПолучитьРезультат", "TGetResultCPController"},
        Case{56, "Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени", "TDelParamFromPCController"},
        Case{58, "Платформа.ПараметрыОграничений.Параметр.ПредставлениеПолучитьЗначение", "TGetValuePropController"},
        Case{59, "Платформа.ПараметрыОграничений.Параметр.Группировка.ДобавитьПараметр", "TAddGroupParamController"},
        Case{64, "Платформа.ПараметрыОграничений.ФормыВвода.ФильтроватьЗаголовок", "TDoBudgetClsParamController"}}) {
    const auto& row = rows[static_cast<std::size_t>(c.number - 1)];
    EXPECT_EQ(std::string(row.Name), c.name) << c.number;
    EXPECT_EQ(std::string(row.ClassName), c.className) << c.number;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].Kind == TConstraintControllerKind::Class, i == 23 || i == 24) << rows[i].Name;
  EXPECT_EQ(kModificationsRoutineAfterRow, 58u);
  // The rows without a class are what info --pending lists for the unit.
  std::vector<std::string> pending, expected;
  for (const TPendingName& p : PendingNames())
    if (p.Unit == kConstraintParamsControllersUnit) pending.push_back(p.Name);
  for (const auto& row : rows)
    if (!row.Create) expected.push_back(row.Name);
  EXPECT_EQ(pending, expected);
  EXPECT_EQ(std::count(pending.begin(), pending.end(), kDelRow), 0);
}

// After the manager's start: a filled row is registered, a class row gives a
// new object per request and an instance row one object.
TEST_F(ConstraintParamsDemo, ClassRowsGiveNewObjectsInstanceRowsOne) {
  for (const auto& row : ConstraintParamsControllerTable())
    EXPECT_EQ(ControllerRegistered(row.Name), row.Create != nullptr) << row.Name;
  struct Case {
    std::string name;
    bool distinct;
  } cases[] = {{kPickRowGet, true}, {kPickRowSet, true}, {kInitRow, false}, {kDelRow, false}};
  for (const Case& c : cases) {
    Ptr<IController> a = CreateController(c.name), b = CreateController(c.name);
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_EQ(a.get() != b.get(), c.distinct) << c.name;
  }
}

// The amendment registration runs once, after row 58 and before row 59:
// every filled row up to 58 is there when it runs, none after it.
TEST_F(ConstraintParamsDemo, AmendmentNamesComeBetweenRows58And59) {
  const auto& rows = ConstraintParamsControllerTable();
  int calls = 0;
  std::vector<std::string> missingBefore, presentAfter;
  SetModificationsConstraintParamsInitRoutine([&] {
    ++calls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].Create) continue;
      const bool there = ControllerRegistered(rows[i].Name);
      if (i < kModificationsRoutineAfterRow && !there) missingBefore.push_back(rows[i].Name);
      if (i >= kModificationsRoutineAfterRow && there) presentAfter.push_back(rows[i].Name);
    }
    for (const std::string& n : kAmendmentNames) RegisterController(n, Make<TNothing>());
  });
  // Rows registered by an earlier start would count as present.
  for (const auto& row : rows) UnregisterController(row.Name);
  Restart();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(missingBefore.empty()) << missingBefore.front();
  EXPECT_TRUE(presentAfter.empty()) << presentAfter.front();
  const std::vector<std::string> all = Registered();
  const auto at = [&](const std::string& n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
  for (const std::string& n : kAmendmentNames) {
    ASSERT_TRUE(ControllerRegistered(n)) << n;
    EXPECT_GT(at(n), at(kDelRow)) << n;
  }
  for (const std::string& n : kAmendmentNames) UnregisterController(n);
  // Without a routine put in, the slot registers nothing.
  ResetModificationsConstraintParamsInitRoutine();
  Restart();
  for (const std::string& n : kAmendmentNames) EXPECT_FALSE(ControllerRegistered(n)) << n;
}

TEST_F(ConstraintParamsDemo, ServerTypeRegistersNoneOfTheUnit) {
  bool called = false;
  SetModificationsConstraintParamsInitRoutine([&] { called = true; });
  for (const auto& row : ConstraintParamsControllerTable()) UnregisterController(row.Name);
  SetSystemType(stServerKelv);
  Restart();
  EXPECT_FALSE(called);
  for (const auto& row : ConstraintParamsControllerTable()) EXPECT_FALSE(ControllerRegistered(row.Name)) << row.Name;
  EXPECT_FALSE(ErrorOf([] { CreateController(kInitRow); }).empty());
}

// ---- Descriptions and factories ---------------------------------------------------

TEST_F(ConstraintParamsDemo, DemoCollectionIsMadeByNameOverItsLayer) {
  Ptr<IConstraintParams> c = Collection(kDemoConstraintParamsDemoTest);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Get_PropertyValue("Слой").AsString(), "Бюджет.Заявки");
  Ptr<IParamDescription> number = c->Get_PropertyValue("$Layer.Номер").AsItf<IParamDescription>();
  ASSERT_TRUE(number);
  EXPECT_EQ(number->Get_DisplayName(), "Номер заявки");
  // The description's value only; a text value and "Слой" give nothing.
  // The layer parameter of the requests gives its layer, the grouping that
  // its init pipeline added an empty text, the input-form parameter nothing.
  Ptr<IVariables> r = c->GetResult();
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->Value("$Layer.Организация").AsString(), "10102");
  EXPECT_EQ(r->Value("СлойЗаявок").AsString(), "1100");
  ASSERT_TRUE(r->Has("$GroupClause"));
  EXPECT_EQ(r->Value("$GroupClause").AsString(), "");
  EXPECT_TRUE(c->Get_PropertyValue("$BudgetClsFilter").AsItf<IParamDescription>());
  number->Set_Value(Variant("З-001"));
  c->DeleteParam("$Layer.Организация");
  c->DeleteParam("СлойЗаявок");
  c->DeleteParam("$GroupClause");
  r = c->GetResult();
  ASSERT_EQ(r->Count(), 1);
  EXPECT_EQ(r->Value("$Layer.Номер").AsString(), "З-001");

  // The collection names in list order; the parameter factory's are
  // component names.
  const auto names = ObjectFactory().GetFactory(kConstraintParamsFactoryName)->GetSupportedClassNames();
  const auto find = [&](const std::vector<std::string>& v, const std::string& n) {
    return std::find(v.begin(), v.end(), n) - v.begin();
  };
  EXPECT_LT(find(names, "Демо.ПараметрыВыгрузки"), find(names, kDemoConstraintParamsDemoTest));
  EXPECT_LT(find(names, kDemoConstraintParamsDemoTest), static_cast<long>(names.size()));
  const auto components = ObjectFactory().GetFactory(kParamDescriptionFactoryName)->GetSupportedClassNames();
  EXPECT_LT(find(components, "Демо.ОграниченияЗаявок.Номер"), static_cast<long>(components.size()));
  EXPECT_EQ(find(components, "$Layer.Номер"), static_cast<long>(components.size()));
}

TEST_F(ConstraintParamsDemo, DescriptionsAnswerTheirIdentifiers) {
  Ptr<IConstraintParamsDef> collection = FindConstraintParamsDef(kDemoConstraintParamsDemoTest);
  ASSERT_TRUE(collection);
  EXPECT_TRUE(SupportsGuid(collection.get(), TGuid::Parse("{5F7C4309-2740-4834-9D91-53B724072D39}")));
  try {
    collection->Get_ConnectionPoints();
    ADD_FAILURE() << "Get_ConnectionPoints answered";
  } catch (const ENotImplemented& e) {
    EXPECT_NE(std::string(e.what()).find("Get_ConnectionPoints"), std::string::npos) << e.what();
  }
  // "Слой", three field parameters, the five of the rows screen, the three
  // of the results, the layer parameter of the request lines and the layer
  // parameter of the requests.
  EXPECT_EQ(collection->Get_Properties()->Count(), 14);
  EXPECT_EQ(collection->Get_InnerObjects()->Count(), 14);
  EXPECT_EQ(collection->Get_InitPipeline()->Count(), 3);
  Ptr<IParamDescriptionDef2> param = FindParamDescriptionDef("Демо.ОграниченияЗаявок.Организация");
  ASSERT_TRUE(param);
  for (const char* iid : {"{0AEA4DA9-2C57-400C-9B6B-2B211A3D5B3A}", "{C363983D-622F-42EC-B5EB-7F6BD92B51D3}"})
    EXPECT_TRUE(SupportsGuid(param.get(), TGuid::Parse(iid))) << iid;
  EXPECT_TRUE(param->Get_IsHandBook());
  EXPECT_FALSE(param->Get_IsPickList());
  EXPECT_EQ(param->Get_ValueType(), pvtInteger);
  EXPECT_EQ(param->Get_Level(), 0);
  param->Set_Level(5);
  EXPECT_EQ(param->Get_Level(), 0);
}

// ---- Siblings through the layer's handbook link ------------------------------------

// "НаименованиеВида" and "КодВидаРасходов" of the request lines hang on the
// reference "ВидРасходов": a value of one brings the codes over every line
// to the sibling that bears the code's name.
TEST_F(ConstraintParamsDemo, SiblingsCollectTheLayerValuesAsWholeItems) {
  struct Case {
    const char* title;
    const char* codes[4];
    const char* collected;
  } cases[] = {{"11 then 1", {"11", "1", "NULL", "NULL"}, "11,1"},
               {"1 then 11", {"1", "11", "NULL", "NULL"}, "1,11"},
               {"repeats and the order of the lines", {"3", "3", "1", "11"}, "3,1,11"},
               {"no codes", {"NULL", "NULL", "NULL", "NULL"}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetCodes({c.codes[0], c.codes[1], c.codes[2], c.codes[3]});
    Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
    ASSERT_TRUE(lines);
    std::vector<std::string> log;
    Ptr<IParamDescription> owner = Bare("Строки");
    owner->Get_Context()->SetValue("Layer", Variant(lines));
    Ptr<IParamDescription> code = owner->CreateChildParam("КодВидаРасходов");
    Ptr<IParamDescription> name = owner->CreateChildParam("НаименованиеВида");
    name->Set_CheckState(1);
    name->Set_Value(Variant::Null());
    EXPECT_EQ(code->Get_Value().AsString(), c.collected);
    EXPECT_EQ(code->Get_CheckState(), 1);
    EXPECT_FALSE(owner->Get_SyncLock());
    EXPECT_EQ(lines->GetData()->RecordCount(), 4);
    EXPECT_TRUE(lines->GetData()->Active());
  }
  SetCodes({"1", "3", "4", "5"});
}

TEST_F(ConstraintParamsDemo, SiblingsKeepStillWhileTheOwnerSynchronises) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(lines);
  Ptr<IParamDescription> owner = Bare("Строки");
  owner->Get_Context()->SetValue("Layer", Variant(lines));
  Ptr<IParamDescription> code = owner->CreateChildParam("КодВидаРасходов");
  Ptr<IParamDescription> name = owner->CreateChildParam("НаименованиеВида");
  owner->Set_SyncLock(true);
  code->Set_Value(Variant("прежнее"));
  name->Set_Value(Variant("новое"));
  EXPECT_EQ(name->Get_Value().AsString(), "новое");
  EXPECT_EQ(code->Get_Value().AsString(), "прежнее");
  EXPECT_TRUE(owner->Get_SyncLock()) << "the child leaves its owner's lock alone";
  owner->Set_SyncLock(false);
  // Without a layer, or with one that is closed, a value is only stored.
  owner->Get_Context()->SetValue("Layer", Variant::Null());
  name->Set_Value(Variant::Null());
  EXPECT_EQ(code->Get_Value().AsString(), "прежнее");
  lines->GetData()->Close();
  owner->Get_Context()->SetValue("Layer", Variant(lines));
  name->Set_Value(Variant::Null());
  EXPECT_EQ(code->Get_Value().AsString(), "прежнее");
  // A "Layer" that is no layer is a cast error; the lock is cleared.
  owner->Get_Context()->SetValue("Layer", Variant("Бюджет.Заявки.Строки"));
  EXPECT_FALSE(ErrorOf([&] { name->Set_Value(Variant::Null()); }).empty());
  EXPECT_FALSE(owner->Get_SyncLock());
}

// The layer's two events are quiet during the run and on again after it,
// also when a step fails.
TEST_F(ConstraintParamsDemo, LayerEventsComeBackAlsoAfterAFailure) {
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(lines);
  for (const char* e : {"ДоПринятияИзменений", "ПослеПринятияИзменений"}) lines->ConnectController(e, Make<TNothing>());
  const auto quiet = [&] {
    return lines->GetDelegate("ДоПринятияИзменений")->Get_Disabled() ||
           lines->GetDelegate("ПослеПринятияИзменений")->Get_Disabled();
  };
  Ptr<IParamDescription> owner = Bare("Строки");
  owner->Get_Context()->SetValue("Layer", Variant(lines));
  Ptr<IParamDescription> name = owner->CreateChildParam("НаименованиеВида");
  name->Set_Value(Variant::Null());
  EXPECT_FALSE(quiet());
  Ptr<IParamDescription> refusing = Bare<TRefusingParam>("КодВидаРасходов");
  EXPECT_FALSE(owner->AddChildParam(refusing));
  EXPECT_NE(ErrorOf([&] { name->Set_Value(Variant::Null()); }).find("отказ"), std::string::npos);
  EXPECT_FALSE(quiet());
  EXPECT_FALSE(owner->Get_SyncLock());
  // Lines appended for a run that fails go with it.
  lines->GetData()->First();
  EXPECT_NE(ErrorOf([&] { name->Set_Value(Variant("a,b")); }).find("отказ"), std::string::npos);
  EXPECT_EQ(lines->GetData()->RecordCount(), 4);
  EXPECT_FALSE(lines->GetUpdatesPending());
  EXPECT_FALSE(quiet());
  // An event switched off by its owner stays off.
  lines->GetDelegate("ДоПринятияИзменений")->SetDisabled(true);
  owner->DeleteChildParam(refusing);
  name->Set_Value(Variant::Null());
  EXPECT_TRUE(lines->GetDelegate("ДоПринятияИзменений")->Get_Disabled());
  EXPECT_FALSE(lines->GetDelegate("ПослеПринятияИзменений")->Get_Disabled());
}

// A value given while the current line has no code: one line per item is
// appended for the run; the dataset is read again afterwards.
TEST_F(ConstraintParamsDemo, ItemsOfTheValueAreAppendedForTheRun) {
  SetCodes({"NULL", "3", "4", "5"});
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(lines);
  Ptr<IParamDescription> owner = Bare("Строки");
  owner->Get_Context()->SetValue("Layer", Variant(lines));
  Ptr<IParamDescription> code = owner->CreateChildParam("КодВидаРасходов");
  lines->GetData()->First();  // the line without a code
  code->Set_Value(Variant("2, 1,\"2\""));
  EXPECT_EQ(code->Get_Value().AsString(), "3,4,5,2,1");  // a quoted item is the same item
  EXPECT_EQ(lines->GetData()->RecordCount(), 4);
  // With a code on the current line nothing is appended.
  SetCodes({"8"});
  lines->Open(CoVariables::Create(), false);
  lines->GetData()->First();
  code->Set_Value(Variant("7"));
  EXPECT_EQ(code->Get_Value().AsString(), "8,3,4,5");
  SetCodes({"1"});
}

// ---- One parameter --------------------------------------------------------------

TEST_F(ConstraintParamsDemo, HidingOnTheRemoteWorkplace) {
  struct Case {
    const char* commandLine;
    Variant value;
    bool active;
  } cases[] = {{"C:\\Program Files\\Qwarta\\QWARTA.EXE", Variant(1), false},
               {"C:\\Program Files\\Qwarta\\qwarta.exe", Variant("1"), false},
               {"C:\\Program Files\\Qwarta\\QWARTA.EXE", Variant(2), true},
               {"C:\\Program Files\\Qwarta\\QWARTA.EXE", Variant(true), true},
               {"C:\\Program Files\\Qwarta\\QWARTA.EXE", Variant("1,0"), true},
               {"C:\\Program Files\\Qwarta\\QWARTA.EXE", Variant::Null(), true},
               {"/opt/vantor/vantor", Variant(1), true}};
  for (const Case& c : cases) {
    SetProcessCommandLine(c.commandLine);
    Ptr<IParamDescription> p = Bare("П");
    p->Set_PropertyValue("СкрытьНаКельв", c.value);
    EXPECT_EQ(p->Get_ActiveParam(), c.active) << c.commandLine << " " << c.value.AsString();
  }
}

// The named properties and events of a parameter and of a collection, in
// their order, with their type codes and delegate kinds.
TEST_F(ConstraintParamsDemo, PropertiesAndEventsAreListedInOrder) {
  Ptr<IParamDescription> p = Bare("П");
  // The names of the last n connection points.
  const auto tail = [](const Ptr<IList>& list, std::size_t n) {
    std::vector<std::string> out;
    for (int i = list->Count() - static_cast<int>(n); i < list->Count(); ++i)
      out.push_back(list->Get(i).AsItf<IParamValues>()->AsString(kConnectionPointName));
    return out;
  };
  Ptr<IList> props = Query<IObject>(p)->EnumProps();
  ASSERT_TRUE(props);
  const std::string nameEntry = props->Get(0).AsItf<IParamValues>()->GetNames()[0];
  const std::string typeEntry = props->Get(0).AsItf<IParamValues>()->GetNames()[1];
  std::vector<std::string> rows;
  for (int i = props->Count() - 15; i < props->Count(); ++i) {
    Ptr<IParamValues> row = props->Get(i).AsItf<IParamValues>();
    rows.push_back(row->AsString(nameEntry) + ":" + std::to_string(row->Get_Value(typeEntry).AsInt()));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Имя:3", "Название:3", "ТипЗначения:2", "Маска:3", "Уровень:2",
                                            "Позиция:2", "Значение:2", "ЭтоСправочник:4", "ПараметрАктивен:4",
                                            "ТолькоЧтение:4", "ЭтоСписок:4", "СостояниеЧек:2", "СписокЗначений:3",
                                            "Контекст:5", "НаборПараметров:5"}));
  const std::vector<std::string> events = {"УстановитьЗначение", "ПолучитьЗначение", "ДоИнициализации",
                                           "ПослеИнициализации", "ВызватьСправочник", "ПолучитьВладелца",
                                           "ПолучитьСостояниеЧек", "УстановитьСостояниеЧек", "ПолучитьРезультат",
                                           "СвернутьРазвернутьПараметры", "ДобавлениеПодчиненногоПараметра",
                                           "УдалениеПодчиненногоПараметра", "РаскрытьСписок",
                                           "ПередДобавлениемПодчиненногоПараметра"};
  EXPECT_EQ(tail(Query<IEventedObject>(p)->EnumConnectionPoints(), 14), events);
  // Plain delegates for the two around initialisation, direct ones else.
  auto evented = Query<IEventedObject>(p);
  for (const std::string& e : events) {
    evented->ConnectController(e, Make<TNothing>());
    Ptr<IControllerDelegate> d = evented->GetDelegate(e);
    ASSERT_TRUE(d) << e;
    const bool plain = e == "ДоИнициализации" || e == "ПослеИнициализации";
    EXPECT_EQ(d->Get_Kind(), plain ? 1 : 3) << e;
    EXPECT_EQ(Query<TDirectControllerDelegate>(d) != nullptr, !plain) << e;
  }

  Ptr<IConstraintParams> c = Collection(kDemoConstraintParamsDemoTest);
  ASSERT_TRUE(c);
  Ptr<IList> cprops = Query<IObject>(c)->EnumProps();
  Ptr<IParamValues> last = cprops->Get(cprops->Count() - 1).AsItf<IParamValues>();
  EXPECT_EQ(last->AsString(nameEntry), "Кэш");
  EXPECT_EQ(last->Get_Value(typeEntry).AsInt(), 13);
  EXPECT_EQ(tail(Query<IEventedObject>(c)->EnumConnectionPoints(), 4),
            (std::vector<std::string>{"ДоИнициализации", "ПослеИнициализации", "ДобавлениеПараметра",
                                      "УдалениеПараметра"}));
  for (const char* e : {"ДоИнициализации", "ДобавлениеПараметра"}) {
    Query<IEventedObject>(c)->ConnectController(e, Make<TNothing>());
    Ptr<IControllerDelegate> d = Query<IEventedObject>(c)->GetDelegate(e);
    EXPECT_TRUE(Query<TDirectControllerDelegate>(d)) << e;
    EXPECT_EQ(d->Get_Kind(), 1) << e;
  }
}

// Pick lists of items "caption=value" in double quotes.
TEST_F(ConstraintParamsDemo, PickListCaptionsAndValues) {
  struct Case {
    const char* list;
    const char* value;    // the parameter's value
    const char* caption;  // its caption
  } cases[] = {{"\"Один=1\",\"Два=2\"", "2", "Два"},
               {"\"Один=1\",\"Два=2\"", "3", "3"},
               {"Один=1\"", "1", "Один"},
               {"", "", ""},
               {"\"=\",\"==\"", "=", ""},
               {"\"без значения\"", "без значения", "без значения"},
               {"\"A=\001\"", "\001", "A"}};
  Ptr<IController> get = CreateController(kPickRowGet);
  Ptr<IController> set = CreateController(kPickRowSet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Ptr<IParamDescription> p = Bare("Список");
    p->Set_PickList(c.list);
    p->Set_Value(Variant(c.value));
    auto bag = NewParams({{"Параметр", Variant(p)}});
    get->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Текст"), c.caption);
    // The caption leads back to a value whose caption it is.
    auto back = NewParams({{"Параметр", Variant(p)}, {"Текст", Variant(c.caption)}});
    set->Perform(back.get());
    EXPECT_TRUE(back->Get_Value("Результат").AsBool());
    get->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Текст"), c.caption);
  }
  auto half = NewParams({{"Текст", Variant("x")}});
  EXPECT_NE(ErrorOf([&] { set->Perform(half.get()); }).find("Параметр"), std::string::npos);
  auto wrong = NewParams({{"Параметр", Variant("не параметр")}, {"Текст", Variant("x")}});
  set->Perform(wrong.get());
  EXPECT_FALSE(wrong->Get_Value("Результат").AsBool());
}

// The demo's layer parameters hold the layer's identifier and answer their
// rows' value events with the layer's name; the name typed back stores the
// identifier, so the same layer keeps the parameter's children and the
// result stays the identifier.
TEST_F(ConstraintParamsDemo, LayerParamsShowTheLayerByName) {
  Ptr<IConstraintParams> c = Collection(kDemoConstraintParamsDemoTest);
  ASSERT_TRUE(c);
  // What a row's value controllers fire on the parameter.
  auto shown = [](const Ptr<IParamDescription>& p) {
    auto bag = NewParams({{"Параметр", Variant(p)}});
    Query<IEventedObject>(p)->FireEvent("ПолучитьЗначение", bag.get());
    return bag->CheckValue("Текст") ? bag->AsString("Текст") : std::string("(нет)");
  };
  auto type = [](const Ptr<IParamDescription>& p, const char* text) {
    auto bag = NewParams({{"Параметр", Variant(p)}, {"Текст", Variant(text)}});
    Query<IEventedObject>(p)->FireEvent("УстановитьЗначение", bag.get());
    return bag->CheckValue("Результат") && bag->Get_Value("Результат").AsBool();
  };
  auto children = [](const Ptr<IParamDescription>& p) {
    Ptr<IList> list = p->Get_ChildParamsList();
    return list ? list->Count() : 0;
  };
  struct Case {
    const char* name;
    const char* value;
    const char* caption;
  } cases[] = {{"СлойЗаявок", "1100", "Бюджетные заявки"}, {"СтрокиЗаявок", "1110", "Строки бюджетной заявки"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Ptr<IParamDescription> p = c->Get_PropertyValue(k.name).AsItf<IParamDescription>();
    ASSERT_TRUE(p);
    p->Init(nullptr);
    EXPECT_EQ(p->Get_Value().AsString(), k.value);
    EXPECT_EQ(shown(p), k.caption);
    const int before = children(p);
    EXPECT_TRUE(type(p, k.caption));
    EXPECT_EQ(p->Get_Value().AsString(), k.value);
    EXPECT_EQ(shown(p), k.caption);
    EXPECT_EQ(children(p), before);
  }
  EXPECT_EQ(c->GetResult()->Value("СлойЗаявок").AsString(), "1100");
  // Another layer's identifier, not in the pick list, shows as it is and
  // drops the children.
  Ptr<IParamDescription> lines = c->Get_PropertyValue("СтрокиЗаявок").AsItf<IParamDescription>();
  ASSERT_GT(children(lines), 0);
  EXPECT_TRUE(type(lines, "1000"));
  EXPECT_EQ(lines->Get_Value().AsString(), "1000");
  EXPECT_EQ(shown(lines), "1000");
  EXPECT_EQ(children(lines), 0);
}

// ---- Hostile descriptions and texts ---------------------------------------------

// Descriptions that are their own children, a deep chain of children, long
// and odd names: the readers read what is there and never recurse.
TEST_F(ConstraintParamsDemo, HostileDescriptionsAreReadFlat) {
  const std::string insert =
      "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField06, StrField05) "
      "VALUES (";
  // Its own child; two that are each other's child.
  Exec(insert + "8669001, 8610510, 8669001, 8669001, 'Тест.Сам', 'Сам', -1, NULL)");
  Exec(insert + "8669002, 8610510, 8669002, 8669003, 'Тест.А', 'А', -1, NULL)");
  Exec(insert + "8669003, 8610510, 8669003, 8669002, 'Тест.Б', 'Б', -1, NULL)");
  // A chain 300 deep (clear of the demo's own identifiers).
  for (int i = 0; i < 300; ++i)
    Exec(insert + std::to_string(8669700 + i) + ", 8610510, " + std::to_string(8669700 + i) + ", " +
         (i == 0 ? std::string("NULL") : std::to_string(8669699 + i)) + ", 'Тест.Цепь" + std::to_string(i) +
         "', 'Ц', -1, NULL)");
  // Long and odd names and values.
  const std::string longName = "Тест." + std::string(240, 'x');
  Exec(insert + "8669500, 8610510, 8669500, NULL, '" + longName + "', '" + std::string(250, 'y') +
       "', -1, '\"a,,\"\"b')");
  Exec(insert + "8669501, 8610510, 8669501, NULL, 'Тест.Странное' || ASCII_CHAR(1) || 'имя', 'Ст' || ASCII_CHAR(9) || "
       "'ранное', -1, 'x' || ASCII_CHAR(0) || 'y')");
  // A collection whose cache row names an unknown component.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8669600, 8610500, 8669600, 'Тест.Плохая')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, "
       "StrField02) VALUES (8669601, 37032, 8669601, 8669600, 'Нет', '\"Тест.НетТакого\"', 0, 1, 'Фабрика')");
  // Collections that make themselves in their cache, directly or through
  // another.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8669610, 8610500, 8669610, 'Тест.Сама')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, "
       "StrField02) VALUES (8669611, 37032, 8669611, 8669610, 'Я', '\"Тест.Сама\"', 0, 1, 'Фабрика')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8669620, 8610500, 8669620, 'Тест.Х')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8669630, 8610500, 8669630, 'Тест.У')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, "
       "StrField02) VALUES (8669621, 37032, 8669621, 8669620, 'У', '\"Тест.У\"', 0, 1, 'Фабрика')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03, "
       "StrField02) VALUES (8669631, 37032, 8669631, 8669630, 'Х', '\"Тест.Х\"', 0, 1, 'Фабрика')");
  Restart();

  for (const char* name : {"Тест.Сама", "Тест.Х", "Тест.У"}) {
    Ptr<IConstraintParams> loop;
    const std::string error = ErrorOf([&] { ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, loop); });
    EXPECT_FALSE(loop) << name;
    EXPECT_NE(error.find("создаётся при создании самой себя"), std::string::npos) << name << ": " << error;
  }
  // The failed makings leave nothing in the way of a good one.
  EXPECT_TRUE(Collection(kDemoConstraintParamsDemoTest));

  Ptr<IParamDescriptionDef2> self = FindParamDescriptionDef("Тест.Сам");
  ASSERT_TRUE(self);
  ASSERT_EQ(self->Get_ChildParams()->Count(), 1);
  EXPECT_EQ(self->Get_ChildParams()->Get(0).AsItf<IParamDescriptionDef>()->Get_NameCom(), "Тест.Сам");
  Ptr<IParamDescriptionDef2> a = FindParamDescriptionDef("Тест.А");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Get_ChildParams()->Get(0).AsItf<IParamDescriptionDef>()->Get_NameCom(), "Тест.Б");
  for (const char* component : {"Тест.Сам", "Тест.А", "Тест.Цепь0", "Тест.Цепь299"}) {
    Ptr<IParamDescription> p;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamDescription>(component, p)) << component;
    made_.push_back(Ptr<IObject>(p));
    EXPECT_EQ(p->Get_ChildParamsList()->Count(), 0) << "children are not made: " << component;
  }
  // The chain is walked level by level by whoever needs it.
  Ptr<IParamDescriptionDef> level = FindParamDescriptionDef("Тест.Цепь0");
  int depth = 0;
  while (level && level->Get_ChildParams()->Count() > 0) {
    level = level->Get_ChildParams()->Get(0).AsItf<IParamDescriptionDef>();
    ++depth;
  }
  EXPECT_EQ(depth, 299);

  Ptr<IParamDescription> longOne;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamDescription>(longName, longOne));
  made_.push_back(Ptr<IObject>(longOne));
  EXPECT_EQ(longOne->Get_Name(), std::string(250, 'y'));
  EXPECT_EQ(longOne->GetResult()->Value(std::string(250, 'y')).AsString(), "\"a,,\"\"b");
  Ptr<IParamDescription> odd;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IParamDescription>("Тест.Странное\001имя", odd));
  made_.push_back(Ptr<IObject>(odd));
  EXPECT_EQ(odd->Get_Name(), "Ст\tранное");

  // Names that no description bears, with odd bytes among them.
  for (const std::string& name :
       {std::string("Тест.Сам") + std::string(1, '\0') + "x", std::string("Тест.Сам "), std::string("\xff\xfe"), std::string(100000, 'z'),
        std::string("")}) {
    Ptr<IParamDescription> none;
    EXPECT_FALSE(ObjectFactory().CreateObjectGetItf<IParamDescription>(name, none));
    Ptr<IConstraintParams> noCollection;
    EXPECT_FALSE(ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, noCollection));
  }
  // The unknown component of a cache row: an error or an empty entry, and
  // nothing left behind.
  Ptr<IConstraintParams> bad;
  const std::string error = ErrorOf([&] { ObjectFactory().CreateObjectGetItf<IConstraintParams>("Тест.Плохая", bad); });
  if (bad) {
    made_.push_back(Ptr<IObject>(bad));
    EXPECT_EQ(bad->GetResult()->Count(), 0);
  } else {
    EXPECT_FALSE(error.empty());
  }
}

// Texts that reach the parameter from outside: switches, comma texts and
// dotted names.
TEST_F(ConstraintParamsDemo, HostileTextsKeepToTheirRules) {
  Ptr<IParamDescription> p = Bare("П");
  struct Switch {
    std::string text, name, value;
  } switches[] = {{"=", "", ""},
                  {"a=b=c", "a", "b=c"},
                  {std::string("\0=x", 3), std::string("\0", 1), "x"},
                  {"", "", ""},
                  {std::string(100000, 'k') + "=v", std::string(100000, 'k'), "v"}};
  for (const Switch& s : switches) {
    Ptr<IParamDescription> q = Bare("Q");
    q->Set_PropertyValue("НаборПараметров", Variant(s.text));
    Ptr<IVariables> set = q->Get_ParamsSet();
    ASSERT_TRUE(set->Has(s.name)) << s.text.size();
    EXPECT_EQ(set->Value(s.name).AsString(), s.value);
  }
  // Comma texts of every shape are stored as given, also under an owner
  // with a layer.
  Ptr<ILayer> lines = Open("Бюджет.Заявки.Строки");
  ASSERT_TRUE(lines);
  Ptr<IParamDescription> owner = Bare("Строки");
  owner->Get_Context()->SetValue("Layer", Variant(lines));
  Ptr<IParamDescription> code = owner->CreateChildParam("Примечание");
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "\"" + std::to_string(i) + "\",";
  for (const std::string& text : {std::string("\"unbalanced,"), std::string(",,,"), std::string("\"\"\"\""),
                                  std::string("a\0b", 3), std::string("\x01\x02, \x7f"), many}) {
    code->Set_Value(Variant(text));
    EXPECT_EQ(code->Get_Value().AsString(), text);
    EXPECT_EQ(lines->GetData()->RecordCount(), 4);
  }
  struct Name {
    std::string full, prefix, name;
  } names[] = {{"...", "", ""}, {".", "", ""}, {"a..b", "", "b"}, {std::string("a\0.b", 4), std::string("a\0", 2), "b"}};
  for (const Name& n : names) {
    std::string prefix = "было", name;
    GetParamNameAndPrefix(n.full, prefix, name);
    EXPECT_EQ(prefix, n.prefix) << n.full;
    EXPECT_EQ(name, n.name) << n.full;
  }
}

}  // namespace
}  // namespace vt
