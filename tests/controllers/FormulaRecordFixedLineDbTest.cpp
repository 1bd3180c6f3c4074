// Formulas over layers, the record and context controllers and the
// fixed-line layers over the demo database, through the layers manager and
// the names the layer controllers' unit registers: the temporary calculated
// layers of formulas (one per formula, field type and aggregate function),
// the virtual field of a layer's current record, the expression calculator
// of a record, the standard initialisation of a record, the creation date,
// the record filter check, context values, layers made by name, and the
// demo's fixed-line layer edited, deleted from and inserted into as the
// manager's connections allow.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/controllers/FixedLineControllers.h"
#include "lib/controllers/LayerFormulaControllers.h"
#include "lib/controllers/LayerRecordControllers.h"
#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

constexpr const char* kFixedLines = "Демо.ФиксированныеСтроки";
constexpr const char* kKinds = "НСИ.ВидыРасходов";
// Identifier of the layer kKinds names. The tests use it as the LayerRef of that layer's records
// and as a key for opening the layer by number.
constexpr int kKindsId = 1000;

// Turns an expected exception into its text so tests can compare it whole or in part. The marker
// for "nothing thrown" is compared as well, where a call has to succeed.
std::string ErrorOfFormulaRecordFixedLineDbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The cast picks the IInterface base explicitly, because a Variant takes an interface pointer and
// not an ILayer. The Ptr holds its own reference to the layer.
Variant Itf(ILayer* layer) { return Variant(Ptr<IInterface>(static_cast<IInterface*>(layer))); }

// Counts the calls of an event and keeps the last bag's layer.
class TCounter : public TBaseObject, public virtual IController {
 public:
  // A call without a bag, or with a bag that lacks the layer, is still counted and leaves the
  // layer of an earlier call in place.
  void Perform(IParamValues* params) override {
    ++calls;
    if (params && params->CheckValue("Источник")) source = params->AsItf<ILayer>("Источник");
  }
  int calls = 0;
  // Keeps a reference beyond the event, which lets a test look at the layer after the code that
  // fired the event is done with it.
  Ptr<ILayer> source;
};

