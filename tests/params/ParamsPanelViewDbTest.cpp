// The parameter panel on screen over the demo database: the rows the add
// events of the panel view make by parameter kind (value and operator
// rows, flag rows of an enumeration), the model-side parameter made from a
// copy of its template, the relays between a row and its parameter, the
// child binds kept in the main bind, removal, search and folding, all
// through the registered controller names; and the screen
// "Демо.ПанельЗаявок", whose button reads the panel and reopens the grid's
// layer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ParamsPanel.h"
#include "lib/params/ParamsPanelDef.h"
#include "lib/screens/InspectorViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Inspector.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"
#include "platform/itf/ObjectsBind.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

const bool kOffscreenParamsPanelViewDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

const std::string P = "Платформа.ПанельПараметров.";

// Counts the events it gets and keeps the last value of one bag entry.
class TCountParamsPanelViewDbTest : public TBaseObject, public virtual IController {
 public:
  explicit TCountParamsPanelViewDbTest(std::string key = "") : key_(std::move(key)) {}
  void Perform(IParamValues* p) override {
    ++count;
    if (!key_.empty()) last = p->CheckValue(key_) ? p->Get_Value(key_) : Variant();
  }
  int count = 0;
  Variant last;

 private:
  std::string key_;
};

// An assembly of in-memory records.
class TAssemblyParamsPanelViewDbTest : public TBaseObject, public virtual IParamsAssemblyDef {
 public:
  int Get_ID() override { return 0; }
  void Set_ID(int) override {}
  std::string Get_Name() override { return "Тест"; }
  void Set_Name(const std::string&) override {}
  Ptr<IList> Get_Params() override { return records; }
  Ptr<IList> records = Ptr<IList>(Make<TArrayList>());
};

// A panel that refuses every new parameter.
class TRefusingPanel : public TBaseObject, public virtual IParamsConstraint {
 public:
  Ptr<IList> Get_Params() override { return list_; }
  Ptr<IList> Get_ParamsDef() override { return list_; }
  void AddParam(const Ptr<IParamBaseDef>&, Ptr<IParamBase>&) override { throw Exception("панель не принимает"); }
  void DeleteParam(const Ptr<IParamBase>&) override {}
  void FindParam(const std::string&, Ptr<IParamBase>& p) override { p = nullptr; }

 private:
  Ptr<IList> list_ = Ptr<IList>(Make<TArrayList>());
};

struct TRec {
  std::string name;
  int type;
  int position = -1;
  std::string list;
};

std::string ErrorOfParamsPanelViewDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

void Perform(const std::string& name, const Ptr<IParamValues>& bag) { CreateController(name)->Perform(bag.get()); }

class ParamsPanelViewDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    EnsureApplication();
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.ПанельПараметров", view_));
    Keep(Query<IObject>(view_));
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->Finalize();
    made_.clear();
    view_ = nullptr;
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  template <class T>
  Ptr<T> Keep(Ptr<T> obj) {
    if (auto o = Query<IObject>(obj)) made_.push_back(o);
    return obj;
  }
  Ptr<IParamsConstraint> Panel(const std::vector<TRec>& recs) {
    auto a = Make<TAssemblyParamsPanelViewDbTest>();
    for (const TRec& r : recs) {
      auto d = Make<TParamBaseDefImpl>();
      d->Set_Name(r.name);
      d->Set_Caption(r.name);
      d->Set_ValueType(r.type);
      d->Set_Position(r.position);
      d->Set_ListValues(r.list);
      d->Set_Enabled(true);
      a->records->Add(Variant(Ptr<IParamBaseDef>(d)));
    }
    return Keep(
        Ptr<IParamsConstraint>(static_cast<IParamsConstraint*>(NewParamsConstraint(Ptr<IParamsAssemblyDef>(a)).get())));
  }
  static Ptr<IParamBase> Param(IParamsConstraint* panel, const std::string& name) {
    Ptr<IParamBase> p;
    panel->FindParam(name, p);
    return p;
  }
  // The view's add event connected to the registered controllers, in order.
  void On(const std::string& event, std::initializer_list<const char*> controllers) {
    for (const char* c : controllers)
      Query<IConnectionPoints>(view_)->ConnectController(event, CreateController(P + c));
  }
  // The rows kinds of the panel: numeric and string parameters get their
  // operator row first, then their value row.
  void ConnectKinds() {
    On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрОграничение", "ДобавитьПараметрЦелое"});
    On("ДобавлениеПараметраДробное", {"ДобавитьПараметрОграничение", "ДобавитьПараметрДробное"});
    On("ДобавлениеПараметраСтрока", {"ДобавитьПараметрОграничение", "ДобавитьПараметрСтрока"});
    On("ДобавлениеПараметраДата", {"ДобавитьПараметрДата"});
    On("ДобавлениеПараметраКлассификатор", {"ДобавитьПараметрКлассификатор"});
    On("ДобавлениеПараметраФлаг", {"ДобавитьПараметрФлаг"});
    On("ДобавлениеПараметра", {"ДобавитьПараметрПеречисление", "Параметр.Перечисление.ПостроитьПараметрыПеречисления"});
  }
  void Build(const Ptr<IParamsConstraint>& panel) {
    Perform(P + "ПредставлениеПостроитьПараметрыПоМодели",
            NewParams({{"Модель", Variant(panel)}, {"Представление", Variant(view_)}}));
  }
  TObjectInspector* Inspector() { return dynamic_cast<TObjectInspector*>(Query<IViewControl>(view_)->Get_Control()); }
  std::vector<std::string> Rows() {
    std::vector<std::string> r;
    for (int i = 0; i < Inspector()->Properties().Count(); ++i) {
      TProperty* p = Inspector()->Properties().Items(i);
      r.push_back(std::string(static_cast<std::size_t>(p->Level), '>') + p->Tab);
    }
    return r;
  }
  Ptr<IParamsPropertyItf> Row(const std::string& key) { return Query<IParamsPropertyListItf>(view_)->FindParam(key); }
  Ptr<IParamBase> Add(const Ptr<IInterface>& panel, std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    bag->Set_Value("КоллекцияПараметров", Variant(panel));
    Perform(P + "ДобавитьПараметр", bag);
    return bag->Get_Value("Результат").AsItf<IParamBase>();
  }
  // The template record of a type and the record of a style by name.
  static Ptr<IParamBaseDef> Template(const std::string& name) {
    Ptr<ILayerEntityListEx> list = SystemEntityList(kParamBaseDefAlias);
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto r = list->Get(i).AsItf<IParamBaseDef>(); r && r->Get_Name() == name) return r;
    return nullptr;
  }
  static Ptr<IParamBaseStyleDef> Style(const std::string& name) {
    Ptr<ILayerEntityListEx> list = SystemEntityList(kParamBaseStyleDefAlias);
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto r = list->Get(i).AsItf<IParamBaseStyleDef>(); r && r->Get_Name() == name) return r;
    return nullptr;
  }
  Ptr<IObjectsBind> MainBind() {
    Ptr<IObjectsBind> b = Query<IObjectsBind>(
        ObjectFactory().GetFactory(kObjectBindsFactoryName)->CreateObject(P + "СвязьПредставленияСМоделью", nullptr));
    return Keep(b);
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<IView> view_;
  std::vector<Ptr<IObject>> made_;
};

