// The data-forming pipeline of a layer over the demo database: the steps
// the layers' standard handler describes for layers of each kind (with
// their priorities and parameter passing), and the steps themselves through
// their registered names: the post-filter, the inner grouping, classifier
// level codes, stored handbook fields, a filter from a condition and a
// detail's rows from its caption's context.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DemoDbSuite.h"
#include "lib/behaviour/LayerChecker.h"
#include "lib/com/LayersMan.h"
#include "lib/com/VozadiTypeLib.h"
#include "lib/controllers/DataFormingControllers.h"
#include "lib/dataaccess/LayerVersions.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/foundation/Implementator.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/LayerHandlers.h"
#include "lib/layer/LayerOpen.h"
#include "lib/layer/SolveContext.h"
#include "lib/layer/LayerLinkEntry.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/itf/ControllerCaller.h"

namespace vt {
namespace {

std::string ErrorOfDataFormingDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

class DataFormingDbTest : public demotest::DemoDbSuite {
 protected:
  static void Layer(int id, const char* alias, const char* macros = "", int useVersions = 0, int type = 1) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias, MacrosName, UseVersions) values (" +
         std::to_string(id) + ", 'Т', " + std::to_string(type) + ", 'LayerData', '" + alias + "', '" + macros +
         "', " + std::to_string(useVersions) + ")");
  }
  static void Field(int id, int layer, const char* name, const char* db, int type, const char* handler = "",
                    const char* formula = "", const char* cls = "") {
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldSize, FieldPosition, HandlerName, Formula1, ClsName) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', '" + db + "', " +
         std::to_string(type) + ", 1, 64, " + std::to_string(id % 100) + ", '" + handler + "', '" + formula +
         "', '" + cls + "')");
  }

  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Layer(9711000, "Пайп.Простой");
    Field(9711001, 9711000, "Код", "StrField00", 3);
    Layer(9711010, "Пайп.Ссылки");
    Field(9711011, 9711010, "Код", "StrField00", 3);
    Field(9711012, 9711010, "Из", "StrField01", 3, "LayerData", "@Пайп.Простой");
    Layer(9711020, "Пайп.Скрипты", "Перед,+После");
    Field(9711021, 9711020, "Код", "StrField00", 3);
    Field(9711022, 9711020, "Из", "StrField01", 3, "LayerData", "@Пайп.Простой");
    Layer(9711030, "Пайп.Полный", "Перед,+После", 1);
    Field(9711031, 9711030, "Код", "StrField00", 3);
    Field(9711032, 9711030, "Из", "StrField01", 3, "LayerData", "@Пайп.Простой");
    Field(9711033, 9711030, "Два", "StrField02", 3, "", " Код + Код ");
    // A layer in versions whose one formula doubles its number: rows of
    // versions 1, 2 and 3.
    Layer(9711040, "Пайп.Версии", "", 1);
    Field(9711041, 9711040, "Код", "FloatField00", 2);
    Field(9711042, 9711040, "Двойной", "FloatField01", 4, "", "Процент(Код, 200)");
    for (int v = 1; v <= 3; ++v)
      Exec("insert into LayerData (ID, LayerRef, LayerVersion, FloatField00) values (" + std::to_string(9711400 + v) +
           ", 9711040, " + std::to_string(v) + ", " + std::to_string(v * 10) + ")");
    // Its version descriptions: 2 is the current one, 3 comes from the
    // assembly 86714.
    Exec("insert into LayerData (ID, LayerRef, IntField20, IntField21, IntField22, StrField20) values (9711420, "
         "99000111, 86714, 7, 86714, 'Сборка')");
    for (int v : {1, 2, 3, 7, 9})
      Exec("insert into LayerData (ID, LayerRef, StrField20, IntField20, StrField21, IntField21, IntField22) values (" +
           std::to_string(9711410 + v) + ", 99000112, 'Пайп.Версии', " + std::to_string(v) + ", 'В" +
           std::to_string(v) + "', " + (v == 2 ? "1" : "0") + ", " + (v == 3 ? "86714" : "NULL") + ")");
    // A stored handbook and a layer holding a copy of some of its rows, both
    // keyed naturally by Код.
    Layer(9711050, "Пайп.Справочник");
    Field(9711051, 9711050, "Код", "StrField00", 3);
    Layer(9711060, "Пайп.Копия");
    Field(9711061, 9711060, "Код", "StrField00", 3);
    Exec("update LayerFields set NaturalKey = 1 where ID in (9711051, 9711061)");
    // A source reads the accepted rows: в is not accepted.
    Exec("insert into LayerData (ID, LayerRef, StrField00, NaturalKey, DocStateRef, AcceptDate) values (9711501, "
         "9711050, 'а', 'НК-а', 5, '2025-01-01')");
    Exec("insert into LayerData (ID, LayerRef, StrField00, NaturalKey, DocStateRef, AcceptDate) values (9711502, "
         "9711050, 'б', 'НК-б', 6, '2025-01-02')");
    Exec("insert into LayerData (ID, LayerRef, StrField00, NaturalKey, DocStateRef) values (9711503, 9711050, 'в', "
         "'НК-в', 7)");
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (9711601, 9711060, 'а')");
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (9711602, 9711060, 'в')");
  }

  void TearDown() override {
    SystemProperties::Set(kNewVersionsProperty, "");
    DemoDbSuite::TearDown();
  }

  Ptr<ILayer> Create(const std::string& alias, int options = 0) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), options, layer);
    return layer;
  }

  // "name priority" per step, in the order they were added.
  static std::vector<std::string> Describe(ILayer& layer, Ptr<IList>* out = nullptr) {
    TLayerHandlerCreator creator = GetLayerHandlerCreator("TFormCalcPipeDescription");
    EXPECT_TRUE(creator);
    Ptr<IList> steps = Make<TArrayList>();
    auto bag = NewParams({{"Описание", Variant(steps)}, {"Слой", Variant(Ptr<IInterface>(&layer))}});
    creator(layer)->Perform(bag.get());
    std::vector<std::string> r;
    for (int i = 0; i < steps->Count(); ++i) {
      auto step = steps->Get(i).AsItf<IPipelineControllerDef>();
      std::string name = step->Get_ControllerName();
      name = name.substr(name.rfind('.') + 1);
      r.push_back(name + " " + std::to_string(step->Get_Priority()));
    }
    if (out) *out = steps;
    return r;
  }
  using Steps = std::vector<std::string>;
};

