// Components as files over the demo database with a few test blocks: the
// file names and block folders, the writers, the block export path, the
// export's error alarm, the clipboard and the folder and file choices, the
// first import of a folder and the installer and reader with their kept
// managers; all reached by their registered names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ExchangeTestSupport.h"
#include "controllers/DemoDbSuite.h"
#include "lib/controllers/ProjectControllers.h"
#include "lib/exchange/ComponentFiles.h"
#include "lib/exchange/ComponentInstall.h"
#include "lib/exchange/ExchangeDialogs.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/foundation/LayerUtils.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {
namespace componenttest {
namespace {

using namespace exchangetest;
namespace fs = std::filesystem;

// Blocks БлокА and БлокА.Б, the client block Клиент.Y, a block whose name
// would climb out of a folder; a node layer (8728500) whose records
// reference records of the same layer.
const char* const kSetUp[] = {
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8728001, 8150100, 8728001, "
    "'БлокА', 0)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8728002, 8150100, 8728002, "
    "'БлокА.Б', 0)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8728003, 8150100, 8728003, "
    "'Клиент.Y', 1)",
    "INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8728004, 8150100, 8728004, "
    "'Зло/..', 0)",
    "INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
    "VALUES (8728500, 'Узлы компонентов', 1, 'LayerData', 0, 0, 'Тест.Компоненты.Узлы', 0)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition, "
    "NaturalKey) VALUES (8728501, 8728500, 'Код', 'StrField00', 3, 1, 40, 10, 1)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, FieldSize, FieldPosition) "
    "VALUES (8728502, 8728500, 'Имя', 'StrField01', 3, 2, 40, 20)",
    "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DBName, FieldType, FieldRole, ClsName, AggregationType, "
    "FieldPosition) VALUES (8728503, 8728500, 'Родитель', 'IntField00', 13, 1, 'Тест.Компоненты.Узлы', 1, 30)",
};

constexpr const char* kNodes = "Тест.Компоненты.Узлы";

// Reads in binary mode, so that the line breaks the writer produced reach the check unchanged. A
// file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the missing folders first, since ofstream does not create them, and replaces a file that
// is already there.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Builds a component document with one node. The values go into the attributes as they stand, so a
// caller with quotes or ampersands must pass them escaped. An empty parent leaves the attribute
// out altogether.
std::string NodeDoc(const std::string& code, const std::string& name, const std::string& parent = "") {
  return "<Компонент Класс=\"Тест.Компоненты.Узлы\" ВерсияСинхронизатора=\"100\"><Объект Код=\"" + code +
         "\" Имя=\"" + name + "\"" + (parent.empty() ? std::string() : " Родитель=\"" + parent + "\"") +
         "/></Компонент>";
}

struct TFailure {
  std::string method, message;
};

// EBaseException is handled first because it gives the method name and the bare message
// separately; for other standard exceptions only what() is left.
TFailure FailureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EBaseException& e) {
    return {e.MethodName(), e.BareMessage()};
  } catch (const std::exception& e) {
    return {"", e.what()};
  }
  return {"<none>", "<none>"};
}

