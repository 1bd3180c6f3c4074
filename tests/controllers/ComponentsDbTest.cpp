// Components from descriptions over the demo database, reached the way the
// engine reaches them (the layers manager's start-up, the object factory,
// the registered controllers): named formulas, object binds, block
// descriptors with replacements, extensions and settings layers, and the
// extensions of layer and field descriptions and of system data.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/foundation/BlockDescriptors.h"
#include "lib/foundation/NamedFormulas.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/NamedFormulaEntry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"

namespace vt {
namespace {

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

struct Sql : demotest::DemoDbSuite {
  using demotest::DemoDbSuite::Exec;
};

void Field(int id, int layer, const char* name, int nk, const char* label = nullptr, const char* formula = nullptr) {
  Sql::Exec(
      "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, NaturalKey, "
      "Formula1, FieldPosition) values (" +
      std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + (label ? label : name) +
      "', 'StrField0" + std::to_string(id % 10) + "', 3, 0, " + (nk ? std::to_string(nk) : "null") + ", " +
      (formula ? "'" + std::string(formula) + "'" : "null") + ", " + std::to_string(id % 100) + ")");
}

// One record of the field extensions: alias, field, label, formula, key
// position, priority, adding.
void FieldExtension(int id, const char* alias, const char* field, const char* label, const char* formula,
                    const char* nkPos, int priority, const char* role = "null") {
  auto text = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("null"); };
  Sql::Exec(
      "insert into LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField02, IntField00, "
      "IntField01, IntField04) values (" +
      std::to_string(id) + ", 8150240, '" + alias + "', '" + field + "', " + text(label) + ", " + text(formula) + ", " +
      (nkPos ? nkPos : "null") + ", 0, " + std::to_string(priority) + ", " + role + ")");
}

class ComponentsDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Replacements: A -> B -> C (B -> C keeps the old connections), a
    // chain leading back, one switched off, one to a bind.
    auto replacement = [](int id, const char* from, const char* to, int useOld, const char* off) {
      Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, "
           "StrField02) values (" +
           std::to_string(id) + ", 8150120, " + std::to_string(id) + ", 8151020, '" + from + "', '" + to + "', " +
           std::to_string(useOld) + ", " + (off ? "'" + std::string(off) + "'" : std::string("null")) + ")");
    };
    replacement(8155001, "Тест.А", "Тест.Б", 0, nullptr);
    replacement(8155002, "Тест.Б", "Тест.В", 1, "0");
    replacement(8155003, "Тест.Х", "Тест.У", 0, nullptr);
    replacement(8155004, "Тест.У", "Тест.Х", 0, nullptr);
    replacement(8155005, "Тест.Выкл", "Тест.Другой", 0, "1");
    replacement(8155006, "Тест.ЗаменаСвязи", "Демо.Связь", 0, nullptr);
    // An extension of the bind "Демо.Связь": a value written into its cache.
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, IntField02) values "
         "(8155010, 8150140, 8155010, 8151020, 'Демо.Связь', 0)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values "
         "(8155011, 37033, 8155011, 8155010, 'Кэш.Метка', 'из расширения')");
    // Binds whose child binds lead back; a child fed by a path of two steps.
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00) values "
         "(8155020, 37038, 8155020, 8151000, 'Тест.Цикл1')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00) values "
         "(8155021, 37038, 8155021, 8151000, 'Тест.Цикл2')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values "
         "(8155022, 8150060, 8155022, 8155020, 8155021, 1)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values "
         "(8155023, 8150060, 8155023, 8155021, 8155020, 1)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00) values "
         "(8155024, 37038, 8155024, 8151000, 'Тест.ДваШага')");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) values "
         "(8155025, 8150060, 8155025, 8155024, 8151011, 1)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) values "
         "(8155026, 8150080, 8155026, 8155025, 'Строки', 'Заявка.Вложенный')");

    // Aspect connections of one component: one attached, one switched off,
    // one whose context does not hold here.
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04) "
         "values (8155050, 37035, 8155050, 8155049, 8151010, null, 0, 3)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04) "
         "values (8155051, 37035, 8155051, 8155049, 8151010, null, 1, 2)");
    Exec("insert into LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField01, IntField03, IntField04) "
         "values (8155052, 37035, 8155052, 8155049, 8151010, 'Тест.НеЗадано=1', 0, 1)");
    // Field extensions over three test layers.
    for (int layer : {8155100, 8155110, 8155120})
      Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(layer) +
           ", 'Тест', 1, 'LayerData', 'Тест.Слой" + std::to_string(layer) + "')");
    Field(8155101, 8155100, "К1", 1);
    Field(8155102, 8155100, "К2", 2);
    Field(8155103, 8155100, "К3", 3);
    Field(8155111, 8155110, "К1", 1);
    Field(8155112, 8155110, "К2", 2);
    Field(8155113, 8155110, "К3", 3);
    Field(8155114, 8155110, "Ф", 0);
    Field(8155121, 8155120, "Поле", 0, "Исходная", "a+b");
    FieldExtension(8155131, "Тест.Слой8155100", "К2", nullptr, nullptr, "0", 1);
    FieldExtension(8155132, "Тест.Слой8155110", "Ф", nullptr, nullptr, "1", 1);
    FieldExtension(8155133, "Тест.Слой8155120", "Поле", "десять", "<!--NULL-->", nullptr, 10);
    FieldExtension(8155134, "Тест.Слой8155120", "Поле", "пять", nullptr, nullptr, 5);
    FieldExtension(8155135, "Тест.Слой8155120", "Поле", nullptr, nullptr, nullptr, 1);
    FieldExtension(8155136, "Тест.Слой8155120", "Новое", "Добавленное", nullptr, nullptr, 1, "0");
    // A system-data reference row whose extension alias would select every
    // layer if it were spliced into the statement.
    Exec("insert into LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, IntField00, "
         "IntField01) values (8155140, 8150260, 'Тест.Инъекция', 'A'') or (''1''=''1', 'Ключ', 'Ключ,Значение', 0, "
         "1)");
  }

  void SetUp() override {
    DemoDbSuite::SetUp();
    dialogs_ = NewScriptedDialogs();
    SetDialogs(dialogs_);
  }
  void TearDown() override {
    SetDialogs(nullptr);
    DemoDbSuite::TearDown();
  }

  // The field rows of a layer as the manager describes it.
  struct FieldRow {
    std::string label;
    Variant nk, flags, save, hidden, formula;
  };
  std::map<std::string, FieldRow> FieldsOf(int layerId) {
    Ptr<ILayerDescription> d = manager_->DescriptionCopy(layerId, false);
    TStaticSet* data = d->GetFieldsDescription()->GetData();
    std::map<std::string, FieldRow> out;
    for (data->First(); !data->Eof(); data->Next())
      out[data->FieldByName("FieldName")->AsString()] = {
          data->FieldByName("DisplayLabel")->AsString(), data->FieldByName("NaturalKey")->Value(),
          data->FieldByName("FieldFlags")->Value(),      data->FieldByName("SaveIntoDB")->Value(),
          data->FieldByName("Hidden")->Value(),          data->FieldByName("Formula1")->Value()};
    return out;
  }

  Ptr<IScriptedDialogs> dialogs_;
};

