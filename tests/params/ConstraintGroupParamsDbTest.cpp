// The group parameter over a demo database file through the layers manager
// and the registered names: its children per groupable field (roles -1 and 5
// never, hidden fields only with the user option), one "$GroupClause" per
// collection, the mapping text of the children's words, and a layer opened
// with that result regrouped in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/ConstraintGroupParams.h"
#include "lib/params/ConstraintParams.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/IniFile.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

// Group parameters are made in two ways, through the registered add controller or by hand, and the
// registered result controller turns their children's words into a mapping text. The fixture
// writes one small layer into a demo database in the first SetUp of the suite, and the later tests
// reuse that file with a newly started manager. Controllers get their input in a bag: AddGroup
// puts a group into a collection, GroupOf reads it back, and Run performs the result controller
// and reads the text from the group's own value. Because the file is shared, a test that changes
// demo rows has to put them back. The last test carries the text on into an opened layer.
const bool kOffscreenConstraintGroupParamsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kAdd = "Платформа.ПараметрыОграничений.Параметр.Группировка.ДобавитьПараметр";
const std::string kResult = "Платформа.ПараметрыОграничений.Параметр.Группировка.ПолучитьРезультат";
// The same number stands as plain digits in the SQL of SetUp and as a text in one test, so the
// three have to change together.
constexpr int kTestLayerId = 8699900;

class ConstraintGroupParams : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("constraint-group-params");
    // The flag is static and outlives a run of the suite. When the suite is repeated in one
    // process, the new file must be seeded again.
    seeded_ = false;
  }
  void SetUp() override {
    Start(path_, VANTOR_DEMO_CONFIG);
    // Seeding waits for the first SetUp because Exec works through manager_, which the static
    // suite setup does not have.
    if (!seeded_) {
      // A layer of its own: a key, a sum, a text, a hidden text, a field of
      // role 5 and one of role -1, and three rows.
      Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
           "VALUES (8699900, 'Группировка', 1, 'LayerData', 0, 0, 'Тест.Группировка', 0)");
      // Field c has an empty label, so its display name has to come from the field name. In h the
      // last column marks the field hidden, and k and m differ from the rest by their role column,
      // 5 and -1.
      const char* fields[] = {
          "(8699901, 8699900, 'a', 'Ключ a', 'IntField00', 1, 1, NULL, 10, 0)",
          "(8699902, 8699900, 'b', 'Сумма b', 'FloatField00', 2, 2, NULL, 20, 0)",
          "(8699903, 8699900, 'c', '', 'StrField00', 3, 0, 20, 30, 0)",
          "(8699904, 8699900, 'h', 'Скрытое', 'StrField01', 3, 0, 20, 40, 1)",
          "(8699905, 8699900, 'k', 'Роль 5', 'StrField02', 3, 5, 20, 50, 0)",
          "(8699906, 8699900, 'm', 'Роль -1', 'IntField01', 1, -1, NULL, 60, 0)"};
      for (const char* f : fields)
        Exec(std::string("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, "
                         "FieldRole, FieldSize, FieldPosition, Hidden) VALUES ") +
             f);
      // The key column holds 1, 1 and 2 and the sum column 10, 5 and 7, so grouping by a gives two
      // rows with the sums 15 and 7.
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, StrField00) VALUES (8699911, 8699900, 1, 10, 'x')");
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, StrField00) VALUES (8699912, 8699900, 1, 5, 'y')");
      Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, FloatField00, StrField00) VALUES (8699913, 8699900, 2, 7, 'z')");
      seeded_ = true;
      // The manager was started before these rows existed, so it starts again before a test asks
      // for the layer.
      Restart();
    }
  }
  void TearDown() override {
    // Finalizing comes before the base TearDown, while the objects' surroundings still stand.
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
  Ptr<IParamDescription> Bare(const std::string& name, const Variant& value = Variant()) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    p->Set_Name(name);
    // A clear value skips Set_Value altogether, so the parameter stays as it was constructed.
    if (!value.IsClear()) p->Set_Value(value);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }
  Ptr<IConstraintParams> NewCollection() {
    auto made = Make<TConstraintParams>();
    Ptr<IConstraintParams> c(made);
    made_.push_back(Ptr<IObject>(c));
    return c;
  }
  // Adds the group parameter through its registered name.
  void AddGroup(const Ptr<IConstraintParams>& c, const Variant& layerId) {
    // The view entry is given as an explicit null. Leaving it out is an error, as the end of the
    // field test shows, while null is accepted.
    Ptr<IParamValues> bag = NewParams({{"ПараметрСлой", Variant(Bare("$Layer", layerId))},
                                       {"КоллекцияПараметров", Variant(c)},
                                       {"Представление", Variant::Null()}});
    CreateController(kAdd)->Perform(bag.get());
  }
  static Ptr<IParamDescription> GroupOf(const Ptr<IConstraintParams>& c) {
    return c->Get_PropertyValue("$GroupClause").AsItf<IParamDescription>();
  }
  static std::vector<std::string> ChildNames(IParamDescription& group) {
    std::vector<std::string> names;
    Ptr<IList> list = group.Get_ChildParamsList();
    // The list is tested inside the loop condition, so a group without a child list gives no names
    // instead of a crash.
    for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->Get(i).AsItf<IParamDescription>()->Get_Name());
    return names;
  }
  // A group parameter with the children (field, type, word) and the check.
  Ptr<IParamDescription> Group(const std::vector<std::tuple<std::string, int, Variant>>& children, int check = 1) {
    Ptr<IParamDescription> group = Bare("$GroupClause");
    group->Set_CheckState(check);
    for (const auto& [field, type, word] : children) {
      Ptr<IParamDescription> child = group->CreateChildParam("$GroupClause." + field);
      // This label is the text by which the refusal message names the field, for example "Поле x".
      child->Set_DisplayName("Поле " + field);
      // The type travels in the child's context, the same place where the add controller leaves
      // it.
      child->Get_Context()->SetValue("FieldType", Variant(type));
      if (!word.IsClear()) child->Set_Value(word);
    }
    return group;
  }
  // The text comes back as the group's new value and not through the bag, so the helper also
  // checks that no "Результат" entry appeared.
  static std::string Run(const Ptr<IParamDescription>& group) {
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(group)}});
    CreateController(kResult)->Perform(bag.get());
    EXPECT_FALSE(bag->CheckValue("Результат"));
    return group->Get_Value().AsString();
  }
  // An empty return stands for a call that did not throw. An exception not derived from
  // std::exception passes through and fails the test.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  static std::string path_;
  static bool seeded_;
  std::vector<Ptr<IObject>> made_;
};

