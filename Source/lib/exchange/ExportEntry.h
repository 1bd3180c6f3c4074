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

// Reads the exchange document in the file (its declared encoding:
// windows-1251 or UTF-8) into the layers of its classes, in two passes, and
// with save stores them in one transaction; without save nothing is
// stored. layer gets, for each layer of the commit list in order, its alias
// and its row count. Answers 0, or 1 with the error's text in error (the
// import stack on lines of their own after it).
typedef void (*VtLayerCountSink)(const char* alias, int rows, void* context);
typedef int (*VtLayerImportFn)(void* project, int edition, const char* path, int save, VtLayerCountSink layer,
                               void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
