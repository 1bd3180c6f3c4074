// Constraint parameters made from a layer's fields over a demo database
// file, through the registered names: the expansion of a layer parameter
// (roles and switches, kinds by field type, pick lists of flags and
// enumerations, references and details, hidden fields, captions through
// the contextual properties, the register's dates, states and dimensions,
// identifiers and aliases, a failing field), and the classifier, handbook
// and personal-account buttons, the classifier text in both directions and
// the user check box.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/foundation/VariablesObject.h"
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
#include "platform/host/Project.h"
#include "platform/controls/Forms.h"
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
      "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
      "VALUES (8698200, 'Слой с потерянным родителем', 1, 'LayerData', 0, 0, 'Demo.C', 0)",
      "INSERT INTO KESRSubCode (ID, Code, Name) VALUES (1011, '1011', 'Первая')",
      "INSERT INTO KESRSubCode (ID, Code, Name) VALUES (1012, '1012', 'Вторая')",
      "INSERT INTO KESRSubCode (ID, Code, Name) VALUES (1013, '1013', 'Третья')",
      "CREATE TABLE FacialAcc_Cls (ID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(30), Name VARCHAR(255))",
      "INSERT INTO FacialAcc_Cls (ID, Code, Name) VALUES (1230, '1230', 'Счет 1230')",
      "INSERT INTO FacialAcc_Cls (ID, Code, Name) VALUES (1235, '1235', 'Счет 1235')",
      "INSERT INTO FacialAcc_Cls (ID, Code, Name) VALUES (2000, '2000', 'Счет 2000')",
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
      {8698201, 8698200, "Код", "Код", "IntField00", 1, 1, 10, "", ""},
      {8698202, 8698200, "Дочернее", "Дочернее", "StrField00", 3, 1, 20, ", LinkedField, LinkedName",
       ", 8698299, 'Name'"},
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
  // The register reads itself again also after its data was closed (the
  // parameters' siblings do so).
  Ptr<ILayer> reg = Layer("Демо.Регистр");
  reg->GetData()->Close();
  EXPECT_EQ(ErrorOf([&] { reg->Open(CoVariables::Create(), false); }), "");
  EXPECT_TRUE(reg->GetData()->Active());
}

// ---- Buttons and texts of classifier rows -------------------------------------------

// A parameter of the classifier-like kind over a field of a layer, as the
// expansion makes it.
Ptr<IParamDescription> ClsParam(std::vector<Ptr<IObject>>& made, const Ptr<ILayer>& layer, const std::string& field,
                                const std::string& mask, int valueType) {
  auto p = Make<TParamDescription>();
  Ptr<IParamDescription> param(p);
  param->Set_Name("$Layer." + field);
  param->Set_Mask(mask);
  param->Set_ValueType(valueType);
  param->Get_Context()->SetValue("Layer", Variant(layer));
  param->Get_Context()->SetValue("FieldName", Variant(field));
  made.push_back(Ptr<IObject>(param));
  return param;
}

// Ticks the records of the identifiers (or cancels) in the classifier chooser.
void ChooseIds(std::vector<std::string> ids, bool confirm, std::vector<std::string>* offered = nullptr) {
  SetHandBookChooser([ids, confirm, offered](const std::string&, TStaticSet& records) {
    TField* mark = records.FieldByName("Выбран");
    for (records.First(); !records.Eof(); records.Next()) {
      const std::string id = records.FieldByName("ID")->AsString();
      if (offered) offered->push_back(id);
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
      records.Edit();
      mark->SetValue(Variant(true));
      records.Post();
    }
    return confirm;
  });
}