std::string ConstraintGroupParams::path_;
bool ConstraintGroupParams::seeded_ = false;

// Key fields are gathered in front as "keys=", joined by commas and closed by a semicolon;
// aggregates follow, separated by semicolons. With a as key, b as sum and c as count this gives
// "keys=a;b=sum(b);c=COUNT(*)". Keys alone keep the closing semicolon, "keys=a,b;", and without
// keys the prefix is left out.
TEST_F(ConstraintGroupParams, WordsGiveKeysAndAggregatesInChildOrder) {
  struct Case {
    std::vector<std::tuple<std::string, int, Variant>> children;
    // With 0 the group is off, and even valid words give an empty text.
    int check;
    std::string expected;
  } cases[] = {
      {{{"a", 1, Variant("Ключ")}, {"b", 2, Variant("Сумма")}, {"c", 3, Variant("Счетчик")}}, 1,
       "keys=a;b=sum(b);c=COUNT(*)"},
      {{{"b", 2, Variant("Сумма")}, {"c", 3, Variant("Максимум")}}, 1, "b=sum(b);c=max(c)"},
      {{{"a", 1, Variant("Ключ")}, {"b", 2, Variant("Ключ")}}, 1, "keys=a,b;"},
      {{{"a", 1, Variant("")}, {"b", 2, Variant("Нечто")}, {"c", 3, Variant::Null()}, {"d", 3, Variant()}}, 1, ""},
      {{{"a", 1, Variant("Ключ")}, {"b", 2, Variant("Сумма")}}, 0, ""},
      {{{"a", 4, Variant("Среднее")}, {"b", 15, Variant("Произведение")}, {"c", 3, Variant("Минимум")}}, 1,
       "a=avg(a);b=MUL(b);c=min(c)"},
      {{{"a", 3, Variant("Первое")}, {"b", 3, Variant("Последнее")}, {"c", 3, Variant("ЧерезЗапятую")}}, 1,
       "a=a;b=b;c=LIST(c)"},
      // The word is the value's text: a number is no word.
      {{{"a", 1, Variant(5)}, {"b", 2, Variant("ключ")}}, 1, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    Ptr<IParamDescription> group = Group(c.children, c.check);
    // The old text makes an empty expectation meaningful: the controller must overwrite the value
    // and not merely leave it alone.
    group->Set_Value(Variant("старое"));
    EXPECT_EQ(Run(group), c.expected) << "case " << n;
    ++n;
  }
}

// The types tried here are refused for both words, while the table above accepts the average on
// type 4 and the product on type 15.
TEST_F(ConstraintGroupParams, AverageOrProductOnANonNumericFieldIsRefused) {
  for (const char* word : {"Среднее", "Произведение"})
    for (int type : {3, 5, 8, 13}) {
      Ptr<IParamDescription> group = Group({{"a", 1, Variant("Ключ")}, {"x", type, Variant(word)}});
      group->Set_Value(Variant("старое"));
      EXPECT_EQ(ErrorOf([&] { Run(group); }),
                "Ошибка при группировке. Для поля Поле x выбрана неподходящая функция")
          << word << " " << type;
      // Neither the old text nor a partial "keys=a" survives the error, although the key child
      // before the bad one is valid.
      EXPECT_EQ(group->Get_Value().AsString(), "") << word << " " << type;
    }
  // A child without a type is no number either.
  Ptr<IParamDescription> group = Bare("$GroupClause");
  group->Set_CheckState(1);
  // The child is made directly because the Group helper would store a type for it.
  group->CreateChildParam("$GroupClause.z")->Set_Value(Variant("Среднее"));
  EXPECT_NE(ErrorOf([&] { Run(group); }), "");
  // The group parameter is required.
  Ptr<IParamValues> bag = NewParams();
  EXPECT_NE(ErrorOf([&] { CreateController(kResult)->Perform(bag.get()); }).find("Параметр"), std::string::npos);
}

TEST_F(ConstraintGroupParams, OneChildPerGroupableFieldAndOneGroupPerCollection) {
  Ptr<IConstraintParams> c = NewCollection();
  AddGroup(c, Variant(kTestLayerId));
  Ptr<IParamDescription> group = GroupOf(c);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Get_Name(), "$GroupClause");
  EXPECT_EQ(group->Get_DisplayName(), "Группировка");
  EXPECT_EQ(group->Get_Level(), 0);
  EXPECT_TRUE(group->Get_Expandable());
  EXPECT_TRUE(group->Get_Context()->Has("КоллекцияПараметров"));
  EXPECT_TRUE(group->Get_Context()->Has("ПараметрСлой"));
  EXPECT_TRUE(group->Get_Context()->Has("Представление"));
  // Fields by descending name; no hidden field, none of role 5 or -1.
  EXPECT_EQ(ChildNames(*group), (std::vector<std::string>{"$GroupClause.c", "$GroupClause.b", "$GroupClause.a"}));
  // Children are looked up by their full name, with the group's name as prefix.
  Ptr<IParamDescription> a = group->Get_ChildParams()->Get("$GroupClause.a").AsItf<IParamDescription>();
  Ptr<IParamDescription> cc = group->Get_ChildParams()->Get("$GroupClause.c").AsItf<IParamDescription>();
  EXPECT_EQ(a->Get_DisplayName(), "Ключ a");
  EXPECT_EQ(cc->Get_DisplayName(), "c");  // no label: the name
  EXPECT_EQ(a->Get_Level(), 1);
  EXPECT_EQ(a->Get_Context()->Value("FieldType").AsInt(), 1);
  EXPECT_EQ(cc->Get_Context()->Value("FieldType").AsInt(), 3);
  EXPECT_FALSE(a->Get_PickList().empty());  // from its description

  // Again: still one group parameter, a new one.
  AddGroup(c, Variant(kTestLayerId));
  Ptr<IParamDescription> again = GroupOf(c);
  ASSERT_TRUE(again);
  // The first group is still held by its pointer, so its address cannot have been reused and the
  // comparison is sound.
  EXPECT_NE(again.get(), group.get());
  EXPECT_EQ(ChildNames(*again).size(), 3u);
  // A lookup by name answers a single object, so a leftover duplicate shows up only by counting
  // the names in the result.
  int groups = 0;
  Ptr<IVariables> result = c->GetResult();
  for (int i = 0; i < result->Count(); ++i) groups += result->NameAt(i) == "$GroupClause" ? 1 : 0;
  EXPECT_EQ(groups, 1);

  // The user option shows the hidden fields too (the system fields among
  // them), still none of role 5 or -1.
  manager_->UserOptions().IniFile()->WriteBool("Vozadi", "ShowHiddenColumns", true);
  // The layer id is given as text this time and has to work like the number.
  AddGroup(c, Variant(std::string("8699900")));
  std::vector<std::string> own, all = ChildNames(*GroupOf(c));
  // The layer's own fields have one-letter names, so a name as long as "$GroupClause.a" picks them
  // out and drops longer ones such as "$GroupClause.ID".
  for (const std::string& n : all)
    if (n.size() == std::string("$GroupClause.a").size()) own.push_back(n);
  EXPECT_EQ(own, (std::vector<std::string>{"$GroupClause.h", "$GroupClause.c", "$GroupClause.b", "$GroupClause.a"}));
  EXPECT_NE(std::find(all.begin(), all.end(), "$GroupClause.ID"), all.end());

  // Without a layer the group parameter goes and none comes.
  for (Variant none : {Variant(), Variant::Null(), Variant(std::string(" "))}) {
    // A group is put in first on each turn. Its absence afterwards shows that the second call
    // removed it, for a blank text as well as for null.
    AddGroup(c, Variant(kTestLayerId));
    AddGroup(c, none);
    EXPECT_FALSE(GroupOf(c));
  }
  // Missing entries are named.
  Ptr<IParamValues> bag = NewParams({{"ПараметрСлой", Variant(Bare("$Layer", Variant(kTestLayerId)))},
                                     {"КоллекцияПараметров", Variant(c)}});
  EXPECT_NE(ErrorOf([&] { CreateController(kAdd)->Perform(bag.get()); }).find("Представление"), std::string::npos);
}

