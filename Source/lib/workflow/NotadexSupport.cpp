/*
 * Signs the documents of a layer and checks their signatures, keeping the signature rows in a
 * database apart from the main one. The work is done by one shared controller, run either from a
 * grid command or from the check event of a workflow jump; it exports the document as XML,
 * verifies the stored signatures against that text, and may add a new one. New rows are not
 * written at once: they wait in datasets registered in the context of a one-record layer joined to
 * the document layer. When that layer is saved the rows go out inside a transaction bracket, which
 * the document layer's end-of-save events then commit or undo. A separate recovery run fills in
 * missing signature information in the jump history.
 */
#include "lib/workflow/NotadexSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <fstream>

#include "lib/exchange/FormatXml.h"
#include "lib/foundation/EntityLists.h"
#include "lib/exchange/ReferenceControllers.h"
#include "lib/exchange/SynchronizationDef.h"
#include "lib/exchange/SynchronizationManager.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/SynchronizationItf.h"
#include "lib/layer/BesideDatabase.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/layer/UserOptions.h"
#include "lib/workflow/StateControllers.h"
#include "lib/workflow/StateWorkflow.h"
#include "lib/workflow/StatefulDocuments.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/db/ScriptUpdates.h"
#include "platform/host/DataBaseConnect.h"
#include "platform/controls/Forms.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Dialogs.h"
#include "platform/host/Output.h"
#include "platform/host/Project.h"
#include "platform/host/Variables.h"
#include "platform/itf/EventedObject.h"
#include "platform/servers/SignatureStore.h"
#include "platform/servers/Signer.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace vt::eds {

namespace {

constexpr const char* kClassName = "TDoSignDocument";
constexpr const char* kStoreVariable = "Notavels";
// Kept in the joined layer's context together with the store, while the finishers are kept in the
// document layer's context.
constexpr const char* kPendingVariable = "$ЭЦП.ОжидающееСохранение";
constexpr const char* kFinisherVariable = "$ЭЦП.ЗавершениеСохранения";
// Ends inside its where clause, because GetInsertQuery and GetRecoveryQuery both append their own
// "and" conditions to it.
constexpr const char* kRecordsPump =
    "select ID, DocumentData, SignData, FUID, UniqueNumber, DocumentType, State, BeginState, Flag, SenderId, "
    "CreaterUser, UUID from SignDocRecords where DocumentType = 46 and FUID = ~FUID";

Variant itf(IInterface* p) { return Variant(Ptr<IInterface>(p)); }

// A missing or cleared entry counts as false, so callers need not fill in every switch.
bool entryTrue(IParamValues* params, const char* name) {
  if (!params->CheckValue(name)) return false;
  const Variant v = params->Get_Value(name);
  return !v.IsClear() && v.AsBool();
}

// A missing field and a null both give 0, which is why the signing run turns a count of 0 into 1
// afterwards.
int settingInt(const TStaticSet& data, const char* field) {
  TField* f = data.FindField(field);
  if (!f || f->IsNull()) return 0;
  return static_cast<int>(f->AsVariant().AsInt64());
}

// The default list serves only when the property does not exist. A property that exists but is
// empty excludes nothing. Blank items are dropped: " a, ,b" gives "a" and "b".
std::vector<std::string> excludedFields() {
  std::string list = SystemProperties::Has(kExcludedFieldsProperty) ? SystemProperties::Get(kExcludedFieldsProperty)
                                                                      : std::string(kDefaultExcludedFields);
  std::vector<std::string> out;
  for (const std::string& item : Split(list, ','))
    if (std::string t = Trim(item); !t.empty()) out.push_back(t);
  return out;
}

// An empty or non-numeric property counts as 0, and so does one too large for an int, because
// std::stoi throws on both.
int propertyInt(const char* name) {
  const std::string v = Trim(SystemProperties::Get(name));
  if (v.empty()) return 0;
  try {
    return std::stoi(v);
  } catch (...) {
    return 0;
  }
}

// The layers manager's project comes first; the global one serves when there is no manager or it
// has no project.
Ptr<IProject> currentProject() {
  if (Ptr<TLayersManager> m = FindLayersManager())
    if (Ptr<IProject> p = m->Project()) return p;
  return GetProjectItf();
}

// An object of -1 asks for the setting without a particular user; the signing run passes a user's
// ID to get that user's own value. Without the tools interface the answer is an empty string.
std::string toolsSetting(IProject* project, int number, std::int64_t object = -1) {
  Ptr<IDBTools> tools = ProjectDBTools(project);
  return tools ? tools->Setting(static_cast<int>(object), number) : std::string();
}

bool saveXmlOn() {
  Ptr<TLayersManager> m = FindLayersManager();
  return m && m->GetUserOption(uoEDSSaveXML).AsBool();
}

// The folder of the debug files: the workplace's setting, else a folder of
// the user's own under the home folder; made for the user only.
std::filesystem::path debugFolder() {
  std::string folder = Trim(toolsSetting(currentProject().get(), kSettingDebugFolder));
  if (folder.empty()) {
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : "/tmp") + "/.vantor/eds-debug";
  }
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

// The text comes in as UTF-8 and is written as CP1251. If some character has no place there, the
// whole text is written unchanged instead of being cut.
void writeDebugFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = debugFolder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EBaseException(kClassName, "Perform", "не удалось записать файл " + path.string());
  std::string bytes;
  if (!Utf8ToCp1251(text, bytes)) bytes = text;
  out << bytes;
  if (!out) throw EBaseException(kClassName, "Perform", "не удалось записать файл " + path.string());
  ::chmod(path.c_str(), 0600);
}

// The signed bytes are CP1251 while the XML code works in UTF-8, so this and utf8() stand at the
// border between the two. Text that cannot be converted is passed on as it is.
std::string cp1251(const std::string& utf8) {
  std::string out;
  if (!Utf8ToCp1251(utf8, out)) return utf8;
  return out;
}
std::string utf8(const std::string& ansi) {
  std::string out;
  if (!Cp1251ToUtf8(ansi, out)) return ansi;
  return out;
}

std::string formatted(Ptr<IXmlDocument> doc) {
  std::string text;
  FormatXMLDocument(doc, text);
  return text;
}

// The pending writes of one document save: the signature database's
// bracket, open until the document's save ends, and the rows handed to the
// store (put back to inserted when the save fails).
class TPendingSignatures : public TBaseObject {
 public:
  Ptr<TImplQueryManager> Qm;
  // Rows already handed to the store and marked unmodified; Finish needs them to turn a failed
  // save back into pending inserts.
  std::vector<std::pair<Ptr<TStaticSet>, TRecordBuffer>> Stored;
  // The datasets taking part in this bracket, whose cached changes are dropped only after a
  // commit.
  std::vector<Ptr<TStaticSet>> Sets;
  // True from BeginUpdates until Finish. It keeps a second save handler call from opening a second
  // bracket, and a second Finish from ending one twice.
  bool Open = false;

  // Ends the bracket exactly once. The signature rows count as stored only if both the document's
  // save and the signature transaction succeeded; in all other cases they go back to inserted, so
  // a later save can send them again.
  void Finish(bool saved) {
    if (!Open) return;
    Open = false;
    bool committed = false;
    if (Qm) {
      // The error mark has to be set before EndUpdates, which is the call that settles the
      // transaction.
      if (!saved) Qm->SetUpdateError(true);
      committed = Qm->EndUpdates() && saved;
    }
    if (committed) {
      for (auto& s : Sets)
        if (s->Active()) s->CommitUpdates();
    } else {
      // A buffer may have been released since it was stored, so its status is touched only while
      // the dataset is active and still uses it.
      for (auto& [set, buffer] : Stored)
        if (set->Active() && set->Relation().BufferInUse(buffer)) set->SetUpdateStatus(buffer, usInserted);
    }
    Stored.clear();
    Sets.clear();
    // Raised only when the document itself was saved but its signatures were not. After a failed
    // document save that save has its own error, and nothing is added here.
    if (saved && !committed)
      throw Exception("Подписи документа не сохранены в базе ЭЦП: транзакция базы ЭЦП не завершилась");
  }

 protected:
  void DoFinalize() override {
    Qm = nullptr;
    Stored.clear();
    Sets.clear();
    TBaseObject::DoFinalize();
  }
};

// Connected once to the document layer's end-of-save events: ends the
// signature database's bracket of the joined one-record layer.
class TSignSaveFinisher : public TBaseObject, public virtual IController {
 public:
  explicit TSignSaveFinisher(bool saved) : saved_(saved) {}
  void SetLayer(Ptr<ILayer> layer) { layer_ = std::move(layer); }
  void Perform(IParamValues*) override {
    // The layer is taken out of the field, so after a successful save further events do nothing
    // until hookFinishers sets a layer again.
    Ptr<ILayer> layer = std::move(layer_);
    if (!layer) return;
    Ptr<IVariables> context = layer->GetContextParams();
    if (!context || !context->Has(kPendingVariable)) return;
    Ptr<TPendingSignatures> pending = Query<TPendingSignatures>(context->Value(kPendingVariable).AsInterface());
    if (!saved_) {
      // The joined layer stays for the next save, with its placeholder
      // again, so that the next save stores the rows once more.
      layer_ = layer;
      if (pending && pending->Open) {
        pending->Finish(false);
        // The placeholder is added only when no other change is waiting, so repeated failures do
        // not pile up records in the one-record layer.
        if (TStaticSet* one = layer->GetData(); one && one->Active() && !one->UpdatesPending()) {
          one->Append();
          one->Post();
        }
      }
      return;
    }
    if (pending) pending->Finish(true);
  }

