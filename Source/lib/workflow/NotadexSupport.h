#pragma once
// Digital signatures of documents on jumps (unit uNotadexSupport): a jump of
// a scheme connected to signing signs or verifies each document's exchange
// text and keeps the new signature rows, and the invalidated ones, pending
// in a one-record layer joined to the document layer, so that they reach
// the signature database only with the document's save. The same run signs
// or verifies the selected documents of a grid and shows a report.
//
// The signature database is a second database (table SignDocRecords)
// reached through a query manager of its own; its connection parameters
// are the workplace's settings 28 (alias), 29 (user) and 30 (password);
// an empty user takes the main connection's credentials and then, for an
// empty password, the default password of setting 31.
//
// Registered names (when the system type is not the server type):
//   "Платформа.ЭЦП.ПодключитьЭЦПКСхемеСостояний"  TConnectNotadexToWorkflow
//   "Платформа.ЭЦП.ПодписатьДокумент"             TDoSignDocument (shared)
//   "Платформа.ЭЦП.ОпределитьИндексКартинки"      TLayerEDSGetImageIndex
//   "Платформа.ЭЦП.СохранитьКрипто"                TLayerSaveCrypto
//   "Платформа.ЭЦП.ВосстановитьПодписиДокументов"  TSignDocumentInfoRecovery

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/LayerItf.h"
#include "lib/foundation/StateItf.h"
#include "platform/itf/Controller.h"

namespace vt {

class TImplQueryManager;
class TStaticSet;
class TSignatureStore;
class TDocumentSigner;
struct IProject;

namespace eds {

inline constexpr const char* kConnectToWorkflow = "Платформа.ЭЦП.ПодключитьЭЦПКСхемеСостояний";
inline constexpr const char* kSignDocument = "Платформа.ЭЦП.ПодписатьДокумент";
inline constexpr const char* kSaveCrypto = "Платформа.ЭЦП.СохранитьКрипто";
inline constexpr const char* kGetImageIndex = "Платформа.ЭЦП.ОпределитьИндексКартинки";
inline constexpr const char* kRecoverSignatures = "Платформа.ЭЦП.ВосстановитьПодписиДокументов";
inline constexpr const char* kSettingsLayer = "Платформа.ЭЦП.НастройкиНаПереходы";
inline constexpr const char* kReportLayer = "Платформа.ЭЦП.ПроверкаДокументов";
inline constexpr const char* kOneRecordLayer = "Платформа.ОднаЗапись";
inline constexpr const char* kCheckInfoField = "_DSCheckInfo";
inline constexpr const char* kExcludedFieldsProperty = "Платформа.ПоляИсключенияЭЦП";
inline constexpr const char* kDefaultExcludedFields =
    "DocStateRef,ID,FUID,SenderRecordID,CryptoStatus,ВерсияСинхронизатора,Internal_NullFields,AcceptDate,RejectDate,"
    "NaturalKey";
inline constexpr int kDocumentType = 46;

// Settings of the workplace the signatures use (IDBTools, object -1).
inline constexpr int kSettingCryptoAlias = 28;
inline constexpr int kSettingCryptoUser = 29;
inline constexpr int kSettingCryptoPassword = 30;
inline constexpr int kSettingCryptoDefaultPassword = 31;  // shipped empty
inline constexpr int kSettingTrustedCertificates = 32;   // CA file (PEM)
inline constexpr int kSettingUserCryptoParams = 33;      // per user ID, else -1
inline constexpr int kSettingDebugFolder = 34;           // EDSSaveXML files

// "Name=Value" items in their order.
using TConnectParams = std::vector<std::pair<std::string, std::string>>;
std::string ParamValue(const TConnectParams& params, const std::string& name);

// Gathers the connection parameters from the project's IDBTools and
// IDataBaseConnect; false with the error text when an interface is missing.
bool GetConnectParamsToCryptoBase(IProject* project, TConnectParams& params, std::string& error);
// Rewrites an Oracle alias ("server\schema") into driver parameters.
void CheckAliasName(TConnectParams& params);
// The parameters as comma text and back ("Name=Value" items, quoted when
// they hold a comma, a blank or a quote).
std::string ParamsToCommaText(const TConnectParams& params);
TConnectParams ParamsFromCommaText(const std::string& text);
// Opens the signature database; qm is set as soon as it is made.
bool ConnectToCryptoBase(const std::string& commaText, Ptr<TImplQueryManager>& qm, std::string& error);

// The record dataset of a document's live signatures (closed; parameter
// "FUID"), and the recovery twin (parameters "FUID", "CreateDate").
Ptr<TStaticSet> GetInsertQuery(const Ptr<TImplQueryManager>& qm);
Ptr<TStaticSet> GetRecoveryQuery(const Ptr<TImplQueryManager>& qm);
// The stored text and signature of the current row; false at the end.
bool GetSignFromDB(TStaticSet& records, TSignatureStore& store, std::string& signature, std::string& document,
                   bool recovery = false);
// Appends a new signature row to the dataset's cache.
void InsertSignToDB(TStaticSet& records, const std::string& signature, const std::string& document,
                    std::int64_t documentId, const Variant& state, const std::string& layerAlias,
                    IController* sender);

// The working text A matched to a stored text B (both UTF-8 XML texts):
// the attributes common to both follow B's order after A's others, the
// excluded attributes of B are added, the root takes B's
// "ВерсияСинхронизатора"; the result formatted.
std::string CastDocStream(const std::string& working, const std::string& stored, const std::string& layerAlias);

// The signing run; one shared instance keeps the signature database's
// connection for the process.
class TDoSignDocument : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  // Opens the connection unless open; a failure is kept (Connected false,
  // ConnectError its text).
  void Connect();
  bool Connected() const { return connected_; }
  const std::string& ConnectError() const { return error_; }
  const Ptr<TImplQueryManager>& QueryManager() const { return qm_; }
  const TConnectParams& ConnectParams() const { return params_; }
  // Forgets the connection (tests; a new project).
  void Disconnect();

