// The interface descriptions of the hierarchical form: the level table of
// the registry entry "СтруктураИнтерфейса" and the level XML read into the
// level objects, on the demo database with the demo configuration registry
// (every demo description loads), and hostile descriptions.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/layeradmin/HierarchyClasses.h"
#include "lib/layeradmin/InterfaceStruct.h"
#include "lib/layeradmin/LevelXml.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/DbFixture.h"
#include "platform/host/DbProject.h"
#include "platform/host/Registry.h"

#ifndef VANTOR_DEMO_CONFIG
#error "VANTOR_DEMO_CONFIG must name db/demo-config.xml"
#endif

namespace vt::la::hierarchy_test {
namespace {

// Runs during static initialization, before any test body, so the Qt platform is chosen before
// EnsureApplication is called. The last setenv argument 0 keeps a value already present in the
// environment. The comma expression drops setenv's result, so the constant is true whatever setenv
// returned.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kInterfacesPath = "Толвар\\Объекты\\Интерфейсы";

// Turns success and failure into one comparable string. Only exceptions derived from
// std::exception are caught; anything else passes through to gtest and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// A level description: the fields and grid every level needs, and more.
std::string Level(const std::string& more, const std::string& fields = "") {
  // `fields` lands inside DataSet and `more` after Grid, so a caller can add fields and sections
  // independently. Other tests count on the base set: five fields, and three grid columns, because
  // ID and YEAR have no column.
  return "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"A\" Type=\"Float\"/>"
         "<Field Name=\"B\" Type=\"Float\"/><Field Name=\"YEAR\" Type=\"Integer\"/>"
         "<Field Name=\"PERIOD\" Type=\"Integer\"/>" +
         fields +
         "</DataSet><Grid><Column FieldName=\"A\"/><Column FieldName=\"B\"/><Column FieldName=\"PERIOD\"/></Grid>" +
         more + "</Interface>";
}

// The demo database, the registry file and the project are created once and shared by the suite.
// The form, the three datasets and their grids are new for each test, because gtest builds a fresh
// fixture object every time. An index i of 0 to 2 names a dataset and the grid bound to it.
class HierarchyClassesDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("hierarchyclasses");
    registryFile_ = path_ + ".config.xml";
    // The project works on a copy beside the database, so TearDownTestSuite deletes that copy and
    // not the demo file itself. overwrite_existing lets a run succeed when an earlier one left its
    // copy behind.
    std::filesystem::copy_file(VANTOR_DEMO_CONFIG, registryFile_, std::filesystem::copy_options::overwrite_existing);
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.RegistryFile = registryFile_;
    project_ = OpenDatabaseProject(config);
  }
  static void TearDownTestSuite() {
    // The suite's reference to the project goes first, because the project was opened on the two
    // files removed below.
    project_ = nullptr;
    std::remove(path_.c_str());
    std::remove(registryFile_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 900, 300);
    // Set i and grid i are bound here, and MakeLevel relies on the two vectors staying parallel.
    for (int i = 0; i < 3; ++i) {
      sets_.push_back(Make<TStaticSet>());
      grids_.push_back(NewControl<TCoolGrid>(form_.get(), "cgLevel" + std::to_string(i)));
      grids_.back()->SetDataSet(sets_.back().get());
    }
  }
  void TearDown() override {
    // The levels were built from raw pointers to the sets, grids and form, so they must go while
    // those still exist. The form follows, and the sets go last because the grids on the form were
    // bound to them.
    levels_.clear();
    form_.reset();
    sets_.clear();
  }
  Ptr<IInterface> Project() { return Ptr<IInterface>(project_); }
  Ptr<IInterface> Qm() { return project_->QueryManager(); }
  // A detail level (kind 1, Id 1) or the caption (kind 0, Id 0) over set i.
  TSingleViewInfo& MakeLevel(int kind, int i = 0, Ptr<IInterface> project = nullptr) {
    // Only a test that needs a project with fewer services passes its own; the rest get the
    // suite's.
    if (!project) project = Project();
    if (kind == 0)
      levels_.push_back(std::make_unique<TCaptionViewInfo>(project, sets_[i].get(), grids_[i], form_.get()));
    else
      levels_.push_back(std::make_unique<TDetailViewInfo>(i, project, sets_[i].get(), grids_[i], form_.get()));
    // The reference stays valid when later calls grow levels_, because the vector moves only the
    // owning pointers and not the level objects.
    return *levels_.back();
  }
  void Load(TSingleViewInfo& level, const std::string& xml, int kind = 1) {
    // The name "I" and the level number given here reappear in the load error texts, so the
    // expected strings in ErrorsOfALoad change with them.
    level.LoadInterface(kind == 0 ? 0 : 1, 0, "I", xml, kind, &factory_, Qm());
  }
  std::string LoadError(const std::string& xml, int kind = 1) {
    // Each call adds another level over set 0, and the earlier ones stay in levels_ until
    // TearDown. Repeated calls therefore also check that one load does not spoil the set for the
    // next.
    TSingleViewInfo& level = MakeLevel(kind);
    return ErrorOf([&] { Load(level, xml, kind); });
  }
  static Ptr<TStaticSet> LevelsOf(const std::string& stream) {
    Ptr<TStaticSet> t = NewLevelTable();
    LoadLevelTable(*t, stream);
    return t;
  }

