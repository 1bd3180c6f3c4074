/*
 * Checks how a layer description becomes a SELECT and how the rows of that SELECT reach a layer
 * dataset. The first tests build descriptions in memory, hand them to the static builders of
 * TLayerDataAccess and compare the resulting text, down to blanks and line breaks. The later
 * fixtures run such descriptions through OpenData and OpenSystemData against a database filled
 * once per suite. Tests of a suite therefore share its rows, and one that inserts many takes a
 * LayerRef of its own and deletes them again. The last test runs the ID-numbering pump between two
 * datasets in memory.
 */
#include <gtest/gtest.h>

#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/layer/LayerDescription.h"
#include "lib/layer/MetadataCache.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

// ---- descriptions built in memory ---------------------------------------------

struct FieldSpec {
  std::string Name;
  // May name several columns separated by commas. Such a field is read from all of them in turn:
  // "A1,A2,A3" selects three columns and maps as A1+A2+A3.
  std::string DbName;
  // 1 is an integer, 2 a float, 3 a text and 13 a reference. 16 and 17 are blobs joined from
  // LayerBlobs: 16 has its value index in the column name, 17 reads the index from the column.
  int Type = 3;
  // In an aggregate select, fields of role 1 and 2 become group keys and those of role 0 are read
  // as max(). The field given -1 in PlainFields does not appear in the select.
  int Role = 0;
  int Size = 0;
  bool Validate = false;
};

// Makes a complete description without a database: one posted record for the layer itself, then
// one posted record per spec in the order given. That order matters to the tests, because the
// select lists its columns in it.
Ptr<TLayerDescription> Describe(int id, const std::string& table, const std::vector<FieldSpec>& fields,
                                const std::string& alias = "Тест.Слой", int layerType = 0) {
  auto d = Make<TLayerDescription>();
  TStaticSet& ds = d->DataSet();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(id);
  ds.FieldByName("Name")->SetAsString("Слой");
  ds.FieldByName("LayerType")->SetAsInteger(layerType);
  ds.FieldByName("TableName")->SetAsString(table);
  ds.FieldByName("Alias")->SetAsString(alias);
  ds.Post();
  TLayerFieldsDescription& f = d->Fields();
  f.DataSet().Open();
  for (const auto& spec : fields) {
    f.Append();
    f.SetFieldName(spec.Name);
    f.SetDBName(spec.DbName);
    f.SetFieldType(spec.Type);
    f.SetFieldRole(spec.Role);
    f.SetFieldSize(spec.Size);
    // Set for LayerRef as well, so its absence from the select in the tests below does not come
    // from this flag.
    f.SetSaveIntoDB(true);
    f.SetValidateValues(spec.Validate);
    // No field starts as missing in its table. A test that needs kFieldMissingInTable sets it by
    // hand or lets the open check the columns.
    f.SetFieldFlags(0);
    f.Post();
  }
  return d;
}

// ID (key), Name, Amount, Code (values), LayerRef (not stored).
std::vector<FieldSpec> PlainFields() {
  // The values follow the member order of FieldSpec: name, column, type, role. Size and Validate
  // keep their defaults.
  return {{"ID", "ID", 1, 2},
          {"Name", "StrField00", 3, 0},
          {"Amount", "FloatField00", 2, 0},
          {"Code", "IntField00", 1, 1},
          {"LayerRef", "LayerRef", 1, -1}};
}

// A layer dataset with one field per description field (and ID).
Ptr<TStaticSet> LayerData(const std::vector<std::pair<std::string, TFieldType>>& fields) {
  auto ds = Make<TStaticSet>();
  // Only texts get a length; the other types are defined with size 0.
  for (const auto& [name, type] : fields) ds->AddFieldDef(name, type, type == TFieldType::ftString ? 255 : 0);
  return ds;
}

// Matches PlainFields name for name. LayerRef has a field here although the select does not read
// it, because the mapping fills it with the layer's ID.
Ptr<TStaticSet> PlainLayerData() {
  return LayerData({{"ID", TFieldType::ftInteger},
                    {"Name", TFieldType::ftString},
                    {"Amount", TFieldType::ftFloat},
                    {"Code", TFieldType::ftInteger},
                    {"LayerRef", TFieldType::ftInteger}});
}

// Rows of a dataset as "v1|v2|..." of the named fields.
std::vector<std::string> RowsLayerSelectTest(TStaticSet& ds, const std::vector<std::string>& fields) {
  // Walks the whole dataset and leaves it at its end, so check the current record before calling
  // this. A null shows as an empty text, as in "2||". The separator depends on the row being
  // non-empty, so an empty first field would lose its "|"; the callers put a filled field such as
  // ID first.
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string row;
    for (const auto& f : fields) row += (row.empty() ? "" : "|") + ds.FieldByName(f)->AsString();
    out.push_back(row);
  }
  return out;
}

// The placeholder stands directly after "select" because its value brings its own leading blank:
// it expands to " distinct" or to nothing.
const std::string kHead = "/*Тест.Слой*/\r\nselect@pDistinct\r\n";
const std::string kFrom = "\r\nfrom\r\n    LayerData ld\r\n";

// ---- the SELECT text ---------------------------------------------------------------

TEST(LayerSelectText, PlainLayerSelectsStoredFieldsInOrder) {
  // Four of the five fields are selected. LayerRef is left out of the text and appears in the
  // mapping as the constant 7, the ID given to Describe.
  auto d = Describe(7, "LayerData", PlainFields());
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false),
            kHead + " ld.ID,\r\n ld.StrField00,\r\n ld.FloatField00,\r\n ld.IntField00" + kFrom + "@pJoins @pFilter");
  EXPECT_EQ(TLayerDataAccess::BuildMapping(d.get(), false, nullptr),
            "ID=ID;Name=StrField00;Amount=FloatField00;Code=IntField00;LayerRef=7");
}