 protected:
  void DoFinalize() override {
    layer_ = nullptr;
    TBaseObject::DoFinalize();
  }

 private:
  bool saved_;
  Ptr<ILayer> layer_;
};

// Both finishers are held as one object in the document layer's context; finding it there tells
// that the events are already connected.
struct TFinishers : public TBaseObject {
  Ptr<TSignSaveFinisher> Saved = Make<TSignSaveFinisher>(true);
  Ptr<TSignSaveFinisher> Failed = Make<TSignSaveFinisher>(false);
};

// Called on every signing run. The first run connects the two finishers to the layer's events,
// later runs only give them the current joined layer again; connecting each time would end one
// save several times over.
void hookFinishers(ILayer& document, const Ptr<ILayer>& joined) {
  Ptr<IVariables> context = document.GetContextParams();
  if (!context) return;
  Ptr<TFinishers> f;
  if (context->Has(kFinisherVariable)) f = Query<TFinishers>(context->Value(kFinisherVariable).AsInterface());
  if (!f) {
    f = Make<TFinishers>();
    document.ConnectController("ПослеСохраненияИзменений", Ptr<IController>(f->Saved));
    document.ConnectController("ОшибкаСохраненияИзменений", Ptr<IController>(f->Failed));
    context->SetValue(kFinisherVariable, Variant(Ptr<IInterface>(static_cast<IInterface*>(f.get()))));
  }
  f->Saved->SetLayer(joined);
  f->Failed->SetLayer(joined);
}

// Builds the dataset over SignDocRecords in code: the fields, the sort order and a script of
// bracketed sections. With writes off there are no insert or update statements and no apply
// handler, so the dataset can only read.
Ptr<TStaticSet> recordsDataSet(const Ptr<TImplQueryManager>& qm, const std::string& pump, bool writes) {
  auto ds = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*ds, "ID");
  AddFieldToDataSet<TBlobField>(*ds, "DOCUMENTDATA");
  AddFieldToDataSet<TBlobField>(*ds, "SIGNDATA");
  AddFieldToDataSet<TIntegerField>(*ds, "FUID");
  AddFieldToDataSet<TIntegerField>(*ds, "DOCUMENTTYPE");
  AddFieldToDataSet<TIntegerField>(*ds, "STATE");
  AddFieldToDataSet<TIntegerField>(*ds, "BEGINSTATE");
  AddFieldToDataSet<TIntegerField>(*ds, "FLAG");
  AddFieldToDataSet<TIntegerField>(*ds, "SENDERID");
  // InsertSignToDB cuts the user name to this same length of 15; the two must change together.
  AddFieldToDataSet<TStringField>(*ds, "CREATERUSER", 15);
  AddFieldToDataSet<TIntegerField>(*ds, "UNIQUENUMBER");
  AddFieldToDataSet<TStringField>(*ds, "UUID", 50);
  ds->SetIndexFieldNames("FUID;UniqueNumber");
  ds->SetQueryManager(Ptr<IInterface>(static_cast<IInterface*>(static_cast<IDataLoader*>(qm.get()))));
  auto& script = ds->GetSQLScript();
  script.push_back("[PumpData]");
  script.push_back("{" + pump + "}");
  if (writes) {
    script.push_back("[Insertdata]");
    script.push_back(
        "{Insert into SignDocRecords(DocumentData, SignData, FUID,DocumentType, State, BeginState, Flag, SenderId, "
        "CreaterUser, UUID)Values(~DocumentData, ~SignData, ~FUID, ~DocumentType,~State, ~BeginState, ~Flag, "
        "~SenderID, ~CREATERUSER, ~UUID)}");
    script.push_back("[ModifyData]");
    // Flag is the only column an existing row may change; the document and signature bytes stay as
    // they were inserted.
    script.push_back("{update SignDocRecords set Flag = ~Flag where ID = ~ID}");
    // The handler holds its own reference, so the query manager lives at least as long as the
    // dataset that applies updates through it.
    Ptr<TImplQueryManager> keep = qm;
    ds->SetApplyUpdatesHandler([keep](TStaticSet& set) { ApplyScriptUpdates(set, *keep); });
  }
  // With cached updates a Post stays in memory. The rows reach the database only when
  // TLayerSaveCrypto runs during the save.
  ds->SetCachedUpdates(true);
  return ds;
}

// The values of one document in one run.
struct TDocValues {
  // "applies" tells that the jump has a settings row or the decider accepted the document; without
  // it the existing signatures are invalidated. "keep" prevents that when nothing is to be signed
  // or verified.
  bool applies = false, sign = false, verify = false, keep = false;
  // How many signatures are to be dealt with, counted from the latest record backwards.
  int count = 1;
};

}  // namespace

// ---------------------------------------------------------------------------
// Connection

std::string ParamValue(const TConnectParams& params, const std::string& name) {
  // Names are compared without regard to case. An absent name and an empty value both give an
  // empty string, so callers cannot tell them apart.
  for (const auto& [n, v] : params)
    if (SameText(n, name)) return v;
  return {};
}

namespace {
// Replaces the first entry of that name or appends one, so that a name set twice still has a
// single value.
void setParam(TConnectParams& params, const std::string& name, const std::string& value) {
  for (auto& [n, v] : params)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  params.emplace_back(name, value);
}
}  // namespace

// Turns an alias in Oracle form into separate driver, server and schema entries and leaves other
// aliases alone. A filled DriverName later makes ConnectToCryptoBase refuse the connection, as it
// opens Firebird only.
void CheckAliasName(TConnectParams& params) {
  std::string server, schema;
  if (!IsOracleStr(ParamValue(params, "AliasName"), server, schema)) return;
  setParam(params, "AliasName", "");
  setParam(params, "DriverName", "ORACLE");
  setParam(params, "SERVER NAME", server);
  setParam(params, "schema", UpperCase(schema));
}

// Collects the connection values from the workplace's settings. On failure the reason goes to
// error and the result is false; params may then be partly filled, so it must not be used.
bool GetConnectParamsToCryptoBase(IProject* project, TConnectParams& params, std::string& error) {
  Ptr<IDBTools> tools = ProjectDBTools(project);
  if (!tools) {
    error = "TCopyAttachFile.Perform: Не могу получить интерфейс IDBTools";
    return false;
  }
  params.clear();
  params.emplace_back("AliasName", tools->Setting(-1, kSettingCryptoAlias));
  // Done before the user and the password are added; it touches only the alias and the entries
  // made from it.
  CheckAliasName(params);
  params.emplace_back("UserName", tools->Setting(-1, kSettingCryptoUser));
  params.emplace_back("Password", tools->Setting(-1, kSettingCryptoPassword));
  Ptr<IDataBaseConnect> connect = ProjectDataBaseConnect(project);
  if (!connect) {
    error = "TCopyAttachFile.Perform: Не могу получить системный интерфейс подключения к БД: IDataBaseConnect";
    return false;
  }
  Ptr<IDBConnectInfo> info = connect->ConnectInfo();
  if (!info) {
    error = "TCopyAttachFile.Perform: Не могу получить системный интерфейс подключения к БД: IDBConnectInfo";
    return false;
  }
  // Only when no user name is set are both name and password taken from the main connection. A
  // user name set for the signature database keeps its own password, even an empty one.
  if (ParamValue(params, "UserName").empty()) {
    setParam(params, "UserName", info->UserName());
    setParam(params, "Password", info->Password());
    // The default password is the workplace's setting (shipped empty).
    if (ParamValue(params, "Password").empty())
      setParam(params, "Password", tools->Setting(-1, kSettingCryptoDefaultPassword));
  }
  return true;
}

// Writes the list as name=value items parted by commas. An item with a space, comma or quote is
// put in quotes, and its inner quotes are doubled: the pair A, x"y becomes "A=x""y".
// ParamsFromCommaText reads this form back.
std::string ParamsToCommaText(const TConnectParams& params) {
  std::string out;
  for (const auto& [n, v] : params) {
    std::string item = n + "=" + v;
    if (!out.empty()) out += ",";
    if (item.find_first_of(", \"") != std::string::npos) {
      out += '"';
      for (char c : item) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    } else {
      out += item;
    }
  }
  return out;
}

// The reverse of ParamsToCommaText. The text "A=x,y",B=1 gives A with the value x,y and B with the
// value 1, since a comma inside quotes does not end the item.
TConnectParams ParamsFromCommaText(const std::string& text) {
  TConnectParams out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // Two quotes in a row stand for one quote in the value; a single one ends the quoted
          // item.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      // With no further comma, find gives npos, and the minimum turns that into the end of the
      // text.
      const std::size_t end = std::min(text.find(',', i), text.size());
      item = text.substr(i, end - i);
      i = end;
    }
    if (i < text.size() && text[i] == ',') ++i;
    // Split at the first equals sign only, so a value may contain others: A=b=c gives the name A
    // and the value b=c. An item without the sign becomes a name with an empty value.
    const auto eq = item.find('=');
    if (eq == std::string::npos) out.emplace_back(item, "");
    else out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return out;
}