  static std::string path_, registryFile_;
  static Ptr<IProject> project_;
  // A fixture member, so the kinds that a test registers go into that test's own factory object.
  // Load hands out its address, so it has to live as long as the levels may use it.
  TLinkedFieldInfoFactory factory_;
  std::unique_ptr<TForm> form_;
  std::vector<Ptr<TStaticSet>> sets_;
  // Plain pointers to controls created on form_; not to be used after form_ is reset.
  std::vector<TCoolGrid*> grids_;
  std::vector<std::unique_ptr<TSingleViewInfo>> levels_;
};
std::string HierarchyClassesDbTest::path_;
std::string HierarchyClassesDbTest::registryFile_;
Ptr<IProject> HierarchyClassesDbTest::project_;

// A handbook kind of the test: counts how it is synchronized.
class THBLinkedFieldInfo : public TLinkedFieldInfo {
 public:
  // The overrides leave the dataset alone, so the counters show only which of the two calls was
  // made and how often.
  void SynchronizeValues(TStaticSet&) override { ++Plain; }
  void FullSynchronizeValues(TStaticSet&) override { ++Full; }
  int Plain = 0, Full = 0;
};
// Derives from the handbook class but has another class name. It must not be synchronized, so a
// selection by dynamic_cast instead of by class name would show up in its counters.
class TOtherLinkedInfo : public THBLinkedFieldInfo {};

// The first line holds the format mark and version, the second the tab-separated columns as
// name:type. A test appends its rows to this head.
const std::string kStreamHead =
    "VTDATASET 1\nID:I\tGUID:S\tName:S\tDetailCount:I\tInterface:S\tDetailPosition:I\tCaptionID:I\tMasterField:S\t"
    "DetailField:S\tState_DetNumber:I\n";

// ---- the level table ---------------------------------------------------------

TEST_F(HierarchyClassesDbTest, TheDemoLevelTableFromTheRegistry) {
  Ptr<IRegistryEntry> entry = project_->Registry()->GetEntry(kInterfacesPath, "СтруктураИнтерфейса");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Kind(), rkStream);
  Ptr<TStaticSet> levels = LevelsOf(entry->Data());
  TInterfaceStruct s(Project(), levels.get());
  // This order groups the rows by caption and sorts them by position inside each group, the order
  // in which the detail lists are expected.
  EXPECT_EQ(levels->IndexFieldNames(), "CaptionId;DetailPosition");
  EXPECT_EQ(s.GetRoot(), 0);
  EXPECT_EQ(s.GetName(0), "План расходов");
  EXPECT_EQ(s.GetDetailList(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.GetVisibleDetailCount(0), 2);
  EXPECT_TRUE(s.GetDetailVisible(2));
  EXPECT_EQ(s.GetInterfaceName(2), "ПланРасходов.Подвиды");
  EXPECT_EQ(s.GetMasterField(2), "ВидРасходов");
  EXPECT_EQ(s.GetDetailField(1), "План");
  EXPECT_EQ(s.GetCaptionId(1), 0);
  EXPECT_EQ(s.GetGUID(1), "{8713002-5B1C-4E0A-9D6E-6C0A2F1B0002}");
  EXPECT_EQ(s.GetStateDetNumber(0), 0);
  EXPECT_EQ(s.GetStateDetNumber(1), 1);
  EXPECT_TRUE(s.GetDetailList(1).empty());
  // An Id that is in no row raises an error rather than returning an empty name.
  EXPECT_EQ(ErrorOf([&] { s.GetName(9); }), "TInterfaceStruct.GotoId: Не удалось найти детализацию с Id = 9");
}

TEST_F(HierarchyClassesDbTest, DetailListsHoldTheRowsFound) {
  // DetailCount 3 over two detail rows: two Ids, in DetailPosition order,
  // none repeated; the stream's column names in other letter case.
  const std::string stream =
      "VTDATASET 1\nid:I\tguid:S\tname:S\tdetailcount:I\tinterface:S\tdetailposition:I\tcaptionid:I\tmasterfield:S\t"
      "detailfield:S\tstate_detnumber:I\n"
      "0\tg0\tКорень\t3\tR\t0\t\\N\t\t\t0\n"
      "7\tg7\tВторая\t1\tB\t2\t0\tID\tREF\t0\n"
      "5\tg5\tПервая\t0\tA\t1\t0\tID\tREF\t2\n"
      "8\tg8\tПод второй\t0\tC\t1\t7\tID\tREF\t0\n";
  Ptr<TStaticSet> levels = LevelsOf(stream);
  TInterfaceStruct s(Project(), levels.get());
  // In the stream Id 7 stands before Id 5, but their DetailPosition values are 2 and 1, so the
  // list is {5, 7}. Id 8 has CaptionID 7 and therefore appears under 7, not under the root.
  EXPECT_EQ(s.GetDetailList(0), (std::vector<int>{5, 7}));
  EXPECT_EQ(s.GetDetailList(7), (std::vector<int>{8}));
  EXPECT_EQ(s.GetVisibleDetailCount(7), 1);
  // The state number comes from its own column and need not match the Id or the position: Id 5 at
  // position 1 has 2.
  EXPECT_EQ(s.GetStateDetNumber(5), 2);
  // An empty table finds no level, the root included.
  Ptr<TStaticSet> empty = NewLevelTable();
  // Creation succeeds on an empty table that has the right fields; the error comes only when a
  // level is asked for.
  TInterfaceStruct none(Project(), empty.get());
  EXPECT_EQ(ErrorOf([&] { none.GetName(0); }), "TInterfaceStruct.GotoId: Не удалось найти детализацию с Id = 0");
}

