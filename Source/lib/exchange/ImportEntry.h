#pragma once
// Entry point of the Vantor library for the host's "import-schemes" job: the
// document parities of an import scheme in the order of the scheme, and,
// when asked, the scheme's import controller generated with its macro.

#ifdef __cplusplus
extern "C" {
#endif

// project: the host's vt::IProject (borrowed); edition as for the layers
// manager's entry points. The scheme is found through "System.ImportSchemes"
// (its name, letter case ignored). sink gets the scheme's stored name (kind
// 0), then per parity in order its line (kind 1: position, name, source and
// receiver aliases, the entry's update and insert flags) and per area of it
// a line (kind 2: the paths in the receiver and in the source). With
// generate: the controller's name (kind 3), the macro's folder (kind 4), the
// procedure (kind 5) and the macro's text (kind 6, lines separated by a
// carriage return); the registry is then saved to its file when it has one.
// Answers 0, or 1 with the error's text in error (cut, terminated).
typedef void (*VtImportSchemeSink)(int kind, const char* text, void* context);
typedef int (*VtImportSchemesFn)(void* project, int edition, const char* name, int generate, VtImportSchemeSink sink,
                                 void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
