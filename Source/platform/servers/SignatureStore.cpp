/*
 * Reads and writes signed documents as rows of SignDocRecords, through a query manager supplied by
 * Bind. Both operations go through manager(), which raises until Bind has been called and again
 * after finalizing. They share that manager's parameter list, so each clears it before binding its
 * own values.
 */
#include "platform/servers/SignatureStore.h"

#include "platform/expr/DateUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/db/QueryManager.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

namespace {

// A new GUID as 36 lower-case characters without braces.
std::string GenerateStoreUUID() {
  std::string s = GUIDToStr(NewGUID());
  // GUIDToStr puts braces around the text; dropping the first and last of its 38 characters leaves
  // 36.
  s = s.substr(1, s.size() - 2);
  for (auto& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void TSignatureStore::Bind(Ptr<TImplQueryManager> queryManager) { qm_ = std::move(queryManager); }

void TSignatureStore::DoFinalize() {
  // Only the reference is dropped; the query manager itself is not finalized, as its other holders
  // may still use it.
  qm_ = nullptr;
  TBaseObject::DoFinalize();
}

TImplQueryManager& TSignatureStore::manager(const char* method) {
  if (!qm_) throw EBaseException("TSignatureStore", method, "хранилище подписей не привязано к базе ЭЦП");
  return *qm_;
}

bool TSignatureStore::Read(const std::string& uuid, std::string& documentData, std::string& signData) {
  TImplQueryManager& qm = manager("Read");
  // Both outputs are emptied first, so a missing row leaves no old data. A NULL column also leaves
  // its string empty, but the result is still true.
  documentData.clear();
  signData.clear();
  qm.ResetParams();
  qm.CheckParamData("UUID", TDbFieldType::String, 50, Variant(uuid));
  qm.ProcessQuery(true, "select DocumentData, SignData from SignDocRecords where UUID = ?");
  qm.ResetParams();
  Ptr<TStaticSet> r = qm.GetSource();
  if (!r || !r->Active() || r->RecordCount() == 0) return false;
  const Variant d = r->Value(0, 0), s = r->Value(0, 1);
  if (!d.IsClear()) documentData = d.AsString();
  if (!s.IsClear()) signData = s.AsString();
  return true;
}

std::string TSignatureStore::Store(const std::string& documentData, const std::string& signData, std::int64_t fuid,
                                   int documentType, int flag, const Variant& state, const std::string& createrUser) {
  TImplQueryManager& qm = manager("Store");
  const std::string uuid = GenerateStoreUUID();
  // Values are matched to the question marks by order, so these nine calls must follow the column
  // list. SenderId has no call because the statement writes null for it directly.
  qm.ResetParams();
  qm.CheckParamData("DocumentData", TDbFieldType::Blob, 0, Variant(documentData));
  qm.CheckParamData("SignData", TDbFieldType::Blob, 0, Variant(signData));
  qm.CheckParamData("FUID", TDbFieldType::Integer, 4, Variant(static_cast<long long>(fuid)));
  qm.CheckParamData("DocumentType", TDbFieldType::Integer, 4, Variant(documentType));
  qm.CheckParamData("State", TDbFieldType::Integer, 4, state);
  qm.CheckParamData("BeginState", TDbFieldType::Integer, 4, Variant(0));
  qm.CheckParamData("Flag", TDbFieldType::Integer, 4, Variant(flag));
  // Cut to the declared size of 15, so a longer name is shortened rather than passed on over
  // length.
  qm.CheckParamData("CreaterUser", TDbFieldType::String, 15, Variant(createrUser.substr(0, 15)));
  qm.CheckParamData("UUID", TDbFieldType::String, 50, Variant(uuid));
  try {
    qm.ProcessQuery(false,
                    "insert into SignDocRecords (DocumentData, SignData, FUID, DocumentType, State, BeginState, Flag, "
                    "SenderId, CreaterUser, UUID) values (?, ?, ?, ?, ?, ?, ?, null, ?, ?)");
  } catch (...) {
    // The manager outlives this call, so a failed insert must not leave its values, blobs
    // included, for the next statement.
    qm.ResetParams();
    throw;
  }
  qm.ResetParams();
  return uuid;
}

}  // namespace vt
