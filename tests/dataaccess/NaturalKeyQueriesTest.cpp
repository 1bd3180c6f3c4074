// The natural-key uniqueness query and the condition routines of the save
// checks, against the embedded database.

#include "SaveChecksTestSupport.h"

#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Collections.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using savecheck::Describe;
using savecheck::TFieldSpec;
using savecheck::TFuncController;
using savecheck::TStandInManager;

class NaturalKeyQueriesTest : public dbtest::DbSuite {
 protected:
  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    // Several tests insert rows with the IDs 1 and 2, and the check searches the whole table, so
    // rows left by another test would give false clashes.
    qm->ProcessQuery(false, "delete from LayerData");
    manager = Make<TStandInManager>();
    manager->qm = qm;
    ObjectFactory().RegisterObject(kLayersManagerName, manager, false);
  }
  void TearDown() override {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    FreeGlobalVars();
  }

  // Code (IntField00, role 1) and Name (StrField00, role 2) make the key.
  Ptr<TLayer> KeyLayer(bool useVersions = false, int multiBudget = 0) {
    // Amount is no part of the key. The version and budget switches go into the description, and
    // the query builder derives its extra conditions from the layer made of it.
    auto d = Describe(7, "LayerData", "Тест.Документы",
                      {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1, .NaturalKey = 1},
                       {.Name = "Name", .DbName = "StrField00", .Type = 3, .Role = 2, .NaturalKey = 2},
                       {.Name = "Amount", .DbName = "FloatField00", .Type = 2, .Role = 0}},
                      useVersions, multiBudget);
    return savecheck::NewLayer(d, qm);
  }

  // A new record of the layer; its buffer.
  static TRecordBuffer Record(TLayer& layer, std::vector<std::pair<std::string, Variant>> values) {
    TStaticSet* ds = layer.GetData();
    // The record is posted empty and the values are then written into its buffer, past the fields'
    // own setters. What is not listed stays empty, which is how the tests get a NULL name, budget
    // or version.
    ds->Append();
    ds->Post();
    TRecordBuffer b = ds->CurrentBuffer();
    // The caller gives the field's name; the sector is found by the FieldName of that field.
    for (auto& [name, value] : values) ds->Relation().SectorByName(ds->FieldByName(name)->FieldName()).SetBufVariant(b, value);
    return b;
  }

  // The text goes into the statement as it stands, in the order ID, layer, code, name, budget,
  // version, amendment group. Strings need their own quotes and missing values are written as
  // NULL.
  static void Row(const std::string& values) {
    Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00, BudgetRef, LayerVersion, "
                           "UpdateGroupIndex) values (" + values + ")");
  }

  // True means the key is free, false that a stored row clashes. The statement and its bound
  // values are left in lastSql and lastValues, where the next call overwrites them.
  bool Check(IModifyRecordQuery* q, TRecordBuffer buffer) {
    return savecheck::RunCheckQuery(q, buffer, lastSql, lastValues);
  }

  Ptr<TQueryManager> qm;
  Ptr<TStandInManager> manager;
  std::string lastSql;
  std::vector<std::string> lastValues;
};

// The common start of the expected statements; each test adds the condition and the closing
// bracket. With no matching row the count is 0, which agrees with the query's RowsExpected of 0.
const std::string kExists = "select Count(*) cnt from Single where exists (select ID from LayerData where ";

// ---- key fields ---------------------------------------------------------------------

