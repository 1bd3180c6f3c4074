// Attached files over the demo database (three files of the request З-001,
// 11001; none of З-002, 11002) and a signature database beside it, through
// the registered names: the has-files flag of a layer and of a record, the
// viewer's document check and its flags, the attach rights (asked of a
// recording rights manager), the settings layer of attach permissions, the
// copy of attachments with their signatures, and the viewer's own attach,
// detach and reject. Test rows use the identifiers 8795900-8795999.

#include "WorkflowDbSuite.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/com/AttachedFilesViewer.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/Layer.h"
#include "lib/workflow/AttachedFiles.h"
#include "lib/workflow/AttachedFilesViewer.h"
#include "lib/workflow/RightSystemInfo.h"
#include "lib/workflow/StateControllers.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ProjectItem.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/Dialogs.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/Project.h"
#include "platform/servers/DemoSecondDatabase.h"

namespace vt::wftest {
namespace {

namespace fs = std::filesystem;
using namespace vt::attach;

// A rights manager that records every question and answers from a table:
// "type|right|jump name" -> answer (jump name empty for layers).
class TRecordingRights : public TBaseObject, public virtual IRightSystemInfoManager {
 public:
  // Questions in the order they were asked, as "supports type" or "type|right|jump|login". Cases
  // compare positions and counts, so they clear it before the step they check.
  std::vector<std::string> asked;
  // The login is not part of the key, and a key that is absent means the right is refused.
  std::map<std::string, bool> answers;
  // Chooses the type under which a jump's rights are asked: "ПереходПоСлою" when true, "Переход"
  // when false.
  bool supportsJumpInLayer = false;
  // Providers offered to the manager are dropped, so that the table alone decides the answers.
  void Append(Ptr<IRightSystemInfoProvider>) override {}
  // The question is recorded for any type, but the answer can be true for "ПереходПоСлою" only.
  bool Supports(const std::string& type, const Variant&) override {
    asked.push_back("supports " + type);
    return type == "ПереходПоСлою" && supportsJumpInLayer;
  }
  // Builds the jump part of the key from the object: a parameter bag holding "Переход" gives that
  // jump's name, anything else leaves it empty. Asking attach for the jump "Первый" as sidorova
  // records "Переход|Прикрепление|Первый|sidorova" and looks up "Переход|Прикрепление|Первый".
  bool CheckRights(const std::string& type, const Variant& object, const std::string& login,
                   const std::string& right) override {
    std::string jump;
    if (auto bag = object.AsItf<IParamValues>())
      if (auto j = bag->Get_Value("Переход").AsItf<IJump>()) jump = j->GetName();
    // A "Слой" question must carry the layer itself. With another object the key ends in "(not a
    // layer)", which matches no answer in the cases' tables and shows up in the recorded question.
    if (type == "Слой" && !object.AsItf<ILayer>()) jump = "(not a layer)";
    // The availability of the demo's jumps is asked too; only the attach
    // rights are recorded.
    if (right != "Прикрепление" && right != "Открепление" && right != "Отклонение") return true;
    asked.push_back(type + "|" + right + "|" + jump + "|" + login);
    auto it = answers.find(type + "|" + right + "|" + jump);
    return it != answers.end() && it->second;
  }
};

// Two databases take part: the demo one of the base suite and a signature one made beside it. Both
// live as long as the suite, so each case must leave them as it found them; TearDown removes the
// added rows, and a case that changes the schema or the settings undoes that itself.
class AttachedFilesDbTest : public WorkflowDbSuite {
 protected:
  // The signature database's path and a folder for files to attach, shared by the suite's cases.
  static inline std::string sign_, dir_;

