// The hierarchical master/detail form on the demo database: its levels
// built from the demo description of the configuration registry, and from
// descriptions of the test written beside it (parameters, defaults, paste,
// column order, rules and sums).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/layeradmin/Hierarchical.h"
#include "lib/layeradmin/LimitUtils.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/text/Text.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/db/QueryManager.h"
#include "platform/host/BudgetHost.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/DbProject.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/ModalForms.h"
#include "platform/host/ParamsPanel.h"
#include "platform/host/WorkPlaceNotif.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Registry.h"
#include "platform/host/StoredAttrManager.h"
#include "platform/host/ScriptExecutor.h"

#ifndef VANTOR_DEMO_CONFIG
#error "VANTOR_DEMO_CONFIG must name db/demo-config.xml"
#endif

namespace vt::la::hierarchical_test {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
const std::string kRoot = kHierarchicalRegPath;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

const std::string kStreamHead =
    "VTDATASET 1\nID:I\tGUID:S\tName:S\tDetailCount:I\tInterface:S\tDetailPosition:I\tCaptionID:I\tMasterField:S\t"
    "DetailField:S\tState_DetNumber:I\n";

// The caption of the test: one record read from the database.
std::string CaptionXml(const std::string& columns, const std::string& more = "") {
  return "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"Номер\" Type=\"String\" Size=\"20\"/>"
         "<Field Name=\"InnerNumber\" Type=\"String\" Size=\"20\"/><Field Name=\"Вид\" Type=\"Integer\"/>"
         "<Field Name=\"Сумма\" Type=\"Float\" Label=\"Сумма\"/><Field Name=\"Метка\" Type=\"String\" Size=\"20\"/>"
         "<Field Name=\"ControlResult\" Type=\"Integer\"/><Field Name=\"DocStateImage\" Type=\"Integer\"/>"
         "</DataSet><Grid Editing=\"True\">" +
         columns +
         "</Grid><CalcTotalFieldNames>Сумма</CalcTotalFieldNames><SQLScript><SelectRoot>[PumpData] {select 8820001 as "
         "ID, 'N-1' as \"Номер\", '' as \"InnerNumber\", 7 as \"Вид\", 12.5 as \"Сумма\", 'м' as \"Метка\" from "
         "rdb$database}</SelectRoot></SQLScript>" +
         more + "<NumberField>Номер</NumberField></Interface>";
}
const std::string kCaptionColumns =
    "<Column FieldName=\"Номер\"/><Column FieldName=\"Сумма\"/><Column FieldName=\"Метка\"/>"
    "<Column FieldName=\"ControlResult\"/><Column FieldName=\"DocStateImage\"/>";

std::string DetailXml(const std::string& more = "", const std::string& select = "") {
  return "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"REF\" Type=\"Integer\"/>"
         "<Field Name=\"VID\" Type=\"Integer\"/><Field Name=\"NOTE\" Type=\"String\" Size=\"40\"/>"
         "<Field Name=\"SUMMA\" Type=\"Float\"/><Field Name=\"AcceptSumma\" Type=\"Float\"/></DataSet>"
         "<Grid Editing=\"True\"><Column FieldName=\"NOTE\"/><Column FieldName=\"SUMMA\"/></Grid>" +
         (select.empty() ? std::string() : "<SQLScript><SelectDetail>" + select + "</SelectDetail></SQLScript>") +
         more + "</Interface>";
}

class HierarchicalDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = dbtest::CreateDemoDatabase("hierarchical");
    registryFile_ = path_ + ".config.xml";
    std::filesystem::copy_file(VANTOR_DEMO_CONFIG, registryFile_, std::filesystem::copy_options::overwrite_existing);
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.RegistryFile = registryFile_;
    project_ = OpenDatabaseProject(config);
    // The workplace's services, as the host offers them.
    OfferModalForms(*project_);
    // The descriptions of the test have no document class: their limits
    // are those of class 0.
    project_->Registry()->WriteData(kLimitSettingsPath, "0",
                                    "VTDATASET 1\nParamTab:I\tFieldName:S\tRequired:I\tVisible:I\tDefaultVisible:I\t"
                                    "ModifyType:I\n1\tНомер\t0\t1\t1\t0\n");
  }
  static void TearDownTestSuite() {
    project_ = nullptr;
    std::remove(path_.c_str());
    std::remove(registryFile_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    EnsureApplication();
  }
  void TearDown() override { Close(); }

  // A description of the test under a node below the demo's.
  static void Describe(const std::string& node, const std::string& structure,
                       const std::vector<std::pair<std::string, std::string>>& levels) {
    Ptr<IRegistry> r = project_->Registry();
    const std::string path = kRoot + "\\" + node;
    if (!structure.empty()) r->WriteData(path, kStructureEntryName, kStreamHead + structure);
    for (const auto& [name, xml] : levels) r->WriteString(path, name, xml);
  }
  // The standard description of the test: four details, the second with
  // two key pairs; the fourth level hidden (no rows name it).
  static void DescribeStandard(const std::string& node, const std::string& captionXml,
                               const std::string& detailMore = "") {
    Describe(node,
             "0\tG0\tДокумент\t4\tC\t0\t\\N\t\t\t0\n"
             "1\tG1\tПервая\t0\tD1\t1\t0\tID\tREF\t0\n"
             "2\tG2\tВторая\t0\tD2\t2\t0\tID,_Caption.Вид\tREF,VID\t0\n"
             "3\tG3\tТретья\t0\tD3\t3\t0\tID\tREF\t0\n"
             "4\tG4\tЧетвёртая\t0\tD4\t4\t0\tID\tREF\t0\n",
             {{"C", captionXml},
              {"D1", DetailXml(detailMore,
                               "[PumpData] {select 1 as ID, cast(~_ID as integer) as REF, 3 as VID, cast(~_Метка as varchar(40)) as NOTE, 40.0 as SUMMA, "
                               "4.0 as \"AcceptSumma\" from rdb$database}")},
              {"D2", DetailXml("", "[PumpData] {select 2 as ID, 0 as REF, 3 as VID, 'x' as NOTE, 5.0 as SUMMA, "
                                   "6.0 as \"AcceptSumma\" from rdb$database}")},
              {"D3", DetailXml()},
              {"D4", DetailXml()}});
  }

  TaxHierarchical& Open(const std::string& node, bool read = true) {
    form_ = Make<TaxHierarchical>(nullptr);
    form_->SetRemoteRegPath(node.empty() ? kRoot : kRoot + "\\" + node);
    item_ = Ptr<IProjectItem>(static_cast<IProjectItem*>(form_.get()));
    item_->Set_Project(project_);
    item_->ExecAction(paInit, AutoVariant());
    item_->ExecAction(paActivate, AutoVariant());
    if (read) item_->ExecAction(paDoPrimary, AutoVariant());
    return *form_;
  }
  std::string OpenError(const std::string& node) {
    return ErrorOf([&] { Open(node); });
  }
  void Close() {
    if (!form_) return;
    try {
      item_->ExecAction(paDone, AutoVariant());
    } catch (...) {
    }
    item_ = nullptr;
    form_->Finalize();
    form_ = nullptr;
  }

  static std::string path_, registryFile_;
  static Ptr<IProject> project_;
  Ptr<TaxHierarchical> form_;
  Ptr<IProjectItem> item_;
};
std::string HierarchicalDbTest::path_;
std::string HierarchicalDbTest::registryFile_;
Ptr<IProject> HierarchicalDbTest::project_;

// ---- levels from the description ----------------------------------------------