// ID (role 2) and Code (role 1) are the keys, so they stay bare and make up the GROUP BY. Name and
// Amount have role 0 and would be illegal outside an aggregate function, hence max(). The mapping
// repeats that max() around the column names.
TEST(LayerSelectText, AggregateGroupsByKeysAndTakesMaximumOfValues) {
  auto d = Describe(7, "LayerData", PlainFields());
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", true),
            kHead +
                " ld.ID,\r\n    max(ld.StrField00) as StrField00,\r\n    max(ld.FloatField00) as FloatField00,\r\n"
                " ld.IntField00" +
                kFrom + "@pJoins @pFilter\r\n GROUP BY     ld.ID,\r\n    ld.IntField00");
  EXPECT_EQ(TLayerDataAccess::BuildMapping(d.get(), true, nullptr),
            "ID=ID;Name=max(StrField00);Amount=max(FloatField00);Code=IntField00;LayerRef=7");
}

// Once group fields are given, the roles no longer decide the grouping. Each selected column is
// wrapped in MAX unless the caller names its own aggregate, even the group columns, whose maximum
// within a group is their one value. GROUP BY follows the order of the list "Code,Name", not that
// of the description.
TEST(LayerSelectText, GroupFieldsReadMaximaOrOwnAggregatesAndGroupByTheirColumns) {
  auto d = Describe(7, "LayerData", PlainFields());
  Ptr<IVariables> aggregates = CoVariables::Create();
  aggregates->SetValue("Amount", Variant("sum"));
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), aggregates.get(), "", "Code,Name", false),
            kHead +
                " MAX(ld.ID) as ID,\r\n MAX(ld.StrField00) as StrField00,\r\n sum(ld.FloatField00) as FloatField00,\r\n"
                " MAX(ld.IntField00) as IntField00" +
                kFrom + "@pJoins @pFilter\r\n GROUP BY ld.IntField00,ld.StrField00");
  // With aggregate on, value fields are left out and get no extra maximum.
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "Code", true),
            kHead + " MAX(ld.ID) as ID,\r\n MAX(ld.IntField00) as IntField00" + kFrom +
                "@pJoins @pFilter\r\n GROUP BY ld.IntField00");
  // An unknown group field is the fields description's error.
  EXPECT_THROW(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "Nope", false), EBaseException);
}

// The narrowing names Amount before Name, yet the columns come out in the description's order,
// with ID added in front although it was not asked for.
TEST(LayerSelectText, ANarrowedReadTakesItsFieldsAndIDAndGroupsTextsByTheirExactCharacters) {
  auto d = Describe(7, "LayerData", PlainFields());
  TSelectNarrowing narrowing{{"Amount", "Name"}, {}};
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false, &narrowing),
            kHead + " ld.ID,\r\n ld.StrField00,\r\n ld.FloatField00" + kFrom + "@pJoins @pFilter");
  Ptr<IVariables> aggregates = CoVariables::Create();
  aggregates->SetValue("Amount", Variant("sum"));
  // A text key is grouped by its byte length too. SQL comparison pads the shorter text with
  // blanks, so 'a' and 'a ' would otherwise fall into one group.
  narrowing.TextKeys = {"Name"};
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), aggregates.get(), "", "Name", false, &narrowing),
            kHead + " MAX(ld.ID) as ID,\r\n MAX(ld.StrField00) as StrField00,\r\n sum(ld.FloatField00) as FloatField00" +
                kFrom + "@pJoins @pFilter\r\n GROUP BY ld.StrField00,octet_length(ld.StrField00)");
  // A number key is grouped by its value alone.
  narrowing = {{"Amount", "Code"}, {}};
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), aggregates.get(), "", "Code", false, &narrowing),
            kHead + " MAX(ld.ID) as ID,\r\n sum(ld.FloatField00) as FloatField00,\r\n MAX(ld.IntField00) as IntField00" +
                kFrom + "@pJoins @pFilter\r\n GROUP BY ld.IntField00");
}

// The caller's list takes the place of the generated columns, while the head, the FROM and the
// placeholders stay. With aggregate on, the same list is repeated as the GROUP BY.
TEST(LayerSelectText, FieldListReplacesGeneratedItems) {
  auto d = Describe(7, "LayerData", PlainFields());
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "ld.ID, ld.StrField00", "", false),
            kHead + "    ld.ID, ld.StrField00" + kFrom + "@pJoins @pFilter");
  // Grouped as a whole.
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "ld.IntField00", "", true),
            kHead + "    ld.IntField00" + kFrom + "@pJoins @pFilter\r\n GROUP BY ld.IntField00");
}

// BLOB1 is of type 16, so its join compares ValueIndex with the constant 1. TEXT is of type 17, so
// its join compares with the column ld.TEXT of the record. Left joins keep the records that have
// no blob.
TEST(LayerSelectText, BlobFieldsAreJoinedFromLayerBlobs) {
  auto d = Describe(7, "LayerData",
                    {{"ID", "ID", 1, 2}, {"Picture", "BLOB1", 16, 0}, {"Memo", "TEXT", 17, 0}});
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false),
            kHead + " ld.ID,\r\n    lb1.ValueData BLOB1,\r\n    lb2.ValueData TEXT" + kFrom +
                "    left join LayerBlobs lb1 on ((lb1.RecordID = ld.ID) and (lb1.ValueIndex = 1))\r\n"
                "    left join LayerBlobs lb2 on ((lb2.RecordID = ld.ID) and (lb2.ValueIndex = ld.TEXT))\r\n"
                "@pJoins @pFilter");
}