// Typed classifier text: with Enter (and no Shift) the blanks and "_" become
// zeros, otherwise blanks become "_"; points go. The text is stored and
// "Результат" tells the row it is.
TEST_F(ConstraintFieldParamsDb, TypedClassifierTextIsStoredThroughTheKeys) {
  struct Case {
    std::string typed;
    bool enter, shift;
    std::string stored;
  } cases[] = {
      {"12 3.", true, false, "1203"}, {"12 3.", false, false, "12_3"}, {"12 3.", true, true, "12_3"},
      {"1_.2 ", true, false, "1020"}, {"", true, false, ""},           {"..", false, false, ""},
  };
  for (const Case& c : cases) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    made_.push_back(Ptr<IObject>(p));
    KeyboardState::Set(c.shift, false);
    KeyboardState::SetEnter(c.enter);
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Текст", Variant(c.typed)}});
    CreateController(kSetCls)->Perform(bag.get());
    EXPECT_EQ(p->Get_Value().AsString(), c.stored) << c.typed << c.enter << c.shift;
    EXPECT_EQ(bag->AsString("Текст"), c.stored);
    EXPECT_TRUE(bag->Get_Value("Результат").AsBool());
  }
  EXPECT_NE(ErrorOf([&] {
              Ptr<IParamValues> bag = NewParams({{"Текст", Variant("1")}});
              CreateController(kSetCls)->Perform(bag.get());
            }),
            "");
}

// The stored value shown through the mask: codes with "_" and string codes
// as strings, ranges of kind 5 as they are, other codes as integers; an empty
// mask shows the value unchanged.
TEST_F(ConstraintFieldParamsDb, ClassifierValueIsShownThroughTheMask) {
  struct Case {
    std::string value, mask;
    int valueType;
    std::string shown;
  } cases[] = {
      {"1203", "", 1, "1203"},         {"1203,12_3", "", 1, "1203,12_3"}, {"1203", "99.99", 1, "12.03"},
      {"1203,5", "99.99", 1, "12.03,00.05"}, {"12_3", "99.99", 1, "12._3"}, {"ab", "aa.a", 0, "ab._"},
      {"10-20,7", "99", 5, "10-20,07"}, {"", "99.99", 1, ""},
  };
  for (const Case& c : cases) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    made_.push_back(Ptr<IObject>(p));
    p->Set_Mask(c.mask);
    p->Set_ValueType(c.valueType);
    p->Set_Value(Variant(c.value));
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
    CreateController(kGetCls)->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Текст"), c.shown) << c.value << " " << c.mask;
  }
  // A code that is no integer is refused.
  auto made = Make<TParamDescription>();
  Ptr<IParamDescription> p(made);
  made_.push_back(Ptr<IObject>(p));
  p->Set_Mask("99");
  p->Set_ValueType(1);
  p->Set_Value(Variant("1 or 1=1"));
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
  EXPECT_NE(ErrorOf([&] { CreateController(kGetCls)->Perform(bag.get()); }), "");
}

// The classifier button over the host's classifier behind a field: several
// codes are formatted by the 9-mask with the row's state 4, one code of
// value type 1 is formatted with state 0, of value type 0 kept as chosen; a
// cancel writes nothing and keeps the value and the row's state.
TEST_F(ConstraintFieldParamsDb, ClassifierButtonOverTheHostClassifier) {
  Ptr<ILayer> layer = Layer("Демо.ПлатежиОрганизаций");
  ASSERT_TRUE(layer);
  struct Case {
    std::vector<std::string> ids;
    int valueType;
    std::string value;
    int state;
  } cases[] = {
      {{"1011", "1012", "1013"}, 1, "10.11,10.12,10.13", 4},
      {{"1012"}, 1, "10.12", 0},
      {{"1012"}, 0, "1012", 0},
  };
  for (const Case& c : cases) {
    Ptr<IParamDescription> p = ClsParam(made_, layer, "КЭСР", "00.00", c.valueType);
    TProperty row(nullptr);
    row.SetCheckState(1);
    ChooseIds(c.ids, true);
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
    CreateController(kClsButton)->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Значение"), c.value) << c.value;
    EXPECT_EQ(row.CheckState(), c.state) << c.value;
  }
  // Cancelled: nothing written, the value and the row's state stay.
  Ptr<IParamDescription> p = ClsParam(made_, layer, "КЭСР", "00.00", 1);
  p->Set_Value(Variant("10.11"));
  TProperty row(nullptr);
  row.SetCheckState(4);
  ChooseIds({"1012"}, false);
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
  CreateController(kClsButton)->Perform(bag.get());
  EXPECT_FALSE(bag->CheckValue("Значение"));
  EXPECT_EQ(p->Get_Value().AsString(), "10.11");
  EXPECT_EQ(row.CheckState(), 4);
  // A field whose parent field is not exactly one field of the layer.
  Ptr<IParamDescription> lost = ClsParam(made_, Layer("Demo.C"), "Дочернее", "", 0);
  bag = NewParams({{"Параметр", Variant(lost)}, {"Объект", Variant::Null()}});
  EXPECT_EQ(ErrorOf([&] { CreateController(kClsButton)->Perform(bag.get()); }), "Нарушение ссылочной целостности.");
  // Without the owning layer in the context the button cannot work.
  auto bare = Make<TParamDescription>();
  made_.push_back(Ptr<IObject>(Ptr<IParamDescription>(bare)));
  bag = NewParams({{"Параметр", Variant(Ptr<IParamDescription>(bare))}, {"Объект", Variant::Null()}});
  EXPECT_NE(ErrorOf([&] { CreateController(kClsButton)->Perform(bag.get()); }), "");
}

