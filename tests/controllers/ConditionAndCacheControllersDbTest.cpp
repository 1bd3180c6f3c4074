// Parameter conditions on a layer, caption values written into an opened
// detail, and the cache reset, through the names the layer controllers'
// unit registers and the layers manager of a demo database.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/com/LayersMan.h"
#include "lib/controllers/ParamConditionControllers.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerCache.h"
#include "lib/layer/LayerDetails.h"
#include "lib/layer/LayerLinkEntry.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

// Turns the outcome of fn into text, so a test can compare an exact message or search it for a
// name. An exception not derived from std::exception passes through.
std::string ErrorOfConditionAndCacheControllersDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

class ConditionAndCacheControllersDbTest : public demotest::DemoDbSuite {
 protected:
  // The base set-up comes first because Exec needs its database. CacheResetDbTest inherits this
  // function, so the same fixed IDs are inserted again for that suite and must be free again by
  // then.
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // RecordIndex in LayerFields holds the ID of the Vozadi row, here 9672000, and DBName names
    // the column in the shared table LayerData that stores the field.
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (9672000, 'Параметры', 1, 'LayerData', "
         "'Тест.Параметры')");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (9672001, 9672000, 'КБК', 'КБК', 'StrField00', 3, 0, 20, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (9672002, 9672000, 'Год', 'Год', 'IntField00', 1, 0, 2)");
    // The detail layer uses the same table and partly the same columns as the first one. Its three
    // fields match the three links of the caption test: one text field and two integer ones.
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (9672010, 'Строки', 1, 'LayerData', "
         "'Тест.Строки')");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
         "FieldPosition) values (9672011, 9672010, 'Примечание', 'Примечание', 'StrField00', 3, 0, 40, 1)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (9672012, 9672010, 'Единица', 'Единица', 'IntField00', 1, 0, 2)");
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldPosition) values (9672013, 9672010, 'Количество', 'Количество', 'IntField01', 1, 0, 3)");
  }

  // The empty name and value lists put no field restriction on the opening; elsewhere the same
  // call takes a field name with its value.
  Ptr<ILayer> Open(const std::string& alias) { return OpenLayerWhere(*manager_, alias, {}, {}); }
  Ptr<ILayer> Empty(const std::string& alias) {
    // Made by the layer factory, as descriptions make them: editable.
    Ptr<ILayer> layer;
    EXPECT_TRUE(ObjectFactory().CreateObjectGetItf(alias, layer)) << alias;
    layer->OpenEmpty();
    return layer;
  }
  // Conditions are compared by their filter text, since the controller builds objects of its own
  // and comparing pointers would prove nothing.
  static std::string Text(const Variant& condition) {
    return GetFilterText(condition.AsItf<IDocCondition>().get());
  }
  // Names come back in index order. The first check of the conversion test relies on this, while
  // the table of cases sorts them first.
  static std::vector<std::string> Names(IVariables& v) {
    std::vector<std::string> r;
    for (int i = 0; i < v.Count(); ++i) r.push_back(v.NameAt(i));
    return r;
  }
  // The controller works on the very params object passed in: it removes the entries it has used
  // and adds "Condition", so callers inspect their own object afterwards. Exceptions are let
  // through.
  void Convert(const Ptr<ILayer>& layer, const Ptr<IVariables>& params) {
    auto bag = NewParams({{"Слой", Variant(layer)}, {"ПараметрыСлоя", Variant(params)}});
    CreateController(kConvertParamsToConditionController)->Perform(bag.get());
  }
};