TEST_F(HierarchicalDbTest, TheDemoFormReadsItsLevelsAndData) {
  TaxHierarchical& f = Open("");
  EXPECT_EQ(f.Form()->Caption(), "План расходов");
  EXPECT_EQ(f.RootGUID(), "{8713001-5B1C-4E0A-9D6E-6C0A2F1B0001}");
  EXPECT_EQ(f.FirstVisibleDetail(), 0);
  TPageControl* pages = f.DetailPageControl();
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->Pages(0)->Caption(), "Строки плана");
  EXPECT_EQ(pages->Pages(1)->Caption(), "Подвиды расходов");
  for (int i = 0; i < kHierarchicalDetailCount; ++i) EXPECT_EQ(pages->Pages(i)->TabVisible(), i < 2) << i;
  // The limits of the document class the description's node names.
  EXPECT_EQ(f.DocClass(), 8910001);
  ASSERT_TRUE(f.Limits());
  EXPECT_EQ(f.Limits()->DocClass(), 8910001);
  EXPECT_EQ(f.Limits()->Limits().VisibleCount(), 3);
  EXPECT_EQ(f.Limits()->FirstFlag(), 0);
  EXPECT_TRUE(f.Limits()->StateLimit());
  // The caption's rows, with the system fields and their columns.
  TStaticSet& caption = *f.CaptionSet();
  ASSERT_EQ(caption.RecordCount(), 5);
  for (const char* name : {"DocStateRef", "CryptoStatus", "SenderID", "RejectCls", "CreateDate", "UpdaterUser"})
    EXPECT_TRUE(caption.FindField(name)) << name;
  EXPECT_TRUE(f.GridNo(0)->ColumnByFieldName("RejectCls"));
  EXPECT_FALSE(f.GridNo(0)->ColumnByFieldName("SenderID"));
  // The description's own authorship column stands; the details get the
  // form's.
  EXPECT_FALSE(f.CaptionLevel()->ExpandedColumns().FindColumn("AUTO_AUTORIZATION"));
  EXPECT_TRUE(f.GetDetailInfo(0)->ExpandedColumns().FindColumn("AUTO_AUTORIZATION"));
  // The details follow the caption: "~MasterID" and "~_ВидРасходов" bound
  // from its current record.
  auto detailRowsFollow = [&] {
    const Variant id = caption.FieldByName("ID")->AsVariant();
    const Variant kind = caption.FieldByName("ВидРасходов")->AsVariant();
    TStaticSet& rows = *f.DataSetNo(1);
    for (rows.First(); !rows.Eof(); rows.Next()) EXPECT_EQ(rows.FieldByName("План")->AsVariant(), id);
    TStaticSet& kinds = *f.DataSetNo(2);
    EXPECT_FALSE(kinds.IsEmpty());
    for (kinds.First(); !kinds.Eof(); kinds.Next()) EXPECT_EQ(kinds.FieldByName("ВидРасходов")->AsVariant(), kind);
  };
  caption.First();
  detailRowsFollow();
  EXPECT_FALSE(f.DataSetNo(1)->IsEmpty());
  caption.Next();
  detailRowsFollow();
  // The description's locks reach the grids: a version 1 plan keeps its
  // year and its lines, but not its reporting kinds.
  TCoolGrid& grid = *f.GridNo(0);
  TCoolGrid& lines = *f.GridNo(1);
  ASSERT_TRUE(caption.LocateInt("ID", 8160101));
  grid.SetSelectedColumn(grid.ColumnByFieldName("Год"));
  EXPECT_FALSE(grid.ModifyQuery(2));
  grid.SetSelectedColumn(grid.ColumnByFieldName("Отчетность"));
  EXPECT_TRUE(grid.ModifyQuery(2));
  EXPECT_FALSE(grid.ModifyQuery(1));
  EXPECT_FALSE(lines.ModifyQuery(0));
  // Admin mode edits what the locks keep.
  f.SetAdminMode(true);
  grid.SetSelectedColumn(grid.ColumnByFieldName("Год"));
  EXPECT_TRUE(grid.ModifyQuery(2));
  f.SetAdminMode(false);
  ASSERT_TRUE(caption.LocateInt("ID", 8160103));
  grid.SetSelectedColumn(grid.ColumnByFieldName("Год"));
  EXPECT_TRUE(grid.ModifyQuery(2));
  EXPECT_TRUE(grid.ModifyQuery(1));
  EXPECT_TRUE(lines.ModifyQuery(0));
  // A new plan from the navigator gets its key, though the description
  // keeps "ID" from the user.
  ASSERT_TRUE(caption.FieldByName("ID")->ReadOnly());
  bool handled = false;
  f.NavigatorNo(0)->OnClick(f.NavigatorNo(0), nbInsert, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(caption.State(), TDataSetState::dsInsert);
  EXPECT_FALSE(caption.FieldByName("ID")->IsNull());
  EXPECT_TRUE(caption.FieldByName("ID")->ReadOnly());
  caption.Cancel();
  ASSERT_TRUE(caption.LocateInt("ID", 8160103));
  // The authorship column shows its value and hint of the row.
  TColumn* author = grid.ColumnByFieldName("Автор");
  ASSERT_TRUE(author && author->OnGetText && author->OnGetHint);
  std::string text, hint;
  author->OnGetText(author, text);
  author->OnGetHint(author, hint);
  EXPECT_EQ(text, "SYSDBA, SYSDBA");
  EXPECT_EQ(hint, "Создал: SYSDBA\r\nИзменил: SYSDBA");
  // A column without a handbook leaves its edit button to the grid.
  EXPECT_FALSE(f.StdGridHandBookByCol(grid, grid.ColumnByFieldName("Год")));
  // A read-only column never.
  grid.SetSelectedColumn(grid.ColumnByFieldName("Сумма"));
  EXPECT_FALSE(grid.ModifyQuery(2));
}

// The plans' states: what a state lets change in the caption (detail
// number 0) and in the lines (1), and whether lines may be added.
TEST_F(HierarchicalDbTest, TheDocumentStateDecidesWhatMayChange) {
  TaxHierarchical& f = Open("");
  ASSERT_EQ(f.StateMode(), 3);
  EXPECT_EQ(f.BeginState(), 8910011);
  TStaticSet& caption = *f.CaptionSet();
  TCoolGrid& grid = *f.GridNo(0);
  TCoolGrid& lines = *f.GridNo(1);
  ASSERT_TRUE(caption.LocateInt("ID", 8160103));
  ASSERT_FALSE(f.DataSetNo(1)->IsEmpty());
  auto may = [&](TCoolGrid& g, const char* field) {
    g.SetSelectedColumn(g.ColumnByFieldName(field));
    return g.ModifyQuery(2);
  };
  auto inState = [&](const Variant& state) {
    caption.Edit();
    caption.FieldByName("DocStateRef")->SetValue(state);
  };
  // A plan without a state is free.
  ASSERT_TRUE(caption.LocateInt("ID", 8160105));
  EXPECT_TRUE(caption.FieldByName("DocStateRef")->IsNull());
  EXPECT_TRUE(may(grid, "Год"));
  ASSERT_TRUE(caption.LocateInt("ID", 8160103));
  const struct {
    long long State;
    bool Year, Reporting, Event, Quarter, NewLine;
  } kCases[] = {{8910011, true, true, true, true, true},     {8910012, false, true, true, false, false},
                {8910013, false, false, false, false, false}, {8910014, true, true, true, true, true}};
  for (const auto& c : kCases) {
    inState(Variant(c.State));
    EXPECT_EQ(may(grid, "Год"), c.Year) << c.State;
    EXPECT_EQ(may(grid, "Отчетность"), c.Reporting) << c.State;
    EXPECT_TRUE(may(grid, "DocStateRef")) << c.State;
    EXPECT_EQ(may(lines, "Мероприятие"), c.Event) << c.State;
    EXPECT_EQ(may(lines, "Квартал1"), c.Quarter) << c.State;
    EXPECT_EQ(lines.ModifyQuery(0), c.NewLine) << c.State;
    caption.Cancel();
  }
  // Admin mode is above the states.
  inState(Variant(8910013LL));
  f.SetAdminMode(true);
  EXPECT_TRUE(may(grid, "Год"));
  f.SetAdminMode(false);
  caption.Cancel();
  // New plans start in the start state.
  EXPECT_TRUE(grid.ModifyQuery(0));
}

