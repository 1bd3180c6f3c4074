// The balancing table of summary forms over the demo form "Демо.Свод", through
// the registered controllers: the preparation of the table (columns, places,
// captions, links), the distributed and not distributed sums from the sources,
// the form lists and the module's union, the detail tabs of the current row,
// the filtering of the form layers and its undoing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/com/CoreBaseModule.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/layer/LayerOpenEntry.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/BalancePivotForm.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/UserInterfaceItf.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace balancepivot {
namespace {

// Alias of the demo summary form. Seven rows are expected of it when opened; its key columns are
// КодБК, Год and Ист, and its stored sums are Сумма and Сумма1.
constexpr const char* kForm = "Демо.Свод";
constexpr const char* kSourcesAlias = "Демо.БалансировкаСвода.Источники";

// Runs the call and gives back the text of the std::exception it throws. A call that returns
// normally yields "<no error>", so a comparison with an expected message fails with readable
// output instead of passing silently. Anything not derived from std::exception goes on to the
// caller.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A column that does not exist and a column that is null both read as "-". Where the difference
// matters, a test has to ask FindField or IsNull itself.
std::string TextOf(TStaticSet& d, const std::string& name) {
  TField* f = d.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string("-");
}

// Row identity as one string, such as "0101/2025/А". A null part shows as "-", so the key of a
// half-filled row can still be printed and compared.
std::string KeyOf(TStaticSet& d) { return TextOf(d, "КодБК") + "/" + TextOf(d, "Год") + "/" + TextOf(d, "Ист"); }

// Moves the cursor of the set itself and leaves it on the row found; on false it stands at the
// end. The controllers work on the current row, so this call chooses their input, and on a live
// screen the move also sets off the refilling of the tabs.
bool ToRow(TStaticSet& d, const std::string& key) {
  for (d.First(); !d.Eof(); d.Next())
    if (KeyOf(d) == key) return true;
  return false;
}

// A tab control's view for the controllers.
class TTabsView : public TBaseObject, public virtual IViewControl {
 public:
  // The control is held as a bare pointer and is not owned: whoever made it must free it, and must
  // drop the view no later than that.
  explicit TTabsView(TControl* c) : c_(c) {}
  TControl* Get_Control() override { return c_; }

 private:
  TControl* c_;
};

// The demo database is built once for the whole suite and each test starts on its own copy, so
// rows, layers and enums that one test writes are not seen by another. The template file goes when
// the suite ends.
class BalancePivotFormDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("balance-pivot"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override { Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] { RegisterConditionConstructor(); }); }
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Names and texts go in parallel, one text for each name: {"Год"} with {"2025"} opens the rows
  // of that year. With both empty the layer opens without such a condition.
  Ptr<ILayer> Open(const std::string& alias, const std::vector<std::string>& names = {},
                   const std::vector<std::string>& texts = {}) {
    return OpenWhere(*manager_, alias, names, texts, nullptr, TOpenRows::Stored);
  }
  static Variant V(const Ptr<ILayer>& l) { return Variant(Ptr<IInterface>(l)); }
  static Variant V(const Ptr<TStringKeyMap>& m) { return Variant(Ptr<IInterface>(static_cast<IStringKeyMap*>(m.get()))); }
  static Ptr<TStringKeyMap> NewList() { return Make<TStringKeyMap>(); }
  static void Put(const Ptr<TStringKeyMap>& m, const std::string& k, const Ptr<ILayer>& l) { m->Put(k, V(l)); }
  // The entries of an answered list: name -> layer.
  static std::vector<std::pair<std::string, Ptr<ILayer>>> EntriesOf(const Variant& v) {
    std::vector<std::pair<std::string, Ptr<ILayer>>> out;
    Ptr<IStringKeyMap> m = v.IsInterface() ? Query<IStringKeyMap>(v.AsInterface()) : nullptr;
    if (m)
      for (const std::string& k : m->Keys()) out.emplace_back(k, m->Get(k).AsItf<ILayer>());
    return out;
  }
  // One bag serves both ways: the controller reads its inputs from it and writes its answers into
  // it, so the caller reads results such as "Слой" or "Источники" from the returned bag. An
  // exception from Perform goes straight to the test.
  Ptr<IParamValues> Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // The demo form with a third summed field in its own description.
  Ptr<ILayer> FormWithThreeSums() {
    Ptr<ILayer> form = Open(kForm);
    Ptr<ILayerFieldsDescription> f = form->GetDescription()->GetFieldsDescription();
    f->Append();
    f->SetID(-77);
    f->SetFieldName("Сумма2");
    f->SetDBName("FloatField02");
    f->SetFieldType(2);
    f->SetFieldRole(2);
    f->SetFieldPosition(55);
    f->SetDisplayLabel("Сумма (год 2)");
    f->Post();
    form->Customize(form->GetLayerOptions());
    form->Open(nullptr, false);
    return form;
  }
  // The form list of the demo form: its two plain sources and the calculated
  // one as a nested list of its primary forms.
  Ptr<TStringKeyMap> FormList() {
    auto list = NewList();
    Put(list, "Демо.Свод.ИсточникА", Open("Демо.Свод.ИсточникА"));
    Put(list, "Демо.Свод.ИсточникБ", Open("Демо.Свод.ИсточникБ"));
    // The calculated source has no layer of its own here, just a map under its name. Code that
    // walks this list has to handle both kinds of entry: a layer or another map.
    auto nested = NewList();
    Put(nested, "Демо.Свод.ПервичнаяА", Open("Демо.Свод.ПервичнаяА"));
    Put(nested, "Демо.Свод.ПервичнаяБ", Open("Демо.Свод.ПервичнаяБ"));
    list->Put("Демо.Свод.ИсточникВ", V(nested));
    return list;
  }
  // An empty text leaves "ПоляСумм" out altogether instead of storing an empty value, which is how
  // a test gets settings that answer no summed fields. The sources are likewise put in when given,
  // and absent otherwise.
  Ptr<TObjectCache> Settings(const std::string& sums, const Ptr<ILayer>& sources = nullptr) {
    auto s = Make<TObjectCache>();
    if (!sums.empty()) s->Put("ПоляСумм", Variant(sums), false);
    if (sources) s->Put("Источники", V(sources), false);
    return s;
  }
  static inline std::string template_;
};

