// Picture columns of a layer grid through their registered controllers,
// over the demo database and a configuration registry of pictures.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerServicesItf.h"
#include "lib/layer/LayersManager.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/PictureColumns.h"
#include "lib/screens/ViewResources.h"
#include "platform/core/ObjectFactory.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/grid/Grid.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// Checks picture columns of a layer grid, both through controllers created by registered name and
// through the column handler itself. The suite loads the demo script once; each test then gets its
// own project, a registry filled with generated bitmaps, an opened layer and a grid bound to the
// layer's data. The registry has to be on the project before a collection is asked for. The last
// test leaves the columns aside and looks at the image lists the screens share.
const bool kOffscreenPictureColumnsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
constexpr const char* kPath = "%root%\\Ресурсы\\Наборы картинок\\Номера";
constexpr const char* kMany = "%root%\\Ресурсы\\Наборы картинок\\Сотня";

// Makes a 16 x 16 BMP of one colour, except that pixel (0, 15), the lower left, is white. That
// pixel's colour is the one taken out as transparent, so a plain fill without the white corner
// would leave a picture with nothing to see.
std::string BitmapPictureColumnsDbTest(int rgb) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  image.setPixel(0, 15, qRgb(255, 255, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class PictureColumnsDb : public dbtest::DbSuite {
 protected:
  // The base set-up runs first because the script is executed on Db(). One load serves the whole
  // suite, so records changed by a test are in a database the other tests use too.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  void SetUp() override {
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    Ptr<IRegistry> registry = NewRegistry();
    // The request numbers are the picture names of the demo collection.
    registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Номера", "З-001", BitmapPictureColumnsDbTest(0xC00000));
    registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Номера", "З-002", BitmapPictureColumnsDbTest(0x00C000));
    registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Номера", "З-099", BitmapPictureColumnsDbTest(0x0000C0));
    // Names run from К0 to К99 and colours from 0 to 198000 (0x030570), which stays within 24
    // bits, so each picture has a colour of its own.
    for (int i = 0; i < 100; ++i)
      registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Сотня", "К" + std::to_string(i), BitmapPictureColumnsDbTest(i * 2000));
    p->SetRegistry(registry);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    // The layer comes back through the last argument. If it stays null, the assertion below ends
    // SetUp, yet GoogleTest still calls TearDown, which is why that method tests layer_ first.
    manager_->CreateLayer(Variant("Бюджет.Заявки"), 0, layer_);
    ASSERT_TRUE(layer_);
    layer_->Open(nullptr, true);
    grid_ = std::make_unique<TCoolGrid>();
    grid_->SetDataSet(layer_->GetData());
  }
  void TearDown() override {
    grid_.reset();
    if (layer_) layer_->Rollback(false);
    layer_ = nullptr;
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // Builds the complete set of six entries for the adding controller. The refusal test starts from
  // it and removes or replaces one entry at a time, so that each refusal is tied to that entry.
  Ptr<IParamValues> AddBag(TCoolGrid& grid, const std::string& path, int position) {
    return NewParams({{"Модель", Variant(Ptr<IInterface>(layer_))},
                      {"Грид", ObjectValue(static_cast<TControl*>(&grid))},
                      {"ПолеСНазваниемКартинки", Variant("Номер")},
                      {"ПутьККартинкам", Variant(path)},
                      {"Позиция", Variant(position)},
                      {"Ширина", Variant(28)}});
  }
  // ASSERT_TRUE leaves only this helper: without the services interface the failure is recorded
  // and the calling test goes on with a grid that was not set up.
  void SetUpGrid(TCoolGrid& grid) {
    auto services = Query<ILayerCustomizerServices>(layer_->GetCustomizer());
    ASSERT_TRUE(services);
    services->CustomizeGrid(grid);
  }
  static int PictureColumns(TCoolGrid& grid) {
    int n = 0;
    for (int i = 0; i < grid.ColumnCount(); ++i) n += PictureColumnHandler(grid.Columns(i)) ? 1 : 0;
    return n;
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  Ptr<ILayer> layer_;
  std::unique_ptr<TCoolGrid> grid_;
};

// The column shows the picture of the record's name, its menu offers every
// picture, and choosing one writes its name into the field and posts.
TEST_F(PictureColumnsDb, ColumnShowsAndSetsThePictureOfTheRecord) {
  // The set-up comes before the controller because it replaces the grid's columns; a picture
  // column added earlier would go with them.
  SetUpGrid(*grid_);
  CreateController("Платформа.Слои.Грид.ДобавитьКолонкуСКартинкой")->Perform(AddBag(*grid_, kPath, 1).get());
  TColumn* column = grid_->Columns(1);
  TColumnHandler* handler = PictureColumnHandler(column);
  ASSERT_TRUE(handler);
  EXPECT_EQ(column->FieldName, "Номер");
  EXPECT_EQ(column->Title.Caption, "Номер");
  EXPECT_EQ(column->Width, 28);
  EXPECT_EQ(column->ButtonStyle, cbsEllipsis);
  EXPECT_TRUE(column->Pictures);
  TStaticSet* data = layer_->GetData();
  data->First();
  // Indexes follow the order in which SetUp wrote the pictures: З-001 is 0, З-002 is 1 and З-099
  // is 2. The handler reads the current record, so Next alone changes its answer.
  EXPECT_EQ(handler->GetImageIndex(column), 0);
  data->Next();
  EXPECT_EQ(handler->GetImageIndex(column), 1);

  TPopupMenu menu;
  handler->CreatePicMenu(menu, PictureCollection(kPath));
  ASSERT_EQ(menu.Items().Count(), 3);
  EXPECT_EQ(menu.Items().Items(2)->Caption(), "З-099");
  EXPECT_EQ(menu.Items().Items(2)->ImageIndex, 2);
  EXPECT_EQ(menu.Items().Items(2)->Tag, 0);
  // The current record is the second one, so its number goes from З-002 to З-099 and its picture
  // index from 1 to 2.
  handler->SelectPicture(menu.Items().Items(2));
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse) << "the record is posted";
  EXPECT_EQ(data->FieldByName("Номер")->AsString(), "З-099");
  EXPECT_EQ(handler->GetImageIndex(column), 2);
  // A name the collection lacks shows no picture.
  data->Edit();
  data->FieldByName("Номер")->SetValue(Variant("Нет такой"));
  data->Post();
  EXPECT_EQ(handler->GetImageIndex(column), -1);
}

// A menu of 100 pictures has three columns of 38, 40 and 22 items.
TEST_F(PictureColumnsDb, HundredPicturesMakeMenuColumnsOf38And40And22) {
  TColumnHandler handler("Номер", layer_, PictureCollection(kMany));
  TPopupMenu menu;
  handler.CreatePicMenu(menu, PictureCollection(kMany));
  ASSERT_EQ(menu.Items().Count(), 100);
  std::vector<int> columns{0};
  for (int i = 0; i < menu.Items().Count(); ++i) {
    // An item with Break starts a new menu column and is counted in it. The expected 38, 40 and 22
    // therefore mean breaks on items 38 and 78, counted from 0.
    if (menu.Items().Items(i)->Break) columns.push_back(0);
    ++columns.back();
  }
  EXPECT_EQ(columns, (std::vector<int>{38, 40, 22}));
  TPopupMenu none;
  handler.CreatePicMenu(none, nullptr);
  EXPECT_EQ(none.Items().Count(), 0);
}

// The connecting controller: only the exact alias connects; then every
// set-up of the layer's grids adds the column to the grid set up.
TEST_F(PictureColumnsDb, EveryGridSetUpOfTheExpectedLayerAddsTheColumn) {
  auto connect = [&](const std::string& alias) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(layer_))},
                                       {"ПолеСНазваниемКартинки", Variant("Номер")},
                                       {"ПутьККартинкам", Variant(kPath)},
                                       {"Позиция", Variant(0)},
                                       {"Ширина", Variant(24)},
                                       {"ОжидаемыйАлиасДетализации", Variant(alias)}});
    CreateController("Платформа.Состояния.ПодключитьКонтроллерНаСозданиеДетализации")->Perform(bag.get());
  };
  connect("бюджет.заявки");
  SetUpGrid(*grid_);
  EXPECT_EQ(PictureColumns(*grid_), 0) << "an alias differing in letter case connects nothing";

  connect("Бюджет.Заявки");
  SetUpGrid(*grid_);
  EXPECT_EQ(PictureColumns(*grid_), 1);
  EXPECT_TRUE(PictureColumnHandler(grid_->Columns(0))) << "at the given position";
  // This grid is made after the connection, which shows that the connection belongs to the layer
  // and not to the grid set up first.
  auto second = std::make_unique<TCoolGrid>();
  second->SetDataSet(layer_->GetData());
  SetUpGrid(*second);
  EXPECT_EQ(PictureColumns(*second), 1) << "the second set-up adds a column to its grid";
  SetUpGrid(*grid_);
  EXPECT_EQ(PictureColumns(*grid_), 1) << "a set-up replaces the grid's columns and adds the picture column again";
}