// Each test gets a folder of its own, a clean dialog script and, through Manager, a
// synchronization manager that points at the folder. The blocks and the node layer are inserted
// once and shared by the tests.
class ComponentFilesDbTest : public demotest::DemoDbSuite {
 protected:
  static void SetUpTestSuite() {
    DemoDbSuite::SetUpTestSuite();
    for (const char* sql : kSetUp) Exec(sql);
  }
  void SetUp() override {
    // The routines are set before the base set-up, as start-up code registered after the start
    // would come too late.
    SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager);
    SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef);
    SetModuleInitRoutine("uProjectControllers", &InitModule_uProjectControllers);
    DemoDbSuite::SetUp();
    // The scripted answers and texts outlive a single test. An answer left over from one test
    // would otherwise be taken by the first dialog of the next.
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    // The process id and the test name keep runs at the same time out of each other's folders.
    // remove_all then clears leftovers and does not fail when there are none.
    root_ = fs::temp_directory_path() / ("vantor-components-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    // The redirect is shared state as well: if it stayed set, later exports would ask their
    // question and could land in a folder that is deleted below.
    SetExportRedirectFolder("");
    // The handler is disconnected and the manager released before the base class tears down the
    // environment they belong to.
    if (manager_itf_) manager_itf_->ClearConnectionPoints();
    manager_itf_ = nullptr;
    fs::remove_all(root_);
    DemoDbSuite::TearDown();
  }
  // A manager whose "Путь" is the folder.
  Ptr<ISynchronizationManager> Manager(const std::string& path) {
    // Makes a new manager on each call and keeps it in the fixture for TearDown. A test that needs
    // two of them holds the returned pointers itself.
    ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, manager_itf_);
    // The handler answers a request for "Путь" only and leaves other parameters without a result.
    // It holds the path by value, since the argument is gone by the time the manager asks.
    manager_itf_->ConnectController("ПолучениеПараметра", Fn([path](IParamValues* p) {
      if (p->AsString("ИмяПараметра") == "Путь") p->SetAsString("Результат", path);
    }));
    return manager_itf_;
  }
  static Variant V(const Ptr<IInterface>& i) { return Variant(i); }
  // Counts the dialogs shown since the last Reset, so a test can also prove that nothing was
  // asked.
  int Asked() const { return static_cast<int>(ScriptedDialogs()->Journal().size()); }

  fs::path root_;
  Ptr<ISynchronizationManager> manager_itf_;
};

// ---------------------------------------------------------------------------
// Names and folders.

TEST_F(ComponentFilesDbTest, TheFileNameOfAKeyFollowsItsBlock) {
  // The longest block name that starts the key picks the folder: "БлокА.Б.В" goes to "БлокА.Б" and
  // "БлокА.Г" to "БлокА". A client block is put under "_Клиенты" with its dots turned into
  // folders, and a key without a block goes straight to "Компоненты". Inside, the dots of the key
  // make folders and unfit characters become "_". The key with a zero byte is built with its
  // length, or it would end at that byte.
  struct Case {
    std::string key, relative;
  } cases[] = {
      {"Нет.B:c", "Компоненты/Нет/B_c.xml"},
      {"БлокА.Б.В", "БлокА.Б/Компоненты/БлокА/Б/В.xml"},
      {"БлокА.Г", "БлокА/Компоненты/БлокА/Г.xml"},
      {"Клиент.Y.Z", "_Клиенты/Клиент/Y/Компоненты/Клиент/Y/Z.xml"},
      {"Одно", "Компоненты/Одно.xml"},
      {"Хвост.", "Компоненты/Хвост/Хвост..xml"},
      // Hostile keys stay under the folder.
      {"../../etc/passwd", "Компоненты/_/_etc_passwd.xml"},
      {"..", "Компоненты/..xml"},
      {std::string("a\0b.c\x01", 6), "Компоненты/a_b/c_.xml"},
      {"/abs.C:\\x", "Компоненты/_abs/C__x.xml"},
  };
  Ptr<ISynchronizationManager> m = Manager(root_.string());
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams(
        {{"Менеджер", Variant(static_cast<ISynchronizationManager*>(m.get()))}, {"НатуральныйКлюч", Variant(c.key)},
         {"Класс", Variant(kNodes)}});
    CreateController(kComponentFileNameControllerName)->Perform(bag.get());
    const fs::path file = bag->AsString("ИмяФайла");
    // Compared relative to the root and with forward slashes, so the expected values do not depend
    // on the temporary folder or the platform's separator.
    EXPECT_EQ(file.lexically_relative(root_).generic_string(), c.relative) << c.key;
    // The controller creates the folder although it only works out a name, so a writer can open
    // the file at once.
    EXPECT_TRUE(fs::is_directory(file.parent_path())) << c.key;
  }
  // The path for reading has no block folder.
  EXPECT_EQ(fs::path(ComponentReadPath(m.get(), "БлокА.Б.В")).lexically_relative(root_).generic_string(),
            "БлокА/Б/В.xml");
  EXPECT_EQ(ComponentDescriptorFolder("Клиент.Y.Z"), "_Клиенты\\Клиент\\Y\\Компоненты");
  // The steps go down into "a", back to the root and then one above it, which is where the path
  // has to be refused.
  EXPECT_THROW(PathUnder(root_.string(), "a\\..\\..\\b"), EIllegalArgumentException);
}

