// Block extensions applied to system layers, the registry and script export
// and import, the user's password and a field's valid characters, over the
// demo database through the layers manager and the names it registers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "DemoDbSuite.h"
#include "lib/controllers/LayerExtensionControllers.h"
#include "lib/controllers/ProjectControllers.h"
#include "lib/controllers/UserFieldControllers.h"
#include "lib/dataaccess/LayerDataAccess.h"
#include "lib/dataaccess/NaturalKeyOnSave.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/handbooks/SetUserPasswordForm.h"
#include "lib/layer/LayerExtensions.h"
#include "lib/layer/LayerFieldTypes.h"
#include "lib/layer/LayersEntityManager.h"
#include "platform/controls/Forms.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/host/Dialogs.h"
#include "platform/host/RegistryExchange.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Set during static initialization, before main runs, so Qt finds the platform name whenever the
// application object is built. The last argument 0 leaves a value already in the environment
// alone, and the comma expression makes the constant true whatever setenv returns.
const bool kK9Offscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// Turns an exception into its text, so a test can compare messages and still reach its cleanup
// after a throw. A run without an exception gives the marker "<no error>", which the tests compare
// against. Exceptions not derived from std::exception pass through.
std::string ErrorOfK9DbTest(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A controller that counts its calls and keeps the texts it was given.
class TCountingK9Controller : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    // Counted before the parameters are looked at, so a call with null parameters or without a
    // text still raises the counter, while texts grows just for calls that carry "Текст".
    ++calls;
    if (params && params->CheckValue("Текст")) texts.push_back(params->Get_Value("Текст").AsString());
  }
  int calls = 0;
  std::vector<std::string> texts;
};

// Puts a counting controller under a name for the life of the object.
struct TSwapK9Controller {
  TSwapK9Controller(const std::string& n) : name(n), counter(Make<TCountingK9Controller>()) {
    try {
      // The present controller has to be fetched before the counter is registered; looked up
      // afterwards, the name would lead to the counter itself. A lookup that throws leaves saved
      // null, and the destructor then has nothing to put back.
      saved = CreateController(name);
    } catch (const std::exception&) {
    }
    RegisterController(name, counter);
  }
  ~TSwapK9Controller() {
    if (saved) RegisterController(name, saved);
  }
  std::string name;
  // Shared with the registration, so tests can read calls and texts here after the code under test
  // has reached the same object by name.
  Ptr<TCountingK9Controller> counter;
  Ptr<IController> saved;
};

// Reads the bytes unchanged, with no newline translation, so the UTF-8 fragments can be searched
// as written. A file that can't be opened gives an empty string, and the search that follows then
// fails.
std::string ReadK9File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own temporary directory with the export root one level below it. The space
// beside the root lets a test see whether an export escaped from it, and dialogs are answered from
// a script instead of by a user.
class RegistryExtensionsPasswordDbTest : public demotest::DemoDbSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kK9Offscreen);
    // Set ahead of the base SetUp, so the routine is already in place for whatever that step
    // starts.
    SetModuleInitRoutine("uProjectControllers", &InitModule_uProjectControllers);
    DemoDbSuite::SetUp();
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    // The process id and the test name keep parallel runs apart. Leftovers under the same name are
    // removed first, because several tests assert that the root is empty.
    dir_ = fs::temp_directory_path() / ("k9-export-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "root");
    root_ = (dir_ / "root").string();
    SystemProperties::Set(kComponentExportRootProperty, root_);
  }
  // googletest calls this even after a failed ASSERT has left the test body, so scripted answers
  // and files do not leak into the next test.
  void TearDown() override {
    ScriptedDialogs()->Reset();
    fs::remove_all(dir_);
    DemoDbSuite::TearDown();
  }

  // The manager hands the layer back through its last parameter, and the layer is then opened with
  // an empty set of variables. The options go to the manager unchanged.
  Ptr<ILayer> Open(const std::string& alias, int options = 0) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), options, layer);
    layer->Open(CoVariables::Create(), false);
    return layer;
  }

  void Run(const std::string& name, std::initializer_list<std::pair<std::string, Variant>> entries) {
    // Perform receives a raw pointer, so the local bag must own the parameters until the call
    // returns.
    auto bag = NewParams(entries);
    CreateController(name)->Perform(bag.get());
  }

  fs::path dir_;
  std::string root_;
};

// ---- registry and script export and import ----------------------------------