// The fields are out of numeric order on purpose. BLOB12 must give index 12 and not a single digit
// of it, and X, which carries no number, takes lb4 before BLOB4 comes to claim it.
TEST(LayerSelectText, BlobIndexIsTheWholeNumberAndJoinAliasesStayDistinct) {
  auto d = Describe(7, "LayerData",
                    {{"A", "BLOB12", 16, 0}, {"B", "BLOB3", 16, 0}, {"C", "X", 17, 0}, {"D", "BLOB4", 16, 0}});
  const std::string s = TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false);
  EXPECT_NE(s.find("    lb12.ValueData BLOB12,\r\n"), std::string::npos) << s;
  EXPECT_NE(s.find("lb12 on ((lb12.RecordID = ld.ID) and (lb12.ValueIndex = 12))"), std::string::npos) << s;
  EXPECT_NE(s.find("lb3 on ((lb3.RecordID = ld.ID) and (lb3.ValueIndex = 3))"), std::string::npos) << s;
  EXPECT_NE(s.find("lb4 on ((lb4.RecordID = ld.ID) and (lb4.ValueIndex = ld.X))"), std::string::npos) << s;
  // BLOB4 would reuse lb4: it gets the next free alias, its value index stays 4.
  EXPECT_NE(s.find("    lb5.ValueData BLOB4"), std::string::npos) << s;
  EXPECT_NE(s.find("lb5 on ((lb5.RecordID = ld.ID) and (lb5.ValueIndex = 4))"), std::string::npos) << s;
}

// A missing column is still selected, as a null cast to its type, so the result keeps a column for
// the mapping to read. Gone becomes a float null, and the two columns of LongGone, size 40, become
// varchar(42) each. The reference Ref adds Ref$State=3 to the mapping but no column to the select.
TEST(LayerSelectText, MissingAndLongFieldsAndCompanionsOfReferences) {
  auto d = Describe(7, "LayerData",
                    {{"ID", "ID", 1, 2},
                     {"Gone", "NoSuchColumn", 5, 0},
                     {"Long", "A1,A2,A3", 3, 0, 100},
                     {"LongGone", "B1,B2", 3, 0, 40},
                     {"Ref", "IntField01", 13, 0, 0, true}});
  auto& f = d->Fields();
  // Find makes the field the current record, so the flag and the Post below it act on that field.
  // Without the ASSERT a failed Find would put the flag on some other one.
  for (const char* name : {"Gone", "LongGone"}) {
    ASSERT_TRUE(f.Find(name));
    f.SetFieldFlags(kFieldMissingInTable);
    f.Post();
  }
  EXPECT_EQ(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false),
            kHead +
                " ld.ID,\r\n cast(null as float) NoSuchColumn,\r\n    ld.A1,\r\n    ld.A2,\r\n    ld.A3,\r\n"
                " cast(null as varchar(42)) B1,\r\n cast(null as varchar(42)) B2,\r\n ld.IntField01" +
                kFrom + "@pJoins @pFilter");
  EXPECT_EQ(TLayerDataAccess::BuildMapping(d.get(), false, nullptr),
            "ID=ID;Gone=NoSuchColumn;Long=A1+A2+A3;LongGone=B1+B2;Ref=IntField01;Ref$State=3");
}

// Only the type is passed here, so the text types get the fixed length 2048, unlike LongGone
// above, whose length depends on the field's size.
TEST(LayerSelectText, TypeNamesOfMissingColumns) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "integer"}, {6, "integer"}, {7, "integer"}, {8, "integer"}, {2, "float"},         {4, "float"},
      {5, "float"},   {11, "float"},  {3, "varchar(2048)"},           {9, "varchar(2048)"}, {13, "varchar(2048)"}};
  for (const auto& [type, name] : cases) EXPECT_EQ(TypeName(type), name) << type;
}

// The script is built once and SetSelectParams fills its placeholders at each open. Distinct
// appears only together with a join text, since a join is what can repeat a record.
TEST(LayerSelectText, DistinctAndJoinsOnlyWithJoinText) {
  auto d = Describe(7, "LayerData", {{"ID", "ID", 1, 2}});
  const std::string script = TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false);
  auto ds = Make<TStaticSet>();
  ds->SetSQL(script);
  TLayerDataAccess::SetSelectParams(*ds, TSqlCondition{}, TSqlCondition{});
  // The single blank left at the end is the one between @pJoins and @pFilter, both of which are
  // empty here.
  EXPECT_EQ(ds->ExpandSQL(), "/*Тест.Слой*/\r\nselect\r\n ld.ID" + kFrom + " ");

  TSqlCondition filter;
  // The last comparison holds ~ and ? inside a quoted text. They are not placeholders there, so
  // the filter is accepted although no value named x is given.
  filter.text = "(ld.IntField00 = ~pFilter1) and (ld.StrField00 = ~pFilter2) and (ld.StrField01 <> '~x?')";
  filter.params = {{"pFilter1", Variant(5)}, {"pFilter2", Variant("x")}};
  TSqlCondition joins;
  joins.text = " left join LayerTasks lt on (ld.TaskRef = lt.ID)";
  // Called again on the same dataset, this replaces the empty values of the first call. The word
  // "where" is added to the filter here; the filter's own text does not contain it.
  TLayerDataAccess::SetSelectParams(*ds, filter, joins);
  EXPECT_EQ(ds->ExpandSQL(), "/*Тест.Слой*/\r\nselect distinct\r\n ld.ID" + kFrom +
                                 " left join LayerTasks lt on (ld.TaskRef = lt.ID) where (ld.IntField00 = ~pFilter1) "
                                 "and (ld.StrField00 = ~pFilter2) and (ld.StrField01 <> '~x?')");
  EXPECT_EQ(ds->GetSQLParams()->Get_Value("pFilter1").AsInt(), 5);
  EXPECT_EQ(ds->GetSQLParams()->AsString("pFilter2"), "x");
}