TEST_F(HierarchyClassesDbTest, HostileLevelTables) {
  // Texts that are no level table are refused before a row is read.
  for (const std::string& bad :
       {std::string(""), std::string("VTDATASET 2\nID:I\n1\n"), std::string("<xml/>"),
        kStreamHead + "x\tg\tN\t0\tI\t0\t0\t\t\t0\n", std::string("VTDATASET 1\nID:I\tName:S\n1\n")}) {
    Ptr<TStaticSet> t = NewLevelTable();
    // Only the fact of an error is checked, not its wording. The texts are an empty one, a version
    // 2 head, XML, a row with "x" under the integer ID, and a row with one value under two
    // columns.
    EXPECT_NE(ErrorOf([&] { LoadLevelTable(*t, bad); }), "(no error)") << bad;
    // A refused text must leave no partial rows, even where the head was good and the row was bad.
    EXPECT_TRUE(t->IsEmpty()) << bad;
  }
  // A table without the fields, and a project without the handbook
  // collection, are refused at creation.
  Ptr<TStaticSet> bare = Make<TStaticSet>();
  bare->AddFieldDef("ID", TFieldType::ftInteger);
  bare->Open();
  EXPECT_NE(ErrorOf([&] { TInterfaceStruct(Project(), bare.get()); }), "(no error)");
  Ptr<TStaticSet> levels = NewLevelTable();
  // The table is valid here, so the error can only come from the missing project.
  EXPECT_EQ(ErrorOf([&] { TInterfaceStruct(nullptr, levels.get()); }),
            "TInterfaceStruct.Create: Объект не поддерживает интерфейс IHandbookCollection");
}

// ---- the level XML ---------------------------------------------------------

TEST_F(HierarchyClassesDbTest, ErrorsOfALoad) {
  // A text that does not parse: the parser's error as it stands.
  const std::string broken = "<Interface><DataSet>";
  // The expected text is taken from the parser itself, so the test does not depend on its wording.
  // The equality also shows that a parse error comes without the wrap used for the errors below.
  Ptr<IXmlDocument> doc = NewXmlDocument();
  ASSERT_FALSE(doc->LoadXML(broken));
  EXPECT_EQ(LoadError(broken), doc->ParseError());
  const std::string wrap = "Произошла ошибка загрузки интерфейса I на уровне 1: ";
  // An empty `error` marks a description that must load. It stands last, so it also shows that set
  // 0 is still usable after all the failed loads before it.
  struct Case {
    std::string xml;
    std::string error;  // after the wrap
  } cases[] = {
      {Level("<LinkedFields><LinkedField Type=\"X\" ParentName=\"A\"/></LinkedFields>"),
       "uHierarhyClasses:TSingleViewInfo.LoadFromXml: не могу создать Linked поле с типом X"},
      {Level("<LinkedFields><LinkedField Type=\"Sum\"/></LinkedFields>"),
       "не задан обязательный атрибут ParentName элемента LinkedField"},
      {Level("<LinkedFields><LinkedField Type=\"Sum\" ParentName=\"A\"><Link Name=\"B\"/></LinkedField></LinkedFields>"),
       "не задан обязательный атрибут Kind элемента Link"},
      {Level("<Locks><Lock CauseValue=\"1\"/></Locks>"), "не задан обязательный атрибут CauseField элемента Lock"},
      {"<Interface><Grid/></Interface>", "в описании уровня нет элемента DataSet"},
      {"<Interface><DataSet/></Interface>", "в описании уровня нет элемента Grid"},
      {"<Interface><DataSet><Field Name=\"X\" Type=\"Money\"/></DataSet><Grid/></Interface>",
       "DataSet: неизвестный тип \"Money\" поля X"},
      {"<Interface><DataSet><Field Name=\"X\" Type=\"Integer\"/><Field Name=\"x\" Type=\"Float\"/></DataSet><Grid/>"
       "</Interface>",
       "DataSet: поле x описано дважды"},
      {"<Interface><DataSet><Field Name=\" \" Type=\"Integer\"/></DataSet><Grid/></Interface>", "DataSet: поле без имени"},
      {"<Interface><DataSet><Field Name=\"S\" Type=\"String\" Size=\"-5\"/></DataSet><Grid/></Interface>",
       "DataSet: недопустимый размер -5 поля S"},
      {"<Interface><DataSet><Feld Name=\"S\" Type=\"String\"/></DataSet><Grid/></Interface>",
       "DataSet: неизвестный элемент Feld (ожидается Field)"},
      {Level("", "") + "", ""},  // loads
  };
  for (const Case& c : cases) {
    const std::string got = LoadError(c.xml);
    if (c.error.empty())
      EXPECT_EQ(got, "(no error)") << c.xml;
    else
      EXPECT_EQ(got, wrap + c.error) << c.xml;
  }
  // A rejected expanded column, a grid column of a bad kind and a level
  // dataset without ID (which the locks need): wrapped the same way.
  for (const std::string& xml :
       {Level("<ExpandedColumns><ExpandedColumn Name=\"E\"><Column>E</Column></ExpandedColumn></ExpandedColumns>"),
        std::string("<Interface><DataSet><Field Name=\"A\" Type=\"Integer\"/></DataSet><Grid/></Interface>"),
        std::string("<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/></DataSet><Grid><Column "
                    "FieldName=\"ID\" Summary=\"Median\"/></Grid></Interface>")}) {
    const std::string got = LoadError(xml);
    // rfind with position 0 can match only at the start, so this is a prefix test. The text after
    // the wrap is left open for these cases.
    EXPECT_EQ(got.rfind(wrap, 0), 0u) << got;
  }
  // The caption level names its kind 0.
  EXPECT_EQ(LoadError("<Interface><Grid/></Interface>", 0),
            "Произошла ошибка загрузки интерфейса I на уровне 0: в описании уровня нет элемента DataSet");
}