// Every kind gets its row; numeric and string parameters also their
// operator row one level deeper, whose operator starts as "=" for numbers
// and "containing" for strings and references.
TEST_F(ParamsPanelViewDb, RowsByKindWithTheirOperatorRows) {
  ConnectKinds();
  Ptr<IParamsConstraint> panel =
      Panel({{"Ц", 1}, {"Д", 2}, {"С", 3}, {"Деньги", 4}, {"Дата", 5}, {"Ссылка", 9}, {"Кл", 22}, {"$Layer", 1}});
  Build(panel);
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"Ц", ">Ц.Ограничение", "Д", ">Д.Ограничение", "С", ">С.Ограничение", "Деньги",
                                      ">Деньги.Ограничение", "Дата", "Ссылка", ">Ссылка.Ограничение", "Кл"}))
      << "no row for a parameter named $Layer";
  struct Case {
    const char* name;
    const char* op;
    int valueKind;
  };
  for (const Case& c : {Case{"Ц", "=", 1}, Case{"Д", "=", 2}, Case{"С", "containing", 0}, Case{"Деньги", "=", 2},
                        Case{"Ссылка", "containing", 1}, Case{"Дата", "", 4}}) {
    Ptr<IParamBase> p = Param(panel.get(), c.name);
    EXPECT_EQ(p->Get_ConditionType(), c.op) << c.name;
    TProperty* row = Inspector()->Properties().FindByTab(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->ValueKind, c.valueKind) << c.name;
    if (*c.op) {
      TProperty* op = Inspector()->Properties().FindByTab(std::string(c.name) + ".Ограничение");
      EXPECT_EQ(op->Name, "Тип ограничения");
      EXPECT_TRUE(op->ReadOnly);
      EXPECT_EQ(op->Value(), std::string(c.op) == "=" ? "Равно" : "Содержит строку") << c.name;
    }
    // The row adapter is listed with the parameter as its model.
    ASSERT_TRUE(Row(c.name)) << c.name;
    EXPECT_EQ(Row(c.name)->Get_Model().get(), p.get()) << c.name;
    EXPECT_EQ(p->Get_Position(), row->Index()) << c.name;
  }
  EXPECT_EQ(Inspector()->Properties().FindByTab("Дата")->EditStyle, 0u) << "a date without a style keeps its buttons";
}