TEST_F(RegistryExtensionsPasswordDbTest, TwoNodesGoToOneFileAndComeBack) {
  // Covers a round trip of three entry kinds: a string, a macro and an integer. The last two share
  // one node, so the file must keep entries apart within a node as well as between nodes.
  Ptr<IRegistry> reg = project_->Registry();
  reg->WriteString("Толвар\\Тест\\А", "Строка", "значение «А»");
  reg->WriteMacro("Толвар\\Тест\\Б", "Скрипт", "Результат = 1;\n");
  reg->WriteInteger("Толвар\\Тест\\Б", "Число", 7);
  const std::string file = (dir_ / "nodes.xml").string();
  // Both paths travel in one comma-separated value, and both nodes must end up in the single file
  // named by the second parameter.
  Run(kRegistryExportController, {{"Узел", "Толвар\\Тест\\А,Толвар\\Тест\\Б"}, {"Файл", file}});
  const std::string text = ReadK9File(file);
  EXPECT_NE(text.find("значение «А»"), std::string::npos);
  EXPECT_NE(text.find("Результат = 1;"), std::string::npos);
  // Dropping the whole "Толвар" branch means the values read below can have come from nowhere but
  // the imported file.
  reg->Root()->DeleteNode("Толвар");
  EXPECT_FALSE(reg->NodeExists("Толвар\\Тест\\А"));
  Run(kRegFileImportController, {{"ИмяФайла", file}});
  EXPECT_EQ(reg->ReadString("Толвар\\Тест\\А", "Строка"), "значение «А»");
  EXPECT_EQ(reg->ReadString("Толвар\\Тест\\Б", "Скрипт"), "Результат = 1;\n");
  // A macro also reads back through ReadString, so equal text alone would not show that it
  // returned as a macro and not as a plain string.
  EXPECT_EQ(reg->GetEntry("Толвар\\Тест\\Б", "Скрипт")->Kind(), rkMacro);
  EXPECT_EQ(reg->ReadInteger("Толвар\\Тест\\Б", "Число"), 7);
  // Mode 3 keeps what the file held: both nodes are in it.
  Ptr<IRegistry> other = NewRegistry();
  NewRegistryDataExchange(other)->ImportFromFile(file);
  EXPECT_TRUE(other->NodeExists("Толвар\\Тест\\А"));
  EXPECT_TRUE(other->NodeExists("Толвар\\Тест\\Б"));
}

TEST_F(RegistryExtensionsPasswordDbTest, CancelledSaveDialogEndsQuietlyAndAChosenFileIsWritten) {
  project_->Registry()->WriteString("Толвар\\Тест", "Строка", "x");
  // No file name is passed and no answer is scripted, so the controller has to ask and gets the
  // default reply, which counts as a cancel. That must neither throw nor leave a file under the
  // root.
  EXPECT_EQ(ErrorOfK9DbTest([&] { Run(kRegistryExportController, {{"Узел", "Толвар\\Тест"}}); }), "<no error>");
  EXPECT_TRUE(fs::is_empty(dir_ / "root"));
  const std::string chosen = (dir_ / "chosen.xml").string();
  // The button and the file name come from two separate queues, and both must be filled before the
  // controller runs: mrOk accepts the dialog, the pushed text is the path it returns.
  ScriptedDialogs()->PushAnswer(mrOk);
  DialogTexts::Push(chosen);
  Run(kRegistryExportController, {{"Узел", "Толвар\\Тест"}});
  EXPECT_TRUE(fs::exists(chosen));
}

