// The layer model's descriptions over the demo database, reached as the
// engine reaches them (the layers manager, the system-layers entity
// manager, the registered factories): enumerations, applied types by
// context, registers and their import schemes, the layers handbook,
// versions and assemblies, batch changes of classifications.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/foundation/LayerDef.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/EnumStore.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LayerBackedFactory.h"
#include "platform/dataset/StaticSet.h"

namespace vt {
namespace {

// Adds its own rows to the demo database once for the suite, then checks what the layers manager,
// the system-layers entity manager and the registered factories build from them. Typed definitions
// come through List and Find, which ask the entity manager for a list and pick an entity by its
// key; enumerations and applied types are asked of the layers manager. The inserted rows are
// shared by the tests, so an id or code changed in the set-up must be changed in the test that
// expects it. Rows such as enumeration 3000 and register 1 are not inserted here and must come
// with the demo data.
class LayerModelDefsDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    // Runs first, since the inserts below need the demo database in place.
    DemoDbSuite::SetUpTestSuite();
    // A second enumeration (bits) and a layer with both kinds of
    // enumeration fields.
    Exec("insert into Enums (ID, Name) values (3100, 'Признаки')");
    // The values of this enumeration are powers of two, so that one stored number can hold several
    // of them: 5 is 1 + 4, that is Срочно and Контроль.
    Exec("insert into EnumValues (ID, EnumRef, Val, Name) values (3101, 3100, 1, 'Срочно')");
    Exec("insert into EnumValues (ID, EnumRef, Val, Name) values (3102, 3100, 2, 'Важно')");
    Exec("insert into EnumValues (ID, EnumRef, Val, Name) values (3103, 3100, 4, 'Контроль')");
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (6600, 'Пер', 1, 'LayerData', "
         "'Тест.Перечисления')");
    // Refers to enumeration 3000 and holds one value of it, while the next field, of type 18,
    // refers to 3100 and holds a set of bits.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, "
         "FieldPosition) values (66001, 6600, 'Состояние', 'Состояние', 'IntField30', 8, 0, 3000, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, EnumRef, "
         "FieldPosition) values (66002, 6600, 'Признаки', 'Признаки', 'IntField31', 18, 0, 3100, 2)");
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31) values (660001, 6600, 2, 5)");
    // The null in the bits field covers the empty case: CalcEnums has to give an empty text for
    // it.
    Exec("insert into LayerData (ID, LayerRef, IntField30, IntField31) values (660002, 6600, 3, null)");

    // Applied types: one with a mask, one with a named context only; a
    // layer with an own mask and an empty one.
    Exec("insert into LayerFieldTypes (ID, Alias) values (4100, 'КОД')");
    // A null context marks the default row of the type. The row after it, for 'Казна', differs in
    // mask and size, so a test can tell from either which row was taken.
    Exec("insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, "
         "Context) values (4101, 4100, 'КОД', '00-00', 5, 'Символы[[0..9-]]', 3, null)");
    Exec("insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, RegExp, MasterFieldType, "
         "Context) values (4102, 4100, 'КОД', '000-0', 7, null, 3, 'Казна')");
    Exec("insert into LayerFieldTypes (ID, Alias) values (4200, 'ТОЛЬКОКАЗНА')");
    // There is no default row for type 4200, so a lookup outside 'Казна' has nothing to fall back
    // on.
    Exec("insert into LayerFieldTypesDetail (ID, RecordIndex, Alias, Mask, FieldSize, MasterFieldType, Context) "
         "values (4201, 4200, 'ТОЛЬКОКАЗНА', null, 9, 3, 'Казна')");
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (6700, 'Типы', 1, 'LayerData', "
         "'Тест.Типы')");
    // Both fields of this layer refer to type 4100. This one brings the mask '9', which the type's
    // mask must not replace; the next one has none and takes the mask of the type.
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldTypeRef, Mask, FieldPosition) values (67001, 6700, 'СвояМаска', 'СвояМаска', 'StrField29', 21, 0, "
         "4100, '9', 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldTypeRef, FieldPosition) values (67002, 6700, 'БезМаски', 'БезМаски', 'StrField28', 21, 0, 4100, 2)");

    // A register whose dimension has no fields; a cycle of subordinate
    // assemblies; a version-in-assembly without a version number, its alias
    // column required.
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20) values (660101, 99000104, 2, 'Тест.Регистр')");
    // IntField21 = 2 ties the dimension to the register with code 2 inserted just before; the
    // error about missing fields names both.
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, StrField20, StrField21) "
         "values (660102, 99000105, 9, 2, 'Пустое', null)");
    // Links 2001 back to 1002 and so closes the cycle that the walk over the versions of 1002 has
    // to survive.
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21) values (660103, 99000114, 2001, 1002)");
    Exec("insert into LayerData (ID, LayerRef, IntField20, StrField20) values (660104, 99000113, 3001, 'Слой.Х')");
    Exec("update LayerFields set Required = 1 where RecordIndex = 99000113 and FieldName = 'АлиасСлоя'");
  }

  Ptr<ILayerEntityListEx> List(const std::string& alias) {
    Ptr<ILayerEntityListEx> list = SystemLayersEntityManager()->GetEntities(alias);
    EXPECT_TRUE(list) << alias;
    return list;
  }
  // The keys go in the order of the list's key: a register takes its code, a version takes the
  // layer alias and then the number. T is the interface the caller wants the entity as.
  template <class T>
  Ptr<T> Find(const std::string& alias, std::vector<Variant> keys) {
    Ptr<IEntity> e;
    EXPECT_TRUE(List(alias)->FindByKey(keys, e)) << alias;
    return Query<T>(e);
  }
  // Keeps the order of the list, so the comparisons made with it check the order as well as the
  // values.
  static std::vector<std::string> Attrs(IList& list, const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i).AsItf<IEntity>()->Get_AttributeValue(name).AsString());
    return out;
  }
};