TEST_F(DataFormingDbTest, PipelineStepsByKindOfLayer) {
  EXPECT_EQ(Describe(*Create("Пайп.Простой")), Steps{"ПрименитьФильтрПоОграничениям 50"});
  // Links to another layer's data only: no calculation, no second pass.
  EXPECT_EQ(Describe(*Create("Пайп.Ссылки")), (Steps{"ВыполнитьРазыменовки 100", "ПрименитьФильтрПоОграничениям 50"}));
  EXPECT_EQ(Describe(*Create("Пайп.Скрипты")),
            (Steps{"ВыполнитьРазыменовки 100", "ВызватьДравоОбработчик 80", "ВыполнитьРазыменовки 70",
                   "ВызватьДравоОбработчик 60", "ПрименитьФильтрПоОграничениям 50"}));
  // The full order; an empty stored handbook alias adds nothing.
  SystemProperties::Set(kNewVersionsProperty, "да");
  Ptr<ILayer> full = Create("Пайп.Полный", lobClsLevelFields);
  const Steps all{"ВыполнитьРазыменовки 100",
                  "ВычислитьФормулы 90",
                  "ВызватьДравоОбработчик 80",
                  "ВыполнитьРазыменовки 70",
                  "ВызватьДравоОбработчик 60",
                  "ПрименитьФильтрПоОграничениям 50",
                  "ПроставитьВерсиюВСлоеИзКонтекста 40",
                  "ВычислитьОбобщенныеКодыКлассификаторов 30"};
  full->GetContextParams()->SetValue(kStoredHandbookContextVar, Variant(""));
  EXPECT_EQ(Describe(*full), all);
  full->GetContextParams()->SetValue(kStoredHandbookContextVar, Variant("Пайп.Простой"));
  Steps withHandbook = all;
  withHandbook.push_back("ЗакачатьПоляХранимогоСправочника 0");
  EXPECT_EQ(Describe(*full), withHandbook);
  // "0" counts as absent; another text takes all versions alone.
  full->GetContextParams()->SetValue("$Version.ВыбратьБезОграничений", Variant("0"));
  EXPECT_EQ(Describe(*full), withHandbook);
  full->GetContextParams()->SetValue("$Version.ВыбратьБезОграничений", Variant("1"));
  EXPECT_EQ(Describe(*full), Steps{"ВычислитьДанныеСлояДляНесколькихВерсий 110"});
  // Without new versioning the version variable and stamp do not apply.
  SystemProperties::Set(kNewVersionsProperty, "нет");
  EXPECT_EQ(Describe(*full).size(), withHandbook.size() - 1);
}

