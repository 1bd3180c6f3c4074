// Record links shown with a layer grid, over the demo database with a few
// links of test records kept in the links layer: the links column switched
// by its registered name (pictures, hints, drawing places), the links read
// in batches, the web of linked records loaded level by level into the
// window's tree, and the window itself.

#include <gtest/gtest.h>

#include <QRect>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/handbooks/RecordLinksColumn.h"
#include "lib/handbooks/RecordLinksForm.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/GridViews.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/GlobalState.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/DbProject.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Checks record links in three places: the links column and its handler, the reading of links from
// the database, and the window with the tree of linked records. One script per suite supplies the
// demo data and four links; each database test then gets a form with a grid, and the column is
// driven through named controllers. ReadRecordLinksForIDs yields the link rows,
// FillRecordLinksModel follows them further and makes a tree, and TfrmRecordLinks shows such a
// tree. The grid has to be bound to a layer before the column can be switched on.
const bool kOffscreenRecordLinksDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Records A 8882001, B 8882002, C 8882003, D 8882004 linked A-B (type 2),
// B-C (1), C-A (3: a cycle) and D-B (6).
constexpr std::int64_t kA = 8882001, kB = 8882002, kC = 8882003, kD = 8882004;

// Writes one LayerData row per link: IntField00 and IntField03 hold the two linked records, left
// and right, and IntField06 the type. The first row has A on the left, B on the right and type 2.
// The side matters, since the tests below expect different directions for the two ends.
void AddLinks(TDatabase& db) {
  std::string sql;
  const char* links[] = {"(8882101, 99000020, 8882001, 1100, 8882002, 1110, 2, '2024-03-01 10:00:00')",
                         "(8882102, 99000020, 8882002, 1110, 8882003, 1110, 1, '2024-03-02 10:00:00')",
                         "(8882103, 99000020, 8882003, 1110, 8882001, 1100, 3, '2024-03-03 10:00:00')",
                         "(8882104, 99000020, 8882004, 1100, 8882002, 1110, 6, '2024-03-04 10:00:00')"};
  for (const char* l : links)
    sql += std::string("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField03, IntField04, IntField06, "
                       "CreateDate) VALUES ") + l + ";\n";
  db.ExecuteScript(sql);
}

class RecordLinksDb : public dbtest::DbSuite {
 protected:
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
    AddLinks(*Db());
  }
  void SetUp() override {
    ASSERT_TRUE(kOffscreenRecordLinksDbTest);
    // The offscreen platform has to be in the environment before this call, as Qt reads it when
    // the application object is made.
    EnsureApplication();
    saved_ = LayersManagerHooks();
    project_ = layertest::NewFullAccessProject(NewManager());
    project_->SetGenerator(NewDatabaseGenerator(NewManager()));
    project_->SetRightInfo(NewRightInfo("ivanov", 1, true));
    manager_ = GetLayersManager(project_);
    manager_->UseManager();
    form_ = std::make_unique<TForm>();
    form_->SetBounds(0, 0, 900, 400);
    grid_ = new TCoolGrid();
    grid_->SetParent(form_.get());
    grid_->SetAlign(alClient);
    view_ = Make<TCoolGridView>(grid_, false);
  }
  void TearDown() override {
    // SetUp can end at its first assertion before the view exists, hence the test for null. The
    // views of the grid and the buttons are released before the form that holds their controls,
    // and the layers only after the form, when its grid no longer shows their data.
    if (view_) view_->Finalize();
    view_ = nullptr;
    buttons_.clear();
    form_.reset();
    layers_.clear();
    manager_ = nullptr;
    DropManager();
    project_ = nullptr;
    LayersManagerHooks() = saved_;
  }
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    if (layer) layer->Open(CoVariables::Create(), false);
    layers_.push_back(layer);
    return layer;
  }
  Variant Grid() { return Variant(Ptr<IInterface>(static_cast<IView*>(view_.get()))); }
  // Makes a check button in the wanted state and returns its view, as the controller is given
  // views and not controls. The button itself comes back in out so that a test can see whether it
  // was put up, and buttons_ holds the view until TearDown.
  Variant Button(TToolButton*& out, bool down) {
    auto* bar = new TToolBar();
    bar->SetParent(form_.get());
    out = new TToolButton();
    out->SetParent(bar);
    out->SetStyle(tbsCheck);
    out->SetDown(down);
    auto view = NewControlView(out, false);
    buttons_.push_back(Ptr<IInterface>(static_cast<IView*>(view.get())));
    return Variant(buttons_.back());
  }
  void Switch(std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    // Adds the fixture's grid to the caller's entries, so a test names only what says on or off:
    // Включить with a value, or Кнопка with a button.
    bag->Set_Value("Грид", Grid());
    CreateController("Платформа.Слои.ОтображениеПоляСвязейНаИнтерфейсе")->Perform(bag.get());
  }
  int LinksColumns() {
    int n = 0;
    for (int i = 0; i < grid_->ColumnCount(); ++i) n += grid_->Columns(i)->FieldName == kRecordLinksColumnName;
    return n;
  }
  // Records of the field "ID".
  static Ptr<TStaticSet> Records(const std::vector<std::int64_t>& ids) {
    auto ds = Make<TStaticSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->Open();
    for (std::int64_t id : ids) ds->AppendRecord({Variant(id)});
    ds->First();
    return ds;
  }

  TLayersManagerHooks saved_;
  Ptr<IProject> project_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<ILayer>> layers_;
  std::vector<Ptr<IInterface>> buttons_;
  std::unique_ptr<TForm> form_;
  TCoolGrid* grid_ = nullptr;
  Ptr<TCoolGridView> view_;
};