// Opens the database and proves it usable before returning true. Exceptions do not leave this
// function; they become the text in error. The query manager is handed out before the probe, so qm
// can be set although the result is false.
bool ConnectToCryptoBase(const std::string& commaText, Ptr<TImplQueryManager>& qm, std::string& error) {
  const TConnectParams params = ParamsFromCommaText(commaText);
  try {
    if (!ParamValue(params, "DriverName").empty())
      throw EDatabaseError("", "", "драйвер " + ParamValue(params, "DriverName") +
                                       " не поддерживается: база ЭЦП открывается только как база Firebird");
    const std::string alias = ParamValue(params, "AliasName");
    if (Trim(alias).empty()) throw EDatabaseError("", "", "не задан псевдоним базы ЭЦП");
    TDbSettings settings;
    // A relative file lies beside the main database, as the pool's do.
    settings.Database = DatabaseBesideMain(alias);
    settings.User = ParamValue(params, "UserName");
    settings.Password = ParamValue(params, "Password");
    auto db = Make<TDatabase>(settings);
    db->Open();
    qm = Make<TQueryManager>(db);
    // The condition matches no row, so nothing is read, yet the statement fails if the table is
    // missing.
    qm->ProcessQuery(true, "select count(*) from SignDocRecords where 1 = 0");
    if (!db->Connected()) {
      error = "Не смогли подключиться";
      return false;
    }
  } catch (const std::exception& e) {
    std::string message = e.what();
    // Nothing of the credentials reaches a message.
    for (const char* key : {"Password", "UserName"})
      if (std::string secret = ParamValue(params, key); secret.size() > 2)
        for (std::size_t at; (at = message.find(secret)) != std::string::npos;) message.replace(at, secret.size(), "***");
    error = "Ошибка подключения к БД ЭЦП :" + message;
    return false;
  }
  return true;
}

// Rows whose flag is 0 or 1 are the ones in force. A signing run sets the flag to 3 to invalidate
// a signature, which takes the row out of this query once it is saved.
Ptr<TStaticSet> GetInsertQuery(const Ptr<TImplQueryManager>& qm) {
  return recordsDataSet(qm, std::string(kRecordsPump) + " and Flag in (0,1)", true);
}

// A day has 1440 minutes, so 2/1440 of a day is two minutes: a moment of 12:00:00 covers 11:58:00
// to 12:02:00. The exponent in 2e0 makes the division a floating one; as integers it would give 0.
// No flag condition is added, so invalidated rows are found as well.
Ptr<TStaticSet> GetRecoveryQuery(const Ptr<TImplQueryManager>& qm) {
  // Firebird's form of the two-minute window around a moment given as
  // "dd.mm.yyyy hh:mm:ss".
  return recordsDataSet(qm,
                        std::string(kRecordsPump) +
                            "\n and CreateDate between cast(~CreateDate as timestamp) - 2e0/1440 and "
                            "cast(~CreateDate as timestamp) + 2e0/1440",
                        false);
}

namespace {

// The documents among ids (their FUIDs) that have records GetInsertQuery
// reads, found by one select over their range.
std::unordered_set<std::int64_t> documentsWithRecords(TImplQueryManager& qm, const std::vector<std::int64_t>& ids) {
  // The range can bring in documents nobody asked for: ids 5 and 900 also return 17 if it has
  // records. That does no harm, as the caller only looks up its own ids in the result.
  std::unordered_set<std::int64_t> out;
  if (ids.empty()) return out;
  const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
  // Collects the single FUID column straight into the set; the column descriptions are not needed.
  struct TSink : TImplQueryManager::TRowSink {
    std::unordered_set<std::int64_t>* out;
    void Columns(const std::vector<TDbColumn>&) override {}
    void Row(const std::vector<Variant>& row) override {
      if (!row.empty() && !row[0].IsClear()) out->insert(row[0].AsInt64());
    }
  } sink;
  sink.out = &out;
  qm.ResetParams();
  qm.CheckParamData("DocumentType", TDbFieldType::Integer, 4, Variant(kDocumentType));
  qm.CheckParamData("Lo", TDbFieldType::Integer, 8, Variant(static_cast<long long>(*lo)));
  qm.CheckParamData("Hi", TDbFieldType::Integer, 8, Variant(static_cast<long long>(*hi)));
  qm.ProcessQuery(
      "select distinct FUID from SignDocRecords where DocumentType = ? and FUID between ? and ? and Flag in (0,1)",
      sink);
  qm.ResetParams();
  return out;
}

}  // namespace

// Reads the signature and the document through the store, by the UUID of the current record. At
// the end of the dataset it returns false and leaves the outputs untouched; it does not move the
// cursor, so the caller steps to the next record.
bool GetSignFromDB(TStaticSet& records, TSignatureStore& store, std::string& signature, std::string& document,
                   bool recovery) {
  if (records.Eof()) return false;
  signature.clear();
  document.clear();
  std::string uuid = records.FieldByName("UUID")->AsString();
  if (recovery && uuid.find('#') != std::string::npos) uuid = "'" + uuid + "'";
  store.Read(uuid, document, signature);
  return true;
}

// Adds one signature row to the cached dataset; nothing is written to the database here. The
// document is stored beside the signature exactly as it was signed, so that later runs can align
// their export with it.
void InsertSignToDB(TStaticSet& records, const std::string& signature, const std::string& document,
                    std::int64_t documentId, const Variant& state, const std::string& layerAlias,
                    IController* sender) {
  (void)sender;
  // Asked for before Append, so a missing interface leaves no half-filled record in the dataset.
  Ptr<IDataBaseConnect> connect = ProjectDataBaseConnect(currentProject().get());
  if (!connect)
    throw EBaseException(kClassName, "saveSignToDB",
                         "Не могу получить системный интерфейс подключения к БД: IDataBaseConnect");
  records.Append();
  records.FieldByName("SIGNDATA")->SetValue(Variant(signature));
  records.FieldByName("DOCUMENTDATA")->SetValue(Variant(document));
  records.FieldByName("FUID")->SetValue(Variant(static_cast<long long>(documentId)));
  records.FieldByName("DOCUMENTTYPE")->SetValue(Variant(kDocumentType));
  records.FieldByName("STATE")->SetValue(state.IsClear() ? Variant::Null() : state);
  records.FieldByName("BEGINSTATE")->SetValue(Variant(0));
  // A flag of 1 is one of the two values GetInsertQuery selects, so the row counts as a signature
  // in force.
  records.FieldByName("FLAG")->SetValue(Variant(1));
  records.FieldByName("UUID")->SetValue(Variant(GenerateUUID()));
  records.FieldByName("SENDERID")->SetValue(Variant::Null());
  // Cut to the size of the CREATERUSER field made in recordsDataSet.
  records.FieldByName("CREATERUSER")->SetValue(Variant(connect->UserName().substr(0, 15)));
  records.Post();
  if (saveXmlOn()) writeDebugFile("EDS_DebugSign_" + layerAlias + ".xml", utf8(document));
}

// ---------------------------------------------------------------------------
// Signed text

void TSaveXMLforSign::Perform(IParamValues* params) {
  // Connected to the export event of the synchronization manager. It strips the excluded
  // attributes from the exported tree and keeps the result in text_, where the signing run fetches
  // it after ExportData returns.
  CheckRequiredParams("TSaveXMLforSign", params, {"ХМЛДокумент"});
  Ptr<IXmlDocument> doc = params->AsItf<IXmlDocument>("ХМЛДокумент");
  if (!doc) throw EBaseException("TSaveXMLforSign", "Perform", "нет документа ХМЛДокумент");
  // Every attribute of an excluded name, wherever it stands (the tree is
  // walked, so no name is read as an expression).
  const std::vector<std::string> excluded = excludedFields();
  if (!excluded.empty()) {
    std::vector<Ptr<IXmlElement>> stack;
    if (Ptr<IXmlElement> root = doc->DocumentElement()) stack.push_back(root);
    // An explicit stack replaces recursion. The order in which elements are visited does not
    // matter, since each is only stripped of attributes.
    while (!stack.empty()) {
      Ptr<IXmlElement> e = stack.back();
      stack.pop_back();
      for (const std::string& name : excluded)
        while (e->HasAttribute(name)) e->RemoveAttribute(name);
      for (const Ptr<IXmlElement>& child : e->ChildElements()) stack.push_back(child);
    }
  }
  text_ = formatted(doc);
}