// A dotted controller name maps to a registry path below "Толвар\Объекты\Контроллеры": the last
// part is the entry, the parts before it are nodes. "А.Б.В" is therefore entry "В" in node "А\Б".
TEST_F(RegistryExtensionsPasswordDbTest, ScriptsGoUnderTheRootLaidOutByDescriptor) {
  Ptr<IRegistry> reg = project_->Registry();
  reg->WriteMacro("Толвар\\Объекты\\Контроллеры\\Блок\\Сущность", "Скрипт", "var a = 1;");
  reg->WriteMacro("Толвар\\Объекты\\Контроллеры\\А\\Б", "В", "var b = 2;");
  // Describes the block "Блок", which is what gives its script a folder of its own. The controller
  // "А.Б.В" gets no such row here and is expected directly under "Драво".
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00, IntField01) VALUES (8690950, 8150100, 8690950, "
       "'Блок', 2)");
  Run(kDravoExportController, {{"ИмяКонтроллера", "Блок.Сущность.Скрипт,А.Б.В"}});
  // Removed before the assertions, because a failing ASSERT_TRUE returns from the test at once and
  // would skip a later delete.
  Exec("DELETE FROM LayerData WHERE ID=8690950");
  const fs::path first = dir_ / "root" / "Блок" / "Драво" / "Контроллеры" / "Блок" / "Сущность" / "Скрипт.xml";
  const fs::path second = dir_ / "root" / "Драво" / "А" / "Б" / "В.xml";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  // The script comes back from its file, also in a batch of two.
  reg->Root()->DeleteNode("Толвар");
  Run(kRegFileImportController, {{"ИмяФайла", first.string()}});
  Run(kRegFileImportController, {{"ИмяФайла", second.string()}});
  EXPECT_EQ(reg->ReadString("Толвар\\Объекты\\Контроллеры\\Блок\\Сущность", "Скрипт"), "var a = 1;");
  EXPECT_EQ(reg->ReadString("Толвар\\Объекты\\Контроллеры\\А\\Б", "В"), "var b = 2;");
  // A missing script is reported and the run goes on.
  Run(kDravoExportController, {{"ИмяКонтроллера", "Нет.Такого,А.Б.В"}});
  bool reported = false;
  // The message names the first node that is missing. "Нет.Такого" means entry "Такого" in node
  // "Нет", so the reported path ends in "Нет". Other dialogs may be in the journal too, hence the
  // search through all records.
  for (const auto& r : ScriptedDialogs()->Journal())
    reported = reported || (r.caption == kRegistryExportErrorCaption &&
                            r.text == "Не найден путь в реестре: Толвар\\Объекты\\Контроллеры\\Нет");
  EXPECT_TRUE(reported);
}

// Refusals are checked on both sides: the call must throw, and the disk must show no trace of a
// file. The accepted name at the end shows that the check does not simply turn down every name
// with a separator.
TEST_F(RegistryExtensionsPasswordDbTest, FileNamesAreCheckedAndConfinedBeforeAnythingIsWritten) {
  project_->Registry()->WriteMacro("Толвар\\Объекты\\Контроллеры\\А\\Б", "В", "var b = 2;");
  // Fewer file names than controllers: nothing is written.
  EXPECT_NE(ErrorOfK9DbTest([&] { Run(kDravoExportController, {{"ИмяКонтроллера", "А.Б.В,А.Б.В"}, {"ИмяФайла", "x.xml"}}); })
                .find("количество переданных имён файлов"),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_ / "root"));
  // Names that would leave the root are refused.
  for (const char* bad : {"..\\x", "../x.xml", "a\\..\\..\\x", "/tmp/x.xml", "\\x.xml", "C:\\x.xml", "a\\C:x"}) {
    // The names cover climbing with either separator, climbing after an ordinary folder, absolute
    // paths, and a drive letter at the start or further in. A backslash is an ordinary file name
    // character on POSIX systems, so these forms need handling before the path reaches the file
    // system.
    EXPECT_NE(ErrorOfK9DbTest([&] { Run(kDravoExportController, {{"ИмяКонтроллера", "А.Б.В"}, {"ИмяФайла", bad}}); }),
              "<no error>")
        << bad;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "root"));
  // These are the places an escape would land. From dir_/root, "..\x" leads to dir_/x, and
  // "a\..\..\x" goes into "a", back to the root and then up to the same dir_/x.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_FALSE(fs::exists(dir_ / "x.xml"));
  // A name inside the root, with "\" as a folder separator.
  Run(kDravoExportController, {{"ИмяКонтроллера", "А.Б.В"}, {"ИмяФайла", "папка\\в.xml"}});
  EXPECT_TRUE(fs::exists(dir_ / "root" / "папка" / "в.xml"));
  // Checks the path function by itself, without a registry or a disk: the backslash becomes a
  // slash and the result is joined to the root.
  EXPECT_EQ(ConfinedExportPath("/r", "a\\b.xml"), "/r/a/b.xml");
}