// Notes the assembly in the layer's context and the row count at each
// calculation of the layer.
class TCalcRunsProbe : public TBaseObject, public virtual IController {
 public:
  explicit TCalcRunsProbe(ILayer* layer) : layer_(layer) {}
  void Perform(IParamValues*) override {
    Ptr<IVariables> c = layer_->GetContextParams();
    runs.push_back((c->Has(kVerAssembly) ? c->Value(kVerAssembly).AsString() : std::string("-")) + "/" +
                   std::to_string(layer_->GetData()->RecordCount()));
  }
  std::vector<std::string> runs;

 private:
  ILayer* layer_;
};

// "column:LayerVersion" per row, in the order of the column.
static std::vector<std::string> Rows(ILayer& layer, const char* column) {
  std::vector<std::string> r;
  TStaticSet& data = *layer.GetData();
  for (data.First(); !data.Eof(); data.Next())
    r.push_back(data.FieldByName(column)->AsString() + ":" + data.FieldByName("LayerVersion")->AsString());
  std::sort(r.begin(), r.end());
  return r;
}

TEST_F(DataFormingDbTest, VersionStepsRunThroughTheVersionsControllers) {
  SystemProperties::Set(kNewVersionsProperty, "да");
  // One version: the formulas run, then the context's version is stamped
  // into every row.
  Ptr<ILayer> one = Create("Пайп.Версии");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue(kVerDataVersion, Variant(2));
  one->Open(context, true);
  EXPECT_EQ(Rows(*one, "Двойной"), Steps{"40:2"});
  one->GetContextParams()->SetValue(kVerDataVersion, Variant(7));
  one->Calculate();
  EXPECT_EQ(Rows(*one, "Двойной"), Steps{"40:7"});
  // "Do not stamp" keeps the rows' versions.
  one->GetContextParams()->SetValue(kVerDataVersion, Variant(9));
  one->GetContextParams()->SetValue(kVerDontStamp, Variant(1));
  one->Calculate();
  EXPECT_EQ(Rows(*one, "Двойной"), Steps{"40:7"});

  // All versions: the multi-version step alone, which calculates the rows
  // group by group (versions 1 and 2 without an assembly, 3 of its
  // assembly); every row keeps its own version and the context is as it
  // was.
  Ptr<ILayer> all = Create("Пайп.Версии");
  Ptr<IVariables> every = CoVariables::Create();
  every->SetValue(kVerSelectAll, Variant(1));
  all->Open(every, false);
  EXPECT_EQ(Describe(*all), Steps{"ВычислитьДанныеСлояДляНесколькихВерсий 110"});
  auto probe = Make<TCalcRunsProbe>(all.get());
  all->ConnectController(kCalculateEvent, probe);
  all->Calculate();
  EXPECT_EQ(probe->runs, (Steps{"-/3", "-/2", "86714/1"}));
  EXPECT_EQ(Rows(*all, "Двойной"), (Steps{"20:1", "40:2", "60:3"}));
  EXPECT_EQ(all->GetContextParams()->Value(kVerSelectAll).AsInt64(), 1);
  EXPECT_FALSE(all->GetContextParams()->Has(kVerDataVersion));
  EXPECT_FALSE(all->GetContextParams()->Has(kVerDontStamp));
}

// "Код:NaturalKey:DocStateRef:AcceptDate" per row, sorted.
static std::vector<std::string> SystemFieldsOf(ILayer& layer) {
  std::vector<std::string> r;
  TStaticSet& data = *layer.GetData();
  for (data.First(); !data.Eof(); data.Next()) {
    std::string row = data.FieldByName("Код")->AsString();
    for (const char* f : {"NaturalKey", "DocStateRef", "AcceptDate"})
      row += ":" + (data.FieldByName(f)->IsNull() ? std::string("-") : data.FieldByName(f)->AsString());
    r.push_back(row);
  }
  std::sort(r.begin(), r.end());
  return r;
}