// Brings a fresh export into the shape of the stored signed text, so that only real changes of the
// data make the signature fail. Objects are paired by position. Attribute values come from the
// working text, their order from the stored one, and excluded attributes are copied back from the
// stored text.
std::string CastDocStream(const std::string& working, const std::string& stored, const std::string& layerAlias) {
  Ptr<IXmlDocument> a = NewXmlDocument(), b = NewXmlDocument();
  // If either text does not parse, the working text goes back unchanged and the verification
  // decides on it as it is.
  if (!a->LoadXML(working) || !b->LoadXML(stored)) return working;
  const std::vector<std::string> excluded = excludedFields();
  const auto isExcluded = [&](const std::string& name) {
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) { return SameText(e, name); });
  };
  const std::vector<Ptr<IXmlNode>> objectsA = a->SelectNodes("//Объект"), objectsB = b->SelectNodes("//Объект");
  // Objects beyond the shorter of the two lists are left alone, so an added or removed object
  // still shows as a difference.
  for (std::size_t i = 0; i < objectsA.size() && i < objectsB.size(); ++i) {
    Ptr<IXmlElement> ea = Query<IXmlElement>(objectsA[i]), eb = Query<IXmlElement>(objectsB[i]);
    if (!ea || !eb) continue;
    for (int k = 0; k < eb->AttributeCount(); ++k) {
      const std::string name = eb->AttributeName(k);
      if (ea->HasAttribute(name)) {
        // Removing and setting the attribute again moves it to the end. Working b=2 a=1 against
        // stored a=1 b=1 becomes first b=2 a=1, then a=1 b=2: the stored order with the working
        // values.
        const std::string value = ea->GetAttribute(name);
        ea->RemoveAttribute(name);
        ea->SetAttribute(name, value);
      } else if (isExcluded(name)) {
        // An attribute found only in the stored text is copied only if its name is excluded. Any
        // other one stays missing, as its loss is a change of the document.
        ea->SetAttribute(name, eb->AttributeValue(k));
      }
    }
  }
  Ptr<IXmlElement> rootB = b->DocumentElement(), rootA = a->DocumentElement();
  // The stored version attribute wins, so a differing version on the root element does not by
  // itself break an old signature.
  if (rootA && rootB && rootB->HasAttribute("ВерсияСинхронизатора"))
    rootA->SetAttribute("ВерсияСинхронизатора", rootB->GetAttribute("ВерсияСинхронизатора"));
  const std::string out = formatted(a);
  if (saveXmlOn()) writeDebugFile("EDS_Debug_" + layerAlias + ".xml", out);
  return out;
}

// ---------------------------------------------------------------------------
// The signing run

namespace {

// The signing controllers connected per scheme name and layer alias (both
// upper case).
std::map<std::pair<std::string, std::string>, Ptr<IController>>& knownSigning() {
  // The map is created on first use and not destroyed, so no controller in it is released by
  // static destructors at program exit.
  static auto* known = new std::map<std::pair<std::string, std::string>, Ptr<IController>>;
  return *known;
}

// Marks the scheme object as hooked; false when it was already.
bool markHooked(IStateWorkflow& scheme) {
  auto* own = dynamic_cast<TStateWorkflow*>(&scheme);
  // The literal is split because a hex escape takes all hex digits that follow, and the letters e
  // and d are such digits. A scheme of another class carries no mark and is reported as not yet
  // hooked on every call.
  return !own || own->MarkSetUp("\x01" "eds");
}

// Connects the controller to the check event of every jump of the scheme. From then on a jump
// calls the signing run with the jump and its documents as parameters.
void hookJumps(IStateWorkflow& scheme, const Ptr<IController>& controller) {
  Ptr<IList> jumps = scheme.GetJumps();
  for (int i = 0; jumps && i < jumps->Count(); ++i)
    if (Ptr<IEventedObject> j = Query<IEventedObject>(jumps->Get(i).AsInterface()))
      j->ConnectController(kJumpCommandCheckEvent, controller);
}

}  // namespace

Ptr<TDoSignDocument> SharedSignDocument() {
  // One object for the whole program, so that grid commands and jumps use the same database
  // connection.
  static Ptr<TDoSignDocument>* shared = new Ptr<TDoSignDocument>(Make<TDoSignDocument>());
  return *shared;
}

// Does nothing once connected. The reason of a failure stays in error_, from where the signing run
// takes the text of its exception.
void TDoSignDocument::Connect() {
  if (connected_) return;
  error_.clear();
  if (!GetConnectParamsToCryptoBase(currentProject().get(), params_, error_)) return;
  Ptr<TImplQueryManager> qm;
  const bool ok = ConnectToCryptoBase(ParamsToCommaText(params_), qm, error_);
  if (qm) qm_ = qm;
  connected_ = ok;
}

// Forgets the hooked schemes as well as the connection. With the query manager gone the next
// signing run connects again, but new scheme objects are hooked only after
// TConnectNotadexToWorkflow has run again.
void TDoSignDocument::Disconnect() {
  knownSigning().clear();
  if (qm_) qm_->Finalize();
  qm_ = nullptr;
  connected_ = false;
  error_.clear();
  params_.clear();
}

void TDoSignDocument::DoFinalize() {
  qm_ = nullptr;
  TBaseObject::DoFinalize();
}