TEST_F(NaturalKeyQueriesTest, KeyFieldsOfOneField) {
  auto d = Describe(8, "LayerData", "Тест.Ключи",
                    {{.Name = "Plain", .Type = 1, .Role = 0},
                     {.Name = "Key1", .Type = 1, .Role = 1, .NaturalKey = 1},
                     {.Name = "Ref", .Type = 13, .Role = 0, .NaturalKey = 2, .Id = 501},
                     {.Name = "Ref.A", .Type = 1, .Role = 1, .LinkedField = 501, .LinkedName = "A"},
                     {.Name = "Ref.B", .Type = 3, .Role = 2, .LinkedField = 501, .LinkedName = "B"},
                     {.Name = "Ref.C", .Type = 3, .Role = 3, .LinkedField = 501, .LinkedName = "C"},
                     {.Name = "Bad", .Type = 1, .Role = 0, .NaturalKey = 3}});
  auto layer = savecheck::NewLayer(d, qm);
  Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription();
  std::vector<std::string> keys;
  // The three calls append to one list. Plain has no place in the key and adds nothing; Ref.C is
  // left out because its role is 3.
  for (const char* name : {"Plain", "Key1", "Ref"}) CheckFieldForNaturalKey(layer.get(), fields->FindByName(name).get(), keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"Key1", "Ref.A", "Ref.B"}))
      << "a reference field gives its linked fields of role 1 or 2, not itself";

  try {
    // Bad has place 3 in the key but role 0, and it is not a reference. Ref has role 0 too and is
    // accepted, as its linked fields stand in for it.
    CheckFieldForNaturalKey(layer.get(), fields->FindByName("Bad").get(), keys);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "В слое \"Слой Тест.Ключи\" неверно настроен натуральный ключ. Поле \"Bad\" не может быть "
                           "частью натурального ключа.");
  }
}

// ---- the query --------------------------------------------------------------------

TEST_F(NaturalKeyQueriesTest, InsertFindsTheClashAndModifyExcludesItsOwnRecord) {
  Row("1, 7, 10, 'А', NULL, NULL, NULL");
  auto layer = KeyLayer();
  // The last argument tells a modify from an insert: false gives the bare key comparison, true
  // adds the exclusion of the record's own ID.
  auto insert = GetUniqueNaturalKeyQuery(layer.get(), {"Code", "Name"}, false);
  EXPECT_EQ(insert->Get_Note(), "Проверка уникальности натурального ключа для записи слоя: Тест.Документы");
  EXPECT_EQ(insert->Get_RowsExpected(), 0);
  EXPECT_FALSE(insert->Get_AskCanProcess());
  EXPECT_EQ(insert->Get_TableName(), "LayerData");
  EXPECT_FALSE(insert->Get_Condition()) << "no condition controllers, one budget, no versions";

  TRecordBuffer same = Record(*layer, {{"ID", 2}, {"Code", 10}, {"Name", "А"}});
  EXPECT_FALSE(Check(insert.get(), same));
  EXPECT_EQ(lastSql, kExists + "IntField00 = ? AND StrField00 = ?)");
  EXPECT_EQ(lastValues, (std::vector<std::string>{"10", "А"}));
  TRecordBuffer other = Record(*layer, {{"ID", 3}, {"Code", 11}, {"Name", "А"}});
  EXPECT_TRUE(Check(insert.get(), other));

  auto modify = GetUniqueNaturalKeyQuery(layer.get(), {"Code", "Name"}, true);
  // ID 1 is the stored row itself, so "ID <> 1" removes the one row with this key. The record with
  // ID 2 below still finds that row and clashes.
  TRecordBuffer itself = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Name", "А"}});
  EXPECT_TRUE(Check(modify.get(), itself)) << "a record does not clash with itself";
  EXPECT_EQ(lastSql, kExists + "(IntField00 = ? AND StrField00 = ?) AND ID <> ?)");
  EXPECT_EQ(lastValues, (std::vector<std::string>{"10", "А", "1"}));
  EXPECT_FALSE(Check(modify.get(), same)) << "another record with the key clashes";
}

TEST_F(NaturalKeyQueriesTest, EmptyStringKeyMatchesNullAndEmptyText) {
  Row("1, 7, 20, NULL, NULL, NULL, NULL");
  Row("2, 7, 21, '', NULL, NULL, NULL");
  auto layer = KeyLayer();
  auto q = GetUniqueNaturalKeyQuery(layer.get(), {"Code", "Name"}, false);
  // Name was never set. It is bound as an empty text and the condition gains an IS NULL branch, so
  // the row with NULL is found. The condition thus depends on the value of the record being
  // checked.
  EXPECT_FALSE(Check(q.get(), Record(*layer, {{"ID", 5}, {"Code", 20}})));
  EXPECT_EQ(lastSql, kExists + "IntField00 = ? AND (StrField00 IS NULL OR StrField00 = ?))");
  EXPECT_EQ(lastValues, (std::vector<std::string>{"20", ""}));
  // The other half of the rule: an empty text finds the row that holds ''.
  EXPECT_FALSE(Check(q.get(), Record(*layer, {{"ID", 6}, {"Code", 21}, {"Name", ""}})));
  EXPECT_TRUE(Check(q.get(), Record(*layer, {{"ID", 7}, {"Code", 22}})));
}

