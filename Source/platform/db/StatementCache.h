#pragma once
// Prepared statements of one connection, kept for reuse (for the sources of
// this directory only). A statement is taken out while it runs and put back
// when it ran without failure, so that a failed or nested run never shares
// one. The cache is emptied before the connection closes and before any
// statement that may change the metadata (DDL), which the engine would
// otherwise refuse while prepared statements use the objects.

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/QueryManager.h"
#include "platform/db/SociInclude.h"

namespace vt {

// Storage of one bound value or fetched column; SOCI keeps references to it.
struct TBoundValue {
  long long i = 0;
  double d = 0;
  std::string s;
  std::tm t{};
  std::unique_ptr<soci::blob> b;  // a blob column read
  // A blob parameter: the client writes the text as a new blob at every
  // run of the statement (within one transaction; see BlobParams).
  soci::long_string ls;
  soci::indicator ind = soci::i_ok;
};

// What a statement's parameter or column is (a copy of its XSQLVAR's type).
struct TVarInfo {
  short SqlType = 0;  // without the nullable bit
  short Scale = 0;
  short SubType = 0;
  std::string Name;
};

struct TPreparedStatement {
  TPreparedStatement() = default;
  TPreparedStatement(const TPreparedStatement&) = delete;
  TPreparedStatement& operator=(const TPreparedStatement&) = delete;
  // The engine refuses the first call after an interrupted operation, the
  // freeing of a statement included, and the client library raises that
  // from the statement's own destructor, which would end the process. The
  // statement is freed here first, once more when the first try is refused;
  // should both fail, its handle is left to the connection's end.
  ~TPreparedStatement() {
    if (!St) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        St->clean_up();
        return;
      } catch (...) {
      }
    }
    (void)St.release();
  }

  std::string Key;
  std::unique_ptr<soci::statement> St;
  std::vector<TVarInfo> In, Out;
  // Fixed size after preparation: SOCI holds the addresses.
  std::unique_ptr<TBoundValue[]> Uses, Intos;
  std::vector<TDbColumn> Columns;
  bool Cacheable = false;
  // Blob parameters: the client keeps the blob it wrote for the next run,
  // valid within its transaction only, so such a statement is kept for the
  // update bracket it ran in (its serial) and no longer.
  bool BlobParams = false;
  std::uint64_t Bracket = 0;
};

class TStatementCache {
 public:
  explicit TStatementCache(std::size_t capacity = 64) : capacity_(capacity) {}
  ~TStatementCache() { Clear(); }

  // The statement kept under key, taken out of the cache; nil when none.
  std::unique_ptr<TPreparedStatement> Take(const std::string& key);
  // Keeps a statement (dropping the least recently used one when full).
  void Put(std::unique_ptr<TPreparedStatement> st);
  void Clear();
  std::size_t Size() const { return items_.size(); }

 private:
  std::size_t capacity_;
  std::list<std::unique_ptr<TPreparedStatement>> items_;  // most recent first
  std::unordered_map<std::string, std::list<std::unique_ptr<TPreparedStatement>>::iterator> index_;
};

}  // namespace vt