TEST_F(HierarchicalDbTest, DescriptionsThatCannotBeRead) {
  EXPECT_EQ(OpenError("НетТакого"), "Невозможно получить описание интерфейса из удаленного реестра! " + kRoot +
                                        "\\НетТакого");
  Close();
  project_->Registry()->WriteString(kRoot + "\\ПустаяСтруктура", kStructureEntryName, "");
  EXPECT_EQ(OpenError("ПустаяСтруктура"),
            "Невозможно получить описание интерфейса из удаленного реестра! " + kRoot + "\\ПустаяСтруктура");
  Close();
  Describe("БезУровня", "0\tG0\tДокумент\t0\tНетУровня\t0\t\\N\t\t\t0\n", {});
  EXPECT_EQ(OpenError("БезУровня"), "Невозможно получить описание интерфейса из удаленного реестра!");
  Close();
  // A document class without limit settings.
  Describe("БезОграничений", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n", {{"C", CaptionXml(kCaptionColumns)}});
  project_->Registry()->WriteInteger(kRoot + "\\БезОграничений", kDocClassEntryName, 8770003);
  EXPECT_EQ(OpenError("БезОграничений"),
            "TLimitInfo: В реестре нет информации о параметрах ограничения интерфейса (8770003)");
  Close();
  // Something that is no project gives no registry.
  Ptr<TStaticSet> notAProject = Make<TStaticSet>();
  EXPECT_EQ(ErrorOf([&] { GetRegEntry(Ptr<IInterface>(notAProject.get()), kRoot, kStructureEntryName); }),
            "Невозможно получить IRegistry");
}

TEST_F(HierarchicalDbTest, ACaptionWithoutDetailsStandsAlone) {
  Describe("ОдинЗаголовок", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n", {{"C", CaptionXml(kCaptionColumns)}});
  TaxHierarchical& f = Open("ОдинЗаголовок");
  EXPECT_EQ(f.FirstVisibleDetail(), -1);
  EXPECT_FALSE(f.DetailPageControl()->Visible());
  for (int i = 0; i < kHierarchicalDetailCount; ++i) EXPECT_FALSE(f.DetailTabVisible(i));
  EXPECT_EQ(f.CaptionSet()->RecordCount(), 1);
}

TEST_F(HierarchicalDbTest, ControlResultGoesAfterTheStateImage) {
  auto order = [&](const std::string& node, const std::string& columns) {
    Describe(node, "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n", {{"C", CaptionXml(columns)}});
    TaxHierarchical& f = Open(node);
    TCoolGrid& grid = *f.GridNo(0);
    std::string out;
    for (int i = 0; i < grid.ColumnCount(); ++i)
      if (grid.Columns(i)->FieldName == "ControlResult" || grid.Columns(i)->FieldName == "DocStateImage")
        out += grid.Columns(i)->FieldName + " ";
    Close();
    return out;
  };
  EXPECT_EQ(order("ПорядокА", kCaptionColumns), "DocStateImage ControlResult ");
  EXPECT_EQ(order("ПорядокБ", "<Column FieldName=\"DocStateImage\"/><Column FieldName=\"ControlResult\"/>"),
            "DocStateImage ControlResult ");
}

// ---- SQL parameters -----------------------------------------------------------

TEST_F(HierarchicalDbTest, SqlParametersComeFromTheCaption) {
  DescribeStandard("Параметры", CaptionXml(kCaptionColumns));
  TaxHierarchical& f = Open("Параметры");
  // Details 0 and 1 are read with their parameters bound.
  EXPECT_EQ(f.DataSetNo(1)->FieldByName("REF")->AsInteger(), 8820001);
  EXPECT_EQ(f.DataSetNo(1)->FieldByName("NOTE")->AsString(), "м");
  EXPECT_FALSE(f.DetailTabVisible(4));
  struct Case {
    std::string name;
    int detail, kind;
    bool handled;
    std::string value, error;
  };
  const std::string unresolved = "В SQL-запросе для детализации 0 остался необработанный параметр \"X\"";
  for (const Case& c : std::vector<Case>{
           {"pBudget", 0, 0, true, "1", ""},
           {"PBUDGET", -1, 0, true, "1", ""},
           {"pKelv", 0, 0, false, "", ""},
           {"_Номер", 0, 0, true, "N-1", ""},
           {"_Номер", 2, 0, true, "N-1", ""},
           {"_MasterField1", 1, 0, true, "7", ""},   // "_Caption.Вид" of the second key pair
           {"_MasterField0", 1, 0, true, "8820001", ""},
           {"_MasterField0", -1, 3, false, "0", ""},  // the caption has no key pair
           {"_MasterField9", 1, 0, false, "", "В SQL-запросе для детализации 1 остался необработанный параметр "
                                              "\"_MasterField9\""},
           {"X", 0, 0, false, "", unresolved},
           {"X", -1, 0, false, "", ""},        // the caption leaves it
           {"_Нет", 0, 3, false, "", ""},      // a section is left
           {"IsAudit", 0, 0, false, "", ""},
           {"_InnerNumber", 2, 0, true, "", ""},
           {"_InnerNumber", 3, 0, false, "",
            "В SQL-запросе для детализации 3 остался необработанный параметр \"_InnerNumber\""},
       }) {
    TSQLParam p;
    p.Name = c.name;
    p.Kind = c.kind;
    const std::string error = ErrorOf([&] { f.GetSQLParametr(p, c.detail); });
    EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error) << c.name << " " << c.detail;
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.Handled, c.handled) << c.name << " " << c.detail;
    EXPECT_EQ(p.Value, c.value) << c.name << " " << c.detail;
  }
  // In the audit mode a caption field stands for the document's "ID", and
  // the "[$IsAudit ...]" sections are kept.
  f.SetAuditMode(true);
  TSQLParam p;
  p.Name = "_Номер";
  f.GetSQLParametr(p, 0);
  EXPECT_EQ(p.Value, "8820001");
  f.SetScript(1, "[PumpData] {select 1 as ID, 0 as REF, 3 as VID, cast('' [$IsAudit || 'история'] as varchar(40)) as NOTE, "
                 "1.0 as SUMMA, 1.0 as \"AcceptSumma\" from rdb$database}");
  f.OpenDetail(0);
  EXPECT_EQ(f.DataSetNo(1)->FieldByName("NOTE")->AsString(), "история");
  f.SetAuditMode(false);
  f.OpenDetail(0);
  EXPECT_EQ(f.DataSetNo(1)->FieldByName("NOTE")->AsString(), "");
}

TEST_F(HierarchicalDbTest, CaptionTextsAreBoundNeverPasted) {
  // A caption text that would change the statement is a value like any
  // other: the detail reads it back as it stands.
  DescribeStandard("Кавычки", CaptionXml(kCaptionColumns));
  TaxHierarchical& f = Open("Кавычки");
  TStaticSet& caption = *f.CaptionSet();
  const std::string hostile = "x' || (select first 1 rdb$relation_name from rdb$relations) || '";
  caption.Edit();
  caption.FieldByName("Метка")->SetAsString(hostile.substr(0, 20));
  caption.Post();
  f.OpenDetail(0);
  EXPECT_EQ(f.DataSetNo(1)->FieldByName("NOTE")->AsString(), hostile.substr(0, 20));
  // An unknown parameter of a detail stops its reading with the message.
  Close();
  Describe("Неизвестный", "0\tG0\tДокумент\t1\tC\t0\t\\N\t\t\t0\n1\tG1\tПервая\t0\tD1\t1\t0\tID\tREF\t0\n",
           {{"C", CaptionXml(kCaptionColumns)},
            {"D1", DetailXml("", "[PumpData] {select 1 as ID from rdb$database where 1 = ~Чужой}")}});
  EXPECT_EQ(OpenError("Неизвестный"), "В SQL-запросе для детализации 0 остался необработанный параметр \"Чужой\"");
}

// ---- new records and defaults -------------------------------------------------

