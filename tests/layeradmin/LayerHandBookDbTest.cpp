// The layer handbook and the enumerations on the demo database, and the
// master/detail base under them: the tree of layer types and its layers,
// the flat list, the detail numbering, the read-only handbook, the modal
// pick; the enumerations saved through their scripts in one transaction.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/layeradmin/LayerHandBook.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostQueryManager.h"
#include "platform/host/MasterDetail.h"
#include "platform/host/ModalForms.h"
#include "platform/host/Project.h"
#include "support/LayersLibrary.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The values of a field over the rows in view.
std::vector<std::string> Column(TStaticSet& ds, const char* field) {
  std::vector<std::string> out;
  for (int i = 0; i < ds.RecordCount(); ++i) out.push_back(ds.Value(i, field).AsString());
  return out;
}

// A form on the base with two detail pages.
class TTwoDetails : public TaxMaster2Detail {
 public:
  TTwoDetails() : TaxMaster2Detail(nullptr) {}
  void GetAxInfo(TGuid& clsid) override { clsid = TGuid::Parse("{8683A000-0000-4000-8000-000000000001}"); }
};

class LayerHandBookDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("layerhandbook"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    ScriptedDialogs()->Reset();
    SetDialogs(ScriptedDialogs());
    DialogPicks::Clear();
    TProjectConfig config;
    config.Database = dbtest::SettingsFor(path_);
    config.UserLogin = "ivanov";
    project_ = OpenDatabaseProject(config);
  }
  void TearDown() override {
    DialogPicks::Clear();
    ScriptedDialogs()->Reset();
    project_ = nullptr;
  }
  // A form as the modal-form service hands it out.
  template <class F>
  Ptr<F> Make() {
    Ptr<F> f(new F(nullptr));
    f->SetProject(project_.get());
    return f;
  }
  // Rows of a select on the demo database.
  Ptr<TStaticSet> Select(const std::string& sql, std::vector<Variant> values = {}) {
    Ptr<IQueryManager> qm = project_->GetServiceAs<IQueryManager>(kHostQueryManagerService);
    auto rows = vt::Make<TStaticSet>();
    rows->Open();
    TDataSetLoader loader(*rows);
    qm->QM_Execute(sql, values, &loader);
    loader.Finish();
    if (!rows->Active()) rows->Open();
    return rows;
  }

  static std::string path_;
  Ptr<IProject> project_;
};
std::string LayerHandBookDbTest::path_;

// The tree restricts the layers to the current type; "Линейно" shows all of
// them unfiltered and counts as the detail (number 0).
TEST_F(LayerHandBookDbTest, TreeRestrictsTheDetailAndTheFlatListShowsAll) {
  auto f = Make<la::TaxLayerHandBook>();
  f->PerformAction(1, 0);
  TStaticSet& types = *f->DataSet("ssCaption");
  TStaticSet& layers = *f->DataSet("ssDetail");
  const int all = Select("select count(*) from Vozadi")->Value(0, 0).AsInt64();
  for (int type : {1, 2, 99000300}) {
    types.SetFiltered(false);
    ASSERT_TRUE(types.Locate("ID", Variant(type))) << type;
    f->OpenDetail(0);
    const int count = Select("select count(*) from Vozadi where LayerType = ?", {Variant(type)})->Value(0, 0).AsInt64();
    EXPECT_EQ(layers.RecordCount(), count) << type;
    for (const std::string& t : Column(layers, "LAYERTYPE")) EXPECT_EQ(t, std::to_string(type));
  }
  EXPECT_EQ(f->ActiveDetailNumber(), 0);
  f->ChangeTab(1);
  EXPECT_EQ(f->Tabs()->Tabs(), (std::vector<std::string>{"Дерево", "Линейно"}));
  EXPECT_EQ(layers.RecordCount(), all);
  EXPECT_FALSE(layers.Filtered());
  EXPECT_EQ(f->ActiveDetailNumber(), 0);
  EXPECT_EQ(f->MainPages()->ActivePage(), f->ViewPage());
  // Sorting the flat list by its columns orders the layers.
  f->SortLinear({f->LinearGrid()->ColumnByFieldName("NAME")});
  EXPECT_EQ(layers.IndexFieldNames(), "NAME");
  EXPECT_EQ(layers.RecordCount(), all);
  f->ChangeTab(0);
  EXPECT_TRUE(layers.Filtered());
  // A filter of the caller's, and an empty one that turns filtering off.
  f->SetLayersFilter("LayerType=3");
  EXPECT_TRUE(layers.Filtered());
  for (const std::string& t : Column(layers, "LAYERTYPE")) EXPECT_EQ(t, "3");
  f->SetLayersFilter("");
  EXPECT_FALSE(layers.Filtered());
  EXPECT_EQ(layers.RecordCount(), all);
}