// Some texts become part of the statement and cannot be bound as values: the alias, a field list,
// an aggregate name and a condition's text. The test goes through these one by one.
TEST(LayerSelectText, UnsafeTextsAreRejected) {
  auto d = Describe(7, "LayerData", PlainFields(), "a*/ drop table x /*");
  // The alias stays inside its comment.
  const std::string s = TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false);
  EXPECT_EQ(s.rfind("/*a* / drop table x /**/\r\n", 0), 0u) << s;

  for (const char* list : {"ld.ID from Vozadi --", "ld.ID; delete from LayerData", "(select 1 from Single) x",
                           "ld.ID, 'a'", "max(ld.ID) + 1"})
    EXPECT_THROW(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, list, "", false), EIllegalArgumentException)
        << list;
  // Stars, columns with or without "as", a single function call and a quoted name remain allowed,
  // so the check must not become so strict that it refuses these.
  for (const char* list : {"*", "ld.*", "ld.ID as X, ld.StrField00 Y", "count(*) as N", "max(ld.ID)", "\"Поле\""})
    EXPECT_NO_THROW(TLayerDataAccess::BuildSelectScript(d.get(), nullptr, list, "", false)) << list;

  Ptr<IVariables> aggregates = CoVariables::Create();
  aggregates->SetValue("Amount", Variant("sum(1) from Vozadi; --"));
  // The aggregate comes from the caller's variables and is written in front of the column, so it
  // has to be a plain function name such as the "sum" used above.
  EXPECT_THROW(TLayerDataAccess::BuildSelectScript(d.get(), aggregates.get(), "", "", false),
               EIllegalArgumentException);

  // A placeholder the condition gives no value for, and placeholders the
  // query manager would not bind by name.
  auto ds = Make<TStaticSet>();
  // ~q has the right mark but no value. :p1 has a value but the wrong mark, and is refused all the
  // same.
  for (const char* text : {"ld.ID = ~q", "ld.ID = :q", "ld.ID = ?", "ld.ID = :p1"}) {
    TSqlCondition filter;
    filter.text = text;
    filter.params = {{"p1", Variant(1)}};
    EXPECT_THROW(TLayerDataAccess::SetSelectParams(*ds, filter, TSqlCondition{}), EIllegalArgumentException) << text;
  }
}

// ---- opening against the database ---------------------------------------------------

class WarningController : public TBaseObject, public virtual IController {
 public:
  // Keeps the texts in order instead of showing them, so a test can check how many warnings came
  // as well as what they say.
  void Perform(IParamValues* params) override { Texts.push_back(params->AsString("Текст")); }
  std::vector<std::string> Texts;
};

// Layer 7 owns the records 1 to 3. Record 4 belongs to layer 8 but shares Code 5 with records 1
// and 2, so a filter that lost its LayerRef part would show it.
class LayerOpenDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    auto db = Db();
    // Both tasks belong to layer 7, so a join on LayerRef meets two of them per record. Of the
    // blobs, record 1 has index 12, which the column name BLOB12 asks for, and index 7, which its
    // MemoIndex holds. Record 2 has a blob only under index 1, which neither field of the blob
    // test asks for.
    db->ExecuteScript(
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, TaskRef) VALUES (1, 7, 5, 'a''b', 1.5, 50);\n"
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00, TaskRef) VALUES (2, 7, 5, 'x', 2.5, 50);\n"
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) VALUES (3, 7, 6, 'x', 4);\n"
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (4, 8, 5, 'other layer');\n"
        "INSERT INTO LayerTasks (ID, LayerRef) VALUES (50, 7);\n"
        "INSERT INTO LayerTasks (ID, LayerRef) VALUES (51, 7);\n"
        "CREATE TABLE TestBlobLayer (ID INTEGER NOT NULL PRIMARY KEY, MemoIndex INTEGER);\n"
        "INSERT INTO TestBlobLayer (ID, MemoIndex) VALUES (1, 7);\n"
        "INSERT INTO TestBlobLayer (ID, MemoIndex) VALUES (2, 8);\n"
        "INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) VALUES (1, 12, 'picture one');\n"
        "INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) VALUES (1, 7, 'memo one');\n"
        "INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) VALUES (2, 1, 'not read');\n");
  }
  void TearDown() override {
    // The metadata cache, the warning controller and the log sink are set globally and would reach
    // the next test. The sink must also go because the one set below refers to a local vector of
    // its test.
    SetMetadataCache(nullptr);
    UnregisterController(kShowWarningController);
    SetLogSink(nullptr);
  }

  // Rows 1..rows of a layer: ID firstId + i, StrField00 'n' || i, and the
  // given expressions of i for IntField00 and FloatField00.
  static void InsertNumberedRows(int layerRef, int rows, int firstId, const std::string& code,
                                 const std::string& amount) {
    // code and amount are SQL expressions copied into the block, where the counter has to be
    // written as :i. With firstId 100000 the third row gets ID 100003 and the name 'n3'.
    Db()->ExecuteImmediate("execute block as declare i integer = 1; begin while (i <= " + std::to_string(rows) +
                           ") do begin insert into LayerData (ID, LayerRef, IntField00, StrField00, FloatField00) "
                           "values (" + std::to_string(firstId) + " + :i, " + std::to_string(layerRef) + ", " + code +
                           ", 'n' || :i, " + amount + "); i = i + 1; end end");
  }

  // A filter rendered as the layer renders it for the data access.
  static TSqlCondition Where(const std::string& text) {
    // The condition is parsed and rendered again, so its literals leave the text and travel as
    // values named after the prefix. The mark must be ~, the one placeholder mark SetSelectParams
    // accepts.
    TSqlOptions options;
    options.prefix = "pFilter";
    options.mark = '~';
    return NewConditionConstructor()->GetSQL(NewConditionConstructor()->ParseCondition(text).get(), options);
  }

  TLayerDataAccess access_;
  void SetUp() override { access_.SetQueryManager(NewManager()); }
};