// Runs in two modes. A jump passes its documents and finds what to do in the settings layer; a
// grid command passes the layer and the switches, and works on the selected records. Both then
// share one loop: decide, sign or verify, or invalidate, and set the status. Failed checks go to
// the jump's context in the first mode and to a report window in the second.
void TDoSignDocument::Perform(IParamValues* params) {
  const bool jumpMode = params->CheckValue(kWfJumpParam);
  Ptr<ILayer> layer;
  Ptr<IJump> jump;
  Ptr<IList> contexts;
  std::vector<std::string> ids;
  bool runSign = false, runVerify = false;
  if (jumpMode) {
    CheckRequiredParams(kClassName, params, {kWfDocumentsParam});
    contexts = params->AsItf<IList>(kWfDocumentsParam);
    jump = params->Get_Value(kWfJumpParam).AsItf<IJump>();
    // A jump without documents ends quietly, while a grid command without a selection is an error
    // further down.
    if (!contexts || contexts->Count() == 0) return;
    Ptr<IDocContext> first = contexts->Get(0).AsItf<IDocContext>();
    // The layer is taken from the first document and used for all of them; a later document whose
    // ID is not found in it is skipped.
    Ptr<TRecordAdapter> doc = first ? Query<TRecordAdapter>(first->GetDocument()) : nullptr;
    if (!doc || !doc->Get_SourceObject())
      throw EBaseException(kClassName, "Perform", "документ перехода не является записью слоя");
    layer = Ptr<ILayer>(doc->Get_SourceObject());
  } else {
    CheckRequiredParams(kClassName, params, {"Грид", "Слой"});
    layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
    runSign = entryTrue(params, "Подписать");
    runVerify = entryTrue(params, "Проверить");
    Ptr<IParamValues> bag = NewParams({{"Грид", params->Get_Value("Грид")},
                                       {"Слой", params->Get_Value("Слой")},
                                       {"Поля", Variant("ID")},
                                       {"РазделительСтрок", Variant(",")}});
    CreateController("Платформа.Слои.Грид.ПолучитьЗначенияПолейПоВыделеннымДокументам")->Perform(bag.get());
    const std::string list = bag->CheckValue("результат") ? bag->Get_Value("результат").AsString() : std::string();
    if (Trim(list).empty()) throw Exception("TDoSignDocument: Пустой ID документа");
    for (const std::string& item : Split(list, ',')) {
      if (Trim(item).empty()) throw Exception("TDoSignDocument: Пустой ID документа");
      ids.push_back(Trim(item));
    }
  }
  // Optional: a controller that may overrule the settings for each document.
  // TDoSignDocumentWithDecider puts it into the parameters.
  Ptr<IController> decider =
      params->CheckValue("Решатель") ? params->Get_Value("Решатель").AsItf<IController>() : nullptr;
  const std::string alias = layer->GetAlias();
  TStaticSet& data = *layer->GetData();
  TField* crypto = data.FieldByName("CRYPTOSTATUS");
  // This column is added by TConnectNotadexToWorkflow, so a jump run needs that controller to have
  // prepared the layer. Grid runs do not use it.
  TField* checkInfo = jumpMode ? data.FieldByName(kCheckInfoField) : nullptr;

  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException(kClassName, "Perform", "нет менеджера слоёв");
  // Made only for the first document that needs it, and declared before the guard so that it still
  // exists when the guard finishes it.
  std::unique_ptr<TDocumentSigner> signer;
  bool signerStarted = false;

  // The guard: the view, the update and "ReadOnly" come back however the
  // run ends; a started signer is finished.
  TStaticSet* descriptionData = layer->GetDescription() ? layer->GetDescription()->GetData() : nullptr;
  auto setReadOnly = [&](int value) {
    if (!descriptionData || !descriptionData->Active()) return;
    TField* f = descriptionData->FindField("ReadOnly");
    if (!f) return;
    descriptionData->Edit();
    SetStoredValue(*f, Variant(value));
    descriptionData->Post();
  };
  setReadOnly(1);
  data.BeginUpdate();
  data.PushView();
  struct TGuard {
    std::function<void()> fn;
    ~TGuard() {
      // The destructor may run while another exception is on its way; letting a second one out
      // would end the program.
      try {
        fn();
      } catch (...) {
      }
    }
  } guard{[&] {
    // Undone in the reverse order of the set-up above. The lambda captures by reference, so it
    // also sees a signer that was created later in the run.
    data.PopView();
    data.EndUpdate();
    setReadOnly(0);
    if (signer && signerStarted) signer->Finish();
  }};
  data.ResetView(vrAll);

  // Exactly one of the two is created: settings for a jump, report for a grid command. The later
  // tests for null tell the modes apart by it.
  Ptr<ILayer> settings, report;
  if (jumpMode) {
    manager->CreateLayer(Variant(kSettingsLayer), settings);
    settings->Open(nullptr, true);
  } else {
    manager->CreateLayer(Variant(kReportLayer), report);
    report->Open(nullptr, false);
  }

  // The export of one document as the signed text.
  Ptr<ISynchronizationManager> exporter;
  if (!ObjectFactory().CreateObjectGetItf(kSynchronizationManagerName, exporter))
    throw Exception(std::string("нет менеджера синхронизации ") + kSynchronizationManagerName);
  exporter->ConnectController("ПолучитьСписокПолей", CreateController(kFieldListControllerName));
  exporter->ConnectController("ПолучитьСписокПолей", Ptr<IController>(Make<TAppendSystemFieldsForExport>(0)));
  exporter->ConnectController("ОбработатьСсылку", CreateController(kLinkDataControllerName));
  Ptr<IController> rootName = CreateController(kRootNameControllerName);
  // Gives "Документ" as the name of the root element and then lets the regular handler run on the
  // same parameters. Requests for other parameters are passed over; one without a parameter name
  // is treated as a request for the root name.
  struct TRootName : TBaseObject, IController {
    Ptr<IController> inner;
    void Perform(IParamValues* p) override {
      if (p->CheckValue("ИмяПараметра") && p->Get_Value("ИмяПараметра").AsString() != "ИмяКорневогоЭлемента") return;
      p->SetAsString("ИмяКорневогоЭлемента", "Документ");
      inner->Perform(p);
    }
  };
  auto root = Make<TRootName>();
  root->inner = rootName;
  exporter->ConnectController("ПолучениеПараметра", Ptr<IController>(root));
  auto saver = Make<TSaveXMLforSign>();
  exporter->ConnectController("ЭкспортХМЛДокумента", Ptr<IController>(saver));
  // Every document of the run is exported with these handlers and
  // options: what the export finds for itself serves them all.
  Ptr<TSynchronizationManager> keeping = Query<TSynchronizationManager>(exporter);
  if (keeping) keeping->KeepSetUp(true);
  // Clears the handlers from the exporter however the run ends, after switching off the kept
  // set-up that relied on them.
  struct TExporterClear {
    Ptr<ISynchronizationManager> m;
    Ptr<TSynchronizationManager> keeping;
    ~TExporterClear() {
      if (keeping) keeping->KeepSetUp(false);
      if (m) m->ClearConnectionPoints();
    }
  } exporterClear{exporter, keeping};

  Ptr<TDoSignDocument> shared = SharedSignDocument();
  // The database is attached by the first run that gets here. A run that finds a query manager
  // does not try again, and a connection that failed stops it with the saved reason.
  if (!shared->QueryManager()) shared->Connect();
  if (!shared->Connected()) throw Exception(shared->ConnectError());
  auto store = Make<TSignatureStore>();
  store->Bind(shared->QueryManager());

  // The one-record layer joined to the document layer.
  Ptr<IParamValues> joinBag = NewParams({{"АлиасСлоя", Variant(kOneRecordLayer)},
                                         {"Заголовок", itf(layer.get())},
                                         {"СоздатьСлой", Variant(true)}});
  CreateController("Платформа.Слои.ДобавитьСлойВОбъединенные")->Perform(joinBag.get());
  Ptr<ILayer> oneRecord = joinBag->Get_Value("Слой").AsItf<ILayer>();
  if (!oneRecord) throw EBaseException(kClassName, "Perform", "не создан слой " + std::string(kOneRecordLayer));
  // Only a newly created joined layer gets the save handler and the placeholder record. The record
  // gives the layer a pending change, so that saving it calls TLayerSaveCrypto.
  if (entryTrue(joinBag.get(), "СозданСлой")) {
    oneRecord->ConnectController("ДоСохраненияИзменений", CreateController(kSaveCrypto));
    oneRecord->OpenEmpty();
    TStaticSet* one = oneRecord->GetData();
    one->Append();
    one->Post();
  }
  hookFinishers(*layer, oneRecord);
  Ptr<IVariables> joinedContext = oneRecord->GetContextParams();
  // The joined layer lives across several runs before a save. The store first put into its context
  // is the one used from then on, because the save handler looks for it there.
  if (!joinedContext->Has(kStoreVariable))
    joinedContext->SetValue(kStoreVariable, Variant(Ptr<IInterface>(static_cast<IInterface*>(store.get()))));
  else if (Ptr<TSignatureStore> kept = Query<TSignatureStore>(joinedContext->Value(kStoreVariable).AsInterface()))
    store = kept;

  // The documents' records by ID, read from the whole view once: a
  // document is found at its record, not by a search of the layer.
  TField* idField = data.FindField("ID");
  std::unordered_map<std::int64_t, TRecordBuffer> recordOf;
  bool recordsRead = false;
  // Places the layer's cursor on a document. The remembered buffer is checked again before use,
  // since the records may have changed after the map was built; if it no longer holds this ID, the
  // ordinary search takes over.
  const auto locateId = [&](std::int64_t id) {
    data.SetFiltered(false);
    if (idField && idField->Sector()) {
      if (!recordsRead) {
        recordsRead = true;
        const TRecordBuffer* bufs = data.VisibleBuffers();
        for (int i = 0, n = data.VisibleCount(); i < n; ++i)
          if (!idField->Sector()->BufIsNull(bufs[i]))
            recordOf.emplace(idField->GetBufValue(bufs[i]).AsInt64(), bufs[i]);
      }
      const auto it = recordOf.find(id);
      if (it != recordOf.end() && data.Relation().BufferInUse(it->second) &&
          !idField->Sector()->BufIsNull(it->second) && idField->GetBufValue(it->second).AsInt64() == id &&
          data.GotoBookmark(it->second))
        return true;
    }
    return data.Locate("ID", Variant(static_cast<long long>(id)));
  };

  // Which documents have records at all, asked once for the run: the
  // records of a document without any are not selected one by one.
  const int documentCount = jumpMode ? contexts->Count() : static_cast<int>(ids.size());
  std::unordered_set<std::int64_t> withRecords;
  // With a single document the extra select would save nothing, so its records are simply read.
  const bool recordsKnown = documentCount > 1;
  if (recordsKnown) {
    std::vector<std::int64_t> fuids;
    fuids.reserve(static_cast<std::size_t>(documentCount));
    for (int n = 0; n < documentCount; ++n) {
      if (jumpMode) {
        Ptr<IDocContext> c = contexts->Get(n).AsItf<IDocContext>();
        Ptr<TRecordAdapter> r = c ? Query<TRecordAdapter>(c->GetDocument()) : nullptr;
        const Variant v = r ? r->Get_AttributeValue("ID") : Variant();
        if (!v.IsClear()) fuids.push_back(v.AsInt64());
      } else {
        // An ID that is not a number is left out here, and the main loop skips it in the same way.
        try {
          fuids.push_back(std::stoll(ids[static_cast<std::size_t>(n)]));
        } catch (...) {
        }
      }
    }
    withRecords = documentsWithRecords(*shared->QueryManager(), fuids);
  }

  TDocValues values, jumpValues;
  bool jumpValuesRead = false;
  values.sign = runSign;
  values.verify = runVerify;
  const int documents = documentCount;
  for (int n = 0; n < documents; ++n) {
    int status = crypto->IsNull() ? 0 : static_cast<int>(crypto->AsVariant().AsInt64());
    Ptr<IStatefulDocument> document;
    Ptr<IDocContext> context;
    std::int64_t id = 0;
    if (jumpMode) {
      context = contexts->Get(n).AsItf<IDocContext>();
      if (!context) continue;
      document = context->GetDocument();
      Ptr<TRecordAdapter> record = Query<TRecordAdapter>(document);
      const Variant idValue = record ? record->Get_AttributeValue("ID") : Variant();
      if (idValue.IsClear()) continue;
      id = idValue.AsInt64();
      if (!locateId(id)) continue;
      status = crypto->IsNull() ? 0 : static_cast<int>(crypto->AsVariant().AsInt64());
      // The settings of the jump: the same layer and jump for every
      // document of the run, so its row is looked for once.
      if (!jumpValuesRead) {
        jumpValuesRead = true;
        Ptr<IState> from = jump ? jump->GetStartState() : nullptr;
        Ptr<IState> to = jump ? jump->GetFinalState() : nullptr;
        TStaticSet* s = settings->GetData();
        // A missing state is looked up as -1, and a missing jump as an empty name. If no row
        // matches, applies stays false and the jump invalidates the existing signatures unless the
        // decider says otherwise.
        const std::vector<Variant> key = {Variant(alias), Variant(jump ? jump->GetName() : std::string()),
                                          Variant(from ? from->Code() : -1), Variant(to ? to->Code() : -1)};
        if (s->Active() && s->Locate("АлиасСлоя;ИмяПерехода;ИДНачальногоСостояния;ИДКонечногоСостояния", key)) {
          jumpValues.applies = true;
          jumpValues.sign = settingInt(*s, "ПодписыватьВКвилле") != 0;
          jumpValues.verify = settingInt(*s, "Проверять") != 0;
          jumpValues.count = settingInt(*s, "СколькоПроверять");
          jumpValues.keep = settingInt(*s, "НеСбрасывать") != 0;
        }
        // An unset count means one signature.
        if (jumpValues.count == 0) jumpValues.count = 1;
      }
      // Copied anew for each document of the jump, so what the decider changes for one does not
      // carry over to the next.
      values = jumpValues;
    } else {
      values.applies = true;
      long long wanted = 0;
      try {
        wanted = std::stoll(ids[static_cast<std::size_t>(n)]);
      } catch (...) {
        continue;
      }
      if (!locateId(wanted)) continue;
      id = wanted;
      document = GetStatefulDocumentForLayer(layer, nullptr);
    }
    if (decider) {
      Ptr<IParamValues> bag = NewParams({{"Документ", itf(document.get())},
                                         {"Переход", jump ? itf(jump.get()) : Variant()},
                                         {"Конфигурация", settings ? itf(settings.get()) : Variant()},
                                         {"ПереходЕстьВКонфигурации", Variant(values.applies)}});
      decider->Perform(bag.get());
      // The decider's answers count only when its result is true, and then only those it has
      // filled in; the rest keep their former values.
      if (entryTrue(bag.get(), "Результат")) {
        values.applies = true;
        if (bag->CheckValue("ПодписыватьВКвилле")) values.sign = bag->Get_Value("ПодписыватьВКвилле").AsBool();
        if (bag->CheckValue("Проверять")) values.verify = bag->Get_Value("Проверять").AsBool();
        if (bag->CheckValue("СколькоПроверять")) values.count = bag->Get_Value("СколькоПроверять").AsInt();
        if (bag->CheckValue("НеСбрасывать")) values.keep = bag->Get_Value("НеСбрасывать").AsBool();
      }
    }
    // The document's record dataset, registered with the joined layer.
    Ptr<TStaticSet> records = GetInsertQuery(shared->QueryManager());
    records->GetSQLParams()->Set_Value("FUID", Variant(std::to_string(id)));
    if (!recordsKnown || withRecords.count(id)) {
      records->Open();
    } else {
      // Nothing to read: opened empty, its statements kept for the save.
      const Ptr<IInterface> loader = records->QueryManager();
      records->SetQueryManager(nullptr);
      records->Open();
      records->SetQueryManager(loader);
    }
    // The name is just the number of variables so far: with two already in the context it is "2".
    // The save handler finds these datasets by the type of the value, not by name.
    joinedContext->SetValue(std::to_string(joinedContext->Count()),
                            Variant(Ptr<IInterface>(static_cast<IInterface*>(
                                Make<TDataSetAdapter>(records, true).get()))));
    // A document that is signed is verified too, including the signature just made.
    if (values.sign) values.verify = true;
    std::string checkText;
    const auto locateDocument = [&] { locateId(id); };

    if (values.applies && (values.verify || values.sign)) {
      if (!signer || !signerStarted) {
        if (!shared->Connected()) throw Exception(shared->ConnectError());
        signer = std::make_unique<TDocumentSigner>();
        Ptr<IProject> project = currentProject();
        signer->SetTrustedCertificates(Trim(toolsSetting(project.get(), kSettingTrustedCertificates)));
        signerStarted = signer->Start();
        // The parameters set for the current user come first, the general ones serve when these
        // are blank. A refusal of them is logged and does not stop the run.
        std::string userParams;
        if (project && project->RightInfo())
          userParams = toolsSetting(project.get(), kSettingUserCryptoParams, project->RightInfo()->UserID());
        if (Trim(userParams).empty()) userParams = toolsSetting(project.get(), kSettingUserCryptoParams);
        if (!Trim(userParams).empty() && !signer->SetUserParams(userParams))
          LogEvent("TDoSignDocument: " + signer->LastError(), llError);
      }
      // The document's record alone (no filter of the whole layer).
      locateDocument();
      // Empties the saver first, so that the text of the previous document cannot be taken for
      // this one.
      saver->Clear();
      exporter->ExportData(NewParams({{"Слой", itf(layer.get())},
                                      {"ТипЭкспорта", Variant(0)},
                                      {"ОстановитьсяНаОшибку", Variant(1)},
                                      {"ТолькоТекущаяЗапись", Variant(1)}})
                               .get());
      std::string working = saver->Text();
      std::string docStream = cp1251(working), sigStream;
      // The export may have moved the cursor, and the code below reads the current record of the
      // layer.
      locateDocument();
      // A grid command signs once. When verifying it checks one signature, or all records if
      // either of the multi-signature properties is set.
      if (!jumpMode) {
        if (values.sign) values.count = 1;
        else if (propertyInt("Платформа.МультиЭЦП") + propertyInt("Платформа.МультиЭЦП_Проверка") < 1) values.count = 1;
        else values.count = records->RecordCount();
      }
      // Picks the first of the last count records. With 5 records and a count of 2, verifying
      // starts at 5 - 2 + 1 = 4 and checks rows 4 and 5. When signing it starts at 5: row 5 is
      // checked, and the second pass finds no record and adds the new signature. A result below 1
      // becomes 1.
      int start = records->RecordCount() - values.count + 1 + (values.sign ? 1 : 0);
      if (start < 1) start = 1;
      records->First();
      for (int row = 1; row < start && !records->Eof(); ++row) records->Next();
      bool allValid = true;
      int result = 1;
      for (int i = 1; i <= values.count; ++i) {
        std::string information;
        // After the first failure the remaining passes only report that they were not looked at,
        // so no new signature is put on top of a bad one.
        if (allValid) {
          bool missing = false;
          std::string storedDoc, storedSig;
          if (GetSignFromDB(*records, *store, storedSig, storedDoc)) {
            sigStream = storedSig;
            // What gets verified is the present content of the document in the stored shape, not
            // the stored copy itself. A changed value therefore makes the old signature fail.
            working = CastDocStream(working, utf8(storedDoc), alias);
            docStream = cp1251(working);
          } else if (values.sign && i == values.count) {
            // Reached on the last pass only, when the stored records have run out, so earlier
            // signatures have been checked by then. If the last pass still finds a record, that
            // one is verified and nothing is signed.
            if (signer->Sign(docStream, sigStream)) {
              const Variant state = data.FieldByName("DocStateRef")->AsVariant();
              InsertSignToDB(*records, sigStream, docStream, id, state, alias, this);
            } else {
              missing = true;
              information = "Подпись не создана: " + signer->LastError();
            }
          } else {
            missing = true;
            information = "В крипто базе нет данных по документу";
          }
          if (!missing) {
            std::string verifierInfo;
            if (signer->Verify(docStream, sigStream, verifierInfo)) {
              result = 1;
              // A status of 10 marks a correct signature and 12 a failed or missing one;
              // TLayerEDSGetImageIndex picks its image by these values.
              status = 10;
              information = verifierInfo;
            } else {
              allValid = false;
              result = 3;
              status = 12;
              information = verifierInfo;
            }
          } else {
            allValid = false;
            result = 3;
            status = 12;
          }
        } else {
          information = "Не рассматривалась";
        }
        if (report) {
          TStaticSet* r = report->GetData();
          r->Append();
          SetStoredValue(*r->FieldByName("Информация"), Variant(information));
          SetStoredValue(*r->FieldByName("НомерДокумента"), Variant(static_cast<long long>(id)));
          if (TField* nk = data.FindField("NaturalKey")) SetStoredValue(*r->FieldByName("НатуральныйКлюч"), nk->AsVariant());
          SetStoredValue(*r->FieldByName("ControlResult"), Variant(result));
          if (result > 1) SetStoredValue(*r->FieldByName("ControlMessage"), Variant(information));
          r->Post();
          // Report rows are for display only; marked unmodified, they do not count as changes to
          // be saved.
          r->SetUpdateStatus(usUnmodified);
        }
        // A single check gives its bare text, several give numbered lines such as "1. ..." and "2.
        // ...".
        if (values.count < 2) checkText = information;
        else checkText += std::to_string(i) + ". " + information + "\r\n";
        sigStream.clear();
        if (!records->Eof()) records->Next();
      }
      if (!allValid && jumpMode && context) context->AddError("Некорректная ЭЦП: \r\n" + checkText, false, 1);
    }
    if (!values.applies || (!values.keep && !values.verify && !values.sign)) {
      status = 0;
      // Invalidation: each signature in force gets the flag 3. The edits stay in the cached
      // dataset and are written by its update statement on save, so a save that fails leaves the
      // database as it was.
      const int rows = records->RecordCount();
      for (records->First(); !records->Eof(); records->Next()) {
        records->Edit();
        records->FieldByName("FLAG")->SetValue(Variant(3));
        records->Post();
      }
      locateDocument();
      data.Edit();
      // A null status is also written as 0, so the field holds a definite value afterwards.
      if (crypto->IsNull() || crypto->AsVariant().AsInt64() != 0) SetStoredValue(*crypto, Variant(0));
      if (jumpMode)
        SetStoredValue(*checkInfo, Variant("Инвалидация ЭЦП: сброшено " + std::to_string(rows) + " подписей"));
      data.Post();
    }
    if (values.applies && (values.verify || values.sign)) {
      locateDocument();
      const int now = crypto->IsNull() ? 0 : static_cast<int>(crypto->AsVariant().AsInt64());
      // A mere verification that confirms the known status leaves the record untouched, so the
      // document does not become modified. Signing always edits it, which gives the document layer
      // a change to save along with the new signature.
      if (values.sign || now != status || (jumpMode && !checkText.empty())) {
        data.Edit();
        SetStoredValue(*crypto, Variant(status));
        // Cut to 2048, the size TConnectNotadexToWorkflow gives this column.
        if (jumpMode && !checkText.empty()) SetStoredValue(*checkInfo, Variant(checkText.substr(0, 2048)));
        data.Post();
      }
    }
  }
  if (report) {
    CreateController("Платформа.ПоказатьСправочникМодально")
        ->Perform(NewParams({{"Слой", itf(report.get())},
                             {"Заголовок", Variant("Проверка электронной подписи")},
                             {"Контрольная", Variant(true)}})
                      .get());
    // A run without screens answers the window for the user: the report's
    // rows go to the project's output.
    if (!Query<IModalRunner>(Dialogs()))
      if (Ptr<IOutputWindow> out = ProjectOutput(currentProject().get())) {
        TStaticSet* r = report->GetData();
        const auto text = [&](const char* field) {
          TField* f = r->FindField(field);
          std::string t = f && !f->IsNull() ? f->AsString() : std::string();
          // Line breaks and tabs become spaces, so each report row takes one line of the output.
          for (char& c : t)
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
          return t;
        };
        out->BeginOutput();
        out->ShowOutput();
        out->AppendText("Проверка электронной подписи: " + std::to_string(r->RecordCount()) + "\n");
        for (r->First(); !r->Eof(); r->Next())
          out->AppendText("  " + text("НатуральныйКлюч") + " (ID " + text("НомерДокумента") + "): " +
                          text("ControlResult") + " " + text("Информация") + "\n");
      }
  }
}

