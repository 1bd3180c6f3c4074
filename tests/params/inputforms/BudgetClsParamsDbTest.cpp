// The budget-classification parameter of input forms over a demo database
// file through the layers manager and the registered names: adding it to a
// collection, its result, and the filtering of header records by the rows
// of a detail reached by a path (the demo requests and their lines, and a
// header with sections and articles of its own), with the field renaming
// per detail layer and form context, the project's progress and a cancel,
// and a run started inside another.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ParamBaseItf.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/LayersManager.h"
#include "lib/params/BudgetClsParams.h"
#include "lib/params/ConstraintParams.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Progress.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kAdd = "Платформа.ПараметрыОграничений.ДобавитьПараметрФормыВвода";
const std::string kResult = "Платформа.ПараметрыОграничений.ФормыВвода.ПолучитьРезультат";
const std::string kFilter = "Платформа.ПараметрыОграничений.ФормыВвода.ФильтроватьЗаголовок";

// A progress that records what it is told and cancels at a position.
class TScriptedProgress : public TBaseObject, public virtual IProgress {
 public:
  explicit TScriptedProgress(std::int64_t cancelAt = -1) : cancelAt_(cancelAt) {}
  void Start(const std::string& caption) override { log.push_back("start " + caption); }
  void SetCaption(const std::string& caption) override { log.push_back("caption " + caption); }
  void SetPosition(std::int64_t current, std::int64_t total) override {
    position_ = current;
    log.push_back(std::to_string(current) + "/" + std::to_string(total));
  }
  bool Cancelled() override { return cancelAt_ > 0 && position_ >= cancelAt_; }
  void Finish() override { log.push_back("finish"); }
  std::vector<std::string> log;

 private:
  std::int64_t cancelAt_;
  std::int64_t position_ = 0;
};

// Runs another header filtering the first time it is called.
class TNestedRun : public TBaseObject, public virtual IController {
 public:
  std::function<void()> run;
  int calls = 0;
  void Perform(IParamValues*) override {
    if (calls++ == 0 && run) run();
  }
};