TEST_F(HierarchyClassesDbTest, AttributeRules) {
  TSingleViewInfo& level = MakeLevel(1);
  Load(level, Level("<LinkedFields>"
                    "<LinkedField Type=\"Sum\" ParentName=\"A\">"
                    "<Link Kind=\"B\" Name=\"B\" Options=\"loIsActive loShowHandbook\"/>"
                    "<Link Kind=\"C\" Name=\"C\" Options=\"LOISACTIVE LOSHOWHANDBOOK\"/>"
                    "<Link Kind=\"D\" Name=\"D\"/></LinkedField></LinkedFields>"
                    "<ExpandedColumns><ExpandedColumn Name=\"E\" Width=\"abc\"><Column>A</Column></ExpandedColumn>"
                    "<ExpandedColumn Name=\"F\" Width=\"120\" FieldSize=\"x1\"/></ExpandedColumns>"
                    "<Locks><Lock CauseField=\"A\" LockAllFields=\"true\"/><Lock CauseField=\"A\" LockAllFields=\"1\"/>"
                    "<Lock CauseField=\"A\"/></Locks>"
                    "<DefaultValues><DefaulValue Type=\"init\" FieldName=\"A\" Value=\"1\"/>"
                    "<DefaulValue Type=\"Later\" FieldName=\"B\" Value=\"2\"/>"
                    "<DefaulValue FieldName=\"YEAR\" Value=\"2025\" Source=\"Caption\"/></DefaultValues>",
                    "<Field Name=\"C\" Type=\"Float\"/><Field Name=\"D\" Type=\"Float\"/>"));
  // The description says "A" and the lookup says "a": linked fields are found without regard to
  // letter case.
  TLinkedFieldInfo* sum = level.FindLinkedField("a");
  ASSERT_TRUE(sum);
  // loIsActive is 1 and loShowHandbook is 16, together 17. The same names in capitals give 0 on
  // the next line, since option names, unlike field names, are matched by exact case.
  EXPECT_EQ(sum->GetLinkedFields("B")->Flags, 17);
  EXPECT_EQ(sum->GetLinkedFields("C")->Flags, 0);
  EXPECT_EQ(sum->GetLinkedFields("D")->Flags, 0);
  // Every link is listed in the order of the description, each closed by a newline, whatever its
  // flags: C and D have none and are still there.
  EXPECT_EQ(level.VisibleLinkedList("A"), "B\nC\nD\n");
  // "abc" is no number, so the width falls back to 100. FieldSize is -1 both when it is absent, as
  // for E, and when it is unreadable, as for F with "x1".
  EXPECT_EQ(level.ExpandedColumns().FindColumn("E")->Width(), 100);
  EXPECT_EQ(level.ExpandedColumns().FindColumn("E")->FieldSize(), -1);
  EXPECT_EQ(level.ExpandedColumns().FindColumn("F")->Width(), 120);
  EXPECT_EQ(level.ExpandedColumns().FindColumn("F")->FieldSize(), -1);
  ASSERT_EQ(level.Locks()->Count(), 3);
  // A missing LockAllFields counts as true, as the third lock shows. The text "1" does not, so the
  // second lock covers less than the one that says nothing.
  EXPECT_TRUE(level.Locks()->GetLockInfo(0)->LockAllFields());
  EXPECT_FALSE(level.Locks()->GetLockInfo(1)->LockAllFields());
  EXPECT_TRUE(level.Locks()->GetLockInfo(2)->LockAllFields());
  EXPECT_EQ(level.Locks()->GetLockInfo(0)->OwnLevel(), 1);
  // The cache is on when the description has locks; WhatALevelReads finds it off for a level
  // without them.
  EXPECT_TRUE(level.Locks()->UseCache());
  // Init in small letters is Init, another word is dropped, none is Post;
  // the table is in "DefType;FieldName" order.
  TStaticSet& d = level.DefaultValues();
  // Three entries are described and the one of type "Later" is dropped, which leaves two. The
  // element is read under the spelling DefaulValue, so a description has to use exactly that.
  ASSERT_EQ(d.RecordCount(), 2);
  d.First();
  EXPECT_EQ(d.FieldByName("DefType")->AsInteger(), dvtInit);
  EXPECT_EQ(d.FieldByName("FieldName")->AsString(), "A");
  d.Next();
  EXPECT_EQ(d.FieldByName("DefType")->AsInteger(), dvtPost);
  EXPECT_EQ(d.FieldByName("FieldName")->AsString(), "YEAR");
  EXPECT_EQ(d.FieldByName("Source")->AsString(), "Caption");
  // Each name's bit, found anywhere in the text, case-sensitively.
  const std::pair<const char*, int> flags[] = {{"loIsActive", 1},     {"loChangeOnlyNull", 2}, {"loNotSetZero", 4},
                                               {"loShowDifference", 8}, {"loShowHandbook", 16}, {"loClearReadOnly", 64},
                                               {"xloNotSetZerox,loIsActive", 5}, {"", 0}, {"loisactive", 0}};
  // The match is by substring, without word limits: "xloNotSetZerox,loIsActive" contains
  // loNotSetZero (4) and loIsActive (1), which gives 5.
  for (const auto& [text, bits] : flags) EXPECT_EQ(LinkOptionsFlags(text), bits) << text;
}

