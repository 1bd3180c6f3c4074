// Digital signatures on jumps over the demo database and an embedded
// signature database beside it, asked through the registered names: the
// connection parameters, a jump's signature stored only with the document's
// save (and checked by the openssl tool against the test CA), a document
// changed later failing its check, three examined signatures with a bad
// middle one, invalidation by a jump without settings, the matching of a
// stored text, and the remote-workplace edition. Keys and certificates are
// made by the openssl tool for the run. Test rows use the identifiers
// 8722900-8722999.

#include "WorkflowDbSuite.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/Layer.h"
#include "lib/workflow/NotadexSupport.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/host/HandBookCollection.h"
#include "platform/host/Output.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/servers/DemoSecondDatabase.h"
#include "platform/servers/SignatureStore.h"
#include "platform/servers/Signer.h"
#include "platform/text/Text.h"

namespace vt::wftest {
namespace {

namespace fs = std::filesystem;
using namespace vt::eds;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so a wrong path shows only later, in whatever uses the text.
std::string edsReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs through the shell with both output streams discarded, so a failed openssl call is known
// only by its non-zero status, which the callers compare with 0. Paths are joined into the command
// without quotes and so must hold no spaces or shell characters.
int edsRun(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Settings of a fake workplace.
class TEdsTools : public TBaseObject, public virtual IDBTools {
 public:
  // Texts by setting number. The connection table below fills 28 with the alias, 29 with the user,
  // 30 with the password and 31 with the default password.
  std::map<int, std::string> values;
  // Answers for object -1 alone; a number missing from the map reads as an empty text. An instance
  // made without values therefore plays a workplace where nothing is configured.
  std::string Setting(int object, int number) override {
    auto it = values.find(number);
    return object == -1 && it != values.end() ? it->second : std::string();
  }
};

// Keys, certificates and the signature database are made once for the suite, while SetUp deletes
// the signature rows before each test. Counts such as SignCount("1 = 1") can therefore expect
// exactly what the running test has stored.
class NotadexSupportDbTest : public WorkflowDbSuite {
 protected:
  // dir_ is the directory of the run's keys and certificates, sign_ the path of the signature
  // database file. SetUpTestSuite fills both and TearDownTestSuite removes what they name.
  static inline std::string dir_, sign_;

  // Builds a small chain of trust: a self-signed test CA, a user key with its request, and the
  // user's certificate issued by that CA. The signature database and the settings pointing at
  // these files follow. The base suite goes first because DbPath() and Exec work on its database.
  static void SetUpTestSuite() {
    WorkflowDbSuite::SetUpTestSuite();
    // The process ID in the name keeps two test processes running at the same time from
    // overwriting each other's keys.
    dir_ = (fs::temp_directory_path() / ("vantor-eds-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir_);
    const std::string d = dir_ + "/";
    // With -nodes the private key is written unencrypted, so openssl does not stop to ask for a
    // passphrase in an unattended run.
    ASSERT_EQ(edsRun("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "ca.key -out " + d +
                  "ca.crt -days 2 -subj /CN=TestCA"),
              0);
    ASSERT_EQ(edsRun("openssl req -newkey rsa:2048 -nodes -keyout " + d + "user.key -out " + d +
                  "user.csr -subj /CN=ivanov"),
              0);
    // -CAcreateserial makes the CA's serial number file, which does not exist yet at the first
    // certificate issued. Without it openssl x509 would look for that file and fail on older
    // releases.
    ASSERT_EQ(edsRun("openssl x509 -req -in " + d + "user.csr -CA " + d + "ca.crt -CAkey " + d + "ca.key -CAcreateserial -out " +
                  d + "user.crt -days 2"),
              0);
    // The returned path is kept because three places need it later: Sign() opens it, the recovery
    // test writes it back as setting 28, and the teardown deletes the file.
    sign_ = CreateSignDemoDatabase(dbtest::SettingsFor(DbPath()), edsReadFile(VANTOR_SIGN_SCHEMA));
    // The requests meet the demo scheme's checks of approval and
    // rejection: their lines refer to an approved programme and each has
    // its reason for a rejection.
    Exec("UPDATE LayerData SET IntField11 = 8230101 WHERE ID IN (11102, 11103)");
    Exec("UPDATE LayerData SET RejectCause = 'Нет средств' WHERE ID IN (11001, 11002)");
    // Setting 32 names the CA certificate to trust. Setting 33, written next, names the user's
    // certificate and key in the same cert=...;key=... form that TDocumentSigner::SetUserParams
    // takes.
    Exec("INSERT INTO HostSettings (ObjectID, SettingNo, SettingValue) VALUES (-1, 32, '" + d + "ca.crt')");
    Exec("INSERT INTO HostSettings (ObjectID, SettingNo, SettingValue) VALUES (-1, 33, 'cert=" + d +
         "user.crt;key=" + d + "user.key')");
  }
  // The overloads with an error code report a file already gone or still held through ec instead
  // of throwing, so cleaning up cannot turn a finished suite into a failed one.
  static void TearDownTestSuite() {
    WorkflowDbSuite::TearDownTestSuite();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::remove(sign_, ec);
  }

  // The module's routine is set before the base SetUp, because such routines run at the layers
  // manager's start-up. The services come after it, since they are put on the project_ that the
  // base provides.
  void SetUp() override {
    SetModuleInitRoutine("uNotadexSupport", &InitModule_uNotadexSupport);
    WorkflowDbSuite::SetUp();
    // This service and the next are the two that GetConnectParamsToCryptoBase asks the project
    // for: the workplace settings, and the user and password of the main connection.
    project_->SetService(kDBToolsService,
                         Ptr<IInterface>(NewDBTools(NewHandBookCollection(Ptr<TImplQueryManager>(NewManager())))));
    project_->SetService(kDataBaseConnectService,
                         Ptr<IInterface>(NewDataBaseConnect("ivanov", "SYSDBA", "masterkey")));
    // The signing code shares one connection across the process. Dropping it before the delete
    // keeps a connection or an open transaction of the previous test from reaching into this one.
    SharedSignDocument()->Disconnect();
    // Goes to the signature database, not the demo one, because the class's own Exec below looks
    // for this table name in the statement.
    Exec("DELETE FROM SignDocRecords");
  }
  // The remote-workplace test replaces the command line of the whole process. It is put back here
  // and not in that test, so that later tests run in the ordinary edition even when an assertion
  // has ended that test early.
  void TearDown() override {
    SharedSignDocument()->Disconnect();
    WorkflowDbSuite::TearDown();
    SetProcessCommandLine("/opt/vantor/vantor");
  }

  // Statements against the signature database.
  static Ptr<TQueryManager> Sign() {
    // One connection is kept between calls and opened again only when it is found closed, while
    // each call gets its own query manager, so one query's rows are not replaced by the next. It
    // is the tests' own connection, so the counts do not look through the one the signing code
    // uses.
    static Ptr<TDatabase> db;
    if (!db || !db->Connected()) {
      db = Make<TDatabase>(dbtest::SettingsFor(sign_));
      db->Open();
    }
    return Make<TQueryManager>(db);
  }
  // The first argument of ProcessQuery is false for statements that return no rows; the reading
  // helpers below pass true and then take their value from GetSource().
  static void ExecSign(const std::string& sql) { Sign()->ProcessQuery(false, sql); }
  // Hides the base suite's Exec and routes by text: a statement containing SignDocRecords goes to
  // the signature database, the rest to the demo database. The search is case-sensitive and covers
  // the whole statement, literals included, so the table name must be spelled exactly so.
  static void Exec(const std::string& sql) {
    if (sql.find("SignDocRecords") != std::string::npos) ExecSign(sql);
    else WorkflowDbSuite::Exec(sql);
  }
  // The condition is pasted after "where" and must not be empty; to count the whole table the
  // callers pass 1 = 1.
  static std::int64_t SignCount(const std::string& where) {
    auto qm = Sign();
    qm->ProcessQuery(true, "select count(*) from SignDocRecords where " + where);
    return qm->GetSource()->Value(0, 0).AsInt64();
  }
  // Reads the first column of the first row straight from the database. A null comes back as -1,
  // which keeps it apart from a stored 0: after an invalidation CryptoStatus has to be 0, and a
  // null there would fail the comparison.
  static std::int64_t MainValue(const std::string& sql) {
    auto qm = NewManager();
    qm->ProcessQuery(true, sql);
    const Variant v = qm->GetSource()->Value(0, 0);
    return v.IsClear() ? -1 : v.AsInt64();
  }

  // Gives a newly opened layer at each call. Tests that change rows by a direct UPDATE call it
  // again to work on the changed values, and must then pass the new layer through Signed, because
  // signing is connected for one layer at a time.
  Ptr<ILayer> Requests() {
    Ptr<ILayer> layer;
    manager_->CreateLayer(Variant("Бюджет.Заявки"), layer);
    layer->Open(nullptr, false);
    return layer;
  }
  // The scheme with signing connected for the layer.
  Ptr<IStateWorkflow> Signed(const Ptr<ILayer>& layer, const std::string& decider = "") {
    // The scheme and the layer travel in a parameter bag to the controller registered under
    // kConnectToWorkflow, which hooks signing and checking to the jumps. Jumps made through the
    // returned scheme sign or verify only after this call.
    Ptr<IStateWorkflow> s = Scheme(kDemoScheme);
    Ptr<IParamValues> bag =
        NewParams({{"СхемаСостояний", Variant(Ptr<IInterface>(static_cast<IInterface*>(s.get())))},
                   {"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))}});
    // The bag gets this item only when a decider is named; otherwise it is absent rather than
    // empty. The name must belong to a registered controller, or Perform throws.
    if (!decider.empty()) bag->Set_Value("Решатель", Variant(decider));
    CreateController(kConnectToWorkflow)->Perform(bag.get());
    return s;
  }
  // Puts a document into a starting state without making a jump, so nothing is signed or checked.
  // Locate has to come first: the stateful document is taken from the layer's current record. A
  // failed ASSERT here leaves only this helper, and the calling test runs on.
  static void SetState(const Ptr<ILayer>& layer, int id, int state) {
    ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    GetStatefulDocumentForLayer(layer, nullptr)->SetState(state);
  }
  // Runs the action for one document; answers the errors of its context.
  static std::string Act(const Ptr<IStateWorkflow>& s, const Ptr<ILayer>& layer, int id, const std::string& action) {
    // The errors of a jump are not returned by MakeActionForDocuments, so a temporary controller
    // on the action's error event walks the document contexts and joins their texts. An empty
    // answer means that this event brought no error text.
    EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    Ptr<IList> docs = ListOf({GetStatefulDocumentForLayer(layer, nullptr)});
    std::string errors;
    Ptr<IAction> a = s->GetActionByName(action);
    Ptr<IController> keeper = test::Func([&errors](IParamValues* p) {
      Ptr<IList> contexts = p->Get_Value(kWfDocumentsParam).AsItf<IList>();
      // Testing contexts in the loop condition lets an event without a document list pass as one
      // without errors.
      for (int i = 0; contexts && i < contexts->Count(); ++i) {
        Ptr<IList> list = contexts->Get(i).AsItf<IDocContext>()->GetErrorList();
        for (int e = 0; e < list->Count(); ++e) errors += list->Get(e).AsItf<IStateError>()->GetText();
      }
    });
    Query<IConnectionPoints>(a)->ConnectController(kContinueAfterActionErrorEvent, keeper);
    s->MakeActionForDocuments(docs.get(), action);
    // The controller holds a reference to the local errors string, so it must be off the action
    // before this method returns; a later jump would otherwise write into a string that no longer
    // exists.
    Query<IConnectionPoints>(a)->DisconnectController(kContinueAfterActionErrorEvent, keeper);
    return errors;
  }
  // Reads the layer's record in memory, so an unsaved change already shows here while MainValue
  // still gives the stored value. The call also makes the document the layer's current record.
  static Variant Field(const Ptr<ILayer>& layer, int id, const char* name) {
    EXPECT_TRUE(layer->GetData()->Locate("ID", Variant(id)));
    return layer->GetData()->FieldByName(name)->Value();
  }
};

// Each case feeds settings 28 to 31 and the main connection's password, and compares the complete
// parameter list. No database is opened in the loop; only the choice of parameters is checked.
TEST_F(NotadexSupportDbTest, ConnectionParametersTable) {
  struct Case {
    const char* alias;
    const char* user;
    const char* password;
    const char* mainPassword;
    const char* defaultPassword;
    TConnectParams expected;
  };
  // With a user in the settings, his own password is taken even when empty (first case). Without
  // one the user is SYSDBA and the settings' password is passed over: the main password is used,
  // or the default one when that is empty too. An alias like srv\crypto becomes an Oracle server
  // srv with the schema upper-cased to CRYPTO, whereas a host with a drive path stays a plain
  // alias despite its backslashes.
  const Case cases[] = {
      {"/db/sign.fdb", "signer", "", "main", "", {{"AliasName", "/db/sign.fdb"}, {"UserName", "signer"}, {"Password", ""}}},
      {"/db/sign.fdb", "", "ignored", "main", "", {{"AliasName", "/db/sign.fdb"}, {"UserName", "SYSDBA"}, {"Password", "main"}}},
      {"/db/sign.fdb", "", "", "", "deflt", {{"AliasName", "/db/sign.fdb"}, {"UserName", "SYSDBA"}, {"Password", "deflt"}}},
      {"srv\\crypto", "u", "p", "", "",
       {{"AliasName", ""}, {"DriverName", "ORACLE"}, {"SERVER NAME", "srv"}, {"schema", "CRYPTO"}, {"UserName", "u"},
        {"Password", "p"}}},
      {"host:C:\\db\\sign.gdb", "u", "p", "", "", {{"AliasName", "host:C:\\db\\sign.gdb"}, {"UserName", "u"}, {"Password", "p"}}},
  };
  for (const Case& c : cases) {
    // A new project for each case, so that no service set for one case can answer for another.
    Ptr<IProject> p = NewProject();
    auto tools = Make<TEdsTools>();
    tools->values = {{28, c.alias}, {29, c.user}, {30, c.password}, {31, c.defaultPassword}};
    p->SetService(kDBToolsService, Ptr<IInterface>(static_cast<IInterface*>(tools.get())));
    p->SetService(kDataBaseConnectService, Ptr<IInterface>(NewDataBaseConnect("ivanov", "SYSDBA", c.mainPassword)));
    TConnectParams params;
    std::string error;
    ASSERT_TRUE(GetConnectParamsToCryptoBase(p.get(), params, error)) << error;
    EXPECT_EQ(params, c.expected) << c.alias;
    // ConnectToCryptoBase takes its parameters as this comma text. Items that are easily lost on
    // the way are an empty AliasName and the name SERVER NAME, which holds a space.
    EXPECT_EQ(ParamsFromCommaText(ParamsToCommaText(params)), params) << "the comma text keeps every item";
  }
  // Missing interfaces, and an Oracle alias, which only names its failure.
  Ptr<IProject> p = NewProject();
  TConnectParams params;
  std::string error;
  // The services are added one by one, so each call stops at the next thing it lacks: here the
  // settings, below the connection information.
  EXPECT_FALSE(GetConnectParamsToCryptoBase(p.get(), params, error));
  EXPECT_EQ(error, "TCopyAttachFile.Perform: Не могу получить интерфейс IDBTools");
  p->SetService(kDBToolsService, Ptr<IInterface>(static_cast<IInterface*>(Make<TEdsTools>().get())));
  // The connection service is present this time but made from a login alone, and that is still
  // reported as the connection interface being unavailable.
  p->SetService(kDataBaseConnectService, Ptr<IInterface>(NewDataBaseConnect("ivanov")));
  EXPECT_FALSE(GetConnectParamsToCryptoBase(p.get(), params, error));
  EXPECT_EQ(error, "TCopyAttachFile.Perform: Не могу получить системный интерфейс подключения к БД: IDBConnectInfo");
  Ptr<TImplQueryManager> qm;
  EXPECT_FALSE(ConnectToCryptoBase("AliasName=,DriverName=ORACLE,\"SERVER NAME=srv\",schema=S", qm, error));
  // rfind with position 0 tests that the message begins with the given text. The rest comes from
  // the failing connection and is left open.
  EXPECT_EQ(error.rfind("Ошибка подключения к БД ЭЦП :", 0), 0u) << error;
  EXPECT_FALSE(ConnectToCryptoBase("AliasName=/no/such/dir/sign.fdb,UserName=SYSDBA,Password=secretword", qm, error));
  EXPECT_EQ(error.rfind("Ошибка подключения к БД ЭЦП :", 0), 0u) << error;
  EXPECT_EQ(error.find("secretword"), std::string::npos) << "no password in a message";
}

// Takes one request through a rollback, a failed save and a good save, then has the stored
// signature checked by a tool outside the program, and last changes the signed record. The
// signature row may appear only after the good save.
TEST_F(NotadexSupportDbTest, AJumpsSignatureIsStoredOnlyWithTheSave) {
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer);
  // Connecting the scheme adds this field to the layer's data set. The remote-workplace test
  // relies on the same field to show that nothing was connected.
  ASSERT_TRUE(layer->GetData()->FindField(kCheckInfoField));
  SetState(layer, 11001, kDraft);
  // Rolled back: nothing stored, the state back.
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  // CryptoStatus is 10 for a correct signature, 12 for a failed check and 0 after an invalidation.
  // The jump sets it in the record at once, ahead of the save.
  EXPECT_EQ(Field(layer, 11001, "CryptoStatus").AsInt(), 10);
  EXPECT_EQ(SignCount("1 = 1"), 0) << "pending until the save";
  layer->Rollback(false);
  EXPECT_EQ(SignCount("1 = 1"), 0);
  // A failed save: another connection changed the record meanwhile.
  SetState(layer, 11001, kDraft);
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  // Raising RVersion makes the stored record differ from the version the layer read, and Commit
  // refuses to write over it.
  Exec("UPDATE LayerData SET RVersion = RVersion + 1 WHERE ID = 11001");
  EXPECT_THROW(layer->Commit(false), std::exception);
  EXPECT_EQ(SignCount("1 = 1"), 0) << "the signature database rolled back with the document";
  layer->Rollback(false);
  // A new layer reads the raised RVersion, so the same jump can now be saved.
  layer = Requests();
  s = Signed(layer);
  SetState(layer, 11001, kDraft);
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  layer->Commit(false);
  EXPECT_EQ(SignCount("FUID = 11001 and Flag = 1 and DocumentType = 46 and State = 8890201 and CreaterUser = 'ivanov'"), 1);
  EXPECT_EQ(MainValue("SELECT CryptoStatus FROM LayerData WHERE ID = 11001"), 10);
  // The stored signature passes the openssl tool against the test CA.
  auto qm = Sign();
  qm->ProcessQuery(true, "select DocumentData, SignData from SignDocRecords");
  {
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before openssl reads it. The binary mode matters, as one changed byte would spoil the check.
    std::ofstream(dir_ + "/doc.xml", std::ios::binary) << qm->GetSource()->Value(0, 0).AsString();
    std::ofstream(dir_ + "/doc.p7s", std::ios::binary) << qm->GetSource()->Value(0, 1).AsString();
  }
  // The signature does not carry the text, which is why it is given by -content; -binary keeps
  // openssl from converting line ends, and -CAfile makes it check the certificate against the test
  // CA as well.
  EXPECT_EQ(edsRun("openssl cms -verify -binary -inform DER -in " + dir_ + "/doc.p7s -content " + dir_ +
                "/doc.xml -CAfile " + dir_ + "/ca.crt -out /dev/null"),
            0);
  std::string text;
  ASSERT_TRUE(Cp1251ToUtf8(qm->GetSource()->Value(0, 0).AsString(), text)) << "the signed bytes are windows-1251";
  EXPECT_NE(text.find("<Документ"), std::string::npos) << "the root of the signed text";
  // A jump itself changes DocStateRef. Were it part of the signed text, the text built for the
  // next check would differ without any edit by a user.
  EXPECT_EQ(text.find("DocStateRef="), std::string::npos) << "excluded attributes left out";

  // The approval verifies; a field changed since stops the jump.
  layer = Requests();
  s = Signed(layer);
  // The value is changed directly in the table, past the signing code. The layer is then opened
  // again, so the text built from the record at the approval no longer matches the signed one.
  Exec("UPDATE LayerData SET FloatField00 = 1 WHERE ID = 11001");
  layer = Requests();
  s = Signed(layer);
  const std::string errors = Act(s, layer, 11001, "Утвердить");
  EXPECT_EQ(errors.rfind("Некорректная ЭЦП: \r\nПодпись неверна", 0), 0u) << errors;
  // The failed check leaves its mark, 12, in the record although the jump itself is refused and
  // the state stays at kReview.
  EXPECT_EQ(Field(layer, 11001, "CryptoStatus").AsInt(), 12);
  EXPECT_EQ(Field(layer, 11001, "DocStateRef").AsInt(), kReview) << "the jump stopped";
}

// Signatures are examined in order, and the examination ends at the first bad one: number 1 is
// correct, 2 is wrong, and 3 is listed as not examined although it is a copy of the correct one.
TEST_F(NotadexSupportDbTest, ThreeExaminedSignaturesWithABadMiddleOneAndNoRows) {
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer);
  SetState(layer, 11001, kDraft);
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  layer->Commit(false);
  // A bad signature and a copy of the good one after it.
  auto qm = Sign();
  qm->ProcessQuery(true, "select DocumentData, SignData from SignDocRecords");
  const std::string doc = qm->GetSource()->Value(0, 0).AsString(), sig = qm->GetSource()->Value(0, 1).AsString();
  TDocumentSigner signer;
  ASSERT_TRUE(signer.SetUserParams("cert=" + dir_ + "/user.crt;key=" + dir_ + "/user.key"));
  std::string other;
  // The same user and key sign a different text, so this signature is sound in itself and fails
  // only because it does not belong to the stored document.
  ASSERT_TRUE(signer.Sign("другой текст", other));
  auto store = Make<TSignatureStore>();
  // Bound to the tests' own connection, the store writes its rows without a jump or a document
  // save.
  store->Bind(Sign());
  store->Store(doc, other, 11001, 46, 1, Variant(kReview), "petrov");
  store->Store(doc, sig, 11001, 46, 1, Variant(kReview), "petrov");
  // The row holds 3 while three signatures are to be examined, and is set to 1 further down for
  // the document without rows.
  Exec("UPDATE LayerData SET IntField04 = 3 WHERE ID = 8722102");
  layer = Requests();
  s = Signed(layer);
  const std::string errors = Act(s, layer, 11001, "Утвердить");
  // With several signatures the lines of the message are numbered; the single one in the previous
  // test is reported without a number.
  const std::string prefix = "Некорректная ЭЦП: \r\n1. Подпись верна";
  EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
  EXPECT_NE(errors.find("\r\n2. Подпись неверна"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\r\n3. Не рассматривалась\r\n"), std::string::npos) << errors;
  // A document without signature rows.
  Exec("UPDATE LayerData SET IntField04 = 1 WHERE ID = 8722102");
  SetState(layer, 11002, kReview);
  EXPECT_EQ(Act(s, layer, 11002, "Утвердить"), "Некорректная ЭЦП: \r\nВ крипто базе нет данных по документу");
  // Having no signature rows counts as a failed check and gives 12, the same status as a wrong
  // signature.
  EXPECT_EQ(Field(layer, 11002, "CryptoStatus").AsInt(), 12);
  layer->Rollback(false);
}

// A jump with no signing settings resets the document's signatures. The record shows CryptoStatus
// 0 at once, while the signature row changes its Flag from 1 to 3 only with the save; the row is
// kept, not deleted.
TEST_F(NotadexSupportDbTest, AJumpWithoutSettingsInvalidatesWithTheSave) {
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer);
  SetState(layer, 11001, kDraft);
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  layer->Commit(false);
  layer = Requests();
  s = Signed(layer);
  // The check text goes to the jump history's row ("ЭЦПИнфо"), which
  // takes it from the record.
  const std::string history = "SELECT COUNT(*) FROM LayerData WHERE LayerRef = 8702000 AND StrField01 = ";
  // The history may already hold such rows, so the counts are taken beforehand and only a rise by
  // one is expected afterwards.
  const std::int64_t before1 = MainValue(history + "'З-001' AND StrField06 = 'Инвалидация ЭЦП: сброшено 1 подписей'");
  const std::int64_t before0 = MainValue(history + "'З-002' AND StrField06 = 'Инвалидация ЭЦП: сброшено 0 подписей'");
  EXPECT_EQ(Act(s, layer, 11001, "Отклонение"), "");
  EXPECT_EQ(Field(layer, 11001, "CryptoStatus").AsInt(), 0);
  EXPECT_EQ(SignCount("Flag = 3"), 0) << "pending until the save";
  layer->Commit(false);
  EXPECT_EQ(SignCount("Flag = 3 and FUID = 11001"), 1);
  EXPECT_EQ(SignCount("Flag = 1"), 0);
  EXPECT_EQ(MainValue("SELECT CryptoStatus FROM LayerData WHERE ID = 11001"), 0);
  EXPECT_EQ(MainValue(history + "'З-001' AND StrField06 = 'Инвалидация ЭЦП: сброшено 1 подписей'"), before1 + 1);
  // A document with no signatures: the number 0.
  SetState(layer, 11002, kReview);
  EXPECT_EQ(Act(s, layer, 11002, "Отклонение"), "");
  layer->Commit(false);
  // A reset that finds nothing still leaves its history text, with 0 as the number.
  EXPECT_EQ(MainValue(history + "'З-002' AND StrField06 = 'Инвалидация ЭЦП: сброшено 0 подписей'"), before0 + 1);
}

// The same jump that invalidates in the test above signs here, because the decider sets both of
// its answers to true: CryptoStatus becomes 10 instead of 0, and a row with Flag 1 is stored.
TEST_F(NotadexSupportDbTest, ADeciderTurnsAJumpWithoutSettingsIntoSigning) {
  std::vector<bool> inSettings;
  RegisterController("Т.ЭЦП.Решатель", test::Func([&inSettings](IParamValues* p) {
                       inSettings.push_back(p->Get_Value("ПереходЕстьВКонфигурации").AsBool());
                       p->Set_Value("Результат", Variant(true));
                       p->Set_Value("ПодписыватьВКвилле", Variant(true));
                     }));
  Ptr<ILayer> layer = Requests();
  // A wrong decider name fails while the scheme is being connected, before a jump is tried.
  EXPECT_NE(MessageOf([&] { Signed(layer, "Т.ЭЦП.НетТакого"); }), "") << "an unknown decider";
  layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer, "Т.ЭЦП.Решатель");
  SetState(layer, 11002, kReview);
  EXPECT_EQ(Act(s, layer, 11002, "Отклонение"), "");
  // Each call of the decider adds one item, so this comparison also shows that one jump asks it
  // exactly once, and that it is told the jump is absent from the settings.
  EXPECT_EQ(inSettings, std::vector<bool>{false});
  EXPECT_EQ(Field(layer, 11002, "CryptoStatus").AsInt(), 10);
  layer->Commit(false);
  EXPECT_EQ(SignCount("FUID = 11002 and Flag = 1 and State = 8890202"), 1);
}

TEST_F(NotadexSupportDbTest, GridModeReportsEachExaminedSignature) {
  // The grid's selection and the modal report stand in for the screens.
  std::string selection;
  std::vector<std::string> report;
  RegisterController("Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам",
                     test::Func([&selection](IParamValues* p) {
                       EXPECT_EQ(p->Get_Value("Поля").AsString(), "ID");
                       p->Set_Value("результат", Variant(selection));
                     }));
  RegisterController("Платформа.ПоказатьСправочникМодально", test::Func([&report](IParamValues* p) {
                       EXPECT_EQ(p->Get_Value("Заголовок").AsString(), "Проверка электронной подписи");
                       TStaticSet* r = p->Get_Value("Слой").AsItf<ILayer>()->GetData();
                       // Each report row is flattened to number:result:information, for example
                       // 11002:3: followed by the message, so that one comparison covers the whole
                       // row.
                       for (r->First(); !r->Eof(); r->Next())
                         report.push_back(r->FieldByName("НомерДокумента")->AsString() + ":" +
                                          r->FieldByName("ControlResult")->AsString() + ":" +
                                          r->FieldByName("Информация")->AsString());
                     }));
  Ptr<ILayer> layer = Requests();
  const auto run = [&](const std::string& ids, const char* entry) {
    selection = ids;
    report.clear();
    CreateController(kSignDocument)
        ->Perform(NewParams({{"Грид", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))},
                             {"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))},
                             {entry, Variant(true)}})
                      .get());
  };
  // One blank item refuses the whole selection: in the third text the middle item fails although
  // both its neighbours are existing documents.
  for (const std::string bad : {"", " ", "11001, ,11002"}) {
    EXPECT_EQ(MessageOf([&] { run(bad, "Проверить"); }), "TDoSignDocument: Пустой ID документа") << bad;
  }
  run("11002", "Проверить");
  // ControlResult is 3 where the document has no signature rows; the signing run below gives 1 for
  // a correct signature.
  EXPECT_EQ(report, std::vector<std::string>{"11002:3:В крипто базе нет данных по документу"});
  EXPECT_EQ(Field(layer, 11002, "CryptoStatus").AsInt(), 12);
  run("999999,11001", "Подписать");
  ASSERT_EQ(report.size(), 1u) << "an unknown ID is skipped";
  EXPECT_EQ(report[0].rfind("11001:1:Подпись верна", 0), 0u) << report[0];
  layer->Commit(false);
  EXPECT_EQ(SignCount("FUID = 11001 and Flag = 1"), 1);
}

// The working text is rearranged after the stored one so that the two can be compared. Attributes
// found only in the working text come first, the common ones follow in the stored order, and the
// values remain those of the working text.
TEST_F(NotadexSupportDbTest, CastDocStreamOrdersCommonAttributesAndAddsExcludedOnes) {
  struct Case {
    const char* working;
    const char* stored;
    const char* expected;  // the object element's attributes
  };
  // In the first case C and A are common and stored as C, A, so the result is B="2" C="3" A="1",
  // without the stored 9s. In the second, ID is taken over from the stored text while X is
  // dropped. In the third the working text has one object more than the stored one.
  const Case cases[] = {
      {"<Документ><Объект A=\"1\" B=\"2\" C=\"3\"/></Документ>", "<Документ><Объект C=\"9\" A=\"9\"/></Документ>",
       "B=\"2\" C=\"3\" A=\"1\""},
      {"<Документ><Объект A=\"1\"/></Документ>",
       "<Документ ВерсияСинхронизатора=\"100\"><Объект ID=\"7\" X=\"1\" A=\"1\"/></Документ>", "ID=\"7\" A=\"1\""},
      {"<Документ><Объект A=\"1\"/><Объект B=\"1\"/></Документ>", "<Документ><Объект A=\"2\"/></Документ>",
       "A=\"1\""},
  };
  for (const Case& c : cases) {
    const std::string out = CastDocStream(c.working, c.stored, "Т");
    EXPECT_NE(out.find(std::string("<Объект ") + c.expected), std::string::npos) << out;
  }
  EXPECT_NE(CastDocStream(cases[1].working, cases[1].stored, "Т").find("<Документ ВерсияСинхронизатора=\"100\""),
            std::string::npos);
  // Hostile texts: not XML, an empty one; the working text stays.
  EXPECT_EQ(CastDocStream("<a", "<b/>", "Т"), "<a");
  EXPECT_EQ(CastDocStream("<a/>", "", "Т"), "<a/>");
}

// The program name in the command line selects the edition, so it must be set before Signed
// connects the layer.
TEST_F(NotadexSupportDbTest, RemoteWorkplaceEditionAddsNoFieldAndHooksNothing) {
  SetProcessCommandLine("C:\\Kelv\\QWARTA.EXE");
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer);
  EXPECT_FALSE(layer->GetData()->FindField(kCheckInfoField));
  SetState(layer, 11001, kDraft);
  // Taken before the jump, so the comparison holds whatever status the demo row starts with.
  const Variant before = Field(layer, 11001, "CryptoStatus");
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  EXPECT_EQ(Field(layer, 11001, "DocStateRef").AsInt(), kReview) << "the jump itself is made";
  EXPECT_EQ(Field(layer, 11001, "CryptoStatus"), before) << "nothing signed";
  layer->Commit(false);
  EXPECT_EQ(SignCount("1 = 1"), 0);
}

// Covers a signer without a key, bad certificate and key pairs, malformed signatures, a changed
// text and a change of trust. Each must end in the answer false, not in an exception.
TEST_F(NotadexSupportDbTest, SignerRefusesHostileInput) {
  TDocumentSigner signer;
  signer.SetTrustedCertificates(dir_ + "/ca.crt");
  std::string info, sig;
  EXPECT_FALSE(signer.Sign("x", sig)) << "no key";
  EXPECT_FALSE(signer.SetUserParams("cert=" + dir_ + "/nope.crt;key=" + dir_ + "/user.key"));
  // Both files exist but in swapped roles, so opening them is not enough: their contents have to
  // be a certificate and a key.
  EXPECT_FALSE(signer.SetUserParams("cert=" + dir_ + "/user.key;key=" + dir_ + "/user.crt"));
  EXPECT_FALSE(signer.SetUserParams("cert=" + dir_ + "/ca.crt;key=" + dir_ + "/user.key")) << "another's key";
  EXPECT_FALSE(signer.SetUserParams("garbage"));
  for (const std::string& bad : {std::string(), std::string("\x30\x82\xff\xff", 4), std::string(5000, 'A')})
    EXPECT_FALSE(signer.Verify("x", bad, info)) << info;
  // A line feed separates the two items here, as the semicolon does elsewhere.
  ASSERT_TRUE(signer.SetUserParams("cert=" + dir_ + "/user.crt\nkey=" + dir_ + "/user.key"));
  ASSERT_TRUE(signer.Sign("текст", sig));
  EXPECT_TRUE(signer.Verify("текст", sig, info)) << info;
  EXPECT_NE(info.find("CN = ivanov"), std::string::npos) << info;
  // One added character is enough to make the same signature fail.
  EXPECT_FALSE(signer.Verify("текст!", sig, info));
  // Read back from its bytes, the signer's chain verified a moment ago.
  EXPECT_TRUE(signer.Verify("текст", sig, info)) << info;
  // A signer of the same name the trusted certificates do not vouch for
  // fails after a trusted one passed.
  ASSERT_EQ(edsRun("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir_ + "/stranger.key -out " + dir_ +
                   "/stranger.crt -days 2 -subj /CN=ivanov"),
            0);
  TDocumentSigner stranger;
  ASSERT_TRUE(stranger.SetUserParams("cert=" + dir_ + "/stranger.crt;key=" + dir_ + "/stranger.key"));
  std::string forged;
  ASSERT_TRUE(stranger.Sign("текст", forged));
  // The stranger's signature fits the text and carries the name ivanov, but his certificate is
  // self-signed and does not lead to ca.crt. The name alone must not be enough.
  EXPECT_FALSE(signer.Verify("текст", forged, info)) << info;
  EXPECT_EQ(info.rfind("Подпись неверна", 0), 0u) << info;
  // The signature passed a moment ago under ca.crt. A result remembered from then must not survive
  // the change of trusted certificates.
  signer.SetTrustedCertificates(dir_ + "/user.crt");
  EXPECT_FALSE(signer.Verify("текст", sig, info)) << "another trust";
}

// The output of a run, kept line by line.
class TEdsOutput : public TBaseObject, public virtual IOutputWindow {
 public:
  std::vector<std::string> lines;
  // Both window calls raise the same counter, so the 2 expected by the recovery test is their sum.
  int starts = 0;
  void BeginOutput() override { ++starts; }
  void ShowOutput() override { ++starts; }
  void AppendText(const std::string& text) override {
    // Each text has to end with CR LF, which is cut off before storing. A text shorter than two
    // characters would make substr start past its end and throw.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    lines.push_back(text.substr(0, text.size() - 2));
  }
};

// Null, zero and negative statuses all mean a document without a signature and give picture 2; 10
// gives picture 0 and 12 gives picture 1, each with its own hint.
TEST_F(NotadexSupportDbTest, PictureIndexFollowsCryptoStatus) {
  Ptr<ILayer> layer = Requests();
  // Changes the record in memory only. Locate also makes 11001 the current record of the layer
  // that is then handed to the controller, and the Rollback after the loop discards the edits.
  const auto picture = [&](const Variant& status) {
    ASSERT_TRUE(layer->GetData()->Locate("ID", Variant(11001)));
    layer->GetData()->Edit();
    SetStoredValue(*layer->GetData()->FieldByName("CryptoStatus"), status);
    layer->GetData()->Post();
  };
  struct Case {
    Variant status;
    int index;
    const char* hint;
  };
  const Case cases[] = {{Variant::Null(), 2, "Документ без ЭЦП"},
                        {Variant(0), 2, "Документ без ЭЦП"},
                        {Variant(-3), 2, "Документ без ЭЦП"},
                        {Variant(10), 0, "Подпись использовалась и она корректна"},
                        {Variant(12), 1, "Подпись использовалась но она некорректна"}};
  for (const Case& c : cases) {
    picture(c.status);
    Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(layer.get())))}});
    CreateController(kGetImageIndex)->Perform(bag.get());
    EXPECT_EQ(bag->Get_Value("Индекс").AsInt(), c.index) << c.status.AsString();
    EXPECT_EQ(bag->Get_Value("Хинт").AsString(), c.hint);
  }
  layer->Rollback(false);
  // A layer without the field.
  Ptr<ILayer> other;
  manager_->CreateLayer(Variant("Платформа.ОднаЗапись"), other);
  other->OpenEmpty();
  Ptr<IParamValues> bag = NewParams({{"Слой", Variant(Ptr<IInterface>(static_cast<IInterface*>(other.get())))}});
  CreateController(kGetImageIndex)->Perform(bag.get());
  EXPECT_EQ(bag->Get_Value("Индекс").AsInt(), 2);
  EXPECT_EQ(bag->Get_Value("Хинт").AsString(), "Документ без ЭЦП");
}

