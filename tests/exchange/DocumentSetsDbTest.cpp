// Document sets through screens over the demo database with two test
// layers: the export of a layer or of some of its records, the set of
// documents and its file, the import of a set into a screen's layer (its
// veto, its duplicate control, its log and its faults), and the paste of
// copied rows with matching; all reached by their registered names.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ExchangeTestSupport.h"
#include "controllers/DemoDbSuite.h"
#include "lib/exchange/DocumentSets.h"
#include "lib/exchange/MatchAndPaste.h"
#include "lib/exchange/ReferenceControllers.h"
#include "platform/controls/DrawingApplication.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/ControlAdapters.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {
namespace docsettest {
namespace {

using namespace exchangetest;
namespace fs = std::filesystem;

// The clipboard and the grids are the offscreen application's.
const bool kOffscreenDocumentSetsDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Row 8766000 of kSetUp registers the layer under this alias. Doc also uses it as its default
// class, so a document built without a class matches a target opened with Open(kRecords).
constexpr const char* kRecords = "Тест.Наборы.Записи";
// The alias of layer 8766010. Its second field is itself called "DownloadData", which the test of
// a second such field needs.
constexpr const char* kMarked = "Тест.Наборы.Помеченные";

// Records keyed by "Код" with a group and a name; a layer that already has
// a field "DownloadData".
const char* const kSetUp[] = {
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8766000, 'Записи наборов', 1, 'LayerData', 0, 0, 'Тест.Наборы.Записи', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8766001, 8766000, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8766002, 8766000, 'Группа', 'StrField01', 3, 2, 20, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8766003, 8766000, 'Имя', 'StrField02', 3, 2, 40, 30)",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey) "
    "VALUES (8766100, 8766000, 'A1', 'G', 'старое', 'A1')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey) "
    "VALUES (8766101, 8766000, 'A2', 'H', 'второе', 'A2')",
    "INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, NaturalKey) "
    "VALUES (8766102, 8766000, 'A3', 'H', 'третье', 'A3')",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8766010, 'Помеченные записи', 1, 'LayerData', 0, 0, 'Тест.Наборы.Помеченные', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8766011, 8766010, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8766012, 8766010, 'DownloadData', 'IntField00', 1, 2, 20)",
    // Nodes with their composed lines.
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8766020, 'Узлы наборов', 1, 'LayerData', 0, 0, 'Тест.Наборы.Узлы', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8766030, 'Строки узлов наборов', 3, 'LayerData', 0, 0, 'Тест.Наборы.Узлы.Строки', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8766021, 8766020, 'Код', 'StrField00', 3, 1, 20, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8766022, 8766020, 'Имя', 'StrField01', 3, 2, 40, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, FieldType, FieldRole, ClsName, LinkedName, "
    "AggregationType, FieldPosition) VALUES (8766023, 8766020, 'Строки', 14, 3, 'Тест.Наборы.Узлы.Строки', 'Узел', 2, "
    "30)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition, Hidden) VALUES (8766031, 8766030, 'Узел', 'IntField00', 13, 1, 'Тест.Наборы.Узлы', 3, 10, 2)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8766032, 8766030, 'Поз', 'StrField00', 3, 1, 20, 20, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldPosition) "
    "VALUES (8766033, 8766030, 'Кол', 'FloatField00', 2, 2, 30)",
};

// Binary mode keeps the "\r\n" of a log as written, since one test compares the whole text. A file
// that does not exist gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds one document holding one record. The values go into the attributes unescaped, so they
// must not contain quotes, "&" or "<". Another element name gives a document that the import has
// to pass over.
std::string Doc(const std::string& code, const std::string& group, const std::string& name,
                const std::string& cls = kRecords, const std::string& element = "Компонент") {
  return "<" + element + " Класс=\"" + cls + "\" ВерсияСинхронизатора=\"100\"><Объект Код=\"" + code +
         "\" Группа=\"" + group + "\" Имя=\"" + name + "\"/></" + element + ">";
}
// Several Doc results may be joined in the body: Set(Doc(...) + Doc(...)) is one set of two
// documents, read in that order.
std::string Set(const std::string& body) { return "<Документы>" + body + "</Документы>"; }

Variant Itf(const Ptr<IInterface>& p) { return Variant(p); }

