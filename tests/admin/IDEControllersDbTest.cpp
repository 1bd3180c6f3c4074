// The developer controllers through their registered names over the demo
// database: script editing and running, the class map with its tree window
// and list, the component information, and the import of the remote
// workplace's macros (every kind of record, the marks kept record by
// record, file packages installed with their backups and the installer
// started for what could not be replaced). No window is shown: the
// scripted dialog service answers; the installer is a recording launcher.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/admin/IDEControllers.h"
#include "lib/admin/KelvFileArchive.h"
#include "lib/admin/SetrixUtils.h"
#include "lib/foundation/ControllerFactory.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/DbFixture.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HostEnvironment.h"
#include "platform/host/Launcher.h"
#include "platform/host/Registry.h"
#include "platform/host/ScriptExecutor.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "support/DemoManagerCase.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Runs during static initialization, before main, so the Qt platform is chosen before any test
// creates the application. The last argument 0 keeps a QT_QPA_PLATFORM already set outside, and
// the comma operator only gives setenv a constant to initialize.
const bool kOffscreenIDEControllers = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Makes the missing parent folders first, since ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read right after
// the call.
void WriteText(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}
std::string ReadText(const fs::path& p) {
  std::string s;
  ReadWholeFile(p.string(), s);
  return s;
}

// One demo database is built for the whole suite, while each test gets its own working folder,
// configuration copy and TMPDIR. Tests may therefore change marks, blobs and files without
// disturbing one another. Everything a test writes should stay below work_, which TearDown
// deletes.
class IDEControllersDb : public layertest::TDemoManagerCase {
 protected:
  static void SetUpTestSuite() { path_ = dbtest::CreateDemoDatabase("ide_controllers"); }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }

  void SetUp() override {
    EnsureApplication();
    // The process id keeps test processes running at the same time apart. The folder is wiped
    // first, because a process id can be reused after a run that did not reach TearDown.
    work_ = fs::temp_directory_path() / ("ide-controllers-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "tmp");
    // The host program folder is the nested "bin", because packages also install into its parent:
    // the tests find "Шаблоны" in host/, beside bin, and both have to lie inside work_.
    fs::create_directories(work_ / "host" / "bin");
    // getenv returns null for an unset variable and a pointer for an empty one. hadTmp_ keeps that
    // difference, so TearDown can unset the variable instead of leaving it empty.
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    // Set before Start, so that unpacked packages and backups land in an empty folder of this
    // test, where their exact names and number can be checked.
    setenv("TMPDIR", (work_ / "tmp").c_str(), 1);
    // The configuration is written back by the import: a copy of it.
    fs::copy_file(VANTOR_DEMO_CONFIG, work_ / "config.xml");
    config_path_ = (work_ / "config.xml").string();
    Start(OwnCopy(path_), config_path_.c_str());
    ScriptedDialogs()->Reset();
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    // The base class closes down first, while the configuration file and the temporary folder it
    // was started with still exist; only then are TMPDIR restored and work_ removed.
    TDemoManagerCase::TearDown();
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(work_);
  }
  // The trailing slash matters: the launcher test expects this exact text as an argument and as
  // the prefix of the program path.
  std::string Host() const { return (work_ / "host" / "bin").string() + "/"; }
  // A non-empty failWith makes the start of a program fail. The service is set on the current
  // project_, so tests that call Restart() do so before this.
  Ptr<IRecordingLauncher> Launcher(const std::string& failWith = "") {
    Ptr<IRecordingLauncher> l = NewRecordingLauncher(Host(), "", failWith);
    project_->SetService(kHostLauncherService, l);
    return l;
  }
  // Parameters left by an earlier query are cleared first. The statement goes straight to the
  // database, past layers already loaded, so tests call Restart() before they import the changed
  // rows.
  void Sql(const std::string& sql) {
    auto qm = manager_->GetQueryManager();
    qm->ResetParams();
    qm->ProcessQuery(false, sql);
  }
  // "КельвВыполнен" of the demo macros read back from the database.
  std::vector<int> Marks() {
    // Restarting makes the layer load from the database, so the marks returned are those really
    // saved and not values held in memory. It also means that references taken from the project
    // earlier, such as Journal(), should be fetched again afterwards.
    Restart();
    Ptr<ILayer> layer = Layer(kMacrosLayerAlias);
    layer->Open(CoVariables::Create(), true);
    std::vector<int> out;
    // The result has one entry per record in ID order, so index 0 is 8720101 and index 5 is
    // 8720106. The extra record 8720107 that one test inserts is not read.
    for (int id = 8720101; id <= 8720106; ++id) {
      TStaticSet& ds = *layer->GetData();
      EXPECT_TRUE(ds.Locate("ID", Variant(id)));
      out.push_back(static_cast<int>(ds.FieldByName("КельвВыполнен")->AsInteger()));
    }
    if (Ptr<IObject> o = Query<IObject>(layer)) o->Finalize();
    return out;
  }
  // Exceptions from the controller pass through to the caller; the failing record test relies on
  // this to read the message.
  void Import() {
    Ptr<IParamValues> bag = NewParams();
    CreateController(kImportMacrosController)->Perform(bag.get());
  }
  // Asks the current project's executor on each call and returns a reference that does not own it,
  // so it should not be kept across Restart().
  IDravoScriptJournal& Journal() { return *Query<IDravoScriptJournal>(project_->ScriptExecutor()); }

  static inline std::string path_;
  fs::path work_;
  std::string oldTmp_, config_path_;
  bool hadTmp_ = false;
};