TEST_F(LayerModelDefsDbTest, EnumerationsAreReadOnceAndAnsweredBothWays) {
  TEnumStore& store = manager_->GetEnumStore();
  // Names are matched without regard to case, both for the enumeration here and for its values
  // further down.
  EXPECT_EQ(store.GetEnumIDByName("состоянияЗАЯВКИ"), 3000);
  EXPECT_EQ(store.GetEnumNameByID(3100), "Признаки");
  // An unknown name gives -1 rather than an error, for an enumeration and for a value alike.
  EXPECT_EQ(store.GetEnumIDByName("Нет"), -1);
  EXPECT_EQ(store.GetName("СостоянияЗаявки", 2), "Отправлена");
  EXPECT_EQ(store.GetValue(3000, "УТВЕРЖДЕНА"), 3);
  EXPECT_EQ(store.GetValue(3000, "Нет"), -1);
  EXPECT_EQ(store.GetName(3100, 4), "Контроль");
  // Taken after both enumerations have been asked for a value. Taken earlier, the count would
  // still grow and the comparisons below would fail.
  const int reads = store.ReadCount();
  // Both enumerations stay loaded: no further read.
  EXPECT_EQ(store.GetName(3000, 1), "Черновик");
  // The flag chooses which side comes first, the value (true) or the name (false). The enumeration
  // may be given by name or by id.
  EXPECT_EQ(store.GetNames(Variant("СостоянияЗаявки"), true), "1=Черновик,2=Отправлена,3=Утверждена");
  EXPECT_EQ(store.GetNames(Variant(3000), false), "Черновик=1,Отправлена=2,Утверждена=3");
  EXPECT_EQ(store.ReadCount(), reads);
  // Cleared: the values are read again, the list of enumerations is kept.
  store.ClearCache();
  EXPECT_EQ(store.GetEnumIDByName("Признаки"), 3100);
  EXPECT_EQ(store.ReadCount(), reads);
  EXPECT_EQ(store.GetName(3000, 3), "Утверждена");
  // One more read, not two: after the clearing just the enumeration that is asked for is loaded
  // again.
  EXPECT_EQ(store.ReadCount(), reads + 1);
}

