// Document sets over FTP, against a local FTP server the tests start on
// 127.0.0.1 (a free port chosen at run time; the server stops by itself):
// the export file and its name, upload and download with their messages and
// lines, the folders and names the server lists, the list of downloaded
// files; all reached by their registered names over the demo's settings.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "controllers/DemoDbSuite.h"
#include "lib/exchange/FtpTransport.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/exchange/SynchronizationManager.h"
#include "platform/controls/Forms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/expr/DateUtils.h"
#include "platform/host/Dialogs.h"
#include "platform/xml/XmlDom.h"

namespace vt {
namespace ftptest {
namespace {

namespace fs = std::filesystem;

// The parameter screen is the offscreen application's.
const bool kOffscreenFtpTransportDbTest = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The server is started with both accounts under one password. The first may store files; kReader
// can log in, but its put is refused with 550.
constexpr const char* kUser = "obmen";
// Settings puts this text between single quotes in SQL, so it must hold no quote itself. It must
// also be distinctive enough that searching the messages for it proves something.
constexpr const char* kPassword = "Pw-3x!secret";
constexpr const char* kReader = "reader";

// A missing file reads as an empty string, since the stream never opens. Binary mode keeps CR and
// LF as they are for the byte comparisons.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes missing parent folders first. The stream is a temporary, so the file is closed and
// complete when the call returns.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The test server: started by the test, stopped by it (and by itself when
// the test process is gone or its time is up).
class TFtpServer {
 public:
  TFtpServer(const fs::path& root, const std::string& listAlso = "") {
    // The port file stands beside the server's root, not inside it, so it is not among the served
    // files. One left from an earlier run is removed first, or the wait below would end at once
    // with an old port.
    const fs::path portFile = root.string() + ".port";
    fs::remove(portFile);
    std::vector<std::string> args = {"/usr/bin/python3", VANTOR_FTP_TEST_SERVER, root.string(), portFile.string(),
                                     "--user", std::string(kUser) + ":" + kPassword,
                                     "--reader", std::string(kReader) + ":" + kPassword, "--lifetime", "60"};
    // Names given here are listed by the server in addition to what it holds, which lets a test
    // offer names that no real file could have.
    if (!listAlso.empty()) args.insert(args.end(), {"--list-also", listAlso});
    pid_ = ::fork();
    if (pid_ == 0) {
      // The pointers refer into args, which must outlive them up to the exec, and execv needs the
      // closing null. If the exec fails, _exit ends the child without running the test process's
      // destructors or flushing its copied buffers.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Waits at most 200 × 25 ms, that is 5 seconds, for the port file to appear.
    for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // With no port file Slurp gives an empty string and atoi turns it into 0, so a server that did
    // not start shows as port 0.
    port_ = std::atoi(Slurp(portFile).c_str());
  }
  ~TFtpServer() {
    // A failed fork leaves -1, and kill(-1) would signal every process the user may signal, hence
    // the check. The wait after the signal collects the child, so no zombie stays.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Goes through the same stem function as the tested names, so only the date is expanded here.
// FtpNamesTest pins the format itself with fixed dates.
std::string Today() { return FtpExportStem("%date%", "", TodayIntDate()); }

class FtpTransportDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    SetModuleInitRoutine("uSynchronizationManager", &InitModule_uSynchronizationManager);
    SetModuleInitRoutine("uSynchronizationDef", &InitModule_uSynchronizationDef);
    DemoDbSuite::SetUp();
    ScriptedDialogs()->Reset();
    // The process id and the test's name keep runs side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("vantor-ftp-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(Server() / "out");
    fs::create_directories(Server() / "in1");
    fs::create_directories(Server() / "in2");
    fs::create_directories(Local() / "out");
    fs::create_directories(Local() / "in");
    // Port 0 is a placeholder for tests without a server. The others call Settings again once
    // their server has started, as its port is not known before.
    Settings(0, kUser);
  }
  void TearDown() override {
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    fs::remove_all(root_);
    // The server is a local of the test body, so its destructor has already stopped it when the
    // folders and its port file are removed.
    fs::remove(root_.string() + "-server.port");
    DemoDbSuite::TearDown();
  }
  fs::path Server() const { return root_.string() + "-server"; }
  fs::path Local() const { return root_ / "local"; }
  // The closing slash matters: the tests append file names by plain concatenation, and the
  // settings record stores the folder in the same form.
  std::string LocalOut() const { return (Local() / "out").string() + "/"; }
  std::string LocalIn() const { return (Local() / "in").string() + "/"; }

  // The demo's "QuillFTP" record pointed at the test server and folders.
  void Settings(int port, const std::string& user, const std::string& remoteIn = "in1/",
                const std::string& stem = "%date%_%region%", int deleteLocal = 0, int deleteRemote = 0) {
    // Every call rewrites the whole set of fields, also putting IntField01 and IntField02 back to
    // 0. A test that turns one of these on with its own Exec must do so after Settings. StrField04
    // supplies the region: "%date%_%region%" gives the day followed by "_12".
    Exec("UPDATE LayerData SET StrField00 = 'QuillFTP', StrField01 = '127.0.0.1', IntField00 = " +
         std::to_string(port) + ", StrField02 = '" + user + "', StrField03 = '" + kPassword +
         "', StrField04 = '12', StrField05 = '" + stem + "', StrField06 = '" + LocalOut() +
         "', StrField07 = 'out/', IntField01 = 0, StrField08 = NULL, StrField09 = '" + LocalIn() +
         "', StrField10 = '" + remoteIn + "', StrField11 = '*.xml', IntField02 = 0, IntField03 = " +
         std::to_string(deleteLocal) + ", IntField04 = " + std::to_string(deleteRemote) + " WHERE ID = 8765050");
  }

  // Each call gets a fresh bag, so one controller's results reach the next only through the
  // settings record and the files. The bag is returned for its answers; exceptions pass through to
  // the test.
  Ptr<IParamValues> Run(const std::string& name, std::vector<std::pair<std::string, Variant>> entries = {}) {
    Ptr<IParamValues> bag = NewParams({});
    for (auto& [n, v] : entries) bag->Set_Value(n, v);
    CreateController(name)->Perform(bag.get());
    return bag;
  }
  // Each text is closed by "|", so comparing the whole string also checks how many dialogs were
  // shown. An empty string means none.
  static std::string Messages() {
    std::string out;
    for (const TDialogRecord& r : ScriptedDialogs()->Journal()) out += r.text + "|";
    return out;
  }
  // Checks with EXPECT because the fatal ASSERT macros can be used only in functions returning
  // void.
  static Ptr<IXmlDocument> Component(const std::string& cls = "Демо.Заявки") {
    Ptr<IXmlDocument> doc = NewXmlDocument();
    EXPECT_TRUE(doc->LoadXML("<Компонент Класс=\"" + cls + "\" ВерсияСинхронизатора=\"100\"><Объект Код=\"1\"/></Компонент>"));
    return doc;
  }

  fs::path root_;
};

// The order of a full exchange: save the set to the local folder, upload it, download from the
// server, then list the local files ready for import. Each step finds its files through the
// settings record.
constexpr const char* kSave = "Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументНаСерверЧерезFTP";
constexpr const char* kUpload = "Платформа.Синхронизация.ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP";
constexpr const char* kDownload = "Платформа.Синхронизация.ЭкспортИмпорт.СкачатьФайлFTPСервера";
constexpr const char* kList = "Платформа.Интерфейсы.РедакторДокументов.ПолучитьИменаФайловДляИмпортаFTP";

TEST(FtpNamesTest, StemsAndNamesFromTheServer) {
  // The date is an integer in year, month, day order: 20240305 becomes 2024-03-05. Placeholders
  // match in any case, and the next line shows each occurrence being replaced.
  EXPECT_EQ(FtpExportStem("%DATE%_%region%", "12", 20240305), "2024-03-05_12");
  EXPECT_EQ(FtpExportStem("выгрузка_%Region%_%date%%DATE%", "7", 20241231), "выгрузка_7_2024-12-312024-12-31");
  // Either slash, a line break or two dots in a row rule a name out, even "x..xml", which has no
  // path in it. A single leading dot is accepted.
  for (const char* bad : {"", ".", "..", "../x.xml", "a/b.xml", "a\\b.xml", "x..xml", "a\nb.xml", "a\rb"})
    EXPECT_FALSE(FtpSafeFileName(bad)) << bad;
  for (const char* good : {"x.xml", "Заявка 1.xml", ".hidden"}) EXPECT_TRUE(FtpSafeFileName(good)) << good;
}

TEST_F(FtpTransportDbTest, TheExportFileIsNamedFromTheSettingsAndHoldsTheSet) {
  Run(kSave, {{"ХМЛДокумент", Variant(Ptr<IInterface>(Component()))}});
  // After the stem comes "-" and the layer's name. With no layer passed the name part is empty and
  // the dash remains: "_12-.xml".
  const fs::path noLayer = LocalOut() + Today() + "_12-.xml";
  ASSERT_TRUE(fs::exists(noLayer)) << noLayer;
  Ptr<IXmlDocument> saved = NewXmlDocument();
  ASSERT_TRUE(saved->Load(noLayer.string()));
  // The saved file wraps the component in a root of its own, so the document passed in becomes its
  // only child.
  EXPECT_EQ(saved->DocumentElement()->NodeName(), "Документы");
  ASSERT_EQ(saved->DocumentElement()->ChildElements().size(), 1u);
  EXPECT_EQ(saved->DocumentElement()->ChildElements()[0]->GetAttribute("Класс"), "Демо.Заявки");

  Ptr<ILayer> layer;
  manager_->CreateLayer(Variant("НСИ.ВидыРасходов"), layer);
  layer->Open(nullptr, true);
  Run(kSave, {{"ХМЛДокумент", Variant(Ptr<IInterface>(Component()))}, {"Слой", Variant(Ptr<IInterface>(layer))}});
  EXPECT_TRUE(fs::exists(LocalOut() + Today() + "_12-НСИ.ВидыРасходов.xml"));
}

TEST_F(FtpTransportDbTest, ExtraParametersNameTheFileAndAreKeptForTheUpload) {
  TFtpServer server(Server());
  Settings(server.Port(), kUser);
  // Turns the extra parameters on. It comes after Settings, which would set the field back to 0.
  Exec("UPDATE LayerData SET IntField01 = 1 WHERE ID = 8765050");
  // The parameter screen answered OK on its first parameter ("_КВ1").
  ScriptedDialogs()->PushAnswer(mrOk);
  Ptr<IParamValues> bag = Run(kSave, {{"ХМЛДокумент", Variant(Ptr<IInterface>(Component()))}});
  // A missing result compares as -1, so a screen that was never answered fails the check.
  EXPECT_EQ(bag->CheckValue("Результат") ? bag->AsInteger("Результат") : -1, mrOk);
  EXPECT_NE(Messages().find("Ссылки на документ"), std::string::npos);
  // The chosen parameter's suffix takes the place of the dash and layer name: "_12_КВ1.xml"
  // instead of "_12-.xml".
  const std::string name = Today() + "_12_КВ1.xml";
  std::string files;
  // Joining all names in the folder proves that the save made this file and no other.
  for (const auto& e : fs::directory_iterator(LocalOut())) files += e.path().filename().string() + ";";
  EXPECT_EQ(files, name + ";");
  Ptr<ILayer> settings;
  manager_->CreateLayer(Variant(kFtpSettingsLayerAlias), settings);
  settings->Open(nullptr, true);
  EXPECT_EQ(settings->GetData()->FieldByName("ТекущийФайлВыгрузки")->AsString(), name);
  // The upload takes that file, under the same name on the server.
  ScriptedDialogs()->ClearJournal();
  Run(kUpload);
  EXPECT_EQ(Messages(), "Файл закачали на сервер|");
  EXPECT_EQ(Slurp(Server() / "out" / name), Slurp(LocalOut() + name));
}

TEST_F(FtpTransportDbTest, WithoutTheSettingOnlyTheSaveSaysSo) {
  // Renaming the record leaves no setting called "QuillFTP" for the controllers to find.
  Exec("UPDATE LayerData SET StrField00 = 'ДругойСервер' WHERE ID = 8765050");
  try {
    Run(kSave, {{"ХМЛДокумент", Variant(Ptr<IInterface>(Component()))}});
    ADD_FAILURE() << "no error";
  } catch (const EBaseException& e) {
    EXPECT_EQ(e.BareMessage(), "Не заданы настройки FTP-сервера QuillFTP");
  }
  Ptr<IParamValues> upload = Run(kUpload);
  Ptr<IParamValues> download = Run(kDownload);
  Ptr<IParamValues> list = Run(kList);
  // Unlike the save, these three neither raise an error nor show a dialog. The download leaves its
  // results unset, and the list answers with an empty string.
  EXPECT_EQ(Messages(), "");
  EXPECT_FALSE(download->CheckValue("Результат"));
  EXPECT_FALSE(download->CheckValue("Статус"));
  EXPECT_EQ(list->AsString("ФайлыДляЗагрузки"), "");
  // The download may be given the other setting by name.
  Ptr<IParamValues> other = Run(kDownload, {{"НаименованиеНастроек", Variant("ДругойСервер")}});
  // No server runs here and the port is 0, so only the presence of a status is checked: it shows
  // the named setting was found and the download went ahead.
  EXPECT_TRUE(other->CheckValue("Статус"));
}

TEST_F(FtpTransportDbTest, UploadThenDownloadGivesTheSameBytes) {
  TFtpServer server(Server());
  ASSERT_GT(server.Port(), 0);
  // The download folder is the one the upload writes to, so the file makes the full round trip.
  Settings(server.Port(), kUser, "out/");
  std::string bytes = "<Документы>\r\n";
  // All 256 byte values, including zero and lone CR and LF, which a text-mode transfer could
  // alter.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\n\r\n</Документы>";
  Write(LocalOut() + Today() + "_12-.xml", bytes);
  Run(kUpload);
  EXPECT_EQ(Messages(), "Файл закачали на сервер|");
  EXPECT_EQ(Slurp(Server() / "out" / (Today() + "_12-.xml")), bytes);

  Ptr<IParamValues> got = Run(kDownload);
  EXPECT_EQ(got->AsString("Результат"), "Файл " + LocalIn() + Today() + "_12-.xml успешно закачан\n\r");
  EXPECT_EQ(got->AsInteger("Статус"), 1);
  EXPECT_EQ(Slurp(LocalIn() + Today() + "_12-.xml"), bytes);
  EXPECT_EQ(Run(kList)->AsString("ФайлыДляЗагрузки"), LocalIn() + Today() + "_12-.xml");
}

TEST_F(FtpTransportDbTest, ARefusedPutShowsTheServersAnswerAndNeverThePassword) {
  TFtpServer server(Server());
  Write(LocalOut() + Today() + "_12-.xml", "<Документы/>");
  Settings(server.Port(), kReader);
  Run(kUpload);
  const std::string refused = Messages();
  // rfind with position 0 matches only at the start, so this tests the prefix.
  EXPECT_EQ(refused.rfind("Ошибка при закачке файла \r\n", 0), 0u) << refused;
  EXPECT_NE(refused.find("550"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("закачали"), std::string::npos);
  EXPECT_FALSE(fs::exists(Server() / "out" / (Today() + "_12-.xml")));

  // A wrong login and a missing local file fail the same way.
  ScriptedDialogs()->ClearJournal();
  // From here three uploads fail in turn without clearing the journal: a login the server does not
  // know (530), a local file that is gone, and a port with no test server. The checks below read
  // all three together.
  Settings(server.Port(), "nobody");
  Run(kUpload);
  fs::remove(LocalOut() + Today() + "_12-.xml");
  Settings(server.Port(), kUser);
  Run(kUpload);
  // No server at the address: the connection's error, no success.
  Write(LocalOut() + Today() + "_12-.xml", "<Документы/>");
  Settings(1, kUser);
  Run(kUpload);
  const std::string failed = Messages();
  EXPECT_NE(failed.find("530"), std::string::npos) << failed;
  EXPECT_NE(failed.find("нет файла"), std::string::npos) << failed;
  EXPECT_EQ(ScriptedDialogs()->Journal().size(), 3u);
  EXPECT_EQ(ScriptedDialogs()->Journal().back().text.rfind("Ошибка при закачке файла \r\n", 0), 0u);
  // Being longer than the prefix shows that some reason follows it, without tying the test to the
  // system's wording.
  EXPECT_GT(ScriptedDialogs()->Journal().back().text.size(), std::string("Ошибка при закачке файла \r\n").size());
  EXPECT_EQ(failed.find("закачали"), std::string::npos);
  EXPECT_EQ((refused + failed).find(kPassword), std::string::npos);
}

TEST_F(FtpTransportDbTest, FoldersKeepTheirLinesAndTheStatusFollowsTheFirstFile) {
  TFtpServer server(Server());
  Write(Server() / "in2" / "a.xml", "A");
  Write(Server() / "in2" / "b.XML", "B");
  Write(Server() / "in2" / "c.txt", "C");
  // The folder field takes a comma-separated list. The first folder is empty, and the second holds
  // two names fitting "*.xml" in any case and one that does not.
  Settings(server.Port(), kUser, "in1/,in2/");
  Ptr<IParamValues> got = Run(kDownload);
  EXPECT_EQ(got->AsString("Результат"), "Не найдены файлы на сервере\n\rФайл " + LocalIn() +
                                            "a.xml успешно закачан\n\rФайл " + LocalIn() + "b.XML успешно закачан\n\r");
  // The empty first folder adds its own line but does not lower the status: 1 comes from a.xml,
  // the first file fetched.
  EXPECT_EQ(got->AsInteger("Статус"), 1);
  EXPECT_FALSE(fs::exists(LocalIn() + "c.txt"));
  EXPECT_EQ(Run(kList)->AsString("ФайлыДляЗагрузки"), LocalIn() + "a.xml," + LocalIn() + "b.XML");
}

TEST_F(FtpTransportDbTest, AFailedFirstFileAndNamesNoFileMayHave) {
  // The server lists a file it does not hold first, and a name that would
  // climb out of the download folder.
  TFtpServer server(Server(), "0-gone.xml,../x.xml,in1/echo.xml,in2/other.xml");
  Write(Server() / "in1" / "echo.xml", "E");
  Write(Server() / "in1" / "ok.xml", "OK");
  Settings(server.Port(), kUser, "in1/");
  Ptr<IParamValues> got = Run(kDownload);
  const std::string result = got->AsString("Результат");
  // Listed sorted: a name of the folder asked for keeps its base name.
  EXPECT_EQ(result, "Пропущен файл с недопустимым именем \"../x.xml\"\n\rНе удалось скачать файл in1/0-gone.xml\n\r"
                    "Файл " + LocalIn() + "echo.xml успешно закачан\n\r"
                    "Файл " + LocalIn() + "echo.xml успешно закачан\n\r"
                    "Пропущен файл с недопустимым именем \"in2/other.xml\"\n\r"
                    "Файл " + LocalIn() + "ok.xml успешно закачан\n\r");
  // The first file tried, 0-gone.xml, fails and sets the status to 0; the later successes do not
  // raise it.
  EXPECT_EQ(got->AsInteger("Статус"), 0);
  EXPECT_FALSE(fs::exists(Local() / "x.xml"));
  EXPECT_FALSE(fs::exists(LocalIn() + "0-gone.xml"));
  // A failed fetch must leave nothing behind, neither under the final name nor under the ".part"
  // one.
  EXPECT_FALSE(fs::exists(LocalIn() + "0-gone.xml.part"));
}

TEST_F(FtpTransportDbTest, CleanUpFlagsAndAnEmptyFolder) {
  TFtpServer server(Server());
  Write(Server() / "in1" / "new.xml", "N");
  Write(LocalIn() + "old.xml", "O");
  fs::create_directories(LocalIn() + "keep");
  // The last two arguments turn on deletion in the local folder and on the server.
  Settings(server.Port(), kUser, "in1/", "%date%_%region%", 1, 1);
  Ptr<IParamValues> got = Run(kDownload);
  EXPECT_EQ(got->AsInteger("Статус"), 1);
  // old.xml goes while new.xml stays, so the local folder is cleared before the fetch, not after
  // it. Subfolders are left alone.
  EXPECT_FALSE(fs::exists(LocalIn() + "old.xml"));
  EXPECT_TRUE(fs::exists(LocalIn() + "keep"));
  EXPECT_EQ(Slurp(LocalIn() + "new.xml"), "N");
  EXPECT_FALSE(fs::exists(Server() / "in1" / "new.xml"));

  // With new.xml gone only the subfolder "keep" is left, and the list must not count it as a file.
  fs::remove(LocalIn() + "new.xml");
  EXPECT_EQ(Run(kList)->AsString("ФайлыДляЗагрузки"), "");
  // The whole-folder mode fetches nothing and answers nothing.
  Write(Server() / "in1" / "later.xml", "L");
  Exec("UPDATE LayerData SET IntField02 = 1 WHERE ID = 8765050");
  EXPECT_FALSE(Run(kDownload)->CheckValue("Результат"));
  EXPECT_FALSE(fs::exists(LocalIn() + "later.xml"));
  Exec("UPDATE LayerData SET IntField02 = 0 WHERE ID = 8765050");
  // Empties the server's folder again, so that the last download finds nothing and reports status
  // 0 with the "not found" line.
  fs::remove(Server() / "in1" / "later.xml");
  Ptr<IParamValues> none = Run(kDownload);
  EXPECT_EQ(none->AsString("Результат"), "Не найдены файлы на сервере\n\r");
  EXPECT_EQ(none->AsInteger("Статус"), 0);
}

}  // namespace
}  // namespace ftptest
}  // namespace vt