// One template database is built for the suite and each test starts its manager on its own copy.
// Inserts, updates and commits made by one test therefore never reach another, and the tests may
// run in any order.
class FormulaRecordFixedLineDbTest : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { template_ = dbtest::CreateDemoDatabase("formula-record-fixed"); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }
  void SetUp() override {
    // The callback installs the condition constructor, the save access and the save builders for
    // the started manager; the tests that set inner filters or commit changes rely on these.
    Start(OwnCopy(template_), VANTOR_DEMO_CONFIG, [] {
      RegisterConditionConstructor();
      InstallLayerSaveAccess();
      InstallSaveBuilders();
    });
  }
  // Runs a statement that returns no rows. Parameters are reset first because the query manager is
  // the one the layers use, and values left from an earlier query must not reach this one.
  void Exec(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // Returns the first field of the first row, or a clear Variant when the query finds no row. The
  // emptiness check comes before the value is read.
  Variant Scalar(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(true, sql);
    Ptr<TStaticSet> rows = qm->GetSource();
    rows->First();
    return rows->IsEmpty() ? Variant() : rows->Fields(0)->Value();
  }
  // The second argument is handed to Open. The fixed-line tests pass true, since the lines they
  // expect beyond the saved ones are inserted by the layer's formula.
  Ptr<ILayer> Opened(const char* alias, bool calculate = false) {
    Ptr<ILayer> layer = Layer(alias);
    layer->Open(CoVariables::Create(), calculate);
    return layer;
  }
  // Returns the bag it passed in, because controllers put their results into the same bag. The
  // controller is looked up anew on each call, so whether its state survives depends on how the
  // name was registered.
  static Ptr<IParamValues> Run(const char* name, std::initializer_list<std::pair<std::string, Variant>> values) {
    Ptr<IParamValues> bag = NewParams(values);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  std::int64_t UserId() { return project_->RightInfo()->UserID(); }

  static inline std::string template_;
};

// ---- formulas over layers ------------------------------------------------------------

TEST_F(FormulaRecordFixedLineDbTest, OneFormulaBuildsOnePrototypePerFieldTypeAndAggregate) {
  const std::string formula = "ВзятьИз(\"Бюджет.Заявки.Строки\",\"Сумма\",\"\",да)";
  Ptr<IController> first = CreateController(kCalcFormulaInLayersName);
  Ptr<IController> second = CreateController(kCalcFormulaInLayersName);
  ASSERT_NE(first.get(), second.get());  // a copy per request
  // The alias joins the prefix, the field type 4, the function SUM and the formula text. Any
  // difference in one of these parts gives another alias and so another prototype.
  const std::string alias = std::string(kAutoFormulaLayerPrefix) + "4SUM" + formula;
  // Nothing may be registered under this alias before the first calculation; otherwise the later
  // checks would not show that the calculation creates the prototype.
  EXPECT_FALSE(manager_->GetPrototypeByID(Variant(alias)));
  auto run = [&](IController& c) {
    Ptr<IParamValues> bag = NewParams({{kParserValueParam, formula}});
    c.Perform(bag.get());
    return bag->Get_Value(kResultParam);
  };
  const Variant a = run(*first);
  Ptr<ILayer> proto = manager_->GetPrototypeByID(Variant(alias));
  ASSERT_TRUE(proto);
  // Taken after the first run, so the prototype that run registered is already counted and the
  // second run must add none.
  const int count = manager_->PrototypeCount();
  const Variant b = run(*second);
  // The same alias, the same prototype, nothing more registered.
  EXPECT_EQ(manager_->GetPrototypeByID(Variant(alias)).get(), proto.get());
  EXPECT_EQ(manager_->PrototypeCount(), count);
  EXPECT_EQ(a.type(), VarType::Float);
  EXPECT_DOUBLE_EQ(a.AsDouble(), b.AsDouble());
  // Without keys the source's lines make one row, the field's aggregate:
  // the sum of the lines ivanov sees (those of the request in state 1).
  EXPECT_DOUBLE_EQ(a.AsDouble(), 42000.0);
  Ptr<ILayerDescription> d = proto->GetDescription();
  EXPECT_EQ(d->GetTableName(), "CalcData");
  EXPECT_TRUE(d->GetUseVersions());
  // The identifier is negative and below -10000, which keeps the temporary layer apart from the
  // positive identifiers stored in the database.
  EXPECT_LT(d->GetId(), -10000);
  // Find positions the description on a field and the getters after it read that field. The search
  // is done on a clone, so the position of the registered description stays as it was.
  Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription()->CloneDescription();
  ASSERT_TRUE(fields->Find("Result"));
  EXPECT_EQ(fields->GetFieldType(), 4);
  EXPECT_EQ(fields->GetFieldRole(), 3);
  EXPECT_EQ(fields->GetAggregateFunc(), "SUM");
  EXPECT_EQ(fields->GetFormula(), formula);

  // "MAX" is another alias and another prototype; the properties travel
  // with a copy and never reach the registered prototype.
  Ptr<IObject> maxCalc = Query<IObject>(CreateController(kCalcFormulaInLayersName));
  EXPECT_EQ(maxCalc->Get_PropValue("ТипПоля").AsInt(), 4);
  EXPECT_EQ(maxCalc->Get_PropValue("АгрегирующаяФункция").AsString(), "SUM");
  maxCalc->Set_PropValue("АгрегирующаяФункция", Variant("MAX"));
  maxCalc->Set_PropValue("ТипПоля", Variant(2));
  // Clone must carry both changed properties, since a request for the controller's name hands out
  // a copy.
  Ptr<IObject> copy = maxCalc->Clone();
  EXPECT_EQ(copy->Get_PropValue("АгрегирующаяФункция").AsString(), "MAX");
  EXPECT_EQ(copy->Get_PropValue("ТипПоля").AsInt(), 2);
  EXPECT_DOUBLE_EQ(run(*Query<IController>(maxCalc)).AsDouble(), 30000.0);  // the larger of 30000 and 12000
  // Exactly one prototype more: type 2 with MAX has its own alias, and the one for type 4 with SUM
  // is still there beside it.
  EXPECT_EQ(manager_->PrototypeCount(), count + 1);
  Ptr<ILayer> maxProto = manager_->GetPrototypeByID(Variant(std::string(kAutoFormulaLayerPrefix) + "2MAX" + formula));
  ASSERT_TRUE(maxProto);
  EXPECT_NE(maxProto.get(), proto.get());
  Ptr<ILayerFieldsDescription> maxFields = maxProto->GetDescription()->GetFieldsDescription()->CloneDescription();
  ASSERT_TRUE(maxFields->Find("Result"));
  EXPECT_EQ(maxFields->GetAggregateFunc(), "MAX");
  EXPECT_EQ(maxFields->GetFieldType(), 2);
  // A controller requested after the changes still has the default function, so they stayed with
  // the single copy they were made on.
  EXPECT_EQ(Query<IObject>(CreateController(kCalcFormulaInLayersName))->Get_PropValue("АгрегирующаяФункция").AsString(),
            "SUM");
}

// When the formula is evaluated for an open source layer, that layer's event is fired once with
// the new temporary layer in the bag. This gives the source a chance to set the layer up before it
// is used.
TEST_F(FormulaRecordFixedLineDbTest, FormulaOverASourceLayerAsksTheSourceToSetUpTheNewLayer) {
  Ptr<ILayer> source = Opened(kKinds);
  auto counter = Make<TCounter>();
  source->ConnectController("НастройкаСлояИсточника", Ptr<IController>(counter));
  Ptr<IParamValues> bag = Run(kCalcFormulaInLayersName,
                              {{kParserValueParam, "ВзятьИз(\"НСИ.ВидыРасходов\",\"Код\",\"\",да)"},
                               {kParserSourceParam, Itf(source.get())}});
  EXPECT_DOUBLE_EQ(bag->Get_Value(kResultParam).AsDouble(), 15.0);  // the codes 1 to 5 summed
  EXPECT_EQ(counter->calls, 1);
  ASSERT_TRUE(counter->source);
  // A search that starts and ends at position 0 tests for a prefix: the layer passed to the event
  // is the temporary one, not the source.
  EXPECT_EQ(counter->source->GetAlias().rfind(kAutoFormulaLayerPrefix, 0), 0u);
  // The evaluated layer is released: nothing of it is left behind.
  EXPECT_TRUE(Query<IObject>(counter->source)->Finalized());
  // A bag and a variables object as the source are its context.
  Ptr<IVariables> vars = CoVariables::Create();
  vars->SetValue("А", 1);
  EXPECT_DOUBLE_EQ(Run(kCalcFormulaInLayersName, {{kParserValueParam, "ВзятьИз(\"НСИ.ВидыРасходов\",\"Код\",\"\",да)"},
                                                  {kParserSourceParam, Variant(Ptr<IInterface>(vars))}})
                       ->Get_Value(kResultParam)
                       .AsDouble(),
                   15.0);
}

// Broken, oversized and binary formulas must end in a readable message or a number, never in a
// crash or an endless run. The message has to contain the given part, mostly the name of the
// result field.
TEST_F(FormulaRecordFixedLineDbTest, HostileFormulasFailReadablyOrGiveANumber) {
  // Three thousand nested brackets around a single 1 are valid arithmetic, so what is tested is
  // the depth of the parser and not the syntax.
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 3000; ++i) deep += ")";
  // The two sums differ only in length: 301 terms make 601 characters and are accepted, 4001 terms
  // make 8001 characters and go over the limit.
  std::string longSum = "1", tooLong = "1";
  for (int i = 0; i < 300; ++i) longSum += "+1";
  for (int i = 0; i < 4000; ++i) tooLong += "+1";
  struct Case {
    std::string formula;
    const char* error;  // part of the message; nullptr: a number comes
  };
  // The explicit length 4 keeps the NUL byte inside the string; without it the formula would end
  // after the 1 and be valid. The 301-term sum gives 0 and not 301, because no row exists on which
  // the field could be computed.
  const std::vector<Case> cases = {
      {"НетПоля + 1", "Ошибка в выражении для вычисления поля Result"},
      {"ВзятьИз(\"Бюджет.Заявки.Строки\",\"НетПоля\",\"\",да)", "НетПоля"},
      {"ВзятьИз(\"Нет.ТакогоСлоя\",\"Сумма\",\"\",да)", "Нет.ТакогоСлоя"},
      {"ВзятьИз(", "Result"},
      {std::string("1\0+2", 4), "Result"},
      {"\xff\xfe\x01", "Result"},
      {deep, "Result"},
      {"'текст'", "Result"},  // a text where the sum is a number
      {tooLong, "длиннее"},   // longer than the solver keeps an operation
      {longSum, nullptr},     // no rows to compute on: 0
      {"", nullptr},
  };
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{kParserValueParam, c.formula}});
    const std::string error = ErrorOfFormulaRecordFixedLineDbTest([&] { CreateController(kCalcFormulaInLayersName)->Perform(bag.get()); });
    if (c.error) {
      // Only the first 40 bytes of the formula are printed, which keeps a failure message readable
      // for the texts of several thousand characters.
      EXPECT_TRUE(Contains(error, c.error)) << c.formula.substr(0, 40) << ": " << error;
    } else {
      EXPECT_EQ(error, "<no error>") << c.formula.substr(0, 40);
      EXPECT_DOUBLE_EQ(bag->Get_Value(kResultParam).AsDouble(), 0.0) << c.formula.substr(0, 40);
    }
  }
}