TEST_F(NaturalKeyQueriesTest, LayerConditionsForTheCheckContextComeFirst) {
  Row("1, 7, 10, 'А', NULL, NULL, NULL");
  Row("2, 8, 11, 'А', NULL, NULL, NULL");  // another layer in the same table
  auto layer = KeyLayer();
  int variant = -1;
  // Leaves a marker in the variables of the event. The conditions handler below looks for it,
  // which proves that the parameters are assigned first and reach the conditions in the same
  // context.
  auto assign = Make<TFuncController>([&](IParamValues* p) {
    auto event = p->AsItf<IAssignParamsEvent>(kAssignParamsEventParam);
    variant = event->Get_AssignVariant();
    event->Get_DestParams()->SetValue("$Проверка", 1);
  });
  auto conditions = Make<TFuncController>([&](IParamValues* p) {
    auto context = p->AsItf<IVariables>(kConditionContextParam);
    ASSERT_TRUE(context && context->Has("$Проверка")) << "the conditions are asked for the check context";
    auto cc = NewConditionConstructor();
    // Restricts the check to layer 7, the LayerRef of the first row; the second row belongs to
    // layer 8.
    p->Set_Value(kResultParam, Variant(cc->Operation(coEqual, {Variant(cc->FieldOperand("LayerRef")), Variant(7)})));
  });
  layer->ConnectController(kAssignParamsEventName, assign);
  layer->ConnectController(kLayerConditionsEventName, conditions);

  auto q = GetUniqueNaturalKeyQuery(layer.get(), {"Code", "Name"}, false);
  EXPECT_EQ(variant, kAssignForNaturalKeyCheck);
  EXPECT_EQ(conditions->Calls, 1);
  // Code 11 is stored for layer 8 alone. Without the LayerRef condition this record would clash.
  EXPECT_TRUE(Check(q.get(), Record(*layer, {{"ID", 5}, {"Code", 11}, {"Name", "А"}})))
      << "a record of another layer does not clash";
  EXPECT_EQ(lastSql, kExists + "(IntField00 = ? AND StrField00 = ?) AND LayerRef = ?)");
  EXPECT_EQ(lastValues, (std::vector<std::string>{"11", "А", "7"}));
  EXPECT_FALSE(Check(q.get(), Record(*layer, {{"ID", 6}, {"Code", 10}, {"Name", "А"}})));
}

TEST_F(NaturalKeyQueriesTest, ConditionsOnTheLayersFieldsQueryTheirColumns) {
  auto layer = KeyLayer();
  auto conditions = Make<TFuncController>([&](IParamValues* p) {
    auto cc = NewConditionConstructor();
    // One operand names a field of the layer, the other a name the layer does not have, so a
    // single text shows both outcomes: Code becomes IntField00 and the unknown name is kept.
    p->Set_Value(kResultParam, Variant(cc->Operation(coAnd, {Variant(cc->Operation(coEqual, {Variant(cc->FieldOperand("Code")), Variant(7)})),
                                                             Variant(cc->Operation(coIsNull, {Variant(cc->FieldOperand("Другое"))}))})));
  });
  layer->ConnectController(kLayerConditionsEventName, conditions);
  Ptr<IDocCondition> c = GetConditionByContext(layer.get(), CoVariables::Create());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetSQL({"p", 1, true}).text, "IntField00 = ? AND Другое IS NULL")
      << "a field of the layer is named by its column; other names stay";
}