// Position -1 keeps the row where it was appended and takes its index;
// a position of 0 or more moves the row there.
TEST_F(ParamsPanelViewDb, PositionOfTheNewRow) {
  On("ДобавлениеПараметраСтрока", {"ДобавитьПараметрСтрока"});
  Build(Panel({{"А", 3}, {"Б", 3}}));
  Ptr<IParamsConstraint> appended = Panel({{"В", 3, -1}});
  Build(appended);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"А", "Б", "В"}));
  EXPECT_EQ(Param(appended.get(), "В")->Get_Position(), 2);
  Ptr<IParamsConstraint> first = Panel({{"Г", 3, 0}});
  Build(first);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Г", "А", "Б", "В"}));
  EXPECT_EQ(Param(first.get(), "Г")->Get_Position(), 0);
}

// The whole-model build fires the generic add event for an enumeration;
// the single-parameter build its own event. Three values give three flag
// rows right after the enumeration's row, and the enumeration's position
// moves to the last of them.
TEST_F(ParamsPanelViewDb, EnumerationEventsAndFlagRows) {
  auto generic = Make<TCountParamsPanelViewDbTest>(), own = Make<TCountParamsPanelViewDbTest>();
  Query<IConnectionPoints>(view_)->ConnectController("ДобавлениеПараметра", generic);
  Query<IConnectionPoints>(view_)->ConnectController("ДобавлениеПараметраПеречисление", own);
  ConnectKinds();
  // The flag rows follow the enumeration record's position (here the
  // index its row gets).
  Ptr<IParamsConstraint> panel = Panel({{"Ц", 1, 0}, {"Сост", 8, 2, "3000"}, {"Дата", 5, 10}});
  Build(panel);
  EXPECT_EQ(generic->count, 1);
  EXPECT_EQ(own->count, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Ц", ">Ц.Ограничение", "Сост", ">Сост.Черновик", ">Сост.Отправлена",
                                              ">Сост.Утверждена", "Дата"}));
  const int p = Inspector()->Properties().FindByTab("Сост")->Index();
  EXPECT_EQ(Param(panel.get(), "Сост")->Get_Position(), p + 3);
  for (int i = 1; i <= 3; ++i) {
    TProperty* flag = Inspector()->Properties().Items(p + i);
    EXPECT_EQ(flag->EditStyle & 1u, 1u) << flag->Tab << ": the flag template's check button";
    EXPECT_EQ(Row(flag->Tab)->Get_Model()->Get_ValueType(), 7);
  }
  EXPECT_EQ(Inspector()->Properties().FindByTab("Сост")->PickItems,
            (std::vector<std::string>{"Черновик=1", "Отправлена=2", "Утверждена=3"}));
  // One parameter by itself: the enumeration's own event, and the row made
  // is answered.
  Ptr<IParamValues> bag =
      NewParams({{"Модель", Variant(Param(panel.get(), "Дата"))}, {"Представление", Variant(view_)}});
  Perform(P + "ПредставлениеПостроитьПараметрПоМодели", bag);
  bag->Set_Value("Модель", Variant(Param(panel.get(), "Сост")));
  Perform(P + "ПредставлениеПостроитьПараметрПоМодели", bag);
  EXPECT_EQ(own->count, 1);
  EXPECT_EQ(generic->count, 1);
}

// The flag rows take the style of the last flag template; without a flag
// template they get a style of their own with the check button.
TEST_F(ParamsPanelViewDb, FlagRowsStyleWithAndWithoutAFlagTemplate) {
  On("ДобавлениеПараметраФлаг", {"ДобавитьПараметрФлаг"});
  Ptr<IParamBaseDef> flag = Template("Шаблон.Флаг");
  Ptr<IParamBaseStyleDef> style = Style("Флаг");
  ASSERT_TRUE(flag && style);
  const std::string kept = style->Get_EditStyle();
  Ptr<IParamsConstraint> panel = Panel({{"А", 8, 0, "3000"}, {"Б", 8, 3, "3000"}});
  auto expand = [&](const char* name) {
    Perform(P + "Параметр.Перечисление.ПостроитьПараметрыПеречисления",
            NewParams({{"МодельПараметра", Variant(Param(panel.get(), name))}, {"Представление", Variant(view_)}}));
  };
  style->Set_EditStyle("ebsEllipsis");
  expand("А");
  flag->Set_ValueType(70);
  expand("Б");
  flag->Set_ValueType(7);
  style->Set_EditStyle(kept);
  EXPECT_EQ(Rows(), (std::vector<std::string>{">А.Черновик", ">А.Отправлена", ">А.Утверждена", ">Б.Черновик",
                                              ">Б.Отправлена", ">Б.Утверждена"}));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Inspector()->Properties().Items(i)->EditStyle, i < 3 ? 4u : 1u)
        << Inspector()->Properties().Items(i)->Tab;
  // A view without connection points is refused.
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] {
              Perform(
                  P + "Параметр.Перечисление.ПостроитьПараметрыПеречисления",
                  NewParams({{"МодельПараметра", Variant(Param(panel.get(), "А"))}, {"Представление", Variant(7)}}));
            }),
            "TBuildParamsForEnum.Perform: Не могу получить интерфейс IConnectionPoints");
}