// ---- named formulas ----------------------------------------------------------------

TEST_F(ComponentsDbTest, NamedFormulasOfARecord) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {"Номер"}, {"З-001"});
  Ptr<INamedFormula> formula;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<INamedFormula>("СуммаСНДС", formula));
  Variant value;
  // The object of a formula on a record: the layer, its fields under "Поле".
  Ptr<IInterface> record = LayerRecordFormulaObject(layer);
  formula->Calculate(record, value);
  EXPECT_DOUBLE_EQ(value.AsDouble(), 180000.0);
  EXPECT_EQ(Query<IObject>(formula)->ToString(), "СуммаСНДС: СуммаЗаявки*1.2");
  // Every lookup builds the formula again.
  Ptr<INamedFormula> again;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<INamedFormula>("суммасндс", again));
  EXPECT_NE(again.get(), formula.get());

  // The controller with a method by name; an unknown method names itself.
  Ptr<IParamValues> bag = NewParams({{"Формула", Variant("Поле.Сумма")},
                                     {"ИмяВычислителя", Variant("Путь")},
                                     {"ИсходныйОбъект", Variant(record)}});
  CreateController(kCalcFormulaControllerName)->Perform(bag.get());
  EXPECT_DOUBLE_EQ(bag->Get_Value(kResultParam).AsDouble(), 150000.0);
  bag->Set_Value("ИмяВычислителя", Variant("Нет"));
  EXPECT_EQ(ErrorOf([&] { CreateController(kCalcFormulaControllerName)->Perform(bag.get()); }),
            "TCalcFormulaWithCalculator: не найдено описание вычислителя формул: Нет");
  // The test controller with an empty formula computes and shows nothing.
  Ptr<IParamValues> empty = NewParams({{"Формула", Variant("")}, {"ИмяВычислителя", Variant("Путь")}});
  CreateController(kTestFormulaControllerName)->Perform(empty.get());
  EXPECT_FALSE(empty->CheckValue(kResultParam));
  EXPECT_TRUE(dialogs_->Journal().empty());

  // The factory lists the formulas.
  auto names = ObjectFactory().GetFactory(kNamedFormulaFactoryName)->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "СуммаЗаявки"), names.end());
}