// The controller is one shared instance, so anything a call stores in it is seen by the next
// caller. The test therefore checks that a field name given to one call is gone in the next.
TEST_F(FormulaRecordFixedLineDbTest, VirtualFieldOfTheCurrentRecordAndItsNameForOneCallOnly) {
  Ptr<IController> calc = CreateController(kCalcFormulaCalcFieldName);
  EXPECT_EQ(calc.get(), CreateController(kCalcFormulaCalcFieldName).get());  // shared
  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kCalcFormulaCalcFieldName, {{kParserValueParam, "1"}}); }),
            "TCalcFormulaCalcField.ParseValue: ИсходныйОбъект(SourceObject) должен иметь значение");
  // A parameter bag is a valid interface but no layer, which separates the error for a wrong
  // source from the one for a missing source above.
  Ptr<IInterface> notALayer(NewParams());
  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] {
              Run(kCalcFormulaCalcFieldName, {{kParserValueParam, "1"}, {kParserSourceParam, Variant(notALayer)}});
            }),
            "TCalcFormulaCalcField.ParseValue: В параметрах должен быть задан слой");
  Ptr<IParamValues> none = NewParams();
  EXPECT_TRUE(Contains(ErrorOfFormulaRecordFixedLineDbTest([&] { calc->Perform(none.get()); }), "Значение"));

  Ptr<ILayer> kinds = Opened(kKinds);
  // The formula is computed on the current record, so the cursor has to be placed first. Record 3
  // gives its name with the added "!" and later 3 * 10 = 30.
  ASSERT_TRUE(kinds->GetData()->Locate("Код", Variant(3)));
  Ptr<IParamValues> named = Run(kCalcFormulaCalcFieldName, {{kParserValueParam, "Наименование + '!'"},
                                                            {kParserSourceParam, Itf(kinds.get())},
                                                            {kFormulaFieldNameParam, "Итог"}});
  EXPECT_EQ(named->AsString(kResultParam), "Услуги связи!");
  // Here the alias consists of the prefix and the source layer's alias, without the formula. Calls
  // for the same source share one alias, and each call leaves its own field in the prototype found
  // there.
  const std::string alias = std::string(kAutoFormulaLayerPrefix) + kKinds;
  Ptr<ILayer> proto = manager_->GetPrototypeByID(Variant(alias));
  ASSERT_TRUE(proto);
  EXPECT_TRUE(proto->GetDescription()->GetFieldsDescription()->CloneDescription()->Find("Итог"));
  // The next call without a name uses "Result", not the earlier caller's name.
  Ptr<IParamValues> plain = Run(kCalcFormulaCalcFieldName, {{kParserValueParam, "Код * 10"},
                                                            {kParserSourceParam, Itf(kinds.get())}});
  EXPECT_EQ(plain->AsString(kResultParam), "30");
  // The prototype is fetched again, because the second call changed what the alias stands for and
  // the earlier pointer cannot be relied on to show the new field.
  proto = manager_->GetPrototypeByID(Variant(alias));
  ASSERT_TRUE(proto);
  EXPECT_TRUE(proto->GetDescription()->GetFieldsDescription()->CloneDescription()->Find("Result"));
  // Reads the name directly from the shared instance, which must be back at its default after the
  // named call.
  EXPECT_EQ(dynamic_cast<TCalcFormulaCalcField*>(calc.get())->FieldName(), "Result");
  // The source layer keeps its record.
  EXPECT_EQ(kinds->GetData()->FieldByName("Код")->AsInteger(), 3);
}

