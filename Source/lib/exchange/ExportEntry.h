#pragma once
// Entry point of the Vantor library through which the host program writes
// the rows of a layer as one exchange document: the layer opened by alias
// on the rows whose fields equal the given values (each value bound), the
// exchange field lists and system fields, the root "Компонент", formatted,
// in windows-1251.

#ifdef __cplusplus
extern "C" {
#endif

// Gets the document's bytes once, whole.
typedef void (*VtBytesSink)(const char* data, long long size, void* context);

// project: the host's vt::IProject (borrowed); edition as for
// VtLayersManagerAliases. records gets the number of "Объект" elements
// written. Answers 0, or 1 with the error's text in error (cut to
// errorSize, terminated); a record that cannot be written fails the whole
// export and the sink gets nothing. notes (may be null) gets, before the
// document, each thing the export changed or left out without failing (a
// control character replaced, a natural key missing or repeated), one
// line each, with notesContext.
typedef int (*VtLayerExportFn)(void* project, int edition, const char* alias, const char* const* fields,
                               const char* const* values, int whereCount, VtBytesSink sink, void* context,
                               int* records, char* error, int errorSize, VtBytesSink notes, void* notesContext);

#ifdef __cplusplus
}
#endif