// Checks the registration from three sides: no pending name belongs to the unit any more, the
// seven names resolve to controllers, and the unit took part in the last module initialization.
TEST_F(IDEControllersDb, SevenNamesAreRegisteredInTheirRow) {
  for (const auto& n : PendingNames()) EXPECT_NE(n.Unit, "uIDEControllers") << n.Name;
  for (const char* n : {"Платформа.Контроллеры.РедактироватьДравоКонтроллер", "Платформа.Контроллеры.РедактироватьДравоМакрос",
                        kClassNamesController, kClassTreeController,
                        "Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента",
                        "Платформа.Контроллеры.ВыполнитьМакрос", kImportMacrosController})
    EXPECT_TRUE(ControllerRegistered(n)) << n;
  const auto run = LastModuleInitRun();
  EXPECT_NE(std::find(run.begin(), run.end(), "uIDEControllers"), run.end());
}

TEST_F(IDEControllersDb, ScriptsOpenUnderTheControllersFolder) {
  // Dots in the name become folders below a fixed prefix and the last part becomes the macro name.
  // A missing kind and kind 2 are accepted, kind 1 is refused with an error, and an empty name is
  // refused silently, with neither an error nor an edit request.
  struct Case {
    std::string name;
    Variant kind;
    std::string edited;  // "" when refused
    std::string error;
  } cases[] = {
      {"Тест.Группа.Сценарий", Variant(), "Толвар\\Объекты\\Контроллеры\\Тест\\Группа\\Сценарий", ""},
      {"Одиночный", Variant(2), "Толвар\\Объекты\\Контроллеры\\Одиночный", ""},
      {"Тест.Другой", Variant(1), "", "Неверный тип контроллера"},
      {"", Variant(), "", ""},
  };
  for (const Case& c : cases) {
    // The journal grows over all cases, so each one is judged by the change in its size and not by
    // the size itself.
    const std::size_t before = Journal().EditRequests().size();
    Ptr<IParamValues> bag = NewParams({{"ИмяКонтроллера", Variant(c.name)}, {"ИмяШаблона", Variant("Пустой")}});
    // For an empty kind the parameter is left out of the bag altogether, which tests the absent
    // parameter rather than an empty value.
    if (!c.kind.IsEmpty()) bag->Set_Value("ТипКонтроллера", c.kind);
    std::string error;
    try {
      CreateController("Платформа.Контроллеры.РедактироватьДравоКонтроллер")->Perform(bag.get());
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    if (c.edited.empty()) {
      EXPECT_EQ(Journal().EditRequests().size(), before) << c.name;
      continue;
    }
    // A fatal check, because back() on an empty journal would be undefined.
    ASSERT_EQ(Journal().EditRequests().size(), before + 1) << c.name;
    EXPECT_EQ(Journal().EditRequests().back(), c.edited);
    // The new macro was made (through the described script controller).
    const auto cut = c.edited.rfind('\\');
    EXPECT_TRUE(project_->Registry()->EntryExists(c.edited.substr(0, cut), c.edited.substr(cut + 1))) << c.name;
  }
  // A macro path without "\": a macro of that name in no folder.
  Ptr<IParamValues> bag = NewParams({{"Путь", Variant("Отдельный")}});
  CreateController("Платформа.Контроллеры.РедактироватьДравоМакрос")->Perform(bag.get());
  EXPECT_EQ(Journal().EditRequests().back(), "Отдельный");
  // Running one: the bag reaches the script.
  int runs = 0;
  // The routine is registered under the bare name "Запуск" while the macro is run as
  // "Папка\Запуск", so it is matched by the last part of the path. It captures the local counter
  // by reference and must not run after this test ends.
  project_->ScriptExecutor()->RegisterRoutine("Запуск", [&](Variant&) {
    ++runs;
    return Variant();
  });
  bag = NewParams({{"Путь", Variant("Папка\\Запуск")}});
  CreateController("Платформа.Контроллеры.ВыполнитьМакрос")->Perform(bag.get());
  EXPECT_EQ(runs, 1);
}

TEST_F(IDEControllersDb, TheClassTreeGroupsByDotsAndMarksSharedClasses) {
  // "Тест.Классы.Общий" is registered in both factories and the other three classes only in the
  // first, which gives one shared class among unshared ones.
  auto a = Make<TDynamicObjectFactory>();
  auto b = Make<TDynamicObjectFactory>();
  for (const char* n : {"Тест.Классы.Общий", "Тест.Классы.Один", "Тест.Лист", "Тест.Я.Б"})
    a->RegisterClass(n, [](IParamValues*) { return Ptr<IInterface>(); });
  b->RegisterClass("Тест.Классы.Общий", [](IParamValues*) { return Ptr<IInterface>(); });
  ObjectFactory().RegisterFactory("Тест.ФабрикаА", a);
  ObjectFactory().RegisterFactory("Тест.ФабрикаБ", b);
  // The object factory is shared by the whole process. A destructor removes the test factories
  // even when an ASSERT leaves the test early, so later tests do not see them.
  struct Unregister {
    ~Unregister() {
      ObjectFactory().UnregisterFactory("Тест.ФабрикаА");
      ObjectFactory().UnregisterFactory("Тест.ФабрикаБ");
    }
  } unregister;

  TfClassFactoriesTree form(BuildClassFactoriesMap());
  EXPECT_EQ(form.Width(), 1000);
  EXPECT_EQ(form.Height(), 900);
  EXPECT_EQ(form.Tree()->Width(), 600);
  EXPECT_NE(form.Tree()->Images(), nullptr);
  const std::string text = form.TreeText();
  // The bracketed number tells the nodes apart: 24 is a class with one factory, 25 a class with
  // several, 28 a group without shared classes and 29 a group with one somewhere below. "Общий"
  // therefore turns both "Классы" and "Тест" into 29, while "Я" stays 28. Groups come before
  // classes on a level, which puts "Я" ahead of "Лист". The text is searched for, not compared
  // whole, as other registered classes may be in the tree too.
  EXPECT_NE(text.find("Тест [29]\n"
                      "  Классы [29]\n"
                      "    Общий [25]\n"
                      "    Один [24]\n"
                      "  Я [28]\n"
                      "    Б [24]\n"
                      "  Лист [24]\n"),
            std::string::npos)
      << text;
  // Selecting a leaf names its factories.
  QTreeWidgetItem* shared = nullptr;
  // Takes the first child of the first child, which is "Общий" under "Классы" by the order checked
  // above; a change in sorting would move this selection.
  for (int i = 0; i < form.Tree()->topLevelItemCount(); ++i)
    if (TTreeView::NodeText(form.Tree()->topLevelItem(i)) == "Тест") shared = form.Tree()->topLevelItem(i)->child(0)->child(0);
  ASSERT_NE(shared, nullptr);
  form.Tree()->SelectNode(shared);
  // Several factories are listed as numbered lines after an empty "Factory: " line, while a single
  // factory is named on that line itself.
  EXPECT_EQ(form.Memo()->Lines(),
            (std::vector<std::string>{"Name: Тест.Классы.Общий", "", "Factory: ", "1) Тест.ФабрикаА", "2) Тест.ФабрикаБ"}));
  form.Tree()->SelectNode(shared->parent()->child(1));
  EXPECT_EQ(form.Memo()->Lines(), (std::vector<std::string>{"Name: Тест.Классы.Один", "", "Factory: Тест.ФабрикаА"}));
  // A group is no class, so selecting it must clear the details of the class shown before. An
  // empty memo may report no lines or one empty line.
  form.Tree()->SelectNode(shared->parent());
  EXPECT_TRUE(form.Memo()->Lines().empty() || form.Memo()->Lines() == std::vector<std::string>{""});

  // Through the registered names: the window is shown (and answered), the
  // list holds one row per class and factory.
  Ptr<IParamValues> bag = NewParams();
  CreateController(kClassTreeController)->Perform(bag.get());
  ASSERT_FALSE(ScriptedDialogs()->Journal().empty());
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text, "Зарегистрированные классы");
  bag = NewParams();
  CreateController(kClassNamesController)->Perform(bag.get());
  ASSERT_TRUE(bag->CheckValue("Карта"));
  // The raw pointer does not own the list; it stays usable because the bag holding the value lives
  // to the end of the test.
  auto* list = dynamic_cast<TDataSetAdapter*>(bag->Get_Value("ИменаКлассов").AsInterface().get());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> rows;
  for (int i = 0; i < list->RecordCount(); ++i)
    if (list->Value(i, "Имя").AsString().rfind("Тест.", 0) == 0)
      rows.push_back(list->Value(i, "Имя").AsString() + " " + list->Value(i, "Вид").AsString());
  // Four classes give five rows, as the shared one appears once per factory. Rows follow the full
  // class name, so "Тест.Лист" comes before "Тест.Я.Б" here, unlike in the tree.
  EXPECT_EQ(rows, (std::vector<std::string>{"Тест.Классы.Общий Тест.ФабрикаА", "Тест.Классы.Общий Тест.ФабрикаБ",
                                            "Тест.Классы.Один Тест.ФабрикаА", "Тест.Лист Тест.ФабрикаА",
                                            "Тест.Я.Б Тест.ФабрикаА"}));
}