void TDoSignDocumentWithDecider::Perform(IParamValues* params) {
  // The decider travels as an entry of the caller's own parameters; the shared controller does all
  // the work and the shared connection is used.
  params->Set_Value("Решатель", Variant(Ptr<IInterface>(static_cast<IInterface*>(decider_.get()))));
  SharedSignDocument()->Perform(params);
}

void TDoSignDocumentWithDecider::DoFinalize() {
  decider_ = nullptr;
  TBaseObject::DoFinalize();
}


// Hooks a scheme object made after TConnectNotadexToWorkflow has run for the same scheme name and
// layer alias. Pairs that were not registered are left alone.
void ConnectKnownSigning(const Ptr<IStateWorkflow>& scheme, const std::string& alias) {
  if (!scheme || knownSigning().empty()) return;
  auto it = knownSigning().find({UpperCase(scheme->GetName()), UpperCase(alias)});
  // The mark is set last in this test, so a scheme without a known controller stays unmarked and
  // can still be hooked later.
  if (it == knownSigning().end() || !markHooked(*scheme)) return;
  hookJumps(*scheme, it->second);
}

// Prepares a layer and its scheme for signing: adds the information column, chooses the
// controller, remembers it by scheme name and alias, and hooks the jumps.
void TConnectNotadexToWorkflow::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectNotadexToWorkflow", params, {"СхемаСостояний", "Слой"});
  if (IsKelv()) return;
  Ptr<IStateWorkflow> scheme = ItfCast<IStateWorkflow>(params->Get_Value("СхемаСостояний"), "IStateWorkflow");
  Ptr<ILayer> layer = ItfCast<ILayer>(params->Get_Value("Слой"), "ILayer");
  if (TStaticSet* data = layer->GetData(); data && !data->FindField(kCheckInfoField))
    AddFieldToDataSet<TStringField>(*data, kCheckInfoField, 2048);
  // The signature database is attached by the first run that signs or
  // verifies (TDoSignDocument::Perform), not here: a command that only
  // reads or edits the layer never needs it, and a failed attach gives
  // the same message at that run.
  Ptr<TDoSignDocument> shared = SharedSignDocument();
  Ptr<IController> controller(shared);
  // A decider is given by controller name. A blank name leaves the shared controller in place, so
  // the settings layer alone decides.
  if (params->CheckValue("Решатель")) {
    const Variant v = params->Get_Value("Решатель");
    const std::string name = v.IsClear() ? std::string() : Trim(v.AsString());
    if (!name.empty()) controller = Make<TDoSignDocumentWithDecider>(CreateController(name));
  }
  // Stored even if this scheme object is hooked already. That object keeps the controller it has,
  // and the new one serves objects hooked afterwards.
  knownSigning()[{UpperCase(scheme->GetName()), UpperCase(layer->GetAlias())}] = controller;
  if (markHooked(*scheme)) hookJumps(*scheme, controller);
}