TEST_F(RegistryExtensionsPasswordDbTest, HostileRegistryTextsAreRefusedAndMergeNothing) {
  Ptr<IRegistry> reg = project_->Registry();
  Ptr<IRegistryDataExchange> ex = project_->GetServiceAs<IRegistryDataExchange>(kRegistryDataExchangeService);
  ASSERT_TRUE(ex);
  // The texts are empty, cut off, well-formed with the wrong root element, and well-formed with a
  // broken base64 value. The last names node "A" before the bad entry, so an import that merged
  // while reading would leave "A" behind.
  for (const char* text : {"", "<registry", "<other/>", "<registry><node name=\"A\"><entry name=\"e\" encoding=\"base64\">!!</entry></node></registry>"}) {
    EXPECT_NE(ErrorOfK9DbTest([&] { ex->ImportFromStream(text); }), "<no error>") << text;
    EXPECT_FALSE(reg->NodeExists("A")) << text;
  }
  EXPECT_NE(ErrorOfK9DbTest([&] { ex->ImportFromFile((dir_ / "none.xml").string()); }), "<no error>");
  // Export has the matching rule: a node that does not exist is an error, not an empty file.
  EXPECT_NE(ErrorOfK9DbTest([&] { ex->ExportToFile((dir_ / "a.xml").string(), "Нет\\Узла", "", remNewFile); }), "<no error>");
}

// ---- password and valid characters --------------------------------------

TEST_F(RegistryExtensionsPasswordDbTest, PasswordIsStoredAsAVerifiableHashOnlyWhenSaved) {
  Ptr<ILayer> users = Open("Платформа.Права.Пользователи");
  // Edit mode is switched on before the field's own read-only flag is lifted below; the controller
  // has to write into this record.
  users->GetCustomizer()->SetEditMode(1);
  TStaticSet* data = users->GetData();
  // The user table as an administrator's screen has it: the password editable.
  data->FieldByName("Пароль")->SetReadOnly(false);
  // The controller works on the current record, so the position must be set first. ASSERT stops
  // the test here, since otherwise another user's password would be changed.
  ASSERT_TRUE(data->Locate("ЛогинПользователя", Variant("petrov")));
  // The layer is passed as an interface inside a Variant, and the user and password fields by
  // name, so the same call serves the cancelled and the saved case.
  auto run = [&] {
    Run(kSetUserPasswordController,
        {{"Документ", Variant(Ptr<IInterface>(users))}, {"ПолеПользователь", "ЛогинПользователя"}, {"ПолеПароль", "Пароль"}});
  };
  // Cancelled: the record stays as it was, not in edit.
  run();
  EXPECT_TRUE(data->FieldByName("Пароль")->IsNull());
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
  // Saved with matching entries: the hash, not the text.
  std::string shownUser;
  // The answerer is called while the dialog is up, which is the one moment the form can be filled
  // in. It plays the user: reads the shown login, types the password twice and presses save.
  ScriptedDialogs()->SetAnswerer([&](const TDialogRecord& r) {
    // A dialog of another type, such as a message box, gets the harmless reply for its buttons and
    // never reaches the form handling.
    if (r.type != TMsgDlgType::Custom) return SafeAnswer(r.buttons);
    // The controller creates the form itself and hands out no pointer, so it is looked up among
    // Qt's top-level widgets by its type.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfSetUserPassword*>(w); f && f->isVisible() == f->isVisible()) {
        shownUser = f->eUser->Text();
        f->ePasswd->SetText("Секрет-1");
        f->ePasswd2->SetText("Секрет-1");
        f->btnSaveClick();
      }
    return static_cast<int>(mrOk);
  });
  run();
  // The lambda holds references to locals of this test, so it must be taken out before they go
  // away.
  ScriptedDialogs()->SetAnswerer(nullptr);
  EXPECT_EQ(shownUser, "petrov");
  const std::string stored = data->FieldByName("Пароль")->AsString();
  // Searching backwards from position 0 can match at the start only, which makes this a prefix
  // test. "$y$" is the crypt(3) prefix for yescrypt.
  EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("Секрет-1"), std::string::npos);
  EXPECT_TRUE(VerifyUserPassword("Секрет-1", stored));
  EXPECT_FALSE(VerifyUserPassword("Секрет-2", stored));
  // A stored value that is plain text must not verify, even when it equals the password typed.
  EXPECT_FALSE(VerifyUserPassword("Секрет-1", "Секрет-1"));
  // Two hashes of one password differ by their salt.
  EXPECT_NE(HashUserPassword("Секрет-1"), HashUserPassword("Секрет-1"));
  EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
  // A field the dataset lacks fails before the dialog.
  ScriptedDialogs()->ClearJournal();
  EXPECT_NE(ErrorOfK9DbTest([&] {
              Run(kSetUserPasswordController, {{"Документ", Variant(Ptr<IInterface>(users))},
                                               {"ПолеПользователь", "ЛогинПользователя"},
                                               {"ПолеПароль", "НетПоля"}});
            }),
            "<no error>");
  // An empty journal proves the order: the field name is checked before the form is shown, so the
  // user is not asked for a password that can't be stored.
  EXPECT_TRUE(ScriptedDialogs()->Journal().empty());
}