// Expressions are computed on the record with code 3. Logical results come as floating numbers 1
// and 0, so TRUE + 1 is 2, while NULL gives a null value and not 0. Words such as is null, like
// and and are accepted along with plain arithmetic.
TEST_F(FormulaRecordFixedLineDbTest, ExpressionOverTheCurrentRecord) {
  Ptr<ILayer> kinds = Opened(kKinds);
  ASSERT_TRUE(kinds->GetData()->Locate("Код", Variant(3)));
  auto calc = Make<TLayerExpressionCalculator>(kinds);
  struct Case {
    std::string expression;
    Variant value;
  };
  for (const Case& c : {Case{"TRUE", Variant(1.0)}, Case{"FALSE", Variant(0.0)}, Case{"true + 1", Variant(2.0)},
                        Case{"Код * 2", Variant(6.0)}, Case{"Код > 2", Variant(1.0)}, Case{"Код > 3", Variant(0.0)},
                        Case{"Наименование", Variant("Услуги связи")}, Case{"Наименование is null", Variant(0.0)},
                        Case{"Наименование is not null", Variant(1.0)}, Case{"NULL", Variant::Null()},
                        Case{"[Код] = 3 and Наименование like 'Услуги%'", Variant(1.0)}}) {
    Variant v;
    calc->CalcExpression(c.expression, v);
    // The type is compared before the text, since the texts of a number and of a string could be
    // equal. A null value has no text worth comparing, so the next check is skipped for it.
    EXPECT_EQ(v.type(), c.value.type()) << c.expression;
    if (!c.value.IsClear()) EXPECT_EQ(v.AsString(), c.value.AsString()) << c.expression;
  }
  Variant v;
  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] { calc->CalcExpression("Код + X", v); }),
            "TLayerExpressionCalculator: Ошибка вычисления выражения: поле с именем X не найдено в слое");
  std::string deep(5000, '(');
  // Each of these must raise an error, including the empty expression. The formula controller
  // above differs in this: there an empty formula gives 0.
  for (const std::string& hostile : {deep + "1" + std::string(5000, ')'), std::string("\xff\xfe"),
                                     std::string("Код +"), std::string("Код ++* 2"), std::string()})
    EXPECT_NE(ErrorOfFormulaRecordFixedLineDbTest([&] { calc->CalcExpression(hostile, v); }), "<no error>") << hostile.substr(0, 20);
  // A NUL byte is an odd character of the text, never the end of the buffer read.
  ErrorOfFormulaRecordFixedLineDbTest([&] { calc->CalcExpression(std::string("Код\0+1", 6), v); });
  calc->Finalize();
}