// ---- the column --------------------------------------------------------------------

TEST(RecordColumnHandler, PicturesAndHintFollowTheKindsOfLinks) {
  auto data = Make<TStaticSet>();
  data->AddFieldDef("ID", TFieldType::ftInteger);
  data->Open();
  auto links = Make<TStaticSet>();
  for (const char* f : {"LeftID", "LinkType", "RightID"}) links->AddFieldDef(f, TFieldType::ftInteger);
  links->Open();
  // Record 10 is the left side of links of types 6 and 2 and the right side of the link from 5,
  // which makes three pictures; 90 stands only on the right and gets picture 3 alone.
  links->AppendRecord({Variant(10), Variant(6), Variant(90)});
  links->AppendRecord({Variant(10), Variant(2), Variant(91)});
  links->AppendRecord({Variant(5), Variant(1), Variant(10)});
  links->AppendRecord({Variant(11), Variant(4), Variant(92)});
  links->SetIndexFieldNames("LeftID;LinkType");
  TCoolGrid grid;
  TRecordLinksColumn column(&grid);
  TRecordColumnHandler handler(&column, links, data);
  struct Case {
    int id;
    std::vector<int> icons;
    std::string hint;
  } cases[] = {{10, {0, 6, 3},
                "Запись пришла из предыдущей версии\r\nЗапись менялась поправками \r\nЕсть порождённые записи"},
               {11, {4}, "Запись менялась через НСИ \r\n"},
               {90, {3}, "Есть порождённые записи"},
               {12, {}, ""}};
  for (const Case& c : cases) {
    data->AppendRecord({Variant(c.id)});
    const Variant icons = column.OnGetImageIndices(&column);
    std::vector<int> got;
    // No links give a null value and not an empty array, so the bounds are asked for only when
    // there is an array.
    if (!icons.IsNull())
      for (int i = icons.ArrayLow(); i <= icons.ArrayHigh(); ++i) got.push_back(icons.At(i).AsInt());
    EXPECT_EQ(got, c.icons) << c.id;
    EXPECT_EQ(icons.IsNull(), c.icons.empty());
    // A text left from before shows that the handler replaces the hint, even with an empty one for
    // record 12.
    std::string hint = "старый";
    column.OnGetHint(&column, hint);
    EXPECT_EQ(hint, c.hint) << c.id;
  }
  // Drawing places: centred when narrower than the cell, from the left
  // edge when wider; negative indexes take no place.
  TImageList pictures(16, 16);
  column.Pictures = &pictures;
  struct Place {
    Variant indices;
    std::vector<int> lefts;
  } places[] = {{Variant(3), {100 + 17}},
                {Variant::ArrayOf({Variant(0), Variant(-1), Variant(6)}), {100 + 8, 100 + 26}},
                {Variant::ArrayOf({Variant(0), Variant(6), Variant(3)}), {100, 118, 136}},
                {Variant::Null(), {}}};
  // Pictures are 16 wide with 2 between them. One leaves (50 - 16) / 2 = 17 on the left; two take
  // 34 and leave 8, so they start at 108 and 126, the -1 being passed over; three take 52, more
  // than the cell's 50, and start at its edge, 100.
  for (const Place& p : places) EXPECT_EQ(column.ImageLefts(QRect(100, 0, 50, 18), p.indices), p.lefts);
}