TEST_F(ComponentFilesDbTest, AComponentIsWrittenWithItsRootAttributesAndThroughTheRedirect) {
  Ptr<ISynchronizationManager> m = Manager(root_.string());
  Ptr<IXmlDocument> doc = NewXmlDocument();
  ASSERT_TRUE(doc->LoadXML(NodeDoc("БлокА.Узел", "x")));
  // The bag has no "Класс". The controller takes it from the root element of the document and
  // leaves it in the bag, which is checked after the call.
  Ptr<IParamValues> bag = NewParams({{"Менеджер", Variant(static_cast<ISynchronizationManager*>(m.get()))},
                                     {"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))},
                                     {"НатуральныйКлюч", Variant("БлокА.Узел")}});
  CreateController(kComponentToFileControllerName)->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Класс"), kNodes);
  const fs::path file = root_ / "БлокА" / "Компоненты" / "БлокА" / "Узел.xml";
  ASSERT_TRUE(fs::exists(file));
  Ptr<IXmlDocument> back = NewXmlDocument();
  ASSERT_TRUE(back->Load(file.string()));
  Ptr<IXmlElement> r = back->DocumentElement();
  // The source has two root attributes. The file has four in a fixed order, with the owner and the
  // key as the name added, so files written from the same data can be compared as text.
  ASSERT_EQ(r->AttributeCount(), 4);
  EXPECT_EQ(r->AttributeName(0), "ВерсияСинхронизатора");
  EXPECT_EQ(r->AttributeName(1), "Владелец");
  EXPECT_EQ(r->AttributeName(2), "Класс");
  EXPECT_EQ(r->AttributeName(3), "Имя");
  EXPECT_EQ(r->GetAttribute("Имя"), "БлокА.Узел");
  EXPECT_NE(Slurp(file).find(">\r\n<"), std::string::npos) << "not formatted";

  // The path passes through the export redirect: answered yes, the file
  // goes under the redirect folder.
  const fs::path redirect = root_ / "redirect";
  fs::create_directories(redirect);
  SetExportRedirectFolder(redirect.string());
  // Queued before the call, because the dialog takes its answer at the moment it is shown.
  ScriptedDialogs()->PushAnswer(mrYes);
  Ptr<ISynchronizationManager> m2 = Manager((root_ / "elsewhere").string());
  bag->Set_Value("Менеджер", Variant(static_cast<ISynchronizationManager*>(m2.get())));
  // The first run left its file name in the bag. Without the removal the controller could use that
  // name again, and the path would not be worked out for the new manager.
  bag->Remove("ИмяФайла");
  CreateController(kComponentToFileControllerName)->Perform(bag.get());
  EXPECT_TRUE(fs::exists(redirect / "БлокА" / "Компоненты" / "БлокА" / "Узел.xml")) << bag->AsString("ИмяФайла");
  // One question in the whole test: the first export ran without a redirect and asked nothing.
  EXPECT_EQ(Asked(), 1);
  // Missing entries: the framework's error naming the controller.
  EXPECT_NE(FailureOf([&] { CreateController(kComponentToFileControllerName)->Perform(NewParams({}).get()); })
                .message.find("Менеджер"),
            std::string::npos);
}

TEST_F(ComponentFilesDbTest, TheBlockExportPath) {
  // A plain "R" for the root is enough, since the controller only builds text here and the results
  // are compared as strings.
  SystemProperties::Set(kComponentExportRootProperty, "R");
  struct Case {
    std::string block, result;
  } cases[] = {
      {"Клиент.Y", "R\\_Клиенты\\Клиент\\Y"},
      {"БлокА.Б", "R\\БлокА.Б\\"},
      {"БлокА", "R\\БлокА\\"},
      {"Нет", "<none>"},
  };
  // A new bag for each block, so that the unknown block "Нет" shows as a missing result. An
  // ordinary block's path ends with a backslash and keeps the dot in its name, while a client
  // block's path has neither.
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"ИмяБлока", Variant(c.block)}});
    CreateController(kBlockExportPathControllerName)->Perform(bag.get());
    EXPECT_EQ(bag->CheckValue("результат") ? bag->AsString("результат") : "<none>", c.result) << c.block;
  }
  // A block name that would climb out of the root is refused.
  EXPECT_NE(FailureOf([&] {
              CreateController(kBlockExportPathControllerName)->Perform(NewParams({{"ИмяБлока", Variant("Зло/..")}}).get());
            }).message.find("не годится"),
            std::string::npos);
}