TEST_F(DataFormingDbTest, StoredHandbookFieldsComeByNaturalKey) {
  auto context = [](const char* alias) {
    Ptr<IVariables> c = CoVariables::Create();
    c->SetValue(kStoredHandbookContextVar, Variant(alias));
    return c;
  };
  auto step = [](ILayer& layer) {
    CreateController(kStoredHandbookStepName)->Perform(NewParams({{"Layer", Variant(Ptr<IInterface>(&layer))}}).get());
  };
  // Through the pipeline: the handbook is not among the layer's sources, so
  // the step opens it as a source (its accepted rows); the row with a
  // matching key takes its system fields, the other keeps its own, and
  // nothing is added.
  Ptr<ILayer> copy = Create("Пайп.Копия");
  copy->Open(context("Пайп.Справочник"), true);
  const Steps opened = SystemFieldsOf(*copy);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].substr(0, opened[0].rfind(':')), "а:НК-а:5");
  EXPECT_NE(opened[0].substr(opened[0].rfind(':') + 1), "-");
  EXPECT_EQ(opened[1], "в:-:-:-");

  // A handbook among the sources of the layer's calculation is used as it
  // stands, unsaved changes and unaccepted rows included, without being
  // opened again.
  Ptr<ILayer> handbook = Create("Пайп.Справочник");
  handbook->Open(CoVariables::Create(), false);
  TStaticSet& book = *handbook->GetData();
  ASSERT_EQ(book.RecordCount(), 3);
  ASSERT_TRUE(book.Locate("Код", Variant("а")));
  book.Relation().SectorByName("NaturalKey").SetBufVariant(book.CurrentBuffer(), Variant("в памяти"));
  Ptr<ILayer> second = Create("Пайп.Копия");
  second->Open(context("Пайп.Справочник"), false);
  auto solve = Make<TLayerSolveContext>();
  solve->AddSourceLayer(handbook, "Пайп.Справочник");
  second->SetSolveContext(Ptr<ILayerSolveContext>(solve));
  step(*second);
  const Steps used = SystemFieldsOf(*second);
  EXPECT_EQ(used[0].substr(0, used[0].rfind(':')), "а:в памяти:5");
  EXPECT_EQ(used[1], "в:НК-в:7:-");
  second->SetSolveContext(nullptr);

  // A source that is there but closed is opened first, as a source.
  Ptr<ILayer> closed = Create("Пайп.Справочник");
  auto solveClosed = Make<TLayerSolveContext>();
  solveClosed->AddSourceLayer(closed, "Пайп.Справочник");
  Ptr<ILayer> third = Create("Пайп.Копия");
  third->Open(context("Пайп.Справочник"), false);
  third->SetSolveContext(Ptr<ILayerSolveContext>(solveClosed));
  step(*third);
  EXPECT_TRUE(closed->GetData()->Active());
  EXPECT_EQ(SystemFieldsOf(*third), opened);
  third->SetSolveContext(nullptr);

  // An unknown handbook fails and changes nothing; an empty alias does nothing.
  Ptr<ILayer> unknown = Create("Пайп.Копия");
  unknown->Open(context("Пайп.НетТакого"), false);
  EXPECT_NE(ErrorOfDataFormingDbTest([&] { step(*unknown); }), "<no error>");
  EXPECT_EQ(SystemFieldsOf(*unknown), (Steps{"а:-:-:-", "в:-:-:-"}));
  unknown->GetContextParams()->SetValue(kStoredHandbookContextVar, Variant(""));
  step(*unknown);
  EXPECT_EQ(SystemFieldsOf(*unknown), (Steps{"а:-:-:-", "в:-:-:-"}));
}

// Runs the standard pipeline handler and notes, per layer, the steps it
// described.
class TDescribedSteps : public TBaseObject, public virtual IController {
 public:
  TDescribedSteps(Ptr<IController> handler, std::vector<std::string>* seen) : handler_(std::move(handler)), seen_(seen) {}
  void Perform(IParamValues* params) override {
    handler_->Perform(params);
    auto layer = params->Get_Value("Слой").AsItf<ILayer>();
    Ptr<IList> steps = params->Get_Value("Описание").AsItf<IList>();
    std::string line = layer->GetAlias() + ":";
    for (int i = 0; i < steps->Count(); ++i) {
      std::string name = steps->Get(i).AsItf<IPipelineControllerDef>()->Get_ControllerName();
      line += " " + name.substr(name.rfind('.') + 1) + " " +
              std::to_string(steps->Get(i).AsItf<IPipelineControllerDef>()->Get_Priority());
    }
    seen_->push_back(line);
  }

 private:
  Ptr<IController> handler_;
  std::vector<std::string>* seen_;
};

