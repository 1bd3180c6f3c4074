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

#ifdef __cplusplus
}
#endif