// "ДобавитьПараметр" makes the parameter from a copy of the template of its
// type: the template's record and style never change, also when the add
// fails; the same name twice gives the first parameter unless
// "Перезаписать", which deletes it first.
TEST_F(ParamsPanelViewDb, ModelSideAddFromACopyOfTheTemplate) {
  Ptr<IParamsConstraint> panel = Panel({});
  auto deleted = Make<TCountParamsPanelViewDbTest>("МодельПараметра");
  Query<IConnectionPoints>(panel)->ConnectController("УдалениеПараметраИзМодели", deleted);

  Ptr<IParamBase> a = Add(panel, {{"ТипПараметра", Variant(3)},
                                  {"Имя", Variant("А")},
                                  {"Подпись", Variant("Первый")},
                                  {"Уровень", Variant(2)},
                                  {"Позиция", Variant(5)},
                                  {"ПикЛист", Variant("x=1,y=2")}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Get_Caption(), "Первый");
  EXPECT_EQ(a->Get_Level(), 2);
  EXPECT_EQ(a->Get_ListValues(), "x=1,y=2");
  EXPECT_EQ(a->Get_ParamStyle()->Get_EditStyle(), "ebsPickList");
  Ptr<IParamBase> again =
      Add(panel, {{"ТипПараметра", Variant(3)}, {"Имя", Variant("а")}, {"Подпись", Variant("Второй")}});
  EXPECT_EQ(again.get(), a.get());
  EXPECT_EQ(deleted->count, 0);
  Ptr<IParamBase> b = Add(panel, {{"ТипПараметра", Variant(9)}, {"Имя", Variant("Б")}, {"Подпись", Variant("Ссылка")}});
  EXPECT_EQ(b->Get_ValueType(), 3) << "type 9 takes the string template";
  EXPECT_EQ(b->Get_ListValues(), "") << "no pick list left from the parameter before";
  EXPECT_EQ(b->Get_Level(), 0);
  EXPECT_EQ(b->Get_Position(), -1);
  Ptr<IParamBase> replaced = Add(panel, {{"ТипПараметра", Variant(1)},
                                         {"Имя", Variant("А")},
                                         {"Подпись", Variant("Новый")},
                                         {"Перезаписать", Variant(true)},
                                         {"Значение", Variant(7)}});
  EXPECT_EQ(deleted->count, 1);
  EXPECT_NE(replaced.get(), a.get());
  EXPECT_EQ(replaced->Get_ValueType(), 1);
  EXPECT_EQ(replaced->Get_Value().AsInt(), 7);
  EXPECT_EQ(panel->Get_Params()->Count(), 2);

  Ptr<IParamBaseDef> tmpl = Template("Шаблон.Строка");
  ASSERT_TRUE(tmpl);
  EXPECT_EQ(tmpl->Get_Caption(), "Строка");
  EXPECT_EQ(tmpl->Get_Level(), 0);
  EXPECT_EQ(tmpl->Get_Position(), 40);
  EXPECT_EQ(tmpl->Get_ListValues(), "");
  EXPECT_FALSE(tmpl->Get_ParamStyle());

  // A date: the template's own edit style with the calendar after it.
  Ptr<IParamBaseStyleDef> dateStyle = Style("Дата");
  ASSERT_TRUE(dateStyle);
  const std::string kept = dateStyle->Get_EditStyle();
  struct Case {
    const char* templateStyle;
    const char* made;
  };
  int n = 0;
  for (const Case& c : {Case{"", "ebsCalendar"}, Case{"ebsCheck", "ebsCheck,ebsCalendar"}}) {
    dateStyle->Set_EditStyle(c.templateStyle);
    Ptr<IParamBase> d = Add(
        panel,
        {{"ТипПараметра", Variant(5)}, {"Имя", Variant("Дата" + std::to_string(++n))}, {"Подпись", Variant("Дата")}});
    EXPECT_EQ(d->Get_ParamStyle()->Get_EditStyle(), c.made) << c.templateStyle;
    EXPECT_EQ(dateStyle->Get_EditStyle(), c.templateStyle) << "the template's style is unchanged";
    EXPECT_EQ(Template("Шаблон.Дата")->Get_Caption(), "Дата");
  }
  // A failing add leaves the template as it was.
  const std::string error = ErrorOfParamsPanelViewDbTest([&] {
    Add(Ptr<IInterface>(static_cast<IParamsConstraint*>(Make<TRefusingPanel>().get())),
        {{"ТипПараметра", Variant(5)}, {"Имя", Variant("Х")}, {"Подпись", Variant("Х")}});
  });
  EXPECT_NE(error.find("панель не принимает"), std::string::npos) << error;
  EXPECT_EQ(dateStyle->Get_EditStyle(), "ebsCheck");
  EXPECT_EQ(Template("Шаблон.Дата")->Get_Position(), 60);
  dateStyle->Set_EditStyle(kept);
  // No panel: nothing made, nothing answered.
  Ptr<IParamValues> bag = NewParams({{"ТипПараметра", Variant(3)},
                                     {"КоллекцияПараметров", Variant(7)},
                                     {"Имя", Variant("Н")},
                                     {"Подпись", Variant("Н")}});
  Perform(P + "ДобавитьПараметр", bag);
  EXPECT_FALSE(bag->CheckValue("Результат"));
}

// A view event the parameter has no handler for reaches it as its own
// event with "ТипОграничения" taken from "ИмяПараметра"; without an event
// name nothing happens.
TEST_F(ParamsPanelViewDb, RedirectedViewEvents) {
  Ptr<IParamsConstraint> panel = Panel({{"Ц", 1}});
  Ptr<IParamBase> p = Param(panel.get(), "Ц");
  auto dropped = Make<TCountParamsPanelViewDbTest>("ТипОграничения"), edited = Make<TCountParamsPanelViewDbTest>("Текст");
  Query<IConnectionPoints>(p)->ConnectController("РаскрытьСписок", dropped);
  Query<IConnectionPoints>(p)->ConnectController("УстановитьЗначение", edited);
  auto bag = [&](const char* event, const Variant& value) {
    return NewParams({{"Модель", Variant(p)},
                      {"Представление", Variant(view_)},
                      {"ИмяСобытия", Variant(event)},
                      {"ИмяПараметра", value}});
  };
  Perform(P + "ПеренаправляющийОбработчик", bag("РаскрытьСписок", Variant("x")));
  EXPECT_EQ(dropped->count, 1);
  EXPECT_EQ(dropped->last.AsString(), "x");
  Perform(P + "ПеренаправляющийОбработчик", bag("установитьзначение", Variant("12")));
  EXPECT_EQ(edited->count, 1) << "event names ignore letter case";
  EXPECT_EQ(edited->last.AsString(), "12");
  Ptr<IParamValues> none = NewParams({{"Модель", Variant(p)}, {"Представление", Variant(view_)}});
  Perform(P + "ПеренаправляющийОбработчик", none);
  EXPECT_EQ(dropped->count + edited->count, 2);
}

// Operators: the captions of the operator row (any letter case) set the
// parameter's operator, another text is refused; the operator marks the
// value row: "between" and none unmark it, "=" marks it, "in" marks it with
// state 4, others leave it.
TEST_F(ParamsPanelViewDb, OperatorsAndTheirMarks) {
  Ptr<IParamsConstraint> panel = Panel({{"Ц", 1}});
  Ptr<IParamBase> p = Param(panel.get(), "Ц");
  for (const auto& [caption, op] : std::vector<std::pair<std::string, std::string>>{{"Равно", "="},
                                                                                    {"больше", ">"},
                                                                                    {"Меньше или равно", "<="},
                                                                                    {"Не равно", "<>"},
                                                                                    {"СОДЕРЖИТ СТРОКУ", "containing"},
                                                                                    {"Начинается с", "starting"}}) {
    Perform(P + "Параметр.Ограничение.МодельОбработчикУстановитьТипОграниченияПараметра",
            NewParams({{"Модель", Variant(p)}, {"Текст", Variant(caption)}}));
    EXPECT_EQ(p->Get_ConditionType(), op) << caption;
  }
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] {
              Perform(P + "Параметр.Ограничение.МодельОбработчикУстановитьТипОграниченияПараметра",
                      NewParams({{"Модель", Variant(p)}, {"Текст", Variant("X")}}));
            }),
            "TSetConditionTypeController: операция не поддерживается:X");

  On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрЦелое"});
  Build(panel);
  Ptr<IParamsPropertyItf> row = Row("Ц");
  struct Case {
    const char* op;
    bool before;
    bool checked;
    int state;
  };
  for (const Case& c :
       {Case{"between", true, false, 0}, Case{"", true, false, 0}, Case{"=", false, true, 1},
        Case{"in", false, false, 4}, Case{"containing", true, true, 1}, Case{"containing", false, false, 0}}) {
    row->Set_Checked(c.before);
    Perform(P + "Параметр.ПредставлениеУстановитьТипОграничения",
            NewParams({{"Представление", Variant(row)}, {"ТипОграничения", Variant(c.op)}}));
    EXPECT_EQ(row->Get_Checked(), c.checked) << c.op;
    EXPECT_EQ(row->Get_CheckState(), c.state) << c.op;
  }
}