// The control checker's copy of the checked layer and the calculated
// control layer both form their data through the pipeline: the control
// layer's formulas step calculates it over the copy.
TEST_F(DataFormingDbTest, TheControlCheckerCalculatesThroughThePipeline) {
  const TLayerHandlerCreator standard = GetLayerHandlerCreator("TFormCalcPipeDescription");
  ASSERT_TRUE(standard);
  std::vector<std::string> seen;
  SetLayerHandlerCreator("TFormCalcPipeDescription", [&](ILayer& layer) -> Ptr<IController> {
    return Make<TDescribedSteps>(standard(layer), &seen);
  });
  struct Restore {
    TLayerHandlerCreator creator;
    ~Restore() { SetLayerHandlerCreator("TFormCalcPipeDescription", creator); }
  } restore{standard};

  auto line = [&](double sum) {
    Ptr<ILayer> lines = Create("Бюджет.Заявки.Строки");
    lines->Open(CoVariables::Create(), true);
    TStaticSet& d = *lines->GetData();
    EXPECT_TRUE(d.Locate("ID", Variant(11104)));
    d.Edit();
    d.FieldByName("Сумма")->SetValue(Variant(sum));
    d.Post();
    d.SetFilter("ID = 11104");
    d.SetFiltered(true);
    return lines;
  };
  struct {
    double sum;
    bool ok;
    int result;
  } cases[] = {{12000, true, 1}, {160000, false, 3}};
  for (const auto& c : cases) {
    Ptr<ILayer> lines = line(c.sum);
    Ptr<ILayer> control = Create("Демо.Контроль.РасходыПоВидам");
    seen.clear();
    EXPECT_EQ(GetLayerChecker().DoControl(false, lines, control, nullptr), c.ok) << c.sum;
    lines->GetData()->First();
    EXPECT_EQ(lines->GetData()->FieldByName("ControlResult")->AsInteger(), c.result) << c.sum;
    EXPECT_EQ(control->GetData()->RecordCount(), 4);
    // The copy of the lines first (the handbooks its links read come
    // between), the control layer last.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "Бюджет.Заявки.Строки: ВыполнитьРазыменовки 100 ПрименитьФильтрПоОграничениям 50");
    EXPECT_EQ(seen.back(), "Демо.Контроль.РасходыПоВидам: ВычислитьФормулы 90 ПрименитьФильтрПоОграничениям 50");
  }
}

TEST_F(DataFormingDbTest, PipelineStepsPassTheirParameters) {
  Ptr<IList> steps;
  Describe(*Create("Пайп.Полный"), &steps);
  auto mappings = [&](int index) {
    std::string r;
    auto step = steps->Get(index).AsItf<IPipelineControllerDef>();
    EXPECT_EQ(step->Get_Condition(), "");
    Ptr<IList> list = step->Get_ParamsMapping();
    for (int i = 0; i < list->Count(); ++i) {
      auto m = list->Get(i).AsItf<ICallerParamMappingDef>();
      r += m->Get_ParamName() + "<" + m->Get_SourceName() + "." + m->Get_SourceString() + ":" +
           std::to_string(m->Get_Direction()) + m->Get_Converter() + ";";
    }
    return r;
  };
  EXPECT_EQ(mappings(0), "Layer<Параметры.Layer:0;");
  EXPECT_EQ(mappings(1),
            "Layer<Параметры.Layer:0;ConsistAnalizeMode<Параметры.ConsistAnalizeMode:0;"
            "ControlSource<Параметры.ControlSource:0;SourceLayers<Параметры.SourceLayers:0;"
            "ControlSourceUsed<Параметры.ControlSourceUsed:1;");
  EXPECT_EQ(mappings(2),
            "Layer<Параметры.Layer:0;ControlSource<Параметры.ControlSource:0;SourceLayers<Параметры.SourceLayers:0;"
            "ScriptExecMoment<Константа.0:0;");
  EXPECT_EQ(mappings(4),
            "Layer<Параметры.Layer:0;ControlSource<Параметры.ControlSource:0;SourceLayers<Параметры.SourceLayers:0;"
            "ScriptExecMoment<Константа.1:0;");
}

TEST_F(DataFormingDbTest, GroupingMappings) {
  EXPECT_EQ(TCalcHandbookController::GetMapping("Code,Name"),
            "insert=false;default=false;keys=Code,Name;Code=Code;Name=Name;NaturalKey=NaturalKey;DateOpen=DateOpen;"
            "DateClose=DateClose;AcceptDate=AcceptDate;RejectDate=RejectDate;DocStateRef=DocStateRef");
  EXPECT_EQ(TCalcHandbookController::GetKeyMapping(""), "");
  EXPECT_EQ(TCalcHandbookController::GetKeyMapping("A"), "A=A");

  Ptr<ILayer> layer = Create("Пайп.Простой");
  Ptr<ILayerFieldsDescription> fields = layer->GetDescription()->GetFieldsDescription()->CloneDescription();
  fields->Append();
  fields->FieldByName("FieldName")->SetAsString("КБК.Уровень1");
  fields->FieldByName("Formula1")->SetAsString("[abc]");
  fields->Post();
  EXPECT_EQ(TLayerCalcClsLevelController::GetMapping(*fields), "keys=*;КБК.Уровень1=abc");
  EXPECT_EQ(TLayerInnerGroupDataController::GetDefaultMapping(*layer->GetDescription()).rfind(
                "default=false;insert=true;update=true;keys=", 0),
            0u);
}

