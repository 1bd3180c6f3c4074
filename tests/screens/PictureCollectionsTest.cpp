// Picture collections read from the configuration registry through the
// object factory's "КоллекцииКартинок." names.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/foundation/ProjectUtils.h"
#include "lib/screens/PictureCollections.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/host/HostEnvironment.h"
#include "platform/core/ObjectFactory.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"

namespace vt {
namespace {

const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// A bitmap of the size: the upper-left quarter red, the rest green, the
// lower-left pixel white (the transparent colour).
std::string Bitmap(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(0, 160, 0));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(200, 0, 0));
  image.setPixel(0, height - 1, qRgb(255, 255, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class PictureCollections : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    savedType_ = GetSystemType();
    savedCommandLine_ = ProcessCommandLine();
    SetProcessCommandLine("/opt/vantor/vantor");
    SetSystemType(stTolvar);
    registry_ = NewRegistry();
    project_ = NewProject();
    project_->SetRegistry(registry_);
    SetProjectItf(project_);
    InitModule_uPicturesListFactory();
  }
  void TearDown() override {
    ObjectFactory().UnregisterFactory(kPictureListsFactory);
    SetProjectItf(nullptr);
    SetProcessCommandLine(savedCommandLine_);
    SetSystemType(savedType_);
  }
  static constexpr const char* kList = "Толвар\\Ресурсы\\Наборы картинок";
  void Picture(const std::string& collection, const std::string& name, int size = 16) {
    registry_->WriteData(std::string(kList) + "\\" + collection, name, Bitmap(size, size));
  }
  TPictureResourceFactory* Factory() {
    return dynamic_cast<TPictureResourceFactory*>(ObjectFactory().GetFactory(kPictureListsFactory).get());
  }
  static std::string Error(const std::string& path) {
    try {
      PictureCollection(path);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::uint8_t savedType_ = 0;
  std::string savedCommandLine_;
  Ptr<IRegistry> registry_;
  Ptr<IProject> project_;
};

TEST_F(PictureCollections, NamesFindCollectionsOfTheEditionRootOnceLettersAside) {
  Picture("Грид", "Добавить");
  Picture("Грид", "Удалить");
  Picture("Демо", "Звезда");
  registry_->WriteData("Кельв\\Ресурсы\\Наборы картинок\\Грид", "Кельв", Bitmap(16, 16));

  TPictureResource* grid = PictureCollection("%root%\\Ресурсы\\Наборы картинок\\грид");
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->PicturesLoaded());
  EXPECT_EQ(grid->Name(), "Грид");
  EXPECT_EQ(grid->Images()->Count(), 2);
  EXPECT_EQ(grid->GetImageIndexByName("удалить"), 1);
  EXPECT_EQ(grid->GetImageIndexByName("Нет"), -1);
  // The same object through the factory's Russian name and its own name.
  EXPECT_EQ(PictureCollection("%ROOT%\\Ресурсы\\Наборы картинок\\ГРИД"), grid);
  EXPECT_EQ(dynamic_cast<TPictureResource*>(
                ObjectFactory().GetObject("КоллекцииКартинок.Толвар\\Ресурсы\\Наборы картинок\\Грид").get()),
            grid);
  EXPECT_EQ(Factory()->ListCount(), 1);
  // A later collection of the list is not read from a new list.
  registry_->WriteData(std::string(kList) + "\\Поздняя", "Картинка", Bitmap(16, 16));
  EXPECT_NE(PictureCollection("%root%\\Ресурсы\\Наборы картинок\\Демо"), nullptr);
  EXPECT_EQ(Factory()->ListCount(), 1);
  EXPECT_EQ(Error("%root%\\Ресурсы\\Наборы картинок\\Поздняя"),
            "В реестре не найдены ресурсы картинок по пути: Толвар\\Ресурсы\\Наборы картинок")
      << "the list was read once";

  // The remote-workplace edition reads its own root.
  SetProcessCommandLine("C:\\Программы\\QWARTA.EXE");
  TPictureResource* kelv = PictureCollection("%root%\\Ресурсы\\Наборы картинок\\Грид");
  EXPECT_NE(kelv, grid);
  EXPECT_EQ(kelv->GetImageIndexByName("Кельв"), 0);
  EXPECT_EQ(Factory()->ListCount(), 2);
}

// Sizes, fitting and indexes of a collection's pictures.
TEST_F(PictureCollections, SizesFittingAndIndexes) {
  const std::string c = std::string(kList) + "\\";
  // The list is read once, at the first request: every collection is
  // written first.
  Picture("Большие", "Большая", 32);
  registry_->WriteInteger(c + "Пустая", "Высота", 16);
  registry_->WriteInteger(c + "Пустая", "Ширина", 16);
  registry_->WriteString(c + "Пустая", "Комментарий", "ничего");
  registry_->WriteData(c + "Широкие", "Первая", Bitmap(24, 16));
  registry_->WriteInteger(c + "Широкие", "Высота", 16);
  registry_->WriteString(c + "Широкие", "Комментарий", "между");
  registry_->WriteString(c + "Широкие", "Текст", "не картинка");
  registry_->WriteData(c + "Широкие", "Вторая", Bitmap(24, 16));
  registry_->WriteInteger(c + "Широкие", "Ширина", 24);

  // No sizes: 16 x 16; a 32 x 32 picture is cut to its upper-left quarter
  // (all red), not scaled (which would keep the green).
  TPictureResource* big = PictureCollection(c + "Большие");
  EXPECT_EQ(big->Images()->Width(), 16);
  EXPECT_EQ(big->Images()->Height(), 16);
  QImage cut = big->Images()->Icon(0).pixmap(16, 16).toImage();
  EXPECT_EQ(QColor(cut.pixel(15, 15)), QColor(200, 0, 0));
  EXPECT_EQ(QColor(cut.pixel(0, 0)), QColor(200, 0, 0));

  // Only the size and comment entries: an empty collection.
  TPictureResource* empty = PictureCollection(c + "Пустая");
  EXPECT_EQ(empty->Images()->Count(), 0);
  EXPECT_EQ(empty->GetImageIndexByName("Высота"), -1);
  EXPECT_EQ(empty->GetImageIndexByName("Комментарий"), -1);

  // Indexes count the picture entries only, wherever the others stand;
  // "Высота" gives the height and "Ширина" the width.
  TPictureResource* wide = PictureCollection(c + "Широкие");
  EXPECT_EQ(wide->Images()->Width(), 24);
  EXPECT_EQ(wide->Images()->Height(), 16);
  EXPECT_EQ(wide->ImageNames(), (std::vector<std::string>{"Первая", "Вторая"}));
  EXPECT_EQ(wide->GetImageIndexByName("Вторая"), 1);
  // The transparent colour (the lower-left pixel's) is taken out.
  QImage first = wide->Images()->Icon(0).pixmap(24, 16).toImage();
  EXPECT_EQ(qAlpha(first.pixel(0, 15)), 0);
  EXPECT_EQ(qAlpha(first.pixel(20, 10)), 255);
}

// Refusals: unknown collections, sizes past what an image list holds,
// paths that leave the edition root, a project without registry. An
// unreadable picture goes without its picture (a warning in the log); the
// others of its collection are there.
TEST_F(PictureCollections, RefusalsNameTheListPath) {
  const std::string c = std::string(kList) + "\\";
  Picture("Грид", "Добавить");
  registry_->WriteData(c + "Битая", "Хорошая", Bitmap(16, 16));
  registry_->WriteData(c + "Битая", "Плохая", "это не картинка");
  registry_->WriteData(c + "Битая", "Пустая", "");
  registry_->WriteData(c + "Битая", "Вторая", Bitmap(16, 16));
  std::vector<std::string> warnings;
  SetLogSink([&](const std::string& text, int level, int) {
    if (level <= llWarning) warnings.push_back(text);
  });
  TPictureResource* broken = PictureCollection(c + "Битая");
  SetLogSink(nullptr);
  EXPECT_EQ(broken->Images()->Count(), 2);
  EXPECT_EQ(broken->GetImageIndexByName("Вторая"), 1);
  EXPECT_EQ(broken->GetImageIndexByName("Плохая"), -1);
  const std::string bad = "Ошибка чтения картинки \"Плохая. Возможно ее размер не корректен\"";
  EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                         [&](const std::string& w) { return w.find(bad) != std::string::npos; }),
            warnings.end());
  // Sizes are checked before anything is allocated.
  for (const std::int64_t side : {std::int64_t(0), std::int64_t(-16), std::int64_t(1025), std::int64_t(65536),
                                  std::int64_t(4294967312)}) {
    registry_->WriteInteger(c + "Огромная", "Высота", side);
    registry_->WriteData(c + "Огромная", "Одна", Bitmap(16, 16));
    TPicturesListResource list(kList, nullptr);
    list.LoadResource();
    const std::string e = [&] {
      try {
        list.GetPicturesByName("Огромная");
      } catch (const std::exception& x) {
        return std::string(x.what());
      }
      return std::string("(no error)");
    }();
    EXPECT_NE(e.find("Недопустимый размер картинок набора \"Огромная\": Высота = " + std::to_string(side)),
              std::string::npos)
        << e;
  }

