#pragma once
// Entry points of the Vantor library through which the host program shows
// and changes data versions without the library's headers. Rows go to a
// sink as VtLayerOpenRows hands them (LayerOpenEntry.h): column labels
// (kind 0), cells (kind 1), row ends (kind 2); note lines are kind 3.

#include "lib/layer/LayerOpenEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The layer's versions (number, name, current, source assembly), then as
// notes its locked versions and the version it opens in. Answers 0, or 1
// with the error's text in error.
typedef int (*VtLayerVersionsFn)(void* project, int edition, const char* alias, VtLayerRowSink sink, void* context,
                                 char* error, int errorSize);

// Copies an assembly (options: 1 the child assemblies, 2 the versions) and
// notes the new assembly's code, number and note. Answers 0 or 1.
typedef int (*VtVersionsCopyAssemblyFn)(void* project, int edition, int code, const char* note, int options,
                                        VtLayerRowSink sink, void* context, char* error, int errorSize);

// VtLayerOpenRowsInContext, after checking that the assembly
// ("$Version.Сборка") and the data version ("$Version.ВерсияДанных") among
// the context values exist: an unknown one answers 1 with the error.
typedef int (*VtLayerOpenRowsInVersionFn)(void* project, int edition, const char* alias, const char* const* fields,
                                          const char* const* values, int whereCount, const char* const* contextNames,
                                          const char* const* contextValues, int contextCount, VtLayerRowSink sink,
                                          void* context, char* error, int errorSize);

// Registers the layer in versioning after the base layer; a layer that has
// versions already is left as it is and a note says so. Answers 0 or 1.
typedef int (*VtVersionsRegisterFn)(void* project, int edition, const char* alias, const char* baseAlias,
                                    VtLayerRowSink sink, void* context, char* error, int errorSize);

// Recalculates the stored natural keys of the layer (and of the layers its
// key refers to); each log line goes to lineSink as it comes (kind 3).
// currentOnly: only the current data version; stopOnError: end at the first
// failing record. Answers 0 or 1.
typedef int (*VtRecalcNaturalKeysFn)(void* project, int edition, const char* alias, int currentOnly, int stopOnError,
                                     VtLayerRowSink sink, void* context, char* error, int errorSize);

// Recodes the fields (comma list) of the rows found through the
// correspondence table (its rows: the first detail of its first row when it
// has details) and the correspondence metadata (the layer table + ".Метаданные")
// for the classifiers (comma list, parallel to the fields); save: keep the
// new codes. The rows go to the sink with the recoded fields. Answers 0 or 1.
typedef int (*VtRecodeClassifiersFn)(void* project, int edition, const char* alias, const char* const* whereFields,
                                     const char* const* whereValues, int whereCount, const char* table,
                                     const char* fields, const char* classifiers, int save, VtLayerRowSink sink,
                                     void* context, char* error, int errorSize);

// Runs the transition of the first row found of the transition layer;
// the step controller's log goes to the sink as notes. Answers 0 or 1.
typedef int (*VtExecuteTransitionFn)(void* project, int edition, const char* alias, const char* const* whereFields,
                                     const char* const* whereValues, int whereCount, VtLayerRowSink sink,
                                     void* context, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
