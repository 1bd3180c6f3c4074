/*
 * Keeps a single hooks object, built on first call and shared by its callers.
 */
#include "lib/foundation/CommitProgressItf.h"

namespace vt {

TCommitProgressHooks& CommitProgressHooks() {
  static TCommitProgressHooks hooks;
  return hooks;
}

}  // namespace vt
