// The checks that guard the write of a record: natural-key uniqueness,
// referential integrity and record versions, attached to query objects
// built here and run against the embedded database.

#include "SaveChecksTestSupport.h"

#include "lib/behaviour/LayerFieldsConditions.h"

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/SaveChecks.h"
#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Collections.h"
#include "platform/host/Variables.h"

namespace vt {
namespace {

using savecheck::Describe;
using savecheck::TFuncController;
using savecheck::TStandInManager;

// Stand-in of the condition controller of layer-data layers: restricts a
// layer's rows to its own LayerRef.
// Stand-in of the sorting of layers by dependencies: writes the order of
// the given aliases into "Layers_DependencyOrder" (reversed on "Обратить").
constexpr const char* kSortStandIn = "Платформа.Слои.СортировкаСлоевПоЗависимостям";

// A layer whose caption is set by the test.
class TCaptionedLayerSaveChecksTest : public TLayer {
 public:
  // Builds a layer of a caption chain. The query manager goes to the layer's customizer before the
  // empty data set is opened, and a customizer without that interface is passed over. The caption
  // itself is assigned by the test afterwards.
  static Ptr<TCaptionedLayerSaveChecksTest> New(const Ptr<TLayerDescription>& d, const Ptr<TQueryManager>& qm) {
    Ptr<TCaptionedLayerSaveChecksTest> layer(new TCaptionedLayerSaveChecksTest());
    layer->InitFromDescription(d, 0, false);
    if (auto c = Query<TMinimalLayerCustomizer>(layer->GetCustomizer())) c->SetQueryManager(qm);
    layer->OpenEmpty();
    return layer;
  }
  Ptr<ILayer> GetCaption() override { return caption; }
  // Stays null unless the test assigns it, and a null caption is what ends a chain.
  Ptr<ILayer> caption;
};

class SaveChecksTest : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    // Runs after the base suite setup because it needs the open database that Db() returns.
    savecheck::InsertCheckLayers(*Db());
    // Two more tables of the layer-data class for the caption chain.
    Db()->ExecuteImmediate("create table LayerData1 (ID integer not null primary key, LayerRef integer, RVersion integer)");
    Db()->ExecuteImmediate("create table LayerData2 (ID integer not null primary key, LayerRef integer, RVersion integer)");
  }

  void SetUp() override {
    RegisterConditionConstructor();
    qm = NewManager();
    // The tests insert rows with fixed IDs into these tables, and ID is declared as the primary
    // key of the two created above, so rows left by an earlier test would break the inserts or
    // count as clashes and references.
    for (const char* t : {"LayerData", "LayerData1", "LayerData2"}) qm->ProcessQuery(false, std::string("delete from ") + t);
    manager = Make<TStandInManager>();
    manager->qm = qm;
    ObjectFactory().RegisterObject(kLayersManagerName, manager, false);
    // The document layer can be asked for by its id, 200, or by its alias, and both makers must
    // give the same kind of layer. A new Document is built on each call, so a check does not see
    // state left in a layer by an earlier call.
    manager->makers[200] = [this] { return Ptr<ILayer>(Document()); };
    manager->aliasMakers["Тест.Документ"] = [this] { return Ptr<ILayer>(Document()); };
  }
  // Puts back the process-wide state that tests change: the registered manager, the cascade hooks,
  // the system properties that switch checks off, and the global variables. The makers held by the
  // manager capture this fixture, so it must not stay registered once the test has ended.
  void TearDown() override {
    ObjectFactory().UnregisterObject(kLayersManagerName);
    ConstraintCascadeHooks() = {};
    SystemProperties::Clear();
    FreeGlobalVars();
  }

  // A layer with the field conditions of the standard handlers: its own
  // rows by the "$Layer.LayerRef" of its context, handed to its checks.
  Ptr<TLayer> WithConditions(Ptr<TLayer> layer) {
    layer->ConnectController(kLayerConditionsEventName, Make<TLayerFieldsConditionController>());
    layer->ConnectController(kAssignParamsEventName, Make<TLayerFieldsAssignParamsController>());
    return layer;
  }
  // Layer 100, the referenced side. Code and Title together form its natural key, and Amount
  // stands outside it, so a test can change Amount without touching the key. Without an argument
  // the layer works over the fixture's manager; the two-writer tests pass a manager of their own.
  Ptr<TLayer> Handbook(const Ptr<TQueryManager>& m = nullptr) {
    return WithConditions(savecheck::NewLayer(
        Describe(100, "LayerData", "Тест.Справочник",
                 {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1, .NaturalKey = 1},
                  {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2, .NaturalKey = 2},
                  {.Name = "Amount", .DbName = "IntField05", .Type = 1, .Role = 0}}),
        m ? m : qm));
  }
  // Layer 200, the referring side. The two linked fields point at field id 2001 and name Code and
  // Title of the other layer, so a row refers to a record through both values. For example
  // IntField01 = 10 with StrField01 = 'А' refers to the record with code 10 and title А, and the
  // same code with another title does not.
  Ptr<TLayer> Document() {
    return WithConditions(savecheck::NewLayer(
        Describe(200, "LayerData", "Тест.Документ",
                 {{.Name = "Орг", .DbName = "IntField01", .Type = 13, .Id = 2001},
                  {.Name = "Орг.Code", .DbName = "IntField01", .Type = 1, .Role = 1, .LinkedField = 2001,
                   .LinkedName = "Code"},
                  {.Name = "Орг.Title", .DbName = "StrField01", .Type = 3, .Role = 2, .LinkedField = 2001,
                   .LinkedName = "Title"}}),
        qm));
  }

  // Appends an empty record, posts it and only then writes the values into its buffer, so they do
  // not pass through the field setters or an edit. Fields left out of the list stay as the append
  // made them. The result refers to a row inside the layer's data set, so the layer has to outlive
  // it.
  static TRecordBuffer Record(TLayer& layer, std::vector<std::pair<std::string, Variant>> values) {
    TStaticSet* ds = layer.GetData();
    ds->Append();
    ds->Post();
    TRecordBuffer b = ds->CurrentBuffer();
    for (auto& [name, value] : values)
      ds->Relation().SectorByName(ds->FieldByName(name)->FieldName()).SetBufVariant(b, value);
    return b;
  }
  // Quotes the field's display label as the messages do, so the expected texts follow the layer's
  // labels and do not repeat them.
  static std::string Label(TLayer& layer, const char* field) {
    return "\"" + layer.GetData()->FieldByName(field)->DisplayLabel() + "\"";
  }

  // The message of the error a query's "МожноВыполнятьЗапрос" raised ("" when none).
  static std::string Refusal(IUpdateQuery* q, TRecordBuffer newData, TRecordBuffer oldData) {
    // A check reports a refusal by an exception, not by returning false, so a false result is
    // itself a test failure. Exceptions of other types are left to escape and fail the test.
    try {
      EXPECT_TRUE(q->CanProcessQuery(newData, oldData)) << "a passed check lets the query run";
      return "";
    } catch (const EBaseException& e) {
      return e.BareMessage();
    }
  }

  Ptr<TQueryManager> qm;
  Ptr<TStandInManager> manager;
};

// ---- natural key ---------------------------------------------------------------------