TEST_F(BalancePivotFormDbTest, TheUnitRegistersItsNineNamesInItsRow) {
  for (const char* name : {kBPFillTabsName, kBPPrepareTableName, kBPLayerByAliasName, kBALayerByAliasName,
                           kBPRecalcName, kBAUnionName, kBPFlatListName, kBPRestoreFiltersName, kBPRestoreEditModeName})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // The capital О in the middle belongs to the registered name. Tidying the spelling of the
  // constant breaks this check.
  EXPECT_NE(std::string(kBPRecalcName).find("ВСводнойФОрме"), std::string::npos);
  for (const TPendingName& n : PendingNames()) EXPECT_NE(n.Unit, kBalancePivotUnit) << n.Name;
  // The flag keeps the loop honest: if the unit were missing from the table, the checks inside
  // would not run at all and the test would pass without it.
  bool found = false;
  for (const TModuleInitEntry& e : ModuleInitTable())
    if (e.Name == kBalancePivotUnit) {
      found = true;
      EXPECT_FALSE(e.Placeholder);
      EXPECT_EQ(e.Condition, TModuleCondition::NotServer);
    }
  EXPECT_TRUE(found);
  // The sum-field names come from the installation's described controller.
  EXPECT_FALSE(ControllerRegistered(kBPSumFieldsName));
  // The name has no registered controller, yet creating it by name works and hands back the summed
  // fields of the settings with their ";" untouched. Splitting the text is left to the code that
  // uses it.
  Ptr<IParamValues> ask = Run(kBPSumFieldsName, {{"НастройкиСвФорм", Variant(Ptr<IInterface>(Settings("Сумма;Сумма1")))}});
  EXPECT_EQ(ask->Get_Value("ПоляСумм").AsString(), "Сумма;Сумма1");
}

// Expected state of one added column. A LinkedField of 0 means that the linked id is not compared,
// while an empty LinkedName or Handler is compared as an empty text.
struct TColumnCase {
  const char* Name;
  int Position, Id, Role;
  const char* Label;
  const char* LinkedName;  // "" when none
  int LinkedField;
  const char* Handler;
};

TEST_F(BalancePivotFormDbTest, PreparationAddsTheColumnsOnceAtTheirPlaces) {
  Ptr<ILayer> form = FormWithThreeSums();
  ASSERT_EQ(form->GetData()->RecordCount(), 7);
  // The names are parted by ";" here and by "," in the second preparation below. Both must be
  // understood, since an unsplit text would be looked up as one field and raise the error for a
  // missing field.
  Run(kBPPrepareTableName, {{"Таблица", V(form)}, {"ПоляСумм", Variant("Сумма;Сумма1;Сумма2")}});
  Ptr<ILayerFieldsDescription> f = form->GetDescription()->GetFieldsDescription();
  // For the sum with ordinal n the Dist column sits at 900000000 + n * 1000000 and the NotDist
  // column at 910000000 + n * 1000000. Their ids are the negatives of 900000000 + n * 1000000 plus
  // 300000 for Dist or 200000 for NotDist. For Сумма1, n = 2: places 902000000 and 912000000, ids
  // -902300000 and -902200000. A title's id is the negative of its place plus one.
  const std::vector<TColumnCase> cases = {
      {"РаспредСумма", 900000000, -900000001, 3, "Распределенная сумма", "", 0, ""},
      {"СуммаDist", 901000000, -901300000, 4, "<Квилл.ПлановыйГод> год", "Value2", -901200000, ""},
      {"Сумма1Dist", 902000000, -902300000, 4, "<Квилл.ПлановыйГод1> год", "Value2", -902200000, ""},
      {"Сумма2Dist", 903000000, -903300000, 4, "<Квилл.ПлановыйГод2> год", "Value2", -903200000, ""},
      {"НеРаспредСумма", 910000000, -910000001, 3, "Не распределенная сумма", "", 0, ""},
      {"СуммаNotDist", 911000000, -901200000, 4, "<Квилл.ПлановыйГод> год", "", 0, "ActiveSub"},
      {"Сумма1NotDist", 912000000, -902200000, 4, "<Квилл.ПлановыйГод1> год", "", 0, "ActiveSub"},
      {"Сумма2NotDist", 913000000, -903200000, 4, "<Квилл.ПлановыйГод2> год", "", 0, "ActiveSub"},
  };
  for (const TColumnCase& c : cases) {
    ASSERT_TRUE(f->Find(c.Name)) << c.Name;
    EXPECT_EQ(f->GetFieldPosition(), c.Position) << c.Name;
    EXPECT_EQ(f->GetId(), c.Id) << c.Name;
    EXPECT_EQ(f->GetFieldRole(), c.Role) << c.Name;
    EXPECT_EQ(f->GetFieldType(), 4) << c.Name;
    EXPECT_EQ(f->GetDisplayLabel(), c.Label) << c.Name;
    // Role 4 marks the computed sums, which the user must not type into; the two title columns
    // have role 3 and do not carry the read-only flag.
    EXPECT_EQ(f->GetReadOnly(), c.Role == 4) << c.Name;
    EXPECT_EQ(f->GetLinkedName(), c.LinkedName) << c.Name;
    if (c.LinkedField) {
      EXPECT_EQ(f->GetLinkedField(), c.LinkedField) << c.Name;
    }
    EXPECT_EQ(f->GetHandlerName(), c.Handler) << c.Name;
  }
  // X links to its NotDist as the first value; keys are read-only, sums not.
  const std::vector<std::pair<const char*, int>> sums = {{"Сумма", -901200000}, {"Сумма1", -902200000}, {"Сумма2", -903200000}};
  for (const auto& [name, linked] : sums) {
    ASSERT_TRUE(f->Find(name));
    EXPECT_EQ(f->GetLinkedField(), linked) << name;
    EXPECT_EQ(f->GetLinkedName(), "Value1") << name;
    EXPECT_FALSE(f->GetReadOnly()) << name;
  }
  for (const char* key : {"КодБК", "Год", "Ист"}) {
    ASSERT_TRUE(f->Find(key));
    EXPECT_TRUE(f->GetReadOnly()) << key;
  }
  // The order: own columns, the distributed title and block, the not
  // distributed title and block.
  std::vector<std::string> order;
  for (f->First(); !f->GetEOF(); f->Next())
    if (f->GetFieldPosition() >= 900000000) order.push_back(f->GetFieldName());
  EXPECT_EQ(order, (std::vector<std::string>{"РаспредСумма", "СуммаDist", "Сумма1Dist", "Сумма2Dist", "НеРаспредСумма",
                                             "СуммаNotDist", "Сумма1NotDist", "Сумма2NotDist"}));
  int count = 0;
  for (f->First(); !f->GetEOF(); f->Next()) ++count;
  TStaticSet& data = *form->GetData();
  EXPECT_EQ(data.RecordCount(), 7);
  EXPECT_TRUE(data.FindField("СуммаNotDist"));
  EXPECT_EQ(form->GetCustomizer()->GetEditMode(), 2);

  // A second preparation adds nothing.
  Run(kBPPrepareTableName, {{"Таблица", V(form)}, {"ПоляСумм", Variant("Сумма,Сумма1,Сумма2")}});
  int again = 0;
  for (f->First(); !f->GetEOF(); f->Next()) ++again;
  EXPECT_EQ(again, count);
  EXPECT_EQ(data.RecordCount(), 7);

  // The linked field keeps NotDist = X - Dist when X changes.
  ASSERT_TRUE(ToRow(data, "0101/2025/А"));
  data.Edit();
  // The distributed part is written through SetStoredValue, as its column is read-only, while the
  // sum goes through the ordinary setter, as a user's edit would. The result to expect is 100.25 -
  // 30 = 70.25.
  SetStoredValue(*data.FieldByName("СуммаDist"), Variant(30.0));
  data.FieldByName("Сумма")->SetAsFloat(100.25);
  data.Post();
  EXPECT_DOUBLE_EQ(data.FieldByName("СуммаNotDist")->AsFloat(), 70.25);
}