TEST_F(NaturalKeyQueriesTest, MultiBudgetLayerTreatsBudgetZeroAsCommon) {
  Row("1, 7, 10, 'А', 0, NULL, NULL");
  Row("2, 7, 11, 'А', 3, NULL, NULL");
  Row("3, 7, 12, 'А', NULL, NULL, NULL");
  auto layer = KeyLayer(false, 1);
  auto q = GetUniqueNaturalKeyQuery(layer.get(), {"Code", "Name"}, false);
  // The first branch compares budgets with NULL taken as 0, the second lets a stored budget 0
  // match any record. For budget 5, a stored 0 fails "0 = 5" but passes "0 = 0" and clashes; a
  // stored NULL passes neither.
  EXPECT_EQ(q->Get_Condition()->GetSQL({"p", 1, true}).text,
            "COALESCE(BudgetRef, ?) = ? OR BudgetRef = ?");

  struct Case {
    int code;
    Variant budget;
    bool unique;
    const char* why;
  } cases[] = {
      {10, 5, false, "budget 0 blocks every budget"},
      {11, 5, true, "another budget does not"},
      {11, 3, false, "the same budget does"},
      {12, Variant::Null(), false, "no budget matches no budget"},
      {12, 5, true, "a budget does not match no budget"},
  };
  int id = 10;
  for (const auto& c : cases) {
    // The IDs run from 11 and so differ from the stored rows.
    TRecordBuffer b = Record(*layer, {{"ID", ++id}, {"Code", c.code}, {"Name", "А"}, {"BudgetRef", c.budget}});
    EXPECT_EQ(Check(q.get(), b), c.unique) << c.why;
  }
  // Values of the last case: the two key parts, then 0 as the substitute for NULL, the record's
  // budget 5, and 0 for the common budget.
  EXPECT_EQ(lastValues, (std::vector<std::string>{"12", "А", "0", "5", "0"}));

  // A budget condition of the layer's own controllers is not doubled.
  auto own = Make<TFuncController>([](IParamValues* p) {
    auto cc = NewConditionConstructor();
    // This condition already names BudgetRef, so the general budget condition is left out and the
    // text has a single comparison.
    p->Set_Value(kResultParam, Variant(cc->Operation(coEqual, {Variant(cc->FieldOperand("BudgetRef")), Variant(3)})));
  });
  layer->ConnectController(kLayerConditionsEventName, own);
  auto restricted = GetUniqueNaturalKeyQuery(layer.get(), {"Code"}, false);
  EXPECT_EQ(restricted->Get_Condition()->GetSQL({"p", 1, true}).text, "BudgetRef = ?");

  // A database that treats '' as NULL compares the budget without the zero parameter.
  manager->dbType = 1;
  // A new layer is needed here: the first one still has its own budget controller, which would
  // suppress the condition under test.
  auto kind1 = GetUniqueNaturalKeyQuery(KeyLayer(false, 1).get(), {"Code"}, false);
  EXPECT_EQ(kind1->Get_Condition()->GetSQL({"p", 1, true}).text,
            "BudgetRef = ? OR (BudgetRef = ? OR (BudgetRef IS NULL AND ? IS NULL))");
}

TEST_F(NaturalKeyQueriesTest, VersionsAndAmendmentGroupsRestrictTheCheck) {
  Row("1, 7, 10, 'А', NULL, 1, NULL");
  // Code 11 belongs to version 2 and amendment group 4, while the row above has version 1 and no
  // group, so the two restrictions can be tried apart.
  Row("2, 7, 11, 'А', NULL, 2, 4");
  auto layer = KeyLayer(true);
  layer->GetContextParams()->SetValue(kModificationWithMainDataVar, 1);
  // Code alone is the key here, so the names play no part. The IDs 5 to 8 used below differ from
  // both rows, which keeps the "ID <> ?" part from deciding a result.
  auto q = GetUniqueNaturalKeyQuery(layer.get(), {"Code"}, true);
  EXPECT_EQ(q->Get_Condition()->GetSQL({"p", 1, true}).text,
            "(LayerVersion = ? AND COALESCE(UpdateGroupIndex, ?) = ?) AND ID <> ?");
  EXPECT_TRUE(Check(q.get(), Record(*layer, {{"ID", 5}, {"Code", 10}, {"LayerVersion", 2}})))
      << "another version does not clash";
  // Both groups are missing. COALESCE puts the same substitute on the stored side as is bound for
  // the record, so they compare as equal, where NULL = NULL would not be true.
  EXPECT_FALSE(Check(q.get(), Record(*layer, {{"ID", 6}, {"Code", 10}, {"LayerVersion", 1}})))
      << "no amendment group matches no amendment group";
  EXPECT_TRUE(Check(q.get(), Record(*layer, {{"ID", 7}, {"Code", 11}, {"LayerVersion", 2}})))
      << "the main data do not clash with amendment group 4";
  // Version 2 and group 4 both agree with the second row, so this one clashes.
  EXPECT_FALSE(
      Check(q.get(), Record(*layer, {{"ID", 8}, {"Code", 11}, {"LayerVersion", 2}, {"UpdateGroupIndex", 4}})));
}

