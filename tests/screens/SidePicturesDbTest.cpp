// Side pictures: schemas joining the grid's record images and the pictures'
// collections, and the registered side-picture controllers over layers of
// the demo database.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "lib/dataaccess/LayerSaveAccess.h"
#include "lib/dataaccess/LayersManagerDataAccess.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/foundation/ObjectCache.h"
#include "lib/screens/GridViews.h"
#include "lib/screens/PictureCollections.h"
#include "lib/screens/SidePictures.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/db/DbFixture.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/grid/Grid.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "support/FullAccessProject.h"
#include "support/LayerTestSupport.h"

namespace vt {
namespace {

using layertest::DropManager;

// The comma expression runs setenv during static initialization, so the platform choice is in
// place before SetUp calls EnsureApplication. The last argument, 0, leaves a QT_QPA_PLATFORM
// already set in the environment untouched, so a developer can still run these tests on a real
// display.
const bool kOffscreenSidePicturesDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);
// Run puts this prefix before the short controller name it is given, so the tests below name
// controllers by their last part. TFromRegistry joins it by hand.
const std::string kEditor = "Платформа.Интерфейсы.РедакторДокументов.";

// Encodes a solid 16 by 16 image as BMP in memory, to serve as a registry value. The string is
// built from pointer and size because BMP data contains zero bytes, at which a plain C-string
// constructor would stop.
std::string BitmapSidePicturesDbTest() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(0, 120, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Returns a raw pointer, so the caller settles ownership: the tests either hand the list to a
// TSidePicture or hold it in a unique_ptr. The offset checks depend on the number of glyphs, not
// on what they look like.
TImageList* Glyphs(int count) {
  auto* list = new TImageList();
  for (int i = 0; i < count; ++i) list->AddGlyph(0x101010 * (i + 1));
  return list;
}

// A rule that answers a fixed index (or nothing for -1).
struct TFixedRule : TBaseObject, IController {
  explicit TFixedRule(int index) : index_(index) {}
  // With a negative index the bag is left without "Индекс", which is how a rule says it has no
  // picture for the record. The rule never writes "Хинт", so an answer of 1 has no hint text.
  void Perform(IParamValues* p) override {
    if (index_ >= 0) p->Set_Value("Индекс", Variant(index_));
  }
  int index_;
};

class SidePicturesDb : public dbtest::DbSuite {
 protected:
  // This static method hides the one of the base class, so the base version has to be called by
  // name before the demo script is run. The script is loaded once for the suite, not before each
  // test.
  static void SetUpTestSuite() {
    DbSuite::SetUpTestSuite();
    Db()->ExecuteScript(ReadTextFile(VANTOR_DB_DEMO));
  }
  // The hooks are saved before a manager exists, so TearDown can put back exactly what was there.
  // The registry holds two pictures under "Толвар", which the tests reach as "%root%". The clock
  // is fixed at 20260315, that is 15 March 2026, because the validity rule compares dates with the
  // current day; with the real clock its expected answers would change over time.
  void SetUp() override {
    EnsureApplication();
    saved_ = LayersManagerHooks();
    Ptr<IProject> p = layertest::NewFullAccessProject(NewManager());
    Ptr<IRegistry> registry = NewRegistry();
    for (const char* name : {"Отклонен", "Принят"})
      registry->WriteData("Толвар\\Ресурсы\\Наборы картинок\\Состояния", name, BitmapSidePicturesDbTest());
    p->SetRegistry(registry);
    manager_ = GetLayersManager(p);
    manager_->UseManager();
    SetSidePicturesClock([] { return 20260315; });
  }
  // Order matters: the layers are rolled back while their manager still exists, then the fixture
  // gives up its own reference, and after that the shared manager is dropped. The hooks go back
  // last. The rollback discards edits that a test posted to a layer's data.
  void TearDown() override {
    SetSidePicturesClock(nullptr);
    for (auto& l : layers_) l->Rollback(false);
    layers_.clear();
    manager_ = nullptr;
    DropManager();
    LayersManagerHooks() = saved_;
  }
  // Remembers the layer in layers_ so that TearDown rolls it back. A test that opened a layer
  // without this helper would have to undo its own edits.
  Ptr<ILayer> Open(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), 0, layer);
    EXPECT_TRUE(layer);
    layer->Open(nullptr, true);
    layers_.push_back(layer);
    return layer;
  }
  // The bag is both input and output: controllers write their answers into it, and the same bag is
  // returned so the call can be nested inside Answer. Exceptions from Perform pass through, which
  // the EXPECT_THROW checks rely on.
  static Ptr<IParamValues> Run(const std::string& name, Ptr<IParamValues> bag) {
    CreateController(kEditor + name)->Perform(bag.get());
    return bag;
  }
  // Folds an answer into one string to compare. A bag without "Индекс" gives "нет"; otherwise it
  // is the index, a space and the hint, so index 9 with no hint reads "9 " with the space at the
  // end.
  static std::string Answer(IParamValues* bag) {
    if (!bag->CheckValue("Индекс")) return "нет";
    return std::to_string(bag->Get_Value("Индекс").AsInt()) + " " + bag->Get_Value("Хинт").AsString();
  }