TEST_F(HierarchicalDbTest, DefaultsOfNewRecordsAndPastes) {
  const std::string defaults =
      "<DefaultValues><DefaulValue Type=\"Init\" FieldName=\"NOTE\" Source=\"GeneralCaption\" Value=\"Номер\"/>"
      "<DefaulValue Type=\"Init\" FieldName=\"VID\" Value=\"5\"/>"
      "<DefaulValue Type=\"Post\" FieldName=\"SUMMA\" Source=\"caption\" Value=\"Сумма\"/></DefaultValues>";
  const std::string captionDefaults =
      "<DefaultValues><DefaulValue Type=\"Init\" FieldName=\"Метка\" Value=\"новая\"/>"
      "<DefaulValue Type=\"Init\" FieldName=\"Вид\" Value=\"9\"/></DefaultValues>"
      "<NotPasteFields>Метка, Вид</NotPasteFields>";
  DescribeStandard("Умолчания", CaptionXml(kCaptionColumns, captionDefaults), defaults);
  TaxHierarchical& f = Open("Умолчания");
  // A detail record: the reference to the caption and Init defaults at
  // once, Post defaults at its post.
  TStaticSet& detail = *f.DataSetNo(1);
  bool handled = false;
  f.NavigatorNo(1)->OnClick(f.NavigatorNo(1), nbInsert, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(detail.FieldByName("REF")->AsInteger(), 8820001);
  EXPECT_EQ(detail.FieldByName("NOTE")->AsString(), "N-1");
  EXPECT_EQ(detail.FieldByName("VID")->AsInteger(), 5);
  EXPECT_TRUE(detail.FieldByName("SUMMA")->IsNull());
  detail.Post();
  EXPECT_DOUBLE_EQ(detail.FieldByName("SUMMA")->AsFloat(), 12.5);
  // A pasted caption record keeps what was pasted until its post; then the
  // fields a paste leaves alone are cleared and take their Init defaults.
  TStaticSet& caption = *f.CaptionSet();
  caption.SetParam("InPasteMode", "1");
  caption.Append();
  caption.FieldByName("Номер")->SetAsString("N-2");
  caption.FieldByName("Метка")->SetAsString("из буфера");
  caption.FieldByName("Вид")->SetAsString("1");
  EXPECT_EQ(caption.FieldByName("Метка")->AsString(), "из буфера");
  caption.Post();
  caption.SetParam("InPasteMode", "");
  EXPECT_EQ(caption.FieldByName("Номер")->AsString(), "N-2");
  EXPECT_EQ(caption.FieldByName("Метка")->AsString(), "новая");
  EXPECT_EQ(caption.FieldByName("Вид")->AsInteger(), 9);
  caption.CancelUpdates();
  Close();
  // A bad source and a missing caption field are named.
  for (const auto& [source, field, error] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Шапка", "Номер", "TaxHierarchical.FillDefaultValues: недопустимый параметр в описании"},
           {"Caption", "НетПоля", "TaxHierarchical.FillDefaultValues: поле \"НетПоля\" в заголовке не найдено"}}) {
    DescribeStandard("Плохое" + source, CaptionXml(kCaptionColumns),
                     "<DefaultValues><DefaulValue Type=\"Init\" FieldName=\"NOTE\" Source=\"" + source +
                         "\" Value=\"" + field + "\"/></DefaultValues>");
    TaxHierarchical& g = Open("Плохое" + source);
    g.DataSetNo(1)->Append();
    EXPECT_EQ(ErrorOf([&] { g.FillDefaultValues(*g.GetDetailInfo(0), dvtInit); }), error);
    g.DataSetNo(1)->Cancel();
    Close();
  }
}

// ---- rules, sums and control results -------------------------------------------

TEST_F(HierarchicalDbTest, RulesOfTheForm) {
  DescribeStandard("Правила", CaptionXml(kCaptionColumns + "<Column FieldName=\"Вид\" CheckBox=\"True\"/>"));
  TaxHierarchical& f = Open("Правила");
  // A check box over an integer: checked by 1 only, writes 1 or 0, no text.
  TCoolGrid& captions = *f.GridNo(0);
  TColumn* kind = captions.ColumnByFieldName("Вид");
  ASSERT_TRUE(kind && (kind->Options & coCheckBox));
  EXPECT_EQ(captions.CellCheckState(0, kind), 0);  // 7
  ASSERT_TRUE(captions.SetCellCheckState(0, kind, 1));
  EXPECT_EQ(f.CaptionSet()->FieldByName("Вид")->AsInteger(), 1);
  EXPECT_EQ(captions.CellCheckState(0, kind), 1);
  ASSERT_TRUE(captions.SetCellCheckState(0, kind, 0));
  EXPECT_EQ(f.CaptionSet()->FieldByName("Вид")->AsInteger(), 0);
  std::string cell = "x";
  kind->OnGetText(kind, cell);
  EXPECT_EQ(cell, "");
  f.CaptionSet()->Cancel();
  TColumn* sum = f.GridNo(0)->ColumnByFieldName("Сумма");
  ASSERT_TRUE(sum);
  sum->Options |= coEditable;
  EXPECT_TRUE(f.CanModifyColumn(sum));
  // Admin mode (the caption grid's menu item) lets a visible editable
  // column be edited; a hidden one never.
  EXPECT_FALSE(f.AdminMode());
  f.AdminModeItem()->Click();
  EXPECT_TRUE(f.AdminMode());
  EXPECT_TRUE(f.AdminModeItem()->Checked());
  EXPECT_TRUE(f.CanModifyColumn(sum));
  sum->Options |= coHidden;
  EXPECT_FALSE(f.CanModifyColumn(sum));
  sum->Options &= ~static_cast<unsigned>(coHidden);
  f.AdminModeItem()->Click();
  EXPECT_FALSE(f.AdminMode());
  EXPECT_FALSE(f.CanModifyColumn(nullptr));
  // Named classifiers: "OKDP" and "TenderObjects" take any code, Null is
  // valid for all.
  EXPECT_EQ(NamedClsType("kesr"), 7);
  EXPECT_EQ(NamedClsType("НетТакого"), -1);
  EXPECT_TRUE(f.CheckNamedClsCode("OKDP", Variant("что угодно")));
  EXPECT_TRUE(f.CheckNamedClsCode("tenderobjects", Variant("1")));
  EXPECT_TRUE(f.CheckNamedClsCode("НетТакого", Variant::Null()));
  EXPECT_FALSE(f.CheckNamedClsCode("НетТакого", Variant("1")));
  // The workplace's classifiers check their codes; one it does not keep
  // cannot be checked.
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project_->QueryManager());
  auto kesr = Make<TStaticSet>();
  kesr->Open();
  qm->LoadInto(*kesr, "select first 1 Code from KESR order by ID", nullptr);
  ASSERT_GT(kesr->VisibleCount(), 0);
  EXPECT_TRUE(f.CheckNamedClsCode("KESR", Variant(" " + kesr->Value(0, 0).AsString() + " ")));
  EXPECT_FALSE(f.CheckNamedClsCode("KESR", Variant("нет такого кода")));
  EXPECT_TRUE(f.CheckNamedClsCode("OKATO", Variant("45000000")));
  EXPECT_EQ(ErrorOf([&] { f.RecordLockDate(nullptr); }), "RecordLockDate. DataSet=nil");
  EXPECT_FALSE(f.RecordLockDate(f.CaptionSet()));
  // A hidden detail page ignores lock errors.
  EXPECT_TRUE(f.GetObjProp(f.DataSetNo(5), "$LocksIgnoreErrors").AsBool());
  EXPECT_FALSE(f.GetObjProp(f.DataSetNo(1), "$locksignoreerrors").AsBool());
  EXPECT_EQ(ErrorOf([&] { f.HiddenColumnByField(*f.GridNo(0), "Нет", false); }),
            "Ошибка в модуле: TaxTender.HiddenColumnByField: столбец с именем поля \"Нет\" не найден");
  // While the caption record is deleted its details take no changes.
  TColumn* note = f.GridNo(1)->ColumnByFieldName("NOTE");
  ASSERT_TRUE(note);
  note->Options |= coEditable;
  EXPECT_TRUE(f.CanModifyColumn(note));
  f.CaptionSet()->SetUpdateRecordTypes(15);
  f.CaptionSet()->Delete();
  ASSERT_EQ(f.CaptionSet()->UpdateStatus(), usDeleted);
  EXPECT_FALSE(f.CanModifyColumn(note));
  EXPECT_EQ(ErrorOf([&] { f.DataSetNo(1)->Edit(); }), "Операция невыполнима в настоящий момент");
  EXPECT_EQ(ErrorOf([&] { f.DataSetNo(1)->Append(); }), "Операция невыполнима в настоящий момент");
  f.CaptionSet()->CancelUpdates();
  EXPECT_EQ(f.CanAction(kActionMenuCommand, AutoVariant()), true);
}