TEST_F(BalancePivotFormDbTest, ASummedFieldTheTableLacksChangesNothing) {
  Ptr<ILayer> form = Open(kForm);
  // The good name stands before the bad one on purpose: if columns were added while the names were
  // still being checked, СуммаDist would already be in the table when the error for "Нет" is
  // raised.
  EXPECT_EQ(ErrorOf([&] { Run(kBPPrepareTableName, {{"Таблица", V(form)}, {"ПоляСумм", Variant("Сумма;Нет")}}); }),
            "uTruncTable.AppendColumnForOperData: не найдено поле Нет");
  EXPECT_FALSE(form->GetData()->FindField("СуммаDist"));
  EXPECT_EQ(form->GetData()->RecordCount(), 7);
  // The routine itself says the same of a description without the field.
  Ptr<ILayerFieldsDescription> f = form->GetDescription()->GetFieldsDescription()->CloneDescription();
  EXPECT_EQ(ErrorOf([&] { AppendColumnForOperData(*f, kBPDistBase, "Нет", "x"); }),
            "uTruncTable.AppendColumnForOperData: не найдено поле Нет");
  EXPECT_EQ(ErrorOf([&] { Run(kBPPrepareTableName, {{"Таблица", V(form)}}); }).find("ПоляСумм") != std::string::npos,
            true);
}