  TLayersManagerHooks saved_;
  Ptr<TLayersManager> manager_;
  std::vector<Ptr<ILayer>> layers_;
};

// Offsets of the joined list, the global index, and its refusals.
TEST_F(SidePicturesDb, SchemaJoinsTheRecordImagesAndThePictures) {
  auto schema = Make<TSidePictures>();
  auto first = Make<TSidePicture>("Первая", true, Glyphs(3));
  auto second = Make<TSidePicture>("Вторая", true, Glyphs(2));
  schema->AddSidePicture(first);
  schema->AddSidePicture(second);
  // An offset is the number of images before a picture's own list: the first picture starts at 0
  // and the second at 3, after the three glyphs of the first.
  EXPECT_EQ(schema->Offsets(), (std::vector<int>{0, 3}));
  std::unique_ptr<TImageList> records(Glyphs(5));
  // The record images go in front and shift everything after them: with 5 of them the offsets
  // become 5 and 5 + 3 = 8, and the joined list holds 5 + 3 + 2 = 10 images.
  schema->SetFirstImageList(records.get());
  EXPECT_EQ(schema->Offsets(), (std::vector<int>{5, 8}));
  EXPECT_EQ(schema->GetImages()->Count(), 10);
  second->ConnectController(kSidePictureIndexEvent, Make<TFixedRule>(1));

  TCoolGrid grid;
  auto ask = [&](ISidePicture* picture) {
    return Run("ПолучитьИндексКартинки",
               NewParams({{"БоковаяКартинка", Variant(Ptr<IInterface>(picture))},
                          {"БоковыеКартинки", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(schema.get())))},
                          {"Грид", ObjectValue(static_cast<TControl*>(&grid))}}));
  };
  // The controller turns a picture's local index into one in the joined list: the rule answers 1,
  // the second picture starts at 8, so the result is 9. Once the record images are taken away
  // below, the same rule gives 3 + 1 = 4.
  EXPECT_EQ(Answer(ask(second.get()).get()), "9 ");
  EXPECT_EQ(Answer(ask(first.get()).get()), "нет") << "a picture whose rules answer nothing";
  schema->SetFirstImageList(nullptr);
  EXPECT_EQ(schema->Offsets(), (std::vector<int>{0, 3}));
  EXPECT_EQ(Answer(ask(second.get()).get()), "4 ");

  // This picture is never added to the schema, so it has no offset there. The request must fail
  // with an error rather than return an index that would point at another picture's image.
  auto stranger = Make<TSidePicture>("Чужая", true, Glyphs(1));
  try {
    ask(stranger.get());
    ADD_FAILURE() << "a picture of another schema";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Передана некорректная коллекция боковых картинок"), std::string::npos);
  }
  // Names: exact, the first of two alike.
  auto twin = Make<TSidePicture>("Первая", true, Glyphs(1));
  // A second picture with the same name is accepted and counted, but lookup by name still finds
  // the earlier one. The schema now has three pictures, so 3 is the first index out of range.
  schema->AddSidePicture(twin);
  EXPECT_EQ(schema->GetPictureByName("Первая").get(), static_cast<ISidePicture*>(first.get()));
  EXPECT_FALSE(schema->GetPictureByName("первая"));
  EXPECT_THROW(schema->GetPictureByIndex(3), EIndexOutOfBoundsException);
  // As an object every name is a picture's name, so object paths reach
  // the pictures; the property list ends with the pictures.
  EXPECT_EQ(schema->Get_PropValue("Первая").AsInterface().get(),
            static_cast<IInterface*>(static_cast<ISidePicture*>(first.get())));
  EXPECT_TRUE(schema->Get_PropValue("ObjectName").IsEmpty());
  Ptr<IList> props = schema->EnumProps();
  auto last = props->Get(props->Count() - 1).AsItf<IParamValues>();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Get_Value("Name").AsString(), "Элементы");
  EXPECT_EQ(last->Get_Value("Value").AsItf<IList>()->Count(), 3);

  // Copying the pictures of one schema into another: the same objects.
  auto copy = Make<TSidePictures>();
  // The target schema shares the picture objects but works out its own offsets: no record images
  // were set on it, so lists of 3, 2 and 1 images start at 0, 3 and 5.
  Run("ДобавитьБоковыеКартинкиВСхему",
      NewParams({{"Схема", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(copy.get())))},
                 {"Картинки", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(schema.get())))}}));
  ASSERT_EQ(copy->GetCount(), 3);
  EXPECT_EQ(copy->GetPictureByIndex(1).get(), static_cast<ISidePicture*>(second.get()));
  EXPECT_EQ(copy->Offsets(), (std::vector<int>{0, 3, 5}));
  // A number in place of the schema object must raise an error, not be passed over.
  EXPECT_THROW(Run("ДобавитьБоковыеКартинкиВСхему", NewParams({{"Схема", Variant(1)}})), Exception);
}