// The two factories answer under their captions too: "Caption.Name" is the
// formula, or the task computing it with no object.
TEST_F(ComponentsDbTest, NamedFormulaFactoriesAnswerUnderTheirCaptions) {
  Ptr<INamedFormula> formula = ObjectFactory().GetObjectAs<INamedFormula>("ИменованныеФормулы.СуммаСНДС");
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->GetName(), "СуммаСНДС");
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<INamedFormula>("ИменованныеФормулы.СуммаЗаявки", formula));
  EXPECT_EQ(formula->GetName(), "СуммаЗаявки");
  Ptr<IFormulaCalculateTask> task = ObjectFactory().GetObjectAs<IFormulaCalculateTask>("ЗадачиВычисленияФормул.СуммаСНДС");
  ASSERT_TRUE(task);
  EXPECT_FALSE(ObjectFactory().GetObject("ИменованныеФормулы.НетТакойФормулы"));
  EXPECT_FALSE(ObjectFactory().GetObject("ЗадачиВычисленияФормул.НетТакойФормулы"));
}

// ---- binds ------------------------------------------------------------------------------

class TNode : public TBaseObject {
 public:
  explicit TNode(std::string name) { Set_ObjectName(std::move(name)); }
};

TEST_F(ComponentsDbTest, BindsFromDescriptions) {
  Ptr<IObjectsBind> first, second;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>("Демо.Связь", first));
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>("Демо.Связь", second));
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->ObjectNames(), std::vector<std::string>{"Заявка"});
  Ptr<IList> children = first->Get_ChildObjectsBind();
  ASSERT_EQ(children->Count(), 1);
  Ptr<IChildObjectsBind> child = children->Get(0).AsItf<IChildObjectsBind>();
  EXPECT_EQ(child->BindClass(), "Демо.СвязьСтрок");

  // The child's end follows the parent's end it hangs on.
  Ptr<IObject> request(Make<TNode>("Заявка"));
  first->Set_Obj("Заявка", Ptr<IInterface>(request));
  EXPECT_EQ(Query<IObject>(child->Bind()->Get_Obj("Строки")).get(), request.get());
  EXPECT_TRUE(first->Connect());

  // Paths through "Элемент": a count, an index, a child's name.
  const Variant self{Ptr<IInterface>(first)};
  EXPECT_EQ(FindValueInObjects(self, "Элемент.Количество").AsInt(), 1);
  EXPECT_EQ(Query<IObjectsBind>(FindValueInObjects(self, "Элемент.0").AsInterface()).get(), child->Bind().get());
  EXPECT_EQ(Query<IObjectsBind>(FindValueInObjects(self, "Элемент.\"Демо.СвязьСтрок\"").AsInterface()).get(),
            child->Bind().get());
  EXPECT_TRUE(FindValueInObjects(self, "Элемент.5").IsClear());
  // The extension of "Демо.Связь" wrote into its cache.
  EXPECT_EQ(FindValueInObjects(self, "Кэш.Метка").AsString(), "из расширения");
  first->Disconnect();

  // A child fed by a path of two steps is refreshed by its first name.
  Ptr<IObjectsBind> twoSteps;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>("Тест.ДваШага", twoSteps));
  Ptr<IObject> nested(Make<TNode>("Вложенный"));
  Ptr<IParamValues> holder = NewParams({{"Вложенный", Variant(Ptr<IInterface>(nested))}});
  twoSteps->Set_Obj("Заявка", Ptr<IInterface>(holder));
  Ptr<IChildObjectsBind> fed = twoSteps->Get_ChildObjectsBind()->Get(0).AsItf<IChildObjectsBind>();
  EXPECT_EQ(Query<IObject>(fed->Bind()->Get_Obj("Строки")).get(), nested.get());
  // A path that finds no object puts nil.
  twoSteps->Set_Obj("Заявка", Ptr<IInterface>(NewParams({{"Вложенный", Variant("текст")}})));
  EXPECT_FALSE(fed->Bind()->Get_Obj("Строки"));
}