TEST_F(BalancePivotFormDbTest, RecalculationFillsTheDistributedSumsFromTheSources) {
  Ptr<ILayer> form = Open(kForm);
  Run(kBPPrepareTableName, {{"Таблица", V(form)}, {"ПоляСумм", Variant("Сумма,Сумма1")}});
  TStaticSet& data = *form->GetData();
  // A row no source gives: its Dist is kept and its NotDist recomputed.
  data.Append();
  SetStoredValue(*data.FieldByName("КодБК"), Variant("0199"));
  SetStoredValue(*data.FieldByName("Год"), Variant(2025));
  SetStoredValue(*data.FieldByName("Ист"), Variant("А"));
  data.FieldByName("Сумма")->SetAsFloat(10);
  SetStoredValue(*data.FieldByName("СуммаDist"), Variant(4.0));
  data.Post();

  // Without an answer "ПоляСумм" nothing is touched.
  Run(kBPRecalcName, {{"СводныйСлой", V(form)}, {"НастройкиСвФорм", Variant(Ptr<IInterface>(Settings("")))},
                      {"СписокФорм", V(FormList())}, {"КлючиГруппировки", Variant("КодБК,Год,Ист")}});
  // This row does have a source, so its Dist would be filled had the run gone through. Still null
  // here, it proves that settings without summed fields stop the recalculation before it writes.
  ASSERT_TRUE(ToRow(data, "0103/2025/Б"));
  EXPECT_TRUE(data.FieldByName("СуммаDist")->IsNull());

  // The extension gets the sources with the nested list computed under
  // its outer name, and may answer other ones.
  std::map<std::string, int> seen;
  // Stands in for an installation's extension: it notes the name and row count of each source it
  // is offered, -1 for an entry without a layer, and then answers the same list as "Источники".
  // The recalculation goes on with that answer.
  struct TSpy : TBaseObject, virtual IController {
    std::map<std::string, int>* seen;
    void Perform(IParamValues* p) override {
      for (const auto& [name, layer] : EntriesOf(p->Get_Value("СписокФорм")))
        (*seen)[name] = layer ? layer->GetData()->RecordCount() : -1;
      p->Set_Value("Источники", p->Get_Value("СписокФорм"));
    }
  };
  auto spy = Make<TSpy>();
  spy->seen = &seen;
  RegisterController("Тест.БалансировкаСвода.Расширение", spy);
  // Puts the cursor on a known row before the run. The recalculation has to visit other rows to
  // fill them, so finding 0101/2025/А current afterwards shows that it returns to where the user
  // was.
  data.First();
  Run(kBPRecalcName, {{"СводныйСлой", V(form)}, {"СводныйСлойИсх", V(form)},
                      {"НастройкиСвФорм", Variant(Ptr<IInterface>(Settings("Сумма,Сумма1")))},
                      {"СписокФорм", V(FormList())}, {"КлючиГруппировки", Variant("КодБК,Год,Ист")},
                      {"Расширение", Variant("Тест.БалансировкаСвода.Расширение")}});
  // The spy writes through a pointer to a local map, so its registration must end before that map
  // does; a later call under this name would otherwise write to dead memory.
  UnregisterController("Тест.БалансировкаСвода.Расширение");
  // ИсточникВ went in as a nested map of two primary forms and arrives as one computed layer of 2
  // rows under the outer name. The inner names must not show up among the sources.
  EXPECT_EQ(seen, (std::map<std::string, int>{{"Демо.Свод.ИсточникА", 3}, {"Демо.Свод.ИсточникБ", 3}, {"Демо.Свод.ИсточникВ", 2}}));
  EXPECT_EQ(KeyOf(data), "0101/2025/А");  // back on its row

  // Key -> Сумма/СуммаDist/СуммаNotDist/Сумма1Dist/Сумма1NotDist.
  const std::map<std::string, std::string> expected = {
      {"0101/2025/А", "100/100/0/110/0"}, {"0101/2026/А", "200/200/0/210/0"}, {"0102/2025/А", "50/50/0/55/0"},
      {"0101/2025/Б", "30/30/0/-/0"},     {"0103/2025/Б", "75/70/5/-/0"},     {"0101/2025/В", "12/12/0/-/0"},
      {"0104/2025/В", "8/8/0/-/0"},       {"0199/2025/А", "10/4/6/-/0"}};
  // The rows are gathered into a map and compared in one go, so a failure prints the whole picture
  // and a missing or extra row fails as well as a wrong number. The order of the rows does not
  // matter.
  std::map<std::string, std::string> got;
  for (data.First(); !data.Eof(); data.Next())
    got[KeyOf(data)] = TextOf(data, "Сумма") + "/" + TextOf(data, "СуммаDist") + "/" + TextOf(data, "СуммаNotDist") +
                       "/" + TextOf(data, "Сумма1Dist") + "/" + TextOf(data, "Сумма1NotDist");
  EXPECT_EQ(got, expected);
}

TEST_F(BalancePivotFormDbTest, TheFlatListTakesTheNestedFormsOneLevel) {
  Ptr<IParamValues> bag = Run(kBPFlatListName, {{"СписокФорм", V(FormList())}});
  std::vector<std::string> names;
  for (const auto& [name, layer] : EntriesOf(bag->Get_Value("СписокФормЛинейный"))) {
    names.push_back(name);
    EXPECT_TRUE(layer) << name;
  }
  // The name of the nested entry, Демо.Свод.ИсточникВ, is gone and its two primary forms stand in
  // its place, so whoever walks the flat list finds a layer under each name.
  EXPECT_EQ(names, (std::vector<std::string>{"Демо.Свод.ИсточникА", "Демо.Свод.ИсточникБ", "Демо.Свод.ПервичнаяА",
                                             "Демо.Свод.ПервичнаяБ"}));
}