TEST_F(DataFormingDbTest, InnerGroupingKeepsTheRowsWhenItFails) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {}, {});
  TStaticSet& data = *layer->GetData();
  const int before = data.RecordCount();
  ASSERT_GT(before, 0);
  auto group = [&](const std::string& mapping, const Variant& remove) {
    auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer.get()))}, {"СтрокаГруппировки", Variant(mapping)}});
    if (!remove.IsClear()) bag->Set_Value("Удалять", remove);
    CreateController(kInnerGroupControllerName)->Perform(bag.get());
  };
  EXPECT_NE(ErrorOfDataFormingDbTest([&] { group("keys=НетТакогоПоля;Номер=Номер", Variant()); }), "<no error>");
  EXPECT_EQ(data.RecordCount(), before);
  // Appending: the grouped rows come beside the rows there.
  group("default=false;insert=true;update=false;keys=Номер;Номер=Номер", Variant(false));
  EXPECT_EQ(data.RecordCount(), before);
  group("default=false;insert=true;update=true;keys=Номер;Номер=Номер", Variant(true));
  EXPECT_EQ(data.RecordCount(), before);
  group("default=false;insert=true;update=true;keys=Организация;Организация=Организация", Variant(true));
  EXPECT_LE(data.RecordCount(), before);
}

TEST_F(DataFormingDbTest, FilterByConditionKeepsAFilterForAnEmptyCondition) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {}, {});
  TStaticSet& data = *layer->GetData();
  data.SetFilter("Номер = 'З-001'");
  data.SetFiltered(true);
  Ptr<IVariables> vars = CoVariables::Create();
  auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer.get()))}, {"ПараметрыОграничений", Variant(vars)}});
  CreateController(kSetFilterByConditionName)->Perform(bag.get());
  EXPECT_EQ(data.Filter(), "Номер = 'З-001'");
  auto cc = RequireConditionConstructor();
  vars->SetValue("Condition", Variant(Ptr<IInterface>(cc->ParseCondition("Номер = 'З-002'"))));
  CreateController(kSetFilterByConditionName)->Perform(bag.get());
  EXPECT_NE(data.Filter(), "Номер = 'З-001'");
  EXPECT_TRUE(data.Filtered());
  EXPECT_EQ(data.RecordCount(), 1);
  auto missing = NewParams({{"Слой", Variant(Ptr<IInterface>(layer.get()))}});
  EXPECT_THROW(CreateController(kSetFilterByConditionName)->Perform(missing.get()), ERequiredParamMissing);
}

TEST_F(DataFormingDbTest, PostFilterOnAnEmptyLayerAndKeepingRows) {
  Ptr<ILayer> layer = OpenLayerWhere(*manager_, "Бюджет.Заявки", {}, {});
  const int before = layer->GetData()->RecordCount();
  layer->GetContextParams()->SetValue("$Layer.Номер", Variant("З-'001"));
  auto keep = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}, {"НеОчищать", Variant(true)}});
  CreateController(kLayerFilterControllerName)->Perform(keep.get());
  EXPECT_NE(keep->AsString("Фильтр").find("'З-''001'"), std::string::npos) << keep->AsString("Фильтр");
  EXPECT_EQ(layer->GetData()->RecordCount(), before);
  // A value holding a quote filters as a value: no request has it.
  auto clear = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}});
  CreateController(kLayerFilterControllerName)->Perform(clear.get());
  EXPECT_EQ(layer->GetData()->RecordCount(), 0);
  // Now empty: nothing is written.
  auto empty = NewParams({{"Layer", Variant(Ptr<IInterface>(layer.get()))}});
  CreateController(kLayerFilterControllerName)->Perform(empty.get());
  EXPECT_FALSE(empty->CheckValue("Фильтр"));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Кап.Верх holds the detail Кап.Сред ("Средние"), which holds the detail