// ---- record initialisation and layer context ------------------------------------------

TEST_F(FormulaRecordFixedLineDbTest, StandardInitialisationOfARecord) {
  // The handbook of kinds gets a lock flag and a creation date.
  Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition) values (8749001, 1000, 'Lock', 'Lock', 'IntField05', 1, 0, 90)");
  Exec("insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, "
       "FieldPosition) values (8749002, 1000, 'ДатаСоздания', 'Создана', 'IntField06', 1, 0, 91)");
  // The two field rows were written straight to the database while the manager was running. The
  // restart makes it read the layer descriptions again, and only then does the layer have the new
  // fields.
  Restart();
  Ptr<ILayer> kinds = Opened(kKinds);
  TStaticSet& d = *kinds->GetData();
  struct Case {
    Variant id;       // the record's ID before
    // Also decides whether the creation date is filled in beforehand, so one flag covers both
    // halves of the rule that existing values are kept.
    bool keepsId;
  };
  for (const Case& c : {Case{Variant(777), true}, Case{Variant::Null(), false}}) {
    // The new record gets deliberately wrong values: a foreign LayerRef 5, a set Lock and owner 0.
    // All three must be replaced, whereas an ID of 777 and a date of 20200101 must survive. A null
    // ID becomes a generated one of at least 10000000, and a null date becomes today's as a
    // number.
    d.Append();
    SetStoredValue(*d.FieldByName("ID"), c.id);
    SetStoredValue(*d.FieldByName("LayerRef"), Variant(5));
    SetStoredValue(*d.FieldByName("Lock"), Variant(1));
    SetStoredValue(*d.FieldByName("OwnerUser"), Variant(0));
    SetStoredValue(*d.FieldByName("ДатаСоздания"), c.keepsId ? Variant(20200101) : Variant::Null());
    Run(kInitLayerRecordControllerName, {{kLayerParam, Itf(kinds.get())}});
    Run(kSetCreateDateControllerName, {{kLayerParam, Itf(kinds.get())}});
    if (c.keepsId)
      EXPECT_EQ(d.FieldByName("ID")->AsInteger(), 777);
    else
      EXPECT_GE(d.FieldByName("ID")->AsInteger(), 10000000);
    EXPECT_EQ(d.FieldByName("LayerRef")->AsInteger(), kKindsId);
    EXPECT_EQ(d.FieldByName("Lock")->AsInteger(), 0);
    EXPECT_EQ(d.FieldByName("OwnerUser")->AsLargeInt(), UserId());
    EXPECT_EQ(d.FieldByName("ДатаСоздания")->AsInteger(), c.keepsId ? 20200101 : TodayIntDate());
    // Drops the unfinished record, so the next case appends to the same data as the first one did.
    d.Cancel();
  }
  // Without "Слой": the framework's required-parameter error; the date
  // controller does nothing.
  const std::string missing = ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kInitLayerRecordControllerName, {}); });
  EXPECT_TRUE(Contains(missing, "TInitLayerRecordController") && Contains(missing, "\"Слой\"")) << missing;
  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kSetCreateDateControllerName, {}); }), "<no error>");
}