// The current user, in no group (the handbook's rights filter asks).
struct TOneUser : TBaseObject, virtual IUserAndGroupsManager {
  std::string GetCurrentUserLogin() override { return "ivanov"; }
  bool UserExists(const std::string& login) override { return login == "ivanov"; }
  bool GroupExists(const std::string&) override { return false; }
  Ptr<IList> GetUsers() override { return nullptr; }
  Ptr<IList> GetGroups() override { return nullptr; }
  Ptr<IList> FindUsersInGroup(const std::string&) override { return nullptr; }
  Ptr<IList> FindGroupsForUser(const std::string&) override { return Ptr<IList>(Make<TArrayList>()); }
  std::string GetUserLoginById(std::int64_t) override { return {}; }
  std::string GetGroupNameById(std::int64_t) override { return {}; }
};

// The classifier button over the handbook layer behind a field: the records
// ticked in the handbook form give the codes, the linked field's own
// attribute for the reference itself and the field's attribute for a field
// linked to it.
TEST_F(ConstraintFieldParamsDb, ClassifierButtonOverAFieldsHandbook) {
  struct Case {
    const char* field;
    std::string value;
  } cases[] = {{"ВидРасходов", "10001,10003"}, {"КодВидаРасходов", "1,3"}};
  ObjectFactory().RegisterObject(kUserAndGroupsManagerName,
                                 Ptr<IInterface>(static_cast<IUserAndGroupsManager*>(Make<TOneUser>().get())));
  struct TUnregister {
    ~TUnregister() { ObjectFactory().UnregisterObject(kUserAndGroupsManagerName); }
  } unregister;
  for (const Case& c : cases) {
    Ptr<IParamDescription> owner = LayerParam(Variant("Бюджет.Заявки.Строки"));
    Ptr<ILayer> layer = Layer("Бюджет.Заявки.Строки");
    Ptr<IParamDescription> p = ClsParam(made_, layer, c.field, "", 1);
    owner->AddChildParam(p);
    // A sibling whose value is a list restricts nothing.
    Ptr<IParamDescription> unit = ClsParam(made_, layer, "Единица", "", 1);
    unit->Set_Value(Variant("1,2"));
    owner->AddChildParam(unit);
    DialogPicks::Clear();
    DialogPicks::Push(10001);
    DialogPicks::Push(10003);
    ScriptedDialogs()->PushAnswer(mrOk);
    TProperty row(nullptr);
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
    CreateController(kClsButton)->Perform(bag.get());
    ScriptedDialogs()->Reset();
    DialogPicks::Clear();
    EXPECT_EQ(bag->AsString("Значение"), c.value) << c.field;
    EXPECT_EQ(row.CheckState(), 4) << c.field;
    // The layer's events are on again.
    for (const char* e : {"ФильтрацияСправочника", "ДоПринятияИзменений", "ПослеПринятияИзменений"})
      if (Ptr<IControllerDelegate> d = layer->GetDelegate(e)) EXPECT_FALSE(d->Get_Disabled()) << e;
  }
}