// Recovery goes over the jump history, looks up the signature belonging to each row, verifies it
// and writes the result into the row. One row comes from a real jump; two are inserted by hand
// without signatures.
TEST_F(NotadexSupportDbTest, RecoveryFillsTheHistoryFromTheSignatureDatabase) {
  // The history is emptied first because the number of output lines is checked exactly below.
  Exec("DELETE FROM LayerData WHERE LayerRef = 8702000");
  Ptr<ILayer> layer = Requests();
  Ptr<IStateWorkflow> s = Signed(layer);
  SetState(layer, 11001, kDraft);
  EXPECT_EQ(Act(s, layer, 11001, "Отправить на рассмотрение"), "");
  layer->Commit(false);
  layer = nullptr;
  // The history loses its checks; a row of another request has no
  // signature within two minutes, one of a request gone never existed.
  Exec("UPDATE LayerData SET StrField06 = NULL WHERE LayerRef = 8702000");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, IntField00, "
       "CreateDate) VALUES (8722990, 8702000, 'Бюджет.Заявки', 'З-002', 'Демо.СогласованиеЗаявок', 'Черновик', "
       "'На рассмотрении', 0, '2020-01-01 10:00:00')");
  Exec("INSERT INTO LayerData (ID, LayerRef, StrField00, StrField01, StrField02, StrField03, StrField04, IntField00, "
       "CreateDate) VALUES (8722991, 8702000, 'Бюджет.Заявки', 'З-999', 'Демо.СогласованиеЗаявок', 'Черновик', "
       "'На рассмотрении', 0, CURRENT_TIMESTAMP)");
  auto out = Make<TEdsOutput>();
  project_->SetService(kOutputService, Ptr<IInterface>(static_cast<IInterface*>(out.get())));
  CreateController(kRecoverSignatures)->Perform(NewParams({}).get());
  std::string all;
  for (const std::string& l : out->lines) all += l + "|";
  // Five lines are the heading and two for each reported row: З-001 with its signature and З-002
  // without one. The row for З-999, a request that does not exist, gives no line.
  ASSERT_EQ(out->lines.size(), 5u) << all;
  EXPECT_EQ(out->starts, 2);
  EXPECT_EQ(out->lines[0], "Измененные записи в истории переходов.");
  // The rows by document: З-001 first.
  EXPECT_NE(out->lines[1].find("Бюджет.Заявки <З-001> "), std::string::npos) << out->lines[1];
  EXPECT_NE(out->lines[1].find(" Версия: 0 КодДокумента: 11001 Схема: Черновик->На рассмотрении`Демо.СогласованиеЗаявок"),
            std::string::npos)
      << out->lines[1];
  EXPECT_EQ(out->lines[2].rfind("\tПодпись верна; подписал: CN = ivanov", 0), 0u) << out->lines[2];
  EXPECT_NE(out->lines[3].find("Бюджет.Заявки <З-002> "), std::string::npos) << out->lines[3];
  EXPECT_EQ(out->lines[4], "\tВ крипто базе нет данных по документу");
  auto qm = NewManager();
  qm->ProcessQuery(true, "select count(*) from LayerData where LayerRef = 8702000 and StrField06 like 'Подпись верна%'");
  EXPECT_EQ(qm->GetSource()->Value(0, 0).AsInt(), 1);
  EXPECT_EQ(MainValue("SELECT count(*) FROM LayerData WHERE ID IN (8722990, 8722991) AND StrField06 IS NULL"), 2)
      << "rows without a signature stay empty";
  // A failed connection does nothing.
  out->lines.clear();
  Exec("UPDATE HostSettings SET SettingValue = '/no/such/dir/sign.fdb' WHERE ObjectID = -1 AND SettingNo = 28");
  CreateController(kRecoverSignatures)->Perform(NewParams({}).get());
  EXPECT_TRUE(out->lines.empty());
  // The setting is stored in the shared demo database, so the right path is put back for whatever
  // runs next.
  Exec("UPDATE HostSettings SET SettingValue = '" + sign_ + "' WHERE ObjectID = -1 AND SettingNo = 28");
  Exec("DELETE FROM LayerData WHERE ID IN (8722990, 8722991)");
}

}  // namespace
}  // namespace vt::wftest