 protected:
  void DoFinalize() override;

 private:
  Ptr<TImplQueryManager> qm_;
  bool connected_ = false;
  std::string error_;
  TConnectParams params_;
};

// The shared signing controller.
Ptr<TDoSignDocument> SharedSignDocument();

// The signing run with a decider controller in "Решатель".
class TDoSignDocumentWithDecider : public TBaseObject, public virtual IController {
 public:
  explicit TDoSignDocumentWithDecider(Ptr<IController> decider) : decider_(std::move(decider)) {}
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  Ptr<IController> decider_;
};

class TConnectNotadexToWorkflow : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// "ЭкспортХМЛДокумента": the document without the excluded attributes,
// formatted, kept as the signed text.
class TSaveXMLforSign : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// The picture of a document in a grid from its CryptoStatus ("Слой"):
// "Индекс" 2 "Документ без ЭЦП" (no field, 0 or less), 0 (10, valid) or
// 1 (another positive value), with the hint.
class TLayerEDSGetImageIndex : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Repairs the jump history: for the signing jumps of the settings layer,
// every history row without "ЭЦПИнфо" whose document still exists at its
// version gets the check of the signature made within two minutes of the
// row. Each run opens its own connection (a failed one does nothing) and
// writes its lines to the project's output.
class TSignDocumentInfoRecovery : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;

 protected:
  void DoFinalize() override;

 private:
  void StartOutput();
  void LogOutput(const std::string& text);
  Ptr<TImplQueryManager> qm_;
  TConnectParams params_;
  Ptr<IInterface> output_;
};

// "ДоСохраненияИзменений" of the joined one-record layer: the pending rows
// written in the signature database's transaction, which stays open until
// the document's save commits.
class TLayerSaveCrypto : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Once signing was connected to a scheme for a layer in this process, every
// other object of that scheme that moves documents of that layer (the
// host's jump, scripts, screens' buttons) gets the same signing controller
// on its jumps, once per object.
void ConnectKnownSigning(const Ptr<IStateWorkflow>& scheme, const std::string& alias);

void InitModule_uNotadexSupport();

}  // namespace eds
}  // namespace vt