TEST_F(RegistryExtensionsPasswordDbTest, ValidCharactersCountOnceAndTheGridEditorRefusesOthers) {
  Ptr<ILayer> users = Open("Платформа.Права.Пользователи");
  users->GetCustomizer()->SetEditMode(1);
  TStaticSet* data = users->GetData();
  data->FieldByName("ИмяПользователя")->SetReadOnly(false);
  // Repeated characters collapse into one and a space counts like any other: "аабб1 " gives а, б,
  // 1 and the space, which makes the 4 expected below.
  Run(kSetFieldValidCharsController,
      {{"Слой", Variant(Ptr<IInterface>(users))}, {"ИмяПоля", "ИмяПользователя"}, {"Символы", "аабб1 "}});
  TField* name = data->FieldByName("ИмяПользователя");
  // The settings come back as a pointer, so their presence is asserted before the count is read
  // through it.
  ASSERT_TRUE(LayerFieldSettings(name));
  EXPECT_EQ(LayerFieldSettings(name)->ValidChars.Count(), 4u);
  EXPECT_TRUE(IsValidFieldChar(*name, U'б'));
  EXPECT_FALSE(IsValidFieldChar(*name, U'x'));
  // The grid's in-place editor takes "б" and refuses "x".
  TCoolGrid grid;
  grid.SetDataSet(data);
  TColumn* column = grid.AddColumn("ИмяПользователя");
  data->First();
  ASSERT_TRUE(grid.EditCell(column));
  // The grid gives no direct access to its editor, so the line edit is taken from the children of
  // its view. It exists once EditCell has succeeded, hence the two assertions around this.
  QList<QLineEdit*> edits = grid.View()->findChildren<QLineEdit*>();
  ASSERT_FALSE(edits.isEmpty());
  QLineEdit* edit = edits.front();
  edit->clear();
  for (const char* key : {"б", "x", "1", "Z", "а"}) {
    // The key code is 0 and the character travels as the event's text, so the filter is tested on
    // what would be inserted and not on a keyboard layout. Of б, x, 1, Z, а the set lets through
    // б, 1 and а.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(key));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text().toStdString(), "б1а");
  grid.CloseEditor(false);
  // A field that is not a layer field cannot take a set.
  EXPECT_NE(ErrorOfK9DbTest([&] {
              Run(kSetFieldValidCharsController,
                  {{"Слой", Variant(Ptr<IInterface>(users))}, {"ИмяПоля", "НетПоля"}, {"Символы", "a"}});
            }),
            "<no error>");
}

// ---- block extensions --------------------------------------------------------

TEST_F(RegistryExtensionsPasswordDbTest, LayersOutsideTheExtensionsAreLeftAlone) {
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  TStaticSet* data = kinds->GetData();
  // The count is taken first, so an added record would show as well as a changed one. For a layer
  // outside the extensions not even the marker field may appear.
  const int before = data->RecordCount();
  Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(kinds))}, {"ОтметитьИзменения", true}});
  EXPECT_EQ(data->RecordCount(), before);
  EXPECT_FALSE(data->FindField(kExtensionsModifiedField));
  // Applying extensions must not leave the layer looking edited, or they could be saved as if the
  // user had entered them.
  EXPECT_FALSE(kinds->GetUpdatesPending());
  // A listed layer takes its system-data extensions, marked.
  Ptr<ILayer> props = Open("Платформа.Свойства");
  Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(props))}, {"ОтметитьИзменения", true}});
  TStaticSet* p = props->GetData();
  ASSERT_TRUE(p->FindField(kExtensionsModifiedField));
  ASSERT_TRUE(p->Locate("Ключ", Variant("Демо.Расширение")));
  EXPECT_EQ(p->FieldByName(kExtensionsModifiedField)->AsInteger(), 1);
  // Without a layer: the required-parameter error.
  EXPECT_NE(ErrorOfK9DbTest([&] { Run(kApplyExtensionsController, {}); }).find("Слой"), std::string::npos);
}