// A described picture takes its collection from the registry through
// "ПолучитьКартинкиИзРеестра" and does not own it.
TEST_F(SidePicturesDb, PictureTakesItsCollectionFromTheRegistry) {
  // Shows how a handler can delegate: it adds the registry path to the bag it received and passes
  // that same bag on, so the collection found by the inner controller reaches the picture
  // directly.
  struct TFromRegistry : TBaseObject, IController {
    void Perform(IParamValues* p) override {
      p->Set_Value("ПутьВРеестре", Variant("%root%\\Ресурсы\\Наборы картинок\\Состояния"));
      CreateController(kEditor + "ПолучитьКартинкиИзРеестра")->Perform(p);
    }
  };
  auto picture = Make<TSidePicture>("Состояния");
  picture->ConnectController(kSidePictureImagesEvent, Make<TFromRegistry>());
  picture->TakeImagesFromEvent();
  // Pointer equality shows that the picture refers to the shared collection's list instead of a
  // copy. That is why it must not own it: deleting the list with the picture would leave the
  // collection with a dangling pointer.
  EXPECT_EQ(picture->GetImages(), PictureCollection("%root%\\Ресурсы\\Наборы картинок\\Состояния")->Images());
  EXPECT_FALSE(picture->OwnsImages());
  // With no controller connected there is nothing to borrow, so the picture ends up with an empty
  // list of its own. Callers can therefore read Count() without checking for null.
  auto bare = Make<TSidePicture>("Пустая");
  bare->TakeImagesFromEvent();
  EXPECT_EQ(bare->GetImages()->Count(), 0);
  EXPECT_TRUE(bare->OwnsImages());
  EXPECT_THROW(Run("ПолучитьКартинкиИзРеестра", NewParams({{"ПутьВРеестре", Variant("%root%\\Ресурсы\\Нет\\Х")}})),
               Exception);
}

