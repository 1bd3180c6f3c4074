// One record of a calculated layer recalculated while it is edited, and the
// macros around a layer's calculation, through the layers manager on a real
// embedded database: the calculated fields its customizer builds from the
// solve info, their order, the solver's one-operation run on a record, the
// macros of the configuration registry run by the script engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BehaviourTestHelpers.h"
#include "ManagerDbSuite.h"
#include "lib/behaviour/LayerCalcFields.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/behaviour/LayerMacros.h"
#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/SolveContext.h"
#include "platform/core/ObjectFactory.h"
#include "platform/db/QueryManager.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Registry.h"
#include "platform/host/Variables.h"
#include "platform/script/JsScriptExecutor.h"
#include "platform/text/Text.h"

namespace vt {
namespace {

using behaviourtest::ErrorOf;
using behaviourtest::Row;

// Layer definitions written once to the database drive these tests. A test opens an empty layer by
// alias, fills its dataset by hand, then triggers the work by editing a field, by asking the
// customizer for its fields or by calling the solver directly. Results are compared as text: field
// lists through Listing, records through Row, failures through ErrorOf. The source alias is also
// spelled out inside the ВзятьИз formula of the target, so the constant and that formula must
// change together.
constexpr const char* kSource = "Тест.ПоЗаписи.Источник";
constexpr const char* kTarget = "Тест.ПоЗаписи.Расчёт";
constexpr const char* kMacrosLayer = "Тест.ПоЗаписи.Макросы";
// Full registry path, with the edition's root in front. The solver's own folder names start one
// level lower, at Ресурсы, as CalcMacrosFolder shows in the last test.
constexpr const char* kMacrosRoot = "Толвар\\Ресурсы\\Макросы\\Слои\\";

// Layers (identifiers 8329001...):
//   8329001 Источник (LayerData): Код, Сумма
//   8329002 Расчёт (CalcData): Код, Кол, Цена (entered), Сумма = Кол*Цена,
//     Итог = Сумма + 1, Взято = ВзятьИз(Источник, Сумма, Код) inserting
//     nothing (a record takes the source's sum of its code)
//   8329003 Макросы (CalcData, macros "До, +После,Второй"): Код, Сумма
//   8329004 Сервер (LayerData): formulas of the remote-workplace server,
//     quoted expressions (Б = 'А+1', А = "Кол*2") and others
class LayerCalcFieldsTest : public ManagerDbSuite {
 protected:
  // The definitions are inserted once for the suite and shared by its tests, so a test must not
  // alter them. Rows of data are never stored here; tests add them to open datasets.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto qm = NewManager();
    auto run = [&](const std::string& sql) { qm->ProcessQuery(false, sql); };
    // A null macros argument is stored as SQL NULL, which is how a layer without macros is
    // described.
    auto layer = [&](int id, const char* table, const char* alias, const char* macros) {
      run("insert into Vozadi (ID, Name, LayerType, TableName, Alias, MacrosName) values (" + std::to_string(id) +
          ", 'Слой', 1, '" + table + "', '" + alias + "', " + (macros ? "'" + std::string(macros) + "'" : "NULL") + ")");
    };
    // The last two digits of the identifier become the field position: 832900204 gives 4. An empty
    // formula is stored as NULL, which marks an entered field. Formula text goes into the SQL
    // literal unchanged, so a single quote inside it must be doubled by the caller.
    auto field = [&](int id, int layerId, const char* name, const char* db, int type, int role,
                     const std::string& formula) {
      run("insert into LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, Formula1, "
          "FieldPosition) values (" +
          std::to_string(id) + ", " + std::to_string(layerId) + ", '" + name + "', '" + db + "', " +
          std::to_string(type) + ", " + std::to_string(role) + ", " +
          (formula.empty() ? std::string("NULL") : "'" + formula + "'") + ", " + std::to_string(id % 100) + ")");
    };
    layer(8329001, "LayerData", kSource, nullptr);
    field(832900101, 8329001, "Код", "IntField00", 1, 1, "");
    field(832900102, 8329001, "Сумма", "FloatField00", 2, 2, "");
    layer(8329002, "CalcData", kTarget, nullptr);
    field(832900201, 8329002, "Код", "IntField00", 1, 1, "");
    field(832900202, 8329002, "Кол", "FloatField00", 2, 2, "");
    field(832900203, 8329002, "Цена", "FloatField01", 2, 2, "");
    field(832900204, 8329002, "Сумма", "FloatField02", 2, 2, "Кол*Цена");
    field(832900205, 8329002, "Итог", "FloatField03", 2, 3, "Сумма + 1");
    field(832900206, 8329002, "Взято", "FloatField04", 2, 2,
          "ВзятьИз(\"Тест.ПоЗаписи.Источник\",\"Сумма\",\"Код\",нет)");
    // The list mixes spacing and a plus on purpose: После stands between two unmarked macros and
    // has a space before its plus, so both the trimming and the split by the plus are exercised.
    layer(8329003, "CalcData", kMacrosLayer, "До, +После,Второй");
    field(832900301, 8329003, "Код", "IntField00", 1, 1, "");
    field(832900302, 8329003, "Сумма", "FloatField00", 2, 2, "");
    layer(8329004, "LayerData", "Тест.ПоЗаписи.Сервер", nullptr);
    field(832900401, 8329004, "Кол", "FloatField00", 2, 2, "");
    // After SQL unescaping this is 'А+1' in single quotes. Б stands before А, which it reads, so
    // position alone would give the wrong order.
    field(832900402, 8329004, "Б", "FloatField01", 2, 2, "''А+1''");
    field(832900403, 8329004, "А", "FloatField02", 2, 2, "\"Кол*2\"");
    // Stored as two single quotes, an empty quoted expression, which yields no calculated field.
    field(832900404, 8329004, "В", "FloatField03", 2, 2, "''''");
    field(832900405, 8329004, "Г", "FloatField04", 2, 2, "Кол");
    // Stored with a double quote in front and a single quote behind. The pair does not match, so
    // the text does not count as quoted.
    field(832900406, 8329004, "Д", "FloatField05", 2, 2, "\"Кол''");
  }
  // The script executor is built over the same registry that Macro writes to, so a macro written
  // during a test can be found when the solver runs it.
  void SetUp() override {
    ManagerDbSuite::SetUp();
    registry_ = NewRegistry();
    project_->SetRegistry(registry_);
    project_->SetScriptExecutor(NewJsScriptExecutor(registry_));
    manager_ = GetLayersManager(project_);
  }
  // The fixture gives up its own references before the base class takes down the project they came
  // from.
  void TearDown() override {
    manager_ = nullptr;
    registry_ = nullptr;
    ManagerDbSuite::TearDown();
  }