// A header with the summary form and its input forms as details, and a
// layer with the keys of one module; made for the cases that need them.
void MakeModuleLayers(const std::function<void(const std::string&)>& exec) {
  for (const char* sql : {
           "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) VALUES "
           "(8684900, 'Тест: заголовок', 2, 'LayerData', 0, 0, 'Тест.БА.Заголовок', 0)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width, FieldSize) VALUES (8684901, 8684900, 'Имя', 'Имя', 'StrField00', 3, 1, 10, 10, 50)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8684902, 8684900, 'ФормыВвода', 'Формы', NULL, "
           "14, 3, 'Тест.БА.ФормыВвода', 'Заголовок', 2, 20, 0)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8684903, 8684900, 'Свод', 'Свод', NULL, 14, 3, "
           "'Тест.БА.Свод', 'Заголовок', 2, 30, 0)",
           "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) VALUES "
           "(8684910, 'Тест: формы ввода', 3, 'LayerData', 0, 0, 'Тест.БА.ФормыВвода', 0)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "FieldPosition, Width, FieldSize) VALUES (8684911, 8684910, 'Заголовок', 'Заголовок', 'IntField00', 13, 1, "
           "'Тест.БА.Заголовок', 10, 8, NULL)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "FieldPosition, Width, FieldSize) VALUES (8684912, 8684910, 'АлиасФормы', 'Форма', 'StrField00', 3, 1, NULL, "
           "20, 30, 255)",
           "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) VALUES "
           "(8684920, 'Тест: свод модуля', 3, 'LayerData', 0, 0, 'Тест.БА.Свод', 0)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
           "FieldPosition, Width) VALUES (8684921, 8684920, 'Заголовок', 'Заголовок', 'IntField00', 13, 1, "
           "'Тест.БА.Заголовок', 10, 8)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width) VALUES (8684922, 8684920, 'Код_Методика', 'Методика', 'IntField01', 1, 1, 20, 8)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width) VALUES (8684923, 8684920, 'Код_СтатусОб', 'Статус', 'IntField02', 1, 1, 30, 8)",
           "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
           "FieldPosition, Width) VALUES (8684924, 8684920, 'Код_ВидБА', 'Вид БА', 'IntField03', 1, 1, 40, 8)",
           "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8684930, 8684900, 'Модуль')",
           "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey) VALUES (8684931, 8684910, 8684930, "
           "'Демо.Свод.ИсточникА', 'ф1')",
           "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey) VALUES (8684932, 8684910, 8684930, "
           "'Демо.Свод.ИсточникА', 'Ф2')",
           "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, IntField03) VALUES (8684933, "
           "8684920, 8684930, 7, 2, 31)",
           "INSERT INTO Enums (ID, Name) VALUES (8684940, 'Квилл.СтатусОбязательств')",
           "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8684941, 8684940, 1, 'Принятые')",
           "INSERT INTO EnumValues (ID, EnumRef, Val, Name) VALUES (8684942, 8684940, 2, 'Будущие')",
       })
    exec(sql);
}

TEST_F(BalancePivotFormDbTest, TheModuleUnitesInputFormsOfOneAliasInANewLayer) {
  MakeModuleLayers([&](const std::string& s) { Exec(s); });
  // The layers were written straight into the tables, behind the running manager, so it is
  // restarted before the first of them is opened by alias.
  Restart();
  Ptr<ILayer> header = Open("Тест.БА.Заголовок");
  ASSERT_EQ(header->GetData()->RecordCount(), 1);
  // The summary is taken as a detail of the header, not opened on its own, so that it belongs to
  // the same header record as the detail with the input forms.
  Ptr<ILayer> summary = header->GetDetail("Свод");
  ASSERT_TRUE(summary);
  // Builds new source layers on each call, so the two unions below share no input. The keys Ф1 and
  // ф2 differ in case from the stored 'ф1' and 'Ф2' and must still match; Ф3 has no input form in
  // the header.
  auto list = [&] {
    auto l = NewList();
    Put(l, "Ф1", Open("Демо.Свод.ИсточникА", {"Год"}, {"2025"}));
    Put(l, "ф2", Open("Демо.Свод.ИсточникА", {"Год"}, {"2026"}));
    Put(l, "Ф3", Open("Демо.Свод.ИсточникБ"));
    return l;
  };
  Ptr<IParamValues> first = Run(kBAUnionName, {{"СписокФорм", V(list())}, {"СводныйСлойИсх", V(summary)}});
  auto united = EntriesOf(first->Get_Value("Источники"));
  std::vector<std::string> names;
  for (const auto& e : united) names.push_back(e.first);
  // Ф1 and ф2 stand for forms of one alias and merge under that alias, while Ф3 keeps the name it
  // had in the list. The rows of 2025 and those of 2026 together make the 3 rows of the united
  // layer.
  EXPECT_EQ(names, (std::vector<std::string>{"Демо.Свод.ИсточникА", "Ф3"}));
  ASSERT_EQ(united.size(), 2u);
  Ptr<ILayer> a = united[0].second;
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetData()->RecordCount(), 3);
  // The united rows have to look as if they had been loaded. Rows left in the inserted state would
  // count as pending changes of the source layer.
  EXPECT_EQ(a->GetData()->UpdateStatus(), usUnmodified);
  // A second union (another screen) has its own layer: the first keeps its rows.
  Ptr<IParamValues> second = Run(kBAUnionName, {{"СписокФорм", V(list())}, {"СводныйСлойИсх", V(summary)}});
  Ptr<ILayer> b = EntriesOf(second->Get_Value("Источники")).at(0).second;
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetData()->RecordCount(), 3);
  EXPECT_EQ(b->GetData()->RecordCount(), 3);
  // The union must also stay out of the manager's prototype for this alias, which is a different
  // object from the layer that received the rows.
  Ptr<ILayer> prototype = manager_->GetLayerPrototype(Variant("Демо.Свод.ИсточникА"));
  EXPECT_NE(prototype.get(), a.get());

  // The module's pick: "Алиас,Методика,<status name>,ВидБА"; no filter.
  TStaticSet& s = *summary->GetData();
  ASSERT_EQ(s.RecordCount(), 1);
  auto forms = NewList();
  Ptr<ILayer> picked = Open("Демо.Свод.ИсточникБ");
  // The key follows from the summary row: methodology 7, status 2 turned into its enum name
  // 'Будущие', and kind 31. Writing the number 2 in place of the name would give a key that
  // matches nothing.
  Put(forms, "Форма,7,Будущие,31", picked);
  Ptr<IParamValues> pick = Run(kBALayerByAliasName, {{"Алиас", Variant("Форма")}, {"СписокФорм", V(forms)},
                                                     {"ИсхСвФорма", V(summary)}, {"СвоФорма", V(summary)},
                                                     {"НастройкиСвФорм", Variant::Null()}});
  EXPECT_EQ(pick->Get_Value("Слой").AsItf<ILayer>().get(), picked.get());
  EXPECT_FALSE(picked->GetData()->Filtered());
  pick = Run(kBALayerByAliasName, {{"Алиас", Variant::Null()}, {"СписокФорм", V(forms)}, {"ИсхСвФорма", V(summary)},
                                   {"СвоФорма", V(summary)}, {"НастройкиСвФорм", Variant::Null()}});
  EXPECT_TRUE(pick->Get_Value("Слой").IsNull());
}