// The form's scripts hear of its levels and of the operations on its
// tables; a script's error before an operation refuses it.
TEST_F(HierarchicalDbTest, EventsReachTheFormsScripts) {
  DescribeStandard("События", CaptionXml(kCaptionColumns));
  const std::string folder = kRoot + "\\События\\";
  Ptr<IDravoScriptExecutor> scripts = project_->ScriptExecutor();
  ASSERT_TRUE(scripts);
  std::vector<std::string> heard;
  auto text = [](const Variant& args) {
    std::string out;
    for (int i = args.ArrayLow(); i <= args.ArrayHigh() && i < args.ArrayLow() + 4; ++i)
      out += (out.empty() ? "" : ",") + args.At(i).AsString();
    return out;
  };
  bool refuse = false;
  std::string captionNumber;
  scripts->RegisterRoutine(folder + "НаИнициализациюПредставления", [&](Variant& args) {
    heard.push_back("view " + text(args));
    throw Exception("ошибка скрипта представления");
    return Variant();
  });
  scripts->RegisterRoutine(folder + "НаОперациюСТаблицейПредставления", [&](Variant& args) {
    heard.push_back("before " + text(args));
    auto adapter = Query<TDataSetAdapter>(args.At(args.ArrayLow() + 4).AsInterface());
    captionNumber = adapter && adapter->DataSet() ? adapter->DataSet()->FieldByName("Номер")->AsString() : "";
    if (refuse) throw Exception("Удаление запрещено скриптом");
    return Variant();
  });
  scripts->RegisterRoutine(folder + "НаОперациюСТаблицей", [&](Variant& args) {
    heard.push_back("after " + text(args));
    return Variant();
  });
  TaxHierarchical& f = Open("События");
  // The errors of the level's event are the script's own business.
  EXPECT_NE(std::find(heard.begin(), heard.end(), "view -1,C,1"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "view 1,D2,1"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "after 2,-1,1"), heard.end());
  heard.clear();
  TStaticSet& lines = *f.DataSetNo(1);
  lines.Append();
  lines.FieldByName("NOTE")->SetAsString("строка");
  lines.Post();
  EXPECT_EQ(heard, (std::vector<std::string>{"before 1,0,7,D1"}));
  EXPECT_EQ(captionNumber, "N-1");
  heard.clear();
  refuse = true;
  TStaticSet& caption = *f.CaptionSet();
  EXPECT_EQ(ErrorOf([&] { caption.Delete(); }), "Удаление запрещено скриптом");
  EXPECT_EQ(caption.RecordCount(), 1);
  EXPECT_EQ(heard, (std::vector<std::string>{"before 1,-1,5,C"}));
  for (const char* name : {"НаИнициализациюПредставления", "НаОперациюСТаблицейПредставления", "НаОперациюСТаблицей"})
    scripts->UnregisterRoutine(folder + name);
}

// The signature button: for a document class that is signed (NeedEDS 1)
// where the workplace has a signing provider (context entry 28).
TEST_F(HierarchicalDbTest, TheSignatureButtonFollowsTheSigningProvider) {
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project_->QueryManager());
  ASSERT_TRUE(qm);
  auto sql = [&](const std::string& text) { ASSERT_TRUE(qm->ProcessQuery(false, text)) << text; };
  // The demo's plans are not signed.
  sql("insert into HostSettings (ObjectID, SettingNo, SettingValue) values (-1, 28, 'Демо-провайдер')");
  EXPECT_EQ(PrjContextValue(project_.get(), kContextSignAlias).AsString(), "Демо-провайдер");
  EXPECT_FALSE(Open("").SignButton()->Visible());
  Close();
  sql("update DocumentTypes set NeedEDS = 1 where ID = 8910001");
  EXPECT_TRUE(Open("").SignButton()->Visible());
  Close();
  // The test's descriptions have no document class.
  DescribeStandard("Подпись", CaptionXml(kCaptionColumns));
  EXPECT_FALSE(Open("Подпись").SignButton()->Visible());
  Close();
  sql("delete from HostSettings where ObjectID = -1 and SettingNo = 28");
  EXPECT_FALSE(Open("").SignButton()->Visible());
  sql("update DocumentTypes set NeedEDS = 0 where ID = 8910001");
  EXPECT_EQ(PrjContextValue(project_.get(), kContextCurrentBudget).AsInt64(), project_->CurrentBudget());
}

// A link with the disagreement option draws its field blue while it
// differs from the handbook's value for the main field.
TEST_F(HierarchicalDbTest, DisagreeingLinkedFieldsAreBlue) {
  Describe("Расхождение", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
           {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"YS\" Type=\"Integer\"/>"
                  "<Field Name=\"YSName\" Type=\"String\" Size=\"255\"/></DataSet><Grid Editing=\"True\">"
                  "<Column FieldName=\"YS\"/><Column FieldName=\"YSName\"/></Grid><SQLScript><SelectRoot>[PumpData] "
                  "{select 1 as ID, 8770801 as YS, cast('Численность учащихся' as varchar(255)) as YSName from rdb$database "
                  "union all select 2, 8770801, 'численность УЧАЩИХСЯ' from rdb$database "
                  "union all select 3, 8770801, 'Площадь зданий' from rdb$database "
                  "union all select 4, 8770801, null from rdb$database}</SelectRoot></SQLScript>"
                  "<LinkedFields><LinkedField Type=\"HandBook\" ParentName=\"YS\" HBTable=\"YardSticks\" HBID=\"1\" "
                  "HBTitle=\"Показатели\"><Link Kind=\"NAME\" Name=\"YSName\" Options=\"loShowDifference, "
                  "loChangeOnlyNull\"/></LinkedField></LinkedFields></Interface>"}});
  TaxHierarchical& f = Open("Расхождение");
  TStaticSet& rows = *f.CaptionSet();
  TColumn* name = f.GridNo(0)->ColumnByFieldName("YSName");
  ASSERT_TRUE(name && name->OnGetDrawInfo);
  std::vector<bool> blue;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TCellDrawInfo cell;
    name->OnGetDrawInfo(name, cell);
    blue.push_back(cell.TextColor == clBlue);
  }
  // The empty name took the handbook's on reading.
  EXPECT_EQ(blue, (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(f.GridNo(0)->ColumnByFieldName("YS")->OnGetDrawInfo);
  // The handbook is read once per record and value, not at every drawing,
  // until the data changes.
  const int reads = f.DrawValueReads();
  EXPECT_GE(reads, 3);
  for (int round = 0; round < 3; ++round)
    for (rows.First(); !rows.Eof(); rows.Next()) {
      TCellDrawInfo cell;
      name->OnGetDrawInfo(name, cell);
    }
  EXPECT_EQ(f.DrawValueReads(), reads);
  rows.First();
  rows.Edit();
  rows.FieldByName("YSName")->SetAsString("Другое имя");
  rows.Post();
  TCellDrawInfo changed;
  name->OnGetDrawInfo(name, changed);
  EXPECT_EQ(changed.TextColor, clBlue);
  EXPECT_EQ(f.DrawValueReads(), reads + 1);
  rows.CancelUpdates();
  // After the handbook of the field the workplace hears that the form is
  // back in front.
  Ptr<IParamsCollection> params = NewParamsPanel(false);
  project_->SetService(kParamsCollectionService, Ptr<IInterface>(params));
  Ptr<IWorkPlaceNotif> notif = Query<IWorkPlaceNotif>(params);
  ASSERT_TRUE(notif);
  // The form asks the project's panel by the frame's identifier of it.
  Ptr<IInterface> frame;
  EXPECT_EQ(QueryInterface(params.get(), kFrameParamsCollectionIid, frame), kOk);
  EXPECT_EQ(Query<IParamsCollection>(frame).get(), params.get());
  EXPECT_EQ(f.FrameParamsCollection().get(), params.get());
  std::vector<std::pair<int, int>> heard;
  notif->SetWorkPlaceHandler([&](int kind, int value) { heard.emplace_back(kind, value); });
  rows.First();
  EXPECT_TRUE(f.StdGridHandBookByCol(*f.GridNo(0), f.GridNo(0)->ColumnByFieldName("YS")));
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, wpnActivate}}));
  project_->SetService(kParamsCollectionService, nullptr);
}