class BudgetClsParams : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("budget-cls-params");
    seeded_ = false;
  }
  void SetUp() override {
    user_ = "sidorova";  // the headers filtered are both requests
    Start(path_, VANTOR_DEMO_CONFIG);
    if (seeded_) return;
    // A header with sections, the sections with articles; the header of
    // "ID" 0 has a matching article too.
    const char* sql[] = {
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
        "VALUES (8699800, 'Формы', 2, 'LayerData', 0, 0, 'Тест.Формы', 0)",
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
        "VALUES (8699810, 'Разделы', 3, 'LayerData', 0, 0, 'Тест.Формы.Разделы', 0)",
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
        "VALUES (8699820, 'Статьи', 3, 'LayerData', 0, 0, 'Тест.Формы.Статьи', 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
        "FieldPosition, Hidden) VALUES (8699801, 8699800, 'Номер', 'Номер', 'StrField00', 3, 1, 20, 10, 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
        "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8699802, 8699800, 'Разделы', 'Разделы', NULL, 14, "
        "3, 'Тест.Формы.Разделы', 'Форма', 2, 20, 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
        "FieldPosition, Hidden) VALUES (8699811, 8699810, 'Форма', 'Форма', 'IntField00', 13, 1, 'Тест.Формы', 10, 2)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
        "FieldPosition, Hidden) VALUES (8699812, 8699810, 'Код', 'Код', 'IntField01', 1, 1, 20, 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
        "LinkedName, AggregationType, FieldPosition, Hidden) VALUES (8699813, 8699810, 'Статьи', 'Статьи', NULL, 14, "
        "3, 'Тест.Формы.Статьи', 'Раздел', 2, 30, 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
        "FieldPosition, Hidden) VALUES (8699821, 8699820, 'Раздел', 'Раздел', 'IntField00', 13, 1, "
        "'Тест.Формы.Разделы', 10, 2)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
        "FieldPosition, Hidden) VALUES (8699822, 8699820, 'КодКБК', 'Код КБК', 'IntField01', 1, 1, 20, 0)",
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
        "FieldPosition, Hidden) VALUES (8699823, 8699820, 'Сумма', 'Сумма', 'FloatField00', 2, 2, 30, 0)",
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (0, 8699800, 'Ф-0')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8699851, 8699800, 'Ф-1')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8699852, 8699800, 'Ф-2')",
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (8699853, 8699800, 'Ф-3')",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8699860, 8699810, 0, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8699861, 8699810, 8699851, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8699862, 8699810, 8699851, 2)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01) VALUES (8699863, 8699810, 8699852, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00) VALUES (8699870, 8699820, 8699860, "
        "200, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00) VALUES (8699871, 8699820, 8699861, "
        "100, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00) VALUES (8699872, 8699820, 8699862, "
        "200, 1)",
        "INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, FloatField00) VALUES (8699873, 8699820, 8699863, "
        "100, 1)",
        // The articles name the classification field "КодКБК".
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03) "
        "VALUES (8699890, 8693110, 8699890, 'Тест.Формы.Статьи', 'КБК', 'КодКБК', NULL)"};
    for (const char* s : sql) Exec(s);
    seeded_ = true;
    Restart();
  }
  void TearDown() override {
    if (project_) project_->SetService(kProgressService, nullptr);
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
  // A header layer opened with the variables (name, value) and filtered.
  Ptr<ILayer> Header(const std::string& alias, const std::vector<std::pair<std::string, Variant>>& variables) {
    Ptr<IVariables> context = CoVariables::Create();
    for (const auto& [n, v] : variables) context->SetValue(n, v);
    Ptr<ILayer> layer = Layer(alias);
    EXPECT_TRUE(layer) << alias;
    layer->Open(context, false);
    return layer;
  }
  static void Filter(const Ptr<ILayer>& layer) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(layer)}});
    CreateController(kFilter)->Perform(bag.get());
  }
  static std::vector<std::string> Texts(const Ptr<ILayer>& layer, const std::string& field) {
    std::vector<std::string> r;
    TStaticSet& data = *layer->GetData();
    for (data.First(); !data.Eof(); data.Next()) r.push_back(data.FieldByName(field)->AsString());
    std::sort(r.begin(), r.end());
    return r;
  }
  // The requests that stay under the variables.
  std::vector<std::string> Requests(const std::vector<std::pair<std::string, Variant>>& variables) {
    Ptr<ILayer> h = Header("Бюджет.Заявки", variables);
    Filter(h);
    return Texts(h, "Номер");
  }
  std::vector<std::string> Forms(const std::vector<std::pair<std::string, Variant>>& variables) {
    Ptr<ILayer> h = Header("Тест.Формы", variables);
    Filter(h);
    return Texts(h, "Номер");
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  Ptr<IParamDescription> Bare(const std::string& name) {
    auto made = Make<TParamDescription>();
    Ptr<IParamDescription> p(made);
    p->Set_Name(name);
    made_.push_back(Ptr<IObject>(p));
    return p;
  }

  static std::string path_;
  static bool seeded_;
  std::vector<Ptr<IObject>> made_;
};

std::string BudgetClsParams::path_;
bool BudgetClsParams::seeded_ = false;

using Vars = std::vector<std::pair<std::string, Variant>>;

// A text as an SQL literal of the seeding statements.
std::string Sql(const std::string& text) {
  std::string r = "'";
  for (char ch : text) r += ch == '\'' ? std::string("''") : std::string(1, ch);
  return r + "'";
}
const std::vector<std::string> kBoth = {"З-001", "З-002"};