// The layers and their records are inserted once per suite, while the manager, the scripted
// dialogs and the folder are renewed for each test. Imports stay in the opened layers and are not
// saved, so each test can count on the three records A1 to A3.
class DocumentSetsDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    // The IDs are fixed, so this counts on the base suite handing over a database without these
    // rows. MatchAndPasteDbTest inherits the method, and the inserts run again for that suite.
    for (const char* sql : kSetUp) Exec(sql);
  }
  void SetUp() override {
    // Both routines are registered ahead of the base SetUp and of the creation by name below, so
    // that the manager's units can be initialised by the time the object is asked for.
    SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager);
    SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef);
    DemoDbSuite::SetUp();
    // Answers, journal entries and texts left by an earlier test would otherwise reach this test's
    // dialogs and its counts of questions.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, sync_);
    // A failure here leaves SetUp at once. The test body is then skipped but TearDown still runs,
    // which is why TearDown checks sync_ before using it.
    ASSERT_TRUE(sync_);
    InitSynchronizationManagerForImport(sync_.get());
    // The process number and the test's name keep runs going on side by side out of each other's
    // files.
    root_ = fs::temp_directory_path() / ("vantor-docsets-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what a broken-off run with the same process number may have left, so that checks for
    // a missing file start from an empty folder.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    if (sync_) {
      // Handlers connected by a test may capture its local variables by reference, as the one on
      // "Трансформация" does. Those variables are gone by now, so the connections are dropped
      // before anything else touches the manager.
      sync_->ClearConnectionPoints();
      // ClearCache is called on the concrete class, hence the cast. The cached layers are let go
      // before the base class takes down its own part.
      if (auto* m = dynamic_cast<TSynchronizationManager*>(sync_.get())) m->ClearCache();
    }
    sync_ = nullptr;
    fs::remove_all(root_);
    DemoDbSuite::TearDown();
  }

  // Each call creates a new layer and reads it from the database. A second Open of the same alias
  // therefore shows what is stored, not what an earlier import pumped into the first layer.
  Ptr<ILayer> Open(const char* alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, true);
    return layer;
  }
  // Runs the import controller to its end and hands back its parameter bag, from which a test can
  // read results such as "СлойОбработанный". Faults of the import come out of this call as
  // exceptions.
  Ptr<IParamValues> Import(const Ptr<ILayer>& target, const std::string& text,
                           std::vector<std::pair<std::string, Variant>> extra = {}) {
    Ptr<IParamValues> bag = NewParams(
        {{"Объект", Variant(text)}, {"Менеджер", Itf(sync_)}, {"Слой", Itf(target)}});
    // The extra options are set after the three basic parameters, so an option of the same name
    // would replace a basic one.
    for (auto& [n, v] : extra) bag->Set_Value(n, v);
    CreateController("Платформа.Синхронизация.ЭкспортИмпорт.ИмпортСИнтерфейса")->Perform(bag.get());
    return bag;
  }
  // "Код=Имя" of the layer's records in key order.
  static std::string Records(ILayer& layer) {
    TStaticSet& d = *layer.GetData();
    std::vector<std::string> out;
    // The walk leaves the cursor at the end of the data. A test that looks at the current record
    // after an import must do so before calling Records.
    for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName("Код")->AsString() + "=" + d.FieldByName("Имя")->AsString());
    // Sorting makes the result independent of where new records land in the dataset: the untouched
    // layer always gives "A1=старое,A2=второе,A3=третье".
    std::sort(out.begin(), out.end());
    return Join(out, ",");
  }
  // Counts journal entries since the last Reset or ClearJournal whose text contains the part. An
  // entry counts once, however often the part occurs in it.
  static int Questions(const std::string& part) {
    int n = 0;
    for (const TDialogRecord& r : ScriptedDialogs()->Journal()) n += r.text.find(part) != std::string::npos;
    return n;
  }
  static std::string FailureOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<none>";
  }

  // One manager serves all imports of a test, so its cache carries over from one Import to the
  // next.
  Ptr<ISynchronizationManager> sync_;
  fs::path root_;
};

// ---------------------------------------------------------------------------
// Export.

