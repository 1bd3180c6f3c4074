// Constraint parameters made from a layer's fields over a demo database
// file, through the registered names: the expansion of a layer parameter
// (roles and switches, kinds by field type, pick lists of flags and
// enumerations, references and details, hidden fields, captions through
// the contextual properties, the register's dates, states and dimensions,
// identifiers and aliases, a failing field), and the classifier, handbook
// and personal-account buttons, the classifier text in both directions and
// the user check box.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/FacialAccRightsItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintFieldParams.h"
#include "lib/params/ConstraintParams.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/expr/DateUtils.h"
#include "platform/grid/Inspector.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

#define POP "Платформа.ПараметрыОграничений.Параметр."
const std::string kExpand = POP "ДобавитьПараметрыПоСлою";
const std::string kClsButton = POP "ВызватьСправочникДляКлассификатора";
const std::string kFacAccButton = POP "ВызватьСправочникДляЛицСчета";
const std::string kHandbookButton = POP "ПоказатьСправочникДляПараметра";
const std::string kSetCls = POP "УстановитьЗначениеДляКлассификатора";
const std::string kGetCls = POP "ПолучитьЗначениеДляКлассификатора";
const std::string kUserCheck = POP "ПользовательУстановитьСостояниеЧек";

// Descriptions the expansion makes its children from, added only where the
// demo has none of the name; a layer "Demo.A" with a field of every kind, a
// layer "Demo.B" whose reference names no layer, and an enumeration of the
// three items a, b, c.
std::string Description(int id, const char* kind, int valueType) {
  const std::string component = std::string(POP) + kind;
  return "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField02, "
         "IntField03, IntField04, IntField05, IntField06, IntField07) SELECT " +
         std::to_string(id) + ", 8610510, " + std::to_string(id) + ", '" + component + "', '" + kind + "', '" +
         kind + "', 0, 0, 0, 0, -1, " + std::to_string(valueType) +
         " FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LayerData WHERE LayerRef = 8610510 AND StrField00 = '" +
         component + "')";
}

std::vector<std::string> Fixture() {
  std::vector<std::string> sql = {
      Description(8698501, "Целое", 1),         Description(8698502, "Дробное", 2),
      Description(8698503, "Строка", 0),        Description(8698504, "Дата", 4),
      Description(8698505, "Классификатор", 0), Description(8698506, "ВыпадающийСписок", 0),
      Description(8698507, "Перечисление", 0),  Description(8698508, "Ссылка", 0),
      "INSERT INTO Enums (ID, Name) VALUES (8698090, 'ТестБуквы')",
      "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8698091, 8698090, 1, 'a')",
      "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8698092, 8698090, 2, 'b')",
      "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8698093, 8698090, 3, 'c')",
      "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
      "VALUES (8698000, 'Слой всех видов', 1, 'LayerData', 0, 0, 'Demo.A', 0)",
      "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
      "VALUES (8698100, 'Слой с плохой ссылкой', 1, 'LayerData', 0, 0, 'Demo.B', 0)",
  };
  struct F {
    int id;
    int layer;
    const char* name;
    const char* label;
    const char* db;  // nullptr: no column
    int type, role, position;
    const char* extraCols;
    const char* extraVals;
  };
  const F fields[] = {
      {8698001, 8698000, "Код", "Код", "IntField00", 1, 1, 10, "", ""},
      {8698002, 8698000, "Сумма", "Сумма <ТестПараметровГод>", "FloatField00", 2, 2, 20, "", ""},
      {8698003, 8698000, "Расчет", "Расчет", "StrField00", 3, 3, 30, "", ""},
      {8698004, 8698000, "Признак", "Признак", "IntField01", 7, 1, 40, "", ""},
      {8698005, 8698000, "Буква", "Буква", "IntField02", 8, 1, 50, ", EnumRef", ", 8698090"},
      {8698006, 8698000, "Вид", "Вид расходов", "IntField03", 13, 2, 60, ", ClsName", ", 'НСИ.ВидыРасходов'"},
      {8698007, 8698000, "РасчДет", "Расходы по видам", nullptr, 14, 2, 70, ", ClsName",
       ", 'Демо.Решатель.РасходыПоВидам'"},
      {8698008, 8698000, "Строки", "Строки заявки", nullptr, 14, 2, 80, ", ClsName, LinkedName",
       ", 'Бюджет.Заявки.Строки', 'Заявка'"},
      {8698009, 8698000, "Скрытое", "Скрытое", "IntField04", 1, 1, 90, ", Hidden", ", 1"},
      {8698010, 8698000, "КБК", "КБК", "IntField05", 6, 1, 100, ", Mask", ", '000.00'"},
      {8698011, 8698000, "Разым", "Разыменованное", "IntField06", 1, 4, 110, "", ""},
      {8698012, 8698000, "Дата", "Дата", "DateField00", 5, 1, 120, "", ""},
      {8698013, 8698000, "Обычное", "Обычное", "IntField07", 1, 0, 130, "", ""},
      {8698014, 8698000, "КодСтрокой", "Код строкой", "StrField01", 22, 1, 140, ", Mask", ", '00-00'"},
      {8698101, 8698100, "Ключ", "Ключ", "IntField00", 1, 1, 10, "", ""},
      {8698102, 8698100, "Плохая", "Плохая", "IntField01", 13, 1, 20, ", ClsName", ", 'Нет.ТакогоСлоя'"},
      {8698103, 8698100, "Сумма", "Сумма", "FloatField00", 2, 2, 30, "", ""},
  };
  for (const F& f : fields)
    sql.push_back(std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                              "FieldRole, FieldPosition, Width") +
                  f.extraCols + ") VALUES (" + std::to_string(f.id) + ", " + std::to_string(f.layer) + ", '" + f.name +
                  "', '" + f.label + "', " + (f.db ? std::string("'") + f.db + "'" : std::string("NULL")) + ", " +
                  std::to_string(f.type) + ", " + std::to_string(f.role) + ", " + std::to_string(f.position) + ", 10" +
                  f.extraVals + ")");
  return sql;
}