// The plain handbook button: the chosen record's field under "Значение";
// a cancel writes nothing; a field the layer lacks is named.
TEST_F(ConstraintFieldParamsDb, PlainHandbookButtonGivesTheChosenField) {
  auto made = Make<TParamDescription>();
  Ptr<IParamDescription> p(made);
  made_.push_back(Ptr<IObject>(p));
  auto bag = [&](const std::string& field) {
    return NewParams({{"Параметр", Variant(p)}, {"Алиас", Variant("НСИ.ВидыРасходов")}, {"ИмяПоля", Variant(field)}});
  };
  DialogPicks::Clear();
  DialogPicks::Push(10003);
  ScriptedDialogs()->PushAnswer(mrOk);
  Ptr<IParamValues> chosen = bag("Код");
  CreateController(kHandbookButton)->Perform(chosen.get());
  EXPECT_EQ(chosen->AsString("Значение"), "3");
  ScriptedDialogs()->Reset();
  DialogPicks::Clear();
  Ptr<IParamValues> cancelled = bag("Код");
  CreateController(kHandbookButton)->Perform(cancelled.get());
  EXPECT_FALSE(cancelled->CheckValue("Значение"));
  Ptr<IParamValues> wrong = bag("Нет");
  EXPECT_EQ(ErrorOf([&] { CreateController(kHandbookButton)->Perform(wrong.get()); }),
            "TEditButtonClickShowHandbookController: не найдено поле Нет в слое НСИ.ВидыРасходов");
}

// The user's accounts (the rights service of personal accounts).
class TAccounts : public TBaseObject, public virtual IFacialAccsRightInfoProvider {
 public:
  explicit TAccounts(std::vector<long long> codes) : codes_(std::move(codes)) {}
  Ptr<IList> GetUserRightInfo(const std::string&) override { return GetCurrentUserRightInfo(); }
  Ptr<IList> GetCurrentUserRightInfo() override {
    auto list = Make<TArrayList>();
    for (long long c : codes_) list->Add(Variant(c));
    return Ptr<IList>(list);
  }
  void SetLayerGeneralizeRightInfo(const Ptr<IList>&, const std::string&) override {}

 private:
  std::vector<long long> codes_;
};

// A handbook collection that answers a fixed choice (the host's handbook
// returns ranges of accounts too).
class TFixedChoice : public TBaseObject, public virtual IHandBookCollection {
 public:
  TFixedChoice(Ptr<IHandBookCollection> inner, std::string answer) : inner_(std::move(inner)), answer_(std::move(answer)) {}
  Ptr<IHostClassifier> Classifier(const std::string& t) override { return inner_->Classifier(t); }
  Ptr<IHostHandBook> Organizations() override { return inner_->Organizations(); }
  Ptr<IHostHandBook> Accounts() override { return inner_->Accounts(); }
  Ptr<IHostHandBook> Banks() override { return inner_->Banks(); }
  std::string AccountNumber(std::int64_t id) override { return inner_->AccountNumber(id); }
  Ptr<TStaticSet> SelectFromTable(const std::string& t, const std::string& f) override {
    return inner_->SelectFromTable(t, f);
  }
  Variant Setting(int n, std::int64_t o) override { return inner_->Setting(n, o); }
  bool ChooseCodes(const std::string&, const std::string&, std::string& codes) override {
    codes = answer_;
    return false;
  }
  bool ChooseFilteredCodes(const std::string&, const std::string& filter, const std::string&,
                           std::string& codes) override {
    filter_ = filter;
    codes = answer_;
    return false;
  }
  std::string filter_;

 private:
  Ptr<IHandBookCollection> inner_;
  std::string answer_;
};