// Expected conditions are built here with the same constructor the platform offers, then compared
// as text with what the controller left in the parameters.
TEST_F(ConditionAndCacheControllersDbTest, LayerParametersBecomeOneConditionThatLetsNullsThrough) {
  Ptr<ILayer> layer = Open("Тест.Параметры");
  auto cc = NewConditionConstructor();
  // Builds "field = v OR field IS NULL", so a record with no value in the field also passes. For
  // КБК and "01" a record with "01" and a record with null match, one with "02" does not.
  auto eq = [&](const char* f, const Variant& v) {
    Ptr<IDocCondition> e = cc->Operation(coEqual, {Variant(cc->FieldOperand(f)), v});
    Ptr<IDocCondition> n = cc->Operation(coIsNull, {Variant(cc->FieldOperand(f))});
    return cc->Operation(coOr, {Variant(e), Variant(n)});
  };
  // The order of a and b shows in the text, so it has to follow the order in which the controller
  // joins the fields.
  auto both = [&](const Ptr<IDocCondition>& a, const Ptr<IDocCondition>& b) {
    return GetFilterText(cc->Operation(coAnd, {Variant(a), Variant(b)}).get());
  };
  // Parses anew on each call, so the object put into the parameters is not the one the expected
  // text is made from.
  auto stored = [&] { return cc->ParseCondition("Год = 1"); };
  const std::string kbk = GetFilterText(eq("КБК", Variant("01")).get());
  // Checks the expectation itself: if the text lost its null branch, the comparisons below could
  // pass without proving that nulls are let through.
  ASSERT_NE(kbk.find("IS NULL"), std::string::npos) << kbk;

  // The value with its operator beside it: the value goes into the
  // condition, the operator stays and is not applied.
  Ptr<IVariables> p = CoVariables::Create();
  p->SetValue("$Layer.КБК", "01");
  p->SetValue("$Layer.КБК.Ограничение", ">=");
  Convert(layer, p);
  // Compared unsorted: the used value is gone, its operator keeps its place, and "Condition" is
  // added behind it.
  EXPECT_EQ(Names(*p), (std::vector<std::string>{"$Layer.КБК.Ограничение", "Condition"}));
  EXPECT_EQ(Text(p->Value("Condition")), kbk);
  EXPECT_EQ(p->Value("$Layer.КБК.Ограничение").AsString(), ">=");

  // The values are a vector of pairs and not a map because their insertion order decides the order
  // of the joined condition.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, Variant>> values;
    bool withCondition;
    std::vector<std::string> left;
    std::string condition;  // "" : no "Condition"
  };
  // In the second row Год and КБК are taken out and joined as Год and then КБК, while Нет between
  // them stays because the layer has no such field. The last row shows that the prefix "$Source."
  // is not taken for a layer value, even though the layer has a field Год.
  const Case cases[] = {
      {"a field the layer lacks stays", {{"$Layer.Нет", Variant(5)}, {"Прочее", Variant(1)}}, false,
       {"$Layer.Нет", "Прочее"}, ""},
      {"two fields joined in index order",
       {{"$Layer.Год", Variant(2024)}, {"$Layer.Нет", Variant(5)}, {"$Layer.КБК", Variant("01")}}, false,
       {"$Layer.Нет", "Condition"}, both(eq("Год", Variant(2024)), eq("КБК", Variant("01")))},
      {"the other order", {{"$Layer.КБК", Variant("01")}, {"$Layer.Год", Variant(2024)}}, false, {"Condition"},
       both(eq("КБК", Variant("01")), eq("Год", Variant(2024)))},
      {"an existing condition is and-ed", {{"$Layer.КБК", Variant("01")}}, true, {"Condition"},
       both(stored(), eq("КБК", Variant("01")))},
      {"an existing condition without values stays", {{"$Source.Год", Variant(1)}}, true,
       {"Condition", "$Source.Год"}, GetFilterText(stored().get())},
  };
  for (const Case& c : cases) {
    Ptr<IVariables> v = CoVariables::Create();
    // Set before the values, yet the expected text does not hang on that: the stored condition is
    // the left side of the conjunction.
    if (c.withCondition) v->SetValue("Condition", Variant(stored()));
    for (const auto& [n, x] : c.values) v->SetValue(n, x);
    Convert(layer, v);
    std::vector<std::string> left = Names(*v);
    // Both lists are sorted because this check is about which names remain; the order of the
    // joined fields is already covered by the condition text.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = c.left;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.what;
    if (c.condition.empty())
      EXPECT_FALSE(v->Has("Condition")) << c.what;
    else
      EXPECT_EQ(Text(v->Value("Condition")), c.condition) << c.what;
  }

  // A "Condition" that is no condition fails the conjunction.
  Ptr<IVariables> bad = CoVariables::Create();
  bad->SetValue("Condition", "текст");
  // A usable value is needed here, for without one an existing "Condition" is left alone and no
  // conjunction is attempted.
  bad->SetValue("$Layer.КБК", "01");
  EXPECT_NE(ErrorOfConditionAndCacheControllersDbTest([&] { Convert(layer, bad); }), "<no error>");
  // Both entries are required.
  auto noParams = NewParams({{"Слой", Variant(layer)}});
  // The message has to name the entry that is absent, so a failure for some other reason does not
  // satisfy the check.
  EXPECT_NE(ErrorOfConditionAndCacheControllersDbTest([&] { CreateController(kConvertParamsToConditionController)->Perform(noParams.get()); })
                .find("ПараметрыСлоя"),
            std::string::npos);
}