// ---------------------------------------------------------------------------
// Storing the pending rows

void TLayerSaveCrypto::Perform(IParamValues* params) {
  // Runs before the joined layer saves its changes. It sends the waiting signature rows to the
  // database within a bracket left open, and TSignSaveFinisher closes that bracket once the
  // document's own save is known to have worked or failed.
  Ptr<ILayer> layer = params->Get_Value("Слой").AsItf<ILayer>();
  if (!layer) return;
  Ptr<IVariables> context = layer->GetContextParams();
  Ptr<TSignatureStore> store =
      context->Has(kStoreVariable) ? Query<TSignatureStore>(context->Value(kStoreVariable).AsInterface()) : nullptr;
  std::vector<Ptr<TStaticSet>> sets;
  // The context also holds the store and the pending object, so the record datasets are picked out
  // by their adapter type.
  for (int i = 0; i < context->Count(); ++i) {
    const Variant v = context->ValueAt(i);
    if (!v.IsInterface()) continue;
    if (Ptr<TDataSetAdapter> a = Query<TDataSetAdapter>(v.AsInterface()); a && a->DataSet())
      sets.push_back(Ptr<TStaticSet>(a->DataSet()));
  }
  if (!sets.empty() && store && store->QueryManager()) {
    Ptr<TImplQueryManager> qm = store->QueryManager();
    Ptr<TPendingSignatures> pending;
    if (context->Has(kPendingVariable))
      pending = Query<TPendingSignatures>(context->Value(kPendingVariable).AsInterface());
    if (!pending) {
      pending = Make<TPendingSignatures>();
      context->SetValue(kPendingVariable, Variant(Ptr<IInterface>(static_cast<IInterface*>(pending.get()))));
    }
    // The bracket stays open until the document's save has ended.
    if (!pending->Open) {
      qm->BeginUpdates();
      pending->Open = true;
      pending->Qm = qm;
    }
    try {
      for (const Ptr<TStaticSet>& set : sets) {
        if (!set->Active()) continue;
        pending->Sets.push_back(set);
        // The filter by update status is widened just while the buffers are listed. They are
        // copied out first, because the loop below changes statuses and so could change the very
        // list it walks.
        const int types = set->UpdateRecordTypes();
        set->SetUpdateRecordTypes(15);
        std::vector<TRecordBuffer> rows;
        for (int i = 0; i < set->VisibleCount(); ++i) rows.push_back(set->VisibleBuffer(i));
        set->SetUpdateRecordTypes(types);
        bool changed = false;  // a row left for the dataset's statements
        for (TRecordBuffer b : rows) {
          // Inserted rows are sent through the store. Other changed rows, such as invalidated
          // flags, are left for the dataset's own statements after the loop.
          if (set->UpdateStatusOf(b) != usInserted) {
            changed = changed || set->UpdateStatusOf(b) != usUnmodified;
            continue;
          }
          const auto value = [&](const char* f) { return set->FieldByName(f)->GetBufValue(b); };
          const Variant user = value("CREATERUSER"), fuid = value("FUID"), flag = value("FLAG");
          store->Store(value("DOCUMENTDATA").AsString(), value("SIGNDATA").AsString(),
                       fuid.IsClear() ? 0 : fuid.AsInt64(), kDocumentType, flag.IsClear() ? 1 : flag.AsInt(),
                       value("STATE"), user.IsClear() ? std::string() : user.AsString());
          // Without this mark ApplyScriptUpdates would insert the same row a second time. The pair
          // kept in Stored lets Finish undo the mark if the save fails.
          set->SetUpdateStatus(b, usUnmodified);
          pending->Stored.emplace_back(set, b);
        }
        // The flags of invalidated signatures by the dataset's statement;
        // with no such row it would only clear the parameters.
        if (changed) {
          ApplyScriptUpdates(*set, *qm);
        } else {
          qm->ResetParams();
          qm->ClearParamValues();
        }
      }
    } catch (...) {
      // One failed row fails the whole bracket: rows already stored go back to inserted, and the
      // exception goes on to the save in progress.
      pending->Finish(false);
      throw;
    }
  }
  // The one-record layer has nothing of its own to write, so its placeholder is dropped here.
  layer->Rollback(true);
}

// ---------------------------------------------------------------------------

