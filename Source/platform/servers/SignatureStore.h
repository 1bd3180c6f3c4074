#pragma once
// The signature store of the workplace: over the query manager of the
// signature database it reads the signed text and the signature of a row of
// SignDocRecords by the row's UUID, and stores a new row under a new UUID.
// Values travel bound; the store writes inside whatever update bracket the
// query manager has open.

#include <cstdint>
#include <string>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TImplQueryManager;

class TSignatureStore : public TBaseObject {
 public:
  // Binds the store to the signature database's query manager.
  void Bind(Ptr<TImplQueryManager> queryManager);
  const Ptr<TImplQueryManager>& QueryManager() const { return qm_; }

  // The row of the UUID: false when there is none.
  bool Read(const std::string& uuid, std::string& documentData, std::string& signData);
  // A new row; answers its UUID. state may be null.
  std::string Store(const std::string& documentData, const std::string& signData, std::int64_t fuid,
                    int documentType, int flag, const Variant& state, const std::string& createrUser);

 protected:
  void DoFinalize() override;

 private:
  TImplQueryManager& manager(const char* method);
  Ptr<TImplQueryManager> qm_;
};

}  // namespace vt