TEST_F(ConditionAndCacheControllersDbTest, CaptionValuesReachEveryRecordOfTheOpenedDetail) {
  Ptr<ILayer> caption = Empty("Тест.Параметры");
  TStaticSet& c = *caption->GetData();
  // Only КБК is set. Год of this record stays null, and the check of a null caption value further
  // down depends on that.
  c.Append();
  SetStoredText(*c.FieldByName("КБК"), "З-7");
  c.Post();
  // Makes one detail record per entry. A nullptr leaves "Примечание" unset, which column() later
  // shows as "null", so both empty and filled records can be prepared.
  auto detailWith = [&](std::vector<const char*> notes) {
    Ptr<ILayer> detail = Empty("Тест.Строки");
    TStaticSet& d = *detail->GetData();
    for (const char* n : notes) {
      d.Append();
      if (n) SetStoredText(*d.FieldByName("Примечание"), n);
      d.Post();
    }
    return detail;
  };
  auto links = [](std::vector<Ptr<IDetailRefFieldInfo>> items) {
    auto list = Make<TArrayList>();
    for (auto& i : items) list->Add(Variant(Ptr<IInterface>(i)));
    return Ptr<IList>(list);
  };
  // The second argument selects the kind of link. With 0 the third names a caption field whose
  // value is copied, with 1 the third is itself the value, here "796", and 7 stands for a kind the
  // controller does not handle.
  Ptr<IList> standard = links({Make<TDetailRefFieldInfo>("Примечание", 0, "КБК", false),
                               Make<TDetailRefFieldInfo>("Единица", 1, "796", false),
                               Make<TDetailRefFieldInfo>("Количество", 7, "3", false)});
  // The optional keeps two situations apart: nullopt leaves the list of names out of the bag,
  // while "" puts an empty one in. Both are expected to mean no restriction.
  auto fill = [&](const Ptr<ILayer>& detail, const char* name, std::optional<std::string> only, Ptr<IList> l) {
    auto bag = NewParams({{kCaptionParam, Variant(caption)},
                          {kDetailParam, Variant(detail)},
                          {kDetailNameParam, name},
                          {"ОписаниеСвязи", Variant(Ptr<IInterface>(l))}});
    if (only) bag->Set_Value("ИменаОбрабатываемыхДетализаций", *only);
    CreateController(kFillNullKeysInDetailController)->Perform(bag.get());
  };
  // Reads one field over the whole detail in record order, with nulls written as "null". It leaves
  // the set positioned at its end.
  auto column = [](const Ptr<ILayer>& detail, const char* field) {
    std::vector<std::string> r;
    TStaticSet& d = *detail->GetData();
    for (d.First(); !d.Eof(); d.Next()) r.push_back(d.FieldByName(field)->IsNull() ? "null" : d.FieldByName(field)->AsString());
    return r;
  };

  struct Case {
    const char* what;
    const char* name;
    std::optional<std::string> only;
    bool filled;
  };
  // The list is split at commas and whole names are compared ignoring case: "СТРОКИ" matches
  // "Строки", but "Строки2" does not, although it begins with the same letters.
  for (const Case& k : {Case{"no list", "Строки", std::nullopt, true}, Case{"empty list", "Строки", "", true},
                        Case{"listed in another case", "Строки", "Прочие,СТРОКИ", true},
                        Case{"not listed", "Строки", "Прочие,Строки2", false}}) {
    // A fresh detail for each case, as the filling overwrites the records. One record starts empty
    // and one with its own value, to show that both are treated alike.
    Ptr<ILayer> detail = detailWith({nullptr, "своё"});
    fill(detail, k.name, k.only, standard);
    if (k.filled) {
      // Every record, whether its own value was empty or not.
      EXPECT_EQ(column(detail, "Примечание"), (std::vector<std::string>{"З-7", "З-7"})) << k.what;
      EXPECT_EQ(column(detail, "Единица"), (std::vector<std::string>{"796", "796"})) << k.what;
    } else {
      EXPECT_EQ(column(detail, "Примечание"), (std::vector<std::string>{"null", "своё"})) << k.what;
      EXPECT_EQ(column(detail, "Единица"), (std::vector<std::string>{"null", "null"})) << k.what;
    }
    // Other kinds of link items are passed over.
    EXPECT_EQ(column(detail, "Количество"), (std::vector<std::string>{"null", "null"})) << k.what;
  }

  // A null caption value leaves the detail field as it was.
  Ptr<ILayer> detail = detailWith({"своё"});
  // The link points at the caption's Год, which is null. Copying it blindly would turn "своё" into
  // null.
  fill(detail, "Строки", std::nullopt, links({Make<TDetailRefFieldInfo>("Примечание", 0, "Год", false)}));
  EXPECT_EQ(column(detail, "Примечание"), (std::vector<std::string>{"своё"}));
  // No link description: nothing happens.
  auto none = NewParams({{kCaptionParam, Variant(caption)},
                         {kDetailParam, Variant(detail)},
                         {kDetailNameParam, "Строки"},
                         {"ОписаниеСвязи", Variant::Null()}});
  EXPECT_NO_THROW(CreateController(kFillNullKeysInDetailController)->Perform(none.get()));
}