TEST_F(RegistryExtensionsPasswordDbTest, LayerExtensionsApplyToDescriptionsAndAnUndescribedLayerIsSkipped) {
  // Sets up two cases side by side: a described layer with one field and an extension that matches
  // its alias, and a second extension whose alias, "Тест.К9.Нет", belongs to no described layer.
  Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
       "VALUES (8690900, 'Тестовый слой', 1, 'LayerData', 0, 0, 'Тест.К9.Слой', 0)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
       "FieldPosition, Width) VALUES (8690901, 8690900, 'Имя', 'Имя', 'StrField00', 3, 1, 50, 10, 20)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, IntField01) "
       "VALUES (8690902, 8150220, 'Тест.К9.Слой', 'Новое имя', 0, 10)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, IntField01) "
       "VALUES (8690903, 8150220, 'Тест.К9.Нет', 'Имя', 0, 10)");
  // Extensions are cached, so without this the rows just inserted could be missed. The second
  // drop, after the deletes, keeps the removed rows from being served to later tests.
  DropSystemDataExtensionCache();
  // Takes the place of the warning controller for the whole test, so that a warning is recorded as
  // text and can be ruled out at the end.
  TSwapK9Controller warnings(kShowWarningController);
  Ptr<ILayer> descriptions = Open("Платформа.Слои.ОписанияСлоев");
  Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(descriptions))}, {"ОтметитьИзменения", true}});
  // The rows go before any assertion. The dataset is already filled, so the checks below do not
  // need them any more.
  for (const char* id : {"8690903", "8690902"}) Exec(std::string("DELETE FROM LayerData WHERE ID=") + id);
  Exec("DELETE FROM LayerFields WHERE ID=8690901");
  Exec("DELETE FROM Vozadi WHERE ID=8690900");
  DropSystemDataExtensionCache();
  TStaticSet* d = descriptions->GetData();
  ASSERT_TRUE(d->FindField(kExtensionsModifiedField));
  ASSERT_TRUE(d->Locate("ID", Variant(8690900)));
  EXPECT_EQ(d->FieldByName(kExtensionsModifiedField)->AsInteger(), 1);
  // The natural key is compared only where the layer has such a field; its absence is not an error
  // here.
  if (TField* nk = d->FindField("NaturalKey")) EXPECT_EQ(nk->AsString(), "Тест.К9.Слой");
  // Records without an extension are not touched.
  ASSERT_TRUE(d->Locate("ID", Variant(1010)));
  // An untouched record has null in the marker, not 0, so code that reads it must allow for null.
  EXPECT_TRUE(d->FieldByName(kExtensionsModifiedField)->IsNull());
  EXPECT_FALSE(descriptions->GetUpdatesPending());
  // An extension of a layer that is not described names no record of the
  // layers handbook (over the table of layers): nothing is made, nothing
  // warned.
  EXPECT_TRUE(warnings.counter->texts.empty());
}