TEST_F(IDEControllersDb, ComponentInformationComesFromLayerBasedFactories) {
  Ptr<TControllerFactory> controllers = RegisteredControllerFactory();
  ASSERT_TRUE(controllers);
  struct Case {
    std::string name;
    bool known;
  } cases[] = {{"System.Controllers", true}, {"Нет.Такого", false}, {"", false}, {"Представления.Ресурсы", false}};
  for (const Case& c : cases) {
    Ptr<IParamValues> bag = NewParams({{"ИмяКомпонента", Variant(c.name)}});
    CreateController("Платформа.Компоненты.ПолучитьИнформациюОбОписанииКомпонента")->Perform(bag.get());
    // An unanswered name is recognized by the missing key, not by an exception: an unknown name,
    // an empty one and "Представления.Ресурсы" must all leave the bag without "АлиасСлоя".
    EXPECT_EQ(bag->CheckValue("АлиасСлоя"), c.known) << c.name;
    if (!c.known) continue;
    EXPECT_EQ(bag->Get_Value("АлиасСлоя").AsString(), controllers->Get_LayerAlias());
    EXPECT_EQ(bag->Get_Value("ИмяПоляИдентификатора").AsString(), controllers->Get_IdentFieldName());
  }
}

TEST_F(IDEControllersDb, TheImportHandlesEveryKindWithoutAQuestion) {
  Ptr<IRecordingLauncher> launcher = Launcher();
  Import();
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
  EXPECT_TRUE(launcher->Launches().empty());
  // The macro stored and run, the script run, the registry merged, the
  // package installed beside the host folder.
  Ptr<IRegistry> reg = project_->Registry();
  EXPECT_TRUE(reg->EntryExists("Толвар\\Демо\\Кельв", "Приветствие"));
  EXPECT_TRUE(reg->EntryExists("Толвар\\Демо\\Кельв", "Импортировано"));
  std::vector<std::string> runs;
  // Only the presence of the two runs is checked, not their order or number, so further scripts
  // may be run by the import.
  for (const TScriptRun& r : Journal().Runs()) runs.push_back(r.script);
  EXPECT_NE(std::find(runs.begin(), runs.end(), "<text>"), runs.end());
  EXPECT_NE(std::find(runs.begin(), runs.end(), "Толвар\\Демо\\Кельв\\Приветствие"), runs.end());
  EXPECT_EQ(ReadText(work_ / "host" / "Шаблоны" / "a.txt"), "abc");
  // The unpacked folder went with its files.
  EXPECT_FALSE(fs::exists(work_ / "tmp" / "LayersKelvUnpack"));
  EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 1, 0, 0}));
  // Done records are not imported again.
  const std::size_t ran = Journal().Runs().size();
  Import();
  EXPECT_EQ(Journal().Runs().size(), ran);
}