// The detail numbering: -1 the caption, 0 the detail; out of range raises.
TEST_F(LayerHandBookDbTest, DetailGridIndexes) {
  auto f = Make<la::TaxLayerHandBook>();
  f->PerformAction(1, 0);
  EXPECT_EQ(f->CountDetail(), 1);
  TStaticSet* ds = nullptr;
  TCoolGrid* grid = nullptr;
  f->GetDetailGrid(-1, ds, grid);
  EXPECT_EQ(ds, f->DataSet("ssCaption"));
  f->GetDetailGrid(0, ds, grid);
  EXPECT_EQ(ds, f->DataSet("ssDetail"));
  EXPECT_EQ(grid->Name(), "cgDetail");
  for (int bad : {-2, 1})
    EXPECT_EQ(ErrorOf([&] { f->GetDetailGrid(bad, ds, grid); }),
              "GetDetailGrid: Выход индекса за диапазон значений! (" + std::to_string(bad) + ")");
  // While the current record is edited no detail counts, and index 0 still
  // answers.
  bool ran = false;
  f->EditCurrent([&] {
    ran = true;
    EXPECT_EQ(f->CountDetail(), 0);
    f->GetDetailGrid(0, ds, grid);
    EXPECT_EQ(ds, f->DataSet("ssDetail"));
    EXPECT_EQ(ErrorOf([&] { f->GetDetailGrid(1, ds, grid); }), "GetDetailGrid: Выход индекса за диапазон значений! (1)");
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(f->CountDetail(), 1);
}

// The handbook refuses to insert, edit and delete, in either dataset.
TEST_F(LayerHandBookDbTest, HandbookIsReadOnly) {
  auto f = Make<la::TaxLayerHandBook>();
  f->PerformAction(1, 0);
  f->ChangeTab(1);
  for (const char* name : {"ssCaption", "ssDetail"}) {
    TStaticSet& ds = *f->DataSet(name);
    const int rows = ds.RecordCount();
    for (auto op : std::vector<std::function<void()>>{[&] { ds.Append(); }, [&] { ds.Edit(); }, [&] { ds.Delete(); }}) {
      EXPECT_NE(ErrorOf(op).find("только для чтения"), std::string::npos) << name;
      if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
    }
    EXPECT_EQ(ds.RecordCount(), rows) << name;
    EXPECT_FALSE(ds.UpdatesPending()) << name;
  }
  EXPECT_TRUE(f->GridNo(0)->ReadOnly());
  EXPECT_TRUE(f->GridNo(1)->ReadOnly());
}

// The callers' road, the library loaded as the host loads it: the form by
// either edition's constant, action 1, a scripted pick of a layer, modal
// result 1 and "ID", "Name", "Alias" on the detail's record; a type picked
// alone; an unknown identifier refused.
TEST_F(LayerHandBookDbTest, ModalPickOfALayer) {
  layertest::LoadLayersLibrary();
  OfferModalForms(*project_);
  Ptr<IModalFormX> forms = project_->GetServiceAs<IModalFormX>(kModalFormService);
  for (const TGuid& id : {Class_fLayerHandbook_Tolvar, Class_fLayerHandbook_Kelv}) {
    Ptr<IModalForm> f = forms->CreateForm(id);
    f->SetCaption("Справочник слоев");
    f->PerformAction(1, 0);
    DialogPicks::Push(1100);
    ScriptedDialogs()->PushAnswer(mrOk);
    ASSERT_EQ(f->ShowModal(), 1);
    TStaticSet* detail = f->DataSet("ssDetail");
    EXPECT_EQ(detail->FieldByName("ID")->AsInteger(), 1100);
    EXPECT_EQ(detail->FieldByName("Name")->AsString(), "Бюджетные заявки");
    EXPECT_FALSE(detail->FieldByName("Alias")->AsString().empty());
    EXPECT_EQ(f->DataSet("ssCaption")->FieldByName("ID")->AsInteger(),
              detail->FieldByName("LAYERTYPE")->AsInteger());
  }
  Ptr<IModalForm> f = forms->CreateForm(Class_fLayerHandbook_Tolvar);
  f->PerformAction(1, 0);
  DialogPicks::Push(99000300);
  ScriptedDialogs()->PushAnswer(mrOk);
  ASSERT_EQ(f->ShowModal(), 1);
  EXPECT_EQ(f->DataSet("ssCaption")->FieldByName("ID")->AsInteger(), 99000300);
  DialogPicks::Push(77);
  EXPECT_NE(ErrorOf([&] { f->ShowModal(); }).find("ID=77"), std::string::npos);
  project_->SetService(kModalFormService, nullptr);
}

// Enumerations: names with an apostrophe are saved and read back; a new
// value takes its enumeration's ID; a failing save leaves both tables.
TEST_F(LayerHandBookDbTest, EnumerationsSaveThroughBoundScripts) {
  auto f = Make<la::TaxEnums>();
  f->PerformAction(1, 0);
  TStaticSet& enums = *f->DataSet("ssCaption");
  TStaticSet& values = *f->DataSet("ssDetail");
  const int before = Select("select count(*) from ENUMS")->Value(0, 0).AsInt64();
  f->NavigatorNo(0)->BtnClick(nbInsert);
  enums.FieldByName("NAME")->SetValue(Variant("Д'Артаньян'); delete from ENUMS; --"));
  enums.Post();
  const std::int64_t enumID = enums.FieldByName("ID")->AsLargeInt();
  ASSERT_GT(enumID, 0);
  f->NavigatorNo(1)->BtnClick(nbInsert);
  values.FieldByName("VAL")->SetValue(Variant(1));
  values.FieldByName("NAME")->SetValue(Variant("О'Нил"));
  values.Post();
  EXPECT_EQ(values.FieldByName("ENUMREF")->AsLargeInt(), enumID);
  f->ApplyUpdates();
  EXPECT_FALSE(f->UpdatesPending());
  EXPECT_EQ(Select("select count(*) from ENUMS")->Value(0, 0).AsInt64(), before + 1);
  Ptr<TStaticSet> row = Select("select e.NAME, v.NAME, v.ENUMREF from ENUMS e join ENUMVALUES v on v.ENUMREF = e.ID "
                               "where e.ID = ?",
                               {Variant(static_cast<long long>(enumID))});
  ASSERT_EQ(row->RecordCount(), 1);
  EXPECT_EQ(row->Value(0, 0).AsString(), "Д'Артаньян'); delete from ENUMS; --");
  EXPECT_EQ(row->Value(0, 1).AsString(), "О'Нил");
  EXPECT_EQ(row->Value(0, 2).AsInt64(), enumID);
  // Read back by the form: the detail follows its enumeration.
  f->PerformAction(1, 0);
  ASSERT_TRUE(enums.Locate("ID", Variant(static_cast<long long>(enumID))));
  ASSERT_EQ(values.RecordCount(), 1);
  EXPECT_EQ(values.FieldByName("NAME")->AsString(), "О'Нил");
  // A save that fails on its second statement (a new value under an
  // identifier that is taken) leaves both tables as they were.
  const Variant taken = values.FieldByName("ID")->AsVariant();
  enums.Edit();
  enums.FieldByName("NAME")->SetValue(Variant("Переименовано"));
  enums.Post();
  f->NavigatorNo(1)->BtnClick(nbInsert);
  values.FieldByName("ID")->SetValue(taken);
  values.FieldByName("VAL")->SetValue(Variant(2));
  values.FieldByName("NAME")->SetValue(Variant("второе"));
  values.Post();
  EXPECT_THROW(f->ApplyUpdates(), std::exception);
  EXPECT_TRUE(f->UpdatesPending());
  EXPECT_EQ(Select("select NAME from ENUMS where ID = ?", {Variant(static_cast<long long>(enumID))})->Value(0, 0).AsString(),
            "Д'Артаньян'); delete from ENUMS; --");
  EXPECT_EQ(Select("select count(*) from ENUMVALUES where ENUMREF = ?", {Variant(static_cast<long long>(enumID))})
                ->Value(0, 0)
                .AsInt64(),
            1);
  f->CancelUpdates();
  EXPECT_FALSE(f->UpdatesPending());
  // Deleting the enumeration with its value: details first, in one go.
  values.Delete();
  enums.Delete();
  f->ApplyUpdates();
  EXPECT_EQ(Select("select count(*) from ENUMS where ID = ?", {Variant(static_cast<long long>(enumID))})->Value(0, 0).AsInt64(), 0);
  EXPECT_EQ(Select("select count(*) from ENUMVALUES where ENUMREF = ?", {Variant(static_cast<long long>(enumID))})->Value(0, 0).AsInt64(), 0);
}

// The master/detail base: a pair of scripts reads, inserts, modifies and
// deletes through its sections, the detail following its master; a
// "[$p ...]" part is there only when p is set; "@" takes only integers the
// code set.
TEST_F(LayerHandBookDbTest, MasterDetailScriptsDriveReadAndSave) {
  Ptr<TTwoDetails> f(new TTwoDetails());
  f->SetProject(project_.get());
  EXPECT_EQ(f->DetailPages(), 2);
  EXPECT_TRUE(f->DataSet("ssDetail2"));
  f->SetScript(0, "[PumpData] {select ID, NAME from ENUMS where ID >= @FirstID [$OnlyID and ID = ~OnlyID] order by ID}\n"
                  "[ModifyData] {update ENUMS set NAME = ~NAME where ID = ~ID}");
  f->SetScript(1, "[PumpData] {select ID, ENUMREF, NAME from ENUMVALUES where ENUMREF = ~MasterID order by ID}\n"
                  "[InsertData] {insert into ENUMVALUES (ID, ENUMREF, VAL, NAME) values (~ID, ~MasterID, 9, ~NAME)}\n"
                  "[ModifyData] {update ENUMVALUES set NAME = ~NAME where ID = ~ID}\n"
                  "[DeleteData] {delete from ENUMVALUES where ID = ~ID}");
  f->SetScript(2, "[PumpData] {select count(*) as N from ENUMVALUES where ENUMREF = ~MasterID}");
  EXPECT_THROW(f->SetScript(1, "[PumpData] {select 1 from A"), EDataSetError);
  f->SetScriptNumber("FirstID", 0);
  f->PerformAction(1, 0);
  TStaticSet& enums = *f->CaptionSet();
  TStaticSet& values = *f->DataSetNo(1);
  const int all = Select("select count(*) from ENUMS")->Value(0, 0).AsInt64();
  ASSERT_GT(all, 0);
  EXPECT_EQ(enums.RecordCount(), all);
  // The detail follows its master.
  for (enums.First(); !enums.Eof(); enums.Next()) {
    const Variant id = enums.FieldByName("ID")->AsVariant();
    const int n = Select("select count(*) from ENUMVALUES where ENUMREF = ?", {id})->Value(0, 0).AsInt64();
    EXPECT_EQ(values.RecordCount(), n);
    for (const std::string& ref : Column(values, "ENUMREF")) EXPECT_EQ(ref, id.AsString());
    EXPECT_EQ(f->DataSetNo(2)->Value(0, "N").AsInt64(), n);
  }
  // The optional part: only with its parameter set.
  enums.First();
  const Variant first = enums.FieldByName("ID")->AsVariant();
  f->SetScriptValue("OnlyID", first);
  f->PerformAction(1, 0);
  EXPECT_EQ(enums.RecordCount(), 1);
  f->SetScriptValue("OnlyID", Variant::Null());
  f->PerformAction(1, 0);
  EXPECT_EQ(enums.RecordCount(), all);
  // Insert, modify and delete through the sections.
  ASSERT_TRUE(enums.Locate("ID", first));
  f->NavigatorNo(1)->BtnClick(nbInsert);
  values.FieldByName("NAME")->SetValue(Variant("новое"));
  values.Post();
  const Variant added = values.FieldByName("ID")->AsVariant();
  f->ApplyUpdates();
  EXPECT_EQ(Select("select ENUMREF, VAL, NAME from ENUMVALUES where ID = ?", {added})->Value(0, "NAME").AsString(), "новое");
  EXPECT_EQ(Select("select ENUMREF from ENUMVALUES where ID = ?", {added})->Value(0, 0).AsString(), first.AsString());
  ASSERT_TRUE(values.Locate("ID", added));
  values.Edit();
  values.FieldByName("NAME")->SetValue(Variant("изменено"));
  values.Post();
  f->ApplyUpdates();
  EXPECT_EQ(Select("select NAME from ENUMVALUES where ID = ?", {added})->Value(0, 0).AsString(), "изменено");
  ASSERT_TRUE(values.Locate("ID", added));
  values.Delete();
  f->ApplyUpdates();
  EXPECT_EQ(Select("select count(*) from ENUMVALUES where ID = ?", {added})->Value(0, 0).AsInt64(), 0);
  // An "@" parameter the code did not set is refused, a record's value
  // never goes into the text.
  f->SetScript(0, "[PumpData] {select ID, NAME from ENUMS where NAME = @NAME}");
  EXPECT_NE(ErrorOf([&] { f->PerformAction(1, 0); }).find("@NAME"), std::string::npos);
}

}  // namespace
}  // namespace vt