// A named-classifier field: its ellipsis chooses a record of the
// classifier and writes its code; a code the classifier lacks is refused.
TEST_F(HierarchicalDbTest, NamedClassifierFields) {
  Describe("Классификатор", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
           {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/>"
                  "<Field Name=\"Статья\" Type=\"String\" Size=\"30\" ClsName=\"kesr\"/></DataSet>"
                  "<Grid Editing=\"True\"><Column FieldName=\"Статья\"/></Grid><SQLScript><SelectRoot>[PumpData] "
                  "{select 1 as ID, cast(null as varchar(30)) as \"Статья\" from rdb$database}</SelectRoot></SQLScript>"
                  "</Interface>"}});
  EXPECT_NE(ErrorOf([&] {
              Describe("КлассификаторЧисло", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
                       {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\" ClsName=\"KESR\"/></DataSet>"
                              "<Grid/></Interface>"}});
              Open("КлассификаторЧисло");
            }).find("классификатор KESR у поля ID, которое не строка"),
            std::string::npos);
  Close();
  TaxHierarchical& f = Open("Классификатор");
  EXPECT_EQ(f.CaptionLevel()->NamedClsName("статья"), "kesr");
  TCoolGrid& grid = *f.GridNo(0);
  TColumn* column = grid.ColumnByFieldName("Статья");
  ASSERT_TRUE(column);
  EXPECT_EQ(column->ButtonStyle, cbsEllipsis);
  Ptr<TImplQueryManager> qm = Query<TImplQueryManager>(project_->QueryManager());
  auto kesr = Make<TStaticSet>();
  kesr->Open();
  qm->LoadInto(*kesr, "select first 1 ID, Code from KESR order by ID", nullptr);
  ASSERT_GT(kesr->VisibleCount(), 0);
  TStaticSet& caption = *f.CaptionSet();
  DialogPicks::Clear();
  DialogPicks::Push(kesr->Value(0, "ID").AsInt64());
  EXPECT_TRUE(f.StdGridHandBookByCol(grid, column));
  EXPECT_EQ(caption.FieldByName("Статья")->AsString(), Trim(kesr->Value(0, "CODE").AsString()));
  // Its hint is the record's name.
  std::string hint;
  column->OnGetHint(column, hint);
  EXPECT_EQ(hint, "Заработная плата");
  EXPECT_EQ(ErrorOf([&] { caption.FieldByName("Статья")->SetAsString("нет такого"); }),
            "Неверное значение классификатора.");
  caption.FieldByName("Статья")->Clear();
  caption.Cancel();
  DialogPicks::Clear();
}