TEST_F(HierarchyClassesDbTest, WhatALevelReads) {
  // Without IndexFieldNames: "ID"; without Locks: a control that locks
  // nothing; the root reads SelectRoot only, a detail SelectDetail only.
  const std::string sql =
      "<SQLScript><Modify>[ModifyData] {m}</Modify><SelectRoot MainTableAlias=\"r\">[PumpData] {root}</SelectRoot>"
      "<SelectDetail MainTableAlias=\"d\">[PumpData] {detail}</SelectDetail></SQLScript>"
      "<NumberField>A</NumberField><plugins><plugin Name=\"P\"/></plugins>"
      "<CalcTotalFieldNames>A, B</CalcTotalFieldNames><NotPasteFields>A,B</NotPasteFields>";
  TSingleViewInfo& root = MakeLevel(0, 0);
  Load(root, Level(sql), 0);
  EXPECT_EQ(sets_[0]->IndexFieldNames(), "ID");
  ASSERT_TRUE(root.Locks());
  EXPECT_EQ(root.Locks()->Count(), 0);
  EXPECT_FALSE(root.Locks()->UseCache());
  sets_[0]->Open();
  // Gives the lock questions below a current row to judge, with ID 1 and A 2.0; the other three
  // fields get no value.
  sets_[0]->AppendRecord({Variant(1), Variant(2.0)});
  EXPECT_FALSE(root.Locks()->FieldLock("A"));
  EXPECT_FALSE(root.Locks()->InsertLock());
  // The Modify text comes first and the select text second. The text of the other select is left
  // out altogether, not kept as an empty entry.
  EXPECT_EQ(sets_[0]->GetSQLScript(), (std::vector<std::string>{"[ModifyData] {m}", "[PumpData] {root}"}));
  EXPECT_EQ(root.MainTableAlias(), "r");
  EXPECT_EQ(static_cast<TCaptionViewInfo&>(root).NumberField(), "A");
  // The plugins section is kept as XML text with its tags, not taken apart by the level.
  EXPECT_EQ(root.PlugInText(), "<plugins><plugin Name=\"P\"/></plugins>");
  // This list was written "A, B" and the next one "A,B"; the blank after the comma does not become
  // part of the name.
  EXPECT_EQ(root.CalcTotalFieldNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(root.NotPasteFields(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(root.GridColumns().size(), 3u);
  // Loading only collects the column descriptions in the level. The grid gets its columns from
  // SetGridColumns, which has not been called here.
  EXPECT_EQ(grids_[0]->ColumnCount(), 0);

  TSingleViewInfo& detail = MakeLevel(1, 1);
  Load(detail, Level(sql + "<IndexFieldNames>B;A</IndexFieldNames>"));
  EXPECT_EQ(sets_[1]->IndexFieldNames(), "B;A");
  EXPECT_EQ(sets_[1]->GetSQLScript(), (std::vector<std::string>{"[ModifyData] {m}", "[PumpData] {detail}"}));
  EXPECT_EQ(detail.MainTableAlias(), "d");
  EXPECT_EQ(detail.DetailNumber(), 1);

  // A script with only Modify: one text; the alias of the last load stays.
  TSingleViewInfo& only = MakeLevel(1, 2);
  Load(only, Level("<SQLScript><Modify>[ModifyData] {m}</Modify></SQLScript>"));
  EXPECT_EQ(sets_[2]->GetSQLScript(), (std::vector<std::string>{"[ModifyData] {m}"}));
  EXPECT_TRUE(only.PlugInText().empty());
  // A reload clears the script, fields and columns first.
  Load(detail, Level(""));
  EXPECT_TRUE(sets_[1]->GetSQLScript().empty());
  // The alias is the exception to the clearing: this load has no select element to replace it, so
  // "d" from the earlier load is still there.
  EXPECT_EQ(detail.MainTableAlias(), "d");
  // Five and not ten: the fields of the earlier load were removed before the new ones were added.
  EXPECT_EQ(sets_[1]->FieldCount(), 5);
}

TEST_F(HierarchyClassesDbTest, GridColumnsEnumsAndControlFields) {
  // Columns go into the grid by SetGridColumns; widths that are no number
  // or negative take the default.
  TSingleViewInfo& level = MakeLevel(1, 0);
  Load(level, "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"YEAR\" Type=\"Integer\"/>"
              "<Field Name=\"PERIOD\" Type=\"Integer\" Label=\"Период\"/><Field Name=\"STATE\" Type=\"Integer\"/>"
              "<Field Name=\"KINDS\" Type=\"Integer\"/></DataSet>"
              "<Grid Editing=\"True\" ShowFooter=\"True\"><Column FieldName=\"PERIOD\" Width=\"abc\"/>"
              "<Column FieldName=\"STATE\" Caption=\"Состояние\" Width=\"-3\" ButtonStyle=\"dropdown\"/>"
              "<Column FieldName=\"KINDS\" Width=\"150\" Visible=\"False\"/><Column FieldName=\"YEAR\"/></Grid>"
              "<EnumColumns><EnumColumn ColName=\"PERIOD\" EnumName=\"YEAR\" Style=\"period\"/>"
              "<EnumColumn ColName=\"STATE\" EnumName=\"СостоянияЗаявки\"/>"
              "<EnumColumn ColName=\"KINDS\" EnumName=\"ВидыОтчетности\" Style=\"CheckPickList\"/>"
              "<EnumColumn ColName=\"YEAR\" EnumName=\"\" Style=\"PickList\"/>"
              "<EnumColumn ColName=\"NOCOLUMN\" EnumName=\"ВидыОтчетности\"/></EnumColumns></Interface>");
  // The grid options take effect during the load itself, before SetGridColumns puts any column in.
  EXPECT_TRUE(grids_[0]->Options() & cgoEditing);
  EXPECT_TRUE(grids_[0]->Options() & cgoShowFooter);
  level.SetGridColumns();
  ASSERT_EQ(grids_[0]->ColumnCount(), 4);
  EXPECT_EQ(grids_[0]->Columns(0)->Width, 80);
  EXPECT_EQ(grids_[0]->Columns(1)->Width, 80);
  EXPECT_EQ(grids_[0]->Columns(1)->Title.Caption, "Состояние");
  EXPECT_FALSE(grids_[0]->Columns(2)->Visible());
  // Has to follow SetGridColumns, because an entry whose column is not found in the grid gets no
  // handler, as NOCOLUMN shows below.
  level.CreateEnums(nullptr);
  auto& enums = level.EnumColumns();
  // Entries that get no handler stay in the list, so code that walks it must test Handler before
  // using it.
  ASSERT_EQ(enums.size(), 5u);
  // Style is matched without regard to letter case, "period" here. An entry without a Style, like
  // the STATE one, becomes a plain pick list.
  EXPECT_TRUE(dynamic_cast<TPeriodEnums*>(enums[0].Handler.get()));
  EXPECT_TRUE(dynamic_cast<TPickListEnums*>(enums[1].Handler.get()));
  EXPECT_TRUE(dynamic_cast<TCheckPickListEnums*>(enums[2].Handler.get()));
  EXPECT_FALSE(enums[3].Handler);  // no enumeration
  EXPECT_FALSE(enums[4].Handler);  // no column
  // Without a setting of the workplace the period kind is 7.
  EXPECT_EQ(static_cast<TPeriodEnums*>(enums[0].Handler.get())->PeriodKind(), 7);
  TEnumColumnHooks* first = enums[0].Handler.get();
  level.CreateEnums(nullptr);
  // A second call keeps the handlers that exist, so pointers taken from the first call stay good
  // until a reload.
  EXPECT_EQ(enums[0].Handler.get(), first);

  // Exchanging columns: both ways, itself, and beyond the columns.
  level.ExchangeColums(3, 0);
  EXPECT_EQ(grids_[0]->Columns(0)->FieldName, "YEAR");
  EXPECT_EQ(grids_[0]->Columns(3)->FieldName, "PERIOD");
  level.ExchangeColums(1, 1);
  EXPECT_EQ(grids_[0]->Columns(0)->FieldName, "YEAR");
  EXPECT_EQ(grids_[0]->Columns(1)->FieldName, "STATE");
  // With four columns the valid indexes are 0 to 3. The first index past the end is tried in both
  // positions, a negative one only as the first argument.
  for (auto [a, b] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 0}})
    EXPECT_EQ(ErrorOf([&] { level.ExchangeColums(a, b); }), "TSingleViewInfo.ExchangeColums : превышен индекс колонки");

  // The control-result fields and columns, once.
  sets_[0]->Open();
  level.AddControlFields();
  level.AddControlFields();
  ASSERT_TRUE(sets_[0]->FindField("ControlResult"));
  EXPECT_FALSE(sets_[0]->FindField("ControlResult")->Visible());
  EXPECT_EQ(sets_[0]->FieldByName("ControlMessage")->Size(), 1024);
  EXPECT_EQ(sets_[0]->FieldByName("ControlMessage")->DisplayLabel(), "Результат бюджетного контроля");
  // Four described columns and two control columns make six. The second AddControlFields call
  // added nothing, otherwise there would be eight.
  EXPECT_EQ(grids_[0]->ColumnCount(), 6);
  TColumn* message = grids_[0]->ColumnByFieldName("ControlMessage");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->Width, 80);
  EXPECT_EQ(message->Title.Color, clTeal);

  // Reference fields: counts must agree.
  level.InitRefFields("ID, YEAR", "PARENT,PARENT_YEAR");
  // The first list feeds GetKeyCaptionField and the second GetRefCaptionField, paired by position:
  // YEAR goes with PARENT_YEAR. The blank in "ID, YEAR" does no harm.
  EXPECT_EQ(level.GetRefFieldsCount(), 2);
  EXPECT_EQ(level.GetRefCaptionField(1), "PARENT_YEAR");
  EXPECT_EQ(level.GetKeyCaptionField(0), "ID");
  EXPECT_EQ(ErrorOf([&] { level.InitRefFields("ID,YEAR", "PARENT"); }),
            "Ошибка в настройках интерфейса: не совпадает количество полей связи в заголовке и детализации.");
}