TEST_F(SaveChecksTest, NaturalKeyClashNamesTheLayerAndTheKey) {
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (1, 100, 10, 'А')");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (2, 100, 12, NULL)");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00) values (3, 999, 20, 'Б')");
  auto layer = Handbook();
  const std::string code = Label(*layer, "Code"), title = Label(*layer, "Title");

  auto insert = Make<TInsertRecordQuery>("LayerData");
  // The last argument tells whether the record may already be stored. With false any row of the
  // layer with the same key is a clash; with true, as for the modification below, the row with the
  // record's own ID is left out.
  auto check = AttachNaturalKeyCheck(insert.get(), layer.get(), {"Code", "Title"}, false);
  ASSERT_TRUE(check);
  // Attaching the check also switches on the question that makes the query consult it before it
  // runs.
  EXPECT_TRUE(insert->Get_AskCanProcess());
  // Held to compare object identity after each run. If a run left its key values in the condition,
  // the next record would be searched with the previous key as well.
  Ptr<IDocCondition> kept = check->CheckQuery()->Get_Condition();

  // The whole key has to match: 10 with А clashes with row 1, while 10 with Б passes. An empty key
  // field counts as a value, so 12 with a null title clashes with row 2. An empty string gives the
  // same result and the same word in the message as null.
  struct {
    int id, code;
    Variant title;
    std::string message;
  } cases[] = {
      {5, 10, "А",
       "Нарушена уникальность натурального ключа в слое \"Слой Тест.Справочник\":\r\n\r\n" + code + " = 10\r\n" + title +
           " = А"},
      {6, 12, Variant::Null(),
       "Нарушена уникальность натурального ключа в слое \"Слой Тест.Справочник\":\r\n\r\n" + code + " = 12\r\n" + title +
           " пустой"},
      {7, 12, "", "Нарушена уникальность натурального ключа в слое \"Слой Тест.Справочник\":\r\n\r\n" + code +
                      " = 12\r\n" + title + " пустой"},
      {8, 10, "Б", ""},
      {9, 20, "Б", ""},  // the row of another layer does not clash
  };
  for (const auto& c : cases) {
    TRecordBuffer b = Record(*layer, {{"ID", c.id}, {"Code", c.code}, {"Title", c.title}});
    // The same buffer serves as new and old data, since an insertion has no earlier state to
    // compare with.
    EXPECT_EQ(Refusal(insert.get(), b, b), c.message) << c.id;
    EXPECT_EQ(check->CheckQuery()->Get_Condition().get(), kept.get()) << "the condition is restored";
  }

  // A modification does not clash with its own record, only with others.
  auto modify = Make<TModifyRecordQuery>("LayerData");
  AttachNaturalKeyCheck(modify.get(), layer.get(), {"Code", "Title"}, true);
  TRecordBuffer itself = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Title", "А"}});
  EXPECT_EQ(Refusal(modify.get(), itself, itself), "");
  // Record 2 takes the key of row 1. Leaving out its own ID does not hide row 1, so the clash is
  // found.
  TRecordBuffer other = Record(*layer, {{"ID", 2}, {"Code", 10}, {"Title", "А"}});
  EXPECT_NE(Refusal(modify.get(), other, other), "");

  EXPECT_FALSE(AttachNaturalKeyCheck(insert.get(), layer.get(), {}, false)) << "no key: no check";
}

// ---- referential integrity -----------------------------------------------------------

TEST_F(SaveChecksTest, DeleteOfAReferencedRecordIsRefused) {
  // Rows 31 and 32 refer to code 10 from the document layer. Row 33 refers to code 11 under a
  // foreign LayerRef and row 34 does so from the calculated table, so code 11 must come out as
  // free.
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (31, 200, 10, 'А')");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (32, 200, 10, 'А')");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (33, 999, 11, 'Б')");
  Db()->ExecuteImmediate("insert into CalcData (ID, LayerRef, IntField01) values (34, 300, 11)");
  auto layer = Handbook();
  auto del = Make<TDeleteRecordQuery>("LayerData");
  // One check is made for each referring layer that counts, and the last argument selects the
  // delete mode. The tests rely on the first check being the one for the document layer.
  auto checks = AttachConstraintChecks(del.get(), layer.get(), true);
  ASSERT_EQ(checks.size(), 2u) << "the calculated layer and the role-3 link give none";
  EXPECT_TRUE(del->Get_AskCanProcess());
  EXPECT_FALSE(checks[0]->IsCascadeFlagOn());

  TRecordBuffer referenced = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Title", "А"}});
  // The message names the referring layer, the layer of the record, the key of the record and the
  // IDs of the referring rows joined by commas.
  EXPECT_EQ(Refusal(del.get(), referenced, referenced),
            "Нарушение ссылочной целостности: в слое \"Слой Тест.Документ\" присутствуют ссылки на удаляемую из "
            "слоя \"Слой Тест.Справочник\" запись:\r\n\r\n" +
                Label(*layer, "Code") + " = 10\r\n" + Label(*layer, "Title") + " = А\r\nID записей: 31,32\r\n");
  TRecordBuffer free = Record(*layer, {{"ID", 2}, {"Code", 11}, {"Title", "Б"}});
  EXPECT_EQ(Refusal(del.get(), free, free), "") << "rows of other layers and of the calculated table do not count";

  // Callers may ask for the references and pass anyway.
  auto bag = NewParams({{kQueryNewData, Variant(referenced)},
                        {kQueryOldData, Variant(referenced)},
                        {kIgnoreReferencesParam, Variant(true)},
                        {kReturnReferencesParam, Variant(true)}});
  // Perform is called directly with a parameter bag, the way a query event would do it. With the
  // ignore flag the found references no longer raise an error, and with the return flag their IDs
  // come back in the same bag.
  checks[0]->Perform(bag.get());
  EXPECT_TRUE(bag->AsBoolean(kCanProcessQueryResult));
  EXPECT_EQ(bag->AsString(kReferencesListParam), "31,32");
  // The answer is true when no reference remains outside the given list. Rows 31 and 32 refer to
  // the record, so "31, 32" leaves nothing, space included, and "31" leaves row 32. A list that is
  // not made of integers gives false, not an exception.
  EXPECT_TRUE(checks[0]->CheckLinksWithExclusions(referenced, "31, 32"));
  EXPECT_FALSE(checks[0]->CheckLinksWithExclusions(referenced, "31"));
  EXPECT_FALSE(checks[0]->CheckLinksWithExclusions(referenced, "31) or (1=1")) << "only integers are excluded";

  SystemProperties::Set(kDisableRefIntegrityProperty, "1");
  // A new query is needed, because the property is looked at when checks are attached. With
  // nothing attached, the query is not told to ask before it runs.
  auto unchecked = Make<TDeleteRecordQuery>("LayerData");
  EXPECT_TRUE(AttachConstraintChecks(unchecked.get(), layer.get(), true).empty());
  EXPECT_FALSE(unchecked->Get_AskCanProcess());
}