TEST_F(IDEControllersDb, AFailingRecordKeepsTheMarksOfThoseBefore) {
  // Breaks the content of the third record only, so that two good records precede it and one
  // follows.
  Sql("UPDATE LayerBlobs SET ValueData = '<не реестр' WHERE RecordID = 8720103");
  Restart();
  Launcher();
  std::string error;
  try {
    Import();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Only the start of the message is fixed, the record's name and a colon; the parser's own text
  // after it is left open.
  EXPECT_EQ(error.rfind("Демо.Кельв.Реестр: ", 0), 0u) << error;
  // The marks of the first two records were saved before the third one threw. The fourth, although
  // sound, was not reached and stays 0, so a later import can take it up.
  EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 0, 0, 0, 0}));
}

TEST_F(IDEControllersDb, PackagesThatCannotBeInstalledGoToTheInstaller) {
  Sql("INSERT INTO LayerData (ID, LayerRef, StrField00, IntField00, IntField01, IntField02, IntField03, NaturalKey) "
      "VALUES (8720107, 8720000, 'Демо.Кельв.Пакет2', 3, 1, 0, 0, 'Демо.Кельв.Пакет2')");
  // The second package reuses the content of record 8720104, so both packages fail to install for
  // the same reason.
  Sql("INSERT INTO LayerBlobs (RecordID, ValueIndex, ValueData) SELECT 8720107, 1, ValueData FROM LayerBlobs "
      "WHERE RecordID = 8720104");
  // The templates' folder is taken by a file: no package installs.
  WriteText(work_ / "host" / "Шаблоны", "file");
  const std::string tmp = (work_ / "tmp").string();
  // The first package unpacks into the plain name. It cannot be installed, so its folder stays,
  // and the second package has to take the name with the suffix "000".
  const std::vector<std::string> folders{tmp + "/LayersKelvUnpack", tmp + "/LayersKelvUnpack000"};
  for (const std::string fail : {"", "нет программы"}) {
    SCOPED_TRACE(fail);
    // The first pass marks the records as done, and done records are skipped. Clearing the column
    // lets the second pass import them again.
    Sql("UPDATE LayerData SET IntField02 = 0 WHERE LayerRef = 8720000");
    // Leftover folders of the first pass would push the second one on to other suffixes than the
    // expected ones.
    for (const std::string& f : folders) fs::remove_all(f);
    Restart();
    ScriptedDialogs()->Reset();
    Ptr<IRecordingLauncher> launcher = Launcher(fail);
    Import();
    ASSERT_EQ(launcher->Launches().size(), 1u);
    EXPECT_EQ(launcher->Launches()[0].Program, Host() + "Setrix.exe");
    // Both packages share a single start of the installer. Its arguments are the id of this
    // process, the host folder and then the unpacked folders in import order.
    std::vector<std::string> args{std::to_string(::getpid()), Host()};
    args.insert(args.end(), folders.begin(), folders.end());
    EXPECT_EQ(launcher->Launches()[0].Args, args);
    if (fail.empty()) {
      EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
    } else {
      ASSERT_EQ(ScriptedDialogs()->Journal().size(), 1u);
      const TDialogRecord& r = ScriptedDialogs()->Journal()[0];
      EXPECT_EQ(r.caption, "Ошибка установки файлов");
      EXPECT_EQ(r.type, TMsgDlgType::Error);
      // The user gets every folder in quotes for installing by hand, and the launcher's own error
      // text is not shown. The import itself does not throw.
      EXPECT_EQ(r.text, "Не удалось запустить процесс установщика. Установите вручную каталоги \r\n \"" + folders[0] +
                            "\" \"" + folders[1] + "\"");
    }
    // Every package counts as done.
    EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 1, 0, 0}));
  }
}