TEST_F(ComponentFilesDbTest, TheDescriptorWriterAsksOnceAndKeepsTheKeyAsTheFileName) {
  // The concrete class is needed for ResetAnswer. The pointer returned by CreateController lasts
  // only for this statement, so the test relies on the registered instance living on, and that
  // instance also keeps the answer between calls.
  auto* writer = dynamic_cast<TExportComponentToFileDescriptiors*>(
      CreateController("Платформа.Синхронизация.ЭкспортИмпорт.ЭкспортДокументаВФайлДляДескрипторов").get());
  ASSERT_TRUE(writer);
  // Drops an answer kept from earlier use of the same instance, or the dialog expected below might
  // not appear.
  writer->ResetAnswer();
  SystemProperties::Set(kComponentExportRootProperty, (root_ / "std").string());
  Ptr<ISynchronizationManager> m = Manager((root_ / "own").string());
  auto write = [&](const std::string& key) {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    ASSERT_TRUE(doc->LoadXML(NodeDoc(key, "x")));
    writer->Perform(NewParams({{"Менеджер", Variant(static_cast<ISynchronizationManager*>(m.get()))},
                               {"ХМЛДокумент", Variant(static_cast<IInterface*>(doc.get()))},
                               {"НатуральныйКлюч", Variant(key)}})
                        .get());
  };
  ScriptedDialogs()->PushAnswer(mrNo);
  // After the answer no, both files go straight into "Путь". The key itself is the file name: its
  // dots make no folders, and the colon becomes "_". The second write uses the kept answer and
  // asks nothing.
  write("БлокА");
  write("Клиент.Y:z");
  EXPECT_EQ(Asked(), 1);
  EXPECT_EQ(ScriptedDialogs()->Journal()[0].text, "Выгружать дескрипторы по стандартному пути экспорта?");
  EXPECT_TRUE(fs::exists(root_ / "own" / "БлокА.xml"));
  EXPECT_TRUE(fs::exists(root_ / "own" / "Клиент.Y_z.xml"));
  // Yes: a block's file goes to its export path, another key's to "Путь".
  writer->ResetAnswer();
  ScriptedDialogs()->PushAnswer(mrYes);
  // This key is the name of a block, so its file goes under the standard export root. "Нет.Такого"
  // names no block and falls back to "Путь" even though the answer was yes.
  write("Клиент.Y");
  write("Нет.Такого");
  EXPECT_TRUE(fs::exists(root_ / "std" / "_Клиенты" / "Клиент" / "Y" / "Клиент.Y.xml"));
  EXPECT_TRUE(fs::exists(root_ / "own" / "Нет.Такого.xml"));
  EXPECT_EQ(Asked(), 2);
  // Leaves the instance without an answer for later users.
  writer->ResetAnswer();
}