// The three rules over the current record.
TEST_F(SidePicturesDb, RulesAnswerFromTheCurrentRecord) {
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  TStaticSet* data = requests->GetData();
  // Writes one field of the current record in its own Edit and Post pair, so the dataset is out of
  // edit mode again before a rule reads it.
  auto set = [&](const char* field, const Variant& v) {
    data->Edit();
    SetStoredValue(*data->FieldByName(field), v);
    data->Post();
  };
  const Variant day(EncodeDate(2026, 3, 1));
  struct TDates {
    Variant accept, reject;
    const char* expected;
  };
  // The acceptance date decides first: if it is set the answer is 1, whether or not a rejection
  // date is there too. A rejection date alone gives 0, and with neither date there is no answer.
  const TDates dates[] = {
      {day, day, "1 Документ принят"},
      {Variant::Null(), day, "0 Документ отклонен"},
      {day, Variant::Null(), "1 Документ принят"},
      {Variant::Null(), Variant::Null(), "нет"},
  };
  for (const TDates& k : dates) {
    set("AcceptDate", k.accept);
    set("RejectDate", k.reject);
    EXPECT_EQ(Answer(Run("ПолучитьИндексКартинкиПоДате",
                         NewParams({{"Слой", Variant(Ptr<IInterface>(requests))},
                                    {"ПолеДатаПринятия", Variant("AcceptDate")},
                                    {"ПолеДатаОтклонения", Variant("RejectDate")}}))
                         .get()),
              k.expected);
  }
  // A field name the layer lacks counts as having no date, and the rejection field is left out
  // altogether. Both are tolerated and give no answer, whereas the empty bag at the end of this
  // test raises an error.
  EXPECT_EQ(Answer(Run("ПолучитьИндексКартинкиПоДате", NewParams({{"Слой", Variant(Ptr<IInterface>(requests))},
                                                                   {"ПолеДатаПринятия", Variant("НетПоля")}}))
                       .get()),
            "нет");

  // The validity dates and attached files of a handbook's value, "today"
  // being 15.03.2026.
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  TStaticSet* values = kinds->GetData();
  TCoolGrid grid;
  // The handbook rules receive the grid, not the layer, and reach the current record through the
  // grid's dataset. That is why a grid without a dataset gives no answer further down.
  grid.SetDataSet(values);
  auto setValue = [&](const char* field, const Variant& v) {
    values->Edit();
    SetStoredValue(*values->FieldByName(field), v);
    values->Post();
  };
  // These days lie around the date fixed in SetUp, so they have to be changed together with it.
  const Variant today(EncodeDate(2026, 3, 15)), tomorrow(EncodeDate(2026, 3, 16)), yesterday(EncodeDate(2026, 3, 14));
  struct TValidity {
    Variant open, close;
    const char* expected;
  };
  // The rows pin the edges of the validity period. A value opening today is already valid, while
  // one closing today is already closed. The closing date is tested first: opening tomorrow and
  // closing today reports closed, not "not yet in force".
  const TValidity validity[] = {
      {tomorrow, Variant::Null(), "0 Значение классификатора еще не вступило в действие"},
      {today, Variant::Null(), "нет"},
      {yesterday, today, "0 Значение классификатора закрыто"},
      {yesterday, tomorrow, "нет"},
      {tomorrow, today, "0 Значение классификатора закрыто"},
      {Variant::Null(), Variant::Null(), "нет"},
  };
  auto gridBag = [&] { return NewParams({{"Грид", ObjectValue(static_cast<TControl*>(&grid))}}); };
  for (const TValidity& k : validity) {
    setValue("DateOpen", k.open);
    setValue("DateClose", k.close);
    EXPECT_EQ(Answer(Run("ПолучитьИндексКартинкиПоДатеОткрытия", gridBag()).get()), k.expected);
  }
  // Zero and Null mean the same here: no files, so no picture.
  const std::pair<Variant, const char*> files[] = {
      {Variant(1), "0 Документ имеет прикрепленные файлы"}, {Variant(0), "нет"}, {Variant::Null(), "нет"}};
  for (const auto& [value, expected] : files) {
    setValue("AttachedFiles", value);
    EXPECT_EQ(Answer(Run("ПолучитьИндексКартинкиДляПрикрепленныхФайлов", gridBag()).get()), expected);
  }
  // No dataset, or no "Грид": nothing, or the required-entry error.
  TCoolGrid empty;
  EXPECT_EQ(Answer(Run("ПолучитьИндексКартинкиДляПрикрепленныхФайлов",
                       NewParams({{"Грид", ObjectValue(static_cast<TControl*>(&empty))}}))
                       .get()),
            "нет");
  EXPECT_THROW(Run("ПолучитьИндексКартинкиПоДатеОткрытия", NewParams()), Exception);
  EXPECT_THROW(Run("ПолучитьИндексКартинкиПоДате", NewParams()), Exception);
}