TEST_F(LayerModelDefsDbTest, TheEnumerationsFactoryHandsOutValueDatasets) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kLayerEnumsFactoryName);
  ASSERT_TRUE(factory);
  Ptr<TStaticSet> values = Query<TStaticSet>(factory->CreateObject("СостоянияЗаявки", nullptr));
  ASSERT_TRUE(values);
  EXPECT_EQ(values->RecordCount(), 3);
  values->First();
  EXPECT_EQ(values->FieldByName("Name")->AsString(), "Черновик");
  // An unknown enumeration gives a dataset without records, not a null, so a caller can walk the
  // result without a special case.
  Ptr<TStaticSet> none = Query<TStaticSet>(factory->CreateObject("НетТакого", nullptr));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->RecordCount(), 0);

  // The same factory object also tells which class of component it serves and which attribute
  // holds the component's name.
  Ptr<ILayerBackedFactory> face = Query<ILayerBackedFactory>(factory);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->GetComponentClassName(), "Платформа.Слои.ОписанияПеречислений");
  EXPECT_EQ(face->GetComponentNameAttribute(), "Имя");
  const auto names = factory->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "СостоянияЗаявки"), names.end());
}

TEST_F(LayerModelDefsDbTest, CalcEnumsShowsEnumerationValuesByName) {
  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("Тест.Перечисления"), 0, layer);
  layer->Open(nullptr, false);
  auto* live = dynamic_cast<TLayer*>(layer.get());
  ASSERT_TRUE(live);
  // A missing target is refused with an exception before the real call is made.
  EXPECT_THROW(live->CalcEnums(nullptr), Exception);
  auto target = Make<TStaticSet>();
  live->CalcEnums(target.get());
  ASSERT_EQ(target->RecordCount(), 2);
  std::vector<std::string> got;
  for (target->First(); !target->Eof(); target->Next())
    got.push_back(target->FieldByName("Состояние")->AsString() + "|" + target->FieldByName("Признаки")->AsString());
  // Sorted because the order in which the layer loads its two records is not part of what is
  // checked.
  std::sort(got.begin(), got.end());
  // The record with 2 and 5 gives "Отправлена" and, from bits 1 and 4, "Срочно; Контроль"; bit 2
  // is not set, so "Важно" is missing. The record with 3 and null gives "Утверждена" and an empty
  // text.
  EXPECT_EQ(got, (std::vector<std::string>{"Отправлена|Срочно; Контроль", "Утверждена|"}));
  EXPECT_FALSE(target->UpdatesPending());
  // The layer's own data keeps the values.
  layer->GetData()->First();
  // Either number will do, since the first record may be either of the two; what counts is that
  // the layer still holds numbers and not names.
  EXPECT_TRUE(layer->GetData()->FieldByName("Состояние")->AsInteger() == 2 ||
              layer->GetData()->FieldByName("Состояние")->AsInteger() == 3);
}