  const std::string notFound = "В реестре не найдены ресурсы картинок по пути: ";
  struct TCase {
    std::string path, listInMessage;
  };
  const TCase cases[] = {
      {c + "Нет", kList},
      {"%root%\\Ресурсы\\Нет\\Грид", "Толвар\\Ресурсы\\Нет"},
      {"Грид", ""},  // no backslash: the whole text is the collection, the list path empty
      {"%root%\\..\\Чужое\\Грид", "Толвар\\..\\Чужое"},
      {"\\\\server\\Толвар\\Грид", "\\\\server\\Толвар"},
      {"C:\\Толвар\\Грид", "C:\\Толвар"},
      {"Другое\\Ресурсы\\Грид", "Другое\\Ресурсы"},
      {"%root%\\%root%\\Грид", "Толвар\\%root%"},
  };
  for (const TCase& k : cases) EXPECT_EQ(Error(k.path), notFound + k.listInMessage) << k.path;

  project_->SetRegistry(nullptr);
  const std::string noRegistry = Error("%root%\\Ресурсы\\Другие\\Грид");
  EXPECT_NE(noRegistry.find("IRegistry"), std::string::npos) << noRegistry;
  EXPECT_EQ(PictureCollection(c + "Грид")->Images()->Count(), 1) << "a list read before stays";
}