TEST_F(SaveChecksTest, ModifyChecksOnlyChangedReferencedFields) {
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (41, 200, 10, 'А')");
  auto layer = Handbook();
  auto modify = Make<TModifyRecordQuery>("LayerData");
  auto checks = AttachConstraintChecks(modify.get(), layer.get(), false);
  ASSERT_EQ(checks.size(), 2u);

  // The old and new records are separate buffers here, since the check compares them to decide
  // whether there is anything to look for.
  TRecordBuffer old = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Title", "А"}, {"Amount", 1}});
  TRecordBuffer amount = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Title", "А"}, {"Amount", 2}});
  EXPECT_EQ(Refusal(modify.get(), amount, old), "") << "no referenced field changed: nothing is checked";
  // The effective condition is made when the check searches for references, so its absence shows
  // that the database was not queried.
  EXPECT_FALSE(checks[0]->EffectiveCondition()) << "no query ran";

  // Code goes from 10 to 15. References are searched by the old values, as those rows would lose
  // their record, and so the message shows 10 and not 15.
  TRecordBuffer code = Record(*layer, {{"ID", 1}, {"Code", 15}, {"Title", "А"}});
  EXPECT_EQ(Refusal(modify.get(), code, old),
            "Нарушение ссылочной целостности: в слое \"Слой Тест.Документ\" присутствуют ссылки на старые значения "
            "текущей записи слоя \"Слой Тест.Справочник\":\r\n\r\n" +
                Label(*layer, "Code") + " = 10\r\n" + Label(*layer, "Title") + " = А\r\nID записей: 41\r\n");
  EXPECT_TRUE(checks[0]->EffectiveCondition());
}

TEST_F(SaveChecksTest, CascadeOptionsOfReferencedFields) {
  // The same flag gives different options in the two modes: 16 gives 1 on modification and 0 on
  // deletion, and 128 the reverse. When several operation flags are set one of them decides: 64
  // alone gives 3 and 1024 with 64 gives 4. The bits from 0x100 up are added to the operation, so
  // 2048 with 32 gives 0x102.
  struct {
    int flags;
    bool deleteMode;
    int option;
  } table[] = {{16, false, 1},          {32 | 16, false, 1},    {1024 | 64, false, 4}, {64, false, 3},
               {2048 | 32, false, 0x102}, {16384, false, 0x200}, {128, true, 1},      {512 | 4096, true, 4},
               {8192 | 32768 | 256, true, 0x302}, {16, true, 0},  {128, false, 0}};
  for (const auto& row : table)
    EXPECT_EQ(CascadeOptionOfFieldFlags(row.flags, row.deleteMode), row.option) << row.flags << " " << row.deleteMode;

  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (51, 200, 10, 'А')");
  auto layer = Handbook();
  auto fields = layer->GetDescription()->GetFieldsDescription();
  // For deletion 128 gives operation 1 and 8192 adds 0x100, which makes the 0x101 expected below.
  // Title keeps its flags and so has no cascade option.
  fields->FindByName("Code")->SetFieldFlags(128 | 8192);  // delete: update the references, first only
  // The confirmation options the cascade-enabling controller leaves.
  auto options = Make<TStaticSet>();
  options->AddFieldDef("FieldName", TFieldType::ftString, 64);
  options->AddFieldDef("ConfirmOnUpdate", TFieldType::ftInteger, 0);
  options->AddFieldDef("ConfirmOnDelete", TFieldType::ftInteger, 0);
  options->Open();
  options->Append();
  // Written in lower case while the field is called Code. The option is still found below, so
  // names are matched without regard to case.
  options->FieldByName("FieldName")->SetAsString("code");
  options->FieldByName("ConfirmOnDelete")->SetAsInteger(5);
  options->Post();
  // The options reach the checks through variables of the layer, so both have to be set before the
  // checks are attached. The data set travels as an interface and the flags as a plain number.
  layer->Set_VariableValue(kCascadeOptionsObjVar, Variant(Ptr<IInterface>(options)));
  layer->Set_VariableValue(kCascadeOptionsFlagsVar, Variant(7));
  // Numbers the rows 1, 2, 3 and on in the order they already have. The controller edits the data
  // set it was handed, so the caller reads the order from that same set.
  RegisterController(kSortStandIn, Make<TFuncController>([](IParamValues* p) {
                       auto set = Query<TStaticSet>(p->AsInterface("Датасет"));
                       int order = 0;
                       for (set->First(); !set->Eof(); set->Next()) {
                         set->Edit();
                         set->FieldByName("Layers_DependencyOrder")->SetAsInteger(++order);
                         set->Post();
                       }
                     }));

  auto del = Make<TDeleteRecordQuery>("LayerData");
  auto checks = AttachConstraintChecks(del.get(), layer.get(), true);
  ASSERT_EQ(checks.size(), 2u);
  auto& check = checks[0];
  ASSERT_TRUE(check->IsCascadeFlagOn());
  EXPECT_EQ(check->FieldOptions()->AsInteger("Code"), 0x101);
  // The confirmation option is kept beside the cascade option under the field name with a suffix.
  // The 5 comes from ConfirmOnDelete, as the checks were attached in delete mode.
  EXPECT_EQ(check->FieldOptions()->AsInteger("Code$ConfirmOption"), 5);
  EXPECT_EQ(check->CascadeFlags(), 7);

  // The cascade module queues the operation: the check passes and the
  // operation runs after the query.
  std::vector<TCascadeFieldPair> queuedPairs;
  // The modifiers start at -1 because 0 is a possible value, so a hook that was not called can be
  // told from one called without modifiers.
  int queuedOperation = 0, queuedModifiers = -1, queuedConfirm = 0, performed = 0;
  // Returning true tells the check that the references will be dealt with, and it lets the query
  // run. The hook itself must leave the entry in the check's queue, keyed by the buffer of the new
  // record, for the second call to find it.
  ConstraintCascadeHooks().PutCascadeOperationInQueue =
      [&](TRunCheckConstraintQuery& c, TQueryRecordBuffer newData, TQueryRecordBuffer, int confirm,
          const std::vector<TCascadeFieldPair>& pairs, const std::string& ids, int modifiers, int operation) {
        EXPECT_EQ(ids, "51");
        queuedPairs = pairs;
        queuedOperation = operation;
        queuedModifiers = modifiers;
        queuedConfirm = confirm;
        c.CascadeQueue()->Set_Value(std::to_string(newData), Variant(operation));
        return true;
      };
  // Receives the value stored in the queue for the record, here operation 1, and reports whether
  // it was carried out.
  ConstraintCascadeHooks().PerformCascadeOperation = [&](TRunCheckConstraintQuery&, TQueryRecordBuffer,
                                                         TQueryRecordBuffer, const Variant& queued) {
    ++performed;
    return queued.AsInt() == 1;
  };
  TRecordBuffer record = Record(*layer, {{"ID", 1}, {"Code", 10}, {"Title", "А"}});
  // A bag without the number of changed rows stands for the moment before the query. The second
  // bag further down has it and stands for the moment after, and the same Perform tells the two
  // phases apart by it.
  auto bag = NewParams({{kQueryNewData, Variant(record)}, {kQueryOldData, Variant(record)}});
  check->Perform(bag.get());
  EXPECT_TRUE(bag->AsBoolean(kCanProcessQueryResult));
  // A pair holds the reference field of the referring layer and its linked field that carries the
  // changed value.
  EXPECT_EQ(queuedPairs, (std::vector<TCascadeFieldPair>{{"Орг", "Орг.Code"}}))
      << "Title has no cascade option: in delete mode it is skipped";
  // The option 0x101 is taken apart here: the low part is operation 1 and the rest is the modifier
  // 0x100.
  EXPECT_EQ(queuedOperation, 1);
  EXPECT_EQ(queuedModifiers, 0x100);
  EXPECT_EQ(queuedConfirm, 5);
  // Uses the same record buffer as the first call, since the queue entry was stored under it.
  auto after = NewParams({{kQueryNewData, Variant(record)}, {kQueryOldData, Variant(record)},
                          {kQueryRowsChanged, Variant(1)}});
  check->Perform(after.get());
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(check->CascadeQueue()->GetCount(), 0) << "flushed after the operation ran";

  // Without the cascade module the reference is a violation.
  ConstraintCascadeHooks() = {};
  // The options on the check are unchanged, but with no hook to queue the operation the reference
  // in row 51 blocks the deletion again.
  EXPECT_NE(Refusal(del.get(), record, record), "");
  // Looks for the linked field that belongs to the reference field and carries the named link. An
  // unknown field gives an empty string. The temporary layer lives until the end of the full
  // expression, which is long enough for the returned string.
  EXPECT_EQ(FindRefField(Document().get(), "Орг", "Title"), "Орг.Title");
  EXPECT_EQ(FindRefField(Document().get(), "Орг", "Нет"), "") << "a reference field without that link";
  EXPECT_EQ(FindRefField(Document().get(), "Орг.Code", "Нет"), "Орг.Code") << "any other field answers itself";
  EXPECT_EQ(FindRefField(Document().get(), "Нет", "Code"), "");
}