void Exec(const std::string& path, const std::string& sql) {
  auto db = Make<TDatabase>(dbtest::SettingsFor(path));
  db->Open();
  auto qm = Make<TQueryManager>(db);
  qm->ProcessQuery(false, sql);
  qm->Finalize();
  db->Close();
}

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class ConstraintFieldParamsDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("constraint-field-params");
    for (const std::string& sql : Fixture()) Exec(path_, sql);
  }
  static void TearDownTestSuite() { std::filesystem::remove(path_); }
  void SetUp() override {
    Start(path_, VANTOR_DEMO_CONFIG);
    KeyboardState::Set(false, false);
    KeyboardState::SetEnter(false);
  }
  void TearDown() override {
    for (auto& m : made_) m->Finalize();
    made_.clear();
    SetHandBookChooser(nullptr);
    KeyboardState::Set(false, false);
    KeyboardState::SetEnter(false);
    TDemoManagerCase::TearDown();
  }

  // A layer parameter whose value names the layer.
  Ptr<IParamDescription> LayerParam(const Variant& value) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    p->Set_Name("$Layer");
    p->Set_Value(value);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  // Expands the parameter with the switches named (set true) and more.
  void Expand(const Ptr<IParamDescription>& p, const std::vector<std::string>& switches,
              std::initializer_list<std::pair<std::string, Variant>> more = {}) {
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
    for (const std::string& s : switches) bag->Set_Value(s, Variant(true));
    for (const auto& [name, value] : more) bag->Set_Value(name, value);
    CreateController(kExpand)->Perform(bag.get());
  }
  static std::vector<std::string> Names(const Ptr<IParamDescription>& p) {
    std::vector<std::string> names;
    Ptr<IList> list = p->Get_ChildParamsList();
    for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->Get(i).AsItf<IParamDescription>()->Get_Name());
    return names;
  }
  static Ptr<IParamDescription> Child(const Ptr<IParamDescription>& p, const std::string& name) {
    Ptr<IStringKeyMap> map = p->Get_ChildParams();
    return map && map->ContainsKey(name) ? map->Get(name).AsItf<IParamDescription>() : nullptr;
  }

  static std::string path_;
  std::vector<Ptr<IObject>> made_;
};

std::string ConstraintFieldParamsDb::path_;

// ---- The expansion ------------------------------------------------------------------