TEST_F(ComponentsDbTest, AspectsAttachDescribedBinds) {
  Ptr<ILayerEntityListEx> list = SystemLayersEntityManager()->GetEntities(kAspectConnectDefAlias);
  ASSERT_TRUE(list);
  Ptr<IList> aspects = list->MatchList("ИДЗаголовка", "8155049");
  ASSERT_EQ(aspects->Count(), 3);
  Ptr<TEventedObject> component = Make<TEventedObject>();
  Ptr<IList> before(Make<TArrayList>());
  Ptr<IParamValues> bag = NewParams({{"Аспекты", Variant(aspects)},
                                     {"Объект", Variant(Ptr<IInterface>(static_cast<IObject*>(component.get())))},
                                     {"Подключения", Variant(before)}});
  CreateController(kConnectAspectsControllerName)->Perform(bag.get());
  EXPECT_EQ(component->AspectCount(), 1);
  // An existing list of connections is appended to, not replaced.
  EXPECT_EQ(bag->Get_Value("Подключения").AsItf<IList>().get(), before.get());
  component->Finalize();
}

// A bind attached as an aspect answers its object as its owner without
// keeping it, and goes with it: finalized when the object is finalized or
// the aspect removed.
TEST_F(ComponentsDbTest, AspectBindAnswersItsObjectAndGoesWithIt) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "object finalized");
    Ptr<TEventedObject> component = Make<TEventedObject>();
    Ptr<IInterface> object(static_cast<IObject*>(component.get()));
    Ptr<IObjectsBind> bind;
    ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>("Демо.Связь", bind));
    EXPECT_FALSE(bind->Get_Obj("Объект"));
    component->AddAspect(Ptr<IInterface>(Query<IEventedObject>(bind)));
    const Variant owner = FindValueInObjects(Variant(Ptr<IInterface>(bind)), "Объект");
    ASSERT_TRUE(owner.IsInterface());
    EXPECT_EQ(Query<IObject>(owner.AsInterface()).get(), Query<IObject>(object).get());
    if (removed)
      component->RemoveAspect(Ptr<IInterface>(Query<IEventedObject>(bind)));
    else
      component->Finalize();
    EXPECT_TRUE(Query<IObject>(bind)->Finalized());
    EXPECT_FALSE(bind->Get_Obj("Объект"));
    component->Finalize();
  }
}

TEST_F(ComponentsDbTest, BindsLeadingBackAreRefused) {
  Ptr<IObjectsBind> bind;
  const std::string error = ErrorOf([&] { ObjectFactory().CreateObjectGetItf<IObjectsBind>("Тест.Цикл1", bind); });
  EXPECT_NE(error.find("\"Тест.Цикл1\""), std::string::npos) << error;
  Ptr<IParamValues> bag = NewParams({{"ИмяАспекта", Variant("Тест.Цикл2")}, {"Объект", Variant(NewParams())}});
  const std::string aspect = ErrorOf([&] { CreateController(kConnectAspectControllerName)->Perform(bag.get()); });
  EXPECT_NE(aspect.find("\"Тест.Цикл2\""), std::string::npos) << aspect;
  bag->Set_Value("ИмяАспекта", Variant("Нет.Такого"));
  EXPECT_EQ(ErrorOf([&] { CreateController(kConnectAspectControllerName)->Perform(bag.get()); }),
            "Не могу получить описание аспекта \"Нет.Такого\"");
}

// ---- block descriptors, replacements, settings ------------------------------------