TEST_F(LayerModelDefsDbTest, AppliedTypesFollowTheContext) {
  // A copy of the properties of one field, so that values read before a change of the description
  // can be compared after it.
  struct Field {
    std::string name;
    int type, size;
    std::string mask;
    int flags;
  };
  // The described fields (role 0 and up) in order of name.
  auto fields = [](ILayerDescription& d) {
    std::vector<Field> out;
    Ptr<ILayerFieldsDescription> f = d.GetFieldsDescription();
    // The cursor of the description is moved through its fields. The test on the column name keeps
    // those stored in columns such as StrField29 and drops the rest.
    for (f->First(); !f->GetEOF(); f->Next())
      if (f->GetFieldRole() >= 0 && f->GetDbName().find("Field") != std::string::npos)
        out.push_back({f->GetFieldName(), f->GetFieldType(), f->GetFieldSize(), f->GetMask(), f->GetFieldFlags()});
    return out;
  };
  auto field = [&](ILayerDescription& d, const std::string& name) {
    for (const Field& f : fields(d))
      if (f.name == name) return f;
    // A missing field is recorded as a failure and a blank one returned, so the remaining checks
    // still run.
    ADD_FAILURE() << "no field " << name;
    return Field{};
  };
  const int id = manager_->GetLayerIDByAlias("Тест.Типы", true);
  Ptr<ILayerDescription> d = manager_->DescriptionCopy(id, true);  // the user's context: the default
  EXPECT_EQ(fields(*d).size(), 2u);
  EXPECT_EQ(field(*d, "СвояМаска").type, 3);
  EXPECT_EQ(field(*d, "СвояМаска").mask, "9");  // an own mask is kept
  EXPECT_EQ(field(*d, "БезМаски").mask, "00-00");
  EXPECT_EQ(field(*d, "БезМаски").size, 5);
  // Bit 1 of the flags is set while the mask comes from the applied type, and is cleared again by
  // the revert below.
  EXPECT_EQ(field(*d, "БезМаски").flags & 1, 1);

  // Substituting again for another context changes nothing.
  manager_->ChangeAppliedTypesInDescriptor(*d, "Казна");
  // Still 5 and not the 7 of 'Казна': a field already substituted has to be reverted before
  // another context can take effect.
  EXPECT_EQ(field(*d, "БезМаски").size, 5);

  // Reverted, then substituted for the new context.
  Ptr<TStaticSet> saved;
  // The result is the number of fields put back, here both fields of the layer, and the dataset
  // handed out holds as many records.
  EXPECT_EQ(manager_->RevertAppliedTypes(*d, id, &saved), 2);
  const Field reverted = field(*d, "БезМаски");
  EXPECT_EQ(reverted.type, 21);
  // The layer's own row gives this field neither size nor mask, so nothing is left once those of
  // the type are taken away.
  EXPECT_EQ(reverted.size, 0);
  EXPECT_EQ(reverted.mask, "");
  EXPECT_EQ(reverted.flags & 1, 0);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->RecordCount(), 2);
  manager_->ChangeAppliedTypesInDescriptor(*d, "Казна");
  EXPECT_EQ(field(*d, "БезМаски").size, 7);
  EXPECT_EQ(field(*d, "БезМаски").mask, "000-0");
  EXPECT_EQ(field(*d, "СвояМаска").mask, "9");

  // The demo's ИНН: twelve by default, ten in "Казна".
  const int orgs = manager_->GetLayerIDByAlias("НСИ.Организации", true);
  // With false the copy comes without the substitution, so 'Казна' can be applied at once and no
  // revert is needed.
  Ptr<ILayerDescription> o = manager_->DescriptionCopy(orgs, false);
  manager_->ChangeAppliedTypesInDescriptor(*o, "Казна");
  EXPECT_EQ(field(*o, "ИНН").size, 10);
  // A new copy still has 12, so the change made to the first copy did not reach the description
  // the manager keeps.
  EXPECT_EQ(field(*manager_->DescriptionCopy(orgs, true), "ИНН").size, 12);
  // An unknown named context takes the default.
  EXPECT_EQ(manager_->GetFieldTypeFromCache(4100, "Другой")->GetFieldSize(), 5);

  EXPECT_EQ(manager_->GetAppliedTypeIDByName("ИНН"), 4000);
  // Unlike the names of enumerations, the name of an applied type is matched with its case, and a
  // miss gives 0.
  EXPECT_EQ(manager_->GetAppliedTypeIDByName("инн"), 0);
  EXPECT_EQ(manager_->GetAppliedTypeProperty(4000, "FieldSize").AsInt(), 12);
  EXPECT_TRUE(manager_->GetAppliedTypeProperty(4000, "Нет").IsNull());
  EXPECT_EQ(manager_->GetMaskForAppliedType("КОД", "Казна"), "000-0");
}

TEST_F(LayerModelDefsDbTest, AnAppliedTypeWithoutAFittingContextFailsNamingIt) {
  try {
    // The context "-1" stands for the default one, which the message shows as an empty name.
    manager_->GetFieldTypeFromCache(4200, "-1");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "TLayersManager.GetFieldTypeFromCache: Не удалось найти контекст прикладного типа 'ТОЛЬКОКАЗНА', "
              "контекст - по умолчанию(\"\")");
  }
  EXPECT_EQ(manager_->GetFieldTypeFromCache(4200, "Казна")->GetFieldSize(), 9);
  // Asking for the type without naming a context fails in the same way.
  EXPECT_THROW(manager_->GetLayerFieldType(4200), Exception);
}