// Roles and switches decide which fields get children; the fields are visited
// from the last (by role, type and position) to the first, and a second
// expansion leaves the children as they are.
TEST_F(ConstraintFieldParamsDb, SwitchesAdmitFieldsByRoleAndASecondExpansionChangesNothing) {
  struct Case {
    std::vector<std::string> switches;
    std::vector<std::string> children;
  } cases[] = {
      {{}, {"$Layer.КодСтрокой", "$Layer.Буква", "$Layer.Признак", "$Layer.КБК", "$Layer.Дата", "$Layer.Скрытое", "$Layer.Код"}},
      {{"ДобавитьНеКлючи"},
       {"$Layer.Сумма", "$Layer.КодСтрокой", "$Layer.Буква", "$Layer.Признак", "$Layer.КБК", "$Layer.Дата",
        "$Layer.Скрытое", "$Layer.Код"}},
      {{"ДобавитьВычислимые"}, {"$Layer.КодСтрокой", "$Layer.Буква", "$Layer.Признак", "$Layer.КБК", "$Layer.Дата", "$Layer.Скрытое", "$Layer.Код"}},
      {{"ДобавитьНеКлючи", "ДобавитьВычислимые"},
       {"$Layer.Расчет", "$Layer.Сумма", "$Layer.КодСтрокой", "$Layer.Буква", "$Layer.Признак", "$Layer.КБК",
        "$Layer.Дата", "$Layer.Скрытое", "$Layer.Код"}},
      {{"ДобавитьРазыменовки"},
       {"$Layer.Разым", "$Layer.КодСтрокой", "$Layer.Буква", "$Layer.Признак", "$Layer.КБК", "$Layer.Дата",
        "$Layer.Скрытое", "$Layer.Код"}},
  };
  for (const Case& c : cases) {
    Ptr<IParamDescription> p = LayerParam(Variant("Demo.A"));
    Expand(p, c.switches);
    EXPECT_EQ(Names(p), c.children) << ::testing::PrintToString(c.switches);
    Expand(p, {"ДобавитьНеКлючи", "ДобавитьВычислимые", "ДобавитьРазыменовки", "ДобавитьСсылки"});
    EXPECT_EQ(Names(p), c.children) << "second expansion";
    for (const std::string& n : Names(p)) EXPECT_EQ(Child(p, n)->Get_Level(), 1) << n;
  }
  // No value, or an empty text: nothing.
  for (const Variant& v : {Variant::Null(), Variant(""), Variant()}) {
    Ptr<IParamDescription> p = LayerParam(v);
    Expand(p, {"ДобавитьНеКлючи"});
    EXPECT_TRUE(Names(p).empty());
  }
}

// References: stored under "$Layer", none under a "$Filter" prefix; details:
// a calculated one under "$Filter", a stored one under "$Layer", both
// captioned "Детализация: …"; the reference's value is its layer's
// identifier, its pick list names that layer.
TEST_F(ConstraintFieldParamsDb, ReferencesAndDetailsByPrefixAndStorage) {
  Ptr<IParamDescription> p = LayerParam(Variant("Demo.A"));
  Expand(p, {"ДобавитьСсылки", "ДобавитьПараметрыДет"});
  Ptr<IParamDescription> ref = Child(p, "$Layer.Вид");
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->Get_DisplayName(), "Вид расходов");
  EXPECT_EQ(ref->Get_Value().AsInt(), 1000);
  EXPECT_EQ(ref->Get_PickList(), "\"Виды расходов=1000\"");
  Ptr<IParamDescription> calc = Child(p, "$Filter.РасчДет");
  Ptr<IParamDescription> stored = Child(p, "$Layer.Строки");
  ASSERT_TRUE(calc && stored);
  EXPECT_EQ(calc->Get_DisplayName(), "Детализация: Расходы по видам");
  EXPECT_EQ(stored->Get_DisplayName(), "Детализация: Строки заявки");
  EXPECT_FALSE(Child(p, "$Layer.РасчДет"));

  Ptr<IParamDescription> filter = LayerParam(Variant("Demo.A"));
  Expand(filter, {"ДобавитьСсылки"}, {{"ИмяПрефикса", Variant("$Filter.Слой")}});
  EXPECT_FALSE(Child(filter, "$Filter.Слой.Вид"));
  EXPECT_TRUE(Child(filter, "$Filter.Слой.Код"));
}

