// Constraint parameters over the demo database: parameters and collections
// made by name through the object factory from their description layers,
// the collection (parameters by name, "Кэш", replacing and deleting,
// initialisation and results), one parameter (properties, pick list,
// switches, results, children and their owner) and the registered
// controllers of collections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintParams.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/controls/Controls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// The initializer runs before any test of this file, so the Qt platform is chosen by the time
// SetUp calls EnsureApplication. The last argument 0 keeps a platform already set in the
// environment, and the comma expression gives the call a value to initialize with.
const bool kOffscreenConstraintParamsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kFlag = "Платформа.ПараметрыОграничений.Параметр.Флаг";
const std::string kEmpty = "Платформа.ПараметрыОграничений.Параметр.ПустойПараметр";

// Records "name:Параметр" (or the name alone) for every event it gets.
class TEventLog : public TBaseObject, public virtual IController {
 public:
  // The log is held by reference, so several controllers append to one vector and their events can
  // be compared in the order they fired.
  TEventLog(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void Perform(IParamValues* p) override {
    std::string line = name_;
    // An event whose bag carries no parameter leaves the name alone: "К.ДоИнициализации" for the
    // collection, but "ДоИнициализации:А" for its parameter.
    if (auto param = p->Get_Value("Параметр").AsItf<IParamDescription>()) line += ":" + param->Get_Name();
    log_.push_back(line);
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Answers the result it is given.
class TAnswer : public TBaseObject, public virtual IController {
 public:
  explicit TAnswer(Variant v) : v_(std::move(v)) {}
  // The answer goes back through the same bag that brought the event; GetResult picks it up from
  // there.
  void Perform(IParamValues* p) override { p->Set_Value("Результат", v_); }

 private:
  Variant v_;
};

// The demo data is loaded once and shared by the tests, while each test gets its own project and
// layers manager. Objects made through Param and Collection are listed in made_, and TearDown
// finalizes them.
class ConstraintParamsDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    // A copy taken before the project and manager are built, so that TearDown can undo whatever
    // they or the test put into the shared hooks.
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
  }
  void TearDown() override {
    // Finalizing comes first, while the manager is still there. Some entries were already
    // finalized during the test, such as a parameter replaced in its collection, so Finalize may
    // be called on them again.
    for (auto& m : made_) m->Finalize();
    made_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // A parameter of the prototype named, kept for finalization.
  Ptr<IParamDescription> Param(const std::string& component, const std::string& name = "") {
    Ptr<IParamDescription> p;
    // ASSERT_TRUE can't be used in a function that returns a value, so a failure is recorded here
    // and the null check below ends the call.
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IParamDescription>(component, p)) << component;
    if (!p) return nullptr;
    // Without a name the parameter keeps the one from its prototype.
    if (!name.empty()) p->Set_Name(name);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  // The bag, when given, is passed on to the factory as the creation parameters; null creates the
  // collection without any.
  Ptr<IConstraintParams> Collection(const std::string& name, IParamValues* bag = nullptr) {
    Ptr<IConstraintParams> c;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf<IConstraintParams>(name, c, bag)) << name;
    if (c) made_.push_back(Ptr<IObject>(c));
    return c;
  }
  // Gives the message of the exception thrown by fn, or an empty text when nothing was thrown.
  // Only exceptions derived from std::exception are caught; others go on to the test.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // Reads the ordered list and not the lookup by name, so two children of the same name both
  // appear.
  static std::vector<std::string> ChildNames(const Ptr<IParamDescription>& p) {
    std::vector<std::string> names;
    Ptr<IList> list = p->Get_ChildParamsList();
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Get(i).AsItf<IParamDescription>()->Get_Name());
    return names;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<IObject>> made_;
};

// The two prototypes come from the parameter-description layer by their
// component names; every request makes a new parameter.
TEST_F(ConstraintParamsDb, PrototypesAreMadeByComponentName) {
  // A component name and the name of the parameter it makes are separate things: the last part is
  // "ПустойПараметр" for kEmpty, yet its parameter is called "Параметр".
  struct Row {
    std::string component, name;
    int type;
  } rows[] = {{kFlag, "Флаг", pvtFlag}, {kEmpty, "Параметр", pvtNone}};
  for (const Row& r : rows) {
    const Variant a = FindValueInObjects(Variant(ObjectFactoryItf()), "Объект[" + r.component + "]");
    const Variant b = FindValueInObjects(Variant(ObjectFactoryItf()), "Объект[" + r.component + "]");
    Ptr<IParamDescription> p = a.AsItf<IParamDescription>();
    ASSERT_TRUE(p) << r.component;
    made_.push_back(Ptr<IObject>(p));
    made_.push_back(b.AsItf<IObject>());
    // Both variants still hold their objects here, so different addresses do prove two objects and
    // not a reused one.
    EXPECT_NE(a.AsInterface().get(), b.AsInterface().get()) << r.component;
    EXPECT_EQ(p->Get_Name(), r.name);
    EXPECT_EQ(p->Get_ValueType(), r.type);
    EXPECT_TRUE(p->Get_ActiveParam());
    EXPECT_FALSE(p->Get_ReadOnly());
    EXPECT_FALSE(p->Get_IsHandBook());
    EXPECT_FALSE(p->Get_IsPickList());
    EXPECT_EQ(p->Get_Level(), 0);
    EXPECT_EQ(p->Get_Position(), 0);
  }
  // The factory knows component names, not parameter names.
  auto factory = ObjectFactory().GetFactory(kParamDescriptionFactoryName);
  ASSERT_TRUE(factory);
  const auto names = factory->GetSupportedClassNames();
  for (const std::string& n : {kFlag, kEmpty}) EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  EXPECT_EQ(std::find(names.begin(), names.end(), "Флаг"), names.end());
  // Three kinds of miss: a parameter's name in place of its component, a component that isn't
  // described, and an empty name. Each must give null and not an exception.
  for (const char* unknown : {"Флаг", "Платформа.ПараметрыОграничений.Параметр.Нет", ""}) {
    EXPECT_FALSE(factory->CreateObject(unknown, nullptr)) << unknown;
    // The empty name is tried on the factory only, since its first character is the terminating
    // zero; the others are looked up by path as well.
    if (*unknown) EXPECT_TRUE(FindValueInObjects(Variant(ObjectFactoryItf()), std::string("Объект[") + unknown + "]").IsClear())
        << "'" << unknown << "'";
  }
}

// A described collection: the creation bag goes into its cache; its
// parameters are its properties by name and "Кэш" is the cache.
TEST_F(ConstraintParamsDb, CollectionKeepsParametersByName) {
  auto bag = NewParams({{"Слой", Variant("Бюджет.Заявки")}});
  Ptr<IConstraintParams> c = Collection("Демо.ПараметрыВыгрузки", bag.get());
  ASSERT_TRUE(c);
  // An undescribed collection name also gives null.
  EXPECT_FALSE(ObjectFactory().CreateObject("Демо.НетТакихПараметров"));
  EXPECT_EQ(c->Get_PropertyValue("Слой").AsString(), "Бюджет.Заявки");
  Ptr<IObjectCache> cache = FindValueInObjects(Variant(c), "кэш").AsItf<IObjectCache>();
  ASSERT_TRUE(cache) << "\"Кэш\" ignores letter case";

  std::vector<std::string> log;
  auto events = Query<IEventedObject>(c);
  for (const char* e : {"ДобавлениеПараметра", "УдалениеПараметра"}) events->ConnectController(e, Make<TEventLog>(e, log));
  Ptr<IParamDescription> first = Param(kEmpty, "Строк");
  c->AddParam(first);
  EXPECT_EQ(c->Get_PropertyValue("Строк").AsItf<IParamDescription>().get(), first.get());
  // The path goes on from the collection into the parameter: "Строк" finds it, "Имя" reads its
  // property.
  EXPECT_EQ(FindValueInObjects(Variant(c), "Строк.Имя").AsString(), "Строк");
  // A second parameter of the same name replaces the first, which goes.
  Ptr<IParamDescription> second = Param(kEmpty, "Строк");
  c->AddParam(second);
  // The test still holds a reference to the first parameter, so this checks explicit finalization
  // by the collection, not release of the last reference.
  EXPECT_TRUE(Query<IObject>(first)->Finalized());
  EXPECT_EQ(c->Get_PropertyValue("Строк").AsItf<IParamDescription>().get(), second.get());
  // On replacement the old parameter's removal is reported before the new one's addition, so
  // adding twice gives three events.
  EXPECT_EQ(log, (std::vector<std::string>{"ДобавлениеПараметра:Строк", "УдалениеПараметра:Строк",
                                           "ДобавлениеПараметра:Строк"}));
  log.clear();
  // Deleting an unknown name is silent: no event and no error.
  c->DeleteParam("НетТакого");
  EXPECT_TRUE(log.empty());
  c->DeleteParam("Строк");
  EXPECT_EQ(log, (std::vector<std::string>{"УдалениеПараметра:Строк"}));
  EXPECT_TRUE(Query<IObject>(second)->Finalized());
  c->DeleteParam("Строк");
  EXPECT_EQ(log.size(), 1u) << "a deleted name is not deleted twice";
}

// Initialisation through the registered controller: the collection's
// events around its parameters' own, a deleted name passed over; the
// result merges the parameters' results.
TEST_F(ConstraintParamsDb, InitAndResultVisitTheLiveParameters) {
  Ptr<IConstraintParams> c = Collection("Демо.ПараметрыВыгрузки");
  ASSERT_TRUE(c);
  std::vector<std::string> log;
  for (const char* e : {"ДоИнициализации", "ПослеИнициализации"})
    Query<IEventedObject>(c)->ConnectController(e, Make<TEventLog>(std::string("К.") + e, log));
  for (const char* n : {"А", "Б", "В"}) {
    Ptr<IParamDescription> p = Param(kEmpty, n);
    // Each value is the name plus "1", so a result put under the wrong name would show up below.
    p->Set_Value(Variant(std::string(n) + "1"));
    for (const char* e : {"ДоИнициализации", "ПослеИнициализации"})
      Query<IEventedObject>(p)->ConnectController(e, Make<TEventLog>(e, log));
    c->AddParam(p);
  }
  // Deleted before initialisation, so "Б" must be missing both from the events and from the merged
  // result.
  c->DeleteParam("Б");
  Ptr<IController> init = CreateController("Платформа.ПараметрыОграничений.ИнициализацияПараметров");
  auto bag = NewParams({{"ПараметрыОграничений", Variant(c)}});
  init->Perform(bag.get());
  EXPECT_EQ(log, (std::vector<std::string>{"К.ДоИнициализации", "ДоИнициализации:А", "ПослеИнициализации:А",
                                           "ДоИнициализации:В", "ПослеИнициализации:В", "К.ПослеИнициализации"}));
  Ptr<IVariables> r = c->GetResult();
  // Three parameters added and one deleted leave two variables, in the order of adding.
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(r->NameAt(0), "А");
  EXPECT_EQ(r->Value("А").AsString(), "А1");
  EXPECT_EQ(r->Value("В").AsString(), "В1");

  auto empty = NewParams();
  // A missing argument is an error whose message names it; for a value of the wrong type only the
  // error itself is checked.
  EXPECT_NE(ErrorOf([&] { init->Perform(empty.get()); }).find("ПараметрыОграничений"), std::string::npos);
  auto wrong = NewParams({{"ПараметрыОграничений", Variant("текст")}});
  EXPECT_FALSE(ErrorOf([&] { init->Perform(wrong.get()); }).empty());

  // Deleting by name through the registered controller.
  Ptr<IController> del = CreateController("Платформа.ПараметрыОграничений.УдалитьПараметрПоИмени");
  auto d = NewParams({{"ИмяПараметра", Variant("А")}, {"Параметры", Variant(c)}});
  del->Perform(d.get());
  EXPECT_TRUE(c->Get_PropertyValue("А").IsClear());
  // The name is given but the collection is not, so the error must name "Параметры".
  auto half = NewParams({{"ИмяПараметра", Variant("В")}});
  EXPECT_NE(ErrorOf([&] { del->Perform(half.get()); }).find("Параметры"), std::string::npos);
}

// The result of one parameter: a null value gives nothing, an empty text
// one empty variable, a bare parameter one unassigned variable; a handler of
// "ПолучитьРезультат" answers in place of the default.
TEST_F(ConstraintParamsDb, ParameterResults) {
  Ptr<IParamDescription> p = Param(kEmpty, "П");
  p->Set_Value(Variant::Null());
  EXPECT_EQ(p->GetResult()->Count(), 0);
  p->Set_Value(Variant(""));
  Ptr<IVariables> r = p->GetResult();
  ASSERT_EQ(r->Count(), 1);
  EXPECT_EQ(r->Value("П").AsString(), "");
  // Built directly and not from a prototype, so no value was ever assigned. It bypasses Param and
  // has to be put into made_ by hand.
  auto bare = Make<TParamDescription>();
  made_.push_back(Ptr<IObject>(bare));
  bare->Set_Name("Б");
  r = bare->GetResult();
  ASSERT_EQ(r->Count(), 1);
  EXPECT_TRUE(r->ValueAt(0).IsEmpty());
  // The handler's bag becomes the whole result: one variable "П.Ограничение", with the default
  // variable "П" no longer present.
  Query<IEventedObject>(p)->ConnectController(
      "ПолучитьРезультат", Make<TAnswer>(Variant(NewParams({{"П.Ограничение", Variant("=")}}))));
  r = p->GetResult();
  ASSERT_EQ(r->Count(), 1);
  EXPECT_EQ(r->Value("П.Ограничение").AsString(), "=");
}

// Named properties: the pick list appends, switches are added once, the
// context and unknown names are not written.
TEST_F(ConstraintParamsDb, ParameterProperties) {
  Ptr<IParamDescription> p = Param(kEmpty, "П");
  struct Step {
    const char* text;
    // The steps build on one another, so their order matters: "a" then "b" gives "a,b", an empty
    // text clears the list, and "c" then starts it afresh without a leading comma.
    const char* list;
  } steps[] = {{"a", "a"}, {"b", "a,b"}, {"", ""}, {"c", "c"}};
  for (const Step& s : steps) {
    p->Set_PropertyValue("СписокЗначений", Variant(s.text));
    EXPECT_EQ(p->Get_PickList(), s.list) << s.text;
  }
  // The text is split at "=" into name and value. "Ключ=2" does not overwrite the 1 already
  // stored, and a text without "=" is kept as a value under the empty name.
  p->Set_PropertyValue("НаборПараметров", Variant("Ключ=1"));
  p->Set_PropertyValue("НаборПараметров", Variant("Ключ=2"));
  p->Set_PropertyValue("НаборПараметров", Variant("БезЗнака"));
  Ptr<IVariables> set = p->Get_ParamsSet();
  EXPECT_EQ(set->Value("Ключ").AsString(), "1");
  EXPECT_EQ(set->Value("").AsString(), "БезЗнака");
  set->SetValue("Чужой", Variant(1));
  EXPECT_FALSE(p->Get_ParamsSet()->Has("Чужой")) << "the own set is never handed out";

  for (const char* flag : {"ЭтоСписок", "ЭтоСправочник", "ТолькоЧтение"}) p->Set_PropertyValue(flag, Variant(true));
  EXPECT_TRUE(p->Get_IsPickList());
  EXPECT_TRUE(p->Get_IsHandBook());
  EXPECT_TRUE(p->Get_ReadOnly());
  // The type is given as text and converted to the number 4.
  p->Set_PropertyValue("ТипЗначения", Variant("4"));
  EXPECT_EQ(p->Get_ValueType(), 4);
  EXPECT_EQ(FindValueInObjects(Variant(p), "ТипЗначения").AsInt(), 4);

  Ptr<IVariables> context = p->Get_Context();
  p->Set_PropertyValue("Контекст", Variant("x"));
  p->Set_PropertyValue("НетТакогоСвойства", Variant("x"));
  // The same object as before the write, so the context was neither replaced nor rebuilt; both
  // ignored writes also pass without an exception.
  EXPECT_EQ(p->Get_Context().get(), context.get());
  EXPECT_EQ(p->Get_Name(), "П");
  // Not the remote-workplace edition: hiding there changes nothing here.
  p->Set_PropertyValue("СкрытьНаКельв", Variant(1));
  EXPECT_TRUE(p->Get_ActiveParam());
}

// Children: the owner answers for them, a new name fires the added event,
// a repeated name keeps both in the list; contexts and switches come down
// the owner chain.
TEST_F(ConstraintParamsDb, ChildrenAndTheirOwner) {
  Ptr<IParamDescription> owner = Param(kEmpty, "Слой");
  std::vector<std::string> log;
  for (const char* e : {"ДобавлениеПодчиненногоПараметра", "УдалениеПодчиненногоПараметра"})
    Query<IEventedObject>(owner)->ConnectController(e, Make<TEventLog>(e, log));
  Ptr<IParamDescription> a = Param(kEmpty, "Поле");
  Ptr<IParamDescription> b = Param(kFlag, "Поле");
  // AddChildParam answers the child that held the name before, so null here means the name was
  // free.
  EXPECT_FALSE(owner->AddChildParam(a));
  EXPECT_EQ(owner->AddChildParam(b).get(), a.get()) << "the child that had the name is answered";
  // The lookup by name now gives the later child, while the list still holds both.
  EXPECT_EQ(owner->Get_ChildParams()->Get("Поле").AsItf<IParamDescription>().get(), b.get());
  EXPECT_EQ(ChildNames(owner), (std::vector<std::string>{"Поле", "Поле"}));
  EXPECT_EQ(log, (std::vector<std::string>{"ДобавлениеПодчиненногоПараметра:Поле"}));
  EXPECT_EQ(b->GetOwnerParam().get(), owner.get());
  EXPECT_FALSE(owner->GetOwnerParam());

  Ptr<IParamDescription> made = owner->CreateChildParam("Новый");
  ASSERT_TRUE(made);
  // Unlike AddChildParam, creating refuses a name already taken and answers null.
  EXPECT_FALSE(owner->CreateChildParam("Новый"));
  EXPECT_EQ(made->GetOwnerParam().get(), owner.get());
  EXPECT_EQ(log.size(), 1u) << "a created child fires nothing";

  owner->Get_Context()->SetValue("Слой", Variant("Бюджет.Заявки"));
  EXPECT_EQ(b->Get_Context()->Value("Слой").AsString(), "Бюджет.Заявки");
  owner->Set_ParamInSet("Ключ", Variant("сверху"));
  b->Set_ParamInSet("Ключ", Variant("снизу"));
  b->Set_ParamInSet("Свой", Variant("да"));
  // The owner's switch wins over the child's own of the same name. Switches found only in the
  // child are kept, and they don't travel up to the owner.
  EXPECT_EQ(b->Get_ParamsSet()->Value("Ключ").AsString(), "сверху");
  EXPECT_EQ(b->Get_ParamsSet()->Value("Свой").AsString(), "да");
  EXPECT_FALSE(owner->Get_ParamsSet()->Has("Свой"));

  // Deletion goes by the object and not by its name: "b" leaves and "a", also named "Поле", stays.
  // A second attempt finds nothing and answers null.
  EXPECT_EQ(owner->DeleteChildParam(b).get(), b.get());
  EXPECT_FALSE(owner->DeleteChildParam(b));
  EXPECT_EQ(ChildNames(owner), (std::vector<std::string>{"Поле", "Новый"}));
  owner->ClearChildParamsList();
  EXPECT_TRUE(Query<IObject>(made)->Finalized());
  EXPECT_TRUE(owner->Get_ChildParamsList()->Count() == 0);
  EXPECT_FALSE(a->GetOwnerParam()) << "a cleared child has no owner";
}

// Only the last two parts of the dotted name count: "А.Б.В" gives prefix "Б" and name "В". With no
// dot the whole text is the name and the prefix isn't touched, whereas a leading dot sets an empty
// prefix.
TEST_F(ConstraintParamsDb, NameAndPrefix) {
  struct Row {
    const char* full;
    const char* prefix;
    const char* name;
  } rows[] = {{"Поле", "было", "Поле"},  {"Параметр.Поле", "Параметр", "Поле"}, {"А.Б.В", "Б", "В"},
              {"А.", "А", ""},          {".Поле", "", "Поле"},                 {"", "было", ""}};
  for (const Row& r : rows) {
    // The prefix starts with a marker, so a prefix left alone can be told from one set to empty.
    std::string prefix = "было", name;
    GetParamNameAndPrefix(r.full, prefix, name);
    EXPECT_EQ(prefix, r.prefix) << r.full;
    EXPECT_EQ(name, r.name) << r.full;
  }
}

// A parameter made by component name into a collection; an unknown name
// makes nothing and leaves the collection.
TEST_F(ConstraintParamsDb, CreateAndCustomizeParamAddsToTheCollection) {
  Ptr<IConstraintParams> c = Collection("Демо.ПараметрыВыгрузки");
  ASSERT_TRUE(c);
  EXPECT_FALSE(CreateAndCustomizeParam(c.get(), "Платформа.ПараметрыОграничений.Параметр.Нет"));
  // No creation bag was given, so an untouched collection has an empty cache.
  EXPECT_EQ(ConvertObjectCasheToList(FindValueInObjects(Variant(c), "Кэш").AsItf<IObjectCache>().get())->Count(), 0);
  Ptr<IParamDescription> p = CreateAndCustomizeParam(c.get(), kFlag);
  ASSERT_TRUE(p);
  // The parameter is filed under the name from its prototype, "Флаг", not under the component name
  // it was requested by.
  EXPECT_EQ(c->Get_PropertyValue("Флаг").AsItf<IParamDescription>().get(), p.get());
}

}  // namespace
}  // namespace vt