// Up to 300 characters the text stays whole. A longer one is cut just after the first blank or tab
// from the 300th character on and gets "..."; with no such place it is kept whole and still gets
// the dots. Lengths count characters and not bytes: "я" takes two bytes in UTF-8, so the last case
// cuts its 299 letters with substr(0, 299 * 2).
TEST_F(ComponentFilesDbTest, TheErrorAlarmShortensPast300Characters) {
  const std::string prefix = "Процесс выгрузки компонентов завершенн не полностью: \r\n";
  std::string ya300, ya301;
  for (int i = 0; i < 300; ++i) ya300 += "я";
  ya301 = ya300 + "я";
  std::string blank = ya300 + "яя яяя";  // the blank is the 303rd character
  std::string early = "а б" + ya300;     // a blank before 300 does not cut
  struct Case {
    std::string text, expected;
  } cases[] = {
      {ya300, ya300},
      {ya301, ya301 + "..."},
      {blank, ya300 + "яя ..."},
      {early, early + "..."},
      {ya300.substr(0, 299 * 2) + "\t" + "яя", ya300.substr(0, 299 * 2) + "\t..."},
  };
  for (const Case& c : cases) {
    TFailure f = FailureOf([&] {
      CreateController("Платформа.Синхронизация.ЭкспортИмпорт.СообщитьОбОшибке")
          ->Perform(NewParams({{"Статус", Variant(true)}, {"СообщениеОбОшибке", Variant(c.text)}}).get());
    });
    EXPECT_EQ(f.method, "ЭкспортДанных");
    EXPECT_EQ(f.message, prefix + c.expected) << Utf8Length(c.text);
  }
  // With "Статус" false there is nothing to report, so the message in the bag must not lead to an
  // error.
  EXPECT_EQ(FailureOf([&] {
              CreateController("Платформа.Синхронизация.ЭкспортИмпорт.СообщитьОбОшибке")
                  ->Perform(NewParams({{"Статус", Variant(false)}, {"СообщениеОбОшибке", Variant("x")}}).get());
            }).method,
            "<none>");
}

// ---------------------------------------------------------------------------
// Clipboard and choices.

TEST_F(ComponentFilesDbTest, ADocumentPutOnTheClipboardComesBackExactly) {
  Ptr<IXmlDocument> doc = NewXmlDocument();
  // The quotes and the ampersand have to come back as entities, which shows that the document's
  // XML text is carried over and not its plain values.
  ASSERT_TRUE(doc->LoadXML(NodeDoc("К.А", "Имя с &quot;кавычкой&quot; &amp; амп")));
  CreateController("Платформа.ОперационнаяСистема.ПоместитьОбъектВБуферОбмена")
      ->Perform(NewParams({{"ТипОбъекта", Variant(2)}, {"Объект", Variant(static_cast<IInterface*>(doc.get()))}}).get());
  struct Case {
    int format;
    std::string expected;
  } cases[] = {{1, doc->Xml()}, {13, doc->Xml()}, {2, ""}, {49161, ""}};
  // Formats 1 and 13 both give the full text of the document. The two others read as an empty
  // string, 2 among them, although 2 was the "ТипОбъекта" used to put the document there.
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"ТипОбъекта", Variant(c.format)}});
    CreateController("Платформа.ОперационнаяСистема.ПолучитьОбъектИзБуфераОбмена")->Perform(bag.get());
    EXPECT_EQ(bag->AsString("Объект"), c.expected) << c.format;
  }
}

