// Import schemes over the demo database: the records of the five import
// layers reached through the factories "System.ImportSchemes" and
// "System.DocsParity" and the entity lists the import unit registers at
// the layers manager's start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controllers/DemoDbSuite.h"
#include "lib/exchange/ImportDef.h"
#include "lib/foundation/ImportItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"

namespace vt {
namespace {

// What an error says, and where.
struct TErrorImportSchemesDbTest {
  std::string method, bare;
};
template <class F>
TErrorImportSchemesDbTest ErrorOfImportSchemesDbTest(F f) {
  try {
    f();
  } catch (const EBaseException& e) {
    return {e.MethodName(), e.BareMessage()};
  } catch (const std::exception& e) {
    return {"?", e.what()};
  }
  return {"", "no error"};
}

// The object a factory's child hands out.
template <class T>
Ptr<T> ChildOf(const char* factoryName, const std::string& name) {
  Ptr<IObjectFactory> f = ObjectFactory().GetFactory(factoryName);
  if (!f) return nullptr;
  Ptr<IObjectFactory> child = Query<IObjectFactory>(f->GetChild(name));
  return child ? Query<T>(child->CreateObject(name, nullptr)) : nullptr;
}

std::vector<std::string> ParityNames(const Ptr<IList>& list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto p = list->Get(i).AsItf<IDocsParityDef>()) out.push_back(p->Get_Name());
  return out;
}

class ImportSchemesDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // Schemes (ИД 2..5): one without entries, one with entries of Порядок
    // 3, 1, 2 stored in that order, one naming a parity twice, one naming
    // a parity that does not exist.
    const char* schemes[] = {
        "(8839001, 99000400, 2, 'Пустая')",
        "(8839002, 99000400, 3, 'Три')",
        "(8839003, 99000400, 4, 'Дважды')",
        "(8839004, 99000400, 5, 'Сломанная')",
        "(8839005, 99000400, 6, 'С \"кавычкой\"')",
    };
    for (const char* s : schemes) Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES ") + s);
    // Document parities 101..103; 102 is also the ИД of an area.
    const char* parities[] = {
        "(8839011, 99000402, 101, 'П1', 'Бюджет.Заявки', 'Бюджет.Заявки', 1, 0, 'Номер=1')",
        "(8839012, 99000402, 102, 'П2', 'НСИ.Организации', 'НСИ.Организации', 0, 1, NULL)",
        "(8839013, 99000402, 103, 'П3', 'НСИ.ВидыРасходов', 'НСИ.ВидыРасходов', 1, 1, NULL)",
    };
    for (const char* p : parities)
      Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, IntField01, "
                       "IntField02, StrField03) VALUES ") + p);
    // Entries: (row, ИД, scheme, parity, Порядок).
    const char* entries[] = {
        "(8839021, 99000401, 301, 3, 103, 3)", "(8839022, 99000401, 302, 3, 101, 1)",
        "(8839023, 99000401, 303, 3, 102, 2)", "(8839024, 99000401, 304, 4, 101, 1)",
        "(8839025, 99000401, 305, 4, 101, 2)", "(8839026, 99000401, 306, 5, 5, 1)",
    };
    for (const char* e : entries)
      Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField05) VALUES ") + e);
    // Areas: 201 owned by the document parity 101; 102 owned by 101 (its
    // ИД shared with the document parity П2); 203 owned by the area 102;
    // 204 owned by nothing.
    const char* areas[] = {
        "(8839031, 99000403, 201, 101, 'Строки', 'Строки')",
        "(8839032, 99000403, 102, 101, 'Итоги', 'Итоги')",
        "(8839033, 99000403, 203, 102, 'Итоги.Строки', 'Итоги.Строки')",
        "(8839034, 99000403, 204, 999, 'Нигде', 'Нигде')",
    };
    for (const char* a : areas)
      Exec(std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01) VALUES ") + a);
  }

  void SetUp() override {
    // The import unit is part of the process: its routine runs at the
    // manager's start-up.
    SetModuleInitRoutine("uImportDef", &InitModule_uImportDef);
    DemoDbSuite::SetUp();
  }

  Ptr<IImportSchemeDef> Scheme(const std::string& name) { return ChildOf<IImportSchemeDef>(kImportSchemesFactoryName, name); }
  Ptr<IDocsParityDef> Parity(const std::string& name) { return ChildOf<IDocsParityDef>(kDocsParityFactoryName, name); }

  // The area of the ИД, through the registered entity list.
  Ptr<IDocAreaParityDef> Area(int id) {
    Ptr<ILayersEntityManager> m = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
    Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kDocAreaParitiesAlias) : nullptr;
    Ptr<IEntity> found;
    if (!list || !list->FindEntity("ИД", {Variant(id)}, found)) return nullptr;
    return Query<IDocAreaParityDef>(found);
  }
};