// Model changes carried to the row: value (once, though the row's own
// event comes back), caption, position, enabling (the focus handler kept),
// pick list, and all three at once by the synchronisation.
TEST_F(ParamsPanelViewDb, ModelChangesReachTheRow) {
  On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрЦелое"});
  Ptr<IParamsConstraint> panel = Panel({{"А", 1}, {"Б", 1}, {"В", 1}});
  Build(panel);
  Ptr<IParamsPropertyItf> row = Row("В");
  auto setValue = Make<TCountParamsPanelViewDbTest>("ИмяПараметра");
  Query<IConnectionPoints>(row)->ConnectController("УстановитьЗначение", setValue);
  Perform(P + "Параметр.ПредставлениеУстановитьЗначение",
          NewParams({{"Представление", Variant(row)}, {"Текст", Variant("5")}}));
  EXPECT_EQ(row->Get_Value(), "5");
  EXPECT_EQ(setValue->count, 1);
  Perform(P + "Параметр.ПредставлениеУстановитьЗаголовок",
          NewParams({{"Представление", Variant(row)}, {"Текст", Variant("Вэ")}}));
  EXPECT_EQ(row->Get_Caption(), "Вэ");
  Perform(P + "Параметр.ПредставлениеУстановитьПозицию",
          NewParams({{"Позиция", Variant(0)}, {"Параметр", Variant(row)}}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"В", "А", "Б"}));
  bool focused = false;
  Inspector()->OnSelectProperty = [&](TObjectInspector*, TProperty*) { focused = true; };
  Perform(P + "Параметр.ПредставлениеРазблокировать",
          NewParams({{"Параметр", Variant(row)}, {"Значение", Variant(false)}}));
  EXPECT_FALSE(row->Get_Enabled());
  ASSERT_TRUE(Inspector()->OnSelectProperty) << "the focus handler is back";
  Inspector()->OnSelectProperty(Inspector(), nullptr);
  EXPECT_TRUE(focused);
  Perform(P + "Параметр.ПредставлениеУстановитьСписокЗначений",
          NewParams({{"Параметр", Variant(row)}, {"СписокЗначений", Variant("a=1,\"b c=2\"")}}));
  EXPECT_EQ(row->Get_PickList(), (std::vector<std::string>{"a=1", "b c=2"}));
  Ptr<IParamBase> p = Param(panel.get(), "В");
  p->Set_Caption("Третий");
  p->Set_Level(1);
  p->Set_Position(2);
  Perform(P + "СинхронизацияСвойствМодельПредставление",
          NewParams({{"Представление", Variant(row)}, {"Модель", Variant(p)}}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"А", "Б", ">В"}));
  EXPECT_EQ(row->Get_Caption(), "Третий");
  // The model's value through the value controller.
  Perform(P + "Параметр.МодельОбработчикУстановитьЗначение",
          NewParams({{"Модель", Variant(p)}, {"Текст", Variant("9")}}));
  EXPECT_EQ(p->Get_Value().AsString(), "9");
}