TEST_F(ComponentsDbTest, BlockDescriptorsAndReplacements) {
  Ptr<IObjectFactory> blocks = ObjectFactory().GetFactory(kBlockDescriptorsFactoryName);
  ASSERT_TRUE(blocks);
  EXPECT_TRUE(blocks->ClassSupported("демо"));
  EXPECT_FALSE(blocks->ClassSupported("Нет"));
  Ptr<IBlockDescriptorDef> demo = Query<IBlockDescriptorDef>(blocks->CreateObject("Демо", nullptr));
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->Get_PropertiesClass(), "Демо.Настройки");
  ASSERT_EQ(demo->Get_Blocks()->Count(), 1);
  EXPECT_EQ(demo->Get_Blocks()->Get(0).AsItf<IBlockDef>()->Get_Descriptor()->Get_Name(), "Демо");

  Ptr<IComponentReplacementService> service = ComponentReplacementService();
  ASSERT_TRUE(service);
  bool useOld = false;
  EXPECT_EQ(service->GetReplacementFor("Тест.А", useOld), "Тест.В");
  EXPECT_TRUE(useOld);  // the flag of B -> C
  useOld = true;
  EXPECT_EQ(service->GetReplacementFor("Тест.Выкл", useOld), "Тест.Выкл");  // "Отключить" = "1"
  EXPECT_TRUE(useOld);
  EXPECT_EQ(ErrorOf([&] { service->GetReplacementFor("Тест.Х", useOld); }),
            "Замены компонентов образуют цикл: Тест.Х -> Тест.У -> Тест.Х");
  // A replaced name creates its replacement.
  Ptr<IObjectsBind> bind;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IObjectsBind>("Тест.ЗаменаСвязи", bind));
  EXPECT_EQ(Query<IObject>(bind)->Get_ObjectName(), "Демо.Связь");

  // The settings layer of the block, by context.
  EXPECT_EQ(ContextualProperties::Lookup("Демо.Приветствие", Variant("Кельв")).AsString(), "Добрый день");
  EXPECT_EQ(ContextualProperties::Lookup("Демо.Приветствие", Variant()).AsString(), "Здравствуйте");
}

// ---- layer extensions --------------------------------------------------------------

TEST_F(ComponentsDbTest, FieldExtensions) {
  auto demo = FieldsOf(1000);
  EXPECT_EQ(demo["Наименование"].label, "Статья расходов");
  EXPECT_EQ(demo["Наименование"].flags.AsInt() & 256, 256);

  // Priorities 10 and 5: the values of 5 stay; a null value keeps;
  // "<!--NULL-->" clears.
  auto priorities = FieldsOf(8155120);
  EXPECT_EQ(priorities["Поле"].label, "пять");
  EXPECT_TRUE(priorities["Поле"].formula.IsClear());
  // An appended field.
  ASSERT_TRUE(priorities.count("Новое"));
  EXPECT_EQ(priorities["Новое"].label, "Добавленное");
  EXPECT_EQ(priorities["Новое"].flags.AsInt() & 16, 16);
  EXPECT_EQ(priorities["Новое"].save.AsInt(), 1);
  EXPECT_EQ(priorities["Новое"].hidden.AsInt(), 0);

  // Natural-key positions.
  auto keyA = FieldsOf(8155100);
  EXPECT_EQ(keyA["К1"].nk.AsInt(), 1);
  EXPECT_TRUE(keyA["К2"].nk.IsClear());
  EXPECT_EQ(keyA["К3"].nk.AsInt(), 2);
  auto keyB = FieldsOf(8155110);
  EXPECT_EQ(keyB["Ф"].nk.AsInt(), 4);
  EXPECT_EQ(keyB["К3"].nk.AsInt(), 3);
  // Nothing of it reached the database, and nothing was reported.
  EXPECT_TRUE(dialogs_->Journal().empty());
  Ptr<ILayerDescription> d = manager_->DescriptionCopy(1000, false);
  EXPECT_FALSE(d->GetFieldsDescription()->GetData()->UpdatesPending());
}

// Every value of the rows of a layer's description and of its fields, by
// column name (the identifiers of fields that extensions append are made
// afresh by each reading).
std::string DescriptionText(ILayerDescription& d) {
  std::string text;
  auto rows = [&](TStaticSet& data) {
    for (data.First(); !data.Eof(); data.Next()) {
      for (int i = 0; i < data.FieldCount(); ++i) {
        TField* f = data.Fields(i);
        const bool appendedID = f->FieldName() == "ID" && !f->IsNull() && f->AsLargeInt() < 0;
        text += f->FieldName() + "=" + (f->IsNull() ? "<null>" : appendedID ? "<new>" : f->AsString()) + ";";
      }
      text += "\n";
    }
  };
  rows(*d.GetData());
  text += "--\n";
  rows(*d.GetFieldsDescription()->GetData());
  return text;
}