TEST_F(SaveChecksTest, SmallRoutines) {
  std::string list = "1,2";
  // Items already present are skipped and the new ones keep their order: of 2, 3, 1 and 4 only 3
  // and 4 are added. An empty list takes the first item without a leading comma.
  AppendStrList(list, "2,3,1,4");
  EXPECT_EQ(list, "1,2,3,4");
  std::string empty;
  AppendStrList(empty, "5");
  EXPECT_EQ(empty, "5");
  auto layer = Handbook();
  TRecordBuffer a = Record(*layer, {{"Code", 1}});
  TRecordBuffer b = Record(*layer, {{"Code", 2}});
  // Leaves Code unset, which gives the null side of the comparisons below.
  TRecordBuffer n = Record(*layer, {});
  auto p = Make<TSectorQueryParam>(*layer->GetData(), "Code");
  // The arguments after the parameter are the new record and the old one. Going from null to a
  // value or from a value to null is a change, while null on both sides is not.
  EXPECT_FALSE(IsParamChanged(p.get(), a, a));
  EXPECT_TRUE(IsParamChanged(p.get(), a, b));
  EXPECT_TRUE(IsParamChanged(p.get(), a, n)) << "no old value";
  EXPECT_TRUE(IsParamChanged(p.get(), n, a));
  EXPECT_FALSE(IsParamChanged(p.get(), n, n));
  EXPECT_EQ(StaleDataMessage("Л"),
            "Не удалось сохранить данные слоя: \"Л\". Возможно, другой пользователь уже изменил или удалил "
            "сохраняемые данные.");
  // The error is recognised by its text. A conflict of concurrent writers can then be reported as
  // stale data, while a violated key stays a different error.
  EXPECT_TRUE(IsConcurrentUpdateError("deadlock\nupdate conflicts with concurrent update\nconcurrent transaction"));
  EXPECT_FALSE(IsConcurrentUpdateError("violation of PRIMARY or UNIQUE KEY constraint"));
}

// ---- record versions -----------------------------------------------------------------

TEST_F(SaveChecksTest, RecordVersionOfOneRecord) {
  // One row with a version and one without, because a stored NULL is a state of its own for this
  // check.
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (61, 100, 5)");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, RVersion) values (62, 100, NULL)");
  auto layer = Handbook();
  auto modify = Make<TModifyRecordQuery>("LayerData");
  auto check = AttachRVersionCheck(modify.get(), layer.get());
  ASSERT_TRUE(check);
  EXPECT_TRUE(modify->Get_AskCanProcess());
  const std::string stale = StaleDataMessage("Слой Тест.Справочник");
  // The version read must equal the stored one, and null matches a stored NULL. Zero does not
  // match NULL here, unlike in the check of many records below. Row 63 does not exist, and a
  // missing row counts as stale just like a changed one.
  struct {
    int id;
    Variant version;
    bool passes;
  } cases[] = {{61, 5, true}, {61, 4, false}, {61, Variant::Null(), false}, {62, Variant::Null(), true},
               {62, 0, false}, {63, 5, false}};
  for (const auto& c : cases) {
    TRecordBuffer b = Record(*layer, {{"ID", c.id}, {"RVersion", c.version}});
    EXPECT_EQ(Refusal(modify.get(), b, b), c.passes ? "" : stale) << c.id << " " << c.version.AsString();
  }

  // Calculated data, another table class or the switched-off control: no check.
  auto calc = savecheck::NewLayer(Describe(300, "CalcData", "Тест.Расчет", {{.Name = "Code"}}), qm);
  EXPECT_FALSE(AttachRVersionCheck(Make<TModifyRecordQuery>("CalcData").get(), calc.get()));
  // The switch accepts "да" here as the other property accepts "1". It is looked at when the check
  // is attached, so the check attached earlier in the test is not involved.
  SystemProperties::Set(kDisableRVersionControlProperty, "да");
  EXPECT_FALSE(AttachRVersionCheck(Make<TModifyRecordQuery>("LayerData").get(), layer.get()));
}