// Child binds of a row kept in the main bind: a numeric parameter needs its
// operator row; a string classifier none; a second call for the same
// parameter adds to its map, and disconnecting visits every key. The binds
// carry the values both ways (the row's text through the parameter's own
// handler, from its template).
TEST_F(ParamsPanelViewDb, ChildBindsInTheMainBind) {
  On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрЦелое"});
  On("ДобавлениеПараметраКлассификатор", {"ДобавитьПараметрКлассификатор"});
  // Parameters made from their templates: the template's handler takes a
  // row's text into the value.
  Ptr<IParamsConstraint> panel = Panel({});
  for (const auto& [name, type] : std::vector<std::pair<std::string, int>>{{"Ц", 1}, {"Кл", 22}})
    ASSERT_TRUE(Add(panel, {{"ТипПараметра", Variant(type)}, {"Имя", Variant(name)}, {"Подпись", Variant(name)}}));
  Build(panel);
  Ptr<IObjectsBind> main = MainBind();
  ASSERT_TRUE(main);
  const Variant bind(main);
  auto child = [&](const char* name, const char* param, const Ptr<IParamsPropertyItf>& row) {
    Perform(
        P + name,
        NewParams({{"Модель", Variant(Param(panel.get(), param))}, {"Представление", Variant(row)}, {"Связь", bind}}));
  };
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] { child("СоздатьПодчиненнуюСвязь", "Ц", Row("Ц")); }), "CreateChildBind: ParamAdapter");
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] { child("СоздатьПодчиненнуюСвязь", "Ц", nullptr); }), "CreateChildBind: ParamAdapter");
  child("СоздатьПодчиненнуюСвязь", "Кл", Row("Кл"));
  auto map = [&](const char* name) {
    return FindValueInObjects(bind, std::string("Кэш[") + name + "]").AsItf<IStringKeyMap>();
  };
  ASSERT_TRUE(map("Кл"));
  EXPECT_EQ(map("Кл")->Keys(), (std::vector<std::string>{"Кэш[" + P + "Параметр.Классификатор.СвязьСМоделью.Кл]"}));

  // The operator row first by itself, then the value row with it.
  On("ДобавлениеПараметраЦелое", {"ДобавитьПараметрОграничение"});
  Perform(P + "ПредставлениеПостроитьПараметрПоМодели",
          NewParams({{"Модель", Variant(Param(panel.get(), "Ц"))}, {"Представление", Variant(view_)}}));
  Query<IParamsPropertyListItf>(view_)->RemoveParam("Ц");  // the second value row made above
  ASSERT_TRUE(Row("Ц.Ограничение"));
  child("СоединитьПодчиненнуюСвзяьСГлавной", "Ц", Row("Ц.Ограничение"));
  ASSERT_TRUE(map("Ц"));
  EXPECT_EQ(map("Ц")->Count(), 1);
  ASSERT_TRUE(Row("Ц"));
  child("СоздатьПодчиненнуюСвязь", "Ц", Row("Ц"));
  const std::vector<std::string> keys = map("Ц")->Keys();
  EXPECT_EQ(keys, (std::vector<std::string>{"Кэш[" + P + "Параметр.Ограничение.СвязьСМоделью.Ц]",
                                            "Кэш[" + P + "Параметр.СвязьСМоделью.Ц]"}));
  // Bound: the parameter's value shows in its row, the row's text reaches
  // the parameter, the operator row's caption its operator.
  Ptr<IParamBase> p = Param(panel.get(), "Ц");
  p->Set_Value(Variant("42"));
  EXPECT_EQ(Row("Ц")->Get_Value(), "42");
  Row("Ц")->Set_Value("43");
  EXPECT_EQ(p->Get_Value().AsString(), "43");
  Row("Ц.Ограничение")->Set_Value("Больше");
  EXPECT_EQ(p->Get_ConditionType(), ">");
  EXPECT_TRUE(Row("Ц")->Get_Checked() == false) << "\">\" leaves the mark";

  std::vector<Ptr<IObjectsBind>> binds;
  for (const std::string& k : keys) binds.push_back(map("Ц")->Get(k).AsItf<IObjectsBind>());
  Perform(P + "Параметр.СвязьРазъединить", NewParams({{"СвязьПредставления", bind}, {"МодельПараметра", Variant(p)}}));
  for (const auto& b : binds) EXPECT_FALSE(b->Connected());
  auto cache = FindValueInObjects(bind, "Кэш").AsItf<IObjectCache>();
  EXPECT_FALSE(cache->Contains(P + "Параметр.СвязьСМоделью.Ц"));
  EXPECT_FALSE(cache->Contains(P + "Параметр.Ограничение.СвязьСМоделью.Ц"));
  EXPECT_EQ(map("Ц")->Count(), 2) << "the map keeps its entries";
  Row("Ц")->Set_Value("44");
  EXPECT_EQ(p->Get_Value().AsString(), "43") << "unbound";
  // No map for the parameter: refused.
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] {
              Perform(P + "Параметр.СвязьРазъединить",
                      NewParams({{"СвязьПредставления", Variant(MainBind())}, {"МодельПараметра", Variant(p)}}));
            }),
            "TDisconnectBindParam: Не могу освоюодить связь");

  // Binds for every row at once, cached by the parameter's name.
  Ptr<IObjectsBind> all = MainBind();
  Perform(P + "СоздатьПодчиненныеСвязи",
          NewParams({{"Модель", Variant(panel)}, {"Представление", Variant(view_)}, {"Связь", Variant(all)}}));
  auto allCache = FindValueInObjects(Variant(all), "Кэш").AsItf<IObjectCache>();
  EXPECT_TRUE(allCache->Contains("Кл"));
  EXPECT_TRUE(allCache->Contains("Ц"));
  EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] {
              Perform(P + "СоздатьПодчиненныеСвязи",
                      NewParams({{"Модель", Variant(panel)}, {"Представление", Variant(7)}, {"Связь", Variant(all)}}));
            }),
            "TCreateChildBindsForParamsController: не могу получить интерфейс: IParamsPropertyListItf");
}