// The check has three outcomes: true when there is nothing to check, an untouched result when the
// record passes the inner filter, and false or an error when it does not.
TEST_F(FormulaRecordFixedLineDbTest, FilterCheckOfTheCurrentRecord) {
  Ptr<ILayer> kinds = Opened(kKinds);
  TStaticSet& d = *kinds->GetData();
  auto check = [&](std::initializer_list<std::pair<std::string, Variant>> extra) {
    Ptr<IParamValues> bag = NewParams(extra);
    bag->Set_Value(kLayerParam, Itf(kinds.get()));
    // The result is filled with a marker first. Without it a controller that leaves the bag alone
    // could not be told from one that writes a value.
    bag->Set_Value(kResultParam, "как было");
    CreateController(kCheckRecordForFilterControllerName)->Perform(bag.get());
    return bag->Get_Value(kResultParam);
  };
  // No inner filter: true.
  EXPECT_EQ(check({}).type(), VarType::Boolean);
  EXPECT_TRUE(check({}).AsBool());
  kinds->SetInnerFilter("Код > 2");
  ASSERT_TRUE(d.Locate("Код", Variant(3)));
  EXPECT_EQ(check({}).AsString(), "как было");  // the value 1 leaves the bag alone
  // A new record the filter would hide.
  d.Append();
  // Code 1 fails the filter "Код > 2" although the record is still being inserted, so the check
  // works on the values in the edit buffer.
  SetStoredValue(*d.FieldByName("Код"), Variant(1));
  EXPECT_EQ(check({}).type(), VarType::Boolean);
  EXPECT_FALSE(check({}).AsBool());
  // With a message in the bag, the same failure becomes an exception with exactly that text in
  // place of the result false.
  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] { check({{"СообщениеОбОшибке", "Код должен быть больше 2"}}); }), "Код должен быть больше 2");
  // Code 7 passes the filter, so the message is ignored and the marker stays.
  SetStoredValue(*d.FieldByName("Код"), Variant(7));
  EXPECT_EQ(check({{"СообщениеОбОшибке", "не нужно"}}).AsString(), "как было");
  d.Cancel();
  // An empty layer, not inserting: true.
  Ptr<ILayer> empty = Layer(kKinds);
  // The layer is open but has no current record. The filter could not be evaluated on anything,
  // and the answer is still true.
  empty->OpenEmpty();
  empty->SetInnerFilter("Код > 2");
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Itf(empty.get())}});
  CreateController(kCheckRecordForFilterControllerName)->Perform(bag.get());
  EXPECT_TRUE(bag->Get_Value(kResultParam).AsBool());
  EXPECT_TRUE(Contains(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kCheckRecordForFilterControllerName, {}); }), "\"Слой\""));
}

// The first part feeds a list of name=value items into the layer's context; the second creates
// layers from an alias or a number.
TEST_F(FormulaRecordFixedLineDbTest, ContextValuesAndLayersMadeByName) {
  Ptr<ILayer> kinds = Opened(kKinds);
  Ptr<IVariables> context = kinds->GetContextParams();
  // A starts as the number 5, so the first list must replace both its value and its type:
  // afterwards it is the text 1.
  context->SetValue("A", 5);
  struct Case {
    const char* values;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // Double quotes around a whole item keep the blank in "a b". An item with nothing after the
  // equals sign gives an empty text, while an item without a name or without an equals sign is
  // skipped silently.
  for (const Case& c : {Case{"A=1,B=2", {{"A", "1"}, {"B", "2"}}},
                        Case{"\"C=a b\",D=", {{"C", "a b"}, {"D", ""}}},
                        Case{"E=x y", {{"E", "x"}}},  // an unquoted blank splits the item
                        Case{"=1,без значения", {}}}) {
    Run(kAddContextParamsControllerName, {{kLayerParam, Itf(kinds.get())}, {"Значения", c.values}});
    for (const auto& [name, value] : c.expected) {
      ASSERT_TRUE(context->Has(name)) << c.values << " " << name;
      EXPECT_EQ(context->Value(name).type(), VarType::String) << name;
      EXPECT_EQ(context->Value(name).AsString(), value) << name;
    }
  }
  EXPECT_FALSE(context->Has(""));
  EXPECT_FALSE(context->Has("без значения"));
  EXPECT_TRUE(Contains(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kAddContextParamsControllerName, {{"Значения", "A=1"}}); }), "\"Слой\""));

  EXPECT_EQ(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kLayerConstructorControllerName, {}); }),
            "TLayerConstructorController.Perform : Не задан идентификатор слоя");
  // The same layer must be found by alias, by number and by the number written as text.
  for (const Variant& id : {Variant(std::string(kKinds)), Variant(kKindsId), Variant(std::string("1000"))}) {
    Ptr<IParamValues> made = Run(kLayerConstructorControllerName, {{"Идентификатор", id}, {"Опции", 0}});
    Ptr<ILayer> layer = made->AsItf<ILayer>(kLayerParam);
    ASSERT_TRUE(layer) << id.AsString();
    EXPECT_EQ(layer->GetAlias(), kKinds);
    // The controller makes a new layer each time and does not hand out the one that is already
    // open.
    EXPECT_NE(layer.get(), kinds.get());
  }
  EXPECT_NE(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kLayerConstructorControllerName, {{"Идентификатор", "Нет.ТакогоСлоя"}}); }),
            "<no error>");
}