TEST_F(BalancePivotFormDbTest, TabsOfTheCurrentRow) {
  Ptr<ILayer> form = Open(kForm);
  Ptr<ILayer> sources = Open(kSourcesAlias);
  // The holder gives the tab control a parent; the loose one has none on purpose. The controller
  // treats the two differently, as the end of the test shows.
  auto* holder = NewControl<TPanel>();
  auto* tabs = NewControl<TTabControl>(holder);
  auto* loose = NewControl<TTabControl>();
  int changes = 0;
  tabs->OnChange = [&](TControl*) { ++changes; };
  auto view = Make<TTabsView>(tabs);
  auto list = NewList();
  Put(list, "A", Open("Демо.Свод.ПервичнаяА"));
  Put(list, "B", Open("Демо.Свод.ПервичнаяБ"));
  Put(list, "C", Open("Демо.Свод.ИсточникА"));
  Put(list, "D", Open("Демо.Свод.ИсточникБ"));
  // A third primary form of В (in memory).
  ASSERT_TRUE(sources->GetData()->Locate("ОбозначениеИсточника", Variant("В")));
  TStaticSet& primaries = *sources->GetDetail("ПервичныеФормы")->GetData();
  ASSERT_EQ(primaries.RecordCount(), 2);
  primaries.Append();
  // Written in another letter case than the layer's alias: the form must still be found in the
  // list. The tab then carries the alias as the layer spells it, not as it is typed here.
  primaries.FieldByName("АлиасПервичнойФормы")->SetAsString("демо.свод.источникА");
  primaries.Post();
  // The row to show is not passed: the controller takes the form's current one. Each use therefore
  // comes after a ToRow that sets the cursor.
  auto fill = [&](const Ptr<IViewControl>& v, bool create) {
    Run(kBPFillTabsName, {{"ПанельЗакладок", Variant(v)}, {"Слой", V(form)}, {"Источники", V(sources)},
                          {"СписокФорм", V(list)}, {"Создать", Variant(create)}});
  };
  TStaticSet& data = *form->GetData();
  ASSERT_TRUE(ToRow(data, "0101/2025/В"));
  fill(view, true);
  // The captions are the names from the form list, while the object of a tab is the alias of its
  // layer. The primary form appended last comes first. OnChange fires once for the whole filling,
  // not once per tab, so the screen filters one form.
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_EQ(tabs->TabObject(0).AsString(), "Демо.Свод.ИсточникА");
  EXPECT_EQ(changes, 1);
  // A plain source: one tab of its designation and alias.
  ASSERT_TRUE(ToRow(data, "0103/2025/Б"));
  fill(view, true);
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Б"}));
  EXPECT_EQ(tabs->TabObject(0).AsString(), "Демо.Свод.ИсточникБ");
  EXPECT_EQ(changes, 2);
  // "Создать" false clears the tabs and tells the screen.
  fill(view, false);
  EXPECT_TRUE(tabs->Tabs().empty());
  EXPECT_EQ(changes, 3);
  // A tab control on no parent is left alone.
  loose->SetTabs({"x"});
  fill(Make<TTabsView>(loose), true);
  EXPECT_EQ(loose->Tabs(), (std::vector<std::string>{"x"}));
  // The view goes first, as it points at a control about to be freed. The loose control has no
  // parent to free it and needs its own call; the other tab control goes with its holder.
  view = nullptr;
  FreeControl(loose);
  FreeControl(holder);
}