// Here the controller gets its parameters from the layer's own event and not from a bag made by
// the test, so this checks that the two agree on names and link descriptions.
TEST_F(ConditionAndCacheControllersDbTest, AsTheCaptionsHandlerItFillsTheDetailItOpens) {
  Ptr<ILayer> caption = Open("Бюджет.Заявки");
  ASSERT_GT(caption->GetData()->RecordCount(), 0);
  // Fixes the current caption record, whose ID the lines must carry.
  caption->GetData()->First();
  const std::string id = caption->GetData()->FieldByName("ID")->AsString();
  // The handler has to be connected before GetDetail, since opening the detail is what fires the
  // event.
  caption->ConnectController("ОткрытиеДанныхДетализации", CreateController(kFillNullKeysInDetailController));
  Ptr<ILayer> lines = caption->GetDetail("Строки");
  ASSERT_TRUE(lines);
  TStaticSet& d = *lines->GetData();
  // Without a record the loop below would check nothing and still pass.
  ASSERT_GT(d.RecordCount(), 0);
  for (d.First(); !d.Eof(); d.Next()) EXPECT_EQ(d.FieldByName("Заявка")->AsString(), id);
}

// The cache reset through the project's LayersMan of the type library.
class CacheResetDbTest : public ConditionAndCacheControllersDbTest {
 protected:
  // The class must be registered before OfferLayersMan can create "Vozadi.LayersMan" by name.
  void SetUp() override {
    ConditionAndCacheControllersDbTest::SetUp();
    vz::RegisterLayersManClasses();
  }
  // man_ is set only if the test offered a LayersMan. It is then finished and withdrawn from the
  // project before the base tear-down, while project_ can still be used.
  void TearDown() override {
    if (man_) {
      Query<IProjectItem>(man_)->ExecAction(paDone, AutoVariant());
      project_->SetService("ILayersMan", nullptr);
    }
    man_ = nullptr;
    ConditionAndCacheControllersDbTest::TearDown();
  }
  // The order matters: the object gets its project before paInit, and is offered as a service only
  // once initialised. Setting man_ tells TearDown that there is something to undo.
  void OfferLayersMan() {
    Ptr<IInterface> obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    auto item = Query<IProjectItem>(obj);
    item->Set_Project(project_);
    item->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", obj);
    man_ = obj;
  }
  // Counts the manager's refreshes; the first `failing` of them fail.
  void CountRefreshes() {
    // The hook found in place is kept and called after the count, so a refresh that does not fail
    // still does its usual work.
    auto before = LayersManagerHooks().RefreshServices;
    LayersManagerHooks().RefreshServices = [this, before](TLayersManager& m) {
      // Failing calls are counted too. With failing_ at 2 the first and second refresh throw and
      // the third goes through to the former hook.
      if (++refreshes_ <= failing_) throw Exception("справочник описаний недоступен");
      if (before) before(m);
    };
  }
  Ptr<IInterface> man_;
  int refreshes_ = 0;
  int failing_ = 0;
};