TEST_F(RecordLinksDb, TheSwitchAddsAndRemovesOneLinksColumn) {
  Ptr<ILayer> layer = Open("Бюджет.Заявки");
  ASSERT_TRUE(layer);
  // Not bound yet: the error, and the button goes back.
  TToolButton* button = nullptr;
  // A pressed button asks for the column to be on. The refusal has to release it again, or it
  // would announce a column that is not there.
  const Variant b = Button(button, true);
  try {
    Switch({{"Кнопка", b}});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TSwitchRecordLinksMode: Грид не связан со слоем");
  }
  EXPECT_FALSE(button->Down());
  CreateController("Платформа.Слои.Грид.СвязатьСлойСГридом")
      ->Perform(NewParams({{"Грид", Grid()}, {"Слой", Variant(Ptr<IInterface>(layer))}}).get());
  Switch({{"Включить", Variant(false)}});  // off without a column
  EXPECT_EQ(LinksColumns(), 0);
  Switch({{"Включить", Variant(true)}});
  // The second request must find the column already there and add none.
  Switch({{"Включить", Variant(true)}});
  ASSERT_EQ(LinksColumns(), 1);
  TColumn* c = grid_->ActiveColumns().front();
  EXPECT_EQ(c->FieldName, kRecordLinksColumnName);
  EXPECT_EQ(c->Width, 50);
  EXPECT_EQ(c->Title.Caption, "Связи");
  EXPECT_TRUE(c->ReadOnly);
  EXPECT_EQ(c->Title.Color, 0x808000);
  EXPECT_EQ(c->Title.FontColor, 0xFFFFFF);
  ASSERT_TRUE(c->Pictures);
  EXPECT_EQ(c->Pictures->Count(), 7);
  TCellDrawInfo info;
  c->OnGetDrawInfo(c, info);
  EXPECT_EQ(info.Color, 0xF0FFFF);
  // Request 11001 came with the demo's link of type 1.
  TStaticSet& ds = *layer->GetData();
  ASSERT_TRUE(ds.LocateInt("ID", 11001));
  auto* links = dynamic_cast<TRecordLinksColumn*>(c);
  ASSERT_TRUE(links);
  const Variant icons = links->OnGetImageIndices(links);
  ASSERT_TRUE(icons.IsArray());
  EXPECT_EQ(icons.At(icons.ArrayLow()).AsInt(), 1);
  // The pictures are drawn in the first column.
  const std::string png =
      (std::filesystem::temp_directory_path() / ("vt_links_column_" + std::to_string(::getpid()) + ".png")).string();
  // The process number in the name keeps parallel runs from writing the same file. The size check
  // only tells that a picture came out, not what it shows; with VT_KEEP_PNG set the file stays for
  // a look.
  ASSERT_TRUE(form_->SaveToPng(png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  if (!std::getenv("VT_KEEP_PNG")) std::filesystem::remove(png);
  // The button switches it off.
  TToolButton* off = nullptr;
  Switch({{"Кнопка", Button(off, false)}});
  EXPECT_EQ(LinksColumns(), 0);
  // A button view whose control is not a tool button does nothing.
  Switch({{"Кнопка", Grid()}});
}

TEST_F(RecordLinksDb, ALayerWithoutLinksPutsTheButtonUp) {
  Ptr<ILayer> layer = Open("НСИ.ВидыРасходов");
  ASSERT_TRUE(layer);
  // The grid is bound here, so the button goes up because the layer has no links and not because a
  // binding is missing. An exception would fail the test, as none is caught.
  CreateController("Платформа.Слои.Грид.СвязатьСлойСГридом")
      ->Perform(NewParams({{"Грид", Grid()}, {"Слой", Variant(Ptr<IInterface>(layer))}}).get());
  TToolButton* button = nullptr;
  Switch({{"Кнопка", Button(button, true)}});
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(LinksColumns(), 0);
}

// ---- reading and loading -------------------------------------------------------------

TEST_F(RecordLinksDb, LinksAreReadInBatchesOfTwoHundred) {
  struct Case {
    int count, queries;
  } cases[] = {{1, 1}, {200, 1}, {201, 2}, {450, 3}};
  for (const Case& c : cases) {
    std::vector<std::int64_t> ids = {kA, kA};  // repeated identifiers count once
    // ids holds kA twice, so its size less one is the number of different identifiers. For 200 the
    // list has 201 entries and must still take one query; 450 takes three, as 200 + 200 + 50.
    for (int i = 1; static_cast<int>(ids.size()) - 1 < c.count; ++i) ids.push_back(9000000 + i);
    int queries = 0;
    Ptr<TStaticSet> rows = ReadRecordLinksForIDs(ids, &queries);
    EXPECT_EQ(queries, c.queries) << c.count;
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 2) << c.count;  // A-B and C-A
  }
}

TEST_F(RecordLinksDb, TheWebIsLoadedLevelByLevelAndNumberedDepthFirst) {
  Ptr<TStaticSet> pointed = Records({kA, 777});
  // The first level is read by the caller and handed over; this call passes no counter, so queries
  // below counts only what the filling reads itself.
  Ptr<TStaticSet> links = ReadRecordLinksForIDs({kA, 777});
  ASSERT_TRUE(links);
  auto model = Make<TStaticSet>();
  AddRecordLinksModelFields(*model);
  model->Open();
  int queries = 0;
  FillRecordLinksModel(*model, *pointed, *links, &queries);
  // Levels: A's links were given; B and C (one query), then D (one query),
  // then nothing new (one query).
  EXPECT_EQ(queries, 2);
  struct Row {
    std::int64_t id;
    int number, parent;
    std::string direction;
  };
  std::vector<Row> rows;
  for (model->First(); !model->Eof(); model->Next())
    rows.push_back({model->FieldByName("ID")->AsVariant().AsInt64(), model->FieldByName("ID_")->AsInteger(),
                    model->FieldByName("ParentID")->IsNull() ? 0 : model->FieldByName("ParentID")->AsInteger(),
                    model->FieldByName("Направление")->AsString()});
  ASSERT_EQ(rows.size(), 5u);  // the root, A, B, C, D: C once although B links to it too
  EXPECT_EQ(rows[0].id, kA - 1);
  EXPECT_EQ(rows[0].parent, 0);
  EXPECT_EQ(rows[1].id, kA);
  EXPECT_EQ(rows[1].parent, 1);
  std::map<std::int64_t, Row> byId;
  // Looked up by ID because the order of B and C under A is left open; only D's place right after
  // B is fixed.
  for (const Row& r : rows) byId[r.id] = r;
  // Parent 2 is the row number of A. A is on the left of A-B and on the right of C-A, and that
  // side decides the direction: Исходная for B, Порожденная for C.
  EXPECT_EQ(byId[kB].parent, 2);
  EXPECT_EQ(byId[kB].direction, "Исходная");
  EXPECT_EQ(byId[kC].parent, 2);
  EXPECT_EQ(byId[kC].direction, "Порожденная");
  EXPECT_EQ(byId[kD].parent, byId[kB].number);
  // Depth first: D comes right after B.
  EXPECT_EQ(byId[kD].number, byId[kB].number + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].number, static_cast<int>(i) + 1);

  // Pointed records without links: the root alone.
  auto lonely = Make<TStaticSet>();
  AddRecordLinksModelFields(*lonely);
  lonely->Open();
  Ptr<TStaticSet> none = Records({555});
  // The result is dereferenced at once, so the reading has to return a set even when it finds no
  // link.
  FillRecordLinksModel(*lonely, *none, *ReadRecordLinksForIDs({555}));
  EXPECT_EQ(lonely->RecordCount(), 1);
}