TEST_F(DocumentSetsDbTest, TheExportTakesTheWholeLayerOrTheListedIntegersOnly) {
  Ptr<ILayer> layer = Open(kRecords);
  TStaticSet& data = *layer->GetData();
  // Each call exports through a run of its own, so the number of documents counts that export
  // alone. The layer is shared by the calls, which lets the test see whether an export leaves a
  // trace in it.
  auto exportWith = [&](const std::string& ids) {
    TExportRun run;
    run.Fields("Код,Имя");
    Ptr<IParamValues> bag = NewParams({{"Менеджер", Itf(run.Manager)}, {"Слой", Itf(layer)},
                                       {"ТипЭкспорта", Variant(0)}, {"IDЗаписей", Variant(ids)},
                                       {"Лишнее", Variant("не для менеджера")}});
    CreateController("Платформа.Синхронизация.ЭкспортИмпорт.Экспорт")->Perform(bag.get());
    return run.Docs.size();
  };
  // The depth of the view stack before any export. It must be the same after a full export and
  // after a refused list, so a view pushed on the way has to be popped on failure too.
  const int depth = data.ViewDepth();
  EXPECT_EQ(exportWith(""), 3u);
  EXPECT_EQ(data.ViewDepth(), depth);
  EXPECT_FALSE(data.Filtered());
  // A space after the comma is accepted. The two IDs are those of A1 and A3, so two of the three
  // records are exported.
  EXPECT_EQ(exportWith("8766100, 8766102"), 2u);
  EXPECT_FALSE(data.Filtered());
  EXPECT_EQ(data.RecordCount(), 3);
  // Each list has to be refused with a message naming the parameter. The first would widen a
  // filter to all records if it were put into the condition as it stands; the others are a
  // trailing comma, a word and a wrong separator.
  for (const char* bad : {"8766100) or (1=1", "8766100,", "abc", "1;2"}) {
    EXPECT_NE(FailureOf([&] { exportWith(bad); }).find("IDЗаписей"), std::string::npos) << bad;
    EXPECT_EQ(data.ViewDepth(), depth) << bad;
    EXPECT_EQ(data.RecordCount(), 3) << bad;
  }
}

// ---------------------------------------------------------------------------
// The set and its file.

TEST_F(DocumentSetsDbTest, ASetGrowsAndItsFileIsAppendedOrReplaced) {
  // The check inside is EXPECT_TRUE because gtest's ASSERT macros can be used only in functions
  // that return nothing, and this lambda returns the document.
  auto doc = [](const std::string& code) {
    Ptr<IXmlDocument> d = NewXmlDocument();
    EXPECT_TRUE(d->LoadXML(Doc(code, "G", code)));
    return d;
  };
  // The bag starts empty and is passed to both calls. The first has to create the set under
  // "Документы" and the second has to add to it, which gives two components under one root.
  Ptr<IParamValues> collection = NewParams({});
  for (const char* code : {"S1", "S2"})
    CreateController("Платформа.Синхронизация.ЭкспортИмпорт.СформироватьНаборДокументов")
        ->Perform(NewParams({{"ХМЛДокумент", Itf(doc(code))}, {"Коллекция", Itf(collection)}}).get());
  Ptr<IXmlDocument> set = collection->AsItf<IXmlDocument>("Документы");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->DocumentElement()->NodeName(), "Документы");
  EXPECT_EQ(set->DocumentElement()->ChildElements("Компонент").size(), 2u);

  const std::string file = (root_ / "набор.xml").string();
  // Saves one document and sums up the file read back as the root's name and the codes in order,
  // for example "Документы:F1,F2". Passing mrNone means that no question about appending is
  // expected, so no answer is queued for it.
  auto save = [&](const std::string& code, int answer) {
    ScriptedDialogs()->ClearJournal();
    // The answers are used in the order of the dialogs: mrOk and the path are for the choice of
    // the file, and the answer pushed after them is for the question about appending.
    ScriptedDialogs()->PushAnswer(mrOk);
    DialogTexts::Push(file);
    if (answer != mrNone) ScriptedDialogs()->PushAnswer(answer);
    CreateController("Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументВВыбранныйФайл")
        ->Perform(NewParams({{"ХМЛДокумент", Itf(doc(code))}}).get());
    Ptr<IXmlDocument> back = NewXmlDocument();
    EXPECT_TRUE(back->Load(file));
    std::vector<std::string> codes;
    for (const auto& c : back->DocumentElement()->ChildElements())
      codes.push_back(c->ChildElement("Объект")->GetAttribute("Код"));
    return back->DocumentElement()->NodeName() + ":" + Join(codes, ",");
  };
  // A file of another kind is replaced without a question.
  std::ofstream(file) << "<Другое/>";
  EXPECT_EQ(save("F1", mrNone), "Документы:F1");
  EXPECT_EQ(Questions("Дописать"), 0);
  // The file now has the root "Документы", so the question is asked. Yes keeps F1 and adds F2
  // behind it, while No in the next save drops both and leaves F3 alone.
  EXPECT_EQ(save("F2", mrYes), "Документы:F1,F2");
  EXPECT_EQ(Questions("Дописать"), 1);
  EXPECT_EQ(save("F3", mrNo), "Документы:F3");
  // The name proposed is the document's class; cancelled, nothing is written.
  EXPECT_NE(ScriptedDialogs()->Journal().front().text.find("Выбор папки и имени файла"), std::string::npos);
  // The earlier saves left this file behind. Without its removal the check below could not tell
  // whether the cancelled save wrote anything.
  fs::remove(file);
  ScriptedDialogs()->PushAnswer(mrCancel);
  CreateController("Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументВВыбранныйФайл")
      ->Perform(NewParams({{"ХМЛДокумент", Itf(doc("F4"))}}).get());
  EXPECT_FALSE(fs::exists(file));
}