TEST_F(LayerModelDefsDbTest, RegistersListTheirStatesDimensionsAndImportSchemes) {
  Ptr<ILayerRegisterDef> reg = Find<ILayerRegisterDef>(kLayerRegistersAlias, {Variant(1)});
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->Get_Alias(), "Демо.Регистр");
  EXPECT_EQ(reg->Get_StoreLayerAlias(), "Демо.Регистр.Хранение");
  // The list is not in order of code: "Утверждено повторно" has code 3 and yet stands second.
  EXPECT_EQ(Attrs(*reg->Get_States(), "Название"),
            (std::vector<std::string>{"Черновик", "Утверждено повторно", "Утверждено"}));
  EXPECT_EQ(reg->Get_StateCodeByName("черновик"), 1);
  // An unknown state gives 0, and 0 in turn gives an empty name, so 0 can serve as "no state".
  EXPECT_EQ(reg->Get_StateCodeByName("Нет"), 0);
  EXPECT_EQ(reg->Get_StateNameByCode(0), "");
  EXPECT_EQ(reg->Get_StateNameByCode(3), "Утверждено повторно");

  struct Case {
    const char* names;
    bool index;
    const char* fields;
  } cases[] = {{"", true, "ВидРасходов,ИндексЗаявки"}, {"", false, "ВидРасходов,Заявка"}, {"заявка", false, "Заявка,ВидРасходов"}};
  // The names given move to the front, matched without regard to case, and the other fields
  // follow. With the flag set, "Заявка" is replaced by its index field "ИндексЗаявки".
  for (const auto& c : cases) EXPECT_EQ(reg->Get_DimensionKeyFields(c.names, c.index), c.fields) << c.names;
  Ptr<ILayerRegisterDef> empty = Find<ILayerRegisterDef>(kLayerRegistersAlias, {Variant(2)});
  try {
    empty->Get_DimensionKeyFields("", false);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Для измерения Пустое в регистре Тест.Регистр не задано ни одного поля");
  }

  // A layer named by a scheme gets scheme 2, another layer gets scheme 1, and an empty alias gives
  // both.
  EXPECT_EQ(Attrs(*reg->Get_ImportConditions("бюджет.заявки.строки"), "ИД"), std::vector<std::string>{"2"});
  EXPECT_EQ(Attrs(*reg->Get_ImportConditions("Другой.Слой"), "ИД"), std::vector<std::string>{"1"});
  EXPECT_EQ(reg->Get_ImportConditions("")->Count(), 2);

  Ptr<IEntity> scheme;
  ASSERT_TRUE(List(kLayerRegisterImportsAlias)->FindByKey({Variant(2)}, scheme));
  auto* import = dynamic_cast<TLayerRegisterImportDef*>(scheme.get());
  ASSERT_TRUE(import);
  // The translation leads from the name of a state in the source to the code of the register's
  // state, held as text.
  EXPECT_EQ(import->GetStatesTranslation().at("Утверждена"), "3");
  const auto& details = import->GetDetails();
  ASSERT_EQ(details.size(), 1u);
  std::vector<std::string> ops;
  // Each text is the number of the operation followed by its mapping. Two operations share the
  // number 5, so a number does not identify an operation.
  for (auto& op : details[0]->GetOperations()) ops.push_back(std::to_string(op->GetNumber()) + op->GetFieldMapping());
  EXPECT_EQ(ops, (std::vector<std::string>{"2Количество=Количество", "5Сумма=Сумма", "5Единица=Единица"}));
  // A detail whose first operation is numbered 1 goes first.
  import->AddOperation("Другая", "А=А", 1, "", "");
  EXPECT_EQ(import->GetDetails().front()->GetDetailPath(), "Другая");

  Ptr<ILayersHandbookLCDef> handbook = Find<ILayersHandbookLCDef>(kLayersHandbookDefAlias, {Variant("НСИ.Организации")});
  ASSERT_TRUE(handbook);
  EXPECT_EQ(handbook->Get_LayerName(), "Организации");
}