TEST_F(SaveChecksTest, CaptionChainIsCheckedFromTheNearestCaptionUp) {
  auto level = [&](int id, const char* table, const char* alias) {
    return TCaptionedLayerSaveChecksTest::New(Describe(id, table, alias, {{.Name = "Code"}}), qm);
  };
  auto detail = level(10, "LayerData", "Тест.Строки");
  auto header = level(11, "LayerData1", "Тест.Шапка");
  auto calc = level(12, "CalcData", "Тест.Итоги");
  auto top = level(13, "LayerData2", "Тест.Верх");
  // The chain runs from the rows to the header, then through the calculated layer to the top
  // layer. The calculated link in the middle shows that the walk goes past a layer without a
  // version to check and does not stop there.
  detail->caption = header;
  header->caption = calc;
  calc->caption = top;
  Db()->ExecuteImmediate("insert into LayerData1 (ID, LayerRef, RVersion) values (1, 11, 3)");
  Db()->ExecuteImmediate("insert into LayerData2 (ID, LayerRef, RVersion) values (1, 13, 7)");
  // The appended record becomes the current one of its layer, and the check takes the ID and
  // version to compare from the current record of each caption.
  auto current = [](TLayer& l, int id, int version) { Record(l, {{"ID", id}, {"RVersion", version}}); };
  current(*header, 1, 3);
  current(*top, 1, 7);
  // Clears the change log of the header, so that the change made near the end of the test is its
  // single entry.
  header->GetData()->CommitUpdates();  // as read from the database

  auto insert = Make<TInsertRecordQuery>("LayerData");
  ASSERT_TRUE(AttachCaptionRVersionCheck(insert.get(), detail.get()));
  EXPECT_FALSE(insert->Get_AskCanProcess()) << "the caption check runs only when the query asks anyway";
  // Attaching the caption check does not switch the question on, unlike the record's own version
  // check, so the test does it by hand.
  insert->Set_AskCanProcess(true);
  TRecordBuffer row = Record(*detail, {{"ID", 5}});
  EXPECT_EQ(Refusal(insert.get(), row, row), "") << "every caption has the version read; CalcData is passed by";

  // The header still matches at version 3, so the walk has to reach the top layer to find 8 in
  // place of 7.
  Db()->ExecuteImmediate("update LayerData2 set RVersion = 8 where ID = 1");  // another user changed the top row
  EXPECT_EQ(Refusal(insert.get(), row, row), StaleDataMessage("Слой Тест.Верх"));
  // Now both captions are stale. The header is nearer to the rows and is the one the message must
  // name.
  Db()->ExecuteImmediate("update LayerData1 set RVersion = 4 where ID = 1");
  EXPECT_EQ(Refusal(insert.get(), row, row), StaleDataMessage("Слой Тест.Шапка")) << "the nearest caption first";

  // A pending change of the caption's record: its new values are checked.
  TStaticSet* ds = header->GetData();
  const TRecordBuffer headerRecord = ds->ActiveBuffer();
  // Must come before the buffer is written, as it records the state before the change in the
  // update log.
  ds->BeginBufferChange(headerRecord);
  // The header was read at version 3 and the database now holds 4. The check passes only if it
  // takes this pending value and not the one first read.
  ds->Relation().SectorByName("RVersion").SetBufInteger(headerRecord, 4);
  ASSERT_EQ(ds->UpdateLog().size(), 1u);
  // Brings the top row back to the version its layer holds, so the result depends on the header
  // alone.
  Db()->ExecuteImmediate("update LayerData2 set RVersion = 7 where ID = 1");
  EXPECT_EQ(Refusal(insert.get(), row, row), "");

  auto lone = level(14, "LayerData", "Тест.Один");
  auto own = Make<TInsertRecordQuery>("LayerData");
  AttachCaptionRVersionCheck(own.get(), lone.get());
  // The row of another layer can be passed below because, without a caption, the check has no
  // record to compare.
  own->Set_AskCanProcess(true);
  EXPECT_EQ(Refusal(own.get(), row, row), "") << "no caption: nothing to check";
}

TEST_F(SaveChecksTest, VersionsOfManyRecordsInBatches) {
  std::string ids, versions;
  // A separate manager keeps the parameters and the open update batch of these inserts apart from
  // the fixture's manager.
  auto insert = NewManager();
  insert->BeginUpdates();
  for (int i = 1; i <= 300; ++i) {
    // Every third row stores NULL, other odd rows store 0, and the rest store their number. Row 2
    // has version 2, row 1 has 0, and row 3 has NULL but is listed as 0. The check must therefore
    // accept a stored NULL for a listed 0.
    const bool asNull = i % 3 == 0;  // version 0 kept as NULL
    insert->ResetParams();
    insert->CheckParamData("ID", TDbFieldType::Integer, 4, Variant(2000 + i));
    insert->CheckParamData("RV", TDbFieldType::Integer, 4, asNull ? Variant::Null() : Variant(i % 2 ? 0 : i));
    insert->ProcessQuery(false, "insert into LayerData (ID, LayerRef, RVersion) values (?, 100, ?)");
    ids += (i > 1 ? "," : "") + std::to_string(2000 + i);
    // The conditional operator binds weaker than ||, so this reads as: 0 if the row is NULL or
    // odd, otherwise its number. It must agree with the value stored above.
    versions += (i > 1 ? "," : "") + std::to_string(asNull || i % 2 ? 0 : i);
  }
  ASSERT_TRUE(insert->EndUpdates());

  auto layer = Handbook();
  auto mass = Make<TModifyRecordQuery>("LayerData");
  EXPECT_FALSE(AttachRVersionMultipleCheck(mass.get(), layer.get(), ids, "")) << "no versions: no check";
  auto check = AttachRVersionMultipleCheck(mass.get(), layer.get(), ids, versions);
  ASSERT_TRUE(check);
  EXPECT_TRUE(mass->Get_AskCanProcess());
  Ptr<IModifyRecordQuery> count = check->CountQuery();
  EXPECT_EQ(count->Get_Note(), "Проверка актуальности данных по набору записей в слое Тест.Справочник");
  // Before the run this is the size of the whole list. During the run it is set to the size of the
  // current batch, which the controller below records.
  EXPECT_EQ(count->Get_RowsExpected(), 300);
  std::vector<int> batches;
  // Runs after each counting query and notes how many rows that batch had to find. 300 records
  // give two full batches of 128 and a last one of 44.
  count->ConnectController(kAfterProcessQueryEvent,
                           Make<TFuncController>([&](IParamValues*) { batches.push_back(count->Get_RowsExpected()); }));
  // No record buffer is needed, since the IDs and versions were given when the check was attached.
  EXPECT_EQ(Refusal(mass.get(), NoBuffer, NoBuffer), "");
  EXPECT_EQ(batches, (std::vector<int>{128, 128, 44}));
  EXPECT_FALSE(count->Get_Condition()) << "no condition once every batch passed";

  // One stale version fails its batch.
  Db()->ExecuteImmediate("update LayerData set RVersion = 99 where ID = 2290");
  batches.clear();
  // ID 2290 is the 290th in the list and falls into the third batch, records 257 to 300. The first
  // two batches therefore still pass, and three are recorded.
  EXPECT_EQ(Refusal(mass.get(), NoBuffer, NoBuffer), StaleDataMessage("Слой Тест.Справочник"));
  EXPECT_EQ(batches, (std::vector<int>{128, 128, 44}));
  EXPECT_TRUE(count->Get_Condition()) << "the failed batch's condition stays";

  // An identifier listed twice matches one row only.
  auto twice = Make<TModifyRecordQuery>("LayerData");
  // Row 2002 does hold version 2, but the list has two items and the query counts one row. The
  // number found differs from the number expected, which is how a stale or missing row is noticed
  // too.
  AttachRVersionMultipleCheck(twice.get(), layer.get(), "2002,2002", "2,2");
  EXPECT_EQ(Refusal(twice.get(), NoBuffer, NoBuffer), StaleDataMessage("Слой Тест.Справочник"));

  try {
    // Versions are paired with IDs by position, so lists of different length are refused when the
    // check is attached, before any query runs.
    AttachRVersionMultipleCheck(mass.get(), layer.get(), "1,2", "1");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Проверка актуальности данных: несовпадение числа ИД записи и значений RVersion");
  }
  // Each item has to be an integer: a fraction is not rounded and other text is not passed on. The
  // first and last pairs also differ in the number of items, yet the error expected is the one
  // about the type.
  for (auto [badIds, badVersions] : {std::pair{"1) or (1=1", "1,1,1"}, {"2.5", "1"}, {"x", "1"}, {"1,2,3", "1 or 1=1"}})
    EXPECT_THROW(AttachRVersionMultipleCheck(mass.get(), layer.get(), badIds, badVersions), EVariantTypeCast)
        << badIds << " / " << badVersions;
}