// ---------------------------------------------------------------------------
// Import into a screen's layer.

TEST_F(DocumentSetsDbTest, NewRecordsArePumpedIntoTheTargetAndNothingIsSaved) {
  Ptr<ILayer> target = Open(kRecords);
  Import(target, Set(Doc("B1", "G", "b1") + Doc("B2", "K", "b2")));
  EXPECT_EQ(Records(*target), "A1=старое,A2=второе,A3=третье,B1=b1,B2=b2");
  // A newly opened layer reads the database again and shows the three stored records, so B1 and B2
  // exist only in the target.
  EXPECT_EQ(Records(*Open(kRecords)), "A1=старое,A2=второе,A3=третье");
  // An empty text imports nothing.
  Import(target, "");
  // Still the three stored records and the two imported before. An empty text is no parse fault,
  // unlike a broken one, and the call returns without an exception.
  EXPECT_EQ(target->GetData()->RecordCount(), 5);
}

TEST_F(DocumentSetsDbTest, AGivenDataVersionImportsIntoALayerOfItsOwn) {
  Ptr<ILayer> target = Open(kRecords);
  Ptr<IParamValues> bag = Import(target, Set(Doc("V1", "G", "v1")), {{"ВерсияДанных", Variant(7)}});
  // With a data version the import puts the layer it filled into the bag. That layer holds the
  // stored records and V1, while the target stays at three.
  Ptr<ILayer> processed = bag->AsItf<ILayer>("СлойОбработанный");
  ASSERT_TRUE(processed);
  EXPECT_NE(processed.get(), target.get());
  EXPECT_EQ(processed->GetContextParams()->Value("$Version.ВерсияДанных").AsString(), "7");
  EXPECT_EQ(Records(*processed), "A1=старое,A2=второе,A3=третье,V1=v1");
  EXPECT_EQ(Records(*target), "A1=старое,A2=второе,A3=третье");
}

TEST_F(DocumentSetsDbTest, ComposedDetailsComeWithTheirRecords) {
  Ptr<ILayer> target = Open("Тест.Наборы.Узлы");
  // The lines sit in an element named after the aggregate field "Строки", inside the record they
  // belong to. The amount "2.5" goes into a float field and is written with a point.
  Import(target, Set("<Компонент Класс=\"Тест.Наборы.Узлы\" ВерсияСинхронизатора=\"100\"><Объект Код=\"U1\" Имя=\"u\">"
                     "<Строки><Объект Поз=\"a\" Кол=\"1\"/><Объект Поз=\"b\" Кол=\"2.5\"/></Строки></Объект></Компонент>"));
  TStaticSet& d = *target->GetData();
  // Makes U1 the current record, so that the name and the lines read below are those of the
  // imported node.
  ASSERT_TRUE(d.Locate("Код", Variant("U1")));
  EXPECT_EQ(d.FieldByName("Имя")->AsString(), "u");
  Ptr<ILayer> lines = target->GetDetail("Строки");
  ASSERT_TRUE(lines);
  std::vector<std::string> got;
  TStaticSet& l = *lines->GetData();
  for (l.First(); !l.Eof(); l.Next())
    got.push_back(l.FieldByName("Поз")->AsString() + "=" + l.FieldByName("Кол")->AsString());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(Join(got, ","), "a=1,b=2.5");
}