TEST_F(LayerModelDefsDbTest, AssembliesGatherTheirVersionsWithTheirSubordinates) {
  Ptr<IAssemblyDef> a1002 = Find<IAssemblyDef>(kAssembliesAlias, {Variant(1002)});
  ASSERT_TRUE(a1002);
  EXPECT_EQ(a1002->Get_AssemblyType()->Get_Name(), "Основная");
  EXPECT_EQ(a1002->Get_SelfVersions()->Count(), 1);
  EXPECT_EQ(a1002->Get_Childs()->Count(), 1);

  // Its own version, then those of 2001; the link back from 2001 is walked
  // once.
  Ptr<IList> tree = a1002->Get_Versions();
  // Count sees the direct entries, while the iterator goes down into the link. Both come to 2
  // here, but for different reasons.
  EXPECT_EQ(tree->Count(), 2);  // one version, one link
  std::vector<std::string> walked;
  for (Ptr<IIterator> it = tree->Iterator(); it->HasNext();) {
    Ptr<IVersionInAssemblyDef> v = it->Next().AsItf<IVersionInAssemblyDef>();
    ASSERT_TRUE(v);
    walked.push_back(std::to_string(v->Get_Assembly()->Get_Code()) + ":" + std::to_string(v->Get_Version()->Get_Number()));
  }
  // Each text is the code of the assembly and the number of the version. Without a stop at
  // assemblies already visited, the link from 2001 to 1002 would make this walk endless.
  EXPECT_EQ(walked, (std::vector<std::string>{"1002:2", "2001:1"}));
  EXPECT_EQ(tree, a1002->Get_Versions());  // kept

  Ptr<TVersionsInAssemblyTree> empty = Make<TVersionsInAssemblyTree>(SystemLayersEntityManager(), 9999);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_FALSE(empty->Iterator()->HasNext());

  Ptr<IVersionDef> v2 = Find<IVersionDef>(kVersionsAlias, {Variant("Демо.ПланРасходов"), Variant(2)});
  ASSERT_TRUE(v2);
  EXPECT_TRUE(v2->Get_IsCurrentVersion());
  EXPECT_EQ(v2->Get_SourceAssembly()->Get_Code(), 1002);
  // The attribute holds a number, and 2 does not count as current; the setter then writes a value
  // that does.
  v2->Set_AttributeValue("ТекущаяВерсия", Variant(2));
  EXPECT_FALSE(v2->Get_IsCurrentVersion());
  v2->Set_IsCurrentVersion(true);
  EXPECT_TRUE(v2->Get_IsCurrentVersion());

  // Type 2 number 15 is 2015; without a type the code is the number.
  Ptr<IAssemblyDef> a = Find<IAssemblyDef>(kAssembliesAlias, {Variant(2001)});
  // The code is the type times 1000 plus the number: 2 * 1000 + 15 = 2015.
  a->Set_Number(15);
  EXPECT_EQ(a->Get_Code(), 2015);
  a->Set_AssemblyType(nullptr);
  EXPECT_EQ(a->Get_Code(), 15);
  a->Set_AssemblyType(Find<IAssemblyTypeDef>(kAssemblyTypesAlias, {Variant(2)}));
  // Brings the assembly back to type 2 and number 1, and so to the code it was found by.
  a->Set_Number(1);
  EXPECT_EQ(a->Get_Code(), 2001);

  Ptr<IVersionInAssemblyDef> broken = Find<IVersionInAssemblyDef>(kVersionsInAssembliesAlias,
                                                                   {Variant(3001), Variant("Слой.Х")});
  ASSERT_TRUE(broken);
  try {
    broken->Get_Version();
    ADD_FAILURE() << "no error";
  } catch (const EUnresolvRef& e) {
    // The row has no version number, which the message shows as -1.
    EXPECT_EQ(e.BareMessage(), "Не найдена версия -1 объекта ");
    EXPECT_EQ(e.MethodName(), "Get_Version");
  }
}

TEST_F(LayerModelDefsDbTest, BatchChangesOfClassificationsAreHandedOutByName) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(kClassificationChangesFactoryName);
  ASSERT_TRUE(factory);
  // The child is found without regard to case, but its record gives the name as it is stored.
  Ptr<IObjectFactory> child = Query<IObjectFactory>(factory->GetChild("переходна2025"));
  ASSERT_TRUE(child);
  // The child already stands for one description, so no class name is needed to create its object.
  Ptr<IEntity> record = Query<IEntity>(child->CreateObject("", nullptr));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Get_AttributeValue("Имя").AsString(), "ПереходНа2025");
  try {
    factory->GetChild("X");
    ADD_FAILURE() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), "Описание пакетной смены классификаторов под названием X отсутствует");
    EXPECT_EQ(e.MethodName(), "GetChild");
  }
  const auto names = factory->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "ПереходНа2025"), names.end());
  EXPECT_EQ(Query<ILayerBackedFactory>(factory)->GetComponentClassName(),
            "Платформа.Версионность.Формирование.ОписаниеПереходов");
}

}  // namespace
}  // namespace vt