TEST_F(IDEControllersDb, InstallationKeepsBackupsNamedByTheMinute) {
  // One fixed time serves all the calls, so a minute passing during the test cannot change the
  // base name. Once a name exists, the next ones get a counter: base, base_0000, base_0001.
  const std::time_t now = std::time(nullptr);
  const std::string first = GetTempDir(now);
  EXPECT_EQ(first.rfind((work_ / "tmp" / "LayersInstallFilesBackup").string() + "/", 0), 0u);
  EXPECT_EQ(first.back(), '/');
  fs::create_directories(first);
  const std::string base = first.substr(0, first.size() - 1);
  EXPECT_EQ(GetTempDir(now), base + "_0000/");
  fs::create_directories(base + "_0000");
  EXPECT_EQ(GetTempDir(now), base + "_0001/");
  // Clears the folders made by hand above, so that the count below covers only what the
  // installation creates.
  fs::remove_all(work_ / "tmp" / "LayersInstallFilesBackup");

  // A package without "Файлы_Кельв": the others install; a replaced file
  // keeps its old version in the backup folder.
  const fs::path package = work_ / "package";
  // Each package folder has its own target: "Шаблоны" goes beside the host's bin folder, the
  // content of "Kelv_OCX" into bin itself, and the content of "Файлы_Кельв" into the parent of
  // bin.
  WriteText(package / "Шаблоны" / "t.txt", "new template");
  WriteText(package / "Kelv_OCX" / "sub" / "c.ocx", "new control");
  WriteText(work_ / "host" / "bin" / "sub" / "c.ocx", "old control");
  EXPECT_TRUE(InstallDirectoryToKelv(Host(), package.string()));
  EXPECT_EQ(ReadText(work_ / "host" / "Шаблоны" / "t.txt"), "new template");
  EXPECT_EQ(ReadText(work_ / "host" / "bin" / "sub" / "c.ocx"), "new control");
  EXPECT_FALSE(fs::exists(package));
  std::vector<std::string> backups;
  for (auto& e : fs::directory_iterator(work_ / "tmp" / "LayersInstallFilesBackup")) backups.push_back(e.path().string());
  // Only the control had an earlier version to save; the template was new. The backup keeps the
  // relative path sub/c.ocx, so an old file can be put back in its place.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadText(fs::path(backups[0]) / "sub" / "c.ocx"), "old control");

  // Nothing replaced: no backup folder stays.
  fs::remove_all(work_ / "tmp" / "LayersInstallFilesBackup");
  // The first installation removed the package folder, so this creates it afresh with nothing but
  // a new file.
  WriteText(package / "Файлы_Кельв" / "f.dat", "f");
  EXPECT_TRUE(InstallDirectoryToKelv(Host(), package.string()));
  EXPECT_EQ(ReadText(work_ / "host" / "f.dat"), "f");
  EXPECT_TRUE(!fs::exists(work_ / "tmp" / "LayersInstallFilesBackup") ||
              fs::is_empty(work_ / "tmp" / "LayersInstallFilesBackup"));

  // Folders do not count as content, only files do: the backup folder may remain here, and the
  // nested e/a/b below still counts as empty. A file of zero bytes deep inside is enough to change
  // the answer.
  EXPECT_TRUE(IsDirectoryEmpty((work_ / "tmp").string() + "/"));
  fs::create_directories(work_ / "e" / "a" / "b");
  EXPECT_TRUE(IsDirectoryEmpty((work_ / "e").string() + "/"));
  WriteText(work_ / "e" / "a" / "b" / "x", "");
  EXPECT_FALSE(IsDirectoryEmpty((work_ / "e").string() + "/"));

  // The split is at the last backslash. Without one the folder is empty, as it is for a leading
  // backslash, and a trailing backslash gives an empty name.
  struct Split {
    std::string path, folder, name;
  } splits[] = {{"a\\b\\c", "a\\b", "c"}, {"c", "", "c"}, {"\\c", "", "c"}, {"a\\", "a", ""}};
  for (const Split& s : splits) {
    std::string folder, name;
    SplitPathAndMacroName(s.path, folder, name);
    EXPECT_EQ(folder + "|" + name, s.folder + "|" + s.name) << s.path;
  }
}

}  // namespace
}  // namespace vt