// The demo configuration holds the system's fixed collections and the demo ones.
TEST_F(PictureCollections, DemoConfigurationHoldsTheCollections) {
  std::string file = VANTOR_DB_DEMO;
  file = file.substr(0, file.rfind('/') + 1) + "demo-config.xml";
  Ptr<IRegistry> demo = NewRegistry(file);
  demo->Load();
  project_->SetRegistry(demo);
  const std::pair<const char*, int> counts[] = {
      {"Грид", 6}, {"ТестовыеКартинки", 8}, {"ПользовательскиеБлокировки", 2}, {"Демо", 8}, {"Значки", 5},
      {"СостоянияЗаявок", 7}};
  for (const auto& [name, count] : counts) {
    TPictureResource* c = PictureCollection(std::string(kSystemPicturesPath) + "\\" + name);
    EXPECT_EQ(c->Images()->Count(), count) << name;
    EXPECT_EQ(c->Images()->Width(), 16) << name;
    EXPECT_FALSE(c->Images()->Icon(0).isNull()) << name;
  }
  EXPECT_EQ(PictureCollection(std::string(kSystemPicturesPath) + "\\Демо")->GetImageIndexByName("Принят"), 4);
  // The grid's tool-bar pictures, the details picture last.
  EXPECT_EQ(PictureCollection(std::string(kSystemPicturesPath) + "\\Грид")->GetImageIndexByName("Строки"), 5);
}

}  // namespace
}  // namespace vt