// The personal-account button offers only the user's accounts (each with its
// subtree); the answer counts whether or not it was confirmed; ranges stay as
// the handbook gave them, codes go through the 9-mask.
TEST_F(ConstraintFieldParamsDb, PersonalAccountButtonOffersTheUsersAccounts) {
  ObjectFactory().RegisterObject(kFacialAccsRightInfoProviderName,
                                 Ptr<IInterface>(static_cast<IFacialAccsRightInfoProvider*>(
                                     Make<TAccounts>(std::vector<long long>{1230}).get())));
  struct TUnregister {
    ~TUnregister() { ObjectFactory().UnregisterObject(kFacialAccsRightInfoProviderName); }
  } unregister;
  auto made = Make<TParamDescription>();
  Ptr<IParamDescription> p(made);
  made_.push_back(Ptr<IObject>(p));
  p->Set_Mask("00.00");
  std::vector<std::string> offered;
  ChooseIds({"1230", "1235"}, true, &offered);
  TProperty row(nullptr);
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
  CreateController(kFacAccButton)->Perform(bag.get());
  EXPECT_EQ(offered, (std::vector<std::string>{"1230", "1235"}));
  EXPECT_EQ(bag->AsString("Значение"), "12.30,12.35");
  EXPECT_EQ(row.CheckState(), 4);

  Ptr<IHandBookCollection> real = project_->GetServiceAs<IHandBookCollection>(kHandBookCollectionService);
  ASSERT_TRUE(real);
  struct Case {
    std::string answer, value;
    int state;
  } cases[] = {{"10-20", "10-20", 0}, {"7", "00.07", 0}, {"10-20,7", "10-20,00.07", 4}};
  for (const Case& c : cases) {
    auto fixed = Make<TFixedChoice>(real, c.answer);
    project_->SetService(kHandBookCollectionService, Ptr<IInterface>(static_cast<IHandBookCollection*>(fixed.get())));
    Ptr<IParamValues> b = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
    CreateController(kFacAccButton)->Perform(b.get());
    EXPECT_EQ(b->AsString("Значение"), c.value) << c.answer;
    EXPECT_EQ(row.CheckState(), c.state) << c.answer;
    EXPECT_EQ(fixed->filter_, "[ID] BETWEEN 1230 AND 1239") << c.answer;
  }
  // An item that is neither a range nor an integer: the conversion error,
  // nothing written.
  auto bad = Make<TFixedChoice>(real, "1 or 1=1");
  project_->SetService(kHandBookCollectionService, Ptr<IInterface>(static_cast<IHandBookCollection*>(bad.get())));
  Ptr<IParamValues> b = NewParams({{"Параметр", Variant(p)}, {"Объект", ObjectValue(&row)}});
  EXPECT_NE(ErrorOf([&] { CreateController(kFacAccButton)->Perform(b.get()); }), "");
  EXPECT_FALSE(b->CheckValue("Значение"));
  project_->SetService(kHandBookCollectionService, Ptr<IInterface>(real));
}

// The user check box: ticked, the value is the index of the user's login in
// the pick list and the parameter is read-only; cleared, the value is empty
// and the parameter a list again.
TEST_F(ConstraintFieldParamsDb, UserCheckBoxPicksTheCurrentUsersItem) {
  auto made = Make<TParamDescription>();
  Ptr<IParamDescription> p(made);
  made_.push_back(Ptr<IObject>(p));
  p->Set_PickList("\"petrov=Петров\",\"ivanov=Иванов\"");
  auto perform = [&](int state) {
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}, {"Состояние", Variant(state)}});
    CreateController(kUserCheck)->Perform(bag.get());
  };
  perform(1);
  EXPECT_EQ(p->Get_Value().AsInt(), 1);
  EXPECT_TRUE(p->Get_ReadOnly());
  EXPECT_EQ(p->Get_CheckState(), 1);
  EXPECT_FALSE(p->Get_PropertyValue("ЭтоСписок").AsBool());
  perform(0);
  EXPECT_EQ(p->Get_Value().AsString(), "");
  EXPECT_FALSE(p->Get_ReadOnly());
  EXPECT_TRUE(p->Get_PropertyValue("ЭтоСписок").AsBool());
  p->Set_PickList("");
  p->Set_PickList("\"sidorova=Сидорова\"");
  perform(1);
  EXPECT_EQ(p->Get_Value().AsInt(), -1);
}

}  // namespace
}  // namespace vt

#undef POP