TEST_F(RegistryExtensionsPasswordDbTest, FixPrioritiesMovesEqualOnesAboveTheGroupsHighest) {
  Ptr<ILayer> connections = Open("Платформа.Компоненты.ОписаниеПодключенийОбработчиков", 1);
  TStaticSet* d = connections->GetData();
  // The first four records form the group under test, so fewer would make the expected lists
  // meaningless.
  ASSERT_GE(d->RecordCount(), 4);
  TSwapK9Controller keys(kCalculateNaturalKeysController);
  for (const char* f : {"ИДЗаголовка", "ПриоритетПодключения"}) d->FieldByName(f)->SetReadOnly(false);
  // Puts the first four records under one header with the given priorities, and the rest under a
  // second header with their index as priority. The rest are therefore free of duplicates and add
  // nothing to the returned count.
  auto setRows = [&](std::vector<int> priorities) {
    int i = 0;
    for (d->First(); !d->Eof(); d->Next(), ++i) {
      d->Edit();
      d->FieldByName("ИДЗаголовка")->SetAsInteger(i < 4 ? 8690990 : 8690991);
      d->FieldByName("ПриоритетПодключения")->SetAsInteger(i < 4 ? priorities[i] : i);
      d->Post();
    }
  };
  auto priorities = [&] {
    std::vector<int> out;
    int i = 0;
    for (d->First(); !d->Eof() && i < 4; d->Next(), ++i) out.push_back(d->FieldByName("ПриоритетПодключения")->AsInteger());
    return out;
  };
  setRows({1, 2, 3, 4});
  // Distinct priorities are the no-change case: the result is 0, the order stays, and the natural
  // keys are not recalculated.
  EXPECT_EQ(FixPriorities("ПриоритетПодключения", "ИДЗаголовка", *connections), 0);
  EXPECT_EQ(priorities(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(keys.counter->calls, 0);
  setRows({5, 5, 5, 7});
  // For 5, 5, 5, 7 the highest is 7. The first 5 stays, the second becomes 8 and the third 9, so
  // two records move and the result is 2.
  EXPECT_EQ(FixPriorities("ПриоритетПодключения", "ИДЗаголовка", *connections), 2);
  EXPECT_EQ(priorities(), (std::vector<int>{5, 8, 9, 7}));
  // The natural keys are recalculated once for the whole run, not once for each moved record.
  EXPECT_EQ(keys.counter->calls, 1);
}

// Unlike the test before, this one leaves the registered natural key controller in place, so a
// failure inside it would surface as an error text.
TEST_F(RegistryExtensionsPasswordDbTest, FixPrioritiesRunsTheRegisteredNaturalKeyController) {
  Ptr<ILayer> connections = Open("Платформа.Компоненты.ОписаниеПодключенийОбработчиков", 1);
  TStaticSet* d = connections->GetData();
  for (const char* f : {"ИДЗаголовка", "ПриоритетПодключения"}) d->FieldByName(f)->SetReadOnly(false);
  int i = 0;
  for (d->First(); !d->Eof() && i < 3; d->Next(), ++i) {
    d->Edit();
    d->FieldByName("ИДЗаголовка")->SetAsInteger(8690992);
    d->FieldByName("ПриоритетПодключения")->SetAsInteger(3);
    d->Post();
  }
  // Three records share priority 3, so at least two must move. The bound is open upwards because
  // the other records keep their demo values, which may hold duplicates of their own.
  EXPECT_EQ(ErrorOfK9DbTest([&] { EXPECT_GE(FixPriorities("ПриоритетПодключения", "ИДЗаголовка", *connections), 2); }),
            "<no error>");
}

TEST_F(RegistryExtensionsPasswordDbTest, ComponentNameOfALayerWithoutCaptionIsEmpty) {
  Ptr<ILayer> connections = Open("Платформа.Компоненты.ОписаниеПодключенийОбработчиков", 1);
  EXPECT_EQ(GetComponentName(*connections), "");
  // Opened by itself, the connections take the extensions of every
  // component: the demo block's connection is tied to its layer.
  Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(connections))}, {"ОтметитьИзменения", true}});
  TStaticSet* d = connections->GetData();
  ASSERT_TRUE(d->Locate("ИД", Variant(8690712)));
  // The header id shows which component the added connection was tied to.
  EXPECT_EQ(d->FieldByName("ИДЗаголовка")->AsInteger(), 8990000);
  EXPECT_EQ(d->FieldByName(kExtensionsModifiedField)->AsInteger(), 1);
  EXPECT_FALSE(connections->GetUpdatesPending());
}

// One field extension names the existing field "Имя" and must change it; the other names
// "Добавленное", which the layer does not have, and must add it. Both outcomes are told apart by
// layer id and field name.
TEST_F(RegistryExtensionsPasswordDbTest, FieldDescriptionsOfAnExtendedLayerTakeItsChangedAndAddedFields) {
  Exec("INSERT INTO Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, Alias, IsMultiBudget) "
       "VALUES (8690930, 'Тестовый слой полей', 1, 'LayerData', 0, 0, 'Тест.К9.Поля', 0)");
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, "
       "FieldPosition, Width) VALUES (8690931, 8690930, 'Имя', 'Имя', 'StrField00', 3, 1, 50, 10, 20)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, IntField00, IntField01) "
       "VALUES (8690932, 8150220, 'Тест.К9.Поля', 'Слой полей', 0, 10)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField00, IntField01) "
       "VALUES (8690933, 8150240, 'Тест.К9.Поля', 'Имя', 'Имя по расширению', 0, 10)");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, IntField00, IntField01, IntField03, "
       "IntField04, IntField05, StrField05) VALUES (8690934, 8150240, 'Тест.К9.Поля', 'Добавленное', 'Добавленное', 0, 10, 1, "
       "2, 3, 'StrField01')");
  DropSystemDataExtensionCache();
  // The manager keeps layer descriptions of its own, so it must reload them to learn of the layer
  // inserted above; dropping the extension cache does not cover that.
  manager_->RefreshCache();
  bool changed = false, added = false;
  TSwapK9Controller warnings(kShowWarningController);
  // Everything that can fail runs inside the lambda, so the deletes below are reached after an
  // exception too. The results are kept in variables outside it and checked once the rows are
  // gone.
  const std::string error = ErrorOfK9DbTest([&] {
    Ptr<ILayer> fields = Open("Платформа.Слои.ОписанияПолей");

    Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(fields))}, {"ОтметитьИзменения", true}});
    TStaticSet* d = fields->GetData();
    // Inside the lambda a failing ASSERT returns from the lambda alone. The flags then stay false
    // and the cleanup still runs.
    ASSERT_TRUE(d->FindField(kExtensionsModifiedField));
    // Values are matched to the field names by position. The marker is read only after Locate has
    // succeeded, as it would otherwise belong to whatever record is current.
    changed = d->Locate("СлойИД;ИмяПоля", std::vector<Variant>{Variant(8690930), Variant("Имя")}) &&
              d->FieldByName(kExtensionsModifiedField)->AsInteger() == 1;
    added = d->Locate("СлойИД;ИмяПоля", std::vector<Variant>{Variant(8690930), Variant("Добавленное")}) &&
            d->FieldByName(kExtensionsModifiedField)->AsInteger() == 1;
    EXPECT_FALSE(fields->GetUpdatesPending());
  });
  Exec("DELETE FROM LayerData WHERE ID IN (8690930, 8690932, 8690933, 8690934)");
  Exec("DELETE FROM LayerFields WHERE ID=8690931");
  Exec("DELETE FROM Vozadi WHERE ID=8690930");
  DropSystemDataExtensionCache();
  EXPECT_EQ(error, "<no error>");
  EXPECT_TRUE(warnings.counter->texts.empty());
  EXPECT_TRUE(changed);
  EXPECT_TRUE(added);
}