TEST_F(HierarchicalDbTest, SumsAndControlResults) {
  // Summing on the caption page adds detail 1's "SUMMA" (elsewhere) or
  // detail 0's "AcceptSumma" (purchase requests).
  DescribeStandard("Суммы", CaptionXml(kCaptionColumns));
  TaxHierarchical& f = Open("Суммы");
  std::string text = f.CalcTotal(true);
  EXPECT_EQ(text.rfind("Сумма по выделенным документам:\n\r\n\r", 0), 0u) << text;
  EXPECT_NE(text.find("Сумма: 12.50 p.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SUMMA: 5.00 p.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("AcceptSumma"), std::string::npos) << text;
  f.CaptionSet()->Edit();
  EXPECT_EQ(ErrorOf([&] { f.CalcTotal(true); }), "Операция невыполнима в настоящий момент");
  f.CaptionSet()->Cancel();
  // Control results take their numbers from the caption and find it.
  TStaticSet& results = f.ControlResult();
  results.Append();
  results.FieldByName("ID")->SetAsString("8820001");
  results.FieldByName("ControlMessage")->SetAsString("Сумма не сходится");
  results.Post();
  f.FillControlResultNumbers();
  EXPECT_EQ(results.FieldByName("Number")->AsString(), "N-1");
  EXPECT_TRUE(f.ControlResultPanel()->Visible());
  EXPECT_GE(f.ControlResultPanel()->Height(), 60);
  EXPECT_TRUE(f.LocateControlResult());
  Close();
  DescribeStandard("ЗаявкиНаЗакупку", CaptionXml(kCaptionColumns));
  TaxHierarchical& g = Open("ЗаявкиНаЗакупку");
  text = g.CalcTotal(true);
  EXPECT_NE(text.find("AcceptSumma: 4.00 p.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SUMMA: 5.00"), std::string::npos) << text;
  Close();
  // The demo's plans: the selected ones, else the current one; on the
  // lines' page the lines.
  TaxHierarchical& d = Open("");
  TStaticSet& plans = *d.CaptionSet();
  TCoolGrid& grid = *d.GridNo(0);
  ASSERT_TRUE(plans.LocateInt("ID", 8160103));
  EXPECT_NE(d.CalcTotal(true).find("Сумма, руб.: 120 000.00 p.\r\n"), std::string::npos);
  EXPECT_NE(d.CalcTotal(false).find("Сумма, руб.: 60 000.00 p.\r\nI квартал: 0.00 p.\r\n"), std::string::npos)
      << d.CalcTotal(false);
  grid.SelectBookmark(plans.GetBookmark());
  ASSERT_TRUE(plans.LocateInt("ID", 8160101));
  grid.SelectBookmark(plans.GetBookmark());
  text = d.CalcTotal(true);
  EXPECT_NE(text.find("Сумма, руб.: 220 000.00 p.\r\n"), std::string::npos) << text;
  // The cursor and the lines it shows come back.
  EXPECT_EQ(plans.FieldByName("ID")->AsInteger(), 8160101);
  EXPECT_EQ(d.DataSetNo(1)->RecordCount(), 1);
  d.GridNo(1)->SelectAll();
  EXPECT_NE(d.CalcTotal(false).find("Сумма, руб.: 100 000.00 p.\r\n"), std::string::npos);
}

// ---- stored attributes, the user's layouts, budgets and masks -------------------

// The plans' note stands for a stored attribute: the state lets it change
// by the container the attribute manager names for its tag.
TEST_F(HierarchicalDbTest, StoredAttributesChangeByTheirContainer) {
  TaxHierarchical& f = Open("");
  ASSERT_EQ(f.StateMode(), 3);
  EXPECT_EQ(f.CaptionLevel()->FieldAttributeSet("примечание"), kThisAttrSet);
  EXPECT_EQ(f.CaptionLevel()->FieldTag("Примечание"), 8930001);
  EXPECT_EQ(f.CaptionLevel()->FieldAttributeSet("Год"), "");
  TStaticSet& caption = *f.CaptionSet();
  TCoolGrid& grid = *f.GridNo(0);
  auto may = [&](const char* field) {
    grid.SetSelectedColumn(grid.ColumnByFieldName(field));
    return grid.ModifyQuery(2);
  };
  auto inState = [&](long long state) {
    caption.Edit();
    caption.FieldByName("DocStateRef")->SetValue(Variant(state));
  };
  ASSERT_TRUE(caption.LocateInt("ID", 8160103));
  // A plan awaiting approval keeps its year; the notes' container may change.
  inState(8910012);
  EXPECT_FALSE(may("Год"));
  EXPECT_TRUE(may("Примечание"));
  caption.Cancel();
  inState(8910013);
  EXPECT_FALSE(may("Примечание"));
  caption.Cancel();
  inState(8910011);
  EXPECT_TRUE(may("Примечание"));
  caption.Cancel();
  // Without a container the field goes by its own name.
  Ptr<IStoredAttrManager> attrs = project_->GetServiceAs<IStoredAttrManager>(kStoredAttrManagerService);
  ASSERT_TRUE(attrs);
  EXPECT_EQ(attrs->ObjectAttribute(8930001, kAttrContainerName), "Примечания");
  attrs->SetObjectAttribute(8930001, kAttrContainerName, "");
  inState(8910012);
  EXPECT_FALSE(may("Примечание"));
  caption.Cancel();
  attrs->SetObjectAttribute(8930001, kAttrContainerName, "Примечания");
  // Named sets; names that would reach other nodes are no names.
  attrs->SetSetAttribute("Суммы", "Маска", "0.00");
  EXPECT_EQ(attrs->SetAttribute("суммы", "маска"), "0.00");
  EXPECT_EQ(attrs->AttributeSetNames(), (std::vector<std::string>{"Суммы"}));
  EXPECT_EQ(attrs->SetAttribute("..\\..\\Интерфейсы", kStructureEntryName), "");
  EXPECT_EQ(attrs->SetAttribute("..", "8930001"), "");
  EXPECT_EQ(attrs->ObjectAttribute(8930001, "..\\" + std::string(kAttrContainerName)), "");
  EXPECT_NE(ErrorOf([&] { attrs->SetObjectAttribute(1, "a\\b", "x"); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { attrs->SetSetAttribute("a/b", "x", "y"); }), "(no error)");
  // The form cannot say what may change without the manager.
  project_->SetService(kStoredAttrManagerService, nullptr);
  EXPECT_EQ(ErrorOf([&] { f.CanModifyColumn(grid.ColumnByFieldName("Год")); }),
            "TaxHierarchical.CanModifyColumn: не возможно получуть IStoredAttrManager");
  OfferStoredAttrManager(*project_);
  EXPECT_TRUE(f.CanModifyColumn(grid.ColumnByFieldName("Год")));
  Close();
  // A tag is a whole number.
  for (const std::string& tag : {std::string("x1"), std::string("99999999999999999999"), std::string("1 2")}) {
    Describe("ПлохойТег", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
             {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"A\" Type=\"String\" "
                    "Size=\"9\" AttributeSet=\"ThisAttr\" Tag=\"" + tag + "\"/></DataSet><Grid/></Interface>"}});
    EXPECT_NE(OpenError("ПлохойТег").find("DataSet: недопустимый Tag " + tag + " поля A"), std::string::npos) << tag;
    Close();
  }
}

// The grids' layouts are the user's: stored when the form closes, read
// when it opens, each description under its own node.
TEST_F(HierarchicalDbTest, GridLayoutsStayForTheUser) {
  const std::string login = project_->CurrentUserLogin();
  ASSERT_FALSE(login.empty());
  DescribeStandard("Раскладка", CaptionXml(kCaptionColumns + "<Column FieldName=\"Вид\" Visible=\"False\"/>"));
  TaxHierarchical& f = Open("Раскладка");
  EXPECT_EQ(f.GetRegStdRootKey(), "Формы\\TaxHierarchical\\G0\\0");
  TCoolGrid& grid = *f.GridNo(0);
  grid.ColumnByFieldName("Метка")->Width = 217;
  grid.MoveColumn(grid.ColumnByFieldName("Метка"), 0);
  Close();
  Ptr<IRegistryNode> node =
      project_->Registry()->OpenNode("Толвар\\Пользователи\\" + login + "\\Формы\\TaxHierarchical\\G0\\0");
  ASSERT_TRUE(node);
  ASSERT_TRUE(node->EntryExists("cgCaptions"));
  EXPECT_TRUE(node->EntryExists("cgDetail"));
  TaxHierarchical& g = Open("Раскладка");
  EXPECT_EQ(g.GridNo(0)->Columns(0)->FieldName, "Метка");
  EXPECT_EQ(g.GridNo(0)->Columns(0)->Width, 217);
  Close();
  // A stored layout never shows what the form hides; an unreadable one
  // is left alone.
  for (const std::string& stored : {std::string("1;Вид,Вид,50,1,0;Метка,Метка,99,1,0"), std::string("\x01;,,;;\xff,"),
                                    std::string(5000, ';')}) {
    node->GetEntry("cgCaptions")->SetString(stored);
    TaxHierarchical& h = Open("Раскладка");
    TColumn* kind = h.GridNo(0)->ColumnByFieldName("Вид");
    ASSERT_TRUE(kind);
    EXPECT_FALSE(kind->Visible());
    Close();
  }
  // Another description starts from its own.
  DescribeStandard("РаскладкаДругая", CaptionXml(kCaptionColumns));
  project_->Registry()->WriteData(kRoot + "\\РаскладкаДругая", kStructureEntryName,
                                  kStreamHead + "0\tG9\tДокумент\t0\tC\t0\t\\N\t\t\t0\n");
  TaxHierarchical& other = Open("РаскладкаДругая");
  EXPECT_EQ(other.GridNo(0)->Columns(0)->FieldName, "Номер");
}

// With the budget switch on, a new record of a grid that hides its
// "BudgetRef" takes the current budget; a named classifier shows its
// code through the workplace's mask of its classifier.
TEST_F(HierarchicalDbTest, BudgetOfNewRecordsAndClassifierMasks) {
  auto describe = [&](const std::string& node, const std::string& budgetColumn) {
    Describe(node, "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
             {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"BudgetRef\" Type=\"Integer\"/>"
                    "<Field Name=\"Статья\" Type=\"String\" Size=\"30\" ClsName=\"KESR\"/></DataSet><Grid Editing=\"True\">"
                    "<Column FieldName=\"Статья\"/>" + budgetColumn + "</Grid><SQLScript><SelectRoot>[PumpData] {select 1 as ID, "
                    "0 as BudgetRef, cast('211' as varchar(30)) as \"Статья\" from rdb$database}</SelectRoot></SQLScript>"
                    "</Interface>"}});
  };
  const std::int64_t keep = project_->CurrentBudget();
  project_->SetCurrentBudget(8930077);
  SystemProperties::Set("Классификаторы.Маска.7", "9.9.9");
  const std::string hidden = "<Column FieldName=\"BudgetRef\" Visible=\"False\"/>";
  const struct {
    std::string Node, Column;
    bool Switch;
    std::int64_t Budget;
    bool Takes;
  } kCases[] = {{"БюджетСкрыт", hidden, true, 8930077, true},
                {"БюджетВиден", "<Column FieldName=\"BudgetRef\"/>", true, 8930077, false},
                {"БюджетВыкл", hidden, false, 8930077, false},
                {"БюджетНет", hidden, true, -1, false}};
  for (const auto& c : kCases) {
    describe(c.Node, c.Column);
    project_->Registry()->WriteBool(kRoot + "\\" + c.Node, kBudgetSwitchEntryName, c.Switch);
    project_->SetCurrentBudget(c.Budget);
    TaxHierarchical& f = Open(c.Node);
    EXPECT_EQ(f.BudgetSwitch(), c.Switch) << c.Node;
    TStaticSet& caption = *f.CaptionSet();
    auto* code = dynamic_cast<TNamedClsField*>(caption.FieldByName("Статья"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->DisplayFormat(), "9.9.9");
    EXPECT_EQ(f.GridNo(0)->CellText(0, f.GridNo(0)->ColumnByFieldName("Статья")).rfind("2.1.1", 0), 0u)
        << f.GridNo(0)->CellText(0, f.GridNo(0)->ColumnByFieldName("Статья"));
    bool handled = false;
    f.NavigatorNo(0)->OnClick(f.NavigatorNo(0), nbInsert, handled);
    ASSERT_EQ(caption.State(), TDataSetState::dsInsert) << c.Node;
    TField* budget = caption.FieldByName("BudgetRef");
    if (c.Takes) EXPECT_EQ(budget->AsLargeInt(), c.Budget) << c.Node;
    else EXPECT_TRUE(budget->IsNull()) << c.Node;
    caption.Cancel();
    Close();
  }
  SystemProperties::Set("Классификаторы.Маска.7", "");
  project_->SetCurrentBudget(keep);
}

// The caption's reading goes through the workplace's optimiser of value
// lists: a list longer than the database compares with in one go is read.
TEST_F(HierarchicalDbTest, TheCaptionsListsAreOptimised) {
  std::string items;
  for (int i = 0; i <= 1700; ++i) items += (i ? "," : "") + std::to_string(i);
  Describe("Списки", "0\tG0\tДокумент\t0\tC\t0\t\\N\t\t\t0\n",
           {{"C", "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/></DataSet><Grid Editing=\"True\">"
                  "<Column FieldName=\"ID\"/></Grid><SQLScript><SelectRoot>[PumpData] {select r.rdb$relation_id as ID "
                  "from rdb$database r where r.rdb$relation_id in (" + items + "," + items +
                  ") and 1 = 1}</SelectRoot></SQLScript></Interface>"}});
  TaxHierarchical& f = Open("Списки");
  EXPECT_EQ(f.CaptionSet()->RecordCount(), 1);
}

// A document of a closed period keeps its data and rows; the closing day
// itself is closed, a null date is open, an administrator is above it.
TEST_F(HierarchicalDbTest, ClosedPeriodsLockTheirDocuments) {
  Ptr<IQueryManager> qm = project_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
  ASSERT_TRUE(qm);
  qm->QM_BeginUpdates();
  qm->QM_Execute("insert into ClosedPeriods (ID, BudgetRef, DocClass, LockDate) values (8940001, null, 8940099, "
                 "'2025-12-31')", {}, nullptr);
  // Another budget's period: not this workplace's.
  qm->QM_Execute("insert into ClosedPeriods (ID, BudgetRef, DocClass, LockDate) values (8940002, 8940098, null, "
                 "'2030-12-31')", {}, nullptr);
  ASSERT_TRUE(qm->QM_EndUpdates());
  project_->Registry()->WriteData(kLimitSettingsPath, "8940099",
                                  "VTDATASET 1\nParamTab:I\tFieldName:S\tRequired:I\tVisible:I\tDefaultVisible:I\t"
                                  "ModifyType:I\n1\tСумма\t0\t1\t1\t0\n");
  const std::string caption =
      "<Interface><DataSet><Field Name=\"ID\" Type=\"Integer\"/><Field Name=\"Дата\" Type=\"Date\"/>"
      "<Field Name=\"Сумма\" Type=\"Float\"/></DataSet><Grid Editing=\"True\"><Column FieldName=\"Дата\"/>"
      "<Column FieldName=\"Сумма\"/></Grid><SQLScript><SelectRoot>[PumpData] {select 1 as ID, cast('2025-06-30' as "
      "date) as \"Дата\", 1.0 as \"Сумма\" from rdb$database union all select 2, cast('2026-01-15' as date), 2.0 "
      "from rdb$database union all select 3, cast('2025-12-31' as date), 3.0 from rdb$database union all select 4, "
      "null, 4.0 from rdb$database}</SelectRoot></SQLScript>LOCK</Interface>";
  auto describe = [&](const std::string& node, const std::string& lock) {
    std::string xml = caption;
    xml.replace(xml.find("LOCK"), 4, lock);
    Describe(node, "0\tG0\tДокумент\t1\tC\t0\t\\N\t\t\t0\n1\tG1\tСтроки\t0\tD1\t1\t0\tID\tREF\t0\n",
             {{"C", xml},
              {"D1", DetailXml("", "[PumpData] {select 1 as ID, cast(~_ID as integer) as REF, 3 as VID, 'x' as NOTE, "
                                   "1.0 as SUMMA, 1.0 as \"AcceptSumma\" from rdb$database}")}});
    project_->Registry()->WriteInteger(kRoot + "\\" + node, kDocClassEntryName, 8940099);
  };
  describe("Закрытие", "<LockDateField>Дата</LockDateField>");
  describe("ЗакрытиеБезПоля", "");
  const std::string refused = "Документ: документ относится к закрытому периоду";
  {
    TaxHierarchical& f = Open("Закрытие");
    ASSERT_EQ(f.DocClass(), 8940099);
    TStaticSet& docs = *f.CaptionSet();
    EXPECT_EQ(ErrorOf([&] { f.RecordLockDate(nullptr); }), "RecordLockDate. DataSet=nil");
    const std::vector<std::pair<int, bool>> cases = {{1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto& [id, locked] : cases) {
      ASSERT_TRUE(docs.LocateInt("ID", id));
      EXPECT_EQ(f.RecordLockDate(&docs), locked) << id << " " << docs.FieldByName("Дата")->AsString();
      EXPECT_EQ(f.RecordLockDate(f.DataSetNo(1)), locked) << id;
    }
    // Locked: no edit, no delete, no new rows of its details; the grids
    // offer none.
    ASSERT_TRUE(docs.LocateInt("ID", 1));
    auto offers = [&](TCoolGrid& grid, int kind) {
      bool allowed = true;
      grid.OnModifyQuery(&grid, kind, allowed);
      return allowed;
    };
    EXPECT_FALSE(offers(*f.GridNo(0), 1));
    EXPECT_FALSE(offers(*f.GridNo(0), 2));
    EXPECT_TRUE(offers(*f.GridNo(0), 0));
    EXPECT_FALSE(offers(*f.GridNo(1), 0));
    EXPECT_EQ(ErrorOf([&] { docs.Edit(); }), refused);
    EXPECT_EQ(ErrorOf([&] { docs.Delete(); }), refused);
    EXPECT_EQ(ErrorOf([&] { f.DataSetNo(1)->Edit(); }), refused);
    EXPECT_EQ(ErrorOf([&] { f.DataSetNo(1)->Append(); }), refused);
    EXPECT_EQ(docs.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(docs.UpdatesPending());
    // Open: edited, but not moved into the closed period.
    ASSERT_TRUE(docs.LocateInt("ID", 2));
    EXPECT_TRUE(offers(*f.GridNo(0), 1));
    EXPECT_TRUE(offers(*f.GridNo(1), 0));
    docs.Edit();
    docs.FieldByName("Сумма")->SetAsFloat(20);
    docs.Post();
    docs.Edit();
    docs.FieldByName("Дата")->SetAsString("01.05.2025");
    EXPECT_EQ(ErrorOf([&] { docs.Post(); }), refused);
    docs.Cancel();
    // A new document is not the current one's.
    docs.Append();
    docs.Cancel();
    docs.CancelUpdates();
    // An administrator changes closed documents too.
    f.SetDefaultAccess(kAdminRightName, "1");
    ASSERT_TRUE(docs.LocateInt("ID", 1));
    EXPECT_FALSE(f.RecordLockDate(&docs));
    docs.Edit();
    docs.Cancel();
    Close();
  }
  // Without the lock-date field nothing is locked.
  TaxHierarchical& g = Open("ЗакрытиеБезПоля");
  ASSERT_TRUE(g.CaptionSet()->LocateInt("ID", 1));
  EXPECT_FALSE(g.RecordLockDate(g.CaptionSet()));
  g.CaptionSet()->Edit();
  g.CaptionSet()->Cancel();
}

}  // namespace
}  // namespace vt::la::hierarchical_test