// Failures name the kind; removal, search and folding.
TEST_F(ParamsPanelViewDb, FailuresRemovalSearchAndFolding) {
  Ptr<IParamsConstraint> panel = Panel({{"Дата", 5}, {"Флаг", 7}, {"С", 3}});
  Ptr<IView> button;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IView>("Платформа.Представления.Кнопка", button));
  Keep(Query<IObject>(button));
  struct Case {
    const char* controller;
    const char* param;
    const char* error;
  };
  for (const Case& c : {Case{"ДобавитьПараметрДата", "Дата", "Не могу добавить Дата на Панель"},
                        Case{"ДобавитьПараметрФлаг", "Флаг", "Не могу добавить параметр флаг на Панель"},
                        Case{"ДобавитьПараметрСтрока", "С", "Не могу добавить параметр на Панель"},
                        Case{"ДобавитьПараметрОграничение", "С", "не могу добавить параметр"}}) {
    Ptr<IParamValues> bag =
        NewParams({{"Представление", Variant(button)}, {"МодельПараметра", Variant(Param(panel.get(), c.param))}});
    EXPECT_EQ(ErrorOfParamsPanelViewDbTest([&] { Perform(P + c.controller, bag); }),
              ClassNameOf(CreateController(P + c.controller).get()) + ".AddParam: " + c.error);
    EXPECT_FALSE(bag->CheckValue("Результат"));
  }
  // Another kind is no failure: nothing is made.
  Ptr<IParamValues> other =
      NewParams({{"Представление", Variant(button)}, {"МодельПараметра", Variant(Param(panel.get(), "С"))}});
  Perform(P + "ДобавитьПараметрДата", other);
  EXPECT_FALSE(other->CheckValue("Результат"));

  On("ДобавлениеПараметраДата", {"ДобавитьПараметрДата"});
  On("ДобавлениеПараметраСтрока", {"ДобавитьПараметрСтрока"});
  Build(panel);
  auto removed = Make<TCountParamsPanelViewDbTest>("Параметр");
  Query<IConnectionPoints>(view_)->ConnectController("УдалениеПараметра", removed);
  Perform(P + "Параметр.УдалитьСПредставления",
          NewParams({{"Представление", Variant(view_)}, {"МодельПараметра", Variant(Param(panel.get(), "Дата"))}}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"С"}));
  EXPECT_EQ(removed->count, 1);
  EXPECT_EQ(
      ErrorOfParamsPanelViewDbTest([&] {
        Perform(P + "Параметр.УдалитьСПредставления",
                NewParams({{"Представление", Variant(button)}, {"МодельПараметра", Variant(Param(panel.get(), "С"))}}));
      }),
      "TDeleteParmaFromView: Не могу получить интерфейс IParamsPropertyListItf");

  Ptr<IParamValues> find = NewParams({{"Параметры", Variant(panel)}, {"Имя", Variant("с")}});
  Perform(P + "ПоискПараметраПоИмени", find);
  EXPECT_EQ(find->Get_Value("Параметр").AsItf<IParamBase>().get(), Param(panel.get(), "С").get());
  find->Set_Value("Имя", Variant("Нет"));
  Perform(P + "ПоискПараметраПоИмени", find);
  EXPECT_TRUE(find->Get_Value("Параметр").IsNull());

  // Folding: the panel that holds the tab control narrows to 24 pixels and
  // comes back to its width.
  auto* holder = NewControl<TPanel>();
  holder->SetBounds(0, 0, 210, 300);
  auto* tabs = NewControl<TTabControl>(holder);
  auto tabsView = Make<TControlView>(tabs, false);
  Ptr<IParamValues> fold = NewParams({{"ПанельЗакладок", Variant(Ptr<IViewControl>(tabsView))}});
  Perform(P + "ПоказатьСкрытьПараметры", fold);
  EXPECT_EQ(holder->Width(), 24);
  Perform(P + "ПоказатьСкрытьПараметры", fold);
  EXPECT_EQ(holder->Width(), 210);
  fold = nullptr;
  tabsView->Finalize();
  FreeControl(holder);
}