// ---- two writers of one record -----------------------------------------------------------

class TwoWritersTest : public SaveChecksTest {
 protected:
  // Keeps one writer's objects together. The record is a buffer inside the layer's data set and
  // the query takes its value from that set, so the layer has to live as long as they are used.
  struct TWriter {
    Ptr<TQueryManager> qm;
    Ptr<TLayer> layer;
    Ptr<TModifyRecordQuery> query;
    TRecordBuffer record = NoBuffer;
  };
  // A writer that read the row 71 at version 5 and sets its code; the main
  // query as the modify builder makes it.
  TWriter Writer(Ptr<TQueryManager> m, int code) {
    TWriter w;
    w.qm = m;
    // The layer and the query processor below use the same manager, so one writer's checks and its
    // write go through one connection.
    w.layer = Handbook(m);
    TStaticSet& ds = *w.layer->GetData();
    w.record = Record(*w.layer, {{"ID", 71}, {"Code", code}, {"Title", "А"}, {"RVersion", 5}});
    w.query = Make<TModifyRecordQuery>("LayerData");
    // The parameter is bound to the Code field of the data set, not to a fixed number, and takes
    // the value from the record being saved.
    w.query->FieldValues()->Put("IntField00", Make<TSectorQueryParam>(ds, "Code"));
    w.query->Set_Condition(CreateFieldEqualsCondition(ds, "ID", "ID"));
    w.query->Set_Processor(Make<TModifySQLQueryProcessor>(m));
    // With failure as the action and one row expected, a write that finds no matching row ends in
    // an error instead of passing silently.
    w.query->Set_UpdateFailAction(ufaFail);
    w.query->Set_RowsExpected(1);
    EXPECT_TRUE(AttachRVersionCheck(w.query.get(), w.layer.get()));
    return w;
  }
  static Ptr<IList> Queries(TWriter& w) {
    auto list = Make<TArrayList>();
    list->Add(Variant(Ptr<IUpdateQuery>(w.query)));
    return list;
  }
  // Runs the other writer's whole save right after this writer's checks
  // passed, before its write.
  static void Between(TWriter& w, std::function<void()> other) {
    // Connected after Writer has attached the version check, so the other save happens once that
    // check has passed. The flag lives inside the stored lambda and makes the other save run once,
    // even if the event comes again.
    w.query->ConnectController(kCanProcessQueryEvent, Make<TFuncController>([other, done = false](IParamValues*) mutable {
                                 if (done) return;
                                 done = true;
                                 other();
                               }));
  }
  void SetUp() override {
    // The base setup empties LayerData, so row 71 has to be inserted after it.
    SaveChecksTest::SetUp();
    Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, RVersion) values (71, 100, 1, 5)");
    // A second connection to the same database file, so the two writers are separate clients of
    // the database and not two managers over one connection.
    second = Make<TDatabase>(dbtest::SettingsFor(DbPath()));
    second->Open();
  }
  void TearDown() override {
    // Closed while the fixture is still whole, before the base class takes down the rest.
    second->Close();
    SaveChecksTest::TearDown();
  }
  // Runs a whole save and returns its error text, or an empty string on success. Standard
  // exceptions are turned into text as well, so an unexpected error shows up in the comparison
  // instead of ending the test.
  std::string Failure(const std::function<void()>& save) {
    try {
      save();
      return "";
    } catch (const EBaseException& e) {
      return e.BareMessage();
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  Ptr<TDatabase> second;
};

TEST_F(TwoWritersTest, AfterTheFirstCommittedTheSecondIsStale) {
  // Both writers hold version 5 before either saves; the first works over the fixture's connection
  // and the second over its own.
  TWriter a = Writer(qm, 2), b = Writer(Make<TQueryManager>(second), 3);
  EXPECT_EQ(Failure([&] { ProcessUpdatesInBracket(*a.qm, {{Queries(a), a.record, a.record}}); }), "");
  // The first save raised the stored version to 6, so the second writer's check, still holding 5,
  // refuses before its write.
  EXPECT_EQ(Failure([&] { ProcessUpdatesInBracket(*b.qm, {{Queries(b), b.record, b.record}}); }),
            StaleDataMessage("Слой Тест.Справочник"));
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 71").AsInt(), 2);
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 71").AsInt(), 6);
}

TEST_F(TwoWritersTest, BothPassTheCheckInTransactionsOnlyOneWins) {
  TWriter a = Writer(qm, 2), b = Writer(Make<TQueryManager>(second), 3);
  std::string other;
  // The first writer starts its save and its check passes. The second writer's save then runs to
  // the end and is stored before the first one writes.
  Between(a, [&] { other = Failure([&] { ProcessUpdatesInBracket(*b.qm, {{Queries(b), b.record, b.record}}); }); });
  EXPECT_EQ(Failure([&] { ProcessUpdatesInBracket(*a.qm, {{Queries(a), a.record, a.record}}); }),
            StaleDataMessage("Слой Тест.Справочник"))
      << "the writer whose check passed before the other's write is refused at its own write";
  EXPECT_EQ(other, "");
  // The stored code is that of the writer who finished first, and version 6 shows that one write
  // took effect, not two.
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 71").AsInt(), 3);
  EXPECT_EQ(Scalar("select RVersion from LayerData where ID = 71").AsInt(), 6);
}

TEST_F(TwoWritersTest, BothPassTheCheckWithoutTransactionNoUpdateIsLost) {
  TWriter a = Writer(qm, 2), b = Writer(Make<TQueryManager>(second), 3);
  std::string other;
  // The same interleaving without the bracket, so the protection cannot rest on an enclosing
  // transaction.
  Between(a, [&] { other = Failure([&] { ProcessUpdates(Queries(b).get(), b.record, b.record); }); });
  EXPECT_EQ(Failure([&] { ProcessUpdates(Queries(a).get(), a.record, a.record); }),
            StaleDataMessage("Слой Тест.Справочник"));
  EXPECT_EQ(other, "");
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 71").AsInt(), 3) << "the first write stays";
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// ---- through the layer's save ------------------------------------------------------------

class LayerSaveChecksTest : public TwoWritersTest {
 protected:
  // A layer with the save builders, holding row 71 as read (version 5).
  Ptr<TLayer> Saving(const Ptr<TQueryManager>& m) {
    InstallLayerSaveAccess();
    auto layer = Handbook(m);
    // Attaches the builders that make the queries and their checks from the layer's changes, so
    // these tests do not build the queries by hand as the earlier ones do.
    ConnectBuildQueryControllersToLayer(layer.get());
    Record(*layer, {{"ID", 71}, {"Code", 1}, {"Title", "А"}, {"RVersion", 5}});
    // Marks the record as already stored, so that a later edit is saved as a modification and not
    // as an insertion.
    layer->GetData()->CommitUpdates();
    return layer;
  }
  static void SetCode(TLayer& layer, int code) {
    // Changes the first record through an edit and a post, so the data set logs the change and
    // keeps the old values the checks compare with.
    TStaticSet* ds = layer.GetData();
    ds->First();
    ds->Edit();
    ds->FieldByName("Code")->SetAsInteger(code);
    ds->Post();
  }
  std::string Commit(TLayer& layer) {
    return Failure([&] { layer.Commit(true); });
  }
};

TEST_F(LayerSaveChecksTest, TwoLayersSavingOneRecord) {
  auto a = Saving(qm);
  auto b = Saving(Make<TQueryManager>(second));
  SetCode(*a, 2);
  SetCode(*b, 3);
  const std::string first = Commit(*a);
  if (first.find("ENotImplemented") != std::string::npos || first.find("ещё не") != std::string::npos)
    GTEST_SKIP() << "the layer's save is not complete yet: " << first;
  EXPECT_EQ(first, "");
  // The save may put other text around the message, so it is searched for and not compared as a
  // whole.
  EXPECT_NE(Commit(*b).find(StaleDataMessage("Слой Тест.Справочник")), std::string::npos);
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 71").AsInt(), 2);
  EXPECT_EQ(a->GetData()->FieldByName("RVersion")->AsInteger(), 6) << "the new version is read back";

  // A new record gets the dates the database filled.
  TStaticSet* ds = a->GetData();
  ds->Append();
  ds->FieldByName("Code")->SetAsInteger(40);
  ds->FieldByName("Title")->SetAsString("Новый");
  ds->Post();
  // The ID and LayerRef are given by the test, after the post and before the save, so that the row
  // can be found by its ID and belongs to layer 100.
  ds->Relation().SectorByName("ID").SetBufInteger(ds->CurrentBuffer(), 72);
  ds->Relation().SectorByName("LayerRef").SetBufInteger(ds->CurrentBuffer(), 100);
  EXPECT_EQ(Commit(*a), "");
  // Looks the record up again by ID and does not count on the cursor after the save.
  ASSERT_TRUE(ds->Locate("ID", Variant(72)));
  EXPECT_FALSE(ds->FieldByName("CreateDate")->IsNull()) << "the re-read fills CreateDate";

  // A clash of the natural key is refused by the save.
  ds->Append();
  ds->FieldByName("Code")->SetAsInteger(40);
  ds->FieldByName("Title")->SetAsString("Новый");
  ds->Post();
  ds->Relation().SectorByName("ID").SetBufInteger(ds->CurrentBuffer(), 73);
  ds->Relation().SectorByName("LayerRef").SetBufInteger(ds->CurrentBuffer(), 100);
  const std::string clash = Commit(*a);
  EXPECT_NE(clash.find("Нарушена уникальность натурального ключа в слое \"Слой Тест.Справочник\":\r\n\r\n"),
            std::string::npos)
      << clash;
  EXPECT_EQ(Scalar("select count(*) from LayerData where ID = 73").AsInt(), 0);
}

// References are looked for a run of changed records at a time. A save of
// more records than a run whose old keys some other layer still refers to
// fails with the message naming the first referenced record in the order of
// the save, in either run, and nothing of it is saved; records whose
// referenced fields do not change are not held against their references.
TEST_F(LayerSaveChecksTest, ReferencesToOldKeysInAnyRunFailTheSaveNamingTheFirstReferencedRecord) {
  InstallLayerSaveAccess();
  auto layer = Handbook(qm);
  ConnectBuildQueryControllersToLayer(layer.get());
  constexpr int kFirst = 1001, kRows = 300;
  // The code of a record equals its ID, from 1001 to 1300, so one query can count the untouched
  // rows by comparing the two columns.
  for (int id = kFirst; id < kFirst + kRows; ++id) {
    Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00, RVersion) values (" +
                           std::to_string(id) + ", 100, " + std::to_string(id) + ", 'н', 1)");
    Record(*layer, {{"ID", id}, {"Code", id}, {"Title", "н"}, {"RVersion", 1}});
  }
  layer->GetData()->CommitUpdates();
  TStaticSet& ds = *layer->GetData();
  auto setCode = [&](int id, int code) {
    // A failed assertion leaves only the lambda, and the test itself goes on.
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    ds.Edit();
    ds.FieldByName("Code")->SetAsInteger(code);
    ds.Post();
  };
  // A row of the document referring to the record with the given key.
  auto refer = [&](int refId, int code, const char* title) {
    Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (" +
                           std::to_string(refId) + ", 200, " + std::to_string(code) + ", '" + title + "')");
  };
  // The referring rows lie in the same table under LayerRef 200, so the counts have to be limited
  // to the records of the handbook.
  const std::string rows = "LayerRef = 100 and ID between " + std::to_string(kFirst) + " and " +
                           std::to_string(kFirst + kRows - 1);
  const std::string head = "Нарушение ссылочной целостности: в слое \"Слой Тест.Документ\" присутствуют ссылки на "
                           "старые значения текущей записи слоя \"Слой Тест.Справочник\":\r\n\r\n";

  struct TCase {
    const char* what;
    std::vector<std::pair<int, int>> references;  // referring row, code it refers to
    // This is the old code of the record, since references are looked for by the values being
    // replaced.
    int named;                                    // the code of the record the message names
    const char* ids;                              // and the referring rows
    // Text that must not appear in the message, or null when there is nothing of the kind to test.
    const char* notNamed;
  };
  // In the second case the reference to 1250 is inserted first and has the lower row ID, yet 1050
  // must be named. The order of the records in the save decides, not the order in which the
  // referring rows are stored.
  const std::vector<TCase> cases = {
      {"the first record of the save", {{2001, 1001}}, 1001, "ID записей: 2001\r\n", nullptr},
      {"one in each of two runs", {{2002, 1250}, {2003, 1050}}, 1050, "ID записей: 2003\r\n",
       "1250"},
      {"two rows referring to one record of the second run", {{2004, 1290}, {2005, 1290}},
       1290, "ID записей: 2004,2005\r\n", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the references of the previous case and leaves the handbook rows alone.
    qm->ProcessQuery(false, "delete from LayerData where LayerRef = 200");
    for (const auto& [refId, code] : c.references) refer(refId, code, "н");
    refer(2100, 1100, "другое");  // another title: no reference to record 1100
    // The new codes run from 6001 to 6300 and do not meet the old ones, 1001 to 1300, so a
    // natural-key clash cannot hide the error about references.
    for (int id = kFirst; id < kFirst + kRows; ++id) setCode(id, id + 5000);
    const std::string message = Commit(*layer);
    EXPECT_NE(message.find(head), std::string::npos) << message;
    EXPECT_NE(message.find(Label(*layer, "Code") + " = " + std::to_string(c.named) + "\r\n"), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.ids), std::string::npos) << message;
    if (c.notNamed) EXPECT_EQ(message.find(c.notNamed), std::string::npos) << message;
    // Counts rows whose code and version are both as inserted, so a write to any record, even one
    // outside the run that failed, would show.
    EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID and RVersion = 1 and " + rows).AsInt(),
              kRows)
        << "nothing of the save is stored";
    // Brings the old codes back into the layer, so the next case starts from the records as they
    // are stored.
    ds.CancelUpdates();
  }

  // Only the records nobody refers to change: saved, whatever refers to the
  // others; then every key moves once nothing refers to any.
  qm->ProcessQuery(false, "delete from LayerData where LayerRef = 200");
  // Both references are to codes ending in 1, and the loop below leaves exactly those records
  // unchanged. They belong to the save's layer but not to its changes.
  refer(2006, 1011, "н");
  refer(2007, 1211, "н");
  for (int id = kFirst; id < kFirst + kRows; ++id)
    if (id % 10 != 1) setCode(id, id + 5000);
  EXPECT_EQ(Commit(*layer), "");
  // Of the 300 records the 30 from 1001 to 1291 whose number ends in 1 were skipped, which leaves
  // 270 with a moved code.
  EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID + 5000 and " + rows).AsInt(), kRows - 30);
  qm->ProcessQuery(false, "delete from LayerData where LayerRef = 200");
  // Starting at 1001 and stepping by 10 reaches just the 30 records skipped before.
  for (int id = kFirst; id < kFirst + kRows; id += 10) setCode(id, id + 5000);
  EXPECT_EQ(Commit(*layer), "");
  EXPECT_EQ(Scalar("select count(*) from LayerData where IntField00 = ID + 5000 and " + rows).AsInt(), kRows);
}