TEST_F(ImportSchemesDbTest, DemoSchemeWithItsParitiesMappingsAndArea) {
  Ptr<IImportSchemeDef> scheme = Scheme("Импорт.Сметы");
  ASSERT_TRUE(scheme);
  EXPECT_EQ(scheme->Get_ID(), 1);
  EXPECT_EQ(scheme->Get_Name(), "Импорт.Сметы");
  // Entries are stored in the other order; Порядок decides.
  EXPECT_EQ(ParityNames(scheme->GetParities()),
            (std::vector<std::string>{"Импорт.Сметы.ВидыРасходов", "Импорт.Сметы.Заявки"}));
  Ptr<IList> entries = scheme->GetParitiesInSchemes();
  ASSERT_EQ(entries->Count(), 2);
  auto first = entries->Get(0).AsItf<IParityInSchemeDef>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Get_ID(), 22);
  EXPECT_EQ(first->Get_ParityID(), 12);
  EXPECT_EQ(first->Get_ParityName(), "Импорт.Сметы.ВидыРасходов");
  EXPECT_EQ(first->Get_AllowUpdate(), 1);
  EXPECT_EQ(first->Get_AllowInsert(), 0);
  EXPECT_EQ(first->Get_Order(), 1);

  Ptr<IDocsParityDef> requests = Parity("Импорт.Сметы.Заявки");
  ASSERT_TRUE(requests);
  EXPECT_EQ(requests->Get_ID(), 11);
  EXPECT_EQ(requests->Get_AncestorAlias(), "Бюджет.Заявки");
  EXPECT_EQ(requests->Get_SourceAlias(), "Бюджет.Заявки");
  EXPECT_EQ(requests->Get_SourceFilter(), "");
  EXPECT_FALSE(requests->Get_CaptionParity());
  Ptr<IList> mappings = requests->GetFieldsMapping();
  ASSERT_EQ(mappings->Count(), 1);
  auto number = mappings->Get(0).AsItf<IFieldsMappingDef>();
  ASSERT_TRUE(number);
  EXPECT_EQ(number->Get_AnceptorField(), "Номер");
  EXPECT_EQ(number->Get_Value(), "Номер");
  EXPECT_TRUE(number->Get_Key());
  EXPECT_EQ(number->Get_ParityID(), 11);

  Ptr<IList> areas = requests->GetChildParity();
  ASSERT_EQ(areas->Count(), 1);
  auto lines = areas->Get(0).AsItf<IDocAreaParityDef>();
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->Get_AncestorPath(), "Строки");
  EXPECT_EQ(lines->Get_SourcePath(), "Строки");
  EXPECT_EQ(lines->Get_SubSourceAlias(), "");
  auto owner = Query<IDocsParityDef>(lines->Get_CaptionParity());
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->Get_Name(), "Импорт.Сметы.Заявки");
  // An area's mappings point to it by its own ИД.
  Ptr<IList> areaMappings = lines->GetFieldsMapping();
  ASSERT_EQ(areaMappings->Count(), 1);
  EXPECT_EQ(areaMappings->Get(0).AsItf<IFieldsMappingDef>()->Get_AnceptorField(), "ВидРасходов");

  Ptr<IDocsParityDef> kinds = Parity("Импорт.Сметы.ВидыРасходов");
  ASSERT_TRUE(kinds);
  std::vector<std::pair<std::string, bool>> fields;
  Ptr<IList> kindMappings = kinds->GetFieldsMapping();
  for (int i = 0; i < kindMappings->Count(); ++i) {
    auto m = kindMappings->Get(i).AsItf<IFieldsMappingDef>();
    fields.emplace_back(m->Get_AnceptorField(), m->Get_Key());
  }
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, bool>>{{"Код", true}, {"Наименование", false}}));
  EXPECT_EQ(kinds->GetChildParity()->Count(), 0);
  EXPECT_EQ(kinds->GetConnections()->Count(), 0);
}

TEST_F(ImportSchemesDbTest, ParitiesFollowTheOrderOfTheEntries) {
  struct Case {
    const char* scheme;
    std::vector<std::string> parities;
    std::vector<int> orders;
  };
  const Case cases[] = {
      {"Пустая", {}, {}},
      {"Три", {"П1", "П2", "П3"}, {1, 2, 3}},
      {"Дважды", {"П1", "П1"}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    Ptr<IImportSchemeDef> scheme = Scheme(c.scheme);
    ASSERT_TRUE(scheme);
    EXPECT_EQ(ParityNames(scheme->GetParities()), c.parities);
    std::vector<int> orders;
    Ptr<IList> entries = scheme->GetParitiesInSchemes();
    for (int i = 0; i < entries->Count(); ++i) orders.push_back(entries->Get(i).AsItf<IParityInSchemeDef>()->Get_Order());
    EXPECT_EQ(orders, c.orders);
  }
}

TEST_F(ImportSchemesDbTest, OwnersOfAreas) {
  // Owned by a document parity.
  Ptr<IDocAreaParityDef> a201 = Area(201);
  ASSERT_TRUE(a201);
  auto doc = Query<IDocsParityDef>(a201->Get_CaptionParity());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Get_Name(), "П1");
  // Owned by the area 102, although the document parity П2 has that ИД too.
  Ptr<IDocAreaParityDef> a203 = Area(203);
  ASSERT_TRUE(a203);
  Ptr<IParityDef> owner = a203->Get_CaptionParity();
  ASSERT_TRUE(owner);
  EXPECT_FALSE(Query<IDocsParityDef>(owner));
  auto area = Query<IDocAreaParityDef>(owner);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->Get_AncestorPath(), "Итоги");
  // Children are found by the identifier alone: П2 shares the ИД 102 with
  // the area, so the area 203 is among its children as well.
  EXPECT_EQ(Parity("П2")->GetChildParity()->Count(), 1);
  EXPECT_EQ(Parity("П1")->GetChildParity()->Count(), 2);
  // An owner that is nowhere.
  Ptr<IDocAreaParityDef> a204 = Area(204);
  ASSERT_TRUE(a204);
  TErrorImportSchemesDbTest e = ErrorOfImportSchemesDbTest([&] { a204->Get_CaptionParity(); });
  EXPECT_EQ(e.method, "Get_CaptionParity");
  EXPECT_EQ(e.bare, "Невозможно найти заглавное соответствие");
}