TEST_F(BalancePivotFormDbTest, FilterOfTheCurrentRowAndItsUndoing) {
  Ptr<ILayer> form = Open(kForm);
  Ptr<ILayer> sources = Open(kSourcesAlias);
  Ptr<IInterface> settings(Settings("", sources));
  Ptr<TStringKeyMap> list = FormList();
  Ptr<IParamValues> flat = Run(kBPFlatListName, {{"СписокФорм", V(list)}});
  // The flat list refers to the same layers as the nested one, so a filter that the controller
  // sets on a layer shows on the layer that layerOf returns.
  const Variant all = flat->Get_Value("СписокФормЛинейный");
  auto layerOf = [&](const std::string& name) {
    for (const auto& [n, l] : EntriesOf(all))
      if (n == name) return l;
    return Ptr<ILayer>();
  };
  auto pick = [&](const Variant& alias) {
    return Run(kBPLayerByAliasName,
               {{"Алиас", alias}, {"СписокФорм", all}, {"НастройкиСвФорм", Variant(settings)}, {"СвоФорма", V(form)}});
  };
  TStaticSet& data = *form->GetData();

  // "Алиас" null: no layer, nothing filtered.
  EXPECT_TRUE(pick(Variant::Null())->Get_Value("Слой").IsNull());

  // A plain source: its keys by the source's mapping.
  Ptr<ILayer> b = layerOf("Демо.Свод.ИсточникБ");
  // The source gets a filter of its own first, so that there is something to save and later to
  // bring back.
  b->GetData()->SetFilter("Утвержден = 1");
  b->GetData()->SetFiltered(true);
  ASSERT_TRUE(ToRow(data, "0101/2025/Б"));
  EXPECT_EQ(pick(Variant("Демо.Свод.ИсточникБ"))->Get_Value("Слой").AsItf<ILayer>().get(), b.get());
  // The source's mapping turns КодБК into КБК and leaves Год as it is. The new text replaces the
  // form's own filter instead of being joined to it, and each condition ends in a space, the last
  // one included.
  EXPECT_EQ(b->GetData()->Filter(), "(КБК='0101') and (Год='2025') ");
  EXPECT_TRUE(b->GetData()->Filtered());
  EXPECT_EQ(b->GetData()->RecordCount(), 1);
  EXPECT_EQ(b->GetContextParams()->Value(kBPSavedFilterVar).AsString(), "Утвержден = 1");
  // Filtered again on another row: the first saved filter stays.
  ASSERT_TRUE(ToRow(data, "0103/2025/Б"));
  // A column filter left by the grid belongs to the previous row's view; the next pick has to
  // remove it along with setting the new filter, as the check below shows.
  b->GetContextParams()->SetValue("$Grid.ColumnFiltersStr", Variant("x"));
  pick(Variant("Демо.Свод.ИсточникБ"));
  EXPECT_EQ(b->GetData()->Filter(), "(КБК='0103') and (Год='2025') ");
  // Saving again on the second pick would store the filter of row 0101 as if it were the form's
  // own, and restoring would then bring back the wrong one.
  EXPECT_EQ(b->GetContextParams()->Value(kBPSavedFilterVar).AsString(), "Утвержден = 1");
  EXPECT_FALSE(b->GetContextParams()->Has("$Grid.ColumnFiltersStr"));

  // A primary form of the calculated source: the source's keys renamed to its own.
  Ptr<ILayer> pa = layerOf("Демо.Свод.ПервичнаяА");
  ASSERT_TRUE(ToRow(data, "0104/2025/В"));
  pick(Variant("Демо.Свод.ПервичнаяА"));
  EXPECT_EQ(pa->GetData()->Filter(), "(КодБК='0104') and (Год='2025') ");
  EXPECT_EQ(pa->GetData()->RecordCount(), 1);
  // This form had no filter, and that is saved too, as an empty text. The restoring can thus tell
  // a form it must set free of its filter from a form that was not touched.
  EXPECT_EQ(pa->GetContextParams()->Value(kBPSavedFilterVar).AsString(), "");

  // An alias the list does not hold: no layer, nothing filtered.
  EXPECT_TRUE(pick(Variant("Нет.Такого"))->Get_Value("Слой").IsClear() ||
              pick(Variant("Нет.Такого"))->Get_Value("Слой").IsNull());

  // Restoring: the own filters come back and the variable goes, once.
  Run(kBPRestoreFiltersName, {{"СписокФормЛинейный", all}});
  EXPECT_EQ(b->GetData()->Filter(), "Утвержден = 1");
  EXPECT_TRUE(b->GetData()->Filtered());
  EXPECT_FALSE(b->GetContextParams()->Has(kBPSavedFilterVar));
  EXPECT_EQ(pa->GetData()->Filter(), "");
  EXPECT_FALSE(pa->GetData()->Filtered());
  // With the variable gone, a second restoring has nothing to bring back and must leave alone a
  // filter set in the meantime; were the saved text kept, this one would turn back into "Утвержден
  // = 1".
  b->GetData()->SetFilter("Утвержден = 0");
  Run(kBPRestoreFiltersName, {{"СписокФормЛинейный", all}});
  EXPECT_EQ(b->GetData()->Filter(), "Утвержден = 0");

  // A designation the sources do not have.
  data.Edit();
  // The unknown designation is put into the record being edited and Cancel drops it afterwards.
  // The alias itself is valid, so the error comes from the row's source, not from the form list.
  SetStoredValue(*data.FieldByName("Ист"), Variant("Я"));
  EXPECT_EQ(ErrorOf([&] { pick(Variant("Демо.Свод.ИсточникБ")); }), "не могу определить слой источник для сводной формы");
  data.Cancel();
}

TEST_F(BalancePivotFormDbTest, FilterTextsAndRenaming) {
  Ptr<ILayer> form = Open(kForm);
  TStaticSet& data = *form->GetData();
  // One case of the filter text. Keys holds pairs of table field = source field; Primary holds
  // pairs of source field = primary form's field and is empty for a plain source.
  struct TCase {
    const char* Code;  // nullptr: null
    const char* Keys;
    const char* Primary;
    const char* Filter;
  };
  // The fourth case goes through both steps: КодБК=Код and then код=КодП give a condition on КодП
  // with the table's value 7, the names matching in spite of their case. A quote in a value is
  // doubled, O'Neil becoming 'O''Neil', and a null gives "is null", since a comparison with =
  // would match no row.
  const std::vector<TCase> cases = {
      {"101", "КодБК=Код,Год=Год", "", "(Код='101') and (Год is null) "},
      {"O'Neil", "КодБК=Код", "", "(Код='O''Neil') "},
      {nullptr, "КодБК=Код", "", "(Код is null) "},
      {"7", "КодБК=Код,Год=Год", "код=КодП,Год=ГодП", "(КодП='7') and (ГодП is null) "},
      {"7", "КодБК=Код", "Прочее=Проч,Код=КодП", "(Проч is null) and (КодП='7') "},
  };
  data.First();
  // One edit spans the cases: each sets the three key fields anew before it asks for the filter,
  // and the Cancel after the loop leaves the stored row as it was.
  data.Edit();
  for (const TCase& c : cases) {
    SetStoredValue(*data.FieldByName("КодБК"), c.Code ? Variant(std::string(c.Code)) : Variant::Null());
    SetStoredValue(*data.FieldByName("Год"), Variant::Null());
    SetStoredValue(*data.FieldByName("Ист"), Variant::Null());
    // "Прочее" reads as the table's Ист (null) through the renaming.
    std::string keys = c.Keys;
    if (std::string(c.Primary).find("Прочее") != std::string::npos) keys = "Ист=Прочее," + keys;
    EXPECT_EQ(BalancePivotGetFilter(*form, keys, c.Primary), c.Filter) << c.Keys << " " << c.Primary;
  }
  data.Cancel();
  EXPECT_EQ(BalancePivotPrepareFilter({"КодБК=Код", "Год=Год"}, "код=КодП,Год=ГодП"),
            (std::vector<std::string>{"КодБК=КодП", "Год=ГодП"}));
  // A table field that does not exist must raise an error naming it. Dropping its condition
  // silently would widen the filter and show rows of other keys.
  EXPECT_EQ(ErrorOf([&] { BalancePivotGetFilter(*form, "Нет=Код", ""); }).find("Нет") != std::string::npos, true);
}