// Two demo rows hold the names of the descriptions for the group and for its children. Pointing
// the child row at an unknown name still gives a group, but an empty one; with the group row
// broken as well, no group is added.
TEST_F(ConstraintGroupParams, MissingDescriptionsSkipTheGroupOrItsChildren) {
  Exec("UPDATE LayerData SET StrField00 = 'Нет.ГруппировкаПоле' WHERE ID = 8693001");
  Restart();
  Ptr<IConstraintParams> c = NewCollection();
  AddGroup(c, Variant(kTestLayerId));
  ASSERT_TRUE(GroupOf(c));
  EXPECT_TRUE(ChildNames(*GroupOf(c)).empty());
  Exec("UPDATE LayerData SET StrField00 = 'Нет.Группировка' WHERE ID = 8693000");
  Restart();
  // A fresh collection keeps the group made earlier from being mistaken for a new one.
  Ptr<IConstraintParams> d = NewCollection();
  AddGroup(d, Variant(kTestLayerId));
  EXPECT_FALSE(GroupOf(d));
  // Both names are written back because the other tests use the same file. The next SetUp starts
  // the manager again, so no restart is needed here.
  Exec("UPDATE LayerData SET StrField00 = 'Платформа.ПараметрыОграничений.Параметр.Группировка' WHERE ID = 8693000");
  Exec("UPDATE LayerData SET StrField00 = 'Платформа.ПараметрыОграничений.Параметр.ГруппировкаПоле' WHERE ID = 8693001");
}