// The requests by the expense kind of their lines (the demo's own form).
Vars Kind(const Variant& kind, const std::string& form = "Демо.Заявки") {
  return {{"$BudgetClsFilter", Variant(1)},
          {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")},
          {"$BudgetClsFilter.КонтекстФормВвода", Variant(form)},
          {"$BudgetClsField.ВидРасходов", kind}};
}

TEST_F(BudgetClsParams, HeadersKeepOnlyThoseWithAMatchingLine) {
  EXPECT_EQ(Requests(Kind(Variant(10001))), std::vector<std::string>{"З-001"});
  EXPECT_EQ(Requests(Kind(Variant(10005))), std::vector<std::string>{"З-002"});
  EXPECT_EQ(Requests(Kind(Variant(10002))), std::vector<std::string>{});
  // An operator child's variable goes along.
  Vars in = Kind(Variant("10001,10004"));
  in.emplace_back("$BudgetClsField.ВидРасходов.Ограничение", Variant("in"));
  EXPECT_EQ(Requests(in), kBoth);
}

TEST_F(BudgetClsParams, NoSwitchNoPathOrNoConditionLeavesTheHeaderAlone) {
  struct Case {
    const char* what;
    Vars vars;
  } cases[] = {
      {"no switch", {{"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")}, {"$BudgetClsField.ВидРасходов", Variant(10002)}}},
      {"switch 0", {{"$BudgetClsFilter", Variant(0)}, {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")},
                    {"$BudgetClsField.ВидРасходов", Variant(10002)}}},
      {"switch text 0", {{"$BudgetClsFilter", Variant("0")}, {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")},
                         {"$BudgetClsField.ВидРасходов", Variant(10002)}}},
      {"switch null", {{"$BudgetClsFilter", Variant::Null()}, {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")},
                       {"$BudgetClsField.ВидРасходов", Variant(10002)}}},
      {"empty path", {{"$BudgetClsFilter", Variant(1)}, {"$BudgetClsFilter.ПутьКДетализации", Variant(" ")},
                      {"$BudgetClsField.ВидРасходов", Variant(10002)}}},
      {"no field", {{"$BudgetClsFilter", Variant(1)}, {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Requests(c.vars), kBoth) << c.what;
  // The header is required; a layer without records is left as it is.
  Ptr<IParamValues> none = NewParams();
  EXPECT_NE(ErrorOf([&] { CreateController(kFilter)->Perform(none.get()); }).find("Слой"), std::string::npos);
  Vars empty = Kind(Variant(10001));
  empty.emplace_back("$Layer.Номер", Variant("нет такой"));
  EXPECT_EQ(Requests(empty), std::vector<std::string>{});
}

// With a path a.b a header passes when any record of its detail a has a
// row of the detail b that meets the conditions; the field is renamed for
// the articles; a header of "ID" 0 goes whatever its details hold.
TEST_F(BudgetClsParams, APathOfTwoDetailsAndTheFieldsNameInTheLastOne) {
  auto forms = [](const Variant& code) {
    return Vars{{"$BudgetClsFilter", Variant(1)},
                {"$BudgetClsFilter.ПутьКДетализации", Variant("Разделы.Статьи")},
                {"$BudgetClsFilter.КонтекстФормВвода", Variant("Ф")},
                {"$BudgetClsField.КБК", code}};
  };
  EXPECT_EQ(Forms(forms(Variant(200))), std::vector<std::string>{"Ф-1"});
  EXPECT_EQ(Forms(forms(Variant(100))), (std::vector<std::string>{"Ф-1", "Ф-2"}));
  EXPECT_EQ(Forms(forms(Variant(300))), std::vector<std::string>{});
  // A path through a field that is no detail fails as the layer says.
  Vars wrong = forms(Variant(200));
  wrong[1].second = Variant("Номер.Статьи");
  EXPECT_NE(ErrorOf([&] { Forms(wrong); }), "");
}

// The renaming rows: another form's rows are passed over, rows with an
// empty or null context serve every form; "-" drops the condition and the
// field need not be there; a field of role 4 fails every header; a form
// context holding a quote is compared as a value.
TEST_F(BudgetClsParams, FieldNamesPerDetailLayerAndFormContext) {
  // The demo: "Демо.Сметы" has the quantity as "-" (no condition, every
  // request stays); for the requests' form the row for every form applies.
  auto quantity = [](const Variant& q, const std::string& form) {
    return Vars{{"$BudgetClsFilter", Variant(1)},
                {"$BudgetClsFilter.ПутьКДетализации", Variant("Строки")},
                {"$BudgetClsFilter.КонтекстФормВвода", Variant(form)},
                {"$BudgetClsField.Количество", q}};
  };
  EXPECT_EQ(Requests(quantity(Variant(7), "Демо.Сметы")), kBoth);
  EXPECT_EQ(Requests(quantity(Variant(7), "Демо.Заявки")), std::vector<std::string>{});
  EXPECT_EQ(Requests(quantity(Variant(12), "Демо.Заявки")), std::vector<std::string>{"З-001"});
  struct Case {
    const char* context;  // of the row
    const char* newName;
    const char* form;     // of the run
    std::vector<std::string> expected;
  } cases[] = {
      {"Ф'1", "-", "Ф'1", kBoth},                                 // a quote in the context
      {"Ф'1", "-", "Ф'1') or (Контекст='x", {"З-001"}},          // no filter text to break out of: no row applies
      {"Роль4", "НаименованиеВида", "Роль4", {}},                 // role 4
      {"Роль4", "НетТакого", "Роль4", {}},                        // not in the layer
      {"", "ВидРасходов", "Любая", {"З-001"}},                     // an empty context serves all
  };
  int id = 8699895;
  for (const Case& c : cases) {
    Exec("DELETE FROM LayerData WHERE ID BETWEEN 8699895 AND 8699899");
    Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03) VALUES (" +
         std::to_string(id) + ", 8693110, " + std::to_string(id) + ", 'Бюджет.Заявки.Строки', 'ВидРасходов', '" +
         c.newName + "', " + (std::string(c.context).empty() ? std::string("''") : Sql(c.context)) + ")");
    EXPECT_EQ(Requests(Kind(Variant(10001), c.form)), c.expected) << c.context << " " << c.newName << " " << c.form;
  }
  Exec("DELETE FROM LayerData WHERE ID BETWEEN 8699895 AND 8699899");

  // A field the lines lack is required (every request fails) unless it is
  // renamed "-" for them (no condition, none required).
  Vars missing = Kind(Variant(10001), "Любая");
  missing.emplace_back("$BudgetClsField.НетВСтроках", Variant(1));
  EXPECT_EQ(Requests(missing), std::vector<std::string>{});
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02, StrField03) VALUES "
       "(8699899, 8693110, 8699899, 'Бюджет.Заявки.Строки', 'НетВСтроках', '-', NULL)");
  EXPECT_EQ(Requests(missing), std::vector<std::string>{"З-001"});
  Exec("DELETE FROM LayerData WHERE ID = 8699899");
}

TEST_F(BudgetClsParams, ProgressShowsTheWalkAndACancelDropsOnlyTheRecordsMarked) {
  auto forms = Vars{{"$BudgetClsFilter", Variant(1)},
                    {"$BudgetClsFilter.ПутьКДетализации", Variant("Разделы.Статьи")},
                    {"$BudgetClsField.КБК", Variant(200)}};
  {
    auto progress = Make<TScriptedProgress>();
    project_->SetService(kProgressService, Ptr<IInterface>(static_cast<IProgress*>(progress.get())));
    Ptr<ILayer> h = Header("Тест.Формы", forms);
    h->GetData()->SetIndexFieldNames("Номер");
    Filter(h);
    EXPECT_EQ(Texts(h, "Номер"), std::vector<std::string>{"Ф-1"});
    EXPECT_EQ(progress->log, (std::vector<std::string>{"start Фильтрация данных по бюджетной классификации", "1/4",
                                                        "2/4", "3/4", "4/4", "finish"}));
  }
  // Cancelled at the fourth record: Ф-0 (its "ID" is 0) and Ф-2 were marked,
  // Ф-3 was not reached.
  auto cancelling = Make<TScriptedProgress>(4);
  project_->SetService(kProgressService, Ptr<IInterface>(static_cast<IProgress*>(cancelling.get())));
  Ptr<ILayer> h = Header("Тест.Формы", forms);
  h->GetData()->SetIndexFieldNames("Номер");
  Filter(h);
  EXPECT_EQ(Texts(h, "Номер"), (std::vector<std::string>{"Ф-1", "Ф-3"}));
  EXPECT_EQ(cancelling->log.back(), "finish");
  EXPECT_EQ(h->GetData()->UpdateCount(), 0);
  // No update of the header is left to save.
  EXPECT_FALSE(h->GetData()->UpdatesPending());
}

// An error during the walk ends the update mode and the progress; the
// controller is ready for the next run.
TEST_F(BudgetClsParams, AnErrorEndsTheWalkCleanly) {
  auto progress = Make<TScriptedProgress>();
  project_->SetService(kProgressService, Ptr<IInterface>(static_cast<IProgress*>(progress.get())));
  Vars bad = Kind(Variant(10001));
  bad[1].second = Variant("НетДетали");
  Ptr<ILayer> h = Header("Бюджет.Заявки", bad);
  EXPECT_NE(ErrorOf([&] { Filter(h); }), "");
  EXPECT_EQ(h->GetData()->UpdateCount(), 0);
  EXPECT_EQ(progress->log.back(), "finish");
  EXPECT_EQ(h->GetData()->RecordCount(), 2);
  Ptr<TDoBudgetClsParamController> c = Query<TDoBudgetClsParamController>(CreateController(kFilter));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Mode(), 0);
  EXPECT_EQ(Requests(Kind(Variant(10001))), std::vector<std::string>{"З-001"});
}

// A filtering started by a detail's own handler while another goes keeps
// its own variables and gives the outer run its own back.
TEST_F(BudgetClsParams, ARunInsideAnotherLeavesTheOuterRunsVariables) {
  auto nested = Make<TNestedRun>();
  std::vector<std::string> inner;
  nested->run = [&] { inner = Requests(Kind(Variant(10005))); };
  Ptr<ILayer> proto = manager_->GetLayerPrototype(Variant("Тест.Формы.Статьи"));
  ASSERT_TRUE(proto);
  proto->ConnectController(kAfterOpenEvent, Ptr<IController>(nested));
  struct TOff {
    Ptr<ILayer> p;
    Ptr<IController> c;
    ~TOff() { p->DisconnectController(kAfterOpenEvent, c); }
  } off{proto, Ptr<IController>(nested)};
  const std::vector<std::string> outer = Forms({{"$BudgetClsFilter", Variant(1)},
                                               {"$BudgetClsFilter.ПутьКДетализации", Variant("Разделы.Статьи")},
                                               {"$BudgetClsField.КБК", Variant(200)}});
  ASSERT_GE(nested->calls, 1);
  EXPECT_EQ(inner, std::vector<std::string>{"З-002"});
  EXPECT_EQ(outer, std::vector<std::string>{"Ф-1"});
}

TEST_F(BudgetClsParams, AddedToACollectionWithItsContext) {
  auto made = Make<TConstraintParams>();
  Ptr<IConstraintParams> c(made);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamValues> bag = NewParams({{"КоллекцияПараметров", Variant(c)},
                                     {"ПутьКДетализации", Variant("Строки")},
                                     {"Контекст", Variant("Демо.Заявки")}});
  CreateController(kAdd)->Perform(bag.get());
  Ptr<IParamDescription> p = c->Get_PropertyValue("$BudgetClsFilter").AsItf<IParamDescription>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Get_DisplayName(), "Бюджетная классификация");
  EXPECT_EQ(p->Get_Context()->Value("Контекст").AsString(), "Демо.Заявки");
  EXPECT_EQ(p->Get_Context()->Value("ПутьКДетализации").AsString(), "Строки");
  EXPECT_EQ(p->Get_Level(), 0);
  EXPECT_TRUE(p->Get_Expandable());
  // Again without a context: one parameter, an empty context text.
  Ptr<IParamValues> again =
      NewParams({{"КоллекцияПараметров", Variant(c)}, {"ПутьКДетализации", Variant("Строки")}});
  CreateController(kAdd)->Perform(again.get());
  Ptr<IParamDescription> q = c->Get_PropertyValue("$BudgetClsFilter").AsItf<IParamDescription>();
  ASSERT_TRUE(q);
  EXPECT_NE(q.get(), p.get());
  EXPECT_EQ(q->Get_Context()->Value("Контекст").AsString(), "");
  Ptr<IParamValues> missing = NewParams({{"КоллекцияПараметров", Variant(c)}});
  EXPECT_NE(ErrorOf([&] { CreateController(kAdd)->Perform(missing.get()); }).find("ПутьКДетализации"),
            std::string::npos);
}

TEST_F(BudgetClsParams, ResultCarriesTheChildrensConditionsWithThePathAndTheForm) {
  Ptr<IParamDescription> p = Bare("$BudgetClsFilter");
  p->Get_Context()->SetValue("Контекст", Variant("Демо.Заявки"));
  p->Get_Context()->SetValue("ПутьКДетализации", Variant("Строки"));
  Ptr<IParamDescription> kind = p->CreateChildParam("$BudgetClsField.ВидРасходов");
  Ptr<IParamDescription> other = p->CreateChildParam("Чужой");
  other->Set_Value(Variant("x"));
  auto run = [&] {
    Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
    CreateController(kResult)->Perform(bag.get());
    return bag->CheckValue("Результат") ? bag->Get_Value("Результат").AsItf<IVariables>() : nullptr;
  };
  // Off: nothing.
  kind->Set_Value(Variant(10001));
  p->Set_CheckState(0);
  EXPECT_FALSE(run());
  // On, but the children give nothing: nothing.
  p->Set_CheckState(1);
  kind->Set_Value(Variant::Null());
  EXPECT_FALSE(run());
  kind->Set_Value(Variant(10001));
  Ptr<IVariables> r = run();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Value("$BudgetClsField.ВидРасходов").AsInt(), 10001);
  EXPECT_EQ(r->Value("$BudgetClsFilter").AsInt(), 1);
  EXPECT_EQ(r->Value("$BudgetClsFilter.ПутьКДетализации").AsString(), "Строки");
  EXPECT_EQ(r->Value("$BudgetClsFilter.КонтекстФормВвода").AsString(), "Демо.Заявки");
  EXPECT_FALSE(r->Has("Чужой"));
  EXPECT_EQ(r->Count(), 4);
  // The result opens the requests filtered.
  Ptr<ILayer> h = Layer("Бюджет.Заявки");
  h->Open(r, false);
  Filter(h);
  EXPECT_EQ(Texts(h, "Номер"), std::vector<std::string>{"З-001"});
}