TEST_F(RecordLinksDb, TheWindowShowsTheTree) {
  // B is on three links, A-B, B-C and D-B, so all the other records are reached from it in one
  // step.
  Ptr<TStaticSet> pointed = Records({kB});
  Ptr<TStaticSet> links = ReadRecordLinksForIDs({kB});
  auto window = std::make_unique<TfrmRecordLinks>(*pointed, *links);
  EXPECT_EQ(window->Caption(), "Связи записей");
  EXPECT_EQ(window->Width(), 791);
  ASSERT_TRUE(window->Model() && window->Grid());
  // The count needs every row, so the filter is off for it. With the filter on again the current
  // record is B and not the root that comes before it.
  window->Model()->SetFiltered(false);
  EXPECT_EQ(window->Model()->RecordCount(), 5);  // root, B, A, C, D
  window->Model()->SetFiltered(true);
  EXPECT_EQ(window->Model()->FieldByName("ID")->AsVariant().AsInt64(), kB);
  // The model is the layer of the described screen, every record stamped
  // with it; its system fields are read-only again once it is filled.
  EXPECT_EQ(window->Model()->FieldByName("LayerRef")->AsVariant().AsInt64(),
            manager_->GetLayerIDByAlias("Платформа.Слои.ИнтерфейсСвязиЗаписей.Модель", false));
  EXPECT_TRUE(window->Model()->FieldByName("LayerRef")->ReadOnly());
  // The grid is the screen's, showing the link's columns only.
  std::vector<std::string> shown;
  for (TColumn* c : window->Grid()->ActiveColumns())
    if (c->Visible()) shown.push_back(c->FieldName);
  EXPECT_EQ(shown, (std::vector<std::string>{"_Tree", "ID", "ИДСлоя", "Версия", "ТипСвязи", "Дата", "Пользователь",
                                             "Направление"}));
  EXPECT_EQ(window->Grid()->Parent()->Name(), "РедакторТаблицы");
  const std::string png =
      (std::filesystem::temp_directory_path() / ("vt_record_links_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(window->SaveToPng(png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  std::filesystem::remove(png);
}

}  // namespace
}  // namespace vt