// The screen: the panel's rows in order, built by its init pipeline; a
// ticked state and the button leave only the requests in that state in
// the grid's layer.
TEST_F(ParamsPanelViewDb, ScreenReadsThePanelAndReopensTheGrid) {
  Ptr<IUserInterface> ui;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.ПанельЗаявок", ui));
  Keep(Query<IObject>(ui));
  const Variant screen(ui);
  Ptr<IParamsPropertyListItf> list =
      FindValueInObjects(screen, "Представление.Элемент[ПанельПараметров]").AsItf<IParamsPropertyListItf>();
  ASSERT_TRUE(list);
  std::vector<std::string> keys;
  Ptr<IList> rows = list->Get_ParamsPropertyAdList();
  for (int i = 0; i < rows->Count(); ++i) keys.push_back(rows->Get(i).AsItf<IParamsPropertyItf>()->Get_Name());
  EXPECT_EQ(keys.size(), 11u);
  auto* insp = dynamic_cast<TObjectInspector*>(
      FindValueInObjects(screen, "Представление.Элемент[ПанельПараметров]").AsItf<IViewControl>()->Get_Control());
  ASSERT_TRUE(insp);
  std::vector<std::string> shown;
  for (int i = 0; i < insp->Properties().Count(); ++i) shown.push_back(insp->Properties().Items(i)->Tab);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"$Layer.Номер", "$Layer.Номер.Ограничение", "$Layer.Дата", "$Layer.Организация",
                                      "$Layer.Организация.Ограничение", "$Layer.Состояние", "$Layer.Состояние.Черновик",
                                      "$Layer.Состояние.Отправлена", "$Layer.Состояние.Утверждена", "$Layer.Сумма",
                                      "$Layer.Сумма.Ограничение"}));
  Ptr<ILayer> layer = FindValueInObjects(screen, "Слой").AsItf<ILayer>();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetData()->RecordCount(), 2);

  list->FindParam("$Layer.Состояние.Отправлена")->Set_Checked(true);
  Query<IConnectionPoints>(FindValueInObjects(screen, "Представление.Элемент[Применить]").AsInterface())
      ->FireEvent("Клик", nullptr);
  TStaticSet* data = layer->GetData();
  ASSERT_EQ(data->RecordCount(), 1);
  data->First();
  EXPECT_EQ(data->FieldByName("Номер")->AsString(), "З-001");
  // Nothing ticked: every request again.
  list->FindParam("$Layer.Состояние.Отправлена")->Set_Checked(false);
  Query<IConnectionPoints>(FindValueInObjects(screen, "Представление.Элемент[Применить]").AsInterface())
      ->FireEvent("Клик", nullptr);
  EXPECT_EQ(layer->GetData()->RecordCount(), 2);
}

}  // namespace
}  // namespace vt