TEST_F(DocumentSetsDbTest, TheLayerMayForbidTheImport) {
  Ptr<ILayer> target = Open(kRecords);
  // The handler gets the target in "Слой" and answers through the same bag, by setting
  // "ВставкаРазрешена" to false.
  target->ConnectController("МожноВставить", Fn([&](IParamValues* p) {
    EXPECT_TRUE(p->AsItf<ILayer>("Слой").get() == target.get());
    p->Set_Value("ВставкаРазрешена", Variant(false));
  }));
  const std::string log = (root_ / "log.txt").string();
  // The foreign element would be a reason for a log entry. That no log file appears shows that the
  // veto is asked for before the elements are gone through.
  Import(target, Set(Doc("B1", "G", "b1") + "<Чужой/>"), {{"ЛогФайл", Variant(log)}});
  EXPECT_EQ(target->GetData()->RecordCount(), 3);
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(DocumentSetsDbTest, DuplicateControlAsksOncePerValueAndTheAnswerHolds) {
  // Group G is already in the layer with A1, and two new records carry it. Group Z is new there,
  // so C1 has to come in without a question in both runs.
  const std::string set = Set(Doc("B1", "G", "b1") + Doc("B2", "G", "b2") + Doc("C1", "Z", "c1"));
  const std::string question = "Данные для поля \"Группа\" G уже закачивались. Перезаписать?";
  {
    Ptr<ILayer> target = Open(kRecords);
    // Only one answer is queued for the two records of group G, since the answer to the first has
    // to hold for the second. Without the replacing option A1 stays beside B1 and B2.
    ScriptedDialogs()->PushAnswer(mrYes);
    Import(target, set, {{"ПроверкаВставляемыхДанныхПоСпискуПолей", Variant("Группа")}});
    EXPECT_EQ(Questions(question), 1);
    EXPECT_EQ(Records(*target), "A1=старое,A2=второе,A3=третье,B1=b1,B2=b2,C1=c1");
  }
  // The second run counts its questions from zero; otherwise the one asked above would be added.
  ScriptedDialogs()->ClearJournal();
  {
    Ptr<ILayer> target = Open(kRecords);
    // Cancel skips the records of the value asked about, B1 and B2, but does not end the import:
    // C1 comes after them and is still added.
    ScriptedDialogs()->PushAnswer(mrCancel);
    Import(target, set, {{"ПроверкаВставляемыхДанныхПоСпискуПолей", Variant("Группа")}});
    EXPECT_EQ(Questions(question), 1);
    EXPECT_EQ(ScriptedDialogs()->Journal().front().caption, "Изменение данных");
    EXPECT_EQ(Records(*target), "A1=старое,A2=второе,A3=третье,C1=c1");
  }
}

TEST_F(DocumentSetsDbTest, ReplacingASkippedValueDeletesNothing) {
  // The document has both the key and the group of the stored A1, so the question about group G is
  // asked and the replacing option has an old record to act on.
  const std::string set = Set(Doc("A1", "G", "новое"));
  const std::vector<std::pair<std::string, Variant>> options = {
      {"ПроверкаВставляемыхДанныхПоСпискуПолей", Variant("Группа")},
      {"ЗаменятьДублированыеЗаписиНовойВерсией", Variant(true)}};
  Ptr<ILayer> target = Open(kRecords);
  // After No the new version is not taken, so the old A1 has to survive although replacing is
  // switched on. Deleting before the answer is known would lose the record.
  ScriptedDialogs()->PushAnswer(mrNo);
  Import(target, set, options);
  EXPECT_EQ(Records(*target), "A1=старое,A2=второе,A3=третье");
  // Answered Yes, the new version takes the old one's place.
  Ptr<ILayer> again = Open(kRecords);
  ScriptedDialogs()->PushAnswer(mrYes);
  Import(again, set, options);
  EXPECT_EQ(Records(*again), "A1=новое,A2=второе,A3=третье");
}

TEST_F(DocumentSetsDbTest, ElementsOfAnotherKindAreLoggedAndTheCacheIsResetOnlyByAFirstDocument) {
  const std::string log = (root_ / "import.log").string();
  // The layer the cache holds for the target's alias when each document
  // is read: a reset makes a new one.
  std::vector<Ptr<ILayer>> cached;
  // Keeping the layers in the vector holds them alive. A dropped layer could otherwise leave its
  // address to a new one, and the comparisons of pointers below would prove nothing.
  sync_->ConnectController("Трансформация",
                           Fn([&](IParamValues*) { cached.push_back(sync_->GetCachedData(kRecords, nullptr)); }));

  Ptr<ILayer> target = Open(kRecords);
  Import(target, Set(Doc("B1", "G", "b1")), {{"ЛогФайл", Variant(log)}});
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_FALSE(fs::exists(log));

  // A first element of another layer: logged and skipped; no document
  // resets the cache then.
  Import(target, Set(Doc("X1", "G", "x", "Тест.Наборы.Помеченные") + Doc("B2", "G", "b2") + Doc("B3", "G", "b3", kRecords, "Прочее")),
         {{"ЛогФайл", Variant(log)}});
  // Only one of the three elements got as far as the transformation: X1 has another class and B3
  // another tag, which leaves B2. It stands second in the set, so the cache still holds the layer
  // seen with B1.
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[1].get(), cached[0].get());
  // A first document does.
  Import(target, Set(Doc("B4", "G", "b4")));
  ASSERT_EQ(cached.size(), 3u);
  EXPECT_NE(cached[2].get(), cached[1].get());
  // The whole log is one line, although two elements were skipped. The path in brackets is the one
  // passed in "ЛогФайл".
  EXPECT_EQ(Slurp(log), "В загружаемом xml-файле (" + log + ") отсутствует тег \"Компонент\" или \"Коллекция\"\r\n");
  EXPECT_NE(Records(*target).find("B2=b2"), std::string::npos);
  EXPECT_EQ(Records(*target).find("X1"), std::string::npos);
  EXPECT_EQ(Records(*target).find("B3"), std::string::npos);
  EXPECT_NE(Records(*target).find("B4=b4"), std::string::npos);
}