  // The base suite goes first, because DbPath() has to name its database before the signature
  // database can be made from the same settings. The process id in the folder's name keeps test
  // programs running at the same time apart.
  static void SetUpTestSuite() {
    WorkflowDbSuite::SetUpTestSuite();
    std::ifstream in(VANTOR_SIGN_SCHEMA);
    std::stringstream s;
    s << in.rdbuf();
    sign_ = CreateSignDemoDatabase(dbtest::SettingsFor(DbPath()), s.str());
    dir_ = (fs::temp_directory_path() / ("vantor-attach-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir_);
  }
  // The overloads with an error code do not throw when a file is already gone or cannot be
  // removed, so clearing up does not fail the suite.
  static void TearDownTestSuite() {
    WorkflowDbSuite::TearDownTestSuite();
    std::error_code ec;
    fs::remove(sign_, ec);
    fs::remove_all(dir_, ec);
  }

  void SetUp() override {
    // The last argument 0 keeps a platform already chosen in the environment. It must come before
    // EnsureApplication, since Qt reads the variable when the application is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    // The modules' routines are set before the base SetUp, because a layers manager runs the
    // registration routines at its start-up. The services below are set after it, on the case's
    // project_.
    SetModuleInitRoutine("uRightSystemInfo", &InitModule_uRightSystemInfo);
    SetModuleInitRoutine("uStateControllers", &InitModule_uStateControllers);
    SetModuleInitRoutine("uAttachedFilesControllers", &InitModule_uAttachedFilesControllers);
    WorkflowDbSuite::SetUp();
    vz::RegisterAttachedFilesViewer();
    project_->SetService(kDBToolsService,
                         Ptr<IInterface>(NewDBTools(NewHandBookCollection(Ptr<TImplQueryManager>(NewManager())))));
    project_->SetService(kDataBaseConnectService, Ptr<IInterface>(NewDataBaseConnect("ivanov", "SYSDBA", "masterkey")));
    // The user of the rights differs from the ivanov of the database connection above. The cases
    // expect sidorova both in the rights questions and in the viewer's list of files.
    project_->SetRightInfo(Ptr<IRightInfo>(NewRightInfo("sidorova", 8780103, false)));
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
  }
  void TearDown() override {
    // The hook goes first: a case may have set a lambda that refers to its own local variables,
    // and those no longer exist here.
    AttachedFilesViewerShown() = nullptr;
    ScriptedDialogs()->Reset();
    DialogTexts::Clear();
    // What a test attached or copied goes; the demo's own files stay.
    Exec("DELETE FROM LinkRecords WHERE id < 8795000 OR id > 8795099");
    // The demo's packets and links have identifiers from 8795000 to 8795099, both ends included;
    // whatever lies outside was added by a case. The links go before the packets they name in
    // childid.
    Exec("DELETE FROM datapacket WHERE id < 8795000 OR id > 8795099");
    // The signature table has to be empty when a case begins, because CopyWithSignatures counts
    // all of its rows.
    ExecSign("DELETE FROM SignDocRecords");
    WorkflowDbSuite::TearDown();
  }

  // One connection is kept for all cases and opened again only if it was closed, while each call
  // gets a query manager of its own over it.
  static Ptr<TQueryManager> Sign() {
    static Ptr<TDatabase> db;
    if (!db || !db->Connected()) {
      db = Make<TDatabase>(dbtest::SettingsFor(sign_));
      db->Open();
    }
    return Make<TQueryManager>(db);
  }
  static void ExecSign(const std::string& sql) { Sign()->ProcessQuery(false, sql); }
  // Reads the first column of the first row, so it suits queries that yield exactly one value,
  // such as a count.
  static std::int64_t SignValue(const std::string& sql) {
    auto qm = Sign();
    qm->ProcessQuery(true, sql);
    return qm->GetSource()->Value(0, 0).AsInt64();
  }
  // A null value comes back as -1, which no count can be, so it is not mistaken for 0.
  static std::int64_t MainValue(const std::string& sql) {
    auto qm = NewManager();
    qm->ProcessQuery(true, sql);
    const Variant v = qm->GetSource()->Value(0, 0);
    return v.IsClear() ? -1 : v.AsInt64();
  }

  // Makes a new layer on each call, so a case that changed the database calls it again to see the
  // change.
  Ptr<ILayer> Open(const std::string& alias) {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant(alias), layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // Moves the layer's cursor to the record and leaves it there, which matters to a controller
  // performed next on the current record. A missing record is reported, but the read still goes
  // on.
  static Variant Flag(const Ptr<ILayer>& layer, int id) {
    EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    return layer->GetData()->FieldByName(kAttachedFilesField)->AsVariant();
  }
  // Makes a new controller for each call, so nothing it keeps passes to the next one. The bag is
  // held here until Perform returns, since the controller gets only a plain pointer.
  static void Perform(const char* name, std::initializer_list<std::pair<std::string, Variant>> entries) {
    Ptr<IParamValues> bag = NewParams(entries);
    CreateController(name)->Perform(bag.get());
  }
  static Variant Itf(IInterface* p) { return Variant(Ptr<IInterface>(p)); }

  // Registers the recorder under the rights manager's name and also returns it. Both refer to one
  // object, so a case can change the answers after the registration.
  Ptr<TRecordingRights> InstallRights() {
    auto rights = Make<TRecordingRights>();
    ObjectFactory().RegisterObject(kRightSystemInfoManagerName, Ptr<IInterface>(static_cast<IInterface*>(
                                                                     static_cast<IRightSystemInfoManager*>(rights.get()))));
    return rights;
  }
  // The viewer's flags as it was shown (nothing when it was not).
  static std::vector<TViewerFlags>& Shown() {
    // Static, because the hook and the returned reference use it after this function has returned;
    // it is cleared so that a case does not see the forms of an earlier one. The flags are copied
    // while the form still exists.
    static std::vector<TViewerFlags> shown;
    shown.clear();
    AttachedFilesViewerShown() = [](TfAttachedFiles& form) { shown.push_back(ViewerApi(form).Flags()); };
    return shown;
  }
  // The copy's count of rows of the target document.
  static std::int64_t LinksOf(int parent) {
    return MainValue("select count(*) from LinkRecords where parentid = " + std::to_string(parent));
  }
  static std::int64_t Attachments() {
    // The connection that runs the query leaves itself out. Only the difference between two counts
    // means anything: an equal number before and after a copy shows that the copy left no
    // connection behind.
    return SignValue("select count(*) from mon$attachments where mon$attachment_id <> current_connection");
  }
};

TEST_F(AttachedFilesDbTest, RegisteredInTheirOrder) {
  for (const char* name : {kSetValueForLayer, kSetValueForRecord, kShowLinkFiles, kShowRightsForDocuments,
                           kCopyAttachFile})
    EXPECT_TRUE(ControllerRegistered(name)) << name;
  // The viewer is made through the class registry by its ProgId, not through the controllers'
  // names, so it is looked up separately.
  EXPECT_TRUE(ClassRegistry().IsRegistered(kViewerProgId));
}

TEST_F(AttachedFilesDbTest, HasFilesFlagOfLayerAndRecord) {
  // The demo connects the whole-layer controller after the requests open.
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  EXPECT_EQ(Flag(requests, 11001).AsInt64(), 1) << "three files, one flag";
  EXPECT_EQ(Flag(requests, 11002).AsInt64(), 0);
  // Filling the flag changes no record: nothing is left to save.
  EXPECT_FALSE(requests->GetData()->UpdatesPending());

  // The record controller looks again; a null flag stays null.
  ASSERT_TRUE(requests->GetData()->Locate("ID", Variant(11001)));
  TField* flag = requests->GetData()->FieldByName(kAttachedFilesField);
  // The stored 1 is first made wrong, so that the 1 read afterwards can only come from the
  // controller.
  WriteStoredQuietly(*flag, Variant(0));
  Perform(kSetValueForRecord, {{"Слой", Itf(requests.get())}});
  EXPECT_EQ(Flag(requests, 11001).AsInt64(), 1);
  WriteStoredQuietly(*flag, Variant::Null());
  Perform(kSetValueForRecord, {{"Слой", Itf(requests.get())}});
  EXPECT_TRUE(Flag(requests, 11001).IsNull());
  ASSERT_TRUE(requests->GetData()->Locate("ID", Variant(11002)));
  // The opposite mistake: request 11002 has no files, so the controller must also be able to take
  // a flag back from 1 to 0.
  WriteStoredQuietly(*flag, Variant(1));
  Perform(kSetValueForRecord, {{"Слой", Itf(requests.get())}});
  EXPECT_EQ(Flag(requests, 11002).AsInt64(), 0);

  // A layer without attachments gets 0 everywhere.
  Ptr<ILayer> kinds = Open("НСИ.ВидыРасходов");
  Perform(kSetValueForLayer, {{"Слой", Itf(kinds.get())}});
  int rows = 0;
  for (kinds->GetData()->First(); !kinds->GetData()->Eof(); kinds->GetData()->Next(), ++rows)
    EXPECT_EQ(kinds->GetData()->FieldByName(kAttachedFilesField)->AsVariant().AsInt64(), 0);
  // Without this an empty layer would pass the loop above with nothing checked.
  EXPECT_GT(rows, 0);
  EXPECT_FALSE(kinds->GetData()->UpdatesPending());
  // Without the "Слой" parameter the controller fails, and its message names what is missing.
  EXPECT_EQ(MessageOf([&] { Perform(kSetValueForLayer, {}); }).find("Слой") != std::string::npos, true);
}

TEST_F(AttachedFilesDbTest, ViewerDocumentCheckAndReadOnlyDocuments) {
  Ptr<TRecordingRights> rights = InstallRights();
  std::vector<TViewerFlags>& shown = Shown();
  // No record.
  Ptr<ILayer> empty;
  manager_->CreateLayer(Variant("Бюджет.Заявки"), empty);
  // Open but without records, so there is no current document whose files could be shown.
  empty->OpenEmpty();
  EXPECT_EQ(MessageOf([&] { Perform(kShowLinkFiles, {{"Документ", Itf(empty.get())}}); }),
            "TShowLinkFiles.Perform: Не выбран документ");
  // A new record, in insert and posted but not saved.
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  // Leaves the dataset in insert state; the same record is posted further down to check the second
  // unsaved state.
  requests->GetData()->Append();
  EXPECT_EQ(MessageOf([&] { Perform(kShowLinkFiles, {{"Документ", Itf(requests.get())}}); }),
            "TShowLinkFiles.Perform: Сначала нужно сохранить документ");
  // Posted into the layer's cache, not yet written: still unsaved.
  requests->GetData()->FieldByName("Номер")->SetAsString("З-999");
  requests->GetData()->FieldByName("Дата")->SetAsString("01.03.2024");
  requests->GetData()->FieldByName("Организация")->SetAsString("10102");
  requests->GetData()->Post();
  EXPECT_EQ(MessageOf([&] { Perform(kShowLinkFiles, {{"Документ", Itf(requests.get())}}); }),
            "TShowLinkFiles.Perform: Сначала нужно сохранить документ");
  // Drops the posted request, so that the steps below work on stored records only.
  requests->GetData()->CancelUpdates();
  EXPECT_TRUE(shown.empty()) << "the viewer is not made for these";

  // An accepted document: four false flags, no rights question.
  ASSERT_TRUE(requests->GetData()->Locate("ID", Variant(11001)));
  WriteStoredQuietly(*requests->GetData()->FieldByName("AcceptDate"), Variant(std::string("01.02.2024")));
  // All three rights are granted and "Подписать" is asked for as well, so the four false flags can
  // only come from the accept date.
  rights->answers = {{"Слой|Прикрепление|", true}, {"Слой|Открепление|", true}, {"Слой|Отклонение|", true}};
  // Cleared after the earlier steps, so that the empty list below speaks for this one call.
  rights->asked.clear();
  Perform(kShowLinkFiles, {{"Документ", Itf(requests.get())}, {"Подписать", Variant(std::string("1"))}});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].MayAttach || shown[0].MayDetach || shown[0].MayReject || shown[0].Sign);
  EXPECT_TRUE(rights->asked.empty());

  // The same document not accepted: the layer's rights, and the sign flag.
  WriteStoredQuietly(*requests->GetData()->FieldByName("AcceptDate"), Variant::Null());
  Perform(kShowLinkFiles, {{"Документ", Itf(requests.get())}, {"Подписать", Variant(std::string("1"))}});
  ASSERT_EQ(shown.size(), 2u);
  // The answers are still those set above; clearing the accept date alone turns the four flags
  // from false to true.
  EXPECT_TRUE(shown[1].MayAttach && shown[1].MayDetach && shown[1].MayReject && shown[1].Sign);
}

TEST_F(AttachedFilesDbTest, AttachRights) {
  Ptr<TRecordingRights> rights = InstallRights();
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  ASSERT_TRUE(requests->GetData()->Locate("ID", Variant(11001)));
  // Returns the three rights as digits in the order attach, detach, reject, so "010" means detach
  // only. The record of questions is cleared on each call, and the scheme goes into the bag only
  // when there is one, which decides whether the layer or its jumps are asked about.
  auto ask = [&](const Ptr<IStateWorkflow>& scheme) {
    rights->asked.clear();
    Ptr<IParamValues> bag = NewParams({{"Слой", Itf(requests.get())}});
    if (scheme) bag->Set_Value("СхемаСостояний", Itf(scheme.get()));
    // The controller writes its results into the bag it was given, from which the three digits are
    // then read.
    Make<TCheckRigthFileAttach>()->Perform(bag.get());
    return std::to_string(bag->Get_Value(kMayAttach).AsBool()) + std::to_string(bag->Get_Value(kMayDetach).AsBool()) +
           std::to_string(bag->Get_Value(kMayReject).AsBool());
  };
  // Without a scheme: one "Слой" question per right, in order, the layer asked.
  rights->answers = {{"Слой|Открепление|", true}};
  EXPECT_EQ(ask(nullptr), "010");
  EXPECT_EQ(rights->asked, (std::vector<std::string>{"Слой|Прикрепление||sidorova", "Слой|Открепление||sidorova",
                                                     "Слой|Отклонение||sidorova"}));
  // A state without jumps: nothing asked, three false.
  TField* state = requests->GetData()->FieldByName("DocStateRef");
  WriteStoredQuietly(*state, Variant(8899151));
  // No answer is needed for "000": with no jumps leaving the state there is nothing that could
  // grant a right, and the layer's own rights are not asked instead.
  EXPECT_EQ(ask(Scheme("Т.Двое")), "000");
  EXPECT_TRUE(rights->asked.empty());
  // Two jumps from С1, the first granting attach, the second detach; the
  // provider for one layer does not take the jumps, so "Переход" is asked.
  WriteStoredQuietly(*state, Variant(kS1));
  rights->answers = {{"Переход|Прикрепление|Первый", true}, {"Переход|Открепление|Прямой", true}};
  // One jump is enough to grant a right for the document: "Первый" gives attach and "Прямой" gives
  // detach, while neither gives reject, hence 1, 1, 0.
  EXPECT_EQ(ask(Scheme("Т.Действия")), "110");
  // Asked once for each jump, not once for each right.
  EXPECT_EQ(std::count(rights->asked.begin(), rights->asked.end(), "supports ПереходПоСлою"), 2);
  // Two jumps times three rights make 6: a right already granted by "Первый" is still asked of
  // "Прямой".
  EXPECT_EQ(std::count_if(rights->asked.begin(), rights->asked.end(),
                          [](const std::string& a) { return a.rfind("Переход|", 0) == 0; }),
            6);
  // A provider that takes them is asked under "ПереходПоСлою".
  rights->supportsJumpInLayer = true;
  rights->answers = {{"ПереходПоСлою|Отклонение|Прямой", true}};
  EXPECT_EQ(ask(Scheme("Т.Действия")), "001");
  // Position 0 holds the "supports" question for the first jump, so its first rights question is
  // at 1.
  EXPECT_EQ(rights->asked[1], "ПереходПоСлою|Прикрепление|Первый|sidorova");

  // The missing services.
  ObjectFactory().UnregisterObject(kUserAndGroupsManagerName);
  EXPECT_EQ(MessageOf([&] { ask(nullptr); }),
            "Менеджер пользователей и групп не зарегистрирован в фабрике как сервис");
  ObjectFactory().UnregisterObject(kRightSystemInfoManagerName);
  // Both services are missing by now and the message is about the rights manager, so that one is
  // looked for before the users and groups.
  EXPECT_EQ(MessageOf([&] { ask(nullptr); }), "Не зарегестирован классRightSystemInfoManager");
}

TEST_F(AttachedFilesDbTest, SettingsLayerOfAttachPermissions) {
  Ptr<ILayer> settings = Open("Платформа.Свойства");
  Perform(kShowRightsForDocuments, {{"Слой", Itf(settings.get())}});
  Ptr<ILayerFieldsDescription> fields = settings->GetDescription()->GetFieldsDescription();
  std::vector<std::string> appended;
  // The fields are walked in the description's own order, so the comparison below checks the order
  // of the added fields as well as their presence.
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    const std::string name = fields->GetFieldName();
    if (name == "Ключ" || name == "Значение") EXPECT_TRUE(fields->GetHidden()) << name;
    if (name == "СправочникСлоев" || name == "Документ" || name == "Разрешить") appended.push_back(name);
  }
  EXPECT_EQ(appended, (std::vector<std::string>{"СправочникСлоев", "Документ", "Разрешить"}));
  // Find also places the description on the field, and the getters that follow read the field it
  // stands on. The Find must therefore stay directly before them.
  ASSERT_TRUE(fields->Find("Разрешить"));
  EXPECT_EQ(fields->GetDefaultValue(), "0");
  EXPECT_EQ(fields->GetDisplayLabel(), "Разрешить прикрепление?");
  ASSERT_TRUE(fields->Find("СправочникСлоев"));
  EXPECT_TRUE(fields->GetHidden());
  // Customized again: the grid's dataset has the shown fields.
  EXPECT_TRUE(settings->GetData()->FindField("Документ"));
  EXPECT_TRUE(settings->GetData()->FindField("Разрешить"));
}

TEST_F(AttachedFilesDbTest, CopyWithSignatures) {
  // A source without files never reaches the signature database (whose
  // name is made wrong here).
  Exec("UPDATE HostSettings SET SettingValue = '/nonexistent/sign.fdb' WHERE ObjectID = -1 AND SettingNo = 28");
  // Works in spite of the wrong path, because request 11002 has no files to copy. The target keeps
  // the three files it had.
  Perform(kCopyAttachFile, {{"ИДДокументаИсточника", Variant(11002)}, {"ИДДокументаПриемника", Variant(11001)}});
  EXPECT_EQ(LinksOf(11001), 3);
  EXPECT_NE(MessageOf([&] {
              Perform(kCopyAttachFile,
                      {{"ИДДокументаИсточника", Variant(11001)}, {"ИДДокументаПриемника", Variant(11002)}});
            }).find("Ошибка подключения к БД ЭЦП :"),
            std::string::npos);
  // The right path is put back before the check, so the rest of the case can reach the signature
  // database.
  Exec("UPDATE HostSettings SET SettingValue = '" + sign_ + "' WHERE ObjectID = -1 AND SettingNo = 28");
  // The failed connection left no links in the target, so a copy is not left half done.
  EXPECT_EQ(LinksOf(11002), 0);

  // Two signatures of the first file; the others have none.
  for (int i = 0; i < 2; ++i)
    ExecSign("INSERT INTO SignDocRecords (DocumentData, SignData, FUID, DocumentType, State, Flag, CreaterUser, UUID) "
             "VALUES ('text', 'sig" + std::to_string(i) + "', 8795011, 46, 1, 1, 'ivanov', 'u" + std::to_string(i) + "')");
  // Taken before the copy and compared twice below, after the successful copy and after the
  // failing one.
  const std::int64_t before = Attachments();
  Perform(kCopyAttachFile, {{"ИДДокументаИсточника", Variant(11001)}, {"ИДДокументаПриемника", Variant(11002)}});
  EXPECT_EQ(LinksOf(11002), 3);
  // The three copied packets keep their sizes, but have neither a creation date nor a packet
  // identifier.
  EXPECT_EQ(MainValue("select count(*) from datapacket dp join LinkRecords lr on lr.childid = dp.id where "
                      "lr.parentid = 11002 and dp.createdate is null and dp.packetid is null and dp.binarydatasize in "
                      "(114, 85, 78)"),
            3);
  // The mark of a rejected file belongs to the link, and exactly one of the three copied links
  // carries it.
  EXPECT_EQ(MainValue("select count(*) from LinkRecords where parentid = 11002 and isrejected = 1"), 1);
  // The copy has an identifier of its own, and signatures refer to their file through FUID. The
  // copied signatures must therefore name this new packet, not 8795011.
  const std::int64_t copied = MainValue(
      "select lr.childid from LinkRecords lr join datapacket dp on dp.id = lr.childid where lr.parentid = 11002 and "
      "dp.name = 'Пояснительная записка.txt'");
  EXPECT_EQ(SignValue("select count(*) from SignDocRecords where FUID = " + std::to_string(copied) +
                      " and CreateDate is not null and UUID is not null and SignData in ('sig0', 'sig1')"),
            2);
  // Two signatures inserted above and their two copies make 4.
  EXPECT_EQ(SignValue("select count(*) from SignDocRecords"), 4) << "only the first file had signatures";
  EXPECT_EQ(Attachments(), before) << "the connection is closed";

  // Inside the caller's transaction: left open for its owner.
  Ptr<TQueryManager> main = manager_->GetQueryManager();
  // Opens the transaction on the manager's own query manager, so that the copy runs inside a
  // transaction somebody else has begun.
  main->BeginUpdates();
  Perform(kCopyAttachFile, {{"ИДДокументаИсточника", Variant(11001)}, {"ИДДокументаПриемника", Variant(11002)}});
  EXPECT_TRUE(main->InTransaction());
  // Marks the updates as failed, so EndUpdates rolls back instead of committing. The count stays
  // at the 3 links of the first copy; with a commit it would be 6.
  main->SetUpdateError(true);
  main->EndUpdates();
  EXPECT_EQ(LinksOf(11002), 3) << "the owner rolled the copy back";

  // A failing signature insert leaves both databases as they were.
  ExecSign("CREATE TRIGGER SignDocRecords_Fail FOR SignDocRecords ACTIVE BEFORE INSERT POSITION 5 AS BEGIN "
           "IF (NEW.SenderId = 777) THEN NEW.UniqueNumber = 1 / (NEW.SenderId - 777); END");
  // Only the row marked 777 sets the trigger off: when its copy is inserted, 1 / (777 - 777)
  // divides by zero and the insert fails. The trigger fires on inserts alone, so this update
  // passes.
  ExecSign("UPDATE SignDocRecords SET SenderId = 777 WHERE UUID = 'u1'");
  // Counted here rather than assumed, because copies made earlier in the case have already added
  // rows.
  const std::int64_t signRows = SignValue("select count(*) from SignDocRecords");
  EXPECT_NE(MessageOf([&] {
              Perform(kCopyAttachFile,
                      {{"ИДДокументаИсточника", Variant(11001)}, {"ИДДокументаПриемника", Variant(11002)}});
            }),
            "(no failure)");
  // Dropped before the checks, because TearDown clears the table's rows but not its triggers, and
  // a later case would meet it.
  ExecSign("DROP TRIGGER SignDocRecords_Fail");
  EXPECT_EQ(LinksOf(11002), 3);
  EXPECT_EQ(SignValue("select count(*) from SignDocRecords"), signRows);
  EXPECT_EQ(Attachments(), before);
  // Here the copy began its own transaction, so it must also have ended it, unlike the call above
  // inside the caller's one.
  EXPECT_FALSE(main->InTransaction());
}

TEST_F(AttachedFilesDbTest, ViewerAttachDetachReject) {
  // The control character in the name is there to be removed: the viewer has to list the file as
  // "Расчёт.bin".
  const std::string file = dir_ + "/Расчёт\x01.bin";
  {
    std::ofstream out(file, std::ios::binary);
    // The length is given because the text contains a zero byte; without it the string would end
    // after "a" and the file would have 1 byte instead of 4.
    out << std::string("a\0b\xff", 4);
  }
  Ptr<IInterface> object = ClassRegistry().CreateObject(kViewerProgId);
  Ptr<IAttachedFilesViewer> viewer = Query<IAttachedFilesViewer>(object);
  ASSERT_TRUE(viewer);
  // The viewer exists but has no project to work in, so Show has to fail even with the rights
  // passed as true.
  EXPECT_NE(MessageOf([&] { viewer->Show(kDocumentClass, 11002, Variant::Null(), true, true, true, false); }),
            "(no failure)")
      << "no project yet";
  EXPECT_NE(MessageOf([&] { Query<IProjectItem>(object)->Set_Project(Ptr<IInterface>(NewParams())); }),
            "(no failure)")
      << "not a project";
  Query<IProjectItem>(object)->Set_Project(Ptr<IInterface>(project_));
  // errors gathers one message from each of the two shows: index 0 is the refused folder, index 1
  // the refused attach.
  std::vector<std::string> lines, errors;
  // Runs while Show is at work, so what it puts into lines and errors can be checked once Show
  // returns.
  AttachedFilesViewerShown() = [&](TfAttachedFiles& form) {
    TfAttachedFilesApi& api = ViewerApi(form);
    // A folder is refused; the file is stored whole, its name cleaned.
    DialogTexts::Push(dir_);
    // Text and answer are queued before Attach, which opens the dialog and takes them. The third
    // Attach finds nothing queued, and that counts as cancelled.
    ScriptedDialogs()->PushAnswer(mrOk);
    errors.push_back(MessageOf([&] { api.Attach(); }));
    DialogTexts::Push(file);
    ScriptedDialogs()->PushAnswer(mrOk);
    EXPECT_TRUE(api.Attach());
    EXPECT_FALSE(api.Attach()) << "cancelled";
    // Taken before Reject, so lines holds the list as it was right after the attach; the rejected
    // mark is checked on a fresh list.
    lines = api.Lines();
    api.Reject();
    EXPECT_NE(api.Lines()[0].find(" | да"), std::string::npos) << api.Lines()[0];
  };
  // Attach and reject are allowed here, detach is not; the second show below turns this round.
  viewer->Show(kDocumentClass, 11002, Variant::Null(), true, false, true, false);
  EXPECT_NE(errors.at(0).find("не файл"), std::string::npos);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| Расчёт.bin | 4 |"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("| sidorova |"), std::string::npos) << lines[0];
  // The stored content has all 4 bytes, so neither the zero byte nor 0xff cut it short.
  EXPECT_EQ(MainValue("select octet_length(dp.binarydocdata) from datapacket dp join LinkRecords lr on lr.childid = "
                      "dp.id where lr.parentid = 11002"),
            4);
  // The flag turns 1.
  Ptr<ILayer> requests = Open("Бюджет.Заявки");
  EXPECT_EQ(Flag(requests, 11002).AsInt64(), 1);

  // Detach under its flag only; the packet goes with its link.
  AttachedFilesViewerShown() = [&](TfAttachedFiles& form) {
    TfAttachedFilesApi& api = ViewerApi(form);
    // With attach not allowed this is refused with a message, before any dialog answer is needed.
    errors.push_back(MessageOf([&] { api.Attach(); }));
    api.Detach();
    lines = api.Lines();
  };
  viewer->Show(kDocumentClass, 11002, Variant::Null(), false, true, false, false);
  EXPECT_NE(errors.at(1).find("прикреплять файлы к документу нельзя"), std::string::npos);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(LinksOf(11002), 0);
  // No packet outside the demo's range is left, so detaching removed the file's content and not
  // just its link.
  EXPECT_EQ(MainValue("select count(*) from datapacket where id < 8795000 or id > 8795099"), 0);
}

}  // namespace
}  // namespace vt::wftest
