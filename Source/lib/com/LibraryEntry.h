#pragma once
// Entry points of a deliverable library, looked up by the host after it
// loads the library. They are plain C functions so that the host needs no
// headers of the library beyond this one.

#ifdef __cplusplus
extern "C" {
#endif

// Name of the library's server ("Vozadi" for Vantor, "mirvel" for layers).
typedef const char* (*VtLibraryServerNameFn)(void);
// Registers the library's classes; answers 0 on success. Safe to call again.
typedef int (*VtLibraryInitializeFn)(void);
// Releases what the library holds in the process.
typedef void (*VtLibraryFinalizeFn)(void);

// The component entry points of a library that serves component classes
// (results are HRESULTs). clsid and iid point at 16-byte GUIDs.
// The class object (factory) of the class, queried for the interface:
// 0 (S_OK) with *out one counted reference; 0x80004002 when the factory
// lacks the interface; 0x80040111 (class not available) with *out nil.
typedef int (*VtDllGetClassObjectFn)(const void* clsid, const void* iid, void** out);
// 0 (S_OK) when the library holds no live object nor locked factory, else 1.
typedef int (*VtDllCanUnloadNowFn)(void);
// Writes / removes the registration of the library's classes: 0, or
// 0x80004005 when that fails.
typedef int (*VtDllRegisterServerFn)(void);
typedef int (*VtDllUnregisterServerFn)(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <exception>
#include <string>

#include "platform/core/Log.h"

#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {

// Runs a library's start once; errors go to the log and answer 1.
template <class Start>
int RunLibraryStart(const char* serverName, bool& started, Start start) noexcept {
  try {
    if (!started) {
      start();
      started = true;
    }
    return 0;
  } catch (const std::exception& e) {
    LogEvent(std::string(serverName) + ": " + e.what(), llError, 0);
    return 1;
  }
}

}  // namespace vt
#endif