TEST_F(BalancePivotFormDbTest, EditModeOneIsRestoredOnEverySource) {
  auto list = NewList();
  Ptr<ILayer> a = Open("Демо.Свод.ИсточникА"), b = Open("Демо.Свод.ИсточникБ");
  for (const Ptr<ILayer>& l : {a, b}) {
    // Both layers start from mode 2, the mode that the preparation leaves on the summary table, so
    // a 1 read afterwards can come from nothing but the controller.
    l->GetCustomizer()->SetEditMode(2);
    Put(list, l->GetAlias(), l);
  }
  Run(kBPRestoreEditModeName, {{"СписокИсточников", V(list)}});
  EXPECT_EQ(a->GetCustomizer()->GetEditMode(), 1);
  EXPECT_EQ(b->GetCustomizer()->GetEditMode(), 1);
  EXPECT_NE(ErrorOf([&] { Run(kBPRestoreEditModeName, {}); }).find("СписокИсточников"), std::string::npos);
}

// The demo screen, made by name as the workplace makes it: its init
// pipeline prepares and recalculates the table, fills the tabs of the first
// row and filters the form of the first tab; a move of the table's cursor
// fills the tabs of the new row, a switch of the tab filters its form.
TEST_F(BalancePivotFormDbTest, TheDemoScreenFollowsTheRowAndTheTab) {
  // The screen's script makes its form list with CoreBase's maps.
  static const bool coreBase = (RegisterCoreBaseModule(), true);
  (void)coreBase;
  Ptr<IUserInterface> ui;
  ASSERT_TRUE(ObjectFactory().CreateObjectGetItf<IUserInterface>("Демо.БалансировкаСвода", ui));
  const Variant screen(ui);
  // Finalizes the screen on each way out, including the early return of a failed ASSERT. It is
  // declared after the variant that also holds the screen, so it runs while that reference is
  // still alive.
  struct TEnd {
    Ptr<IUserInterface> ui;
    ~TEnd() {
      if (auto o = Query<IObject>(ui)) o->Finalize();
    }
  } end{ui};
  Ptr<ILayer> table = FindValueInObjects(screen, "Слой").AsItf<ILayer>();
  ASSERT_TRUE(table);
  TStaticSet& data = *table->GetData();
  ASSERT_TRUE(data.FindField("СуммаNotDist"));
  auto* tabs = dynamic_cast<TTabControl*>(
      FindValueInObjects(screen, "Балансировка.ПанельЗакладок").AsItf<IViewControl>()->Get_Control());
  ASSERT_TRUE(tabs);
  // The last two bytes of the key are one Cyrillic letter in UTF-8: "0101/2025/А" gives "А". The
  // screen must have filled this tab during its own making, as nothing has moved the cursor yet.
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{KeyOf(data).substr(KeyOf(data).size() - 2)}));
  const Variant list = FindValueInObjects(screen, "СписокФорм");
  // With an empty inner name the form is looked up at the top level of the screen's list;
  // otherwise the outer entry is taken as a nested map and the inner name is looked up there, as
  // for the primary forms of ИсточникВ.
  auto formOf = [&](const std::string& outer, const std::string& inner) {
    if (inner.empty())
      for (const auto& [name, layer] : EntriesOf(list))
        if (name == outer) return layer;
    Ptr<IStringKeyMap> m = Query<IStringKeyMap>(Query<IStringKeyMap>(list.AsInterface())->Get(outer).AsInterface());
    return m ? m->Get(inner).AsItf<ILayer>() : Ptr<ILayer>();
  };
  // No controller is run by hand from here on: moving the cursor is enough. ToRow passes over
  // other rows on its way, and what counts is the state left by the row on which it stops.
  ASSERT_TRUE(ToRow(data, "0101/2025/В"));
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Демо.Свод.ПервичнаяБ", "Демо.Свод.ПервичнаяА"}));
  Ptr<ILayer> pb = formOf("Демо.Свод.ИсточникВ", "Демо.Свод.ПервичнаяБ");
  ASSERT_TRUE(pb);
  // The form of the first tab is filtered without any switch, as the filling itself reports a
  // change. The second form gets its filter when SetTabIndex selects its tab.
  EXPECT_EQ(pb->GetData()->Filter(), "(КодБК='0101') and (Год='2025') ");
  tabs->SetTabIndex(1);
  Ptr<ILayer> pa = formOf("Демо.Свод.ИсточникВ", "Демо.Свод.ПервичнаяА");
  EXPECT_EQ(pa->GetData()->Filter(), "(КодБК='0101') and (Год='2025') ");
  EXPECT_EQ(pa->GetData()->RecordCount(), 1);
  ASSERT_TRUE(ToRow(data, "0103/2025/Б"));
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"Б"}));
  Ptr<ILayer> b = formOf("Демо.Свод.ИсточникБ", "");
  // A plain source is filtered by its own field name КБК, where the primary forms above used
  // КодБК, so the screen hands the source's mapping through to the filter.
  EXPECT_EQ(b->GetData()->Filter(), "(КБК='0103') and (Год='2025') ");
}

}  // namespace
}  // namespace balancepivot
}  // namespace vt