// Кап.Низ ("Строки"); each detail names its caption in an owner field.
class DetailContentDbTest : public demotest::DemoDbSuite {
 protected:
  static void Layer(int id, const char* alias) {
    Exec("insert into Vozadi (ID, Name, LayerType, TableName, Alias) values (" + std::to_string(id) + ", 'Т', 1, " +
         "'LayerData', '" + alias + "')");
  }
  static void Field(int id, int layer, const char* name, const char* db, int type, const char* cls, int aggregation) {
    Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
         "FieldSize, FieldPosition, ClsName, AggregationType, LinkedName) values (" +
         std::to_string(id) + ", " + std::to_string(layer) + ", '" + name + "', '" + name + "', " +
         (db ? "'" + std::string(db) + "'" : std::string("NULL")) + ", " + std::to_string(type) + ", " +
         (type == 14 ? "3" : "1") + ", 64, " + std::to_string(id % 100) + ", '" + cls + "', " +
         std::to_string(aggregation) + ", " + (type == 14 ? "'Владелец'" : "NULL") + ")");
  }
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    Layer(9672000, "Кап.Верх");
    Field(9672001, 9672000, "Код", "StrField00", 3, "", 0);
    Field(9672002, 9672000, "Средние", nullptr, 14, "Кап.Сред", 2);
    Layer(9672010, "Кап.Сред");
    Field(9672011, 9672010, "Код", "StrField00", 3, "", 0);
    Field(9672012, 9672010, "Владелец", "IntField00", 13, "Кап.Верх", 3);
    Field(9672013, 9672010, "Строки", nullptr, 14, "Кап.Низ", 2);
    Layer(9672020, "Кап.Низ");
    Field(9672021, 9672020, "Код", "StrField00", 3, "", 0);
    Field(9672022, 9672020, "Владелец", "IntField01", 13, "Кап.Сред", 3);
    Exec("insert into LayerData (ID, LayerRef, StrField00) values (9672201, 9672000, 'в')");
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField00) values (9672211, 9672010, 'с', 9672201)");
    Layer(9672030, "Кап.Источник");
    Field(9672031, 9672030, "Код", "StrField00", 3, "", 0);
    // Lines: one of the middle record, one of another.
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField01) values (9672101, 9672020, 'а', 9672211)");
    Exec("insert into LayerData (ID, LayerRef, StrField00, IntField01) values (9672102, 9672020, 'б', 1)");
  }
  Ptr<ILayer> Open(const std::string& alias) { return OpenLayerWhere(*manager_, alias, {}, {}); }
  static void Run(ILayer& layer, bool allowCreate, const char* name = nullptr) {
    auto bag = NewParams({{"Слой", Variant(Ptr<IInterface>(&layer))}, {"РазрешитьСоздание", Variant(allowCreate)}});
    if (name) bag->Set_Value("ИмяПараметра", Variant(name));
    CreateController(kCalculateFromCaptionName)->Perform(bag.get());
  }
  // The detail Кап.Низ under Кап.Сред under Кап.Верх.
  struct Chain {
    Ptr<ILayer> top, middle, bottom;
  };
  Chain Detail() {
    Chain c;
    c.top = Open("Кап.Верх");
    c.middle = c.top->GetDetail("Средние");
    EXPECT_TRUE(c.middle);
    if (c.middle) c.bottom = c.middle->GetDetail("Строки");
    EXPECT_TRUE(c.bottom);
    return c;
  }
};

TEST_F(DetailContentDbTest, RowsFromAContextTwoLevelsUp) {
  Ptr<ILayer> top = Open("Кап.Верх");
  Ptr<ILayer> middle = top->GetDetail("Средние");
  ASSERT_TRUE(middle);
  Ptr<ILayer> bottom = middle->GetDetail("Строки");
  ASSERT_TRUE(bottom);
  ASSERT_TRUE(bottom->GetCaption());
  const int before = bottom->GetData()->RecordCount();
  Run(*bottom, false);
  EXPECT_EQ(bottom->GetData()->RecordCount(), before);
  Ptr<ILayer> source = Open("Кап.Низ");
  ASSERT_EQ(source->GetData()->RecordCount(), 2);
  top->GetContextParams()->SetValue("$DetailContent::Строки", Variant(Ptr<IInterface>(source.get())));
  Run(*bottom, false);
  // Copied, then filtered by the detail's own conditions.
  EXPECT_EQ(bottom->GetData()->RecordCount(), before + 1);
}