// ---- condition routines ---------------------------------------------------------------

TEST_F(NaturalKeyQueriesTest, ConditionRoutines) {
  auto cc = RequireConditionConstructor();
  auto a = CreateFieldEqualsConstantCondition("IntField00", Variant(5));
  auto b = CreateNullCondition(*cc, "StrField00,StrField01", false);
  // With one side missing the other object itself comes back, not a wrapper around it; with both
  // missing there is no condition. Callers can thus add conditions in a chain starting from nil.
  EXPECT_EQ(AppendCondition(nullptr, b), b);
  EXPECT_EQ(AppendCondition(a, nullptr), a);
  EXPECT_FALSE(AppendCondition(nullptr, nullptr));
  TSqlCondition both = AppendCondition(a, b)->GetSQL({"p", 1, true});
  EXPECT_EQ(both.text, "IntField00 = ? AND StrField00 || StrField01 IS NULL");
  // The NULL test over two columns binds nothing, so the constant 5 is the one parameter.
  ASSERT_EQ(both.params.size(), 1u);
  EXPECT_EQ(both.params[0].second.AsInt(), 5) << "constants are bound";

  // The blank after the comma is dropped and the columns are joined with ||, the SQL
  // concatenation.
  EXPECT_EQ(ColumnText("StrField00, StrField01"), "StrField00||StrField01");
  // Column names become part of the statement and cannot be bound, so anything but a list of plain
  // identifiers is refused: an empty text, an empty last item, an inner blank, a leading digit,
  // quotes or semicolons.
  for (const char* bad : {"", "A;drop table X", "A,", "A B", "1A", "A'--"})
    EXPECT_THROW(ColumnText(bad), EIllegalArgumentException) << bad;

  // Takes away the constructor that SetUp registered, to reach the error for a missing one. The
  // next test's SetUp registers it again.
  ObjectFactory().UnregisterObject(kConditionConstructorName);
  try {
    RequireConditionConstructor();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "uLayerHelpers.ConditionConstructor = nil");
  }
}

TEST_F(NaturalKeyQueriesTest, ConstraintCheckContext) {
  auto layer = KeyLayer();
  auto referring = KeyLayer();
  std::string alias;
  int variant = -1;
  // The handler sits on the referring layer, so the values it records prove that the event is
  // raised there. The alias has to be among the parameters by the time the handler runs.
  referring->ConnectController(kAssignParamsEventName, Make<TFuncController>([&](IParamValues* p) {
    auto event = p->AsItf<IAssignParamsEvent>(kAssignParamsEventParam);
    variant = event->Get_AssignVariant();
    alias = event->Get_DestParams()->Value(kControlLayerAliasVar).AsString();
    EXPECT_FALSE(event->Get_DestParams()->Has(kVersionNoRestrictionsVar)) << "set after the event";
  }));
  Ptr<IVariables> context = CreateContextForCheckConstraint(referring.get(), layer.get());
  EXPECT_EQ(variant, kAssignForConstraintCheck);
  EXPECT_EQ(alias, "Тест.Документы");
  EXPECT_EQ(context->Value(kModificationWithMainDataVar).AsInt(), 1);
  // The handler saw no such variable, yet the finished context has it: it is added after the
  // event.
  EXPECT_EQ(context->Value(kVersionNoRestrictionsVar).AsInt(), 1);
  // The referring layer has a handler for the assign event but none for conditions, so even a
  // filled context gives nil.
  EXPECT_FALSE(GetConditionByContext(referring.get(), context)) << "no handler: no condition";
}

}  // namespace
}  // namespace vt