// Refusals: missing entries, an unknown field, an unknown collection.
TEST_F(PictureColumnsDb, RefusalsOfTheAddingController) {
  Ptr<IController> add = CreateController("Платформа.Слои.Грид.ДобавитьКолонкуСКартинкой");
  for (const char* missing : {"Модель", "Грид", "ПолеСНазваниемКартинки", "ПутьККартинкам", "Позиция", "Ширина"}) {
    Ptr<IParamValues> bag = AddBag(*grid_, kPath, 0);
    bag->Remove(missing);
    EXPECT_THROW(add->Perform(bag.get()), Exception) << missing;
  }
  Ptr<IParamValues> bag = AddBag(*grid_, kPath, 0);
  bag->Set_Value("ПолеСНазваниемКартинки", Variant("НетПоля"));
  try {
    add->Perform(bag.get());
    ADD_FAILURE() << "an unknown field";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("описание поля с именем НетПоля не найдено"), std::string::npos) << e.what();
  }
  try {
    add->Perform(AddBag(*grid_, "%root%\\Ресурсы\\Наборы картинок\\Нет", 0).get());
    ADD_FAILURE() << "an unknown collection";
  } catch (const std::exception& e) {
    // The message gives the path of the list with %root% replaced by Толвар and leaves out the
    // collection's name, Нет.
    EXPECT_EQ(std::string(e.what()), "В реестре не найдены ресурсы картинок по пути: Толвар\\Ресурсы\\Наборы картинок");
  }
  // None of the eight refused calls, six with a missing entry and two with a wrong value, may
  // leave a picture column behind.
  EXPECT_EQ(PictureColumns(*grid_), 0);
}