// The same dataset is opened three times, and each open replaces the rows of the one before.
// LayerRef reads 7 in the rows although the select does not fetch it.
TEST_F(LayerOpenDb, OpensRowsOfTheFilterWithItsValuesBound) {
  auto d = Describe(7, "LayerData", PlainFields());
  auto data = PlainLayerData();
  access_.OpenData(d.get(), data.get(), Where("LayerRef = 7 and IntField00 = 5"), nullptr, TSqlCondition{}, "", "",
                   false, nullptr);
  ASSERT_TRUE(data->Active());
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID", "Name", "Amount", "Code", "LayerRef"}),
            (std::vector<std::string>{"1|a'b|1.5|5|7", "2|x|2.5|5|7"}));
  // The dataset keeps the select.
  EXPECT_EQ(data->GetSQL(), TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false));

  // A value that looks like SQL is only a value.
  access_.OpenData(d.get(), data.get(), Where("StrField00 = 'x'' or ''1''=''1'"), nullptr, TSqlCondition{}, "", "",
                   false, nullptr);
  // Doubled quotes stand for one quote in a condition, so the value compared is x' or '1'='1. No
  // record has that name, so the result is empty.
  EXPECT_EQ(data->RecordCount(), 0);
  // The counterpart to the empty result above: a value with a quote in it does find its record, so
  // the quote itself is not what made that one empty.
  access_.OpenData(d.get(), data.get(), Where("StrField00 = 'a''b'"), nullptr, TSqlCondition{}, "", "", false,
                   nullptr);
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID"}), std::vector<std::string>{"1"});
}

// Records 1 and 2 each meet the tasks 50 and 51, which makes 2 x 2 = 4 joined rows. As only
// columns of ld are selected, the repeats are equal and distinct brings them back to 2.
TEST_F(LayerOpenDb, JoinsSelectDistinctRows) {
  auto d = Describe(7, "LayerData", PlainFields());
  auto data = PlainLayerData();
  // Every record with TaskRef 50 meets both tasks of the layer.
  TSqlCondition joins;
  joins.text = " left join LayerTasks lt on (ld.LayerRef = lt.LayerRef)";
  TSqlCondition filter = Where("ld.ID < 3");
  access_.OpenData(d.get(), data.get(), filter, nullptr, joins, "", "", false, nullptr);
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID"}), (std::vector<std::string>{"1", "2"}));
  // Without distinct the same join doubles the rows.
  auto raw = Make<TStaticSet>();
  raw->SetQueryManager(NewManager());
  raw->SetSQL("select ld.ID from LayerData ld left join LayerTasks lt on (ld.LayerRef = lt.LayerRef) where ld.ID < 3");
  raw->Open();
  EXPECT_EQ(raw->RecordCount(), 4);
}

// Grouped by Code, records 1 and 2 fall together: the sum is 1.5 + 2.5 = 4 and the greatest ID is
// 2. Record 3 is alone with 4. In the second open ID is itself a key, so each record is its own
// group and keeps its amount.
TEST_F(LayerOpenDb, AggregatesAndGroupFieldsRunAsGroupedSelects) {
  auto d = Describe(7, "LayerData",
                    {{"ID", "ID", 1, 2}, {"Code", "IntField00", 1, 1}, {"Amount", "FloatField00", 2, 0}});
  auto data = LayerData({{"ID", TFieldType::ftInteger}, {"Code", TFieldType::ftInteger}, {"Amount", TFieldType::ftFloat}});
  Ptr<IVariables> aggregates = CoVariables::Create();
  aggregates->SetValue("Amount", Variant("sum"));
  access_.OpenData(d.get(), data.get(), Where("LayerRef = 7"), aggregates, TSqlCondition{}, "", "Code", false, nullptr);
  // A grouped select promises no order, so the dataset is sorted before its rows are compared.
  data->SetIndexFieldNames("Code");
  EXPECT_EQ(RowsLayerSelectTest(*data, {"Code", "Amount", "ID"}), (std::vector<std::string>{"5|4|2", "6|4|3"}));

  access_.OpenData(d.get(), data.get(), Where("LayerRef = 7"), nullptr, TSqlCondition{}, "", "", true, nullptr);
  data->SetIndexFieldNames("ID");
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID", "Code", "Amount"}), (std::vector<std::string>{"1|5|1.5", "2|5|2.5", "3|6|4"}));
}

// More rows than the data access reads at a time: every row arrives once,
// in the order of the select, as an unchanged row, each made through the
// dataset's record hook.
TEST_F(LayerOpenDb, ManyRowsArriveOnceInOrderAsUnchangedRows) {
  constexpr int kRows = 40000;
  // Row 10, for example, gets ID 100010, name n10, code 10 mod 7 = 3 and amount 5. Multiples of
  // 0.5 are exact in binary, so the amounts can be compared with == below.
  InsertNumberedRows(17, kRows, 100000, "mod(:i, 7)", ":i * 0.5");
  auto d = Describe(17, "LayerData", PlainFields());
  auto data = PlainLayerData();
  // With cached updates on, each row carries an update status. Rows read from the database must
  // come in as usUnmodified, or the next save would take them for changes.
  data->SetCachedUpdates(true);
  int made = 0;
  data->SetOnCreateRecord([&made](TStaticSet&, TStaticSet*, TRecordBuffer) { ++made; });
  access_.OpenData(d.get(), data.get(), Where("LayerRef = 17"), nullptr, TSqlCondition{}, "", "", false, nullptr);
  // Deleted before the first ASSERT, which leaves the test at once when it fails and would leave
  // 40000 rows to the rest of the suite. The dataset already holds its own copy of the rows.
  Db()->ExecuteImmediate("delete from LayerData where LayerRef = 17");
  ASSERT_TRUE(data->Active());
  EXPECT_EQ(made, kRows);
  ASSERT_EQ(data->RecordCount(), kRows);
  data->SetIndexFieldNames("ID");
  int i = 0, wrong = 0;
  for (data->First(); !data->Eof(); data->Next()) {
    ++i;
    const bool ok = data->FieldByName("ID")->AsInteger() == 100000 + i &&
                    data->FieldByName("Name")->AsString() == "n" + std::to_string(i) &&
                    data->FieldByName("Code")->AsInteger() == i % 7 &&
                    data->FieldByName("Amount")->AsFloat() == i * 0.5 &&
                    data->FieldByName("LayerRef")->AsInteger() == 17 && data->UpdateStatus() == usUnmodified;
    // Reports the first three differing rows only, while all of them are counted in wrong.
    if (!ok && ++wrong <= 3) ADD_FAILURE() << "row " << i << " differs";
  }
  EXPECT_EQ(i, kRows);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(data->GetSQL(), TLayerDataAccess::BuildSelectScript(d.get(), nullptr, "", "", false));
}