// ---- fixed-line layers -----------------------------------------------------------------

TEST_F(FormulaRecordFixedLineDbTest, FixedLineLayerIsRecognisedAndGetsItsControllers) {
  // The formula has to run on opening, since it inserts the four lines that are not in the
  // database yet.
  Ptr<ILayer> lines = Opened(kFixedLines, true);
  EXPECT_TRUE(IsFixedLineLayer(*lines));
  EXPECT_FALSE(IsFixedLineLayer(*Opened(kKinds)));
  TStaticSet& d = *lines->GetData();
  EXPECT_EQ(d.RecordCount(), 5);  // one saved line, four the formula inserts
  int unsaved = 0;
  for (d.First(); !d.Eof(); d.Next()) unsaved += IsUnsavedLine(d) ? 1 : 0;
  EXPECT_EQ(unsaved, 4);
  for (const char* event : {"ПослеПринятияИзменений", "НоваяЗапись", "МожноВставить", "МожноУдалить"})
    EXPECT_TRUE(lines->GetDelegate(event)) << event;

  // Inserting never; deleting only a line not saved yet.
  Ptr<ILayerCustomizerServices> services = Query<ILayerCustomizerServices>(lines->GetCustomizer());
  ASSERT_TRUE(services);
  EXPECT_FALSE(services->CanInsertRecords());
  struct Case {
    Variant id;
    bool deletable;
  };
  // One line carries all the identifiers in turn. Negative, zero and null mark a line that is not
  // saved; any positive number, even 1, marks a saved one that may not be deleted.
  ASSERT_TRUE(d.Locate("Код", Variant(4)));
  for (const Case& c : {Case{Variant(-3), true}, Case{Variant(0), true}, Case{Variant::Null(), true},
                        Case{Variant(8740101), false}, Case{Variant(1), false}}) {
    // With operation events on, posting a change to an unsaved line would turn it into a new
    // record and replace the ID just written. They are switched off for the edit and on again
    // before the question is asked.
    d.DisableEvents({ekOperation});
    d.Edit();
    SetStoredValue(*d.FieldByName("ID"), c.id);
    d.Post();
    d.EnableEvents({ekOperation});
    EXPECT_EQ(services->CanDeleteRecords(), c.deletable) << c.id.AsString();
  }
  // A layer that is not fixed-line keeps the usual answers.
  Ptr<ILayerCustomizerServices> plain = Query<ILayerCustomizerServices>(Opened(kKinds)->GetCustomizer());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->CanInsertRecords());
}