TEST_F(ComponentsDbTest, ALayerDescribedAloneIsDescribedAsAmongAllLayers) {
  // Plain, with field extensions of priorities and an appended field, with
  // natural-key positions, and the layer of field extensions itself.
  const int layers[] = {1000, 8155120, 8155100, 8155110, 8150240};
  manager_->RefreshCache();
  std::vector<std::string> alone;
  for (int id : layers) alone.push_back(DescriptionText(*manager_->DescriptionCopy(id, false)));
  Ptr<TStaticSet> all = manager_->GetLayersDescription();
  ASSERT_TRUE(all);
  EXPECT_GT(all->RecordCount(), 100);
  for (std::size_t i = 0; i < std::size(layers); ++i) {
    EXPECT_NE(alone[i].find("RecordIndex=" + std::to_string(layers[i])), std::string::npos) << layers[i];
    EXPECT_EQ(DescriptionText(*manager_->DescriptionCopy(layers[i], false)), alone[i]) << layers[i];
  }
  // A layer that is not there is looked for again on the next use.
  EXPECT_EQ(ErrorOf([&] { manager_->DescriptionCopy(99999999, false); }),
            "TLayersManager.AddPrototype: не найдено описание слоя с идентификатором 99999999");
  EXPECT_TRUE(dialogs_->Journal().empty());
}

TEST_F(ComponentsDbTest, ExtensionsChangedInTheDatabaseCountForEveryLayerAfterARefresh) {
  manager_->RefreshCache();
  EXPECT_EQ(FieldsOf(8155100)["К1"].label, "К1");
  EXPECT_EQ(FieldsOf(8155110)["К1"].label, "К1");
  // One new record for each layer: every layer described after the
  // refresh takes its own, the layers of other records keep theirs.
  FieldExtension(8155137, "Тест.Слой8155100", "К1", "первое", nullptr, nullptr, 1);
  FieldExtension(8155138, "Тест.Слой8155110", "К1", "второе", nullptr, nullptr, 1);
  manager_->RefreshCache();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FieldsOf(8155110)["К1"].label, "второе") << round;
    EXPECT_EQ(FieldsOf(8155100)["К1"].label, "первое") << round;
    EXPECT_EQ(FieldsOf(8155100)["К2"].label, "К2") << round;
    EXPECT_EQ(FieldsOf(8155120)["Поле"].label, "пять") << round;
    EXPECT_EQ(FieldsOf(1000)["Наименование"].label, "Статья расходов") << round;
  }
  Exec("delete from LayerData where ID in (8155137, 8155138)");
  manager_->RefreshCache();
  EXPECT_EQ(FieldsOf(8155100)["К1"].label, "К1");
  EXPECT_EQ(FieldsOf(8155110)["К1"].label, "К1");
  EXPECT_TRUE(dialogs_->Journal().empty());
}

TEST_F(ComponentsDbTest, SystemDataExtensions) {
  // The properties layer got its row when the manager started.
  EXPECT_EQ(SystemProperties::Get("Демо.Расширение"), "Строка добавлена расширением");
  EXPECT_EQ(SystemProperties::Get("Установка.Название"), "Демонстрационная база");

  // An alias that would change the statement matches nothing.
  auto target = Make<TStaticSet>();
  target->AddFieldDef("Ключ", TFieldType::ftString, 255);
  target->AddFieldDef("Значение", TFieldType::ftString, 255);
  target->Open();
  target->SetQueryManager(manager_->GetQueryManager());
  EXPECT_FALSE(CustomizeLayerDescription_Extensions(-1, *target, "Тест.Инъекция", false));
  EXPECT_EQ(target->RecordCount(), 0);
  EXPECT_FALSE(CustomizeLayerDescription_Extensions(-1, *target, "A') or ('1'='1", false));
  EXPECT_EQ(target->RecordCount(), 0);
  EXPECT_TRUE(dialogs_->Journal().empty());
}

}  // namespace
}  // namespace vt