TEST_F(HierarchyClassesDbTest, AReloadKeepsWhatThePartsKeep) {
  TSingleViewInfo& level = MakeLevel(1, 0);
  Load(level, Level("<EnumColumns><EnumColumn ColName=\"PERIOD\" EnumName=\"YEAR\" Style=\"Period\"/></EnumColumns>"
                    "<LinkedFields><LinkedField Type=\"Sum\" ParentName=\"A\"><Link Kind=\"B\" Name=\"B\"/>"
                    "</LinkedField></LinkedFields>"));
  level.SetGridColumns();
  level.CreateEnums(nullptr);
  // An empty Style keeps the earlier style; the visible list of a linked
  // field no longer described stays; a reload drops the handlers.
  Load(level, Level("<EnumColumns><EnumColumn ColName=\"PERIOD\" EnumName=\"YEAR\" Style=\"\"/></EnumColumns>"));
  // The style is remembered by column name across loads, and the name is looked up without regard
  // to letter case.
  EXPECT_EQ(level.EnumStyle("period"), "Period");
  // The linked field itself is gone after the reload, as the next line shows, yet its list of
  // visible links is still answered.
  EXPECT_EQ(level.VisibleLinkedList("A"), "B\n");
  EXPECT_TRUE(level.LinkedFields().empty());
  ASSERT_EQ(level.EnumColumns().size(), 1u);
  EXPECT_FALSE(level.EnumColumns()[0].Handler);
  level.SetGridColumns();
  level.CreateEnums(nullptr);
  // This load gave an empty Style, so the period handler can only come from the style kept from
  // the first load.
  EXPECT_TRUE(dynamic_cast<TPeriodEnums*>(level.EnumColumns()[0].Handler.get()));
  // A NumberField in a detail's description has no effect; the caption
  // reads it.
  Load(level, Level("<NumberField>A</NumberField>"));
  TSingleViewInfo& caption = MakeLevel(0, 1);
  Load(caption, Level("<NumberField>A</NumberField><LockDateField>YEAR</LockDateField>"), 0);
  EXPECT_EQ(static_cast<TCaptionViewInfo&>(caption).NumberField(), "A");
  EXPECT_EQ(static_cast<TCaptionViewInfo&>(caption).LockDateField(), "YEAR");
  EXPECT_EQ(static_cast<TCaptionViewInfo&>(caption).FacialAccField(), "");
}