TEST_F(ComponentFilesDbTest, TheFolderChoiceAnswersOnlyThePath) {
  Ptr<IController> dialog = CreateController(kFolderDialogControllerName);
  const std::string property = "Тест.Компоненты.Папка";
  SystemProperties::Set(property, "");
  auto ask = [&](std::vector<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams({});
    for (auto& [n, v] : entries) bag->Set_Value(n, v);
    dialog->Perform(bag.get());
    return bag->CheckValue("Результат") ? bag->AsString("Результат") : std::string("<none>");
  };
  // Another parameter: nothing asked, nothing answered.
  EXPECT_EQ(ask({{"ИмяПараметра", Variant("ИмяКорневогоЭлемента")}}), "<none>");
  EXPECT_EQ(Asked(), 0);
  // A stored value without the flag: answered without a dialog.
  SystemProperties::Set(property, "/stored");
  // The parameter name is matched without regard to case: "путь" works like "Путь".
  EXPECT_EQ(ask({{"ИмяПараметра", Variant("путь")}, {"ПутьКПараметрам", Variant(property)}}), "/stored");
  EXPECT_EQ(ask({{"ИмяПараметра", Variant("Путь")},
                 {"ПутьКПараметрам", Variant(property)},
                 {"СпрашиватьПутьЕслиЗначениеОтсутсвует", Variant("0")}}),
            "/stored");
  EXPECT_EQ(Asked(), 0);
  // The flag asks; the choice is kept in the property.
  ScriptedDialogs()->PushAnswer(mrOk);
  // A confirmed choice needs two entries, the button in the answer queue and the folder in the
  // text queue.
  DialogTexts::Push("/chosen");
  EXPECT_EQ(ask({{"ИмяПараметра", Variant("Путь")},
                 {"ПутьКПараметрам", Variant(property)},
                 {"СпрашиватьПутьЕслиЗначениеОтсутсвует", Variant(true)}}),
            "/chosen");
  // The stored folder has been replaced by the chosen one, so a later call without the flag would
  // answer "/chosen".
  EXPECT_EQ(SystemProperties::Get(property), "/chosen");
  // No property: the instance keeps the last folder.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push("/last");
  EXPECT_EQ(ask({{"ИмяПараметра", Variant("Путь")}}), "/last");
  // Without a property to write to, the folder is remembered in the controller object, so it lasts
  // only as long as that object.
  EXPECT_EQ(dynamic_cast<TCreateFileSelectDialog*>(dialog.get())->LastFolder(), "/last");
  // Cancelled: "Операция отменена".
  TFailure f = FailureOf([&] { ask({{"ИмяПараметра", Variant("Путь")}}); });
  // No answer was queued for this call, and the scripted dialog then counts as cancelled.
  // Cancelling is an error here, unlike in the file choice, which answers with an empty string.
  EXPECT_EQ(f.method, "Диалог выбора каталога");
  EXPECT_EQ(f.message, "Операция отменена");
  EXPECT_NE(FailureOf([&] { ask({}); }).message.find("ИмяПараметра"), std::string::npos);
  // The property is shared by the whole process, so it is emptied for the tests that follow.
  SystemProperties::Set(property, "");
}

TEST_F(ComponentFilesDbTest, TheFileChoiceOptionsAndAnswers) {
  // The options of a dialog for opening an existing file. "ПроверятьСуществование" changes them: 0
  // drops the demand that the file exists, 1 drops it and asks before overwriting, and another
  // value such as 7 leaves the base as it is.
  constexpr unsigned kBase = foHideReadOnly | foPathMustExist | foFileMustExist | foEnableSizing;
  struct Case {
    std::vector<std::pair<std::string, Variant>> entries;
    unsigned options;
  } cases[] = {
      {{}, kBase},
      {{{"Мультивыбор", Variant(true)}}, kBase | foAllowMultiSelect},
      {{{"ПроверятьСуществование", Variant(0)}}, kBase & ~foFileMustExist},
      {{{"ПроверятьСуществование", Variant(1)}}, (kBase & ~foFileMustExist) | foOverwritePrompt},
      {{{"ПроверятьСуществование", Variant(7)}}, kBase},
  };
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({});
    for (auto& [n, v] : c.entries) bag->Set_Value(n, v);
    // SetupOf only reads the bag, so the options can be checked without showing a dialog.
    EXPECT_EQ(TShowFileOpenDialog::SetupOf(bag.get()).Options, c.options);
  }
  Ptr<IParamValues> bag = NewParams({{"Заголовок", Variant("Т")}, {"Фильтр", Variant("XML|*.xml")},
                                     {"СтартоваяДиректория", Variant("/s")}, {"Расширение", Variant("xml")}});
  const TFileOpenSetup s = TShowFileOpenDialog::SetupOf(bag.get());
  // Joins the four texts into one string, so a single comparison covers them all and also shows a
  // mix-up between fields.
  EXPECT_EQ(s.Title + s.Filter + s.InitialDir + s.DefaultExt, "ТXML|*.xml/sxml");
  Ptr<IController> dialog = CreateController("Платформа.ФайловаяСистема.ДиалогВыбораФайла");
  dialog->Perform(bag.get());  // cancelled
  EXPECT_TRUE(bag->CheckValue("Результат"));
  EXPECT_EQ(bag->AsString("Результат"), "");
  ScriptedDialogs()->PushAnswer(mrOk);
  // Several chosen files come from the dialog one per line, and the controller joins them with
  // commas.
  DialogTexts::Push("/a.xml\n/b.xml");
  bag->Set_Value("Мультивыбор", Variant(true));
  dialog->Perform(bag.get());
  EXPECT_EQ(bag->AsString("Результат"), "/a.xml,/b.xml");
}