TEST_F(FormulaRecordFixedLineDbTest, TouchedUnsavedLineBecomesANewRecordAndIsSaved) {
  Ptr<ILayer> lines = Opened(kFixedLines, true);
  TStaticSet& d = *lines->GetData();
  // Connected before the first edit, so its count covers every line touched in this test.
  auto newRecords = Make<TCounter>();
  lines->ConnectController("НоваяЗапись", Ptr<IController>(newRecords));

  // A saved line stays modified and fires nothing.
  ASSERT_TRUE(d.Locate("Код", Variant(1)));
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(1500);
  d.Post();
  EXPECT_EQ(d.UpdateStatus(), usModified);
  EXPECT_EQ(d.FieldByName("ID")->AsInteger(), 8740101);
  EXPECT_EQ(newRecords->calls, 0);

  // An unsaved line becomes an insert with a new identifier, once.
  ASSERT_TRUE(d.Locate("Код", Variant(3)));
  // The identifier of an unsaved line is zero or below; the edit replaces it with a real one,
  // which is what the checks after Post compare with.
  EXPECT_LE(d.FieldByName("ID")->AsInteger(), 0);
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(250);
  d.Post();
  EXPECT_EQ(d.UpdateStatus(), usInserted);
  // Remembered to prove that a further edit keeps the identifier and to find the stored row after
  // the commit.
  const std::int64_t id = d.FieldByName("ID")->AsLargeInt();
  EXPECT_GE(id, 10000000);
  EXPECT_EQ(newRecords->calls, 1);
  EXPECT_EQ(d.FieldByName("LayerRef")->AsInteger(), 8740000);
  EXPECT_EQ(d.FieldByName("OwnerUser")->AsLargeInt(), UserId());
  // Changed again: it is an insert already, nothing more happens.
  d.Edit();
  d.FieldByName("Сумма")->SetAsFloat(260);
  d.Post();
  EXPECT_EQ(d.UpdateStatus(), usInserted);
  EXPECT_EQ(d.FieldByName("ID")->AsLargeInt(), id);
  EXPECT_EQ(newRecords->calls, 1);

  lines->Commit(false);
  // The stored amount is 260, the value of the last edit; the earlier 250 was only ever in memory.
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = " + std::to_string(id)).AsDouble(), 260.0);
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = " + std::to_string(id)).AsInt(), 3);
  EXPECT_EQ(Scalar("select FloatField00 from LayerData where ID = 8740101").AsDouble(), 1500.0);
  // Two rows: the line saved before and the new one. The three untouched lines are not written,
  // which is why the formula has to supply them again on the next opening.
  EXPECT_EQ(Scalar("select count(*) from LayerData where LayerRef = 8740000").AsInt(), 2);
  // Opened again: two saved lines, three from the formula.
  Ptr<ILayer> again = Opened(kFixedLines, true);
  int saved = 0;
  for (again->GetData()->First(); !again->GetData()->Eof(); again->GetData()->Next())
    saved += IsUnsavedLine(*again->GetData()) ? 0 : 1;
  EXPECT_EQ(saved, 2);
  EXPECT_EQ(again->GetData()->RecordCount(), 5);
}

// The controller may clear the field list only for a detail that its owner aggregates by links.
// For the fixed-line layer, which was opened by itself and not as a detail, the context must stay
// exactly as it was.
TEST_F(FormulaRecordFixedLineDbTest, LockCalcEmptiesTheFieldListOfALinkAggregatedDetailOnly) {
  Ptr<ILayer> lines = Opened(kFixedLines, true);
  Ptr<IVariables> context = lines->GetContextParams();
  const int count = context->Count();
  Run(kFixedLineLockCalcControllerName, {{kLayerParam, Itf(lines.get())}});
  EXPECT_EQ(context->Count(), count);
  EXPECT_FALSE(context->Has("СписокПолейДляВыборки"));
  EXPECT_TRUE(Contains(ErrorOfFormulaRecordFixedLineDbTest([&] { Run(kFixedLineLockCalcControllerName, {}); }), "\"Слой\""));

  // A detail whose caption's field aggregates it by its links (aggregation
  // type 2) selects no fields; one aggregated otherwise keeps its list.
  Ptr<ILayer> requests = Opened("Бюджет.Заявки");
  ASSERT_FALSE(requests->GetData()->IsEmpty());
  // The detail belongs to the current record, so the cursor is put on the first request before the
  // detail is asked for.
  requests->GetData()->First();
  Ptr<ILayer> detail = requests->GetDetail("Строки");
  ASSERT_TRUE(detail);
  ASSERT_TRUE(detail->GetCaption());
  Run(kFixedLineLockCalcControllerName, {{kLayerParam, Itf(detail.get())}});
  ASSERT_TRUE(detail->GetContextParams()->Has("СписокПолейДляВыборки"));
  // The entry exists and is empty, which is different from having no entry: an empty list selects
  // no fields, a missing one sets no restriction.
  EXPECT_EQ(detail->GetContextParams()->Value("СписокПолейДляВыборки").AsString(), "");
  // Changes the aggregation type of the caption's field from 2 to 3 behind the manager's back, so
  // the restart and a fresh opening are needed before the detail sees it.
  Exec("update LayerFields set AggregationType = 3 where ID = 2106");
  Restart();
  requests = Opened("Бюджет.Заявки");
  requests->GetData()->First();
  detail = requests->GetDetail("Строки");
  ASSERT_TRUE(detail);
  // Any list the detail already has is removed first. Its absence after the call then shows that
  // the controller did not write one.
  detail->GetContextParams()->Remove("СписокПолейДляВыборки");
  Run(kFixedLineLockCalcControllerName, {{kLayerParam, Itf(detail.get())}});
  EXPECT_FALSE(detail->GetContextParams()->Has("СписокПолейДляВыборки"));
}

}  // namespace
}  // namespace vt