TEST_F(HierarchyClassesDbTest, APeriodColumnNeedsTheHandbookCollection) {
  Ptr<IInterface> bare = Ptr<IInterface>(NewProject());
  TSingleViewInfo& level = MakeLevel(1, 0, bare);
  // The load succeeds without the handbook collection. The collection is needed only when
  // CreateEnums builds the period handler.
  Load(level, Level("<EnumColumns><EnumColumn ColName=\"PERIOD\" EnumName=\"YEAR\" Style=\"Period\"/></EnumColumns>"));
  level.SetGridColumns();
  EXPECT_EQ(ErrorOf([&] { level.CreateEnums(nullptr); }),
            "TSingleViewInfo.CreateEnums: Не возможно получить IHandbookCollection");
}

TEST_F(HierarchyClassesDbTest, HandbookLinksAreSynchronized) {
  // Only the handbook kinds, by their class names: true synchronizes the
  // current record, false every record.
  factory_.RegisterLinkedFieldInfo("HandBook", [] { return Ptr<TLinkedFieldInfo>(Make<THBLinkedFieldInfo>()); });
  factory_.RegisterLinkedFieldInfo("Other", [] { return Ptr<TLinkedFieldInfo>(Make<TOtherLinkedInfo>()); });
  TSingleViewInfo& level = MakeLevel(1);
  Load(level, Level("<LinkedFields><LinkedField Type=\"handbook\" ParentName=\"A\"/>"
                    "<LinkedField Type=\"Other\" ParentName=\"B\"/></LinkedFields>"));
  auto* hb = dynamic_cast<THBLinkedFieldInfo*>(level.FindLinkedField("A"));
  // The cast succeeds because the other kind derives from the handbook class; that is how its
  // counters can be read here.
  auto* other = dynamic_cast<THBLinkedFieldInfo*>(level.FindLinkedField("B"));
  ASSERT_TRUE(hb && other);
  level.SynchronizeValuesLinkedFields(true);
  level.SynchronizeValuesLinkedFields(false);
  level.SynchronizeValuesLinkedFields(false);
  // One call with true gives Plain 1, and two calls with false give Full 2. Neither kind of call
  // touches the other counter.
  EXPECT_EQ(hb->Plain, 1);
  EXPECT_EQ(hb->Full, 2);
  EXPECT_EQ(other->Plain + other->Full, 0);
}

TEST_F(HierarchyClassesDbTest, DetailButtons) {
  auto* b1 = NewControl<TButton>(form_.get(), "btn1");
  auto* b2 = NewControl<TButton>(form_.get(), "btn2");
  auto* panel = NewControl<TPanel>(form_.get(), "pnl");
  TDetailViewInfo detail(3, Project(), sets_[0].get(), grids_[0], panel, b1, b2);
  EXPECT_EQ(detail.DetailNumber(), 3);
  // The buttons were created on the form; the constructor moves them onto the panel and gives them
  // Left 0 and 1 in the order passed.
  EXPECT_EQ(b1->Parent(), panel);
  EXPECT_EQ(b1->Left(), 0);
  EXPECT_EQ(b2->Left(), 1);
  detail.HideDetailButton();
  // Hiding takes the buttons off the panel by clearing their parent, so code that reads Parent()
  // must expect null until ShowDetailButton puts them back.
  EXPECT_EQ(b1->Parent(), nullptr);
  EXPECT_EQ(b2->Parent(), nullptr);
  detail.ShowDetailButton();
  EXPECT_EQ(b2->Parent(), panel);
  TSingleViewInfo plain(Project(), sets_[1].get(), grids_[1], panel);
  // A level built as the base class has no detail number and reports -1, which cannot be mistaken
  // for detail 0.
  EXPECT_EQ(plain.DetailNumber(), -1);
}

// ---- the demo configuration ------------------------------------------------