// ---------------------------------------------------------------------------
// The first import, the installer and the reader.

class TRegistryCatcher : public TBaseObject, public virtual IController {
 public:
  // Takes the place of the registry import and only notes the file name, so no registry is
  // touched.
  void Perform(IParamValues* params) override { files.push_back(params->AsString("ИмяФайла")); }
  std::vector<std::string> files;
};

TEST_F(ComponentFilesDbTest, TheFirstImportReadsAFolderAndLoadsReferencesOnDemand) {
  // A references B; A's file comes first. A registry file beside them.
  Write(root_ / "К" / "А.xml", NodeDoc("К.А", "a", "К.Б"));
  Write(root_ / "К" / "Б.xml", NodeDoc("К.Б", "b"));
  Write(root_ / "reg.xml", "<registry version=\"1\"><node name=\"Толвар\"><value name=\"x\">1</value></node></registry>");
  auto catcher = Make<TRegistryCatcher>();
  // Has to be in place before the import starts, since the import looks up this controller by name
  // when it meets a registry file.
  RegisterController(kRegFileImportController, catcher);
  int transformed = 0;
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push(root_.string());
  CreateController(kFirstImportControllerName)
      ->Perform(NewParams({{"Трансформация", Variant(Ptr<IInterface>(Fn([&](IParamValues*) { ++transformed; })))}})
                    .get());
  // The registry file is handed over by its full path, and the component files are not.
  EXPECT_EQ(catcher->files, std::vector<std::string>{(root_ / "reg.xml").string()});
  // Two components were imported but the transformation ran once, for the file of А. Its reference
  // brings in Б on demand, and the file of Б must then be skipped when its own turn comes.
  EXPECT_EQ(transformed, 1) << "B was imported again";
  Ptr<ILayer> nodes;
  manager_->CreateLayer(Variant(kNodes), 1, nodes);
  nodes->Open(CoVariables::Create(), false);
  TStaticSet& d = *nodes->GetData();
  EXPECT_EQ(d.RecordCount(), 2);
  ASSERT_TRUE(d.Locate("Код", Variant("К.А")));
  ASSERT_TRUE(d.Locate("Код", Variant("К.Б")));
  const auto& journal = ScriptedDialogs()->Journal();
  ASSERT_FALSE(journal.empty());
  // The success message has to be the last dialog of the run, after the folder choice.
  EXPECT_EQ(journal.back().text, kImportSuccessText);
  EXPECT_EQ(DialogTexts::Pending(), 0);

  // A file that does not read stops the run naming it; no success.
  ScriptedDialogs()->Reset();
  // A tag that is never closed, in a folder of its own beside the good files.
  Write(root_ / "Я" / "битый.xml", "<Компонент");
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push(root_.string());
  TFailure f = FailureOf([&] { CreateController(kFirstImportControllerName)->Perform(NewParams({}).get()); });
  EXPECT_NE(f.message.find((root_ / "Я" / "битый.xml").string()), std::string::npos) << f.message;
  // The error alone is not enough: a run that stopped halfway must not have reported success
  // before it.
  for (const auto& r : ScriptedDialogs()->Journal()) EXPECT_NE(r.text, kImportSuccessText);
  // A cancelled folder choice ends the run with "Операция отменена".
  EXPECT_EQ(FailureOf([&] { CreateController(kFirstImportControllerName)->Perform(NewParams({}).get()); }).message,
            "Операция отменена");
}