// Kinds by field type: a flag offers exactly three items, an enumeration its
// records from the last to the first with a trailing comma, a classifier gets
// the 9-mask and the owning layer in its context, a hidden field an inactive
// child unless forced; captions go through the contextual properties.
TEST_F(ConstraintFieldParamsDb, PickListsMasksHiddenFieldsAndCaptions) {
  ContextualProperties::Set("ТестПараметровГод", Variant(), Variant("2024"));
  Ptr<IParamDescription> p = LayerParam(Variant("Demo.A"));
  Expand(p, {"ДобавитьНеКлючи"});
  Ptr<IParamDescription> flag = Child(p, "$Layer.Признак");
  ASSERT_TRUE(flag);
  EXPECT_EQ(CommaTextToStrings(flag->Get_PickList()), (std::vector<std::string>{"Не ограничивать=", "Да=1", "Нет=0"}));
  Ptr<IParamDescription> letters = Child(p, "$Layer.Буква");
  ASSERT_TRUE(letters);
  EXPECT_EQ(letters->Get_PickList(), "\"c=3\",\"b=2\",\"a=1\",");
  Ptr<IParamDescription> cls = Child(p, "$Layer.КБК");
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->Get_Mask(), "999.99");
  EXPECT_EQ(cls->Get_ValueType(), 1);
  EXPECT_FALSE(cls->Get_PropertyValue("ЭтоСправочник").AsBool());
  Ptr<IVariables> context = cls->Get_Context();
  EXPECT_EQ(context->Value("FieldName").AsString(), "КБК");
  EXPECT_EQ(context->Value("LayerID").AsString(), "Demo.A");
  EXPECT_TRUE(context->Value("Layer").AsItf<ILayer>());
  Ptr<IParamDescription> text = Child(p, "$Layer.КодСтрокой");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Get_ValueType(), 0);
  EXPECT_EQ(text->Get_Mask(), "99-99");
  EXPECT_EQ(Child(p, "$Layer.Сумма")->Get_DisplayName(), "Сумма 2024");
  EXPECT_FALSE(Child(p, "$Layer.Скрытое")->Get_ActiveParam());
  EXPECT_TRUE(Child(p, "$Layer.Код")->Get_ActiveParam());
  ContextualProperties::Set("ТестПараметровГод", Variant(), Variant());

  // Forced active: the hidden field's child is active.
  Ptr<IParamDescription> forced = LayerParam(Variant("Demo.A"));
  Ptr<ILayer> layer = Layer("Demo.A");
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription();
  ASSERT_TRUE(fields->Find("Скрытое"));
  TAddLayerParamsController::AddFieldParam(*forced, *fields->GetCurrentFieldDescription(), "$Layer", true, {}, layer);
  ASSERT_TRUE(Child(forced, "$Layer.Скрытое"));
  EXPECT_TRUE(Child(forced, "$Layer.Скрытое")->Get_ActiveParam());
}

// The value is an identifier only when its whole text is an integer: "Demo.A"
// (a first letter among A-F) is an alias, the identifier's text finds the
// same layer, a text that names nothing fails.
TEST_F(ConstraintFieldParamsDb, IdentifierOnlyWhenTheWholeTextIsAnInteger) {
  for (const Variant& v : {Variant("Demo.A"), Variant("8698000"), Variant(8698000)}) {
    Ptr<IParamDescription> p = LayerParam(v);
    Expand(p, {});
    EXPECT_TRUE(Child(p, "$Layer.Код")) << v.AsString();
  }
  for (const char* bad : {"12abc", "8698000 ", "Нет.Такого"}) {
    Ptr<IParamDescription> p = LayerParam(Variant(bad));
    EXPECT_NE(ErrorOf([&] { Expand(p, {}); }), "") << bad;
    EXPECT_TRUE(Names(p).empty()) << bad;
  }
}