// The rows of several reads at a time go into a dataset kept in an order
// of its own: each row is current when its pump hook hears it, and at the
// end the dataset stands in its order, on the last row read.
TEST_F(LayerOpenDb, ManyRowsIntoAnOrderedDatasetEndInItsOrderOnTheLastRowRead) {
  constexpr int kRows = 5000;
  // The codes jump about: rows 1, 2 and 3 get 7, 1 and 8. Row 2 therefore belongs before row 1,
  // and the order read differs from the order kept.
  InsertNumberedRows(18, kRows, 200000, "mod(:i * 7, 13)", ":i");
  auto d = Describe(18, "LayerData", PlainFields());
  auto data = PlainLayerData();
  data->SetCachedUpdates(true);
  // Set before the open, so that the rows are pumped into a dataset that already has an order.
  data->SetIndexFieldNames("Code;ID");
  int heard = 0, notCurrent = 0;
  long long lastId = 0;
  data->SetOnPumpRecord([&](TStaticSet& ds, TRecordBuffer buf) {
    ++heard;
    if (ds.CurrentBuffer() != buf) ++notCurrent;
    lastId = ds.FieldByName("ID")->AsInteger();
  });
  access_.OpenData(d.get(), data.get(), Where("LayerRef = 18"), nullptr, TSqlCondition{}, "", "", false, nullptr);
  Db()->ExecuteImmediate("delete from LayerData where LayerRef = 18");
  ASSERT_TRUE(data->Active());
  EXPECT_EQ(heard, kRows);
  EXPECT_EQ(notCurrent, 0);
  ASSERT_EQ(data->RecordCount(), kRows);
  // Must come before the loop below, which moves the dataset off the record where the open left
  // it.
  EXPECT_EQ(data->FieldByName("ID")->AsInteger(), lastId);
  EXPECT_TRUE(data->CheckDataOrder());
  int n = 0, outOfOrder = 0;
  long long code = -1, id = 0;
  for (data->First(); !data->Eof(); data->Next()) {
    ++n;
    const long long c = data->FieldByName("Code")->AsInteger(), i = data->FieldByName("ID")->AsInteger();
    // Within one code the IDs must rise strictly, so a row that arrived twice counts as an error
    // too. The start value -1 lies below any code, so the first row passes.
    if (c < code || (c == code && i <= id)) ++outOfOrder;
    code = c;
    id = i;
  }
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(outOfOrder, 0);
}

// The field list has no ID, so the numbers are made while the rows are copied. Records 2 and 3
// share the name x and stay two groups because their codes are 5 and 6. LayerRef is filled from
// the mapping even though the list leaves it out.
TEST_F(LayerOpenDb, ResultWithoutIdIsNumberedInOrder) {
  auto d = Describe(7, "LayerData", PlainFields());
  auto data = PlainLayerData();
  access_.OpenData(d.get(), data.get(), Where("LayerRef = 7"), nullptr, TSqlCondition{},
                   "ld.StrField00, ld.IntField00", "", true, nullptr);
  // Grouped by the list: three groups, numbered 1 to 3 in the order of the
  // result; only mapped fields are filled.
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID", "Name", "Code", "LayerRef", "Amount"}),
            (std::vector<std::string>{"1|a'b|5|7|", "2|x|5|7|", "3|x|6|7|"}));
}

// Record 1 finds its picture by the 12 in the column name and its memo by the 7 in MemoIndex.
// Record 2 points at index 8, which has no blob, and still appears, with both fields empty.
TEST_F(LayerOpenDb, BlobsComeFromLayerBlobs) {
  auto d = Describe(9, "TestBlobLayer",
                    {{"ID", "ID", 1, 2}, {"Picture", "BLOB12", 16, 0}, {"Memo", "MemoIndex", 17, 0}});
  auto data = LayerData({{"ID", TFieldType::ftInteger}, {"Picture", TFieldType::ftMemo}, {"Memo", TFieldType::ftMemo}});
  access_.OpenData(d.get(), data.get(), TSqlCondition{}, nullptr, TSqlCondition{}, "", "", false, nullptr);
  data->SetIndexFieldNames("ID");
  EXPECT_EQ(RowsLayerSelectTest(*data, {"ID", "Picture", "Memo"}), (std::vector<std::string>{"1|picture one|memo one", "2||"}));
}

