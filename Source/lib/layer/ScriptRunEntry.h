#pragma once
// Entry point of the Vantor library through which the host program runs a
// script with a parameter bag: a macro of the configuration registry by its
// path (through "Платформа.ВыполнитьДраво", so only below the edition's
// root), or a controller by its dotted name (a script controller described
// in "Платформа.Контроллеры.ОписаниеКонтроллеров" among them).

#ifdef __cplusplus
extern "C" {
#endif

// Gets every entry of the bag after the run, in the bag's order: its name
// and its value as text.
typedef void (*VtScriptValueSink)(const char* name, const char* value, void* context);

// project: the host's vt::IProject (borrowed). edition as for
// VtLayersManagerAliases. target: a macro path ("%root%\Сценарии\Расчёт",
// "Сценарии\Расчёт"; a target holding "\" or "/") or a controller name.
// names/values: count entries of the bag, each value given as text (an
// integer or a number with a point becomes a number, "true"/"false" a
// boolean, anything else stays text). timeLimitMs: the script's time
// limit, 0 keeps the executor's. Answers 0, or 1 with the error's text in
// error (cut to errorSize, terminated).
typedef int (*VtRunScriptFn)(void* project, int edition, const char* target, const char* const* names,
                             const char* const* values, int count, int timeLimitMs, VtScriptValueSink sink,
                             void* context, char* error, int errorSize);

// VtRunScript with layers in the bag: layerAlias (null or empty: none)
// opened on the rows whose fields equal the values (whereCount pairs; a
// field by name or caption) goes under "Слой" and "Layer"; withCount
// further layers, each opened whole, under their entries. With save the
// layers are saved after a run that did not fail; without it nothing of
// them is stored. The print shows a layer as its alias and row count, a
// variables object and a list item by item.
typedef int (*VtRunScriptWithLayersFn)(void* project, int edition, const char* target, const char* const* names,
                                       const char* const* values, int count, int timeLimitMs, const char* layerAlias,
                                       const char* const* whereFields, const char* const* whereValues,
                                       int whereCount, const char* const* withEntries,
                                       const char* const* withAliases, int withCount, int save,
                                       VtScriptValueSink sink, void* context, char* error, int errorSize);

// VtRunScriptWithLayers with a grid: gridEntry (null or empty: none), with
// a layerAlias, gets a grid over that layer's dataset in which every row
// found is selected.
typedef int (*VtRunScriptWithGridFn)(void* project, int edition, const char* target, const char* const* names,
                                     const char* const* values, int count, int timeLimitMs, const char* layerAlias,
                                     const char* const* whereFields, const char* const* whereValues, int whereCount,
                                     const char* const* withEntries, const char* const* withAliases, int withCount,
                                     const char* gridEntry, int save, VtScriptValueSink sink, void* context,
                                     char* error, int errorSize);

// What run-script can run, for a list: kind 0 a macro of the project's
// configuration registry below the edition's root (name: its path from
// "%root%"), kind 1 a controller described in
// "Платформа.Контроллеры.ОписаниеКонтроллеров" (detail: "registered",
// "pipeline" or "script"), kind 2 a controller registered by name.
// Answers 0, or 1 with the error's text in error.
typedef void (*VtScriptTargetSink)(int kind, const char* name, const char* detail, void* context);
typedef int (*VtScriptTargetsFn)(void* project, int edition, VtScriptTargetSink sink, void* context, char* error,
                                 int errorSize);

#ifdef __cplusplus
}
#endif