TEST_F(DetailContentDbTest, TheLayerBehindAnAdapterOrANamedVariable) {
  Ptr<ILayer> source = Open("Кап.Низ");
  ASSERT_EQ(source->GetData()->RecordCount(), 2);
  Ptr<TStaticSet> sourceData(source->GetData());
  struct {
    const char* what;
    std::function<Variant()> value;
    const char* name;  // "ИмяПараметра", nil when not given
    const char* variable;
    int added;
  } cases[] = {
      // What scripts see as a layer's "LayerData": the adapter over its data.
      {"data adapter",
       [&] { return Variant(Ptr<IInterface>(GetDataSetAdapter(nullptr, sourceData, false, Ptr<IInterface>(source)))); },
       nullptr, "$DetailContent::Строки", 1},
      // An adapter over a dataset of no layer stands for no layer.
      {"bare adapter",
       [&] {
         auto copy = Make<TStaticSet>();
         copy->AssignFields(*sourceData);
         copy->Open();
         copy->PumpData(*sourceData, usUnmodified);
         return Variant(Ptr<IInterface>(GetDataSetAdapter(nullptr, copy, true)));
       },
       nullptr, "$DetailContent::Строки", 0},
      // An adapter that keeps a layer alive over another dataset is no face of it.
      {"foreign adapter",
       [&] {
         auto other = Make<TStaticSet>();
         other->AssignFields(*sourceData);
         other->Open();
         return Variant(Ptr<IInterface>(GetDataSetAdapter(nullptr, other, true, Ptr<IInterface>(source))));
       },
       nullptr, "$DetailContent::Строки", 0},
      // "ИмяПараметра" names the variable; the detail's own is not read then.
      {"named", [&] { return Variant(Ptr<IInterface>(source.get())); }, "Мои.Строки", "Мои.Строки", 1},
      {"named, other variable", [&] { return Variant(Ptr<IInterface>(source.get())); }, "Мои.Строки",
       "$DetailContent::Строки", 0},
      {"blank name", [&] { return Variant(Ptr<IInterface>(source.get())); }, "  ", "$DetailContent::Строки", 1},
  };
  for (const auto& c : cases) {
    Chain chain = Detail();
    ASSERT_TRUE(chain.bottom) << c.what;
    const int before = chain.bottom->GetData()->RecordCount();
    chain.top->GetContextParams()->SetValue(c.variable, c.value());
    Run(*chain.bottom, false, c.name);
    EXPECT_EQ(chain.bottom->GetData()->RecordCount(), before + c.added) << c.what;
  }
  // A layer as scripts hold it: its adapter of the type library.
  {
    vz::RegisterLayersManClasses();
    auto obj = ClassRegistry().CreateObject("Vozadi.LayersMan");
    auto item = Query<IProjectItem>(obj);
    ASSERT_TRUE(item);
    item->Set_Project(project_);
    item->ExecAction(paInit, AutoVariant());
    project_->SetService("ILayersMan", obj);
    Variant face = Query<IImplementator>(source)->GetImplementator();
    ASSERT_TRUE(face.IsInterface());
    EXPECT_FALSE(Query<ILayer>(face.AsInterface())) << "the adapter is not the layer";
    Chain chain = Detail();
    const int before = chain.bottom->GetData()->RecordCount();
    chain.top->GetContextParams()->SetValue("$DetailContent::Строки", face);
    Run(*chain.bottom, false);
    EXPECT_EQ(chain.bottom->GetData()->RecordCount(), before + 1);
    chain = {};
    face = Variant();
    project_->SetService("ILayersMan", nullptr);
    item->ExecAction(paDone, AutoVariant());
  }
  // With a name given, a wrong value under the detail's own variable is
  // not looked at; the named one is checked as the detail's would be.
  Chain chain = Detail();
  chain.top->GetContextParams()->SetValue("$DetailContent::Строки", Variant(5));
  Run(*chain.bottom, false, "Мои.Строки");
  chain.top->GetContextParams()->SetValue("Мои.Строки", Variant("текст"));
  EXPECT_EQ(ErrorOfDataFormingDbTest([&] { Run(*chain.bottom, false, "Мои.Строки"); }),
            "TLayerCalculateFromCaptionParam: у Мои.Строки неправильный тип значения");
}

TEST_F(DetailContentDbTest, WithoutCaptionOrWithAWrongValue) {
  Ptr<ILayer> alone = Open("Кап.Низ");
  Run(*alone, false);  // no caption, no creation: nothing
  EXPECT_EQ(alone->GetData()->RecordCount(), 2);
  Ptr<ILayer> top = Open("Кап.Источник");
  EXPECT_EQ(ErrorOfDataFormingDbTest([&] { Run(*top, true); }),
            "TLayerCalculateFromCaptionParam: У слоя отсутствует заголовок, а в описании слоя Кап.Источник "
            "отсуствует владелец");
  Ptr<ILayer> middle = Open("Кап.Сред");
  // The owner made for the search has nothing under "$DetailContent::Средние".
  const int rows = middle->GetData()->RecordCount();
  Run(*middle, true);
  EXPECT_EQ(middle->GetData()->RecordCount(), rows);
  alone->GetContextParams()->SetValue("$DetailContent::Строки", Variant(5));
  EXPECT_EQ(ErrorOfDataFormingDbTest([&] { Run(*alone, true); }),
            "TLayerCalculateFromCaptionParam: у $DetailContent::Строки неправильный тип значения");
}

}  // namespace
}  // namespace vt