// Unwiring gives the grid view back the record images kept in the cache,
// or Null when none were kept.
TEST_F(SidePicturesDb, UnwiringRestoresTheKeptRecordImages) {
  auto* grid = new TCoolGrid();
  auto view = Make<TCoolGridView>(grid, true);
  std::unique_ptr<TImageList> own(Glyphs(2)), joined(Glyphs(4));
  auto schema = Make<TSidePictures>();
  auto cache = Make<TObjectCache>();
  // Builds a new bag on each call, so removing an entry in the loop below does not carry over to
  // the next round.
  auto bag = [&] {
    return NewParams({{"БоковыеКартинки", Variant(Ptr<IInterface>(static_cast<ISidePicturesSchema*>(schema.get())))},
                      {"Грид", Variant(Ptr<IInterface>(static_cast<IObject*>(view.get())))},
                      {"Кэш", Variant(Ptr<IInterface>(static_cast<IObjectCache*>(cache.get())))}});
  };
  grid->SetRecordImages(joined.get());
  Run("ОтключитьБоковыеКартинки", bag());
  EXPECT_EQ(grid->RecordImages(), nullptr) << "no record images were kept: Null";
  // The key "OldImages" is where unwiring looks for the list to give back. The unique_ptr goes on
  // owning that list, so the cache must only refer to it.
  cache->Put("OldImages", ObjectValue(own.get()), false);
  grid->SetRecordImages(joined.get());
  Run("ОтключитьБоковыеКартинки", bag());
  EXPECT_EQ(grid->RecordImages(), own.get());
  for (const char* missing : {"БоковыеКартинки", "Грид", "Кэш"}) {
    Ptr<IParamValues> b = bag();
    b->Remove(missing);
    EXPECT_THROW(Run("ОтключитьБоковыеКартинки", b), Exception) << missing;
  }
  // Locals are destroyed in reverse order, so both image lists go before the view. The grid has to
  // let go of its list first, or it would keep a pointer to a deleted one.
  grid->SetRecordImages(nullptr);
}