TEST_F(ImportSchemesDbTest, NamesFoundIgnoringCaseAndMissingOnes) {
  EXPECT_EQ(Scheme("импорт.СМЕТЫ")->Get_ID(), 1);
  EXPECT_EQ(Parity("п3")->Get_ID(), 103);
  // A name holding quotes is a name like any other.
  EXPECT_EQ(Scheme("С \"кавычкой\"")->Get_ID(), 6);

  struct Case {
    const char* factory;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {kImportSchemesFactoryName, "X", "Схема импорта под названием X отсутствует"},
      {kDocsParityFactoryName, "X", "Соответствие документов под названием X отсутствует"},
      {kImportSchemesFactoryName, "Импорт.Сметы.Заявки", "Схема импорта под названием Импорт.Сметы.Заявки отсутствует"},
      {kDocsParityFactoryName, "Импорт.Сметы", "Соответствие документов под названием Импорт.Сметы отсутствует"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(c.factory);
    ASSERT_TRUE(f);
    TErrorImportSchemesDbTest e = ErrorOfImportSchemesDbTest([&] { f->GetChild(c.name); });
    EXPECT_EQ(e.method, "GetChild");
    EXPECT_EQ(e.bare, c.message);
  }
  // An entry naming a missing parity fails the scheme's parities too.
  Ptr<IImportSchemeDef> broken = Scheme("Сломанная");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->GetParitiesInSchemes()->Count(), 1);
  TErrorImportSchemesDbTest e = ErrorOfImportSchemesDbTest([&] { broken->GetParities(); });
  EXPECT_EQ(e.method, "GetParity");
  EXPECT_EQ(e.bare, "Невозможно найти соответствие ID=5");
}

TEST_F(ImportSchemesDbTest, FactoriesAreRegisteredWithTheirLayers) {
  struct Case {
    const char* factory;
    const char* alias;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {kImportSchemesFactoryName, kImportSchemesAlias, {"Импорт.Сметы", "Пустая", "Три", "Дважды", "Сломанная", "С \"кавычкой\""}},
      {kDocsParityFactoryName, kDocsParitiesAlias, {"Импорт.Сметы.Заявки", "Импорт.Сметы.ВидыРасходов", "П1", "П2", "П3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factory);
    Ptr<IObjectFactory> f = ObjectFactory().GetFactory(c.factory);
    ASSERT_TRUE(f);
    auto backed = Query<ILayerBackedFactory>(f);
    ASSERT_TRUE(backed);
    EXPECT_EQ(backed->GetComponentClassName(), c.alias);
    EXPECT_EQ(backed->GetComponentNameAttribute(), "Название");
    EXPECT_EQ(f->GetSupportedClassNames(), c.names);
  }
  // The five lists are registered under their layers.
  for (const char* alias :
       {kImportSchemesAlias, kParitiesInSchemeAlias, kFieldsMappingAlias, kDocAreaParitiesAlias, kDocsParitiesAlias})
    EXPECT_TRUE(EntityListFactory()->KnowsAlias(alias)) << alias;
}

// Over a store whose scheme layer holds no record.
class ImportSchemesEmptyDbTest : public ImportSchemesDbTest {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Exec("DELETE FROM LayerData WHERE LayerRef = 99000400");
  }
};

TEST_F(ImportSchemesEmptyDbTest, OnlyTheFactorysOwnNames) {
  auto f = ObjectFactory().GetFactoryAs<TDynamicObjectFactory>(kImportSchemesFactoryName);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->GetSupportedClassNames().empty());
  f->RegisterClass("Собственная", [](IParamValues*) { return Ptr<IInterface>(); });
  EXPECT_EQ(f->GetSupportedClassNames(), (std::vector<std::string>{"Собственная"}));
  TErrorImportSchemesDbTest e = ErrorOfImportSchemesDbTest([&] { f->GetChild("Импорт.Сметы"); });
  EXPECT_EQ(e.bare, "Схема импорта под названием Импорт.Сметы отсутствует");
}

}  // namespace
}  // namespace vt