// The children come from the fields listed for the form context, through
// the parameters of a layer's fields; the whole road: the collection's
// result opens the requests filtered.
TEST_F(BudgetClsParams, ChildrenFromTheFormsFieldsAndTheWholeRoad) {
  const std::string init = "Платформа.ПараметрыОграничений.ФормыВвода.ИнициализироватьПеречень";
  auto made = Make<TConstraintParams>();
  Ptr<IConstraintParams> c(made);
  made_.push_back(Ptr<IObject>(c));
  Ptr<IParamValues> bag = NewParams({{"КоллекцияПараметров", Variant(c)},
                                     {"ПутьКДетализации", Variant("Строки")},
                                     {"Контекст", Variant("Демо.Заявки")}});
  CreateController(kAdd)->Perform(bag.get());
  Ptr<IParamDescription> p = c->Get_PropertyValue("$BudgetClsFilter").AsItf<IParamDescription>();
  ASSERT_TRUE(p);
  Ptr<IParamValues> initBag = NewParams({{"Параметр", Variant(p)}});
  CreateController(init)->Perform(initBag.get());
  ASSERT_EQ(p->Get_ChildParamsList()->Count(), 1);
  Ptr<IParamDescription> kind = p->Get_ChildParams()->Get("$BudgetClsField.Количество").AsItf<IParamDescription>();
  ASSERT_TRUE(kind);
  EXPECT_TRUE(kind->Get_ActiveParam());
  EXPECT_EQ(p->Get_Context()->Value("LayerID").AsInt(), 1110);
  EXPECT_TRUE(p->Get_Context()->Value("Layer").AsItf<ILayer>());
  // Once built, the children stay as they are.
  CreateController(init)->Perform(initBag.get());
  EXPECT_EQ(p->Get_ChildParamsList()->Count(), 1);
  // The row opened on the panel builds them too (the description's handler).
  Ptr<IParamDescription> fresh = CreateAndCustomizeParam(nullptr, kBudgetClsParamComponent);
  ASSERT_TRUE(fresh);
  made_.push_back(Ptr<IObject>(fresh));
  fresh->Get_Context()->SetValue("Контекст", Variant("Демо.Заявки"));
  Ptr<IParamValues> open = NewParams({{"Параметр", Variant(fresh)}});
  Query<IEventedObject>(fresh)->FireEvent("РаскрытьСписок", open.get());
  EXPECT_EQ(fresh->Get_ChildParamsList()->Count(), 1);

  kind->Set_Value(Variant(2));
  Ptr<IVariables> result = c->GetResult();
  EXPECT_EQ(result->Value("$BudgetClsFilter").AsInt(), 1);
  Ptr<ILayer> h = Layer("Бюджет.Заявки");
  h->Open(result, false);
  Filter(h);
  EXPECT_EQ(Texts(h, "Номер"), std::vector<std::string>{"З-002"});
}