TEST_F(HierarchyClassesDbTest, EveryDemoDescriptionLoads) {
  Ptr<IRegistry> registry = project_->Registry();
  Ptr<TStaticSet> table = LevelsOf(registry->GetEntry(kInterfacesPath, "СтруктураИнтерфейса")->Data());
  TInterfaceStruct s(Project(), table.get());
  // The root goes first and the details follow in position order, so the index in `ids` is also
  // the index in sets_, grids_ and levels_: 0 the caption, 1 the lines, 2 the subkinds.
  std::vector<int> ids{s.GetRoot()};
  for (int id : s.GetDetailList(s.GetRoot())) ids.push_back(id);
  // The loop below indexes the fixture's three sets with i, so a fourth level must stop the test
  // here.
  ASSERT_EQ(ids.size(), 3u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int id = ids[i];
    const std::string name = s.GetInterfaceName(id);
    Ptr<IRegistryEntry> entry = registry->GetEntry(kInterfacesPath, name);
    ASSERT_TRUE(entry) << name;
    TSingleViewInfo& level = MakeLevel(id == 0 ? 0 : 1, static_cast<int>(i));
    // A detail is given the caption's set before it loads, so that its locks can be judged by the
    // caption's current record.
    if (id != 0) level.UpperLevels().push_back(sets_[0].get());
    ASSERT_EQ(ErrorOf([&] {
                level.LoadInterface(id, s.GetStateDetNumber(id), name, entry->AsString(), id == 0 ? 0 : 1, &factory_,
                                    Qm());
                level.InitRefFields(s.GetMasterField(id), s.GetDetailField(id));
                level.SetGridColumns();
                level.CreateEnums(nullptr);
              }),
              "(no error)")
        << name;
    EXPECT_FALSE(sets_[i]->GetSQLScript().empty()) << name;
    EXPECT_TRUE(level.Locks()) << name;
  }
  auto& caption = static_cast<TCaptionViewInfo&>(*levels_[0]);
  EXPECT_EQ(caption.NumberField(), "ID");
  EXPECT_EQ(caption.ExpandedColumns().FindColumn("Автор")->Children(),
            (std::vector<std::string>{"CreaterUser", "UpdaterUser"}));
  int handlers = 0;
  for (auto& e : caption.EnumColumns()) handlers += e.Handler ? 1 : 0;
  EXPECT_EQ(handlers, 3);
  EXPECT_EQ(caption.Locks()->Count(), 1);
  // The lines of the plan: the sum of the quarters, shown expanded.
  TSingleViewInfo& lines = *levels_[1];
  ASSERT_TRUE(lines.FindLinkedField("Сумма"));
  EXPECT_EQ(lines.FindLinkedField("Сумма")->Links().size(), 4u);
  EXPECT_EQ(lines.ExpandedColumns().FindColumn("Поквартально")->Children().size(), 4u);
  // "План" is the detail field that the level table holds for Id 1, passed on through
  // InitRefFields in the loop above.
  EXPECT_EQ(lines.GetRefCaptionField(0), "План");
  // The subkinds: the full code by a formula read from the description.
  auto* formula = dynamic_cast<TExpressionListLinkedInfo*>(levels_[2]->FindLinkedField("ПолныйКод"));
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->Formula(), "ВидРасходов * 1000 + Код");
  EXPECT_EQ(sets_[2]->IndexFieldNames(), "Код");

  // The scripts read the demo's plan: its rows in the caption, the lines
  // of the plan in version 2 (ID 8160103) and the subkinds of its kind.
  for (auto& set : sets_) set->SetQueryManager(Qm());
  sets_[0]->Open();
  EXPECT_EQ(sets_[0]->RecordCount(), 5);
  // The caption has to stand on this row before the subkinds are opened, since their parameter is
  // taken from its current record.
  ASSERT_TRUE(sets_[0]->LocateInt("ID", 8160103));
  EXPECT_EQ(grids_[0]->ColumnByFieldName("DocStateRef")->PickList,
            (std::vector<std::string>{"Черновик", "На утверждении", "Утверждён", "На доработке"}));
  // Parameters are set before Open, which runs the select that uses them.
  sets_[1]->GetSQLParams()->Set_Value("MasterID", Variant(8160103LL));
  sets_[1]->Open();
  EXPECT_EQ(sets_[1]->RecordCount(), 2);
  EXPECT_EQ(sets_[1]->FieldByName("Мероприятие")->AsString(), "Зарплата первого полугодия");
  // The subkinds name the caption's field as the form binds it ("_" + field).
  sets_[2]->GetSQLParams()->Set_Value("_ВидРасходов", sets_[0]->FieldByName("ВидРасходов")->Value());
  sets_[2]->Open();
  EXPECT_EQ(sets_[2]->RecordCount(), 2);
  EXPECT_EQ(sets_[2]->FieldByName("Наименование")->AsString(), "Оклады");
  // The version 1 rows are locked with their details, but not the
  // reporting column.
  ASSERT_TRUE(sets_[0]->LocateInt("ID", 8160101));
  // The row as a whole cannot be deleted and the year cannot be edited, yet one field stays open:
  // a lock on the row does not have to cover every field.
  EXPECT_TRUE(caption.Locks()->DeleteLock());
  EXPECT_TRUE(caption.Locks()->FieldLock("Год"));
  EXPECT_FALSE(caption.Locks()->FieldLock("Отчетность"));
  // Only the caption has moved; the set of the lines was not reopened. The detail's lock follows
  // the caption's current record.
  EXPECT_TRUE(levels_[1]->Locks()->InsertLock());
  ASSERT_TRUE(sets_[0]->LocateInt("ID", 8160103));
  // Going back to the version 2 row releases both levels again, so no lock answer may outlive a
  // move of the caption.
  EXPECT_FALSE(caption.Locks()->DeleteLock());
  EXPECT_FALSE(levels_[1]->Locks()->InsertLock());
}

}  // namespace
}  // namespace vt::la::hierarchy_test