TEST_F(CacheResetDbTest, WithoutTheLibrarysLayersManTheResetFailsAfterEmptyingTheCaches) {
  Ptr<ILayersEntityManager> named = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
  ASSERT_TRUE(named);
  named->GetEntities("Тест.Параметры");
  // FindCache is reached through the implementation class, so the cache can be looked at without
  // loading it again.
  auto* impl = dynamic_cast<TLayersEntityManagerImpl*>(named.get());
  ASSERT_TRUE(impl);
  // One cached layer must be there first, or the zero after the reset would prove nothing.
  ASSERT_EQ(impl->FindCache("Тест.Параметры")->LayerCount(), 1);
  CountRefreshes();
  // No service "ILayersMan" was offered, so the reset ends with this message, but only after its
  // other steps, as the next two checks show. The controller takes null parameters.
  EXPECT_EQ(ErrorOfConditionAndCacheControllersDbTest([] { CreateController(kCacheThrowDownController)->Perform(nullptr); }), kNoLayersManMessage);
  EXPECT_EQ(impl->FindCache("Тест.Параметры")->LayerCount(), 0);
  EXPECT_GE(refreshes_, 1);  // the manager itself was refreshed
}

TEST_F(CacheResetDbTest, TheResetRefreshesTheManagerAndTheLibrarysLayersMan) {
  OfferLayersMan();
  CountRefreshes();
  // Holding this pointer across the resets keeps the old prototype alive, so the new one cannot
  // turn up at the same address and spoil the comparison below.
  Ptr<ILayer> before = manager_->GetLayerPrototype(Variant("Тест.Параметры"));
  CreateController(kCacheThrowDownController)->Perform(NewParams().get());
  // The manager's own refresh and the one of the LayersMan (the factory's
  // refresh reaches the manager as well).
  EXPECT_GE(refreshes_, 2);
  // The descriptions are read again.
  Exec("update LayerFields set DisplayLabel = 'Код БК' where ID = 9672001");
  // The label was changed directly in the table, so the new text can be seen only if this reset
  // dropped the cached description.
  CreateController(kCacheThrowDownController)->Perform(nullptr);
  Ptr<ILayer> after = manager_->GetLayerPrototype(Variant("Тест.Параметры"));
  EXPECT_NE(before.get(), after.get());
  Ptr<ILayerFieldsDescription> fields = after->GetDescription()->GetFieldsDescription();
  // Find also moves the description to the field it found, and GetDisplayLabel then answers for
  // that field.
  ASSERT_TRUE(fields->Find("КБК"));
  EXPECT_EQ(fields->GetDisplayLabel(), "Код БК");
  // Puts the label back, because the row is inserted once and shared by the tests of the suite.
  Exec("update LayerFields set DisplayLabel = 'КБК' where ID = 9672001");
}

TEST_F(CacheResetDbTest, AFailingRefreshOfTheManagerIsRaisedAfterTheLayersManWasRefreshed) {
  OfferLayersMan();
  CountRefreshes();
  CreateController(kCacheThrowDownController)->Perform(nullptr);
  // The last refresh of a reset is the LayersMan's; every one before it
  // fails now: those of the factory are swallowed, the manager's own is
  // raised once the LayersMan was refreshed.
  const int perReset = refreshes_;
  ASSERT_GE(perReset, 2);
  // The count restarts because failing_ is compared with it. If a reset makes 3 refreshes,
  // failing_ becomes 2: the first two throw and the third, the LayersMan's, succeeds.
  refreshes_ = 0;
  failing_ = perReset - 1;
  EXPECT_EQ(ErrorOfConditionAndCacheControllersDbTest([] { CreateController(kCacheThrowDownController)->Perform(nullptr); }),
            "справочник описаний недоступен");
  // The full count shows that the errors did not cut the reset short.
  EXPECT_EQ(refreshes_, perReset);
}

}  // namespace
}  // namespace vt