TEST_F(RegistryExtensionsPasswordDbTest, ConnectionsUnderABlockDescriptorTakeTheNoAliasExtensions) {
  // Gives the block descriptors layer a detail of handler connections, joined by "ИДЗаголовка=ИД":
  // a connection belongs to the descriptor whose id it carries as header.
  Exec("INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, ClsName, "
       "LinkedName, FieldPosition, Hidden) VALUES (8690960, 8150100, 'ПодключениеОбработчиков', 'Подключения', NULL, 14, "
       "5, 'Платформа.Компоненты.ОписаниеПодключенийОбработчиков', 'ИДЗаголовка=ИД', 90, 2)");
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, StrField00) VALUES (8690961, 8150140, 8690961, '[NO-ALIAS]')");
  // This connection points at header 8690961, the "[NO-ALIAS]" row inserted just above, and not at
  // any real descriptor.
  Exec("INSERT INTO LayerData (ID, LayerRef, IntField00, IntField01, StrField01, IntField04, IntField05) "
       "VALUES (8690962, 8150000, 8690962, 8690961, 'Событие', 1, 5)");
  manager_->RefreshCache();
  std::string name;
  Variant caption;
  bool added = false, marked = false;
  const std::string error = ErrorOfK9DbTest([&] {
    Ptr<ILayer> descriptors = Open("Платформа.ДескрипторыБлоков");
    // The detail is taken for the current master record, so the descriptor has to be located
    // before GetDetail is called.
    ASSERT_TRUE(descriptors->GetData()->Locate("ИД", Variant(8151020)));
    Ptr<ILayer> detail = descriptors->GetDetail("ПодключениеОбработчиков");
    ASSERT_TRUE(detail);
    name = GetComponentName(*detail);
    Run(kApplyExtensionsController, {{"Слой", Variant(Ptr<IInterface>(detail))}, {"ОтметитьИзменения", true}});
    TStaticSet* d = detail->GetData();
    added = d->Locate("ИД", Variant(8690962));
    // Field values are read only when the record was found; otherwise caption stays empty and the
    // checks after the cleanup report the failure.
    if (added) {
      caption = d->FieldByName("ИДЗаголовка")->AsVariant();
      marked = d->FieldByName(kExtensionsModifiedField)->AsInteger() == 1;
    }
  });
  Exec("DELETE FROM LayerData WHERE ID IN (8690961, 8690962)");
  Exec("DELETE FROM LayerFields WHERE ID=8690960");
  EXPECT_EQ(error, "<no error>");
  EXPECT_EQ(name, kNoAliasComponentName);
  EXPECT_TRUE(added);
  // The extension was stored under header 8690961, yet the added record must carry 8151020, the
  // descriptor it was opened under. Without that change the master link would not match it.
  EXPECT_EQ(caption.AsString(), "8151020");
  EXPECT_TRUE(marked);
}

}  // namespace
}  // namespace vt