TEST_F(LayerOpenDb, MissingColumnIsReadAsTypedNullWithOneWarning) {
  // With a cache installed, the open finds the absent column before running the select. The test
  // of the failing statement below installs none, and there the same column name reaches the
  // database.
  SetMetadataCache(Make<TMetadataCache>());
  auto warnings = Make<WarningController>();
  RegisterController(kShowWarningController, warnings);
  std::vector<FieldSpec> fields = PlainFields();
  fields.push_back({"Gone", "NoSuchColumn", 1, 0});
  auto d = Describe(7, "LayerData", fields);
  auto data = PlainLayerData();
  data->AddFieldDef("Gone", TFieldType::ftInteger);
  access_.OpenData(d.get(), data.get(), Where("ID = 1"), nullptr, TSqlCondition{}, "", "", false, nullptr);
  EXPECT_NE(data->GetSQL().find(" cast(null as integer) NoSuchColumn\r\nfrom"), std::string::npos) << data->GetSQL();
  EXPECT_EQ(warnings->Texts, std::vector<std::string>{"Поле NoSuchColumn не найдено в таблице LayerData"});
  ASSERT_EQ(data->RecordCount(), 1);
  EXPECT_TRUE(data->FieldByName("Gone")->IsNull());
  EXPECT_EQ(data->FieldByName("Name")->AsString(), "a'b");

  // Without the warning controller the warning goes to the log.
  UnregisterController(kShowWarningController);
  std::vector<std::string> logged;
  // Other levels are skipped, so that unrelated log lines do not disturb the comparison with
  // exactly one warning.
  SetLogSink([&](const std::string& text, int level, int) {
    if (level == llWarning) logged.push_back(text);
  });
  // Built anew so that its field flags start at 0 again, whatever the first open left in d.
  auto d2 = Describe(7, "LayerData", fields);
  access_.OpenData(d2.get(), data.get(), Where("ID = 1"), nullptr, TSqlCondition{}, "", "", false, nullptr);
  EXPECT_EQ(logged, std::vector<std::string>{"Поле NoSuchColumn не найдено в таблице LayerData"});

  // CalcData is never checked.
  warnings->Texts.clear();
  RegisterController(kShowWarningController, warnings);
  auto calc = Describe(7, "CalcData", fields);
  // Calls the check directly, without opening anything. The description still contains
  // NoSuchColumn, so it is the table name that keeps the warning away.
  CheckFieldsInTable(calc.get(), NewManager(), false);
  EXPECT_TRUE(warnings->Texts.empty());
}

// The dataset is opened first on purpose: the failed call has to close it, not merely leave a
// closed one as it was.
TEST_F(LayerOpenDb, WithoutQueryManagerTheDatasetStaysClosed) {
  TLayerDataAccess none;
  auto d = Describe(7, "LayerData", PlainFields());
  auto data = PlainLayerData();
  data->Open();
  try {
    none.OpenData(d.get(), data.get(), TSqlCondition{}, nullptr, TSqlCondition{}, "", "", false, nullptr);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TLayerDataAccess.OpenData: объект не соединён с базой данных");
  }
  EXPECT_FALSE(data->Active());
}

// The select is assigned before it runs, so after the error the dataset still shows the statement
// that failed.
TEST_F(LayerOpenDb, FailingStatementLeavesTheDatasetClosedWithTheNewSelect) {
  auto d = Describe(7, "LayerData", {{"ID", "ID", 1, 2}, {"Bad", "NoSuchColumn", 1, 0}});
  auto data = PlainLayerData();
  EXPECT_THROW(access_.OpenData(d.get(), data.get(), TSqlCondition{}, nullptr, TSqlCondition{}, "", "", false, nullptr),
               EBaseException);
  EXPECT_FALSE(data->Active());
  EXPECT_NE(data->GetSQL().find("ld.NoSuchColumn"), std::string::npos);
}

// ---- system layers --------------------------------------------------------------------

class SystemLayerDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    // Two layers share the table LayerData. Their stored fields together give the table's column
    // list checked below: ID, LayerRef and StrField00 from the first, IntField00, StrField01 and
    // StrField02 from the second.
    Db()->ExecuteScript(
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, Alias) VALUES (-101, 'A', 99000001, 'LayerData', 'Sys.A');\n"
        "INSERT INTO Vozadi (ID, Name, LayerType, TableName, Alias) VALUES (-102, 'B', 99000002, 'LayerData', 'Sys.B');\n"
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) VALUES (-1, -101, 'ID', 'ID', 1, 2);\n"
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) VALUES (-2, -101, 'Ref', 'LayerRef', 1, 1);\n"
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) VALUES (-3, -101, 'Имя', 'StrField00', 3, 0);\n"
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) VALUES (-4, -102, 'Код', 'IntField00', 1, 0);\n"
        "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole) VALUES (-5, -102, 'Длинное', 'StrField01,StrField02', 3, 0);\n"
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (1001, -101, 'one');\n"
        "INSERT INTO LayerData (ID, LayerRef, StrField00) VALUES (1002, -101, 'two');\n"
        "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField01, StrField02) VALUES (1003, -102, 3, 'ab', 'cd');\n");
  }

  static Ptr<TLayerDescription> DescribeA() {
    return Describe(-101, "LayerData", {{"ID", "ID", 1, 2}, {"LayerRef", "LayerRef", 1, 1}, {"Имя", "StrField00", 3, 0}},
                    "Sys.A", 99000001);
  }
  // The field Длинное spans two columns, so record 1003 with 'ab' and 'cd' must read as "abcd".
  static Ptr<TLayerDescription> DescribeB() {
    return Describe(-102, "LayerData",
                    {{"ID", "ID", 1, 2}, {"LayerRef", "LayerRef", 1, 1}, {"Код", "IntField00", 1, 0},
                     {"Длинное", "StrField01,StrField02", 3, 0}},
                    "Sys.B", 99000002);
  }
};