// The collection's result opens the layer regrouped: the description ties
// the result controller to the group row.
TEST_F(ConstraintGroupParams, TheResultRegroupsTheLayerItIsOpenedWith) {
  Ptr<IConstraintParams> c = NewCollection();
  AddGroup(c, Variant(kTestLayerId));
  Ptr<IParamDescription> group = GroupOf(c);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Get_CheckState(), 1);  // the description's
  auto child = [&](const std::string& f) {
    return group->Get_ChildParams()->Get("$GroupClause." + f).AsItf<IParamDescription>();
  };
  child("a")->Set_Value(Variant("Ключ"));
  // Field c gets no word, and so it is missing from the text expected below.
  child("b")->Set_Value(Variant("Сумма"));
  Ptr<IVariables> result = c->GetResult();
  ASSERT_TRUE(result->Has("$GroupClause"));
  EXPECT_EQ(result->Value("$GroupClause").AsString(), "keys=a;b=sum(b)");

  Ptr<ILayer> layer = Layer("Тест.Группировка");
  ASSERT_TRUE(layer);
  layer->Open(result, false);
  TStaticSet& data = *layer->GetData();
  // Ordering by the key fixes which group comes first, so the row checks below do not depend on
  // the order of grouping.
  data.SetIndexFieldNames("a");
  ASSERT_EQ(data.RecordCount(), 2);
  data.First();
  EXPECT_EQ(data.FieldByName("a")->AsInteger(), 1);
  // The rows with key 1 add up to 10 + 5.
  EXPECT_DOUBLE_EQ(data.FieldByName("b")->AsFloat(), 15.0);
  data.Next();
  EXPECT_EQ(data.FieldByName("a")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(data.FieldByName("b")->AsFloat(), 7.0);

  // The row off: an empty text, which the layer ignores.
  group->Set_CheckState(0);
  result = c->GetResult();
  EXPECT_EQ(result->Value("$GroupClause").AsString(), "");
  // The layer is requested again and opened with the empty text, and the three seeded rows come
  // back ungrouped.
  Ptr<ILayer> plain = Layer("Тест.Группировка");
  plain->Open(result, false);
  EXPECT_EQ(plain->GetData()->RecordCount(), 3);
}

}  // namespace
}  // namespace vt