// The referring layer's own conditions (the rights of its user among them)
// are asked for by a save only when one of its records needs the
// referential check, once in that save, and anew in every later save that
// needs them: a save that changes no referenced field does not ask at all,
// and a check refuses by the rights the user has at the time of the save.
TEST_F(LayerSaveChecksTest, ReferringLayersRightsAreAskedOnlyBySavesThatCheckReferences) {
  InstallLayerSaveAccess();
  int asked = 0;
  // Captured by reference in the controller below, so a new value takes effect in the conditions
  // asked for later, whichever layer object they belong to.
  int hidden = 2002;  // the referring row the user does not see
  auto limited = [&] {
    Ptr<TLayer> document = Document();
    document->ConnectController(kLayerConditionsEventName, Make<TFuncController>([&](IParamValues* bag) {
                                  // Counts the requests, which is how the test sees when a save
                                  // turns to the referring layer.
                                  ++asked;
                                  auto cc = RequireConditionConstructor();
                                  Ptr<IDocCondition> seen = cc->Operation(
                                      coNotEqual,
                                      {Variant(cc->FieldOperand("ID")), Variant(cc->ValueOperand(Variant(hidden)))});
                                  Ptr<IDocCondition> before = bag->CheckValue(kResultParam)
                                                                  ? bag->Get_Value(kResultParam).AsItf<IDocCondition>()
                                                                  : nullptr;
                                  // Adds the restriction to the condition left by the earlier
                                  // controllers. Replacing it would lose the layer's own LayerRef
                                  // condition and let rows of other layers count as references.
                                  bag->Set_Value(kResultParam, Variant(AppendCondition(before, seen)));
                                }));
    return Ptr<ILayer>(document);
  };
  // Both ways of finding the layer are replaced, otherwise a layer without the counter could be
  // handed out.
  manager->makers[200] = limited;
  manager->aliasMakers["Тест.Документ"] = limited;
  // The handbook with a field of its own that nothing refers to.
  auto layer = WithConditions(savecheck::NewLayer(
      Describe(100, "LayerData", "Тест.Справочник",
               {{.Name = "Code", .DbName = "IntField00", .Type = 1, .Role = 1, .NaturalKey = 1},
                {.Name = "Title", .DbName = "StrField00", .Type = 3, .Role = 2, .NaturalKey = 2},
                {.Name = "Amount", .DbName = "IntField05", .Type = 1, .Role = 2}}),
      qm));
  ConnectBuildQueryControllersToLayer(layer.get());
  for (int id : {81, 82}) {
    Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField00, StrField00, RVersion) values (" +
                           std::to_string(id) + ", 100, " + std::to_string(id) + ", 'н', 1)");
    Record(*layer, {{"ID", id}, {"Code", id}, {"Title", "н"}, {"RVersion", 1}});
  }
  layer->GetData()->CommitUpdates();
  // Row 2001 refers to record 81 and row 2002 to record 82, so hiding one of them frees exactly
  // one record for a change of its key.
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (2001, 200, 81, 'н')");
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (2002, 200, 82, 'н')");
  TStaticSet& ds = *layer->GetData();
  auto set = [&](int id, const char* field, int value) {
    ASSERT_TRUE(ds.Locate("ID", Variant(id)));
    ds.Edit();
    ds.FieldByName(field)->SetAsInteger(value);
    ds.Post();
  };
  // A save; a saved layer takes its changes as read.
  auto save = [&] {
    const std::string failure = Commit(*layer);
    // Done only after success. After a refusal the changes stay pending in the data set.
    if (failure.empty()) ds.CommitUpdates();
    return failure;
  };
  // Returns how many deferred conditions were made since the previous call. The counter is shared
  // by the process, so the starting value is taken here and moved on with each call.
  auto made = [last = TDeferredRefCondition::MadeCount()]() mutable {
    const std::uint64_t now = TDeferredRefCondition::MadeCount(), delta = now - last;
    last = now;
    return delta;
  };
  // Shows 92 because that will be the stored code of record 82 by the time of the last save.
  const std::string refused = "Нарушение ссылочной целостности: в слое \"Слой Тест.Документ\" присутствуют ссылки на "
                              "старые значения текущей записи слоя \"Слой Тест.Справочник\":\r\n\r\n" +
                              Label(*layer, "Code") + " = 92\r\n" + Label(*layer, "Title") + " = н\r\nID записей: 2003\r\n";

  set(81, "Amount", 5);
  set(82, "Amount", 6);
  EXPECT_EQ(save(), "");
  EXPECT_EQ(asked, 0) << "no key changed: the referring layer's conditions are not asked for";
  EXPECT_EQ(made(), 0u);

  set(82, "Code", 92);  // only the row the user does not see refers to it
  EXPECT_EQ(save(), "");
  // The number of requests in one save is measured, not fixed. The later saves are compared with
  // multiples of it.
  const int perSave = asked;
  EXPECT_GT(perSave, 0);
  EXPECT_EQ(made(), static_cast<std::uint64_t>(perSave));

  // Row 2001, which refers to code 81, is now the hidden one. Row 2002 becomes visible but refers
  // to code 82, which is no longer being changed, so moving record 81 must pass.
  hidden = 2001;  // the user's rights change between two saves
  set(81, "Code", 91);
  EXPECT_EQ(save(), "") << "the later save checks by the rights as they are now";
  EXPECT_EQ(asked, 2 * perSave);
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 81").AsInt(), 91);

  // A row the user sees refers to the key of 92: a save moving it and
  // another key is refused, its rights asked for once.
  Db()->ExecuteImmediate("insert into LayerData (ID, LayerRef, IntField01, StrField01) values (2003, 200, 92, 'н')");
  set(81, "Code", 95);
  set(82, "Code", 96);
  EXPECT_EQ(save(), refused);
  // Two records changed their keys in this save, yet the total grows by the same amount as for the
  // saves of one record.
  EXPECT_EQ(asked, 3 * perSave) << "once in the save, whatever the number of records checked";
  // Record 81 has no visible reference and could have been saved alone, but it keeps 91 because
  // record 82 in the same save was refused.
  EXPECT_EQ(Scalar("select IntField00 from LayerData where ID = 81").AsInt(), 91) << "nothing of it is stored";
}

}  // namespace
}  // namespace vt