  Ptr<ILayer> NewLayer(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    layer->OpenEmpty();
    return layer;
  }
  // The reference points into the layer's customizer, so the layer must stay alive while it is
  // used. A customizer of another type throws instead of giving a null reference.
  static TLayerCustomizer& CustomizerOf(ILayer& layer) {
    auto* c = dynamic_cast<TLayerCustomizer*>(layer.GetCustomizer().get());
    if (!c) throw std::runtime_error("no behaviour customizer");
    return *c;
  }
  // "name=formula" of each expression, "name<-keys #id" of each group field.
  static std::vector<std::string> Listing(const TCalcFieldList& list) {
    // The order of the list is kept, because the tests check the order of calculation by it. An
    // entry of neither kind is left out of the text without an error.
    std::vector<std::string> out;
    for (const auto& [name, info] : list) {
      if (auto* calc = dynamic_cast<TLinkedCalcFieldInfo*>(info.get())) {
        std::string keys;
        // Links are joined by commas as field:linked name, so two keys Код and Год print as
        // "Код:LayerCalc,Год:LayerCalc".
        for (const auto& l : calc->Links()) keys += (keys.empty() ? "" : ",") + l->FieldName + ":" + l->LinkedName;
        out.push_back(name + "<-" + keys + " #" + std::to_string(calc->OperationID()));
      } else if (auto* e = dynamic_cast<TExpressionListLinkedInfo*>(info.get())) {
        out.push_back(name + "=" + e->Formula());
      }
    }
    return out;
  }
  // Takes pairs of code and sum. A code may repeat: {1, 10} and {1, 5} make two rows, which the
  // target's group field adds up to 15.
  Ptr<ILayer> Source(const std::vector<std::pair<int, double>>& rows) {
    Ptr<ILayer> s = NewLayer(kSource);
    TStaticSet& d = *s->GetData();
    for (const auto& [code, sum] : rows) {
      d.Append();
      d.FieldByName("Код")->SetAsInteger(code);
      d.FieldByName("Сумма")->SetAsFloat(sum);
      d.Post();
    }
    return s;
  }
  // The target with a solve context over the source, as a calculation
  // leaves it.
  Ptr<ILayer> CalculatedTarget(const Ptr<ILayer>& source) {
    Ptr<ILayer> target = NewLayer(kTarget);
    Ptr<TLayerSolveContext> context = Make<TLayerSolveContext>();
    // The source is registered under the alias that the ВзятьИз formula names. No calculation runs
    // here; the context just makes the source available when a later edit runs the operation.
    context->AddSourceLayer(source, kSource);
    target->SetSolveContext(context);
    return target;
  }
  // Finds the operation that computes a field in the solver's info for layer 8329002. Tests look
  // the number up because it depends on how the formulas are split into operations. A field
  // without an operation gives 0.
  int OperationOf(const std::string& fieldName) {
    TLayerSolveOperations& ops = GetLayerSolver().GetLayerSolveInfo(8329002)->Operations();
    for (int i = 0; i < ops.VisibleCount(); ++i)
      if (ops.Value(i, "FieldName").AsString() == fieldName) return ops.Value(i, "OperationID").AsInt();
    return 0;
  }
  void Macro(const std::string& alias, const std::string& name, const std::string& text) {
    registry_->WriteMacro(kMacrosRoot + alias, name, text);
  }