// Layers are read through sets of columns. A and B need different ones, which makes two sets; C
// needs ID, INTFIELD00 and LAYERREF, all present in B's set, so the count stays 2. Cache and
// CacheFieldList show the set used by the latest open, so each check has to follow its own open
// directly.
TEST_F(SystemLayerDb, LayersAreReadOnceWithTheirOwnColumns) {
  TSystemLayerDataAccess access;
  access.SetQueryManager(NewManager());
  std::vector<std::string> extended;
  // The hook sees the dataset while it still has a query manager, which is gone again once the
  // open has returned. It is static and refers to a local vector, so it has to be removed before
  // the test ends.
  TSystemLayerDataAccess::SetExtensionsHook([&](TStaticSet& data, const std::string& alias) {
    EXPECT_TRUE(data.QueryManager());
    extended.push_back(alias);
  });
  auto a = DescribeA();
  auto dataA = LayerData({{"ID", TFieldType::ftInteger}, {"Имя", TFieldType::ftString}});
  access.OpenSystemData(a.get(), dataA.get());
  dataA->SetIndexFieldNames("ID");
  EXPECT_EQ(RowsLayerSelectTest(*dataA, {"ID", "Имя"}), (std::vector<std::string>{"1001|one", "1002|two"}));
  // A layer reads its own columns out of those of all system layers of the
  // table.
  EXPECT_EQ(access.TableFieldList(), "ID,INTFIELD00,LAYERREF,STRFIELD00,STRFIELD01,STRFIELD02");
  EXPECT_EQ(access.CacheFieldList(), "ID,LAYERREF,STRFIELD00");
  EXPECT_EQ(access.Cache()->RecordCount(), 2);

  auto b = DescribeB();
  auto dataB = LayerData({{"ID", TFieldType::ftInteger}, {"Код", TFieldType::ftInteger}, {"Длинное", TFieldType::ftString}});
  access.OpenSystemData(b.get(), dataB.get());
  EXPECT_EQ(RowsLayerSelectTest(*dataB, {"ID", "Код", "Длинное"}), std::vector<std::string>{"1003|3|abcd"});
  EXPECT_EQ(access.CacheFieldList(), "ID,INTFIELD00,LAYERREF,STRFIELD01,STRFIELD02");
  EXPECT_EQ(access.Cache()->RecordCount(), 1);
  EXPECT_EQ(access.ColumnSetCount(), 2u);
  // A layer whose columns B's set holds, with a few more, is read with it.
  Db()->ExecuteImmediate(
      "INSERT INTO Vozadi (ID, Name, LayerType, TableName, Alias) VALUES (-103, 'C', 99000003, 'LayerData', 'Sys.C')");
  // These records are inserted after B was read and arrive all the same: layers share the columns
  // of a set, not the rows read for another layer.
  Db()->ExecuteImmediate("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField01) VALUES (1004, -103, 4, 'x')");
  Db()->ExecuteImmediate("INSERT INTO LayerData (ID, LayerRef, IntField00) VALUES (1005, -103, 5)");
  auto c = Describe(-103, "LayerData", {{"ID", "ID", 1, 2}, {"LayerRef", "LayerRef", 1, 1}, {"Номер", "IntField00", 1, 0}},
                    "Sys.C", 99000003);
  auto dataC = LayerData({{"ID", TFieldType::ftInteger}, {"Номер", TFieldType::ftInteger}});
  access.OpenSystemData(c.get(), dataC.get());
  dataC->SetIndexFieldNames("ID");
  EXPECT_EQ(RowsLayerSelectTest(*dataC, {"ID", "Номер"}), (std::vector<std::string>{"1004|4", "1005|5"}));
  EXPECT_EQ(access.CacheFieldList(), "ID,INTFIELD00,LAYERREF,STRFIELD01,STRFIELD02");
  EXPECT_EQ(access.ColumnSetCount(), 2u);
  EXPECT_EQ(access.Cache()->RecordCount(), 2);

  // Later opens take the cache: a change in the database shows after Refresh.
  Db()->ExecuteImmediate("UPDATE LayerData SET StrField00 = 'changed' WHERE ID = 1001");
  access.OpenSystemData(a.get(), dataA.get());
  EXPECT_TRUE(dataA->Locate("ID", Variant(1001)));
  EXPECT_EQ(dataA->FieldByName("Имя")->AsString(), "one");
  EXPECT_EQ(access.Cache()->RecordCount(), 2);
  // Drops the sets of all layers at once, not just that of the layer opened last, so the next open
  // reads from the database again.
  access.Refresh();
  EXPECT_EQ(access.Cache(), nullptr);
  EXPECT_EQ(access.ColumnSetCount(), 0u);
  access.OpenSystemData(a.get(), dataA.get());
  EXPECT_TRUE(dataA->Locate("ID", Variant(1001)));
  EXPECT_EQ(dataA->FieldByName("Имя")->AsString(), "changed");
  EXPECT_FALSE(dataA->QueryManager());
  // Five opens give five calls: the hook also runs for the open of Sys.A that was served from the
  // cache.
  EXPECT_EQ(extended, (std::vector<std::string>{"Sys.A", "Sys.B", "Sys.C", "Sys.A", "Sys.A"}));
  TSystemLayerDataAccess::SetExtensionsHook(nullptr);
}

// The mapping has no entry for ID, so the pump numbers the rows itself. The numbers follow the
// order of the source, c, a, b, and not the order of the names.
TEST(PumpWithFillID, NumbersNewRowsAndKeepsTheCreateHandler) {
  auto source = Make<TStaticSet>();
  source->AddFieldDef("N", TFieldType::ftString, 10);
  source->Open();
  for (const char* v : {"c", "a", "b"}) source->AppendRecord({Variant(v)});
  auto target = Make<TStaticSet>();
  target->AddFieldDef("ID", TFieldType::ftInteger);
  target->AddFieldDef("Name", TFieldType::ftString, 10);
  target->Open();
  int created = 0;
  target->SetOnCreateRecord([&](TStaticSet&, TStaticSet*, TRecordBuffer) { ++created; });
  auto pump = Make<TPumpWithFillID>();
  auto bag = NewParams();
  bag->SetAsObject("Источник", source.get());
  bag->SetAsObject("Приемник", target.get());
  bag->SetAsString("Маппинг", "keys=*;Name=N");
  pump->Perform(bag.get());
  EXPECT_EQ(RowsLayerSelectTest(*target, {"ID", "Name"}), (std::vector<std::string>{"1|c", "2|a", "3|b"}));
  EXPECT_EQ(created, 3);
  // The target's own handler ran for each of the three rows and must still be in place afterwards,
  // so the pump may not leave the hook changed or cleared.
  ASSERT_TRUE(target->OnCreateRecord());
  EXPECT_THROW(pump->Perform(NewParams().get()), ERequiredParamMissing);
}

}  // namespace
}  // namespace vt