void TLayerEDSGetImageIndex::Perform(IParamValues* params) {
  // Chooses the image and hint from CryptoStatus: 10 gives 0, any other positive value such as 12
  // gives 1, and the rest gives 2. A missing layer or field, an empty dataset and a null all count
  // as no signature.
  Ptr<ILayer> layer = params->CheckValue("Слой") ? params->Get_Value("Слой").AsItf<ILayer>() : nullptr;
  TStaticSet* data = layer ? layer->GetData() : nullptr;
  TField* field = data && data->Active() ? data->FindField("CryptoStatus") : nullptr;
  const std::int64_t status = field && !field->IsNull() && !data->IsEmpty() ? field->AsVariant().AsInt64() : 0;
  int index = 2;
  std::string hint = "Документ без ЭЦП";
  if (status == 10) {
    index = 0;
    hint = "Подпись использовалась и она корректна";
  } else if (status > 0) {
    index = 1;
    hint = "Подпись использовалась но она некорректна";
  }
  params->Set_Value("Индекс", Variant(index));
  params->Set_Value("Хинт", Variant(hint));
}

// ---------------------------------------------------------------------------
// Recovery of the history's signature information

namespace {
// "dd.mm.yyyy hh:nn:ss", midnight included.
std::string dateTimeText(double day) {
  // A bare date "dd.mm.yyyy" has 10 characters, so a text no longer than that lacks its time and
  // gets midnight added.
  std::string t = DateToText(day);
  if (t.size() <= 10) t += " 00:00:00";
  return t;
}
}  // namespace

void TSignDocumentInfoRecovery::StartOutput() {
  // The output window is looked up once and kept for later runs; without one the log lines are
  // dropped.
  if (!output_) output_ = Ptr<IInterface>(ProjectOutput(currentProject().get()));
  if (Ptr<IOutputWindow> out = Query<IOutputWindow>(output_)) {
    out->BeginOutput();
    out->ShowOutput();
  }
}

void TSignDocumentInfoRecovery::LogOutput(const std::string& text) {
  if (Ptr<IOutputWindow> out = Query<IOutputWindow>(output_)) out->AppendText(text + "\r\n");
}

void TSignDocumentInfoRecovery::DoFinalize() {
  qm_ = nullptr;
  output_ = nullptr;
  TBaseObject::DoFinalize();
}

// Goes through the jumps that sign, finds their history rows without signature information, and
// opens each document in the version of that row. The signature stored around the same moment is
// then verified and the verifier's text written into the history.
void TSignDocumentInfoRecovery::Perform(IParamValues*) {
  // A fresh connection each run; a failure ends the run silently.
  Ptr<IProject> project = currentProject();
  std::string error;
  params_.clear();
  if (!GetConnectParamsToCryptoBase(project.get(), params_, error)) return;
  Ptr<TImplQueryManager> qm;
  const bool connected = ConnectToCryptoBase(ParamsToCommaText(params_), qm, error);
  qm_ = qm;
  if (!connected) {
    LogEvent("TSignDocumentInfoRecovery: " + error, llDebug);
    return;
  }
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) return;
  Ptr<ILayer> settings, history, document;
  manager->CreateLayer(Variant(kSettingsLayer), settings);
  {
    Ptr<IVariables> context = CoVariables::Create();
    context->SetValue("$Layer.ПодписыватьВКвилле", Variant(1));
    settings->Open(context, true);
  }
  manager->CreateLayer(Variant(states::kHistoryLayer), history);
  Ptr<TStaticSet> records = GetRecoveryQuery(qm_);
  auto store = Make<TSignatureStore>();
  store->Bind(qm_);
  TDocumentSigner signer;
  signer.SetTrustedCertificates(Trim(toolsSetting(project.get(), kSettingTrustedCertificates)));
  signer.Start();
  // Finishes the signer on every way out, including an exception in the middle of the rows.
  struct TFinish {
    TDocumentSigner& s;
    ~TFinish() { s.Finish(); }
  } finish{signer};
  std::string docStream, sigStream;

  StartOutput();
  LogOutput("Измененные записи в истории переходов.");
  TStaticSet& rows = *settings->GetData();
  const auto text = [](TStaticSet& ds, const char* name) {
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : std::string();
  };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (settingInt(rows, "ПодписыватьВКвилле") == 0) continue;
    const std::string alias = text(rows, "АлиасСлоя");
    Ptr<IVariables> filter = CoVariables::Create();
    filter->SetValue("$Layer.АлиасСлоя", Variant(alias));
    filter->SetValue("$Layer.НазваниеСхемы", Variant(text(rows, "СхемаСостояний")));
    filter->SetValue("$Layer.НазваниеНачальногоСостояния", Variant(text(rows, "НачальноеСостояние")));
    filter->SetValue("$Layer.НазваниеКонечногоСостояния", Variant(text(rows, "КонечноеСостояние")));
    filter->SetValue("$Layer.ЭЦПИнфо", Variant(""));
    // Restricts the history to rows whose information is null; the loop below checks the same
    // conditions once more on the rows it gets.
    filter->SetValue("$Layer.ЭЦПИнфо.Ограничение", Variant("NULL"));
    history->Open(filter, true);
    TStaticSet& h = *history->GetData();
    // Sorted by document, so rows of one document and version can follow each other and the open
    // layer is used again.
    h.SetIndexFieldNames("Документ");
    for (h.First(); !h.Eof(); h.Next()) {
      // Only the rows of this jump that have no information yet.
      if (!text(h, "ЭЦПИнфо").empty() || !SameText(text(h, "АлиасСлоя"), alias) ||
          text(h, "НазваниеСхемы") != text(rows, "СхемаСостояний") ||
          text(h, "НазваниеНачальногоСостояния") != text(rows, "НачальноеСостояние") ||
          text(h, "НазваниеКонечногоСостояния") != text(rows, "КонечноеСостояние"))
        continue;
      docStream.clear();
      sigStream.clear();
      // The document layer is created anew only when the alias changes, and opened anew only when
      // the version or the key differs from what its context holds.
      if (!document || !SameText(document->GetAlias(), alias)) {
        document = nullptr;
        manager->CreateLayer(Variant(alias), document);
      }
      const Variant version(static_cast<long long>(settingInt(h, "ВерсияДокумента")));
      const std::string key = text(h, "Документ");
      Ptr<IVariables> own = document->GetContextParams();
      const bool same = own && own->Has("$Version.ВерсияДанных") && own->Has("$Layer.NaturalKey") &&
                        own->Value("$Version.ВерсияДанных").AsString() == version.AsString() &&
                        own->Value("$Layer.NaturalKey").AsString() == key;
      if (!same) {
        Ptr<IVariables> context = CoVariables::Create();
        context->SetValue("$Version.ВерсияДанных", version);
        context->SetValue("$Layer.NaturalKey", Variant(key));
        document->Open(context, true);
      }
      TStaticSet& d = *document->GetData();
      if (!d.Active() || d.IsEmpty()) continue;
      d.First();
      const Variant moment = h.FieldByName("Дата")->AsVariant();
      LogOutput(text(h, "АлиасСлоя") + " <" + key + "> " +
                (moment.IsClear() ? std::string() : dateTimeText(moment.AsDouble())) +
                " Версия: " + text(h, "ВерсияДокумента") + " КодДокумента: " + text(d, "ID") + " Схема: " +
                text(rows, "НачальноеСостояние") + "->" + text(rows, "КонечноеСостояние") + "`" +
                text(rows, "СхемаСостояний"));
      TField* created = h.FindField("CreateDate");
      records->Close();
      records->GetSQLParams()->Set_Value("FUID", Variant(text(d, "ID")));
      // The moment comes from the history row and is the centre of the two-minute window. With a
      // null here the comparison in the query matches no row.
      records->GetSQLParams()->Set_Value("CreateDate", created && !created->IsNull()
                                                           ? Variant::FromDate(created->AsVariant().AsDouble())
                                                           : Variant::Null());
      records->Open();
      records->First();
      std::string information;
      std::string storedDoc, storedSig;
      if (GetSignFromDB(*records, *store, storedSig, storedDoc, true)) {
        // Here the stored signature is checked against the stored document, not against a new
        // export. The result is not tested, since the text describes either outcome and is
        // recorded in both cases.
        signer.Verify(storedDoc, storedSig, information);
        h.Edit();
        SetStoredValue(*h.FieldByName("ЭЦПИнфо"), Variant(information));
        h.Post();
      } else {
        // Goes to the output only; the history row stays empty, so a later run will look at it
        // again.
        information = "В крипто базе нет данных по документу";
      }
      LogOutput("\t" + information);
      records->Close();
    }
    // Committed after each settings row, so an error in a later one does not undo the information
    // already recovered.
    history->Commit(false);
  }
}

// ---------------------------------------------------------------------------

void InitModule_uNotadexSupport() {
  // The sign command is registered with the same object the jumps are hooked to, so both share one
  // connection.
  Ptr<TDoSignDocument> shared = SharedSignDocument();
  RegisterController(kConnectToWorkflow, Make<TConnectNotadexToWorkflow>());
  RegisterController(kSignDocument, Ptr<IController>(shared));
  RegisterController(kGetImageIndex, Make<TLayerEDSGetImageIndex>());
  RegisterController(kSaveCrypto, Make<TLayerSaveCrypto>());
  RegisterController(kRecoverSignatures, Make<TSignDocumentInfoRecovery>());
}

namespace {
// Its initialization registers the routine while the program loads; the comma expression only
// supplies a value for the constant, which nothing reads.
[[maybe_unused]] const bool kRegistered =
    (SetModuleInitRoutine("uNotadexSupport", &InitModule_uNotadexSupport), true);
}  // namespace

}  // namespace vt::eds