// A field that fails is named in the error; the fields visited before it stay.
TEST_F(ConstraintFieldParamsDb, AFailingFieldIsNamedAndEarlierChildrenStay) {
  Ptr<IParamDescription> p = LayerParam(Variant("Demo.B"));
  const std::string error = ErrorOf([&] { Expand(p, {"ДобавитьСсылки", "ДобавитьНеКлючи"}); });
  EXPECT_EQ(error.rfind("Параметры ограничений, добавление поля Плохая ", 0), 0u) << error;
  EXPECT_EQ(Names(p), (std::vector<std::string>{"$Layer.Сумма"}));
}

// With "ПередаватьПараметрыПотомкам" the switches go into the parameter's own
// set; a set that holds a switch wins over the bag.
TEST_F(ConstraintFieldParamsDb, SwitchesAreKeptInTheParameterSet) {
  Ptr<IParamDescription> p = LayerParam(Variant("Demo.A"));
  Expand(p, {"ДобавитьНеКлючи"}, {{"ПередаватьПараметрыПотомкам", Variant(true)}});
  Ptr<IVariables> set = p->Get_ParamsSet();
  EXPECT_EQ(set->Value("ДобавитьНеКлючи").AsInt(), 1);
  EXPECT_EQ(set->Value("ДобавитьСсылки").AsInt(), 0);
  EXPECT_TRUE(Child(p, "$Layer.Сумма"));

  Ptr<IParamDescription> q = LayerParam(Variant("Demo.A"));
  q->Set_ParamInSet("ДобавитьНеКлючи", Variant(0));
  Expand(q, {"ДобавитьНеКлючи"});
  EXPECT_FALSE(Child(q, "$Layer.Сумма"));
}

// A register: the two dates (today as dd.mm.yyyy, then empty), the states with
// "Не выбрано" first and then in the register's order (by code, equal codes
// the later first), the dimensions with their grouping flags.
TEST_F(ConstraintFieldParamsDb, RegisterGivesDatesStatesAndDimensions) {
  Ptr<IParamDescription> p = LayerParam(Variant("Демо.Регистр"));
  Expand(p, {});
  const std::vector<std::string> names = Names(p);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"$Register.Date.To", "$Register.Date.From", "$Register.States",
                                      "$Register.Dim.Header"}));
  Ptr<IParamDescription> to = Child(p, "$Register.Date.To");
  EXPECT_EQ(to->Get_Value().AsString(), DateToStringEx(TodayIntDate()));
  EXPECT_EQ(to->Get_DisplayName(), "Учетная дата до");
  EXPECT_EQ(Child(p, "$Register.Date.From")->Get_Value().AsString(), "");
  Ptr<IParamDescription> states = Child(p, "$Register.States");
  EXPECT_TRUE(states->Get_ReadOnly());
  EXPECT_EQ(states->Get_Value().AsString(), "  ");
  EXPECT_EQ(Names(states), (std::vector<std::string>{"$Register.States.Max", "$Register.States.Min"}));
  Ptr<IParamDescription> max = Child(states, "$Register.States.Max");
  EXPECT_EQ(CommaTextToStrings(max->Get_PickList()),
            (std::vector<std::string>{"Не выбрано=0", "Черновик=1", "Утверждено повторно=3", "Утверждено=3"}));
  EXPECT_EQ(max->Get_Value().AsString(), "0");
  EXPECT_EQ(max->Get_Level(), 2);
  Ptr<IParamDescription> dims = Child(p, "$Register.Dim.Header");
  EXPECT_EQ(dims->Get_DisplayName(), "Измерения регистра");
  EXPECT_EQ(Names(dims), (std::vector<std::string>{"$Register.Dim.ВидРасходов", "$Register.Dim.Заявка"}));
  Ptr<IParamDescription> kind = Child(dims, "$Register.Dim.ВидРасходов");
  Ptr<IParamDescription> request = Child(dims, "$Register.Dim.Заявка");
  EXPECT_EQ(kind->Get_CheckState(), 1);
  EXPECT_EQ(request->Get_CheckState(), 0);
  EXPECT_TRUE(Names(kind).empty());
  EXPECT_EQ(Names(request),
            (std::vector<std::string>{"$Layer.Заявка.Группировать", "$Layer.ВидРасходов.Группировать"}));
  EXPECT_EQ(Child(request, "$Layer.Заявка.Группировать")->Get_Level(), 3);
}

}  // namespace
}  // namespace vt