TEST_F(BudgetClsParams, AListedFieldMissingFromItsLayerIsNamed) {
  const std::string init = "Платформа.ПараметрыОграничений.ФормыВвода.ИнициализироватьПеречень";
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02) VALUES (8699880, 8693100, "
       "8699880, 'Ошибка', 'Бюджет.Заявки.Строки', 'Количество')");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, StrField01, StrField02) VALUES (8699881, 8693100, "
       "8699881, 'Ошибка', 'Бюджет.Заявки.Строки', 'АбвНет')");
  Ptr<IParamDescription> p = Bare("$BudgetClsFilter");
  p->Get_Context()->SetValue("Контекст", Variant("Ошибка"));
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(p)}});
  EXPECT_EQ(ErrorOf([&] { CreateController(init)->Perform(bag.get()); }),
            "TInitBudgetClsParamController: Не найдено поле АбвНет в слое Бюджет.Заявки.Строки");
  // The field listed first stays.
  EXPECT_EQ(p->Get_ChildParamsList()->Count(), 1);
  // A form without listed fields gets no child; a missing parameter is named.
  Ptr<IParamDescription> none = Bare("$BudgetClsFilter");
  none->Get_Context()->SetValue("Контекст", Variant("Нет такой формы"));
  Ptr<IParamValues> noneBag = NewParams({{"Параметр", Variant(none)}});
  CreateController(init)->Perform(noneBag.get());
  EXPECT_EQ(none->Get_ChildParamsList()->Count(), 0);
  Ptr<IParamValues> empty = NewParams();
  EXPECT_NE(ErrorOf([&] { CreateController(init)->Perform(empty.get()); }).find("Параметр"), std::string::npos);
  Exec("DELETE FROM LayerData WHERE ID IN (8699880, 8699881)");
}

}  // namespace
}  // namespace vt