TEST_F(DocumentSetsDbTest, ABadTextRaisesAfterTheLogIsWritten) {
  const std::string log = (root_ / "bad.log").string();
  Ptr<ILayer> target = Open(kRecords);
  // The first two texts cannot be parsed and the third parses but has the wrong root. The explicit
  // length in the second keeps the zero byte inside the string, where the plain constructor would
  // stop at it.
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"<Документы><Компонент", "не разобран"},
      {std::string("<Документы>\0</Документы>", 24), "не разобран"},
      {"<Набор>" + Doc("B1", "G", "b1") + "</Набор>", "отсутствует тег \"Документы\""},
  };
  for (const Case& c : cases) {
    // Each case starts without a log, so the text read below comes from this case alone.
    fs::remove(log);
    const std::string failure = FailureOf([&] { Import(target, c.text, {{"ЛогФайл", Variant(log)}}); });
    EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
    const std::string written = Slurp(log);
    EXPECT_NE(written.find(c.expected), std::string::npos) << written;
    // The last two characters are the line end. The rest of the log must occur in the exception's
    // message. An empty log would also pass this line, so the check before it is needed.
    EXPECT_NE(failure.find(written.substr(0, written.size() - 2)), std::string::npos);
  }
  EXPECT_EQ(target->GetData()->RecordCount(), 3);
}

TEST_F(DocumentSetsDbTest, ASecondDownloadDataFieldFailsWithTheDatasetsError) {
  Ptr<ILayer> target = Open(kMarked);
  // The layer already has a "DownloadData" field from row 8766012. The import runs with the
  // duplicate control on, and its failure must name that field.
  const std::string failure = FailureOf([&] {
    Import(target, Set("<Компонент Класс=\"Тест.Наборы.Помеченные\" ВерсияСинхронизатора=\"100\"><Объект Код=\"M\"/></Компонент>"),
           {{"ПроверкаВставляемыхДанныхПоСпискуПолей", Variant("Код")}});
  });
  EXPECT_NE(failure.find("DownloadData"), std::string::npos) << failure;
}