TEST_F(ComponentFilesDbTest, TheReaderKeepsItsManagerAndWritesComponentFiles) {
  // The stored natural key is filled in by hand, because a plain insert does not compute it and
  // the file name is built from the key.
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, NaturalKey) VALUES (8728600, 8728500, "
       "'БлокА.Р', 'r', 'БлокА.Р')");
  SystemProperties::Set(kComponentExportRootProperty, root_.string());
  auto* reader = dynamic_cast<TReadComponentsExternal*>(
      CreateController("Платформа.Синхронизация.ЭкспортИмпорт.ВнешнееЧтениеКомпонентов").get());
  ASSERT_TRUE(reader);
  Ptr<ILayer> nodes;
  manager_->CreateLayer(Variant(kNodes), 1, nodes);
  nodes->Open(CoVariables::Create(), false);
  // Locate also makes the found row the current one, and that is the record the reader exports
  // from the layer.
  ASSERT_TRUE(nodes->GetData()->Locate("Код", Variant("БлокА.Р")));
  auto read = [&](bool reset) {
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(static_cast<IInterface*>(nodes.get()))},
                                       {"ТипЭкспорта", Variant(1)},
                                       {"ИспользоватьФайловуюСистему", Variant(true)},
                                       {"СохранениеКомпонента", Variant(kComponentToFileControllerName)}});
    // Set only for a reset, so the other calls test the behaviour with the entry missing and not
    // with it set to false.
    if (reset) bag->Set_Value("СброситьКэш", Variant(true));
    reader->Perform(bag.get());
    // The reader changes the caller's bag: the export type goes in as 1 and comes out as 0.
    EXPECT_EQ(bag->AsInteger("ТипЭкспорта"), 0);
  };
  read(true);
  // Held, so that a new manager cannot take its place in memory.
  Ptr<ISynchronizationManager> first(reader->KeptManager());
  const fs::path file = root_ / "БлокА" / "Компоненты" / "БлокА" / "Р.xml";
  ASSERT_TRUE(fs::exists(file));
  // Deleted so that the file found after the second read must have been written by that read.
  fs::remove(file);
  read(false);
  // Without a reset the manager is used again, which saves setting one up for each component.
  EXPECT_EQ(reader->KeptManager(), first.get());
  EXPECT_TRUE(fs::exists(file));
  Ptr<IXmlDocument> back = NewXmlDocument();
  ASSERT_TRUE(back->Load(file.string()));
  EXPECT_EQ(back->DocumentElement()->NodeName(), "Компонент");
  EXPECT_EQ(back->DocumentElement()->GetAttribute("Имя"), "БлокА.Р");
  EXPECT_EQ(Asked(), 0);
  // A reset must give another object. The comparison is reliable because first still holds the old
  // one.
  read(true);
  EXPECT_NE(reader->KeptManager(), first.get());

  // The installer reads such a document back through its kept manager.
  Exec("DELETE FROM LayerData WHERE ID = 8728600");
  auto* installer = dynamic_cast<TInstallComponentsExternal*>(
      CreateController("Платформа.Синхронизация.ЭкспортИмпорт.ВнешняяУстановкаКомпонентов").get());
  ASSERT_TRUE(installer);
  // The row was deleted just above, so the record found at the end can come only from the document
  // in back.
  installer->Perform(NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(back.get()))}}).get());
  ISynchronizationManager* kept = installer->KeptManager();
  ASSERT_TRUE(kept);
  // The same document goes in twice: the second call finds the record already there and has to
  // work with the manager kept from the first.
  installer->Perform(NewParams({{"ХМЛДокумент", Variant(static_cast<IInterface*>(back.get()))}}).get());
  EXPECT_EQ(installer->KeptManager(), kept);
  // A layer opened after the installation is needed to see the new row; nodes was read before it.
  Ptr<ILayer> again;
  manager_->CreateLayer(Variant(kNodes), 1, again);
  again->Open(CoVariables::Create(), false);
  EXPECT_TRUE(again->GetData()->Locate("Код", Variant("БлокА.Р")));
  EXPECT_NE(FailureOf([&] { installer->Perform(NewParams({}).get()); }).message.find("ХМЛДокумент"),
            std::string::npos);
}

}  // namespace
}  // namespace componenttest
}  // namespace vt