  Ptr<IRegistry> registry_;
  Ptr<TLayersManager> manager_;
};

// --- building and order --------------------------------------------------------

TEST_F(LayerCalcFieldsTest, MappingsBecomeExpressionFieldsInDependencyOrder) {
  Ptr<ILayer> layer = NewLayer(kTarget);
  struct Case {
    const char* mapping;
    std::vector<std::string> fields;  // or the error
    std::string error;
  };
  const std::string cycle = std::string("Обнаружена циклическая зависимость между вычислимыми полями в слое ") + kTarget;
  // The first two cases give the same result from opposite orders, since Итог reads Сумма. On a
  // single record sum, max, avg and min equal their argument and are unwrapped, while count does
  // not and stays. Semicolons inside quotes do not split, and parts lacking a name or a formula
  // are dropped. An unclosed quote and a cycle, direct or through three fields, are errors.
  const std::vector<Case> cases = {
      {"Сумма=sum(Кол*Цена);Итог=Сумма+1", {"Сумма=Кол*Цена", "Итог=Сумма+1"}, ""},
      {"Итог=Сумма+1;Сумма=sum(Кол*Цена)", {"Сумма=Кол*Цена", "Итог=Сумма+1"}, ""},
      {"А=MAX(Кол);Б=count(Кол);В=Avg(Цена);Г=min(Кол)", {"А=Кол", "Б=count(Кол)", "В=Цена", "Г=Кол"}, ""},
      {"Т='x;y';У=\"a;'b\"", {"Т='x;y'", "У=\"a;'b\""}, ""},
      {";;А=Кол;; ;Б=;=Кол", {"А=Кол"}, ""},
      {"А=Кол;Т='x", {}, "TLayerCustomizer.CreateCalcFields: Незаконченная строка в выражении: Т='x"},
      {"А=А+1", {}, cycle},
      {"А=Б+1;Б=В+1;В=А", {}, cycle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapping);
    Ptr<TLayerSolveInfo> info = Make<TLayerSolveInfo>(layer);
    TLayerSolveOperations& ops = info->Operations();
    ops.AppendOperation();
    ops.FieldByName("OperationType")->SetAsInteger(sotGroup);
    ops.FieldByName("Keys")->SetAsString("*");
    // No source layer name is set, so the mapping gives expression fields even though the
    // operation inserts rows. In the next test an inserting operation with a source gives none.
    ops.FieldByName("InsertFlag")->SetAsInteger(1);
    ops.FieldByName("FieldsMapping")->SetAsString(c.mapping);
    ops.Post();
    // A separate field list is built from the handmade info, so the stored formulas of the layer
    // play no part.
    TLayerCalcFields calc(layer.get());
    const std::string error = ErrorOf([&] { calc.CreateCalcFieldsFromInfo(*info); });
    EXPECT_EQ(error, c.error);
    // After an expected error the contents of the list are not checked.
    if (c.error.empty()) {
      EXPECT_EQ(Listing(calc.List()), c.fields);
    }
  }
}

TEST_F(LayerCalcFieldsTest, GroupFieldsComeOnceBeforeTheExpressionsReadingThem) {
  Ptr<ILayer> layer = NewLayer(kTarget);
  Ptr<TLayerSolveInfo> info = Make<TLayerSolveInfo>(layer);
  TLayerSolveOperations& ops = info->Operations();
  // Appends one operation and posts it. Operations are numbered from 1 in the order of these
  // calls, which is what the numbers in the expected listing refer to.
  auto op = [&](int type, const char* field, const char* source, const char* keys, int insert, const char* mapping) {
    ops.AppendOperation();
    ops.FieldByName("OperationType")->SetAsInteger(type);
    ops.FieldByName("FieldName")->SetAsString(field);
    ops.FieldByName("SourceLayerName")->SetAsString(source);
    ops.FieldByName("Keys")->SetAsString(keys);
    ops.FieldByName("InsertFlag")->SetAsInteger(insert);
    ops.FieldByName("FieldsMapping")->SetAsString(mapping);
    ops.Post();
  };
  // Comes first although it reads Взято, which operation 2 provides, so the builder has to move
  // the group field ahead. Both Итог and Доля read Взято, yet it must be listed once.
  op(sotGroup, "Итог", "", "*", 1, "Итог=Взято+Кол;Доля=Взято/Итог");  // 1
  // The two key forms, a pair "Код=Код" and a bare "Год", are expected to give links of the same
  // shape.
  op(sotGroup, "Взято", kSource, "Код=Код,Год", 0, "Взято=sum(Сумма)");  // 2
  op(sotGroup, "Кол", kSource, "Код", 1, "Кол=sum(Сумма)");             // 3: inserts rows
  op(sotCheckZero, "Цена", "", "*", 0, "");                                // 4
  op(sotGroupLevel, "Цена", kSource, "Код", 0, "Цена=MAX(Сумма)");       // 5
  op(sotKeyGen, "Код", "", "*", 0, "");                                    // 6
  // Puts the cursor on operation 1, so that the last check can tell whether building the fields
  // left it elsewhere.
  ops.First();
  TLayerCalcFields calc(layer.get());
  calc.CreateCalcFieldsFromInfo(*info);
  // Operation 3 adds rows and so gives no field for Кол; the zero check and the key generation
  // give none either. The group level operation is treated like a group and yields Цена with its
  // number 5.
  EXPECT_EQ(Listing(calc.List()), (std::vector<std::string>{"Взято<-Код:LayerCalc,Год:LayerCalc #2", "Итог=Взято+Кол",
                                                            "Доля=Взято/Итог", "Цена<-Код:LayerCalc #5"}));
  EXPECT_EQ(ops.GetOperationID(), 1) << "the current operation is put back";
}

TEST_F(LayerCalcFieldsTest, TheCustomizerBuildsTheFieldsOfTheLayersSolveInfo) {
  Ptr<ILayer> layer = NewLayer(kTarget);
  TLayerCustomizer& customizer = CustomizerOf(*layer);
  EXPECT_FALSE(customizer.CalcFields().Built()) << "built on the first change of a field";
  customizer.CreateCalcFields();
  // The formula text keeps its stored spacing, "Сумма + 1". Only the operation number of Взято is
  // looked up, not written out.
  EXPECT_EQ(Listing(customizer.CalcFields().List()),
            (std::vector<std::string>{"Сумма=Кол*Цена", "Итог=Сумма + 1",
                                      "Взято<-Код:LayerCalc #" + std::to_string(OperationOf("Взято"))}));
}

TEST_F(LayerCalcFieldsTest, OnTheRemoteWorkplaceServerQuotedFormulasAreTheExpressions) {
  Ptr<ILayer> layer = NewLayer("Тест.ПоЗаписи.Сервер");
  const std::string was = SystemProperties::Get(kSystemTypeProperty);
  // The system type is a property of the whole process. ErrorOf catches a failure of the build, so
  // the old value is put back before any check and cannot leak into other tests.
  SystemProperties::Set(kSystemTypeProperty, "СерверКельв");
  TLayerCustomizer& customizer = CustomizerOf(*layer);
  const std::string error = ErrorOf([&] { customizer.CreateCalcFields(); });
  SystemProperties::Set(kSystemTypeProperty, was);
  EXPECT_EQ(error, "");
  // А comes before Б because Б reads it. В is empty, Г has no quotes and Д has quotes that differ,
  // so none of them gives a field.
  EXPECT_EQ(Listing(customizer.CalcFields().List()), (std::vector<std::string>{"А=Кол*2", "Б=А+1"}));
}

// --- a record follows its edits -------------------------------------------------

TEST_F(LayerCalcFieldsTest, EditingAFieldRecomputesTheFieldsThatReadIt) {
  // Code 1 has two source rows, 10 + 5 = 15, code 2 has one with 7, and code 3 has none.
  Ptr<ILayer> layer = CalculatedTarget(Source({{1, 10}, {1, 5}, {2, 7}}));
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Кол")->SetAsFloat(2);
  d.FieldByName("Цена")->SetAsFloat(3);
  // The values are there before Post: 2 * 3 = 6, then 6 + 1 = 7. Recalculation follows the change
  // of a field, not the saving of the record.
  EXPECT_EQ(Row(d, "Кол,Цена,Сумма,Итог"), "2 3 6 7");
  d.Post();
  d.Edit();
  d.FieldByName("Кол")->SetAsFloat(5);
  EXPECT_EQ(Row(d, "Кол,Цена,Сумма,Итог"), "5 3 15 16") << "Сумма first, then Итог from the new Сумма";
  // The key of the group field: the operation runs on the record.
  d.FieldByName("Код")->SetAsInteger(1);
  // The two fifteens are unrelated: Взято is 10 + 5 from the source rows, Сумма is still 5 * 3
  // from the edit above.
  EXPECT_EQ(Row(d, "Код,Взято,Сумма"), "1 15 15");
  d.FieldByName("Код")->SetAsInteger(2);
  EXPECT_EQ(Row(d, "Код,Взято"), "2 7");
  d.FieldByName("Код")->SetAsInteger(3);
  EXPECT_EQ(Row(d, "Код,Взято"), "3 null") << "no source rows: the sum is cleared";
  d.Post();
  EXPECT_EQ(d.RecordCount(), 1) << "a record is recalculated, never added";
}

TEST_F(LayerCalcFieldsTest, OneOperationWritesBackOnlyTheFieldsItChanged) {
  Ptr<ILayer> source = Source({{1, 10}});
  Ptr<ILayer> layer = CalculatedTarget(source);
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetAsInteger(1);
  d.FieldByName("Кол")->SetAsFloat(2);
  d.Post();
  ASSERT_EQ(Row(d, "Код,Взято"), "1 10");
  // The source changes after the record took its sum.
  TStaticSet& sd = *source->GetData();
  // A second row for code 1 raises the source's total to 15. The record still holds 10, since a
  // change in the source does not reach it by itself.
  sd.Append();
  sd.FieldByName("Код")->SetAsInteger(1);
  sd.FieldByName("Сумма")->SetAsFloat(5);
  sd.Post();
  d.Edit();
  d.FieldByName("Итог")->SetAsFloat(99);  // stale: the operation of Взято does not touch it
  std::vector<std::string> written;
  // The previous handler is captured while the argument is built, before it is replaced, and is
  // called after the name is noted. Without that call the layer's own reaction to edits would be
  // cut off. Setting it after the edit of Итог keeps that edit out of the list.
  d.SetOnFieldChange([&, before = d.OnFieldChange()](TField& f) {
    written.push_back(f.FieldName());
    if (before) before(f);
  });
  // The flag true makes the operation work on a copy of the record and write back the differences.
  // Взято goes from 10 to 15, and Итог keeps its 99.
  GetLayerSolver().ExecOperationInline(*layer, d, true, OperationOf("Взято"), nullptr);
  EXPECT_EQ(written, (std::vector<std::string>{"Взято"}));
  EXPECT_EQ(Row(d, "Код,Кол,Итог,Взято"), "1 2 99 15");
  written.clear();
  // The same sum, 15, comes out again, so no field is assigned and the change handler stays
  // silent.
  GetLayerSolver().ExecOperationInline(*layer, d, true, OperationOf("Взято"), nullptr);
  EXPECT_TRUE(written.empty()) << "nothing changed, nothing written";

  // Number 9 belongs to no operation of the layer. The same call without a solve context passes
  // quietly, as the next test shows.
  EXPECT_EQ(ErrorOf([&] { GetLayerSolver().ExecOperationInline(*layer, d, true, 9, nullptr); }),
            std::string("Не найдена операция с OperationID 9 в слое ") + kTarget);

  // Without copying, the operation runs over the dataset's rows themselves.
  d.Post();
  d.Append();
  d.FieldByName("Код")->SetAsInteger(1);
  d.Post();
  GetLayerSolver().ExecOperationInline(*layer, d, false, OperationOf("Взято"), nullptr);
  EXPECT_EQ(d.Value(0, "Взято").AsDouble(), 15);
  EXPECT_EQ(d.Value(1, "Взято").AsDouble(), 15);
}

TEST_F(LayerCalcFieldsTest, ALayerWithoutASolveContextIsLeftAlone) {
  Ptr<ILayer> layer = NewLayer(kTarget);
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetAsInteger(1);
  d.FieldByName("Кол")->SetAsFloat(2);
  d.FieldByName("Цена")->SetAsFloat(4);
  // Сумма is 2 * 4 = 8. Взято would need the source from a context, so it stays null although its
  // key was set.
  EXPECT_EQ(Row(d, "Сумма,Взято"), "8 null") << "expressions need no context; the group field stays";
  // Operation 9 does not exist, and this would be an error if a context were set. The check for a
  // context therefore has to come before the search for the operation.
  EXPECT_NO_THROW(GetLayerSolver().ExecOperationInline(*layer, d, true, 9, nullptr));
  EXPECT_EQ(Row(d, "Код,Кол,Цена,Сумма,Взято"), "1 2 4 8 null");
}

// --- macros -------------------------------------------------------------------------

TEST_F(LayerCalcFieldsTest, MacrosRunBeforeOrAfterTheCalculationByTheirPlus) {
  Ptr<ILayer> layer = NewLayer(kMacrosLayer);
  TStaticSet& d = *layer->GetData();
  d.Append();
  d.FieldByName("Код")->SetAsInteger(1);
  d.FieldByName("Сумма")->SetAsFloat(10);
  d.Post();
  // Each macro notes its name in the layer's context; После also sums the
  // layer's data.
  const std::string note =
      "var v = Аргументы[0];\n"
      "var ctx = v.Layer.ContextParams;\n"
      "var was = ctx.Порядок;\n"
      "ctx.Порядок = (was ? was + ',' : '') + '%s';\n";
  // The placeholder in the shared script is replaced by the macro's name, so the value Порядок in
  // the context grows into a list of runs in the order they happened.
  Macro(kMacrosLayer, "До", ReplaceAll(note, "%s", "До"));
  Macro(kMacrosLayer, "Второй", ReplaceAll(note, "%s", "Второй"));
  Macro(kMacrosLayer, "После",
        ReplaceAll(note, "%s", "После") +
            "var data = v.LayerData, s = 0;\n"
            "for (data.First(); !data.Eof(); data.Next()) s += data.FieldValue('Сумма');\n"
            "ctx.Итого = s;\n");
  // Before the first macro has run the value is not set, which is returned as an empty string.
  auto order = [&] {
    const Variant v = layer->GetContextParams()->Value("Порядок");
    return v.IsClear() ? std::string() : v.AsString();
  };
  // Phase 0 runs the macros without a plus, in the order of the list and not of the alphabet.
  EXPECT_TRUE(GetLayerSolver().ExecScripts(*layer, nullptr, 0, nullptr));
  EXPECT_EQ(order(), "До,Второй");
  EXPECT_FALSE(layer->GetContextParams()->Has("Итого"));
  // 0x101 has the low byte 1, so the macros marked with a plus run and После is added to the list.
  EXPECT_TRUE(GetLayerSolver().ExecScripts(*layer, nullptr, 0x101, nullptr)) << "the low byte decides";
  EXPECT_EQ(order(), "До,Второй,После");
  EXPECT_EQ(layer->GetContextParams()->Value("Итого").AsDouble(), 10);
  // 0x100 has the low byte 0, so the unmarked macros run a second time and their names are
  // appended again.
  EXPECT_TRUE(GetLayerSolver().ExecScripts(*layer, nullptr, 0x100, nullptr));
  EXPECT_EQ(order(), "До,Второй,После,До,Второй");

  // No macro names: nothing runs.
  Ptr<ILayer> plain = NewLayer(kTarget);
  // The false result means that there was nothing to run, in either phase; it is not an error.
  EXPECT_FALSE(GetLayerSolver().ExecScripts(*plain, nullptr, 0, nullptr));
  EXPECT_FALSE(GetLayerSolver().ExecScripts(*plain, nullptr, 1, nullptr));
}

TEST_F(LayerCalcFieldsTest, MacrosSeeTheSourcesAndFailWithTheirOwnErrors) {
  Ptr<ILayer> layer = NewLayer(kMacrosLayer);
  Ptr<ILayer> source = Source({{1, 10}, {2, 5}});
  Macro(kMacrosLayer, "До",
        "var s = Аргументы[0].SourceLayers;\n"
        "Аргументы[0].Layer.ContextParams.Строк = s.ИСТОЧНИК.RecordCount + s['" + std::string(kSource) +
            "'].RecordCount;\n");
  // До comes earlier in the list and has already written its count when this macro stops the run.
  // The value is still there afterwards, so effects of earlier macros are not undone.
  Macro(kMacrosLayer, "Второй", "throw new Error('стоп');");
  auto sources = Make<TInterfaceMap>();
  // The map has the single key ИСТОЧНИК, while the macro also asks for the layer by its full
  // alias. Both must reach the same two rows: 2 + 2 = 4.
  sources->Put("ИСТОЧНИК", Ptr<IInterface>(source));
  const std::string error = ErrorOf([&] { GetLayerSolver().ExecScripts(*layer, source.get(), 0, sources.get()); });
  EXPECT_NE(error.find("стоп"), std::string::npos) << error;
  EXPECT_NE(error.find("Второй"), std::string::npos) << "the macro is named: " << error;
  EXPECT_EQ(layer->GetContextParams()->Value("Строк").AsInt(), 4);
  // A macro that the registry lacks is reported as such.
  registry_->Root()->Clear();
  EXPECT_NE(ErrorOf([&] { GetLayerSolver().ExecScripts(*layer, nullptr, 0, nullptr); }), "");
}

TEST_F(LayerCalcFieldsTest, ALayerWhoseMacrosRanIsFreedWithItsLastReference) {
  // The project's script executor outlives the run: it must not keep the
  // layer (nor the source layers) the macros were given.
  Macro(kMacrosLayer, "До", "Аргументы[0].Layer.ContextParams.Было = 1;");
  // The second macro fails on purpose, so that the release of the layers is checked on the error
  // path. Было, set by the first macro, proves that the layer really was handed to a script.
  Macro(kMacrosLayer, "Второй", "throw new Error('стоп');");
  Ptr<ILayer> layer = NewLayer(kMacrosLayer);
  Ptr<ILayer> source = Source({{1, 10}});
  // The stubs are held apart from the layers and can still be asked after the layers are gone.
  Ptr<ILayerStub> layerStub = layer->GetLayerStub(), sourceStub = source->GetLayerStub();
  auto sources = Make<TInterfaceMap>();
  sources->Put("ИСТОЧНИК", Ptr<IInterface>(source));
  EXPECT_NE(ErrorOf([&] { GetLayerSolver().ExecScripts(*layer, source.get(), 0, sources.get()); }), "");
  EXPECT_EQ(layer->GetContextParams()->Value("Было").AsInt(), 1);
  // The map holds a reference to the source too, so it has to go along with the two local ones
  // before the stubs are asked.
  sources = nullptr;
  layer = nullptr;
  source = nullptr;
  EXPECT_TRUE(layerStub->LayerGone());
  EXPECT_TRUE(sourceStub->LayerGone());
  EXPECT_TRUE(manager_->GetScriptExecutor()->GetParams().IsClear());
}

TEST_F(LayerCalcFieldsTest, ExportAndImportRunTheirMacrosThroughTheSolver) {
  Ptr<ILayer> layer = NewLayer(kMacrosLayer);
  // Export and import macros live in one folder common to the layers, not in a folder named by the
  // layer's alias.
  registry_->WriteMacro("Толвар\\Ресурсы\\Макросы\\Слои\\ЭкспортИмпортДанных", "Экспорт",
                        "var v = Аргументы[0];\n"
                        "v.LayerContext.Экспорт = v.LayerAlias + ':' + v.ExportCode + ':' + v.LayerData.FieldCount;\n");
  registry_->WriteMacro("Толвар\\Ресурсы\\Макросы\\Слои\\ЭкспортИмпортДанных", "Импорт",
                        "var v = Аргументы[0];\n"
                        "v.LayerContext.Импорт = v.ImportCode;\n");
  // ExportData and ImportData are called on the concrete class, so the interface pointer is cast
  // first and the test stops if it is some other class.
  auto* l = dynamic_cast<TLayer*>(layer.get());
  ASSERT_TRUE(l);
  l->ExportData(7);
  l->ImportData(3);
  // The count is taken from the dataset because it may include fields beyond the two defined
  // above. The script's text is then the alias, code 7 and this count, joined by colons.
  const int fields = layer->GetData()->FieldCount();
  EXPECT_EQ(layer->GetContextParams()->Value("Экспорт").AsString(),
            std::string(kMacrosLayer) + ":7:" + std::to_string(fields));
  EXPECT_EQ(layer->GetContextParams()->Value("Импорт").AsInt(), 3);
}

TEST_F(LayerCalcFieldsTest, MacrosAreReadOnlyBelowTheEditionsRoot) {
  EXPECT_EQ(CalcMacrosFolder(kMacrosLayer), std::string("Ресурсы\\Макросы\\Слои\\") + kMacrosLayer);
  // An alias becomes part of a registry path, so a parent step, a slash or an empty name is
  // refused before any macro is looked up.
  for (const char* alias : {"..", "a\\..\\..", "a/b", ""}) {
    SCOPED_TRACE(alias);
    EXPECT_EQ(ErrorOf([&] { CalcMacrosFolder(alias); }),
              std::string("TLayerSolver.ExecScripts: псевдоним слоя не может быть именем папки макросов: ") + alias);
  }
  // The remote-workplace edition reads its own root.
  registry_->WriteMacro("Кельв\\Ресурсы\\Макросы\\Слои\\А", "Макрос", "Аргументы[0].Корень = 'Кельв';");
  registry_->WriteMacro("Толвар\\Ресурсы\\Макросы\\Слои\\А", "Макрос", "Аргументы[0].Корень = 'Толвар';");
  // This object is what the script sees as Аргументы[0]; the value it writes tells which of the
  // two roots the macro was read from.
  Ptr<IVariables> values = CoVariables::Create();
  GetLayerSolver().CallMacrosForLayer(nullptr, values, "Ресурсы\\Макросы\\Слои\\А", "Макрос");
  EXPECT_EQ(values->Value("Корень").AsString(), "Толвар");
  // The edition is chosen by the process command line. The error is kept in a string so that the
  // command line is set again before any check is made.
  SetProcessCommandLine("C:\\Программы\\QWARTA.EXE");
  const std::string kelv =
      ErrorOf([&] { GetLayerSolver().CallMacrosForLayer(nullptr, values, "Ресурсы\\Макросы\\Слои\\А", "Макрос"); });
  SetProcessCommandLine("/opt/vantor/vantor");
  EXPECT_EQ(kelv, "");
  EXPECT_EQ(values->Value("Корень").AsString(), "Кельв");
  // A macro name stepping out of the layer's folder runs nothing.
  registry_->WriteMacro("Толвар\\Чужое", "Макрос", "throw new Error('запущен');");
  const std::string error = ErrorOf([&] {
    GetLayerSolver().CallMacrosForLayer(nullptr, CoVariables::Create(), "Ресурсы\\Макросы\\Слои\\А",
                                        "..\\..\\..\\..\\Чужое\\Макрос");
  });
  // Two checks are needed: the text must not be the macro's own, which would mean that it ran, and
  // there must be an error, so the call is not silently ignored.
  EXPECT_EQ(error.find("запущен"), std::string::npos) << error;
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace vt