// A described schema, built by its name through "БоковыеКартинки": its
// pictures in the order of "Позиция", a picture's collection taken by its
// described controller, the same schema on a second request.
TEST_F(SidePicturesDb, DescribedSchemaIsBuiltByItsName) {
  // The keys run against the positions on purpose: "Вторая" has the lower key 9930002 but position
  // 20, "Первая" has key 9930003 and position 10. Row 9930006 ties the registry controller to
  // picture 9930003 alone, and row 9930007 supplies its path as a constant. The raw string keeps
  // the single backslashes of that path as they are.
  Db()->ExecuteScript(R"(
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (9930001, 37046, 9930001, 'Тест.Состояния');
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (9930002, 37049, 9930002, 'Вторая', 20, 9930001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (9930003, 37049, 9930003, 'Первая', 10, 9930001);
INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01, IntField02)
  VALUES (9930004, 99000300, 9930004, 'Платформа.Интерфейсы.РедакторДокументов.ПолучитьКартинкиИзРеестра', 0, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03)
  VALUES (9930005, 99000301, 9930005, 9930004, 'ПутьВРеестре', 'String', 0, 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02, IntField03)
  VALUES (9930008, 99000301, 9930008, 9930004, 'Результат', 'Object', 1, 0);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (9930009, 8240000, 9930009, 9930006, 9930008, 'Параметры', 'Результат', 1);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField00, StrField01, IntField02)
  VALUES (9930006, 8150000, 9930006, 9930003, '', 'ПолучитьКоллекциюКартинок', 9930004);
INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, IntField02, StrField00, StrField01, IntField03)
  VALUES (9930007, 8240000, 9930007, 9930006, 9930005, 'Константа', '%root%\Ресурсы\Наборы картинок\Состояния', 0);
)");
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory("System.SidePictures");
  ASSERT_TRUE(factory);
  auto names = factory->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Тест.Состояния"), names.end());

  auto schema = Query<ISidePicturesSchema>(ObjectFactory().CreateObject("БоковыеКартинки.Тест.Состояния", nullptr));
  ASSERT_TRUE(schema);
  ASSERT_EQ(schema->GetCount(), 2);
  std::string first, second;
  schema->GetPictureByIndex(0)->GetName(first);
  schema->GetPictureByIndex(1)->GetName(second);
  EXPECT_EQ(first + " " + second, "Первая Вторая") << "pictures follow \"Позиция\", not their keys";
  EXPECT_EQ(schema->GetPictureByIndex(0)->GetImages(),
            PictureCollection("%root%\\Ресурсы\\Наборы картинок\\Состояния")->Images());
  EXPECT_EQ(schema->GetPictureByIndex(1)->GetImages()->Count(), 0) << "no collection answer: an empty list";
  // Two images from the registry collection filled in SetUp plus none from the second picture.
  // This also shows that "%root%" in the described constant was resolved.
  EXPECT_EQ(schema->GetImages()->Count(), 2);
  auto again = Query<ISidePicturesSchema>(ObjectFactory().CreateObject("БоковыеКартинки.Тест.Состояния", nullptr));
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), schema.get()) << "each grid gets a schema of its own";
  EXPECT_EQ(again->GetCount(), 2);
  names = factory->GetSupportedClassNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Тест.Состояния"), names.end());
  // The factory holds the last schema built until it is refreshed; the
  // described name is still offered.
  const int held = again->RefCount();
  ASSERT_TRUE(Query<IRefreshable>(factory));
  Query<IRefreshable>(factory)->Refresh();
  EXPECT_EQ(again->RefCount(), held - 1) << "the registration let go";
  names = factory->GetSupportedClassNames();
  // A count of exactly one guards against the name being listed twice, once from the database
  // description and once from a schema already built.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Тест.Состояния"), 1);

  // The second name differs from the described one in letter case alone, so the lookup by schema
  // name is exact.
  for (const char* name : {"Тест.Нет", "тест.состояния"}) {
    try {
      ObjectFactory().CreateObject(std::string("БоковыеКартинки.") + name, nullptr);
      ADD_FAILURE() << name;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Не удалось найти схему боковых картинок"), std::string::npos) << e.what();
    }
  }
}