// The layer views' start-up publishes the four shared image lists of the
// screens and their holder.
TEST_F(PictureColumnsDb, SharedImageListsOfTheScreens) {
  const std::pair<const char*, int> lists[] = {{"Представления.Ресурсы.Картинки.ИндикаторыЗаписей", 10},
                                               {"Представления.Ресурсы.Картинки.Кнопки", 674},
                                               {"Представления.Ресурсы.Картинки.СтатусыДокументовКельв", 5},
                                               {"Представления.Ресурсы.Картинки.СвязиЗаписей", 7}};
  auto* resources = dynamic_cast<TViewResources*>(ObjectFactory().GetObject(kViewResourcesName).get());
  ASSERT_TRUE(resources);
  for (const auto& [name, count] : lists) {
    auto* list = ObjectOf<TImageList>(Variant(ObjectFactory().GetObject(name)));
    ASSERT_TRUE(list) << name;
    EXPECT_EQ(list->Count(), count) << name;
    EXPECT_EQ(list->Width(), 16);
    EXPECT_EQ(list->Height(), 16);
    // The last index, 673 for the buttons, is asked for because pictures are drawn on demand, so
    // the count alone does not prove that one can be drawn.
    EXPECT_FALSE(list->Icon(count - 1).isNull()) << name << ": drawn when first shown";
  }
  // Pointer equality: the published name and the holder must give one and the same list, not two
  // equal ones.
  EXPECT_EQ(ObjectOf<TImageList>(Variant(ObjectFactory().GetObject("Представления.Ресурсы.Картинки.Кнопки"))),
            resources->Toolbar());
}

}  // namespace
}  // namespace vt