TEST_F(DocumentSetsDbTest, FieldValuesGoOntoTheCurrentRecord) {
  Ptr<ILayer> target = Open(kRecords);
  // The second name has no field in the layer and must be passed over without a fault.
  Ptr<IParamValues> values = NewParams({{"Имя", Variant("задано")}, {"Нет такого", Variant(1)}});
  Import(target, Set(Doc("B1", "G", "b1")), {{"СписокЗначенийПолей", Itf(values)}});
  TStaticSet& d = *target->GetData();
  // Read straight after the import, without moving the cursor, because the values go onto
  // whichever record is current then. The count of four below is the three stored records and B1.
  EXPECT_EQ(d.FieldByName("Имя")->AsString(), "задано");
  EXPECT_EQ(d.RecordCount(), 4);
}

// ---------------------------------------------------------------------------
// Paste with matching.

class MatchAndPasteDbTest : public DocumentSetsDbTest {
 protected:
  void SetUp() override {
    DocumentSetsDbTest::SetUp();
    // The clipboard and the grid used by Paste need an application object, so a test cannot go on
    // without it.
    ASSERT_TRUE(EnsureDrawingApplication());
  }
  // The screen's layer, open for editing; a layer shown read-only takes
  // nothing.
  Ptr<ILayer> Editable(const char* alias, int mode = 1) {
    // Mode 1 opens the layer for editing; the first paste test passes 2 for the read-only case.
    Ptr<ILayer> layer = Open(alias);
    layer->GetCustomizer()->SetEditMode(static_cast<TLayerEditMode>(mode));
    return layer;
  }
  void Paste(const Ptr<ILayer>& layer, const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    TCoolGrid grid;
    // The cells of a row go to the columns in this order: the first is the key "Код" and the
    // second "Имя". "Группа" has no column here.
    grid.AddColumn("Код", "Код");
    grid.AddColumn("Имя", "Имя");
    grid.SetDataSet(layer->GetData());
    CreateController(kMatchAndPasteControllerName)
        ->Perform(NewParams({{"Слой", Itf(layer)}, {"Грид", ObjectValue(static_cast<TControl*>(&grid))}}).get());
    // The grid is local while the layer belongs to the caller and lives on, so the two are parted
    // before the grid is destroyed.
    grid.SetDataSet(nullptr);
  }
};

TEST_F(MatchAndPasteDbTest, AMatchingKeyUpdatesItsRecordAndANewOneIsAdded) {
  Ptr<ILayer> layer = Editable(kRecords);
  // Tabs part the cells and line ends the rows. A1 is found by its key and gets the new name; N1
  // is not found and is added, which makes four records.
  Paste(layer, "A1\tвставлено\nN1\tновое\n");
  EXPECT_EQ(Records(*layer), "A1=вставлено,A2=второе,A3=третье,N1=новое");
  Ptr<ILayer> readOnly = Editable(kRecords, 2);
  Paste(readOnly, "A1\tвставлено\nN1\tновое\n");
  EXPECT_EQ(Records(*readOnly), "A1=старое,A2=второе,A3=третье");
}

TEST_F(MatchAndPasteDbTest, OnlyALongTextWithAnEarlyMarkerIsLeftToTheExchange) {
  // Makes a text long, or pushes a marker away from its start. In the P2 case the marker begins
  // only at character 78, after 8 characters and the 70 of the pad, while in P3 it begins at
  // character 8.
  const std::string pad(70, 'x');
  struct Case {
    std::string text;
    bool pasted;
  } cases[] = {
      // 63 characters and the terminator: 128 bytes, pasted as rows.
      {"P1\tshort\t<?xml" + std::string(49, 'y'), true},
      {"P2\tname\t" + pad + "<Документы>", true},
      {"P3\tname\t<?xml version=\"1.0\"?>" + pad, false},
      {"<Документы>\tname\t" + pad, false},
  };
  for (const Case& c : cases) {
    // A fresh layer for each case keeps the counts apart: a pasted text is one row with a new key
    // and gives four records, and a text left alone gives three.
    Ptr<ILayer> layer = Editable(kRecords);
    Paste(layer, c.text);
    EXPECT_EQ(layer->GetData()->RecordCount(), c.pasted ? 4 : 3) << c.text;
  }
}

}  // namespace
}  // namespace docsettest
}  // namespace vt