// Wiring a schema to a grid view: the grid's own record images first, one
// bind per picture answering the grid's image-index event, a picture added
// later bound too.
TEST_F(SidePicturesDb, WiringBindsEveryPictureToTheGrid) {
  auto* grid = new TCoolGrid();
  auto view = Make<TCoolGridView>(grid, true);
  std::unique_ptr<TImageList> own(Glyphs(5));
  auto schema = Make<TSidePictures>();
  auto first = Make<TSidePicture>("Первая", true, Glyphs(3));
  auto second = Make<TSidePicture>("Вторая", true, Glyphs(2));
  second->ConnectController(kSidePictureIndexEvent, Make<TFixedRule>(1));
  schema->AddSidePicture(first);
  schema->AddSidePicture(second);
  auto cache = Make<TObjectCache>();
  Ptr<IInterface> schemaItf(static_cast<ISidePicturesSchema*>(schema.get()));
  auto bag = [&] {
    return NewParams({{"БоковыеКартинки", Variant(schemaItf)},
                      {"Грид", Variant(Ptr<IInterface>(static_cast<IObject*>(view.get())))},
                      {"Кэш", Variant(Ptr<IInterface>(static_cast<IObjectCache*>(cache.get())))}});
  };
  grid->SetRecordImages(own.get());
  Run("ПодключитьБоковыеКартинки", bag());
  // Wiring replaces the grid's list with the joined one, 5 + 3 + 2 = 10 images, and keeps the
  // original under "OldImages" so that unwiring can return it. The binds are numbered from 0 by
  // picture position, so two pictures leave number 2 free.
  EXPECT_EQ(grid->RecordImages(), schema->GetImages());
  EXPECT_EQ(schema->GetImages()->Count(), 10);
  EXPECT_TRUE(cache->Contains("OldImages"));
  EXPECT_TRUE(cache->Contains("SidePicturesBind0"));
  EXPECT_TRUE(cache->Contains("SidePicturesBind1"));
  EXPECT_FALSE(cache->Contains("SidePicturesBind2"));

  // Plays the part of the grid asking for a record's images: the handler passes its result to a
  // callback instead of returning it. The vector has one place per picture, with -1 where a
  // picture has no answer, so positions stay aligned with the pictures.
  auto indexes = [&] {
    std::vector<int> got;
    std::string hints;
    grid->OnGetImageIndex(grid, [&](const std::vector<int>& i, const std::string& h) { got = i, hints = h; });
    return got;
  };
  ASSERT_TRUE(grid->OnGetImageIndex);
  EXPECT_EQ(indexes(), (std::vector<int>{-1, 9})) << "the second picture's 1 after 5 + 3 images";

  // A third picture, added and shown: its bind at position 2.
  auto third = Make<TSidePicture>("Третья", true, Glyphs(1));
  third->ConnectController(kSidePictureIndexEvent, Make<TFixedRule>(0));
  schema->AddSidePicture(third);
  Ptr<IParamValues> added = bag();
  added->Set_Value("БоковаяКартинка", Variant(Ptr<IInterface>(static_cast<ISidePicture*>(third.get()))));
  // The new picture's list starts after 5 + 3 + 2 = 10 images and its rule answers 0, giving 10.
  // Because it was added at the end, the earlier answers, -1 and 9, do not move.
  Run("ПоказатьНовуюБоковуюКартинку", added);
  EXPECT_TRUE(cache->Contains("SidePicturesBind2"));
  EXPECT_EQ(indexes(), (std::vector<int>{-1, 9, 10}));

  // Unwired: the grid's own images back.
  Run("ОтключитьБоковыеКартинки", bag());
  EXPECT_EQ(grid->RecordImages(), own.get());
  for (const char* missing : {"БоковыеКартинки", "Грид", "Кэш"}) {
    Ptr<IParamValues> b = bag();
    b->Remove(missing);
    EXPECT_THROW(Run("ПодключитьБоковыеКартинки", b), Exception) << missing;
  }
  // Empties the cache of the binds and the kept image list while the grid, the view and the images
  // still exist. The grid then drops its pointer to a list that is destroyed before the view.
  cache->Clear();
  grid->SetRecordImages(nullptr);
}

}  // namespace
}  // namespace vt
